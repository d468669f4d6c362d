// A regular-expression search that finds nothing in a large SQL script: the
// time should grow with the text, not faster. Figures are medians of several
// runs over 100,000 and 200,000 lines in the same run.
#include "codeedit/dcstring.h"
#include "platform/Forms.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Each case appends exactly one CRLF-ended line, so the result has exactly Lines lines in four
// equal shares when Lines divides by 4. The 200,000-line text starts with the whole 100,000-line
// one and is slightly more than twice as long, since the later row numbers have six digits.
String Script(int Lines) {
  String s;
  for (int i = 0; i < Lines; i++) {
    switch (i % 4) {
      case 0: s += "select ID, NAME from EMP where DEPT = :dept and ID > " + IntToStr(i) + ";\r\n"; break;
      case 1: s += "insert into LOG (ID, MSG) values (" + IntToStr(i) + ", 'it''s row');\r\n"; break;
      case 2: s += "/* a comment */ update EMP set SALARY = SALARY * 1.05;\r\n"; break;
      default: s += "  delete from TMP where STAMP < sysdate - 30;\r\n"; break;
    }
  }
  return s;
}

double SearchMs(TMemoSource* Source, int Runs) {
  std::vector<double> t;
  for (int i = 0; i < Runs; i++) {
    // All options are set anew before each run, outside the timed part, so no run depends on what
    // the previous search left in them.
    TSearchOptions* o = GetSearchOptions();
    o->RegularExpr = true;
    o->CaseSensitive = false;
    o->WholeWordsOnly = false;
    o->Direction = sdForward;
    o->Scope = ssGlobal;
    o->Origin = soEntireScope;
    // The match must end in digits directly followed by x. In the script digits are followed only
    // by a comma, a semicolon or a point, so the search has to go through the whole text.
    o->TextToFind = "upd{at}+e +[0-9]+x";
    o->ShowNotFound = false;
    o->FirstSearch = true;
    Integer len;
    auto start = std::chrono::steady_clock::now();
    bool found = Source->FindText(len);
    t.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (found) std::printf("unexpected match\n");
  }
  std::sort(t.begin(), t.end());
  // With an even count this takes the upper middle value: for 6 runs, the fourth smallest.
  return t[t.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // Fewer than 5 runs, or a value that is no number, becomes 5; a trailing --runs without a value
  // is ignored.
  int runs = 5;
  for (int i = 1; i + 1 < argc; i++)
    if (!std::strcmp(argv[i], "--runs")) runs = std::max(5, std::atoi(argv[i + 1]));
  InitApplication();
  auto* small = new TMemoSource(nullptr);
  small->Lines()->SetText(Script(100000));
  auto* large = new TMemoSource(nullptr);
  large->Lines()->SetText(Script(200000));
  double a = SearchMs(small, runs);
  double b = SearchMs(large, runs);
  double ratio = b / a;
  // Time linear in the text gives a ratio near 2, quadratic time one near 4; 2.3 leaves about 15%
  // for noise.
  bool ok = ratio <= 2.3;
  std::printf("regular expression, no match, 100,000 lines  %9.3f ms  (baseline)\n", a);
  std::printf("regular expression, no match, 200,000 lines  %9.3f ms  %5.2f x  (budget 2.3) %s\n", b, ratio,
              ok ? "ok" : "FAIL");
  small->Free();
  large->Free();
  return ok ? 0 : 1;
}
