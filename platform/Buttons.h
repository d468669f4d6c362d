// Buttons of the class library drawn by us: the speed button (a graphic
// button with a glyph, grouping and a flat look).
#pragma once

#include "platform/Controls.h"

VELTRANE_ENUM(TButtonLayout, blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom);
VELTRANE_ENUM(TButtonState, bsUp, bsDisabled, bsDown, bsExclusive);
using TNumGlyphs = Integer;

class TSpeedButton : public TGraphicControl {
  DECLARE_CLASS(TSpeedButton, TGraphicControl)
  explicit TSpeedButton(TComponent* owner);
  ~TSpeedButton() override;
  void Dispatch(TMessage& message) override;
  void Click() override;

  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool value);
  Integer GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(Integer value);
  // Only a grouped button stays down; one going down raises the others of its group.
  bool Down() const { return FDown; }
  void SetDown(bool value);
  bool Flat() const { return FFlat; }
  void SetFlat(bool value);
  TBitmap* Glyph() const { return FGlyph; }
  void SetGlyph(TBitmap* value);
  // Images side by side in the glyph: up, disabled, down, exclusive.
  TNumGlyphs NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(TNumGlyphs value);
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout value);
  // Distance of glyph and caption from the edge; -1 centres them.
  Integer Margin() const { return FMargin; }
  void SetMargin(Integer value);
  Integer Spacing() const { return FSpacing; }
  void SetSpacing(Integer value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool value);
  TButtonState State() const { return FState; }
  bool MouseInControl() const { return FMouseInControl; }
  // Where glyph and caption go in a client rectangle (offset for the pressed look not included).
  void CalcLayout(const TRect& client, TPoint& glyphPos, TRect& textBounds);

protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
  void GlyphChanged(TObject* sender);
  void UpdateExclusive();
  void ClearImages();
  // The image of a state, made on first use; nullptr without a glyph.
  TBitmap* StateImage(TButtonState state);
  TBitmap* FGlyph;
  TBitmap* FImages[4] = {};
  Integer FGroupIndex = 0;
  bool FDown = false;
  bool FAllowAllUp = false;
  bool FFlat = false;
  TNumGlyphs FNumGlyphs = 1;
  TButtonLayout FLayout = blGlyphLeft;
  Integer FMargin = -1;
  Integer FSpacing = 4;
  bool FTransparent = true;
  TButtonState FState = bsUp;
  bool FDragging = false;
  bool FMouseInControl = false;
};

// Makes the classes of this unit known to form descriptions.
void RegisterButtonsClasses();
