// The list view window class: items with sub-items, states and images shown as
// large icons, small icons, a list or a report with a column header, classic look.
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/ImgList.h"
#include "platform/SysUtils.h"
#include "platform/WinControlsPrivate.h"
#include "platform/WinGdi.h"

namespace {

using winctl::FontHeight;
using winctl::FontOr;
using winctl::StateMap;
using winctl::Style;

// Implements the list view window procedure on one LV record per window, made at WM_NCCREATE and
// dropped at WM_NCDESTROY. Grid, Bounds and Layout derive the rectangles from an item's index and
// the scroll position, and painting and hit testing share them. Selection, focus and check marks
// change through SetState, which asks the parent first and tells it afterwards. Such notifications
// run the parent's code, which may change the list, so loops that send them hold item ids and look
// the index up again. The header is drawn and tracked by this window itself, while a label is
// edited in a child EDIT control.
struct Item {
  String text;
  // The text is not kept here: ItemText asks the parent with LVN_GETDISPINFO each time it is
  // needed.
  bool textCallback = false;
  std::vector<String> sub;  // sub-item 1 at 0
  int image = 0;
  UINT state = 0;
  LPARAM param = 0;
  int indent = 0;
  unsigned id = 0;  // follows the item through sorts
  bool placed = false;  // icon views: put at pos by the program (LVM_SETITEMPOSITION)
  // The cell's top left corner in client coordinates while nothing is scrolled; Bounds subtracts
  // the scroll position.
  TPoint pos;
};

struct Column {
  String text;
  int width = 50;
  int fmt = LVCFMT_LEFT;
  // Which text of the item the column shows. LVM_INSERTCOLUMN presets it with the column's own
  // index. Painting uses it from the second column on; the first one draws the item's own text.
  int subItem = 0;
  int image = -1;
};

// The state behind one list view window. focus, mark, hot, downItem and editItem are indices into
// items, with -1 for none. They are positions and not ids, so putting in, removing or sorting
// items changes which item a number means.
struct LV {
  std::vector<Item> items;
  std::vector<Column> cols;
  HIMAGELIST large = nullptr, small = nullptr, state = nullptr;
  DWORD ex = 0;
  HFONT font = nullptr;
  // CLR_DEFAULT is resolved to the system colour at each use, so a changed system colour shows
  // without any message to this control. The text background falls back to the list's background.
  COLORREF bk = CLR_DEFAULT, text = CLR_DEFAULT, textBk = CLR_DEFAULT;
  UINT callbackMask = 0;
  int focus = -1;
  // The fixed end of a Shift selection.
  int mark = -1;
  int hot = -1;
  int maxLabel = -1;  // widest label, measured again after a change (-1)
  int top = 0;       // report and list: first row / column shown; icon views: pixels scrolled down
  int scrollX = 0;   // report: pixels scrolled right
  bool focused = false;
  unsigned nextId = 1;
  // Header tracking.
  int pressCol = -1;
  bool pressInside = false;
  int sizeCol = -1;
  int sizeStartX = 0, sizeStartW = 0;
  int sizeW = 0;  // the width the divider stands at (shown on the header alone without full drag)
  // Item tracking.
  bool down = false;
  int downItem = -1;
  TPoint downPt;
  bool deferSelect = false;  // a plain click on a selected item of many: select only it at button up
  bool editArmed = false;    // the press was on the label of the focused selected item
  // Label editing.
  HWND edit = nullptr;
  int editItem = -1;
  // The underlined face of the font the hot-tracking styles draw labels with.
  HFONT underlineOf = nullptr, underline = nullptr;
};

StateMap<LV>& States() {
  static StateMap<LV> m;
  return m;
}

// Identifies the timer that opens the label editor after a click; WM_TIMER hands other ids on.
constexpr UINT_PTR kEditTimer = 0x4C56;

// Read from the window style on every call, so a change of view needs no copy to be updated.
DWORD View(HWND h) { return Style(h) & LVS_TYPEMASK; }
int Count(LV* l) { return int(l->items.size()); }
bool Valid(LV* l, int i) { return i >= 0 && i < Count(l); }
bool ShowHeader(HWND h) { return View(h) == LVS_REPORT && !(Style(h) & LVS_NOCOLUMNHEADER); }
// Icon views keep every item in the grid: positions the program gives are not kept.
bool AutoArranged(HWND h) { return Style(h) & LVS_AUTOARRANGE; }
bool HotTracking(LV* l) { return l->ex & (LVS_EX_TRACKSELECT | LVS_EX_ONECLICKACTIVATE | LVS_EX_TWOCLICKACTIVATE); }

HWND Parent(HWND h) { return GetParent(h); }

// Fills in the header of each notification and returns the parent's answer. Without a parent the
// answer is 0, which callers take as no objection. The parent's handler runs before this returns,
// so items may have moved or gone by then.
LRESULT SendNotify(HWND h, NMHDR* n, UINT code) {
  n->hwndFrom = h;
  n->idFrom = UINT_PTR(GetDlgCtrlID(h));
  n->code = code;
  HWND p = Parent(h);
  return p ? SendMessage(p, WM_NOTIFY, n->idFrom, LPARAM(n)) : 0;
}

LRESULT NotifyItem(HWND h, LV* l, UINT code, int i, UINT changed = 0, UINT oldState = 0, UINT newState = 0,
                   int sub = 0, TPoint pt = {}) {
  NMLISTVIEW n;
  n.iItem = i;
  n.iSubItem = sub;
  n.uChanged = changed;
  n.uOldState = oldState;
  n.uNewState = newState;
  n.ptAction = pt;
  // An index of -1, as for a column click or the removal of all items, sends 0 instead of reading
  // an item.
  n.lParam = Valid(l, i) ? l->items[size_t(i)].param : 0;
  return SendNotify(h, &n.hdr, code);
}

void NotifyActivate(HWND h, LV* l, UINT code, int i, int sub, TPoint pt) {
  NMITEMACTIVATE n;
  n.iItem = i;
  n.iSubItem = sub;
  n.ptAction = pt;
  n.lParam = Valid(l, i) ? l->items[size_t(i)].param : 0;
  if (GetKeyState(VK_SHIFT) < 0) n.uKeyFlags |= 0x0004;  // LVKF_SHIFT
  if (GetKeyState(VK_CONTROL) < 0) n.uKeyFlags |= 0x0002;  // LVKF_CONTROL
  SendNotify(h, &n.hdr, code);
}

// ---- Texts and images, asking the parent for callback ones ----
String ItemText(HWND h, LV* l, int i, int sub) {
  Item& it = l->items[size_t(i)];
  if (sub == 0 && !it.textCallback) return it.text;
  // The vector of sub-item texts grows only when one is set, so a sub-item beyond its end simply
  // has no text.
  if (sub > 0) return size_t(sub) <= it.sub.size() ? it.sub[size_t(sub - 1)] : String();
  // The parent may fill this buffer or point pszText at a string of its own; either is copied
  // before returning. If it does neither, the zeroed buffer yields an empty text.
  char buf[260] = {0};
  NMLVDISPINFO d;
  d.item.mask = LVIF_TEXT;
  d.item.iItem = i;
  d.item.iSubItem = sub;
  d.item.pszText = buf;
  d.item.cchTextMax = int(sizeof buf);
  d.item.lParam = it.param;
  SendNotify(h, &d.hdr, LVN_GETDISPINFO);
  if (!d.item.pszText || d.item.pszText == LPSTR_TEXTCALLBACK) return String();
  return String(d.item.pszText);
}

int ItemImage(HWND h, LV* l, int i) {
  Item& it = l->items[size_t(i)];
  if (it.image != I_IMAGECALLBACK) return it.image;
  NMLVDISPINFO d;
  d.item.mask = LVIF_IMAGE;
  d.item.iItem = i;
  d.item.lParam = it.param;
  SendNotify(h, &d.hdr, LVN_GETDISPINFO);
  // With LVIF_DI_SETITEM the parent allows the answer to be kept, and from then on it is not asked
  // again for this item.
  if (d.item.mask & LVIF_DI_SETITEM) it.image = d.item.iImage;
  return d.item.iImage;
}

// ---- Metrics ----
TSize IconSize(HIMAGELIST il, int dflt) {
  int cx = 0, cy = 0;
  if (il && ImageList_GetIconSize(il, &cx, &cy)) return {cx, cy};
  return {dflt, dflt};
}
// Without a small image list the size is zero, so the layout reserves no room for an icon.
TSize SmallSize(LV* l) { return l->small ? IconSize(l->small, 16) : TSize{0, 0}; }
TSize StateSize(LV* l) {
  if (l->state) return IconSize(l->state, 16);
  // Check boxes drawn by DrawStateIcon without an image list take a column of 16 pixels.
  if (l->ex & LVS_EX_CHECKBOXES) return {16, 16};
  return {0, 0};
}
int TextWidth(HWND h, LV* l, const String& s) {
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, FontOr(l->font));
  TSize sz;
  GetTextExtentPoint32(dc, s.c_str(), int(s.size()), &sz);
  // The old font goes back before the release, so the font is not left selected in a borrowed
  // device context.
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  return sz.cx;
}
int FontH(LV* l) { return FontHeight(l->font); }
int RowHeight(LV* l) {
  // The tallest of text, icon and state image decides: a font height of 13 and icons of 16 give
  // max(17, 17, 1) = 17. The 4 pixels added to the font keep the result above zero, and other
  // methods divide by it.
  return std::max({FontH(l) + 4, SmallSize(l).cy + 1, StateSize(l).cy + 1});
}
// Zero without a header, which lets ItemArea and the hit test work without a special case.
int HeaderHeight(HWND h, LV* l) { return ShowHeader(h) ? FontH(l) + 7 : 0; }
TRect Client(HWND h) {
  TRect c;
  GetClientRect(h, &c);
  return c;
}
TRect ItemArea(HWND h, LV* l) {
  TRect c = Client(h);
  c.Top += HeaderHeight(h, l);
  return c;
}
int TotalColumnsWidth(LV* l) {
  int w = 0;
  for (auto& c : l->cols) w += c.width;
  return w;
}
// Measured from the left of the row, without the horizontal scroll. An index past the last column
// gives the full width.
int ColumnLeft(LV* l, int col) {
  int x = 0;
  for (int k = 0; k < col && k < int(l->cols.size()); ++k) x += l->cols[size_t(k)].width;
  return x;
}
int MaxLabelWidth(HWND h, LV* l) {
  if (l->maxLabel >= 0) return l->maxLabel;
  int w = 0;
  // Measuring may ask the parent for each callback text, hence the stored result; setting maxLabel
  // to -1 forces a new round.
  for (int i = 0; i < Count(l); ++i) w = std::max(w, TextWidth(h, l, ItemText(h, l, i, 0)));
  return l->maxLabel = w;
}
// List view: one column's width; small icons: one cell's width.
int ListColumnWidth(HWND h, LV* l) {
  // State image, icon, widest label and 12 pixels of space, held between 40 and 400: a 16 pixel
  // icon and a label of 70 give 98.
  return std::clamp(StateSize(l).cx + SmallSize(l).cx + MaxLabelWidth(h, l) + 12, 40, 400);
}
TSize IconCell(LV* l) {
  TSize ic = l->large ? IconSize(l->large, 32) : TSize{32, 32};
  // Room for the icon, two label lines and 12 pixels of space: an icon of 32 and a font height of
  // 13 give 32 + 26 + 12 = 70. Layout uses 6 of the 12 around the icon and label, the rest
  // separates the rows.
  return {std::max(GetSystemMetrics(SM_CXICONSPACING), ic.cx + 12), ic.cy + 2 * FontH(l) + 12};
}
TSize Cell(HWND h, LV* l) {
  switch (View(h)) {
    case LVS_ICON: return IconCell(l);
    case LVS_SMALLICON: return {ListColumnWidth(h, l), RowHeight(l)};
    case LVS_LIST: return {ListColumnWidth(h, l), RowHeight(l)};
    default: return {std::max(1, TotalColumnsWidth(l)), RowHeight(l)};
  }
}
// Items in a row (icon views) or in a column (list view).
int PerLine(HWND h, LV* l) {
  // The result is at least 1 even if the window is smaller than a cell, because Grid divides by
  // it. An area 300 wide with cells of 75 gives 4. With LVS_ALIGNLEFT the icons run downwards, so
  // the height counts instead.
  TRect a = ItemArea(h, l);
  TSize c = Cell(h, l);
  if (View(h) == LVS_LIST) return std::max(1, a.Height() / std::max(1, c.cy));
  if (View(h) == LVS_REPORT) return 1;
  if (Style(h) & LVS_ALIGNLEFT) return std::max(1, a.Height() / std::max(1, c.cy));
  return std::max(1, a.Width() / std::max(1, c.cx));
}
// Row and column of an item's cell.
void Grid(HWND h, LV* l, int i, int& row, int& col) {
  // With 4 to a line, item 9 is at row 1, column 2 in the list view, which fills columns first,
  // and at row 2, column 1 in an icon view, which fills rows first.
  int n = PerLine(h, l);
  switch (View(h)) {
    case LVS_REPORT: row = i, col = 0; return;
    case LVS_LIST: row = i % n, col = i / n; return;
    default:
      if (Style(h) & LVS_ALIGNLEFT) row = i % n, col = i / n;
      else row = i / n, col = i % n;
  }
}

// The item's whole cell in client coordinates.
TRect Bounds(HWND h, LV* l, int i) {
  // The index is not checked here. Callers pass a valid one, since the icon views read the item
  // for its own position.
  TRect a = ItemArea(h, l);
  TSize c = Cell(h, l);
  int row, col;
  Grid(h, l, i, row, col);
  switch (View(h)) {
    case LVS_REPORT: {
      // Here top counts rows: with top 5 and rows of 17, item 7 starts 34 pixels below the header.
      int y = a.Top + (i - l->top) * c.cy;
      return {a.Left - l->scrollX, y, a.Left - l->scrollX + c.cx, y + c.cy};
    }
    case LVS_LIST: {
      // Here top counts whole columns, so scrolling moves the list sideways by full cells.
      int x = a.Left + (col - l->top) * c.cx;
      return {x, a.Top + row * c.cy, x + c.cx, a.Top + (row + 1) * c.cy};
    }
    default: {
      const Item& it = l->items[size_t(i)];
      // A placed item leaves the grid, but the cells of the others are still counted from their
      // index, so its grid cell stays empty.
      if (it.placed && !AutoArranged(h))
        return {it.pos.X, it.pos.Y - l->top, it.pos.X + c.cx, it.pos.Y - l->top + c.cy};
      int x = a.Left + col * c.cx, y = a.Top + row * c.cy - l->top;
      return {x, y, x + c.cx, y + c.cy};
    }
  }
}

// The rectangles of one item in client coordinates. An image that is not there has an empty
// rectangle. label is the whole room for the text.
struct Parts {
  TRect bounds, stateIcon, icon, label, text;  // text: the label's highlighted part
};

Parts Layout(HWND h, LV* l, int i) {
  Parts p;
  p.bounds = Bounds(h, l, i);
  TRect b = p.bounds;
  Item& it = l->items[size_t(i)];
  String s = ItemText(h, l, i, 0);
  int tw = TextWidth(h, l, s);
  TSize st = StateSize(l);
  if (View(h) == LVS_ICON) {
    TSize ic = l->large ? IconSize(l->large, 32) : TSize{32, 32};
    // The icon is centred in the cell and the state image stands to its left, aligned at the
    // bottom.
    int x = b.Left + (b.Width() - ic.cx) / 2;
    p.icon = {x, b.Top + 2, x + ic.cx, b.Top + 2 + ic.cy};
    if (st.cx) p.stateIcon = {x - st.cx, p.icon.Bottom - st.cy, x, p.icon.Bottom};
    // The text box is limited to the cell. In a cell of 75 a label of 90 needs 94, more than 73,
    // so it gets a width of 73 and two lines unless wrapping is off.
    int w = std::min(tw + 4, b.Width() - 2);
    int lines = tw + 4 > b.Width() - 2 && !(Style(h) & LVS_NOLABELWRAP) ? 2 : 1;
    int lx = b.Left + (b.Width() - w) / 2;
    p.label = {b.Left + 1, p.icon.Bottom + 2, b.Right - 1, p.icon.Bottom + 2 + 2 * FontH(l) + 2};
    p.text = {lx, p.label.Top, lx + w, p.label.Top + lines * FontH(l) + 2};
    return p;
  }
  // From here x moves to the right past the indentation, the state image and the small icon; what
  // remains up to the right edge is the label.
  int x = b.Left + (View(h) == LVS_REPORT ? 2 : 0);
  // The indentation counts in icon widths, so it has no effect without a small image list.
  if (View(h) == LVS_REPORT) x += it.indent * SmallSize(l).cx;
  // In a report the first column limits the label; with no columns at all the text itself sets the
  // width.
  int right = View(h) == LVS_REPORT ? b.Left + (l->cols.empty() ? tw + 8 : l->cols[0].width) : b.Right;
  if (st.cx) {
    p.stateIcon = {x, b.Top + (b.Height() - st.cy) / 2, x + st.cx, b.Top + (b.Height() - st.cy) / 2 + st.cy};
    x += st.cx;
  }
  TSize sm = SmallSize(l);
  p.icon = {x, b.Top + (b.Height() - sm.cy) / 2, x + sm.cx, b.Top + (b.Height() - sm.cy) / 2 + sm.cy};
  x += sm.cx;
  // The max keeps the label from getting a negative width when the column is narrower than the
  // images.
  p.label = {x, b.Top, std::max(x, right), b.Bottom};
  p.text = {x, b.Top, std::min(p.label.Right, x + tw + 6), b.Bottom};
  // With full-row selection the highlight and the hits reach to the end of the row, starting after
  // the icon.
  if (View(h) == LVS_REPORT && (l->ex & LVS_EX_FULLROWSELECT)) p.text = {x, b.Top, b.Right, b.Bottom};
  return p;
}

// For column 0 this is the whole cell, images and indentation included. A column that does not
// exist gets a width of 0.
TRect SubItemRect(HWND h, LV* l, int i, int col) {
  TRect b = Bounds(h, l, i);
  int x = b.Left + ColumnLeft(l, col);
  int w = col < int(l->cols.size()) ? l->cols[size_t(col)].width : 0;
  return {x, b.Top, x + w, b.Bottom};
}

// ---- Visible range and scrolling ----
int RowsPerPage(HWND h, LV* l) { return std::max(1, ItemArea(h, l).Height() / RowHeight(l)); }
int ColumnsPerPage(HWND h, LV* l) { return std::max(1, ItemArea(h, l).Width() / std::max(1, Cell(h, l).cx)); }
int ContentHeight(HWND h, LV* l) {
  if (!Count(l)) return 0;
  int row, col, n = PerLine(h, l);
  Grid(h, l, Count(l) - 1, row, col);
  // When items run downwards the last one may stand high in a short column, so the rows of a full
  // column count: 9 items with 4 to a column put the last at row 0, yet the content is 4 rows
  // high.
  if (Style(h) & LVS_ALIGNLEFT) row = std::min(Count(l), n) - 1;
  int bottom = (row + 1) * Cell(h, l).cy;
  // Placed items can lie below the grid and then extend the content. Their position is in client
  // coordinates, so the top of the item area is subtracted.
  if ((View(h) == LVS_ICON || View(h) == LVS_SMALLICON) && !AutoArranged(h))
    for (const Item& it : l->items)
      if (it.placed) bottom = std::max(bottom, it.pos.Y + Cell(h, l).cy - ItemArea(h, l).Top);
  return bottom;
}
// Rounds up, so a started column counts: 9 items with 4 to a column make (9 + 3) / 4 = 3.
int ListColumns(HWND h, LV* l) { return (Count(l) + PerLine(h, l) - 1) / PerLine(h, l); }

// The greatest value of top in the unit of the view: rows, columns or pixels. It stops where the
// last page is full, and is 0 when scrolling is switched off.
int MaxTop(HWND h, LV* l) {
  if (Style(h) & LVS_NOSCROLL) return 0;
  switch (View(h)) {
    case LVS_REPORT: return std::max(0, Count(l) - RowsPerPage(h, l));
    case LVS_LIST: return std::max(0, ListColumns(h, l) - ColumnsPerPage(h, l));
    default: return std::max(0, ContentHeight(h, l) - ItemArea(h, l).Height());
  }
}

void UpdateScroll(HWND h, LV* l) {
  if (Style(h) & LVS_NOSCROLL) return;
  SCROLLINFO v, hz;
  v.fMask = hz.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  TRect a = ItemArea(h, l);
  switch (View(h)) {
    case LVS_REPORT:
      // In a report the vertical bar counts rows while the horizontal one counts pixels.
      v.nMin = 0, v.nMax = std::max(0, Count(l) - 1), v.nPage = UINT(RowsPerPage(h, l)), v.nPos = l->top;
      hz.nMin = 0, hz.nMax = std::max(0, TotalColumnsWidth(l) - 1), hz.nPage = UINT(std::max(0, a.Width()));
      hz.nPos = l->scrollX;
      break;
    case LVS_LIST:
      v.nMin = v.nMax = 0, v.nPage = 0, v.nPos = 0;
      hz.nMin = 0, hz.nMax = std::max(0, ListColumns(h, l) - 1), hz.nPage = UINT(ColumnsPerPage(h, l));
      hz.nPos = l->top;
      break;
    default:
      v.nMin = 0, v.nMax = std::max(0, ContentHeight(h, l) - 1), v.nPage = UINT(std::max(0, a.Height()));
      v.nPos = l->top;
      hz.nMin = hz.nMax = 0, hz.nPage = 0, hz.nPos = 0;
  }
  // A range that fits into its page is emptied, which hides the bar: 10 rows on a page of 10 give
  // nMax 9 and no bar, while 11 rows give nMax 10 and show it.
  if (v.nMax < int(v.nPage)) v.nMax = 0, v.nPage = 0;
  if (hz.nMax < int(hz.nPage)) hz.nMax = 0, hz.nPage = 0;
  // Both bars are set on each call, so one left over from another view goes away.
  SetScrollInfo(h, SB_VERT, &v, TRUE);
  SetScrollInfo(h, SB_HORZ, &hz, TRUE);
}

void Redraw(HWND h, LV* l) {
  UpdateScroll(h, l);
  InvalidateRect(h, nullptr, TRUE);
}

// Takes any value, also far out of range, and clamps it. An unchanged top returns without
// repainting.
void SetTop(HWND h, LV* l, int top) {
  top = std::clamp(top, 0, MaxTop(h, l));
  if (top == l->top) return;
  l->top = top;
  Redraw(h, l);
}

void SetScrollX(HWND h, LV* l, int x) {
  x = std::clamp(x, 0, std::max(0, TotalColumnsWidth(l) - ItemArea(h, l).Width()));
  if (x == l->scrollX) return;
  l->scrollX = x;
  Redraw(h, l);
}

// Clamps the scroll position after items or sizes changed.
void Reclamp(HWND h, LV* l) {
  // Writes the fields directly and leaves the redraw to the caller, who has to do it anyway for
  // the change that led here.
  l->top = std::clamp(l->top, 0, MaxTop(h, l));
  if (View(h) == LVS_REPORT)
    l->scrollX = std::clamp(l->scrollX, 0, std::max(0, TotalColumnsWidth(l) - ItemArea(h, l).Width()));
  else l->scrollX = 0;
}

// Returns false only for an invalid index, not for an item that was visible already.
bool EnsureVisible(HWND h, LV* l, int i, bool partialOk) {
  if (!Valid(l, i)) return false;
  int row, col;
  Grid(h, l, i, row, col);
  switch (View(h)) {
    case LVS_REPORT: {
      // With partialOk the row just below the last whole one is accepted as visible. On a page of
      // 10 with top 0, row 10 then stays where it is; without partialOk the top becomes 1.
      int rows = RowsPerPage(h, l);
      if (i < l->top) SetTop(h, l, i);
      else if (i >= l->top + rows && !(partialOk && i == l->top + rows)) SetTop(h, l, i - rows + 1);
      break;
    }
    case LVS_LIST: {
      int cols = ColumnsPerPage(h, l);
      if (col < l->top) SetTop(h, l, col);
      else if (col >= l->top + cols) SetTop(h, l, col - cols + 1);
      break;
    }
    default: {
      TSize c = Cell(h, l);
      int y = row * c.cy, hgt = ItemArea(h, l).Height();
      if (y < l->top) SetTop(h, l, y);
      else if (y + c.cy > l->top + hgt) SetTop(h, l, y + c.cy - hgt);
    }
  }
  return true;
}

void InvalidateItem(HWND h, LV* l, int i) {
  if (!Valid(l, i)) return;
  TRect r = Bounds(h, l, i);
  // In a report the strip reaches across the window, as a row may be scrolled or narrower than the
  // client area.
  if (View(h) == LVS_REPORT) r.Left = 0, r.Right = std::max(r.Right, Client(h).Right);
  InvalidateRect(h, &r, TRUE);
}

// ---- States ----
UINT NormalizeState(LV* l, UINT s) {
  // With check boxes every item shows a box: unchecked unless it has a state image.
  if ((l->ex & LVS_EX_CHECKBOXES) && !(s & LVIS_STATEIMAGEMASK)) s |= INDEXTOSTATEIMAGEMASK(1);
  return s;
}

// Declared ahead because SetState and TakeFocusFrom call each other.
bool SetState(HWND h, LV* l, int i, UINT state, UINT mask);

// Focus moves: the item that had it loses it.
void TakeFocusFrom(HWND h, LV* l, int except) {
  // Goes through SetState so that the parent hears of the loss. The recursion ends there, since
  // clearing the bit never gives the focus to an item.
  for (int k = 0; k < Count(l); ++k)
    if (k != except && (l->items[size_t(k)].state & LVIS_FOCUSED)) SetState(h, l, k, 0, LVIS_FOCUSED);
}

// Changes only the bits in mask: a selected and focused item with state 0 and mask LVIS_SELECTED
// stays focused. Returns true also when nothing had to change, and false if the parent refused or
// the item is gone.
bool SetState(HWND h, LV* l, int i, UINT state, UINT mask) {
  if (!Valid(l, i)) return false;
  UINT old = l->items[size_t(i)].state;
  UINT now = (old & ~mask) | (state & mask);
  if (now == old) return true;
  unsigned id = l->items[size_t(i)].id;
  // Any answer but 0 forbids the change, and the item stays as it was.
  if (NotifyItem(h, l, LVN_ITEMCHANGING, i, LVIF_STATE, old, now)) return false;
  // The handler may have changed the list: find the item again.
  if (!Valid(l, i) || l->items[size_t(i)].id != id) {
    auto it = std::find_if(l->items.begin(), l->items.end(), [&](const Item& x) { return x.id == id; });
    if (it == l->items.end()) return false;
    i = int(it - l->items.begin());
  }
  // Worked out again from the current bits, because the handler may have set others on the same
  // item in the meantime.
  old = l->items[size_t(i)].state;
  now = (old & ~mask) | (state & mask);
  l->items[size_t(i)].state = now;
  // The index follows the bit at once. When the previous item loses its bit further down, focus
  // already names the new one and so is not reset to -1.
  if ((now & LVIS_FOCUSED) && !(old & LVIS_FOCUSED)) l->focus = i;
  if (!(now & LVIS_FOCUSED) && l->focus == i) l->focus = -1;
  InvalidateItem(h, l, i);
  NotifyItem(h, l, LVN_ITEMCHANGED, i, LVIF_STATE, old, now);
  if ((now & LVIS_FOCUSED) && !(old & LVIS_FOCUSED)) {
    // The handler of LVN_ITEMCHANGED may have moved the item, so it is looked for by its id before
    // the others lose the focus.
    int self = -1;
    for (int k = 0; k < Count(l); ++k)
      if (l->items[size_t(k)].id == id) self = k;
    TakeFocusFrom(h, l, self);
  }
  // In a single-selection list the others are cleared after the new item is selected, so the
  // parent hears of the new selection first and the old one is still marked during that call.
  if ((now & LVIS_SELECTED) && !(old & LVIS_SELECTED) && (Style(h) & LVS_SINGLESEL)) {
    for (int k = 0; k < Count(l); ++k)
      if (l->items[size_t(k)].id != id && (l->items[size_t(k)].state & LVIS_SELECTED))
        SetState(h, l, k, 0, LVIS_SELECTED);
  }
  return true;
}

// A linear search that gives -1 once the item is gone. Ids start at 1, so callers use 0 for no
// item.
int IndexOfId(LV* l, unsigned id) {
  for (int k = 0; k < Count(l); ++k)
    if (l->items[size_t(k)].id == id) return k;
  return -1;
}

// Selects exactly the items from a to b (in index order), keeping the others clear.
void SelectRange(HWND h, LV* l, int a, int b, bool keepOthers) {
  if (a > b) std::swap(a, b);
  // The ids fix the order as it was at the call; a and b refer to that order even if a handler
  // moves or deletes items while the loop runs.
  std::vector<unsigned> ids;
  for (auto& it : l->items) ids.push_back(it.id);
  for (size_t k = 0; k < ids.size(); ++k) {
    int i = IndexOfId(l, ids[k]);
    if (i < 0) continue;
    bool in = int(k) >= a && int(k) <= b;
    if (in) SetState(h, l, i, LVIS_SELECTED, LVIS_SELECTED);
    else if (!keepOthers) SetState(h, l, i, 0, LVIS_SELECTED);
  }
}

void SelectOnly(HWND h, LV* l, int i) {
  // With no valid item the id is 0, so all items are deselected and the lookup at the end finds
  // nothing to select.
  unsigned id = Valid(l, i) ? l->items[size_t(i)].id : 0;
  std::vector<unsigned> ids;
  for (auto& it : l->items) ids.push_back(it.id);
  // The other items are cleared first, and only then does the wanted one get selection and focus
  // together.
  for (unsigned other : ids) {
    int k = IndexOfId(l, other);
    if (k >= 0 && other != id) SetState(h, l, k, 0, LVIS_SELECTED);
  }
  i = IndexOfId(l, id);
  if (i >= 0) SetState(h, l, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void ToggleCheck(HWND h, LV* l, int i) {
  if (!Valid(l, i)) return;
  UINT s = l->items[size_t(i)].state & LVIS_STATEIMAGEMASK;
  // State image 2 is the checked box and 1 the empty one; an item without a state image becomes
  // checked. Going through SetState lets the parent refuse.
  UINT next = s == INDEXTOSTATEIMAGEMASK(2) ? INDEXTOSTATEIMAGEMASK(1) : INDEXTOSTATEIMAGEMASK(2);
  SetState(h, l, i, next, LVIS_STATEIMAGEMASK);
}

int SelectedCount(LV* l) {
  int n = 0;
  for (auto& it : l->items) n += (it.state & LVIS_SELECTED) ? 1 : 0;
  return n;
}

// ---- Hit testing ----
// Report view without full-row selection: a sub-item's column holds the item only
// for a sub-item hit test (subItem given).
int HitTest(HWND h, LV* l, TPoint pt, UINT& flags, int* subItem) {
  flags = LVHT_NOWHERE;
  if (subItem) *subItem = 0;
  TRect c = Client(h);
  TRect a = ItemArea(h, l);
  // A point on the header counts as above the items.
  if (pt.Y < a.Top) {
    flags = LVHT_ABOVE;
    return -1;
  }
  if (pt.Y >= c.Bottom) flags = LVHT_BELOW;
  else if (pt.X < c.Left) flags = LVHT_TOLEFT;
  else if (pt.X >= c.Right) flags = LVHT_TORIGHT;
  if (flags != LVHT_NOWHERE) return -1;
  int first = 0, last = Count(l) - 1;
  if (View(h) == LVS_REPORT) {
    // Rows are equally high in a report, so one division finds the candidate: 40 pixels down with
    // rows of 17 is the third row shown. The other views test the items one after another.
    int i = l->top + (pt.Y - a.Top) / RowHeight(l);
    first = last = i;
  }
  for (int i = std::max(0, first); i <= last && i < Count(l); ++i) {
    Parts p = Layout(h, l, i);
    if (!PtInRect(&p.bounds, pt)) continue;
    if (View(h) == LVS_REPORT) {
      // Takes column widths off x until it falls within one. Past the last column there is no
      // item; with no columns defined col stays 0 and the row still counts.
      int x = pt.X - p.bounds.Left, col = 0;
      for (; col < int(l->cols.size()); ++col) {
        if (x < l->cols[size_t(col)].width) break;
        x -= l->cols[size_t(col)].width;
      }
      if (col >= int(l->cols.size()) && !l->cols.empty()) return -1;
      if (subItem) *subItem = col;
      if (col > 0) {
        // Outside the first column the item is hit only with full-row selection or when the caller
        // asked for the sub-item.
        if (!subItem && !(l->ex & LVS_EX_FULLROWSELECT)) return -1;
        flags = LVHT_ONITEMLABEL;
        return i;
      }
    }
    // The images are tested before the text, because the highlighted part may reach beyond its own
    // text. Blank room in a cell is no hit and the search goes on, as placed icons may overlap.
    if (!IsRectEmpty(&p.stateIcon) && PtInRect(&p.stateIcon, pt)) flags = LVHT_ONITEMSTATEICON;
    else if (!IsRectEmpty(&p.icon) && PtInRect(&p.icon, pt)) flags = LVHT_ONITEMICON;
    else if (PtInRect(&p.text, pt) || (View(h) == LVS_REPORT && PtInRect(&p.label, pt))) flags = LVHT_ONITEMLABEL;
    else if (View(h) == LVS_REPORT && (l->ex & LVS_EX_FULLROWSELECT)) flags = LVHT_ONITEMLABEL;
    else continue;
    return i;
  }
  return -1;
}

// ---- Painting ----
COLORREF Resolve(COLORREF c, int sys) { return c == CLR_DEFAULT ? GetSysColor(sys) : c; }

LRESULT CustomDraw(HWND h, NMLVCUSTOMDRAW& cd, DWORD stage) {
  cd.nmcd.dwDrawStage = stage;
  return SendNotify(h, &cd.nmcd.hdr, NM_CUSTOMDRAW);
}

void DrawStateIcon(LV* l, HDC dc, const TRect& r, UINT state) {
  // The state image number sits in bits 12 to 15 and counts from 1, with 0 for none; the image
  // list counts from 0, so number 2 draws image 1.
  UINT idx = (state & LVIS_STATEIMAGEMASK) >> 12;
  if (!idx || IsRectEmpty(&r)) return;
  if (l->state) {
    TSize s = IconSize(l->state, 16);
    ImageList_Draw(l->state, int(idx) - 1, dc, r.Left, r.Top + (r.Height() - s.cy) / 2, ILD_TRANSPARENT);
    return;
  }
  // Check boxes without a state image list: the system's own box.
  TRect box{r.Left + 2, r.Top + (r.Height() - 13) / 2, r.Left + 15, r.Top + (r.Height() - 13) / 2 + 13};
  // Matches ToggleCheck: number 2 is drawn with the check mark.
  DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | (idx == 2 ? DFCS_CHECKED : 0));
}

void DrawText1(HDC dc, const String& s, TRect r, UINT fmt) {
  // DT_NOPREFIX makes an ampersand in a text show as it is instead of underlining the next letter.
  DrawText(dc, s.c_str(), int(s.size()), &r, fmt | DT_NOPREFIX);
}

HFONT Underlined(LV* l, HFONT base) {
  // One underlined font is kept and made again only when the base font changes. The record owns
  // it: it is deleted here on a change and at WM_NCDESTROY.
  if (!l->underline || l->underlineOf != base) {
    if (l->underline) DeleteObject(l->underline);
    LOGFONT lf{};
    GetObject(base, sizeof lf, &lf);
    lf.lfUnderline = TRUE;
    l->underline = CreateFontIndirect(&lf);
    l->underlineOf = base;
  }
  return l->underline;
}

bool FullDrag(LV* l) { return l->ex & LVS_EX_HEADERFULLDRAG; }
// A column's width on the header: the one being sized shows where its divider stands.
int HeaderWidth(LV* l, int col) {
  return col == l->sizeCol && !FullDrag(l) ? l->sizeW : l->cols[size_t(col)].width;
}

UINT AlignOf(int fmt) {
  switch (fmt & LVCFMT_JUSTIFYMASK) {
    case LVCFMT_RIGHT: return DT_RIGHT;
    case LVCFMT_CENTER: return DT_CENTER;
    default: return DT_LEFT;
  }
}

void PaintItem(HWND h, LV* l, HDC dc, int i, NMLVCUSTOMDRAW& cd, LRESULT prepaint, HFONT font) {
  // The rectangles are taken once, before the parent is asked about drawing.
  Parts p = Layout(h, l, i);
  Item& it = l->items[size_t(i)];
  bool selected = (it.state & LVIS_SELECTED) || (it.state & LVIS_DROPHILITED);
  // A selected item is highlighted only while the list has the focus or with LVS_SHOWSELALWAYS; a
  // drop target is highlighted in either case.
  bool shown = selected && (l->focused || (Style(h) & LVS_SHOWSELALWAYS) || (it.state & LVIS_DROPHILITED));
  bool focusRect = l->focused && i == l->focus;
  COLORREF text = Resolve(l->text, COLOR_WINDOWTEXT);
  COLORREF textBk = l->textBk == CLR_DEFAULT ? Resolve(l->bk, COLOR_WINDOW) : l->textBk;
  cd.nmcd.rc = p.bounds;
  cd.nmcd.dwItemSpec = DWORD_PTR(i);
  cd.nmcd.lItemlParam = it.param;
  // The states are offered to the parent, who may change them for this one drawing; the item
  // itself is not altered.
  cd.nmcd.uItemState = (selected ? CDIS_SELECTED : 0) | (focusRect ? CDIS_FOCUS : 0) | (i == l->hot ? CDIS_HOT : 0);
  cd.clrText = text;
  cd.clrTextBk = textBk;
  cd.iSubItem = 0;
  LRESULT r = CDRF_DODEFAULT;
  // All that the parent or the code below selects or sets is undone by RestoreDC, on the early
  // return as well.
  int saved = SaveDC(dc);
  SelectObject(dc, font);
  // The parent is asked about single items only if it wanted that in its answer to the first stage
  // of the painting.
  if (prepaint & CDRF_NOTIFYITEMDRAW) {
    r = CustomDraw(h, cd, CDDS_ITEMPREPAINT);
    if (r & CDRF_SKIPDEFAULT) {
      RestoreDC(dc, saved);
      return;
    }
    // The owner may have changed the colours, the font (CDRF_NEWFONT) or the state.
    text = cd.clrText;
    textBk = cd.clrTextBk;
    // A parent that clears CDIS_SELECTED gets the item drawn unselected in its own colours, so
    // shown is worked out again as well.
    selected = cd.nmcd.uItemState & CDIS_SELECTED;
    shown = selected && (l->focused || (Style(h) & LVS_SHOWSELALWAYS) || (it.state & LVIS_DROPHILITED));
    // Without CDRF_NEWFONT a font the parent selected does not count.
    if (!(r & CDRF_NEWFONT)) SelectObject(dc, font);
  }
  // Without the focus the selection is grey and keeps the normal text colour.
  COLORREF selBk = l->focused || (it.state & LVIS_DROPHILITED) ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_BTNFACE);
  COLORREF selText = l->focused || (it.state & LVIS_DROPHILITED) ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text;
  bool fullRow = View(h) == LVS_REPORT && (l->ex & LVS_EX_FULLROWSELECT);
  bool enabled = IsWindowEnabled(h);
  SetBkMode(dc, TRANSPARENT);
  // Views other than the report, and a report without columns, draw one cell for the item.
  int colCount = View(h) == LVS_REPORT ? std::max(1, int(l->cols.size())) : 1;
  bool perSub = View(h) == LVS_REPORT && (r & CDRF_NOTIFYSUBITEMDRAW);
  for (int col = 0; col < colCount; ++col) {
    int sub = col < int(l->cols.size()) ? l->cols[size_t(col)].subItem : 0;
    COLORREF t = text, tb = textBk;
    if (perSub) {
      cd.iSubItem = sub;
      // Each column starts from the item's colours again, so what the parent sets for one column
      // does not carry over to the next.
      cd.clrText = text;
      cd.clrTextBk = textBk;
      cd.nmcd.rc = l->cols.empty() ? p.bounds : SubItemRect(h, l, i, col);
      LRESULT rs = CustomDraw(h, cd, CDDS_ITEMPREPAINT | CDDS_SUBITEM);
      if (rs & CDRF_SKIPDEFAULT) continue;
      t = cd.clrText;
      tb = cd.clrTextBk;
      if (!(rs & CDRF_NEWFONT)) SelectObject(dc, font);
    }
    if (col == 0) {
      TRect cellR = View(h) == LVS_REPORT && !l->cols.empty() ? SubItemRect(h, l, i, 0) : p.bounds;
      // Paint has already filled the list's background, so the cell is filled only for a different
      // colour; CLR_NONE means to leave what is there.
      if (View(h) == LVS_REPORT && tb != CLR_NONE && tb != Resolve(l->bk, COLOR_WINDOW)) {
        HBRUSH b = CreateSolidBrush(tb);
        FillRect(dc, &cellR, b);
        DeleteObject(b);
      }
      DrawStateIcon(l, dc, p.stateIcon, it.state);
      HIMAGELIST il = View(h) == LVS_ICON ? l->large : l->small;
      if (il && !IsRectEmpty(&p.icon)) {
        // The overlay number uses the same bits in the item state and in the drawing style, so it
        // is passed on without shifting.
        UINT style = ILD_TRANSPARENT | (it.state & LVIS_OVERLAYMASK);
        if (shown && l->focused) style |= ILD_SELECTED;
        ImageList_Draw(il, ItemImage(h, l, i), dc, p.icon.Left, p.icon.Top, style);
      }
      String s = ItemText(h, l, i, 0);
      TRect hi = p.text;
      if (fullRow) hi.Right = std::min(p.bounds.Right, std::max(hi.Right, p.bounds.Right));
      if (shown) {
        HBRUSH b = CreateSolidBrush(selBk);
        FillRect(dc, &hi, b);
        DeleteObject(b);
      }
      // Hot tracking: the item under the mouse in the hot colour, underlined by the styles.
      bool hot = HotTracking(l) && i == l->hot;
      // The hot colour gives way to a text colour the parent chose for this item.
      bool hotColour = hot && (l->ex & (LVS_EX_ONECLICKACTIVATE | LVS_EX_TWOCLICKACTIVATE | LVS_EX_UNDERLINEHOT)) &&
                       t == Resolve(l->text, COLOR_WINDOWTEXT);
      bool underlined = HotTracking(l) && (l->ex & (hot ? LVS_EX_UNDERLINEHOT : LVS_EX_UNDERLINECOLD));
      // Built from the font in the device context at this moment, so a font the parent selected is
      // underlined too. plain is what restores it after the label.
      HGDIOBJ plain = underlined ? SelectObject(dc, Underlined(l, HFONT(GetCurrentObject(dc, OBJ_FONT)))) : nullptr;
      SetTextColor(dc, !enabled ? GetSysColor(COLOR_GRAYTEXT)
                       : shown  ? selText
                       : hotColour ? GetSysColor(COLOR_HOTLIGHT)
                                   : t);
      if (View(h) == LVS_ICON) {
        // A highlighted or focused label stays inside its box; the others may use the full label
        // room.
        TRect tr = shown || focusRect ? p.text : p.label;
        tr.Left += 2, tr.Right -= 2;
        UINT wrap = Style(h) & LVS_NOLABELWRAP ? DT_SINGLELINE : DT_WORDBREAK;
        DrawText1(dc, s, tr, DT_CENTER | wrap | DT_END_ELLIPSIS);
      } else {
        TRect tr = p.label;
        tr.Left += 2, tr.Right -= 2;
        DrawText1(dc, s, tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
      }
      if (plain) SelectObject(dc, plain);
      if (focusRect && !fullRow) {
        // The pattern of the focus rectangle depends on the colours of the device context, so both
        // are set to fixed values first.
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkColor(dc, RGB(255, 255, 255));
        DrawFocusRect(dc, &hi);
      }
    } else {
      TRect cr = SubItemRect(h, l, i, col);
      // In a highlighted full row the first column has already painted the bar across the whole
      // row, and a cell background here would cover it.
      if (!shown || !fullRow) {
        if (tb != CLR_NONE && tb != Resolve(l->bk, COLOR_WINDOW)) {
          HBRUSH b = CreateSolidBrush(tb);
          FillRect(dc, &cr, b);
          DeleteObject(b);
        }
      }
      SetTextColor(dc, !enabled ? GetSysColor(COLOR_GRAYTEXT) : (shown && fullRow) ? selText : t);
      TRect tr = cr;
      // The 6 pixels on each side are the 12 that AutoWidth adds to the widest text.
      tr.Left += 6, tr.Right -= 6;
      DrawText1(dc, ItemText(h, l, i, sub), tr,
                AlignOf(l->cols[size_t(col)].fmt) | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    if (perSub) {
      cd.nmcd.rc = l->cols.empty() ? p.bounds : SubItemRect(h, l, i, col);
      cd.iSubItem = sub;
      // Sub-item post-paint is asked only of those who asked for sub-item drawing.
    }
  }
  // Drawn after the columns, since their backgrounds would cover it. It starts at the text and
  // leaves the images outside.
  if (focusRect && fullRow) {
    TRect fr = p.bounds;
    fr.Left = p.text.Left;
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    DrawFocusRect(dc, &fr);
  }
  if (r & CDRF_NOTIFYPOSTPAINT) {
    cd.nmcd.rc = p.bounds;
    cd.iSubItem = 0;
    CustomDraw(h, cd, CDDS_ITEMPOSTPAINT);
  }
  RestoreDC(dc, saved);
}

void PaintHeader(HWND h, LV* l, HDC dc, HFONT font) {
  int hh = HeaderHeight(h, l);
  if (!hh) return;
  TRect c = Client(h);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  // The header starts at the same offset as the rows, so the two scroll sideways together.
  int x = -l->scrollX;
  for (size_t k = 0; k < l->cols.size(); ++k) {
    const Column& col = l->cols[k];
    int width = HeaderWidth(l, int(k));
    TRect r{x, 0, x + width, hh};
    x += width;
    // x has already moved on, so leaving out a hidden column does not shift the ones after it.
    if (r.Right <= c.Left || width <= 0) continue;
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    bool pressed = int(k) == l->pressCol && l->pressInside;
    TRect e = r;
    // A pressed column looks sunken, and its text moves by one pixel. Once the mouse leaves it,
    // pressInside is false and it looks raised again.
    if (pressed) DrawEdge(dc, &e, BDR_SUNKENOUTER, BF_RECT | BF_FLAT);
    else DrawEdge(dc, &e, EDGE_RAISED, BF_RECT);
    TRect tr{r.Left + 6, r.Top, r.Right - 6, r.Bottom};
    if (pressed) OffsetRect(&tr, 1, 1);
    DrawText1(dc, col.text, tr, AlignOf(col.fmt) | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  }
  // The room to the right of the last column is filled with an empty header part.
  if (x < c.Right) {
    TRect r{x, 0, c.Right, hh};
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
  }
  SelectObject(dc, old);
}

void Paint(HWND h, LV* l, HDC given) {
  PAINTSTRUCT ps;
  // Only a device context from BeginPaint is ended below; a given one stays with its owner.
  HDC dc = given ? given : BeginPaint(h, &ps);
  TRect c = Client(h);
  HFONT font = FontOr(l->font);
  HBRUSH bk = CreateSolidBrush(Resolve(l->bk, COLOR_WINDOW));
  FillRect(dc, &c, bk);
  DeleteObject(bk);
  NMLVCUSTOMDRAW cd;
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = c;
  // The answer decides about the rest: skip the drawing, ask for each item, or ask again at the
  // end.
  LRESULT pre = CustomDraw(h, cd, CDDS_PREPAINT);
  if (!(pre & CDRF_SKIPDEFAULT)) {
    TRect a = ItemArea(h, l);
    int saved = SaveDC(dc);
    // Keeps rows and grid lines off the header. The clipping is lifted by RestoreDC before the
    // header is painted.
    IntersectClipRect(dc, a.Left, a.Top, a.Right, a.Bottom);
    int first = 0, last = Count(l) - 1;
    if (View(h) == LVS_REPORT) {
      first = l->top;
      // One row more than the page, for the row cut off at the bottom: with top 5 and a page of
      // 10, rows 5 to 15 are drawn.
      last = std::min(last, l->top + RowsPerPage(h, l));
    }
    for (int i = first; i <= last && i < Count(l); ++i) {
      TRect b = Bounds(h, l, i);
      if (View(h) != LVS_REPORT) {
        TRect x;
        if (!IntersectRect(&x, &b, &a)) continue;
      }
      PaintItem(h, l, dc, i, cd, pre, font);
    }
    if (View(h) == LVS_REPORT && (l->ex & LVS_EX_GRIDLINES)) {
      HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
      HGDIOBJ op = SelectObject(dc, pen);
      int rh = RowHeight(l);
      // The lines take the last pixel of each row and go on below the last item to the bottom of
      // the window.
      for (int y = a.Top + rh - 1; y < a.Bottom; y += rh) {
        MoveToEx(dc, a.Left, y, nullptr);
        LineTo(dc, a.Right, y);
      }
      int x = -l->scrollX;
      for (auto& col : l->cols) {
        x += col.width;
        MoveToEx(dc, x - 1, a.Top, nullptr);
        LineTo(dc, x - 1, a.Bottom);
      }
      SelectObject(dc, op);
      DeleteObject(pen);
    }
    if (l->sizeCol >= 0 && !FullDrag(l)) {
      // Without full drag the columns wait for the button's release; a line shows where the divider goes.
      int x = -l->scrollX + ColumnLeft(l, l->sizeCol) + l->sizeW - 1;
      TRect line{x, a.Top, x + 1, a.Bottom};
      FillRect(dc, &line, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
    RestoreDC(dc, saved);
    PaintHeader(h, l, dc, font);
  }
  if (pre & CDRF_NOTIFYPOSTPAINT) {
    cd.nmcd.rc = c;
    // The item fields still hold what the last item left in them and are cleared for the closing
    // call.
    cd.nmcd.dwItemSpec = 0;
    cd.nmcd.uItemState = 0;
    CustomDraw(h, cd, CDDS_POSTPAINT);
  }
  if (!given) EndPaint(h, &ps);
}

// ---- Items ----
int SortedPosition(HWND h, LV* l, const String& s) {
  bool desc = Style(h) & LVS_SORTDESCENDING;
  int i = 0;
  // Stops at the first item that belongs after s, so a text goes behind its equals: b into a, b, c
  // gets position 2. Callback texts are asked from the parent on the way.
  for (; i < Count(l); ++i) {
    int c = AnsiCompareText(s, ItemText(h, l, i, 0));
    if (desc ? c > 0 : c < 0) break;
  }
  return i;
}

void ApplyItem(LV* l, Item& it, const LVITEM& v) {
  // Only the fields named in the mask are touched. The state is left out on purpose of the
  // callers, who pass it through SetState or filter it first.
  if (v.mask & LVIF_TEXT) {
    it.textCallback = v.pszText == LPSTR_TEXTCALLBACK;
    it.text = it.textCallback || !v.pszText ? String() : String(v.pszText);
  }
  if (v.mask & LVIF_IMAGE) it.image = v.iImage;
  if (v.mask & LVIF_PARAM) it.param = v.lParam;
  if (v.mask & LVIF_INDENT) it.indent = v.iIndent;
  (void)l;
}

int InsertItem(HWND h, LV* l, const LVITEM* v) {
  if (!v || v->iSubItem != 0) return -1;
  Item it;
  it.id = l->nextId++;
  ApplyItem(l, it, *v);
  if (v->mask & LVIF_STATE) it.state = v->state & v->stateMask;
  it.state = NormalizeState(l, it.state);
  // Focus and selection are held back and set through SetState once the item is in the list, so
  // that the parent is notified and the previous focus is taken away.
  UINT wanted = it.state & (LVIS_FOCUSED | LVIS_SELECTED);
  it.state &= ~(LVIS_FOCUSED | LVIS_SELECTED);
  // An index beyond the end appends and a negative one inserts at the front; a sorting style
  // replaces it by the sorted place.
  int i = std::clamp(v->iItem, 0, Count(l));
  if (Style(h) & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) i = SortedPosition(h, l, it.text);
  l->items.insert(l->items.begin() + i, std::move(it));
  l->maxLabel = -1;
  // The stored indices move along with their items; -1 is never at or above i and so stays.
  if (l->focus >= i) ++l->focus;
  if (l->mark >= i) ++l->mark;
  if (l->hot >= i) ++l->hot;
  Redraw(h, l);
  NotifyItem(h, l, LVN_INSERTITEM, i);
  // The handler of LVN_INSERTITEM may have emptied the list, so the index is tested again.
  if (wanted && Valid(l, i)) SetState(h, l, i, wanted, wanted);
  return i;
}

void Unindex(LV* l, int& ref, int i) {
  // After item 3 is removed, a 5 becomes 4 and a 3 becomes -1.
  if (ref == i) ref = -1;
  else if (ref > i) --ref;
}

bool DeleteItem(HWND h, LV* l, int i, bool notify) {
  if (!Valid(l, i)) return false;
  unsigned id = l->items[size_t(i)].id;
  // Sent while the item still exists, so the parent can read it and free what lParam points to. If
  // the handler removed the item itself, the lookup fails and the deletion counts as done.
  if (notify) NotifyItem(h, l, LVN_DELETEITEM, i);
  i = IndexOfId(l, id);
  if (i < 0) return true;
  // An open editor is not closed here; with editItem at -1, EndEdit later closes it without
  // reporting or storing a text.
  if (l->editItem == i) l->editItem = -1;
  l->items.erase(l->items.begin() + i);
  l->maxLabel = -1;
  Unindex(l, l->focus, i);
  Unindex(l, l->mark, i);
  Unindex(l, l->hot, i);
  Unindex(l, l->downItem, i);
  if (l->editItem > i) --l->editItem;
  Reclamp(h, l);
  Redraw(h, l);
  return true;
}

// Declared ahead for DeleteAll and the editor's procedure, which both end an edit.
void EndEdit(HWND h, LV* l, bool accept);

bool DeleteAll(HWND h, LV* l) {
  if (l->edit) EndEdit(h, l, false);
  // An answer other than 0 means that the parent does not want LVN_DELETEITEM for each item.
  bool perItem = !NotifyItem(h, l, LVN_DELETEALLITEMS, -1);
  // Removing from the end means that no remaining item has to move.
  while (Count(l)) {
    if (!DeleteItem(h, l, Count(l) - 1, perItem)) break;
  }
  l->focus = l->mark = l->hot = l->downItem = -1;
  l->top = l->scrollX = 0;
  Redraw(h, l);
  return true;
}

bool GetItem(HWND h, LV* l, LVITEM* v) {
  if (!v || !Valid(l, v->iItem)) return false;
  Item& it = l->items[size_t(v->iItem)];
  if (v->mask & LVIF_TEXT) {
    String s = ItemText(h, l, v->iItem, v->iSubItem);
    if (v->pszText && v->cchTextMax > 0) {
      // Leaves room for the terminating zero: a buffer of 4 takes the first three characters of a
      // longer text.
      size_t n = std::min(s.size(), size_t(v->cchTextMax - 1));
      std::memcpy(v->pszText, s.data(), n);
      v->pszText[n] = 0;
    }
  }
  // Sub-items have nothing but a text, so the other fields are filled in for the item alone.
  if (v->iSubItem == 0) {
    if (v->mask & LVIF_IMAGE) v->iImage = ItemImage(h, l, v->iItem);
    if (v->mask & LVIF_PARAM) v->lParam = it.param;
    if (v->mask & LVIF_STATE) v->state = it.state & v->stateMask;
    if (v->mask & LVIF_INDENT) v->iIndent = it.indent;
  }
  return true;
}

bool SetSubText(HWND h, LV* l, int i, int sub, LPCSTR s) {
  if (!Valid(l, i) || sub < 1) return false;
  Item& it = l->items[size_t(i)];
  // Grows the vector when needed: setting sub-item 3 on an item that has one text resizes to 3 and
  // writes at index 2; the gap stays empty.
  if (it.sub.size() < size_t(sub)) it.sub.resize(size_t(sub));
  it.sub[size_t(sub - 1)] = s && s != LPSTR_TEXTCALLBACK ? String(s) : String();
  InvalidateItem(h, l, i);
  return true;
}

bool SetItem(HWND h, LV* l, const LVITEM* v) {
  if (!v || !Valid(l, v->iItem)) return false;
  int i = v->iItem;
  if (v->iSubItem > 0) return (v->mask & LVIF_TEXT) ? SetSubText(h, l, i, v->iSubItem, v->pszText) : true;
  UINT changed = v->mask & (LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_INDENT);
  if (changed) {
    // One question covers all the fields to be changed; a refusal leaves every one of them as it
    // was.
    if (NotifyItem(h, l, LVN_ITEMCHANGING, i, changed)) return false;
    if (!Valid(l, i)) return false;
    ApplyItem(l, l->items[size_t(i)], *v);
    l->maxLabel = -1;
    if (Style(h) & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) Redraw(h, l);
    else InvalidateItem(h, l, i);
    NotifyItem(h, l, LVN_ITEMCHANGED, i, changed);
  }
  // The state comes last and has its own pair of notifications in SetState.
  if ((v->mask & LVIF_STATE) && Valid(l, i)) return SetState(h, l, i, v->state, v->stateMask);
  return true;
}

int NextItem(HWND h, LV* l, int start, UINT flags) {
  UINT dir = flags & (LVNI_ABOVE | LVNI_BELOW | LVNI_TOLEFT | LVNI_TORIGHT);
  UINT want = flags & (LVNI_SELECTED | LVNI_FOCUSED | LVNI_CUT | LVNI_DROPHILITED);
  // All wanted bits must be set at once; with none wanted each item matches.
  auto matches = [&](int i) { return (l->items[size_t(i)].state & want) == want; };
  if (dir) {
    if (!Valid(l, start)) return -1;
    int row, col, n = PerLine(h, l);
    Grid(h, l, start, row, col);
    // True where items that follow each other stand one below the other, so up and down step by 1
    // and left and right by a whole column.
    bool byRows = View(h) == LVS_REPORT || View(h) == LVS_LIST || (Style(h) & LVS_ALIGNLEFT);
    int step = 0;
    // In an icon view with 4 to a row, below means 4 further on. A report has no neighbours to the
    // side, so the step stays 0 and the answer is -1.
    if (dir & LVNI_ABOVE) step = byRows ? -1 : -n;
    if (dir & LVNI_BELOW) step = byRows ? 1 : n;
    if (dir & LVNI_TOLEFT) step = View(h) == LVS_REPORT ? 0 : byRows ? -n : -1;
    if (dir & LVNI_TORIGHT) step = View(h) == LVS_REPORT ? 0 : byRows ? n : 1;
    if (!step) return -1;
    for (int i = start + step; Valid(l, i); i += step)
      if (matches(i)) return i;
    return -1;
  }
  if (start >= Count(l)) return -1;
  // The search excludes the start item; -1 begins with the first one.
  for (int i = start < 0 ? 0 : start + 1; i < Count(l); ++i)
    if (matches(i)) return i;
  return -1;
}

int FindItem(HWND h, LV* l, int start, const LVFINDINFO* f) {
  if (!f || !Count(l)) return -1;
  int n = Count(l);
  // Begins after start. With LVFI_WRAP the start item is tried last: 5 items from start 3 are
  // tried as 4, 0, 1, 2, 3. Without it, starting at the last item leaves no steps.
  int from = start < 0 ? 0 : std::min(start, n - 1) + 1;
  int steps = (f->flags & LVFI_WRAP) ? n : n - from;
  for (int k = 0; k < steps; ++k) {
    int i = (from + k) % n;
    // A search by lParam looks at nothing else; the texts are not compared.
    if (f->flags & LVFI_PARAM) {
      if (l->items[size_t(i)].param == f->lParam) return i;
      continue;
    }
    if (!(f->flags & (LVFI_STRING | LVFI_PARTIAL)) || !f->psz) continue;
    String s = ItemText(h, l, i, 0), want = f->psz;
    if (f->flags & LVFI_PARTIAL) {
      if (s.size() >= want.size() && AnsiCompareText(s.substr(0, want.size()), want) == 0) return i;
    } else if (AnsiCompareText(s, want) == 0) return i;
  }
  return -1;
}

bool Sort(HWND h, LV* l, LPARAM param, PFNLVCOMPARE cmp) {
  if (!cmp) return false;
  // Sorting positions first keeps the items whole should the comparison fail.
  std::vector<int> order(l->items.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = int(k);
  // The comparison gets the lParam values of two items, not their indices. They are copied first,
  // so the sort does not read the item list while the parent's function runs.
  std::vector<LPARAM> params;
  for (auto& it : l->items) params.push_back(it.param);
  // Stable, so items that compare equal keep their order, and sorting by one column after another
  // builds on the last result.
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return cmp(params[size_t(a)], params[size_t(b)], param) < 0; });
  if (order.size() != l->items.size()) return false;  // the comparison changed the list
  // Focus and mark are remembered by id and turned back into indices after the items have moved.
  int focusId = Valid(l, l->focus) ? int(l->items[size_t(l->focus)].id) : -1;
  int markId = Valid(l, l->mark) ? int(l->items[size_t(l->mark)].id) : -1;
  std::vector<Item> sorted;
  sorted.reserve(order.size());
  for (int k : order) sorted.push_back(std::move(l->items[size_t(k)]));
  l->items = std::move(sorted);
  l->focus = focusId < 0 ? -1 : IndexOfId(l, unsigned(focusId));
  l->mark = markId < 0 ? -1 : IndexOfId(l, unsigned(markId));
  Redraw(h, l);
  return true;
}

int AutoWidth(HWND h, LV* l, int col, bool useHeader) {
  int w = 0;
  int sub = l->cols[size_t(col)].subItem;
  for (int i = 0; i < Count(l); ++i) w = std::max(w, TextWidth(h, l, ItemText(h, l, i, sub)));
  // The first column also holds the images; the others need 12 pixels for the space on both sides
  // of the text.
  w += col == 0 ? StateSize(l).cx + SmallSize(l).cx + 10 : 12;
  if (useHeader) {
    w = std::max(w, TextWidth(h, l, l->cols[size_t(col)].text) + 12);
    // The last column is stretched to the window's edge: starting at 250 in a client area of 400
    // it gets at least 150.
    if (col == int(l->cols.size()) - 1) w = std::max(w, Client(h).Width() - ColumnLeft(l, col));
  }
  return w;
}

bool SetColumnWidth(HWND h, LV* l, int col, int cx) {
  if (View(h) == LVS_LIST) return true;  // one width for all: from the items
  if (col < 0 || col >= int(l->cols.size())) return false;
  // The special widths are negative numbers, so they are turned into real ones before the max
  // below would make them 0.
  if (cx == LVSCW_AUTOSIZE) cx = AutoWidth(h, l, col, false);
  else if (cx == LVSCW_AUTOSIZE_USEHEADER) cx = AutoWidth(h, l, col, true);
  l->cols[size_t(col)].width = std::max(0, cx);
  Reclamp(h, l);
  Redraw(h, l);
  return true;
}

void ApplyColumn(Column& c, const LVCOLUMN& v) {
  // Only the fields named in the mask change; a new column keeps its defaults for the rest.
  if (v.mask & LVCF_FMT) c.fmt = v.fmt;
  if (v.mask & LVCF_WIDTH) c.width = std::max(0, v.cx);
  if (v.mask & LVCF_TEXT) c.text = v.pszText ? String(v.pszText) : String();
  if (v.mask & LVCF_SUBITEM) c.subItem = v.iSubItem;
  if (v.mask & LVCF_IMAGE) c.image = v.iImage;
}

// ---- Label editing ----
// The EDIT class's procedure under each label editor, kept until the editor's last message.
std::map<HWND, WNDPROC>& EditProcs() {
  static std::map<HWND, WNDPROC> m;
  return m;
}

LRESULT EditSubProc(HWND e, UINT msg, WPARAM wp, LPARAM lp) {
  auto found = EditProcs().find(e);
  if (found == EditProcs().end()) return DefWindowProc(e, msg, wp, lp);
  // Copied out before the entry is erased, because the last message still has to reach the
  // original procedure.
  WNDPROC base = found->second;
  if (msg == WM_NCDESTROY) {
    EditProcs().erase(found);
    return CallWindowProc(base, e, msg, wp, lp);
  }
  HWND h = GetParent(e);
  LV* l = States().Get(h);
  if (!l) return CallWindowProc(base, e, msg, wp, lp);
  // Claims all keys, so a dialog does not use Enter and Escape for its own buttons.
  if (msg == WM_GETDLGCODE) return CallWindowProc(base, e, msg, wp, lp) | DLGC_WANTALLKEYS;
  if (msg == WM_KEYDOWN && (wp == VK_RETURN || wp == VK_ESCAPE)) {
    // Enter accepts the text and Escape drops it. EndEdit destroys the editor, so the message is
    // not passed on afterwards.
    EndEdit(h, l, wp == VK_RETURN);
    return 0;
  }
  // The characters that belong to the two keys are swallowed as well.
  if (msg == WM_CHAR && (wp == '\r' || wp == 27)) return 0;
  if (msg == WM_KILLFOCUS) {
    // The original procedure handles the loss of focus first, as EndEdit destroys the window. If
    // an edit is already being ended, l->edit is no longer this window and nothing happens twice.
    LRESULT r = CallWindowProc(base, e, msg, wp, lp);
    if (l->edit == e) EndEdit(h, l, true);
    return r;
  }
  return CallWindowProc(base, e, msg, wp, lp);
}

HWND BeginEdit(HWND h, LV* l, int i) {
  if (!Valid(l, i)) return nullptr;
  // Only one label is edited at a time; starting another accepts the one that is open.
  if (l->edit) EndEdit(h, l, true);
  KillTimer(h, kEditTimer);
  l->editArmed = false;
  NMLVDISPINFO d;
  d.item.mask = LVIF_TEXT | LVIF_PARAM;
  d.item.iItem = i;
  d.item.lParam = l->items[size_t(i)].param;
  String text = ItemText(h, l, i, 0);
  d.item.pszText = text.data();
  // Any answer but 0 forbids the edit, and no window has been created yet.
  if (SendNotify(h, &d.hdr, LVN_BEGINLABELEDIT)) return nullptr;
  if (!Valid(l, i)) return nullptr;
  // Scrolling has to come before Layout, whose rectangle depends on the scroll position.
  EnsureVisible(h, l, i, false);
  RegisterStandardControls();
  Parts p = Layout(h, l, i);
  TRect r = p.label;
  // The editor has a single line under an icon; elsewhere it is at least 40 wide and one pixel
  // taller than the row at top and bottom.
  if (View(h) == LVS_ICON) r.Bottom = r.Top + FontH(l) + 6;
  else r.Right = std::max(r.Right, r.Left + 40), r.Top -= 1, r.Bottom += 1;
  l->editItem = i;
  // Created without WS_VISIBLE, so it shows only after the font, the procedure and the selected
  // text are in place.
  l->edit = CreateWindowEx(0, "EDIT", text.c_str(), WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, r.Left, r.Top,
                           r.Width(), r.Height(), h, nullptr, nullptr, nullptr);
  if (!l->edit) return nullptr;
  SendMessage(l->edit, WM_SETFONT, WPARAM(FontOr(l->font)), 0);
  // The replaced procedure is stored by window handle, where EditSubProc finds it for each
  // message.
  EditProcs()[l->edit] = WNDPROC(SetWindowLongPtr(l->edit, GWLP_WNDPROC, LONG_PTR(EditSubProc)));
  SendMessage(l->edit, EM_SETSEL, 0, -1);
  ShowWindow(l->edit, SW_SHOW);
  SetFocus(l->edit);
  return l->edit;
}

void EndEdit(HWND h, LV* l, bool accept) {
  HWND e = l->edit;
  if (!e) return;
  l->edit = nullptr;  // re-entry through the edit's lost focus ends here
  int i = l->editItem;
  l->editItem = -1;
  // The text is read before the parent is told and before the window is destroyed.
  int len = GetWindowTextLength(e);
  String text(size_t(len), '\0');
  if (len) GetWindowText(e, text.data(), len + 1);
  // If the item was deleted during the edit, the editor closes without a notification.
  if (Valid(l, i)) {
    NMLVDISPINFO d;
    d.item.mask = LVIF_TEXT | LVIF_PARAM;
    d.item.iItem = i;
    d.item.lParam = l->items[size_t(i)].param;
    // A null text tells the parent that the edit was cancelled.
    d.item.pszText = accept ? text.data() : nullptr;
    d.item.cchTextMax = len + 1;
    unsigned id = l->items[size_t(i)].id;
    LRESULT ok = SendNotify(h, &d.hdr, LVN_ENDLABELEDIT);
    i = IndexOfId(l, id);
    // The text is stored only if it was accepted, the parent agreed with an answer other than 0
    // and the item still exists. A callback text belongs to the parent, who has just received the
    // new one.
    if (accept && ok && i >= 0 && !l->items[size_t(i)].textCallback) {
      l->items[size_t(i)].text = text;
      l->maxLabel = -1;
      Redraw(h, l);
    }
  }
  // Asked before the editor is destroyed. The list takes the focus back only from its own editor,
  // not from a window the user went to.
  bool hadFocus = GetFocus() == e;
  DestroyWindow(e);
  if (hadFocus && IsWindow(h)) SetFocus(h);
}

// ---- Mouse and keys ----
int DividerAt(HWND h, LV* l, int x) {
  // A grip of 3 pixels on each side of an edge. The last match wins, so a column of width 0 can be
  // pulled open again: with widths 100 and 0 both edges lie at 100 and the second column is found.
  int edge = -l->scrollX;
  int found = -1;
  for (size_t k = 0; k < l->cols.size(); ++k) {
    edge += l->cols[k].width;
    if (std::abs(x - edge) <= 3) found = int(k);
  }
  return found;
}

int ColumnAt(HWND h, LV* l, int x) {
  // Gives -1 to the right of the last column; a column of width 0 is never found.
  int left = -l->scrollX;
  for (size_t k = 0; k < l->cols.size(); ++k) {
    if (x >= left && x < left + l->cols[k].width) return int(k);
    left += l->cols[k].width;
  }
  (void)h;
  return -1;
}

TPoint PointOf(LPARAM lp) { return {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}; }

void MoveFocusTo(HWND h, LV* l, int i, bool shift, bool ctrl) {
  if (!Valid(l, i)) return;
  bool single = Style(h) & LVS_SINGLESEL;
  // In a single-selection list, or without keys, the item becomes the only selected one and the
  // start of later Shift ranges.
  if (single || (!shift && !ctrl)) {
    SelectOnly(h, l, i);
    l->mark = IndexOfId(l, Valid(l, i) ? l->items[size_t(i)].id : 0);
  } else if (shift) {
    // Without a valid mark the range starts at the first item. The mark itself stays, so the next
    // Shift step measures from the same place; Ctrl keeps the items outside the range.
    int mark = Valid(l, l->mark) ? l->mark : 0;
    unsigned id = l->items[size_t(i)].id;
    SelectRange(h, l, mark, i, ctrl);
    i = IndexOfId(l, id);
    if (i >= 0) SetState(h, l, i, LVIS_FOCUSED, LVIS_FOCUSED);
  } else {
    // With Ctrl alone only the focus moves, and the selection stays for the space bar to change.
    SetState(h, l, i, LVIS_FOCUSED, LVIS_FOCUSED);
  }
  // Uses the current focus and not i, because the handlers may have moved the items.
  EnsureVisible(h, l, l->focus, false);
}

void LButtonDown(HWND h, LV* l, WPARAM wp, LPARAM lp, bool dbl) {
  TPoint pt = PointOf(lp);
  // Taking the focus also ends an open label edit, through the editor's WM_KILLFOCUS.
  if (GetFocus() != h) SetFocus(h);
  if (ShowHeader(h) && pt.Y < HeaderHeight(h, l)) {
    // Dividers are tested before columns, so a press near an edge resizes instead of clicking the
    // column.
    int div = DividerAt(h, l, pt.X);
    if (div >= 0) {
      l->sizeCol = div;
      l->sizeStartX = pt.X;
      l->sizeStartW = l->sizeW = l->cols[size_t(div)].width;
      SetCapture(h);
      if (!FullDrag(l)) InvalidateRect(h, nullptr, FALSE);
      return;
    }
    int col = ColumnAt(h, l, pt.X);
    if (col >= 0 && !(Style(h) & LVS_NOSORTHEADER)) {
      l->pressCol = col;
      l->pressInside = true;
      SetCapture(h);
      InvalidateRect(h, nullptr, FALSE);
    }
    return;
  }
  bool shift = wp & MK_SHIFT, ctrl = wp & MK_CONTROL;
  UINT flags = 0;
  int sub = 0;
  int i = HitTest(h, l, pt, flags, nullptr);
  UINT subFlags = 0;
  // Two tests are needed: the one before says whether the item is hit under the selection rules,
  // this one only finds the column for the notification.
  HitTest(h, l, pt, subFlags, &sub);
  // A further press stops a waiting label edit, so a double click does not open the editor.
  KillTimer(h, kEditTimer);
  if (dbl) {
    l->editArmed = false;
    if (i >= 0 && flags == LVHT_ONITEMSTATEICON && (l->ex & LVS_EX_CHECKBOXES)) ToggleCheck(h, l, i);
    NotifyActivate(h, l, NM_DBLCLK, i, sub, pt);
    // The parent may close the window while handling the double click, so it is tested before the
    // second notification.
    if (i >= 0 && IsWindow(h)) NotifyActivate(h, l, LVN_ITEMACTIVATE, i, sub, pt);
    return;
  }
  // A click on a check box only switches it; selection and focus stay where they are.
  if (i >= 0 && flags == LVHT_ONITEMSTATEICON && (l->ex & LVS_EX_CHECKBOXES)) {
    ToggleCheck(h, l, i);
    return;
  }
  if (i < 0) {
    // A click on empty space clears the selection, unless Ctrl or Shift is held.
    if (!ctrl && !shift) SelectOnly(h, l, -1);
    l->down = true;
    l->downItem = -1;
    l->downPt = pt;
    SetCapture(h);
    return;
  }
  // Has to be worked out before the code below changes the selection: only a click on an item that
  // was already the single selected one may open the editor.
  bool wasFocusedSelected = i == l->focus && (l->items[size_t(i)].state & LVIS_SELECTED) && SelectedCount(l) == 1;
  l->editArmed = wasFocusedSelected && flags == LVHT_ONITEMLABEL && !shift && !ctrl && (Style(h) & LVS_EDITLABELS);
  l->deferSelect = false;
  if (ctrl && !shift && !(Style(h) & LVS_SINGLESEL)) {
    bool sel = l->items[size_t(i)].state & LVIS_SELECTED;
    // Ctrl toggles the selection but gives the focus in either case, both in one change.
    SetState(h, l, i, (sel ? 0 : LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    l->mark = i;
  } else if (!shift && (l->items[size_t(i)].state & LVIS_SELECTED) && SelectedCount(l) > 1) {
    // Keep the selection for a drag; a click without one selects only this item.
    l->deferSelect = true;
    SetState(h, l, i, LVIS_FOCUSED, LVIS_FOCUSED);
    l->mark = i;
  } else {
    MoveFocusTo(h, l, i, shift, false);
  }
  // The notifications above may have destroyed the window, and the record with it.
  if (!IsWindow(h)) return;
  l->down = true;
  l->downItem = Valid(l, i) ? i : -1;
  l->downPt = pt;
  SetCapture(h);
}

void SetHot(HWND h, LV* l, int i) {
  if (l->hot == i) return;
  // Both the old and the new item are repainted; InvalidateItem ignores -1.
  InvalidateItem(h, l, l->hot);
  l->hot = i;
  InvalidateItem(h, l, i);
}

// The item under the mouse, while no button drags anything.
void TrackHot(HWND h, LV* l, TPoint pt) {
  // While a divider or a header column is held, the hot item does not change.
  if (!HotTracking(l) || l->sizeCol >= 0 || l->pressCol >= 0) return;
  UINT flags = 0;
  int i = HitTest(h, l, pt, flags, nullptr);
  SetHot(h, l, i);
  if (i >= 0) {
    TRACKMOUSEEVENT tme;
    // Asks for WM_MOUSELEAVE, which is what clears the hot item when the mouse leaves the window.
    tme.dwFlags = TME_LEAVE;
    tme.hwndTrack = h;
    TrackMouseEvent(&tme);
  }
}

void MouseMove(HWND h, LV* l, WPARAM, LPARAM lp) {
  TPoint pt = PointOf(lp);
  TrackHot(h, l, pt);
  if (l->sizeCol >= 0) {
    // Computed from the start of the drag and not from the last move: a width of 100 grabbed at
    // 200 becomes 130 at 230. It does not go below 0.
    l->sizeW = std::max(0, l->sizeStartW + pt.X - l->sizeStartX);
    if (FullDrag(l)) {
      // With full drag the column follows at once; otherwise only sizeW changes, and the header
      // and a line show it.
      l->cols[size_t(l->sizeCol)].width = l->sizeW;
      Reclamp(h, l);
      Redraw(h, l);
    } else {
      InvalidateRect(h, nullptr, FALSE);
    }
    return;
  }
  if (l->pressCol >= 0) {
    // The press stays with its column: leaving it raises the header again, coming back sinks it.
    bool inside = pt.Y >= 0 && pt.Y < HeaderHeight(h, l) && ColumnAt(h, l, pt.X) == l->pressCol;
    if (inside != l->pressInside) {
      l->pressInside = inside;
      InvalidateRect(h, nullptr, FALSE);
    }
    return;
  }
  if (l->down && l->downItem >= 0) {
    int dx = GetSystemMetrics(SM_CXDRAG), dy = GetSystemMetrics(SM_CYDRAG);
    // The mouse must move further than the system's drag distance, so a slight tremble during a
    // click starts no drag.
    if (std::abs(pt.X - l->downPt.X) > dx || std::abs(pt.Y - l->downPt.Y) > dy) {
      int i = l->downItem;
      // The press is closed before the parent is told, as the parent may take the capture for its
      // own drag. It gets the point where the button went down, not the current one.
      l->down = false;
      l->deferSelect = false;
      l->editArmed = false;
      ReleaseCapture();
      NotifyItem(h, l, LVN_BEGINDRAG, i, 0, 0, 0, 0, l->downPt);
    }
  }
}

void LButtonUp(HWND h, LV* l, LPARAM lp) {
  TPoint pt = PointOf(lp);
  if (l->sizeCol >= 0) {
    // The final width comes from the release point, which also serves the case without full drag,
    // where the column has not changed yet.
    l->cols[size_t(l->sizeCol)].width = std::max(0, l->sizeStartW + pt.X - l->sizeStartX);
    l->sizeCol = -1;
    Reclamp(h, l);
    Redraw(h, l);
    ReleaseCapture();
    return;
  }
  if (l->pressCol >= 0) {
    // Kept in locals because the fields are reset before the capture is released.
    int col = l->pressCol;
    bool inside = l->pressInside;
    l->pressCol = -1;
    l->pressInside = false;
    ReleaseCapture();
    InvalidateRect(h, nullptr, FALSE);
    // Sent only if the button was released over the column it was pressed on. The item is -1 and
    // the column goes into iSubItem.
    if (inside) NotifyItem(h, l, LVN_COLUMNCLICK, -1, 0, 0, 0, col);
    return;
  }
  if (!l->down) return;
  l->down = false;
  ReleaseCapture();
  UINT flags = 0;
  int sub = 0;
  int i = HitTest(h, l, pt, flags, nullptr);
  UINT subFlags = 0;
  HitTest(h, l, pt, subFlags, &sub);
  if (l->deferSelect && i >= 0 && i == l->downItem) {
    SelectOnly(h, l, i);
    l->mark = i;
  }
  l->deferSelect = false;
  // Waits for the double-click time, so a second press can still stop the timer in LButtonDown.
  if (l->editArmed && i >= 0 && i == l->downItem && flags == LVHT_ONITEMLABEL)
    SetTimer(h, kEditTimer, GetDoubleClickTime(), nullptr);
  l->editArmed = false;
  // Goes out for clicks on empty space too, with the item at -1.
  NotifyActivate(h, l, NM_CLICK, i, sub, pt);
  if (i >= 0 && (l->ex & LVS_EX_ONECLICKACTIVATE) && IsWindow(h)) NotifyActivate(h, l, LVN_ITEMACTIVATE, i, sub, pt);
}

int PageStep(HWND h, LV* l) {
  switch (View(h)) {
    case LVS_REPORT: return std::max(1, RowsPerPage(h, l) - 1);
    case LVS_LIST: return PerLine(h, l);
    // Whole rows in sight times the items in a row: 3 rows of 4 make a step of 12.
    default: return PerLine(h, l) * std::max(1, ItemArea(h, l).Height() / std::max(1, Cell(h, l).cy));
  }
}

bool KeyDown(HWND h, LV* l, WPARAM key) {
  NMLVKEYDOWN kd;
  kd.wVKey = WORD(key);
  // The parent sees the key first and may even close the window, hence the test that follows.
  SendNotify(h, &kd.hdr, LVN_KEYDOWN);
  if (!IsWindow(h)) return true;
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  int n = Count(l);
  if (!n) return key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT;
  int cur = Valid(l, l->focus) ? l->focus : -1;
  int perLine = PerLine(h, l);
  // True where Up and Down move by one item and Left and Right by a whole column.
  bool byRows = View(h) == LVS_LIST || (View(h) != LVS_REPORT && (Style(h) & LVS_ALIGNLEFT));
  int target = -2;
  switch (key) {
    // Without a focused item the first one is taken.
    case VK_UP: target = cur < 0 ? 0 : View(h) == LVS_REPORT || byRows ? cur - 1 : cur - perLine; break;
    case VK_DOWN: target = cur < 0 ? 0 : View(h) == LVS_REPORT || byRows ? cur + 1 : cur + perLine; break;
    case VK_LEFT:
      if (View(h) == LVS_REPORT) {
        // A report has no items side by side, so Left and Right scroll by 8 pixels.
        SetScrollX(h, l, l->scrollX - 8);
        return true;
      }
      target = cur < 0 ? 0 : byRows ? cur - perLine : cur - 1;
      break;
    case VK_RIGHT:
      if (View(h) == LVS_REPORT) {
        SetScrollX(h, l, l->scrollX + 8);
        return true;
      }
      target = cur < 0 ? 0 : byRows ? cur + perLine : cur + 1;
      break;
    case VK_HOME: target = 0; break;
    case VK_END: target = n - 1; break;
    case VK_PRIOR: target = cur < 0 ? 0 : cur - PageStep(h, l); break;
    case VK_NEXT: target = cur < 0 ? 0 : cur + PageStep(h, l); break;
    case VK_SPACE:
      if (cur < 0) return true;
      // With check boxes the space bar switches the box; together with Ctrl it changes the
      // selection instead.
      if ((l->ex & LVS_EX_CHECKBOXES) && !ctrl) {
        ToggleCheck(h, l, cur);
        return true;
      }
      if (ctrl && !(Style(h) & LVS_SINGLESEL)) {
        bool sel = l->items[size_t(cur)].state & LVIS_SELECTED;
        SetState(h, l, cur, sel ? 0 : LVIS_SELECTED, LVIS_SELECTED);
      } else {
        SetState(h, l, cur, LVIS_SELECTED, LVIS_SELECTED);
      }
      l->mark = cur;
      return true;
    case VK_F2:
      if ((Style(h) & LVS_EDITLABELS) && cur >= 0) BeginEdit(h, l, cur);
      return true;
    case VK_RETURN:
      if (cur >= 0) {
        // The parent gets NM_RETURN first and the activation after it, if the window still exists.
        NMHDR nh;
        SendNotify(h, &nh, NM_RETURN);
        if (IsWindow(h)) NotifyActivate(h, l, LVN_ITEMACTIVATE, cur, 0, {});
      }
      return true;
    default: return false;
  }
  // Steps past the ends stop at the first or last item: with 10 items, 4 to a row, Down from item
  // 8 aims at 12 and lands on 9.
  target = std::clamp(target, 0, n - 1);
  MoveFocusTo(h, l, target, shift, ctrl);
  return true;
}

void TypeAhead(HWND h, LV* l, char ch) {
  if (!Count(l) || ch < ' ') return;
  char s[2] = {ch, 0};
  LVFINDINFO f;
  f.flags = LVFI_PARTIAL | LVFI_WRAP;
  f.psz = s;
  // Starts after the focused item and wraps, so pressing one letter again goes on to the next
  // match.
  int i = FindItem(h, l, l->focus, &f);
  if (i >= 0) MoveFocusTo(h, l, i, false, false);
}

void Scroll(HWND h, LV* l, int bar, WORD code, int track) {
  bool vert = bar == SB_VERT;
  // line, page and pos are in the unit of the bar: rows, columns or pixels, by view.
  int line = 1, page = 1, pos = 0;
  switch (View(h)) {
    case LVS_REPORT:
      // The vertical page keeps one row of the old page in sight; sideways a report moves by
      // pixels and keeps 8.
      if (vert) page = std::max(1, RowsPerPage(h, l) - 1), pos = l->top;
      else line = 8, page = std::max(8, ItemArea(h, l).Width() - 8), pos = l->scrollX;
      break;
    case LVS_LIST:
      // The list view scrolls only sideways and the icon views only up and down, so the other bar
      // is ignored.
      if (vert) return;
      page = ColumnsPerPage(h, l), pos = l->top;
      break;
    default:
      if (!vert) return;
      line = RowHeight(l), page = std::max(line, ItemArea(h, l).Height() - line), pos = l->top;
  }
  switch (code) {
    case SB_LINEUP: pos -= line; break;
    case SB_LINEDOWN: pos += line; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = track; break;
    case SB_TOP: pos = 0; break;
    // Just a number far beyond the end, which the setters clamp to the last page.
    case SB_BOTTOM: pos = 1 << 29; break;
    default: return;
  }
  if (View(h) == LVS_REPORT && !vert) SetScrollX(h, l, pos);
  else SetTop(h, l, pos);
}

void SetExStyle(HWND h, LV* l, DWORD mask, DWORD style) {
  // A mask of 0 stands for all bits, so the whole extended style is replaced.
  if (!mask) mask = 0xFFFFFFFF;
  DWORD old = l->ex;
  l->ex = (old & ~mask) | (style & mask);
  // When check boxes are switched on, items without a state image get the empty box.
  if ((l->ex & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
    for (auto& it : l->items) it.state = NormalizeState(l, it.state);
  // When they are switched off, the state numbers are cleared, unless a state image list still
  // gives them a meaning.
  if (!(l->ex & LVS_EX_CHECKBOXES) && (old & LVS_EX_CHECKBOXES) && !l->state)
    for (auto& it : l->items) it.state &= ~LVIS_STATEIMAGEMASK;
  Reclamp(h, l);
  Redraw(h, l);
}

}  // namespace

LRESULT ListViewProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  LV* l = States().Get(h);
  if (!l) {
    // The record exists from WM_NCCREATE to WM_NCDESTROY; messages outside that time get the
    // default handling.
    if (msg != WM_NCCREATE) return DefWindowProc(h, msg, wp, lp);
    States().Make(h);
    return DefWindowProc(h, msg, wp, lp);
  }
  switch (msg) {
    case WM_NCDESTROY:
      // The timer and the font are given up before the record is dropped, since l cannot be used
      // after that.
      KillTimer(h, kEditTimer);
      if (l->underline) DeleteObject(l->underline);
      States().Drop(h);
      return DefWindowProc(h, msg, wp, lp);
    // While a label is edited, Enter and Escape end the edit instead of pressing the form's buttons.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (l->edit ? DLGC_WANTALLKEYS : 0);
    case WM_SETFONT:
      l->font = HFONT(wp);
      // Another font changes the label widths, and with them the cells of the list and small icon
      // views.
      l->maxLabel = -1;
      Reclamp(h, l);
      if (lp) Redraw(h, l);
      return 0;
    case WM_GETFONT: return LRESULT(l->font);
    case WM_SIZE:
      Reclamp(h, l);
      Redraw(h, l);
      return 0;
    case WM_STYLECHANGED: {
      // Positions mean rows, columns or pixels by view: another view starts at its beginning.
      auto* ss = reinterpret_cast<const STYLESTRUCT*>(lp);
      // Reacts only if the bits of the view type differ; other style changes keep the scroll
      // position as far as it is still in range.
      if (wp == WPARAM(GWL_STYLE) && ss && ((ss->styleOld ^ ss->styleNew) & LVS_TYPEMASK)) {
        if (l->edit) EndEdit(h, l, false);
        l->top = l->scrollX = 0;
        l->maxLabel = -1;
      }
      // Arranging automatically puts the placed items back in the grid for good.
      if (wp == WPARAM(GWL_STYLE) && ss && (ss->styleNew & ~ss->styleOld & LVS_AUTOARRANGE))
        for (auto& it : l->items) it.placed = false;
      Reclamp(h, l);
      Redraw(h, l);
      if (Valid(l, l->focus)) EnsureVisible(h, l, l->focus, false);
      return 0;
    }
    // Paint fills the whole client area itself, so erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: Paint(h, l, msg == WM_PRINTCLIENT ? HDC(wp) : HDC(wp)); return 0;
    case WM_SETFOCUS: {
      l->focused = true;
      InvalidateRect(h, nullptr, FALSE);
      NMHDR n;
      SendNotify(h, &n, NM_SETFOCUS);
      return 0;
    }
    case WM_KILLFOCUS: {
      l->focused = false;
      InvalidateRect(h, nullptr, FALSE);
      NMHDR n;
      SendNotify(h, &n, NM_KILLFOCUS);
      return 0;
    }
    case WM_LBUTTONDOWN: LButtonDown(h, l, wp, lp, false); return 0;
    case WM_LBUTTONDBLCLK: LButtonDown(h, l, wp, lp, true); return 0;
    case WM_MOUSEMOVE: MouseMove(h, l, wp, lp); return 0;
    case WM_MOUSELEAVE: SetHot(h, l, -1); return 0;
    case WM_SETCURSOR:
      // One-click activation shows the hand over an item.
      if (LOWORD(std::uintptr_t(lp)) == HTCLIENT && (l->ex & LVS_EX_ONECLICKACTIVATE) && l->sizeCol < 0) {
        TPoint pt;
        GetCursorPos(&pt);
        ScreenToClient(h, &pt);
        UINT flags = 0;
        if (HitTest(h, l, pt, flags, nullptr) >= 0) {
          SetCursor(LoadCursor(nullptr, IDC_HAND));
          return TRUE;
        }
      }
      return DefWindowProc(h, msg, wp, lp);
    case WM_LBUTTONUP: LButtonUp(h, l, lp); return 0;
    case WM_RBUTTONDOWN: {
      if (GetFocus() != h) SetFocus(h);
      UINT flags = 0;
      int i = HitTest(h, l, PointOf(lp), flags, nullptr);
      // A right click on a selected item keeps a selection of several, so a menu can apply to all
      // of them; on another item it selects that one alone.
      if (i >= 0 && !(l->items[size_t(i)].state & LVIS_SELECTED)) MoveFocusTo(h, l, i, false, false);
      return 0;
    }
    case WM_RBUTTONUP: {
      UINT flags = 0;
      int sub = 0;
      TPoint pt = PointOf(lp);
      int i = HitTest(h, l, pt, flags, nullptr);
  UINT subFlags = 0;
  HitTest(h, l, pt, subFlags, &sub);
      NotifyActivate(h, l, NM_RCLICK, i, sub, pt);
      // The default handling turns the release into WM_CONTEXTMENU, so it is called as long as the
      // window exists.
      return IsWindow(h) ? DefWindowProc(h, msg, wp, lp) : 0;
    }
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
      // Losing the capture gives up a press or a resize. Without full drag the column then keeps
      // the width it had.
      if (l->pressCol >= 0 || l->sizeCol >= 0) InvalidateRect(h, nullptr, FALSE);
      l->pressCol = l->sizeCol = -1;
      l->pressInside = false;
      l->down = false;
      l->deferSelect = false;
      return msg == WM_CANCELMODE ? DefWindowProc(h, msg, wp, lp) : 0;
    case WM_TIMER:
      if (wp == kEditTimer) {
        KillTimer(h, kEditTimer);
        // The focus may have gone elsewhere during the wait, and then no editor opens.
        if (Valid(l, l->focus) && GetFocus() == h) BeginEdit(h, l, l->focus);
        return 0;
      }
      return DefWindowProc(h, msg, wp, lp);
    case WM_KEYDOWN:
      if (KeyDown(h, l, wp)) return 0;
      return DefWindowProc(h, msg, wp, lp);
    case WM_CHAR:
      // The space bar was already handled in KeyDown and is no search character.
      if (wp != ' ') TypeAhead(h, l, char(wp));
      return 0;
    case WM_VSCROLL:
    case WM_HSCROLL: {
      int bar = msg == WM_VSCROLL ? SB_VERT : SB_HORZ;
      SCROLLINFO si;
      // The thumb position is fetched in full width, because the message itself carries only 16
      // bits of it.
      si.fMask = SIF_TRACKPOS;
      GetScrollInfo(h, bar, &si);
      Scroll(h, l, bar, LOWORD(wp), si.nTrackPos);
      return 0;
    }
    case WM_MOUSEWHEEL: {
      int delta = GET_WHEEL_DELTA_WPARAM(wp);
      // Three lines a notch: a delta of -240 gives -6, that is six lines down.
      int steps = delta / 120 * 3;
      for (int k = 0; k < std::abs(steps); ++k)
        Scroll(h, l, View(h) == LVS_LIST ? SB_HORZ : SB_VERT, steps > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
      return 0;
    }
    case WM_COMMAND:
      return 0;

    case LVM_GETBKCOLOR: return LRESULT(Resolve(l->bk, COLOR_WINDOW));
    case LVM_SETBKCOLOR: l->bk = COLORREF(lp); InvalidateRect(h, nullptr, TRUE); return TRUE;
    case LVM_GETTEXTCOLOR: return LRESULT(Resolve(l->text, COLOR_WINDOWTEXT));
    case LVM_SETTEXTCOLOR: l->text = COLORREF(lp); InvalidateRect(h, nullptr, TRUE); return TRUE;
    case LVM_GETTEXTBKCOLOR: return LRESULT(l->textBk == CLR_DEFAULT ? Resolve(l->bk, COLOR_WINDOW) : l->textBk);
    case LVM_SETTEXTBKCOLOR: l->textBk = COLORREF(lp); InvalidateRect(h, nullptr, TRUE); return TRUE;
    case LVM_GETIMAGELIST:
      return LRESULT(wp == LVSIL_NORMAL ? l->large : wp == LVSIL_SMALL ? l->small : wp == LVSIL_STATE ? l->state : nullptr);
    case LVM_SETIMAGELIST: {
      // The list view keeps only the handle and destroys no image list; the previous one is
      // returned to the caller.
      HIMAGELIST* slot = wp == LVSIL_NORMAL ? &l->large : wp == LVSIL_SMALL ? &l->small : wp == LVSIL_STATE ? &l->state : nullptr;
      if (!slot) return 0;
      HIMAGELIST old = *slot;
      *slot = HIMAGELIST(lp);
      Reclamp(h, l);
      Redraw(h, l);
      return LRESULT(old);
    }
    case LVM_GETITEMCOUNT: return Count(l);
    // Only reserves memory, up to 65536 items, and adds none.
    case LVM_SETITEMCOUNT: l->items.reserve(std::min<size_t>(size_t(wp), 1 << 16)); return TRUE;
    case LVM_GETITEM: return GetItem(h, l, reinterpret_cast<LVITEM*>(lp));
    case LVM_SETITEM: return SetItem(h, l, reinterpret_cast<const LVITEM*>(lp));
    case LVM_INSERTITEM: return InsertItem(h, l, reinterpret_cast<const LVITEM*>(lp));
    case LVM_DELETEITEM: return DeleteItem(h, l, int(wp), true);
    case LVM_DELETEALLITEMS: return DeleteAll(h, l);
    case LVM_GETCALLBACKMASK: return l->callbackMask;
    case LVM_SETCALLBACKMASK: l->callbackMask = UINT(wp); return TRUE;
    case LVM_GETNEXTITEM: return NextItem(h, l, int(wp), UINT(lp));
    case LVM_FINDITEM: return FindItem(h, l, int(wp), reinterpret_cast<const LVFINDINFO*>(lp));
    case LVM_GETITEMRECT: {
      auto* r = reinterpret_cast<TRect*>(lp);
      if (!r || !Valid(l, int(wp))) return FALSE;
      Parts p = Layout(h, l, int(wp));
      // On the way in, Left names the wanted part; the same structure is then overwritten with the
      // result.
      switch (r->Left) {
        case LVIR_ICON: *r = p.icon; break;
        case LVIR_LABEL: *r = View(h) == LVS_ICON ? p.text : p.label; break;
        case LVIR_SELECTBOUNDS: {
          TRect u;
          UnionRect(&u, &p.icon, View(h) == LVS_ICON ? &p.text : &p.label);
          *r = u;
          break;
        }
        default: *r = p.bounds;
      }
      return TRUE;
    }
    case LVM_GETSUBITEMRECT: {
      auto* r = reinterpret_cast<TRect*>(lp);
      if (!r || !Valid(l, int(wp)) || View(h) != LVS_REPORT) return FALSE;
      // Top carries the sub-item and Left the part. Both are read before the result overwrites
      // them.
      int sub = r->Top, code = r->Left;
      if (sub == 0) {
        Parts p = Layout(h, l, int(wp));
        *r = code == LVIR_ICON ? p.icon : code == LVIR_LABEL ? p.label : p.bounds;
        return TRUE;
      }
      // Looks for the column by the sub-item it shows, which need not be its position.
      for (size_t k = 0; k < l->cols.size(); ++k)
        if (l->cols[k].subItem == sub) {
          *r = SubItemRect(h, l, int(wp), int(k));
          return TRUE;
        }
      return FALSE;
    }
    case LVM_GETITEMPOSITION: {
      auto* p = reinterpret_cast<TPoint*>(lp);
      if (!p || !Valid(l, int(wp))) return FALSE;
      TRect b = Bounds(h, l, int(wp));
      *p = {b.Left, b.Top};
      return TRUE;
    }
    case LVM_SETITEMPOSITION: {
      // Icon views only, and not while they arrange themselves; the other views place by rows and columns.
      if (!Valid(l, int(wp)) || (View(h) != LVS_ICON && View(h) != LVS_SMALLICON) || AutoArranged(h)) return FALSE;
      Item& it = l->items[size_t(wp)];
      // Repaints the place the item leaves; the second call covers the place it moves to.
      InvalidateItem(h, l, int(wp));
      it.placed = true;
      // Read as signed 16-bit numbers, so positions left of or above the origin stay negative.
      it.pos = {int(short(LOWORD(lp))), int(short(HIWORD(lp)))};
      InvalidateItem(h, l, int(wp));
      return TRUE;
    }
    case LVM_GETSTRINGWIDTH: return lp ? TextWidth(h, l, reinterpret_cast<LPCSTR>(lp)) : 0;
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
      auto* info = reinterpret_cast<LVHITTESTINFO*>(lp);
      if (!info) return -1;
      info->iSubItem = 0;
      // Passing the pointer is what switches HitTest to the rules for sub-items.
      info->iItem = HitTest(h, l, info->pt, info->flags, msg == LVM_SUBITEMHITTEST ? &info->iSubItem : nullptr);
      return info->iItem;
    }
    case LVM_ENSUREVISIBLE: return EnsureVisible(h, l, int(wp), lp != 0);
    case LVM_SCROLL:
      // The message gives pixels, while top counts rows here: 40 pixels with rows of 17 scroll 2
      // rows.
      if (View(h) == LVS_REPORT) {
        SetScrollX(h, l, l->scrollX + int(wp));
        SetTop(h, l, l->top + int(lp) / RowHeight(l));
      } else if (View(h) == LVS_LIST) {
        SetTop(h, l, l->top + int(wp) / std::max(1, Cell(h, l).cx));
      } else {
        SetTop(h, l, l->top + int(lp));
      }
      return TRUE;
    case LVM_REDRAWITEMS:
      for (int i = std::max(0, int(wp)); i <= int(lp) && i < Count(l); ++i) InvalidateItem(h, l, i);
      return TRUE;
    case LVM_UPDATE: Redraw(h, l); return TRUE;
    case LVM_ARRANGE:
      for (auto& it : l->items) it.placed = false;
      Redraw(h, l);
      return TRUE;
    case LVM_EDITLABEL:
      // A negative index cancels an open edit without storing the text.
      if (int(wp) < 0) {
        if (l->edit) EndEdit(h, l, false);
        return 0;
      }
      return LRESULT(BeginEdit(h, l, int(wp)));
    case LVM_GETEDITCONTROL: return LRESULT(l->edit);
    case LVM_GETCOLUMN: {
      auto* v = reinterpret_cast<LVCOLUMN*>(lp);
      if (!v || int(wp) < 0 || int(wp) >= int(l->cols.size())) return FALSE;
      const Column& c = l->cols[size_t(wp)];
      if (v->mask & LVCF_FMT) v->fmt = c.fmt;
      if (v->mask & LVCF_WIDTH) v->cx = c.width;
      if (v->mask & LVCF_SUBITEM) v->iSubItem = c.subItem;
      if (v->mask & LVCF_IMAGE) v->iImage = c.image;
      if (v->mask & LVCF_ORDER) v->iOrder = int(wp);
      if ((v->mask & LVCF_TEXT) && v->pszText && v->cchTextMax > 0) {
        size_t n = std::min(c.text.size(), size_t(v->cchTextMax - 1));
        std::memcpy(v->pszText, c.text.data(), n);
        v->pszText[n] = 0;
      }
      return TRUE;
    }
    case LVM_SETCOLUMN: {
      auto* v = reinterpret_cast<const LVCOLUMN*>(lp);
      if (!v || int(wp) < 0 || int(wp) >= int(l->cols.size())) return FALSE;
      ApplyColumn(l->cols[size_t(wp)], *v);
      Reclamp(h, l);
      Redraw(h, l);
      return TRUE;
    }
    case LVM_INSERTCOLUMN: {
      auto* v = reinterpret_cast<const LVCOLUMN*>(lp);
      if (!v) return -1;
      int i = std::clamp(int(wp), 0, int(l->cols.size()));
      Column c;
      // Set before ApplyColumn, so that a sub-item named by the caller replaces it.
      c.subItem = i;
      ApplyColumn(c, *v);
      l->cols.insert(l->cols.begin() + i, c);
      Reclamp(h, l);
      Redraw(h, l);
      return i;
    }
    case LVM_DELETECOLUMN:
      if (int(wp) < 0 || int(wp) >= int(l->cols.size())) return FALSE;
      // Only the column goes; the items keep their sub-item texts, and the other columns go on
      // showing theirs.
      l->cols.erase(l->cols.begin() + int(wp));
      Reclamp(h, l);
      Redraw(h, l);
      return TRUE;
    case LVM_GETCOLUMNWIDTH:
      if (View(h) == LVS_LIST) return ListColumnWidth(h, l);
      return int(wp) >= 0 && int(wp) < int(l->cols.size()) ? l->cols[size_t(wp)].width : 0;
    // The low word is read as signed, so the negative values for automatic widths arrive intact.
    case LVM_SETCOLUMNWIDTH: return SetColumnWidth(h, l, int(wp), int(short(LOWORD(lp))));
    case LVM_GETHEADER: return 0;
    case LVM_GETVIEWRECT: {
      auto* r = reinterpret_cast<TRect*>(lp);
      if (!r) return FALSE;
      TRect u{0, 0, 0, 0};
      for (int i = 0; i < Count(l); ++i) {
        // t holds the previous union, so that the result is not written over one of its own
        // sources.
        TRect b = Bounds(h, l, i), t = u;
        UnionRect(&u, &t, &b);
      }
      *r = u;
      return TRUE;
    }
    case LVM_GETORIGIN: {
      auto* p = reinterpret_cast<TPoint*>(lp);
      if (!p || View(h) == LVS_REPORT || View(h) == LVS_LIST) return FALSE;
      *p = {0, l->top};
      return TRUE;
    }
    case LVM_GETTOPINDEX:
      if (View(h) == LVS_REPORT) return l->top;
      // top counts columns here: with top 2 and 10 items to a column, the first item shown is 20.
      if (View(h) == LVS_LIST) return l->top * PerLine(h, l);
      return 0;
    case LVM_GETCOUNTPERPAGE:
      if (View(h) == LVS_REPORT) return RowsPerPage(h, l);
      if (View(h) == LVS_LIST) return PerLine(h, l) * ColumnsPerPage(h, l);
      return Count(l);
    case LVM_SETITEMSTATE: {
      auto* v = reinterpret_cast<const LVITEM*>(lp);
      if (!v) return FALSE;
      if (int(wp) == -1) {
        // An index of -1 means all items. Their ids are collected first, since each change
        // notifies the parent, who may alter the list.
        std::vector<unsigned> ids;
        for (auto& it : l->items) ids.push_back(it.id);
        for (unsigned id : ids) {
          int i = IndexOfId(l, id);
          if (i >= 0) SetState(h, l, i, v->state, v->stateMask);
        }
        return TRUE;
      }
      return SetState(h, l, int(wp), v->state, v->stateMask);
    }
    case LVM_GETITEMSTATE: return Valid(l, int(wp)) ? LRESULT(l->items[size_t(wp)].state & UINT(lp)) : 0;
    case LVM_GETITEMTEXT: {
      auto* v = reinterpret_cast<LVITEM*>(lp);
      if (!v || !Valid(l, int(wp))) return 0;
      String s = ItemText(h, l, int(wp), v->iSubItem);
      if (!v->pszText || v->cchTextMax <= 0) return 0;
      size_t n = std::min(s.size(), size_t(v->cchTextMax - 1));
      std::memcpy(v->pszText, s.data(), n);
      v->pszText[n] = 0;
      return LRESULT(n);
    }
    case LVM_SETITEMTEXT: {
      auto* v = reinterpret_cast<const LVITEM*>(lp);
      if (!v) return FALSE;
      // The caller's structure is only read, so the index from wParam and the mask go into a copy.
      LVITEM t = *v;
      t.iItem = int(wp);
      t.mask = LVIF_TEXT;
      return SetItem(h, l, &t);
    }
    case LVM_SORTITEMS: return Sort(h, l, LPARAM(wp), reinterpret_cast<PFNLVCOMPARE>(lp));
    case LVM_GETSELECTEDCOUNT: return SelectedCount(l);
    case LVM_GETITEMSPACING: {
      TSize c = wp ? TSize{ListColumnWidth(h, l), RowHeight(l)} : IconCell(l);
      return MAKELONG(c.cx, c.cy);
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      DWORD old = l->ex;
      SetExStyle(h, l, DWORD(wp), DWORD(lp));
      return LRESULT(old);
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return LRESULT(l->ex);
    case LVM_GETHOTITEM: return l->hot;
    case LVM_SETHOTITEM: {
      int old = l->hot;
      // An invalid index clears the hot item.
      SetHot(h, l, Valid(l, int(wp)) ? int(wp) : -1);
      return old;
    }
    case LVM_GETSELECTIONMARK: return l->mark;
    case LVM_SETSELECTIONMARK: {
      int old = l->mark;
      l->mark = int(lp);
      return old;
    }
    default: return DefWindowProc(h, msg, wp, lp);
  }
}

void RegisterListViewClass() {
  WNDCLASS existing;
  // Does nothing if the class is there already, so calling it again does no harm.
  if (GetClassInfo(nullptr, WC_LISTVIEW, &existing)) return;
  WNDCLASS wc;
  // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive at all, and CS_GLOBALCLASS makes the class
  // known to all modules of the process.
  wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
  wc.lpfnWndProc = ListViewProc;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = WC_LISTVIEW;
  RegisterClass(&wc);
}
