/*
 * Builds the report options dialog and fills its printer list from Prn each time it is shown,
 * drawing every row with a printer glyph. The chosen row and the two check boxes are only held in
 * the controls; nothing here writes them back to Prn or to a report.
 */
#include "reportdesigner/FR_Dopt.h"

#include "report/FR_Prntr.h"
#include "reportdesigner/FR_DlgKit.h"

namespace {
enum : Integer { frPrinterText = 53711, frOtherText = 54004 };
// clang-format off
TArt PrinterArt = {
  "................", "....KKKKKKKK....", "....KWWWWWWK....", "....KWKKKKWK....",
  "....KWWWWWWK....", "..KKKKKKKKKKKK..", ".KSSSSSSSSSSSSK.", ".KSSSSSSSSSGGSK.",
  ".KSSSSSSSSSSSSK.", ".KDDDDDDDDDDDDK.", ".KSSSSSSSSSSSSK.", "..KKWWWWWWWWKK..",
  "...KWKKKKKKWK...", "...KWWWWWWWWK...", "...KKKKKKKKKK...", "................"};
// clang-format on
}  // namespace

IMPLEMENT_CLASS(TfrDocOptForm, p) {}

TfrDocOptForm::TfrDocOptForm(TComponent* owner) : TForm(owner) {
  SetName("frDocOptForm");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(282);
  SetClientHeight(236);
  SetCaption("Report options");
  GroupBox1 = frAddCaptioned<TGroupBox>(this, this, "GroupBox1", frPrinterText, 8, 4, 266, 125);
  LB1 = frAddControl<TListBox>(this, GroupBox1, "LB1", 8, 18, 250, 98);
  LB1->SetStyle(lbOwnerDrawFixed);
  // The 16-pixel glyph is drawn one pixel down, so 18 leaves one pixel free above and below it.
  LB1->SetItemHeight(18);
  LB1->OnDrawItem = TDrawItemEvent(this, &TfrDocOptForm::LB1DrawItem);
  GroupBox2 = frAddCaptioned<TGroupBox>(this, this, "GroupBox2", frOtherText, 8, 134, 266, 62);
  CB1 = frAddControl<TCheckBox>(this, GroupBox2, "CB1", 10, 18, 248, 17);
  CB1->SetCaption("&Select when report loaded");
  CB2 = frAddControl<TCheckBox>(this, GroupBox2, "CB2", 10, 38, 248, 17);
  CB2->SetCaption("&Two-pass report");
  // Cancel starts at 199 and ends at 274, in line with the right edge of the group boxes (8 +
  // 266).
  frAddOkCancel(this, this, 119, 203, Button1, Button2);
  OnShow = TNotifyEvent(this, &TfrDocOptForm::FormShow);
}

void TfrDocOptForm::FormShow(TObject*) {
  // The list is filled before the selection is set, since the index refers to the new items.
  LB1->Items()->Assign(Prn->Printers());
  LB1->SetItemIndex(Prn->PrinterIndex());
}

void TfrDocOptForm::LB1DrawItem(TWinControl*, Integer Index, TRect Rect, TOwnerDrawState) {
  // Made at the first drawn row and then shared by all instances of the form.
  static std::unique_ptr<TBitmap> Glyph;
  if (!Glyph) {
    Glyph = frArtBitmap(PrinterArt);
    Glyph->SetTransparent(true);
    // This value is olive, the fill of frNewGlyph, so the unpainted part of the glyph lets the
    // row's background through.
    Glyph->SetTransparentColor(TColor(0x008080));
  }
  TCanvas* C = LB1->Canvas();
  C->FillRect(Rect);
  C->Draw(Rect.Left + 2, Rect.Top + 1, Glyph.get());
  C->TextOut(Rect.Left + 24, Rect.Top + 2, LB1->Items()->Strings(Index));
}
