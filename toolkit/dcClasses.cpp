/*
 * Keeps pointer lists in order by bisection and stores fixed-size records in one resizable block
 * of bytes. While the sorted flag is set, lookups, Add and Remove go through BinarySearch, so
 * overriding the comparisons changes the order everywhere; without it they fall back to linear
 * scans and plain appending. In TRecordList the block holds exactly FCapacity records and FCount
 * stays within that, so a pointer to a record lasts only until the capacity next changes.
 */
#include "toolkit/dcClasses.h"

#include "toolkit/dcconsts.h"
#include "toolkit/dclib.h"

#include <cstring>

IMPLEMENT_CLASS(TFastList, p) {}
IMPLEMENT_CLASS(TCustomSortedList, p) {}
IMPLEMENT_CLASS(TSortedList, p) {}
IMPLEMENT_CLASS(TSortedListEx, p) {}
IMPLEMENT_CLASS(TRecordList, p) {}

// ---------------------------------------------------------------------------
// TCustomSortedList

TCustomSortedList::TCustomSortedList() : FList(new TFastList()) {}

TCustomSortedList::~TCustomSortedList() { delete FList; }

Integer TCustomSortedList::CompareKey(Pointer Item, Pointer Key) { return ComparePointers(Item, Key); }

Integer TCustomSortedList::Compare(Pointer Item1, Pointer Item2) { return ComparePointers(Item1, Item2); }

void TCustomSortedList::Delete(Integer Index) { FList->Delete(Index); }

// Items before L sort below the sought one and items after H do not, so L ends as the match or the
// insertion point. With duplicates accepted, 20 in {10, 20, 20, 30} probes 1 (equal, H becomes 0),
// then 0 (smaller, L becomes 1), and gives 1, the first equal item.
bool TCustomSortedList::BinarySearch(Pointer Sought, bool ByKey, Integer& Index, Integer* Probe) {
  Integer L = 0, H = Count() - 1;
  bool found = false;
  while (L <= H) {
    // The sum is taken unsigned so that two large indexes cannot overflow a signed Integer.
    Integer mid = static_cast<Integer>((static_cast<Cardinal>(L) + static_cast<Cardinal>(H)) >> 1);
    if (Probe) *Probe = mid;
    Pointer item = FList->Items(mid);
    Integer c = ByKey ? CompareKey(item, Sought) : Compare(item, Sought);
    if (c < 0) {
      L = mid + 1;
    } else {
      H = mid - 1;
      if (c == 0) {
        found = true;
        // Without accepted duplicates one match is enough: L = mid now exceeds H = mid - 1 and the
        // loop ends.
        if (FDuplicates != dupAccept) L = mid;
      }
    }
  }
  Index = L;
  return found;
}

bool TCustomSortedList::Find(Pointer Item, Integer& Index) {
  if (!FSorted) {
    Index = FList->IndexOf(Item);
    return Index >= 0;
  }
  return BinarySearch(Item, false, Index);
}

bool TCustomSortedList::FindKey(Pointer Key, Integer& Index) {
  if (!FSorted) {
    // FindKey and IndexOfKey call each other, but on opposite values of FSorted, so the recursion
    // stops after one step.
    Index = IndexOfKey(Key);
    return Index >= 0;
  }
  return BinarySearch(Key, true, Index);
}

Integer TCustomSortedList::Add(Pointer Item) {
  if (!FSorted) return FList->Add(Item);
  Integer index;
  // A failed Find still sets index to the insertion point. With duplicates accepted, a new item
  // goes in front of its equals.
  if (Find(Item, index)) {
    if (FDuplicates == dupIgnore) return index;
    if (FDuplicates == dupError) Error(DCMessage(SDCDuplicateItem));
  }
  FList->Insert(index, Item);
  return index;
}

Integer TCustomSortedList::IndexOf(Pointer Item) {
  Integer index;
  return Find(Item, index) ? index : -1;
}

Integer TCustomSortedList::IndexOfKey(Pointer Key) {
  if (!FSorted) {
    for (Integer i = 0; i < Count(); i++)
      if (CompareKey(FList->Items(i), Key) == 0) return i;
    return -1;
  }
  Integer index;
  return FindKey(Key, index) ? index : -1;
}

Integer TCustomSortedList::Remove(Pointer Item) {
  Integer index;
  if (!Find(Item, index)) return -1;
  Delete(index);
  return index;
}

void TCustomSortedList::Clear() { FList->Clear(); }

void TCustomSortedList::SetSorted(bool Value) {
  if (Value == FSorted) return;
  FSorted = Value;
  if (!Value) return;
  bool ordered = true;
  for (Integer i = Count() - 2; i >= 0; i--)
    if (Compare(FList->Items(i), FList->Items(i + 1)) > 0) {
      ordered = false;
      break;
    }
  if (!ordered) FList->Sort([this](Pointer a, Pointer b) { return Compare(a, b); });
}

// ---------------------------------------------------------------------------
// TSortedListEx

bool TSortedListEx::Find(Pointer Item, Integer& Index) {
  if (!FSorted) return TSortedList::Find(Item, Index);
  // A plain bisection that also records where it looked last; the list's
  // users look for exact entries and insertion points.
  return BinarySearch(Item, false, Index, &LastIndex);
}

// ---------------------------------------------------------------------------
// TRecordList

TRecordList::TRecordList(Integer ARecordSize) : FRecordSize(ARecordSize > 0 ? ARecordSize : 1) {}

void TRecordList::IndexError(Integer Index) { ErrorFmt(SListIndexError, {Index}); }

Integer TRecordList::Add(const void* Rec) {
  Integer index = FCount;
  // Capacity runs 0, 256, 512 and so on. Growing may move the block, so dest is computed
  // afterwards and Rec must not point into this list when it is full.
  if (FCount == FCapacity) SetCapacity(FCapacity * 2 > 256 ? FCapacity * 2 : 256);
  Byte* dest = FData.data() + static_cast<size_t>(index) * FRecordSize;
  if (Rec) std::memcpy(dest, Rec, FRecordSize);
  else std::memset(dest, 0, FRecordSize);
  FCount++;
  return index;
}

Pointer TRecordList::Items(Integer Index) {
  if (Index < 0 || Index > FCount) IndexError(Index);
  // The free slot past the last record must be real storage before it is handed out.
  if (Index == FCapacity) SetCapacity(FCapacity * 2 > 256 ? FCapacity * 2 : 256);
  return FData.data() + static_cast<size_t>(Index) * FRecordSize;
}

void TRecordList::Delete(Integer Index) {
  if (Index < 0 || Index >= FCount) IndexError(Index);
  FCount--;
  if (Index < FCount) {
    Byte* at = FData.data() + static_cast<size_t>(Index) * FRecordSize;
    // Source and target overlap, hence memmove. Deleting record 1 of 5 leaves FCount at 4 and
    // moves 3 records.
    std::memmove(at, at + FRecordSize, static_cast<size_t>(FCount - Index) * FRecordSize);
  }
}

void TRecordList::Clear() {
  SetCapacity(0);
  FCount = 0;
}

void TRecordList::SetCount(Integer Value) {
  if (Value < 0) IndexError(Value);
  if (Value > FCapacity) SetCapacity(Value);
  FCount = Value;
}

void TRecordList::SetCapacity(Integer Value) {
  if (Value < 0) Value = 0;
  if (Value == FCapacity) return;
  FData.resize(static_cast<size_t>(Value) * FRecordSize);
  if (Value == 0) FData.shrink_to_fit();
  FCapacity = Value;
  if (FCount > FCapacity) FCount = FCapacity;
}
