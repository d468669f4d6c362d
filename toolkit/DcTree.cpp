/*
 * Shows records held by tree sources as nodes of a tree view and passes the user's edits, inserts,
 * deletes and moves back to the source that serves the node. Nodes and records are matched by key
 * through a sorted list that the node collection owns. Children are read when a node is first
 * expanded; until then an empty child node stands in for them. On a bound tree an insert, move or
 * delete goes to the source first, and the nodes follow when its notification arrives. The update
 * count and the refreshing flag decide whether an expansion or edit reaches the source at all.
 */
#include "toolkit/DcTree.h"

#include <algorithm>

#include "platform/Dialogs.h"
#include "platform/Forms.h"

// ===========================================================================
// TDCTreeNode

IMPLEMENT_CLASS(TDCTreeNode, p) {}

// Recognised by shape, as no flag marks it: key 0, empty text and no siblings under its parent. A
// top-level node has no parent and so never counts as one.
bool TDCTreeNode::IsPlaceholder() const {
  if (FKey != 0 || !Text().empty()) return false;
  TTreeNode* p = Parent();
  return p && p->Count() == 1;
}

bool TDCTreeNode::HoldsOnlyPlaceholder() const {
  auto* c = dynamic_cast<TDCTreeNode*>(GetFirstChild());
  return c && c->IsPlaceholder();
}

// When one source serves both nodes, only the source is asked to move the record; the node itself
// stays put until the source reports the move. A null destination, or two different sources, takes
// the plain node move instead.
void TDCTreeNode::MoveTo(TTreeNode* Destination, TNodeAttachMode Mode) {
  TTreeSource* mine = FNodes ? FNodes->SourceOf(this) : nullptr;
  TTreeSource* theirs = FNodes && Destination ? FNodes->SourceOf(Destination) : nullptr;
  if (mine && mine == theirs) {
    mine->MoveNode(FKey, TDCTreeNodes::KeyOf(Destination), Mode);
    return;
  }
  TTreeNode::MoveTo(Destination, Mode);
  SetFontStyle(FontStyle());
}

// ===========================================================================
// TKeyedList, TNodeList

IMPLEMENT_CLASS(TKeyedList, p) {}
IMPLEMENT_CLASS(TNodeList, p) {}

TKeyedList::~TKeyedList() { ClearEntries(); }

namespace {
// Compares instead of subtracting, because the difference of two NativeInt keys may not fit the
// Integer result: on a 64-bit build, keys 4294967296 apart would truncate to 0 and look equal.
Integer CompareKeys(NativeInt a, NativeInt b) { return a < b ? -1 : (a > b ? 1 : 0); }
}  // namespace

Integer TKeyedList::Compare(Pointer Item1, Pointer Item2) {
  return CompareKeys(static_cast<TKeyEntry*>(Item1)->Key, static_cast<TKeyEntry*>(Item2)->Key);
}

Integer TKeyedList::CompareKey(Pointer Item, Pointer Key) {
  return CompareKeys(static_cast<TKeyEntry*>(Item)->Key, *static_cast<NativeInt*>(Key));
}

// The list owns its entries but not the objects they point to, so the entry is freed here before
// its slot goes.
void TKeyedList::Delete(Integer Index) {
  delete static_cast<TKeyEntry*>(Items(Index));
  TCustomSortedList::Delete(Index);
}

Pointer TKeyedList::EntryOf(NativeInt Key) {
  Integer i;
  return FindKey(&Key, i) ? static_cast<TKeyEntry*>(Items(i))->Object : nullptr;
}

// The first object filed under a key stays; a later one with the same key is ignored. On a miss, i
// is the position that keeps the list sorted.
void TKeyedList::AddEntry(NativeInt Key, Pointer Object) {
  Integer i;
  if (FindKey(&Key, i)) return;
  FList->Insert(i, new TKeyEntry{Object, Key});
}

// The object must match too. When two nodes carry the same key, removing the one that was not
// filed must leave the other's entry alone.
void TKeyedList::RemoveEntry(NativeInt Key, Pointer Object) {
  Integer i;
  if (FindKey(&Key, i) && static_cast<TKeyEntry*>(Items(i))->Object == Object) Delete(i);
}

void TKeyedList::ClearEntries() {
  for (Integer i = Count() - 1; i >= 0; i--) delete static_cast<TKeyEntry*>(Items(i));
  Clear();
}

// ===========================================================================
// TDCTreeNodes

IMPLEMENT_CLASS(TDCTreeNodes, p) {}

TDCTreeNodes::TDCTreeNodes(TCustomDcTreeView* AView) : TDrawTreeNodes(AView), FNodeList(new TNodeList()) {}

TDCTreeNodes::~TDCTreeNodes() { delete FNodeList; }

TCustomDcTreeView* TDCTreeNodes::DcView() const { return static_cast<TCustomDcTreeView*>(FView); }

NativeInt TDCTreeNodes::KeyOf(TTreeNode* Node) {
  auto* n = dynamic_cast<TDCTreeNode*>(Node);
  return n ? n->Key() : 0;
}

// A node may carry a source of its own for its children; otherwise the view's source serves them.
// This is looked up one level at a time and not inherited: below a node with source X the children
// belong to X, but their children belong to the view's source again unless the child names one
// itself.
TTreeSource* TDCTreeNodes::ChildSourceOf(TTreeNode* Node) const {
  auto* n = dynamic_cast<TDCTreeNode*>(Node);
  return n && n->Source() ? n->Source() : FSource;
}

// A node belongs to whichever source filled its parent's children, so the question goes to the
// parent; top-level nodes belong to the view's source.
TTreeSource* TDCTreeNodes::SourceOf(TTreeNode* Node) const {
  return Node && Node->Parent() ? ChildSourceOf(Node->Parent()) : FSource;
}

// The selected node is tried first because several nodes may share a key while the list holds just
// one of them. Key 0 means no record and finds nothing.
TTreeNode* TDCTreeNodes::FindNode(NativeInt Key) {
  if (!Key) return nullptr;
  TTreeNode* sel = FView && FView->HandleAllocated() ? FView->Selected() : nullptr;
  if (sel && KeyOf(sel) == Key) return sel;
  return FNodeList->NodeOf(Key);
}

// With a source this only asks for a new record and returns null; the node appears later through
// the source's notification. Callers must not expect a node back from a bound tree.
TTreeNode* TDCTreeNodes::AddNode(TTreeNode* Node, const String& Caption, TNodeAttachMode Mode, Pointer Data) {
  TTreeSource* src = Node ? SourceOf(Node) : FSource;
  if (!src) {
    bool empty = Count() == 0;
    if (empty) BeginUpdate();
    TTreeNode* n;
    try {
      n = TDrawTreeNodes::AddNode(Node, Caption, Mode, Data);
    } catch (...) {
      if (empty) EndUpdate();
      throw;
    }
    if (empty) EndUpdate();
    return n;
  }
  bool child = Mode == naAddChild || Mode == naAddChildFirst;
  // A child insert goes to the source that serves the node's children, which may differ from the
  // one serving the node. Expanding first gives the existing children the chance to load before
  // the new record is announced.
  if (child && Node) {
    src = ChildSourceOf(Node);
    Node->Expand(false);
  }
  src->InsertNode(KeyOf(Node), Caption, Mode);
  return nullptr;
}

void TDCTreeNodes::Delete(TTreeNode* Node) {
  if (!Node) return;
  TTreeSource* src = SourceOf(Node);
  if (!src) {
    TDrawTreeNodes::Delete(Node);
    return;
  }
  // The source removes the record, and its notification removes the node. The selection is read
  // only afterwards, since the delete may have moved it, and becomes the source's current item.
  src->DeleteNode(KeyOf(Node));
  if (TTreeNode* sel = FView->Selected()) src->SetCurrent(KeyOf(sel));
}

// On a bound tree this deletes the records at the source as well as the nodes. To empty just the
// view, clear the base node collection instead, as the destructor does.
void TDCTreeNodes::Clear() {
  if (!FSource) {
    TDrawTreeNodes::Clear();
    return;
  }
  TCustomDcTreeView* v = DcView();
  v->BeginUpdate();
  try {
    FSource->DeleteAll();
    Items()->Clear();
    FNodeList->ClearNodes();
  } catch (...) {
    v->EndUpdate();
    throw;
  }
  v->EndUpdate();
}

// ===========================================================================
// TSourceViewInput

bool TSourceViewInput::KeyDown(Word& Key, TShiftState Shift, const THandler& Take) {
  TAction action;
  switch (Key) {
    case VK_RETURN: action = kaExecute; break;
    case VK_INSERT: action = kaInsert; break;
    case VK_DELETE: action = kaDelete; break;
    case VK_F2: action = kaEdit; break;
    default: return false;
  }
  // A refused action leaves Key as it was, so the caller can hand it on to the control. Zeroing
  // Key marks it as used.
  if (!Take(action, Shift)) return false;
  // the control would otherwise see the Enter's character as well
  if (action == kaExecute) FSwallowEnter = true;
  Key = 0;
  return true;
}

bool TSourceViewInput::KeyPress(char& Key) {
  // Swallows one carriage return, the one that follows an Enter already taken by KeyDown; the flag
  // is reset so the next Enter is seen as usual.
  if (Key != '\r' || !FSwallowEnter) return false;
  FSwallowEnter = false;
  Key = 0;
  return true;
}

TPoint TSourceViewInput::PopupPoint(TControl* View, TPoint MousePos) {
  // Windows reports (-1, -1) when the menu is opened from the keyboard, and the cursor position is
  // used then. One coordinate of -1 alone, such as (-1, 20), is still a client position.
  if (MousePos.X != -1 || MousePos.Y != -1) return View->ClientToScreen(MousePos);
  TPoint screen;
  GetCursorPos(&screen);
  return screen;
}

// ===========================================================================
// TCustomDcTreeView

IMPLEMENT_CLASS(TCustomDcTreeView, p) {}

IMPLEMENT_CLASS(TDCTreeView, p) {
  PublishDcTreeViewProps(p);
  // The Source property is written to the stream only while the component is being designed.
  p.Prop("Source", &TDCTreeView::DefaultSource, &TDCTreeView::SetSource).Stored([](TDCTreeView* v) {
    return v->ComponentState().Contains(csDesigning);
  });
}

void RegisterDcTreeClasses() { RegisterClasses({TDCTreeView::StaticClass(), TDCListView::StaticClass()}); }

TCustomDcTreeView::TCustomDcTreeView(TComponent* AOwner) : TCustomMSTreeView(AOwner) {
  FKeepForDrag = false;
  FNodes = new TDCTreeNodes(this);
  FPopup = new TPopupMenu(nullptr);
  FObjects = new TList();
  // Registered last, when the nodes and lists that the notification handler relies on exist.
  SourceViews()->Add(TDCNotifyProc(this, &TCustomDcTreeView::SourceNotify));
}

void TCustomDcTreeView::BeforeDestruction() {
  // The flag makes refreshes and notifications return early and keeps Delete from calling the
  // source while the nodes go.
  FDestroying = true;
  SourceViews()->RemoveObject(this);
  TCustomMSTreeView::BeforeDestruction();
}

TCustomDcTreeView::~TCustomDcTreeView() {
  FDestroying = true;
  SourceViews()->RemoveObject(this);
  // the nodes go without the source hearing of it
  Items()->Clear();
  // Cleared after the nodes, because deleting a keyed node still looks itself up in this list.
  Nodes()->FNodeList->ClearNodes();
  if (FSource) FSource->RemoveFreeNotification(this);
  delete FPopup;
  delete FObjects;
}

TTreeNode* TCustomDcTreeView::CreateNode() {
  auto* n = new TDCTreeNode(Items(), Nodes());
  InitNode(n);
  if (FCheckBoxes && !Loading()) n->ApplyCheckState();
  FLastCreated = n;
  return n;
}

// True when the view may call on the source for an expansion or an edit. An open update normally
// rules that out, but RefreshNode reopens nodes inside its own update and sets FRefreshing so that
// their children still load.
bool TCustomDcTreeView::Gated() const { return FSource && (FUpdateCount == 0 || FRefreshing); }

TTreeSource* TCustomDcTreeView::Source() {
  TTreeNode* sel = HandleAllocated() ? Selected() : nullptr;
  return sel ? Nodes()->SourceOf(sel) : FSource;
}

// The view and its node collection each hold the source pointer, and the two must change together.
// The view takes the source's sort order only if it has none of its own. A null source also goes
// through RefreshNode, which then empties the tree.
void TCustomDcTreeView::SetSource(TTreeSource* Value) {
  if (FSource == Value) return;
  if (FSource) FSource->RemoveFreeNotification(this);
  FSource = Value;
  Nodes()->FSource = Value;
  if (Value) {
    Value->FreeNotification(this);
    if (SortType() == stNone) SetSortType(Value->GetSortType());
  }
  RefreshNode(nullptr);
  UpdateImages();
}

void TCustomDcTreeView::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomMSTreeView::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FSource) {
    // Both pointers are dropped before the nodes are cleared, so that deleting the nodes does not
    // call a source that is being destroyed.
    FSource = nullptr;
    Nodes()->FSource = nullptr;
    if (!FDestroying && !ComponentState().Contains(csDestroying)) {
      Items()->Clear();
      Nodes()->FNodeList->ClearNodes();
    }
  }
}

void TCustomDcTreeView::UpdateImages() {
  if (!FSource || !HandleAllocated()) return;
  SetImages(FSource->GetImages());
  SetStateImages(FSource->GetStateImages());
}

void TCustomDcTreeView::CreateWnd() {
  TCustomMSTreeView::CreateWnd();
  // RefreshNode and UpdateImages do nothing without a window handle, so a source assigned earlier
  // is first shown here.
  if (FSource) {
    RefreshNode(nullptr);
    UpdateImages();
  }
}

void TCustomDcTreeView::BeginUpdate() {
  TCustomMSTreeView::BeginUpdate();
  if (FSource) FSource->BeginUpdate();
}

// Closes in the reverse order of BeginUpdate, so whatever the source sends while ending its update
// still finds the view held. Calls must be paired, with the same source throughout.
void TCustomDcTreeView::EndUpdate() {
  if (FSource) FSource->EndUpdate();
  TCustomMSTreeView::EndUpdate();
}

void TCustomDcTreeView::SetOptions(TtreeViewOptions Value) {
  if (FOptions == Value) return;
  bool navigateOn = Value.Contains(toCanNavigate) && !FOptions.Contains(toCanNavigate);
  bool checkOn = Value.Contains(toCheckChild) && !FOptions.Contains(toCheckChild);
  FOptions = Value;
  if (navigateOn && FSource && HandleAllocated()) NavigateTo(0);
  if (checkOn && FSource) {
    // With toCheckChild just turned on, placeholders under nodes that have no children must go.
    // They are collected first, because deleting one during the walk could remove the node the
    // walk steps to next.
    std::vector<TTreeNode*> gone;
    for (TTreeNode* n = Items()->GetFirstNode(); n; n = n->GetNext()) {
      auto* d = dynamic_cast<TDCTreeNode*>(n);
      if (!d || !d->HoldsOnlyPlaceholder()) continue;
      TTreeSource* src = Nodes()->ChildSourceOf(d);
      if (src && !src->HasChildren(d->ChildrenKey())) gone.push_back(d->GetFirstChild());
    }
    for (TTreeNode* p : gone) p->Delete();
  }
}

// ---- filling ----

void TCustomDcTreeView::FillNode(TTreeNode* Node, const TNodeRec& Rec, bool Full) {
  auto* n = dynamic_cast<TDCTreeNode*>(Node);
  if (!n) return;
  n->SetText(NodeCaption(Rec.Text));
  // The old entry is found by the node's present key, so it must be removed before the key
  // changes; otherwise the old key would go on leading to this node.
  if (n->Key() != Rec.Key) {
    Nodes()->FNodeList->RemoveNode(n->Key(), n);
    n->SetKey(Rec.Key);
  }
  n->SetImageIndex(Rec.ImageIndex);
  n->SetSelectedIndex(Rec.SelectedIndex);
  n->SetStateIndex(Rec.StateIndex);
  n->SetOverlayIndex(Rec.OverlayIndex);
  n->SetData(Rec.Data);
  n->SetFontColor(Rec.FontColor);
  n->SetFontStyle(Rec.FontStyle);
  // Full is for nodes being created or refilled. A change notification passes false, so the node
  // keeps the source and key its children are read with. Note that the record's ParentKey is
  // stored as the node's ChildKey.
  if (Full) {
    n->SetSource(Rec.Source);
    n->SetChildKey(Rec.ParentKey);
  }
  if (OnNodeChanged) OnNodeChanged(this, n);
  if (Rec.Key) Nodes()->FNodeList->AddNode(Rec.Key, n);
}

void TCustomDcTreeView::AddPlaceholder(TTreeNode* Node) {
  // The empty child gives the node something to expand. It is not added beside existing children,
  // since IsPlaceholder recognises it only as an only child.
  if (!Node || Node->GetFirstChild()) return;
  Items()->AddChild(Node, String());
}

void TCustomDcTreeView::AddPlaceholders(TTreeNode* Parent) {
  std::vector<TTreeNode*> level;
  for (TTreeNode* c = Parent ? Parent->GetFirstChild() : Items()->GetFirstNode(); c; c = c->GetNextSibling())
    level.push_back(c);
  for (TTreeNode* c : level) {
    auto* d = dynamic_cast<TDCTreeNode*>(c);
    if (!d || d->GetFirstChild() || d->IsPlaceholder()) continue;
    // Without toCheckChild each childless node gets a placeholder unasked, and its expand button
    // disappears if the expansion brings nothing. With the option the source is asked for every
    // node, which costs a query each but shows the button only where children exist.
    bool add = !FOptions.Contains(toCheckChild);
    if (!add) {
      TTreeSource* src = Nodes()->ChildSourceOf(d);
      add = src && src->HasChildren(d->ChildrenKey());
    }
    if (add) AddPlaceholder(d);
  }
}

void TCustomDcTreeView::EnumCallback(TNodeRec& Rec) {
  TTreeNode* n = FEnumParent ? Items()->AddChild(FEnumParent, NodeCaption(Rec.Text))
                             : Items()->Add(nullptr, NodeCaption(Rec.Text));
  FillNode(n, Rec, true);
  FEnumAdded.push_back(n);
}

void TCustomDcTreeView::PatchCallback(TNodeRec& Rec) {
  TTreeNodes* items = Items();
  // Reuses the top-level nodes in order, with FCursor as the next one to refill. With three nodes
  // and five records, three are refilled and two added; with two records, the third node is left
  // for RefreshNode to delete.
  TTreeNode* n = Nodes()->FCursor;
  if (n) {
    Nodes()->FCursor = n->GetNextSibling();
  } else {
    n = items->Add(nullptr, NodeCaption(Rec.Text));
  }
  FillNode(n, Rec, true);
}

void TCustomDcTreeView::LoadChildren(TTreeNode* Node) {
  auto* n = dynamic_cast<TDCTreeNode*>(Node);
  // Loads a node only while the placeholder is its one child, so expanding it again later does not
  // read the source twice.
  if (!n || n->Expanded() || n->Key() == 0 || !n->HoldsOnlyPlaceholder()) return;
  TTreeSource* src = Nodes()->ChildSourceOf(n);
  if (!src) return;
  BeginUpdate();
  // BeginUpdate holds only the view's own source, so a node's separate source is held as well.
  if (src != FSource) src->BeginUpdate();
  TCursor saved = Screen ? Screen->Cursor() : crDefault;
  if (Screen) Screen->SetCursor(crHourGlass);
  TTreeNode* oldParent = FEnumParent;
  std::vector<TTreeNode*> oldAdded;
  // Enumerations can nest when filling one node leads to another being expanded, so the outer
  // parent and list are set aside and put back by done on both paths.
  oldAdded.swap(FEnumAdded);
  auto done = [&] {
    FEnumParent = oldParent;
    FEnumAdded.swap(oldAdded);
    if (Screen) Screen->SetCursor(saved);
    if (src != FSource) src->EndUpdate();
    EndUpdate();
  };
  try {
    Nodes()->FCursor = n;
    // The placeholder goes before the children arrive. If the source then delivers none, the node
    // stays childless and loses its expand button.
    n->GetFirstChild()->Delete();
    FEnumParent = n;
    src->EnumChildren(n->ChildrenKey(), TNodeRecProc(this, &TCustomDcTreeView::EnumCallback));
    AddPlaceholders(n);
  } catch (...) {
    done();
    throw;
  }
  done();
}

// ---- refreshing ----

void TCustomDcTreeView::RefreshNode(TTreeNode* Node) {
  // Without a window, while streaming or during destruction nothing is read. A null Node refreshes
  // the whole tree, any other just its children; either way the selection and expansion are put
  // back by key, not by node pointer, as the nodes may be replaced.
  if (ComponentState().Contains(csReading) || ComponentState().Contains(csLoading) || FDestroying ||
      ComponentState().Contains(csDestroying) || !HandleAllocated())
    return;
  TDCTreeNodes* nodes = Nodes();
  // what to keep: the selection and the expanded nodes
  nodes->FSavedSelection = Selected() ? TDCTreeNodes::KeyOf(Selected()) : 0;
  nodes->FSavedExpanded.clear();
  // Finds the first node after Node's subtree, where the walk has to end: its next sibling, or
  // else that of the nearest ancestor that has one. For the last child of B with C following B,
  // the walk ends at C.
  TTreeNode* stop = Node ? Node->GetNextSibling() : nullptr;
  if (Node && !stop)
    for (TTreeNode* p = Node->Parent(); p && !stop; p = p->Parent()) stop = p->GetNextSibling();
  for (TTreeNode* v = Node ? Node : Items()->GetFirstNode(); v && v != stop; v = v->GetNextVisible())
    if (v->Expanded() && v->HasChildren()) nodes->FSavedExpanded.push_back(TDCTreeNodes::KeyOf(v));

  BeginUpdate();
  TSortType sort = SortType();
  TTreeNode* oldParent = FEnumParent;
  // Runs on success before the expansion is restored, and again if a later step throws; the second
  // run just sets the same values.
  auto finish = [&] {
    FEnumParent = oldParent;
    SetSortType(sort);
  };
  try {
    // Sorting is off while nodes are filled, so they stay in the order the source delivers them,
    // which the patching by position depends on.
    SetSortType(stNone);
    if (!Node) nodes->FNodeList->ClearNodes();
    if (!FSource) {
      Items()->Clear();
    } else if (!Node && !FSource->CanPerform(0, tpRebuild)) {
      nodes->FCursor = Items()->GetFirstNode();
      FSource->EnumChildren(0, TNodeRecProc(this, &TCustomDcTreeView::PatchCallback));
      for (TTreeNode* rest = nodes->FCursor; rest;) {
        TTreeNode* next = rest->GetNextSibling();
        rest->Delete();
        rest = next;
      }
      nodes->FCursor = nullptr;
      AddPlaceholders(nullptr);
    } else {
      TTreeSource* src = Node ? nodes->ChildSourceOf(Node) : FSource;
      if (Node) Node->DeleteChildren();
      else Items()->Clear();
      FEnumParent = Node;
      auto* dn = dynamic_cast<TDCTreeNode*>(Node);
      src->EnumChildren(dn ? dn->ChildrenKey() : 0, TNodeRecProc(this, &TCustomDcTreeView::EnumCallback));
      AddPlaceholders(Node);
    }
    finish();
    // back as it was, as far as the keys are still there
    bool was = FRefreshing;
    // Expands in the saved order, parents before children. If A and its child A1 were open, A1 has
    // no node until expanding A has loaded it. Keys that no longer exist are skipped.
    FRefreshing = true;
    try {
      for (NativeInt k : nodes->FSavedExpanded)
        if (TTreeNode* e = nodes->FindNode(k)) e->Expand(false);
      TTreeNode* sel = nodes->FindNode(nodes->FSavedSelection);
      if (!sel) sel = Items()->GetFirstNode();
      if (sel) {
        SetSelected(sel);
        sel->MakeVisible();
      }
    } catch (...) {
      FRefreshing = was;
      throw;
    }
    FRefreshing = was;
  } catch (...) {
    finish();
    EndUpdate();
    throw;
  }
  EndUpdate();
  // Change does not tell the source while an update is open, so the resulting selection is
  // announced here once the update has ended, whether or not the view has the focus.
  SetMultiSelection(Selected() ? std::vector<TTreeNode*>{Selected()} : std::vector<TTreeNode*>{}, true);
  FPendingNode = Selected();
  DoSelectionChanged();
  TellSourceSelection();
}

void TCustomDcTreeView::TellSourceSelection() {
  TTreeNode* sel = Selected();
  TTreeSource* src = sel ? Nodes()->SourceOf(sel) : FSource;
  if (src) src->SetCurrent(sel ? TDCTreeNodes::KeyOf(sel) : 0);
}

// ---- navigation ----

void TCustomDcTreeView::NavigateTo(NativeInt Key) {
  if (!FSource || !HandleAllocated()) return;
  // Key 0 stands for the source's current item.
  if (!Key) Key = FSource->GetCurrent();
  if (!Key) return;
  if (IsEditing()) Selected()->EndEdit(true);
  TDCTreeNodes* nodes = Nodes();
  if (!nodes->FindNode(Key)) {
    // Climbs the parent keys until one already has a node, then expands downwards from there. For
    // key 9 with parents 5 and 2, where only 2 is shown, the list is 5, 2; expanding 2 loads 5,
    // and expanding 5 loads 9. The search for a repeated key ends the climb when records are each
    // other's parents.
    std::vector<NativeInt> up;
    for (NativeInt k = FSource->GetParentKey(Key); k && std::find(up.begin(), up.end(), k) == up.end();
         k = FSource->GetParentKey(k)) {
      up.push_back(k);
      if (nodes->FindNode(k)) break;
    }
    for (auto it = up.rbegin(); it != up.rend(); ++it)
      if (TTreeNode* a = nodes->FindNode(*it)) a->Expand(false);
  }
  TTreeNode* n = nodes->FindNode(Key);
  // A node already selected is left alone, which also keeps a multiple selection intact.
  if (!n || GetNodeStates(n).Contains(dnsSelected)) return;
  ClearMultiSelection();
  SetSelected(n);
  n->MakeVisible();
}

// ---- notifications ----

void TCustomDcTreeView::SourceNotify(TObject* Sender, NativeInt Arg, NativeInt Code) {
  // For tnItemsChanged the argument points to a whole list of records, for other codes to a single
  // one. The last parameter tells the handler which, and a wrong value would make it read the
  // wrong type.
  HandleNotification(Sender, reinterpret_cast<TNodeRec*>(Arg), Integer(Code), Code == tnItemsChanged);
}

void TCustomDcTreeView::HandleNotification(TObject* Sender, TNodeRec* Rec, Integer Code, bool List) {
  if (FDestroying || ComponentState().Contains(csDestroying) || !Rec) return;
  // Refreshing, navigating, expanding and image changes count only from the view's own source.
  // Item changes, inserts, deletes and moves are taken from any sender and matched by key, so
  // nodes filled by a nested source follow too.
  bool own = Sender && Sender == FSource;
  TDCTreeNodes* nodes = Nodes();
  switch (Code) {
    case tnItemsChanged: {
      if (!HandleAllocated()) return;
      TNodeRecList single;
      const TNodeRecList* list = List ? reinterpret_cast<TNodeRecList*>(Rec) : nullptr;
      if (!list) {
        single.push_back(*Rec);
        list = &single;
      }
      bool batch = list->size() >= 2;
      if (batch) BeginUpdate();
      for (const TNodeRec& r : *list)
        if (TTreeNode* n = nodes->FindNode(r.Key)) FillNode(n, r, false);
      if (batch) EndUpdate();
      return;
    }
    case tnRefresh:
      if (!own) return;
      // A key with no node here must be dropped: FindNode would give null, and RefreshNode would
      // take that as the whole tree.
      if (Rec->Key && !nodes->FindNode(Rec->Key)) return;
      RefreshNode(nodes->FindNode(Rec->Key));
      return;
    case tnDelete: {
      TTreeNode* n = nodes->FindNode(Rec->Key);
      if (!n) return;
      // In a delete notification a non-null Data means that only the node's children go and the
      // node stays.
      if (Rec->Data) n->DeleteChildren();
      else n->Delete();
      FPendingNode = HandleAllocated() ? Selected() : nullptr;
      DoSelectionChanged();
      return;
    }
    case tnNavigate: {
      if (!own || !FOptions.Contains(toCanNavigate)) return;
      // A navigation the source has moved past since it was posted is not
      // replayed: it would move the source back. Without a key it names the
      // source's current item.
      NativeInt now = FSource->GetCurrent();
      if (!Rec->Key || !now || now == Rec->Key) NavigateTo(Rec->Key);
      return;
    }
    case tnExpandSelect:
      if (!own) return;
      if (TTreeNode* n = nodes->FindNode(Rec->Key)) {
        n->Expand(false);
        SetSelected(n);
      }
      return;
    case tnInsert:
      if (FOptions.Contains(toTrackInsert) && HandleAllocated()) TrackInsert(*Rec);
      return;
    case tnMove:
      if (HandleAllocated()) MoveTracked(*Rec);
      return;
    case tnImagesChanged:
      if (own) UpdateImages();
      return;
  }
}

void TCustomDcTreeView::TrackInsert(const TNodeRec& Rec) {
  TDCTreeNodes* nodes = Nodes();
  if (TTreeNode* n = nodes->FindNode(Rec.Key)) {
    SetSelected(n);
    return;
  }
  TTreeNode* parent = Rec.ParentKey == -1 ? nullptr : nodes->FindNode(Rec.ParentKey);
  auto* dp = dynamic_cast<TDCTreeNode*>(parent);
  NativeInt root = FSource ? FSource->GetRoot() : 0;
  // The record's own attach mode is used only when its parent is not the source's root and the
  // parent node is either not shown or has a non-zero ChildKey. Otherwise the record becomes a
  // child of the parent, or a top-level node when there is no parent node.
  if ((!parent || (dp && dp->ChildKey() != 0)) && Rec.ParentKey != root) {
    if (!parent && Rec.Source != FSource) return;
    InsertTracked(parent, Rec, Rec.Mode);
    return;
  }
  InsertTracked(parent, Rec, naAddChild);
}

void TCustomDcTreeView::InsertTracked(TTreeNode* Target, const TNodeRec& Rec, TNodeAttachMode Mode) {
  bool child = Mode == naAddChild || Mode == naAddChildFirst;
  auto* dt = dynamic_cast<TDCTreeNode*>(Target);
  // The target's children have not been read yet. Expanding it reads them from the source, the new
  // record included, so adding a node by hand would show it twice.
  if (child && dt && dt->HoldsOnlyPlaceholder()) {
    dt->Expand(false);
    NavigateTo(Rec.Key);
    return;
  }
  if (!Target) {
    NavigateTo(Rec.Key);
    if (TTreeNode* n = Nodes()->FindNode(Rec.Key); n && n == Selected()) return;
  }
  // Goes through the base collection on purpose: AddNode of the view's own collection would ask
  // the source to insert the record once more.
  TTreeNode* n = TDrawTreeNodes(this).AddNode(Target, NodeCaption(Rec.Text), Mode, nullptr);
  if (!n) return;
  TNodeRec r = Rec;
  r.Source = nullptr;
  // In this record ParentKey names the node's parent, but a full fill would store it as the key
  // for the node's own children, hence the reset.
  r.ParentKey = -1;
  FillNode(n, r, true);
  // This node did not come from EnumChildren, so its key is handed to the source separately.
  if (TTreeSource* src = Nodes()->SourceOf(n)) src->AddKey(Rec.Key);
  ClearMultiSelection();
  SetSelected(n);
}

void TCustomDcTreeView::MoveTracked(const TNodeRec& Rec) {
  TDCTreeNodes* nodes = Nodes();
  TTreeNode* moved = nodes->FindNode(Rec.Key);
  TTreeNode* target = nodes->FindNode(Rec.TargetKey);
  if (!moved && !target) return;
  // The record moved to a place this view does not show, so its node simply goes.
  if (moved && !target) {
    moved->Delete();
    return;
  }
  bool child = Rec.Mode == naAddChild || Rec.Mode == naAddChildFirst;
  auto* dt = dynamic_cast<TDCTreeNode*>(target);
  if (!moved) {
    if (child && dt && dt->HoldsOnlyPlaceholder()) return;  // the expansion will load it
    TTreeNode* n = TDrawTreeNodes(this).AddNode(target, NodeCaption(Rec.Text), Rec.Mode, nullptr);
    if (!n) return;
    TNodeRec r = Rec;
    r.ParentKey = -1;
    FillNode(n, r, true);
    if (!FOptions.Contains(toCheckChild) || (nodes->ChildSourceOf(n) && nodes->ChildSourceOf(n)->HasChildren(Rec.Key)))
      AddPlaceholder(n);
    return;
  }
  if (moved == target) return;
  if (child && dt && dt->HoldsOnlyPlaceholder()) {
    // The old node goes first, so that the expansion does not leave two nodes with the same key.
    moved->Delete();
    dt->Expand(false);
    NavigateTo(Rec.Key);
    return;
  }
  // A node cannot be moved beneath itself.
  if (target->HasAsParent(moved)) return;
  bool wasSelected = Selected() == moved;
  // Named explicitly as the base method, because TDCTreeNode::MoveTo would send the move back to
  // the source that has just reported it.
  moved->TTreeNode::MoveTo(target, Rec.Mode);
  if (auto* d = dynamic_cast<TDrawNode*>(moved)) d->SetFontStyle(d->FontStyle());
  if (wasSelected) SetSelected(moved);
}

// ---- window notifications ----

bool TCustomDcTreeView::CanExpand(TTreeNode* Node) {
  bool allow = TCustomMSTreeView::CanExpand(Node);
  // This is where children are loaded on demand, and only once the inherited check has allowed the
  // expansion.
  if (allow && Gated()) LoadChildren(Node);
  return allow;
}

bool TCustomDcTreeView::CanEdit(TTreeNode* Node) {
  if (Gated()) {
    // The double click has already executed the node, so the one label edit that follows it is
    // refused and the flag cleared.
    if (FDblClickHandled) {
      FDblClickHandled = false;
      return false;
    }
    TTreeSource* src = Nodes()->SourceOf(Node);
    if (src && !src->CanPerform(TDCTreeNodes::KeyOf(Node), tpEdit)) return false;
  }
  return TCustomMSTreeView::CanEdit(Node);
}

void TCustomDcTreeView::Edit(const TVITEM& Item) {
  auto* node = reinterpret_cast<TTreeNode*>(Item.lParam);
  // Windows passes a null text when the edit was cancelled; the source is not asked to rename
  // then.
  if (Gated() && Item.pszText && node) {
    if (TTreeSource* src = Nodes()->SourceOf(node)) src->RenameNode(TDCTreeNodes::KeyOf(node), String(Item.pszText));
  }
  TCustomMSTreeView::Edit(Item);
}

void TCustomDcTreeView::Delete(TTreeNode* Node) {
  auto* d = dynamic_cast<TDCTreeNode*>(Node);
  if (d && d->Key()) {
    Nodes()->FNodeList->RemoveNode(d->Key(), d);
    // Outside an update the source's current item is cleared, as it may be the record whose node
    // is going. During a refresh or batch this is left out, and the selection is reported when it
    // is over.
    if (!FDestroying && FSource && FUpdateCount == 0) {
      TTreeSource* src = Nodes()->SourceOf(d);
      if (src) src->SetCurrent(0);
    }
  }
  if (FLastCreated == Node) FLastCreated = nullptr;
  TCustomMSTreeView::Delete(Node);
}

void TCustomDcTreeView::Change(TTreeNode* Node) {
  TCustomMSTreeView::Change(Node);
  // A view without the focus does not move the source's current item, so several views of one
  // source do not pull it about. WM_SETFOCUS reports the selection when the focus comes.
  if (FUpdateCount == 0 && FSource && Focused()) TellSourceSelection();
}

bool TCustomDcTreeView::PreNotify(NMHDR* Header, TMessage& Message) {
  if (Header->code == TVN_BEGINDRAG && FSource) {
    TTreeNode* sel = Selected();
    TTreeSource* src = sel ? Nodes()->SourceOf(sel) : FSource;
    // Returning here skips the inherited handling, so a refused drag does not start.
    if (src && !src->CanPerform(TDCTreeNodes::KeyOf(sel), tpDrag)) return true;
  }
  return TCustomMSTreeView::PreNotify(Header, Message);
}

// ---- keys and mouse ----

void TCustomDcTreeView::KeyDown(Word& Key, TShiftState Shift) {
  // While a label is being edited, keys such as Delete and Enter belong to the editor.
  if (!IsEditing() && !ReadOnly() &&
      FKeys.KeyDown(Key, Shift, [this](TSourceViewInput::TAction a, TShiftState s) { return TakeKey(a, s); }))
    return;
  TCustomMSTreeView::KeyDown(Key, Shift);
}

bool TCustomDcTreeView::TakeKey(TSourceViewInput::TAction Action, TShiftState Shift) {
  TTreeNode* sel = Selected();
  NativeInt key = TDCTreeNodes::KeyOf(sel);
  TTreeSource* src = sel ? Nodes()->SourceOf(sel) : FSource;
  switch (Action) {
    case TSourceViewInput::kaExecute:
      if (!FOptions.Contains(toProcessEnterKey)) return false;
      if (src) src->ExecuteNode(key);
      return true;
    case TSourceViewInput::kaInsert:
      if (!FOptions.Contains(toProcessInsKey)) return false;
      // Ctrl+Insert asks for a child. If the source refuses that, the code goes on to try a
      // sibling, as plain Insert does.
      if (Shift.Contains(ssCtrl)) {
        TTreeSource* childSrc = sel ? Nodes()->ChildSourceOf(sel) : FSource;
        if (!childSrc || childSrc->CanPerform(key, tpInsertChild)) {
          Nodes()->AddChild(sel, String());
          return true;
        }
      }
      if (src && !src->CanPerform(key, tpInsertSibling)) return false;
      Nodes()->Insert(sel, String());
      return true;
    case TSourceViewInput::kaDelete: {
      if (!FOptions.Contains(toProcessDelKey)) return false;
      // A single refusal blocks the delete for the whole selection. The key still counts as taken,
      // so the control does not act on it either.
      bool allowed = true;
      if (FSource) {
        std::vector<TTreeNode*> all = FSelection;
        if (sel && std::find(all.begin(), all.end(), sel) == all.end()) all.push_back(sel);
        for (TTreeNode* n : all) {
          TTreeSource* s = Nodes()->SourceOf(n);
          if (s && !s->CanPerform(TDCTreeNodes::KeyOf(n), tpDelete)) allowed = false;
        }
      }
      if (allowed) DeleteSelected();
      return true;
    }
    case TSourceViewInput::kaEdit:
      if (!sel || !FOptions.Contains(toCanEdit)) return false;
      if (!src || src->CanPerform(key, tpEdit)) sel->EditText();
      return true;
  }
  return false;
}

void TCustomDcTreeView::KeyPress(char& Key) {
  if (!FKeys.KeyPress(Key)) TCustomMSTreeView::KeyPress(Key);
}

void TCustomDcTreeView::WndProc(TMessage& Message) {
  if (Message.Msg == WM_LBUTTONDBLCLK && FOptions.Contains(toProcessDblClick) && !OnDblClick && FSource &&
      !ReadOnly()) {
    UINT flags;
    TTreeNode* n = HitNode({GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)}, flags);
    // Only the icon, label or state image counts, not the expand button. The message is not passed
    // on, so the control does not also expand or collapse the node.
    if (n && !(flags & TVHT_ONITEMBUTTON) && (flags & TVHT_ONITEM)) {
      if (TTreeSource* src = Nodes()->SourceOf(n)) src->ExecuteNode(TDCTreeNodes::KeyOf(n));
      FDblClickHandled = true;
      Message.Result = 0;
      return;
    }
  }
  TCustomMSTreeView::WndProc(Message);
}

void TCustomDcTreeView::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case DCM_TREESOURCENOTIFY: {
      TNodeRec rec;
      // The message carries only a number for the record, which is fetched from the shared list;
      // if it is no longer there, nothing happens. A posted record has its sender in Data.
      if (SourceViews()->TakePosted(this, Message.WParam, rec))
        HandleNotification(static_cast<TObject*>(rec.Data), &rec, Integer(Message.LParam), false);
      return;
    }
    case WM_SETFOCUS:
      TCustomMSTreeView::Dispatch(Message);
      if (FSource) TellSourceSelection();
      return;
  }
  TCustomMSTreeView::Dispatch(Message);
}

void TCustomDcTreeView::DoContextPopup(TPoint MousePos, bool& Handled) {
  if (FOptions.Contains(toSmartPopup) && FSource) {
    if (SmartPopup(TSourceViewInput::PopupPoint(this, MousePos))) {
      Handled = true;
      return;
    }
  }
  TCustomMSTreeView::DoContextPopup(MousePos, Handled);
}

bool TCustomDcTreeView::SmartPopup(TPoint Screen) {
  // The caller has checked that there is a source. True is returned even when the edited object is
  // not a component and no menu appears, which keeps the ordinary menu from opening instead.
  if (!FSource->CanPerform(0, tpPopup)) return false;
  TObject* edited = FSource;
  if (!FSource->CanPerform(0, tpPopupSource))
    if (TTreeNode* sel = Selected()) edited = FSource->GetObject(TDCTreeNodes::KeyOf(sel));
  if (auto* component = dynamic_cast<TComponent*>(edited)) ShowComponentPopup(this, FPopup, component, Screen);
  return true;
}

// ---- drag and drop ----

void TCustomDcTreeView::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  // An assigned event handler replaces the built-in rules altogether. These accept only a drag
  // from this view onto a node of its own source, not onto the dragged node or its descendants,
  // and only if the source agrees.
  if (OnDragOver) {
    TCustomMSTreeView::DragOver(Source, X, Y, State, Accept);
    return;
  }
  Accept = false;
  auto* obj = dynamic_cast<TBaseDragControlObject*>(Source);
  TObject* from = obj ? static_cast<TObject*>(obj->Control()) : Source;
  if (from != this || !FSource) return;
  TTreeNode* sel = Selected();
  TTreeNode* n = GetNodeAt(X, Y);
  Accept = sel && n && n != sel && !n->HasAsParent(sel) && Nodes()->SourceOf(n) == FSource &&
           FSource->CanMoveNode(TDCTreeNodes::KeyOf(sel), TDCTreeNodes::KeyOf(n), naAdd);
  // The node that would take the drop shows it.
  SetDropTarget(Accept ? n : nullptr);
}

void TCustomDcTreeView::DragDrop(TObject* Source, int X, int Y) {
  if (OnDragDrop) {
    TCustomMSTreeView::DragDrop(Source, X, Y);
    return;
  }
  TTreeNode* sel = Selected();
  TTreeNode* n = GetNodeAt(X, Y);
  if (!sel || !n || n == sel) return;
  // Dropped on an earlier node, the selection goes before it; on a later one, after it. With
  // siblings A B C D, C on A gives C A B D, A on C gives B C A D through an insert before D, and A
  // on D is added at the end.
  if (n->AbsoluteIndex() <= sel->AbsoluteIndex()) {
    sel->MoveTo(n, naInsert);
  } else if (TTreeNode* next = n->GetNextSibling()) {
    sel->MoveTo(next, naInsert);
  } else {
    sel->MoveTo(n, naAdd);
  }
}

// ---- deleting ----

void TCustomDcTreeView::DeleteSelected() {
  TTreeNode* sel = Selected();
  if (!sel && FSelection.empty()) return;
  if (FOptions.Contains(toConfirmDelete) &&
      MessageDlg("Delete Item(s)?", mtConfirmation, TMsgDlgButtons{mbYes, mbNo}) != mrYes)
    return;
  // Works on a copy, since deleting nodes changes the selection. The selected node is put first if
  // it is not in the list.
  std::vector<TTreeNode*> listed = FSelection;
  if (sel && std::find(listed.begin(), listed.end(), sel) == listed.end()) listed.insert(listed.begin(), sel);
  FObjects->Clear();
  for (TTreeNode* n : listed) {
    TTreeSource* src = Nodes()->SourceOf(n);
    TObject* o = src ? src->GetObject(TDCTreeNodes::KeyOf(n)) : nullptr;
    if (o && FObjects->IndexOf(o) < 0) FObjects->Add(o);
  }
  // Sent before anything is deleted, while the receivers can still use the objects. Each object is
  // listed once, even if several nodes show it.
  if (FObjects->Count() > 0) BroadcastMessage(DCM_DELETINGOBJECTS, 0, reinterpret_cast<NativeInt>(FObjects));
  if (!FSource) {
    TCustomMSTreeView::DeleteSelected();
    return;
  }
  if (listed.size() == 1) {
    Nodes()->Delete(listed[0]);
  } else {
    // by key: a node that went with an earlier one is not there any more
    std::vector<std::pair<NativeInt, TTreeNode*>> keys;
    for (TTreeNode* n : listed) keys.push_back({TDCTreeNodes::KeyOf(n), n});
    BeginUpdate();
    try {
      for (auto& [k, n] : keys) {
        // If key 3 and its child 7 are both listed, deleting 3 may take 7's node too; the lookup
        // then finds nothing and 7 is skipped. The stored pointer may be stale, so it is only
        // compared with the selected node, not followed.
        TTreeNode* still = k ? Nodes()->FNodeList->NodeOf(k) : nullptr;
        if (!still) {
          TTreeNode* s = HandleAllocated() ? Selected() : nullptr;
          if (!(s && s == n && TDCTreeNodes::KeyOf(s) == k)) continue;
          still = s;
        }
        Nodes()->Delete(still);
      }
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
  }
  if (FSource && FSource->CanPerform(0, tpRefreshAfterDelete)) Refresh();
  // The view did not report its selection to the source while the batch was open, so the change is
  // announced again here.
  Change(Selected());
  FPendingNode = Selected();
  DoSelectionChanged();
}
