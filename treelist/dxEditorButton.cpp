// The button editor: a mask editor with a push button at its right end.
#include "treelist/dxEditor.h"

#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/WinApi.h"
#include "treelist/dxUtils.h"

#include <algorithm>

// Draws a push button inside a mask editor and turns mouse and keyboard input on it into
// ButtonClick. LoadFromContainer takes the style and mode, SetEditRect fixes FButtonWidth, and
// GetButtonRect turns that width into the rectangle that both painting and hit testing use.
// FTracking is set while a press that began on the button holds the mouse capture, and FPressed
// tells whether the pointer is over the button during that press. A click needs both flags at
// release, or the click key.
IMPLEMENT_CLASS(TdxInplaceButtonEdit, p) {}

void TdxInplaceButtonEdit::SetButtonOnly(bool value) {
  if (value == FButtonOnly) return;
  FButtonOnly = value;
  if (HandleAllocated()) RecreateWnd();
}

void TdxInplaceButtonEdit::SetButtonStyle(TdxEditButtonStyle value) {
  if (value == FButtonStyle) return;
  FButtonStyle = value;
  if (HandleAllocated()) Invalidate();
}

Word TdxInplaceButtonEdit::GetClickKey() { return ShortCut(VK_RETURN, TShiftState{ssCtrl}); }

void TdxInplaceButtonEdit::LoadFromContainer() {
  SetButtonStyle(GetEditButtonStyle());
  // Button-only mode is dropped when there is no button to fill the cell. The change may recreate
  // the window, so it comes before the base class loads its part.
  SetButtonOnly(GetButtonOnly() && HasButton());
  TdxInplaceMaskEdit::LoadFromContainer();
}

void TdxInplaceButtonEdit::SetEditRect() {
  FButtonWidth = FButtonOnly ? ClientWidth() : GetSystemMetrics(SM_CXVSCROLL);
  if (!HandleAllocated()) return;
  if (FButtonOnly) {
  } else if (HasButton()) {
    SetEditRectBesideButton(this, FButtonWidth);
  } else {
    TdxInplaceMaskEdit::SetEditRect();
  }
  // The edit control refuses typing while the cursor is hidden. Button-only mode shows no text to
  // edit, so it skips this.
  if (!FButtonOnly) SendMessage(Handle(), EM_SETREADONLY, GetHideEditCursor() ? 1 : 0, 0);
}

// With a 100 pixel client, a single border and a width of 17, the inset area runs from 1 to 99 and
// the button from 82 to 99. Without a button the whole area comes back, so callers test HasButton
// first.
void TdxInplaceButtonEdit::GetButtonRect(TRect& rect) {
  rect = ClientRect();
  if (!FButtonOnly) {
    if (FBorderStyle == dxebsSingle) InflateRect(&rect, -1, -1);
    if (HasButton()) rect.Left = rect.Right - FButtonWidth;
  }
}

bool TdxInplaceButtonEdit::IsButtonHit(TPoint point) {
  if (!HasButton()) return false;
  TRect r;
  GetButtonRect(r);
  // PtInRect leaves out the right and bottom edges, so a button from 82 to 99 is hit at x 82
  // through 98.
  return PtInRect(&r, point);
}

bool TdxInplaceButtonEdit::IsButtonPointHit(Integer x, Integer y) {
  if (!IsShowButtonAlways() || !Container()) return false;
  // The point arrives in the container's client coordinates and goes through the screen to reach
  // the editor's own.
  TPoint p = ScreenToClient(Container()->ClientToScreen(TPoint{x, y}));
  return IsButtonHit(p);
}

void TdxInplaceButtonEdit::MouseDownAt(Integer x, Integer y) {
  if (!IsButtonPointHit(x, y) || !HandleAllocated()) return;
  TPoint p = ScreenToClient(Container()->ClientToScreen(TPoint{x, y}));
  // Sending the message to the editor's own window runs the ordinary MouseDown path, so capture
  // and tracking start as for a direct press.
  SendMessage(Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.X, p.Y));
}

void TdxInplaceButtonEdit::GetSelection(Integer& start, Integer& stop) {
  if (FButtonOnly) start = stop = 0;
  else TdxInplaceMaskEdit::GetSelection(start, stop);
}

void TdxInplaceButtonEdit::PaintButton(HDC dc) {
  if (!HasButton()) return;
  TRect r;
  GetButtonRect(r);
  if (IsRectEmpty(&r)) return;
  if (FButtonStyle == ebsDown) {
    DrawFrameControl(dc, &r, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | (FPressed ? DFCS_PUSHED | DFCS_FLAT : 0));
    return;
  }
  TRect face = r;
  DrawEdge(dc, &face, EDGE_RAISED, BF_RECT | BF_MIDDLE | (FPressed ? BF_FLAT : 0));
  Integer shift = FPressed ? 1 : 0;
  if (FButtonStyle == ebsEllipsis) {
    // A dot is an eighth of the button's width, held to 1 or 2 pixels. A button 17 wide from 82
    // gets 2 pixel dots starting at 85, 89 and 93.
    Integer side = std::clamp<Integer>(r.Width() / 8, 1, 2);
    Integer x = r.Left + r.Width() / 2 - 1 + shift, y = r.Top + r.Height() / 2 - 1 + shift;
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    for (Integer dx : {-2 * side, 0, 2 * side}) {
      TRect dot{x + dx, y, x + dx + side, y + side};
      FillRect(dc, &dot, black);
    }
  } else if (FButtonStyle == ebsGlyph) {
    TBitmap* glyph = GetGlyph();
    if (!glyph) return;
    TRect area = r;
    InflateRect(&area, -2, -2);
    OffsetRect(&area, shift, shift);
    DrawTransparentBitmap(dc, GetSysColorBrush(COLOR_BTNFACE), area, glyph);
  }
}

void TdxInplaceButtonEdit::StopTracking() {
  if (!FTracking) return;
  // Cleared before the capture is released, so a nested call returns at the first test.
  FTracking = false;
  if (GetCapture() == Handle()) ReleaseCapture();
  if (FPressed) {
    FPressed = false;
    Invalidate();
  }
}

void TdxInplaceButtonEdit::UpdatePressed(TPoint point) {
  bool pressed = IsButtonHit(point);
  // Repaints only when the pointer crosses the button's edge, not on each mouse move.
  if (pressed == FPressed) return;
  FPressed = pressed;
  // The button alone, without erasing the text.
  HDC dc = GetDC(Handle());
  PaintButton(dc);
  ReleaseDC(Handle(), dc);
}

void TdxInplaceButtonEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft && IsButtonHit(TPoint{x, y})) {
    SetCapture(Handle());
    FTracking = true;
    UpdatePressed(TPoint{x, y});
  }
  TdxInplaceMaskEdit::MouseDown(button, shift, x, y);
}

void TdxInplaceButtonEdit::MouseMove(TShiftState shift, int x, int y) {
  if (FTracking) UpdatePressed(TPoint{x, y});
  TdxInplaceMaskEdit::MouseMove(shift, x, y);
}

void TdxInplaceButtonEdit::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // Must be read before StopTracking, which clears both flags. Dragging off the button clears
  // FPressed and so cancels the click. A read-only editor still shows the press but doesn't click.
  bool click = FTracking && FPressed && button == mbLeft && HasButton() && !GetReadOnly();
  StopTracking();
  if (click) ButtonClick();
  TdxInplaceMaskEdit::MouseUp(button, shift, x, y);
}

void TdxInplaceButtonEdit::KeyDown(Word& key, TShiftState shift) {
  // The arrows have no text to move through here. The key still goes on to the base class
  // afterwards.
  if (FButtonOnly && (key == VK_LEFT || key == VK_RIGHT)) {
    ButtonOnlyKey(key == VK_LEFT);
  } else if (HasButton() && ShortCut(key, shift) == GetClickKey()) {
    // A read-only editor swallows the click key too, as the return below keeps it from the base
    // class.
    if (!GetReadOnly()) {
      RemoveCharMessage(Handle(), WM_CHAR);
      ButtonClick();
    }
    return;
  }
  TdxInplaceMaskEdit::KeyDown(key, shift);
}

void TdxInplaceButtonEdit::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_PAINT:
      if (GetHideEditCursor() && !FButtonOnly) {
        HideCaret(Handle());
        SelectEnd();
      }
      TdxInplaceMaskEdit::Dispatch(message);
      // Drawn after the base class has painted, through its own DC, so the text can't cover the
      // button.
      if (HasButton() && HandleAllocated()) {
        HDC dc = GetDC(Handle());
        PaintButton(dc);
        ReleaseDC(Handle(), dc);
      }
      return;
    case WM_ERASEBKGND:
      if (HasButton()) {
        EraseBesideButton(this, message);
        return;
      }
      break;
    case WM_SETCURSOR:
      if (HasButton() && SetArrowOverButton(this, message, GetHideEditCursor())) return;
      break;
    case WM_GETDLGCODE:
      TdxInplaceMaskEdit::Dispatch(message);
      // Without this flag a dialog would use the arrow keys to move the focus, and KeyDown would
      // not see them.
      message.Result |= DLGC_WANTARROWS;
      return;
    case WM_CANCELMODE:
      // Ends the press without a click when the system cancels the mouse capture.
      StopTracking();
      break;
  }
  TdxInplaceMaskEdit::Dispatch(message);
}
