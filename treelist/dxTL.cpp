/*
 * Keeps a tree of nodes and answers questions about their display order, while managing focus,
 * in-place editing, option words, change notices and export as text. Visible positions come from a
 * cached list when it is filled and from a walk over the nodes otherwise; a change to the
 * structure drops the list, and outside an update lock it is rebuilt. BeginUpdate and EndUpdate
 * nest through a counter, and layout waits until the counter is back at zero. An edit is described
 * by FState together with FEditedColumn and FEditedNode: text is posted only while these two name
 * a cell, so clearing them first discards it.
 */
#include "treelist/dxTL.h"

#include "platform/Clipbrd.h"
#include "platform/WinApi.h"

#include <algorithm>
#include <limits>

IMPLEMENT_CLASS(TCustomdxTreeList, p) {}

TCustomdxTreeList::TCustomdxTreeList(TComponent* owner) : TCustomdxContainer(owner) {
  // The unit's shared resources live while any tree does.
  dxTLInitialize();
  InitExpandButtonBitmaps();
  SetControlStyle(TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks, csDisplayDragImage});
  SetBounds(Left(), Top(), 250, 150);
  SetColor(clWindow);
  SetParentColor(false);
  SetTabStop(true);
  auto makeFont = [this] {
    auto* font = new TFont();
    font->OnChange = TNotifyEvent(this, &TCustomdxTreeList::FontChanged);
    return font;
  };
  // Made without a change handler, unlike the three fonts below, so altering it does not reach
  // FontChanged.
  FSpareFont = new TFont();
  FBandFont = makeFont();
  FHeaderFont = makeFont();
  FPreviewFont = makeFont();
  // The preview font already has its handler. With this flag up, the colour change cannot make
  // FontChanged switch off the parent font.
  FAdjustingFonts = true;
  FPreviewFont->SetColor(TColor(0x00FF0000));
  FAdjustingFonts = false;
  FImagesLink = new TChangeLink();
  FImagesLink->OnChange = TNotifyEvent(this, &TCustomdxTreeList::ImageListChange);
  FStateImagesLink = new TChangeLink();
  FStateImagesLink->OnChange = TNotifyEvent(this, &TCustomdxTreeList::ImageListChange);
}

// The field is passed by reference so that both image properties share one path. Assigning the
// same list returns early, and null simply detaches the old one.
void TCustomdxTreeList::SetImageList(TCustomImageList*& field, TChangeLink* link, TCustomImageList* value) {
  if (field == value) return;
  Updating([&] {
    if (field) field->UnRegisterChanges(link);
    field = value;
    if (value) {
      value->RegisterChanges(link);
      // Asks to be told when the list is destroyed, so that Notification can null the field before
      // anything here uses a freed list.
      value->FreeNotification(this);
    }
  });
}

void TCustomdxTreeList::SetImages(TCustomImageList* value) { SetImageList(FImages, FImagesLink, value); }

void TCustomdxTreeList::SetStateImages(TCustomImageList* value) {
  SetImageList(FStateImages, FStateImagesLink, value);
}

// Changes from a list that is no longer assigned are ignored, and so are all changes before the
// window exists.
void TCustomdxTreeList::ImageListChange(TObject* sender) {
  if (HandleAllocated() && sender && (sender == FImages || sender == FStateImages)) RefreshLayout();
}

void TCustomdxTreeList::Notification(TComponent* component, TOperation operation) {
  TCustomdxContainer::Notification(component, operation);
  if (operation != opRemove) return;
  // Both fields may hold the same list, so each is tested on its own.
  if (component == FImages) FImages = nullptr;
  if (component == FStateImages) FStateImages = nullptr;
}

// The order matters: the destroying state is set first, which makes ClearNodes skip its update
// lock; nodes go while the fonts and links still exist, and each link is unregistered before it is
// freed. The shared resources taken in the constructor are given back last.
TCustomdxTreeList::~TCustomdxTreeList() {
  PrepareDestroy();
  // An open customizing form lists this tree: it goes with it.
  if (FCustomizingForm) {
    // Detached before the delete, so that closing the form cannot call back into a tree that is
    // going away.
    FCustomizingForm->OnClose = nullptr;
    delete FCustomizingForm;
    FCustomizingForm = nullptr;
    FCustomizingBandsList = nullptr;
    FCustomizingHeadersList = nullptr;
  }
  delete FDragImage;
  ClearNodeIndexCache();
  ClearNodes();
  if (FImages) FImages->UnRegisterChanges(FImagesLink);
  if (FStateImages) FStateImages->UnRegisterChanges(FStateImagesLink);
  delete FImagesLink;
  delete FStateImagesLink;
  delete FPreviewFont;
  delete FHeaderFont;
  delete FBandFont;
  delete FSpareFont;
  dxTLFinalize();
}

// Nodes are cleared here, ahead of the destructor, while the parts of derived classes still exist
// and their overrides still answer. The destructor's own ClearNodes then normally finds no roots
// left.
void TCustomdxTreeList::BeforeDestruction() {
  TCustomdxContainer::BeforeDestruction();
  ClearNodeIndexCache();
  ClearNodes();
}

// Marks the tree as being destroyed before its window goes, so code run by that step sees
// IsDestroying. The editor pointer is only dropped here, not freed.
void TCustomdxTreeList::PrepareDestroy() {
  Destroying();
  if (HandleAllocated()) DestroyHandle();
  FInplaceEdit = nullptr;
  FEditedColumn = -1;
  FEditedNode = nullptr;
}

void TCustomdxTreeList::FontChanged(TObject* sender) {
  if (!IsLoading() && !FAdjustingFonts) SetParentFont(false);
  RefreshLayout();
}

// Climbs from the focused window through its parents, so focus in a child such as the in-place
// editor counts as inside.
bool TCustomdxTreeList::IsFocusInside() {
  if (!HandleAllocated()) return false;
  for (HWND w = GetFocus(); w && IsWindow(w); w = GetParent(w))
    if (w == Handle()) return true;
  return false;
}

Integer TCustomdxTreeList::FocusedAbsoluteColumn() {
  // FocusedColumn answers 0 even when there are no columns, so the empty case has to be caught
  // here.
  if (GetColumnCount() == 0) return -1;
  return GetAbsoluteColumnIndex(FocusedColumn());
}

// The focused column's colour, or the tree's own when there is no column, is the starting value
// handed to OnGetEditColor.
TColor TCustomdxTreeList::GetEditColor() {
  Integer column = FocusedAbsoluteColumn();
  TColor color = column >= 0 ? GetColumnColor(column) : Color();
  OnGetEditColor(this, color);
  return color;
}

TFont* TCustomdxTreeList::GetEditFont() {
  Integer column = FocusedAbsoluteColumn();
  return column >= 0 && HasColumnFont(column) ? GetColumnFont(column) : Font();
}

// ---------------------------------------------------------------------------
// Root nodes.

TdxTreeListNode* TCustomdxTreeList::Items(Integer index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FRoots[static_cast<size_t>(index)];
}

TdxTreeListNode* TCustomdxTreeList::Add() { return Insert(nullptr); }

// Adds a root in front of beforeNode. A null node, a child node or one not found among the roots
// means the end of the list. With roots A, B, C, inserting before B gives place 1.
TdxTreeListNode* TCustomdxTreeList::Insert(TdxTreeListNode* beforeNode) {
  TdxTreeListNode* node = CreateNode();
  Integer at = beforeNode && !beforeNode->Parent() ? IndexOfRoot(beforeNode) : -1;
  if (at < 0) at = static_cast<Integer>(FRoots.size());
  FRoots.insert(FRoots.begin() + at, node);
  // Only the new node is numbered; the roots behind it keep their former FIndex, so that field
  // alone does not tell a root's place.
  node->FIndex = at;
  NodeAdded(node);
  return node;
}

Integer TCustomdxTreeList::IndexOfRoot(const TdxTreeListNode* node) const {
  return node ? TdxTreeListNode::PlaceIn(FRoots, node) : -1;
}

// Frees all nodes in one sweep. The cache is dropped first and then frozen, so calls made during
// the deletions do not clear it again, and FClearing makes DeletingNode stop after its event. The
// former freeze value is restored, since a caller may have frozen the cache already.
void TCustomdxTreeList::ClearNodes() {
  bool destroying = IsDestroying();
  if (!destroying) BeginUpdate();
  try {
    ClearNodeIndexCache();
    bool savedFreeze = FCacheFrozen;
    FCacheFrozen = true;
    FClearing = true;
    try {
      ClearSelection();
      ResetNodeRefs();
      // The roots are moved out before any is deleted, so code run by a node's destruction sees an
      // empty tree and not a half-freed list.
      TdxNodeList roots;
      roots.swap(FRoots);
      for (TdxTreeListNode* node : roots) delete node;
    } catch (...) {
      FClearing = false;
      FCacheFrozen = savedFreeze;
      throw;
    }
    FClearing = false;
    FCacheFrozen = savedFreeze;
  } catch (...) {
    if (!destroying) EndUpdate();
    throw;
  }
  if (!destroying) EndUpdate();
}

TdxTreeListNode* TCustomdxTreeList::LastVisibleNode() const {
  if (FRoots.empty()) return nullptr;
  // Descends through the last child for as long as the node is open. The result is the bottom row
  // of the whole tree, not of the window.
  TdxTreeListNode* node = FRoots.back();
  while (node->Expanded() && node->Count() > 0) node = node->GetLastChild();
  return node;
}

// ---------------------------------------------------------------------------
// Display order.

bool TCustomdxTreeList::IsNodeVisible(const TdxTreeListNode* node) const {
  // Visible means that every ancestor is expanded, whether or not the row is scrolled into view.
  // The node's own expanded state plays no part.
  if (!node) return false;
  for (TdxTreeListNode* p = node->Parent(); p; p = p->Parent())
    if (!p->Expanded()) return false;
  return true;
}

// Counts the rows below a node, not the node itself, and assumes it is expanded: the caller checks
// that. Children A, open with two leaves, and B give 1 + 2 + 1 = 4.
Integer TCustomdxTreeList::CountVisibleDescendants(const TdxTreeListNode* node) {
  Integer n = 0;
  for (Integer i = 0; i < node->Count(); i++) {
    TdxTreeListNode* child = node->Items(i);
    n++;
    if (child->Expanded()) n += CountVisibleDescendants(child);
  }
  return n;
}

Integer TCustomdxTreeList::GetVisibleNodeCount() {
  if (IsNodeIndexCacheActive()) return static_cast<Integer>(FDisplayList.size());
  Integer n = Count();
  for (TdxTreeListNode* root : FRoots)
    if (root->Expanded()) n += CountVisibleDescendants(root);
  return n;
}

Integer TCustomdxTreeList::GetVisibleIndex(const TdxTreeListNode* node) {
  if (!node) return -1;
  if (IsNodeIndexCacheActive()) return FindNodeInCache(node);
  // Without the cache the search is linear; this test spares a hidden node the walk over the whole
  // tree.
  if (!IsNodeVisible(node)) return -1;
  Integer index = 0;
  for (TdxTreeListNode* n = GetFirstNode(); n; n = GetNextVisible(n), index++)
    if (n == node) return index;
  return -1;
}

TdxTreeListNode* TCustomdxTreeList::GetNodeAtVisibleIndex(Integer index) {
  if (index < 0) return nullptr;
  if (IsNodeIndexCacheActive())
    return index < static_cast<Integer>(FDisplayList.size()) ? FDisplayList[static_cast<size_t>(index)] : nullptr;
  return WalkToVisibleIndex(index);
}

// Counts index steps from the first node and returns null past the end. A negative index would
// give the first node, so callers must reject it beforehand.
TdxTreeListNode* TCustomdxTreeList::WalkToVisibleIndex(Integer index) {
  TdxTreeListNode* n = GetFirstNode();
  while (n && index > 0) {
    n = GetNextVisible(n);
    index--;
  }
  return n;
}

TdxTreeListNode* TCustomdxTreeList::GetNextVisible(const TdxTreeListNode* node) {
  if (!node) return nullptr;
  if (IsNodeIndexCacheActive()) {
    Integer pos = FindNodeInCache(node);
    // A node that has no place in the filled cache has no successor either.
    if (pos < 0) return nullptr;
    size_t next = static_cast<size_t>(pos) + 1;
    return next < FDisplayList.size() ? FDisplayList[next] : nullptr;
  }
  // An open node is followed by its first child; otherwise the climb finds the nearest next
  // sibling. With A open over A1 and A2, followed by B, the row after A2 is found at A, whose
  // sibling is B.
  if (node->Expanded() && node->Count() > 0) return node->GetFirstChild();
  for (const TdxTreeListNode* n = node; n; n = n->Parent())
    if (TdxTreeListNode* s = n->GetNextSibling()) return s;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Node-index cache.

bool TCustomdxTreeList::IsNodeIndexCacheActive() const { return !FDisplayList.empty() && !IsDestroying(); }

// Takes constant time, because the node remembers its slot and the slot is checked against the
// node. If a node remembers 5 but slot 5 now holds another, the answer is -1. The node must not be
// null.
Integer TCustomdxTreeList::FindNodeInCache(const TdxTreeListNode* node) const {
  // A node keeps the index it was given; a node since hidden, moved or made anew does not sit there.
  const Integer index = node->FCacheIndex;
  return index >= 0 && index < static_cast<Integer>(FDisplayList.size()) && FDisplayList[static_cast<size_t>(index)] == node
             ? index
             : -1;
}

namespace {

// Nodes of a sorted list lie all over memory: the walk asks for the nodes a few
// places ahead, so that a million of them are not read one wait at a time.
template <class Collect>
void CollectList(const TdxNodeList& list, Collect collect) {
  constexpr size_t Ahead = 8;
  for (size_t i = 0; i < list.size(); i++) {
    // Keeps the look-ahead inside the list: with ten nodes only places 0 and 1 ask ahead, for
    // nodes 8 and 9.
    if (i + Ahead < list.size()) {
      const char* ahead = reinterpret_cast<const char*>(list[i + Ahead]);
      // The second argument announces a write, since the collecting step stores FCacheIndex in the
      // node. The next request covers the following 64 bytes.
      __builtin_prefetch(ahead, 1);
      __builtin_prefetch(ahead + 64, 1);
    }
    collect(list[i]);
  }
}

}  // namespace

// Lists a node before its children, and the list's size before the push is exactly the slot the
// node gets. Children of a closed node keep their old index, which FindNodeInCache then rejects.
void TCustomdxTreeList::CollectDisplayOrder(TdxTreeListNode* node, TdxNodeList& out) {
  node->FCacheIndex = static_cast<Integer>(out.size());
  out.push_back(node);
  if (!node->Expanded()) return;
  CollectList(node->FChildren, [&](TdxTreeListNode* child) { CollectDisplayOrder(child, out); });
}

// Gives the places of the roots sorted by node address, and reuses the last order while it still
// roughly fits. An outdated order of the same size still names each place once, so it can cost
// speed but not correctness.
const TdxPlaceList& TCustomdxTreeList::RootsAddressOrder() {
  const size_t count = FRoots.size();
  TdxPlaceList& order = FRootsAddressOrder;
  bool holds = order.size() == count;
  if (holds && count > 1) {
    // Pairs spread over the list: in address order, few step back by more than a page.
    constexpr size_t Probes = 512;
    constexpr NativeUInt Slack = 4096;
    size_t back = 0;
    for (size_t k = 0; k < Probes; k++) {
      // Spaces the probes evenly: with 1025 roots, probe k looks at pair 2k and 2k + 1, and the
      // last one at 1022 and 1023. As i stays below count - 1, i + 1 is always a valid place.
      const size_t i = k * (count - 1) / Probes;
      const auto a = reinterpret_cast<NativeUInt>(FRoots[order[i]]);
      const auto b = reinterpret_cast<NativeUInt>(FRoots[order[i + 1]]);
      if (b + Slack < a) back++;
    }
    // Up to one eighth of the probes, 64 of 512, may step back before the order is built anew.
    holds = back * 8 <= Probes;
  }
  if (!holds) NodesInAddressOrder(FRoots.data(), count, order);
  return order;
}

bool TCustomdxTreeList::IndexFlatRoots() {
  // Roots none of which shows children are the display order themselves. A long
  // list, sorted, lies all over memory: its nodes are given their places in the
  // order of their addresses, a walk forward through memory.
  const size_t count = FRoots.size();
  // Returning false leaves the work to the recursive walk. The upper bound exists because places
  // are stored as Integer.
  if (count < dxAddressOrderFrom || count > size_t(std::numeric_limits<Integer>::max())) {
    // Swapping with a temporary gives the memory back, which clear() would not be bound to do.
    TdxPlaceList().swap(FRootsAddressOrder);
    TdxNodeList().swap(FIndexedRoots);
    return false;
  }
  // Every node a root (none shows children), no node made or freed since the roots
  // were indexed, and the same roots in the same places: their indexes hold.
  if (FNodeCount == count && FIndexedRootsAt == FNodeChanges && FIndexedRoots.size() == count &&
      std::equal(FRoots.begin(), FRoots.end(), FIndexedRoots.begin())) {
    // DropDisplayList parked the last flat list here, so it can be taken back without copying or
    // renumbering.
    FDisplayList.swap(FIndexedRoots);
    FIndexedRoots.clear();
    FDisplayFlat = true;
    return true;
  }
  FIndexedRoots.clear();
  const TdxPlaceList& order = RootsAddressOrder();
  // The roots' list is read all over as well: its places are asked for before their nodes.
  constexpr size_t Ahead = 8;
  for (size_t i = 0; i < count; i++) {
    // Two requests are staggered: at i = 0 the list slot for step 16 and the node for step 8 are
    // asked for, so a slot has been requested eight steps before its node is needed.
    if (i + 2 * Ahead < count) __builtin_prefetch(&FRoots[order[i + 2 * Ahead]]);
    if (i + Ahead < count) __builtin_prefetch(FRoots[order[i + Ahead]], 1);
    TdxTreeListNode* node = FRoots[order[i]];
    // One open root with children ends the attempt. Indexes written so far do no harm:
    // FDisplayList is still empty, and the recursive walk numbers the nodes again.
    if (node->FExpanded && !node->FChildren.empty()) return false;
    // A node that keeps its place is not written: its memory stays clean.
    if (node->FCacheIndex != static_cast<Integer>(order[i])) node->FCacheIndex = static_cast<Integer>(order[i]);
  }
  FDisplayList.assign(FRoots.begin(), FRoots.end());
  FDisplayFlat = true;
  FIndexedRootsAt = FNodeChanges;
  return true;
}

// A flat list is parked in FIndexedRoots, where IndexFlatRoots can reclaim it if the roots have
// not changed. A list with open nodes is just emptied.
void TCustomdxTreeList::DropDisplayList() {
  if (FDisplayFlat) FIndexedRoots.swap(FDisplayList);
  FDisplayFlat = false;
  FDisplayList.clear();
}

// Rebuilds the display order at once, even while the cache is frozen; freezing only keeps the
// cached heights from being cleared.
void TCustomdxTreeList::UpdateNodeIndexCache() {
  DropDisplayList();
  if (!IndexFlatRoots())
    CollectList(FRoots, [&](TdxTreeListNode* root) { CollectDisplayOrder(root, FDisplayList); });
  FCacheValid = true;
  if (!FCacheFrozen) ClearNodeHeights();
}

void TCustomdxTreeList::ForgetStaleNodeIndexCache() {
  // A cache built under the lock (a node moved there) must not answer for nodes
  // added, expanded or moved after it.
  if (IsNodeIndexCacheActive()) ClearNodeIndexCache();
}

// After this, lookups walk the live tree until the next rebuild. While the cache is frozen the
// call does nothing.
void TCustomdxTreeList::ClearNodeIndexCache() {
  if (FCacheFrozen) return;
  FCacheValid = false;
  DropDisplayList();
  FFocusedAbsoluteIndex = -1;
  ClearNodeHeights();
}

namespace {

void ClearHeights(TdxTreeListNode* node) {
  node->SetCachedHeight(0);
  // Closed nodes are entered too, since their children may hold heights from when they were shown.
  for (Integer i = 0; i < node->Count(); i++) ClearHeights(node->Items(i));
}

}  // namespace

void TCustomdxTreeList::ClearNodeHeights() {
  // Sorting and updating a million rows clear the heights several times; a walk
  // that finds none to clear would read every row from memory for nothing.
  if (IsDestroying() || !FHeightsCached) return;
  FHeightsCached = false;
  for (TdxTreeListNode* root : FRoots) ClearHeights(root);
}

// ---------------------------------------------------------------------------
// Update lock and layout.

void TCustomdxTreeList::BeginUpdate() {
  // Calls nest, and each needs one EndUpdate or UnlockUpdate to match.
  FLockUpdate++;
  if (FState == tlsNodePressed) FNewItemRowClicked = true;
  FEditedColumn = -1;
  FEditedNode = nullptr;
  FState = tlsNormal;
  // The edit cell is forgotten first, so the editor's text is not posted.
  HideEditorWindow(false);
  // With the cache gone, lookups under the lock follow the nodes as they are at that moment.
  ClearNodeIndexCache();
  BeginSelectionUpdate();
}

// RefreshLayout acts only when the count has reached zero: after two BeginUpdate calls, the first
// EndUpdate leaves 1 and the second lays out. The selection lock is released afterwards, so its
// notice comes once the layout is done.
void TCustomdxTreeList::EndUpdate() {
  FLockUpdate--;
  RefreshLayout();
  EndSelectionUpdate();
}

// Ends the lock without a layout; a caller that changed anything affecting it has to refresh it
// separately.
void TCustomdxTreeList::UnlockUpdate() {
  FLockUpdate--;
  EndSelectionUpdate();
}

void TCustomdxTreeList::RefreshLayout() {
  if (FLockUpdate != 0) return;
  // Raised so that a RefreshLayout called from within CalcMetrics returns at once. The bare
  // counter is used because BeginUpdate would also hide the editor and drop the cache. It is
  // lowered on an exception too, or the tree would stay locked.
  FLockUpdate++;
  try {
    CalcMetrics();
  } catch (...) {
    FLockUpdate--;
    throw;
  }
  FLockUpdate--;
}

void TCustomdxTreeList::SetPaintColor(TColor& field, TColor value) {
  if (field == value) return;
  field = value;
  Invalidate();
}

TdxTreeListNode* TCustomdxTreeList::GetFirstSelected() {
  if (GetSelectedCount() > 0) return GetSelectedItem(0);
  return FRangeSelectNode;
}

void TCustomdxTreeList::InvalidateRect(const TRect& rect) {
  // FALSE leaves the background unerased before the repaint.
  if (HandleAllocated()) ::InvalidateRect(Handle(), &rect, FALSE);
}

void TCustomdxTreeList::SetLayoutFlag(bool& flag, bool value) {
  if (flag == value) return;
  flag = value;
  RefreshLayout();
}

void TCustomdxTreeList::BeginSelectionUpdate() {
  // Only the outermost call records the count, so nested changes are compared with the state
  // before all of them.
  if (FSelectionLock == 0) FSavedSelectedCount = GetSelectedCount();
  FSelectionLock++;
}

void TCustomdxTreeList::EndSelectionUpdate() {
  if (FSelectionLock > 0) FSelectionLock--;
  // The notice depends on the number alone: replacing one selected node by another leaves the
  // count equal and raises nothing.
  if (FSelectionLock == 0 && GetSelectedCount() != FSavedSelectedCount) DoSelectedCountChange();
}

// ---------------------------------------------------------------------------
// Focus, top node and state.

void TCustomdxTreeList::SetFocusedNode(TdxTreeListNode* node) {
  if (node) node->SetFocused(true);
}

// Always gives an index from 0 up, whatever FFocusedColumn holds: row selection, -1 and a column
// that no longer exists all yield 0.
Integer TCustomdxTreeList::FocusedColumn() {
  if (IsRowSelect()) return 0;
  if (FFocusedColumn >= 0 && FFocusedColumn < GetVisibleColumnCount()) return FFocusedColumn;
  return 0;
}

void TCustomdxTreeList::SetFocusedColumn(Integer value) {
  if (value == FFocusedColumn || value < 0 || value >= GetVisibleColumnCount()) return;
  // Without a focused node this call returns early, so the column stays as it was.
  SetFocusedNodeAndColumn(FFocusedNode, value, true);
}

// A focused node hidden under a closed parent has index -1 and is reported as 0, the same as the
// first row.
Integer TCustomdxTreeList::FocusedVisibleIndex() {
  return FFocusedNode ? std::max(GetVisibleIndex(FFocusedNode), 0) : 0;
}

Integer TCustomdxTreeList::TopIndex() { return FTopNode ? GetVisibleIndex(FTopNode) : -1; }

// Numbers the visible columns band by band, row by row, then left to right. If band 0 has one row
// of two columns and band 1 has rows of one and two, visible column 3 is the first column in the
// second row of band 1.
Integer TCustomdxTreeList::GetAbsoluteColumnIndex(Integer visibleColumn) {
  Integer n = 0;
  for (Integer b = 0; b < GetVisibleBandCount(); b++)
    for (Integer r = 0; r < GetBandRowCount(b); r++)
      for (Integer c = 0; c < GetRowColumnCount(b, r); c++, n++)
        if (n == visibleColumn) return GetColumnAt(b, r, c);
  return -1;
}

// Moves the focus and reports it. The editor is hidden first, so its text goes to the cell it was
// opened for, and the events come last, so handlers see the new focus.
void TCustomdxTreeList::SetFocusedNodeAndColumn(TdxTreeListNode* node, Integer column, bool makeVisible) {
  if (!node) return;
  HideEditor();
  TdxTreeListNode* oldNode = FFocusedNode;
  Integer oldColumn = FFocusedColumn;
  // Under an update lock the values are only stored: no scrolling, no end of the search and no
  // events.
  if (IsUpdateLocked()) {
    FFocusedNode = node;
    FFocusedColumn = column;
    return;
  }
  if (!IsRowSelect()) FFocusedColumn = column;
  if (node != oldNode) {
    FFocusedNode = node;
    FNewItemRowFocused = false;
  }
  if (makeVisible) MakeNodeVisible(node);
  bool columnChanged = FFocusedColumn != oldColumn;
  // A search step's own move to a match keeps the search.
  if (columnChanged || (node != oldNode && FSearchDepth == 0)) EndIncrementalSearch();
  if (node != oldNode) DoChangeNode(oldNode, node);
  if (columnChanged) DoChangeColumn(node, FFocusedColumn);
}

void TCustomdxTreeList::SetFocusedRowIndex(Integer index) {
  // The empty case must leave here, because the clamp below needs at least one row to have a valid
  // range. With ten rows, index 25 becomes 9.
  if (FRoots.empty() || (FFocusedNode && index == GetVisibleIndex(FFocusedNode))) return;
  Integer count = GetVisibleNodeCount();
  index = std::clamp(index, 0, count - 1);
  SetFocusedNodeAndColumn(GetNodeAtVisibleIndex(index), FocusedColumn(), true);
}

bool TCustomdxTreeList::FocusNode(TdxTreeListNode* node) {
  if (node) node->SetFocused(true);
  return true;
}

// Raises the event even for null or an unchanged node. NodeAdded sets FTopNode directly and so
// raises none.
void TCustomdxTreeList::ChangeTopVisibleNode(TdxTreeListNode* node) {
  FTopNode = node;
  OnChangeTopVisibleNode(this, node);
}

// Called before the roots are freed, so the top, focus, edit, anchor, hot and drag fields do not
// outlive their nodes.
void TCustomdxTreeList::ResetNodeRefs() {
  ChangeTopVisibleNode(nullptr);
  FFocusedNode = nullptr;
  FEditedColumn = -1;
  FEditedNode = nullptr;
  FSelectionAnchor = nullptr;
  FHotNode = nullptr;
  FDragNode = nullptr;
}

void TCustomdxTreeList::SetState(TdxTreeListState value) {
  FState = value;
  // Editing and searching exclude each other: entering the edit state ends a running search.
  if (value == tlsEditing && FSearching) EndSearch();
}

// ---------------------------------------------------------------------------
// Editing.

void TCustomdxTreeList::ShowEditor(bool immediate) {
  // FState must already be tlsEditing; the caller sets it before asking for the editor.
  if (!CanShowEditor()) return;
  Integer column = FocusedColumn();
  TdxInplaceEdit* editor = FindEditor(column);
  bool fresh = true;
  if (editor) {
    FInplaceEdit = editor;
    // The same cell is already open: its text is not loaded again, which would overwrite what was
    // typed, and the editor is only placed anew.
    fresh = !(column == FEditedColumn && FFocusedNode == FEditedNode);
    if (fresh) {
      // Posts the text of the cell edited before, while the edit fields still name it.
      HideEditorWindow(false);
      // Set again because code run by that posting may have changed the state, as BeginUpdate
      // does.
      SetState(tlsEditing);
    }
  } else {
    editor = CreateEditor(column);
    if (!editor) return;
    FInplaceEdit = editor;
    editor->SetContainer(this);
  }
  if (fresh) {
    FEditedColumn = column;
    FEditedNode = FFocusedNode;
    editor->SetParent(this);
    if (FEditedNode) editor->LoadFromContainer();
  }
  TRect rect = GetEditRect(FFocusedNode, column);
  // Asked a second time, since loading the value or finding the rectangle may have ended the edit
  // or locked the tree. The cell is then forgotten, so nothing is posted for it.
  if (!CanShowEditor()) {
    FEditedColumn = -1;
    FEditedNode = nullptr;
    return;
  }
  if (immediate) {
    editor->ShowAtRect(rect);
    return;
  }
  editor->BeginLock();
  try {
    editor->ShowAtRect(rect);
  } catch (...) {
    editor->EndLock();
    throw;
  }
  editor->EndLock();
}

void TCustomdxTreeList::PostEditorText() {
  if (!FInplaceEdit || FEditedColumn == -1 || !FEditedNode) return;
  // FEditedColumn counts visible columns, while values are assigned by absolute index.
  AssignEditValue(FEditedNode, GetAbsoluteColumnIndex(FEditedColumn), FInplaceEdit->GetEditingText());
}

void TCustomdxTreeList::HideEditorWindow(bool refocusTree) {
  TdxInplaceEdit* editor = FInplaceEdit;
  if (!editor) return;
  // Read before hiding, since a hidden editor no longer holds the focus.
  bool hadFocus = editor->HandleAllocated() && GetFocus() == editor->Handle();
  editor->SetHiding(true);
  if (!editor->ComponentState().Contains(csDestroying)) PostEditorText();
  // Cleared between posting and hiding, so a nested call during HideEdit finds no cell and cannot
  // post twice.
  FEditedColumn = -1;
  FEditedNode = nullptr;
  editor->HideEdit();
  if ((refocusTree || hadFocus) && HandleAllocated() && IsWindowVisible(Handle())) ::SetFocus(Handle());
}

void TCustomdxTreeList::HideEditor() {
  if (FState != tlsEditing) return;
  // Validation runs while the state is still tlsEditing; if it throws, the edit stays open.
  if (!IsDestroying() && FInplaceEdit) FInplaceEdit->ValidateEdit();
  // The state changes before the window is hidden, so a nested HideEditor or CloseEditor returns
  // at once.
  SetState(tlsNormal);
  HideEditorWindow(false);
}

// Differs from HideEditor in always giving the focus back to a visible tree, even if the editor
// did not have it.
void TCustomdxTreeList::CloseEditor() {
  if (FState != tlsEditing) return;
  if (!IsDestroying() && FInplaceEdit) FInplaceEdit->ValidateEdit();
  SetState(tlsNormal);
  HideEditorWindow(true);
}

void TCustomdxTreeList::GetEditingText(String& text) {
  text = FState == tlsEditing && FInplaceEdit ? FInplaceEdit->GetEditingText() : String();
}

void TCustomdxTreeList::SetEditingText(const String& text) {
  if (FState == tlsEditing && FInplaceEdit) FInplaceEdit->SetEditingText(text);
}

// Discards the edit: with the cell cleared first, CloseEditor still validates but has nowhere to
// post the text.
void TCustomdxTreeList::ResetEditCell() {
  FEditedColumn = -1;
  FEditedNode = nullptr;
  if (!IsDestroying()) CloseEditor();
}

bool TCustomdxTreeList::CanShowEditor() {
  return FState == tlsEditing && !ComponentState().Contains(csDesigning) && !IsUpdateLocked() && HandleAllocated();
}

// GetKeyState is negative while a key is down, so holding Ctrl turns Tab navigation off.
bool TCustomdxTreeList::IsTabsNavigation() { return (FOptions & tloTabs) != 0 && GetKeyState(VK_CONTROL) >= 0; }

bool TCustomdxTreeList::IsMouseScroll() {
  if ((FOptionsEx & tlxMouseScroll) == 0) return false;
  // Scrolling by mouse gives way when single cells can be edited, that is, with editing on and row
  // selection off.
  return !(!IsRowSelect() && (FOptions & tloEditing) != 0);
}

// Tells whether the ranges a..b and low..high overlap, with a not above b. The last test covers
// the case with neither end inside: 1..10 against 4..6 holds because 4 > 1 and 6 < 10.
bool TCustomdxTreeList::IsInRange(Integer a, Integer b, Integer low, Integer high) {
  return (a >= low && a <= high) || (b >= low && b <= high) || (low > a && high < b);
}

// ---------------------------------------------------------------------------
// Option words.

void TCustomdxTreeList::SetOptions(Word value) {
  if (value == FOptions) return;
  // Done under the old options, so the open edit ends by the rules it began with.
  HideEditor();
  Updating([&] {
    // Row selection and inverted selection exclude each other. SetOptionsEx does the reverse, so
    // whichever is set last wins.
    if (value & tloRowSelect) FOptionsEx &= ~tlxInvertSelect;
    if ((value & tloAutoSort) && !(FOptions & tloAutoSort)) ClearSorting();
    // Runs before FOptions is replaced, while automatic width is still in force.
    if ((FOptionsEx & tlxKeepColumnWidth) && (FOptions & tloAutoWidth) && !(value & tloAutoWidth)) KeepDisplayWidths();
    FOptions = value;
    if (!IsLoading()) {
      // The selection starts over under the new mode, with only the focused node put back.
      ClearSelection();
      if (FFocusedNode) SetNodeSelected(FFocusedNode, true);
      if (!IsRowSelect() && FFocusedColumn == -1) FFocusedColumn = 0;
    }
  });
}

void TCustomdxTreeList::SetOptionsEx(Cardinal value) {
  if (value == FOptionsEx) return;
  HideEditor();
  Updating([&] {
    if (value & tlxInvertSelect) FOptions &= ~tloRowSelect;
    Cardinal old = FOptionsEx;
    // Sorting is dropped when multiple sorting is switched off, but not on; the exclusive or
    // catches a change of the other flag in either direction.
    if (((old & tlxMultiSort) && !(value & tlxMultiSort)) || ((old ^ value) & tlxAnsiSort)) ClearSorting();
    FOptionsEx = value;
    if (!(old & tlxAutoHeaderPanelHeight) && (value & tlxAutoHeaderPanelHeight)) AutoHeaderPanelRowCount();
    if (FSearching && !(value & tlxAutoSearch)) EndSearch();
  });
}

// ---------------------------------------------------------------------------
// Clamped properties.

void TCustomdxTreeList::SetCustomizingRowCount(Integer value) {
  FCustomizingRowCount = std::clamp(value, 2, dxMaxRowCount);
}

void TCustomdxTreeList::SetFixedBandLineWidth(Integer value) {
  value = std::clamp(value, 1, dxMaxItemWidth);
  if (value == FFixedBandLineWidth) return;
  FFixedBandLineWidth = value;
  RefreshLayout();
}

// The indent needs only a repaint, while the line widths nearby take part in the layout.
void TCustomdxTreeList::SetIndentDesc(Integer value) {
  value = std::clamp(value, 0, dxMaxItemWidth);
  if (value == FIndentDesc) return;
  FIndentDesc = value;
  Invalidate();
}

void TCustomdxTreeList::SetHideFocusRect(bool value) {
  if (value == FHideFocusRect) return;
  FHideFocusRect = value;
  InvalidateSelection();
}

void TCustomdxTreeList::SetHideSelection(bool value) {
  if (value == FHideSelection) return;
  FHideSelection = value;
  InvalidateSelection();
}

void TCustomdxTreeList::InvalidateSelection() {
  if (!HandleAllocated()) return;
  // From eleven selected nodes on, one full repaint replaces the separate row rectangles.
  if (GetSelectedCount() > 10) {
    Invalidate();
    return;
  }
  TRect r = GetNodeRowRect(FFocusedNode);
  InvalidateRect(r);
  for (Integer i = 0; i < GetSelectedCount(); i++) {
    r = GetNodeRowRect(GetSelectedItem(i));
    InvalidateRect(r);
  }
}

void TCustomdxTreeList::SetPreviewLines(Integer value) {
  value = std::clamp(value, -1, dxMaxRowCount);
  if (value == FPreviewLines) return;
  FPreviewLines = value;
  RefreshLayout();
}

// Has no upper limit, unlike the preview lines; anything below -1 becomes -1.
void TCustomdxTreeList::SetMaxRowLineCount(Integer value) {
  value = std::max(value, -1);
  if (value == FMaxRowLineCount) return;
  FMaxRowLineCount = value;
  RefreshLayout();
}

void TCustomdxTreeList::SetRowSeparatorLineWidth(Integer value) {
  value = std::clamp(value, 1, dxMaxItemWidth);
  if (value == FRowSeparatorLineWidth) return;
  FRowSeparatorLineWidth = value;
  RefreshLayout();
}

void TCustomdxTreeList::SetLookAndFeel(TdxLookAndFeel value) {
  if (value == FLookAndFeel) return;
  // The edit is discarded before the window is recreated and its editor loses its parent window.
  ResetEditCell();
  FLookAndFeel = value;
  if (HandleAllocated()) RecreateWnd();
  RefreshLayout();
}

void TCustomdxTreeList::SetBorderStyle(TBorderStyle value) {
  // Every value but bsNone becomes bsSingle, so CreateParams has just two cases to tell apart.
  if (value != bsNone) value = bsSingle;
  if (value == FBorderStyle) return;
  FBorderStyle = value;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomdxTreeList::CreateParams(TCreateParams& params) {
  TCustomdxContainer::CreateParams(params);
  params.Style |= WS_TABSTOP | WS_CLIPCHILDREN;
  // Assigned, not added, so the inherited class style bits are replaced. The two redraw bits
  // repaint the whole window on any size change.
  params.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  if (HasHorzScrollBar()) params.Style |= WS_HSCROLL;
  if (HasVertScrollBar()) params.Style |= WS_VSCROLL;
  if (FBorderStyle == bsSingle && FLookAndFeel == lfStandard) {
    // The platform always has new-style controls: a 3-D control gets a client edge.
    if (Ctl3D()) {
      params.Style &= ~WS_BORDER;
      params.ExStyle |= WS_EX_CLIENTEDGE;
    } else {
      params.Style |= WS_BORDER;
    }
  }
  // A flat tree with a single border draws that border itself.
  if (FLookAndFeel == lfFlat && FBorderStyle == bsNone) params.Style &= ~WS_BORDER;
}

void TCustomdxTreeList::SetShowNewItemRow(bool value) {
  if (value == FShowNewItemRow) return;
  // The row is about to vanish, so it must not keep the focus.
  if (!value && FNewItemRowFocused) FNewItemRowFocused = false;
  FShowNewItemRow = value;
  RefreshLayout();
}

// ---------------------------------------------------------------------------
// Hooks with behaviour in the core.

void TCustomdxTreeList::NodeAdded(TdxTreeListNode* node) {
  // An edit in progress is forgotten without posting, since rows may shift under it.
  FEditedColumn = -1;
  FEditedNode = nullptr;
  if (!FTopNode) FTopNode = node;
  if (!FFocusedNode) FFocusedNode = node;
  if (IsUpdateLocked()) {
    ForgetStaleNodeIndexCache();
    return;
  }
  // The first node brings the new-item row, which takes room of its own.
  if (FShowNewItemRow && FRoots.size() == 1 && !node->Parent()) RefreshLayout();
  // The whole order is rebuilt for each node added outside a lock, so long runs of additions
  // belong between BeginUpdate and EndUpdate.
  if (!IsLoading() && !IsDestroying()) UpdateNodeIndexCache();
  else ForgetStaleNodeIndexCache();
  // Repainting starts at the parent, whose own row can change when it gains a child.
  NodeChanged(node->Parent() ? node->Parent() : node, true);
}

void TCustomdxTreeList::DoCollapsed(TdxTreeListNode* node) { OnCollapsed(this, node); }
void TCustomdxTreeList::DoEdited(TdxTreeListNode* node) { OnEdited(this, node); }
void TCustomdxTreeList::DoExpanded(TdxTreeListNode* node) { OnExpanded(this, node); }
void TCustomdxTreeList::DoCollapsing(TdxTreeListNode* node, bool& allow) { OnCollapsing(this, node, allow); }
void TCustomdxTreeList::DoEditing(TdxTreeListNode* node, bool& allow) { OnEditing(this, node, allow); }
void TCustomdxTreeList::DoExpanding(TdxTreeListNode* node, bool& allow) { OnExpanding(this, node, allow); }
void TCustomdxTreeList::DoChangeColumn(TdxTreeListNode* node, Integer column) { OnChangeColumn(this, node, column); }
void TCustomdxTreeList::DoChangeLeftCoord() { OnChangeLeftCoord(this); }
void TCustomdxTreeList::DoChangeNode(TdxTreeListNode* oldNode, TdxTreeListNode* node) {
  OnChangeNode(this, oldNode, node);
}
void TCustomdxTreeList::DoBeginDragNode(TdxTreeListNode* node) { OnBeginDragNode(this, node); }

void TCustomdxTreeList::DeletingNode(TdxTreeListNode* node, TdxTreeListNode* prior, bool relayout, bool isLast,
                                     TdxTreeListNode* next) {
  // Raised even while all nodes are being cleared; the bookkeeping below is then skipped, because
  // ClearNodes has reset the references itself.
  OnDeletion(this, node);
  if (FClearing) return;
  if (IsNodeSelected(node)) SetNodeSelected(node, false);
  ClearNodeIndexCache();
  if (FRoots.empty()) {
    FPressedNode = FPrevFocusedNode = FDownHitInfo.Node = nullptr;
    ResetNodeRefs();
    if (FShowNewItemRow && !IsUpdateLocked() && !IsDestroying()) RefreshLayout();
    return;
  }
  // The following node takes over, or the prior one when there is none. Focus moves here without
  // OnChangeNode being raised.
  TdxTreeListNode* replacement = next ? next : prior;
  if (FTopNode == node) ChangeTopVisibleNode(replacement);
  if (FFocusedNode == node) FFocusedNode = replacement;
  if (FSelectionAnchor == node) FSelectionAnchor = replacement;
  FHotNode = nullptr;
  FDragNode = nullptr;
  FEditedColumn = -1;
  FEditedNode = nullptr;
  // A press remembers nodes until its release.
  FPressedNode = FPrevFocusedNode = FDownHitInfo.Node = nullptr;
  // Without relayout the cache stays dropped and lookups walk the tree, which suits a caller
  // deleting several nodes in a row.
  if (relayout && !IsUpdateLocked() && !IsDestroying()) {
    UpdateNodeIndexCache();
    if (replacement) NodeChanged(replacement, true);
  }
}

// Removes one column's text through the whole subtree, moving later texts down a place. A node
// with two strings ignores column 5, and a node of another kind is passed over but its children
// are still visited.
void TCustomdxTreeList::DeleteNodeColumnText(TdxTreeListNode* node, Integer columnIndex) {
  if (auto* text = dynamic_cast<TdxTreeListTextNode*>(node)) {
    if (columnIndex >= 0 && columnIndex < static_cast<Integer>(text->FStrings.size()))
      text->FStrings.erase(text->FStrings.begin() + columnIndex);
  }
  for (Integer i = 0; i < node->Count(); i++) DeleteNodeColumnText(node->Items(i), columnIndex);
}

void TCustomdxTreeList::NodeChanged(TdxTreeListNode* node, bool relayout) {
  // A node under a closed parent has no row, so there is nothing to scroll or repaint.
  if (!node || node->Deleting() || IsUpdateLocked() || IsDestroying() || !IsNodeVisible(node)) return;
  if (relayout) {
    UpdateScrollBars();
    ClampScrollPositions();
    // Rows below may have shifted, so everything from this row down is repainted.
    InvalidateRect(GetNodeRowRectToBottom(node));
  } else {
    InvalidateRect(GetNodeRowRect(node));
  }
}

// ---------------------------------------------------------------------------
// Selection (the base keeps none).

bool TCustomdxTreeList::CanNodeSelected(TdxTreeListNode* node) {
  bool allow = true;
  OnCanNodeSelected(this, node, allow);
  if (!allow) return false;
  if (!IsExtMultiSelect() && GetSelectedCount() > 0) {
    // Without extended selection all selected nodes share one parent, so comparing with the first
    // is enough.
    TdxTreeListNode* first = GetSelectedItem(0);
    if (first && node && first->Parent() != node->Parent()) return false;
  }
  return true;
}

void TCustomdxTreeList::ClearSelection() { DoSelectedCountChange(); }

// Gives -1 above the anchor, 0 on it and 1 below. A missing anchor counts as -1, so every visible
// node then lies below it.
Integer TCustomdxTreeList::CompareWithAnchor(TdxTreeListNode* node) {
  Integer a = GetVisibleIndex(FSelectionAnchor), n = GetVisibleIndex(node);
  return n < a ? -1 : (n > a ? 1 : 0);
}

Integer TCustomdxTreeList::UpdateSelection() { return GetSelectedCount(); }

void TCustomdxTreeList::DoSelectedCountChange() {
  if (IsDestroying() || FSelectionLock > 0) return;
  OnSelectedCountChange(this);
}

void TCustomdxTreeList::SelectNodes(TdxTreeListNode* node1, TdxTreeListNode* node2) {
  Integer i1 = GetVisibleIndex(node1), i2 = GetVisibleIndex(node2);
  if (i1 < 0 || i2 < 0) return;
  // The walk only goes forward, so the ends are put in display order. Rows 7 and 4 become 4 and 7,
  // and k runs from 0 to 3, selecting both ends and the rows between.
  if (i1 > i2) {
    std::swap(i1, i2);
    std::swap(node1, node2);
  }
  BeginSelectionUpdate();
  try {
    TdxTreeListNode* n = node1;
    for (Integer k = 0; n && k <= i2 - i1; k++, n = GetNextVisible(n)) SetNodeSelected(n, true);
  } catch (...) {
    EndSelectionUpdate();
    throw;
  }
  EndSelectionUpdate();
}

// ---------------------------------------------------------------------------
// Rows as text.

String TCustomdxTreeList::GetHeaderText() {
  String text;
  Integer count = GetVisibleColumnCount();
  // A tab follows each column, the last one included: headers A and B give "A\tB\t\r".
  for (Integer i = 0; i < count; i++) text += GetCellHeaderText(GetAbsoluteColumnIndex(i)) + "\t";
  return text + "\r";
}

String TCustomdxTreeList::GetNodeText(TdxTreeListNode* node) {
  // A group row has a single text, taken from cell 0, and no tabs.
  if (IsGroupNode(node)) return GetCellText(node, 0);
  String text;
  Integer count = GetVisibleColumnCount();
  for (Integer i = 0; i < count; i++) text += GetCellText(node, GetAbsoluteColumnIndex(i)) + "\t";
  return text;
}

void TCustomdxTreeList::CopyAllToStrings(TStrings* strings) {
  strings->Add(GetHeaderText());
  // Follows the display order, so children of closed nodes are left out.
  for (TdxTreeListNode* n = GetFirstNode(); n; n = GetNextVisible(n)) strings->Add(GetNodeText(n));
}

void TCustomdxTreeList::CopySelectedToStrings(TStrings* strings) {
  strings->Add(GetHeaderText());
  if (IsMultiSelect()) {
    std::vector<TdxTreeListNode*> nodes;
    for (Integer i = 0; i < GetSelectedCount(); i++)
      if (TdxTreeListNode* n = GetSelectedItem(i)) nodes.push_back(n);
    // Selected nodes need not be stored in tree order, so they are sorted by position to come out
    // as displayed.
    std::sort(nodes.begin(), nodes.end(),
              [](TdxTreeListNode* a, TdxTreeListNode* b) { return CompareNodePositions(a, b) < 0; });
    for (TdxTreeListNode* n : nodes) strings->Add(GetNodeText(n));
  } else if (FFocusedNode) {
    strings->Add(GetNodeText(FFocusedNode));
  }
}

void TCustomdxTreeList::CopyToClipboard() {
  TStringList lines;
  CopySelectedToStrings(&lines);
  Clipboard()->SetAsText(lines.Text());
}

void TCustomdxTreeList::KillEditTimer() {
  if (HandleAllocated()) KillTimer(Handle(), 2);
  // Lowered even without a window, since a timer ends with the window it belongs to.
  FEditTimerRunning = false;
}
