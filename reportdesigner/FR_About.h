// The designer's about box.
#pragma once

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

// A modal box with one way out, Button1; the constructor sets all the control pointers below.
class TfrAboutForm : public TForm {
  DECLARE_CLASS(TfrAboutForm, TForm)
  explicit TfrAboutForm(TComponent* owner);

  TBevel* Bevel1 = nullptr;
  TLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr;
  TButton* Button1 = nullptr;
};
