// The database window: schemas, their tables and views, and a table's columns,
// for looking things up while writing SQL. One window, hidden when closed.
#pragma once

#include "oracle/Oracle.h"
#include "oracle/OracleData.h"
#include "platform/Buttons.h"
#include "platform/DBGrids.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/ImgList.h"
#include "platform/StdCtrls.h"

class TfrmDBA : public TForm {
  DECLARE_CLASS(TfrmDBA, TForm)
  explicit TfrmDBA(TComponent* Owner);
  ~TfrmDBA() override;

  TPanel* Panel1 = nullptr;
  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;
  TComboBox* SchemaList = nullptr;
  TEdit* edFindTable = nullptr;
  TSpeedButton* sBtnFindFirst = nullptr;
  TSpeedButton* sBtnFindNext = nullptr;
  TDBGrid* DBGrid1 = nullptr;
  TSplitter* Splitter1 = nullptr;
  TDBGrid* DBGrid2 = nullptr;
  TOracleDataSet* qSchema = nullptr;
  TOracleDataSet* qTables = nullptr;
  TOracleDataSet* qColumns = nullptr;
  TDataSource* dsTables = nullptr;
  TDataSource* dsColumns = nullptr;
  TImageList* ImageList1 = nullptr;

  void FormActivate(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void SchemaListChange(TObject* Sender);
  void sBtnFindFirstClick(TObject* Sender);
  void sBtnFindNextClick(TObject* Sender);

  // The three datasets read through Session.
  void UseSession(TOracleSession* Session);

private:
  void FindTable(Integer Options);
};

extern TfrmDBA* frmDBA;

void RegisterDBAClasses();
