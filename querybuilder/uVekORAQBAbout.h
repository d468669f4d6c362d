// The builder's about box.
#pragma once

#include "platform/Forms.h"
#include "platform/StdCtrls.h"

// Holds a label and a button, which loading the form sets by their registered names; it declares
// no handlers.
class TVekSQLQBAboutForm : public TForm {
  DECLARE_CLASS(TVekSQLQBAboutForm, TForm)
  explicit TVekSQLQBAboutForm(TComponent* Owner);
  ~TVekSQLQBAboutForm() override;

  TLabel* Label1 = nullptr;
  TButton* btnOK = nullptr;
};

extern TVekSQLQBAboutForm* VekSQLQBAboutForm;

void RegisterQBAboutClasses();
