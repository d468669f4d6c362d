// The options of one link: its comparison operator and its join type.
#pragma once

#include "platform/Buttons.h"
#include "platform/Forms.h"
#include "platform/RadioGroup.h"
#include "platform/StdCtrls.h"

class TfrmVekORAQBSQLink : public TForm {
  DECLARE_CLASS(TfrmVekORAQBSQLink, TForm)
  explicit TfrmVekORAQBSQLink(TComponent* Owner);
  ~TfrmVekORAQBSQLink() override;

  // The null initializers run before the constructor's body, so what the layout load stores in
  // these pointers there is kept.
  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;
  TLabel* Label3 = nullptr;
  TLabel* Label4 = nullptr;
  TLabel* txtTable1 = nullptr;
  TLabel* txtCol1 = nullptr;
  TLabel* txtTable2 = nullptr;
  TLabel* txtCol2 = nullptr;
  TRadioGroup* RadioOpt = nullptr;
  TRadioGroup* RadioType = nullptr;
  TButton* btnOK = nullptr;
  TButton* btnCancel = nullptr;
};

// Names the instance constructed last and turns null with it, even if an older one still lives.
extern TfrmVekORAQBSQLink* frmVekORAQBSQLink;

void RegisterQBSQLinkClasses();
