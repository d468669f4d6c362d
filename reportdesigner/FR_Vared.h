// The variables list as plain text: categories at the margin, their variables
// indented by one blank.
#pragma once

#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "report/FR_Pars.h"

class TfrVaredForm : public TForm {
  DECLARE_CLASS(TfrVaredForm, TForm)
  explicit TfrVaredForm(TComponent* owner);

  // The list edited; on OK it holds the memo's entries, each with the old value of its name.
  TfrVariables* Doc = nullptr;

  TLabel* Label1 = nullptr;
  TMemo* Memo1 = nullptr;
  TButton *Button1 = nullptr, *Button2 = nullptr;

private:
  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
};
