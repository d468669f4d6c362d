/*
 * Edits the text and script of one report object in a modal window with two memos, M1 above for
 * the text and M2 below for the script. ShowEditor loads both from the object, sets fonts,
 * read-only state and layout, then runs the window; the object is written only after mrOk. OK and
 * Ctrl+Enter both lead to OkBtnClick, which gives mrOk only when the script compiles. The toolbar
 * and the Insert key act on FActive, the memo that last had the focus.
 */
#include "reportdesigner/FR_Edit.h"

#include <algorithm>

#include "platform/Registry.h"
#include "report/FR_Dock.h"
#include "reportdesigner/FR_Desgn.h"
#include "reportdesigner/FR_DsOpt.h"
#include "report/FR_Intrp.h"
#include "report/FR_Utils.h"

namespace {
enum : Integer { frTextEditorCaption = 53060 };
constexpr Integer frScriptHeight = 140;
// Must stay in step with EmptyScript: a script left as this template is stored as no script at
// all.
const char* const ScriptTemplate = "begin\r\n  \r\nend";

// Blanks around the words don't matter, but the line count and letter case do: "Begin", or a
// second blank line between the words, makes it a script worth keeping.
bool EmptyScript(TStrings* L) {
  return L->Count() == 3 && Trim(L->Strings(0)) == "begin" && Trim(L->Strings(1)).empty() &&
         Trim(L->Strings(2)) == "end";
}
}  // namespace

IMPLEMENT_CLASS(TfrEditorForm, p) {}

// Building the window can already call Resize, so members used there may still be null. FActive is
// set to M1 at the end, so an insert has a target before either memo gets the focus.
TfrEditorForm::TfrEditorForm(TComponent* owner) : TfrObjEditorForm(owner) {
  SetName("frEditorForm");
  SetBounds(203, 112, 432, 450);
  SetPosition(poScreenCenter);
  SetKeyPreview(true);
  SetShowHint(true);
  SetCaption(frLoadStr(frTextEditorCaption));
  Panel1 = new TPanel(this);
  Panel1->SetParent(this);
  Panel1->SetAlign(alTop);
  Panel1->SetHeight(33);
  Panel1->SetBevelOuter(bvNone);
  Integer X = 4;
  // Places buttons from left to right: Gap is added first, then 25 for a 24-wide button.
  // InsExprBtn lands at 4, InsDBBtn at 29, and CutBtn with its gap of 8 at 54 + 8 = 62.
  auto Btn = [&](const char* Name, Integer Hint, Integer Gap = 0) {
    auto* B = new TfrSpeedButton(this);
    B->SetName(Name);
    B->SetParent(Panel1);
    B->SetFlat(true);
    X += Gap;
    B->SetBounds(X, 4, 24, 24);
    X += 25;
    B->SetHint(frLoadStr(Hint));
    B->OnClick = TNotifyEvent(this, &TfrEditorForm::ButtonClick);
    return B;
  };
  InsExprBtn = Btn("InsExprBtn", 53061);
  InsDBBtn = Btn("InsDBBtn", 53062);
  CutBtn = Btn("CutBtn", 53091, 8);
  CopyBtn = Btn("CopyBtn", 53092);
  PasteBtn = Btn("PasteBtn", 53093);
  WordWrapBtn = Btn("WordWrapBtn", 53063, 8);
  ScriptBtn = Btn("ScriptBtn", 53064);
  CancelBtn = Btn("CancelBtn", 55001, 8);
  OkBtn = Btn("OkBtn", 55000);
  InsExprBtn->SetCaption("fx");
  InsDBBtn->SetCaption("[ ]");
  CancelBtn->SetWidth(60);
  CancelBtn->SetCaption(frLoadStr(55001));
  // CancelBtn was widened from 24 to 60 after the row was laid out, so OkBtn moves to 203 + 62 =
  // 265, two pixels past its end.
  OkBtn->SetLeft(CancelBtn->Left() + 62);
  OkBtn->SetWidth(60);
  OkBtn->SetCaption(frLoadStr(55000));
  // Separate groups that allow no button down make these two independent on/off switches; their
  // Down state is what ShowEditor and ButtonClick read.
  WordWrapBtn->SetGroupIndex(1);
  WordWrapBtn->SetAllowAllUp(true);
  WordWrapBtn->SetCaption("W");
  ScriptBtn->SetGroupIndex(2);
  ScriptBtn->SetAllowAllUp(true);
  ScriptBtn->SetDown(true);
  ScriptBtn->SetCaption("S");
  CutBtn->SetCaption("X");
  CopyBtn->SetCaption("C");
  PasteBtn->SetCaption("V");
  ScriptPanel = new TPanel(this);
  ScriptPanel->SetParent(this);
  ScriptPanel->SetAlign(alBottom);
  ScriptPanel->SetHeight(frScriptHeight);
  ScriptPanel->SetBevelOuter(bvNone);
  Splitter = new TPanel(this);
  Splitter->SetParent(this);
  Splitter->SetAlign(alBottom);
  Splitter->SetHeight(2);
  Splitter->SetBevelOuter(bvNone);
  Splitter->SetCursor(crVSplit);
  Splitter->OnMouseDown = TMouseEvent(this, &TfrEditorForm::SplitterMouseDown);
  Splitter->OnMouseMove = TMouseMoveEvent(this, &TfrEditorForm::SplitterMouseMove);
  Splitter->OnMouseUp = TMouseEvent(this, &TfrEditorForm::SplitterMouseUp);
  MemoPanel = new TPanel(this);
  MemoPanel->SetParent(this);
  MemoPanel->SetAlign(alClient);
  MemoPanel->SetBevelOuter(bvNone);
  // Both memos share the same handlers, which tell them apart by Sender.
  auto Edit = [&](TPanel* On) {
    auto* M = new TMemo(this);
    M->SetParent(On);
    M->SetAlign(alClient);
    M->SetWordWrap(false);
    M->SetScrollBars(ssBoth);
    M->OnEnter = TNotifyEvent(this, &TfrEditorForm::M1Enter);
    M->OnKeyDown = TKeyEvent(this, &TfrEditorForm::M1KeyDown);
    return M;
  };
  M1 = Edit(MemoPanel);
  M1->SetName("M1");
  ErrorPanel = new TPanel(this);
  ErrorPanel->SetParent(ScriptPanel);
  ErrorPanel->SetAlign(alBottom);
  ErrorPanel->SetHeight(18);
  ErrorPanel->SetColor(clWindow);
  ErrorPanel->SetAlignment(taLeftJustify);
  ErrorPanel->SetBevelOuter(bvNone);
  ErrorPanel->SetVisible(false);
  M2 = Edit(ScriptPanel);
  M2->SetName("M2");
  M2->Font()->SetName("Courier New");
  M2->Font()->SetSize(10);
  FActive = M1;
  OnKeyDown = TKeyEvent(this, &TfrEditorForm::FormKeyDown);
  OnShow = TNotifyEvent(this, &TfrEditorForm::FormShow);
}

// Layout and button states carry over from the previous call on the same window, so each call must
// set up both the control and the non-control case. On any result but mrOk the object keeps its
// old text and script.
TModalResult TfrEditorForm::ShowEditor(TfrView* View) {
  FView = View;
  ErrorPanel->Hide();
  M1->SetWordWrap(WordWrapBtn->Down());
  // Fonts as the options left them; the options dialog stores the sizes as text.
  TRegIniFile Reg(frDesignerRegRoot);
  // The section must be the one the options dialog writes to, which is named after the designer
  // window; the fixed name serves when there is no designer.
  const String Section = "Form\\" + (frDesigner ? frDesigner->Name() : String("TfrDesignerForm"));
  const String TextFont = Reg.ReadString(Section, "TextFontName", "Arial");
  const String ScriptFont = Reg.ReadString(Section, "ScriptFontName", "Courier New");
  const Integer TextSize = frEditorFontSize(Reg.ReadString(Section, "TextFontSize", "10"));
  const Integer ScriptSize = frEditorFontSize(Reg.ReadString(Section, "ScriptFontSize", "10"));
  const bool UseObjectFont = Reg.ReadBool(Section, "UseDefaultFont", true);
  M1->Lines()->Assign(View->Memo.get());
  if (View->Script->Count() == 0) M2->SetText(ScriptTemplate);
  else M2->Lines()->Assign(View->Script.get());
  auto* Memo = dynamic_cast<TfrMemoView*>(View);
  // Only the font name comes from the object. The size is fixed at 10, so text set very large or
  // very small in the report stays readable here.
  if (Memo && UseObjectFont) {
    M1->Font()->SetName(Memo->Font->Name());
    M1->Font()->SetSize(10);
  } else {
    M1->Font()->SetName(TextFont);
    M1->Font()->SetSize(TextSize);
  }
  M2->Font()->SetName(ScriptFont);
  M2->Font()->SetSize(ScriptSize);
  M1->SetReadOnly(View->Restrictions & frrfDontEditMemo);
  M2->SetReadOnly(View->Restrictions & frrfDontEditScript);
  // A dialog control has no text to edit here, so its script fills the window. The second branch
  // undoes that for the next ordinary object and starts it with the script closed. When the kind
  // hasn't changed, neither branch runs and the user's layout stays.
  bool Control = dynamic_cast<TfrControl*>(View) != nullptr;
  if (Control && MemoPanel->Visible()) {
    MemoPanel->Hide();
    Splitter->Hide();
    ScriptPanel->SetAlign(alClient);
    ScriptBtn->SetDown(true);
  } else if (!Control && !MemoPanel->Visible()) {
    ScriptBtn->SetDown(false);
    ScriptPanel->Hide();
    ScriptPanel->SetAlign(alBottom);
    MemoPanel->Show();
    Splitter->Show();
    ScriptPanel->SetHeight(frScriptHeight);
  }
  ShowScript(ScriptBtn->Down());
  M1->SetSelStart(0);
  TModalResult R = ShowModal();
  if (R == mrOk) {
    // The designer must hear of the change while the object still holds its old content.
    if (frDesigner) frDesigner->BeforeChange();
    // With wrapping on, a memo reports wrapped rows as separate lines, so it is turned off before
    // Lines is read; otherwise the breaks on screen would be saved into the text.
    M1->SetWordWrap(false);
    View->Memo->Assign(M1->Lines());
    if (EmptyScript(M2->Lines())) View->Script->Clear();
    else View->Script->Assign(M2->Lines());
  }
  return R;
}

void TfrEditorForm::FormShow(TObject*) {
  TMemo* M = MemoPanel->Visible() ? M1 : M2;
  if (M->CanFocus()) M->SetFocus();
}

// Bottom-aligned panels are stacked by their Top. Pushing the script panel to the window's lower
// edge and the splitter just above it keeps the splitter between the two memos.
void TfrEditorForm::ShowScript(bool Show) {
  ScriptPanel->SetVisible(Show);
  if (Show && MemoPanel->Visible()) {
    ScriptPanel->SetTop(ClientHeight());
    Splitter->SetTop(ScriptPanel->Top() - 2);
  }
  Splitter->SetCursor(Show ? crVSplit : crDefault);
}

// The compiled output is thrown away; only the error list decides. On an error the window stays
// open, because no modal result is set.
void TfrEditorForm::OkBtnClick(TObject*) {
  TfrInterpretator Check;
  TStringList Compiled, Errors;
  Check.PrepareScript(M2->Lines(), &Compiled, &Errors);
  if (Errors.Count() == 0) {
    SetModalResult(mrOk);
    return;
  }
  String E = Errors.Strings(0);
  ErrorPanel->SetCaption(" " + E);
  ErrorPanel->Show();
  // "Line n/c: message": the caret to line n, column c.
  Integer Line = 0, Col = 0;
  size_t Slash = E.find('/'), Colon = E.find(':');
  // A message of another form leaves Line and Col at 0, which puts the caret at the start of the
  // script.
  if (E.compare(0, 5, "Line ") == 0 && Slash != String::npos && Colon != String::npos && Slash < Colon) {
    Line = StrToIntDef(E.substr(5, Slash - 5), 0);
    Col = StrToIntDef(E.substr(Slash + 1, Colon - Slash - 1), 0);
  }
  Integer At = 0;
  for (Integer I = 0; I < Line - 1 && I < M2->Lines()->Count(); ++I) At += Integer(M2->Lines()->Strings(I).size()) + 2;
  At += std::max(0, Col - 1);
  if (M2->CanFocus()) M2->SetFocus();
  M2->SetSelStart(At);
  M2->SetSelLength(0);
  M2->Perform(EM_SCROLLCARET, 0, 0);
}

// Empty text means nothing was chosen. It is skipped because setting it would delete the current
// selection.
void TfrEditorForm::Insert(const String& Text) {
  if (!Text.empty()) FActive->SetSelText(Text);
}

void TfrEditorForm::ButtonClick(TObject* Sender) {
  if (Sender == OkBtn) OkBtnClick(Sender);
  else if (Sender == CancelBtn) SetModalResult(mrCancel);
  else if (Sender == InsExprBtn) Insert(InsertExpression ? InsertExpression() : String());
  else if (Sender == InsDBBtn) Insert(InsertDBField ? InsertDBField() : String());
  else if (Sender == CutBtn) FActive->CutToClipboard();
  else if (Sender == CopyBtn) FActive->CopyToClipboard();
  else if (Sender == PasteBtn) FActive->PasteFromClipboard();
  else if (Sender == WordWrapBtn) M1->SetWordWrap(WordWrapBtn->Down());
  else if (Sender == ScriptBtn) {
    if (!MemoPanel->Visible()) ScriptBtn->SetDown(true);  // a dialog control's script stays
    else ShowScript(ScriptBtn->Down());
  }
}

void TfrEditorForm::M1Enter(TObject* Sender) { FActive = static_cast<TMemo*>(Sender); }

void TfrEditorForm::M1KeyDown(TObject* Sender, Word& Key, TShiftState Shift) {
  ErrorPanel->Hide();
  // Only a plain Insert opens the field chooser, so Shift+Insert and Ctrl+Insert keep their
  // clipboard meaning. Key is zeroed so that the memo doesn't act on it as well.
  if (Key == VK_INSERT && Shift == TShiftState{}) {
    FActive = static_cast<TMemo*>(Sender);
    Insert(InsertDBField ? InsertDBField() : String());
    Key = 0;
  } else if (Key == VK_ESCAPE) {
    SetModalResult(mrCancel);
    Key = 0;
  }
}

// Key preview lets the form see Ctrl+Enter before the memo does; clearing Key keeps a line break
// out of the text.
void TfrEditorForm::FormKeyDown(TObject*, Word& Key, TShiftState Shift) {
  if (Key == VK_RETURN && Shift == TShiftState{ssCtrl}) {
    OkBtnClick(OkBtn);
    Key = 0;
  }
}

void TfrEditorForm::SplitterMouseDown(TObject*, TMouseButton, TShiftState, int, int Y) {
  if (!ScriptPanel->Visible()) return;
  FDragging = true;
  FDragY = Y;
}

// Y is relative to the splitter, which moves along with the panel, so FDragY stays fixed during a
// drag. Grabbed at 1 and moved to -9, a panel of 140 grows to 140 + 1 + 9 = 150.
void TfrEditorForm::SplitterMouseMove(TObject*, TShiftState, int, int Y) {
  if (!FDragging) return;
  ScriptPanel->SetHeight(std::max(0, ScriptPanel->Height() + FDragY - Y));
}

void TfrEditorForm::SplitterMouseUp(TObject*, TMouseButton, TShiftState, int, int) { FDragging = false; }

void TfrEditorForm::Resize() {
  TfrObjEditorForm::Resize();
  // The null test covers resizes that come while the constructor is still running.
  if (ErrorPanel) ErrorPanel->Hide();
}
