/*
 * Links the nodes of a tree list into a tree and keeps it consistent while nodes are inserted,
 * moved, expanded and destroyed. A node lives in its parent's FChildren or, without a parent, in
 * the owner's FRoots; Siblings picks the list from FParent, so Unlink has to run while FParent is
 * still set. FIndex is a remembered place that PlaceIn checks and repairs, which spares inserts
 * and erases from renumbering the siblings. Destruction has two stages: BeforeDestruction frees
 * the children, detaches the node and informs the owner, then the destructor adjusts the owner's
 * counts.
 */
#include "treelist/dxTL.h"

#include "platform/LargeBlocks.h"
#include "platform/Resources.h"

#include <algorithm>
#include <bit>

IMPLEMENT_CLASS(TdxTreeListNode, p) {}

// Throws and so never returns: the constructor can go on to use its owner without a further test.
void TreeListError(const String& message) { throw EInvaliddxTreeListOperation(message); }

String dxTLString(Integer ident) { return LoadStr(ident); }

// The addresses are compared as integers because C++ leaves the order of unrelated pointers
// unspecified, and their difference might not fit the Integer result.
Integer ComparePointers(const void* A, const void* B) {
  auto a = reinterpret_cast<NativeUInt>(A), b = reinterpret_cast<NativeUInt>(B);
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Order receives places in Nodes, not nodes: addresses 300, 100, 200 give 1, 2, 0. The nodes are
// not dereferenced. A place must fit in 32 bits, since it shares a 64-bit item with the address
// digits.
void NodesInAddressOrder(TdxTreeListNode* const* Nodes, size_t Count, TdxPlaceList& Order) {
  Order.resize(Count);
  if (Count == 0) return;
  NativeUInt Low = ~NativeUInt(0), High = 0;
  for (size_t I = 0; I < Count; I++) {
    const auto A = reinterpret_cast<NativeUInt>(Nodes[I]);
    Low = std::min(Low, A);
    High = std::max(High, A);
  }
  // A radix sort of the addresses by two digits of 11 bits: the lowest bits go when
  // the nodes spread wider, which only lets nodes that close keep their order.
  constexpr int DigitBits = 11, Digits = 2;
  // The distance from the lowest address is sorted, so a narrow spread needs few bits. A spread of
  // 1000 takes 10 bits and a single pass. A spread of 34 bits is shifted right by 12, so nodes in
  // the same step of 4096 bytes count as equal.
  const int Width = std::bit_width(High - Low);
  const int Shift = std::max(0, Width - DigitBits * Digits);
  // Each item is the address's digits above its place in the list.
  std::vector<std::uint64_t, TLargeBlockAllocator<std::uint64_t>> Items(Count), Moved(Count);
  for (size_t I = 0; I < Count; I++)
    Items[I] = (std::uint64_t((reinterpret_cast<NativeUInt>(Nodes[I]) - Low) >> Shift) << 32) | I;
  constexpr size_t Buckets = size_t(1) << DigitBits;
  // The low digit goes first and each pass is stable, so its order survives among items with equal
  // high digits. With a single node Width is 0 and no pass runs.
  for (int D = 0; D < Digits && D * DigitBits < Width - Shift; D++) {
    const int At = 32 + D * DigitBits;
    std::vector<size_t> Start(Buckets + 1);
    // Counting one slot higher makes Start[d], after the running sum, the number of items with a
    // smaller digit, which is where digit d begins. Two items of digit 0 and one of digit 1 give
    // the starts 0 and 2.
    for (std::uint64_t Item : Items) Start[((Item >> At) & (Buckets - 1)) + 1]++;
    for (size_t B = 1; B <= Buckets; B++) Start[B] += Start[B - 1];
    for (std::uint64_t Item : Items) Moved[Start[(Item >> At) & (Buckets - 1)]++] = Item;
    Items.swap(Moved);
  }
  // The cast keeps the low 32 bits, the place, and drops the digits above it.
  for (size_t I = 0; I < Count; I++) Order[I] = static_cast<std::uint32_t>(Items[I]);
}

// Orders two nodes of one tree as a walk from the top meets them, expanded or not; a negative
// result puts A first. The ancestor tests have to come before the climb, which would otherwise
// bring both sides to the same node and report them as equal.
Integer CompareNodePositions(TdxTreeListNode* A, TdxTreeListNode* B) {
  if (A == B) return 0;
  if (A->HasAsParent(B)) return 1;
  if (B->HasAsParent(A)) return -1;
  Integer la = A->Level(), lb = B->Level();
  while (la > lb) {
    A = A->Parent();
    la--;
  }
  while (lb > la) {
    B = B->Parent();
    lb--;
  }
  // Both climb together until they are siblings; two roots share the null parent and stop here as
  // well. The second child of root 0 against the first child of root 1 ends as 0 - 1, so A comes
  // first.
  while (A->Parent() != B->Parent()) {
    A = A->Parent();
    B = B->Parent();
  }
  return A->Index() - B->Index();
}

TdxTreeListNode::TdxTreeListNode(TCustomdxTreeList* owner) : FOwner(owner) {
  // Tested before the owner's counters change. When this throws the destructor does not run, so
  // the counters stay balanced.
  if (!owner) TreeListError(dxTLString(dxSInvalidOwner));
  owner->FNodeCount++;
  // Goes up for creations and deletions alike, so freeing one node and making another shows as a
  // change although FNodeCount ends up the same.
  owner->FNodeChanges++;
}

TdxTreeListNode::~TdxTreeListNode() {
  FOwner->FNodeCount--;
  FOwner->FNodeChanges++;
  // A node deleted without BeforeDestruction (never through delete or Free)
  // still must not leak its children.
  for (TdxTreeListNode* child : FChildren) {
    // Without a parent the child does not try to erase itself from the list this loop is walking.
    child->FParent = nullptr;
    delete child;
  }
}

TdxNodeList& TdxTreeListNode::Siblings() const {
  return FParent ? FParent->FChildren : FOwner->FRoots;
}

// An index out of range gives null, which GetFirstChild relies on for a node without children.
TdxTreeListNode* TdxTreeListNode::Items(Integer index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FChildren[static_cast<size_t>(index)];
}

// Returns the node's place in the list, or -1 when it is not there. FIndex counts only if that
// slot really holds the node, so it may be out of date between calls. It is rewritten here even
// though the node is const.
Integer TdxTreeListNode::PlaceIn(const TdxNodeList& list, const TdxTreeListNode* node) {
  const Integer count = static_cast<Integer>(list.size());
  const Integer kept = node->FIndex;
  if (kept >= 0 && kept < count && list[static_cast<size_t>(kept)] == node) return kept;
  // A few nodes made or freed before it move a node a few places.
  constexpr Integer Near = 16;
  const Integer from = std::clamp<Integer>(kept, 0, count);
  auto at = [&](Integer i) { return i >= 0 && i < count && list[static_cast<size_t>(i)] == node; };
  // Searches outwards from the remembered place, 33 slots at most. After one insert in front, a
  // node remembered at 7 sits at 8 and is found with d = 1. The start may equal count, which the
  // range test in at rejects.
  for (Integer d = 0; d <= Near; d++) {
    if (at(from - d)) return node->FIndex = from - d;
    if (d > 0 && at(from + d)) return node->FIndex = from + d;
  }
  // A list sorted or changed all over: the search reads only the list. A node found
  // far into it has the whole list numbered again, so that its neighbours are not
  // searched for one by one; one near the front (a list freed from the front) only
  // takes its own place.
  const Integer found = ListIndexOf(list, node);
  // This branch takes -1 too: a node that is not in the list keeps its old FIndex.
  if (found < 4 * Near) {
    if (found >= 0) node->FIndex = found;
    return found;
  }
  constexpr size_t Ahead = 8;
  for (size_t i = 0; i < list.size(); i++) {
    if (i + Ahead < list.size()) __builtin_prefetch(list[i + Ahead], 1);
    // A node that keeps its place is not written: its memory stays clean.
    if (list[i]->FIndex != static_cast<Integer>(i)) list[i]->FIndex = static_cast<Integer>(i);
  }
  return found;
}

Integer TdxTreeListNode::Index() const { return PlaceIn(Siblings(), this); }

Integer TdxTreeListNode::IndexOf(const TdxTreeListNode* child) const {
  return child ? PlaceIn(FChildren, child) : -1;
}

Integer TdxTreeListNode::Level() const {
  Integer level = 0;
  for (TdxTreeListNode* p = FParent; p; p = p->FParent) level++;
  return level;
}

bool TdxTreeListNode::IsLast() const {
  const auto& list = Siblings();
  return !list.empty() && list.back() == this;
}

bool TdxTreeListNode::IsVisible() const { return FOwner->IsNodeVisible(this); }

bool TdxTreeListNode::HasAsParent(const TdxTreeListNode* node) const {
  if (!node) return false;
  for (TdxTreeListNode* p = FParent; p; p = p->FParent)
    if (p == node) return true;
  return false;
}

TdxTreeListNode* TdxTreeListNode::GetFirstChild() const { return Items(0); }

TdxTreeListNode* TdxTreeListNode::GetLastChild() const { return FChildren.empty() ? nullptr : FChildren.back(); }

TdxTreeListNode* TdxTreeListNode::GetNextSibling() const {
  const auto& list = Siblings();
  Integer i = Index();
  if (i < 0 || i + 1 >= static_cast<Integer>(list.size())) return nullptr;
  return list[static_cast<size_t>(i + 1)];
}

TdxTreeListNode* TdxTreeListNode::GetPrevSibling() const {
  Integer i = Index();
  if (i < 1) return nullptr;
  return Siblings()[static_cast<size_t>(i - 1)];
}

TdxTreeListNode* TdxTreeListNode::GetPriorSiblingOrParent() const {
  return Index() >= 1 ? GetPrevSibling() : FParent;
}

// Next node of a walk through the whole tree, collapsed branches included: the first child, else
// the next sibling of the node or of its nearest ancestor that has one. Null after the last node.
TdxTreeListNode* TdxTreeListNode::GetNext() const {
  if (!FChildren.empty()) return FChildren.front();
  for (const TdxTreeListNode* n = this; n; n = n->FParent)
    if (TdxTreeListNode* s = n->GetNextSibling()) return s;
  return nullptr;
}

// The reverse of GetNext: the deepest last descendant of the previous sibling, or the parent when
// there is no previous sibling.
TdxTreeListNode* TdxTreeListNode::GetPrev() const {
  TdxTreeListNode* prev = GetPrevSibling();
  if (!prev) return FParent;
  while (TdxTreeListNode* last = prev->GetLastChild()) prev = last;
  return prev;
}

TdxTreeListNode* TdxTreeListNode::GetNextVisible() const { return FOwner->GetNextVisible(this); }

TdxTreeListNode* TdxTreeListNode::GetPriorVisible() const {
  // With the cache active the answer is the entry before this node's in FDisplayList, and a place
  // below 1 gives null. Otherwise the walk descends into the previous sibling's last children only
  // as long as they are expanded.
  if (FOwner->IsNodeIndexCacheActive()) {
    Integer i = FOwner->FindNodeInCache(this);
    return i >= 1 ? FOwner->FDisplayList[static_cast<size_t>(i - 1)] : nullptr;
  }
  TdxTreeListNode* prev = GetPrevSibling();
  if (!prev) return FParent;
  while (prev->FExpanded && !prev->FChildren.empty()) prev = prev->FChildren.back();
  return prev;
}

Integer TdxTreeListNode::GetVisibleIndex() const { return FOwner->GetVisibleIndex(this); }

bool TdxTreeListNode::Focused() const { return FOwner->FocusedNode() == this; }

void TdxTreeListNode::SetFocused(bool value) {
  if (value == Focused()) return;
  if (value) FOwner->SetFocusedNodeAndColumn(this, FOwner->FocusedColumn(), true);
  else FOwner->SetFocusedNodeAndColumn(nullptr, FOwner->FocusedColumn(), true);
}

bool TdxTreeListNode::Selected() const {
  auto* self = const_cast<TdxTreeListNode*>(this);
  // Without multi-selection the focused node is the selected one.
  return FOwner->IsMultiSelect() ? FOwner->IsNodeSelected(self) : Focused();
}

void TdxTreeListNode::SetSelected(bool value) { FOwner->SetNodeSelected(this, value); }

Integer TdxTreeListNode::ImageIndex() { return FOwner->GetNodeImageIndex(this); }
void TdxTreeListNode::SetImageIndex(Integer value) { FOwner->SetNodeImageIndex(this, value); }
Integer TdxTreeListNode::SelectedIndex() { return FOwner->GetNodeSelectedIndex(this); }
void TdxTreeListNode::SetSelectedIndex(Integer value) { FOwner->SetNodeSelectedIndex(this, value); }
Integer TdxTreeListNode::StateIndex() { return FOwner->GetNodeStateIndex(this); }
void TdxTreeListNode::SetStateIndex(Integer value) { FOwner->SetNodeStateIndex(this, value); }
Variant TdxTreeListNode::Values(Integer column) { return FOwner->GetNodeValue(this, column); }
void TdxTreeListNode::SetValues(Integer column, const Variant& value) { FOwner->SetNodeValue(this, column, value); }
String TdxTreeListNode::Strings(Integer column) { return FOwner->GetNodeString(this, column); }
void TdxTreeListNode::SetStrings(Integer column, const String& text) { FOwner->SetNodeString(this, column, text); }

// A null beforeNode, or one that is not a child of this node, means append. Parent and place are
// set before NodeAdded, so the owner is told about a node that is already linked.
TdxTreeListNode* TdxTreeListNode::InsertChild(TdxTreeListNode* beforeNode) {
  TdxTreeListNode* node = FOwner->CreateNode();
  node->FParent = this;
  Integer at = beforeNode && beforeNode->FParent == this ? IndexOf(beforeNode) : -1;
  if (FChildren.empty() || at < 0) at = static_cast<Integer>(FChildren.size());
  FChildren.insert(FChildren.begin() + at, node);
  node->FIndex = at;
  SetHasChildren(true);
  FOwner->NodeAdded(node);
  return node;
}

void TdxTreeListNode::SetHasChildren(bool value) {
  if (value == FHasChildren) return;
  // The flag cannot be cleared while the node still has children.
  FHasChildren = value || !FChildren.empty();
  FOwner->NodeChanged(this, false);
}

void TdxTreeListNode::SetExpanded(bool value) {
  if (!FHasChildren || value == FExpanded) return;
  bool allow = true;
  // The owner may refuse through allow, before anything has changed.
  if (value) FOwner->DoExpanding(this, allow);
  else FOwner->DoCollapsing(this, allow);
  if (!allow) return;
  if (!value) {
    // The top and the focused node must not end up inside a collapsed branch, so both move to this
    // node first. If the focus cannot move, the node stays expanded.
    if (FOwner->TopNode() && FOwner->TopNode()->HasAsParent(this)) FOwner->ChangeTopVisibleNode(this);
    if (FOwner->FocusedNode() && FOwner->FocusedNode()->HasAsParent(this) && !FOwner->FocusNode(this)) return;
  }
  FExpanded = value;
  if (!FOwner->IsUpdateLocked() && !FOwner->IsDestroying()) FOwner->UpdateNodeIndexCache();
  else FOwner->ForgetStaleNodeIndexCache();
  FOwner->NodeChanged(this, true);
  if (value) FOwner->DoExpanded(this);
  else FOwner->DoCollapsed(this);
}

void TdxTreeListNode::Expand(bool recurse) {
  if (!FHasChildren) return;
  FOwner->Updating([&] {
    SetExpanded(true);
    if (recurse)
      for (Integer i = 0; i < Count(); i++) FChildren[static_cast<size_t>(i)]->Expand(true);
  });
}

void TdxTreeListNode::Collapse(bool recurse) {
  FOwner->Updating([&] {
    // The children collapse before their parent, and one that is refused does not stop the others.
    if (recurse)
      for (Integer i = 0; i < Count(); i++) FChildren[static_cast<size_t>(i)]->Collapse(true);
    SetExpanded(false);
  });
}

void TdxTreeListNode::MakeVisible() { FOwner->MakeNodeVisible(this); }

// Leaves FParent as it was; callers replace or clear it afterwards. A parent that loses its last
// child is collapsed, while its FHasChildren follows the owner's answer. A node missing from its
// list erases nothing.
void TdxTreeListNode::Unlink() {
  auto& list = Siblings();
  if (const Integer at = Index(); at >= 0) list.erase(list.begin() + at);
  if (TdxTreeListNode* parent = FParent) {
    if (parent->FChildren.empty()) {
      parent->FChildren.shrink_to_fit();
      parent->SetHasChildren(FOwner->NodeHasChildren(parent));
      parent->FExpanded = false;
    }
  }
}

void TdxTreeListNode::MoveTo(TdxTreeListNode* destination, TdxNodeAttachMode mode) {
  // A node moved into its own subtree would form a loop cut off from the roots, so that is
  // refused.
  if (!destination || destination->HasAsParent(this)) return;
  if (destination == this && (mode == natAddChild || mode == natAddChildFirst || mode == natInsert)) return;
  TCustomdxTreeList* tree = FOwner;
  tree->Updating([&] {
    TdxTreeListNode* const oldParent = FParent;
    Unlink();
    FParent = nullptr;
    switch (mode) {
      case natAdd:
      case natAddFirst:
      case natInsert: {
        // The destination may be the node itself (natAdd/natAddFirst only): it
        // stays among its siblings, and its parent, emptied by the unlink when it
        // was the only child, has a child again.
        TdxTreeListNode* parent = destination == this ? oldParent : destination->FParent;
        auto& list = parent ? parent->FChildren : tree->FRoots;
        FParent = parent;
        if (parent) parent->FHasChildren = true;
        // The index is taken after the unlink, so it already allows for the gap. Moving A before C
        // in A, B, C leaves B, C with C at 1, and the insert gives B, A, C.
        Integer at = mode == natAddFirst ? 0 : mode == natInsert ? destination->Index() : -1;
        if (at < 0) at = static_cast<Integer>(list.size());
        list.insert(list.begin() + at, this);
        FIndex = at;
        break;
      }
      case natAddChild:
      case natAddChildFirst: {
        FParent = destination;
        auto& list = destination->FChildren;
        const Integer at = mode == natAddChild ? static_cast<Integer>(list.size()) : 0;
        list.insert(list.begin() + at, this);
        FIndex = at;
        destination->FHasChildren = true;
        break;
      }
    }
    tree->FFocusedNode = this;
    tree->UpdateNodeIndexCache();
    MakeVisible();
  });
}

void TdxTreeListNode::AttachRootNodeTo(TdxTreeListNode* destination, Integer rootIndex) {
  auto& roots = FOwner->FRoots;
  if (!destination || rootIndex < 0 || rootIndex >= static_cast<Integer>(roots.size())) return;
  FOwner->ForgetStaleNodeIndexCache();
  TdxTreeListNode* node = roots[static_cast<size_t>(rootIndex)];
  roots.erase(roots.begin() + rootIndex);
  // Read before the push_back, when the old size is the place the node will get.
  node->FIndex = static_cast<Integer>(destination->FChildren.size());
  destination->FChildren.push_back(node);
  node->FParent = destination;
  destination->FHasChildren = true;
}

// Appends the children to the roots in their present order without freeing them: with three roots,
// the first child becomes root 3. The focus goes to this node.
void TdxTreeListNode::MoveChildrenToRoot() {
  FOwner->ForgetStaleNodeIndexCache();
  auto& roots = FOwner->FRoots;
  for (TdxTreeListNode* child : FChildren) {
    child->FParent = nullptr;
    child->FIndex = static_cast<Integer>(roots.size());
    roots.push_back(child);
  }
  FChildren.clear();
  FChildren.shrink_to_fit();
  SetHasChildren(FOwner->NodeHasChildren(this));
  FExpanded = false;
  FOwner->FFocusedNode = this;
}

void TdxTreeListNode::AddChildrenToList(TList* list) const {
  if (!list || FChildren.empty()) return;
  Integer start = list->Count();
  // Grown once, then filled behind the existing entries: a list of 3 and two children give 5
  // entries, with the children at 3 and 4.
  list->SetCount(start + Count());
  for (Integer i = 0; i < Count(); i++) list->SetItems(start + i, FChildren[static_cast<size_t>(i)]);
}

void TdxTreeListNode::DeleteChildren() {
  FOwner->Updating([&] {
    FreeChildren();
  });
}

void TdxTreeListNode::FreeChildren() {
  // Each deleted child takes itself out of FChildren through BeforeDestruction and Unlink, and
  // that is what ends the loop.
  if (!FOwner->IsClearing()) {
    while (!FChildren.empty()) delete FChildren.front();
    return;
  }
  // While the tree is clearing, the list is emptied at once and the children lose their parent, so
  // they skip Unlink and the vector is not shifted for each of them.
  TdxNodeList children;
  children.swap(FChildren);
  for (TdxTreeListNode* child : children) {
    child->FParent = nullptr;
    delete child;
  }
}

void TdxTreeListNode::BeforeDestruction() {
  TObject::BeforeDestruction();
  // Set before the children go, so that each of them finds its parent being deleted and is not
  // reported as visible.
  FDeleting = true;
  FreeChildren();
  TCustomdxTreeList* tree = FOwner;
  TdxTreeListNode* prior = nullptr;
  TdxTreeListNode* next = nullptr;
  bool isLast = false, wasVisible = false;
  bool clearing = tree->IsClearing();
  if (!clearing) {
    // Read after the children are gone, so next cannot be one of them, and before Unlink, while
    // the node still has a place to measure from.
    prior = GetPriorSiblingOrParent();
    next = tree->GetNextVisible(this);
    isLast = IsLast();
    wasVisible = IsVisible() && !(FParent && FParent->FDeleting);
  }
  // During clearing a node without a parent is not erased from FRoots here.
  if (FParent) Unlink();
  else if (!clearing) Unlink();
  tree->DeletingNode(this, prior, wasVisible, isLast, next);
  // The parent reference goes last: the deletion hook may still ask for the level.
  FParent = nullptr;
}
