/*
 * Edits the Tag of one view in a modal dialog. ShowEditor loads the text, runs the form and writes
 * back only on OK, so Cancel leaves the view untouched. The button of Edit1 adds an expression at
 * the selection.
 */
#include "reportdesigner/FR_AttrE.h"

#include "reportdesigner/FR_DlgKit.h"
#include "reportdesigner/FR_Expr.h"

namespace {
enum : Integer { frAttrCaption = 54119 };
}

IMPLEMENT_CLASS(TfrAttrEditorForm, p) {}

TfrAttrEditorForm::TfrAttrEditorForm(TComponent* owner) : TfrObjEditorForm(owner) {
  SetName("frAttrEditorForm");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(300);
  SetClientHeight(92);
  SetCaption(frLoadStr(frAttrCaption));
  GB1 = frAddControl<TGroupBox>(this, this, "GB1", 8, 4, 284, 50);
  Edit1 = frAddControl<TfrComboEdit>(this, GB1, "Edit1", 8, 18, 268, 21);
  Edit1->SetStyle(csSimple);
  Edit1->SetButtonHint(frLoadStr(frInsertExpressionHint));
  Edit1->OnButtonClick = TNotifyEvent(this, &TfrAttrEditorForm::ExprButtonClick);
  frAddOkCancel(this, this, 138, 60, Button1, Button2);
}

TModalResult TfrAttrEditorForm::ShowEditor(TfrView* View) {
  Edit1->SetText(View->Tag);
  TModalResult R = ShowModal();
  if (R == mrOk) {
    // Has to run while the view still holds its old Tag; without a designer it is skipped.
    if (frDesigner) frDesigner->BeforeChange();
    View->Tag = Edit1->Text();
  }
  return R;
}

void TfrAttrEditorForm::ExprButtonClick(TObject*) {
  String S;
  // A cancelled expression leaves Edit1 as it was.
  if (!frEditExpression(S)) return;
  frReplaceComboSelection(Edit1, S);
}
