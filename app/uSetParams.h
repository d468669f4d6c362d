// The lookup editor: the lookup lists of one node's bind variables, with the
// variables its SQL uses to choose a name from.
#pragma once

#include "oracle/OracleData.h"
#include "platform/Buttons.h"
#include "platform/DBCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

class TfrmSetParams : public TForm {
  DECLARE_CLASS(TfrmSetParams, TForm)
  explicit TfrmSetParams(TComponent* Owner);
  ~TfrmSetParams() override;

  TDBNavigator* DBNavigator1 = nullptr;
  TLabel* Label1 = nullptr;
  TDBEdit* DBEdit1 = nullptr;
  TLabel* Label2 = nullptr;
  TComboBox* cbParams = nullptr;
  TButton* Button1 = nullptr;
  TGroupBox* GroupBox1 = nullptr;
  TDBMemo* DBMemo1 = nullptr;
  TGroupBox* GroupBox2 = nullptr;
  TDBMemo* DBMemo2 = nullptr;
  TBitBtn* btnCancel = nullptr;
  TBitBtn* btnOK = nullptr;
  TOracleDataSet* qSetParams = nullptr;
  TDataSource* DataSource1 = nullptr;

  // The node the lists belong to; a new row gets its id.
  Integer NodeId = 0;

  void Button1Click(TObject* Sender);
  // OK posts the list while its texts are still in the editors: a post that
  // fails (a text too long for its column) keeps the dialog open and says why.
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void qSetParamsNewRecord(TDataSet* DataSet);
};

extern TfrmSetParams* frmSetParams;

void RegisterSetParamsClasses();
