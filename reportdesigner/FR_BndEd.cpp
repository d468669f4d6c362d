/*
 * Chooses the data source of a band and converts between the stored source text and the list entry
 * that shows it. A virtual dataset is stored as its record count, other sources under their real
 * names, though the list shows aliases. ShowEditor fills the list, selects the entry for the
 * current text, and on OK turns the selection back into text. The free functions do the conversion
 * and need a list filled by frFillBandSources.
 */
#include "reportdesigner/FR_BndEd.h"

#include "reportdesigner/FR_DlgKit.h"

namespace {
enum : Integer { frBandSourceCaption = 53480, frRecordCountText = 53482, frVirtualDatasetText = 55333 };
}  // namespace

// Without a current report the list has just its two fixed entries.
void frFillBandSources(TStrings* Items) {
  TStringList L;
  if (CurReport) CurReport->Dictionary->GetBandDataSourceList(&L);
  Items->Clear();
  Items->Add(frLoadStr(frNoneText));
  Items->Add(frLoadStr(frVirtualDatasetText));
  for (Integer I = 0; I < L.Count(); ++I) Items->Add(L.Strings(I));
}

// Only the first character decides: "25" is a record count, while "0" is looked up as a name. A
// name not in the list falls back to the "none" entry.
Integer frBandSourceIndex(TStrings* Items, const String& Text) {
  if (!Text.empty() && Text[0] >= '1' && Text[0] <= '9') return Items->IndexOf(frLoadStr(frVirtualDatasetText));
  Integer I = Items->IndexOf(CurReport ? CurReport->Dictionary->GetAliasName(Text) : Text);
  return I >= 0 ? I : Items->IndexOf(frLoadStr(frNoneText));
}

// Recognises the entry by its caption, not its position; -1, for no selection, gives false.
bool frIsVirtualSource(TStrings* Items, Integer Index) {
  return Index >= 0 && Index < Items->Count() && Items->Strings(Index) == frLoadStr(frVirtualDatasetText);
}

String frBandSourceText(TStrings* Items, Integer Index, const String& Count) {
  if (Index < 0 || Index >= Items->Count()) return frLoadStr(frNoneText);
  if (frIsVirtualSource(Items, Index)) return Count;
  const String& S = Items->Strings(Index);
  return CurReport ? CurReport->Dictionary->GetRealDataSourceName(S) : S;
}

IMPLEMENT_CLASS(TfrBandEditorForm, p) {}

TfrBandEditorForm::TfrBandEditorForm(TComponent* owner) : TfrObjEditorForm(owner) {
  SetName("frBandEditorForm");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(225);
  SetClientHeight(205);
  SetCaption(frLoadStr(frBandSourceCaption));
  GB1 = frAddControl<TGroupBox>(this, this, "GB1", 8, 4, 209, 161);
  GB1->SetCaption(String());
  LB1 = frAddControl<TListBox>(this, GB1, "LB1", 8, 16, 193, 108);
  LB1->SetStyle(lbOwnerDrawFixed);
  LB1->SetItemHeight(16);
  LB1->OnClick = TNotifyEvent(this, &TfrBandEditorForm::LB1Click);
  LB1->OnDblClick = TNotifyEvent(this, &TfrBandEditorForm::LB1DblClick);
  LB1->OnDrawItem = TDrawItemEvent(this, &TfrBandEditorForm::LB1DrawItem);
  Label2 = frAddCaptioned<TLabel>(this, GB1, "Label2", frRecordCountText, 8, 135, 100, 14);
  Edit1 = frAddControl<TEdit>(this, GB1, "Edit1", 120, 132, 81, 21);
  Edit1->SetText("1");
  Label2->SetFocusControl(Edit1);
  frAddOkCancel(this, this, 62, 173, Button1, Button2);
}

TModalResult TfrBandEditorForm::ShowEditor(TfrView* View) {
  frFillBandSources(LB1->Items());
  const String& Text = View->FormatStr;
  Integer I = frBandSourceIndex(LB1->Items(), Text);
  // For other sources Edit1 keeps its text, at first the constructor's "1", so switching to the
  // virtual dataset starts with a usable count.
  if (frIsVirtualSource(LB1->Items(), I)) Edit1->SetText(Text);
  LB1->SetItemIndex(I);
  // Brings the count field in line with the preselected entry before the form appears.
  LB1Click(LB1);
  TModalResult R = ShowModal();
  if (R == mrOk) {
    // Called before the write, while the band still has its old source.
    if (frDesigner) frDesigner->BeforeChange();
    View->FormatStr = frBandSourceText(LB1->Items(), LB1->ItemIndex(), Edit1->Text());
  }
  return R;
}

void TfrBandEditorForm::LB1Click(TObject*) {
  bool Virtual = frIsVirtualSource(LB1->Items(), LB1->ItemIndex());
  Label2->SetEnabled(Virtual);
  Edit1->SetEnabled(Virtual);
}

void TfrBandEditorForm::LB1DblClick(TObject*) { Button1->Click(); }

// The list is owner-drawn, so each row's picture and text must be painted here; all rows share one
// picture.
void TfrBandEditorForm::LB1DrawItem(TWinControl*, Integer Index, TRect Rect, TOwnerDrawState) {
  frDrawListItem(LB1->Canvas(), Rect, frListPicture(lpDataSource), LB1->Items()->Strings(Index));
}
