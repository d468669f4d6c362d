/*
 * Checks the column and band model of a tree list: names, indexes, the layout into bands and
 * header rows, width limits, sorting, editors, and the events told along the way. A test builds a
 * fresh TGrid, changes the model through the control, a band or a column, and reads the result
 * back, often through another of the three, so that the views of one layout must agree. The
 * expected numbers rest on the starting state: one band at index 0, one header row, and new
 * columns appended to that band in order of creation.
 */
#include "treelist/tests/TreeListTestKit.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

// A form that owns the control and its columns.
struct TGrid {
  TGrid() : Form(new TComponent(nullptr)) {
    Tree = new TdxTreeList(Form.get());
    // The name matters: new columns are named from it, so the tests can expect Grid1Column1,
    // Grid1Column2 and so on.
    Tree->SetName("Grid1");
  }
  // The form, not the tree, is passed as owner, so a new column's name has to be free among the
  // form's components. The first call gives column index 0, the next 1, and the tests rely on that
  // order.
  TdxTreeListColumn* Column() { return Tree->CreateColumn(TdxTreeListColumn::StaticClass(), Form.get()); }
  // The control starts with one band, so the first band added here gets index 1 and the second
  // index 2.
  TdxTreeListBand* Band(const String& caption) {
    TdxTreeListBand* b = Tree->Bands()->Add();
    b->SetCaption(caption);
    return b;
  }
  // A root and its child, both reading "a", "b", "c" in the first three columns.
  std::pair<TdxTreeListNode*, TdxTreeListNode*> RootAndChildABC() {
    // Called once the three columns exist. The child is there so that a change to the columns is
    // seen to reach nested nodes as well as the roots.
    TdxTreeListNode* n = Tree->Add();
    TdxTreeListNode* child = n->AddChild();
    for (TdxTreeListNode* node : {n, child}) {
      node->SetStrings(0, "a");
      node->SetStrings(1, "b");
      node->SetStrings(2, "c");
    }
    return {n, child};
  }
  // Destroying the form frees the tree, which is why Tree is a plain pointer and there is no
  // destructor.
  std::unique_ptr<TComponent> Form;
  TdxTreeList* Tree;
};

TEST(Columns, NewControlHasTheDefaultOneBandLayout) {
  TGrid g;
  EXPECT_EQ(g.Tree->Bands()->Count(), 1);
  EXPECT_EQ(g.Tree->Bands()->VisibleCount(), 1);
  EXPECT_TRUE(g.Tree->DefaultLayout());
  EXPECT_EQ(g.Tree->HeaderPanelRowCount(), 1);
  EXPECT_TRUE(g.Tree->IsBandHeaderWidth());
}

TEST(Columns, CreatedColumnsAreNamedAfterTheControlSkippingTakenNames) {
  TGrid g;
  TdxTreeListColumn* c1 = g.Column();
  TdxTreeListColumn* c2 = g.Column();
  EXPECT_EQ(c1->Name(), "Grid1Column1");
  EXPECT_EQ(c2->Name(), "Grid1Column2");
  EXPECT_EQ(c1->Owner(), g.Form.get());
  EXPECT_EQ(c2->TreeList(), g.Tree);
  // The lookup ignores case, and an unknown name gives null rather than an error.
  EXPECT_EQ(g.Tree->ColumnByName("grid1column1"), c1);
  EXPECT_EQ(g.Tree->ColumnByName("GRID1COLUMN2"), c2);
  EXPECT_EQ(g.Tree->ColumnByName("Grid1Column9"), nullptr);

  // On a second form a plain component already holds the name Grid1Column2. The first column still
  // gets number 1, and the next one steps over 2 to 3, so names are compared with all components
  // of the owner, not just with columns.
  TGrid h;
  (new TComponent(h.Form.get()))->SetName("Grid1Column2");
  EXPECT_EQ(h.Column()->Name(), "Grid1Column1");
  EXPECT_EQ(h.Column()->Name(), "Grid1Column3");
}

TEST(Columns, AssignedFlagsFollowTheDefaultsUntilSet) {
  TGrid g;
  TdxTreeListColumn* c = g.Column();
  EXPECT_EQ(c->Width(), 100);
  EXPECT_EQ(c->Alignment(), taLeftJustify);
  // Writing the value the column already has must not mark the width as assigned. Only the real
  // change below sets cpWidth.
  c->SetWidth(100);
  EXPECT_EQ(c->AssignedValues() & TdxTreeListColumn::cpWidth, 0);
  c->SetWidth(5);
  EXPECT_EQ(c->Width(), 20);  // held at MinWidth
  EXPECT_NE(c->AssignedValues() & TdxTreeListColumn::cpWidth, 0);
  c->SetMinWidth(-3);
  EXPECT_EQ(c->MinWidth(), 0);
  // A minimum above the current width lifts the width to it, so the column reads 40 without a call
  // to SetWidth.
  c->SetMinWidth(40);
  EXPECT_EQ(c->Width(), 40);
  c->SetHeaderMaxLineCount(-2);
  EXPECT_EQ(c->HeaderMaxLineCount(), 0);
  c->SetAlignment(taRightJustify);
  c->SetDisableDragging(true);
  TdxTreeListColumn* d = g.Column();
  // Assign carries over the width and alignment but not DisableDragging, which stays false in the
  // target although the source has it set.
  d->Assign(c);
  EXPECT_EQ(d->Width(), 40);
  EXPECT_EQ(d->Alignment(), taRightJustify);
  EXPECT_FALSE(d->DisableDragging());
}

TEST(Columns, BandIndexIsClampedToTheBands) {
  TGrid g;
  g.Band("Q");
  g.Band("R");
  TdxTreeListColumn* c = g.Column();
  struct Case {
    Integer Written, Read;
  };
  // With three bands the valid indexes are 0 to 2, and -1 stands for no band. So 10 is held at 2
  // and -5 at -1. The same column runs through the cases in turn, and the 1 in between makes the
  // last -1 a real change.
  for (Case k : {Case{10, 2}, Case{-5, -1}, Case{1, 1}, Case{-1, -1}}) {
    c->SetBandIndex(k.Written);
    EXPECT_EQ(c->BandIndex(), k.Read) << k.Written;
  }
}

TEST(Columns, RowIndexFollowsTheHeaderRowCount) {
  TGrid g;
  // Two header rows allow the row indexes 0 and 1, so the 3 written below is held at 1 and the -1
  // at 0. Column a stays in row 0, so that row is not empty and b keeps row 1.
  g.Tree->SetHeaderPanelRowCount(2);
  TdxTreeListColumn* a = g.Column();
  TdxTreeListColumn* b = g.Column();
  b->SetRowIndex(3);
  EXPECT_EQ(b->RowIndex(), 1);
  a->SetRowIndex(-1);
  EXPECT_EQ(a->RowIndex(), 0);
}

TEST(Columns, EmptyHeaderRowsAreSqueezedOut) {
  TGrid g;
  g.Tree->SetHeaderPanelRowCount(3);
  TdxTreeListColumn* a = g.Column();
  TdxTreeListColumn* b = g.Column();
  TdxTreeListColumn* c = g.Column();
  // Both moves are made inside one update and read only after EndUpdate, when a, b and c stand in
  // rows 0, 1 and 2.
  g.Tree->BeginUpdate();
  b->SetRowIndex(1);
  c->SetRowIndex(2);
  g.Tree->EndUpdate();
  EXPECT_EQ(c->RowIndex(), 2);
  b->SetVisible(false);  // row 1 empties: row 2 moves up
  EXPECT_EQ(a->RowIndex(), 0);
  EXPECT_EQ(c->RowIndex(), 1);
  // The count covers the rows that still hold a visible column: a in row 0 and c in row 1. It is
  // not the three rows set at the start.
  EXPECT_EQ(g.Tree->GetBandRowCount(0), 2);
  c->SetVisible(false);
  // Columns beyond the rows still in use go to the last of them.
  EXPECT_EQ(b->RowIndex(), 0);
  EXPECT_EQ(c->RowIndex(), 0);
  EXPECT_EQ(g.Tree->GetBandRowCount(0), 1);
}

TEST(Columns, ColIndexIsTheOrderInsideAHeaderRow) {
  TGrid g;
  TdxTreeListColumn* a = g.Column();
  TdxTreeListColumn* b = g.Column();
  TdxTreeListColumn* c = g.Column();
  EXPECT_EQ(b->ColIndex(), 1);
  // With a single header row the place in the row and the collection index change together: a, b,
  // c becomes b, c, a.
  a->SetColIndex(2);
  EXPECT_EQ(g.Tree->Columns(2), a);
  EXPECT_EQ(a->ColIndex(), 2);
  // Moving c to the front gives c, b, a. GetColumnAt takes band, row and place in the row, and
  // returns a column index, so place 1 gives the index of b.
  c->SetColIndex(0);
  EXPECT_EQ(g.Tree->Columns(0), c);
  EXPECT_EQ(g.Tree->GetColumnAt(0, 0, 1), b->GetIndex());
  b->SetVisible(false);
  // A hidden column counts every visible column of its row.
  EXPECT_EQ(b->ColIndex(), 1);
  // With b hidden the visible order is c, a. Visible place 1 is therefore a, whose index in the
  // collection is 2.
  EXPECT_EQ(g.Tree->GetAbsoluteColumnIndex(1), a->GetIndex());
}

TEST(Columns, HeaderPanelRowCountIsClampedAndLeavesTheDefaultLayout) {
  TGrid g;
  // Zero is raised to one row. That is the count the control already had, so the default layout
  // survives.
  g.Tree->SetHeaderPanelRowCount(0);
  EXPECT_EQ(g.Tree->HeaderPanelRowCount(), 1);
  EXPECT_TRUE(g.Tree->DefaultLayout());
  // The count is held at the maximum of 5. More than one header row no longer fits the default
  // layout, so the flag goes off.
  g.Tree->SetHeaderPanelRowCount(9);
  EXPECT_EQ(g.Tree->HeaderPanelRowCount(), 5);
  EXPECT_FALSE(g.Tree->DefaultLayout());
  // Lowering the maximum pulls the current count down with it, from 5 to 3.
  g.Tree->SetHeaderPanelMaxRowCount(3);
  EXPECT_EQ(g.Tree->HeaderPanelRowCount(), 3);
  // The maximum itself is at least 1, and the band row count of 4 written next is then held at
  // that 1.
  g.Tree->SetBandMaxRowCount(0);
  EXPECT_EQ(g.Tree->BandMaxRowCount(), 1);
  g.Tree->SetBandRowCount(4);
  EXPECT_EQ(g.Tree->BandRowCount(), 1);
}

TEST(Columns, AutomaticHeaderRowsFollowTheColumns) {
  TGrid g;
  g.Tree->SetHeaderPanelRowCount(3);
  g.Column();
  g.Column()->SetRowIndex(1);
  // The columns use rows 0 and 1 of the three, so the automatic mode shrinks the panel to 2.
  g.Tree->SetOptionsEx(g.Tree->OptionsEx() | tlxAutoHeaderPanelHeight);
  EXPECT_EQ(g.Tree->HeaderPanelRowCount(), 2);
  // The automatic change of the count must not clear its own option, although a count set by hand
  // does so just below.
  EXPECT_NE(g.Tree->OptionsEx() & tlxAutoHeaderPanelHeight, 0u);
  g.Tree->SetHeaderPanelRowCount(4);  // a hand-set count ends the automatic mode
  EXPECT_EQ(g.Tree->OptionsEx() & tlxAutoHeaderPanelHeight, 0u);
}

TEST(Columns, MovingAColumnMovesEveryNodesText) {
  TGrid g;
  TdxTreeListColumn* a = g.Column();
  g.Column();
  g.Column();
  auto [n, child] = g.RootAndChildABC();
  std::vector<std::pair<Integer, Integer>> moved;
  g.Tree->OnColumnMoved = [&](TObject*, Integer from, Integer to) { moved.push_back({from, to}); };
  // Texts are read by column index, so they have to travel with their column. Moving a from 0 to 2
  // turns a, b, c into b, c, a, in the root and in the child alike.
  a->SetIndex(2);
  for (TdxTreeListNode* node : {n, child}) {
    EXPECT_EQ(node->Strings(0), "b");
    EXPECT_EQ(node->Strings(1), "c");
    EXPECT_EQ(node->Strings(2), "a");
  }
  // Reordering the columns is no header move: OnColumnMoved stays silent.
  EXPECT_TRUE(moved.empty());
  EXPECT_EQ(g.Tree->Columns(2), a);
}

TEST(Columns, FreeingAColumnDropsItsTextAndLeavesTheControl) {
  TGrid g;
  g.Column();
  TdxTreeListColumn* b = g.Column();
  g.Column();
  auto [n, child] = g.RootAndChildABC();
  // The column is sorted before it goes, so that deleting it must also take it off the list of
  // sorted columns.
  b->SetSorted(csUp);
  // The form owns this column too, so its destructor has to leave the form's list, or the form
  // would free it again at the end of the test.
  delete b;
  EXPECT_EQ(g.Tree->ColumnCount(), 2);
  EXPECT_EQ(g.Tree->SortedColumnCount(), 0);
  // The text "b" goes with its column and "c" moves down from index 2 to 1.
  EXPECT_EQ(child->Strings(1), "c");
  EXPECT_EQ(n->Strings(1), "c");
}

TEST(Columns, OneEditorPerEditorClass) {
  TGrid g;
  for (int i = 0; i < 2; i++) g.Tree->CreateColumn(TKitColumn::StaticClass(), g.Form.get());
  g.Column();  // a plain column edits in the text editor
  // FindEditor only looks. Nothing exists until CreateEditor is called for a column.
  EXPECT_EQ(g.Tree->FindEditor(0), nullptr);
  TdxInplaceEdit* e = g.Tree->CreateEditor(0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Owner(), g.Tree);
  EXPECT_EQ(e->Container(), g.Tree);
  // Column 1 has the same class as column 0 and so finds the editor made for it. The plain column
  // 2 needs another editor class, so three columns end up with two editors.
  EXPECT_EQ(g.Tree->FindEditor(1), e);
  EXPECT_EQ(g.Tree->FindEditor(2), nullptr);
  TdxInplaceEdit* text = g.Tree->CreateEditor(2);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->ClassType(), TdxInplaceTextEdit::StaticClass());
  EXPECT_EQ(g.Tree->FindEditor(2), text);
  EXPECT_EQ(g.Tree->EditorCount(), 2);
}

TEST(Columns, EditingAndModifyingFollowTheFocusedColumn) {
  TGrid g;
  // The complement turns the flags into an int, and the cast brings them back to a Word.
  g.Tree->SetOptions(static_cast<Word>(g.Tree->Options() & ~tloRowSelect));
  TdxTreeListColumn* a = g.Column();
  TdxTreeListColumn* b = g.Column();
  TdxTreeListNode* n = g.Tree->Add();
  g.Tree->SetFocusedColumn(1);
  EXPECT_EQ(g.Tree->FocusedColumn(), 1);
  EXPECT_TRUE(g.Tree->CanEditModify());
  // From here the answers come from the focused column b: ReadOnly stops modifying, and
  // DisableEditor, set next, stops the editor from opening at all.
  b->SetReadOnly(true);
  EXPECT_FALSE(g.Tree->CanEditModify());
  b->SetDisableEditor(true);
  bool allow = true;
  g.Tree->DoEditing(n, allow);
  EXPECT_FALSE(allow);
  // Column a has neither flag, so the same node can be edited again as soon as the focus is on a.
  // The flag allow is set back to true first, because the call before left it false.
  g.Tree->SetFocusedColumn(0);
  allow = true;
  g.Tree->DoEditing(n, allow);
  EXPECT_TRUE(allow);
  EXPECT_EQ(a->ReadOnly(), false);
}

TEST(Columns, HeaderClicksSortUpDownAndOffWithCtrl) {
  TGrid g;
  TdxTreeListColumn* c = g.Column();
  g.Tree->SetOptions(g.Tree->Options() | tloAutoSort);
  std::vector<TdxTreeListColumn*> clicks;
  g.Tree->OnHeaderClick = [&](TObject*, TdxTreeListColumn* col) { clicks.push_back(col); };
  // Plain clicks go from unsorted to up, then to down, then back to up; they never return to
  // unsorted. The column is counted once however often it is clicked.
  g.Tree->DoHeaderClick(0);
  EXPECT_EQ(c->Sorted(), csUp);
  g.Tree->DoHeaderClick(0);
  EXPECT_EQ(c->Sorted(), csDown);
  g.Tree->DoHeaderClick(0);
  EXPECT_EQ(c->Sorted(), csUp);
  EXPECT_EQ(g.Tree->SortedColumnCount(), 1);
  EXPECT_EQ(clicks.size(), 3u);
  // Clearing allow in OnColumnClick stops the sorting. Without it this fourth click would turn the
  // order to csDown.
  g.Tree->OnColumnClick = [](TObject*, TdxTreeListColumn*, bool& allow) { allow = false; };
  g.Tree->DoHeaderClick(0);
  EXPECT_EQ(c->Sorted(), csUp);
}

// ---------------------------------------------------------------------------
// Bands.

TEST(Bands, FixingABandMovesItAndItsColumnsToTheEdge) {
  TGrid g;
  TdxTreeListBand* p = g.Tree->Bands()->Items(0);
  p->SetCaption("P");
  TdxTreeListBand* q = g.Band("Q");
  TdxTreeListBand* r = g.Band("R");
  EXPECT_FALSE(g.Tree->DefaultLayout());  // a second band ends it
  TdxTreeListColumn* cp = g.Column();
  TdxTreeListColumn* cq = g.Column();
  TdxTreeListColumn* cr = g.Column();
  // Each band now holds one column, so a column's BandIndex shows where its band went.
  cq->SetBandIndex(1);
  cr->SetBandIndex(2);
  // Fixing R on the left turns P, Q, R into R, P, Q. No column is moved by hand, yet the band
  // indexes read 0, 1 and 2 for cr, cp and cq, because columns stay with their band.
  r->SetFixed(bfLeft);
  EXPECT_EQ(r->Index(), 0);
  EXPECT_EQ(p->Index(), 1);
  EXPECT_EQ(q->Index(), 2);
  EXPECT_EQ(cr->BandIndex(), 0);
  EXPECT_EQ(cp->BandIndex(), 1);
  EXPECT_EQ(cq->BandIndex(), 2);
  EXPECT_EQ(g.Tree->GetLeftFixedBandIndex(), 0);
  r->SetIndex(2);  // a fixed band keeps its edge
  EXPECT_EQ(r->Index(), 0);
  // Only one band can be fixed on the left. Q takes the edge, R falls back to bfNone, and the
  // order becomes Q, R, P.
  q->SetFixed(bfLeft);  // a second left band unfixes the first
  EXPECT_EQ(q->Index(), 0);
  EXPECT_EQ(r->Fixed(), bfNone);
  EXPECT_EQ(cq->BandIndex(), 0);
  p->SetFixed(bfRight);
  EXPECT_EQ(p->Index(), 2);
  EXPECT_EQ(g.Tree->GetRightFixedBandIndex(), 2);
  // A hidden band cannot be fixed, whichever comes first: hiding P drops its fixing, and R, hidden
  // before SetFixed, stays at bfNone.
  p->SetVisible(false);
  EXPECT_EQ(p->Fixed(), bfNone);
  r->SetVisible(false);
  r->SetFixed(bfRight);
  EXPECT_EQ(r->Fixed(), bfNone);
}

TEST(Bands, DeletingABandTakesItsColumnsOutOfTheLayout) {
  TGrid g;
  TdxTreeListBand* p = g.Tree->Bands()->Items(0);
  g.Band("Q");
  g.Band("R");
  TdxTreeListColumn* cp = g.Column();
  TdxTreeListColumn* cr = g.Column();
  cr->SetBandIndex(2);
  // The column of the deleted band gets index -1 and does not slide into a neighbour, while R
  // moves from 2 to 1 and its column with it. The column itself lives on and is offered for
  // customizing.
  delete p;
  EXPECT_EQ(cp->BandIndex(), -1);
  EXPECT_EQ(cr->BandIndex(), 1);
  EXPECT_FALSE(g.Tree->IsColumnInLayout(cp->GetIndex()));
  EXPECT_TRUE(g.Tree->IsColumnHiddenForCustomizing(cp->GetIndex()));
}

TEST(Bands, WidthAndMinWidth) {
  TGrid g;
  TdxTreeListBand* b = g.Tree->Bands()->Items(0);
  EXPECT_EQ(b->Width(), 250);
  b->SetWidth(10);
  EXPECT_EQ(b->Width(), 30);
  // Lowering the minimum does not bring back the 10 asked for earlier: the width was stored as 30
  // when it was held at the old minimum.
  b->SetMinWidth(5);
  EXPECT_EQ(b->Width(), 30);
  b->SetMinWidth(-1);
  EXPECT_EQ(b->MinWidth(), 0);
}

// A stored width or minimum past any screen is held where sums of many widths still fit an integer.
TEST(Bands, WidthsStopFarBeyondAnyScreen) {
  TGrid g;
  TdxTreeListBand* b = g.Tree->Bands()->Items(0);
  TdxTreeListColumn* c = g.Column();
  TdxTreeListColumn* d = g.Column();
  b->SetWidth(2000000000);
  c->SetWidth(1073741824);
  // A huge minimum is cut to the same limit of 100000 and then lifts the width to it, so d is as
  // wide as c.
  d->SetMinWidth(2147483647);
  EXPECT_EQ(b->Width(), 100000);
  EXPECT_EQ(c->Width(), 100000);
  EXPECT_EQ(d->MinWidth(), 100000);
  EXPECT_EQ(d->Width(), 100000);
  b->SetMinWidth(2147483647);
  EXPECT_EQ(b->MinWidth(), 100000);
  // Two columns at the limit add up to 200000. The raw values, 1073741824 and 2147483647, would
  // give 3221225471, more than a 32-bit signed integer can hold.
  EXPECT_EQ(g.Tree->GetRowWidthSum(0, 0), 200000);
}

TEST(Bands, DefaultLayoutPutsEveryColumnIntoOneBand) {
  TGrid g;
  g.Band("Q");
  g.Band("R");
  g.Tree->SetShowBands(true);
  TdxTreeListColumn* a = g.Column();
  TdxTreeListColumn* c = g.Column();
  c->SetBandIndex(2);
  ASSERT_FALSE(g.Tree->DefaultLayout());
  // Going back to the default layout drops the extra bands but keeps their columns: c comes from
  // band 2 into band 0, instead of getting -1 as it would when its band is deleted.
  g.Tree->SetDefaultLayout(true);
  EXPECT_TRUE(g.Tree->DefaultLayout());
  EXPECT_EQ(g.Tree->Bands()->Count(), 1);
  EXPECT_FALSE(g.Tree->ShowBands());
  EXPECT_EQ(a->BandIndex(), 0);
  EXPECT_EQ(c->BandIndex(), 0);
  EXPECT_EQ(g.Tree->GetRowColumnCount(0, 0), 2);
}

TEST(Bands, VisibleIndexesSkipHiddenBands) {
  TGrid g;
  g.Band("Q");
  TdxTreeListBand* r = g.Band("R");
  // With Q hidden, P and R are the visible bands, so visible place 1 is absolute index 2. Asked
  // the other way round, the hidden band answers -1, and a place past the last visible band gives
  // null.
  g.Tree->Bands()->Items(1)->SetVisible(false);
  EXPECT_EQ(g.Tree->Bands()->VisibleCount(), 2);
  EXPECT_EQ(g.Tree->Bands()->GetAbsoluteIndex(1), 2);
  EXPECT_EQ(g.Tree->Bands()->GetVisibleIndex(1), -1);
  EXPECT_EQ(g.Tree->Bands()->VisibleItems(1), r);
  EXPECT_EQ(g.Tree->Bands()->VisibleItems(2), nullptr);
  g.Tree->RefreshLayout();  // the same answers from the layout caches
  EXPECT_EQ(g.Tree->Bands()->GetAbsoluteIndex(1), 2);
  EXPECT_EQ(g.Tree->Bands()->GetVisibleIndex(2), 1);
  EXPECT_EQ(g.Tree->GetVisibleBandCaption(1), "R");
}

TEST(Bands, ShowAndHideThroughTheControl) {
  TGrid g;
  g.Band("Q");
  TdxTreeListBand* r = g.Band("R");
  std::vector<TdxTreeListBand*> shown, hidden;
  g.Tree->OnShowBand = [&](TObject*, TdxTreeListBand* b) { shown.push_back(b); };
  g.Tree->OnHideBand = [&](TObject*, TdxTreeListBand* b) { hidden.push_back(b); };
  g.Tree->HideBand(2);
  EXPECT_FALSE(r->Visible());
  // The second argument is the new place: the band is shown and moved to index 0 in one call. Each
  // event is expected exactly once, with the band itself.
  g.Tree->ShowBand(2, 0);
  EXPECT_TRUE(r->Visible());
  EXPECT_EQ(r->Index(), 0);
  EXPECT_EQ(shown, std::vector<TdxTreeListBand*>{r});
  EXPECT_EQ(hidden, std::vector<TdxTreeListBand*>{r});
}

}  // namespace

namespace {

TEST(Columns, ColourAndFontFollowTheControlUntilSet) {
  TGrid g;
  TdxTreeListColumn* plain = g.Column();
  TdxTreeListColumn* own = g.Column();
  EXPECT_EQ(plain->Color(), clWindow);
  EXPECT_EQ(plain->Font()->Height(), g.Tree->Font()->Height());
  own->SetColor(clInfoBk);
  own->Font()->SetStyle(TFontStyles{fsBold});  // a change through the object assigns the font
  EXPECT_TRUE(own->FontAssigned());
  EXPECT_FALSE(plain->FontAssigned());

  g.Tree->SetColor(clBtnFace);
  // The plain column has no font of its own and so reports the new height at once. The other took
  // over its font when the style was set, and later changes to the tree's font pass it by.
  g.Tree->Font()->SetHeight(-20);
  EXPECT_EQ(plain->Color(), clBtnFace);
  EXPECT_EQ(plain->Font()->Height(), -20);
  EXPECT_FALSE(plain->FontAssigned());
  EXPECT_EQ(own->Color(), clInfoBk);
  EXPECT_NE(own->Font()->Height(), -20);

  // A column without a tree has no colour to follow and falls back to clWindow. It has no owner
  // either, so it can live on the stack.
  TdxTreeListColumn loose(nullptr);
  EXPECT_EQ(loose.Color(), clWindow);
}

TEST(Columns, TheEditorTakesTheFocusedColumnsColourAndFont) {
  TGrid g;
  g.Tree->SetOptions(static_cast<Word>(g.Tree->Options() & ~tloRowSelect));
  g.Tree->SetColor(clWindow);
  EXPECT_EQ(g.Tree->GetEditColor(), clWindow);  // no columns: the tree's own
  EXPECT_EQ(g.Tree->GetEditFont(), g.Tree->Font());
  g.Column();
  TdxTreeListColumn* b = g.Column();
  g.Tree->Add();
  b->SetColor(clInfoBk);
  // Colour and font are decided separately: the focused column gives its own colour here while the
  // font still comes from the tree.
  g.Tree->SetFocusedColumn(1);
  EXPECT_EQ(g.Tree->GetEditColor(), clInfoBk);
  EXPECT_EQ(g.Tree->GetEditFont(), g.Tree->Font());  // the column has no font of its own
  b->Font()->SetStyle(TFontStyles{fsItalic});
  EXPECT_EQ(g.Tree->GetEditFont(), b->Font());
  // The event is asked last, so its yellow replaces even the column's own colour.
  g.Tree->OnGetEditColor = [](TObject*, TColor& color) { color = clYellow; };
  EXPECT_EQ(g.Tree->GetEditColor(), clYellow);
}

TEST(Columns, BestFitTakesTheWidestTextOrCaption) {
  TGrid g;
  TdxTreeListColumn* c = g.Column();
  TdxTreeListNode* n = g.Tree->Add();
  n->SetStrings(0, "x");
  n->AddChild()->SetStrings(0, "a considerably longer text");  // under a collapsed node: counted too
  g.Tree->ApplyColumnBestFit(0);
  Integer wide = c->Width();
  EXPECT_GT(wide, 100);
  // The long text is replaced so that the second fit has to shrink the column. Each fit measures
  // afresh and does not just widen.
  n->Items(0)->SetStrings(0, "y");
  c->SetCaption("Caption");
  g.Tree->ApplyColumnBestFit(0);
  EXPECT_LT(c->Width(), wide);
  EXPECT_GE(c->Width(), c->MinWidth());
  // A column that may not be sized is left alone by best fit, even though the long text is back.
  c->SetSizing(false);
  Integer fixed = c->Width();
  n->SetStrings(0, "a considerably longer text");
  g.Tree->ApplyColumnBestFit(0);
  EXPECT_EQ(c->Width(), fixed);
}

TEST(Columns, GridLineColourDefaultsToButtonShadow) {
  TGrid g;
  EXPECT_EQ(g.Tree->GetGridLineColor(), clBtnShadow);
  g.Tree->SetGridLineColor(clRed);
  EXPECT_EQ(g.Tree->GetGridLineColor(), clRed);
}

}  // namespace

namespace {

TEST(Columns, HeaderGlyphAndCustomDrawing) {
  TGrid g;
  TdxTreeListColumn* c = g.Column();
  EXPECT_FALSE(g.Tree->HasHeaderGlyph(0));
  // Just asking for the glyph creates it, so HasHeaderGlyph is the way to test for one without
  // side effects. Setting null removes it again.
  c->HeaderGlyph();
  EXPECT_TRUE(g.Tree->HasHeaderGlyph(0));
  c->SetHeaderGlyph(nullptr);
  EXPECT_FALSE(c->HasHeaderGlyph());

  EXPECT_FALSE(c->HasCustomDrawCell());
  c->OnCustomDrawCell = [](TObject* sender, TCanvas*, TRect, TdxTreeListNode*, TdxTreeListColumn* column, bool, bool,
                           bool, String& text, TColor& color, TFont*, TAlignment&, bool& done) {
    EXPECT_EQ(sender, column);
    text = "drawn";
    color = clRed;
    done = true;
  };
  EXPECT_TRUE(c->HasCustomDrawCell());
  String text = "cell";
  TColor color = clWindow;
  TAlignment alignment = taLeftJustify;
  bool done = false;
  // Text, colour and done come back through their references. The handler uses neither canvas nor
  // node, so null is passed for both.
  c->DoCustomDrawCell(nullptr, TRect{}, nullptr, false, false, false, text, color, c->Font(), alignment, done);
  EXPECT_EQ(text, "drawn");
  EXPECT_EQ(color, clRed);
  EXPECT_TRUE(done);
}

}  // namespace

namespace {

TEST(Columns, HeaderActionsPlaceColumnsAndTellTheirEvents) {
  TGrid g;
  g.Band("Q");
  TdxTreeListColumn* a = g.Column();
  TdxTreeListColumn* b = g.Column();
  g.Tree->SetHeaderPanelRowCount(2);
  // The three handlers share one log, so the order of the events is checked as well as their
  // content.
  std::vector<std::string> log;
  g.Tree->OnShowHeader = [&](TObject*, TdxTreeListColumn* c, Integer band, Integer row, Integer col) {
    log.push_back("show " + c->Name() + " " + std::to_string(band) + std::to_string(row) + std::to_string(col));
  };
  g.Tree->OnHideHeader = [&](TObject*, TdxTreeListColumn* c) { log.push_back("hide " + c->Name()); };
  g.Tree->OnHeaderMoved = [&](TObject*, TdxTreeListColumn* c) { log.push_back("moved " + c->Name()); };

  g.Tree->HideColumnHeader(a->GetIndex());
  EXPECT_FALSE(a->Visible());
  EXPECT_TRUE(g.Tree->IsColumnHiddenForCustomizing(a->GetIndex()));
  // The argument order differs between the two calls: the band comes first and the column index
  // third here, while MoveColumnHeader starts with the column index.
  g.Tree->ShowColumnHeader(1, 0, a->GetIndex(), 0);
  EXPECT_TRUE(a->Visible());
  EXPECT_EQ(a->BandIndex(), 1);
  g.Tree->MoveColumnHeader(b->GetIndex(), 1, 1, 0);
  EXPECT_EQ(b->BandIndex(), 1);
  EXPECT_EQ(b->RowIndex(), 1);
  // The digits 100 are band 1, row 0 and place 0. Each action tells its own event only: showing a
  // hidden header in another band does not count as a move.
  EXPECT_EQ(log, (std::vector<std::string>{"hide Grid1Column1", "show Grid1Column1 100", "moved Grid1Column2"}));

  // A column in a hidden band shows in the customizing box only when asked to.
  g.Tree->Bands()->Items(1)->SetVisible(false);
  // The column itself is still visible, but its hidden band takes it out of the layout.
  EXPECT_FALSE(g.Tree->IsColumnInLayout(a->GetIndex()));
  EXPECT_FALSE(g.Tree->IsColumnHiddenForCustomizing(a->GetIndex()));
  g.Tree->SetShowHiddenInCustomizeBox(true);
  EXPECT_TRUE(g.Tree->IsColumnHiddenForCustomizing(a->GetIndex()));
  a->SetDisableCustomizing(true);
  EXPECT_FALSE(g.Tree->IsColumnHiddenForCustomizing(a->GetIndex()));
}

TEST(Columns, DraggingNeedsTheOptionTheFlagsAndTheEvent) {
  TGrid g;
  TdxTreeListBand* q = g.Band("Q");
  TdxTreeListColumn* c = g.Column();
  EXPECT_TRUE(g.Tree->CanHeaderDragging(0));
  c->SetDisableDragging(true);
  EXPECT_FALSE(g.Tree->CanHeaderDragging(0));
  // Each cause is undone before the next is tried, so that one refusal cannot hide behind another.
  c->SetDisableDragging(false);
  g.Tree->OnCanHeaderDragging = [](TObject*, TdxTreeListColumn*, bool& allow) { allow = false; };
  EXPECT_FALSE(g.Tree->CanHeaderDragging(0));
  g.Tree->SetOptions(static_cast<Word>(g.Tree->Options() & ~tloColumnMoving));
  g.Tree->OnCanHeaderDragging = nullptr;
  EXPECT_FALSE(g.Tree->CanHeaderDragging(0));

  // Bands can still be dragged although tloColumnMoving was cleared above, since that option
  // concerns column headers. Fixing Q on the right then refuses it, and Q keeps index 1 because it
  // was already last.
  EXPECT_TRUE(g.Tree->CanBandDragging(1));
  q->SetFixed(bfRight);
  EXPECT_FALSE(g.Tree->CanBandDragging(1));
  q->SetFixed(bfNone);
  g.Tree->OnCanBandDragging = [](TObject*, TdxTreeListBand*, bool& allow) { allow = false; };
  EXPECT_FALSE(g.Tree->CanBandDragging(1));
}

TEST(Columns, HiddenWidthsScaleWithTheRatio) {
  TGrid g;
  TdxTreeListBand* q = g.Band("Q");
  q->SetWidth(200);
  q->SetVisible(false);
  TdxTreeListColumn* shown = g.Column();
  TdxTreeListColumn* hidden = g.Column();
  hidden->SetWidth(90);
  hidden->SetVisible(false);
  // The ratio is 3 to 2, so the hidden band goes from 200 to 300, and the visible one keeps its
  // 250.
  g.Tree->ScaleHiddenBandWidths(3, 2);
  EXPECT_EQ(q->Width(), 300);
  EXPECT_EQ(g.Tree->Bands()->Items(0)->Width(), 250);
  // In band 0 the ratio 1 to 3 takes the hidden column from 90 to 30, which is still above the
  // minimum of 20. The visible column stays at 100.
  g.Tree->ScaleHiddenColumnWidths(0, 1, 3);
  EXPECT_EQ(hidden->Width(), 30);
  EXPECT_EQ(shown->Width(), 100);
  g.Tree->SetColumnWidth(shown->GetIndex(), 5);
  EXPECT_EQ(shown->Width(), 20);
  EXPECT_NE(shown->AssignedValues() & TdxTreeListColumn::cpWidth, 0);
}

TEST(Bands, AssignLeavesTheCustomizingFlagsAlone) {
  TGrid g;
  TdxTreeListBand* src = g.Band("Source");
  src->SetWidth(180);
  src->SetAlignment(taRightJustify);
  src->SetDisableCustomizing(true);
  src->SetDisableDragging(true);
  TdxTreeListBand* dst = g.Band("Target");
  // Caption, width and alignment are copied. The two Disable flags belong to the target and keep
  // their own values, as DisableDragging does for columns.
  dst->Assign(src);
  EXPECT_EQ(dst->Caption(), "Source");
  EXPECT_EQ(dst->Width(), 180);
  EXPECT_EQ(dst->Alignment(), taRightJustify);
  EXPECT_FALSE(dst->DisableCustomizing());
  EXPECT_FALSE(dst->DisableDragging());
}

}  // namespace
