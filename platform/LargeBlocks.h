// Memory for stores that fill many megabytes at once (the rows of an open
// dataset, the list of its records), in blocks of whole large pages.
//
// Fresh memory costs the system a page fault per 4 KB page at its first touch,
// and on a virtual machine a fault is dear: filling a store of 20 MB cost more
// than reading its rows. These blocks are aligned to the system's large pages
// and asked to be backed by them (one fault per 2 MB where the system allows
// it), and a freed block is kept for the next store, so that closing and
// opening again touches no fresh memory at all. Kept blocks stay resident: a
// system whose page cache has filled its memory takes pages it may discard at
// once, and refaulting them cost more than the reuse saved.
#pragma once

#include <cstddef>
#include <memory>

constexpr std::size_t LargeBlockSize = std::size_t(2) << 20;

// A block of Bytes rounded up to whole LargeBlockSize, aligned to
// LargeBlockSize; its bytes are not cleared (a kept block holds what its last
// store left). Throws std::bad_alloc.
void* AllocLargeBlock(std::size_t Bytes = LargeBlockSize);
// Gives the block back (Bytes as allocated): kept while the reserve has room,
// else returned to the system. Safe from any thread.
void FreeLargeBlock(void* Block, std::size_t Bytes = LargeBlockSize);

// The most bytes of freed blocks kept for reuse (32 MB unless set: enough for
// the rows of a window of ordinary size, a hundred thousand records, to open
// again without fresh memory; a closed window of a million gives the rest back
// to the system at once); a smaller reserve unmaps the blocks above it at once.
void SetLargeBlockReserve(std::size_t Bytes);
std::size_t LargeBlockReserve();
// The bytes of the freed blocks kept now, and of the blocks handed out and not
// yet freed.
std::size_t LargeBlockBytesKept();
std::size_t LargeBlockBytesInUse();

// Blocks below a large block for stores that grow in steps and are made again
// and again (a record store's first chunks, the list of its records): a size is
// rounded up to its step, a quarter of its power of two (4 KB at least), and a
// freed block is kept for the next block of its step while the kept ones take
// no more than the reserve (16 MB unless set), so that the next store writes
// into memory already in place instead of memory the heap gave back to the
// system and faults in again. Aligned to 64 bytes. Throws std::bad_alloc.
void* AllocKeptBlock(std::size_t Bytes);
// Gives the block back (Bytes as allocated). Safe from any thread.
void FreeKeptBlock(void* Block, std::size_t Bytes);
// The bytes a block of Bytes takes: its step.
std::size_t KeptBlockStep(std::size_t Bytes);
void SetKeptBlockReserve(std::size_t Bytes);
std::size_t KeptBlockReserve();
std::size_t KeptBlockBytesKept();

// An allocator for containers that may grow to megabytes (a list of a million
// records): storage from a quarter of a large block up comes from large blocks,
// smaller storage from the heap.
template <class T>
struct TLargeBlockAllocator {
  using value_type = T;
  static constexpr std::size_t FromBytes = LargeBlockSize / 4;
  TLargeBlockAllocator() = default;
  template <class U>
  TLargeBlockAllocator(const TLargeBlockAllocator<U>&) {}
  T* allocate(std::size_t N) {
    if (N * sizeof(T) >= FromBytes) return static_cast<T*>(AllocLargeBlock(N * sizeof(T)));
    return std::allocator<T>().allocate(N);
  }
  void deallocate(T* P, std::size_t N) {
    if (N * sizeof(T) >= FromBytes) FreeLargeBlock(P, N * sizeof(T));
    else std::allocator<T>().deallocate(P, N);
  }
  template <class U>
  bool operator==(const TLargeBlockAllocator<U>&) const {
    return true;
  }
};
