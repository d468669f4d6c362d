// The spin editor: a number stepped by up and down buttons and keys.
#include "treelist/dxEditor.h"

#include "platform/Forms.h"
#include "platform/SysUtils.h"
#include "platform/WinApi.h"

#include <cmath>

// Steps a number that is kept only as the editor's text: each step parses the text, adds the
// increment, clamps the sum and writes it back. Arrow keys, button clicks and the repeat timer all
// end in Step. A click captures the mouse and starts the timer, and StopTracking ends both on
// mouse up or WM_CANCELMODE. Keyboard and mouse share FUpPressed and FDownPressed, which
// PaintButtons reads to draw a button pushed in.
IMPLEMENT_CLASS(TdxInplaceSpinEdit, p) {}

namespace {
constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kFirstRepeat = 400;
constexpr UINT kNextRepeat = 100;
}  // namespace

// Sets FButtonWidth, from which GetButtonRect works out the area for hit tests and painting.
void TdxInplaceSpinEdit::SetEditRect() {
  FButtonWidth = GetSystemMetrics(SM_CXVSCROLL) - 1;
  SetEditRectBesideButton(this, FButtonWidth);
}

void TdxInplaceSpinEdit::GetButtonRect(TRect& rect) { rect = EditorButtonRect(this, FButtonWidth); }

bool TdxInplaceSpinEdit::IsButtonHit(TPoint point) {
  TRect r;
  GetButtonRect(r);
  return PtInRect(&r, point);
}

void TdxInplaceSpinEdit::LoadFromContainer() {
  TdxInplaceMaskEdit::LoadFromContainer();
  SetIsFloat(GetIsFloat());
}

void TdxInplaceSpinEdit::SetIsFloat(bool value) {
  if (FIsFloat == value) return;
  FIsFloat = value;
  if (!GetText().empty()) SetValue(GetValue());
}

// Equal limits switch the check off: with 0 and 0, 250 passes unchanged. Otherwise both limits are
// themselves allowed values.
Extended TdxInplaceSpinEdit::CheckValue(Extended value) {
  const Extended lo = GetMinValue(), hi = GetMaxValue();
  if (lo == hi) return value;
  if (value < lo) return lo;
  if (value > hi) return hi;
  return value;
}

Extended TdxInplaceSpinEdit::GetValue() {
  const String text = GetText();
  if (FIsFloat) {
    Extended value = 0;
    return TryStrToFloat(text, value) ? value : GetMinValue();
  }
  Integer value = 0;
  // Text that is no integer, empty text included, counts as the truncated minimum. A minimum of
  // 2.7 gives 2 here; SetValue clamps that to 2.7 again and writes 3.
  return TryStrToInt(text, value) ? Extended(value) : Extended(Trunc(GetMinValue()));
}

void TdxInplaceSpinEdit::SetValue(Extended value) {
  value = CheckValue(value);
  SetText(FIsFloat ? FloatToStrF(value, ffGeneral, 15, 0) : IntToStr(Round(value)));
}

bool TdxInplaceSpinEdit::IsValidSpinChar(char ch) {
  // Where char is signed, characters above 127 are negative and would pass the c < 32 test below
  // without this cast.
  const auto c = static_cast<unsigned char>(ch);
  if (!GetEditorEnabled()) return c < 32 && c != 8;
  if (c < 32) return true;
  return ch == '+' || ch == '-' || (ch >= '0' && ch <= '9') || (FIsFloat && ch == DecimalSeparator);
}

// Works through GetValue, SetValue and GetIncrement, which the time editor overrides to step by
// its own units. With limits 0 to 10 and an increment of 2, "9" becomes 11 and is written as "10".
void TdxInplaceSpinEdit::Step(bool up) {
  if (GetReadOnly()) {
    MessageBeep(0);
    return;
  }
  if (!CanModify()) return;
  SetValue(GetValue() + (up ? GetIncrement() : -GetIncrement()));
}

// Rewrites the text from its parsed value, so with limits 1 to 50 "80" turns into "50" and
// unreadable text into "1".
void TdxInplaceSpinEdit::ValidateEdit() {
  TdxInplaceMaskEdit::ValidateEdit();
  SetValue(GetValue());
}

void TdxInplaceSpinEdit::InvalidateButtons() {
  if (!HandleAllocated()) return;
  TRect r;
  GetButtonRect(r);
  InvalidateRect(Handle(), &r, FALSE);
}

void TdxInplaceSpinEdit::KeyPress(char& key) {
  const auto c = static_cast<unsigned char>(key);
  // Backspace is the one control character checked here, because IsValidSpinChar refuses it while
  // typing is disabled. The others go straight to the base class.
  if ((c == 8 || c >= 32) && !IsValidSpinChar(key)) {
    key = 0;
    MessageBeep(0);
    return;
  }
  TdxInplaceMaskEdit::KeyPress(key);
}

void TdxInplaceSpinEdit::KeyDown(Word& key, TShiftState shift) {
  // Delete produces no KeyPress character, so it has to be stopped here when typing is disabled.
  if (key == VK_DELETE && !GetEditorEnabled()) key = 0;
  // With GetUseCtrlIncrement on, arrows without Ctrl skip the stepping and reach the base class.
  if ((key == VK_UP || key == VK_DOWN) && (!GetUseCtrlIncrement() || shift.Contains(ssCtrl))) {
    if (key == VK_UP) FUpPressed = true;
    else FDownPressed = true;
    InvalidateButtons();
    Step(key == VK_UP);
    key = 0;
  }
  if (key == 0) return;
  TdxInplaceMaskEdit::KeyDown(key, shift);
}

void TdxInplaceSpinEdit::KeyUp(Word& key, TShiftState shift) {
  if (key == VK_UP || key == VK_DOWN) {
    FUpPressed = FDownPressed = false;
    InvalidateButtons();
  }
  TdxInplaceMaskEdit::KeyUp(key, shift);
}

// Part 1 is the upper button, 2 the lower and 0 anywhere else. The first nonzero part stays
// latched in FPressedPart until tracking ends, so dragging from the upper button onto the lower
// releases the upper without pressing the lower, and dragging back presses the upper again.
void TdxInplaceSpinEdit::UpdatePressed(TPoint point) {
  TRect r;
  GetButtonRect(r);
  Integer part = 0;
  if (PtInRect(&r, point)) part = point.Y > (r.Top + r.Bottom) / 2 ? 2 : 1;
  if (FPressedPart == 0) FPressedPart = part;
  const bool up = FPressedPart == 1 && part == 1, down = FPressedPart == 2 && part == 2;
  if (up == FUpPressed && down == FDownPressed) return;
  FUpPressed = up;
  FDownPressed = down;
  InvalidateButtons();
}

void TdxInplaceSpinEdit::StopTracking() {
  if (!FTracking) return;
  // A point outside the client area clears both pressed flags and repaints the buttons.
  UpdatePressed(TPoint{-1, -1});
  FTracking = false;
  if (GetCapture() == Handle()) ReleaseCapture();
  KillTimer(Handle(), kRepeatTimer);
  FPressedPart = 0;
}

void TdxInplaceSpinEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft && IsButtonHit(TPoint{x, y})) {
    SetCapture(Handle());
    FTracking = true;
    // Must be 0 before UpdatePressed, which latches a part only then; Step below reads the latched
    // part for its direction.
    FPressedPart = 0;
    UpdatePressed(TPoint{x, y});
    Step(FPressedPart == 1);
    SetTimer(Handle(), kRepeatTimer, kFirstRepeat, nullptr);
    return;
  }
  TdxInplaceMaskEdit::MouseDown(button, shift, x, y);
}

void TdxInplaceSpinEdit::MouseMove(TShiftState shift, int x, int y) {
  if (FTracking) UpdatePressed(TPoint{x, y});
  TdxInplaceMaskEdit::MouseMove(shift, x, y);
}

void TdxInplaceSpinEdit::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  StopTracking();
  TdxInplaceMaskEdit::MouseUp(button, shift, x, y);
}

void TdxInplaceSpinEdit::PaintButtons(HDC dc) {
  TRect r;
  GetButtonRect(r);
  if (IsRectEmpty(&r)) return;
  // An odd height gives the spare row to the lower button: 21 rows split into 10 and 11.
  const Integer middle = r.Top + (r.Bottom - r.Top) / 2;
  TRect upper{r.Left, r.Top, r.Right, middle}, lower{r.Left, middle, r.Right, r.Bottom};
  DrawFrameControl(dc, &upper, DFC_SCROLL, DFCS_SCROLLUP | (FUpPressed ? DFCS_PUSHED : 0));
  DrawFrameControl(dc, &lower, DFC_SCROLL, DFCS_SCROLLDOWN | (FDownPressed ? DFCS_PUSHED : 0));
}

void TdxInplaceSpinEdit::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_PAINT:
      // The base class paints first, since the buttons are drawn over its result through a
      // separate device context.
      TdxInplaceMaskEdit::Dispatch(message);
      if (HandleAllocated()) {
        HDC dc = GetDC(Handle());
        PaintButtons(dc);
        ReleaseDC(Handle(), dc);
      }
      return;
    case WM_ERASEBKGND:
      EraseBesideButton(this, message);
      return;
    case WM_SETCURSOR:
      if (SetArrowOverButton(this, message)) return;
      break;
    case WM_TIMER:
      // The timer is one-shot by design of this case: it is killed before Step and set again
      // afterwards, so the wait drops from 400 ms to 100 ms after the first repeat. Once neither
      // button is pressed or the capture is gone, it is not set again.
      if (message.WParam != kRepeatTimer) break;
      // The button pressed by the mouse steps on while it stays held.
      KillTimer(Handle(), kRepeatTimer);
      if ((FUpPressed || FDownPressed) && GetCapture() == Handle()) {
        Step(FUpPressed);
        SetTimer(Handle(), kRepeatTimer, kNextRepeat, nullptr);
      }
      return;
    case WM_CUT:
    case WM_PASTE:
      if (!GetEditorEnabled() || GetReadOnly()) return;
      break;
    case WM_CANCELMODE:
      StopTracking();
      break;
  }
  TdxInplaceMaskEdit::Dispatch(message);
}
