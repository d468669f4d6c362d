// Registration of the standard control classes, their shared helpers, and
// the BUTTON and STATIC classes.
#include <algorithm>
#include <cstring>

#include "platform/WinControlsPrivate.h"

namespace winctl {

// Registers the standard control classes, gives them shared helpers for notifications, fonts and
// colours, and implements the button and static controls. RegisterStandardControls ties the class
// names to their window procedures, which keep per-window state from WM_NCCREATE to WM_NCDESTROY.
// In a button, mouse and keyboard input change the pushed state, and a completed press goes to
// Click, which updates the check mark before telling the parent through Notify. Painting asks the
// parent for colours through CtlColor, or leaves the drawing to it for owner-drawn kinds.
void Notify(HWND h, WORD code) {
  HWND parent = GetParent(h);
  // For a popup GetParent returns the owner, so the style is tested too: only real child windows
  // send WM_COMMAND.
  if (!parent || (GetWindowLong(h, GWL_STYLE) & WS_CHILD) == 0) return;
  SendMessage(parent, WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID(h)), code), LPARAM(h));
}

DWORD Style(HWND h) { return DWORD(GetWindowLong(h, GWL_STYLE)); }

// Null stands for the default GUI font. That is a stock object, so nobody has to delete it.
HFONT FontOr(HFONT f) { return f ? f : HFONT(GetStockObject(DEFAULT_GUI_FONT)); }

// Measures in a temporary memory DC, so no window is needed. The old font goes back before the DC
// is deleted, and the result is at least 1.
int FontHeight(HFONT f) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, FontOr(f));
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  DeleteDC(dc);
  return std::max<int>(1, tm.tmHeight);
}

// Lets the parent choose the colours of a control. Defaults are put into the DC first, so a
// handler that returns a brush need only change what it wants different. Callers do not own the
// brush and must not delete it.
HBRUSH CtlColor(HWND h, UINT msg, HDC dc, int defaultColor) {
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(defaultColor));
  HWND parent = GetParent(h);
  if (parent && (Style(h) & WS_CHILD)) {
    auto br = HBRUSH(SendMessage(parent, msg, WPARAM(dc), LPARAM(h)));
    if (br) return br;
  }
  // Without a brush from the parent the class's own text colour applies: button text for buttons
  // and statics, window text for the rest.
  SetTextColor(dc, GetSysColor(msg == WM_CTLCOLORBTN || msg == WM_CTLCOLORSTATIC ? COLOR_BTNTEXT : COLOR_WINDOWTEXT));
  return GetSysColorBrush(defaultColor);
}

namespace {

struct Button {
  // 0 is unchecked, 1 checked and 2 the third state; radio buttons hold 0 or 1.
  int check = 0;
  bool pushed = false;
  bool focused = false;
  // A mouse press is in progress and the capture is held. It stays set while the pointer is
  // outside the button, when pushed is false.
  bool tracking = false;
  bool pressing = false;  // the mouse is taking the focus to it
  HFONT font = nullptr;
};

StateMap<Button>& Buttons() {
  static StateMap<Button> m;
  return m;
}

// The button types are values within the mask, not flags, so they must be compared for equality.
DWORD Kind(HWND h) { return Style(h) & BS_TYPEMASK; }
bool IsPush(DWORD k) { return k == BS_PUSHBUTTON || k == BS_DEFPUSHBUTTON || k == BS_USERBUTTON; }
bool IsRadio(DWORD k) { return k == BS_RADIOBUTTON || k == BS_AUTORADIOBUTTON; }

// Reads the text stored by the default window procedure. The buffer has one byte more for the
// terminator, and the result is cut to the length really copied.
String TextOf(HWND h) {
  int n = int(DefWindowProc(h, WM_GETTEXTLENGTH, 0, 0));
  String s(size_t(n) + 1, '\0');
  n = int(DefWindowProc(h, WM_GETTEXT, WPARAM(n + 1), LPARAM(s.data())));
  s.resize(size_t(std::max(0, n)));
  return s;
}

void PaintButton(HWND h, Button* b, HDC given) {
  PAINTSTRUCT ps;
  HDC dc = given ? given : BeginPaint(h, &ps);
  TRect c;
  GetClientRect(h, &c);
  DWORD kind = Kind(h), st = Style(h);
  bool enabled = IsWindowEnabled(h);
  // The parent draws the whole button, so no colours are asked for. This early exit has to close
  // its own paint cycle.
  if (kind == BS_OWNERDRAW) {
    DRAWITEMSTRUCT di;
    di.CtlType = ODT_BUTTON;
    di.CtlID = UINT(GetDlgCtrlID(h));
    di.itemAction = ODA_DRAWENTIRE;
    di.itemState = (b->pushed ? ODS_SELECTED : 0) | (b->focused ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
    di.hwndItem = h;
    di.hDC = dc;
    di.rcItem = c;
    SendMessage(GetParent(h), WM_DRAWITEM, di.CtlID, LPARAM(&di));
    if (!given) EndPaint(h, &ps);
    return;
  }
  HBRUSH br = CtlColor(h, IsPush(kind) ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC, dc, COLOR_BTNFACE);
  FillRect(dc, &c, br);
  HGDIOBJ old = SelectObject(dc, FontOr(b->font));
  SetBkMode(dc, TRANSPARENT);
  // Done after CtlColor, so grey wins over a text colour chosen by the parent.
  if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  String text = TextOf(h);
  UINT prefix = 0;
  if (IsPush(kind)) {
    TRect r = c;
    bool def = kind == BS_DEFPUSHBUTTON;
    // The default button gets a black frame, and the rest is drawn 1 pixel further in so as not to
    // cover it.
    if (def) {
      FrameRect(dc, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
      InflateRect(&r, -1, -1);
    }
    if (b->pushed && def) {
      FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
    } else {
      DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (b->pushed ? DFCS_PUSHED : 0) | (st & BS_FLAT ? DFCS_FLAT : 0));
    }
    TRect tr = r;
    // The label moves by a pixel with the pressed face.
    if (b->pushed) OffsetRect(&tr, 1, 1);
    DrawText(dc, text.c_str(), int(text.size()), &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE | prefix);
    if (b->focused) {
      TRect fr = r;
      InflateRect(&fr, -4, -4);
      DrawFocusRect(dc, &fr);
    }
  } else if (kind == BS_GROUPBOX) {
    TSize sz{0, 0};
    GetTextExtentPoint32(dc, text.c_str(), int(text.size()), &sz);
    TRect frame = c;
    // The frame's top edge runs through the middle of the caption: for a caption 14 high it starts
    // 7 lower.
    frame.Top += sz.cy / 2;
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    if (!text.empty()) {
      TRect tr{c.Left + 8, c.Top, c.Left + 8 + sz.cx + 4, c.Top + sz.cy};
      // Paints over the frame line behind the caption, using the same brush as the background.
      FillRect(dc, &tr, br);
      tr.Left += 2;
      DrawText(dc, text.c_str(), int(text.size()), &tr, DT_LEFT | DT_SINGLELINE);
    }
  } else {
    int box = 13;
    bool leftText = st & BS_LEFTTEXT;
    // The box is centred vertically: in a client area 17 high it starts (17 - 13) / 2 = 2 below
    // the top. With BS_LEFTTEXT it sits at the right edge.
    TRect boxR{leftText ? c.Right - box : c.Left, c.Top + (c.Height() - box) / 2, 0, 0};
    boxR.Right = boxR.Left + box;
    boxR.Bottom = boxR.Top + box;
    UINT state = IsRadio(kind) ? DFCS_BUTTONRADIO : (b->check == 2 ? DFCS_BUTTON3STATE : DFCS_BUTTONCHECK);
    if (b->check) state |= DFCS_CHECKED;
    if (b->pushed) state |= DFCS_PUSHED;
    if (!enabled) state |= DFCS_INACTIVE;
    if (st & BS_FLAT) state |= DFCS_FLAT;
    DrawFrameControl(dc, &boxR, DFC_BUTTON, state);
    TRect tr = c;
    if (leftText) tr.Right = boxR.Left - 4;
    else tr.Left = boxR.Right + 4;
    UINT fmt = (st & BS_MULTILINE ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER) | prefix;
    // Measured on a copy, because DT_CALCRECT changes the rectangle. The size is used for centring
    // and for the focus rectangle.
    TRect calc = tr;
    DrawText(dc, text.c_str(), int(text.size()), &calc, fmt | DT_CALCRECT);
    // DT_VCENTER works only for a single line, so wrapped text is moved down by hand: text 26 high
    // in an area of 40 moves by 7.
    if (st & BS_MULTILINE) OffsetRect(&tr, 0, std::max(0, (tr.Height() - calc.Height()) / 2));
    DrawText(dc, text.c_str(), int(text.size()), &tr, fmt);
    if (b->focused && !text.empty()) {
      // Frames the text itself with a 1-pixel margin. Single-line text is centred by DrawText, so
      // its top is worked out here; for wrapped text tr has already been moved.
      TRect fr{tr.Left - 1, tr.Top + std::max(0, (tr.Height() - calc.Height()) / 2) - 1, 0, 0};
      if (st & BS_MULTILINE) fr.Top = tr.Top - 1;
      fr.Right = std::min(tr.Right, fr.Left + calc.Width() + 2);
      fr.Bottom = fr.Top + calc.Height() + 2;
      DrawFocusRect(dc, &fr);
    }
  }
  SelectObject(dc, old);
  if (!given) EndPaint(h, &ps);
}

// The auto radio button checks itself and clears the radio buttons of its group.
void CheckInGroup(HWND h) {
  HWND parent = GetParent(h);
  if (!parent) return;
  std::vector<HWND> kids = GetChildWindows(parent);
  std::reverse(kids.begin(), kids.end());  // creation order, roughly: bottom of the z-order first
  auto it = std::find(kids.begin(), kids.end(), h);
  if (it == kids.end()) return;
  auto first = it;
  while (first != kids.begin() && !(Style(*first) & WS_GROUP)) --first;
  // Runs from the nearest WS_GROUP control at or before this one up to the next WS_GROUP. In the
  // order A (group), B, C, D (group), choosing C checks C, clears A and B and stops at D.
  for (auto i = first; i != kids.end(); ++i) {
    if (i != first && (Style(*i) & WS_GROUP)) break;
    // Other controls in the group are passed over. The state goes through BM_SETCHECK so that the
    // tab stop moves along with the check mark.
    if (GetClassNameStr(*i) == GetClassNameStr(h) && IsRadio(Kind(*i)))
      SendMessage(*i, BM_SETCHECK, *i == h ? BST_CHECKED : BST_UNCHECKED, 0);
  }
}

// Changes the check mark first, so the parent's BN_CLICKED handler reads the new state.
// Three-state boxes go 0, 1, 2 and back to 0. The kinds without automatic behaviour keep their
// state and leave it to the parent. The notification comes last because its handler may destroy
// the button.
void Click(HWND h, Button* b) {
  DWORD kind = Kind(h);
  if (kind == BS_AUTOCHECKBOX) SendMessage(h, BM_SETCHECK, b->check ? BST_UNCHECKED : BST_CHECKED, 0);
  else if (kind == BS_AUTO3STATE) SendMessage(h, BM_SETCHECK, WPARAM((b->check + 1) % 3), 0);
  else if (kind == BS_AUTORADIOBUTTON) CheckInGroup(h);
  Notify(h, BN_CLICKED);
}

void SetPushed(HWND h, Button* b, bool on) {
  // Mouse moves and key repeats call this again and again; without a change there is no repaint.
  if (b->pushed == on) return;
  b->pushed = on;
  InvalidateRect(h, nullptr, FALSE);
}

}  // namespace

LRESULT ButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Button* b = Buttons().Get(h);
  if (!b) {
    if (msg == WM_NCCREATE) Buttons().Make(h);
    return DefWindowProc(h, msg, wp, lp);
  }
  switch (msg) {
    case WM_NCDESTROY:
      Buttons().Drop(h);
      return DefWindowProc(h, msg, wp, lp);
    case WM_NCHITTEST:
      // Lets the mouse through to the controls that lie inside the group box.
      if (Kind(h) == BS_GROUPBOX) return HTTRANSPARENT;
      break;
    case WM_GETDLGCODE: {
      DWORD k = Kind(h);
      if (k == BS_GROUPBOX) return DLGC_STATIC;
      if (IsRadio(k)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (k == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (IsPush(k) || k == BS_OWNERDRAW) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      return DLGC_BUTTON;
    }
    case WM_SETFONT: b->font = HFONT(wp); if (lp) InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_GETFONT: return LRESULT(b->font);
    case WM_SETTEXT:
    case WM_ENABLE: {
      // The default handling runs first, so the repaint shows the new text or state.
      LRESULT r = DefWindowProc(h, msg, wp, lp);
      InvalidateRect(h, nullptr, TRUE);
      return r;
    }
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: PaintButton(h, b, HDC(wp)); return 0;
    case WM_SETFOCUS:
      b->focused = true;
      InvalidateRect(h, nullptr, FALSE);
      if (Style(h) & BS_NOTIFY) Notify(h, BN_SETFOCUS);
      // A radio button the keys move to is chosen (a click chooses on release).
      if (IsRadio(Kind(h)) && !b->check && !b->pressing && IsWindow(h)) Click(h, b);
      return 0;
    case WM_KILLFOCUS:
      b->focused = false;
      // Losing the focus while Space is held takes the press back: WM_KEYUP then finds the button
      // not pushed and does not click.
      SetPushed(h, b, false);
      InvalidateRect(h, nullptr, FALSE);
      if (Style(h) & BS_NOTIFY) Notify(h, BN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDBLCLK:
      // Where double clicks are not reported, the second press is handled as an ordinary one, so
      // rapid clicking loses no clicks.
      if (Style(h) & BS_NOTIFY || Kind(h) == BS_OWNERDRAW) {
        Notify(h, BN_DOUBLECLICKED);
        return 0;
      }
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      if (Kind(h) == BS_GROUPBOX) return 0;
      if (GetFocus() != h) {
        // Stops WM_SETFOCUS, which runs inside SetFocus, from choosing a radio button before the
        // mouse is released.
        b->pressing = true;
        SetFocus(h);
        // Focus handlers may destroy the button and its state, so the state is looked up again
        // before it is used.
        if (!(b = Buttons().Get(h))) return 0;
        b->pressing = false;
      }
      b->tracking = true;
      SetCapture(h);
      SetPushed(h, b, true);
      return 0;
    case WM_MOUSEMOVE:
      if (b->tracking) {
        TRect c;
        GetClientRect(h, &c);
        // The button comes up when the pointer leaves it and goes down when it returns, while
        // tracking goes on.
        SetPushed(h, b, PtInRect(&c, {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}));
      }
      return 0;
    case WM_LBUTTONUP:
      if (b->tracking) {
        // Cleared before the capture is released, because ReleaseCapture sends WM_CAPTURECHANGED,
        // which would treat the press as broken off.
        b->tracking = false;
        bool wasPushed = b->pushed;
        SetPushed(h, b, false);
        if (GetCapture() == h) ReleaseCapture();
        // A release outside the button ends the press without a click.
        if (wasPushed) Click(h, b);
      }
      return 0;
    case WM_CAPTURECHANGED:
      // The capture was lost in the middle of a press, so it is dropped without a click.
      if (b->tracking) {
        b->tracking = false;
        SetPushed(h, b, false);
      }
      return 0;
    case WM_KEYDOWN:
      if (wp == VK_SPACE) SetPushed(h, b, true);
      return 0;
    case WM_KEYUP:
      // Space clicks on release, and only if the press has not been taken back meanwhile.
      if (wp == VK_SPACE && b->pushed) {
        SetPushed(h, b, false);
        Click(h, b);
      }
      return 0;
    case BM_GETCHECK: return b->check;
    case BM_SETCHECK: {
      int v = int(wp);
      if (IsRadio(Kind(h))) v = v ? 1 : 0;
      if (v != b->check) {
        b->check = v;
        InvalidateRect(h, nullptr, FALSE);
      }
      // A checked radio button is the one its group stops at with Tab.
      if (IsRadio(Kind(h))) SetWindowLong(h, GWL_STYLE, v ? (Style(h) | WS_TABSTOP) : (Style(h) & ~WS_TABSTOP));
      return 0;
    }
    case BM_GETSTATE: return b->check | (b->pushed ? BST_PUSHED : 0) | (b->focused ? BST_FOCUS : 0);
    case BM_SETSTATE: SetPushed(h, b, wp != 0); return 0;
    case BM_SETSTYLE:
      // Replaces the low 16 bits, which hold the button's own styles, and keeps the general window
      // styles above them.
      SetWindowLong(h, GWL_STYLE, (Style(h) & ~0xFFFF) | DWORD(wp & 0xFFFF));
      if (lp) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case BM_CLICK: Click(h, b); return 0;
  }
  return DefWindowProc(h, msg, wp, lp);
}

namespace {

// Only the font is kept here; the text stays with the default window procedure.
struct Static {
  HFONT font = nullptr;
};

StateMap<Static>& Statics() {
  static StateMap<Static> m;
  return m;
}

void PaintStatic(HWND h, Static* s, HDC given) {
  PAINTSTRUCT ps;
  HDC dc = given ? given : BeginPaint(h, &ps);
  TRect c;
  GetClientRect(h, &c);
  DWORD st = Style(h), kind = st & SS_TYPEMASK;
  // The parent draws it all, and this early exit closes its own paint cycle.
  if (kind == SS_OWNERDRAW) {
    DRAWITEMSTRUCT di;
    di.CtlType = 0;
    di.CtlID = UINT(GetDlgCtrlID(h));
    di.itemAction = ODA_DRAWENTIRE;
    di.hwndItem = h;
    di.hDC = dc;
    di.rcItem = c;
    SendMessage(GetParent(h), WM_DRAWITEM, di.CtlID, LPARAM(&di));
    if (!given) EndPaint(h, &ps);
    return;
  }
  HBRUSH br = CtlColor(h, WM_CTLCOLORSTATIC, dc, COLOR_BTNFACE);
  switch (kind) {
    case SS_BLACKRECT: FillRect(dc, &c, GetSysColorBrush(COLOR_WINDOWFRAME)); break;
    case SS_GRAYRECT: FillRect(dc, &c, GetSysColorBrush(COLOR_BTNSHADOW)); break;
    case SS_WHITERECT: FillRect(dc, &c, GetSysColorBrush(COLOR_BTNHIGHLIGHT)); break;
    case SS_BLACKFRAME: FrameRect(dc, &c, GetSysColorBrush(COLOR_WINDOWFRAME)); break;
    case SS_GRAYFRAME: FrameRect(dc, &c, GetSysColorBrush(COLOR_BTNSHADOW)); break;
    case SS_WHITEFRAME: FrameRect(dc, &c, GetSysColorBrush(COLOR_BTNHIGHLIGHT)); break;
    case SS_ETCHEDHORZ: DrawEdge(dc, &c, EDGE_ETCHED, BF_TOP); break;
    case SS_ETCHEDVERT: DrawEdge(dc, &c, EDGE_ETCHED, BF_LEFT); break;
    case SS_ETCHEDFRAME: DrawEdge(dc, &c, EDGE_ETCHED, BF_RECT); break;
    // The kinds that show text. Left, centred and right text wraps; the others handled here stay
    // on one line.
    default: {
      FillRect(dc, &c, br);
      HGDIOBJ old = SelectObject(dc, FontOr(s->font));
      SetBkMode(dc, TRANSPARENT);
      if (!IsWindowEnabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
      String text = TextOf(h);
      UINT fmt = (st & SS_NOPREFIX) ? DT_NOPREFIX : 0;
      if (kind == SS_CENTER) fmt |= DT_CENTER | DT_WORDBREAK;
      else if (kind == SS_RIGHT) fmt |= DT_RIGHT | DT_WORDBREAK;
      else if (kind == SS_LEFT) fmt |= DT_LEFT | DT_WORDBREAK;
      else fmt |= DT_LEFT | DT_SINGLELINE;
      // Vertical centring needs a single line, so wrapping is taken out again.
      if (st & SS_CENTERIMAGE) fmt = (fmt & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
      if (st & SS_ENDELLIPSIS) fmt |= DT_END_ELLIPSIS;
      TRect r = c;
      DrawText(dc, text.c_str(), int(text.size()), &r, fmt);
      SelectObject(dc, old);
    }
  }
  if (st & SS_SUNKEN) DrawEdge(dc, &c, BDR_SUNKENOUTER, BF_RECT);
  if (!given) EndPaint(h, &ps);
}

}  // namespace

LRESULT StaticProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Static* s = Statics().Get(h);
  if (!s) {
    if (msg == WM_NCCREATE) Statics().Make(h);
    return DefWindowProc(h, msg, wp, lp);
  }
  switch (msg) {
    case WM_NCDESTROY:
      Statics().Drop(h);
      return DefWindowProc(h, msg, wp, lp);
    case WM_NCHITTEST:
      // Without SS_NOTIFY the mouse goes to the window underneath, as if the label were not there.
      if (!(Style(h) & SS_NOTIFY)) return HTTRANSPARENT;
      break;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_SETFONT: s->font = HFONT(wp); if (lp) InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_GETFONT: return LRESULT(s->font);
    case WM_SETTEXT:
    case WM_ENABLE: {
      LRESULT r = DefWindowProc(h, msg, wp, lp);
      InvalidateRect(h, nullptr, TRUE);
      return r;
    }
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: PaintStatic(h, s, HDC(wp)); return 0;
    case WM_LBUTTONDOWN:
      if (Style(h) & SS_NOTIFY) Notify(h, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (Style(h) & SS_NOTIFY) Notify(h, STN_DBLCLK);
      return 0;
  }
  return DefWindowProc(h, msg, wp, lp);
}

}  // namespace winctl

// Both list classes share one window procedure. CS_DBLCLKS is needed for the double-click messages
// the controls handle.
void RegisterStandardControls() {
  struct Entry {
    const char* name;
    WNDPROC proc;
    LPCSTR cursor;
    UINT style;
  };
  static const Entry entries[] = {
      {"EDIT", winctl::EditProc, IDC_IBEAM, CS_DBLCLKS},
      {"LISTBOX", winctl::ListBoxProc, IDC_ARROW, CS_DBLCLKS},
      {"ComboLBox", winctl::ListBoxProc, IDC_ARROW, CS_DBLCLKS | CS_SAVEBITS},
      {"COMBOBOX", winctl::ComboBoxProc, IDC_ARROW, CS_DBLCLKS | CS_VREDRAW | CS_HREDRAW},
      {"BUTTON", winctl::ButtonProc, IDC_ARROW, CS_DBLCLKS | CS_VREDRAW | CS_HREDRAW},
      {"STATIC", winctl::StaticProc, IDC_ARROW, CS_DBLCLKS},
  };
  for (const Entry& e : entries) {
    WNDCLASS existing;
    // A class that is already registered is left alone, so calling this again does no harm.
    if (GetClassInfo(nullptr, e.name, &existing)) continue;
    WNDCLASS wc;
    // CS_GLOBALCLASS makes the class available to other modules in the process as well.
    wc.style = e.style | CS_GLOBALCLASS;
    wc.lpfnWndProc = e.proc;
    wc.hCursor = LoadCursor(nullptr, e.cursor);
    wc.lpszClassName = e.name;
    RegisterClass(&wc);
  }
}
