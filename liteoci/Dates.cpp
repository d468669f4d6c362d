// DATE values: the stored text form, the 7-byte external form and Oracle's format models.
#include "liteoci/Internal.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <tuple>

namespace liteoci {

namespace {

}  // namespace

// The names a language gives months and days, upper case in the code page, the days from
// Sunday; null names stand for English.
struct DateLanguage {
  // Upper case, since dateLanguageNamed compares it with an upper-cased name. It also goes into
  // the messages that refuse an element in this language.
  const char* name;
  const char* months[12];
  const char* monthsShort[12];
  const char* days[7];
  const char* daysShort[7];
};

namespace {

// Kept out of kLanguages because English travels as a null pointer: dateLanguageNamed answers
// AMERICAN with null, and the formatter and the parser take a non-null pointer to mean another
// language.
const DateLanguage kEnglish = {
    "AMERICAN",
    {"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE", "JULY", "AUGUST", "SEPTEMBER", "OCTOBER", "NOVEMBER",
     "DECEMBER"},
    {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"},
    {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"},
    {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"}};

// Letters past ASCII are their bytes in the code page. The server spells numbers (SP, TH, YEAR)
// in English whatever the language.
const DateLanguage kLanguages[] = {
    {"GERMAN",
     {"JANUAR", "FEBRUAR", "M\xC4RZ", "APRIL", "MAI", "JUNI", "JULI", "AUGUST", "SEPTEMBER", "OKTOBER", "NOVEMBER",
      "DEZEMBER"},
     {"JAN", "FEB", "M\xC4R", "APR", "MAI", "JUN", "JUL", "AUG", "SEP", "OKT", "NOV", "DEZ"},
     {"SONNTAG", "MONTAG", "DIENSTAG", "MITTWOCH", "DONNERSTAG", "FREITAG", "SAMSTAG"},
     {"SO", "MO", "DI", "MI", "DO", "FR", "SA"}},
    {"FRENCH",
     {"JANVIER", "F\xC9VRIER", "MARS", "AVRIL", "MAI", "JUIN", "JUILLET", "AO\xDBT", "SEPTEMBRE", "OCTOBRE",
      "NOVEMBRE", "D\xC9" "CEMBRE"},
     {"JANV.", "F\xC9VR.", "MARS", "AVR.", "MAI", "JUIN", "JUIL.", "AO\xDBT", "SEPT.", "OCT.", "NOV.", "D\xC9" "C."},
     {"DIMANCHE", "LUNDI", "MARDI", "MERCREDI", "JEUDI", "VENDREDI", "SAMEDI"},
     {"DIM.", "LUN.", "MAR.", "MER.", "JEU.", "VEN.", "SAM."}},
    {"SPANISH",
     {"ENERO", "FEBRERO", "MARZO", "ABRIL", "MAYO", "JUNIO", "JULIO", "AGOSTO", "SEPTIEMBRE", "OCTUBRE", "NOVIEMBRE",
      "DICIEMBRE"},
     {"ENE", "FEB", "MAR", "ABR", "MAY", "JUN", "JUL", "AGO", "SEP", "OCT", "NOV", "DIC"},
     {"DOMINGO", "LUNES", "MARTES", "MI\xC9RCOLES", "JUEVES", "VIERNES", "S\xC1" "BADO"},
     {"DOM", "LUN", "MAR", "MI\xC9", "JUE", "VIE", "S\xC1" "B"}},
    {"ITALIAN",
     {"GENNAIO", "FEBBRAIO", "MARZO", "APRILE", "MAGGIO", "GIUGNO", "LUGLIO", "AGOSTO", "SETTEMBRE", "OTTOBRE",
      "NOVEMBRE", "DICEMBRE"},
     {"GEN", "FEB", "MAR", "APR", "MAG", "GIU", "LUG", "AGO", "SET", "OTT", "NOV", "DIC"},
     {"DOMENICA", "LUNED\xCC", "MARTED\xCC", "MERCOLED\xCC", "GIOVED\xCC", "VENERD\xCC", "SABATO"},
     {"DOM", "LUN", "MAR", "MER", "GIO", "VEN", "SAB"}},
    {"DUTCH",
     {"JANUARI", "FEBRUARI", "MAART", "APRIL", "MEI", "JUNI", "JULI", "AUGUSTUS", "SEPTEMBER", "OKTOBER", "NOVEMBER",
      "DECEMBER"},
     {"JAN", "FEB", "MRT", "APR", "MEI", "JUN", "JUL", "AUG", "SEP", "OKT", "NOV", "DEC"},
     {"ZONDAG", "MAANDAG", "DINSDAG", "WOENSDAG", "DONDERDAG", "VRIJDAG", "ZATERDAG"},
     {"ZO", "MA", "DI", "WO", "DO", "VR", "ZA"}},
    {"PORTUGUESE",
     {"JANEIRO", "FEVEREIRO", "MAR\xC7O", "ABRIL", "MAIO", "JUNHO", "JULHO", "AGOSTO", "SETEMBRO", "OUTUBRO",
      "NOVEMBRO", "DEZEMBRO"},
     {"JAN", "FEV", "MAR", "ABR", "MAI", "JUN", "JUL", "AGO", "SET", "OUT", "NOV", "DEZ"},
     {"DOMINGO", "SEGUNDA-FEIRA", "TER\xC7" "A-FEIRA", "QUARTA-FEIRA", "QUINTA-FEIRA", "SEXTA-FEIRA", "S\xC1" "BADO"},
     {"DOM", "SEG", "TER", "QUA", "QUI", "SEX", "S\xC1" "B"}},
};

// Callers keep the raw pointer beside this reference, because AM, PM, AD and BC are carried only
// when it is null.
const DateLanguage& languageOf(const DateLanguage* lang) { return lang ? *lang : kEnglish; }

// The width the server pads a spelled element to: the longest of its names in the language.
size_t longestName(const char* const* names, int n) {
  // Counts bytes, which are letters here because the names are in a single-byte code page.
  size_t most = 0;
  for (int i = 0; i < n; ++i) most = std::max(most, std::strlen(names[i]));
  return most;
}

// The Gregorian rule for any year, negative ones too: a negative multiple of 4 still leaves 0, so
// -4712 is a leap year.
bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, as it indexes the table unchecked. Callers test the month first.
int daysInMonth(int y, int m) {
  static const int d[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : d[m - 1];
}

// 0 = Sunday
int weekday(int y, int m, int d) {
  // One offset per month, for a year taken to start in March, so that a leap day falls at its end.
  // January and February therefore count with the year before. For 2000-09-24 the sum is 2000 +
  // 500 - 20 + 5 + 4 + 24 = 2513, a multiple of 7, so it is a Sunday.
  static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (m < 3) y -= 1;
  // The remainder of a negative sum is negative in C++; adding 7 and reducing again keeps the
  // result in 0 to 6 for years BC.
  return ((y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7 + 7) % 7;
}

// Local time, not UTC, so the defaults of a parsed date follow the time zone of the process.
// localtime_r fills the caller's own struct and is usable from several threads.
void currentYearMonth(int& y, int& m) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  y = tm.tm_year + 1900;
  m = tm.tm_mon + 1;
}

// Applies the case of the format element to a word: "MON" upper, "Mon" capitalised, "mon" lower.
// The letters count, not the points: "A.D." is upper case.
std::string caseLike(const std::string& elem, std::string word) {
  // elem must not be empty. Its first letter decides the first letter of the word.
  bool up0 = std::isupper(static_cast<unsigned char>(elem[0]));
  size_t second = 1;
  while (second < elem.size() && !std::isalpha(static_cast<unsigned char>(elem[second]))) ++second;
  // An element with a single letter has no second one, and counts as capitalised at most.
  bool up1 = second < elem.size() && std::isupper(static_cast<unsigned char>(elem[second]));
  for (size_t i = 0; i < word.size(); ++i) {
    // The later letters are upper case only when both letters of the element are, so "mON" gives a
    // word all in lower case.
    bool u = i == 0 ? up0 : (up0 && up1);
    // Month and day names hold letters past ASCII, so the case goes through the code page and not
    // through std::toupper.
    word[i] = u ? codepage::upperOf(word[i]) : codepage::lowerOf(word[i]);
  }
  return word;
}

// Splits a format model into elements; quoted text and punctuation stand as they are.
struct Elem {
  // For quoted text this is what stands between the quotes, without them.
  std::string text;     // as written
  // Empty for a literal; the code that tells elements apart compares this and leaves the case to
  // text.
  std::string key;      // upper case
  std::string suffix;   // SP, TH or SPTH after a number, as written
  bool literal = false;
};

// Longer elements before the shorter ones they begin with.
const char* const kElems[] = {"HH24", "HH12", "SYYYY", "SYEAR", "YEAR", "Y,YYY", "YYYY", "RRRR", "MONTH", "MON",
                              "DAY", "DDD", "DD", "DY", "DL", "DS", "D", "YYY", "YY", "Y", "RR", "RM", "MM", "MI", "SSSSS",
                              "SS", "HH", "AM", "PM", "A.M.", "P.M.", "FM", "FX", "Q", "WW", "W", "J", "IYYY",
                              "IYY", "IY", "IW", "I", "SCC", "CC", "FF9", "FF8", "FF7", "FF6", "FF5", "FF4", "FF3",
                              "FF2", "FF1", "FF", "AD", "BC", "A.D.", "B.C.", "TS", "TZH", "TZM", "TZR", "TZD",
                              "EE", "E", "X"};

// Elements whose value is a number, which SP and TH may follow.
bool numeric(const std::string& k) {
  // After an element that is not listed here, SP or TH is not taken as a suffix, and as neither is
  // an element by itself the whole format is then refused.
  static const char* const kNumeric[] = {"DD", "D", "DDD", "MM", "YYYY", "SYYYY", "YYY", "YY", "Y", "RR",
                                         "RRRR", "HH", "HH12", "HH24", "MI", "SS", "SSSSS", "Q", "WW", "W",
                                         "IW", "IYYY", "IYY", "IY", "I", "J", "CC", "SCC", "Y,YYY"};
  for (const char* n : kNumeric)
    if (k == n) return true;
  return false;
}

// Appends the elements to out in the order of the format. On an unclosed quote or a letter that
// begins no element it returns false and leaves what it had read so far in out.
bool splitFormat(const std::string& fmt, std::vector<Elem>& out) {
  size_t i = 0;
  while (i < fmt.size()) {
    char c = fmt[i];
    if (c == '"') {
      size_t j = fmt.find('"', i + 1);
      if (j == std::string::npos) return false;
      // Two quotes side by side give a literal with empty text, which prints nothing.
      out.push_back({fmt.substr(i + 1, j - i - 1), "", "", true});
      i = j + 1;
      continue;
    }
    // Each character that is not a letter becomes a literal of its own, digits included. The comma
    // of "Y,YYY" does not come here, as that element is matched whole from its first Y.
    if (!std::isalpha(static_cast<unsigned char>(c))) {
      out.push_back({std::string(1, c), "", "", true});
      ++i;
      continue;
    }
    bool found = false;
    // Six characters cover the longest element, which has five. Near the end of the format rest is
    // shorter, and compare then fails for any element that does not fit.
    std::string rest = upper(fmt.substr(i, 6));
    // The first match wins, so the order of kElems decides: "MONTH" is tried before "MON", and
    // "DDD" before "DD" and "D".
    for (const char* e : kElems) {
      size_t n = std::strlen(e);
      if (rest.compare(0, n, e) == 0) {
        Elem el{fmt.substr(i, n), e, "", false};
        i += n;
        if (numeric(el.key)) {
          std::string after = upper(fmt.substr(i, 4));
          // The four-letter suffixes come first; otherwise "DDSPTH" would take SP as its suffix
          // and leave TH, which is no element.
          for (const char* sfx : {"SPTH", "THSP", "SP", "TH"}) {
            size_t m = std::strlen(sfx);
            if (after.compare(0, m, sfx) == 0) {
              // Kept as typed because its case decides between 1ST and 1st.
              el.suffix = fmt.substr(i, m);
              i += m;
              break;
            }
          }
        }
        out.push_back(std::move(el));
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

// A number in English words, upper case: 2026 is TWO THOUSAND TWENTY-SIX.
std::string spell(int64_t n) {
  static const char* const kOnes[] = {"ZERO",    "ONE",     "TWO",       "THREE",    "FOUR",
                                      "FIVE",    "SIX",     "SEVEN",     "EIGHT",    "NINE",
                                      "TEN",     "ELEVEN",  "TWELVE",    "THIRTEEN", "FOURTEEN",
                                      "FIFTEEN", "SIXTEEN", "SEVENTEEN", "EIGHTEEN", "NINETEEN"};
  static const char* const kTens[] = {"", "", "TWENTY", "THIRTY", "FORTY", "FIFTY", "SIXTY", "SEVENTY", "EIGHTY",
                                      "NINETY"};
  // The sign becomes a word and the rest is spelled as a positive number.
  if (n < 0) return "MINUS " + spell(-n);
  if (n < 20) return kOnes[n];
  if (n < 100) return std::string(kTens[n / 10]) + (n % 10 ? std::string("-") + kOnes[n % 10] : "");
  // Largest first, so that the first scale that fits splits the number. 1234 is spell(1),
  // THOUSAND, then spell(234), which splits again at HUNDRED into TWO HUNDRED THIRTY-FOUR.
  static const std::pair<int64_t, const char*> kScales[] = {
      {1000000000, "BILLION"}, {1000000, "MILLION"}, {1000, "THOUSAND"}, {100, "HUNDRED"}};
  for (const auto& [scale, name] : kScales)
    if (n >= scale) return spell(n / scale) + " " + name + (n % scale ? " " + spell(n % scale) : "");
  return {};
}

// The ordinal of spelled words: TWENTY-ONE is TWENTY-FIRST.
std::string ordinalWords(std::string w) {
  // Words that neither take a plain TH nor end in Y. The others follow the two rules below: FOUR
  // gives FOURTH, TWENTY gives TWENTIETH.
  static const std::pair<const char*, const char*> kIrregular[] = {
      {"ONE", "FIRST"}, {"TWO", "SECOND"}, {"THREE", "THIRD"}, {"FIVE", "FIFTH"},
      {"EIGHT", "EIGHTH"}, {"NINE", "NINTH"}, {"TWELVE", "TWELFTH"}};
  // Only the last word changes, and it may follow a blank or a hyphen: ONE HUNDRED TWO becomes ONE
  // HUNDRED SECOND.
  size_t start = w.find_last_of(" -");
  start = start == std::string::npos ? 0 : start + 1;
  std::string last = w.substr(start);
  for (const auto& [card, ord] : kIrregular)
    if (last == card) return w.substr(0, start) + ord;
  if (!last.empty() && last.back() == 'Y') return w.substr(0, w.size() - 1) + "IETH";
  return w + "TH";
}

// A year spelled as it is read: 2026 is TWENTY TWENTY-SIX, 2005 TWO THOUSAND FIVE.
std::string spellYear(int y) {
  // The sign is dropped; the caller writes it for SYEAR.
  y = y < 0 ? -y : y;
  // Spelled as a plain number below 100 and in the first ten years of each tenth century: 2000 is
  // TWO THOUSAND, while 1905 goes on to the last line and is NINETEEN FIVE.
  if (y < 100 || (y / 100 % 10 == 0 && y % 100 < 10)) return spell(y);
  if (y % 100 == 0) return spell(y / 100) + " HUNDRED";
  return spell(y / 100) + " " + spell(y % 100);
}

// Words in the case of the element as written: all upper (DDSP), each word capitalised
// (Ddsp), or lower (ddsp).
std::string wordsLike(const std::string& elem, std::string words) {
  // std::toupper is enough here, as the spelled words are English whatever the language.
  bool up0 = std::isupper(static_cast<unsigned char>(elem[0]));
  // A single letter stands for the whole word, so "D" with SP gives all upper case, where caseLike
  // would only capitalise.
  bool up1 = elem.size() > 1 ? std::isupper(static_cast<unsigned char>(elem[1])) != 0 : up0;
  bool startOfWord = true;
  for (char& ch : words) {
    unsigned char u = static_cast<unsigned char>(ch);
    bool big = up0 && (up1 || startOfWord);
    ch = static_cast<char>(big ? std::toupper(u) : std::tolower(u));
    // A hyphen starts a new word as a blank does: Twenty-Six.
    startOfWord = !std::isalpha(u);
  }
  return words;
}

// 1 January is 1. 2000-03-01 is 31 + 29 + 1 = 61.
int dayOfYear(int y, int m, int d) {
  int doy = d;
  for (int k = 1; k < m; ++k) doy += daysInMonth(y, k);
  return doy;
}

// The ISO week and its year: weeks start on Monday, and week 1 holds the year's first Thursday.
void isoWeek(int y, int m, int d, int& isoYear, int& week) {
  // The week belongs to the year its Thursday falls in, so the date is moved to that Thursday
  // first. 2021-01-01 is a Friday, iso 5, so its Thursday is day 1 + 4 - 5 = 0 and lies in the
  // year before.
  int iso = (weekday(y, m, d) + 6) % 7 + 1;  // Monday 1 .. Sunday 7
  int doy = dayOfYear(y, m, d) + 4 - iso;    // day of year of that week's Thursday
  isoYear = y;
  if (doy < 1) {
    --isoYear;
    // Day 0 of 2021 becomes day 366 of 2020, which the last line turns into week 53.
    doy += leap(isoYear) ? 366 : 365;
  } else if (doy > (leap(y) ? 366 : 365)) {
    // The Thursday is past the year's end. 2024-12-31 is a Tuesday: 366 + 4 - 2 = 368, which is
    // day 2 of 2025 and so week 1.
    doy -= leap(y) ? 366 : 365;
    ++isoYear;
  }
  week = (doy - 1) / 7 + 1;
}

}  // namespace

// Does not check the date. A year BC keeps its minus sign, as in "-4712-01-01 00:00:00", and
// storedToDate reads such text back through its slower path.
std::string dateToStored(const DateTime& d) {
  char buf[80];  // room for any int in each field: never cut
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute,
                d.second);
  return buf;
}

bool validDate(const DateTime& d) {
  // The month is tested before the day because daysInMonth indexes by it. Year 0 does not exist:
  // -1 is followed by 1. A second of 60 is refused.
  return d.year >= -4712 && d.year <= 9999 && d.year != 0 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
         d.day <= daysInMonth(d.year, d.month) && d.hour >= 0 && d.hour < 24 && d.minute >= 0 &&
         d.minute < 60 && d.second >= 0 && d.second < 60;
}

namespace {

// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS", the form the library itself stores, read by position.
bool storedByPosition(const char* p, size_t size, DateTime& r) {
  // The length comes first, since everything after it reads at fixed positions without looking at
  // the end.
  if (size != 10 && size != 19) return false;
  // Reads exactly n digits from position at; a sign or a blank there fails, so years BC do not
  // pass this way.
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
  // Only the form is checked: "2023-02-31" passes, and the callers run validDate on the result. A
  // failure may leave r partly filled, which is why they pass a local one.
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
  // d is written only when both tests pass, so on false the caller's value is as it was.
  if (!storedByPosition(p, size, r) || !validDate(r)) return false;
  d = r;
  return true;
}

// Turns stored text into the seven external bytes without a DateTime between. It takes just the
// two fixed forms, of 19 and 10 characters, and returns false for anything else, years BC
// included; out is written only after every check.
bool storedDateToOci(const char* p, size_t size, ub1 out[7]) {
  unsigned century, year, month, day, hour = 0, minute = 0, second = 0;
  if (size == 19) {
    // Eight bytes at a time, little end first: "YYYY-MM-", "DD HH:MM" and "HH:MM:SS" (from 11).
    uint64_t a, b, c;
    // memcpy reads eight bytes at any alignment. The constants below expect the first character in
    // the lowest byte, so this needs a little-endian machine.
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 8, 8);
    // Overlaps b by five characters so as not to read past the 19th. The mask below keeps just its
    // last three, ":SS".
    std::memcpy(&c, p + 11, 8);
    // Each byte less what the stored form has there ('0' at a digit): a digit's value (0 to 9),
    // or 0 at a separator. Adding 0x76 to a digit's byte, or 0x7F to a separator's, sets its top
    // bit when it is anything else, so that one test finds any byte out of place.
    const uint64_t high = 0x8080808080808080u, low = 0x7F7F7F7F7F7F7F7Fu;
    const uint64_t ta = a ^ 0x2D30302D30303030u, tb = b ^ 0x30303A3030203030u,
                   tc = (c ^ 0x30303A0000000000u) & 0xFFFFFF0000000000u;
    // A digit of 9 gives 0x7F and leaves the top bit clear, while 10 gives 0x80. Taking off the
    // top bits before the addition keeps a byte from carrying into the next, and or-ing the value
    // itself back in catches the bytes that had theirs set.
    const uint64_t outOfPlace = (((ta & low) + 0x7F76767F76767676u) | ta) |
                                (((tb & low) + 0x76767F76767F7676u) | tb) | (((tc & low) + 0x76767F7676767676u) | tc);
    if (outOfPlace & high) return false;
    // Each digit times ten plus the next: a pair's value (at most 99) lands in its first byte.
    const uint64_t pa = ta * 10 + (ta >> 8), pb = tb * 10 + (tb >> 8), pc = tc * 10 + (tc >> 8);
    // The seven values in the order of the server's bytes, checked together: a byte at or
    // above its bound (month 13, day 32, hour 24, minute and second 60) sets its top bit.
    const uint64_t v = (pa & 0xFF) | (pa >> 8 & 0xFF00) | (pa >> 24 & 0xFF0000) | (pb & 0xFF) << 24 |
                       (pb >> 24 & 0xFF) << 32 | (pb >> 48 & 0xFF) << 40 | (pc >> 48 & 0xFF) << 48;
    // Month 13 is 0x0D, and 0x0D + 0x73 = 0x80. The additions catch only values that are too
    // large, so year 0000, month 00 and day 00 have their own tests.
    if (((v + 0x0044446860730000u) & 0x0080808080800000u) || !(v & 0xFFFF) || !(v & 0xFF0000) || !(v & 0xFF000000))
      return false;
    day = unsigned(v >> 24 & 0xFF);
    // Every month has 28 days, so the month length is looked up only for days 29 to 31.
    if (day > 28 && static_cast<int>(day) > daysInMonth(static_cast<int>((v & 0xFF) * 100 + (v >> 8 & 0xFF)),
                                                         static_cast<int>(v >> 16 & 0xFF)))
      return false;
    // One addition serves all seven bytes: the largest result is 99 + 100 = 199, so none carries.
    // "2026-02-05 13:45:00" becomes 120, 126, 2, 5, 14, 46, 1.
    const uint64_t bytes = v + 0x0001010100006464u;  // years from 100, the time's parts from 1
    // Copied as four bytes and three, because out has room for seven and a write of eight would
    // run past it.
    std::memcpy(out, &bytes, 4);
    std::memcpy(out + 4, reinterpret_cast<const char*>(&bytes) + 4, 3);
    return true;
  } else if (size == 10) {
    // The date alone; hour, minute and second keep their zeros and are written as 1.
    bool ok = p[4] == '-' && p[7] == '-';
    auto digit = [p, &ok](size_t at) {
      // Unsigned, so a character below '0' wraps to a huge number and the one test d < 10 catches
      // both sides.
      const unsigned d = static_cast<unsigned>(static_cast<unsigned char>(p[at])) - '0';
      ok &= d < 10;
      return d;
    };
    century = digit(0) * 10 + digit(1);
    year = digit(2) * 10 + digit(3);
    month = digit(5) * 10 + digit(6);
    day = digit(8) * 10 + digit(9);
    // The values mean nothing until ok is known, so it is tested before any of them is used.
    if (!ok) return false;
  } else {
    return false;
  }
  // Hundreds and the rest of the year are held apart, and both are 0 only for year 0000, which
  // does not exist.
  if (century + year == 0 || month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59)
    return false;
  if (day > 28 && static_cast<int>(day) > daysInMonth(static_cast<int>(century * 100 + year), static_cast<int>(month)))
    return false;
  out[0] = static_cast<ub1>(century + 100);
  out[1] = static_cast<ub1>(year + 100);
  out[2] = static_cast<ub1>(month);
  out[3] = static_cast<ub1>(day);
  out[4] = static_cast<ub1>(hour + 1);
  out[5] = static_cast<ub1>(minute + 1);
  out[6] = static_cast<ub1>(second + 1);
  return true;
}

// Tries the fixed form first, as it needs no scanning, and falls back to sscanf for looser text
// such as "2026-1-5", years BC and fractional seconds. d changes only on success.
bool storedToDate(const std::string& s, DateTime& d) {
  DateTime r;
  if (storedByPosition(s.data(), s.size(), r)) {
    // Text in the fixed form with an impossible date is refused at once; sscanf would read the
    // same numbers.
    if (!validDate(r)) return false;
    d = r;
    return true;
  }
  // The attempt by position may have filled some fields before it failed.
  r = DateTime();
  int n = 0;
  // %n stores how many characters were used and is not counted in the result, hence 3.
  if (std::sscanf(s.c_str(), "%d-%d-%d%n", &r.year, &r.month, &r.day, &n) != 3) return false;
  if (n < static_cast<int>(s.size())) {
    int n2 = 0;
    // The blank in the pattern matches any run of white space. Once there is text after the date,
    // all three parts of the time are required.
    if (std::sscanf(s.c_str() + n, " %d:%d:%d%n", &r.hour, &r.minute, &r.second, &n2) != 3) return false;
    n += n2;
    // fractional seconds from SQLite's own date functions are dropped
    if (n < static_cast<int>(s.size()) && s[n] != '.') return false;
  }
  if (!validDate(r)) return false;
  d = r;
  return true;
}

// Does not check the date. Division and remainder both keep the sign, so a year BC gives bytes
// below 100: -4712 is -47 and -12, stored as 53 and 88.
void dateToOci(const DateTime& d, ub1 out[7]) {
  out[0] = static_cast<ub1>(d.year / 100 + 100);
  out[1] = static_cast<ub1>(d.year % 100 + 100);
  out[2] = static_cast<ub1>(d.month);
  out[3] = static_cast<ub1>(d.day);
  out[4] = static_cast<ub1>(d.hour + 1);
  out[5] = static_cast<ub1>(d.minute + 1);
  out[6] = static_cast<ub1>(d.second + 1);
}

// The reverse of dateToOci: 53 and 88 give -4700 - 12 = -4712. Bytes that make no valid date
// return false and leave d alone.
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

// Has no way to report an error: when the format is refused, the error is dropped and the date
// comes back in its stored form.
std::string formatDate(const DateTime& d, const std::string& fmt, const DateLanguage* lang) {
  std::string out;
  OraError err;
  if (!formatDateChecked(d, fmt, out, err, lang)) return dateToStored(d);
  return out;
}

namespace {

// The longest spelling (or ordinal spelling) of a number of lo..hi. Past a hundred thousand
// only numbers of the digits that spell longest are tried (3 777 777 beats 5 000 000).
size_t longestSpelled(int64_t lo, int64_t hi, bool ordinal) {
  // Guards known, which is shared by all threads. The lock is held while a missing answer is
  // worked out, so other callers wait for it instead of repeating the work.
  static std::mutex mu;
  static std::map<std::tuple<int64_t, int64_t, bool>, size_t> known;
  std::lock_guard<std::mutex> lock(mu);
  auto key = std::make_tuple(lo, hi, ordinal);
  auto it = known.find(key);
  if (it != known.end()) return it->second;
  size_t best = 0;
  auto take = [&](int64_t v) {
    std::string w = spell(v);
    best = std::max(best, (ordinal ? ordinalWords(w) : w).size());
  };
  // Small ranges are tried in full, up to the 86400 values of SSSSS; the days of J go the other
  // way.
  if (hi - lo <= 100000) {
    for (int64_t v = lo; v <= hi; ++v) take(v);
  } else {
    // Builds numbers digit by digit from the left: 3, then 37, then 377. Numbers below lo are not
    // measured but are still extended.
    std::function<void(int64_t)> grow = [&](int64_t v) {
      if (v > hi) return;
      if (v >= lo) take(v);
      // A further digit would pass hi in any case, so this branch ends here.
      if (v > hi / 10) return;
      // A leading zero is skipped; otherwise grow(0) would call itself with 0 without end.
      for (int digit : {0, 2, 3, 7, 8})
        if (v || digit) grow(v * 10 + digit);
    };
    grow(0);
  }
  return known[key] = best;
}

}  // namespace

// Adds up the widest text of each element on its own, so the sum is an upper bound that no single
// date need reach. Returns 0 when the format cannot be split or an element cannot be written for a
// date.
size_t dateFormatWidth(const std::string& fmt, const DateLanguage* lang) {
  std::vector<Elem> elems;
  if (!splitFormat(fmt, elems)) return 0;
  // Dates that reach every element's widest text: each month and weekday, and the last moment
  // of the last day (a year BC is written without its sign but by SYYYY, SYEAR and SCC).
  std::vector<DateTime> samples;
  // The first of each month in one year reaches every month name and Roman numeral.
  for (int m = 1; m <= 12; ++m) samples.push_back({2000, m, 1, 0, 0, 0});
  // 24 September 2000 is a Sunday, so these seven days reach every weekday name; their hour, 12,
  // is written with two digits.
  for (int d = 24; d <= 30; ++d) samples.push_back({2000, 9, d, 12, 0, 0});
  samples.push_back({9999, 12, 31, 23, 59, 59});
  samples.push_back({-4712, 1, 1, 0, 0, 0});
  struct Range {
    const char* key;
    int64_t lo, hi;
  };
  // Consulted only for an element with SP, whose longest spelling depends on every value it can
  // take and not on a few sample dates.
  static const Range kRanges[] = {
      {"DD", 1, 31},     {"D", 1, 7},        {"DDD", 1, 366},   {"MM", 1, 12},       {"YYYY", 0, 9999},
      {"RRRR", 0, 9999}, {"SYYYY", 0, 9999}, {"YYY", 0, 999},   {"YY", 0, 99},       {"RR", 0, 99},
      {"Y", 0, 9},       {"IYYY", 0, 9999},  {"IYY", 0, 999},   {"IY", 0, 99},       {"I", 0, 9},
      {"HH", 1, 12},     {"HH12", 1, 12},    {"HH24", 0, 23},   {"MI", 0, 59},       {"SS", 0, 59},
      {"SSSSS", 0, 86399}, {"Q", 1, 4},      {"WW", 1, 53},     {"W", 1, 5},         {"IW", 1, 53},
      {"J", 0, 5373484}, {"CC", 1, 100},     {"SCC", 1, 100}};
  size_t width = 0;
  bool fm = false;
  for (const Elem& e : elems) {
    if (e.literal) {
      width += e.text.size();
      continue;
    }
    // Each element is formatted alone below, so the state of FM has to be followed here and put in
    // front of each one.
    if (e.key == "FM") {
      fm = !fm;
      continue;
    }
    std::string sfx = upper(e.suffix);
    const Range* range = nullptr;
    for (const Range& r : kRanges)
      if (e.key == r.key) range = &r;
    if (range && sfx.find("SP") != std::string::npos) {
      width += longestSpelled(range->lo, range->hi, sfx.find("TH") != std::string::npos);
      continue;
    }
    if (e.key == "YEAR" || e.key == "SYEAR") {
      // Worked out once, at the first use; C++ makes the initialisation of a local static
      // thread-safe. Years BC need no pass of their own, as spellYear drops the sign.
      static const size_t kLongestYear = [] {
        size_t n = 0;
        for (int y = 1; y <= 9999; ++y) n = std::max(n, spellYear(y).size());
        return n;
      }();
      width += kLongestYear + (e.key == "SYEAR" ? 1 : 0);
      continue;
    }
    // The element becomes a format of its own, with its suffix, and goes through the real
    // formatter, so padding and case are the same as in use.
    std::string one = (fm ? "FM" : "") + e.text + e.suffix, out;
    size_t most = 0;
    OraError err;
    for (const DateTime& d : samples) {
      if (!formatDateChecked(d, one, out, err, lang)) return 0;
      most = std::max(most, out.size());
    }
    width += most;
  }
  return width;
}

// Splits the format, deals with the elements that must stand alone, then writes element by element
// into out. d must be a valid date, as its month indexes the name tables. On false err is set and
// out may hold the part already written.
bool formatDateChecked(const DateTime& d, const std::string& fmt, std::string& out, OraError& err,
                       const DateLanguage* lang) {
  const DateLanguage& names = languageOf(lang);
  std::vector<Elem> elems;
  out.clear();
  if (!splitFormat(fmt, elems)) {
    err = ora(1821);
    return false;
  }
  // DL and DS, the territory's long and short dates, stand alone in a format model; the time
  // that the server lets follow them (TS) is not carried.
  for (const Elem& e : elems)
    if (!e.literal && e.key == "TS") {
      err = ora(3001, "unimplemented feature: date format element TS");
      return false;
    }
  for (const Elem& e : elems) {
    if (e.literal || (e.key != "DL" && e.key != "DS")) continue;
    // Elements are told apart by address, so a second DL or DS counts as another element and is
    // refused too. Blanks, FM and FX may stand beside it.
    for (const Elem& other : elems)
      if (&other != &e && (other.literal ? other.text.find_first_not_of(' ') != std::string::npos
                                         : other.key != "FM" && other.key != "FX")) {
        err = ora(1821);
        return false;
      }
    // Calls itself once more at most, as neither of these models holds DL or DS. The long form
    // gives "Monday, January 5, 2026".
    return formatDateChecked(d, e.key == "DL" ? "fmDay, Month dd, yyyy" : "MM/DD/RRRR", out, err, lang);
  }
  bool fm = false;
  char buf[32];
  int wd = weekday(d.year, d.month, d.day);
  // A number as the element asks: digits in their width, spelled, or ordinal.
  auto num = [&](const Elem& e, int64_t v, int width) {
    std::string sfx = upper(e.suffix);
    // A spelled number has no width and ignores FM; its case comes from the element and not from
    // the suffix.
    if (sfx.find("SP") != std::string::npos) {
      std::string w = spell(v);
      if (sfx.find("TH") != std::string::npos) w = ordinalWords(w);
      out += wordsLike(e.text, w);
      return;
    }
    // FM drops the leading zeros: 5 under DD is "05", and "5" with FM.
    if (fm || width == 0) std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
    else std::snprintf(buf, sizeof buf, "%0*lld", width, static_cast<long long>(v));
    out += buf;
    if (sfx == "TH") {
      int64_t a = v < 0 ? -v : v;
      // The tens digit is looked at first because 11, 12 and 13 take TH: 12 gives 12TH, but 22
      // gives 22ND.
      const char* th = a % 100 / 10 == 1 ? "TH" : a % 10 == 1 ? "ST" : a % 10 == 2 ? "ND" : a % 10 == 3 ? "RD" : "TH";
      std::string t = th;
      // The first letter of the suffix decides for both letters: "DDth" gives 01st.
      if (std::islower(static_cast<unsigned char>(e.suffix[0])))
        for (char& ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      out += t;
    }
  };
  for (const Elem& e : elems) {
    if (e.literal) {
      out += e.text;
      continue;
    }
    const std::string& k = e.key;
    int isoYear = 0, isoWk = 0;
    if (k[0] == 'I') isoWeek(d.year, d.month, d.day, isoYear, isoWk);
    // A toggle: a second FM turns the padding back on for the elements after it.
    if (k == "FM") fm = !fm;
    else if (k == "FX") continue;
    else if (k == "DD") num(e, d.day, 2);
    else if (k == "D") num(e, wd + 1, 1);
    else if (k == "DDD") num(e, dayOfYear(d.year, d.month, d.day), 3);
    else if (k == "MM") num(e, d.month, 2);
    else if (k == "MON" || k == "MONTH" || k == "DY" || k == "DAY") {
      // padded to the language's longest name of the kind unless FM
      bool month = k[0] == 'M', full = k == "MONTH" || k == "DAY";
      // The list is chosen once and used for both the name and its padding, so a short name is
      // padded to the longest short name.
      const char* const* list = month ? (full ? names.months : names.monthsShort) : (full ? names.days : names.daysShort);
      std::string m = caseLike(e.text, list[month ? d.month - 1 : wd]);
      // Taking the larger of the two keeps resize from ever cutting a name. In English MAY under
      // MONTH gets six blanks, to the nine letters of SEPTEMBER.
      if (!fm) m.resize(std::max(m.size(), longestName(list, month ? 12 : 7)), ' ');
      out += m;
    } else if (k == "YYYY" || k == "RRRR") num(e, std::abs(d.year), 4);
    else if (k == "SYYYY") {
      // The place of the sign is kept with a blank for years AD, so that columns line up; FM drops
      // the blank.
      if (d.year < 0) out += '-';
      else if (!fm) out += ' ';
      num(e, d.year < 0 ? -d.year : d.year, 4);
    } else if (k == "Y,YYY") {
      // 2026 gives 2,026; the last three digits keep their zeros even under FM.
      std::snprintf(buf, sizeof buf, "%d,%03d", std::abs(d.year) / 1000, std::abs(d.year) % 1000);
      out += buf;
    } else if (k == "YEAR" || k == "SYEAR") {
      if (k == "SYEAR") out += d.year < 0 ? "-" : fm ? "" : " ";
      // The S is taken off first, so that the case comes from the first two letters of YEAR
      // itself.
      out += wordsLike(e.text.substr(k == "SYEAR" ? 1 : 0), spellYear(d.year));
    } else if (k == "YYY") num(e, std::abs(d.year) % 1000, 3);
    else if (k == "YY" || k == "RR") num(e, std::abs(d.year) % 100, 2);
    else if (k == "Y") num(e, std::abs(d.year) % 10, 1);
    else if (k == "IYYY") num(e, std::abs(isoYear), 4);
    else if (k == "IYY") num(e, std::abs(isoYear) % 1000, 3);
    else if (k == "IY") num(e, std::abs(isoYear) % 100, 2);
    else if (k == "I") num(e, std::abs(isoYear) % 10, 1);
    else if (k == "IW") num(e, isoWk, 2);
    else if (k == "CC" || k == "SCC") {
      if (k == "SCC" && !fm) out += d.year < 0 ? '-' : ' ';
      // A century ends with its hundredth year: 2000 gives 20, and 2001 gives 21.
      num(e, (std::abs(d.year) + 99) / 100, 2);
    } else if (k == "RM") {
      static const char* const kRoman[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII"};
      std::string r = kRoman[d.month - 1];
      // Only the first letter is looked at; the numeral is written in one case throughout.
      if (std::islower(static_cast<unsigned char>(e.text[0]))) r = wordsLike("rm", r);
      // Four is the length of VIII, the longest numeral.
      if (!fm) r.resize(4, ' ');
      out += r;
    } else if (k == "HH24") num(e, d.hour, 2);
    else if (k == "HH" || k == "HH12") num(e, d.hour % 12 == 0 ? 12 : d.hour % 12, 2);
    else if (k == "MI") num(e, d.minute, 2);
    else if (k == "SS") num(e, d.second, 2);
    else if (k == "SSSSS") num(e, d.hour * 3600 + d.minute * 60 + d.second, 5);
    else if (lang && (k == "AM" || k == "PM" || k == "A.M." || k == "P.M." || k == "AD" || k == "BC" ||
                      k == "A.D." || k == "B.C.")) {
      // DateLanguage has no words for these, so another language is refused here instead of
      // getting the English ones.
      err = ora(3001, "unimplemented feature: date format element " + k + " in NLS_DATE_LANGUAGE " + lang->name);
      return false;
    } else if (k == "AM" || k == "PM") out += caseLike(e.text, d.hour < 12 ? "AM" : "PM");
    else if (k == "A.M." || k == "P.M.") out += caseLike(e.text, d.hour < 12 ? "A.M." : "P.M.");
    else if (k == "AD" || k == "BC") out += caseLike(e.text, d.year < 0 ? "BC" : "AD");
    else if (k == "A.D." || k == "B.C.") out += caseLike(e.text, d.year < 0 ? "B.C." : "A.D.");
    else if (k == "Q") num(e, (d.month - 1) / 3 + 1, 1);
    else if (k == "WW") num(e, (dayOfYear(d.year, d.month, d.day) - 1) / 7 + 1, 2);
    else if (k == "W") num(e, (d.day - 1) / 7 + 1, 1);
    else if (k == "J") {
      // Julian day: days since 1 January 4712 BC
      int a = (14 - d.month) / 12, y = d.year + 4800 - a, m = d.month + 12 * a - 3;
      // The year is taken to start in March, with a being 1 for January and February, so that (153
      // * m + 2) / 5 is the number of days before month m. For 2000-01-01 that is a = 1, y = 6799,
      // m = 10, and 1 + 306 + 2481635 + 1699 - 67 + 16 - 32045 = 2451545.
      long jd = d.day + (153 * m + 2) / 5 + 365L * y + y / 4 - y / 100 + y / 400 - 32045;
      num(e, jd, 7);
    } else {
      // fractional seconds, time zones and the like: a DATE has none of them
      err = ora(1821);
      return false;
    }
  }
  return true;
}

// Walks the elements and the text together, with p as the place in the text, and collects the
// fields in r. Checks that need several fields wait until the end, because the elements may come
// in any order; d is written only when all of them pass.
bool parseDateFormat(const std::string& text, const std::string& fmt, DateTime& d, OraError& err,
                     const DateLanguage* lang) {
  const DateLanguage& names = languageOf(lang);
  std::vector<Elem> elems;
  if (!splitFormat(fmt, elems)) {
    err = ora(1821);
    return false;
  }
  int cy, cm;
  currentYearMonth(cy, cm);
  DateTime r;
  // What the text does not give stays at the first day of the current month, in local time.
  r.year = cy;
  r.month = cm;
  r.day = 1;
  bool pm = false, hasAmPm = false, bc = false;
  // Kept aside until the loop is over, as a year that follows it in the format decides which month
  // it falls in; -1 means none was read.
  int dayOfYearRead = -1;
  // FX asks for the text exactly as the format has it: every number at its full width (unless
  // FM is also on), punctuation as written, no blanks of its own; each toggles.
  bool fx = false, fm = false;
  size_t p = 0;
  auto skipSpaces = [&] {
    while (!fx && p < text.size() && text[p] == ' ') ++p;
  };
  // Reads at most maxDigits digits, so "0512" under DDMM splits into 05 and 12. No digit at all is
  // an error. Callers ask for seven at most, so v cannot overflow.
  auto readNum = [&](int maxDigits, int& v) -> bool {
    skipSpaces();
    size_t at = p;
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
    // Under FX alone, 5 for DD has to be written 05.
    if (fx && !fm && p - at < static_cast<size_t>(maxDigits)) {
      err = ora(1862, "the numeric value does not match the length of the format item");
      return false;
    }
    if (neg) v = -v;
    return true;
  };
  // The longest full or short name the text begins with, in any case.
  auto readWord = [&](const char* const* full, const char* const* shortNames, int n, int& idx) -> bool {
    skipSpaces();
    // Sixteen bytes are more than the longest name, SEGUNDA-FEIRA, has.
    std::string rest = upper(text.substr(p, 16));
    size_t best = 0;
    for (const char* const* list : {full, shortNames})
      for (int i = 0; i < n; ++i) {
        size_t len = std::strlen(list[i]);
        // The longest match wins, so "MARCH" is used up whole and not as MAR with CH left over.
        // idx is set only when something matches.
        if (len > best && rest.compare(0, len, list[i]) == 0) {
          best = len;
          idx = i;
        }
      }
    p += best;
    return best > 0;
  };
  for (const Elem& e : elems) {
    // The toggles are applied before the test for the end of the text, so that they count even
    // when no text is left.
    if (!e.literal && e.key == "FX") fx = !fx;
    if (!e.literal && e.key == "FM") fm = !fm;
    if (p >= text.size()) {
      // Under FX the text has to reach the end of the format, save for trailing FX and FM, which
      // read nothing.
      if (fx && !(!e.literal && (e.key == "FX" || e.key == "FM"))) {
        err = ora(1840);
        return false;
      }
      break;  // a shorter text leaves the rest at its defaults
    }
    if (e.literal && fx) {
      // Letters compare without regard to case. substr clips at the end of the text, so a text
      // that is too short fails as well.
      if (upper(text.substr(p, e.text.size())) != upper(e.text)) {
        err = ora(1861);
        return false;
      }
      p += e.text.size();
      continue;
    }
    if (e.literal) {
      // Punctuation in the text need not match the format's exactly.
      if (std::isalnum(static_cast<unsigned char>(text[p]))) {
        // A blank in the format may be absent from the text: "0512" is read under "DD MM".
        if (e.text == " ") continue;
        if (e.text.size() > 1 && upper(text.substr(p, e.text.size())) == upper(e.text)) {
          p += e.text.size();
          continue;
        }
        err = ora(1861);
        return false;
      }
      // Any punctuation stands for any other, so "05/12" is read under "DD-MM".
      if (e.text.size() == 1) ++p;
      else p += std::min(e.text.size(), text.size() - p);
      continue;
    }
    const std::string& k = e.key;
    int v = 0;
    if (k == "FM" || k == "FX") continue;
    static const char* const kOutputOnly[] = {"IW", "IYYY", "IYY", "IY", "I", "W", "CC", "SCC", "YEAR", "SYEAR",
                                              "DL", "DS", "TS", "E", "EE", "X"};
    // A suffix makes even a plain number one for output only: DDTH can be written but not read.
    bool outputOnly = !e.suffix.empty() || k.rfind("FF", 0) == 0 || k.rfind("TZ", 0) == 0;
    for (const char* o : kOutputOnly) outputOnly = outputOnly || k == o;
    if (outputOnly) {
      err = ora(1820, "format code cannot appear in date input format");
      return false;
    }
    if (lang && (k == "AM" || k == "PM" || k == "A.M." || k == "P.M." || k == "AD" || k == "BC" || k == "A.D." ||
                 k == "B.C.")) {
      err = ora(3001, "unimplemented feature: date format element " + k + " in NLS_DATE_LANGUAGE " + lang->name);
      return false;
    }
    if (k == "DD") {
      if (!readNum(2, v)) return false;
      // Not checked yet, because the month and the year that limit it may still follow.
      r.day = v;
    } else if (k == "MM") {
      if (!readNum(2, v)) return false;
      // Checked at once, so that the month can index the table of month lengths at the end.
      if (v < 1 || v > 12) { err = ora(1843); return false; }
      r.month = v;
    } else if (k == "MON" || k == "MONTH") {
      int idx;
      if (!readWord(names.months, names.monthsShort, 12, idx)) { err = ora(1843); return false; }
      r.month = idx + 1;
    } else if (k == "DY" || k == "DAY") {
      int idx;
      if (!readWord(names.days, names.daysShort, 7, idx)) { err = ora(1846); return false; }
    } else if (k == "RM") {
      // I to XII, the longest that matches
      static const char* const kRoman[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII"};
      skipSpaces();
      std::string rest = upper(text.substr(p, 4));
      size_t best = 0;
      for (int m = 0; m < 12; ++m) {
        size_t n = std::strlen(kRoman[m]);
        // Several numerals begin with a shorter one, so the longest wins: VIII over V, VI and VII.
        if (n > best && rest.compare(0, n, kRoman[m]) == 0) {
          best = n;
          r.month = m + 1;
        }
      }
      if (!best) { err = ora(1843); return false; }
      p += best;
    } else if (k == "AD" || k == "BC" || k == "A.D." || k == "B.C.") {
      skipSpaces();
      std::string w = upper(text.substr(p, 4));
      // Only noted here and applied after the loop, since the year may come later.
      if (w.compare(0, 4, "A.D.") == 0 || w.compare(0, 4, "B.C.") == 0) { bc = w[0] == 'B'; p += 4; }
      else if (w.compare(0, 2, "AD") == 0 || w.compare(0, 2, "BC") == 0) { bc = w[0] == 'B'; p += 2; }
      else { err = ora(1856); return false; }
    } else if (k == "Y,YYY") {
      int thousands = 0;
      // "2,026" is 2 and then 26, giving 2026. The comma may be left out.
      if (!readNum(1, thousands)) return false;
      if (p < text.size() && text[p] == ',') ++p;
      if (!readNum(3, v)) return false;
      r.year = thousands * 1000 + v;
    } else if (k == "YYYY" || k == "RRRR" || k == "SYYYY") {
      if (!readNum(4, v)) return false;
      // Two digits are placed in a fixed window: 49 gives 2049 and 50 gives 1950, whatever the
      // current year.
      if (k == "RRRR" && p >= 2 && v < 100 && v >= 0) v = v < 50 ? 2000 + v : 1900 + v;
      r.year = v;
    } else if (k == "YY" || k == "RR") {
      size_t start = p;
      skipSpaces();
      size_t digitsStart = p;
      // Without FX four digits are accepted too, and "2026" under YY is then taken as the whole
      // year.
      if (!readNum(fx ? 2 : 4, v)) return false;
      // Counted from after the blanks, so that they do not make a two-digit year look longer.
      size_t digits = p - digitsStart;
      (void)start;
      if (digits <= 2) {
        // YY stays in the current century: in 2026, 75 gives 2075.
        if (k == "YY") v = cy / 100 * 100 + v;
        else {
          int c = cy / 100 * 100, cur = cy % 100;
          // RR picks a century by the halves: in 2026, 30 gives 2030 and 75 gives 1975; in 2075,
          // 30 would give 2130 and 75 would give 2075.
          if (cur < 50) v = v < 50 ? c + v : c - 100 + v;
          else v = v < 50 ? c + 100 + v : c + v;
        }
      }
      r.year = v;
    } else if (k == "YYY" || k == "Y") {
      if (!readNum(static_cast<int>(k.size()), v)) return false;
      // The digits not given come from the current year: in 2026, "7" under Y gives 2027 and "031"
      // under YYY gives 2031.
      int m = k == "Y" ? 10 : 1000;
      r.year = cy / m * m + v;
    } else if (k == "HH24") {
      if (!readNum(2, v)) return false;
      if (v > 23) { err = ora(1850); return false; }
      r.hour = v;
    } else if (k == "HH" || k == "HH12") {
      if (!readNum(2, v)) return false;
      if (v < 1 || v > 12) { err = ora(1849); return false; }
      // 12 becomes 0, so that adding 12 for PM at the end gives 0 for 12 AM and 12 for 12 PM.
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
      // Sets all three parts of the time: 3661 gives 01:01:01.
      r.hour = v / 3600; r.minute = v / 60 % 60; r.second = v % 60;
    } else if (k == "AM" || k == "PM" || k == "A.M." || k == "P.M.") {
      skipSpaces();
      std::string w = upper(text.substr(p, 4));
      hasAmPm = true;
      if (w.compare(0, 4, "A.M.") == 0 || w.compare(0, 4, "P.M.") == 0) { pm = w[0] == 'P'; p += 4; }
      else if (w.compare(0, 2, "AM") == 0 || w.compare(0, 2, "PM") == 0) { pm = w[0] == 'P'; p += 2; }
      else { err = ora(1855); return false; }
    } else if (k == "DDD") {
      if (!readNum(3, dayOfYearRead)) return false;
    } else if (k == "D" || k == "Q" || k == "WW") {
      if (!readNum(k == "WW" ? 2 : 1, v)) return false;
    } else if (k == "J") {
      if (!readNum(7, v)) return false;
      // The reverse of the Julian day in formatDateChecked, in whole-number steps: 146097 days
      // make 400 years and 1461 make four. For 2451545, l is 2520114 and n is 68; then l is 36465,
      // i is 99, l is 337 and j is 11, which gives day 1, month 1, year 2000. Each step uses the l
      // left by the one before, so their order matters.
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
  // Blanks after the last element are passed over; anything else left in the text is an error.
  if (p < text.size()) {
    err = ora(1830);
    return false;
  }
  // Done after the loop because the AM or PM may stand before the hour.
  if (hasAmPm && pm) r.hour += 12;
  // The sign goes on before the range check and the leap year test, which both need the final
  // year.
  if (bc) r.year = -r.year;
  if (r.year == 0 || r.year < -4712 || r.year > 9999) { err = ora(1841); return false; }
  if (dayOfYearRead >= 0) {
    // The day of the year gives the month and the day.
    int last = daysInMonth(r.year, 2) == 29 ? 366 : 365;
    // 366 is accepted only in a leap year.
    if (dayOfYearRead < 1 || dayOfYearRead > last) { err = ora(1848); return false; }
    r.month = 1;
    // Takes off whole months until the rest fits, replacing any month and day read before: in
    // 2000, 61 - 31 = 30, then 30 - 29 = 1, so 1 March.
    r.day = dayOfYearRead;
    while (r.day > daysInMonth(r.year, r.month)) r.day -= daysInMonth(r.year, r.month++);
  }
  // Two different errors: a day that no month has, and a day that this month lacks, such as 31
  // April.
  if (r.day < 1 || r.day > 31) { err = ora(1847); return false; }
  if (r.day > daysInMonth(r.year, r.month)) { err = ora(1839); return false; }
  d = r;
  return true;
}

// On success out is null for English or points into the static table, so it needs no freeing and
// stays valid. On false out is untouched and err is set.
bool dateLanguageNamed(const std::string& name, const DateLanguage*& out, OraError& err) {
  std::string n = upper(name);
  if (n == "AMERICAN" || n == "ENGLISH") {
    out = nullptr;
    return true;
  }
  for (const DateLanguage& l : kLanguages)
    if (n == l.name) {
      out = &l;
      return true;
    }
  // Names that are recognised but have no table here, so that they get an error of their own,
  // apart from the one for an unknown name.
  static const char* const kKnown[] = {
      "GERMAN DIN", "CANADIAN FRENCH", "LATIN AMERICAN SPANISH", "MEXICAN SPANISH", "BRAZILIAN PORTUGUESE", "DANISH",
      "SWEDISH", "NORWEGIAN", "FINNISH", "ICELANDIC", "CATALAN", "JAPANESE", "KOREAN", "SIMPLIFIED CHINESE",
      "TRADITIONAL CHINESE", "RUSSIAN", "POLISH", "CZECH", "HUNGARIAN", "GREEK", "TURKISH", "ARABIC", "HEBREW"};
  for (const char* k : kKnown)
    if (n == k) {
      err = ora(3001, "unimplemented feature: NLS_DATE_LANGUAGE " + n);
      return false;
    }
  err = ora(12705, "Cannot access NLS data files or invalid environment specified");
  return false;
}

// Null comes first and stands for English, so each entry can be passed as it is to the functions
// that take a language.
std::vector<const DateLanguage*> dateLanguages() {
  std::vector<const DateLanguage*> all{nullptr};
  for (const DateLanguage& l : kLanguages) all.push_back(&l);
  return all;
}

}  // namespace liteoci
