#include "platform/LargeBlocks.h"

#include "platform/Classes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <thread>
#include <vector>

namespace {

// Puts the reserve back whatever a test did with it.
struct TReserveGuard {
  std::size_t Saved = LargeBlockReserve();
  ~TReserveGuard() { SetLargeBlockReserve(Saved); }
};

constexpr std::size_t MB = std::size_t(1) << 20;

}  // namespace

TEST(LargeBlocks, BlocksAreAlignedWritableAndReusedWhileTheReserveHasRoom) {
  TReserveGuard Guard;
  SetLargeBlockReserve(0);
  SetLargeBlockReserve(2 * LargeBlockSize);
  std::size_t InUse = LargeBlockBytesInUse();
  void* Blocks[3];
  for (void*& B : Blocks) {
    B = AllocLargeBlock();
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(B) % LargeBlockSize, 0u);
    std::memset(B, 0x5a, LargeBlockSize);
  }
  EXPECT_EQ(LargeBlockBytesInUse(), InUse + 3 * LargeBlockSize);
  for (void* B : Blocks) FreeLargeBlock(B);
  // Two fit the reserve, the third went back to the system.
  EXPECT_EQ(LargeBlockBytesKept(), 2 * LargeBlockSize);
  EXPECT_EQ(LargeBlockBytesInUse(), InUse);
  std::set<void*> Freed(std::begin(Blocks), std::end(Blocks));
  void* Again = AllocLargeBlock();
  EXPECT_TRUE(Freed.count(Again));
  EXPECT_EQ(LargeBlockBytesKept(), LargeBlockSize);
  FreeLargeBlock(Again);
  FreeLargeBlock(nullptr);
  EXPECT_EQ(LargeBlockBytesKept(), 2 * LargeBlockSize);

  // A smaller reserve lets the surplus go at once.
  SetLargeBlockReserve(LargeBlockSize);
  EXPECT_EQ(LargeBlockBytesKept(), LargeBlockSize);
  SetLargeBlockReserve(0);
  EXPECT_EQ(LargeBlockBytesKept(), 0u);
}

TEST(LargeBlocks, SizesRoundUpToWholeBlocksAndAreReusedOnlyBySameSize) {
  TReserveGuard Guard;
  SetLargeBlockReserve(0);
  SetLargeBlockReserve(64 * MB);
  std::size_t InUse = LargeBlockBytesInUse();
  struct {
    std::size_t Asked, Taken;
  } Cases[] = {{1, LargeBlockSize}, {LargeBlockSize, LargeBlockSize}, {LargeBlockSize + 1, 2 * LargeBlockSize},
               {5 * MB, 6 * MB}};
  for (auto C : Cases) {
    SCOPED_TRACE(C.Asked);
    auto* B = static_cast<unsigned char*>(AllocLargeBlock(C.Asked));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(B) % LargeBlockSize, 0u);
    EXPECT_EQ(LargeBlockBytesInUse(), InUse + C.Taken);
    B[0] = B[C.Taken - 1] = 7;
    FreeLargeBlock(B, C.Asked);
    EXPECT_EQ(LargeBlockBytesInUse(), InUse);
  }
  // The second case took the first one's block again.
  EXPECT_EQ(LargeBlockBytesKept(), LargeBlockSize + 2 * LargeBlockSize + 6 * MB);
  void* Six = AllocLargeBlock(6 * MB);
  void* Two = AllocLargeBlock();
  EXPECT_EQ(LargeBlockBytesKept(), 2 * LargeBlockSize);
  FreeLargeBlock(Six, 6 * MB);
  FreeLargeBlock(Two);
  // A size that cannot be rounded up is refused, not wrapped round to a small block.
  EXPECT_THROW(AllocLargeBlock(std::numeric_limits<std::size_t>::max()), std::bad_alloc);
  EXPECT_THROW(AllocLargeBlock(std::numeric_limits<std::size_t>::max() - LargeBlockSize), std::bad_alloc);
  EXPECT_EQ(LargeBlockBytesInUse(), InUse);
}

TEST(LargeBlocks, ThreadsTakeAndGiveBackBlocksAtOnce) {
  TReserveGuard Guard;
  SetLargeBlockReserve(4 * LargeBlockSize);
  std::size_t InUse = LargeBlockBytesInUse();
  std::vector<std::thread> Threads;
  std::vector<int> Faults(4, 0);
  for (int T = 0; T < 4; ++T)
    Threads.emplace_back([T, &Faults] {
      for (int Round = 0; Round < 50; ++Round) {
        auto* A = static_cast<unsigned char*>(AllocLargeBlock());
        auto* B = static_cast<unsigned char*>(AllocLargeBlock());
        // Each block is this thread's alone while it holds it.
        A[0] = A[LargeBlockSize - 1] = static_cast<unsigned char>(T);
        B[0] = B[LargeBlockSize - 1] = static_cast<unsigned char>(T + 10);
        std::this_thread::yield();
        if (A[0] != T || A[LargeBlockSize - 1] != T || B[0] != T + 10 || B[LargeBlockSize - 1] != T + 10)
          ++Faults[std::size_t(T)];
        FreeLargeBlock(A);
        FreeLargeBlock(B);
      }
    });
  for (auto& T : Threads) T.join();
  EXPECT_EQ(Faults, std::vector<int>(4, 0));
  EXPECT_EQ(LargeBlockBytesInUse(), InUse);
  EXPECT_LE(LargeBlockBytesKept(), 4 * LargeBlockSize);
}

TEST(KeptBlocks, SizesRoundUpToQuarterStepsAndFreedBlocksServeTheNextOfTheirStep) {
  struct {
    std::size_t Asked, Step;
  } Steps[] = {{0, 4096},          {1, 4096},           {4096, 4096},        {4097, 5120},
               {6144, 6144},       {6145, 7168},        {8193, 10240},       {MB - 1, MB},
               {MB + 1, MB + MB / 4}, {3 * MB + 1, 3 * MB + MB / 2}};
  for (auto C : Steps) EXPECT_EQ(KeptBlockStep(C.Asked), C.Step) << C.Asked;
  EXPECT_THROW(KeptBlockStep(std::numeric_limits<std::size_t>::max()), std::bad_alloc);

  const std::size_t Saved = KeptBlockReserve();
  SetKeptBlockReserve(0);
  SetKeptBlockReserve(48 * 1024);
  auto* A = static_cast<unsigned char*>(AllocKeptBlock(5000));
  auto* B = static_cast<unsigned char*>(AllocKeptBlock(40000));
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(A) % 64, 0u);
  A[0] = A[5119] = 1;
  B[0] = B[40959] = 2;
  FreeKeptBlock(A, 5000);
  FreeKeptBlock(B, 40000);
  EXPECT_EQ(KeptBlockBytesKept(), 5120u + 40960u);
  // Any size of the step takes the kept block; another step does not.
  void* C = AllocKeptBlock(7000);
  EXPECT_NE(C, A);
  EXPECT_EQ(AllocKeptBlock(4500), A);
  EXPECT_EQ(KeptBlockBytesKept(), 40960u);
  // The reserve holds no more than its bytes: the third block goes back to the heap.
  FreeKeptBlock(A, 4500);
  FreeKeptBlock(C, 7000);
  EXPECT_EQ(KeptBlockBytesKept(), 5120u + 40960u);
  SetKeptBlockReserve(8192);
  EXPECT_EQ(KeptBlockBytesKept(), 5120u);
  SetKeptBlockReserve(Saved);
  FreeKeptBlock(nullptr, 10);
}

// A list that grows past a quarter of a block moves into large blocks and
// keeps its items through the moves, inserts and deletes.
TEST(LargeBlocks, ListGrowsIntoLargeBlocksKeepingItsItems) {
  std::size_t InUse = LargeBlockBytesInUse();
  TList L;
  const Integer N = 200000;
  for (Integer I = 0; I < N; ++I) L.Add(reinterpret_cast<Pointer>(std::intptr_t(I + 1)));
  EXPECT_GT(LargeBlockBytesInUse(), InUse);
  L.Insert(0, reinterpret_cast<Pointer>(std::intptr_t(-1)));
  L.Delete(N / 2);
  ASSERT_EQ(L.Count(), N);
  EXPECT_EQ(L.Items(0), reinterpret_cast<Pointer>(std::intptr_t(-1)));
  for (Integer I = 1; I < N; ++I)
    ASSERT_EQ(L.Items(I), reinterpret_cast<Pointer>(std::intptr_t(I < N / 2 ? I : I + 1))) << I;
  L.Clear();
  EXPECT_EQ(LargeBlockBytesInUse(), InUse);
}
