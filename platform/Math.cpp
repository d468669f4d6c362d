/*
 * Compares, clamps, raises and rounds numbers. Both decimal rounding functions go through Scaled,
 * which clears binary noise before a half is judged, and IntPower goes through Power, so the two
 * raise the same errors. The functions share no state.
 */
#include "platform/Math.h"

#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

Integer Min(Integer A, Integer B) { return A < B ? A : B; }
Int64 Min(Int64 A, Int64 B) { return A < B ? A : B; }
Extended Min(Extended A, Extended B) { return A < B ? A : B; }
Integer Max(Integer A, Integer B) { return A > B ? A : B; }
Int64 Max(Int64 A, Int64 B) { return A > B ? A : B; }
Extended Max(Extended A, Extended B) { return A > B ? A : B; }
bool InRange(Integer Value, Integer AMin, Integer AMax) { return Value >= AMin && Value <= AMax; }
bool InRange(Extended Value, Extended AMin, Extended AMax) { return Value >= AMin && Value <= AMax; }
Integer EnsureRange(Integer Value, Integer AMin, Integer AMax) { return Value < AMin ? AMin : Value > AMax ? AMax : Value; }
Extended EnsureRange(Extended Value, Extended AMin, Extended AMax) {
  return Value < AMin ? AMin : Value > AMax ? AMax : Value;
}
Integer IfThen(bool Condition, Integer ATrue, Integer AFalse) { return Condition ? ATrue : AFalse; }
Extended IfThen(bool Condition, Extended ATrue, Extended AFalse) { return Condition ? ATrue : AFalse; }
String IfThen(bool Condition, const String& ATrue, const String& AFalse) { return Condition ? ATrue : AFalse; }
Integer Sign(Extended Value) { return Value < 0 ? -1 : Value > 0 ? 1 : 0; }

Integer Ceil(Extended X) { return Integer(Trunc(std::ceil(X))); }
Integer Floor(Extended X) { return Integer(Trunc(std::floor(X))); }

Extended Power(Extended Base, Extended Exponent) {
  // Tested before the base, so 0 to the power 0 is 1.
  if (Exponent == 0) return 1;
  if (Base == 0 && Exponent < 0) throw EZeroDivide("Floating point division by zero");
  double r = std::pow(Base, Exponent);
  // pow gives NaN for a negative base with a fractional exponent, such as -8 to 0.5; -2 to 3
  // passes and gives -8.
  if (std::isnan(r)) throw EInvalidOp("Invalid floating point operation");
  return r;
}

Extended IntPower(Extended Base, Integer Exponent) { return Power(Base, Extended(Exponent)); }

bool SameValue(Extended A, Extended B, Extended Epsilon) {
  // The tolerance follows the smaller magnitude but stays at 1e-12 or above: for 1000000 and
  // 1000000.0000005 it is 1e-6, so they are equal.
  if (Epsilon == 0) Epsilon = std::max(std::min(std::fabs(A), std::fabs(B)) * 1e-12, 1e-12);
  return A > B ? A - B <= Epsilon : B - A <= Epsilon;
}

bool IsZero(Extended A, Extended Epsilon) { return std::fabs(A) <= (Epsilon == 0 ? 1e-12 : Epsilon); }
bool IsNan(Extended A) { return std::isnan(A); }
bool IsInfinite(Extended A) { return std::isinf(A); }

namespace {

// Value / 10^Digit through 15 significant digits, so that 1.005 is the half
// it was written as.
double Scaled(Extended Value, Integer Digit) {
  char buf[64];
  // 1.005 at Digit -2 divides to about 100.49999999999999, prints as 1.00500000000000e+02 and
  // comes back as 100.5.
  std::snprintf(buf, sizeof buf, "%.14e", Value / std::pow(10.0, Digit));
  return std::strtod(buf, nullptr);
}

}  // namespace

Extended SimpleRoundTo(Extended Value, Integer Digit) {
  double s = Scaled(Value, Digit);
  // 100.5 goes to 101 and -100.5 to -101.
  double r = s < 0 ? std::ceil(s - 0.5) : std::floor(s + 0.5);
  return r * std::pow(10.0, Digit);
}

Extended RoundTo(Extended Value, Integer Digit) {
  // 100.5 goes to 100, so 1.005 becomes 1.00 where SimpleRoundTo gives 1.01.
  double r = std::nearbyint(Scaled(Value, Digit));  // default mode: half to even
  return r * std::pow(10.0, Digit);
}

Integer DivMod(Integer Dividend, Integer Divisor, Integer& Remainder) {
  Remainder = Integer(Mod(Dividend, Divisor));
  return Integer(Div(Dividend, Divisor));
}
