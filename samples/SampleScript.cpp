/*
 * Cuts script text into an ordered list of steps and hands out script text embedded in the
 * program. The splitter goes over the text once, gathering characters in a buffer that a semicolon
 * or a connect line turns into a step. Steps must be run in list order, because a connect step
 * decides the schema for those after it. Bad input raises an exception.
 */
#include "samples/SampleScript.h"

#include "platform/SysUtils.h"

#include <cctype>
#include <cstddef>

// Written at build time from the folder's *.sql files.
struct VeltraneEmbeddedResource {
  const char* Path;
  const unsigned char* Data;
  std::size_t Size;
};
// The array ends with an entry whose Path is null, which is where the lookup stops.
extern const VeltraneEmbeddedResource VeltraneSampleSql[];

namespace {

// Word must be in lower case, as only the text is folded. White space or the end must follow, so
// "connected" does not match.
bool StartsWithWord(const String& S, size_t At, const char* Word) {
  size_t n = std::char_traits<char>::length(Word);
  if (S.size() < At + n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(S[At + i])) != Word[i]) return false;
  return S.size() == At + n || std::isspace(static_cast<unsigned char>(S[At + n]));
}

String Trimmed(const String& S) {
  size_t a = S.find_first_not_of(" \t\r\n");
  if (a == String::npos) return String();
  return S.substr(a, S.find_last_not_of(" \t\r\n") - a + 1);
}

}  // namespace

std::vector<TSampleStatement> SplitSampleScript(const String& Script) {
  std::vector<TSampleStatement> out;
  String cur;
  Integer line = 1, start = 0;
  size_t i = 0;
  // A blank buffer adds no step, so ";;" is harmless.
  auto flush = [&] {
    String t = Trimmed(cur);
    if (!t.empty()) out.push_back({String(), String(), t, start});
    cur.clear();
  };
  while (i < Script.size()) {
    char c = Script[i];
    bool atStart = Trimmed(cur).empty();
    if (atStart && StartsWithWord(Script, i, "connect") && (i == 0 || Script[i - 1] == '\n')) {
      size_t eol = Script.find('\n', i);
      String arg = Trimmed(Script.substr(i + 7, eol == String::npos ? String::npos : eol - i - 7));
      size_t slash = arg.find('/');
      if (slash == String::npos || slash == 0) throw Exception(Format("line %d: connect needs USER/PASSWORD", {line}));
      // Only the user is upper-cased: "connect qorvex/abc" gives QORVEX and abc.
      out.push_back({UpperCase(arg.substr(0, slash)), arg.substr(slash + 1), String(), line});
      cur.clear();
      // Stops on the line break itself, so that the main loop still counts it.
      i = eol == String::npos ? Script.size() : eol;
      continue;
    }
    if (c == '-' && i + 1 < Script.size() && Script[i + 1] == '-') {
      while (i < Script.size() && Script[i] != '\n') ++i;
      continue;
    }
    if (atStart && !std::isspace(static_cast<unsigned char>(c))) start = line;
    if (c == '\'') {
      // a literal runs to the next lone quote; '' stands for one quote
      size_t j = i + 1;
      for (; j < Script.size(); ++j) {
        // The main loop skips the literal afterwards, so its line breaks are counted here.
        if (Script[j] == '\n') ++line;
        if (Script[j] == '\'') {
          if (j + 1 < Script.size() && Script[j + 1] == '\'') ++j;
          else break;
        }
      }
      if (j >= Script.size()) throw Exception(Format("line %d: a quoted text is not closed", {start}));
      // line breaks are kept as LF, also from a file written with CR LF
      for (size_t k = i; k <= j; ++k)
        if (Script[k] != '\r' || k + 1 > j || Script[k + 1] != '\n') cur += Script[k];
      i = j + 1;
      continue;
    }
    if (c == ';') {
      flush();
      ++i;
      continue;
    }
    if (c == '\n') ++line;
    if (c != '\r' || i + 1 >= Script.size() || Script[i + 1] != '\n') cur += c;
    ++i;
  }
  if (!Trimmed(cur).empty()) throw Exception(Format("line %d: the last statement has no \";\"", {start}));
  return out;
}

String SampleScriptText(const String& FileName) {
  for (const VeltraneEmbeddedResource* r = VeltraneSampleSql; r->Path; ++r)
    if (FileName == r->Path) return String(reinterpret_cast<const char*>(r->Data), r->Size);
  throw Exception("The sample has no file " + FileName);
}
