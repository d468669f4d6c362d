/*
 * Covers what a tree node stores, namely its column texts and image indexes, and what the tree
 * makes of them in headers and copied rows. Texts live in FStrings, one entry per column, which
 * grows on writing and is rearranged when a column moves. The copying tests read these texts back
 * through the tree as tab-separated lines, with TPickingTree supplying a selection.
 */
#include "treelist/tests/TreeListTestKit.h"

#include <gtest/gtest.h>

namespace {

TEST(TextNodes, StringsGrowOnlyWhenWritten) {
  TdxTreeList tree(nullptr);
  auto* n = static_cast<TdxTreeListTextNode*>(tree.Add());
  n->SetStrings(0, "a");
  n->SetStrings(1, "b");
  // Reading past the end answers an empty string and must not lengthen the vector, which still has
  // two entries afterwards.
  EXPECT_EQ(n->Strings(5), "");
  EXPECT_EQ(n->FStrings.size(), 2u);
  // Writing at 5 makes six entries; 2 to 4 are filled with empty strings.
  n->SetStrings(5, "x");
  ASSERT_EQ(n->FStrings.size(), 6u);
  for (int i = 2; i < 5; i++) EXPECT_EQ(n->FStrings[static_cast<size_t>(i)], "") << i;
  EXPECT_EQ(n->Strings(5), "x");
  EXPECT_EQ(n->Values(5).AsString(), "x");
  n->SetValues(1, Variant(42));
  EXPECT_EQ(n->Strings(1), "42");
  // A negative index is answered like a missing text.
  EXPECT_EQ(n->Strings(-1), "");
}

TEST(TextNodes, ColumnMovedMovesTheTextOfEveryNode) {
  struct Case {
    Integer From, To;
    std::vector<String> Before, After;
  };
  const Case cases[] = {
      {0, 2, {"a", "b", "c"}, {"b", "c", "a"}},
      {2, 0, {"a", "b", "c"}, {"c", "a", "b"}},
      {0, 1, {"a", "b", "c"}, {"b", "a", "c"}},
      {0, 3, {"a"}, {"", "", "", "a"}},  // padded until both places exist
  };
  for (const Case& c : cases) {
    TdxTreeList tree(nullptr);
    TdxTreeListNode* root = tree.Add();
    // A grandchild is included so that a walk over the roots or their direct children alone would
    // fail.
    TdxTreeListNode* deep = root->AddChild()->AddChild();
    for (TdxTreeListNode* n : {root, deep}) static_cast<TdxTreeListTextNode*>(n)->FStrings = c.Before;
    // The text is taken out and put in again, not swapped: from 0 to 2, a b c becomes b c a.
    tree.ColumnMoved(c.From, c.To);
    for (TdxTreeListNode* n : {root, deep})
      EXPECT_EQ(static_cast<TdxTreeListTextNode*>(n)->FStrings, c.After) << c.From << "->" << c.To;
  }
}

TEST(TextNodes, ImageIndexesAndTheirEvents) {
  TCountingTreeList tree;
  TdxTreeListNode* n = tree.Add();
  EXPECT_EQ(n->ImageIndex(), 0);
  EXPECT_EQ(n->SelectedIndex(), -1);
  EXPECT_EQ(n->StateIndex(), -1);
  // Changes noted while the node was added would spoil the counts below.
  tree.Changes.clear();
  n->SetImageIndex(0);  // unchanged: no repaint
  EXPECT_TRUE(tree.Changes.empty());
  n->SetImageIndex(3);
  n->SetSelectedIndex(4);
  n->SetStateIndex(5);
  EXPECT_EQ(tree.Changes.size(), 3u);
  EXPECT_EQ(n->ImageIndex(), 3);
  tree.OnGetStateIndex = [](TObject*, TdxTreeListNode*, Integer& index) { index += 10; };
  // The handler receives the stored 5 by reference and adds 10; the other indexes do not pass
  // through it.
  EXPECT_EQ(n->StateIndex(), 15);
  EXPECT_EQ(n->SelectedIndex(), 4);
}

TEST(TextNodes, ColumnTextAndCaptionsThroughTheCoreQueries) {
  TdxTreeList tree(nullptr);
  TdxTreeListColumn* a = tree.CreateColumn(TdxTreeListColumn::StaticClass(), nullptr);
  TdxTreeListColumn* b = tree.CreateColumn(TdxTreeListColumn::StaticClass(), nullptr);
  a->SetCaption("Name");
  b->SetCaption("Size");
  b->SetDisableCaption(true);
  TdxTreeListNode* n = tree.Add();
  n->SetStrings(1, "12");
  TCustomdxTreeList& core = tree;
  EXPECT_EQ(core.GetCellText(n, 1), "12");
  EXPECT_EQ(core.GetHeaderCaption(0), "Name");
  // Disabling the caption empties the header only, while the cell header text still answers
  // "Size".
  EXPECT_EQ(core.GetHeaderCaption(1), "");
  EXPECT_EQ(core.GetCellHeaderText(1), "Size");
  EXPECT_EQ(core.GetColumnCount(), 2);
  EXPECT_EQ(core.GetVisibleBandCount(), 1);
  EXPECT_EQ(core.GetRowColumnCount(0, 0), 2);
}

}  // namespace

namespace {

// A tree that keeps a selection of its own, in the order nodes were selected.
class TPickingTree : public TdxTreeList {
public:
  TPickingTree() : TdxTreeList(nullptr) {}
  Integer GetSelectedCount() override { return static_cast<Integer>(Picked.size()); }
  // The index is not checked, so it must stay below GetSelectedCount.
  TdxTreeListNode* GetSelectedItem(Integer i) override { return Picked[static_cast<size_t>(i)]; }
  std::vector<TdxTreeListNode*> Picked;
};

TEST(TextNodes, RowsCopyAsTabSeparatedLines) {
  TPickingTree tree;
  tree.CreateColumn(TdxTreeListColumn::StaticClass(), nullptr)->SetCaption("Name");
  tree.CreateColumn(TdxTreeListColumn::StaticClass(), nullptr)->SetCaption("Size");
  TSmallTree t(&tree);
  const char* names[] = {"r0", "r1", "a", "b", "c"};
  TdxTreeListNode* nodes[] = {t.R0, t.R1, t.A, t.B, t.C};
  for (int i = 0; i < 5; i++) {
    nodes[i]->SetStrings(0, names[i]);
    // The second column carries the position in this array, not the position in the tree, which
    // makes the order of the copied rows visible.
    nodes[i]->SetStrings(1, std::to_string(i));
  }
  TStringList all;
  tree.CopyAllToStrings(&all);
  // Each cell is followed by a tab, the last one too. The header line carries a carriage return of
  // its own before the list's line break, hence the doubled \r.
  EXPECT_EQ(all.Text(), "Name\tSize\t\r\r\nr0\t0\t\r\na\t2\t\r\nb\t3\t\r\nr1\t1\t\r\n");  // C is under a collapsed node

  TStringList focused;
  t.B->SetFocused(true);
  // Without tloMultiSelect the focused row counts as the selection.
  tree.CopySelectedToStrings(&focused);
  EXPECT_EQ(focused.Text(), "Name\tSize\t\r\r\nb\t3\t\r\n");

  tree.SetOptions(tree.Options() | tloMultiSelect);
  tree.Picked = {t.R1, t.C, t.R0};  // selected out of tree order
  TStringList picked;
  tree.CopySelectedToStrings(&picked);
  // The rows come out in tree order, not in the order of picking, and C is copied although its
  // parent is collapsed.
  EXPECT_EQ(picked.Text(), "Name\tSize\t\r\r\nr0\t0\t\r\nc\t4\t\r\nr1\t1\t\r\n");
}

}  // namespace
