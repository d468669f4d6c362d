// The class library's tree view.
#include "platform/TreeView.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/SysUtils.h"

namespace {
// Identifies the timer behind ChangeDelay. StartChangeTimer sets it, Dispatch compares WM_TIMER's
// WParam with it, and DestroyWnd kills it, so all three must use the same value.
constexpr UINT_PTR kChangeTimer = 0x7A1;
constexpr UINT kAllStates = 0xFFFF;
// The window keeps these two bits for its current item. ToWindow leaves them out when it inserts
// an item, so that a re-created item does not claim the caret by itself.
constexpr UINT kCaretStates = TVIS_SELECTED | TVIS_FOCUSED;
constexpr int kImageCallback = -1;  // the window asks for the image when it draws
// The state image number sits in bits 12 to 15 of the item state, so there is room for 0 to 15.
// Index 3 gives 0x3000, 20 is cut to 15 and gives 0xF000, and -1 becomes 0, which means no state
// image.
constexpr UINT StateImageBits(Integer index) { return UINT(std::clamp(index, 0, 15)) << 12; }

// Lets the window repeat an order the node lists already have. Both CustomSort methods relink the
// nodes first and then sort the window with this callback, so it must not run before the
// relinking. Index() counts the previous siblings, so a comparison costs more the longer the list
// is.
int BySortKey(LPARAM a, LPARAM b, LPARAM) {
  return reinterpret_cast<TTreeNode*>(a)->Index() - reinterpret_cast<TTreeNode*>(b)->Index();
}

// Texts in word order: letters alike whatever their case, lower case first among equals.
int CompareTexts(const String& a, const String& b) {
  int r = AnsiCompareText(a, b);
  if (r) return r;
  return -AnsiCompareStr(a, b);
}
}  // namespace

// ===========================================================================
// TTreeNode

IMPLEMENT_CLASS(TTreeNode, p) {}

// A node holds its text, links and images itself and works without a window. FItemId is null until
// ToWindow inserts the node, and the setters store their field first and then tell the window if
// there is an item.
TTreeNode::TTreeNode(TTreeNodes* owner) : FOwner(owner) {}

TTreeNode::~TTreeNode() {
  // A node that goes without the destroying delete still leaves the tree whole.
  if (!FDeleting) BeforeDestruction();
}

// Takes the node out of the window, deletes its children and then leaves the lists through
// NodeGone. The window answers TVM_DELETEITEM with TVN_DELETEITEM, so CNNotify runs for this node
// while this method is still on the stack. FDeleting, set beforehand, stops CNNotify from deleting
// it a second time.
void TTreeNode::BeforeDestruction() {
  // Both flags are set when CNNotify deletes a node the window has dropped. NodeGone has then done
  // the work already, and a second TVM_DELETEITEM must not go out.
  if (FDeleting && FDeletionTold) return;
  FDeleting = true;
  HWND h = Handle();
  if (h && FItemId) SendMessage(h, TVM_DELETEITEM, 0, LPARAM(FItemId));
  while (FFirst) delete FFirst;
  // With a window this is the second call for the node, since TVN_DELETEITEM already led to
  // NodeGone. FDeletionTold keeps the event and the count from being repeated.
  if (FOwner) FOwner->NodeGone(this);
  else Unlink();
  TPersistent::BeforeDestruction();
}

TCustomTreeView* TTreeNode::TreeView() const { return FOwner ? FOwner->Owner() : nullptr; }

HWND TTreeNode::Handle() const { return FOwner ? FOwner->Handle() : nullptr; }

// Copies the text, the data pointer and the image numbers. Children, expansion and selection are
// not copied; CopyTree handles the children itself.
void TTreeNode::Assign(TPersistent* source) {
  auto* n = dynamic_cast<TTreeNode*>(source);
  if (!n) return TPersistent::Assign(source);
  SetText(n->FText);
  FData = n->FData;
  SetImageIndex(n->FImageIndex);
  SetSelectedIndex(n->FSelectedIndex);
  SetStateIndex(n->FStateIndex);
  SetOverlayIndex(n->FOverlayIndex);
  // A negative FHasChildren means nobody has set it. Copying it through SetHasChildren would turn
  // "not set" into a firm no, so it is left alone.
  if (n->FHasChildren >= 0) SetHasChildren(n->FHasChildren > 0);
}

namespace {
void SetItem(HWND h, HTREEITEM item, TVITEM it) {
  it.hItem = item;
  it.mask |= TVIF_HANDLE;
  SendMessage(h, TVM_SETITEM, 0, LPARAM(&it));
}
}  // namespace

// The field is written even without a window, because ToWindow later inserts the item with FText.
void TTreeNode::SetText(const String& value) {
  FText = value;
  HWND h = Handle();
  if (!h || !FItemId) return;
  TVITEM it;
  it.mask = TVIF_TEXT;
  it.pszText = FText.data();
  SetItem(h, FItemId, it);
}

// The item was inserted with the callback image, so there is no number to send. A repaint is
// enough: the window asks again with TVN_GETDISPINFO and CNNotify answers with FImageIndex.
void TTreeNode::SetImageIndex(Integer value) {
  FImageIndex = value;
  if (HWND h = Handle(); h && FItemId) InvalidateRect(h, nullptr, FALSE);
}

void TTreeNode::SetSelectedIndex(Integer value) {
  FSelectedIndex = value;
  if (HWND h = Handle(); h && FItemId) InvalidateRect(h, nullptr, FALSE);
}

// Unlike the normal image, the state image is part of the item state. The bits are therefore kept
// in FStates too, from where ToWindow takes them when the window is re-created.
void TTreeNode::SetStateIndex(Integer value) {
  FStateIndex = value;
  UINT bits = StateImageBits(value);
  FStates = (FStates & ~TVIS_STATEIMAGEMASK) | bits;
  HWND h = Handle();
  if (!h || !FItemId) return;
  TVITEM it;
  it.mask = TVIF_STATE;
  it.state = bits;
  it.stateMask = TVIS_STATEIMAGEMASK;
  SetItem(h, FItemId, it);
}

void TTreeNode::SetOverlayIndex(Integer value) {
  FOverlayIndex = value;
  // The window counts overlays from 1 and reads 0 as none, hence the added 1. Value -1 gives 0 and
  // no overlay, 2 gives 3 and the bits 0x300, and anything above 14 is cut to 15, the largest
  // number four bits hold.
  UINT bits = INDEXTOOVERLAYMASK(UINT(std::clamp(value, -1, 14) + 1));
  FStates = (FStates & ~TVIS_OVERLAYMASK) | bits;
  HWND h = Handle();
  if (!h || !FItemId) return;
  TVITEM it;
  it.mask = TVIF_STATE;
  it.state = bits;
  it.stateMask = TVIS_OVERLAYMASK;
  SetItem(h, FItemId, it);
}

// Walks the tree in display order, ignoring expansion: first child, then next sibling, then the
// next sibling of the nearest ancestor that has one. Null marks the end of the whole tree, not of
// a subtree, so a caller walking a subtree must test for its end as MoveTo does.
TTreeNode* TTreeNode::GetNext() const {
  if (FFirst) return FFirst;
  for (const TTreeNode* n = this; n; n = n->FParent)
    if (n->FNext) return n->FNext;
  return nullptr;
}

// The exact reverse of GetNext. The node before a sibling is the deepest last descendant of the
// previous sibling, and a first child is preceded by its parent.
TTreeNode* TTreeNode::GetPrev() const {
  TTreeNode* n = FPrev;
  if (!n) return FParent;
  while (n->FLast) n = n->FLast;
  return n;
}

// Like GetNext, but it goes into the children only when this node is expanded. It does not check
// the ancestors, so the answer is right only if the node is itself visible.
TTreeNode* TTreeNode::GetNextVisible() const {
  if (FFirst && Expanded()) return FFirst;
  for (const TTreeNode* n = this; n; n = n->FParent)
    if (n->FNext) return n->FNext;
  return nullptr;
}

TTreeNode* TTreeNode::GetPrevVisible() const {
  TTreeNode* n = FPrev;
  if (!n) return FParent;
  while (n->FLast && n->Expanded()) n = n->FLast;
  return n;
}

TTreeNode* TTreeNode::Item(Integer index) const {
  TTreeNode* n = FFirst;
  for (Integer i = 0; n && i < index; ++i) n = n->FNext;
  // A negative index skips the loop with n at the first child, so it needs its own test. An index
  // past the end leaves n null.
  if (index < 0 || !n) throw ETreeViewError(Format("List index out of bounds (%d)", {index}));
  return n;
}

Integer TTreeNode::IndexOf(TTreeNode* value) const {
  Integer i = 0;
  for (TTreeNode* n = FFirst; n; n = n->FNext, ++i)
    if (n == value) return i;
  return -1;
}

Integer TTreeNode::Index() const {
  Integer i = 0;
  for (TTreeNode* n = FPrev; n; n = n->FPrev) ++i;
  return i;
}

Integer TTreeNode::Level() const {
  Integer l = 0;
  for (TTreeNode* n = FParent; n; n = n->FParent) ++l;
  return l;
}

// Starts at -1 because the loop also counts the node itself. With A holding B and C, followed by
// D, the walk from D visits D, C, B and A and gives 3.
Integer TTreeNode::AbsoluteIndex() const {
  Integer i = -1;
  for (const TTreeNode* n = this; n; n = n->GetPrev()) ++i;
  return i;
}

// True for an ancestor at any height, false for the node itself. MoveTo therefore tests for the
// node separately.
bool TTreeNode::HasAsParent(TTreeNode* value) const {
  if (!value) return false;
  for (TTreeNode* n = FParent; n; n = n->FParent)
    if (n == value) return true;
  return false;
}

bool TTreeNode::IsVisible() const {
  for (TTreeNode* n = FParent; n; n = n->FParent)
    if (!n->Expanded()) return false;
  return true;
}

// Without a set value the real children decide. A set value of true gives yes even while the node
// is empty, so a node can show a button before it is filled. A set value of false still gives yes
// if children exist.
bool TTreeNode::HasChildren() const { return FHasChildren < 0 ? FFirst != nullptr : FHasChildren > 0 || FFirst; }

void TTreeNode::SetHasChildren(bool value) {
  FHasChildren = value ? 1 : 0;
  HWND h = Handle();
  if (!h || !FItemId) return;
  TVITEM it;
  it.mask = TVIF_CHILDREN;
  it.cChildren = value ? 1 : 0;
  SetItem(h, FItemId, it);
}

// While the item exists the window's state is the current one, since the user can expand or select
// without FStates being told. FStates answers only when there is no item.
bool TTreeNode::GetState(UINT bit) const {
  HWND h = Handle();
  if (h && FItemId) return SendMessage(h, TVM_GETITEMSTATE, WPARAM(FItemId), LPARAM(bit)) & bit;
  return FStates & bit;
}

// Writes both copies. The mask limits the change in the window to the given bit, so its other
// states stay as they are.
void TTreeNode::SetState(UINT bit, bool on) {
  FStates = on ? (FStates | bit) : (FStates & ~bit);
  HWND h = Handle();
  if (!h || !FItemId) return;
  TVITEM it;
  it.mask = TVIF_STATE;
  it.state = on ? bit : 0;
  it.stateMask = bit;
  SetItem(h, FItemId, it);
}

void TTreeNode::SetExpanded(bool value) {
  if (value) Expand(false);
  else Collapse(false);
}

// With an item the window does the expanding. Without one, just the flag is noted, and only for a
// node that has children, to be used when ToWindow inserts it.
void TTreeNode::Expand(bool recurse) {
  HWND h = Handle();
  if (h && FItemId) SendMessage(h, TVM_EXPAND, TVE_EXPAND, LPARAM(FItemId));
  else if (HasChildren()) FStates |= TVIS_EXPANDED;
  // FFirst is read after the node itself was expanded, so children added during that step are
  // expanded as well.
  if (recurse)
    for (TTreeNode* c = FFirst; c; c = c->FNext) c->Expand(true);
}

void TTreeNode::Collapse(bool recurse) {
  HWND h = Handle();
  if (h && FItemId) SendMessage(h, TVM_EXPAND, TVE_COLLAPSE, LPARAM(FItemId));
  else FStates &= ~TVIS_EXPANDED;
  if (recurse)
    for (TTreeNode* c = FFirst; c; c = c->FNext) c->Collapse(true);
}

// The caret belongs to the tree view, so selecting goes through it. Deselecting clears the caret
// only if this node holds it; otherwise the node's own bit is cleared and another node's selection
// stays.
void TTreeNode::SetSelected(bool value) {
  TCustomTreeView* tv = TreeView();
  if (value) {
    if (tv) tv->SetSelected(this);
    return;
  }
  if (tv && tv->Selected() == this) tv->SetSelected(nullptr);
  else SetState(TVIS_SELECTED, false);
}

void TTreeNode::SetFocused(bool value) { SetState(TVIS_FOCUSED, value); }
void TTreeNode::SetCut(bool value) { SetState(TVIS_CUT, value); }
void TTreeNode::SetBold(bool value) { SetState(TVIS_BOLD, value); }

// The tree has one drop target at a time. Passing false does nothing unless this node is that
// target, so a late call cannot clear the highlight of another node.
void TTreeNode::SetDropTarget(bool value) {
  TCustomTreeView* tv = TreeView();
  if (!tv) return;
  if (value) tv->SetDropTarget(this);
  else if (tv->DropTarget() == this) tv->SetDropTarget(nullptr);
}

void TTreeNode::MakeVisible() {
  HWND h = Handle();
  if (h && FItemId) {
    SendMessage(h, TVM_ENSUREVISIBLE, 0, LPARAM(FItemId));
    return;
  }
  // Without a window nothing can scroll, but marking every ancestor as expanded makes the node
  // reachable once the window is created.
  for (TTreeNode* n = FParent; n; n = n->FParent) n->FStates |= TVIS_EXPANDED;
}

TRect TTreeNode::DisplayRect(bool textOnly) const {
  TRect r;
  HWND h = Handle();
  if (!h || !FItemId) return r;
  // The message takes the item in the rectangle it fills.
  std::memcpy(static_cast<void*>(&r), &FItemId, sizeof FItemId);
  // The message fails for an item that is not shown, for instance under a collapsed parent. The
  // rectangle then still holds the item handle, so an empty one is returned instead.
  if (!SendMessage(h, TVM_GETITEMRECT, textOnly, LPARAM(&r))) return TRect();
  return r;
}

bool TTreeNode::EditText() {
  HWND h = Handle();
  return h && FItemId && SendMessage(h, TVM_EDITLABEL, 0, LPARAM(FItemId)) != 0;
}

void TTreeNode::EndEdit(bool cancel) {
  if (HWND h = Handle()) SendMessage(h, TVM_ENDEDITLABELNOW, cancel, 0);
}

// Closes the gap in the sibling list and adjusts the parent's child count. The tree's total is not
// touched; that belongs to AddNode and NodeGone, which lets MoveTo and sorting relink nodes
// freely.
void TTreeNode::Unlink() {
  if (!FParent && !FOwner) return;
  TTreeNode*& first = FParent ? FParent->FFirst : FOwner->FFirst;
  TTreeNode*& last = FParent ? FParent->FLast : FOwner->FLast;
  // A node without a previous sibling must be the first of its list. If it is not, it was unlinked
  // before, which happens when NodeGone runs twice, and the lists must not be changed again.
  if (first != this && !FPrev) return;  // not linked
  (FPrev ? FPrev->FNext : first) = FNext;
  (FNext ? FNext->FPrev : last) = FPrev;
  if (FParent) --FParent->FCount;
  FPrev = FNext = nullptr;
  FParent = nullptr;
}

// Puts the node behind "after", or first when that is null. The node must not be in a list at that
// moment, and "after" must be a child of the given parent, or a top-level node when the parent is
// null.
void TTreeNode::LinkAfter(TTreeNode* parent, TTreeNode* after) {
  FParent = parent;
  TTreeNode*& first = parent ? parent->FFirst : FOwner->FFirst;
  TTreeNode*& last = parent ? parent->FLast : FOwner->FLast;
  FPrev = after;
  // Must be read before the neighbours are changed, since the last link overwrites after->FNext.
  // Putting X after A in A, B sets X.next to B, then B.prev to X, then A.next to X.
  FNext = after ? after->FNext : first;
  (FNext ? FNext->FPrev : last) = this;
  (after ? after->FNext : first) = this;
  if (parent) ++parent->FCount;
}

// Moves the node with its whole subtree. The place is worked out first, the window items are
// removed without deleting the nodes, the lists are relinked, and the subtree is inserted again.
void TTreeNode::MoveTo(TTreeNode* destination, TNodeAttachMode mode) {
  // Moving a node below itself would cut the subtree off from the tree and make a ring of parents.
  if (destination == this || (destination && destination->HasAsParent(this)))
    throw ETreeViewError("Cannot move a node into itself or one of its children");
  if (destination && destination->FOwner != FOwner) throw ETreeViewError("Cannot move a node to another tree");
  TTreeNode *parent = nullptr, *after = nullptr;
  FOwner->Place(destination, mode, parent, after);
  // Happens when the node is already last for naAdd, or stands right before the destination for
  // naInsert. Going on would link the node behind itself.
  if (after == this) return;  // already there
  TCustomTreeView* tv = TreeView();
  HWND h = Handle();
  TTreeNode* caret = tv ? tv->Selected() : nullptr;
  // Deleting the items takes the caret away if it is anywhere in the subtree, so it is remembered
  // here and set again after the insertion.
  bool moveCaret = caret && (caret == this || caret->HasAsParent(this));
  if (h && FItemId) {
    // the window has no move: the subtree leaves it quietly and comes back at its new place
    for (TTreeNode* n = this; n; n = n->GetNext()) {
      // The items are about to vanish, and with them expansion, bold and the like. The states are
      // saved in FStates, from which ToWindow restores them.
      n->FStates = UINT(SendMessage(h, TVM_GETITEMSTATE, WPARAM(n->FItemId), LPARAM(kAllStates)));
      // GetNext runs on past the subtree, so the walk ends when the next node no longer lies below
      // this one.
      if (n->GetNext() && !n->GetNext()->HasAsParent(this)) break;
    }
    bool quiet = tv->FQuiet;
    // While FQuiet is set, CNNotify answers TVN_DELETEITEM by clearing FItemId and keeps the node.
    // Without it the deletion would destroy the subtree being moved. The old value is put back, so
    // nested quiet stretches work.
    tv->FQuiet = true;
    SendMessage(h, TVM_DELETEITEM, 0, LPARAM(FItemId));
    tv->FQuiet = quiet;
  }
  TTreeNode* oldParent = FParent;
  Unlink();
  LinkAfter(parent, after);
  if (h) {
    FOwner->ToWindow(this, true);
    if (oldParent && !oldParent->FFirst && oldParent->FItemId) {
      TVITEM it;
      it.mask = TVIF_STATE;
      it.stateMask = TVIS_EXPANDED;
      SetItem(h, oldParent->FItemId, it);
    }
    if (moveCaret) {
      bool quiet = tv->FQuiet;
      // To the user the selection has not changed, so setting the caret again must not raise
      // OnChanging or OnChange.
      tv->FQuiet = true;
      tv->SetSelected(caret);
      tv->FQuiet = quiet;
    }
  }
}

void TTreeNode::Delete() {
  // The test keeps a call made from within the deletion, such as from an OnDeletion handler, from
  // deleting the node twice.
  if (!FDeleting) delete this;
}

void TTreeNode::DeleteChildren() {
  while (FFirst) delete FFirst;
}

bool TTreeNode::AlphaSort(bool recurse) { return CustomSort(nullptr, 0, recurse); }

// Sorts the node lists first and then lets the window follow. Without a sort function the tree
// view's CompareNodes decides, and a node without a tree view falls back on the texts. It works
// level by level, not by recursion, and keeps equal nodes in their old order.
bool TTreeNode::CustomSort(TTVCompare sortProc, LPARAM data, bool recurse) {
  TCustomTreeView* tv = TreeView();
  auto less = [&](TTreeNode* a, TTreeNode* b) {
    int r = sortProc ? sortProc(LPARAM(a), LPARAM(b), data) : (tv ? tv->CompareNodes(a, b, data) : CompareTexts(a->FText, b->FText));
    return r < 0;
  };
  std::vector<TTreeNode*> level{this};
  while (!level.empty()) {
    std::vector<TTreeNode*> next;
    for (TTreeNode* p : level) {
      std::vector<TTreeNode*> kids;
      for (TTreeNode* c = p->FFirst; c; c = c->FNext) kids.push_back(c);
      std::stable_sort(kids.begin(), kids.end(), less);
      p->FFirst = p->FLast = nullptr;
      // LinkAfter adds one for every child it links, so the count has to start from zero.
      p->FCount = 0;
      for (TTreeNode* c : kids) c->LinkAfter(p, p->FLast);
      if (recurse) next.insert(next.end(), kids.begin(), kids.end());
    }
    level.swap(next);
  }
  HWND h = Handle();
  if (h && FItemId) {
    TVSORTCB cb;
    cb.hParent = FItemId;
    cb.lpfnCompare = BySortKey;
    SendMessage(h, TVM_SORTCHILDRENCB, recurse, LPARAM(&cb));
  }
  return true;
}

// ===========================================================================
// TTreeNodes

IMPLEMENT_CLASS(TTreeNodes, p) {}

TTreeNodes::TTreeNodes(TCustomTreeView* owner) : FOwner(owner) {}

TTreeNodes::~TTreeNodes() {
  while (FFirst) delete FFirst;
}

// Gives null while no window exists, so working on nodes never creates one. Callers take null as
// the sign to change the node lists alone.
HWND TTreeNodes::Handle() const { return FOwner && FOwner->HandleAllocated() ? FOwner->FHandle : nullptr; }

// Counts over all nodes in display order, children included, so the index matches AbsoluteIndex.
// The walk starts at the first node on each call, which makes an index loop over a large tree
// slow; GetNext is cheaper.
TTreeNode* TTreeNodes::Item(Integer index) const {
  TTreeNode* n = FFirst;
  for (Integer i = 0; n && i < index; ++i) n = n->GetNext();
  if (index < 0 || !n) throw ETreeViewError(Format("List index out of bounds (%d)", {index}));
  return n;
}

// Turns a window item into its node through lParam, where ToWindow stored the pointer. A null item
// or a failed query gives null.
TTreeNode* TTreeNodes::GetNode(HTREEITEM item) const {
  HWND h = Handle();
  if (!h || !item) return nullptr;
  TVITEM it;
  it.mask = TVIF_PARAM | TVIF_HANDLE;
  it.hItem = item;
  if (!SendMessage(h, TVM_GETITEM, 0, LPARAM(&it))) return nullptr;
  return reinterpret_cast<TTreeNode*>(it.lParam);
}

// Works out the parent and the previous sibling for a mode and changes nothing. A null parent
// means the top level, and a null "after" means first place. LinkAfter takes the two results as
// they are.
void TTreeNodes::Place(TTreeNode* relative, TNodeAttachMode mode, TTreeNode*& parent, TTreeNode*& after) const {
  switch (mode) {
    case naAdd:
      parent = relative ? relative->FParent : nullptr;
      after = parent ? parent->FLast : FLast;
      break;
    case naAddFirst:
      parent = relative ? relative->FParent : nullptr;
      after = nullptr;
      break;
    case naAddChild:
      parent = relative;
      after = parent ? parent->FLast : FLast;
      break;
    case naAddChildFirst:
      parent = relative;
      after = nullptr;
      break;
    case naInsert:
      parent = relative ? relative->FParent : nullptr;
      // Inserting before the relative node means linking behind its previous sibling; if it has
      // none, the new node becomes first. Without a relative node the new one goes to the end of
      // the top level.
      after = relative ? relative->FPrev : FLast;
      break;
  }
}

// Creates the node, links it, and then shows it. The order matters: ToWindow reads the parent and
// the previous sibling from the links.
TTreeNode* TTreeNodes::AddNode(TTreeNode* relative, const String& s, void* ptr, TNodeAttachMode mode) {
  TTreeNode *parent = nullptr, *after = nullptr;
  Place(relative, mode, parent, after);
  TTreeNode* node = FOwner ? FOwner->CreateNode() : new TTreeNode(this);
  // Set again here so that the node belongs to this list however CreateNode built it. LinkAfter
  // needs it for top-level nodes.
  node->FOwner = this;
  node->FText = s;
  node->FData = ptr;
  node->LinkAfter(parent, after);
  ++FCount;
  if (Handle()) ToWindow(node, false);
  // Only the list the node joined is sorted again. This happens on every addition, so filling a
  // large sorted tree costs far more than filling it first and setting SortType afterwards.
  if (FOwner && (FOwner->FSortType == stText || FOwner->FSortType == stBoth)) {
    if (parent) parent->AlphaSort(false);
    else FOwner->AlphaSort(false);
  }
  return node;
}

// Inserts the node and, if asked, everything below it. The parent and the previous sibling must
// already have items, since their handles give the place; the recursion ensures this by going
// parent first and siblings in order.
void TTreeNodes::ToWindow(TTreeNode* node, bool subtree) {
  HWND h = Handle();
  if (!h) return;
  TVINSERTSTRUCT is;
  is.hParent = node->FParent ? node->FParent->FItemId : TVI_ROOT;
  is.hInsertAfter = node->FPrev ? node->FPrev->FItemId : TVI_FIRST;
  TVITEM& it = is.item;
  it.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE;
  it.pszText = node->FText.data();
  it.iImage = kImageCallback;
  it.iSelectedImage = kImageCallback;
  it.lParam = LPARAM(node);
  // The caret and drop highlight bits are left out of the insertion. Selection and highlight
  // follow in a separate step below; focus is not restored from FStates.
  it.state = node->FStates & ~(kCaretStates | TVIS_DROPHILITED);
  it.stateMask = kAllStates;
  // The child flag is sent only when it was set by hand. Otherwise the window is left to judge by
  // the items inserted under this one.
  if (node->FHasChildren >= 0) {
    it.mask |= TVIF_CHILDREN;
    it.cChildren = node->FHasChildren;
  }
  node->FItemId = reinterpret_cast<HTREEITEM>(SendMessage(h, TVM_INSERTITEM, 0, LPARAM(&is)));
  if (node->FItemId && (node->FStates & (TVIS_SELECTED | TVIS_DROPHILITED))) {
    TVITEM st;
    st.mask = TVIF_STATE;
    st.state = node->FStates & (TVIS_SELECTED | TVIS_DROPHILITED);
    st.stateMask = TVIS_SELECTED | TVIS_DROPHILITED;
    SetItem(h, node->FItemId, st);
  }
  if (subtree)
    for (TTreeNode* c = node->FFirst; c; c = c->FNext) ToWindow(c, true);
}

// Saves the window's states in the nodes and forgets the item handles. DestroyWnd must call it
// while the handle is still valid, or expansion and the other states would be lost on re-creation.
void TTreeNodes::WindowGone() {
  HWND h = Handle();
  for (TTreeNode* n = FFirst; n; n = n->GetNext()) {
    if (h && n->FItemId) n->FStates = UINT(SendMessage(h, TVM_GETITEMSTATE, WPARAM(n->FItemId), LPARAM(kAllStates)));
    n->FItemId = nullptr;
  }
}

// Removes a node from everything that refers to it: the event, the total, the view's remembered
// nodes and the lists. It may run twice for one node, from CNNotify and from BeforeDestruction.
void TTreeNodes::NodeGone(TTreeNode* node) {
  if (!node->FDeletionTold) {
    node->FDeletionTold = true;
    // OnDeletion comes before the unlinking, so a handler still sees the node's parent and
    // siblings. While the control itself is being destroyed no event is raised, but the count
    // still goes down.
    if (FOwner && !FOwner->ComponentState().Contains(csDestroying)) FOwner->Delete(node);
    --FCount;
  }
  if (FOwner) {
    // The view keeps bare pointers to these nodes. Without this, Selected() or CreateWnd could
    // later use a deleted node.
    if (FOwner->FDragNode == node) FOwner->FDragNode = nullptr;
    if (FOwner->FSavedSelected == node) FOwner->FSavedSelected = nullptr;
    if (FOwner->FSavedTop == node) FOwner->FSavedTop = nullptr;
  }
  node->Unlink();
}

void TTreeNodes::Delete(TTreeNode* node) {
  if (node) node->Delete();
}

void TTreeNodes::Clear() {
  if (!FFirst) return;
  BeginUpdate();
  // With a window, this one message removes all items, and CNNotify deletes the nodes as the
  // notifications arrive. The loop after it does the work when there is no window.
  if (HWND h = Handle()) SendMessage(h, TVM_DELETEITEM, 0, LPARAM(TVI_ROOT));
  while (FFirst) delete FFirst;
  EndUpdate();
}

// Calls may be nested: drawing is switched off by the first BeginUpdate and on again by the
// matching last EndUpdate.
void TTreeNodes::BeginUpdate() {
  if (FUpdateCount++ == 0)
    if (HWND h = Handle()) SendMessage(h, WM_SETREDRAW, FALSE, 0);
}

void TTreeNodes::EndUpdate() {
  // A surplus call is ignored, so the count cannot go below zero and spoil later pairs.
  if (FUpdateCount == 0) return;
  if (--FUpdateCount == 0)
    if (HWND h = Handle()) {
      SendMessage(h, WM_SETREDRAW, TRUE, 0);
      // Changes made while drawing was off have not been painted, so the whole window is marked
      // for repainting.
      InvalidateRect(h, nullptr, TRUE);
    }
}

namespace {
// Copies a node, its following siblings and everything below them. The data pointer is copied as a
// pointer, so both trees refer to the same data.
void CopyTree(TTreeNodes* into, TTreeNode* parent, TTreeNode* from) {
  for (; from; from = from->getNextSibling()) {
    TTreeNode* n = into->AddChildObject(parent, from->Text(), from->Data());
    n->Assign(from);
    CopyTree(into, n, from->GetFirstChild());
  }
}
}  // namespace

void TTreeNodes::Assign(TPersistent* source) {
  auto* src = dynamic_cast<TTreeNodes*>(source);
  if (!src) return TPersistent::Assign(source);
  // Clearing first would destroy the very nodes that are to be copied.
  if (src == this) return;
  BeginUpdate();
  Clear();
  CopyTree(this, nullptr, src->GetFirstNode());
  EndUpdate();
}

// Form descriptions keep the nodes as "Data": a 32-bit count of top-level nodes,
// then each node as a 32-bit size and that many bytes (image, selected image,
// state image, overlay, data, child count as 32-bit integers, the text as a
// length byte and up to 255 characters), its children after it.
void TTreeNodes::DefineProperties(TFiler* filer) {
  TPersistent::DefineProperties(filer);
  filer->DefineBinaryProperty(
      "Data", [this](TStream* s) { ReadData(s); }, [this](TStream* s) { WriteData(s); }, FCount > 0);
}

namespace {
void WriteNode(TStream* s, TTreeNode* n) {
  // The fifth number is the place for the data pointer. It is written as 0, because a pointer
  // means nothing in another run.
  std::int32_t ints[6] = {n->ImageIndex(), n->SelectedIndex(), n->StateIndex(), n->OverlayIndex(), 0, n->Count()};
  // The length goes into a single byte, so longer text is cut to 255 bytes.
  String text = n->Text().substr(0, 255);
  // The size covers the six numbers, the length byte and the text, but not the size field itself
  // nor the children. The text "abc" gives 24 + 1 + 3 = 28.
  std::int32_t size = std::int32_t(sizeof ints + 1 + text.size());
  s->WriteBuffer(&size, 4);
  s->WriteBuffer(ints, sizeof ints);
  Byte len = Byte(text.size());
  s->WriteBuffer(&len, 1);
  if (len) s->WriteBuffer(text.data(), len);
  for (TTreeNode* c = n->GetFirstChild(); c; c = c->getNextSibling()) WriteNode(s, c);
}

// Deeper nesting than any real tree only comes from damaged data, and would exhaust the stack.
constexpr int MaxNodeDepth = 1000;

// Reads one node and then its children by recursion, in the order WriteNode writes them. Sizes and
// counts come from the stream and are checked before use.
void ReadNode(TStream* s, TTreeNodes* nodes, TTreeNode* parent, int depth) {
  if (depth > MaxNodeDepth) throw EReadError("Invalid tree node data");
  std::int32_t size = 0;
  s->ReadBuffer(&size, 4);
  std::int32_t ints[6] = {};
  // Allows 25 bytes, for an empty text, up to 280, for 255 characters. A text length that does not
  // fit into the stated size is refused further down.
  if (size < std::int32_t(sizeof ints + 1) || size > std::int32_t(sizeof ints + 256))
    throw EReadError("Invalid tree node data");
  s->ReadBuffer(ints, sizeof ints);
  Byte len = 0;
  s->ReadBuffer(&len, 1);
  if (std::int32_t(sizeof ints + 1 + len) > size) throw EReadError("Invalid tree node data");
  String text(len, '\0');
  if (len) s->ReadBuffer(text.data(), len);
  // bytes the layout holds beyond the text are skipped
  for (std::int32_t rest = size - std::int32_t(sizeof ints + 1 + len); rest > 0; --rest) {
    Byte b;
    s->ReadBuffer(&b, 1);
  }
  TTreeNode* n = nodes->AddChild(parent, text);
  n->SetImageIndex(ints[0]);
  n->SetSelectedIndex(ints[1]);
  n->SetStateIndex(ints[2]);
  n->SetOverlayIndex(ints[3]);
  if (ints[5] < 0) throw EReadError("Invalid tree node data");
  for (std::int32_t i = 0; i < ints[5]; ++i) ReadNode(s, nodes, n, depth + 1);
}
}  // namespace

// Replaces the current nodes with those in the stream. A read error is passed on, but EndUpdate
// runs first, since the window would otherwise stay without drawing.
void TTreeNodes::ReadData(TStream* stream) {
  BeginUpdate();
  try {
    Clear();
    std::int32_t count = 0;
    stream->ReadBuffer(&count, 4);
    if (count < 0) throw EReadError("Invalid tree node data");
    for (std::int32_t i = 0; i < count; ++i) ReadNode(stream, this, nullptr, 0);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TTreeNodes::WriteData(TStream* stream) {
  // FCount includes the nodes at all levels, while the format wants the top level alone, so these
  // are counted here.
  std::int32_t count = 0;
  for (TTreeNode* n = FFirst; n; n = n->getNextSibling()) ++count;
  stream->WriteBuffer(&count, 4);
  for (TTreeNode* n = FFirst; n; n = n->getNextSibling()) WriteNode(stream, n);
}

// ===========================================================================
// TCustomTreeView

IMPLEMENT_CLASS(TCustomTreeView, p) {}

// For an inherited event, &TTreeView::name has the type of a member of the base class that
// declares it. The cast turns it into a member of TTreeView, the class the other properties here
// are given with.
#define TV_EVENT(name) p.Prop(#name, static_cast<decltype(TTreeView::name) TTreeView::*>(&TTreeView::name))
IMPLEMENT_CLASS(TTreeView, p) {
  p.Prop("AutoExpand", &TTreeView::AutoExpand, &TTreeView::SetAutoExpand).Default(false);
  p.Prop("BorderStyle", &TTreeView::BorderStyle, &TTreeView::SetBorderStyle).Default(bsSingle);
  p.Prop("ChangeDelay", &TTreeView::ChangeDelay, &TTreeView::SetChangeDelay).Default(0);
  p.Prop("HideSelection", &TTreeView::HideSelection, &TTreeView::SetHideSelection).Default(true);
  p.Prop("HotTrack", &TTreeView::HotTrack, &TTreeView::SetHotTrack).Default(false);
  p.Prop("Images", &TTreeView::Images, &TTreeView::SetImages);
  p.Prop("Indent", &TTreeView::Indent, &TTreeView::SetIndent).Default(19);
  p.Prop("ReadOnly", &TTreeView::ReadOnly, &TTreeView::SetReadOnly).Default(false);
  p.Prop("RightClickSelect", &TTreeView::RightClickSelect, &TTreeView::SetRightClickSelect).Default(false);
  p.Prop("RowSelect", &TTreeView::RowSelect, &TTreeView::SetRowSelect).Default(false);
  p.Prop("ShowButtons", &TTreeView::ShowButtons, &TTreeView::SetShowButtons).Default(true);
  p.Prop("ShowLines", &TTreeView::ShowLines, &TTreeView::SetShowLines).Default(true);
  p.Prop("ShowRoot", &TTreeView::ShowRoot, &TTreeView::SetShowRoot).Default(true);
  p.Prop("SortType", &TTreeView::SortType, &TTreeView::SetSortType).Default(stNone);
  p.Prop("StateImages", &TTreeView::StateImages, &TTreeView::SetStateImages);
  p.Prop("TabStop", &TTreeView::TabStop, &TTreeView::SetTabStop).Default(true);
  p.Prop("ToolTips", &TTreeView::ToolTips, &TTreeView::SetToolTips).Default(true);
  p.Prop("Items", &TTreeView::Items, &TTreeView::SetItems);
  TV_EVENT(OnChange);
  TV_EVENT(OnChanging);
  TV_EVENT(OnCollapsed);
  TV_EVENT(OnCollapsing);
  TV_EVENT(OnCompare);
  TV_EVENT(OnCustomDraw);
  TV_EVENT(OnCustomDrawItem);
  TV_EVENT(OnAdvancedCustomDraw);
  TV_EVENT(OnAdvancedCustomDrawItem);
  TV_EVENT(OnDeletion);
  TV_EVENT(OnEdited);
  TV_EVENT(OnEditing);
  TV_EVENT(OnExpanded);
  TV_EVENT(OnExpanding);
  TV_EVENT(OnGetImageIndex);
  TV_EVENT(OnGetSelectedIndex);
  TV_EVENT(OnMouseDown);
  TV_EVENT(OnMouseMove);
  TV_EVENT(OnMouseUp);
  TV_EVENT(OnDragDrop);
  TV_EVENT(OnDragOver);
  TV_EVENT(OnStartDrag);
  TV_EVENT(OnEndDrag);
}
#undef TV_EVENT

TCustomTreeView::TCustomTreeView(TComponent* owner) : TWinControl(owner) {
  FControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks};
  SetBounds(FLeft, FTop, 121, 97);
  FTabStop = true;
  FParentColor = false;
  FColor = clWindow;
  FTreeNodes = new TTreeNodes(this);
  auto* canvas = new TControlCanvas;
  canvas->SetControl(this);
  FCanvas = canvas;
  FImageChangeLink = new TChangeLink;
  // Both links lead to the same handler, which tells the two lists apart by the sender.
  FImageChangeLink->OnChange = TNotifyEvent(this, &TCustomTreeView::ImageListChange);
  FStateChangeLink = new TChangeLink;
  FStateChangeLink->OnChange = TNotifyEvent(this, &TCustomTreeView::ImageListChange);
}

// The nodes go before the destructors run, while the object is still whole and the list can call
// its methods. The base call comes first; once csDestroying is set, NodeGone raises no OnDeletion.
void TCustomTreeView::BeforeDestruction() {
  TWinControl::BeforeDestruction();
  FTreeNodes->Clear();
}

// In manual mode the window is told not to look for drags, so it sends no TVN_BEGINDRAG.
// CreateParams applies the same rule to a new window.
void TCustomTreeView::SetDragMode(TDragMode value) {
  TWinControl::SetDragMode(value);
  SetWindowStyleBit(TVS_DISABLEDRAGDROP, value == dmManual);
}

TCustomTreeView::~TCustomTreeView() {
  // Finds nothing left after BeforeDestruction, and returns at once in that case.
  FTreeNodes->Clear();
  // The lists hold pointers to the links, so they must let go of them before the links are
  // deleted.
  if (FImages) FImages->UnRegisterChanges(FImageChangeLink);
  if (FStateImages) FStateImages->UnRegisterChanges(FStateChangeLink);
  delete FImageChangeLink;
  delete FStateChangeLink;
  delete FTreeNodes;
  FTreeNodes = nullptr;
  delete FCanvas;
}

// Turns the properties into window styles. Some work the other way round: read-only leaves out
// TVS_EDITLABELS, hiding the selection leaves out TVS_SHOWSELALWAYS, and switching tooltips on
// leaves out TVS_NOTOOLTIPS. The property setters must keep the same sense.
void TCustomTreeView::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  RegisterTreeViewClass();
  CreateSubClass(p, WC_TREEVIEW);
  if (FShowLines) p.Style |= TVS_HASLINES;
  if (FShowButtons) p.Style |= TVS_HASBUTTONS;
  if (FShowRoot) p.Style |= TVS_LINESATROOT;
  if (!FReadOnly) p.Style |= TVS_EDITLABELS;
  if (!FHideSelection) p.Style |= TVS_SHOWSELALWAYS;
  if (FRowSelect) p.Style |= TVS_FULLROWSELECT;
  if (FHotTrack) p.Style |= TVS_TRACKSELECT;
  if (!FToolTips) p.Style |= TVS_NOTOOLTIPS;
  if (FAutoExpand) p.Style |= TVS_SINGLEEXPAND;
  if (DragMode() == dmManual) p.Style |= TVS_DISABLEDRAGDROP;
  if (FBorderStyle == bsSingle) {
    if (Ctl3D()) p.ExStyle |= WS_EX_CLIENTEDGE;
    else p.Style |= WS_BORDER;
  }
  // Without these class styles a change of size does not repaint the whole window, which avoids
  // flicker.
  p.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

// Fills the new window from the node lists, then restores the selection and the scroll position
// that DestroyWnd saved or that were set while no window existed.
void TCustomTreeView::CreateWnd() {
  TWinControl::CreateWnd();
  SendMessage(FHandle, TVM_SETINDENT, WPARAM(FIndent), 0);
  UpdateImageList(false);
  UpdateImageList(true);
  if (!FTreeNodes->FFirst) return;
  bool quiet = FQuiet;
  // Restoring the selection is not a change by the user, so the notifications it causes must raise
  // no events.
  FQuiet = true;
  for (TTreeNode* n = FTreeNodes->FFirst; n; n = n->FNext) FTreeNodes->ToWindow(n, true);
  if (FSavedSelected) SendMessage(FHandle, TVM_SELECTITEM, TVGN_CARET, LPARAM(FSavedSelected->FItemId));
  if (FSavedTop) SendMessage(FHandle, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, LPARAM(FSavedTop->FItemId));
  FQuiet = quiet;
  // From here on the window answers for both, so the saved pointers are dropped.
  FSavedSelected = FSavedTop = nullptr;
}

// Saves what only the window knows before it goes. The nodes outlive the window, and CreateWnd
// builds a new one from them.
void TCustomTreeView::DestroyWnd() {
  if (FHandle) {
    // FALSE means the edit is kept, not cancelled. It must end here, while CNNotify still handles
    // notifications, so that the typed text reaches the node.
    SendMessage(FHandle, TVM_ENDEDITLABELNOW, FALSE, 0);
    KillTimer(FHandle, kChangeTimer);
    FSavedSelected = Selected();
    FSavedTop = TopItem();
    FIndent = Indent();
    FTreeNodes->WindowGone();
  }
  // Makes CNNotify keep the nodes when the dying window reports its items as deleted, and ignore
  // its other notifications. It is reset on an error too, or later deletions would leave nodes
  // behind.
  FWindowGoing = true;
  try {
    TWinControl::DestroyWnd();
  } catch (...) {
    FWindowGoing = false;
    throw;
  }
  FWindowGoing = false;
}

// An image list that is being destroyed must not stay in use. SetImages and SetStateImages ask for
// this call through FreeNotification.
void TCustomTreeView::Notification(TComponent* c, TOperation op) {
  TWinControl::Notification(c, op);
  if (op != opRemove) return;
  if (c == FImages) SetImages(nullptr);
  if (c == FStateImages) SetStateImages(nullptr);
}

TTreeNode* TCustomTreeView::CreateNode() { return new TTreeNode(FTreeNodes); }

// Without a window the remembered node counts as selected, so code can set and read the selection
// before the window exists.
TTreeNode* TCustomTreeView::Selected() {
  if (!HandleAllocated()) return FSavedSelected;
  return FTreeNodes->GetNode(reinterpret_cast<HTREEITEM>(SendMessage(FHandle, TVM_GETNEXTITEM, TVGN_CARET, 0)));
}

void TCustomTreeView::SetSelected(TTreeNode* value) {
  if (!HandleAllocated()) {
    FSavedSelected = value;
    return;
  }
  SendMessage(FHandle, TVM_SELECTITEM, TVGN_CARET, LPARAM(value ? value->FItemId : nullptr));
}

TTreeNode* TCustomTreeView::DropTarget() {
  if (!HandleAllocated()) return nullptr;
  return FTreeNodes->GetNode(reinterpret_cast<HTREEITEM>(SendMessage(FHandle, TVM_GETNEXTITEM, TVGN_DROPHILITE, 0)));
}

void TCustomTreeView::SetDropTarget(TTreeNode* value) {
  if (HandleAllocated()) SendMessage(FHandle, TVM_SELECTITEM, TVGN_DROPHILITE, LPARAM(value ? value->FItemId : nullptr));
}

TTreeNode* TCustomTreeView::TopItem() {
  if (!HandleAllocated()) return FSavedTop;
  return FTreeNodes->GetNode(reinterpret_cast<HTREEITEM>(SendMessage(FHandle, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0)));
}

void TCustomTreeView::SetTopItem(TTreeNode* value) {
  if (!HandleAllocated()) {
    FSavedTop = value;
    return;
  }
  // The window cannot scroll to nothing, so null is ignored here. Without a window, null clears
  // the remembered node.
  if (value) SendMessage(FHandle, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, LPARAM(value->FItemId));
}

TTreeNode* TCustomTreeView::GetNodeAt(Integer x, Integer y) {
  if (!HandleAllocated()) return nullptr;
  TVHITTESTINFO hi;
  hi.pt = {x, y};
  return FTreeNodes->GetNode(reinterpret_cast<HTREEITEM>(SendMessage(FHandle, TVM_HITTEST, 0, LPARAM(&hi))));
}

// One point can give several results, because TVHT_ONITEM covers the icon, the label and the state
// icon together. A hit on the label gives both htOnItem and htOnLabel.
THitTests TCustomTreeView::GetHitTestInfoAt(Integer x, Integer y) {
  THitTests r;
  if (!HandleAllocated()) return r;
  TVHITTESTINFO hi;
  hi.pt = {x, y};
  SendMessage(FHandle, TVM_HITTEST, 0, LPARAM(&hi));
  UINT f = hi.flags;
  if (f & TVHT_ABOVE) r << htAbove;
  if (f & TVHT_BELOW) r << htBelow;
  if (f & TVHT_NOWHERE) r << htNowhere;
  if (f & TVHT_ONITEM) r << htOnItem;
  if (f & TVHT_ONITEMBUTTON) r << htOnButton;
  if (f & TVHT_ONITEMICON) r << htOnIcon;
  if (f & TVHT_ONITEMINDENT) r << htOnIndent;
  if (f & TVHT_ONITEMLABEL) r << htOnLabel;
  if (f & TVHT_ONITEMRIGHT) r << htOnRight;
  if (f & TVHT_ONITEMSTATEICON) r << htOnStateIcon;
  if (f & TVHT_TOLEFT) r << htToLeft;
  if (f & TVHT_TORIGHT) r << htToRight;
  return r;
}

bool TCustomTreeView::IsEditing() { return HandleAllocated() && SendMessage(FHandle, TVM_GETEDITCONTROL, 0, 0) != 0; }

bool TCustomTreeView::AlphaSort(bool recurse) { return CustomSort(nullptr, 0, recurse); }

// Sorts the top level here and leaves the deeper levels to each node's own CustomSort, which also
// updates the window. The final message is therefore sent without recursion.
bool TCustomTreeView::CustomSort(TTVCompare sortProc, LPARAM data, bool recurse) {
  auto less = [&](TTreeNode* a, TTreeNode* b) {
    return (sortProc ? sortProc(LPARAM(a), LPARAM(b), data) : CompareNodes(a, b, data)) < 0;
  };
  std::vector<TTreeNode*> top;
  for (TTreeNode* n = FTreeNodes->FFirst; n; n = n->FNext) top.push_back(n);
  std::stable_sort(top.begin(), top.end(), less);
  FTreeNodes->FFirst = FTreeNodes->FLast = nullptr;
  for (TTreeNode* n : top) n->LinkAfter(nullptr, FTreeNodes->FLast);
  if (recurse)
    for (TTreeNode* n : top) n->CustomSort(sortProc, data, true);
  if (HandleAllocated()) {
    TVSORTCB cb;
    cb.hParent = TVI_ROOT;
    cb.lpfnCompare = BySortKey;
    SendMessage(FHandle, TVM_SORTCHILDRENCB, FALSE, LPARAM(&cb));
  }
  return true;
}

// An OnCompare handler replaces the text comparison altogether. If it leaves the result untouched,
// the 0 stands and the nodes count as equal.
Integer TCustomTreeView::CompareNodes(TTreeNode* a, TTreeNode* b, LPARAM data) {
  if (OnCompare) {
    Integer r = 0;
    OnCompare(this, a, b, Integer(data), r);
    return r;
  }
  return CompareTexts(a->Text(), b->Text());
}

void TCustomTreeView::FullExpand() {
  for (TTreeNode* n = FTreeNodes->FFirst; n; n = n->FNext) n->Expand(true);
}

void TCustomTreeView::FullCollapse() {
  for (TTreeNode* n = FTreeNodes->FFirst; n; n = n->FNext) n->Collapse(true);
}

void TCustomTreeView::SetImages(TCustomImageList* value) {
  if (FImages == value) return;
  if (FImages) FImages->UnRegisterChanges(FImageChangeLink);
  FImages = value;
  if (value) {
    value->RegisterChanges(FImageChangeLink);
    // Asks to be told when the list is destroyed; Notification then sets the property to null.
    value->FreeNotification(this);
  }
  UpdateImageList(false);
}

void TCustomTreeView::SetStateImages(TCustomImageList* value) {
  if (FStateImages == value) return;
  if (FStateImages) FStateImages->UnRegisterChanges(FStateChangeLink);
  FStateImages = value;
  if (value) {
    value->RegisterChanges(FStateChangeLink);
    value->FreeNotification(this);
  }
  UpdateImageList(true);
}

void TCustomTreeView::UpdateImageList(bool state) {
  if (!HandleAllocated()) return;
  TCustomImageList* list = state ? FStateImages : FImages;
  SendMessage(FHandle, TVM_SETIMAGELIST, state ? TVSIL_STATE : TVSIL_NORMAL, LPARAM(list ? list->Handle() : nullptr));
}

void TCustomTreeView::ImageListChange(TObject* sender) {
  if (sender == FImages) UpdateImageList(false);
  if (sender == FStateImages) UpdateImageList(true);
}

// The window reads its style as it goes: a changed bit needs no new window.
void TCustomTreeView::SetStyleBit(bool& field, bool value, DWORD bit, bool bitOn) {
  if (field == value) return;
  field = value;
  if (!HandleAllocated()) return;
  SetWindowStyleBit(bit, bitOn);
  SendMessage(FHandle, TVM_SETINDENT, SendMessage(FHandle, TVM_GETINDENT, 0, 0), 0);  // lays the rows out again
}

void TCustomTreeView::SetShowLines(bool v) { SetStyleBit(FShowLines, v, TVS_HASLINES, v); }
void TCustomTreeView::SetShowButtons(bool v) { SetStyleBit(FShowButtons, v, TVS_HASBUTTONS, v); }
void TCustomTreeView::SetShowRoot(bool v) { SetStyleBit(FShowRoot, v, TVS_LINESATROOT, v); }
void TCustomTreeView::SetReadOnly(bool v) { SetStyleBit(FReadOnly, v, TVS_EDITLABELS, !v); }
void TCustomTreeView::SetHideSelection(bool v) { SetStyleBit(FHideSelection, v, TVS_SHOWSELALWAYS, !v); }
void TCustomTreeView::SetRowSelect(bool v) { SetStyleBit(FRowSelect, v, TVS_FULLROWSELECT, v); }
void TCustomTreeView::SetHotTrack(bool v) { SetStyleBit(FHotTrack, v, TVS_TRACKSELECT, v); }
void TCustomTreeView::SetToolTips(bool v) { SetStyleBit(FToolTips, v, TVS_NOTOOLTIPS, !v); }
void TCustomTreeView::SetAutoExpand(bool v) { SetStyleBit(FAutoExpand, v, TVS_SINGLEEXPAND, v); }

void TCustomTreeView::SetBorderStyle(TBorderStyle v) {
  if (FBorderStyle == v) return;
  FBorderStyle = v;
  // The border is chosen in CreateParams, so a new window is needed. Nodes, selection and scroll
  // position survive through DestroyWnd and CreateWnd.
  RecreateWnd();
}

void TCustomTreeView::SetSortType(TSortType v) {
  if (FSortType == v) return;
  FSortType = v;
  // stData sorts only if OnCompare is set, while stText and stBoth sort in any case. stNone leaves
  // the nodes in their present order.
  if (((v == stData || v == stBoth) && OnCompare) || v == stText || v == stBoth) AlphaSort();
}

Integer TCustomTreeView::Indent() {
  return HandleAllocated() ? Integer(SendMessage(FHandle, TVM_GETINDENT, 0, 0)) : FIndent;
}

void TCustomTreeView::SetIndent(Integer v) {
  FIndent = v;
  if (HandleAllocated()) SendMessage(FHandle, TVM_SETINDENT, WPARAM(v), 0);
}

// ---- events ----

bool TCustomTreeView::CanChange(TTreeNode* node) {
  bool allow = true;
  if (OnChanging) OnChanging(this, node, allow);
  return allow;
}

void TCustomTreeView::Change(TTreeNode* node) {
  if (OnChange) OnChange(this, node);
}

bool TCustomTreeView::CanExpand(TTreeNode* node) {
  bool allow = true;
  if (OnExpanding) OnExpanding(this, node, allow);
  return allow;
}

void TCustomTreeView::Expand(TTreeNode* node) {
  if (OnExpanded) OnExpanded(this, node);
}

bool TCustomTreeView::CanCollapse(TTreeNode* node) {
  bool allow = true;
  if (OnCollapsing) OnCollapsing(this, node, allow);
  return allow;
}

void TCustomTreeView::Collapse(TTreeNode* node) {
  if (OnCollapsed) OnCollapsed(this, node);
}

bool TCustomTreeView::CanEdit(TTreeNode* node) {
  bool allow = true;
  if (OnEditing) OnEditing(this, node, allow);
  return allow;
}

void TCustomTreeView::Edit(const TVITEM& item) {
  // The window sends no text when the edit was cancelled, and the node then keeps its old text.
  if (!item.pszText) return;
  String s = item.pszText;
  TTreeNode* node = reinterpret_cast<TTreeNode*>(item.lParam);
  // The handler runs before the text is stored; whatever s holds afterwards goes into the node.
  // CNNotify leaves the result at 0, so the window does not take the text by itself, and SetText
  // sends it.
  if (OnEdited) OnEdited(this, node, s);
  if (node) node->SetText(s);
}

void TCustomTreeView::Delete(TTreeNode* node) {
  if (OnDeletion) OnDeletion(this, node);
}

void TCustomTreeView::GetImageIndex(TTreeNode* node) {
  if (OnGetImageIndex) OnGetImageIndex(this, node);
}

void TCustomTreeView::GetSelectedIndex(TTreeNode* node) {
  if (OnGetSelectedIndex) OnGetSelectedIndex(this, node);
}

// The plain events exist only for the stage before painting, the advanced ones for every stage.
// CNNotify uses this to ask the window just for the stages somebody listens to.
bool TCustomTreeView::IsCustomDrawn(TCustomDrawTarget target, TCustomDrawStage stage) {
  if (target == dtControl) return (stage == cdPrePaint && OnCustomDraw) || OnAdvancedCustomDraw;
  return (stage == cdPrePaint && OnCustomDrawItem) || OnAdvancedCustomDrawItem;
}

bool TCustomTreeView::CustomDraw(const TRect& rect, TCustomDrawStage stage) {
  bool draw = true;
  if (stage == cdPrePaint && OnCustomDraw) OnCustomDraw(this, rect, draw);
  // Receives the answer of the plain event and can overrule it, so the advanced handler has the
  // last word.
  if (OnAdvancedCustomDraw) OnAdvancedCustomDraw(this, rect, stage, draw);
  return draw;
}

bool TCustomTreeView::CustomDrawItem(TTreeNode* node, TCustomDrawState state, TCustomDrawStage stage,
                                     bool& paintImages) {
  bool draw = true;
  if (stage == cdPrePaint && OnCustomDrawItem) OnCustomDrawItem(this, node, state, draw);
  if (OnAdvancedCustomDrawItem) OnAdvancedCustomDrawItem(this, node, state, stage, paintImages, draw);
  return draw;
}

// Setting a timer with the same number restarts it. Moving quickly through several nodes thus
// raises one OnChange, after the selection has rested for ChangeDelay milliseconds.
void TCustomTreeView::StartChangeTimer(TTreeNode* node) {
  FChangePending = node;
  SetTimer(FHandle, kChangeTimer, UINT(FChangeDelay), nullptr);
}

namespace {
// Bit i of the window's state becomes member i of the set, so the enumeration must follow the
// order of the bits. 0x11 has bits 0 and 4 and gives members 0 and 4, selected and focused.
TCustomDrawState DrawState(UINT bits) {
  TCustomDrawState s;
  for (int i = 0; i <= int(cdsIndeterminate); ++i)
    if (bits & (1u << i)) s << TCustomDrawStateItem(i);
  return s;
}

// A snapshot of the canvas settings that can affect an item. CNNotify takes one before and one
// after the draw handlers and passes colours and font to the window only if they differ.
struct CanvasLook {
  TColor font, brush;
  TFontStyles style;
  Integer height;
  String name;
  explicit CanvasLook(TCanvas* c)
      : font(c->Font()->Color()), brush(c->Brush()->Color()), style(c->Font()->Style()), height(c->Font()->Height()),
        name(c->Font()->Name()) {}
  bool operator==(const CanvasLook& o) const {
    return font == o.font && brush == o.brush && style == o.style && height == o.height && name == o.name;
  }
};
}  // namespace

// Turns the window's notifications into node changes and events. For the "may I" notifications a
// result other than 0 forbids the action, which is why the Can... answers are negated.
void TCustomTreeView::CNNotify(TMessage& m) {
  auto* hdr = reinterpret_cast<NMHDR*>(m.LParam);
  m.Result = 0;
  auto nodeOf = [](const TVITEM& it) { return reinterpret_cast<TTreeNode*>(it.lParam); };
  // A window or a tree on its way out tells no one but the nodes.
  if ((FWindowGoing || ComponentState().Contains(csDestroying)) && hdr->code != TVN_DELETEITEM) return;
  switch (hdr->code) {
    case TVN_DELETEITEM: {
      TTreeNode* node = nodeOf(reinterpret_cast<NMTREEVIEW*>(hdr)->itemOld);
      if (!node) return;
      // The item no longer exists whatever follows, so the handle is cleared first. Otherwise the
      // node would go on sending messages for a dead item.
      node->FItemId = nullptr;
      if (FWindowGoing || FQuiet) return;  // the node stays: the window is re-created or it moves
      FTreeNodes->NodeGone(node);
      // If FDeleting is set, BeforeDestruction is running further up the stack and the node is
      // already being deleted. If not, the window dropped the item, for example with its parent or
      // in Clear, and the node is deleted here.
      if (!node->FDeleting) {
        node->FDeleting = true;
        delete node;
      }
      return;
    }
    case TVN_SELCHANGING:
      if (!FQuiet) m.Result = !CanChange(nodeOf(reinterpret_cast<NMTREEVIEW*>(hdr)->itemNew));
      return;
    case TVN_SELCHANGED: {
      if (FQuiet) return;
      TTreeNode* node = nodeOf(reinterpret_cast<NMTREEVIEW*>(hdr)->itemNew);
      // With a delay the timer raises the event later; 0 or less raises it at once.
      if (FChangeDelay > 0) StartChangeTimer(node);
      else Change(node);
      return;
    }
    case TVN_ITEMEXPANDING: {
      if (FQuiet) return;
      auto* nm = reinterpret_cast<NMTREEVIEW*>(hdr);
      TTreeNode* node = nodeOf(nm->itemNew);
      m.Result = nm->action == TVE_EXPAND ? !CanExpand(node) : !CanCollapse(node);
      return;
    }
    case TVN_ITEMEXPANDED: {
      if (FQuiet) return;
      auto* nm = reinterpret_cast<NMTREEVIEW*>(hdr);
      TTreeNode* node = nodeOf(nm->itemNew);
      if (nm->action == TVE_EXPAND) Expand(node);
      else Collapse(node);
      return;
    }
    case TVN_BEGINLABELEDIT:
      m.Result = !CanEdit(nodeOf(reinterpret_cast<NMTVDISPINFO*>(hdr)->item));
      return;
    case TVN_ENDLABELEDIT: Edit(reinterpret_cast<NMTVDISPINFO*>(hdr)->item); return;
    case TVN_GETDISPINFO: {
      TVITEM& it = reinterpret_cast<NMTVDISPINFO*>(hdr)->item;
      TTreeNode* node = nodeOf(it);
      if (!node) return;
      if (it.mask & TVIF_IMAGE) {
        // The handler may set the node's image, so the field is read only afterwards.
        GetImageIndex(node);
        it.iImage = node->FImageIndex;
      }
      if (it.mask & TVIF_SELECTEDIMAGE) {
        GetSelectedIndex(node);
        it.iSelectedImage = node->FSelectedIndex;
      }
      if (it.mask & TVIF_CHILDREN) it.cChildren = node->HasChildren() ? 1 : 0;
      return;
    }
    case TVN_BEGINDRAG:
    case TVN_BEGINRDRAG:
      FDragNode = nodeOf(reinterpret_cast<NMTREEVIEW*>(hdr)->itemNew);
      FDragged = true;
      // Only a drag with the left button starts by itself. For the right button, just the node is
      // remembered.
      if (hdr->code == TVN_BEGINDRAG && DragMode() == dmAutomatic) BeginDrag(true);
      return;
    case NM_RCLICK: {
      TPoint pt;
      GetCursorPos(&pt);
      if (FRightClickSelect) {
        // The cursor position is in screen coordinates, as the context menu needs it, while the
        // hit test wants client coordinates.
        TPoint c = ScreenToClient(pt);
        if (TTreeNode* node = GetNodeAt(c.X, c.Y)) node->SetSelected(true);
      }
      Perform(WM_CONTEXTMENU, WPARAM(FHandle), MAKELPARAM(pt.X, pt.Y));
      // Tells the window the click has been handled, so it does no processing of its own for it.
      m.Result = 1;
      return;
    }
    case NM_CUSTOMDRAW: {
      auto* cd = reinterpret_cast<NMTVCUSTOMDRAW*>(hdr);
      HDC dc = cd->nmcd.hdc;
      // Starts every stage from the control's own font and brush, so what a handler changed for
      // one item does not carry over to the next.
      auto canvasOn = [&] {
        FCanvas->SetHandle(dc);
        FCanvas->Font()->Assign(Font());
        FCanvas->Brush()->Assign(Brush());
      };
      switch (cd->nmcd.dwDrawStage) {
        case CDDS_PREPAINT: {
          LRESULT r = CDRF_DODEFAULT;
          if (IsCustomDrawn(dtControl, cdPrePaint)) {
            canvasOn();
            bool draw = CustomDraw(cd->nmcd.rc, cdPrePaint);
            FCanvas->SetHandle(nullptr);
            if (!draw) {
              m.Result = CDRF_SKIPDEFAULT;
              return;
            }
          }
          // The window sends item stages only if asked here. Asking when nobody listens would slow
          // down every repaint.
          if (IsCustomDrawn(dtItem, cdPrePaint) || IsCustomDrawn(dtItem, cdPostPaint)) r |= CDRF_NOTIFYITEMDRAW;
          if (IsCustomDrawn(dtControl, cdPostPaint)) r |= CDRF_NOTIFYPOSTPAINT;
          m.Result = r;
          return;
        }
        case CDDS_POSTPAINT:
          canvasOn();
          CustomDraw(cd->nmcd.rc, cdPostPaint);
          FCanvas->SetHandle(nullptr);
          return;
        case CDDS_ITEMPREPAINT:
        case CDDS_ITEMPOSTPAINT: {
          TTreeNode* node = reinterpret_cast<TTreeNode*>(cd->nmcd.lItemlParam);
          if (!node) return;
          bool pre = cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT;
          canvasOn();
          CanvasLook before(FCanvas);
          bool paintImages = true;
          bool draw = CustomDrawItem(node, DrawState(cd->nmcd.uItemState), pre ? cdPrePaint : cdPostPaint, paintImages);
          bool changed = !(CanvasLook(FCanvas) == before);
          HFONT font = changed ? FCanvas->Font()->Handle() : nullptr;
          // Read before the canvas lets go of the device context, since the window needs the
          // values afterwards.
          TColor text = FCanvas->Font()->Color(), back = FCanvas->Brush()->Color();
          FCanvas->SetHandle(nullptr);
          if (!pre) return;
          LRESULT r = CDRF_DODEFAULT;
          if (!paintImages) r |= TVCDRF_NOIMAGES;
          if (!draw) {
            r |= CDRF_SKIPDEFAULT;
          } else if (changed) {
            cd->clrText = COLORREF(ColorToRGB(text));
            cd->clrTextBk = COLORREF(ColorToRGB(back));
            // The window draws the item with the font selected now, and CDRF_NEWFONT tells it that
            // the font has changed.
            SelectObject(dc, font);
            r |= CDRF_NEWFONT;
          }
          if (IsCustomDrawn(dtItem, cdPostPaint)) r |= CDRF_NOTIFYPOSTPAINT;
          m.Result = r;
          return;
        }
      }
      return;
    }
  }
}

// Keeps the base class from starting a drag on the mere press of the button, by showing it manual
// mode for this one message. The field is changed directly, because SetDragMode would also switch
// off the window's own drag detection.
void TCustomTreeView::WndProc(TMessage& m) {
  if ((m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONDBLCLK) && FDragMode == dmAutomatic) {
    // the window tells of a drag (TVN_BEGINDRAG) once the mouse moves far enough
    FDragMode = dmManual;
    try {
      TWinControl::WndProc(m);
    } catch (...) {
      FDragMode = dmAutomatic;
      throw;
    }
    FDragMode = dmAutomatic;
    return;
  }
  TWinControl::WndProc(m);
}

void TCustomTreeView::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_NOTIFY: CNNotify(m); return;
    case CM_WANTSPECIALKEY:
      // Enter and Esc end the label editor, not the form's dialog
      if ((m.WParam == VK_RETURN || m.WParam == VK_ESCAPE) && IsEditing()) {
        m.Result = 1;
        return;
      }
      break;
    case WM_LBUTTONDOWN:
      // A new press starts a new gesture, so the node of an earlier drag must not be taken for the
      // current one.
      FDragged = false;
      FDragNode = nullptr;
      break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_RBUTTONUP:
      // The window takes the right button too (drop highlight, NM_RCLICK and the context
      // menu asked from there); the control's mouse events follow.
      if (FHandle) DefWndProc(m);
      // The window's handling can run a context menu and event handlers, which may destroy the
      // window. Nothing more is passed on then.
      if (!FHandle) return;
      m.Result = m.Msg == WM_RBUTTONUP;
      TWinControl::Dispatch(m);
      return;
    case WM_TIMER:
      if (m.WParam == kChangeTimer) {
        // A window timer repeats until it is killed, and one event is wanted.
        KillTimer(FHandle, kChangeTimer);
        FChangePending = nullptr;
        // Asks for the selection as it is now, not as it was when the timer started, so a node
        // deleted in the meantime is not passed to the handler.
        Change(Selected());
        return;
      }
      break;
  }
  TWinControl::Dispatch(m);
}

void RegisterTreeViewClasses() { RegisterClasses({TTreeView::StaticClass()}); }
