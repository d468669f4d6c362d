// The colour pop-up of the designer's colour buttons: sixteen colour
// squares, "Transparent" and "Other..." (the platform's colour dialog).
#pragma once

#include "platform/ExtCtrls.h"
#include "report/FR_Ctrls.h"

// The no-colour value ("Transparent").
constexpr TColor clTransparentColor = TColor(0x1FFFFFFF);

// The first sixteen named colours of the report engine, in button order.
extern const TColor frColors[16];

class TColorSelector : public TPanel {
  DECLARE_CLASS(TColorSelector, TPanel)
  explicit TColorSelector(TComponent* owner);

  TColor Color() const { return FSelColor; }
  // Presses the colour's button, "Transparent" for no colour, else paints
  // it into "Other..." and presses that.
  void SetColor(TColor Value);
  // 0 to 15 the colours, 16 "Transparent", 17 "Other...".
  TfrSpeedButton* Button(Integer Index) const { return FButtons[Index]; }

  // Called once a colour was chosen and the selector hid.
  TNotifyEvent OnColorSelected;

private:
  void ButtonClick(TObject* Sender);
  void PaintOtherGlyph(TColor Value);
  TfrSpeedButton* FButtons[18] = {};
  TColor FSelColor = clTransparentColor;
};
