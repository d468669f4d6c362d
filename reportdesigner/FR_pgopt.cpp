/*
 * Builds the page options dialog and checks its numbers before OK may close it. The constructor
 * creates four tab sheets and draws the orientation pictures and arrow glyphs in code. FormShow
 * then calls the click handlers so that the picture and the size boxes match the values set
 * beforehand. ComB1Click enables the size boxes for a custom paper, and FormCloseQuery relies on
 * that state to decide whether to check them.
 */
#include "reportdesigner/FR_pgopt.h"

#include "platform/WinControls.h"
#include "report/FR_Utils.h"
#include "reportdesigner/FR_DlgKit.h"

namespace {
// A sheet with ruled lines, upright or on its side.
void DrawSheet(TImage* Image, bool Landscape) {
  const Integer W = Landscape ? 44 : 32, H = Landscape ? 32 : 44;
  TBitmap* B = Image->Picture()->Bitmap();
  B->SetSize(W, H);
  TCanvas* C = B->Canvas();
  C->Brush()->SetColor(clBtnFace);
  C->FillRect(TRect{0, 0, W, H});
  C->Brush()->SetColor(clWhite);
  C->Pen()->SetColor(clBlack);
  // Rectangle leaves out its right and bottom edge, so an upright sheet 32 wide covers columns 0
  // to 29 and the grey shadow runs in column 30.
  C->Rectangle(0, 0, W - 2, H - 2);
  C->Pen()->SetColor(clGray);
  C->MoveTo(W - 2, 2);
  C->LineTo(W - 2, H - 2);
  C->LineTo(1, H - 2);
  C->Pen()->SetColor(clNavy);
  // The ruled lines stop short of the bottom edge: 8 lines from 6 to 34 at height 44, 5 lines from
  // 6 to 22 at height 32.
  for (Integer Y = 6; Y < H - 6; Y += 4) {
    C->MoveTo(5, Y);
    C->LineTo(W - 8, Y);
  }
}

// A small triangle for the column buttons.
std::unique_ptr<TBitmap> Arrow(bool Up) {
  auto B = std::make_unique<TBitmap>();
  B->SetSize(7, 4);
  TCanvas* C = B->Canvas();
  C->Brush()->SetColor(clOlive);
  C->FillRect(TRect{0, 0, 7, 4});
  // Each row loses a pixel at both ends: row 0 is 7 pixels wide, row 3 is the single pixel at X =
  // 3. For the up arrow the rows are placed from the bottom, so the tip lands at Y = 0.
  for (Integer Row = 0; Row < 4; ++Row) {
    Integer Y = Up ? 3 - Row : Row;
    for (Integer X = Row; X < 7 - Row; ++X) C->SetPixels(X, Y, clBlack);
  }
  // The olive background drops out when the glyph is drawn, leaving the black triangle.
  B->SetTransparent(true);
  B->SetTransparentColor(clOlive);
  return B;
}

// The focus control is what the label's "&" key jumps to, so the edit must be created before its
// label.
TLabel* AddLabel(TComponent* Owner, TWinControl* Parent, const char* Name, const char* Text, Integer L, Integer T,
                 TWinControl* Focus) {
  auto* Label = frAddControl<TLabel>(Owner, Parent, Name, L, T, 96, 14);
  Label->SetCaption(Text);
  Label->SetFocusControl(Focus);
  return Label;
}

}  // namespace

IMPLEMENT_CLASS(TfrPgoptForm, p) {}

TfrPgoptForm::TfrPgoptForm(TComponent* owner) : TForm(owner) {
  SetName("frPgoptForm");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(352);
  SetClientHeight(262);
  SetCaption("Page options");
  PageControl1 = frAddControl<TPageControl>(this, this, "PageControl1", 8, 8, 336, 214);
  auto Sheet = [&](const char* Name, const char* Text) {
    auto* S = new TTabSheet(this);
    S->SetName(Name);
    S->SetPageControl(PageControl1);
    S->SetCaption(Text);
    return S;
  };
  // The order of creation is the order of the tabs, so TabSheet4 comes second despite its number.
  TabSheet1 = Sheet("TabSheet1", "Paper");
  TabSheet4 = Sheet("TabSheet4", "Source");
  TabSheet2 = Sheet("TabSheet2", "Margins");
  TabSheet3 = Sheet("TabSheet3", "Options");
  PageControl1->SetActivePage(TabSheet1);

  GroupBox2 = frAddTitled<TGroupBox>(this, TabSheet1, "GroupBox2", "Orientation", 8, 4, 146, 104);
  RB1 = frAddTitled<TRadioButton>(this, GroupBox2, "RB1", "&Portrait", 10, 24, 80, 17);
  RB2 = frAddTitled<TRadioButton>(this, GroupBox2, "RB2", "&Landscape", 10, 56, 80, 17);
  RB2->SetChecked(true);
  // Both pictures occupy the same place; RBClick shows one and hides the other.
  imgPortrait = frAddControl<TImage>(this, GroupBox2, "imgPortrait", 96, 24, 44, 46);
  imgLandScape = frAddControl<TImage>(this, GroupBox2, "imgLandScape", 96, 24, 44, 46);
  for (TImage* I : {imgPortrait, imgLandScape}) {
    I->SetCenter(true);
    DrawSheet(I, I == imgLandScape);
  }
  // Hooked up only now because RBClick uses both images, which were still null when RB2 was
  // checked above.
  RB1->OnClick = TNotifyEvent(this, &TfrPgoptForm::RBClick);
  RB2->OnClick = TNotifyEvent(this, &TfrPgoptForm::RBClick);

  GroupBox3 = frAddTitled<TGroupBox>(this, TabSheet1, "GroupBox3", "Size", 162, 4, 158, 104);
  ComB1 = frAddControl<TComboBox>(this, GroupBox3, "ComB1", 8, 18, 142, 21);
  ComB1->SetStyle(csDropDownList);
  ComB1->SetDropDownCount(12);
  ComB1->OnClick = TNotifyEvent(this, &TfrPgoptForm::ComB1Click);
  E1 = frAddControl<TEdit>(this, GroupBox3, "E1", 96, 46, 54, 21);
  E2 = frAddControl<TEdit>(this, GroupBox3, "E2", 96, 74, 54, 21);
  Label1 = AddLabel(this, GroupBox3, "Label1", "&Width, mm", 8, 50, E1);
  Label2 = AddLabel(this, GroupBox3, "Label2", "&Height, mm", 8, 78, E2);

  GroupBox6 = frAddTitled<TGroupBox>(this, TabSheet4, "GroupBox6", "Paper source", 8, 4, 312, 174);
  BinList = frAddControl<TListBox>(this, GroupBox6, "BinList", 8, 18, 296, 146);

  GroupBox4 = frAddTitled<TGroupBox>(this, TabSheet2, "GroupBox4", "Page margins", 8, 4, 312, 110);
  E3 = frAddControl<TEdit>(this, GroupBox4, "E3", 90, 20, 54, 21);
  E4 = frAddControl<TEdit>(this, GroupBox4, "E4", 90, 48, 54, 21);
  E5 = frAddControl<TEdit>(this, GroupBox4, "E5", 246, 20, 54, 21);
  E6 = frAddControl<TEdit>(this, GroupBox4, "E6", 246, 48, 54, 21);
  Label3 = AddLabel(this, GroupBox4, "Label3", "&Left, mm", 10, 24, E3);
  Label4 = AddLabel(this, GroupBox4, "Label4", "&Top, mm", 10, 52, E4);
  Label5 = AddLabel(this, GroupBox4, "Label5", "&Right, mm", 164, 24, E5);
  Label6 = AddLabel(this, GroupBox4, "Label6", "&Bottom, mm", 164, 52, E6);
  CB5 = frAddTitled<TCheckBox>(this, GroupBox4, "CB5", "&Stretch to print area", 10, 82, 290, 17);

  GroupBox1 = frAddTitled<TGroupBox>(this, TabSheet3, "GroupBox1", "Options", 8, 4, 312, 48);
  CB1 = frAddTitled<TCheckBox>(this, GroupBox1, "CB1", "&Print to previous page", 10, 20, 290, 17);
  GroupBox5 = frAddTitled<TGroupBox>(this, TabSheet3, "GroupBox5", "Columns", 8, 58, 312, 82);
  Edit1 = frAddControl<TEdit>(this, GroupBox5, "Edit1", 130, 20, 42, 21);
  Edit1->SetText("1");
  // The form owns both bitmaps through FUp and FDown; the buttons are handed plain pointers.
  FUp = Arrow(true);
  FDown = Arrow(false);
  SB1 = frAddControl<TfrSpeedButton>(this, GroupBox5, "SB1", 173, 20, 15, 11);
  SB1->SetGlyph(FUp.get());
  SB1->OnClick = TNotifyEvent(this, &TfrPgoptForm::SB1Click);
  SB2 = frAddControl<TfrSpeedButton>(this, GroupBox5, "SB2", 173, 31, 15, 10);
  SB2->SetGlyph(FDown.get());
  SB2->OnClick = TNotifyEvent(this, &TfrPgoptForm::SB2Click);
  E7 = frAddControl<TEdit>(this, GroupBox5, "E7", 130, 50, 58, 21);
  Label7 = AddLabel(this, GroupBox5, "Label7", "&Number", 10, 24, Edit1);
  Label8 = AddLabel(this, GroupBox5, "Label8", "&Column gap, mm", 10, 54, E7);

  for (TEdit* E : {E1, E2, E3, E4, E5, E6, E7}) E->SetText(String());
  frAddOkCancel(this, this, 189, 230, Button1, Button2);
  OnShow = TNotifyEvent(this, &TfrPgoptForm::FormShow);
  OnCloseQuery = TCloseQueryEvent(this, &TfrPgoptForm::FormCloseQuery);
}

void TfrPgoptForm::FormShow(TObject*) {
  // Both handlers ignore their Sender, so nullptr will do.
  RBClick(nullptr);
  ComB1Click(nullptr);
  // The message needs an existing window, hence the handle test. The opened list becomes at least
  // 200 pixels wide, against 142 for the closed box.
  if (ComB1->HandleAllocated()) SendMessage(ComB1->Handle(), CB_SETDROPPEDWIDTH, 200, 0);
}

void TfrPgoptForm::RBClick(TObject*) {
  imgPortrait->SetVisible(RB1->Checked());
  imgLandScape->SetVisible(!RB1->Checked());
}

void TfrPgoptForm::ComB1Click(TObject*) {
  const Integer I = ComB1->ItemIndex();
  // PaperCodes runs parallel to the entries of ComB1. The range test covers an empty selection
  // (-1) and a code list shorter than the combo box; both count as not custom.
  const bool Custom = I >= 0 && I < Integer(PaperCodes.size()) && PaperCodes[size_t(I)] == 256;
  // Greyed boxes, not just greyed text: a standard paper's size is the printer's.
  frEnableControls({E1, E2, Label1, Label2}, Custom);
}

void TfrPgoptForm::SB1Click(TObject*) { Edit1->SetText(IntToStr(StrToInt(Edit1->Text()) + 1)); }

// Stops at 0, the lowest number FormCloseQuery accepts. As in SB1Click, StrToInt raises an
// exception when the text is not a whole number.
void TfrPgoptForm::SB2Click(TObject*) { Edit1->SetText(IntToStr(std::max(0, StrToInt(Edit1->Text()) - 1))); }

void TfrPgoptForm::FormCloseQuery(TObject*, bool& CanClose) {
  // Any other result, such as Cancel, closes without checking the fields.
  if (ModalResult() != mrOk) return;
  // Each number read back, in the dialog's order; a custom paper needs a size above 0.
  struct TField {
    TEdit* Edit;
    bool Positive;
  };
  std::vector<TField> Fields;
  // Greyed size boxes are left out, so their contents cannot block OK for a standard paper.
  if (E1->Enabled()) Fields.insert(Fields.end(), {{E1, true}, {E2, true}});
  for (TEdit* E : {E3, E4, E5, E6, E7}) Fields.push_back({E, false});
  TEdit* Bad = nullptr;
  String Message;
  try {
    for (const TField& F : Fields) {
      // Recorded before the conversion, so the code after the catch knows which field failed.
      Bad = F.Edit;
      const Extended V = frStrToFloat(F.Edit->Text());
      // Zero passes for margins and column gap but not for a custom size: "0" is accepted in E3
      // and refused in E1. Throwing the conversion's own exception type sends both kinds of
      // failure through one catch.
      if (F.Positive ? V <= 0 : V < 0) throw EConvertError("'" + F.Edit->Text() + "' is out of range");
    }
    Bad = Edit1;
    // The column number must be whole, so "2.5" fails in StrToInt, while 0 is accepted.
    if (StrToInt(Edit1->Text()) < 0) throw EConvertError("'" + Edit1->Text() + "' is out of range");
    return;
  } catch (const EConvertError& E) {
    // The text is copied because the caught exception is gone once the block ends, and it is shown
    // only at the end.
    Message = E.Message();
  }
  CanClose = false;
  // Takes back the pending OK, so the dialog stays open for a correction.
  SetModalResult(mrNone);
  // The cast relies on the layout: each checked edit sits in a group box directly on a tab sheet.
  // The sheet must be made active first, since a control on a hidden sheet cannot take the focus.
  PageControl1->SetActivePage(static_cast<TTabSheet*>(Bad->Parent()->Parent()));
  if (Bad->CanFocus()) Bad->SetFocus();
  Bad->SelectAll();
  // Comes last, so the field at fault is already visible and selected behind the message.
  Application->ShowException(EConvertError(Message));
}
