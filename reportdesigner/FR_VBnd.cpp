/*
 * Edits the data sources a cross band uses for the bands it crosses, stored as one text in the
 * band's FormatStr. ShowEditor splits that text into Sources, ShowSource loads the entry selected
 * in LB1 into CB1 and Edit1, and CB1Exit writes the two controls back. On OK the text is rebuilt
 * from Sources. Rows of LB1 and entries of Sources share an index, so both must be filled together
 * and stay in the same order.
 */
#include "reportdesigner/FR_VBnd.h"

#include "platform/SysUtils.h"
#include "reportdesigner/FR_BndEd.h"
#include "reportdesigner/FR_DlgKit.h"

namespace {
enum : Integer { frVBandCaption = 53485, frBandsGroup = 53486, frSourceGroup = 53487, frVRecordCountText = 53488 };

// Bands a cross band draws across: not titles, summaries, page headers and footers, overlays or cross bands.
bool CrossedBand(Integer T) { return (T >= 4 && T <= 12) || (T >= 14 && T <= 17) || T >= 21; }
}  // namespace

String frCrossBandSource(const String& Text, const String& Name) {
  // Read as the "name=source;" pairs the editor writes, so "Data1" never takes "MasterData1"'s source.
  String::size_type Start = 0;
  // For "Data1=5;Data2=7;" and the name "data2", the first pass compares "Data1" and moves Start
  // from 0 to 8; the second matches and returns "7".
  while (Start < Text.size()) {
    String::size_type End = Text.find(';', Start);
    // A last pair without its closing ";" is still read, up to the end of the text.
    if (End == String::npos) End = Text.size();
    String::size_type Eq = Text.find('=', Start);
    // Eq < End rejects a piece that has no "=" of its own, where find would report one from a
    // later pair or npos, the largest value.
    if (Eq < End && SameText(Text.substr(Start, Eq - Start), Name)) return Text.substr(Eq + 1, End - Eq - 1);
    Start = End + 1;
  }
  return Text.find(';') == String::npos ? Text : String("0");
}

IMPLEMENT_CLASS(TfrVBandEditorForm, p) {}

TfrVBandEditorForm::TfrVBandEditorForm(TComponent* owner) : TfrObjEditorForm(owner) {
  SetName("frVBandEditorForm");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(399);
  SetClientHeight(126);
  SetCaption(frLoadStr(frVBandCaption));
  GroupBox1 = frAddCaptioned<TGroupBox>(this, this, "GroupBox1", frBandsGroup, 8, 4, 185, 113);
  LB1 = frAddControl<TListBox>(this, GroupBox1, "LB1", 8, 16, 169, 89);
  LB1->SetStyle(lbOwnerDrawFixed);
  LB1->SetItemHeight(16);
  LB1->OnClick = TNotifyEvent(this, &TfrVBandEditorForm::LB1Click);
  LB1->OnDrawItem = TDrawItemEvent(this, &TfrVBandEditorForm::DrawItem);
  GroupBox2 = frAddCaptioned<TGroupBox>(this, this, "GroupBox2", frSourceGroup, 200, 4, 191, 77);
  CB1 = frAddControl<TComboBox>(this, GroupBox2, "CB1", 8, 18, 175, 22);
  CB1->SetStyle(csOwnerDrawFixed);
  CB1->SetItemHeight(16);
  CB1->SetSorted(true);
  CB1->SetDropDownCount(12);
  CB1->OnClick = TNotifyEvent(this, &TfrVBandEditorForm::CB1Click);
  CB1->OnExit = TNotifyEvent(this, &TfrVBandEditorForm::CB1Exit);
  CB1->OnDrawItem = TDrawItemEvent(this, &TfrVBandEditorForm::DrawItem);
  Label1 = frAddCaptioned<TLabel>(this, GroupBox2, "Label1", frVRecordCountText, 8, 51, 90, 14);
  Edit1 = frAddControl<TEdit>(this, GroupBox2, "Edit1", 110, 48, 73, 21);
  Edit1->SetText("1");
  // Edit1 shares CB1's exit handler because the stored source text is made from both controls.
  Edit1->OnExit = TNotifyEvent(this, &TfrVBandEditorForm::CB1Exit);
  Label1->SetFocusControl(Edit1);
  frAddOkCancel(this, this, 236, 92, Button1, Button2);
}

TModalResult TfrVBandEditorForm::ShowEditor(TfrView* View) {
  Sources.clear();
  LB1->Items()->Clear();
  if (CurPage)
    for (TfrView* V : CurPage->Objects)
      if (auto* B = dynamic_cast<TfrBandView*>(V); B && CrossedBand(B->BandType())) {
        Sources.emplace_back(B->Name, frCrossBandSource(View->FormatStr, B->Name));
        LB1->Items()->Add(frBandName(B->BandType()) + ": " + B->Name);
      }
  if (Sources.empty()) return mrCancel;
  // The source list must be filled before ShowSource, which looks the band's value up in it.
  frFillBandSources(CB1->Items());
  LB1->SetItemIndex(0);
  ShowSource();
  TModalResult R = ShowModal();
  if (R == mrOk) {
    // Enter presses OK without leaving the boxes.
    CB1Exit(CB1);
    if (frDesigner) frDesigner->BeforeChange();
    String Text;
    // Only the bands listed now are written, so an entry for a band no longer on the page drops
    // out. Bands A and B with sources 3 and 0 give "A=3;B=0;".
    for (const auto& [Name, Value] : Sources) Text += Name + "=" + Value + ";";
    View->FormatStr = Text;
  }
  Sources.clear();
  return R;
}

void TfrVBandEditorForm::ShowSource() {
  Integer I = LB1->ItemIndex();
  if (I < 0 || I >= Integer(Sources.size())) return;
  const String& Value = Sources[size_t(I)].second;
  Integer C = frBandSourceIndex(CB1->Items(), Value);
  // For a virtual source the value itself goes into the edit; otherwise the edit is reset to "1",
  // ready for a later switch to a virtual source.
  Edit1->SetText(frIsVirtualSource(CB1->Items(), C) ? Value : String("1"));
  CB1->SetItemIndex(C);
  // Setting ItemIndex from code does not fire OnClick, so the handler is called directly to enable
  // or grey the edit.
  CB1Click(CB1);
}

void TfrVBandEditorForm::LB1Click(TObject*) { ShowSource(); }

void TfrVBandEditorForm::CB1Click(TObject*) {
  bool Virtual = frIsVirtualSource(CB1->Items(), CB1->ItemIndex());
  Label1->SetEnabled(Virtual);
  Edit1->SetEnabled(Virtual);
}

void TfrVBandEditorForm::CB1Exit(TObject*) {
  Integer I = LB1->ItemIndex();
  if (I < 0 || I >= Integer(Sources.size())) return;
  Sources[size_t(I)].second = frBandSourceText(CB1->Items(), CB1->ItemIndex(), Edit1->Text());
}

void TfrVBandEditorForm::DrawItem(TWinControl* Control, Integer Index, TRect Rect, TOwnerDrawState) {
  if (Control == CB1)
    frDrawListItem(CB1->Canvas(), Rect, frListPicture(lpDataSource), CB1->Items()->Strings(Index));
  else frDrawListItem(LB1->Canvas(), Rect, nullptr, LB1->Items()->Strings(Index));
}
