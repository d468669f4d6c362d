/*
 * Compiles small scripts with PrepareScript, runs the resulting lines with DoScript and checks the
 * variables, calls or error texts that come out. The interpreter reaches its variables and
 * functions through virtual methods, which a test subclass answers from a map and a call log.
 * Fixed scripts cover jumps, loops, error positions, limits and damaged code. At the end a
 * generator builds random scripts together with C++ closures that do the same work, and both must
 * leave equal variables.
 */
#include "report/FR_Intrp.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <functional>
#include <map>
#include <random>
#include <vector>

#include "platform/SysUtils.h"

namespace {

// An interpreter whose variables live in a table and whose calls are recorded.
class TTableInterpreter : public TfrInterpretator {
public:
  // GetValue and SetValue upper-case the name, but direct access and Num do not, so tests must use
  // upper-case keys here.
  std::map<String, Variant> Vars;
  // One entry per call, as name|p1|p2|p3. Arguments are logged as they arrive, which is as
  // expression text: "1 + 1" and not 2.
  std::vector<String> Calls;
  // Number of checks to let pass before cancelling; a negative value never cancels.
  int CancelAfterChecks = -1;

  void GetValue(const String& Name, Variant& Value) override {
    auto It = Vars.find(UpperCase(Name));
    if (It != Vars.end()) Value = It->second;
  }
  void SetValue(const String& Name, const Variant& Value) override { Vars[UpperCase(Name)] = Value; }
  void DoFunction(const String& Name, const Variant& p1, const Variant& p2, const Variant& p3,
                  Variant& Val) override {
    Calls.push_back(Name + "|" + VarToStr(p1) + "|" + VarToStr(p2) + "|" + VarToStr(p3));
  }
  // With 3, three checks answer false while the counter falls to 0, and the fourth answers true
  // and leaves -1. From then on the first test fails and the counter stays at -1, which shows that
  // the cancel was delivered.
  bool ScriptCancelled() override { return CancelAfterChecks >= 0 && CancelAfterChecks-- == 0; }

  // Indexing the map adds a missing name, so use count to ask whether a variable was ever set.
  Extended Num(const char* Name) { return (Vars[Name]).AsDouble(); }

  // Compiles and runs; returns the error lines.
  TStringList Code, Errors;
  // Returns the first error without running, or an empty string after a run; exceptions from
  // DoScript pass through. Vars and Calls carry over from one run to the next, while Code and
  // Errors are filled anew.
  String Run(std::initializer_list<const char*> Source) {
    TStringList Src;
    for (const char* L : Source) Src.Add(L);
    PrepareScript(&Src, &Code, &Errors);
    if (Errors.Count()) return Errors.Strings(0);
    DoScript(&Code);
    return String();
  }
};

}  // namespace

TEST(FrInterpreter, IfElseCompilesToFourLines) {
  TTableInterpreter I;
  ASSERT_EQ(I.Run({"IF A > 1 THEN B := 2 ELSE B := 3"}), String());
  ASSERT_EQ(I.Code.Count(), 4);
  // Byte 1 marks a jump taken when the condition is false, followed by the zero-based target line,
  // low byte first: 3 is the ELSE part. The condition follows in postfix. The length is given
  // because of the zero byte, and the literal is split because "\x00A" would read as one hex
  // escape.
  EXPECT_EQ(I.Code.Strings(0), String("\x01\x03\x00" "A 1 >", 8));
  EXPECT_EQ(I.Code.Strings(1), String("B 2 "));
  // Byte 2 is the jump without a condition that skips the ELSE part. Its target 4 equals the line
  // count, which ends the run.
  EXPECT_EQ(I.Code.Strings(2), String("\x02\x04\x00", 3));
  EXPECT_EQ(I.Code.Strings(3), String("B 3 "));
  EXPECT_DOUBLE_EQ(I.Num("B"), 3.0);
  // The same compiled lines run again with another A, without compiling anew, and now take the
  // THEN branch.
  I.Vars["A"] = Variant(5.0);
  I.DoScript(&I.Code);
  EXPECT_DOUBLE_EQ(I.Num("B"), 2.0);
}

// The final values also pin down details of the loops: FOR leaves its counter one past the limit
// (4 after 1 TO 3), it makes no pass when the start is above the limit, and WHILE X < 7 in steps
// of 2 ends at 8.
TEST(FrInterpreter, LoopsRunAsWritten) {
  struct Case {
    std::vector<const char*> Source;
    const char* Var;
    Extended Value;
  } Cases[] = {
      {{"FOR I := 1 TO 3 DO X := X + I"}, "X", 6},
      {{"FOR I := 1 TO 3 DO X := X + I"}, "I", 4},
      {{"for i := 5 to 1 do x := 99"}, "X", 0},
      {{"BEGIN", "  10: X := X + 1;", "  IF X < 5 THEN GOTO 10", "END"}, "X", 5},
      {{"WHILE X < 7 DO X := X + 2"}, "X", 8},
      {{"REPEAT X := X + 1; Y := Y + 10 UNTIL X >= 3"}, "Y", 30},
      {{"BEGIN X := 1; Y := X * 2; END;"}, "Y", 2},
      // A quoted name keeps its blank.
      {{"BEGIN \"Grand total\" := 4 END"}, "\"GRAND TOTAL\"", 4},
      {{"BEGIN IF 1 THEN BEGIN X := 1 END ELSE X := 2; Y := 3 END"}, "Y", 3},
      {{"BEGIN GOTO 20; X := 1; 20: END"}, "X", 0},
      // Without BEGIN ... END only the first statement is compiled.
      {{"X := 1; Y := 2"}, "Y", 0},
      {{"X := 1; Y := 2"}, "X", 1},
  };
  for (const Case& C : Cases) {
    TTableInterpreter I;
    // A numeric start lets X := X + 1 count from 0, and a final 0 proves that a statement was
    // skipped.
    I.Vars["X"] = Variant(0.0);
    I.Vars["Y"] = Variant(0.0);
    TStringList Src;
    for (const char* L : C.Source) Src.Add(L);
    I.PrepareScript(&Src, &I.Code, &I.Errors);
    // The message is built only when the check fails, so Strings(0) is not asked of an empty list.
    ASSERT_EQ(I.Errors.Count(), 0) << C.Source[0] << ": " << I.Errors.Strings(0);
    I.DoScript(&I.Code);
    EXPECT_DOUBLE_EQ(I.Num(C.Var), C.Value) << C.Source[0] << " " << C.Var;
  }
}

TEST(FrInterpreter, CommentsBlanksAndProcedures) {
  TTableInterpreter I;
  ASSERT_EQ(I.Run({"begin  // a comment",
                   "\tX := 'a // b';  { a comment", "spanning } Y := 2;",
                   "  NewPage;", "  ShowBand(Band1);", "  Arr[1 + 1] := 'v'", "end"}),
            String());
  // The // inside quotes belongs to the string, while the braces start a comment that runs on to
  // the next line.
  EXPECT_EQ(VarToStr(I.Vars["X"]), String("a // b"));
  EXPECT_DOUBLE_EQ(I.Num("Y"), 2.0);
  // Function names arrive in upper case and arguments as written. An assignment to an array
  // element becomes a SETARRAY call with the name, index and value.
  EXPECT_EQ(I.Calls, (std::vector<String>{"NEWPAGE|0||", "SHOWBAND|Band1||", "SETARRAY|Arr|1 + 1|'v'"}));
}

// Positions are line/column, both from 1, and mostly name the token found instead of the expected
// one: in "IF A B := 1" the B is at column 6. At the end of the text the column is one past it, 9
// for the eight characters of "X := 1 +". An unclosed string is reported at its opening quote.
TEST(FrInterpreter, CompileErrors) {
  struct Case {
    std::vector<const char*> Source;
    const char* Error;
  } Cases[] = {
      {{"IF A B := 1"}, "Line 1/6: Need \"then\" here"},
      {{"BEGIN", "  X := 1;", "  IF X THEN Y := (1 + 2", "END"}, "Line 4/1: Need \")\" here"},
      {{"BEGIN X := 1 Y := 2 END"}, "Line 1/14: Need \";\" or \"end\" here"},
      {{"REPEAT X := 1 X"}, "Line 1/15: Need \";\" or \"until\" here"},
      {{"WHILE X < 1 X := 2"}, "Line 1/13: Need \"do\" here"},
      {{"FOR I := 1 UPTO 3 DO X := 1"}, "Line 1/12: Need \"to\" here"},
      {{"FOR I := 1 TO 3 X := 1"}, "Line 1/17: Need \"do\" here"},
      {{"GOTO ten"}, "Line 1/6: \"goto\" label must be a number"},
      {{"X = 1"}, "Line 1/3: Need \":=\" here"},
      {{"X := F(1 2)"}, "Line 1/10: Need \",\" or \")\" here"},
      {{"X := A[1"}, "Line 1/9: Need \"]\" here"},
      {{"X := [Name"}, "Line 1/11: Need \"]\" here"},
      {{"X := 1 +"}, "Line 1/9: Expression expected"},
      {{"X := 'open"}, "Line 1/6: Need \"'\" here"},
      {{"{ comment }  // another", "  GOTO 5"}, "Line 2/8: Label \"5\" not found"},
  };
  for (const Case& C : Cases) {
    TTableInterpreter I;
    TStringList Src;
    for (const char* L : C.Source) Src.Add(L);
    I.PrepareScript(&Src, &I.Code, &I.Errors);
    // Only the first error is reported, and no code is kept.
    ASSERT_EQ(I.Errors.Count(), 1) << C.Source[0];
    EXPECT_EQ(I.Errors.Strings(0), String(C.Error)) << C.Source[0];
    EXPECT_EQ(I.Code.Count(), 0) << C.Source[0];
  }
}

TEST(FrInterpreter, LabelsAreLimited) {
  String Body = "BEGIN ";
  for (int N = 1; N <= 102; ++N) Body += IntToStr(N) + ": X := 1; ";
  Body += "END";
  TTableInterpreter I;
  EXPECT_EQ(I.Run({Body.c_str()}).substr(0, 5), String("Line "));
  EXPECT_NE(I.Errors.Strings(0).find("Too many labels"), String::npos);

  // The same label twice: the first one counts.
  TTableInterpreter J;
  // Each pass through the first label raises both counters, giving 3 and 3. A jump to the second
  // label would leave X at 1 and never end.
  ASSERT_EQ(J.Run({"BEGIN 1: X := X + 1; 1: Y := Y + 1; IF X < 3 THEN GOTO 1 END"}), String());
  EXPECT_DOUBLE_EQ(J.Num("X"), 3.0);
  EXPECT_DOUBLE_EQ(J.Num("Y"), 3.0);
}

// Jump targets are 16-bit line numbers, the end of the script among them: a
// longer script is refused, not compiled with jumps that land elsewhere.
TEST(FrInterpreter, ScriptsBeyondTheJumpRangeAreRefused) {
  // The IF adds a jump line and the assignment to Y, so 65533 assignments make 65535 lines and the
  // jump target is 65535, the largest 16-bit value. One more assignment would need 65536.
  for (int Assignments : {65533, 65534}) {
    String Body = "BEGIN ";
    for (int N = 0; N < Assignments; ++N) Body += "X:=1;";
    Body += "IF 0 THEN Y := 1 END";  // its jump goes past the last line
    TTableInterpreter I;
    I.MaxSteps = 200000;
    const String Error = I.Run({Body.c_str()});
    if (Assignments == 65533) {
      EXPECT_EQ(Error, String());
      EXPECT_EQ(I.Code.Count(), 65535);
      EXPECT_DOUBLE_EQ(I.Num("X"), 1.0);
      // Asked with count, as Num would create the variable.
      EXPECT_EQ(I.Vars.count("Y"), 0u);
    } else {
      EXPECT_EQ(Error.substr(0, 7), String("Line 1/")) << Error.substr(0, 80);
      EXPECT_NE(Error.find("Script too long"), String::npos) << Error.substr(0, 80);
      EXPECT_EQ(I.Code.Count(), 0);
    }
  }
}

TEST(FrInterpreter, EndlessScriptsStop) {
  for (const char* Src : {"10: GOTO 10", "WHILE 1 DO X := X + 1", "REPEAT UNTIL 0"}) {
    TTableInterpreter I;
    I.MaxSteps = 50000;
    // Gives X a number first, so that the WHILE case has something to add to.
    ASSERT_EQ(I.Run({"X := 0"}), String());
    TStringList S;
    S.Add(Src);
    I.PrepareScript(&S, &I.Code, &I.Errors);
    ASSERT_EQ(I.Errors.Count(), 0) << Src;
    EXPECT_THROW(I.DoScript(&I.Code), EParserError) << Src;

    // Cancel stops the run quietly.
    I.CancelAfterChecks = 3;
    // Raised so that the cancel comes before the step limit, which would throw.
    I.MaxSteps = 10000000;
    I.DoScript(&I.Code);
    EXPECT_EQ(I.CancelAfterChecks, -1) << Src;
  }
}

TEST(FrInterpreter, DamagedCompiledLinesAreRefused) {
  TTableInterpreter I;
  TStringList Code;
  // A jump line with only one of its two target bytes.
  Code.Add(String("\x02\x05", 2));
  EXPECT_THROW(I.DoScript(&Code), EParserError);
  // A jump past the end simply ends the run.
  Code.Clear();
  Code.Add(String("\x02\xff\xff", 3));
  EXPECT_NO_THROW(I.DoScript(&Code));
}

TEST(FrInterpreter, SplitExpressionsOfEveryLine) {
  TTableInterpreter I;
  // The calls sit in a condition, an assignment and a procedure argument, and are expected in that
  // order. The GOTO adds a jump line, which must yield no expression.
  ASSERT_EQ(I.Run({"BEGIN IF SUM([A]) > 0 THEN X := COUNT(Band1) + 1; Proc(MIN(2)); GOTO 1; 1: END"}),
            String());
  TStringList Match, Found;
  for (const char* F : {"SUM", "COUNT", "MIN"}) Match.Add(F);
  TfrVariables Vars;
  I.SplitExpressions(&I.Code, &Match, &Found, &Vars);
  ASSERT_EQ(Found.Count(), 3);
  EXPECT_EQ(Found.Strings(0), String("SUM([A])"));
  EXPECT_EQ(Found.Strings(1), String("COUNT(Band1)"));
  EXPECT_EQ(Found.Strings(2), String("MIN(2)"));
}

TEST(FrInterpreter, EmptyScriptCompilesToNothing) {
  TTableInterpreter I;
  // Stale entries must go even when the source holds nothing but comments and blanks.
  I.Errors.Add("old");
  I.Code.Add("old");
  ASSERT_EQ(I.Run({"  // nothing", "{ at all }", ""}), String());
  EXPECT_EQ(I.Code.Count(), 0);
  EXPECT_EQ(I.Errors.Count(), 0);
}

namespace {

// Random structured scripts, run by the interpreter and by a plain reading of
// the same statements. Loops count with their own variables L1, L2, ... that
// the other statements leave alone, so every run ends.
struct TScriptGen {
  // One generator serves all rounds, so a script depends on every draw before it; adding or moving
  // a Pick changes all later scripts.
  std::mt19937 Rng{5};
  // Counts the loops of the current script. The test resets it for each script and then uses it to
  // know which L variables to set up.
  int Loops = 0;
  using TRun = std::function<void(std::map<String, Extended>&)>;

  int Pick(int N) { return static_cast<int>(Rng() % static_cast<unsigned>(N)); }
  // Yields only A, B or C, which is what keeps assignments away from the loop counters.
  String Var() { return String(1, static_cast<char>('A' + Pick(3))); }

  // A small expression and how to compute it.
  String Expr(std::function<Extended(std::map<String, Extended>&)>& F) {
    const String V = Var(), W = Var();
    const int K = Pick(5);
    switch (Pick(4)) {
      // Text and closure must state the same calculation. The closures capture by value because
      // they run after these locals are gone.
      case 0: F = [K](auto&) { return Extended(K); }; return IntToStr(K);
      case 1: F = [V, K](auto& M) { return M[V] + K; }; return V + " + " + IntToStr(K);
      case 2: F = [V, W](auto& M) { return M[V] - M[W]; }; return V + " - " + W;
      default: F = [V, K](auto& M) { return M[V] * K - 1; }; return V + " * " + IntToStr(K) + " - 1";
    }
  }
  String Cond(std::function<bool(std::map<String, Extended>&)>& F) {
    const String V = Var();
    const int K = Pick(4);
    if (Pick(2)) {
      F = [V, K](auto& M) { return M[V] > K; };
      return V + " > " + IntToStr(K);
    }
    F = [V, K](auto& M) { return M[V] <= K; };
    return V + " <= " + IntToStr(K);
  }

  // Statement text and its run; Dangling is set for an IF without ELSE.
  String Stmt(int Depth, TRun& Run, bool& Dangling) {
    Dangling = false;
    // Below depth 2 only assignments are made, which bounds the recursion. Otherwise 2 draws in 7
    // give an assignment and each other form gets one.
    switch (Depth > 2 ? 0 : Pick(7)) {
      case 0:
      case 1: {
        std::function<Extended(std::map<String, Extended>&)> F;
        const String V = Var(), E = Expr(F);
        Run = [V, F](auto& M) { M[V] = F(M); };
        return V + " := " + E;
      }
      case 2: {
        std::function<bool(std::map<String, Extended>&)> C;
        const String CT = Cond(C);
        TRun Then, Else;
        bool D = false;
        String S = "IF " + CT + " THEN ";
        String T = Stmt(Depth + 1, Then, D);
        if (Pick(2)) {
          bool D2 = false;
          String E = Stmt(Depth + 1, Else, D2);
          // An ELSE after an inner IF without one would belong to the inner IF.
          S += (D ? "BEGIN " + T + " END" : T) + " ELSE " + E;
          // If the ELSE part itself ends in an open IF, a later ELSE would attach to that one.
          Dangling = D2;
          Run = [C, Then, Else](auto& M) { C(M) ? Then(M) : Else(M); };
        } else {
          S += T;
          Dangling = true;
          Run = [C, Then](auto& M) {
            if (C(M)) Then(M);
          };
        }
        return S;
      }
      case 3: {
        // The number is taken before the body is generated, so a nested loop gets a different
        // counter.
        const String L = "L" + IntToStr(++Loops);
        const int N = Pick(4);
        TRun Body;
        bool D = false;
        String B = Stmt(Depth + 1, Body, D);
        Run = [L, N, Body](auto& M) {
          // Leaves the counter at N + 1, as the script's FOR does; with N = 0 the body is skipped
          // and the counter is 1.
          for (M[L] = 1; M[L] <= N; M[L] = M[L] + 1) Body(M);
        };
        Dangling = D;  // an ELSE after the loop would belong to its IF
        return "FOR " + L + " := 1 TO " + IntToStr(N) + " DO " + B;
      }
      case 4: {
        const String L = "L" + IntToStr(++Loops);
        const int N = Pick(4);
        TRun Body;
        bool D = false;
        String B = Stmt(Depth + 1, Body, D);
        Run = [L, N, Body](auto& M) {
          // The counter is not reset, in the text or here: when an outer loop comes back, it
          // already equals N and the body is skipped. It relies on the test starting it at 0.
          while (M[L] < N) {
            M[L] = M[L] + 1;
            Body(M);
          }
        };
        // BEGIN ... END closes the body, so an open IF inside cannot catch a later ELSE and D is
        // dropped.
        return "WHILE " + L + " < " + IntToStr(N) + " DO BEGIN " + L + " := " + L + " + 1; " + B + " END";
      }
      case 5: {
        const String L = "L" + IntToStr(++Loops);
        const int N = 1 + Pick(3);
        TRun Body;
        bool D = false;
        String B = Stmt(Depth + 1, Body, D);
        Run = [L, N, Body](auto& M) {
          do {
            Body(M);
            // Also ends when an outer loop enters it again: with N = 2 the first entry stops at 2,
            // the second makes one pass and stops at 3. An equality test would miss that.
            M[L] = M[L] + 1;
          } while (!(M[L] >= N));
        };
        return "REPEAT " + B + "; " + L + " := " + L + " + 1 UNTIL " + L + " >= " + IntToStr(N);
      }
      default: {
        std::vector<TRun> Parts;
        String S = "BEGIN ";
        for (int n = 1 + Pick(3); n > 0; n--) {
          TRun R;
          bool D = false;
          // n counts down, so n > 1 means another statement follows and needs the semicolon.
          S += Stmt(Depth + 1, R, D) + (n > 1 ? "; " : " ");
          Parts.push_back(R);
        }
        Run = [Parts](auto& M) {
          for (const TRun& R : Parts) R(M);
        };
        return S + "END";
      }
    }
  }
};

}  // namespace

TEST(FrInterpreter, RandomScriptsRunAsTheirStatementsRead) {
  TScriptGen G;
  for (int Round = 0; Round < 1500; ++Round) {
    G.Loops = 0;
    bool Dangling = false;
    String Body = "BEGIN ";
    std::vector<TScriptGen::TRun> Parts;
    for (int n = 1 + G.Pick(4); n > 0; n--) {
      TScriptGen::TRun R;
      Body += G.Stmt(0, R, Dangling) + (n > 1 ? ";\n" : "\n");
      Parts.push_back(R);
    }
    Body += "END";
    std::map<String, Extended> Want;
    for (const char* V : {"A", "B", "C"}) Want[V] = 0;
    for (int L = 1; L <= G.Loops; ++L) Want["L" + IntToStr(L)] = 0;
    // Copied before the closures change Want, so that the interpreter starts from the same values.
    std::map<String, Extended> Start = Want;
    for (const auto& R : Parts) R(Want);

    TTableInterpreter I;
    for (const auto& [Name, Value] : Start) I.Vars[Name] = Variant(Value);
    TStringList Src;
    Src.SetText(Body);
    I.PrepareScript(&Src, &I.Code, &I.Errors);
    ASSERT_EQ(I.Errors.Count(), 0) << Body << "\n" << I.Errors.Strings(0);
    I.DoScript(&I.Code);
    // Compares the loop counters as well as A, B and C, so a wrong number of passes shows even if
    // the body had no effect.
    for (const auto& [Name, Value] : Want)
      ASSERT_DOUBLE_EQ(I.Num(Name.c_str()), Value) << Name << " after\n" << Body;
  }
}
