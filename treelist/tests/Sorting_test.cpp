#include <gtest/gtest.h>

#include <random>
#include <set>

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
