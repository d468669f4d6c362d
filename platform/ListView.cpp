/*
 * Presents the system's list view window as objects: a view that owns its items, its columns and
 * its icon options, kept in step with the window by messages in both directions. While a window
 * exists it holds the selection, focus, overlay and state images; DestroyWnd copies them into the
 * items and CreateWnd hands them back, so the objects outlive any one window. An item finds its
 * row by its place in the item list, so that list must have the order of the window's rows, and
 * SyncOrderFromWindow restores this after a sort. Notifications arrive in CNNotify, which turns
 * the row's lParam back into an item and fires the view's events. Handlers may delete items, so an
 * item is looked up again before it is used after such an event.
 */
#include "platform/ListView.h"

#include <algorithm>

#include "platform/SysUtils.h"

// ===========================================================================
// Columns

IMPLEMENT_CLASS(TListColumn, p) {
  p.Prop("Alignment", &TListColumn::Alignment, &TListColumn::SetAlignment).Default(taLeftJustify);
  p.Prop("AutoSize", &TListColumn::AutoSize, &TListColumn::SetAutoSize).Default(false);
  p.Prop("Caption", &TListColumn::Caption, &TListColumn::SetCaption);
  p.Prop("ImageIndex", &TListColumn::ImageIndex, &TListColumn::SetImageIndex).Default(-1);
  p.Prop("MaxWidth", &TListColumn::MaxWidth, &TListColumn::SetMaxWidth).Default(0);
  p.Prop("MinWidth", &TListColumn::MinWidth, &TListColumn::SetMinWidth).Default(0);
  p.Prop("Tag", &TListColumn::Tag, &TListColumn::SetTag).Default(0);
  // Reads the stored width rather than Width(), which would ask the window while there is one.
  p.Prop("Width", &TListColumn::StoredWidth, &TListColumn::SetWidth).Default(50);
}

TListColumn::TListColumn(TCollection* c) : TCollectionItem(c) {}

// Copies the fields past their setters, so that the one Changed call at the end covers them all
// instead of one call for each property.
void TListColumn::Assign(TPersistent* source) {
  if (auto* s = dynamic_cast<TListColumn*>(source)) {
    FCaption = s->FCaption;
    FWidth = s->FWidth;
    FAlignment = s->FAlignment;
    FAutoSize = s->FAutoSize;
    FMinWidth = s->FMinWidth;
    FMaxWidth = s->FMaxWidth;
    FImageIndex = s->FImageIndex;
    FTag = s->FTag;
    Changed(false);
    return;
  }
  TCollectionItem::Assign(source);
}

String TListColumn::DisplayName() { return FCaption.empty() ? TCollectionItem::DisplayName() : FCaption; }

TCustomListView* TListColumn::ListView() {
  auto* cols = dynamic_cast<TListColumns*>(Collection());
  return cols ? cols->Owner() : nullptr;
}

void TListColumn::SetCaption(const String& v) {
  if (FCaption == v) return;
  FCaption = v;
  Changed(false);
}

// While the window exists the answer is its own width, which the user may have dragged; FWidth can
// lag behind it until DestroyWnd reads the widths back. The column's index serves as the window's
// column number because UpdateColumns inserts the columns in that order.
Integer TListColumn::Width() {
  TCustomListView* lv = ListView();
  if (lv && lv->HandleAllocated()) return Integer(SendMessage(lv->Handle(), LVM_GETCOLUMNWIDTH, WPARAM(Index()), 0));
  return FWidth;
}

// A limit of 0 means no limit. The maximum is applied last and so wins over a larger minimum: with
// a minimum of 100 and a maximum of 80, a width of 50 becomes 100 and then 80. An equal value is
// still passed on, unlike in the other setters, since the window's width may have moved away from
// FWidth.
void TListColumn::SetWidth(Integer v) {
  if (FMinWidth > 0) v = std::max(v, FMinWidth);
  if (FMaxWidth > 0) v = std::min(v, FMaxWidth);
  FWidth = v;
  Changed(false);
}

void TListColumn::SetAlignment(TAlignment v) {
  if (FAlignment == v) return;
  FAlignment = v;
  Changed(false);
}

void TListColumn::SetAutoSize(bool v) {
  if (FAutoSize == v) return;
  FAutoSize = v;
  Changed(false);
}

IMPLEMENT_CLASS(TListColumns, p) {}

TListColumns::TListColumns(TCustomListView* owner) : TCollection(TListColumn::StaticClass()), FOwner(owner) {}

TPersistent* TListColumns::GetOwner() { return FOwner; }

// A null item stands for a change to the collection as a whole, which rebuilds all the window's
// columns; a single item refreshes its own column.
void TListColumns::Update(TCollectionItem* item) {
  if (!FOwner) return;
  if (item) FOwner->UpdateColumn(item->Index());
  else FOwner->UpdateColumns();
}

// ===========================================================================
// Items

IMPLEMENT_CLASS(TListItem, p) {}

// The handler is what carries later edits of the sub-items to the window: a change of the list
// ends in PushSubItems.
TListItem::TListItem(TListItems* owner) : FOwner(owner), FSubItems(new TStringList) {
  FSubItems->OnChange = TNotifyEvent(this, &TListItem::SubItemsChanged);
}

TListItem::~TListItem() { delete FSubItems; }

// Goes through the setters so that a row already in a window follows. The state index is asked
// from the source by its method, because the source's FState is out of date while its own window
// holds the state. Selection, focus and position in the list are not copied, and FData is copied
// as a bare pointer.
void TListItem::Assign(TPersistent* source) {
  if (auto* s = dynamic_cast<TListItem*>(source)) {
    SetCaption(s->FCaption);
    SetImageIndex(s->FImageIndex);
    SetOverlayIndex(s->FOverlayIndex);
    SetStateIndex(s->StateIndex());
    SetIndent(s->FIndent);
    FData = s->FData;
    FSubItems->Assign(s->FSubItems);
    return;
  }
  TPersistent::Assign(source);
}

TCustomListView* TListItem::ListView() const { return FOwner ? FOwner->Owner() : nullptr; }

// A search through the owner's list from its start, so the cost grows with the row number.
// ItemWindow calls it, and with it the setters that talk to the window. An item without an owner
// answers -1.
Integer TListItem::Index() const { return FOwner ? FOwner->IndexOf(this) : -1; }

namespace {
// The window of the item's list view when it has one and holds the item.
HWND ItemWindow(const TListItem* item, Integer& index) {
  TCustomListView* lv = item->ListView();
  index = item->Index();
  if (!lv || !lv->HandleAllocated() || index < 0) return nullptr;
  return lv->Handle();
}
}  // namespace

void TListItem::SetCaption(const String& v) {
  if (FCaption == v) return;
  FCaption = v;
  Integer i;
  if (HWND h = ItemWindow(this, i)) {
    LVITEM it;
    it.mask = LVIF_TEXT;
    it.iItem = i;
    it.pszText = const_cast<char*>(FCaption.c_str());
    SendMessage(h, LVM_SETITEM, 0, LPARAM(&it));
  }
  // The default order goes by caption, so a new caption can move the item; its index may differ
  // after this call.
  if (TCustomListView* lv = ListView()) lv->SortIfWanted();
}

void TListItem::SetImageIndex(Integer v) {
  if (FImageIndex == v) return;
  FImageIndex = v;
  // The window asks for the image when it draws (I_IMAGECALLBACK).
  Integer i;
  if (HWND h = ItemWindow(this, i)) SendMessage(h, LVM_REDRAWITEMS, WPARAM(i), LPARAM(i));
}

void TListItem::SetOverlayIndex(Integer v) {
  if (FOverlayIndex == v) return;
  FOverlayIndex = v;
  // The window keeps the overlay in bits 8 to 11, where 0 means none, so the index is shifted up
  // by one: 2 becomes 3 and then 0x300, while -1 becomes 0. The clamp keeps the number within
  // those four bits, whereas FOverlayIndex keeps the value as given.
  UINT mask = INDEXTOOVERLAYMASK(UINT(std::clamp(v, -1, 14) + 1));
  Integer i;
  if (HWND h = ItemWindow(this, i)) {
    LVITEM it;
    it.state = mask;
    it.stateMask = LVIS_OVERLAYMASK;
    SendMessage(h, LVM_SETITEMSTATE, WPARAM(i), LPARAM(&it));
  } else {
    // Without a window the bits wait in FState, which ToWindow sends along with the row.
    FState = (FState & ~LVIS_OVERLAYMASK) | mask;
  }
}

void TListItem::SetIndent(Integer v) {
  if (FIndent == v) return;
  FIndent = v;
  Integer i;
  if (HWND h = ItemWindow(this, i)) {
    LVITEM it;
    it.mask = LVIF_INDENT;
    it.iItem = i;
    it.iIndent = v;
    SendMessage(h, LVM_SETITEM, 0, LPARAM(&it));
  }
}

// The mask 0xFFFF covers selection, focus, cut and drop marks as well as the overlay and state
// image numbers. FState counts only while there is no window for the item.
UINT TListItem::RawState() {
  Integer i;
  if (HWND h = ItemWindow(this, i)) return UINT(SendMessage(h, LVM_GETITEMSTATE, WPARAM(i), 0xFFFF));
  return FState;
}

bool TListItem::GetState(UINT bit) { return RawState() & bit; }

// With a window the control itself applies its selection rules and sends the change notifications.
// Without one the loop below keeps the same rules by hand, and no event is fired from here.
void TListItem::SetState(UINT bit, bool on) {
  Integer i;
  if (HWND h = ItemWindow(this, i)) {
    LVITEM it;
    it.state = on ? bit : 0;
    it.stateMask = bit;
    SendMessage(h, LVM_SETITEMSTATE, WPARAM(i), LPARAM(&it));
    return;
  }
  // Without a window: one focused item, and one selected unless the view selects many.
  TCustomListView* lv = ListView();
  if (on && lv && FOwner) {
    // Both tests may apply in one pass, since SetSelected hands over the selected and focused bits
    // together.
    for (TListItem* other : FOwner->FItems) {
      if (other == this) continue;
      if (bit & LVIS_FOCUSED) other->FState &= ~LVIS_FOCUSED;
      if ((bit & LVIS_SELECTED) && !lv->MultiSelect()) other->FState &= ~LVIS_SELECTED;
    }
  }
  FState = on ? (FState | bit) : (FState & ~bit);
}

// The state image number sits in bits 12 to 15 and counts from 1, with 0 for none: 0x2000 gives 2
// and so index 1, and a state without an image gives -1.
Integer TListItem::StateIndex() { return Integer((RawState() & LVIS_STATEIMAGEMASK) >> 12) - 1; }

void TListItem::SetStateIndex(Integer v) {
  // The reverse of StateIndex: -1 becomes image 0, which takes the image away, and 14 becomes 15,
  // the highest number the four bits can hold.
  UINT image = INDEXTOSTATEIMAGEMASK(UINT(std::clamp(v, -1, 14) + 1));
  Integer i;
  if (HWND h = ItemWindow(this, i)) {
    LVITEM it;
    it.state = image;
    it.stateMask = LVIS_STATEIMAGEMASK;
    SendMessage(h, LVM_SETITEMSTATE, WPARAM(i), LPARAM(&it));
    return;
  }
  FState = (FState & ~LVIS_STATEIMAGEMASK) | image;
}

// With check boxes the window uses state image 1 for an empty box and image 2 for a ticked one,
// which are the indexes 0 and 1 here. An item without a state image has index -1 and counts as not
// checked.
bool TListItem::Checked() { return StateIndex() == 1; }

void TListItem::SetChecked(bool v) { SetStateIndex(v ? 1 : 0); }

void TListItem::SetSubItems(TStrings* v) { FSubItems->Assign(v); }

void TListItem::SubItemsChanged(TObject*) { PushSubItems(); }

void TListItem::PushSubItems() {
  Integer i;
  HWND h = ItemWindow(this, i);
  if (!h) return;
  Integer n = FSubItems->Count();
  // FSubCount is the number of texts sent last time, so texts that have since been removed are
  // blanked in the window. Going from three sub-items to one sends the first text and then empty
  // strings for the second and third.
  for (Integer k = 0; k < std::max(n, FSubCount); ++k) {
    String s = k < n ? FSubItems->Strings(k) : String();
    LVITEM it;
    // Column 0 of a row is the caption, so sub-item k belongs to column k + 1.
    it.iSubItem = k + 1;
    it.pszText = s.data();
    SendMessage(h, LVM_SETITEMTEXT, WPARAM(i), LPARAM(&it));
  }
  FSubCount = n;
}

TRect TListItem::DisplayRect(TDisplayCode code) {
  TRect r{0, 0, 0, 0};
  TCustomListView* lv = ListView();
  Integer i = Index();
  if (!lv || i < 0) return r;
  // LVM_GETITEMRECT reads the wanted part of the item from the left field and then overwrites the
  // rectangle, so the values of TDisplayCode must equal the window's LVIR_ codes. On failure the
  // field would still hold that code, which is why an empty rectangle is returned instead.
  r.Left = int(code);
  if (!SendMessage(lv->Handle(), LVM_GETITEMRECT, WPARAM(i), LPARAM(&r))) return TRect{0, 0, 0, 0};
  return r;
}

void TListItem::MakeVisible(bool partialOK) {
  TCustomListView* lv = ListView();
  Integer i = Index();
  if (lv && i >= 0) SendMessage(lv->Handle(), LVM_ENSUREVISIBLE, WPARAM(i), partialOK);
}

// The item is freed by this call, so the caller must not touch it afterwards. While a deletion is
// already under way, for instance in an OnDeletion handler, the call does nothing.
void TListItem::Delete() {
  if (FOwner && !FDeleting) FOwner->Delete(Index());
}

void TListItem::Update() {
  Integer i;
  if (HWND h = ItemWindow(this, i)) SendMessage(h, LVM_UPDATE, WPARAM(i), 0);
}

// The window asks back with LVN_BEGINLABELEDIT before it opens the edit box, so CanEdit and
// OnEditing can still refuse, and the answer is then false.
bool TListItem::EditCaption() {
  TCustomListView* lv = ListView();
  Integer i = Index();
  return lv && i >= 0 && SendMessage(lv->Handle(), LVM_EDITLABEL, WPARAM(i), 0) != 0;
}

void TListItem::CancelEdit() {
  TCustomListView* lv = ListView();
  // Row -1 ends whatever label edit the window has open, also one that belongs to another item.
  if (lv && lv->HandleAllocated()) SendMessage(lv->Handle(), LVM_EDITLABEL, WPARAM(-1), 0);
}

TPoint TListItem::Position() {
  TPoint p{0, 0};
  Integer i;
  if (HWND h = ItemWindow(this, i)) SendMessage(h, LVM_GETITEMPOSITION, WPARAM(i), LPARAM(&p));
  return p;
}

IMPLEMENT_CLASS(TListItems, p) {}

TListItems::TListItems(TCustomListView* owner) : FOwner(owner) {}

TListItems::~TListItems() {
  // The view is going: its items go without events.
  for (TListItem* it : FItems) {
    // An item without an owner answers no view and index -1, so nothing that runs during its
    // destruction can reach the list or the window.
    it->FOwner = nullptr;
    delete it;
  }
}

void TListItems::Assign(TPersistent* source) {
  if (auto* s = dynamic_cast<TListItems*>(source)) {
    // The update pair holds back redrawing and sorting until all items are in. Each item comes
    // from Add, so OnInsert sees it while it is still empty, before its contents are copied.
    BeginUpdate();
    Clear();
    for (TListItem* it : s->FItems) Add()->Assign(it);
    EndUpdate();
    return;
  }
  TPersistent::Assign(source);
}

TListItem* TListItems::Add() { return AddItem(nullptr, -1); }

TListItem* TListItems::Insert(Integer index) { return AddItem(nullptr, index); }

// A null item is made by the view's CreateListItem, and an index outside 0 to Count appends. The
// returned item need not stand at the given index, since the sort at the end may have moved it.
TListItem* TListItems::AddItem(TListItem* item, Integer index) {
  if (!item) item = FOwner->CreateListItem();
  item->FOwner = this;
  if (index < 0 || index > Count()) index = Count();
  // The item must be in the list before its row is made: notifications sent during the insertion
  // look it up there, and PushSubItems needs its index.
  FItems.insert(FItems.begin() + index, item);
  if (FOwner->HandleAllocated()) ToWindow(item, index);
  FOwner->InsertItem(item);
  FOwner->SortIfWanted();
  return item;
}

// Makes the row for an item that is already in the list at this index. The item's address goes
// along as lParam, by which the notifications and the sort find the object again. The image is
// left to a callback, so the window asks for it through LVN_GETDISPINFO when it draws.
void TListItems::ToWindow(TListItem* item, Integer index) {
  LVITEM it;
  it.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_STATE | LVIF_INDENT;
  it.iItem = index;
  it.pszText = const_cast<char*>(item->FCaption.c_str());
  it.iImage = I_IMAGECALLBACK;
  it.lParam = LPARAM(item);
  it.state = item->FState;
  it.stateMask = 0xFFFF;
  it.iIndent = item->FIndent;
  // A new row has no sub-item texts yet, so the count left from an earlier window no longer
  // applies.
  item->FSubCount = 0;
  SendMessage(FOwner->Handle(), LVM_INSERTITEM, 0, LPARAM(&it));
  item->PushSubItems();
}

// Answers null outside the range, so callers may pass on a window's answer unchecked: -1 for no
// such row becomes no item.
TListItem* TListItems::Item(Integer index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FItems[size_t(index)];
}

// Compares addresses only and never looks into the item, so it may be asked about a pointer whose
// item has been freed.
Integer TListItems::IndexOf(const TListItem* item) const {
  auto it = std::find(FItems.begin(), FItems.end(), item);
  return it == FItems.end() ? -1 : Integer(it - FItems.begin());
}

void TListItems::Remove(TListItem* item) {
  auto it = std::find(FItems.begin(), FItems.end(), item);
  if (it != FItems.end()) FItems.erase(it);
}

// The item stays in the list until the window or the view has told of its deletion, because
// ItemFromParam must still find it for OnDeletion. FDeleting is set first, so that a handler
// deleting the same item again has no effect.
void TListItems::Delete(Integer index) {
  TListItem* item = Item(index);
  if (!item || item->FDeleting) return;
  item->FDeleting = true;
  // The window tells the view (LVN_DELETEITEM), which fires OnDeletion; without one the view is told here.
  if (FOwner->HandleAllocated()) SendMessage(FOwner->Handle(), LVM_DELETEITEM, WPARAM(index), 0);
  else FOwner->TellDeletion(item);
  // Removed by address and not by index, because a handler may have changed the list meanwhile.
  // Finding nothing is normal here: a Clear run by the handler has already emptied the list.
  Remove(item);
  item->FOwner = nullptr;
  delete item;
  // (A Clear run by OnDeletion meanwhile left this item to us.)
}

// Marks all items first, so that a Delete called by a handler on one of them does nothing. If
// OnDeletion for item A calls Clear, A is already marked and goes into the outer list; it is not
// told again, since FDeletionTold is set, and it is not freed here, since the Delete still on the
// stack frees it.
void TListItems::Clear() {
  if (FItems.empty()) return;
  BeginUpdate();
  // Items whose own Delete is under way (Clear called from OnDeletion) are left to it.
  std::vector<TListItem*> outer;
  for (TListItem* it : FItems) {
    if (it->FDeleting) outer.push_back(it);
    it->FDeleting = true;
  }
  if (FOwner->HandleAllocated()) {
    // CNNotify answers the window's LVN_DELETEALLITEMS with FALSE, which makes the window send one
    // LVN_DELETEITEM per row, and thereby OnDeletion for each item.
    SendMessage(FOwner->Handle(), LVM_DELETEALLITEMS, 0, 0);
  } else {
    // Walks a copy, because a handler may change the list while it runs.
    std::vector<TListItem*> copy = FItems;
    for (TListItem* it : copy) FOwner->TellDeletion(it);
  }
  std::vector<TListItem*> items;
  // The list is emptied before the first item is freed, so lookups made from here on cannot find
  // an item that is going.
  items.swap(FItems);
  for (TListItem* it : items) {
    if (std::find(outer.begin(), outer.end(), it) != outer.end()) continue;
    it->FOwner = nullptr;
    delete it;
  }
  EndUpdate();
}

TPersistent* TListItems::GetOwner() { return FOwner; }

void TListItems::DefineProperties(TFiler* filer) {
  // The last argument tells whether there is anything to write; an empty list has no data to
  // store.
  filer->DefineBinaryProperty(
      "Data", [this](TStream* s) { ReadData(s); }, [this](TStream* s) { WriteData(s); }, Count() > 0);
}

namespace {
// Little-endian fields of the item records.
Integer GetInt(const String& b, size_t& at) {
  if (at + 4 > b.size()) throw EReadError("Stream read error");
  // The step through an unsigned byte keeps a char above 127 from spreading its sign over the
  // higher bytes. Building the number from single bytes makes the result independent of the
  // machine's byte order; four bytes of FF give -1.
  auto u = [&](size_t k) { return std::uint32_t(std::uint8_t(b[at + k])); };
  Integer v = Integer(u(0) | (u(1) << 8) | (u(2) << 16) | (u(3) << 24));
  at += 4;
  return v;
}
String GetShort(const String& b, size_t& at) {
  // Two checks are needed: one for the length byte itself and one for the text it announces. A
  // length of 0 is valid and gives an empty string.
  if (at >= b.size()) throw EReadError("Stream read error");
  size_t n = std::uint8_t(b[at++]);
  if (at + n > b.size()) throw EReadError("Stream read error");
  String s = b.substr(at, n);
  at += n;
  return s;
}
void PutInt(String& b, Integer v) {
  for (int k = 0; k < 4; ++k) b += char((std::uint32_t(v) >> (8 * k)) & 0xFF);
}
void PutShort(String& b, const String& s) {
  // The length is stored in one byte, so only the first 255 bytes of a longer text are written.
  String t = s.substr(0, 255);
  b += char(t.size());
  b += t;
}
}  // namespace

// Header: total size and count; per item: image, state and overlay indexes, sub-item
// count, data, caption (length byte and text), then each sub-item the same way. Later
// writers append one image index per sub-item, which is read past.
void TListItems::ReadData(TStream* stream) {
  // Takes everything from the current position to the end of the stream, so the stream must hold
  // nothing after the item data.
  Int64 left = stream->Size() - stream->Position();
  String b = stream->ReadString(Integer(std::max<Int64>(0, left)));
  size_t at = 0;
  GetInt(b, at);  // size
  Integer count = GetInt(b, at);
  if (count < 0) throw EReadError("Stream read error");
  BeginUpdate();
  // Cut or damaged data throws in the middle of the loop. The items read so far stay in the list,
  // and EndUpdate must run all the same, or the window would stay without redrawing and the view
  // without sorting.
  try {
    Clear();
    for (Integer i = 0; i < count; ++i) {
      Integer image = GetInt(b, at), state = GetInt(b, at), overlay = GetInt(b, at), subs = GetInt(b, at);
      GetInt(b, at);  // data: an address from another run, never trusted
      String caption = GetShort(b, at);
      if (subs < 0) throw EReadError("Stream read error");
      TListItem* it = Add();
      it->SetCaption(caption);
      it->SetImageIndex(image);
      it->SetStateIndex(state);
      it->SetOverlayIndex(overlay);
      it->SubItems()->BeginUpdate();
      for (Integer k = 0; k < subs; ++k) it->SubItems()->Add(GetShort(b, at));
      it->SubItems()->EndUpdate();
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Builds the records first, because the header before them states the total size. Selection, focus
// and indent are not written.
void TListItems::WriteData(TStream* stream) {
  String b;
  for (TListItem* it : FItems) {
    PutInt(b, it->FImageIndex);
    PutInt(b, it->StateIndex());
    PutInt(b, it->FOverlayIndex);
    PutInt(b, it->FSubItems->Count());
    PutInt(b, 0);  // data pointers mean nothing in another run
    PutShort(b, it->FCaption);
    for (Integer k = 0; k < it->FSubItems->Count(); ++k) PutShort(b, it->FSubItems->Strings(k));
  }
  String head;
  // The size counts the 8 bytes of the header too. A single item with the caption "ab" and no
  // sub-items takes 20 bytes of numbers, 1 length byte and 2 of text, so the header says 31.
  PutInt(head, Integer(b.size() + 8));
  PutInt(head, Count());
  stream->WriteString(head + b);
}

// Calls may be nested; only the outermost one switches redrawing off. A count above 0 also makes
// SortIfWanted wait, so many additions cost one sort at the end.
void TListItems::BeginUpdate() {
  if (FUpdateCount++ == 0 && FOwner->HandleAllocated()) SendMessage(FOwner->Handle(), WM_SETREDRAW, FALSE, 0);
}

void TListItems::EndUpdate() {
  // A call without a matching BeginUpdate is ignored. With a count of 2 the first call only lowers
  // it to 1, and the second goes on to redraw and sort.
  if (FUpdateCount == 0 || --FUpdateCount > 0) return;
  if (FOwner->HandleAllocated()) {
    SendMessage(FOwner->Handle(), WM_SETREDRAW, TRUE, 0);
    // Switching redrawing on again does not paint what changed meanwhile, so the whole window is
    // marked for painting.
    InvalidateRect(FOwner->Handle(), nullptr, TRUE);
  }
  FOwner->SortIfWanted();
}

// ===========================================================================
// Icon options

IMPLEMENT_CLASS(TIconOptions, p) {
  p.Prop("Arrangement", &TIconOptions::Arrangement, &TIconOptions::SetArrangement).Default(iaTop);
  p.Prop("AutoArrange", &TIconOptions::AutoArrange, &TIconOptions::SetAutoArrange).Default(false);
  p.Prop("WrapText", &TIconOptions::WrapText, &TIconOptions::SetWrapText).Default(true);
}

TIconOptions::TIconOptions(TCustomListView* owner) : FOwner(owner) {}

TPersistent* TIconOptions::GetOwner() { return FOwner; }

// Copies the three fields directly so that the view adjusts its window styles once, not once per
// option.
void TIconOptions::Assign(TPersistent* source) {
  if (auto* s = dynamic_cast<TIconOptions*>(source)) {
    FArrangement = s->FArrangement;
    FAutoArrange = s->FAutoArrange;
    FWrapText = s->FWrapText;
    FOwner->IconOptionsChanged();
    return;
  }
  TPersistent::Assign(source);
}

void TIconOptions::SetArrangement(TIconArrangement v) {
  if (FArrangement == v) return;
  FArrangement = v;
  FOwner->IconOptionsChanged();
}
void TIconOptions::SetAutoArrange(bool v) {
  if (FAutoArrange == v) return;
  FAutoArrange = v;
  FOwner->IconOptionsChanged();
}
void TIconOptions::SetWrapText(bool v) {
  if (FWrapText == v) return;
  FWrapText = v;
  FOwner->IconOptionsChanged();
}

// ===========================================================================
// The view

IMPLEMENT_CLASS(TCustomListView, p) {}

// The events are members of a base class, so the plain address of one has a pointer type of that
// base. The cast turns it into a pointer to a member of TListView, the class whose properties are
// being listed.
#define LV_EVENT(name) p.Prop(#name, static_cast<decltype(TListView::name) TListView::*>(&TListView::name))

IMPLEMENT_CLASS(TListView, p) {
  p.Prop("AllocBy", &TListView::AllocBy, &TListView::SetAllocBy).Default(0);
  p.Prop("BorderStyle", &TListView::BorderStyle, &TListView::SetBorderStyle).Default(bsSingle);
  p.Prop("Checkboxes", &TListView::Checkboxes, &TListView::SetCheckboxes).Default(false);
  p.Prop("ColumnClick", &TListView::ColumnClick, &TListView::SetColumnClick).Default(true);
  p.Prop("Columns", &TListView::Columns, &TListView::SetColumns);
  p.Prop("FlatScrollBars", &TListView::FlatScrollBars, &TListView::SetFlatScrollBars).Default(false);
  p.Prop("FullDrag", &TListView::FullDrag, &TListView::SetFullDrag).Default(false);
  p.Prop("GridLines", &TListView::GridLines, &TListView::SetGridLines).Default(false);
  p.Prop("HideSelection", &TListView::HideSelection, &TListView::SetHideSelection).Default(true);
  p.Prop("HotTrack", &TListView::HotTrack, &TListView::SetHotTrack).Default(false);
  p.Prop("HotTrackStyles", &TListView::HotTrackStyles, &TListView::SetHotTrackStyles).Default(THotTrackStyles());
  p.Prop("IconOptions", &TListView::IconOptions, &TListView::SetIconOptions);
  p.Prop("Items", &TListView::Items, &TListView::SetItems);
  p.Prop("LargeImages", &TListView::LargeImages, &TListView::SetLargeImages);
  p.Prop("MultiSelect", &TListView::MultiSelect, &TListView::SetMultiSelect).Default(false);
  p.Prop("ReadOnly", &TListView::ReadOnly, &TListView::SetReadOnly).Default(false);
  p.Prop("RowSelect", &TListView::RowSelect, &TListView::SetRowSelect).Default(false);
  p.Prop("ShowColumnHeaders", &TListView::ShowColumnHeaders, &TListView::SetShowColumnHeaders).Default(true);
  p.Prop("SmallImages", &TListView::SmallImages, &TListView::SetSmallImages);
  p.Prop("SortType", &TListView::SortType, &TListView::SetSortType).Default(stNone);
  p.Prop("StateImages", &TListView::StateImages, &TListView::SetStateImages);
  p.Prop("TabStop", &TListView::TabStop, &TListView::SetTabStop).Default(true);
  p.Prop("TabOrder", &TListView::TabOrder, &TListView::SetTabOrder);
  p.Prop("ViewStyle", &TListView::ViewStyle, &TListView::SetViewStyle).Default(vsIcon);
  LV_EVENT(OnChange);
  LV_EVENT(OnChanging);
  LV_EVENT(OnColumnClick);
  LV_EVENT(OnCompare);
  LV_EVENT(OnCustomDraw);
  LV_EVENT(OnCustomDrawItem);
  LV_EVENT(OnCustomDrawSubItem);
  LV_EVENT(OnData);
  LV_EVENT(OnDeletion);
  LV_EVENT(OnEdited);
  LV_EVENT(OnEditing);
  LV_EVENT(OnGetImageIndex);
  LV_EVENT(OnInsert);
  LV_EVENT(OnSelectItem);
  LV_EVENT(OnEnter);
  LV_EVENT(OnExit);
  LV_EVENT(OnKeyDown);
  LV_EVENT(OnKeyPress);
  LV_EVENT(OnKeyUp);
}

#undef LV_EVENT

TCustomListView::TCustomListView(TComponent* owner)
    : TWinControl(owner),
      FItems(new TListItems(this)),
      FColumns(new TListColumns(this)),
      FIconOptions(new TIconOptions(this)) {
  FControlStyle = TControlStyle{csClickEvents, csDoubleClicks, csDisplayDragImage};
  SetBounds(0, 0, 250, 150);
  FTabStop = true;
  FParentColor = false;
  FColor = clWindow;
  auto* canvas = new TControlCanvas;
  canvas->SetControl(this);
  FCanvas = canvas;
  // One link serves all three image list slots, which is why SetImageList must look at every slot
  // before it unregisters from a list.
  FImageChangeLink = new TChangeLink;
  FImageChangeLink->OnChange = TNotifyEvent(this, &TCustomListView::ImageListChange);
}

TCustomListView::~TCustomListView() {
  for (TCustomImageList* il : {FLargeImages, FSmallImages, FStateImages})
    if (il) il->UnRegisterChanges(FImageChangeLink);
  delete FImageChangeLink;
  // Other methods, such as CNNotify, SortIfWanted and DestroyWnd, test FItems for null, so the
  // pointer is cleared before the items are freed and not after.
  TListItems* items = FItems;
  FItems = nullptr;  // notifications of a window still standing find no items
  delete items;
  delete FColumns;
  FColumns = nullptr;
  delete FIconOptions;
  delete FCanvas;
}

void TCustomListView::BeforeDestruction() {
  // A view freed while its form lives tells of each item going, as Clear does; when the
  // owner itself is being freed its handlers can no longer run safely, so the items just go.
  TComponent* owner = Owner();
  if (FItems && !(owner && owner->ComponentState().Contains(csDestroying))) FItems->Clear();
  TWinControl::BeforeDestruction();
}

TListItem* TCustomListView::CreateListItem() { return new TListItem(FItems); }

void TCustomListView::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  RegisterListViewClass();
  CreateSubClass(p, WC_LISTVIEW);
  // Indexed by FViewStyle, so the order must be that of TViewStyle; SetViewStyle has the same
  // table and must change with this one.
  static const DWORD views[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
  // LVS_SHAREIMAGELISTS keeps the window from destroying the image lists when it goes; they belong
  // to the image list components and may serve other controls.
  p.Style |= views[FViewStyle] | LVS_SHAREIMAGELISTS | WS_CLIPCHILDREN;
  // Several properties are the opposite of their style bit, here and in the setters below: the bit
  // is set when the property is false. A property added here needs the same sense in its setter.
  if (!FMultiSelect) p.Style |= LVS_SINGLESEL;
  if (!FHideSelection) p.Style |= LVS_SHOWSELALWAYS;
  if (!FReadOnly) p.Style |= LVS_EDITLABELS;
  if (!FColumnClick) p.Style |= LVS_NOSORTHEADER;
  if (!FShowColumnHeaders) p.Style |= LVS_NOCOLUMNHEADER;
  if (FIconOptions->Arrangement() == iaLeft) p.Style |= LVS_ALIGNLEFT;
  if (FIconOptions->AutoArrange()) p.Style |= LVS_AUTOARRANGE;
  if (!FIconOptions->WrapText()) p.Style |= LVS_NOLABELWRAP;
  if (FBorderStyle == bsSingle) {
    if (Ctl3D()) p.ExStyle |= WS_EX_CLIENTEDGE;
    else p.Style |= WS_BORDER;
  }
}

// Puts the style together from the properties, plus FExtraExStyle for bits that have no property
// of their own.
DWORD TCustomListView::WantedExStyle() const {
  DWORD ex = FExtraExStyle;
  if (FCheckboxes) ex |= LVS_EX_CHECKBOXES;
  if (FGridLines) ex |= LVS_EX_GRIDLINES;
  if (FRowSelect) ex |= LVS_EX_FULLROWSELECT;
  if (FHotTrack) ex |= LVS_EX_TRACKSELECT;
  if (FHotTrackStyles.Contains(htHandPoint)) ex |= LVS_EX_ONECLICKACTIVATE;
  if (FHotTrackStyles.Contains(htUnderlineCold)) ex |= LVS_EX_UNDERLINECOLD;
  if (FHotTrackStyles.Contains(htUnderlineHot)) ex |= LVS_EX_UNDERLINEHOT;
  if (FFullDrag) ex |= LVS_EX_HEADERFULLDRAG;
  if (FFlatScrollBars) ex |= LVS_EX_FLATSB;
  return ex;
}

void TCustomListView::CreateWnd() {
  TWinControl::CreateWnd();
  HWND h = FHandle;
  SendMessage(h, LVM_SETBKCOLOR, 0, LPARAM(ColorToRGB(Color())));
  SendMessage(h, LVM_SETTEXTBKCOLOR, 0, LPARAM(ColorToRGB(Color())));
  SendMessage(h, LVM_SETTEXTCOLOR, 0, LPARAM(ColorToRGB(Font()->Color())));
  // With a mask of 0 the window takes all the bits as given, whereas SetExtendedStyle passes a
  // mask and so changes only the bits it names.
  SendMessage(h, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LPARAM(WantedExStyle()));
  UpdateImageLists();
  UpdateColumns();
  // Items come back with their states; the window stays quiet about them meanwhile.
  FRecreating = true;
  // The flag keeps CNNotify from firing OnChanging, OnChange and OnSelectItem for items that
  // merely return. It has to be cleared on a failure too, or these events would stay silent
  // afterwards. ToWindow is called directly because AddItem would fire OnInsert a second time.
  try {
    for (Integer i = 0; i < FItems->Count(); ++i) FItems->ToWindow(FItems->FItems[size_t(i)], i);
  } catch (...) {
    FRecreating = false;
    throw;
  }
  FRecreating = false;
  // LVM_ENSUREVISIBLE scrolls no further than it must, so the view first goes to the last row and
  // then up to the saved one, which thereby lands at the top. With 100 rows, 10 to a page and a
  // saved top of 40, the top row goes to 90 and then to 40.
  if (FSavedTop > 0 && FSavedTop < FItems->Count()) {
    SendMessage(h, LVM_ENSUREVISIBLE, WPARAM(FItems->Count() - 1), FALSE);
    SendMessage(h, LVM_ENSUREVISIBLE, WPARAM(FSavedTop), FALSE);
  }
}

// Saves what only the window knows before it goes, because CreateWnd builds the next window from
// the objects. Row i is taken to be item i.
void TCustomListView::DestroyWnd() {
  if (FItems && FHandle) {
    for (Integer i = 0; i < FItems->Count(); ++i) {
      TListItem* it = FItems->FItems[size_t(i)];
      it->FState = UINT(SendMessage(FHandle, LVM_GETITEMSTATE, WPARAM(i), 0xFFFF));
    }
    FSavedTop = Integer(SendMessage(FHandle, LVM_GETTOPINDEX, 0, 0));
    // The widths of auto-sized columns are left out, as UpdateColumns computes them anew. The
    // others go straight into FWidth, past the limits and the change notice of SetWidth.
    for (Integer c = 0; FColumns && c < FColumns->Count(); ++c)
      if (!FColumns->Items(c)->AutoSize())
        FColumns->Items(c)->FWidth = Integer(SendMessage(FHandle, LVM_GETCOLUMNWIDTH, WPARAM(c), 0));
  }
  TWinControl::DestroyWnd();
}

void TCustomListView::Loaded() {
  TWinControl::Loaded();
  if (HandleAllocated()) UpdateColumns();
}

void TCustomListView::Notification(TComponent* c, TOperation op) {
  TWinControl::Notification(c, op);
  if (op != opRemove) return;
  bool changed = false;
  // An image list being freed is dropped from every slot that holds it, so that no slot keeps a
  // dead pointer. SetImageList asked for this notice with FreeNotification.
  for (TCustomImageList** slot : {&FLargeImages, &FSmallImages, &FStateImages})
    if (*slot == c) *slot = nullptr, changed = true;
  if (changed) UpdateImageLists();
}

void TCustomListView::SetImageList(TCustomImageList*& slot, TCustomImageList* v) {
  if (slot == v) return;
  TCustomImageList* old = slot;
  // The new value goes in before the slots are compared, so the test sees only uses that remain.
  // If one list serves as both large and small images and the large slot changes, the small slot
  // still holds it and the link stays registered.
  slot = v;
  // A list used in another slot as well keeps telling us of its changes.
  if (old && old != FLargeImages && old != FSmallImages && old != FStateImages) old->UnRegisterChanges(FImageChangeLink);
  if (v) {
    v->RegisterChanges(FImageChangeLink);
    v->FreeNotification(this);
  }
  UpdateImageLists();
}

void TCustomListView::SetLargeImages(TCustomImageList* v) { SetImageList(FLargeImages, v); }
void TCustomListView::SetSmallImages(TCustomImageList* v) { SetImageList(FSmallImages, v); }
void TCustomListView::SetStateImages(TCustomImageList* v) { SetImageList(FStateImages, v); }

void TCustomListView::UpdateImageLists() {
  if (!HandleAllocated()) return;
  SendMessage(FHandle, LVM_SETIMAGELIST, LVSIL_NORMAL, LPARAM(FLargeImages ? FLargeImages->Handle() : nullptr));
  SendMessage(FHandle, LVM_SETIMAGELIST, LVSIL_SMALL, LPARAM(FSmallImages ? FSmallImages->Handle() : nullptr));
  SendMessage(FHandle, LVM_SETIMAGELIST, LVSIL_STATE, LPARAM(FStateImages ? FStateImages->Handle() : nullptr));
}

void TCustomListView::ImageListChange(TObject*) {
  if (HandleAllocated()) InvalidateRect(FHandle, nullptr, TRUE);
}

void TCustomListView::UpdateColumn(Integer index) {
  if (!HandleAllocated() || !FColumns || index < 0 || index >= FColumns->Count()) return;
  // Auto-sized columns share the width left by the others: one change moves them all.
  for (Integer c = 0; c < FColumns->Count(); ++c)
    if (FColumns->Items(c)->AutoSize()) return UpdateColumns();
  TListColumn* col = FColumns->Items(index);
  // Indexed by TAlignment, whose order is therefore left, right, center; UpdateColumns relies on
  // the same order.
  static const int fmts[] = {LVCFMT_LEFT, LVCFMT_RIGHT, LVCFMT_CENTER};
  LVCOLUMN c;
  c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
  c.pszText = const_cast<char*>(col->Caption().c_str());
  c.cx = col->StoredWidth();
  c.fmt = fmts[col->Alignment()];
  SendMessage(FHandle, LVM_SETCOLUMN, WPARAM(index), LPARAM(&c));
}

void TCustomListView::UpdateColumns() {
  if (!HandleAllocated() || !FColumns) return;
  // Deletes column 0 until the window reports that none is left, as the columns behind it move up
  // each time.
  while (SendMessage(FHandle, LVM_DELETECOLUMN, 0, 0)) {
  }
  Integer fixed = 0, autos = 0;
  for (Integer k = 0; k < FColumns->Count(); ++k) {
    if (FColumns->Items(k)->AutoSize()) ++autos;
    else fixed += FColumns->Items(k)->StoredWidth();
  }
  // What the fixed columns leave is divided equally: a client width of 400 with 150 fixed and two
  // auto-sized columns gives 125 each. If the fixed ones take more than there is, the share is 0
  // and each auto-sized column falls back to its minimum width. The test of autos also avoids a
  // division by zero.
  Integer share = autos ? std::max(0, ClientWidth() - fixed) / autos : 0;
  static const int fmts[] = {LVCFMT_LEFT, LVCFMT_RIGHT, LVCFMT_CENTER};
  for (Integer k = 0; k < FColumns->Count(); ++k) {
    TListColumn* col = FColumns->Items(k);
    LVCOLUMN c;
    c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
    c.pszText = const_cast<char*>(col->Caption().c_str());
    c.cx = col->AutoSize() ? std::max(share, col->MinWidth()) : col->StoredWidth();
    c.fmt = fmts[col->Alignment()];
    c.iSubItem = k;
    SendMessage(FHandle, LVM_INSERTCOLUMN, WPARAM(k), LPARAM(&c));
  }
}

void TCustomListView::SetViewStyle(TViewStyle v) {
  if (FViewStyle == v) return;
  FViewStyle = v;
  static const DWORD views[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
  if (HandleAllocated()) {
    DWORD s = DWORD(GetWindowLong(FHandle, GWL_STYLE));
    // Only the view bits are replaced, so the window goes on with its items and other styles and
    // need not be made again.
    SetWindowLong(FHandle, GWL_STYLE, LONG_PTR((s & ~LVS_TYPEMASK) | views[v]));
    InvalidateRect(FHandle, nullptr, TRUE);
  }
}

void TCustomListView::SetMultiSelect(bool v) {
  if (FMultiSelect == v) return;
  FMultiSelect = v;
  SetWindowStyleBit(LVS_SINGLESEL, !v);
}
void TCustomListView::SetReadOnly(bool v) {
  if (FReadOnly == v) return;
  FReadOnly = v;
  SetWindowStyleBit(LVS_EDITLABELS, !v);
}
void TCustomListView::SetHideSelection(bool v) {
  if (FHideSelection == v) return;
  FHideSelection = v;
  SetWindowStyleBit(LVS_SHOWSELALWAYS, !v);
  if (HandleAllocated()) InvalidateRect(FHandle, nullptr, TRUE);
}
void TCustomListView::SetColumnClick(bool v) {
  if (FColumnClick == v) return;
  FColumnClick = v;
  SetWindowStyleBit(LVS_NOSORTHEADER, !v);
}
void TCustomListView::SetShowColumnHeaders(bool v) {
  if (FShowColumnHeaders == v) return;
  FShowColumnHeaders = v;
  SetWindowStyleBit(LVS_NOCOLUMNHEADER, !v);
  if (HandleAllocated()) InvalidateRect(FHandle, nullptr, TRUE);
}
void TCustomListView::IconOptionsChanged() {
  SetWindowStyleBit(LVS_ALIGNLEFT, FIconOptions->Arrangement() == iaLeft);
  SetWindowStyleBit(LVS_AUTOARRANGE, FIconOptions->AutoArrange());
  SetWindowStyleBit(LVS_NOLABELWRAP, !FIconOptions->WrapText());
  if (HandleAllocated()) InvalidateRect(FHandle, nullptr, TRUE);
}
void TCustomListView::SetBorderStyle(TBorderStyle v) {
  if (FBorderStyle == v) return;
  FBorderStyle = v;
  // The border is applied in CreateParams, so a new window is made; the items, their states and
  // the scroll position pass through DestroyWnd and CreateWnd.
  RecreateWnd();
}

// Only the bits named in mask are changed, and value gives their new setting. The fields are
// updated first and the window afterwards, so a window made later gets the same styles from
// WantedExStyle.
void TCustomListView::SetExtendedStyle(DWORD mask, DWORD value) {
  auto apply = [&](DWORD bit, bool& flag) {
    if (mask & bit) flag = value & bit;
  };
  apply(LVS_EX_CHECKBOXES, FCheckboxes);
  apply(LVS_EX_GRIDLINES, FGridLines);
  apply(LVS_EX_FULLROWSELECT, FRowSelect);
  apply(LVS_EX_TRACKSELECT, FHotTrack);
  apply(LVS_EX_HEADERFULLDRAG, FFullDrag);
  apply(LVS_EX_FLATSB, FFlatScrollBars);
  auto style = [&](DWORD bit, THotTrackStyle s) {
    if (mask & bit) {
      if (value & bit) FHotTrackStyles.Include(s);
      else FHotTrackStyles.Exclude(s);
    }
  };
  style(LVS_EX_ONECLICKACTIVATE, htHandPoint);
  style(LVS_EX_UNDERLINECOLD, htUnderlineCold);
  style(LVS_EX_UNDERLINEHOT, htUnderlineHot);
  const DWORD own = LVS_EX_CHECKBOXES | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_TRACKSELECT |
                    LVS_EX_HEADERFULLDRAG | LVS_EX_FLATSB | LVS_EX_ONECLICKACTIVATE | LVS_EX_UNDERLINECOLD |
                    LVS_EX_UNDERLINEHOT;
  // Bits that belong to a property stay out of FExtraExStyle, since WantedExStyle would otherwise
  // keep them on after the property is switched off. With a mask of 3 and a value of 2, bit 1
  // (grid lines) clears FGridLines, and bit 2, which has no property, is kept here.
  FExtraExStyle = (FExtraExStyle & ~(mask & ~own)) | (value & mask & ~own);
  if (HandleAllocated()) SendMessage(FHandle, LVM_SETEXTENDEDLISTVIEWSTYLE, mask, LPARAM(value));
}

DWORD TCustomListView::ExtendedStyle() {
  if (HandleAllocated()) return DWORD(SendMessage(FHandle, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
  return WantedExStyle();
}

void TCustomListView::SetCheckboxes(bool v) {
  if (FCheckboxes == v) return;
  SetExtendedStyle(LVS_EX_CHECKBOXES, v ? LVS_EX_CHECKBOXES : 0);
  // Without a window the items get state image 1, the empty box, so that StateIndex answers 0
  // instead of -1. Items that already carry a state image keep it, ticked ones included.
  if (!HandleAllocated() && v)
    for (TListItem* it : FItems->FItems)
      if (!(it->FState & LVIS_STATEIMAGEMASK)) it->FState |= INDEXTOSTATEIMAGEMASK(1);
}
// The field itself is written by SetExtendedStyle, here and in the setters that follow, so the
// test must come before the call.
void TCustomListView::SetGridLines(bool v) {
  if (FGridLines != v) SetExtendedStyle(LVS_EX_GRIDLINES, v ? LVS_EX_GRIDLINES : 0);
}
void TCustomListView::SetRowSelect(bool v) {
  if (FRowSelect != v) SetExtendedStyle(LVS_EX_FULLROWSELECT, v ? LVS_EX_FULLROWSELECT : 0);
}
void TCustomListView::SetHotTrack(bool v) {
  if (FHotTrack != v) SetExtendedStyle(LVS_EX_TRACKSELECT, v ? LVS_EX_TRACKSELECT : 0);
}
void TCustomListView::SetHotTrackStyles(THotTrackStyles v) {
  const DWORD mask = LVS_EX_ONECLICKACTIVATE | LVS_EX_UNDERLINECOLD | LVS_EX_UNDERLINEHOT;
  DWORD bits = (v.Contains(htHandPoint) ? LVS_EX_ONECLICKACTIVATE : 0) |
               (v.Contains(htUnderlineCold) ? LVS_EX_UNDERLINECOLD : 0) |
               (v.Contains(htUnderlineHot) ? LVS_EX_UNDERLINEHOT : 0);
  if (FHotTrackStyles != v) SetExtendedStyle(mask, bits);
}
void TCustomListView::SetFullDrag(bool v) {
  if (FFullDrag != v) SetExtendedStyle(LVS_EX_HEADERFULLDRAG, v ? LVS_EX_HEADERFULLDRAG : 0);
}
void TCustomListView::SetFlatScrollBars(bool v) {
  if (FFlatScrollBars != v) SetExtendedStyle(LVS_EX_FLATSB, v ? LVS_EX_FLATSB : 0);
}

void TCustomListView::SetSortType(TSortType v) {
  if (FSortType == v) return;
  FSortType = v;
  SortIfWanted();
}

// Called after each addition, caption change and outermost EndUpdate, so it has to cost nothing
// when no sorting is wanted. FItems is null while the view is being destroyed.
void TCustomListView::SortIfWanted() {
  if (FSortType != stNone && FItems && FItems->FUpdateCount == 0 && !FClearing) AlphaSort();
}

// Checks that the address is in the list before anyone uses it, so a row whose item has gone
// answers null. Calling it again with the same lParam after an event tells whether the handler has
// deleted the item.
TListItem* TCustomListView::ItemFromParam(LPARAM param) const {
  if (!FItems) return nullptr;
  auto* item = reinterpret_cast<TListItem*>(param);
  return FItems->IndexOf(item) >= 0 ? item : nullptr;
}

TListItem* TCustomListView::Selected() {
  // Starting from row -1 includes the first row in the search; with several selected rows the
  // topmost in order is returned.
  if (HandleAllocated()) return FItems->Item(Integer(SendMessage(FHandle, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)));
  for (TListItem* it : FItems->FItems)
    if (it->FState & LVIS_SELECTED) return it;
  return nullptr;
}

// Clearing comes first, because a view with multiple selection would otherwise add the item to the
// rows already selected. A null item just clears the selection.
void TCustomListView::SetSelected(TListItem* v) {
  ClearSelection();
  if (!v) return;
  v->SetState(LVIS_SELECTED | LVIS_FOCUSED, true);
}

TListItem* TCustomListView::ItemFocused() {
  if (HandleAllocated()) return FItems->Item(Integer(SendMessage(FHandle, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED)));
  for (TListItem* it : FItems->FItems)
    if (it->FState & LVIS_FOCUSED) return it;
  return nullptr;
}

void TCustomListView::SetItemFocused(TListItem* v) {
  if (v) v->SetFocused(true);
  else if (TListItem* f = ItemFocused()) f->SetFocused(false);
}

Integer TCustomListView::SelCount() {
  if (HandleAllocated()) return Integer(SendMessage(FHandle, LVM_GETSELECTEDCOUNT, 0, 0));
  Integer n = 0;
  for (TListItem* it : FItems->FItems) n += (it->FState & LVIS_SELECTED) ? 1 : 0;
  return n;
}

void TCustomListView::ClearSelection() {
  if (HandleAllocated()) {
    LVITEM it;
    it.stateMask = LVIS_SELECTED;
    // Row -1 makes the window apply the change to every row.
    SendMessage(FHandle, LVM_SETITEMSTATE, WPARAM(-1), LPARAM(&it));
    return;
  }
  for (TListItem* it : FItems->FItems) it->FState &= ~LVIS_SELECTED;
}

void TCustomListView::SelectAll() {
  if (!FMultiSelect) return;
  if (HandleAllocated()) {
    LVITEM it;
    it.state = it.stateMask = LVIS_SELECTED;
    SendMessage(FHandle, LVM_SETITEMSTATE, WPARAM(-1), LPARAM(&it));
    return;
  }
  for (TListItem* it : FItems->FItems) it->FState |= LVIS_SELECTED;
}

TListItem* TCustomListView::TopItem() {
  return FItems->Item(Integer(SendMessage(Handle(), LVM_GETTOPINDEX, 0, 0)));
}

Integer TCustomListView::VisibleRowCount() { return Integer(SendMessage(Handle(), LVM_GETCOUNTPERPAGE, 0, 0)); }

bool TCustomListView::IsEditing() { return HandleAllocated() && SendMessage(FHandle, LVM_GETEDITCONTROL, 0, 0) != 0; }

TListItem* TCustomListView::GetItemAt(Integer x, Integer y) {
  LVHITTESTINFO info;
  info.pt = {x, y};
  Integer i = Integer(SendMessage(Handle(), LVM_HITTEST, 0, LPARAM(&info)));
  // The window may answer with a row for a point beside its icon and text, so the flags are
  // checked as well.
  return i >= 0 && (info.flags & LVHT_ONITEM) ? FItems->Item(i) : nullptr;
}

TListItem* TCustomListView::GetNextItem(TListItem* start, TSearchDirection direction, TItemStates states) {
  // Indexed by TSearchDirection, so the order of the two must agree. The states asked for are
  // added as further flags, and a row must have all of them to be found.
  static const UINT dirs[] = {LVNI_TOLEFT, LVNI_TORIGHT, LVNI_ABOVE, LVNI_BELOW, LVNI_ALL};
  UINT flags = dirs[direction];
  if (states.Contains(isCut)) flags |= LVNI_CUT;
  if (states.Contains(isDropHilited)) flags |= LVNI_DROPHILITED;
  if (states.Contains(isFocused)) flags |= LVNI_FOCUSED;
  if (states.Contains(isSelected)) flags |= LVNI_SELECTED;
  Integer from = start ? start->Index() : -1;
  return FItems->Item(Integer(SendMessage(Handle(), LVM_GETNEXTITEM, WPARAM(from), LPARAM(flags))));
}

TListItem* TCustomListView::FindCaption(Integer startIndex, const String& value, bool partial, bool inclusive,
                                        bool wrap) {
  LVFINDINFO f;
  f.flags = LVFI_STRING | (partial ? LVFI_PARTIAL : 0) | (wrap ? LVFI_WRAP : 0);
  f.psz = value.c_str();
  // The window begins its search after the given row. To include row 5 the search starts from 4,
  // and to include row 0 it starts from -1, which means from the beginning.
  Integer from = inclusive ? startIndex - 1 : startIndex;
  return FItems->Item(Integer(SendMessage(Handle(), LVM_FINDITEM, WPARAM(from), LPARAM(&f))));
}

TListItem* TCustomListView::FindData(Integer startIndex, void* value, bool inclusive, bool wrap) {
  Integer n = FItems->Count();
  if (!n) return nullptr;
  // With 5 items, a start of 3 that is not included and wrapping on, the search visits 4, 0, 1, 2
  // and lastly 3 itself. Without wrapping only item 4 is visited, and a start past the end gives
  // no steps at all.
  Integer from = std::max(0, inclusive ? startIndex : startIndex + 1);
  Integer steps = wrap ? n : n - from;
  for (Integer k = 0; k < steps; ++k) {
    TListItem* it = FItems->Item((from + k) % n);
    if (it && it->Data() == value) return it;
  }
  return nullptr;
}

namespace {
// OnCompare's answer when there is a handler, else the captions' order.
int DefaultListViewSort(LPARAM a, LPARAM b, LPARAM data) {
  auto* i1 = reinterpret_cast<TListItem*>(a);
  auto* i2 = reinterpret_cast<TListItem*>(b);
  TCustomListView* lv = i1->ListView();
  if (lv && lv->OnCompare != nullptr) {
    // A handler that leaves the result alone thereby calls the two items equal.
    Integer r = 0;
    lv->OnCompare(lv, i1, i2, Integer(data), r);
    return r;
  }
  return AnsiCompareText(i1->Caption(), i2->Caption());
}
}  // namespace

// The comparison receives item addresses either way: the window passes the lParam values that
// ToWindow stored, and the list is sorted with the same addresses. After the window has sorted its
// rows the list must follow, or the items would address the wrong rows.
bool TCustomListView::CustomSort(TLVCompare compare, LPARAM data) {
  if (!compare) compare = DefaultListViewSort;
  if (HandleAllocated()) {
    if (!SendMessage(FHandle, LVM_SORTITEMS, WPARAM(data), LPARAM(compare))) return false;
    SyncOrderFromWindow();
    return true;
  }
  // A copy is sorted because the comparison may run an OnCompare handler that looks at the view's
  // items; it sees the complete old order, which also stays in place if the handler throws.
  std::vector<TListItem*> sorted = FItems->FItems;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&](TListItem* x, TListItem* y) { return compare(LPARAM(x), LPARAM(y), data) < 0; });
  FItems->FItems = std::move(sorted);
  return true;
}

bool TCustomListView::AlphaSort() { return CustomSort(nullptr, 0); }

void TCustomListView::SyncOrderFromWindow() {
  if (!HandleAllocated()) return;
  Integer n = Integer(SendMessage(FHandle, LVM_GETITEMCOUNT, 0, 0));
  std::vector<TListItem*> order;
  for (Integer i = 0; i < n; ++i) {
    LVITEM it;
    it.mask = LVIF_PARAM;
    it.iItem = i;
    SendMessage(FHandle, LVM_GETITEM, 0, LPARAM(&it));
    if (TListItem* item = ItemFromParam(it.lParam)) order.push_back(item);
  }
  // The new order is taken only if every item was found among the rows; otherwise items missing
  // from the window would drop out of the list without being freed.
  if (order.size() == FItems->FItems.size()) FItems->FItems = std::move(order);
}

void TCustomListView::Arrange() {
  if (HandleAllocated()) SendMessage(FHandle, LVM_ARRANGE, LVA_DEFAULT, 0);
}

void TCustomListView::Scroll(Integer dx, Integer dy) {
  if (HandleAllocated()) SendMessage(FHandle, LVM_SCROLL, WPARAM(dx), LPARAM(dy));
}

void TCustomListView::UpdateItems(Integer first, Integer last) {
  if (HandleAllocated()) SendMessage(FHandle, LVM_REDRAWITEMS, WPARAM(first), LPARAM(last));
}

// ---- Events ----
bool TCustomListView::CanChange(TListItem* item, Integer change) {
  // Starts as true, so the change goes ahead unless a handler forbids it.
  bool allow = true;
  OnChanging(this, item, TItemChange(change), allow);
  return allow;
}
void TCustomListView::Change(TListItem* item, Integer change) { OnChange(this, item, TItemChange(change)); }
void TCustomListView::ColClick(TListColumn* column) { OnColumnClick(this, column); }
void TCustomListView::Delete(TListItem* item) { OnDeletion(this, item); }
// The flag is set before the event, so that an item is told of once even if the handler calls
// Clear or the window reports the same row again.
void TCustomListView::TellDeletion(TListItem* item) {
  if (item->FDeletionTold) return;
  item->FDeletionTold = true;
  Delete(item);
}
void TCustomListView::InsertItem(TListItem* item) { OnInsert(this, item); }
void TCustomListView::DoSelectItem(TListItem* item, bool selected) { OnSelectItem(this, item, selected); }
void TCustomListView::GetImageIndex(TListItem* item) { OnGetImageIndex(this, item); }

bool TCustomListView::CanEdit(TListItem* item) {
  if (FReadOnly) return false;
  bool allow = true;
  OnEditing(this, item, allow);
  return allow;
}

void TCustomListView::Edit(const LVITEM& v) {
  TListItem* item = ItemFromParam(v.lParam);
  // An edit ended because the view (or its form) is going is dropped: handlers may be gone.
  if (!item || !v.pszText || ComponentState().Contains(csDestroying)) return;
  // The window passes a null text for a cancelled edit, which has been dealt with above. The
  // handler gets a copy that it may alter, and the altered text becomes the caption, provided the
  // handler has not deleted the item.
  String s = v.pszText;
  OnEdited(this, item, s);
  if (ItemFromParam(v.lParam)) item->SetCaption(s);
}

// Answers whether a handler is there, so that CNNotify asks the window only for the drawing steps
// somebody wants. No stage other than the one before painting is offered.
bool TCustomListView::IsCustomDrawn(TCustomDrawTarget target, TCustomDrawStage stage) {
  if (stage != cdPrePaint) return false;
  switch (target) {
    case dtControl: return OnCustomDraw != nullptr;
    case dtItem: return OnCustomDrawItem != nullptr;
    default: return OnCustomDrawSubItem != nullptr;
  }
}

bool TCustomListView::CustomDraw(const TRect& rect, TCustomDrawStage) {
  bool dd = true;
  OnCustomDraw(this, rect, dd);
  return dd;
}

bool TCustomListView::CustomDrawItem(TListItem* item, TCustomDrawState state, TCustomDrawStage) {
  bool dd = true;
  OnCustomDrawItem(this, item, state, dd);
  return dd;
}

bool TCustomListView::CustomDrawSubItem(TListItem* item, Integer subItem, TCustomDrawState state, TCustomDrawStage) {
  bool dd = true;
  OnCustomDrawSubItem(this, item, subItem, state, dd);
  return dd;
}

namespace {
TCustomDrawState DrawState(UINT s) {
  TCustomDrawState r;
  if (s & CDIS_SELECTED) r << cdsSelected;
  if (s & CDIS_GRAYED) r << cdsGrayed;
  if (s & CDIS_DISABLED) r << cdsDisabled;
  if (s & CDIS_CHECKED) r << cdsChecked;
  if (s & CDIS_FOCUS) r << cdsFocused;
  if (s & CDIS_DEFAULT) r << cdsDefault;
  if (s & CDIS_HOT) r << cdsHot;
  if (s & CDIS_MARKED) r << cdsMarked;
  if (s & CDIS_INDETERMINATE) r << cdsIndeterminate;
  return r;
}

TItemChange ChangeOf(UINT changed) {
  // The window may report several changes at once, but one kind is passed on: text goes before
  // image, and image before state. Text and state together are reported as ctText.
  if (changed & LVIF_TEXT) return ctText;
  if (changed & LVIF_IMAGE) return ctImage;
  return ctState;
}
}  // namespace

// The result is the answer the window reads, and its meaning depends on the notification: TRUE
// refuses a change or a label edit, and for custom drawing it is a set of CDRF_ flags.
void TCustomListView::CNNotify(TMessage& m) {
  auto* hdr = reinterpret_cast<NMHDR*>(m.LParam);
  m.Result = 0;
  if (!FItems || !hdr) return;
  switch (hdr->code) {
    case LVN_ITEMCHANGING: {
      auto* n = reinterpret_cast<NMLISTVIEW*>(hdr);
      if (FRecreating) return;
      if (TListItem* item = ItemFromParam(n->lParam))
        if (!CanChange(item, ChangeOf(n->uChanged))) m.Result = TRUE;
      return;
    }
    case LVN_ITEMCHANGED: {
      auto* n = reinterpret_cast<NMLISTVIEW*>(hdr);
      if (FRecreating) return;
      TListItem* item = ItemFromParam(n->lParam);
      if (!item) return;
      Change(item, ChangeOf(n->uChanged));
      // The exclusive or picks out a change of the selected bit, so a row that only gains the
      // focus does not fire OnSelectItem. The item is looked up again because the OnChange handler
      // may have deleted it.
      if ((n->uChanged & LVIF_STATE) && ((n->uOldState ^ n->uNewState) & LVIS_SELECTED) && ItemFromParam(n->lParam))
        DoSelectItem(item, n->uNewState & LVIS_SELECTED);
      return;
    }
    case LVN_DELETEITEM: {
      auto* n = reinterpret_cast<NMLISTVIEW*>(hdr);
      if (TListItem* item = ItemFromParam(n->lParam)) TellDeletion(item);
      return;
    }
    case LVN_DELETEALLITEMS: m.Result = FALSE; return;  // one LVN_DELETEITEM per item
    case LVN_COLUMNCLICK: {
      auto* n = reinterpret_cast<NMLISTVIEW*>(hdr);
      if (FColumnClick && n->iSubItem >= 0 && n->iSubItem < FColumns->Count()) ColClick(FColumns->Items(n->iSubItem));
      return;
    }
    case LVN_BEGINLABELEDIT: {
      auto* d = reinterpret_cast<NMLVDISPINFO*>(hdr);
      TListItem* item = ItemFromParam(d->item.lParam);
      m.Result = !item || !CanEdit(item);
      return;
    }
    case LVN_ENDLABELEDIT: {
      auto* d = reinterpret_cast<NMLVDISPINFO*>(hdr);
      Edit(d->item);
      m.Result = FALSE;  // the caption was set through the item
      return;
    }
    case LVN_GETDISPINFO: {
      auto* d = reinterpret_cast<NMLVDISPINFO*>(hdr);
      TListItem* item = ItemFromParam(d->item.lParam);
      // The image index is read after the event, so a handler can set it on the item just in time
      // for drawing. Columns other than the first get no image.
      if (item && (d->item.mask & LVIF_IMAGE) && d->item.iSubItem == 0) {
        GetImageIndex(item);
        if (ItemFromParam(d->item.lParam)) d->item.iImage = item->ImageIndex();
      }
      return;
    }
    case LVN_BEGINDRAG:
    case LVN_BEGINRDRAG:
      if (DragMode() == dmAutomatic) BeginDrag(false);
      return;
    case NM_CUSTOMDRAW: {
      auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(hdr);
      DWORD stage = cd->nmcd.dwDrawStage;
      HFONT newFont = nullptr;
      // The canvas borrows the window's device context for this notification only, so it is taken
      // off again below on both the normal and the failing path.
      FCanvas->SetHandle(cd->nmcd.hdc);
      try {
        // Font and brush start afresh from the control each time, so what a handler sets for one
        // row does not carry over to the next.
        FCanvas->Font()->Assign(Font());
        FCanvas->Brush()->Assign(Brush());
        if (stage == CDDS_PREPAINT) {
          if (IsCustomDrawn(dtControl, cdPrePaint) && !CustomDraw(cd->nmcd.rc, cdPrePaint)) {
            m.Result = CDRF_SKIPDEFAULT;
          } else if (IsCustomDrawn(dtItem, cdPrePaint) || IsCustomDrawn(dtSubItem, cdPrePaint)) {
            // Sub-item steps can be requested only while an item is being drawn, so a handler for
            // sub-items alone needs the item notifications too.
            m.Result = CDRF_NOTIFYITEMDRAW;
          }
        } else if (stage == CDDS_ITEMPREPAINT || stage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) {
          TListItem* item = FItems->Item(Integer(cd->nmcd.dwItemSpec));
          TCustomDrawState state = DrawState(cd->nmcd.uItemState);
          bool sub = stage & CDDS_SUBITEM;
          bool dd = true;
          if (item) {
            if (!sub && IsCustomDrawn(dtItem, cdPrePaint)) dd = CustomDrawItem(item, state, cdPrePaint);
            if (sub && IsCustomDrawn(dtSubItem, cdPrePaint)) dd = CustomDrawSubItem(item, cd->iSubItem, state, cdPrePaint);
          }
          if (!dd) {
            m.Result = CDRF_SKIPDEFAULT;
          } else {
            // The handler's font color and brush color are handed back as the row's text and
            // background colors, so setting them on the canvas is enough to color a row that the
            // window draws itself.
            cd->clrText = COLORREF(ColorToRGB(FCanvas->Font()->Color()));
            cd->clrTextBk = COLORREF(ColorToRGB(FCanvas->Brush()->Color()));
            newFont = FCanvas->Font()->Handle();
            m.Result = CDRF_NEWFONT;
            if (!sub && IsCustomDrawn(dtSubItem, cdPrePaint)) m.Result |= CDRF_NOTIFYSUBITEMDRAW;
          }
        }
      } catch (...) {
        FCanvas->SetHandle(nullptr);
        throw;
      }
      FCanvas->SetHandle(nullptr);
      // The window draws the item's text with the font the handler left on the canvas.
      if (newFont) SelectObject(cd->nmcd.hdc, newFont);
      return;
    }
    default: return;
  }
}

void TCustomListView::WndProc(TMessage& m) {
  // The window starts a drag itself (LVN_BEGINDRAG) once the mouse moves with the button down,
  // so an automatic drag mode does not start one at the press.
  if ((m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONDBLCLK) && DragMode() == dmAutomatic &&
      !ComponentState().Contains(csDesigning)) {
    // Goes straight to the message handling, past TWinControl::WndProc; in a designer the press
    // takes the usual way.
    Dispatch(m);
    return;
  }
  TWinControl::WndProc(m);
}

void TCustomListView::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_NOTIFY: CNNotify(m); return;
    case WM_SIZE:
      // The base class comes first, so that the auto-sized columns are shared out over the size it
      // has taken in. The columns are rebuilt once, at the first auto-sized one found, and not at
      // all if there is none.
      TWinControl::Dispatch(m);
      if (FColumns)
        for (Integer c = 0; c < FColumns->Count(); ++c)
          if (FColumns->Items(c)->AutoSize()) {
            UpdateColumns();
            break;
          }
      return;
    case CM_COLORCHANGED:
      TWinControl::Dispatch(m);
      // The window keeps its own copies of the colors, so a change has to be sent to it; without a
      // window CreateWnd sends them later.
      if (HandleAllocated()) {
        SendMessage(FHandle, LVM_SETBKCOLOR, 0, LPARAM(ColorToRGB(Color())));
        SendMessage(FHandle, LVM_SETTEXTBKCOLOR, 0, LPARAM(ColorToRGB(Color())));
      }
      return;
    case CM_FONTCHANGED:
      TWinControl::Dispatch(m);
      if (HandleAllocated()) SendMessage(FHandle, LVM_SETTEXTCOLOR, 0, LPARAM(ColorToRGB(Font()->Color())));
      return;
  }
  TWinControl::Dispatch(m);
}

// The item classes are not in the list: ReadData makes its items through Add and needs no class
// looked up for them.
void RegisterListViewClasses() {
  RegisterClasses({TListView::StaticClass(), TListColumn::StaticClass(), TListColumns::StaticClass()});
}
