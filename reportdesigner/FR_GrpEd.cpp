/*
 * Edits the condition of a group band as one line of text, typed in or taken from the designer's
 * expression chooser.
 */
#include "reportdesigner/FR_GrpEd.h"

#include "reportdesigner/FR_DlgKit.h"

namespace {
enum : Integer { frGroupCaption = 53490, frConditionGroup = 53491, frInsertFieldHint = 53492 };
}  // namespace

IMPLEMENT_CLASS(TfrGroupEditorForm, p) {}

TfrGroupEditorForm::TfrGroupEditorForm(TComponent* owner) : TForm(owner) {
  SetName("frGroupEditorForm");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(285);
  SetClientHeight(89);
  SetShowHint(true);
  SetCaption(frLoadStr(frGroupCaption));
  GB1 = frAddCaptioned<TGroupBox>(this, this, "GB1", frConditionGroup, 8, 4, 269, 49);
  Edit1 = frAddControl<TfrComboEdit>(this, GB1, "Edit1", 8, 18, 253, 21);
  Edit1->SetStyle(csSimple);
  Edit1->SetButtonHint(frLoadStr(frInsertFieldHint));
  Edit1->OnButtonClick = TNotifyEvent(this, &TfrGroupEditorForm::Edit1ButtonClick);
  frAddOkCancel(this, this, 122, 60, Button1, Button2);
}

TModalResult TfrGroupEditorForm::ShowEditor(TfrView* View) {
  // The condition lives in the view's FormatStr. View is used without a test, so it must not be
  // null.
  Edit1->SetText(View->FormatStr);
  TModalResult R = ShowModal();
  if (R == mrOk) {
    if (frDesigner) frDesigner->BeforeChange();
    View->FormatStr = Edit1->Text();
  }
  return R;
}

void TfrGroupEditorForm::Edit1ButtonClick(TObject*) {
  // An empty result, from a cancelled choice or for want of a designer, keeps the text already
  // there. Otherwise the expression replaces the whole text and is not inserted at the caret.
  String S = frDesigner ? frDesigner->InsertExpression() : String();
  if (!S.empty()) Edit1->SetText(S);
}
