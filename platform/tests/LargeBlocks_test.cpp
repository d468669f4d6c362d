#include "platform/LargeBlocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

// Puts the reserve back whatever a test did with it.
struct TReserveGuard {
  std::size_t Saved = LargeBlockReserve();
  ~TReserveGuard() { SetLargeBlockReserve(Saved); }
};

}  // namespace

TEST(LargeBlocks, BlocksAreAlignedWritableAndReusedWhileTheReserveHasRoom) {
  TReserveGuard Guard;
  SetLargeBlockReserve(0);
  SetLargeBlockReserve(2 * LargeBlockSize);
  std::size_t InUse = LargeBlocksInUse();
  void* Blocks[3];
  for (void*& B : Blocks) {
    B = AllocLargeBlock();
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(B) % LargeBlockSize, 0u);
    std::memset(B, 0x5a, LargeBlockSize);
  }
  EXPECT_EQ(LargeBlocksInUse(), InUse + 3);
  for (void* B : Blocks) FreeLargeBlock(B);
  // Two fit the reserve, the third went back to the system.
  EXPECT_EQ(LargeBlocksKept(), 2u);
  EXPECT_EQ(LargeBlocksInUse(), InUse);
  std::set<void*> Freed(std::begin(Blocks), std::end(Blocks));
  void* Again = AllocLargeBlock();
  EXPECT_TRUE(Freed.count(Again));
  EXPECT_EQ(LargeBlocksKept(), 1u);
  FreeLargeBlock(Again);
  FreeLargeBlock(nullptr);
  EXPECT_EQ(LargeBlocksKept(), 2u);

  // A smaller reserve lets the surplus go at once.
  SetLargeBlockReserve(LargeBlockSize);
  EXPECT_EQ(LargeBlocksKept(), 1u);
  SetLargeBlockReserve(0);
  EXPECT_EQ(LargeBlocksKept(), 0u);
}

TEST(LargeBlocks, ThreadsTakeAndGiveBackBlocksAtOnce) {
  TReserveGuard Guard;
  SetLargeBlockReserve(4 * LargeBlockSize);
  std::size_t InUse = LargeBlocksInUse();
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
  EXPECT_EQ(LargeBlocksInUse(), InUse);
  EXPECT_LE(LargeBlocksKept(), 4u);
}
