// The side bar's list views: the background list, the vertical list of icons
// and the out bar whose groups hold them (declared in dcOutBar.h).
#include <algorithm>
#include <cstdlib>
#include <map>

#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/Resources.h"
#include "platform/ShellApi.h"
#include "platform/WinGdi.h"
#include "toolkit/dcOutBar.h"
#include "toolkit/dcconsts.h"
#include "toolkit/dcoutconst.h"
#include "toolkit/dcsystem.h"

namespace {

// Dispatch compares WM_TIMER against this id and lets other timers through to the base class, so
// it must differ from the ids the base uses on the same window.
constexpr UINT_PTR VertHotTimerID = 0x5648;
// Milliseconds between hover checks; the timer runs just while an item is hot, see SetHotItem and
// HotTimerTick.
constexpr UINT VertHotInterval = 10;
// Pixels the pointer must travel on either axis, with the button held, before a press becomes a
// drag. A move of 5 is still a click, a move of 6 starts the drag.
constexpr Integer DragThreshold = 6;
// Shared by the scroll buttons and the drag auto-scroll timer, so both scroll at the same pace.
constexpr Integer ButtonRepeat = 200;

// The list a drag started from, null when none is running. KeyboardHook is a plain callback
// without an object and AutoScrollTick runs on the target, so both find the source through this
// pointer. EndDrag clears it.
TDCVertListView* gDraggingList = nullptr;
// Installed by BeginItemDrag and removed by EndDrag; it lives exactly as long as gDraggingList is
// set.
HHOOK gDragKeyHook = nullptr;

// Maps a subclassed caption editor to its list, because EditorProc is handed a window handle and
// nothing else. Entries go when the editor is destroyed or the list is, whichever comes first.
std::map<HWND, TDCVertListView*>& EditedLists() {
  static std::map<HWND, TDCVertListView*> m;
  return m;
}

bool IsNavigationKey(WPARAM key) {
  switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END: return true;
    default: return false;
  }
}

// The brush is created and deleted per call, so callers have nothing to release. FillRect leaves
// out the right and bottom edges of r.
void FillSolid(HDC dc, const TRect& r, TColor color) {
  HBRUSH b = CreateSolidBrush(COLORREF(ColorToRGB(color)));
  FillRect(dc, &r, b);
  DeleteObject(b);
}

// LineTo does not paint the end point, so a caller that wants the last pixel must aim one pixel
// further, as DrawFrame does for its bottom edge.
void Line(HDC dc, Integer x1, Integer y1, Integer x2, Integer y2) {
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

}  // namespace

// ===========================================================================
// TCustomDCListViewEx

IMPLEMENT_CLASS(TCustomDCListViewEx, p) {}

TCustomDCListViewEx::TCustomDCListViewEx(TComponent* owner) : TCustomListView(owner), FBackground(new TBitmap()) {
  // The handler is attached to the bitmap itself, so drawing into the picture in place is noticed
  // as well as a new assignment.
  FBackground->OnChange = TNotifyEvent(this, &TCustomDCListViewEx::BackgroundChanged);
}

TCustomDCListViewEx::~TCustomDCListViewEx() { delete FBackground; }

// Copies the contents; the caller keeps its own bitmap. FBackground is not replaced, which keeps
// the OnChange handler attached.
void TCustomDCListViewEx::SetBackground(TBitmap* value) { FBackground->Assign(value); }

void TCustomDCListViewEx::SetBackgroundMode(TBackgroundModeGlobal value) {
  if (FBackgroundMode == value) return;
  FBackgroundMode = value;
  Invalidate();
}

void TCustomDCListViewEx::SetGradientBeginColor(TColor value) {
  if (FGradientBeginColor == value) return;
  FGradientBeginColor = value;
  // Outside the gradient modes the colour is not on screen, so it is just stored for later.
  if (IsGradient()) Invalidate();
}

void TCustomDCListViewEx::SetGradientEndColor(TColor value) {
  if (FGradientEndColor == value) return;
  FGradientEndColor = value;
  if (IsGradient()) Invalidate();
}

// ===========================================================================
// TDCVertListView

IMPLEMENT_CLASS(TDCVertListItem, p) {}

// Registers an event field under its own name. Where the field is inherited, &V::name is a pointer
// to a member of the base class, and the cast turns it into one of V.
#define VL_EVENT(name) p.Prop(#name, static_cast<decltype(V::name) V::*>(&V::name))
// Begins with a dot because it continues a Prop chain. It is still needed by TDCOutBarVertListView
// below, so it is undefined at the end and not together with VL_EVENT.
#define VL_COLOR .Idents(ColorIdentToInt, ColorIntToIdent)

// The defaults only describe the values, they do not set them: each must match what a newly built
// list holds. HideSelection, for instance, is registered as false and the constructor sets false.
IMPLEMENT_CLASS(TDCVertListView, p) {
  using V = TDCVertListView;
  p.Prop("Background", &V::Background, &V::SetBackground);
  p.Prop("BackgroundMode", &V::BackgroundMode, &V::SetBackgroundMode).Default(bkmNone);
  p.Prop("GradientBeginColor", &V::GradientBeginColor, &V::SetGradientBeginColor).Default(clBlue) VL_COLOR;
  p.Prop("GradientEndColor", &V::GradientEndColor, &V::SetGradientEndColor).Default(clBlack) VL_COLOR;
  p.Prop("BorderStyle", &V::BorderStyle, &V::SetBorderStyle).Default(bsSingle);
  p.Prop("DragEnabled", &V::DragEnabled, &V::SetDragEnabled).Default(true);
  p.Prop("DragPlaceColor", &V::DragPlaceColor, &V::SetDragPlaceColor).Default(clBlack) VL_COLOR;
  p.Prop("HideSelection", &V::HideSelection, &V::SetHideSelection).Default(false);
  p.Prop("HighlightColor", &V::HighlightColor, &V::SetHighlightColor).Default(clBtnFace) VL_COLOR;
  p.Prop("HighlightFontColor", &V::HighlightFontColor, &V::SetHighlightFontColor).Default(clBlack) VL_COLOR;
  p.Prop("HighlightSelection", &V::HighlightSelection, &V::SetHighlightSelection).Default(false);
  p.Prop("Items", &V::Items, &V::SetItems);
  p.Prop("LargeImages", &V::LargeImages, &V::SetLargeImages);
  p.Prop("ReadOnly", &V::ReadOnly, &V::SetReadOnly).Default(false);
  p.Prop("SelectionType", &V::SelectionType, &V::SetSelectionType).Default(stStandard);
  p.Prop("SmallImages", &V::SmallImages, &V::SetSmallImages);
  p.Prop("SunkSelected", &V::SunkSelected, &V::SetSunkSelected).Default(false);
  p.Prop("TabStop", &V::TabStop, &V::SetTabStop).Default(true);
  p.Prop("TabOrder", &V::TabOrder, &V::SetTabOrder);
  p.Prop("UseDblClick", &V::UseDblClick, &V::SetUseDblClick).Default(false);
  p.Prop("ViewStyle", &V::ViewStyle, &V::SetViewStyle).Default(vsIcon);
  p.Prop("WrapLineCount", &V::WrapLineCount, &V::SetWrapLineCount).Default(1);
  // No setter, so it is read-only, and it is kept out of the stored properties.
  p.Prop("Version", &V::Version, nullptr).Stored(false);
  VL_EVENT(OnAfterScroll);
  VL_EVENT(OnBeforeScroll);
  VL_EVENT(OnButtonClick);
  VL_EVENT(OnExecuteItem);
  VL_EVENT(OnPopupMenu);
  VL_EVENT(OnChange);
  VL_EVENT(OnChanging);
  VL_EVENT(OnDeletion);
  VL_EVENT(OnEdited);
  VL_EVENT(OnEditing);
  VL_EVENT(OnInsert);
  VL_EVENT(OnKeyDown);
  VL_EVENT(OnKeyPress);
  VL_EVENT(OnKeyUp);
}

#undef VL_EVENT

// Called from each list's constructor but does its work once. Without a Screen it returns with
// started still false, so a later list tries again; the same holds when a cursor fails to load and
// the error leaves the function.
void DCOutBarListsUnitStart() {
  static bool started = false;
  if (started || !Screen) return;
  struct Slot {
    TCursor index;
    const char* name;
  };
  for (Slot s : {Slot{crOutDragMove, "OUTDRAGMOVE"}, Slot{crOutDragCopy, "OUTDRAGCOPY"}, Slot{crNoDrop, "OUTNODROP"}}) {
    HCURSOR h = LoadCursor(HInstance, s.name);
    if (!h) RaiseError(DCMessage(SDCErrorLoadingCursor));
    // The old handle has to be fetched before SetCursors overwrites the slot, or there would be
    // nothing left to destroy.
    HCURSOR replaced = Screen->Cursors(s.index);
    Screen->SetCursors(s.index, h);
    DestroyCursor(replaced);  // refused for the system's own and for those still in use
  }
  started = true;
}

TDCVertListView* TDCVertListView::DraggingList() { return gDraggingList; }

// The up and down buttons are child controls lying on top of the items. They start hidden and
// UpdateScrollButtons decides when they show. The timer also starts disabled; DragMoved switches
// it on.
TDCVertListView::TDCVertListView(TComponent* owner) : TCustomDCListViewEx(owner) {
  DCOutBarListsUnitStart();
  SetHideSelection(false);
  SetBounds(Left(), Top(), 100, 200);
  FUpButton = new TDCScrollButton(this);
  FUpButton->SetButtonStyle(dcsbs_ScrollUp);
  FDownButton = new TDCScrollButton(this);
  FDownButton->SetButtonStyle(dcsbs_ScrollDown);
  for (TDCScrollButton* b : {FUpButton, FDownButton}) {
    b->SetVisible(false);
    b->SetFrequency(ButtonRepeat);
    b->OnSelect = TNotifyEvent(this, &TDCVertListView::ScrollButtonSelect);
    b->SetParent(this);
  }
  FAutoScrollTimer = new TTimer(this);
  FAutoScrollTimer->SetEnabled(false);
  FAutoScrollTimer->SetInterval(Cardinal(ButtonRepeat));
  FAutoScrollTimer->SetOnTimer(TNotifyEvent(this, &TDCVertListView::AutoScrollTick));
}

// Catches a drag that is still registered to this list. Removing the map entries makes EditorProc
// treat a leftover editor as unknown, so it no longer reaches for the deleted list.
TDCVertListView::~TDCVertListView() {
  if (gDraggingList == this) EndDrag();
  for (auto it = EditedLists().begin(); it != EditedLists().end();)
    it = it->second == this ? EditedLists().erase(it) : std::next(it);
}

// Runs while the object is still complete, so EndDrag can use the window and the items. A list may
// also be the target of another list's drag, and that pointer has to be dropped too.
void TDCVertListView::BeforeDestruction() {
  if (FDragging) EndDrag();
  if (gDraggingList && gDraggingList->FTargetList == this) gDraggingList->FTargetList = nullptr;
  // The timer belongs to the window, so it can be killed only while the handle exists.
  if (FHotTimer && HandleAllocated()) KillTimer(Handle(), VertHotTimerID);
  FHotTimer = false;
  TCustomDCListViewEx::BeforeDestruction();
}

void TDCVertListView::CreateParams(TCreateParams& params) {
  TCustomDCListViewEx::CreateParams(params);
  // The native scroll bars are off because this class scrolls by itself: FScrollOffset shifts the
  // positions that LayoutItems assigns.
  params.Style |= LVS_NOSCROLL | LVS_NOLABELWRAP | LVS_ALIGNLEFT;
}

void TDCVertListView::CreateWnd() {
  TCustomDCListViewEx::CreateWnd();
  // Colours and item positions belong to the window and are lost when it is recreated, so they are
  // set again here. The LayoutItems call also makes up for layouts requested while there was no
  // handle.
  SendMessage(Handle(), LVM_SETTEXTBKCOLOR, 0, LPARAM(ColorToRGB(Color())));
  SendMessage(Handle(), LVM_SETBKCOLOR, 0, LPARAM(ColorToRGB(Color())));
  LayoutItems();
}

void TDCVertListView::Loaded() {
  TCustomDCListViewEx::Loaded();
  LayoutItems();
}

// Gives each new item the Command, Parameters and OnClick fields. Code that reads them still casts
// and checks, so a plain TListItem is tolerated.
TListItem* TDCVertListView::CreateListItem() { return new TDCVertListItem(Items()); }

void TDCVertListView::SetViewStyle(TViewStyle value) {
  // LayoutItems places items with LVM_SETITEMPOSITION, which works in the icon and small icon
  // views, so the other styles are refused before anything changes.
  if (value != vsIcon && value != vsSmallIcon) RaiseError(DCMessage(SDCInvalidViewStyle));
  TCustomListView::SetViewStyle(value);
  LayoutItems();
}

void TDCVertListView::SetDragEnabled(bool value) { FDragEnabled = value; }

void TDCVertListView::SetDragPlaceColor(TColor value) {
  if (FDragPlaceColor == value) return;
  FDragPlaceColor = value;
  // The colour is visible only in the insert mark, which exists while FInsertIndex is not
  // negative.
  if (FInsertIndex >= 0) Invalidate();
}

void TDCVertListView::SetSelectionType(TSelectionType value) {
  if (FSelectionType == value) return;
  FSelectionType = value;
  Invalidate();
}

void TDCVertListView::SetSunkSelected(bool value) {
  if (FSunkSelected == value) return;
  FSunkSelected = value;
  Invalidate();
}

void TDCVertListView::SetHighlightColor(TColor value) {
  if (FHighlightColor == value) return;
  FHighlightColor = value;
  Invalidate();
}

void TDCVertListView::SetHighlightFontColor(TColor value) {
  if (FHighlightFontColor == value) return;
  FHighlightFontColor = value;
  Invalidate();
}

void TDCVertListView::SetHighlightSelection(bool value) {
  if (FHighlightSelection == value) return;
  FHighlightSelection = value;
  Invalidate();
}

void TDCVertListView::SetUseDblClick(bool value) { FUseDblClick = value; }

void TDCVertListView::SetWrapLineCount(Integer value) {
  // CaptionRect clamps its line count between 1 and this value, and std::clamp is undefined when
  // the upper bound is below the lower one.
  if (value < 1) RaiseError(DCMessage(SDCInvalidPropertyValue));
  if (FWrapLineCount == value) return;
  FWrapLineCount = value;
  LayoutItems();
}

// ---- layout and scrolling ----

Integer TDCVertListView::ItemStep(TListItem* item) {
  // Distance from the top of this item to the top of the next. It must stay the same formula as in
  // LayoutItems, or scrolling would stop between items. With a height of 48 and a margin of 2 it
  // gives 48 + 4 + 10 = 62.
  return item->DisplayRect(drBounds).Height() + 2 * FItemMargin + 10;
}

// Places the items in one column, shifted up by FScrollOffset. Without a window, with redraw off,
// or when called from inside itself, it just sets FLayoutPending. WM_SETREDRAW looks at that flag
// when painting is switched on again, and CreateWnd lays out in any case, so a batch of inserts
// costs one layout.
void TDCVertListView::LayoutItems() {
  if (!HandleAllocated() || FRedrawOff > 0 || FLayingOut) {
    FLayoutPending = true;
    return;
  }
  FLayingOut = true;
  FLayoutPending = false;
  TListItems* items = Items();
  if (items->Count() > 0) {
    TListItem* first = items->Item(0);
    // The gap between the top of the first item and its icon is taken as the margin for all items.
    // With an empty list the previous margin stays.
    FItemMargin = first->DisplayRect(drIcon).Top - first->DisplayRect(drBounds).Top;
  }
  const TRect client = ClientRect();
  // With a margin of 2 and no offset the first item starts at 5 + 2 = 7. After scrolling by one
  // step of 62 it starts at 5 - 62 + 2 = -55, and the second at -55 + 62 = 7, exactly where the
  // first had been.
  Integer y = 5 - FScrollOffset + FItemMargin;
  for (Integer i = 0; i < items->Count(); i++) {
    TRect b = items->Item(i)->DisplayRect(drBounds);
    Integer x = 7;
    // Large icons are centred in the client width; small icons stay at a fixed left edge of 7.
    if (ViewStyle() == vsIcon) {
      CenterRectHorz(b, client);
      x = b.Left;
    }
    // Both coordinates travel as 16-bit words. A negative y, for an item scrolled above the top,
    // is read back as a signed value.
    SendMessage(Handle(), LVM_SETITEMPOSITION, WPARAM(i), MAKELPARAM(WORD(x), WORD(y)));
    y += b.Height() + 2 * FItemMargin + 10;
  }
  FLayingOut = false;
  // Has to follow the loop, since the buttons are judged by where the items now stand.
  UpdateScrollButtons();
  Invalidate();
}

// Decided by the real position of the last item and not by FScrollOffset, so a changed window
// height is taken into account without further work.
bool TDCVertListView::CanScrollDown() {
  Integer n = Items()->Count();
  return HandleAllocated() && n > 0 && Items()->Item(n - 1)->DisplayRect(drBounds).Bottom > ClientHeight();
}

bool TDCVertListView::CanScrollUp() {
  return HandleAllocated() && Items()->Count() > 0 && Items()->Item(0)->DisplayRect(drBounds).Top < 0;
}

// Advances by the step of the first item that is at least partly visible, so the one after it
// moves into its place.
void TDCVertListView::ScrollDown() {
  if (!CanScrollDown()) return;
  for (Integer i = 0; i < Items()->Count(); i++) {
    TListItem* item = Items()->Item(i);
    if (item->DisplayRect(drBounds).Bottom > 0) {
      ScrollBy(ItemStep(item));
      return;
    }
  }
}

void TDCVertListView::ScrollUp() {
  // Both tests are needed: the first item must stand above the edge, and there must be offset left
  // to take back.
  if (!CanScrollUp() || FScrollOffset <= 0) return;
  // the item before the first one shown
  TListItem* previous = Items()->Item(0);
  for (Integer i = 0; i < Items()->Count(); i++) {
    TListItem* item = Items()->Item(i);
    if (item->DisplayRect(drBounds).Bottom > 0) break;
    previous = item;
  }
  // Capped by the remaining offset so that it cannot fall below zero. With a step of 62 and an
  // offset of 40 it scrolls by -40 and ends at 0.
  ScrollBy(-std::min(ItemStep(previous), FScrollOffset));
}

// The common path for scrolling in both directions: a positive delta moves the items up. A zero
// delta returns before any event fires. The handlers frame the move, OnBeforeScroll with the old
// positions and OnAfterScroll with the new ones.
void TDCVertListView::ScrollBy(Integer delta) {
  if (!delta) return;
  // An index of -1 cancels label editing. The editor is a separate window and would stay behind
  // while its item moved away.
  if (IsEditing()) SendMessage(Handle(), LVM_EDITLABEL, WPARAM(-1), 0);
  if (OnBeforeScroll) OnBeforeScroll(this);
  FScrollOffset += delta;
  LayoutItems();
  // The items moved under a pointer that may be standing still, so no mouse message will correct
  // the hot item. During a press or a drag the hot item follows other rules and is left alone.
  if (!FDragging && !FButtonDown) {
    TPoint p;
    GetCursorPos(&p);
    p = ScreenToClient(p);
    TRect client = ClientRect();
    SetHotItem(PtInRect(&client, p) ? ItemAtPos(p.X, p.Y) : nullptr);
  }
  UpdateScrollButtons();
  if (OnAfterScroll) OnAfterScroll(this);
}

// Scrolls one item at a time until the item fits. An item taller than the window can never fit, so
// the loop also ends once its top reaches the edge, and the guard limits it to Count + 1 passes.
// Null, or an item that is no longer in the list, is ignored.
void TDCVertListView::MakeItemVisible(TListItem* item) {
  if (!item || !HandleAllocated() || Items()->IndexOf(item) < 0) return;
  for (Integer guard = Items()->Count(); guard >= 0; guard--) {
    TRect b = item->DisplayRect(drBounds);
    if (b.Top < 0 && CanScrollUp()) ScrollUp();
    else if (b.Bottom > ClientHeight() && b.Top > 0 && CanScrollDown()) ScrollDown();
    else return;
  }
}

void TDCVertListView::UpdateScrollButtons() {
  // LayoutItems may run before the constructor has created both buttons.
  if (!FUpButton || !FDownButton) return;
  bool designing = ComponentState().Contains(csDesigning);
  const Integer w = ClientWidth(), h = ClientHeight();
  // The buttons show only when both fit with 10 pixels to spare. At a button height of 16 the
  // window must be at least 16 + 16 + 10 = 42 high. At design time they stay hidden.
  bool room = h >= FUpButton->Height() + FDownButton->Height() + 10;
  FUpButton->SetBounds(w - 5 - FUpButton->Width(), 5, FUpButton->Width(), FUpButton->Height());
  FDownButton->SetBounds(w - 5 - FDownButton->Width(), h - 5 - FDownButton->Height(), FDownButton->Width(),
                         FDownButton->Height());
  FUpButton->SetVisible(!designing && room && CanScrollUp());
  FDownButton->SetVisible(!designing && room && CanScrollDown());
}

void TDCVertListView::ScrollButtonSelect(TObject* sender) {
  if (sender == FDownButton) ScrollDown();
  else ScrollUp();
}

void TDCVertListView::Resize() {
  TCustomDCListViewEx::Resize();
  // Centring, caption width and the position of the scroll buttons all depend on the client size.
  LayoutItems();
}

// ---- items ----

void TDCVertListView::InsertItem(TListItem* item) {
  TCustomDCListViewEx::InsertItem(item);
  // Comes after the base call so that the new item is counted. Between WM_SETREDRAW off and on
  // this only marks the layout as pending.
  LayoutItems();
}

// Clears the raw pointers to the item before the base class lets it go. FPressedItem is emptied
// before CancelDrag, so EndDrag finds nothing to repaint. If the item was merely pressed, the
// later button release sees null and clicks nothing.
void TDCVertListView::Delete(TListItem* item) {
  if (item == FHotItem) FHotItem = nullptr;
  if (item == FPressedItem) {
    FPressedItem = nullptr;
    if (FDragging) CancelDrag();
  }
  TCustomDCListViewEx::Delete(item);
}

TListItem* TDCVertListView::ItemAtPos(Integer x, Integer y) {
  if (!HandleAllocated()) return nullptr;
  TPoint p{x, y};
  // A visible scroll button covers whatever item lies beneath it, so a point on the button hits no
  // item.
  for (TDCScrollButton* b : {FUpButton, FDownButton})
    if (b && b->Visible()) {
      TRect r = b->BoundsRect();
      if (PtInRect(&r, p)) return nullptr;
    }
  const Integer w = ClientWidth();
  for (Integer i = 0; i < Items()->Count(); i++) {
    TListItem* item = Items()->Item(i);
    // With stExpanded the whole row across the window counts. Otherwise only the icon and the
    // caption do, so a point beside them returns null, which InsertIndexAt relies on.
    if (FSelectionType == stExpanded) {
      TRect b = item->DisplayRect(drBounds);
      TRect row{0, b.Top, w, b.Bottom};
      if (PtInRect(&row, p)) return item;
      continue;
    }
    TRect icon = item->DisplayRect(drIcon), caption = CaptionRect(item);
    if (PtInRect(&icon, p) || PtInRect(&caption, p)) return item;
  }
  return nullptr;
}

TRect TDCVertListView::FrameRect(TListItem* item) {
  TRect r = item->DisplayRect(drIcon);
  if (ViewStyle() == vsIcon) {
    TCustomImageList* il = ListLargeImages();
    Integer iw = il ? il->Width() : r.Width(), ih = il ? il->Height() : r.Height();
    // In the icon view the icon rectangle is larger than the picture. It is shrunk to the picture
    // plus one pixel on each side: for a 100 by 40 rectangle and a 32 by 32 picture the insets are
    // 33 and 3, leaving 34 by 34. Without an image list it simply grows by one pixel.
    InflateRect(&r, -((r.Width() - iw) / 2 - 1), -((r.Height() - ih) / 2 - 1));
  } else {
    r.Left -= 1;
    r.Right += 1;
    r.Top -= 1;
    r.Bottom += 1;
  }
  // The frame spans the row. With dragging off it also grows upward by 5 and downward by twice the
  // margin plus 4, into the gap between items; with dragging on that gap stays outside the frame.
  if (FSelectionType == stExpanded) {
    r.Left = 0;
    r.Right = ClientWidth() - 1;
    if (!FDragEnabled) {
      r.Top -= 5;
      r.Bottom += 2 * FItemMargin + 4;
    }
  }
  return r;
}

// Used for hit testing, painting and invalidating alike, so a change here moves all three
// together. In the icon view it measures the wrapped text, limits it to FWrapLineCount lines and
// centres it under the icon.
TRect TDCVertListView::CaptionRect(TListItem* item) {
  TRect label = item->DisplayRect(drLabel);
  if (ViewStyle() != vsIcon) {
    OffsetRect(&label, 3, 0);
    return label;
  }
  const Integer w = ClientWidth();
  TRect icon = item->DisplayRect(drIcon);
  // The text may use the width less 10 pixels on each side. The max keeps the rectangle from
  // turning inside out in a very narrow window.
  TRect r{10, label.Top, std::max(10, w - 10), label.Top};
  HDC dc = GetDC(Handle());
  // A DC from GetDC does not carry the control's font, so without this the measurement would use
  // another one. The old font goes back before the DC is released.
  HGDIOBJ old = SelectObject(dc, Font()->Handle());
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  const String& s = item->Caption();
  TRect calc = r;
  DrawText(dc, s.c_str(), int(s.size()), &calc, DT_CALCRECT | DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(Handle(), dc);
  // Rounds the measured height up to whole lines, then limits it. A height of 40 with 16-pixel
  // lines gives (40 + 15) / 16 = 3, and with FWrapLineCount at 2 the caption gets 2. A font height
  // of zero counts as one line and avoids the division.
  Integer lines = std::clamp(tm.tmHeight > 0 ? (calc.Height() + tm.tmHeight - 1) / tm.tmHeight : 1, 1, FWrapLineCount);
  Integer width = std::min(calc.Width(), r.Width());
  // An icon from 84 to 116 and a text 60 wide give (200 - 60) / 2 = 70, so the caption runs from
  // 70 to 130.
  Integer left = (icon.Left + icon.Right - width) / 2;
  // The left limit is applied last, so it wins when the window is too narrow for both margins.
  left = std::max<Integer>(10, std::min<Integer>(left, w - 10 - width));
  return TRect{left, label.Top, left + width, label.Top + lines * tm.tmHeight};
}

// ---- painting ----

void TDCVertListView::PaintBackground(HDC dc, const TRect& rect) {
  TRect client = ClientRect();
  TRect area;
  // Nothing outside the client area is painted, and an empty overlap ends the call.
  if (!IntersectRect(&area, &rect, &client)) return;
  TBitmap* picture = Background();
  TBackgroundModeGlobal mode = BackgroundMode();
  // The picture modes fall back to the plain colour when there is no picture; the gradients need
  // none.
  if (mode == bkmNone || (!IsGradient() && picture->Empty())) {
    FillSolid(dc, area, Color());
    return;
  }
  int saved = SaveDC(dc);
  // The modes below draw in coordinates of the whole client area, so clipping confines them to the
  // part being repainted.
  IntersectClipRect(dc, area.Left, area.Top, area.Right, area.Bottom);
  TCanvas canvas;
  canvas.SetHandle(dc);
  switch (mode) {
    case bkmGradientHorz:
    case bkmGradientVert:
      // Computed over the full client size even for a partial repaint; otherwise the repainted
      // strip would not match the colours around it.
      GradientFill(dc, client.Width(), client.Height(), GradientBeginColor(), GradientEndColor(),
                   mode == bkmGradientVert);
      break;
    case bkmCenter:
      FillSolid(dc, area, Color());
      canvas.Draw((client.Width() - picture->Width()) / 2, (client.Height() - picture->Height()) / 2, picture);
      break;
    case bkmStretch: canvas.StretchDraw(client, picture); break;
    case bkmTile: {
      // At least 1, because the loops divide by the size and advance by it.
      Integer tw = std::max<Integer>(1, picture->Width()), th = std::max<Integer>(1, picture->Height());
      // Starts at the last tile edge at or before the area, so the pattern stays fixed to the
      // client origin. With a tile height of 32 and an area top of 70 it starts at 70 / 32 * 32 =
      // 64.
      for (Integer y = area.Top / th * th; y < area.Bottom; y += th)
        for (Integer x = area.Left / tw * tw; x < area.Right; x += tw) canvas.Draw(x, y, picture);
      break;
    }
    default: break;
  }
  // The DC is borrowed from the caller. It is detached before RestoreDC and before the canvas goes
  // out of scope, so the canvas does not touch it afterwards.
  canvas.SetHandle(nullptr);
  RestoreDC(dc, saved);
}

// Draws the image and the caption but neither background nor frame. It runs once per item in the
// normal pass and again from DrawFrame, whose fill covers the first drawing.
void TDCVertListView::DrawItem(HDC dc, TListItem* item) {
  const bool large = ViewStyle() == vsIcon;
  TCustomImageList* il = large ? ListLargeImages() : ListSmallImages();
  TRect icon = item->DisplayRect(drIcon);
  if (il && item->ImageIndex() >= 0) {
    Integer x = icon.Left + (icon.Width() - il->Width()) / 2, y = icon.Top + (icon.Height() - il->Height()) / 2;
    UINT style = ILD_TRANSPARENT;
    // OverlayIndex counts from 0 with a negative value for none, while the mask counts from 1;
    // index 0 therefore becomes overlay 1.
    if (item->OverlayIndex() >= 0) style |= INDEXTOOVERLAYMASK(UINT(item->OverlayIndex() + 1));
    ImageList_Draw(il->Handle(), item->ImageIndex(), dc, x, y, style);
  }
  // The highlight font colour applies only where DrawFrame fills the whole row, that is with
  // stExpanded and HighlightSelection both on.
  bool highlighted = (item == FHotItem || (FSunkSelected && item->Selected())) && FSelectionType == stExpanded &&
                     FHighlightSelection;
  TRect r = CaptionRect(item);
  HGDIOBJ old = SelectObject(dc, Font()->Handle());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, COLORREF(ColorToRGB(highlighted ? FHighlightFontColor : Font()->Color())));
  const String& s = item->Caption();
  // DT_NOPREFIX prints ampersands as they are. Large icons wrap inside the height CaptionRect
  // allowed, small ones keep to a single line, and both end in an ellipsis when cut.
  UINT flags = large ? DT_CENTER | DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOPREFIX
                     : DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX;
  DrawText(dc, s.c_str(), int(s.size()), &r, flags);
  SelectObject(dc, old);
}

void TDCVertListView::DrawFrame(HDC dc, TListItem* item, bool sunk) {
  TRect r = FrameRect(item);
  TColor light = FHighlightSelection ? clWhite : clSilver;
  if (FHighlightSelection) {
    // The fill stays one pixel inside the frame lines. It paints over the item, so the item is
    // drawn again on top.
    TRect inside = r;
    InflateRect(&inside, -1, -1);
    FillSolid(dc, inside, FHighlightColor);
    DrawItem(dc, item);
  }
  HPEN lightPen = CreatePen(PS_SOLID, 1, COLORREF(ColorToRGB(light)));
  HPEN darkPen = CreatePen(PS_SOLID, 1, COLORREF(ColorToRGB(clBlack)));
  // The first pen draws the left and top edges and the other the right and bottom. Swapping the
  // two is all that turns a raised frame into a sunken one.
  HGDIOBJ old = SelectObject(dc, sunk ? darkPen : lightPen);
  Line(dc, r.Left, r.Bottom - 1, r.Left, r.Top);
  Line(dc, r.Left, r.Top, r.Right - 1, r.Top);
  SelectObject(dc, sunk ? lightPen : darkPen);
  Line(dc, r.Right - 1, r.Top, r.Right - 1, r.Bottom - 1);
  // Ends at r.Left - 1 because LineTo omits its last point; the corner pixel at r.Left is then
  // painted.
  Line(dc, r.Right - 1, r.Bottom - 1, r.Left - 1, r.Bottom - 1);
  // A pen must not be deleted while it is selected into a DC.
  SelectObject(dc, old);
  DeleteObject(lightPen);
  DeleteObject(darkPen);
}

// Centres the mark in the gap before the item at index. With the item above ending at 55 and the
// next starting at 69, y is 62 and the rectangle runs from 54 to 71. Past the last item the gap is
// taken as 10 pixels, so y is 5 below it; in an empty list y is 5. The upper limit keeps the mark
// inside the window.
TRect TDCVertListView::InsertMarkRect(Integer index) {
  const Integer n = Items()->Count();
  Integer above = index > 0 && index <= n ? Items()->Item(index - 1)->DisplayRect(drBounds).Bottom : 0;
  Integer below = index >= 0 && index < n ? Items()->Item(index)->DisplayRect(drBounds).Top : above + 10;
  Integer y = std::min<Integer>((above + below) / 2, ClientHeight() - 2);
  return TRect{0, y - 8, ClientWidth(), y + 9};
}

void TDCVertListView::DrawInsertMark(HDC dc) {
  if (FInsertIndex < 0) return;
  TRect r = InsertMarkRect(FInsertIndex);
  // Recovers y from the rectangle, so the 8 here must match the 8 subtracted in InsertMarkRect.
  // The triangles reach 6 pixels up and down, which stays inside the area SetInsertIndex
  // invalidates.
  Integer y = r.Top + 8, w = ClientWidth();
  HPEN pen = CreatePen(PS_SOLID, 1, COLORREF(ColorToRGB(FDragPlaceColor)));
  HBRUSH brush = CreateSolidBrush(COLORREF(ColorToRGB(FDragPlaceColor)));
  HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush);
  const TPoint left[3] = {{0, y - 6}, {8, y}, {0, y + 6}};
  const TPoint right[3] = {{w - 1, y - 6}, {w - 9, y}, {w - 1, y + 6}};
  Polygon(dc, left, 3);
  Polygon(dc, right, 3);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
}

// The control's drawing is taken over through custom draw: the background at the start, each item
// in its own stage, then frames and insert mark at the end so that they lie over the items.
void TDCVertListView::CNNotify(TMessage& message) {
  auto* hdr = reinterpret_cast<NMHDR*>(message.LParam);
  if (hdr && hdr->code == NM_CUSTOMDRAW) {
    auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(hdr);
    HDC dc = cd->nmcd.hdc;
    switch (cd->nmcd.dwDrawStage) {
      case CDDS_PREPAINT:
        // PaintWindowBuffered leaves the area being painted in FPaintRect. When drawing was
        // started some other way it is empty and the rectangle from the notification is used.
        PaintBackground(dc, IsRectEmpty(&FPaintRect) ? cd->nmcd.rc : FPaintRect);
        // Without these two flags the control would not send the item and end stages handled
        // below.
        message.Result = CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
        return;
      case CDDS_ITEMPREPAINT:
        // The index comes from the control and is checked against the item list before use.
        if (Integer i = Integer(cd->nmcd.dwItemSpec); i >= 0 && i < Items()->Count()) DrawItem(dc, Items()->Item(i));
        message.Result = CDRF_SKIPDEFAULT;
        return;
      case CDDS_POSTPAINT:
        // A selected item that is also hot is left to the next line, which draws it sunken as
        // well.
        if (FSunkSelected)
          if (TListItem* sel = Selected(); sel && sel != FHotItem) DrawFrame(dc, sel, true);
        // The hot frame is raised while hovering. It sinks while the button is held without a
        // drag, or when the item is selected and SunkSelected is on.
        if (FHotItem) DrawFrame(dc, FHotItem, (FButtonDown && !FDragging) || (FSunkSelected && FHotItem->Selected()));
        DrawInsertMark(dc);
        message.Result = CDRF_DODEFAULT;
        return;
      default: message.Result = CDRF_DODEFAULT; return;
    }
  }
  // The base class handles the notification first, so Selected is up to date when SelectionChanged
  // runs.
  TCustomDCListViewEx::CNNotify(message);
  if (hdr && hdr->code == LVN_ITEMCHANGED) {
    auto* n = reinterpret_cast<NMLISTVIEW*>(hdr);
    // LVN_ITEMCHANGED also arrives for focus and other state changes; the exclusive or lets
    // through just those where the selected bit flipped.
    if ((n->uChanged & LVIF_STATE) && ((n->uOldState ^ n->uNewState) & LVIS_SELECTED)) SelectionChanged();
  }
}

// Draws into a memory bitmap and copies the result in one step, which avoids flicker since
// background, items and frames overlap. The bitmap is only as large as the invalid rectangle.
void TDCVertListView::PaintWindowBuffered() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(Handle(), &ps);
  TRect r = ps.rcPaint;
  if (!IsRectEmpty(&r)) {
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bmp = CreateCompatibleBitmap(dc, r.Width(), r.Height());
    HGDIOBJ old = SelectObject(mem, bmp);
    // Shifts the origin so that drawing code can keep using client coordinates. For an invalid
    // area starting at 40, 100 the client point 50, 120 lands on the bitmap at 10, 20.
    SetViewportOrgEx(mem, -r.Left, -r.Top, nullptr);
    FPaintRect = r;
    // Has the control draw itself into the memory DC. That produces the custom draw notifications
    // handled in CNNotify, which read FPaintRect set just above.
    TMessage print{WM_PRINTCLIENT, WPARAM(mem), LPARAM(PRF_CLIENT), 0};
    try {
      TCustomDCListViewEx::Dispatch(print);
    } catch (...) {
      // Handlers may throw while painting. The paint must still be ended and the GDI objects
      // released before the error goes on, and FPaintRect must not stay set for a later drawing.
      FPaintRect = TRect();
      SelectObject(mem, old);
      DeleteObject(bmp);
      DeleteDC(mem);
      EndPaint(Handle(), &ps);
      throw;
    }
    FPaintRect = TRect();
    // BitBlt reads its source in logical coordinates, so the shift has to be undone before copying
    // from 0, 0.
    SetViewportOrgEx(mem, 0, 0, nullptr);
    BitBlt(dc, r.Left, r.Top, r.Width(), r.Height(), mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
  }
  EndPaint(Handle(), &ps);
}

// Joins frame, bounds and caption, since the frame and the caption can reach beyond the item's
// bounds. Callers may pass null or an item that has meanwhile left the list; both are ignored.
void TDCVertListView::InvalidateItem(TListItem* item) {
  if (!item || !HandleAllocated() || Items()->IndexOf(item) < 0) return;
  TRect r = FrameRect(item), b = item->DisplayRect(drBounds), c = CaptionRect(item), u;
  UnionRect(&u, &r, &b);
  UnionRect(&r, &u, &c);
  InflateRect(&r, 2, 2);
  InvalidateRect(Handle(), &r, FALSE);
}

// Repaints both the old and the new item and starts the hover timer when needed. Setting null
// leaves the timer running; its next tick finds no hot item and stops it.
void TDCVertListView::SetHotItem(TListItem* item) {
  if (item == FHotItem) return;
  InvalidateItem(FHotItem);
  FHotItem = item;
  InvalidateItem(FHotItem);
  if (FHotItem && !FHotTimer && HandleAllocated()) {
    SetTimer(Handle(), VertHotTimerID, VertHotInterval, nullptr);
    FHotTimer = true;
  }
}

// Polls the cursor so that the hot frame also disappears when the pointer leaves without a further
// mouse message. While a window holds the capture the hot item is kept, as a press may still
// return to it.
void TDCVertListView::HotTimerTick() {
  TPoint p;
  GetCursorPos(&p);
  p = ScreenToClient(p);
  TRect client = ClientRect();
  if (!FHotItem || (!PtInRect(&client, p) && !GetCapture())) {
    SetHotItem(nullptr);
    KillTimer(Handle(), VertHotTimerID);
    FHotTimer = false;
  }
}

// ---- mouse ----

void TDCVertListView::LeftButtonDown(Integer x, Integer y) {
  if (CanFocus() && !Focused()) SetFocus();
  // Null when the press hits empty space; the press is still tracked, but it can neither drag nor
  // click.
  FPressedItem = ItemAtPos(x, y);
  FPressPoint = {x, y};
  FButtonDown = true;
  SetHotItem(FPressedItem);
  // With the capture the release arrives here even when it happens outside the window, so
  // FButtonDown cannot stay set.
  SetCapture(Handle());
  // An item that was hot already is not repainted by SetHotItem, yet its frame now has to change
  // from raised to sunken.
  InvalidateItem(FPressedItem);
}

// Three states: a running drag, a held button that may become one, and plain hovering.
void TDCVertListView::PointerMoved(Integer x, Integer y) {
  if (FDragging) {
    DragMoved();
    return;
  }
  if (ComponentState().Contains(csDesigning)) return;
  if (FButtonDown) {
    // From a press at 50, 50 a move to 55, 55 is still a click, while 56, 50 starts the drag.
    if (FPressedItem && FDragEnabled &&
        (std::abs(x - FPressPoint.X) >= DragThreshold || std::abs(y - FPressPoint.Y) >= DragThreshold)) {
      BeginItemDrag();
      return;
    }
    TListItem* over = ItemAtPos(x, y);
    // While the button is held only the pressed item may be hot. Moving off it removes the sunken
    // frame and coming back restores it, as for an ordinary button.
    SetHotItem(over == FPressedItem ? over : nullptr);
    return;
  }
  SetHotItem(ItemAtPos(x, y));
}

void TDCVertListView::LeftButtonUp(Integer x, Integer y) {
  if (FDragging) {
    Drop();
    return;
  }
  if (!FButtonDown) return;
  // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED; with the flag still set, that
  // handler would take the release for an interrupted press and cancel it.
  FButtonDown = false;
  TListItem* item = FPressedItem;
  FPressedItem = nullptr;
  if (GetCapture() == Handle()) ReleaseCapture();
  InvalidateItem(item);
  // A click counts only when the button goes up over the item it went down on.
  if (!item || ItemAtPos(x, y) != item) return;
  ClearSelection();
  item->SetSelected(true);
  item->SetFocused(true);
  ButtonClick(item);
  // The click handlers may have deleted the item; MakeItemVisible looks it up in the list before
  // using it.
  MakeItemVisible(item);
}

// Runs the command first unless double clicks are asked for, then the item's own OnClick, then the
// list's OnButtonClick. Each handler may delete the item, so its membership is checked again
// before the next step.
void TDCVertListView::ButtonClick(TListItem* item) {
  if (!FUseDblClick) ExecuteItem(item);
  if (Items()->IndexOf(item) < 0) return;
  if (auto* vi = dynamic_cast<TDCVertListItem*>(item); vi && vi->OnClick) vi->OnClick(this);
  if (Items()->IndexOf(item) < 0) return;
  if (OnButtonClick) OnButtonClick(this, item);
}

// OnExecuteItem comes first and can set processed to keep Command from being launched. For an item
// that is not a TDCVertListItem the handler receives null. A result of true means that a handler
// took the item or a launch was attempted.
bool TDCVertListView::ExecuteItem(TListItem* item) {
  auto* vi = dynamic_cast<TDCVertListItem*>(item);
  bool processed = false;
  if (OnExecuteItem) OnExecuteItem(this, vi, processed);
  if (!processed && vi && !vi->Command.empty()) {
    ShellExecute(HandleAllocated() ? Handle() : nullptr, "open", vi->Command.c_str(),
                 vi->Parameters.empty() ? nullptr : vi->Parameters.c_str(), nullptr, SW_SHOWNORMAL);
    processed = true;
  }
  return processed;
}

// The item is null when the click fell on empty space, so handlers of OnPopupMenu have to expect
// that.
TPopupMenu* TDCVertListView::GetItemPopupMenu(TListItem* item) {
  TPopupMenu* menu = PopupMenu();
  if (OnPopupMenu) OnPopupMenu(this, item, menu);
  return menu;
}

void TDCVertListView::DoContextPopup(TPoint mousePos, bool& handled) {
  TCustomDCListViewEx::DoContextPopup(mousePos, handled);
  if (handled) return;
  TPoint screen;
  // A position of -1, -1 means the menu was requested from the keyboard; the cursor position is
  // used instead.
  if (mousePos.X == -1 && mousePos.Y == -1) {
    GetCursorPos(&screen);
    mousePos = ScreenToClient(screen);
  } else {
    screen = ClientToScreen(mousePos);
  }
  TPopupMenu* menu = GetItemPopupMenu(ItemAtPos(mousePos.X, mousePos.Y));
  if (!menu) return;
  menu->SetPopupComponent(this);
  menu->Popup(screen.X, screen.Y);
  handled = true;
}

// ---- dragging ----

LRESULT TDCVertListView::KeyboardHook(int code, WPARAM wp, LPARAM lp) {
  // A thread-wide hook is needed because the keys go to the focused window, which need not be this
  // list. Bit 31 of lp is set when a key is released. Escape cancels the drag and is withheld from
  // that window by returning 1; Ctrl switches between copy and move and is passed on.
  TDCVertListView* list = gDraggingList;
  if (code == HC_ACTION && list && list->FDragging) {
    bool up = lp & 0x80000000;
    if (wp == VK_ESCAPE) {
      if (!up) list->CancelDrag();
      return 1;
    }
    if (wp == VK_CONTROL) {
      list->FCopyMode = !up;
      list->UpdateDragCursor();
    }
  }
  return CallNextHookEx(gDragKeyHook, code, wp, lp);
}

// Asked of the target, so it is the target's DragEnabled that decides. The source must be a list
// of this kind, and a list may accept its own items.
bool TDCVertListView::AcceptsDrop(TControl* source, Integer x, Integer y) {
  TRect client = ClientRect();
  TPoint p{x, y};
  return dynamic_cast<TDCVertListView*>(source) && FDragEnabled && PtInRect(&client, p);
}

// Returns where a drop would insert, or -1 for nowhere. An empty list gives 0 and a point on an
// item gives -1. Otherwise it is the first item whose top lies below y: with items at 7 to 55 and
// 69 to 117, y = 60 gives 1. Below the last item it is Count, provided that item is fully visible.
Integer TDCVertListView::InsertIndexAt(Integer x, Integer y) {
  TRect client = ClientRect();
  TPoint p{x, y};
  if (!PtInRect(&client, p)) return -1;
  const Integer n = Items()->Count();
  if (!n) return 0;
  if (ItemAtPos(x, y)) return -1;
  for (Integer i = 0; i < n; i++)
    if (Items()->Item(i)->DisplayRect(drBounds).Top > y) return i;
  return Items()->Item(n - 1)->DisplayRect(drBounds).Bottom <= ClientHeight() ? n : -1;
}

// The old and the new mark are invalidated separately, the old one while FInsertIndex still names
// it.
void TDCVertListView::SetInsertIndex(Integer index) {
  if (index == FInsertIndex) return;
  if (HandleAllocated() && FInsertIndex >= 0) {
    TRect old = InsertMarkRect(FInsertIndex);
    InvalidateRect(Handle(), &old, FALSE);
  }
  FInsertIndex = index;
  if (HandleAllocated() && FInsertIndex >= 0) {
    TRect now = InsertMarkRect(FInsertIndex);
    InvalidateRect(Handle(), &now, FALSE);
  }
}

// A list that stops being the target loses its insert mark and its auto-scrolling. The new target
// gets both from DragMoved.
void TDCVertListView::SetTargetList(TDCVertListView* target) {
  if (target == FTargetList) return;
  if (FTargetList) {
    FTargetList->SetInsertIndex(-1);
    FTargetList->FAutoScrollTimer->SetEnabled(false);
  }
  FTargetList = target;
}

void TDCVertListView::BeginItemDrag() {
  FDragging = true;
  // Ctrl may already be down when the drag starts, and the hook reports only later changes.
  FCopyMode = GetKeyState(VK_CONTROL) < 0;
  gDraggingList = this;
  if (!gDragKeyHook) gDragKeyHook = SetWindowsHookEx(WH_KEYBOARD, KeyboardHook, nullptr, GetCurrentThreadId());
  // Lets ApplicationHook cancel the drag when the user switches to another program.
  if (Application) Application->HookMainWindow(TWindowHook(this, &TDCVertListView::ApplicationHook));
  FSavedCursor = Screen ? Screen->Cursor() : crDefault;
  // A dragged item is no longer drawn sunken, so its frame has to be repainted.
  InvalidateItem(FPressedItem);
  // Sets the target and the cursor at once instead of waiting for the next mouse move.
  DragMoved();
}

// Finds the list under the cursor, asks whether it accepts the drop and updates its mark, its
// auto-scrolling and the cursor. It works from the current cursor position, so AutoScrollTick can
// call it without a mouse message.
void TDCVertListView::DragMoved() {
  TPoint p;
  GetCursorPos(&p);
  TDCVertListView* target = nullptr;
  // The control under the cursor may be a child of a list, such as its scroll button, so the
  // parents are searched for the nearest list.
  for (TControl* c = FindDragTarget(p, false); c && !target; c = c->Parent())
    target = dynamic_cast<TDCVertListView*>(c);
  TPoint cp = target ? target->ScreenToClient(p) : TPoint{};
  bool ok = target && target->AcceptsDrop(this, cp.X, cp.Y);
  SetTargetList(ok ? target : nullptr);
  FOverValid = ok;
  if (ok) {
    target->SetInsertIndex(target->InsertIndexAt(cp.X, cp.Y));
    // Auto-scrolling starts within 10 pixels of an edge, if there is something to reveal there. In
    // a window 200 high that is y up to 10 or above 190.
    bool scroll = (cp.Y <= 10 && target->CanScrollUp()) || (cp.Y > target->ClientHeight() - 10 && target->CanScrollDown());
    if (scroll != target->FAutoScrollTimer->Enabled()) target->FAutoScrollTimer->SetEnabled(scroll);
  }
  UpdateDragCursor();
}

// Runs on the target list while the drag belongs to the source. The timer stops itself once the
// drag is over, the target has changed or the pointer has left the edge zones.
void TDCVertListView::AutoScrollTick(TObject*) {
  TDCVertListView* source = gDraggingList;
  if (!source || !source->FDragging || source->FTargetList != this) {
    FAutoScrollTimer->SetEnabled(false);
    return;
  }
  TPoint p;
  GetCursorPos(&p);
  p = ScreenToClient(p);
  TRect client = ClientRect();
  if (!PtInRect(&client, p)) {
    FAutoScrollTimer->SetEnabled(false);
    return;
  }
  if (p.Y <= 10 && CanScrollUp()) ScrollUp();
  else if (p.Y > ClientHeight() - 10 && CanScrollDown()) ScrollDown();
  else {
    FAutoScrollTimer->SetEnabled(false);
    return;
  }
  // The items have moved under a resting pointer, so the insert position has to be worked out
  // again.
  source->DragMoved();
}

void TDCVertListView::UpdateDragCursor() {
  if (!FDragging || !Screen) return;
  Screen->SetCursor(FOverValid ? (FCopyMode ? crOutDragCopy : crOutDragMove) : crNoDrop);
}

bool TDCVertListView::ApplicationHook(TMessage& message) {
  // A zero WParam means the application is losing activation. The message is not consumed, so the
  // result stays false.
  if (message.Msg == WM_ACTIVATEAPP && !message.WParam && FDragging) CancelDrag();
  return false;
}

// Ends a drag or a mere press and undoes all that BeginItemDrag set up. The state is cleared
// before the capture is released, since WM_CAPTURECHANGED would otherwise lead back in here
// through CancelDrag.
void TDCVertListView::EndDrag() {
  bool wasDragging = FDragging;
  FDragging = false;
  FButtonDown = false;
  TListItem* pressed = FPressedItem;
  FPressedItem = nullptr;
  if (gDraggingList == this) {
    gDraggingList = nullptr;
    if (gDragKeyHook) UnhookWindowsHookEx(gDragKeyHook);
    gDragKeyHook = nullptr;
  }
  if (Application) Application->UnhookMainWindow(TWindowHook(this, &TDCVertListView::ApplicationHook));
  SetTargetList(nullptr);
  FOverValid = false;
  // FSavedCursor is filled only by BeginItemDrag, so after a mere press there is no cursor to put
  // back.
  if (wasDragging && Screen) Screen->SetCursor(FSavedCursor);
  if (HandleAllocated() && GetCapture() == Handle()) ReleaseCapture();
  InvalidateItem(pressed);
  SetHotItem(nullptr);
}

void TDCVertListView::CancelDrag() {
  // Harmless when nothing is going on, so the message handlers can call it freely.
  if (FDragging || FButtonDown) EndDrag();
}

void TDCVertListView::Drop() {
  // Everything needed is copied to locals first, because EndDrag resets the target, its insert
  // index and the pressed item.
  TDCVertListView* target = FOverValid ? FTargetList : nullptr;
  Integer index = target ? target->FInsertIndex : -1;
  TListItem* source = FPressedItem;
  bool copy = FCopyMode;
  EndDrag();
  if (!target || index < 0 || !source) return;
  // A move is a copy followed by a deletion. Inserting first keeps the index valid within one
  // list: moving A in A, B, C to index 2 gives A, B, A, C, and deleting the source leaves B, A, C.
  TListItem* item = target->Items()->Insert(index);
  item->SetCaption(source->Caption());
  // Only the value is copied, so after a Ctrl drop both items carry the same Data.
  item->SetData(source->Data());
  item->SetImageIndex(source->ImageIndex());
  item->SetStateIndex(source->StateIndex());
  item->SetOverlayIndex(source->OverlayIndex());
  item->SubItems()->Assign(source->SubItems());
  if (auto *from = dynamic_cast<TDCVertListItem*>(source), *to = dynamic_cast<TDCVertListItem*>(item); from && to) {
    to->OnClick = from->OnClick;
    to->Command = from->Command;
    to->Parameters = from->Parameters;
  }
  // Must stay after the last read from source.
  if (!copy) source->Delete();
  target->LayoutItems();
  if (target != this) LayoutItems();
  target->MakeItemVisible(item);
}

// ---- caption editing ----

LRESULT TDCVertListView::EditorProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // Subclass procedure for the caption editor. A window missing from the map gets default
  // handling, since its original procedure is known only through its list.
  auto it = EditedLists().find(h);
  if (it == EditedLists().end()) return DefWindowProc(h, msg, wp, lp);
  TDCVertListView* list = it->second;
  WNDPROC base = list->FEditProc;
  if (msg == WM_DESTROY) {
    // editing ends: the edit's own procedure goes back
    SetWindowLongPtr(h, GWLP_WNDPROC, LONG_PTR(base));
    // This invalidates the iterator, which is why the list and the base procedure were read out
    // before.
    EditedLists().erase(it);
    list->FEditWnd = nullptr;
    list->FEditProc = nullptr;
    return CallWindowProc(base, h, msg, wp, lp);
  }
  LRESULT r = CallWindowProc(base, h, msg, wp, lp);
  // Measured after the original procedure has run, so the new text counts. That call may also have
  // ended the editing, for example on Enter, so the window is looked up again before the list is
  // used.
  if ((msg == WM_CHAR || msg == WM_KEYDOWN || msg == WM_SETTEXT) && EditedLists().count(h)) list->EditorChanged();
  return r;
}

// Fits the editor to its text. It belongs to the focused item, or to the selected one when none
// has the focus.
void TDCVertListView::EditorChanged() {
  if (!FEditWnd || !HandleAllocated()) return;
  Integer index = -1;
  for (Integer i = 0; i < Items()->Count() && index < 0; i++)
    if (Items()->Item(i)->Focused()) index = i;
  TListItem* item = index >= 0 ? Items()->Item(index) : Selected();
  if (!item) return;
  TRect label = item->DisplayRect(drLabel);
  const Integer w = ClientWidth(), h = ClientHeight();
  TEXTMETRIC tm;
  HDC dc = GetDC(FEditWnd);
  HGDIOBJ old = SelectObject(dc, Font()->Handle());
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(FEditWnd, dc);
  TRect r;
  if (ViewStyle() == vsIcon) {
    OffsetRect(&label, 3, 0);
    Integer lines = std::max<Integer>(1, Integer(SendMessage(FEditWnd, EM_GETLINECOUNT, 0, 0)));
    // Uses the width less 10 pixels on each side, or all of it when less than 20 is available.
    // With two lines of 16 the height is 2 * 16 + 4 = 36, cut off at the bottom of the window.
    r = w < 20 ? TRect{0, label.Top, w, label.Top} : TRect{10, label.Top, w - 10, label.Top};
    r.Bottom = std::min<Integer>(r.Top + lines * tm.tmHeight + 4, h);
  } else {
    r = TRect{label.Left, label.Top, std::max<Integer>(label.Left + 1, w - 10), label.Top + tm.tmHeight + 4};
  }
  MoveWindow(FEditWnd, r.Left, r.Top, r.Width(), r.Height(), TRUE);
}

void TDCVertListView::StartEditing(Integer index) {
  HWND edit = HWND(SendMessage(Handle(), LVM_GETEDITCONTROL, 0, 0));
  // An editor already in the map must not be subclassed twice: FEditProc would then hold
  // EditorProc itself and each message would call it again without end.
  if (!edit || EditedLists().count(edit)) return;
  FEditWnd = edit;
  EditedLists()[edit] = this;
  FEditProc = WNDPROC(SetWindowLongPtr(edit, GWLP_WNDPROC, LONG_PTR(&TDCVertListView::EditorProc)));
  EditorChanged();
}

// ---- messages ----

void TDCVertListView::WndProc(TMessage& message) {
  const bool designing = ComponentState().Contains(csDesigning);
  switch (message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
      // In the designer the mouse belongs to the base class, so items can be neither clicked nor
      // dragged.
      if (designing) break;
      {
        Integer x = GET_X_LPARAM(message.LParam), y = GET_Y_LPARAM(message.LParam);
        TShiftState shift = KeysToShiftState(message.WParam);
        switch (message.Msg) {
          case WM_LBUTTONDOWN:
            // The list updates its own press state before the user's mouse events run; the cases
            // below keep the same order.
            LeftButtonDown(x, y);
            MouseDown(mbLeft, shift, x, y);
            break;
          case WM_LBUTTONDBLCLK:
            LeftButtonDown(x, y);
            // LeftButtonDown has just made the item under the pointer hot, so FHotItem is the one
            // that was double-clicked.
            if (FUseDblClick && FHotItem) ExecuteItem(FHotItem);
            DblClick();
            break;
          case WM_MOUSEMOVE:
            PointerMoved(x, y);
            MouseMove(shift, x, y);
            break;
          case WM_LBUTTONUP:
            LeftButtonUp(x, y);
            MouseUp(mbLeft, shift, x, y);
            break;
          case WM_RBUTTONDOWN:
            // Pressing the right button during a left press or a drag abandons it.
            CancelDrag();
            MouseDown(mbRight, shift, x, y);
            break;
        }
        // Returning here keeps the native list view from handling the mouse, which would bring in
        // its own selection and dragging.
        message.Result = 0;
        return;
      }
    case WM_KEYDOWN:
      // Without SunkSelected the selection is not drawn, so keys that would move it are swallowed.
      // While a caption is edited they pass.
      if (IsNavigationKey(message.WParam) && !IsEditing() && !FSunkSelected) {
        message.Result = 0;
        return;
      }
      break;
    case WM_SETREDRAW:
      if (message.WParam) {
        // Calls to switch redrawing off and on may nest. Layout stays deferred until the count is
        // back at zero, and the count does not fall below it.
        if (FRedrawOff > 0) FRedrawOff--;
      } else {
        FRedrawOff++;
      }
      TCustomDCListViewEx::WndProc(message);
      if (message.WParam && FRedrawOff == 0 && FLayoutPending) LayoutItems();
      return;
    // The native scrolling knows nothing of FScrollOffset, so the request is answered by this
    // class's own scrolling.
    case LVM_ENSUREVISIBLE:
      if (Integer i = Integer(message.WParam); i >= 0 && i < Items()->Count()) MakeItemVisible(Items()->Item(i));
      message.Result = TRUE;
      return;
    case LVM_EDITLABEL:
      TCustomDCListViewEx::WndProc(message);
      // The result is the handle of the editor and is zero when editing did not start, as with the
      // cancelling index of -1.
      if (message.Result) StartEditing(Integer(message.WParam));
      return;
    case LVM_DELETEITEM:
    case LVM_DELETEALLITEMS: {
      // The item has to be gone before the rest is laid out and the scroll position checked.
      TCustomDCListViewEx::WndProc(message);
      LayoutItems();
      // a deletion that leaves the last item above the top brings it back
      if (Integer n = Items()->Count(); n > 0 && HandleAllocated() && Items()->Item(n - 1)->DisplayRect(drBounds).Top < 5) {
        while (FScrollOffset > 0 && Items()->Item(n - 1)->DisplayRect(drBounds).Top < 5) ScrollUp();
      } else if (n == 0) {
        // Otherwise items added later would be placed above the top of the window.
        FScrollOffset = 0;
      }
      return;
    }
    default: break;
  }
  TCustomDCListViewEx::WndProc(message);
}

void TDCVertListView::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_ERASEBKGND:
      message.Result = 1;  // the paint covers everything
      return;
    case WM_PAINT:
      // A DC in WParam means the caller wants the painting done there, which is left to the base
      // class.
      if (message.WParam) break;
      PaintWindowBuffered();
      message.Result = 0;
      return;
    case WM_TIMER:
      if (message.WParam == VertHotTimerID) {
        HotTimerTick();
        message.Result = 0;
        return;
      }
      break;
    case WM_CANCELMODE:
      CancelDrag();
      break;
    case WM_CAPTURECHANGED:
      // Some other window took the capture, so the release would not arrive here any more.
      if (HWND(message.LParam) != Handle() && (FDragging || FButtonDown)) CancelDrag();
      break;
    case CM_MOUSELEAVE:
      // During a press or a drag the hot item is governed by PointerMoved and EndDrag.
      if (!FButtonDown && !FDragging) SetHotItem(nullptr);
      break;
    case WM_STYLECHANGED:
    case CM_FONTCHANGED:
      // The base class goes first so that the layout measures with the new font or style.
      TCustomDCListViewEx::Dispatch(message);
      LayoutItems();
      return;
    default: break;
  }
  TCustomDCListViewEx::Dispatch(message);
}

// ===========================================================================
// The out bar and its lists

IMPLEMENT_CLASS(TDCOutBarVertListView, p) {
  using L = TDCOutBarVertListView;
  // Binds the inherited names to the list's own images, so that a set borrowed from the bar is not
  // taken for one of its own.
  p.Prop("LargeImages", &L::OwnLargeImages, &L::SetOwnLargeImages);
  p.Prop("SmallImages", &L::OwnSmallImages, &L::SetOwnSmallImages);
  struct FlagName {
    L::TParentFlag flag;
    const char* name;
  };
  static const FlagName flags[] = {{L::pfBackground, "ParentBackground"},
                                   {L::pfBackgroundMode, "ParentBackgroundMode"},
                                   {L::pfDragEnabled, "ParentDragEnabled"},
                                   {L::pfDragPlaceColor, "ParentDragPlaceColor"},
                                   {L::pfGradientBeginColor, "ParentGradientBeginColor"},
                                   {L::pfGradientEndColor, "ParentGradientEndColor"},
                                   {L::pfHighlightColor, "ParentHighlightColor"},
                                   {L::pfHighlightFontColor, "ParentHighlightFontColor"},
                                   {L::pfHighlightSelection, "ParentHighlightSelection"},
                                   {L::pfSelectionType, "ParentSelectionType"},
                                   {L::pfSunkSelected, "ParentSunkSelected"},
                                   {L::pfUseDblClick, "ParentUseDblClick"},
                                   {L::pfWrapLineCount, "ParentWrapLineCount"}};
  for (const FlagName& f : flags) {
    // Copied to a local so that each pair of lambdas captures its own flag by value.
    L::TParentFlag flag = f.flag;
    p.Prop(
         f.name, [flag](L* l) { return l->ParentFlag(flag); }, [flag](L* l, bool v) { l->SetParentFlag(flag, v); })
        .Default(true);
  }
  // What follows the bar is the bar's to store.
  auto own = [](L::TParentFlag flag) { return [flag](L* l) { return !l->ParentFlag(flag); }; };
  p.Prop("Background", &L::Background, &L::SetBackground).Stored(own(L::pfBackground));
  p.Prop("BackgroundMode", &L::BackgroundMode, &L::SetBackgroundMode).Stored(own(L::pfBackgroundMode));
  p.Prop("DragEnabled", &L::DragEnabled, &L::SetDragEnabled).Stored(own(L::pfDragEnabled));
  p.Prop("DragPlaceColor", &L::DragPlaceColor, &L::SetDragPlaceColor).Stored(own(L::pfDragPlaceColor)) VL_COLOR;
  p.Prop("GradientBeginColor", &L::GradientBeginColor, &L::SetGradientBeginColor)
      .Stored(own(L::pfGradientBeginColor)) VL_COLOR;
  p.Prop("GradientEndColor", &L::GradientEndColor, &L::SetGradientEndColor).Stored(own(L::pfGradientEndColor))
      VL_COLOR;
  p.Prop("HighlightColor", &L::HighlightColor, &L::SetHighlightColor).Stored(own(L::pfHighlightColor)) VL_COLOR;
  p.Prop("HighlightFontColor", &L::HighlightFontColor, &L::SetHighlightFontColor)
      .Stored(own(L::pfHighlightFontColor)) VL_COLOR;
  p.Prop("HighlightSelection", &L::HighlightSelection, &L::SetHighlightSelection)
      .Stored(own(L::pfHighlightSelection));
  p.Prop("SelectionType", &L::SelectionType, &L::SetSelectionType).Stored(own(L::pfSelectionType));
  p.Prop("SunkSelected", &L::SunkSelected, &L::SetSunkSelected).Stored(own(L::pfSunkSelected));
  p.Prop("UseDblClick", &L::UseDblClick, &L::SetUseDblClick).Stored(own(L::pfUseDblClick));
  p.Prop("WrapLineCount", &L::WrapLineCount, &L::SetWrapLineCount).Stored(own(L::pfWrapLineCount));
  // Differs from the default of the base class because the constructor removes the border.
  p.Prop("BorderStyle", &L::BorderStyle, &L::SetBorderStyle).Default(bsNone);
}

TDCOutBarVertListView::TDCOutBarVertListView(TComponent* owner) : TDCVertListView(owner) {
  // A new list starts out following the bar in everything.
  std::fill(std::begin(FParent), std::end(FParent), true);
  SetBorderStyle(bsNone);
}

// Null while the list is not inside a group, or the group not inside an out bar; callers have to
// check.
TDCOutBar* TDCOutBarVertListView::OutBar() const {
  auto* group = dynamic_cast<TDCOutBarGroup*>(Parent());
  return group ? dynamic_cast<TDCOutBar*>(group->GroupBar()) : nullptr;
}

template <class F>
void TDCOutBarVertListView::FromBar(F&& apply) {
  // While this flag is set the setters know that a value comes from the bar and leave the parent
  // flags alone. The previous value is restored, also after an exception, so calls may nest.
  bool was = FFromBar;
  FFromBar = true;
  try {
    apply();
  } catch (...) {
    FFromBar = was;
    throw;
  }
  FFromBar = was;
}

// Setting a different value directly ends the link to the bar for that property; setting the same
// value keeps it. With a current count of 1, assigning 1 changes nothing and assigning 2 clears
// the flag. Setters must call this before the base setter, while the old value is still there to
// compare.
void TDCOutBarVertListView::Own(TParentFlag flag, bool differs) {
  if (!FFromBar && differs) FParent[flag] = false;
}

void TDCOutBarVertListView::SetBackground(TBitmap* value) {
  // Bitmaps are not compared, so a direct assignment counts as different.
  Own(pfBackground, true);
  TDCVertListView::SetBackground(value);
}
void TDCOutBarVertListView::SetBackgroundMode(TBackgroundModeGlobal value) {
  Own(pfBackgroundMode, value != BackgroundMode());
  TDCVertListView::SetBackgroundMode(value);
}
void TDCOutBarVertListView::SetGradientBeginColor(TColor value) {
  Own(pfGradientBeginColor, value != GradientBeginColor());
  TDCVertListView::SetGradientBeginColor(value);
}
void TDCOutBarVertListView::SetGradientEndColor(TColor value) {
  Own(pfGradientEndColor, value != GradientEndColor());
  TDCVertListView::SetGradientEndColor(value);
}
void TDCOutBarVertListView::SetDragEnabled(bool value) {
  Own(pfDragEnabled, value != FDragEnabled);
  TDCVertListView::SetDragEnabled(value);
}
void TDCOutBarVertListView::SetDragPlaceColor(TColor value) {
  Own(pfDragPlaceColor, value != FDragPlaceColor);
  TDCVertListView::SetDragPlaceColor(value);
}
void TDCOutBarVertListView::SetSelectionType(TSelectionType value) {
  Own(pfSelectionType, value != FSelectionType);
  TDCVertListView::SetSelectionType(value);
}
void TDCOutBarVertListView::SetSunkSelected(bool value) {
  Own(pfSunkSelected, value != FSunkSelected);
  TDCVertListView::SetSunkSelected(value);
}
void TDCOutBarVertListView::SetHighlightColor(TColor value) {
  Own(pfHighlightColor, value != FHighlightColor);
  TDCVertListView::SetHighlightColor(value);
}
void TDCOutBarVertListView::SetHighlightFontColor(TColor value) {
  Own(pfHighlightFontColor, value != FHighlightFontColor);
  TDCVertListView::SetHighlightFontColor(value);
}
void TDCOutBarVertListView::SetHighlightSelection(bool value) {
  Own(pfHighlightSelection, value != FHighlightSelection);
  TDCVertListView::SetHighlightSelection(value);
}
void TDCOutBarVertListView::SetUseDblClick(bool value) {
  Own(pfUseDblClick, value != FUseDblClick);
  TDCVertListView::SetUseDblClick(value);
}
void TDCOutBarVertListView::SetWrapLineCount(Integer value) {
  // A value below 1 raises in the base setter, and the link to the bar must survive that.
  if (value >= 1) Own(pfWrapLineCount, value != FWrapLineCount);
  TDCVertListView::SetWrapLineCount(value);
}

void TDCOutBarVertListView::SetParentFlag(TParentFlag flag, bool value) {
  if (FParent[flag] == value) return;
  FParent[flag] = value;
  // Following again takes over the bar's values at once; ceasing to follow keeps the current ones.
  if (value) TakeBarValues();
}

// Copies those properties whose parent flag is set. Without a bar it does nothing, so it has to be
// called after the list has its parent.
void TDCOutBarVertListView::TakeBarValues() {
  TDCOutBar* bar = OutBar();
  if (!bar) return;
  FromBar([&] {
    if (FParent[pfBackground]) TDCVertListView::SetBackground(bar->Background());
    if (FParent[pfBackgroundMode]) SetBackgroundMode(bar->BackgroundMode());
    if (FParent[pfDragEnabled]) SetDragEnabled(bar->DragEnabled());
    if (FParent[pfDragPlaceColor]) SetDragPlaceColor(bar->DragPlaceColor());
    if (FParent[pfGradientBeginColor]) SetGradientBeginColor(bar->GradientBeginColor());
    if (FParent[pfGradientEndColor]) SetGradientEndColor(bar->GradientEndColor());
    if (FParent[pfHighlightColor]) SetHighlightColor(bar->HighlightColor());
    if (FParent[pfHighlightFontColor]) SetHighlightFontColor(bar->HighlightFontColor());
    if (FParent[pfHighlightSelection]) SetHighlightSelection(bar->HighlightSelection());
    if (FParent[pfSelectionType]) SetSelectionType(bar->SelectionType());
    if (FParent[pfSunkSelected]) SetSunkSelected(bar->SunkSelected());
    if (FParent[pfUseDblClick]) SetUseDblClick(bar->UseDblClick());
    if (FParent[pfWrapLineCount]) SetWrapLineCount(bar->WrapLineCount());
  });
  // Images have no parent flag: the list's own set wins, and the bar's is used when there is none.
  ApplyImages();
}

void TDCOutBarVertListView::SetOwnLargeImages(TCustomImageList* value) {
  if (FOwnLargeImages == value) return;
  if (FOwnLargeImages) FOwnLargeImages->RemoveFreeNotification(this);
  FOwnLargeImages = value;
  // Asks to be told when the image list is freed, so that Notification can drop the pointer.
  if (value) value->FreeNotification(this);
  ApplyImages();
}

void TDCOutBarVertListView::SetOwnSmallImages(TCustomImageList* value) {
  if (FOwnSmallImages == value) return;
  if (FOwnSmallImages) FOwnSmallImages->RemoveFreeNotification(this);
  FOwnSmallImages = value;
  if (value) value->FreeNotification(this);
  ApplyImages();
}

TCustomImageList* TDCOutBarVertListView::ListLargeImages() {
  if (FOwnLargeImages) return FOwnLargeImages;
  TDCOutBar* bar = OutBar();
  return bar ? bar->LargeImages() : nullptr;
}

TCustomImageList* TDCOutBarVertListView::ListSmallImages() {
  if (FOwnSmallImages) return FOwnSmallImages;
  TDCOutBar* bar = OutBar();
  return bar ? bar->SmallImages() : nullptr;
}

void TDCOutBarVertListView::ApplyImages() {
  SetLargeImages(ListLargeImages());
  SetSmallImages(ListSmallImages());
}

void TDCOutBarVertListView::Notification(TComponent* component, TOperation operation) {
  TDCVertListView::Notification(component, operation);
  if (operation != opRemove) return;
  bool changed = false;
  if (component == FOwnLargeImages) FOwnLargeImages = nullptr, changed = true;
  if (component == FOwnSmallImages) FOwnSmallImages = nullptr, changed = true;
  // While the list itself is being destroyed there is no point in handing new images to it.
  if (changed && !ComponentState().Contains(csDestroying)) ApplyImages();
}

void TDCOutBarVertListView::ButtonClick(TListItem* item) {
  TDCVertListView::ButtonClick(item);
  // The list's handlers run before the bar's and may have deleted the item, so it is looked up
  // again.
  if (TDCOutBar* bar = OutBar(); bar && bar->OnButtonClick && Items()->IndexOf(item) >= 0)
    bar->OnButtonClick(this, item);
}

bool TDCOutBarVertListView::ExecuteItem(TListItem* item) {
  // Here the bar is asked first: if its handler sets processed, neither the list's handler nor the
  // item's command runs.
  if (TDCOutBar* bar = OutBar(); bar && bar->OnExecuteItem) {
    bool processed = false;
    bar->OnExecuteItem(this, dynamic_cast<TDCVertListItem*>(item), processed);
    if (processed) return true;
  }
  return TDCVertListView::ExecuteItem(item);
}

TPopupMenu* TDCOutBarVertListView::GetItemPopupMenu(TListItem* item) {
  TPopupMenu* menu = TDCVertListView::GetItemPopupMenu(item);
  // The bar's handler runs after the list's own, for the same item.
  if (TDCOutBar* bar = OutBar(); bar && bar->OnPopupMenu) bar->OnPopupMenu(this, item, menu);
  return menu;
}

void TDCOutBarVertListView::SelectionChanged() {
  TDCVertListView::SelectionChanged();
  // Only a gained selection is reported. When ListSelected clears the other lists, they have
  // nothing selected and stay silent.
  if (TDCOutBar* bar = OutBar(); bar && Selected()) bar->ListSelected(this);
}

// The defaults of the properties shared with the lists are the same as those registered for
// TDCVertListView, so the two have to be changed together.
IMPLEMENT_CLASS(TDCOutBar, p) {
  using B = TDCOutBar;
  p.Prop("Background", &B::Background, &B::SetBackground);
  p.Prop("BackgroundMode", &B::BackgroundMode, &B::SetBackgroundMode).Default(bkmNone);
  p.Prop("ButtonSpaceColor", &B::ButtonSpaceColor, &B::SetButtonSpaceColor)
      .Default(clGray)
      .Idents(ColorIdentToInt, ColorIntToIdent);
  p.Prop("DragEnabled", &B::DragEnabled, &B::SetDragEnabled).Default(true);
  p.Prop("DragPlaceColor", &B::DragPlaceColor, &B::SetDragPlaceColor)
      .Default(clBlack)
      .Idents(ColorIdentToInt, ColorIntToIdent);
  p.Prop("GradientBeginColor", &B::GradientBeginColor, &B::SetGradientBeginColor)
      .Default(clBlue)
      .Idents(ColorIdentToInt, ColorIntToIdent);
  p.Prop("GradientEndColor", &B::GradientEndColor, &B::SetGradientEndColor)
      .Default(clBlack)
      .Idents(ColorIdentToInt, ColorIntToIdent);
  p.Prop("HighlightColor", &B::HighlightColor, &B::SetHighlightColor)
      .Default(clBtnFace)
      .Idents(ColorIdentToInt, ColorIntToIdent);
  p.Prop("HighlightFontColor", &B::HighlightFontColor, &B::SetHighlightFontColor)
      .Default(clBlack)
      .Idents(ColorIdentToInt, ColorIntToIdent);
  p.Prop("HighlightSelection", &B::HighlightSelection, &B::SetHighlightSelection).Default(false);
  p.Prop("LargeImages", &B::LargeImages, &B::SetLargeImages);
  p.Prop("SmallImages", &B::SmallImages, &B::SetSmallImages);
  p.Prop("OneSelected", &B::OneSelected, &B::SetOneSelected).Default(false);
  p.Prop("SelectionType", &B::SelectionType, &B::SetSelectionType).Default(stStandard);
  p.Prop("SunkSelected", &B::SunkSelected, &B::SetSunkSelected).Default(false);
  p.Prop("UseDblClick", &B::UseDblClick, &B::SetUseDblClick).Default(false);
  p.Prop("WrapLineCount", &B::WrapLineCount, &B::SetWrapLineCount).Default(1);
  p.Prop("OnButtonClick", &B::OnButtonClick, &B::OnButtonClick);
  p.Prop("OnExecuteItem", &B::OnExecuteItem, &B::OnExecuteItem);
  p.Prop("OnPopupMenu", &B::OnPopupMenu, &B::OnPopupMenu);
}

TDCOutBar::TDCOutBar(TComponent* owner) : TDCGroupBar(owner), FBackground(new TBitmap()) {
  SetButtonSpaceColor(clGray);
  // The bar keeps a master picture of its own; a change to it reaches the lists that follow
  // through BackgroundChanged.
  FBackground->OnChange = TNotifyEvent(this, &TDCOutBar::BackgroundChanged);
}

TDCOutBar::~TDCOutBar() { delete FBackground; }

// Returns the first such list among the group's children, or null for a null group or one without
// a list.
TDCOutBarVertListView* TDCOutBar::ListOf(TDCOutBarGroup* group) const {
  if (!group) return nullptr;
  for (Integer i = 0; i < group->ControlCount(); i++)
    if (auto* list = dynamic_cast<TDCOutBarVertListView*>(group->Controls(i))) return list;
  return nullptr;
}

TDCOutBarGroup* TDCOutBar::AddGroup() {
  TDCOutBarGroup* group = TDCGroupBar::AddGroup();
  // The list gets the same owner as the group, and a name only where there is an owner within
  // which it must be unique.
  auto* list = new TDCOutBarVertListView(group->Owner());
  if (TComponent* owner = group->Owner()) list->SetName(UniqueComponentName(owner, "DCOutBarVertListView"));
  list->SetParent(group);
  list->SetAlign(alClient);
  list->SetBorderStyle(bsNone);
  list->SetColor(clGray);
  list->Font()->SetColor(clWhite);
  list->SetSunkSelected(FSunkSelected);
  list->SetDragEnabled(FDragEnabled);
  list->SetSelectionType(FSelectionType);
  // Works only after SetParent above, because the list finds its bar through its parent.
  list->TakeBarValues();
  return group;
}

template <class F>
void TDCOutBar::ToLists(TDCOutBarVertListView::TParentFlag flag, F&& apply) {
  // Reaches just the lists whose flag is set. FromBar wraps the call, or the list's setter would
  // take the value for its own and stop following.
  for (Integer i = 0; i < GroupCount(); i++)
    if (TDCOutBarVertListView* list = ListOf(Groups(i)); list && list->ParentFlag(flag))
      list->FromBar([&] { apply(list); });
}

void TDCOutBar::BackgroundChanged(TObject*) {
  ToLists(TDCOutBarVertListView::pfBackground, [&](TDCOutBarVertListView* l) { l->SetBackground(FBackground); });
}

// The lists are not told here; the bitmap's OnChange does that through BackgroundChanged.
void TDCOutBar::SetBackground(TBitmap* value) { FBackground->Assign(value); }

// Generates a setter that ignores an unchanged value, stores a new one and passes it to the lists
// following that flag. Name must match a field of the bar and a setter of the list.
#define OUTBAR_SETTER(Name, Type, Flag)                                                              \
  void TDCOutBar::Set##Name(Type value) {                                                            \
    if (F##Name == value) return;                                                                    \
    F##Name = value;                                                                                 \
    ToLists(TDCOutBarVertListView::Flag, [&](TDCOutBarVertListView* l) { l->Set##Name(value); }); \
  }
OUTBAR_SETTER(BackgroundMode, TBackgroundModeGlobal, pfBackgroundMode)
OUTBAR_SETTER(DragEnabled, bool, pfDragEnabled)
OUTBAR_SETTER(DragPlaceColor, TColor, pfDragPlaceColor)
OUTBAR_SETTER(GradientBeginColor, TColor, pfGradientBeginColor)
OUTBAR_SETTER(GradientEndColor, TColor, pfGradientEndColor)
OUTBAR_SETTER(HighlightColor, TColor, pfHighlightColor)
OUTBAR_SETTER(HighlightFontColor, TColor, pfHighlightFontColor)
OUTBAR_SETTER(HighlightSelection, bool, pfHighlightSelection)
OUTBAR_SETTER(SelectionType, TSelectionType, pfSelectionType)
OUTBAR_SETTER(SunkSelected, bool, pfSunkSelected)
OUTBAR_SETTER(UseDblClick, bool, pfUseDblClick)
#undef OUTBAR_SETTER

void TDCOutBar::SetWrapLineCount(Integer value) {
  // Written out by hand because of this check, which the generated setters lack. It comes first so
  // that neither the bar nor a list is changed by an invalid value.
  if (value < 1) RaiseError(DCMessage(SDCInvalidPropertyValue));
  if (FWrapLineCount == value) return;
  FWrapLineCount = value;
  ToLists(TDCOutBarVertListView::pfWrapLineCount, [&](TDCOutBarVertListView* l) { l->SetWrapLineCount(value); });
}

void TDCOutBar::SetLargeImages(TCustomImageList* value) {
  if (FLargeImages == value) return;
  if (FLargeImages) FLargeImages->RemoveFreeNotification(this);
  FLargeImages = value;
  if (value) value->FreeNotification(this);
  // Each list is told, whether or not it has images of its own; ListLargeImages makes the choice.
  for (Integer i = 0; i < GroupCount(); i++)
    if (TDCOutBarVertListView* list = ListOf(Groups(i))) list->ApplyImages();
}

void TDCOutBar::SetSmallImages(TCustomImageList* value) {
  if (FSmallImages == value) return;
  if (FSmallImages) FSmallImages->RemoveFreeNotification(this);
  FSmallImages = value;
  if (value) value->FreeNotification(this);
  for (Integer i = 0; i < GroupCount(); i++)
    if (TDCOutBarVertListView* list = ListOf(Groups(i))) list->ApplyImages();
}

void TDCOutBar::Notification(TComponent* component, TOperation operation) {
  TDCGroupBar::Notification(component, operation);
  if (operation != opRemove) return;
  // Going through the setter also makes the lists let go of the images being freed.
  if (component == FLargeImages) SetLargeImages(nullptr);
  if (component == FSmallImages) SetSmallImages(nullptr);
}

void TDCOutBar::Loaded() {
  TDCGroupBar::Loaded();
  // While the bar was being loaded its setters may have run before the groups and lists existed,
  // so the values are handed over once more.
  for (Integer i = 0; i < GroupCount(); i++)
    if (TDCOutBarVertListView* list = ListOf(Groups(i))) list->TakeBarValues();
}

// With OneSelected on, a selection in one list clears all the others. FClearingOthers stops a call
// that comes back during the clearing, and it is reset after an exception too, or the feature
// would stay blocked.
void TDCOutBar::ListSelected(TDCOutBarVertListView* list) {
  if (!FOneSelected || FClearingOthers) return;
  FClearingOthers = true;
  try {
    for (Integer i = 0; i < GroupCount(); i++)
      if (TDCOutBarVertListView* other = ListOf(Groups(i)); other && other != list) other->ClearSelection();
  } catch (...) {
    FClearingOthers = false;
    throw;
  }
  FClearingOthers = false;
}

#undef VL_COLOR
