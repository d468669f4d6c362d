/*
 * Drives the print dialog over the shared Prn. The constructor loads the form, sets its captions,
 * draws its pictures in code and lists Prn's printers. Picking a printer or opening its properties
 * acts on Prn at once, not on OK, so the constructor stores the starting index and FormClose
 * returns to it when the dialog is left otherwise. The remaining handlers only keep controls in
 * step with each other.
 */
#include "report/FR_PrDlg.h"

#include "platform/SysUtils.h"
#include "report/FR_Prntr.h"
#include "report/FR_Utils.h"

// The members start as null and the constructor uses them right after loading the form, so a
// control or handler has to be listed here under the name the form knows it by.
IMPLEMENT_CLASS(TfrPrintForm, p) {
  p.Field("GroupBox1", &TfrPrintForm::GroupBox1);
  p.Field("Label4", &TfrPrintForm::Label4);
  p.Field("CB1", &TfrPrintForm::CB1);
  p.Field("PropButton", &TfrPrintForm::PropButton);
  p.Field("Image1", &TfrPrintForm::Image1);
  p.Field("GroupBox2", &TfrPrintForm::GroupBox2);
  p.Field("RB1", &TfrPrintForm::RB1);
  p.Field("RB2", &TfrPrintForm::RB2);
  p.Field("RB3", &TfrPrintForm::RB3);
  p.Field("E2", &TfrPrintForm::E2);
  p.Field("Label2", &TfrPrintForm::Label2);
  p.Field("GroupBox3", &TfrPrintForm::GroupBox3);
  p.Field("Label1", &TfrPrintForm::Label1);
  p.Field("E1", &TfrPrintForm::E1);
  p.Field("Panel1", &TfrPrintForm::Panel1);
  p.Field("frSpeedButton1", &TfrPrintForm::frSpeedButton1);
  p.Field("frSpeedButton2", &TfrPrintForm::frSpeedButton2);
  p.Field("CollateCB", &TfrPrintForm::CollateCB);
  p.Field("Label3", &TfrPrintForm::Label3);
  p.Field("CollateImg", &TfrPrintForm::CollateImg);
  p.Field("NonCollateImg", &TfrPrintForm::NonCollateImg);
  p.Field("Label5", &TfrPrintForm::Label5);
  p.Field("CB2", &TfrPrintForm::CB2);
  p.Field("Button1", &TfrPrintForm::Button1);
  p.Field("Button2", &TfrPrintForm::Button2);
  p.Field("PrinterSetupDialog1", &TfrPrintForm::PrinterSetupDialog1);
  p.Method("FormClose", &TfrPrintForm::FormClose);
  p.Method("CB1Click", &TfrPrintForm::CB1Click);
  p.Method("CB1DrawItem", &TfrPrintForm::CB1DrawItem);
  p.Method("PropButtonClick", &TfrPrintForm::PropButtonClick);
  p.Method("RB3Click", &TfrPrintForm::RB3Click);
  p.Method("E2Enter", &TfrPrintForm::E2Enter);
  p.Method("CollateCBClick", &TfrPrintForm::CollateCBClick);
  p.Method("Label3Click", &TfrPrintForm::Label3Click);
  p.Method("frSpeedButton1Click", &TfrPrintForm::frSpeedButton1Click);
  p.Method("frSpeedButton2Click", &TfrPrintForm::frSpeedButton2Click);
}

namespace {
// Texts, in the order the form sets them.
enum : Integer {
  // Only the first entry has a number and the rest count on from it, so frAllPages is 53723. A
  // name put in the middle shifts every text after it.
  frPrintCaption = 53710, frPrinterGroup, frPropertiesButton, frCopiesGroup, frRangeGroup, frAllRadio,
  frCurrentRadio, frPagesRadio, frRangeHint, frNameLabel, frCopiesLabel, frCollateLabel, frPrintLabel,
  frAllPages, frOddPages, frEvenPages
};
constexpr Integer frOkCaption = 55000, frCancelCaption = 55001;

// The caller owns the result; the callers here hold it in a unique_ptr.
TBitmap* NewBitmap(Integer W, Integer H, TColor Back) {
  auto* B = new TBitmap;
  B->SetSize(W, H);
  B->Canvas()->Brush()->SetColor(Back);
  B->Canvas()->FillRect(TRect{0, 0, W, H});
  return B;
}

// A printer on olive, which stays out when drawn.
void DrawPrinterGlyph(TCanvas* C) {
  // Rectangle outlines with the pen and fills with the brush, so colours are set before each
  // shape. The order matters too: the body starts on row 6 and covers the bottom edge of the
  // sheet, which ends on that row.
  C->Pen()->SetColor(clBlack);
  C->Brush()->SetColor(clWhite);
  C->Rectangle(4, 1, 12, 7);  // the sheet
  C->Brush()->SetColor(clSilver);
  C->Rectangle(1, 6, 15, 13);  // the body
  C->Brush()->SetColor(clGray);
  C->FillRect(TRect{3, 10, 13, 12});
  C->SetPixels(12, 8, clLime);
  C->Pen()->SetColor(clGray);
  C->MoveTo(5, 3);
  C->LineTo(11, 3);
  C->MoveTo(5, 5);
  C->LineTo(10, 5);
}

// A small black triangle pointing up or down, on olive.
void DrawArrowGlyph(TCanvas* C, bool Up) {
  C->Pen()->SetColor(clBlack);
  for (Integer I = 0; I < 3; ++I) {
    // LineTo leaves out its end point, so the rows are 1, 3 and 5 pixels wide. Pointing up, the
    // single pixel is on row 1; pointing down, on row 3.
    Integer Y = Up ? 1 + I : 3 - I;
    C->MoveTo(3 - I, Y);
    C->LineTo(4 + I, Y);
  }
}

// The copies as they leave the printer: collated, two sets of sheets 1 to 3;
// not collated, the copies of each sheet together.
void DrawCollatePicture(TCanvas* C, Integer Width, bool Collate) {
  C->Font()->SetName("Arial");
  C->Font()->SetSize(7);
  Integer Stacks = Collate ? 2 : 3, Sheets = Collate ? 3 : 2;
  for (Integer S = 0; S < Stacks; ++S)
    for (Integer K = Sheets - 1; K >= 0; --K) {
      // K runs from the back sheet to the front one, so sheet 0 is drawn last and lies on top.
      // With Width 90 and Collate set, the back sheet (K = 2) of the second stack lands at X = 45
      // + 10 = 55, Y = 12.
      Integer X = S * (Width / Stacks) + K * 5, Y = 2 + K * 5;
      C->Pen()->SetColor(clBlack);
      C->Brush()->SetColor(clWhite);
      C->Rectangle(X, Y, X + 15, Y + 22);
      // A clear brush keeps the digit from painting a box behind itself; the solid style is
      // restored for the next sheet.
      C->Brush()->SetStyle(bsClear);
      C->TextOut(X + 4, Y + 5, IntToStr(Collate ? K + 1 : S + 1));
      C->Brush()->SetStyle(bsSolid);
    }
}
}  // namespace

TfrPrintForm::TfrPrintForm(TComponent* owner) : TForm(owner) {
  // The classes must be registered before the form is loaded, since loading creates the controls
  // by class name.
  RegisterPrDlgClasses();
  InitInheritedComponent(this, inherited::StaticClass());
  SetCaption(frLoadStr(frPrintCaption));
  GroupBox1->SetCaption(frLoadStr(frPrinterGroup));
  PropButton->SetCaption(frLoadStr(frPropertiesButton));
  GroupBox3->SetCaption(frLoadStr(frCopiesGroup));
  GroupBox2->SetCaption(frLoadStr(frRangeGroup));
  RB1->SetCaption(frLoadStr(frAllRadio));
  RB2->SetCaption(frLoadStr(frCurrentRadio));
  RB3->SetCaption(frLoadStr(frPagesRadio));
  Label2->SetCaption(frLoadStr(frRangeHint));
  Label4->SetCaption(frLoadStr(frNameLabel));
  Label1->SetCaption(frLoadStr(frCopiesLabel));
  Label3->SetCaption(frLoadStr(frCollateLabel));
  Label5->SetCaption(frLoadStr(frPrintLabel));
  Button1->SetCaption(frLoadStr(frOkCaption));
  Button2->SetCaption(frLoadStr(frCancelCaption));
  // The item index carries the meaning: 0 all pages, 1 odd, 2 even. Keep this order.
  for (Integer Id : {frAllPages, frOddPages, frEvenPages}) CB2->Items()->Add(frLoadStr(Id));
  CB2->SetItemIndex(0);
  // Has to follow Label5's caption, because the position is taken from the label's width.
  CB2->SetLeft(Label5->Left() + Label5->Width() + 11);

  // This picture serves twice: in Image1 and, through it, in each row that CB1DrawItem paints.
  std::unique_ptr<TBitmap> Glyph(NewBitmap(16, 16, clOlive));
  DrawPrinterGlyph(Glyph->Canvas());
  Image1->Picture()->SetBitmap(Glyph.get());
  for (auto [Button, Up] : {std::pair{frSpeedButton1, true}, std::pair{frSpeedButton2, false}}) {
    std::unique_ptr<TBitmap> Arrow(NewBitmap(7, 5, clOlive));
    DrawArrowGlyph(Arrow->Canvas(), Up);
    Button->SetGlyph(Arrow.get());
  }
  // These are drawn on the button face colour at the size of their image, so they need no
  // transparent colour.
  for (auto [Image, Collate] : {std::pair{CollateImg, true}, std::pair{NonCollateImg, false}}) {
    std::unique_ptr<TBitmap> Picture(NewBitmap(Image->Width(), Image->Height(), clBtnFace));
    DrawCollatePicture(Picture->Canvas(), Image->Width(), Collate);
    Image->Picture()->SetBitmap(Picture.get());
  }

  // The items keep Prn's order, so an item index is also a printer index; CB1Click relies on that.
  CB1->Items()->Assign(Prn->Printers());
  CB1->SetItemIndex(Prn->PrinterIndex());
  FOldIndex = Prn->PrinterIndex();
  // Called by hand so that the right picture shows before the first click.
  CollateCBClick(nullptr);
}

TfrPrintForm::~TfrPrintForm() = default;

// The index is compared first because setting it is not free: it reads the device's settings again
// or rebuilds the virtual printer's lists.
void TfrPrintForm::FormClose(TObject*, TCloseAction&) {
  // Only leaving without OK puts the old printer back; other windows taking
  // the focus meanwhile (the printer setup) leave the chosen one alone.
  if (ModalResult() != mrOk && Prn->PrinterIndex() != FOldIndex) Prn->SetPrinterIndex(FOldIndex);
}

// An index of -1 means no item is selected, and Prn is then left alone.
void TfrPrintForm::CB1Click(TObject*) {
  if (CB1->ItemIndex() >= 0) Prn->SetPrinterIndex(CB1->ItemIndex());
}

void TfrPrintForm::CB1DrawItem(TWinControl*, Integer Index, TRect Rect, TOwnerDrawState) {
  TCanvas* C = CB1->Canvas();
  C->FillRect(Rect);
  TBitmap* Glyph = Image1->Picture()->Bitmap();
  // The glyph takes 16 by 16 pixels from 2 pixels inside the row, and olive is left out so that
  // the row's background shows through. The text starts at 24, which leaves a gap of 6.
  C->BrushCopy(TRect{Rect.Left + 2, Rect.Top, Rect.Left + 18, Rect.Top + 16}, Glyph, TRect{0, 0, 16, 16}, clOlive);
  C->Brush()->SetStyle(bsClear);
  C->TextOut(Rect.Left + 24, Rect.Top + 1, CB1->Items()->Strings(Index));
  C->Brush()->SetStyle(bsSolid);
}

// The virtual printer is not in the platform's list, so while it is selected its own index is
// kept. For a device both indexes agree, because Prn lists the devices first and in the same
// order.
void TfrPrintForm::PropButtonClick(TObject*) {
  PrinterSetupDialog1->Execute();
  // The setup may have chosen another printer or paper: take what holds now.
  Integer Index = Prn->IsVirtual() ? Prn->PrinterIndex() : Prn->Printer()->PrinterIndex();
  // Done even when the index is unchanged, since for a device this call reads paper and bins
  // again.
  Prn->SetPrinterIndex(Index);
  CB1->SetItemIndex(Index);
}

// Works as a pair with E2Enter: choosing the page range moves to its edit, and entering the edit
// chooses the range. The check is needed because focusing a control that cannot take the focus
// raises an exception.
void TfrPrintForm::RB3Click(TObject*) {
  if (E2->CanFocus()) E2->SetFocus();
}

void TfrPrintForm::E2Enter(TObject*) { RB3->SetChecked(true); }

void TfrPrintForm::CollateCBClick(TObject*) {
  CollateImg->SetVisible(CollateCB->Checked());
  NonCollateImg->SetVisible(!CollateCB->Checked());
}

void TfrPrintForm::Label3Click(TObject*) { CollateCB->SetChecked(!CollateCB->Checked()); }

void TfrPrintForm::frSpeedButton1Click(TObject*) { E1->SetText(IntToStr(StrToInt(E1->GetText()) + 1)); }

// Stops at one copy: 3 becomes 2, while 1 would become 0 and stays 1.
void TfrPrintForm::frSpeedButton2Click(TObject*) {
  Integer Copies = StrToInt(E1->GetText()) - 1;
  E1->SetText(IntToStr(Copies < 1 ? 1 : Copies));
}

// Runs for each dialog created, so registering the same class again has to remain harmless.
void RegisterPrDlgClasses() {
  RegisterStdCtrlsClasses();
  RegisterExtCtrlsClasses();
  RegisterDialogsClasses();
  RegisterCtrlsClasses();
  RegisterClasses({TfrPrintForm::StaticClass()});
}
