// The source-bound views. The tree view shows the items of a TTreeSource, loads
// children when a node is first expanded (an item that may have children
// carries one invisible placeholder child until then), follows the source's
// notifications and turns keys, mouse and drags into source operations.
#pragma once

#include <functional>

#include "platform/Menus.h"
#include "toolkit/DCGen.h"
#include "toolkit/dcDTree.h"

class TDCTreeNodes;
class TCustomDcTreeView;

class TDCTreeNode : public TDrawNode {
  DECLARE_CLASS(TDCTreeNode, TDrawNode)
  explicit TDCTreeNode(TTreeNodes* AOwner = nullptr, TDCTreeNodes* ANodes = nullptr)
      : TDrawNode(AOwner), FNodes(ANodes) {}

  TDCTreeNodes* Nodes() const { return FNodes; }
  // The source that answers for this node's children (nil: the tree's).
  TTreeSource* Source() const { return FSource; }
  void SetSource(TTreeSource* Value) { FSource = Value; }
  // The key whose children are this node's children; -1 is the node's own key.
  NativeInt ChildKey() const { return FChildKey; }
  void SetChildKey(NativeInt Value) { FChildKey = Value; }
  NativeInt Key() const { return FKey; }
  void SetKey(NativeInt Value) { FKey = Value; }
  // The key to ask for the children with.
  NativeInt ChildrenKey() const { return FChildKey == -1 ? FKey : FChildKey; }
  // The invisible only child of a node whose children are not loaded yet.
  bool IsPlaceholder() const;
  // Holds nothing but its placeholder.
  bool HoldsOnlyPlaceholder() const;

  // With the destination in the same source the source moves the item (its
  // notification moves the node); otherwise the node moves.
  void MoveTo(TTreeNode* Destination, TNodeAttachMode Mode) override;

private:
  TDCTreeNodes* FNodes;
  TTreeSource* FSource = nullptr;
  NativeInt FChildKey = 0;
  NativeInt FKey = 0;
};

// The view objects (nodes, items) of keys, ordered by key for binary search.
struct TKeyEntry {
  Pointer Object;
  NativeInt Key;
};
class TKeyedList : public TCustomSortedList {
  DECLARE_CLASS(TKeyedList, TCustomSortedList)
  TKeyedList() = default;
  ~TKeyedList() override;
  Integer Compare(Pointer Item1, Pointer Item2) override;
  Integer CompareKey(Pointer Item, Pointer Key) override;
  void Delete(Integer Index) override;
  Pointer EntryOf(NativeInt Key);
  // Enters Object under Key unless the key is there already.
  void AddEntry(NativeInt Key, Pointer Object);
  // Only while Key still stands for Object.
  void RemoveEntry(NativeInt Key, Pointer Object);
  void ClearEntries();
};

using TFNode = TKeyEntry;
class TNodeList : public TKeyedList {
  DECLARE_CLASS(TNodeList, TKeyedList)
  TNodeList() = default;
  TTreeNode* NodeOf(NativeInt Key) { return static_cast<TTreeNode*>(EntryOf(Key)); }
  void AddNode(NativeInt Key, TTreeNode* Node) { AddEntry(Key, Node); }
  void RemoveNode(NativeInt Key, TTreeNode* Node) { RemoveEntry(Key, Node); }
  void ClearNodes() { ClearEntries(); }
};

class TDCTreeNodes : public TDrawTreeNodes {
  DECLARE_CLASS(TDCTreeNodes, TDrawTreeNodes)
  explicit TDCTreeNodes(TCustomDcTreeView* AView = nullptr);
  ~TDCTreeNodes() override;

  // With a source the source inserts the item and nil comes back (its
  // notification makes the node); a child mode expands Node first.
  TTreeNode* AddNode(TTreeNode* Node, const String& Caption, TNodeAttachMode Mode, Pointer Data) override;
  // With a source: the source deletes the item, then hears of the selection.
  void Delete(TTreeNode* Node) override;
  // With a source: the source deletes every item, then the nodes go.
  void Clear() override;

  TTreeSource* Source() const { return FSource; }
  NativeInt RootKey() const { return 0; }
  TNodeList* NodeList() const { return FNodeList; }
  // The node of a key: the selection when it has the key, else by search.
  TTreeNode* FindNode(NativeInt Key);
  // The source for operations on Node: its parent's, else the tree's.
  TTreeSource* SourceOf(TTreeNode* Node) const;
  // The source that answers for Node's children.
  TTreeSource* ChildSourceOf(TTreeNode* Node) const;
  static NativeInt KeyOf(TTreeNode* Node);

private:
  friend class TCustomDcTreeView;
  TCustomDcTreeView* DcView() const;
  TTreeSource* FSource = nullptr;
  TNodeList* FNodeList;
  TTreeNode* FCursor = nullptr;
  NativeInt FSavedSelection = 0;
  std::vector<NativeInt> FSavedExpanded;
};

VELTRANE_ENUM(TTreeViewOption, toProcessInsKey, toProcessDelKey, toCanEdit, toCanNavigate, toProcessEnterKey,
              toProcessDblClick, toTrackInsert, toSmartPopup, toConfirmDelete, toCheckChild);
using TtreeViewOptions = TSet<TTreeViewOption>;
using TTreeViewOptions = TtreeViewOptions;
inline const TtreeViewOptions DefaultTreeViewOptions{toProcessInsKey, toProcessDelKey, toCanEdit, toProcessEnterKey,
                                                     toTrackInsert,   toConfirmDelete, toCheckChild};

using TNodeChangedEvent = TMethodEvent<void(TObject* Sender, TTreeNode* Node)>;

// Broadcast before a view deletes items: LParam the list of their objects.
constexpr Cardinal DCM_DELETINGOBJECTS = 2059;

// The keys both source-bound views turn into source operations: Enter runs
// the selected item, Insert adds one, Delete deletes the selection, F2 edits
// the selected caption. The view's handler says whether it takes the key
// (its option is on; it then does what the source allows); a taken key is 0
// afterwards, and the character of a taken Enter is eaten. Also where the
// views' context popups open.
class TSourceViewInput {
public:
  enum TAction { kaExecute, kaInsert, kaDelete, kaEdit };
  using THandler = std::function<bool(TAction Action, TShiftState Shift)>;
  // True when the handler took Key.
  bool KeyDown(Word& Key, TShiftState Shift, const THandler& Take);
  // True when Key was the character of a taken Enter (it is 0 now).
  bool KeyPress(char& Key);
  // Where a context popup opens: at the mouse, or at the cursor for the
  // menu key's (-1, -1).
  static TPoint PopupPoint(TControl* View, TPoint MousePos);

private:
  bool FSwallowEnter = false;
};

class TCustomDcTreeView : public TCustomMSTreeView {
  DECLARE_CLASS(TCustomDcTreeView, TCustomMSTreeView)
  explicit TCustomDcTreeView(TComponent* AOwner);
  ~TCustomDcTreeView() override;
  void BeforeDestruction() override;
  void WndProc(TMessage& Message) override;
  void Dispatch(TMessage& Message) override;

  TDCTreeNodes* Nodes() const { return static_cast<TDCTreeNodes*>(FNodes); }
  TtreeViewOptions Options() const { return FOptions; }
  void SetOptions(TtreeViewOptions Value);
  // The source of the selected node, else the tree's.
  TTreeSource* Source();
  TTreeSource* DefaultSource() const { return FSource; }
  void SetSource(TTreeSource* Value);
  // Reloads the children of Node (nil: the whole tree) and tells the source
  // the selection.
  void RefreshNode(TTreeNode* Node);
  void Refresh() { RefreshNode(nullptr); }
  void UpdateImages();
  // Shows the node of Key (0: the source's current item), expanding its ancestors.
  void NavigateTo(NativeInt Key);
  const String& Version() const { return FVersion; }
  void SetVersion(const String&) {}
  bool Refreshing() const { return FRefreshing; }

  void DeleteSelected() override;
  void DragDrop(TObject* Source, int X, int Y) override;
  void BeginUpdate() override;
  void EndUpdate() override;
  bool StoreDrawData() override { return FSource == nullptr; }

  TNodeChangedEvent OnNodeChanged;

protected:
  friend class TDCTreeNodes;
  TTreeNode* CreateNode() override;
  void CreateWnd() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Delete(TTreeNode* Node) override;
  bool CanExpand(TTreeNode* Node) override;
  bool CanEdit(TTreeNode* Node) override;
  void Edit(const TVITEM& Item) override;
  void Change(TTreeNode* Node) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) override;
  void DoContextPopup(TPoint MousePos, bool& Handled) override;
  bool PreNotify(NMHDR* Header, TMessage& Message) override;

  // A notification of a source (at once, or posted and taken back).
  virtual void SourceNotify(TObject* Sender, NativeInt Arg, NativeInt Code);
  void HandleNotification(TObject* Sender, TNodeRec* Rec, Integer Code, bool List);
  // Whether the tree-view notifications get this view's handling now.
  bool Gated() const;
  void LoadChildren(TTreeNode* Node);
  void FillNode(TTreeNode* Node, const TNodeRec& Rec, bool Full);
  void AddPlaceholders(TTreeNode* Parent);
  void AddPlaceholder(TTreeNode* Node);
  void TrackInsert(const TNodeRec& Rec);
  void InsertTracked(TTreeNode* Target, const TNodeRec& Rec, TNodeAttachMode Mode);
  void MoveTracked(const TNodeRec& Rec);
  void EnumCallback(TNodeRec& Rec);
  void PatchCallback(TNodeRec& Rec);
  void TellSourceSelection();
  bool SmartPopup(TPoint Screen);
  bool TakeKey(TSourceViewInput::TAction Action, TShiftState Shift);

  TTreeSource* FSource = nullptr;
  TtreeViewOptions FOptions = DefaultTreeViewOptions;
  TPopupMenu* FPopup = nullptr;
  TList* FObjects = nullptr;
  TTreeNode* FLastCreated = nullptr;
  bool FDblClickHandled = false;
  bool FDestroying = false;
  String FVersion;
  // EnumChildren appends here: under FEnumParent (nil: the top level).
  TTreeNode* FEnumParent = nullptr;
  std::vector<TTreeNode*> FEnumAdded;
  TSourceViewInput FKeys;
};

class TDCTreeView : public TCustomDcTreeView {
  DECLARE_CLASS(TDCTreeView, TCustomDcTreeView)
  explicit TDCTreeView(TComponent* AOwner) : TCustomDcTreeView(AOwner) {}
};

// ---------------------------------------------------------------------------
// The source-bound list view: one level of a TTreeSource (the children of
// the folder key) as items, the source's columns as sub-items.

class TDCListItems;
class TCustomDCListView;

class TDCListItem : public TListItem {
  DECLARE_CLASS(TDCListItem, TListItem)
  explicit TDCListItem(TListItems* AOwner = nullptr, TDCListItems* AItems = nullptr)
      : TListItem(AOwner), FDCItems(AItems) {}
  TDCListItems* DCItems() const { return FDCItems; }
  NativeInt Key() const { return FKey; }
  void SetKey(NativeInt Value) { FKey = Value; }
  // With a source the source moves the item (its notification moves it here);
  // otherwise it goes before Destination (naInsert) or to the end.
  void MoveTo(TListItem* Destination, TNodeAttachMode Mode);

private:
  TDCListItems* FDCItems;
  NativeInt FKey = 0;
};

// The items of keys, ordered by key for binary search.
using TFItem = TKeyEntry;
class TItemList : public TKeyedList {
  DECLARE_CLASS(TItemList, TKeyedList)
  TItemList() = default;
  TListItem* ItemOf(NativeInt Key) { return static_cast<TListItem*>(EntryOf(Key)); }
  void AddItem(NativeInt Key, TListItem* Item) { AddEntry(Key, Item); }
  void RemoveItem(NativeInt Key, TListItem* Item) { RemoveEntry(Key, Item); }
  void ClearItems() { ClearEntries(); }
};

class TDCListItems : public TDrawListItems {
  DECLARE_CLASS(TDCListItems, TDrawListItems)
  explicit TDCListItems(TCustomDCListView* AView = nullptr);
  ~TDCListItems() override;

  // With a source (and a folder key other than -1) the source inserts the
  // item and nil comes back: naAdd, naAddFirst and the child modes under the
  // folder key, naInsert before the item at Index.
  TListItem* AddItem(Integer Index, const String& Caption, TNodeAttachMode Mode) override;
  // With a source: the source deletes the item, then hears of the selection.
  void Delete(Integer Index) override;
  // With a source: the source deletes every item.
  void Clear() override;

  // The key whose children are shown; -1 shows nothing.
  NativeInt FolderKey() const { return FFolderKey; }
  TItemList* ItemList() const { return FItemList; }
  // The item of a key: the selection when it has the key, else by search.
  TListItem* FindItem(NativeInt Key);
  static NativeInt KeyOf(TListItem* Item);
  TCustomDCListView* DcView() const;

private:
  friend class TCustomDCListView;
  bool Bound() const;
  TItemList* FItemList;
  NativeInt FFolderKey = 0;
};

VELTRANE_ENUM(TListViewOption, loProcessDelKey, loProcessInsKey, loCanEdit, loCanNavigate, loProcessDblClick,
              loSmartPopup, loTrackInsert, loProcessEnterKey, loShowSubItems, loConfirmDelete);
using TListViewOptions = TSet<TListViewOption>;
inline const TListViewOptions DefaultListViewOptions{loProcessDelKey, loProcessInsKey,   loCanEdit,      loCanNavigate,
                                                     loTrackInsert,   loProcessEnterKey, loConfirmDelete};

class TCustomDCListView : public TCustomDrawListView {
  DECLARE_CLASS(TCustomDCListView, TCustomDrawListView)
  explicit TCustomDCListView(TComponent* AOwner);
  ~TCustomDCListView() override;
  void BeforeDestruction() override;
  void WndProc(TMessage& Message) override;
  void Dispatch(TMessage& Message) override;

  TDCListItems* DCItems() const { return static_cast<TDCListItems*>(FDrawItems); }
  TListViewOptions Options() const { return FOptions; }
  void SetOptions(TListViewOptions Value);
  TTreeSource* Source() const { return FSource; }
  void SetSource(TTreeSource* Value);
  NativeInt FolderKey() const { return DCItems()->FolderKey(); }
  // Shows the children of Key in Source.
  void ShowLevel(TTreeSource* ASource, NativeInt Key);
  void ShowRootLevel() { Reload(0); }
  void ShowParentLevel();
  void UpdateImages();
  // Goes to the level of Key and selects it (0: the source's current item).
  void NavigateTo(NativeInt Key);
  void DeleteSelected();
  void BeginUpdate();
  void EndUpdate();
  Integer UpdateCount() const { return FUpdateCount; }
  const String& Version() const { return FVersion; }
  void SetVersion(const String&) {}

protected:
  friend class TDCListItems;
  friend class TDCListItem;
  TListItem* CreateListItem() override;
  void CreateWnd() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Delete(TListItem* Item) override;
  void Change(TListItem* Item, Integer Change) override;
  bool CanEdit(TListItem* Item) override;
  void Edit(const LVITEM& Item) override;
  void CNNotify(TMessage& Message) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void DoContextPopup(TPoint MousePos, bool& Handled) override;
  void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) override;
  void DragDrop(TObject* Source, int X, int Y) override;

  // A notification of a source (at once, or posted and taken back).
  void SourceNotify(TObject* Sender, NativeInt Arg, NativeInt Code);
  void HandleNotification(TObject* Sender, TNodeRec* Rec, Integer Code, bool List);
  // Empties the list and shows the children of Key.
  void Reload(NativeInt Key);
  void FillItem(TListItem* Item, const TNodeRec& Rec);
  void EnumCallback(TNodeRec& Rec);
  void TrackInsert(const TNodeRec& Rec);
  void MoveTracked(const TNodeRec& Rec);
  // Puts Item before Before (nullptr: at the end) keeping the item itself.
  void PlaceItem(TListItem* Item, TListItem* Before);
  void SortByIndex();
  void TellSourceSelection();
  void SelectOnly(TListItem* Item);
  bool SmartPopup(TPoint Screen);
  bool TakeKey(TSourceViewInput::TAction Action, TShiftState Shift);

  TTreeSource* FSource = nullptr;
  TListViewOptions FOptions = DefaultListViewOptions;
  Integer FUpdateCount = 0;
  TPopupMenu* FPopup = nullptr;
  TList* FObjects = nullptr;
  bool FDestroying = false;
  TSourceViewInput FKeys;
  String FVersion;
};

class TDCListView : public TCustomDCListView {
  DECLARE_CLASS(TDCListView, TCustomDCListView)
  explicit TDCListView(TComponent* AOwner) : TCustomDCListView(AOwner) {}
};

// The published properties of the source-bound views.
template <class T>
void PublishDcTreeViewProps(TPublisher<T>& p) {
#define DC_EVENT(name) p.Prop(#name, static_cast<decltype(T::name) T::*>(&T::name))
  p.Prop("AutoExpand", &T::AutoExpand, &T::SetAutoExpand).Default(false);
  p.Prop("BorderStyle", &T::BorderStyle, &T::SetBorderStyle).Default(bsSingle);
  p.Prop("ChangeDelay", &T::ChangeDelay, &T::SetChangeDelay).Default(0);
  p.Prop("HideSelection", &T::HideSelection, &T::SetHideSelection).Default(true);
  p.Prop("HotTrack", &T::HotTrack, &T::SetHotTrack).Default(false);
  p.Prop("Indent", &T::Indent, &T::SetIndent).Default(19);
  p.Prop("ReadOnly", &T::ReadOnly, &T::SetReadOnly).Default(false);
  p.Prop("RightClickSelect", &T::RightClickSelect, &T::SetRightClickSelect).Default(false);
  p.Prop("RowSelect", &T::RowSelect, &T::SetRowSelect).Default(false);
  p.Prop("ShowButtons", &T::ShowButtons, &T::SetShowButtons).Default(true);
  p.Prop("ShowLines", &T::ShowLines, &T::SetShowLines).Default(true);
  p.Prop("ShowRoot", &T::ShowRoot, &T::SetShowRoot).Default(true);
  p.Prop("TabStop", &T::TabStop, &T::SetTabStop).Default(true);
  p.Prop("ToolTips", &T::ToolTips, &T::SetToolTips).Default(true);
  p.Prop("CheckBoxes", &T::CheckBoxes, &T::SetCheckBoxes).Default(false);
  p.Prop("AllowGrayed", &T::AllowGrayed, &T::SetAllowGrayed).Default(false);
  p.Prop("AutoScroll", &T::AutoScroll, &T::SetAutoScroll).Default(false);
  p.Prop("ExpandOnDrag", &T::ExpandOnDrag, &T::SetExpandOnDrag).Default(true);
  p.Prop("DragExpandDelay", &T::DragExpandDelay, &T::SetDragExpandDelay).Default(100);
  p.Prop("MultiSelect", &T::MultiSelect, &T::SetMultiSelect).Default(false);
  p.Prop("SelectOnlySiblings", &T::SelectOnlySiblings, &T::SetSelectOnlySiblings).Default(false);
  p.Prop("SelectDelay", &T::SelectDelay, &T::SetSelectDelay).Default(100);
  p.Prop("Options", &T::Options, &T::SetOptions).Default(DefaultTreeViewOptions);
  p.Prop("Version", &T::Version, &T::SetVersion).Stored(false);
  DC_EVENT(OnChange);
  DC_EVENT(OnChanging);
  DC_EVENT(OnCollapsed);
  DC_EVENT(OnCollapsing);
  DC_EVENT(OnCompare);
  DC_EVENT(OnCustomDraw);
  DC_EVENT(OnCustomDrawItem);
  DC_EVENT(OnDeletion);
  DC_EVENT(OnEdited);
  DC_EVENT(OnEditing);
  DC_EVENT(OnExpanded);
  DC_EVENT(OnExpanding);
  DC_EVENT(OnGetImageIndex);
  DC_EVENT(OnGetSelectedIndex);
  DC_EVENT(OnMouseDown);
  DC_EVENT(OnMouseMove);
  DC_EVENT(OnMouseUp);
  DC_EVENT(OnDragDrop);
  DC_EVENT(OnDragOver);
  DC_EVENT(OnStartDrag);
  DC_EVENT(OnEndDrag);
  DC_EVENT(OnClickCheck);
  DC_EVENT(OnSelectionChanged);
  DC_EVENT(OnNodeChanged);
}
#undef DC_EVENT

void RegisterDcTreeClasses();
