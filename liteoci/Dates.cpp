// DATE values: the stored text form, the 7-byte external form and Oracle's format models.
#include "liteoci/Internal.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace liteoci {

namespace {

const char* const kMonths[12] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                 "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
const char* const kDays[7] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
  static const int d[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : d[m - 1];
}

// 0 = Sunday
int weekday(int y, int m, int d) {
  static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
}

void currentYearMonth(int& y, int& m) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  y = tm.tm_year + 1900;
  m = tm.tm_mon + 1;
}

// Applies the case of the format element to a word: "MON" upper, "Mon" capitalised, "mon" lower.
std::string caseLike(const std::string& elem, std::string word) {
  bool up0 = std::isupper(static_cast<unsigned char>(elem[0]));
  bool up1 = elem.size() > 1 && std::isupper(static_cast<unsigned char>(elem[1]));
  for (size_t i = 0; i < word.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(word[i]);
    bool u = i == 0 ? up0 : (up0 && up1);
    word[i] = static_cast<char>(u ? std::toupper(c) : std::tolower(c));
  }
  return word;
}

// Splits a format model into elements; quoted text and punctuation stand as they are.
struct Elem {
  std::string text;   // as written
  std::string key;    // upper case
  bool literal = false;
};

const char* const kElems[] = {"HH24", "HH12", "YYYY", "RRRR", "MONTH", "MON", "DAY", "DDD", "DD", "DY", "D",
                              "YYY",  "YY",   "Y",    "RR",   "MM",    "MI",  "SS",  "HH",  "AM", "PM",
                              "A.M.", "P.M.", "FM",   "Q",    "WW",    "J",   "SSSSS"};

bool splitFormat(const std::string& fmt, std::vector<Elem>& out) {
  size_t i = 0;
  while (i < fmt.size()) {
    char c = fmt[i];
    if (c == '"') {
      size_t j = fmt.find('"', i + 1);
      if (j == std::string::npos) return false;
      out.push_back({fmt.substr(i + 1, j - i - 1), "", true});
      i = j + 1;
      continue;
    }
    if (!std::isalpha(static_cast<unsigned char>(c))) {
      out.push_back({std::string(1, c), "", true});
      ++i;
      continue;
    }
    bool found = false;
    std::string rest = upper(fmt.substr(i, 6));
    // SSSSS before SS
    if (rest.compare(0, 5, "SSSSS") == 0) {
      out.push_back({fmt.substr(i, 5), "SSSSS", false});
      i += 5;
      continue;
    }
    for (const char* e : kElems) {
      size_t n = std::strlen(e);
      if (rest.compare(0, n, e) == 0) {
        out.push_back({fmt.substr(i, n), e, false});
        i += n;
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

}  // namespace

std::string dateToStored(const DateTime& d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute,
                d.second);
  return buf;
}

bool validDate(const DateTime& d) {
  return d.year >= -4712 && d.year <= 9999 && d.year != 0 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
         d.day <= daysInMonth(d.year, d.month) && d.hour >= 0 && d.hour < 24 && d.minute >= 0 &&
         d.minute < 60 && d.second >= 0 && d.second < 60;
}

namespace {

// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS", the form the library itself stores, read by position.
bool storedByPosition(const char* p, size_t size, DateTime& r) {
  if (size != 10 && size != 19) return false;
  auto num = [p](size_t at, size_t n, int& out) {
    int v = 0;
    for (size_t k = at; k < at + n; ++k) {
      if (p[k] < '0' || p[k] > '9') return false;
      v = v * 10 + (p[k] - '0');
    }
    out = v;
    return true;
  };
  if (p[4] != '-' || p[7] != '-') return false;
  if (!num(0, 4, r.year) || !num(5, 2, r.month) || !num(8, 2, r.day)) return false;
  if (size == 19 &&
      (p[10] != ' ' || p[13] != ':' || p[16] != ':' || !num(11, 2, r.hour) || !num(14, 2, r.minute) ||
       !num(17, 2, r.second)))
    return false;
  return true;
}

}  // namespace

bool storedDateByPosition(const char* p, size_t size, DateTime& d) {
  DateTime r;
  if (!storedByPosition(p, size, r) || !validDate(r)) return false;
  d = r;
  return true;
}

bool storedToDate(const std::string& s, DateTime& d) {
  DateTime r;
  if (storedByPosition(s.data(), s.size(), r)) {
    if (!validDate(r)) return false;
    d = r;
    return true;
  }
  r = DateTime();
  int n = 0;
  if (std::sscanf(s.c_str(), "%d-%d-%d%n", &r.year, &r.month, &r.day, &n) != 3) return false;
  if (n < static_cast<int>(s.size())) {
    int n2 = 0;
    if (std::sscanf(s.c_str() + n, " %d:%d:%d%n", &r.hour, &r.minute, &r.second, &n2) != 3) return false;
    n += n2;
    // fractional seconds from SQLite's own date functions are dropped
    if (n < static_cast<int>(s.size()) && s[n] != '.') return false;
  }
  if (!validDate(r)) return false;
  d = r;
  return true;
}

void dateToOci(const DateTime& d, ub1 out[7]) {
  out[0] = static_cast<ub1>(d.year / 100 + 100);
  out[1] = static_cast<ub1>(d.year % 100 + 100);
  out[2] = static_cast<ub1>(d.month);
  out[3] = static_cast<ub1>(d.day);
  out[4] = static_cast<ub1>(d.hour + 1);
  out[5] = static_cast<ub1>(d.minute + 1);
  out[6] = static_cast<ub1>(d.second + 1);
}

bool ociToDate(const ub1 in[7], DateTime& d) {
  DateTime r;
  r.year = (in[0] - 100) * 100 + (in[1] - 100);
  r.month = in[2];
  r.day = in[3];
  r.hour = in[4] - 1;
  r.minute = in[5] - 1;
  r.second = in[6] - 1;
  if (!validDate(r)) return false;
  d = r;
  return true;
}

std::string formatDate(const DateTime& d, const std::string& fmt) {
  std::vector<Elem> elems;
  if (!splitFormat(fmt, elems)) return dateToStored(d);
  std::string out;
  bool fm = false;
  char buf[32];
  auto num = [&](int v, int width) {
    if (fm)
      std::snprintf(buf, sizeof buf, "%d", v);
    else
      std::snprintf(buf, sizeof buf, "%0*d", width, v);
    out += buf;
  };
  for (const Elem& e : elems) {
    if (e.literal) {
      out += e.text;
      continue;
    }
    const std::string& k = e.key;
    if (k == "FM") fm = !fm;
    else if (k == "DD") num(d.day, 2);
    else if (k == "D") num(weekday(d.year, d.month, d.day) + 1, 1);
    else if (k == "DDD") {
      int doy = d.day;
      for (int m = 1; m < d.month; ++m) doy += daysInMonth(d.year, m);
      num(doy, 3);
    } else if (k == "MM") num(d.month, 2);
    else if (k == "MON") out += caseLike(e.text, std::string(kMonths[d.month - 1]).substr(0, 3));
    else if (k == "MONTH") {
      std::string m = caseLike(e.text, kMonths[d.month - 1]);
      if (!fm) m.resize(9, ' ');
      out += m;
    } else if (k == "DY") out += caseLike(e.text, std::string(kDays[weekday(d.year, d.month, d.day)]).substr(0, 3));
    else if (k == "DAY") {
      std::string m = caseLike(e.text, kDays[weekday(d.year, d.month, d.day)]);
      if (!fm) m.resize(9, ' ');
      out += m;
    } else if (k == "YYYY" || k == "RRRR") num(d.year, 4);
    else if (k == "YYY") num(d.year % 1000, 3);
    else if (k == "YY" || k == "RR") num(d.year % 100, 2);
    else if (k == "Y") num(d.year % 10, 1);
    else if (k == "HH24") num(d.hour, 2);
    else if (k == "HH" || k == "HH12") num(d.hour % 12 == 0 ? 12 : d.hour % 12, 2);
    else if (k == "MI") num(d.minute, 2);
    else if (k == "SS") num(d.second, 2);
    else if (k == "SSSSS") num(d.hour * 3600 + d.minute * 60 + d.second, 5);
    else if (k == "AM" || k == "PM") out += caseLike(e.text, d.hour < 12 ? "AM" : "PM");
    else if (k == "A.M." || k == "P.M.") out += caseLike(e.text, d.hour < 12 ? "A.M." : "P.M.");
    else if (k == "Q") num((d.month - 1) / 3 + 1, 1);
    else if (k == "WW") {
      int doy = d.day;
      for (int m = 1; m < d.month; ++m) doy += daysInMonth(d.year, m);
      num((doy - 1) / 7 + 1, 2);
    } else if (k == "J") {
      // Julian day: days since 1 January 4712 BC
      int a = (14 - d.month) / 12, y = d.year + 4800 - a, m = d.month + 12 * a - 3;
      long jd = d.day + (153 * m + 2) / 5 + 365L * y + y / 4 - y / 100 + y / 400 - 32045;
      out += std::to_string(jd);
    }
  }
  return out;
}

bool parseDateFormat(const std::string& text, const std::string& fmt, DateTime& d, OraError& err) {
  std::vector<Elem> elems;
  if (!splitFormat(fmt, elems)) {
    err = ora(1821);
    return false;
  }
  int cy, cm;
  currentYearMonth(cy, cm);
  DateTime r;
  r.year = cy;
  r.month = cm;
  r.day = 1;
  bool pm = false, hasAmPm = false;
  size_t p = 0;
  auto skipSpaces = [&] {
    while (p < text.size() && text[p] == ' ') ++p;
  };
  auto readNum = [&](int maxDigits, int& v) -> bool {
    skipSpaces();
    bool neg = false;
    if (p < text.size() && (text[p] == '-' || text[p] == '+') && maxDigits >= 4) {
      neg = text[p] == '-';
      ++p;
    }
    size_t start = p;
    v = 0;
    while (p < text.size() && p - start < static_cast<size_t>(maxDigits) &&
           std::isdigit(static_cast<unsigned char>(text[p])))
      v = v * 10 + (text[p++] - '0');
    if (p == start) {
      err = ora(1858);
      return false;
    }
    if (neg) v = -v;
    return true;
  };
  auto readWord = [&](const char* const* words, int n, int minLen, int& idx) -> bool {
    skipSpaces();
    std::string rest = upper(text.substr(p, 9));
    for (int i = 0; i < n; ++i) {
      std::string w = words[i];
      if (rest.compare(0, w.size(), w) == 0) {
        idx = i;
        p += w.size();
        return true;
      }
    }
    for (int i = 0; i < n; ++i) {
      std::string w = std::string(words[i]).substr(0, minLen);
      if (rest.compare(0, w.size(), w) == 0) {
        idx = i;
        p += w.size();
        return true;
      }
    }
    return false;
  };
  for (const Elem& e : elems) {
    if (p >= text.size()) break;  // a shorter text leaves the rest at its defaults
    if (e.literal) {
      // Punctuation in the text need not match the format's exactly.
      if (std::isalnum(static_cast<unsigned char>(text[p]))) {
        if (e.text == " ") continue;
        if (e.text.size() > 1 && upper(text.substr(p, e.text.size())) == upper(e.text)) {
          p += e.text.size();
          continue;
        }
        err = ora(1861);
        return false;
      }
      if (e.text.size() == 1) ++p;
      else p += std::min(e.text.size(), text.size() - p);
      continue;
    }
    const std::string& k = e.key;
    int v = 0;
    if (k == "FM") continue;
    if (k == "DD") {
      if (!readNum(2, v)) return false;
      r.day = v;
    } else if (k == "MM") {
      if (!readNum(2, v)) return false;
      if (v < 1 || v > 12) { err = ora(1843); return false; }
      r.month = v;
    } else if (k == "MON" || k == "MONTH") {
      int idx;
      if (!readWord(kMonths, 12, 3, idx)) { err = ora(1843); return false; }
      r.month = idx + 1;
    } else if (k == "DY" || k == "DAY") {
      int idx;
      if (!readWord(kDays, 7, 3, idx)) { err = ora(1846); return false; }
    } else if (k == "YYYY" || k == "RRRR") {
      if (!readNum(4, v)) return false;
      if (k == "RRRR" && p >= 2 && v < 100 && v >= 0) v = v < 50 ? 2000 + v : 1900 + v;
      r.year = v;
    } else if (k == "YY" || k == "RR") {
      size_t start = p;
      skipSpaces();
      size_t digitsStart = p;
      if (!readNum(4, v)) return false;
      size_t digits = p - digitsStart;
      (void)start;
      if (digits <= 2) {
        if (k == "YY") v = cy / 100 * 100 + v;
        else {
          int c = cy / 100 * 100, cur = cy % 100;
          if (cur < 50) v = v < 50 ? c + v : c - 100 + v;
          else v = v < 50 ? c + 100 + v : c + v;
        }
      }
      r.year = v;
    } else if (k == "YYY" || k == "Y") {
      if (!readNum(static_cast<int>(k.size()), v)) return false;
      int m = k == "Y" ? 10 : 1000;
      r.year = cy / m * m + v;
    } else if (k == "HH24") {
      if (!readNum(2, v)) return false;
      if (v > 23) { err = ora(1850); return false; }
      r.hour = v;
    } else if (k == "HH" || k == "HH12") {
      if (!readNum(2, v)) return false;
      if (v < 1 || v > 12) { err = ora(1849); return false; }
      r.hour = v % 12;
    } else if (k == "MI") {
      if (!readNum(2, v)) return false;
      if (v > 59) { err = ora(1851); return false; }
      r.minute = v;
    } else if (k == "SS") {
      if (!readNum(2, v)) return false;
      if (v > 59) { err = ora(1852); return false; }
      r.second = v;
    } else if (k == "SSSSS") {
      if (!readNum(5, v)) return false;
      if (v > 86399) { err = ora(1853); return false; }
      r.hour = v / 3600; r.minute = v / 60 % 60; r.second = v % 60;
    } else if (k == "AM" || k == "PM" || k == "A.M." || k == "P.M.") {
      skipSpaces();
      std::string w = upper(text.substr(p, 4));
      hasAmPm = true;
      if (w.compare(0, 4, "A.M.") == 0 || w.compare(0, 4, "P.M.") == 0) { pm = w[0] == 'P'; p += 4; }
      else if (w.compare(0, 2, "AM") == 0 || w.compare(0, 2, "PM") == 0) { pm = w[0] == 'P'; p += 2; }
      else { err = ora(1855); return false; }
    } else if (k == "D" || k == "DDD" || k == "Q" || k == "WW") {
      if (!readNum(k == "DDD" ? 3 : (k == "WW" ? 2 : 1), v)) return false;
    } else if (k == "J") {
      if (!readNum(7, v)) return false;
      long l = v + 68569, n = 4 * l / 146097;
      l = l - (146097 * n + 3) / 4;
      long i = 4000 * (l + 1) / 1461001;
      l = l - 1461 * i / 4 + 31;
      long j = 80 * l / 2447;
      r.day = static_cast<int>(l - 2447 * j / 80);
      l = j / 11;
      r.month = static_cast<int>(j + 2 - 12 * l);
      r.year = static_cast<int>(100 * (n - 49) + i + l);
    }
  }
  while (p < text.size() && text[p] == ' ') ++p;
  if (p < text.size()) {
    err = ora(1830);
    return false;
  }
  if (hasAmPm && pm) r.hour += 12;
  if (r.year == 0 || r.year < -4712 || r.year > 9999) { err = ora(1841); return false; }
  if (r.day < 1 || r.day > 31) { err = ora(1847); return false; }
  if (r.day > daysInMonth(r.year, r.month)) { err = ora(1839); return false; }
  d = r;
  return true;
}

}  // namespace liteoci
