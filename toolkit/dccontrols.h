// Hints that show a text at a point and hide by themselves, the hint window
// that writes one run of each line in bold, control backgrounds (a picture
// stretched, centred or tiled, or a gradient) painted into a buffer, and the
// text routines of the bold markup used by the column list box.
#pragma once

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "toolkit/dcOutCommon.h"
#include "toolkit/dcsystem.h"

// ---------------------------------------------------------------------------
// Bold markup: in a line, the text between the first and the second
// ListColumnMarker ("~") is drawn bold; without a second marker the run lasts
// to the end. Further markers are ordinary characters.

// Plain is S without the run's markers; Start (1-based, 0 when there is no
// marker) and Len give the run in Plain.
void SplitBold(const String& S, Integer& Start, Integer& Len, String& Plain);
// The extent of a marked-up S: the normal parts in Font, the run in BoldFont.
void MeasureBoldText(HDC DC, HFONT Font, HFONT BoldFont, TSize& Size, const String& S);
// Draws a plain text whose run is (Start, Len) into R, from its left edge or,
// with RightAlign, from its right edge; the DC's font is restored after.
void DrawBoldText(HDC DC, HFONT Font, HFONT BoldFont, bool RightAlign, Integer Len, Integer Start,
                  const String& S, TRect& R);
// Token := the characters from Pos up to the next "|" or the end; Pos moves
// past the "|" (or to one past the end).
void ExtractDelimited(const String& S, Integer& Pos, String& Token);
// Dividend / Divisor rounded up.
Integer CeilDiv(Integer Divisor, Integer Dividend);

// ---------------------------------------------------------------------------
// The hint window: a line list whose objects hold each line's height.
class TDCHintWindow : public THintWindow {
  DECLARE_CLASS(TDCHintWindow, THintWindow)
  explicit TDCHintWindow(TComponent* AOwner);
  ~TDCHintWindow() override;
  void Dispatch(TMessage& Message) override;

  // Shows Text in R (screen coordinates): R grows by 4 at the bottom, is kept
  // on the screen and shown top-most without taking the activation.
  void ActivateHint(TRect R, const String& Text) override;

  TFont* BoldFont() const { return FBoldFont; }
  void SetBoldFont(TFont* Value);
  // The lines of a multi-line text with their heights; empty for one line.
  TStringList* Lines() const { return FLines; }

protected:
  void CreateWnd() override;
  void Paint() override;

private:
  void DrawEdgeNow();
  TFont* FBoldFont;
  TStringList* FLines;
  bool FSameText = false;
  bool FBoldFontSet = false;
};

// The size a text needs in the window: one line by MeasureBoldText; several
// lines as high as the whole text and as wide as the widest line + 8, each
// line's height kept in the window's line list.
void CalcHintSize(TDCHintWindow* Window, const String& Text, TSize& Size);

// ---------------------------------------------------------------------------
// A hint balloon shown at a point, timed by the application's hint pauses.
class TDCHint : public TComponent {
  DECLARE_CLASS(TDCHint, TComponent)
  explicit TDCHint(TComponent* AOwner);
  ~TDCHint() override;

  enum TState { hsShown = 0, hsHidden = 1, hsPending = 2 };

  // Shows Text at P (screen coordinates); an empty text hides.
  void ShowHintAt(TPoint P, const String& Text);
  void HideHint();

  bool AutoHide() const { return FAutoHide; }
  void SetAutoHide(bool Value) { FAutoHide = Value; }
  Integer Interval() const { return Integer(FTimer->Interval()); }
  void SetInterval(Integer Value) { FTimer->SetInterval(Cardinal(Value)); }
  bool Immediate() const { return FImmediate; }
  void SetImmediate(bool Value) { FImmediate = Value; }
  TFont* BoldFont() const { return FBoldFont; }
  void SetBoldFont(TFont* Value) { FBoldFont->Assign(Value); }
  // Whether the window shows. True shows Caption at the pointer.
  bool Visible();
  void SetVisible(bool Value);
  const String& Caption() const { return FCaption; }
  void SetCaption(const String& Value);
  TDCVersion Version() const { return DCVersionText; }

  TDCHintWindow* HintWindow() const { return FHintWindow; }
  TState State() const { return FState; }
  TNotifyEvent OnVisibleChanged;

  virtual void TimerTick();

protected:
  virtual void DoVisibleChanged();
  // The hint rectangle extended upwards by its own height.
  virtual bool PointerInHintArea(const TRect& Rect, TPoint P);

private:
  void TimerFired(TObject* Sender) { TimerTick(); }
  void BoldFontChanged(TObject* Sender);
  void ShowNow();
  void HideWindow();

  TDCHintWindow* FHintWindow;
  TTimer* FTimer;
  TFont* FBoldFont;
  TRect FHintRect;
  TState FState = hsHidden;
  Integer FTickCount = 0;
  Integer FOffset = 0;
  bool FAutoHide = true;
  bool FImmediate = true;
  String FCaption;
};

// ---------------------------------------------------------------------------
// A control's background painted into a buffer bitmap that the control
// copies onto itself.
VELTRANE_ENUM(TBkgndOption, boNone, boStretch, boCenter, boTile, boHorzGradient, boVertGradient);

class TControlBackground : public TPersistent {
  DECLARE_CLASS(TControlBackground, TPersistent)
  explicit TControlBackground(TWinControl* AControl = nullptr);
  ~TControlBackground() override;
  void Assign(TPersistent* Source) override;

  // The control's client rectangle while its window exists, else empty.
  virtual void GetBackgroundRect(TRect& R);
  // What the centred picture stands on: the control's canvas brush.
  virtual HBRUSH GetBrushHandle();
  // Paints the buffer (nothing without a background) and invalidates the control.
  virtual void Paint();
  bool HasBackground();
  // The control's size changed.
  void Resize();

  TWinControl* Control() const { return FControl; }
  TBitmap* Background() const { return FBackground; }
  void SetBackground(TBitmap* Value) { FBackground->Assign(Value); }
  TBkgndOption BkgndOption() const { return FBkgndOption; }
  void SetBkgndOption(TBkgndOption Value);
  TColor GradientBeginColor() const { return FGradientBeginColor; }
  void SetGradientBeginColor(TColor Value);
  TColor GradientEndColor() const { return FGradientEndColor; }
  void SetGradientEndColor(TColor Value);
  // The painted background, as large as the background rectangle.
  TBitmap* Bitmap() const { return FBitmap; }

private:
  void BackgroundChanged(TObject* Sender);
  TWinControl* FControl;
  TBitmap* FBackground;
  TBkgndOption FBkgndOption = boNone;
  TColor FGradientBeginColor = clBlue;
  TColor FGradientEndColor = clBlack;
  TBitmap* FBitmap;
};

// The gradient of backgrounds: GradientFill's bands, nothing for an empty
// area, and no band that would start beyond the area.
void BackgroundGradientFill(HDC DC, Integer Width, Integer Height, TColor BeginColor, TColor EndColor,
                            bool Vertical);
