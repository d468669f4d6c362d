// The source-bound list view of unit DcTree (declared in DcTree.h).
#include <algorithm>

#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "toolkit/DcTree.h"
#include "toolkit/dcconsts.h"

namespace {
// In the two child modes a record's ParentKey names the folder that receives the node; in the
// other modes TrackInsert looks the same field up as a sibling.
bool IsChildAttach(TNodeAttachMode Mode) { return Mode == naAddChild || Mode == naAddChildFirst; }
}  // namespace

// ===========================================================================
// TDCListItem

IMPLEMENT_CLASS(TDCListItem, p) {}

// In a bound list only the source is asked to move the node, and the rows follow when its tnMove
// notification reaches MoveTracked. Without a source, or with folder key -1, the rows are
// reordered here and the moved one is selected.
void TDCListItem::MoveTo(TListItem* Destination, TNodeAttachMode Mode) {
  TCustomDCListView* view = FDCItems ? FDCItems->DcView() : nullptr;
  if (!view) return;
  if (view->FSource && FDCItems->FolderKey() != -1) {
    view->FSource->MoveNode(FKey, TDCListItems::KeyOf(Destination), Mode);
    return;
  }
  // Destination counts only for naInsert, where the item lands in front of it; the other modes
  // pass null, which PlaceItem takes as the end of the list.
  view->PlaceItem(this, Mode == naInsert ? Destination : nullptr);
  SetSelected(true);
  SetFocused(true);
}

IMPLEMENT_CLASS(TItemList, p) {}

// ===========================================================================
// TDCListItems

IMPLEMENT_CLASS(TDCListItems, p) {}

// FItemList finds rows by node key and is owned here. Its entries are kept in step by the view:
// FillItem adds them, Delete removes them, and each reload clears them.
TDCListItems::TDCListItems(TCustomDCListView* AView) : TDrawListItems(AView), FItemList(new TItemList()) {}

TDCListItems::~TDCListItems() { delete FItemList; }

// The cast holds because the constructor accepts no other kind of view.
TCustomDCListView* TDCListItems::DcView() const { return static_cast<TCustomDCListView*>(FView); }

// Decides whether AddItem, Delete and Clear go to the source or to the plain list. A folder key of
// -1 leaves the list unbound even while a source is set.
bool TDCListItems::Bound() const { return DcView() && DcView()->FSource && FFolderKey != -1; }

// Accepts null and items of other classes and answers 0 for them, so callers can pass Selected()
// unchecked. Key 0 therefore means "no node" throughout.
NativeInt TDCListItems::KeyOf(TListItem* Item) {
  auto* i = dynamic_cast<TDCListItem*>(Item);
  return i ? i->Key() : 0;
}

// The selected row is tried first as a shortcut before the key list is searched. Key 0 finds
// nothing, since FillItem does not register rows with that key.
TListItem* TDCListItems::FindItem(NativeInt Key) {
  if (!Key) return nullptr;
  TListItem* sel = FView && FView->HandleAllocated() ? FView->Selected() : nullptr;
  if (sel && KeyOf(sel) == Key) return sel;
  return FItemList->ItemOf(Key);
}

// A bound list gets its new row through the source's tnInsert notification, so the null result
// here does not mean failure. For naInsert the reference is the key of the row at Index, or 0 when
// Index is out of range, as in an empty list; other modes refer to the shown folder.
TListItem* TDCListItems::AddItem(Integer Index, const String& Caption, TNodeAttachMode Mode) {
  if (!Bound()) return TDrawListItems::AddItem(Index, Caption, Mode);
  TTreeSource* src = DcView()->FSource;
  if (Mode == naInsert) {
    if (Index >= 0 && Index < Count()) src->InsertNode(KeyOf(Item(Index)), Caption, naInsert);
    else src->InsertNode(0, Caption, Mode);
  } else {
    src->InsertNode(FFolderKey, Caption, Mode);
  }
  return nullptr;
}

// When bound, the row disappears through tnDelete, which HandleNotification lets through even
// during an update. The source's current node is set afterwards, so it follows the selection left
// after the deletion, or becomes 0 if there is none.
void TDCListItems::Delete(Integer Index) {
  if (!Bound()) {
    TDrawListItems::Delete(Index);
    return;
  }
  TTreeSource* src = DcView()->FSource;
  src->DeleteNode(KeyOf(Item(Index)));
  src->SetCurrent(KeyOf(FView->Selected()));
}

// In a bound list this deletes nodes in the source, not just rows in the view. To empty only the
// display, use Items()->Clear() together with FItemList->ClearItems(), as Reload does.
void TDCListItems::Clear() {
  if (!Bound()) {
    TDrawListItems::Clear();
    return;
  }
  TCustomDCListView* v = DcView();
  v->BeginUpdate();
  try {
    v->FSource->DeleteAll();
  } catch (...) {
    // The update count must be balanced before the exception leaves, or the view would go on
    // ignoring notifications other than tnDelete.
    v->EndUpdate();
    throw;
  }
  v->EndUpdate();
}

// ===========================================================================
// TCustomDCListView

IMPLEMENT_CLASS(TCustomDCListView, p) {}

TCustomDCListView::TCustomDCListView(TComponent* AOwner) : TCustomDrawListView(AOwner) {
  // The base class's item object is replaced so that DCItems() can rely on finding a TDCListItems.
  delete FDrawItems;
  FDrawItems = new TDCListItems(this);
  // The menu has no owner, so the destructor has to delete it.
  FPopup = new TPopupMenu(nullptr);
  FObjects = new TList();
  // The view registers without naming a source, which is why HandleNotification compares the
  // sender with FSource.
  SourceViews()->Add(TDCNotifyProc(this, &TCustomDCListView::SourceNotify));
}

// Leaves the notification list while the object is still whole. FDestroying makes Reload and
// HandleNotification do nothing from here on.
void TCustomDCListView::BeforeDestruction() {
  FDestroying = true;
  SourceViews()->RemoveObject(this);
  TCustomDrawListView::BeforeDestruction();
}

TCustomDCListView::~TCustomDCListView() {
  FDestroying = true;
  SourceViews()->RemoveObject(this);
  // Once this destructor body ends, virtual calls no longer reach this class's Delete, so the key
  // entries are dropped now rather than row by row.
  DCItems()->FItemList->ClearItems();
  // Without this the source would later notify a view that no longer exists.
  if (FSource) FSource->RemoveFreeNotification(this);
  delete FPopup;
  delete FObjects;
}

TListItem* TCustomDCListView::CreateListItem() { return new TDCListItem(Items(), DCItems()); }

// A new source starts at its top level, whatever folder was shown before, and this also ends the
// unbound state of key -1. The source's sort type is adopted only if the view has none of its own.
void TCustomDCListView::SetSource(TTreeSource* Value) {
  if (FSource == Value) return;
  if (FSource) FSource->RemoveFreeNotification(this);
  FSource = Value;
  if (Value) {
    Value->FreeNotification(this);
    if (SortType() == stNone) SetSortType(Value->GetSortType());
  }
  Reload(0);
  UpdateImages();
}

// Changes source and level with a single reload. Unlike SetSource it leaves the sort type alone,
// and a Key of -1 leaves the list empty and unbound.
void TCustomDCListView::ShowLevel(TTreeSource* ASource, NativeInt Key) {
  if (ASource == FSource && Key == FolderKey()) return;
  if (ASource != FSource) {
    if (FSource) FSource->RemoveFreeNotification(this);
    FSource = ASource;
    if (ASource) ASource->FreeNotification(this);
    UpdateImages();
  }
  Reload(Key);
}

void TCustomDCListView::ShowParentLevel() {
  if (FSource) Reload(FSource->GetParentKey(FolderKey()));
}

// Before the window exists nothing is assigned; CreateWnd calls this again. With no source the
// present image lists stay.
void TCustomDCListView::UpdateImages() {
  if (!FSource || !HandleAllocated()) return;
  SetLargeImages(FSource->GetLargeImages());
  SetSmallImages(FSource->GetImages());
  SetStateImages(FSource->GetStateImages());
}

void TCustomDCListView::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomDrawListView::Notification(AComponent, Operation);
  if (Operation != opRemove || AComponent != FSource) return;
  // Cleared before the rows go, because Change could otherwise report a selection to a source that
  // is being destroyed.
  FSource = nullptr;
  if (!FDestroying && !ComponentState().Contains(csDestroying)) {
    Items()->Clear();
    DCItems()->FItemList->ClearItems();
  }
}

void TCustomDCListView::CreateWnd() {
  TCustomDrawListView::CreateWnd();
  if (FSource) {
    // Until now Reload could only remember the folder key; with the window in place the rows can
    // be loaded.
    Reload(FolderKey());
    UpdateImages();
  }
}

// Calls may nest, and each needs its EndUpdate with the same source still set, since the source is
// bracketed too. While the count is above zero, notifications except tnDelete are ignored and
// Change does not report to the source.
void TCustomDCListView::BeginUpdate() {
  FUpdateCount++;
  Items()->BeginUpdate();
  if (FSource) FSource->BeginUpdate();
}

void TCustomDCListView::EndUpdate() {
  if (FSource) FSource->EndUpdate();
  Items()->EndUpdate();
  // Lowered last, so notifications sent from within the source's own EndUpdate still find the view
  // updating and are skipped.
  if (FUpdateCount > 0) FUpdateCount--;
}

void TCustomDCListView::SetOptions(TListViewOptions Value) {
  if (FOptions == Value) return;
  FOptions = Value;
  // Key 0 stands for the source's current node, so a view that now follows the source catches up
  // at once.
  if (FSource && (Value.Contains(loCanNavigate) || Value.Contains(loShowSubItems))) NavigateTo(0);
}

// ---- loading ----

void TCustomDCListView::Reload(NativeInt Key) {
  // While loading, being destroyed or without a window, only the folder key is kept for a later
  // load.
  if (ComponentState().Contains(csReading) || ComponentState().Contains(csLoading) || FDestroying ||
      ComponentState().Contains(csDestroying) || !HandleAllocated()) {
    DCItems()->FFolderKey = Key;
    return;
  }
  // Read before the rows are cleared, because the item itself does not survive the reload and only
  // its key can find the matching new row.
  NativeInt selected = TDCListItems::KeyOf(Selected());
  BeginUpdate();
  try {
    // Items() is used on purpose: DCItems()->Clear() would make a bound source delete its nodes.
    Items()->Clear();
    DCItems()->FItemList->ClearItems();
    // The source calls EnumCallback for the children of Key, and each call appends one row. Key -1
    // loads nothing.
    if (FSource && Key != -1) FSource->EnumChildren(Key, TNodeRecProc(this, &TCustomDCListView::EnumCallback));
  } catch (...) {
    EndUpdate();
    DCItems()->FFolderKey = Key;
    throw;
  }
  EndUpdate();
  DCItems()->FFolderKey = Key;
  // The earlier node is selected again if it is on the new level. If it was key 7 and no row has
  // key 7, the first row is taken, unless something is already selected.
  TListItem* sel = DCItems()->FindItem(selected);
  if (!sel && !Selected() && Items()->Count() > 0) sel = Items()->Item(0);
  if (sel) SelectOnly(sel);
}

void TCustomDCListView::EnumCallback(TNodeRec& Rec) { FillItem(Items()->Add(), Rec); }

void TCustomDCListView::FillItem(TListItem* Item, const TNodeRec& Rec) {
  auto* i = dynamic_cast<TDCListItem*>(Item);
  if (!i) return;
  i->SetCaption(NodeCaption(Rec.Text));
  i->SubItems()->SetText(NodeColumns(Rec.Text));
  // The old entry must go before SetKey overwrites the key it is filed under. An item refilled
  // from key 5 to key 9 loses entry 5 here and gains entry 9 below.
  if (i->Key() != Rec.Key) {
    DCItems()->FItemList->RemoveItem(i->Key(), i);
    i->SetKey(Rec.Key);
  }
  i->SetImageIndex(Rec.ImageIndex);
  i->SetStateIndex(Rec.StateIndex);
  i->SetOverlayIndex(Rec.OverlayIndex);
  i->SetData(Rec.Data);
  if (Rec.Key) DCItems()->FItemList->AddItem(Rec.Key, i);
}

// A null Item just clears the selection.
void TCustomDCListView::SelectOnly(TListItem* Item) {
  ClearSelection();
  if (!Item) return;
  Item->SetSelected(true);
  Item->SetFocused(true);
  Item->MakeVisible(false);
}

// Builds the wanted order without Item, then puts Item back in front of Before. With rows A B C D,
// placing D before B gives A D B C. A null Before, or one that is not in the list, means the end.
void TCustomDCListView::PlaceItem(TListItem* Item, TListItem* Before) {
  std::vector<TListItem*> order;
  for (Integer i = 0; i < Items()->Count(); i++)
    if (Items()->Item(i) != Item) order.push_back(Items()->Item(i));
  order.insert(Before ? std::find(order.begin(), order.end(), Before) : order.end(), Item);
  ReorderListItems(this, order);
}

// Passes the rows on in their present index order; nothing is compared.
void TCustomDCListView::SortByIndex() {
  std::vector<TListItem*> order;
  for (Integer i = 0; i < Items()->Count(); i++) order.push_back(Items()->Item(i));
  ReorderListItems(this, order);
}

// ---- navigation ----

void TCustomDCListView::NavigateTo(NativeInt Key) {
  if (!FSource || !HandleAllocated()) return;
  // Key 0 asks for the source's current node; if that is 0 as well, the view stays as it is.
  if (!Key) Key = FSource->GetCurrent();
  if (!Key) return;
  // The value -1 cancels a label edit in progress, since a reload could remove the row being
  // edited.
  if (IsEditing()) SendMessage(Handle(), LVM_EDITLABEL, WPARAM(-1), 0);
  // An unfocused view opens a node that has children and shows them. A focused one is in use, so
  // it stays on the node's own level and only moves the selection.
  if (FOptions.Contains(loShowSubItems) && !Focused() && FSource->HasChildren(Key)) {
    ShowLevel(FSource, Key);
    return;
  }
  // To select node 12 under parent 4 while folder 9 is shown, level 4 is loaded first. A row
  // already selected is then left alone, which spares a needless change event.
  NativeInt parent = FSource->GetParentKey(Key);
  if (parent != FolderKey()) Reload(parent);
  TListItem* item = DCItems()->FindItem(Key);
  if (!item || item->Selected()) return;
  SelectOnly(item);
}

void TCustomDCListView::TellSourceSelection() {
  if (FSource) FSource->SetCurrent(TDCListItems::KeyOf(Selected()));
}

// ---- notifications ----

void TCustomDCListView::SourceNotify(TObject* Sender, NativeInt Arg, NativeInt Code) {
  // Arg points to a TNodeRecList for tnItemsChanged and to a single TNodeRec for the other codes.
  // The cast here only carries the address; HandleNotification casts it back when List is true.
  HandleNotification(Sender, reinterpret_cast<TNodeRec*>(Arg), Integer(Code), Code == tnItemsChanged);
}

void TCustomDCListView::HandleNotification(TObject* Sender, TNodeRec* Rec, Integer Code, bool List) {
  if (FDestroying || ComponentState().Contains(csDestroying) || !Rec || !Sender || Sender != FSource) return;
  // Deletions must pass during an update: DeleteSelected and Clear open one themselves and depend
  // on tnDelete to remove the rows.
  if (FUpdateCount > 0 && Code != tnDelete) return;
  TDCListItems* items = DCItems();
  switch (Code) {
    case tnItemsChanged: {
      if (!HandleAllocated()) return;
      // A posted change carries one record, which is wrapped in a list so both forms share the
      // loop below.
      TNodeRecList single;
      const TNodeRecList* list = List ? reinterpret_cast<TNodeRecList*>(Rec) : nullptr;
      if (!list) {
        single.push_back(*Rec);
        list = &single;
      }
      bool batch = list->size() >= 2;
      if (batch) BeginUpdate();
      // Records whose key has no row here are skipped, so the source may report changes from any
      // level.
      for (const TNodeRec& r : *list)
        if (TListItem* item = items->FindItem(r.Key)) {
          item->SetCaption(NodeCaption(r.Text));
          item->SubItems()->SetText(NodeColumns(r.Text));
          item->SetImageIndex(r.ImageIndex);
          item->SetStateIndex(r.StateIndex);
          item->SetOverlayIndex(r.OverlayIndex);
        }
      if (batch) EndUpdate();
      return;
    }
    case tnRefresh:
      // Nothing is lost without a window, because CreateWnd loads the rows afresh.
      if (!HandleAllocated()) return;
      // the whole source again: its keys may all be new, so from its top
      if (!Rec->Key) Reload(FolderKey() == -1 ? -1 : 0);
      else if (Rec->Key == FolderKey()) Reload(FolderKey());
      return;
    case tnDelete:
      // Data 1: every child of the key goes (a posted record carries its source there instead)
      if (Rec->Data == reinterpret_cast<Pointer>(1) || Rec->Key == FolderKey()) {
        Items()->Clear();
        items->FItemList->ClearItems();
      } else if (TListItem* item = items->FindItem(Rec->Key)) {
        item->Delete();
      }
      return;
    case tnNavigate:
      if (FOptions.Contains(loCanNavigate)) NavigateTo(Rec->Key);
      return;
    case tnInsert:
      if (FOptions.Contains(loTrackInsert) && HandleAllocated()) TrackInsert(*Rec);
      return;
    case tnMove:
      if (HandleAllocated()) MoveTracked(*Rec);
      return;
    case tnImagesChanged: UpdateImages(); return;
    default: return;
  }
}

void TCustomDCListView::TrackInsert(const TNodeRec& Rec) {
  TDCListItems* items = DCItems();
  // A node that already has a row is not added twice.
  if (!Rec.Key || items->FindItem(Rec.Key)) return;
  const NativeInt folder = FolderKey(), root = FSource->GetRoot();
  if (folder == -1) return;
  // The top level can be named by key 0 or by the source's root key, so both count as the same
  // folder here.
  const bool rootLevel = folder == 0 || folder == root;
  TListItem* sibling = items->FindItem(Rec.ParentKey);
  TListItem* item = nullptr;
  // With folder 4 shown, a child of 4 gets a row and a child of 5 does not, unless 4 is the root
  // and 5 is not involved.
  if (IsChildAttach(Rec.Mode)) {
    // a child of the shown folder
    if (Rec.ParentKey == folder || (rootLevel && (Rec.ParentKey == root || Rec.ParentKey == -1)))
      item = Items()->Add();
  } else if (Rec.Mode == naInsert) {
    if (sibling) item = Items()->Insert(sibling->Index());
  } else if (sibling || (rootLevel && (Rec.ParentKey == root || Rec.ParentKey == -1 || Rec.ParentKey == 0))) {
    // beside an item of this level, or at the top of the shown top level
    item = Items()->Add();
  }
  // The node belongs to a level that is not shown.
  if (!item) return;
  FillItem(item, Rec);
  FSource->AddKey(Rec.Key);
  SortByIndex();
  SelectOnly(item);
}

void TCustomDCListView::MoveTracked(const TNodeRec& Rec) {
  TDCListItems* items = DCItems();
  TListItem* moved = items->FindItem(Rec.Key);
  TListItem* target = items->FindItem(Rec.TargetKey);
  // The case depends on which rows are in view: with both, the moved row changes place; with only
  // the moved one, it is removed; with only the target, a new row is made for the arriving node.
  if (moved && target) {
    if (moved == target) return;
    TListItem* before = nullptr;
    if (Rec.Mode == naInsert) before = target;
    else if (Rec.Mode == naAddFirst) before = Items()->Item(0);
    PlaceItem(moved, before);
  } else if (moved) {
    moved->Delete();
  } else if (target) {
    // This relies on the declared order of TNodeAttachMode: modes before naInsert append the row,
    // while naInsert and later ones put it at the target's position.
    TListItem* item = Rec.Mode < naInsert ? Items()->Add() : Items()->Insert(target->Index());
    FillItem(item, Rec);
  }
}

// ---- the platform's events ----

void TCustomDCListView::Delete(TListItem* Item) {
  // The entry goes while the item can still be read; otherwise FindItem could return a row that no
  // longer exists.
  if (auto* i = dynamic_cast<TDCListItem*>(Item); i && i->Key()) DCItems()->FItemList->RemoveItem(i->Key(), i);
  TCustomDrawListView::Delete(Item);
}

void TCustomDCListView::Change(TListItem* Item, Integer Change) {
  TCustomDrawListView::Change(Item, Change);
  // Only a focused view reports, so a selection made by NavigateTo in an unfocused view is not
  // echoed back to the source. The source is also spared the passing states of an update.
  if (FUpdateCount == 0 && FSource && Item && Item->Selected() && Focused()) TellSourceSelection();
}

bool TCustomDCListView::CanEdit(TListItem* Item) {
  // The source can forbid the edit before the base class is asked; with folder key -1 it has no
  // say.
  if (FSource && FolderKey() != -1 && !FSource->CanPerform(TDCListItems::KeyOf(Item), tpEdit)) return false;
  return TCustomDrawListView::CanEdit(Item);
}

void TCustomDCListView::Edit(const LVITEM& Item) {
  TListItem* item = ItemFromParam(Item.lParam);
  // The text pointer is null when the user cancelled the edit, and then nothing is renamed.
  if (item && Item.pszText && FSource && !ComponentState().Contains(csDestroying))
    FSource->RenameNode(TDCListItems::KeyOf(item), String(Item.pszText));
  TCustomDrawListView::Edit(Item);
}

void TCustomDCListView::CNNotify(TMessage& Message) {
  auto* hdr = reinterpret_cast<NMHDR*>(Message.LParam);
  // If the source does not allow dragging the selected node, the message stops here and the base
  // class never starts the drag.
  if (hdr && (hdr->code == LVN_BEGINDRAG || hdr->code == LVN_BEGINRDRAG) && FSource &&
      !FSource->CanPerform(TDCListItems::KeyOf(Selected()), tpDrag)) {
    Message.Result = 0;
    return;
  }
  TCustomDrawListView::CNNotify(Message);
}

// ---- keys and mouse ----

void TCustomDCListView::KeyDown(Word& Key, TShiftState Shift) {
  // During a label edit the keys belong to the edit box, so they skip the source actions.
  if (!IsEditing() && !ReadOnly() &&
      FKeys.KeyDown(Key, Shift, [this](TSourceViewInput::TAction a, TShiftState s) { return TakeKey(a, s); }))
    return;
  TCustomDrawListView::KeyDown(Key, Shift);
}

// True means the key is used up, even if nothing was done; false leaves it unhandled. Without a
// selection the source is asked about key 0.
bool TCustomDCListView::TakeKey(TSourceViewInput::TAction Action, TShiftState) {
  TListItem* sel = Selected();
  NativeInt key = TDCListItems::KeyOf(sel);
  switch (Action) {
    case TSourceViewInput::kaExecute:
      if (!FOptions.Contains(loProcessEnterKey)) return false;
      if (FSource && sel) FSource->ExecuteNode(key);
      return true;
    case TSourceViewInput::kaInsert:
      if (!FOptions.Contains(loProcessInsKey) || (FSource && !FSource->CanPerform(key, tpInsertSibling))) return false;
      // With no selection the new node goes before the first row; in an empty bound list index 0
      // is out of range, so AddItem passes key 0.
      DCItems()->AddItem(sel ? sel->Index() : 0, String(), naInsert);
      return true;
    case TSourceViewInput::kaDelete:
      if (!FOptions.Contains(loProcessDelKey) || (FSource && !FSource->CanPerform(key, tpDelete))) return false;
      DeleteSelected();
      return true;
    case TSourceViewInput::kaEdit:
      if (!sel || !FOptions.Contains(loCanEdit)) return false;
      // A refusal by the source still uses up the key.
      if (!FSource || FSource->CanPerform(key, tpEdit)) sel->EditCaption();
      return true;
  }
  return false;
}

void TCustomDCListView::KeyPress(char& Key) {
  if (!FKeys.KeyPress(Key)) TCustomDrawListView::KeyPress(Key);
}

void TCustomDCListView::WndProc(TMessage& Message) {
  if (Message.Msg == WM_LBUTTONDBLCLK && FOptions.Contains(loProcessDblClick) && FSource && !ReadOnly()) {
    // The base class handles the click first, so the selection read next is the one the
    // double-click left behind.
    TCustomDrawListView::WndProc(Message);
    if (TListItem* sel = Selected()) FSource->ExecuteNode(TDCListItems::KeyOf(sel));
    return;
  }
  TCustomDrawListView::WndProc(Message);
}

void TCustomDCListView::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case DCM_TREESOURCENOTIFY: {
      TNodeRec rec;
      // WParam identifies the posted record, which is copied into rec; if none is found the
      // message is dropped. LParam is the notification code.
      if (SourceViews()->TakePosted(this, Message.WParam, rec))
        HandleNotification(static_cast<TObject*>(rec.Data), &rec, Integer(Message.LParam), false);
      return;
    }
    case WM_SETFOCUS:
      TCustomDrawListView::Dispatch(Message);
      // Selections made without focus were not reported by Change, so the source is brought up to
      // date when focus arrives.
      if (FSource) TellSourceSelection();
      return;
  }
  TCustomDrawListView::Dispatch(Message);
}

void TCustomDCListView::DoContextPopup(TPoint MousePos, bool& Handled) {
  if (FOptions.Contains(loSmartPopup) && FSource) {
    if (SmartPopup(TSourceViewInput::PopupPoint(this, MousePos))) {
      Handled = true;
      return;
    }
  }
  TCustomDrawListView::DoContextPopup(MousePos, Handled);
}

// Needs a source, which the caller has checked. The menu is for the source itself if it allows
// tpPopupSource or no row is selected, otherwise for the selected node's object. False, as when
// that object is no component, leads to the ordinary popup.
bool TCustomDCListView::SmartPopup(TPoint Screen) {
  if (!FSource->CanPerform(0, tpPopup)) return false;
  TObject* edited = FSource;
  if (!FSource->CanPerform(0, tpPopupSource))
    if (TListItem* sel = Selected()) edited = FSource->GetObject(TDCListItems::KeyOf(sel));
  auto* component = dynamic_cast<TComponent*>(edited);
  if (!component) return false;
  ShowComponentPopup(this, FPopup, component, Screen);
  return true;
}

// ---- drag and drop ----

void TCustomDCListView::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  // An assigned handler decides alone; the default accepts only drags that began in this view.
  if (OnDragOver) {
    TCustomDrawListView::DragOver(Source, X, Y, State, Accept);
    return;
  }
  // The drag may arrive wrapped in a drag object, so the control is taken out before comparing.
  auto* obj = dynamic_cast<TBaseDragControlObject*>(Source);
  TObject* from = obj ? static_cast<TObject*>(obj->Control()) : Source;
  Accept = from == this;
}

void TCustomDCListView::DragDrop(TObject* Source, int X, int Y) {
  if (OnDragDrop) {
    TCustomDrawListView::DragDrop(Source, X, Y);
    return;
  }
  auto* sel = dynamic_cast<TDCListItem*>(Selected());
  TListItem* target = GetItemAt(X, Y);
  if (!sel || !target || target == sel) return;
  // Dragging up inserts before the target, dragging down places the row behind it. In A B C D E, D
  // dropped on B gives A D B C E, and B dropped on D goes before E, giving A C D B E. Behind the
  // last row there is nothing to insert before, hence naAdd.
  if (target->Index() < sel->Index()) {
    sel->MoveTo(target, naInsert);
  } else if (target->Index() + 1 < Items()->Count()) {
    sel->MoveTo(Items()->Item(target->Index() + 1), naInsert);
  } else {
    sel->MoveTo(target, naAdd);
  }
}

// ---- deleting ----

void TCustomDCListView::DeleteSelected() {
  TListItem* first = Selected();
  if (!first) return;
  if (FOptions.Contains(loConfirmDelete) &&
      MessageDlg(DCMessage(SDCDeleteItems), mtConfirmation, TMsgDlgButtons{mbYes, mbNo}) != mrYes)
    return;
  // The selection is recorded up front because it shifts as rows disappear.
  std::vector<Integer> indexes;
  for (Integer i = 0; i < Items()->Count(); i++)
    if (Items()->Item(i)->Selected()) indexes.push_back(i);
  FObjects->Clear();
  if (FSource)
    for (Integer i : indexes)
      if (TObject* o = FSource->GetObject(TDCListItems::KeyOf(Items()->Item(i))); o && FObjects->IndexOf(o) < 0)
        FObjects->Add(o);
  // Sent before anything is deleted, so receivers can still use the objects. An object shared by
  // several rows is listed once.
  if (FObjects->Count() > 0) BroadcastMessage(DCM_DELETINGOBJECTS, 0, reinterpret_cast<NativeInt>(FObjects));
  const Integer oldIndex = first->Index();
  BeginUpdate();
  try {
    // Going from the highest index down keeps the lower ones valid: with 1 and 3 selected,
    // removing 3 leaves 1 in place. The count is checked each time because one deletion may take
    // further rows with it.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it)
      if (*it < Items()->Count()) DCItems()->Delete(*it);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  if (FSource && FSource->CanPerform(0, tpRefreshAfterDelete)) Reload(FolderKey());
  // The selection stays near the old place: if rows 3 and 4 of five go, oldIndex is 3 and three
  // rows remain, so row 2 is selected.
  if (Integer n = Items()->Count(); n > 0) SelectOnly(Items()->Item(std::min(oldIndex, n - 1)));
  // Changes during the update were not passed to the source, so the final selection is reported
  // now if the view has focus. In an empty list the item is null and only the base class hears of
  // it.
  Change(Selected(), ctState);
}

// ===========================================================================
// TDCListView

#define DCL_EVENT(name) p.Prop(#name, static_cast<decltype(L::name) L::*>(&L::name))

IMPLEMENT_CLASS(TDCListView, p) {
  using L = TDCListView;
  p.Prop("AllocBy", &L::AllocBy, &L::SetAllocBy).Default(0);
  p.Prop("BorderStyle", &L::BorderStyle, &L::SetBorderStyle).Default(bsSingle);
  p.Prop("Checkboxes", &L::Checkboxes, &L::SetCheckboxes).Default(false);
  p.Prop("ColumnClick", &L::ColumnClick, &L::SetColumnClick).Default(true);
  p.Prop("Columns", &L::Columns, &L::SetColumns);
  p.Prop("FlatScrollBars", &L::FlatScrollBars, &L::SetFlatScrollBars).Default(false);
  p.Prop("FullDrag", &L::FullDrag, &L::SetFullDrag).Default(false);
  p.Prop("GridLines", &L::GridLines, &L::SetGridLines).Default(false);
  p.Prop("HideSelection", &L::HideSelection, &L::SetHideSelection).Default(true);
  p.Prop("HotTrack", &L::HotTrack, &L::SetHotTrack).Default(false);
  p.Prop("HotTrackStyles", &L::HotTrackStyles, &L::SetHotTrackStyles).Default(THotTrackStyles());
  p.Prop("IconOptions", &L::IconOptions, &L::SetIconOptions);
  p.Prop("MultiSelect", &L::MultiSelect, &L::SetMultiSelect).Default(false);
  p.Prop("ReadOnly", &L::ReadOnly, &L::SetReadOnly).Default(false);
  p.Prop("RowSelect", &L::RowSelect, &L::SetRowSelect).Default(false);
  p.Prop("ShowColumnHeaders", &L::ShowColumnHeaders, &L::SetShowColumnHeaders).Default(true);
  p.Prop("TabStop", &L::TabStop, &L::SetTabStop).Default(true);
  p.Prop("TabOrder", &L::TabOrder, &L::SetTabOrder);
  p.Prop("ViewStyle", &L::ViewStyle, &L::SetViewStyle).Default(vsIcon);
  p.Prop("Regional", &L::Regional, &L::SetRegional).Default(false);
  p.Prop("Options", &L::Options, &L::SetOptions).Default(DefaultListViewOptions);
  // The link to a source is stored only in design mode.
  p.Prop("Source", &L::Source, &L::SetSource).Stored([](L* v) { return v->ComponentState().Contains(csDesigning); });
  p.Prop("Version", &L::Version, &L::SetVersion).Stored(false);
  // The address of an inherited member has the type of the class that declares it, so the macro
  // casts it to a member of TDCListView and leaves the event's own type unchanged.
  DCL_EVENT(OnChange);
  DCL_EVENT(OnChanging);
  DCL_EVENT(OnColumnClick);
  DCL_EVENT(OnCompare);
  DCL_EVENT(OnDeletion);
  DCL_EVENT(OnEdited);
  DCL_EVENT(OnEditing);
  DCL_EVENT(OnGetImageIndex);
  DCL_EVENT(OnInsert);
  DCL_EVENT(OnKeyDown);
  DCL_EVENT(OnKeyPress);
  DCL_EVENT(OnKeyUp);
  DCL_EVENT(OnSelectionChanged);
}

#undef DCL_EVENT
