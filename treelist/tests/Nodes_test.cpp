/*
 * Checks the tree list's node structure: display order, expanding and collapsing, moving, freeing,
 * focus and the node-index cache. Many tests start from TSmallTree, with roots R0 and R1, where R0
 * is expanded over A and B, and B is collapsed over C. Inside BeginUpdate the display answers have
 * to hold without a finished cache, EndUpdate lays out and builds it, and both ways must agree.
 * The larger tests take their expected order from the structure or from the uncached walk, change
 * the tree step by step, and compare again.
 */
#include "treelist/tests/TreeListTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The display-order answers must not depend on whether the node-index cache
// is built (after a layout pass) or the tree is walked (inside BeginUpdate).
class NodeNavigation : public ::testing::TestWithParam<bool> {};

// Shown are R0, A, B and R1 at 0 to 3. C is hidden under collapsed B, so it has index -1, yet
// GetNext still passes through it and CompareNodePositions still orders it.
TEST_P(NodeNavigation, AnswersTheSameWithAndWithoutTheIndexCache) {
  TCountingTreeList tree;
  TSmallTree t(&tree);
  bool cached = GetParam();
  if (cached) tree.RefreshLayout();
  else tree.BeginUpdate();
  EXPECT_EQ(tree.IsNodeIndexCacheActive(), cached);

  EXPECT_EQ(tree.GetVisibleNodeCount(), 4);
  EXPECT_EQ(tree.GetVisibleIndex(t.R0), 0);
  EXPECT_EQ(tree.GetVisibleIndex(t.B), 2);
  EXPECT_EQ(tree.GetVisibleIndex(t.C), -1);
  EXPECT_EQ(tree.GetVisibleIndex(t.R1), 3);
  EXPECT_EQ(tree.GetNodeAtVisibleIndex(3), t.R1);
  EXPECT_EQ(tree.GetNodeAtVisibleIndex(4), nullptr);
  EXPECT_EQ(tree.GetNodeAtVisibleIndex(-1), nullptr);
  EXPECT_EQ(t.B->GetNext(), t.C);
  EXPECT_EQ(t.C->GetNext(), t.R1);
  EXPECT_EQ(t.R1->GetNext(), nullptr);
  EXPECT_EQ(t.R1->GetPrev(), t.C);
  EXPECT_EQ(t.A->GetPrev(), t.R0);
  EXPECT_EQ(t.R1->GetPriorVisible(), t.B);
  EXPECT_EQ(t.A->GetPriorVisible(), t.R0);
  EXPECT_EQ(t.R0->GetPriorVisible(), nullptr);
  EXPECT_EQ(t.B->GetNextVisible(), t.R1);
  EXPECT_EQ(t.R1->GetNextVisible(), nullptr);
  EXPECT_EQ(tree.LastVisibleNode(), t.R1);
  EXPECT_EQ(CompareNodePositions(t.R0, t.C), -1);
  EXPECT_EQ(CompareNodePositions(t.C, t.A), 1);
  EXPECT_EQ(CompareNodePositions(t.R1, t.R0), 1);
  EXPECT_EQ(CompareNodePositions(t.B, t.B), 0);
  // The walking run still holds the lock here and must release it to balance its BeginUpdate.
  if (!cached) tree.EndUpdate();
}

INSTANTIATE_TEST_SUITE_P(CacheOnAndOff, NodeNavigation, ::testing::Bool());

TEST(Nodes, StructureQueries) {
  TdxTreeList tree(nullptr);
  TSmallTree t(&tree);
  EXPECT_EQ(t.R0->Count(), 2);
  EXPECT_EQ(t.R0->Items(1), t.B);
  // An index outside the list gives null instead of failing; a later test relies on this at the
  // ends of the lists.
  EXPECT_EQ(t.R0->Items(2), nullptr);
  EXPECT_EQ(t.R0->Items(-1), nullptr);
  EXPECT_EQ(t.B->Index(), 1);
  EXPECT_EQ(t.R1->Index(), 1);
  EXPECT_EQ(t.C->Level(), 2);
  EXPECT_TRUE(t.C->HasAsParent(t.R0));
  EXPECT_FALSE(t.C->HasAsParent(t.C));
  EXPECT_TRUE(t.B->IsLast());
  EXPECT_FALSE(t.A->IsLast());
  EXPECT_TRUE(t.B->IsVisible());
  EXPECT_FALSE(t.C->IsVisible());
  EXPECT_EQ(t.A->GetPriorSiblingOrParent(), t.R0);
  EXPECT_EQ(t.B->GetPriorSiblingOrParent(), t.A);
  EXPECT_EQ(t.R0->GetLastChild(), t.B);
  EXPECT_EQ(t.A->IndexOf(t.C), -1);
  EXPECT_TRUE(t.B->HasChildren());
  EXPECT_FALSE(t.A->HasChildren());
}

TEST(Nodes, ExpandInsideUpdateLockRelaysOutOnce) {
  TCountingTreeList tree;
  TSmallTree t(&tree);
  // Building the small tree may already have laid out, so the count starts again here.
  tree.Layouts = 0;
  tree.BeginUpdate();
  // True expands the whole subtree, so B opens too and C appears at index 3, after R0, A and B,
  // making five shown nodes.
  t.R0->Expand(true);
  EXPECT_EQ(tree.Layouts, 0);
  EXPECT_FALSE(tree.IsNodeIndexCacheActive());
  tree.EndUpdate();
  EXPECT_EQ(tree.Layouts, 1);
  EXPECT_TRUE(t.B->Expanded());
  EXPECT_TRUE(tree.IsNodeIndexCacheActive());
  EXPECT_EQ(tree.GetVisibleNodeCount(), 5);
  EXPECT_EQ(tree.GetVisibleIndex(t.C), 3);
  // The slot follows from the node's address, which may differ between runs, so the test asks just
  // whether one was found.
  EXPECT_EQ(tree.FindNodeInCache(t.C) >= 0, true);
}

TEST(Nodes, FindNodeInCacheMissesNodesUnderCollapsedParents) {
  TdxTreeList tree(nullptr);
  TSmallTree t(&tree);
  tree.RefreshLayout();
  EXPECT_EQ(tree.FindNodeInCache(t.C), -1);
  EXPECT_GE(tree.FindNodeInCache(t.B), 0);
}

TEST(Nodes, ExpandAndCollapseFireEventsAndHonourVetoes) {
  TdxTreeList tree(nullptr);
  TSmallTree t(&tree);
  std::vector<std::string> log;
  bool allowExpand = true;
  // The handler reads allowExpand at the time of the event, so setting it later changes the
  // answer. A veto stops after OnExpanding, which is why the log has two expanding entries but one
  // expanded.
  tree.OnExpanding = [&](TObject*, TdxTreeListNode*, bool& allow) {
    log.push_back("expanding");
    allow = allowExpand;
  };
  tree.OnExpanded = [&](TObject*, TdxTreeListNode*) { log.push_back("expanded"); };
  tree.OnCollapsing = [&](TObject*, TdxTreeListNode*, bool&) { log.push_back("collapsing"); };
  tree.OnCollapsed = [&](TObject*, TdxTreeListNode*) { log.push_back("collapsed"); };

  allowExpand = false;
  t.B->SetExpanded(true);
  EXPECT_FALSE(t.B->Expanded());
  allowExpand = true;
  t.B->SetExpanded(true);
  EXPECT_TRUE(t.B->Expanded());
  t.A->SetExpanded(true);  // no children: nothing happens
  t.B->SetExpanded(false);
  EXPECT_EQ(log, (std::vector<std::string>{"expanding", "expanding", "expanded", "collapsing", "collapsed"}));
}

// A tree that refuses to move the focus.
class TStubbornTree : public TdxTreeList {
public:
  TStubbornTree() : TdxTreeList(nullptr) {}
  // Setting the focus through the node is not stopped by this, as the ASSERT on FocusedNode in the
  // test shows; the collapse is, and takes false as a refusal.
  bool FocusNode(TdxTreeListNode* node) override { return false; }
};

TEST(Nodes, CollapseIsRefusedWhenTheFocusCannotLeaveTheSubtree) {
  TStubbornTree tree;
  TSmallTree t(&tree);
  t.B->SetExpanded(true);
  t.C->SetFocused(true);
  ASSERT_EQ(tree.FocusedNode(), t.C);
  Integer collapsed = 0;
  tree.OnCollapsed = [&](TObject*, TdxTreeListNode*) { collapsed++; };
  // Collapsing R0 would hide the focused C two levels down, so the focus has to leave first. As it
  // cannot, R0 stays expanded and OnCollapsed is not fired.
  t.R0->SetExpanded(false);
  EXPECT_TRUE(t.R0->Expanded());
  EXPECT_EQ(collapsed, 0);
}

TEST(Nodes, CollapseMovesFocusAndTopOutOfTheSubtree) {
  TdxTreeList tree(nullptr);
  TSmallTree t(&tree);
  t.B->SetFocused(true);
  tree.ChangeTopVisibleNode(t.A);
  t.R0->SetExpanded(false);
  EXPECT_EQ(tree.FocusedNode(), t.R0);
  EXPECT_EQ(tree.TopNode(), t.R0);
  EXPECT_FALSE(t.R0->Expanded());
}

TEST(Nodes, NodeFlaggedWithChildrenButWithoutAnyExpands) {
  TdxTreeList tree(nullptr);
  TdxTreeListNode* a = tree.Add();
  TdxTreeListNode* b = tree.Add();
  // The flag alone makes a node expandable. Walking back from b then meets an expanded node with
  // an empty child list, and must stop at a itself, inside the update lock as well as outside it.
  a->SetHasChildren(true);
  a->SetExpanded(true);
  EXPECT_TRUE(a->Expanded());
  EXPECT_EQ(b->GetPriorVisible(), a);
  tree.BeginUpdate();
  EXPECT_EQ(b->GetPriorVisible(), a);
  tree.EndUpdate();
}

TEST(Nodes, MoveToAnotherParent) {
  TdxTreeList tree(nullptr);
  TSmallTree t(&tree);
  t.A->MoveTo(t.R1, natAddChild);
  EXPECT_EQ(t.A->Parent(), t.R1);
  EXPECT_TRUE(t.R1->HasChildren());
  EXPECT_TRUE(t.R1->Expanded());
  EXPECT_EQ(tree.FocusedNode(), t.A);
  // R0, B and R1 come before it, as R1 was expanded to show its new child.
  EXPECT_EQ(tree.GetVisibleIndex(t.A), 3);
  EXPECT_EQ(t.R0->Count(), 1);
}

TEST(Nodes, MoveToByEveryMode) {
  struct Case {
    TdxNodeAttachMode Mode;
    const char* RootsAfter;  // root names in order after moving C relative to R1
  };
  const Case cases[] = {
      {natAdd, "R0 R1 C"},
      {natAddFirst, "C R0 R1"},
      {natInsert, "R0 C R1"},
  };
  for (const Case& c : cases) {
    // A fresh tree for each mode, since the move changes the starting order. natAdd and
    // natAddFirst go to the end or start of the target's sibling list, and natInsert puts the node
    // before the target.
    TdxTreeList tree(nullptr);
    TSmallTree t(&tree);
    t.C->MoveTo(t.R1, c.Mode);
    std::string names;
    for (Integer i = 0; i < tree.Count(); i++) {
      TdxTreeListNode* n = tree.Items(i);
      names += std::string(names.empty() ? "" : " ") + (n == t.R0 ? "R0" : n == t.R1 ? "R1" : n == t.C ? "C" : "?");
    }
    EXPECT_EQ(names, c.RootsAfter) << c.Mode;
    EXPECT_EQ(t.C->Parent(), nullptr);
    // B lost its only child: no longer expandable.
    EXPECT_FALSE(t.B->HasChildren());
    EXPECT_FALSE(t.B->Expanded());
  }
  TdxTreeList tree(nullptr);
  TSmallTree t(&tree);
  // R1 goes in before A, which leaves R0 as the one root.
  t.R1->MoveTo(t.R0, natAddChildFirst);
  EXPECT_EQ(t.R0->Items(0), t.R1);
  EXPECT_EQ(tree.Count(), 1);
}

TEST(Nodes, MovesThatWouldBreakTheTreeDoNothing) {
  TdxTreeList tree(nullptr);
  TSmallTree t(&tree);
  // C lies under B, so adding R0 beside C would make R0 its own ancestor and cut the branch off
  // from the roots.
  t.R0->MoveTo(t.C, natAdd);  // into its own subtree
  t.R0->MoveTo(t.R0, natAddChild);
  t.R0->MoveTo(t.R0, natInsert);
  t.R0->MoveTo(t.R0, natAddChildFirst);
  t.R0->MoveTo(nullptr, natAdd);
  EXPECT_EQ(tree.Count(), 2);
  EXPECT_EQ(tree.Items(0), t.R0);
  EXPECT_EQ(t.C->Parent(), t.B);
  EXPECT_EQ(t.R0->Count(), 2);
}

TEST(Nodes, FreeingTheLastChildCollapsesTheParentWithoutEvents) {
  Integer events = 0;
  // Declared before the tree so that it outlives it: freeing the tree also fires OnDeletion for
  // the nodes left, and the handler writes here.
  std::vector<TdxTreeListNode*> deleted;
  TdxTreeList tree(nullptr);
  TSmallTree t(&tree);
  t.B->SetExpanded(true);
  tree.OnCollapsing = [&](TObject*, TdxTreeListNode*, bool&) { events++; };
  tree.OnCollapsed = [&](TObject*, TdxTreeListNode*) { events++; };
  tree.OnDeletion = [&](TObject*, TdxTreeListNode* n) { deleted.push_back(n); };
  t.C->Free();
  EXPECT_EQ(t.B->Count(), 0);
  EXPECT_FALSE(t.B->HasChildren());
  EXPECT_FALSE(t.B->Expanded());
  EXPECT_EQ(events, 0);
  // The pointer is compared by value and not followed, as C is already freed.
  EXPECT_EQ(deleted, std::vector<TdxTreeListNode*>{t.C});
  EXPECT_EQ(tree.GetVisibleNodeCount(), 4);
}

TEST(Nodes, FreeingASubtreeMovesFocusAndTopToANeighbour) {
  std::vector<TdxTreeListNode*> deleted;
  TdxTreeList tree(nullptr);
  TSmallTree t(&tree);
  t.B->SetExpanded(true);
  t.C->SetFocused(true);
  tree.ChangeTopVisibleNode(t.B);
  tree.OnDeletion = [&](TObject*, TdxTreeListNode* n) { deleted.push_back(n); };
  delete t.R0;
  // Children go before their parent, so A comes first, then C, then B, and R0 last.
  EXPECT_EQ(deleted, (std::vector<TdxTreeListNode*>{t.A, t.C, t.B, t.R0}));
  EXPECT_EQ(tree.Count(), 1);
  EXPECT_EQ(tree.FocusedNode(), t.R1);
  EXPECT_EQ(tree.TopNode(), t.R1);
  EXPECT_EQ(tree.GetVisibleNodeCount(), 1);
  EXPECT_EQ(tree.GetVisibleIndex(t.R1), 0);
  delete t.R1;
  EXPECT_EQ(tree.FocusedNode(), nullptr);
  EXPECT_EQ(tree.TopNode(), nullptr);
}

TEST(Nodes, ANodeNeedsAnOwner) {
  try {
    // The constructor throws, so new gives the memory back and nothing is left to free.
    new TdxTreeListTextNode(nullptr);
    FAIL() << "no exception";
  } catch (const EInvaliddxTreeListOperation& e) {
    EXPECT_EQ(e.Message(), "Invalid Owner TdxTreeListNode");
  }
}

TEST(Nodes, ClearNodesResetsReferencesEvenOnAnEmptyTree) {
  Integer tops = 0;
  std::vector<TdxTreeListNode*> deleted;
  TdxTreeList tree(nullptr);
  tree.OnChangeTopVisibleNode = [&](TObject*, TdxTreeListNode* n) {
    EXPECT_EQ(n, nullptr);
    tops++;
  };
  tree.ClearNodes();
  // The empty tree has no top node to lose, yet the change to null is still announced once.
  EXPECT_EQ(tops, 1);
  // Taken off before the tree is filled, because it accepts null alone and a filled tree can have
  // a top node.
  tree.OnChangeTopVisibleNode = nullptr;
  TSmallTree t(&tree);
  tree.OnDeletion = [&](TObject*, TdxTreeListNode* n) { deleted.push_back(n); };
  tree.ClearNodes();
  EXPECT_EQ(deleted.size(), 5u);
  EXPECT_EQ(tree.Count(), 0);
  EXPECT_EQ(tree.FocusedNode(), nullptr);
  EXPECT_EQ(tree.TopNode(), nullptr);
  EXPECT_EQ(tree.GetVisibleNodeCount(), 0);
}

TEST(Nodes, InsertAndFocusByRow) {
  TdxTreeList tree(nullptr);
  std::vector<TdxTreeListNode*> nodes;
  for (int i = 0; i < 10; i++) nodes.push_back(tree.Add());
  TdxTreeListNode* first = tree.Insert(nodes[0]);
  EXPECT_EQ(tree.Items(0), first);
  EXPECT_EQ(tree.IndexOfRoot(nodes[0]), 1);
  EXPECT_EQ(tree.FocusedNode(), nodes[0]);  // the first node added took the focus
  std::vector<std::pair<TdxTreeListNode*, TdxTreeListNode*>> changes;
  tree.OnChangeNode = [&](TObject*, TdxTreeListNode* o, TdxTreeListNode* n) { changes.push_back({o, n}); };
  // Out-of-range rows are clamped: with eleven rows 1000 becomes 10, the last, and -4 becomes 0.
  // Two changes follow, from nodes[0] to nodes[9] and from there to first.
  tree.SetFocusedRowIndex(1000);
  EXPECT_EQ(tree.FocusedNode(), nodes[9]);
  EXPECT_EQ(tree.FocusedVisibleIndex(), 10);
  tree.SetFocusedRowIndex(-4);
  EXPECT_EQ(tree.FocusedNode(), first);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].first, nodes[0]);
  EXPECT_EQ(changes[1].second, first);
}

TEST(Nodes, AddChildrenToListAndMoveChildrenToRoot) {
  TdxTreeList tree(nullptr);
  TSmallTree t(&tree);
  TList list;
  list.Add(t.R1);
  // The list is added to, not cleared, and takes direct children alone: it ends as R1, A and B,
  // without C.
  t.R0->AddChildrenToList(&list);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list[1], t.A);
  EXPECT_EQ(list[2], t.B);
  // The children go behind the present roots in their old order, giving R0, R1, A, B.
  t.R0->MoveChildrenToRoot();
  EXPECT_EQ(tree.Count(), 4);
  EXPECT_EQ(tree.Items(3), t.B);
  EXPECT_EQ(t.B->Parent(), nullptr);
  EXPECT_FALSE(t.R0->HasChildren());
  EXPECT_FALSE(t.R0->Expanded());
  EXPECT_EQ(tree.FocusedNode(), t.R0);
}

// Nodes are ordered by address in the index cache. The comparison must be
// three-way over the full width: a difference cut to 32 bits orders these
// pairs the wrong way round on a 64-bit build.
TEST(Nodes, AddressOrderUsesTheFullPointerWidth) {
  struct Case {
    NativeUInt A, B;
    Integer Expected;
  };
  // In the first pair the difference is 0xFFFFFFFF, which as a signed 32-bit number is -1 and
  // would say less instead of greater. In the third it is 0x80000000, negative again when cut.
  const Case cases[] = {
      {0x100000000ull, 0x1ull, 1},
      {0x1ull, 0x100000000ull, -1},
      {0x180000000ull, 0x100000000ull, 1},
      {0x7fff00000000ull, 0x7fff80000001ull, -1},
      {0x1234ull, 0x1234ull, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ComparePointers(reinterpret_cast<void*>(c.A), reinterpret_cast<void*>(c.B)), c.Expected)
        << std::hex << c.A << " " << c.B;
}

// Long lists of roots that show no children are indexed in the order of the
// nodes' addresses; a root far down that shows its children is not overlooked.
TEST(Nodes, IndexCacheAgreesWithTheTreeWalkOnALargeTree) {
  struct Case {
    const char* What;
    int Roots;
    // Roots with children: every Every-th, the expanded ones every Expanded-th of those (0: none).
    int Every, Expanded;
  } cases[] = {
      {"roots with children, some expanded", 30, 1, 3},
      {"a long list of roots", 5000, 0, 0},
      {"a long list with collapsed children", 5000, 7, 0},
      {"a long list with one root expanded far down", 5000, 4500, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TdxTreeList tree(nullptr);
    // The lock keeps the cache from being built until the walk's answers are taken.
    tree.BeginUpdate();
    // Roots in an order their addresses do not follow: each made before a root anywhere.
    std::uint32_t x = 2463534242u;
    // A fixed-seed xorshift, so each run builds the same order. The remainder runs from 0 to r,
    // which reaches one past the last root, where Items gives null; the first Insert has no root
    // to stand before either.
    for (int r = 0; r < c.Roots; r++) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      tree.Insert(tree.Items(static_cast<Integer>(x % std::uint32_t(r + 1))));
    }
    // Root 0 never gets children. With Every 1 and Expanded 3, roots 3, 6 and so on up to 27 are
    // opened; with 4500 and 1, root 4500 alone has children and is opened.
    for (int r = 1; c.Every && r < c.Roots; r++) {
      if (r % c.Every) continue;
      TdxTreeListNode* root = tree.Items(r);
      for (int k = 0; k < 7; k++) {
        TdxTreeListNode* child = root->AddChild();
        // Children 1, 3 and 5 get one child, so a fully expanded root shows ten nodes below it.
        if (k % 2) child->AddChild();
      }
      if (c.Expanded && (r / c.Every) % c.Expanded == 0) root->Expand(true);
    }
    // The display order as the tree walks it without its cache: one walk in display
    // order, and the walk's own answer for nodes spread over the tree.
    ASSERT_FALSE(tree.IsNodeIndexCacheActive());
    std::unordered_map<const TdxTreeListNode*, Integer> shownAt;
    for (TdxTreeListNode* n = tree.GetFirstNode(); n; n = n->GetNextVisible()) {
      // The size is taken before shownAt[n] adds an entry, so the first node gets 0.
      const Integer at = static_cast<Integer>(shownAt.size());
      shownAt[n] = at;
    }
    ASSERT_EQ(tree.GetVisibleNodeCount(), static_cast<Integer>(shownAt.size()));
    std::vector<Integer> walked;
    std::vector<TdxTreeListNode*> all;
    for (TdxTreeListNode* n = tree.GetFirstNode(); n; n = n->GetNext()) {
      all.push_back(n);
      const auto at = shownAt.find(n);
      // Hidden nodes are kept as -1, so the comparison with the cache covers them too.
      walked.push_back(at == shownAt.end() ? -1 : at->second);
      ASSERT_EQ(tree.GetVisibleIndex(n), walked.back()) << all.size();
    }
    tree.EndUpdate();
    ASSERT_TRUE(tree.IsNodeIndexCacheActive());
    for (size_t i = 0; i < all.size(); i++) {
      ASSERT_EQ(tree.GetVisibleIndex(all[i]), walked[i]) << i;
      if (walked[i] >= 0) {
        ASSERT_EQ(tree.GetNodeAtVisibleIndex(walked[i]), all[i]);
      }
    }
  }
}

// A long list of roots indexed again after changes made under the lock: each
// node's display index is its place, also when nothing changed, when a node was
// freed and another made (perhaps where it lay), when a root shows children.
TEST(Nodes, ALongListOfRootsKeepsItsIndexThroughChanges) {
  TdxTreeList tree(nullptr);
  tree.BeginUpdate();
  for (int r = 0; r < 5000; r++) tree.Add();
  tree.EndUpdate();
  // Kept by pointer, since the steps shift its place: the root moved before Items(3) pushes it
  // from 10 to 11. None of the steps frees it; the last one frees the root at 7.
  TdxTreeListNode* parent = tree.Items(10);
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"nothing", [] {}},
      {"a root freed and one made in its place", [&] { tree.Items(100)->Free(), tree.Insert(tree.Items(100)); }},
      {"roots moved", [&] { tree.Items(4000)->MoveTo(tree.Items(3), natInsert); }},
      {"a root given children, shown", [&] { parent->AddChild(), parent->AddChild(), parent->Expand(false); }},
      {"the children hidden", [&] { parent->Collapse(false); }},
      {"the children shown again", [&] { parent->Expand(false); }},
      {"the children freed", [&] { parent->DeleteChildren(); }},
      {"nothing again", [] {}},
      {"a root freed", [&] { tree.Items(7)->Free(); }},
  };
  for (const auto& [what, step] : steps) {
    SCOPED_TRACE(what);
    // A lock of its own for each step makes EndUpdate index the list again, and the steps build on
    // one another.
    tree.BeginUpdate();
    step();
    tree.EndUpdate();
    ASSERT_TRUE(tree.IsNodeIndexCacheActive());
    // The display order by the structure alone (no child here has children).
    std::vector<TdxTreeListNode*> shown;
    for (Integer r = 0; r < tree.Count(); r++) {
      shown.push_back(tree.Items(r));
      for (Integer c = 0; tree.Items(r)->Expanded() && c < tree.Items(r)->Count(); c++)
        shown.push_back(tree.Items(r)->Items(c));
    }
    ASSERT_EQ(tree.GetVisibleNodeCount(), static_cast<Integer>(shown.size()));
    for (size_t i = 0; i < shown.size(); i++) {
      ASSERT_EQ(tree.GetVisibleIndex(shown[i]), static_cast<Integer>(i));
      ASSERT_EQ(tree.GetNodeAtVisibleIndex(static_cast<Integer>(i)), shown[i]);
    }
  }
}

// A node keeps its place among its siblings instead of searching for it; whatever
// changed the lists, every answer is the node's place, and a node taken out of
// its list has none.
TEST(Nodes, IndexAndSiblingsHoldThroughEveryChangeOfTheLists) {
  std::vector<Integer> deletedAt;
  TdxTreeList tree(nullptr);
  tree.CreateColumn(TdxTreeListColumn::StaticClass(), nullptr);
  // Asked during the deletion, when the node must already be out of its list, so -1 is expected
  // below.
  tree.OnDeletion = [&](TObject*, TdxTreeListNode* node) { deletedAt.push_back(node->Index()); };
  tree.BeginUpdate();
  // Letters start again after 26 roots, so A26 sorts ahead of F5 and the sort step really changes
  // the order.
  for (int r = 0; r < 40; r++) tree.Add()->SetStrings(0, String(1, char('A' + r % 26)) + IntToStr(r));
  // This root must outlive the steps. It starts at 5, the 21 roots made in front put it at 26, and
  // the 26 freed from the front stop just before it; freeing one more would leave the pointer
  // dangling.
  TdxTreeListNode* parent = tree.Items(5);
  for (int c = 0; c < 30; c++) parent->AddChild();
  tree.EndUpdate();
  auto madeFirst = [&](int n) {
    for (int i = 0; i < n; i++) tree.Insert(tree.Items(0));
  };
  auto freedFirst = [&](int n) {
    for (int i = 0; i < n; i++) tree.Items(0)->Free();
  };
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"nothing", [] {}},
      {"a root made first", [&] { madeFirst(1); }},
      {"20 roots made first", [&] { madeFirst(20); }},
      {"the first root freed", [&] { freedFirst(1); }},
      {"25 first roots freed", [&] { freedFirst(25); }},
      {"the last root moved first", [&] { tree.Items(tree.Count() - 1)->MoveTo(tree.Items(0), natInsert); }},
      {"the first root moved last", [&] { tree.Items(0)->MoveTo(tree.Items(1), natAdd); }},
      {"the roots sorted", [&] { tree.SortNodes(0, 0, true); }},
      {"a child made before the first", [&] { parent->InsertChild(parent->Items(0)); }},
      {"the first children freed", [&] {
         for (int c = 0; c < 18; c++) parent->Items(0)->Free();
       }},
      {"a child moved to the roots", [&] { parent->Items(3)->MoveTo(tree.Items(2), natInsert); }},
      {"roots attached to a node", [&] {
         for (int c = 0; c < 20; c++) tree.Items(0)->AttachRootNodeTo(parent, 0);
       }},
      {"its children moved to the roots", [&] { parent->MoveChildrenToRoot(); }},
      {"a root given children first", [&] {
         for (int c = 0; c < 20; c++) tree.Items(tree.Count() - 1)->MoveTo(parent, natAddChildFirst);
       }},
  };
  for (const auto& [what, step] : steps) {
    SCOPED_TRACE(what);
    deletedAt.clear();
    step();
    for (Integer at : deletedAt) EXPECT_EQ(at, -1);
    // Asked from the last node back, so that the first answer is the one furthest off.
    for (Integer r = tree.Count() - 1; r >= 0; r--) {
      TdxTreeListNode* root = tree.Items(r);
      ASSERT_EQ(root->Index(), r);
      ASSERT_EQ(tree.IndexOfRoot(root), r);
      // Items gives null one before the first root and one past the last, which is also what a
      // missing sibling gives.
      ASSERT_EQ(root->GetPrevSibling(), tree.Items(r - 1));
      ASSERT_EQ(root->GetNextSibling(), tree.Items(r + 1));
      for (Integer c = root->Count() - 1; c >= 0; c--) {
        TdxTreeListNode* child = root->Items(c);
        ASSERT_EQ(child->Index(), c);
        ASSERT_EQ(root->IndexOf(child), c);
        ASSERT_EQ(child->GetNextSibling(), root->Items(c + 1));
        ASSERT_EQ(tree.IndexOfRoot(child), -1);
        // For the first root Items(r - 1) is null, so there is no node to ask.
        if (r > 0) {
          ASSERT_EQ(tree.Items(r - 1)->IndexOf(child), -1);
        }
      }
    }
  }
}

// A child moved onto itself by natAdd or natAddFirst stays among its siblings
// (last or first), also when it is the only one.
TEST(Nodes, AChildMovedOntoItselfStaysWithItsParent) {
  TdxTreeList tree(nullptr);
  TSmallTree t(&tree);
  t.A->MoveTo(t.A, natAdd);
  EXPECT_EQ(t.A->Parent(), t.R0);
  EXPECT_EQ(t.R0->Items(1), t.A);
  EXPECT_EQ(tree.Count(), 2);
  t.A->MoveTo(t.A, natAddFirst);
  EXPECT_EQ(t.R0->Items(0), t.A);
  // C is the only child of B, so B must not end up treated as childless, as it is when C leaves
  // for another parent.
  t.C->MoveTo(t.C, natAdd);
  EXPECT_EQ(t.C->Parent(), t.B);
  EXPECT_EQ(t.B->Count(), 1);
  EXPECT_TRUE(t.B->HasChildren());
  EXPECT_EQ(tree.Count(), 2);
}

// Nodes are never read: the order comes from their addresses alone.
TEST(Nodes, NodesInAddressOrderGoForwardThroughMemory) {
  struct Case {
    const char* What;
    std::vector<NativeUInt> Addresses;
    std::vector<std::uint32_t> Order;
  } cases[] = {
      {"none", {}, {}},
      {"close together", {0x1040, 0x1000, 0x1080, 0x1010}, {1, 3, 0, 2}},
      {"all over the address space, the close ones in the order they came",
       {0x7fff00000020ull, 0x100000000ull, 0x7fff00000010ull, 0x200000000ull, 0x100000010ull},
       {1, 4, 3, 0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<TdxTreeListNode*> nodes;
    for (NativeUInt a : c.Addresses) nodes.push_back(reinterpret_cast<TdxTreeListNode*>(a));
    // Starts with a stale entry, so the function must replace the contents, also when there are no
    // nodes.
    TdxPlaceList order = {99};
    // In the third case the two highest addresses are 16 bytes apart and stay in order of arrival,
    // 0 before 2, though 2 lies lower: over so wide a range the order is by neighbourhood, not
    // exact.
    NodesInAddressOrder(nodes.data(), nodes.size(), order);
    EXPECT_EQ(std::vector<std::uint32_t>(order.begin(), order.end()), c.Order);
  }
  // Many at random: every place once, addresses never going back by more than the spread allows.
  std::vector<TdxTreeListNode*> nodes;
  std::uint64_t x = 88172645463325252ull;
  for (int i = 0; i < 20000; i++) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    // Spreads the addresses over 1 GiB in steps of 16 bytes; they are made up and must not be
    // followed.
    nodes.push_back(reinterpret_cast<TdxTreeListNode*>(0x10000000ull + (x % (std::uint64_t(1) << 30)) / 16 * 16));
  }
  TdxPlaceList order;
  NodesInAddressOrder(nodes.data(), nodes.size(), order);
  std::vector<std::uint32_t> sorted(order.begin(), order.end());
  std::sort(sorted.begin(), sorted.end());
  // Sorted places equal to 0, 1, 2 and so on prove that none is missing or doubled.
  for (size_t i = 0; i < sorted.size(); i++) ASSERT_EQ(sorted[i], i);
  // A step back of up to 256 bytes is allowed, since close nodes need not be in exact order.
  for (size_t i = 1; i < order.size(); i++)
    ASSERT_LE(reinterpret_cast<NativeUInt>(nodes[order[i - 1]]), reinterpret_cast<NativeUInt>(nodes[order[i]]) + 256);
}

// Under the update lock a move indexes the tree; the nodes added, expanded, moved
// and freed after it are walked where they are at every moment, in tree order and
// in display order, and the display index agrees with the display walk.
TEST(Nodes, WalksUnderTheUpdateLockFollowEveryChange) {
  TdxTreeList tree(nullptr);
  TSmallTree t(&tree);  // R0 (expanded: A, B (collapsed: C)), R1
  std::unordered_map<const TdxTreeListNode*, std::string> names{
      {t.R0, "R0"}, {t.R1, "R1"}, {t.A, "A"}, {t.B, "B"}, {t.C, "C"}};
  TdxTreeListNode *D = nullptr, *E = nullptr, *F = nullptr, *G = nullptr;
  // Assigning overwrites an old entry, which matters when a new node gets the address of a freed
  // one.
  auto named = [&](TdxTreeListNode* node, const char* name) { names[node] = name; };
  // The step is a pointer to a member function, so the tree-order and display-order walks share
  // one loop.
  auto walk = [&](TdxTreeListNode* (TdxTreeListNode::*step)() const) {
    std::string order;
    for (TdxTreeListNode* n = tree.GetFirstNode(); n; n = (n->*step)()) order += (order.empty() ? "" : " ") + names[n];
    return order;
  };
  auto expectWalks = [&](const char* all, const char* shown) {
    EXPECT_EQ(walk(&TdxTreeListNode::GetNext), all);
    EXPECT_EQ(walk(&TdxTreeListNode::GetNextVisible), shown);
    Integer index = 0;
    TdxTreeListNode* prior = nullptr;
    // prior takes n before n moves on, so it is the node shown just before.
    for (TdxTreeListNode* n = tree.GetFirstNode(); n; prior = n, n = n->GetNextVisible(), index++) {
      EXPECT_EQ(n->GetVisibleIndex(), index) << names[n];
      EXPECT_EQ(tree.GetNodeAtVisibleIndex(index), n) << index;
      EXPECT_EQ(n->GetPriorVisible(), prior) << names[n];
    }
    EXPECT_EQ(tree.GetVisibleNodeCount(), index);
  };
  struct Step {
    const char* What;
    std::function<void()> Change;
    const char* All;    // every node in tree order, counted by hand
    const char* Shown;  // the nodes shown, in display order
  };
  // Each step starts from the tree the last one left. Moving B under R1 expands R1 but leaves B
  // collapsed, so C is in the tree order and not among the shown.
  const Step steps[] = {
      {"A moved after B", [&] { t.A->MoveTo(t.B, natAdd); }, "R0 B C A R1", "R0 B A R1"},
      {"a root before R1", [&] { named(D = tree.Insert(t.R1), "D"); }, "R0 B C A D R1", "R0 B A D R1"},
      {"a child of collapsed A", [&] { named(E = t.A->AddChild(), "E"); }, "R0 B C A E D R1", "R0 B A D R1"},
      {"A expanded", [&] { t.A->SetExpanded(true); }, "R0 B C A E D R1", "R0 B A E D R1"},
      {"B moved under R1", [&] { t.B->MoveTo(t.R1, natAddChild); }, "R0 A E D R1 B C", "R0 A E D R1 B"},
      {"a root first", [&] { named(F = tree.Insert(t.R0), "F"); }, "F R0 A E D R1 B C", "F R0 A E D R1 B"},
      {"E freed", [&] { delete E; }, "F R0 A D R1 B C", "F R0 A D R1 B"},
      {"C moved first", [&] { t.C->MoveTo(F, natAddFirst); }, "C F R0 A D R1 B", "C F R0 A D R1 B"},
      {"a child of C, shown", [&] {
         named(G = t.C->AddChild(), "G");
         t.C->SetExpanded(true);
       }, "C G F R0 A D R1 B", "C G F R0 A D R1 B"},
      {"D freed", [&] { delete D; }, "C G F R0 A R1 B", "C G F R0 A R1 B"},
  };
  tree.BeginUpdate();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.What);
    step.Change();
    expectWalks(step.All, step.Shown);
  }
  tree.EndUpdate();
  EXPECT_TRUE(tree.IsNodeIndexCacheActive());
  // The same answers are asked once more with the cache built.
  expectWalks("C G F R0 A R1 B", "C G F R0 A R1 B");
}

TEST(Nodes, NodeAddedOutsideTheLockRelaysOutItsParent) {
  TCountingTreeList tree;
  TSmallTree t(&tree);
  // Drops what was recorded while building, so finding R0 below must come from the new child.
  tree.Changes.clear();
  TdxTreeListNode* d = t.R0->AddChild();
  EXPECT_TRUE(tree.IsNodeIndexCacheActive());
  EXPECT_EQ(tree.GetVisibleIndex(d), 3);
  EXPECT_NE(std::find(tree.Changes.begin(), tree.Changes.end(), t.R0), tree.Changes.end());
}

}  // namespace

namespace {

TEST(Nodes, DeletionHandlersReadValuesWhileTheTreeIsFreed) {
  std::vector<String> seen;
  auto* tree = new TdxTreeList(nullptr);
  tree->CreateColumn(TdxTreeListColumn::StaticClass(), nullptr);
  tree->Add()->SetStrings(0, "one");
  tree->Items(0)->AddChild()->SetStrings(0, "two");
  // Fired while the tree is being destroyed, so the columns and values must last until the nodes
  // are gone. The child goes before its parent, hence two before one.
  tree->OnDeletion = [&](TObject* sender, TdxTreeListNode* node) {
    auto* t = static_cast<TCustomdxTreeList*>(sender);
    seen.push_back(t->GetNodeString(node, 0));
  };
  delete tree;
  EXPECT_EQ(seen, (std::vector<String>{"two", "one"}));
}

}  // namespace
