// The list view of the class library over the window system's list view
// (WC_LISTVIEW): items with sub-items, columns, four view styles, icon
// options, check boxes, hot tracking, sorting, custom drawing and the
// item-change events.
#pragma once

#include <vector>

#include "platform/ComCtrls.h"

VELTRANE_ENUM(TViewStyle, vsIcon, vsSmallIcon, vsList, vsReport);
VELTRANE_ENUM(TItemChange, ctText, ctImage, ctState);
VELTRANE_ENUM(TItemState, isNone, isCut, isDropHilited, isFocused, isSelected, isActivating);
using TItemStates = TSet<TItemState>;
VELTRANE_ENUM(TDisplayCode, drBounds, drIcon, drLabel, drSelectBounds);
VELTRANE_ENUM(TSearchDirection, sdLeft, sdRight, sdAbove, sdBelow, sdAll);
VELTRANE_ENUM(TIconArrangement, iaTop, iaLeft);
// While HotTrack follows the mouse: the hand over items (one click activates
// one), the items away from the mouse underlined, the one under it underlined.
VELTRANE_ENUM(THotTrackStyle, htHandPoint, htUnderlineCold, htUnderlineHot);
using THotTrackStyles = TSet<THotTrackStyle>;

class TCustomListView;
class TListItems;

// How the icon views lay their items out: in rows from the top or in columns
// from the left; with AutoArrange always in that grid (no item placed apart);
// labels wrapped onto a second line, or without WrapText cut short on one.
class TIconOptions : public TPersistent {
  DECLARE_CLASS(TIconOptions, TPersistent)
  explicit TIconOptions(TCustomListView* owner);
  void Assign(TPersistent* source) override;
  TIconArrangement Arrangement() const { return FArrangement; }
  void SetArrangement(TIconArrangement value);
  bool AutoArrange() const { return FAutoArrange; }
  void SetAutoArrange(bool value);
  bool WrapText() const { return FWrapText; }
  void SetWrapText(bool value);

protected:
  TPersistent* GetOwner() override;

private:
  TCustomListView* FOwner;
  TIconArrangement FArrangement = iaTop;
  bool FAutoArrange = false;
  bool FWrapText = true;
};

// ---------------------------------------------------------------------------
class TListColumn : public TCollectionItem {
  DECLARE_CLASS(TListColumn, TCollectionItem)
  explicit TListColumn(TCollection* collection);
  void Assign(TPersistent* source) override;
  String DisplayName() override;

  const String& Caption() const { return FCaption; }
  void SetCaption(const String& value);
  // The width shown: with AutoSize, what the window gave the column.
  Integer Width();
  void SetWidth(Integer value);
  Integer StoredWidth() const { return FWidth; }
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value);
  Integer MinWidth() const { return FMinWidth; }
  void SetMinWidth(Integer value) { FMinWidth = value; }
  Integer MaxWidth() const { return FMaxWidth; }
  void SetMaxWidth(Integer value) { FMaxWidth = value; }
  Integer ImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer value) { FImageIndex = value; }
  Integer Tag() const { return FTag; }
  void SetTag(Integer value) { FTag = value; }
  TCustomListView* ListView();

private:
  friend class TCustomListView;
  String FCaption;
  Integer FWidth = 50;
  TAlignment FAlignment = taLeftJustify;
  bool FAutoSize = false;
  Integer FMinWidth = 0;
  Integer FMaxWidth = 0;
  Integer FImageIndex = -1;
  Integer FTag = 0;
};

class TListColumns : public TCollection {
  DECLARE_CLASS(TListColumns, TCollection)
  explicit TListColumns(TCustomListView* owner = nullptr);
  TListColumn* Add() { return static_cast<TListColumn*>(TCollection::Add()); }
  TListColumn* Items(Integer index) const { return static_cast<TListColumn*>(TCollection::Items(index)); }
  TListColumn* operator[](Integer index) const { return Items(index); }
  TCustomListView* Owner() const { return FOwner; }

protected:
  TPersistent* GetOwner() override;
  void Update(TCollectionItem* item) override;

private:
  TCustomListView* FOwner;
};

// ---------------------------------------------------------------------------
class TListItem : public TPersistent {
  DECLARE_CLASS(TListItem, TPersistent)
  explicit TListItem(TListItems* owner);
  ~TListItem() override;
  void Assign(TPersistent* source) override;

  TListItems* Owner() const { return FOwner; }
  TCustomListView* ListView() const;
  Integer Index() const;
  const String& Caption() const { return FCaption; }
  void SetCaption(const String& value);
  TStrings* SubItems() const { return FSubItems; }
  void SetSubItems(TStrings* value);
  Integer ImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer value);
  Integer OverlayIndex() const { return FOverlayIndex; }
  void SetOverlayIndex(Integer value);
  // -1: no state image; with check boxes 0 is unchecked and 1 checked.
  Integer StateIndex();
  void SetStateIndex(Integer value);
  Integer Indent() const { return FIndent; }
  void SetIndent(Integer value);
  void* Data() const { return FData; }
  void SetData(void* value) { FData = value; }
  bool Checked();
  void SetChecked(bool value);
  bool Selected() { return GetState(LVIS_SELECTED); }
  void SetSelected(bool value) { SetState(LVIS_SELECTED, value); }
  bool Focused() { return GetState(LVIS_FOCUSED); }
  void SetFocused(bool value) { SetState(LVIS_FOCUSED, value); }
  bool Cut() { return GetState(LVIS_CUT); }
  void SetCut(bool value) { SetState(LVIS_CUT, value); }
  bool DropTarget() { return GetState(LVIS_DROPHILITED); }
  void SetDropTarget(bool value) { SetState(LVIS_DROPHILITED, value); }

  TRect DisplayRect(TDisplayCode code);
  // Scrolls the item into view; partialOK accepts an item partly shown.
  void MakeVisible(bool partialOK);
  void Delete();
  void Update();
  bool EditCaption();
  void CancelEdit();
  TPoint Position();

private:
  friend class TListItems;
  friend class TCustomListView;
  bool GetState(UINT bit);
  void SetState(UINT bit, bool on);
  UINT RawState();
  void SubItemsChanged(TObject* sender);
  void PushSubItems();
  TListItems* FOwner;
  String FCaption;
  TStringList* FSubItems;
  Integer FImageIndex = 0;
  Integer FOverlayIndex = -1;
  Integer FIndent = 0;
  void* FData = nullptr;
  UINT FState = 0;          // focused, selected, cut, drop and the state image, while there is no window
  Integer FSubCount = 0;    // sub-items the window holds
  bool FDeleting = false;
  bool FDeletionTold = false;  // OnDeletion has run for it
};

class TListItems : public TPersistent {
  DECLARE_CLASS(TListItems, TPersistent)
  explicit TListItems(TCustomListView* owner);
  ~TListItems() override;
  void Assign(TPersistent* source) override;

  TListItem* Add();
  TListItem* Insert(Integer index);
  // Adds a made item at the index (-1: at the end); an item of nullptr makes one.
  TListItem* AddItem(TListItem* item, Integer index = -1);
  void Clear();
  void Delete(Integer index);
  void BeginUpdate();
  void EndUpdate();
  Integer Count() const { return Integer(FItems.size()); }
  TListItem* Item(Integer index) const;
  TListItem* operator[](Integer index) const { return Item(index); }
  Integer IndexOf(const TListItem* item) const;
  TCustomListView* Owner() const { return FOwner; }

protected:
  // Form descriptions keep the items as "Items.Data": the class library's item records.
  void DefineProperties(TFiler* filer) override;
  TPersistent* GetOwner() override;

private:
  friend class TListItem;
  friend class TCustomListView;
  void ReadData(TStream* stream);
  void WriteData(TStream* stream);
  void Remove(TListItem* item);
  void ToWindow(TListItem* item, Integer index);
  TCustomListView* FOwner;
  std::vector<TListItem*> FItems;
  Integer FUpdateCount = 0;
};

// ---------------------------------------------------------------------------
using TLVChangeEvent = TMethodEvent<void(TObject* sender, TListItem* item, TItemChange change)>;
using TLVChangingEvent = TMethodEvent<void(TObject* sender, TListItem* item, TItemChange change, bool& allowChange)>;
using TLVColumnClickEvent = TMethodEvent<void(TObject* sender, TListColumn* column)>;
using TLVCompareEvent = TMethodEvent<void(TObject* sender, TListItem* item1, TListItem* item2, Integer data, Integer& compare)>;
using TLVSelectItemEvent = TMethodEvent<void(TObject* sender, TListItem* item, bool selected)>;
using TLVDeletedEvent = TMethodEvent<void(TObject* sender, TListItem* item)>;
using TLVEditingEvent = TMethodEvent<void(TObject* sender, TListItem* item, bool& allowEdit)>;
using TLVEditedEvent = TMethodEvent<void(TObject* sender, TListItem* item, String& s)>;
using TLVNotifyEvent = TMethodEvent<void(TObject* sender, TListItem* item)>;
using TLVCustomDrawEvent = TMethodEvent<void(TCustomListView* sender, const TRect& rect, bool& defaultDraw)>;
using TLVCustomDrawItemEvent =
    TMethodEvent<void(TCustomListView* sender, TListItem* item, TCustomDrawState state, bool& defaultDraw)>;
using TLVCustomDrawSubItemEvent = TMethodEvent<void(TCustomListView* sender, TListItem* item, Integer subItem,
                                                    TCustomDrawState state, bool& defaultDraw)>;
using TLVOwnerDataEvent = TMethodEvent<void(TObject* sender, TListItem* item)>;
using TLVCompare = int (*)(LPARAM item1, LPARAM item2, LPARAM data);

class TCustomListView : public TWinControl {
  DECLARE_CLASS(TCustomListView, TWinControl)
  explicit TCustomListView(TComponent* owner);
  ~TCustomListView() override;
  void BeforeDestruction() override;
  void Dispatch(TMessage& message) override;
  void WndProc(TMessage& message) override;

  TListItems* Items() const { return FItems; }
  void SetItems(TListItems* value) { FItems->Assign(value); }
  TListColumns* Columns() const { return FColumns; }
  void SetColumns(TListColumns* value) { FColumns->Assign(value); }
  TListColumn* Column(Integer index) const { return FColumns->Items(index); }
  TViewStyle ViewStyle() const { return FViewStyle; }
  void SetViewStyle(TViewStyle value);
  bool MultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool value);
  bool RowSelect() const { return FRowSelect; }
  void SetRowSelect(bool value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value);
  bool Checkboxes() const { return FCheckboxes; }
  void SetCheckboxes(bool value);
  bool GridLines() const { return FGridLines; }
  void SetGridLines(bool value);
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool value);
  bool ColumnClick() const { return FColumnClick; }
  void SetColumnClick(bool value);
  bool ShowColumnHeaders() const { return FShowColumnHeaders; }
  void SetShowColumnHeaders(bool value);
  bool HotTrack() const { return FHotTrack; }
  void SetHotTrack(bool value);
  THotTrackStyles HotTrackStyles() const { return FHotTrackStyles; }
  void SetHotTrackStyles(THotTrackStyles value);
  // Columns redrawn while a header divider is dragged; else a line shows where it goes.
  bool FullDrag() const { return FFullDrag; }
  void SetFullDrag(bool value);
  // Kept for the window's flat scroll-bar style; ours draws its scroll bars one way.
  bool FlatScrollBars() const { return FFlatScrollBars; }
  void SetFlatScrollBars(bool value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle value);
  TIconOptions* IconOptions() const { return FIconOptions; }
  void SetIconOptions(TIconOptions* value) { FIconOptions->Assign(value); }
  Integer AllocBy() const { return FAllocBy; }
  void SetAllocBy(Integer value) { FAllocBy = value; }
  TCustomImageList* LargeImages() const { return FLargeImages; }
  void SetLargeImages(TCustomImageList* value);
  TCustomImageList* SmallImages() const { return FSmallImages; }
  void SetSmallImages(TCustomImageList* value);
  TCustomImageList* StateImages() const { return FStateImages; }
  void SetStateImages(TCustomImageList* value);
  TSortType SortType() const { return FSortType; }
  void SetSortType(TSortType value);
  bool OwnerData() const { return FOwnerData; }

  // The window's extended list styles (LVS_EX_*), kept across window re-creation.
  DWORD ExtendedStyle();
  void SetExtendedStyle(DWORD mask, DWORD value);

  TListItem* Selected();
  void SetSelected(TListItem* value);
  TListItem* ItemFocused();
  void SetItemFocused(TListItem* value);
  Integer SelCount();
  TListItem* TopItem();
  Integer VisibleRowCount();
  TCanvas* Canvas() const { return FCanvas; }
  bool IsEditing();

  TListItem* GetItemAt(Integer x, Integer y);
  TListItem* GetNextItem(TListItem* startItem, TSearchDirection direction, TItemStates states);
  TListItem* FindCaption(Integer startIndex, const String& value, bool partial, bool inclusive, bool wrap);
  TListItem* FindData(Integer startIndex, void* value, bool inclusive, bool wrap);
  // Sorts through the window with the comparison given, or OnCompare/AlphaSort's when compare is nullptr.
  bool CustomSort(TLVCompare compare, LPARAM data);
  bool AlphaSort();
  void Arrange();
  void Scroll(Integer dx, Integer dy);
  void UpdateItems(Integer firstIndex, Integer lastIndex);
  void ClearSelection();
  void SelectAll();
  TListItem* ItemFromParam(LPARAM param) const;

  TLVChangeEvent OnChange;
  TLVChangingEvent OnChanging;
  TLVColumnClickEvent OnColumnClick;
  TLVCompareEvent OnCompare;
  TLVSelectItemEvent OnSelectItem;
  TLVDeletedEvent OnDeletion;
  TLVDeletedEvent OnInsert;
  TLVEditingEvent OnEditing;
  TLVEditedEvent OnEdited;
  TLVCustomDrawEvent OnCustomDraw;
  TLVCustomDrawItemEvent OnCustomDrawItem;
  TLVCustomDrawSubItemEvent OnCustomDrawSubItem;
  TLVOwnerDataEvent OnData;
  TLVNotifyEvent OnGetImageIndex;

protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void Notification(TComponent* component, TOperation operation) override;
  void Loaded() override;
  virtual TListItem* CreateListItem();
  virtual bool CanChange(TListItem* item, Integer change);
  virtual void Change(TListItem* item, Integer change);
  virtual void ColClick(TListColumn* column);
  virtual void Delete(TListItem* item);
  virtual void InsertItem(TListItem* item);
  virtual bool CanEdit(TListItem* item);
  virtual void Edit(const LVITEM& item);
  virtual bool IsCustomDrawn(TCustomDrawTarget target, TCustomDrawStage stage);
  virtual bool CustomDraw(const TRect& rect, TCustomDrawStage stage);
  virtual bool CustomDrawItem(TListItem* item, TCustomDrawState state, TCustomDrawStage stage);
  virtual bool CustomDrawSubItem(TListItem* item, Integer subItem, TCustomDrawState state, TCustomDrawStage stage);
  virtual void DoSelectItem(TListItem* item, bool selected);
  // Asked each time the window draws an item's image; OnGetImageIndex may set the item's ImageIndex.
  virtual void GetImageIndex(TListItem* item);
  virtual void CNNotify(TMessage& message);
  // Columns to the window (all of them) after a change.
  void UpdateColumns();
  void UpdateColumn(Integer index);
  void UpdateImageLists();
  void ImageListChange(TObject* sender);
  void SyncOrderFromWindow();
  bool FOwnerData = false;

private:
  friend class TListItems;
  friend class TListItem;
  friend class TListColumns;
  friend class TListColumn;
  friend class TIconOptions;
  // The window styles of the icon options, after one changed.
  void IconOptionsChanged();
  void SetImageList(TCustomImageList*& slot, TCustomImageList* value);
  // Delete(item) once per item, however its removal was reached.
  void TellDeletion(TListItem* item);
  DWORD WantedExStyle() const;
  void SortIfWanted();
  TListItems* FItems;
  TListColumns* FColumns;
  TCanvas* FCanvas;
  TChangeLink* FImageChangeLink;
  TViewStyle FViewStyle = vsIcon;
  bool FMultiSelect = false;
  bool FRowSelect = false;
  bool FReadOnly = false;
  bool FCheckboxes = false;
  bool FGridLines = false;
  bool FHideSelection = true;
  bool FColumnClick = true;
  bool FShowColumnHeaders = true;
  bool FHotTrack = false;
  THotTrackStyles FHotTrackStyles;
  bool FFullDrag = false;
  bool FFlatScrollBars = false;
  TBorderStyle FBorderStyle = bsSingle;
  TIconOptions* FIconOptions;
  Integer FAllocBy = 0;
  TCustomImageList* FLargeImages = nullptr;
  TCustomImageList* FSmallImages = nullptr;
  TCustomImageList* FStateImages = nullptr;
  TSortType FSortType = stNone;
  DWORD FExtraExStyle = 0;  // extended styles set through SetExtendedStyle beyond the properties'
  Integer FSavedTop = 0;
  bool FRecreating = false;
  bool FClearing = false;
};

class TListView : public TCustomListView {
  DECLARE_CLASS(TListView, TCustomListView)
  using TCustomListView::TCustomListView;
};

// Makes the list view known to form descriptions.
void RegisterListViewClasses();
