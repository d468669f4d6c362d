// Memory for stores that fill many megabytes at once (the rows of an open
// dataset), in blocks of LargeBlockSize.
//
// Fresh memory costs the system a page fault per 4 KB page at its first touch,
// and on a virtual machine a fault is dear: filling a store of 20 MB cost more
// than reading its rows. These blocks are aligned to the system's large pages
// and asked to be backed by them (one fault per block where the system allows
// it), and a freed block is kept for the next store, up to a reserve, so that
// closing and opening again touches no fresh memory at all.
#pragma once

#include <cstddef>

constexpr std::size_t LargeBlockSize = std::size_t(2) << 20;

// A block of LargeBlockSize bytes, aligned to its size; its bytes are not
// cleared (a kept block holds what its last store left). Throws std::bad_alloc.
void* AllocLargeBlock();
// Gives the block back: kept while the reserve has room, else returned to the
// system. Safe from any thread.
void FreeLargeBlock(void* Block);

// The most bytes of freed blocks kept for reuse (64 MB unless set); a smaller
// reserve returns the blocks above it at once.
void SetLargeBlockReserve(std::size_t Bytes);
std::size_t LargeBlockReserve();
// The freed blocks kept now, and the blocks handed out and not yet freed.
std::size_t LargeBlocksKept();
std::size_t LargeBlocksInUse();
