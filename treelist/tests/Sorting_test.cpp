#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <tuple>

#include "treelist/tests/TreeListTestKit.h"

namespace {

// A tree whose sort values are the nodes' strings.
class TSortTree : public TdxTreeList {
public:
  explicit TSortTree(TComponent* owner) : TdxTreeList(owner) {}
  Variant GetNodeSortValue(TdxTreeListNode* node, Integer column) override { return Variant(node->Strings(column)); }
};

class SortingTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Form = form(400, 300);
    T = new TSortTree(Form);
    T->SetParent(Form);
    T->SetBounds(0, 0, 400, 300);
    for (int i = 0; i < 2; i++) T->CreateColumn(TdxTreeListColumn::StaticClass(), Form);
  }
  TdxTreeListNode* Root(const String& a, const String& b = String()) {
    TdxTreeListNode* n = T->Add();
    n->SetStrings(0, a);
    n->SetStrings(1, b);
    return n;
  }
  // The first strings of a list, joined.
  static String Order(TdxTreeListNode* parent, TCustomdxTreeList* tree, Integer column = 0) {
    String s;
    Integer count = parent ? parent->Count() : tree->Count();
    for (Integer i = 0; i < count; i++) {
      TdxTreeListNode* n = parent ? parent->Items(i) : tree->Items(i);
      s += (s.empty() ? "" : ",") + n->Strings(column);
    }
    return s;
  }
  String Roots(Integer column = 0) { return Order(nullptr, T, column); }
  TForm* Form = nullptr;
  TSortTree* T = nullptr;
};

}  // namespace

TEST_F(SortingTest, HeaderClicksSortUpThenDown) {
  T->SetOptions(T->Options() | tloAutoSort);
  Root("b");
  Root("a");
  Root("c");
  T->DoHeaderClick(0);
  EXPECT_EQ(Roots(), "a,b,c");
  EXPECT_EQ(T->Columns(0)->Sorted(), csUp);
  T->DoHeaderClick(0);
  EXPECT_EQ(Roots(), "c,b,a");
  // The display order follows at once.
  EXPECT_EQ(T->GetNodeAtVisibleIndex(0)->Strings(0), "c");
}

TEST_F(SortingTest, LevelsChooseTheListsThatAreSorted) {
  TdxTreeListNode* b = Root("b");
  b->AddChild()->SetStrings(0, "y");
  b->AddChild()->SetStrings(0, "x");
  Root("a");
  Root("c");
  T->SortNodes(1, 0, false);
  EXPECT_EQ(Roots(), "b,a,c");
  EXPECT_EQ(Order(b, T), "x,y");
  T->SortNodes(-1, 0, true);
  EXPECT_EQ(Roots(), "c,b,a");
  EXPECT_EQ(Order(b, T), "y,x");
  T->SortNodes(-1, 0, false);
  EXPECT_EQ(Roots(), "a,b,c");
  EXPECT_EQ(Order(b, T), "x,y");
}

TEST_F(SortingTest, TheCompareEventIsNegatedWhenDescending) {
  Root("b");
  Root("a");
  Root("c");
  struct ByText : TObject {
    int calls = 0;
    void Compare(TObject*, TdxTreeListNode* a, TdxTreeListNode* b, Integer& result) {
      calls++;
      result = AnsiCompareStr(a->Strings(0), b->Strings(0));
    }
  } byText;
  T->OnCompare = TdxTLCompareEvent(&byText, &ByText::Compare);
  T->SortNodes(-1, 0, false);
  EXPECT_EQ(Roots(), "a,b,c");
  T->SortNodes(-1, 0, true);
  EXPECT_EQ(Roots(), "c,b,a");
  EXPECT_GT(byText.calls, 0);
}

TEST_F(SortingTest, SeveralColumnsEachWithItsOwnDirection) {
  T->SetOptionsEx(T->OptionsEx() | tlxMultiSort);
  Root("b", "2");
  Root("a", "9");
  Root("b", "1");
  Root("a", "1");
  T->Columns(0)->SetSorted(csUp);
  T->Columns(1)->SetSorted(csDown);
  EXPECT_EQ(Roots(0), "a,a,b,b");
  EXPECT_EQ(Roots(1), "9,1,2,1");
  // Equal keys on every column fall to the tie-break, nothing is lost.
  Root("a", "9");
  T->Columns(1)->SetSorted(csUp);
  EXPECT_EQ(Roots(1), "1,9,9,1,2");
}

TEST_F(SortingTest, ARandomCompareEventNeitherLosesNorRepeatsNodes) {
  T->BeginUpdate();
  std::set<TdxTreeListNode*> before;
  for (int i = 0; i < 10000; i++) before.insert(Root(std::to_string(i)));
  T->EndUpdate();
  struct Random : TObject {
    std::mt19937 gen{12345};
    void Compare(TObject*, TdxTreeListNode*, TdxTreeListNode*, Integer& result) {
      result = Integer(gen() % 3) - 1;
    }
  } random;
  T->OnCompare = TdxTLCompareEvent(&random, &Random::Compare);
  T->SortNodes(-1, 0, false);
  ASSERT_EQ(T->Count(), 10000);
  std::set<TdxTreeListNode*> after;
  for (Integer i = 0; i < T->Count(); i++) after.insert(T->Items(i));
  EXPECT_EQ(after, before);
  EXPECT_EQ(T->GetVisibleNodeCount(), 10000);
}

namespace {

// A tree whose sort values are Variants of any kind, one per node.
class TValueTree : public TdxTreeList {
public:
  explicit TValueTree(TComponent* owner) : TdxTreeList(owner) {}
  Variant GetNodeSortValue(TdxTreeListNode* node, Integer) override { return Values.at(node); }
  std::map<TdxTreeListNode*, Variant> Values;
};

// The same with no tie-break: equal values keep the list's order.
class TUntiedValueTree : public TValueTree {
public:
  explicit TUntiedValueTree(TComponent* owner) : TValueTree(owner) {}
  Integer CompareNodesTieBreak(TdxTreeListNode*, TdxTreeListNode*) override { return 0; }
  void GetNodeTieKeys(TdxTreeListNode* const*, size_t count, std::uint64_t* keys, Byte* kinds) override {
    std::fill(keys, keys + count, 0);
    std::fill(kinds, kinds + count, Byte(tieWithAll));
  }
};

}  // namespace

// Values are compared in place, each kind as Variants compare it: numbers of
// every kind by value, texts byte by byte (beyond a shared beginning), Null first.
TEST_F(SortingTest, ValuesOfEveryKindSortAsTheyCompare) {
  struct Case {
    const char* What;
    std::vector<std::pair<const char*, Variant>> Values;
    const char* Up;
  } cases[] = {
      {"numbers",
       {{"3", Variant(3)},
        {"2.5", Variant(2.5)},
        {"cur1.25", Variant(Currency::FromScaled(12500))},
        {"date4", Variant::FromDateTime(4.0)},
        {"big", Variant(static_cast<long long>(1) << 60)},
        {"big-1", Variant((static_cast<long long>(1) << 60) - 1)},
        {"-7.5", Variant(-7.5)},
        {"-1e300", Variant(-1e300)},
        {"null", Null()},
        {"true", Variant(true)}},
       "null,-1e300,-7.5,true,cur1.25,2.5,3,date4,big-1,big"},
      {"texts",
       {{"Customer 9", Variant("Customer 9")},
        {"Customer 100", Variant("Customer 100")},
        {"Customer 10", Variant("Customer 10")},
        {"Cust", Variant("Cust")},
        {"empty", Variant("")},
        {"accent", Variant("\xE9t\xE9")},
        {"Z", Variant("Z")}},
       "empty,Cust,Customer 10,Customer 100,Customer 9,Z,accent"},
      {"texts that begin alike",
       {{"n2", Variant("Order note number 2")},
        {"n10", Variant("Order note number 10")},
        {"accent", Variant("Order note number \xE9")},
        {"n1", Variant("Order note number 1")},
        {"bare", Variant("Order note number ")},
        {"n1b", Variant("Order note number 1 and more")},
        {"n1a", Variant("Order note number 1 and a few more")}},
       "bare,n1,n1a,n1b,n10,n2,accent"},
      {"numbers beside texts", {{"'10'", Variant("10")}, {"9", Variant(9)}, {"2.5", Variant(2.5)}}, "2.5,9,'10'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    auto* tree = new TValueTree(Form);
    tree->SetParent(Form);
    tree->CreateColumn(TdxTreeListColumn::StaticClass(), Form);
    for (const auto& [label, value] : c.Values) {
      TdxTreeListNode* n = tree->Add();
      n->SetStrings(0, label);
      tree->Values[n] = value;
    }
    tree->SortNodes(-1, 0, false);
    EXPECT_EQ(Order(nullptr, tree), c.Up);
    tree->SortNodes(-1, 0, true);
    String down;
    for (Integer i = tree->Count() - 1; i >= 0; i--) down += (down.empty() ? "" : ",") + tree->Items(i)->Strings(0);
    EXPECT_EQ(down, c.Up);
    delete tree;
  }
}

// Equal values follow the tree's tie-break, the nodes' addresses, whichever the
// direction, or without one keep the list's order; Null comes first going up and
// last going down. A long list is read in the order of its nodes' addresses and
// sorted by radix: the same order.
TEST_F(SortingTest, EqualValuesFollowTheTieBreakInBothDirections) {
  const std::vector<Variant> pools[] = {
      {Variant(5), Variant(-1), Variant(7)},
      {Variant("b"), Variant("a"), Variant("A"), Variant("\xE9")},
      {Null(), Variant(3), Variant(-1), Variant(7)},
      {Null(), Variant(2.5), Variant(0.0), Variant(-0.0), Variant(-1e300)},
      {Variant("Customer 10"), Variant("Customer 1"), Variant("Customer 100 and more"), Variant("Customer 100 and mord"),
       Variant("Customer \xE9"), Variant("Customer ")},
      // Alike in the 8 and the 16 bytes past what all share, apart after them.
      {Variant("Customer ABCDEFGH2"), Variant("Customer ABCDEFGH10"), Variant("Customer ABCDEFGH"),
       Variant("Customer ABCDEFGHIJKLMNOP1"), Variant("Customer ABCDEFGHIJKLMNOP0"), Variant("Customer ABCDEFGHIJKLMNOP"),
       Variant("Customer B"), Variant("Customer ABCDEFGHIJKLMNOP0z")},
      {Null(), Variant("Customer ABCDEFGHIJKLMNOP1"), Variant("Customer ABCDEFGHIJKLMNOP0"),
       Variant("Customer ABCDEFGH1"), Variant("Customer ABCDEFGH")},
  };
  for (const auto& pool : pools) {
    for (auto [down, count, untied] : {std::tuple{false, 200, false}, {true, 200, false}, {false, 5000, false},
                                       {true, 5000, false}, {false, 5000, true}, {true, 5000, true}}) {
      SCOPED_TRACE(pool[1].AsString() + (down ? " down " : " up ") + std::to_string(count) + (untied ? " untied" : ""));
      TValueTree* tree = untied ? new TUntiedValueTree(Form) : new TValueTree(Form);
      tree->SetParent(Form);
      tree->CreateColumn(TdxTreeListColumn::StaticClass(), Form);
      std::vector<TdxTreeListNode*> expected;
      tree->BeginUpdate();
      for (size_t i = 0; i < size_t(count); i++) {
        TdxTreeListNode* n = tree->Add();
        tree->Values[n] = pool[(i * 7 + i / 3) % pool.size()];
        expected.push_back(n);
      }
      tree->EndUpdate();
      // Sorted twice, the second time from the order the first left: each node's
      // display index follows it.
      for (bool way : {!down, down}) {
        tree->SortNodes(-1, 0, way);
        std::stable_sort(expected.begin(), expected.end(), [&](TdxTreeListNode* a, TdxTreeListNode* b) {
          const TVariantRelationship r = VarCompareValue(tree->Values[a], tree->Values[b]);
          if (r != vrEqual) return (r == vrLessThan) != way;
          return !untied && ComparePointers(a, b) < 0;
        });
        std::vector<TdxTreeListNode*> got;
        for (Integer i = 0; i < tree->Count(); i++) got.push_back(tree->Items(i));
        EXPECT_EQ(got, expected);
        for (Integer i = 0; i < tree->Count(); i++) ASSERT_EQ(tree->GetVisibleIndex(got[size_t(i)]), i);
      }
      delete tree;
    }
  }
}

// A list long enough to be split by its values' highest bits before the rest are
// sorted orders as a short one: values bunched in a few splits (most of them small,
// a few far) and spread over all, equal values by the tie-break or in the list's order.
TEST_F(SortingTest, LongListsSplitByTheirHighestBitsSortAsShortOnes) {
  constexpr size_t Count = 40000;
  struct Case {
    const char* What;
    Variant (*Value)(std::uint64_t random, size_t i);
  } cases[] = {
      {"integers mostly small, a few far", [](std::uint64_t r, size_t i) {
         return Variant(static_cast<long long>(i % 10 == 0 ? r % (std::uint64_t(1) << 40) : r % 500));
       }},
      {"reals of both signs", [](std::uint64_t r, size_t) {
         return Variant((static_cast<double>(r % 2000000) - 1000000) / 7);
       }},
      {"texts", [](std::uint64_t r, size_t) { return Variant("Customer " + std::to_string(r % 30000)); }},
  };
  for (const Case& c : cases) {
    for (bool untied : {false, true}) {
      SCOPED_TRACE(std::string(c.What) + (untied ? " untied" : ""));
      TValueTree* tree = untied ? new TUntiedValueTree(Form) : new TValueTree(Form);
      tree->SetParent(Form);
      tree->CreateColumn(TdxTreeListColumn::StaticClass(), Form);
      std::vector<std::pair<TdxTreeListNode*, Variant>> expected;
      std::uint64_t x = 88172645463325252ull;
      tree->BeginUpdate();
      for (size_t i = 0; i < Count; i++) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        TdxTreeListNode* n = tree->Add();
        expected.emplace_back(n, tree->Values[n] = c.Value(x, i));
      }
      tree->EndUpdate();
      for (bool down : {false, true}) {
        tree->SortNodes(-1, 0, down);
        std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
          const TVariantRelationship r = VarCompareValue(a.second, b.second);
          if (r != vrEqual) return (r == vrLessThan) != down;
          return !untied && ComparePointers(a.first, b.first) < 0;
        });
        Integer wrong = -1;
        for (Integer i = 0; i < tree->Count() && wrong < 0; i++)
          if (tree->Items(i) != expected[size_t(i)].first) wrong = i;
        EXPECT_EQ(wrong, -1) << (down ? "down" : "up");
      }
      delete tree;
    }
  }
}

namespace {

// A tree whose tie-break is a number given to each node.
class TNumberedTieTree : public TValueTree {
public:
  explicit TNumberedTieTree(TComponent* owner) : TValueTree(owner) {}
  Integer CompareNodesTieBreak(TdxTreeListNode* a, TdxTreeListNode* b) override {
    return Ties.at(a) < Ties.at(b) ? -1 : (Ties.at(a) > Ties.at(b) ? 1 : 0);
  }
  void GetNodeTieKeys(TdxTreeListNode* const* nodes, size_t count, std::uint64_t* keys, Byte* kinds) override {
    for (size_t i = 0; i < count; i++) {
      keys[i] = Ties.at(nodes[i]);
      kinds[i] = tieNumbers;
    }
  }
  std::map<TdxTreeListNode*, std::uint64_t> Ties;
};

}  // namespace

// A long list is read in the order of its nodes' addresses; ties that rise along
// it in runs (rows stored by their key, block by block) are in order once the runs
// are. Runs whose ties overlap, or meet in one tie, are not: either way the order
// is the tie-break's, and equal ties keep the list's order.
TEST_F(SortingTest, TiesRisingInRunsOfTheNodesMemoryOrderTheEqualValues) {
  constexpr size_t Count = 5000, Run = 100;
  // The tie of the node at a place in the order of the nodes' addresses.
  struct Case {
    const char* What;
    std::uint64_t (*TieAt)(size_t place);
  } cases[] = {
      {"one run", [](size_t place) -> std::uint64_t { return 10 + place; }},
      {"runs taken backward", [](size_t place) -> std::uint64_t {
         return (Count / Run - 1 - place / Run) * Run + place % Run;
       }},
      {"runs that meet in a tie", [](size_t place) -> std::uint64_t {
         return (Count / Run - 1 - place / Run) * (Run - 1) + place % Run;
       }},
      {"runs that overlap", [](size_t place) -> std::uint64_t { return (place % Run) * 3 + place / Run % 2; }},
      {"equal ties side by side", [](size_t place) -> std::uint64_t { return place / 2; }},
  };
  const std::vector<Variant> pools[] = {
      {Variant("Customer 2"), Variant("Customer 10"), Variant("Customer 1"), Variant("Customer ")},
      {Variant(7), Variant(-1), Variant(2.5)},
  };
  for (const Case& c : cases) {
    for (const auto& pool : pools) {
      for (bool down : {false, true}) {
        SCOPED_TRACE(std::string(c.What) + " " + pool[0].AsString().c_str() + (down ? " down" : " up"));
        auto* tree = new TNumberedTieTree(Form);
        tree->SetParent(Form);
        tree->CreateColumn(TdxTreeListColumn::StaticClass(), Form);
        std::vector<TdxTreeListNode*> expected;
        tree->BeginUpdate();
        for (size_t i = 0; i < Count; i++) {
          TdxTreeListNode* n = tree->Add();
          tree->Values[n] = pool[(i * 7 + i / 3) % pool.size()];
          expected.push_back(n);
        }
        tree->EndUpdate();
        std::vector<TdxTreeListNode*> byAddress = expected;
        std::sort(byAddress.begin(), byAddress.end(), [](auto* a, auto* b) { return ComparePointers(a, b) < 0; });
        for (size_t place = 0; place < Count; place++) tree->Ties[byAddress[place]] = c.TieAt(place);
        // Sorted twice, the second time from the order the first left, which the
        // nodes' memory does not follow.
        for (bool way : {!down, down}) {
          tree->SortNodes(-1, 0, way);
          std::stable_sort(expected.begin(), expected.end(), [&](TdxTreeListNode* a, TdxTreeListNode* b) {
            const TVariantRelationship r = VarCompareValue(tree->Values[a], tree->Values[b]);
            if (r != vrEqual) return (r == vrLessThan) != way;
            return tree->Ties[a] < tree->Ties[b];
          });
          std::vector<TdxTreeListNode*> got;
          for (Integer i = 0; i < tree->Count(); i++) got.push_back(tree->Items(i));
          EXPECT_EQ(got, expected);
        }
        delete tree;
      }
    }
  }
}
