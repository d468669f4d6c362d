// The drop-down editor: a mask editor with a combo arrow that opens a popup.
#include "treelist/dxEditor.h"

#include "platform/Forms.h"
#include "platform/WinApi.h"

IMPLEMENT_CLASS(TdxInplaceDropDownEdit, p) {}

// The text area stops short of the button. With a 17-pixel button, a 100-pixel single-style editor
// gets s = 1 and a rectangle from 1 to 81. In an auto-width container the editor is first widened
// to at least the button plus 20, so the rectangle below is computed from the final width.
void SetEditRectBesideButton(TdxInplaceTextEdit* edit, Integer buttonWidth) {
  if (!edit->HandleAllocated()) return;
  TCustomdxContainer* container = edit->Container();
  if (container && container->IsEditAutoWidth() && edit->Width() < buttonWidth + 20)
    edit->SetBounds(edit->Left(), edit->Top(), buttonWidth + 20, edit->Height());
  const Integer s = edit->GetEditStyle() == dxebsSingle ? 1 : 0;
  TRect r{2 - s, 1 + s, edit->Width() - 2 - buttonWidth, edit->Height()};
  // EM_SETRECTNP sets the formatting rectangle without a redraw; the caret is then scrolled into
  // view because the rectangle may have moved it out.
  SendMessage(edit->Handle(), EM_SETRECTNP, 0, LPARAM(&r));
  SendMessage(edit->Handle(), EM_SCROLLCARET, 0, 0);
}

// The single style draws its border inside the client area, so the rectangle shrinks by one pixel
// before the button's width is taken from its right edge.
TRect EditorButtonRect(TdxInplaceEdit* edit, Integer buttonWidth) {
  TRect r = edit->ClientRect();
  if (edit->GetEditStyle() == dxebsSingle) InflateRect(&r, -1, -1);
  r.Left = r.Right - buttonWidth;
  return r;
}

// Erases just the part left of the button, which PaintButton covers itself, so the button does not
// flicker. Result 1 tells Windows that the background is done.
void EraseBesideButton(TdxInplaceEdit* edit, TMessage& message) {
  TRect r = edit->ClientRect(), button;
  edit->GetButtonRect(button);
  r.Right = button.Left;
  HBRUSH brush = CreateSolidBrush(ColorToRGB(edit->Color()));
  FillRect(reinterpret_cast<HDC>(message.WParam), &r, brush);
  DeleteObject(brush);
  message.Result = 1;
}

// Returns false when the cursor is off the button, which tells the caller to let the inherited
// handling choose the cursor. With everywhere set, the hit test is skipped.
bool SetArrowOverButton(TdxInplaceEdit* edit, TMessage& message, bool everywhere) {
  TPoint p{};
  GetCursorPos(&p);
  if (!everywhere && !edit->IsButtonHit(edit->ScreenToClient(p))) return false;
  ::SetCursor(Screen->Cursors(crArrow));
  message.Result = 1;
  return true;
}

// Asks the window itself rather than FDroppedDown, so the two can be compared when a late close
// message arrives.
bool TdxInplaceDropDownEdit::PopupVisible() {
  return FPopup && FPopup->HandleAllocated() && IsWindowVisible(FPopup->Handle());
}

void TdxInplaceDropDownEdit::SetEditRect() {
  // GetButtonRect, and through it hit testing and painting, works from this stored width, so it
  // must be set before they can agree with the text area.
  FButtonWidth = GetSystemMetrics(SM_CXVSCROLL);
  SetEditRectBesideButton(this, FButtonWidth);
}

void TdxInplaceDropDownEdit::GetButtonRect(TRect& rect) { rect = EditorButtonRect(this, FButtonWidth); }

bool TdxInplaceDropDownEdit::IsButtonHit(TPoint point) {
  TRect r;
  GetButtonRect(r);
  return PtInRect(&r, point);
}

bool TdxInplaceDropDownEdit::HasEditBorder() {
  switch (GetPopupBorder()) {
    case pbSingle: return true;
    case pbFrame3D: return false;
    default: return TdxInplaceMaskEdit::HasEditBorder();
  }
}

// The editor still counts as focused while its popup holds the focus, so moving into the popup
// does not look like leaving the editor.
bool TdxInplaceDropDownEdit::IsFocused() {
  if (TdxInplaceMaskEdit::IsFocused()) return true;
  return FPopup && FPopup->HandleAllocated() && GetFocus() == FPopup->Handle();
}

// Takes the container's client coordinates and goes through the screen to reach the editor's own.
bool TdxInplaceDropDownEdit::IsButtonPointHit(Integer x, Integer y) {
  if (!IsShowButtonAlways() || !Container()) return false;
  return IsButtonHit(ScreenToClient(Container()->ClientToScreen(TPoint{x, y})));
}

void TdxInplaceDropDownEdit::MouseDownAt(Integer x, Integer y) {
  // IsButtonPointHit also proves that Container() is not null, which the next line relies on.
  if (FDroppedDown || !HandleAllocated() || !IsButtonPointHit(x, y)) return;
  TPoint p = ScreenToClient(Container()->ClientToScreen(TPoint{x, y}));
  SendMessage(Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.X, p.Y));
}

void TdxInplaceDropDownEdit::ClickEdit() {
  if (ClickAnywhere() && !FDroppedDown) DropDown();
}

void TdxInplaceDropDownEdit::AfterShowEdit() {
  // Posted, not sent, so the popup opens from the message queue after the current showing code has
  // returned.
  if (GetImmediatePopup() && HandleAllocated()) PostMessage(Handle(), WM_DX_OPENPOPUP, 0, 0);
}

void TdxInplaceDropDownEdit::ShowEdit() {
  FDroppedDown = false;
  TdxInplaceMaskEdit::ShowEdit();
}

void TdxInplaceDropDownEdit::HideEdit() {
  // The flag is tested here and cleared below, so the order matters: cleared first, an open popup
  // would never be told to close.
  if (FDroppedDown && FPopup && FPopup->HandleAllocated()) PostMessage(FPopup->Handle(), WM_CLOSE, 0, 0);
  FDroppedDown = false;
  StopTracking();
  TdxInplaceMaskEdit::HideEdit();
}

TPoint TdxInplaceDropDownEdit::PopupOrigin(Integer width, Integer height) {
  // The editor's window corner, so a bordered editor's popup meets its border.
  TPoint p = Parent() ? Parent()->ClientToScreen(TPoint{Left(), Top() + Height()}) : TPoint{Left(), Top() + Height()};
  TRect work{};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  if (p.X < work.Left) p.X = work.Left;
  else if (p.X + width > work.Right) p.X = work.Right - width;
  // No room below, so the popup goes above the editor. With a 20-high editor whose bottom is at
  // 720, a 200-high popup and a work area ending at 900, Y becomes 720 - 220 = 500 and the popup
  // ends at the editor's top, 700.
  if (p.Y + height > work.Bottom) p.Y -= Height() + height;
  return p;
}

// A release inside the popup's client area accepts the choice; one outside, such as on its border,
// cancels it.
void TdxInplaceDropDownEdit::PopupReleased(TWinControl* popup, Integer x, Integer y) {
  TRect r = popup->ClientRect();
  CloseUp(PtInRect(&r, TPoint{x, y}));
}

// Alt+Up, Alt+Down and F4 toggle the popup, and closing this way accepts. Alt+F4 is left alone for
// the system. Setting key to 0 tells RouteKeyToPopup that the key is used up.
void TdxInplaceDropDownEdit::DropDownKeyDown(Word& key, TShiftState shift) {
  const bool alt = shift.Contains(ssAlt);
  if (!(((key == VK_UP || key == VK_DOWN) && alt) || (key == VK_F4 && !alt))) return;
  if (FDroppedDown) CloseUp(true);
  else DropDown();
  key = 0;
}

bool TdxInplaceDropDownEdit::CloseKeyDown(Word key, TShiftState shift) {
  if (!FDroppedDown) return false;
  if (!((key == VK_RETURN && !shift.Contains(ssAlt)) || key == VK_ESCAPE)) return false;
  // The key press has a matching WM_CHAR in the queue; it is taken out so that Return or Escape
  // does not reach the editor as a character once the popup is closed.
  RemoveCharMessage(Handle(), WM_CHAR);
  CloseUp(key == VK_RETURN);
  return true;
}

void TdxInplaceDropDownEdit::KeyDown(Word& key, TShiftState shift) {
  if (CloseKeyDown(key, shift)) {
    key = 0;
    return;
  }
  TdxInplaceMaskEdit::KeyDown(key, shift);
}

static bool IsNavigationKey(Word key) {
  switch (key) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: return true;
  }
  return false;
}

// Returns true when the message is used up, so WndProc stops there. Open and close keys are tried
// first, then the rest goes to the popup if one is open; with none open the editor handles the key
// as usual.
bool TdxInplaceDropDownEdit::RouteKeyToPopup(TMessage& m) {
  if (Container() && Container()->IsEditColumnChanged()) return false;
  const bool isChar = m.Msg == WM_CHAR;
  Word key = Word(m.WParam);
  if (!isChar) {
    TShiftState shift = KeyDataToShiftState(m.LParam);
    DropDownKeyDown(key, shift);
    if (key == 0 || CloseKeyDown(key, shift)) return true;
  }
  if (!FDroppedDown || !FPopup || !FPopup->HandleAllocated()) return false;
  HWND popup = FPopup->Handle();
  // A popup that takes no text from the editor gets all remaining keys and characters, though the
  // focus stays where it is.
  if (!FPopupTakesText) {
    SendMessage(popup, m.Msg, m.WParam, m.LParam);
    return true;
  }
  if (isChar || key == VK_BACK || key == VK_DELETE) {
    // Calls the inherited WndProc directly, because this class's own would route the key here
    // again. The text is read afterwards, so the popup sees the edited value. Keys that neither
    // edit nor navigate are swallowed.
    TdxInplaceMaskEdit::WndProc(m);
    PopupTextChanged(GetText());
  } else if (IsNavigationKey(key)) {
    SendMessage(popup, m.Msg, m.WParam, m.LParam);
  }
  return true;
}

void TdxInplaceDropDownEdit::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CHAR:
      if (FUsesPopup && RouteKeyToPopup(m)) return;
      break;
    case WM_CAPTURECHANGED:
      StopTracking();
      break;
  }
  TdxInplaceMaskEdit::WndProc(m);
}

void TdxInplaceDropDownEdit::PaintButton(HDC dc) {
  TRect r;
  GetButtonRect(r);
  if (IsRectEmpty(&r)) return;
  DrawFrameControl(dc, &r, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | (FPressed ? DFCS_PUSHED | DFCS_FLAT : 0));
}

void TdxInplaceDropDownEdit::StopTracking() {
  if (!FTracking) return;
  // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED and so enters this method again;
  // the second call then returns at once.
  FTracking = false;
  if (HandleAllocated() && GetCapture() == Handle()) ReleaseCapture();
  if (FPressed) {
    FPressed = false;
    if (HandleAllocated()) Invalidate();
  }
}

void TdxInplaceDropDownEdit::UpdatePressed(TPoint point) {
  bool pressed = IsButtonHit(point);
  // Mouse moves arrive in streams, so the button is redrawn just when the pointer crosses its
  // edge.
  if (pressed == FPressed) return;
  FPressed = pressed;
  // The button alone, without erasing the text.
  HDC dc = GetDC(Handle());
  PaintButton(dc);
  ReleaseDC(Handle(), dc);
}

// A press on the button closes an open popup without accepting, and opens a closed one. The second
// press of a double click is ignored, otherwise it would undo the first.
void TdxInplaceDropDownEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft && !shift.Contains(ssDouble)) {
    const bool onButton = IsButtonHit(TPoint{x, y});
    bool opened = false;
    if (FDroppedDown) {
      if (onButton && FUsesPopup) CloseUp(false);
    } else if (onButton || ClickAnywhere()) {
      DropDown();
      // DropDown may decline, as the image editor does when it is read-only or has no values, so
      // the flag is read back instead of assumed.
      opened = FDroppedDown;
    }
    if (onButton || opened) {
      SetCapture(Handle());
      FTracking = true;
      UpdatePressed(TPoint{x, y});
    }
  }
  TdxInplaceMaskEdit::MouseDown(button, shift, x, y);
}

void TdxInplaceDropDownEdit::MouseMove(TShiftState shift, int x, int y) {
  if (FTracking) {
    UpdatePressed(TPoint{x, y});
    if (FDroppedDown && FPopup && FPopup->HandleAllocated()) {
      // The editor holds the capture, so the point comes in its coordinates and must be converted
      // through the screen. Tracking stops before the press is passed on, leaving the popup free
      // to take the capture.
      TPoint p = FPopup->ScreenToClient(ClientToScreen(TPoint{x, y}));
      TRect r = FPopup->ClientRect();
      if (PtInRect(&r, p)) {
        // The press goes on in the popup: one press, drag and release chooses there.
        StopTracking();
        SendMessage(FPopup->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.X, p.Y));
        return;
      }
    }
  }
  TdxInplaceMaskEdit::MouseMove(shift, x, y);
}

void TdxInplaceDropDownEdit::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  StopTracking();
  TdxInplaceMaskEdit::MouseUp(button, shift, x, y);
}

void TdxInplaceDropDownEdit::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_PAINT:
      // The inherited painting comes first, and the button is then drawn over it through a
      // separate DC.
      TdxInplaceMaskEdit::Dispatch(message);
      if (HandleAllocated()) {
        HDC dc = GetDC(Handle());
        PaintButton(dc);
        ReleaseDC(Handle(), dc);
      }
      return;
    case WM_ERASEBKGND:
      EraseBesideButton(this, message);
      return;
    case WM_SETCURSOR:
      if (SetArrowOverButton(this, message)) return;
      break;
    case WM_CANCELMODE:
      StopTracking();
      break;
    case WM_KILLFOCUS: {
      TdxInplaceMaskEdit::Dispatch(message);
      // The popup taking the focus is the popup at work, not a focus loss.
      HWND to = reinterpret_cast<HWND>(message.WParam);
      bool toPopup = FPopup && FPopup->HandleAllocated() && to && (to == FPopup->Handle() || IsChild(FPopup->Handle(), to));
      if (FDroppedDown && !toPopup) CloseUp(false);
      return;
    }
    case CM_CANCELMODE: {
      auto* sender = reinterpret_cast<TControl*>(message.LParam);
      // A click on the editor or on the popup itself must not close it; one on another control
      // cancels the choice.
      if (FDroppedDown && sender != this && sender != FPopup) CloseUp(false);
      break;
    }
    case WM_DX_POPUPCLOSED:
      // A close posted before a quick reopen must not mark the open popup closed.
      if (!PopupVisible()) FDroppedDown = false;
      return;
    case WM_DX_OPENPOPUP:
      // A click may have opened the popup while this message waited in the queue.
      if (!FDroppedDown) DropDown();
      return;
  }
  TdxInplaceMaskEdit::Dispatch(message);
}
