/*
 * Lays one small edit window over a cell of a container, and supplies the base for the popup
 * windows such an editor opens. The editor asks its container for border, colour, font and
 * permission, and hands navigation keys, wheel turns and focus changes back to it. WndProc may
 * swallow or rewrite a message before the base class sees it; key handlers mark a key as used by
 * setting it to 0. A popup reports its closing to the owner edit with a posted message. Two
 * helpers remove a queued message and turn cell text into a date.
 */
#include "treelist/dxCntner.h"

#include "platform/Forms.h"
#include "platform/SysUtils.h"
#include "platform/Variants.h"

#include <vector>

IMPLEMENT_CLASS(TCustomdxContainer, p) {}

TCustomdxContainer::TCustomdxContainer(TComponent* owner) : TCustomControl(owner) {}

// ---------------------------------------------------------------------------
// The in-place editor.

IMPLEMENT_CLASS(TdxInplaceEdit, p) {}

TdxInplaceEdit::TdxInplaceEdit(TComponent* owner) : TWinControl(owner) {
  SetTabStop(false);
  SetCtl3D(false);
  SetParentCtl3D(false);
}

void TdxInplaceEdit::ShowAtRect(TRect rect) {
  if (rect.Right <= rect.Left || rect.Bottom <= rect.Top) {
    HideEdit();
    return;
  }
  if (FContainer) SetEditStyle(FContainer->GetEditBorderStyle());
  // A single border is drawn outside the cell, so the window grows by one pixel on each side:
  // 10,10,50,30 becomes 9,9,51,31, which is 42 wide and 22 high. The style must be set before this
  // test.
  if (GetEditStyle() == dxebsSingle) {
    rect.Left--;
    rect.Top--;
    rect.Right++;
    rect.Bottom++;
  }
  SetBounds(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top);
  SetEditRect();
  // Read before ShowEdit sets the flag, so that AfterShowEdit runs on the change from hidden to
  // shown and not when a visible editor is moved.
  bool wasShown = FShown;
  ShowEdit();
  ::SetFocus(Handle());
  SelectAll();
  if (!wasShown && FLockCount == 0) AfterShowEdit();
}

void TdxInplaceEdit::ShowEdit() {
  ShowWindow(Handle(), SW_SHOWNORMAL);
  FShown = true;
}

void TdxInplaceEdit::HideEdit() {
  // Cleared before the handle test, so the flag is right even without a window. Asking for Handle
  // first would create a window only to hide it.
  FShown = false;
  if (!HandleAllocated()) return;
  HWND wnd = Handle();
  if (IsWindowVisible(wnd)) {
    // The container repaints the cell under the editor in one pass.
    ValidateRect(wnd, nullptr);
    InvalidateRect(wnd, nullptr, TRUE);
    if (FContainer && FContainer->HandleAllocated()) {
      TRect r{};
      GetWindowRect(wnd, &r);
      // GetWindowRect answers in screen coordinates, while the container's update area is in its
      // client coordinates.
      TPoint pts[2] = {{r.Left, r.Top}, {r.Right, r.Bottom}};
      MapWindowPoints(nullptr, FContainer->Handle(), pts, 2);
      TRect area{pts[0].X, pts[0].Y, pts[1].X, pts[1].Y};
      ValidateRect(FContainer->Handle(), &area);
      InvalidateRect(FContainer->Handle(), &area, FALSE);
    }
  }
  // The window is also shrunk to nothing at 0,0; ShowAtRect gives it bounds again. Redrawing is
  // left to the areas invalidated above.
  SetWindowPos(wnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOREDRAW | SWP_NOZORDER);
}

void TdxInplaceEdit::LoadFromContainer() {
  FHiding = false;
  SetText("");
  if (!FContainer) return;
  // The screen shows every RGB value, so the nearest colour is the colour itself.
  SetColor(ColorToRGB(FContainer->GetEditColor()));
  if (TFont* font = FContainer->GetEditFont()) Font()->Assign(font);
}

void TdxInplaceEdit::SetEditingText(const String& text) {
  if (CanModify()) SetText(text);
}

void TdxInplaceEdit::FocusLost(TMessage& message) {
  HWND to = reinterpret_cast<HWND>(message.WParam);
  // Focus going to the container itself is not reported. Any other target is, including a null
  // handle when no window of this thread receives it.
  if (FContainer && !(FContainer->HandleAllocated() && to == FContainer->Handle())) FContainer->EditValueChanged();
}

bool TdxInplaceEdit::IsFocused() { return HandleAllocated() && GetFocus() == Handle(); }

// A hit on the button counts even when FClickAnywhere is off. The right and bottom edges are
// outside: a client width of 40 accepts x from 0 to 39.
bool TdxInplaceEdit::IsPointInEdit(TPoint point) {
  if (IsButtonHit(point)) return true;
  if (!FClickAnywhere) return false;
  TRect r = ClientRect();
  return point.X >= r.Left && point.X < r.Right && point.Y >= r.Top && point.Y < r.Bottom;
}

void TdxInplaceEdit::WndProc(TMessage& m) {
  switch (m.Msg) {
    // If the form refuses the focus change, the message ends here and FocusEntered does not run.
    case WM_SETFOCUS: {
      // The focus counts as the container's for the form.
      if (TCustomForm* form = GetParentForm(this))
        if (!form->SetFocusedControl(FContainer ? static_cast<TWinControl*>(FContainer) : this)) return;
      TWinControl::WndProc(m);
      if (FContainer) FContainer->EditValueChanged();
      FocusEntered();
      return;
    }
    case WM_KILLFOCUS:
      FocusLost(m);
      break;
    case WM_LBUTTONDOWN:
      if (FContainer && FContainer->IsImmediateEditor()) {
        // A press soon after the recorded click counts as the second half of a double click. The
        // unsigned subtraction survives the wrap of the tick counter: from 0xFFFFFF00 to
        // 0x00000050 is 336 ms. The time is then cleared, so one click is paired only once.
        if (static_cast<DWORD>(GetMessageTime()) - FClickTime < GetDoubleClickTime()) m.Msg = WM_LBUTTONDBLCLK;
        FClickTime = 0;
      }
      break;
    case WM_MOUSEWHEEL:
      // The wheel always scrolls the grid.
      if (FContainer) {
        FContainer->Perform(CM_CANCELMODE, 0, 0);
        if (FContainer->HandleAllocated()) SendMessage(FContainer->Handle(), WM_MOUSEWHEEL, m.WParam, m.LParam);
      }
      return;
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
      // Keys, including the characters they produce, are dropped while the container reports a
      // changed column.
      if (FContainer && FContainer->IsEditColumnChanged()) return;
      break;
  }
  // On the button a quick second click is a plain press again. The test follows the switch so that
  // it also covers presses turned into double clicks above.
  if (m.Msg == WM_LBUTTONDBLCLK && IsButtonHit(TPoint{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)}))
    m.Msg = WM_LBUTTONDOWN;
  TWinControl::WndProc(m);
}

void TdxInplaceEdit::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_GETDLGCODE:
      TWinControl::Dispatch(m);
      // Added to the base answer, so that Tab arrives here as a key instead of moving the focus
      // within the form.
      if (FContainer && FContainer->IsTabsNavigation()) m.Result |= DLGC_WANTTAB;
      return;
    case WM_KEYDOWN:
      // The character of this key may already be queued; it is taken out so that KeyPress does not
      // see the key a second time.
      if (m.WParam == VK_TAB || m.WParam == VK_RETURN) RemoveCharMessage(Handle(), WM_CHAR);
      break;
    case WM_CLEAR:
    case WM_CUT:
    case WM_PASTE:
      // These commands can come without a key press, for example from a context menu, so KeyDown
      // and KeyPress alone cannot block them.
      if (!CanModify()) return;
      break;
    case CM_SHOWINGCHANGED:
      // Only ShowEdit and HideEdit show and hide the window.
      return;
  }
  TWinControl::Dispatch(m);
}

void TdxInplaceEdit::DblClick() {
  if (FContainer) FContainer->EditorDblClick();
}

void TdxInplaceEdit::KeyDown(Word& key, TShiftState shift) {
  bool toContainer = false;
  switch (key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_RETURN:
    case VK_ESCAPE:
      toContainer = true;
      break;
    case VK_TAB:
      toContainer = !shift.Contains(ssAlt);
      break;
    case VK_INSERT:
      // Plain Insert belongs to the container. Shift+Insert pastes and therefore needs permission;
      // Ctrl+Insert only copies and passes.
      if (shift.Empty()) toContainer = true;
      else if (shift == TShiftState{ssShift} && !(FContainer && FContainer->CanEditModify())) key = 0;
      break;
    case VK_F2:
      // The container sees F2 first and may consume or replace it; only an unchanged F2 reaches
      // SelectEnd.
      if (FContainer) FContainer->DoEditKeyDown(key, shift);
      if (key == VK_F2) {
        SelectEnd();
        return;
      }
      break;
    case VK_DELETE:
      if (!(FContainer && FContainer->CanEditModify())) key = 0;
      break;
  }
  if (toContainer) {
    if (FContainer) FContainer->EditorKeyDown(key, shift);
    key = 0;
  }
  if (key == 0) return;
  if (FContainer) FContainer->DoEditKeyDown(key, shift);
  TWinControl::KeyDown(key, shift);
}

void TdxInplaceEdit::KeyUp(Word& key, TShiftState shift) {
  if (FContainer) FContainer->EditorKeyUp(key, shift);
}

void TdxInplaceEdit::KeyPress(char& key) {
  if (FContainer) FContainer->EditorKeyPress(key);
  // A character such as code 228 is -28 where char is signed and would fail the comparison with
  // 32.
  auto c = static_cast<unsigned char>(key);
  if (c >= 32 && FContainer && !FContainer->IsValidChar(key)) {
    key = 0;
    MessageBeep(0);
  }
  if (key == 9 || key == 27) key = 0;
  // Taken again because the key may have been zeroed above. Backspace (8), Ctrl+V (22), Ctrl+X
  // (24) and printable characters need permission, while Ctrl+C (3) passes, so read-only text can
  // be copied.
  c = static_cast<unsigned char>(key);
  if ((c == 8 || c == 22 || c == 24 || c >= 32) && !CanModify()) key = 0;
  if (key != 0) TWinControl::KeyPress(key);
}

// ---------------------------------------------------------------------------
// The popup window.

IMPLEMENT_CLASS(TdxInplacePopupControl, p) {}

TdxInplacePopupControl::TdxInplacePopupControl(TComponent* owner) : TCustomControl(owner) {}

static HWND OwnerFormHandle(TdxInplaceEdit* edit) {
  TCustomForm* form = edit ? GetParentForm(edit) : nullptr;
  return form ? form->Handle() : nullptr;
}

void TdxInplacePopupControl::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  // Read only while the window is being created, so popup mode and owner edit must be set before
  // the handle exists.
  if (FPopupMode) params.WndParent = OwnerFormHandle(FOwnerEdit);
}

void TdxInplacePopupControl::ShowPopup() {
  ShowWindow(Handle(), SW_SHOW);
  // Keeps the form's caption drawn as active while the popup is open.
  if (HWND form = OwnerFormHandle(FOwnerEdit)) SendMessage(form, WM_NCACTIVATE, TRUE, 0);
}

void TdxInplacePopupControl::HidePopup() {
  if (HandleAllocated() && IsWindowVisible(Handle())) {
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    // GetActiveWindow is null when another application is active; the focus is not pulled back
    // then.
    if (GetActiveWindow() && FOwnerEdit && FOwnerEdit->HandleAllocated()) ::SetFocus(FOwnerEdit->Handle());
  }
  // Posted, not sent, so the editor handles it after the current message. It goes out even if the
  // popup was already hidden.
  if (FOwnerEdit && FOwnerEdit->HandleAllocated()) PostMessage(FOwnerEdit->Handle(), WM_DX_POPUPCLOSED, 0, 0);
}

void TdxInplacePopupControl::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_ACTIVATE:
      TCustomControl::WndProc(m);
      if (FPopupMode && LOWORD(m.WParam) == WA_INACTIVE) {
        HWND form = OwnerFormHandle(FOwnerEdit);
        // If the form itself is being activated, it draws its own caption; otherwise the active
        // look given by ShowPopup is taken back.
        if (form && reinterpret_cast<HWND>(m.LParam) != form) SendMessage(form, WM_NCACTIVATE, FALSE, 0);
      }
      return;
    case WM_KILLFOCUS:
      TCustomControl::WndProc(m);
      if (FPopupMode) {
        HidePopup();
        // The owner edit gets the same message, so it judges the new focus window as if it had
        // lost the focus itself.
        if (FOwnerEdit) FOwnerEdit->FocusLost(m);
      }
      return;
    case WM_MOUSEACTIVATE:
      TCustomControl::WndProc(m);
      // A click in the popup does not activate it.
      if (FPopupMode) m.Result = MA_NOACTIVATE;
      return;
  }
  TCustomControl::WndProc(m);
}

// ---------------------------------------------------------------------------
// Helpers.

void RemoveCharMessage(HWND window, UINT messageId) {
  MSG msg{};
  // PeekMessage can return WM_QUIT whatever the filter says; losing it would keep the message loop
  // from ending.
  if (PeekMessage(&msg, window, messageId, messageId, PM_REMOVE) && msg.message == WM_QUIT)
    PostQuitMessage(static_cast<int>(msg.wParam));
}

static bool TryVarToDate(const String& s, TDateTime& value) {
  // A failed conversion becomes false and leaves value unchanged.
  try {
    value = VarToDateTime(Variant(s));
    return true;
  } catch (...) {
    return false;
  }
}

TDateTime TextToDateValue(const String& text) {
  String s = text;
  for (char& c : s)
    if (c == '.') c = ' ';
  TDateTime value = 0;
  if (TryVarToDate(s, value)) return value;
  // Blanks between the parts of a date are separators, as the locale's
  // conversion takes them: "1 2 2000 10:30" reads as "1/2/2000 10:30".
  std::vector<String> words;
  for (size_t i = 0; i < s.size();) {
    while (i < s.size() && s[i] == ' ') i++;
    size_t start = i;
    while (i < s.size() && s[i] != ' ') i++;
    if (i > start) words.push_back(s.substr(start, i - start));
  }
  // Fewer than three words, as in "12.05", cannot form a full date here and fall through to today.
  if (words.size() >= 3) {
    String joined = words[0] + String(1, DateSeparator) + words[1] + String(1, DateSeparator) + words[2];
    for (size_t w = 3; w < words.size(); w++) joined += " " + words[w];
    if (TryVarToDate(joined, value)) return value;
  }
  return Date();
}
