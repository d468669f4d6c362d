// The non-client area: frames, captions, client edges and the standard scroll
// bars with their state, hit testing and tracking.
#include <algorithm>
#include <map>

#include "platform/WinApi.h"
#include "platform/WinPrivate.h"

using namespace winpriv;

namespace {

// The caption rectangle in ncGeometry is one pixel shorter than this, 18 high, and the last row is
// the separator that paintNonClient fills at caption.Bottom.
constexpr int kCaption = 19;    // caption bar with its separator line
constexpr int kSmCaption = 16;  // tool windows
constexpr int kBar = 16;        // scroll bar width and arrow length
constexpr int kMinThumb = 8;

// State of one bar. The range is inclusive, so the defaults 0 and 100 give 101 positions. A page
// of 0 means no page size, which gives a thumb of fixed length. SetScrollInfo passes every change
// of range, page or position through clampState; track only counts while the thumb is dragged.
struct SbState {
  int min = 0, max = 100;
  UINT page = 0;
  int pos = 0, track = 0;
  UINT disabled = 0;  // ESB_DISABLE_* bits
};

// Keyed by window and bar number. scrollWindowGone has to remove a window's entries, or a later
// window with the same handle could inherit them.
std::map<std::pair<HWND, int>, SbState> gSb;

// Even a read creates the entry with its defaults. The reference stays valid while entries for
// other windows are added, because map nodes don't move.
SbState& sb(HWND h, int bar) { return gSb[{h, bar}]; }

// The one press or drag in progress. A null h means idle, and everything else is then meaningless.
// ncButtonDown fills it, ncTrackInput advances it and endTracking reports the end and resets it.
struct Tracking {
  HWND h = nullptr;
  int bar = -1;  // scroll bar tracking, else frame tracking
  ScrollPart part = spNone;
  // True while the pointer is over the part that was pressed; the pushed look and the repeat both
  // depend on it.
  bool inside = false;
  int thumbGrab = 0;  // pointer offset into the thumb
  LRESULT hit = HTNOWHERE;
  TPoint start;
  TRect startRect;  // parent client coordinates
} gTrack;

constexpr int kRepeatTimer = -10;

// Reads styles and size afresh on each call, so nothing cached can go stale. Child windows are
// passed as having a parent, which leaves out the menu bar. On false, g is untouched.
bool geomOf(HWND h, NcGeometry& g) {
  TRect wr;
  if (!GetWindowRect(h, &wr)) return false;
  DWORD style = DWORD(GetWindowLong(h, GWL_STYLE)), ex = DWORD(GetWindowLong(h, GWL_EXSTYLE));
  g = ncGeometry(style, ex, wr.Width(), wr.Height(), (style & WS_CHILD) != 0, menuBarHeight(h));
  return true;
}

TPoint toWindow(HWND h, TPoint screen) {
  TRect wr;
  GetWindowRect(h, &wr);
  return {screen.X - wr.Left, screen.Y - wr.Top};
}

// The system-menu button left of the title: windows with a system menu, but
// not tool windows and dialog frames (those reach it by Alt+Space).
TRect sysMenuButton(const NcGeometry& g, DWORD style, DWORD ex) {
  // An empty rectangle means there is no button, and callers test for that. A caption 18 high
  // gives a side of 16, placed one pixel below the caption's top.
  if (IsRectEmpty(&g.caption) || !(style & WS_SYSMENU) || (ex & (WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME))) return {};
  int side = std::min(16, g.caption.Height() - 2);
  int top = g.caption.Top + (g.caption.Height() - side) / 2;
  return {g.caption.Left + 2, top, g.caption.Left + 2 + side, top + side};
}

// The class's icon, or a small window when the class has none.
void paintSysMenuButton(HWND hwnd, HDC dc, const TRect& r) {
  if (HICON icon = HICON(GetClassLong(hwnd, GCL_HICON))) {
    DrawIconEx(dc, r.Left, r.Top, icon, r.Width(), r.Height(), 0, nullptr, DI_NORMAL);
    return;
  }
  TRect f{r.Left + 1, r.Top + 2, r.Right - 1, r.Bottom - 2};
  FillRect(dc, &f, GetSysColorBrush(COLOR_WINDOW));
  FrameRect(dc, &f, GetSysColorBrush(COLOR_WINDOWTEXT));
  TRect bar{f.Left, f.Top, f.Right, f.Top + 3};
  FillRect(dc, &bar, GetSysColorBrush(COLOR_ACTIVECAPTION));
  FrameRect(dc, &bar, GetSysColorBrush(COLOR_WINDOWTEXT));
}

TRect captionButton(const NcGeometry& g, int index) {
  // index 0: close, 1: maximize, 2: minimize
  int bh = g.caption.Height() - 4, bw = bh + 2;
  // With a caption 18 high a button is 16 by 14. Close then spans Right - 18 to Right - 2, and
  // maximize spans Right - 36 to Right - 20, leaving a gap of 2 beside close.
  int right = g.caption.Right - 2 - index * bw - (index > 0 ? 2 : 0);
  return {right - bw, g.caption.Top + 2, right, g.caption.Top + 2 + bh};
}

// Built on first use and kept for the life of the program, so callers must not delete it. The
// pattern is monochrome: its two colours come from the text and background colours of the device
// context being filled.
HBRUSH ditherBrush() {
  static HBRUSH b = nullptr;
  if (!b) {
    static const WORD bits[8] = {0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555};
    HBITMAP bm = CreateBitmap(8, 8, 1, 1, bits);
    b = CreatePatternBrush(bm);
    DeleteObject(bm);
  }
  return b;
}

// Paints straight into the window's device context without waiting for a paint message, so the bar
// follows the pointer during tracking.
void redrawBar(HWND h, int bar) {
  if (!IsWindowVisible(h)) return;
  HDC dc = GetWindowDC(h);
  paintScrollBar(h, dc, bar);
  ReleaseDC(h, dc);
}

HWND notifyTarget(HWND h, int bar) { return bar == SB_CTL ? GetParent(h) : h; }

// A standard bar reports to its own window with a zero lParam; a bar control reports to its parent
// and passes its handle. The position is cut to 16 bits, so 70000 arrives as 4464, and handlers
// with larger ranges need GetScrollInfo with SIF_TRACKPOS.
void sendScroll(HWND h, int bar, WORD code, int pos) {
  UINT msg = (bar == SB_HORZ) ? WM_HSCROLL : WM_VSCROLL;
  // For a bar control the lowest style bit marks it as vertical.
  if (bar == SB_CTL) msg = (GetWindowLong(h, GWL_STYLE) & 1) ? WM_VSCROLL : WM_HSCROLL;
  SendMessage(notifyTarget(h, bar), msg, MAKEWPARAM(code, WORD(pos)), bar == SB_CTL ? LPARAM(h) : 0);
}

WORD codeOf(ScrollPart p) {
  switch (p) {
    case spLineUp: return SB_LINEUP;
    case spLineDown: return SB_LINEDOWN;
    case spPageUp: return SB_PAGEUP;
    case spPageDown: return SB_PAGEDOWN;
    default: return SB_ENDSCROLL;
  }
}

// Works from a copy, because the handlers called here may start or end tracking themselves or
// destroy the window.
void endTracking(bool notify) {
  Tracking t = gTrack;
  killInternalTimer(kRepeatTimer);
  // The drop is told while tracking still holds, so its handler reads the track position.
  if (notify && t.bar >= 0 && t.part == spThumb && IsWindow(t.h))
    sendScroll(t.h, t.bar, SB_THUMBPOSITION, sb(t.h, t.bar).track);
  // Reset before the closing messages, so their handlers see no tracking. The redraw below then
  // places the thumb at pos again: if the handler ignored the drop, the thumb jumps back to where
  // it was.
  gTrack = Tracking();
  if (!IsWindow(t.h)) return;
  if (t.bar >= 0) {
    if (notify) sendScroll(t.h, t.bar, SB_ENDSCROLL, 0);
    redrawBar(t.h, t.bar);
  } else if (notify) {
    SendMessage(t.h, WM_EXITSIZEMOVE, 0, 0);
  }
  // Released only if this window still holds the capture, as a handler may have given it to
  // another one.
  if (GetCapture() == t.h) ReleaseCapture();
}

// Repeats the press of an arrow or of the track while the button is held. The thumb is excluded,
// as it moves with the pointer and not with time.
void repeatStep() {
  if (!IsWindow(gTrack.h) || gTrack.bar < 0 || gTrack.part == spThumb) return;
  if (!gTrack.inside) return;
  TPoint p;
  GetCursorPos(&p);
  // Uses the pointer's present place, not the pressed one. Paging therefore stops once the thumb
  // arrives under the pointer, because the part there is now spThumb.
  if (scrollPartAt(gTrack.h, gTrack.bar, toWindow(gTrack.h, p)) != gTrack.part) return;
  sendScroll(gTrack.h, gTrack.bar, codeOf(gTrack.part), 0);
  redrawBar(gTrack.h, gTrack.bar);
  // The first repeat waits 400 ms after the press, later ones 50 ms.
  setInternalTimer(kRepeatTimer, 50, repeatStep);
}

}  // namespace

namespace winpriv {

// Cuts the window rectangle from the outside in: frame, caption, menu bar, edges, scroll bars;
// what is left is the client area. All results are relative to the window's top left corner. For
// 200 by 100 with a thick frame, caption and vertical bar, the caption is {4, 4, 196, 22}, the bar
// {180, 23, 196, 96} and the client {4, 23, 180, 96}.
NcGeometry ncGeometry(DWORD style, DWORD exStyle, int width, int height, bool hasParent, int menuHeight) {
  NcGeometry g;
  g.window = {0, 0, width, height};
  TRect r = g.window;
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so a plain nonzero test would take
  // any bordered window for one with a caption.
  bool caption = (style & WS_CAPTION) == WS_CAPTION;
  int b = 0;
  if (style & WS_THICKFRAME) {
    b = 4;
    g.thickFrame = true;
  } else if (caption || (style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
    b = 3;
  } else if (style & WS_BORDER) {
    b = 1;
  }
  g.border = b;
  InflateRect(&r, -b, -b);
  if (caption) {
    int ch = (exStyle & WS_EX_TOOLWINDOW) ? kSmCaption : kCaption;
    g.caption = {r.Left, r.Top, r.Right, r.Top + ch - 1};
    r.Top += ch;
  }
  if (menuHeight > 0 && !hasParent) {
    g.menuBar = {r.Left, r.Top, r.Right, std::min(r.Top + menuHeight, r.Bottom)};
    r.Top = g.menuBar.Bottom;
  }
  if (exStyle & WS_EX_CLIENTEDGE) InflateRect(&r, -2, -2);
  if (exStyle & WS_EX_STATICEDGE) InflateRect(&r, -1, -1);
  // In a very small window the insets can cross over; this turns a negative size into an empty
  // one.
  r.Right = std::max(r.Right, r.Left);
  r.Bottom = std::max(r.Bottom, r.Top);
  // A bar that doesn't fit in the remaining space gets no rectangle, although its style bit stays
  // set.
  bool v = (style & WS_VSCROLL) && r.Width() >= kBar;
  bool hz = (style & WS_HSCROLL) && r.Height() >= kBar;
  if (v) {
    g.vscroll = {r.Right - kBar, r.Top, r.Right, r.Bottom};
    r.Right -= kBar;
  }
  if (hz) {
    g.hscroll = {r.Left, r.Bottom - kBar, r.Right, r.Bottom};
    r.Bottom -= kBar;
    // With both bars, the vertical one gives up its lowest part and the corner between them
    // becomes the size box. r.Right was already reduced above, so the horizontal bar ends where
    // the vertical one starts.
    if (v) {
      g.vscroll.Bottom -= kBar;
      g.sizeBox = {r.Right, r.Bottom, r.Right + kBar, r.Bottom + kBar};
    }
  }
  g.client = r;
  return g;
}

void paintNonClient(HWND hwnd, HDC dc) {
  NcGeometry g;
  if (!dc || !geomOf(hwnd, g)) return;
  DWORD style = DWORD(GetWindowLong(hwnd, GWL_STYLE)), ex = DWORD(GetWindowLong(hwnd, GWL_EXSTYLE));
  TRect r = g.window;
  if (g.border >= 3) {
    TRect e = r;
    DrawEdge(dc, &e, EDGE_RAISED, BF_RECT);
    // DrawEdge covers the outer two pixels; this fills the rings that remain, one for a border of
    // 3 and two for a border of 4.
    for (int i = 2; i < g.border; ++i) {
      TRect f = r;
      InflateRect(&f, -i, -i);
      FrameRect(dc, &f, GetSysColorBrush(COLOR_BTNFACE));
    }
  } else if (g.border == 1) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
  }
  if (!IsRectEmpty(&g.caption)) {
    bool active = windowActive(hwnd);
    FillRect(dc, &g.caption, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    TRect line{g.caption.Left, g.caption.Bottom, g.caption.Right, g.caption.Bottom + 1};
    FillRect(dc, &line, GetSysColorBrush(COLOR_BTNFACE));
    int buttons = 0;
    if (style & WS_SYSMENU) {
      TRect c = captionButton(g, buttons++);
      DrawFrameControl(dc, &c, DFC_CAPTION, DFCS_CAPTIONCLOSE);
      // Either style brings both buttons, and the one whose style is missing is drawn inactive.
      // ncHitTest uses the same condition.
      if (style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX)) {
        TRect m = captionButton(g, buttons++);
        DrawFrameControl(dc, &m, DFC_CAPTION, ((style & WS_MAXIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX) |
                                                  ((style & WS_MAXIMIZEBOX) ? 0 : DFCS_INACTIVE));
        TRect n = captionButton(g, buttons++);
        OffsetRect(&n, 2, 0);
        DrawFrameControl(dc, &n, DFC_CAPTION, DFCS_CAPTIONMIN | ((style & WS_MINIMIZEBOX) ? 0 : DFCS_INACTIVE));
      }
    }
    TRect sys = sysMenuButton(g, style, ex);
    if (!IsRectEmpty(&sys)) paintSysMenuButton(hwnd, dc, sys);
    String title = windowTitleOf(hwnd);
    if (!title.empty()) {
      LOGFONT lf;
      // A negative height asks for the character height rather than the cell height.
      lf.lfHeight = (ex & WS_EX_TOOLWINDOW) ? -10 : -11;
      lf.lfWeight = FW_BOLD;
      std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "MS Sans Serif");
      HFONT f = CreateFontIndirect(&lf);
      HGDIOBJ of = SelectObject(dc, f);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
      TRect t = g.caption;
      t.Left = IsRectEmpty(&sys) ? t.Left + 4 : sys.Right + 3;
      // The last button drawn is the leftmost, so the title ends two pixels before it.
      if (buttons) t.Right = captionButton(g, buttons - 1).Left - 2;
      DrawText(dc, title.c_str(), int(title.size()), &t, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
      // The font has to leave the device context before it is deleted.
      SelectObject(dc, of);
      DeleteObject(f);
    }
  }
  // Rebuilds the rectangle that ncGeometry had before it applied the edges. The insets below must
  // stay in step with that function, or the edges are drawn over the client area or the scroll
  // bars.
  TRect inner = g.window;
  InflateRect(&inner, -g.border, -g.border);
  if (!IsRectEmpty(&g.caption)) inner.Top = g.caption.Bottom + 1;
  if (!IsRectEmpty(&g.menuBar)) {
    paintMenuBar(hwnd, dc, g.menuBar);
    inner.Top = g.menuBar.Bottom;
  }
  if (ex & WS_EX_CLIENTEDGE) {
    TRect e = inner;
    DrawEdge(dc, &e, EDGE_SUNKEN, BF_RECT);
    InflateRect(&inner, -2, -2);
  }
  if (ex & WS_EX_STATICEDGE) {
    TRect e = inner;
    DrawEdge(dc, &e, BDR_SUNKENOUTER, BF_RECT);
  }
  if (!IsRectEmpty(&g.vscroll)) paintScrollBar(hwnd, dc, SB_VERT);
  if (!IsRectEmpty(&g.hscroll)) paintScrollBar(hwnd, dc, SB_HORZ);
  if (!IsRectEmpty(&g.sizeBox)) {
    FillRect(dc, &g.sizeBox, GetSysColorBrush(COLOR_BTNFACE));
    // Only a sizable window that isn't a child shows the grip; otherwise the corner stays plain.
    if (g.thickFrame && !(style & WS_CHILD)) {
      TRect s = g.sizeBox;
      DrawFrameControl(dc, &s, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
    }
  }
}

// The single source for where the parts of a bar are, shared by painting, hit testing and
// dragging. Standard bars use window coordinates, bar controls their client coordinates. Early
// returns leave hasThumb false, with the fields filled so far still usable.
ScrollLayout scrollLayout(HWND hwnd, int bar) {
  ScrollLayout L;
  NcGeometry g;
  if (bar == SB_CTL) {
    GetClientRect(hwnd, &L.bar);
  } else {
    if (!geomOf(hwnd, g)) return L;
    L.bar = bar == SB_VERT ? g.vscroll : g.hscroll;
  }
  if (IsRectEmpty(&L.bar)) return L;
  bool vert = bar == SB_VERT || (bar == SB_CTL && (GetWindowLong(hwnd, GWL_STYLE) & 1));
  int len = vert ? L.bar.Height() : L.bar.Width();
  // A bar too short for two full arrows splits its length between them: a length of 20 gives 10
  // each and no track.
  int a = std::min(kBar, len / 2);
  if (vert) {
    L.arrowUp = {L.bar.Left, L.bar.Top, L.bar.Right, L.bar.Top + a};
    L.arrowDown = {L.bar.Left, L.bar.Bottom - a, L.bar.Right, L.bar.Bottom};
  } else {
    L.arrowUp = {L.bar.Left, L.bar.Top, L.bar.Left + a, L.bar.Bottom};
    L.arrowDown = {L.bar.Right - a, L.bar.Top, L.bar.Right, L.bar.Bottom};
  }
  L.trackStart = a;
  L.trackLen = len - 2 * a;
  const SbState& s = sb(hwnd, bar);
  int range = s.max - s.min + 1;
  bool enabled = (s.disabled & ESB_DISABLE_BOTH) != ESB_DISABLE_BOTH && range > 1 &&
                 (s.page == 0 || int(s.page) < range);
  if (!enabled || L.trackLen < kMinThumb) return L;
  // For a bar 200 long with range 0 to 100 and page 10, the track is 168 and the thumb MulDiv(168,
  // 10, 101) = 17. Position 50 of 91 steps gives MulDiv(151, 50, 91) = 83, so the thumb starts at
  // 16 + 83 = 99.
  L.thumbLen = s.page ? std::max(MulDiv(L.trackLen, int(s.page), range), kMinThumb) : kBar;
  if (L.thumbLen > L.trackLen) return L;
  int posRange = range - std::max<int>(int(s.page), 1);
  // During a drag the thumb follows the track position, because the program may leave pos alone
  // until the drop.
  bool tracking = gTrack.h == hwnd && gTrack.bar == bar && gTrack.part == spThumb;
  int pos = tracking ? s.track : s.pos;
  int offs = posRange > 0 ? MulDiv(L.trackLen - L.thumbLen, pos - s.min, posRange) : 0;
  offs = std::clamp(offs, 0, L.trackLen - L.thumbLen);
  L.hasThumb = true;
  int t0 = L.trackStart + offs;
  if (vert)
    L.thumb = {L.bar.Left, L.bar.Top + t0, L.bar.Right, L.bar.Top + t0 + L.thumbLen};
  else
    L.thumb = {L.bar.Left + t0, L.bar.Top, L.bar.Left + t0 + L.thumbLen, L.bar.Bottom};
  return L;
}

// Without a thumb the track answers spNone, so a press there does nothing; the arrows still
// answer.
ScrollPart scrollPartAt(HWND hwnd, int bar, TPoint p) {
  ScrollLayout L = scrollLayout(hwnd, bar);
  if (!PtInRect(&L.bar, p)) return spNone;
  if (PtInRect(&L.arrowUp, p)) return spLineUp;
  if (PtInRect(&L.arrowDown, p)) return spLineDown;
  if (!L.hasThumb) return spNone;
  if (PtInRect(&L.thumb, p)) return spThumb;
  // The arrows of a horizontal bar share top and bottom, so the first test recognizes a vertical
  // bar without reading the style.
  bool vert = L.arrowUp.Bottom < L.arrowDown.Top || L.bar.Width() <= L.bar.Height();
  if (vert) return p.Y < L.thumb.Top ? spPageUp : spPageDown;
  return p.X < L.thumb.Left ? spPageUp : spPageDown;
}

// Both outputs may be null, and they stay untouched on false, so callers must set defaults first.
bool scrollPressed(HWND hwnd, int bar, ScrollPart* part, bool* inside) {
  if (gTrack.h != hwnd || gTrack.bar != bar) return false;
  if (part) *part = gTrack.part;
  if (inside) *inside = gTrack.inside;
  return true;
}

void paintScrollBar(HWND hwnd, HDC dc, int bar) {
  ScrollLayout L = scrollLayout(hwnd, bar);
  if (IsRectEmpty(&L.bar)) return;
  const SbState& s = sb(hwnd, bar);
  bool vert = bar == SB_VERT || (bar == SB_CTL && (GetWindowLong(hwnd, GWL_STYLE) & 1));
  ScrollPart pressed = spNone;
  bool inside = false;
  scrollPressed(hwnd, bar, &pressed, &inside);
  int range = s.max - s.min + 1;
  // A disabled window greys both arrows too, although its range would allow scrolling.
  bool disabled = (s.disabled & ESB_DISABLE_BOTH) == ESB_DISABLE_BOTH || range <= 1 ||
                  (s.page && int(s.page) >= range) || !IsWindowEnabled(hwnd);
  UINT up = (vert ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) |
            ((disabled || (s.disabled & ESB_DISABLE_UP)) ? DFCS_INACTIVE : 0) |
            (pressed == spLineUp && inside ? DFCS_PUSHED | DFCS_FLAT : 0);
  UINT down = (vert ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) |
              ((disabled || (s.disabled & ESB_DISABLE_DOWN)) ? DFCS_INACTIVE : 0) |
              (pressed == spLineDown && inside ? DFCS_PUSHED | DFCS_FLAT : 0);
  TRect a = L.arrowUp, b = L.arrowDown;
  DrawFrameControl(dc, &a, DFC_SCROLL, up);
  DrawFrameControl(dc, &b, DFC_SCROLL, down);
  TRect track = L.bar;
  if (vert) {
    track.Top = L.arrowUp.Bottom;
    track.Bottom = L.arrowDown.Top;
  } else {
    track.Left = L.arrowUp.Right;
    track.Right = L.arrowDown.Left;
  }
  if (IsRectEmpty(&track)) return;
  // The dither brush takes its colours from the device context. The old ones are put back right
  // after the fill, as the caller goes on using dc.
  COLORREF ot = SetTextColor(dc, GetSysColor(COLOR_BTNFACE));
  COLORREF ob = SetBkColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
  FillRect(dc, &track, ditherBrush());
  SetTextColor(dc, ot);
  SetBkColor(dc, ob);
  if (!L.hasThumb) return;
  // Inverts the pressed side of the track, from the arrow to the thumb. It comes before the thumb
  // is painted and after the track, which would otherwise cover it.
  if ((pressed == spPageUp || pressed == spPageDown) && inside) {
    TRect pr = track;
    if (vert) {
      if (pressed == spPageUp) pr.Bottom = L.thumb.Top;
      else pr.Top = L.thumb.Bottom;
    } else {
      if (pressed == spPageUp) pr.Right = L.thumb.Left;
      else pr.Left = L.thumb.Right;
    }
    InvertRect(dc, &pr);
  }
  TRect t = L.thumb;
  FillRect(dc, &t, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(dc, &t, EDGE_RAISED, BF_RECT);
}

// Takes screen coordinates. What falls in no named area, such as the caption's separator line, a
// client edge or a thin border, answers HTBORDER.
LRESULT ncHitTest(HWND hwnd, TPoint screenPt) {
  NcGeometry g;
  if (!geomOf(hwnd, g)) return HTNOWHERE;
  TPoint p = toWindow(hwnd, screenPt);
  if (!PtInRect(&g.window, p)) return HTNOWHERE;
  if (PtInRect(&g.client, p)) return HTCLIENT;
  if (PtInRect(&g.vscroll, p)) return HTVSCROLL;
  if (PtInRect(&g.hscroll, p)) return HTHSCROLL;
  if (PtInRect(&g.sizeBox, p)) return HTGROWBOX;
  if (PtInRect(&g.menuBar, p)) return HTMENU;
  DWORD style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
  if (PtInRect(&g.caption, p)) {
    TRect sys = sysMenuButton(g, style, DWORD(GetWindowLong(hwnd, GWL_EXSTYLE)));
    if (PtInRect(&sys, p)) return HTSYSMENU;
    if (style & WS_SYSMENU) {
      TRect c = captionButton(g, 0);
      if (PtInRect(&c, p)) return HTCLOSE;
      if (style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX)) {
        TRect m = captionButton(g, 1), n = captionButton(g, 2);
        OffsetRect(&n, 2, 0);
        if (PtInRect(&m, p)) return HTMAXBUTTON;
        if (PtInRect(&n, p)) return HTMINBUTTON;
      }
    }
    return HTCAPTION;
  }
  int w = g.window.Right, h = g.window.Bottom, b = g.border;
  bool inFrame = p.X < b || p.Y < b || p.X >= w - b || p.Y >= h - b;
  // A maximized window offers no sizing edges, so its frame answers HTBORDER.
  if (g.thickFrame && inFrame && !(style & WS_MAXIMIZE)) {
    // The corners reach 16 pixels along each edge, well beyond the frame's thickness. At x 2 a
    // point at y 10 gives HTTOPLEFT, while one at y 40 in a tall window gives HTLEFT.
    const int corner = kBar;
    bool left = p.X < corner, right = p.X >= w - corner, top = p.Y < corner, bottom = p.Y >= h - corner;
    if (p.X < b) return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
    if (p.X >= w - b) return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
    if (p.Y < b) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
    return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
  }
  return HTBORDER;
}

void ncButtonDown(HWND hwnd, LRESULT hit, TPoint screenPt) {
  // Only one tracking can exist, so an earlier one is ended with its messages before the new press
  // is handled.
  if (gTrack.h) endTracking(true);
  switch (hit) {
    case HTVSCROLL:
    case HTHSCROLL: {
      int bar = hit == HTVSCROLL ? SB_VERT : SB_HORZ;
      TPoint p = toWindow(hwnd, screenPt);
      ScrollPart part = scrollPartAt(hwnd, bar, p);
      if (part == spNone || !IsWindowEnabled(hwnd)) return;
      if (part == spLineUp && (sb(hwnd, bar).disabled & ESB_DISABLE_UP)) return;
      if (part == spLineDown && (sb(hwnd, bar).disabled & ESB_DISABLE_DOWN)) return;
      // ncTrackInput drops the tracking as soon as the capture is elsewhere, so it must be taken
      // before input is followed.
      SetCapture(hwnd);
      gTrack.h = hwnd;
      gTrack.bar = bar;
      gTrack.part = part;
      gTrack.inside = true;
      SbState& s = sb(hwnd, bar);
      // Must precede the layout below, which already places the thumb by track. It also makes a
      // click without movement report the present position on release.
      s.track = s.pos;
      if (part == spThumb) {
        ScrollLayout L = scrollLayout(hwnd, bar);
        gTrack.thumbGrab = bar == SB_VERT ? p.Y - L.thumb.Top : p.X - L.thumb.Left;
        redrawBar(hwnd, bar);
      } else {
        sendScroll(hwnd, bar, codeOf(part), 0);
        // The handler may have ended the tracking or destroyed the window; the repeat must not
        // start then.
        if (gTrack.h == hwnd) {
          redrawBar(hwnd, bar);
          setInternalTimer(kRepeatTimer, 400, repeatStep);
        }
      }
      return;
    }
    case HTCAPTION:
    case HTLEFT: case HTRIGHT: case HTTOP: case HTBOTTOM:
    case HTTOPLEFT: case HTTOPRIGHT: case HTBOTTOMLEFT: case HTBOTTOMRIGHT:
    case HTGROWBOX: {
      DWORD style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
      if (hit != HTCAPTION && !(style & WS_THICKFRAME)) return;
      if (style & WS_MAXIMIZE) return;
      TRect r;
      GetWindowRect(hwnd, &r);
      // SetWindowPos expects parent coordinates for a child, so the starting rectangle is
      // converted once here.
      if (HWND parent = (style & WS_CHILD) ? GetParent(hwnd) : nullptr) MapWindowPoints(nullptr, parent, reinterpret_cast<TPoint*>(&r), 2);
      SendMessage(hwnd, WM_ENTERSIZEMOVE, 0, 0);
      SetCapture(hwnd);
      gTrack.h = hwnd;
      gTrack.bar = -1;
      // The size box acts as the lower right corner, so ncTrackInput needs no case of its own for
      // it.
      gTrack.hit = hit == HTGROWBOX ? HTBOTTOMRIGHT : hit;
      gTrack.start = screenPt;
      gTrack.startRect = r;
      return;
    }
    case HTMENU: menuBarButtonDown(hwnd, screenPt); return;
    case HTSYSMENU: {
      NcGeometry g;
      if (!geomOf(hwnd, g)) return;
      TRect sys = sysMenuButton(g, DWORD(GetWindowLong(hwnd, GWL_STYLE)), DWORD(GetWindowLong(hwnd, GWL_EXSTYLE)));
      TRect wr;
      GetWindowRect(hwnd, &wr);
      showSystemMenu(hwnd, {wr.Left + sys.Left, wr.Top + g.caption.Bottom + 1}, false);
      return;
    }
    // The caption buttons go through WM_SYSCOMMAND, so the window can handle or refuse the command
    // itself.
    case HTCLOSE: SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); return;
    case HTMINBUTTON: SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0); return;
    case HTMAXBUTTON:
      SendMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, 0);
      return;
  }
}

// Returns true when the input belonged to a tracking and must not be handled further. That holds
// for every kind of input passed in while tracking runs, not just moves and releases.
bool ncTrackInput(UINT kind, TPoint pt) {
  if (!gTrack.h) return false;
  // When the window is gone or has lost the capture, the tracking is dropped without a drop or end
  // message.
  if (!IsWindow(gTrack.h) || GetCapture() != gTrack.h) {
    gTrack = Tracking();
    killInternalTimer(kRepeatTimer);
    return false;
  }
  HWND h = gTrack.h;
  bool up = kind == WM_LBUTTONUP;
  if (gTrack.bar >= 0) {
    int bar = gTrack.bar;
    TPoint p = toWindow(h, pt);
    if (gTrack.part == spThumb) {
      if (kind == WM_MOUSEMOVE) {
        ScrollLayout L = scrollLayout(h, bar);
        SbState& s = sb(h, bar);
        // Distance of the thumb from the start of the track. Subtracting the grab offset keeps the
        // thumb under the same point of the pointer.
        int along = (bar == SB_VERT ? p.Y - L.bar.Top : p.X - L.bar.Left) - L.trackStart - gTrack.thumbGrab;
        int span = L.trackLen - L.thumbLen;
        int posRange = (s.max - s.min + 1) - std::max<int>(int(s.page), 1);
        // The reverse of the calculation in scrollLayout. With a span of 151 and 91 steps, a
        // distance of 83 gives MulDiv(83, 91, 151) = 50. Without room to move, the position is the
        // minimum.
        int np = span > 0 ? s.min + MulDiv(std::clamp(along, 0, span), posRange, span) : s.min;
        if (np != s.track) {
          // Stored before the message, so a handler that asks for SIF_TRACKPOS gets the new value.
          s.track = np;
          sendScroll(h, bar, SB_THUMBTRACK, np);
          redrawBar(h, bar);
        }
      }
    } else if (kind == WM_MOUSEMOVE) {
      bool in = scrollPartAt(h, bar, p) == gTrack.part;
      if (in != gTrack.inside) {
        gTrack.inside = in;
        redrawBar(h, bar);
      }
    }
    if (up) endTracking(true);
    return true;
  }
  if (kind == WM_MOUSEMOVE) {
    // Measured from the start of the drag, not from the last move. Rounding and limits don't add
    // up, and an edge held at the minimum size picks up the pointer again when it returns.
    int dx = pt.X - gTrack.start.X, dy = pt.Y - gTrack.start.Y;
    TRect r = gTrack.startRect;
    LRESULT hit = gTrack.hit;
    if (hit == HTCAPTION) {
      OffsetRect(&r, dx, dy);
    } else {
      int minW = GetSystemMetrics(SM_CXMINTRACK), minH = GetSystemMetrics(SM_CYMINTRACK);
      // The edge opposite the dragged one stays fixed. With Left 50, Right 300 and a minimum width
      // of 100, a move of 200 stops Left at 200 rather than 250.
      if (hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT) r.Left = std::min(r.Left + dx, r.Right - minW);
      if (hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT) r.Right = std::max(r.Right + dx, r.Left + minW);
      if (hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT) r.Top = std::min(r.Top + dy, r.Bottom - minH);
      if (hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT) r.Bottom = std::max(r.Bottom + dy, r.Top + minH);
    }
    SetWindowPos(h, nullptr, r.Left, r.Top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (up) endTracking(true);
  return true;
}

void ncStartMoveSize(HWND hwnd, bool size) {
  DWORD style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
  if ((style & WS_MAXIMIZE) || (size && !(style & WS_THICKFRAME))) return;
  NcGeometry g;
  if (!geomOf(hwnd, g)) return;
  // The pointer goes to what it takes (the caption, the lower right corner) and the
  // window follows it until a click.
  TRect wr;
  GetWindowRect(hwnd, &wr);
  // Right and Bottom lie just outside the window, so its last pixel is one less.
  TPoint at = size ? TPoint{wr.Right - 1, wr.Bottom - 1}
                   : TPoint{wr.Left + (g.caption.Left + g.caption.Right) / 2, wr.Top + (g.caption.Top + g.caption.Bottom) / 2};
  SetCursorPos(at.X, at.Y);
  // The place given to the pointer is also the start of the drag, so the window doesn't jump on
  // the first move.
  ncButtonDown(hwnd, size ? HTBOTTOMRIGHT : HTCAPTION, at);
}

void ncCancelTracking(HWND hwnd) {
  if (gTrack.h == hwnd) endTracking(true);
}

// Clears what this file holds for a window that goes away. Tracking is reset directly rather than
// through endTracking, so no message reaches the window.
void scrollWindowGone(HWND hwnd) {
  if (gTrack.h == hwnd) {
    gTrack = Tracking();
    killInternalTimer(kRepeatTimer);
  }
  for (auto it = gSb.begin(); it != gSb.end();)
    it = it->first.first == hwnd ? gSb.erase(it) : std::next(it);
}

}  // namespace winpriv

// ================================================================ scroll bar functions

namespace {
DWORD styleBit(int bar) { return bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL; }

// Shows or hides a standard bar: the style bit follows and the frame is recomputed.
void showBar(HWND h, int bar, bool show) {
  DWORD style = DWORD(GetWindowLong(h, GWL_STYLE));
  if (bool(style & styleBit(bar)) == show) return;
  // The style must change first, because the frame is computed from it.
  setStyleBits(h, styleBit(bar), show);
  SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The order matters: the range limits the page, and both limit the position. With range 0 to 100
// and page 10 the highest position is 91, so 95 becomes 91; with page 0 it is 100. A page as large
// as the range leaves only the minimum.
void clampState(SbState& s) {
  if (s.max < s.min) s.max = s.min;
  UINT range = UINT(s.max - s.min + 1);
  if (s.page > range) s.page = range;
  int maxPos = s.max - std::max<int>(int(s.page), 1) + 1;
  s.pos = std::clamp(s.pos, s.min, std::max(s.min, maxPos));
}
}  // namespace

// Fields outside the mask keep their values. Returns the position after clamping, which may differ
// from the one asked for.
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* si, BOOL redraw) {
  if (!IsWindow(hwnd) || !si || bar < SB_HORZ || bar > SB_CTL) return 0;
  SbState& s = sb(hwnd, bar);
  if (si->fMask & SIF_RANGE) {
    s.min = si->nMin;
    s.max = si->nMax;
  }
  if (si->fMask & SIF_PAGE) s.page = si->nPage;
  if (si->fMask & SIF_POS) s.pos = si->nPos;
  clampState(s);
  // Taken now, since the frame change below can run window code that scrolls again.
  int pos = s.pos;
  if (bar != SB_CTL && (si->fMask & (SIF_RANGE | SIF_PAGE))) {
    // A page equal to the whole range needs no bar: for 0 to 99, page 100 hides it and page 99
    // shows it. With SIF_DISABLENOSCROLL the bar stays, disabled.
    bool needed = s.page == 0 ? s.max > s.min : int(s.page) <= s.max - s.min;
    bool keep = si->fMask & SIF_DISABLENOSCROLL;
    if (needed) s.disabled = 0;
    else if (keep) s.disabled = ESB_DISABLE_BOTH;
    DWORD style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
    bool want = needed || keep;
    // Showing or hiding the bar rebuilds the frame, so the separate redraw is skipped.
    if (bool(style & styleBit(bar)) != want) {
      showBar(hwnd, bar, want);
      return pos;
    }
  }
  if (redraw) redrawBar(hwnd, bar);
  return pos;
}

// A bar never set before reports the defaults, 0 to 100. Outside a thumb drag the track position
// equals the position.
BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* si) {
  if (!IsWindow(hwnd) || !si) return false;
  const SbState& s = sb(hwnd, bar);
  if (si->fMask & SIF_RANGE) {
    si->nMin = s.min;
    si->nMax = s.max;
  }
  if (si->fMask & SIF_PAGE) si->nPage = s.page;
  if (si->fMask & SIF_POS) si->nPos = s.pos;
  if (si->fMask & SIF_TRACKPOS) si->nTrackPos = (gTrack.h == hwnd && gTrack.bar == bar && gTrack.part == spThumb) ? s.track : s.pos;
  return true;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  int old = GetScrollPos(hwnd, bar);
  SCROLLINFO si;
  si.fMask = SIF_POS;
  si.nPos = pos;
  SetScrollInfo(hwnd, bar, &si, redraw);
  return old;
}

int GetScrollPos(HWND hwnd, int bar) {
  SCROLLINFO si;
  si.fMask = SIF_POS;
  return GetScrollInfo(hwnd, bar, &si) ? si.nPos : 0;
}

// Goes through SetScrollInfo, so an empty range hides a standard bar, and a maximum below the
// minimum is raised to it.
BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  si.nMin = minPos;
  si.nMax = maxPos;
  SetScrollInfo(hwnd, bar, &si, redraw);
  return IsWindow(hwnd);
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  if (!GetScrollInfo(hwnd, bar, &si)) return false;
  if (minPos) *minPos = si.nMin;
  if (maxPos) *maxPos = si.nMax;
  return true;
}

// Range, page and position are kept while a bar is hidden. SB_CTL shows or hides the control's own
// window, without activating it.
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  if (!IsWindow(hwnd)) return false;
  if (bar == SB_BOTH) {
    showBar(hwnd, SB_HORZ, show);
    showBar(hwnd, SB_VERT, show);
  } else if (bar == SB_CTL) {
    ShowWindow(hwnd, show ? SW_SHOWNA : SW_HIDE);
  } else {
    showBar(hwnd, bar, show);
  }
  return true;
}

// Replaces the disable bits, so 0 enables both arrows again. Disabling one arrow keeps the thumb;
// only ESB_DISABLE_BOTH removes it.
BOOL EnableScrollBar(HWND hwnd, int bar, UINT arrows) {
  if (!IsWindow(hwnd)) return false;
  for (int b : {SB_HORZ, SB_VERT, SB_CTL}) {
    // SB_BOTH stands for the two standard bars and leaves the control's state alone.
    if (bar != b && !(bar == SB_BOTH && b != SB_CTL)) continue;
    sb(hwnd, b).disabled = arrows;
    redrawBar(hwnd, b);
  }
  return true;
}
