// The side bar: a group bar whose pages (groups) are announced by caption
// buttons stacked above and below the one page shown, the auto-repeat scroll
// button, the vertical list of icons a page shows, and the out bar whose
// groups each hold such a list.
#pragma once

#include <vector>

#include "platform/Controls.h"
#include "platform/ExtCtrls.h"
#include "platform/ListView.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"
#include "toolkit/dcOutCommon.h"

// ---------------------------------------------------------------------------
// Scroll buttons: run OnSelect on the press and then every Frequency ms while
// held down with the pointer over them.

VELTRANE_ENUM(TDCScrollButtonStyle, dcsbs_ScrollDown, dcsbs_ScrollLeft, dcsbs_ScrollRight, dcsbs_ScrollUp,
              dcsbs_CaptionClose, dcsbs_CaptionHelp, dcsbs_CaptionMAX, dcsbs_CaptionMIN, dcsbs_CaptionRestore);

class TCustomDCScrollButton : public TCustomControl {
  DECLARE_CLASS(TCustomDCScrollButton, TCustomControl)
  explicit TCustomDCScrollButton(TComponent* owner);
  ~TCustomDCScrollButton() override;
  void Dispatch(TMessage& message) override;
  void SetBounds(Integer left, Integer top, Integer width, Integer height) override;

  // Draws the glyph over the client rectangle, pushed when Down.
  void DrawButton(bool down);

  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value);
  TDCScrollButtonStyle ButtonStyle() const { return FButtonStyle; }
  void SetButtonStyle(TDCScrollButtonStyle value);
  Integer Frequency() const { return FFrequency; }
  void SetFrequency(Integer value);
  TDCVersion Version() const { return DCVersionText; }
  // Held down with the pointer on the button.
  bool Down() const { return FDown; }
  bool Repeating() const { return FTimer->Enabled(); }

  TNotifyEvent OnSelect;

protected:
  void Paint() override;
  // The canvas draws on the button's own window (not its parent's).
  HWND GetDeviceContextWindow() override { return HandleAllocated() ? Handle() : nullptr; }
  virtual void DoSelect();
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
  void TimerTick(TObject* sender);
  void StopRepeating();
  TTimer* FTimer = nullptr;
  bool FDown = false;
  bool FAutoSize = true;
  TDCScrollButtonStyle FButtonStyle = dcsbs_ScrollDown;
  Integer FFrequency = 100;
};

class TDCScrollButton : public TCustomDCScrollButton {
  DECLARE_CLASS(TDCScrollButton, TCustomDCScrollButton)
  explicit TDCScrollButton(TComponent* owner) : TCustomDCScrollButton(owner) {}
};

// ---------------------------------------------------------------------------
// The group bar and its groups.

class TCustomDCGroupBar;
class TDCOutBarGroup;

using TGroupChangingEvent = TMethodEvent<void(TObject* sender, TDCOutBarGroup* newGroup, bool& allowChange)>;
using TGroupCaptionChangeEvent = TMethodEvent<void(TObject* sender, TDCOutBarGroup* group)>;
using TGroupCaptionChangingEvent =
    TMethodEvent<void(TObject* sender, TDCOutBarGroup* group, const TCaption& newGroupCaption, bool& canChange)>;

// One page of a group bar. Only the bar places it: SetBounds from code or a
// form description does nothing.
class TDCOutBarGroup : public TCustomControl {
  DECLARE_CLASS(TDCOutBarGroup, TCustomControl)
  explicit TDCOutBarGroup(TComponent* owner);
  ~TDCOutBarGroup() override;
  void BeforeDestruction() override;
  void Dispatch(TMessage& message) override;
  void SetBounds(Integer left, Integer top, Integer width, Integer height) override {}

  const TCaption& Caption() const { return FCaption; }
  void SetCaption(const TCaption& value);
  TAlignment CaptionAlignment() const { return FCaptionAlignment; }
  void SetCaptionAlignment(TAlignment value);
  bool CaptionAutoSize() const { return FCaptionAutoSize; }
  void SetCaptionAutoSize(bool value);
  Integer CaptionHeight() const { return FCaptionHeight; }
  void SetCaptionHeight(Integer value);
  // Position in the bar's list; -1 without a bar. Setting it moves the group.
  Integer GroupIndex() const;
  void SetGroupIndex(Integer value);
  TCustomDCGroupBar* GroupBar() const { return FGroupBar; }
  void SetGroupBar(TCustomDCGroupBar* value);
  TDCVersion Version() const { return DCVersionText; }

protected:
  void Paint() override;
  void ReadState(TReader* reader) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  virtual void DoCaptionChanged();
  virtual bool DoCaptionChanging(const TCaption& newCaption);

private:
  friend class TCustomDCGroupBar;
  // The bar's way of placing the window.
  void Place(const TRect& r);
  TCaption FCaption;
  TAlignment FCaptionAlignment = taCenter;
  bool FCaptionAutoSize = true;
  Integer FCaptionHeight = 20;
  TCustomDCGroupBar* FGroupBar = nullptr;
  bool FPlacing = false;
};

// The in-place caption editor the bar owns (hidden, the bar its parent).
// Enter writes its text to the group's caption, Esc cancels, leaving it
// writes too. The bar never opens it itself: whoever does sets GroupIndex,
// places and shows it.
class TDCOutBarGroupEdit : public TCustomEdit {
  DECLARE_CLASS(TDCOutBarGroupEdit, TCustomEdit)
  explicit TDCOutBarGroupEdit(TComponent* owner);
  void Dispatch(TMessage& message) override;
  Integer GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(Integer value) {
    FGroupIndex = value;
    FDone = false;
  }
  bool Done() const { return FDone; }

protected:
  void CreateParams(TCreateParams& params) override;
  void KeyDown(Word& key, TShiftState shift) override;

private:
  TCustomDCGroupBar* Bar() const;
  void Commit();
  Integer FGroupIndex = -1;
  bool FDone = false;
};

class TCustomDCGroupBar : public TCustomControl {
  DECLARE_CLASS(TCustomDCGroupBar, TCustomControl)
  explicit TCustomDCGroupBar(TComponent* owner);
  ~TCustomDCGroupBar() override;
  void BeforeDestruction() override;
  void Dispatch(TMessage& message) override;

  Integer GroupCount() const { return Integer(FGroups.size()); }
  TDCOutBarGroup* Groups(Integer index) const;
  TDCOutBarGroup* ActiveGroup() const { return FActiveGroupIndex < 0 ? nullptr : Groups(FActiveGroupIndex); }
  // A new group owned by the bar's owner, with the first free default caption.
  virtual TDCOutBarGroup* AddGroup();
  // The first group with exactly this caption, or nullptr.
  TDCOutBarGroup* FindGroup(const String& caption) const;
  void ActivateGroup(TDCOutBarGroup* group);

  // Height of a caption button with the gap under it (-1: an auto-sized one).
  Integer GetCaptionHeight(Integer index);
  TRect GetCaptionRect(Integer index);
  // Where the active group's page lies.
  TRect GetGroupRect();
  // The caption under a client point, or -1.
  Integer GetGroupAt(Integer x, Integer y);
  void PaintCaption(Integer index);
  void PaintFrame(const TRect& rect);
  void RealignActiveGroup();
  void HideCaptionEditor();

  Integer ActiveGroupIndex() const { return FActiveGroupIndex; }
  void SetActiveGroupIndex(Integer value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle value);
  bool FlatGroups() const { return FFlatGroups; }
  void SetFlatGroups(bool value);
  bool HotTrack() const { return FHotTrack; }
  void SetHotTrack(bool value);
  Integer ButtonSpace() const { return FButtonSpace; }
  void SetButtonSpace(Integer value);
  TColor HotColor() const { return FHotColor; }
  void SetHotColor(TColor value);
  Integer Frequency() const { return FFrequency; }
  void SetFrequency(Integer value);
  TColor ButtonSpaceColor() const { return FButtonSpaceColor; }
  void SetButtonSpaceColor(TColor value);
  TDCVersion Version() const { return DCVersionText; }

  // Mouse state, for those who draw or test the bar.
  Integer HotIndex() const { return FHotIndex; }
  Integer PressedIndex() const { return FPressedIndex; }
  bool PressedLook() const { return FPressedLook; }
  Integer DragHoverIndex() const { return FDragOverIndex; }
  TDCOutBarGroupEdit* CaptionEditor() const { return FCaptionEditor; }

  TNotifyEvent OnChange;
  TGroupChangingEvent OnChanging;
  TGroupCaptionChangeEvent OnGroupCaptionChanged;
  TGroupCaptionChangingEvent OnGroupCaptionChanging;

protected:
  // Captions and slides are drawn outside painting, on the bar's own window.
  HWND GetDeviceContextWindow() override { return HandleAllocated() ? Handle() : nullptr; }
  void Loaded() override;
  void CreateParams(TCreateParams& params) override;
  void Paint() override;
  void GetChildren(const TGetChildProc& proc, TComponent* root) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void DragOver(TObject* source, int x, int y, TDragState state, bool& accept) override;
  void Resize() override;
  virtual void DoGroupCaptionChanged(TDCOutBarGroup* group);
  virtual bool DoGroupCaptionChanging(TDCOutBarGroup* group, const TCaption& newCaption);
  virtual void Change();
  virtual bool Changing(TDCOutBarGroup* newGroup);
  bool CanSelectGroup(Integer index);
  // Called after each frame of a group change's slide is drawn.
  virtual void AnimationFrameDrawn(Integer step) {}

private:
  friend class TDCOutBarGroup;
  friend class TDCOutBarGroupEdit;
  String DefaultCaption() const;
  void AppendGroup(TDCOutBarGroup* group);
  void RemoveGroup(TDCOutBarGroup* group);
  void MoveGroup(TDCOutBarGroup* group, Integer newIndex);
  void Animate(const TRect& oldPage, const TRect& newPage, bool forward, TDCOutBarGroup* newGroup);
  void PaintNow();
  bool CanPaintNow();
  void ReleasePressed(TPoint at);
  void SetHotIndex(Integer index);
  void HotTimerTick();
  void DragTimerTick(TObject* sender);
  bool IsDesigning() const { return ComponentState().Contains(csDesigning); }
  bool IsLoading() const { return ComponentState().Contains(csLoading); }
  TPoint CursorInClient();
  // The group whose caption is being edited, or -1.
  Integer EditingIndex() const;

  std::vector<TDCOutBarGroup*> FGroups;
  Integer FActiveGroupIndex = -1;
  Integer FDeferredIndex = -1;
  bool FApplyingDeferred = false;
  Integer FHotIndex = -1;
  Integer FPressedIndex = -1;
  bool FPressedLook = false;
  bool FHotTimerRunning = false;
  Integer FDragOverIndex = -1;
  TTimer* FDragTimer = nullptr;
  TDCOutBarGroupEdit* FCaptionEditor = nullptr;
  bool FDestroyingGroups = false;

  TBorderStyle FBorderStyle = bsSingle;
  bool FFlatGroups = true;
  bool FHotTrack = false;
  Integer FButtonSpace = 1;
  TColor FHotColor = clNavy;
  Integer FFrequency = 10;
  TColor FButtonSpaceColor = clSilver;
};

// The group bar that forms place.
class TDCGroupBar : public TCustomDCGroupBar {
  DECLARE_CLASS(TDCGroupBar, TCustomDCGroupBar)
  explicit TDCGroupBar(TComponent* owner) : TCustomDCGroupBar(owner) {}
};

// ---------------------------------------------------------------------------
// List views of the side bar: a list view with a background picture or
// gradient, and the vertical list of icons that a side-bar page shows.

VELTRANE_ENUM(TBackgroundModeGlobal, bkmNone, bkmGradientHorz, bkmGradientVert, bkmCenter, bkmStretch, bkmTile);

class TCustomDCListViewEx : public TCustomListView {
  DECLARE_CLASS(TCustomDCListViewEx, TCustomListView)
  explicit TCustomDCListViewEx(TComponent* owner);
  ~TCustomDCListViewEx() override;

  // Paints the background over Rect (client coordinates) of DC.
  virtual void PaintBackground(HDC dc, const TRect& rect) {}
  virtual void SetBackground(TBitmap* value);
  virtual void SetBackgroundMode(TBackgroundModeGlobal value);
  virtual void SetGradientBeginColor(TColor value);
  virtual void SetGradientEndColor(TColor value);

  TBitmap* Background() const { return FBackground; }
  TBackgroundModeGlobal BackgroundMode() const { return FBackgroundMode; }
  TColor GradientBeginColor() const { return FGradientBeginColor; }
  TColor GradientEndColor() const { return FGradientEndColor; }
  bool IsGradient() const { return FBackgroundMode == bkmGradientHorz || FBackgroundMode == bkmGradientVert; }

private:
  void BackgroundChanged(TObject* sender) { Invalidate(); }
  TBitmap* FBackground;
  TBackgroundModeGlobal FBackgroundMode = bkmNone;
  TColor FGradientBeginColor = clBlue;
  TColor FGradientEndColor = clBlack;
};

VELTRANE_ENUM(TSelectionType, stStandard, stExpanded);

class TDCVertListView;

// An item of a vertical list: besides the list's events it may run a click
// handler of its own, and a command that the shell opens.
class TDCVertListItem : public TListItem {
  DECLARE_CLASS(TDCVertListItem, TListItem)
  explicit TDCVertListItem(TListItems* owner) : TListItem(owner) {}
  // Called with the list view as sender.
  TNotifyEvent OnClick;
  String Command;
  String Parameters;
};

using TDCButtonClickEvent = TMethodEvent<void(TObject* sender, TListItem* item)>;
using TExecuteItemEvent = TMethodEvent<void(TObject* sender, TDCVertListItem* item, bool& processed)>;
using TPopupMenuEvent = TMethodEvent<void(TObject* sender, TListItem* item, TPopupMenu*& popupMenu)>;

// Cursors of a drag between vertical lists.
constexpr TCursor crOutDragMove = 100;
constexpr TCursor crOutDragCopy = 101;

// Icons in one column, each with its caption under it (large icons) or beside
// it (small icons). The item under the pointer is framed, a press sinks it and
// a click executes it; arrow buttons scroll by whole items; items are dragged
// within and between such lists, moved or (with Ctrl) copied.
class TDCVertListView : public TCustomDCListViewEx {
  DECLARE_CLASS(TDCVertListView, TCustomDCListViewEx)
  explicit TDCVertListView(TComponent* owner);
  ~TDCVertListView() override;
  void BeforeDestruction() override;
  void WndProc(TMessage& message) override;
  void Dispatch(TMessage& message) override;

  // ---- operations ----
  // A click on an item: executes it (unless executing takes a double click),
  // then the item's own handler, then OnButtonClick.
  virtual void ButtonClick(TListItem* item);
  // OnExecuteItem, else the item's command through the shell; true when processed.
  virtual bool ExecuteItem(TListItem* item);
  // PopupMenu, or what OnPopupMenu chooses.
  virtual TPopupMenu* GetItemPopupMenu(TListItem* item);
  virtual void SelectionChanged() {}
  virtual void SetDragEnabled(bool value);
  virtual void SetDragPlaceColor(TColor value);
  virtual void SetSelectionType(TSelectionType value);
  virtual void SetSunkSelected(bool value);
  virtual void SetHighlightColor(TColor value);
  virtual void SetHighlightFontColor(TColor value);
  virtual void SetHighlightSelection(bool value);
  virtual void SetUseDblClick(bool value);
  virtual void SetWrapLineCount(Integer value);

  void PaintBackground(HDC dc, const TRect& rect) override;

  // Only large and small icons; others raise "Invalid view style".
  void SetViewStyle(TViewStyle value);
  bool DragEnabled() const { return FDragEnabled; }
  TColor DragPlaceColor() const { return FDragPlaceColor; }
  TColor HighlightColor() const { return FHighlightColor; }
  TColor HighlightFontColor() const { return FHighlightFontColor; }
  bool HighlightSelection() const { return FHighlightSelection; }
  TSelectionType SelectionType() const { return FSelectionType; }
  bool SunkSelected() const { return FSunkSelected; }
  bool UseDblClick() const { return FUseDblClick; }
  Integer WrapLineCount() const { return FWrapLineCount; }
  TDCVersion Version() const { return DCVersionText; }

  // ---- layout and scrolling ----
  // Places the items in their column again.
  void LayoutItems();
  // The distance from an item's top to its icon.
  Integer ItemMargin() const { return FItemMargin; }
  // The vertical distance from one item's top to the next one's.
  Integer ItemStep(TListItem* item);
  Integer ScrollOffset() const { return FScrollOffset; }
  bool CanScrollDown();
  bool CanScrollUp();
  // One item down or up, between OnBeforeScroll and OnAfterScroll.
  void ScrollDown();
  void ScrollUp();
  // Scrolls by whole items until the item is fully shown.
  void MakeItemVisible(TListItem* item);
  TDCScrollButton* UpButton() const { return FUpButton; }
  TDCScrollButton* DownButton() const { return FDownButton; }

  // ---- what the pointer does ----
  TListItem* HotItem() const { return FHotItem; }
  TListItem* PressedItem() const { return FPressedItem; }
  bool ButtonIsDown() const { return FButtonDown; }
  // The item whose icon or caption (the whole row with stExpanded) is at the point.
  TListItem* ItemAtPos(Integer x, Integer y);
  // The rectangle the hot and sunk frames are drawn on.
  TRect FrameRect(TListItem* item);
  // Where the caption is drawn.
  TRect CaptionRect(TListItem* item);

  // ---- dragging ----
  bool Dragging() const { return FDragging; }
  bool CopyMode() const { return FCopyMode; }
  // The list the pointer is over while dragging, when it takes the item.
  TDCVertListView* DropTarget() const { return FTargetList; }
  // Where a dragged item would go in this list (-1: nowhere).
  Integer InsertIndex() const { return FInsertIndex; }
  // The insertion index at a client point of this list, by the rules of a drop.
  Integer InsertIndexAt(Integer x, Integer y);
  // Whether this list takes an item dragged from Source with the pointer at a client point.
  bool AcceptsDrop(TControl* source, Integer x, Integer y);
  // Ends a running drag without dropping.
  void CancelDrag();
  // The vertical list a drag runs from, if any.
  static TDCVertListView* DraggingList();

  TNotifyEvent OnAfterScroll;
  TNotifyEvent OnBeforeScroll;
  TDCButtonClickEvent OnButtonClick;
  TExecuteItemEvent OnExecuteItem;
  TPopupMenuEvent OnPopupMenu;

protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void Loaded() override;
  TListItem* CreateListItem() override;
  void InsertItem(TListItem* item) override;
  void Delete(TListItem* item) override;
  void CNNotify(TMessage& message) override;
  void Resize() override;
  void DoContextPopup(TPoint mousePos, bool& handled) override;

  // The bar-bound list answers these from its bar.
  virtual TCustomImageList* ListLargeImages() { return LargeImages(); }
  virtual TCustomImageList* ListSmallImages() { return SmallImages(); }
  // Drawing an item (image and caption) and the frames.
  void DrawItem(HDC dc, TListItem* item);
  void DrawFrame(HDC dc, TListItem* item, bool sunk);
  void DrawInsertMark(HDC dc);
  TRect InsertMarkRect(Integer index);
  void SetInsertIndex(Integer index);

  bool FDragEnabled = true;
  TColor FDragPlaceColor = clBlack;
  TColor FHighlightColor = clBtnFace;
  TColor FHighlightFontColor = clBlack;
  bool FHighlightSelection = false;
  TSelectionType FSelectionType = stStandard;
  bool FSunkSelected = false;
  bool FUseDblClick = false;
  Integer FWrapLineCount = 1;

private:
  friend class TDCOutBar;
  void PaintWindowBuffered();
  void SetHotItem(TListItem* item);
  void InvalidateItem(TListItem* item);
  void UpdateScrollButtons();
  void ScrollBy(Integer delta);
  void ScrollButtonSelect(TObject* sender);
  void HotTimerTick();
  void AutoScrollTick(TObject* sender);
  void LeftButtonDown(Integer x, Integer y);
  void PointerMoved(Integer x, Integer y);
  void LeftButtonUp(Integer x, Integer y);
  void BeginItemDrag();
  void DragMoved();
  void Drop();
  void EndDrag();
  void UpdateDragCursor();
  void SetTargetList(TDCVertListView* target);
  void StartEditing(Integer index);
  void EditorChanged();
  bool ApplicationHook(TMessage& message);
  static LRESULT KeyboardHook(int code, WPARAM wp, LPARAM lp);
  static LRESULT EditorProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);

  TDCScrollButton* FUpButton = nullptr;
  TDCScrollButton* FDownButton = nullptr;
  TListItem* FHotItem = nullptr;
  TListItem* FPressedItem = nullptr;
  TPoint FPressPoint;
  bool FButtonDown = false;
  bool FDragging = false;
  bool FCopyMode = false;
  bool FOverValid = false;
  TDCVertListView* FTargetList = nullptr;
  Integer FInsertIndex = -1;
  Integer FScrollOffset = 0;
  Integer FHorzOffset = 0;
  Integer FItemMargin = 0;
  bool FHotTimer = false;
  TTimer* FAutoScrollTimer = nullptr;
  Integer FRedrawOff = 0;
  bool FLayingOut = false;
  bool FLayoutPending = false;
  TRect FPaintRect;
  HWND FEditWnd = nullptr;
  WNDPROC FEditProc = nullptr;
  TCursor FSavedCursor = crDefault;
};

class TDCOutBar;

// The list of an out-bar group: its appearance follows the bar's unless set
// on the list itself (each such property has its Parent flag).
class TDCOutBarVertListView : public TDCVertListView {
  DECLARE_CLASS(TDCOutBarVertListView, TDCVertListView)
  explicit TDCOutBarVertListView(TComponent* owner);

  void ButtonClick(TListItem* item) override;
  bool ExecuteItem(TListItem* item) override;
  TPopupMenu* GetItemPopupMenu(TListItem* item) override;
  void SelectionChanged() override;
  void SetBackground(TBitmap* value) override;
  void SetBackgroundMode(TBackgroundModeGlobal value) override;
  void SetGradientBeginColor(TColor value) override;
  void SetGradientEndColor(TColor value) override;
  void SetDragEnabled(bool value) override;
  void SetDragPlaceColor(TColor value) override;
  void SetSelectionType(TSelectionType value) override;
  void SetSunkSelected(bool value) override;
  void SetHighlightColor(TColor value) override;
  void SetHighlightFontColor(TColor value) override;
  void SetHighlightSelection(bool value) override;
  void SetUseDblClick(bool value) override;
  void SetWrapLineCount(Integer value) override;

  // The group's bar, if it is an out bar.
  TDCOutBar* OutBar() const;
  TCustomImageList* OwnLargeImages() const { return FOwnLargeImages; }
  void SetOwnLargeImages(TCustomImageList* value);
  TCustomImageList* OwnSmallImages() const { return FOwnSmallImages; }
  void SetOwnSmallImages(TCustomImageList* value);
  // The image lists shown: the list's own, else the bar's.
  void ApplyImages();

  // Which properties follow the bar; setting one to True takes the bar's value.
  enum TParentFlag {
    pfBackground,
    pfBackgroundMode,
    pfDragEnabled,
    pfDragPlaceColor,
    pfGradientBeginColor,
    pfGradientEndColor,
    pfHighlightColor,
    pfHighlightFontColor,
    pfHighlightSelection,
    pfSelectionType,
    pfSunkSelected,
    pfUseDblClick,
    pfWrapLineCount,
    pfCount
  };
  bool ParentFlag(TParentFlag flag) const { return FParent[flag]; }
  void SetParentFlag(TParentFlag flag, bool value);
  // Takes the bar's value of every property whose flag is set.
  void TakeBarValues();

protected:
  void Notification(TComponent* component, TOperation operation) override;
  TCustomImageList* ListLargeImages() override;
  TCustomImageList* ListSmallImages() override;

private:
  friend class TDCOutBar;
  // Sets a property as the bar does: the flag stays.
  template <class F>
  void FromBar(F&& apply);
  void Own(TParentFlag flag, bool differs);
  bool FParent[pfCount];
  bool FFromBar = false;
  TCustomImageList* FOwnLargeImages = nullptr;
  TCustomImageList* FOwnSmallImages = nullptr;
};

// A group bar whose groups each hold a vertical list.
class TDCOutBar : public TDCGroupBar {
  DECLARE_CLASS(TDCOutBar, TDCGroupBar)
  explicit TDCOutBar(TComponent* owner);
  ~TDCOutBar() override;

  // The new group holds a list: client aligned, no border, grey, white text,
  // with the bar's SunkSelected, DragEnabled and SelectionType.
  TDCOutBarGroup* AddGroup() override;
  // The list of a group (its first vertical list), or nullptr.
  TDCOutBarVertListView* ListOf(TDCOutBarGroup* group) const;

  TBitmap* Background() const { return FBackground; }
  void SetBackground(TBitmap* value);
  TBackgroundModeGlobal BackgroundMode() const { return FBackgroundMode; }
  void SetBackgroundMode(TBackgroundModeGlobal value);
  bool DragEnabled() const { return FDragEnabled; }
  void SetDragEnabled(bool value);
  TColor DragPlaceColor() const { return FDragPlaceColor; }
  void SetDragPlaceColor(TColor value);
  TColor GradientBeginColor() const { return FGradientBeginColor; }
  void SetGradientBeginColor(TColor value);
  TColor GradientEndColor() const { return FGradientEndColor; }
  void SetGradientEndColor(TColor value);
  TColor HighlightColor() const { return FHighlightColor; }
  void SetHighlightColor(TColor value);
  TColor HighlightFontColor() const { return FHighlightFontColor; }
  void SetHighlightFontColor(TColor value);
  bool HighlightSelection() const { return FHighlightSelection; }
  void SetHighlightSelection(bool value);
  TCustomImageList* LargeImages() const { return FLargeImages; }
  void SetLargeImages(TCustomImageList* value);
  TCustomImageList* SmallImages() const { return FSmallImages; }
  void SetSmallImages(TCustomImageList* value);
  bool OneSelected() const { return FOneSelected; }
  void SetOneSelected(bool value) { FOneSelected = value; }
  TSelectionType SelectionType() const { return FSelectionType; }
  void SetSelectionType(TSelectionType value);
  bool SunkSelected() const { return FSunkSelected; }
  void SetSunkSelected(bool value);
  bool UseDblClick() const { return FUseDblClick; }
  void SetUseDblClick(bool value);
  Integer WrapLineCount() const { return FWrapLineCount; }
  void SetWrapLineCount(Integer value);

  // Each with the list as sender; OnExecuteItem is asked before the list's own handling.
  TDCButtonClickEvent OnButtonClick;
  TExecuteItemEvent OnExecuteItem;
  TPopupMenuEvent OnPopupMenu;

protected:
  void Notification(TComponent* component, TOperation operation) override;
  void Loaded() override;

private:
  friend class TDCOutBarVertListView;
  // Applies a value to the lists whose flag is set.
  template <class F>
  void ToLists(TDCOutBarVertListView::TParentFlag flag, F&& apply);
  void ListSelected(TDCOutBarVertListView* list);
  void BackgroundChanged(TObject* sender);

  TBitmap* FBackground;
  TBackgroundModeGlobal FBackgroundMode = bkmNone;
  bool FDragEnabled = true;
  TColor FDragPlaceColor = clBlack;
  TColor FGradientBeginColor = clBlue;
  TColor FGradientEndColor = clBlack;
  TColor FHighlightColor = clBtnFace;
  TColor FHighlightFontColor = clBlack;
  bool FHighlightSelection = false;
  TCustomImageList* FLargeImages = nullptr;
  TCustomImageList* FSmallImages = nullptr;
  bool FOneSelected = false;
  TSelectionType FSelectionType = stStandard;
  bool FSunkSelected = false;
  bool FUseDblClick = false;
  Integer FWrapLineCount = 1;
  bool FClearingOthers = false;
};

// Loads the drag cursors into their slots (once; "Error loading cursor" when
// one is missing). The vertical lists call it.
void DCOutBarListsUnitStart();

// Makes the side-bar classes known to form descriptions by name.
void RegisterOutBarClasses();
