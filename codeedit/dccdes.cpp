/*
 * Finds, writes, renames and removes event handlers in source text held by a string list, for
 * several script languages and Pascal units. TStringsCodeDesigner does the shared work: Link and
 * PropName select the strings, ForEachHandler runs the parser over them, and the lookups repeat
 * that walk instead of keeping positions, which any edit would shift. The language classes tell
 * the walk where a method starts and ends, and supply the template for a new one. The unit
 * designer also looks after the declaration in the form's class and the uses clause. Each designer
 * has one parser, which every walk resets.
 */
#include "codeedit/dccdes.h"

#include "codeedit/dcdbmemo.h"
#include "codeedit/dcmemo.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_CLASS(TStringsCodeDesigner, p) {
  using D = TStringsCodeDesigner;
  p.Prop("Link", &D::Link, &D::SetLink);
  p.Prop("PropName", &D::PropName, &D::SetPropName);
  p.Prop("Version", &D::Version, &D::SetVersion);
}
IMPLEMENT_CLASS(TScriptCodeDesigner, p) {}
IMPLEMENT_CLASS(TVbsCodeDesigner, p) {}
IMPLEMENT_CLASS(TJsCodeDesigner, p) {}
IMPLEMENT_CLASS(TPerlCodeDesigner, p) {}
IMPLEMENT_CLASS(TPythonCodeDesigner, p) {}
IMPLEMENT_CLASS(TUnitCodeDesigner, p) {
  p.Prop("FormName", &TUnitCodeDesigner::FormName, &TUnitCodeDesigner::SetFormName);
}
IMPLEMENT_CLASS(TDelphiCodeDesigner, p) {}
IMPLEMENT_CLASS(TSqlCodeDesigner, p) {}
IMPLEMENT_CLASS(THTMLCodeDesigner, p) {}

namespace {
bool IsUnitNameChar(Char C) {
  return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_' || C == '.';
}

// The names of a parameter declaration list "A, B: T; var C: U" (no parentheses).
Integer CountDeclaredNames(const String& List) {
  // Each group between semicolons is cut at its colon, and its names are its commas plus one. "A,
  // B: T; var C: U" gives 2 + 1 = 3; an empty group adds nothing, so an empty list gives 0.
  Integer n = 0;
  size_t from = 0;
  for (;;) {
    size_t semi = List.find(';', from);
    String group = List.substr(from, semi == String::npos ? String::npos : semi - from);
    String names = group.substr(0, group.find(':'));
    for (const char* modifier : {"var ", "const ", "out "})
      if (SameText(Trim(names).substr(0, std::strlen(modifier)), modifier)) names = Trim(names).substr(std::strlen(modifier));
    if (!Trim(names).empty()) n += static_cast<Integer>(std::count(names.begin(), names.end(), ',')) + 1;
    if (semi == String::npos) break;
    from = semi + 1;
  }
  return n;
}

// The text between the first "(" and the next ")".
String Parenthesized(const String& S) {
  // The search for ")" starts at the "(", so an earlier ")" is passed over: ") (A)" gives "A".
  size_t open = S.find('('), close = S.find(')', open == String::npos ? 0 : open);
  if (open == String::npos || close == String::npos) return String();
  return S.substr(open + 1, close - open - 1);
}

// Without method data the kind is unknown, and the handler is written as a procedure.
bool IsFunctionKind(const TMethodData* Data) {
  return Data && (Data->Kind == mkFunction || Data->Kind == mkSafeFunction);
}
}  // namespace

// Tells which unit declares each editor class, so that GetObjectUnitName can name it for a uses
// clause. Calls after the first return at once.
void RegisterCodeEditorUnits() {
  static bool done = false;
  if (done) return;
  done = true;
  for (TClass c : {TMemoSource::StaticClass(), TCustomMemoSource::StaticClass()}) RegisterClassUnit(c, "dcstring");
  for (TClass c : {TDCMemo::StaticClass(), TCustomDCMemo::StaticClass()}) RegisterClassUnit(c, "dcmemo");
  RegisterClassUnit(TDBMemoSource::StaticClass(), "dcdbmemo");
  for (TClass c : {TSqlParser::StaticClass(), TDelphiParser::StaticClass(), TVBScriptParser::StaticClass(),
                   TPythonParser::StaticClass(), TJavaScriptParser::StaticClass(), TPerlParser::StaticClass(),
                   THTMLParser::StaticClass()})
    RegisterClassUnit(c, "dcparser");
  for (TClass c : {TVbsCodeDesigner::StaticClass(), TJsCodeDesigner::StaticClass(), TPerlCodeDesigner::StaticClass(),
                   TPythonCodeDesigner::StaticClass(), TUnitCodeDesigner::StaticClass(),
                   TDelphiCodeDesigner::StaticClass(), TSqlCodeDesigner::StaticClass(),
                   THTMLCodeDesigner::StaticClass()})
    RegisterClassUnit(c, "dccdes");
}

// ---------------------------------------------------------------------------
// TStringsCodeDesigner

TStringsCodeDesigner::~TStringsCodeDesigner() {
  // The parser was created without an owner, so nothing else frees it.
  if (FParser) FParser->Free();
}

// Created at the first call and kept. The result is null when the language has no parser class;
// ForEachHandler tests that before it calls the hooks, which use the parser without a test of
// their own.
TStringsParser* TStringsCodeDesigner::Parser() {
  if (!FParser)
    if (TClass cls = GetParserClass()) FParser = dynamic_cast<TStringsParser*>(cls->Create(nullptr));
  return FParser;
}

// The free notification moves from the old component to the new one, so that Notification hears of
// the link's end even when another component owns it.
void TStringsCodeDesigner::SetLink(TComponent* Value) {
  if (Value == FLink) return;
  if (FLink) FLink->RemoveFreeNotification(this);
  FLink = Value;
  if (FLink) FLink->FreeNotification(this);
  UpdateStrings();
}

void TStringsCodeDesigner::SetPropName(const String& Value) {
  if (Value == FPropName) return;
  FPropName = Value;
  UpdateStrings();
}

void TStringsCodeDesigner::UpdateStrings() {
  if (!FLink) {
    FStrings = nullptr;
    return;
  }
  if (!FPropName.empty() && IsPublishedProp(FLink, FPropName) && PropType(FLink, FPropName) == tkClass)
    FStrings = dynamic_cast<TStrings*>(GetObjectProp(FLink, FPropName));
}

// FStrings was reached through the link, so both pointers have to be dropped together.
void TStringsCodeDesigner::Notification(TComponent* AComponent, TOperation Operation) {
  TCodeDesigner::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FLink) {
    FLink = nullptr;
    FStrings = nullptr;
  }
}

// Takes the next token that is no comment as the name. Anything but an identifier is refused, so
// an anonymous "function (" in JavaScript makes no handler.
bool TStringsCodeDesigner::ReadName(String& Name, Integer& Column) {
  TStringsParser* p = Parser();
  p->NextNonCommentText(Name);
  Column = p->TokenColumn();
  return p->TokenKind() == tokIdentifier;
}

// Passes each handler to Each, in text order, until Each returns false. The walk goes on where
// ReadHandlerEnd stopped, so a method nested in a body is not reported. Each must not change the
// strings or move the parser if the walk is to go on; the callers here copy what they need and
// edit afterwards.
void TStringsCodeDesigner::ForEachHandler(const std::function<bool(const THandler&)>& Each) {
  TStringsParser* p = Parser();
  if (!p || !FStrings) return;
  p->SetStrings(FStrings);
  p->Reset();
  while (p->NextToken() != 0) {
    if (!IsMethodKeyword()) continue;
    THandler h;
    h.Line = p->ParserIndex();
    if (!ReadName(h.Name, h.NameColumn)) continue;
    // Read again after the name, which may stand on a later line than the keyword.
    h.NameLine = p->ParserIndex();
    String line = h.NameLine < FStrings->Count() ? FStrings->Strings(h.NameLine) : String();
    // What follows the name on its own line, "(A, B)" for "Sub Foo(A, B)", is what ParamCount sees
    // later; parameters on further lines are not in it. The min keeps a column past the end of the
    // line from making substr throw.
    h.HeaderRest = line.substr(std::min(line.size(), static_cast<size_t>(p->CurrentColumn())));
    ReadHandlerEnd(h);
    if (!Each(h)) return;
  }
}

// Finds the lines where the body opens and ends, and whether anything stands between. The
// parameter list is passed over first: in Python's "def f(a: int):" the colon inside it would
// otherwise be taken for the start of the block.
void TStringsCodeDesigner::ReadHandlerEnd(THandler& H) {
  TStringsParser* p = Parser();
  auto lastLine = [this] { return std::max(FStrings->Count() - 1, 0); };
  String next;
  p->PeekNextNonCommentText(next);
  if (next == "(") {
    p->SkipComments();
    for (Integer depth = 1; depth > 0 && p->NextToken() != 0;) {
      if (p->IsDelimiterChar('(')) depth++;
      else if (p->IsDelimiterChar(')')) depth--;
    }
  }
  // Languages whose body has no opening token skip this search. Where one is sought and the text
  // ends first, the handler reaches to the last line.
  if (!BodyFollowsHeader()) {
    while (p->NextToken() != 0 && !IsBlockBegin()) {
    }
    if (p->EndOfText()) {
      H.BlockLine = H.EndLine = lastLine();
      return;
    }
  }
  H.BlockLine = p->ParserIndex();
  // The depth starts at 1 for the block already opened. In "begin if x then begin y; end; end;" it
  // goes 1, 2, 1, 0 and the last "end" closes the handler. An end marker closes it at any depth,
  // and the end of the text does too.
  for (Integer depth = 1;;) {
    if (p->NextToken() == 0) {
      H.EndLine = lastLine();
      return;
    }
    if (IsEndMarker()) break;
    if (IsNestedBlockBegin()) {
      depth++;
    } else if (IsBlockEnd() && --depth == 0) {
      break;
    }
    // Any token before the end counts, even one that just opens or closes an inner block.
    H.Empty = false;
  }
  H.EndLine = p->ParserIndex();
}

// The first handler of that name wins, and Handler is left alone when there is none.
bool TStringsCodeDesigner::FindHandler(const String& Name, THandler& Handler) {
  bool found = false;
  ForEachHandler([&](const THandler& h) {
    if (!SameName(h.Name, Name)) return true;
    Handler = h;
    found = true;
    return false;
  });
  return found;
}

// Deletes From to To, both included, and cuts To down to the last line. Going upwards keeps the
// indexes still to be deleted valid. EndUpdate is called on the error path as well, or the list
// would stay locked in its update.
void TStringsCodeDesigner::DeleteLines(Integer From, Integer To) {
  FStrings->BeginUpdate();
  try {
    for (Integer i = std::min(To, FStrings->Count() - 1); i >= From; i--) FStrings->Delete(i);
  } catch (...) {
    FStrings->EndUpdate();
    throw;
  }
  FStrings->EndUpdate();
}

// Names without types: the parameters Sender and Key give "(Sender, Key)", and no data gives "()".
String TStringsCodeDesigner::ParamListText(const TMethodData* Data) {
  String s;
  if (Data)
    for (const TParamData& p : Data->Params) s += (s.empty() ? "" : ", ") + p.Name;
  return "(" + s + ")";
}

Integer TStringsCodeDesigner::ParamCount(const String& HeaderRest) {
  return CountDeclaredNames(Parenthesized(HeaderRest));
}

void TStringsCodeDesigner::CreateMethod(const String& Name, PTypeInfo TypeData) {
  if (!FStrings) return;
  FStrings->BeginUpdate();
  try {
    Integer at = NewHandlerLine();
    if (at > 0 && !FStrings->Strings(at - 1).empty()) FStrings->Insert(at++, String());
    WriteTemplate(at, Name, GetMethodData(TypeData));
  } catch (...) {
    FStrings->EndUpdate();
    throw;
  }
  FStrings->EndUpdate();
  // Comes after the update is closed, and finds the new handler by parsing the changed text again.
  ShowMethod(Name);
}

void TStringsCodeDesigner::ShowMethod(const String& Name) {
  THandler h;
  if (FindHandler(Name, h)) DoShowSource(1, h.Line + BodyOffset());
}

// Replaces the name in the handler's header, by column. Other uses of it in the text stay, such as
// calls, or the assignment of a VBScript function's result to its own name.
void TStringsCodeDesigner::RenameMethod(const String& OldName, const String& NewName) {
  THandler h;
  if (!FindHandler(OldName, h)) return;
  String line = FStrings->Strings(h.NameLine);
  FStrings->SetStrings(h.NameLine, line.substr(0, static_cast<size_t>(h.NameColumn)) + NewName +
                                    line.substr(static_cast<size_t>(h.NameColumn) + h.Name.size()));
}

// Whole lines go, from the one with the keyword to the one with the end, along with anything else
// on them.
void TStringsCodeDesigner::RemoveMethod(const String& Name) {
  THandler h;
  if (FindHandler(Name, h)) DeleteLines(h.Line, h.EndLine);
}

// One handler is removed per walk, because each removal shifts the lines below it. A walk that
// finds no empty one leaves empty.Line negative, which ends the loop.
void TStringsCodeDesigner::RemoveEmptyMethods() {
  for (;;) {
    THandler empty;
    ForEachHandler([&](const THandler& h) {
      if (!h.Empty) return true;
      empty = h;
      return false;
    });
    if (empty.Line < 0) return;
    RemoveMethod(empty.Name);
  }
}

// Lists the handlers that could serve an event, judged by the number of parameters and not by
// their types. For an event with two parameters "Sub A(x, y)" is listed and "Sub B(x)" is not;
// without method data every handler is.
void TStringsCodeDesigner::GetMethods(PTypeInfo TypeData, TStrings* List) {
  const TMethodData* data = GetMethodData(TypeData);
  ForEachHandler([&](const THandler& h) {
    if (!data || ParamCount(h.HeaderRest) == static_cast<Integer>(data->Params.size())) List->Add(h.Name);
    return true;
  });
}

bool TStringsCodeDesigner::MethodExists(const String& Name) {
  THandler h;
  return FindHandler(Name, h);
}

// A language without a parser has no keyword list, so there any valid identifier will do.
bool TStringsCodeDesigner::IsValidMethodName(const String& Name) {
  if (!IsValidIdent(Name)) return false;
  TStringsParser* p = Parser();
  return !p || !p->IsKeyword(Name);
}

// Returns 1 when the name is free, 0 when an empty handler has it and 2 when that handler has a
// body.
Integer TStringsCodeDesigner::CheckMethodName(const String& Name) {
  THandler h;
  if (!FindHandler(Name, h)) return 1;
  return h.Empty ? 0 : 2;
}

void TStringsCodeDesigner::GetUsedUnits(TStrings* List) {
  String prefix = CommentPrefix();
  if (prefix.empty() || !FStrings) return;
  String mark = prefix + "USEUNIT ";
  for (Integer i = 0; i < FStrings->Count(); i++) {
    const String line = FStrings->Strings(i);
    // The mark has to start the line, in exactly this spelling. The unit's name then ends at the
    // first character that cannot belong to one, so a remark after it is ignored.
    if (line.compare(0, mark.size(), mark) != 0) continue;
    String rest = Trim(line.substr(mark.size()));
    size_t n = 0;
    while (n < rest.size() && IsUnitNameChar(rest[n])) n++;
    if (n > 0) List->Add(rest.substr(0, n));
  }
}

void TStringsCodeDesigner::AddUsedUnits(TStrings* List) {
  String prefix = CommentPrefix();
  if (prefix.empty() || !FStrings) return;
  // Holds the units already named and, as the loop goes on, those just added, so a unit that
  // occurs twice in List gets one line. The new lines go to the top of the text in the order of
  // List.
  TStringList named;
  GetUsedUnits(&named);
  FStrings->BeginUpdate();
  try {
    Integer at = 0;
    for (Integer i = 0; i < List->Count(); i++) {
      const String unit = List->Strings(i);
      if (unit.empty() || named.IndexOf(unit) >= 0) continue;
      FStrings->Insert(at++, prefix + "USEUNIT " + unit);
      named.Add(unit);
    }
  } catch (...) {
    FStrings->EndUpdate();
    throw;
  }
  FStrings->EndUpdate();
}

String TStringsCodeDesigner::GetTypeName(PTypeInfo TypeData) { return TypeData ? TypeData->Name : String(); }

bool TStringsCodeDesigner::FindMethodPos(const String& Name, Integer& X, Integer& Y) {
  THandler h;
  if (!FindHandler(Name, h)) return false;
  // X counts from 1, Y from 0: in "Sub Foo" on the first line the name is at column 4, which gives
  // X = 5 and Y = 0.
  X = h.NameColumn + 1;
  Y = h.NameLine;
  return true;
}

bool TStringsCodeDesigner::GetMethodBody(const String& Name, TStrings* Body) {
  THandler h;
  if (!FindHandler(Name, h)) return false;
  Body->BeginUpdate();
  Body->Clear();
  // The lines strictly between the opening and the end; text that shares a line with either of
  // them is left out.
  for (Integer i = h.BlockLine + 1; i < h.EndLine; i++) Body->Add(FStrings->Strings(i));
  Body->EndUpdate();
  return true;
}

// ---------------------------------------------------------------------------
// Scripts

void TScriptCodeDesigner::WriteLines(Integer At, const std::vector<String>& Lines) {
  for (const String& l : Lines) FStrings->Insert(At++, l);
}

// Looks at reserved words, so "sub" in a string or comment does not count, and ignores case, as
// VBScript does.
bool TVbsCodeDesigner::IsMethodKeyword() {
  TStringsParser* p = Parser();
  if (p->TokenKind() != tokReserved) return false;
  String word = p->TokenText();
  if (!SameText(word, "function") && !SameText(word, "sub")) return false;
  // Only as the line's first word: "End Sub" and "Exit Sub" are none.
  const String& line = p->LineText();
  size_t first = line.find_first_not_of(" \t");
  return first == static_cast<size_t>(p->TokenColumn());
}

// "End If" and "End Select" do not match, so inner blocks need no counting. The second word is
// just peeked at.
bool TVbsCodeDesigner::IsEndMarker() {
  TStringsParser* p = Parser();
  if (p->TokenKind() != tokReserved || !SameText(p->TokenText(), "end")) return false;
  String next;
  p->PeekNextText(next);
  return SameText(next, "sub") || SameText(next, "function");
}

String TVbsCodeDesigner::HeaderKeyword(const TMethodData* Data) { return IsFunctionKind(Data) ? "Function " : "Sub "; }

// A handler without parameters is written "Sub Name", without parentheses.
String TVbsCodeDesigner::ParamListText(const TMethodData* Data) {
  return Data && !Data->Params.empty() ? TScriptCodeDesigner::ParamListText(Data) : String();
}

void TVbsCodeDesigner::WriteTemplate(Integer At, const String& Name, const TMethodData* Data) {
  // A function ends as one: "End Sub" would not close it.
  WriteLines(At, {HeaderKeyword(Data) + Name + ParamListText(Data), String(),
                  IsFunctionKind(Data) ? "End Function" : "End Sub"});
}

// Maps a type to VBScript's name for it. An integer type whose range fits 16 bits is "Integer", so
// 0 to 255 qualifies, and a wider one is "Long". Floating types not named here become "Double";
// other kinds, such as strings and classes, give an empty text.
String TVbsCodeDesigner::GetTypeName(PTypeInfo TypeData) {
  if (!TypeData) return String();
  Integer code = 0;
  if (TypeData->Kind == tkInteger) code = TypeData->MinValue >= -32768 && TypeData->MaxValue <= 32767 ? 2 : 3;
  else if (TypeData->Kind == tkFloat)
    code = SameText(TypeData->Name, "Single") ? 4 : SameText(TypeData->Name, "Currency") ? 6
         : SameText(TypeData->Name, "TDateTime") ? 7 : 5;
  static const char* const names[] = {"", "", "Integer", "Long", "Single", "Double", "Currency", "Date"};
  return names[code];
}

// Compared with its case, since JavaScript keywords are lower case.
bool TJsCodeDesigner::IsMethodKeyword() {
  TStringsParser* p = Parser();
  return p->TokenKind() == tokReserved && p->TokenText() == "function";
}

bool TJsCodeDesigner::IsBlockBegin() { return Parser()->IsDelimiterChar('{'); }

bool TJsCodeDesigner::IsBlockEnd() { return Parser()->IsDelimiterChar('}'); }

void TJsCodeDesigner::WriteTemplate(Integer At, const String& Name, const TMethodData* Data) {
  // The braces stand on lines of their own because GetMethodBody returns the lines between them,
  // here the blank one.
  WriteLines(At, {HeaderKeyword(Data) + Name + ParamListText(Data), "{", String(), "}"});
}

bool TPerlCodeDesigner::IsMethodKeyword() {
  TStringsParser* p = Parser();
  return p->TokenKind() == tokReserved && p->TokenText() == "sub";
}

// The parameters go into a comment after the name, as in "sub Name # Sender, Key", from which
// ParamCount can count them again.
String TPerlCodeDesigner::ParamListText(const TMethodData* Data) {
  String s;
  if (Data)
    for (const TParamData& p : Data->Params) s += (s.empty() ? "" : ", ") + p.Name;
  return s.empty() ? String() : " # " + s;
}

Integer TPerlCodeDesigner::ParamCount(const String& HeaderRest) {
  // For " # Sender, Key" the count is 2; a header without the comment counts as having no
  // parameters.
  size_t hash = HeaderRest.find('#');
  return hash == String::npos ? 0 : CountDeclaredNames(HeaderRest.substr(hash + 1));
}

bool TPythonCodeDesigner::IsMethodKeyword() {
  TStringsParser* p = Parser();
  return p->TokenKind() == tokReserved && SameText(p->TokenText(), "def");
}

bool TPythonCodeDesigner::IsBlockBegin() { return Parser()->IsDelimiterChar(':'); }

// A handler ends at a comment that starts with "#def", which WriteTemplate puts below the body.
// The "def" of the next header is a reserved word and no comment, so it is not mistaken for the
// marker.
bool TPythonCodeDesigner::IsEndMarker() {
  TStringsParser* p = Parser();
  return p->TokenKind() == tokComment && p->TokenText().compare(0, 4, "#def") == 0;
}

void TPythonCodeDesigner::WriteTemplate(Integer At, const String& Name, const TMethodData* Data) {
  // "def f:" is no Python: without parameters the list is "()".
  WriteLines(At, {HeaderKeyword(Data) + Name + ParamListText(Data) + ":", String(), "#def"});
}

// ---------------------------------------------------------------------------
// Units

String TUnitCodeDesigner::NewUnitSource(const String& UnitName) {
  return Format("unit %s;\r\n\r\ninterface\r\n\r\nimplementation\r\n\r\nend.", {UnitName});
}

// Writes the source of a form's unit: a uses clause with the units of its components, a class with
// a field for each named component, and a variable for the form.
String TUnitCodeDesigner::NewFormSource(TComponent* Form, const String& UnitName) {
  // Without the registration GetObjectUnitName would not know the units of the editor's own
  // classes.
  RegisterCodeEditorUnits();
  TStringList units;
  units.SetCommaText("Windows,Messages,SysUtils,Classes,Graphics,Controls,Forms,Dialogs");
  String fields;
  for (Integer i = 0; i < Form->ComponentCount(); i++) {
    TComponent* c = Form->Components(i);
    String unit = GetObjectUnitName(c);
    // Each unit is listed once. A component without a name gets no field, but its unit is still
    // used.
    if (!unit.empty() && units.IndexOf(unit) < 0) units.Add(unit);
    if (!c->Name().empty()) fields += "    " + c->Name() + ": " + c->ClassName() + ";\r\n";
  }
  String uses;
  Integer run = 0;
  for (Integer i = 0; i < units.Count(); i++) {
    if (i > 0) {
      uses += ",";
      // run is the length written on the current line, each name counted with two more for the
      // comma and space. The eight standard units reach 65 after "Forms", so "Dialogs" starts the
      // second line.
      if (run > 60) {
        uses += "\r\n     ";
        run = 0;
      } else {
        uses += " ";
      }
    }
    uses += units.Strings(i);
    run += Length(units.Strings(i)) + 2;
  }
  // ReadName and WriteTemplate look for the class under this same name, "T" before the form's
  // name.
  String cls = "T" + Form->Name();
  return Format(
      "unit %s;\r\n\r\ninterface\r\n\r\nuses %s;\r\n\r\ntype\r\n  %s = class(%s)\r\n%s  private\r\n    {private "
      "declarations}\r\n  protected\r\n    {protected declarations}\r\n  public\r\n    {public declarations}\r\n  "
      "end;\r\n\r\nvar\r\n  %s: %s;\r\n\r\nimplementation\r\n\r\n{$R *.DFM}\r\n\r\nend.",
      {UnitName, uses, cls, Form->ClassName(), fields, Form->Name(), cls});
}

String TUnitCodeDesigner::FormName() const {
  if (!FFormName.empty()) return FFormName;
  // The outermost form that owns the linked component, or the link itself.
  String name;
  for (TComponent* c = Link(); c; c = c->Owner())
    if (dynamic_cast<TCustomForm*>(c)) name = c->Name();
  // Without a named form among the owners the link's own name serves; without a link the result is
  // empty.
  return name.empty() && Link() ? Link()->Name() : name;
}

bool TUnitCodeDesigner::IsMethodKeyword() {
  TStringsParser* p = Parser();
  if (p->TokenKind() != tokReserved) return false;
  String word = p->TokenText();
  return SameText(word, "procedure") || SameText(word, "function");
}

// With a form name set, just "TForm1.Click" is a handler for the form Form1. A name without a dot,
// as in the declarations inside the class, is refused then and accepted when there is no form
// name. Name and Column end up at the part after the dot, which is what RenameMethod replaces.
bool TUnitCodeDesigner::ReadName(String& Name, Integer& Column) {
  TStringsParser* p = Parser();
  p->NextNonCommentText(Name);
  Column = p->TokenColumn();
  if (p->TokenKind() != tokIdentifier) return false;
  String form = FormName();
  String dot;
  p->PeekNextNonCommentText(dot);
  if (dot != ".") return form.empty();
  // "TForm1.Name": only the form's class counts.
  if (!SameText(Name, "T" + form)) return false;
  p->NextNonCommentText(dot);
  p->NextNonCommentText(Name);
  Column = p->TokenColumn();
  return p->TokenKind() == tokIdentifier;
}

bool TUnitCodeDesigner::IsBlockBegin() {
  TStringsParser* p = Parser();
  return p->TokenKind() == tokReserved && SameText(p->TokenText(), "begin");
}

// Each of these words needs an "end" of its own. Were one left out, its "end" would close the
// handler too early.
bool TUnitCodeDesigner::IsNestedBlockBegin() {
  // "case", "try" and "asm" also close with "end".
  TStringsParser* p = Parser();
  if (p->TokenKind() != tokReserved) return false;
  String word = p->TokenText();
  for (const char* w : {"begin", "case", "try", "asm", "record"})
    if (SameText(word, w)) return true;
  return false;
}

bool TUnitCodeDesigner::IsBlockEnd() {
  TStringsParser* p = Parser();
  return p->TokenKind() == tokReserved && SameText(p->TokenText(), "end");
}

String TUnitCodeDesigner::HeaderKeyword(const TMethodData* Data) {
  return IsFunctionKind(Data) ? "function " : "procedure ";
}

String TUnitCodeDesigner::ParamListText(const TMethodData* Data) {
  if (!Data || Data->Params.empty()) return String();
  auto modifier = [](const TParamData& P) {
    return P.Flags.Contains(pfVar) ? "var " : P.Flags.Contains(pfConst) ? "const " : P.Flags.Contains(pfOut) ? "out " : "";
  };
  auto type = [](const TParamData& P) { return (P.Flags.Contains(pfArray) ? "Array of " : "") + P.TypeName; };
  String s;
  const auto& params = Data->Params;
  // i jumps from group to group. Sender: TObject followed by X and Y, both Integer, becomes
  // "(Sender: TObject; X, Y: Integer)".
  for (size_t i = 0; i < params.size();) {
    // Neighbours of one modifier and type share a declaration.
    String names = params[i].Name;
    size_t j = i + 1;
    while (j < params.size() && modifier(params[j]) == modifier(params[i]) && type(params[j]) == type(params[i]))
      names += ", " + params[j++].Name;
    s += (s.empty() ? "" : "; ") + String(modifier(params[i])) + names;
    // A parameter without a type is written by its name alone, as Pascal allows for "var Buffer".
    if (!params[i].TypeName.empty()) s += ": " + type(params[i]);
    i = j;
  }
  return "(" + s + ")";
}

Integer TUnitCodeDesigner::ParamCount(const String& HeaderRest) { return CountDeclaredNames(Parenthesized(HeaderRest)); }

// Qualified gives the header of the body, "procedure TForm1.Click(Sender: TObject);", and
// otherwise the declaration for the class, without "TForm1.". Without a form name both look alike.
String TUnitCodeDesigner::MethodHeader(const String& Name, const TMethodData* Data, bool Qualified) {
  String form = FormName();
  String s = HeaderKeyword(Data) + (Qualified && !form.empty() ? "T" + form + "." : String()) + Name +
             ParamListText(Data);
  if (IsFunctionKind(Data)) s += ": " + Data->ResultType;
  return s + ";";
}

// Searches upwards for the closing "end.", so that a new handler lands in front of it; without one
// it goes to the end of the text.
Integer TUnitCodeDesigner::NewHandlerLine() {
  for (Integer i = FStrings->Count() - 1; i >= 0; i--)
    if (SameText(Trim(FStrings->Strings(i)), "end.")) return i;
  return FStrings->Count();
}

void TUnitCodeDesigner::WriteTemplate(Integer At, const String& Name, const TMethodData* Data) {
  // Asked before the inserts, which change Count. The body is written before the declaration,
  // because a line added higher up would shift At.
  bool beforeEnd = At < FStrings->Count();
  for (const String& l : {MethodHeader(Name, Data, true), String("begin"), String(), String("end;")})
    FStrings->Insert(At++, l);
  if (beforeEnd) FStrings->Insert(At, String());
  // The declaration: in the class's published part, before "private".
  String cls = "T" + FormName();
  bool inClass = false;
  for (Integer i = 0; i < FStrings->Count(); i++) {
    String t = Trim(FStrings->Strings(i));
    if (!inClass) {
      // The character after the name is compared too, so "TForm10 = class" is not taken for
      // TForm1.
      inClass = SameText(t.substr(0, cls.size() + 1), cls + " ") || SameText(t.substr(0, cls.size() + 1), cls + "=");
      continue;
    }
    // The first "private" or "end;" below the class's opening line ends its published part.
    // Returning right after the insert stops the loop from going on over shifted lines.
    if (SameText(t, "private") || SameText(t, "end;")) {
      FStrings->Insert(i, "    " + MethodHeader(Name, Data, false));
      return;
    }
  }
}

// Finds where the interface part declares the method, and gives up at "implementation", beyond
// which the bodies stand. The first procedure or function of that name counts. Returns its line,
// or -1; NameColumn is set when it is found.
Integer TUnitCodeDesigner::FindDeclaration(const String& Name, Integer& NameColumn) {
  TStringsParser* p = Parser();
  if (!p || !FStrings) return -1;
  p->SetStrings(FStrings);
  p->Reset();
  while (p->NextToken() != 0) {
    if (p->TokenKind() != tokReserved) continue;
    String word = p->TokenText();
    if (SameText(word, "implementation")) return -1;
    if (!SameText(word, "procedure") && !SameText(word, "function")) continue;
    String name;
    p->NextNonCommentText(name);
    if (p->TokenKind() == tokIdentifier && SameText(name, Name)) {
      NameColumn = p->TokenColumn();
      return p->ParserIndex();
    }
  }
  return -1;
}

// Renames the body's header and the declaration within one update. The second search parses the
// text again, as the two places are found in different ways.
void TUnitCodeDesigner::RenameMethod(const String& OldName, const String& NewName) {
  FStrings->BeginUpdate();
  try {
    TStringsCodeDesigner::RenameMethod(OldName, NewName);
    Integer column = 0;
    Integer line = FindDeclaration(OldName, column);
    if (line >= 0) {
      String s = FStrings->Strings(line);
      // The name in the text may differ from OldName in case but not in length, so OldName's size
      // cuts out the right part.
      FStrings->SetStrings(line, s.substr(0, static_cast<size_t>(column)) + NewName +
                                  s.substr(static_cast<size_t>(column) + OldName.size()));
    }
  } catch (...) {
    FStrings->EndUpdate();
    throw;
  }
  FStrings->EndUpdate();
}

void TUnitCodeDesigner::RemoveMethod(const String& Name) {
  THandler h;
  if (!FindHandler(Name, h)) return;
  FStrings->BeginUpdate();
  try {
    DeleteLines(h.Line, h.EndLine);
    // The blank line the handler was written after goes with it.
    if (h.Line < FStrings->Count() && h.Line > 0 && Trim(FStrings->Strings(h.Line)).empty() &&
        Trim(FStrings->Strings(h.Line - 1)).empty())
      FStrings->Delete(h.Line);
    Integer column = 0;
    // Searched for after the handler is gone, so the line fits the text as it now stands. The one
    // line that holds the name is deleted.
    Integer line = FindDeclaration(Name, column);
    if (line >= 0) FStrings->Delete(line);
  } catch (...) {
    FStrings->EndUpdate();
    throw;
  }
  FStrings->EndUpdate();
}

// Finds the uses clause of the interface part and collects its units. First and UsesColumn locate
// "uses", Last and EndColumn the semicolon: for "uses A, B;" the columns are 0 and 9. EndColumn is
// -1 when the text ends before a semicolon.
bool TUnitCodeDesigner::FindUsesClause(Integer& First, Integer& Last, Integer& UsesColumn, Integer& EndColumn,
                                       std::vector<String>& Units) {
  TStringsParser* p = Parser();
  if (!p || !FStrings) return false;
  p->SetStrings(FStrings);
  p->Reset();
  while (p->NextToken() != 0) {
    if (p->TokenKind() != tokReserved) continue;
    String word = p->TokenText();
    if (SameText(word, "implementation")) return false;
    if (!SameText(word, "uses")) continue;
    First = p->ParserIndex();
    UsesColumn = p->TokenColumn();
    // Reserved words are taken as well, so a unit whose name the parser treats as a keyword is not
    // lost.
    while (p->NextToken() != 0 && !p->IsDelimiterChar(';'))
      if (p->TokenKind() == tokIdentifier || p->TokenKind() == tokReserved) Units.push_back(p->TokenText());
    Last = p->ParserIndex();
    EndColumn = p->EndOfText() ? -1 : p->TokenColumn();
    return true;
  }
  return false;
}

void TUnitCodeDesigner::GetUsedUnits(TStrings* List) {
  Integer first, last, usesColumn, endColumn;
  std::vector<String> units;
  if (FindUsesClause(first, last, usesColumn, endColumn, units))
    for (const String& u : units) List->Add(u);
}

void TUnitCodeDesigner::AddUsedUnits(TStrings* List) {
  if (!FStrings) return;
  Integer first = -1, last = -1, usesColumn = 0, endColumn = -1;
  std::vector<String> units;
  bool found = FindUsesClause(first, last, usesColumn, endColumn, units);
  std::vector<String> added;
  for (Integer i = 0; i < List->Count(); i++) {
    String u = List->Strings(i);
    // Compared without case, as Pascal does with names, against the units in the clause and those
    // already picked from List.
    auto same = [&](const String& x) { return SameText(x, u); };
    if (u.empty() || std::any_of(units.begin(), units.end(), same) || std::any_of(added.begin(), added.end(), same))
      continue;
    added.push_back(u);
  }
  // With nothing new to add the text is not touched at all.
  if (added.empty()) return;
  units.insert(units.end(), added.begin(), added.end());
  String prefix, suffix;
  if (found) {
    // The clause is rewritten as a whole, so the text before "uses" and after the semicolon is
    // kept to be put back around it.
    prefix = FStrings->Strings(first).substr(0, static_cast<size_t>(usesColumn));
    String end = FStrings->Strings(last);
    suffix = endColumn >= 0 ? end.substr(static_cast<size_t>(endColumn) + 1) : String();
  }
  // Broken before a line would pass 80 characters.
  std::vector<String> lines{prefix + "uses "};
  for (size_t i = 0; i < units.size(); i++) {
    String piece = units[i] + (i + 1 < units.size() ? "," : ";");
    String& line = lines.back();
    // The first test asks whether the line already holds a unit, "uses " being five characters, so
    // a long name does not leave a bare "uses" behind. A line of 72 with "Dialogs;" to come would
    // reach 72 + 1 + 8 = 81 and is broken.
    if (line.size() > prefix.size() + 5 && line.size() + 1 + piece.size() > 80) {
      lines.push_back("     " + piece);
    } else {
      if (line.size() > prefix.size() + 5) line += " ";
      line += piece;
    }
  }
  lines.back() += suffix;
  FStrings->BeginUpdate();
  try {
    if (found) {
      // Deleted from the bottom up, which leaves first as the place where the new lines go in.
      for (Integer i = last; i >= first; i--) FStrings->Delete(i);
    } else {
      // A clause of its own after "interface".
      first = 0;
      for (Integer i = 0; i < FStrings->Count(); i++)
        if (SameText(Trim(FStrings->Strings(i)), "interface")) {
          first = i + 1;
          break;
        }
      FStrings->Insert(first++, String());
    }
    for (const String& l : lines) FStrings->Insert(first++, l);
  } catch (...) {
    FStrings->EndUpdate();
    throw;
  }
  FStrings->EndUpdate();
}

// ---------------------------------------------------------------------------
// HTML

String THTMLCodeDesigner::NewUnitSource(const String& UnitName) {
  return Format("<html>\r\n\r\n<head>\r\n<title>%s</title>\r\n</head>\r\n\r\n<body>\r\n</body>\r\n</html>", {UnitName});
}

// A page has no fields or class to write, so the form gives just its name as the title; without a
// form the unit's name is used.
String THTMLCodeDesigner::NewFormSource(TComponent* Form, const String& UnitName) {
  return NewUnitSource(Form ? Form->Name() : UnitName);
}
