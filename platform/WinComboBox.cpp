// The COMBOBOX window class: an edit field or a selection field over a list
// that is always shown (simple) or drops down as a popup that never takes
// the activation from the form.
#include <algorithm>
#include <cstring>

#include "platform/SysUtils.h"
#include "platform/WinControlsPrivate.h"

namespace winctl {
namespace {

// Implements a combo box as a window procedure that coordinates other controls: a ComboLBox list
// holds the items and the selection, and an EDIT child holds the text in the kinds that allow
// typing. State per combo is made at WM_NCCREATE and dropped at WM_NCDESTROY. Most CB_ messages
// are passed on to the list as their LB_ counterparts, and the selection is read from there
// instead of being cached. DropDown records the selection and shows the list; CloseUp hides it,
// keeps or restores that selection and notifies the parent. Keys arrive from the combo itself or,
// through ComboEditKey, from the edit field.
struct Combo {
  HWND edit = nullptr;
  HWND list = nullptr;
  HFONT font = nullptr;
  // Height of the field's content without its borders. The client area is 6 pixels taller: 2 at
  // the top and bottom from FieldRect and 1 more on both sides from Layout.
  int fieldHeight = 0;
  bool dropped = false;
  bool focused = false;
  // The selection at the moment the list dropped. CloseUp goes back to it on a cancel and compares
  // with it to decide whether CBN_SELCHANGE is due.
  int oldSel = -1;
  // The largest number of rows the dropped list shows; PgUp and PgDn also take their step from it.
  int dropCount = 8;
  // A minimum width for the dropped list. At 0 the list is as wide as the combo.
  int droppedWidth = 0;
  bool extendedUI = false;
  // Set while CloseUp hides the list and settles the selection, so that a nested call returns at
  // once.
  bool closing = false;
  bool syncing = false;  // the field follows the list: no edit notifications
};

StateMap<Combo>& States() {
  static StateMap<Combo> m;
  return m;
}

// The three kinds are the values 1, 2 and 3, not separate bits, so they must be compared after
// masking. Testing for the CBS_SIMPLE bit would also match a drop-down list.
DWORD Kind(HWND h) { return Style(h) & 3; }
bool Simple(HWND h) { return Kind(h) == CBS_SIMPLE; }
bool DropList(HWND h) { return Kind(h) == CBS_DROPDOWNLIST; }
bool OwnerDraw(HWND h) { return Style(h) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE); }

int ButtonWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

// The area inside the sunken edge, without the button. A simple combo has no button, and its
// client area also holds the list, so there the height is cut to the field's share first.
TRect FieldRect(HWND h, Combo* c) {
  TRect r;
  GetClientRect(h, &r);
  if (Simple(h)) r.Bottom = std::min<LONG>(r.Bottom, c->fieldHeight + 6);
  InflateRect(&r, -2, -2);
  if (!Simple(h)) r.Right -= ButtonWidth();
  return r;
}

TRect ButtonRect(HWND h) {
  TRect r;
  GetClientRect(h, &r);
  InflateRect(&r, -2, -2);
  r.Left = r.Right - ButtonWidth();
  return r;
}

int Cur(Combo* c) { return int(SendMessage(c->list, LB_GETCURSEL, 0, 0)); }

// Reads an item into a buffer with one extra byte for the terminator, then cuts the string at the
// first NUL. A negative length, the list's answer for a bad index, gives an empty string.
String ItemText(Combo* c, int i) {
  int n = int(SendMessage(c->list, LB_GETTEXTLEN, WPARAM(i), 0));
  if (n < 0) return String();
  String s(size_t(n) + 1, '\0');
  SendMessage(c->list, LB_GETTEXT, WPARAM(i), LPARAM(s.data()));
  s.resize(std::strlen(s.c_str()));
  return s;
}

// The field shows the list's selection.
void SyncField(HWND h, Combo* c) {
  if (c->edit) {
    int i = Cur(c);
    // Setting the text makes the edit send EN_CHANGE during the call. The flag stops WM_COMMAND
    // from reporting that to the parent as typing.
    c->syncing = true;
    SetWindowText(c->edit, i >= 0 ? ItemText(c, i).c_str() : "");
    c->syncing = false;
    SendMessage(c->edit, EM_SETSEL, 0, -1);
  }
  InvalidateRect(h, nullptr, FALSE);
}

// Places the edit 1 pixel inside the field. With fieldHeight 15 the client is 21 high, FieldRect
// leaves 17 and the edit gets 15. In a simple combo the list takes what is left below the field,
// or height 0 when nothing is.
void Layout(HWND h, Combo* c) {
  TRect f = FieldRect(h, c);
  if (c->edit) MoveWindow(c->edit, f.Left + 1, f.Top + 1, f.Width() - 2, f.Height() - 2, TRUE);
  if (Simple(h) && c->list) {
    TRect r;
    GetClientRect(h, &r);
    int top = c->fieldHeight + 6;
    MoveWindow(c->list, 0, top, r.Width(), std::max<LONG>(0, r.Height() - top), TRUE);
  }
}

// Draws into the given DC for WM_PRINTCLIENT. With a null DC, as for WM_PAINT, it opens its own
// paint cycle, and only then may it call EndPaint.
void Paint(HWND h, Combo* c, HDC given) {
  PAINTSTRUCT ps;
  HDC dc = given ? given : BeginPaint(h, &ps);
  TRect r;
  GetClientRect(h, &r);
  if (Simple(h)) r.Bottom = std::min<LONG>(r.Bottom, c->fieldHeight + 6);
  bool enabled = IsWindowEnabled(h);
  HBRUSH br = CtlColor(h, WM_CTLCOLOREDIT, dc, enabled ? COLOR_WINDOW : COLOR_BTNFACE);
  // Read back now because the parent may have chosen this colour while answering WM_CTLCOLOREDIT,
  // and later steps overwrite it.
  COLORREF text = GetTextColor(dc);
  FillRect(dc, &r, br);
  TRect edge = r;
  DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
  if (!Simple(h)) {
    TRect b = ButtonRect(h);
    DrawFrameControl(dc, &b, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | (c->dropped ? DFCS_PUSHED | DFCS_FLAT : 0) | (enabled ? 0 : DFCS_INACTIVE));
  }
  // The other kinds need no text drawn here: their edit child covers the field.
  if (DropList(h)) {
    TRect f = FieldRect(h, c);
    InflateRect(&f, -1, -1);
    int i = Cur(c);
    // While the list is down it shows the selection itself, so the field is highlighted only when
    // focused and closed.
    bool sel = c->focused && !c->dropped;
    if (OwnerDraw(h)) {
      DRAWITEMSTRUCT di;
      di.CtlType = ODT_COMBOBOX;
      di.CtlID = UINT(GetDlgCtrlID(h));
      // With no selection, -1 becomes 0xFFFFFFFF, which tells the owner there is no item to draw;
      // itemData is then 0.
      di.itemID = UINT(i);
      di.itemAction = ODA_DRAWENTIRE;
      di.itemState = ODS_COMBOBOXEDIT | (sel ? ODS_SELECTED | ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
      di.hwndItem = h;
      di.hDC = dc;
      di.rcItem = f;
      di.itemData = i >= 0 ? ULONG_PTR(SendMessage(c->list, LB_GETITEMDATA, WPARAM(i), 0)) : 0;
      SetTextColor(dc, sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
      SetBkColor(dc, sel ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_WINDOW));
      // The owner may change fonts, colours or clipping while drawing. Restoring the saved state
      // undoes that before painting ends.
      int saved = SaveDC(dc);
      SendMessage(GetParent(h), WM_DRAWITEM, di.CtlID, LPARAM(&di));
      RestoreDC(dc, saved);
    } else {
      if (sel) FillRect(dc, &f, GetSysColorBrush(COLOR_HIGHLIGHT));
      HGDIOBJ old = SelectObject(dc, FontOr(c->font));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, !enabled ? GetSysColor(COLOR_GRAYTEXT) : sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
      String s = i >= 0 ? ItemText(c, i) : String();
      TRect tr = f;
      tr.Left += 2;
      DrawText(dc, s.c_str(), int(s.size()), &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      SelectObject(dc, old);
      if (sel) DrawFocusRect(dc, &f);
    }
  }
  if (!given) EndPaint(h, &ps);
}

void DropDown(HWND h, Combo* c) {
  if (c->dropped || Simple(h) || !c->list) return;
  // Sent before the items are counted, so a parent may fill the list in its handler. That handler
  // may also destroy the combo, and its state with it, so the window is checked before c is used
  // again.
  Notify(h, CBN_DROPDOWN);
  if (!IsWindow(h)) return;
  int count = int(SendMessage(c->list, LB_GETCOUNT, 0, 0));
  // An empty list still gets one row. With dropCount 8, 3 items give 3 rows and 20 items give 8.
  int rows = std::clamp(count, 1, std::max(1, c->dropCount));
  int height = 0;
  // Rows can differ in height, so they are added up one by one. The index is held within the
  // items, and for an empty list item 0 is asked for.
  for (int i = 0; i < rows; ++i) height += int(SendMessage(c->list, LB_GETITEMHEIGHT, WPARAM(std::min(i, std::max(0, count - 1))), 0));
  // Room for the list's 1-pixel border at top and bottom.
  height += 2;
  TRect w;
  GetWindowRect(h, &w);
  int width = std::max<int>(w.Width(), c->droppedWidth);
  // Below the field, above it when it does not fit there, inside the work area.
  TRect wa = GetWorkArea();
  int y = w.Bottom;
  // Goes above only when the list does not fit below and does fit above. With a work area from 0
  // to 1040, a field from 1000 to 1021 and height 120, the bottom would be 1141, so the list
  // starts at 880.
  if (y + height > wa.Bottom && w.Top - height >= wa.Top) y = w.Top - height;
  TRect placed = FitIntoWorkArea({w.Left, y, w.Left + width, y + height});
  // Taken after CBN_DROPDOWN, so a selection made by the parent's handler counts as the starting
  // point and not as the user's change.
  c->oldSel = Cur(c);
  SetWindowPos(c->list, HWND_TOPMOST, placed.Left, placed.Top, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // Selecting the item again once the list has its final size lets it scroll the item into view.
  if (c->oldSel >= 0) SendMessage(c->list, LB_SETCURSEL, WPARAM(c->oldSel), 0);
  ResetListHover(c->list);
  c->dropped = true;
  // With the capture, the list also receives mouse clicks made outside it.
  SetCapture(c->list);
  InvalidateRect(h, nullptr, FALSE);
}

// Ends the drop-down. If it opened at item 2 and the list now stands at 5, accepting keeps 5 and
// sends CBN_SELENDOK, CBN_CLOSEUP and CBN_SELCHANGE; cancelling puts the list back to 2 and sends
// CBN_SELENDCANCEL and CBN_CLOSEUP. It does nothing when the list is not down, so callers need not
// check.
void CloseUp(HWND h, Combo* c, bool accept) {
  if (!c->dropped || c->closing) return;
  c->closing = true;
  // Cleared before the list is hidden and the capture released, since both can send messages that
  // come back here.
  c->dropped = false;
  ShowWindow(c->list, SW_HIDE);
  if (GetCapture() == c->list) ReleaseCapture();
  int sel = Cur(c);
  if (!accept && sel != c->oldSel) {
    SendMessage(c->list, LB_SETCURSEL, WPARAM(c->oldSel), 0);
    sel = c->oldSel;
  }
  bool changed = sel != c->oldSel;
  // An accept refreshes the field even when the selection is the same, so text typed meanwhile
  // gives way to the selected item.
  if (changed || accept) SyncField(h, c);
  InvalidateRect(h, nullptr, FALSE);
  // Cleared before the notifications: a handler may drop the list again, or destroy the combo,
  // after which c must not be touched. That is also why the window is checked between them.
  c->closing = false;
  Notify(h, accept ? CBN_SELENDOK : CBN_SELENDCANCEL);
  if (!IsWindow(h)) return;
  Notify(h, CBN_CLOSEUP);
  if (changed && IsWindow(h)) Notify(h, CBN_SELCHANGE);
}

// Moves the selection as a key does and tells the parent.
void Step(HWND h, Combo* c, int to) {
  int count = int(SendMessage(c->list, LB_GETCOUNT, 0, 0));
  // An empty list must leave here, because the clamp below needs an upper bound of at least 0.
  if (count == 0) return;
  to = std::clamp(to, 0, count - 1);
  // No notification when nothing moves: Up on item 0 asks for -1, is clamped to 0 and ends here.
  if (to == Cur(c)) return;
  SendMessage(c->list, LB_SETCURSEL, WPARAM(to), 0);
  SyncField(h, c);
  Notify(h, CBN_SELCHANGE);
}

// Handles navigation keys for both the combo's own WM_KEYDOWN and the ones ComboEditKey takes from
// the edit field.
void Keys(HWND h, Combo* c, WPARAM vk, bool alt) {
  int cur = Cur(c);
  // One row less than the list shows, so a row stays in common between pages: 7 for the default of
  // 8. It is at least 1, so paging still moves when one row is shown.
  int page = std::max(1, c->dropCount - 1);
  switch (vk) {
    case VK_F4:
      c->dropped ? CloseUp(h, c, true) : DropDown(h, c);
      return;
    case VK_UP:
    case VK_DOWN:
      if (alt) {
        c->dropped ? CloseUp(h, c, true) : DropDown(h, c);
        return;
      }
      // In the extended interface a plain Down opens the closed list instead of changing the
      // selection.
      if (c->extendedUI && vk == VK_DOWN && !c->dropped) return DropDown(h, c);
      // Without a selection both Up and Down choose the first item.
      Step(h, c, cur < 0 ? 0 : cur + (vk == VK_UP ? -1 : 1));
      return;
    case VK_PRIOR: Step(h, c, cur - page); return;
    case VK_NEXT: Step(h, c, cur + page); return;
    case VK_HOME:
      // Home and End choose items only where there is no text caret to move; in the other kinds
      // those keys belong to the edit.
      if (DropList(h)) Step(h, c, 0);
      return;
    case VK_END:
      if (DropList(h)) Step(h, c, int(SendMessage(c->list, LB_GETCOUNT, 0, 0)) - 1);
      return;
    case VK_RETURN: CloseUp(h, c, true); return;
    case VK_ESCAPE: CloseUp(h, c, false); return;
  }
}

}  // namespace

// Finishes a drop-down on behalf of the list. A handle without combo state is ignored.
void ComboListDone(HWND combo, bool accept) {
  if (Combo* c = States().Get(combo)) CloseUp(combo, c, accept);
}

// Lets the combo take a key first from its edit field. True means the key is used up; false leaves
// it to the edit. An edit that does not belong to a combo gets false.
bool ComboEditKey(HWND edit, UINT msg, WPARAM wp) {
  HWND combo = GetParent(edit);
  Combo* c = combo ? States().Get(combo) : nullptr;
  if (!c || c->edit != edit) return false;
  bool alt = msg == WM_SYSKEYDOWN || GetKeyState(VK_MENU) < 0;
  switch (wp) {
    case VK_UP:
    case VK_DOWN:
    case VK_F4:
    case VK_PRIOR:
    case VK_NEXT:
      // A simple combo has nothing to drop, so F4 stays with the edit.
      if (Simple(combo) && wp == VK_F4) return false;
      Keys(combo, c, wp, alt);
      return true;
    case VK_RETURN:
    case VK_ESCAPE:
      // Enter and Escape are taken only while the list is down; otherwise they keep their usual
      // meaning for the edit and its form.
      if (!c->dropped) return false;
      Keys(combo, c, wp, alt);
      return true;
  }
  return false;
}

LRESULT ComboBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Combo* c = States().Get(h);
  // Until WM_NCCREATE has made the state, and after WM_NCDESTROY has dropped it, messages get
  // default handling only.
  if (!c) {
    if (msg == WM_NCCREATE) States().Make(h);
    return DefWindowProc(h, msg, wp, lp);
  }
  switch (msg) {
    case WM_CREATE: {
      DWORD st = Style(h);
      // No font has been set yet, so the default GUI font gives the first height. WM_SETFONT
      // computes it again.
      c->fieldHeight = FontHeight(nullptr) + 2;
      // LBS_NOINTEGRALHEIGHT keeps the list at exactly the size set by DropDown or Layout, without
      // rounding to whole rows.
      DWORD lbs = LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER;
      if (st & CBS_OWNERDRAWFIXED) lbs |= LBS_OWNERDRAWFIXED;
      if (st & CBS_OWNERDRAWVARIABLE) lbs |= LBS_OWNERDRAWVARIABLE;
      if (st & CBS_HASSTRINGS) lbs |= LBS_HASSTRINGS;
      if (st & CBS_SORT) lbs |= LBS_SORT;
      // A simple combo's list is a child inside it. The others use a popup, which can reach beyond
      // the combo and its form and does not activate when shown.
      if (Simple(h))
        c->list = CreateWindowEx(0, "ComboLBox", "", WS_CHILD | WS_VISIBLE | lbs, 0, 0, 10, 10, h, nullptr, nullptr, nullptr);
      else
        c->list = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, "ComboLBox", "", WS_POPUP | lbs, 0, 0, 10,
                                 10, h, nullptr, nullptr, nullptr);
      SetListCombo(c->list, h);
      if (!DropList(h)) {
        DWORD es = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ES_NOHIDESEL;
        if (st & CBS_UPPERCASE) es |= ES_UPPERCASE;
        if (st & CBS_LOWERCASE) es |= ES_LOWERCASE;
        c->edit = CreateWindowEx(0, "EDIT", "", es, 0, 0, 10, 10, h, HMENU(std::uintptr_t(1001)), nullptr, nullptr);
      }
      // Asks the parent twice for heights, with item -1 for the field and then 0 for the list
      // rows. The first answer is offered as the default for the second: a field height of 20
      // becomes the proposed row height.
      if (st & CBS_OWNERDRAWFIXED) {
        for (int id : {-1, 0}) {
          MEASUREITEMSTRUCT mi;
          mi.CtlType = ODT_COMBOBOX;
          mi.CtlID = UINT(GetDlgCtrlID(h));
          mi.itemID = UINT(id);
          mi.itemHeight = UINT(c->fieldHeight);
          SendMessage(GetParent(h), WM_MEASUREITEM, mi.CtlID, LPARAM(&mi));
          if (id < 0) c->fieldHeight = std::max<int>(1, int(mi.itemHeight));
          else SendMessage(c->list, LB_SETITEMHEIGHT, 0, LPARAM(std::max<int>(1, int(mi.itemHeight))));
        }
      }
      Layout(h, c);
      return 0;
    }
    case WM_NCDESTROY:
      // A popup is not a child, so it is destroyed here; a simple combo's list goes with its
      // parent.
      if (c->list && !Simple(h)) DestroyWindow(c->list);
      States().Drop(h);
      return DefWindowProc(h, msg, wp, lp);
    case WM_WINDOWPOSCHANGING: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
      // The height of a drop-down kind is not the caller's choice. A request for 200 with
      // fieldHeight 15 becomes 21 plus the window's frame, while the width is kept.
      if (!(pos->flags & SWP_NOSIZE) && !Simple(h)) {
        TRect w, cl;
        GetWindowRect(h, &w);
        GetClientRect(h, &cl);
        pos->cy = (w.Height() - cl.Height()) + c->fieldHeight + 6;
      }
      return DefWindowProc(h, msg, wp, lp);
    }
    case WM_SIZE: Layout(h, c); InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_MOVE:
      // The popup would stay behind when the combo moves, so it is closed as a cancel.
      if (c->dropped) CloseUp(h, c, false);
      return 0;
    // While dropped, Enter and Escape must reach the combo instead of pressing the form's default
    // or cancel button.
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_WANTARROWS | (c->dropped ? DLGC_WANTALLKEYS : 0);
    case WM_SETFONT: {
      c->font = HFONT(wp);
      if (c->edit) SendMessage(c->edit, WM_SETFONT, wp, lp);
      SendMessage(c->list, WM_SETFONT, wp, lp);
      // Owner-drawn combos keep their measured height, whatever the font.
      if (!OwnerDraw(h)) {
        c->fieldHeight = FontHeight(c->font) + 2;
        TRect w;
        GetWindowRect(h, &w);
        // Asks for the present size on purpose: WM_WINDOWPOSCHANGING replaces the height with one
        // worked out from the new fieldHeight.
        if (!Simple(h)) SetWindowPos(h, nullptr, 0, 0, w.Width(), w.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      Layout(h, c);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case WM_GETFONT: return LRESULT(c->font);
    case WM_ENABLE:
      if (c->edit) EnableWindow(c->edit, wp != 0);
      EnableWindow(c->list, wp != 0);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: Paint(h, c, HDC(wp)); return 0;
    case WM_SETFOCUS:
      // The edit takes over the focus. CBN_SETFOCUS is then sent from WM_COMMAND when its
      // EN_SETFOCUS arrives, so it is not sent here.
      if (c->edit) {
        SetFocus(c->edit);
        SendMessage(c->edit, EM_SETSEL, 0, -1);
        return 0;
      }
      c->focused = true;
      InvalidateRect(h, nullptr, FALSE);
      Notify(h, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS: {
      HWND to = HWND(wp);
      // Focus that moves to the combo's own parts has not left the combo.
      if (to && (to == c->edit || to == c->list)) return 0;
      c->focused = false;
      CloseUp(h, c, false);
      InvalidateRect(h, nullptr, FALSE);
      Notify(h, CBN_KILLFOCUS);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (c->edit) {
        if (GetFocus() != c->edit) SetFocus(c->edit);
      } else if (GetFocus() != h) {
        SetFocus(h);
      }
      TRect b = ButtonRect(h);
      TPoint p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      // In a drop-down list the whole field works as the button; otherwise a click must hit the
      // button itself. A click while dropped cancels.
      if (DropList(h) || PtInRect(&b, p)) c->dropped ? CloseUp(h, c, false) : DropDown(h, c);
      return 0;
    }
    case WM_KEYDOWN: Keys(h, c, wp, GetKeyState(VK_MENU) < 0); return 0;
    case WM_SYSKEYDOWN:
      // Alt+Up and Alt+Down open or close the list. Other system keys, such as Alt+F4, go on to
      // the default handling.
      if (wp == VK_UP || wp == VK_DOWN) {
        Keys(h, c, wp, true);
        return 0;
      }
      break;
    case WM_CHAR: {
      if (!DropList(h) || static_cast<unsigned char>(wp) < 32) return 0;
      // The search begins after the current item and wraps round, so pressing the same letter
      // again steps through the items that start with it.
      int i = int(SendMessage(c->list, LB_FINDSTRING, WPARAM(Cur(c)), LPARAM(String(1, char(wp)).c_str())));
      if (i >= 0) Step(h, c, i);
      return 0;
    }
    case WM_COMMAND: {
      HWND from = HWND(lp);
      WORD code = HIWORD(wp);
      // The second test matters in a drop-down list, where edit is null and a command without a
      // control window would otherwise match.
      if (from == c->edit && c->edit) {
        if (code == EN_CHANGE && !c->syncing) {
          Notify(h, CBN_EDITUPDATE);
          Notify(h, CBN_EDITCHANGE);
        } else if (code == EN_SETFOCUS) {
          Notify(h, CBN_SETFOCUS);
        } else if (code == EN_KILLFOCUS && HWND(GetFocus()) != h) {
          CloseUp(h, c, false);
          Notify(h, CBN_KILLFOCUS);
        }
        return 0;
      }
      // Only the simple kind reports the list's selection from here; for a dropped list CloseUp
      // does that.
      if (from == c->list && Simple(h)) {
        if (code == LBN_SELCHANGE) {
          SyncField(h, c);
          Notify(h, CBN_SELCHANGE);
        } else if (code == LBN_DBLCLK) {
          Notify(h, CBN_DBLCLK);
        }
      }
      return 0;
    }
    case WM_SETTEXT: {
      if (c->edit) return SendMessage(c->edit, WM_SETTEXT, wp, lp);
      // Without an edit, setting the text means selecting the item that matches it exactly. If
      // none does, -1 clears the selection and CB_ERR is returned.
      int i = int(SendMessage(c->list, LB_FINDSTRINGEXACT, WPARAM(-1), lp));
      SendMessage(c->list, LB_SETCURSEL, WPARAM(i), 0);
      InvalidateRect(h, nullptr, FALSE);
      return i >= 0 ? TRUE : CB_ERR;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      if (c->edit) return SendMessage(c->edit, msg, wp, lp);
      int i = Cur(c);
      String s = i >= 0 ? ItemText(c, i) : String();
      if (msg == WM_GETTEXTLENGTH) return LRESULT(s.size());
      // A buffer size of 0 must leave here, or the subtraction below would wrap round. With size
      // 4, "hello" is copied as "hel" plus the terminator and 3 is returned.
      if (!wp || !lp) return 0;
      size_t n = std::min(s.size(), size_t(wp) - 1);
      std::memcpy(reinterpret_cast<char*>(lp), s.data(), n);
      reinterpret_cast<char*>(lp)[n] = 0;
      return LRESULT(n);
    }
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
      return c->edit ? SendMessage(c->edit, msg, wp, lp) : 0;

    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      UINT to = msg == CB_ADDSTRING ? LB_ADDSTRING : LB_INSERTSTRING;
      // In an owner-drawn combo without CBS_HASSTRINGS lp is the item's data, not a pointer, and
      // must not be read as text.
      DWORD st = Style(h);
      // A case-forced combo box keeps its list in that case as well, by the code page.
      if (!(st & (CBS_UPPERCASE | CBS_LOWERCASE)) || !lp || (OwnerDraw(h) && !(st & CBS_HASSTRINGS)))
        return SendMessage(c->list, to, wp, lp);
      String s = reinterpret_cast<const char*>(lp);
      s = (st & CBS_UPPERCASE) ? AnsiUpperCase(s) : AnsiLowerCase(s);
      return SendMessage(c->list, to, wp, reinterpret_cast<LPARAM>(s.c_str()));
    }
    case CB_DELETESTRING: {
      LRESULT r = SendMessage(c->list, LB_DELETESTRING, wp, lp);
      InvalidateRect(h, nullptr, FALSE);
      return r;
    }
    case CB_RESETCONTENT:
      SendMessage(c->list, LB_RESETCONTENT, 0, 0);
      if (c->edit) SetWindowText(c->edit, "");
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    case CB_INITSTORAGE: return SendMessage(c->list, LB_INITSTORAGE, wp, lp);
    case CB_GETCOUNT: return SendMessage(c->list, LB_GETCOUNT, 0, 0);
    case CB_GETLBTEXT: return SendMessage(c->list, LB_GETTEXT, wp, lp);
    case CB_GETLBTEXTLEN: return SendMessage(c->list, LB_GETTEXTLEN, wp, lp);
    case CB_FINDSTRING: return SendMessage(c->list, LB_FINDSTRING, wp, lp);
    case CB_FINDSTRINGEXACT: return SendMessage(c->list, LB_FINDSTRINGEXACT, wp, lp);
    case CB_GETITEMDATA: return SendMessage(c->list, LB_GETITEMDATA, wp, lp);
    case CB_SETITEMDATA: return SendMessage(c->list, LB_SETITEMDATA, wp, lp);
    case CB_GETTOPINDEX: return SendMessage(c->list, LB_GETTOPINDEX, 0, 0);
    case CB_SETTOPINDEX: return SendMessage(c->list, LB_SETTOPINDEX, wp, 0);
    case CB_SETCURSEL: {
      LRESULT r = SendMessage(c->list, LB_SETCURSEL, wp, 0);
      // The field follows a selection made by the program, but the parent gets no CBN_SELCHANGE.
      SyncField(h, c);
      return r;
    }
    case CB_GETCURSEL: return Cur(c);
    case CB_SELECTSTRING: {
      LRESULT r = SendMessage(c->list, LB_SELECTSTRING, wp, lp);
      // A failed search leaves the field as it was.
      if (r >= 0) SyncField(h, c);
      return r;
    }
    case CB_SHOWDROPDOWN:
      if (wp) DropDown(h, c);
      else CloseUp(h, c, false);
      return TRUE;
    case WM_MOUSEWHEEL:
      // While dropped, the wheel scrolls the list wherever the pointer is.
      if (c->dropped) return SendMessage(c->list, msg, wp, lp);
      break;
    case CB_GETDROPPEDSTATE: return c->dropped;
    case CB_LIMITTEXT: return c->edit ? SendMessage(c->edit, EM_LIMITTEXT, wp, 0) : CB_ERR;
    case CB_SETEDITSEL:
      if (!c->edit) return CB_ERR;
      // Both ends come packed as 16-bit halves. The SHORT casts extend the sign, so 0xFFFF arrives
      // as -1, which EM_SETSEL treats specially.
      SendMessage(c->edit, EM_SETSEL, WPARAM(SHORT(LOWORD(std::uintptr_t(lp)))), LPARAM(SHORT(HIWORD(std::uintptr_t(lp)))));
      return TRUE;
    case CB_GETEDITSEL: return c->edit ? SendMessage(c->edit, EM_GETSEL, wp, lp) : CB_ERR;
    case CB_SETITEMHEIGHT:
      // Index -1 means the field; other indexes go to the list's rows.
      if (int(LPARAM(wp)) == -1) {
        c->fieldHeight = std::max(1, int(lp));
        TRect w;
        GetWindowRect(h, &w);
        if (!Simple(h)) SetWindowPos(h, nullptr, 0, 0, w.Width(), w.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        Layout(h, c);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
      }
      return SendMessage(c->list, LB_SETITEMHEIGHT, wp, lp);
    case CB_GETITEMHEIGHT:
      return int(LPARAM(wp)) == -1 ? c->fieldHeight : SendMessage(c->list, LB_GETITEMHEIGHT, wp, 0);
    case CB_GETDROPPEDCONTROLRECT:
      if (lp) {
        TRect w;
        GetWindowRect(c->dropped ? c->list : h, &w);
        *reinterpret_cast<TRect*>(lp) = w;
      }
      return TRUE;
    case CB_SETDROPPEDWIDTH: c->droppedWidth = int(wp); return c->droppedWidth;
    case CB_GETDROPPEDWIDTH: {
      TRect w;
      GetWindowRect(h, &w);
      return std::max<int>(c->droppedWidth, w.Width());
    }
    case CB_SETEXTENDEDUI: c->extendedUI = wp != 0; return 0;
    case CB_GETEXTENDEDUI: return c->extendedUI;
    case CB_SETMINVISIBLE:
      if (int(wp) < 1) return FALSE;
      c->dropCount = int(wp);
      return TRUE;
    case CB_GETMINVISIBLE: return c->dropCount;
    case CB_GETCOMBOBOXINFO: {
      auto* info = reinterpret_cast<COMBOBOXINFO*>(lp);
      if (!info) return FALSE;
      info->rcItem = FieldRect(h, c);
      // A simple combo has no button, so an empty rectangle is reported.
      info->rcButton = Simple(h) ? TRect{} : ButtonRect(h);
      info->stateButton = c->dropped ? 0x00000008 /* pressed */ : 0;
      info->hwndCombo = h;
      info->hwndItem = c->edit ? c->edit : h;
      info->hwndList = c->list;
      return TRUE;
    }
  }
  return DefWindowProc(h, msg, wp, lp);
}

}  // namespace winctl

// Asks by message, so the window's own class supplies the answer. A null info or an invalid window
// gives FALSE without sending anything.
BOOL GetComboBoxInfo(HWND combo, COMBOBOXINFO* info) {
  return info && IsWindow(combo) && SendMessage(combo, CB_GETCOMBOBOXINFO, 0, LPARAM(info)) != 0;
}
