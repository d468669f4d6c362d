// Filter expressions: the typed tree a dataset's Filter text compiles into,
// its parser, and the "*"/"?" matcher that the record search shares.
//
// Every node reads its value in any of the five types through the readers
// AsDate ... AsBoolean; a reader the node's type cannot serve raises
// EExpression. Operator nodes check the types of their operands whenever
// their own type is asked (while an enclosing operator is built, and at
// evaluation for comparisons and functions). Trees are immutable; freeing the
// root frees the whole tree.
#pragma once

#include "platform/Classes.h"
#include "platform/DB.h"
#include "platform/SysUtils.h"

#include <functional>
#include <memory>

VELTRANE_EXCEPTION(EExpression, Exception);

// In widening order: a lower value is the wider type.
enum TExprType { etDate, etString, etFloat, etInteger, etBoolean };

enum TOperator {
  opNot,
  opMult,
  opDivide,
  opDiv,
  opMod,
  opAnd,
  opShl,
  opShr,
  opPlus,
  opMinus,
  opOr,
  opXor,
  opEq,
  opNEQ,
  opLT,
  opGT,
  opLTE,
  opGTE
};

// "Date", "String", ... as messages show a type.
String ExprTypeName(TExprType Type);
// "opNot", "opMult", ... as messages show an operator.
String OperatorName(TOperator Op);

class TExpression : public TObject {
  DECLARE_CLASS(TExpression, TObject)
  // Copies the compile options in force on this thread (see ParseExpression).
  TExpression();

  virtual TDateTime AsDate();
  virtual String AsString();
  virtual double AsFloat();
  virtual Integer AsInteger();
  virtual bool AsBoolean();
  virtual TExprType ExprType() = 0;

  // String comparisons ignore case; string equality uses wildcards.
  const bool CaseInsensitive;
  const bool PartialCompare;
  // Levels of nodes from here down; the parser refuses trees too deep to
  // evaluate on the stack.
  Integer Depth() const { return FDepth; }

protected:
  [[noreturn]] void CannotRead(const char* As);
  Integer FDepth = 1;
};

using TExpressionPtr = std::unique_ptr<TExpression>;

class TStringLiteral : public TExpression {
  DECLARE_CLASS(TStringLiteral, TExpression)
  explicit TStringLiteral(const String& Value) : FValue(Value) {}
  TDateTime AsDate() override;
  String AsString() override { return FValue; }
  TExprType ExprType() override { return etString; }

private:
  String FValue;
};

class TFloatLiteral : public TExpression {
  DECLARE_CLASS(TFloatLiteral, TExpression)
  explicit TFloatLiteral(double Value) : FValue(Value) {}
  TDateTime AsDate() override { return FValue; }
  String AsString() override;
  double AsFloat() override { return FValue; }
  TExprType ExprType() override { return etFloat; }

private:
  double FValue;
};

class TIntegerLiteral : public TExpression {
  DECLARE_CLASS(TIntegerLiteral, TExpression)
  explicit TIntegerLiteral(Integer Value) : FValue(Value) {}
  TDateTime AsDate() override { return FValue; }
  String AsString() override;
  double AsFloat() override { return FValue; }
  Integer AsInteger() override { return FValue; }
  TExprType ExprType() override { return etInteger; }

private:
  Integer FValue;
};

class TBooleanLiteral : public TExpression {
  DECLARE_CLASS(TBooleanLiteral, TExpression)
  explicit TBooleanLiteral(bool Value) : FValue(Value) {}
  TDateTime AsDate() override { return AsFloat(); }
  String AsString() override { return FValue ? "TRUE" : "FALSE"; }
  double AsFloat() override { return AsInteger(); }
  Integer AsInteger() override { return FValue ? 1 : 0; }
  bool AsBoolean() override { return FValue; }
  TExprType ExprType() override { return etBoolean; }

private:
  bool FValue;
};

// NOT, + or - of one operand.
class TUnaryOp : public TExpression {
  DECLARE_CLASS(TUnaryOp, TExpression)
  // Any other operator: "%s is not simple unary operator". Asks the
  // operand's type.
  TUnaryOp(TOperator Op, TExpressionPtr Operand);
  double AsFloat() override;
  Integer AsInteger() override;
  bool AsBoolean() override;
  TExprType ExprType() override;

private:
  TOperator FOperator;
  TExpressionPtr FOperand;
  TExprType FOperandType;
};

// The arithmetic, string, bitwise and logical operators.
class TBinaryOp : public TExpression {
  DECLARE_CLASS(TBinaryOp, TExpression)
  // Operators * to XOR only, else "%s is not a simple binary operator". The
  // operand type is the wider of the two operands' types, asked here.
  TBinaryOp(TOperator Op, TExpressionPtr Left, TExpressionPtr Right);
  TDateTime AsDate() override;
  String AsString() override;
  double AsFloat() override;
  Integer AsInteger() override;
  bool AsBoolean() override;
  TExprType ExprType() override;

private:
  TOperator FOperator;
  TExpressionPtr FLeft, FRight;
  TExprType FOperandType;
};

// = <> < > <= >=, compared in the wider of the operands' types, which are
// asked at every evaluation.
class TRelationalOp : public TExpression {
  DECLARE_CLASS(TRelationalOp, TExpression)
  // Any other operator: "%s is not relational operator".
  TRelationalOp(TOperator Op, TExpressionPtr Left, TExpressionPtr Right);
  String AsString() override { return AsBoolean() ? "TRUE" : "FALSE"; }
  double AsFloat() override { return AsBoolean() ? 1 : 0; }
  Integer AsInteger() override { return AsBoolean() ? 1 : 0; }
  bool AsBoolean() override;
  TExprType ExprType() override { return etBoolean; }

private:
  TOperator FOperator;
  TExpressionPtr FLeft, FRight;
};

// The arguments of a function; it owns and frees them.
class TParameterList : public TList {
  DECLARE_CLASS(TParameterList, TList)
  TParameterList() = default;
  ~TParameterList() override;
  void Add(TExpressionPtr Param);
  TExpression* Param(Integer Index) const { return static_cast<TExpression*>(Items(Index)); }
  // Levels of the deepest argument.
  Integer Depth() const;
};

using TParameterListPtr = std::unique_ptr<TParameterList>;

// A built-in function; its arguments are checked when it is evaluated.
class TFunction : public TExpression {
  DECLARE_CLASS(TFunction, TExpression)
  // Params may be nil (a name written without parentheses).
  explicit TFunction(TParameterListPtr Params);
  TParameterList* Params() const { return FParams.get(); }
  Integer ParamCount() const { return FParams ? FParams->Count() : 0; }
  TExpression* Param(Integer Index) const { return FParams->Param(Index); }

protected:
  // The name that "Invalid parameter to %s" shows.
  virtual String FunctionName() const = 0;
  [[noreturn]] void InvalidParameter() const;
  // Raises unless there are exactly Count arguments.
  void CheckCount(Integer Count) const;
  // Raises unless argument Index is of one of the given types.
  void CheckType(Integer Index, std::initializer_list<TExprType> Types) const;

private:
  TParameterListPtr FParams;
};

// DATE, STRING, FLOAT, INTEGER, BOOLEAN: the first argument read as the type.
class TTypeCast : public TFunction {
  DECLARE_CLASS(TTypeCast, TFunction)
  TTypeCast(TParameterListPtr Params, TExprType Target) : TFunction(std::move(Params)), FTarget(Target) {}
  TDateTime AsDate() override { return Argument()->AsDate(); }
  String AsString() override { return Argument()->AsString(); }
  double AsFloat() override { return Argument()->AsFloat(); }
  Integer AsInteger() override { return Argument()->AsInteger(); }
  bool AsBoolean() override { return Argument()->AsBoolean(); }
  TExprType ExprType() override { return FTarget; }

protected:
  String FunctionName() const override;

private:
  TExpression* Argument() const;
  TExprType FTarget;
};

// TRUNC ROUND ABS ARCTAN COS EXP FRAC INT LN PI SIN SQR SQRT POWER, numbered
// from 0 in that order.
class TMathExpression : public TFunction {
  DECLARE_CLASS(TMathExpression, TFunction)
  TMathExpression(TParameterListPtr Params, Integer Number) : TFunction(std::move(Params)), FNumber(Number) {}
  double AsFloat() override;
  Integer AsInteger() override;
  TExprType ExprType() override;

protected:
  String FunctionName() const override;

private:
  void CheckArguments() const;
  Integer FNumber;
};

// UPPER LOWER COPY POS LENGTH, numbered from 0 in that order.
class TStringExpression : public TFunction {
  DECLARE_CLASS(TStringExpression, TFunction)
  TStringExpression(TParameterListPtr Params, Integer Number) : TFunction(std::move(Params)), FNumber(Number) {}
  String AsString() override;
  Integer AsInteger() override;
  TExprType ExprType() override;

protected:
  String FunctionName() const override;

private:
  void CheckArguments() const;
  Integer FNumber;
};

// IF(condition, then, else): the branch is chosen at every call, so the type
// follows the condition's current value.
class TConditional : public TFunction {
  DECLARE_CLASS(TConditional, TFunction)
  explicit TConditional(TParameterListPtr Params) : TFunction(std::move(Params)) {}
  TDateTime AsDate() override { return Chosen()->AsDate(); }
  String AsString() override { return Chosen()->AsString(); }
  double AsFloat() override { return Chosen()->AsFloat(); }
  Integer AsInteger() override { return Chosen()->AsInteger(); }
  bool AsBoolean() override { return Chosen()->AsBoolean(); }
  TExprType ExprType() override { return Chosen()->ExprType(); }

protected:
  String FunctionName() const override { return "If"; }

private:
  TExpression* Chosen();
};

// The function named Name (upper case) over Params, which it then owns; nil
// for a name that is no function (Params stay the caller's).
TFunction* CreateFunction(const String& Name, TParameterListPtr& Params);

// "*" matches any run of characters, "?" one; the whole text must match. A
// pattern that ends in two or more stars needs at least one character left
// for them. Costs pattern length x text length at most.
bool MatchWildcard(const String& Pattern, const String& Text);

// Makes the node for an identifier that is neither keyword nor function: the
// name (upper-cased, or as written between brackets) and the argument list,
// nil without parentheses. Nil: the name is unknown.
using TColumnFactory = std::function<TExpression*(const String& Name, TParameterListPtr Params)>;

// Compiles Text; nil when it holds nothing but blanks. foCaseInsensitive sets
// CaseInsensitive, the absence of foNoPartialCompare PartialCompare, on every
// node built. Raises EExpression, having freed what was built.
TExpressionPtr ParseExpression(const String& Text, TFilterOptions Options, const TColumnFactory& Factory = nullptr);
