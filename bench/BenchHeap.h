// The C library heap's thresholds for benchmarks that free and make again, round
// after round, many megabytes of small blocks.
#pragma once

#include <malloc.h>

// The heap starts with low thresholds for returning freed memory to the system and
// for mapping large blocks apart (128 KB), and raises them as it frees large mapped
// blocks, up to 32 MB and 64 MB. Which a round meets depends on what earlier rounds
// freed: one that meets them low gives its freed heap back and faults it in again at
// the next open, and its 10,000 rows time the system's page clearing. Pinned at start
// where they settle, every round meets the same heap.
inline void SettleHeap() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
}
