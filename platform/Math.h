// Numeric helpers of the class library's Math unit.
#pragma once

#include "platform/System.h"

Integer Min(Integer A, Integer B);
Int64 Min(Int64 A, Int64 B);
Extended Min(Extended A, Extended B);
Integer Max(Integer A, Integer B);
Int64 Max(Int64 A, Int64 B);
Extended Max(Extended A, Extended B);
bool InRange(Integer Value, Integer AMin, Integer AMax);
bool InRange(Extended Value, Extended AMin, Extended AMax);
Integer EnsureRange(Integer Value, Integer AMin, Integer AMax);
Extended EnsureRange(Extended Value, Extended AMin, Extended AMax);
Integer IfThen(bool Condition, Integer ATrue, Integer AFalse = 0);
Extended IfThen(bool Condition, Extended ATrue, Extended AFalse = 0);
String IfThen(bool Condition, const String& ATrue, const String& AFalse = String());
// -1, 0 or 1.
Integer Sign(Extended Value);
Integer Ceil(Extended X);
Integer Floor(Extended X);
Extended Power(Extended Base, Extended Exponent);
Extended IntPower(Extended Base, Integer Exponent);
// Equal within Epsilon; 0 picks a tolerance from the magnitudes (about 12 digits).
bool SameValue(Extended A, Extended B, Extended Epsilon = 0);
bool IsZero(Extended A, Extended Epsilon = 0);
bool IsNan(Extended A);
bool IsInfinite(Extended A);
// Rounds to 10^Digit (Digit -2 is hundredths), halves away from zero.
Extended SimpleRoundTo(Extended Value, Integer Digit = -2);
// Same, with banker's rounding of halves.
Extended RoundTo(Extended Value, Integer Digit);
Integer DivMod(Integer Dividend, Integer Divisor, Integer& Remainder);
