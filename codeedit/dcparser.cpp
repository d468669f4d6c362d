/*
 * Cuts source text into tokens and colours lines with the token kinds. There is one rule table per
 * state, mapping each character to a scanner; GetToken runs the scanner for the current character,
 * which moves FCurPos and may change FState. That state is what carries a comment or string over
 * to the next line. ColorString scans a single line handed in by the caller, while
 * TStringsParser::NextToken walks the lines of FStrings. The language constructors load keywords
 * and add rules, the general rules first, because a later rule replaces an earlier one for the
 * same state and character.
 */
#include "codeedit/dcparser.h"

#include "toolkit/dcconsts.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_CLASS(TTokenData, p) {}
IMPLEMENT_CLASS(TCustomDCParser, p) {
  p.Prop("OnGetColorData", &TCustomDCParser::OnGetColorData);
  p.Prop("Version", &TCustomDCParser::Version, &TCustomDCParser::SetVersion);
}
IMPLEMENT_CLASS(TStringsParser, p) {}
IMPLEMENT_CLASS(TSqlParser, p) {
  p.Prop("CaseSensitive", &TSqlParser::CaseSensitive, &TSqlParser::SetCaseSensitive).Default(false);
}
IMPLEMENT_CLASS(TDelphiParser, p) {
  p.Prop("CaseSensitive", &TDelphiParser::CaseSensitive, &TDelphiParser::SetCaseSensitive).Default(false);
}
IMPLEMENT_CLASS(TVBScriptParser, p) {
  p.Prop("CaseSensitive", &TVBScriptParser::CaseSensitive, &TVBScriptParser::SetCaseSensitive).Default(false);
}
IMPLEMENT_CLASS(TPythonParser, p) {
  p.Prop("CaseSensitive", &TPythonParser::CaseSensitive, &TPythonParser::SetCaseSensitive).Default(false);
}
IMPLEMENT_CLASS(TJavaScriptParser, p) {
  p.Prop("CaseSensitive", &TJavaScriptParser::CaseSensitive, &TJavaScriptParser::SetCaseSensitive).Default(true);
}
IMPLEMENT_CLASS(TPerlParser, p) {
  p.Prop("CaseSensitive", &TPerlParser::CaseSensitive, &TPerlParser::SetCaseSensitive).Default(true);
}
IMPLEMENT_CLASS(THTMLParser, p) {
  p.Prop("CaseSensitive", &THTMLParser::CaseSensitive, &THTMLParser::SetCaseSensitive).Default(false);
}

namespace {

// Indexed by token kind up to tokErrorLine, so the order must follow the tok constants.
const char* const KindStyleNames[] = {"Whitespace",    "String",      "Comment",   "Identifier", "Integer",
                                      "Float",         "Reserved words", "Delimiters", "Defines",    "Assembler",
                                      "Html tags",     "Html params", "Url",       "BreakPoint", "Error line"};

bool IsDigit(Char C) { return C >= '0' && C <= '9'; }
bool IsHexDigit(Char C) { return IsDigit(C) || (C >= 'A' && C <= 'F') || (C >= 'a' && C <= 'f'); }
// Plain ASCII: a byte above 127 ends an identifier.
bool IsIdentChar(Char C) { return IsDigit(C) || (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; }

TDCCharSet CharRange(Integer From, Integer To) {
  TDCCharSet s;
  // Counts in Integer because an eight-bit counter could not pass 255 and the loop would not end.
  for (Integer c = From; c <= To; c++) s.Include(static_cast<Char>(c));
  return s;
}

// These two store a number in the object slot of a string list. The pointer stands for no object
// and must not be dereferenced.
NativeInt ObjInt(TObject* O) { return reinterpret_cast<NativeInt>(O); }
TObject* IntObj(NativeInt I) { return reinterpret_cast<TObject*>(I); }

}  // namespace

TDCCharSet IdentStartChars() {
  TDCCharSet s = CharRange('A', 'Z');
  for (Char c = 'a'; c <= 'z'; c++) s.Include(c);
  return s.Include('_');
}

String TokenKindStyleName(Integer Kind) {
  if (Kind < 0 || Kind > tokErrorLine) return String();
  return KindStyleNames[Kind];
}

// Picks one of 256 buckets. Lower-case letters are folded, so "if" and "IF" share a bucket: h
// starts at 1, 'I' (73) makes it 144, 'F' (70) makes it 428, and the result is 214.
Byte KeywordHash(const String& S) {
  // For an empty word the subtraction wraps around, which unsigned arithmetic allows, and the
  // result is bucket 255.
  uint32_t h = static_cast<uint32_t>(S.size()) - 1;
  for (Char ch : S) {
    uint32_t c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z') c -= 32;
    h = (h ^ c) * 2;
  }
  // Undoes the last doubling, whose lowest bit is 0 and would leave half the buckets unused.
  return static_cast<Byte>((h >> 1) & 255);
}

// ---------------------------------------------------------------------------
// TCustomDCParser

TCustomDCParser::TCustomDCParser(TComponent* AOwner)
    : TSimpleParser(AOwner),
      FSortedKeywords(CreateSortedStringList()),
      FKeywords(new TStringList),
      FSavedStates(new TCollection(GetTokenDataClass())) {
  // Each change of the keyword list rebuilds the lookup tables through KeywordsChanged.
  FKeywords->OnChange = TNotifyEvent(this, &TCustomDCParser::KeywordsChanged);
  FBuckets.reserve(256);
  // One bucket for each value a Byte can take, so a result of KeywordHash needs no range check as
  // an index.
  for (Integer i = 0; i < 256; i++) FBuckets.push_back(CreateSortedStringList());
}

TCustomDCParser::~TCustomDCParser() {
  // Detached first, so that freeing the list cannot call back into a parser that is being
  // destroyed.
  FKeywords->OnChange = nullptr;
  FKeywords->Free();
  FSortedKeywords->Free();
  for (TRuleTable* t : FTables) delete t;
  FSavedStates->Free();
  for (TStringList* b : FBuckets) b->Free();
}

void TCustomDCParser::Loaded() {
  TSimpleParser::Loaded();
  // BuildKeywordTable does nothing while the component is loading, so the table is made here once
  // that is over.
  BuildKeywordTable();
}

// Sets Scanner for each character of CharSet in each of States. Tables are created up to the
// highest state used, so a number that is skipped, such as 3 in the Delphi parser, gets a table
// without rules. Negative states are ignored.
void TCustomDCParser::AddCharRule(std::initializer_list<Integer> States, const TScannerProc& Scanner,
                                  const TDCCharSet& CharSet) {
  for (Integer s : States) {
    if (s < 0) continue;
    while (static_cast<Integer>(FTables.size()) <= s) FTables.push_back(new TRuleTable());
    TRuleTable& t = *FTables[s];
    for (Integer c = 0; c < 256; c++)
      if (CharSet.Contains(static_cast<Char>(c))) t[c] = Scanner;
  }
}

// A pointer equal to the current position changes nothing, so the token and its kind are kept.
void TCustomDCParser::SetBuffer(const char* P) {
  if (P != FCurPos) ResetBuffer(P);
}

// Keeps the pointer, not a copy: the text must end in a zero and stay in place while it is being
// scanned.
void TCustomDCParser::ResetBuffer(const char* P) {
  FCurPos = FTokenStart = FLineStart = P;
  FTokenKind = -1;
}

Integer TCustomDCParser::GetToken() {
  for (;;) {
    FTokenStart = FCurPos;
    // Unsigned, so that bytes from 128 up index the upper half of the table and not a negative
    // place.
    auto c = static_cast<unsigned char>(*FCurPos);
    if (c == 0) {
      FTokenKind = 0;
      return 0;
    }
    const TScannerProc* rule =
        FState >= 0 && FState < static_cast<Integer>(FTables.size()) ? &(*FTables[FState])[c] : nullptr;
    // A character without a rule, such as a blank, belongs to no token and is stepped over.
    if (!rule || !*rule) {
      FCurPos++;
      continue;
    }
    Integer k = (*rule)();
    // The scanner finished without a token and the loop starts over with the current state. Such a
    // scanner must have moved on or changed the state, or the loop would not end.
    if (k == tokNoToken) continue;
    FTokenKind = k;
    return k;
  }
}

// Fills Attrs with one token kind per character and returns the state at the line's end, which the
// caller passes in as StartState for the next line.
Integer TCustomDCParser::ColorString(const String& Line, Integer StartState, String& Attrs) {
  // An empty line hands the state on, so a block comment continues across it.
  if (Line.empty() || Attrs.empty()) return StartState;
  FState = StartState;
  ResetBuffer(Line.c_str());
  if (Attrs.size() != Line.size()) Attrs.resize(Line.size(), '\0');
  const char* base = Line.c_str();
  if (!OnGetColorData) {
    // Characters that no token covers keep the value they had in Attrs.
    while (Integer k = GetToken()) {
      auto from = FTokenStart - base, to = FCurPos - base;
      std::fill(Attrs.begin() + from, Attrs.begin() + to, static_cast<char>(k));
    }
  } else {
    while (Integer k = GetToken()) {
      auto from = FTokenStart - base, len = FCurPos - FTokenStart;
      String text = Line.substr(from, len);
      String data(len, static_cast<char>(k));
      // The handler sees the token's text and may change the kind of each of its characters.
      DoGetColorData(k, text, data);
      std::copy(data.begin(), data.begin() + len, Attrs.begin() + from);
    }
  }
  return FState;
}

void TCustomDCParser::DoGetColorData(Integer Kind, const String& Text, String& Data) {
  if (OnGetColorData) OnGetColorData(this, Kind, Text, Data);
  // The handler may change the length of Data. It is cut or filled up with Kind here, because
  // ColorString copies exactly one value per character of the token.
  if (Data.size() > Text.size()) Data.resize(Text.size());
  else if (Data.size() < Text.size()) Data.resize(Text.size(), static_cast<char>(Kind));
}

void TCustomDCParser::InitDefaultRules() {
  // Characters up to 32 get no delimiter rule, which is why GetToken skips blanks and tabs.
  AddCharRule({0}, [this] { return ScanDelimiter(); }, CharRange(33, 255));
  AddLineBreakRules({0});
}

// Each break character names the other as its pair, so a carriage return with a line feed counts
// as one line end.
void TCustomDCParser::AddLineBreakRules(std::initializer_list<Integer> States) {
  AddCharRule(States, [this] { return ScanLineBreak('\n'); }, TDCCharSet{'\r'});
  AddCharRule(States, [this] { return ScanLineBreak('\r'); }, TDCCharSet{'\n'});
}

// The index is set before LoadLine, which reads it, and the position and kind after it, because
// loading resets them.
void TCustomDCParser::RestoreState(TTokenData* Item) {
  Value1 = Item->Value1;
  Value2 = Item->Value2;
  SetParserIndex(Item->LineIndex);
  SetBuffer(Item->LineStart);
  LoadLine();
  // A state saved past a break inside one line holds columns of that line, not of the one loaded now.
  auto column = [this](Integer c) { return FLineStart + strnlen(FLineStart, static_cast<size_t>(std::max(c, 0))); };
  FCurPos = column(Item->CurColumn);
  FTokenStart = column(Item->TokenColumn);
  FTokenKind = Item->TokenKind;
  FState = Item->State;
  FKeywordIndex = Item->KeywordIndex;
}

// The place is kept as columns, from which RestoreState finds it again once the line has been
// reloaded.
void TCustomDCParser::SaveState(TTokenData* Item) {
  Item->TokenKind = FTokenKind;
  Item->State = FState;
  Item->LineIndex = FParserIndex;
  Item->CurColumn = CurrentColumn();
  Item->TokenColumn = TokenColumn();
  Item->Value1 = Value1;
  Item->Value2 = Value2;
  Item->KeywordIndex = FKeywordIndex;
  Item->LineStart = FLineStart;
}

void TCustomDCParser::BuildKeywordTable() {
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csReading)) return;
  FSortedKeywords->Clear();
  for (Integer i = FKeywords->Count() - 1; i >= 0; i--) {
    // Trimming matters for entries with a stray blank: "ALTER " in the SQL list becomes "ALTER"
    // and can then match a scanned word.
    String s = Trim(FKeywords->Strings(i));
    if (!s.empty()) FSortedKeywords->Add(s);
  }
  for (TStringList* b : FBuckets) b->Clear();
  for (Integer i = FSortedKeywords->Count() - 1; i >= 0; i--) {
    String w = FSortedKeywords->Strings(i);
    // Stores the word's place in FSortedKeywords. This needs the finished list, since a later
    // insertion would shift the places.
    FBuckets[KeywordHash(w)]->AddObject(w, IntObj(i));
  }
}

// Besides the answer it leaves the word's place in FKeywordIndex, which callers compare to
// recognise a certain keyword.
bool TCustomDCParser::IsKeyword(const String& Word) {
  TStringList* bucket = FBuckets[KeywordHash(Word)];
  if (bucket->Count() == 0) return false;
  Integer at;
  if (!bucket->Find(Word, at)) return false;
  FKeywordIndex = static_cast<Integer>(ObjInt(bucket->Objects(at)));
  if (!FCaseSensitive) return true;
  // The hash ignores letter case, so with case sensitivity on the listed spelling must match
  // exactly as well.
  return FSortedKeywords->Strings(FKeywordIndex) == Word;
}

void TCustomDCParser::KeywordsChanged(TObject*) {
  // The table is rebuilt before the listeners are told, so that they already work with the new
  // words.
  BuildKeywordTable();
  NotifyListeners();
}

void TCustomDCParser::NotifyListeners() {
  if (Notifiers()) Notifiers()->Notify(this, 0, 0);
}

void TCustomDCParser::SetCaseSensitive(bool Value) {
  if (Value == FCaseSensitive) return;
  FCaseSensitive = Value;
  BuildKeywordTable();
  NotifyListeners();
}

// Columns and lines are counted from 0 inside the parser and from 1 in the result.
TDCPoint TCustomDCParser::GetTokenPos() { return TDCPoint{TokenColumn() + 1, FParserIndex + 1}; }

void TCustomDCParser::GetTokenText(String& S) { S.assign(FTokenStart, FCurPos); }

void TCustomDCParser::Error(const String& Msg) {
  TDCPoint p = GetTokenPos();
  // Raises an exception, so code after a call to Error does not run. The line comes before the
  // column in the message.
  throw Exception(Msg + Format(DCMessage(SDCAtLineChar), {p.Y, p.X}) + GetErrorPrefix());
}

// Moves on to the next token even when the answer is false; the same holds for NextIsReservedWord.
bool TCustomDCParser::NextIsDelimiter(Char C) {
  NextToken();
  return IsDelimiterChar(C);
}

bool TCustomDCParser::NextIsReservedWord(Integer Index) {
  NextToken();
  return IsReservedWord(Index);
}

// Moves on by at least one token, so a reserved word that is already current is not found again.
// Returns false if the text ended first.
bool TCustomDCParser::SkipToReservedWord(Integer Index) {
  do NextToken();
  while (!EndOfText() && !IsReservedWord(Index));
  return !EndOfText();
}

void TCustomDCParser::SkipComments() {
  // The current token is left even if it is not a comment.
  do NextToken();
  while (FTokenKind == tokComment);
}

void TCustomDCParser::NextTokenText(String& S) {
  NextToken();
  GetTokenText(S);
}

void TCustomDCParser::NextNonCommentText(String& S) {
  SkipComments();
  GetTokenText(S);
}

// Saved states form a stack: PopState takes the one added last, so each push needs its own pop.
Integer TCustomDCParser::PushState() {
  auto* item = static_cast<TTokenData*>(FSavedStates->Add());
  SaveState(item);
  return item->Index();
}

Integer TCustomDCParser::PopState() {
  if (FSavedStates->Count() == 0) Error(DCMessage(SDCTokenListEmpty));
  auto* item = static_cast<TTokenData*>(FSavedStates->Items(FSavedStates->Count() - 1));
  RestoreState(item);
  // Freeing the item also takes it out of the collection, which lets the next PopState see the one
  // before it.
  item->Free();
  return FTokenKind;
}

// The text is copied into S before PopState puts the parser back, so S stays valid while the
// position is unchanged.
void TCustomDCParser::PeekNextText(String& S) {
  PushState();
  NextTokenText(S);
  PopState();
}

void TCustomDCParser::PeekNextNonCommentText(String& S) {
  PushState();
  NextNonCommentText(S);
  PopState();
}

// ---------------------------------------------------------------------------
// Scanners

bool TCustomDCParser::ScanTo(Char C) {
  // Stops on C without taking it. On false the position is the line's end.
  while (!AtLineEnd(FCurPos)) {
    if (*FCurPos == C) return true;
    FCurPos++;
  }
  return false;
}

Integer TCustomDCParser::ScanDelimiter() {
  FCurPos++;
  return tokDelimiter;
}

Integer TCustomDCParser::ScanIdentifier() {
  FCurPos++;
  while (IsIdentChar(*FCurPos)) FCurPos++;
  // The keyword lookup needs the whole word, so the kind is decided after the scan. The first
  // character was checked by the rule table.
  return IsKeyword(String(FTokenStart, FCurPos)) ? tokReserved : tokIdentifier;
}

void TCustomDCParser::ScanExponent() {
  FCurPos++;  // E or e
  // Neither the sign nor the digits are required: "2E" alone is still taken as one float token.
  if (*FCurPos == '+' || *FCurPos == '-') FCurPos++;
  while (IsDigit(*FCurPos)) FCurPos++;
}

Integer TCustomDCParser::ScanNumber() {
  FCurPos++;
  while (IsDigit(*FCurPos)) FCurPos++;
  // A point belongs to the number only if a digit follows. The Pascal range "1..5" therefore gives
  // the integer 1 and leaves both points to the delimiter rule.
  if (*FCurPos == '.' && IsDigit(FCurPos[1])) {
    FCurPos++;
    while (IsDigit(*FCurPos)) FCurPos++;
    if (*FCurPos == 'E' || *FCurPos == 'e') ScanExponent();
    return tokFloat;
  }
  if (*FCurPos == 'E' || *FCurPos == 'e') {
    ScanExponent();
    return tokFloat;
  }
  return tokInteger;
}

Integer TCustomDCParser::ScanQuoted(Char Q) {
  FCurPos++;
  for (;;) {
    if (AtLineEnd(FCurPos)) {
      // The token stops with the line and FState is untouched, so the string does not run into the
      // next line. ScanPascalString and ScanCharCode read this flag.
      FStringUnterminated = 1;
      return tokString;
    }
    if (*FCurPos == Q) {
      // A doubled quote is part of the string, so 'it''s' is one token.
      if (FCurPos[1] == Q) {
        FCurPos += 2;
        continue;
      }
      FCurPos++;
      FStringUnterminated = 0;
      return tokString;
    }
    FCurPos++;
  }
}

Integer TCustomDCParser::ScanCharCode() {
  // A chain of #nn / #$hh codes, with quoted parts between them.
  for (;;) {
    if (*FCurPos == '#') {
      FCurPos++;
      if (*FCurPos == '$') {
        FCurPos++;
        while (IsHexDigit(*FCurPos)) FCurPos++;
      } else {
        while (IsDigit(*FCurPos)) FCurPos++;
      }
    } else if (*FCurPos == '\'') {
      ScanQuoted('\'');
      if (FStringUnterminated) break;
    } else {
      break;
    }
  }
  return tokString;
}

Integer TCustomDCParser::ScanPascalString() {
  ScanQuoted('\'');
  // Joins codes to the string they follow: 'a'#13'b' is one token, but after an open string there
  // is nothing left to join.
  if (!FStringUnterminated && *FCurPos == '#') ScanCharCode();
  return tokString;
}

Integer TCustomDCParser::ScanEscapedString(Char Q) {
  FCurPos++;
  Integer backslashes = 0;
  while (!AtLineEnd(FCurPos)) {
    Char c = *FCurPos++;
    // A quote after an odd number of backslashes is escaped. In "a\"b" one backslash keeps the
    // string open, while in "a\\" two of them form a pair and the quote closes it.
    if (c == Q && backslashes % 2 == 0) return tokString;
    backslashes = c == '\\' ? backslashes + 1 : 0;
  }
  return tokString;
}

Integer TCustomDCParser::ScanLineComment() {
  while (!AtLineEnd(FCurPos)) FCurPos++;
  return tokComment;
}

Integer TCustomDCParser::ScanSlash() {
  if (FCurPos[1] == '*') {
    FCurPos += 2;
    return ContinueBlockComment('/');
  }
  if (FCurPos[1] == '/') return ScanLineComment();
  FCurPos++;
  return tokDelimiter;
}

// Scans to a star followed by Close, or to the line's end, where state 2 lets the next line go on
// with the comment. The parsers bind it both for the opening line and for state 2.
Integer TCustomDCParser::ContinueBlockComment(Char Close) {
  for (;;) {
    if (!ScanTo('*')) {
      FState = 2;
      return tokComment;
    }
    FCurPos++;
    if (*FCurPos == Close) {
      FCurPos++;
      FState = 0;
      return tokComment;
    }
  }
}

// The same for comments in braces, with state 1 standing for an open one.
Integer TCustomDCParser::ContinueComment() {
  if (ScanTo('}')) {
    FCurPos++;
    FState = 0;
  } else {
    FState = 1;
  }
  return tokComment;
}

Integer TCustomDCParser::ScanHexNumber() {
  FCurPos++;
  while (IsHexDigit(*FCurPos)) FCurPos++;
  return tokInteger;
}

Integer TCustomDCParser::ScanLineBreak(Char Pair) {
  FCurPos++;
  if (*FCurPos == Pair) FCurPos++;
  // Only buffers that hold line breaks come here. The index and line start move on together, so
  // that token positions stay right.
  SetParserIndex(FParserIndex + 1);
  FLineStart = FCurPos;
  return tokNoToken;
}

// ---------------------------------------------------------------------------
// TStringsParser

void TStringsParser::SetStrings(TStrings* Value) {
  // Setting the same list again does not rewind; call Reset for that.
  if (Value == FStrings) return;
  FStrings = Value;
  Reset();
}

void TStringsParser::Reset() {
  FParserIndex = 0;
  // LoadLine raises an error without strings, so it is left out when the list has been taken away.
  if (FStrings) LoadLine();
  FState = 0;
  FTokenKind = -1;
}

void TStringsParser::CheckStrings() {
  if (!FStrings) Error("Strings are not specified");
}

void TStringsParser::LoadLine() {
  CheckStrings();
  // An index outside the list loads an empty line, on which GetToken reports the end at once.
  FLineText = FParserIndex >= 0 && FParserIndex < FStrings->Count() ? FStrings->Strings(FParserIndex) : String();
  // The scan positions point into FLineText, so it must not change without a new ResetBuffer.
  ResetBuffer(FLineText.c_str());
}

void TStringsParser::SetLineIndex(Integer Index) {
  CheckStrings();
  // Also compares the text, so a line edited in place is loaded again. If nothing changed, the
  // scan position is kept.
  if (Index == FParserIndex && Index >= 0 && Index < FStrings->Count() && FStrings->Strings(Index) == FLineText)
    return;
  FParserIndex = Index;
  LoadLine();
}

// Goes through empty lines until a token turns up. FState is not reset between lines, so open
// comments carry on. After the last line the index becomes the line count, an empty line is loaded
// and 0 is returned.
Integer TStringsParser::NextToken() {
  CheckStrings();
  for (;;) {
    Integer k = GetToken();
    if (k != 0) return k;
    if (FStrings->Count() <= FParserIndex) return 0;
    FParserIndex++;
    LoadLine();
  }
}

// ---------------------------------------------------------------------------
// TSqlParser

namespace {
const char* const SqlKeywords[] = {
    "ACTIVE", "ALL", "AFTER", "ALTER ", "AND", "ANY", "AS", "ASC", "ASCENDING", "AT", "AUTO", "AUTOINC",
    "BASE_NAME", "BEFORE", "BEGIN", "BETWEEN", "BLOB", "BOOLEAN", "BOTH", "BY", "BYTES", "CACHE", "CAST",
    "CHARACTER", "CHECK", "COLUMN", "COMMIT", "COMMITTED", "COMPUTED", "CONDITIONAL", "CONNECT", "CONSTRAINT",
    "CONTAINING", "COUNT", "CREATE", "CURRENT", "CURSOR", "DATABASE", "DATE", "DEBUG", "DECIMAL", "DECLARE",
    "DEFAULT", "DELETE", "DESC", "DESCENDING", "DISTINCT", "DOMAIN", "DO", "DROP", "ELSE", "END", "ENTRY_POINT",
    "ESCAPE", "EXCEPTION", "EXECUTE", "EXISTS", "EXIT", "EXTERNAL", "EXTRACT", "FILTER", "FLOAT", "FOR",
    "FOREIGN", "FROM", "FULL", "FUNCTION", "GENERATOR", "GO", "GRANT", "GROUP", "HAVING", "IF", "IN", "INACTIVE",
    "INDEX", "INNER", "INSERT", "INTEGER", "INTO", "IS", "ISOLATION", "JOIN", "KEY", "NULL", "LEADING", "LEFT",
    "LEVEL", "LIKE", "MERGE", "MONEY", "NAMES", "NO", "NOT", "NUMERIC", "OF", "ON", "ONLY", "OR", "ORDER",
    "OUTER", "PARAMETER", "PASSWORD", "PIVOT", "PLAN", "POSITION", "PROCEDURE", "PROTECTED", "PRIMARY",
    "PRIVILEGES", "READ", "REFERENCES", "RETAIN", "RETURNING_VALUES", "RETURNS", "REVOKE", "RIGHT", "ROLLBACK",
    "SCHEMA", "SELECT", "SET", "SHARED", "SHADOW", "SMALLINT", "SNAPSHOT", "SOME", "SUSPEND", "TABLE", "THEN",
    "TIME", "TIMESTAMP", "TO", "TRAILING", "TRANSFORM", "TRANSACTION", "TRIGGER", "UNCOMMITTED", "UNION",
    "UNIQUE", "UPDATE", "USER", "USING", "VALUES", "VARCHAR", "VARIABLE", "VIEW", "WAIT", "WHEN", "WHERE",
    "WHILE", "WITH", "WORK"};
}  // namespace

TSqlParser::TSqlParser(TComponent* AOwner) : TStringsParser(AOwner) {
  std::vector<String> words(std::begin(SqlKeywords), std::end(SqlKeywords));
  // The change of FKeywords fires KeywordsChanged, which builds the lookup table.
  StringsFromArray(FKeywords, words);
  InitDefaultRules();
  AddCharRule({0}, [this] { return ScanQuoted('"'); }, TDCCharSet{'"'});
  AddCharRule({0}, [this] { return ScanPascalString(); }, TDCCharSet{'\''});
  AddCharRule({0}, [this] { return ScanIdentifier(); }, IdentStartChars());
  AddCharRule({0}, [this] { return ScanNumber(); }, CharRange('0', '9'));
  AddCharRule({0}, [this] { return ScanSlash(); }, TDCCharSet{'/'});
  // State 2 is an open block comment, so each printable character leads back into it, whatever it
  // means elsewhere.
  AddCharRule({2}, [this] { return ContinueBlockComment('/'); }, CharRange(33, 255));
  AddCharRule({0}, [this] { return ScanMinus(); }, TDCCharSet{'-'});
  // InitDefaultRules covers state 0 only. Without these rules a break inside a comment would be
  // skipped without counting the line.
  AddLineBreakRules({2});
}

Integer TSqlParser::ScanMinus() {
  // Two minus signs start a comment that runs to the end of the line.
  if (FCurPos[1] == '-') return ScanLineComment();
  return ScanDelimiter();
}

// ---------------------------------------------------------------------------
// Language parsers

namespace {
// The order is free, since BuildKeywordTable sorts the words.
const std::vector<String> DelphiKeywords = {
    "absolute", "abstract", "and", "array", "as", "asm", "assembler", "automated", "begin", "break", "case",
    "cdecl", "class", "const", "constructor", "continue", "default", "destructor", "dispid", "dispinterface",
    "div", "do", "downto", "dynamic", "else", "end", "except", "exit", "export", "exports", "external", "far",
    "file", "finalization", "finally", "for", "forward", "function", "goto", "if", "implementation", "in",
    "index", "inherited", "initialization", "inline", "interface", "is", "label", "library", "message", "mod",
    "near", "nil", "nodefault", "not", "object", "of", "or", "out", "overload", "override", "packed", "pascal",
    "private", "procedure", "program", "property", "protected", "public", "published", "raise", "read",
    "readonly", "record", "register", "reintroduce", "repeat", "resident", "resourcestring", "safecall", "set",
    "shl", "shr", "stdcall", "stored", "string", "stringresource", "then", "threadvar", "to", "try", "type",
    "unit", "until", "uses", "var", "virtual", "while", "with", "write", "writeonly", "xor"};

const std::vector<String> VBScriptKeywords = {
    "And",   "As",   "Call",    "Const",    "Date",   "Dim",     "Do",      "Empty",   "Exit",   "False", "For",
    "Each",  "Elseif", "Function", "If",    "Then",   "Else",    "Is",      "Loop",    "Mod",    "Next",  "Not",
    "Nothing", "Null", "On",    "Error",    "Option", "Explicit", "Base",   "Compare", "Or",     "Private", "Public",
    "ReDim", "Select", "Case",  "Set",      "String", "Sub",     "True",    "While",   "Wend",   "Xor",   "Rem",
    "end",   "ByVal", "Attribute", "Declare", "To",   "Type",    "property", "get",    "let",    "friend", "With"};

const std::vector<String> PythonKeywords = {"and",    "assert", "break",  "class",  "continue", "def",   "del",
                                            "elif",   "else",   "except", "exec",   "finally",  "for",   "from",
                                            "global", "if",     "import", "in",     "is",       "lambda", "not",
                                            "or",     "pass",   "print",  "raise",  "return",   "try",   "while"};

const std::vector<String> JavaScriptKeywords = {
    "break", "case",  "catch", "class",  "const",  "continue", "debugger", "default", "delete",
    "do",    "else",  "enum",  "export", "extends", "false",   "finally",  "for",     "function",
    "if",    "import", "in",   "new",    "null",   "return",   "super",    "switch",  "this",
    "throw", "true",  "try",   "typeof", "var",    "void",     "while",    "with"};

const std::vector<String> PerlKeywords = {"continue", "do",     "else", "elsif", "for",  "foreach", "goto", "if",
                                          "last",     "next",   "my",   "package", "return", "sub",  "switch",
                                          "unless",   "until",  "use",  "while", "and",  "cmp",     "eq",   "ge",
                                          "gt",       "le",     "lt",   "ne",    "not",  "or",      "xor"};

// Folds only P, so Word must be given in lower case. It stops at the first difference, so with a
// Word of letters it does not read past the zero that ends P.
bool SameTextN(const char* P, const char* Word, size_t N) {
  for (size_t i = 0; i < N; i++) {
    Char a = P[i], b = Word[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<Char>(a + 32);
    if (a != b) return false;
  }
  return true;
}
}  // namespace

// Delphi

TDelphiParser::TDelphiParser(TComponent* AOwner) : TStringsParser(AOwner) {
  // States used below: 1 and 2 are open brace and parenthesis-star comments, 4 is an asm block, 5
  // and 7 are the same two comments inside it, and 6 is a line comment about to start there.
  LoadKeywords(DelphiKeywords);
  InitDefaultRules();
  const TDCCharSet printable = CharRange(33, 255);
  AddCharRule({0}, [this] { return ScanPascalString(); }, TDCCharSet{'\''});
  AddCharRule({0}, [this] { return ContinueComment(); }, TDCCharSet{'{'});
  AddCharRule({1}, [this] { return ContinueComment(); }, printable);
  AddCharRule({0}, [this] { return ScanWord(); }, IdentStartChars());
  AddCharRule({0}, [this] { return ScanHexNumber(); }, TDCCharSet{'$'});
  AddCharRule({0}, [this] { return ScanNumber(); }, CharRange('0', '9'));
  AddCharRule({0}, [this] { return FCurPos[1] == '/' ? ScanLineComment() : ScanDelimiter(); }, TDCCharSet{'/'});
  AddCharRule({0}, [this] { return ScanParen(false); }, TDCCharSet{'('});
  AddCharRule({0}, [this] { return ScanCharCode(); }, TDCCharSet{'#'});
  AddCharRule({2}, [this] { return ContinueBlockComment(')'); }, printable);
  AddCharRule({4}, [this] { return ScanAsm(); }, printable);
  // Must come after the rule for ScanAsm, whose entry for the slash it replaces in state 4.
  AddCharRule({4, 6}, [this] { return ScanAsmSlash(); }, TDCCharSet{'/'});
  AddCharRule({4}, [this] { return InAsm(ContinueComment()); }, TDCCharSet{'{'});
  AddCharRule({5}, [this] { return InAsm(ContinueComment()); }, printable);
  AddCharRule({4}, [this] { return ScanParen(true); }, TDCCharSet{'('});
  AddCharRule({7}, [this] { return InAsm(ContinueBlockComment(')')); }, printable);
  AddLineBreakRules({2, 1});
}

Integer TDelphiParser::ScanWord() {
  Integer k = ScanIdentifier();
  // From the next character on, the asm rules apply. The length test keeps longer words that begin
  // with these letters out.
  if (k == tokReserved && FState == 0 && FCurPos - FTokenStart == 3 && SameTextN(FTokenStart, "asm", 3)) FState = 4;
  return k;
}

Integer TDelphiParser::ScanParen(bool Asm) {
  if (FCurPos[1] != '*') {
    FCurPos++;
    return Asm ? tokAssembler : tokDelimiter;
  }
  FCurPos += 2;
  Integer k = ContinueBlockComment(')');
  // Inside an asm block the comment scanner's end state must be translated, or the parser would
  // drop back to plain Pascal.
  return Asm ? InAsm(k) : k;
}

Integer TDelphiParser::ScanAsmSlash() {
  Integer k = tokAssembler;
  if (FCurPos[1] == '/') k = ScanLineComment();
  else FCurPos++;
  // Ends state 6, which ScanAsm sets when it meets "//" in the middle of a run.
  FState = 4;
  return k;
}

// Maps the states left by the shared comment scanners to their asm versions: 0 to 4, 1 to 5, 2 to
// 7. The scanner runs while the argument is evaluated, so FState is already its result here.
Integer TDelphiParser::InAsm(Integer Kind) {
  if (FState == 0) FState = 4;
  else if (FState == 1) FState = 5;
  else if (FState == 2) FState = 7;
  return Kind;
}

bool TDelphiParser::AtAsmEnd() const {
  const char* p = FCurPos;
  // Checked in order, so nothing is read beyond the zero that ends the line.
  if (!p[0] || !p[1] || !p[2]) return false;
  if (FCaseSensitive ? std::strncmp(p, "end", 3) != 0 : !SameTextN(p, "end", 3)) return false;
  if (p > FLineStart) {
    Char before = p[-1];
    // The range 64 to 90 is '@' and the capitals. Labels and words such as "@end" or "bend"
    // therefore do not close the block.
    if (before == '$' || (before >= 64 && before <= 90) || before == '_' || (before >= 'a' && before <= 'z'))
      return false;
  }
  return !p[3] || !IsIdentChar(p[3]);
}

// Takes characters up to a blank, an "end" or the start of a comment. It takes none of these
// itself but sets the state, so that the next GetToken picks the right rule.
Integer TDelphiParser::ScanAsm() {
  while (static_cast<unsigned char>(*FCurPos) >= 33) {
    if (AtAsmEnd()) {
      FState = 0;
      break;
    }
    if (*FCurPos == '(' && FCurPos[1] == '*') {
      FState = 7;
      break;
    }
    if (*FCurPos == '/' && FCurPos[1] == '/') {
      FState = 6;
      break;
    }
    if (*FCurPos == '{') {
      FState = 5;
      break;
    }
    FCurPos++;
  }
  // An "end" right at the start: no empty token, the word is scanned at once in state 0.
  return FCurPos == FTokenStart ? tokNoToken : tokAssembler;
}

// VBScript

TVBScriptParser::TVBScriptParser(TComponent* AOwner) : TStringsParser(AOwner) {
  LoadKeywords(VBScriptKeywords);
  Integer rem;
  // Must follow LoadKeywords, which builds the sorted list that gives this index.
  if (FSortedKeywords->Find("REM", rem)) FCommentKeywordIndex = rem;
  InitDefaultRules();
  AddCharRule({0}, [this] { return ScanNumber(); }, CharRange('0', '9'));
  AddCharRule({0}, [this] { return ScanWord(); }, IdentStartChars());
  AddCharRule({0}, [this] { return ScanQuoted('"'); }, TDCCharSet{'"'});
  AddCharRule({0}, [this] { return ScanLineComment(); }, TDCCharSet{'\''});
  AddCharRule({0}, [this] { return ScanAmpersand(); }, TDCCharSet{'&'});
}

Integer TVBScriptParser::ScanWord() {
  Integer k = ScanIdentifier();
  // FTokenStart is still at the word, so "Rem" and the rest of the line form one comment token.
  if (k == tokReserved && FKeywordIndex == FCommentKeywordIndex) return ScanLineComment();
  return k;
}

Integer TVBScriptParser::ScanAmpersand() {
  FCurPos++;
  // "&HFF" is an integer, while an "&" without H stays a delimiter.
  if (*FCurPos != 'H' && *FCurPos != 'h') return tokDelimiter;
  FCurPos++;
  while (IsHexDigit(*FCurPos)) FCurPos++;
  return tokInteger;
}

// Python

TPythonParser::TPythonParser(TComponent* AOwner) : TStringsParser(AOwner) {
  LoadKeywords(PythonKeywords);
  InitDefaultRules();
  AddCharRule({0}, [this] { return ScanNumber(); }, CharRange('0', '9'));
  AddCharRule({0}, [this] { return ScanIdentifier(); }, IdentStartChars());
  AddCharRule({0}, [this] { return ScanQuote('"'); }, TDCCharSet{'"'});
  AddCharRule({0}, [this] { return ScanQuote('\''); }, TDCCharSet{'\''});
  AddCharRule({0}, [this] { return ScanLineComment(); }, TDCCharSet{'#'});
  // States 8 and 9 are open triple-quoted strings. There are two because the next line must know
  // which quote closes them.
  AddCharRule({8}, [this] { return ContinueTriple('\''); }, CharRange(33, 255));
  AddCharRule({9}, [this] { return ContinueTriple('"'); }, CharRange(33, 255));
  AddLineBreakRules({8, 9});
}

Integer TPythonParser::ScanQuote(Char Q) {
  // The second test runs only if the first quote matched, so it cannot read past the end of the
  // line.
  if (FCurPos[1] == Q && FCurPos[2] == Q) return ContinueTriple(Q);
  return Q == '"' ? ScanEscapedString(Q) : ScanPascalString();
}

Integer TPythonParser::ContinueTriple(Char Q) {
  // The first character is stepped over: an opening quote, or the first of a continued line.
  FCurPos++;
  for (;;) {
    if (!ScanTo(Q)) {
      FState = Q == '\'' ? 8 : 9;
      return tokString;
    }
    FCurPos++;
    // Tests for two more quotes after the one found. In """a""" the opening quotes at 1 and 2 fail
    // this because of the letter at 3; the quote at 4 passes with those at 5 and 6.
    if (FCurPos[0] == Q && FCurPos[1] == Q) {
      FCurPos += 2;
      FState = 0;
      return tokString;
    }
  }
}

// JavaScript

TJavaScriptParser::TJavaScriptParser(TComponent* AOwner) : TStringsParser(AOwner) {
  // The default in the property declaration does not set the field, so the constructor must make
  // the two agree.
  SetCaseSensitive(true);
  LoadKeywords(JavaScriptKeywords);
  InitDefaultRules();
  AddCharRule({0}, [this] { return ScanEscapedString('"'); }, TDCCharSet{'"'});
  AddCharRule({0}, [this] { return ScanPascalString(); }, TDCCharSet{'\''});
  AddCharRule({0}, [this] { return ScanIdentifier(); }, IdentStartChars());
  AddCharRule({0}, [this] { return ScanSlash(); }, TDCCharSet{'/'});
  AddCharRule({2}, [this] { return ContinueBlockComment('/'); }, CharRange(33, 255));
  AddLineBreakRules({2});
  // Zero has its own rule because it may begin a hexadecimal number such as 0x1F.
  AddCharRule({0}, [this] { return ScanNumber(); }, CharRange('1', '9'));
  AddCharRule({0}, [this] { return ScanZero(); }, TDCCharSet{'0'});
}

Integer TJavaScriptParser::ScanZero() {
  if (FCurPos[1] != 'x') return ScanNumber();
  if (!IsHexDigit(FCurPos[2])) return ScanDelimiter();
  // Passes "0x", after which the hexadecimal digits are taken.
  FCurPos += 2;
  while (IsHexDigit(*FCurPos)) FCurPos++;
  return tokInteger;
}

// Perl

TPerlParser::TPerlParser(TComponent* AOwner) : TStringsParser(AOwner) {
  SetCaseSensitive(true);
  LoadKeywords(PerlKeywords);
  InitDefaultRules();
  AddCharRule({0}, [this] { return ScanString('\''); }, TDCCharSet{'\''});
  AddCharRule({0}, [this] { return ScanString('"'); }, TDCCharSet{'"'});
  AddCharRule({0}, [this] { return ScanLineComment(); }, TDCCharSet{'#'});
  AddCharRule({0}, [this] { return ScanIdentifier(); }, IdentStartChars());
  AddCharRule({0}, [this] { return ScanNumber(); }, CharRange('0', '9'));
}

Integer TPerlParser::ScanString(Char Q) {
  FCurPos++;
  while (!AtLineEnd(FCurPos)) {
    // Looking back one character stays inside the line, because the opening quote has already been
    // passed.
    if (*FCurPos == Q && FCurPos[-1] != '\\') {
      FCurPos++;
      break;
    }
    FCurPos++;
  }
  return tokString;
}

// HTML

THTMLParser::THTMLParser(TComponent* AOwner) : TStringsParser(AOwner) {
  // State 3 means inside a tag, where words are parameter names. It has no delimiter rule, so
  // GetToken skips a character such as '='. No keywords are loaded here.
  InitDefaultRules();
  AddCharRule({0, 3}, [this] { return ScanQuoted('"'); }, TDCCharSet{'"'});
  AddCharRule({0}, [this] { return ScanIdentifier(); }, IdentStartChars());
  AddCharRule({3}, [this] { return ScanAttributeName(); }, IdentStartChars());
  AddCharRule({0, 3}, [this] { return ScanNumber(); }, CharRange('0', '9'));
  AddCharRule({0}, [this] { return ScanTagOpen(); }, TDCCharSet{'<'});
  AddCharRule({3}, [this] { return ScanTagClose(); }, TDCCharSet{'>'});
  AddCharRule({2}, [this] { return ContinueHtmlComment(); }, CharRange(33, 255));
  // Tags and comments may span lines, so their states need line counting too.
  AddLineBreakRules({2, 3});
}

Integer THTMLParser::ScanTagOpen() {
  if (FCurPos[1] == '!' && FCurPos[2] == '-' && FCurPos[3] == '-') {
    // Leaves the position on the first dash, where ContinueHtmlComment begins its search.
    FCurPos += 2;
    return ContinueHtmlComment();
  }
  FCurPos++;
  // Takes the character after '<' whatever it is, so that "</b" is one token just like "<b".
  if (!AtLineEnd(FCurPos)) FCurPos++;
  while (IsIdentChar(*FCurPos)) FCurPos++;
  FState = 3;
  return tokHtmlTag;
}

Integer THTMLParser::ScanTagClose() {
  FCurPos++;
  FState = 0;
  return tokHtmlTag;
}

Integer THTMLParser::ScanAttributeName() {
  FCurPos++;
  while (IsIdentChar(*FCurPos)) FCurPos++;
  return tokHtmlParam;
}

// Handles one dash per call: either "-->" closes the comment or the dash is passed and state 2
// brings GetToken back here. A comment with dashes therefore comes out as several comment tokens.
Integer THTMLParser::ContinueHtmlComment() {
  if (!ScanTo('-')) {
    FState = 2;
    return tokComment;
  }
  if (FCurPos[1] == '-' && FCurPos[2] == '>') {
    FCurPos += 3;
    FState = 0;
  } else {
    // Stepping over the lone dash makes sure that the next call does not find it again.
    FCurPos++;
    FState = 2;
  }
  return tokComment;
}
