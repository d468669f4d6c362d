/*
 * Implements the Win32 menu calls in software: an HMENU is the address of a heap Menu, accepted
 * only while that address is in a registry of live menus. Pop-ups are drawn in their own windows,
 * the bar in a window's non-client area. Opening a menu puts a Tracker on the stack, publishes it
 * through gTracker and runs a nested message loop that turns mouse and key input into selecting,
 * opening and choosing. The owner is told by synchronous messages and may change or destroy menus
 * meanwhile, so handles are looked up again afterwards. A command goes out after the loop has
 * closed its windows.
 */
#include "platform/WinMenus.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <set>
#include <vector>

#include "platform/WinGdi.h"
#include "platform/WinPrivate.h"

namespace {

// One entry of a menu. The text holds the label and, after a tab, the shortcut; labelOf and
// shortcutOf split it.
struct Item {
  UINT flags = 0;  // MF_* type and state bits
  UINT_PTR id = 0;
  HMENU sub = nullptr;
  String text;
  ULONG_PTR data = 0;  // owner-drawn items
  // Owner-drawn size, asked once until the item changes.
  bool measured = false;
  // Filled in by measure() and valid only while measured is true.
  int ownerW = 0, ownerH = 0;
};

struct Menu {
  bool bar = false;
  std::vector<Item> items;
};

// The registry of live menus. Being a function-local static, it is built on first use, so menus
// can be created during static initialisation elsewhere.
std::set<Menu*>& menus() {
  static std::set<Menu*> s;
  return s;
}

// The address is compared with the registry before anything is read through it, so a null or
// destroyed handle gives nullptr instead of a bad read.
Menu* menuOf(HMENU h) {
  auto* m = static_cast<Menu*>(h);
  return menus().count(m) ? m : nullptr;
}

// The bits that count as an item's state; applyInfo replaces them as a group and GetMenuItemInfo
// reports them as fState.
constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;

// Finds an item by position or by command (searching sub-menus too).
bool findItem(Menu* m, UINT item, UINT flags, Menu** owner, int* index) {
  // Callers pass the result of menuOf straight in, so a dead handle ends here. owner and index are
  // written only on success.
  if (!m) return false;
  // A position counts within this menu alone; sub-menus are not searched.
  if (flags & MF_BYPOSITION) {
    if (item >= m->items.size()) return false;
    *owner = m;
    *index = int(item);
    return true;
  }
  // The menu's own items are tried before any sub-menu, so when a command occurs twice the outer
  // one wins, and within one menu the first. makeItem stores a sub-menu's handle as both id and
  // sub, which is how an item without its own command is recognised.
  for (size_t i = 0; i < m->items.size(); ++i) {
    Item& it = m->items[i];
    // A sub-menu item answers to its command only when it was given one.
    if (it.id == item && (!(it.flags & MF_POPUP) || it.id != UINT_PTR(it.sub))) {
      *owner = m;
      *index = int(i);
      return true;
    }
  }
  for (auto& it : m->items)
    if ((it.flags & MF_POPUP) && findItem(menuOf(it.sub), item, flags, owner, index)) return true;
  return false;
}

// Taking the menu out of the registry before going down into its sub-menus means each is deleted
// once, even if two items share a sub-menu or menus refer to each other in a circle.
void destroyMenu(Menu* m) {
  if (!m || !menus().erase(m)) return;
  for (auto& it : m->items)
    if (it.flags & MF_POPUP) destroyMenu(menuOf(it.sub));
  delete m;
}

// The id argument is a command or, with MF_POPUP, the sub-menu's handle; text is a string or, with
// MF_OWNERDRAW, a plain value.
Item makeItem(UINT flags, UINT_PTR id, LPCSTR text) {
  Item it;
  // These two bits describe the call, not the item, and would otherwise be reported back by
  // GetMenuState.
  it.flags = flags & ~(MF_BYPOSITION | MF_CHANGE);
  if (flags & MF_POPUP) {
    it.sub = HMENU(id);
    it.id = id;
  } else {
    it.id = id;
  }
  // For an owner-drawn item the pointer need not point to characters, so it is kept as a number
  // and handed back to the owner as itemData.
  if (flags & MF_OWNERDRAW)
    it.data = ULONG_PTR(text);
  else if (!(flags & MF_SEPARATOR) && text)
    it.text = text;
  return it;
}

// ---- look ----

constexpr int kBorder = 3;     // raised edge and one pixel of menu colour
// Also the height offered to the owner in measure(), which stands if the owner leaves it alone.
constexpr int kItemH = 17;     // a text item of a pop-up
constexpr int kSepH = 9;       // a separator
constexpr int kCheckW = 18;    // the column for the check mark left of the text
constexpr int kArrowW = 16;    // the column for a sub-menu's arrow
constexpr int kBarPad = 6;     // either side of a bar item's text

// The caller owns the font and must delete it, after selecting another one into the DC.
HFONT menuFont(bool bold) {
  LOGFONT lf;
  // A negative height asks for a character height; a positive one would mean the cell height.
  lf.lfHeight = -11;
  lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "MS Sans Serif");
  return CreateFontIndirect(&lf);
}

// "&Close\tAlt+F4" gives "&Close" here and "Alt+F4" from shortcutOf. Without a tab the whole text
// is the label and the shortcut is empty.
String labelOf(const Item& it) {
  auto tab = it.text.find('\t');
  return tab == String::npos ? it.text : it.text.substr(0, tab);
}
String shortcutOf(const Item& it) {
  auto tab = it.text.find('\t');
  return tab == String::npos ? String() : it.text.substr(tab + 1);
}

// Measures in the weight the item is painted with, since bold text is wider. An empty string gives
// 0, which layoutLevel reads as no shortcut.
int textWidth(HDC dc, const String& s, bool bold) {
  if (s.empty()) return 0;
  HFONT f = menuFont(bold);
  HGDIOBJ old = SelectObject(dc, f);
  TRect r{0, 0, 0, 0};
  DrawText(dc, s.c_str(), int(s.size()), &r, DT_CALCRECT | DT_SINGLELINE);
  // The old font goes back first, because a font still selected into a DC must not be deleted.
  SelectObject(dc, old);
  DeleteObject(f);
  return r.Width();
}

// The accelerator character of an item's label ("&F" -> 'f'), or 0.
char accelOf(const String& label) {
  // Stops one short of the end, as a final '&' has no character after it.
  for (size_t i = 0; i + 1 < label.size(); ++i)
    if (label[i] == '&') {
      if (label[i + 1] != '&') return char(std::tolower(static_cast<unsigned char>(label[i + 1])));
      // "&&" stands for a literal ampersand, so both are skipped: "A&&B&C" gives 'c', not 'b'.
      ++i;
    }
  return 0;
}

// Greyed items count as selectable: they can be highlighted, while choose() and openSub() refuse
// them.
bool selectable(const Item& it) { return !(it.flags & MF_SEPARATOR); }
bool enabled(const Item& it) { return !(it.flags & (MF_GRAYED | MF_DISABLED)); }

// ---- tracking ----

struct Level {
  // Same object as handle. Check handle with menuOf before using this pointer once the owner has
  // been sent a message.
  Menu* menu = nullptr;
  HMENU handle = nullptr;
  HWND wnd = nullptr;
  // Index of the highlighted item, or -1 for none.
  int sel = -1;
  // One per item, in item order. A count that differs from the menu's tells intact() that items
  // were added or removed.
  std::vector<TRect> rects;  // items in the window's client coordinates
  // Widths of the widest label and the widest shortcut; paintItem places the shortcut column with
  // shortW.
  int textW = 0, shortW = 0;
};

// State of one menu session. levels[0] is the outermost pop-up and each later level is the
// sub-menu opened from the one before; with a bar, levels may be empty while a bar item is merely
// highlighted. barLayout also makes a short-lived one just to pass an owner to measure().
struct Tracker {
  HWND owner = nullptr;
  UINT flags = 0;
  // False with TPM_NONOTIFY. Measuring and drawing messages for owner-drawn items are sent
  // regardless.
  bool notify = true;
  // The bar being tracked (null: a pop-up of TrackPopupMenu).
  HWND barWnd = nullptr;
  Menu* bar = nullptr;
  int barSel = -1;
  std::vector<Level> levels;
  // The window given the mouse capture by run(); if another window takes it, the menu closes.
  HWND capture = nullptr;
  // Ends the loop in run(). With chosen false it means the menu was cancelled.
  bool done = false;
  bool chosen = false;
  UINT_PTR command = 0;
  bool armed = false;  // the mouse moved or pressed inside since opening
  TPoint openedAt;
};

// Non-null while a menu runs, and then trackBar and TrackPopupMenu refuse to start another. It
// points to an object on the stack, so only TrackerScope should set it.
Tracker* gTracker = nullptr;

// SendMessage returns after the owner has handled the message, and the handler may destroy menus
// or end tracking. Callers must look handles up again before relying on them.
void notifyOwner(Tracker& t, UINT msg, WPARAM wp, LPARAM lp) {
  if (t.notify && IsWindow(t.owner)) SendMessage(t.owner, msg, wp, lp);
}

// Asks the owner for an owner-drawn item's size.
void measure(Tracker& t, Item& it) {
  // The bar is laid out on each paint and hit test; without this the owner would be asked every
  // time.
  if (it.measured) return;
  MEASUREITEMSTRUCT mi;
  mi.CtlType = ODT_MENU;
  mi.itemID = UINT(it.id);
  mi.itemData = it.data;
  mi.itemHeight = kItemH;
  if (IsWindow(t.owner)) SendMessage(t.owner, WM_MEASUREITEM, 0, LPARAM(&mi));
  it.ownerW = int(mi.itemWidth);
  it.ownerH = int(mi.itemHeight);
  it.measured = true;
}

// Works in two passes: the widest parts are found first, because every row gets the same width,
// then the rows are stacked.
void layoutLevel(Tracker& t, Level& L) {
  HDC dc = GetDC(nullptr);
  L.textW = 0;
  L.shortW = 0;
  int ownerW = 0;
  for (auto& it : L.menu->items) {
    if (it.flags & MF_OWNERDRAW) {
      measure(t, it);
      ownerW = std::max(ownerW, it.ownerW);
    } else if (!(it.flags & MF_SEPARATOR)) {
      L.textW = std::max(L.textW, textWidth(dc, labelOf(it), it.flags & MF_DEFAULT));
      L.shortW = std::max(L.shortW, textWidth(dc, shortcutOf(it), it.flags & MF_DEFAULT));
    }
  }
  ReleaseDC(nullptr, dc);
  // With a label of 60 and a shortcut of 40 this is 18 + 60 + 16 + 40 + 16 = 150; without
  // shortcuts it is 94. A wider owner-drawn item sets the width instead.
  int inner = std::max(ownerW, kCheckW + L.textW + (L.shortW ? 16 + L.shortW : 0) + kArrowW);
  L.rects.clear();
  int y = kBorder;
  for (auto& it : L.menu->items) {
    // Rows touch each other: a text item first takes y 3 to 20, a separator after it 20 to 29.
    int h = (it.flags & MF_OWNERDRAW) ? it.ownerH : (it.flags & MF_SEPARATOR) ? kSepH : kItemH;
    L.rects.push_back({kBorder, y, kBorder + inner, y + h});
    y += h;
  }
}

// The last row's Bottom already includes the top border, so just the lower one is added: two text
// items end at 37 and give a height of 40. An empty menu still gets a small box, 46 by 10.
TSize levelSize(const Level& L) {
  int w = 2 * kBorder + (L.rects.empty() ? 40 : L.rects.front().Width());
  int h = (L.rects.empty() ? kBorder + 4 : L.rects.back().Bottom) + kBorder;
  return {w, h};
}

// A check mark, bullet or arrow of 13 x 13 at (x, y) in colour c: the frame
// control draws it in black on white, and its black pixels are laid on dc.
void drawMark(HDC dc, int x0, int y0, UINT type, COLORREF c) {
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bmp = CreateCompatibleBitmap(dc, 13, 13);
  HGDIOBJ ob = SelectObject(mem, bmp);
  TRect m{0, 0, 13, 13};
  // The white ground must come first, as the loop below takes every black pixel for part of the
  // mark.
  winpriv::fillRectColor(mem, m, RGB(255, 255, 255));
  SetTextColor(mem, RGB(0, 0, 0));
  DrawFrameControl(mem, &m, DFC_MENU, type);
  // Copying only the black pixels leaves the item's background, highlighted or not, showing around
  // the mark.
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 13; ++x)
      if ((GetPixel(mem, x, y) & 0xFFFFFF) == 0) SetPixel(dc, x0 + x, y0 + y, c);
  SelectObject(mem, ob);
  DeleteObject(bmp);
  DeleteDC(mem);
}

// Paints one row including its background, so select() can call it for a single item. i must be a
// valid index into both the items and the rects.
void paintItem(Tracker& t, Level& L, HDC dc, int i) {
  Item& it = L.menu->items[size_t(i)];
  TRect r = L.rects[size_t(i)];
  bool sel = i == L.sel;
  if (it.flags & MF_OWNERDRAW) {
    DRAWITEMSTRUCT di;
    di.CtlType = ODT_MENU;
    di.itemID = UINT(it.id);
    di.itemAction = ODA_DRAWENTIRE;
    di.itemState = (sel ? ODS_SELECTED : 0) | ((it.flags & MF_GRAYED) ? ODS_GRAYED : 0) |
                   ((it.flags & MF_DISABLED) ? ODS_DISABLED : 0) | ((it.flags & MF_CHECKED) ? ODS_CHECKED : 0) |
                   ((it.flags & MF_DEFAULT) ? ODS_DEFAULT : 0);
    // For a menu item the hwndItem field carries the menu's handle, not a window.
    di.hwndItem = HWND(L.handle);
    di.hDC = dc;
    di.rcItem = r;
    di.itemData = it.data;
    FillRect(dc, &r, GetSysColorBrush(sel ? COLOR_HIGHLIGHT : COLOR_MENU));
    if (IsWindow(t.owner)) {
      // The owner may leave its own font, colours or clipping in the DC; restoring keeps them from
      // affecting the rows painted next.
      int saved = SaveDC(dc);
      SendMessage(t.owner, WM_DRAWITEM, 0, LPARAM(&di));
      RestoreDC(dc, saved);
    }
    return;
  }
  if (it.flags & MF_SEPARATOR) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_MENU));
    // A two-pixel strip around the middle: a row 9 high gives offsets 3 to 5 from its top.
    TRect e{r.Left, r.Top + r.Height() / 2 - 1, r.Right, r.Top + r.Height() / 2 + 1};
    DrawEdge(dc, &e, EDGE_ETCHED, BF_TOP);
    return;
  }
  bool on = enabled(it);
  FillRect(dc, &r, GetSysColorBrush(sel ? COLOR_HIGHLIGHT : COLOR_MENU));
  COLORREF fg = GetSysColor(sel ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
  if (it.flags & MF_CHECKED) {
    // Centred vertically: a row of 17 leaves 4 pixels over, so the mark starts 2 below the top.
    drawMark(dc, r.Left + 2, r.Top + (r.Height() - 13) / 2,
             (it.flags & MFT_RADIOCHECK) ? DFCS_MENUBULLET : DFCS_MENUCHECK, on ? fg : GetSysColor(COLOR_GRAYTEXT));
  }
  HFONT f = menuFont(it.flags & MF_DEFAULT);
  HGDIOBJ of = SelectObject(dc, f);
  SetBkMode(dc, TRANSPARENT);
  String label = labelOf(it), sc = shortcutOf(it);
  // Draws label and shortcut shifted by dx both right and down, so the disabled look can be built
  // from two passes.
  auto text = [&](int dx, COLORREF c) {
    SetTextColor(dc, c);
    TRect tr{r.Left + kCheckW + dx, r.Top + dx, r.Right - kArrowW + dx, r.Bottom + dx};
    DrawText(dc, label.c_str(), int(label.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    if (!sc.empty()) {
      // The column starts shortW left of the arrow column, so all shortcuts of a menu share one
      // left edge. DT_NOPREFIX keeps an '&' in a shortcut literal.
      TRect sr{r.Right - kArrowW - L.shortW + dx, r.Top + dx, r.Right - kArrowW + dx, r.Bottom + dx};
      DrawText(dc, sc.c_str(), int(sc.size()), &sr, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    }
  };
  if (on) {
    text(0, fg);
  } else if (sel) {
    text(0, GetSysColor(COLOR_GRAYTEXT));
  } else {
    // Disabled text looks engraved: a light copy one pixel down and right, then the dark one over
    // it. The order matters, as the light copy would otherwise cover the dark text.
    text(1, GetSysColor(COLOR_BTNHIGHLIGHT));
    text(0, GetSysColor(COLOR_BTNSHADOW));
  }
  SelectObject(dc, of);
  DeleteObject(f);
  if (it.flags & MF_POPUP) {
    drawMark(dc, r.Right - 13, r.Top + (r.Height() - 13) / 2, DFCS_MENUARROW, on ? fg : GetSysColor(COLOR_GRAYTEXT));
  }
}

// Gives null for a window that is not in the running tracker's list, and then nothing is painted.
// The pointer is good only until levels are added or removed.
Level* levelOfWindow(HWND h) {
  if (!gTracker) return nullptr;
  for (auto& L : gTracker->levels)
    if (L.wnd == h) return &L;
  return nullptr;
}

void paintLevel(HWND h, HDC dc) {
  Level* L = levelOfWindow(h);
  if (!L) return;
  TRect r;
  GetClientRect(h, &r);
  // The rows do not reach the border, so the whole client area is filled before they are drawn.
  FillRect(dc, &r, GetSysColorBrush(COLOR_MENU));
  TRect e = r;
  DrawEdge(dc, &e, EDGE_RAISED, BF_RECT);
  for (int i = 0; i < int(L->rects.size()); ++i) paintItem(*gTracker, *L, dc, i);
}

LRESULT PopupProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    // A click on the pop-up must not take activation away from the owner's window.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    // Reports the background as erased, since paintLevel fills it anyway; erasing first would
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint and EndPaint run even when no level matches, because they validate the window;
      // otherwise WM_PAINT would keep coming.
      HDC dc = BeginPaint(h, &ps);
      paintLevel(h, dc);
      EndPaint(h, &ps);
      return 0;
    }
  }
  return DefWindowProc(h, msg, wp, lp);
}

// Registers the window class on first use, so CreateWindowEx can take the name straight from this
// call.
const char* popupClass() {
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc;
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = PopupProc;
    wc.lpszClassName = "VeltraneMenuPopup";
    RegisterClass(&wc);
    registered = true;
  }
  return "VeltraneMenuPopup";
}

// ---- the bar ----

struct BarLayout {
  // Relative to the window's outer top left corner, since the bar lies outside the client area.
  // One per item, so an index here is also an item index.
  std::vector<TRect> rects;  // window coordinates
};

// Worked out afresh from the window's present size and styles, so nothing needs updating when the
// window is resized.
TRect barRect(HWND h) {
  winpriv::NcGeometry g;
  TRect wr;
  GetWindowRect(h, &wr);
  DWORD style = DWORD(GetWindowLong(h, GWL_STYLE)), ex = DWORD(GetWindowLong(h, GWL_EXSTYLE));
  g = winpriv::ncGeometry(style, ex, wr.Width(), wr.Height(), (style & WS_CHILD) != 0, winpriv::menuBarHeight(h));
  return g.menuBar;
}

// Places the items left to right in a single row without wrapping.
BarLayout barLayout(HWND h, Menu* m, const TRect& bar) {
  BarLayout b;
  HDC dc = GetDC(nullptr);
  int x = bar.Left;
  for (auto& it : m->items) {
    int w;
    if (it.flags & MF_OWNERDRAW) {
      // measure() needs a tracker only to know whom to ask, and the bar is also laid out when no
      // menu runs.
      Tracker tmp;
      tmp.owner = h;
      measure(tmp, it);
      w = it.ownerW;
    } else {
      // A label 30 pixels wide gives an item of 30 + 2 * 6 = 42.
      w = textWidth(dc, labelOf(it), false) + 2 * kBarPad;
    }
    b.rects.push_back({x, bar.Top, x + w, bar.Top + GetSystemMetrics(SM_CYMENU)});
    x += w;
  }
  ReleaseDC(nullptr, dc);
  return b;
}

// The window property keeps just the handle, so a menu destroyed since SetMenu gives null here.
Menu* barMenuOf(HWND h) { return menuOf(HMENU(GetProp(h, "VeltraneMenuBar"))); }

// Runs during tracking and for ordinary frame painting. dc must cover the whole window, because
// bar is in window coordinates.
void paintBar(HWND h, HDC dc, const TRect& bar) {
  Menu* m = barMenuOf(h);
  // Filled before the null test, so the strip is blanked even when its menu has been destroyed.
  FillRect(dc, &bar, GetSysColorBrush(COLOR_MENU));
  if (!m) return;
  BarLayout b = barLayout(h, m, bar);
  bool tracked = gTracker && gTracker->barWnd == h;
  for (size_t i = 0; i < m->items.size(); ++i) {
    Item& it = m->items[i];
    TRect r = b.rects[i];
    bool sel = tracked && gTracker->barSel == int(i);
    if (it.flags & MF_OWNERDRAW) {
      DRAWITEMSTRUCT di;
      di.CtlType = ODT_MENU;
      di.itemID = UINT(it.id);
      di.itemAction = ODA_DRAWENTIRE;
      di.itemState = (sel ? ODS_SELECTED : 0) | (enabled(it) ? 0 : ODS_GRAYED);
      di.hwndItem = HWND(m);
      di.hDC = dc;
      di.rcItem = r;
      di.itemData = it.data;
      int saved = SaveDC(dc);
      SendMessage(h, WM_DRAWITEM, 0, LPARAM(&di));
      RestoreDC(dc, saved);
      continue;
    }
    if (sel) {
      // Open: pressed in; highlighted from the keyboard only: raised.
      TRect e = r;
      bool open = gTracker->levels.size() > 0;
      DrawEdge(dc, &e, open ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    }
    HFONT f = menuFont(false);
    HGDIOBJ of = SelectObject(dc, f);
    SetBkMode(dc, TRANSPARENT);
    String label = labelOf(it);
    TRect tr = r;
    // The label moves with the pressed-in edge while the pop-up is open.
    if (sel && !gTracker->levels.empty()) OffsetRect(&tr, 1, 1);
    if (enabled(it)) {
      SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
      DrawText(dc, label.c_str(), int(label.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    } else {
      // Same engraved look as a disabled pop-up item: the light copy first, the dark one over it.
      TRect sh = tr;
      OffsetRect(&sh, 1, 1);
      SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
      DrawText(dc, label.c_str(), int(label.size()), &sh, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
      SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
      DrawText(dc, label.c_str(), int(label.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
    SelectObject(dc, of);
    DeleteObject(f);
  }
}

// Does nothing for a plain pop-up or once the bar's window is gone, so callers need not test for
// either.
void redrawBar(Tracker& t) {
  if (t.barWnd && IsWindow(t.barWnd)) {
    HDC dc = GetWindowDC(t.barWnd);
    paintBar(t.barWnd, dc, barRect(t.barWnd));
    ReleaseDC(t.barWnd, dc);
  }
}

// ---- tracking steps ----

void sendSelect(Tracker& t, Menu* m, int i) {
  // Clearing a selection passes -1 and tells the owner nothing.
  if (!m || i < 0) return;
  Item& it = m->items[size_t(i)];
  UINT fl = (it.flags & (kStateBits | MF_POPUP | MF_OWNERDRAW | MF_SEPARATOR)) | MF_HILITE;
  // WM_MENUSELECT names a sub-menu item by its position and other items by their command.
  WPARAM id = (it.flags & MF_POPUP) ? WPARAM(i) : WPARAM(it.id);
  notifyOwner(t, WM_MENUSELECT, MAKEWPARAM(WORD(id), WORD(fl)), LPARAM(m));
}

// depth is the number of levels to keep: 0 closes them all, d + 1 keeps level d and its parents.
void closeFrom(Tracker& t, size_t depth) {
  while (t.levels.size() > depth) {
    HWND w = t.levels.back().wnd;
    // Removed from the list before its window is destroyed, so a message arriving during
    // DestroyWindow finds no level to paint. Going from the back closes the deepest first.
    t.levels.pop_back();
    if (w) DestroyWindow(w);
  }
}

// Pass -1 to clear the selection. Deeper levels are left open, so callers close them first where
// needed.
void select(Tracker& t, size_t depth, int i) {
  Level& L = t.levels[depth];
  // Mouse moves within one item stop here, without repainting or another WM_MENUSELECT.
  if (L.sel == i) return;
  int old = L.sel;
  // Set before painting, as paintItem compares its index with L.sel to choose the colours.
  L.sel = i;
  // Only the two items that changed are drawn again.
  if (L.wnd) {
    HDC dc = GetDC(L.wnd);
    for (int k : {old, i})
      if (k >= 0 && k < int(L.rects.size())) paintItem(t, L, dc, k);
    ReleaseDC(L.wnd, dc);
  }
  sendSelect(t, L.menu, i);
}

// Tries each item once from `from` in the direction of step, wrapping at the ends, and returns -1
// if the menu is empty or holds only separators.
int firstSelectable(Menu* m, int from, int step) {
  int n = int(m->items.size());
  if (n == 0) return -1;
  for (int k = 0; k < n; ++k) {
    // C++ gives a negative remainder for a negative number, hence the second step: with 3 items,
    // -1 becomes 2, the last item.
    int i = ((from + step * k) % n + n) % n;
    if (selectable(m->items[size_t(i)])) return i;
  }
  return -1;
}

// Opens a pop-up level for menu at the screen point, or beside the parent item `along`.
bool openLevel(Tracker& t, HMENU handle, int index, TPoint at, const TRect* along, UINT align) {
  Menu* m = menuOf(handle);
  if (!m) return false;
  // Sent before the layout, so the owner can fill in or change the items and the sizes below take
  // that into account.
  notifyOwner(t, WM_INITMENUPOPUP, WPARAM(handle), MAKELPARAM(WORD(index < 0 ? 0 : index), 0));
  // The owner may have ended the menu or destroyed this one while handling the message, leaving m
  // dangling.
  if (t.done || !menuOf(handle)) return false;
  Level L;
  L.menu = m;
  L.handle = handle;
  layoutLevel(t, L);
  TSize s = levelSize(L);
  TRect wa = GetWorkArea();
  int x = at.X, y = at.Y;
  if (along) {
    // A submenu opens on the other side when it does not fit on the right.
    x = along->Right - 3;
    // Moved up by the border so that the first row lines up with the parent item; the 3 pixels
    // across let the two borders overlap.
    y = along->Top - kBorder;
    if (x + s.cx > wa.Right) x = along->Left - s.cx + 3;
  } else {
    // at is the top left corner unless the flags move it to the centre, right or bottom of the
    // pop-up.
    if (align & TPM_CENTERALIGN) x -= s.cx / 2;
    else if (align & TPM_RIGHTALIGN) x -= s.cx;
    if (align & TPM_VCENTERALIGN) y -= s.cy / 2;
    else if (align & TPM_BOTTOMALIGN) y -= s.cy;
  }
  TRect placed = FitIntoWorkArea({x, y, x + s.cx, y + s.cy});
  x = placed.Left;
  y = placed.Top;
  // The no-activate style leaves the keyboard focus where it was; keys reach the menu through the
  // loop in run().
  L.wnd = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, popupClass(), "",
                         WS_POPUP, x, y, s.cx, s.cy, t.owner, nullptr, nullptr, nullptr);
  // Must come before the window is shown: painting finds the level through gTracker, and
  // UpdateWindow paints at once. Growing the vector can move the levels, so references to them
  // held by callers are no longer good.
  t.levels.push_back(L);
  SetWindowPos(L.wnd, HWND_TOPMOST, x, y, s.cx, s.cy, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  UpdateWindow(L.wnd);
  return true;
}

// Opens the sub-menu of the selected item of level depth.
bool openSub(Tracker& t, size_t depth, bool selectFirst) {
  Level& L = t.levels[depth];
  if (L.sel < 0) return false;
  Item& it = L.menu->items[size_t(L.sel)];
  if (!(it.flags & MF_POPUP) || !enabled(it)) return false;
  // Only deeper levels go, so L stays good until openLevel adds one.
  closeFrom(t, depth + 1);
  TRect r = t.levels[depth].rects[size_t(L.sel)];
  // The rects are in client coordinates while openLevel places windows on the screen, so both
  // corners are converted.
  TPoint tl{r.Left, r.Top}, br{r.Right, r.Bottom};
  ClientToScreen(L.wnd, &tl);
  ClientToScreen(L.wnd, &br);
  TRect along{tl.X, tl.Y, br.X, br.Y};
  int idx = L.sel;
  if (!openLevel(t, it.sub, idx, {}, &along, 0)) return false;
  // Used when opening from the keyboard; with the mouse the new level starts without a highlight.
  // The new level is reached through t.levels, as L may have moved.
  if (selectFirst) select(t, t.levels.size() - 1, firstSelectable(t.levels.back().menu, 0, 1));
  return true;
}

TRect barItemScreenRect(Tracker& t, int i) {
  BarLayout b = barLayout(t.barWnd, t.bar, barRect(t.barWnd));
  TRect r = b.rects[size_t(i)];
  TRect wr;
  GetWindowRect(t.barWnd, &wr);
  OffsetRect(&r, wr.Left, wr.Top);
  return r;
}

// Highlights bar item i; with open, drops its pop-up down.
void barSelect(Tracker& t, int i, bool open, bool selectFirst) {
  // Whatever was open belongs to the old bar item. Its pop-ups close before barSel changes.
  closeFrom(t, 0);
  t.barSel = i;
  if (i >= 0) {
    Item& it = t.bar->items[size_t(i)];
    sendSelect(t, t.bar, i);
    if (open && (it.flags & MF_POPUP) && enabled(it)) {
      TRect r = barItemScreenRect(t, i);
      // Shows the new highlight before the owner is told and the pop-up appears; the call at the
      // end draws it again, pressed in if a level is now open.
      redrawBar(t);
      // The pop-up's top left corner goes to the item's bottom left.
      if (openLevel(t, it.sub, i, {r.Left, r.Bottom}, nullptr, 0) && selectFirst)
        select(t, 0, firstSelectable(t.levels[0].menu, 0, 1));
    }
  }
  redrawBar(t);
}

// Records the choice and lets the loop end; finish() sends the command later. Disabled items,
// sub-menus and separators are ignored, so the menu stays open.
void choose(Tracker& t, const Item& it) {
  if (!enabled(it) || (it.flags & (MF_POPUP | MF_SEPARATOR))) {
    return;
  }
  t.chosen = true;
  t.command = it.id;
  t.done = true;
}

// Leaves chosen untouched, so a command already picked is still delivered.
void cancel(Tracker& t) { t.done = true; }

// The level and item under a screen point: depth -1 for none, -2 for the bar.
void hit(Tracker& t, TPoint p, int* depth, int* item) {
  *depth = -1;
  *item = -1;
  // Deepest level first, because a sub-menu overlaps the edge of its parent and lies on top of it.
  for (int d = int(t.levels.size()) - 1; d >= 0; --d) {
    Level& L = t.levels[size_t(d)];
    TRect wr;
    GetWindowRect(L.wnd, &wr);
    if (!PtInRect(&wr, p)) continue;
    *depth = d;
    // The pop-up has no frame, so an offset from its window corner is also a client coordinate.
    TPoint c{p.X - wr.Left, p.Y - wr.Top};
    for (size_t i = 0; i < L.rects.size(); ++i)
      if (PtInRect(&L.rects[i], c)) *item = int(i);
    // A point on the border belongs to the level but to no item, so item stays -1.
    return;
  }
  if (t.bar) {
    BarLayout b = barLayout(t.barWnd, t.bar, barRect(t.barWnd));
    TRect wr;
    GetWindowRect(t.barWnd, &wr);
    TPoint c{p.X - wr.Left, p.Y - wr.Top};
    TRect bar = barRect(t.barWnd);
    if (PtInRect(&bar, c)) {
      *depth = -2;
      for (size_t i = 0; i < b.rects.size(); ++i)
        if (PtInRect(&b.rects[i], c)) *item = int(i);
    }
  }
}

// Expects kind from plainMouse() and p in screen coordinates from screenPointOf().
void onMouse(Tracker& t, UINT kind, TPoint p) {
  int depth, item;
  hit(t, p, &depth, &item);
  bool down = kind == WM_LBUTTONDOWN || kind == WM_RBUTTONDOWN || kind == WM_MBUTTONDOWN ||
              kind == WM_NCLBUTTONDOWN || kind == WM_NCRBUTTONDOWN;
  bool up = kind == WM_LBUTTONUP || kind == WM_RBUTTONUP || kind == WM_NCLBUTTONUP || kind == WM_NCRBUTTONUP;
  bool move = kind == WM_MOUSEMOVE || kind == WM_NCMOUSEMOVE;
  // A move can be reported without the mouse having moved, for example when a window appears under
  // it. It must not highlight an item or arm the release.
  if (move && p.X == t.openedAt.X && p.Y == t.openedAt.Y) return;
  if (depth == -1) {
    if (down) cancel(t);
    else if (move && !t.levels.empty()) {
      Level& L = t.levels.back();
      // Leaving the menu drops the highlight, except on a sub-menu item, so the user can cross to
      // its pop-up.
      if (L.sel >= 0 && !(L.menu->items[size_t(L.sel)].flags & MF_POPUP)) select(t, t.levels.size() - 1, -1);
    }
    return;
  }
  // The button press that opened the menu is released after tracking starts. Until the mouse moves
  // or is pressed in the menu, such a release must not choose whatever lies beneath.
  t.armed = t.armed || move || down;
  if (depth == -2) {
    if (item < 0) return;
    if (down) {
      // Pressing the bar item whose pop-up is open closes the menu.
      if (item == t.barSel && !t.levels.empty()) {
        closeFrom(t, 0);
        cancel(t);
      } else {
        barSelect(t, item, true, false);
      }
    } else if (move && item != t.barSel && !t.levels.empty()) {
      barSelect(t, item, true, false);
    }
    return;
  }
  size_t d = size_t(depth);
  if (move || down) {
    // A separator is treated like empty space and clears the highlight.
    if (item >= 0 && !selectable(t.levels[d].menu->items[size_t(item)])) item = -1;
    if (t.levels[d].sel != item) {
      // The old item's sub-menus close before the selection moves; a sub-menu under the new item
      // then opens at once.
      closeFrom(t, d + 1);
      select(t, d, item);
      if (item >= 0) openSub(t, d, false);
    }
    return;
  }
  if (up && t.armed && item >= 0) choose(t, t.levels[d].menu->items[size_t(item)]);
}

// Keys act on the deepest open level. With none open, L is null and they act on the highlighted
// bar item.
void onKey(Tracker& t, int vk) {
  size_t n = t.levels.size();
  Level* L = n ? &t.levels.back() : nullptr;
  switch (vk) {
    case VK_UP:
    case VK_DOWN: {
      if (!L) {
        if (t.bar && t.barSel >= 0) barSelect(t, t.barSel, true, true);
        return;
      }
      int step = vk == VK_DOWN ? 1 : -1;
      // With nothing selected Down starts at the first item and Up at -1, which firstSelectable
      // wraps to the last.
      int from = L->sel < 0 ? (step > 0 ? 0 : -1) : L->sel + step;
      select(t, n - 1, firstSelectable(L->menu, from, step));
      return;
    }
    case VK_RIGHT:
      // Right opens a sub-menu if there is one; otherwise it goes to the next bar item, dropping
      // its pop-up only if one was open before.
      if (L && L->sel >= 0 && (L->menu->items[size_t(L->sel)].flags & MF_POPUP) && openSub(t, n - 1, true)) return;
      if (t.bar && !t.bar->items.empty())
        barSelect(t, (t.barSel + 1) % int(t.bar->items.size()), n > 0, true);
      return;
    case VK_LEFT:
      // In a sub-menu Left goes back to the parent, whose selection is still in place.
      if (n > 1) {
        closeFrom(t, n - 1);
        return;
      }
      if (t.bar && !t.bar->items.empty()) {
        int c = int(t.bar->items.size());
        // Adding c keeps the number from going negative: from item 0 of 3 this gives 2.
        barSelect(t, (t.barSel - 1 + c) % c, n > 0, true);
      }
      return;
    case VK_RETURN:
      if (!L) {
        if (t.bar && t.barSel >= 0) barSelect(t, t.barSel, true, true);
        return;
      }
      if (L->sel < 0) return;
      if (L->menu->items[size_t(L->sel)].flags & MF_POPUP) {
        openSub(t, n - 1, true);
        return;
      }
      if (!enabled(L->menu->items[size_t(L->sel)])) {
        // A disabled item is not chosen: the menu closes without a command.
        cancel(t);
        return;
      }
      choose(t, L->menu->items[size_t(L->sel)]);
      return;
    case VK_ESCAPE:
      // Escape goes back one step: from a sub-menu to its parent, or from a bar pop-up to the
      // highlighted bar item. From the bar itself, or a lone pop-up, it ends the menu.
      if (n > 1 || (n == 1 && t.bar)) {
        closeFrom(t, n - 1);
        redrawBar(t);
        return;
      }
      cancel(t);
      return;
    case VK_MENU:
    case VK_F10:
      cancel(t);
      return;
  }
}

void onChar(Tracker& t, char ch) {
  char c = char(std::tolower(static_cast<unsigned char>(ch)));
  // The letter belongs to the deepest open menu, or to the bar when none is open.
  Menu* m = t.levels.empty() ? t.bar : t.levels.back().menu;
  if (!m) return;
  std::vector<int> hits;
  for (size_t i = 0; i < m->items.size(); ++i)
    if (!(m->items[i].flags & MF_SEPARATOR) && accelOf(labelOf(m->items[i])) == c) hits.push_back(int(i));
  if (hits.empty()) {
    MessageBeep(0);
    return;
  }
  if (t.levels.empty()) {
    barSelect(t, hits.front(), true, true);
    return;
  }
  size_t d = t.levels.size() - 1;
  Level& L = t.levels[d];
  // With matches at 1 and 4, a selection at 1 goes to 4 and one at 4 wraps to 1. Nothing is chosen
  // until Enter or a click.
  if (hits.size() > 1) {
    // Several items share the letter: step through them.
    auto next = std::find_if(hits.begin(), hits.end(), [&](int i) { return i > L.sel; });
    select(t, d, next == hits.end() ? hits.front() : *next);
    return;
  }
  select(t, d, hits.front());
  Item& it = L.menu->items[size_t(hits.front())];
  if (it.flags & MF_POPUP)
    openSub(t, d, true);
  else
    choose(t, it);
}

TPoint screenPointOf(const MSG& msg) {
  // Non-client mouse messages already carry screen coordinates; client ones are relative to the
  // window that got them.
  if (msg.message >= WM_NCMOUSEMOVE && msg.message <= WM_NCMBUTTONDBLCLK)
    return {GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
  TPoint p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
  ClientToScreen(msg.hwnd, &p);
  return p;
}

UINT plainMouse(UINT m) {
  // Both ranges run in the same order, so a shift maps one onto the other: WM_NCLBUTTONDOWN
  // becomes WM_LBUTTONDOWN.
  if (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK) return m - WM_NCMOUSEMOVE + WM_MOUSEMOVE;
  // The second press of a fast double click arrives as this message and should act like a press.
  if (m == WM_LBUTTONDBLCLK) return WM_LBUTTONDOWN;
  if (m == WM_RBUTTONDBLCLK) return WM_RBUTTONDOWN;
  return m;
}

// The handle is tested before L.menu is read, because the menu may have been freed. A changed item
// count means the rects no longer match the items.
bool intact(const Tracker& t) {
  if (t.bar && (!menuOf(HMENU(t.bar)) || !IsWindow(t.barWnd))) return false;
  for (const Level& L : t.levels)
    if (!menuOf(L.handle) || L.menu->items.size() != L.rects.size() || !IsWindow(L.wnd)) return false;
  return true;
}

// The tracker in force while a menu runs (painting finds its levels through it).
struct TrackerScope {
  // Put back by the destructor, so early returns in trackBar and TrackPopupMenu also leave
  // gTracker as it was.
  Tracker* outer;
  explicit TrackerScope(Tracker* t) : outer(gTracker) { gTracker = t; }
  ~TrackerScope() { gTracker = outer; }
};

// The loop shared by pop-ups and the bar.
UINT_PTR run(Tracker& t) {
  // Remembered so that onMouse can ignore moves that go nowhere.
  GetCursorPos(&t.openedAt);
  t.capture = t.barWnd ? t.barWnd : t.levels.empty() ? t.owner : t.levels.front().wnd;
  SetCapture(t.capture);
  while (!t.done) {
    if (t.levels.empty() && !t.bar) break;
    MSG msg;
    if (!GetMessage(&msg, nullptr, 0, 0)) {
      // WM_QUIT was meant for the program's own loop, so it is posted again for that loop to find.
      PostQuitMessage(int(msg.wParam));
      break;
    }
    UINT m = msg.message;
    // Wheel messages are left out here and dispatched like the rest.
    if ((m >= WM_MOUSEFIRST && m <= WM_MOUSELAST && m != WM_MOUSEWHEEL) ||
        (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK)) {
      onMouse(t, plainMouse(m), screenPointOf(msg));
    } else if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) {
      int vk = int(msg.wParam);
      // Bit 30 of lParam is set when the key was already down, so auto-repeat from a held Alt does
      // not close the menu.
      if (vk == VK_UP || vk == VK_DOWN || vk == VK_LEFT || vk == VK_RIGHT || vk == VK_RETURN || vk == VK_ESCAPE ||
          vk == VK_F10 || (vk == VK_MENU && m == WM_SYSKEYDOWN && !(msg.lParam & (1 << 30))))
        onKey(t, vk);
      else
        TranslateMessage(&msg);
    } else if (m == WM_CHAR || m == WM_SYSCHAR) {
      onChar(t, char(msg.wParam));
    } else if (m == WM_KEYUP || m == WM_SYSKEYUP) {
      // Eaten: the keys belong to the menu while it runs.
    } else {
      // Painting, timers and the like still reach their windows while the menu is open.
      DispatchMessage(&msg);
    }
    // What ran (a dispatched message, or the owner told of a step) may have destroyed
    // the menus or the window, or changed the items under us.
    if (!intact(t)) {
      t.levels.erase(std::remove_if(t.levels.begin(), t.levels.end(), [](const Level& L) { return !menuOf(L.handle); }),
                     t.levels.end());
      if (t.bar && (!menuOf(HMENU(t.bar)) || !IsWindow(t.barWnd))) {
        // Cleared so that redrawBar and the later steps no longer touch a bar that is gone.
        t.bar = nullptr;
        t.barWnd = nullptr;
      }
      cancel(t);
    }
    if (!t.done && GetCapture() != t.capture) cancel(t);  // someone else took the mouse
  }
  closeFrom(t, 0);
  // Released only if still held, as otherwise it would be taken from the window that has it now.
  if (GetCapture() == t.capture) ReleaseCapture();
  // Cleared before the redraw, which then paints the bar without a highlight.
  t.barSel = -1;
  redrawBar(t);
  // Flags of 0xFFFF with a null menu tell the owner that the menu has closed.
  notifyOwner(t, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  notifyOwner(t, WM_EXITMENULOOP, (t.barWnd ? 0 : 1), 0);
  return t.chosen ? t.command : 0;
}

// Called after TrackerScope has ended, so the owner's command handler may open another menu.
// TPM_RETURNCMD suppresses the message, as the caller gets the command instead.
void finish(Tracker& t, UINT_PTR cmd) {
  if (t.chosen && !(t.flags & TPM_RETURNCMD) && IsWindow(t.owner))
    SendMessage(t.owner, WM_COMMAND, MAKEWPARAM(WORD(cmd), 0), 0);
}

// Starts tracking the bar of hwnd: with item >= 0 that item's pop-up is open.
void trackBar(HWND hwnd, int item, bool selectFirst, bool open) {
  Menu* m = barMenuOf(hwnd);
  if (!m || m->items.empty() || gTracker) return;
  Tracker t;
  t.owner = hwnd;
  t.barWnd = hwnd;
  t.bar = m;
  UINT_PTR cmd = 0;
  {
    TrackerScope scope(&t);
    SendMessage(hwnd, WM_ENTERMENULOOP, 0, 0);
    SendMessage(hwnd, WM_INITMENU, WPARAM(m), 0);
    // The owner may have replaced or destroyed the bar in either message, and then m must not be
    // used.
    if (barMenuOf(hwnd) != m) return;
    barSelect(t, item < 0 ? 0 : item, open, selectFirst);
    cmd = run(t);
  }
  finish(t, cmd);
}

bool gAltAlone = false;  // Alt went down and no other key since

}  // namespace

// ================================================================ API

HMENU CreateMenu() {
  // The menu lives until DestroyMenu is called on it or on a menu that holds it as a sub-menu.
  auto* m = new Menu;
  m->bar = true;
  menus().insert(m);
  return HMENU(m);
}

HMENU CreatePopupMenu() {
  auto* m = new Menu;
  menus().insert(m);
  return HMENU(m);
}

BOOL DestroyMenu(HMENU menu) {
  if (!menuOf(menu)) return false;
  destroyMenu(menuOf(menu));
  return true;
}

BOOL IsMenu(HMENU menu) { return menuOf(menu) != nullptr; }

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text) {
  Menu* m = menuOf(menu);
  if (!m) return false;
  m->items.push_back(makeItem(flags, id, text));
  return true;
}

// A position past the end, or a command that is not found, appends to the menu.
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text) {
  Menu* m = menuOf(menu);
  if (!m) return false;
  size_t at = m->items.size();
  if (flags & MF_BYPOSITION) {
    if (position < at) at = position;
  } else {
    Menu* owner;
    int index;
    if (findItem(m, position, flags, &owner, &index)) {
      // The command may have been found in a sub-menu, and then the new item goes there.
      m = owner;
      at = size_t(index);
    }
  }
  m->items.insert(m->items.begin() + std::ptrdiff_t(at), makeItem(flags, id, text));
  return true;
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text) {
  Menu* owner;
  int index;
  if (!findItem(menuOf(menu), position, flags, &owner, &index)) return false;
  Item& old = owner->items[size_t(index)];
  // Built from the arguments alone: a check mark or grey state not repeated in flags is lost.
  Item n = makeItem(flags, id, text);
  if ((old.flags & MF_POPUP) && !(flags & MF_POPUP)) {
    // Changing the look or command of an item keeps the sub-menu it opens.
    n.flags |= MF_POPUP;
    n.sub = old.sub;
  } else if ((old.flags & MF_POPUP) && old.sub != n.sub) {
    // A sub-menu that is replaced is destroyed; passing the same handle again keeps it.
    destroyMenu(menuOf(old.sub));
  }
  old = n;
  return true;
}

static BOOL removeItem(HMENU menu, UINT position, UINT flags, bool destroySub) {
  Menu* owner;
  int index;
  if (!findItem(menuOf(menu), position, flags, &owner, &index)) return false;
  // A copy, because the sub-menu handle is still needed after the item is erased.
  Item it = owner->items[size_t(index)];
  owner->items.erase(owner->items.begin() + index);
  if (destroySub && (it.flags & MF_POPUP)) destroyMenu(menuOf(it.sub));
  return true;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return removeItem(menu, position, flags, true); }
// Leaves the sub-menu alive, so the caller must attach it elsewhere or destroy it.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return removeItem(menu, position, flags, false); }

// Changes just the fields named in fMask. It serves both blank items for InsertMenuItem and
// existing ones for SetMenuItemInfo.
static void applyInfo(Item& it, const MENUITEMINFO* info) {
  UINT mask = info->fMask;
  if (mask & (MIIM_TYPE | MIIM_FTYPE)) {
    UINT typeBits = MF_SEPARATOR | MF_OWNERDRAW | MF_MENUBREAK | MF_MENUBARBREAK | MFT_RADIOCHECK | MF_RIGHTJUSTIFY;
    // MIIM_TYPE replaces both type and text, MIIM_FTYPE the type alone and MIIM_STRING the text
    // alone.
    it.flags = (it.flags & ~typeBits) | (info->fType & typeBits);
  }
  if (mask & (MIIM_TYPE | MIIM_STRING)) it.text = info->dwTypeData ? String(info->dwTypeData) : String();
  if (mask & MIIM_STATE) {
    it.flags = (it.flags & ~kStateBits) | (info->fState & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT));
  }
  // A sub-menu item given an ID of its own can be found by command, because findItem sees that id
  // and sub differ.
  if (mask & MIIM_ID) it.id = info->wID;
  if (mask & MIIM_SUBMENU) {
    // Setting the same sub-menu again must not destroy it.
    if ((it.flags & MF_POPUP) && it.sub != info->hSubMenu) destroyMenu(menuOf(it.sub));
    it.sub = info->hSubMenu;
    if (it.sub)
      it.flags |= MF_POPUP;
    else
      it.flags &= ~MF_POPUP;
  }
  if (mask & MIIM_DATA) it.data = info->dwItemData;
  // The owner is asked for the size again, as anything it depends on may have changed.
  it.measured = false;
}

BOOL InsertMenuItem(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFO* info) {
  Menu* m = menuOf(menu);
  if (!m || !info) return false;
  size_t at = m->items.size();
  if (byPosition) {
    if (item < at) at = item;
  } else {
    Menu* owner;
    int index;
    if (findItem(m, item, 0, &owner, &index)) {
      m = owner;
      at = size_t(index);
    }
  }
  Item it;
  applyInfo(it, info);
  m->items.insert(m->items.begin() + std::ptrdiff_t(at), it);
  return true;
}

BOOL SetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFO* info) {
  Menu* owner;
  int index;
  if (!info || !findItem(menuOf(menu), item, byPosition ? MF_BYPOSITION : 0, &owner, &index)) return false;
  applyInfo(owner->items[size_t(index)], info);
  return true;
}

BOOL GetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFO* info) {
  Menu* owner;
  int index;
  if (!info || !findItem(menuOf(menu), item, byPosition ? MF_BYPOSITION : 0, &owner, &index)) return false;
  const Item& it = owner->items[size_t(index)];
  info->fType = it.flags & (MF_SEPARATOR | MF_OWNERDRAW | MF_MENUBREAK | MF_MENUBARBREAK | MFT_RADIOCHECK | MF_RIGHTJUSTIFY);
  info->fState = it.flags & kStateBits;
  info->wID = UINT(it.id);
  info->hSubMenu = (it.flags & MF_POPUP) ? it.sub : nullptr;
  info->dwItemData = it.data;
  // cch comes in as the buffer size and goes out as the full length. With cch 4 and the text
  // "Hello", "Hel" is copied and cch becomes 5, so a caller can see that it was cut.
  if (info->dwTypeData && info->cch > 0) {
    UINT n = std::min(UINT(it.text.size()), info->cch - 1);
    std::copy(it.text.begin(), it.text.begin() + n, info->dwTypeData);
    info->dwTypeData[n] = 0;
  }
  info->cch = UINT(it.text.size());
  return true;
}

int GetMenuItemCount(HMENU menu) {
  Menu* m = menuOf(menu);
  return m ? int(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  Menu* m = menuOf(menu);
  if (!m || position < 0 || size_t(position) >= m->items.size()) return UINT(-1);
  const Item& it = m->items[size_t(position)];
  // A sub-menu item has no command to return, so it gives the same -1 as a bad position.
  return (it.flags & MF_POPUP) ? UINT(-1) : UINT(it.id);
}

HMENU GetSubMenu(HMENU menu, int position) {
  Menu* m = menuOf(menu);
  if (!m || position < 0 || size_t(position) >= m->items.size()) return nullptr;
  const Item& it = m->items[size_t(position)];
  return (it.flags & MF_POPUP) ? it.sub : nullptr;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  Menu* owner;
  int index;
  if (!findItem(menuOf(menu), item, flags, &owner, &index)) return UINT(-1);
  const Item& it = owner->items[size_t(index)];
  UINT r = it.flags & ~MF_POPUP;
  if (it.flags & MF_POPUP) {
    Menu* sub = menuOf(it.sub);
    // For a sub-menu the item count goes above the low byte: three items add 0x300.
    r = (r & 0xFF) | MF_POPUP | (UINT(sub ? sub->items.size() : 0) << 8);
  }
  return r;
}

int GetMenuString(HMENU menu, UINT item, LPSTR buf, int size, UINT flags) {
  Menu* owner;
  int index;
  if (!findItem(menuOf(menu), item, flags, &owner, &index)) return 0;
  const String& s = owner->items[size_t(index)].text;
  // Without a buffer the full length is returned, so the caller can size one; with a buffer it is
  // the count copied, without the terminating zero.
  if (!buf || size <= 0) return int(s.size());
  int n = std::min(int(s.size()), size - 1);
  std::copy(s.begin(), s.begin() + n, buf);
  buf[n] = 0;
  return n;
}

// enable carries both the new state and the MF_BYPOSITION flag for the lookup. The old state is
// returned, or -1 if there is no such item. Nothing is repainted here.
UINT EnableMenuItem(HMENU menu, UINT item, UINT enable) {
  Menu* owner;
  int index;
  if (!findItem(menuOf(menu), item, enable, &owner, &index)) return UINT(-1);
  Item& it = owner->items[size_t(index)];
  UINT old = it.flags & (MF_GRAYED | MF_DISABLED);
  it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return old;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
  Menu* owner;
  int index;
  if (!findItem(menuOf(menu), item, check, &owner, &index)) return DWORD(-1);
  Item& it = owner->items[size_t(index)];
  DWORD old = it.flags & MF_CHECKED;
  it.flags = (it.flags & ~MF_CHECKED) | (check & MF_CHECKED);
  return old;
}

BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition) {
  Menu* m = menuOf(menu);
  if (!m) return false;
  Menu* owner = m;
  int index = -1;
  // An item of -1 skips the lookup and leaves index at -1, which just clears the default.
  if (item != UINT(-1) && !findItem(m, item, byPosition ? MF_BYPOSITION : 0, &owner, &index)) return false;
  // A command lookup can land in a sub-menu, but the default is set only among this menu's own
  // items.
  if (owner != m) return false;
  // Cleared everywhere first, so that at most one item is the default.
  for (auto& it : m->items) it.flags &= ~MF_DEFAULT;
  if (index >= 0) m->items[size_t(index)].flags |= MF_DEFAULT;
  return true;
}

UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT) {
  Menu* m = menuOf(menu);
  if (!m) return UINT(-1);
  for (size_t i = 0; i < m->items.size(); ++i)
    if (m->items[i].flags & MF_DEFAULT) return byPosition ? UINT(i) : UINT(m->items[i].id);
  return UINT(-1);
}

// Only the handle is stored with the window. A bar that was set before is detached, not destroyed.
BOOL SetMenu(HWND hwnd, HMENU menu) {
  if (!IsWindow(hwnd) || (menu && !menuOf(menu))) return false;
  if (menu)
    SetProp(hwnd, "VeltraneMenuBar", HANDLE(menu));
  else
    RemoveProp(hwnd, "VeltraneMenuBar");
  // Nothing moves; SWP_FRAMECHANGED makes the window recalculate its frame, because the bar's
  // height may have appeared or gone.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return true;
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  if (!IsWindow(hwnd)) return nullptr;
  HMENU own = HMENU(GetProp(hwnd, "VeltraneSystemMenu"));
  // Reverting throws the menu away; the next call without revert builds the standard one again.
  if (revert) {
    if (own) DestroyMenu(own);
    RemoveProp(hwnd, "VeltraneSystemMenu");
    return nullptr;
  }
  // Built on first demand and kept with the window. Testing with menuOf also rebuilds it if the
  // program destroyed the old one.
  if (!menuOf(own)) {
    own = CreatePopupMenu();
    AppendMenu(own, MF_STRING, SC_RESTORE, "&Restore");
    AppendMenu(own, MF_STRING, SC_MOVE, "&Move");
    AppendMenu(own, MF_STRING, SC_SIZE, "&Size");
    AppendMenu(own, MF_STRING, SC_MINIMIZE, "Mi&nimize");
    AppendMenu(own, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
    AppendMenu(own, MF_SEPARATOR, 0, nullptr);
    AppendMenu(own, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
    SetMenuDefaultItem(own, SC_CLOSE, FALSE);
    SetProp(hwnd, "VeltraneSystemMenu", HANDLE(own));
  }
  return own;
}

HMENU GetMenu(HWND hwnd) { return IsWindow(hwnd) ? HMENU(GetProp(hwnd, "VeltraneMenuBar")) : nullptr; }

BOOL DrawMenuBar(HWND hwnd) {
  if (!barMenuOf(hwnd)) return false;
  // The owner-drawn sizes may have changed with the items.
  for (auto& it : barMenuOf(hwnd)->items) it.measured = false;
  if (IsWindowVisible(hwnd)) {
    HDC dc = GetWindowDC(hwnd);
    paintBar(hwnd, dc, barRect(hwnd));
    ReleaseDC(hwnd, dc);
  }
  return true;
}

BOOL GetMenuItemRect(HWND hwnd, HMENU menu, UINT position, TRect* r) {
  if (!r) return false;
  Menu* m = menuOf(menu);
  if (!m || position >= m->items.size()) return false;
  // Open pop-ups are searched before the bar. The result is in screen coordinates, and a menu that
  // is neither open nor this window's bar gives false.
  if (gTracker)
    for (auto& L : gTracker->levels)
      if (L.menu == m && position < L.rects.size()) {
        *r = L.rects[position];
        TRect wr;
        GetWindowRect(L.wnd, &wr);
        OffsetRect(r, wr.Left, wr.Top);
        return true;
      }
  if (hwnd && barMenuOf(hwnd) == m) {
    BarLayout b = barLayout(hwnd, m, barRect(hwnd));
    *r = b.rects[position];
    TRect wr;
    GetWindowRect(hwnd, &wr);
    OffsetRect(r, wr.Left, wr.Top);
    return true;
  }
  return false;
}

int TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const TRect*) {
  if (!menuOf(menu) || gTracker) return false;
  Tracker t;
  t.owner = owner;
  t.flags = flags;
  t.notify = !(flags & TPM_NONOTIFY);
  UINT_PTR cmd = 0;
  {
    TrackerScope scope(&t);
    notifyOwner(t, WM_ENTERMENULOOP, 1, 0);
    notifyOwner(t, WM_INITMENU, WPARAM(menu), 0);
    // Fails if the owner ended the menu or destroyed it in WM_INITMENUPOPUP. The exit message
    // still pairs with the enter message above.
    if (!openLevel(t, menu, -1, {x, y}, nullptr, flags)) {
      notifyOwner(t, WM_EXITMENULOOP, 1, 0);
      return false;
    }
    cmd = run(t);
  }
  // Here the result is the command, 0 if nothing was chosen. Without the flag true is returned
  // even after a cancel.
  if (flags & TPM_RETURNCMD) return int(cmd);
  finish(t, cmd);
  return true;
}

BOOL EndMenu() {
  if (!gTracker) return false;
  gTracker->done = true;
  // The loop may be waiting in GetMessage; this empty message wakes it so that it sees done. run()
  // then closes the windows.
  PostMessage(nullptr, WM_NULL, 0, 0);
  return true;
}

// ---- the system menu ----

namespace {
// Greys what the window's state and style do not allow; items a program added keep theirs.
void enableSystemItems(HWND hwnd, HMENU m) {
  DWORD style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
  bool zoomed = style & WS_MAXIMIZE, iconic = style & WS_MINIMIZE;
  // For a maximised window Restore is on while Move, Size and Maximize are off. Close has no
  // entry, so its state is left alone.
  struct {
    UINT cmd;
    bool on;
  } states[] = {{SC_RESTORE, zoomed || iconic},
                {SC_MOVE, !zoomed},
                {SC_SIZE, !zoomed && !iconic && (style & WS_THICKFRAME)},
                {SC_MINIMIZE, !iconic && (style & WS_MINIMIZEBOX)},
                {SC_MAXIMIZE, !zoomed && (style & WS_MAXIMIZEBOX)}};
  for (auto& s : states) EnableMenuItem(m, s.cmd, MF_BYCOMMAND | (s.on ? MF_ENABLED : MF_GRAYED));
}
}  // namespace

// The deepest open pop-up; null when only a bar item is highlighted.
HWND GetOpenMenuWindow() { return gTracker && !gTracker->levels.empty() ? gTracker->levels.back().wnd : nullptr; }

// ================================================================ the window system's side

namespace winpriv {

int menuBarHeight(HWND hwnd) {
  if (!hwnd || (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)) return 0;
  // Goes by the property, not the menu's life: a bar whose menu was destroyed keeps its height and
  // is painted blank.
  return GetProp(hwnd, "VeltraneMenuBar") ? GetSystemMetrics(SM_CYMENU) : 0;
}

// hwnd must still be a valid window, or GetSystemMenu returns before destroying anything.
void systemMenuGone(HWND hwnd) { GetSystemMenu(hwnd, TRUE); }

void paintMenuBar(HWND hwnd, HDC windowDC, const TRect& bar) { paintBar(hwnd, windowDC, bar); }

void menuBarButtonDown(HWND hwnd, TPoint screenPt) {
  Menu* m = barMenuOf(hwnd);
  if (!m || gTracker) return;
  BarLayout b = barLayout(hwnd, m, barRect(hwnd));
  TRect wr;
  GetWindowRect(hwnd, &wr);
  TPoint c{screenPt.X - wr.Left, screenPt.Y - wr.Top};
  for (size_t i = 0; i < b.rects.size(); ++i)
    if (PtInRect(&b.rects[i], c)) {
      // Returns only when the menu has closed. A press beside the items opens nothing.
      trackBar(hwnd, int(i), false, true);
      return;
    }
}

void showSystemMenu(HWND hwnd, TPoint at, bool keyboard) {
  HWND top = GetAncestor(hwnd, GA_ROOT);
  if (!top || !(GetWindowLong(top, GWL_STYLE) & WS_SYSMENU) || gTracker) return;
  HMENU m = GetSystemMenu(top, FALSE);
  enableSystemItems(top, m);
  // TPM_RETURNCMD keeps the choice from going out as WM_COMMAND; system commands travel as
  // WM_SYSCOMMAND below.
  int cmd = TrackPopupMenu(m, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, at.X, at.Y, 0, top, nullptr);
  if (cmd && IsWindow(top)) SendMessage(top, WM_SYSCOMMAND, WPARAM(cmd), keyboard ? 0 : MAKELPARAM(WORD(at.X), WORD(at.Y)));
}

// Forgets a pending Alt press, so that its release does not activate the bar.
void menuKeyPressed() { gAltAlone = false; }

bool menuSysKey(HWND hwnd, UINT msg, WPARAM wp, LPARAM) {
  // Shift+F10 and the menu key ask for the context menu, at no mouse position.
  if ((msg == WM_SYSKEYDOWN && wp == VK_F10 && GetKeyState(VK_SHIFT) < 0) || (msg == WM_KEYUP && wp == VK_APPS)) {
    gAltAlone = false;
    SendMessage(hwnd, WM_CONTEXTMENU, WPARAM(hwnd), LPARAM(-1));
    return true;
  }
  HWND top = GetAncestor(hwnd, GA_ROOT);
  // Alt+Space is handled before the test for a bar, since a window without one can have a system
  // menu.
  if (msg == WM_SYSCHAR && wp == ' ' && top && !gTracker) {
    gAltAlone = false;
    SendMessage(top, WM_SYSCOMMAND, SC_KEYMENU, ' ');
    return true;
  }
  if (!top || !GetProp(top, "VeltraneMenuBar") || gTracker) {
    if (msg == WM_SYSKEYDOWN) gAltAlone = false;
    return false;
  }
  switch (msg) {
    case WM_SYSKEYDOWN:
      // Set by Alt and cleared by any other system key, so Alt+F4 followed by releasing Alt does
      // not activate the bar.
      gAltAlone = wp == VK_MENU;
      if (wp == VK_F10) {
        // Highlights the first item without opening it, as releasing a lone Alt does below.
        trackBar(top, 0, false, false);
        return true;
      }
      return false;
    case WM_KEYDOWN:
      gAltAlone = false;
      return false;
    case WM_SYSKEYUP:
    case WM_KEYUP:
      if (wp == VK_MENU && gAltAlone) {
        gAltAlone = false;
        trackBar(top, 0, false, false);
        return true;
      }
      return false;
    case WM_SYSCHAR: {
      gAltAlone = false;
      Menu* m = barMenuOf(top);
      char c = char(std::tolower(static_cast<unsigned char>(char(wp))));
      // Alt and a letter open the first bar item with that accelerator; an unmatched letter
      // returns false and is left to the caller.
      for (size_t i = 0; i < m->items.size(); ++i)
        if (accelOf(labelOf(m->items[i])) == c) {
          trackBar(top, int(i), true, true);
          return true;
        }
      return false;
    }
  }
  return false;
}

}  // namespace winpriv
