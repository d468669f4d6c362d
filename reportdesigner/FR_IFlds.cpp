/*
 * Collects what the user wants inserted: a dataset, some of its fields, the direction, and whether
 * headers and bands are wanted. Each showing refills the datasets from the current report, and
 * choosing one lists its fields. The form inserts nothing itself; the answers stay in DataSet,
 * DataSetName and the controls for the caller to read.
 */
#include "reportdesigner/FR_IFlds.h"

#include "report/FR_Class.h"
#include "reportdesigner/FR_DlgKit.h"

namespace {
enum : Integer {
  frInsertFieldsCaption = 53630,
  frTablesText = 53631,
  frPlacementText = 53632,
  frHorizontalText = 53633,
  frVerticalText = 53634,
  frHeadersText = 53635,
  frBandsText = 53636
};
}  // namespace

IMPLEMENT_CLASS(TfrInsertFieldsForm, p) {}

TfrInsertFieldsForm::TfrInsertFieldsForm(TComponent* owner) : TForm(owner) {
  SetName("frInsertFieldsForm");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(334);
  SetClientHeight(215);
  SetCaption(frLoadStr(frInsertFieldsCaption));
  Label1 = frAddCaptioned<TLabel>(this, this, "Label1", frTablesText, 8, 8, 160, 14);
  DatasetCB = frAddControl<TComboBox>(this, this, "DatasetCB", 8, 24, 160, 22);
  DatasetCB->SetStyle(csOwnerDrawFixed);
  DatasetCB->SetItemHeight(16);
  // The combo sorts its items, so an index in it need not match the dictionary's list.
  // DatasetCBChange therefore works from the item's text.
  DatasetCB->SetSorted(true);
  DatasetCB->SetDropDownCount(12);
  DatasetCB->OnChange = TNotifyEvent(this, &TfrInsertFieldsForm::DatasetCBChange);
  DatasetCB->OnDrawItem = TDrawItemEvent(this, &TfrInsertFieldsForm::DrawItem);
  Label1->SetFocusControl(DatasetCB);
  FieldsL = frAddControl<TListBox>(this, this, "FieldsL", 8, 52, 160, 155);
  FieldsL->SetStyle(lbOwnerDrawFixed);
  FieldsL->SetItemHeight(16);
  FieldsL->SetMultiSelect(true);
  FieldsL->OnDrawItem = TDrawItemEvent(this, &TfrInsertFieldsForm::DrawItem);
  GroupBox1 = frAddCaptioned<TGroupBox>(this, this, "GroupBox1", frPlacementText, 176, 4, 150, 65);
  HorzRB = frAddCaptioned<TRadioButton>(this, GroupBox1, "HorzRB", frHorizontalText, 8, 18, 134, 17);
  HorzRB->SetChecked(true);
  VertRB = frAddCaptioned<TRadioButton>(this, GroupBox1, "VertRB", frVerticalText, 8, 40, 134, 17);
  HeaderCB = frAddCaptioned<TCheckBox>(this, this, "HeaderCB", frHeadersText, 184, 80, 142, 17);
  HeaderCB->SetChecked(true);
  BandCB = frAddCaptioned<TCheckBox>(this, this, "BandCB", frBandsText, 184, 102, 142, 17);
  BandCB->SetChecked(true);
  frAddOkCancel(this, this, 176, 182, Button1, Button2);
  Button2->SetLeft(252);
  OnShow = TNotifyEvent(this, &TfrInsertFieldsForm::FormShow);
}

void TfrInsertFieldsForm::FormShow(TObject*) {
  // Cleared before the early exits, so that without a report, or with one that lists no datasets,
  // no pointer from an earlier showing is left.
  DataSet = nullptr;
  DatasetCB->Items()->Clear();
  FieldsL->Items()->Clear();
  if (!CurReport) return;
  TStringList L;
  CurReport->Dictionary->GetDataSetList(&L);
  for (Integer I = 0; I < L.Count(); ++I) DatasetCB->Items()->Add(L.Strings(I));
  if (DatasetCB->Items()->Count() == 0) return;
  DatasetCB->SetItemIndex(0);
  // Setting the index from code does not raise OnChange, so the handler is called to list the
  // first dataset's fields.
  DatasetCBChange(DatasetCB);
}

void TfrInsertFieldsForm::DatasetCBChange(TObject*) {
  // The old choice is wiped before the checks, so an early return leaves no dataset and no fields
  // behind.
  DataSet = nullptr;
  DataSetName.clear();
  FieldsL->Items()->Clear();
  Integer I = DatasetCB->ItemIndex();
  if (I < 0 || !CurReport) return;
  const String& Alias = DatasetCB->Items()->Strings(I);
  // The combo shows aliases. The dataset itself is looked up by its real name, while the
  // dictionary is asked for the fields by the alias, so the two must not be swapped.
  DataSetName = CurReport->Dictionary->GetRealDataSourceName(Alias);
  DataSet = frFindDataSet(CurReport->Owner(), DataSetName);
  TStringList L;
  CurReport->Dictionary->GetFieldList(Alias, &L);
  FieldsL->Items()->Assign(&L);
}

// Serves both lists; Control tells which one is being painted and so which picture and items
// apply.
void TfrInsertFieldsForm::DrawItem(TWinControl* Control, Integer Index, TRect Rect, TOwnerDrawState) {
  if (Control == DatasetCB)
    frDrawListItem(DatasetCB->Canvas(), Rect, frListPicture(lpDataset), DatasetCB->Items()->Strings(Index));
  else frDrawListItem(FieldsL->Canvas(), Rect, frListPicture(lpField), FieldsL->Items()->Strings(Index));
}
