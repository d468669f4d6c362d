/*
 * Lets the user pick a data field or a variable from two linked lists, and holds the list helpers
 * that other field windows share. frFillDataLists fills the left list and selects an entry,
 * frFillFieldList follows that selection on the right, and frChosenField turns both selections
 * into a name. The kind mark in each item's object slot drives both the lookup and the picture.
 * The dialog takes its result as it hides.
 */
#include "reportdesigner/FR_Flds.h"

#include "report/FR_Class.h"
#include "reportdesigner/FR_DlgKit.h"

String frLastDataSet;

// Only a mark to compare with; it points to no object and must not be dereferenced or freed.
TObject* const frVariableKind = reinterpret_cast<TObject*>(1);

namespace {
enum : Integer { frFieldsCaption = 54110, frDatasetsText = 54133, frFieldsText = 54134 };
}  // namespace

// Without a report both lists end up empty, and with no entries nothing is selected.
void frFillDataLists(TListBox* DatasetsLB, TListBox* FieldsLB, bool Variables, const String& Last) {
  DatasetsLB->Items()->Clear();
  FieldsLB->Items()->Clear();
  if (!CurReport) return;
  TStringList L;
  CurReport->Dictionary->GetDataSetList(&L);
  for (Integer I = 0; I < L.Count(); ++I) DatasetsLB->Items()->Add(L.Strings(I));
  if (Variables) {
    CurReport->Dictionary->GetCategoryList(&L);
    for (Integer I = 0; I < L.Count(); ++I) DatasetsLB->Items()->AddObject(L.Strings(I), frVariableKind);
  }
  if (DatasetsLB->Items()->Count() == 0) return;
  // IndexOf gives -1 for a name no longer listed, and max turns that into 0, the first entry.
  DatasetsLB->SetItemIndex(std::max(0, DatasetsLB->Items()->IndexOf(Last)));
  // Selecting from code doesn't raise the click event, so the right list is filled here.
  frFillFieldList(DatasetsLB, FieldsLB);
}

void frFillFieldList(TListBox* DatasetsLB, TListBox* FieldsLB) {
  FieldsLB->Items()->Clear();
  Integer I = DatasetsLB->ItemIndex();
  if (I < 0 || !CurReport) return;
  TStringList L;
  const bool Category = DatasetsLB->Items()->Objects(I) == frVariableKind;
  if (Category) CurReport->Dictionary->GetVariablesList(DatasetsLB->Items()->Strings(I), &L);
  else CurReport->Dictionary->GetFieldList(DatasetsLB->Items()->Strings(I), &L);
  // Items on the right take over the kind of their parent entry, so frChosenField can tell a
  // variable from a field by the right list alone.
  for (Integer J = 0; J < L.Count(); ++J) FieldsLB->Items()->AddObject(L.Strings(J), Category ? frVariableKind : nullptr);
}

// Dataset Orders with field Total gives Orders."Total"; a variable gives its bare name without its
// category.
String frChosenField(TListBox* DatasetsLB, TListBox* FieldsLB) {
  Integer D = DatasetsLB->ItemIndex(), F = FieldsLB->ItemIndex();
  if (D < 0 || F < 0) return String();
  const String& Field = FieldsLB->Items()->Strings(F);
  if (FieldsLB->Items()->Objects(F) == frVariableKind) return Field;
  return DatasetsLB->Items()->Strings(D) + ".\"" + Field + "\"";
}

void frDrawDataListItem(TListBox* L, bool DatasetsList, Integer Index, const TRect& Rect) {
  const bool Variable = L->Items()->Objects(Index) == frVariableKind;
  TfrListPicture Kind = DatasetsList ? (Variable ? lpCategory : lpDataset) : (Variable ? lpVariable : lpField);
  frDrawListItem(L->Canvas(), Rect, frListPicture(Kind), L->Items()->Strings(Index));
}

IMPLEMENT_CLASS(TfrFieldsForm, p) {}

TfrFieldsForm::TfrFieldsForm(TComponent* owner) : TForm(owner) {
  SetName("frFieldsForm");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(384);
  SetClientHeight(268);
  SetCaption(frLoadStr(frFieldsCaption));
  Label1 = frAddCaptioned<TLabel>(this, this, "Label1", frDatasetsText, 8, 6, 180, 14);
  DatasetsLB = frAddControl<TListBox>(this, this, "DatasetsLB", 8, 22, 180, 206);
  Label2 = frAddCaptioned<TLabel>(this, this, "Label2", frFieldsText, 196, 6, 180, 14);
  FieldsLB = frAddControl<TListBox>(this, this, "FieldsLB", 196, 22, 180, 206);
  // Owner drawing is what lets each row show a picture; the height of 16 fits the rows to it.
  for (TListBox* L : {DatasetsLB, FieldsLB}) {
    L->SetStyle(lbOwnerDrawFixed);
    L->SetItemHeight(16);
    L->OnDrawItem = TDrawItemEvent(this, &TfrFieldsForm::ListDrawItem);
  }
  DatasetsLB->OnClick = TNotifyEvent(this, &TfrFieldsForm::DatasetsLBClick);
  FieldsLB->OnDblClick = TNotifyEvent(this, &TfrFieldsForm::FieldsLBDblClick);
  frAddOkCancel(this, this, 220, 236, Button1, Button2);
  OnShow = TNotifyEvent(this, &TfrFieldsForm::FormShow);
  OnHide = TNotifyEvent(this, &TfrFieldsForm::FormHide);
}

// Clearing the result here keeps an earlier choice from surviving a cancelled run.
void TfrFieldsForm::FormShow(TObject*) {
  DBField.clear();
  frFillDataLists(DatasetsLB, FieldsLB, ShowVariables, frLastDataSet);
}

void TfrFieldsForm::DatasetsLBClick(TObject*) { frFillFieldList(DatasetsLB, FieldsLB); }

// The dataset is remembered even after Cancel, but DBField is set only on OK, and it stays empty
// if no field is selected.
void TfrFieldsForm::FormHide(TObject*) {
  Integer D = DatasetsLB->ItemIndex();
  if (D >= 0) frLastDataSet = DatasetsLB->Items()->Strings(D);
  if (ModalResult() == mrOk) DBField = frChosenField(DatasetsLB, FieldsLB);
}

// A double click with no field selected must not close the dialog as if something had been chosen.
void TfrFieldsForm::FieldsLBDblClick(TObject*) {
  if (FieldsLB->ItemIndex() >= 0) SetModalResult(mrOk);
}

void TfrFieldsForm::ListDrawItem(TWinControl* Control, Integer Index, TRect Rect, TOwnerDrawState) {
  frDrawDataListItem(static_cast<TListBox*>(Control), Control == DatasetsLB, Index, Rect);
}
