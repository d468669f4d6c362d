// The node dialog: a new node's description, group, security group, image
// index and SQL.
#pragma once

#include "codeedit/dcmemo.h"
#include "oracle/Oracle.h"
#include "platform/Buttons.h"
#include "platform/ComCtrls.h"
#include "platform/Forms.h"
#include "platform/ImgList.h"
#include "platform/StdCtrls.h"

class TfrmNewNode : public TForm {
  DECLARE_CLASS(TfrmNewNode, TForm)
  explicit TfrmNewNode(TComponent* Owner);
  ~TfrmNewNode() override;

  TGroupBox* GroupBox1 = nullptr;
  TLabel* Label1 = nullptr;
  TEdit* edNodeName = nullptr;
  TLabel* Label2 = nullptr;
  TEdit* edGroupName = nullptr;
  TLabel* Label3 = nullptr;
  TEdit* edUGroup = nullptr;
  TLabel* Label4 = nullptr;
  TEdit* edImgIndex = nullptr;
  TUpDown* UpDown1 = nullptr;
  TGroupBox* GroupBox2 = nullptr;
  TDCMemo* moSQLText = nullptr;
  TToolBar* ToolBar1 = nullptr;
  TToolButton* ToolButton1 = nullptr;
  TBitBtn* btnCancel = nullptr;
  TBitBtn* btnOK = nullptr;
  TImageList* ImageList1 = nullptr;

  // The session the query builder of ToolButton1 works on.
  TOracleSession* QBSession = nullptr;

  void ToolButton1Click(TObject* Sender);
};

extern TfrmNewNode* frmNewNode;

void RegisterNewNodeClasses();
