// The database character set, Windows-1252 (one byte a character), and the client character
// sets a session may speak: the letters and their cases, the classes of characters, and the
// conversions between the two. Every text function and the call interface's edge use these.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace liteoci {

struct OraError;

namespace codepage {

// What a byte of the code page is (a set of these bits).
enum : uint16_t {
  kUpper = 1 << 0,
  kLower = 1 << 1,  // a letter without a case of its own counts as lower (ß, ª, µ)
  kDigit = 1 << 2,
  kSpace = 1 << 3,
  kPunct = 1 << 4,
  kCntrl = 1 << 5,
  kPrint = 1 << 6,  // graphic characters and the blanks
  kXDigit = 1 << 7,
  kGraph = 1 << 8,
};

extern const std::array<uint16_t, 256> kClasses;
extern const std::array<unsigned char, 256> kUpperOf;
extern const std::array<unsigned char, 256> kLowerOf;

inline uint16_t classOf(unsigned char c) { return kClasses[c]; }
inline bool isLetter(unsigned char c) { return kClasses[c] & (kUpper | kLower); }
inline bool isAlnum(unsigned char c) { return kClasses[c] & (kUpper | kLower | kDigit); }
inline char upperOf(char c) { return static_cast<char>(kUpperOf[static_cast<unsigned char>(c)]); }
inline char lowerOf(char c) { return static_cast<char>(kLowerOf[static_cast<unsigned char>(c)]); }

// The Unicode code point of a byte, and the byte of a code point (false: not in the code page).
char32_t toUnicode(unsigned char c);
bool fromUnicode(char32_t cp, unsigned char& out);

// The character tables the regular-expression engine matches by: its letters, cases and
// classes are the code page's. Made once; valid for the life of the process.
const uint8_t* regexTables();

}  // namespace codepage

// The character sets a client may ask for (by NLS_LANG), with the server's numbers.
enum class Charset : uint16_t {
  US7ASCII = 1,
  WE8ISO8859P1 = 31,
  WE8ISO8859P15 = 46,
  WE8MSWIN1252 = 178,
  UTF8 = 871,
  AL32UTF8 = 873,
};
constexpr Charset kDatabaseCharset = Charset::WE8MSWIN1252;

const char* charsetName(Charset cs);
bool charsetByName(const std::string& name, Charset& out);
// The most bytes one character of the database takes in the client's character set.
size_t charsetMaxBytes(Charset cs);

// The client's character set: that of NLS_LANG (LANGUAGE_TERRITORY.CHARSET), else that of the
// locale (LC_ALL, LC_CTYPE, LANG). False for a character set NLS_LANG names that is not known.
bool clientCharset(Charset& out);

// Client text into the database's code page. A character the database cannot hold, or bytes
// that are no character of the client's set, fail with an error naming them.
bool textToDatabase(Charset client, const char* p, size_t n, std::string& out, OraError& err);
// Database text into the client's set; a character the client's set lacks becomes "?", as
// the server sends it.
void textToClient(Charset client, const char* p, size_t n, std::string& out);
// True when every byte is ASCII, which reads the same in every set.
bool plainAscii(const char* p, size_t n);

}  // namespace liteoci
