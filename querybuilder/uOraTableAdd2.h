// The tables, views and defined views of a schema to add as boxes.
#pragma once

#include "platform/CheckLst.h"
#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

class TfrmVekORAQB;

class TfrmOraAddTable : public TForm {
  DECLARE_CLASS(TfrmOraAddTable, TForm)
  explicit TfrmOraAddTable(TComponent* Owner);
  ~TfrmOraAddTable() override;

  TPanel* Panel1 = nullptr;
  TLabel* Label1 = nullptr;
  TComboBox* cbSchema = nullptr;
  TPageControl* PageControl1 = nullptr;
  TTabSheet* tsTables = nullptr;
  TTabSheet* tsViews = nullptr;
  TTabSheet* tsDefinedViews = nullptr;
  TCheckListBox* clbTableList = nullptr;
  TCheckListBox* clbViewList = nullptr;
  TCheckListBox* clbDefinedViewList = nullptr;
  TButton* btnCancel = nullptr;
  TButton* btnOK = nullptr;

  // Lists the defined views over the builder's queries; choosing a schema
  // then lists its tables and views.
  void Prepare(TfrmVekORAQB* builder);
  void cbSchemaChange(TObject* Sender);

private:
  TfrmVekORAQB* FBuilder = nullptr;
};

extern TfrmOraAddTable* frmOraAddTable;

// The owner of the boxes added from "Defined Views".
inline constexpr const char* DefinedViewsOwner = "QORVEX";

void RegisterOraTableAddClasses();
