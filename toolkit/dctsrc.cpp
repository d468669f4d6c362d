/*
 * Presents live objects as trees: the items of list views, tree views, menus and collections, the
 * components of an application, and groups of other sources. A view asks for children by key, and
 * each record names the source that answers below it, so a sub-source or slave source can take
 * over from there. Edits run the other way: a method changes the real object, then the views are
 * notified and the designer is marked. Because keys are raw addresses, the sources register for
 * the release of objects they track and must drop those registrations in step with their own
 * bookkeeping. Start-up code ties the source classes to component classes and properties.
 */
#include "toolkit/dctsrc.h"

#include <algorithm>
#include <memory>

#include "platform/Forms.h"
#include "toolkit/dcDTree.h"
#include "toolkit/dcconsts.h"
#include "toolkit/dchook.h"

IMPLEMENT_CLASS(TDCTreeData, p) {}

IMPLEMENT_CLASS(TListData, p) {
  p.Prop("Caption", &TListData::Caption, &TListData::SetCaption);
  p.Prop("ImageIndex", &TListData::ImageIndex, &TListData::SetImageIndex);
  p.Prop("StateIndex", &TListData::StateIndex, &TListData::SetStateIndex);
  p.Prop("SubItems", &TListData::SubItems, &TListData::SetSubItems);
}

IMPLEMENT_CLASS(TTreeNodeData, p) {
  p.Prop("Text", &TTreeNodeData::Text, &TTreeNodeData::SetText);
  p.Prop("ImageIndex", &TTreeNodeData::ImageIndex, &TTreeNodeData::SetImageIndex);
  p.Prop("SelectedIndex", &TTreeNodeData::SelectedIndex, &TTreeNodeData::SetSelectedIndex);
  p.Prop("StateIndex", &TTreeNodeData::StateIndex, &TTreeNodeData::SetStateIndex);
}

IMPLEMENT_CLASS(TTreeDataList, p) {}
IMPLEMENT_CLASS(TFakeTreeSource, p) {}
IMPLEMENT_CLASS(TDCListViewSource, p) {
  p.Prop("ListView", &TDCListViewSource::ListView, &TDCListViewSource::SetListView);
}
IMPLEMENT_CLASS(TCustomDCTreeViewSource, p) {}
IMPLEMENT_CLASS(TDCTreeViewSource, p) {
  p.Prop("TreeView", &TDCTreeViewSource::TreeView, &TDCTreeViewSource::SetTreeView);
}
IMPLEMENT_CLASS(TDCDefaultEditSource, p) {}
IMPLEMENT_CLASS(TDCMenuSource, p) { p.Prop("Menu", &TDCMenuSource::Menu, &TDCMenuSource::SetMenu); }
IMPLEMENT_CLASS(TMenuNameEditor, p) {}
IMPLEMENT_CLASS(TCustomDCCollectSource, p) {}
IMPLEMENT_CLASS(TDCCollectSource, p) { p.Prop("Link", &TDCCollectSource::Link, &TDCCollectSource::SetLink); }
IMPLEMENT_CLASS(TCustomCompViewSource, p) {}
IMPLEMENT_CLASS(TDCCompViewSource, p) {
  p.Prop("Root", &TDCCompViewSource::RootProp, &TDCCompViewSource::SetRootProp);
  p.Prop("Options", &TDCCompViewSource::Options, &TDCCompViewSource::SetOptions).Default(TCompViewOptions{});
}
// A property equal to its declared default is left out when the component is saved, so these
// defaults have to match the values a new item starts with.
IMPLEMENT_CLASS(TDCMultiItem, p) {
  p.Prop("Caption", &TDCMultiItem::Caption, &TDCMultiItem::SetCaption);
  p.Prop("ImageIndex", &TDCMultiItem::ImageIndex, &TDCMultiItem::SetImageIndex).Default(0);
  p.Prop("SelectedIndex", &TDCMultiItem::SelectedIndex, &TDCMultiItem::SetSelectedIndex).Default(0);
  p.Prop("StateIndex", &TDCMultiItem::StateIndex, &TDCMultiItem::SetStateIndex).Default(-1);
  p.Prop("SlaveSource", &TDCMultiItem::SlaveSource, &TDCMultiItem::SetSlaveSource);
}
IMPLEMENT_CLASS(TDCMultiItems, p) {}
IMPLEMENT_CLASS(TDCMultiSource, p) {
  p.Prop("Sources", &TDCMultiSource::Sources, &TDCMultiSource::SetSources);
  p.Prop("HideEmptyItems", &TDCMultiSource::HideEmptyItems, &TDCMultiSource::SetHideEmptyItems).Default(false);
}

namespace {

// The cast checks nothing: T has to be the type whose address was made into the key, and the
// object must still exist. Key 0 becomes a null pointer.
template <class T>
T* KeyObject(NativeInt Key) {
  return reinterpret_cast<T*>(Key);
}

NativeInt KeyOfObject(const void* Obj) { return reinterpret_cast<NativeInt>(Obj); }

bool IsChildMode(TNodeAttachMode Mode) { return Mode == naAddChild || Mode == naAddChildFirst; }

// The objects and the property of a rename or change broadcast.
const TList* BroadcastObjects(const TDCMessage& Message) {
  // A null result tells the callers that the message is not a rename. The list belongs to the
  // sender and is valid just while the broadcast runs.
  return Message.Msg == DCM_OBJECTRENAMED ? reinterpret_cast<const TList*>(Message.WParam) : nullptr;
}
String BroadcastProperty(const TDCMessage& Message) {
  auto* name = reinterpret_cast<const String*>(Message.LParam);
  return name ? *name : String();
}

void SendItemsChanged(TObject* Sender, TNodeRecList& List) {
  if (!List.empty()) SourceViews()->Notify(Sender, reinterpret_cast<NativeInt>(&List), tnItemsChanged);
}

// Holds a flag set while in scope, also when an exception leaves it.
struct TFlagScope {
  // The destructor clears the flag instead of restoring its former value, so two scopes on the
  // same flag must not be nested.
  bool& Flag;
  explicit TFlagScope(bool& F) : Flag(F) { Flag = true; }
  ~TFlagScope() { Flag = false; }
};

// Counts where TFlagScope sets, so with nested scopes the counter returns to zero when the
// outermost one ends.
struct TCountScope {
  Integer& Count;
  explicit TCountScope(Integer& C) : Count(C) { Count++; }
  ~TCountScope() { Count--; }
};

void SendKeyNotification(TObject* Sender, NativeInt Key, Integer Code) {
  TNodeRec r;
  r.Key = Key;
  NotifySourceViews(Sender, r, Code);
}

}  // namespace

// ===========================================================================
// Wrappers

String TListData::Caption() const { return ListItem() ? ListItem()->Caption() : String(); }
// A wrapper without an item ignores writes. Its getters then answer with an empty text, 0 or null.
void TListData::SetCaption(const String& Value) {
  if (ListItem()) ListItem()->SetCaption(Value);
}
Integer TListData::ImageIndex() const { return ListItem() ? ListItem()->ImageIndex() : 0; }
void TListData::SetImageIndex(Integer Value) {
  if (ListItem()) ListItem()->SetImageIndex(Value);
}
Integer TListData::StateIndex() const { return ListItem() ? ListItem()->StateIndex() : 0; }
void TListData::SetStateIndex(Integer Value) {
  if (ListItem()) ListItem()->SetStateIndex(Value);
}
TStrings* TListData::SubItems() const { return ListItem() ? ListItem()->SubItems() : nullptr; }
void TListData::SetSubItems(TStrings* Value) {
  if (ListItem()) ListItem()->SetSubItems(Value);
}

String TTreeNodeData::Text() const { return Node() ? Node()->Text() : String(); }
void TTreeNodeData::SetText(const String& Value) {
  if (Node()) Node()->SetText(Value);
}
Integer TTreeNodeData::ImageIndex() const { return Node() ? Node()->ImageIndex() : 0; }
void TTreeNodeData::SetImageIndex(Integer Value) {
  if (Node()) Node()->SetImageIndex(Value);
}
Integer TTreeNodeData::SelectedIndex() const { return Node() ? Node()->SelectedIndex() : 0; }
void TTreeNodeData::SetSelectedIndex(Integer Value) {
  if (Node()) Node()->SetSelectedIndex(Value);
}
Integer TTreeNodeData::StateIndex() const { return Node() ? Node()->StateIndex() : 0; }
void TTreeNodeData::SetStateIndex(Integer Value) {
  if (Node()) Node()->SetStateIndex(Value);
}

TTreeDataList::~TTreeDataList() { FreeAll(); }

// Wrappers are ordered by the address of the item they wrap, which lets DataOf search by item. An
// item pointer must therefore not change while its wrapper is in the list.
Integer TTreeDataList::Compare(Pointer Item1, Pointer Item2) {
  return ComparePointers(static_cast<TDCTreeData*>(Item1)->Item(), static_cast<TDCTreeData*>(Item2)->Item());
}

// Has to sort exactly as Compare does, or FindKey would miss wrappers that are present.
Integer TTreeDataList::CompareKey(Pointer Item, Pointer Key) {
  return ComparePointers(static_cast<TDCTreeData*>(Item)->Item(), Key);
}

TDCTreeData* TTreeDataList::DataOf(TPersistent* Item) {
  Integer i;
  return FindKey(Item, i) ? static_cast<TDCTreeData*>(Items(i)) : nullptr;
}

// Frees the wrappers and not the list alone. Registrations must be removed beforehand, as
// DropAllKeys does, because the item addresses needed for that are read from the wrappers.
void TTreeDataList::FreeAll() {
  for (Integer i = Count() - 1; i >= 0; i--) delete static_cast<TDCTreeData*>(Items(i));
  Clear();
}

// ===========================================================================
// TFakeTreeSource

TFakeTreeSource::TFakeTreeSource(TComponent* AOwner)
    : TComponentSource(AOwner), FDataList(new TTreeDataList()), FItemFreed(this, &TFakeTreeSource::ItemFreed) {}

TFakeTreeSource::~TFakeTreeSource() {
  // Unregisters while FDataList still exists; an item freed later would otherwise call ItemFreed
  // on a source that is gone.
  DropAllKeys();
  delete FDataList;
}

void TFakeTreeSource::SetRoot(TObject* Value) {
  if (Root() == Value) return;
  // Wrappers of the old root's items go before the base stores the new root and refreshes the
  // views, so the rebuild starts with an empty list.
  DropAllKeys();
  TComponentSource::SetRoot(Value);
}

void TFakeTreeSource::AddKey(NativeInt Key) {
  auto* item = KeyObject<TPersistent>(Key);
  // One wrapper and one registration per item: repeated enumeration of the same key changes
  // nothing.
  if (!item || FDataList->DataOf(item)) return;
  TDCTreeData* data = CreateData();
  // The item is set before Add because the list sorts by it.
  data->SetItem(item);
  FDataList->Add(data);
  RegisterFreeNotification(static_cast<TObject*>(item), FItemFreed);
}

// Returns the wrapper, not the item behind the key, and makes one on first use. Key must therefore
// be 0 or the address of a living TPersistent.
TObject* TFakeTreeSource::GetObject(NativeInt Key) {
  if (!Key) return nullptr;
  AddKey(Key);
  return FDataList->DataOf(KeyObject<TPersistent>(Key));
}

// The source's own deletions call this before they free the item, so the wrapper is gone by then
// and ItemFreed finds nothing left to do.
void TFakeTreeSource::DropKey(NativeInt Key) {
  auto* item = KeyObject<TPersistent>(Key);
  TDCTreeData* data = item ? FDataList->DataOf(item) : nullptr;
  if (!data) return;
  UnregisterFreeNotification(static_cast<Pointer>(item), FItemFreed);
  FDataList->Remove(data);
  delete data;
}

void TFakeTreeSource::DropAllKeys() {
  for (Integer i = 0; i < FDataList->Count(); i++)
    UnregisterFreeNotification(static_cast<Pointer>(static_cast<TDCTreeData*>(FDataList->Items(i))->Item()),
                               FItemFreed);
  FDataList->FreeAll();
}

// P serves as an address to look up and is not dereferenced here. Just the wrapper is removed; no
// notification goes to the views.
void TFakeTreeSource::ItemFreed(Pointer P) {
  // Registered once per wrapper; the registration is gone with the item.
  TDCTreeData* data = FDataList->DataOf(static_cast<TPersistent*>(P));
  if (!data) return;
  FDataList->Remove(data);
  delete data;
}

bool TFakeTreeSource::IsActive() {
  bool active = TComponentSource::IsActive();
  if (active)
    if (auto* w = dynamic_cast<TWinControl*>(Root())) w->HandleNeeded();
  return active;
}

// The list named "__CheckImages" is reported as no state images, so the views do not take it over
// from the edited control.
TCustomImageList* TFakeTreeSource::UserStateImages(TCustomImageList* Images) {
  return Images && Images->Name() == "__CheckImages" ? nullptr : Images;
}

// Call it after the item has moved and while it still exists: the text and the image indexes are
// read from it through its wrapper. The parent key -1 leaves the position to the target and the
// mode.
void TFakeTreeSource::NotifyMove(NativeInt Key, NativeInt TargetKey, TNodeAttachMode Mode) {
  TNodeRec r;
  r.Key = Key;
  r.TargetKey = TargetKey;
  r.Mode = Mode;
  r.ParentKey = -1;
  if (TDCTreeData* data = dynamic_cast<TDCTreeData*>(GetObject(Key))) {
    r.Text = data->GetText();
    r.ImageIndex = data->GetImageIndex();
    r.SelectedIndex = data->GetSelectedIndex();
    r.StateIndex = data->GetStateIndex();
  }
  NotifySourceViews(this, r, tnMove);
}

void TFakeTreeSource::BroadcastOwnRename(NativeInt Key, const String& PropName) {
  TObject* data = GetObject(Key);
  // Without the flag AnswerMessage would pick up this source's own broadcast and tell the views a
  // second time; RenameNode informs them through the base.
  TFlagScope busy(FBroadcasting);
  BroadcastRename(data, PropName);
}

void TFakeTreeSource::AnswerMessage(TDCMessage& Message) {
  const TList* objects = BroadcastObjects(Message);
  if (!objects || FBroadcasting) return;
  TNodeRecList list;
  for (Integer i = 0; i < objects->Count(); i++) {
    auto* data = dynamic_cast<TDCTreeData*>(static_cast<TObject*>(objects->Items(i)));
    // Accepts a wrapper just when it is the one this source keeps for the item. Another source may
    // wrap the same item, but its wrapper is a different object and is skipped.
    if (!data || !data->Item() || FDataList->DataOf(data->Item()) != data) continue;
    TNodeRec r = MakeNodeRec(KeyOfObject(data->Item()), 0, nullptr, data->GetText());
    r.ImageIndex = data->GetImageIndex();
    r.SelectedIndex = data->GetSelectedIndex();
    r.StateIndex = data->GetStateIndex();
    list.push_back(r);
  }
  SendItemsChanged(this, list);
}

// ===========================================================================
// TDCListViewSource

void TDCListViewSource::EnumChildren(NativeInt ParentKey, const TNodeRecProc& Callback) {
  TCustomListView* lv = ListView();
  // A list is flat, so children exist for key 0 and an item has none.
  if (ParentKey || !lv) return;
  // The list may change under the callback: walk a copy.
  std::vector<TListItem*> items;
  for (Integer i = 0; i < lv->Items()->Count(); i++) items.push_back(lv->Items()->Item(i));
  for (TListItem* item : items) {
    TNodeRec r = MakeNodeRec(KeyOfObject(item), -1, this, item->Caption());
    r.ImageIndex = item->ImageIndex();
    r.StateIndex = item->StateIndex();
    Callback(r);
    AddKey(r.Key);
  }
}

void TDCListViewSource::RenameNode(NativeInt Key, const String& NewText) {
  if (TListItem* item = KeyObject<TListItem>(Key)) {
    // The caption is changed before the broadcast because receivers read the new text from the
    // item itself.
    item->SetCaption(NewText);
    BroadcastOwnRename(Key, "Caption");
  }
  TComponentSource::RenameNode(Key, NewText);
}

namespace {
std::vector<TListItem*> ListItemsOf(TCustomListView* lv) {
  std::vector<TListItem*> r;
  for (Integer i = 0; i < lv->Items()->Count(); i++) r.push_back(lv->Items()->Item(i));
  return r;
}
}  // namespace

void TDCListViewSource::SortByIndex() {
  if (TCustomListView* lv = ListView()) ReorderListItems(lv, ListItemsOf(lv));
}

// Child modes are refused because a list has no levels. For the others, ParentKey names the
// neighbour of the new item and not a parent.
void TDCListViewSource::InsertNode(NativeInt ParentKey, const String& Text, TNodeAttachMode Mode) {
  TCustomListView* lv = ListView();
  if (!lv || IsChildMode(Mode)) return;
  TListItem* item;
  auto* before = KeyObject<TListItem>(ParentKey);
  // The owner test keeps an item of another list from supplying the index. Inserting before the
  // item at index 2 gives the new item index 2 and moves the old one to 3; every other case
  // appends.
  if (Mode == naInsert && before && before->Owner() == lv->Items()) item = lv->Items()->Insert(before->Index());
  else item = lv->Items()->Add();
  item->SetCaption(Text);
  SortByIndex();
  NotifyInsert(KeyOfObject(item), ParentKey, Mode, Text);
}

void TDCListViewSource::DeleteAll() {
  // Unregisters the items while they still exist; Clear frees them.
  DropAllKeys();
  if (TCustomListView* lv = ListView()) lv->Items()->Clear();
  TComponentSource::DeleteAll();
}

void TDCListViewSource::DeleteNode(NativeInt Key) {
  FCurrent = 0;
  DropKey(Key);
  if (TListItem* item = KeyObject<TListItem>(Key)) item->Delete();
  TComponentSource::DeleteNode(Key);
}

// Builds the wanted order in a copy and applies it in one step. With A B C D, moving D before B
// first leaves A B C and then gives A D B C. Other modes, no target or a target that is not in the
// list put the item at the end.
void TDCListViewSource::MoveNode(NativeInt Key, NativeInt TargetKey, TNodeAttachMode Mode) {
  TCustomListView* lv = ListView();
  auto* item = KeyObject<TListItem>(Key);
  auto* target = KeyObject<TListItem>(TargetKey);
  if (!lv || !item || item == target) return;
  std::vector<TListItem*> order = ListItemsOf(lv);
  // The item must leave the vector before the target is searched, since erasing would invalidate
  // the position found.
  std::erase(order, item);
  auto at = Mode == naInsert && target ? std::find(order.begin(), order.end(), target) : order.end();
  order.insert(at, item);
  ReorderListItems(lv, order);
  NotifyMove(Key, TargetKey, Mode);
  TComponentSource::MoveNode(Key, TargetKey, Mode);
}

// The answer depends on the operation alone. Keep it so: DeleteNode reaches this through the base
// with a key whose item has already been deleted. Codes that are not listed count as allowed.
bool TDCListViewSource::CanPerform(NativeInt Key, Integer Operation) {
  switch (Operation) {
    case 0: case 4: case 5: case 7: case 14: case 16: return false;
    default: return true;
  }
}

bool TDCListViewSource::HasChildren(NativeInt Key) {
  return !Key && ListView() && ListView()->Items()->Count() > 0;
}

void TDCListViewSource::GetItemTexts(NativeInt Key, String& Text) {
  Text = Key ? KeyObject<TListItem>(Key)->Caption() : String();
}

TSortType TDCListViewSource::GetSortType() { return ListView() ? ListView()->SortType() : stNone; }
TCustomImageList* TDCListViewSource::GetLargeImages() { return ListView() ? ListView()->LargeImages() : nullptr; }
TCustomImageList* TDCListViewSource::GetImages() { return ListView() ? ListView()->SmallImages() : nullptr; }
TCustomImageList* TDCListViewSource::GetStateImages() {
  return ListView() ? UserStateImages(ListView()->StateImages()) : nullptr;
}

// ===========================================================================
// TCustomDCTreeViewSource

void TCustomDCTreeViewSource::EnumChildren(NativeInt ParentKey, const TNodeRecProc& Callback) {
  TCustomTreeView* tv = TreeView();
  if (!tv) return;
  // The siblings are collected before the first callback, since a callback may change the tree and
  // break the walk along GetNextSibling.
  std::vector<TTreeNode*> nodes;
  TTreeNode* first = ParentKey ? KeyObject<TTreeNode>(ParentKey)->GetFirstChild() : tv->Items()->GetFirstNode();
  for (TTreeNode* n = first; n; n = n->GetNextSibling()) nodes.push_back(n);
  for (TTreeNode* n : nodes) {
    TNodeRec r = MakeNodeRec(KeyOfObject(n), -1, this, n->Text());
    r.ImageIndex = n->ImageIndex();
    r.SelectedIndex = n->SelectedIndex();
    r.StateIndex = n->StateIndex();
    Callback(r);
    AddKey(r.Key);
  }
}

void TCustomDCTreeViewSource::RenameNode(NativeInt Key, const String& NewText) {
  if (TTreeNode* n = KeyObject<TTreeNode>(Key)) {
    n->SetText(NewText);
    BroadcastOwnRename(Key, "Text");
  }
  TComponentSource::RenameNode(Key, NewText);
}

// ParentKey is the node that Mode refers to, which is a parent for the child modes and a sibling
// otherwise; key 0 passes null. If no node results, the views hear nothing.
void TCustomDCTreeViewSource::InsertNode(NativeInt ParentKey, const String& Text, TNodeAttachMode Mode) {
  TCustomTreeView* tv = TreeView();
  if (!tv) return;
  TTreeNode* n = tv->Items()->AddNode(KeyObject<TTreeNode>(ParentKey), Text, nullptr, Mode);
  if (n) NotifyInsert(KeyOfObject(n), ParentKey, Mode, Text);
}

void TCustomDCTreeViewSource::DeleteAll() {
  DropAllKeys();
  if (TCustomTreeView* tv = TreeView()) tv->Items()->Clear();
  TComponentSource::DeleteAll();
}

void TCustomDCTreeViewSource::DeleteNode(NativeInt Key) {
  FCurrent = 0;
  // Drops the wrapper of this node alone. Wrappers of nodes freed along with it leave through
  // ItemFreed.
  DropKey(Key);
  if (TTreeNode* n = KeyObject<TTreeNode>(Key)) n->Delete();
  TComponentSource::DeleteNode(Key);
}

// Refuses a move onto the node itself or below one of its own descendants, which would cut the
// branch off in a loop. Key 0 as target passes this test, but MoveNode stops there because it
// needs a node to attach to.
bool TCustomDCTreeViewSource::CanMoveNode(NativeInt Key, NativeInt TargetKey, TNodeAttachMode Mode) {
  auto* n = KeyObject<TTreeNode>(Key);
  auto* target = KeyObject<TTreeNode>(TargetKey);
  if (!n || target == n) return false;
  return !target || !target->HasAsParent(n);
}

void TCustomDCTreeViewSource::MoveNode(NativeInt Key, NativeInt TargetKey, TNodeAttachMode Mode) {
  if (!CanMoveNode(Key, TargetKey, Mode) || !TargetKey) return;
  KeyObject<TTreeNode>(Key)->MoveTo(KeyObject<TTreeNode>(TargetKey), Mode);
  // Sent once the node is in its new place, so the views learn of a move that has really happened.
  NotifyMove(Key, TargetKey, Mode);
  TComponentSource::MoveNode(Key, TargetKey, Mode);
}

bool TCustomDCTreeViewSource::CanPerform(NativeInt Key, Integer Operation) {
  // Looks at the operation and not at Key, which may belong to a deleted node when DeleteNode
  // asks.
  return Operation != 5 && Operation != 14;
}

bool TCustomDCTreeViewSource::HasChildren(NativeInt Key) {
  if (Key) return KeyObject<TTreeNode>(Key)->HasChildren();
  return TreeView() && TreeView()->Items()->Count() > 0;
}

// A top-level node has no parent, which turns into key 0, the same key EnumChildren takes for the
// top level.
NativeInt TCustomDCTreeViewSource::GetParentKey(NativeInt Key) {
  return Key ? KeyOfObject(KeyObject<TTreeNode>(Key)->Parent()) : 0;
}

void TCustomDCTreeViewSource::GetItemTexts(NativeInt Key, String& Text) {
  Text = Key ? KeyObject<TTreeNode>(Key)->Text() : String();
}

TSortType TCustomDCTreeViewSource::GetSortType() { return TreeView() ? TreeView()->SortType() : stNone; }
TCustomImageList* TCustomDCTreeViewSource::GetLargeImages() { return GetImages(); }
TCustomImageList* TCustomDCTreeViewSource::GetImages() { return TreeView() ? TreeView()->Images() : nullptr; }
TCustomImageList* TCustomDCTreeViewSource::GetStateImages() {
  return TreeView() ? UserStateImages(TreeView()->StateImages()) : nullptr;
}

// ===========================================================================
// TDCDefaultEditSource

void TDCDefaultEditSource::ExecuteNode(NativeInt Key) {
  if (!IsActive()) return;
  auto* component = dynamic_cast<TComponent*>(GetObject(Key));
  if (!component) return;
  // The designer of the root's form is preferred, and the component's own is the fallback when the
  // root has none or is no component.
  IDesigner* designer = nullptr;
  if (auto* root = dynamic_cast<TComponent*>(Root())) designer = GetComponentFormDesigner(root);
  if (!designer) designer = GetComponentFormDesigner(component);
  // The editor belongs to this call and is freed when Edit returns, also when it throws.
  std::unique_ptr<TComponentEditor> editor(GetComponentEditor(component, designer));
  if (editor) editor->Edit();
}

// ===========================================================================
// Menus

void NameMenuItemAfterCaption(TMenuItem* Item) {
  if (!Item) return;
  const String& name = Item->Name();
  // Just an N followed by digits counts as automatic: "N12" may be replaced, while "N" alone,
  // "New1" and a name chosen by hand are kept.
  bool automatic = name.size() > 1 && name[0] == 'N' &&
                   std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!automatic) return;
  String base;
  // Spaces and accelerator marks are dropped, so "Save &As" gives "SaveAs".
  for (char c : Item->Caption())
    if (c != ' ' && c != '&') base += c;
  // Captions that leave no identifier, such as "-" or "Open...", keep the automatic name.
  if (!IsValidIdent(base)) return;
  Item->SetName(UniqueComponentName(Item->Owner(), base));
}

void TMenuNameEditor::SetValue(const String& Value) {
  TStringProperty::SetValue(Value);
  // Runs after the caption has been set because the name is derived from it. With several
  // components selected each is handled by itself, and those that are not menu items become null
  // and are ignored.
  for (Integer i = 0; i < PropCount(); i++) NameMenuItemAfterCaption(dynamic_cast<TMenuItem*>(GetComponent(i)));
}

// Key 0 stands for the menu's own root item, which holds the top level; null comes back when there
// is no menu either.
TMenuItem* TDCMenuSource::ItemOf(NativeInt Key) const {
  if (Key) return KeyObject<TMenuItem>(Key);
  return Menu() ? Menu()->Items() : nullptr;
}

bool TDCMenuSource::IsOwnItem(TObject* Obj) const {
  auto* item = dynamic_cast<TMenuItem*>(Obj);
  // The root item is excluded because the tree does not show it as a node.
  return item && Menu() && item != Menu()->Items() && item->GetParentMenu() == Menu();
}

void TDCMenuSource::EnumChildren(NativeInt ParentKey, const TNodeRecProc& Callback) {
  TMenuItem* parent = ItemOf(ParentKey);
  if (!parent) return;
  std::vector<TMenuItem*> items;
  for (Integer i = 0; i < parent->Count(); i++) items.push_back(parent->Items(i));
  for (TMenuItem* item : items) {
    TNodeRec r = MakeNodeRec(KeyOfObject(item), -1, this, item->Caption());
    r.ImageIndex = item->ImageIndex();
    // A menu item has a single image, so it also serves for the selected state.
    r.SelectedIndex = item->ImageIndex();
    Callback(r);
  }
}

void TDCMenuSource::RenameNode(NativeInt Key, const String& NewText) {
  if (TMenuItem* item = Key ? KeyObject<TMenuItem>(Key) : nullptr) {
    item->SetCaption(NewText);
    // Needs the new caption in place, because the name is built from it.
    NameMenuItemAfterCaption(item);
    // Keeps AnswerMessage from answering this source's own broadcast. Here the menu item itself is
    // broadcast, without a wrapper.
    TFlagScope busy(FBroadcasting);
    BroadcastRename(item, "Caption");
  }
  TComponentSource::RenameNode(Key, NewText);
}

void TDCMenuSource::InsertNode(NativeInt ParentKey, const String& Text, TNodeAttachMode Mode) {
  TMenu* menu = Menu();
  if (!menu) return;
  TMenuItem* relative = ItemOf(ParentKey);
  // Child modes insert into the item itself, other modes into its parent. With key 0 the target is
  // the root item in either case, since that item has no parent to insert into.
  TMenuItem* into = IsChildMode(Mode) || !ParentKey ? relative : relative->Parent();
  if (!into) return;
  TComponent* owner = menu->Owner();
  auto* item = new TMenuItem(owner);
  // N with digits is a form that NameMenuItemAfterCaption may replace. That happens at the end of
  // this method, where NotifyInsert calls RenameNode with the caption.
  item->SetName(UniqueComponentName(owner, "N"));
  item->SetCaption(Text);
  switch (Mode) {
    case naAddFirst:
    case naAddChildFirst: into->Insert(0, item); break;
    // Takes the place of the relative item, which moves down by one. With key 0 there is none, so
    // the item goes to the end.
    case naInsert: into->Insert(ParentKey ? relative->MenuIndex() : into->Count(), item); break;
    default: into->Add(item);
  }
  NotifyInsert(KeyOfObject(item), ParentKey, Mode, Text);
}

void TDCMenuSource::DeleteAll() {
  if (Menu()) Menu()->Items()->Clear();
  TComponentSource::DeleteAll();
}

void TDCMenuSource::DeleteNode(NativeInt Key) {
  // The key is a dead address after this; the base hands it on to the views as a value to match.
  if (TMenuItem* item = Key ? KeyObject<TMenuItem>(Key) : nullptr) delete item;
  TComponentSource::DeleteNode(Key);
}

bool TDCMenuSource::CanMoveNode(NativeInt Key, NativeInt TargetKey, TNodeAttachMode Mode) {
  auto* item = KeyObject<TMenuItem>(Key);
  auto* target = KeyObject<TMenuItem>(TargetKey);
  if (!item || !target) return false;
  // Climbs from the target to the top: meeting the item on the way means the target is the item or
  // lies inside it, and moving it there would close a loop.
  for (TMenuItem* p = target; p; p = p->Parent())
    if (p == item) return false;
  return true;
}

void TDCMenuSource::MoveNode(NativeInt Key, NativeInt TargetKey, TNodeAttachMode Mode) {
  if (!CanMoveNode(Key, TargetKey, Mode)) return;
  auto* item = KeyObject<TMenuItem>(Key);
  auto* target = KeyObject<TMenuItem>(TargetKey);
  // The item becomes a sibling of the target, so a target without a parent ends the move.
  TMenuItem* into = target->Parent();
  if (!into) return;
  // Removed before the target's index is read, so that the index already fits the shortened list.
  // With A B C D, moving A before C finds C at 1 and gives B A C D.
  if (item->Parent()) item->Parent()->Remove(item);
  // Every mode but naInsert appends to the target's level, and the views are told the mode that
  // was carried out instead of the one requested.
  TNodeAttachMode done = Mode == naInsert ? naInsert : naAdd;
  if (done == naInsert) into->Insert(target->MenuIndex(), item);
  else into->Add(item);
  TNodeRec r = MakeNodeRec(Key, -1, nullptr, item->Caption());
  r.TargetKey = TargetKey;
  r.Mode = done;
  r.ImageIndex = item->ImageIndex();
  NotifySourceViews(this, r, tnMove);
  TComponentSource::MoveNode(Key, TargetKey, Mode);
}

bool TDCMenuSource::CanPerform(NativeInt Key, Integer Operation) {
  return Operation != 5 && Operation != 14 && Operation != 16;
}

bool TDCMenuSource::HasChildren(NativeInt Key) {
  TMenuItem* item = ItemOf(Key);
  return item && item->Count() > 0;
}

NativeInt TDCMenuSource::GetParentKey(NativeInt Key) {
  if (!Key) return 0;
  TMenuItem* parent = KeyObject<TMenuItem>(Key)->Parent();
  // The root item is hidden, so its children report parent 0 like any top level.
  return parent && Menu() && parent != Menu()->Items() ? KeyOfObject(parent) : 0;
}

void TDCMenuSource::GetItemTexts(NativeInt Key, String& Text) {
  Text = Key ? KeyObject<TMenuItem>(Key)->Caption() : String();
}

void TDCMenuSource::AnswerMessage(TDCMessage& Message) {
  const TList* objects = BroadcastObjects(Message);
  // Other properties are ignored because a record carries the caption as its text.
  if (!objects || FBroadcasting || BroadcastProperty(Message) != "Caption") return;
  TNodeRecList list;
  for (Integer i = 0; i < objects->Count(); i++) {
    auto* obj = static_cast<TObject*>(objects->Items(i));
    if (!IsOwnItem(obj)) continue;
    auto* item = static_cast<TMenuItem*>(obj);
    TNodeRec r = MakeNodeRec(KeyOfObject(item), 0, nullptr, item->Caption());
    r.ImageIndex = item->ImageIndex();
    r.SelectedIndex = item->ImageIndex();
    list.push_back(r);
  }
  SendItemsChanged(this, list);
}

// ===========================================================================
// TCustomDCCollectSource

TCustomDCCollectSource::TCustomDCCollectSource(TComponent* AOwner)
    : TDCPersistentSource(AOwner), FItemFreed(this, &TCustomDCCollectSource::ItemFreed) {}

// The registrations point back to this source and must not outlive it.
TCustomDCCollectSource::~TCustomDCCollectSource() { UnhookAll(); }

// Looks the collection up by property name in the root's type information. A missing property, one
// that is not of a class type or one holding something else binds null, and the tree is empty.
void TCustomDCCollectSource::RootChanged() {
  TCollection* found = nullptr;
  if (TObject* root = Root(); root && !PropName().empty())
    if (const TPropInfo* prop = GetPropInfo(root, PropName(), TTypeKinds{tkClass}))
      found = dynamic_cast<TCollection*>(GetObjectProp(root, prop));
  // Has to precede the refresh, during which the views enumerate whatever is bound.
  Bind(found);
  if (!ComponentState().Contains(csDestroying)) RefreshViews();
}

void TCustomDCCollectSource::RootRemoved() {
  // Lets go of the collection before the base clears the root and refreshes the views; they would
  // otherwise enumerate a collection whose owner is going away.
  Bind(nullptr);
  TDCPersistentSource::RootRemoved();
}

void TCustomDCCollectSource::Bind(TCollection* Value) {
  if (FCollection == Value) return;
  // Hooks belong to the items of the old collection, so they go before the pointer changes.
  UnhookAll();
  FCollection = Value;
}

void TCustomDCCollectSource::Hook(TCollectionItem* Item) {
  // The set keeps each item registered once, however often the views enumerate it.
  if (!Item || !FHooked.insert(Item).second) return;
  RegisterFreeNotification(static_cast<TObject*>(Item), FItemFreed);
}

void TCustomDCCollectSource::UnhookAll() {
  for (Pointer p : FHooked) UnregisterFreeNotification(p, FItemFreed);
  FHooked.clear();
}

void TCustomDCCollectSource::ItemFreed(Pointer P) {
  // The address leaves the set in every case, as the object is gone. The notification is held back
  // while this source deletes items itself, because DeleteNode and DeleteAll each send their own.
  if (!FHooked.erase(P) || FOwnDeletions) return;
  // Freed from outside: the views drop it.
  SendKeyNotification(this, KeyOfObject(P), tnDelete);
}

void TCustomDCCollectSource::EnumChildren(NativeInt ParentKey, const TNodeRecProc& Callback) {
  if (ParentKey || !FCollection) return;
  std::vector<TCollectionItem*> items;
  for (Integer i = 0; i < FCollection->Count(); i++) items.push_back(FCollection->Items(i));
  for (TCollectionItem* item : items) {
    String text;
    GetItemTexts(KeyOfObject(item), text);
    TNodeRec r = MakeNodeRec(KeyOfObject(item), -1, this, text);
    // Hooked before the callback, so an item freed from within it is already tracked.
    Hook(item);
    Callback(r);
  }
}

void TCustomDCCollectSource::GetItemTexts(NativeInt Key, String& Text) {
  TCollectionItem* item = ItemOf(Key);
  Text.clear();
  if (!item) return;
  Text = item->DisplayName();
  Integer columns = GetColumnCount();
  // The columns follow the display name, separated by bars: an item "Name" with the columns "50"
  // and "Left" gives "Name|50|Left".
  for (Integer i = 0; i < columns; i++) {
    String column;
    GetColumnText(Key, i, column);
    Text += "|" + column;
  }
}

Integer TCustomDCCollectSource::GetColumnCount() { return FCollection ? FCollection->GetAttrCount() : 0; }

String TCustomDCCollectSource::GetColumnCaption(Integer Index) {
  return FCollection ? FCollection->GetAttr(Index) : String();
}

void TCustomDCCollectSource::GetColumnText(NativeInt Key, Integer Index, String& Text) {
  TCollectionItem* item = ItemOf(Key);
  // An index has meaning just within its own collection, so an item of another one gets an empty
  // text instead of a stranger's value.
  Text = FCollection && item && item->Collection() == FCollection ? FCollection->GetItemAttr(Index, item->Index())
                                                                   : String();
}

void TCustomDCCollectSource::RenameNode(NativeInt Key, const String& NewText) {
  // NewText may carry the column texts too, so it goes through NodeCaption before it becomes the
  // display name.
  if (TCollectionItem* item = ItemOf(Key)) item->SetDisplayName(NodeCaption(NewText));
  TDCPersistentSource::RenameNode(Key, NewText);
}

void TCustomDCCollectSource::InsertNode(NativeInt ParentKey, const String& Text, TNodeAttachMode Mode) {
  if (!FCollection || IsChildMode(Mode)) return;
  TCollectionItem* item = FCollection->Add();
  TCollectionItem* before = ItemOf(ParentKey);
  // Add has put the item at the end; for an insert it then takes the index of the item named by
  // ParentKey. Text reaches the item later, through the RenameNode call in NotifyInsert.
  if (Mode == naInsert && before && before->Collection() == FCollection) item->SetIndex(before->Index());
  Hook(item);
  NotifyInsert(KeyOfObject(item), ParentKey, Mode, Text);
}

void TCustomDCCollectSource::DeleteAll() {
  if (FCollection) {
    // Clear frees the hooked items one by one. The counter silences ItemFreed meanwhile, and the
    // views get the single notification of the base.
    TCountScope own(FOwnDeletions);
    FCollection->Clear();
  }
  TDCPersistentSource::DeleteAll();
}

void TCustomDCCollectSource::DeleteNode(NativeInt Key) {
  if (TCollectionItem* item = ItemOf(Key)) {
    TCountScope own(FOwnDeletions);
    delete item;
  }
  TDCPersistentSource::DeleteNode(Key);
}

void TCustomDCCollectSource::MoveNode(NativeInt Key, NativeInt TargetKey, TNodeAttachMode Mode) {
  TCollectionItem* item = ItemOf(Key);
  TCollectionItem* target = ItemOf(TargetKey);
  if (!FCollection || !item || item == target || item->Collection() != FCollection) return;
  if (Mode == naInsert && target && target->Collection() == FCollection) {
    Integer to = target->Index();
    // Taking the item out shifts everything behind it down by one. With A B C D, moving A before D
    // reads index 3 and uses 2, giving B C A D; moving D before B needs no correction and uses 1.
    if (item->Index() < to) to--;
    item->SetIndex(to);
  } else {
    item->SetIndex(FCollection->Count() - 1);
  }
  String text;
  // Read after the move, so columns that depend on the position are up to date.
  GetItemTexts(Key, text);
  TNodeRec r = MakeNodeRec(Key, -1, nullptr, text);
  r.TargetKey = TargetKey;
  r.Mode = Mode == naInsert ? naInsert : naAdd;
  NotifySourceViews(this, r, tnMove);
  TDCPersistentSource::MoveNode(Key, TargetKey, Mode);
}

bool TCustomDCCollectSource::CanPerform(NativeInt Key, Integer Operation) {
  switch (Operation) {
    case 0: case 4: case 5: case 7: case 10: case 14: case 15: return false;
    default: return true;
  }
}

bool TCustomDCCollectSource::HasChildren(NativeInt Key) { return !Key && FCollection; }

void TCustomDCCollectSource::AnswerMessage(TDCMessage& Message) {
  const TList* objects = BroadcastObjects(Message);
  // Needs no flag against its own broadcasts, since RenameNode above sends none.
  if (!objects || !FCollection) return;
  TNodeRecList list;
  for (Integer i = 0; i < objects->Count(); i++) {
    auto* item = dynamic_cast<TCollectionItem*>(static_cast<TObject*>(objects->Items(i)));
    if (!item || item->Collection() != FCollection) continue;
    String text;
    GetItemTexts(KeyOfObject(item), text);
    list.push_back(MakeNodeRec(KeyOfObject(item), 0, nullptr, text));
  }
  SendItemsChanged(this, list);
}

// ===========================================================================
// TCustomCompViewSource

namespace {

// The source class registered for a component class or its nearest ancestor,
// for whatever property.
TClass TreeSourceClassOf(TClass ComponentClass) {
  // The nearest class wins over its ancestors, and within one class the latest registration wins.
  // A popup menu without an entry of its own thus gets the source registered for TMenu.
  const auto& list = TreeSourceClasses();
  for (TClass c = ComponentClass; c; c = c->Parent)
    for (auto it = list.rbegin(); it != list.rend(); ++it)
      if (it->ComponentClass == c && it->SourceClass) return it->SourceClass;
  return nullptr;
}

bool IsListedComponent(TComponent* C) {
  return !dynamic_cast<THintWindow*>(C) && C->ClassName() != "TDDeMgr";
}

}  // namespace

TCustomCompViewSource::~TCustomCompViewSource() {
  // The watched components live on and would otherwise notify a deleted source. Sub-sources need
  // no step here, as they were created with this source as owner.
  for (TComponent* c : FWatched) c->RemoveFreeNotification(this);
  FWatched.clear();
}

void TCustomCompViewSource::SetOptions(TCompViewOptions Value) {
  if (FOptions == Value) return;
  FOptions = Value;
  RefreshViews();
}

void TCustomCompViewSource::SetRoot(TObject* Value) {
  if (Root() == Value) return;
  // Sub-sources show components of the old root, so they go before the new one is set.
  DropSubSources();
  TDCDefaultEditSource::SetRoot(Value);
}

void TCustomCompViewSource::DropSubSources() {
  std::map<TComponent*, TTreeSource*> subs;
  // Deleting a sub-source calls back into Notification, which searches FSubSources. With the
  // entries moved to a local map, that search cannot disturb this loop.
  subs.swap(FSubSources);
  for (auto& [component, source] : subs) delete source;
}

// With voShowClassname a caption reads like "TButton : Button1"; a component without a name shows
// its class name in either mode.
String TCustomCompViewSource::CaptionOf(TComponent* Component) const {
  if (!Component) return String();
  if (Component->Name().empty()) return Component->ClassName();
  if (FOptions.Contains(voShowClassname)) return Component->ClassName() + " : " + Component->Name();
  return Component->Name();
}

TTreeSource* TCustomCompViewSource::SubSourceOf(TComponent* Component) const {
  auto it = FSubSources.find(Component);
  return it == FSubSources.end() ? nullptr : it->second;
}

TTreeSource* TCustomCompViewSource::MakeSubSource(TComponent* Component) {
  if (TTreeSource* made = SubSourceOf(Component)) return made;
  TClass cls = TreeSourceClassOf(Component->ClassType());
  // A component view under a component view would list the same components again.
  if (!cls || cls->InheritsFrom(TCustomCompViewSource::StaticClass())) return nullptr;
  auto* source = dynamic_cast<TTreeSource*>(cls->Create(this));
  if (!source) return nullptr;
  // Entered before SetRoot, which refreshes views: a request for the same component during that
  // refresh finds this source and makes no second one.
  FSubSources[Component] = source;
  source->SetRoot(Component);
  return source;
}

// Gathers the children from several relations, since ownership and parentage differ. The order of
// discovery is kept and a component found twice is listed once.
std::vector<TComponent*> TCustomCompViewSource::ChildrenOf(TComponent* C) const {
  std::vector<TComponent*> r;
  if (!C) return r;
  auto add = [&](TComponent* c) {
    if (c && std::find(r.begin(), r.end(), c) == r.end()) r.push_back(c);
  };
  // The screen shows forms and data modules instead of owned components. With voHideEmpty those
  // that own no components are left out.
  if (C == Screen) {
    auto wanted = [&](TComponent* m) {
      return m != C && m != Root() && (!FOptions.Contains(voHideEmpty) || m->ComponentCount() > 0);
    };
    for (Integer i = 0; i < Screen->CustomFormCount(); i++)
      if (wanted(Screen->CustomForms(i))) add(Screen->CustomForms(i));
    for (Integer i = 0; i < Screen->DataModuleCount(); i++)
      if (wanted(Screen->DataModules(i))) add(Screen->DataModules(i));
    return r;
  }
  // A menu's items come from its own source, never as owned components.
  if (!dynamic_cast<TMenu*>(C))
    for (Integer i = 0; i < C->ComponentCount(); i++) {
      TComponent* c = C->Components(i);
      TComponent* parent = c->GetParentComponent();
      // A component that names another parent is listed under that parent. A button owned by a
      // form but lying on a panel is skipped here for the form and found among the panel's
      // controls.
      if ((!parent || parent == C) && IsListedComponent(c)) add(c);
    }
  if (auto* w = dynamic_cast<TWinControl*>(C)) {
    for (Integer i = 0; i < w->ControlCount(); i++)
      if (TControl* ctl = w->Controls(i); ctl->Owner() != C && IsListedComponent(ctl)) add(ctl);
  } else if (TComponent* owner = C->Owner()) {
    // Components without a window have no control list, so the owner's components are searched for
    // those that name this one as parent.
    for (Integer i = 0; i < owner->ComponentCount(); i++)
      if (TComponent* c = owner->Components(i); c->GetParentComponent() == C && IsListedComponent(c)) add(c);
  }
  return r;
}

void TCustomCompViewSource::Emit(TComponent* C, const TNodeRecProc& Callback) {
  TTreeSource* sub = MakeSubSource(C);
  // A sub-source answers for the item's children from its own top level.
  TNodeRec r = MakeNodeRec(KeyOfObject(C), sub ? 0 : -1, sub ? sub : this, CaptionOf(C));
  // Registers each component once, so that its end reaches Notification and the views drop it.
  if (FWatched.insert(C).second) C->FreeNotification(this);
  Callback(r);
}

void TCustomCompViewSource::EnumChildren(NativeInt ParentKey, const TNodeRecProc& Callback) {
  TComponent* root = RootComponent();
  if (!root) return;
  if (ParentKey) {
    auto* c = KeyObject<TComponent>(ParentKey);
    // the root shown as the first item has no children of its own
    if (c == root && FOptions.Contains(voShowRoot)) return;
    for (TComponent* child : ChildrenOf(c)) Emit(child, Callback);
    return;
  }
  std::vector<TComponent*> top = ChildrenOf(root);
  // Forms owned by the application turn up in both lists, hence the search before each is added.
  if (root == Application && Screen)
    for (TComponent* m : ChildrenOf(Screen))
      if (std::find(top.begin(), top.end(), m) == top.end()) top.push_back(m);
  // The shown root is the first item of the top level, with its components beside it and not below
  // it, so that nothing appears twice.
  if (FOptions.Contains(voShowRoot)) {
    if (FWatched.insert(root).second) root->FreeNotification(this);
    TNodeRec r = MakeNodeRec(KeyOfObject(root), -1, this, CaptionOf(root));
    Callback(r);
  }
  for (TComponent* c : top) Emit(c, Callback);
}

bool TCustomCompViewSource::HasChildren(NativeInt Key) {
  TComponent* root = RootComponent();
  auto* c = Key ? KeyObject<TComponent>(Key) : root;
  if (!c) return false;
  if (Key && c == root && FOptions.Contains(voShowRoot)) return false;
  // May create the sub-source as a side effect. Its answer for key 0 is final, as it also supplies
  // the children.
  if (TTreeSource* sub = Key ? MakeSubSource(c) : nullptr) return sub->HasChildren(0);
  if (c == Screen) return Screen->CustomFormCount() > 0 || Screen->DataModuleCount() > 0;
  if (auto* w = dynamic_cast<TWinControl*>(c); w && w->ControlCount() > 0) return true;
  if (!Key && c == Application && Screen && !ChildrenOf(Screen).empty()) return true;
  return !dynamic_cast<TMenuItem*>(c) && c->ComponentCount() > 0;
}

void TCustomCompViewSource::RenameNode(NativeInt Key, const String& NewText) {
  auto* c = KeyObject<TComponent>(Key);
  if (!c) return;
  // Comes first: should SetName throw, the views keep the old caption. The base gets CaptionOf and
  // not NewText, so the class name stays in the caption when that option is on.
  c->SetName(NewText);
  TDCDefaultEditSource::RenameNode(Key, CaptionOf(c));
}

void TCustomCompViewSource::DeleteAll() {
  if (TComponent* root = RootComponent())
    while (root->ComponentCount() > 0) delete root->Components(root->ComponentCount() - 1);
  TDCDefaultEditSource::DeleteAll();
}

void TCustomCompViewSource::DeleteNode(NativeInt Key) {
  // The root itself is not deleted. For other components the delete runs through Notification,
  // which cleans up the watch and the sub-source.
  if (auto* c = KeyObject<TComponent>(Key); c && c != RootComponent()) delete c;
  TDCDefaultEditSource::DeleteNode(Key);
}

bool TCustomCompViewSource::CanPerform(NativeInt Key, Integer Operation) {
  switch (Operation) {
    case 0: case 6: case 7: case 8: case 11: case 13: case 15: case 16: return true;
    default: return false;
  }
}

void TCustomCompViewSource::ExecuteNode(NativeInt Key) {
  if (FOptions.Contains(voCanEdit)) TDCDefaultEditSource::ExecuteNode(Key);
}

void TCustomCompViewSource::Notification(TComponent* AComponent, TOperation Operation) {
  TDCDefaultEditSource::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // The component may be a sub-source freed on its own; then just its entry goes, so that
  // MakeSubSource can build a new one.
  for (auto it = FSubSources.begin(); it != FSubSources.end(); ++it)
    if (it->second == AComponent) {
      FSubSources.erase(it);
      break;
    }
  if (!FWatched.erase(AComponent)) return;
  if (auto it = FSubSources.find(AComponent); it != FSubSources.end()) {
    TTreeSource* sub = it->second;
    // The entry leaves the map before the delete, which enters this method again for the
    // sub-source.
    FSubSources.erase(it);
    delete sub;
  }
  if (!ComponentState().Contains(csDestroying)) SendKeyNotification(this, KeyOfObject(AComponent), tnDelete);
}

// ===========================================================================
// TDCMultiSource

void TDCMultiItem::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TDCMultiItem*>(Source)) {
    FCaption = s->FCaption;
    FImageIndex = s->FImageIndex;
    FSelectedIndex = s->FSelectedIndex;
    FStateIndex = s->FStateIndex;
    // Goes through the setter, unlike the plain fields, so that the owner is registered for the
    // slave's end and the views follow.
    SetSlaveSource(s->FSlaveSource);
    return;
  }
  TCollectionItem::Assign(Source);
}

String TDCMultiItem::DisplayName() { return FCaption.empty() ? ClassName() : FCaption; }

void TDCMultiItem::SetCaption(const String& Value) {
  if (FCaption == Value) return;
  FCaption = Value;
  Changed(false);
}

TDCMultiSource* TDCMultiItem::Source() const {
  auto* items = dynamic_cast<TDCMultiItems*>(Collection());
  return items ? items->Source() : nullptr;
}

void TDCMultiItem::SetSlaveSource(TComponentSource* Value) {
  if (FSlaveSource == Value) return;
  FSlaveSource = Value;
  // An item outside a TDCMultiItems collection has no source to inform and just stores the
  // pointer.
  if (TDCMultiSource* owner = Source()) {
    if (Value) Value->FreeNotification(owner);
    owner->SlaveChanged(this);
  }
}

TDCMultiItems::TDCMultiItems(TDCMultiSource* AOwner)
    : TOwnedCollection(AOwner, TDCMultiItem::StaticClass()), FSource(AOwner) {}

TDCMultiSource::TDCMultiSource(TComponent* AOwner) : TComponentSource(AOwner), FSources(new TDCMultiItems(this)) {
  // IsActive asks for a root, so the application serves as one from the start.
  if (Application) SetRoot(Application);
}

TDCMultiSource::~TDCMultiSource() { delete FSources; }

void TDCMultiSource::SetHideEmptyItems(bool Value) {
  if (FHideEmptyItems == Value) return;
  FHideEmptyItems = Value;
  RefreshViews();
}

void TDCMultiSource::SlaveChanged(TDCMultiItem* Item) {
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
  // Gaining or losing a slave can make the item appear or vanish when empty items are hidden,
  // which takes a rebuild of the whole level.
  if (FHideEmptyItems) RefreshViews();
  SendKeyNotification(this, KeyOfObject(Item), tnRefresh);
  // Follows the refresh, so the node is expanded after the views have been told to reload it.
  SendKeyNotification(this, KeyOfObject(Item), tnExpandSelect);
}

void TDCMultiSource::EnumChildren(NativeInt ParentKey, const TNodeRecProc& Callback) {
  // Items are one level deep here; what lies below them comes from the slave named in the record.
  if (ParentKey) return;
  std::vector<TDCMultiItem*> items;
  for (Integer i = 0; i < FSources->Count(); i++) items.push_back(FSources->Items(i));
  for (TDCMultiItem* item : items) {
    if (!Shown(item)) continue;
    // The slave answers for the item's children from its own top level.
    TNodeRec r = MakeNodeRec(KeyOfObject(item), 0, item->SlaveSource(), item->Caption());
    r.ImageIndex = item->ImageIndex();
    r.SelectedIndex = item->SelectedIndex();
    r.StateIndex = item->StateIndex();
    Callback(r);
  }
}

void TDCMultiSource::InsertNode(NativeInt ParentKey, const String& Text, TNodeAttachMode Mode) {
  auto* item = KeyObject<TDCMultiItem>(ParentKey);
  // Creates no item of its own: the request goes to the slave as an insertion at its top level,
  // and without a slave nothing happens.
  if (item && item->SlaveSource()) item->SlaveSource()->InsertNode(0, String(), Mode);
}

void TDCMultiSource::DeleteNode(NativeInt Key) {
  if (auto* item = KeyObject<TDCMultiItem>(Key)) {
    // Written directly because SetSlaveSource would refresh and expand an item that is about to
    // go. The slave itself is not freed.
    item->FSlaveSource = nullptr;
    delete item;
  }
  TComponentSource::DeleteNode(Key);
}

bool TDCMultiSource::CanPerform(NativeInt Key, Integer Operation) {
  return Operation != 1 && Operation != 5 && Operation != 10 && Operation != 14;
}

bool TDCMultiSource::HasChildren(NativeInt Key) {
  if (!Key) {
    for (Integer i = 0; i < FSources->Count(); i++)
      if (Shown(FSources->Items(i))) return true;
    return false;
  }
  auto* item = KeyObject<TDCMultiItem>(Key);
  return item->SlaveSource() && item->SlaveSource()->HasChildren(0);
}

void TDCMultiSource::Notification(TComponent* AComponent, TOperation Operation) {
  TComponentSource::Notification(AComponent, Operation);
  if (Operation != opRemove || !FSources) return;
  for (Integer i = 0; i < FSources->Count(); i++) {
    TDCMultiItem* item = FSources->Items(i);
    if (item->SlaveSource() != AComponent) continue;
    // The loop runs on after a match, since several items may share one slave. The field is
    // cleared directly, as the setter would announce the change.
    item->FSlaveSource = nullptr;
    if (FHideEmptyItems && !ComponentState().Contains(csDestroying))
      SendKeyNotification(this, KeyOfObject(item), tnDelete);
  }
}

// ===========================================================================
// Registrations

void RegisterTreeSources() {
  // The initializer at the end of the file calls this too, so further calls must not register
  // anything twice.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterTreeSourceClass(TMenu::StaticClass(), "Items", TDCMenuSource::StaticClass(), String());
  RegisterTreeSourceClass(TListView::StaticClass(), "Items", TDCListViewSource::StaticClass(), String());
  RegisterTreeSourceClass(TTreeView::StaticClass(), "Items", TDCTreeViewSource::StaticClass(), String());
  RegisterTreeSourceClass(TCollection::StaticClass(), String(), TDCCollectSource::StaticClass(), String());
  RegisterTreeSourceClass(TApplication::StaticClass(), String(), TDCCompViewSource::StaticClass(),
                          DCMessage(SDCObjectExplorer));
  RegisterPropertyEditor(typinfo_detail::Traits<String>::Info(), TMenuItem::StaticClass(), "Caption",
                         TMenuNameEditor::StaticClass());
  // Makes the classes known by name, so that sources placed on a form can be created when it is
  // loaded.
  RegisterClasses({TDCListViewSource::StaticClass(), TDCTreeViewSource::StaticClass(), TDCMenuSource::StaticClass(),
                   TDCCollectSource::StaticClass(), TDCCompViewSource::StaticClass(),
                   TDCMultiSource::StaticClass()});
}

namespace {
// Runs while static objects are being initialised, so the registration functions must not rely on
// namespace-scope objects of other files that may not be constructed yet.
[[maybe_unused]] const bool TreeSourcesRegistered = (RegisterTreeSources(), true);
}  // namespace
