/*
 * Holds the program's list of function descriptions and offers it through two dialogs, one
 * choosing a function by category and the other composing a call from up to three expressions. The
 * registry fills itself on the first call of frInstalledFunctions. The chooser reads the
 * categories once, in its constructor, but asks for function names again on each tree change; the
 * path runs from tree node to name list to description to the two labels. The argument dialog
 * needs its function name and syntax label set before it is shown, because the syntax decides
 * which rows are enabled.
 */
#include "reportdesigner/FR_Funcs.h"

#include <algorithm>

#include "reportdesigner/FR_DlgKit.h"
#include "reportdesigner/FR_Expr.h"

namespace {
enum : Integer {
  frAllFunctionsText = 54000,
  frFirstCategory = 54001,
  frFirstDescription = 54010,
  frFuncCaption = 54100,
  frArgCaption = 54101,
  frArgument = 54102,
  frCategoriesText = 54131,
  frFunctionsText = 54132
};

// The standard rows: the category's index and the names, in the order of their descriptions.
struct TStandardRows {
  Integer Category;
  std::vector<const char*> Names;
};
// Order matters here: a name's description is found by its position counted through all the rows.
// AVG takes string 54010, SUM 54014 and DAYOF, first of the second row, 54015; the 50 names end at
// 54059. A name put in the middle shifts the description of each name after it, so the string
// table has to change with it.
const TStandardRows StandardRows[] = {
    {0, {"AVG", "COUNT", "MAX", "MIN", "SUM"}},
    {1, {"DAYOF", "MONTHOF", "STRTODATE", "STRTOTIME", "YEAROF", "DATE", "TIME"}},
    {2, {"FORMATDATETIME", "FORMATFLOAT", "LENGTH", "LOWERCASE", "NAMECASE", "TRIM", "UPPERCASE", "COPY", "STR"}},
    {3, {"INPUT", "IF", "PAGE#", "LINE#", "LINETHROUGH#", "COLUMN#", "TOTALPAGES"}},
    {4, {"MOD", "ROUND", "FRAC", "INT"}},
    {5, {"NOT", "AND", "OR", "TRUE", "FALSE"}},
    {6,
     {"MROK", "MRCANCEL", "CURY", "FREESPACE", "FINALPASS", "PAGEHEIGHT", "PAGEWIDTH", "PROGRESS", "MODALRESULT",
      "STOPREPORT", "NEWPAGE", "NEWCOLUMN", "SHOWBAND"}},
};

// The vector is a copy of its own, so sorting leaves the registry in the order of insertion. The
// comparison ignores case, and equal names both stay in the list.
void AssignSorted(std::vector<String> Names, TStrings* List) {
  std::sort(Names.begin(), Names.end(), [](const String& A, const String& B) { return CompareText(A, B) < 0; });
  List->BeginUpdate();
  List->Clear();
  for (const String& N : Names) List->Add(N);
  List->EndUpdate();
}
}  // namespace

void TfrInstalledFunctions::Add(const String& Name, const String& Category, const String& Description) {
  if (Category.empty()) return;
  // Duplicate names are not rejected. A second row of the same name shows up in the lists, but
  // GetFunctionDesc stops at the first one, so its description is not reached by name.
  FItems.push_back({Name, Category, Description});
}

String TfrInstalledFunctions::GetFunctionDesc(const String& Name) const {
  for (const TfrFunctionDescription& F : FItems)
    if (SameText(F.Name, Name)) return F.Description;
  return String();
}

void TfrInstalledFunctions::GetCategories(TStrings* List) const {
  std::vector<String> Names;
  for (const TfrFunctionDescription& F : FItems)
    if (std::none_of(Names.begin(), Names.end(), [&](const String& N) { return N == F.Category; }))
      Names.push_back(F.Category);
  AssignSorted(std::move(Names), List);
}

void TfrInstalledFunctions::GetFunctions(const String& Category, TStrings* List) const {
  // The root node of the tree carries the "All functions" text as its caption, so a node's text
  // can be passed here unchanged, whether it is the root or a category.
  const bool All = Category.empty() || Category == frAllFunctions();
  std::vector<String> Names;
  for (const TfrFunctionDescription& F : FItems)
    if (All || SameText(F.Category, Category)) Names.push_back(F.Name);
  AssignSorted(std::move(Names), List);
}

TfrInstalledFunctions& frInstalledFunctions() {
  // Built once, on first use, and not deleted, so references to the registry stay valid until the
  // program ends.
  static TfrInstalledFunctions* Functions = [] {
    auto* F = new TfrInstalledFunctions;
    // Text advances for each name even if Add drops the row for an empty category, so the later
    // descriptions keep their numbers.
    Integer Text = frFirstDescription;
    for (const TStandardRows& Rows : StandardRows)
      for (const char* Name : Rows.Names) F->Add(Name, frLoadStr(frFirstCategory + Rows.Category), frLoadStr(Text++));
    return F;
  }();
  return *Functions;
}

String frAllFunctions() { return frLoadStr(frAllFunctionsText); }

void frSplitDescription(const String& Description, String& Syntax, String& Explanation) {
  auto Slash = Description.find('/');
  // Without a slash the find gives npos, and the whole text becomes the syntax. "F(X)/a/b" splits
  // into "F(X)" and "a/b", since later slashes belong to the explanation.
  Syntax = Description.substr(0, Slash);
  Explanation = Slash == String::npos ? String() : Description.substr(Slash + 1, 1000);
}

// ============================================================ TfrFuncForm

IMPLEMENT_CLASS(TfrFuncForm, p) {}

TfrFuncForm::TfrFuncForm(TComponent* owner) : TForm(owner) {
  SetName("frFuncForm");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(440);
  SetClientHeight(316);
  SetCaption(frLoadStr(frFuncCaption));
  ImageList1 = new TImageList(this, 16, 16);
  // The order of adding fixes the indexes the nodes use below: 0 for the folder, 1 for a category.
  ImageList1->AddMasked(frListPicture(lpFolder), clOlive);
  ImageList1->AddMasked(frListPicture(lpCategory), clOlive);
  frAddCaptioned<TLabel>(this, this, "Label1", frCategoriesText, 8, 6, 140, 14);
  Tree1 = frAddControl<TTreeView>(this, this, "Tree1", 8, 22, 150, 188);
  Tree1->SetImages(ImageList1);
  Tree1->SetReadOnly(true);
  Tree1->SetHideSelection(false);
  Tree1->OnChange = TTVChangedEvent(this, &TfrFuncForm::Tree1Change);
  frAddCaptioned<TLabel>(this, this, "Label2", frFunctionsText, 166, 6, 140, 14);
  FuncLB = frAddControl<TListBox>(this, this, "FuncLB", 166, 22, 266, 188);
  FuncLB->OnClick = TNotifyEvent(this, &TfrFuncForm::FuncLBClick);
  FuncLB->OnDblClick = TNotifyEvent(this, &TfrFuncForm::FuncLBDblClick);
  GroupBox1 = frAddControl<TGroupBox>(this, this, "GroupBox1", 8, 214, 424, 64);
  FuncLabel = frAddControl<TLabel>(this, GroupBox1, "FuncLabel", 8, 14, 408, 14);
  FuncLabel->Font()->SetStyle(TFontStyles{fsBold});
  DescrLabel = frAddControl<TLabel>(this, GroupBox1, "DescrLabel", 8, 30, 408, 30);
  DescrLabel->SetAutoSize(false);
  DescrLabel->SetWordWrap(true);
  frAddOkCancel(this, this, 276, 284, Button1, Button2);
  FuncLabel->SetCaption("");
  // Nodes come only after the list and the labels exist, because a change of selection leads to
  // Tree1Change, which writes to them.
  TTreeNode* Root = Tree1->Items()->Add(nullptr, frAllFunctions());
  Root->SetImageIndex(0);
  Root->SetSelectedIndex(0);
  TStringList Categories;
  frInstalledFunctions().GetCategories(&Categories);
  for (Integer I = 0; I < Categories.Count(); ++I) {
    TTreeNode* N = Tree1->Items()->AddChild(Root, Categories.Strings(I));
    N->SetImageIndex(1);
    N->SetSelectedIndex(1);
  }
  Root->Expand(true);
  Tree1->SetSelected(Root);
  // Called directly so that the list and labels are filled at the start without relying on
  // SetSelected to raise the event.
  Tree1Change(Tree1, Root);
}

// The child controls are destroyed after this body has run. With the handler detached, a selection
// change during that teardown cannot call into a form that is already half gone.
TfrFuncForm::~TfrFuncForm() { Tree1->OnChange = TTVChangedEvent(); }

void TfrFuncForm::Tree1Change(TObject*, TTreeNode* Node) {
  if (!Node) return;
  frInstalledFunctions().GetFunctions(Node->Text(), FuncLB->Items());
  // An empty category gives -1, which makes FuncLBClick blank the labels. The click handler is
  // called by hand because setting the index from code is not a click.
  FuncLB->SetItemIndex(FuncLB->Items()->Count() ? 0 : -1);
  FuncLBClick(FuncLB);
}

// With no item chosen both strings stay empty, so the text of the previous function does not
// linger.
void TfrFuncForm::FuncLBClick(TObject*) {
  String Syntax, Explanation;
  if (FuncLB->ItemIndex() >= 0)
    frSplitDescription(frInstalledFunctions().GetFunctionDesc(FuncLB->Items()->Strings(FuncLB->ItemIndex())), Syntax,
                       Explanation);
  FuncLabel->SetCaption(Syntax);
  DescrLabel->SetCaption(Explanation);
}

void TfrFuncForm::FuncLBDblClick(TObject*) {
  // A double click in an empty list must not close the dialog as OK, as there would be no name to
  // return.
  if (FuncLB->ItemIndex() >= 0) SetModalResult(mrOk);
}

String TfrFuncForm::SelectedName() const {
  return FuncLB->ItemIndex() >= 0 ? FuncLB->Items()->Strings(FuncLB->ItemIndex()) : String();
}

// ========================================================= TfrFuncArgForm

IMPLEMENT_CLASS(TfrFuncArgForm, p) {}

TfrFuncArgForm::TfrFuncArgForm(TComponent* owner) : TForm(owner) {
  SetName("frFuncArgForm");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(380);
  SetClientHeight(206);
  SetCaption(frLoadStr(frArgCaption));
  // Pointers to the members let one loop create and store all three rows. Rows are 28 pixels
  // apart, which puts the edits at 8, 36 and 64 and their labels 4 pixels lower.
  TLabel** Labels[] = {&Label1, &Label2, &Label3};
  TfrComboEdit** Edits[] = {&ArgEdit1, &ArgEdit2, &ArgEdit3};
  const char* LabelNames[] = {"Label1", "Label2", "Label3"};
  const char* EditNames[] = {"ArgEdit1", "ArgEdit2", "ArgEdit3"};
  for (Integer I = 0; I < 3; ++I) {
    TLabel* L = frAddControl<TLabel>(this, this, LabelNames[I], 8, 12 + I * 28, 80, 14);
    // The ampersand makes the digit an access key, and SetFocusControl below sends that key to the
    // row's edit.
    L->SetCaption(frLoadStr(frArgument) + " &" + IntToStr(I + 1));
    auto* E = frAddControl<TfrComboEdit>(this, this, EditNames[I], 90, 8 + I * 28, 282, 21);
    E->SetStyle(csSimple);
    E->SetButtonHint(frLoadStr(frInsertExpressionHint));
    E->OnButtonClick = TNotifyEvent(this, &TfrFuncArgForm::ArgButtonClick);
    L->SetFocusControl(E);
    *Labels[I] = L;
    *Edits[I] = E;
  }
  GroupBox1 = frAddControl<TGroupBox>(this, this, "GroupBox1", 8, 94, 364, 72);
  FuncLabel = frAddControl<TLabel>(this, GroupBox1, "FuncLabel", 8, 14, 348, 14);
  FuncLabel->Font()->SetStyle(TFontStyles{fsBold});
  DescrLabel = frAddControl<TLabel>(this, GroupBox1, "DescrLabel", 8, 32, 348, 34);
  DescrLabel->SetAutoSize(false);
  DescrLabel->SetWordWrap(true);
  frAddOkCancel(this, this, 216, 174, Button1, Button2);
  OnShow = TNotifyEvent(this, &TfrFuncArgForm::FormShow);
  OnCloseQuery = TCloseQueryEvent(this, &TfrFuncArgForm::FormCloseQuery);
}

void TfrFuncArgForm::EnableRows() {
  const String& Syntax = FuncLabel->Caption();
  // The commas of the syntax stand for the arguments after the first. Two commas, as in "F(A, B,
  // C)", enable both rows, one enables only row 2, and none disables both. Row 1 is left enabled
  // even for a function without arguments.
  const auto Commas = std::count(Syntax.begin(), Syntax.end(), ',');
  for (auto [L, E, Row] : {std::tuple{Label2, ArgEdit2, 1}, std::tuple{Label3, ArgEdit3, 2}}) {
    L->SetEnabled(Commas >= Row);
    E->SetEnabled(Commas >= Row);
  }
}

// The rows are worked out on showing, not in the constructor, since the syntax label is filled in
// between.
void TfrFuncArgForm::FormShow(TObject*) { EnableRows(); }

// The event may come from the combo itself or from its inner button, so both are compared. The
// edit changes only when the expression dialog is accepted.
void TfrFuncArgForm::ArgButtonClick(TObject* Sender) {
  for (TfrComboEdit* E : {ArgEdit1, ArgEdit2, ArgEdit3})
    if (Sender == E || Sender == E->Button()) {
      String Expr = E->Text();
      if (frEditExpression(Expr)) E->SetText(Expr);
    }
}

void TfrFuncArgForm::FormCloseQuery(TObject*, bool& CanClose) {
  // A third argument without a second would slide into second place.
  if (ModalResult() != mrOk || ArgEdit3->Text().empty() || !ArgEdit2->Text().empty()) return;
  CanClose = false;
  // SetFocus raises an exception on a control that is disabled or hidden, hence the test.
  if (ArgEdit2->CanFocus()) ArgEdit2->SetFocus();
}

// Empty second and third arguments are skipped along with their commas: COPY with "S", "1" and "2"
// gives "COPY(S, 1, 2)", and DATE with nothing entered gives "DATE()". The texts go in as typed,
// without a syntax check.
String TfrFuncArgForm::Result() const {
  String S = FuncName + "(" + ArgEdit1->Text();
  for (TfrComboEdit* E : {ArgEdit2, ArgEdit3})
    if (!E->Text().empty()) S += ", " + E->Text();
  return S + ")";
}
