// Buttons of the class library drawn by us: the speed button (a graphic
// button with a glyph, grouping and a flat look) and the bitmap button (a
// push button drawn with a glyph).
#pragma once

#include "platform/Controls.h"
#include "platform/StdCtrls.h"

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
  // The glyph's image for a state, made on first use; nullptr without a glyph.
  TBitmap* GlyphImage(TButtonState state) { return StateImage(state); }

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

// The kinds of bitmap button. Scoped: other button kinds of the program use the same names.
enum class TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };
VELTRANE_ENUM_NAMES(TBitBtnKind, bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore,
                    bkAll);

// A push button (the BUTTON window, owner-drawn) showing a glyph beside its caption.
class TBitBtn : public TButton {
  DECLARE_CLASS(TBitBtn, TButton)
  explicit TBitBtn(TComponent* owner);
  ~TBitBtn() override;
  void Dispatch(TMessage& message) override;
  void Click() override;
  TBitmap* Glyph() const { return FEngine->Glyph(); }
  void SetGlyph(TBitmap* value);
  // A kind other than custom gives the button its caption, glyph and modal result.
  TBitBtnKind Kind() const { return FKind; }
  void SetKind(TBitBtnKind value);
  TButtonLayout Layout() const { return FEngine->Layout(); }
  void SetLayout(TButtonLayout value);
  Integer Margin() const { return FEngine->Margin(); }
  void SetMargin(Integer value);
  TNumGlyphs NumGlyphs() const { return FEngine->NumGlyphs(); }
  void SetNumGlyphs(TNumGlyphs value);
  Integer Spacing() const { return FEngine->Spacing(); }
  void SetSpacing(Integer value);

protected:
  void CreateParams(TCreateParams& params) override;

private:
  void DrawItem(const DRAWITEMSTRUCT& item);
  TSpeedButton* FEngine;  // holds the glyph and lays it out; never shown
  TBitBtnKind FKind = TBitBtnKind::bkCustom;
};

// Makes the classes of this unit known to form descriptions.
void RegisterButtonsClasses();
