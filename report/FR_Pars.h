// Report expressions: infix text to a compact postfix text, and evaluation of
// the postfix text on a small stack of Variants. Names and calls the parser
// does not know go to two callbacks owned by the report.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/Classes.h"
#include "platform/System.h"
#include "platform/Variants.h"


// One-byte operator codes of the postfix text. The character operators
// "+", "-", "*", "/", "<", "=", ">" stand for themselves.
enum : char {
  frOpGE = 1,
  frOpLE = 2,
  frOpNE = 3,
  frOpOr = 4,
  frOpAnd = 5,
  frOpInt = 6,
  frOpFrac = 7,
  frOpUnMinus = 9,
  frOpUnPlus = 10,
  frOpStr = 11,
  frOpNot = 12,
  frOpMod = 13,
  frOpRound = 14,
};

using TGetPValueEvent = std::function<void(const String& Name, Variant& Value)>;
// Parameters arrive as expression texts; the callee evaluates what it needs.
using TFunctionEvent = std::function<void(const String& Name, const Variant& p1, const Variant& p2,
                                          const Variant& p3, Variant& Val)>;

// Ordered name/value list; names compare ignoring case.
class TfrVariables {
public:
  Variant GetVariable(const String& Name) const;  // Null for an unknown name
  void SetVariable(const String& Name, const Variant& Value);
  Variant GetValue(Integer Index) const;  // 0 out of range
  void SetValue(Integer Index, const Variant& Value);
  String GetName(Integer Index) const;  // empty out of range
  void SetName(Integer Index, const String& Name);
  Integer IndexOf(const String& Name) const;
  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  void Delete(Integer Index);
  // A new entry before Index (at the end when Index is out of range), even when the name exists.
  void Insert(Integer Index, const String& Name, const Variant& Value);
  void Clear() { FItems.clear(); }
  void Assign(const TfrVariables& Source);
  // Sets every pair in order as SetVariable would (a repeated name keeps its
  // first place and takes its last value), in time linear in their number.
  void SetAll(const std::vector<std::pair<String, Variant>>& Pairs);

private:
  std::vector<std::pair<String, Variant>> FItems;
};

class TfrParser {
public:
  TGetPValueEvent OnGetValue;
  TFunctionEvent OnFunction;

  // Infix expression to postfix text.
  String ToPostfix(const String& S) const;
  // Evaluates a postfix text; Unassigned when it yields no value.
  Variant CalcPostfix(const String& S);
  // ToPostfix, then CalcPostfix.
  Variant Calc(const Variant& S);

  static constexpr int StackSize = 8;
  static constexpr int MaxDepth = 64;
  // Parentheses open at once in one expression.
  static constexpr int MaxParentheses = 256;

private:
  Variant CallFunction(const String& Name, const String& Params);
  int FDepth = 0;
};

// The text between the first "[" at or after Start and its matching "]"
// (nested brackets counted, brackets inside quotes ignored). Positions count
// from 1: I and J receive the positions of the two brackets. Without a
// complete bracketed variable I and J are 0 and the result is empty.
String GetBracketedVariable(const String& S, Integer Start, Integer& I, Integer& J);

// Text scanning shared with the script compiler; indexes count from 0.
// Past a single-quoted literal starting at I (a doubled quote stands for
// one quote); npos when it is not closed.
String::size_type frSkipQuoted(const String& S, String::size_type I);
// The bracket closing the "[" or "(" at I, skipping quoted text; npos when
// it is not closed.
String::size_type frMatchingBracket(const String& S, String::size_type I);
// Past a name starting at I: up to the first character for which IsEnd
// holds, outside double quotes.
template <class TIsEnd>
String::size_type frSkipName(const String& S, String::size_type I, TIsEnd IsEnd) {
  bool InQuote = false;
  for (; I < S.size(); ++I) {
    if (S[I] == '"')
      InQuote = !InQuote;
    else if (!InQuote && IsEnd(S[I]))
      break;
  }
  return I;
}

// Splits a call's parameter text at its top-level commas (at most three).
std::vector<String> frSplitParams(const String& Params);

// Finds the calls of chosen functions inside an expression (aggregates).
class TfrFunctionSplitter {
public:
  TfrFunctionSplitter(TStrings* AMatchFuncs, TStrings* ASplitTo, TfrVariables* AVariables)
      : FMatchFuncs(AMatchFuncs), FSplitTo(ASplitTo), FVariables(AVariables) {}
  void Split(const String& S);

private:
  void DoSplit(const String& S, std::vector<String>& Expanding, int Depth);
  bool Matches(const String& Name) const;
  TStrings* FMatchFuncs;
  TStrings* FSplitTo;
  TfrVariables* FVariables;
};
