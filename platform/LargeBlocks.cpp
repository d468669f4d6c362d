#include "platform/LargeBlocks.h"

#include <sys/mman.h>

#include <cstdint>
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
#endif

namespace {

struct TLargeBlockPool {
  std::mutex Lock;
  std::vector<void*> Kept;
  std::size_t InUse = 0;
  std::size_t Reserve = std::size_t(64) << 20;
};

TLargeBlockPool& Pool() {
  // Never destroyed: stores freed by static destructors still give blocks back.
  static auto* P = new TLargeBlockPool;
  return *P;
}

// A fresh block: twice the size mapped, the aligned middle kept, the rest
// unmapped, so that the block covers whole large pages.
void* MapBlock() {
  const std::size_t Size = LargeBlockSize;
  void* Raw = mmap(nullptr, 2 * Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Raw == MAP_FAILED) throw std::bad_alloc();
  auto Start = reinterpret_cast<std::uintptr_t>(Raw);
  auto Aligned = (Start + Size - 1) & ~(std::uintptr_t(Size) - 1);
  if (Aligned > Start) munmap(Raw, Aligned - Start);
  if (Aligned + Size < Start + 2 * Size) munmap(reinterpret_cast<void*>(Aligned + Size), Start + Size - Aligned);
  auto* Block = reinterpret_cast<void*>(Aligned);
#ifdef MADV_HUGEPAGE
  // Only a hint: without large pages the block works with small ones.
  madvise(Block, Size, MADV_HUGEPAGE);
#endif
  return Block;
}

void Poison(void* Block, bool Kept) {
#ifdef VELTRANE_ASAN
  // A kept block belongs to no store: touching it is a use after free.
  if (Kept) ASAN_POISON_MEMORY_REGION(Block, LargeBlockSize);
  else ASAN_UNPOISON_MEMORY_REGION(Block, LargeBlockSize);
#else
  (void)Block;
  (void)Kept;
#endif
}

}  // namespace

void* AllocLargeBlock() {
  TLargeBlockPool& P = Pool();
  {
    std::lock_guard<std::mutex> Guard(P.Lock);
    if (!P.Kept.empty()) {
      void* Block = P.Kept.back();
      P.Kept.pop_back();
      P.InUse++;
      Poison(Block, false);
      return Block;
    }
  }
  void* Block = MapBlock();
  std::lock_guard<std::mutex> Guard(P.Lock);
  P.InUse++;
  return Block;
}

void FreeLargeBlock(void* Block) {
  if (Block == nullptr) return;
  TLargeBlockPool& P = Pool();
  {
    std::lock_guard<std::mutex> Guard(P.Lock);
    P.InUse--;
    if ((P.Kept.size() + 1) * LargeBlockSize <= P.Reserve) {
      Poison(Block, true);
      P.Kept.push_back(Block);
      return;
    }
  }
  munmap(Block, LargeBlockSize);
}

void SetLargeBlockReserve(std::size_t Bytes) {
  TLargeBlockPool& P = Pool();
  std::vector<void*> Surplus;
  {
    std::lock_guard<std::mutex> Guard(P.Lock);
    P.Reserve = Bytes;
    while (!P.Kept.empty() && P.Kept.size() * LargeBlockSize > Bytes) {
      Surplus.push_back(P.Kept.back());
      P.Kept.pop_back();
    }
  }
  for (void* Block : Surplus) {
    Poison(Block, false);
    munmap(Block, LargeBlockSize);
  }
}

std::size_t LargeBlockReserve() {
  std::lock_guard<std::mutex> Guard(Pool().Lock);
  return Pool().Reserve;
}

std::size_t LargeBlocksKept() {
  std::lock_guard<std::mutex> Guard(Pool().Lock);
  return Pool().Kept.size();
}

std::size_t LargeBlocksInUse() {
  std::lock_guard<std::mutex> Guard(Pool().Lock);
  return Pool().InUse;
}
