// Tree sources over structures that exist already: the items of a list view,
// the nodes of a tree view, the items of a menu, a collection property of a
// component, the component tree of a form (or of the whole application), and a
// fixed list of other sources. Keys are the objects themselves (list items,
// tree nodes, menu items, collection items, components, multi-source items).
// Every item a source lists names that source as the one answering for its
// children, so that a source shown under another one (a menu's items in a
// component view) keeps answering for its deeper levels.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "platform/ListView.h"
#include "platform/Menus.h"
#include "platform/TreeView.h"
#include "toolkit/dcClasses.h"
#include "toolkit/dctslite.h"

// ---------------------------------------------------------------------------
// Item wrappers: a list item or a tree node shown as an object with published
// properties, so that the views' component pop-up and an inspector can edit it.
// Without an item the setters do nothing and the getters answer empty or 0.

class TDCTreeData : public TPersistent {
  DECLARE_CLASS(TDCTreeData, TPersistent)
  TDCTreeData() = default;

  virtual String GetText() { return String(); }
  virtual Integer GetImageIndex() { return 0; }
  virtual Integer GetSelectedIndex() { return 0; }
  virtual Integer GetStateIndex() { return -1; }

  TPersistent* Item() const { return FItem; }
  void SetItem(TPersistent* Value) { FItem = Value; }

protected:
  TPersistent* FItem = nullptr;
};

class TListData : public TDCTreeData {
  DECLARE_CLASS(TListData, TDCTreeData)
  TListData() = default;
  String GetText() override { return Caption(); }
  Integer GetImageIndex() override { return ImageIndex(); }
  Integer GetStateIndex() override { return StateIndex(); }

  TListItem* ListItem() const { return static_cast<TListItem*>(FItem); }
  String Caption() const;
  void SetCaption(const String& Value);
  Integer ImageIndex() const;
  void SetImageIndex(Integer Value);
  Integer StateIndex() const;
  void SetStateIndex(Integer Value);
  TStrings* SubItems() const;
  void SetSubItems(TStrings* Value);
};

class TTreeNodeData : public TDCTreeData {
  DECLARE_CLASS(TTreeNodeData, TDCTreeData)
  TTreeNodeData() = default;
  String GetText() override { return Text(); }
  Integer GetImageIndex() override { return ImageIndex(); }
  Integer GetSelectedIndex() override { return SelectedIndex(); }
  Integer GetStateIndex() override { return StateIndex(); }

  TTreeNode* Node() const { return static_cast<TTreeNode*>(FItem); }
  String Text() const;
  void SetText(const String& Value);
  Integer ImageIndex() const;
  void SetImageIndex(Integer Value);
  Integer SelectedIndex() const;
  void SetSelectedIndex(Integer Value);
  Integer StateIndex() const;
  void SetStateIndex(Integer Value);
};

// The wrappers of a source, ordered by the item they wrap.
class TTreeDataList : public TCustomSortedList {
  DECLARE_CLASS(TTreeDataList, TCustomSortedList)
  TTreeDataList() = default;
  ~TTreeDataList() override;
  Integer Compare(Pointer Item1, Pointer Item2) override;
  Integer CompareKey(Pointer Item, Pointer Key) override;
  TDCTreeData* DataOf(TPersistent* Item);
  // Frees every wrapper.
  void FreeAll();
};

// ---------------------------------------------------------------------------
// The base of the list-view and tree-view sources: a wrapper per key, made by
// AddKey (the views call it for each item they show), answered by GetObject,
// dropped with its key, with its item and when the root changes.

class TFakeTreeSource : public TComponentSource {
  DECLARE_CLASS(TFakeTreeSource, TComponentSource)
  explicit TFakeTreeSource(TComponent* AOwner);
  ~TFakeTreeSource() override;

  void SetRoot(TObject* Value) override;
  void AddKey(NativeInt Key) override;
  TObject* GetObject(NativeInt Key) override;
  // The view's window is made too: its items live in it.
  bool IsActive() override;
  // A rename or change of some of its wrappers: one items-changed
  // notification with all of them.
  void AnswerMessage(TDCMessage& Message) override;

  TTreeDataList* DataList() const { return FDataList; }

protected:
  virtual TDCTreeData* CreateData() { return new TDCTreeData(); }
  void DropKey(NativeInt Key);
  void DropAllKeys();
  // A state image list that only draws the views' check boxes counts as none.
  static TCustomImageList* UserStateImages(TCustomImageList* Images);
  // The move notification: the item with its text and images, relative to Target.
  void NotifyMove(NativeInt Key, NativeInt TargetKey, TNodeAttachMode Mode);
  // Broadcasts the rename of Key's property; the views hear of it from the
  // rename itself, not again from this source's answer to the broadcast.
  void BroadcastOwnRename(NativeInt Key, const String& PropName);

private:
  void ItemFreed(Pointer P);
  TTreeDataList* FDataList;
  TFreeNotifyProc FItemFreed;
  bool FBroadcasting = false;
};

// The items of a list view, one level.
class TDCListViewSource : public TFakeTreeSource {
  DECLARE_CLASS(TDCListViewSource, TFakeTreeSource)
  explicit TDCListViewSource(TComponent* AOwner) : TFakeTreeSource(AOwner) {}

  TCustomListView* ListView() const { return dynamic_cast<TCustomListView*>(Root()); }
  void SetListView(TCustomListView* Value) { SetRoot(Value); }

  void EnumChildren(NativeInt ParentKey, const TNodeRecProc& Callback) override;
  void RenameNode(NativeInt Key, const String& NewText) override;
  // Appends (naAdd, naAddFirst) or inserts before ParentKey (naInsert); no children.
  void InsertNode(NativeInt ParentKey, const String& Text, TNodeAttachMode Mode) override;
  void DeleteAll() override;
  void DeleteNode(NativeInt Key) override;
  void MoveNode(NativeInt Key, NativeInt TargetKey, TNodeAttachMode Mode) override;
  bool CanPerform(NativeInt Key, Integer Operation) override;
  bool HasChildren(NativeInt Key) override;
  // The caption (a new item's text is its own, not its class name).
  void GetItemTexts(NativeInt Key, String& Text) override;
  TSortType GetSortType() override;
  TCustomImageList* GetLargeImages() override;
  TCustomImageList* GetImages() override;
  TCustomImageList* GetStateImages() override;

protected:
  TDCTreeData* CreateData() override { return new TListData(); }

private:
  // The window's order back to the items' (a sorting list view may have put it elsewhere).
  void SortByIndex();
};

// The nodes of a tree view.
class TCustomDCTreeViewSource : public TFakeTreeSource {
  DECLARE_CLASS(TCustomDCTreeViewSource, TFakeTreeSource)
  explicit TCustomDCTreeViewSource(TComponent* AOwner) : TFakeTreeSource(AOwner) {}

  TCustomTreeView* TreeView() const { return dynamic_cast<TCustomTreeView*>(Root()); }
  void SetTreeView(TCustomTreeView* Value) { SetRoot(Value); }

  void EnumChildren(NativeInt ParentKey, const TNodeRecProc& Callback) override;
  void RenameNode(NativeInt Key, const String& NewText) override;
  void InsertNode(NativeInt ParentKey, const String& Text, TNodeAttachMode Mode) override;
  void DeleteAll() override;
  void DeleteNode(NativeInt Key) override;
  // Not onto the node itself nor anything under it.
  bool CanMoveNode(NativeInt Key, NativeInt TargetKey, TNodeAttachMode Mode) override;
  void MoveNode(NativeInt Key, NativeInt TargetKey, TNodeAttachMode Mode) override;
  bool CanPerform(NativeInt Key, Integer Operation) override;
  bool HasChildren(NativeInt Key) override;
  NativeInt GetParentKey(NativeInt Key) override;
  void GetItemTexts(NativeInt Key, String& Text) override;
  TSortType GetSortType() override;
  // Small and large images are both the tree's images.
  TCustomImageList* GetLargeImages() override;
  TCustomImageList* GetImages() override;
  TCustomImageList* GetStateImages() override;

protected:
  TDCTreeData* CreateData() override { return new TTreeNodeData(); }
};

class TDCTreeViewSource : public TCustomDCTreeViewSource {
  DECLARE_CLASS(TDCTreeViewSource, TCustomDCTreeViewSource)
  explicit TDCTreeViewSource(TComponent* AOwner) : TCustomDCTreeViewSource(AOwner) {}
};

// ---------------------------------------------------------------------------
// Sources whose items are components: the default action opens the item's
// component editor.

class TDCDefaultEditSource : public TComponentSource {
  DECLARE_CLASS(TDCDefaultEditSource, TComponentSource)
  explicit TDCDefaultEditSource(TComponent* AOwner) : TComponentSource(AOwner) {}
  // Runs the default edit of the component editor of the object behind Key.
  void ExecuteNode(NativeInt Key) override;
  TObject* GetObject(NativeInt Key) override { return reinterpret_cast<TObject*>(Key); }
};

// A menu item whose name is still an automatic one ("N" and a number) takes
// its caption's (without blanks and "&") followed by the first free number,
// when that makes an identifier: "&Open File" gives "OpenFile1".
void NameMenuItemAfterCaption(TMenuItem* Item);

// The items of a menu.
class TDCMenuSource : public TDCDefaultEditSource {
  DECLARE_CLASS(TDCMenuSource, TDCDefaultEditSource)
  explicit TDCMenuSource(TComponent* AOwner) : TDCDefaultEditSource(AOwner) {}

  TMenu* Menu() const { return dynamic_cast<TMenu*>(Root()); }
  void SetMenu(TMenu* Value) { SetRoot(Value); }

  void EnumChildren(NativeInt ParentKey, const TNodeRecProc& Callback) override;
  void RenameNode(NativeInt Key, const String& NewText) override;
  // A new item owned by the menu's owner, named "N" and the first free number.
  void InsertNode(NativeInt ParentKey, const String& Text, TNodeAttachMode Mode) override;
  void DeleteAll() override;
  void DeleteNode(NativeInt Key) override;
  // Not onto the item itself nor anything under it (that would cut the item
  // out of the menu).
  bool CanMoveNode(NativeInt Key, NativeInt TargetKey, TNodeAttachMode Mode) override;
  // Into the target's parent: before the target (naInsert) or at the end.
  void MoveNode(NativeInt Key, NativeInt TargetKey, TNodeAttachMode Mode) override;
  bool CanPerform(NativeInt Key, Integer Operation) override;
  bool HasChildren(NativeInt Key) override;
  NativeInt GetParentKey(NativeInt Key) override;
  void GetItemTexts(NativeInt Key, String& Text) override;
  // A rename of one of its items' captions.
  void AnswerMessage(TDCMessage& Message) override;

private:
  TMenuItem* ItemOf(NativeInt Key) const;
  bool IsOwnItem(TObject* Obj) const;
  bool FBroadcasting = false;
};

// The string editor of menu item captions: the item is named after its new caption.
class TMenuNameEditor : public TStringProperty {
  DECLARE_CLASS(TMenuNameEditor, TStringProperty)
  TMenuNameEditor() = default;
  void SetValue(const String& Value) override;
};

// ---------------------------------------------------------------------------
// The items of a collection held by a property (PropName) of the root (Link).

class TCustomDCCollectSource : public TDCPersistentSource {
  DECLARE_CLASS(TCustomDCCollectSource, TDCPersistentSource)
  explicit TCustomDCCollectSource(TComponent* AOwner);
  ~TCustomDCCollectSource() override;

  TComponent* Link() const { return dynamic_cast<TComponent*>(Root()); }
  void SetLink(TComponent* Value) { SetRoot(Value); }
  // The bound collection, or nullptr.
  TCollection* Collection() const { return FCollection; }

  // Binds the collection the property names (none when there is no such property).
  void RootChanged() override;
  void EnumChildren(NativeInt ParentKey, const TNodeRecProc& Callback) override;
  void RenameNode(NativeInt Key, const String& NewText) override;
  void InsertNode(NativeInt ParentKey, const String& Text, TNodeAttachMode Mode) override;
  void DeleteAll() override;
  void DeleteNode(NativeInt Key) override;
  void MoveNode(NativeInt Key, NativeInt TargetKey, TNodeAttachMode Mode) override;
  TObject* GetObject(NativeInt Key) override { return reinterpret_cast<TObject*>(Key); }
  bool CanPerform(NativeInt Key, Integer Operation) override;
  bool HasChildren(NativeInt Key) override;
  // The display name, then "|" and each of the collection's attribute texts.
  void GetItemTexts(NativeInt Key, String& Text) override;
  Integer GetColumnCount() override;
  String GetColumnCaption(Integer Index) override;
  void GetColumnText(NativeInt Key, Integer Index, String& Text) override;
  void AnswerMessage(TDCMessage& Message) override;

protected:
  void RootRemoved() override;

private:
  void Bind(TCollection* Value);
  void Hook(TCollectionItem* Item);
  void UnhookAll();
  void ItemFreed(Pointer P);
  TCollectionItem* ItemOf(NativeInt Key) const { return reinterpret_cast<TCollectionItem*>(Key); }
  TCollection* FCollection = nullptr;
  std::set<Pointer> FHooked;
  TFreeNotifyProc FItemFreed;
  Integer FOwnDeletions = 0;  // items this source frees itself are announced by it
};

class TDCCollectSource : public TCustomDCCollectSource {
  DECLARE_CLASS(TDCCollectSource, TCustomDCCollectSource)
  explicit TDCCollectSource(TComponent* AOwner) : TCustomDCCollectSource(AOwner) {}
};

// ---------------------------------------------------------------------------
// The component tree of a root: its components as a tree of parents, and for
// a component whose class has a source of its own (a menu, a list view) the
// items of that source under it.

VELTRANE_ENUM(TCompViewOption, voHideEmpty, voShowRoot, voShowClassname, voCanEdit);
using TCompViewOptions = TSet<TCompViewOption>;

class TCustomCompViewSource : public TDCDefaultEditSource {
  DECLARE_CLASS(TCustomCompViewSource, TDCDefaultEditSource)
  explicit TCustomCompViewSource(TComponent* AOwner) : TDCDefaultEditSource(AOwner) {}
  ~TCustomCompViewSource() override;

  TCompViewOptions Options() const { return FOptions; }
  void SetOptions(TCompViewOptions Value);

  void SetRoot(TObject* Value) override;
  void EnumChildren(NativeInt ParentKey, const TNodeRecProc& Callback) override;
  void RenameNode(NativeInt Key, const String& NewText) override;
  void DeleteAll() override;
  void DeleteNode(NativeInt Key) override;
  bool CanMoveNode(NativeInt Key, NativeInt TargetKey, TNodeAttachMode Mode) override { return false; }
  bool CanPerform(NativeInt Key, Integer Operation) override;
  bool HasChildren(NativeInt Key) override;
  // Only with voCanEdit.
  void ExecuteNode(NativeInt Key) override;

  // "TButton : Button1" with voShowClassname, else the name; the class name when unnamed.
  String CaptionOf(TComponent* Component) const;
  // The source made for a component whose class has one, or nullptr.
  TTreeSource* SubSourceOf(TComponent* Component) const;
  // The components listed under C, in order.
  std::vector<TComponent*> ChildrenOf(TComponent* C) const;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  TComponent* RootComponent() const { return dynamic_cast<TComponent*>(Root()); }
  TTreeSource* MakeSubSource(TComponent* Component);
  void Emit(TComponent* C, const TNodeRecProc& Callback);
  void DropSubSources();

  TCompViewOptions FOptions;
  std::map<TComponent*, TTreeSource*> FSubSources;
  std::set<TComponent*> FWatched;
};

class TDCCompViewSource : public TCustomCompViewSource {
  DECLARE_CLASS(TDCCompViewSource, TCustomCompViewSource)
  explicit TDCCompViewSource(TComponent* AOwner) : TCustomCompViewSource(AOwner) {}
  TComponent* RootProp() const { return dynamic_cast<TComponent*>(Root()); }
  void SetRootProp(TComponent* Value) { SetRoot(Value); }
};

// ---------------------------------------------------------------------------
// A fixed list of other sources, each shown as one item whose children are
// that source's top level. The root is the application.

class TDCMultiSource;

class TDCMultiItem : public TCollectionItem {
  DECLARE_CLASS(TDCMultiItem, TCollectionItem)
  explicit TDCMultiItem(TCollection* ACollection) : TCollectionItem(ACollection) {}
  void Assign(TPersistent* Source) override;
  // The caption, or the class name without one.
  String DisplayName() override;

  const String& Caption() const { return FCaption; }
  void SetCaption(const String& Value);
  Integer ImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer Value) { FImageIndex = Value; }
  Integer SelectedIndex() const { return FSelectedIndex; }
  void SetSelectedIndex(Integer Value) { FSelectedIndex = Value; }
  Integer StateIndex() const { return FStateIndex; }
  void SetStateIndex(Integer Value) { FStateIndex = Value; }
  TComponentSource* SlaveSource() const { return FSlaveSource; }
  // The views reload the item and open it.
  void SetSlaveSource(TComponentSource* Value);
  TDCMultiSource* Source() const;

private:
  friend class TDCMultiSource;
  String FCaption;
  Integer FImageIndex = 0;
  Integer FSelectedIndex = 0;
  Integer FStateIndex = -1;
  TComponentSource* FSlaveSource = nullptr;
};

class TDCMultiItems : public TOwnedCollection {
  DECLARE_CLASS(TDCMultiItems, TOwnedCollection)
  explicit TDCMultiItems(TDCMultiSource* AOwner = nullptr);
  TDCMultiItem* Add() { return static_cast<TDCMultiItem*>(TCollection::Add()); }
  TDCMultiItem* Items(Integer Index) const { return static_cast<TDCMultiItem*>(TCollection::Items(Index)); }
  TDCMultiSource* Source() const { return FSource; }

private:
  TDCMultiSource* FSource;
};

class TDCMultiSource : public TComponentSource {
  DECLARE_CLASS(TDCMultiSource, TComponentSource)
  explicit TDCMultiSource(TComponent* AOwner);
  ~TDCMultiSource() override;

  TDCMultiItems* Sources() const { return FSources; }
  void SetSources(TDCMultiItems* Value) { FSources->Assign(Value); }
  bool HideEmptyItems() const { return FHideEmptyItems; }
  void SetHideEmptyItems(bool Value);

  void EnumChildren(NativeInt ParentKey, const TNodeRecProc& Callback) override;
  // Into the slave source of the item ParentKey.
  void InsertNode(NativeInt ParentKey, const String& Text, TNodeAttachMode Mode) override;
  void DeleteNode(NativeInt Key) override;
  TObject* GetObject(NativeInt Key) override { return reinterpret_cast<TObject*>(Key); }
  bool CanPerform(NativeInt Key, Integer Operation) override;
  bool HasChildren(NativeInt Key) override;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  friend class TDCMultiItem;
  void SlaveChanged(TDCMultiItem* Item);
  bool Shown(TDCMultiItem* Item) const { return Item->SlaveSource() || !FHideEmptyItems; }
  TDCMultiItems* FSources;
  bool FHideEmptyItems = false;
};

// The registrations of the sources above (done at start-up; counted).
void RegisterTreeSources();
