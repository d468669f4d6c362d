/*
 * Provides the non-visual base of the library: pointer and string lists, owned collections,
 * streams and the component ownership tree. Lists and collections funnel changes through a few
 * insert and remove routines that notify; strings and collections also count nested updates and
 * report once at the end. Streams build their checked and text operations on Read, Write and Seek,
 * and saving to a file goes through a replacement that must be committed. Components register with
 * their owner on construction, and on destruction tell partners and siblings before leaving, so
 * that nobody keeps a pointer to them.
 */
#include "platform/Classes.h"

#include "platform/FileStore.h"
#include "platform/Resources.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


// Position of an item in a vector, -1 when absent.
template <class T, class A, class U>
static Integer IndexIn(const std::vector<T, A>& list, const U& item) {
  auto it = std::find(list.begin(), list.end(), item);
  return it == list.end() ? -1 : static_cast<Integer>(it - list.begin());
}

// The target index counts in the finished list, because the item is taken out first: moving 0 to 2
// in [A, B, C] gives [B, C] and then [B, C, A]. Both indexes must already be checked.
template <class T, class A>
static void MoveIn(std::vector<T, A>& list, Integer from, Integer to) {
  T item = list[from];
  list.erase(list.begin() + from);
  list.insert(list.begin() + to, item);
}

// ---------------------------------------------------------------------------
// TList

IMPLEMENT_CLASS(TList, p) {}

TList::~TList() { Clear(); }

void TList::Error(const String& msg, Integer data) { throw EListError(Format(msg, data)); }

Integer TList::Add(Pointer item) {
  FList.push_back(item);
  // A null item takes a slot and counts, but brings no notification when added or deleted.
  if (item) Notify(item, lnAdded);
  return Count() - 1;
}

void TList::Clear() {
  // Deleting from the end lets Notify see a consistent list.
  while (!FList.empty()) Delete(Count() - 1);
  FList.shrink_to_fit();
}

void TList::Delete(Integer index) {
  if (index < 0 || index >= Count()) Error(SListIndexError, index);
  Pointer item = FList[index];
  // The slot goes before Notify runs, so a handler sees the list without the item.
  FList.erase(FList.begin() + index);
  if (item) Notify(item, lnDeleted);
}

void TList::Exchange(Integer index1, Integer index2) {
  if (index1 < 0 || index1 >= Count()) Error(SListIndexError, index1);
  if (index2 < 0 || index2 >= Count()) Error(SListIndexError, index2);
  std::swap(FList[index1], FList[index2]);
}

TList* TList::Expand() {
  // Grows only when the list is full, from 0 to 4 and then by doubling, so the next Add needs no
  // new storage.
  if (Count() == Capacity()) FList.reserve(FList.capacity() < 4 ? 4 : FList.capacity() * 2);
  return this;
}

// Hands the item over without lnDeleted: Notify gets lnExtracted instead, so a subclass can tell
// the two apart. An absent item gives null and no notification.
Pointer TList::Extract(Pointer item) {
  Integer i = IndexOf(item);
  if (i < 0) return nullptr;
  FList.erase(FList.begin() + i);
  Notify(item, lnExtracted);
  return item;
}

// On an empty list both First and Last raise EListError, since Items refuses index 0 as well as
// -1.
Pointer TList::First() const { return Items(0); }
Pointer TList::Last() const { return Items(Count() - 1); }

Integer TList::IndexOf(Pointer item) const { return IndexIn(FList, item); }

void TList::Insert(Integer index, Pointer item) {
  if (index < 0 || index > Count()) Error(SListIndexError, index);
  FList.insert(FList.begin() + index, item);
  if (item) Notify(item, lnAdded);
}

void TList::Move(Integer curIndex, Integer newIndex) {
  if (curIndex == newIndex) return;
  if (newIndex < 0 || newIndex >= Count()) Error(SListIndexError, newIndex);
  if (curIndex < 0 || curIndex >= Count()) Error(SListIndexError, curIndex);
  MoveIn(FList, curIndex, newIndex);
}

// Returns the index the item had before it went, or -1 if it was not in the list.
Integer TList::Remove(Pointer item) {
  Integer i = IndexOf(item);
  if (i >= 0) Delete(i);
  return i;
}

// Null slots never brought a notification, so they can be erased directly.
void TList::Pack() { std::erase(FList, nullptr); }

void TList::Sort(const TListSortCompare& compare) {
  std::stable_sort(FList.begin(), FList.end(), [&](Pointer a, Pointer b) { return compare(a, b) < 0; });
}

void TList::Assign(const TList* source) {
  // The old content goes before source is read, so source must be a different list.
  Clear();
  for (Pointer p : source->FList) Add(p);
}

// Shrinking goes through Delete, so the dropped items are notified from the end. Growing adds null
// slots silently.
void TList::SetCount(Integer value) {
  if (value < 0) Error(SListCountError, value);
  while (Count() > value) Delete(Count() - 1);
  FList.resize(value, nullptr);
}

void TList::SetCapacity(Integer value) {
  if (value < Count()) Error(SListCapacityError, value);
  if (value > Capacity()) FList.reserve(value);
  else FList.shrink_to_fit();
}

Pointer TList::Items(Integer index) const {
  if (index < 0 || index >= Count()) Error(SListIndexError, index);
  return FList[index];
}

void TList::SetItems(Integer index, Pointer item) {
  if (index < 0 || index >= Count()) Error(SListIndexError, index);
  Pointer old = FList[index];
  if (old == item) return;
  // The new item is in place before either notification, and the old one is reported first.
  FList[index] = item;
  if (old) Notify(old, lnDeleted);
  if (item) Notify(item, lnAdded);
}

// ---------------------------------------------------------------------------
// TThreadList

IMPLEMENT_CLASS(TThreadList, p) {}

// The search and the addition share one lock, so two threads cannot both find the item absent and
// add it twice. dupAccept skips the linear search, and dupIgnore drops a repeated item silently.
void TThreadList::Add(Pointer item) {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  if (Duplicates == dupAccept || FList.IndexOf(item) < 0) FList.Add(item);
  else if (Duplicates == dupError) TList::Error(SDuplicateString, 0);
}

void TThreadList::Clear() {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  FList.Clear();
}

// The lock stays held after the return, so each call needs an UnlockList from the same thread,
// also when an exception passes. The mutex is recursive, which lets the holder still call Add or
// Remove.
TList* TThreadList::LockList() {
  FLock.lock();
  return &FList;
}

void TThreadList::Remove(Pointer item) {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  FList.Remove(item);
}

void TThreadList::UnlockList() { FLock.unlock(); }

// ---------------------------------------------------------------------------
// TPersistent

IMPLEMENT_CLASS(TPersistent, p) {}

// The target comes here when it does not know the source's type, and the source then gets its
// chance through AssignTo. If AssignTo is not overridden either, the conversion ends in
// EConvertError naming both classes.
void TPersistent::Assign(TPersistent* source) {
  if (source) source->AssignTo(this);
  else AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* dest) { dest->AssignError(this); }

void TPersistent::AssignError(TPersistent* source) {
  String sourceName = source ? source->ClassName() : String("nil");
  throw EConvertError(Format(SAssignError, sourceName, ClassName()));
}

String TPersistent::GetNamePath() {
  String s = ClassName();
  return s;
}

// ---------------------------------------------------------------------------
// TCollectionItem / TCollection

IMPLEMENT_CLASS(TCollectionItem, p) {}

TCollectionItem::TCollectionItem(TCollection* collection) { SetCollection(collection); }

TCollectionItem::~TCollectionItem() {
  if (FCollection) FCollection->RemoveItem(this);
  RemoveGlobalFixups(this);
}

// RemoveItem clears FCollection and InsertItem sets it again, so an item is in at most one
// collection. Moving to another collection gives the item a new ID there.
void TCollectionItem::SetCollection(TCollection* value) {
  if (FCollection == value) return;
  if (FCollection) FCollection->RemoveItem(this);
  if (value) value->InsertItem(this);
}

Integer TCollectionItem::Index() const { return FCollection ? IndexIn(FCollection->FItems, this) : -1; }

void TCollectionItem::SetIndex(Integer value) {
  Integer cur = Index();
  // An item outside a collection has index -1, and setting its index does nothing.
  if (cur < 0 || cur == value) return;
  auto& items = FCollection->FItems;
  if (value < 0 || value >= static_cast<Integer>(items.size())) TList::Error(SListIndexError, value);
  MoveIn(items, cur, value);
  // Other items shift too, so the collection is told that everything changed and not just this
  // item.
  Changed(true);
}

String TCollectionItem::DisplayName() { return ClassName(); }
void TCollectionItem::SetDisplayName(const String&) { Changed(false); }

String TCollectionItem::GetNamePath() {
  if (FCollection) return FCollection->GetNamePath() + "[" + IntToStr(Index()) + "]";
  return ClassName();
}

void TCollectionItem::Changed(bool allItems) {
  // A null argument to Update stands for the whole collection. While updates are held back nothing
  // is sent here, and EndUpdate later reports the whole.
  if (FCollection && FCollection->FUpdateCount == 0) FCollection->Update(allItems ? nullptr : this);
}

TPersistent* TCollectionItem::GetOwner() { return FCollection; }

IMPLEMENT_CLASS(TCollection, p) {}

TCollection::TCollection(TClass itemClass) : FItemClass(itemClass) {}

TCollection::~TCollection() {
  // The raised count keeps Update from being called while the items go. Each delete ends in
  // RemoveItem, which shortens FItems, so the loop comes to an end.
  FUpdateCount = 1;
  while (!FItems.empty()) delete FItems.back();
}

// Nothing is pushed here: the TCollectionItem constructor enters the item into the collection it
// is given.
TCollectionItem* TCollection::Add() { return FItemClass->CreateItem(this); }

// The item is appended first and then moved to its index. The update bracket turns the separate
// changes into one Update, unless an outer bracket is still open.
TCollectionItem* TCollection::Insert(Integer index) {
  BeginUpdate();
  TCollectionItem* item = nullptr;
  try {
    item = Add();
    item->SetIndex(index);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  return item;
}

void TCollection::Delete(Integer index) {
  TCollectionItem* item = Items(index);
  // cnDeleting is sent while the item is whole and still listed. The destructor then reaches
  // RemoveItem, which sends cnExtracting.
  Notify(item, cnDeleting);
  delete item;
}

void TCollection::Clear() {
  if (FItems.empty()) return;
  BeginUpdate();
  while (!FItems.empty()) delete FItems.back();
  EndUpdate();
}

void TCollection::Assign(TPersistent* source) {
  // The cast also yields null for a null source, which then ends in the base class's conversion
  // error. Items are copied one by one into new items of this collection's own class.
  if (auto* src = dynamic_cast<TCollection*>(source)) {
    BeginUpdate();
    try {
      Clear();
      for (TCollectionItem* item : src->FItems) Add()->Assign(item);
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
    return;
  }
  TPersistent::Assign(source);
}

void TCollection::BeginUpdate() { ++FUpdateCount; }

// Nested brackets report once: with a count of 2, the first call lowers it to 1 and Changed stays
// silent, the second reaches 0 and calls Update.
void TCollection::EndUpdate() {
  if (FUpdateCount > 0) --FUpdateCount;
  Changed();
}

void TCollection::Changed() {
  if (FUpdateCount == 0) Update(nullptr);
}

TCollectionItem* TCollection::FindItemID(Integer id) const {
  for (TCollectionItem* item : FItems)
    if (item->FID == id) return item;
  return nullptr;
}

void TCollection::SetItems(Integer index, TCollectionItem* value) { Items(index)->Assign(value); }

String TCollection::GetItemAttr(Integer, Integer itemIndex) { return Items(itemIndex)->DisplayName(); }

String TCollection::PropName() {
  if (!FPropName.empty()) return FPropName;
  TPersistent* owner = GetOwner();
  if (!owner) return String();
  // The collection does not know which property holds it, so it looks through the owner's
  // class-type properties for one that returns this object. The name found is kept, and later
  // calls skip the search.
  for (const TPropInfo* p : GetPropList(owner, TTypeKinds{tkClass}))
    if (p->GetObj(owner) == this) return FPropName = p->Name;
  return String();
}

// Joins the owner's path and the property name, and an item adds its index: an owner Grid1 with a
// property Columns gives Grid1.Columns[2] for the third item. Without an owner or a property name
// the class name stands in.
String TCollection::GetNamePath() {
  TPersistent* owner = GetOwner();
  if (!owner) return ClassName();
  String s = owner->GetNamePath();
  if (s.empty()) return ClassName();
  String p = PropName();
  return p.empty() ? ClassName() : s + "." + p;
}

void TCollection::Notify(TCollectionItem* item, TCollectionNotification action) {
  if (action == cnAdded) Added(item);
  else if (action == cnDeleting) Deleting(item);
}

void TCollection::InsertItem(TCollectionItem* item) {
  FItems.push_back(item);
  item->FCollection = this;
  // IDs are counted up and not reused, so unlike an index an ID stays with its item when others
  // move or go.
  item->FID = FNextID++;
  SetItemName(item);
  Notify(item, cnAdded);
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* item) {
  // Sent first, while the item is still in the list and still knows its collection.
  Notify(item, cnExtracting);
  std::erase(FItems, item);
  item->FCollection = nullptr;
  Changed();
}

IMPLEMENT_CLASS(TOwnedCollection, p) {}

// ---------------------------------------------------------------------------
// TStrings

IMPLEMENT_CLASS(TStrings, p) {}

// Stores the strings as a list under the name Strings, and only when there are some. Reading
// replaces the present content inside one update bracket.
void TStrings::DefineProperties(TFiler* filer) {
  filer->DefineProperty(
      "Strings",
      [this](TReader* reader) {
        reader->ReadListBegin();
        BeginUpdate();
        try {
          Clear();
          while (!reader->EndOfList()) Add(reader->ReadString());
        } catch (...) {
          EndUpdate();
          throw;
        }
        EndUpdate();
        reader->ReadListEnd();
      },
      [this](TWriter* writer) {
        writer->WriteListBegin();
        for (Integer i = 0; i < GetCount(); ++i) writer->WriteString(Get(i));
        writer->WriteListEnd();
      },
      GetCount() > 0);
}

void TStrings::Error(const String& msg, Integer data) const { throw EStringListError(Format(msg, data)); }

Integer TStrings::Add(const String& s) {
  Integer r = GetCount();
  Insert(r, s);
  return r;
}

Integer TStrings::AddObject(const String& s, TObject* obj) {
  Integer r = Add(s);
  PutObject(r, obj);
  return r;
}

void TStrings::AddStrings(TStrings* strings) {
  BeginUpdate();
  try {
    for (Integer i = 0; i < strings->Count(); ++i) AddObject(strings->Get(i), strings->GetObject(i));
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::Assign(TPersistent* source) {
  if (auto* src = dynamic_cast<TStrings*>(source)) {
    // Assigning a list to itself must stop here, because Clear would empty the source.
    if (src == this) return;
    BeginUpdate();
    try {
      Clear();
      FDelimiter = src->FDelimiter;
      FQuoteChar = src->FQuoteChar;
      FNameValueSeparator = src->FNameValueSeparator;
      AddStrings(src);
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
    return;
  }
  TPersistent::Assign(source);
}

// The state call comes before the count rises, and in EndUpdate after it has dropped to zero.
// TStringList relies on that order: its events fire only at count 0, so a bracket gives one
// OnChanging at the start and one OnChange at the end.
void TStrings::BeginUpdate() {
  if (FUpdateCount == 0) SetUpdateState(true);
  ++FUpdateCount;
}

void TStrings::EndUpdate() {
  if (FUpdateCount == 0) return;
  --FUpdateCount;
  if (FUpdateCount == 0) SetUpdateState(false);
}

bool TStrings::Equals(TStrings* strings) {
  if (Count() != strings->Count()) return false;
  for (Integer i = 0; i < Count(); ++i)
    if (Get(i) != strings->Get(i)) return false;
  return true;
}

void TStrings::Exchange(Integer index1, Integer index2) {
  BeginUpdate();
  try {
    String s = Get(index1);
    TObject* o = GetObject(index1);
    Put(index1, Get(index2));
    PutObject(index1, GetObject(index2));
    Put(index2, s);
    PutObject(index2, o);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

int TStrings::CompareStrings(const String& s1, const String& s2) const { return AnsiCompareText(s1, s2); }

Integer TStrings::IndexOf(const String& s) {
  for (Integer i = 0; i < GetCount(); ++i)
    if (CompareStrings(Get(i), s) == 0) return i;
  return -1;
}

// Compares the part before the first separator. A line without a separator has no name and is
// passed over.
Integer TStrings::IndexOfName(const String& name) {
  for (Integer i = 0; i < GetCount(); ++i) {
    String s = Get(i);
    size_t p = s.find(FNameValueSeparator);
    if (p != String::npos && CompareStrings(s.substr(0, p), name) == 0) return i;
  }
  return -1;
}

Integer TStrings::IndexOfObject(TObject* obj) {
  for (Integer i = 0; i < GetCount(); ++i)
    if (GetObject(i) == obj) return i;
  return -1;
}

void TStrings::InsertObject(Integer index, const String& s, TObject* obj) {
  Insert(index, s);
  PutObject(index, obj);
}

void TStrings::Move(Integer curIndex, Integer newIndex) {
  if (curIndex == newIndex) return;
  BeginUpdate();
  try {
    String s = Get(curIndex);
    TObject* o = GetObject(curIndex);
    Delete(curIndex);
    InsertObject(newIndex, s, o);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::LoadFromFile(const String& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream);
}

void TStrings::LoadFromStream(TStream* stream) {
  BeginUpdate();
  try {
    // Takes what lies between the current position and the end, so a caller may have read a header
    // first.
    Int64 size = stream->Size() - stream->Position();
    String s = stream->ReadString(static_cast<Integer>(size));
    SetText(s);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::SaveToFile(const String& fileName) {
  // The target is replaced only after the whole text has been written and committed.
  SaveFileSafely(fileName, [this](TStream* stream) { SaveToStream(stream); });
}

void TStrings::SaveToStream(TStream* stream) { stream->WriteString(Text()); }

// Replaces by deleting and inserting again, carrying the attached object over. TStringList
// overrides this and changes the text in place.
void TStrings::Put(Integer index, const String& s) {
  TObject* o = GetObject(index);
  Delete(index);
  InsertObject(index, s, o);
}

String TStrings::Names(Integer index) const {
  String s = Get(index);
  size_t p = s.find(FNameValueSeparator);
  return p == String::npos ? String() : s.substr(0, p);
}

String TStrings::Values(const String& name) {
  Integer i = IndexOfName(name);
  if (i < 0) return String();
  String s = Get(i);
  // IndexOfName only returns lines that hold a separator, so find succeeds here. The value runs
  // from the first one to the end: with '=', the line Path=a=b gives a=b.
  return s.substr(s.find(FNameValueSeparator) + 1);
}

// An empty value removes the line, so a name with an empty value cannot be stored this way.
void TStrings::SetValues(const String& name, const String& value) {
  Integer i = IndexOfName(name);
  if (!value.empty()) {
    String line = name + FNameValueSeparator + value;
    if (i < 0) Add(line);
    else Put(i, line);
  } else if (i >= 0) {
    Delete(i);
  }
}

String TStrings::ValueFromIndex(Integer index) const {
  String s = Get(index);
  size_t p = s.find(FNameValueSeparator);
  return p == String::npos ? String() : s.substr(p + 1);
}

void TStrings::SetValueFromIndex(Integer index, const String& value) {
  if (!value.empty()) {
    // A negative index means a new line. Its name is empty, so the result is the separator
    // followed by the value.
    if (index < 0) index = Add(String());
    Put(index, Names(index) + FNameValueSeparator + value);
  } else if (index >= 0) {
    Delete(index);
  }
}

String TStrings::Text() const {
  String r;
  for (Integer i = 0; i < GetCount(); ++i) {
    r += Get(i);
    // The last line gets a line break as well, which SetText does not count as a further empty
    // line.
    r += "\r\n";
  }
  return r;
}

// Accepts CR, LF and CR LF as line ends. Text a, CR LF, b, LF, LF, c gives four lines: a, b, an
// empty one and c.
void TStrings::SetText(const String& text) {
  BeginUpdate();
  try {
    Clear();
    size_t i = 0, n = text.size();
    while (i < n) {
      size_t start = i;
      while (i < n && text[i] != '\r' && text[i] != '\n') ++i;
      Add(text.substr(start, i - start));
      if (i < n && text[i] == '\r') {
        ++i;
        if (i < n && text[i] == '\n') ++i;
      } else if (i < n && text[i] == '\n') {
        ++i;
      }
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

String TStrings::CommaText() {
  // DelimitedText reads its two characters from the fields, so they are swapped for the call and
  // put back afterwards.
  char d = FDelimiter, q = FQuoteChar;
  FDelimiter = ',';
  FQuoteChar = '"';
  String r = DelimitedText();
  FDelimiter = d;
  FQuoteChar = q;
  return r;
}

void TStrings::SetCommaText(const String& value) {
  char d = FDelimiter, q = FQuoteChar;
  FDelimiter = ',';
  FQuoteChar = '"';
  try {
    SetDelimitedText(value);
  } catch (...) {
    FDelimiter = d;
    FQuoteChar = q;
    throw;
  }
  FDelimiter = d;
  FQuoteChar = q;
}

String TStrings::DelimitedText() const {
  Integer n = GetCount();
  // One empty string is written as a pair of quotes, since plain empty text would read back as a
  // list with no items.
  if (n == 1 && Get(0).empty()) return String(2, FQuoteChar);
  String r;
  for (Integer i = 0; i < n; ++i) {
    String s = Get(i);
    bool quote = false;
    for (char c : s)
      if (static_cast<unsigned char>(c) <= ' ' || c == FQuoteChar || c == FDelimiter) {
        quote = true;
        break;
      }
    if (quote) s = AnsiQuotedStr(s, FQuoteChar);
    if (i > 0) r += FDelimiter;
    r += s;
  }
  return r;
}

// Items are split at the delimiter and, outside quotes, also at blanks, so a b,c gives three
// items. Two delimiters in a row give an empty item between them.
void TStrings::SetDelimitedText(const String& value) {
  auto blank = [](char c) { return c != 0 && static_cast<unsigned char>(c) <= ' '; };
  BeginUpdate();
  try {
    Clear();
    size_t p = 0, n = value.size();
    while (p < n && blank(value[p])) ++p;
    while (p < n) {
      String s;
      if (value[p] == FQuoteChar) {
        s = AnsiExtractQuotedStr(value, p, FQuoteChar);
      } else {
        size_t start = p;
        while (p < n && static_cast<unsigned char>(value[p]) > ' ' && value[p] != FDelimiter) ++p;
        s = value.substr(start, p - start);
      }
      Add(s);
      while (p < n && blank(value[p])) ++p;
      if (p < n && value[p] == FDelimiter) {
        // A delimiter as the very last character stands for one more empty item: a, gives a and an
        // empty string. The loop would otherwise end without adding it.
        if (p + 1 == n) Add(String());
        do ++p;
        while (p < n && blank(value[p]));
      }
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// ---------------------------------------------------------------------------
// TStringList

IMPLEMENT_CLASS(TStringList, p) {}

TStringList::~TStringList() {
  // The handlers are dropped first, so that nothing done while the list goes can call them.
  OnChange = nullptr;
  OnChanging = nullptr;
}

void TStringList::CheckIndex(Integer index) const {
  if (index < 0 || index >= GetCount()) Error(SListIndexError, index);
}

Integer TStringList::Add(const String& s) { return AddObject(s, nullptr); }

// An unsorted list appends and does not look for duplicates. In a sorted one Find gives the place,
// and for a duplicate dupIgnore returns the existing index without storing the new object, while
// dupAccept inserts beside the equal strings.
Integer TStringList::AddObject(const String& s, TObject* obj) {
  Integer r;
  if (!FSorted) {
    r = GetCount();
  } else if (Find(s, r)) {
    if (FDuplicates == dupIgnore) return r;
    if (FDuplicates == dupError) Error(SDuplicateString, 0);
  }
  InsertItem(r, s, obj);
  return r;
}

void TStringList::Changed() {
  if (UpdateCount() == 0) OnChange(this);
}

void TStringList::Changing() {
  if (UpdateCount() == 0) OnChanging(this);
}

void TStringList::Clear() {
  // An already empty list raises no events.
  if (FList.empty()) return;
  Changing();
  FList.clear();
  Changed();
}

void TStringList::Delete(Integer index) {
  CheckIndex(index);
  Changing();
  FList.erase(FList.begin() + index);
  Changed();
}

void TStringList::Exchange(Integer index1, Integer index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  Changing();
  std::swap(FList[index1], FList[index2]);
  Changed();
}

// Binary search that needs the list sorted by CompareStrings. On a miss, index is where the string
// belongs: searching d in [a, c, e] tries 1, then 2, and ends with index 2 and false.
bool TStringList::Find(const String& s, Integer& index) {
  bool result = false;
  Integer l = 0, h = GetCount() - 1;
  while (l <= h) {
    Integer i = (l + h) / 2;
    int c = CompareStrings(FList[i].S, s);
    if (c < 0) {
      l = i + 1;
    } else {
      h = i - 1;
      if (c == 0) {
        result = true;
        // Without duplicates one match is enough, and l = i ends the loop because h is now i - 1.
        // With dupAccept the search goes on to the left, to the first of the equal strings.
        if (FDuplicates != dupAccept) l = i;
      }
    }
  }
  index = l;
  return result;
}

Integer TStringList::IndexOf(const String& s) {
  if (!FSorted) return TStrings::IndexOf(s);
  Integer i;
  return Find(s, i) ? i : -1;
}

void TStringList::Insert(Integer index, const String& s) {
  // A sorted list picks the position itself, so a caller's index is refused. Add uses InsertItem
  // directly and so passes by this check.
  if (FSorted) Error(SSortedListError, 0);
  if (index < 0 || index > GetCount()) Error(SListIndexError, index);
  InsertItem(index, s, nullptr);
}

void TStringList::InsertItem(Integer index, const String& s, TObject* obj) {
  Changing();
  FList.insert(FList.begin() + index, Item{s, obj});
  Changed();
}

void TStringList::Sort() {
  CustomSort([](TStringList* list, Integer a, Integer b) { return list->CompareStrings(list->FList[a].S, list->FList[b].S); });
}

void TStringList::CustomSort(const TStringListSortCompare& compare) {
  // Fewer than two items cannot change order, so no events are raised.
  if (FList.size() < 2) return;
  Changing();
  // Sort indices with the caller's comparison, which looks at the list by index.
  std::vector<Integer> order(FList.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<Integer>(i);
  std::stable_sort(order.begin(), order.end(), [&](Integer a, Integer b) { return compare(this, a, b) < 0; });
  std::vector<Item> sorted;
  sorted.reserve(FList.size());
  for (Integer i : order) sorted.push_back(FList[i]);
  // The comparison reads the list by index, so FList must stay as it was until the sort of the
  // indices is done. Strings and objects then move together.
  FList = std::move(sorted);
  Changed();
}

String TStringList::Get(Integer index) const {
  CheckIndex(index);
  return FList[index].S;
}

TObject* TStringList::GetObject(Integer index) const {
  CheckIndex(index);
  return FList[index].Obj;
}

void TStringList::Put(Integer index, const String& s) {
  // New text could break the order that Find relies on. PutObject has no such limit, as objects
  // play no part in the order.
  if (FSorted) Error(SSortedListError, 0);
  CheckIndex(index);
  Changing();
  FList[index].S = s;
  Changed();
}

void TStringList::PutObject(Integer index, TObject* obj) {
  CheckIndex(index);
  Changing();
  FList[index].Obj = obj;
  Changed();
}

void TStringList::SetUpdateState(bool updating) {
  if (updating) Changing();
  else Changed();
}

int TStringList::CompareStrings(const String& s1, const String& s2) const {
  return FCaseSensitive ? AnsiCompareStr(s1, s2) : AnsiCompareText(s1, s2);
}

void TStringList::SetSorted(bool value) {
  if (FSorted == value) return;
  // Sorting comes before the flag is set, so Find does not search a list that is still unordered.
  if (value) Sort();
  FSorted = value;
}

void TStringList::SetCaseSensitive(bool value) {
  if (FCaseSensitive == value) return;
  FCaseSensitive = value;
  // The order depends on the comparison, and a binary search with a different one would miss
  // strings.
  if (FSorted) Sort();
}

void TStringList::SetCapacity(Integer value) {
  if (value < GetCount()) Error(SListCapacityError, value);
  FList.reserve(value);
}

// ---------------------------------------------------------------------------
// TBits

IMPLEMENT_CLASS(TBits, p) {}

// Finds the lowest clear bit. If none is clear the result is Size, which SetBits accepts by
// growing: for two set bits it returns 2, and setting bit 2 makes the size 3.
Integer TBits::OpenBit() const {
  for (size_t i = 0; i < FBits.size(); ++i)
    if (!FBits[i]) return static_cast<Integer>(i);
  return Size();
}

void TBits::SetSize(Integer value) {
  if (value < 0) throw EBitsError(SBitsIndexError);
  FBits.resize(value, false);
}

bool TBits::Bits(Integer index) const {
  // Reading past the end raises, whereas SetBits grows the set. The new bits in between are false.
  if (index < 0 || index >= Size()) throw EBitsError(SBitsIndexError);
  return FBits[index];
}

void TBits::SetBits(Integer index, bool value) {
  if (index < 0) throw EBitsError(SBitsIndexError);
  if (index >= Size()) SetSize(index + 1);
  FBits[index] = value;
}

// ---------------------------------------------------------------------------
// TStream

IMPLEMENT_CLASS(TStream, p) {}

// Finds the length by seeking to the end and back, so the position is the same afterwards but
// moves in between.
Int64 TStream::Size() {
  Int64 pos = Seek(0, soCurrent);
  Int64 size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

// Takes a short read as an error, where plain Read just returns the smaller count. Use Read when
// the end of the data may come early.
void TStream::ReadBuffer(void* buffer, Integer count) {
  if (count != 0 && Read(buffer, count) != count) throw EReadError(SReadError);
}

void TStream::WriteBuffer(const void* buffer, Integer count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError(SWriteError);
}

Int64 TStream::CopyFrom(TStream* source, Int64 count) {
  // Zero means the whole source from its start. Any other count copies from the source's current
  // position.
  if (count == 0) {
    source->SetPosition(0);
    count = source->Size();
  }
  Int64 result = count;
  char buf[65536];
  while (count > 0) {
    // Works in blocks of up to 65536 bytes: 150000 bytes go as 65536, 65536 and 18928. A source
    // that ends too early raises EReadError after the earlier blocks have been written.
    Integer n = static_cast<Integer>(std::min<Int64>(count, sizeof buf));
    source->ReadBuffer(buf, n);
    WriteBuffer(buf, n);
    count -= n;
  }
  return result;
}

String TStream::ReadString(Integer count) {
  String s;
  if (count <= 0) return s;
  s.resize(count);
  Integer n = Read(s.data(), count);
  // Fewer bytes than asked for shorten the string instead of raising.
  s.resize(n > 0 ? n : 0);
  return s;
}

TComponent* TStream::ReadComponent(TComponent* instance) {
  TReader reader(this);
  return reader.ReadRootComponent(instance);
}

TComponent* TStream::ReadComponentRes(TComponent* instance) { return ReadComponent(instance); }

void TStream::WriteComponent(TComponent* instance) { WriteDescendent(instance, nullptr); }

void TStream::WriteComponentRes(const String& resName, TComponent* instance) { WriteDescendent(instance, nullptr); }

void TStream::WriteDescendent(TComponent* instance, TComponent* ancestor) {
  TWriter writer(this);
  writer.WriteDescendent(instance, ancestor);
}

void TStream::WriteDescendentRes(const String& resName, TComponent* instance, TComponent* ancestor) {
  WriteDescendent(instance, ancestor);
}

// ---------------------------------------------------------------------------
// THandleStream / TFileStream

IMPLEMENT_CLASS(THandleStream, p) {}

// One system read may deliver only part of the request, so it goes on until the buffer is full. An
// interrupted call is repeated; the end of the file or another error ends the loop with the bytes
// read so far.
Integer THandleStream::Read(void* buffer, Integer count) {
  if (count <= 0) return 0;
  Integer total = 0;
  while (total < count) {
    ssize_t n = ::read(FHandle, static_cast<char*>(buffer) + total, count - total);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += static_cast<Integer>(n);
  }
  return total;
}

Integer THandleStream::Write(const void* buffer, Integer count) {
  if (count <= 0) return 0;
  Integer total = 0;
  while (total < count) {
    ssize_t n = ::write(FHandle, static_cast<const char*>(buffer) + total, count - total);
    if (n < 0 && errno == EINTR) continue;
    // An error shows up only as a count that is too small, which WriteBuffer turns into an
    // exception.
    if (n <= 0) break;
    total += static_cast<Integer>(n);
  }
  return total;
}

Int64 THandleStream::Seek(Int64 offset, TSeekOrigin origin) {
  int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  return ::lseek(FHandle, offset, whence);
}

void THandleStream::SetSize(Int64 newSize) {
  Int64 pos = Position();
  if (::ftruncate(FHandle, newSize) != 0) throw EStreamError(Format("Cannot set the stream size: %s", String(std::strerror(errno))));
  // Cutting the file leaves the system's position where it was, and a later write beyond the end
  // would leave a gap.
  if (pos > newSize) Seek(newSize, soBeginning);
}

IMPLEMENT_CLASS(TFileStream, p) {}

static int OpenFile(const String& fileName, Word mode) {
  std::string path = AnsiToUtf8(fileName);
  // Creation is compared as a whole value before the low bits are taken as an access mode. An
  // existing file is emptied.
  if (mode == fmCreate) return ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  int flags = O_CLOEXEC;
  switch (mode & 3) {
    case fmOpenWrite: flags |= O_WRONLY; break;
    case fmOpenReadWrite: flags |= O_RDWR; break;
    default: flags |= O_RDONLY; break;
  }
  int fd = ::open(path.c_str(), flags);
  if (fd >= 0) {
    struct stat st;
    // POSIX lets a directory be opened for reading, and the failure would otherwise come only with
    // the first read.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      // Set after close, which may change errno itself. The constructor builds its message from
      // this value.
      errno = EISDIR;
      return -1;
    }
  }
  return fd;
}

TFileStream::TFileStream(const String& fileName, Word mode) : THandleStream(-1), FFileName(fileName) {
  FHandle = OpenFile(fileName, mode);
  if (FHandle < 0) {
    // The reason is fetched at once, before formatting or another call can change errno.
    String reason = std::strerror(errno);
    if (mode == fmCreate) throw EFCreateError(Format(SFCreateError, fileName, reason));
    throw EFOpenError(Format(SFOpenError, fileName, reason));
  }
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

IMPLEMENT_CLASS(TSafeFileStream, p) {}

static String ErrorText(int err) { return String(std::strerror(err)); }

TSafeFileStream::TSafeFileStream(const String& fileName)
    : TFileStream(-1, fileName), FFile(std::make_unique<TFileReplacement>()) {
  if (int err = FFile->Open(AnsiToUtf8(fileName))) throw EFCreateError(Format(SFCreateError, fileName, ErrorText(err)));
  // A borrowed descriptor: FFile keeps ownership, while the inherited reading and seeking work
  // through FHandle.
  FHandle = FFile->Handle();
}

TSafeFileStream::~TSafeFileStream() {
  // The replacement owns the descriptor; without a commit the new file goes.
  FFile->Discard();
  // Keeps the base destructor from closing a descriptor that belongs to the replacement.
  FHandle = -1;
}

Integer TSafeFileStream::Write(const void* buffer, Integer count) {
  if (count <= 0) return 0;
  // A short write to a file is a full disk or a broken one: said at once, with its reason.
  int err = FHandle < 0 ? EBADF : FFile->Write(buffer, size_t(count));
  if (err) throw EWriteError(Format(SFWriteError, FileName(), ErrorText(err)));
  return count;
}

void TSafeFileStream::Commit() {
  // The handle is given up before the commit, whether or not it succeeds, so a later Write raises
  // with EBADF.
  FHandle = -1;
  if (int err = FFile->Commit()) throw EWriteError(Format(SFWriteError, FileName(), ErrorText(err)));
  FCommitted = true;
}

// An exception from the callback skips Commit, and the stream's destructor then discards the new
// file.
void SaveFileSafely(const String& fileName, const std::function<void(TStream*)>& write) {
  TSafeFileStream stream(fileName);
  write(&stream);
  stream.Commit();
}

// ---------------------------------------------------------------------------
// Memory streams

IMPLEMENT_CLASS(TCustomMemoryStream, p) {}

Integer TCustomMemoryStream::Read(void* buffer, Integer count) {
  if (FPosition < 0 || count <= 0) return 0;
  // A position beyond the end leaves a count of zero or less, which reads as end of data.
  Int64 n = FSize - FPosition;
  if (n <= 0) return 0;
  if (n > count) n = count;
  std::memcpy(buffer, static_cast<const char*>(FMemory) + FPosition, n);
  FPosition += n;
  return static_cast<Integer>(n);
}

// The position is not held within the data. TMemoryStream fills the gap when something is written
// beyond the end.
Int64 TCustomMemoryStream::Seek(Int64 offset, TSeekOrigin origin) {
  switch (origin) {
    case soBeginning: FPosition = offset; break;
    case soCurrent: FPosition += offset; break;
    case soEnd: FPosition = FSize + offset; break;
  }
  return FPosition;
}

void TCustomMemoryStream::SaveToStream(TStream* stream) {
  if (FSize > 0) stream->WriteBuffer(FMemory, static_cast<Integer>(FSize));
}

void TCustomMemoryStream::SaveToFile(const String& fileName) {
  SaveFileSafely(fileName, [this](TStream* stream) { SaveToStream(stream); });
}

IMPLEMENT_CLASS(TMemoryStream, p) {}

TMemoryStream::~TMemoryStream() { Clear(); }

void TMemoryStream::Clear() {
  SetCapacity(0);
  FSize = 0;
  FPosition = 0;
}

// Takes the whole source from its start, whatever its position was.
void TMemoryStream::LoadFromStream(TStream* stream) {
  stream->SetPosition(0);
  Int64 count = stream->Size();
  SetSize(count);
  if (count > 0) stream->ReadBuffer(FMemory, static_cast<Integer>(count));
}

void TMemoryStream::LoadFromFile(const String& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream);
}

void TMemoryStream::SetCapacity(Int64 value) {
  if (value == FCapacity) return;
  if (value == 0) {
    std::free(FMemory);
    FMemory = nullptr;
  } else {
    // The result goes into a local first: when realloc fails the old block is still valid, and
    // FMemory must go on pointing to it.
    void* p = std::realloc(FMemory, value);
    if (!p) throw EStreamError("Out of memory while expanding memory stream");
    FMemory = p;
  }
  FCapacity = value;
}

void TMemoryStream::SetSize(Int64 newSize) {
  Int64 oldPosition = FPosition;
  // Capacity is rounded up to a multiple of 8192, so a size of 10000 gets 16384. Shrinking keeps
  // the memory.
  if (newSize > FCapacity) SetCapacity((newSize + 0x1FFF) & ~Int64(0x1FFF));
  if (newSize > FSize) std::memset(static_cast<char*>(FMemory) + FSize, 0, newSize - FSize);
  FSize = newSize;
  if (oldPosition > newSize) FPosition = newSize;
}

Integer TMemoryStream::Write(const void* buffer, Integer count) {
  if (FPosition < 0 || count <= 0) return 0;
  Int64 end = FPosition + count;
  if (end > FSize) {
    if (end > FCapacity) {
      // Grows by half each time so that many small writes seldom reallocate. From 8192 with an end
      // of 20000 it goes through 12288 and 18432 to 27648, which is rounded up to 32768.
      Int64 cap = FCapacity < 8192 ? 8192 : FCapacity;
      while (cap < end) cap += cap / 2;
      SetCapacity((cap + 0x1FFF) & ~Int64(0x1FFF));
    }
    // Bytes skipped by seeking past the end are zeroed, since realloc leaves them undefined.
    if (FPosition > FSize) std::memset(static_cast<char*>(FMemory) + FSize, 0, FPosition - FSize);
    FSize = end;
  }
  std::memcpy(static_cast<char*>(FMemory) + FPosition, buffer, count);
  FPosition = end;
  return count;
}

IMPLEMENT_CLASS(TStringStream, p) {}

Integer TStringStream::Read(void* buffer, Integer count) {
  if (FPosition < 0 || count <= 0) return 0;
  Int64 n = static_cast<Int64>(FDataString.size()) - FPosition;
  if (n <= 0) return 0;
  if (n > count) n = count;
  std::memcpy(buffer, FDataString.data() + FPosition, n);
  FPosition += n;
  return static_cast<Integer>(n);
}

Integer TStringStream::Write(const void* buffer, Integer count) {
  if (FPosition < 0 || count <= 0) return 0;
  size_t end = static_cast<size_t>(FPosition) + count;
  // Writing replaces bytes in place, and the string grows only when the data passes its end.
  if (end > FDataString.size()) FDataString.resize(end);
  std::memcpy(FDataString.data() + FPosition, buffer, count);
  FPosition = static_cast<Int64>(end);
  return count;
}

Int64 TStringStream::Seek(Int64 offset, TSeekOrigin origin) {
  switch (origin) {
    case soBeginning: FPosition = offset; break;
    case soCurrent: FPosition += offset; break;
    case soEnd: FPosition = static_cast<Int64>(FDataString.size()) + offset; break;
  }
  // Unlike the memory stream, the position stays between 0 and the length: with 10 bytes, seeking
  // to 5 past the end gives 10.
  if (FPosition > static_cast<Int64>(FDataString.size())) FPosition = static_cast<Int64>(FDataString.size());
  if (FPosition < 0) FPosition = 0;
  return FPosition;
}

void TStringStream::SetSize(Int64 newSize) {
  FDataString.resize(static_cast<size_t>(newSize));
  if (FPosition > newSize) FPosition = newSize;
}

String TStringStream::ReadString(Integer count) { return TStream::ReadString(count); }

void TStringStream::WriteString(const String& s) { Write(s.data(), static_cast<Integer>(s.size())); }

// ---------------------------------------------------------------------------
// TComponent

IMPLEMENT_CLASS(TComponent, p) {
  p.Prop("Name", &TComponent::FName, &TComponent::SetName).Stored(false);
  p.Prop("Tag", &TComponent::FTag, &TComponent::SetTag).Default(0);
}

TComponent::TComponent(TComponent* owner) {
  // Registration happens while only the base part is built, so the owner and its components hear
  // of the component before its derived constructors have run.
  if (owner) owner->InsertComponent(this);
}

void TComponent::SendFreeNotifications() {
  // A partner's Notification removes it from the list (RemoveFreeNotification).
  while (!FFreeNotifies.empty()) {
    TComponent* partner = FFreeNotifies.back();
    size_t before = FFreeNotifies.size();
    partner->Notification(this, opRemove);
    // If the partner is still last and the list is no shorter, its Notification did not unlink it.
    // Both sides are then unlinked here, or the loop would not end.
    if (FFreeNotifies.size() == before && !FFreeNotifies.empty() && FFreeNotifies.back() == partner) {
      FFreeNotifies.pop_back();
      partner->RemoveNotification(this);
    }
  }
}

void TComponent::BeforeDestruction() {
  if (!FComponentState.Contains(csDestroying)) Destroying();
  // While the object is still whole, partners may look at what it is.
  SendFreeNotifications();
}

// Repeats the steps of BeforeDestruction for an object destroyed without it; after it they find
// nothing left to do. Partners hear first, then owned components go, and the owner is left last.
TComponent::~TComponent() {
  if (!FComponentState.Contains(csDestroying)) Destroying();
  SendFreeNotifications();
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
  RemoveGlobalFixups(this);
}

void TComponent::Destroying() {
  if (FComponentState.Contains(csDestroying)) return;
  // The flag is set down the whole tree before anything is freed, so a component can see that its
  // owner or sibling is on its way out.
  FComponentState.Include(csDestroying);
  for (TComponent* c : FComponents) c->Destroying();
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    TComponent* c = FComponents.back();
    // Taken out before it is freed, so that its destructor finds no owner and does not call
    // RemoveComponent back on this one.
    Remove(c);
    // The siblings still here hear of it, so that none is left holding a
    // pointer to it while the others are freed.
    NotifyOwned(c, opRemove);
    c->Free();
  }
}

TComponent* TComponent::Components(Integer index) const {
  if (index < 0 || index >= ComponentCount()) TList::Error(SListIndexError, index);
  return FComponents[index];
}

Integer TComponent::ComponentIndex() const { return FOwner ? IndexIn(FOwner->FComponents, this) : -1; }

void TComponent::SetComponentIndex(Integer value) {
  if (!FOwner) return;
  Integer cur = ComponentIndex();
  auto& list = FOwner->FComponents;
  Integer count = static_cast<Integer>(list.size());
  // Values out of range go to the nearest end instead of raising.
  if (value < 0) value = 0;
  if (value >= count) value = count - 1;
  if (cur < 0 || cur == value) return;
  MoveIn(list, cur, value);
  // Listeners are told in the order of FComponents, so a move means the listener list must be
  // rebuilt.
  FOwner->FListenersStale = true;
}

namespace {
// An index pays for itself only past a few dozen names.
constexpr size_t NameIndexFrom = 32;
// Erases Item, looking from the back: the newest is the likeliest to go.
template <class T>
void EraseFromBack(std::vector<T*>& list, const T* item) {
  for (size_t i = list.size(); i-- > 0;)
    if (list[i] == item) {
      list.erase(list.begin() + std::ptrdiff_t(i));
      return;
    }
}
}  // namespace

TComponent* TComponent::FindComponent(const String& name) const {
  if (name.empty()) return nullptr;
  // The index is built on the first search once there are 32 components, and Insert, Remove and
  // SetName keep it up to date from then on. Keys are in upper case, as names are compared without
  // regard to case.
  if (!FNames && FComponents.size() >= NameIndexFrom) {
    auto* self = const_cast<TComponent*>(this);
    self->FNames = std::make_unique<std::unordered_multimap<String, TComponent*>>();
    for (TComponent* c : FComponents) self->IndexName(c, true);
  }
  if (FNames) {
    auto [first, last] = FNames->equal_range(UpperCase(name));
    if (first == last) return nullptr;
    // Names are unique within an owner, but a class may allow otherwise: the first in order wins.
    if (std::next(first) == last) return first->second;
  }
  for (TComponent* c : FComponents)
    if (SameText(c->FName, name)) return c;
  return nullptr;
}

// Uses the component's present name as the key, so an entry must be removed before the name
// changes and added after. Until an index exists this does nothing.
void TComponent::IndexName(TComponent* component, bool add) {
  if (!FNames || component->FName.empty()) return;
  auto [first, last] = FNames->equal_range(UpperCase(component->FName));
  for (auto it = first; it != last; ++it)
    if (it->second == component) {
      if (!add) FNames->erase(it);
      return;
    }
  if (add) FNames->emplace(UpperCase(component->FName), component);
}

void TComponent::Insert(TComponent* component) {
  FComponents.push_back(component);
  component->FOwner = this;
  component->FHearing = THearing::Unsettled;
  FUnsettled.push_back(component);
  IndexName(component, true);
  // An owner's Notification tells its own components: it hears for them.
  MarkHearing();
}

void TComponent::Remove(TComponent* component) {
  EraseFromBack(FComponents, component);
  // A quiet component is in neither list, so only the other two states need a search.
  if (component->FHearing == THearing::Hears) EraseFromBack(FListeners, component);
  else if (component->FHearing == THearing::Unsettled) EraseFromBack(FUnsettled, component);
  component->FHearing = THearing::Unsettled;
  IndexName(component, false);
  component->FOwner = nullptr;
}

namespace {
std::vector<TClass>& QuietNotificationClasses() {
  // Created on first use, so declarations made during static initialisation work in whatever order
  // they run.
  static std::vector<TClass> classes;
  return classes;
}
}  // namespace

void TComponent::DeclareQuietNotification(TClass cls) { QuietNotificationClasses().push_back(cls); }

// Decides whether a component needs news of its siblings. In doubt the answer is yes: no is given
// only when its notification class is TComponent itself or one declared quiet, and it neither owns
// components nor has been marked.
bool TComponent::HearsSiblings() {
  // Partners in FFreeNotifies are not siblings, or were not when they asked: each tells the other
  // itself as it goes.
  if (FHearsAlways || !FComponents.empty()) return true;
  TClass cls = ClassType();
  // A class without its own description may have a Notification of its own.
  if (typeid(*this) != cls->Type()) return true;
  TClass declarer = cls->NotificationClass();
  if (declarer == TComponent::StaticClass()) return false;
  const auto& quiet = QuietNotificationClasses();
  return std::find(quiet.begin(), quiet.end(), declarer) == quiet.end();
}

void TComponent::MarkHearing() {
  if (FHearsAlways) return;
  FHearsAlways = true;
  // A listener needs no change, and an unsettled component is judged later by HearsSiblings, which
  // looks at the flag. Only a quiet one has to be switched over.
  if (FOwner && FHearing == THearing::Quiet) {
    FHearing = THearing::Hears;
    FOwner->FListenersStale = true;
  }
}

// Sorts newly inserted components into listeners and quiet ones, so later notifications skip those
// that would ignore them. The pending one may still be under construction, when typeid shows only
// the base class, so it stays unsettled until a later call.
void TComponent::SettleListeners(TComponent* pending) {
  if (FListenersStale) {
    FListenersStale = false;
    for (TComponent* c : FUnsettled)
      if (c != pending) c->FHearing = c->HearsSiblings() ? THearing::Hears : THearing::Quiet;
    FUnsettled.clear();
    FListeners.clear();
    for (TComponent* c : FComponents) {
      if (c->FHearing == THearing::Hears) FListeners.push_back(c);
      else if (c->FHearing == THearing::Unsettled) FUnsettled.push_back(c);
    }
    return;
  }
  // The unsettled are the newest components: those that hear go after every listener.
  size_t kept = 0;
  for (TComponent* c : FUnsettled) {
    if (c == pending) {
      // Keeps the pending component by moving it to the front of the same vector; resize then
      // drops the ones that were settled.
      FUnsettled[kept++] = c;
      continue;
    }
    c->FHearing = c->HearsSiblings() ? THearing::Hears : THearing::Quiet;
    if (c->FHearing == THearing::Hears) FListeners.push_back(c);
  }
  FUnsettled.resize(kept);
}

void TComponent::NotifyOwned(TComponent* component, TOperation operation) {
  SettleListeners(operation == opInsert ? component : nullptr);
  // Newest first, as the components stand in FComponents; a Notification may free or add others.
  auto tell = [&](std::vector<TComponent*>& list) {
    Integer i = static_cast<Integer>(list.size()) - 1;
    while (i >= 0) {
      list[size_t(i)]->Notification(component, operation);
      --i;
      // A Notification may shorten the list, so the index is pulled back to its new end before the
      // next read.
      if (i >= static_cast<Integer>(list.size())) i = static_cast<Integer>(list.size()) - 1;
    }
  };
  tell(FUnsettled);
  tell(FListeners);
}

void TComponent::ValidateContainer(TComponent* component) { component->ValidateInsert(this); }

void TComponent::InsertComponent(TComponent* component) {
  if (component->FOwner == this) return;
  component->ValidateContainer(this);
  // Both checks run before anything changes, so a refused component stays with its old owner.
  ValidateRename(component, String(), component->FName);
  // A component has one owner: leave the old one first.
  if (component->FOwner) component->FOwner->RemoveComponent(component);
  Insert(component);
  component->SetReference(true);
  if (FComponentState.Contains(csDesigning)) component->SetDesigning(true);
  Notification(component, opInsert);
}

// The news goes out while the component is still listed and owned. SetReference needs the owner to
// find its field, so Remove comes last.
void TComponent::RemoveComponent(TComponent* component) {
  Notification(component, opRemove);
  component->SetReference(false);
  Remove(component);
}

void TComponent::ValidateRename(TComponent* component, const String& curName, const String& newName) {
  if (!component || newName.empty()) return;
  TComponent* other = FindComponent(newName);
  // Finding the component itself is no clash, which lets a name change only in case, such as
  // button1 to Button1.
  if (other && other != component) throw EComponentError(Format(SDuplicateName, newName));
}

void TComponent::SetName(const String& newName) {
  if (FName == newName) return;
  if (!newName.empty() && !IsValidIdent(newName)) throw EComponentError(Format(SInvalidName, newName));
  if (FOwner) FOwner->ValidateRename(this, FName, newName);
  else ValidateRename(nullptr, FName, newName);
  // The owner's field and the name index both go by the old name, so they are released before
  // ChangeName and set again under the new one.
  SetReference(false);
  TComponent* owner = FOwner;
  if (owner) owner->IndexName(this, false);
  try {
    ChangeName(newName);
  } catch (...) {
    if (owner && FOwner == owner) owner->IndexName(this, true);
    throw;
  }
  // ChangeName is overridable code that may move the component, so it is indexed again only if the
  // owner is still the same.
  if (owner && FOwner == owner) owner->IndexName(this, true);
  SetReference(true);
}

// Fills the owner's field that has the component's name, so a component named Button1 sets the
// field Button1. Without an owner, a name or such a field nothing happens, and a field that points
// to something else is not cleared.
void TComponent::SetReference(bool enable) {
  if (!FOwner || FName.empty()) return;
  const TFieldInfo* f = FOwner->ClassType()->FindField(FName);
  if (!f) return;
  if (enable) f->Set(FOwner, this);
  else if (f->Get(FOwner) == this) f->Set(FOwner, nullptr);
}

void TComponent::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component) RemoveFreeNotification(component);
  // Owned components hear about their siblings coming and going.
  NotifyOwned(component, operation);
}

void TComponent::FreeNotification(TComponent* component) {
  if (!component || component == this) return;
  if (FOwner && component->FOwner == FOwner) {
    // A sibling took a reference to this one: it hears of its siblings, through their owner, from now on.
    component->MarkHearing();
  } else if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), component) == FFreeNotifies.end()) {
    // Other partners tell each other as they go, and need not hear of their siblings for it: a grid
    // asks this of each of a dataset's hundreds of fields.
    FFreeNotifies.push_back(component);
    // Makes the link mutual, so either side can go first. The call comes back once, finds the
    // partner already listed and stops.
    component->FreeNotification(this);
  }
  FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveNotification(TComponent* component) { EraseFromBack(FFreeNotifies, component); }

// Unlinks both sides, since a one-sided entry would later lead to a component that is gone.
void TComponent::RemoveFreeNotification(TComponent* component) {
  if (!component) return;
  RemoveNotification(component);
  component->RemoveNotification(this);
}

String TComponent::GetNamePath() { return FName; }

void TComponent::SetSubComponent(bool value) {
  if (value) FComponentStyle.Include(csSubComponent);
  else FComponentStyle.Exclude(csSubComponent);
}

void TComponent::SetDesigning(bool value, bool setChildren) {
  if (value) FComponentState.Include(csDesigning);
  else FComponentState.Exclude(csDesigning);
  if (setChildren)
    for (TComponent* c : FComponents) c->SetDesigning(value);
}

void TComponent::SetInline(bool value) {
  if (value) FComponentState.Include(csInline);
  else FComponentState.Exclude(csInline);
}

// Packs the designer position into one integer, Left in the low 16 bits and Top in the high 16:
// Left 10 and Top 20 give 1310730. Reading through Smallint brings negative values back, and a
// zero half is not written.
void TComponent::DefineProperties(TFiler* filer) {
  auto half = [this](int shift) { return static_cast<Smallint>((static_cast<UInt64>(FDesignInfo) >> shift) & 0xFFFF); };
  auto setHalf = [this](int shift, Integer v) {
    UInt64 info = static_cast<Cardinal>(FDesignInfo);
    info = (info & ~(UInt64(0xFFFF) << shift)) | (UInt64(static_cast<Word>(v)) << shift);
    FDesignInfo = static_cast<Integer>(static_cast<Cardinal>(info));
  };
  filer->DefineProperty(
      "Left", [=](TReader* r) { setHalf(0, r->ReadInteger()); }, [=](TWriter* w) { w->WriteInteger(half(0)); },
      half(0) != 0);
  filer->DefineProperty(
      "Top", [=](TReader* r) { setHalf(16, r->ReadInteger()); }, [=](TWriter* w) { w->WriteInteger(half(16)); },
      half(16) != 0);
}

void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

void TComponent::ReadState(TReader* reader) { reader->ReadData(this); }

void TComponent::WriteState(TWriter* writer) { writer->WriteData(this); }

void TComponent::Updating() { FComponentState.Include(csUpdating); }
void TComponent::Updated() { FComponentState.Exclude(csUpdating); }

// ---------------------------------------------------------------------------
// TDataModule

IMPLEMENT_CLASS(TDataModule, p) {
  p.Prop("OnCreate", &TDataModule::OnCreate);
  p.Prop("OnDestroy", &TDataModule::OnDestroy);
}

void (*DataModuleListHook)(TDataModule* module, bool added) = nullptr;

TDataModule::TDataModule(TComponent* owner) : TComponent(owner) {
  // Called from the constructor, so the hook must not expect the derived part of the module yet.
  // The hook may be null.
  if (DataModuleListHook) DataModuleListHook(this, true);
}

TDataModule::~TDataModule() {
  if (DataModuleListHook) DataModuleListHook(this, false);
  // Covers a module destroyed without BeforeDestruction. The flag is cleared before the event, so
  // OnDestroy is called once.
  if (FCreated) {
    FCreated = false;
    OnDestroy(this);
  }
}

void TDataModule::GetChildren(const TGetChildProc& proc, TComponent* root) {
  for (Integer i = 0; i < ComponentCount(); ++i) {
    TComponent* c = Components(i);
    // Passes on only the owned components that have no parent.
    if (!c->HasParent()) proc(c);
  }
}

void TDataModule::AfterConstruction() {
  // Set before the event, so that OnDestroy still follows when OnCreate raises.
  FCreated = true;
  OnCreate(this);
}

void TDataModule::BeforeDestruction() {
  if (FCreated) {
    FCreated = false;
    // The event comes before the base call marks the module as being destroyed and tells its
    // partners, so the handler still finds its components in place.
    OnDestroy(this);
  }
  TComponent::BeforeDestruction();
}

IMPLEMENT_CLASS(TFiler, p) {}
