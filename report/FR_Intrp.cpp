/*
 * Compiles a small Pascal-like script into flat lines and runs them. PrepareScript strips comments
 * with Clean and lets TCompiler check the text and emit the lines, which DoScript then steps
 * through by number. A line's first character gives its kind: 1 jumps when its expression is zero,
 * 2 jumps unconditionally, 3 evaluates an expression and drops the result, and another character
 * starts an assignment of name, blank and postfix. SplitExpressions reads the same layout, so a
 * change to it concerns the compiler and both readers.
 */
#include "report/FR_Intrp.h"

#include <vector>

#include "platform/SysUtils.h"

namespace {

using Size = String::size_type;

// The script with comments removed and blanks reduced, each character
// remembering where it stood in the source (line and column from 1).
struct TScriptText {
  // Buf and Where grow together in Add, one entry for each character, so a position in Buf can
  // index Where.
  String Buf;
  std::vector<std::pair<Integer, Integer>> Where;

  void Add(char c, Integer Line, Integer Col) {
    Buf += c;
    Where.emplace_back(Line, Col);
  }
};

// InBrace outlives the line loop, so a brace comment may span lines, while Quote starts afresh on
// each line. Outside quotes a run of blanks shrinks to one: "a  := {x} 1" becomes "a := 1 ", the
// last blank standing for the line break.
TScriptText Clean(TStrings* Lines) {
  TScriptText T;
  bool InBrace = false;
  for (Integer L = 0; L < Lines->Count(); ++L) {
    const String S = Lines->Strings(L);
    char Quote = 0;
    for (Size J = 0; J < S.size(); ++J) {
      char c = S[J];
      const Integer Line = L + 1, Col = static_cast<Integer>(J + 1);
      if (InBrace) {
        if (c == '}') InBrace = false;
        continue;
      }
      // Quoted text is copied as it stands, so blanks, braces and slashes in it survive.
      if (Quote) {
        T.Add(c, Line, Col);
        if (c == Quote) Quote = 0;
        continue;
      }
      if (c == '\'' || c == '"') {
        Quote = c;
        T.Add(c, Line, Col);
        continue;
      }
      if (c == '{') {
        InBrace = true;
        continue;
      }
      if (c == '/' && J + 1 < S.size() && S[J + 1] == '/') break;
      if (static_cast<unsigned char>(c) < ' ') c = ' ';
      if (c == ' ' && (T.Buf.empty() || T.Buf.back() == ' ')) continue;
      T.Add(c, Line, Col);
    }
    // A line break separates like a blank.
    if (!T.Buf.empty() && T.Buf.back() != ' ') T.Add(' ', L + 1, static_cast<Integer>(S.size() + 1));
  }
  return T;
}

// Pos counts in the cleaned text and may equal its length when the script ends too early.
struct TCompileError {
  Size Pos;
  String Message;
};

enum TTokKind { tkEnd, tkName, tkNumber, tkString, tkSym };

struct TTok {
  TTokKind Kind = tkEnd;
  String Text;
  Size Start = 0, End = 0;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsDelimiter(char c) {
  switch (c) {
    case ' ':
    case '(':
    case ')':
    case '[':
    case ']':
    case ',':
    case ';':
    case ':':
    case '+':
    case '-':
    case '*':
    case '/':
    case '<':
    case '>':
    case '=':
    case '\'':
    case '{':
    case '}':
      return true;
    default:
      return static_cast<unsigned char>(c) < ' ';
  }
}

// A recursive-descent compiler that looks ahead with Peek and moves P with Next. Expressions are
// only checked for syntax here; their source text then goes to ToPostfix. Buffer, parser and line
// list are held by reference and must outlive the object.
class TCompiler {
public:
  TCompiler(const String& Buf, const TfrParser& Parser, std::vector<String>& Lines)
      : B(Buf), FParser(Parser), FLines(Lines) {}

  void Run() {
    Statement();
    // Jumps to labels are resolved once every label is known.
    for (const TGoto& G : FGotos) {
      // At most one label matches, since EnterLabel keeps only the first of equal names. Names are
      // compared as text, so "goto 010" does not find label 10.
      const TLabel* L = nullptr;
      for (const TLabel& Lb : FLabels)
        if (Lb.Name == G.Label) L = &Lb;
      if (!L) throw TCompileError{G.Pos, "Label \"" + G.Label.substr(0, G.Label.size() - 1) + "\" not found"};
      SetTarget(G.Line, L->Line);
    }
  }

private:
  struct TLabel {
    String Name;
    Size Line;
  };
  struct TGoto {
    Size Line;
    String Label;
    Size Pos;
  };

  const String& B;
  const TfrParser& FParser;
  std::vector<String>& FLines;
  std::vector<TLabel> FLabels;
  std::vector<TGoto> FGotos;
  Size P = 0;
  int FDepth = 0;
  int FArgDepth = 0;  // inside call arguments "," separates, it is no decimal point

  static constexpr int MaxNesting = 200;
  // Targets are 16-bit and a jump may go to the line after the last one, so
  // that line number must fit as well.
  static constexpr Size MaxLines = 65535;

  // Counts one level of Statement or Factor for as long as the call lasts, which bounds the
  // recursion that deeply nested blocks or parentheses cause.
  struct TNest {
    TCompiler& C;
    explicit TNest(TCompiler& c, Size Pos) : C(c) {
      if (++C.FDepth > MaxNesting) throw TCompileError{Pos, "Script too complex"};
    }
    ~TNest() { --C.FDepth; }
  };

  [[noreturn]] void Error(const TTok& T, const String& Msg) { throw TCompileError{T.Start, Msg}; }

  // Reads one token without moving P. The result depends on FArgDepth as well as on the position;
  // outside arguments "1,5" is a single number.
  TTok Scan(Size At) const {
    TTok T;
    while (At < B.size() && B[At] == ' ') ++At;
    T.Start = T.End = At;
    if (At >= B.size()) return T;
    const char c = B[At];
    Size E = At + 1;
    if (IsDigit(c) || ((c == '.' || c == ',') && E < B.size() && IsDigit(B[E]))) {
      T.Kind = tkNumber;
      E = At;
      while (E < B.size()) {
        char d = B[E];
        if (IsDigit(d) || d == '.' || (d == ',' && FArgDepth == 0 && E + 1 < B.size() && IsDigit(B[E + 1])))
          ++E;
        else
          break;
      }
    } else if (c == '\'') {
      T.Kind = tkString;
      E = frSkipQuoted(B, At);
      if (E == String::npos) throw TCompileError{At, "Need \"'\" here"};
    } else if (IsDelimiter(c)) {
      T.Kind = tkSym;
      if (E < B.size()) {
        const char d = B[E];
        if ((c == ':' && d == '=') || (c == '<' && (d == '=' || d == '>')) || (c == '>' && d == '=')) ++E;
      }
    } else {
      T.Kind = tkName;
      E = frSkipName(B, At, IsDelimiter);
    }
    T.End = E;
    T.Text = B.substr(At, E - At);
    return T;
  }

  TTok Peek() const { return Scan(P); }
  TTok Next() {
    TTok T = Scan(P);
    P = T.End;
    return T;
  }

  static bool IsSym(const TTok& T, const char* S) { return T.Kind == tkSym && T.Text == S; }
  static bool IsWord(const TTok& T, const char* W) { return T.Kind == tkName && UpperCase(T.Text) == W; }
  // Words that end a statement without starting one.
  static bool IsCloser(const TTok& T) {
    return T.Kind == tkEnd || IsSym(T, ";") || IsWord(T, "END") || IsWord(T, "ELSE") || IsWord(T, "UNTIL");
  }

  String TextFrom(Size Start) const { return Trim(B.substr(Start, P - Start)); }

  Size Emit(const String& Line) {
    if (FLines.size() >= MaxLines) throw TCompileError{P, "Script too long"};
    FLines.push_back(Line);
    return FLines.size() - 1;
  }
  // Built from a character list because a literal would end at its first zero byte; the two zeros
  // hold the place of the target.
  static String Jump(char Code) { return String{Code, '\0', '\0'}; }
  // The low byte comes first: target 300 is stored as 44 and 1, and Target() reads it back as 44 +
  // 1 * 256.
  void SetTarget(Size Line, Size Target) {
    FLines[Line][1] = static_cast<char>(Target & 0xFF);
    FLines[Line][2] = static_cast<char>((Target >> 8) & 0xFF);
  }
  Size Here() const { return FLines.size(); }
  String Postfix(const String& Expr) const { return FParser.ToPostfix(Expr); }

  void Need(const char* Word, const char* Msg) {
    TTok T = Peek();
    bool Ok = T.Kind == tkSym ? T.Text == Word : IsWord(T, Word);
    if (!Ok) Error(T, Msg);
    Next();
  }

  // Checks an expression and returns its text.
  String Expression() {
    Size Start = Peek().Start;
    P = Start;
    Expr();
    return TextFrom(Start);
  }

  // Operator levels, loosest first: comparisons, additive, multiplicative.
  static bool IsOperator(const TTok& T, int Level) {
    switch (Level) {
      case 0:
        return IsSym(T, "<") || IsSym(T, ">") || IsSym(T, "=") || IsSym(T, "<=") || IsSym(T, ">=") ||
               IsSym(T, "<>");
      case 1:
        return IsSym(T, "+") || IsSym(T, "-") || IsWord(T, "OR");
      default:
        return IsSym(T, "*") || IsSym(T, "/") || IsWord(T, "AND") || IsWord(T, "MOD");
    }
  }

  // Each level reads operands of the next tighter one, and level 2 reads factors. No tree or value
  // results: P moves past the expression, or bad syntax throws.
  void Expr(int Level = 0) {
    auto Operand = [&] {
      if (Level < 2)
        Expr(Level + 1);
      else
        Factor();
    };
    Operand();
    while (IsOperator(Peek(), Level)) {
      Next();
      Operand();
    }
  }

  void Factor() {
    TTok T = Peek();
    TNest Nest(*this, T.Start);
    if (T.Kind == tkNumber || T.Kind == tkString) {
      Next();
      return;
    }
    if (IsSym(T, "[")) {
      Size E = frMatchingBracket(B, T.Start);
      if (E == String::npos) throw TCompileError{B.size(), "Need \"]\" here"};
      P = E + 1;
      return;
    }
    if (IsSym(T, "(")) {
      Next();
      // Parentheses suspend the argument rule, so "(1,5)" holds one decimal number even inside a
      // call.
      const int Saved = FArgDepth;
      FArgDepth = 0;
      Expr();
      FArgDepth = Saved;
      Need(")", "Need \")\" here");
      return;
    }
    if (IsSym(T, "+") || IsSym(T, "-")) {
      Next();
      Factor();
      return;
    }
    if (T.Kind != tkName) Error(T, "Expression expected");
    const String Up = UpperCase(T.Text);
    Next();
    if (Up == "NOT" || Up == "INT" || Up == "FRAC" || Up == "ROUND" || Up == "STR") {
      Factor();
      return;
    }
    // An index must follow the name directly, whereas blanks are allowed before the "(" of a call.
    if (T.End < B.size() && B[T.End] == '[') {
      P = T.End + 1;
      Index();
      return;
    }
    if (IsSym(Peek(), "(")) {
      Next();
      ++FArgDepth;
      if (IsSym(Peek(), ")")) {
        Next();
      } else {
        Expr();
        while (IsSym(Peek(), ",")) {
          Next();
          Expr();
        }
        Need(")", "Need \",\" or \")\" here");
      }
      --FArgDepth;
    }
  }

  // The index of "name[index]", after the "[": an expression and "]".
  String Index() {
    ++FArgDepth;
    Size Start = P;
    Expr();
    String Text = TextFrom(Start);
    Need("]", "Need \"]\" here");
    --FArgDepth;
    return Text;
  }

  void StatementList() {
    Statement();
    while (IsSym(Peek(), ";")) {
      Next();
      Statement();
    }
  }

  // Compiles one statement and leaves P after it. An empty statement emits nothing and leaves the
  // closer to the caller, so "begin ; end" is valid.
  void Statement() {
    TTok T = Peek();
    TNest Nest(*this, T.Start);
    if (IsCloser(T)) return;
    // A number is a label only if ":" follows; otherwise P goes back and an expression is read.
    // The label is entered before its statement is compiled, so it points at that statement's
    // first line.
    if (T.Kind == tkNumber) {
      Next();
      if (IsSym(Peek(), ":")) {
        Next();
        EnterLabel(T.Text + ":", T);
        Statement();
        return;
      }
      P = T.Start;
    }
    if (T.Kind != tkName) {
      Emit(String(1, '\x03') + Postfix(Expression()));
      return;
    }
    const String Up = UpperCase(T.Text);
    if (Up == "BEGIN") {
      Next();
      StatementList();
      Need("END", "Need \";\" or \"end\" here");
    } else if (Up == "IF") {
      Next();
      String Cond = Expression();
      Need("THEN", "Need \"then\" here");
      Size Test = Emit(Jump('\x01') + Postfix(Cond));
      Statement();
      if (IsWord(Peek(), "ELSE")) {
        Next();
        Size Skip = Emit(Jump('\x02'));
        SetTarget(Test, Here());
        Statement();
        SetTarget(Skip, Here());
      } else {
        SetTarget(Test, Here());
      }
    } else if (Up == "REPEAT") {
      Next();
      Size First = Here();
      StatementList();
      Need("UNTIL", "Need \";\" or \"until\" here");
      String Cond = Expression();
      // The jump back is taken while the condition is zero, so the body runs at least once.
      SetTarget(Emit(Jump('\x01') + Postfix(Cond)), First);
    } else if (Up == "WHILE") {
      Next();
      Size Top = Here();
      String Cond = Expression();
      Need("DO", "Need \"do\" here");
      Size Test = Emit(Jump('\x01') + Postfix(Cond));
      Statement();
      SetTarget(Emit(Jump('\x02')), Top);
      SetTarget(Test, Here());
    } else if (Up == "FOR") {
      Next();
      TTok V = Next();
      if (V.Kind != tkName) Error(V, "Variable expected");
      Need(":=", "Need \":=\" here");
      String From = Expression();
      Need("TO", "Need \"to\" here");
      String To = Expression();
      Need("DO", "Need \"do\" here");
      Emit(V.Text + " " + Postfix(From));
      Size Top = Here();
      // The limit is evaluated again before every pass, and the parentheses keep it a single
      // operand. With "for i := 1 to 3" the body sees 1, 2 and 3, and i ends as 4 unless the body
      // changes it.
      Size Test = Emit(Jump('\x01') + Postfix(V.Text + " <= (" + To + ")"));
      Statement();
      Emit(V.Text + " " + Postfix(V.Text + " + 1"));
      SetTarget(Emit(Jump('\x02')), Top);
      SetTarget(Test, Here());
    } else if (Up == "GOTO") {
      Next();
      TTok L = Next();
      bool Number = L.Kind == tkNumber;
      for (char c : L.Text) Number = Number && IsDigit(c);
      if (!Number) Error(L, "\"goto\" label must be a number");
      FGotos.push_back({Emit(Jump('\x02')), L.Text + ":", L.Start});
    } else {
      Assignment(T);
    }
  }

  // Handles statements that start with a plain name: "a[2] := 5" becomes the call SETARRAY(a, 2,
  // 5), "a := 5" an assignment line, and a name alone a call with the dummy argument 0. A name
  // before "(" is read again from its start as an expression.
  void Assignment(const TTok& Name) {
    Next();
    TTok T = Peek();
    if (Name.End < B.size() && B[Name.End] == '[') {
      P = Name.End + 1;
      String Idx = Index();
      Need(":=", "Need \":=\" here");
      String Value = Expression();
      Emit(String(1, '\x03') + Postfix("SETARRAY(" + Name.Text + ", " + Idx + ", " + Value + ")"));
    } else if (IsSym(T, ":=")) {
      Next();
      Emit(Name.Text + " " + Postfix(Expression()));
    } else if (IsCloser(T)) {
      Emit(String(1, '\x03') + Postfix(Name.Text + " (0)"));
    } else if (IsSym(T, "(")) {
      P = Name.Start;
      Emit(String(1, '\x03') + Postfix(Expression()));
    } else {
      Error(T, "Need \":=\" here");
    }
  }

  void EnterLabel(const String& Name, const TTok& At) {
    for (const TLabel& L : FLabels)
      if (L.Name == Name) return;
    if (static_cast<int>(FLabels.size()) >= TfrInterpretator::MaxLabels) Error(At, "Too many labels");
    // Here() is the index of the line emitted next; for a label at the very end it equals the line
    // count, where DoScript stops.
    FLabels.push_back({Name, Here()});
  }
};

// The casts to unsigned char matter where char is signed: a byte of 128 or more would otherwise
// turn negative and spoil the target.
Size Target(const String& Line) {
  if (Line.size() < 3) throw EParserError("Damaged script line");
  return static_cast<unsigned char>(Line[1]) | (static_cast<Size>(static_cast<unsigned char>(Line[2])) << 8);
}

// The blank after the variable name of an assignment line (a name may hold
// blanks inside double quotes); npos when there is none.
Size NameEnd(const String& Line) {
  Size I = frSkipName(Line, 0, [](char c) { return c == ' '; });
  return I < Line.size() ? I : String::npos;
}

// Null and empty values count as zero, so a condition without a value is false.
bool IsZero(const Variant& V) {
  if (VarIsNull(V) || VarIsEmpty(V)) return true;
  return (V).AsDouble() == 0;
}

}  // namespace

TfrInterpretator::TfrInterpretator() {
  Parser.OnGetValue = [this](const String& Name, Variant& Value) { GetValue(Name, Value); };
  Parser.OnFunction = [this](const String& Name, const Variant& p1, const Variant& p2, const Variant& p3,
                             Variant& Val) { DoFunction(Name, p1, p2, p3, Val); };
}

void TfrInterpretator::GetValue(const String&, Variant&) {}
void TfrInterpretator::SetValue(const String&, const Variant&) {}
void TfrInterpretator::DoFunction(const String&, const Variant&, const Variant&, const Variant&, Variant&) {}

// MemoFrom must be a different list from the other two, which are cleared before it is read. After
// a compile error MemoTo stays empty and MemoErr holds one message; a script of blanks and
// comments leaves both empty.
void TfrInterpretator::PrepareScript(TStrings* MemoFrom, TStrings* MemoTo, TStrings* MemoErr) {
  MemoTo->Clear();
  MemoErr->Clear();
  TScriptText T = Clean(MemoFrom);
  if (Trim(T.Buf).empty()) return;
  std::vector<String> Lines;
  try {
    TCompiler(T.Buf, Parser, Lines).Run();
  } catch (const TCompileError& E) {
    // An error at the end of the text has no entry in Where and is reported at the last character.
    Size At = E.Pos < T.Where.size() ? E.Pos : T.Where.size() - 1;
    MemoErr->Add("Line " + IntToStr(T.Where[At].first) + "/" + IntToStr(T.Where[At].second) + ": " + E.Message);
    return;
  }
  for (const String& L : Lines) MemoTo->Add(L);
}

// Reaching the line after the last one ends the script. Each turn of the loop counts as a step,
// empty lines included; too many steps end in an exception, while a cancel returns quietly and
// keeps the assignments made so far.
void TfrInterpretator::DoScript(TStrings* Memo) {
  const Size Count = static_cast<Size>(Memo->Count());
  Size Line = 0;
  Int64 Steps = 0;
  while (Line < Count) {
    if (++Steps > MaxSteps)
      throw EParserError("Script stopped after " + IntToStr(MaxSteps) + " steps (endless loop?)");
    if (Steps % CancelCheckInterval == 0 && ScriptCancelled()) return;
    const String S = Memo->Strings(static_cast<Integer>(Line));
    if (S.empty()) {
      ++Line;
      continue;
    }
    switch (S[0]) {
      case '\x01': {
        // Target throws on a line shorter than three characters, so the substr(3) after it stays
        // within range.
        Size To = Target(S);
        Line = IsZero(Parser.CalcPostfix(S.substr(3))) ? To : Line + 1;
        break;
      }
      case '\x02':
        Line = Target(S);
        break;
      case '\x03':
        Parser.CalcPostfix(S.substr(1));
        ++Line;
        break;
      default: {
        Size Blank = NameEnd(S);
        String Name = S.substr(0, Blank);
        String Expr = Blank == String::npos ? String() : S.substr(Blank + 1);
        SetValue(Name, Parser.CalcPostfix(Expr));
        ++Line;
      }
    }
  }
}

// Passes only the postfix part of a line to the splitter, without jump targets or assigned names.
void TfrInterpretator::SplitExpressions(TStrings* Memo, TStrings* MatchFuncs, TStrings* SplitTo,
                                        TfrVariables* Variables) {
  TfrFunctionSplitter Splitter(MatchFuncs, SplitTo, Variables);
  for (Integer I = 0; I < Memo->Count(); ++I) {
    const String S = Memo->Strings(I);
    if (S.empty()) continue;
    switch (S[0]) {
      case '\x01':
        if (S.size() > 3) Splitter.Split(S.substr(3));
        break;
      case '\x02':
        break;
      case '\x03':
        Splitter.Split(S.substr(1));
        break;
      default: {
        Size Blank = NameEnd(S);
        if (Blank != String::npos) Splitter.Split(S.substr(Blank + 1));
      }
    }
  }
}
