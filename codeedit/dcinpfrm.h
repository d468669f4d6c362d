// The one-line prompt of the editor: asks for a line number to go to.
#pragma once

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

class TInputLineForm : public TForm {
  DECLARE_CLASS(TInputLineForm, TForm)
  explicit TInputLineForm(TComponent* AOwner);

  TPanel* Panel1 = nullptr;
  TLabel* InputLabel = nullptr;
  TEdit* PropEdit = nullptr;
  TPanel* Panel2 = nullptr;
  TButton* OkBut = nullptr;
  TButton* CancelBut = nullptr;
  TButton* HelpBut = nullptr;
};

// A prompt owned by the application with the caption, the label's text and the
// help context; the caller shows it modally, reads PropEdit and frees it.
TInputLineForm* CreateInputLineForm(const String& Caption, const String& Label, Integer HelpContext);
