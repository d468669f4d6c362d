/*
 * Checks the option bits and numeric properties of a tree list, the answers of its core class, its
 * selection notice and its links to image lists. The trees are driven straight through their
 * setters and getters, with no window shown. Many options act on each other or on a property, so
 * the order of the calls within a test matters: each step starts from the bits the one before it
 * left.
 */
#include "treelist/tests/TreeListTestKit.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(TreeOptions, DefaultsAndTheTwoExclusiveSelectionBits) {
  TdxTreeList tree(nullptr);
  EXPECT_EQ(tree.Options(), 0x0037);
  EXPECT_EQ(tree.OptionsEx(), 0x0000303Eu);
  // Writing 0x303F adds bit 0x01 to the default 0x303E. That takes bit 0x20 out of the other set,
  // 0x0037 to 0x0017; writing 0x0037 back clears 0x01 again. The later write wins.
  tree.SetOptionsEx(0x303F);  // tlxInvertSelect clears tloRowSelect
  EXPECT_EQ(tree.Options(), 0x0017);
  EXPECT_EQ(tree.OptionsEx(), 0x303Fu);
  tree.SetOptions(0x0037);  // tloRowSelect clears tlxInvertSelect
  EXPECT_EQ(tree.OptionsEx(), 0x303Eu);
  EXPECT_EQ(tree.Options(), 0x0037);
}

TEST(TreeOptions, QueriesThatCombineBitsWithProperties) {
  TdxTreeList tree(nullptr);
  tree.SetOptions(tree.Options() | tloPreview);
  EXPECT_TRUE(tree.IsShowPreview());
  // The preview option stays on, but zero lines leave nothing to show, so the query turns false. A
  // row line count of zero does the same to automatic row height below.
  tree.SetPreviewLines(0);
  EXPECT_FALSE(tree.IsShowPreview());

  tree.SetOptionsEx(tree.OptionsEx() | tlxRowAutoHeight);
  EXPECT_TRUE(tree.IsRowAutoHeight());
  tree.SetMaxRowLineCount(0);
  EXPECT_FALSE(tree.IsRowAutoHeight());

  tree.SetOptionsEx(tree.OptionsEx() | tlxEnterThrough);
  // The option alone is not enough; the query needs tlxEnterShowEditor as well.
  EXPECT_FALSE(tree.IsEnterThrough());
  tree.SetOptionsEx(tree.OptionsEx() | tlxEnterShowEditor);
  EXPECT_TRUE(tree.IsEnterThrough());

  tree.SetOptionsEx(tree.OptionsEx() | tlxMouseScroll);
  // With editing on and row selection off, mouse scrolling is refused although its bit is set.
  // Turning row selection back on is enough to allow it.
  tree.SetOptions(static_cast<Word>((tree.Options() & ~tloRowSelect) | tloEditing));
  EXPECT_FALSE(tree.IsMouseScroll());
  tree.SetOptions(tree.Options() | tloRowSelect);
  EXPECT_TRUE(tree.IsMouseScroll());
}

TEST(TreeOptions, SwitchingOnAutoSortOrOffMultiSortClearsTheSorting) {
  TdxTreeList tree(nullptr);
  auto* col = tree.CreateColumn(TdxTreeListColumn::StaticClass(), nullptr);
  col->SetSorted(csUp);
  ASSERT_EQ(tree.SortedColumnCount(), 1);
  // Setting the option drops the sorting that was there, so the column has to be sorted again for
  // the second half.
  tree.SetOptions(tree.Options() | tloAutoSort);
  EXPECT_EQ(tree.SortedColumnCount(), 0);
  col->SetSorted(csDown);
  // Turning multiple sorting on keeps the sorted column; only turning it off clears the sorting.
  tree.SetOptionsEx(tree.OptionsEx() | tlxMultiSort);
  EXPECT_EQ(tree.SortedColumnCount(), 1);
  tree.SetOptionsEx(tree.OptionsEx() & ~tlxMultiSort);
  EXPECT_EQ(tree.SortedColumnCount(), 0);
}

// Below their minimum and, for the sizes and counts the layout adds and multiplies, past their maximum; a
// form description may hold any number.
TEST(TreeOptions, NumericPropertiesAreHeldWithinTheirRange) {
  // The least value is built by subtraction because 2147483648 does not fit an Integer and so
  // cannot simply be negated.
  constexpr Integer Huge = 2147483647, Least = -2147483647 - 1;
  // One row per property: its default, a value below the range, what that value reads back as, and
  // what the largest Integer reads back as. The std::function members take the tree first, so
  // plain member function pointers fit them.
  struct Case {
    const char* Name;
    std::function<void(TdxTreeList&, Integer)> Set;
    std::function<Integer(TdxTreeList&)> Get;
    Integer Default, Written, Read, Max;
  };
  const Case cases[] = {
      {"CustomizingRowCount", &TdxTreeList::SetCustomizingRowCount, &TdxTreeList::CustomizingRowCount, 11, 1, 2,
       dxMaxRowCount},
      {"FixedBandLineWidth", &TdxTreeList::SetFixedBandLineWidth, &TdxTreeList::FixedBandLineWidth, 2, 0, 1,
       dxMaxItemWidth},
      {"IndentDesc", &TdxTreeList::SetIndentDesc, &TdxTreeList::IndentDesc, 20, -5, 0, dxMaxItemWidth},
      {"PreviewLines", &TdxTreeList::SetPreviewLines, &TdxTreeList::PreviewLines, 2, -3, -1, dxMaxRowCount},
      {"MaxRowLineCount", &TdxTreeList::SetMaxRowLineCount, &TdxTreeList::MaxRowLineCount, -1, -9, -1, Huge},
      {"RowSeparatorLineWidth", &TdxTreeList::SetRowSeparatorLineWidth, &TdxTreeList::RowSeparatorLineWidth, 1, -2,
       1, dxMaxItemWidth},
      {"BandMaxRowCount", &TdxTreeList::SetBandMaxRowCount, &TdxTreeList::BandMaxRowCount, 5, 0, 1, dxMaxRowCount},
      {"HeaderMinRowCount", &TdxTreeList::SetHeaderMinRowCount, &TdxTreeList::HeaderMinRowCount, 1, -4, 1,
       dxMaxRowCount},
      {"HeaderPanelMaxRowCount", &TdxTreeList::SetHeaderPanelMaxRowCount, &TdxTreeList::HeaderPanelMaxRowCount, 5,
       Least, 1, dxMaxRowCount},
  };
  for (const Case& c : cases) {
    // A new tree for each row keeps one property's values from affecting the next one's default.
    TdxTreeList tree(nullptr);
    EXPECT_EQ(c.Get(tree), c.Default) << c.Name;
    // PreviewLines, for example, turns -3 into -1, its least value, and then cuts the largest
    // Integer to dxMaxRowCount. MaxRowLineCount is the one row that keeps the largest Integer.
    c.Set(tree, c.Written);
    EXPECT_EQ(c.Get(tree), c.Read) << c.Name;
    c.Set(tree, Huge);
    EXPECT_EQ(c.Get(tree), c.Max) << c.Name;
  }
  // A row height below the fonts' least is raised to it; none is higher than the most a row is kept at.
  TdxTreeList tree(nullptr);
  tree.SetDefaultRowHeight(Least);
  EXPECT_EQ(tree.DefaultRowHeight(), tree.MinRowHeight());
  tree.SetDefaultRowHeight(Huge);
  EXPECT_EQ(tree.DefaultRowHeight(), dxMaxRowHeight);
  auto* column = tree.CreateColumn(TdxTreeListColumn::StaticClass(), nullptr);
  column->SetHeaderMaxLineCount(Huge);
  EXPECT_EQ(column->HeaderMaxLineCount(), dxMaxRowCount);
}

TEST(TreeOptions, CoreAnswersWithoutColumns) {
  TdxTreeList control(nullptr);
  TCustomdxTreeList& tree = control;
  // The core's own answers, as a tree without overrides sees them.
  EXPECT_EQ(tree.TCustomdxTreeList::GetBandCount(), 0);
  // Naming the class in the call bypasses virtual dispatch, so the core's version answers even
  // though the object is a full tree list.
  EXPECT_EQ(tree.TCustomdxTreeList::GetColumnCount(), 0);
  EXPECT_EQ(tree.TCustomdxTreeList::GetSortedColumnCount(), 0);
  EXPECT_EQ(tree.GetGrIndicatorWidth(), 12);
  EXPECT_EQ(tree.GetRowSeparatorLineWidth(), 1);
  EXPECT_EQ(tree.TCustomdxTreeList::GetHeaderPanelMaxRowCount(), 4);
  EXPECT_EQ(tree.FocusedColumn(), 0);  // none focused reads 0
  EXPECT_TRUE(tree.CanEditModify() == false);  // the column control: no focused column
  EXPECT_EQ(tree.GetEditBorderStyle(), dxebsSingle);
  // Showing the grid takes the editor's own border away.
  tree.SetShowGrid(true);
  EXPECT_EQ(tree.GetEditBorderStyle(), dxebsNone);
  EXPECT_FALSE(tree.IsFlatLookAndFeel());
  tree.SetLookAndFeel(lfFlat);
  EXPECT_TRUE(tree.IsFlatLookAndFeel());
  EXPECT_TRUE(TCustomdxTreeList::IsInRange(1, 10, 3, 4));
  // The ranges include both ends: 5 to 10 and 1 to 5 meet at 5 and count, while 5 to 10 and 11 to
  // 20 have nothing in common.
  EXPECT_TRUE(TCustomdxTreeList::IsInRange(5, 10, 1, 5));
  EXPECT_FALSE(TCustomdxTreeList::IsInRange(5, 10, 11, 20));
}

TEST(TreeOptions, SelectionBracketFiresOnlyWhenTheCountChanged) {
  // A tree that keeps a selection of its own.
  class TSelectingTree : public TdxTreeList {
  public:
    TSelectingTree() : TdxTreeList(nullptr) {}
    Integer GetSelectedCount() override { return static_cast<Integer>(Selected.size()); }
    TdxTreeListNode* GetSelectedItem(Integer i) override { return Selected[static_cast<size_t>(i)]; }
    bool IsNodeSelected(TdxTreeListNode* n) override {
      return std::find(Selected.begin(), Selected.end(), n) != Selected.end();
    }
    void SetNodeSelected(TdxTreeListNode* n, bool value) override {
      if (value && !IsNodeSelected(n)) Selected.push_back(n);
      if (!value) std::erase(Selected, n);
      // Called even if the list did not change, which leaves it to the tree to find out whether
      // the count differs.
      DoSelectedCountChange();
    }
    std::vector<TdxTreeListNode*> Selected;
  } tree;
  TSmallTree t(&tree);
  Integer fired = 0;
  tree.OnSelectedCountChange = [&](TObject*) { fired++; };
  // Inside the bracket A is added and taken out again, so the count ends at 0 as it began and no
  // event fires.
  tree.BeginSelectionUpdate();
  tree.SetNodeSelected(t.A, true);
  tree.SetNodeSelected(t.A, false);
  tree.EndSelectionUpdate();
  EXPECT_EQ(fired, 0);
  // The range is given from bottom to top but selected in display order. B is collapsed, so its
  // child C is left out, and three nodes cause one event.
  tree.SelectNodes(t.R1, t.A);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(tree.Selected, (std::vector<TdxTreeListNode*>{t.A, t.B, t.R1}));
  // Without extended multi-selection only siblings of the first selected node qualify.
  EXPECT_FALSE(tree.CanNodeSelected(t.C));
  // B is a sibling of the selected A and would qualify, so the refusal comes from the handler.
  tree.OnCanNodeSelected = [](TObject*, TdxTreeListNode*, bool& allow) { allow = false; };
  EXPECT_FALSE(tree.CanNodeSelected(t.B));
}

}  // namespace

namespace {

TEST(TreeOptions, ImageListsAreForgottenWhenFreed) {
  TComponent form(nullptr);
  auto* tree = new TdxTreeList(&form);
  auto* images = new TCustomImageList(&form);
  auto* states = new TCustomImageList(&form);
  tree->SetImages(images);
  tree->SetStateImages(states);
  EXPECT_EQ(tree->Images(), images);
  // Freed while still assigned: the tree must drop its pointer by itself and keep the state images
  // untouched.
  delete images;
  EXPECT_EQ(tree->Images(), nullptr);
  EXPECT_EQ(tree->StateImages(), states);
  // Here the list is taken off the tree before it is freed, and the property must stay null
  // afterwards.
  tree->SetStateImages(nullptr);
  delete states;
  EXPECT_EQ(tree->StateImages(), nullptr);
}

}  // namespace
