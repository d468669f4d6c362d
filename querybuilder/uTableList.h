// The boxes of the area to delete, ticked in a list.
#pragma once

#include "platform/CheckLst.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

class TfrmDeleteTable : public TForm {
  DECLARE_CLASS(TfrmDeleteTable, TForm)
  explicit TfrmDeleteTable(TComponent* Owner);
  ~TfrmDeleteTable() override;

  TCheckListBox* clbTables = nullptr;
  TButton* btnCancel = nullptr;
  TButton* btnOK = nullptr;
};

extern TfrmDeleteTable* frmDeleteTable;

void RegisterTableListClasses();
