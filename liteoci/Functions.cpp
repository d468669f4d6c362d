// SQL functions of Oracle's dialect, registered on every connection. DATE values are
// stored as "YYYY-MM-DD HH:MM:SS" text, which the functions recognise at run time.
#include "liteoci/Stmt.h"

#include "liteoci/CodePage.h"

#include <algorithm>
#include <cfloat>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <ctime>
#include <deque>
#include <string_view>
#include <vector>

namespace liteoci {

int64_t nextSequenceValue(Connection& c, const std::string& owner, const std::string& name, OraError& err);  // Rows.cpp
std::string rowidText(int64_t object, int64_t rowid);
bool rowidDecode(const std::string& text, int64_t& object, int64_t& rowid);

namespace {

Connection& connOf(sqlite3_context* ctx) { return *static_cast<Connection*>(sqlite3_user_data(ctx)); }

Value arg(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return Value::integer(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return Value::real(sqlite3_value_double(v));
    case SQLITE_TEXT: {
      const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
      return Value::text(std::string(p ? p : "", static_cast<size_t>(sqlite3_value_bytes(v))));
    }
    case SQLITE_BLOB: {
      const char* p = static_cast<const char*>(sqlite3_value_blob(v));
      return Value::blob(std::string(p ? p : "", static_cast<size_t>(sqlite3_value_bytes(v))));
    }
    default: return Value::null();
  }
}

void result(sqlite3_context* ctx, const Value& v) {
  switch (v.kind) {
    case Value::Null: sqlite3_result_null(ctx); break;
    case Value::Int: sqlite3_result_int64(ctx, v.i); break;
    case Value::Real: sqlite3_result_double(ctx, v.r); break;
    case Value::Text:
      // An empty string is NULL.
      if (v.s.empty()) sqlite3_result_null(ctx);
      else sqlite3_result_text(ctx, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT);
      break;
    case Value::Blob: sqlite3_result_blob(ctx, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT); break;
  }
}

void error(sqlite3_context* ctx, const OraError& e) {
  std::string m = oraFormat(e.code, e.text);
  sqlite3_result_error(ctx, m.c_str(), static_cast<int>(m.size()));
}

// Most functions give NULL for a NULL argument: sets that result when null holds.
bool resultNull(sqlite3_context* ctx, bool null) {
  if (null) sqlite3_result_null(ctx);
  return null;
}

bool isDate(const Value& v, DateTime& d) { return v.kind == Value::Text && v.s.size() >= 10 && storedToDate(v.s, d); }

Value dateValue(const DateTime& d) { return Value::text(dateToStored(d)); }

// A computed DATE as a value: a year past 9999, or before the first (which the stored form
// cannot hold), is ORA-01841 rather than a text that no longer reads as a date.
bool dateInRange(const DateTime& d, Value& r, OraError& e) {
  if (d.year < 1 || d.year > 9999) {
    e = ora(1841);
    return false;
  }
  r = dateValue(d);
  return true;
}

void dateResult(sqlite3_context* ctx, const DateTime& d) {
  Value r;
  OraError e;
  if (dateInRange(d, r, e)) result(ctx, r);
  else error(ctx, e);
}

// Days since 1 January 1 (proleptic) for arithmetic.
int64_t daysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(d) - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

double toDays(const DateTime& d) {
  return static_cast<double>(daysFromCivil(d.year, d.month, d.day)) + (d.hour * 3600 + d.minute * 60 + d.second) / 86400.0;
}

DateTime fromDays(double days);

// The DATE a count of days stands for, within the years a DATE has (ORA-01841 past them).
bool daysInRange(double days, Value& r, OraError& e) {
  static const double first = static_cast<double>(daysFromCivil(1, 1, 1)),
                      past = static_cast<double>(daysFromCivil(10000, 1, 1));
  if (!(days >= first && days < past)) {
    e = ora(1841);
    return false;
  }
  return dateInRange(fromDays(days), r, e);
}

DateTime fromDays(double days) {
  double whole = std::floor(days);
  int64_t secs = std::llround((days - whole) * 86400.0);
  int64_t day = static_cast<int64_t>(whole);
  if (secs >= 86400) {
    secs -= 86400;
    ++day;
  }
  DateTime d;
  civilFromDays(day, d.year, d.month, d.day);
  d.hour = static_cast<int>(secs / 3600);
  d.minute = static_cast<int>(secs / 60 % 60);
  d.second = static_cast<int>(secs % 60);
  return d;
}

int daysIn(int y, int m) {
  static const int k[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : k[m - 1];
}

bool number(sqlite3_context* ctx, const Value& v, double& out) {
  OraError e;
  if (valueNumber(v, out, e)) return true;
  error(ctx, e);
  return false;
}

// NUMBER is decimal on the server. A double result within a few units in the last
// place of a decimal of at most 14 significant digits is taken as that decimal, so
// that 0.1 + 0.2 and 3 * 0.1 equal the literal 0.3 and sums of money equal the
// amounts stored; results that need more digits keep all the double has.
double nearDecimal(double x) {
  if (!std::isfinite(x) || x == 0) return x;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.14g", x);
  double d = std::strtod(buf, nullptr);
  double ulp = std::nextafter(std::fabs(x), HUGE_VAL) - std::fabs(x);
  return std::fabs(d - x) <= 4 * ulp ? d : x;
}

Value numberValue(double x) {
  x = nearDecimal(x);
  if (std::isfinite(x) && x == std::floor(x) && std::fabs(x) < 9e15) return Value::integer(static_cast<int64_t>(x));
  return Value::real(x);
}

std::string text(const Value& v, Connection& c) { return valueText(v, nullptr, &c); }

// A date's text by the session's format when no format is given.
std::string dateText(const DateTime& d, Connection& c) { return formatDate(d, c.dateFormat, c.dateLanguage); }

// A value as text: a DATE by the session's format. Only the stored form of a DATE, with its
// time of day, counts as one here, so that text that merely reads like a date ('2024-01-01', TO_CHAR(d, 'YYYY-MM-DD'))
// is concatenated and cut as the text it is.
std::string anyText(const Value& v, Connection& c) {
  DateTime d;
  if (v.kind == Value::Text && v.s.size() == 19 && storedDateByPosition(v.s.data(), v.s.size(), d))
    return dateText(d, c);
  return text(v, c);
}

// Oracle's comparison: numbers as numbers, dates and text as text.
int compare(const Value& a, const Value& b) {
  double x, y;
  OraError e;
  bool an = a.kind == Value::Int || a.kind == Value::Real, bn = b.kind == Value::Int || b.kind == Value::Real;
  if ((an || bn) && valueNumber(a, x, e) && valueNumber(b, y, e)) return x < y ? -1 : x > y ? 1 : 0;
  std::string s = a.kind == Value::Int || a.kind == Value::Real ? valueText(a, nullptr, nullptr) : a.s;
  std::string t = b.kind == Value::Int || b.kind == Value::Real ? valueText(b, nullptr, nullptr) : b.s;
  int r = s.compare(t);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// ---- Number format models ------------------------------------------------------------

// The number format models formatNumber writes: FM, then digits 9 and 0, group separators
// (, G), one decimal point (. D) and $. The server's other elements are refused by name,
// anything else is no model at all (ORA-01481).
bool checkNumberFormat(const std::string& fmtIn, OraError& e) {
  std::string fmt = upper(fmtIn);
  if (fmt.rfind("FM", 0) == 0) fmt = fmt.substr(2);
  int points = 0;
  for (size_t i = 0; i < fmt.size(); ++i) {
    char c = fmt[i];
    if (c == '.' || c == 'D') ++points;
    else if (c == '9' || c == '0' || c == ',' || c == 'G' || c == '$') continue;
    else {
      static const char* const kOthers[] = {"EEEE", "MI", "PR", "RN", "TM9", "TME", "TM", "S", "L", "C", "U", "V",
                                            "B", "X"};
      for (const char* o : kOthers)
        if (fmt.compare(i, std::strlen(o), o) == 0) {
          e = ora(3001, std::string("unimplemented feature: number format element ") + o);
          return false;
        }
      e = ora(1481, "invalid number format model");
      return false;
    }
  }
  if (points > 1) e = ora(1481, "invalid number format model");
  return points <= 1;
}

std::string formatNumber(double x, const std::string& fmtIn, bool& ok) {
  std::string fmt = upper(fmtIn);
  ok = true;
  bool fm = false;
  if (fmt.rfind("FM", 0) == 0) {
    fm = true;
    fmt = fmt.substr(2);
  }
  bool dollar = fmt.find('$') != std::string::npos;
  std::string f;
  for (char c : fmt)
    if (c != '$') f += c == 'D' ? '.' : c == 'G' ? ',' : c;
  size_t dot = f.find('.');
  std::string intF = f.substr(0, dot), decF = dot == std::string::npos ? "" : f.substr(dot + 1);
  int decimals = 0;
  for (char c : decF)
    if (c == '9' || c == '0') ++decimals;
  double scale = std::pow(10.0, decimals);
  double v = std::round(std::fabs(x) * scale) / scale;
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string digits = buf, decPart;
  size_t p = digits.find('.');
  if (p != std::string::npos) {
    decPart = digits.substr(p + 1);
    digits = digits.substr(0, p);
  }
  if (digits == "0") digits.clear();
  int slots = 0, zeroFrom = -1;
  for (size_t i = 0; i < intF.size(); ++i)
    if (intF[i] == '9' || intF[i] == '0') {
      if (intF[i] == '0' && zeroFrom < 0) zeroFrom = slots;
      ++slots;
    }
  if (static_cast<int>(digits.size()) > slots) {
    ok = false;
    return std::string(fmtIn.size() + 1, '#');
  }
  int needed = static_cast<int>(digits.size());
  if (zeroFrom >= 0) needed = std::max(needed, slots - zeroFrom);
  if (needed == 0 && decimals == 0) needed = 1;  // zero shows one digit
  std::string out;
  int slot = slots;
  size_t di = 0;
  for (char c : intF) {
    if (c == '9' || c == '0') {
      if (slot <= needed) {
        int idx = needed - slot - (needed - static_cast<int>(digits.size()));
        out += idx >= 0 && di < digits.size() ? digits[di++] : '0';
      } else {
        out += ' ';
      }
      --slot;
    } else if (c == ',') {
      out += slot < needed ? ',' : ' ';
    } else {
      out += c;
    }
  }
  // sign and currency go right before the first printed character
  size_t first = out.find_first_not_of(' ');
  std::string prefix = std::string(x < 0 ? "-" : "") + (dollar ? "$" : "");
  if (first == std::string::npos) first = out.size();
  out = out.substr(0, first) + prefix + out.substr(first);
  if (x >= 0 && !fm) out = " " + out;
  if (decimals > 0 || dot != std::string::npos) {
    out += '.';
    if (fm) {
      while (!decPart.empty() && decPart.back() == '0' && decF.size() >= decPart.size() &&
             decF[decPart.size() - 1] == '9')
        decPart.pop_back();
    }
    out += decPart;
  }
  if (fm) {
    size_t a = out.find_first_not_of(' ');
    out = a == std::string::npos ? "" : out.substr(a);
  }
  return out;
}

// The NLS argument of TO_CHAR, TO_DATE and TO_NUMBER: 'NAME = value ...', a value in quotes or
// a word. Each function takes only its own names (ORA-12702 for others); a date language
// the library does not carry is refused by name, never read as English.
struct NlsArgs {
  char decimal = '.', group = ',';
  bool hasLanguage = false;
  const DateLanguage* language = nullptr;
};

bool readNlsArgs(const std::string& text, bool forDate, NlsArgs& out, OraError& e) {
  auto invalid = [&] {
    e = ora(12702, "invalid NLS parameter string used in SQL function");
    return false;
  };
  size_t p = 0;
  auto blanks = [&] {
    while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
  };
  blanks();
  if (p == text.size()) return invalid();
  while (p < text.size()) {
    size_t start = p;
    while (p < text.size() && (std::isalpha(static_cast<unsigned char>(text[p])) || text[p] == '_')) ++p;
    std::string name = upper(text.substr(start, p - start));
    blanks();
    if (name.empty() || p >= text.size() || text[p] != '=') return invalid();
    ++p;
    blanks();
    std::string value;
    if (p < text.size() && (text[p] == '\'' || text[p] == '"')) {
      size_t close = text.find(text[p], p + 1);
      if (close == std::string::npos) return invalid();
      value = text.substr(p + 1, close - p - 1);
      p = close + 1;
    } else {
      start = p;
      while (p < text.size() && !std::isspace(static_cast<unsigned char>(text[p]))) ++p;
      value = text.substr(start, p - start);
    }
    blanks();
    if (forDate && name == "NLS_DATE_LANGUAGE") {
      if (!dateLanguageNamed(value, out.language, e)) return e.code == 3001 ? false : invalid();
      out.hasLanguage = true;
    } else if (!forDate && name == "NLS_NUMERIC_CHARACTERS") {
      if (value.size() != 2 || value[0] == value[1] || std::isdigit(static_cast<unsigned char>(value[0])) ||
          std::isdigit(static_cast<unsigned char>(value[1])))
        return invalid();
      out.decimal = value[0];
      out.group = value[1];
    } else if (!forDate && (name == "NLS_CURRENCY" || name == "NLS_ISO_CURRENCY" || name == "NLS_DUAL_CURRENCY")) {
      // only the currency elements L, C and U, which are not carried, would write them
    } else {
      return invalid();
    }
  }
  return true;
}

// TO_NUMBER's text against its model: a sign, then as many digits before and after the
// decimal character as the model has places for (ORA-01722 past them), group characters where
// the model has any, $ where it has one. The number is read from the digits alone.
bool numberByModel(const std::string& in, const std::string& fmtIn, const NlsArgs& nls, double& out, OraError& e) {
  std::string fmt = upper(fmtIn);
  if (fmt.rfind("FM", 0) == 0) fmt = fmt.substr(2);
  int intSlots = 0, decSlots = 0;
  bool afterPoint = false, groups = false, dollar = false;
  char point = 0;
  for (char c : fmt) {
    if (c == '9' || c == '0') (afterPoint ? decSlots : intSlots)++;
    else if (c == '.' || c == 'D') {
      afterPoint = true;
      point = c == 'D' ? nls.decimal : '.';
    } else if (c == ',' || c == 'G') groups = true;
    else if (c == '$') dollar = true;
  }
  char group = fmt.find('G') != std::string::npos ? nls.group : ',';
  size_t a = in.find_first_not_of(' '), b = in.find_last_not_of(' ');
  std::string t = a == std::string::npos ? std::string() : in.substr(a, b - a + 1);
  size_t p = 0;
  std::string digits;
  if (p < t.size() && (t[p] == '-' || t[p] == '+')) digits += t[p++];
  if (dollar && p < t.size() && t[p] == '$') ++p;
  int whole = 0, frac = 0;
  bool inFrac = false, any = false;
  for (; p < t.size(); ++p) {
    char c = t[p];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digits += c;
      any = true;
      if (inFrac ? ++frac > decSlots : ++whole > intSlots) break;
    } else if (point && c == point && !inFrac) {
      digits += '.';
      inFrac = true;
    } else if (groups && c == group && !inFrac) {
      continue;
    } else {
      break;
    }
  }
  if (p < t.size() || !any) {
    e = ora(1722);
    return false;
  }
  out = std::strtod(digits.c_str(), nullptr);
  return true;
}

// ---- Registered functions -----------------------------------------------------------------

#define ARGS sqlite3_context *ctx, int argc, sqlite3_value **argv

void fnSysdate(ARGS) {
  (void)argc, (void)argv;
  result(ctx, Value::text(nowStored()));
}

void fnUser(ARGS) {
  (void)argc, (void)argv;
  result(ctx, Value::text(connOf(ctx).user));
}

void fnUid(ARGS) {
  (void)argc, (void)argv;
  result(ctx, Value::integer(connOf(ctx).userId));
}

// A result of arithmetic: past the range of a double the server has overflowed long before.
bool finiteNumber(double x, Value& r, OraError& e) {
  if (!std::isfinite(x)) {
    e = ora(1426);
    return false;
  }
  r = numberValue(x);
  return true;
}

// ---- Intervals --------------------------------------------------------------------------
// An interval is carried as the text the server shows for it: "+01-06" (years and months) or
// "+02 10:00:00.000000" (days to seconds). Date arithmetic knows these texts.

bool digitsAt(const std::string& s, size_t& p, int64_t& v, size_t maxDigits = 9) {
  size_t start = p;
  v = 0;
  while (p < s.size() && p - start < maxDigits && std::isdigit(static_cast<unsigned char>(s[p]))) v = v * 10 + (s[p++] - '0');
  return p > start;
}

// The months of "+Y-MM", or the seconds of "+D HH:MI:SS.FFFFFF": which one it is, or neither.
enum class IntervalKind { None, YearMonth, DaySecond };

IntervalKind readInterval(const std::string& s, int64_t& months, double& seconds) {
  if (s.size() < 4 || (s[0] != '+' && s[0] != '-')) return IntervalKind::None;
  int sign = s[0] == '-' ? -1 : 1;
  size_t p = 1;
  int64_t a, b, h, m, sec;
  if (!digitsAt(s, p, a)) return IntervalKind::None;
  if (p < s.size() && s[p] == '-') {
    ++p;
    if (!digitsAt(s, p, b, 2) || p != s.size() || b > 11) return IntervalKind::None;
    months = sign * (a * 12 + b);
    return IntervalKind::YearMonth;
  }
  if (p >= s.size() || s[p] != ' ') return IntervalKind::None;
  ++p;
  if (!digitsAt(s, p, h, 2) || p >= s.size() || s[p++] != ':' || !digitsAt(s, p, m, 2) || p >= s.size() ||
      s[p++] != ':' || !digitsAt(s, p, sec, 2))
    return IntervalKind::None;
  double frac = 0;
  if (p < s.size() && s[p] == '.') {
    size_t start = ++p;
    int64_t f;
    if (!digitsAt(s, p, f)) return IntervalKind::None;
    frac = static_cast<double>(f) / std::pow(10.0, static_cast<double>(p - start));
  }
  if (p != s.size()) return IntervalKind::None;
  seconds = sign * (a * 86400.0 + h * 3600.0 + m * 60.0 + static_cast<double>(sec) + frac);
  return IntervalKind::DaySecond;
}

// ORA_INTERVAL(text, leading unit, trailing unit): the literal INTERVAL 'text' unit TO unit.
void fnInterval(ARGS) {
  (void)argc;
  Connection& c = connOf(ctx);
  Value v = arg(argv[0]);
  if (resultNull(ctx, v.isNull())) return;
  std::string t = trim(text(v, c)), from = text(arg(argv[1]), c), to = text(arg(argv[2]), c);
  auto invalid = [&] { error(ctx, ora(1867, "the interval is invalid")); };
  int sign = 1;
  size_t p = 0;
  if (p < t.size() && (t[p] == '-' || t[p] == '+')) sign = t[p++] == '-' ? -1 : 1;
  char buf[64];
  if (from == "YEAR" || from == "MONTH") {
    int64_t y = 0, m = 0;
    if (from == "YEAR") {
      if (!digitsAt(t, p, y)) return invalid();
      if (to == "MONTH") {
        if (p >= t.size() || t[p++] != '-' || !digitsAt(t, p, m) || m > 11) return invalid();
      } else if (to != "YEAR") {
        return invalid();
      }
    } else {
      if (to != "MONTH" || !digitsAt(t, p, m)) return invalid();
      y = m / 12;
      m %= 12;
    }
    if (p != t.size()) return invalid();
    std::snprintf(buf, sizeof buf, "%c%02lld-%02lld", sign < 0 ? '-' : '+', static_cast<long long>(y),
                  static_cast<long long>(m));
    result(ctx, Value::text(buf));
    return;
  }
  static const char* const kUnits[] = {"DAY", "HOUR", "MINUTE", "SECOND"};
  int a = -1, b = -1;
  for (int k = 0; k < 4; ++k) {
    if (from == kUnits[k]) a = k;
    if (to == kUnits[k]) b = k;
  }
  if (a < 0 || b < a) return invalid();
  // the fields from the leading unit to the trailing one: D HH:MI:SS.F
  int64_t field[4] = {0, 0, 0, 0};
  double frac = 0;
  for (int k = a; k <= b; ++k) {
    if (k > a) {
      char sep = k == 1 ? ' ' : ':';
      if (p >= t.size() || t[p++] != sep) return invalid();
    }
    if (!digitsAt(t, p, field[k], k == a ? 9 : 2)) return invalid();
    static const int64_t kMax[4] = {0, 23, 59, 59};
    if (k > a && field[k] > kMax[k]) return invalid();
  }
  if (b == 3 && p < t.size() && t[p] == '.') {
    size_t start = ++p;
    int64_t f;
    if (!digitsAt(t, p, f)) return invalid();
    frac = static_cast<double>(f) / std::pow(10.0, static_cast<double>(p - start));
  }
  if (p != t.size()) return invalid();
  double total = field[0] * 86400.0 + field[1] * 3600.0 + field[2] * 60.0 + static_cast<double>(field[3]) + frac;
  int64_t whole = static_cast<int64_t>(total);
  int64_t micros = std::llround((total - static_cast<double>(whole)) * 1e6);
  std::snprintf(buf, sizeof buf, "%c%02lld %02lld:%02lld:%02lld.%06lld", sign < 0 ? '-' : '+',
                static_cast<long long>(whole / 86400), static_cast<long long>(whole / 3600 % 24),
                static_cast<long long>(whole / 60 % 60), static_cast<long long>(whole % 60),
                static_cast<long long>(micros));
  result(ctx, Value::text(buf));
}

// NUMTODSINTERVAL(n, 'DAY' | 'HOUR' | 'MINUTE' | 'SECOND') and NUMTOYMINTERVAL(n, 'YEAR' |
// 'MONTH'): the interval's text as the server shows it (nine digits of days or years, nine of a
// second's fraction); a fraction of a month goes.
template <bool DaySecond> void fnNumToInterval(ARGS) {
  (void)argc;
  Value v = arg(argv[0]), u = arg(argv[1]);
  double n;
  if (resultNull(ctx, v.isNull() || u.isNull()) || !number(ctx, v, n)) return;
  std::string unit = upper(trim(text(u, connOf(ctx))));
  double per = DaySecond ? (unit == "DAY" ? 86400 : unit == "HOUR" ? 3600 : unit == "MINUTE" ? 60 : unit == "SECOND")
                         : (unit == "YEAR" ? 12 : unit == "MONTH");
  if (per == 0) return error(ctx, ora(1760, "illegal argument for function"));
  double total = std::fabs(n) * per;
  // nine digits of days, or of years
  if (!(total < (DaySecond ? 86400 : 12) * 1e9)) return error(ctx, ora(1873));
  char buf[64];
  if (DaySecond) {
    int64_t whole = static_cast<int64_t>(total), nanos = std::llround((total - static_cast<double>(whole)) * 1e9);
    if (nanos >= 1000000000) ++whole, nanos = 0;
    std::snprintf(buf, sizeof buf, "%c%09lld %02lld:%02lld:%02lld.%09lld", n < 0 ? '-' : '+',
                  static_cast<long long>(whole / 86400), static_cast<long long>(whole / 3600 % 24),
                  static_cast<long long>(whole / 60 % 60), static_cast<long long>(whole % 60),
                  static_cast<long long>(nanos));
  } else {
    auto months = static_cast<long long>(total);
    std::snprintf(buf, sizeof buf, "%c%09lld-%02lld", n < 0 ? '-' : '+', months / 12, months % 12);
  }
  result(ctx, Value::text(buf));
}

// A date moved by an interval's text; false with e set when the day does not exist.
bool dateByInterval(const DateTime& d, const std::string& interval, bool sub, Value& r, OraError& e, bool& was) {
  int64_t months = 0;
  double seconds = 0;
  IntervalKind k = readInterval(interval, months, seconds);
  was = k != IntervalKind::None;
  if (k == IntervalKind::DaySecond) {
    return daysInRange(toDays(d) + (sub ? -seconds : seconds) / 86400.0, r, e);
  } else if (k == IntervalKind::YearMonth) {
    int64_t m = d.year * 12 + (d.month - 1) + (sub ? -months : months);
    if (m < 12 || m >= 10000 * 12) {
      e = ora(1841);
      return false;
    }
    DateTime x = d;
    x.year = static_cast<int>(m / 12);
    x.month = static_cast<int>(m % 12) + 1;
    if (x.day > daysIn(x.year, x.month)) {
      e = ora(1839);
      return false;
    }
    return dateInRange(x, r, e);
  }
  return true;
}

// ORA_TIMESTAMP(text): the literal TIMESTAMP 'YYYY-MM-DD HH24:MI:SS[.FF]', kept as a DATE (the
// fraction of a second goes).
void fnTimestamp(ARGS) {
  (void)argc;
  Connection& c = connOf(ctx);
  Value v = arg(argv[0]);
  if (resultNull(ctx, v.isNull())) return;
  std::string t = trim(text(v, c));
  size_t dot = t.find('.');
  std::string whole = dot == std::string::npos ? t : t.substr(0, dot);
  if (dot != std::string::npos && (dot + 1 == t.size() || t.find_first_not_of("0123456789", dot + 1) != std::string::npos)) {
    error(ctx, ora(1861));
    return;
  }
  DateTime d;
  OraError e;
  if (!parseDateFormat(whole, whole.size() > 10 ? "YYYY-MM-DD HH24:MI:SS" : "YYYY-MM-DD", d, e)) {
    error(ctx, e);
    return;
  }
  result(ctx, dateValue(d));
}

// ORA_RANGEKEY(v): the measure of a RANGE frame's key: a date in days, a number as it is.
void fnRangeKey(ARGS) {
  (void)argc;
  Value v = arg(argv[0]);
  DateTime d;
  if (isDate(v, d)) return result(ctx, Value::real(toDays(d)));
  sqlite3_result_value(ctx, argv[0]);
}

// The operators of arithmetic and concatenation on values, as the server applies them;
// each gives false with e set when it fails.
bool addSubValues(const Value& a, const Value& b, bool sub, Value& r, OraError& e) {
  if (a.isNull() || b.isNull()) {
    r = Value::null();
    return true;
  }
  DateTime da, db;
  bool ad = isDate(a, da), bd = isDate(b, db);
  if (ad && bd) {
    if (!sub) {
      e = ora(975, "date + date not allowed");
      return false;
    }
    r = numberValue(std::round((toDays(da) - toDays(db)) * 86400.0) / 86400.0);
    return true;
  }
  if ((ad || bd) && (ad ? b : a).kind == Value::Text) {
    bool was = false;
    if (!dateByInterval(ad ? da : db, (ad ? b : a).s, sub, r, e, was)) return false;
    if (was) {
      if (bd && sub) {
        e = ora(932, "inconsistent datatypes: expected DATE got INTERVAL");
        return false;
      }
      return true;
    }
  }
  if (ad || (bd && !sub)) {
    double n;
    if (!valueNumber(ad ? b : a, n, e)) return false;
    return daysInRange(toDays(ad ? da : db) + (sub ? -n : n), r, e);
  }
  if (bd) {
    e = ora(932, "inconsistent datatypes: expected NUMBER got DATE");
    return false;
  }
  if (a.kind == Value::Int && b.kind == Value::Int) {
    int64_t i;
    if (!(sub ? __builtin_sub_overflow(a.i, b.i, &i) : __builtin_add_overflow(a.i, b.i, &i))) {
      r = Value::integer(i);
      return true;
    }
  }
  double x, y;
  if (!valueNumber(a, x, e) || !valueNumber(b, y, e)) return false;
  return finiteNumber(sub ? x - y : x + y, r, e);
}

bool mulDivValues(const Value& a, const Value& b, bool div, Value& r, OraError& e) {
  if (a.isNull() || b.isNull()) {
    r = Value::null();
    return true;
  }
  DateTime d;
  if (isDate(a, d) || isDate(b, d)) {
    e = ora(932, "inconsistent datatypes: expected NUMBER got DATE");
    return false;
  }
  if (!div && a.kind == Value::Int && b.kind == Value::Int) {
    int64_t i;
    if (!__builtin_mul_overflow(a.i, b.i, &i)) {
      r = Value::integer(i);
      return true;
    }
  }
  double x, y;
  if (!valueNumber(a, x, e) || !valueNumber(b, y, e)) return false;
  if (div && y == 0) {
    e = ora(1476);
    return false;
  }
  return finiteNumber(div ? x / y : x * y, r, e);
}

// a op b for one operator of a chain: + - * / or | (concatenation).
bool applyOperator(char op, const Value& a, const Value& b, Value& r, Connection& c, OraError& e) {
  switch (op) {
    case '+':
    case '-': return addSubValues(a, b, op == '-', r, e);
    case '*':
    case '/': return mulDivValues(a, b, op == '/', r, e);
    case '|': r = Value::text(anyText(a, c) + anyText(b, c)); return true;
    default: e = ora(600, "internal error code, arguments: [liteoci], [chain operator]"); return false;
  }
}

// ORA_ADD, ORA_SUB, ORA_MUL, ORA_DIV, ORA_CAT and CONCAT: a op b.
template <char Op> void fnBinary(ARGS) {
  (void)argc;
  Value r;
  OraError e;
  if (applyOperator(Op, arg(argv[0]), arg(argv[1]), r, connOf(ctx), e)) result(ctx, r);
  else error(ctx, e);
}

// A chain a op b op c ... evaluated left to right, each step as the binary function would
// take it (an empty text between steps is NULL). A text being concatenated grows in place, so
// that a long chain takes linear time.
void foldChain(sqlite3_context* ctx, const std::string& ops, const std::vector<Value>& operands) {
  if (operands.size() != ops.size() + 1) {
    error(ctx, ora(909));
    return;
  }
  Connection& c = connOf(ctx);
  Value acc = operands[0];
  bool joined = false;  // acc is the text of a concatenation
  OraError e;
  for (size_t k = 0; k < ops.size(); ++k) {
    const Value& b = operands[k + 1];
    if (ops[k] == '|' && joined) {
      acc.s += anyText(b, c);
    } else {
      Value r;
      if (!applyOperator(ops[k], acc, b, r, c, e)) {
        error(ctx, e);
        return;
      }
      acc = std::move(r);
    }
    joined = ops[k] == '|';
    if (acc.kind == Value::Text && acc.s.empty()) {
      acc = Value::null();
      joined = false;
    }
  }
  result(ctx, acc);
}

// ORA_CHAIN(operators, operand, ...)
void fnChain(ARGS) {
  std::vector<Value> operands;
  operands.reserve(static_cast<size_t>(argc));
  for (int i = 1; i < argc; ++i) operands.push_back(arg(argv[i]));
  foldChain(ctx, text(arg(argv[0]), connOf(ctx)), operands);
}

// ORA_LIST(value, ...): the values in one blob, each a kind byte and its bytes;
// ORA_LISTS(list, ...) joins lists; ORA_CHAINL(operators, list, ...) folds their values.
void putList(std::string& out, sqlite3_value* v) {
  auto put = [&](char kind, const void* p, size_t n, bool counted) {
    out += kind;
    if (counted) {
      uint32_t len = static_cast<uint32_t>(n);
      out.append(reinterpret_cast<const char*>(&len), sizeof len);
    }
    out.append(static_cast<const char*>(p), n);
  };
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: {
      int64_t i = sqlite3_value_int64(v);
      put('I', &i, sizeof i, false);
      break;
    }
    case SQLITE_FLOAT: {
      double r = sqlite3_value_double(v);
      put('R', &r, sizeof r, false);
      break;
    }
    case SQLITE_TEXT: {
      const unsigned char* p = sqlite3_value_text(v);
      put('T', p, static_cast<size_t>(sqlite3_value_bytes(v)), true);
      break;
    }
    case SQLITE_BLOB: {
      const void* p = sqlite3_value_blob(v);
      put('B', p ? p : "", static_cast<size_t>(sqlite3_value_bytes(v)), true);
      break;
    }
    default: out += 'N'; break;
  }
}

void fnList(ARGS) {
  std::string out;
  for (int i = 0; i < argc; ++i) putList(out, argv[i]);
  sqlite3_result_blob(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

void fnLists(ARGS) {
  std::string out;
  for (int i = 0; i < argc; ++i)
    out.append(static_cast<const char*>(sqlite3_value_blob(argv[i]) ? sqlite3_value_blob(argv[i]) : ""),
               static_cast<size_t>(sqlite3_value_bytes(argv[i])));
  sqlite3_result_blob(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

void fnChainLists(ARGS) {
  std::vector<Value> operands;
  for (int i = 1; i < argc; ++i) {
    const char* p = static_cast<const char*>(sqlite3_value_blob(argv[i]));
    size_t n = static_cast<size_t>(sqlite3_value_bytes(argv[i]));
    for (size_t at = 0; p && at < n;) {
      char kind = p[at++];
      uint32_t len = 0;
      if (kind == 'T' || kind == 'B') {
        if (n - at >= sizeof len) std::memcpy(&len, p + at, sizeof len);
        at += sizeof len;
      }
      size_t need = kind == 'I' || kind == 'R' ? 8 : kind == 'T' || kind == 'B' ? len : 0;
      if (at > n || n - at < need) {  // not a list this library made
        error(ctx, ora(932, "inconsistent datatypes: expected a list of operands"));
        return;
      }
      if (kind == 'I' || kind == 'R') {
        int64_t i64 = 0;
        double r = 0;
        std::memcpy(kind == 'I' ? static_cast<void*>(&i64) : static_cast<void*>(&r), p + at, 8);
        at += 8;
        operands.push_back(kind == 'I' ? Value::integer(i64) : Value::real(r));
      } else if (kind == 'T' || kind == 'B') {
        std::string bytes(p + at, len);
        at += len;
        operands.push_back(kind == 'T' ? Value::text(std::move(bytes)) : Value::blob(std::move(bytes)));
      } else {
        operands.push_back(Value::null());
      }
    }
  }
  foldChain(ctx, text(arg(argv[0]), connOf(ctx)), operands);
}

void fnHexToRaw(ARGS) {
  (void)argc;
  Connection& c = connOf(ctx);
  Value v = arg(argv[0]);
  if (resultNull(ctx, v.isNull())) return;
  if (v.kind == Value::Blob) {
    result(ctx, v);
    return;
  }
  std::string h = text(v, c), out;
  auto digit = [](char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
  };
  if (h.size() % 2) h = "0" + h;
  for (size_t i = 0; i < h.size(); i += 2) {
    int hi = digit(h[i]), lo = digit(h[i + 1]);
    if (hi < 0 || lo < 0) {
      error(ctx, ora(1465, "invalid hex number"));
      return;
    }
    out += static_cast<char>(hi * 16 + lo);
  }
  result(ctx, out.empty() ? Value::null() : Value::blob(out));
}

void fnRawToHex(ARGS) {
  (void)argc;
  Connection& c = connOf(ctx);
  Value v = arg(argv[0]);
  if (resultNull(ctx, v.isNull())) return;
  std::string b = v.kind == Value::Blob ? v.s : text(v, c), out;
  static const char* const kHex = "0123456789ABCDEF";
  for (unsigned char ch : b) {
    out += kHex[ch >> 4];
    out += kHex[ch & 15];
  }
  result(ctx, Value::text(out));
}

// ORA_RNLIMIT(op, x): how many rows "ROWNUM op x" lets through, as a LIMIT.
void fnRownumLimit(ARGS) {
  (void)argc;
  Connection& c = connOf(ctx);
  std::string op = text(arg(argv[0]), c);
  Value v = arg(argv[1]);
  if (v.isNull()) {  // a comparison with NULL is never true
    sqlite3_result_int64(ctx, 0);
    return;
  }
  double x;
  if (!number(ctx, v, x)) return;
  const int64_t all = INT64_MAX;
  auto clamp = [&](double d) { return d <= 0 ? int64_t{0} : d >= 9e18 ? all : static_cast<int64_t>(d); };
  int64_t r;
  if (op == "<=") r = clamp(std::floor(x));
  else if (op == "<") r = clamp(std::ceil(x) - 1);
  else if (op == "=") r = x == 1 ? 1 : 0;
  else if (op == ">") r = x < 1 ? all : 0;
  else if (op == ">=") r = x <= 1 ? all : 0;
  else r = x >= 1 && x == std::floor(x) ? clamp(x - 1) : all;  // <>: numbering stops at x
  sqlite3_result_int64(ctx, r);
}

// ORA_FIT(value, declared type, "OWNER"."TABLE"."COLUMN"): what a sized column keeps.
// A number rounded to the scale of NUMBER(p,s), or ORA-01438 past its precision.
bool fitNumber(sqlite3_context* ctx, const Value& v, const ColumnDesc& col, Value& out) {
  int p = col.precision, sc = col.scale;
  double limit = std::pow(10.0, p - sc);
  if (v.kind == Value::Int && sc >= 0) {
    if (static_cast<long double>(v.i < 0 ? -static_cast<long double>(v.i) : v.i) >= static_cast<long double>(limit)) {
      error(ctx, ora(1438));
      return false;
    }
    out = v;
    return true;
  }
  double x;
  if (!number(ctx, v, x)) return false;
  // decimal rounding of a binary value: 1.005 is meant, though the double lies just below it
  double f = std::pow(10.0, sc), y = x * f;
  double r = std::round(y + std::copysign(4 * DBL_EPSILON * std::fabs(y), y)) / f;
  if (std::fabs(r) >= limit) {
    error(ctx, ora(1438));
    return false;
  }
  out = numberValue(r);
  return true;
}

void fnFit(ARGS) {
  (void)argc;
  Connection& c = connOf(ctx);
  Value v = arg(argv[0]);
  if (resultNull(ctx, v.isNull())) return;
  ColumnDesc col;
  parseDeclType(text(arg(argv[1]), c), col);
  std::string label = text(arg(argv[2]), c);
  auto tooLarge = [&](size_t actual, size_t maximum) {
    error(ctx, ora(12899, "value too large for column " + label + " (actual: " + std::to_string(actual) +
                              ", maximum: " + std::to_string(maximum) + ")"));
  };
  if (col.type == SQLT_CHR || col.type == SQLT_AFC) {
    std::string s = text(v, c);
    if (s.size() > col.size) return tooLarge(s.size(), col.size);
    // A fixed CHAR(n) keeps its values blank-padded to n, as the server does.
    if (col.type == SQLT_AFC && s.size() < col.size) {
      s.append(col.size - s.size(), ' ');
      sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
      return;
    }
    result(ctx, v);
    return;
  }
  if (col.type == SQLT_BIN) {
    if (v.s.size() > col.size && v.kind == Value::Blob) return tooLarge(v.s.size(), col.size);
    result(ctx, v);
    return;
  }
  if (col.type == SQLT_NUM && col.precision > 0 && col.scale != -127) {
    Value r;
    if (fitNumber(ctx, v, col, r)) result(ctx, r);
    return;
  }
  if (col.type == SQLT_NUM && v.kind == Value::Text) {  // text into NUMBER: a number or ORA-01722
    double x;
    if (!number(ctx, v, x)) return;
    result(ctx, numberValue(x));
    return;
  }
  result(ctx, v);
}


// CAST(x AS type) for dates, numbers and text: text becomes a DATE by the session's format and
// a DATE text by it; numbers round to the scale (ORA-01438 past the precision); text longer
// than the length is ORA-25137, never cut; a DATE is no number, nor a number a DATE (ORA-00932).
// A TIMESTAMP is held as a DATE.
void fnCast(ARGS) {
  (void)argc;
  Connection& c = connOf(ctx);
  Value v = arg(argv[0]);
  if (resultNull(ctx, v.isNull())) return;
  std::string type = text(arg(argv[1]), c);
  ColumnDesc col;
  parseDeclType(type, col);
  if (type.rfind("BINARY_", 0) == 0) col.type = SQLT_NUM, col.precision = 0, col.scale = -127;
  // only the stored form with its time is a DATE: '2024-05-06' is text to convert
  DateTime d;
  bool date = v.kind == Value::Text && v.s.size() == 19 && storedDateByPosition(v.s.data(), v.s.size(), d);
  if (col.isDate) {
    OraError e;
    if (date) result(ctx, dateValue(d));
    else if (v.kind != Value::Text) error(ctx, ora(932, "inconsistent datatypes: expected DATE got NUMBER"));
    else if (parseDateFormat(v.s, c.dateFormat, d, e, c.dateLanguage)) result(ctx, dateValue(d));
    else error(ctx, e);
    return;
  }
  if (col.type == SQLT_NUM) {
    if (date) {
      error(ctx, ora(932, "inconsistent datatypes: expected NUMBER got DATE"));
      return;
    }
    double x;
    if (v.kind == Value::Text || v.kind == Value::Blob) {
      if (!number(ctx, v, x)) return;
      v = numberValue(x);
    }
    Value r = v;
    if (col.precision > 0 && col.scale != -127 && !fitNumber(ctx, v, col, r)) return;
    result(ctx, r);
    return;
  }
  std::string out = date ? dateText(d, c) : text(v, c);
  if ((col.type == SQLT_CHR || col.type == SQLT_AFC) && out.size() > col.size) {
    error(ctx, ora(25137));
    return;
  }
  if (col.type == SQLT_AFC) out.resize(col.size, ' ');
  result(ctx, Value::text(out));
}

void fnToDate(ARGS) {
  Connection& c = connOf(ctx);
  Value v = arg(argv[0]);
  if (resultNull(ctx, v.isNull())) return;
  DateTime d;
  if (argc < 2 && isDate(v, d)) {
    result(ctx, dateValue(d));
    return;
  }
  if (v.kind != Value::Text) {
    if (argc < 2) {
      error(ctx, ora(932, "inconsistent datatypes: expected DATE got NUMBER"));
      return;
    }
    v = Value::text(text(v, c));
  }
  std::string fmt = argc >= 2 ? text(arg(argv[1]), c) : c.dateFormat;
  OraError e;
  NlsArgs nls;
  if (argc >= 3 && sqlite3_value_type(argv[2]) != SQLITE_NULL && !readNlsArgs(text(arg(argv[2]), c), true, nls, e)) {
    error(ctx, e);
    return;
  }
  if (parseDateFormat(v.s, fmt, d, e, nls.hasLanguage ? nls.language : c.dateLanguage)) {
    result(ctx, dateValue(d));
    return;
  }
  // Values already in the stored form pass (the library's own date text).
  if (argc < 2 && storedToDate(v.s, d)) {
    result(ctx, dateValue(d));
    return;
  }
  error(ctx, e);
}

// A text literal of the statement read as a DATE: only by the session's format, as the
// server reads it (the library's own stored form is no exception here).
void fnLiteralDate(ARGS) {
  (void)argc;
  Connection& c = connOf(ctx);
  Value v = arg(argv[0]);
  if (resultNull(ctx, v.isNull())) return;
  DateTime d;
  OraError e;
  if (parseDateFormat(text(v, c), c.dateFormat, d, e, c.dateLanguage)) result(ctx, dateValue(d));
  else error(ctx, e);
}

// A number's format (second argument) and NLS settings (third) of TO_CHAR and TO_NUMBER; false
// when one is refused, the error given.
bool numberFormatArgs(sqlite3_context* ctx, int argc, sqlite3_value** argv, Connection& c, std::string& fmt,
                      NlsArgs& nls) {
  fmt = text(arg(argv[1]), c);
  OraError e;
  if (!checkNumberFormat(fmt, e) ||
      (argc >= 3 && sqlite3_value_type(argv[2]) != SQLITE_NULL && !readNlsArgs(text(arg(argv[2]), c), false, nls, e))) {
    error(ctx, e);
    return false;
  }
  return true;
}

void fnToChar(ARGS) {
  Connection& c = connOf(ctx);
  Value v = arg(argv[0]);
  if (resultNull(ctx, v.isNull())) return;
  DateTime d;
  if (isDate(v, d)) {
    if (argc < 2) {
      result(ctx, Value::text(dateText(d, c)));
      return;
    }
    std::string out;
    OraError e;
    NlsArgs nls;
    if (argc >= 3 && sqlite3_value_type(argv[2]) != SQLITE_NULL && !readNlsArgs(text(arg(argv[2]), c), true, nls, e)) {
      error(ctx, e);
      return;
    }
    if (formatDateChecked(d, text(arg(argv[1]), c), out, e, nls.hasLanguage ? nls.language : c.dateLanguage))
      result(ctx, Value::text(out));
    else error(ctx, e);
    return;
  }
  if (argc >= 2 && (v.kind == Value::Int || v.kind == Value::Real || v.kind == Value::Text)) {
    double x;
    if (v.kind == Value::Text ? !number(ctx, v, x) : false) return;
    if (v.kind != Value::Text) x = v.kind == Value::Int ? static_cast<double>(v.i) : v.r;
    std::string fmt;
    NlsArgs nls;
    if (!numberFormatArgs(ctx, argc, argv, c, fmt, nls)) return;
    bool ok;
    std::string out = formatNumber(x, fmt, ok);
    // D and G write the characters the NLS argument names
    std::string f = upper(fmt);
    if (ok && f.find('D') != std::string::npos && nls.decimal != '.') {
      size_t at = out.rfind('.');
      if (at != std::string::npos) out[at] = '\x01';
    }
    if (ok && f.find('G') != std::string::npos)
      for (char& ch : out)
        if (ch == ',') ch = nls.group;
    for (char& ch : out)
      if (ch == '\x01') ch = nls.decimal;
    result(ctx, Value::text(out));
    return;
  }
  if (v.kind == Value::Int || v.kind == Value::Real) {
    result(ctx, Value::text(v.kind == Value::Int ? std::to_string(v.i) : numberText(v.r)));
    return;
  }
  result(ctx, Value::text(text(v, c)));
}

void fnToNumber(ARGS) {
  Value v = arg(argv[0]);
  if (resultNull(ctx, v.isNull())) return;
  if (argc >= 2) {
    Connection& c = connOf(ctx);
    if (resultNull(ctx, sqlite3_value_type(argv[1]) == SQLITE_NULL)) return;
    std::string fmt;
    NlsArgs nls;
    if (!numberFormatArgs(ctx, argc, argv, c, fmt, nls)) return;
    OraError e;
    double x;
    if (v.kind == Value::Int || v.kind == Value::Real) v = Value::text(text(v, c));
    if (!numberByModel(v.kind == Value::Text ? v.s : text(v, c), fmt, nls, x, e)) {
      error(ctx, e);
      return;
    }
    result(ctx, numberValue(x));
    return;
  }
  double x;
  if (!number(ctx, v, x)) return;
  result(ctx, numberValue(x));
}

// TRUNC and ROUND of a date by a format model's unit. ROUND takes the next unit from its
// middle on: noon for days, the 16th for months, July for years, Thursday noon for weeks.
DateTime truncDate(const DateTime& d, const std::string& fmtIn, bool round, bool& ok) {
  std::string f = upper(fmtIn);
  ok = true;
  DateTime r = d;
  r.hour = r.minute = r.second = 0;
  double at = toDays(d);
  int64_t day = daysFromCivil(d.year, d.month, d.day);
  // from a start (in days) a unit of the given length: the start, or the next one past half
  auto byDays = [&](int64_t start, double length) {
    double s = static_cast<double>(start);
    return fromDays(round && at - s >= length / 2 ? s + length : s);
  };
  auto yearStart = [&](int y) {
    DateTime x;
    x.year = y;
    return x;
  };
  // Monday of ISO week 1 of a year: the week that holds 4 January
  auto isoYearStart = [&](int y) {
    int64_t jan4 = daysFromCivil(y, 1, 4);
    int wd = static_cast<int>(((jan4 % 7) + 10) % 7);  // 0 = Monday
    return jan4 - wd;
  };
  if (f.empty() || f == "DD" || f == "DDD" || f == "J") {
    r = byDays(day, 1);
  } else if (f == "MM" || f == "MON" || f == "MONTH" || f == "RM") {
    r.day = 1;
    if (round && d.day >= 16) {
      r.month = r.month == 12 ? 1 : r.month + 1;
      if (r.month == 1) ++r.year;
    }
  } else if (f == "YYYY" || f == "YEAR" || f == "YY" || f == "Y" || f == "YYY" || f == "SYYYY" || f == "RRRR" ||
             f == "RR" || f == "SYEAR" || f == "Y,YYY") {
    r = yearStart(d.year + (round && d.month >= 7 ? 1 : 0));
  } else if (f == "IYYY" || f == "IYY" || f == "IY" || f == "I") {
    int y = day >= isoYearStart(d.year + 1) ? d.year + 1 : day < isoYearStart(d.year) ? d.year - 1 : d.year;
    int64_t start = isoYearStart(y);
    r = byDays(start, static_cast<double>(isoYearStart(y + 1) - start));
  } else if (f == "Q") {
    r.month = (d.month - 1) / 3 * 3 + 1;
    r.day = 1;
    if (round && (d.month > r.month + 1 || (d.month == r.month + 1 && d.day >= 16))) {
      r.month += 3;
      if (r.month > 12) {
        r.month -= 12;
        ++r.year;
      }
    }
  } else if (f == "CC" || f == "SCC") {
    int c = (d.year - 1) / 100;
    r = yearStart(c * 100 + 1 + (round && (d.year - 1) % 100 >= 50 ? 100 : 0));
  } else if (f == "IW") {
    int wd = static_cast<int>(((day % 7) + 10) % 7);  // 0 = Monday
    r = byDays(day - wd, 7);
  } else if (f == "WW") {
    int64_t jan1 = daysFromCivil(d.year, 1, 1);
    r = byDays(jan1 + (day - jan1) / 7 * 7, 7);
  } else if (f == "W") {
    int64_t first = daysFromCivil(d.year, d.month, 1);
    r = byDays(first + (day - first) / 7 * 7, 7);
  } else if (f == "D" || f == "DY" || f == "DAY") {
    int wd = static_cast<int>(((day % 7) + 11) % 7);  // 0 = Sunday
    r = byDays(day - wd, 7);
  } else if (f == "HH" || f == "HH24" || f == "HH12") {
    r = d;
    r.minute = r.second = 0;
    if (round && d.minute >= 30) r = fromDays(toDays(r) + 1.0 / 24);
  } else if (f == "MI") {
    r = d;
    r.second = 0;
    if (round && d.second >= 30) r = fromDays(toDays(r) + 1.0 / 1440);
  } else {
    ok = false;
  }
  return r;
}

void truncRound(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool round) {
  Connection& c = connOf(ctx);
  Value v = arg(argv[0]);
  if (resultNull(ctx, v.isNull() || (argc >= 2 && sqlite3_value_type(argv[1]) == SQLITE_NULL))) return;
  DateTime d;
  if (isDate(v, d)) {
    bool ok;
    DateTime r = truncDate(d, argc >= 2 ? text(arg(argv[1]), c) : "", round, ok);
    if (!ok) {
      error(ctx, ora(1898, "too many precision specifiers"));
      return;
    }
    dateResult(ctx, r);
    return;
  }
  double x, places = 0;
  if (!number(ctx, v, x)) return;
  if (argc >= 2 && !number(ctx, arg(argv[1]), places)) return;
  double p = std::pow(10.0, std::trunc(places));
  double y = x * p;
  // round half away from zero; nudge for binary representation (2.675 -> 2.68)
  y = round ? (y >= 0 ? std::floor(y + 0.5 + 1e-9) : std::ceil(y - 0.5 - 1e-9)) : std::trunc(y + (y >= 0 ? 1e-9 : -1e-9));
  result(ctx, numberValue(y / p));
}

void fnTrunc(ARGS) { truncRound(ctx, argc, argv, false); }
void fnRound(ARGS) { truncRound(ctx, argc, argv, true); }

bool dateArg(sqlite3_context* ctx, sqlite3_value* v, DateTime& d, bool& isNull) {
  Value x = arg(v);
  isNull = x.isNull();
  if (isNull) return false;
  OraError e;
  if (valueDate(x, &connOf(ctx), d, e)) return true;
  error(ctx, e);
  return false;
}

void fnAddMonths(ARGS) {
  (void)argc;
  DateTime d;
  bool null;
  double n;
  if (!dateArg(ctx, argv[0], d, null)) {
    if (null) sqlite3_result_null(ctx);
    return;
  }
  if (resultNull(ctx, sqlite3_value_type(argv[1]) == SQLITE_NULL)) return;
  if (!number(ctx, arg(argv[1]), n)) return;
  if (!(std::fabs(n) < 12 * 10000)) return error(ctx, ora(1841));
  bool last = d.day == daysIn(d.year, d.month);
  int total = d.year * 12 + (d.month - 1) + static_cast<int>(std::trunc(n));
  if (total < 12 || total >= 12 * 10000) return error(ctx, ora(1841));
  d.year = total / 12;
  d.month = total % 12 + 1;
  int dim = daysIn(d.year, d.month);
  if (last || d.day > dim) d.day = dim;
  dateResult(ctx, d);
}

void fnMonthsBetween(ARGS) {
  (void)argc;
  DateTime a, b;
  bool n1, n2;
  if (!dateArg(ctx, argv[0], a, n1) || !dateArg(ctx, argv[1], b, n2)) {
    if (n1 || n2) sqlite3_result_null(ctx);
    return;
  }
  double months = (a.year - b.year) * 12 + (a.month - b.month);
  bool lastA = a.day == daysIn(a.year, a.month), lastB = b.day == daysIn(b.year, b.month);
  if (a.day == b.day || (lastA && lastB)) {
    result(ctx, numberValue(months));
    return;
  }
  double fa = a.day + (a.hour * 3600 + a.minute * 60 + a.second) / 86400.0;
  double fb = b.day + (b.hour * 3600 + b.minute * 60 + b.second) / 86400.0;
  result(ctx, Value::real(months + (fa - fb) / 31.0));
}

void fnLastDay(ARGS) {
  (void)argc;
  DateTime d;
  bool null;
  if (!dateArg(ctx, argv[0], d, null)) {
    if (null) sqlite3_result_null(ctx);
    return;
  }
  d.day = daysIn(d.year, d.month);
  result(ctx, dateValue(d));
}

// NEXT_DAY(d, day): the first such weekday after d, at d's time of day. The day is an English
// name or any text that begins with its three-letter abbreviation, in any case.
void fnNextDay(ARGS) {
  (void)argc;
  DateTime d;
  bool null;
  if (!dateArg(ctx, argv[0], d, null)) {
    if (null) sqlite3_result_null(ctx);
    return;
  }
  if (resultNull(ctx, sqlite3_value_type(argv[1]) == SQLITE_NULL)) return;
  std::string name = upper(text(arg(argv[1]), connOf(ctx)));
  static const char* const kDays[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
  int want = -1;
  for (int k = 0; k < 7 && name.size() >= 3; ++k)
    if (name.compare(0, 3, kDays[k]) == 0) want = k;
  if (want < 0) {
    error(ctx, ora(1846, "not a valid day of the week"));
    return;
  }
  int64_t z = daysFromCivil(d.year, d.month, d.day);
  int weekday = static_cast<int>(((z % 7) + 11) % 7);  // 0 = Sunday
  int ahead = (want - weekday + 7) % 7;
  civilFromDays(z + (ahead ? ahead : 7), d.year, d.month, d.day);
  dateResult(ctx, d);
}

// EXTRACT(field FROM d): a DATE has a year, a month and a day; the time fields
// belong to timestamps, as the server says.
void fnExtract(ARGS) {
  (void)argc;
  std::string field = upper(text(arg(argv[0]), connOf(ctx)));
  DateTime d;
  bool null;
  // a third argument marks a TIMESTAMP source, which also has a time of day
  bool time = argc > 2 && (field == "HOUR" || field == "MINUTE" || field == "SECOND");
  if (field != "YEAR" && field != "MONTH" && field != "DAY" && !time) {
    error(ctx, ora(30076, "invalid extract field for extract source"));
    return;
  }
  if (!dateArg(ctx, argv[1], d, null)) {
    if (null) sqlite3_result_null(ctx);
    return;
  }
  int v = field == "YEAR" ? d.year : field == "MONTH" ? d.month : field == "DAY" ? d.day
          : field == "HOUR" ? d.hour : field == "MINUTE" ? d.minute : d.second;
  result(ctx, Value::integer(v));
}

void fnNvl(ARGS) {
  (void)argc;
  sqlite3_result_value(ctx, sqlite3_value_type(argv[0]) != SQLITE_NULL ? argv[0] : argv[1]);
}

void fnNvl2(ARGS) {
  (void)argc;
  sqlite3_result_value(ctx, sqlite3_value_type(argv[0]) != SQLITE_NULL ? argv[1] : argv[2]);
}

// DECODE, GREATEST and LEAST compare every value as the type of the first: text converts to
// a date by the session's format, or to a number (ORA-01722 when it is none).
bool likeFirst(sqlite3_context* ctx, const Value& first, Value& v) {
  DateTime d;
  if (v.kind != Value::Text || v.isNull()) return true;
  if (isDate(first, d) && !isDate(v, d)) {
    OraError e;
    if (!parseDateFormat(v.s, connOf(ctx).dateFormat, d, e, connOf(ctx).dateLanguage)) {
      error(ctx, e);
      return false;
    }
    v = dateValue(d);
    return true;
  }
  if (first.kind == Value::Int || first.kind == Value::Real) {
    double x;
    if (!number(ctx, v, x)) return false;
    v = numberValue(x);
  }
  return true;
}

// v as the type of first: likeFirst, and where first is text, a number or a date as TO_CHAR
// writes it.
bool asFirstType(sqlite3_context* ctx, const Value& first, Value& v) {
  if (first.isNull() || v.isNull()) return true;
  DateTime d;
  if (first.kind == Value::Text && !isDate(first, d)) {
    if (v.kind != Value::Blob) v = Value::text(anyText(v, connOf(ctx)));
    return true;
  }
  return likeFirst(ctx, first, v);
}

// The argument DECODE answers with: the result after the first search value equal to the
// expression (two NULLs are equal), else the default; argc when there is none, -1 on an error.
int decodeChoice(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc < 3) {
    error(ctx, ora(938, "not enough arguments for function"));
    return -1;
  }
  // The expression and every search compare as the type of the first search: a number (text
  // converts, or ORA-01722), a date, or text (a number or a date reads as TO_CHAR writes it).
  Value e = arg(argv[0]), first = arg(argv[1]);
  auto asFirst = [&](Value& v) { return asFirstType(ctx, first, v); };
  if (!asFirst(e)) return -1;
  int i = 1;
  for (; i + 1 < argc; i += 2) {
    Value s = arg(argv[i]);
    if (!e.isNull() && !(first.isNull() ? likeFirst(ctx, e, s) : asFirst(s))) return -1;
    if ((e.isNull() && s.isNull()) || (!e.isNull() && !s.isNull() && compare(e, s) == 0)) return i + 1;
  }
  return i;
}

void fnDecode(ARGS) {
  int at = decodeChoice(ctx, argc, argv);
  if (at < 0) return;
  if (at < argc) sqlite3_result_value(ctx, argv[at]);
  else sqlite3_result_null(ctx);
}

// DECODE whose results take the type of its first: a number (text converts, or ORA-01722)
// or text (a number reads as TO_CHAR writes it).
template <char Kind> void fnDecodeAs(ARGS) {
  int at = decodeChoice(ctx, argc, argv);
  if (at < 0) return;
  if (at >= argc) {
    sqlite3_result_null(ctx);
    return;
  }
  Value r = arg(argv[at]);
  if (Kind == 'N' && r.kind == Value::Text) {
    double x;
    if (!number(ctx, r, x)) return;
    result(ctx, numberValue(x));
  } else if (Kind == 'C' && (r.kind == Value::Int || r.kind == Value::Real)) {
    result(ctx, Value::text(r.kind == Value::Int ? std::to_string(r.i) : numberText(r.r)));
  } else if (Kind == 'C' && r.kind == Value::Text) {
    result(ctx, Value::text(anyText(r, connOf(ctx))));  // a date by the session's format
  } else {
    sqlite3_result_value(ctx, argv[at]);
  }
}

void greatestLeast(sqlite3_context* ctx, int argc, sqlite3_value** argv, int sign) {
  Value best, first;
  for (int i = 0; i < argc; ++i) {
    Value v = arg(argv[i]);
    if (resultNull(ctx, v.isNull())) return;
    if (i == 0) first = v;
    else if (!asFirstType(ctx, first, v)) return;
    if (i == 0 || compare(v, best) * sign > 0) best = v;
  }
  if (argc > 0) result(ctx, best);
  else sqlite3_result_null(ctx);
}
void fnGreatest(ARGS) { greatestLeast(ctx, argc, argv, 1); }
void fnLeast(ARGS) { greatestLeast(ctx, argc, argv, -1); }

bool textArgs(sqlite3_context* ctx, int argc, sqlite3_value** argv, int required, std::vector<Value>& out) {
  out.clear();
  for (int i = 0; i < argc; ++i) {
    out.push_back(arg(argv[i]));
    if (resultNull(ctx, i < required && out.back().isNull())) return false;
  }
  return true;
}

void fnSubstr(ARGS) {
  std::vector<Value> a;
  if (!textArgs(ctx, argc, argv, argc, a)) return;
  Connection& c = connOf(ctx);
  std::string s = anyText(a[0], c);
  double p, l = -1;
  if (!number(ctx, a[1], p)) return;
  if (argc >= 3 && !number(ctx, a[2], l)) return;
  int64_t n = static_cast<int64_t>(s.size());
  int64_t start = static_cast<int64_t>(std::trunc(p));
  if (start == 0) start = 1;
  if (start < 0) start = n + start + 1;
  if (resultNull(ctx, start < 1 || start > n || (argc >= 3 && l < 1))) return;
  int64_t len = argc >= 3 ? static_cast<int64_t>(std::trunc(l)) : n;
  result(ctx, Value::text(s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(std::min(len, n - start + 1)))));
}

void fnInstr(ARGS) {
  std::vector<Value> a;
  if (!textArgs(ctx, argc, argv, argc, a)) return;
  Connection& c = connOf(ctx);
  std::string s = anyText(a[0], c), sub = anyText(a[1], c);
  double p = 1, occ = 1;
  if (argc >= 3 && !number(ctx, a[2], p)) return;
  if (argc >= 4 && !number(ctx, a[3], occ)) return;
  int64_t start = static_cast<int64_t>(p), want = static_cast<int64_t>(occ);
  if (want < 1) {
    error(ctx, ora(1428, "argument '" + std::to_string(want) + "' is out of range"));
    return;
  }
  int64_t n = static_cast<int64_t>(s.size());
  if (start == 0 || sub.empty()) {
    result(ctx, Value::integer(0));
    return;
  }
  int64_t found = 0;
  if (start > 0) {
    size_t pos = static_cast<size_t>(start - 1);
    while (pos <= s.size()) {
      size_t f = s.find(sub, pos);
      if (f == std::string::npos) break;
      if (++found == want) {
        result(ctx, Value::integer(static_cast<int64_t>(f) + 1));
        return;
      }
      pos = f + 1;
    }
  } else {
    int64_t pos = n + start;  // backwards from here
    while (pos >= 0) {
      size_t f = s.rfind(sub, static_cast<size_t>(pos));
      if (f == std::string::npos) break;
      if (++found == want) {
        result(ctx, Value::integer(static_cast<int64_t>(f) + 1));
        return;
      }
      pos = static_cast<int64_t>(f) - 1;
    }
  }
  result(ctx, Value::integer(0));
}

void pad(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool left) {
  std::vector<Value> a;
  if (!textArgs(ctx, argc, argv, argc, a)) return;
  Connection& c = connOf(ctx);
  std::string s = anyText(a[0], c), p = argc >= 3 ? anyText(a[2], c) : " ";
  double nd;
  if (!number(ctx, a[1], nd)) return;
  int64_t n = static_cast<int64_t>(nd);
  if (resultNull(ctx, n <= 0 || p.empty())) return;
  size_t want = static_cast<size_t>(std::min<int64_t>(n, 32767));
  if (s.size() >= want) {
    result(ctx, Value::text(s.substr(0, want)));
    return;
  }
  std::string fill;
  while (fill.size() < want - s.size()) fill += p;
  fill.resize(want - s.size());
  result(ctx, Value::text(left ? fill + s : s + fill));
}
void fnLpad(ARGS) { pad(ctx, argc, argv, true); }
void fnRpad(ARGS) { pad(ctx, argc, argv, false); }

void trimSet(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool left, bool right) {
  std::vector<Value> a;
  if (!textArgs(ctx, argc, argv, argc, a)) return;
  Connection& c = connOf(ctx);
  std::string s = anyText(a[0], c), set = argc >= 2 ? anyText(a[1], c) : " ";
  size_t b = 0, e = s.size();
  if (left)
    while (b < e && set.find(s[b]) != std::string::npos) ++b;
  if (right)
    while (e > b && set.find(s[e - 1]) != std::string::npos) --e;
  result(ctx, Value::text(s.substr(b, e - b)));
}
void fnLtrim(ARGS) { trimSet(ctx, argc, argv, true, false); }
void fnRtrim(ARGS) { trimSet(ctx, argc, argv, false, true); }
void fnTrim(ARGS) { trimSet(ctx, argc, argv, true, true); }

// ORA_TRIMCHAR(c): the character TRIM(c FROM s) removes, which must be one.
void fnTrimChar(ARGS) {
  (void)argc;
  Value v = arg(argv[0]);
  if (resultNull(ctx, v.isNull())) return;
  std::string t = anyText(v, connOf(ctx));
  if (t.size() != 1) {
    error(ctx, ora(30001, "trim set should have only one character"));
    return;
  }
  result(ctx, Value::text(t));
}

// The sort a second argument of NLS_UPPER, NLS_LOWER or NLS_INITCAP names ('NLS_SORT =
// XGERMAN'); false, the call answered, for NULL or a text that names none (ORA-12702).
bool nlsSortArg(sqlite3_context* ctx, int argc, sqlite3_value** argv, std::string& sort) {
  sort = "BINARY";
  if (argc < 2) return true;
  Value p = arg(argv[1]);
  if (resultNull(ctx, p.isNull())) return false;
  std::string words;
  for (char ch : upper(anyText(p, connOf(ctx))))
    if (ch != ' ') words += ch;
  const std::string key = "NLS_SORT=";
  bool named = words.size() > key.size() && words.compare(0, key.size(), key) == 0;
  for (size_t i = key.size(); named && i < words.size(); ++i)
    named = codepage::isAlnum(static_cast<unsigned char>(words[i])) || words[i] == '_';
  if (!named) {
    error(ctx, ora(12702, "invalid NLS parameter string used in SQL function"));
    return false;
  }
  sort = words.substr(key.size());
  return true;
}

void fnInitcap(ARGS) {
  Value v = arg(argv[0]);
  std::string sort;
  if (!nlsSortArg(ctx, argc, argv, sort) || resultNull(ctx, v.isNull())) return;
  std::string s = anyText(v, connOf(ctx));
  bool start = true;
  for (char& ch : s) {
    if (codepage::isAlnum(static_cast<unsigned char>(ch))) {
      ch = start ? codepage::upperOf(ch) : codepage::lowerOf(ch);
      start = false;
    } else {
      start = true;
    }
  }
  result(ctx, Value::text(s));
}

void fnChr(ARGS) {
  (void)argc;
  double n;
  Value v = arg(argv[0]);
  if (resultNull(ctx, v.isNull())) return;
  if (!number(ctx, v, n)) return;
  char ch = static_cast<char>(static_cast<int64_t>(n) & 0xff);
  sqlite3_result_text(ctx, &ch, 1, SQLITE_TRANSIENT);
}

void fnAscii(ARGS) {
  (void)argc;
  Value v = arg(argv[0]);
  if (resultNull(ctx, v.isNull())) return;
  std::string s = anyText(v, connOf(ctx));
  if (s.empty()) sqlite3_result_null(ctx);
  else sqlite3_result_int(ctx, static_cast<unsigned char>(s[0]));
}

bool twoNumbers(sqlite3_context* ctx, sqlite3_value** argv, double& a, double& b) {
  if (resultNull(ctx, sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL))
    return false;
  return number(ctx, arg(argv[0]), a) && number(ctx, arg(argv[1]), b);
}

void fnMod(ARGS) {
  (void)argc;
  double a, b;
  if (!twoNumbers(ctx, argv, a, b)) return;
  result(ctx, numberValue(b == 0 ? a : a - b * std::trunc(a / b)));
}

void fnPower(ARGS) {
  (void)argc;
  double a, b;
  if (!twoNumbers(ctx, argv, a, b)) return;
  if (a < 0 && b != std::trunc(b)) {  // no real root of a negative number
    error(ctx, ora(1428, "argument '" + valueText(arg(argv[0]), nullptr, nullptr) + "' is out of range"));
    return;
  }
  double r = std::pow(a, b);
  if (!std::isfinite(r)) {
    error(ctx, ora(1426));
    return;
  }
  result(ctx, numberValue(r));
}

void unary(sqlite3_context* ctx, sqlite3_value* v, double (*f)(double)) {
  if (resultNull(ctx, sqlite3_value_type(v) == SQLITE_NULL)) return;
  double x;
  if (!number(ctx, arg(v), x)) return;
  result(ctx, numberValue(f(x)));
}
void fnSign(ARGS) {
  (void)argc;
  unary(ctx, argv[0], [](double x) { return x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0; });
}
void fnCeil(ARGS) {
  (void)argc;
  unary(ctx, argv[0], [](double x) { return std::ceil(x); });
}
void fnFloor(ARGS) {
  (void)argc;
  unary(ctx, argv[0], [](double x) { return std::floor(x); });
}

// The mathematical functions whose argument the server checks: ORA-01428 outside their domain.
bool inDomain(sqlite3_context* ctx, const Value& v, bool ok) {
  if (!ok) error(ctx, ora(1428, "argument '" + valueText(v, nullptr, nullptr) + "' is out of range"));
  return ok;
}

// Domain: 0 any number, 1 not negative (SQRT), 2 positive (LN), 3 from -1 to 1 (ASIN, ACOS). Text
// converts or fails (ORA-01722), a result past the numbers is ORA-01426.
template <double (*F)(double), int Domain> void fnChecked(ARGS) {
  (void)argc;
  Value v = arg(argv[0]), r;
  double x;
  OraError e;
  if (resultNull(ctx, v.isNull()) || !number(ctx, v, x)) return;
  bool ok = Domain == 0 || (Domain == 1 ? x >= 0 : Domain == 2 ? x > 0 : x >= -1 && x <= 1);
  if (!inDomain(ctx, v, ok)) return;
  if (finiteNumber(F(x), r, e)) result(ctx, r);
  else error(ctx, e);
}
double squareRoot(double x) { return std::sqrt(x); }
double naturalLog(double x) { return std::log(x); }
double arcSine(double x) { return std::asin(x); }
double arcCosine(double x) { return std::acos(x); }
double arcTangent(double x) { return std::atan(x); }
double sine(double x) { return std::sin(x); }
double cosine(double x) { return std::cos(x); }
double tangent(double x) { return std::tan(x); }
double sineH(double x) { return std::sinh(x); }
double cosineH(double x) { return std::cosh(x); }
double tangentH(double x) { return std::tanh(x); }
double exponent(double x) { return std::exp(x); }
double absolute(double x) { return std::fabs(x); }

void fnAtan2(ARGS) {
  (void)argc;
  Value a = arg(argv[0]), b = arg(argv[1]);
  double y, x;
  if (resultNull(ctx, a.isNull() || b.isNull()) || !number(ctx, a, y) || !number(ctx, b, x)) return;
  result(ctx, numberValue(std::atan2(y, x)));
}

// LOG(base, x); the server has no LOG of one argument.
void fnLog(ARGS) {
  if (argc != 2) return error(ctx, ora(909));
  Value b = arg(argv[0]), v = arg(argv[1]);
  double x, y;
  if (resultNull(ctx, b.isNull() || v.isNull()) || !number(ctx, b, x) || !number(ctx, v, y)) return;
  if (inDomain(ctx, b, x > 0 && x != 1) && inDomain(ctx, v, y > 0)) result(ctx, numberValue(std::log(y) / std::log(x)));
}

void fnBitand(ARGS) {
  (void)argc;
  Value a = arg(argv[0]), b = arg(argv[1]);
  double x, y;
  if (resultNull(ctx, a.isNull() || b.isNull()) || !number(ctx, a, x) || !number(ctx, b, y)) return;
  if (!inDomain(ctx, a, std::fabs(x) < 9e18) || !inDomain(ctx, b, std::fabs(y) < 9e18)) return;
  sqlite3_result_int64(ctx, static_cast<int64_t>(x) & static_cast<int64_t>(y));
}

// WIDTH_BUCKET(x, low, high, n): the bucket of x among n equal ones from low to high (or down
// from low to high), 0 below them and n + 1 above.
void fnWidthBucket(ARGS) {
  (void)argc;
  double v[4];
  for (int k = 1; k < 4; ++k) {
    Value a = arg(argv[k]);
    if (a.isNull() || !number(ctx, a, v[k]) || (k == 3 && !(std::floor(v[k]) >= 1)) || (k == 2 && v[1] == v[2])) {
      if (a.isNull() || k >= 2)
        error(ctx, ora(30494, "The argument [" + std::to_string(k + 1) + "] of WIDTH_BUCKET function is NULL or "
                              "invalid."));
      return;
    }
  }
  Value x = arg(argv[0]);
  if (resultNull(ctx, x.isNull()) || !number(ctx, x, v[0])) return;
  double n = std::floor(v[3]), low = v[1], high = v[2], at = v[0];
  bool up = low < high;
  double b = (up ? at < low : at > low) ? 0
             : (up ? at >= high : at <= high)
                 ? n + 1
                 : std::floor((at - low) * n / (high - low)) + 1;
  result(ctx, numberValue(b));
}

// LENGTH (LENGTHC) counts characters, LENGTHB bytes, of the text the server would see: a date
// by the session's format, a number as TO_CHAR writes it. The code page holds a character in
// a byte, so the two agree. UPPER and LOWER change that text by the code page's letters.
void fnLength(ARGS) {
  (void)argc;
  Value v = arg(argv[0]);
  if (resultNull(ctx, v.isNull())) return;
  const int64_t n = static_cast<int64_t>(anyText(v, connOf(ctx)).size());
  if (!resultNull(ctx, n == 0)) sqlite3_result_int64(ctx, n);
}

template <char (*F)(char)> void fnCase(ARGS) {
  Value v = arg(argv[0]);
  std::string sort;
  if (!nlsSortArg(ctx, argc, argv, sort) || resultNull(ctx, v.isNull())) return;
  std::string s = anyText(v, connOf(ctx));
  for (char& ch : s) ch = F(ch);
  // the German sorts write ß's capital as SS
  if (F == codepage::upperOf && sort.rfind("XGERMAN", 0) == 0)
    for (size_t at = s.find('\xDF'); at != std::string::npos; at = s.find('\xDF', at + 2)) s.replace(at, 1, "SS");
  result(ctx, Value::text(s));
}

void fnReplace(ARGS) {
  Value s = arg(argv[0]);
  if (resultNull(ctx, s.isNull())) return;
  Connection& c = connOf(ctx);
  std::string str = anyText(s, c);
  Value f = arg(argv[1]);
  std::string from = f.isNull() ? "" : anyText(f, c);
  std::string to = argc >= 3 && sqlite3_value_type(argv[2]) != SQLITE_NULL ? anyText(arg(argv[2]), c) : "";
  if (from.empty()) {
    result(ctx, Value::text(str));
    return;
  }
  std::string out;
  size_t p = 0;
  for (;;) {
    size_t q = str.find(from, p);
    if (q == std::string::npos) break;
    out += str.substr(p, q - p) + to;
    p = q + from.size();
  }
  out += str.substr(p);
  result(ctx, Value::text(out));
}

void fnRowid(ARGS) {
  (void)argc;
  if (resultNull(ctx, sqlite3_value_type(argv[1]) == SQLITE_NULL)) return;
  result(ctx, Value::text(rowidText(sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1]))));
}

void fnRownum(ARGS) {
  (void)argc;
  Value v = arg(argv[0]);
  int64_t want = sqlite3_value_int64(argv[1]);
  int64_t obj = 0, row = 0;
  if (v.kind == Value::Int) {
    sqlite3_result_int64(ctx, v.i);
    return;
  }
  if (resultNull(ctx, v.isNull())) return;
  if (v.kind != Value::Text || !rowidDecode(v.s, obj, row)) {
    error(ctx, ora(1410, "invalid ROWID"));
    return;
  }
  if (resultNull(ctx, want && obj != want)) return;  // another table's row
  sqlite3_result_int64(ctx, row);
}

// ORA_LAST(a, ..., z): z, once a ... have been evaluated (sequences stepped for the row).
void fnLast(ARGS) { sqlite3_result_value(ctx, argv[argc - 1]); }

void fnNextval(ARGS) {
  (void)argc;
  Connection& c = connOf(ctx);
  OraError e;
  std::string owner = text(arg(argv[0]), c), name = text(arg(argv[1]), c);
  int64_t v = nextSequenceValue(c, owner, name, e);
  if (e.code) {
    error(ctx, e);
    return;
  }
  c.currval[owner + "." + name] = v;
  sqlite3_result_int64(ctx, v);
}

void fnCurrval(ARGS) {
  (void)argc;
  Connection& c = connOf(ctx);
  std::string key = text(arg(argv[0]), c) + "." + text(arg(argv[1]), c);
  auto it = c.currval.find(key);
  if (it == c.currval.end()) {
    error(ctx, ora(8002, "sequence " + key + ".CURRVAL is not yet defined in this session"));
    return;
  }
  sqlite3_result_int64(ctx, it->second);
}

void fnTranslate(ARGS) {
  (void)argc;
  Connection& c = connOf(ctx);
  Value v = arg(argv[0]), from = arg(argv[1]), to = arg(argv[2]);
  if (resultNull(ctx, v.isNull() || from.isNull() || to.isNull())) return;
  std::string s = text(v, c), f = text(from, c), t = text(to, c), out;
  for (char ch : s) {
    size_t k = f.find(ch);
    if (k == std::string::npos) out += ch;
    else if (k < t.size()) out += t[k];  // characters without a partner are removed
  }
  result(ctx, out.empty() ? Value::null() : Value::text(out));
}

// ---- LIKE ------------------------------------------------------------------------------------
// x LIKE p [ESCAPE e] reaches SQLite as like(p, x [, e]): case-sensitive, '%' and '_' standing
// for any run of characters and for one character of the code page; the text of a date is
// its text in the session's format, as the server compares it.

enum LikeKind : char { kLikeChar, kLikeOne, kLikeAny };

// s against the pattern p, whose kinds k gives; with k empty, '%' and '_' are the wildcards.
bool likeMatch(std::string_view s, std::string_view p, std::string_view k) {
  auto kind = [&](size_t i) -> char {
    if (!k.empty()) return k[i];
    return p[i] == '%' ? kLikeAny : p[i] == '_' ? kLikeOne : kLikeChar;
  };
  size_t si = 0, pi = 0, star = std::string_view::npos, mark = 0;
  while (si < s.size()) {
    if (pi < p.size()) {
      const char kd = kind(pi);
      if (kd == kLikeAny) {
        star = ++pi;
        mark = si;
        continue;
      }
      if (kd == kLikeOne || p[pi] == s[si]) {
        ++pi, ++si;
        continue;
      }
    }
    // back to the last '%', which takes one character more
    if (star == std::string_view::npos) return false;
    pi = star;
    si = ++mark;
  }
  while (pi < p.size() && kind(pi) == kLikeAny) ++pi;
  return pi == p.size();
}

void fnLike(ARGS) {
  for (int i = 0; i < argc; ++i)
    if (resultNull(ctx, sqlite3_value_type(argv[i]) == SQLITE_NULL)) return;
  Connection& c = connOf(ctx);
  const std::string pattern = anyText(arg(argv[0]), c), s = anyText(arg(argv[1]), c);
  if (argc < 3) {
    sqlite3_result_int(ctx, likeMatch(s, pattern, {}));
    return;
  }
  const std::string escape = anyText(arg(argv[2]), c);
  if (escape.size() != 1) {
    error(ctx, ora(1425, "escape character must be character string of length 1"));
    return;
  }
  std::string p, k;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char ch = pattern[i];
    LikeKind kd = ch == '%' ? kLikeAny : ch == '_' ? kLikeOne : kLikeChar;
    if (ch == escape[0]) {
      if (i + 1 == pattern.size() || (pattern[i + 1] != '%' && pattern[i + 1] != '_' && pattern[i + 1] != ch)) {
        error(ctx, ora(1424, "missing or illegal character following the escape character"));
        return;
      }
      ch = pattern[++i];
      kd = kLikeChar;
    }
    p += ch;
    k += kd;
  }
  sqlite3_result_int(ctx, likeMatch(s, p, k));
}

// The statistics of one value or of pairs (y, x): STDDEV and VARIANCE (sample statistics, 0
// for a single row), their _POP and _SAMP forms (_SAMP NULL for a single row), COVAR_POP,
// COVAR_SAMP, CORR and the REGR_ functions. NULLs are left out (for pairs, a row where either
// is NULL); no row is NULL (REGR_COUNT 0). The moments are kept by Welford's updates, which a
// window function also runs backwards as its oldest row leaves.
enum class Stat { Stddev, Variance, StddevPop, StddevSamp, VarPop, VarSamp, CovarPop, CovarSamp, Corr, Slope,
                  Intercept, Count, R2, AvgX, AvgY, Sxx, Syy, Sxy };

struct Moments {
  int64_t n = 0;
  double meanY = 0, meanX = 0, m2y = 0, m2x = 0, cxy = 0;
  bool failed = false;

  void add(double y, double x) {
    ++n;
    double dy = y - meanY, dx = x - meanX;
    meanY += dy / static_cast<double>(n);
    meanX += dx / static_cast<double>(n);
    m2y += dy * (y - meanY);
    m2x += dx * (x - meanX);
    cxy += dx * (y - meanY);
  }
  void remove(double y, double x) {
    if (n <= 1) {
      *this = Moments{};
      return;
    }
    --n;
    double oldY = meanY, oldX = meanX;
    meanY -= (y - meanY) / static_cast<double>(n);
    meanX -= (x - meanX) / static_cast<double>(n);
    m2y = std::max(0.0, m2y - (y - meanY) * (y - oldY));
    m2x = std::max(0.0, m2x - (x - meanX) * (x - oldX));
    cxy -= (x - meanX) * (y - oldY);
  }
};

// A row's value, or pair: false where it is left out or failed (the error then reported).
bool momentsRow(sqlite3_context* ctx, Moments& m, int argc, sqlite3_value** argv, double& y, double& x) {
  if (m.failed) return false;
  Value a = arg(argv[0]), b = argc > 1 ? arg(argv[1]) : Value();
  if (a.isNull() || (argc > 1 && b.isNull())) return false;
  if (!number(ctx, a, y) || (argc > 1 && !number(ctx, b, x))) {
    m.failed = true;
    return false;
  }
  if (argc == 1) x = y;
  return true;
}

void momentsStep(ARGS) {
  auto* m = static_cast<Moments*>(sqlite3_aggregate_context(ctx, sizeof(Moments)));
  double y, x;
  if (m && momentsRow(ctx, *m, argc, argv, y, x)) m->add(y, x);
}

void momentsInverse(ARGS) {
  auto* m = static_cast<Moments*>(sqlite3_aggregate_context(ctx, sizeof(Moments)));
  double y, x;
  if (m && momentsRow(ctx, *m, argc, argv, y, x)) m->remove(y, x);
}

// The statistic of the moments; NULL where the server gives none.
bool statistic(Stat s, const Moments& m, double& out) {
  double n = static_cast<double>(m.n);
  if (m.n == 0) {
    out = 0;
    return s == Stat::Count;
  }
  double varY = m.m2y / n, varX = m.m2x / n, covar = m.cxy / n;
  switch (s) {
    case Stat::Stddev:
    case Stat::Variance: out = m.n == 1 ? 0 : m.m2y / (n - 1); break;
    case Stat::StddevSamp:
    case Stat::VarSamp:
    case Stat::CovarSamp:
      if (m.n == 1) return false;
      out = (s == Stat::CovarSamp ? m.cxy : m.m2y) / (n - 1);
      break;
    case Stat::StddevPop:
    case Stat::VarPop: out = varY; break;
    case Stat::CovarPop: out = covar; break;
    case Stat::Corr:
      if (varY == 0 || varX == 0) return false;
      out = std::clamp(covar / std::sqrt(varY * varX), -1.0, 1.0);
      break;
    case Stat::Slope:
    case Stat::Intercept:
      if (varX == 0) return false;
      out = s == Stat::Slope ? covar / varX : m.meanY - covar / varX * m.meanX;
      break;
    case Stat::R2:
      if (varX == 0) return false;
      out = varY == 0 ? 1 : std::min(1.0, covar * covar / (varY * varX));
      break;
    case Stat::Count: out = n; break;
    case Stat::AvgX: out = m.meanX; break;
    case Stat::AvgY: out = m.meanY; break;
    case Stat::Sxx: out = m.m2x; break;
    case Stat::Syy: out = m.m2y; break;
    case Stat::Sxy: out = m.cxy; break;
  }
  if (s == Stat::Stddev || s == Stat::StddevSamp || s == Stat::StddevPop) out = std::sqrt(out);
  return true;
}

template <Stat S> void momentsValue(sqlite3_context* ctx) {
  auto* m = static_cast<Moments*>(sqlite3_aggregate_context(ctx, 0));
  if (m && m->failed) return;  // the step reported the error
  double out;
  if (resultNull(ctx, !statistic(S, m ? *m : Moments{}, out))) return;
  result(ctx, numberValue(out));
}

// SUM and AVG in place of SQLite's: whole numbers add exactly while they fit,
// others with a compensated sum whose result is taken to the decimal it stands
// for (nearDecimal), so that a sum of amounts equals the total stored beside them.
// Text converts as the server converts it (or fails with ORA-01722).
struct Total {
  int64_t n = 0;       // values in the sum
  int64_t whole = 0;   // the exact sum while every value is whole and it fits
  bool wholeOnly = true;
  double sum = 0, carry = 0;
  bool failed = false;

  void add(double x) {
    double t = sum + x;
    carry += std::fabs(sum) >= std::fabs(x) ? (sum - t) + x : (x - t) + sum;
    sum = t;
  }
  void take(sqlite3_context* ctx, sqlite3_value* v, int sign) {
    if (failed) return;
    Value a = arg(v);
    if (a.isNull()) return;
    n += sign;
    if (a.kind == Value::Int) {
      int64_t r;
      if (wholeOnly && !__builtin_add_overflow(whole, sign * a.i, &r)) {
        whole = r;
        return;
      }
      if (wholeOnly) spill();
      add(static_cast<double>(sign * a.i));
      return;
    }
    double x;
    if (!number(ctx, a, x)) {
      failed = true;
      return;
    }
    if (wholeOnly) spill();
    add(sign * x);
  }
  void spill() {
    wholeOnly = false;
    add(static_cast<double>(whole));
    whole = 0;
  }
  Value total() const { return wholeOnly ? Value::integer(whole) : numberValue(sum + carry); }
};

Total* totalOf(sqlite3_context* ctx, bool make) {
  return static_cast<Total*>(sqlite3_aggregate_context(ctx, make ? sizeof(Total) : 0));
}

void totalStep(ARGS) {
  (void)argc;
  if (Total* t = totalOf(ctx, true)) t->take(ctx, argv[0], 1);
}

void totalInverse(ARGS) {
  (void)argc;
  if (Total* t = totalOf(ctx, true)) t->take(ctx, argv[0], -1);
}

void sumValue(sqlite3_context* ctx) {
  Total* t = totalOf(ctx, false);
  if (t && t->failed) return;  // the step reported the error
  if (resultNull(ctx, !t || t->n == 0)) return;
  result(ctx, t->total());
}

void avgValue(sqlite3_context* ctx) {
  Total* t = totalOf(ctx, false);
  if (t && t->failed) return;
  if (resultNull(ctx, !t || t->n == 0)) return;
  Value v = t->total();
  double s = v.kind == Value::Int ? static_cast<double>(v.i) : v.r;
  result(ctx, numberValue(s / static_cast<double>(t->n)));
}

// The value of a scalar sub-query: its one row's value, NULL without rows, ORA-01427
// when a second row comes.
struct Single {
  int64_t n;
  sqlite3_value* v;
};

void singleStep(ARGS) {
  (void)argc;
  auto* one = static_cast<Single*>(sqlite3_aggregate_context(ctx, sizeof(Single)));
  if (!one) return;
  if (++one->n == 1) {
    one->v = sqlite3_value_dup(argv[0]);
    return;
  }
  if (one->n == 2) error(ctx, ora(1427));
}

void singleFinal(sqlite3_context* ctx) {
  auto* one = static_cast<Single*>(sqlite3_aggregate_context(ctx, 0));
  if (!one || one->n > 1) {
    if (one) sqlite3_value_free(one->v);
    if (!one) sqlite3_result_null(ctx);
    return;
  }
  sqlite3_result_value(ctx, one->v);
  sqlite3_value_free(one->v);
}

// <0, 0 or >0 as the keys of x sort before, with or after those of y.
int compareKeys(const std::vector<Value>& x, const std::vector<Value>& y, const std::string& directions) {
  for (size_t k = 0; k < x.size() && k < y.size() && 2 * k + 1 < directions.size(); ++k) {
    const Value &p = x[k], &q = y[k];
    bool desc = directions[2 * k] == 'D', nullsFirst = directions[2 * k + 1] == 'F';
    if (p.isNull() || q.isNull()) {
      if (p.isNull() && q.isNull()) continue;
      return p.isNull() == nullsFirst ? -1 : 1;
    }
    int r = compare(p, q);
    if (r) return desc ? -r : r;
  }
  return 0;
}

// ORA_LISTAGG(value, delimiter, keys, key, ...): the values of the group in the order of the
// keys (keys holds A or D and F or L, NULLs first or last, for each), joined by the delimiter;
// NULL values are left out, and a text past the server's 4000 bytes is ORA-01489. As a window
// function the oldest row leaves first.
struct ListAgg {
  struct Entry {
    Value value;
    std::vector<Value> keys;
  };
  std::deque<Entry> entries;
  std::string delimiter, directions;
  bool distinct = false;
};

// The state of an aggregate kept beside SQLite's context (made on the first row when asked),
// and its end once the final value is taken.
template <class T> T* stateOf(sqlite3_context* ctx, bool make) {
  auto** slot = static_cast<T**>(sqlite3_aggregate_context(ctx, make ? sizeof(T*) : 0));
  if (!slot) return nullptr;
  if (!*slot && make) *slot = new T;
  return *slot;
}

template <class T> void endState(sqlite3_context* ctx, T* state) {
  delete state;
  *static_cast<T**>(sqlite3_aggregate_context(ctx, 0)) = nullptr;
}

// A window function whose state keeps the frame's rows: the oldest leaves as the frame moves on;
// the value is taken as the frame stands (Last false) or for the last time (Last true).
template <class T> void popOldest(ARGS) {
  (void)argc, (void)argv;
  T* state = stateOf<T>(ctx, false);
  if (state && !state->entries.empty()) state->entries.pop_front();
}

template <void (*Result)(sqlite3_context*, bool), bool Last> void windowValue(sqlite3_context* ctx) {
  Result(ctx, Last);
}

ListAgg* listAggOf(sqlite3_context* ctx, bool make) { return stateOf<ListAgg>(ctx, make); }

// A row's value (argument at) and its sort keys (the arguments from keysFrom on).
ListAgg::Entry entryOf(int argc, sqlite3_value** argv, int at, int keysFrom) {
  ListAgg::Entry e;
  e.value = arg(argv[at]);
  for (int i = keysFrom; i < argc; ++i) e.keys.push_back(arg(argv[i]));
  return e;
}

void listAggStep(ARGS) {
  ListAgg* a = listAggOf(ctx, true);
  if (!a || argc < 3) return;
  Connection& c = connOf(ctx);
  if (a->entries.empty()) {
    Value d = arg(argv[1]);
    a->delimiter = d.isNull() ? std::string() : anyText(d, c);
    a->directions = text(arg(argv[2]), c);
    a->distinct = a->directions.rfind('U', 0) == 0;
    if (a->distinct) a->directions.erase(0, 1);
  }
  a->entries.push_back(entryOf(argc, argv, 0, 3));
}

void listAggResult(sqlite3_context* ctx, bool last) {
  ListAgg* a = listAggOf(ctx, false);
  if (!a) {
    sqlite3_result_null(ctx);
    return;
  }
  Connection& c = connOf(ctx);
  std::vector<const ListAgg::Entry*> order;
  for (const ListAgg::Entry& e : a->entries)
    if (!e.value.isNull()) order.push_back(&e);
  std::stable_sort(order.begin(), order.end(), [&](const ListAgg::Entry* x, const ListAgg::Entry* y) {
    return compareKeys(x->keys, y->keys, a->directions) < 0;
  });
  std::string out;
  std::set<std::string> seen;
  bool tooLong = false, first = true;
  for (size_t k = 0; k < order.size() && !tooLong; ++k) {
    std::string value = anyText(order[k]->value, c);
    if (a->distinct && !seen.insert(value).second) continue;
    if (!first) out += a->delimiter;
    out += value;
    first = false;
    tooLong = out.size() > 4000;
  }
  if (last) endState(ctx, a);
  if (tooLong) error(ctx, ora(1489, "result of string concatenation is too long"));
  else result(ctx, Value::text(out));
}


// ORA_KEEP(aggregate, 'F' or 'L', keys, value, key, ...): the aggregate (MIN, MAX, SUM, AVG,
// COUNT, STDDEV, VARIANCE) of the values of the rows that rank first or last by the keys (keys
// as for ORA_LISTAGG), rows with equal keys ranking together. As a window function the oldest
// row leaves first; the answer is kept until the rows change.
struct Keep {
  std::deque<ListAgg::Entry> entries;
  std::string fn, directions;
  bool last = false;
  bool cached = false;
  Value answer;
};

Keep* keepOf(sqlite3_context* ctx, bool make) { return stateOf<Keep>(ctx, make); }

void keepStep(ARGS) {
  Keep* k = keepOf(ctx, true);
  if (!k || argc < 4) return;
  Connection& c = connOf(ctx);
  if (k->entries.empty()) {
    k->fn = text(arg(argv[0]), c);
    k->last = text(arg(argv[1]), c) == "L";
    k->directions = text(arg(argv[2]), c);
  }
  k->entries.push_back(entryOf(argc, argv, 3, 4));
  k->cached = false;
}

void keepInverse(ARGS) {
  (void)argc, (void)argv;
  Keep* k = keepOf(ctx, false);
  if (k && !k->entries.empty()) k->entries.pop_front();
  if (k) k->cached = false;
}

bool keepAnswer(sqlite3_context* ctx, Keep& k, Value& out) {
  const ListAgg::Entry* best = nullptr;
  for (const ListAgg::Entry& e : k.entries) {
    int r = best ? compareKeys(e.keys, best->keys, k.directions) : 0;
    if (!best || (k.last ? r > 0 : r < 0)) best = &e;
  }
  out = Value();
  if (!best) return true;
  int64_t count = 0;
  double sum = 0;
  Moments moments;
  bool any = false;
  Value extreme;
  for (const ListAgg::Entry& e : k.entries) {
    if (e.value.isNull() || compareKeys(e.keys, best->keys, k.directions) != 0) continue;
    ++count;
    if (k.fn == "MIN" || k.fn == "MAX") {
      int r = any ? compare(e.value, extreme) : 0;
      if (!any || (k.fn == "MIN" ? r < 0 : r > 0)) extreme = e.value;
      any = true;
      continue;
    }
    if (k.fn == "COUNT") continue;
    double x;
    if (!number(ctx, e.value, x)) return false;
    sum += x;
    moments.add(x, x);
  }
  if (k.fn == "COUNT") out = Value::integer(count);
  else if (k.fn == "MIN" || k.fn == "MAX") out = extreme;
  else if (count == 0) out = Value();
  else if (k.fn == "SUM") out = numberValue(sum);
  else if (k.fn == "AVG") out = numberValue(sum / static_cast<double>(count));
  else {
    double x = 0;
    statistic(k.fn == "STDDEV" ? Stat::Stddev : Stat::Variance, moments, x);
    out = numberValue(x);
  }
  return true;
}

void keepResult(sqlite3_context* ctx, bool last) {
  Keep* k = keepOf(ctx, false);
  if (!k) {
    sqlite3_result_null(ctx);
    return;
  }
  bool ok = true;
  if (!k->cached) {
    ok = keepAnswer(ctx, *k, k->answer);
    k->cached = ok;
  }
  if (ok) result(ctx, k->answer);
  if (last) endState(ctx, k);
}


// ORA_HYPO_RANK, _DENSE_RANK, _PERCENT_RANK and _CUME_DIST(keys, v, ..., key, ...): where the
// row of values v would rank among the group's rows, ordered by the keys (as for ORA_LISTAGG).
// Without rows the row ranks first: 1, 1, 0 and 1.
enum class Hypo { Rank, DenseRank, PercentRank, CumeDist };

struct Hypothetical {
  std::vector<std::vector<Value>> rows;
  std::vector<Value> probe;
  std::string directions;
};

void hypotheticalStep(ARGS) {
  Hypothetical* h = stateOf<Hypothetical>(ctx, true);
  if (!h || argc < 3 || argc % 2 == 0) return;
  int n = (argc - 1) / 2;
  if (h->probe.empty()) {
    h->directions = text(arg(argv[0]), connOf(ctx));
    for (int k = 0; k < n; ++k) h->probe.push_back(arg(argv[1 + k]));
  }
  std::vector<Value> row;
  for (int k = 0; k < n; ++k) row.push_back(arg(argv[1 + n + k]));
  h->rows.push_back(std::move(row));
}

template <Hypo H> void hypotheticalFinal(sqlite3_context* ctx) {
  Hypothetical* h = stateOf<Hypothetical>(ctx, false);
  int64_t before = 0, atOrBefore = 0, distinctBefore = 0, rows = h ? static_cast<int64_t>(h->rows.size()) : 0;
  if (h) {
    std::vector<const std::vector<Value>*> earlier;
    for (const std::vector<Value>& r : h->rows) {
      int c = compareKeys(r, h->probe, h->directions);
      before += c < 0;
      atOrBefore += c <= 0;
      if (c < 0) earlier.push_back(&r);
    }
    std::sort(earlier.begin(), earlier.end(), [&](const std::vector<Value>* x, const std::vector<Value>* y) {
      return compareKeys(*x, *y, h->directions) < 0;
    });
    for (size_t k = 0; k < earlier.size(); ++k)
      distinctBefore += k == 0 || compareKeys(*earlier[k - 1], *earlier[k], h->directions) != 0;
    endState(ctx, h);
  }
  double out = H == Hypo::DenseRank     ? static_cast<double>(distinctBefore + 1)
               : H == Hypo::PercentRank ? (rows ? static_cast<double>(before) / static_cast<double>(rows) : 0)
               : H == Hypo::CumeDist    ? static_cast<double>(atOrBefore + 1) / static_cast<double>(rows + 1)
                                        : static_cast<double>(before + 1);
  result(ctx, numberValue(out));
}

// ORA_PERCENTILE('C' or 'D', p, keys, key): PERCENTILE_CONT (and MEDIAN, its p of 0.5) or
// PERCENTILE_DISC of the group's keys in the order keys gives (A or D, then F or L), NULLs
// left out. CONT interpolates between the two rows about row 1 + p * (n - 1), numbers or dates;
// DISC takes the first value whose cumulative share reaches p. As a window function the
// oldest row leaves first.
struct Percentile {
  std::deque<Value> entries;
  bool continuous = false, descending = false;
  double p = 0;
};

Percentile* percentileOf(sqlite3_context* ctx, bool make) { return stateOf<Percentile>(ctx, make); }

void percentileStep(ARGS) {
  if (argc != 4) return;
  Percentile* pc = percentileOf(ctx, true);
  if (!pc) return;
  Connection& c = connOf(ctx);
  Value key = arg(argv[3]);
  if (pc->entries.empty()) {
    Value p = arg(argv[1]);
    double x = -1;
    OraError e;
    if (!p.isNull() && !valueNumber(p, x, e)) return error(ctx, e);
    if (p.isNull() || x < 0 || x > 1)
      return error(ctx, ora(30493, "The percentile value should be a number between 0 and 1."));
    pc->p = x;
    pc->continuous = text(arg(argv[0]), c) == "C";
    pc->descending = text(arg(argv[2]), c).rfind('D', 0) == 0;
  }
  DateTime d;
  double x;
  if (!key.isNull() && pc->continuous && !isDate(key, d) && !number(ctx, key, x)) return;
  pc->entries.push_back(std::move(key));
}

void percentileResult(sqlite3_context* ctx, bool last) {
  Percentile* pc = percentileOf(ctx, false);
  std::vector<const Value*> order;
  if (pc)
    for (const Value& v : pc->entries)
      if (!v.isNull()) order.push_back(&v);
  std::stable_sort(order.begin(), order.end(), [&](const Value* x, const Value* y) {
    int r = compare(*x, *y);
    return pc->descending ? r > 0 : r < 0;
  });
  Value out;
  if (!order.empty() && !pc->continuous) {
    double n = static_cast<double>(order.size());
    size_t k = 0;
    while (k + 1 < order.size() && static_cast<double>(k + 1) / n < pc->p) ++k;
    out = *order[k];
  } else if (!order.empty()) {
    double rn = pc->p * static_cast<double>(order.size() - 1);
    size_t lo = static_cast<size_t>(std::floor(rn)), hi = static_cast<size_t>(std::ceil(rn));
    DateTime a, b;
    if (isDate(*order[lo], a) && isDate(*order[hi], b)) {
      out = dateValue(fromDays(toDays(a) + (rn - static_cast<double>(lo)) * (toDays(b) - toDays(a))));
    } else {
      double x = 0, y = 0;
      OraError e;
      valueNumber(*order[lo], x, e);
      valueNumber(*order[hi], y, e);
      out = numberValue(lo == hi ? x : x + (rn - static_cast<double>(lo)) * (y - x));
    }
  }
  if (last && pc) endState(ctx, pc);
  result(ctx, out);
}


// ORA_NTH(x, n, 'F' or 'L', ignore): the nth value of the window's frame counted from its
// first (F) or last (L) row, NULLs skipped where ignore is 1; NULL where the frame has fewer.
void outOfRange(sqlite3_context* ctx, int64_t v);

struct Nth {
  std::deque<Value> entries;
  int64_t n = 1;
  bool fromLast = false, ignoreNulls = false;
};

Nth* nthOf(sqlite3_context* ctx, bool make) { return stateOf<Nth>(ctx, make); }

void nthStep(ARGS) {
  (void)argc;
  Nth* t = nthOf(ctx, true);
  if (!t) return;
  if (t->entries.empty()) {
    Value n = arg(argv[1]);
    double x = 0;
    OraError e;
    if (!n.isNull() && !valueNumber(n, x, e)) return error(ctx, e);
    if (!(x >= 1)) return outOfRange(ctx, x > -1e18 ? static_cast<int64_t>(std::floor(x)) : 0);
    t->n = static_cast<int64_t>(std::min(x, 1e18));
    t->fromLast = text(arg(argv[2]), connOf(ctx)) == "L";
    t->ignoreNulls = sqlite3_value_int(argv[3]) != 0;
  }
  t->entries.push_back(arg(argv[0]));
}

void nthResult(sqlite3_context* ctx, bool last) {
  Nth* t = nthOf(ctx, false);
  Value out;
  if (t) {
    int64_t left = t->n;
    size_t size = t->entries.size();
    for (size_t k = 0; k < size; ++k) {
      const Value& v = t->entries[t->fromLast ? size - 1 - k : k];
      if (t->ignoreNulls && v.isNull()) continue;
      if (--left == 0) {
        out = v;
        break;
      }
    }
    if (last) endState(ctx, t);
  }
  result(ctx, out);
}


// ROWIDTOCHAR and CHARTOROWID: a ROWID already reads as its text; a text that is no ROWID
// is refused as the server refuses it.
void fnRowidText(ARGS) {
  (void)argc;
  Value v = arg(argv[0]);
  if (resultNull(ctx, v.isNull())) return;
  int64_t object = 0, row = 0;
  std::string t = v.kind == Value::Text ? v.s : std::string();
  if (!rowidDecode(t, object, row)) {
    error(ctx, ora(1410, "invalid ROWID"));
    return;
  }
  result(ctx, Value::text(t));
}

// The key that orders rows of a hierarchical query: numbers in a fixed width that sorts as
// they do, text as it is; descending keys have their bytes turned over and end high, so that
// a longer text comes first.
void fnSortKey(ARGS) {
  (void)argc;
  Value v = arg(argv[0]);
  bool desc = sqlite3_value_int(argv[1]) != 0;
  std::string key;
  if (v.kind == Value::Int || v.kind == Value::Real) {
    double x = v.kind == Value::Int ? static_cast<double>(v.i) : v.r;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%032.6f", x + 1e15);
    key = std::string("1") + buf;
  } else if (v.kind == Value::Null) {
    key = "2";  // NULLs last, as the server sorts them ascending
  } else {
    key = "1" + v.s;
  }
  if (desc) {
    for (char& c : key) c = static_cast<char>(255 - static_cast<unsigned char>(c));
    key += '\xff';
  }
  sqlite3_result_text(ctx, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

// ORA_CASEBIND(bind, family, operand): a bind compared in a simple CASE with values of the
// family N or C, whose own type is known only as the statement runs; another family is
// ORA-00932, as the server says it (the CASE value's type expected, operand 1 when that is the bind).
void fnCaseBind(ARGS) {
  (void)argc;
  int type = sqlite3_value_type(argv[0]);
  char got = type == SQLITE_TEXT ? 'C' : type == SQLITE_INTEGER || type == SQLITE_FLOAT ? 'N' : 0;
  const unsigned char* f = sqlite3_value_text(argv[1]);
  char want = f ? static_cast<char>(f[0]) : 0;
  if (got && want && got != want) {
    bool operand = sqlite3_value_int(argv[2]) != 0;
    auto name = [](char c) { return std::string(c == 'N' ? "NUMBER" : "CHAR"); };
    error(ctx, ora(932, "inconsistent datatypes: expected " + name(operand ? got : want) + " got " +
                            name(operand ? want : got)));
    return;
  }
  sqlite3_result_value(ctx, argv[0]);
}

// A number that grows with every call: the order in which a hierarchical query meets rows.
void fnRowSeq(ARGS) {
  (void)argc, (void)argv;
  static std::atomic<int64_t> next{0};
  sqlite3_result_int64(ctx, ++next);
}

// ORA_NOCYCLE(path, row, level, rows): the path of a hierarchical query's row extended by its
// child. A child met on the path is a loop, where the server stops with ORA-01436. The path
// keeps only the rows of its last steps, so that a deep hierarchy costs no more per row than
// a shallow one; a longer loop shows as a path longer than the table has rows.
constexpr int kLoopSteps = 64;

void fnNoCycle(ARGS) {
  (void)argc;
  std::string path = arg(argv[0]).s;
  std::string row = std::to_string(sqlite3_value_int64(argv[1]));
  if (path.find("/" + row + "/") != std::string::npos ||
      sqlite3_value_int64(argv[2]) >= sqlite3_value_int64(argv[3])) {
    error(ctx, ora(1436, "CONNECT BY loop in user data"));
    return;
  }
  if (std::count(path.begin(), path.end(), '/') > kLoopSteps) path.erase(0, path.find('/', 1));
  path += row + "/";
  sqlite3_result_text(ctx, path.data(), static_cast<int>(path.size()), SQLITE_TRANSIENT);
}

// A row's values as bytes that are equal exactly when the server finds the values equal:
// a number as its double (1 and 1.0 alike), NULL equal to NULL as cycles compare them.
void appendRowValue(std::string& out, sqlite3_value* v) {
  auto append = [&](char tag, const void* p, size_t n) {
    out += tag;
    uint32_t len = static_cast<uint32_t>(n);
    out.append(reinterpret_cast<const char*>(&len), sizeof len);
    out.append(static_cast<const char*>(p), n);
  };
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: {
      int64_t i = sqlite3_value_int64(v);
      double d = static_cast<double>(i);
      if (d >= -9007199254740992.0 && d <= 9007199254740992.0) append('N', &d, sizeof d);
      else append('I', &i, sizeof i);
      break;
    }
    case SQLITE_FLOAT: {
      double d = sqlite3_value_double(v);
      if (d == 0) d = 0;  // -0 is 0
      append('N', &d, sizeof d);
      break;
    }
    case SQLITE_NULL: append('Z', "", 0); break;
    default: append('T', sqlite3_value_blob(v), static_cast<size_t>(sqlite3_value_bytes(v))); break;
  }
}

// ORA_RCYCLE(mode, state, values...): the state of a recursive WITH row's path, from its
// parent's (NULL for a first row). Mode 0: a row of the path kept at each power of two of the
// depth; a row equal to it is a cycle, ORA-32044. Mode 1: the rows of the whole path; mode 2
// whether the row is one of them (1 or 0).
void fnRecursiveCycle(ARGS) {
  int mode = sqlite3_value_int(argv[0]);
  std::string row;
  for (int k = 2; k < argc; ++k) appendRowValue(row, argv[k]);
  uint32_t len = static_cast<uint32_t>(row.size());
  std::string entry(reinterpret_cast<const char*>(&len), sizeof len);
  entry += row;
  const char* p = static_cast<const char*>(sqlite3_value_blob(argv[1]));
  std::string state(p ? p : "", p ? static_cast<size_t>(sqlite3_value_bytes(argv[1])) : 0);
  if (mode == 0) {
    uint64_t depth = 0;
    if (state.size() >= sizeof depth) std::memcpy(&depth, state.data(), sizeof depth);
    if (state.size() > sizeof depth && state.compare(sizeof depth, std::string::npos, entry) == 0) {
      error(ctx, ora(32044));
      return;
    }
    ++depth;
    std::string next(reinterpret_cast<const char*>(&depth), sizeof depth);
    next += (depth & (depth - 1)) == 0 ? entry : state.substr(sizeof depth);
    sqlite3_result_blob(ctx, next.data(), static_cast<int>(next.size()), SQLITE_TRANSIENT);
    return;
  }
  bool seen = false;
  for (size_t at = 0; !seen && at + sizeof len <= state.size();) {
    uint32_t n;
    std::memcpy(&n, state.data() + at, sizeof n);
    seen = state.compare(at, sizeof n + n, entry) == 0;
    at += sizeof n + n;
  }
  if (mode == 2) {
    sqlite3_result_int(ctx, seen ? 1 : 0);
    return;
  }
  state += entry;
  sqlite3_result_blob(ctx, state.data(), static_cast<int>(state.size()), SQLITE_TRANSIENT);
}

// ORA_SEARCHKEY(parent key, flags, values...): the key that sorts a recursive WITH query's rows
// depth first: the parent's key, then the row's values, each as fnSortKey writes it, with
// NULLs first or last as the flags say (two letters a value: A or D, F or L). A level ends
// lower than any value's byte, so that a row comes before its children and they before its
// next sibling.
void fnSearchKey(ARGS) {
  std::string key;
  if (sqlite3_value_type(argv[0]) != SQLITE_NULL) {
    const char* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    key.assign(p ? p : "", static_cast<size_t>(sqlite3_value_bytes(argv[0])));
  }
  std::string flags = arg(argv[1]).s;
  for (int k = 2; k < argc; ++k) {
    size_t f = static_cast<size_t>(k - 2) * 2;
    bool desc = f < flags.size() && flags[f] == 'D';
    bool nullsFirst = f + 1 < flags.size() && flags[f + 1] == 'F';
    Value v = arg(argv[k]);
    std::string part;
    if (v.kind == Value::Null) {
      part = nullsFirst != desc ? "0" : "2";
    } else if (v.kind == Value::Int || v.kind == Value::Real) {
      double x = v.kind == Value::Int ? static_cast<double>(v.i) : v.r;
      char buf[64];
      std::snprintf(buf, sizeof buf, "%032.6f", x + 1e15);
      part = std::string("1") + buf;
    } else {
      part = "1" + v.s;
    }
    if (desc) {
      for (char& c : part) c = static_cast<char>(255 - static_cast<unsigned char>(c));
      part += '\xff';
    }
    key += part;
    key += '\x02';
  }
  key += '\x01';
  sqlite3_result_text(ctx, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

// ---- Regular expressions ------------------------------------------------------------------
// REGEXP_LIKE, REGEXP_SUBSTR, REGEXP_REPLACE, REGEXP_INSTR and REGEXP_COUNT match with PCRE2,
// whose syntax holds the server's (POSIX classes, back references, \d \w \s, lazy
// quantifiers), a byte a character by the code page's tables. The match parameter: i and c
// case, n a dot matching a new line, m lines, x blanks ignored. A pattern is compiled once per
// statement and argument.

struct Regex {
  std::string pattern;
  uint32_t options = 0;
  pcre2_code* code = nullptr;
  pcre2_match_data* match = nullptr;
  ~Regex() {
    pcre2_match_data_free(match);
    pcre2_code_free(code);
  }
};

void freeRegex(void* p) { delete static_cast<Regex*>(p); }

// Patterns read bytes of the code page (never UTF-8): its letters, cases and classes.
pcre2_compile_context* regexContext() {
  static pcre2_compile_context* const context = [] {
    pcre2_compile_context* cc = pcre2_compile_context_create(nullptr);
    if (cc && codepage::regexTables()) pcre2_set_character_tables(cc, codepage::regexTables());
    return cc;
  }();
  return context;
}

// The engine takes the other case of ÿ from Unicode, where Ÿ lies beyond a byte: a caseless
// pattern names both of the code page's bytes for it. Ÿ comes first in a class, which keeps the
// engine from reading the class as the single character ÿ; after a range's '-', last.
std::string caselessPattern(const std::string& pattern) {
  if (pattern.find('\xFF') == std::string::npos) return pattern;
  std::string out;
  bool inClass = false;
  size_t members = 0;  // where the members of the class begin in out
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\xFF') {
      if (!inClass) out += "[\x9F\xFF]";
      else if (out.size() > members && out.back() == '-') out += "\xFF\x9F";
      else out += "\x9F\xFF";
      continue;
    }
    if (c == '\\' && i + 1 < pattern.size() && pattern[i + 1] != '\xFF') {
      out += c;
      out += pattern[++i];
      continue;
    }
    if (c == '\\') continue;  // an escaped ÿ is ÿ
    out += c;
    if (!inClass && c == '[') {
      inClass = true;
      if (i + 1 < pattern.size() && pattern[i + 1] == '^') out += pattern[++i];
      members = out.size();
      if (i + 1 < pattern.size() && pattern[i + 1] == ']') out += pattern[++i];  // a member, not the end
    } else if (inClass && c == '[' && i + 1 < pattern.size() &&
               (pattern[i + 1] == ':' || pattern[i + 1] == '.' || pattern[i + 1] == '=')) {
      const size_t end = pattern.find(std::string(1, pattern[i + 1]) + "]", i + 2);
      if (end != std::string::npos) {
        out.append(pattern, i + 1, end + 1 - i);
        i = end + 1;
      }
    } else if (inClass && c == ']') {
      inClass = false;
    }
  }
  return out;
}

// The compiled pattern of argument at (the match parameter at flagsAt, when given), or null
// with the error set: ORA-01760 for a match parameter it does not know, the server's codes
// for a pattern it cannot read.
Regex* regexArg(sqlite3_context* ctx, int argc, sqlite3_value** argv, int at, int flagsAt) {
  uint32_t options = 0;
  if (flagsAt < argc && sqlite3_value_type(argv[flagsAt]) != SQLITE_NULL) {
    std::string f = anyText(arg(argv[flagsAt]), connOf(ctx));
    for (char c : f) {
      if (c == 'i') options |= PCRE2_CASELESS;
      else if (c == 'c') options &= ~PCRE2_CASELESS;
      else if (c == 'n') options |= PCRE2_DOTALL;
      else if (c == 'm') options |= PCRE2_MULTILINE;
      else if (c == 'x') options |= PCRE2_EXTENDED;
      else {
        error(ctx, ora(1760, "illegal argument for function"));
        return nullptr;
      }
    }
  }
  std::string pattern = anyText(arg(argv[at]), connOf(ctx));
  auto* cached = static_cast<Regex*>(sqlite3_get_auxdata(ctx, at));
  if (cached && cached->pattern == pattern && cached->options == options) return cached;
  auto r = std::make_unique<Regex>();
  r->pattern = pattern;
  r->options = options;
  int code = 0;
  PCRE2_SIZE offset = 0;
  const std::string compiled = options & PCRE2_CASELESS ? caselessPattern(pattern) : pattern;
  r->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(compiled.data()), compiled.size(), options, &code, &offset,
                          regexContext());
  if (!r->code) {
    switch (code) {
      case PCRE2_ERROR_MISSING_CLOSING_PARENTHESIS:
      case PCRE2_ERROR_UNMATCHED_CLOSING_PARENTHESIS: error(ctx, ora(12725, "unmatched parentheses in regular expression")); break;
      case PCRE2_ERROR_MISSING_SQUARE_BRACKET: error(ctx, ora(12726, "unmatched bracket in regular expression")); break;
      case PCRE2_ERROR_CLASS_RANGE_ORDER: error(ctx, ora(12728, "invalid range in regular expression")); break;
      case PCRE2_ERROR_UNKNOWN_POSIX_CLASS: error(ctx, ora(12729, "invalid character class in regular expression")); break;
      case PCRE2_ERROR_BAD_SUBPATTERN_REFERENCE: error(ctx, ora(12727, "invalid back reference in regular expression")); break;
      default: {
        PCRE2_UCHAR buf[256];
        pcre2_get_error_message(code, buf, sizeof buf);
        error(ctx, ora(12722, std::string("regular expression internal error: ") + reinterpret_cast<char*>(buf)));
      }
    }
    return nullptr;
  }
  r->match = pcre2_match_data_create_from_pattern(r->code, nullptr);
  Regex* out = r.release();
  sqlite3_set_auxdata(ctx, at, out, freeRegex);
  // SQLite may drop the cache at once (a pattern that is no constant): ask for it again
  auto* kept = static_cast<Regex*>(sqlite3_get_auxdata(ctx, at));
  if (kept) return kept;
  error(ctx, ora(12722, "regular expression internal error"));
  return nullptr;
}

// Variadic functions check their count as the server does (ORA-00909).
bool argCount(sqlite3_context* ctx, int argc, int least, int most) {
  if (argc >= least && argc <= most) return true;
  error(ctx, ora(909, "invalid number of arguments"));
  return false;
}

// A whole-number argument, or the default when absent; false (with the result NULL) for NULL.
bool intArg(sqlite3_context* ctx, int argc, sqlite3_value** argv, int at, int64_t def, int64_t& out) {
  out = def;
  if (at >= argc) return true;
  if (sqlite3_value_type(argv[at]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return false;
  }
  double x;
  if (!number(ctx, arg(argv[at]), x)) return false;
  out = static_cast<int64_t>(x);
  return true;
}

// The matches of r in s from byte start: each match's offsets (whole match, then groups).
// Calls found(ovector) for each until it returns false.
template <class F> bool eachMatch(sqlite3_context* ctx, Regex& r, const std::string& s, size_t start, F found) {
  size_t at = start;
  while (at <= s.size()) {
    int rc = pcre2_match(r.code, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), at, 0, r.match, nullptr);
    if (rc == PCRE2_ERROR_NOMATCH) return true;
    if (rc < 0) {
      error(ctx, ora(12722, "regular expression internal error"));
      return false;
    }
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(r.match);
    if (!found(ov, rc)) return true;
    at = ov[1] > ov[0] ? ov[1] : ov[1] + 1;  // an empty match moves on by one
  }
  return true;
}

// REGEXP_LIKE(s, pattern [, match]): 1 when the pattern matches anywhere in s.
void fnRegexpLike(ARGS) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  Regex* r = regexArg(ctx, argc, argv, 1, 2);
  if (!r) return;
  std::string s = anyText(arg(argv[0]), connOf(ctx));
  bool any = false;
  if (eachMatch(ctx, *r, s, 0, [&](PCRE2_SIZE*, int) { return !(any = true); })) sqlite3_result_int(ctx, any);
}

void outOfRange(sqlite3_context* ctx, int64_t v) {
  error(ctx, ora(1428, "argument '" + std::to_string(v) + "' is out of range"));
}

// The common arguments of REGEXP_SUBSTR and REGEXP_INSTR: the text, the pattern, the position
// and occurrence (arguments 2 and 3), the group (argument groupAt); then the byte offsets of that
// group in the occurrence-th match. False when the call is answered already (NULL or an error).
bool nthMatch(sqlite3_context* ctx, int argc, sqlite3_value** argv, int flagsAt, int groupAt, std::string& s,
              bool& found, size_t& begin, size_t& end) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return false;
  }
  int64_t position, occurrence, sub;
  if (!intArg(ctx, argc, argv, 2, 1, position) || !intArg(ctx, argc, argv, 3, 1, occurrence) ||
      !intArg(ctx, argc, argv, groupAt, 0, sub))
    return false;
  if (position < 1 || occurrence < 1 || sub < 0 || sub > 9) {
    outOfRange(ctx, position < 1 ? position : occurrence < 1 ? occurrence : sub);
    return false;
  }
  Regex* r = regexArg(ctx, argc, argv, 1, flagsAt);
  if (!r) return false;
  s = anyText(arg(argv[0]), connOf(ctx));
  int64_t n = 0;
  found = false;
  return eachMatch(ctx, *r, s, static_cast<size_t>(position - 1), [&](PCRE2_SIZE* ov, int groups) {
    if (++n < occurrence) return true;
    found = sub < groups && ov[2 * sub] != PCRE2_UNSET;
    if (found) begin = ov[2 * sub], end = ov[2 * sub + 1];
    return false;
  });
}

// REGEXP_SUBSTR(s, pattern [, position [, occurrence [, match [, group]]]])
void fnRegexpSubstr(ARGS) {
  if (!argCount(ctx, argc, 2, 6)) return;
  std::string s;
  bool found;
  size_t begin = 0, end = 0;
  if (!nthMatch(ctx, argc, argv, 4, 5, s, found, begin, end)) return;
  result(ctx, found ? Value::text(s.substr(begin, end - begin)) : Value());
}

// REGEXP_INSTR(s, pattern [, position [, occurrence [, return end [, match [, group]]]]])
void fnRegexpInstr(ARGS) {
  if (!argCount(ctx, argc, 2, 7)) return;
  int64_t after;
  if (!intArg(ctx, argc, argv, 4, 0, after)) return;
  if (after != 0 && after != 1) return outOfRange(ctx, after);
  std::string s;
  bool found;
  size_t begin = 0, end = 0;
  if (!nthMatch(ctx, argc, argv, 5, 6, s, found, begin, end)) return;
  sqlite3_result_int64(ctx, found ? static_cast<int64_t>(after ? end : begin) + 1 : 0);
}

// REGEXP_COUNT(s, pattern [, position [, match]])
void fnRegexpCount(ARGS) {
  if (!argCount(ctx, argc, 2, 4)) return;
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  int64_t position;
  if (!intArg(ctx, argc, argv, 2, 1, position)) return;
  if (position < 1) return outOfRange(ctx, position);
  Regex* r = regexArg(ctx, argc, argv, 1, 3);
  if (!r) return;
  std::string s = anyText(arg(argv[0]), connOf(ctx));
  int64_t n = 0;
  if (eachMatch(ctx, *r, s, static_cast<size_t>(position - 1), [&](PCRE2_SIZE* ov, int) {
        (void)ov;
        ++n;
        return true;
      }))
    sqlite3_result_int64(ctx, n);
}

// REGEXP_REPLACE(s, pattern [, replacement [, position [, occurrence [, match]]]]): occurrence
// 0 replaces every match; \1 to \9 in the replacement stand for the groups.
void fnRegexpReplace(ARGS) {
  if (!argCount(ctx, argc, 2, 6)) return;
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  if (sqlite3_value_type(argv[1]) == SQLITE_NULL) {  // no pattern: the text as it is
    sqlite3_result_value(ctx, argv[0]);
    return;
  }
  int64_t position, occurrence;
  if (!intArg(ctx, argc, argv, 3, 1, position) || !intArg(ctx, argc, argv, 4, 0, occurrence)) return;
  if (position < 1 || occurrence < 0) return outOfRange(ctx, position < 1 ? position : occurrence);
  Regex* r = regexArg(ctx, argc, argv, 1, 5);
  if (!r) return;
  Connection& c = connOf(ctx);
  std::string s = anyText(arg(argv[0]), c);
  std::string with = argc > 2 && sqlite3_value_type(argv[2]) != SQLITE_NULL ? anyText(arg(argv[2]), c) : "";
  std::string out;
  size_t copied = 0;
  int64_t n = 0;
  if (!eachMatch(ctx, *r, s, static_cast<size_t>(position - 1), [&](PCRE2_SIZE* ov, int groups) {
        ++n;
        if (occurrence != 0 && n < occurrence) return true;
        out.append(s, copied, ov[0] - copied);
        for (size_t k = 0; k < with.size(); ++k) {
          if (with[k] == '\\' && k + 1 < with.size() && with[k + 1] >= '1' && with[k + 1] <= '9') {
            int g = with[++k] - '0';
            if (g < groups && ov[2 * g] != PCRE2_UNSET) out.append(s, ov[2 * g], ov[2 * g + 1] - ov[2 * g]);
          } else if (with[k] == '\\' && k + 1 < with.size() && with[k + 1] == '\\') {
            out += with[++k];
          } else {
            out += with[k];
          }
        }
        copied = ov[1];
        return occurrence == 0;
      }))
    return;
  out.append(s, copied, std::string::npos);
  result(ctx, Value::text(out));
}

struct Fn {
  const char* name;
  int args;
  void (*fn)(sqlite3_context*, int, sqlite3_value**);
  bool deterministic;
};

const Fn kFunctions[] = {
{"ORA_RANGEKEY", 1, fnRangeKey, true}, {"ORA_EXTRACT", 2, fnExtract, true}, {"ORA_CAST", 2, fnCast, true}, {"ORA_EXTRACT", 3, fnExtract, true}, {"ORA_SORTKEY", 2, fnSortKey, true}, {"ORA_ROWSEQ", 0, fnRowSeq, false}, {"ORA_CASEBIND", 3, fnCaseBind, true}, {"ORA_NOCYCLE", 4, fnNoCycle, true}, {"ORA_RCYCLE", -1, fnRecursiveCycle, true}, {"ORA_SEARCHKEY", -1, fnSearchKey, true}, {"ROWIDTOCHAR", 1, fnRowidText, true}, {"CHARTOROWID", 1, fnRowidText, true}, {"ORA_LITDATE", 1, fnLiteralDate, true}, {"ORA_SYSDATE", 0, fnSysdate, false},  {"ORA_USER", 0, fnUser, true},
    {"ORA_UID", 0, fnUid, true},            {"ORA_ADD", 2, fnBinary<'+'>, true},
    {"ORA_SUB", 2, fnBinary<'-'>, true},            {"ORA_CAT", 2, fnBinary<'|'>, true},
    {"ORA_DIV", 2, fnBinary<'/'>, true},            {"ORA_FIT", 3, fnFit, true},
    {"ORA_MUL", 2, fnBinary<'*'>, true},            {"ORA_CHAIN", -1, fnChain, true},
    {"ORA_LIST", -1, fnList, true},         {"ORA_LISTS", -1, fnLists, true},
    {"ORA_CHAINL", -1, fnChainLists, true},
    {"HEXTORAW", 1, fnHexToRaw, true},      {"ORA_RNLIMIT", 2, fnRownumLimit, true},      {"RAWTOHEX", 1, fnRawToHex, true},            {"TRANSLATE", 3, fnTranslate, true},
    {"CONCAT", 2, fnBinary<'|'>, true},             {"ORA_TODATE", 1, fnToDate, true},
    {"TO_DATE", 1, fnToDate, true},         {"TO_DATE", 2, fnToDate, true},
    {"TO_DATE", 3, fnToDate, true},         {"TO_CHAR", 1, fnToChar, true},
    {"TO_CHAR", 2, fnToChar, true},         {"TO_CHAR", 3, fnToChar, true},
    {"TO_NUMBER", 1, fnToNumber, true},     {"TO_NUMBER", 2, fnToNumber, true}, {"TO_NUMBER", 3, fnToNumber, true},
    {"ORA_TONUM", 1, fnToNumber, true},
    {"TRUNC", 1, fnTrunc, true},            {"TRUNC", 2, fnTrunc, true},
    {"ROUND", 1, fnRound, true},            {"ROUND", 2, fnRound, true},
    {"ADD_MONTHS", 2, fnAddMonths, true},   {"MONTHS_BETWEEN", 2, fnMonthsBetween, true},
    {"LAST_DAY", 1, fnLastDay, true},       {"NEXT_DAY", 2, fnNextDay, true},       {"NVL", 2, fnNvl, true},
    {"NVL2", 3, fnNvl2, true},              {"DECODE", -1, fnDecode, true},
    {"ORA_DECODEN", -1, fnDecodeAs<'N'>, true}, {"ORA_DECODEC", -1, fnDecodeAs<'C'>, true},
    {"GREATEST", -1, fnGreatest, true},     {"LEAST", -1, fnLeast, true},
    {"SUBSTR", 2, fnSubstr, true},          {"SUBSTR", 3, fnSubstr, true},
    {"INSTR", 2, fnInstr, true},            {"INSTR", 3, fnInstr, true},
    {"INSTR", 4, fnInstr, true},            {"LPAD", 2, fnLpad, true},
    {"LPAD", 3, fnLpad, true},              {"RPAD", 2, fnRpad, true},
    {"RPAD", 3, fnRpad, true},              {"LTRIM", 1, fnLtrim, true},
    {"LTRIM", 2, fnLtrim, true},            {"RTRIM", 1, fnRtrim, true},
    {"RTRIM", 2, fnRtrim, true},            {"TRIM", 1, fnTrim, true},
    {"ORA_TRIM", 2, fnTrim, true},          {"ORA_TRIMCHAR", 1, fnTrimChar, true},
    {"ORA_INTERVAL", 3, fnInterval, true},  {"ORA_TIMESTAMP", 1, fnTimestamp, true},
    {"REGEXP_LIKE", 2, fnRegexpLike, true}, {"REGEXP_LIKE", 3, fnRegexpLike, true},
    {"REGEXP_SUBSTR", -1, fnRegexpSubstr, true}, {"REGEXP_INSTR", -1, fnRegexpInstr, true},
    {"REGEXP_COUNT", -1, fnRegexpCount, true},  {"REGEXP_REPLACE", -1, fnRegexpReplace, true},
    {"INITCAP", 1, fnInitcap, true},        {"CHR", 1, fnChr, true},
    {"NLS_INITCAP", 1, fnInitcap, true},    {"NLS_INITCAP", 2, fnInitcap, true},  {"NCHR", 1, fnChr, true},
    {"LENGTH", 1, fnLength, true},   {"LENGTHC", 1, fnLength, true},
    {"LENGTHB", 1, fnLength, true},   {"UPPER", 1, fnCase<codepage::upperOf>, true},
    {"LOWER", 1, fnCase<codepage::lowerOf>, true}, {"NLS_UPPER", 1, fnCase<codepage::upperOf>, true},
    {"NLS_LOWER", 1, fnCase<codepage::lowerOf>, true}, {"TO_NCHAR", 1, fnToChar, true},
    {"NLS_UPPER", 2, fnCase<codepage::upperOf>, true}, {"NLS_LOWER", 2, fnCase<codepage::lowerOf>, true},
    {"LIKE", 2, fnLike, true},              {"LIKE", 3, fnLike, true},
    {"TO_NCHAR", 2, fnToChar, true},        {"TO_NCHAR", 3, fnToChar, true},
    {"TO_TIMESTAMP", 1, fnToDate, true},    {"TO_TIMESTAMP", 2, fnToDate, true},
    {"TO_TIMESTAMP", 3, fnToDate, true},    {"BITAND", 2, fnBitand, true},
    {"WIDTH_BUCKET", 4, fnWidthBucket, true}, {"SQRT", 1, fnChecked<squareRoot, 1>, true},
    {"LN", 1, fnChecked<naturalLog, 2>, true}, {"ASIN", 1, fnChecked<arcSine, 3>, true},
    {"ACOS", 1, fnChecked<arcCosine, 3>, true}, {"ATAN", 1, fnChecked<arcTangent, 0>, true},
    {"SIN", 1, fnChecked<sine, 0>, true},   {"COS", 1, fnChecked<cosine, 0>, true},
    {"TAN", 1, fnChecked<tangent, 0>, true}, {"SINH", 1, fnChecked<sineH, 0>, true},
    {"COSH", 1, fnChecked<cosineH, 0>, true}, {"TANH", 1, fnChecked<tangentH, 0>, true},
    {"EXP", 1, fnChecked<exponent, 0>, true}, {"ABS", 1, fnChecked<absolute, 0>, true},
    {"ATAN2", 2, fnAtan2, true},            {"NUMTODSINTERVAL", 2, fnNumToInterval<true>, true},
    {"NUMTOYMINTERVAL", 2, fnNumToInterval<false>, true}, {"LOG", 1, fnLog, true}, {"LOG", 2, fnLog, true},
    {"ASCII", 1, fnAscii, true},            {"MOD", 2, fnMod, true},
    {"POWER", 2, fnPower, true},            {"SIGN", 1, fnSign, true},
    {"CEIL", 1, fnCeil, true},              {"FLOOR", 1, fnFloor, true},
    {"REPLACE", 2, fnReplace, true},        {"REPLACE", 3, fnReplace, true},
    {"ORA_ROWID", 2, fnRowid, true},        {"ORA_ROWNUM", 2, fnRownum, true},
    {"ORA_NEXTVAL", 2, fnNextval, false},   {"ORA_LAST", -1, fnLast, false},   {"ORA_CURRVAL", 2, fnCurrval, false},
};

struct Statistic {
  const char* name;
  int args;
  void (*value)(sqlite3_context*);
};

const Statistic kStatistics[] = {
    {"STDDEV", 1, momentsValue<Stat::Stddev>},           {"VARIANCE", 1, momentsValue<Stat::Variance>},
    {"STDDEV_POP", 1, momentsValue<Stat::StddevPop>},    {"STDDEV_SAMP", 1, momentsValue<Stat::StddevSamp>},
    {"VAR_POP", 1, momentsValue<Stat::VarPop>},          {"VAR_SAMP", 1, momentsValue<Stat::VarSamp>},
    {"COVAR_POP", 2, momentsValue<Stat::CovarPop>},      {"COVAR_SAMP", 2, momentsValue<Stat::CovarSamp>},
    {"CORR", 2, momentsValue<Stat::Corr>},               {"REGR_SLOPE", 2, momentsValue<Stat::Slope>},
    {"REGR_INTERCEPT", 2, momentsValue<Stat::Intercept>}, {"REGR_COUNT", 2, momentsValue<Stat::Count>},
    {"REGR_R2", 2, momentsValue<Stat::R2>},              {"REGR_AVGX", 2, momentsValue<Stat::AvgX>},
    {"REGR_AVGY", 2, momentsValue<Stat::AvgY>},          {"REGR_SXX", 2, momentsValue<Stat::Sxx>},
    {"REGR_SYY", 2, momentsValue<Stat::Syy>},            {"REGR_SXY", 2, momentsValue<Stat::Sxy>},
};

}  // namespace

void registerFunctions(Connection& c) {
  for (const Fn& f : kFunctions)
    sqlite3_create_function_v2(c.h, f.name, f.args, SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0), &c,
                               f.fn, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(c.h, "ORA_SINGLE", 1, SQLITE_UTF8, &c, nullptr, singleStep, singleFinal, nullptr);
  const std::pair<const char*, void (*)(sqlite3_context*)> hypotheticals[] = {
      {"ORA_HYPO_RANK", hypotheticalFinal<Hypo::Rank>},
      {"ORA_HYPO_DENSE_RANK", hypotheticalFinal<Hypo::DenseRank>},
      {"ORA_HYPO_PERCENT_RANK", hypotheticalFinal<Hypo::PercentRank>},
      {"ORA_HYPO_CUME_DIST", hypotheticalFinal<Hypo::CumeDist>}};
  for (const auto& [name, final] : hypotheticals)
    sqlite3_create_function_v2(c.h, name, -1, SQLITE_UTF8, &c, nullptr, hypotheticalStep, final, nullptr);
  for (const Statistic& f : kStatistics)
    sqlite3_create_window_function(c.h, f.name, f.args, SQLITE_UTF8, &c, momentsStep, f.value, f.value,
                                   momentsInverse, nullptr);
  sqlite3_create_window_function(c.h, "ORA_LISTAGG", -1, SQLITE_UTF8, &c, listAggStep,
                                 windowValue<listAggResult, true>, windowValue<listAggResult, false>,
                                 popOldest<ListAgg>, nullptr);
  sqlite3_create_window_function(c.h, "ORA_PERCENTILE", 4, SQLITE_UTF8, &c, percentileStep,
                                 windowValue<percentileResult, true>, windowValue<percentileResult, false>,
                                 popOldest<Percentile>, nullptr);
  sqlite3_create_window_function(c.h, "ORA_NTH", 4, SQLITE_UTF8, &c, nthStep, windowValue<nthResult, true>,
                                 windowValue<nthResult, false>, popOldest<Nth>, nullptr);
  sqlite3_create_window_function(c.h, "ORA_KEEP", -1, SQLITE_UTF8, &c, keepStep, windowValue<keepResult, true>,
                                 windowValue<keepResult, false>, keepInverse, nullptr);
  sqlite3_create_window_function(c.h, "SUM", 1, SQLITE_UTF8, &c, totalStep, sumValue, sumValue, totalInverse, nullptr);
  sqlite3_create_window_function(c.h, "AVG", 1, SQLITE_UTF8, &c, totalStep, avgValue, avgValue, totalInverse, nullptr);
  registerExpressionParts(c.h);
}

}  // namespace liteoci
