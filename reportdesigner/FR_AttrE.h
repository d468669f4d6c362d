// The tag editor of a report object: its Tag text, an expression as a rule.
#pragma once

#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "report/FR_Class.h"
#include "report/FR_Ctrls.h"

class TfrAttrEditorForm : public TfrObjEditorForm {
  DECLARE_CLASS(TfrAttrEditorForm, TfrObjEditorForm)
  explicit TfrAttrEditorForm(TComponent* owner);

  // On OK (after BeforeChange) Edit1's text becomes the view's Tag.
  TModalResult ShowEditor(TfrView* View) override;

  TGroupBox* GB1 = nullptr;
  TfrComboEdit* Edit1 = nullptr;
  TButton *Button1 = nullptr, *Button2 = nullptr;

private:
  void ExprButtonClick(TObject* Sender);
};
