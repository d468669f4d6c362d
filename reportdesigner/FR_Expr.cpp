/*
 * Builds an expression in a memo from typed text and from pieces put in by buttons. Operators go
 * in directly, while fields, variables and functions come from choosers opened on top, and all of
 * them pass through InsertText. Names are bracketed by frWrapName where their characters call for
 * it. frEditExpression runs the whole dialog over a caller's string and changes it only on OK.
 */
#include "reportdesigner/FR_Expr.h"

#include <memory>

#include "reportdesigner/FR_DlgKit.h"
#include "reportdesigner/FR_Flds.h"
#include "reportdesigner/FR_Funcs.h"
#include "reportdesigner/FR_Var.h"

namespace {
enum : Integer {
  frExprCaption = 54104,
  frExprGroup = 54105,
  frInsertGroup = 54106,
  frDataFieldBtn = 54107,
  frVariableBtn = 54108,
  frFunctionBtn = 54109
};
// The order fixes the layout and the button names: the first ten fill the upper row, the last
// three the lower one.
const char* const Operators[13] = {"+", "-", "*", "/", "=", "<>", ">", "<", ">=", "<=", "And", "Or", "Not"};
}  // namespace

// A data field from the chooser contains double quotes, so Orders."Total" becomes
// [Orders."Total"], while a plain Total stays as it is. An empty name comes back empty. The cast
// matters because toupper is undefined for negative char values.
String frWrapName(const String& Name) {
  for (char C : Name) {
    char U = char(std::toupper(static_cast<unsigned char>(C)));
    if (!(U == '.' || U == '_' || (U >= '0' && U <= '9') || (U >= 'A' && U <= 'Z'))) return "[" + Name + "]";
  }
  return Name;
}

bool frEditExpression(String& Expr) {
  std::unique_ptr<TfrExprForm> F(new TfrExprForm(nullptr));
  F->ExprMemo->SetText(Expr);
  if (F->ShowModal() != mrOk) return false;
  Expr = F->ExprMemo->Text();
  return true;
}

IMPLEMENT_CLASS(TfrExprForm, p) {}

TfrExprForm::TfrExprForm(TComponent* owner) : TForm(owner) {
  SetName("frExprForm");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(398);
  SetClientHeight(270);
  SetCaption(frLoadStr(frExprCaption));
  GroupBox1 = frAddCaptioned<TGroupBox>(this, this, "GroupBox1", frExprGroup, 8, 4, 382, 126);
  ExprMemo = frAddControl<TMemo>(this, GroupBox1, "ExprMemo", 8, 18, 366, 100);
  ExprMemo->SetScrollBars(ssVertical);
  GroupBox2 = frAddCaptioned<TGroupBox>(this, this, "GroupBox2", frInsertGroup, 8, 134, 382, 96);
  for (Integer I = 0; I < 13; ++I) {
    // Two rows: the ten comparison and arithmetic signs, then the three words.
    const bool Word = I >= 10;
    // The upper row steps by 36 and ends at 8 + 9 * 36 + 34 = 366. The words step by 42 and end at
    // 92 + 40 = 132, which leaves room for the chooser buttons from 140 on.
    const Integer L = Word ? 8 + (I - 10) * 42 : 8 + I * 36;
    auto* B = frAddControl<TButton>(this, GroupBox2, nullptr, L, Word ? 48 : 18, Word ? 40 : 34, 24);
    B->SetName("OpBtn" + IntToStr(I + 1));
    B->SetCaption(Operators[I]);
    B->OnClick = TNotifyEvent(this, &TfrExprForm::OpClick);
    OpButtons[I] = B;
  }
  InsDBBtn = frAddCaptioned<TButton>(this, GroupBox2, "InsDBBtn", frDataFieldBtn, 140, 48, 76, 24);
  InsVarBtn = frAddCaptioned<TButton>(this, GroupBox2, "InsVarBtn", frVariableBtn, 218, 48, 76, 24);
  InsFuncBtn = frAddCaptioned<TButton>(this, GroupBox2, "InsFuncBtn", frFunctionBtn, 296, 48, 76, 24);
  InsDBBtn->OnClick = TNotifyEvent(this, &TfrExprForm::InsDBBtnClick);
  InsVarBtn->OnClick = TNotifyEvent(this, &TfrExprForm::InsVarBtnClick);
  InsFuncBtn->OnClick = TNotifyEvent(this, &TfrExprForm::InsFuncBtnClick);
  frAddOkCancel(this, this, 234, 238, Button1, Button2);
  OnShow = TNotifyEvent(this, &TfrExprForm::FormShow);
}

void TfrExprForm::FormShow(TObject*) {
  if (ExprMemo->CanFocus()) ExprMemo->SetFocus();
}

// Clicking a button takes the focus away from the memo, so it is given back for typing to go on
// after the inserted text.
void TfrExprForm::InsertText(const String& Text) {
  ExprMemo->SetSelText(Text);
  if (ExprMemo->CanFocus()) ExprMemo->SetFocus();
}

// The caption is the operator itself, so changing a caption changes what is inserted.
void TfrExprForm::OpClick(TObject* Sender) { InsertText(static_cast<TButton*>(Sender)->Caption() + " "); }

// DBField is filled while the chooser hides, so it can be read once ShowModal returns.
// ShowVariables stays false, which leaves variables to their own button.
void TfrExprForm::InsDBBtnClick(TObject*) {
  std::unique_ptr<TfrFieldsForm> F(new TfrFieldsForm(nullptr));
  if (F->ShowModal() == mrOk && !F->DBField.empty()) InsertText(frWrapName(F->DBField));
}

void TfrExprForm::InsVarBtnClick(TObject*) {
  std::unique_ptr<TfrVarForm> F(new TfrVarForm(nullptr));
  if (F->ShowModal() == mrOk && !F->SelectedValue.empty()) InsertText(frWrapName(F->SelectedValue));
}

void TfrExprForm::InsFuncBtnClick(TObject*) {
  String Name, Syntax, Explanation;
  {
    // The texts are copied out because the chooser and its labels are gone at the end of this
    // block, before the argument window opens.
    std::unique_ptr<TfrFuncForm> F(new TfrFuncForm(nullptr));
    if (F->ShowModal() != mrOk || F->SelectedName().empty()) return;
    Name = F->SelectedName();
    Syntax = F->FuncLabel->Caption();
    Explanation = F->DescrLabel->Caption();
  }
  // A syntax line without "(" means a function that takes no arguments, so its name alone is
  // inserted and the argument window is skipped.
  if (Syntax.find('(') == String::npos) {
    InsertText(frWrapName(Name));
    return;
  }
  std::unique_ptr<TfrFuncArgForm> A(new TfrFuncArgForm(nullptr));
  A->FuncName = Name;
  A->FuncLabel->SetCaption(Syntax);
  A->DescrLabel->SetCaption(Explanation);
  if (A->ShowModal() == mrOk) InsertText(A->Result());
}
