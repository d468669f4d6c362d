/*
 * Edits a memo's highlight on a copy held partly in controls and partly in FontColor and
 * FillColor. The caller runs Load, shows the form and, after OK, runs Store; until then the memo
 * is unchanged. FillColor and the two radio buttons describe the same choice: activation sets the
 * buttons from the colour, and a click on the transparent one resets the colour.
 */
#include "reportdesigner/FR_Hilit.h"

#include "report/FR_Color.h"
#include "reportdesigner/FR_DlgKit.h"
#include "reportdesigner/FR_Expr.h"

namespace {
enum : Integer {
  frHilitCaption = 54120,
  frConditionText = 54121,
  frFontText = 54122,
  frFontColorText = 54123,
  frBoldText = 54124,
  frItalicText = 54125,
  frUnderlineText = 54126,
  frBackgroundText = 54127,
  frFillColorText = 54128,
  frTransparentText = 54129,
  frOtherText = 54130
};
// The highlight's style bits.
constexpr Word StyleItalic = 1, StyleBold = 2, StyleUnderline = 4;
}  // namespace

IMPLEMENT_CLASS(TfrHilightForm, p) {}

TfrHilightForm::TfrHilightForm(TComponent* owner) : TForm(owner) {
  SetName("frHilightForm");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(290);
  SetClientHeight(196);
  SetCaption(frLoadStr(frHilitCaption));
  GroupBox1 = frAddCaptioned<TGroupBox>(this, this, "GroupBox1", frConditionText, 8, 4, 274, 50);
  Edit1 = frAddControl<TfrComboEdit>(this, GroupBox1, "Edit1", 8, 18, 258, 21);
  Edit1->SetStyle(csSimple);
  Edit1->SetButtonHint(frLoadStr(frInsertExpressionHint));
  Edit1->OnButtonClick = TNotifyEvent(this, &TfrHilightForm::ExprButtonClick);
  GroupBox2 = frAddCaptioned<TGroupBox>(this, this, "GroupBox2", frFontText, 8, 58, 133, 100);
  SpeedButton1 = frAddCaptioned<TfrSpeedButton>(this, GroupBox2, "SpeedButton1", frFontColorText, 8, 16, 117, 22);
  SpeedButton1->OnClick = TNotifyEvent(this, &TfrHilightForm::SpeedButton1Click);
  // The boxes run bold, italic, underline, but the bits do not: bold is 2, italic 1 and underline
  // 4. Load and Store pair them by name, not by position.
  CB1 = frAddCaptioned<TCheckBox>(this, GroupBox2, "CB1", frBoldText, 10, 42, 115, 17);
  CB2 = frAddCaptioned<TCheckBox>(this, GroupBox2, "CB2", frItalicText, 10, 60, 115, 17);
  CB3 = frAddCaptioned<TCheckBox>(this, GroupBox2, "CB3", frUnderlineText, 10, 78, 115, 17);
  GroupBox3 = frAddCaptioned<TGroupBox>(this, this, "GroupBox3", frBackgroundText, 149, 58, 133, 100);
  SpeedButton2 = frAddCaptioned<TfrSpeedButton>(this, GroupBox3, "SpeedButton2", frFillColorText, 8, 16, 117, 22);
  SpeedButton2->OnClick = TNotifyEvent(this, &TfrHilightForm::SpeedButton2Click);
  RB1 = frAddCaptioned<TRadioButton>(this, GroupBox3, "RB1", frTransparentText, 10, 46, 115, 17);
  RB2 = frAddCaptioned<TRadioButton>(this, GroupBox3, "RB2", frOtherText, 10, 66, 115, 17);
  // Checked before the click handlers are attached, so RBClick does not run while the form is
  // still being built. FormActivate at the end brings the glyphs and buttons into their first
  // state.
  RB1->SetChecked(true);
  RB1->OnClick = TNotifyEvent(this, &TfrHilightForm::RBClick);
  RB2->OnClick = TNotifyEvent(this, &TfrHilightForm::RBClick);
  ColorDialog1 = new TColorDialog(this);
  ColorDialog1->SetName("ColorDialog1");
  frAddOkCancel(this, this, 128, 164, Button1, Button2);
  OnActivate = TNotifyEvent(this, &TfrHilightForm::FormActivate);
  FormActivate(this);
}

void TfrHilightForm::Load(TfrMemoView* Memo) {
  Edit1->SetText(Memo->HighlightStr);
  FontColor = Memo->Highlight.FontColor;
  FillColor = Memo->Highlight.FillColor;
  // A style of 6 is 2 + 4, so it checks bold and underline and leaves italic clear.
  CB1->SetChecked(Memo->Highlight.FontStyle & StyleBold);
  CB2->SetChecked(Memo->Highlight.FontStyle & StyleItalic);
  CB3->SetChecked(Memo->Highlight.FontStyle & StyleUnderline);
  // Has to follow the colours above, since the radio buttons and glyphs are derived from them.
  FormActivate(this);
}

// Overwrites all highlight fields and does not call BeforeChange, so recording the old state is up
// to the caller.
void TfrHilightForm::Store(TfrMemoView* Memo) {
  Memo->HighlightStr = Edit1->Text();
  Memo->Highlight.FontColor = FontColor;
  Memo->Highlight.FillColor = FillColor;
  Memo->Highlight.FontStyle = Word((CB1->Checked() ? StyleBold : 0) | (CB2->Checked() ? StyleItalic : 0) |
                                   (CB3->Checked() ? StyleUnderline : 0));
}

void TfrHilightForm::PaintGlyphs() {
  SpeedButton1->SetGlyph(frColorGlyph(cgFont, FontColor).get());
  // clTransparentFill is a marker and not a colour to paint with, so the glyph gets
  // clTransparentColor in its place.
  SpeedButton2->SetGlyph(frColorGlyph(cgFill, FillColor == clTransparentFill ? clTransparentColor : FillColor).get());
}

void TfrHilightForm::FormActivate(TObject*) {
  PaintGlyphs();
  if (FillColor != clTransparentFill) RB2->SetChecked(true);
  else RB1->SetChecked(true);
  // Setting a button that is already checked raises no click, so the enabled state is brought up
  // to date by this direct call. RBClick ignores its sender, which makes null acceptable.
  RBClick(nullptr);
}

void TfrHilightForm::RBClick(TObject*) {
  SpeedButton2->SetEnabled(RB2->Checked());
  if (RB1->Checked()) {
    // The former fill colour is dropped at once and not remembered. Going back to the other button
    // only enables the colour button; a new colour comes from its dialog.
    FillColor = clTransparentFill;
    PaintGlyphs();
  }
}

void TfrHilightForm::SpeedButton1Click(TObject*) {
  ColorDialog1->SetColor(FontColor);
  if (!ColorDialog1->Execute()) return;
  FontColor = ColorDialog1->Color();
  PaintGlyphs();
}

void TfrHilightForm::SpeedButton2Click(TObject*) {
  // The dialog needs a real colour to start from, so the marker for no fill is shown as white.
  ColorDialog1->SetColor(FillColor == clTransparentFill ? clWhite : FillColor);
  if (!ColorDialog1->Execute()) return;
  FillColor = ColorDialog1->Color();
  PaintGlyphs();
}

void TfrHilightForm::ExprButtonClick(TObject*) {
  String S = Edit1->Text();
  if (frEditExpression(S)) Edit1->SetText(S);
}
