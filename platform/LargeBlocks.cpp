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

// Freed blocks kept for the next of their size, newest last, within a reserve. The
// caller holds its pool's lock.
struct TKeptList {
  std::vector<TKeptBlock> Kept;
  std::size_t KeptBytes = 0;
  std::size_t Reserve;

  explicit TKeptList(std::size_t Reserve) : Reserve(Reserve) {}
  // The latest kept block of the size, the most likely still in the caches; null when none.
  void* Take(std::size_t Size) {
    for (std::size_t I = Kept.size(); I-- > 0;)
      if (Kept[I].Bytes == Size) {
        void* Block = Kept[I].Block;
        Kept.erase(Kept.begin() + std::ptrdiff_t(I));
        KeptBytes -= Size;
        return Block;
      }
    return nullptr;
  }
  // Whether the reserve had room for the block.
  bool Keep(void* Block, std::size_t Size) {
    if (KeptBytes + Size > Reserve) return false;
    Kept.push_back({Block, Size});
    KeptBytes += Size;
    return true;
  }
  // The blocks above a new reserve, the oldest first, for the caller to give back.
  std::vector<TKeptBlock> SetReserve(std::size_t Bytes) {
    Reserve = Bytes;
    std::size_t N = 0;
    while (N < Kept.size() && KeptBytes > Bytes) KeptBytes -= Kept[N++].Bytes;
    std::vector<TKeptBlock> Surplus(Kept.begin(), Kept.begin() + std::ptrdiff_t(N));
    Kept.erase(Kept.begin(), Kept.begin() + std::ptrdiff_t(N));
    return Surplus;
  }
};

// A pool's lock and kept blocks, and what its setting and reading of the reserve share.
struct TKeptPoolBase {
  std::mutex Lock;
  TKeptList Kept;

  explicit TKeptPoolBase(std::size_t Reserve) : Kept(Reserve) {}
  // The blocks above the new reserve go back through Release, outside the lock.
  template <class F>
  void SetReserve(std::size_t Bytes, F Release) {
    std::vector<TKeptBlock> Surplus;
    {
      std::lock_guard<std::mutex> Guard(Lock);
      Surplus = Kept.SetReserve(Bytes);
    }
    for (const TKeptBlock& K : Surplus) Release(K.Block, K.Bytes);
  }
  std::size_t Reserve() {
    std::lock_guard<std::mutex> Guard(Lock);
    return Kept.Reserve;
  }
  std::size_t KeptBytes() {
    std::lock_guard<std::mutex> Guard(Lock);
    return Kept.KeptBytes;
  }
};

struct TLargeBlockPool : TKeptPoolBase {
  TLargeBlockPool() : TKeptPoolBase(std::size_t(32) << 20) {}
  std::size_t InUse = 0;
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

void Poison(void* Block, std::size_t Size) {
#ifdef VELTRANE_ASAN
  ASAN_POISON_MEMORY_REGION(Block, Size);
#else
  (void)Block;
  (void)Size;
#endif
}

void Unpoison(void* Block, std::size_t Size) {
#ifdef VELTRANE_ASAN
  ASAN_UNPOISON_MEMORY_REGION(Block, Size);
#else
  (void)Block;
  (void)Size;
#endif
}

// Under the sanitizers: a kept block belongs to no store, so touching it is a
// use after free; a block in use is searched for pointers by the leak check
// (records hold their blob lists, lists their items), which does not see
// mapped memory of its own accord.
void MarkInUse(void* Block, std::size_t Size) {
  Unpoison(Block, Size);
#ifdef VELTRANE_ASAN
  __lsan_register_root_region(Block, Size);
#endif
}

void MarkKept(void* Block, std::size_t Size) {
#ifdef VELTRANE_ASAN
  __lsan_unregister_root_region(Block, Size);
#endif
  Poison(Block, Size);
}

// A kept block goes back to the system (it is unpoisoned first: the address
// may be mapped again for something else).
void UnmapKept(void* Block, std::size_t Size) {
  Unpoison(Block, Size);
  munmap(Block, Size);
}

}  // namespace

void* AllocLargeBlock(std::size_t Bytes) {
  const std::size_t Size = WholeBlocks(Bytes);
  TLargeBlockPool& P = Pool();
  {
    std::lock_guard<std::mutex> Guard(P.Lock);
    if (void* Block = P.Kept.Take(Size)) {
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
  MarkKept(Block, Size);
  {
    std::lock_guard<std::mutex> Guard(P.Lock);
    P.InUse -= Size;
    if (P.Kept.Keep(Block, Size)) return;
  }
  UnmapKept(Block, Size);
}

void SetLargeBlockReserve(std::size_t Bytes) { Pool().SetReserve(Bytes, UnmapKept); }

std::size_t LargeBlockReserve() { return Pool().Reserve(); }

std::size_t LargeBlockBytesKept() { return Pool().KeptBytes(); }

std::size_t LargeBlockBytesInUse() {
  std::lock_guard<std::mutex> Guard(Pool().Lock);
  return Pool().InUse;
}

// ---------------------------------------------------------------------------
// Kept blocks

namespace {

constexpr std::size_t KeptAlignment = 64;

struct TKeptPool : TKeptPoolBase {
  TKeptPool() : TKeptPoolBase(std::size_t(16) << 20) {}
};

TKeptPool& KeptPool() {
  // Never destroyed, as the large blocks' pool.
  static auto* P = new TKeptPool;
  return *P;
}

void DeleteKept(void* Block, std::size_t Size) {
  Unpoison(Block, Size);
  ::operator delete(Block, std::align_val_t(KeptAlignment));
}

}  // namespace

std::size_t KeptBlockStep(std::size_t Bytes) {
  constexpr std::size_t Least = 4096;
  if (Bytes <= Least) return Least;
  if (Bytes > std::numeric_limits<std::size_t>::max() / 2) throw std::bad_alloc();
  // 2^Log < Bytes <= 2^(Log + 1): steps of a quarter of 2^Log.
  const unsigned Log = 63u - unsigned(__builtin_clzll(static_cast<unsigned long long>(Bytes - 1)));
  const std::size_t Quarter = std::size_t(1) << (Log - 2);
  return (Bytes + Quarter - 1) / Quarter * Quarter;
}

void* AllocKeptBlock(std::size_t Bytes) {
  const std::size_t Size = KeptBlockStep(Bytes);
  TKeptPool& P = KeptPool();
  {
    std::lock_guard<std::mutex> Guard(P.Lock);
    if (void* Block = P.Kept.Take(Size)) {
      Unpoison(Block, Size);
      return Block;
    }
  }
  return ::operator new(Size, std::align_val_t(KeptAlignment));
}

void FreeKeptBlock(void* Block, std::size_t Bytes) {
  if (Block == nullptr) return;
  const std::size_t Size = KeptBlockStep(Bytes);
  TKeptPool& P = KeptPool();
  Poison(Block, Size);
  {
    std::lock_guard<std::mutex> Guard(P.Lock);
    if (P.Kept.Keep(Block, Size)) return;
  }
  DeleteKept(Block, Size);
}

void SetKeptBlockReserve(std::size_t Bytes) { KeptPool().SetReserve(Bytes, DeleteKept); }

std::size_t KeptBlockReserve() { return KeptPool().Reserve(); }

std::size_t KeptBlockBytesKept() { return KeptPool().KeptBytes(); }
