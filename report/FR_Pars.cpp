/*
 * Evaluates the text expressions of reports. ToPostfix reorders an infix text so that operators
 * follow their operands, CalcPostfix runs the result on a small value stack, and Calc does both in
 * turn. A function call stays in the postfix text with its parameters still infix, so CallFunction
 * comes back to Calc for the parameters it evaluates itself; FDepth, shared by these calls, bounds
 * the recursion. Other names and functions are answered by OnGetValue and OnFunction. TfrVariables
 * is an ordered list of named values, and TfrFunctionSplitter scans the same syntax without
 * calculating, to collect calls of chosen functions.
 */
#include "report/FR_Pars.h"

#include <unordered_map>

#include <cmath>

#include "platform/SysUtils.h"

namespace {

using Size = String::size_type;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Precedence class; a lower class binds tighter.
int OpClass(char c) {
  // AND, OR and NOT share the class of "*", so they bind tighter than comparisons. "A = 1 AND B =
  // 2" is grouped as (A = (1 AND B)) = 2; comparisons joined by AND need their own parentheses.
  switch (c) {
    case '(':
      return 5;
    case ')':
      return 4;
    case '<':
    case '=':
    case '>':
    case frOpGE:
    case frOpLE:
    case frOpNE:
      return 3;
    case '+':
    case '-':
    case frOpUnMinus:
    case frOpUnPlus:
      return 2;
    case '*':
    case '/':
    case frOpOr:
    case frOpAnd:
    case frOpNot:
    case frOpMod:
      return 1;
    default:  // INT, FRAC, ROUND, STR
      return 0;
  }
}

// Operators that stand before their operand. They are pushed without moving
// anything off the stack: the operator before them still waits for its right
// operand, which has not been read yet.
bool IsPrefixOp(char c) {
  return c == frOpUnMinus || c == frOpUnPlus || c == frOpNot || c == frOpInt || c == frOpFrac ||
         c == frOpStr || c == frOpRound;
}

// Expects an upper-case word and returns 0 for an ordinary name, which lets the caller use the
// result as a condition.
char WordOperator(const String& Upper) {
  if (Upper == "INT") return frOpInt;
  if (Upper == "FRAC") return frOpFrac;
  if (Upper == "ROUND") return frOpRound;
  if (Upper == "OR") return frOpOr;
  if (Upper == "AND") return frOpAnd;
  if (Upper == "NOT") return frOpNot;
  if (Upper == "STR") return frOpStr;
  if (Upper == "MOD") return frOpMod;
  return 0;
}

// The comma is left out on purpose of this set: "1,5" has to stay one operand, because a comma is
// accepted as a decimal sign.
bool IsNameEnd(char c) {
  switch (c) {
    case ' ':
    case '(':
    case ')':
    case '*':
    case '+':
    case '-':
    case '/':
    case '<':
    case '=':
    case '>':
    case '[':
    case ';':
      return true;
    default:
      return false;
  }
}

// Turns a literal into its value: 'it''s' becomes it's. An unclosed literal keeps its last
// character, and a lone quote gives an empty string.
String Unquote(const String& Lit) {
  // Lit includes its opening quote and, when closed, the closing one.
  String R;
  Size End = Lit.size();
  if (End >= 2 && Lit.back() == '\'') --End;
  for (Size I = 1; I < End; ++I) {
    R += Lit[I];
    if (Lit[I] == '\'' && I + 1 < End && Lit[I + 1] == '\'') ++I;
  }
  return R;
}

bool IsBinaryOp(char c) {
  static const String Binary = {'+', '-', '*', '/', '<', '=', '>', frOpGE, frOpLE, frOpNE, frOpOr, frOpAnd, frOpMod};
  return Binary.find(c) != String::npos;
}

bool IsOperatorChar(char c) { return IsBinaryOp(c) || IsPrefixOp(c); }

// The closing bracket of the one at I, or the end of the text.
Size Closing(const String& S, Size I) {
  // Falling back to the text size lets callers cut the content with the same substr whether or not
  // the bracket is closed: for "[abc" the end is 4 and the content is "abc".
  Size E = frMatchingBracket(S, I);
  return E == String::npos ? S.size() : E;
}
Size After(const String& S, Size Close) { return Close < S.size() ? Close + 1 : S.size(); }

// Where a name ends in a postfix text.
bool IsPostfixNameEnd(char c) {
  return c == ' ' || c == '(' || c == '[' || c == ')' || IsOperatorChar(c) || static_cast<unsigned char>(c) < ' ';
}

// Where a name ends for the function splitter.
bool IsSplitNameEnd(char c) { return IsPostfixNameEnd(c) || IsNameEnd(c) || c == ',' || c == ']'; }

Extended ToNumber(const Variant& V) { return (V).AsDouble(); }

Int64 ToInt(const Variant& V) {
  // Truncates toward zero, so -2.7 becomes -2. The range test is written as a negation so that
  // NaN, for which both comparisons are false, is refused too; casting such a value to an integer
  // would be undefined.
  Extended X = std::trunc(ToNumber(V));
  if (!(X >= -9.2e18 && X <= 9.2e18)) throw EConvertError("Value out of integer range");
  return static_cast<Int64>(X);
}

Variant Bool(bool B) { return Variant(Integer(B ? 1 : 0)); }

// Counts one nesting level for as long as it lives, so the counter is restored on a normal return
// and when an exception passes through.
struct DepthGuard {
  int& D;
  explicit DepthGuard(int& d) : D(d) {
    if (++D > TfrParser::MaxDepth) {
      // The destructor does not run for an object whose constructor throws, so the level is given
      // back here.
      --D;
      throw EParserError("Expression too complex");
    }
  }
  ~DepthGuard() { --D; }
};

}  // namespace

String::size_type frSkipQuoted(const String& S, Size I) {
  for (Size J = I + 1; J < S.size(); ++J) {
    if (S[J] != '\'') continue;
    if (J + 1 < S.size() && S[J + 1] == '\'') {
      ++J;
      continue;
    }
    return J + 1;
  }
  return String::npos;
}

// S[I] must be "(" or "[". Just that kind of bracket is counted, and brackets inside single or
// double quotes are ignored. For "[a[1]]" at 0 the result is 5.
String::size_type frMatchingBracket(const String& S, Size I) {
  const char Open = S[I];
  const char Close = Open == '[' ? ']' : ')';
  int Level = 0;
  char Quote = 0;
  for (Size J = I; J < S.size(); ++J) {
    char c = S[J];
    // A doubled quote needs no special case: the first one closes the quoted part and the second
    // opens it again at once.
    if (Quote) {
      if (c == Quote) Quote = 0;
    } else if (c == '\'' || c == '"') {
      Quote = c;
    } else if (c == Open) {
      ++Level;
    } else if (c == Close && --Level == 0) {
      return J;
    }
  }
  return String::npos;
}

// ---------------------------------------------------------------- variables

Variant TfrVariables::GetVariable(const String& Name) const {
  Integer I = IndexOf(Name);
  // An unknown name gives Null, whereas GetValue answers a bad index with 0.
  return I < 0 ? Null() : FItems[I].second;
}

void TfrVariables::SetVariable(const String& Name, const Variant& Value) {
  Integer I = IndexOf(Name);
  if (I < 0)
    FItems.emplace_back(Name, Value);
  else
    FItems[I].second = Value;
}

Variant TfrVariables::GetValue(Integer Index) const {
  if (Index < 0 || Index >= Count()) return Variant(Integer(0));
  return FItems[Index].second;
}

void TfrVariables::SetValue(Integer Index, const Variant& Value) {
  if (Index >= 0 && Index < Count()) FItems[Index].second = Value;
}

String TfrVariables::GetName(Integer Index) const {
  if (Index < 0 || Index >= Count()) return String();
  return FItems[Index].first;
}

void TfrVariables::SetName(Integer Index, const String& Name) {
  if (Index >= 0 && Index < Count()) FItems[Index].first = Name;
}

// Ignores case and returns the first match. Insert and SetName do not check for duplicates, so a
// later item of the same name is out of reach by name.
Integer TfrVariables::IndexOf(const String& Name) const {
  for (Size I = 0; I < FItems.size(); ++I)
    if (SameText(FItems[I].first, Name)) return static_cast<Integer>(I);
  return -1;
}

void TfrVariables::Insert(Integer Index, const String& Name, const Variant& Value) {
  // An index outside the list means append; Index equal to Count() is valid and does the same.
  if (Index < 0 || Index > Count()) Index = Count();
  FItems.insert(FItems.begin() + Index, {Name, Value});
}

void TfrVariables::Delete(Integer Index) {
  if (Index >= 0 && Index < Count()) FItems.erase(FItems.begin() + Index);
}

// Gives the result of calling SetVariable for each pair, but through a map built once instead of a
// search of the list per name. When a name occurs twice in Pairs, the later value wins.
void TfrVariables::SetAll(const std::vector<std::pair<String, Variant>>& Pairs) {
  std::unordered_map<String, Size> Where;
  // emplace keeps the first entry for a repeated key, which agrees with IndexOf finding the first
  // match. Upper case makes the keys ignore case as well.
  for (Size I = 0; I < FItems.size(); ++I) Where.emplace(UpperCase(FItems[I].first), I);
  for (const auto& [Name, Value] : Pairs) {
    // FItems.size() is read before the item is appended, so it is exactly the index the new item
    // will get.
    auto [It, New] = Where.emplace(UpperCase(Name), FItems.size());
    if (New) FItems.emplace_back(Name, Value);
    else FItems[It->second].second = Value;
  }
}

void TfrVariables::Assign(const TfrVariables& Source) {
  if (&Source == this) return;
  FItems = Source.FItems;
}

// ------------------------------------------------------------------ helpers

String GetBracketedVariable(const String& S, Integer Start, Integer& I, Integer& J) {
  I = J = 0;
  if (Start < 1) Start = 1;
  Size From = S.find('[', static_cast<Size>(Start - 1));
  if (From == String::npos) return String();
  Size To = frMatchingBracket(S, From);
  if (To == String::npos) return String();
  I = static_cast<Integer>(From + 1);
  J = static_cast<Integer>(To + 1);
  return S.substr(From + 1, To - From - 1);
}

// Cuts at commas outside quotes and brackets and trims each part: "a, F(b, c), 'x,y'" gives three
// parts. A decimal comma at the top level separates too.
std::vector<String> frSplitParams(const String& Params) {
  std::vector<String> R;
  int Level = 0;
  char Quote = 0;
  Size Begin = 0;
  for (Size I = 0; I <= Params.size(); ++I) {
    // A comma is imagined after the last character, so the final part is stored by the same branch
    // as the others, even if a quote or bracket is still open.
    char c = I < Params.size() ? Params[I] : ',';
    if (Quote) {
      if (c == Quote && I < Params.size()) Quote = 0;
      if (I < Params.size()) continue;
    }
    if (c == '\'' || c == '"') {
      Quote = c;
    } else if (c == '(' || c == '[') {
      ++Level;
    } else if (c == ')' || c == ']') {
      --Level;
    } else if (c == ',' && (Level <= 0 || I == Params.size())) {
      R.push_back(Trim(Params.substr(Begin, I - Begin)));
      Begin = I + 1;
      // Functions take three parameters at most; further text is dropped.
      if (R.size() == 3) break;
    }
  }
  // An empty list would otherwise count as one empty parameter.
  if (R.size() == 1 && R[0].empty()) R.clear();
  return R;
}

// ------------------------------------------------------------------- parser

String TfrParser::ToPostfix(const String& S) const {
  // Operands go straight to Out, each name, number or literal followed by a blank, while operators
  // wait on Stack until one that binds no tighter arrives. "1+2*3" gives 1 2 3 * +. ExpectOperand
  // tells a sign from a subtraction or addition.
  String Out;
  String Stack;  // operator stack, top last
  int Open = 0;  // parentheses open on the stack
  bool ExpectOperand = true;
  Size I = 0;
  const Size N = S.size();
  // Pops the operators above position From, top first.
  auto PopTo = [&](Size From) {
    for (Size K = Stack.size(); K > From; --K) Out += Stack[K - 1];
    Stack.resize(From);
  };

  auto PushOp = [&](char Op) {
    // Popping operators of an equal class makes them group from the left: 10-4-3 is (10-4)-3. An
    // open "(" has the highest class and so stops the popping. In 2*-3+1 the sign is pushed above
    // "*", and the "+" then releases the sign first and "*" after it.
    if (!IsPrefixOp(Op)) {
      const int Cls = OpClass(Op);
      Size K = Stack.size();
      while (K > 0 && OpClass(Stack[K - 1]) <= Cls) --K;
      PopTo(K);
    }
    Stack += Op;
    ExpectOperand = true;
  };

  while (I < N) {
    char c = S[I];
    if (c == ' ') {
      ++I;
      continue;
    }
    if (c == ';') break;
    if (c == '(') {
      // Deeper grouping than any expression needs is refused at once.
      if (++Open > MaxParentheses) throw EParserError("Expression too complex");
      Stack += '(';
      ExpectOperand = true;
      ++I;
      continue;
    }
    if (c == ')') {
      Size K = Stack.rfind('(');
      // A ")" without its "(" just ends everything collected so far.
      if (K == String::npos) {
        PopTo(0);
      } else {
        PopTo(K + 1);
        Stack.pop_back();
        --Open;
      }
      ExpectOperand = false;
      ++I;
      continue;
    }
    // Two-character comparisons must be tried first, or "<=" would be read as "<" followed by "=".
    if (I + 1 < N && (c == '<' || c == '>') && (S[I + 1] == '=' || S[I + 1] == '>')) {
      if (c == '<' && S[I + 1] == '>') {
        PushOp(frOpNE);
        I += 2;
        continue;
      }
      if (S[I + 1] == '=') {
        PushOp(c == '>' ? frOpGE : frOpLE);
        I += 2;
        continue;
      }
    }
    if (c == '+' || c == '-' || c == '*' || c == '/' || c == '<' || c == '=' || c == '>') {
      if (ExpectOperand && c == '-')
        PushOp(frOpUnMinus);
      else if (ExpectOperand && c == '+')
        PushOp(frOpUnPlus);
      else
        PushOp(c);
      ++I;
      continue;
    }

    // An operand.
    const Size Start = I;
    if (c == '%') I = std::min(I + 2, N);
    bool Plain = I == Start;  // a bare name, no quote, bracket or prefix
    if (I < N && S[I] == '\'') {
      Size E = frSkipQuoted(S, I);
      I = E == String::npos ? N : E;
      Plain = false;
    } else if (I < N && S[I] == '[') {
      I = After(S, Closing(S, I));
      Plain = false;
    } else {
      I = frSkipName(S, I, IsNameEnd);
      if (I < N && S[I] == '[') {
        I = After(S, Closing(S, I));
        Plain = false;
      }
    }
    if (I == Start) I = Start + 1;  // never stand still
    String Operand = S.substr(Start, I - Start);

    if (IsDigit(Operand[0]) || Operand[0] == ',' || Operand[0] == '.') {
      Out += Operand;
      Out += ' ';
      ExpectOperand = false;
      continue;
    }
    if (Plain) {
      // Only a bare word can be an operator; [MOD] is a variable. The test precedes the one for
      // calls, so in "INT (x)" the parentheses are ordinary grouping.
      if (char Op = WordOperator(UpperCase(Operand))) {
        PushOp(Op);
        continue;
      }
      Size K = I;
      while (K < N && S[K] == ' ') ++K;
      if (K < N && S[K] == '(') {
        Size E = frMatchingBracket(S, K);
        Size End = E == String::npos ? N : E + 1;
        // The call is copied with its parameters unconverted and the blanks before "(" removed,
        // since CalcPostfix expects the bracket directly after the name. A missing ")" is
        // supplied.
        Out += Operand;
        Out.append(S, K, End - K);
        if (E == String::npos) Out += ')';
        I = End;
        ExpectOperand = false;
        continue;
      }
    }
    Out += Operand;
    Out += ' ';
    ExpectOperand = false;
  }
  // An unclosed "(" has no operator meaning; leave it out.
  for (Size K = Stack.size(); K > 0; --K)
    if (Stack[K - 1] != '(') Out += Stack[K - 1];
  return Out;
}

// Works from left to right: operands are pushed, operators replace their operands at the top with
// the result. A level is taken here as well as in Calc, so each nested evaluation through Calc
// costs two.
Variant TfrParser::CalcPostfix(const String& S) {
  DepthGuard Guard(FDepth);
  Variant Stack[StackSize];
  int Sp = 0;
  auto Push = [&](const Variant& V) {
    if (Sp >= StackSize) throw EParserError("Expression too complex");
    Stack[Sp++] = V;
  };
  auto Need = [&](int Count) {
    if (Sp < Count) throw EParserError("Missing operand in expression");
  };

  const Size N = S.size();
  Size I = 0;
  while (I < N) {
    const char c = S[I];
    if (IsOperatorChar(c)) {
      ++I;
      if (IsBinaryOp(c)) {
        Need(2);
        // The right operand was pushed last, so it comes off first; A then refers to the slot that
        // receives the result.
        Variant B = Stack[--Sp];
        Variant& A = Stack[Sp - 1];
        switch (c) {
          case '+':
          case frOpOr:
            // OR is plain addition and AND plain multiplication, so a true result may be other
            // than 1: (1=1) OR (1=1) gives 2.
            A = A + B;
            break;
          case '*':
          case frOpAnd:
            A = A * B;
            break;
          case '-':
            A = A - B;
            break;
          case '/':
            // Null is tested before zero, so Null / 0 is Null. Dividing by zero gives 0 rather
            // than an error, unlike MOD, which raises EDivByZero.
            if (VarIsNull(A) || VarIsNull(B))
              A = Null();
            else if (ToNumber(B) == 0)
              A = Variant(Integer(0));
            else
              A = A / B;
            break;
          case '<':
            A = Bool(A < B);
            break;
          case '>':
            A = Bool(A > B);
            break;
          case '=':
            A = Bool(A == B);
            break;
          case frOpGE:
            A = Bool(A >= B);
            break;
          case frOpLE:
            A = Bool(A <= B);
            break;
          case frOpNE:
            A = Bool(A != B);
            break;
          case frOpMod: {
            Int64 D = ToInt(B);
            if (D == 0) throw EDivByZero("Division by zero");
            Int64 L = ToInt(A);
            // The remainder takes the sign of the left operand: -7 MOD 3 is -1. For -1 the
            // remainder is 0 whatever the left side, so no division is made.
            A = Variant(static_cast<long long>(D == -1 ? 0 : L % D));
            break;
          }
        }
      } else {
        Need(1);
        Variant& A = Stack[Sp - 1];
        switch (c) {
          case frOpUnMinus:
            A = -A;
            break;
          case frOpNot:
            A = Bool(ToNumber(A) == 0);
            break;
          case frOpInt:
            A = Variant(std::trunc(ToNumber(A)));
            break;
          case frOpFrac: {
            Extended X = ToNumber(A);
            A = Variant(X - std::trunc(X));
            break;
          }
          case frOpRound:
            // nearbyint follows the current rounding mode; in the default one halves go to the
            // even neighbour, so 2.5 gives 2 and 3.5 gives 4.
            A = Variant(static_cast<Extended>(std::nearbyint(ToNumber(A))));
            break;
          case frOpStr:
            A = Variant(VarToStr(A));
            break;
          default:  // unary plus
            break;
        }
      }
      continue;
    }
    if (static_cast<unsigned char>(c) <= ' ') {
      ++I;
      continue;
    }

    // An operand.
    if (c == '\'') {
      Size E = frSkipQuoted(S, I);
      if (E == String::npos) E = N;
      Push(Variant(Unquote(S.substr(I, E - I))));
      I = E;
      continue;
    }
    if (c == '[') {
      Size End = Closing(S, I);
      Variant V;
      if (OnGetValue) OnGetValue(S.substr(I + 1, End - I - 1), V);
      Push(V);
      I = After(S, End);
      continue;
    }
    Size Start = I;
    if (c == '%') I = std::min(I + 2, N);
    Size E = frSkipName(S, I, IsPostfixNameEnd);
    // A stray bracket yields an empty name; taking one character keeps the loop moving and Name[0]
    // valid.
    if (E == Start) E = Start + 1;
    String Name = S.substr(Start, E - Start);
    I = E;
    if (I < N && S[I] == '(') {
      Size End = Closing(S, I);
      String Params = S.substr(I + 1, End - I - 1);
      I = After(S, End);
      Push(CallFunction(Name, Params));
      continue;
    }
    if (I < N && S[I] == '[') {
      Size End = Closing(S, I);
      String Index = S.substr(I + 1, End - I - 1);
      I = After(S, End);
      // X[2] becomes a call of GETARRAY with the parameters "X" and "2", both still text.
      Push(CallFunction("GETARRAY", Name + ", " + Index));
      continue;
    }
    if (IsDigit(Name[0]) || Name[0] == ',' || Name[0] == '.') {
      String T = Name;
      // Either sign is accepted in the expression, but StrToFloat wants the one in
      // DecimalSeparator.
      for (char& d : T)
        if (d == ',' || d == '.') d = DecimalSeparator;
      Push(Variant(StrToFloat(T)));
      continue;
    }
    const String Upper = UpperCase(Name);
    if (Upper == "TRUE" || Upper == "FALSE") {
      Push(Bool(Upper == "TRUE"));
      continue;
    }
    Variant V;
    // A bare name is passed in upper case, while a name in brackets is passed as written.
    if (OnGetValue) OnGetValue(Upper, V);
    Push(V);
  }
  // Surplus operands raise no error: "1 2" gives 1. An empty expression gives an empty Variant.
  return Sp > 0 ? Stack[0] : Variant();
}

Variant TfrParser::Calc(const Variant& S) {
  DepthGuard Guard(FDepth);
  return CalcPostfix(ToPostfix(VarToStr(S)));
}

Variant TfrParser::CallFunction(const String& Name, const String& Params) {
  std::vector<String> P = frSplitParams(Params);
  // Missing parameters become empty texts, so P[0] to P[2] can be used without a check.
  P.resize(3);
  const String Upper = UpperCase(Name);
  if (Upper == "COPY") {
    String T = VarToStr(Calc(P[0]));
    Int64 From = ToInt(Calc(P[1]));
    Int64 Count = ToInt(Calc(P[2]));
    // A start below 1 is moved to 1 without shortening the count: COPY('report', 0, 3) is "rep".
    // The test that follows keeps substr from being given a start past the end, which would throw.
    if (From < 1) From = 1;
    if (Count <= 0 || From > static_cast<Int64>(T.size())) return Variant(String());
    return Variant(T.substr(static_cast<Size>(From - 1), static_cast<Size>(Count)));
  }
  if (Upper == "IF") {
    // The condition is truncated first, so 0.5 counts as false. Just the chosen branch is
    // calculated; an error in the other one does not show.
    Extended Cond = std::trunc(ToNumber(Calc(P[0])));
    return Cond > 0 ? Calc(P[1]) : Calc(P[2]);
  }
  if (Upper == "STRTODATE") return VarFromDateTime(StrToDate(VarToStr(Calc(P[0]))));
  if (Upper == "STRTOTIME") return VarFromDateTime(StrToTime(VarToStr(Calc(P[0]))));
  Variant V;
  // The handler gets the parameters as unevaluated infix texts and the name in upper case. Without
  // a handler the result is empty.
  if (OnFunction) OnFunction(Upper, Variant(P[0]), Variant(P[1]), Variant(P[2]), V);
  return V;
}

// ------------------------------------------------------- function splitter

bool TfrFunctionSplitter::Matches(const String& Name) const {
  if (!FMatchFuncs) return false;
  for (Integer I = 0; I < FMatchFuncs->Count(); ++I)
    if (SameText(FMatchFuncs->Strings(I), Name)) return true;
  return false;
}

void TfrFunctionSplitter::Split(const String& S) {
  std::vector<String> Expanding;
  DoSplit(S, Expanding, 0);
}

// Walks an expression (infix or postfix): brackets are entered, calls are
// split into their parameters, names of variables are expanded in place.
void TfrFunctionSplitter::DoSplit(const String& S, std::vector<String>& Expanding, int Depth) {
  // Too deep nesting ends this branch quietly, where the parser would raise an error.
  if (Depth > TfrParser::MaxDepth) return;
  const Size N = S.size();
  Size I = 0;
  while (I < N) {
    char c = S[I];
    if (c == '\'') {
      Size E = frSkipQuoted(S, I);
      I = E == String::npos ? N : E;
      continue;
    }
    if (c == '[') {
      Size End = Closing(S, I);
      DoSplit(S.substr(I + 1, End - I - 1), Expanding, Depth + 1);
      I = After(S, End);
      continue;
    }
    if (IsSplitNameEnd(c)) {
      ++I;
      continue;
    }
    Size Start = I;
    I = frSkipName(S, I, IsSplitNameEnd);
    String Name = S.substr(Start, I - Start);
    Size K = I;
    while (K < N && S[K] == ' ') ++K;
    if (K < N && S[K] == '(') {
      Size End = Closing(S, K);
      for (const String& P : frSplitParams(S.substr(K + 1, End - K - 1)))
        DoSplit(P, Expanding, Depth + 1);
      // Added after its parameters have been walked, so inner calls come before the outer one in
      // FSplitTo. The text is taken from S as it stands, up to the end if the bracket is not
      // closed.
      if (Matches(Name) && FSplitTo) FSplitTo->Add(S.substr(Start, (End == N ? N : End + 1) - Start));
      I = After(S, End);
      continue;
    }
    if (FVariables && !IsDigit(Name[0])) {
      Integer V = FVariables->IndexOf(Name);
      if (V >= 0) {
        String Key = UpperCase(Name);
        bool Busy = false;
        // Expanding holds the variables now being expanded. If A holds "B+1" and B holds "A", the
        // walk goes from A to B and stops there. Removing the key afterwards lets the same
        // variable be expanded again when it is used elsewhere.
        for (const String& E : Expanding) Busy = Busy || E == Key;
        if (!Busy) {
          Expanding.push_back(Key);
          DoSplit(VarToStr(FVariables->GetValue(V)), Expanding, Depth + 1);
          Expanding.pop_back();
        }
      }
    }
  }
}
