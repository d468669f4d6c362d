// The properties of one field of the grid: its output alias, show, group,
// sort and aggregate, and a condition built from a value, a range or a set.
#pragma once

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/RadioGroup.h"
#include "platform/StdCtrls.h"
#include "toolkit/dcOutBar.h"

// Edits the settings of one column of the field grid. TVekOraQBGrid::EditColumn creates the
// dialog, copies the column's cells into the controls and runs it modally. When the result is mrOk
// it writes alias, function, show, group, sort and constraint back to the cells; the name, table
// and type controls are filled but not read back.
class TfrmOraFldProps : public TForm {
  DECLARE_CLASS(TfrmOraFldProps, TForm)
  explicit TfrmOraFldProps(TComponent* Owner);
  ~TfrmOraFldProps() override;

  TDCGroupBar* DCGroupBar1 = nullptr;
  TDCOutBarGroup* grpDescriptions = nullptr;
  TDCOutBarGroup* grpConstraint = nullptr;
  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;
  TLabel* Label3 = nullptr;
  TLabel* Label4 = nullptr;
  TLabel* Label5 = nullptr;
  TEdit* edFieldName = nullptr;
  TEdit* edTableName = nullptr;
  TEdit* edTableAlias = nullptr;
  TEdit* edFieldType = nullptr;
  TEdit* edFieldAlias = nullptr;
  TCheckBox* cbShowField = nullptr;
  TCheckBox* cbGroupField = nullptr;
  // Item 0 stands for no function: EditColumn selects it for an empty or unknown cell and writes
  // an empty cell back for it. rgSort works the same way.
  TRadioGroup* rgFunction = nullptr;
  TRadioGroup* rgSort = nullptr;
  TLabel* Label6 = nullptr;
  TLabel* Label7 = nullptr;
  TLabel* Label8 = nullptr;
  TLabel* lblAnd = nullptr;
  TLabel* Label9 = nullptr;
  TPanel* pFieldName = nullptr;
  TPanel* pCondition = nullptr;
  TPanel* pDataType = nullptr;
  TEdit* edLowFieldValue = nullptr;
  TEdit* edHighFieldValue = nullptr;
  TButton* BtnAddToSet = nullptr;
  TButton* BtnDelete = nullptr;
  TListBox* lbInSet = nullptr;
  TRadioGroup* Conditions = nullptr;
  TButton* BtnBuild = nullptr;
  // Goes to the grid as typed, and GenerateQBSQL puts it into the WHERE clause unparsed, so it has
  // to be a complete condition.
  TEdit* edConstraint = nullptr;
  TButton* BtnClear = nullptr;
  TButton* BtnCancel = nullptr;
  TButton* BtnOK = nullptr;

  void ConditionsClick(TObject* Sender);
  void lbInSetClick(TObject* Sender);
  void BtnDeleteClick(TObject* Sender);
  void BtnAddToSetClick(TObject* Sender);
  void BtnClearClick(TObject* Sender);
  void BtnBuildClick(TObject* Sender);
};

extern TfrmOraFldProps* frmOraFldProps;

void RegisterOraFldPropsClasses();
