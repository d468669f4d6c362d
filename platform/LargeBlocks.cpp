#include "platform/LargeBlocks.h"

#include <sys/mman.h>

#include <cstdint>
#include <limits>
#include <mutex>
#include <new>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELTRANE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VELTRANE_ASAN 1
#endif
#ifdef VELTRANE_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace {

struct TKeptBlock {
  void* Block;
  std::size_t Bytes;
};

struct TLargeBlockPool {
  std::mutex Lock;
  std::vector<TKeptBlock> Kept;
  std::size_t KeptBytes = 0;
  std::size_t InUse = 0;
  std::size_t Reserve = std::size_t(256) << 20;
};

TLargeBlockPool& Pool() {
  // Never destroyed: stores freed by static destructors still give blocks back.
  static auto* P = new TLargeBlockPool;
  return *P;
}

std::size_t WholeBlocks(std::size_t Bytes) {
  if (Bytes == 0) Bytes = 1;
  // A size near the top of the range would round up past it to a small block.
  if (Bytes > std::numeric_limits<std::size_t>::max() - 2 * LargeBlockSize) throw std::bad_alloc();
  return (Bytes + LargeBlockSize - 1) / LargeBlockSize * LargeBlockSize;
}

// A fresh block: a large page more mapped, the aligned part kept and the rest
// unmapped, so that the block covers whole large pages.
void* MapBlock(std::size_t Size) {
  const std::size_t Mapped = Size + LargeBlockSize;
  void* Raw = mmap(nullptr, Mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Raw == MAP_FAILED) throw std::bad_alloc();
  auto Start = reinterpret_cast<std::uintptr_t>(Raw);
  auto Aligned = (Start + LargeBlockSize - 1) & ~(std::uintptr_t(LargeBlockSize) - 1);
  if (Aligned > Start) munmap(Raw, Aligned - Start);
  if (Aligned + Size < Start + Mapped) munmap(reinterpret_cast<void*>(Aligned + Size), Start + Mapped - Aligned - Size);
  auto* Block = reinterpret_cast<void*>(Aligned);
#ifdef MADV_HUGEPAGE
  // Only a hint: without large pages the block works with small ones.
  madvise(Block, Size, MADV_HUGEPAGE);
#endif
  return Block;
}

// Under the sanitizers: a kept block belongs to no store, so touching it is a
// use after free; a block in use is searched for pointers by the leak check
// (records hold their blob lists, lists their items), which does not see
// mapped memory of its own accord.
void MarkInUse(void* Block, std::size_t Size) {
#ifdef VELTRANE_ASAN
  ASAN_UNPOISON_MEMORY_REGION(Block, Size);
  __lsan_register_root_region(Block, Size);
#else
  (void)Block;
  (void)Size;
#endif
}

void MarkKept(void* Block, std::size_t Size) {
#ifdef VELTRANE_ASAN
  __lsan_unregister_root_region(Block, Size);
  ASAN_POISON_MEMORY_REGION(Block, Size);
#else
  (void)Block;
  (void)Size;
#endif
}

// A kept block goes back to the system (it is unpoisoned first: the address
// may be mapped again for something else).
void UnmapKept(void* Block, std::size_t Size) {
#ifdef VELTRANE_ASAN
  ASAN_UNPOISON_MEMORY_REGION(Block, Size);
#endif
  munmap(Block, Size);
}

}  // namespace

void* AllocLargeBlock(std::size_t Bytes) {
  const std::size_t Size = WholeBlocks(Bytes);
  TLargeBlockPool& P = Pool();
  {
    std::lock_guard<std::mutex> Guard(P.Lock);
    // The latest kept block of the size: the most likely still in the caches.
    for (std::size_t I = P.Kept.size(); I-- > 0;)
      if (P.Kept[I].Bytes == Size) {
        void* Block = P.Kept[I].Block;
        P.Kept.erase(P.Kept.begin() + std::ptrdiff_t(I));
        P.KeptBytes -= Size;
        P.InUse += Size;
        MarkInUse(Block, Size);
        return Block;
      }
  }
  void* Block = MapBlock(Size);
  MarkInUse(Block, Size);
  std::lock_guard<std::mutex> Guard(P.Lock);
  P.InUse += Size;
  return Block;
}

void FreeLargeBlock(void* Block, std::size_t Bytes) {
  if (Block == nullptr) return;
  const std::size_t Size = WholeBlocks(Bytes);
  TLargeBlockPool& P = Pool();
  {
    std::lock_guard<std::mutex> Guard(P.Lock);
    P.InUse -= Size;
    if (P.KeptBytes + Size <= P.Reserve) {
      MarkKept(Block, Size);
      P.Kept.push_back({Block, Size});
      P.KeptBytes += Size;
      return;
    }
  }
  MarkKept(Block, Size);
  UnmapKept(Block, Size);
}

void SetLargeBlockReserve(std::size_t Bytes) {
  TLargeBlockPool& P = Pool();
  std::vector<TKeptBlock> Surplus;
  {
    std::lock_guard<std::mutex> Guard(P.Lock);
    P.Reserve = Bytes;
    // The oldest go first.
    std::size_t N = 0;
    while (N < P.Kept.size() && P.KeptBytes > Bytes) {
      P.KeptBytes -= P.Kept[N].Bytes;
      Surplus.push_back(P.Kept[N++]);
    }
    P.Kept.erase(P.Kept.begin(), P.Kept.begin() + std::ptrdiff_t(N));
  }
  for (const TKeptBlock& K : Surplus) UnmapKept(K.Block, K.Bytes);
}

std::size_t LargeBlockReserve() {
  std::lock_guard<std::mutex> Guard(Pool().Lock);
  return Pool().Reserve;
}

std::size_t LargeBlockBytesKept() {
  std::lock_guard<std::mutex> Guard(Pool().Lock);
  return Pool().KeptBytes;
}

std::size_t LargeBlockBytesInUse() {
  std::lock_guard<std::mutex> Guard(Pool().Lock);
  return Pool().InUse;
}
