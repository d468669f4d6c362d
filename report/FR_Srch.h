// The preview's find dialog: the text, case sensitivity and where to start.
#pragma once

#include "platform/Forms.h"
#include "platform/StdCtrls.h"

class TfrPreviewSearchForm : public TForm {
  DECLARE_CLASS(TfrPreviewSearchForm, TForm)
  explicit TfrPreviewSearchForm(TComponent* owner);

  TLabel* Label1 = nullptr;
  TEdit* Edit1 = nullptr;
  TGroupBox* GroupBox1 = nullptr;
  TCheckBox* CB1 = nullptr;
  TGroupBox* GroupBox2 = nullptr;
  TRadioButton* RB1 = nullptr;
  TRadioButton* RB2 = nullptr;
  TButton* Button1 = nullptr;
  TButton* Button2 = nullptr;

  void FormActivate(TObject* Sender);
};

void RegisterSrchClasses();
