/*
 * Checks pointer lists, string lists, collections, a bit set, streams and component ownership by
 * their visible results: contents, counts, exception messages and recorded notifications. The
 * tests share no objects, but within a test the steps build on one another, so an expected index
 * depends on the edits before it. Tests that write files put them under VELTRANE_BINARY_DIR and
 * remove them at the end. The component tests use helper classes that log what they are told,
 * which turns the order of notifications and destruction into something to compare.
 */
#include "platform/Classes.h"
#include "platform/tests/TestComponents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// ---------------------------------------------------------------------------
// TList

TEST(List, EditsAndReportsBadIndexes) {
  int a = 1, b = 2, c = 3, d = 4;
  TList list;
  list.Add(&a);
  list.Add(&b);
  list.Insert(0, &c);  // c a b
  list.Add(nullptr);   // c a b nil
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(list.IndexOf(&a), 1);
  EXPECT_EQ(list.IndexOf(&d), -1);
  list.Exchange(0, 2);  // b a c nil
  EXPECT_EQ(list.First(), &b);
  list.Move(0, 2);  // a c b nil
  EXPECT_EQ(list[2], &b);
  list.Pack();  // a c b
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Last(), &b);
  // Remove answers the index the item had, here 1 in a c b. Extract answers the pointer itself, or
  // null when the item is not in the list.
  EXPECT_EQ(list.Remove(&c), 1);  // a b
  EXPECT_EQ(list.Extract(&d), nullptr);
  EXPECT_EQ(list.Extract(&a), &a);  // b
  list.Add(&d);
  list.Add(&a);
  // The comparer reads through both pointers, so the nil entry had to be packed away before this.
  // The order b d a with values 2, 4, 1 becomes a b d.
  list.Sort([](Pointer x, Pointer y) { return *static_cast<int*>(x) - *static_cast<int*>(y); });
  EXPECT_EQ(list[0], &a);
  EXPECT_EQ(list[2], &d);
  list.Delete(1);
  EXPECT_EQ(list.Count(), 2);

  try {
    // FAIL() leaves the test when the call before it does not throw, so the message check cannot
    // be skipped unnoticed.
    list.Delete(5);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (5)");
  }
  EXPECT_THROW(list.Items(-1), EListError);
  // Two items are left: 3 is outside what Insert accepts, and 2 is outside what Move accepts as a
  // target.
  EXPECT_THROW(list.Insert(3, &a), EListError);
  EXPECT_THROW(list.Move(0, 2), EListError);
  list.SetCapacity(100);
  EXPECT_GE(list.Capacity(), 100);
  // A capacity below the count of two is refused instead of cutting items off.
  EXPECT_THROW(list.SetCapacity(1), EListError);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(ThreadList, LocksAndRefusesDuplicates) {
  int a = 1;
  TThreadList list;
  list.Add(&a);
  list.Add(&a);  // dupIgnore
  // LockList hands out the inner list, and each call here is paired with an UnlockList once the
  // count has been read.
  TList* locked = list.LockList();
  EXPECT_EQ(locked->Count(), 1);
  list.UnlockList();
  // The policy is consulted when an item is added, so changing it affects later calls only: the
  // same Add that was ignored above now throws.
  list.Duplicates = dupError;
  EXPECT_THROW(list.Add(&a), EListError);
  list.Remove(&a);
  EXPECT_EQ(list.LockList()->Count(), 0);
  list.UnlockList();
}

// ---------------------------------------------------------------------------
// TStringList

TEST(StringList, TextSplitsOnEveryLineBreakAndJoinsWithCrLf) {
  // CR LF counts as one break, while a lone CR or LF is a break of its own. A break at the very
  // end closes the last line and adds no empty one, so "\r\n" gives one empty line and "" gives
  // none.
  struct Case {
    const char* In;
    std::vector<String> Lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\rc\r\nd", {"a", "b", "c", "d"}},
      {"\r\n", {""}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\rb", {"a", "", "b"}},
  };
  for (const auto& c : cases) {
    TStringList list;
    list.SetText(c.In);
    ASSERT_EQ(list.Count(), static_cast<Integer>(c.Lines.size())) << c.In;
    for (size_t i = 0; i < c.Lines.size(); ++i) EXPECT_EQ(list[static_cast<Integer>(i)], c.Lines[i]) << c.In;
  }
  TStringList list;
  list.Add("x");
  list.Add("");
  list.Add("y");
  // Text ends each line with CR LF, the last one included. Since a final break adds no line on
  // reading, the text splits back into the same three lines.
  EXPECT_EQ(list.Text(), "x\r\n\r\ny\r\n");
}

TEST(StringList, CommaAndDelimitedText) {
  // A blank separates items just as a comma does, so an item holding a blank is written in quotes,
  // and a quote inside quotes is doubled. A single empty item is written as "" to tell it from an
  // empty list, but an empty item beside others stays bare, as in "a,,b".
  struct Case {
    const char* In;
    std::vector<String> Lines;
    const char* Out;
  } cases[] = {
      {"a,b,c", {"a", "b", "c"}, "a,b,c"},
      {"\"a b\",c", {"a b", "c"}, "\"a b\",c"},
      {"a b", {"a", "b"}, "a,b"},
      {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}, "\"say \"\"hi\"\"\",x"},
      {"a,,b", {"a", "", "b"}, "a,,b"},
      {"a,", {"a", ""}, "a,"},
      {"\"\"", {""}, "\"\""},
      {"", {}, ""},
  };
  for (const auto& c : cases) {
    TStringList list;
    list.SetCommaText(c.In);
    ASSERT_EQ(list.Count(), static_cast<Integer>(c.Lines.size())) << c.In;
    for (size_t i = 0; i < c.Lines.size(); ++i) EXPECT_EQ(list[static_cast<Integer>(i)], c.Lines[i]) << c.In;
    EXPECT_EQ(list.CommaText(), c.Out) << c.In;
  }
  TStringList list;
  // The delimiter and quote character steer the parsing, so they are set before the text. The
  // quotes keep the semicolon in two;three from splitting it, and they come back on output for the
  // same reason.
  list.SetDelimiter(';');
  list.SetQuoteChar('\'');
  list.SetDelimitedText("one;'two;three';four");
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list[1], "two;three");
  EXPECT_EQ(list.DelimitedText(), "one;'two;three';four");
}

TEST(StringList, NamesValuesAndObjects) {
  TStringList list;
  list.Add("Host=db1");
  list.Add("Port=1521");
  list.Add("plain");
  EXPECT_EQ(list.Names(0), "Host");
  EXPECT_EQ(list.Names(2), "");
  EXPECT_EQ(list.Values("PORT"), "1521");
  EXPECT_EQ(list.Values("missing"), "");
  // A known name has its line replaced in place, and an unknown one is appended. Port therefore
  // stays at index 1 and User lands at 3.
  list.SetValues("Port", "1522");
  list.SetValues("User", "scott");
  EXPECT_EQ(list[1], "Port=1522");
  EXPECT_EQ(list[3], "User=scott");
  // Setting an empty value deletes the whole line. The later lines move up, so Port is at 0, and
  // the object added below gets index 3.
  list.SetValues("Host", "");
  EXPECT_EQ(list.IndexOfName("Host"), -1);
  EXPECT_EQ(list.ValueFromIndex(0), "1522");

  TObject marker;
  list.AddObject("obj", &marker);
  EXPECT_EQ(list.Objects(list.IndexOf("OBJ")), &marker);
  EXPECT_EQ(list.IndexOfObject(&marker), 3);
  // The object must travel with its string through both Move and Exchange: from 3 to 0, then to 1.
  list.Move(3, 0);
  EXPECT_EQ(list.Objects(0), &marker);
  list.Exchange(0, 1);
  EXPECT_EQ(list.Objects(1), &marker);
  try {
    list.Delete(9);
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (9)");
  }
}

TEST(StringList, SortedListsHonourDuplicatesAndCase) {
  TStringList list;
  list.SetSorted(true);
  list.Add("pear");
  list.Add("Apple");
  list.Add("banana");
  EXPECT_EQ(list.CommaText(), "Apple,banana,pear");
  EXPECT_EQ(list.Add("APPLE"), 0);  // dupIgnore answers the existing index
  EXPECT_EQ(list.Count(), 3);
  Integer at = -1;
  EXPECT_TRUE(list.Find("BANANA", at));
  EXPECT_EQ(at, 1);
  // On a miss Find still sets the index, to the place where the string would be inserted: cherry
  // belongs after banana at 1 and before pear, so 2.
  EXPECT_FALSE(list.Find("cherry", at));
  EXPECT_EQ(at, 2);
  // A sorted list picks the position itself, so inserting at a given index is refused.
  EXPECT_THROW(list.Insert(0, "x"), EStringListError);

  list.SetDuplicates(dupError);
  try {
    list.Add("pear");
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), "String list does not allow duplicates");
  }
  list.SetDuplicates(dupAccept);
  list.Add("pear");
  EXPECT_EQ(list.Count(), 4);

  // Case now matters for lookups, so "apple" no longer matches. "Apple" stays first, as it sorts
  // before banana with or without case.
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf("apple"), -1);
  EXPECT_EQ(list.IndexOf("Apple"), 0);
  TStringList unsorted;
  unsorted.SetCommaText("c,a,b");
  EXPECT_EQ(unsorted.IndexOf("B"), 2);
  unsorted.Sort();
  EXPECT_EQ(unsorted.CommaText(), "a,b,c");
}

TEST(StringList, ChangeEventsAreBatchedByUpdates) {
  TStringList list;
  int changing = 0, changed = 0;
  list.OnChanging = [&](TObject* sender) {
    EXPECT_EQ(sender, &list);
    ++changing;
  };
  list.OnChange = [&](TObject*) { ++changed; };
  list.Add("a");
  EXPECT_EQ(changing, 1);
  EXPECT_EQ(changed, 1);
  // Updates nest. The outer BeginUpdate raises OnChanging once, the inner pair raises nothing, and
  // OnChange waits for the last EndUpdate. Both counters therefore go from 1 to 2 for two added
  // strings.
  list.BeginUpdate();
  list.Add("b");
  list.BeginUpdate();
  list.Add("c");
  list.EndUpdate();
  EXPECT_EQ(changed, 1);
  list.EndUpdate();
  EXPECT_EQ(changing, 2);
  EXPECT_EQ(changed, 2);
  list.SetText("x\ny");  // one batch
  EXPECT_EQ(changed, 3);
}

TEST(StringList, FilesStreamsAndAssign) {
  String path = String(VELTRANE_BINARY_DIR) + "/stringlist_test.txt";
  TStringList list;
  list.SetText("one\ntwo");
  list.SaveToFile(path);
  TStringList back;
  back.LoadFromFile(path);
  EXPECT_TRUE(back.Equals(&list));
  // The raw bytes are read as well, because loading the file back would hide which line breaks
  // were written. ReadString stops at the end of the file, though 100 is asked for.
  TFileStream raw(path, fmOpenRead);
  EXPECT_EQ(raw.ReadString(100), "one\r\ntwo\r\n");
  std::remove(path.c_str());

  TStringList copy;
  copy.Add("old");
  // Assign drops "old" and takes the two lines. AddStrings appends them once more, which makes
  // four.
  copy.Assign(&list);
  EXPECT_EQ(copy.Text(), list.Text());
  copy.AddStrings(&list);
  EXPECT_EQ(copy.Count(), 4);
  TTestFont font;
  try {
    copy.Assign(&font);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TTestFont to a TStringList");
  }
}

// ---------------------------------------------------------------------------
// Collections

TEST(Collection, ItemsKnowTheirIndexIdAndCollection) {
  TTestButton owner(nullptr);
  owner.SetName("Btn");
  TTestItems& items = *owner.Items();
  // IDs are given in order of creation and do not follow the position: a gets 0, b gets 1, and c
  // gets 2 although it is inserted at the front.
  auto* a = items.AddItem<TTestItem>();
  auto* b = items.AddItem<TTestItem>();
  auto* c = static_cast<TTestItem*>(items.Insert(0));
  EXPECT_EQ(c->Index(), 0);
  EXPECT_EQ(a->Index(), 1);
  EXPECT_EQ(c->ID(), 2);
  EXPECT_EQ(items.FindItemID(1), b);
  EXPECT_EQ(items.Owner(), &owner);
  EXPECT_EQ(b->GetNamePath(), "Btn.Items[2]");
  // The order c a b becomes b c a, which is why Delete(1) below removes c, the item with ID 2.
  b->SetIndex(0);
  EXPECT_EQ(items.Item(0), b);
  items.Delete(1);  // c
  EXPECT_EQ(items.Count(), 2);
  EXPECT_EQ(items.FindItemID(2), nullptr);
  delete a;  // leaves its collection
  EXPECT_EQ(items.Count(), 1);
  EXPECT_THROW(items.Items(3), EListError);
  EXPECT_EQ(b->Collection(), &items);
}

TEST(Collection, NotifiesAndBatchesUpdates) {
  TTestItems items(nullptr);
  items.Add();
  // Outside an update each change is followed at once by "update all". Inside one the single items
  // are still reported, but "update all" comes once, from EndUpdate.
  EXPECT_EQ(items.Log, (std::vector<String>{"added 0", "update all"}));
  items.Log.clear();
  items.BeginUpdate();
  items.Add();
  items.Add();
  items.Delete(0);
  EXPECT_EQ(items.Log, (std::vector<String>{"added 1", "added 2", "deleting 0", "extracting 0"}));
  items.Log.clear();
  items.EndUpdate();
  EXPECT_EQ(items.Log, (std::vector<String>{"update all"}));

  TTestItems copy(nullptr);
  static_cast<TTestItem*>(items.Items(0))->Caption = "first";
  // Of the three items one was deleted in the batch, so two are copied. The caption shows that the
  // content of the items is copied along with their number.
  copy.Assign(&items);
  EXPECT_EQ(copy.Count(), 2);
  EXPECT_EQ(static_cast<TTestItem*>(copy.Items(0))->Caption, "first");
  items.Clear();
  EXPECT_EQ(items.Count(), 0);
}

TEST(Collection, APlainCollectionShowsItsItemsByDisplayNameAndNoColumns) {
  TTestItems items(nullptr);
  items.Add();
  items.Add();
  EXPECT_EQ(items.GetAttrCount(), 0);
  EXPECT_EQ(items.GetAttr(0), "");
  // The first argument is the column and the second the item. Column 0 answers the display name
  // although the collection reports no columns, and item 2 is out of range with two items.
  EXPECT_EQ(items.GetItemAttr(0, 1), items.Items(1)->DisplayName());
  EXPECT_THROW(items.GetItemAttr(0, 2), EListError);
}

// ---------------------------------------------------------------------------
// TBits

TEST(Bits, GrowsAndFindsTheFirstClearBit) {
  TBits bits;
  // With no clear bit inside the set, OpenBit answers the size, which is 0 here. Later bits 0, 1
  // and 5 are set, the size has grown to 6, and 2 is the first gap.
  EXPECT_EQ(bits.OpenBit(), 0);
  bits.SetBits(0, true);
  bits.SetBits(1, true);
  bits.SetBits(5, true);
  EXPECT_EQ(bits.Size(), 6);
  EXPECT_EQ(bits.OpenBit(), 2);
  EXPECT_TRUE(bits[5]);
  EXPECT_FALSE(bits[4]);
  // Reading past the end throws, whereas setting a bit there grows the set. A negative index is
  // refused for writing too.
  EXPECT_THROW(bits.Bits(6), EBitsError);
  EXPECT_THROW(bits.SetBits(-1, true), EBitsError);
}

// ---------------------------------------------------------------------------
// Streams

TEST(Stream, MemoryStreamReadsWritesSeeksAndSizes) {
  TMemoryStream s;
  s.WriteString("hello world");
  EXPECT_EQ(s.Size(), 11);
  EXPECT_EQ(s.Position(), 11);
  EXPECT_EQ(s.Seek(-5, soFromEnd), 6);
  EXPECT_EQ(s.ReadString(5), "world");
  s.SetPosition(0);
  char buf[5];
  s.ReadBuffer(buf, 5);
  EXPECT_EQ(String(buf, 5), "hello");
  s.Seek(1, soFromCurrent);
  EXPECT_EQ(s.Position(), 6);
  s.SetPosition(20);  // writing past the end fills with zeros
  s.WriteString("!");
  EXPECT_EQ(s.Size(), 21);
  // The old content ended at 11 and the write began at 20, so 15 lies in the filled gap.
  EXPECT_EQ(static_cast<const char*>(s.Memory())[15], '\0');
  // Shrinking pulls the position back from 21 to the new end. Asking for six of the remaining five
  // bytes then makes ReadBuffer throw, where Read would report a smaller count.
  s.SetSize(5);
  EXPECT_EQ(s.Position(), 5);
  s.SetPosition(0);
  try {
    s.ReadBuffer(buf, 6);
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Stream read error");
  }
  s.Clear();
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.Read(buf, 1), 0);
}

TEST(Stream, CopyFromAndStringStream) {
  TStringStream src("abcdef");
  TMemoryStream dst;
  EXPECT_EQ(dst.CopyFrom(&src, 0), 6);  // all of it, from the start
  src.SetPosition(2);
  // The destination still stands at 6 after the first copy, so "cd", read from position 2 of the
  // source, is appended.
  dst.CopyFrom(&src, 2);
  dst.SetPosition(0);
  EXPECT_EQ(dst.ReadString(100), "abcdefcd");
  TStringStream ss;
  ss.WriteString("xyz");
  ss.SetPosition(1);
  // Writing in the middle overwrites and does not insert, so the length stays 3.
  ss.WriteString("Q");
  EXPECT_EQ(ss.DataString(), "xQz");
  src.SetPosition(6);
  char c;
  EXPECT_THROW(src.ReadBuffer(&c, 1), EReadError);
}

TEST(Stream, FileStreamModesAndFailures) {
  String path = String(VELTRANE_BINARY_DIR) + "/filestream_test.bin";
  {
    // The braces close each stream before the next one opens the same file, so the exclusive open
    // meets no handle left over from this block.
    TFileStream f(path, fmCreate);
    f.WriteString("12345");
  }
  {
    TFileStream f(path, fmOpenReadWrite | fmShareExclusive);
    EXPECT_EQ(f.Size(), 5);
    f.Seek(0, soFromEnd);
    f.WriteString("67");
    f.SetPosition(0);
    EXPECT_EQ(f.ReadString(10), "1234567");
    // The file is cut to "123", which the next block and the memory stream below rely on.
    f.SetSize(3);
  }
  {
    TFileStream f(path, fmOpenRead | fmShareDenyNone);
    EXPECT_EQ(f.ReadString(10), "123");
    // Write reports failure by the number of bytes written, while WriteBuffer turns a short write
    // into an exception.
    EXPECT_EQ(f.Write("x", 1), 0);  // opened for reading only
    EXPECT_THROW(f.WriteBuffer("x", 1), EWriteError);
  }
  TMemoryStream m;
  m.LoadFromFile(path);
  EXPECT_EQ(m.Size(), 3);
  std::remove(path.c_str());

  // The directory does not exist, so creating the file fails as well as opening it. The messages
  // are searched, not compared whole, which leaves room for further text around the expected part.
  String missing = String(VELTRANE_BINARY_DIR) + "/no/such/dir/file.txt";
  try {
    TFileStream f(missing, fmOpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_NE(e.Message().find("Cannot open file \"" + missing + "\""), String::npos) << e.Message();
  }
  try {
    TFileStream f(missing, fmCreate);
    FAIL();
  } catch (const EFCreateError& e) {
    EXPECT_NE(e.Message().find("Cannot create file \"" + missing + "\""), String::npos) << e.Message();
  }
}

// ---------------------------------------------------------------------------
// Components

TEST(Component, OwnerFreesItsComponentsInReverseOrder) {
  std::vector<String> log;
  auto* owner = new TComponent(nullptr);
  for (const char* n : {"A", "B", "C"}) {
    auto* b = new TTestButton(owner);
    b->SetName(n);
    b->DestroyLog = &log;
  }
  EXPECT_EQ(owner->ComponentCount(), 3);
  EXPECT_EQ(owner->Components(1)->Name(), "B");
  EXPECT_EQ(owner->Components(2)->ComponentIndex(), 2);
  delete owner->FindComponent("b");  // a component freed on its own leaves its owner
  EXPECT_EQ(owner->ComponentCount(), 2);
  delete owner;
  // B was freed on its own. The owner then frees the newest first, so C goes before A.
  EXPECT_EQ(log, (std::vector<String>{"B", "C", "A"}));

  // A component that points at a sibling freed before it does not touch it
  // from its destructor (AddressSanitizer would see it).
  auto* form = new TComponent(nullptr);
  auto* early = new TTestButton(form);
  auto* late = new TTestButton(form);
  early->SetPeer(late);
  late->SetPeer(early);
  delete form;
}

TEST(Component, NamesAreValidatedAndUniqueWithinTheOwner) {
  TComponent owner(nullptr);
  auto* a = new TComponent(&owner);
  auto* b = new TComponent(&owner);
  a->SetName("Edit1");
  try {
    b->SetName("EDIT1");
    FAIL();
  } catch (const EComponentError& e) {
    EXPECT_EQ(e.Message(), "A component named EDIT1 already exists");
  }
  // These names start with a digit, hold a blank, hold a dot, or use a letter outside ASCII. A
  // leading underscore is accepted below.
  for (const char* bad : {"1abc", "a b", "a.b", "é"}) {
    try {
      b->SetName(bad);
      FAIL() << bad;
    } catch (const EComponentError& e) {
      EXPECT_EQ(e.Message(), "'" + String(bad) + "' is not a valid component name");
    }
  }
  b->SetName("_ok2");
  a->SetName("edit1");  // a case change of its own name is no clash
  EXPECT_EQ(owner.FindComponent("EDIT1"), a);
  EXPECT_EQ(owner.FindComponent(""), nullptr);
  b->SetName("");

  // Moving a component to another owner that has one of that name is refused.
  TComponent other(nullptr);
  auto* c = new TComponent(&other);
  c->SetName("Edit1");
  // A removed component has no owner to free it, and its name is checked against the new owner's
  // components on insertion. The refused insert leaves c ownerless, so it can be renamed and
  // inserted again.
  other.RemoveComponent(c);
  EXPECT_EQ(c->Owner(), nullptr);
  EXPECT_THROW(owner.InsertComponent(c), EComponentError);
  c->SetName("Edit2");
  owner.InsertComponent(c);
  EXPECT_EQ(c->Owner(), &owner);
  EXPECT_EQ(c->ComponentIndex(), 2);
  c->SetComponentIndex(0);
  EXPECT_EQ(owner.Components(0), c);
  other.InsertComponent(c);  // moves it: no component sits in two owners
  EXPECT_EQ(owner.FindComponent("Edit2"), nullptr);
  EXPECT_EQ(other.Components(0), c);
}

TEST(Component, FreeNotificationsClearEveryHoldersReference) {
  auto* form1 = new TComponent(nullptr);
  auto* form2 = new TComponent(nullptr);
  auto* target = new TTestButton(form1);
  auto* sibling = new TTestButton(form1);  // same owner: told through the owner
  auto* stranger = new TTestButton(form2);  // other owner: told through its free notification
  auto* loose = new TTestButton(nullptr);   // no owner at all
  sibling->SetPeer(target);
  stranger->SetPeer(target);
  loose->SetPeer(target);

  // The three holders are reached by different routes, yet each must clear its reference and count
  // exactly one removal.
  delete target;
  EXPECT_EQ(sibling->Peer(), nullptr);
  EXPECT_EQ(stranger->Peer(), nullptr);
  EXPECT_EQ(loose->Peer(), nullptr);
  EXPECT_EQ(sibling->RemoveCount, 1);
  EXPECT_EQ(stranger->RemoveCount, 1);
  EXPECT_EQ(loose->RemoveCount, 1);

  // A holder freed first is forgotten by the component it watched.
  auto* target2 = new TTestButton(form1);
  stranger->SetPeer(target2);
  loose->SetPeer(target2);
  delete stranger;
  delete loose;
  delete target2;  // would touch the freed holders if they were still listed

  // Freeing a whole owner tells holders elsewhere about each component.
  auto* watcher = new TTestButton(form2);
  watcher->SetPeer(sibling);
  // The watcher sits under another owner and holds only sibling, which is freed here as part of
  // form1.
  delete form1;
  EXPECT_EQ(watcher->Peer(), nullptr);
  delete form2;
}

TEST(Component, PartnersSeeTheWholeComponentWhenItIsDeleted) {
  struct Holder : TComponent {
    using TComponent::TComponent;
    TComponent* Watched = nullptr;
    bool SawButton = false;
    void Notification(TComponent* c, TOperation op) override {
      TComponent::Notification(c, op);
      if (op == opRemove && c == Watched) {
        // The cast succeeds only while the button part of the object still exists. Were the
        // notification sent from a base class destructor, it would give null.
        SawButton = dynamic_cast<TTestButton*>(c) != nullptr;
        Watched = nullptr;
      }
    }
  };
  Holder holder(nullptr);
  auto* button = new TTestButton(nullptr);
  holder.Watched = button;
  // The holder and the button share no owner, so the holder must register to hear of the button's
  // end.
  button->FreeNotification(&holder);
  delete button;  // not Free(): delete too tells partners before the destructors run
  EXPECT_EQ(holder.Watched, nullptr);
  EXPECT_TRUE(holder.SawButton);

  TTestForm* module = new TTestForm(nullptr);
  int destroyed = 0;
  module->OnDestroy = [&](TObject* sender) {
    // The handler must run while the object is still a whole TTestForm, or this cast would give
    // null.
    EXPECT_NE(dynamic_cast<TTestForm*>(sender), nullptr);
    ++destroyed;
  };
  module->AfterConstruction();
  delete module;
  EXPECT_EQ(destroyed, 1);
}

TEST(Component, PublishedFieldsFollowTheComponentsOfThatName) {
  TTestForm form(nullptr);
  auto* b = new TTestButton(&form);
  // Naming the component fills the form's field of that name. Renaming or freeing the component
  // clears the field again.
  b->SetName("Button1");
  EXPECT_EQ(form.Button1, b);
  b->SetName("Other");
  EXPECT_EQ(form.Button1, nullptr);
  b->SetName("Button1");
  delete b;
  EXPECT_EQ(form.Button1, nullptr);
  // A component of another class does not land in the field.
  auto* c = new TComponent(&form);
  c->SetName("Button1");
  EXPECT_EQ(form.Button1, nullptr);
}

// ---- many components under one owner ----

// Hears every sibling coming and going; a helper without a class description of its own.
struct Listener : TComponent {
  using TComponent::TComponent;
  std::vector<std::pair<TComponent*, TOperation>> Heard;
  // Heard dies with the listener. Pointing Out at a vector outside lets a test read what was heard
  // while the listener's owner was being freed.
  std::vector<std::pair<TComponent*, TOperation>>* Out = &Heard;
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    if (c != this) Out->push_back({c, op});
  }
};

TEST(Component, EveryListenerHearsEverySiblingComeAndGoAmongMany) {
  auto* owner = new TComponent(nullptr);
  auto* early = new Listener(owner);
  // These are the expected logs, extended by hand beside each action. The early listener hears the
  // 200 plain components arrive, while the late one is created after them and starts with an empty
  // log.
  std::vector<std::pair<TComponent*, TOperation>> toEarly, toLate;
  std::vector<TComponent*> plain;
  for (int i = 0; i < 200; i++) {
    plain.push_back(new TComponent(owner));
    toEarly.push_back({plain.back(), opInsert});
  }
  auto* late = new Listener(owner);
  toEarly.push_back({late, opInsert});
  // A sibling of a described class that overrides Notification hears as well.
  auto* button = new TTestButton(owner);
  toEarly.push_back({button, opInsert});
  toLate.push_back({button, opInsert});
  button->SetPeer(nullptr);
  auto* peer = new TTestButton(owner);
  toEarly.push_back({peer, opInsert});
  toLate.push_back({peer, opInsert});
  button->SetPeer(peer);

  struct Step {
    const char* What;
    // Some steps answer a pointer to a component already freed. It serves only as an identity to
    // compare with the logs and is not followed.
    std::function<TComponent*()> Do;  // answers the component both listeners hear of as removed
  };
  TComponent elsewhere(nullptr);
  const Step steps[] = {
      {"freed", [&] { delete plain[10]; return plain[10]; }},
      {"freed with Free", [&] { plain[11]->Free(); return plain[11]; }},
      {"taken by another owner", [&] { elsewhere.InsertComponent(plain[20]); return plain[20]; }},
      {"removed", [&] { owner->RemoveComponent(plain[30]); return plain[30]; }},
      {"moved before the others, then freed", [&] {
         // The move changes the indexes of the components before the delete, which must still take
         // out the right one and tell both listeners.
         plain[40]->SetComponentIndex(0);
         delete plain[40];
         return plain[40];
       }},
      {"the peer a sibling holds", [&] { delete peer; return peer; }},
  };
  for (const Step& step : steps) {
    TComponent* gone = step.Do();
    toEarly.push_back({gone, opRemove});
    toLate.push_back({gone, opRemove});
    EXPECT_EQ(early->Heard, toEarly) << step.What;
    EXPECT_EQ(late->Heard, toLate) << step.What;
  }
  EXPECT_EQ(button->Peer(), nullptr);
  EXPECT_EQ(button->RemoveCount, 1);
  // This one was removed from its owner, so deleting the owner would not free it.
  delete plain[30];

  // One inserted again hears and is heard as before.
  owner->InsertComponent(plain[20]);
  toEarly.push_back({plain[20], opInsert});
  toLate.push_back({plain[20], opInsert});
  EXPECT_EQ(early->Heard, toEarly);
  EXPECT_EQ(late->Heard, toLate);

  // Freeing the owner frees the newest first: the first listener hears of every other component.
  std::vector<std::pair<TComponent*, TOperation>> last;
  early->Out = &last;
  // The listener does not record itself, hence one less. It has the lowest index again and is
  // freed last, so it is still there to hear the others go.
  const Integer others = owner->ComponentCount() - 1;
  delete owner;
  EXPECT_EQ(Integer(last.size()), others);
  EXPECT_TRUE(std::all_of(last.begin(), last.end(), [](const auto& h) { return h.second == opRemove; }));
}

TEST(Component, NameLookupsFollowRenamesRemovalsAndFrees) {
  TComponent owner(nullptr);
  std::vector<TComponent*> c;
  for (int i = 0; i < 100; i++) {
    c.push_back(new TComponent(&owner));
    c.back()->SetName("Item" + IntToStr(i));
  }
  EXPECT_EQ(owner.FindComponent("ITEM42"), c[42]);  // builds the index
  c[5]->SetName("Renamed");
  c[6]->SetName("ITEM6");  // a change of case only
  // The component keeps its name but must no longer be found through its former owner.
  owner.RemoveComponent(c[7]);
  delete c[8];
  TComponent other(nullptr);
  other.InsertComponent(c[9]);
  c[9]->SetName("Item8");  // the name freed by c[8], in another owner
  auto* fresh = new TComponent(&owner);
  // The name left by c[8] is free again in this owner. The c[9] of the same name belongs to the
  // other owner and does not clash.
  fresh->SetName("item8");
  c[10]->SetName("");
  struct Case {
    const char* Name;
    TComponent* Found;
  };
  const Case cases[] = {
      {"Item42", c[42]}, {"item99", c[99]}, {"Item5", nullptr}, {"renamed", c[5]}, {"Item6", c[6]},
      {"Item7", nullptr}, {"Item8", fresh}, {"Item9", nullptr}, {"Item10", nullptr}, {"", nullptr},
  };
  for (const Case& k : cases) EXPECT_EQ(owner.FindComponent(k.Name), k.Found) << k.Name;
  EXPECT_EQ(other.FindComponent("ITEM8"), c[9]);

  // A clash is refused whatever the case, and a refused name leaves the old one found.
  EXPECT_THROW(c[11]->SetName("RENAMED"), EComponentError);
  // Without an owner there is nothing to clash with, so the name is taken here and refused only on
  // insertion. The lookup must then still answer c[42].
  c[7]->SetName("item42");
  EXPECT_THROW(owner.InsertComponent(c[7]), EComponentError);
  EXPECT_EQ(owner.FindComponent("Item42"), c[42]);
  EXPECT_EQ(owner.FindComponent("Item11"), c[11]);
  c[7]->SetName("Item7b");
  owner.InsertComponent(c[7]);
  EXPECT_EQ(owner.FindComponent("ITEM7B"), c[7]);
  EXPECT_EQ(FindNestedComponent(&owner, "Item7b"), c[7]);
}

TEST(Component, StateAndInsertNotifications) {
  struct Watcher : TComponent {
    using TComponent::TComponent;
    // The watcher is the owner itself here, so it hears of its own children: one record when the
    // child is constructed and one when it is deleted.
    std::vector<std::pair<TComponent*, TOperation>> Seen;
    void Notification(TComponent* c, TOperation op) override {
      TComponent::Notification(c, op);
      Seen.push_back({c, op});
    }
  };
  Watcher owner(nullptr);
  auto* child = new TComponent(&owner);
  delete child;
  ASSERT_EQ(owner.Seen.size(), 2u);
  EXPECT_EQ(owner.Seen[0].second, opInsert);
  EXPECT_EQ(owner.Seen[1].second, opRemove);
  // Freeing a child must not mark its owner as being destroyed.
  EXPECT_FALSE(owner.ComponentState().Contains(csDestroying));
  auto* sub = new TComponent(&owner);
  sub->SetSubComponent(true);
  EXPECT_TRUE(sub->ComponentStyle().Contains(csSubComponent));
  // The design state set on the owner reaches the components it already owns.
  owner.SetDesigning(true);
  EXPECT_TRUE(sub->ComponentState().Contains(csDesigning));
}

}  // namespace
