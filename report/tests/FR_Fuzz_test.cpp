// Random and truncated inputs for the expression parser, the script compiler
// and the stream readers: anything may be refused with an exception, nothing
// may crash, read outside its buffers or hang.
#include <gtest/gtest.h>

#include <random>

#include "platform/SysUtils.h"
#include "report/FR_Intrp.h"
#include "report/FR_Pars.h"
#include "report/FR_Utils.h"

namespace {

// Whole tokens mixed with halves such as "IF(" and lone quotes, so that random joins come close to
// real scripts. The bytes \x01 and \x02 open jump lines in compiled code, which matters when the
// source is run as if compiled.
const char* const Pieces[] = {
    "BEGIN", "END",   "IF",     "THEN", "ELSE",  "WHILE", "DO",   "REPEAT", "UNTIL", "FOR",  "TO",
    "GOTO",  "10:",   ":=",     ";",    "(",     ")",     "[",    "]",      ",",     "'",    "''",
    "\"",    "{",     "}",      "//",   "+",     "-",     "*",    "/",      "<",     ">",    "=",
    "<=",    ">=",    "<>",     "AND",  "OR",    "NOT",   "MOD",  "INT",    "FRAC",  "ROUND", "STR",
    "IF(",   "COPY(", "X",      "Y",    "[A]",   "Arr[1]", "1",   "2.5",    "1,5",   "0",    "%",
    " ",     "\t",    "\n",     "\x01", "\x02",  "\x03",  "\x0d", "10",     "TRUE",  "SUM(",  "'a'",
};

class TFuzzInterpreter : public TfrInterpretator {
public:
  // Names other than X and A leave Value as the caller passed it.
  void GetValue(const String& Name, Variant& Value) override {
    if (Name == "X" || Name == "A") Value = Variant(1);
  }
  void DoFunction(const String& Name, const Variant& p1, const Variant&, const Variant&, Variant& Val) override {
    // Functions evaluate their arguments, as the report's do.
    Val = Parser.Calc(p1);
  }
};

// One text in 50 has 400 pieces, the others 0 to 23. The sequence of mt19937 is fixed by the
// standard and the draws use plain remainders, so a seed gives the same texts with every library.
String RandomText(std::mt19937& Rng) {
  String S;
  // Now and then a long one, to reach the nesting limits.
  const int Count = static_cast<int>(Rng() % 50 == 0 ? 400 : Rng() % 24);
  for (int I = 0; I < Count; ++I) {
    if (Rng() % 8 == 0) {
      S += static_cast<char>(Rng() % 256);
    } else {
      S += Pieces[Rng() % std::size(Pieces)];
      // Half of the pieces get no blank, so neighbours can fuse: "<" and "=" become "<=".
      if (Rng() % 2) S += ' ';
    }
  }
  return S;
}

// Well-formed texts that every third round cuts at a random length, from nothing up to the whole
// text.
const char* const Valid[] = {
    "IF(1>2, 'x', COPY('abc', 2, 1)) + STR(ROUND(2.5) * -3 MOD 2)",
    "BEGIN 10: X := X + 1; IF X < 5 THEN GOTO 10 ELSE BEGIN Arr[X] := 'v'; Y := [A] END END",
    "FOR I := 1 TO 3 DO WHILE NOT (I > 2) DO REPEAT I := I + 1 UNTIL I >= 3",
};

}  // namespace

TEST(FrFuzz, ParserAndCompilerSurviveRandomInput) {
  std::mt19937 Rng(20261212);
  for (int Round = 0; Round < 3000; ++Round) {
    String S = RandomText(Rng);
    if (Round % 3 == 0) {
      const String V = Valid[Rng() % std::size(Valid)];
      S = V.substr(0, Rng() % (V.size() + 1));
    }
    TFuzzInterpreter I;
    // Random text can form an endless loop; the step limit ends it.
    I.MaxSteps = 2000;
    try {
      I.Parser.Calc(Variant(S));
    } catch (const Exception&) {
    }
    try {
      // The text goes in as it is, without being converted to postfix first.
      I.Parser.CalcPostfix(S);
    } catch (const Exception&) {
    }
    TStringList Src, Code, Errors;
    Src.SetText(S);
    // Stands outside any try block: compile errors must arrive in Errors, and an exception here
    // fails the test. The same holds for the splitters below.
    I.PrepareScript(&Src, &Code, &Errors);
    // Compiling stops at the first error and leaves no code behind, so the DoScript below then
    // runs an empty list.
    EXPECT_LE(Errors.Count(), 1);
    if (Errors.Count()) {
      EXPECT_EQ(Code.Count(), 0) << S;
      EXPECT_EQ(Errors.Strings(0).substr(0, 5), String("Line ")) << S;
    }
    try {
      I.DoScript(&Code);
    } catch (const Exception&) {
    }
    // Damaged compiled lines: the source itself taken as compiled.
    try {
      I.DoScript(&Src);
    } catch (const Exception&) {
    }
    TStringList Match, Found;
    Match.Add("SUM");
    TfrVariables Vars;
    Vars.SetVariable("X", Variant(S));
    I.SplitExpressions(&Code, &Match, &Found, &Vars);
    TfrFunctionSplitter(&Match, &Found, &Vars).Split(S);
  }
}

TEST(FrFuzz, StreamReadersStopAtTheEnd) {
  std::mt19937 Rng(7);
  for (int Round = 0; Round < 2000; ++Round) {
    String Bytes;
    const int Len = static_cast<int>(Rng() % 16);
    // Three bytes in four are 0, 1 or 2, so a length read from them can be small enough for a
    // stream of at most 15 bytes; the rest take any value.
    for (int I = 0; I < Len; ++I) Bytes += static_cast<char>(Rng() % 4 == 0 ? Rng() % 256 : Rng() % 3);
    for (int Reader = 0; Reader < 4; ++Reader) {
      TMemoryStream S;
      if (!Bytes.empty()) S.WriteBuffer(Bytes.data(), static_cast<Integer>(Bytes.size()));
      // Writing leaves the position at the end, where a reader would find nothing.
      S.SetPosition(0);
      TStringList M;
      // Only EReadError counts as a refusal; another exception type escapes and fails the test.
      try {
        switch (Reader) {
          case 0:
            frReadString(&S);
            break;
          case 1:
            frReadString22(&S);
            break;
          case 2:
            frReadMemo(&S, &M);
            break;
          default:
            frReadMemo22(&S, &M);
        }
      } catch (const EReadError&) {
      }
      EXPECT_LE(S.Position(), S.Size());
    }
  }
}
