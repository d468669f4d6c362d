// The "Insert fields" dialog: one dataset, some of its fields, and how the
// designer is to lay them out on the page.
#pragma once

#include "platform/DB.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

class TfrInsertFieldsForm : public TForm {
  DECLARE_CLASS(TfrInsertFieldsForm, TForm)
  explicit TfrInsertFieldsForm(TComponent* owner);

  // The dataset chosen in DatasetCB; nullptr when the report's form holds none of that name.
  TDataSet* DataSet = nullptr;
  // Its name as chosen: the dataset's own, or that of a report dataset walking it.
  String DataSetName;

  TLabel* Label1 = nullptr;
  TComboBox* DatasetCB = nullptr;
  TListBox* FieldsL = nullptr;
  TGroupBox* GroupBox1 = nullptr;
  TRadioButton *HorzRB = nullptr, *VertRB = nullptr;
  TCheckBox *HeaderCB = nullptr, *BandCB = nullptr;
  TButton *Button1 = nullptr, *Button2 = nullptr;
  void DatasetCBChange(TObject* Sender);

private:
  void FormShow(TObject* Sender);
  void DrawItem(TWinControl* Control, Integer Index, TRect Rect, TOwnerDrawState State);
};
