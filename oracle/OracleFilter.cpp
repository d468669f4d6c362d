/*
 * Compiles filter text into a tree of expression nodes and evaluates that tree. A recursive
 * descent parser builds the nodes bottom up, asking a column factory for names that are neither
 * keywords nor functions. Each node reports its type through ExprType and its value through the As
 * readers; operators choose a common type for their operands and read both in it, and readers a
 * node does not override fall back to the conversions in TExpression. Case and wildcard options
 * are copied into the nodes while they are built, so they must be set during parsing. Syntax
 * errors come up in the parser, but many type and parameter errors appear when a node is
 * evaluated. OracleFilterCompiler at the end hands out the compiled tree as a callable test.
 */
#include "oracle/OracleFilter.h"

#include "oracle/OracleData.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The options of the tree being compiled on this thread; each node copies
// them when it is built.
thread_local bool CompileCaseInsensitive = false;
thread_local bool CompilePartialCompare = false;

// Deeper trees would exhaust the stack when evaluated or freed.
constexpr Integer MaxDepth = 1000;

// Indexed by TExprType, so the order has to follow that enum. The order also ranks the types:
// operators take the lower one of their two operands.
const char* const TypeNames[] = {"Date", "String", "Float", "Integer", "Boolean"};
// Indexed by TOperator, as is OperatorKeywords below; the three have to change together. Range
// tests such as Op >= opEq rely on the same order.
const char* const OperatorNames[] = {"opNot", "opMult", "opDivide", "opDiv", "opMod", "opAnd",
                                     "opShl", "opShr",  "opPlus",   "opMinus", "opOr", "opXor",
                                     "opEq",  "opNEQ",  "opLT",     "opGT",  "opLTE", "opGTE"};
// ReadIdentifier searches the part from opNot to opXor, and Expression searches the comparisons
// from opEq to opGTE.
const char* const OperatorKeywords[] = {"NOT", "*", "/", "DIV", "MOD", "AND", "SHL", "SHR", "+",
                                        "-",   "OR", "XOR", "=", "<>", "<",  ">",   "<=",  ">="};

[[noreturn]] void Fail(const String& Message) { throw EExpression(Message); }
[[noreturn]] void InternalError(Integer Code) { Fail(Format("Internal parser error. Code %d", {Code})); }

// Floats leave the tree only finite: an infinity or NaN from finite operands
// is the arithmetic fault the platform raises.
double Checked(double Value) {
  if (std::isnan(Value)) throw EInvalidOp("Invalid floating point operation");
  if (std::isinf(Value)) throw EOverflow("Floating point overflow");
  return Value;
}

// Zero is tested before dividing so that the fault is specific: 0 / 0 is an invalid operation and
// 5 / 0 a division by zero, where Checked would report the infinity as an overflow.
double Divide(double L, double R) {
  if (R == 0) {
    if (L == 0 || std::isnan(L)) throw EInvalidOp("Invalid floating point operation");
    throw EZeroDivide("Floating point division by zero");
  }
  return Checked(L / R);
}

// A whole float as a 32-bit integer; outside that range the conversion faults.
Integer ToInteger(double Whole) {
  // The callers pass whole numbers, so the bounds lie one past each end: -2147483648 passes and
  // 2147483648 fails. The negated form makes a NaN fail too.
  if (!(Whole > -2147483649.0 && Whole < 2147483648.0)) throw EInvalidOp("Invalid floating point operation");
  return Integer(Whole);
}

// 32-bit arithmetic wraps around.
Integer Wrap(std::uint32_t Value) { return Integer(Value); }
// Goes through unsigned arithmetic because negating -2147483648 as a signed value would overflow;
// here it gives -2147483648 again.
Integer Negate(Integer Value) { return Wrap(0u - std::uint32_t(Value)); }

// The time is written only when the date has a fraction, so a pure date reads as the short date
// alone.
String DateText(TDateTime Value) { return FormatDateTime(Frac(Value) != 0 ? "ddddd tt" : "ddddd", Value); }

// The type an operator gives over operands of Type; "Operator %s
// incompatible with %s" for any pair the language has no meaning for.
TExprType ResultType(TExprType Type, TOperator Op) {
  bool Relational = Op >= opEq;
  switch (Type) {
    case etDate:
      // Adding to or subtracting from a date stays a date, even when both operands are dates.
      if (Op == opPlus || Op == opMinus) return etDate;
      if (Relational) return etBoolean;
      break;
    case etString:
      if (Op == opPlus) return etString;
      if (Relational) return etBoolean;
      break;
    case etFloat:
      if (Op == opMult || Op == opDivide || Op == opPlus || Op == opMinus) return etFloat;
      if (Relational) return etBoolean;
      break;
    case etInteger:
      // The slash gives a float also for integers, so 7 / 2 is 3.5 while 7 DIV 2 is 3. The
      // remaining operators that are not comparisons, among them NOT, AND and OR, work bitwise on
      // integers and stay integer.
      if (Op == opDivide) return etFloat;
      if (Relational) return etBoolean;
      return etInteger;
    case etBoolean:
      if (Op == opNot || Op == opAnd || Op == opOr || Op == opXor || Op == opEq || Op == opNEQ) return etBoolean;
      break;
  }
  Fail(Format("Operator %s incompatible with %s", {OperatorName(Op), ExprTypeName(Type)}));
}

// Order is negative, zero or positive as the left operand is less, equal or greater. The default
// branch stands for opGTE.
bool Compare(TOperator Op, int Order) {
  switch (Op) {
    case opEq: return Order == 0;
    case opNEQ: return Order != 0;
    case opLT: return Order < 0;
    case opGT: return Order > 0;
    case opLTE: return Order <= 0;
    default: return Order >= 0;
  }
}

template <class T>
int Order(T A, T B) {
  return A < B ? -1 : (B < A ? 1 : 0);
}

}  // namespace

String ExprTypeName(TExprType Type) { return TypeNames[Type]; }
String OperatorName(TOperator Op) { return OperatorNames[Op]; }

// ---------------------------------------------------------------------------
// Default conversions

IMPLEMENT_CLASS(TExpression, p) {}

// The options are copied here because the thread's settings last just for the compilation, while
// the tree is evaluated later.
TExpression::TExpression() : CaseInsensitive(CompileCaseInsensitive), PartialCompare(CompilePartialCompare) {}

void TExpression::CannotRead(const char* As) {
  Fail(Format(String("Cannot read %s as ") + As, {ExprTypeName(ExprType())}));
}

// The defaults here convert from the node's own type by calling the reader for that type. A node
// must therefore override the reader of its own type; the default for that type raises an error
// instead of calling itself.
TDateTime TExpression::AsDate() {
  switch (ExprType()) {
    case etString: return StrToDateTime(AsString());
    case etFloat: return AsFloat();
    case etInteger: return AsInteger();
    default: CannotRead("Date");
  }
}

String TExpression::AsString() {
  switch (ExprType()) {
    case etDate: return DateText(AsDate());
    case etFloat: return FloatToStr(AsFloat());
    case etInteger: return IntToStr(AsInteger());
    case etBoolean: return AsBoolean() ? "TRUE" : "FALSE";
    default: CannotRead("String");
  }
}

// Strings are not turned into numbers here. A boolean passes through AsInteger and becomes 1 or 0.
double TExpression::AsFloat() {
  switch (ExprType()) {
    case etDate: return AsDate();
    case etInteger:
    case etBoolean: return AsInteger();
    default: CannotRead("Float");
  }
}

// A date loses its time of day, so 45000.75 gives 45000. A float is refused by this default and
// not silently cut.
Integer TExpression::AsInteger() {
  switch (ExprType()) {
    case etDate: return ToInteger(std::trunc(AsDate()));
    case etBoolean: return AsBoolean() ? 1 : 0;
    default: CannotRead("integer");
  }
}

bool TExpression::AsBoolean() { CannotRead("boolean"); }

// ---------------------------------------------------------------------------
// Literals

IMPLEMENT_CLASS(TStringLiteral, p) {}
TDateTime TStringLiteral::AsDate() { return StrToDateTime(FValue); }

IMPLEMENT_CLASS(TFloatLiteral, p) {}
String TFloatLiteral::AsString() { return FloatToStr(FValue); }

IMPLEMENT_CLASS(TIntegerLiteral, p) {}
String TIntegerLiteral::AsString() { return FloatToStr(FValue); }

IMPLEMENT_CLASS(TBooleanLiteral, p) {}

// ---------------------------------------------------------------------------
// Operators

IMPLEMENT_CLASS(TUnaryOp, p) {}

// Takes over the operand and keeps its type. Whether the operator suits that type is checked in
// ExprType, so an unfit pair fails when the type is first asked for and not here.
TUnaryOp::TUnaryOp(TOperator Op, TExpressionPtr Operand) : FOperator(Op), FOperand(std::move(Operand)) {
  if (Op != opNot && Op != opPlus && Op != opMinus) Fail(Format("%s is not simple unary operator", {OperatorName(Op)}));
  FOperandType = FOperand->ExprType();
  FDepth = FOperand->Depth() + 1;
}

TExprType TUnaryOp::ExprType() { return ResultType(FOperandType, FOperator); }

double TUnaryOp::AsFloat() {
  switch (FOperator) {
    case opPlus: return FOperand->AsFloat();
    case opMinus: return -FOperand->AsFloat();
    default: return TExpression::AsFloat();
  }
}

Integer TUnaryOp::AsInteger() {
  switch (FOperator) {
    case opPlus: return FOperand->AsInteger();
    case opMinus: return Negate(FOperand->AsInteger());
    default:
      // NOT on an integer flips its bits, so NOT 5 is -6.
      if (FOperandType == etInteger) return ~FOperand->AsInteger();
      if (FOperandType == etBoolean) return AsBoolean() ? 1 : 0;
      InternalError(6);
  }
}

bool TUnaryOp::AsBoolean() {
  if (FOperator == opNot) return !FOperand->AsBoolean();
  CannotRead("boolean");
}

IMPLEMENT_CLASS(TBinaryOp, p) {}

TBinaryOp::TBinaryOp(TOperator Op, TExpressionPtr Left, TExpressionPtr Right)
    : FOperator(Op), FLeft(std::move(Left)), FRight(std::move(Right)) {
  // Relies on the simple binary operators lying together between opMult and opXor in the enum.
  if (Op < opMult || Op > opXor) Fail(Format("%s is not a simple binary operator", {OperatorName(Op)}));
  // The lower type in the enum wins: an integer with a float works in float, and a string with an
  // integer in string, so 'a' + 1 gives 'a1'.
  FOperandType = std::min(FLeft->ExprType(), FRight->ExprType());
  FDepth = std::max(FLeft->Depth(), FRight->Depth()) + 1;
}

TExprType TBinaryOp::ExprType() { return ResultType(FOperandType, FOperator); }

TDateTime TBinaryOp::AsDate() {
  switch (ExprType()) {
    case etDate:
      // A number read as a date counts days, so a date plus 1 is the same time on the next day.
      if (FOperator == opPlus) return Checked(FLeft->AsDate() + FRight->AsDate());
      if (FOperator == opMinus) return Checked(FLeft->AsDate() - FRight->AsDate());
      InternalError(14);
    case etString: return StrToDateTime(AsString());
    case etFloat: return AsFloat();
    case etInteger: return AsInteger();
    default: return AsBoolean() ? 1 : 0;
  }
}

String TBinaryOp::AsString() {
  switch (ExprType()) {
    case etDate: return DateText(AsDate());
    case etString:
      if (FOperator == opPlus) return FLeft->AsString() + FRight->AsString();
      InternalError(10);
    case etFloat: return FloatToStr(AsFloat());
    case etInteger: return IntToStr(AsInteger());
    default: return AsBoolean() ? "TRUE" : "FALSE";
  }
}

double TBinaryOp::AsFloat() {
  switch (ExprType()) {
    case etDate: return AsDate();
    case etFloat: {
      double L = FLeft->AsFloat(), R = FRight->AsFloat();
      switch (FOperator) {
        case opMult: return Checked(L * R);
        case opDivide: return Divide(L, R);
        case opPlus: return Checked(L + R);
        case opMinus: return Checked(L - R);
        default: InternalError(11);
      }
    }
    case etInteger: return AsInteger();
    case etBoolean: return AsBoolean() ? 1 : 0;
    default: return 0;
  }
}

Integer TBinaryOp::AsInteger() {
  switch (ExprType()) {
    case etInteger: {
      Integer L = FLeft->AsInteger(), R = FRight->AsInteger();
      // The unsigned copies let addition, multiplication and shifts wrap around, where signed
      // overflow would be undefined in C++.
      std::uint32_t A = std::uint32_t(L), B = std::uint32_t(R);
      switch (FOperator) {
        case opMult: return Wrap(A * B);
        case opDiv:
          if (R == 0) throw EDivByZero("Division by zero");
          // -2147483648 / -1 does not fit in 32 bits and would fault in the processor's division,
          // so -1 is handled by Negate; the remainder below is 0 for the same divisor.
          return R == -1 ? Negate(L) : L / R;
        case opMod:
          if (R == 0) throw EDivByZero("Division by zero");
          return R == -1 ? 0 : L % R;
        case opAnd: return Wrap(A & B);
        case opOr: return Wrap(A | B);
        case opXor: return Wrap(A ^ B);
        // The shift count is taken modulo 32, so 1 SHL 33 is 2. SHR fills with zeros, so -1 SHR 28
        // is 15.
        case opShl: return Wrap(A << (B & 31));
        case opShr: return Wrap(A >> (B & 31));
        case opPlus: return Wrap(A + B);
        case opMinus: return Wrap(A - B);
        default: InternalError(12);
      }
    }
    case etBoolean: return AsBoolean() ? 1 : 0;
    default: return 0;
  }
}

bool TBinaryOp::AsBoolean() {
  switch (FOperator) {
    // The right side is evaluated only if the left does not settle the result: (X <> 0) AND (10
    // DIV X > 2) does not divide when X is 0. XOR needs both sides.
    case opAnd: return FLeft->AsBoolean() && FRight->AsBoolean();
    case opOr: return FLeft->AsBoolean() || FRight->AsBoolean();
    case opXor: {
      bool L = FLeft->AsBoolean();
      return L != FRight->AsBoolean();
    }
    default: InternalError(13);
  }
}

IMPLEMENT_CLASS(TRelationalOp, p) {}

TRelationalOp::TRelationalOp(TOperator Op, TExpressionPtr Left, TExpressionPtr Right)
    : FOperator(Op), FLeft(std::move(Left)), FRight(std::move(Right)) {
  if (Op < opEq) Fail(Format("%s is not relational operator", {OperatorName(Op)}));
  FDepth = std::max(FLeft->Depth(), FRight->Depth()) + 1;
}

bool TRelationalOp::AsBoolean() {
  // Both sides are read in the lower of the two types. A string against an integer is therefore
  // compared as text, so '10' < 9 holds, while a string against a date is converted to a date.
  switch (std::min(FLeft->ExprType(), FRight->ExprType())) {
    case etDate: {
      // The left value goes into a variable first, because C++ does not fix the order in which
      // call arguments are evaluated.
      TDateTime L = FLeft->AsDate();
      return Compare(FOperator, Order(L, FRight->AsDate()));
    }
    case etFloat: {
      double L = FLeft->AsFloat();
      return Compare(FOperator, Order(L, FRight->AsFloat()));
    }
    case etInteger: {
      Integer L = FLeft->AsInteger();
      return Compare(FOperator, Order(L, FRight->AsInteger()));
    }
    case etString: {
      String A = FLeft->AsString(), B = FRight->AsString();
      // Folding both sides here covers the wildcard match as well as the ordering below.
      if (CaseInsensitive) {
        A = AnsiUpperCase(A);
        B = AnsiUpperCase(B);
      }
      if (FOperator == opEq || FOperator == opNEQ) {
        // The right operand is the pattern: NAME = 'SM*' finds names starting with SM, whereas a
        // star in the left operand is an ordinary character. The ordering operators do not know
        // wildcards.
        bool Equal = PartialCompare ? MatchWildcard(B, A) : A == B;
        return Equal == (FOperator == opEq);
      }
      // std::string compares its bytes unsigned.
      return Compare(FOperator, A.compare(B));
    }
    case etBoolean:
      // Only equality has a meaning for booleans. The check runs on evaluation, since the
      // constructor accepts any comparison operator.
      if (FOperator != opEq && FOperator != opNEQ)
        Fail(Format("cannot apply %s to boolean operands", {OperatorName(FOperator)}));
      bool L = FLeft->AsBoolean();
      return Compare(FOperator, L == FRight->AsBoolean() ? 0 : 1);
  }
  return false;
}

// ---------------------------------------------------------------------------
// Functions

IMPLEMENT_CLASS(TParameterList, p) {}

// The list owns its parameters and deletes them with itself.
TParameterList::~TParameterList() {
  for (Integer I = Count() - 1; I >= 0; I--) delete Param(I);
}

void TParameterList::Add(TExpressionPtr Param) {
  // Ownership is given up only after the list has taken the pointer, so an exception from
  // TList::Add does not leak the node.
  TList::Add(Param.get());
  Param.release();
}

Integer TParameterList::Depth() const {
  Integer Result = 0;
  for (Integer I = 0; I < Count(); I++) Result = std::max(Result, Param(I)->Depth());
  return Result;
}

IMPLEMENT_CLASS(TFunction, p) {}

TFunction::TFunction(TParameterListPtr Params) : FParams(std::move(Params)) {
  // The list is null for a name written without parentheses, such as PI; it then counts as depth
  // 0.
  FDepth = (FParams ? FParams->Depth() : 0) + 1;
}

void TFunction::InvalidParameter() const { Fail(Format("Invalid parameter to %s", {FunctionName()})); }

void TFunction::CheckCount(Integer Count) const {
  if (ParamCount() != Count) InvalidParameter();
}

// Reads the parameter at Index, so CheckCount has to run first.
void TFunction::CheckType(Integer Index, std::initializer_list<TExprType> Types) const {
  TExprType Type = Param(Index)->ExprType();
  if (std::find(Types.begin(), Types.end(), Type) == Types.end()) InvalidParameter();
}

namespace {
// CreateFunction casts the index of a name to TExprType, so the order must follow that enum.
const char* const CastNames[] = {"DATE", "STRING", "FLOAT", "INTEGER", "BOOLEAN"};
// The enum values fnTrunc to fnPower, and fnUpper to fnLength for the names after these, are the
// indexes into the tables. A new function goes to the same place in both.
const char* const MathNames[] = {"TRUNC", "ROUND", "ABS", "ARCTAN", "COS",  "EXP",  "FRAC",
                                 "INT",   "LN",    "PI",  "SIN",    "SQR",  "SQRT", "POWER"};
const char* const StringNames[] = {"UPPER", "LOWER", "COPY", "POS", "LENGTH"};
enum { fnTrunc, fnRound, fnAbs, fnArcTan, fnCos, fnExp, fnFrac, fnInt, fnLn, fnPi, fnSin, fnSqr, fnSqrt, fnPower };
enum { fnUpper, fnLower, fnCopy, fnPos, fnLength };
// Booleans pass as numbers and are read as 1 or 0; strings and dates are refused.
constexpr std::initializer_list<TExprType> NumberLike = {etFloat, etInteger, etBoolean};
constexpr std::initializer_list<TExprType> NotDate = {etString, etFloat, etInteger, etBoolean};

// The comparison is exact, which works because ReadIdentifier delivers names in upper case. The
// array reference lets the compiler supply the length.
template <std::size_t N>
Integer IndexOfName(const char* const (&Names)[N], const String& Name) {
  for (std::size_t I = 0; I < N; I++)
    if (Name == Names[I]) return Integer(I);
  return -1;
}

// Faults before calling log, so that LN and POWER report a negative or zero argument in the same
// way.
double Logarithm(double X) {
  if (X < 0 || std::isnan(X)) throw EInvalidOp("Invalid floating point operation");
  if (X == 0) throw EZeroDivide("Floating point division by zero");
  return std::log(X);
}
}  // namespace

IMPLEMENT_CLASS(TTypeCast, p) {}

String TTypeCast::FunctionName() const { return CastNames[FTarget]; }

TExpression* TTypeCast::Argument() const {
  if (ParamCount() == 0) InvalidParameter();
  return Param(0);
}

IMPLEMENT_CLASS(TMathExpression, p) {}

String TMathExpression::FunctionName() const { return MathNames[FNumber]; }

// TRUNC and ROUND give integers and the others floats, ABS included, so ABS(X) = 3 is compared in
// float even for an integer X.
TExprType TMathExpression::ExprType() { return FNumber == fnTrunc || FNumber == fnRound ? etInteger : etFloat; }

void TMathExpression::CheckArguments() const {
  // PI takes no argument, and whatever is written in its parentheses is not looked at.
  if (FNumber == fnPi) return;
  Integer Count = FNumber == fnPower ? 2 : 1;
  CheckCount(Count);
  for (Integer I = 0; I < Count; I++) CheckType(I, NumberLike);
}

double TMathExpression::AsFloat() {
  // Goes through AsInteger so that the 32-bit range check also applies when the result is read as
  // a float.
  if (FNumber == fnTrunc || FNumber == fnRound) return AsInteger();
  CheckArguments();
  if (FNumber == fnPi) return 3.141592653589793;
  double X = Param(0)->AsFloat();
  switch (FNumber) {
    case fnAbs: return std::fabs(X);
    case fnArcTan: return std::atan(X);
    case fnCos: return Checked(std::cos(X));
    // EXP(1000) exceeds the float range, and Checked turns the resulting infinity into an overflow
    // fault.
    case fnExp: return Checked(std::exp(X));
    case fnFrac: return X - std::trunc(X);
    case fnInt: return std::trunc(X);
    case fnLn: return Logarithm(X);
    case fnSin: return Checked(std::sin(X));
    case fnSqr: return Checked(X * X);
    case fnSqrt:
      if (X < 0) throw EInvalidOp("Invalid floating point operation");
      return std::sqrt(X);
    default: {
      double Exponent = Param(1)->AsFloat();
      // Called just for its faults: the power is computed through the logarithm, so a negative or
      // zero base is refused whatever the exponent. POWER(2, 10) passes and gives 1024.
      Logarithm(X);
      // In extended precision, so that whole powers come out whole.
      return Checked(double(std::exp(static_cast<long double>(Exponent) * std::log(static_cast<long double>(X)))));
    }
  }
}

Integer TMathExpression::AsInteger() {
  switch (FNumber) {
    case fnTrunc: CheckArguments(); return ToInteger(std::trunc(Param(0)->AsFloat()));
    // Checked runs first, so an infinity or NaN faults before it reaches Round.
    case fnRound: CheckArguments(); return ToInteger(double(Round(Checked(Param(0)->AsFloat()))));
    case fnAbs: {
      CheckArguments();
      Integer V = Param(0)->AsInteger();
      return V < 0 ? Negate(V) : V;
    }
    default: CannotRead("integer");
  }
}

IMPLEMENT_CLASS(TStringExpression, p) {}

String TStringExpression::FunctionName() const { return StringNames[FNumber]; }

TExprType TStringExpression::ExprType() { return FNumber == fnPos || FNumber == fnLength ? etInteger : etString; }

// Runs before the parameters are read, since nothing was checked when the node was built. Dates
// are refused as text arguments, while numbers and booleans are read as strings.
void TStringExpression::CheckArguments() const {
  switch (FNumber) {
    case fnCopy:
      CheckCount(3);
      CheckType(0, NotDate);
      CheckType(1, {etInteger, etBoolean});
      CheckType(2, {etInteger, etBoolean});
      break;
    case fnPos:
      CheckCount(2);
      CheckType(0, NotDate);
      CheckType(1, NotDate);
      break;
    default:
      CheckCount(1);
      CheckType(0, NotDate);
  }
}

String TStringExpression::AsString() {
  if (ExprType() == etInteger) return IntToStr(AsInteger());
  CheckArguments();
  String S = Param(0)->AsString();
  switch (FNumber) {
    case fnUpper: return UpperCase(S);
    case fnLower: return LowerCase(S);
    default: {
      Integer Start = Param(1)->AsInteger(), Count = Param(2)->AsInteger();
      // Positions count from 1, and a lower start is raised to 1. COPY('ORACLE', 3, 2) gives 'AC';
      // a start past the end gives an empty string, where substr could throw, and a count that
      // runs past the end is cut.
      if (Start < 1) Start = 1;
      if (Count <= 0 || std::size_t(Start) > S.size()) return String();
      return S.substr(std::size_t(Start) - 1, std::size_t(Count));
    }
  }
}

Integer TStringExpression::AsInteger() {
  if (FNumber != fnPos && FNumber != fnLength) return TExpression::AsInteger();
  CheckArguments();
  String S = Param(0)->AsString();
  if (FNumber == fnLength) return Integer(std::min<std::size_t>(S.size(), 2147483647));
  String Within = Param(1)->AsString();
  // POS counts from 1 and gives 0 for not found, so POS('B', 'ABC') is 2. An empty search text is
  // handled apart, because find would report it at the start.
  std::size_t At = S.empty() ? String::npos : Within.find(S);
  return At == String::npos ? 0 : Integer(At) + 1;
}

IMPLEMENT_CLASS(TConditional, p) {}

// Evaluates the condition and hands back one branch, so the other is not evaluated by this call.
TExpression* TConditional::Chosen() {
  if (ParamCount() != 3 || Param(0)->ExprType() != etBoolean) Fail("Invalid parameters to If");
  return Param(0)->AsBoolean() ? Param(1) : Param(2);
}

// Params is moved from only when a name matches. On a null result the caller still owns the list,
// and Factor passes it on to the column factory.
TFunction* CreateFunction(const String& Name, TParameterListPtr& Params) {
  if (Name == "IF") return new TConditional(std::move(Params));
  if (Integer I = IndexOfName(CastNames, Name); I >= 0) return new TTypeCast(std::move(Params), TExprType(I));
  if (Integer I = IndexOfName(MathNames, Name); I >= 0) return new TMathExpression(std::move(Params), I);
  if (Integer I = IndexOfName(StringNames, Name); I >= 0) return new TStringExpression(std::move(Params), I);
  return nullptr;
}

// ---------------------------------------------------------------------------
// Wildcards

bool MatchWildcard(const String& Pattern, const String& Text) {
  // Row p of the table holds, for every text position t (0 .. n), whether
  // the pattern from p matches the text from t. Rows are made from the
  // pattern's end backwards; a star before more pattern matches when the
  // rest matches some suffix that still has a character, which a running OR
  // from the text's end gives in one pass.
  const std::size_t N = Text.size();
  // Texts up to this length use the stack, so a filter run over many rows avoids an allocation per
  // comparison. Both rows have one entry more than the text has characters, for the position after
  // the last.
  constexpr std::size_t SmallText = 128;
  bool Small[2][SmallText + 1];
  std::unique_ptr<bool[]> Large;
  bool* Next = Small[0];
  bool* Row = Small[1];
  if (N > SmallText) {
    Large.reset(new bool[2 * (N + 1)]);
    Next = Large.get();
    Row = Next + (N + 1);
  }
  // The row for the empty pattern, which matches only where the text has ended.
  for (std::size_t T = 0; T <= N; T++) Next[T] = T == N;
  for (std::size_t P = Pattern.size(); P-- > 0;) {
    char C = Pattern[P];
    if (C == '*') {
      // A star at the end of the pattern matches any rest, the empty one included.
      if (P + 1 == Pattern.size()) {
        std::fill(Row, Row + N + 1, true);
      } else {
        Row[N] = false;
        // For S*H on SMITH, the row for H is true at position 4 only; the star carries that down
        // to positions 0 to 4, and S then matches at 0 because position 1 is true.
        for (std::size_t T = N; T-- > 0;) Row[T] = Row[T + 1] || Next[T];
      }
    } else {
      Row[N] = false;
      // A question mark takes exactly one character, so the position after the text's last
      // character cannot match.
      for (std::size_t T = 0; T < N; T++) Row[T] = (C == '?' || C == Text[T]) && Next[T + 1];
    }
    // After the swap Next holds the row just made, which is also why the result is read from Next.
    std::swap(Row, Next);
  }
  return Next[0];
}

// ---------------------------------------------------------------------------
// Parser

namespace {

constexpr Integer EndOfText = -1;

enum TIdentKind { ikOperator, ikBoolean, ikPlain };

struct TIdentifier {
  String Name;
  TIdentKind Kind = ikPlain;
  TOperator Op = opNot;
  bool Value = false;
};

// Other characters end an identifier, so a column such as EMP# has to be written in brackets.
bool IsLetter(Integer C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; }
bool IsDigit(Integer C) { return C >= '0' && C <= '9'; }
bool IsRelational(Integer C) { return C == '<' || C == '=' || C == '>'; }

// Recursive descent with one method per level, from loosest to tightest: Expression for a single
// comparison, SimpleExpression for + - OR XOR, Term for * / DIV MOD AND SHL SHR, and Factor for
// signs, NOT and operands. AND binds tighter than =, so conditions need parentheses: (A = 1) AND
// (B = 2) parses, whereas A = 1 AND B = 2 ends in a syntax error at the second comparison.
class TFilterParser {
public:
  TFilterParser(const String& Text, const TColumnFactory& Factory) : FText(Text), FFactory(Factory) {}

  // Blank text gives a null tree. Expression also stops at a closing parenthesis or comma, which
  // at this outermost level belongs to nothing and is refused.
  TExpressionPtr Parse() {
    TExpressionPtr Result = Expression();
    if (!AtEnd()) Fail(Format("%s not appropriate", {String(1, FText[FPos])}));
    return Result;
  }

private:
  bool AtEnd() const { return FPos >= FText.size(); }
  // The cast to unsigned char keeps bytes above 127 positive, so that none of them is mistaken for
  // EndOfText.
  Integer Ch() const { return AtEnd() ? EndOfText : Integer(static_cast<unsigned char>(FText[FPos])); }
  bool EndOfFactor() const { return AtEnd() || FText[FPos] == ')' || FText[FPos] == ','; }
  void SkipBlanks() {
    while (!AtEnd() && Ch() >= 1 && Ch() <= 32) FPos++;
  }

  template <class T, class... A>
  static TExpressionPtr Make(A&&... Args) {
    TExpressionPtr Node(new T(std::forward<A>(Args)...));
    // A chain such as 1 + 1 + 1 deepens the tree by one per operator without nesting the parser,
    // so the count in Factor would not catch it.
    if (Node->Depth() > MaxDepth) Fail("Expression too deeply nested");
    return Node;
  }

  TIdentifier ReadIdentifier() {
    TIdentifier Result;
    std::size_t Start = FPos;
    while (IsLetter(Ch()) || IsDigit(Ch())) FPos++;
    // Keywords and functions thereby work in any case, and a column name without brackets reaches
    // the factory in upper case.
    Result.Name = UpperCase(FText.substr(Start, FPos - Start));
    for (Integer Op = opNot; Op <= opXor; Op++)
      if (Result.Name == OperatorKeywords[Op]) {
        Result.Kind = ikOperator;
        Result.Op = TOperator(Op);
        return Result;
      }
    if (Result.Name == "TRUE" || Result.Name == "FALSE") {
      Result.Kind = ikBoolean;
      Result.Value = Result.Name == "TRUE";
    }
    return Result;
  }

  // An identifier in operator position: the level's own operators are
  // taken; another operator ends the level (the position goes back to it).
  bool OperatorIdentifier(std::initializer_list<TOperator> Own, TOperator& Op) {
    std::size_t Start = FPos;
    TIdentifier Ident = ReadIdentifier();
    if (Ident.Kind == ikBoolean) Fail("Boolean literal not allowed here");
    if (Ident.Kind == ikPlain) Fail(Format("Identifier %s not allowed here", {Ident.Name}));
    if (std::find(Own.begin(), Own.end(), Ident.Op) != Own.end()) {
      Op = Ident.Op;
      return true;
    }
    FPos = Start;
    return false;
  }

  TExpressionPtr Expression() {
    SkipBlanks();
    // The caller decides what an empty expression means: Parse passes it on, while parentheses and
    // parameter lists refuse it.
    if (EndOfFactor()) return nullptr;
    TExpressionPtr Result = SimpleExpression();
    SkipBlanks();
    if (IsRelational(Ch())) {
      String Text(1, FText[FPos++]);
      // Two comparison characters in a row are taken as one operator, so a pair missing from the
      // table, such as =<, is refused just below.
      if (IsRelational(Ch())) Text += FText[FPos++];
      Integer Op = opEq;
      while (Op <= opGTE && Text != OperatorKeywords[Op]) Op++;
      if (Op > opGTE) Fail(Format("%s not a valid operator", {Text}));
      TExpressionPtr Right = SimpleExpression();
      Result = Make<TRelationalOp>(TOperator(Op), std::move(Result), std::move(Right));
      SkipBlanks();
    }
    if (!EndOfFactor()) {
      // Only a second comparison or a NOT can be left here.
      if (IsLetter(Ch())) {
        TIdentifier Ident = ReadIdentifier();
        if (Ident.Kind == ikOperator) Fail(Format("%s not allowed here", {OperatorName(Ident.Op)}));
      }
      Fail("Syntax error");
    }
    return Result;
  }

  // Adds each further term on top of the tree so far, which makes operators of one level group
  // from the left: 10 - 4 - 3 is (10 - 4) - 3, or 3.
  TExpressionPtr SimpleExpression() {
    TExpressionPtr Result = Term();
    for (;;) {
      SkipBlanks();
      if (EndOfFactor()) return Result;
      Integer C = Ch();
      TOperator Op;
      if (C == '+' || C == '-') {
        Op = C == '+' ? opPlus : opMinus;
        FPos++;
      } else if (!IsLetter(C) || !OperatorIdentifier({opOr, opXor}, Op)) {
        return Result;
      }
      TExpressionPtr Right = Term();
      Result = Make<TBinaryOp>(Op, std::move(Result), std::move(Right));
    }
  }

  TExpressionPtr Term() {
    TExpressionPtr Result = Factor();
    for (;;) {
      SkipBlanks();
      if (EndOfFactor()) return Result;
      Integer C = Ch();
      TOperator Op;
      if (C == '*' || C == '/') {
        Op = C == '*' ? opMult : opDivide;
        FPos++;
      } else if (C == '+' || C == '-' || IsRelational(C)) {
        return Result;
      } else if (IsLetter(C)) {
        // For OR and XOR the position goes back to the word and the level ends; SimpleExpression
        // then reads the same word again as its own operator.
        if (!OperatorIdentifier({opDiv, opMod, opAnd, opShl, opShr}, Op)) return Result;
      } else {
        Fail(Format("char %s in input stream", {String(1, FText[FPos])}));
      }
      TExpressionPtr Right = Factor();
      Result = Make<TBinaryOp>(Op, std::move(Result), std::move(Right));
    }
  }

  // Signs and NOT apply to the next factor alone, so NOT A AND B means (NOT A) AND B.
  TExpressionPtr Factor() {
    // Parentheses, signs, NOT and parameters all recurse through Factor, so counting here bounds
    // the parser's own use of the stack. The destructor lowers the count on each way out.
    struct TNesting {
      explicit TNesting(Integer& Level) : FLevel(Level) {
        if (++FLevel > MaxDepth) Fail("Expression too deeply nested");
      }
      ~TNesting() { FLevel--; }
      Integer& FLevel;
    } Nesting(FNesting);

    SkipBlanks();
    if (EndOfFactor()) Fail("Unexpected end of factor");
    Integer C = Ch();
    if (C == '+' || C == '-') {
      FPos++;
      return Make<TUnaryOp>(C == '+' ? opPlus : opMinus, Factor());
    }
    // A bracketed name keeps its case, may contain blanks, and goes to the column factory without
    // a look at keywords or functions.
    if (C == '[') return Column(ReadDelimited(']', "Unterminated fieldname", "Fieldname too long"), nullptr);
    if (C == '\'') return Make<TStringLiteral>(ReadDelimited('\'', "Unterminated string", "String too long"));
    if (IsDigit(C)) return Number();
    if (C == '(') {
      FPos++;
      TExpressionPtr Result = Expression();
      if (!Result) Fail("invalid sub-expression");
      if (Ch() != ')') Fail(" ) expected");
      FPos++;
      return Result;
    }
    if (IsLetter(C)) {
      TIdentifier Ident = ReadIdentifier();
      if (Ident.Kind == ikOperator) {
        if (Ident.Op != opNot) Fail(Format("%s not allowed here", {OperatorName(Ident.Op)}));
        return Make<TUnaryOp>(opNot, Factor());
      }
      if (Ident.Kind == ikBoolean) return Make<TBooleanLiteral>(Ident.Value);
      SkipBlanks();
      TParameterListPtr Params;
      // The parameters are read before it is known whether the name is a function. Function names
      // win over columns, so a column called LENGTH has to be written [LENGTH].
      if (Ch() == '(') Params = Arguments(Ident.Name);
      if (TFunction* Function = CreateFunction(Ident.Name, Params)) {
        TExpressionPtr Result(Function);
        // CreateFunction does not go through Make, so the depth test is repeated here.
        if (Result->Depth() > MaxDepth) Fail("Expression too deeply nested");
        return Result;
      }
      return Column(Ident.Name, std::move(Params));
    }
    Fail("Syntax error");
  }

  TExpressionPtr Column(const String& Name, TParameterListPtr Params) {
    TExpressionPtr Result;
    // The factory returns a node that the parser owns from here on. A missing factory and a null
    // result both count as an unknown identifier.
    if (FFactory) Result.reset(FFactory(Name, std::move(Params)));
    if (!Result) Fail(Format("Unknown Identifier %s", {Name}));
    return Result;
  }

  // "(" expression { "," expression } ")"; "()" is a call without arguments.
  TParameterListPtr Arguments(const String& Name) {
    FPos++;
    auto Result = std::make_unique<TParameterList>();
    SkipBlanks();
    if (Ch() == ')') {
      FPos++;
      return Result;
    }
    for (;;) {
      TExpressionPtr Param = Expression();
      // Catches a gap in the list, such as the one after the comma in F(1,).
      if (!Param) Fail(Format("Invalid parameter to %s", {Name}));
      Result->Add(std::move(Param));
      if (Ch() == ',') {
        FPos++;
      } else if (Ch() == ')') {
        FPos++;
        return Result;
      } else {
        Fail("Incorrectly formed parameters");
      }
    }
  }

  // A quoted string (doubled quotes stand for one) or a bracketed name.
  String ReadDelimited(char Close, const char* Unterminated, const char* TooLong) {
    FPos++;
    String Result;
    for (;;) {
      if (AtEnd()) Fail(Unterminated);
      char C = FText[FPos++];
      if (C == Close) {
        // 'it''s' gives it's. Brackets have no such doubling, so a name cannot contain a closing
        // bracket.
        if (Close != '\'' || Ch() != '\'') break;
        FPos++;
      }
      // 256 characters are accepted and the next one is refused.
      if (Result.size() == 256) Fail(TooLong);
      Result += C;
    }
    return Result;
  }

  TExpressionPtr Number() {
    // The fraction mark follows the platform's DecimalSeparator setting, so filter text depends on
    // it.
    const char Separator = DecimalSeparator;
    String Text;
    bool Fraction = false, Exponent = false;
    for (;;) {
      Integer C = Ch();
      if (IsDigit(C)) {
        Text += char(C);
      } else if (C == Separator) {
        if (Fraction || Exponent) Fail("Bad numeric format");
        Fraction = true;
        Text += char(C);
      } else if (C == 'e' || C == 'E') {
        if (Exponent) Fail("Bad numeric format");
        Exponent = true;
        Text += char(C);
        FPos++;
        // Only a minus may follow the E: 1E-5 is accepted and 1E+5 is refused by the digit test.
        if (Ch() == '-') {
          Text += '-';
          FPos++;
        }
        if (!IsDigit(Ch())) Fail("Bad numeric format");
        continue;
      } else {
        break;
      }
      FPos++;
    }
    if (Text.size() > 28) Fail("Bad numeric format");
    if (!Fraction && !Exponent) {
      // Without leading zeros the length shows the size, and ten digits can be compared as text.
      // 2147483647 still becomes an integer literal, while 2147483648 falls through to a float.
      std::size_t First = Text.find_first_not_of('0');
      String Digits = First == String::npos ? "0" : Text.substr(First);
      if (Digits.size() < 10 || (Digits.size() == 10 && Digits <= "2147483647"))
        return Make<TIntegerLiteral>(Integer(std::stol(Digits)));
    }
    Extended Value;
    // A number past the float range is no number either.
    if (!TryStrToFloat(Text, Value)) Fail("Bad numeric format");
    return Make<TFloatLiteral>(Value);
  }

  // Both are references, so the text and the factory must outlive the parser.
  const String& FText;
  const TColumnFactory& FFactory;
  std::size_t FPos = 0;
  Integer FNesting = 0;
};

// Sets the options that the nodes built on this thread copy, for the life of
// one compilation.
class TCompileOptions {
public:
  // Keeps the previous options and puts them back in the destructor, so an exception, or a
  // compilation started within another, leaves the outer settings as they were.
  explicit TCompileOptions(TFilterOptions Options)
      : FCaseInsensitive(CompileCaseInsensitive), FPartialCompare(CompilePartialCompare) {
    CompileCaseInsensitive = Options.Contains(foCaseInsensitive);
    // Wildcards in comparisons are on unless the option turns them off.
    CompilePartialCompare = !Options.Contains(foNoPartialCompare);
  }
  ~TCompileOptions() {
    CompileCaseInsensitive = FCaseInsensitive;
    CompilePartialCompare = FPartialCompare;
  }

private:
  bool FCaseInsensitive, FPartialCompare;
};

}  // namespace

TExpressionPtr ParseExpression(const String& Text, TFilterOptions Options, const TColumnFactory& Factory) {
  // Has to live until Parse returns, because each node copies the options in its constructor.
  TCompileOptions Set(Options);
  return TFilterParser(Text, Factory).Parse();
}

// ---------------------------------------------------------------------------
// The datasets' filter compiler

namespace {

TOracleFilterTest CompileDataSetFilter(TOracleDataSet* DataSet, const String& Text, TFilterOptions Options) {
  auto Factory = [DataSet](const String& Name, TParameterListPtr) -> TExpression* {
    return new TColumnExpression(DataSet, Name);
  };
  // Shared ownership lets copies of the returned test use one tree, which is freed with the last
  // of them.
  std::shared_ptr<TExpression> Root(ParseExpression(Text, Options, Factory));
  // A blank filter has no tree and accepts every row.
  return [Root] { return Root ? Root->AsBoolean() : true; };
}

}  // namespace

// Gives access to the compiler through a variable, since the function itself is local to this
// source.
TOracleFilterCompiler OracleFilterCompiler = CompileDataSetFilter;
