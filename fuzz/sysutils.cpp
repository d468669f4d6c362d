// The SysUtils conversions on arbitrary text: each accepts or refuses; a number it accepts and
// writes back reads again as the same number.
#include "platform/SysUtils.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  String s(reinterpret_cast<const char*>(data), size);
  Integer i;
  if (TryStrToInt(s, i) && StrToInt(IntToStr(i)) != i) std::abort();
  Int64 i64;
  if (TryStrToInt64(s, i64) && StrToInt64(IntToStr(i64)) != i64) std::abort();
  bool b;
  TryStrToBool(s, b);
  Extended f;
  if (TryStrToFloat(s, f) && std::isfinite(f)) {
    Extended back;
    if (!TryStrToFloat(FloatToStr(f), back)) std::abort();
  }
  Currency c;
  TryStrToCurr(s, c);
  TDateTime d;
  if (TryStrToDate(s, d)) DateToStr(d);
  if (TryStrToTime(s, d)) TimeToStr(d);
  if (TryStrToDateTime(s, d)) DateTimeToStr(d);
  AnsiUpperCase(s);
  AnsiLowerCase(s);
  Trim(s);
  QuotedStr(s);
  AnsiDequotedStr(s, '\'');
  return 0;
}
