// The condition of a group header band.
#pragma once

#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "report/FR_Class.h"
#include "report/FR_Ctrls.h"

class TfrGroupEditorForm : public TForm {
  DECLARE_CLASS(TfrGroupEditorForm, TForm)
  explicit TfrGroupEditorForm(TComponent* owner);

  // On OK (after BeforeChange) Edit1's text becomes the band's condition.
  TModalResult ShowEditor(TfrView* View);

  TGroupBox* GB1 = nullptr;
  TfrComboEdit* Edit1 = nullptr;
  TButton *Button1 = nullptr, *Button2 = nullptr;

private:
  void Edit1ButtonClick(TObject* Sender);
};
