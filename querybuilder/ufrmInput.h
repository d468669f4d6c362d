// A name asked for: the view that Create View makes.
#pragma once

#include "platform/Forms.h"
#include "platform/StdCtrls.h"

class TfrmInput : public TForm {
  DECLARE_CLASS(TfrmInput, TForm)
  explicit TfrmInput(TComponent* Owner);
  ~TfrmInput() override;

  TLabel* Label1 = nullptr;
  TEdit* edInputText = nullptr;
  TButton* btnOK = nullptr;
  TButton* btnCancel = nullptr;
};

extern TfrmInput* frmInput;

void RegisterInputClasses();
