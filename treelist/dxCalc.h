// The keypad calculator: 27 painted buttons over an arithmetic engine with a
// memory register. It has no display of its own; the number it works on is a
// text that a host keeps (GetEditorValue/SetEditorValue), so that the cell
// being edited can be the display.
#pragma once

#include "treelist/dxCntner.h"

#include <array>

VELTRANE_ENUM(TdxButtonStyle, bsStandard, bsFlat, bsExtraFlat);

// The ordinals index the button array, the caption and colour tables and the layout.
enum TdxCalcButtonKind {
  cbBack, cbCancel, cbClear, cbMC, cbMR, cbMS, cbMP,
  cbNum0, cbNum1, cbNum2, cbNum3, cbNum4, cbNum5, cbNum6, cbNum7, cbNum8, cbNum9,
  cbSign, cbDecimal, cbDiv, cbMul, cbSub, cbAdd, cbSqrt, cbPercent, cbRev, cbEqual,
  cbNone
};
inline constexpr Integer dxCalcButtonCount = 27;

enum TdxCalcState { csFirst, csValid, csError };

struct TdxCalcButton {
  TdxCalcButtonKind Kind = cbNone;
  String Text;
  TColor FontColor = clBlack;
  TRect BtnRect{};
  bool Down = false;
  bool Grayed = false;
};

using TdxCalcButtonClickEvent = TMethodEvent<void(TObject* sender, TdxCalcButtonKind& button)>;

// Resource string of the text shown in the error state.
inline constexpr Integer dxSCalcError = 38951;

class TCustomdxCalculator : public TdxInplacePopupControl {
  DECLARE_CLASS(TCustomdxCalculator, TdxInplacePopupControl)
  explicit TCustomdxCalculator(TComponent* owner);
  ~TCustomdxCalculator() override;

  bool AutoFontSize() const { return FAutoFontSize; }
  void SetAutoFontSize(bool value) { FAutoFontSize = value; }
  bool BeepOnError() const { return FBeepOnError; }
  void SetBeepOnError(bool value) { FBeepOnError = value; }
  TdxButtonStyle ButtonStyle() const { return FButtonStyle; }
  void SetButtonStyle(TdxButtonStyle value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle value);
  bool ShowButtonFrame() const { return FShowButtonFrame; }
  void SetShowButtonFrame(bool value);
  bool ShowFocusRect() const { return FShowFocusRect; }
  void SetShowFocusRect(bool value);
  Byte Precision() const { return FPrecision; }
  void SetPrecision(Byte value) { FPrecision = value; }

  TdxCalcState State() const { return FState; }
  Extended Memory() const { return FMemory; }
  TdxCalcButtonKind PendingOperator() const { return FOperator; }
  Extended Operand() const { return FOperand; }
  const TdxCalcButton& Button(TdxCalcButtonKind kind) const { return FButtons[kind]; }
  TdxCalcButtonKind HotButton() const { return FHotButton; }
  TdxCalcButtonKind PressedButton() const { return FPressedButton; }
  TdxCalcButtonKind KeyPressedButton() const { return FKeyPressedButton; }
  // Metrics of the last CalcSize.
  Integer ButtonWidth() const { return FButtonWidth; }
  Integer ButtonHeight() const { return FButtonHeight; }
  Integer WideButtonWidth() const { return FWideButtonWidth; }
  Integer Gap() const { return FHorzOffset; }
  Integer FontSize() const { return FFontSize; }
  Integer CalcWidth() const { return FCalcWidth; }
  Integer CalcHeight() const { return FCalcHeight; }

  void ButtonClick(TdxCalcButtonKind button);
  Extended GetDisplay();
  void SetDisplay(Extended value);
  void CalcSize(Integer width, Integer height);
  void CalcLayout();
  TdxCalcButtonKind ButtonAtPos(Integer x, Integer y);
  void CopyToClipboard();
  void PasteFromClipboard();

  virtual String GetEditorValue() { return String(); }
  virtual void SetEditorValue(const String& value) {}

  void Dispatch(TMessage& message) override;
  void WndProc(TMessage& message) override;

  TNotifyEvent OnDisplayChange;
  TdxCalcButtonClickEvent OnButtonClick;
  TNotifyEvent OnError;
  TNotifyEvent OnResult;

protected:
  void CreateParams(TCreateParams& params) override;
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyUp(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;

private:
  void DrawCalcButton(const TdxCalcButton& button, bool flat, bool focused);
  void InvalidateButton(TdxCalcButtonKind kind);
  void RepaintButton(TdxCalcButtonKind kind);
  void SetButtonDown(TdxCalcButtonKind kind, bool down, bool now);
  void KeyButton(TdxCalcButtonKind kind);
  void StopTracking();
  void UpdateMemoryButtons();
  void ResetOperation();
  void CheckFirst();
  void Error();
  // Shows a computed value; a value that is not finite is the error state.
  void ShowResult(Extended value);
  void FontChanged(TObject* sender);

  bool FAutoFontSize = true;
  bool FBeepOnError = true;
  TdxButtonStyle FButtonStyle = bsStandard;
  TBorderStyle FBorderStyle = bsNone;
  bool FShowButtonFrame = false;
  bool FShowFocusRect = true;
  Integer FFontSize = 8;
  Integer FButtonWidth = 28;
  Integer FButtonHeight = 22;
  Integer FWideButtonWidth = 47;
  Integer FHorzOffset = 4;
  Integer FVertOffset = 4;
  Integer FCalcWidth = 207;
  Integer FCalcHeight = 137;
  Extended FMemory = 0;
  TdxCalcButtonKind FOperator = cbEqual;
  Extended FOperand = 0;
  Byte FPrecision = 13;
  TdxCalcState FState = csFirst;
  std::array<TdxCalcButton, dxCalcButtonCount> FButtons;
  TdxCalcButtonKind FHotButton = cbNone;
  TdxCalcButtonKind FPressedButton = cbNone;
  TdxCalcButtonKind FKeyPressedButton = cbNone;
  bool FTracking = false;
};

// The published calculator that forms place.
class TdxCalculator : public TCustomdxCalculator {
  DECLARE_CLASS(TdxCalculator, TCustomdxCalculator)
  explicit TdxCalculator(TComponent* owner) : TCustomdxCalculator(owner) {}
};

// The unit's shared off-screen bitmap and error text; counted, every
// calculator holds the unit open.
void dxCalcInitialize();
void dxCalcFinalize();
String dxCalcErrorText();
