// Code designers: handlers found, created, renamed and removed in script and
// unit text, used units, and the texts of new units and documents.
#include "codeedit/dccdes.h"
#include "codeedit/dcmemo.h"
#include "platform/Controls.h"
#include "platform/Forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using TMakeDesigner = std::function<TStringsCodeDesigner*()>;

// Wraps the construction in a function, so that a table row can name a designer class and each row
// gets a fresh object when its turn comes.
template <class T>
TMakeDesigner Designer() {
  return [] { return new T(nullptr); };
}

// Ties a designer to a string list of its own. The constructor body runs after Lines has been
// built, and the destructor body frees the designer before Lines goes, so the designer never holds
// a dead list.
struct TDesignerPtr {
  explicit TDesignerPtr(TStringsCodeDesigner* D) : D(D) { D->SetStrings(&Lines); }
  ~TDesignerPtr() { D->Free(); }
  TStringsCodeDesigner* operator->() const { return D; }
  TStringsCodeDesigner* D;
  TStringList Lines;
};

// A vector compares by content and is printed by gtest when it differs, which a TStrings pointer
// would not give.
std::vector<String> LinesOf(TStrings* S) {
  std::vector<String> out;
  for (Integer i = 0; i < S->Count(); i++) out.push_back(S->Strings(i));
  return out;
}

// Replaces the whole text, so one designer can serve several cases in a row.
void SetLines(TStrings* S, std::initializer_list<String> Lines) {
  S->Clear();
  for (const String& l : Lines) S->Add(l);
}

// Type information of the event with a single Sender parameter; it decides the parameter list of
// created handlers and which handlers fit.
PTypeInfo NotifyEvent() { return typinfo_detail::Traits<TNotifyEvent>::Info(); }

// Each row creates the same handler in one language, with or without an event type, and expects
// the exact lines and the place shown afterwards.
TEST(CodeDesigners, CreatingHandlersWritesTheLanguagesTemplate) {
  struct {
    const char* Language;
    TMakeDesigner Make;
    bool Sender;
    std::vector<String> Lines;
    // Zero-based index of the empty line between the opening and the end: 1 where the header opens
    // the body, 2 where a brace has its own line.
    Integer BodyLine;
  } const cases[] = {
      {"VBScript", Designer<TVbsCodeDesigner>(), false, {"Sub Button1Click", "", "End Sub"}, 1},
      {"VBScript", Designer<TVbsCodeDesigner>(), true, {"Sub Button1Click(Sender)", "", "End Sub"}, 1},
      {"JavaScript", Designer<TJsCodeDesigner>(), true, {"function Button1Click(Sender)", "{", "", "}"}, 2},
      {"JavaScript", Designer<TJsCodeDesigner>(), false, {"function Button1Click()", "{", "", "}"}, 2},
      {"Python", Designer<TPythonCodeDesigner>(), true, {"def Button1Click(Sender):", "", "#def"}, 1},
      {"Python", Designer<TPythonCodeDesigner>(), false, {"def Button1Click():", "", "#def"}, 1},
      {"Perl", Designer<TPerlCodeDesigner>(), true, {"sub Button1Click # Sender", "{", "", "}"}, 2},
  };
  for (const auto& c : cases) {
    TDesignerPtr d(c.Make());
    // Starts at -1, which is no line, so a callback that never comes fails the check below.
    Integer shown = -1;
    d->OnShowSource = [&](TObject*, Integer, Integer Y) { shown = Y; };
    d->CreateMethod("Button1Click", c.Sender ? NotifyEvent() : nullptr);
    EXPECT_EQ(LinesOf(&d.Lines), c.Lines) << c.Language;
    EXPECT_EQ(shown, c.BodyLine) << c.Language << ": shown at the body";
    // 0 means the handler exists with an empty body, so a fresh template must count as empty.
    EXPECT_EQ(d->CheckMethodName("Button1Click"), 0) << c.Language;

    // After text whose last line is not empty, an empty line first.
    SetLines(&d.Lines, {"x = 1"});
    d->CreateMethod("Other", nullptr);
    // The assertion guards the index below: the old line, the empty line and at least a header
    // make three.
    ASSERT_GE(d.Lines.Count(), 3) << c.Language;
    EXPECT_EQ(d.Lines.Strings(1), "") << c.Language;
    EXPECT_TRUE(d->MethodExists("Other")) << c.Language;
  }
}

TEST(CodeDesigners, FindingCheckingRenamingAndRemoving) {
  TDesignerPtr js(new TJsCodeDesigner(nullptr));
  SetLines(&js.Lines, {"function Foo(a, b)", "{", "  return a;", "}"});
  EXPECT_TRUE(js->MethodExists("Foo"));
  EXPECT_FALSE(js->MethodExists("foo")) << "JavaScript names keep their case";
  Integer x = 0, y = 0;
  ASSERT_TRUE(js->FindMethodPos("Foo", x, y));
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 0);

  TDesignerPtr vbs(new TVbsCodeDesigner(nullptr));
  SetLines(&vbs.Lines, {"Sub foo", "  x = 1", "End Sub", "' Sub bar", "End Sub"});
  // Unlike JavaScript, VBScript ignores case, so FOO finds foo.
  EXPECT_TRUE(vbs->MethodExists("FOO"));
  EXPECT_FALSE(vbs->MethodExists("bar")) << "a comment is no header";
  EXPECT_EQ(vbs->CheckMethodName("foo"), 2);

  // Missing, empty and with a body.
  SetLines(&js.Lines, {"function f() { }", "function g() { x = 1; }", "function h() {", "  if (a) { b(); }", "}"});
  // The results used throughout: 1 for a missing handler, 0 for an empty one, 2 for one with
  // statements.
  EXPECT_EQ(js->CheckMethodName("missing"), 1);
  EXPECT_EQ(js->CheckMethodName("f"), 0);
  EXPECT_EQ(js->CheckMethodName("g"), 2);
  EXPECT_EQ(js->CheckMethodName("h"), 2);
  TStringList body;
  ASSERT_TRUE(js->GetMethodBody("h", &body));
  // The header line and the closing brace are left out; the inner pair of braces must not end the
  // body early.
  EXPECT_EQ(LinesOf(&body), (std::vector<String>{"  if (a) { b(); }"}));

  // Names: identifiers that are no reserved word of the language.
  struct {
    TMakeDesigner Make;
    const char* Name;
    // "Function" passes in JavaScript while "function" fails, because its reserved words are
    // matched with case; "1st" fails for starting with a digit.
    bool Valid;
  } const names[] = {{Designer<TDelphiCodeDesigner>(), "begin", false}, {Designer<TSqlCodeDesigner>(), "select", false},
                     {Designer<TDelphiCodeDesigner>(), "Button1Click", true},
                     {Designer<TSqlCodeDesigner>(), "Button1Click", true},
                     {Designer<TJsCodeDesigner>(), "Function", true},  {Designer<TJsCodeDesigner>(), "function", false},
                     {Designer<TVbsCodeDesigner>(), "1st", false}};
  for (const auto& n : names) {
    TDesignerPtr d(n.Make());
    EXPECT_EQ(d->IsValidMethodName(n.Name), n.Valid) << d->ClassName() << " " << n.Name;
  }

  // A rename touches the header's name only.
  SetLines(&js.Lines, {"function Foo(a)", "{", "  Foo(a - 1);", "}"});
  // The recursive call in the body keeps the old name, as the expected text shows.
  js->RenameMethod("Foo", "Bar");
  EXPECT_EQ(LinesOf(&js.Lines), (std::vector<String>{"function Bar(a)", "{", "  Foo(a - 1);", "}"}));

  // Of three handlers the one with a body stays.
  SetLines(&js.Lines, {"function a()", "{", "}", "", "function b(x)", "{", "  return x;", "}", "", "function c() {}"});
  js->RemoveEmptyMethods();
  // Handlers a and c go with their own lines only; the empty lines that stood around b remain.
  EXPECT_EQ(LinesOf(&js.Lines), (std::vector<String>{"", "function b(x)", "{", "  return x;", "}", ""}));

  // Shown at the second line after the header.
  SetLines(&js.Lines, {"var a;", "", "// handlers", "", "function Foo()", "{", "", "}"});
  Integer shownX = 0, shownY = 0;
  js->OnShowSource = [&](TObject* S, Integer X, Integer Y) {
    EXPECT_EQ(S, js.D);
    shownX = X;
    shownY = Y;
  };
  js->ShowMethod("Foo");
  EXPECT_EQ(shownY, 6);
  EXPECT_EQ(shownX, 1);

  // Handlers that fit an event by their parameter count.
  SetLines(&vbs.Lines, {"Sub one(Sender)", "End Sub", "Sub two(Sender, X)", "End Sub", "Sub three", "End Sub"});
  TStringList fit;
  // TNotifyEvent has one parameter, so only "one" fits: "two" has two and "three" none. The names
  // do not matter.
  vbs->GetMethods(NotifyEvent(), &fit);
  EXPECT_EQ(LinesOf(&fit), (std::vector<String>{"one"}));
  fit.Clear();
  // Without an event type there is nothing to fit, and the full list comes back in text order.
  vbs->GetMethods(nullptr, &fit);
  EXPECT_EQ(LinesOf(&fit), (std::vector<String>{"one", "two", "three"}));
  vbs->RemoveMethod("two");
  EXPECT_EQ(LinesOf(&vbs.Lines), (std::vector<String>{"Sub one(Sender)", "End Sub", "Sub three", "End Sub"}));
}

TEST(CodeDesigners, UsedUnitsInComments) {
  TDesignerPtr vbs(new TVbsCodeDesigner(nullptr));
  // Only the first word after USEUNIT is the unit, so "extra" is dropped; a space between the
  // quote and USEUNIT makes the line an ordinary comment.
  SetLines(&vbs.Lines, {"'USEUNIT Unit1", "'USEUNIT Unit2 extra", "' USEUNIT NotOne", "x = 1"});
  TStringList units;
  vbs->GetUsedUnits(&units);
  EXPECT_EQ(LinesOf(&units), (std::vector<String>{"Unit1", "Unit2"}));
  units.Clear();
  units.Add("Unit2");
  units.Add("Unit3");
  // Unit2 is already used, so just Unit3 is added, above the existing lines.
  vbs->AddUsedUnits(&units);
  EXPECT_EQ(LinesOf(&vbs.Lines), (std::vector<String>{"'USEUNIT Unit3", "'USEUNIT Unit1", "'USEUNIT Unit2 extra",
                                                       "' USEUNIT NotOne", "x = 1"}));
  TDesignerPtr py(new TPythonCodeDesigner(nullptr));
  // In an empty text both units are written, in the order given and behind Python's comment sign.
  py->AddUsedUnits(&units);
  EXPECT_EQ(LinesOf(&py.Lines), (std::vector<String>{"#USEUNIT Unit2", "#USEUNIT Unit3"}));
}

TEST(CodeDesigners, UnitTexts) {
  TUnitCodeDesigner unit(nullptr);
  EXPECT_EQ(unit.NewUnitSource("Unit1"), "unit Unit1;\r\n\r\ninterface\r\n\r\nimplementation\r\n\r\nend.");
  THTMLCodeDesigner html(nullptr);
  EXPECT_EQ(html.NewUnitSource("T"),
            "<html>\r\n\r\n<head>\r\n<title>T</title>\r\n</head>\r\n\r\n<body>\r\n</body>\r\n</html>");

  std::unique_ptr<TForm> form(new TForm(nullptr));
  form->SetName("Form1");
  // The form owns the memo and frees it; its class is what brings dcmemo into the uses clause
  // checked below.
  auto* memo = new TDCMemo(form.get());
  memo->SetName("Memo1");
  String text = unit.NewFormSource(form.get(), "Unit1");
  // rfind with position 0 can match only at the start, so this is a test for a prefix.
  EXPECT_EQ(text.rfind("unit Unit1;\r\n\r\ninterface\r\n\r\nuses Windows, Messages", 0), 0u) << text;
  // Cuts the text at the semicolon that ends the uses clause, so that later matches cannot count.
  String uses = text.substr(0, text.find(';', text.find("uses")));
  EXPECT_NE(uses.find(", dcmemo"), String::npos) << uses;
  EXPECT_NE(uses.find(",\r\n     "), String::npos) << "a long list goes on on the next line";
  EXPECT_NE(text.find("  TForm1 = class(TForm)\r\n    Memo1: TDCMemo;\r\n  private"), String::npos) << text;
  const String ending = "var\r\n  Form1: TForm1;\r\n\r\nimplementation\r\n\r\n{$R *.DFM}\r\n\r\nend.";
  EXPECT_EQ(text.substr(text.size() - ending.size()), ending);

  // A handler for the mouse event of the form, declared in its class.
  TDelphiCodeDesigner delphi(nullptr);
  TStringList lines;
  lines.SetText(text);
  delphi.SetStrings(&lines);
  // The link leads the designer to the form, whose name gives the TForm1 prefix in the headers
  // below.
  delphi.SetLink(memo);
  EXPECT_EQ(delphi.FormName(), "Form1");
  Integer shown = -1;
  delphi.OnShowSource = [&](TObject*, Integer, Integer Y) { shown = Y; };
  // Needed only for the type information of its OnMouseDown property, which has five parameters.
  TControl probe(nullptr);
  delphi.CreateMethod("FormMouseDown", GetPropInfo(&probe, "OnMouseDown")->PropType);
  const String header =
      "procedure TForm1.FormMouseDown(Sender: TObject; Button: TMouseButton; Shift: TShiftState; X, Y: Integer);";
  Integer at = lines.IndexOf(header);
  ASSERT_GE(at, 0) << lines.Text();
  EXPECT_EQ(lines.Strings(at + 1), "begin");
  EXPECT_EQ(lines.Strings(at + 2), "");
  EXPECT_EQ(lines.Strings(at + 3), "end;");
  // Header, begin, then the empty line in which typing starts.
  EXPECT_EQ(shown, at + 2);
  EXPECT_EQ(lines.Strings(lines.Count() - 1), "end.");
  Integer declared = lines.IndexOf(
      "    procedure FormMouseDown(Sender: TObject; Button: TMouseButton; Shift: TShiftState; X, Y: Integer);");
  EXPECT_GE(declared, 0) << lines.Text();
  // The declaration is the last line before "private", in the part of the class where the form's
  // components stand.
  EXPECT_EQ(Trim(lines.Strings(declared + 1)), "private");
  // Pascal names ignore case, so the lower-case spelling finds the handler; 0 says its body is
  // still empty.
  EXPECT_EQ(delphi.CheckMethodName("formmousedown"), 0);
  TStringList found;
  delphi.GetMethods(GetPropInfo(&probe, "OnMouseDown")->PropType, &found);
  EXPECT_EQ(LinesOf(&found), (std::vector<String>{"FormMouseDown"}));
  found.Clear();
  delphi.GetMethods(NotifyEvent(), &found);
  EXPECT_EQ(found.Count(), 0);

  // Statements that close with "end" inside the body keep the count.
  lines.Insert(at + 2, "  try case X of 1: ; end; finally end;");
  EXPECT_EQ(delphi.CheckMethodName("FormMouseDown"), 2);

  delphi.RenameMethod("FormMouseDown", "FormDown");
  EXPECT_GE(lines.IndexOf("    procedure FormDown(Sender: TObject; Button: TMouseButton; Shift: TShiftState; X, Y: Integer);"), 0);
  EXPECT_TRUE(delphi.MethodExists("FormDown"));
  EXPECT_FALSE(delphi.MethodExists("FormMouseDown"));
  delphi.RemoveMethod("FormDown");
  TStringList original;
  original.SetText(text);
  // The comparison with the untouched text shows that creating, renaming and removing leave no
  // stray line behind.
  EXPECT_EQ(LinesOf(&lines), LinesOf(&original)) << "declaration and body gone";

  // The uses clause: a unit not yet there is added, the list ends with ";".
  TStringList units;
  units.Add("SysUtils");
  units.Add("dcparser");
  delphi.AddUsedUnits(&units);
  TStringList used;
  delphi.GetUsedUnits(&used);
  EXPECT_EQ(used.Strings(used.Count() - 1), "dcparser");
  // SysUtils was in the clause already, third after Windows and Messages, and is neither moved nor
  // doubled; dcparser goes to the end.
  EXPECT_EQ(used.IndexOf("SysUtils"), 2);
  std::vector<String> names = LinesOf(&used);
  EXPECT_EQ(std::count(names.begin(), names.end(), String("SysUtils")), 1);
  // The clause must be wrapped again after an addition, so no line passes 80 characters.
  for (Integer i = 0; i < lines.Count(); i++) EXPECT_LE(Length(lines.Strings(i)), 80) << lines.Strings(i);
  // A unit without a clause gets one after "interface".
  lines.SetText(unit.NewUnitSource("Unit2"));
  delphi.AddUsedUnits(&units);
  // The new unit text ends with "end." and no line break; the last one here comes from Text(),
  // which ends each line with one.
  EXPECT_EQ(lines.Text(), "unit Unit2;\r\n\r\ninterface\r\n\r\nuses SysUtils, dcparser;\r\n\r\nimplementation\r\n\r\nend.\r\n");
}

TEST(CodeDesigners, TheTextOfALinkedComponent) {
  std::unique_ptr<TForm> form(new TForm(nullptr));
  auto* memo = new TDCMemo(form.get());
  memo->SetText("function Foo() {}");
  TJsCodeDesigner js(nullptr);
  // Names the property of the linked component from which the strings are taken.
  js.SetPropName("Lines");
  js.SetLink(memo);
  EXPECT_EQ(js.GetStrings(), memo->Lines());
  EXPECT_TRUE(js.MethodExists("Foo"));
  js.SetPropName("NoSuchProperty");
  EXPECT_EQ(js.GetStrings(), memo->Lines()) << "a missing property leaves the text";
  // The designer must hear of the deletion and drop both the link and the strings, or the calls
  // below would reach freed memory.
  delete memo;
  EXPECT_EQ(js.Link(), nullptr);
  EXPECT_EQ(js.GetStrings(), nullptr);
  EXPECT_FALSE(js.MethodExists("Foo"));
}

}  // namespace
