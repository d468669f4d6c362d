// The generator is the published splitmix64, so the sample is the same on any
// machine and with any compiler or library.
#include "samples/SampleRows.h"

#include <gtest/gtest.h>

TEST(SampleRandom, IsSplitMix64AndStaysInItsRange) {
  TSampleRandom r(0);
  EXPECT_EQ(r.Next(), 0xE220A8397B1DCDAFULL);
  EXPECT_EQ(r.Next(), 0x6E789E6AA1B965F4ULL);
  EXPECT_EQ(r.Next(), 0x06C45D188009454FULL);
  bool low = false, high = false;
  for (int i = 0; i < 2000; ++i) {
    Integer v = r.Between(4, 9);
    ASSERT_TRUE(v >= 4 && v <= 9) << v;
    low = low || v == 4;
    high = high || v == 9;
  }
  EXPECT_TRUE(low && high);
}
