// The LISTBOX window class, also the drop-down list of a combo box (ComboLBox).
#include <algorithm>
#include <cstring>

#include "platform/SysUtils.h"
#include "platform/WinControlsPrivate.h"

namespace winctl {
namespace {

// Implements the list box window procedure on top of one List record per window, made at
// WM_NCCREATE and dropped at WM_NCDESTROY. ListBoxProc turns messages into changes of that record,
// the helpers keep the scroll position in range and invalidate, and PaintList later draws from the
// record. Mouse and keyboard changes are reported through Notice, while the LB_ messages change
// the selection silently. SetListCombo attaches the list to a combo box; from then on notices go
// to the combo, and a popup list ends with ComboListDone. Item positions are found by adding up
// heights from the top item on, as rows may differ in height.
struct Item {
  String text;
  // In a list without strings the lParam of the insertion is stored here and text stays empty.
  ULONG_PTR data = 0;
  // What multiple-selection lists paint and report. Single-selection lists paint from List::cur
  // instead.
  bool sel = false;
  // Used only with LBS_OWNERDRAWVARIABLE; read it through HeightOf, which picks the common height
  // otherwise.
  int height = 0;
};

// The state behind one list box window. cur, caret, anchor and top are item indices. Only cur uses
// -1 for none; the others are 0 in an empty list, so code that indexes with them checks Count
// first.
struct List {
  std::vector<Item> items;
  int cur = -1;     // the selection of a single-selection list
  int caret = 0;    // the item with the focus rectangle
  // The fixed end of a Shift range in an extended-selection list. A plain or Ctrl click moves it,
  // a Shift click leaves it.
  int anchor = 0;
  int top = 0;
  // The height of all rows, except with LBS_OWNERDRAWVARIABLE, where it is the height proposed to
  // the owner for each new item.
  int itemHeight = 0;
  int extent = 0;
  HFONT font = nullptr;
  bool focused = false;
  // The left button went down on an item and the capture is held, so mouse moves go on selecting
  // until the release or the loss of the capture.
  bool tracking = false;
  bool hovered = false;  // a combo's list: the mouse went over it since it opened
  bool sizing = false;
  // Made with WS_VSCROLL: the bar shows whenever the items do not fit. The style bit itself
  // follows the bar's visibility, so it cannot tell.
  bool vbar = false;
  HWND combo = nullptr;
  // The parent at creation: notifications and item drawing go there, also
  // after the window was moved under another parent (a pop-up list).
  HWND owner = nullptr;
  int pressSel = -1;
};

StateMap<List>& States() {
  static StateMap<List> m;
  return m;
}

bool OwnerDraw(HWND h) { return Style(h) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE); }
bool Variable(HWND h) { return Style(h) & LBS_OWNERDRAWVARIABLE; }
// Decides how the lParam of the string messages is read: as a character pointer when true, as the
// raw item data when false.
bool HasStrings(HWND h) { return !OwnerDraw(h) || (Style(h) & LBS_HASSTRINGS); }
bool MultiSel(HWND h) { return Style(h) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL); }
int Count(List* l) { return int(l->items.size()); }

// A combo's list is drawn and measured by the combo's parent, not by the combo. A recorded owner
// that has been destroyed gives way to the current parent.
HWND Owner(HWND h, List* l) {
  if (l->combo) return GetParent(l->combo);
  return l->owner && IsWindow(l->owner) ? l->owner : GetParent(h);
}
UINT OwnerId(HWND h, List* l) { return UINT(GetDlgCtrlID(l->combo ? l->combo : h)); }

// A combo gets the notice whatever the list's style, with 0 in place of the control id; a plain
// list needs LBS_NOTIFY. SendMessage runs the handler before returning, so callers update the
// record first and the handler can read the new selection back.
void Notice(HWND h, List* l, WORD code) {
  if (l->combo) {
    SendMessage(l->combo, WM_COMMAND, MAKEWPARAM(0, code), LPARAM(h));
    return;
  }
  if (!(Style(h) & LBS_NOTIFY)) return;
  if (HWND owner = Owner(h, l)) SendMessage(owner, WM_COMMAND, MAKEWPARAM(WORD(OwnerId(h, l)), code), LPARAM(h));
}

int HeightOf(HWND h, List* l, int i) {
  if (Variable(h) && i >= 0 && i < Count(l)) return l->items[size_t(i)].height;
  return l->itemHeight;
}

int ClientHeight(HWND h) {
  TRect c;
  GetClientRect(h, &c);
  return c.Height();
}

// Items that fit wholly from the top item on (at least one).
int PageCount(HWND h, List* l) {
  // Adds heights until one no longer fits: with a client height of 50 and rows of 16, the sums 16,
  // 32 and 48 fit and 64 does not, so the page is 3.
  int y = 0, n = 0, ch = ClientHeight(h);
  for (int i = l->top; i < Count(l); ++i) {
    y += HeightOf(h, l, i);
    if (y > ch) break;
    ++n;
  }
  // With no items from the top on there is nothing to add up, so the page is worked out from the
  // common row height.
  if (!Variable(h) && Count(l) - l->top < 1) n = ch / std::max(1, l->itemHeight);
  // A page of at least one keeps paging moving even when a single item is taller than the window.
  return std::max(1, n);
}

// Client coordinates relative to the top item; items above it get negative ones. With top 2 and
// rows of 16, item 4 lies at 32 to 48 and item 1 at -16 to 0.
TRect ItemRect(HWND h, List* l, int i) {
  TRect c;
  GetClientRect(h, &c);
  int y = 0;
  if (i >= l->top)
    for (int k = l->top; k < i; ++k) y += HeightOf(h, l, k);
  else
    for (int k = i; k < l->top; ++k) y -= HeightOf(h, l, k);
  return {c.Left, y, c.Right, y + HeightOf(h, l, i)};
}

// Gives the nearest item even for a miss and reports the miss in outside: a y above the window
// yields the top item, one below the last item yields the last. An empty list yields 0, which is
// no valid index, so callers test Count before using it.
int ItemAt(HWND h, List* l, int y, bool& outside) {
  outside = y < 0 || y >= ClientHeight(h);
  int top = 0;
  for (int i = l->top; i < Count(l); ++i) {
    int bottom = top + HeightOf(h, l, i);
    if (y < bottom) return std::max(i, 0);
    top = bottom;
  }
  outside = true;
  return std::max(0, Count(l) - 1);
}

void UpdateScroll(HWND h, List* l) {
  if (!l->vbar) return;
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | ((Style(h) & LBS_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0);
  si.nMin = 0;
  si.nMax = std::max(0, Count(l) - 1);
  si.nPage = UINT(Count(l) ? PageCount(h, l) : 1);
  // When everything fits, the empty range makes the bar disappear, or turn grey with
  // LBS_DISABLENOSCROLL.
  if (Count(l) <= int(si.nPage)) si.nMax = 0, si.nPage = 0;
  si.nPos = l->top;
  SetScrollInfo(h, SB_VERT, &si, TRUE);
}

void Redraw(HWND h, List* l) {
  UpdateScroll(h, l);
  InvalidateRect(h, nullptr, TRUE);
}

void SetTop(HWND h, List* l, int top) {
  // The last page is full: the top stops where the last item shows at the bottom.
  int maxTop = Count(l) - 1;
  // Adds heights backwards from the last item. Ten rows of 16 in a height of 50 fit items 9, 8 and
  // 7, so maxTop is 7. A last item taller than the window ends the loop at once and stays the
  // limit itself.
  int y = 0;
  for (int i = Count(l) - 1; i >= 0; --i) {
    y += HeightOf(h, l, i);
    if (y > ClientHeight(h)) break;
    maxTop = i;
  }
  // The inner max matters for an empty list, where maxTop is -1 and clamp would get a reversed
  // range.
  top = std::clamp(top, 0, std::max(0, maxTop));
  // Nothing is redrawn when the top stays, so callers that changed items or sizes update the bar
  // and repaint themselves.
  if (top == l->top) return;
  l->top = top;
  Redraw(h, l);
}

// Scrolls as little as possible: an item above becomes the top one, an item below becomes the last
// one that fits, and a visible one moves nothing.
void EnsureVisible(HWND h, List* l, int i) {
  if (i < 0 || i >= Count(l)) return;
  if (i < l->top) return SetTop(h, l, i);
  int y = 0;
  for (int k = l->top; k <= i; ++k) y += HeightOf(h, l, k);
  if (y <= ClientHeight(h)) return;
  // Walks up from i while the items before it still fit. For item 5, rows of 16 and a height of
  // 50, the sum goes 16, 32, 48 and the new top is 3.
  int t = i, acc = HeightOf(h, l, i);
  while (t > 0 && acc + HeightOf(h, l, t - 1) <= ClientHeight(h)) acc += HeightOf(h, l, --t);
  SetTop(h, l, t);
}

// Asks the owner for a height: of one item when i is valid, otherwise (-1) of all rows. The field
// is filled beforehand, so an owner that does not answer leaves the default, and the result is at
// least 1.
void Measure(HWND h, List* l, int i) {
  MEASUREITEMSTRUCT mi;
  mi.CtlType = l->combo ? ODT_COMBOBOX : ODT_LISTBOX;
  mi.CtlID = OwnerId(h, l);
  mi.itemID = UINT(i);
  mi.itemHeight = UINT(l->itemHeight);
  mi.itemData = i >= 0 && i < Count(l) ? l->items[size_t(i)].data : 0;
  SendMessage(Owner(h, l), WM_MEASUREITEM, mi.CtlID, LPARAM(&mi));
  if (i >= 0 && i < Count(l)) l->items[size_t(i)].height = std::max<int>(1, int(mi.itemHeight));
  else l->itemHeight = std::max<int>(1, int(mi.itemHeight));
}

// Without strings the owner's item data is what is looked for.
int Find(HWND h, List* l, int after, LPARAM lp, bool exact) {
  int n = Count(l);
  if (n == 0) return LB_ERR;
  String s = HasStrings(h) && lp ? String(reinterpret_cast<const char*>(lp)) : String();
  // The search begins after the given item and wraps round, so that item itself is tried last:
  // with 5 items and after 2 the order is 3, 4, 0, 1, 2. An index out of range starts at 0.
  int start = (after < 0 || after >= n) ? 0 : after + 1;
  for (int k = 0; k < n; ++k) {
    int i = (start + k) % n;
    const Item& it = l->items[size_t(i)];
    if (!HasStrings(h)) {
      if (it.data == ULONG_PTR(lp)) return i;
      continue;
    }
    // A prefix search accepts longer items; the size test comes first so that substr is compared
    // at the full length of the key.
    if (exact ? SameText(it.text, s) : (it.text.size() >= s.size() && SameText(it.text.substr(0, s.size()), s)))
      return i;
  }
  return LB_ERR;
}

int Insert(HWND h, List* l, int index, LPARAM lp, bool sorted) {
  Item it;
  if (HasStrings(h)) it.text = lp ? reinterpret_cast<const char*>(lp) : "";
  else it.data = ULONG_PTR(lp);
  // Any index out of range, -1 included, appends.
  if (index < 0 || index > Count(l)) index = Count(l);
  if (sorted && HasStrings(h)) {
    // Stops at the first greater text, so an item goes after the ones equal to it and equal texts
    // keep their order of insertion.
    index = 0;
    while (index < Count(l) && AnsiCompareText(l->items[size_t(index)].text, it.text) <= 0) ++index;
  }
  l->items.insert(l->items.begin() + index, it);
  // The selection and the caret stay on their items when one is put before them. The first item of
  // an empty list leaves the caret at 0.
  if (l->cur >= index) ++l->cur;
  if (l->caret >= index && Count(l) > 1) ++l->caret;
  if (Variable(h)) {
    // Measured only after the insertion, because Measure reads the item's data from the list and
    // writes the height back there.
    l->items[size_t(index)].height = l->itemHeight;
    Measure(h, l, index);
  }
  Redraw(h, l);
  return index;
}

// Passing -1 matches no index and so clears all flags.
void SelectOnly(List* l, int i) {
  for (int k = 0; k < Count(l); ++k) l->items[size_t(k)].sel = k == i;
}

// Moves the caret to i as the user does; true when the selection changed.
bool UserSelect(HWND h, List* l, int i, bool shift, bool ctrl) {
  if (Count(l) == 0) return false;
  i = std::clamp(i, 0, Count(l) - 1);
  bool changed = false;
  DWORD st = Style(h);
  if (st & LBS_NOSEL) {
    l->caret = i;
  } else if (!MultiSel(h)) {
    changed = l->cur != i;
    l->cur = l->caret = l->anchor = i;
    SelectOnly(l, i);
  } else if (st & LBS_EXTENDEDSEL) {
    // Shift and Ctrl may end with the same flags as before; comparing with this copy keeps a
    // notice from going out for nothing.
    std::vector<bool> before;
    for (auto& it : l->items) before.push_back(it.sel);
    // The anchor stays put, so the range can shrink again: from anchor 2, going to 5 selects 2 to
    // 5, and then going to 3 leaves 2 to 3.
    if (shift) {
      for (int k = 0; k < Count(l); ++k)
        l->items[size_t(k)].sel = k >= std::min(l->anchor, i) && k <= std::max(l->anchor, i);
    } else if (!ctrl) {
      SelectOnly(l, i);
      l->anchor = i;
    } else {
      // With Ctrl only the caret and the anchor move. The flag itself is switched by the mouse
      // handler or by the space bar.
      l->anchor = i;
    }
    l->caret = i;
    for (int k = 0; k < Count(l); ++k) changed |= before[size_t(k)] != l->items[size_t(k)].sel;
  } else {
    // In an LBS_MULTIPLESEL list moving the caret selects nothing; a click or the space bar
    // toggles.
    l->caret = i;
  }
  EnsureVisible(h, l, i);
  InvalidateRect(h, nullptr, FALSE);
  return changed;
}

void PaintList(HWND h, List* l, HDC given) {
  PAINTSTRUCT ps;
  // BeginPaint and EndPaint go together only when no device context was handed in; a given one
  // belongs to the caller.
  HDC dc = given ? given : BeginPaint(h, &ps);
  TRect c;
  GetClientRect(h, &c);
  HBRUSH br = CtlColor(h, WM_CTLCOLORLISTBOX, dc, COLOR_WINDOW);
  // Read after CtlColor has had the device context, so colours set during that call become those
  // of the unselected items.
  COLORREF text = GetTextColor(dc), back = GetBkColor(dc);
  HGDIOBJ old = SelectObject(dc, FontOr(l->font));
  bool enabled = IsWindowEnabled(l->combo ? l->combo : h);
  // What is left below the last drawn item. It has to be filled here, because WM_ERASEBKGND erases
  // nothing.
  TRect rest = c;
  for (int i = l->top; i < Count(l); ++i) {
    TRect r = ItemRect(h, l, i);
    if (r.Top >= c.Bottom) break;
    rest.Top = r.Bottom;
    bool sel = MultiSel(h) ? l->items[size_t(i)].sel : i == l->cur;
    bool focus = l->focused && i == l->caret && !l->combo;
    if (OwnerDraw(h)) {
      DRAWITEMSTRUCT di;
      di.CtlType = l->combo ? ODT_COMBOBOX : ODT_LISTBOX;
      di.CtlID = OwnerId(h, l);
      di.itemID = UINT(i);
      di.itemAction = ODA_DRAWENTIRE;
      di.itemState = (sel ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
      di.hwndItem = l->combo ? l->combo : h;
      di.hDC = dc;
      di.rcItem = r;
      di.itemData = l->items[size_t(i)].data;
      // The owner draws with the colours of an item: text and background ready.
      SetTextColor(dc, sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
      SetBkColor(dc, sel ? GetSysColor(COLOR_HIGHLIGHT) : back);
      // Undoes whatever font, clipping or colours the owner leaves behind before the next item is
      // drawn.
      int saved = SaveDC(dc);
      SendMessage(Owner(h, l), WM_DRAWITEM, di.CtlID, LPARAM(&di));
      RestoreDC(dc, saved);
      continue;
    }
    FillRect(dc, &r, sel ? GetSysColorBrush(COLOR_HIGHLIGHT) : br);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, !enabled ? GetSysColor(COLOR_GRAYTEXT) : sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
    TRect tr = r;
    tr.Left += 2;
    const String& s = l->items[size_t(i)].text;
    DrawText(dc, s.c_str(), int(s.size()), &tr,
             DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | ((Style(h) & LBS_USETABSTOPS) ? DT_EXPANDTABS : 0));
    if (focus) DrawFocusRect(dc, &r);
  }
  if (rest.Top < rest.Bottom) FillRect(dc, &rest, br);
  // An empty list still shows that it has the focus, with a rectangle where the first row would
  // be.
  if (Count(l) == 0 && l->focused && !l->combo) {
    TRect r{c.Left, c.Top, c.Right, c.Top + l->itemHeight};
    DrawFocusRect(dc, &r);
  }
  SelectObject(dc, old);
  if (!given) EndPaint(h, &ps);
}

// A combo box's drop-down list: a popup that closes on a click.
bool Popup(HWND h, List* l) { return l->combo && !(Style(h) & WS_CHILD); }

// Gives 0 for an empty list; UserSelect turns that case away before it indexes.
int ClampIndex(List* l, int i) { return std::clamp(i, 0, std::max(0, Count(l) - 1)); }

}  // namespace

void SetListCombo(HWND list, HWND combo) {
  if (List* l = States().Get(list)) l->combo = combo;
}

// WM_LBUTTONUP accepts an item only while this flag is set, so after the reset a release counts
// only once the mouse has moved over the list again.
void ResetListHover(HWND list) {
  if (List* l = States().Get(list)) l->hovered = false;
}

LRESULT ListBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  List* l = States().Get(h);
  if (!l) {
    // Messages that arrive before WM_NCCREATE or after WM_NCDESTROY find no record and get the
    // default handling.
    if (msg != WM_NCCREATE) return DefWindowProc(h, msg, wp, lp);
    l = States().Make(h);
    l->itemHeight = FontHeight(nullptr) + 1;
    l->vbar = Style(h) & WS_VSCROLL;
    return DefWindowProc(h, msg, wp, lp);
  }
  switch (msg) {
    case WM_CREATE:
      l->owner = GetParent(h);
      // Rows of one fixed height are measured once, here; variable ones are measured as each item
      // is inserted.
      if (Style(h) & LBS_OWNERDRAWFIXED) Measure(h, l, -1);
      return 0;
    case WM_NCDESTROY:
      States().Drop(h);
      return DefWindowProc(h, msg, wp, lp);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
      l->font = HFONT(wp);
      // Owner-drawn lists keep the height their owner gave, whatever the font.
      if (!OwnerDraw(h)) l->itemHeight = FontHeight(l->font) + 1;
      Redraw(h, l);
      return 0;
    case WM_GETFONT: return LRESULT(l->font);
    case WM_WINDOWPOSCHANGING: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
      if (!(pos->flags & SWP_NOSIZE) && !(Style(h) & LBS_NOINTEGRALHEIGHT) && !Variable(h) && !l->combo) {
        TRect w, c;
        GetWindowRect(h, &w);
        GetClientRect(h, &c);
        // Cuts the height down to whole rows: with 4 pixels of border and rows of 16, a height of
        // 110 holds (110 - 4) / 16 = 6 rows and becomes 100. At least one row is kept.
        int nc = w.Height() - c.Height();
        int rows = std::max(1, (pos->cy - nc) / std::max(1, l->itemHeight));
        pos->cy = nc + rows * l->itemHeight;
      }
      return DefWindowProc(h, msg, wp, lp);
    }
    case WM_SIZE:
      // The page size has changed even if the top has not, and SetTop does nothing for an
      // unchanged top, so the bar is updated separately.
      UpdateScroll(h, l);
      SetTop(h, l, l->top);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: PaintList(h, l, HDC(wp)); return 0;
    case WM_SETFOCUS:
      l->focused = true;
      InvalidateRect(h, nullptr, FALSE);
      Notice(h, l, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      l->focused = false;
      InvalidateRect(h, nullptr, FALSE);
      Notice(h, l, LBN_KILLFOCUS);
      return 0;
    case WM_VSCROLL: {
      int top = l->top;
      switch (LOWORD(wp)) {
        case SB_LINEUP: --top; break;
        case SB_LINEDOWN: ++top; break;
        case SB_PAGEUP: top -= PageCount(h, l); break;
        case SB_PAGEDOWN: top += PageCount(h, l); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: top = HIWORD(wp); break;
        case SB_TOP: top = 0; break;
        case SB_BOTTOM: top = Count(l); break;
      }
      SetTop(h, l, top);
      return 0;
    }
    case WM_MOUSEWHEEL:
      // Three rows a notch. Multiplying before dividing lets finer wheels work: a delta of 40
      // gives 3 * 40 / 120 = 1 row.
      SetTop(h, l, l->top - 3 * GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      TPoint p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      bool outside = false;
      int i = ItemAt(h, l, p.Y, outside);
      TRect c;
      GetClientRect(h, &c);
      if (Popup(h, l)) {
        bool inside = PtInRect(&c, p);
        if (inside && Count(l)) {
          l->cur = l->caret = i;
          SelectOnly(l, i);
        }
        ComboListDone(l->combo, inside && Count(l) > 0);
        return 0;
      }
      // A simple combo box keeps the focus in its field.
      HWND focusTo = l->combo ? l->combo : h;
      // The focus is left alone when this list or another child of the combo already has it.
      if (GetFocus() != h && !(l->combo && IsChild(l->combo, GetFocus()))) SetFocus(focusTo);
      // The first press of the pair has already selected the item, so the second only reports.
      if (msg == WM_LBUTTONDBLCLK) {
        Notice(h, l, LBN_DBLCLK);
        return 0;
      }
      if (Count(l) == 0 || outside) return 0;
      bool shift = wp & MK_SHIFT, ctrl = wp & MK_CONTROL;
      bool changed;
      if (Style(h) & LBS_MULTIPLESEL) {
        l->items[size_t(i)].sel = !l->items[size_t(i)].sel;
        l->caret = i;
        changed = true;
        InvalidateRect(h, nullptr, FALSE);
      } else if ((Style(h) & LBS_EXTENDEDSEL) && ctrl) {
        l->items[size_t(i)].sel = !l->items[size_t(i)].sel;
        l->caret = l->anchor = i;
        changed = true;
        InvalidateRect(h, nullptr, FALSE);
      } else {
        changed = UserSelect(h, l, i, shift, ctrl);
      }
      l->tracking = true;
      SetCapture(h);
      if (changed) Notice(h, l, LBN_SELCHANGE);
      return 0;
    }
    case WM_MOUSEMOVE: {
      TPoint p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      TRect c;
      GetClientRect(h, &c);
      if (Popup(h, l)) {
        if (PtInRect(&c, p) && Count(l)) {
          bool outside = false;
          int i = ItemAt(h, l, p.Y, outside);
          l->hovered = true;
          if (i != l->cur) {
            l->cur = l->caret = i;
            SelectOnly(l, i);
            InvalidateRect(h, nullptr, FALSE);
          }
        }
        return 0;
      }
      if (!l->tracking || (Style(h) & LBS_MULTIPLESEL)) return 0;
      bool outside = false;
      // Dragging past an edge picks the item just beyond it, and UserSelect scrolls that one into
      // view. With top 4 and a page of 3, below the window means item 7 and above it item 3.
      int i = p.Y < 0 ? l->top - 1 : ItemAt(h, l, p.Y, outside);
      if (p.Y >= c.Bottom) i = l->top + PageCount(h, l);
      // In an extended-selection list a drag acts like Shift and stretches the range from the
      // anchor.
      if (UserSelect(h, l, ClampIndex(l, i), (Style(h) & LBS_EXTENDEDSEL) != 0, false)) Notice(h, l, LBN_SELCHANGE);
      return 0;
    }
    case WM_LBUTTONUP: {
      if (Popup(h, l)) {
        TRect c;
        GetClientRect(h, &c);
        if (l->hovered && PtInRect(&c, {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)})) ComboListDone(l->combo, true);
        return 0;
      }
      if (l->tracking) {
        l->tracking = false;
        if (GetCapture() == h) ReleaseCapture();
      }
      return 0;
    }
    case WM_CAPTURECHANGED:
      l->tracking = false;
      // A popup that loses the capture closes without accepting an item.
      if (Popup(h, l)) ComboListDone(l->combo, false);
      return 0;
    case WM_MOUSEACTIVATE:
      if (Popup(h, l)) return MA_NOACTIVATE;
      break;
    case WM_KEYDOWN: {
      if (Count(l) == 0) return 0;
      bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
      int from = MultiSel(h) ? l->caret : std::max(0, l->cur);
      int i = from;
      switch (wp) {
        case VK_UP: i = l->cur < 0 && !MultiSel(h) ? 0 : from - 1; break;
        case VK_DOWN: i = l->cur < 0 && !MultiSel(h) ? 0 : from + 1; break;
        // One row less than a page, so that a row of the old page stays in sight; a page of 5
        // moves by 4.
        case VK_PRIOR: i = from - std::max(1, PageCount(h, l) - 1); break;
        case VK_NEXT: i = from + std::max(1, PageCount(h, l) - 1); break;
        case VK_HOME: i = 0; break;
        case VK_END: i = Count(l) - 1; break;
        case VK_SPACE:
          if (Style(h) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) {
            Item& it = l->items[size_t(l->caret)];
            // Space alone sets the flag in an extended list; with Ctrl, or in an LBS_MULTIPLESEL
            // list, it toggles.
            it.sel = (Style(h) & LBS_EXTENDEDSEL) && !ctrl ? true : !it.sel;
            InvalidateRect(h, nullptr, FALSE);
            Notice(h, l, LBN_SELCHANGE);
          }
          return 0;
        default: return 0;
      }
      if (UserSelect(h, l, ClampIndex(l, i), shift, ctrl)) Notice(h, l, LBN_SELCHANGE);
      return 0;
    }
    case WM_CHAR: {
      char ch = char(wp);
      if (!HasStrings(h) || static_cast<unsigned char>(ch) < 32 || Count(l) == 0) return 0;
      String key(1, ch);
      // Starting after the current item makes repeated presses of one letter step through the
      // items that begin with it.
      int i = Find(h, l, MultiSel(h) ? l->caret : l->cur, LPARAM(key.c_str()), false);
      if (i >= 0 && UserSelect(h, l, i, false, false)) Notice(h, l, LBN_SELCHANGE);
      return 0;
    }

    case LB_ADDSTRING: return Insert(h, l, -1, lp, (Style(h) & LBS_SORT) != 0);
    // The given index is used even in an LBS_SORT list; only LB_ADDSTRING looks for the sorted
    // place.
    case LB_INSERTSTRING: return Insert(h, l, int(LPARAM(wp)), lp, false);
    case LB_DELETESTRING: {
      int i = int(wp);
      if (i < 0 || i >= Count(l)) return LB_ERR;
      l->items.erase(l->items.begin() + i);
      // Deleting the selected item leaves no selection; deleting one before it moves the index
      // along.
      if (l->cur == i) l->cur = -1;
      else if (l->cur > i) --l->cur;
      if (l->caret > i || l->caret >= Count(l)) l->caret = std::max(0, l->caret - 1);
      if (l->anchor >= Count(l)) l->anchor = std::max(0, Count(l) - 1);
      l->top = std::min(l->top, std::max(0, Count(l) - 1));
      // SetTop redraws only when the top changes, so the Redraw after it is needed for the item
      // that went away.
      SetTop(h, l, l->top);
      Redraw(h, l);
      return Count(l);
    }
    case LB_RESETCONTENT:
      l->items.clear();
      l->cur = -1;
      l->caret = l->anchor = l->top = 0;
      Redraw(h, l);
      return 0;
    case LB_INITSTORAGE: return Count(l) + int(wp);
    case LB_GETCOUNT: return Count(l);
    case LB_GETTEXT: {
      int i = int(wp);
      if (i < 0 || i >= Count(l) || !lp) return LB_ERR;
      const Item& it = l->items[size_t(i)];
      if (!HasStrings(h)) {
        std::memcpy(reinterpret_cast<void*>(lp), &it.data, sizeof it.data);
        return sizeof it.data;
      }
      // The terminating zero is copied but not counted in the result, so the caller's buffer needs
      // one more than LB_GETTEXTLEN gives.
      std::memcpy(reinterpret_cast<char*>(lp), it.text.c_str(), it.text.size() + 1);
      return LRESULT(it.text.size());
    }
    case LB_GETTEXTLEN: {
      int i = int(wp);
      if (i < 0 || i >= Count(l)) return LB_ERR;
      return HasStrings(h) ? LRESULT(l->items[size_t(i)].text.size()) : LRESULT(sizeof(ULONG_PTR));
    }
    case LB_GETITEMDATA: {
      int i = int(wp);
      if (i < 0 || i >= Count(l)) return LB_ERR;
      return LRESULT(l->items[size_t(i)].data);
    }
    case LB_SETITEMDATA: {
      int i = int(wp);
      if (i < 0 || i >= Count(l)) return LB_ERR;
      l->items[size_t(i)].data = ULONG_PTR(lp);
      return 0;
    }
    case LB_SETCURSEL: {
      if (MultiSel(h)) return LB_ERR;
      int i = int(LPARAM(wp));
      // Passing -1 is the way to clear the selection, and LB_ERR is returned for that too.
      if (i < 0 || i >= Count(l)) {
        l->cur = -1;
        SelectOnly(l, -1);
        InvalidateRect(h, nullptr, FALSE);
        return LB_ERR;
      }
      l->cur = l->caret = l->anchor = i;
      SelectOnly(l, i);
      EnsureVisible(h, l, i);
      InvalidateRect(h, nullptr, FALSE);
      return i;
    }
    case LB_GETCURSEL:
      if (MultiSel(h)) return Count(l) ? l->caret : LB_ERR;
      return l->cur;
    case LB_SETSEL: {
      if (!MultiSel(h)) return LB_ERR;
      int i = int(lp);
      if (i == -1) {
        for (auto& it : l->items) it.sel = wp != 0;
      } else {
        if (i < 0 || i >= Count(l)) return LB_ERR;
        l->items[size_t(i)].sel = wp != 0;
        l->caret = i;
      }
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    }
    case LB_GETSEL: {
      int i = int(wp);
      if (i < 0 || i >= Count(l)) return LB_ERR;
      return MultiSel(h) ? l->items[size_t(i)].sel : i == l->cur;
    }
    case LB_GETSELCOUNT: {
      if (!MultiSel(h)) return LB_ERR;
      return std::count_if(l->items.begin(), l->items.end(), [](const Item& it) { return it.sel; });
    }
    case LB_GETSELITEMS: {
      if (!MultiSel(h)) return LB_ERR;
      auto* out = reinterpret_cast<int*>(lp);
      int n = 0;
      for (int i = 0; i < Count(l) && n < int(wp); ++i)
        if (l->items[size_t(i)].sel) out[n++] = i;
      return n;
    }
    case LB_SELITEMRANGE:
    case LB_SELITEMRANGEEX: {
      if (!MultiSel(h)) return LB_ERR;
      int a = msg == LB_SELITEMRANGE ? LOWORD(std::uintptr_t(lp)) : int(wp);
      int b = msg == LB_SELITEMRANGE ? HIWORD(std::uintptr_t(lp)) : int(lp);
      // The extended form carries the wish in the order of its ends: 2 and 5 select items 2 to 5,
      // 5 and 2 clear the same items.
      bool on = msg == LB_SELITEMRANGE ? wp != 0 : a <= b;
      for (int i = std::min(a, b); i <= std::max(a, b) && i < Count(l); ++i)
        if (i >= 0) l->items[size_t(i)].sel = on;
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    }
    case LB_SETANCHORINDEX: l->anchor = ClampIndex(l, int(wp)); return 0;
    case LB_GETANCHORINDEX: return l->anchor;
    case LB_SETCARETINDEX:
      if (int(wp) < 0 || int(wp) >= Count(l)) return LB_ERR;
      l->caret = int(wp);
      EnsureVisible(h, l, l->caret);
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    case LB_GETCARETINDEX: return Count(l) ? l->caret : (MultiSel(h) ? 0 : LB_ERR);
    case LB_SETTOPINDEX:
      if (int(wp) < 0 || (int(wp) >= Count(l) && Count(l))) return LB_ERR;
      SetTop(h, l, int(wp));
      return 0;
    case LB_GETTOPINDEX: return l->top;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
      return Find(h, l, int(LPARAM(wp)), lp, msg == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
      if (!HasStrings(h)) return LB_ERR;
      int i = Find(h, l, int(LPARAM(wp)), lp, false);
      if (i < 0) return LB_ERR;
      if (MultiSel(h)) {
        l->caret = i;
        EnsureVisible(h, l, i);
        InvalidateRect(h, nullptr, FALSE);
      } else {
        SendMessage(h, LB_SETCURSEL, WPARAM(i), 0);
      }
      return i;
    }
    case LB_GETITEMRECT: {
      int i = int(wp);
      // Index 0 is allowed for an empty list and gives the place where the first item would
      // appear.
      if (i < 0 || (i >= Count(l) && i != 0) || !lp) return LB_ERR;
      *reinterpret_cast<TRect*>(lp) = ItemRect(h, l, i);
      return 0;
    }
    case LB_ITEMFROMPOINT: {
      bool outside = false;
      if (Count(l) == 0) return MAKELONG(0, 1);
      int i = ItemAt(h, l, GET_Y_LPARAM(lp), outside);
      TRect c;
      GetClientRect(h, &c);
      if (GET_X_LPARAM(lp) < 0 || GET_X_LPARAM(lp) >= c.Right) outside = true;
      return MAKELONG(WORD(i), WORD(outside ? 1 : 0));
    }
    case LB_SETITEMHEIGHT: {
      int ht = int(LOWORD(std::uintptr_t(lp)));
      int i = int(wp);
      if (ht <= 0 || ht > 255) return LB_ERR;
      if (Variable(h)) {
        if (i < 0 || i >= Count(l)) return LB_ERR;
        l->items[size_t(i)].height = ht;
      } else {
        l->itemHeight = ht;
      }
      Redraw(h, l);
      return 0;
    }
    case LB_GETITEMHEIGHT: return HeightOf(h, l, int(wp));
    case LB_SETHORIZONTALEXTENT: l->extent = int(wp); return 0;
    case LB_GETHORIZONTALEXTENT: return l->extent;
    case LB_SETTABSTOPS:
    case LB_SETCOLUMNWIDTH: return TRUE;
  }
  return DefWindowProc(h, msg, wp, lp);
}

}  // namespace winctl
