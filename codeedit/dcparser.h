// Table-driven syntax parsers: one rule table per lexer state binds scanner
// routines to characters; a line is coloured by running the scanners over it
// from the state in force at its start. The same engine serves as a token
// stream over a whole TStrings.
#pragma once

#include "toolkit/dcsystem.h"

#include <array>
#include <functional>
#include <initializer_list>
#include <vector>

// Token kinds; each is also the index of the text style that paints it.
constexpr Integer tokWhitespace = 0;  // also: end of text
constexpr Integer tokString = 1;
constexpr Integer tokComment = 2;
constexpr Integer tokIdentifier = 3;
constexpr Integer tokInteger = 4;
constexpr Integer tokFloat = 5;
constexpr Integer tokReserved = 6;
constexpr Integer tokDelimiter = 7;
constexpr Integer tokDefine = 8;
constexpr Integer tokAssembler = 9;
constexpr Integer tokHtmlTag = 10;
constexpr Integer tokHtmlParam = 11;
constexpr Integer tokUrl = 12;
constexpr Integer tokBreakPoint = 13;
constexpr Integer tokErrorLine = 14;
// What a scanner answers when it made no token (a line break).
constexpr Integer tokNoToken = -1;

// The default style name of each token kind.
String TokenKindStyleName(Integer Kind);

// The bucket of a keyword: the same for every letter case.
Byte KeywordHash(const String& S);

// The component library's version tag; parsing ignores it.
using TDCVersion = String;

using TGetColorDataEvent = TMethodEvent<void(TObject* Sender, Integer Kind, const String& Text, String& Data)>;

// One saved parser state.
class TTokenData : public TCollectionItem {
  DECLARE_CLASS(TTokenData, TCollectionItem)
  explicit TTokenData(TCollection* ACollection) : TCollectionItem(ACollection) {}
  Integer TokenKind = 0;
  Integer State = 0;
  Integer LineIndex = 0;
  Integer CurColumn = 0;
  Integer TokenColumn = 0;
  Integer Value1 = 0;
  Integer Value2 = 0;
  Integer KeywordIndex = 0;
  const char* LineStart = nullptr;
};

// A scanner: starts at the character that selected it, moves the current
// position past its token and answers the token kind (or tokNoToken).
using TScannerProc = std::function<Integer()>;
using TRuleTable = std::array<TScannerProc, 256>;

class TCustomDCParser : public TSimpleParser {
  DECLARE_CLASS(TCustomDCParser, TSimpleParser)
  explicit TCustomDCParser(TComponent* AOwner);
  ~TCustomDCParser() override;
  void Loaded() override;

  Integer ColorString(const String& Line, Integer StartState, String& Attrs) override;
  // Text placed at the end of every parse error message.
  virtual String GetErrorPrefix() { return String(); }
  // Fires OnGetColorData, then brings Data to the length of Text (added bytes = Kind).
  virtual void DoGetColorData(Integer Kind, const String& Text, String& Data);
  virtual void SetLineIndex(Integer Index) { SetParserIndex(Index); }
  virtual void InitDefaultRules();
  virtual void LoadLine() {}
  virtual void RestoreState(TTokenData* Item);
  virtual void SaveState(TTokenData* Item);
  virtual TClass GetTokenDataClass() { return TTokenData::StaticClass(); }
  virtual void BuildKeywordTable();
  // Scanner of a brace comment that may continue on later lines (state 1).
  virtual Integer ContinueComment();
  // (token column + 1, line index + 1).
  virtual TDCPoint GetTokenPos();
  virtual void GetTokenText(String& S);
  String TokenText() {
    String s;
    GetTokenText(s);
    return s;
  }
  virtual Integer NextToken() { return GetToken(); }

  // Binds Scanner to every character of CharSet in each of States; a later
  // rule replaces an earlier one.
  void AddCharRule(std::initializer_list<Integer> States, const TScannerProc& Scanner, const TDCCharSet& CharSet);
  void SetBuffer(const char* P);
  bool IsKeyword(const String& Word);
  // Raises Exception with Msg, the token position and GetErrorPrefix.
  [[noreturn]] void Error(const String& Msg);

  // Token stream
  bool EndOfText() const { return FTokenKind == 0; }
  bool IsReservedWord(Integer Index) const { return FTokenKind == tokReserved && FKeywordIndex == Index; }
  bool IsDelimiterChar(Char C) const { return FTokenKind == tokDelimiter && FTokenStart && *FTokenStart == C; }
  bool NextIsDelimiter(Char C);
  bool NextIsReservedWord(Integer Index);
  bool SkipToReservedWord(Integer Index);
  void SkipComments();
  void NextTokenText(String& S);
  void NextNonCommentText(String& S);
  Integer PushState();
  Integer PopState();
  void PeekNextText(String& S);
  void PeekNextNonCommentText(String& S);
  Integer TokenColumn() const { return static_cast<Integer>(FTokenStart - FLineStart); }
  Integer CurrentColumn() const { return static_cast<Integer>(FCurPos - FLineStart); }
  void SetCurrentColumn(Integer C) { FCurPos = FLineStart + C; }

  TStringList* Keywords() const { return FKeywords; }
  void SetKeywords(TStrings* Value) { FKeywords->Assign(Value); }
  TStringList* SortedKeywords() const { return FSortedKeywords; }
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value);
  Integer TokenKind() const { return FTokenKind; }
  Integer State() const { return FState; }
  void SetState(Integer Value) { FState = Value; }
  Integer KeywordIndex() const { return FKeywordIndex; }
  Integer CommentKeywordIndex() const { return FCommentKeywordIndex; }
  bool StringUnterminated() const { return FStringUnterminated != 0; }
  Integer StateCount() const { return static_cast<Integer>(FTables.size()); }
  const TDCVersion& Version() const { return FVersion; }
  void SetVersion(const TDCVersion& Value) { FVersion = Value; }

  TGetColorDataEvent OnGetColorData;
  // Two values kept with the parser state for descendants.
  Integer Value1 = 0;
  Integer Value2 = 0;

protected:
  Integer GetToken();
  void KeywordsChanged(TObject* Sender);
  void NotifyListeners();
  // Points the buffer at P whatever the current position.
  void ResetBuffer(const char* P);

  // Shared scanners
  bool AtLineEnd(const char* P) const { return static_cast<unsigned char>(*P) < 32 && *P != '\t'; }
  bool ScanTo(Char C);
  Integer ScanDelimiter();
  Integer ScanIdentifier();
  Integer ScanNumber();
  void ScanExponent();
  Integer ScanQuoted(Char Q);
  Integer ScanPascalString();
  Integer ScanCharCode();
  Integer ScanEscapedString(Char Q);
  Integer ScanLineComment();
  Integer ScanSlash();
  Integer ContinueBlockComment(Char Close);
  Integer ScanHexNumber();
  // A line break: this character, and Pair right after it as part of the same break.
  Integer ScanLineBreak(Char Pair);
  // The line-break rules for the states given.
  void AddLineBreakRules(std::initializer_list<Integer> States);
  // Keywords from a fixed list, the table built once.
  void LoadKeywords(const std::vector<String>& Words) { StringsFromArray(FKeywords, Words); }

  Integer FKeywordIndex = -1;
  Integer FCommentKeywordIndex = -1;
  TStringList* FSortedKeywords;
  TStringList* FKeywords;
  std::vector<TRuleTable*> FTables;
  Integer FState = 0;
  TCollection* FSavedStates;
  std::vector<TStringList*> FBuckets;
  TDCVersion FVersion;
  Byte FStringUnterminated = 0;
  bool FCaseSensitive = false;
  const char* FTokenStart = "";
  const char* FCurPos = "";
  const char* FLineStart = "";
  Integer FTokenKind = -1;
};

// The token stream over the lines of a TStrings.
class TStringsParser : public TCustomDCParser {
  DECLARE_CLASS(TStringsParser, TCustomDCParser)
  explicit TStringsParser(TComponent* AOwner) : TCustomDCParser(AOwner) {}

  Integer NextToken() override;
  void SetLineIndex(Integer Index) override;
  void LoadLine() override;
  void Reset();
  void CheckStrings();

  TStrings* Strings() const { return FStrings; }
  void SetStrings(TStrings* Value);
  const String& LineText() const { return FLineText; }

private:
  TStrings* FStrings = nullptr;
  String FLineText;
};

// SQL: keywords in any case, "/* */" comments that continue over lines
// (state 2), "--" and "//" line comments, quoted strings and names.
class TSqlParser : public TStringsParser {
  DECLARE_CLASS(TSqlParser, TStringsParser)
  explicit TSqlParser(TComponent* AOwner);
  // "--" starts a line comment, a lone "-" is a delimiter.
  Integer ScanMinus();
};

// The characters that start a word: "A".."Z", "_", "a".."z".
TDCCharSet IdentStartChars();

// Pascal: brace and "(* *)" comments that continue over lines (states 1 and
// 2) and "asm ... end" blocks coloured as assembler (state 4, with its own
// comment states 5 to 7).
class TDelphiParser : public TStringsParser {
  DECLARE_CLASS(TDelphiParser, TStringsParser)
  explicit TDelphiParser(TComponent* AOwner);

private:
  Integer ScanWord();
  Integer ScanParen(bool InAsm);
  Integer ScanAsmSlash();
  Integer ScanAsm();
  // A comment scanner inside an assembler block: the states it leaves map to 4, 5 and 7.
  Integer InAsm(Integer Kind);
  bool AtAsmEnd() const;
};

// VBScript: "'" and "Rem" comment out the rest of the line; "&H" numbers.
class TVBScriptParser : public TStringsParser {
  DECLARE_CLASS(TVBScriptParser, TStringsParser)
  explicit TVBScriptParser(TComponent* AOwner);

private:
  Integer ScanWord();
  Integer ScanAmpersand();
};

// Python: "#" comments and triple-quoted strings that continue over lines
// (state 8 for three single quotes, 9 for three double quotes).
class TPythonParser : public TStringsParser {
  DECLARE_CLASS(TPythonParser, TStringsParser)
  explicit TPythonParser(TComponent* AOwner);

private:
  Integer ScanQuote(Char Q);
  Integer ContinueTriple(Char Q);
};

// JavaScript: case-sensitive keywords, "/* */" comments over lines (state 2),
// backslash escapes in double-quoted strings, "0x" numbers.
class TJavaScriptParser : public TStringsParser {
  DECLARE_CLASS(TJavaScriptParser, TStringsParser)
  explicit TJavaScriptParser(TComponent* AOwner);

private:
  Integer ScanZero();
};

// Perl: case-sensitive keywords, "#" comments, strings in either quote in
// which a backslash escapes the quote.
class TPerlParser : public TStringsParser {
  DECLARE_CLASS(TPerlParser, TStringsParser)
  explicit TPerlParser(TComponent* AOwner);

private:
  Integer ScanString(Char Q);
};

// HTML: tags (state 3 inside one) with their attribute names, and "<!-- -->"
// comments that continue over lines (state 2). No keywords.
class THTMLParser : public TStringsParser {
  DECLARE_CLASS(THTMLParser, TStringsParser)
  explicit THTMLParser(TComponent* AOwner);

private:
  Integer ScanTagOpen();
  Integer ScanTagClose();
  Integer ScanAttributeName();
  Integer ContinueHtmlComment();
};
