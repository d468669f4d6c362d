/*
 * Checks the math helpers' rounding, tolerance, division and clamping, largely on ties and
 * negative values.
 */
#include "platform/Math.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

TEST(Math, RoundingToDigits) {
  EXPECT_DOUBLE_EQ(SimpleRoundTo(1.005, -2), 1.01);
  EXPECT_DOUBLE_EQ(SimpleRoundTo(-2.5, 0), -3);
  EXPECT_DOUBLE_EQ(SimpleRoundTo(1234.5, 2), 1200);
  // Ties go to the even digit here, unlike SimpleRoundTo, which takes -2.5 to -3.
  EXPECT_DOUBLE_EQ(RoundTo(2.5, 0), 2);
  EXPECT_DOUBLE_EQ(RoundTo(0.125, -2), 0.12);
  EXPECT_EQ(Ceil(-1.5), -1);
  EXPECT_EQ(Floor(-1.5), -2);
  EXPECT_TRUE(SameValue(0.1 + 0.2, 0.3));
  EXPECT_FALSE(SameValue(1.0, 1.001));
  EXPECT_THROW(Power(0, -1), EZeroDivide);
  EXPECT_DOUBLE_EQ(Power(2, 10), 1024);
  Integer rem;
  // The quotient truncates toward zero: -7 = 2 * -3 - 1.
  EXPECT_EQ(DivMod(-7, 2, rem), -3);
  EXPECT_EQ(rem, -1);
  EXPECT_EQ(EnsureRange(15, 0, 10), 10);
}
