/*
 * Presents a dataset as a tree: a record's children are the records whose RootIndexField holds its
 * ObjectIndexField value. Node keys are addresses of TBookRec objects, which TBookList files by id
 * and keeps in memory after their records go. Views load and change nodes through the source
 * methods, most of which work inside an update that puts filter and position back. In the other
 * direction the data link's events are compared with the record last seen and become notifications
 * to the views. FUpdateCount keeps the two apart, since LinkDataChange reports nothing while it is
 * raised.
 */
#include "toolkit/DcDbTree.h"

#include <algorithm>

#include "platform/SysUtils.h"

// ===========================================================================
// TBookRec, TBookList

IMPLEMENT_CLASS(TBookRec, p) {}
IMPLEMENT_CLASS(TBookList, p) {}

namespace {
// Compares instead of subtracting, because a difference of two ids may overflow: -2000000000
// against 2000000000 gives -1 here.
Integer CompareIds(Integer a, Integer b) { return a < b ? -1 : (a > b ? 1 : 0); }
// A node key is the address of its TBookRec. Key 0, the root, becomes nullptr and must be tested
// before it is used.
TBookRec* KeyRec(NativeInt Key) { return reinterpret_cast<TBookRec*>(Key); }
NativeInt AsKey(TBookRec* Rec) { return reinterpret_cast<NativeInt>(Rec); }
}  // namespace

TBookList::~TBookList() { ClearKeys(); }

Integer TBookList::Compare(Pointer Item1, Pointer Item2) {
  return CompareIds(static_cast<TBookRec*>(Item1)->Id, static_cast<TBookRec*>(Item2)->Id);
}

// Key points to a bare Integer id, so a search needs no TBookRec to compare with.
Integer TBookList::CompareKey(Pointer Item, Pointer Key) {
  return CompareIds(static_cast<TBookRec*>(Item)->Id, *static_cast<Integer*>(Key));
}

TBookRec* TBookList::Find(Integer Id) {
  auto it = FById.find(Id);
  return it == FById.end() ? nullptr : it->second;
}

// Keeps one living key per id: another key filed under the same id is buried first. Rec itself
// must not be listed yet, or it would be the one buried. FindKey supplies the place that keeps the
// list ordered by id.
void TBookList::Insert(TBookRec* Rec) {
  if (TBookRec* old = Find(Rec->Id)) Bury(old);
  Integer i;
  FindKey(&Rec->Id, i);
  FList->Insert(i, Rec);
  FById[Rec->Id] = Rec;
}

// Must run while Rec still has the id it was filed under. List and map are each checked for this
// very record, so another key with the same id stays filed.
void TBookList::Unlist(TBookRec* Rec) {
  Integer i;
  if (FindKey(&Rec->Id, i) && Items(i) == Rec) FList->Delete(i);
  auto it = FById.find(Rec->Id);
  if (it != FById.end() && it->second == Rec) FById.erase(it);
}

// Both lookups go by id, so the key leaves them before its id changes. When record 5 becomes 9,
// the address stays the same and the views' node remains valid, while a former key 9 is buried.
void TBookList::Refile(TBookRec* Rec, Integer NewId) {
  Unlist(Rec);
  Rec->Id = NewId;
  Insert(Rec);
}

// The key is marked and set aside, not deleted, because views may still hold its address. A key
// that is dead or not listed is ignored, so none enters FDead twice and is deleted twice.
void TBookList::Bury(TBookRec* Rec) {
  if (Rec->Dead || Find(Rec->Id) != Rec) return;
  Unlist(Rec);
  Rec->Dead = true;
  FDead.push_back(Rec);
}

// Frees living and buried keys alike. Every key handed out before is a dangling address
// afterwards, so views have to be filled anew.
void TBookList::ClearKeys() {
  for (Integer i = Count() - 1; i >= 0; i--) delete static_cast<TBookRec*>(Items(i));
  Clear();
  FById.clear();
  for (TBookRec* r : FDead) delete r;
  FDead.clear();
}

// ===========================================================================
// TDCDataSetSource

IMPLEMENT_CLASS(TDCDataSetSource, p) {
  p.Prop("Root", &TDCDataSetSource::Root, &TDCDataSetSource::SetRootId).Default(-1);
  p.Prop("Datasource", &TDCDataSetSource::Datasource, &TDCDataSetSource::SetDatasource);
  p.Prop("DisplayField", &TDCDataSetSource::DisplayField, &TDCDataSetSource::SetDisplayField);
  p.Prop("RootIndexField", &TDCDataSetSource::RootIndexField, &TDCDataSetSource::SetRootIndexField);
  p.Prop("ObjectIndexField", &TDCDataSetSource::ObjectIndexField, &TDCDataSetSource::SetObjectIndexField);
  p.Prop("ImageIndexField", &TDCDataSetSource::ImageIndexField, &TDCDataSetSource::SetImageIndexField);
  p.Prop("SelectedIndexField", &TDCDataSetSource::SelectedIndexField, &TDCDataSetSource::SetSelectedIndexField);
  p.Prop("StateIndexField", &TDCDataSetSource::StateIndexField, &TDCDataSetSource::SetStateIndexField);
  p.Prop("MultiColumn", &TDCDataSetSource::MultiColumn, &TDCDataSetSource::SetMultiColumn).Default(false);
}

TDCDataSetSource::TDCDataSetSource(TComponent* AOwner)
    : TComponentSource(AOwner), FLink(new TFieldDataLink()), FKeys(new TBookList()) {
  FLink->OnEditingChange = TDBNotifyEvent(this, &TDCDataSetSource::LinkEditingChange);
  FLink->OnDataChange = TDBNotifyEvent(this, &TDCDataSetSource::LinkDataChange);
  FLink->OnActiveChange = TDBNotifyEvent(this, &TDCDataSetSource::LinkActiveChange);
  FLink->OnUpdateData = TDBNotifyEvent(this, &TDCDataSetSource::LinkUpdateData);
}

TDCDataSetSource::~TDCDataSetSource() {
  // The handlers go first: detaching the data source may fire them, and they would work with the
  // views and FKeys while the object is being taken apart.
  FLink->OnEditingChange = nullptr;
  FLink->OnDataChange = nullptr;
  FLink->OnActiveChange = nullptr;
  FLink->SetDataSource(nullptr);
  delete FLink;
  delete FKeys;
}

bool TDCDataSetSource::IsActive() {
  return TComponentSource::IsActive() && FDataSet && FDataSet->Active();
}

// The condition for reading records: the dataset is open and the three fields that define the tree
// exist. CurrentId and CurrentParentId use FieldByName, which raises when a field is missing, so
// they need this to hold. The image fields are optional and not asked for.
bool TDCDataSetSource::Ready() {
  return IsActive() && FDataSet->FindField(FRootIndexField) && FDataSet->FindField(FDisplayField) &&
         FDataSet->FindField(FObjectIndexField);
}

void TDCDataSetSource::TakeDataSet() { FDataSet = FDataSource ? FDataSource->DataSet() : nullptr; }

// The last seen record goes with the keys, so the next data change is not compared with a record
// of the former contents.
void TDCDataSetSource::ClearKeys() {
  FKeys->ClearKeys();
  FLastSeenValid = false;
}

// ---- properties ----

void TDCDataSetSource::Reload() {
  // While a form is being read the property setters come one by one; nothing is refreshed until
  // Loaded, when all the field names are known.
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csReading)) return;
  RefreshViews();
  if (Ready()) NavigateToId(CurrentId());
}

void TDCDataSetSource::Reread() {
  DropCensus();
  if (Ready()) {
    // One pass over the records: each key takes its record's parent again, and
    // a key whose record went dies.
    std::unordered_map<Integer, Integer> parents;
    // The pass sees what the dataset's own filter lets through, so a key whose record that filter
    // hides counts as gone too.
    Kept([&] {
      for (FDataSet->First(); !FDataSet->Eof(); FDataSet->Next()) parents[CurrentId()] = CurrentParentId();
    });
    // Collected first and buried afterwards, because KeyGone takes the key out of FKeys and would
    // shift the indices this loop runs over.
    std::vector<TBookRec*> gone;
    for (Integer i = 0; i < FKeys->Count(); i++) {
      auto* k = static_cast<TBookRec*>(FKeys->Items(i));
      auto at = parents.find(k->Id);
      if (at == parents.end()) gone.push_back(k);
      else k->ParentId = at->second;
    }
    for (TBookRec* k : gone) KeyGone(k);
    // Makes the current record the last seen one, so the next data change does not report again
    // what was just read.
    Resync();
  }
  // The views keep their selection and expanded nodes by key, and tell the
  // selection back, which moves the dataset to it.
  RefreshViews();
}

void TDCDataSetSource::Loaded() {
  // The inherited call clears csLoading; before it, Reload would return without doing anything.
  TComponentSource::Loaded();
  Reload();
}

void TDCDataSetSource::SetRoot(TObject* Value) {
  auto* ds = dynamic_cast<TDataSource*>(Value);
  if (Value && !ds) return;
  // Set before the link is attached, since attaching may fire LinkActiveChange, which takes the
  // dataset from FDataSource. The keys are cleared below because their bookmarks mean nothing in
  // another dataset.
  FDataSource = ds;
  FLink->SetDataSource(ds);
  TakeDataSet();
  ClearKeys();
  TComponentSource::SetRoot(Value);
}

void TDCDataSetSource::SetDatasource(TDataSource* Value) {
  if (FDataSource == Value) return;
  SetRoot(Value);
  if (!ComponentState().Contains(csLoading) && !ComponentState().Contains(csReading) && Ready())
    NavigateToId(CurrentId());
}

void TDCDataSetSource::Notification(TComponent* AComponent, TOperation Operation) {
  // Once the data source is freed both pointers must be empty; Ready is then false and the methods
  // stay away from the dataset.
  if (Operation == opRemove && AComponent == FDataSource) {
    FLink->SetDataSource(nullptr);
    FDataSource = nullptr;
    FDataSet = nullptr;
  }
  TComponentSource::Notification(AComponent, Operation);
}

// Records whose parent field holds this id form the top level; no record needs to have the id
// itself. With -1, record 7 with parent -1 is a top node.
void TDCDataSetSource::SetRootId(Integer Value) {
  if (FRootId == Value) return;
  FRootId = Value;
  Reload();
}

void TDCDataSetSource::SetDisplayField(const String& Value) {
  if (FDisplayField == Value) return;
  FDisplayField = Value;
  FLink->SetFieldName(Value);
  Reload();
}

// Makes a setter that returns early on an unchanged name, sparing the views a refresh.
// SetDisplayField is written out because it also passes the name to the link.
#define FIELD_SETTER(Name)                                   \
  void TDCDataSetSource::Set##Name(const String& Value) {   \
    if (F##Name == Value) return;                            \
    F##Name = Value;                                         \
    Reload();                                                \
  }
FIELD_SETTER(RootIndexField)
FIELD_SETTER(ObjectIndexField)
FIELD_SETTER(ImageIndexField)
FIELD_SETTER(SelectedIndexField)
FIELD_SETTER(StateIndexField)
#undef FIELD_SETTER

void TDCDataSetSource::SetMultiColumn(bool Value) {
  if (FMultiColumn == Value) return;
  FMultiColumn = Value;
  Reload();
}

// ---- records and keys ----

Integer TDCDataSetSource::CurrentId() { return FDataSet->FieldByName(FObjectIndexField)->AsInteger(); }

Integer TDCDataSetSource::CurrentParentId() { return FDataSet->FieldByName(FRootIndexField)->AsInteger(); }

// Gives Null when no record has the id, and also when the result field of the record found is
// null.
Variant TDCDataSetSource::LookupById(Integer Id, const String& ResultField) {
  return FDataSet->Lookup(FObjectIndexField, Variant(Id), ResultField);
}

// Asks for the id field itself: in a record found by its id that field is not null, so Null can
// only mean that there is no such record.
bool TDCDataSetSource::IdExists(Integer Id) { return !VarIsNull(LookupById(Id, FObjectIndexField)); }

// The same id gives the same address as long as its key lives. A listed key is returned without
// asking whether its record still exists; GotoKey finds that out. The result is nullptr when no
// record has the id.
TBookRec* TDCDataSetSource::FindOrCreateKey(Integer Id) {
  if (TBookRec* k = FKeys->Find(Id)) return k;
  if (!Ready()) return nullptr;
  auto* k = new TBookRec();
  k->Id = Id;
  // The current record can be read directly, but only in browse state: during an edit or insert
  // the fields hold values not yet posted.
  if (!FDataSet->IsEmpty() && FDataSet->State() == dsBrowse && CurrentId() == Id) {
    k->Bookmark = FDataSet->GetBookmark();
    k->ParentId = CurrentParentId();
  } else {
    // found by id without moving the cursor; the bookmark comes when it is visited
    Variant parent = LookupById(Id, FRootIndexField);
    if (VarIsNull(parent)) {
      delete k;
      return nullptr;
    }
    k->ParentId = parent.AsInteger();
  }
  FKeys->Insert(k);
  return k;
}

// Tries the bookmark first and checks the id it leads to, as a bookmark may show another record by
// now. Then it searches by id and takes a new bookmark. When both fail the key is buried, so a
// failed call also changes FKeys.
bool TDCDataSetSource::GotoKey(TBookRec* Key) {
  if (!Key || Key->Dead || !Ready()) return false;
  if (!Key->Bookmark.empty() && FDataSet->BookmarkValid(Key->Bookmark)) {
    FDataSet->GotoBookmark(Key->Bookmark);
    if (CurrentId() == Key->Id) return true;
  }
  if (FDataSet->Locate(FObjectIndexField, Variant(Key->Id), {})) {
    Key->Bookmark = FDataSet->GetBookmark();
    return true;
  }
  KeyGone(Key);
  return false;
}

void TDCDataSetSource::KeyGone(TBookRec* Key) {
  if (!Key || Key->Dead) return;
  FKeys->Bury(Key);
}

TDCDataSetSource::Saved TDCDataSetSource::SaveState() {
  Saved s;
  // Ends a pending edit, posting it if the record was modified, so that what follows starts in
  // browse state. This may post what the user was typing.
  FDataSet->CheckBrowseMode();
  s.Filter = FDataSet->Filter();
  s.Filtered = FDataSet->Filtered();
  if (!FDataSet->IsEmpty()) s.Position = FDataSet->GetBookmark();
  return s;
}

void TDCDataSetSource::RestoreState(const Saved& S, bool Position) {
  if (!FDataSet || !FDataSet->Active()) return;
  // After an exception an edit may be half made. It is cancelled here, because changing the filter
  // or moving would otherwise post it.
  if (FDataSet->State() == dsEdit || FDataSet->State() == dsInsert) FDataSet->Cancel();
  if (FDataSet->Filtered() != S.Filtered) FDataSet->SetFiltered(S.Filtered);
  if (FDataSet->Filter() != S.Filter) FDataSet->SetFilter(S.Filter);
  // The position comes after the filter, since the bookmarked record may be hidden until then.
  // Nothing moves when the cursor is there already or the record has been deleted.
  if (Position && !S.Position.empty() && FDataSet->BookmarkValid(S.Position) &&
      (FDataSet->IsEmpty() || FDataSet->CompareBookmarks(S.Position, FDataSet->GetBookmark()) != 0))
    FDataSet->GotoBookmark(S.Position);
}

// Takes the dataset as it stands for the known state. The source calls this after its own changes,
// which LinkDataChange would otherwise take for changes made elsewhere.
void TDCDataSetSource::Resync() {
  FInserting = FEdited = false;
  if (!Ready() || FDataSet->State() != dsBrowse || FDataSet->IsEmpty()) {
    FLastSeenValid = false;
    return;
  }
  FLastSeen.Id = CurrentId();
  FLastSeen.Bookmark = FDataSet->GetBookmark();
  FLastSeenValid = true;
}

void TDCDataSetSource::Kept(const std::function<void()>& Body) {
  BeginUpdate();
  Saved s = SaveState();
  try {
    Body();
  } catch (...) {
    // The dataset is restored before EndUpdate switches the controls on again, so that they show
    // the old position and not the one Body left.
    RestoreState(s, true);
    EndUpdate();
    throw;
  }
  RestoreState(s, true);
  EndUpdate();
}

// Runs Body on the key's record with the views held and the dataset's filter,
// position and controls put back afterwards, on every path; false when the
// record is gone.
bool TDCDataSetSource::AtKey(TBookRec* Key, const std::function<void(const Saved&)>& Body) {
  BeginUpdate();
  Saved s = SaveState();
  bool found = false;
  try {
    found = GotoKey(Key);
    if (found) Body(s);
  } catch (...) {
    RestoreState(s, true);
    EndUpdate();
    Resync();
    throw;
  }
  RestoreState(s, true);
  // EndUpdate runs before Resync, for it may report an ended edit through TakeEdit, and Resync
  // clears the FEdited flag that tells of it.
  EndUpdate();
  Resync();
  return found;
}

void TDCDataSetSource::BeginUpdate() {
  FUpdateCount++;
  // FDisabled counts the DisableControls calls really made. If the dataset opens during an update,
  // EndUpdate does not enable controls that were never disabled.
  if (IsActive()) {
    FDataSet->DisableControls();
    FDisabled++;
  }
}

void TDCDataSetSource::EndUpdate() {
  if (FDisabled > 0) {
    FDisabled--;
    // Enabling the controls may fire the link's events. FUpdateCount is lowered only afterwards,
    // so LinkDataChange still ignores them, while an ended edit can set FEdited for the test
    // below.
    if (FDataSet && FDataSet->ControlsDisabled()) FDataSet->EnableControls();
  }
  if (--FUpdateCount <= 0) {
    DropCensus();
    // An edit that ended inside the update was not heard by the views.
    if (FUpdateCount == 0 && FEdited && Ready() && FDataSet->State() == dsBrowse) {
      // Raised again so that notified views do not move the dataset through SetCurrent, and so
      // that an EndUpdate inside TakeEdit does not get here a second time.
      FUpdateCount++;
      try {
        TakeEdit();
      } catch (...) {
        FUpdateCount--;
        throw;
      }
      FUpdateCount--;
    }
  }
}

// ---- the source interface ----

void TDCDataSetSource::SetCurrent(NativeInt Key) {
  TComponentSource::SetCurrent(Key);
  // During an update the dataset stays where it is; a view answering a notification would
  // otherwise move it away from the record being worked on.
  if (FUpdateCount > 0 || !Key || !Ready()) return;
  TBookRec* k = KeyRec(Key);
  if (k->Dead || (!FDataSet->IsEmpty() && FDataSet->State() == dsBrowse && CurrentId() == k->Id)) return;
  // Moving would end the user's pending edit or insert, so the selection is not followed then.
  if (FDataSet->State() != dsBrowse) return;
  GotoKey(k);
}

NativeInt TDCDataSetSource::GetCurrent() {
  if (!Ready()) return TComponentSource::GetCurrent();
  if (FDataSet->IsEmpty() || FDataSet->State() == dsInsert) return 0;
  return AsKey(FindOrCreateKey(CurrentId()));
}

void TDCDataSetSource::FillImages(TNodeRec& Rec) {
  // A field that is not named, not found or null leaves the index as it was. A record with image 3
  // and a null selected field thus keeps 3 when selected.
  auto take = [this](const String& name, std::int32_t& into) {
    if (name.empty()) return;
    TField* f = FDataSet->FindField(name);
    if (f && !f->IsNull()) into = f->AsInteger();
  };
  take(FImageIndexField, Rec.ImageIndex);
  // without a field of its own a selected node keeps its image
  Rec.SelectedIndex = Rec.ImageIndex;
  take(FSelectedIndexField, Rec.SelectedIndex);
  take(FStateIndexField, Rec.StateIndex);
}

String TDCDataSetSource::GetNodeText() {
  String text = FDataSet->FieldByName(FDisplayField)->AsString();
  if (!FMultiColumn) return text;
  TField* display = FDataSet->FindField(FDisplayField);
  // The columns follow in field order, as ColumnField counts them. With fields ID=7, NAME=Pump,
  // PARENT=2 and NAME displayed, the text is "Pump|7|2".
  for (Integer i = 0; i < FDataSet->FieldCount(); i++) {
    TField* f = FDataSet->Fields()->Fields(i);
    if (f == display) continue;
    text += "|" + f->AsString();
  }
  return text;
}

void TDCDataSetSource::LoadChildren(Integer ParentId, const TNodeRecProc& Callback) {
  Saved s = SaveState();
  String filter = FRootIndexField + "=" + IntToStr(ParentId);
  // An active filter stays in force: "Kind=1" and parent 5 give "(Kind=1) and (PARENT=5)". A
  // filter that is set but switched off does not restrict the children.
  if (s.Filtered && !s.Filter.empty()) filter = "(" + s.Filter + ") and (" + filter + ")";
  try {
    FDataSet->SetFilter(filter);
    FDataSet->SetFiltered(true);
    FDataSet->First();
    while (!FDataSet->Eof()) {
      Integer id = CurrentId();
      if (id != ParentId) {  // a record that is its own parent is not its own child
        TBookRec* k = FindOrCreateKey(id);
        if (k) {
          // Taken on each load, since a key made earlier or through a lookup may have an old
          // bookmark or none.
          k->Bookmark = FDataSet->GetBookmark();
          k->ParentId = CurrentParentId();
          TNodeRec r;
          r.Key = AsKey(k);
          r.ParentKey = -1;
          r.Source = this;
          r.Text = GetNodeText();
          FillImages(r);
          Callback(r);
        }
      }
      FDataSet->Next();
    }
    // Only the filter is put back at first, because the census walks the whole dataset next; the
    // position follows at the end.
    RestoreState(s, false);
    TakeCensus();
  } catch (...) {
    RestoreState(s, true);
    throw;
  }
  RestoreState(s, true);
}

// Notes in one pass the ids that have children, so HasChildren needs no search per node. Records
// (1, parent -1), (2, parent 1) and (3, parent 3) give {-1, 1}: 3 is only its own parent. FCensus
// is set last, so a pass that fails leaves no half census in use. It lasts until the outermost
// update ends.
void TDCDataSetSource::TakeCensus() {
  FParents.clear();
  FCensus = false;
  for (FDataSet->First(); !FDataSet->Eof(); FDataSet->Next()) {
    Integer id = CurrentId(), parent = CurrentParentId();
    if (parent != id) FParents.insert(parent);
  }
  FCensus = true;
}

void TDCDataSetSource::EnumChildren(NativeInt ParentKey, const TNodeRecProc& Callback) {
  if (!Ready()) return;
  BeginUpdate();
  try {
    if (!ParentKey) {
      // The children of other nodes are loaded only if HasChildren finds some, since a load
      // filters the dataset and then walks all of it for the census.
      LoadChildren(FRootId, Callback);
    } else if (!KeyRec(ParentKey)->Dead && HasChildren(ParentKey)) {
      LoadChildren(KeyRec(ParentKey)->Id, Callback);
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Replaces the filter and moves the cursor without putting them back, so callers run it inside
// Kept or AtKey. The ids are gathered before use, as the caller may filter again or delete
// records.
std::vector<Integer> TDCDataSetSource::ChildIds(Integer ParentId) {
  std::vector<Integer> ids;
  String filter = FRootIndexField + "=" + IntToStr(ParentId);
  FDataSet->SetFilter(filter);
  FDataSet->SetFiltered(true);
  FDataSet->First();
  while (!FDataSet->Eof()) {
    Integer id = CurrentId();
    if (id != ParentId) ids.push_back(id);
    FDataSet->Next();
  }
  return ids;
}

bool TDCDataSetSource::HasChildren(NativeInt Key) {
  if (!Ready()) return false;
  if (FCensus) return FParents.count(Key ? KeyRec(Key)->Id : FRootId) > 0;
  if (!Key) return !VarIsNull(FDataSet->Lookup(FRootIndexField, Variant(FRootId), FObjectIndexField));
  TBookRec* k = KeyRec(Key);
  if (k->Dead) return false;
  Variant first = FDataSet->Lookup(FRootIndexField, Variant(k->Id), FObjectIndexField);
  if (VarIsNull(first)) return false;
  // If the first record under 5 is 8, there are children. If it is 5 itself, another record such
  // as 8 may still follow, which the lookup cannot tell.
  if (first.AsInteger() != k->Id) return true;
  // The first record under the id is the record itself: look further (this
  // moves the cursor, and puts it back).
  bool any = false;
  Kept([&] { any = !ChildIds(k->Id).empty(); });
  return any;
}

// Answers from the parent id stored in the key, not from the record. It gives 0 for a top node,
// for a record that is its own parent, and when the parent's record does not exist.
NativeInt TDCDataSetSource::GetParentKey(NativeInt Key) {
  if (!Key || !Ready()) return 0;
  TBookRec* k = KeyRec(Key);
  if (k->Dead || k->ParentId == FRootId || k->ParentId == k->Id) return 0;
  return AsKey(FindOrCreateKey(k->ParentId));
}

bool TDCDataSetSource::CanPerform(NativeInt Key, Integer Operation) {
  switch (Operation) {
    case 5:
    case 13:
    case tpRefreshAfterDelete:
      return false;
    case 1:
    case tpDelete:
    case tpInsertSibling:
    case tpInsertChild:
    case tpDrag:
    case tpEdit:
      return Ready() && FDataSet->CanModify();
  }
  // Operations not listed are allowed, tpRebuild among them, so a whole-tree refresh rebuilds the
  // nodes.
  return true;
}

void TDCDataSetSource::GetItemTexts(NativeInt Key, String& Text) {
  Text.clear();
  if (!Key || !Ready() || KeyRec(Key)->Dead) return;
  Variant v = LookupById(KeyRec(Key)->Id, FDisplayField);
  if (!VarIsNull(v)) Text = VarToStr(v);
}

Integer TDCDataSetSource::GetColumnCount() {
  if (!FMultiColumn || !FDataSet) return 0;
  // One field less than the dataset has, because the display field is the caption.
  return FDataSet->FieldCount() - 1;
}

namespace {
// Column Index is the dataset's field Index, the display field left out.
TField* ColumnField(TDataSet* DS, const String& Display, Integer Index) {
  TField* display = DS->FindField(Display);
  Integer at = display ? display->Index() : -1;
  // With fields ID, NAME, PARENT and NAME displayed (index 1), column 0 is ID and column 1 becomes
  // field 2, PARENT. An index past the end gives nullptr.
  if (at >= 0 && Index >= at) Index++;
  return Index >= 0 && Index < DS->FieldCount() ? DS->Fields()->Fields(Index) : nullptr;
}
}  // namespace

String TDCDataSetSource::GetColumnCaption(Integer Index) {
  TField* f = FDataSet ? ColumnField(FDataSet, FDisplayField, Index) : nullptr;
  return f ? f->FieldName() : String();
}

void TDCDataSetSource::GetColumnText(NativeInt Key, Integer Index, String& Text) {
  Text.clear();
  if (!Key || !Ready() || KeyRec(Key)->Dead) return;
  TField* f = ColumnField(FDataSet, FDisplayField, Index);
  if (!f) return;
  TBookRec* k = KeyRec(Key);
  if (!FDataSet->IsEmpty() && FDataSet->State() == dsBrowse && CurrentId() == k->Id) {
    Text = f->AsString();
    return;
  }
  Variant v = LookupById(k->Id, f->FieldName());
  if (!VarIsNull(v)) Text = VarToStr(v);
}

// Sends no notification itself: Insert and Post fire LinkDataChange, which notes the new row and
// reports it once it is posted. For that reason it does not work inside an update, where
// LinkDataChange would ignore the record. As a sibling, the new record takes the target's parent
// id.
void TDCDataSetSource::InsertNode(NativeInt ParentKey, const String& Text, TNodeAttachMode Mode) {
  DropCensus();
  if (!Ready()) return;
  Integer parentId = FRootId;
  TBookRec* p = KeyRec(ParentKey);
  if (p && p->Dead) return;
  if (p && (Mode == naAddChild || Mode == naAddChildFirst)) {
    parentId = p->Id;
  } else if (p) {
    Variant v = LookupById(p->Id, FRootIndexField);
    if (VarIsNull(v)) return;
    parentId = v.AsInteger();
  }
  FDataSet->CheckBrowseMode();
  TBookmark before = FDataSet->IsEmpty() ? TBookmark() : FDataSet->GetBookmark();
  // An id some record has already would make two records one key. (Searching
  // in insert state would post the new row: the id is chosen first.)
  Integer fresh = FNextObjectIndex;
  while (IdExists(fresh)) fresh++;
  try {
    FDataSet->Insert();
    FDataSet->FieldByName(FRootIndexField)->SetAsInteger(parentId);
    FDataSet->FieldByName(FDisplayField)->SetAsString(Text);
    TField* idField = FDataSet->FieldByName(FObjectIndexField);
    // The dataset may have given the new row an id, which is kept. Otherwise, with the counter at
    // 4 and ids 4 and 5 taken, the record gets 6 and the counter goes on to 7.
    if (idField->IsNull()) {
      idField->SetAsInteger(fresh);
      FNextObjectIndex = fresh;
    }
    FNextObjectIndex++;
    FDataSet->Post();
  } catch (...) {
    // When the post fails the new row is discarded, the cursor goes back, and FInserting is
    // cleared so that no insertion is reported later.
    if (FDataSet->State() == dsInsert) FDataSet->Cancel();
    if (!before.empty() && FDataSet->BookmarkValid(before)) FDataSet->GotoBookmark(before);
    FInserting = false;
    throw;
  }
}

void TDCDataSetSource::RenameNode(NativeInt Key, const String& NewText) {
  DropCensus();
  if (!Key || !Ready()) return;
  TBookRec* k = KeyRec(Key);
  TNodeRec r;
  if (!AtKey(k, [&](const Saved&) {
        FDataSet->Edit();
        FDataSet->FieldByName(FDisplayField)->SetAsString(NewText);
        FDataSet->Post();
        // Posting may change the record's place, so the bookmark is taken again. The notification
        // is also filled here, while the record is the current one.
        k->Bookmark = FDataSet->GetBookmark();
        r = MakeNodeRec(Key, 0, nullptr, GetNodeText());
        FillImages(r);
      }))
    return;
  TNodeRecList list{r};
  // Notify calls the views at once, so a pointer to the local list is enough. It runs after AtKey,
  // when the dataset is back in its former state.
  SourceViews()->Notify(this, reinterpret_cast<NativeInt>(&list), tnItemsChanged);
  DesignerModified(FRoot);
}

// Puts children before their parent: for 1 with children 2 and 3, and 4 under 2, the order is 4,
// 2, 3, 1. No record is thus deleted before its descendants. ChildIds changes the filter, which
// the caller restores.
void TDCDataSetSource::CollectSubtree(Integer Id, std::vector<Integer>& Order, std::set<Integer>& Seen) {
  if (!Seen.insert(Id).second) return;  // a cycle: the record is handled already
  for (Integer child : ChildIds(Id)) CollectSubtree(child, Order, Seen);
  Order.push_back(Id);
}

void TDCDataSetSource::DeleteAll() {
  DropCensus();
  if (!Ready()) return;
  BeginUpdate();
  try {
    FDataSet->CheckBrowseMode();
    // Deletes what the dataset's filter lets through. Each Delete leaves the cursor on the
    // following record, so the loop needs no Next.
    FDataSet->First();
    while (!FDataSet->Eof()) FDataSet->Delete();
  } catch (...) {
    EndUpdate();
    Resync();
    throw;
  }
  EndUpdate();
  ClearKeys();
  Resync();
}

void TDCDataSetSource::DeleteNode(NativeInt Key) {
  DropCensus();
  if (!Key || !Ready()) return;
  TBookRec* k = KeyRec(Key);
  if (k->Dead) return;
  if (!AtKey(k, [&](const Saved& s) {
        std::vector<Integer> order;
        std::set<Integer> seen;
        CollectSubtree(k->Id, order, seen);
        // CollectSubtree left its own parent filter on, under which Locate would miss most of the
        // collected ids.
        FDataSet->SetFiltered(s.Filtered);
        FDataSet->SetFilter(s.Filter);
        for (Integer id : order) {
          // A record that went together with an earlier one, or that the filter hides, is passed
          // over.
          if (!FDataSet->Locate(FObjectIndexField, Variant(id), {})) continue;
          FDataSet->Delete();
          KeyGone(FKeys->Find(id));
        }
      }))
    return;
  // The key is buried by now but still in memory, so its address can be handed on.
  TComponentSource::DeleteNode(Key);
}

bool TDCDataSetSource::CanMoveNode(NativeInt Key, NativeInt TargetKey, TNodeAttachMode Mode) {
  if (!TComponentSource::CanMoveNode(Key, TargetKey, Mode) || !Key || !TargetKey || !Ready()) return false;
  TBookRec* k = KeyRec(Key);
  TBookRec* t = KeyRec(TargetKey);
  if (k->Dead || t->Dead || k->ParentId == t->ParentId) return false;
  // not into its own subtree, which would cut that subtree off the tree
  std::set<Integer> seen;
  // Walks up from the target. Moving 2 onto 5, where 5 lies under 4 and 4 under 2, visits 5, 4, 2
  // and is refused. The set stops the walk in data that forms a cycle, and a missing parent record
  // ends it.
  for (Integer id = t->Id; id != FRootId && seen.insert(id).second;) {
    if (id == k->Id) return false;
    Variant parent = LookupById(id, FRootIndexField);
    if (VarIsNull(parent)) break;
    id = parent.AsInteger();
  }
  return true;
}

void TDCDataSetSource::MoveNode(NativeInt Key, NativeInt TargetKey, TNodeAttachMode Mode) {
  DropCensus();
  if (!CanMoveNode(Key, TargetKey, Mode)) return;
  TBookRec* k = KeyRec(Key);
  TBookRec* t = KeyRec(TargetKey);
  Integer newParent;
  if (Mode == naAddChild || Mode == naAddChildFirst) {
    newParent = t->Id;
  } else {
    Variant v = LookupById(t->Id, FRootIndexField);
    if (VarIsNull(v)) return;
    newParent = v.AsInteger();
  }
  TNodeRec r;
  if (!AtKey(k, [&](const Saved&) {
        FDataSet->Edit();
        FDataSet->FieldByName(FRootIndexField)->SetAsInteger(newParent);
        FDataSet->Post();
        k->Bookmark = FDataSet->GetBookmark();
        // Stored before the views are told, so GetParentKey already gives the new parent.
        // NotifyChanged, should it see this record later, then finds the parent unchanged and
        // sends no second move.
        k->ParentId = newParent;
        r = MakeNodeRec(Key, 0, this, GetNodeText());
        r.TargetKey = TargetKey;
        r.Mode = Mode;
        FillImages(r);
      }))
    return;
  NotifySourceViews(this, r, tnMove);
  DesignerModified(FRoot);
}

// ---- following the dataset ----

void TDCDataSetSource::NavigateToId(Integer Id) {
  // An id without a record yields no key, and then nothing is posted.
  TBookRec* k = FindOrCreateKey(Id);
  if (!k) return;
  FNavRec = TNodeRec();
  FNavRec.Key = AsKey(k);
  FNavRec.Source = this;
  FNavRec.Data = this;
  PostNodeRec(this, FNavRec, tnNavigate);
}

void TDCDataSetSource::NotifyInserted(Integer Id) {
  Integer parent = 0;
  if (CurrentId() == Id) {
    parent = CurrentParentId();
  } else {
    Variant v = LookupById(Id, FRootIndexField);
    parent = VarIsNull(v) ? 0 : v.AsInteger();
  }
  if (parent == Id) parent = 0;  // its own parent: shown nowhere
  TBookRec* parentKey = parent == FRootId ? nullptr : FKeys->Find(parent);
  if (parent != FRootId && !parentKey) return;  // under a node never loaded
  TBookRec* k = FindOrCreateKey(Id);
  if (!k) return;
  // Set even if the key existed already. The record must be the current one, since its bookmark,
  // text and images are read from the cursor.
  k->Bookmark = FDataSet->GetBookmark();
  k->ParentId = parent;
  FInsertRec = TNodeRec();
  FInsertRec.Key = AsKey(k);
  FInsertRec.Data = this;
  FInsertRec.Source = this;
  if (parent == FRootId) {
    FInsertRec.ParentKey = -1;
    FInsertRec.Mode = naAdd;
  } else {
    FInsertRec.ParentKey = AsKey(parentKey);
    FInsertRec.Mode = naAddChild;
  }
  FInsertRec.Text = GetNodeText();
  FillImages(FInsertRec);
  // The insertion is posted before the navigation, so that the node exists when a view is asked to
  // go to it.
  PostNodeRec(this, FInsertRec, tnInsert);
  NavigateToId(Id);
}

void TDCDataSetSource::NotifyChanged(TBookRec* Key) {
  if (!Key || Key->Dead) return;
  TNodeRecList list{MakeNodeRec(AsKey(Key), 0, nullptr, GetNodeText())};
  FillImages(list[0]);
  SourceViews()->Notify(this, reinterpret_cast<NativeInt>(&list), tnItemsChanged);
  Integer id = CurrentId();
  // An edit may change the id too. The key is refiled under the new one and keeps its address, so
  // the node stays the same in the views.
  if (id != Key->Id) FKeys->Refile(Key, id);
  Key->Bookmark = FDataSet->GetBookmark();
  Integer parent = CurrentParentId();
  if (parent == Key->ParentId) return;
  TNodeRec r = MakeNodeRec(AsKey(Key), 0, this, GetNodeText());
  FillImages(r);
  // Held as an update so that a view reacting to the move does not shift the dataset through
  // SetCurrent.
  BeginUpdate();
  try {
    if (parent == FRootId) {
      Variant top = FDataSet->Lookup(FRootIndexField, Variant(FRootId), FObjectIndexField);
      TBookRec* t = VarIsNull(top) ? nullptr : FindOrCreateKey(top.AsInteger());
      // A node that moves to the top level is placed relative to the first top record. If that is
      // the moved record itself, or there is none, the target is 0.
      r.TargetKey = t == Key ? 0 : AsKey(t);
      r.Mode = naAdd;
    } else {
      r.TargetKey = AsKey(FindOrCreateKey(parent));
      r.Mode = naAddChild;
    }
    Key->ParentId = parent;
    NotifySourceViews(this, r, tnMove);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// The last seen record is gone when its bookmark shows no record, or one with
// another id, and no record has its id any more (a dataset that renumbers its
// bookmarks on a refresh has not deleted anything).
bool TDCDataSetSource::LastSeenDeleted() {
  if (!FLastSeenValid) return false;
  bool there = !FLastSeen.Bookmark.empty() && FDataSet->BookmarkValid(FLastSeen.Bookmark);
  if (there) {
    TBookmark here = FDataSet->GetBookmark();
    // The common case, settled without a search by id: the cursor still stands on the same record.
    if (FDataSet->CompareBookmarks(here, FLastSeen.Bookmark) == 0 && CurrentId() == FLastSeen.Id) return false;
  }
  return !IdExists(FLastSeen.Id);
}

void TDCDataSetSource::LinkEditingChange(TObject*) {
  if (!Ready()) return;
  TDataSetState st = FDataSet->State();
  if (st == dsEdit) {
    // Both are noted when the edit begins, because it may change the id while FKeys still files
    // the key under the old one.
    FEditBookmark = FDataSet->GetBookmark();
    FEditId = CurrentId();
  } else if (st != dsInsert && !FInserting) {
    // Set when an edit is cancelled as well; the node is then merely sent its unchanged text
    // again.
    FEdited = true;
  }
}

void TDCDataSetSource::TakeEdit() {
  FEdited = false;
  TBookRec* k = FKeys->Find(FEditId);
  bool here = !FDataSet->IsEmpty() && !FEditBookmark.empty() && FDataSet->BookmarkValid(FEditBookmark) &&
              FDataSet->CompareBookmarks(FEditBookmark, FDataSet->GetBookmark()) == 0;
  if (here) {
    NotifyChanged(k ? k : FindOrCreateKey(CurrentId()));
    return;
  }
  // The edit ended while the source itself moved the dataset (a load or a
  // search posts a pending edit): the record edited is not the current one,
  // whose text and id its node must not take. It shows its own text again.
  if (k && !k->Dead && IdExists(k->Id)) {
    String text;
    GetItemTexts(AsKey(k), text);
    TNodeRecList list{MakeNodeRec(AsKey(k), 0, nullptr, text)};
    SourceViews()->Notify(this, reinterpret_cast<NativeInt>(&list), tnItemsChanged);
  }
  if (!FDataSet->IsEmpty() && (!FLastSeenValid || CurrentId() != FLastSeen.Id)) NavigateToId(CurrentId());
}

void TDCDataSetSource::LinkDataChange(TObject*) {
  if (FDataSet && FDataSet->State() != dsBrowse) DropCensus();
  // Changes during an update are ignored here; the last seen record then stays as it was until
  // Resync or the next data change.
  if (!Ready() || FUpdateCount >= 1) return;
  DropCensus();
  TDataSetState st = FDataSet->State();
  if (st == dsBrowse) {
    FUpdateCount++;
    try {
      if (FDataSet->IsEmpty()) {
        if (FLastSeenValid && !IdExists(FLastSeen.Id)) {
          TBookRec* k = FKeys->Find(FLastSeen.Id);
          if (k) {
            TNodeRec r;
            r.Key = AsKey(k);
            // Buried before the views are told, so questions they ask about the key while handling
            // the deletion find it dead.
            KeyGone(k);
            NotifySourceViews(this, r, tnDelete);
          }
        }
      } else if (FInserting) {
        NotifyInserted(CurrentId());
      } else if (FEdited) {
        // Has to come before the deletion test. If an edit changed id 5 to 9, no record has id 5
        // any more, and LastSeenDeleted would report the edited node as deleted.
        TakeEdit();
      } else if (LastSeenDeleted()) {
        if (TBookRec* k = FKeys->Find(FLastSeen.Id)) {
          TNodeRec r;
          r.Key = AsKey(k);
          KeyGone(k);
          NotifySourceViews(this, r, tnDelete);
        }
        NavigateToId(CurrentId());
      } else if (!FLastSeenValid || CurrentId() != FLastSeen.Id) {
        NavigateToId(CurrentId());
      }
    } catch (...) {
      FUpdateCount--;
      FInserting = FEdited = false;
      throw;
    }
    FUpdateCount--;
    FInserting = FEdited = false;
  } else if (st == dsInsert) {
    // The new row is only noted here. Its node is made when the dataset is back in browse state,
    // as its id and parent may still change until it is posted.
    FInserting = true;
  }
  // The state is read again because handling the change may have altered it. The record noted here
  // is what the next data change is compared with.
  if (FDataSet->State() == dsBrowse) {
    if (FDataSet->IsEmpty()) {
      FLastSeenValid = false;
    } else {
      FLastSeen.Id = CurrentId();
      FLastSeen.Bookmark = FDataSet->GetBookmark();
      FLastSeenValid = true;
    }
  }
}

void TDCDataSetSource::LinkActiveChange(TObject*) {
  DropCensus();
  TakeDataSet();
  // Bookmarks do not outlive the closing of a dataset, so the keys go whenever it opens or closes,
  // before Reload makes new ones.
  ClearKeys();
  FInserting = FEdited = false;
  Reload();
  if (!Ready()) FLastSeenValid = false;
  else Resync();
}

// ===========================================================================
// TDCDBTreeView

IMPLEMENT_CLASS(TDCDBTreeView, p) {
  PublishDcTreeViewProps(p);
  p.Prop("Root", &TDCDBTreeView::Root, &TDCDBTreeView::SetRoot).Default(-1);
  p.Prop("Datasource", &TDCDBTreeView::Datasource, &TDCDBTreeView::SetDatasource);
  p.Prop("DisplayField", &TDCDBTreeView::DisplayField, &TDCDBTreeView::SetDisplayField);
  p.Prop("RootIndexField", &TDCDBTreeView::RootIndexField, &TDCDBTreeView::SetRootIndexField);
  p.Prop("ObjectIndexField", &TDCDBTreeView::ObjectIndexField, &TDCDBTreeView::SetObjectIndexField);
  p.Prop("ImageIndexField", &TDCDBTreeView::ImageIndexField, &TDCDBTreeView::SetImageIndexField);
  p.Prop("SelectedIndexField", &TDCDBTreeView::SelectedIndexField, &TDCDBTreeView::SetSelectedIndexField);
  p.Prop("StateIndexField", &TDCDBTreeView::StateIndexField, &TDCDBTreeView::SetStateIndexField);
  p.Prop("MultiColumn", &TDCDBTreeView::MultiColumn, &TDCDBTreeView::SetMultiColumn).Default(false);
  p.Prop("Images", &TDCDBTreeView::SourceImages, &TDCDBTreeView::SetSourceImages);
  p.Prop("StateImages", &TDCDBTreeView::SourceStateImages, &TDCDBTreeView::SetSourceStateImages);
}

TDCDBTreeView::TDCDBTreeView(TComponent* AOwner) : TCustomDcTreeView(AOwner) {
  // The view owns the source, which is therefore freed with it and needs no destructor here.
  FDataSetSource = new TDCDataSetSource(this);
  SetSource(FDataSetSource);
}

void TDCDBTreeView::Loaded() {
  TCustomDcTreeView::Loaded();
  // Reads the tree once more when the view's properties are all in; setters that ran earlier may
  // have known only some of the field names.
  FDataSetSource->Reload();
}

void RegisterDcDbTreeClasses() { RegisterClasses({TDCDBTreeView::StaticClass(), TDCDataSetSource::StaticClass()}); }
