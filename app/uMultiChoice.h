// The choice among several child nodes to drill into: the current row of the
// main window's child list when the dialog closes is the one taken.
#pragma once

#include "platform/Buttons.h"
#include "platform/DBCtrls.h"
#include "platform/DBGrids.h"
#include "platform/Forms.h"

class TfrmMultiChoice : public TForm {
  DECLARE_CLASS(TfrmMultiChoice, TForm)
  explicit TfrmMultiChoice(TComponent* Owner);
  ~TfrmMultiChoice() override;

  TDBNavigator* DBNavigator1 = nullptr;
  TDBGrid* DBGrid1 = nullptr;
  TBitBtn* btnCancel = nullptr;
  TBitBtn* btnOK = nullptr;
  TDataSource* DataSource1 = nullptr;
};

extern TfrmMultiChoice* frmMultiChoice;

void RegisterMultiChoiceClasses();
