// Filter expressions on their own: values and types of the operators and
// functions, the parser's and the evaluator's messages, the compile options,
// the wildcard matcher, arithmetic faults and a fuzz run over the grammar.
#include "oracle/OracleFilter.h"

#include "OracleTestEnv.h"

#include <random>

using oratest::ErrorOf;

namespace {

// A Date-typed column.
class TDateColumn : public TExpression {
  DECLARE_CLASS(TDateColumn, TExpression)
  explicit TDateColumn(TDateTime Value = 0) : FValue(Value) {}
  TDateTime AsDate() override { return FValue; }
  TExprType ExprType() override { return etDate; }

private:
  TDateTime FValue;
};
IMPLEMENT_CLASS(TDateColumn, p) {}

// Columns of a fixed record: A = 1, NAME = 'SMITH', D = 1 March 2024 and
// BIGD, a date far past the integer range; any other name is unknown.
TExpression* Columns(const String& Name, TParameterListPtr) {
  // The comparison is case-sensitive, yet lower-case text such as a AND still finds its column,
  // because the parser hands unbracketed identifiers over in upper case. A bracketed name keeps
  // its case, so [a] finds nothing here.
  if (Name == "A") return new TIntegerLiteral(1);
  if (Name == "NAME") return new TStringLiteral("SMITH");
  if (Name == "D") return new TDateColumn(EncodeDate(2024, 3, 1));
  if (Name == "BIGD") return new TDateColumn(1e10);
  // Null tells the parser that the name is unknown; it then raises Unknown Identifier followed by
  // the name, as for B and [nope] among the compile errors.
  return nullptr;
}

// A blank text gives a null pointer, not an error, so a caller must know that the text holds
// something before dereferencing the result, or test it first as the fuzz run does.
TExpressionPtr Parse(const String& Text, TFilterOptions Options = {}) { return ParseExpression(Text, Options, Columns); }

// The value read with the reader of the expression's own type.
String Read(TExpression* E) {
  // The reader has to match the reported type, since another one may raise: reading NAME as a
  // Boolean does. A wrongly reported type therefore shows up as a different text or an error.
  switch (E->ExprType()) {
    case etDate: return FormatDateTime("yyyy-mm-dd hh:nn", E->AsDate());
    case etString: return E->AsString();
    case etFloat: return FloatToStr(E->AsFloat());
    case etInteger: return IntToStr(E->AsInteger());
    case etBoolean: return E->AsBoolean() ? "TRUE" : "FALSE";
  }
  return "?";
}

// The message and class of what evaluating Text raises.
String EvalError(const String& Text) {
  // Compiling and reading share one closure, so the message may come from either stage. A blank
  // text must not be passed, because Read would dereference the null tree.
  return ErrorOf([&] {
    TExpressionPtr E = Parse(Text);
    Read(E.get());
  });
}

// Integer arithmetic is 32-bit and wraps: 2147483647 + 1 reads as -2147483648, and 65536 * 65536
// as 0. Shift counts work modulo 32, so 1 SHL 33 is 1 SHL 1 = 2. SHR fills with zeros, so -1 SHR
// 28 leaves four one bits, 15. DIV and MOD cut toward zero, so -7 MOD 2 is -1 and 7 MOD -2 is 1.
TEST(FilterExpression, ValuesAndTypes) {
  struct {
    // NOT binds tighter than a comparison: NOT 3 = -4 compares (NOT 3), which is -4, with -4 and
    // is TRUE. Equal operators group from the left, so 10 - 4 - 3 is 3 and not 9. AND and OR stop
    // once the left side decides, which keeps 1 DIV 0 from being evaluated behind FALSE AND or
    // TRUE OR.
    const char* Text;
    // The type is checked apart from the value because the text alone can hide it: ABS(-3) reads
    // as 3 and SQR(3) as 9, but both are etFloat despite their integer arguments. Adding a string
    // and a number gives etString in either order.
    TExprType Type;
    // ROUND takes a half to the even neighbour: 2.5 gives 2 and 3.5 gives 4. TRUNC and INT cut
    // toward zero, and FRAC keeps the sign. COPY counts from 1 and treats a start of 0 as 1; a
    // start past the end gives an empty string, and a count of TRUE is 1.
    const char* Value;
  } Cases[] = {
      {"7 / 2", etFloat, "3.5"},
      {"7 DIV 2", etInteger, "3"},
      {"-7 MOD 2", etInteger, "-1"},
      {"7 MOD -2", etInteger, "1"},
      {"1 SHL 33", etInteger, "2"},
      {"-1 SHR 28", etInteger, "15"},
      {"6 AND 3", etInteger, "2"},
      {"6 OR 3", etInteger, "7"},
      {"6 XOR 3", etInteger, "5"},
      {"NOT 0", etInteger, "-1"},
      {"'AB' + 3", etString, "AB3"},
      {"3 + 'AB'", etString, "3AB"},
      {"1.5 + 1", etFloat, "2.5"},
      {"ROUND(2.5)", etInteger, "2"},
      {"ROUND(3.5)", etInteger, "4"},
      {"ROUND(-2.5)", etInteger, "-2"},
      {"TRUNC(-1.7)", etInteger, "-1"},
      {"FRAC(-1.25)", etFloat, "-0.25"},
      {"INT(-1.75)", etFloat, "-1"},
      {"ABS(-3)", etFloat, "3"},
      {"SQR(3)", etFloat, "9"},
      {"SQRT(16)", etFloat, "4"},
      {"LN(1)", etFloat, "0"},
      {"EXP(0)", etFloat, "1"},
      {"COS(0) + SIN(0) + ARCTAN(0)", etFloat, "1"},
      {"PI()", etFloat, "3.14159265358979"},
      {"PI", etFloat, "3.14159265358979"},
      {"POWER(2, 10) = 1024", etBoolean, "TRUE"},
      {"POWER(3, 5)", etFloat, "243"},
      {"2 + 3 * 4 = 14", etBoolean, "TRUE"},
      {"(2 + 3) * 4 = 20", etBoolean, "TRUE"},
      {"10 - 4 - 3", etInteger, "3"},
      {"NOT 3 = 5", etBoolean, "FALSE"},
      {"NOT 3 = -4", etBoolean, "TRUE"},
      {"NOT TRUE", etBoolean, "FALSE"},
      {"TRUE XOR TRUE", etBoolean, "FALSE"},
      {"IF(1 > 2, 'x', 'y')", etString, "y"},
      {"IF(1 < 2, 3, 'y')", etInteger, "3"},
      {"UPPER('a\xe9') = 'A\xe9'", etBoolean, "TRUE"},
      {"LOWER('AB\xc9')", etString, "ab\xc9"},
      {"COPY('abcdef', 0, 3)", etString, "abc"},
      {"COPY('abcdef', 4, 10)", etString, "def"},
      {"COPY('abcdef', 7, 1)", etString, ""},
      {"COPY('abcdef', 2, TRUE)", etString, "b"},
      {"POS('cd', 'abcdef')", etInteger, "3"},
      {"POS('x', 'abcdef')", etInteger, "0"},
      {"LENGTH('abc') + 1", etInteger, "4"},
      {"STRING(12) + 'x'", etString, "12x"},
      {"FLOAT(3) / 4", etFloat, "0.75"},
      {"INTEGER(TRUE) + 1", etInteger, "2"},
      {"1e-3", etFloat, "0.001"},
      {"1.5e2", etFloat, "150"},
      {"2147483647", etInteger, "2147483647"},
      {"2147483648", etFloat, "2147483648"},
      {"0000000000000000000000000012", etInteger, "12"},
      {"'it''s'", etString, "it's"},
      {"''", etString, ""},
      {"- 5", etInteger, "-5"},
      {"-2147483647 - 1", etInteger, "-2147483648"},
      {"(-2147483647 - 1) DIV -1", etInteger, "-2147483648"},
      {"(-2147483647 - 1) MOD -1", etInteger, "0"},
      {"2147483647 + 1", etInteger, "-2147483648"},
      {"65536 * 65536", etInteger, "0"},
      {"FALSE AND (1 DIV 0 = 1)", etBoolean, "FALSE"},
      {"TRUE OR (1 DIV 0 = 1)", etBoolean, "TRUE"},
      {"D + 1", etDate, "2024-03-02 00:00"},
      {"D - 0.5", etDate, "2024-02-29 12:00"},
      {"D = DATE('3/1/2024')", etBoolean, "TRUE"},
      {"D < '3/2/2024'", etBoolean, "TRUE"},
      {"STRING(D + 0.5)", etString, "3/1/2024 12:00:00 PM"},
      {"STRING(D)", etString, "3/1/2024"},
      {"NAME > 5", etBoolean, "TRUE"},
      {"A = 1.0", etBoolean, "TRUE"},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Text);
    TExpressionPtr E;
    ASSERT_NO_THROW(E = Parse(C.Text));
    ASSERT_NE(E, nullptr);
    EXPECT_EQ(E->ExprType(), C.Type);
    EXPECT_EQ(Read(E.get()), C.Value);
  }
  // The largest 32-bit integer is still an integer literal and the next number becomes a float
  // literal; the node class is checked here because parsing has to make that choice.
  EXPECT_NE(dynamic_cast<TFloatLiteral*>(Parse("2147483648").get()), nullptr);
  EXPECT_NE(dynamic_cast<TIntegerLiteral*>(Parse("2147483647").get()), nullptr);
  // Control characters count as blank like the space, and a text of nothing else compiles to no
  // tree at all.
  for (const char* Blank : {"", "   ", "\t\r\n ", "\x01\x1f"}) EXPECT_EQ(Parse(Blank), nullptr);
}

// These texts are parsed and not read, so each message has to come from the compile stage. The
// operand mismatches are wrapped in a larger expression for that reason: ('a' * 'b') + 1 names the
// operator while compiling, whereas 'a' * 'b' alone, read as a Boolean further down, ends in Code
// 13.
TEST(FilterExpression, CompileErrors) {
  struct {
    // An exponent may carry a minus but no plus: 1e-3 is a value in the table above, 1e+3 an error
    // here. 1e999 is well formed but exceeds the range of a double.
    const char* Text;
    const char* Message;
  } Cases[] = {
      {"1e+3", "Bad numeric format"},
      {"1.2.3", "Bad numeric format"},
      {"1e5.2", "Bad numeric format"},
      {"1e5e2", "Bad numeric format"},
      {"1e", "Bad numeric format"},
      {"1e-", "Bad numeric format"},
      {"12345678901234567890123456789", "Bad numeric format"},
      {"1e999", "Bad numeric format"},
      {"A => 1", "=> not a valid operator"},
      {"A == 1", "== not a valid operator"},
      {"A >< 1", ">< not a valid operator"},
      {"(A = 1", " ) expected"},
      {"(A, 1)", " ) expected"},
      {"A = 1)", ") not appropriate"},
      {"A = 1, 2", ", not appropriate"},
      {"A = 1 B", "Identifier B not allowed here"},
      {"A + B", "Unknown Identifier B"},
      {"A TRUE", "Boolean literal not allowed here"},
      {"A + 1 FALSE", "Boolean literal not allowed here"},
      {"a AND", "Unexpected end of factor"},
      {"A = ", "Unexpected end of factor"},
      {"= 1", "Syntax error"},
      {"A = 1 = 2", "Syntax error"},
      {"A NOT A", "opNot not allowed here"},
      {"AND A", "opAnd not allowed here"},
      {"A = OR", "opOr not allowed here"},
      {"A ! 1", "char ! in input stream"},
      {"A 'x'", "char ' in input stream"},
      {"()", "invalid sub-expression"},
      {"UPPER(NAME, 1", "Incorrectly formed parameters"},
      {"UPPER(NAME,, 1)", "Invalid parameter to UPPER"},
      {"UPPER(NAME,)", "Invalid parameter to UPPER"},
      {"UPPER(,NAME)", "Invalid parameter to UPPER"},
      {"'abc", "Unterminated string"},
      {"'it''", "Unterminated string"},
      {"[abc", "Unterminated fieldname"},
      {"[nope]", "Unknown Identifier nope"},
      {"(NOT 'x') + 1", "Operator opNot incompatible with String"},
      {"('a' * 'b') + 1", "Operator opMult incompatible with String"},
      {"(1.5 DIV 2) + 1", "Operator opDiv incompatible with Float"},
      {"-TRUE + 1", "Operator opMinus incompatible with Boolean"},
      {"(D * 2) + 1", "Operator opMult incompatible with Date"},
  };
  for (auto& C : Cases) EXPECT_EQ(ErrorOf([&] { Parse(C.Text); }), C.Message) << C.Text;
  // A NUL byte is a character like any other, not the end of the text.
  EXPECT_EQ(ErrorOf([] { Parse(String("A = 1\0 OR 1 = 1", 15)); }), String("char \0 in input stream", 22));
  // The fixed-size limits: 256 characters pass, 257 do not.
  EXPECT_EQ(Parse("'" + String(256, 'x') + "'")->AsString().size(), 256u);
  EXPECT_EQ(ErrorOf([] { Parse("'" + String(257, 'x') + "'"); }), "String too long");
  EXPECT_EQ(ErrorOf([] { Parse("[" + String(257, 'x') + "]"); }), "Fieldname too long");
  // Numbers have a length limit too: this one has 28 digits and passes, while the 29 digits in the
  // table are a bad format.
  EXPECT_EQ(Parse("1" + String(27, '0') + " > 0")->AsBoolean(), true);
  // Without a factory every identifier that is no function is unknown.
  EXPECT_EQ(ErrorOf([] { ParseExpression("FOO(1)", {}); }), "Unknown Identifier FOO");
  EXPECT_EQ(ErrorOf([] { ParseExpression("[Order Date] = 1", {}); }), "Unknown Identifier Order Date");
  // Every one is an EExpression.
  try {
    Parse("A = 1 B");
    // Reached only if parsing raises nothing. An exception of another class would escape the
    // handler below and fail the test as well.
    FAIL();
  } catch (const EExpression&) {
  }
}

// A function name without parentheses counts as a call without arguments, so UPPER fails like
// UPPER(). Conversions are not symmetric: INTEGER(TRUE) is 1 in the value table, but BOOLEAN(1) is
// refused, and INTEGER(2.5) is refused where TRUNC would cut.
TEST(FilterExpression, EvaluationErrors) {
  struct {
    const char* Text;
    const char* Message;
  } Cases[] = {
      {"IF(1, 2, 3)", "Invalid parameters to If"},
      {"IF(TRUE, 2)", "Invalid parameters to If"},
      {"TRUE < FALSE", "cannot apply opLT to boolean operands"},
      {"TRUE >= FALSE", "cannot apply opGTE to boolean operands"},
      {"('a' * 'b') = 'x'", "Operator opMult incompatible with String"},
      {"UPPER(D)", "Invalid parameter to UPPER"},
      {"UPPER()", "Invalid parameter to UPPER"},
      {"UPPER", "Invalid parameter to UPPER"},
      {"UPPER('a', 'b')", "Invalid parameter to UPPER"},
      {"COPY('abc', 1.5, 1)", "Invalid parameter to COPY"},
      {"POS(D, 'x')", "Invalid parameter to POS"},
      {"TRUNC('1')", "Invalid parameter to TRUNC"},
      {"SIN(D)", "Invalid parameter to SIN"},
      {"POWER(2)", "Invalid parameter to POWER"},
      {"DATE()", "Invalid parameter to DATE"},
      {"INTEGER", "Invalid parameter to INTEGER"},
      {"INTEGER(2.5)", "Cannot read Float as integer"},
      {"FLOAT('x')", "Cannot read String as Float"},
      {"+'x'", "Cannot read String as String"},
      {"BOOLEAN(1)", "Cannot read Integer as boolean"},
      {"-(1 = 1)", "Operator opMinus incompatible with Boolean"},
      {"DATE(TRUE = TRUE) + 1", "Cannot read Boolean as Date"},
      {"INTEGER(SIN(1))", "Cannot read Float as integer"},
  };
  for (auto& C : Cases) EXPECT_EQ(EvalError(C.Text), C.Message) << C.Text;
  // The whole filter is read as a Boolean.
  EXPECT_EQ(ErrorOf([] { Parse("'a' * 'b'")->AsBoolean(); }), "Internal parser error. Code 13");
  EXPECT_EQ(ErrorOf([] { Parse("1 + 2")->AsBoolean(); }), "Internal parser error. Code 13");
  // A plain value node names its type in the message, while the two operator nodes above answer
  // with a code, so the text depends on the kind of node.
  EXPECT_EQ(ErrorOf([] { Parse("NAME")->AsBoolean(); }), "Cannot read String as boolean");
}

TEST(FilterExpression, ConstructorsRefuseOtherOperators) {
  // The nodes take their operands as unique pointers, so every use needs a fresh literal.
  auto One = [] { return std::make_unique<TIntegerLiteral>(1); };
  EXPECT_EQ(ErrorOf([&] { (void)TUnaryOp(opMult, One()); }), "opMult is not simple unary operator");
  EXPECT_EQ(ErrorOf([&] { (void)TBinaryOp(opNot, One(), One()); }), "opNot is not a simple binary operator");
  EXPECT_EQ(ErrorOf([&] { (void)TBinaryOp(opEq, One(), One()); }), "opEq is not a simple binary operator");
  EXPECT_EQ(ErrorOf([&] { (void)TRelationalOp(opXor, One(), One()); }), "opXor is not relational operator");
  // NOT read as an integer looks at the operand's type only.
  EXPECT_EQ(ErrorOf([&] { TUnaryOp(opNot, std::make_unique<TStringLiteral>("x")).AsInteger(); }),
            "Internal parser error. Code 6");
}

TEST(FilterExpression, ArithmeticFaultsAreThePlatformsExceptions) {
  // The first matching handler wins, so the specific classes must stand before Exception. That
  // last one returns the class name, which makes an unexpected kind visible in the failure text.
  auto Kind = [](const String& Text) -> String {
    try {
      TExpressionPtr E = Parse(Text);
      Read(E.get());
    } catch (const EDivByZero&) {
      return "EDivByZero";
    } catch (const EZeroDivide&) {
      return "EZeroDivide";
    } catch (const EOverflow&) {
      return "EOverflow";
    } catch (const EInvalidOp&) {
      return "EInvalidOp";
    } catch (const Exception& E) {
      return E.ClassName();
    }
    return "none";
  };
  // Integer division by zero raises EDivByZero and the floating one EZeroDivide, except 0 / 0,
  // which has no limit and is EInvalidOp. TRUNC and ROUND raise when the result leaves 32 bits:
  // 2147483647.9 cuts to 2147483647 and passes, 3e9 does not. The lowest integer DIV -1 and a
  // negative shift count are undefined in plain C++, yet here both must give a value.
  struct {
    const char* Text;
    const char* Kind;
  } Cases[] = {
      {"1 DIV 0 = 1", "EDivByZero"},
      {"1 MOD 0", "EDivByZero"},
      {"1 / 0", "EZeroDivide"},
      {"1.5 / 0", "EZeroDivide"},
      {"0 / 0", "EInvalidOp"},
      {"1e300 * 1e300", "EOverflow"},
      {"EXP(1000)", "EOverflow"},
      {"SQR(1e200)", "EOverflow"},
      {"POWER(10, 400)", "EOverflow"},
      {"LN(0)", "EZeroDivide"},
      {"LN(-1)", "EInvalidOp"},
      {"POWER(-2, 2)", "EInvalidOp"},
      {"SQRT(-1)", "EInvalidOp"},
      {"TRUNC(3e9)", "EInvalidOp"},
      {"ROUND(-3e9)", "EInvalidOp"},
      {"TRUNC(2147483647.9)", "none"},
      {"INTEGER(BIGD)", "EInvalidOp"},
      {"(-2147483647 - 1) DIV -1", "none"},
      {"1 SHL -1", "none"},
  };
  for (auto& C : Cases) EXPECT_EQ(Kind(C.Text), C.Kind) << C.Text;
}

TEST(FilterExpression, CompileOptionsGoIntoEveryNode) {
  struct {
    const char* Text;
    TFilterOptions Options;
    bool Result;
  } Cases[] = {
      {"NAME = 'SM*'", {}, true},
      {"NAME = 'SM*'", {foNoPartialCompare}, false},
      {"NAME <> 'SM*'", {}, false},
      {"NAME = 'S?ITH'", {}, true},
      {"'SM*' = NAME", {}, false},
      {"NAME < 'SM*'", {}, false},
      {"NAME > 'SM*'", {}, true},
      {"NAME = 'smith'", {}, false},
      {"NAME = 'smith'", {foCaseInsensitive}, true},
      {"NAME = 'sm*'", {foCaseInsensitive}, true},
      {"NAME <> 'smith'", {foCaseInsensitive, foNoPartialCompare}, false},
      {"'\xe9' = '\xc9'", {foCaseInsensitive}, true},
      {"'\xe9' < 'f'", {}, false},
  };
  for (auto& C : Cases) EXPECT_EQ(Parse(C.Text, C.Options)->AsBoolean(), C.Result) << C.Text;
  // Trees compiled with other options keep their own.
  TExpressionPtr Partial = Parse("NAME = 'SM*'");
  // Both trees are alive before either is read, so options kept in shared state would show up as
  // the first tree taking on those of the second.
  TExpressionPtr Exact = Parse("NAME = 'SM*'", {foNoPartialCompare, foCaseInsensitive});
  EXPECT_TRUE(Partial->PartialCompare);
  EXPECT_FALSE(Partial->CaseInsensitive);
  EXPECT_FALSE(Exact->PartialCompare);
  EXPECT_TRUE(Exact->CaseInsensitive);
  EXPECT_TRUE(Partial->AsBoolean());
  EXPECT_FALSE(Exact->AsBoolean());
}

TEST(FilterExpression, NamesReachTheFactoryAsWrittenOrUpperCased) {
  std::vector<String> Names;
  std::vector<bool> WithArguments;
  auto Factory = [&](const String& Name, TParameterListPtr Params) -> TExpression* {
    Names.push_back(Name);
    // Null parameters mean a name without parentheses. An empty pair still brings a list, so g ()
    // is recorded as true although it has no arguments.
    WithArguments.push_back(Params != nullptr);
    return new TIntegerLiteral(1);
  };
  ParseExpression("[Order Date] = order_date + [ x ] + _a1 + f(1, 2) + g ()", {}, Factory);
  EXPECT_EQ(Names, (std::vector<String>{"Order Date", "ORDER_DATE", " x ", "_A1", "F", "G"}));
  EXPECT_EQ(WithArguments, (std::vector<bool>{false, false, false, false, true, true}));
  // Function names win over columns.
  Names.clear();
  ParseExpression("upper('a') = 'A'", {}, Factory);
  EXPECT_TRUE(Names.empty());
}

// The matcher as a plain walk with backtracking over every star, for
// comparison with the table.
bool ReferenceMatch(const String& P, std::size_t Pi, const String& T, std::size_t Ti) {
  while (Pi < P.size()) {
    if (P[Pi] == '*') {
      if (Pi + 1 == P.size()) return true;
      // The star may take nothing, but the rest of the pattern is tried only while text remains.
      // For a** against a, the first star meets the end of the text, the loop has no round and the
      // answer is false, as the table below expects; ab leaves one character for it and matches.
      for (std::size_t Tj = Ti; Tj < T.size(); Tj++)
        if (ReferenceMatch(P, Pi + 1, T, Tj)) return true;
      return false;
    }
    if (Ti >= T.size() || (P[Pi] != '?' && P[Pi] != T[Ti])) return false;
    Pi++;
    Ti++;
  }
  // The pattern is used up, so leftover text is a mismatch: S*H does not match SMITHS.
  return Ti >= T.size();
}

TEST(FilterExpression, MatchWildcard) {
  struct {
    const char* Pattern;
    const char* Text;
    bool Match;
  } Cases[] = {
      {"*", "", true},          {"", "", true},           {"", "a", false},        {"S*H", "SMITH", true},
      {"S*H", "SMITHS", false}, {"*IT*", "SMITH", true},  {"??", "ABC", false},    {"A*B*C", "AXBYC", true},
      {"??", "AB", true},       {"a**", "a", false},      {"a**", "ab", true},     {"**", "", false},
      {"*a", "a", true},        {"a*", "a", true},        {"*?", "", false},       {"SM*", "sm", false},
      {"a*b", "ab", true},      {"*b*", "b", true},       {"a?c", "abc", true},    {"abc", "abd", false},
  };
  for (auto& C : Cases) EXPECT_EQ(MatchWildcard(C.Pattern, C.Text), C.Match) << C.Pattern << " / " << C.Text;

  // Every pattern and text over a small alphabet agrees with the walk.
  std::mt19937 Random(20240301);
  // Patterns draw from all four characters and texts from the first two, so wildcards occur in
  // patterns alone. Lengths run from 0 to 6, which includes both empty sides.
  const char Alphabet[] = "ab*?";
  for (int I = 0; I < 20000; I++) {
    String P, T;
    for (int N = Random() % 7; N > 0; N--) P += Alphabet[Random() % 4];
    for (int N = Random() % 7; N > 0; N--) T += Alphabet[Random() % 2];
    ASSERT_EQ(MatchWildcard(P, T), ReferenceMatch(P, 0, T, 0)) << P << " / " << T;
  }
  // Long texts go past the matcher's small table.
  String Long(1000, 'a');
  EXPECT_TRUE(MatchWildcard("*a*a*", Long));
  EXPECT_FALSE(MatchWildcard("*b*", Long));
  // Each star can take nothing while text remains, and the last one takes 999 characters to leave
  // the final a for the letter.
  EXPECT_TRUE(MatchWildcard(String(30, '*') + "a", Long));
}

TEST(FilterExpression, DeepTextsAreRefusedInsteadOfExhaustingTheStack) {
  String Deep;
  for (int I = 0; I < 900; I++) Deep += "1 + ";
  Deep += "1";
  // The limit must leave room for ordinary long filters: 900 additions still compile, and 901 ones
  // add up to 901.
  EXPECT_EQ(Parse(Deep)->AsInteger(), 901);
  EXPECT_EQ(ErrorOf([] { Parse(String(100000, '(') + "1"); }), "Expression too deeply nested");
  EXPECT_EQ(ErrorOf([] { Parse(String(100000, '-') + "1"); }), "Expression too deeply nested");
  String Long;
  for (int I = 0; I < 100000; I++) Long += "1 + ";
  // A chain without brackets deepens the tree as well, because each + takes the sum so far as its
  // left operand. It needs the limit as much as brackets and signs do.
  EXPECT_EQ(ErrorOf([&] { Parse(Long + "1"); }), "Expression too deeply nested");
}

// Texts built from the grammar's tokens, random and cut at every position,
// end in a tree or an exception the language raises, and evaluate to a
// value or such an exception.
TEST(FilterExpression, FuzzedTextsEndInAResultOrAnError) {
  const char* Tokens[] = {"A",     "NAME",    "D",    "NOPE",   "[Order Date]", "1",      "0",   "2.5",    "1e-3",
                          "99999999999", "'S*'", "'it''s'", "TRUE", "FALSE", "NULL", "(",   ")",      ",",
                          "+",     "-",       "*",    "/",      "DIV",  "MOD",    "AND", "OR",     "XOR",
                          "NOT",   "SHL",     "SHR",  "=",      "<>",   "<",      ">",   "<=",     ">=",
                          "IF(",   "UPPER(",  "COPY(", "POS(",  "LENGTH(", "TRUNC(", "ROUND(", "POWER(", "LN(",
                          "DATE(",  "STRING(", "PI",  "'",      "[",    "!",      " "};
  std::mt19937 Random(7);
  int Compiled = 0;
  for (int Case = 0; Case < 400; Case++) {
    String Text;
    for (int N = 1 + Random() % 12; N > 0; N--) {
      Text += Tokens[Random() % std::size(Tokens)];
      Text += ' ';
    }
    // Both ends are included, from the empty text to the whole one. The cuts also fall inside
    // tokens, which yields open strings, open brackets and half-written numbers.
    for (std::size_t Cut = 0; Cut <= Text.size(); Cut++) {
      String Part = Text.substr(0, Cut);
      try {
        TExpressionPtr E = Parse(Part, Case % 2 ? TFilterOptions{foCaseInsensitive} : TFilterOptions{});
        Compiled++;
        if (E) {
          // A tree is read by its own type first and then as a filter would be; if the first
          // reading raises, the second is skipped for this part.
          Read(E.get());
          E->AsBoolean();
        }
      } catch (const EExpression&) {
      } catch (const EConvertError&) {
      } catch (const EIntError&) {
      } catch (const EMathError&) {
      } catch (const std::exception& E) {
        // The exception families above are accepted outcomes and are dropped. Anything else is
        // reported with the text that caused it, and the run goes on.
        ADD_FAILURE() << Part << ": " << E.what();
      }
    }
  }
  EXPECT_GT(Compiled, 0);
}

}  // namespace
