// The filter dialog shared by the data windows: conditions collected row by
// row and joined with AND into the filter of the dataset it points at.
#pragma once

#include "platform/Buttons.h"
#include "platform/ComCtrls.h"
#include "platform/DB.h"
#include "platform/Forms.h"
#include "platform/Grids.h"
#include "platform/ImgList.h"
#include "platform/StdCtrls.h"

class TfrmFilter : public TForm {
  DECLARE_CLASS(TfrmFilter, TForm)
  explicit TfrmFilter(TComponent* Owner);
  ~TfrmFilter() override;

  TGroupBox* GroupBox1 = nullptr;
  TLabel* Label1 = nullptr;
  TComboBox* cbFldName = nullptr;
  TLabel* Label2 = nullptr;
  TComboBox* cbCondition = nullptr;
  TLabel* Label3 = nullptr;
  TEdit* edValue = nullptr;
  TToolBar* ToolBar1 = nullptr;
  TToolButton* sBtnClear = nullptr;
  TToolButton* sBtnAdd = nullptr;
  TToolButton* sBtnRemove = nullptr;
  TToolButton* sBtnFilter = nullptr;
  TImageList* ImageList1 = nullptr;
  TStringGrid* sgFilter = nullptr;

  void FormActivate(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void sBtnClearClick(TObject* Sender);
  void sBtnAddClick(TObject* Sender);
  void sBtnRemoveClick(TObject* Sender);
  void sBtnFilterClick(TObject* Sender);

  // The dataset filtered; nullptr while the dialog is closed, and cleared when
  // the dataset goes.
  TDataSet* FilterDataSet() const { return FFilterDataSet; }
  void SetFilterDataSet(TDataSet* Value);

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  // The field names of the dataset, for the field box.
  void FillFieldNames();
  TDataSet* FFilterDataSet = nullptr;
};

// The one filter dialog, made on first use and kept.
extern TfrmFilter* frmFilter;

// The condition text of one filter row: Field, Condition and Value as typed,
// the value quoted for text and date fields, numbers and dates taken as their
// text for LIKE and IS NULL; empty when none is made. An EConvertError that
// says so for a condition not of the list or a value a number or date field
// cannot hold.
String FilterRowText(TField* Field, const String& Condition, const String& Value);

void RegisterFilterClasses();
