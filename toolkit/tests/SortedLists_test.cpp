/*
 * Checks the sorted pointer lists and the fixed-size record list. The sorted lists are driven
 * mostly with small integers cast to pointers, so order, insertion points and duplicate handling
 * can be read off as numbers; two small subclasses count comparisons and order real records by a
 * key. The record list tests are about growth, index limits and staying inside the allocated
 * block.
 */
#include "toolkit/dcClasses.h"
#include "toolkit/dclib.h"
#include "toolkit/tests/CountedObject.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The number itself is the item. Such pointers are only compared and must never be dereferenced or
// freed.
Pointer P(NativeUInt v) { return reinterpret_cast<Pointer>(v); }
NativeUInt V(Pointer p) { return reinterpret_cast<NativeUInt>(p); }

std::vector<NativeUInt> Values(const TCustomSortedList& l) {
  std::vector<NativeUInt> out;
  for (Integer i = 0; i < l.Count(); i++) out.push_back(V(l.Items(i)));
  return out;
}

// Counts the comparisons the list asks for.
class TCountingList : public TSortedList {
public:
  Integer Compare(Pointer A, Pointer B) override {
    Compares++;
    return TSortedList::Compare(A, B);
  }
  Integer Compares = 0;
};

// Records ordered by an integer field, searched by key.
struct Rec {
  Integer Key;
  Integer Tag;
};
class TRecList : public TSortedList {
public:
  // Wraps B's key in a pointer and goes through CompareKey, so sorting and key searches share one
  // order and can't drift apart.
  Integer Compare(Pointer A, Pointer B) override {
    return CompareKey(A, reinterpret_cast<Pointer>(static_cast<NativeInt>(static_cast<Rec*>(B)->Key)));
  }
  // The key travels in the pointer value and is cast back, not dereferenced. Comparing instead of
  // subtracting avoids overflow for keys far apart.
  Integer CompareKey(Pointer Item, Pointer Key) override {
    Integer a = static_cast<Rec*>(Item)->Key, b = static_cast<Integer>(reinterpret_cast<NativeInt>(Key));
    return a < b ? -1 : (a > b ? 1 : 0);
  }
};

}  // namespace

TEST(SortedList, AddOrdersAndHandlesDuplicatesByMode) {
  TSortedList l;
  // Add returns the index the item ends up at: 3 goes before 5 and gives 0, 9 goes after both and
  // gives 2.
  EXPECT_EQ(l.Add(P(5)), 0);
  EXPECT_EQ(l.Add(P(3)), 0);
  EXPECT_EQ(l.Add(P(9)), 2);
  EXPECT_EQ(Values(l), (std::vector<NativeUInt>{3, 5, 9}));

  EXPECT_EQ(l.Add(P(5)), 1);  // ignored
  EXPECT_EQ(l.Count(), 3);

  l.SetDuplicates(dupError);
  try {
    l.Add(P(5));
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Can't insert duplicate item");
  }
  EXPECT_EQ(l.Count(), 3);

  l.SetDuplicates(dupAccept);
  EXPECT_EQ(l.Add(P(5)), 1);  // before the first equal item
  EXPECT_EQ(l.Count(), 4);
  Integer index = -1;
  // The list is now 3, 5, 5, 9, and Find has to report the first of the equal items.
  EXPECT_TRUE(l.Find(P(5), index));
  EXPECT_EQ(index, 1);
}

TEST(SortedList, FindOnEmptyAndMissingGivesInsertionPoint) {
  TSortedList l;
  Integer index = -1;
  EXPECT_FALSE(l.Find(P(7), index));
  EXPECT_EQ(index, 0);
  for (NativeUInt v : {10, 20, 30}) l.Add(P(v));
  // On a miss the index is where the item would go: 25 fits between 20 and 30 at 2, and 35 goes
  // past the end at 3, which equals Count.
  EXPECT_FALSE(l.Find(P(25), index));
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(l.Find(P(35), index));
  EXPECT_EQ(index, 3);
  EXPECT_EQ(l.IndexOf(P(20)), 1);
  EXPECT_EQ(l.Remove(P(20)), 1);
  EXPECT_EQ(l.Remove(P(20)), -1);
}

// Addresses far apart must not wrap when compared: a 32-bit difference of
// these would put them in the wrong order.
TEST(SortedList, OrdersAddressesOnTheirFullWidth) {
  // With 32-bit pointers an address above 4 GB can't be formed.
  if (sizeof(Pointer) < 8) GTEST_SKIP();
  TSortedList l;
  // The values are 0x1000, 0x90001000 and 0x100001010. As a signed 32-bit number mid - low is
  // negative, which would put mid before low, and the upper half of high would be lost.
  const NativeUInt low = 0x1000, high = low + (NativeUInt(1) << 32) + 0x10, mid = low + 0x90000000u;
  l.Add(P(high));
  l.Add(P(low));
  l.Add(P(mid));
  EXPECT_EQ(Values(l), (std::vector<NativeUInt>{low, mid, high}));
  Integer index;
  EXPECT_TRUE(l.FindKey(P(high), index));
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(l.Find(P(low + 0x10), index));  // equal in the low 32 bits to high
  EXPECT_EQ(index, 1);
}

TEST(SortedList, SwitchingSortedOnChecksOrderBeforeSorting) {
  TCountingList l;
  l.SetSorted(false);
  for (NativeUInt v : {1, 2, 3, 4, 5}) l.Add(P(v));
  l.Compares = 0;
  l.SetSorted(true);
  // Five items have four neighbouring pairs, so four comparisons mean the order was found intact
  // and no sort ran.
  EXPECT_EQ(l.Compares, 4);
  EXPECT_EQ(Values(l), (std::vector<NativeUInt>{1, 2, 3, 4, 5}));

  l.SetSorted(false);
  // Appended behind 5, this breaks the order, so switching Sorted on really has to sort.
  l.Add(P(0));
  l.SetSorted(true);
  EXPECT_EQ(Values(l), (std::vector<NativeUInt>{0, 1, 2, 3, 4, 5}));
  // Unsorted lists search by identity and by a linear key scan.
  l.SetSorted(false);
  l.Add(P(2));
  // The second 2 stands at index 6; the scan from the front finds the one at 2.
  EXPECT_EQ(l.IndexOf(P(2)), 2);
  EXPECT_EQ(l.IndexOfKey(P(5)), 5);
  EXPECT_EQ(l.IndexOfKey(P(9)), -1);
}

TEST(SortedList, KeyedSearchAndExListRemembersItsProbe) {
  Rec recs[] = {{4, 0}, {1, 1}, {8, 2}, {6, 3}};
  TRecList l;
  for (Rec& r : recs) l.Add(&r);
  Integer index;
  EXPECT_TRUE(l.FindKey(reinterpret_cast<Pointer>(NativeInt(6)), index));
  // Adding sorts the records to keys 1, 4, 6, 8. The tag shows that the record found is the one
  // with key 6.
  EXPECT_EQ(static_cast<Rec*>(l.Items(index))->Tag, 3);
  EXPECT_EQ(l.IndexOfKey(reinterpret_cast<Pointer>(NativeInt(5))), -1);

  TSortedListEx ex;
  for (NativeUInt v : {10, 20}) ex.Add(P(v));
  // The last of two remaining items is found too.
  EXPECT_TRUE(ex.Find(P(20), index));
  EXPECT_EQ(index, 1);
  // LastIndex keeps the position of the search just made.
  EXPECT_EQ(ex.LastIndex, 1);
  EXPECT_FALSE(ex.Find(P(15), index));
  EXPECT_EQ(index, 1);
}

TEST(SortedList, FreeHelpersFreeEveryItemAndClearTheVariable) {
  int freed = 0;
  // The helpers take the variable by reference and set it to null, so it is declared with the base
  // type they expect.
  TCustomSortedList* l = new TSortedList();
  for (int i = 0; i < 3; i++) l->Add(new TCountedObject(&freed));
  FreeSortedList(l);
  EXPECT_EQ(freed, 3);
  EXPECT_EQ(l, nullptr);
  FreeSortedList(l);  // nil: nothing

  TList* plain = new TList();
  plain->Add(new TCountedObject(&freed));
  plain->Add(new TCountedObject(&freed));
  FreeObjectList(plain);
  // The counter carries on from the three objects freed above.
  EXPECT_EQ(freed, 5);
  EXPECT_EQ(plain, nullptr);
}

TEST(RecordList, GrowsByDoublingFromAFloorOf256) {
  TRecordList l(8);
  Int64 rec = 0x1122334455667788;
  // The first 256 records fit the starting block; the next one doubles it to 512.
  for (int i = 0; i < 256; i++) l.Add(&rec);
  EXPECT_EQ(l.Capacity(), 256);
  l.Add(&rec);
  EXPECT_EQ(l.Capacity(), 512);
  EXPECT_EQ(l.Count(), 257);
  EXPECT_EQ(std::memcmp(l.Items(256), &rec, 8), 0);

  // Adding null still takes a slot, filled with zeros.
  Integer z = l.Add(nullptr);
  static const Byte zeros[8] = {};
  EXPECT_EQ(std::memcmp(l.Items(z), zeros, 8), 0);
}

TEST(RecordList, IndexesOutsideTheRecordsRaiseWithTheIndex) {
  TRecordList l(4);
  Integer a = 1, b = 2, c = 3;
  l.Add(&a);
  l.Add(&b);
  l.Add(&c);
  EXPECT_NO_THROW(l.Items(3));  // the free slot past the last record
  // With three records, index 3 is the last one accepted; 4 and -1 lie just outside on either
  // side.
  for (Integer bad : {4, -1}) {
    try {
      l.Items(bad);
      FAIL() << bad;
    } catch (const Exception& e) {
      EXPECT_NE(String(e.what()).find("(" + IntToStr(bad) + ")"), String::npos) << e.what();
    }
  }
  // Delete is stricter than Items: the free slot at Count is not a record that can be removed.
  EXPECT_THROW(l.Delete(3), Exception);

  l.Delete(0);
  EXPECT_EQ(l.Count(), 2);
  EXPECT_EQ(*static_cast<Integer*>(l.Items(0)), 2);
  EXPECT_EQ(*static_cast<Integer*>(l.Items(1)), 3);
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
  EXPECT_EQ(l.Capacity(), 0);
}

// The free slot and records made by a larger Count are real storage:
// writing them stays inside the block (the sanitizer would catch it).
TEST(RecordList, NeverHandsOutMemoryPastItsBlock) {
  TRecordList l(16);
  std::memset(l.Items(0), 0xAB, 16);  // empty list, free slot 0
  // Set below the usual floor of 256, so that two records fill the block and the next access meets
  // its end.
  l.SetCapacity(2);
  Byte r[16] = {7};
  l.Add(r);
  l.Add(r);
  EXPECT_EQ(l.Capacity(), 2);
  std::memset(l.Items(2), 0xCD, 16);  // Count = Capacity
  EXPECT_GE(l.Capacity(), 3);

  l.SetCount(600);
  std::memset(l.Items(599), 0xEF, 16);
  EXPECT_GE(l.Capacity(), 600);

  l.SetCapacity(1);  // shrinking drops the records past it
  EXPECT_EQ(l.Count(), 1);
  // One record is left, so index 1 is the free slot and 2 is beyond it.
  EXPECT_THROW(l.Items(2), Exception);
}
