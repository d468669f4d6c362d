// Code designers: event handlers kept in script or unit text. A designer reads
// the lines through its language's token stream, finds a handler by name,
// writes new ones from its language's template, renames and removes them, and
// asks its host (OnShowSource) to show a handler's body.
#pragma once

#include "codeedit/dcparser.h"
#include "platform/MethodInfo.h"
#include "toolkit/dcsystem.h"

#include <functional>

class TStringsCodeDesigner : public TCodeDesigner {
  DECLARE_CLASS(TStringsCodeDesigner, TCodeDesigner)
  explicit TStringsCodeDesigner(TComponent* AOwner) : TCodeDesigner(AOwner) {}
  ~TStringsCodeDesigner() override;

  void SetStrings(TStrings* Value) override { FStrings = Value; }
  TStrings* GetStrings() override { return FStrings; }
  // Appends a handler from the template (after an empty line), then shows its body.
  void CreateMethod(const String& Name, PTypeInfo TypeData) override;
  // OnShowSource with column 1 of the handler's first body line.
  void ShowMethod(const String& Name) override;
  void RenameMethod(const String& OldName, const String& NewName) override;
  void RemoveMethod(const String& Name) override;
  void RemoveEmptyMethods() override;
  // With TypeData, only the handlers with as many parameters as the event.
  void GetMethods(PTypeInfo TypeData, TStrings* List) override;
  bool MethodExists(const String& Name) override;
  // An identifier that is no reserved word of the language.
  bool IsValidMethodName(const String& Name) override;
  // 1 no such handler, 0 one with an empty body, 2 one with a body.
  Integer CheckMethodName(const String& Name) override;
  // The units named by comment lines "<comment>USEUNIT <unit>".
  void GetUsedUnits(TStrings* List) override;
  // Such lines at the top for the units not named yet.
  void AddUsedUnits(TStrings* List) override;
  String GetTypeName(PTypeInfo TypeData) override;
  String NewUnitSource(const String& UnitName) override { return String(); }
  String NewFormSource(TComponent* Form, const String& UnitName) override { return String(); }
  // The handler's name: X its 1-based column, Y its line.
  bool FindMethodPos(const String& Name, Integer& X, Integer& Y) override;
  // The lines between the body's begin and its end.
  bool GetMethodBody(const String& Name, TStrings* Body) override;

  // The parser of the language, made on first use; nullptr for none.
  TStringsParser* Parser();
  // The component whose published TStrings property PropName holds the text.
  TComponent* Link() const { return FLink; }
  void SetLink(TComponent* Value);
  const String& PropName() const { return FPropName; }
  void SetPropName(const String& Value);
  const TDCVersion& Version() const { return FVersion; }
  void SetVersion(const TDCVersion& Value) { FVersion = Value; }

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

  struct THandler {
    Integer Line = -1;  // of the header's keyword
    Integer NameLine = -1;
    Integer NameColumn = 0;
    String Name;
    String HeaderRest;  // the header line after the name
    Integer BlockLine = -1;
    Integer EndLine = -1;
    bool Empty = true;
  };
  // Every handler in text order until Each answers false.
  void ForEachHandler(const std::function<bool(const THandler&)>& Each);
  bool FindHandler(const String& Name, THandler& Handler);
  void DeleteLines(Integer From, Integer To);

  // ---- the language, at the parser's current token
  // The token begins a handler's header.
  virtual bool IsMethodKeyword() { return false; }
  // The handler's name after the keyword; False when it is no handler.
  virtual bool ReadName(String& Name, Integer& Column);
  // The first begin of the body, and begins inside it.
  virtual bool IsBlockBegin() { return false; }
  virtual bool IsNestedBlockBegin() { return IsBlockBegin(); }
  virtual bool IsBlockEnd() { return false; }
  // Ends the handler whatever the nesting.
  virtual bool IsEndMarker() { return false; }
  // No begin token: the body follows the header.
  virtual bool BodyFollowsHeader() { return false; }
  // The first body line's distance from the header.
  virtual Integer BodyOffset() { return 1; }
  virtual String CommentPrefix() { return String(); }
  virtual bool SameName(const String& A, const String& B) { return SameText(A, B); }
  virtual String HeaderKeyword(const TMethodData* Data) { return String(); }
  // "(A, B)" from the event's parameter names.
  virtual String ParamListText(const TMethodData* Data);
  // How many parameters the header's rest declares.
  virtual Integer ParamCount(const String& HeaderRest);
  // The handler's lines, inserted at line At.
  virtual void WriteTemplate(Integer At, const String& Name, const TMethodData* Data) {}
  // Where a new handler goes.
  virtual Integer NewHandlerLine() { return FStrings->Count(); }

  TStrings* FStrings = nullptr;

private:
  void ReadHandlerEnd(THandler& Handler);
  void UpdateStrings();
  TStringsParser* FParser = nullptr;
  TComponent* FLink = nullptr;
  String FPropName;
  TDCVersion FVersion;
};

// The script languages.
class TScriptCodeDesigner : public TStringsCodeDesigner {
  DECLARE_CLASS(TScriptCodeDesigner, TStringsCodeDesigner)
  explicit TScriptCodeDesigner(TComponent* AOwner) : TStringsCodeDesigner(AOwner) {}

protected:
  // Header, the template's own lines between, and the closing line.
  void WriteLines(Integer At, const std::vector<String>& Lines);
};

// "Sub Name(A, B)" ... "End Sub"; names in any case.
class TVbsCodeDesigner : public TScriptCodeDesigner {
  DECLARE_CLASS(TVbsCodeDesigner, TScriptCodeDesigner)
  explicit TVbsCodeDesigner(TComponent* AOwner) : TScriptCodeDesigner(AOwner) {}
  TClass GetParserClass() override { return TVBScriptParser::StaticClass(); }
  // By variant type: Integer, Long, Single, Double, Currency, Date; empty for others.
  String GetTypeName(PTypeInfo TypeData) override;

protected:
  bool IsMethodKeyword() override;
  bool IsEndMarker() override;
  bool BodyFollowsHeader() override { return true; }
  String CommentPrefix() override { return "'"; }
  String HeaderKeyword(const TMethodData* Data) override;
  String ParamListText(const TMethodData* Data) override;
  void WriteTemplate(Integer At, const String& Name, const TMethodData* Data) override;
};

// "function Name(A, B)" with its body in braces; names as written.
class TJsCodeDesigner : public TScriptCodeDesigner {
  DECLARE_CLASS(TJsCodeDesigner, TScriptCodeDesigner)
  explicit TJsCodeDesigner(TComponent* AOwner) : TScriptCodeDesigner(AOwner) {}
  TClass GetParserClass() override { return TJavaScriptParser::StaticClass(); }

protected:
  bool IsMethodKeyword() override;
  bool IsBlockBegin() override;
  bool IsBlockEnd() override;
  Integer BodyOffset() override { return 2; }
  String CommentPrefix() override { return "//"; }
  bool SameName(const String& A, const String& B) override { return A == B; }
  String HeaderKeyword(const TMethodData*) override { return "function "; }
  void WriteTemplate(Integer At, const String& Name, const TMethodData* Data) override;
};

// "sub Name # A, B" with its body in braces.
class TPerlCodeDesigner : public TJsCodeDesigner {
  DECLARE_CLASS(TPerlCodeDesigner, TJsCodeDesigner)
  explicit TPerlCodeDesigner(TComponent* AOwner) : TJsCodeDesigner(AOwner) {}
  TClass GetParserClass() override { return TPerlParser::StaticClass(); }

protected:
  bool IsMethodKeyword() override;
  String CommentPrefix() override { return "#"; }
  String HeaderKeyword(const TMethodData*) override { return "sub "; }
  String ParamListText(const TMethodData* Data) override;
  Integer ParamCount(const String& HeaderRest) override;
};

// "def Name(A, B):" ... "#def"; names in any case.
class TPythonCodeDesigner : public TScriptCodeDesigner {
  DECLARE_CLASS(TPythonCodeDesigner, TScriptCodeDesigner)
  explicit TPythonCodeDesigner(TComponent* AOwner) : TScriptCodeDesigner(AOwner) {}
  TClass GetParserClass() override { return TPythonParser::StaticClass(); }

protected:
  bool IsMethodKeyword() override;
  bool IsBlockBegin() override;
  bool IsNestedBlockBegin() override { return false; }
  bool IsEndMarker() override;
  String CommentPrefix() override { return "#"; }
  String HeaderKeyword(const TMethodData*) override { return "def "; }
  void WriteTemplate(Integer At, const String& Name, const TMethodData* Data) override;
};

// A whole unit: its new text, a form's unit, the uses clause, and handlers
// "procedure TForm1.Name(...)" in the implementation part, declared in the class.
class TUnitCodeDesigner : public TStringsCodeDesigner {
  DECLARE_CLASS(TUnitCodeDesigner, TStringsCodeDesigner)
  explicit TUnitCodeDesigner(TComponent* AOwner) : TStringsCodeDesigner(AOwner) {}
  TClass GetParserClass() override { return TDelphiParser::StaticClass(); }
  bool IsUnitDesigner() override { return true; }
  String NewUnitSource(const String& UnitName) override;
  String NewFormSource(TComponent* Form, const String& UnitName) override;
  // The units of the interface part's uses clause.
  void GetUsedUnits(TStrings* List) override;
  // Into that clause; a clause is made after "interface" when there is none.
  void AddUsedUnits(TStrings* List) override;
  void RenameMethod(const String& OldName, const String& NewName) override;
  void RemoveMethod(const String& Name) override;

  // The form whose class the handlers belong to; by default the form that owns Link.
  String FormName() const;
  void SetFormName(const String& Value) { FFormName = Value; }
  // "procedure TForm1.Name(Sender: TObject; X, Y: Integer);" (without the class with Qualified off).
  String MethodHeader(const String& Name, const TMethodData* Data, bool Qualified);

protected:
  bool IsMethodKeyword() override;
  bool ReadName(String& Name, Integer& Column) override;
  bool IsBlockBegin() override;
  bool IsNestedBlockBegin() override;
  bool IsBlockEnd() override;
  Integer BodyOffset() override { return 2; }
  String HeaderKeyword(const TMethodData* Data) override;
  String ParamListText(const TMethodData* Data) override;
  Integer ParamCount(const String& HeaderRest) override;
  void WriteTemplate(Integer At, const String& Name, const TMethodData* Data) override;
  Integer NewHandlerLine() override;

private:
  // The line of the handler's declaration in the class, -1 when none.
  Integer FindDeclaration(const String& Name, Integer& NameColumn);
  // The uses clause of the interface part: its first and last line, the column of
  // "uses" and of the closing ";"; False when there is none.
  bool FindUsesClause(Integer& First, Integer& Last, Integer& UsesColumn, Integer& EndColumn,
                      std::vector<String>& Units);
  String FFormName;
};

class TDelphiCodeDesigner : public TUnitCodeDesigner {
  DECLARE_CLASS(TDelphiCodeDesigner, TUnitCodeDesigner)
  explicit TDelphiCodeDesigner(TComponent* AOwner) : TUnitCodeDesigner(AOwner) {}
};

class TSqlCodeDesigner : public TStringsCodeDesigner {
  DECLARE_CLASS(TSqlCodeDesigner, TStringsCodeDesigner)
  explicit TSqlCodeDesigner(TComponent* AOwner) : TStringsCodeDesigner(AOwner) {}
  TClass GetParserClass() override { return TSqlParser::StaticClass(); }
};

class THTMLCodeDesigner : public TStringsCodeDesigner {
  DECLARE_CLASS(THTMLCodeDesigner, TStringsCodeDesigner)
  explicit THTMLCodeDesigner(TComponent* AOwner) : TStringsCodeDesigner(AOwner) {}
  TClass GetParserClass() override { return THTMLParser::StaticClass(); }
  // A new document titled UnitName.
  String NewUnitSource(const String& UnitName) override;
  String NewFormSource(TComponent* Form, const String& UnitName) override;
};

// The units of the code editor's classes, for the uses lists of form units.
void RegisterCodeEditorUnits();
