#include "platform/SysUtils.h"
#include "platform/ShortStr.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

TFormatSettings FormatSettings;

const TFormatSettings& DefaultFormatSettings() {
  static const TFormatSettings defaults;
  return defaults;
}

namespace {

[[noreturn]] void ConvertError(const String& msg) { throw EConvertError(msg); }

// The raising and the defaulting forms of a TryStrToX.
template <class T, class Try>
T ConvertOrRaise(Try tryConvert, const String& S, const char* what) {
  T v;
  if (!tryConvert(S, v)) ConvertError("'" + S + "' is not a valid " + what);
  return v;
}

template <class T, class Try>
T ConvertOrDefault(Try tryConvert, const String& S, T Default) {
  T v;
  return tryConvert(S, v) ? v : Default;
}

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// ---------------------------------------------------------------------------
// Currency

Currency::Currency(double v) {
  // Through 15 significant digits, so that 0.00015 is the half it was written as.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", v * 10000.0);
  double r = std::nearbyint(std::strtod(buf, nullptr));  // the default rounding mode is half to even
  if (!(r >= -9.2233720368547758e18 && r < 9.2233720368547758e18))
    throw EOverflow("Floating point overflow");
  Scaled = static_cast<Int64>(r);
}

Currency operator*(Currency a, Currency b) { return Currency(a.ToDouble() * b.ToDouble()); }

Currency operator/(Currency a, Currency b) {
  if (b.Scaled == 0) throw EZeroDivide("Floating point division by zero");
  return Currency(a.ToDouble() / b.ToDouble());
}

// ---------------------------------------------------------------------------
// 1-based string helpers

Integer Pos(const String& Sub, const String& S) { return PosEx(Sub, S, 1); }

Integer PosEx(const String& Sub, const String& S, Integer Offset) {
  if (Sub.empty() || Offset < 1 || std::size_t(Offset) > S.size()) return 0;
  auto p = S.find(Sub, std::size_t(Offset - 1));
  return p == String::npos ? 0 : Integer(p + 1);
}

String Copy(const String& S, Integer Index, Integer Count) {
  if (Index < 1) Index = 1;
  if (Count <= 0 || std::size_t(Index) > S.size()) return String();
  return S.substr(std::size_t(Index - 1), std::size_t(Count));
}

void Delete(String& S, Integer Index, Integer Count) {
  if (Index < 1 || std::size_t(Index) > S.size() || Count <= 0) return;
  S.erase(std::size_t(Index - 1), std::size_t(Count));
}

void Insert(const String& Source, String& S, Integer Index) {
  if (Index < 1) Index = 1;
  if (std::size_t(Index) > S.size()) Index = Integer(S.size()) + 1;
  S.insert(std::size_t(Index - 1), Source);
}

Integer Length(const String& S) { return Integer(S.size()); }

void SetLength(String& S, Integer NewLength) { S.resize(std::size_t(std::max(NewLength, 0))); }

String StringOfChar(Char C, Integer Count) { return Count > 0 ? String(std::size_t(Count), C) : String(); }

String Trim(const String& S) {
  std::size_t b = 0, e = S.size();
  while (b < e && IsBlank(S[b])) ++b;
  while (e > b && IsBlank(S[e - 1])) --e;
  return S.substr(b, e - b);
}

String TrimLeft(const String& S) {
  std::size_t b = 0;
  while (b < S.size() && IsBlank(S[b])) ++b;
  return S.substr(b);
}

String TrimRight(const String& S) {
  std::size_t e = S.size();
  while (e > 0 && IsBlank(S[e - 1])) --e;
  return S.substr(0, e);
}

Char UpCase(Char C) { return (C >= 'a' && C <= 'z') ? Char(C - 32) : C; }

static Char LoCase(Char C) { return (C >= 'A' && C <= 'Z') ? Char(C + 32) : C; }

String UpperCase(const String& S) {
  String r = S;
  for (auto& c : r) c = UpCase(c);
  return r;
}

String LowerCase(const String& S) {
  String r = S;
  for (auto& c : r) c = LoCase(c);
  return r;
}

Char AnsiUpCase(Char C) {
  unsigned char u = static_cast<unsigned char>(C);
  if (u >= 'a' && u <= 'z') return Char(u - 32);
  if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return Char(u - 32);
  switch (u) {
    case 0x9A: return Char(0x8A);  // s caron
    case 0x9C: return Char(0x8C);  // oe
    case 0x9E: return Char(0x8E);  // z caron
    case 0xFF: return Char(0x9F);  // y diaeresis
  }
  return C;
}

Char AnsiLoCase(Char C) {
  unsigned char u = static_cast<unsigned char>(C);
  if (u >= 'A' && u <= 'Z') return Char(u + 32);
  if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return Char(u + 32);
  switch (u) {
    case 0x8A: return Char(0x9A);
    case 0x8C: return Char(0x9C);
    case 0x8E: return Char(0x9E);
    case 0x9F: return Char(0xFF);
  }
  return C;
}

String AnsiUpperCase(const String& S) {
  String r = S;
  for (auto& c : r) c = AnsiUpCase(c);
  return r;
}

String AnsiLowerCase(const String& S) {
  String r = S;
  for (auto& c : r) c = AnsiLoCase(c);
  return r;
}

Integer CompareStr(const String& S1, const String& S2) {
  int c = S1.compare(S2);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

Integer CompareText(const String& S1, const String& S2) {
  std::size_t n = std::min(S1.size(), S2.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char a = static_cast<unsigned char>(UpCase(S1[i]));
    unsigned char b = static_cast<unsigned char>(UpCase(S2[i]));
    if (a != b) return a < b ? -1 : 1;
  }
  return S1.size() < S2.size() ? -1 : (S1.size() > S2.size() ? 1 : 0);
}

namespace {

// Collation weights for the Ansi comparisons: punctuation, then digits, then
// letters; an accented letter sorts with its base letter and after it.
struct Weight {
  int primary;
  int secondary;
};

char BaseLetter(unsigned char u) {
  if (u >= 'A' && u <= 'Z') return char(u);
  if (u >= 0xC0 && u <= 0xC6) return 'A';
  if (u == 0xC7) return 'C';
  if (u >= 0xC8 && u <= 0xCB) return 'E';
  if (u >= 0xCC && u <= 0xCF) return 'I';
  if (u == 0xD0) return 'D';
  if (u == 0xD1) return 'N';
  if ((u >= 0xD2 && u <= 0xD6) || u == 0xD8 || u == 0x8C) return 'O';
  if (u >= 0xD9 && u <= 0xDC) return 'U';
  if (u == 0xDD || u == 0x9F) return 'Y';
  if (u == 0xDE) return 'T';
  if (u == 0xDF || u == 0x8A) return 'S';
  if (u == 0x8E) return 'Z';
  return 0;
}

Weight AnsiWeight(char c, bool foldCase) {
  unsigned char orig = static_cast<unsigned char>(c);
  unsigned char u = static_cast<unsigned char>(AnsiUpCase(c));
  if (char b = BaseLetter(u)) {
    int secondary = (u == static_cast<unsigned char>(b) ? 0 : u) * 2;
    if (!foldCase && orig != u) secondary -= 1;  // lower case first, as the locale orders
    return {2000 + (b - 'A') * 4, secondary};
  }
  if (IsDigit(c)) return {1000 + (c - '0'), 0};
  return {orig, 0};
}

Integer AnsiCompare(const String& S1, const String& S2, bool foldCase) {
  std::size_t n = std::min(S1.size(), S2.size());
  int tie = 0;
  for (std::size_t i = 0; i < n; ++i) {
    Weight a = AnsiWeight(S1[i], foldCase), b = AnsiWeight(S2[i], foldCase);
    if (a.primary != b.primary) return a.primary < b.primary ? -1 : 1;
    if (tie == 0 && a.secondary != b.secondary) tie = a.secondary < b.secondary ? -1 : 1;
  }
  if (S1.size() != S2.size()) return S1.size() < S2.size() ? -1 : 1;
  return tie;
}

}  // namespace

Integer AnsiCompareStr(const String& S1, const String& S2) { return AnsiCompare(S1, S2, false); }
Integer AnsiCompareText(const String& S1, const String& S2) { return AnsiCompare(S1, S2, true); }
bool SameText(const String& S1, const String& S2) { return CompareText(S1, S2) == 0; }
bool SameStr(const String& S1, const String& S2) { return S1 == S2; }
bool AnsiSameText(const String& S1, const String& S2) {
  // Character by character, without upper-case copies: name look-ups ask this of every name they pass.
  if (S1.size() != S2.size()) return false;
  for (size_t i = 0; i < S1.size(); ++i)
    if (AnsiUpCase(S1[i]) != AnsiUpCase(S2[i])) return false;
  return true;
}
bool AnsiSameStr(const String& S1, const String& S2) { return S1 == S2; }
Integer AnsiPos(const String& Sub, const String& S) { return Pos(Sub, S); }

bool AnsiStartsText(const String& Sub, const String& S) {
  return S.size() >= Sub.size() && AnsiSameText(S.substr(0, Sub.size()), Sub);
}
bool AnsiEndsText(const String& Sub, const String& S) {
  return S.size() >= Sub.size() && AnsiSameText(S.substr(S.size() - Sub.size()), Sub);
}
bool AnsiStartsStr(const String& Sub, const String& S) { return S.compare(0, Sub.size(), Sub) == 0; }
bool AnsiEndsStr(const String& Sub, const String& S) {
  return S.size() >= Sub.size() && S.compare(S.size() - Sub.size(), Sub.size(), Sub) == 0;
}
bool AnsiContainsText(const String& S, const String& Sub) {
  return AnsiUpperCase(S).find(AnsiUpperCase(Sub)) != String::npos;
}
bool AnsiContainsStr(const String& S, const String& Sub) { return S.find(Sub) != String::npos; }

String QuotedStr(const String& S) { return AnsiQuotedStr(S, '\''); }

String AnsiQuotedStr(const String& S, Char Quote) {
  String r;
  r.reserve(S.size() + 2);
  r += Quote;
  for (char c : S) {
    r += c;
    if (c == Quote) r += c;
  }
  r += Quote;
  return r;
}

String AnsiExtractQuotedStr(const String& S, std::size_t& P, Char Quote) {
  if (P >= S.size() || S[P] != Quote) return String();
  String r;
  std::size_t i = P + 1;
  while (i < S.size()) {
    if (S[i] == Quote) {
      if (i + 1 < S.size() && S[i + 1] == Quote) {
        r += Quote;
        i += 2;
        continue;
      }
      ++i;
      break;
    }
    r += S[i++];
  }
  P = i;
  return r;
}

String AnsiDequotedStr(const String& S, Char Quote) {
  std::size_t p = 0;
  String r = AnsiExtractQuotedStr(S, p, Quote);
  // Not quoted, or text after the closing quote: give it back unchanged.
  if (S.empty() || S[0] != Quote || p != S.size()) return S;
  return r;
}

String StringReplace(const String& S, const String& OldPattern, const String& NewPattern,
                     TReplaceFlags Flags) {
  if (OldPattern.empty()) return S;
  const bool ignoreCase = Flags & rfIgnoreCase;
  const String hay = ignoreCase ? AnsiUpperCase(S) : S;
  const String needle = ignoreCase ? AnsiUpperCase(OldPattern) : OldPattern;
  String r;
  std::size_t from = 0;
  while (true) {
    std::size_t p = hay.find(needle, from);
    if (p == String::npos) break;
    r.append(S, from, p - from);
    r += NewPattern;
    from = p + needle.size();
    if (!(Flags & rfReplaceAll)) break;
  }
  r.append(S, from, String::npos);
  return r;
}

String AdjustLineBreaks(const String& S) {
  if (!std::memchr(S.data(), '\r', S.size()) && !std::memchr(S.data(), '\n', S.size())) return S;
  String r;
  r.reserve(S.size());
  for (std::size_t i = 0; i < S.size(); ++i) {
    char c = S[i];
    if (c == '\r') {
      r += "\r\n";
      if (i + 1 < S.size() && S[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      r += "\r\n";
    } else {
      r += c;
    }
  }
  return r;
}

bool IsDelimiter(const String& Delimiters, const String& S, Integer Index) {
  if (Index < 1 || std::size_t(Index) > S.size()) return false;
  return Delimiters.find(S[std::size_t(Index - 1)]) != String::npos;
}

Integer LastDelimiter(const String& Delimiters, const String& S) {
  auto p = S.find_last_of(Delimiters);
  return p == String::npos ? 0 : Integer(p + 1);
}

bool IsValidIdent(const String& Ident) {
  if (Ident.empty()) return false;
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!alpha(Ident[0])) return false;
  for (char c : Ident)
    if (!alpha(c) && !IsDigit(c)) return false;
  return true;
}

String WrapText(const String& Line, Integer MaxCol) {
  String r;
  Integer col = 0;
  std::size_t i = 0;
  while (i < Line.size()) {
    std::size_t e = Line.find(' ', i);
    if (e == String::npos) e = Line.size();
    String word = Line.substr(i, e - i);
    if (col > 0 && col + 1 + Integer(word.size()) > MaxCol) {
      r += "\r\n";
      col = 0;
    } else if (col > 0) {
      r += ' ';
      ++col;
    }
    r += word;
    col += Integer(word.size());
    i = e + 1;
  }
  return r;
}

String LeftStr(const String& S, Integer Count) { return Copy(S, 1, Count); }

String RightStr(const String& S, Integer Count) {
  if (Count <= 0) return String();
  return std::size_t(Count) >= S.size() ? S : S.substr(S.size() - std::size_t(Count));
}

String DupeString(const String& S, Integer Count) {
  String r;
  for (Integer i = 0; i < Count; ++i) r += S;
  return r;
}

String StrPas(const char* P) { return P ? String(P) : String(); }
Integer StrLen(const char* P) { return P ? Integer(std::strlen(P)) : 0; }

char* StrPLCopy(char* Dest, const String& Source, Integer MaxLen) {
  std::size_t n = std::min(Source.size(), std::size_t(std::max(MaxLen, 0)));
  std::memcpy(Dest, Source.data(), n);
  Dest[n] = '\0';
  return Dest;
}

// ---------------------------------------------------------------------------
// Windows-1252 <-> UTF-8

namespace {

// Code points of bytes 0x80..0x9F; the five unassigned bytes keep their value
// so that they survive a round trip.
const char32_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

char CodePointToAnsi(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return char(cp);
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] == cp) return char(0x80 + i);
  return '?';
}

}  // namespace

std::string AnsiToUtf8(std::string_view Ansi) {
  std::string r;
  r.reserve(Ansi.size());
  for (char c : Ansi) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x80)
      r += c;
    else if (u < 0xA0)
      AppendUtf8(r, kCp1252High[u - 0x80]);
    else
      AppendUtf8(r, u);
  }
  return r;
}

String Utf8ToAnsi(std::string_view Utf8) {
  String r;
  r.reserve(Utf8.size());
  std::size_t i = 0, n = Utf8.size();
  while (i < n) {
    unsigned char u = static_cast<unsigned char>(Utf8[i]);
    int len = u < 0x80 ? 1 : (u >> 5) == 6 ? 2 : (u >> 4) == 14 ? 3 : (u >> 3) == 30 ? 4 : 0;
    bool ok = len > 0 && i + len <= n;
    char32_t cp = 0;
    if (ok) {
      cp = len == 1 ? u : len == 2 ? (u & 0x1F) : len == 3 ? (u & 0x0F) : (u & 0x07);
      for (int k = 1; k < len && ok; ++k) {
        unsigned char cc = static_cast<unsigned char>(Utf8[i + k]);
        if ((cc & 0xC0) != 0x80) ok = false;
        cp = (cp << 6) | (cc & 0x3F);
      }
      if (ok && len > 1 && cp < (len == 2 ? 0x80u : len == 3 ? 0x800u : 0x10000u)) ok = false;
    }
    if (!ok) {
      // Not UTF-8: take the byte as already being 1252 rather than lose it.
      r += char(u);
      ++i;
      continue;
    }
    r += CodePointToAnsi(cp);
    i += std::size_t(len);
  }
  return r;
}

// ---------------------------------------------------------------------------
// Integers

namespace {

// "00" to "99": two digits per step when a number is written out.
constexpr char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// A date's part below 100 as its digits (one or two bytes, the first lowest) with their count
// above them: the first hundred always two digits, the second one digit below ten.
constexpr std::array<std::uint32_t, 200> PartDigits = [] {
  std::array<std::uint32_t, 200> t{};
  for (unsigned v = 0; v < 100; ++v) {
    const std::uint32_t two = std::uint32_t('0' + v / 10) | std::uint32_t('0' + v % 10) << 8 | 2u << 16;
    t[v] = two;
    t[100 + v] = v < 10 ? (std::uint32_t('0' + v) | 1u << 16) : two;
  }
  return t;
}();

// Writes the decimal digits of v ending at end; returns where they start.
inline __attribute__((always_inline)) char* DigitsBefore(char* end, UInt64 v) {
  // Most numbers fit 32 bits, whose division by 100 is cheaper.
  for (; v > 0xFFFFFFFF; v /= 100) {
    end -= 2;
    std::memcpy(end, DigitPairs + 2 * (v % 100), 2);
  }
  auto w = static_cast<std::uint32_t>(v);
  // Four digits a step while there are more than four: one division by 10000, then two pairs
  // from a number below 10000, whose division by 100 is cheaper still.
  while (w >= 10000) {
    const std::uint32_t four = w % 10000;
    w /= 10000;
    end -= 4;
    std::memcpy(end, DigitPairs + 2 * (four / 100), 2);
    std::memcpy(end + 2, DigitPairs + 2 * (four % 100), 2);
  }
  if (w >= 100) {
    end -= 2;
    std::memcpy(end, DigitPairs + 2 * (w % 100), 2);
    w /= 100;
  }
  if (w >= 10) {
    end -= 2;
    std::memcpy(end, DigitPairs + 2 * w, 2);
  } else {
    *--end = char('0' + w);
  }
  return end;
}

// Every id, count and whole amount shown becomes text here: written once, into its final string.
[[gnu::always_inline]] inline String SignedText(Int64 v) {
  // At most 20 bytes, with 16 spare after them to copy a short text as a block.
  char buf[40];
  char* end = buf + 24;
  char* p = DigitsBefore(end, v < 0 ? 0 - UInt64(v) : UInt64(v));
  if (v < 0) *--p = '-';
  return StrOfReadable(p, std::size_t(end - p));
}

}  // namespace

// Flattened, as are the usual ways of FloatToStr and of the date texts below: their strings are
// made in place however much of its budget the compiler spent elsewhere in this file.
[[gnu::flatten]] String IntToStr(Int64 Value) { return SignedText(Value); }

char* IntToStrBuf(char* Buffer, Int64 Value) {
  char buf[24];
  char* const end = buf + sizeof buf;
  char* p = DigitsBefore(end, Value < 0 ? 0 - UInt64(Value) : UInt64(Value));
  if (Value < 0) *--p = '-';
  std::memcpy(Buffer, p, std::size_t(end - p));
  return Buffer + (end - p);
}
std::string_view IntToText(TTextSpace& Space, Int64 Value) {
  // Written backwards to the buffer's end and seen there: no copy.
  char* const end = Space.Buffer + sizeof Space.Buffer;
  char* p = DigitsBefore(end, Value < 0 ? 0 - UInt64(Value) : UInt64(Value));
  if (Value < 0) *--p = '-';
  return {p, std::size_t(end - p)};
}
String UIntToStr(UInt64 Value) {
  char buf[40];
  char* end = buf + 24;
  char* p = DigitsBefore(end, Value);
  return StrOfReadable(p, std::size_t(end - p));
}

static String HexDigits(UInt64 v, Integer Digits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(v));
  String r = buf;
  if (Integer(r.size()) < Digits) r.insert(0, std::size_t(Digits) - r.size(), '0');
  return r;
}

String IntToHex(Integer Value, Integer Digits) { return HexDigits(static_cast<std::uint32_t>(Value), Digits); }
String IntToHex(Cardinal Value, Integer Digits) { return HexDigits(Value, Digits); }
String IntToHex(Int64 Value, Integer Digits) { return HexDigits(static_cast<UInt64>(Value), Digits); }
String IntToHex(UInt64 Value, Integer Digits) { return HexDigits(Value, Digits); }

namespace {

// Decimal with optional sign, or hex after "$", "0x" or "x"; blanks around
// are allowed. Values outside [lo, hi] fail, except that hex text may give
// the full unsigned range (as "$FFFFFFFF" is -1 for an Integer).
bool ParseInt(const String& S, Int64 lo, Int64 hi, Int64& out) {
  String t = Trim(S);
  std::size_t i = 0;
  bool neg = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    neg = t[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < t.size() && t[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i >= t.size()) return false;
  UInt64 v = 0;
  for (; i < t.size(); ++i) {
    char c = t[i];
    int d;
    if (IsDigit(c))
      d = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    UInt64 base = hex ? 16 : 10;
    if (v > (~UInt64(0) - UInt64(d)) / base) return false;
    v = v * base + UInt64(d);
  }
  if (hex && !neg) {
    // Hex fills the width: $FFFFFFFF is -1 as an Integer.
    if (hi == INT32_MAX && v <= 0xFFFFFFFFull) {
      out = static_cast<Int64>(static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
      return true;
    }
    if (hi == INT64_MAX) {
      out = static_cast<Int64>(v);
      return true;
    }
  }
  if (neg) {
    if (v > UInt64(INT64_MAX) + 1) return false;
    Int64 sv = v == UInt64(INT64_MAX) + 1 ? INT64_MIN : -static_cast<Int64>(v);
    if (sv < lo) return false;
    out = sv;
    return true;
  }
  if (v > UInt64(hi)) return false;
  out = static_cast<Int64>(v);
  return true;
}

}  // namespace

bool TryStrToInt(const String& S, Integer& Value) {
  Int64 v;
  if (!ParseInt(S, INT32_MIN, INT32_MAX, v)) return false;
  Value = Integer(v);
  return true;
}

bool TryStrToInt64(const String& S, Int64& Value) { return ParseInt(S, INT64_MIN, INT64_MAX, Value); }

Integer StrToInt(const String& S) { return ConvertOrRaise<Integer>(TryStrToInt, S, "integer value"); }
Int64 StrToInt64(const String& S) { return ConvertOrRaise<Int64>(TryStrToInt64, S, "integer value"); }
Integer StrToIntDef(const String& S, Integer Default) { return ConvertOrDefault(TryStrToInt, S, Default); }
Int64 StrToInt64Def(const String& S, Int64 Default) { return ConvertOrDefault(TryStrToInt64, S, Default); }

bool TryStrToBool(const String& S, bool& Value) {
  String t = Trim(S);
  if (SameText(t, "True")) {
    Value = true;
    return true;
  }
  if (SameText(t, "False")) {
    Value = false;
    return true;
  }
  Extended f;
  if (TryStrToFloat(t, f)) {
    Value = f != 0;
    return true;
  }
  return false;
}

bool StrToBool(const String& S) { return ConvertOrRaise<bool>(TryStrToBool, S, "boolean value"); }
bool StrToBoolDef(const String& S, bool Default) { return ConvertOrDefault(TryStrToBool, S, Default); }

String BoolToStr(bool B, bool UseBoolStrs) {
  if (UseBoolStrs) return B ? "True" : "False";
  return B ? "-1" : "0";
}

// ---------------------------------------------------------------------------
// Rounding

Int64 Round(Extended X) {
  if (!std::isfinite(X) || std::fabs(X) >= 9.2233720368547758e18) throw EInvalidOp("Invalid floating point operation");
  double f = std::floor(X);
  double d = X - f;
  if (d > 0.5 || (d == 0.5 && std::fmod(f, 2.0) != 0)) f += 1;
  return static_cast<Int64>(f);
}

Int64 Trunc(Extended X) {
  if (!std::isfinite(X) || std::fabs(X) >= 9.2233720368547758e18) throw EInvalidOp("Invalid floating point operation");
  return static_cast<Int64>(std::trunc(X));
}

Extended Int(Extended X) { return std::trunc(X); }
Extended Frac(Extended X) { return X - std::trunc(X); }

Int64 Div(Int64 A, Int64 B) {
  if (B == 0) throw EDivByZero("Division by zero");
  if (A == INT64_MIN && B == -1) throw EIntOverflow("Integer overflow");
  return A / B;
}

Int64 Mod(Int64 A, Int64 B) {
  if (B == 0) throw EDivByZero("Division by zero");
  if (B == -1) return 0;
  return A % B;
}

// ---------------------------------------------------------------------------
// Decimal digits of a float

namespace {

// Value = 0.Digits * 10^Exp; Digits has no leading or trailing zeros and is
// empty for zero.
struct TDecimal {
  bool Negative = false;
  String Digits;
  Integer Exp = 0;
  bool IsZero() const { return Digits.empty(); }
};

void StripTrailingZeros(TDecimal& d) {
  while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
  if (d.Digits.empty()) d.Exp = 0;
}

// Most values are amounts of a few decimals: the first count of decimals k at
// which a * 10^k, rounded to a whole number n, reads back as a gives a's
// shortest digits directly (below 1e9 with at most six decimals there is only
// one such number per count, and a shorter one would have been found first).
bool ShortDecimal(double a, long long& n, int& k, int first = 0) {
  if (!(a < 1e9 && a >= 1e-6)) return false;
  static constexpr double Scale[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
  for (k = first; k <= 6; ++k) {
    // Below 2^52, adding and taking away 2^52 rounds to a whole number without a
    // library call; the test below holds for one whole number only, however near
    // the rounding came.
    double x = (a * Scale[k] + 0x1p52) - 0x1p52;
    if (x / Scale[k] == a) {
      n = static_cast<long long>(x);
      return true;
    }
  }
  return false;
}

// Fifteen significant digits: as many as a double holds without noise.
TDecimal ToDecimal(double v) {
  TDecimal d;
  d.Negative = std::signbit(v);
  if (v == 0) return d;
  // The shortest digits that read back as v are the fifteen-digit rounding whenever
  // there are at most fifteen of them (that rounding's step is wider than v's
  // uncertainty); longer ones are rounded exactly as printf's "%.14e" does.
  long long whole = 0;
  int decimals = 0;
  if (ShortDecimal(std::fabs(v), whole, decimals)) {
    char digits[24];
    char* last = std::to_chars(digits, digits + sizeof digits, whole).ptr;
    Integer count = Integer(last - digits);
    while (last > digits && last[-1] == '0') --last;
    d.Digits.assign(digits, last);
    d.Exp = count - decimals;
    return d;
  }
  char buf[64];
  char* end = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific).ptr;
  *end = 0;
  if (std::strchr(buf, 'e') - buf > 16) {  // "d." and more than fourteen decimals
    end = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14).ptr;
    *end = 0;
  }
  // d.dddddddddddddde[+-]xx
  char digits[24];
  std::size_t n = 0;
  const char* p = buf;
  for (; p < end && *p != 'e'; ++p)
    if (*p != '.' && n < sizeof digits) digits[n++] = *p;
  while (n > 0 && digits[n - 1] == '0') --n;
  if (n == 0) return d;
  d.Digits.assign(digits, n);
  Integer e = 0;
  bool minus = p + 1 < end && p[1] == '-';
  for (p += 2; p < end; ++p) e = e * 10 + (*p - '0');
  d.Exp = (minus ? -e : e) + 1;
  return d;
}

// Rounds half away from zero to Count significant digits.
void RoundDigits(TDecimal& d, Integer Count) {
  if (Integer(d.Digits.size()) <= Count) return;
  if (Count < 0) {
    d.Digits.clear();
    d.Exp = 0;
    return;
  }
  bool up = d.Digits[std::size_t(Count)] >= '5';
  d.Digits.resize(std::size_t(Count));
  if (up) {
    int i = Count - 1;
    while (i >= 0 && d.Digits[std::size_t(i)] == '9') d.Digits[std::size_t(i--)] = '0';
    if (i >= 0) {
      ++d.Digits[std::size_t(i)];
    } else {
      d.Digits.insert(d.Digits.begin(), '1');
      ++d.Exp;
    }
  }
  StripTrailingZeros(d);
}

void RoundDecimals(TDecimal& d, Integer Decimals) {
  if (d.IsZero()) return;
  RoundDigits(d, d.Exp + Decimals);
}

// Integer part digits ("0" when none) and Decimals fraction digits (zero padded).
String IntDigits(const TDecimal& d) {
  if (d.Exp <= 0) return "0";
  String r = d.Digits.substr(0, std::size_t(d.Exp));
  if (Integer(r.size()) < d.Exp) r.append(std::size_t(d.Exp) - r.size(), '0');
  return r;
}

String FracDigits(const TDecimal& d, Integer Decimals) {
  String r;
  for (Integer i = 0; i < Decimals; ++i) {
    Integer idx = d.Exp + i;
    r += (idx >= 0 && idx < Integer(d.Digits.size())) ? d.Digits[std::size_t(idx)] : '0';
  }
  return r;
}

String Thousands(const String& digits, Char sep) {
  if (!sep) return digits;
  String r;
  std::size_t n = digits.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) r += sep;
    r += digits[i];
  }
  return r;
}

String SpecialValue(double v) {
  if (std::isnan(v)) return "NAN";
  return v < 0 ? "-INF" : "INF";
}

String ExponentText(Integer e, Integer minDigits, bool plusSign) {
  String r = e < 0 ? "-" : (plusSign ? "+" : "");
  String digits = std::to_string(e < 0 ? -e : e);
  if (Integer(digits.size()) < minDigits) digits.insert(0, std::size_t(minDigits) - digits.size(), '0');
  return r + digits;
}

// The fifteen-digit text of the usual values, written back from the end of a
// buffer: whole numbers below 1E15 as they are, and from 0.001 up to below 1E9
// values of at most six decimals, which have no digits to round, from their
// scaled whole number. Null for the rest.
[[gnu::always_inline]] inline char* PlainFloatText(double v, Char sep, char* end) {
  const double a = std::fabs(v);
  if (!(a < 1e15)) return nullptr;
  const auto whole = static_cast<long long>(a);
  char* p = end;
  if (double(whole) == a) {
    p = DigitsBefore(p, UInt64(whole));
  } else {
    long long n = 0;
    int k = 0;
    if (!(a >= 1e-3 && ShortDecimal(a, n, k, 1))) return nullptr;
    auto u = static_cast<UInt64>(n);
    int i = k;
    for (; i >= 2; i -= 2, u /= 100) {
      p -= 2;
      std::memcpy(p, DigitPairs + 2 * (u % 100), 2);
    }
    if (i) {
      *--p = char('0' + u % 10);
      u /= 10;
    }
    *--p = sep;
    p = DigitsBefore(p, u);
  }
  if (v < 0) *--p = '-';  // not for -0
  return p;
}

// The general form of digits rounded to the precision (Threshold 1 to 18), written from o
// on (at most 48 bytes): plain while the exponent is from -3 to Threshold, else the digits
// with an exponent of at least MinDigits digits.
char* GeneralLayout(const TDecimal& d, Integer Threshold, Integer MinDigits, Char Sep, char* o) {
  if (d.IsZero()) {
    *o++ = '0';
    return o;
  }
  const Integer count = Integer(d.Digits.size());
  if (d.Negative) *o++ = '-';
  if (d.Exp <= Threshold && d.Exp >= -3) {
    // The integer digits ("0" when none, zeros after the digits), then the fraction.
    if (d.Exp <= 0) *o++ = '0';
    for (Integer i = 0; i < d.Exp; ++i) *o++ = i < count ? d.Digits[std::size_t(i)] : '0';
    if (count > d.Exp) {
      *o++ = Sep;
      for (Integer i = d.Exp; i < count; ++i) *o++ = i < 0 ? '0' : d.Digits[std::size_t(i)];
    }
    return o;
  }
  *o++ = d.Digits[0];
  if (count > 1) {
    *o++ = Sep;
    std::memcpy(o, d.Digits.data() + 1, std::size_t(count - 1));
    o += count - 1;
  }
  *o++ = 'E';
  const String e = ExponentText(d.Exp - 1, MinDigits, false);
  std::memcpy(o, e.data(), e.size());
  return o + e.size();
}

// FloatToStr's text of a value without a plain one (see PlainFloatText), written from o on.
char* GeneralFloatBuf(double v, Char Sep, char* o) {
  if (!std::isfinite(v)) {
    const String t = SpecialValue(v);
    std::memcpy(o, t.data(), t.size());
    return o + t.size();
  }
  TDecimal d = ToDecimal(v);
  RoundDigits(d, 15);
  return GeneralLayout(d, 15, 0, Sep, o);
}

String GeneralText(double v, Integer Precision, Integer Digits, const TFormatSettings& FS) {
  if (!std::isfinite(v)) return SpecialValue(v);
  // Whole numbers that fit the precision print as they are: the common case of fetched ids.
  static constexpr double Powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  if (Precision >= 15) {
    char buf[40];
    if (char* p = PlainFloatText(v, FS.DecimalSeparator, buf + sizeof buf)) return String(p, buf + sizeof buf);
  } else if (std::fabs(v) < Powers[std::clamp(Precision, 1, 15)] && v == std::trunc(v)) {
    return SignedText(static_cast<long long>(v));
  }
  TDecimal d = ToDecimal(v);
  RoundDigits(d, std::clamp(Precision, 1, 15));
  char buf[48];
  return String(buf, GeneralLayout(d, std::clamp(Precision, 1, 18), std::clamp(Digits, 0, 4), FS.DecimalSeparator, buf));
}

String ExponentFormText(double v, Integer Precision, Integer Digits, const TFormatSettings& FS) {
  if (!std::isfinite(v)) return SpecialValue(v);
  Integer p = std::clamp(Precision, 1, 15);
  TDecimal d = ToDecimal(v);
  RoundDigits(d, p);
  String digits = d.Digits;
  Integer e = d.IsZero() ? 0 : d.Exp - 1;
  digits.resize(std::size_t(p), '0');
  if (d.IsZero()) digits.assign(std::size_t(p), '0');
  String r = (d.Negative && !d.IsZero()) ? "-" : "";
  r += digits[0];
  if (p > 1) {
    r += FS.DecimalSeparator;
    r += digits.substr(1);
  }
  r += 'E';
  r += ExponentText(e, std::clamp(Digits, 0, 4), true);
  return r;
}

// Fixed-point digits of |v| with Digits decimals, thousands when sep != 0.
// Returns false when the value is too large for a fixed form.
bool FixedText(double v, Integer Precision, Integer Digits, Char sep, const TFormatSettings& FS,
               String& out, bool& negative) {
  TDecimal d = ToDecimal(v);
  Integer decimals = std::clamp(Digits, 0, 18);
  if (!d.IsZero() && d.Exp > std::clamp(Precision, 1, 18)) return false;
  RoundDigits(d, std::clamp(Precision, 1, 15));
  RoundDecimals(d, decimals);
  negative = d.Negative && !d.IsZero();
  out = Thousands(IntDigits(d), sep);
  if (decimals > 0) {
    out += FS.DecimalSeparator;
    out += FracDigits(d, decimals);
  }
  return true;
}

String CurrencyText(const String& amount, bool negative, const TFormatSettings& FS) {
  const String& c = FS.CurrencyString;
  if (!negative) {
    switch (FS.CurrencyFormat) {
      case 1: return amount + c;
      case 2: return c + " " + amount;
      case 3: return amount + " " + c;
      default: return c + amount;
    }
  }
  switch (FS.NegCurrFormat) {
    case 1: return "-" + c + amount;
    case 2: return c + "-" + amount;
    case 3: return c + amount + "-";
    case 4: return "(" + amount + c + ")";
    case 5: return "-" + amount + c;
    case 6: return amount + "-" + c;
    case 7: return amount + c + "-";
    case 8: return "-" + amount + " " + c;
    case 9: return "-" + c + " " + amount;
    case 10: return amount + " " + c + "-";
    case 11: return c + " " + amount + "-";
    case 12: return c + " -" + amount;
    case 13: return amount + "- " + c;
    case 14: return "(" + c + " " + amount + ")";
    case 15: return "(" + amount + " " + c + ")";
    default: return "(" + c + amount + ")";
  }
}

}  // namespace

String FloatToStrF(Extended Value, TFloatFormat Format, Integer Precision, Integer Digits,
                   const TFormatSettings& FS) {
  if (!std::isfinite(Value)) return SpecialValue(Value);
  switch (Format) {
    case ffGeneral: return GeneralText(Value, Precision, Digits, FS);
    case ffExponent: return ExponentFormText(Value, Precision, Digits, FS);
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
      String text;
      bool negative = false;
      Char sep = Format == ffFixed ? Char(0) : FS.ThousandSeparator;
      if (!FixedText(Value, Precision, Digits, sep, FS, text, negative))
        return GeneralText(Value, Precision, 0, FS);
      if (Format == ffCurrency) return CurrencyText(text, negative, FS);
      return negative ? "-" + text : text;
    }
  }
  return GeneralText(Value, Precision, Digits, FS);
}

String FloatToStrF(Extended Value, TFloatFormat Format, Integer Precision, Integer Digits) {
  return FloatToStrF(Value, Format, Precision, Digits, FormatSettings);
}

namespace {
// The values without a plain text, out of line: FloatToStr's usual way stays small.
[[gnu::noinline]] String GeneralFloatText(Extended Value, const TFormatSettings& FS) {
  char buf[48];
  return String(buf, GeneralFloatBuf(Value, FS.DecimalSeparator, buf));
}
}  // namespace

char* FloatToStrBuf(char* Buffer, Extended Value) {
  char buf[48];
  char* const end = buf + 32;
  const Char Sep = FormatSettings.DecimalSeparator;
  if (char* p = PlainFloatText(Value, Sep, end)) {
    std::memcpy(Buffer, p, std::size_t(end - p));
    return Buffer + (end - p);
  }
  return GeneralFloatBuf(Value, Sep, Buffer);
}

std::string_view FloatToText(TTextSpace& Space, Extended Value) {
  // The plain text written backwards to the buffer's end and seen there; the rest from its start.
  static_assert(sizeof Space.Buffer >= 48);
  const Char Sep = FormatSettings.DecimalSeparator;
  char* const end = Space.Buffer + sizeof Space.Buffer;
  if (char* p = PlainFloatText(Value, Sep, end)) return {p, std::size_t(end - p)};
  return {Space.Buffer, std::size_t(GeneralFloatBuf(Value, Sep, Space.Buffer) - Space.Buffer)};
}

[[gnu::flatten]] String FloatToStr(Extended Value, const TFormatSettings& FS) {
  // The plain text takes at most 17 bytes; 16 spare after it let a short one be copied as a block.
  char buf[48];
  char* const end = buf + 32;
  if (char* p = PlainFloatText(Value, FS.DecimalSeparator, end)) return StrOfReadable(p, std::size_t(end - p));
  return GeneralFloatText(Value, FS);
}
[[gnu::flatten]] String FloatToStr(Extended Value) {
  // The settings' own call, without a second one in between: every shown number comes here.
  char buf[48];
  char* const end = buf + 32;
  if (char* p = PlainFloatText(Value, FormatSettings.DecimalSeparator, end))
    return StrOfReadable(p, std::size_t(end - p));
  return GeneralFloatText(Value, FormatSettings);
}

String CurrToStr(Currency Value) { return FloatToStrF(Value.ToDouble(), ffGeneral, 19, 0); }

String CurrToStrF(Currency Value, TFloatFormat Format, Integer Digits) {
  return FloatToStrF(Value.ToDouble(), Format, 19, Digits);
}

String FormatCurr(const String& Format, Currency Value) { return FormatFloat(Format, Value.ToDouble()); }

// ---------------------------------------------------------------------------
// FormatFloat

namespace {

struct TFloatSection {
  enum ItemKind { Literal, Digit, Point, Exponent };
  struct Item {
    ItemKind Kind;
    String Text;         // Literal; for Exponent the 'E' or 'e'
    char Placeholder{};  // Digit: '0' or '#'
    bool PlusSign{};     // Exponent
    Integer MinDigits{}; // Exponent
  };
  std::vector<Item> Items;
  bool Thousands = false;
  bool HasPoint = false;
  bool HasExponent = false;
  Integer IntPlaceholders = 0;
  Integer IntMinDigits = 0;   // placeholders from the first '0' to the point
  Integer FracMax = 0;
  Integer FracMin = 0;        // fraction placeholders up to the last '0'
};

std::vector<String> SplitSections(const String& F) {
  std::vector<String> out(1);
  char quote = 0;
  for (char c : F) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      out.emplace_back();
      continue;
    }
    out.back() += c;
  }
  return out;
}

TFloatSection ParseSection(const String& F) {
  TFloatSection s;
  bool inFrac = false;
  Integer firstZero = -1;  // index among integer placeholders
  for (std::size_t i = 0; i < F.size(); ++i) {
    char c = F[i];
    if (c == '"' || c == '\'') {
      std::size_t e = F.find(c, i + 1);
      if (e == String::npos) e = F.size();
      s.Items.push_back({TFloatSection::Literal, F.substr(i + 1, e - i - 1)});
      i = e;
    } else if ((c == '0' || c == '#') && !s.HasExponent) {
      s.Items.push_back({TFloatSection::Digit, String(), c});
      if (inFrac) {
        ++s.FracMax;
        if (c == '0') s.FracMin = s.FracMax;
      } else {
        if (c == '0' && firstZero < 0) firstZero = s.IntPlaceholders;
        ++s.IntPlaceholders;
      }
    } else if (c == '.' && !inFrac && !s.HasExponent) {
      inFrac = true;
      s.HasPoint = true;
      s.Items.push_back({TFloatSection::Point});
    } else if (c == ',' && !s.HasExponent) {
      if (!inFrac) s.Thousands = true;
    } else if ((c == 'E' || c == 'e') && i + 1 < F.size() && (F[i + 1] == '+' || F[i + 1] == '-') &&
               !s.HasExponent) {
      TFloatSection::Item it{TFloatSection::Exponent, String(1, c)};
      it.PlusSign = F[i + 1] == '+';
      i += 2;
      while (i < F.size() && F[i] == '0') {
        ++it.MinDigits;
        ++i;
      }
      --i;
      s.HasExponent = true;
      s.Items.push_back(it);
    } else {
      if (!s.Items.empty() && s.Items.back().Kind == TFloatSection::Literal && c != '\'' && c != '"')
        s.Items.back().Text += c;
      else
        s.Items.push_back({TFloatSection::Literal, String(1, c)});
    }
  }
  s.IntMinDigits = firstZero < 0 ? 0 : s.IntPlaceholders - firstZero;
  return s;
}

bool HasPlaceholders(const TFloatSection& s) { return s.IntPlaceholders + s.FracMax > 0; }

// Formats |v| (already chosen section); Negative adds a leading '-'.
String ApplySection(const TFloatSection& s, double v, bool negative, const TFormatSettings& FS) {
  TDecimal d = ToDecimal(std::fabs(v));
  Integer exponent = 0;
  if (s.HasExponent) {
    Integer intCount = std::max(s.IntPlaceholders, 1);
    RoundDigits(d, intCount + s.FracMax);
    if (!d.IsZero()) {
      exponent = d.Exp - intCount;
      d.Exp = intCount;
    }
  } else {
    RoundDecimals(d, s.FracMax);
  }
  String intDigits = d.Exp > 0 ? IntDigits(d) : String();
  if (Integer(intDigits.size()) < s.IntMinDigits)
    intDigits.insert(0, std::size_t(s.IntMinDigits) - intDigits.size(), '0');
  Integer fracCount = std::max<Integer>(Integer(d.Digits.size()) - d.Exp, 0);
  fracCount = std::clamp(fracCount, s.FracMin, s.FracMax);
  String fracDigits = FracDigits(d, fracCount);

  String r = negative ? "-" : "";
  const Integer n = Integer(intDigits.size());
  Integer placeholder = 0;  // integer placeholders seen so far
  Integer fracIndex = 0;
  bool intDone = false;
  auto emitDigit = [&](Integer idx) {
    if (s.Thousands && idx > 0 && (n - idx) % 3 == 0) r += FS.ThousandSeparator;
    r += intDigits[std::size_t(idx)];
  };
  auto finishInt = [&]() {
    // No integer placeholders: the integer digits still show.
    if (!intDone && s.IntPlaceholders == 0)
      for (Integer k = 0; k < n; ++k) emitDigit(k);
    intDone = true;
  };
  for (const auto& it : s.Items) {
    switch (it.Kind) {
      case TFloatSection::Literal: r += it.Text; break;
      case TFloatSection::Digit:
        if (!s.HasPoint || placeholder < s.IntPlaceholders) {
          if (placeholder >= s.IntPlaceholders) break;
          Integer remaining = s.IntPlaceholders - placeholder;  // including this one
          if (placeholder == 0) {
            for (Integer k = 0; k < n - remaining + 1; ++k) emitDigit(k);
          } else {
            Integer idx = n - remaining;
            if (idx >= 0) emitDigit(idx);
          }
          ++placeholder;
          if (placeholder == s.IntPlaceholders) intDone = true;
        } else {
          if (fracIndex < Integer(fracDigits.size())) r += fracDigits[std::size_t(fracIndex)];
          ++fracIndex;
        }
        break;
      case TFloatSection::Point:
        finishInt();
        placeholder = s.IntPlaceholders;
        if (!fracDigits.empty()) r += FS.DecimalSeparator;
        break;
      case TFloatSection::Exponent:
        finishInt();
        r += it.Text;
        r += ExponentText(exponent, it.MinDigits, it.PlusSign);
        break;
    }
  }
  return r;
}

}  // namespace

String FormatFloat(const String& Format, Extended Value, const TFormatSettings& FS) {
  if (!std::isfinite(Value)) return SpecialValue(Value);
  std::vector<String> sections = SplitSections(Format);
  if (Format.empty() || std::fabs(Value) >= 1e18) return FloatToStr(Value, FS);
  std::size_t idx = 0;
  bool negative = false;
  if (Value < 0) {
    if (sections.size() > 1 && !sections[1].empty())
      idx = 1;
    else
      negative = true;
  }
  TFloatSection sec = ParseSection(sections[idx]);
  if (!HasPlaceholders(sec) && idx == 0 && sections[0].empty()) return FloatToStr(Value, FS);
  // A value that rounds to zero takes the zero section, and never a sign.
  {
    TDecimal d = ToDecimal(std::fabs(Value));
    if (sec.HasExponent)
      RoundDigits(d, std::max(sec.IntPlaceholders, 1) + sec.FracMax);
    else
      RoundDecimals(d, sec.FracMax);
    if (d.IsZero()) {
      negative = false;
      if (sections.size() > 2 && !sections[2].empty()) return ApplySection(ParseSection(sections[2]), 0, false, FS);
      if (idx == 1) return ApplySection(sec, 0, false, FS);
      return ApplySection(ParseSection(sections[0]), 0, false, FS);
    }
  }
  return ApplySection(sec, Value, negative, FS);
}

String FormatFloat(const String& Format, Extended Value) { return FormatFloat(Format, Value, FormatSettings); }

// ---------------------------------------------------------------------------
// StrToFloat

bool TryStrToFloat(const String& S, Extended& Value, const TFormatSettings& FS) {
  String t = Trim(S);
  if (t.empty()) return false;
  String c;
  std::size_t i = 0;
  if (t[i] == '+' || t[i] == '-') c += t[i++];
  bool digits = false;
  while (i < t.size() && IsDigit(t[i])) {
    c += t[i++];
    digits = true;
  }
  if (i < t.size() && t[i] == FS.DecimalSeparator) {
    c += '.';
    ++i;
    while (i < t.size() && IsDigit(t[i])) {
      c += t[i++];
      digits = true;
    }
  }
  if (!digits) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    c += 'e';
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) c += t[i++];
    bool expDigits = false;
    while (i < t.size() && IsDigit(t[i])) {
      c += t[i++];
      expDigits = true;
    }
    if (!expDigits) return false;
  }
  if (i != t.size()) return false;
  errno = 0;
  double v = std::strtod(c.c_str(), nullptr);
  if (!std::isfinite(v)) return false;
  Value = v;
  return true;
}

bool TryStrToFloat(const String& S, Extended& Value) { return TryStrToFloat(S, Value, FormatSettings); }

Extended StrToFloat(const String& S, const TFormatSettings& FS) {
  auto tryFloat = [&FS](const String& t, Extended& v) { return TryStrToFloat(t, v, FS); };
  return ConvertOrRaise<Extended>(tryFloat, S, "floating point value");
}

Extended StrToFloat(const String& S) { return StrToFloat(S, FormatSettings); }

Extended StrToFloatDef(const String& S, Extended Default) {
  return ConvertOrDefault<Extended>([](const String& t, Extended& v) { return TryStrToFloat(t, v); }, S, Default);
}

bool TryStrToCurr(const String& S, Currency& Value) {
  Extended v;
  if (!TryStrToFloat(S, v) || std::fabs(v) >= 9.2e14) return false;
  Value = Currency(v);
  return true;
}

Currency StrToCurr(const String& S) { return ConvertOrRaise<Currency>(TryStrToCurr, S, "floating point value"); }
Currency StrToCurrDef(const String& S, Currency Default) { return ConvertOrDefault(TryStrToCurr, S, Default); }

// ---------------------------------------------------------------------------
// Format

namespace {

[[noreturn]] void FormatError(const String& directive) {
  ConvertError("Format '" + directive + "' invalid or incompatible with argument");
}

[[noreturn]] void NoArgument(const String& directive) {
  ConvertError("No argument for format '" + directive + "'");
}

bool AsFloat(const TVarRec& a, double& v) {
  switch (a.VType) {
    case TVarRec::vtExtended: v = a.VExtended; return true;
    case TVarRec::vtCurrency: v = a.VCurrency.ToDouble(); return true;
    case TVarRec::vtInteger:
    case TVarRec::vtInt64: v = double(a.VInteger); return true;
    default: return false;
  }
}

}  // namespace

String Format(const String& Fmt, const std::vector<TVarRec>& Args, const TFormatSettings& FS) {
  String r;
  std::size_t argIndex = 0;
  std::size_t i = 0;
  const std::size_t n = Fmt.size();
  while (i < n) {
    char c = Fmt[i];
    if (c != '%') {
      r += c;
      ++i;
      continue;
    }
    std::size_t start = i++;
    if (i < n && Fmt[i] == '%') {
      r += '%';
      ++i;
      continue;
    }
    auto directive = [&]() { return Fmt.substr(start, std::min(i + 1, n) - start); };
    // A number or '*' (taken from the arguments); -1 when absent.
    auto readNumber = [&]() -> Integer {
      if (i < n && Fmt[i] == '*') {
        ++i;
        if (argIndex >= Args.size()) NoArgument(directive());
        const TVarRec& a = Args[argIndex++];
        if (a.VType != TVarRec::vtInteger && a.VType != TVarRec::vtInt64) FormatError(directive());
        return Integer(std::clamp<Int64>(a.VInteger, -1, 1 << 20));
      }
      if (i >= n || !IsDigit(Fmt[i])) return -1;
      Integer v = 0;
      while (i < n && IsDigit(Fmt[i])) {
        v = std::min(v * 10 + (Fmt[i] - '0'), 1 << 20);
        ++i;
      }
      return v;
    };
    bool left = false;
    Integer width = -1, prec = -1;
    Integer num = readNumber();
    if (i < n && Fmt[i] == ':') {
      ++i;
      argIndex = std::size_t(std::max(num, 0));
      num = -1;
    }
    if (num < 0) {
      if (i < n && Fmt[i] == '-') {
        left = true;
        ++i;
      }
      width = readNumber();
    } else {
      width = num;
    }
    if (i < n && Fmt[i] == '.') {
      ++i;
      prec = readNumber();
      if (prec < 0) prec = 0;
    }
    if (i >= n) FormatError(Fmt.substr(start));
    char type = UpCase(Fmt[i]);
    String dir = directive();
    ++i;
    if (argIndex >= Args.size()) NoArgument(dir);
    const TVarRec& a = Args[argIndex++];
    String text;
    auto floatArg = [&]() {
      double fv = 0;
      if (!AsFloat(a, fv)) FormatError(dir);
      return fv;
    };
    switch (type) {
      case 'D':
      case 'U': {
        if (a.VType != TVarRec::vtInteger && a.VType != TVarRec::vtInt64) FormatError(dir);
        bool neg = false;
        String digits;
        if (type == 'U' && a.VInteger < 0) {
          // Unsigned view of the argument's own width.
          UInt64 u = a.VType == TVarRec::vtInteger ? UInt64(std::uint32_t(a.VInteger)) : UInt64(a.VInteger);
          digits = std::to_string(u);
        } else {
          neg = a.VInteger < 0;
          digits = std::to_string(a.VInteger);
          if (neg) digits.erase(0, 1);
        }
        if (prec > 0 && Integer(digits.size()) < prec) digits.insert(0, std::size_t(prec) - digits.size(), '0');
        text = neg ? "-" + digits : digits;
        break;
      }
      case 'X': {
        if (a.VType != TVarRec::vtInteger && a.VType != TVarRec::vtInt64) FormatError(dir);
        UInt64 u = a.VType == TVarRec::vtInteger ? UInt64(std::uint32_t(a.VInteger)) : UInt64(a.VInteger);
        text = HexDigits(u, std::max(prec, 0));
        break;
      }
      case 'E':
        text = FloatToStrF(floatArg(), ffExponent, prec < 0 ? 15 : std::max(prec, 1), 3, FS);
        break;
      case 'F':
        text = FloatToStrF(floatArg(), ffFixed, 18, prec < 0 ? 2 : prec, FS);
        break;
      case 'G':
        text = FloatToStrF(floatArg(), ffGeneral, prec < 0 ? 15 : std::max(prec, 1), 0, FS);
        break;
      case 'N':
        text = FloatToStrF(floatArg(), ffNumber, 18, prec < 0 ? 2 : prec, FS);
        break;
      case 'M':
        text = FloatToStrF(floatArg(), ffCurrency, 18, prec < 0 ? FS.CurrencyDecimals : prec, FS);
        break;
      case 'P': {
        if (a.VType != TVarRec::vtPointer) FormatError(dir);
        text = HexDigits(reinterpret_cast<std::uintptr_t>(a.VPointer), Integer(sizeof(void*) * 2));
        break;
      }
      case 'S': {
        if (a.VType == TVarRec::vtString)
          text = a.VString;
        else if (a.VType == TVarRec::vtChar)
          text = String(1, char(a.VInteger));
        else
          FormatError(dir);
        if (prec >= 0 && Integer(text.size()) > prec) text.resize(std::size_t(prec));
        break;
      }
      default: FormatError(dir);
    }
    if (width > Integer(text.size())) {
      if (left)
        text.append(std::size_t(width) - text.size(), ' ');
      else
        text.insert(0, std::size_t(width) - text.size(), ' ');
    }
    r += text;
  }
  return r;
}

String Format(const String& Fmt, const std::vector<TVarRec>& Args) { return Format(Fmt, Args, FormatSettings); }

String Format(const String& Fmt, std::initializer_list<TVarRec> Args) {
  return Format(Fmt, std::vector<TVarRec>(Args), FormatSettings);
}

// ---------------------------------------------------------------------------
// Dates and times

bool IsLeapYear(Word Year) { return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0); }

Word DaysInMonth(Word Year, Word Month) {
  if (Month < 1 || Month > 12) return 0;
  return Word(MonthDays[IsLeapYear(Year)][Month - 1]);
}

bool TryEncodeDate(Word Year, Word Month, Word Day, TDateTime& Date) {
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInMonth(Year, Month))
    return false;
  static constexpr Integer DaysBefore[2][12] = {{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
                                                {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335}};
  Integer dayOfYear = Day + DaysBefore[IsLeapYear(Year)][Month - 1];
  Integer y = Year - 1;
  Date = TDateTime(y * 365 + y / 4 - y / 100 + y / 400 + dayOfYear - DateDelta);
  return true;
}

TDateTime EncodeDate(Word Year, Word Month, Word Day) {
  TDateTime d;
  if (!TryEncodeDate(Year, Month, Day, d)) ConvertError("Invalid argument to date encode");
  return d;
}

bool TryEncodeTime(Word Hour, Word Min, Word Sec, Word MSec, TDateTime& Time) {
  if (Hour >= 24 || Min >= 60 || Sec >= 60 || MSec >= 1000) return false;
  Time = (Hour * 3600000.0 + Min * 60000.0 + Sec * 1000.0 + MSec) / MSecsPerDay;
  return true;
}

TDateTime EncodeTime(Word Hour, Word Min, Word Sec, Word MSec) {
  TDateTime t;
  if (!TryEncodeTime(Hour, Min, Sec, MSec, t)) ConvertError("Invalid argument to time encode");
  return t;
}

namespace {

// The time of day is positive whatever the sign of the day number.
TDateTime Combine(TDateTime date, TDateTime time) { return date < 0 ? date - time : date + time; }

}  // namespace

TDateTime EncodeDateTime(Word Year, Word Month, Word Day, Word Hour, Word Min, Word Sec, Word MSec) {
  return Combine(EncodeDate(Year, Month, Day), EncodeTime(Hour, Min, Sec, MSec));
}

TTimeStamp DateTimeToTimeStamp(TDateTime DT) {
  // Beyond 9999-12-31 (or not a number) there is no day: decodes as zeros.
  if (!(std::fabs(DT) < 3000000.0)) return TTimeStamp{0, 0};
  double whole = std::trunc(DT);
  Int64 ms = static_cast<Int64>(std::llround(std::fabs(DT - whole) * MSecsPerDay));
  Int64 days = static_cast<Int64>(whole) + DateDelta;
  if (ms >= MSecsPerDay) {  // rounded up to the next midnight
    ms -= MSecsPerDay;
    ++days;
  }
  return TTimeStamp{Integer(ms), Integer(days)};
}

TDateTime TimeStampToDateTime(const TTimeStamp& TS) {
  return Combine(TDateTime(TS.Date - DateDelta), TDateTime(TS.Time) / MSecsPerDay);
}

double TimeStampToMSecs(const TTimeStamp& TS) { return double(TS.Date) * MSecsPerDay + TS.Time; }

TTimeStamp MSecsToTimeStamp(double MSecs) {
  // Stored dates are whole milliseconds: below 2^52 integer division gives what the
  // floating division and floor give, for less.
  if (MSecs >= 0 && MSecs < 0x1p52) {
    auto whole = static_cast<std::int64_t>(MSecs);
    if (double(whole) == MSecs)
      return TTimeStamp{Integer(whole % MSecsPerDay), Integer(whole / MSecsPerDay)};
  }
  double days = std::floor(MSecs / MSecsPerDay);
  return TTimeStamp{Integer(MSecs - days * MSecsPerDay), Integer(days)};
}

Integer CompareDateTime(TDateTime A, TDateTime B) { return A < B ? -1 : A > B ? 1 : 0; }

bool SameDate(TDateTime A, TDateTime B) { return DateTimeToTimeStamp(A).Date == DateTimeToTimeStamp(B).Date; }

Integer DaysBetween(TDateTime A, TDateTime B) {
  TTimeStamp a = DateTimeToTimeStamp(A), b = DateTimeToTimeStamp(B);
  double d = std::fabs(TimeStampToMSecs(a) - TimeStampToMSecs(b));
  return Integer(d / MSecsPerDay);
}

namespace {

// The calendar date of a day number (1 = 0001-01-01); zeros outside 1..9999.
// Counted in years that begin on 1 March, so that the leap day ends a year, a
// century and a four-year cycle: each of century, year, month and day is then
// one division by a constant (every shown date comes here).
struct TCalendarDate {
  unsigned Year, Month, Day;
};

TCalendarDate CalendarDate(Integer t) {
  if (t <= 0 || t > 3652059) return {0, 0, 0};
  const unsigned n1 = 4 * (unsigned(t) + 305) + 3;  // four times the days since 0000-03-01, plus 3
  const unsigned century = n1 / 146097;
  const unsigned n2 = (n1 % 146097) | 3;             // four times the day of the century, plus 3
  const unsigned yearOfCentury = n2 / 1461;
  const unsigned dayOfYear = n2 % 1461 / 4;
  const unsigned n3 = 5 * dayOfYear + 461;
  const unsigned month = n3 / 153;                   // 3 (March) to 14 (February)
  const unsigned day = n3 % 153 / 5 + 1;
  const unsigned year = 100 * century + yearOfCentury;
  return month > 12 ? TCalendarDate{year + 1, month - 12, day} : TCalendarDate{year, month, day};
}

void DecodeDayNumber(Integer t, Word& Year, Word& Month, Word& Day) {
  const TCalendarDate d = CalendarDate(t);
  Year = Word(d.Year);
  Month = Word(d.Month);
  Day = Word(d.Day);
}

void DecodeMSecs(Integer ms, Word& Hour, Word& Min, Word& Sec, Word& MSec) {
  Hour = Word(ms / 3600000);
  ms %= 3600000;
  Min = Word(ms / 60000);
  ms %= 60000;
  Sec = Word(ms / 1000);
  MSec = Word(ms % 1000);
}

}  // namespace

void DecodeDate(TDateTime Date, Word& Year, Word& Month, Word& Day) {
  DecodeDayNumber(DateTimeToTimeStamp(Date).Date, Year, Month, Day);
}

void DecodeTime(TDateTime Time, Word& Hour, Word& Min, Word& Sec, Word& MSec) {
  DecodeMSecs(DateTimeToTimeStamp(Time).Time, Hour, Min, Sec, MSec);
}

void DecodeDateTime(TDateTime DT, Word& Year, Word& Month, Word& Day, Word& Hour, Word& Min, Word& Sec,
                    Word& MSec) {
  TTimeStamp TS = DateTimeToTimeStamp(DT);
  DecodeDayNumber(TS.Date, Year, Month, Day);
  DecodeMSecs(TS.Time, Hour, Min, Sec, MSec);
}

Integer DayOfWeek(TDateTime DT) {
  Integer d = DateTimeToTimeStamp(DT).Date;
  return ((d % 7) + 7) % 7 + 1;
}

Word DayOfTheWeek(TDateTime DT) {
  Integer d = DayOfWeek(DT);  // 1 Sunday
  return Word(d == 1 ? 7 : d - 1);
}

TDateTime Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::time_t secs = ts.tv_sec;
  std::tm lt{};
  localtime_r(&secs, &lt);
  return EncodeDate(Word(lt.tm_year + 1900), Word(lt.tm_mon + 1), Word(lt.tm_mday)) +
         EncodeTime(Word(lt.tm_hour), Word(lt.tm_min), Word(std::min(lt.tm_sec, 59)),
                    Word(ts.tv_nsec / 1000000));
}

TDateTime Date() { return std::trunc(Now()); }
TDateTime Time() { return Frac(Now()); }

void IncAMonth(Word& Year, Word& Month, Word& Day, Integer NumberOfMonths) {
  Integer total = Integer(Year) * 12 + (Month - 1) + NumberOfMonths;
  Integer y = total / 12, m = total % 12 + 1;
  if (y < 1 || y > 9999) ConvertError("Invalid argument to date encode");
  Year = Word(y);
  Month = Word(m);
  Day = std::min(Day, DaysInMonth(Year, Month));
}

TDateTime IncMonth(TDateTime DT, Integer NumberOfMonths) {
  Word y, m, d;
  DecodeDate(DT, y, m, d);
  IncAMonth(y, m, d, NumberOfMonths);
  return Combine(EncodeDate(y, m, d), std::fabs(Frac(DT)));
}

Word YearOf(TDateTime DT) {
  Word y, m, d;
  DecodeDate(DT, y, m, d);
  return y;
}
Word MonthOf(TDateTime DT) {
  Word y, m, d;
  DecodeDate(DT, y, m, d);
  return m;
}
Word DayOf(TDateTime DT) {
  Word y, m, d;
  DecodeDate(DT, y, m, d);
  return d;
}
Word HourOf(TDateTime DT) {
  Word h, n, s, z;
  DecodeTime(DT, h, n, s, z);
  return h;
}
Word MinuteOf(TDateTime DT) {
  Word h, n, s, z;
  DecodeTime(DT, h, n, s, z);
  return n;
}
Word SecondOf(TDateTime DT) {
  Word h, n, s, z;
  DecodeTime(DT, h, n, s, z);
  return s;
}
TDateTime IncDay(TDateTime DT, Integer Days) {
  // Move the day, keep the time of day.
  TDateTime day = std::trunc(DT) + Days;
  return Combine(day, std::fabs(Frac(DT)));
}
TDateTime StartOfTheMonth(TDateTime DT) {
  Word y, m, d;
  DecodeDate(DT, y, m, d);
  return EncodeDate(y, m, 1);
}
TDateTime EndOfTheMonth(TDateTime DT) {
  Word y, m, d;
  DecodeDate(DT, y, m, d);
  return Combine(EncodeDate(y, m, DaysInMonth(y, m)), 86399999.0 / MSecsPerDay);
}
TDateTime DateOf(TDateTime DT) { return std::trunc(DT); }
TDateTime TimeOf(TDateTime DT) { return std::fabs(Frac(DT)); }

// ---------------------------------------------------------------------------
// FormatDateTime

namespace {

bool StartsTextAt(const String& s, std::size_t i, const char* token) {
  std::size_t len = std::strlen(token);
  if (i + len > s.size()) return false;
  for (std::size_t k = 0; k < len; ++k)
    if (UpCase(s[i + k]) != UpCase(token[k])) return false;
  return true;
}

// True when the format has an am/pm token outside quotes.
bool HasAmPm(const String& f) {
  char quote = 0;
  for (std::size_t i = 0; i < f.size(); ++i) {
    char c = f[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (UpCase(c) == 'A' &&
               (StartsTextAt(f, i, "am/pm") || StartsTextAt(f, i, "a/p") || StartsTextAt(f, i, "ampm"))) {
      return true;
    }
  }
  return false;
}

// Whether two strings hold the same bytes, without a call for the short ones
// (a format is checked against its program for every date shown).
inline __attribute__((always_inline)) bool SameBytes(const String& a, const String& b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  const char* p = a.data();
  const char* q = b.data();
  auto same = [&](auto word) {
    decltype(word) x0, y0, x1, y1;
    std::memcpy(&x0, p, sizeof word);
    std::memcpy(&y0, q, sizeof word);
    std::memcpy(&x1, p + n - sizeof word, sizeof word);
    std::memcpy(&y1, q + n - sizeof word, sizeof word);
    return ((x0 ^ y0) | (x1 ^ y1)) == 0;
  };
  if (n >= 8 && n <= 16) return same(std::uint64_t());
  if (n >= 4 && n < 8) return same(std::uint32_t());
  if (n < 4) {
    for (std::size_t i = 0; i < n; ++i)
      if (p[i] != q[i]) return false;
    return true;
  }
  return std::memcmp(p, q, n) == 0;
}

// The parts of a date, decoded once for a format and the formats it names.
struct TDateParts {
  // Indexed by TDateStep::Part; each is below 10000.
  unsigned part[9];
  Integer date;
  bool counted = true;  // date holds the day number
  bool hasTime;
  explicit TDateParts(TDateTime DT) : TDateParts(DateTimeToTimeStamp(DT)) {}
  explicit TDateParts(const TTimeStamp& TS) {
    const TCalendarDate d = CalendarDate(TS.Date);
    const auto ms = unsigned(TS.Time);  // 0 .. MSecsPerDay - 1
    const unsigned hour = ms / 3600000;
    part[0] = d.Year % 100;
    part[1] = d.Year;
    part[2] = d.Month;
    part[3] = d.Day;
    part[4] = hour;
    part[5] = ms / 60000 % 60;
    part[6] = ms / 1000 % 60;
    part[7] = ms % 1000;
    part[8] = hour == 0 ? 12 : hour > 12 ? hour - 12 : hour;
    date = TS.Date;
    hasTime = ms != 0;
  }
  // A valid date and time as they stand: no day number to decode; the day of the
  // week is counted when a format names the day.
  TDateParts(unsigned Year, unsigned Month, unsigned Day, unsigned Hour, unsigned Min, unsigned Sec,
             unsigned MSec) {
    part[0] = Year % 100;
    part[1] = Year;
    part[2] = Month;
    part[3] = Day;
    part[4] = Hour;
    part[5] = Min;
    part[6] = Sec;
    part[7] = MSec;
    part[8] = Hour == 0 ? 12 : Hour > 12 ? Hour - 12 : Hour;
    date = 0;
    counted = false;
    hasTime = (Hour | Min | Sec | MSec) != 0;
  }
  unsigned Month() const { return part[2]; }
  Integer DayOfWeek() const {  // 0 = Sunday
    if (counted) return ((date % 7) + 7) % 7;
    // Days from 0001-01-01 counted from March, so that the leap day ends a year.
    const unsigned y = part[2] <= 2 ? part[1] - 1 : part[1], m = part[2] <= 2 ? part[2] + 9 : part[2] - 3;
    return Integer((y * 365 + y / 4 - y / 100 + y / 400 + (153 * m + 2) / 5 + part[3] - 306) % 7);
  }
};

// A format with the settings' formats that its tokens name (c, t, tt, ddddd,
// dddddd) written out in place, as a flat list of steps: every date of a grid
// column or a report field runs the same steps, with no lookup or recursion
// per date. Each step writes its part, then the literal text that follows it
// (separators included), so "M/d/yyyy" is three steps. The names and am/pm
// words are read when it runs.
struct TDateStep {
  enum Kind : std::uint8_t {
    Text,                                      // only the literal
    Digits1, Digits2, Digits3, Digits4,        // a part with at least that many digits
    MonthName, DayName, AmPm, AP, AmPmWords,
    TimeOnly                                   // skips `arg` steps when there is no time
  } kind;
  enum Part : std::uint8_t { Year2, Year4, Month, Day, Hour, Minute, Sec, MSec, Hour12 } part = Year4;
  bool isLong = false;  // MonthName, DayName
  // A part of one or two digits followed by a short literal: the commonest step, run
  // without the switch while the part is below 100. Below `below` the first digit is dropped.
  bool small = false;
  std::uint8_t below = 0;
  // The literal after the part: its bytes in the program's pool, and here too
  // when it is short.
  std::uint32_t at = 0, len = 0;
  char shortText[8] = {};
  // AmPm, AP: where the "am/pm" or "a/p" as written sits in the pool;
  // TimeOnly: how many steps follow only a time.
  std::uint32_t arg = 0;
};

struct TDateProgram {
  String format;
  // The settings' formats it was written out with (short and long date, short
  // and long time) and the separators, and which of them it used: a program is
  // rebuilt when one of those has changed.
  String named[4];
  bool uses[4] = {false, false, false, false};
  Char separators[2] = {0, 0};  // date, time
  bool usesSeparator[2] = {false, false};
  std::vector<TDateStep> steps;
  // The literal texts, followed by 16 spare bytes: a short literal is copied
  // as one block of 16 whatever its length.
  String pool;
  std::size_t mergeFrom = 0;
  // The most that the steps write besides the names and am/pm words.
  std::size_t fixedMax = 0;
  // The same steps in a short form when each is a number that can only have one to four
  // digits, a day's time test or the am/pm word, followed by at most eight bytes of literal:
  // the usual date and time formats, run without the general steps' switch. Empty otherwise.
  struct TQuickStep {
    enum Op : std::uint8_t { Two, Four, Words, TimeOnly, Text } op;
    // Two: where the part's digits start in PartDigits (100: one digit below ten).
    std::uint8_t part, form, len;
    char text[8];
  };
  std::vector<TQuickStep> quick;
  // The commonest short forms, run without a loop (RunQuickShape): "c" with a 12-hour and a
  // 24-hour time, the same with the year first, and the date alone. Text ends a shorter one.
  static constexpr TQuickStep::Op QuickShapes[][8] = {
      {TQuickStep::Two, TQuickStep::Two, TQuickStep::Four, TQuickStep::TimeOnly, TQuickStep::Two, TQuickStep::Two,
       TQuickStep::Two, TQuickStep::Words},
      {TQuickStep::Two, TQuickStep::Two, TQuickStep::Four, TQuickStep::TimeOnly, TQuickStep::Two, TQuickStep::Two,
       TQuickStep::Two, TQuickStep::Text},
      {TQuickStep::Four, TQuickStep::Two, TQuickStep::Two, TQuickStep::TimeOnly, TQuickStep::Two, TQuickStep::Two,
       TQuickStep::Two, TQuickStep::Text},
      {TQuickStep::Two, TQuickStep::Two, TQuickStep::Four, TQuickStep::Text},
  };
  // Which of them the steps have (its index plus one), or 0.
  std::uint8_t shape = 0;

  [[gnu::always_inline]] bool Fits(const String& f, const TFormatSettings& FS) const {
    if (!SameBytes(format, f)) return false;
    if ((usesSeparator[0] && separators[0] != FS.DateSeparator) ||
        (usesSeparator[1] && separators[1] != FS.TimeSeparator))
      return false;
    return (!uses[0] || SameBytes(named[0], FS.ShortDateFormat)) && (!uses[1] || SameBytes(named[1], FS.LongDateFormat)) &&
           (!uses[2] || SameBytes(named[2], FS.ShortTimeFormat)) && (!uses[3] || SameBytes(named[3], FS.LongTimeFormat));
  }

  static constexpr String TFormatSettings::*NamedFormats[4] = {
      &TFormatSettings::ShortDateFormat, &TFormatSettings::LongDateFormat, &TFormatSettings::ShortTimeFormat,
      &TFormatSettings::LongTimeFormat};

  // Once built: the pool's spare bytes and the bound of the fixed parts.
  void Finish() {
    pool.append(16, '\0');
    for (TDateStep& s : steps) {
      if (s.len <= sizeof s.shortText) std::memcpy(s.shortText, pool.data() + s.at, s.len);
      s.small = (s.kind == TDateStep::Digits1 || s.kind == TDateStep::Digits2) && s.len <= sizeof s.shortText;
      s.below = s.kind == TDateStep::Digits1 ? 10 : 0;
      fixedMax += s.len;
      if (s.kind >= TDateStep::Digits1 && s.kind <= TDateStep::Digits4) fixedMax += 10;
      else if (s.kind == TDateStep::AmPm) fixedMax += 2;
      else if (s.kind == TDateStep::AP) fixedMax += 1;
    }
    // The short form: parts below 100 (all but the year and the milliseconds) as one or two
    // digits, the year as four; any other step leaves the program to the general steps.
    for (const TDateStep& s : steps) {
      TQuickStep q{TQuickStep::Text, s.part, std::uint8_t(s.below == 10 ? 100 : 0), std::uint8_t(s.len), {}};
      bool fits = s.len <= sizeof q.text;
      if (s.kind == TDateStep::Text) {
      } else if ((s.kind == TDateStep::Digits1 || s.kind == TDateStep::Digits2) && s.part != TDateStep::Year4 &&
                 s.part != TDateStep::MSec) {
        q.op = TQuickStep::Two;
      } else if (s.kind == TDateStep::Digits4 && s.part == TDateStep::Year4) {
        q.op = TQuickStep::Four;
      } else if (s.kind == TDateStep::TimeOnly && s.arg < 256) {
        q.op = TQuickStep::TimeOnly;
        q.part = std::uint8_t(s.arg);
      } else if (s.kind == TDateStep::AmPmWords) {
        q.op = TQuickStep::Words;
      } else {
        fits = false;
      }
      if (!fits) {
        quick.clear();
        return;
      }
      std::memcpy(q.text, s.shortText, sizeof q.text);
      quick.push_back(q);
    }
    for (std::size_t k = 0; k < std::size(QuickShapes) && !shape; ++k) {
      const auto& ops = QuickShapes[k];
      std::size_t n = 0;
      while (n < std::size(ops) && ops[n] != TQuickStep::Text) ++n;
      if (n != quick.size()) continue;
      bool same = true;
      for (std::size_t i = 0; i < n && same; ++i)
        // A time test skips to the end.
        same = quick[i].op == ops[i] && (ops[i] != TQuickStep::TimeOnly || quick[i].part == n - i - 1);
      if (same) shape = std::uint8_t(k + 1);
    }
  }

  // The longest that the names and am/pm words of these settings make the text.
  std::size_t NamesMax(const TFormatSettings& FS) const {
    auto longest = [](const String* names, int count) {
      std::size_t n = 0;
      for (int i = 0; i < count; ++i) n = std::max(n, names[i].size());
      return n;
    };
    std::size_t n = 0;
    for (const TDateStep& s : steps) {
      if (s.kind == TDateStep::MonthName) n += longest(s.isLong ? FS.LongMonthNames : FS.ShortMonthNames, 12);
      else if (s.kind == TDateStep::DayName) n += longest(s.isLong ? FS.LongDayNames : FS.ShortDayNames, 7);
      else if (s.kind == TDateStep::AmPmWords) n += std::max(FS.TimeAMString.size(), FS.TimePMString.size());
    }
    return n;
  }
};

// Appends the steps of format f; formats that name each other stop at a depth of four.
void ExpandDateFormat(TDateProgram& Prog, const String& f, const TFormatSettings& FS, int depth) {
  if (depth > 3) return;
  const bool twelve = HasAmPm(f);
  auto named = [&](int which) {
    const String& now = FS.*TDateProgram::NamedFormats[which];
    if (!Prog.uses[which]) {
      Prog.uses[which] = true;
      Prog.named[which] = now;
    }
    ExpandDateFormat(Prog, now, FS, depth + 1);
  };
  // A step's literal starts where the pool ends: what is pooled for the step itself goes first.
  auto add = [&](TDateStep::Kind kind, const char* own = nullptr, std::size_t ownLen = 0) -> TDateStep& {
    TDateStep s{kind};
    s.arg = std::uint32_t(Prog.pool.size());
    Prog.pool.append(own ? own : "", ownLen);
    s.at = std::uint32_t(Prog.pool.size());
    Prog.steps.push_back(s);
    return Prog.steps.back();
  };
  auto number = [&](TDateStep::Part part, Integer width) {
    static constexpr TDateStep::Kind Kinds[] = {TDateStep::Digits1, TDateStep::Digits2, TDateStep::Digits3,
                                                TDateStep::Digits4};
    add(Kinds[width - 1]).part = part;
  };
  auto literal = [&](const char* text, std::size_t len) {
    // The last step's literal ends the pool: the text joins it.
    if (Prog.steps.size() <= Prog.mergeFrom) add(TDateStep::Text);
    Prog.steps.back().len += std::uint32_t(len);
    Prog.pool.append(text, len);
  };
  auto separator = [&](int which, Char sep) {
    Prog.usesSeparator[which] = true;
    Prog.separators[which] = sep;
    if (sep) literal(&sep, 1);
  };
  bool afterHour = false;
  std::size_t i = 0;
  const std::size_t n = f.size();
  auto run = [&](char up) {
    std::size_t k = i;
    while (k < n && UpCase(f[k]) == up) ++k;
    std::size_t count = k - i;
    i = k;
    return Integer(count);
  };
  while (i < n) {
    char c = f[i];
    char up = UpCase(c);
    // "m" after an hour is the minute; literals and separators in between keep it so.
    if (up == 'Y' || up == 'D' || up == 'H' || up == 'N' || up == 'S' || up == 'Z' || up == 'T' || up == 'C')
      afterHour = up == 'H';
    switch (up) {
      case '"':
      case '\'': {
        std::size_t e = f.find(c, i + 1);
        if (e == String::npos) e = n;
        literal(f.data() + i + 1, e - i - 1);
        i = e < n ? e + 1 : n;
        break;
      }
      case 'Y': {
        Integer count = run('Y');
        number(count <= 2 ? TDateStep::Year2 : TDateStep::Year4, count <= 2 ? 2 : 4);
        break;
      }
      case 'M': {
        Integer count = run('M');
        if (afterHour && count <= 2) {
          number(TDateStep::Minute, count == 1 ? 1 : 2);
        } else if (count <= 2) {
          number(TDateStep::Month, count);
        } else {
          add(TDateStep::MonthName).isLong = count > 3;
        }
        afterHour = false;
        break;
      }
      case 'D': {
        Integer count = run('D');
        if (count <= 2) number(TDateStep::Day, count);
        else if (count <= 4) add(TDateStep::DayName).isLong = count == 4;
        else named(count == 5 ? 0 : 1);
        break;
      }
      case 'H': {
        Integer count = run('H');
        number(twelve ? TDateStep::Hour12 : TDateStep::Hour, count == 1 ? 1 : 2);
        break;
      }
      case 'N': number(TDateStep::Minute, run('N') == 1 ? 1 : 2); break;
      case 'S': number(TDateStep::Sec, run('S') == 1 ? 1 : 2); break;
      case 'Z': number(TDateStep::MSec, run('Z') <= 2 ? 1 : 3); break;
      case 'T': named(run('T') == 1 ? 2 : 3); break;
      case 'C': {
        ++i;
        named(0);
        // The time, and the blank before it, follow only when there is one.
        std::size_t at = Prog.steps.size();
        add(TDateStep::TimeOnly);
        literal(" ", 1);
        named(3);
        Prog.steps[at].arg = std::uint32_t(Prog.steps.size() - at - 1);
        // A literal after it must not join the time's last step.
        Prog.mergeFrom = Prog.steps.size();
        break;
      }
      case 'A':
        if (StartsTextAt(f, i, "am/pm")) {
          add(TDateStep::AmPm, f.data() + i, 5);
          i += 5;
        } else if (StartsTextAt(f, i, "a/p")) {
          add(TDateStep::AP, f.data() + i, 3);
          i += 3;
        } else if (StartsTextAt(f, i, "ampm")) {
          add(TDateStep::AmPmWords);
          i += 4;
        } else {
          literal(&c, 1);
          ++i;
        }
        break;
      case '/': separator(0, FS.DateSeparator); ++i; break;
      case ':': separator(1, FS.TimeSeparator); ++i; break;
      default: literal(&c, 1); ++i;
    }
  }
}

struct TDateProgramCache {
  std::vector<std::unique_ptr<TDateProgram>> Entries;
  // The last two programs run: a column of dates alternates between the format with the
  // time and the one without it (midnights).
  TDateProgram* Last = nullptr;
  TDateProgram* Prior = nullptr;
  [[gnu::always_inline]] const TDateProgram& Get(const String& f, const TFormatSettings& FS) {
    if (Last && Last->Fits(f, FS)) [[likely]]
      return *Last;
    return Find(f, FS);
  }
  [[gnu::noinline]] const TDateProgram& Find(const String& f, const TFormatSettings& FS) {
    if (Prior && Prior->Fits(f, FS)) {
      std::swap(Last, Prior);
      return *Last;
    }
    Prior = Last;
    std::size_t at = 0;
    while (at < Entries.size() && Entries[at]->format != f) ++at;
    if (at < Entries.size() && Entries[at]->Fits(f, FS)) {
      Last = Entries[at].get();
      return *Last;
    }
    if (at == Entries.size()) {
      if (Entries.size() >= 64) {
        Entries.clear();
        Prior = nullptr;
        at = 0;
      }
      Entries.push_back(nullptr);
    } else if (Prior == Entries[at].get()) {
      Prior = nullptr;  // rebuilt below
    }
    auto Prog = std::make_unique<TDateProgram>();
    Prog->format = f;
    ExpandDateFormat(*Prog, f, FS, 0);
    Prog->Finish();
    Entries[at] = std::move(Prog);
    Last = Entries[at].get();
    return *Last;
  }
};

thread_local TDateProgramCache DatePrograms;

// Writes v with at least width digits at o; returns the end.
char* PutDigits(char* o, unsigned v, int width) {
  char buf[12];
  char* end = buf + sizeof buf;
  char* p = DigitsBefore(end, v);
  for (auto n = end - p; n < width; ++n) *o++ = '0';
  std::memcpy(o, p, std::size_t(end - p));
  return o + (end - p);
}

// Writes the program's text at o and returns its end. The fixed parts of the
// program always fit before lim; a name or an am/pm word is written only if it
// leaves them room, else the result is null. 16 bytes after lim must be writable.
char* RunDateProgram(char* o, char* const lim, const TDateProgram& Prog, const TDateParts& P,
                     const TFormatSettings& FS) {
  auto pair = [](char* at, unsigned v) { std::memcpy(at, DigitPairs + 2 * v, 2); };
  // Below 100, a number of one digit or two written as two bytes (the second is
  // overwritten by what follows when it has one digit).
  auto oneOrTwo = [&](unsigned v) {
    std::memcpy(o, DigitPairs + 2 * v + (v < 10 ? 1 : 0), 2);
    o += 1 + (v >= 10);
  };
  // A name or word may take what the fixed parts leave of the room.
  const char* const wordLim = lim - Prog.fixedMax;
  auto word = [&](const String& w) {
    const std::size_t len = w.size();
    if (std::ptrdiff_t(len) > wordLim - o) return false;
    // A string holds at least its capacity and a terminator: a short word is
    // copied as a block of eight.
    if (len <= 8 && w.capacity() >= 7) std::memcpy(o, w.data(), 8);
    else std::memcpy(o, w.data(), len);
    o += len;
    return true;
  };
  const char* const pool = Prog.pool.data();
  const bool pm = P.part[TDateStep::Hour] >= 12;
  const TDateStep* s = Prog.steps.data();
  const TDateStep* const end = s + Prog.steps.size();
  for (; s < end; ++s) {
    if (s->small) {
      const unsigned v = P.part[s->part];
      if (v < 100) {
        const unsigned skip = v < s->below;
        std::memcpy(o, DigitPairs + 2 * v + skip, 2);
        o += 2 - skip;
        std::memcpy(o, s->shortText, sizeof s->shortText);
        o += s->len;
        continue;
      }
    }
    // Then a part of one digit or more, without the jump through the table.
    if (s->kind == TDateStep::Digits1 && P.part[s->part] < 100) {
      oneOrTwo(P.part[s->part]);
    } else switch (s->kind) {
      case TDateStep::Text: break;
      case TDateStep::Digits1: o = PutDigits(o, P.part[s->part], 1); break;
      case TDateStep::Digits2: {
        const unsigned v = P.part[s->part];
        if (v < 100) {
          pair(o, v);
          o += 2;
        } else {
          o = PutDigits(o, v, 2);
        }
        break;
      }
      case TDateStep::Digits3: {
        const unsigned v = P.part[s->part];
        if (v < 1000) {
          *o = char('0' + v / 100);
          pair(o + 1, v % 100);
          o += 3;
        } else {
          o = PutDigits(o, v, 3);
        }
        break;
      }
      case TDateStep::Digits4: {
        const unsigned v = P.part[s->part];
        if (v < 10000) {
          pair(o, v / 100);
          pair(o + 2, v % 100);
          o += 4;
        } else {
          o = PutDigits(o, v, 4);
        }
        break;
      }
      case TDateStep::MonthName:
        if (P.Month() >= 1 &&
            !word(s->isLong ? FS.LongMonthNames[P.Month() - 1] : FS.ShortMonthNames[P.Month() - 1]))
          return nullptr;
        break;
      case TDateStep::DayName:
        if (!word(s->isLong ? FS.LongDayNames[P.DayOfWeek()] : FS.ShortDayNames[P.DayOfWeek()])) return nullptr;
        break;
      case TDateStep::AmPm:
        std::memcpy(o, pool + s->arg + (pm ? 3 : 0), 2);
        o += 2;
        break;
      case TDateStep::AP: *o++ = pool[s->arg + (pm ? 2 : 0)]; break;
      case TDateStep::AmPmWords:
        if (!word(pm ? FS.TimePMString : FS.TimeAMString)) return nullptr;
        break;
      case TDateStep::TimeOnly:
        if (!P.hasTime) {
          s += s->arg;
          continue;
        }
        break;
    }
    const std::uint32_t len = s->len;
    if (len <= sizeof s->shortText) std::memcpy(o, s->shortText, sizeof s->shortText);
    else if (len <= 16) std::memcpy(o, pool + s->at, 16);
    else std::memcpy(o, pool + s->at, len);
    o += len;
  }
  return o;
}

// One step of a short form whose kind is known where it is written; false when the text ends
// there (the time left out) or when a part is out of the form's bounds (Bail set).
template <TDateProgram::TQuickStep::Op K>
[[gnu::always_inline]] inline bool QuickStep(char*& o, const TDateProgram::TQuickStep*& s, const TDateParts& P,
                                             const TFormatSettings& FS, bool& Bail) {
  using Q = TDateProgram::TQuickStep;
  const Q& q = *s++;
  if constexpr (K == Q::Two) {
    const unsigned v = P.part[q.part];
    if (v >= 100) return !(Bail = true);
    // Two bytes whatever the count: the text after one digit writes over the second.
    const std::uint32_t d = PartDigits[q.form + v];
    std::memcpy(o, &d, 2);
    o += d >> 16;
  } else if constexpr (K == Q::Four) {
    const unsigned v = P.part[q.part];
    if (v >= 10000) return !(Bail = true);
    std::memcpy(o, DigitPairs + 2 * (v / 100), 2);
    std::memcpy(o + 2, DigitPairs + 2 * (v % 100), 2);
    o += 4;
  } else if constexpr (K == Q::Words) {
    const String& w = P.part[TDateStep::Hour] >= 12 ? FS.TimePMString : FS.TimeAMString;
    if (w.size() > 8 || w.capacity() < 7) return !(Bail = true);
    std::memcpy(o, w.data(), 8);
    o += w.size();
  } else if constexpr (K == Q::TimeOnly) {
    if (!P.hasTime) return false;
  }
  std::memcpy(o, q.text, sizeof q.text);
  o += q.len;
  return true;
}

// Writes a program of the short form at o (at most 10 + 8 bytes a step, and 16 bytes beyond
// may be written) and returns the end; null when a part or the am/pm word is out of its
// form's bounds, for the general steps to write.
[[gnu::always_inline]] inline char* RunQuickDateProgram(char* o, const TDateProgram& Prog, const TDateParts& P,
                                                       const TFormatSettings& FS) {
  using Q = TDateProgram::TQuickStep;
  const Q* s = Prog.quick.data();
  const Q* const end = s + Prog.quick.size();
  bool bail = false;
  while (s < end && !bail) {
    switch (s->op) {
      case Q::Two: QuickStep<Q::Two>(o, s, P, FS, bail); break;
      case Q::Four: QuickStep<Q::Four>(o, s, P, FS, bail); break;
      case Q::Words: QuickStep<Q::Words>(o, s, P, FS, bail); break;
      case Q::Text: QuickStep<Q::Text>(o, s, P, FS, bail); break;
      case Q::TimeOnly: {
        // Without a time, the steps it covers are left out.
        const Q* at = s;
        if (!QuickStep<Q::TimeOnly>(o, s, P, FS, bail)) s = at + 1 + at->part;
        break;
      }
    }
  }
  return bail ? nullptr : o;
}

template <TDateProgram::TQuickStep::Op... Ops>
[[gnu::always_inline]] inline char* RunQuickShape(char* o, const TDateProgram& Prog, const TDateParts& P,
                                                 const TFormatSettings& FS) {
  const TDateProgram::TQuickStep* s = Prog.quick.data();
  bool bail = false;
  (void)(QuickStep<Ops>(o, s, P, FS, bail) && ...);
  return bail ? nullptr : o;
}

// One of the commonest shapes (Prog.shape is not 0).
[[gnu::always_inline]] inline char* RunQuick(char* o, const TDateProgram& Prog, const TDateParts& P,
                                             const TFormatSettings& FS) {
  using Q = TDateProgram::TQuickStep;
  switch (Prog.shape) {
    case 1: return RunQuickShape<Q::Two, Q::Two, Q::Four, Q::TimeOnly, Q::Two, Q::Two, Q::Two, Q::Words>(o, Prog, P, FS);
    case 2: return RunQuickShape<Q::Two, Q::Two, Q::Four, Q::TimeOnly, Q::Two, Q::Two, Q::Two>(o, Prog, P, FS);
    case 3: return RunQuickShape<Q::Four, Q::Two, Q::Two, Q::TimeOnly, Q::Two, Q::Two, Q::Two>(o, Prog, P, FS);
    default: return RunQuickShape<Q::Two, Q::Two, Q::Four>(o, Prog, P, FS);
  }
}

// A program without one of the commonest shapes, or a date they leave out: out of line, so
// that the usual way below keeps a small frame.
[[gnu::noinline]] String FormatDateProgram(const TDateProgram& Prog, const TDateParts& P, const TFormatSettings& FS) {
  // The usual text is written on the stack and copied once into its string.
  char buf[256];
  if (!Prog.quick.empty() && Prog.quick.size() <= 12)
    if (char* e = RunQuickDateProgram(buf, Prog, P, FS)) return StrOfReadable(buf, std::size_t(e - buf));
  if (Prog.fixedMax <= 128)
    if (char* e = RunDateProgram(buf, buf + sizeof buf - 16, Prog, P, FS)) return String(buf, e);
  // Long literals or names: room for the longest text these settings can give.
  const std::size_t room = 2 * Prog.fixedMax + Prog.NamesMax(FS);
  String r(room + 16, '\0');
  char* e = RunDateProgram(r.data(), r.data() + room, Prog, P, FS);
  r.resize(std::size_t(e - r.data()));
  return r;
}

[[gnu::always_inline]] inline String FormatDateParts(const String& Format, const TDateParts& P,
                                                     const TFormatSettings& FS) {
  static const String Default("c");
  const TDateProgram& Prog = DatePrograms.Get(Format.empty() ? Default : Format, FS);
  // A shape's text is at most 86 bytes (eight steps of a part or a word and at most eight
  // bytes of literal); 16 bytes past it may be written or read.
  char buf[112];
  if (Prog.shape)
    if (char* e = RunQuick(buf, Prog, P, FS)) return StrOfReadable(buf, std::size_t(e - buf));
  return FormatDateProgram(Prog, P, FS);
}

}  // namespace

String FormatDateTime(const String& Format, TDateTime DT, const TFormatSettings& FS) {
  return FormatDateParts(Format, TDateParts(DT), FS);
}

String FormatDateTime(const String& Format, TDateTime DT) { return FormatDateTime(Format, DT, FormatSettings); }

namespace {
// A stamp outside the usual days, out of line: FormatTimeStamp's usual way stays small.
[[gnu::noinline]] String FormatStampAsDateTime(const String& Format, const TTimeStamp& TS) {
  return FormatDateTime(Format, TimeStampToDateTime(TS));
}
}  // namespace

[[gnu::flatten]] String FormatTimeStamp(const String& Format, const TTimeStamp& TS) {
  // Inside 0001-01-01 .. 9999-12-31 the stamp is what TDateTime would give
  // back; outside it, TDateTime's own rules (no day beyond 9999) decide.
  if (TS.Date < 1 || TS.Date > 3652059 || TS.Time < 0 || TS.Time >= MSecsPerDay) return FormatStampAsDateTime(Format, TS);
  return FormatDateParts(Format, TDateParts(TS), FormatSettings);
}

String FormatDateFields(const String& Format, Word Year, Word Month, Word Day, Word Hour, Word Min, Word Sec,
                        Word MSec) {
  // Fields out of range raise there; milliseconds (a fetched date has none) take that way too.
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 ||
      (Day > 28 && Day > MonthDays[Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0)][Month - 1]) ||
      Hour > 23 || Min > 59 || Sec > 59 || MSec != 0)
    return FormatDateTime(Format, EncodeDateTime(Year, Month, Day, Hour, Min, Sec, MSec));
  return FormatValidDateFields(Format, Year, Month, Day, Hour, Min, Sec);
}

[[gnu::flatten]] String FormatValidDateFields(const String& Format, Word Year, Word Month, Word Day, Word Hour, Word Min,
                                              Word Sec) {
  return FormatDateParts(Format, TDateParts(Year, Month, Day, Hour, Min, Sec, 0), FormatSettings);
}

namespace {

// "c" as the settings stand when its text is three numbers of a date, then the time as hours,
// minutes and seconds, each number followed by one separator byte (the last of the date and
// of a 24-hour time by none) and the time perhaps by the am/pm word: the usual national forms (M/d/yyyy,
// dd.MM.yyyy, yyyy-MM-dd; h:mm:ss AMPM, HH:mm:ss). Kept with the formats and separators it was
// made from, so that a few compares tell it still holds, and written without steps read from
// a program: the dates a query shows by the thousand. Fixed arrays, so that the thread's copy
// needs no guard or destructor.
struct TDateTimePlan {
  bool direct = false;  // of the form above; else the general way
  std::uint8_t shortLen = 0, longLen = 0;
  Char dateSep = 0, timeSep = 0;
  char shortDate[16] = {}, longTime[16] = {};
  // What the writer reads: the order of the date, and each part's text by its value, that is
  // its one or two digits and the byte that follows it (if any), with their count above them.
  struct TLayout {
    bool yearFirst, dayFirst, twelve;
    char afterYear, beforeTime;  // the byte after a year that comes first, and before the time
    std::uint32_t first[32], second[32], hour[24], minute[60], sec[60];
  } layout = {};

  // Whether the plan was made from these settings; formats of more than 16 bytes are never kept.
  [[gnu::always_inline]] bool Holds(const TFormatSettings& FS) const {
    const String& sd = FS.ShortDateFormat;
    const String& lt = FS.LongTimeFormat;
    if (sd.size() != shortLen || lt.size() != longLen || FS.DateSeparator != dateSep || FS.TimeSeparator != timeSep)
      return false;
#if defined(__SSE2__)
    // Sixteen bytes of each as they lie, what follows the text too: a string's room holds 16
    // however short it is. Bytes past the text that differ only make the plan again.
    const __m128i s = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sd.data())),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(shortDate)));
    const __m128i l = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lt.data())),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(longTime)));
    return _mm_movemask_epi8(_mm_and_si128(s, l)) == 0xFFFF;
#else
    return SameBytesAt(sd.data(), shortDate, shortLen) && SameBytesAt(lt.data(), longTime, longLen);
#endif
  }

  [[gnu::always_inline]] static bool SameBytesAt(const char* p, const char* q, std::size_t n) {
    if (n < 8) return std::memcmp(p, q, n) == 0;
    std::uint64_t x0, y0, x1, y1;
    std::memcpy(&x0, p, 8);
    std::memcpy(&y0, q, 8);
    std::memcpy(&x1, p + n - 8, 8);
    std::memcpy(&y1, q + n - 8, 8);
    return ((x0 ^ y0) | (x1 ^ y1)) == 0;
  }

  // Made again from the settings; false when they cannot be kept (a format too long).
  [[gnu::noinline]] bool Make(const TFormatSettings& FS) {
    *this = TDateTimePlan();
    if (FS.ShortDateFormat.size() > sizeof shortDate || FS.LongTimeFormat.size() > sizeof longTime) return false;
    shortLen = std::uint8_t(FS.ShortDateFormat.size());
    longLen = std::uint8_t(FS.LongTimeFormat.size());
#if defined(__SSE2__)
    std::memcpy(shortDate, FS.ShortDateFormat.data(), sizeof shortDate);
    std::memcpy(longTime, FS.LongTimeFormat.data(), sizeof longTime);
#else
    std::memcpy(shortDate, FS.ShortDateFormat.data(), shortLen);
    std::memcpy(longTime, FS.LongTimeFormat.data(), longLen);
#endif
    dateSep = FS.DateSeparator;
    timeSep = FS.TimeSeparator;
    TDateProgram Prog;
    Prog.format = "c";
    ExpandDateFormat(Prog, Prog.format, FS, 0);
    Prog.Finish();
    direct = Fit(Prog);
    return true;
  }

  // Whether the program's short form has the form above, read into the plan.
  bool Fit(const TDateProgram& Prog) {
    using Q = TDateProgram::TQuickStep;
    using P = TDateStep;
    if (Prog.shape < 1 || Prog.shape > 3 || Prog.uses[1] || Prog.uses[2]) return false;
    const std::vector<Q>& q = Prog.quick;
    TLayout& l = layout;
    l.yearFirst = Prog.shape == 3;
    l.twelve = Prog.shape == 1;
    // The date: the year (four digits) first or last, and the month and the day.
    const Q& first = q[l.yearFirst ? 1 : 0];
    const Q& second = q[l.yearFirst ? 2 : 1];
    const Q& year = q[l.yearFirst ? 0 : 2];
    if (!((first.part == P::Month && second.part == P::Day) || (first.part == P::Day && second.part == P::Month)) ||
        year.part != P::Year4 || first.len != 1 || second.len != (l.yearFirst ? 0 : 1) ||
        year.len != (l.yearFirst ? 1 : 0))
      return false;
    l.dayFirst = first.part == P::Day;
    l.afterYear = year.text[0];
    // The time: hours (of twelve with the am/pm word), minutes, seconds.
    if (q[3].len != 1 || q[4].part != (l.twelve ? P::Hour12 : P::Hour) || q[5].part != P::Minute ||
        q[6].part != P::Sec || q[4].len != 1 || q[5].len != 1 || q[6].len != (l.twelve ? 1 : 0) ||
        (l.twelve && q[7].len != 0))
      return false;
    l.beforeTime = q[3].text[0];
    auto fill = [](std::uint32_t* table, unsigned count, const Q& step, bool twelve) {
      for (unsigned v = 0; v < count; ++v) {
        const std::uint32_t d = PartDigits[step.form + (twelve ? (v + 11) % 12 + 1 : v)];
        const std::uint32_t n = d >> 16;
        table[v] = (d & 0xFFFF) | (step.len ? std::uint32_t(std::uint8_t(step.text[0])) << (8 * n) : 0) |
                   (n + step.len) << 24;
      }
    };
    fill(l.first, 32, first, false);
    fill(l.second, 32, second, false);
    fill(l.hour, 24, q[4], l.twelve);
    fill(l.minute, 60, q[5], false);
    fill(l.sec, 60, q[6], false);
    return true;
  }
};

thread_local TDateTimePlan DateTimePlan;

// Whether the plan writes "c" for the settings as they stand, made again when they changed.
// Word12 is the am/pm word a twelve-hour time takes, copied as eight bytes whatever its length
// (a string's own room holds 16).
[[gnu::always_inline]] inline bool DateTimePlanFits(const TFormatSettings& FS, const String& Word12) {
  const TDateTimePlan& Plan = DateTimePlan;
  return Plan.direct && Plan.Holds(FS) && !(Plan.layout.twelve && (Word12.size() > 8 || Word12.capacity() < 7));
}

[[gnu::noinline]] bool DateTimePlanRemade(const TFormatSettings& FS, const String& Word12) {
  TDateTimePlan& Plan = DateTimePlan;
  if (Plan.Holds(FS) || !Plan.Make(FS)) return false;
  return DateTimePlanFits(FS, Word12);
}

[[gnu::always_inline]] inline bool DateTimePlanHolds(const TFormatSettings& FS, const String& Word12) {
  if (!DateTimePlanFits(FS, Word12)) [[unlikely]]
    return DateTimePlanRemade(FS, Word12);
  return true;
}

// The text of fields as valid as DateTimeFieldsToStr takes them, by a plan that holds:
// at most 10 + 1 + 8 + 8 + 1 + 8 bytes, and 7 written past them.
[[gnu::always_inline]] inline char* WriteDateTimeFields(char* o, const TDateTimeFields& F, const String& Word12) {
  // A part's text: four bytes written, its count of them kept.
  auto part = [](char* at, std::uint32_t d) {
    std::memcpy(at, &d, 4);
    return at + (d >> 24);
  };
  auto year = [](char* at, unsigned v) {
    std::memcpy(at, DigitPairs + 2 * (v / 100), 2);
    std::memcpy(at + 2, DigitPairs + 2 * (v % 100), 2);
  };
  const TDateTimePlan::TLayout& Plan = DateTimePlan.layout;
  const unsigned first = Plan.dayFirst ? F.Day : F.Month, second = Plan.dayFirst ? F.Month : F.Day;
  if (Plan.yearFirst) {
    year(o, F.Year);
    o[4] = Plan.afterYear;
    o = part(o + 5, Plan.first[first]);
    o = part(o, Plan.second[second]);
  } else {
    o = part(o, Plan.first[first]);
    o = part(o, Plan.second[second]);
    year(o, F.Year);
    o += 4;
  }
  if (F.Hour | F.Minute | F.Second) {
    *o++ = Plan.beforeTime;
    o = part(o, Plan.hour[F.Hour]);
    o = part(o, Plan.minute[F.Minute]);
    o = part(o, Plan.sec[F.Second]);
    if (Plan.twelve) {
      std::memcpy(o, Word12.data(), 8);
      o += Word12.size();
    }
  }
  return o;
}

// The way out of the usual one: the general steps.
[[gnu::noinline]] String DateTimeFieldsOtherwise(const TDateTimeFields& F) {
  static const String DateTime("c");
  return FormatValidDateFields(DateTime, F.Year, F.Month, F.Day, F.Hour, F.Minute, F.Second);
}

}  // namespace

[[gnu::flatten]] String DateTimeFieldsToStr(const TDateTimeFields& F) {
  const TFormatSettings& FS = FormatSettings;
  const String& Word12 = F.Hour >= 12 ? FS.TimePMString : FS.TimeAMString;
  if (!DateTimePlanHolds(FS, Word12)) [[unlikely]]
    return DateTimeFieldsOtherwise(F);
  char buf[40];
  return StrOfReadable(buf, std::size_t(WriteDateTimeFields(buf, F, Word12) - buf));
}

char* DateTimeFieldsToStrBuf(char* Buffer, const TDateTimeFields& F) {
  const TFormatSettings& FS = FormatSettings;
  const String& Word12 = F.Hour >= 12 ? FS.TimePMString : FS.TimeAMString;
  if (!DateTimePlanHolds(FS, Word12)) return nullptr;
  // At most 36 bytes and 7 written past them: the buffer's 48 hold them.
  return WriteDateTimeFields(Buffer, F, Word12);
}

// Flattened: every stored date shown as text comes here, and the calendar and the writer
// cost less than the calls between them.
[[gnu::flatten]] char* TimeStampToStrBuf(char* Buffer, const TTimeStamp& TS) {
  // Milliseconds and days outside 0001..9999 take FormatTimeStamp's own rules.
  if (unsigned(TS.Date) - 1u >= 3652059u || unsigned(TS.Time) >= unsigned(MSecsPerDay) || TS.Time % 1000 != 0)
    return nullptr;
  const TCalendarDate d = CalendarDate(TS.Date);
  const auto secs = unsigned(TS.Time) / 1000;
  const TDateTimeFields F{Word(d.Year), Word(d.Month), Word(d.Day), Word(secs / 3600), Word(secs / 60 % 60),
                          Word(secs % 60)};
  const TFormatSettings& FS = FormatSettings;
  const String& Word12 = F.Hour >= 12 ? FS.TimePMString : FS.TimeAMString;
  if (!DateTimePlanHolds(FS, Word12)) return nullptr;
  return WriteDateTimeFields(Buffer, F, Word12);
}

String DateToStr(TDateTime DT, const TFormatSettings& FS) { return FormatDateTime("ddddd", DT, FS); }
String TimeToStr(TDateTime DT, const TFormatSettings& FS) { return FormatDateTime("tt", DT, FS); }
String DateTimeToStr(TDateTime DT, const TFormatSettings& FS) { return FormatDateTime("c", DT, FS); }
String DateToStr(TDateTime DT) { return DateToStr(DT, FormatSettings); }
String TimeToStr(TDateTime DT) { return TimeToStr(DT, FormatSettings); }
String DateTimeToStr(TDateTime DT) { return DateTimeToStr(DT, FormatSettings); }

// ---------------------------------------------------------------------------
// Date and time parsing

namespace {

class TDateScanner {
public:
  TDateScanner(const String& s, const TFormatSettings& fs) : S(s), FS(fs) {}

  void SkipBlanks() {
    while (P < S.size() && S[P] == ' ') ++P;
  }
  bool AtEnd() {
    SkipBlanks();
    return P >= S.size();
  }

  // Digits as a number; Count gets the number of digits.
  bool Number(Integer& v, Integer& count) {
    SkipBlanks();
    std::size_t b = P;
    v = 0;
    while (P < S.size() && IsDigit(S[P]) && P - b < 9) v = v * 10 + (S[P++] - '0');
    count = Integer(P - b);
    return count > 0;
  }

  // A month name (long or short, any case) gives 1..12.
  bool MonthName(Integer& month) {
    SkipBlanks();
    for (int pass = 0; pass < 2; ++pass) {
      for (int m = 0; m < 12; ++m) {
        const String& name = pass == 0 ? FS.LongMonthNames[m] : FS.ShortMonthNames[m];
        if (!name.empty() && P + name.size() <= S.size() &&
            AnsiSameText(S.substr(P, name.size()), name) &&
            (P + name.size() == S.size() || !std::isalpha(static_cast<unsigned char>(S[P + name.size()])))) {
          P += name.size();
          month = m + 1;
          return true;
        }
      }
    }
    return false;
  }

  bool Char(char c) {
    SkipBlanks();
    if (c && P < S.size() && S[P] == c) {
      ++P;
      return true;
    }
    return false;
  }

  // A date separator: the setting's, or '-' or '.' or '/'.
  bool DateSep() {
    SkipBlanks();
    if (P < S.size() && (S[P] == FS.DateSeparator || S[P] == '-' || S[P] == '/' || S[P] == '.')) {
      ++P;
      return true;
    }
    return false;
  }

  bool Date(TDateTime& out) {
    // Order of day, month and year from the short date format.
    String order;
    for (char c : FS.ShortDateFormat) {
      char u = UpCase(c);
      if ((u == 'D' || u == 'M' || u == 'Y') && order.find(u) == String::npos) order += u;
    }
    if (order.size() != 3) order = "MDY";
    Integer vals[3] = {0, 0, 0}, counts[3] = {0, 0, 0};
    bool named[3] = {false, false, false};
    int parts = 0;
    for (; parts < 3; ++parts) {
      if (parts > 0 && !DateSep()) break;
      if (!Number(vals[parts], counts[parts])) {
        if (!MonthName(vals[parts])) return false;
        named[parts] = true;
      }
    }
    if (parts < 2) return false;
    Integer y = 0, m = 0, d = 0;
    Integer yearDigits = 4;
    String fields = order;
    if (parts == 2) {
      // Without a year the current year applies.
      fields.erase(fields.find('Y'), 1);
      Word cy, cm, cd;
      DecodeDate(::Date(), cy, cm, cd);
      y = cy;
    }
    m = d = 0;
    // A month name decides the month wherever it stands; the other fields
    // fill the remaining places in the format's order.
    if (std::count(named, named + parts, true) > 1) return false;
    int namedAt = -1;
    for (int k = 0; k < parts; ++k)
      if (named[k]) namedAt = k;
    String rest = fields;
    if (namedAt >= 0) {
      m = vals[namedAt];
      rest.erase(rest.find('M'), 1);
    }
    int r = 0;
    for (int k = 0; k < parts; ++k) {
      if (k == namedAt) continue;
      char f = rest[std::size_t(r++)];
      if (f == 'D')
        d = vals[k];
      else if (f == 'M')
        m = vals[k];
      else {
        y = vals[k];
        yearDigits = counts[k];
      }
    }
    if (parts == 3 && yearDigits <= 2) {
      Word cy, cm, cd;
      DecodeDate(::Date(), cy, cm, cd);
      Integer window = FS.TwoDigitYearCenturyWindow;
      if (window > 0) {
        Integer threshold = cy - window;
        y += threshold / 100 * 100;
        if (window > 0 && y < threshold) y += 100;
      } else {
        y += cy / 100 * 100;
      }
    }
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return false;
    return TryEncodeDate(Word(y), Word(m), Word(d), out);
  }

  bool AmPm(bool& pm) {
    SkipBlanks();
    const String candidates[] = {FS.TimeAMString, FS.TimePMString, "AM", "PM", "A", "P"};
    for (int k = 0; k < 6; ++k) {
      const String& c = candidates[k];
      if (!c.empty() && P + c.size() <= S.size() && AnsiSameText(S.substr(P, c.size()), c)) {
        P += c.size();
        pm = (k % 2) == 1;
        return true;
      }
    }
    return false;
  }

  bool Time(TDateTime& out) {
    Integer h, n = 0, s = 0, z = 0, count;
    if (!Number(h, count)) return false;
    bool hasSep = false;
    if (Char(FS.TimeSeparator) || Char(':')) {
      hasSep = true;
      if (!Number(n, count)) return false;
      if (Char(FS.TimeSeparator) || Char(':')) {
        if (!Number(s, count)) return false;
        if (Char(FS.DecimalSeparator) || Char('.')) {
          Integer digits;
          if (!Number(z, digits)) return false;
          while (digits < 3) {
            z *= 10;
            ++digits;
          }
          while (digits > 3) {
            z /= 10;
            --digits;
          }
        }
      }
    }
    bool pm = false;
    bool ampm = AmPm(pm);
    if (!hasSep && !ampm) return false;
    if (ampm) {
      if (h < 1 || h > 12) return false;
      if (h == 12) h = 0;
      if (pm) h += 12;
    }
    if (h > 23 || n > 59 || s > 59) return false;
    return TryEncodeTime(Word(h), Word(n), Word(s), Word(z), out);
  }

  const String& S;
  const TFormatSettings& FS;
  std::size_t P = 0;
};

}  // namespace

bool TryStrToDate(const String& S, TDateTime& Value, const TFormatSettings& FS) {
  TDateScanner sc(S, FS);
  TDateTime d;
  if (!sc.Date(d) || !sc.AtEnd()) return false;
  Value = d;
  return true;
}

bool TryStrToTime(const String& S, TDateTime& Value, const TFormatSettings& FS) {
  TDateScanner sc(S, FS);
  TDateTime t;
  if (!sc.Time(t) || !sc.AtEnd()) return false;
  Value = t;
  return true;
}

bool TryStrToDateTime(const String& S, TDateTime& Value, const TFormatSettings& FS) {
  TDateScanner sc(S, FS);
  TDateTime d = 0, t = 0;
  if (sc.Date(d)) {
    if (!sc.AtEnd()) {
      if (!sc.Time(t) || !sc.AtEnd()) return false;
    }
    Value = Combine(d, t);
    return true;
  }
  // A time alone is a time on day zero.
  return TryStrToTime(S, Value, FS);
}

bool TryStrToDate(const String& S, TDateTime& Value) { return TryStrToDate(S, Value, FormatSettings); }
bool TryStrToTime(const String& S, TDateTime& Value) { return TryStrToTime(S, Value, FormatSettings); }
bool TryStrToDateTime(const String& S, TDateTime& Value) { return TryStrToDateTime(S, Value, FormatSettings); }

TDateTime StrToDate(const String& S, const TFormatSettings& FS) {
  return ConvertOrRaise<TDateTime>([&FS](const String& t, TDateTime& v) { return TryStrToDate(t, v, FS); }, S,
                                   "date");
}
TDateTime StrToTime(const String& S, const TFormatSettings& FS) {
  return ConvertOrRaise<TDateTime>([&FS](const String& t, TDateTime& v) { return TryStrToTime(t, v, FS); }, S,
                                   "time");
}
TDateTime StrToDateTime(const String& S, const TFormatSettings& FS) {
  return ConvertOrRaise<TDateTime>([&FS](const String& t, TDateTime& v) { return TryStrToDateTime(t, v, FS); },
                                   S, "date and time");
}
TDateTime StrToDate(const String& S) { return StrToDate(S, FormatSettings); }
TDateTime StrToTime(const String& S) { return StrToTime(S, FormatSettings); }
TDateTime StrToDateTime(const String& S) { return StrToDateTime(S, FormatSettings); }

TDateTime StrToDateDef(const String& S, TDateTime Default) {
  return ConvertOrDefault<TDateTime>([](const String& t, TDateTime& v) { return TryStrToDate(t, v); }, S, Default);
}
TDateTime StrToTimeDef(const String& S, TDateTime Default) {
  return ConvertOrDefault<TDateTime>([](const String& t, TDateTime& v) { return TryStrToTime(t, v); }, S, Default);
}
TDateTime StrToDateTimeDef(const String& S, TDateTime Default) {
  return ConvertOrDefault<TDateTime>([](const String& t, TDateTime& v) { return TryStrToDateTime(t, v); }, S,
                                     Default);
}

// ---------------------------------------------------------------------------
// Files

String ExtractFilePath(const String& FileName) {
  auto p = FileName.rfind(PathDelim);
  return p == String::npos ? String() : FileName.substr(0, p + 1);
}

String ExtractFileDir(const String& FileName) {
  auto p = FileName.rfind(PathDelim);
  if (p == String::npos) return String();
  if (p == 0) return "/";
  return FileName.substr(0, p);
}

String ExtractFileName(const String& FileName) {
  auto p = FileName.rfind(PathDelim);
  return p == String::npos ? FileName : FileName.substr(p + 1);
}

String ExtractFileExt(const String& FileName) {
  auto p = FileName.find_last_of("./");
  if (p == String::npos || FileName[p] != '.') return String();
  return FileName.substr(p);
}

String ChangeFileExt(const String& FileName, const String& Extension) {
  auto p = FileName.find_last_of("./");
  if (p == String::npos || FileName[p] != '.') return FileName + Extension;
  return FileName.substr(0, p) + Extension;
}

String FileNameOfText(const String& Text) {
  String Name = Trim(Text);
  for (char& c : Name)
    if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|' ||
        static_cast<unsigned char>(c) < 32)
      c = '_';
  // A file name holds 255 bytes: a long text is cut, leaving room for the
  // UTF-8 form (up to three bytes a character), a number and the extension.
  if (Name.size() > 80) Name = TrimRight(Name.substr(0, 80));
  return Name;
}

String IncludeTrailingPathDelimiter(const String& S) {
  if (!S.empty() && S.back() == PathDelim) return S;
  return S + PathDelim;
}

String ExcludeTrailingPathDelimiter(const String& S) {
  if (S.size() > 1 && S.back() == PathDelim) return S.substr(0, S.size() - 1);
  return S;
}

String IncludeTrailingBackslash(const String& S) { return IncludeTrailingPathDelimiter(S); }
String ExcludeTrailingBackslash(const String& S) { return ExcludeTrailingPathDelimiter(S); }

// File names are Windows-1252 like all text here; the file system's are UTF-8.
static std::string SysName(const String& FileName) { return AnsiToUtf8(FileName); }

String GetCurrentDir() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? Utf8ToAnsi(buf) : String();
}

bool SetCurrentDir(const String& Dir) { return chdir(SysName(Dir).c_str()) == 0; }

String ExpandFileName(const String& FileName) {
  String path = !FileName.empty() && FileName[0] == PathDelim ? FileName
                                                              : IncludeTrailingPathDelimiter(GetCurrentDir()) + FileName;
  // Fold "." and ".." without touching the disk.
  std::vector<String> parts;
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t e = path.find(PathDelim, i);
    if (e == String::npos) e = path.size();
    String part = path.substr(i, e - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = e + 1;
  }
  String r;
  for (const auto& p : parts) r += PathDelim + p;
  if (r.empty() || (!path.empty() && path.back() == PathDelim)) r += PathDelim;
  return r;
}

bool FileExists(const String& FileName) {
  struct stat st{};
  return stat(SysName(FileName).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const String& Directory) {
  struct stat st{};
  return stat(SysName(Directory).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDir(const String& Dir) { return mkdir(SysName(Dir).c_str(), 0777) == 0; }
bool RemoveDir(const String& Dir) { return rmdir(SysName(Dir).c_str()) == 0; }

bool ForceDirectories(const String& Dir) {
  if (Dir.empty()) return false;
  String d = ExcludeTrailingPathDelimiter(Dir);
  if (DirectoryExists(d)) return true;
  String parent = ExtractFileDir(d);
  if (!parent.empty() && parent != d && !ForceDirectories(parent)) return false;
  return CreateDir(d) || DirectoryExists(d);
}

bool DeleteFile(const String& FileName) { return FileExists(FileName) && unlink(SysName(FileName).c_str()) == 0; }

bool RenameFile(const String& OldName, const String& NewName) {
  // Never replace an existing file, as the platform's rename refuses to.
  struct stat st{};
  if (lstat(SysName(NewName).c_str(), &st) == 0) return false;
  return std::rename(SysName(OldName).c_str(), SysName(NewName).c_str()) == 0;
}

// ---- directory listings

struct TFindState {
  std::vector<TSearchRec> Entries;
  size_t Next = 0;
};

namespace {

bool MaskMatch(const char* n, const char* m) {
  // Iterative '*' backtracking: linear in practice, no recursion depth.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*n) {
    if (*m == '*') {
      star = m++;
      resume = n;
    } else if (*m == '?' || (*m && *m == *n)) {
      ++m;
      ++n;
    } else if (star) {
      m = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (*m == '*') ++m;
  return *m == 0;
}

}  // namespace

bool MatchesFileMask(const String& Name, const String& Mask) {
  if (Mask == "*.*") return true;
  return MaskMatch(AnsiUpperCase(Name).c_str(), AnsiUpperCase(Mask).c_str());
}

Integer FindFirst(const String& Path, Integer Attr, TSearchRec& F) {
  FindClose(F);
  String dir = ExtractFilePath(Path), mask = ExtractFileName(Path);
  std::string native = SysName(dir.empty() ? String(".") : dir);
  DIR* d = opendir(native.c_str());
  if (!d) return ERROR_PATH_NOT_FOUND;
  auto state = std::make_shared<TFindState>();
  F.ExcludeAttr = ~Attr & (faHidden | faSysFile | faVolumeID | faDirectory);
  while (dirent* e = readdir(d)) {
    std::string raw = e->d_name;
    TSearchRec r;
    r.Name = Utf8ToAnsi(raw);
    if (mask.empty() || !MatchesFileMask(r.Name, mask)) continue;
    std::string full = native + (native.back() == '/' ? "" : "/") + raw;
    struct stat st{};
    bool known = stat(full.c_str(), &st) == 0 || lstat(full.c_str(), &st) == 0;
    if (known && S_ISDIR(st.st_mode)) r.Attr |= faDirectory;
    else if (known && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) r.Attr |= faSysFile;
    if (raw[0] == '.' && raw != "." && raw != "..") r.Attr |= faHidden;
    if (known && !(st.st_mode & S_IWUSR)) r.Attr |= faReadOnly;
    if (r.Attr & F.ExcludeAttr) continue;
    if (known) {
      r.Time = Integer(st.st_mtime);
      r.Size = S_ISREG(st.st_mode) ? Int64(st.st_size) : 0;
    }
    state->Entries.push_back(std::move(r));
  }
  closedir(d);
  std::sort(state->Entries.begin(), state->Entries.end(), [](const TSearchRec& a, const TSearchRec& b) {
    int c = AnsiCompareText(a.Name, b.Name);
    return c != 0 ? c < 0 : a.Name < b.Name;
  });
  if (state->Entries.empty()) return ERROR_FILE_NOT_FOUND;
  F.FindHandle = state;
  return FindNext(F);
}

Integer FindNext(TSearchRec& F) {
  TFindState* s = F.FindHandle.get();
  if (!s || s->Next >= s->Entries.size()) return ERROR_NO_MORE_FILES;
  const TSearchRec& e = s->Entries[s->Next++];
  F.Name = e.Name;
  F.Size = e.Size;
  F.Time = e.Time;
  F.Attr = e.Attr;
  return 0;
}

void FindClose(TSearchRec& F) { F.FindHandle.reset(); }

String GetEnvVar(const String& Name) {
  const char* v = std::getenv(Name.c_str());
  return v ? String(v) : String();
}

String GetTempDir() {
  String d = Utf8ToAnsi(GetEnvVar("TMPDIR"));
  if (d.empty() || !DirectoryExists(d)) d = "/tmp";
  return IncludeTrailingPathDelimiter(d);
}

String CreateTempFile(const String& Dir, const String& Prefix) {
  String dir = Dir.empty() ? GetTempDir() : IncludeTrailingPathDelimiter(Dir);
  std::string pattern = SysName(dir + Prefix) + "XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  int fd = mkstemp(buf.data());
  if (fd < 0) return String();
  close(fd);
  return Utf8ToAnsi(buf.data());
}

Integer FileAge(const String& FileName) {
  struct stat st{};
  if (stat(SysName(FileName).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return Integer(st.st_mtime);
}

TDateTime FileDateToDateTime(Integer FileDate) {
  std::time_t t = FileDate;
  std::tm lt{};
  localtime_r(&t, &lt);
  return EncodeDate(Word(lt.tm_year + 1900), Word(lt.tm_mon + 1), Word(lt.tm_mday)) +
         EncodeTime(Word(lt.tm_hour), Word(lt.tm_min), Word(std::min(lt.tm_sec, 59)), 0);
}

Int64 FileSize(const String& FileName) {
  struct stat st{};
  if (stat(SysName(FileName).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return Int64(st.st_size);
}

String SysErrorMessage(Integer ErrorCode) { return std::strerror(ErrorCode); }

void RaiseLastOSError(Integer ErrorCode) {
  Integer code = ErrorCode < 0 ? errno : ErrorCode;
  throw EOSError("System Error.  Code: " + std::to_string(code) + ".\n" + SysErrorMessage(code));
}
