/*
 * Exercises the expression parser, the variable list and the function splitter through their
 * public calls. Calc takes source text, ToPostfix exposes the intermediate form and CalcPostfix
 * feeds such a form straight to the evaluator, so a failure can be placed in one half or the
 * other. Names and unknown calls leave the parser through OnGetValue and OnFunction, which a
 * fixture answers from a table and records in order. The random test builds each text together
 * with its expected value, so it needs no second parser to compare with.
 */
#include "report/FR_Pars.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "platform/SysUtils.h"

namespace {

Extended Num(const Variant& V) { return V.AsDouble(); }

// Saved takes the old separator in its member initialiser, which runs before the constructor body
// overwrites the global. The destructor puts it back even when a test leaves its scope early.
struct TSeparator {
  Char Saved = DecimalSeparator;
  explicit TSeparator(Char C) { DecimalSeparator = C; }
  ~TSeparator() { DecimalSeparator = Saved; }
};

// A parser whose names come from a table and whose calls are recorded.
struct TParserFixture {
  TfrParser P;
  std::map<String, Variant> Values;
  std::vector<String> Asked;
  std::vector<String> Calls;

  // Both callbacks capture this, so the fixture has to stay where it was built; a copy's parser
  // would still write into the first fixture's lists.
  TParserFixture() {
    P.OnGetValue = [this](const String& Name, Variant& V) {
      Asked.push_back(Name);
      auto It = Values.find(Name);
      // A name missing from the table leaves V as the parser passed it, but the request is already
      // logged in Asked.
      if (It != Values.end()) V = It->second;
    };
    P.OnFunction = [this](const String& Name, const Variant& p1, const Variant& p2, const Variant& p3,
                          Variant& V) {
      // The bars keep empty parameters visible: a call with one parameter ends in two bars, as in
      // "NEWPAGE|0||".
      Calls.push_back(Name + "|" + VarToStr(p1) + "|" + VarToStr(p2) + "|" + VarToStr(p3));
      V = Variant(String("fn"));
    };
  }
};

}  // namespace

TEST(FrParser, PostfixOfPrecedence) {
  TfrParser P;
  // An operand is followed by a blank and an operator is not, so "*" and "+" stand together. The
  // product comes out first because "*" binds tighter than the waiting "+".
  EXPECT_EQ(P.ToPostfix("2+3*4"), String("2 3 4 *+"));
  EXPECT_EQ(P.ToPostfix("(2+3)*4"), String("2 3 +4 *"));
  // Unary minus waits for its operand; the "*" before it is not moved out.
  EXPECT_EQ(P.ToPostfix("2*-3"), String("2 3 \x09*"));
  // The comparison >= shrinks to the single byte \x01, and <> in the next check to \x03.
  EXPECT_EQ(P.ToPostfix("A >= 3"), String("A 3 \x01"));
  EXPECT_EQ(P.ToPostfix("A <> B"), String("A B \x03"));
  // Calls are copied as written; names and strings get a blank.
  EXPECT_EQ(P.ToPostfix("SUM([A], 1) + 'x'"), String("SUM([A], 1)'x' +"));
  EXPECT_EQ(P.ToPostfix("Arr[1] + [B C]"), String("Arr[1] [B C] +"));
  // A semicolon ends the expression, so the 3 after it never reaches the postfix text.
  EXPECT_EQ(P.ToPostfix("1 + 2; 3"), String("1 2 +"));
}

TEST(FrParser, EvaluatesOperatorsAndBuiltIns) {
  // Logic works on plain numbers here: AND multiplies and OR adds, so "1 OR 1" is 2, while NOT
  // gives 1 for zero and 0 otherwise. Division by zero yields 0 instead of failing. ROUND takes
  // halves to the even neighbour, 2.5 to 2 and 3.5 to 4. An IF condition of 0.5 counts as false,
  // so a fraction below one does not choose the first branch.
  struct Case {
    const char* Expr;
    Extended Value;
  } Cases[] = {
      {"2+3*4", 14},
      {"(2+3)*4", 20},
      {"-2*3", -6},
      {"2*-3", -6},
      {"1+-2", -1},
      {"1 - -1", 2},
      {"+5", 5},
      {"2*+3", 6},
      {"1 AND NOT 0", 1},
      {"NOT NOT 3", 1},
      {"NOT 0", 1},
      {"NOT 2", 0},
      {"7-2-1", 4},
      {"8/2/2", 2},
      {"9/0", 0},
      {"7 MOD 3", 1},
      {"5 MOD 3", 2},
      {"-7 mod 3", -1},
      {"1 OR 1", 2},
      {"1 and 0", 0},
      {"1 = 1 OR 1", 0},  // OR binds like "*": 1 = (1 OR 1)
      {"(1 = 1) OR (2 = 3)", 1},
      {"INT(2.7)", 2},
      {"INT -2.7", -2},
      {"FRAC(2.75)", 0.75},
      {"ROUND(2.5)", 2},
      {"ROUND(3.5)", 4},
      {"round 2.6 + 1", 4},
      {"3 > 2", 1},
      {"3 < 2", 0},
      {"2 = 2", 1},
      {"2 >= 2", 1},
      {"3 <= 2", 0},
      {"3 <> 2", 1},
      {"2 * 3 = 6", 1},
      {"TRUE + true", 2},
      {"FALSE", 0},
      {"IF(1>2, 10, 20)", 20},
      {"IF(2.9, 10, 20)", 10},
      {"IF(0.5, 10, 20)", 20},
      {"IF(1, IF(0, 1, 2), 3) * 2", 4},
      {"LENGTHLESS + 1", 1},  // no value: Unassigned counts as 0
  };
  for (const Case& C : Cases) {
    TfrParser P;
    Variant V = P.Calc(Variant(String(C.Expr)));
    EXPECT_DOUBLE_EQ((V).AsDouble(), C.Value) << C.Expr;
  }
}

namespace {

// Random expressions with the value a plain recursive reading gives them under
// the report's precedence: comparisons loosest, then "+" and "-", then "*",
// "/", MOD, AND and OR; a prefix "-" or "+" takes the whole product after it,
// NOT, INT, FRAC and ROUND only the operand after them.
struct TExprGen {
  // The fixed seed gives the same expressions on each run, so a failing text can be reproduced.
  std::mt19937 Rng{11};
  // Counts the numbers written so far and must be reset before each expression. The loops stop
  // extending the text at seven, so a generated expression stays below the eight pending values
  // the parser can hold.
  int Operands = 0;

  int Pick(int N) { return static_cast<int>(Rng() % static_cast<unsigned>(N)); }
  // Both operands are cut to integers first, so a divisor such as 0.5 becomes 0 and sets Bad. The
  // remainder takes the sign of the left operand: -7 and 3 give -1.
  static Extended Mod(Extended A, Extended B, bool& Bad) {
    long long D = static_cast<long long>(std::trunc(B)), L = static_cast<long long>(std::trunc(A));
    if (D == 0) {
      Bad = true;
      return 0;
    }
    return static_cast<Extended>(L % D);
  }
  // Level 3 comparisons, 2 sums, 1 products, 0 prefixed operands. Open is set
  // when the text ends in a prefix sign whose product would take in any "*"
  // written after it.
  String Gen(int Level, int Depth, Extended& V, bool& Bad, bool& Open) {
    // Nested calls write Open again, so after a chain of operands it describes the last one. Signs
    // inside brackets report to Inner instead, because the closing bracket ends their reach.
    Open = false;
    if (Level == 3 || Level == 2) {
      String S = Gen(Level - 1, Depth, V, Bad, Open);
      for (int n = Pick(3); n > 0 && Operands < 7; n--) {
        Extended W;
        if (Level == 3) {
          static const char* const Ops[] = {"<", "=", ">", ">=", "<=", "<>"};
          int Op = Pick(6);
          S += String(" ") + Ops[Op] + " " + Gen(2, Depth, W, Bad, Open);
          // The results stand in the same order as Ops, since Op indexes both arrays. W is ready
          // here because the call that fills it belongs to the statement before.
          bool R[] = {V < W, V == W, V > W, V >= W, V <= W, V != W};
          V = R[Op] ? 1 : 0;
        } else {
          bool Plus = Pick(2);
          S += String(Plus ? "+" : "-") + Gen(1, Depth, W, Bad, Open);
          // Folding into V as the text grows makes the operators group from the left: 7-2-1
          // becomes (7-2)-1, which is 4.
          V = Plus ? V + W : V - W;
        }
      }
      return S;
    }
    if (Level == 1) {
      String S = Gen(0, Depth, V, Bad, Open);
      // The chain must stop after an open prefix sign. In "2*-3 OR 4" the parser reads 2*-(3 OR
      // 4), which is -14, while folding from the left would expect -6+4, which is -2.
      for (int n = Pick(3); n > 0 && Operands < 7 && !Open; n--) {
        static const char* const Ops[] = {"*", "/", " MOD ", " AND ", " OR "};
        int Op = Pick(5);
        Extended W;
        S += Ops[Op] + Gen(0, Depth, W, Bad, Open);
        switch (Op) {
          case 0: V = V * W; break;
          // A zero divisor gives 0, matching the parser; MOD is the operator that marks the
          // expression as Bad.
          case 1: V = W == 0 ? 0 : V / W; break;
          case 2: V = Mod(V, W, Bad); break;
          case 3: V = V * W; break;
          default: V = V + W;
        }
      }
      return S;
    }
    bool Inner = false;
    // From depth three on the choice is forced to a plain number, which ends the recursion.
    switch (Depth < 3 ? Pick(8) : 7) {
      case 0: {
        // The sign covers a whole product, so level 1 is generated behind it and negated as one
        // value: "-2*3" is -(2*3).
        String S = "-" + Gen(1, Depth + 1, V, Bad, Inner);
        V = -V;
        Open = true;
        return S;
      }
      case 1: {
        String S = "+" + Gen(1, Depth + 1, V, Bad, Inner);
        Open = true;
        return S;
      }
      case 2: {
        // NOT takes a single operand, so Open is passed through: in "NOT -3" the text still ends
        // in a sign that would take in a following "*".
        String S = "NOT " + Gen(0, Depth + 1, V, Bad, Open);
        V = V == 0 ? 1 : 0;
        return S;
      }
      case 3: {
        String S = "INT " + Gen(0, Depth + 1, V, Bad, Open);
        V = std::trunc(V);
        return S;
      }
      case 4: {
        String S = "ROUND(" + Gen(3, Depth + 1, V, Bad, Inner) + ")";
        // With the default rounding mode nearbyint sends halves to the even neighbour, the same
        // rule ROUND follows.
        V = std::nearbyint(V);
        return S;
      }
      case 5:
      case 6: return "(" + Gen(3, Depth + 1, V, Bad, Inner) + ")";
      default:
        Operands++;
        V = Pick(10);
        return IntToStr(static_cast<Integer>(V));
    }
  }
};

}  // namespace

TEST(FrParser, RandomExpressionsEvaluateByThePrecedence) {
  // The generator lives outside the loop so that its random sequence continues from one expression
  // to the next.
  TExprGen G;
  int Checked = 0;
  for (int Round = 0; Round < 4000; ++Round) {
    G.Operands = 0;
    Extended Want = 0;
    bool Bad = false, Open = false;
    const String E = G.Gen(3, 0, Want, Bad, Open);
    TfrParser P;
    if (Bad) {
      // The generated texts hold no IF, so no part is skipped and a MOD by zero anywhere has to
      // surface.
      EXPECT_THROW(P.Calc(Variant(E)), EDivByZero) << E;
      continue;
    }
    Extended Got = P.Calc(Variant(E)).AsDouble();
    // The tolerance grows with the value, because chained divisions and products accumulate
    // rounding error; for 1000 it is about 1e-6.
    EXPECT_NEAR(Got, Want, 1e-9 * (1 + std::fabs(Want))) << E << " postfix " << P.ToPostfix(E);
    Checked++;
  }
  // Guards against a generator that marks too many expressions as Bad and leaves little to
  // compare.
  EXPECT_GT(Checked, 3000);
}

TEST(FrParser, TextsAndTextFunctions) {
  // A doubled quote inside a text stands for one quote. COPY counts from 1, shortens a length that
  // runs past the end and gives an empty text when it starts beyond it. The comma in 'a,b' does
  // not separate parameters.
  struct Case {
    const char* Expr;
    const char* Text;
  } Cases[] = {
      {"'a'+'b'", "ab"},
      {"'it''s'", "it's"},
      {"''''", "'"},
      {"IF(1>2, 'x', 'y')", "y"},
      {"COPY('abcdef', 2, 3)", "bcd"},
      {"COPY('abc', 3, 10)", "c"},
      {"COPY('abc', 9, 1)", ""},
      {"COPY('a,b', 1, 3)", "a,b"},
      {"STR(12)", "12"},
      {"STR 2 + 'x'", "2x"},
  };
  for (const Case& C : Cases) {
    TfrParser P;
    EXPECT_EQ(VarToStr(P.Calc(Variant(String(C.Expr)))), String(C.Text)) << C.Expr;
  }
}

TEST(FrParser, DecimalPointEitherWay) {
  for (Char Sep : {'.', ','}) {
    TSeparator S(Sep);
    TfrParser P;
    EXPECT_DOUBLE_EQ(Num(P.Calc(Variant(String("1,5+1")))), 2.5) << Sep;
    EXPECT_DOUBLE_EQ(Num(P.Calc(Variant(String("1.5+1")))), 2.5) << Sep;
    EXPECT_DOUBLE_EQ(Num(P.Calc(Variant(String(".5*2")))), 1.0) << Sep;
  }
}

TEST(FrParser, DatesFromText) {
  TfrParser P;
  Variant D = P.Calc(Variant(String("STRTODATE('3/4/2020')")));
  // The text is read as month, day, year, so 3/4/2020 is the fourth of March.
  EXPECT_DOUBLE_EQ((D).AsDouble(), EncodeDate(2020, 3, 4));
  Variant T = P.Calc(Variant(String("STRTOTIME('6:00:00')")));
  // A time is a fraction of a day: six hours are 0.25.
  EXPECT_DOUBLE_EQ((T).AsDouble(), 0.25);
  EXPECT_THROW(P.Calc(Variant(String("STRTODATE('no date')"))), EConvertError);
  EXPECT_THROW(P.Calc(Variant(String("1x + 1"))), EConvertError);
}

TEST(FrParser, NamesAndCallsReachTheCallbacks) {
  TParserFixture F;
  // The key is upper case because a bare name is asked for in upper case: "a" arrives as "A". A
  // bracketed name keeps its spelling, quotes included.
  F.Values["A"] = Variant(3.0);
  F.Values["Sales.\"Unit price\""] = Variant(2.0);
  EXPECT_DOUBLE_EQ(Num(F.P.Calc(Variant(String("[Sales.\"Unit price\"] * a")))), 6.0);
  EXPECT_EQ(F.Asked, (std::vector<String>{"Sales.\"Unit price\"", "A"}));

  EXPECT_DOUBLE_EQ(Num(F.P.Calc(Variant(String("[A] >= 3")))), 1.0);

  // Unknown calls get their parameter texts unevaluated, upper-cased name.
  EXPECT_EQ(VarToStr(F.P.Calc(Variant(String("Sum([A] + 1, MasterData1, (1,2), 4)")))), String("fn"));
  EXPECT_EQ(VarToStr(F.P.Calc(Variant(String("NEWPAGE (0)")))), String("fn"));
  EXPECT_EQ(VarToStr(F.P.Calc(Variant(String("Arr[2+1]")))), String("fn"));
  // Commas inside inner parentheses do not split, so "(1,2)" is one parameter, and the fourth
  // parameter of Sum is not passed on. An index expression arrives as a GETARRAY call with the
  // array's name and the index text.
  EXPECT_EQ(F.Calls, (std::vector<String>{"SUM|[A] + 1|MasterData1|(1,2)", "NEWPAGE|0||",
                                          "GETARRAY|Arr|2+1|"}));
}

TEST(FrParser, IfEvaluatesOnlyTheChosenBranch) {
  TParserFixture F;
  F.Values["A"] = Variant(1.0);
  F.Values["B"] = Variant(2.0);
  EXPECT_DOUBLE_EQ(Num(F.P.Calc(Variant(String("IF(0, [A], [B])")))), 2.0);
  // The log holds B alone, so the branch not taken caused no lookup.
  EXPECT_EQ(F.Asked, std::vector<String>{"B"});
  EXPECT_THROW(F.P.Calc(Variant(String("IF('x', 1, 2)"))), Exception);
}

TEST(FrParser, WithoutCallbacksNamesGiveNothing) {
  TfrParser P;
  EXPECT_TRUE(VarIsEmpty(P.Calc(Variant(String("Anything")))));
  EXPECT_TRUE(VarIsEmpty(P.Calc(Variant(String("Proc(1)")))));
  EXPECT_TRUE(VarIsEmpty(P.Calc(Variant(String("")))));
}

TEST(FrParser, RefusesWhatTheStackCannotHold) {
  // The rows before the last lack an operand somewhere; the last one is well formed but needs one
  // value more than the stack holds.
  const char* Bad[] = {
      "*3", "2*", "-", "NOT", "2 MOD", "1 + (2 *)", "2 * * 3",
      "1+(2+(3+(4+(5+(6+(7+(8+9)))))))",  // nine pending values
  };
  for (const char* E : Bad) {
    TfrParser P;
    EXPECT_THROW(P.Calc(Variant(String(E))), EParserError) << E;
  }
  TfrParser P;
  // Eight pending values still fit.
  EXPECT_DOUBLE_EQ(Num(P.Calc(Variant(String("1+(2+(3+(4+(5+(6+(7+8)))))))")))), 36.0);
  // Postfix texts read from a file are checked the same way.
  EXPECT_THROW(P.CalcPostfix(String("1 \x0d")), EParserError);
  // Nine values without an operator overflow the stack by one.
  EXPECT_THROW(P.CalcPostfix(String("1 2 3 4 5 6 7 8 9 ")), EParserError);
  EXPECT_THROW(P.Calc(Variant(String("5 MOD 0"))), EDivByZero);
}

TEST(FrParser, DeepNestingIsRefused) {
  TfrParser P;
  String E;
  for (int I = 0; I < 200; ++I) E += "IF(1, ";
  E += "1";
  for (int I = 0; I < 200; ++I) E += ", 0)";
  EXPECT_THROW(P.Calc(Variant(E)), EParserError);
  // A variable that evaluates itself through the callback stops as well.
  TfrParser Q;
  // Each lookup of Loop starts another Calc on the same parser, so the nesting count must survive
  // from call to call for the limit to be reached.
  Q.OnGetValue = [&Q](const String& Name, Variant& V) { V = Q.Calc(Variant(Name)); };
  EXPECT_THROW(Q.Calc(Variant(String("Loop"))), EParserError);
  // Grouping parentheses: as deep as the limit evaluates; far deeper is
  // refused as soon as the limit is passed, and long runs of operators
  // are handled in one sweep.
  auto Nested = [](int Depth) { return String(size_t(Depth), '(') + "2" + String(size_t(Depth), ')'); };
  EXPECT_EQ(P.Calc(Variant(Nested(TfrParser::MaxParentheses))).AsInteger(), 2);
  EXPECT_THROW(P.Calc(Variant(Nested(TfrParser::MaxParentheses + 1))), EParserError);
  EXPECT_THROW(P.Calc(Variant(Nested(1000000))), EParserError);
  // An even number of minus signs cancels out, leaving 3.
  EXPECT_EQ(P.Calc(Variant(String(200000, '-') + "3")).AsInteger(), 3);
  // Surplus closing parentheses are passed over, so this evaluates as 1+1.
  EXPECT_EQ(P.Calc(Variant("1" + String(200000, ')') + "+1")).AsInteger(), 2);
}

TEST(FrParser, BracketedVariable) {
  struct Case {
    const char* Text;
    Integer Start;
    const char* Result;
    Integer I, J;
  } Cases[] = {
      {"ab [x] cd", 1, "x", 4, 6},
      {"[a[b]c]", 1, "a[b]c", 1, 7},
      {"[a']'b]", 1, "a']'b", 1, 7},
      {"[a\"]\"]", 1, "a\"]\"", 1, 6},
      {"[a] [b]", 2, "b", 5, 7},
      {"no brackets", 1, "", 0, 0},
      {"[open", 1, "", 0, 0},
  };
  for (const Case& C : Cases) {
    // The -1 values show that the function writes both positions itself, zeros when no complete
    // pair is found. Positions count from 1: in "ab [x] cd" the brackets stand at 4 and 6.
    Integer I = -1, J = -1;
    EXPECT_EQ(GetBracketedVariable(C.Text, C.Start, I, J), String(C.Result)) << C.Text;
    EXPECT_EQ(I, C.I) << C.Text;
    EXPECT_EQ(J, C.J) << C.Text;
  }
}

TEST(FrVariables, ListOperations) {
  TfrVariables V;
  V.SetVariable("Total", Variant(1.0));
  V.SetVariable("Name", Variant(String("x")));
  V.SetVariable("TOTAL", Variant(2.0));  // replaces, ignoring case
  ASSERT_EQ(V.Count(), 2);
  EXPECT_DOUBLE_EQ((V.GetVariable("total")).AsDouble(), 2.0);
  EXPECT_TRUE(VarIsNull(V.GetVariable("missing")));
  EXPECT_EQ(V.IndexOf("name"), 1);
  EXPECT_EQ(V.IndexOf("missing"), -1);
  // An index out of range gives 0, while an unknown name gives Null.
  EXPECT_DOUBLE_EQ((V.GetValue(5)).AsDouble(), 0.0);
  EXPECT_EQ(V.GetName(-1), String());
  V.SetName(1, "Title");
  EXPECT_EQ(V.GetName(1), String("Title"));

  TfrVariables Copy;
  Copy.SetVariable("Old", Variant(1.0));
  // Assign drops the earlier entry "Old" and makes an independent copy, so the deletion in V below
  // leaves both entries here.
  Copy.Assign(V);
  V.Delete(0);
  EXPECT_EQ(V.Count(), 1);
  EXPECT_EQ(Copy.Count(), 2);
  EXPECT_EQ(Copy.GetName(0), String("Total"));
  // Inserting keeps an entry of the same name; out of range it appends.
  Copy.Insert(1, "total", Variant(3.0));
  Copy.Insert(9, "Last", Variant(4.0));
  ASSERT_EQ(Copy.Count(), 4);
  EXPECT_EQ(Copy.GetName(1), String("total"));
  EXPECT_EQ(Copy.GetName(2), String("Title"));
  EXPECT_EQ(Copy.GetName(3), String("Last"));
  Copy.Clear();
  EXPECT_EQ(Copy.Count(), 0);
}

TEST(FrFunctionSplitter, FindsMatchingCalls) {
  TStringList Match, Found;
  Match.Add("SUM");
  Match.Add("COUNT");
  TfrVariables Vars;
  Vars.SetVariable("Total", Variant(String("SUM([Price])")));
  // This text names its own variable, so the search has to notice the repetition to come to an
  // end.
  Vars.SetVariable("Loop", Variant(String("Loop + COUNT(MasterData1)")));
  TfrFunctionSplitter S(&Match, &Found, &Vars);
  // [Total] is replaced by its variable's text, which is why SUM([Price]) is found first. Matching
  // ignores case but keeps the spelling found, and the SUM inside quotes is not a call.
  S.Split("IF([Total] > 0, sum([Qty] * 2, Band1), 'SUM(x)') + Loop + [A [B]]");
  ASSERT_EQ(Found.Count(), 3);
  EXPECT_EQ(Found.Strings(0), String("SUM([Price])"));
  EXPECT_EQ(Found.Strings(1), String("sum([Qty] * 2, Band1)"));
  EXPECT_EQ(Found.Strings(2), String("COUNT(MasterData1)"));

  // A plain name that is no variable does not end the search.
  Found.Clear();
  S.Split("Price * 2 + SUM([Qty])");
  ASSERT_EQ(Found.Count(), 1);
  EXPECT_EQ(Found.Strings(0), String("SUM([Qty])"));

  // Postfix texts hold the same calls.
  Found.Clear();
  TfrParser P;
  S.Split(P.ToPostfix("1 + Sum([X]) * 2 >= 3"));
  ASSERT_EQ(Found.Count(), 1);
  EXPECT_EQ(Found.Strings(0), String("Sum([X])"));
}
