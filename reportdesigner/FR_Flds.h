// The data-field chooser: a dataset (or a variable category) on the left, its
// fields (or variables) on the right.
#pragma once

#include "platform/Forms.h"
#include "platform/StdCtrls.h"

class TfrFieldsForm : public TForm {
  DECLARE_CLASS(TfrFieldsForm, TForm)
  explicit TfrFieldsForm(TComponent* owner);

  // List the dictionary's variable categories after the datasets.
  bool ShowVariables = false;
  // After OK: dataset + "." + the field in double quotes, or a variable's name; empty when none.
  String DBField;

  TLabel *Label1 = nullptr, *Label2 = nullptr;
  TListBox *DatasetsLB = nullptr, *FieldsLB = nullptr;
  TButton *Button1 = nullptr, *Button2 = nullptr;
  void DatasetsLBClick(TObject* Sender);

private:
  void FormShow(TObject* Sender);
  void FormHide(TObject* Sender);
  void FieldsLBDblClick(TObject* Sender);
  void ListDrawItem(TWinControl* Control, Integer Index, TRect Rect, TOwnerDrawState State);
};

// The left entry chosen last, offered first the next time.
extern String frLastDataSet;
