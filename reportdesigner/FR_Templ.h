// The comment and picture a report template is saved with.
#pragma once

#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

// What was entered stays in Memo1 and Image1 after the dialog closes. The next show clears both,
// so a caller has to read them before showing the form again.
class TfrTemplNewForm : public TForm {
  DECLARE_CLASS(TfrTemplNewForm, TForm)
  explicit TfrTemplNewForm(TComponent* owner);

  TLabel* Label1 = nullptr;
  TMemo* Memo1 = nullptr;
  TGroupBox* GroupBox2 = nullptr;
  TPanel* Panel1 = nullptr;
  TImage* Image1 = nullptr;
  TButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr;
  TOpenDialog* OpenDialog1 = nullptr;

private:
  void FormShow(TObject* Sender);
  void Button1Click(TObject* Sender);
};
