// The visible-fields dialog: the fields of a trial result, checked for those
// the node's data window shows.
#pragma once

#include "platform/Buttons.h"
#include "platform/CheckLst.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

class TfrmShowHideFields : public TForm {
  DECLARE_CLASS(TfrmShowHideFields, TForm)
  explicit TfrmShowHideFields(TComponent* Owner);
  ~TfrmShowHideFields() override;

  TPanel* Panel1 = nullptr;
  TCheckListBox* clbShowHide = nullptr;
  TMemo* Memo1 = nullptr;
  TBitBtn* btnCancel = nullptr;
  TBitBtn* btnOK = nullptr;
};

extern TfrmShowHideFields* frmShowHideFields;

void RegisterShowHideFieldsClasses();
