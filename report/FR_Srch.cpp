/*
 * Asks what to find in the preview, whether case matters and where to start. The constructor loads
 * the form and its texts, and the answers stay in the controls.
 */
#include "report/FR_Srch.h"

#include "report/FR_Utils.h"

IMPLEMENT_CLASS(TfrPreviewSearchForm, p) {
  p.Field("Label1", &TfrPreviewSearchForm::Label1);
  p.Field("Edit1", &TfrPreviewSearchForm::Edit1);
  p.Field("GroupBox1", &TfrPreviewSearchForm::GroupBox1);
  p.Field("CB1", &TfrPreviewSearchForm::CB1);
  p.Field("GroupBox2", &TfrPreviewSearchForm::GroupBox2);
  p.Field("RB1", &TfrPreviewSearchForm::RB1);
  p.Field("RB2", &TfrPreviewSearchForm::RB2);
  p.Field("Button1", &TfrPreviewSearchForm::Button1);
  p.Field("Button2", &TfrPreviewSearchForm::Button2);
  p.Method("FormActivate", &TfrPreviewSearchForm::FormActivate);
}

namespace {
enum : Integer {
  // The caption's number stands apart; the others count on from 53825, so frCurrentPageRadio is
  // 53830 and the order must be kept.
  frFindCaption = 53821, frFindLabel = 53825, frOptionsGroup, frCaseCheck, frOriginGroup, frFirstPageRadio,
  frCurrentPageRadio
};
constexpr Integer frOkCaption = 55000, frCancelCaption = 55001;
}  // namespace

TfrPreviewSearchForm::TfrPreviewSearchForm(TComponent* owner) : TForm(owner) {
  // Comes before loading, which creates the controls by class name.
  RegisterSrchClasses();
  InitInheritedComponent(this, inherited::StaticClass());
  SetCaption(frLoadStr(frFindCaption));
  Label1->SetCaption(frLoadStr(frFindLabel));
  GroupBox1->SetCaption(frLoadStr(frOptionsGroup));
  CB1->SetCaption(frLoadStr(frCaseCheck));
  GroupBox2->SetCaption(frLoadStr(frOriginGroup));
  RB1->SetCaption(frLoadStr(frFirstPageRadio));
  RB2->SetCaption(frLoadStr(frCurrentPageRadio));
  Button1->SetCaption(frLoadStr(frOkCaption));
  Button2->SetCaption(frLoadStr(frCancelCaption));
}

// Runs on each activation: the old text is selected, so typing replaces it.
void TfrPreviewSearchForm::FormActivate(TObject*) {
  if (Edit1->CanFocus()) Edit1->SetFocus();
  Edit1->SelectAll();
}

void RegisterSrchClasses() {
  RegisterStdCtrlsClasses();
  RegisterClasses({TfrPreviewSearchForm::StaticClass()});
}
