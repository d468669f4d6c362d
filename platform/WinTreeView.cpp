// The tree view window class.
#include "platform/WinTreeView.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

#include "platform/ImgList.h"
#include "platform/SysUtils.h"
#include "platform/WinControlsPrivate.h"

// Implements the tree view window class: TreeProc turns messages into calls on a per-window Tree,
// whose items hang as linked lists under a hidden root. Rows flattens the expanded part into a
// cached list shared by painting, hit testing, scrolling and keyboard moves, so a change to what
// is linked or expanded must mark that list stale. Many steps notify the parent window
// synchronously, and its handler may refuse the step or delete items, which is why Valid is tested
// again after many of these calls.
struct _TREEITEM {
  _TREEITEM* parent = nullptr;
  _TREEITEM* first = nullptr;
  _TREEITEM* last = nullptr;
  _TREEITEM* next = nullptr;
  _TREEITEM* prev = nullptr;
  String text;
  // Set when the text was given as LPSTR_TEXTCALLBACK; text then stays empty and TextOf asks the
  // parent window at each use.
  bool textCallback = false;
  int image = 0;
  int selImage = 0;
  int kids = -2;  // -2: by the children it has; else the cChildren given (1, 0, I_CHILDRENCALLBACK)
  UINT state = 0;
  LPARAM param = 0;
  int integral = 1;
  // Set on a whole branch before its TVN_DELETEITEM notifications go out, so that Valid rejects
  // these items while they are still linked and still in live.
  bool deleting = false;
  // -1 means not measured. New text, a state change (bold is wider) or a new font must put it back
  // to -1, or LayoutOf works with the old width.
  int width = -1;  // of the text, measured once
};

namespace winctl {
namespace {

using Item = _TREEITEM;
// Marks a colour that has not been set; the painting code then looks up the system colour at each
// paint.
constexpr COLORREF kDefault = CLR_NONE;
constexpr int kImageCallback = -1;  // I_IMAGECALLBACK
char* const kTextCallback = reinterpret_cast<char*>(std::intptr_t(-1));  // LPSTR_TEXTCALLBACK
// ApplyItem drops state bits above these sixteen. The top four of them, 12 to 15, hold the number
// of the state image.
constexpr UINT kStateBits = 0xFFFF;
constexpr UINT_PTR kEditTimer = 0x7A2;  // a second click on the caret edits once no double click follows

struct Tree {
  // Hidden parent of the top-level items. It is neither in live nor in rows, and having no parent
  // itself it ends the walks upwards.
  Item root;
  // Each item linked into the tree; a handle is the item's address, so looking it up here tells
  // whether it may be read.
  std::set<Item*> live;
  Item* caret = nullptr;
  Item* drop = nullptr;
  int top = 0;   // first row shown
  int xoff = 0;  // pixels scrolled to the left
  int indent = 19;
  int itemHeight = 0;  // 0: from the font and images
  HIMAGELIST images = nullptr;
  HIMAGELIST states = nullptr;
  HFONT font = nullptr;
  HFONT bold = nullptr;
  HFONT hotFont = nullptr;
  Item* hot = nullptr;  // under the mouse while the style tracks it
  bool focused = false;
  bool redraw = true;
  COLORREF bk = kDefault, fg = kDefault, line = kDefault;
  // The items in display order, without those under a collapsed parent. Read it through Rows,
  // which rebuilds it when rowsDirty is set.
  std::vector<Item*> rows;
  bool rowsDirty = true;
  // in-place editing
  HWND edit = nullptr;
  // Set and cleared together with edit, so either one tells whether a label is being edited.
  Item* editing = nullptr;
  WNDPROC editProc = nullptr;
  // True while EndEdit runs, so that a nested call, for instance from a focus change, returns at
  // once.
  bool ending = false;
  // a left or right press on an item, until released or dragged
  Item* press = nullptr;
  // Where the press began, in client pixels. A left press that may start label editing stores X as
  // -x - 1: 40 becomes -41, and -(-41) - 1 gives 40 again. The extra 1 keeps x = 0 recognisable as
  // negative.
  TPoint pressAt;
  bool pressRight = false;
  bool pressing = false;
};

StateMap<Tree>& Trees() {
  static StateMap<Tree> m;
  return m;
}

Tree* TreeOf(HWND h) { return Trees().Get(h); }

// The set is searched by address alone, so a handle of a deleted item is turned down without being
// read; deleting is read only for items still in live. Null and TVI_ROOT give false.
bool Valid(Tree* t, HTREEITEM i) { return i && t->live.count(i) && !i->deleting; }

// Returns the parent window's answer after its handler has run, so the tree may have changed by
// then. Without a parent the answer is 0, which callers take as no objection.
LRESULT Send(HWND h, NMHDR* hdr, UINT code) {
  hdr->hwndFrom = h;
  hdr->idFrom = UINT_PTR(GetDlgCtrlID(h));
  hdr->code = code;
  HWND parent = GetParent(h);
  if (!parent) return 0;
  return SendMessage(parent, WM_NOTIFY, WPARAM(hdr->idFrom), LPARAM(hdr));
}

// Image numbers go out as stored, so a callback value is not resolved here. For a null item only
// the mask and the null handle are set.
void Describe(Item* i, TVITEM& it) {
  it.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  it.hItem = i;
  if (!i) return;
  it.state = i->state;
  it.stateMask = kStateBits;
  it.lParam = i->param;
  it.iImage = i->image;
  it.iSelectedImage = i->selImage;
}

LRESULT NotifyItems(HWND h, UINT code, UINT action, Item* oldItem, Item* newItem, TPoint pt = {}) {
  NMTREEVIEW nm;
  nm.action = action;
  Describe(oldItem, nm.itemOld);
  Describe(newItem, nm.itemNew);
  nm.ptDrag = pt;
  return Send(h, &nm.hdr, code);
}

// Top-level items are level 0: their parent is the root, which has no parent, so the loop ends
// before counting. Their children are level 1.
int Level(Item* i) {
  int n = 0;
  for (Item* p = i->parent; p && p->parent; p = p->parent) ++n;
  return n;
}

// Linked children settle it. Without any, the parent window is asked or the given count decides,
// so an item can show a button before its children exist and be filled when TVN_ITEMEXPANDING
// arrives. The value -2 then means none.
bool HasKids(HWND h, Item* i) {
  if (i->first) return true;
  if (i->kids == I_CHILDRENCALLBACK) {
    NMTVDISPINFO di;
    di.item.mask = TVIF_CHILDREN;
    di.item.hItem = i;
    di.item.lParam = i->param;
    Send(h, &di.hdr, TVN_GETDISPINFO);
    return di.item.cChildren > 0;
  }
  return i->kids > 0;
}

bool Expanded(Item* i) { return i->state & TVIS_EXPANDED; }

// Walks the tree in display order with a stack, pushing siblings from last to first so that the
// first is popped first. With A expanded over B and C, followed by D, the stack takes D, A, then
// C, B, and the rows come out as A, B, C, D. The returned reference shows new contents after the
// next rebuild.
const std::vector<Item*>& Rows(Tree* t) {
  if (!t->rowsDirty) return t->rows;
  t->rows.clear();
  std::vector<Item*> stack;
  for (Item* c = t->root.last; c; c = c->prev) stack.push_back(c);
  while (!stack.empty()) {
    Item* i = stack.back();
    stack.pop_back();
    t->rows.push_back(i);
    if (Expanded(i))
      for (Item* c = i->last; c; c = c->prev) stack.push_back(c);
  }
  t->rowsDirty = false;
  return t->rows;
}

// A linear search; -1 means that the item lies under a collapsed ancestor and has no row.
int RowOf(Tree* t, Item* i) {
  const auto& rows = Rows(t);
  auto it = std::find(rows.begin(), rows.end(), i);
  return it == rows.end() ? -1 : int(it - rows.begin());
}

TSize IconSize(HIMAGELIST il) {
  int cx = 0, cy = 0;
  if (il) ImageList_GetIconSize(il, &cx, &cy);
  return {cx, cy};
}

HFONT FontFor(Tree* t) { return FontOr(t->font); }

// A height set by TVM_SETITEMHEIGHT wins. Otherwise the tallest part decides: a font of 13 gives
// 16, images 16 high give 17, so the row is 17; the result is at least 16.
int ItemHeight(Tree* t) {
  if (t->itemHeight > 0) return t->itemHeight;
  int h = FontHeight(t->font) + 3;
  h = std::max(h, IconSize(t->images).cy + 1);
  h = std::max(h, IconSize(t->states).cy + 1);
  return std::max(h, 16);
}

TRect Client(HWND h) {
  TRect c;
  GetClientRect(h, &c);
  return c;
}

// Counts whole rows only, and at least 1, so that a window lower than one row can still scroll and
// page.
int PageRows(HWND h, Tree* t) { return std::max(1, Client(h).Height() / ItemHeight(t)); }

// Tells whether top-level items get a column for lines and buttons. ItemLeft then moves each item
// one indent to the right, and painting and hit testing must ask the same question to agree with
// it.
bool RootColumn(HWND h) {
  DWORD st = Style(h);
  return (st & TVS_LINESATROOT) && (st & (TVS_HASLINES | TVS_HASBUTTONS));
}

// Left edge of an item's state image (its images and text follow).
int ItemLeft(HWND h, Tree* t, Item* i) { return (Level(i) + (RootColumn(h) ? 1 : 0)) * t->indent + 2 - t->xoff; }

// For callback text the parent may fill buf or point pszText at a string of its own; either way
// the text is made into a String before buf goes out of scope. A null pointer gives an empty text.
String TextOf(HWND h, Item* i) {
  if (!i->textCallback) return i->text;
  char buf[260] = {};
  NMTVDISPINFO di;
  di.item.mask = TVIF_TEXT;
  di.item.hItem = i;
  di.item.state = i->state;
  di.item.lParam = i->param;
  di.item.pszText = buf;
  di.item.cchTextMax = int(sizeof buf);
  Send(h, &di.hdr, TVN_GETDISPINFO);
  return di.item.pszText ? String(di.item.pszText) : String();
}

int ImageOf(HWND h, Item* i, bool selected) {
  int v = selected ? i->selImage : i->image;
  if (v != kImageCallback) return v;
  NMTVDISPINFO di;
  di.item.mask = selected ? TVIF_SELECTEDIMAGE : TVIF_IMAGE;
  di.item.hItem = i;
  di.item.state = i->state;
  di.item.lParam = i->param;
  Send(h, &di.hdr, TVN_GETDISPINFO);
  return selected ? di.item.iSelectedImage : di.item.iImage;
}

// Derived from the current font on first use and kept. WM_SETFONT has to delete it, or bold items
// would go on in the old font.
HFONT BoldFont(Tree* t) {
  if (!t->bold) {
    LOGFONT lf{};
    GetObject(FontFor(t), sizeof lf, &lf);
    lf.lfWeight = FW_BOLD;
    t->bold = CreateFontIndirect(&lf);
  }
  return t->bold;
}

HFONT HotFont(Tree* t, HFONT base) {
  if (!t->hotFont) {
    LOGFONT lf{};
    GetObject(base, sizeof lf, &lf);
    lf.lfUnderline = TRUE;
    t->hotFont = CreateFontIndirect(&lf);
  }
  return t->hotFont;
}

// Callback text is measured at each call, as the parent may answer differently next time. Other
// text is measured once, in the bold font if the item is bold.
int TextWidth(HWND h, Tree* t, Item* i) {
  if (i->width >= 0 && !i->textCallback) return i->width;
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, (i->state & TVIS_BOLD) ? BoldFont(t) : FontFor(t));
  String s = TextOf(h, i);
  TSize sz{};
  GetTextExtentPoint32(dc, s.c_str(), int(s.size()), &sz);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  i->width = sz.cx;
  return sz.cx;
}

struct Layout {
  int left;    // state image
  int image;   // normal image
  int text;    // text box
  int right;   // end of the text box
  int button;  // centre of the expand button
};

// With an indent of 19, a root column, no scrolling and a level 1 item, left is 2 * 19 + 2 = 40
// and button 40 - 2 - 9 = 29. Without a state image and with images 16 wide, image is 40 and text
// 57; a text of 30 pixels ends the box at 91.
Layout LayoutOf(HWND h, Tree* t, Item* i) {
  Layout l;
  l.left = ItemLeft(h, t, i);
  l.button = l.left - 2 - t->indent / 2;
  l.image = l.left + ((t->states && (i->state & TVIS_STATEIMAGEMASK)) ? IconSize(t->states).cx : 0);
  l.text = l.image + (t->images ? IconSize(t->images).cx + 1 : 0);
  l.right = l.text + TextWidth(h, t, i) + 4;
  return l;
}

void UpdateScroll(HWND h, Tree* t) {
  if (Style(h) & TVS_NOSCROLL) return;
  const auto& rows = Rows(t);
  int page = PageRows(h, t);
  int n = int(rows.size());
  // Keeps the last page full: 100 rows with 10 to a page allow top to be 0 to 90. With fewer rows
  // than a page, top is 0.
  t->top = std::clamp(t->top, 0, std::max(0, n - page));
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  si.nMax = std::max(0, n - 1);
  si.nPage = UINT(page);
  si.nPos = t->top;
  SetScrollInfo(h, SB_VERT, &si, TRUE);
  int width = 0;
  // right already has xoff taken off; adding it back gives the full width, whatever the scroll
  // position. Each row is laid out for this, not just those on screen.
  for (Item* i : rows) width = std::max(width, LayoutOf(h, t, i).right + t->xoff);
  int cw = Client(h).Width();
  t->xoff = std::clamp(t->xoff, 0, std::max(0, width - cw));
  // When everything fits, the empty range leaves nothing to scroll, and the clamp above has
  // already set xoff to 0.
  si.nMax = width > cw ? width - 1 : 0;
  si.nPage = width > cw ? UINT(cw) : 0;
  si.nPos = t->xoff;
  SetScrollInfo(h, SB_HORZ, &si, TRUE);
}

// Pass structure as true when rows appear, vanish or change order. The list is marked stale even
// while redrawing is off; scroll bars and repaint then wait until WM_SETREDRAW turns it on and
// calls here again.
void Changed(HWND h, Tree* t, bool structure = true) {
  if (structure) t->rowsDirty = true;
  if (!t->redraw) return;
  UpdateScroll(h, t);
  InvalidateRect(h, nullptr, TRUE);
}

// Cheaper than Changed, but only right when neither row order nor text widths change. An item
// scrolled out of view gives a rectangle outside the client area, which invalidates nothing.
void InvalidateItem(HWND h, Tree* t, Item* i) {
  if (!t->redraw || !i) return;
  int r = RowOf(t, i);
  if (r < 0) return;
  int ih = ItemHeight(t);
  TRect c = Client(h);
  TRect rr{c.Left, (r - t->top) * ih, c.Right, (r - t->top + 1) * ih};
  InvalidateRect(h, &rr, TRUE);
}

void EndEdit(HWND h, Tree* t, bool cancel);

// ---- selection and expansion ----

void SetDrop(HWND h, Tree* t, Item* i) {
  // The TVIS_DROPHILITED bit moves along with t->drop: the old holder loses it before the new one
  // gets it. Null only removes the highlight.
  if (t->drop == i) return;
  if (t->drop) {
    t->drop->state &= ~TVIS_DROPHILITED;
    InvalidateItem(h, t, t->drop);
  }
  t->drop = i;
  if (i) {
    i->state |= TVIS_DROPHILITED;
    InvalidateItem(h, t, i);
  }
}

bool Expand(HWND h, Tree* t, Item* i, WPARAM code, UINT action = 0);

void EnsureVisible(HWND h, Tree* t, Item* i) {
  for (Item* p = i->parent; p && p != &t->root; p = p->parent)
    if (!Expanded(p)) Expand(h, t, p, TVE_EXPAND);
  // The parent window may have refused to open an ancestor; the item then has no row and the view
  // stays where it is.
  int r = RowOf(t, i);
  if (r < 0) return;
  int page = PageRows(h, t);
  // Scrolls no further than needed. With top 0 and 10 rows to a page, row 15 gives top 15 - 10 + 1
  // = 6, which makes it the last whole row; a row above the view becomes the first.
  int top = t->top;
  if (r < top) top = r;
  else if (r >= top + page) top = r - page + 1;
  if (top != t->top) {
    t->top = top;
    Changed(h, t, false);
  }
}

bool IsUnder(Item* i, Item* ancestor);

// Moves the caret; false when the parent refused.
bool Select(HWND h, Tree* t, Item* i, UINT action) {
  // Selecting the caret again sends no notifications and only scrolls it into view.
  if (i == t->caret) {
    if (i) EnsureVisible(h, t, i);
    return true;
  }
  // Ends label editing before the caret moves on, offering the typed text to the parent window.
  if (t->editing) EndEdit(h, t, false);
  Item* old = t->caret;
  // Asked before anything changes, so a nonzero answer leaves the old selection as it was.
  if (NotifyItems(h, TVN_SELCHANGING, action, old, i)) return false;
  if (old && Valid(t, old)) {
    old->state &= ~(TVIS_SELECTED | TVIS_FOCUSED);
    InvalidateItem(h, t, old);
  }
  t->caret = i;
  if (i) {
    i->state |= TVIS_SELECTED | TVIS_FOCUSED;
    InvalidateItem(h, t, i);
  }
  // The handler of TVN_SELCHANGING may have deleted the old item, in which case null is reported
  // in its place.
  NotifyItems(h, TVN_SELCHANGED, action, old && Valid(t, old) ? old : nullptr, i);
  if (i && Valid(t, i)) {
    // TVC_UNKNOWN marks selections made by message or by a deletion; these open and close no
    // branches, while mouse and keyboard selections do.
    if ((Style(h) & TVS_SINGLEEXPAND) && action != TVC_UNKNOWN) {
      // the branch left closes unless the new item lies in it; the new one opens
      if (old && Valid(t, old) && !IsUnder(i, old)) Expand(h, t, old, TVE_COLLAPSE, action);
      if (Valid(t, i)) Expand(h, t, i, TVE_EXPAND, action);
    }
    if (Valid(t, i)) EnsureVisible(h, t, i);
  }
  return true;
}

// An item does not count as lying under itself, so callers who mean the whole branch compare for
// equality as well. A null item gives false.
bool IsUnder(Item* i, Item* ancestor) {
  for (Item* p = i ? i->parent : nullptr; p; p = p->parent)
    if (p == ancestor) return true;
  return false;
}

void DeleteItem(HWND h, Tree* t, Item* i);

bool Expand(HWND h, Tree* t, Item* i, WPARAM code, UINT action) {
  if (!Valid(t, i)) return false;
  WPARAM what = code & TVE_ACTIONMASK;
  bool open = Expanded(i);
  if (what == TVE_TOGGLE) what = open ? TVE_COLLAPSE : TVE_EXPAND;
  // An open item answers true and one without children false, both without notifying the parent
  // window.
  if (what == TVE_EXPAND && (open || !HasKids(h, i))) return open;
  // A closed item has nothing to collapse, but with TVE_COLLAPSERESET it may still have children
  // to delete, so that case goes on.
  if (what == TVE_COLLAPSE && !open && !(code & TVE_COLLAPSERESET)) return false;
  if (what != TVE_EXPAND && what != TVE_COLLAPSE) return false;
  NMTREEVIEW nm;
  nm.action = UINT(what);
  Describe(i, nm.itemNew);
  // Nonzero refuses the change. The handler may also insert children at this point or delete the
  // item, hence the second Valid test.
  if (Send(h, &nm.hdr, TVN_ITEMEXPANDING)) return false;
  if (!Valid(t, i)) return false;
  if (what == TVE_EXPAND) {
    i->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  } else {
    i->state &= ~TVIS_EXPANDED;
    if (code & TVE_COLLAPSERESET) {
      i->state &= ~TVIS_EXPANDEDONCE;
      while (i->first) DeleteItem(h, t, i->first);
    }
    // The caret would vanish in the closed branch, so the selection moves up to i. The expanded
    // bit is already off at this point, and EnsureVisible opens only the ancestors of i, so the
    // branch stays closed.
    if (t->caret && IsUnder(t->caret, i)) Select(h, t, i, action);
  }
  Changed(h, t);
  nm = NMTREEVIEW();
  nm.action = UINT(what);
  Describe(i, nm.itemNew);
  Send(h, &nm.hdr, TVN_ITEMEXPANDED);
  return true;
}

// ---- structure ----

void Unlink(Item* i) {
  // Where i was the first or last child, the parent's own pointer is moved instead of a sibling's.
  // The parent pointer and the children of i stay as they are, so the branch can still be walked
  // afterwards.
  Item* p = i->parent;
  (i->prev ? i->prev->next : p->first) = i->next;
  (i->next ? i->next->prev : p->last) = i->prev;
  i->prev = i->next = nullptr;
}

// after must be null or a child of parent, since its next pointer is taken over for i.
void LinkAfter(Item* parent, Item* after, Item* i) {  // after nullptr: first
  i->parent = parent;
  i->prev = after;
  // The old successor has to be read here, before the last statement overwrites the pointer that
  // holds it.
  i->next = after ? after->next : parent->first;
  (i->next ? i->next->prev : parent->last) = i;
  (after ? after->next : parent->first) = i;
}

// DeleteItem relies on this order to report and free children ahead of their parent; the
// VK_MULTIPLY key walks the result backwards to open parents first.
void Collect(Item* i, std::vector<Item*>& out) {  // children before their parent
  for (Item* c = i->first; c; c = c->next) Collect(c, out);
  out.push_back(i);
}

void DeleteItem(HWND h, Tree* t, Item* i) {
  if (!Valid(t, i)) return;
  // An edit on a vanishing item is cancelled while the item is still valid, so that
  // TVN_ENDLABELEDIT can still describe it.
  if (t->editing && (t->editing == i || IsUnder(t->editing, i))) EndEdit(h, t, true);
  if (t->caret && (t->caret == i || IsUnder(t->caret, i))) {
    // The selection passes to the next sibling, else the previous one, else the parent; the last
    // remaining top-level item leaves no selection.
    Item* next = i->next ? i->next : i->prev ? i->prev : (i->parent != &t->root ? i->parent : nullptr);
    if (!Select(h, t, next, TVC_UNKNOWN)) {
      // the parent may not refuse to lose an item that goes away
      t->caret->state &= ~(TVIS_SELECTED | TVIS_FOCUSED);
      t->caret = nullptr;
    }
    // Moving the selection ran the parent window's handlers, which may have deleted this very
    // item.
    if (!Valid(t, i)) return;
  }
  std::vector<Item*> gone;
  Collect(i, gone);
  // The whole branch is marked before the first notification, so a handler that passes one of
  // these handles back finds it refused and cannot start a second deletion.
  for (Item* g : gone) g->deleting = true;
  for (Item* g : gone) {
    NMTREEVIEW nm;
    Describe(g, nm.itemOld);
    // The parent window is told just the handle and its own value, enough to release what it
    // attached to the item.
    nm.itemOld.mask = TVIF_HANDLE | TVIF_PARAM;
    Send(h, &nm.hdr, TVN_DELETEITEM);
  }
  Item* parent = i->parent;
  Unlink(i);
  // Without this an emptied parent would count as open, and an item added later would appear at
  // once without TVN_ITEMEXPANDING.
  if (parent && parent != &t->root && !parent->first) parent->state &= ~TVIS_EXPANDED;
  // Each pointer the tree keeps to an item must be cleared before the item is freed. A new Item
  // pointer in Tree needs a line in this loop too.
  for (Item* g : gone) {
    if (t->drop == g) t->drop = nullptr;
    if (t->caret == g) t->caret = nullptr;
    if (t->press == g) t->press = nullptr;
    if (t->hot == g) t->hot = nullptr;
    t->live.erase(g);
    delete g;
  }
  Changed(h, t);
}

void DeleteAll(HWND h, Tree* t) {
  if (t->editing) EndEdit(h, t, true);
  // The caret is dropped without notice first; otherwise DeleteItem would pass the selection from
  // sibling to sibling and send two notifications for each step.
  if (t->caret) {
    t->caret->state &= ~(TVIS_SELECTED | TVIS_FOCUSED);
    t->caret = nullptr;
  }
  while (t->root.first) DeleteItem(h, t, t->root.first);
  t->top = 0;
  t->xoff = 0;
  Changed(h, t);
}

void ApplyItem(HWND h, Tree* t, Item* i, const TVITEM& it) {
  // State counts as well as text because the bold bit changes the width.
  if (it.mask & (TVIF_TEXT | TVIF_STATE)) i->width = -1;
  if (it.mask & TVIF_TEXT) {
    // The pointer is compared by value and must not be read as a string when it is
    // LPSTR_TEXTCALLBACK.
    i->textCallback = it.pszText == kTextCallback;
    i->text = (i->textCallback || !it.pszText) ? String() : String(it.pszText);
  }
  if (it.mask & TVIF_IMAGE) i->image = it.iImage;
  if (it.mask & TVIF_SELECTEDIMAGE) i->selImage = it.iSelectedImage;
  if (it.mask & TVIF_PARAM) i->param = it.lParam;
  if (it.mask & TVIF_CHILDREN) i->kids = it.cChildren;
  if (it.mask & TVIF_INTEGRAL) i->integral = std::max(1, it.iIntegral);
  if (it.mask & TVIF_STATE) {
    UINT mask = it.stateMask & kStateBits;
    UINT was = i->state;
    // Only bits named in stateMask change: a state of 0x12 with mask 0x30 and new state 0x20
    // becomes 0x02 | 0x20 = 0x22.
    i->state = (i->state & ~mask) | (it.state & mask);
    // Keeps t->drop in step when the highlight is set through the state bits instead of SetDrop,
    // taking the bit from the item that had it.
    if ((was ^ i->state) & TVIS_DROPHILITED) {
      if (i->state & TVIS_DROPHILITED) {
        if (t->drop && t->drop != i) t->drop->state &= ~TVIS_DROPHILITED;
        t->drop = i;
      } else if (t->drop == i) {
        t->drop = nullptr;
      }
    }
    if ((was ^ i->state) & TVIS_EXPANDED) t->rowsDirty = true;
  }
}

int CompareText(HWND h, Item* a, Item* b) { return AnsiCompareText(TextOf(h, a), TextOf(h, b)); }

Item* Insert(HWND h, Tree* t, const TVINSERTSTRUCT& is) {
  Item* parent = (!is.hParent || is.hParent == TVI_ROOT) ? &t->root : is.hParent;
  if (parent != &t->root && !Valid(t, parent)) return nullptr;
  auto* i = new Item;
  ApplyItem(h, t, i, is.item);
  i->state &= ~(TVIS_SELECTED | TVIS_FOCUSED | TVIS_DROPHILITED);
  // Appending is the default. It also applies to TVI_LAST, to null and to a sibling handle that is
  // stale or belongs to another parent.
  Item* after = parent->last;
  if (is.hInsertAfter == TVI_FIRST) {
    after = nullptr;
  } else if (is.hInsertAfter == TVI_SORT) {
    after = nullptr;
    // Passes every leading sibling that compares lower or equal, so a second "b" put into a, b, c
    // lands after the first. This expects the siblings to be in order already.
    for (Item* c = parent->first; c && CompareText(h, c, i) <= 0; c = c->next) after = c;
  } else if (is.hInsertAfter && is.hInsertAfter != TVI_LAST && Valid(t, is.hInsertAfter) &&
             is.hInsertAfter->parent == parent) {
    after = is.hInsertAfter;
  }
  LinkAfter(parent, after, i);
  t->live.insert(i);
  // A given count of 0 would contradict the new child, so the item goes back to counting its
  // children.
  if (parent != &t->root && parent->kids == 0) parent->kids = -2;
  // Under a collapsed parent no row is added, and only the parent's row is repainted because its
  // button may now appear.
  if (parent == &t->root || Expanded(parent)) Changed(h, t);
  else InvalidateItem(h, t, parent);
  return i;
}

// Equal items keep their order. less must be a strict ordering, false for equal items, as
// std::stable_sort demands. The links are rebuilt from the sorted copy, and the caller has to call
// Changed afterwards.
void SortLevel(HWND h, Tree* t, Item* parent, bool recurse, const std::function<bool(Item*, Item*)>& less) {
  std::vector<Item*> kids;
  for (Item* c = parent->first; c; c = c->next) kids.push_back(c);
  std::stable_sort(kids.begin(), kids.end(), less);
  parent->first = parent->last = nullptr;
  for (Item* c : kids) LinkAfter(parent, parent->last, c);
  if (recurse)
    for (Item* c : kids) SortLevel(h, t, c, true, less);
}

// ---- hit testing ----

Item* HitTest(HWND h, Tree* t, TPoint p, UINT& flags) {
  TRect c = Client(h);
  flags = 0;
  if (p.Y < 0) flags |= TVHT_ABOVE;
  if (p.Y >= c.Bottom) flags |= TVHT_BELOW;
  if (p.X < 0) flags |= TVHT_TOLEFT;
  if (p.X >= c.Right) flags |= TVHT_TORIGHT;
  if (flags) return nullptr;
  const auto& rows = Rows(t);
  // With top 5 and rows 17 high, y = 40 falls in row 5 + 2 = 7.
  int r = t->top + p.Y / ItemHeight(t);
  if (r >= int(rows.size())) {
    flags = TVHT_NOWHERE;
    return nullptr;
  }
  Item* i = rows[size_t(r)];
  Layout l = LayoutOf(h, t, i);
  if (p.X < l.left) {
    // The button answers across its whole indent column, not just the drawn box: with left 40 and
    // an indent of 19 that is x 19 to 39. HasKids comes last since it may have to ask the parent
    // window.
    bool onButton = (Style(h) & TVS_HASBUTTONS) && (Level(i) > 0 || RootColumn(h)) && p.X >= l.left - 2 - t->indent &&
                    HasKids(h, i);
    flags = onButton ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
  } else if (p.X < l.image) {
    flags = TVHT_ONITEMSTATEICON;
  } else if (p.X < l.text) {
    flags = TVHT_ONITEMICON;
  } else if (p.X < l.right) {
    flags = TVHT_ONITEMLABEL;
  } else {
    flags = TVHT_ONITEMRIGHT;
  }
  return i;
}

// ---- painting ----

COLORREF Sys(int c) { return GetSysColor(c); }

// Both dotted lines set only pixels whose x + y is even, so vertical and horizontal pieces meet
// without a gap or a double dot, and neighbouring rows join up. At x = 29 a line from y = 16
// starts at 17.
void DottedV(HDC dc, int x, int y0, int y1, COLORREF c) {
  for (int y = y0 + ((x + y0) & 1); y < y1; y += 2) SetPixel(dc, x, y, c);
}
void DottedH(HDC dc, int x0, int x1, int y, COLORREF c) {
  for (int x = x0 + ((x0 + y) & 1); x < x1; x += 2) SetPixel(dc, x, y, c);
}

LRESULT CustomDraw(HWND h, NMTVCUSTOMDRAW& cd, DWORD stage) {
  cd.nmcd.dwDrawStage = stage;
  return Send(h, &cd.nmcd.hdr, NM_CUSTOMDRAW);
}

void DrawLinesAndButton(HWND h, Tree* t, HDC dc, Item* i, const Layout& l, int y, int ih) {
  DWORD st = Style(h);
  bool root = RootColumn(h);
  int mid = y + ih / 2;
  if (st & TVS_HASLINES) {
    COLORREF lc = t->line == kDefault ? Sys(COLOR_BTNSHADOW) : t->line;
    // the lines of the ancestors that go on below this row
    for (Item* a = i->parent; a && a != &t->root; a = a->parent) {
      // An ancestor that is the last of its siblings has no line going on below it, so its column
      // stays empty.
      if (!a->next) continue;
      int x = ItemLeft(h, t, a) - 2 - t->indent / 2;
      if (Level(a) > 0 || root) DottedV(dc, x, y, y + ih, lc);
    }
    if (Level(i) > 0 || root) {
      bool firstOfAll = i->parent == &t->root && !i->prev;
      // The first top-level item has nothing above it, so its line starts at the middle; a last
      // sibling's line ends there.
      DottedV(dc, l.button, firstOfAll ? mid : y, i->next ? y + ih : mid + 1, lc);
      DottedH(dc, l.button, l.left - 1, mid, lc);
    }
  }
  if ((st & TVS_HASBUTTONS) && (Level(i) > 0 || root) && HasKids(h, i)) {
    TRect box{l.button - 4, mid - 4, l.button + 5, mid + 5};
    FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
    FrameRect(dc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
    HPEN pen = CreatePen(PS_SOLID, 1, Sys(COLOR_WINDOWTEXT));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, l.button - 2, mid, nullptr);
    // LineTo leaves out its end point, so the stroke covers five pixels, from button - 2 to button
    // + 2.
    LineTo(dc, l.button + 3, mid);
    if (!Expanded(i)) {
      MoveToEx(dc, l.button, mid - 2, nullptr);
      LineTo(dc, l.button, mid + 3);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
  }
}

void Paint(HWND h, Tree* t, HDC dc) {
  TRect c = Client(h);
  COLORREF back = t->bk == kDefault ? Sys(COLOR_WINDOW) : t->bk;
  COLORREF text = t->fg == kDefault ? Sys(COLOR_WINDOWTEXT) : t->fg;
  HBRUSH bb = CreateSolidBrush(back);
  // The whole background is filled here because WM_ERASEBKGND is answered without erasing
  // anything.
  FillRect(dc, &c, bb);
  DeleteObject(bb);
  NMTVCUSTOMDRAW cd;
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = c;
  // The answer steers the whole paint: skip it, ask again for each item, or send a last call when
  // all is drawn.
  LRESULT whole = CustomDraw(h, cd, CDDS_PREPAINT);
  if (whole & CDRF_SKIPDEFAULT) return;
  HGDIOBJ oldFont = SelectObject(dc, FontFor(t));
  int oldMode = SetBkMode(dc, TRANSPARENT);
  const auto& rows = Rows(t);
  int ih = ItemHeight(t);
  DWORD st = Style(h);
  TSize isz = IconSize(t->images), ssz = IconSize(t->states);
  for (int r = t->top; r < int(rows.size()); ++r) {
    int y = (r - t->top) * ih;
    if (y >= c.Bottom) break;
    Item* i = rows[size_t(r)];
    bool sel = i->state & TVIS_SELECTED;
    // While a drop target is shown the selected item gives up its highlight, so only one row
    // stands out. Without the focus a selection shows only under TVS_SHOWSELALWAYS, and then in
    // the grey of button faces.
    bool hilite = (i->state & TVIS_DROPHILITED) || (sel && !t->drop && (t->focused || (st & TVS_SHOWSELALWAYS)));
    bool active = t->focused || (i->state & TVIS_DROPHILITED);
    COLORREF fg = hilite ? Sys(active ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT) : text;
    COLORREF bg = hilite ? Sys(active ? COLOR_HIGHLIGHT : COLOR_BTNFACE) : back;
    HFONT itemFont = (i->state & TVIS_BOLD) ? BoldFont(t) : FontFor(t);
    bool hot = i == t->hot && (st & TVS_TRACKSELECT);
    if (hot) {
      itemFont = HotFont(t, FontFor(t));
      if (!hilite) fg = Sys(COLOR_HOTLIGHT);
    }
    SelectObject(dc, itemFont);
    LRESULT answer = CDRF_DODEFAULT;
    if (whole & CDRF_NOTIFYITEMDRAW) {
      cd = NMTVCUSTOMDRAW();
      cd.nmcd.hdc = dc;
      cd.nmcd.rc = {c.Left, y, c.Right, y + ih};
      cd.nmcd.dwItemSpec = DWORD_PTR(i);
      cd.nmcd.lItemlParam = i->param;
      cd.nmcd.uItemState =
          (sel ? CDIS_SELECTED : 0) | (i == t->caret && t->focused ? CDIS_FOCUS : 0) | (hot ? CDIS_HOT : 0);
      cd.clrText = fg;
      cd.clrTextBk = bg;
      cd.iLevel = Level(i);
      answer = CustomDraw(h, cd, CDDS_ITEMPREPAINT);
      if (!Valid(t, i)) break;  // the handler changed the tree: the next paint shows it
      if (answer & CDRF_SKIPDEFAULT) continue;
      // The handler may have changed the colours in cd; later steps use its choice.
      fg = cd.clrText;
      bg = cd.clrTextBk;
      // The handler may have selected a font into the DC. It stays only if the answer says so with
      // CDRF_NEWFONT.
      if (!(answer & CDRF_NEWFONT)) SelectObject(dc, itemFont);
    }
    Layout l = LayoutOf(h, t, i);
    DrawLinesAndButton(h, t, dc, i, l, y, ih);
    if (!(answer & TVCDRF_NOIMAGES)) {
      // The index sits in bits 12 to 15, so a state of 0x2000 means image 2. Index 0 means no
      // state image, which is why image 0 of that list is never drawn.
      UINT si = (i->state & TVIS_STATEIMAGEMASK) >> 12;
      if (t->states && si) ImageList_Draw(t->states, int(si), dc, l.left, y + (ih - ssz.cy) / 2, ILD_NORMAL);
      if (t->images) {
        int img = ImageOf(h, i, sel);
        // The overlay number occupies the same bits in the item state as in the ImageList_Draw
        // style, so it is passed on unshifted.
        UINT style = ILD_NORMAL | (i->state & TVIS_OVERLAYMASK);
        if (i->state & TVIS_CUT) style |= ILD_SELECTED;
        if (img >= 0) ImageList_Draw(t->images, img, dc, l.image, y + (ih - isz.cy) / 2, style);
      }
    }
    String s = TextOf(h, i);
    TSize ext{};
    GetTextExtentPoint32(dc, s.c_str(), int(s.size()), &ext);
    TRect tr{l.text, y, l.text + ext.cx + 4, y + ih};
    // Full-row selection gives way to lines: with TVS_HASLINES only the text box is filled.
    if ((st & TVS_FULLROWSELECT) && !(st & TVS_HASLINES)) tr.Right = c.Right;
    if (bg != back) {
      HBRUSH br = CreateSolidBrush(bg);
      FillRect(dc, &tr, br);
      DeleteObject(br);
    }
    SetTextColor(dc, fg);
    TextOut(dc, l.text + 2, y + (ih - ext.cy) / 2, s.c_str(), int(s.size()));
    // Without a selected item the focus shows on the first one.
    Item* focusItem = t->caret ? t->caret : rows.empty() ? nullptr : rows.front();
    if (i == focusItem && t->focused && !t->editing) DrawFocusRect(dc, &tr);
    if (answer & CDRF_NOTIFYPOSTPAINT) {
      CustomDraw(h, cd, CDDS_ITEMPOSTPAINT);
      if (!Valid(t, i)) break;
    }
  }
  // Also reached when a handler changed the tree and the loop broke off, so the DC gets its own
  // font back in that case too.
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
  if (whole & CDRF_NOTIFYPOSTPAINT) {
    cd = NMTVCUSTOMDRAW();
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = c;
    CustomDraw(h, cd, CDDS_POSTPAINT);
  }
}

// ---- in-place editing ----

LRESULT EditSubclass(HWND e, UINT msg, WPARAM wp, LPARAM lp) {
  HWND h = GetParent(e);
  Tree* t = TreeOf(h);
  if (!t || t->edit != e) return DefWindowProc(e, msg, wp, lp);
  WNDPROC proc = t->editProc;
  switch (msg) {
    // Claims all keys, so that a dialog does not take Enter and Escape before they can end the
    // edit.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | CallWindowProc(proc, e, msg, wp, lp);
    case WM_KEYDOWN:
      if (wp == VK_RETURN || wp == VK_ESCAPE) {
        EndEdit(h, t, wp == VK_ESCAPE);
        return 0;
      }
      break;
    case WM_CHAR:
      // Enter and Escape also arrive as characters; they are swallowed here so that the edit
      // control does not act on them.
      if (wp == '\r' || wp == 27) return 0;
      break;
  }
  return CallWindowProc(proc, e, msg, wp, lp);
}

HWND BeginEdit(HWND h, Tree* t, Item* i) {
  if (!Valid(t, i)) return nullptr;
  if (t->editing) EndEdit(h, t, false);
  // Still set when an EndEdit further up the call chain has not finished; no second edit may start
  // then.
  if (t->editing) return nullptr;
  Select(h, t, i, TVC_UNKNOWN);
  if (!Valid(t, i)) return nullptr;
  EnsureVisible(h, t, i);
  NMTVDISPINFO di;
  Describe(i, di.item);
  di.item.mask |= TVIF_TEXT;
  String text = TextOf(h, i);
  di.item.pszText = text.data();
  // A nonzero answer forbids editing. The position is worked out only after this call, since the
  // handler may have altered the tree.
  if (Send(h, &di.hdr, TVN_BEGINLABELEDIT) || !Valid(t, i)) return nullptr;
  int r = RowOf(t, i);
  if (r < 0) return nullptr;
  Layout l = LayoutOf(h, t, i);
  int ih = ItemHeight(t);
  int y = (r - t->top) * ih;
  // Leaves 20 pixels to type in, and at least 60 in all: a label box of 34 pixels gives 54, so the
  // edit is 60 wide.
  int w = std::max(l.right - l.text + 20, 60);
  HWND e = CreateWindowEx(0, "EDIT", text.c_str(), WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, l.text - 1, y - 1, w, ih + 2,
                          h, nullptr, nullptr, nullptr);
  if (!e) return nullptr;
  SendMessage(e, WM_SETFONT, WPARAM((i->state & TVIS_BOLD) ? BoldFont(t) : FontFor(t)), 0);
  // These fields must be set before the window procedure is swapped, because EditSubclass
  // recognises its window by t->edit and calls on through t->editProc.
  t->edit = e;
  t->editing = i;
  t->editProc = WNDPROC(GetWindowLongPtr(e, GWLP_WNDPROC));
  SetWindowLongPtr(e, GWLP_WNDPROC, LONG_PTR(&EditSubclass));
  SendMessage(e, EM_SETSEL, 0, -1);
  ShowWindow(e, SW_SHOW);
  SetFocus(e);
  InvalidateItem(h, t, i);
  return e;
}

void EndEdit(HWND h, Tree* t, bool cancel) {
  if (!t->edit || t->ending) return;
  t->ending = true;
  HWND e = t->edit;
  Item* i = t->editing;
  int n = GetWindowTextLength(e);
  // One character more than the text, for the terminating NUL that GetWindowText writes; the
  // resize below takes it off again.
  String text(size_t(n) + 1, '\0');
  GetWindowText(e, text.data(), n + 1);
  text.resize(size_t(n));
  NMTVDISPINFO di;
  Describe(Valid(t, i) ? i : nullptr, di.item);
  di.item.mask |= TVIF_TEXT;
  // A null text tells the parent window that editing was cancelled.
  di.item.pszText = cancel ? nullptr : text.data();
  di.item.cchTextMax = n + 1;
  // Has to be noted before DestroyWindow takes the focus from the edit; the tree gets it back only
  // if the edit had it.
  bool hadFocus = GetFocus() == e;
  // Cleared before the notification, so that a handler which selects or deletes items finds no
  // edit to end.
  t->edit = nullptr;
  t->editing = nullptr;
  LRESULT keep = Valid(t, i) ? Send(h, &di.hdr, TVN_ENDLABELEDIT) : 0;
  // The new text is stored only if the parent window answers nonzero. Callback text is left alone
  // because the parent window keeps it.
  if (keep && !cancel && Valid(t, i) && !i->textCallback) {
    i->text = text;
    i->width = -1;
  }
  DestroyWindow(e);
  t->ending = false;
  if (hadFocus && IsWindow(h)) SetFocus(h);
  if (Valid(t, i)) Changed(h, t, false);
}

// ---- input ----

void KeyDown(HWND h, Tree* t, WPARAM vk) {
  // A key press calls off the label editing that an earlier click has put on the timer.
  KillTimer(h, kEditTimer);
  NMTVKEYDOWN kd;
  kd.wVKey = WORD(vk);
  if (Send(h, &kd.hdr, TVN_KEYDOWN)) return;
  if (!IsWindow(h)) return;
  const auto& rows = Rows(t);
  if (rows.empty()) return;
  int n = int(rows.size());
  // -1 when there is no caret; Up, Down and Page Up then go to row 0, and Page Down counts from
  // row 0.
  int r = t->caret ? RowOf(t, t->caret) : -1;
  int page = PageRows(h, t);
  Item* to = nullptr;
  Item* i = t->caret;
  switch (vk) {
    case VK_UP: to = rows[size_t(std::max(0, r - 1))]; break;
    case VK_DOWN: to = rows[size_t(std::min(n - 1, r + 1))]; break;
    case VK_HOME: to = rows.front(); break;
    case VK_END: to = rows.back(); break;
    case VK_PRIOR: to = rows[size_t(std::max(0, r - (page - 1)))]; break;
    // Moves by one row less than a page, so one row of the old view stays in sight: from row 3
    // with 10 rows to a page it goes to row 12.
    case VK_NEXT: to = rows[size_t(std::min(n - 1, std::max(0, r) + (page - 1)))]; break;
    case VK_LEFT:
      if (!i) break;
      // Left first closes an open branch and only on the next press climbs to the parent; Right
      // likewise opens first and then steps to the first child.
      if (Expanded(i) && i->first) Expand(h, t, i, TVE_COLLAPSE, TVC_BYKEYBOARD);
      else if (i->parent != &t->root) to = i->parent;
      break;
    case VK_RIGHT:
      if (!i) break;
      if (!Expanded(i)) Expand(h, t, i, TVE_EXPAND, TVC_BYKEYBOARD);
      else if (i->first) to = i->first;
      break;
    case VK_ADD:
      if (i) Expand(h, t, i, TVE_EXPAND, TVC_BYKEYBOARD);
      break;
    case VK_SUBTRACT:
      if (i) Expand(h, t, i, TVE_COLLAPSE, TVC_BYKEYBOARD);
      break;
    case VK_MULTIPLY:
      if (i) {
        std::vector<Item*> all;
        // The list is fixed before anything opens, so items the parent window adds while branches
        // expand are not expanded themselves.
        Collect(i, all);
        for (auto it = all.rbegin(); it != all.rend(); ++it)
          if (Valid(t, *it)) Expand(h, t, *it, TVE_EXPAND, TVC_BYKEYBOARD);
      }
      break;
    case VK_F2:
      if ((Style(h) & TVS_EDITLABELS) && i) BeginEdit(h, t, i);
      break;
    case VK_RETURN: {
      NMHDR hdr;
      Send(h, &hdr, NM_RETURN);
      break;
    }
  }
  if (to && to != t->caret) Select(h, t, to, TVC_BYKEYBOARD);
}

void CharKey(HWND h, Tree* t, char ch) {
  // a typed letter moves to the next row whose text starts with it
  const auto& rows = Rows(t);
  if (rows.empty() || static_cast<unsigned char>(ch) < ' ') return;
  int n = int(rows.size());
  int r = t->caret ? RowOf(t, t->caret) : -1;
  for (int k = 1; k <= n; ++k) {
    // Starts after the caret, wraps around and tries the caret last: with 5 rows and the caret on
    // row 3 the order is 4, 0, 1, 2, 3. Without a caret r is -1 and the search begins at row 0.
    Item* i = rows[size_t((r + k) % n)];
    String s = TextOf(h, i);
    if (!s.empty() && AnsiUpperCase(s.substr(0, 1)) == AnsiUpperCase(String(1, ch))) {
      Select(h, t, i, TVC_BYKEYBOARD);
      return;
    }
  }
}

void MouseDown(HWND h, Tree* t, TPoint p, bool right, bool dbl) {
  KillTimer(h, kEditTimer);
  if (t->editing) EndEdit(h, t, false);
  if (GetFocus() != h) SetFocus(h);
  // Ending the edit and moving the focus both run handlers in the parent window, which may have
  // destroyed this window.
  if (!IsWindow(h)) return;
  UINT flags = 0;
  Item* i = HitTest(h, t, p, flags);
  // A right press highlights the item under it as a drop target and leaves the caret where it is.
  if (right) {
    t->press = i;
    t->pressAt = p;
    t->pressRight = true;
    t->pressing = true;
    SetCapture(h);
    if (i) SetDrop(h, t, i);
    return;
  }
  if (i && (flags & TVHT_ONITEMBUTTON)) {
    Expand(h, t, i, TVE_TOGGLE, TVC_BYMOUSE);
    return;
  }
  if (dbl) {
    NMHDR hdr;
    // A nonzero answer to NM_DBLCLK keeps the branch as it is; otherwise the double click opens or
    // closes it.
    if (!Send(h, &hdr, NM_DBLCLK) && i && Valid(t, i) && (flags & (TVHT_ONITEM | TVHT_ONITEMRIGHT)))
      Expand(h, t, i, TVE_TOGGLE, TVC_BYMOUSE);
    return;
  }
  bool onRow = i && ((flags & TVHT_ONITEM) || (Style(h) & TVS_FULLROWSELECT));
  if (onRow) {
    // Has to be read before Select, which makes i the caret in any case where it succeeds.
    bool wasCaret = i == t->caret;
    if (!Select(h, t, i, TVC_BYMOUSE)) return;
    t->press = i;
    t->pressAt = p;
    t->pressRight = false;
    t->pressing = true;
    // a second click on the caret's label edits it once released without a drag
    if (wasCaret && (flags & TVHT_ONITEMLABEL)) t->pressAt.X = -p.X - 1;
    SetCapture(h);
    return;
  }
  // Reached for a click off the items; for a press on an item NM_CLICK is sent by MouseUp, once it
  // is clear that no drag began.
  NMHDR hdr;
  Send(h, &hdr, NM_CLICK);
}

void SetHot(HWND h, Tree* t, Item* i) {
  if (t->hot == i) return;
  InvalidateItem(h, t, t->hot);
  t->hot = i;
  InvalidateItem(h, t, i);
}

void MouseMove(HWND h, Tree* t, TPoint p) {
  if ((Style(h) & TVS_TRACKSELECT) && !t->pressing) {
    UINT flags = 0;
    Item* i = HitTest(h, t, p, flags);
    SetHot(h, t, (flags & TVHT_ONITEM) ? i : nullptr);
    if (t->hot) {
      // A leave request lasts for one WM_MOUSELEAVE only, so it is renewed while an item is hot.
      TRACKMOUSEEVENT tme;
      tme.dwFlags = TME_LEAVE;
      tme.hwndTrack = h;
      TrackMouseEvent(&tme);
    }
  }
  if (!t->pressing || !t->press) return;
  // Undoes the marking of X described at pressAt, so that the distance is measured from the true
  // point.
  TPoint from{t->pressAt.X < 0 ? -t->pressAt.X - 1 : t->pressAt.X, t->pressAt.Y};
  if (std::abs(p.X - from.X) <= GetSystemMetrics(SM_CXDRAG) && std::abs(p.Y - from.Y) <= GetSystemMetrics(SM_CYDRAG))
    return;
  // Copied before the capture is released, since WM_CAPTURECHANGED clears the press.
  Item* i = t->press;
  bool right = t->pressRight;
  t->pressing = false;
  t->press = nullptr;
  if (GetCapture() == h) ReleaseCapture();
  if (right) SetDrop(h, t, nullptr);
  if (Style(h) & TVS_DISABLEDRAGDROP) return;
  // Reports the point where the press began, not where the mouse is now, so a drag image can be
  // placed under the original spot.
  if (Valid(t, i)) NotifyItems(h, right ? TVN_BEGINRDRAG : TVN_BEGINDRAG, 0, nullptr, i, from);
}

void MouseUp(HWND h, Tree* t, TPoint p, bool right) {
  if (!t->pressing || t->pressRight != right) return;
  Item* i = t->press;
  bool editAgain = t->pressAt.X < 0;
  t->pressing = false;
  t->press = nullptr;
  if (GetCapture() == h) ReleaseCapture();
  NMHDR hdr;
  if (right) {
    LRESULT done = Send(h, &hdr, NM_RCLICK);
    if (IsWindow(h) && TreeOf(h)) SetDrop(h, t, nullptr);
    if (!done && IsWindow(h)) {
      TPoint s = p;
      ClientToScreen(h, &s);
      SendMessage(h, WM_CONTEXTMENU, WPARAM(h), MAKELPARAM(s.X, s.Y));
    }
    return;
  }
  Send(h, &hdr, NM_CLICK);
  // Tested again because the NM_CLICK handler may have moved the caret or deleted the item. The
  // wait of one double-click time lets a second press stop the timer in MouseDown.
  if (editAgain && IsWindow(h) && Valid(t, i) && (Style(h) & TVS_EDITLABELS) && i == t->caret)
    SetTimer(h, kEditTimer, GetDoubleClickTime(), nullptr);
}

void Scroll(HWND h, Tree* t, int bar, WORD code, int thumb) {
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  GetScrollInfo(h, bar, &si);
  int pos = bar == SB_VERT ? t->top : t->xoff;
  // Vertical positions count rows, horizontal ones pixels, so a line is one row or one indent.
  int line = bar == SB_VERT ? 1 : t->indent;
  int page = bar == SB_VERT ? PageRows(h, t) : Client(h).Width();
  switch (code) {
    case SB_LINEUP: pos -= line; break;
    case SB_LINEDOWN: pos += line; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = thumb; break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = si.nMax; break;
    default: return;
  }
  if (bar == SB_VERT) t->top = pos;
  else t->xoff = pos;
  // Positions may be negative or past the end here; UpdateScroll, called from Changed, brings them
  // back into range.
  Changed(h, t, false);
}

LRESULT GetItem(HWND h, Tree* t, TVITEM* it) {
  if (!it || !Valid(t, it->hItem)) return FALSE;
  Item* i = it->hItem;
  if (it->mask & TVIF_TEXT) {
    String s = TextOf(h, i);
    if (it->pszText && it->cchTextMax > 0) {
      // Longer text is cut to leave room for the NUL: a buffer of 5 takes 4 characters.
      size_t n = std::min(s.size(), size_t(it->cchTextMax - 1));
      std::memcpy(it->pszText, s.data(), n);
      it->pszText[n] = '\0';
    }
  }
  if (it->mask & TVIF_IMAGE) it->iImage = i->image;
  if (it->mask & TVIF_SELECTEDIMAGE) it->iSelectedImage = i->selImage;
  if (it->mask & TVIF_PARAM) it->lParam = i->param;
  if (it->mask & TVIF_STATE) it->state = i->state & it->stateMask;
  // A count given by the caller is returned as it is, I_CHILDRENCALLBACK included; only -2 is
  // worked out from the linked children.
  if (it->mask & TVIF_CHILDREN) it->cChildren = i->kids == -2 ? (i->first ? 1 : 0) : i->kids;
  if (it->mask & TVIF_INTEGRAL) it->iIntegral = i->integral;
  return TRUE;
}

LRESULT SetItem(HWND h, Tree* t, const TVITEM* it) {
  if (!it || !Valid(t, it->hItem)) return FALSE;
  Item* i = it->hItem;
  UINT was = i->state;
  ApplyItem(h, t, i, *it);
  // Opening or closing through the state bits adds or removes rows, while text and other state
  // bits only affect widths, so the row list can stay.
  if ((it->mask & TVIF_STATE) && ((was ^ i->state) & TVIS_EXPANDED)) Changed(h, t);
  else if (it->mask & (TVIF_TEXT | TVIF_STATE)) Changed(h, t, false);
  else InvalidateItem(h, t, i);
  return TRUE;
}

Item* NextItem(HWND h, Tree* t, WPARAM code, Item* i) {
  // The codes in the first switch work without a valid item; those in the second start from one.
  bool valid = Valid(t, i);
  switch (code) {
    case TVGN_ROOT: return t->root.first;
    case TVGN_CARET: return t->caret;
    case TVGN_DROPHILITE: return t->drop;
    case TVGN_FIRSTVISIBLE: {
      const auto& rows = Rows(t);
      return t->top < int(rows.size()) ? rows[size_t(t->top)] : nullptr;
    }
    case TVGN_LASTVISIBLE: {
      const auto& rows = Rows(t);
      // This is the last row of the expanded tree, which may lie below the window's lower edge.
      return rows.empty() ? nullptr : rows.back();
    }
    case TVGN_CHILD:
      if (!i || i == TVI_ROOT) return t->root.first;
      return valid ? i->first : nullptr;
  }
  if (!valid) return nullptr;
  switch (code) {
    case TVGN_NEXT: return i->next;
    case TVGN_PREVIOUS: return i->prev;
    // The hidden root must not reach callers, so a top-level item reports no parent.
    case TVGN_PARENT: return i->parent == &t->root ? nullptr : i->parent;
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
      int r = RowOf(t, i);
      const auto& rows = Rows(t);
      if (r < 0) return nullptr;
      r += code == TVGN_NEXTVISIBLE ? 1 : -1;
      return r >= 0 && r < int(rows.size()) ? rows[size_t(r)] : nullptr;
    }
  }
  return nullptr;
}

LRESULT TreeProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Tree* t = TreeOf(h);
  // Messages can arrive before the Tree is made or after WM_NCDESTROY has dropped it; these get
  // the default handling.
  if (!t && msg != WM_NCCREATE && msg != WM_CREATE) return DefWindowProc(h, msg, wp, lp);
  switch (msg) {
    case WM_NCCREATE:
      Trees().Make(h);
      return DefWindowProc(h, msg, wp, lp);
    case WM_CREATE:
      if (!t) t = Trees().Make(h);
      return 0;
    case WM_DESTROY:
      // the owner hears of every item that goes
      t->redraw = false;
      // With redrawing off, each deletion skips the scroll bars and the repaint.
      DeleteAll(h, t);
      return 0;
    case WM_NCDESTROY:
      // Only the two derived fonts are deleted; the font and image lists were handed in by message
      // and stay with whoever set them.
      if (t->bold) DeleteObject(t->bold);
      if (t->hotFont) DeleteObject(t->hotFont);
      Trees().Drop(h);
      return DefWindowProc(h, msg, wp, lp);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
      t->font = HFONT(wp);
      if (t->bold) DeleteObject(t->bold);
      if (t->hotFont) DeleteObject(t->hotFont);
      t->bold = t->hotFont = nullptr;
      for (Item* i : t->live) i->width = -1;
      if (LOWORD(lp)) Changed(h, t, false);
      return 0;
    case WM_GETFONT: return LRESULT(t->font);
    case WM_SETREDRAW:
      t->redraw = wp != 0;
      if (t->redraw) Changed(h, t, false);
      return 0;
    case WM_SIZE: UpdateScroll(h, t); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
      // A DC in wp means painting into that DC, with no BeginPaint; otherwise the window's own
      // update region is painted.
      if (wp) {
        Paint(h, t, HDC(wp));
        return 0;
      }
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      Paint(h, t, dc);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_SETFOCUS: {
      t->focused = true;
      NMHDR hdr;
      Send(h, &hdr, NM_SETFOCUS);
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    }
    case WM_KILLFOCUS: {
      t->focused = false;
      NMHDR hdr;
      Send(h, &hdr, NM_KILLFOCUS);
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    }
    case WM_KEYDOWN: KeyDown(h, t, wp); return 0;
    case WM_CHAR: CharKey(h, t, char(wp)); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      MouseDown(h, t, {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, false, msg == WM_LBUTTONDBLCLK);
      return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: MouseDown(h, t, {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, true, false); return 0;
    case WM_MOUSEMOVE: MouseMove(h, t, {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}); return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: MouseUp(h, t, {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, msg == WM_RBUTTONUP); return 0;
    case WM_MOUSELEAVE: SetHot(h, t, nullptr); return 0;
    case WM_TIMER:
      if (wp == kEditTimer) {
        KillTimer(h, kEditTimer);
        if (t->caret && (Style(h) & TVS_EDITLABELS) && GetFocus() == h) BeginEdit(h, t, t->caret);
        return 0;
      }
      break;
    case WM_CAPTURECHANGED:
      // The capture went to another window or was released, so a press in progress is given up
      // along with its right-click highlight.
      if (HWND(lp) != h) {
        if (t->pressRight) SetDrop(h, t, nullptr);
        t->pressing = false;
        t->press = nullptr;
      }
      return 0;
    case WM_VSCROLL: Scroll(h, t, SB_VERT, LOWORD(wp), short(HIWORD(wp))); return 0;
    case WM_HSCROLL: Scroll(h, t, SB_HORZ, LOWORD(wp), short(HIWORD(wp))); return 0;
    case WM_MOUSEWHEEL:
      // One wheel notch, a delta of 120, moves three rows; turning away from the user lowers top.
      t->top -= GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA * 3;
      Changed(h, t, false);
      return 0;
    case WM_COMMAND:
      // Leaving the edit, for example by a click elsewhere, offers the text as Enter does.
      if (HWND(lp) == t->edit && HIWORD(wp) == EN_KILLFOCUS) EndEdit(h, t, false);
      return 0;

    case TVM_INSERTITEM:
      if (!lp) return 0;
      return LRESULT(Insert(h, t, *reinterpret_cast<const TVINSERTSTRUCT*>(lp)));
    case TVM_DELETEITEM: {
      auto i = reinterpret_cast<HTREEITEM>(lp);
      if (!i || i == TVI_ROOT) {
        DeleteAll(h, t);
        return TRUE;
      }
      if (!Valid(t, i)) return FALSE;
      DeleteItem(h, t, i);
      return TRUE;
    }
    case TVM_EXPAND: return Expand(h, t, reinterpret_cast<HTREEITEM>(lp), wp);
    case TVM_GETITEMRECT: {
      auto* r = reinterpret_cast<TRect*>(lp);
      if (!r) return FALSE;
      // By the message's convention the caller puts the item handle into the start of the
      // rectangle, so it must be read before the result overwrites it.
      HTREEITEM i = *reinterpret_cast<HTREEITEM*>(r);
      if (!Valid(t, i)) return FALSE;
      int row = RowOf(t, i);
      if (row < 0) return FALSE;
      int ih = ItemHeight(t);
      TRect c = Client(h);
      int y = (row - t->top) * ih;
      if (wp) {
        Layout l = LayoutOf(h, t, i);
        *r = {l.text, y, l.right, y + ih};
      } else {
        *r = {c.Left, y, c.Right, y + ih};
      }
      return TRUE;
    }
    case TVM_GETCOUNT: return LRESULT(t->live.size());
    case TVM_GETINDENT: return t->indent;
    case TVM_SETINDENT:
      t->indent = std::max(int(wp), 5);
      Changed(h, t, false);
      return 0;
    case TVM_GETIMAGELIST: return LRESULT(wp == TVSIL_STATE ? t->states : t->images);
    case TVM_SETIMAGELIST: {
      HIMAGELIST& slot = wp == TVSIL_STATE ? t->states : t->images;
      HIMAGELIST old = slot;
      slot = HIMAGELIST(lp);
      Changed(h, t, false);
      return LRESULT(old);
    }
    case TVM_GETNEXTITEM: return LRESULT(NextItem(h, t, wp, reinterpret_cast<HTREEITEM>(lp)));
    case TVM_SELECTITEM: {
      auto i = reinterpret_cast<HTREEITEM>(lp);
      if (i && !Valid(t, i)) return FALSE;
      switch (wp) {
        case TVGN_CARET: return Select(h, t, i, TVC_UNKNOWN);
        case TVGN_DROPHILITE: SetDrop(h, t, i); return TRUE;
        case TVGN_FIRSTVISIBLE: {
          if (!i) return FALSE;
          EnsureVisible(h, t, i);
          int r = RowOf(t, i);
          // Asks for the item as first row, but UpdateScroll keeps the last page full: of 100 rows
          // with 10 to a page, row 95 ends up with top 90.
          if (r >= 0) t->top = r;
          Changed(h, t, false);
          return TRUE;
        }
      }
      return FALSE;
    }
    case TVM_GETITEM: return GetItem(h, t, reinterpret_cast<TVITEM*>(lp));
    case TVM_SETITEM: return SetItem(h, t, reinterpret_cast<const TVITEM*>(lp));
    case TVM_GETITEMSTATE: {
      auto i = reinterpret_cast<HTREEITEM>(wp);
      return Valid(t, i) ? LRESULT(i->state & UINT(lp)) : 0;
    }
    case TVM_EDITLABEL: return LRESULT(BeginEdit(h, t, reinterpret_cast<HTREEITEM>(lp)));
    case TVM_GETEDITCONTROL: return LRESULT(t->edit);
    case TVM_ENDEDITLABELNOW:
      if (!t->edit) return FALSE;
      EndEdit(h, t, wp != 0);
      return TRUE;
    case TVM_GETVISIBLECOUNT: return PageRows(h, t);
    case TVM_HITTEST: {
      auto* hi = reinterpret_cast<TVHITTESTINFO*>(lp);
      if (!hi) return 0;
      hi->hItem = HitTest(h, t, hi->pt, hi->flags);
      return LRESULT(hi->hItem);
    }
    case TVM_SORTCHILDREN:
    case TVM_SORTCHILDRENCB: {
      Item* parent = nullptr;
      std::function<bool(Item*, Item*)> less;
      if (msg == TVM_SORTCHILDREN) {
        parent = reinterpret_cast<HTREEITEM>(lp);
        less = [h](Item* a, Item* b) { return CompareText(h, a, b) < 0; };
      } else {
        auto* cb = reinterpret_cast<const TVSORTCB*>(lp);
        if (!cb || !cb->lpfnCompare) return FALSE;
        parent = cb->hParent;
        PFNTVCOMPARE f = cb->lpfnCompare;
        LPARAM data = cb->lParam;
        // The caller's function sees the two items' lParam values, not their handles; a negative
        // result puts a first.
        less = [f, data](Item* a, Item* b) { return f(a->param, b->param, data) < 0; };
      }
      if (!parent || parent == TVI_ROOT) parent = &t->root;
      else if (!Valid(t, parent)) return FALSE;
      SortLevel(h, t, parent, wp != 0, less);
      Changed(h, t);
      return TRUE;
    }
    case TVM_ENSUREVISIBLE: {
      auto i = reinterpret_cast<HTREEITEM>(lp);
      if (!Valid(t, i)) return FALSE;
      EnsureVisible(h, t, i);
      return TRUE;
    }
    case TVM_SETITEMHEIGHT: {
      int old = ItemHeight(t);
      // Zero or a negative height, such as -1, goes back to the height worked out from font and
      // images.
      t->itemHeight = int(short(wp)) > 0 ? int(short(wp)) : 0;
      Changed(h, t, false);
      return old;
    }
    case TVM_GETITEMHEIGHT: return ItemHeight(t);
    case TVM_SETBKCOLOR: {
      COLORREF old = t->bk;
      t->bk = COLORREF(lp);
      Changed(h, t, false);
      return LRESULT(old);
    }
    case TVM_GETBKCOLOR: return LRESULT(t->bk);
    case TVM_SETTEXTCOLOR: {
      COLORREF old = t->fg;
      t->fg = COLORREF(lp);
      Changed(h, t, false);
      return LRESULT(old);
    }
    case TVM_GETTEXTCOLOR: return LRESULT(t->fg);
    case TVM_SETLINECOLOR: {
      COLORREF old = t->line;
      t->line = COLORREF(lp);
      Changed(h, t, false);
      return LRESULT(old);
    }
    case TVM_GETLINECOLOR: return LRESULT(t->line);
  }
  return DefWindowProc(h, msg, wp, lp);
}

}  // namespace
}  // namespace winctl

void RegisterTreeViewClass() {
  WNDCLASS existing;
  // Makes a repeated call harmless: a class already registered is left as it is.
  if (GetClassInfo(nullptr, WC_TREEVIEW, &existing)) return;
  WNDCLASS wc;
  // Without CS_DBLCLKS no WM_LBUTTONDBLCLK would arrive, and a double click would be handled as
  // two single presses.
  wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
  wc.lpfnWndProc = winctl::TreeProc;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = WC_TREEVIEW;
  RegisterClass(&wc);
}
