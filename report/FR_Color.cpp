/*
 * Builds a panel of eighteen flat buttons in one group, each tagged with its index, and keeps the
 * choice in FSelColor. A click on a colour or on "Transparent" takes effect at once, while the
 * last button goes through the platform's colour dialog; both ways end with the panel hidden and
 * OnColorSelected fired. SetColor runs the other way, pressing the button that matches a given
 * colour without firing the event.
 */
#include "report/FR_Color.h"

#include "platform/Dialogs.h"
#include "report/FR_Utils.h"

const TColor frColors[16] = {clWhite, clBlack, clMaroon, clGreen, clOlive, clNavy, clPurple, clTeal,
                             clGray,  clSilver, clRed,   clLime,  clYellow, clBlue, clFuchsia, clAqua};

namespace {
constexpr Integer frTransparentCaption = 53700;
constexpr Integer frOtherCaption = 53701;
constexpr Integer TransparentButton = 16, OtherButton = 17;

// A 16 x 16 square of the colour framed in the shadow colour, on a 16 x 17 glyph.
void PaintSquare(TBitmap* B, TColor Value) {
  // The 17th row matters: 16 is no multiple of 17, so TfrSpeedButton::GlyphChanged leaves the
  // clNone set in the constructor alone.
  B->SetSize(16, 17);
  TCanvas* C = B->Canvas();
  C->Brush()->SetColor(clBtnFace);
  C->FillRect(TRect{0, 0, 16, 17});
  C->Brush()->SetColor(Value);
  C->Pen()->SetColor(clBtnShadow);
  C->Rectangle(0, 0, 16, 16);
}
}  // namespace

IMPLEMENT_CLASS(TColorSelector, p) {}

TColorSelector::TColorSelector(TComponent* owner) : TPanel(owner) {
  SetBounds(0, 0, 96, 132);
  for (Integer I = 0; I < 18; ++I) {
    auto* B = new TfrSpeedButton(this);
    B->SetParent(this);
    B->SetFlat(true);
    B->SetGroupIndex(1);
    B->SetGrayedInactive(false);
    B->SetTag(I);
    B->OnClick = TNotifyEvent(this, &TColorSelector::ButtonClick);
    // Olive is one of the colours: no pixel of a square is see-through.
    B->ButtonGlyph()->SetTransparentColor(clNone);
    if (I < 16) {
      // Four columns of 22 pixels: I = 6 is column 2, row 1, so left 48 and top 26.
      B->SetBounds(4 + (I % 4) * 22, 4 + (I / 4) * 22, 22, 22);
      TBitmap G;
      PaintSquare(&G, frColors[I]);
      B->SetGlyph(&G);
    } else {
      B->SetBounds(4, I == TransparentButton ? 92 : 110, 88, 18);
      B->SetCaption(frLoadStr(I == TransparentButton ? frTransparentCaption : frOtherCaption));
    }
    FButtons[I] = B;
  }
}

void TColorSelector::PaintOtherGlyph(TColor Value) {
  TBitmap G;
  PaintSquare(&G, Value);
  FButtons[OtherButton]->SetGlyph(&G);
}

void TColorSelector::SetColor(TColor Value) {
  FSelColor = Value;
  if (Value == clTransparentColor) {
    FButtons[TransparentButton]->SetDown(true);
    return;
  }
  for (Integer I = 0; I < 16; ++I)
    if (frColors[I] == Value) {
      FButtons[I]->SetDown(true);
      return;
    }
  PaintOtherGlyph(Value);
  FButtons[OtherButton]->SetDown(true);
}

void TColorSelector::ButtonClick(TObject* Sender) {
  Integer I = Integer(static_cast<TComponent*>(Sender)->Tag());
  if (I < 16) {
    FSelColor = frColors[I];
  } else if (I == TransparentButton) {
    FSelColor = clTransparentColor;
  } else {
    // Hidden before the modal dialog opens; a cancelled dialog returns with the panel hidden and
    // no event.
    Hide();
    TColorDialog Dialog(nullptr);
    Dialog.SetOptions(TColorDialogOptions{cdFullOpen});
    Dialog.SetColor(FSelColor == clTransparentColor ? clBlack : FSelColor);
    if (!Dialog.Execute()) {
      // The button the user pressed goes back to the colour that holds.
      SetColor(FSelColor);
      return;
    }
    SetColor(Dialog.Color());
  }
  Hide();
  OnColorSelected(this);
}
