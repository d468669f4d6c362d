// Ordered pointer lists and growable arrays of fixed-size records: the
// containers the toolkit's views and the code editor keep their data in.
#pragma once

#include "platform/Classes.h"

#include <vector>

// The inner list of a sorted list.
class TFastList : public TList {
  DECLARE_CLASS(TFastList, TList)
  TFastList() = default;
};

// A pointer list kept in the order of the virtual Compare. The list never
// owns what its items point to.
class TCustomSortedList : public TObject {
  DECLARE_CLASS(TCustomSortedList, TObject)
  TCustomSortedList();
  ~TCustomSortedList() override;

  // Negative when Item sorts before Key, 0 when equal. The defaults compare
  // the pointer values as unsigned numbers of their full width.
  virtual Integer CompareKey(Pointer Item, Pointer Key);
  virtual Integer Compare(Pointer Item1, Pointer Item2);
  // Removes the entry at Index (not what it points to).
  virtual void Delete(Integer Index);

  // The index at which Item stands afterwards. With duplicates ignored an
  // equal item's index comes back and nothing is inserted; with duplicates
  // as errors "Can't insert duplicate item" is raised.
  Integer Add(Pointer Item);
  // True when an equal item is present; Index is its place or the place
  // where Item would be inserted. With duplicates accepted Index is the
  // first of the equal items.
  virtual bool Find(Pointer Item, Integer& Index);
  virtual bool FindKey(Pointer Key, Integer& Index);
  Integer IndexOf(Pointer Item);
  Integer IndexOfKey(Pointer Key);
  // The former index of Item, or -1.
  Integer Remove(Pointer Item);
  void Clear();

  Integer Count() const { return FList->Count(); }
  Integer GetCount() const { return Count(); }
  Pointer Items(Integer Index) const { return FList->Items(Index); }
  Pointer GetItem(Integer Index) const { return Items(Index); }
  Pointer operator[](Integer Index) const { return Items(Index); }
  TFastList* List() const { return FList; }

  bool Sorted() const { return FSorted; }
  // Switching on sorts the items unless they are in order already.
  void SetSorted(bool Value);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }

protected:
  // Three-way comparison of two pointer values as unsigned numbers.
  static Integer ComparePointers(Pointer A, Pointer B) {
    auto a = reinterpret_cast<NativeUInt>(A), b = reinterpret_cast<NativeUInt>(B);
    return a < b ? -1 : (a > b ? 1 : 0);
  }
  // Probe, when given, receives each index the search looks at.
  bool BinarySearch(Pointer Sought, bool ByKey, Integer& Index, Integer* Probe = nullptr);

  TFastList* FList;
  TDuplicates FDuplicates = dupIgnore;
  bool FSorted = true;
};

class TSortedList : public TCustomSortedList {
  DECLARE_CLASS(TSortedList, TCustomSortedList)
  TSortedList() = default;
};

// A sorted list that remembers the index its last search probed.
class TSortedListEx : public TSortedList {
  DECLARE_CLASS(TSortedListEx, TSortedList)
  TSortedListEx() = default;
  bool Find(Pointer Item, Integer& Index) override;
  Integer LastIndex = -1;
};

// A growable array of fixed-size records held in one block.
class TRecordList : public TObject {
  DECLARE_CLASS(TRecordList, TObject)
  explicit TRecordList(Integer ARecordSize);
  ~TRecordList() override = default;

  // Appends a copy of RecordSize bytes at Rec, or a zero-filled record for nullptr.
  Integer Add(const void* Rec);
  // Record Index; Index = Count addresses the free slot past the last record
  // (storage is made for it). Outside 0..Count raises the list-index error.
  Pointer Items(Integer Index);
  Pointer GetItem(Integer Index) { return Items(Index); }
  Pointer operator[](Integer Index) { return Items(Index); }
  // Later records move down by one.
  void Delete(Integer Index);
  // Frees the storage.
  void Clear();

  Integer RecordSize() const { return FRecordSize; }
  Integer Count() const { return FCount; }
  // Growing beyond Capacity makes zero-filled room for the new records.
  void SetCount(Integer Value);
  Integer Capacity() const { return FCapacity; }
  // Keeps the leading records; shrinking below Count drops the records past it.
  void SetCapacity(Integer Value);
  Pointer Data() { return FData.empty() ? nullptr : FData.data(); }

private:
  [[noreturn]] static void IndexError(Integer Index);
  Integer FRecordSize;
  Integer FCount = 0;
  Integer FCapacity = 0;
  std::vector<Byte> FData;
};
