// Windows-1252, the database's code page, and the client character sets.
#include "liteoci/CodePage.h"

#include "liteoci/Internal.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace liteoci {
namespace codepage {
namespace {

// Code points of 0x80..0x9F; the five bytes the code page leaves free keep their value, so
// that they go out and come back as they were.
constexpr char32_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr bool upperLetter(unsigned c) {
  return (c >= 'A' && c <= 'Z') || c == 0x8A || c == 0x8C || c == 0x8E || c == 0x9F || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
}
// ƒ, ª, µ, º and ß have no capital in the code page.
constexpr bool lowerLetter(unsigned c) {
  return (c >= 'a' && c <= 'z') || c == 0x83 || c == 0x9A || c == 0x9C || c == 0x9E || c == 0xAA || c == 0xB5 ||
         c == 0xBA || (c >= 0xDF && c != 0xF7);
}
constexpr bool unassigned(unsigned c) { return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D; }

constexpr unsigned upperPartner(unsigned c) {
  if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
  if (c == 0x9A || c == 0x9C || c == 0x9E) return c - 0x10;
  if (c == 0xFF) return 0x9F;
  return c;
}
constexpr unsigned lowerPartner(unsigned c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
  if (c == 0x8A || c == 0x8C || c == 0x8E) return c + 0x10;
  if (c == 0x9F) return 0xFF;
  return c;
}

constexpr uint16_t classFor(unsigned c) {
  uint16_t k = 0;
  if (upperLetter(c)) k |= kUpper;
  if (lowerLetter(c)) k |= kLower;
  if (c >= '0' && c <= '9') k |= kDigit;
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) k |= kXDigit;
  if ((c >= 0x09 && c <= 0x0D) || c == ' ') k |= kSpace;
  const bool cntrl = c < 0x20 || c == 0x7F || unassigned(c);
  if (cntrl) k |= kCntrl;
  const bool graph = !cntrl && c != ' ' && c != 0xA0;
  if (graph) k |= kGraph;
  if (graph || c == ' ' || c == 0xA0) k |= kPrint;
  if (graph && !(k & (kUpper | kLower | kDigit))) k |= kPunct;
  return k;
}

template <class T, class F> constexpr std::array<T, 256> table(F f) {
  std::array<T, 256> t{};
  for (unsigned c = 0; c < 256; ++c) t[c] = static_cast<T>(f(c));
  return t;
}

// PCRE2's tables: lower case, flipped case, ten class bitmaps, then a type byte per code.
constexpr size_t kLowerAt = 0, kFlipAt = 256, kBitsAt = 512, kTypesAt = 832, kTablesSize = 1088;
enum : uint8_t { kTypeSpace = 0x01, kTypeLetter = 0x02, kTypeLowerLetter = 0x04, kTypeDigit = 0x08, kTypeWord = 0x10 };

void makeRegexTables(uint8_t* t) {
  std::memset(t, 0, kTablesSize);
  for (unsigned c = 0; c < 256; ++c) {
    const uint16_t k = kClasses[c];
    const bool word = (k & (kUpper | kLower | kDigit)) || c == '_';
    t[kLowerAt + c] = kLowerOf[c];
    t[kFlipAt + c] = (k & kUpper) ? kLowerOf[c] : kUpperOf[c];
    const bool bits[10] = {(k & kSpace) != 0, (k & kXDigit) != 0, (k & kDigit) != 0, (k & kUpper) != 0,
                           (k & kLower) != 0, word, (k & kGraph) != 0, (k & kPrint) != 0,
                           (k & kPunct) != 0, (k & kCntrl) != 0};
    for (int b = 0; b < 10; ++b)
      if (bits[b]) t[kBitsAt + 32 * b + c / 8] |= static_cast<uint8_t>(1u << (c % 8));
    uint8_t type = 0;
    if (k & kSpace) type |= kTypeSpace;
    if (k & (kUpper | kLower)) type |= kTypeLetter;
    if (k & kLower) type |= kTypeLowerLetter;
    if (k & kDigit) type |= kTypeDigit;
    if (word) type |= kTypeWord;
    t[kTypesAt + c] = type;
  }
}

// Our tables must read ASCII as the library's own do; a library that lays its tables out
// otherwise keeps its own (ASCII) rules rather than misread ours.
bool sameAsciiLayout(const uint8_t* ours) {
  uint32_t size = 0;
  if (pcre2_config(PCRE2_CONFIG_TABLES_LENGTH, &size) < 0 || size != kTablesSize) return false;
  const uint8_t* theirs = pcre2_maketables(nullptr);
  if (!theirs) return false;
  bool same = true;
  for (unsigned c = 0; c < 128 && same; ++c) {
    same = ours[kLowerAt + c] == theirs[kLowerAt + c] && ours[kFlipAt + c] == theirs[kFlipAt + c] &&
           ours[kTypesAt + c] == theirs[kTypesAt + c];
    for (int b = 0; b < 10 && same; ++b) {
      const size_t at = kBitsAt + 32 * b + c / 8;
      const uint8_t bit = static_cast<uint8_t>(1u << (c % 8));
      same = (ours[at] & bit) == (theirs[at] & bit);
    }
  }
  pcre2_maketables_free(nullptr, theirs);
  return same;
}

}  // namespace

constinit const std::array<uint16_t, 256> kClasses = table<uint16_t>(classFor);
constinit const std::array<unsigned char, 256> kUpperOf = table<unsigned char>(upperPartner);
constinit const std::array<unsigned char, 256> kLowerOf = table<unsigned char>(lowerPartner);

char32_t toUnicode(unsigned char c) { return c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : c; }

bool fromUnicode(char32_t cp, unsigned char& out) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
    out = static_cast<unsigned char>(cp);
    return true;
  }
  for (unsigned i = 0; i < 32; ++i)
    if (kHigh[i] == cp) {
      out = static_cast<unsigned char>(0x80 + i);
      return true;
    }
  return false;
}

const uint8_t* regexTables() {
  static uint8_t tables[kTablesSize];
  static const uint8_t* made = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    makeRegexTables(tables);
    if (sameAsciiLayout(tables)) made = tables;
  });
  return made;
}

}  // namespace codepage

// ---- Client character sets -----------------------------------------------------------------

namespace {

struct CharsetName {
  const char* name;
  Charset cs;
};
constexpr CharsetName kCharsets[] = {{"US7ASCII", Charset::US7ASCII},
                                     {"WE8ISO8859P1", Charset::WE8ISO8859P1},
                                     {"WE8ISO8859P15", Charset::WE8ISO8859P15},
                                     {"WE8MSWIN1252", Charset::WE8MSWIN1252},
                                     {"UTF8", Charset::UTF8},
                                     {"AL32UTF8", Charset::AL32UTF8}};

// ISO 8859-15 differs from ISO 8859-1 in eight places.
constexpr struct {
  unsigned char byte;
  char32_t cp;
} kLatin9[] = {{0xA4, 0x20AC}, {0xA6, 0x0160}, {0xA8, 0x0161}, {0xB4, 0x017D},
               {0xB8, 0x017E}, {0xBC, 0x0152}, {0xBD, 0x0153}, {0xBE, 0x0178}};

char32_t latin9ToUnicode(unsigned char b) {
  for (const auto& e : kLatin9)
    if (e.byte == b) return e.cp;
  return b;
}

bool unicodeToLatin9(char32_t cp, unsigned char& out) {
  for (const auto& e : kLatin9) {
    if (e.cp == cp) {
      out = e.byte;
      return true;
    }
    if (e.byte == cp) return false;  // the Latin-1 character that gave way
  }
  if (cp > 0xFF) return false;
  out = static_cast<unsigned char>(cp);
  return true;
}

bool isUtf8(Charset cs) { return cs == Charset::AL32UTF8 || cs == Charset::UTF8; }

std::string codePointName(char32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
  return buf;
}

OraError notHeld(char32_t cp) {
  return ora(12713, "Character data loss in NCHAR/CHAR conversion: " + codePointName(cp) +
                        " is not in the database character set WE8MSWIN1252");
}

// One character of UTF-8 at p (n bytes left): its code point and length, 0 when the bytes are
// none (a stray continuation byte, a cut or overlong sequence).
size_t readUtf8(const unsigned char* p, size_t n, char32_t& cp) {
  const unsigned char u = p[0];
  const size_t len = u < 0x80 ? 1 : (u >> 5) == 6 ? 2 : (u >> 4) == 14 ? 3 : (u >> 3) == 30 ? 4 : 0;
  if (len == 0 || len > n) return 0;
  cp = len == 1 ? u : len == 2 ? (u & 0x1Fu) : len == 3 ? (u & 0x0Fu) : (u & 0x07u);
  for (size_t k = 1; k < len; ++k) {
    if ((p[k] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[k] & 0x3Fu);
  }
  if (len > 1 && cp < (len == 2 ? 0x80u : len == 3 ? 0x800u : 0x10000u)) return 0;
  return len;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The character set a locale name gives ("de_DE.UTF-8@euro" ...), or the locale's default.
Charset localeCharset(const char* locale) {
  std::string name = locale ? locale : "";
  size_t dot = name.find('.');
  if (dot == std::string::npos) {
    std::string base = name.substr(0, name.find('@'));
    return base.empty() || base == "C" || base == "POSIX" ? Charset::US7ASCII : Charset::WE8ISO8859P1;
  }
  std::string set;
  for (char c : name.substr(dot + 1, name.find('@', dot) - dot - 1))
    if (c != '-' && c != '_') set += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (set == "utf8") return Charset::AL32UTF8;
  if (set == "iso88591") return Charset::WE8ISO8859P1;
  if (set == "iso885915") return Charset::WE8ISO8859P15;
  if (set == "cp1252" || set == "windows1252") return Charset::WE8MSWIN1252;
  return Charset::US7ASCII;
}

}  // namespace

const char* charsetName(Charset cs) {
  for (const CharsetName& c : kCharsets)
    if (c.cs == cs) return c.name;
  return "US7ASCII";
}

bool charsetByName(const std::string& name, Charset& out) {
  for (const CharsetName& c : kCharsets)
    if (upper(name) == c.name) {
      out = c.cs;
      return true;
    }
  return false;
}

size_t charsetMaxBytes(Charset cs) { return isUtf8(cs) ? 3 : 1; }

bool clientCharset(Charset& out) {
  const char* nls = std::getenv("NLS_LANG");
  if (nls && *nls) {
    const char* dot = std::strrchr(nls, '.');
    if (dot && dot[1]) return charsetByName(dot + 1, out);
  }
  const char* locale = nullptr;
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) {
      locale = v;
      break;
    }
  }
  out = localeCharset(locale);
  return true;
}

bool plainAscii(const char* p, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (w & 0x8080808080808080ull) return false;
  }
  for (; i < n; ++i)
    if (static_cast<unsigned char>(p[i]) & 0x80) return false;
  return true;
}

bool textToDatabase(Charset client, const char* p, size_t n, std::string& out, OraError& err) {
  out.clear();
  if (client == kDatabaseCharset || plainAscii(p, n)) {
    out.assign(p, n);
    return true;
  }
  out.reserve(n);
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n;) {
    if (u[i] < 0x80) {
      out += static_cast<char>(u[i++]);
      continue;
    }
    char32_t cp = u[i];
    size_t len = 1;
    if (isUtf8(client)) {
      len = readUtf8(u + i, n - i, cp);
      if (len == 0) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "0x%02X", u[i]);
        err = ora(29275, std::string("partial multibyte character: byte ") + buf + " at byte " +
                             std::to_string(i + 1) + " is no character of " + charsetName(client));
        return false;
      }
    } else if (client == Charset::US7ASCII) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "0x%02X", u[i]);
      err = ora(12713, std::string("Character data loss in NCHAR/CHAR conversion: byte ") + buf +
                           " is no character of US7ASCII");
      return false;
    } else if (client == Charset::WE8ISO8859P15) {
      cp = latin9ToUnicode(u[i]);
    }
    unsigned char b;
    if (!codepage::fromUnicode(cp, b)) {
      err = notHeld(cp);
      return false;
    }
    out += static_cast<char>(b);
    i += len;
  }
  return true;
}

void textToClient(Charset client, const char* p, size_t n, std::string& out) {
  out.clear();
  if (client == kDatabaseCharset || plainAscii(p, n)) {
    out.assign(p, n);
    return;
  }
  out.reserve(isUtf8(client) ? n + n / 2 : n);
  for (size_t i = 0; i < n; ++i) {
    const auto b = static_cast<unsigned char>(p[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      continue;
    }
    const char32_t cp = codepage::toUnicode(b);
    unsigned char c = '?';
    if (isUtf8(client)) {
      appendUtf8(out, cp);
      continue;
    }
    if (client == Charset::WE8ISO8859P1 && cp <= 0xFF) c = static_cast<unsigned char>(cp);
    else if (client == Charset::WE8ISO8859P15) unicodeToLatin9(cp, c);
    out += static_cast<char>(c);
  }
}

std::string forClient(const Obj& h, const std::string& text) {
  if (!h.env || !h.env->converts()) return text;
  std::string out;
  textToClient(h.env->charset, text.data(), text.size(), out);
  return out;
}

bool fromClient(const Obj& h, const char* p, size_t n, std::string& out, OraError& err) {
  return textToDatabase(clientSetOf(h), p, n, out, err);
}

}  // namespace liteoci
