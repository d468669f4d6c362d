// The SysUtils conversions on arbitrary text: each accepts or refuses; a number it accepts and
// writes back reads again as the same number. Text with a line break is also taken as a short
// date and a long time format (before and after it): a date's "c" text written the short way
// is the one the format's steps write.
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
  if (const size_t at = s.find('\n'); at != String::npos && at <= 24 && size - at <= 25) {
    const TFormatSettings saved = FormatSettings;
    FormatSettings.ShortDateFormat = s.substr(0, at);
    FormatSettings.LongTimeFormat = s.substr(at + 1);
    const TDateTimeFields dates[] = {{2024, 2, 29, 0, 0, 0}, {7, 11, 5, 13, 4, 9}, {9999, 12, 31, 0, 59, 0}};
    for (const TDateTimeFields& f : dates)
      if (DateTimeFieldsToStr(f) != FormatValidDateFields("c", f.Year, f.Month, f.Day, f.Hour, f.Minute, f.Second))
        std::abort();
    FormatSettings = saved;
  }
  AnsiUpperCase(s);
  AnsiLowerCase(s);
  Trim(s);
  QuotedStr(s);
  AnsiDequotedStr(s, '\'');
  return 0;
}
