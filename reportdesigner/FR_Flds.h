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

// The two lists of the field windows. Each item carries its kind in its object slot:
// none for a dataset or a field, frVariableKind for a category or a variable.
extern TObject* const frVariableKind;
// The report's datasets by alias (then, with Variables, its categories); Last chosen when listed,
// else the first, and the fields of that entry listed.
void frFillDataLists(TListBox* DatasetsLB, TListBox* FieldsLB, bool Variables, const String& Last);
// The fields (hidden ones left out) or the variables of the chosen entry of DatasetsLB.
void frFillFieldList(TListBox* DatasetsLB, TListBox* FieldsLB);
// Dataset + "." + the field in double quotes, or a variable's name; empty when nothing is chosen.
String frChosenField(TListBox* DatasetsLB, TListBox* FieldsLB);
// An item of either list with the picture of its list and kind.
void frDrawDataListItem(TListBox* List, bool DatasetsList, Integer Index, const TRect& Rect);
