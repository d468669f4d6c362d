/*
 * Checks the arithmetic of the tree list's layout: panel heights, band and column widths, row
 * heights, cell and editor rectangles, hit tests, footers and scroll ranges. The tests share a
 * fixture with a client area of 400 x 200 and a font 13 pixels high and 7 wide, and the expected
 * numbers follow from these. A test sets options, adds bands, columns or nodes, and asks the tree
 * for sizes or for a whole view info. Stored widths and shown widths are kept apart throughout,
 * because with automatic width they differ. Rectangles exclude their right and bottom edges, while
 * a few single coordinates name the last pixel.
 */
#include "treelist/tests/TreeListTestKit.h"

#include <gtest/gtest.h>

namespace {

using Layout = TreeListLayoutTest;

// Works the areas out anew at each call; a result taken earlier does not follow a later change of
// options.
TdxTreeListViewInfo RectInfo(TdxTreeList* tree) {
  TdxTreeListViewInfo info;
  tree->CalcRectInfo(info);
  return info;
}

// The numbers in the other tests rest on these four. If this test fails, look at the font first
// and not at the layout.
TEST_F(Layout, TheFixtureMeasuresTextThirteenHighAndSevenWide) {
  const TdxTreeListMetrics& m = Tree->Metrics();
  EXPECT_EQ(m.TextHeight, 13);
  EXPECT_EQ(m.BandFontHeight, 13);
  EXPECT_EQ(m.PreviewTextHeight, 13);
  EXPECT_EQ(m.DigitWidth, 7);
}

TEST_F(Layout, MetricsAndAreasOfTheStandardAndFlatLook) {
  Tree->SetShowBands(true);
  Tree->SetShowIndicator(true);
  Tree->SetShowFooter(true);
  // From a text height of 13 come 13 + 6 for band and header rows, 13 + 7 for a line, 13 + 11 for
  // the footer and 13 + 3 for a data row.
  EXPECT_EQ(Tree->BandHeight(), 19);
  EXPECT_EQ(Tree->HeaderRowHeight(), 19);
  EXPECT_EQ(Tree->LineHeight(), 20);
  EXPECT_EQ(Tree->FooterHeight(), 24);
  EXPECT_EQ(Tree->DefaultRowHeight(), 16);
  EXPECT_EQ(Tree->DragArrowRect(), Rect(0, 0, 11, 37));
  TdxTreeListViewInfo info = RectInfo(Tree);
  EXPECT_EQ(info.BandsRect, Rect(12, 0, 400, 19));
  EXPECT_EQ(info.BandIndicatorRect, Rect(0, 0, 12, 19));
  EXPECT_EQ(info.HeadersRect, Rect(12, 19, 400, 38));
  EXPECT_EQ(info.HeaderIndicatorRect, Rect(0, 19, 12, 38));
  // The rows get what the panels leave: from 19 + 19 = 38 down to 200 - 24 = 176, to the right of
  // the 12-pixel indicator.
  EXPECT_EQ(info.RowsRect, Rect(12, 38, 400, 176));
  EXPECT_EQ(info.IndicatorRect, Rect(0, 38, 12, 176));
  EXPECT_EQ(info.FooterRect, Rect(0, 176, 400, 200));

  Tree->SetLookAndFeel(lfFlat);
  // The flat look takes one pixel from band, header and footer alike.
  EXPECT_EQ(Tree->BandHeight(), 18);
  EXPECT_EQ(Tree->HeaderRowHeight(), 18);
  EXPECT_EQ(Tree->FooterHeight(), 23);

  // A hidden header panel takes no room, but its row height is still known.
  Tree->SetShowHeader(false);
  EXPECT_EQ(Tree->HeaderPanelHeight(), 0);
  EXPECT_EQ(Tree->HeaderRowHeight(), 18);
}

// The heights follow the measured text height of any font, leading included.
TEST_F(Layout, MetricsFollowTheMeasuredHeightOfAnInstalledFont) {
  for (TFont* f : {Tree->Font(), Tree->BandFont(), Tree->HeaderFont()}) {
    f->SetName("Liberation Sans");
    // A negative height sets the size of the characters without internal leading, so the measured
    // line height need not be 20 and has to be asked for.
    f->SetHeight(-20);
  }
  Tree->SetShowBands(true);
  Tree->SetShowFooter(true);
  // Measured on a canvas of the test's own, apart from the tree, so that the expected values do
  // not come from the code under test.
  HDC dc = GetDC(nullptr);
  TCanvas canvas;
  canvas.SetHandle(dc);
  canvas.Font()->Assign(Tree->Font());
  Integer h = canvas.TextHeight("Wg"), digit = canvas.TextWidth("0");
  // The canvas lets go of the device context before it is released, so that it does not keep a
  // dead handle.
  canvas.SetHandle(nullptr);
  ReleaseDC(nullptr, dc);
  // For a smaller font the button area could decide the row height, and h + 3 would not hold.
  ASSERT_GT(h + 3, 16) << "above the button area";
  EXPECT_EQ(Tree->Metrics().DigitWidth, digit);
  EXPECT_EQ(Tree->BandHeight(), h + 6);
  EXPECT_EQ(Tree->HeaderRowHeight(), h + 6);
  EXPECT_EQ(Tree->LineHeight(), h + 7);
  EXPECT_EQ(Tree->FooterHeight(), h + 11);
  EXPECT_EQ(Tree->DefaultRowHeight(), h + 3);
  EXPECT_EQ(RectInfo(Tree).RowsRect, Rect(0, 2 * (h + 6), 400, 200 - (h + 11)));
}

TEST_F(Layout, NewItemRowNeedsOneHeaderRowAndAShortClientGivesNoNegativeRows) {
  Tree->SetShowBands(true);
  Tree->SetShowIndicator(true);
  Tree->SetShowFooter(true);
  Tree->SetShowNewItemRow(true);
  EXPECT_TRUE(RectInfo(Tree).NewItemRowRect.Width() == 0) << "no row to add to yet";
  Tree->Add();
  // The default row and the 6-pixel gap.
  TdxTreeListViewInfo info = RectInfo(Tree);
  // The header panel ends at 38; the row of 16 and the gap of 6 bring the data rows to 60.
  EXPECT_EQ(info.NewItemRowRect, Rect(0, 38, 400, 60));
  EXPECT_EQ(info.RowsRect.Top, 60);

  // With two header rows the new item row gets no height, although the option stays on.
  Tree->SetHeaderPanelRowCount(2);
  EXPECT_EQ(Tree->NewItemRowHeight(), 0);
  EXPECT_TRUE(RectInfo(Tree).NewItemRowRect.Width() == 0);

  Tree->SetHeaderPanelRowCount(1);
  // Bands, header, new item row and footer need 38 + 22 + 24 = 84 pixels, so in 30 a plain
  // subtraction would give the rows a negative height.
  Resize(400, 30);
  info = RectInfo(Tree);
  EXPECT_EQ(info.RowsRect.Height(), 0);
  EXPECT_GE(info.IndicatorRect.Height(), 0);
}

TEST_F(Layout, DefaultRowHeightFollowsTheFontUntilSetAboveIt) {
  Tree->SetShowGrid(true);
  EXPECT_TRUE(Tree->ShowPreviewGrid());
  EXPECT_EQ(Tree->DefaultRowHeight(), 17) << "the grid line";
  Tree->SetOptionsEx(Tree->OptionsEx() | tlxInvertSelect);
  // The inverted frame adds two pixels to the 17 of the row with its grid line.
  EXPECT_EQ(Tree->DefaultRowHeight(), 19) << "and the inverted frame";
  Tree->SetShowGrid(false);
  Tree->SetOptionsEx(Tree->OptionsEx() & ~tlxInvertSelect);

  // 10 is below the minimum of 16 and does not count as assigned, so the height goes on following
  // the font: 20 + 3 = 23.
  Tree->SetDefaultRowHeight(10);
  EXPECT_EQ(Tree->DefaultRowHeight(), 16);
  EXPECT_FALSE(Tree->IsDefaultRowHeightAssigned());
  UseTestFont(Tree->Font(), 20);
  EXPECT_EQ(Tree->DefaultRowHeight(), 23);

  // 30 lies above both 16 and 23, so it is kept through both changes of font.
  Tree->SetDefaultRowHeight(30);
  UseTestFont(Tree->Font(), 13);
  EXPECT_EQ(Tree->DefaultRowHeight(), 30);
  UseTestFont(Tree->Font(), 20);
  EXPECT_EQ(Tree->DefaultRowHeight(), 30);
  EXPECT_TRUE(Tree->IsDefaultRowHeightAssigned());
}

// Three bands without columns, stored 100 wide, at least 30.
class BandWidths : public Layout {
protected:
  void SetUp() override {
    Layout::SetUp();
    Tree->SetShowBands(true);
    Tree->Bands()->Items(0)->SetWidth(100);
    Tree->Bands()->Add()->SetWidth(100);
    Tree->Bands()->Add()->SetWidth(100);
    // Switched on after the widths are stored, so each test starts with 100 stored and a larger
    // width shown.
    Tree->SetOptions(Tree->Options() | tloAutoWidth);
  }
  // Counts visible bands and gives the widths on the screen, unlike Stored, which reads the
  // collection.
  std::vector<Integer> Shown() {
    std::vector<Integer> widths;
    for (Integer b = 0; b < Tree->GetVisibleBandCount(); b++) widths.push_back(Tree->GetBandDisplayWidth(b));
    return widths;
  }
  std::vector<Integer> Stored() {
    std::vector<Integer> widths;
    for (Integer b = 0; b < Tree->Bands()->Count(); b++) widths.push_back(Tree->Bands()->Items(b)->Width());
    return widths;
  }
};

TEST_F(BandWidths, AutoWidthSharesTheAreaAboveTheMinimums) {
  // 400 over three equal bands is 133 each, with one pixel left over.
  EXPECT_EQ(Shown(), (std::vector<Integer>{133, 133, 134})) << "the last band takes the remainder";
  Tree->Bands()->Items(1)->SetSizing(false);
  // The fixed band takes its 100 first, and the other two share the remaining 300.
  EXPECT_EQ(Shown(), (std::vector<Integer>{150, 100, 150})) << "a band that may not be sized keeps its width";
  Tree->Bands()->Items(1)->SetSizing(true);
  Resize(50, 200);
  // Three minimums of 30 make 90, more than the 50 available; the bands then run past the client
  // area and do not shrink further.
  EXPECT_EQ(Tree->GetBandsTotalWidth(), 90);
  EXPECT_EQ(Shown(), (std::vector<Integer>{30, 30, 30}));
}

TEST_F(BandWidths, SizingABandLetsTheBandsAfterItOrBeforeTheLastAbsorbTheDifference) {
  // The bands after it share the 200 pixels left, 100 each, and the result is written to the
  // stored widths too.
  Tree->ResizeBand(0, 200);
  EXPECT_EQ(Stored(), (std::vector<Integer>{200, 100, 100}));
  EXPECT_EQ(Shown(), (std::vector<Integer>{200, 100, 100}));
  Tree->Bands()->Items(0)->SetWidth(100);
  // No band follows the last one, so the two before it give way and come down to 100 each.
  Tree->ResizeBand(2, 200);
  EXPECT_EQ(Stored(), (std::vector<Integer>{100, 100, 200}));
}

TEST_F(BandWidths, BandLimitsAndOffsets) {
  Integer maxX, minX, left;
  Tree->GetBandSizingBounds(1, 150, maxX, minX, left);
  // Band 1 starts after band 0's 133 pixels, and its minimum of 30 puts the lowest edge at 163.
  EXPECT_EQ(left, 133);
  EXPECT_EQ(minX, 163);
  EXPECT_EQ(maxX, 398) << "two pixels short of the client's right edge";
  Tree->SetOptionsEx(Tree->OptionsEx() | tlxFullSizing);
  Tree->GetBandSizingBounds(1, 150, maxX, minX, left);
  // With full sizing the client's edge no longer limits the band.
  EXPECT_EQ(maxX, 100000);
  // Two bands of 133 stand before it; an index without a band, as in the next check, gives 0.
  EXPECT_EQ(Tree->GetBandOffset(2), 266);
  EXPECT_EQ(Tree->GetBandOffset(7), 0);
  Tree->GetBandSizingBounds(9, 150, maxX, minX, left);
  EXPECT_EQ(minX, 150) << "a band out of the layout leaves the line where it is";
  EXPECT_EQ(maxX, 150);
}

class ColumnWidths : public Layout {
protected:
  void SetUp() override {
    Layout::SetUp();
    C0 = AddColumn(100);
    C1 = AddColumn(50);
    C2 = AddColumn(100);
  }
  std::vector<Integer> Shown() {
    return {Tree->GetColumnDisplayWidth(0), Tree->GetColumnDisplayWidth(1), Tree->GetColumnDisplayWidth(2)};
  }
  std::vector<Integer> Stored() { return {C0->Width(), C1->Width(), C2->Width()}; }
  TdxTreeListColumn *C0, *C1, *C2;
};

TEST_F(ColumnWidths, AutoWidthKeepsAColumnThatMayNotBeSized) {
  C1->SetSizing(false);
  Tree->SetOptions(Tree->Options() | tloAutoWidth);
  // Stored are 100, 50 and 100. The first share, 160, is 400 x 100 / 250; the fixed column keeps
  // 50 and the last takes the remaining 190.
  EXPECT_EQ(Shown(), (std::vector<Integer>{160, 50, 190}));
  // The columns that can be sized count with their minimum of 20, the fixed one with its full
  // width: 20 + 50 + 20.
  EXPECT_EQ(Tree->GetBandMinWidth(0), 90);
  Integer maxX, minX, left;
  Tree->GetColumnSizingBounds(0, 50, maxX, minX, left);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(minX, 20);
  // One pixel short of the right edge, where a band stops two pixels short.
  EXPECT_EQ(maxX, 399);
}

TEST_F(ColumnWidths, SizingAColumnGrowsTheBandWithoutAutoWidth) {
  C1->SetWidth(100);
  // The other columns keep their 100, and the band becomes wider: 121 + 100 + 100 = 321.
  Tree->ResizeColumnGrowBand(0, 0, 121);
  EXPECT_EQ(Stored(), (std::vector<Integer>{121, 100, 100}));
  EXPECT_EQ(Tree->GetBandDisplayWidth(0), 321);
}

TEST_F(ColumnWidths, SizingAColumnWithAutoWidthLetsTheNextOnesAbsorbIt) {
  C1->SetWidth(100);
  Tree->SetOptions(Tree->Options() | tloAutoWidth);
  EXPECT_EQ(Shown(), (std::vector<Integer>{133, 133, 134}));
  // The total must stay at 400, so the two columns after it share the other 250.
  Tree->ResizeColumn(0, 0, 150);
  EXPECT_EQ(Stored(), (std::vector<Integer>{150, 125, 125}));
  EXPECT_EQ(Shown(), (std::vector<Integer>{150, 125, 125}));
}

TEST_F(ColumnWidths, LeavingAutoWidthCanKeepTheShownWidths) {
  C1->SetWidth(100);
  Tree->SetOptionsEx(Tree->OptionsEx() | tlxKeepColumnWidth);
  Tree->SetOptions(Tree->Options() | tloAutoWidth);
  // Leaving automatic width writes what was shown into the stored widths, which had been 100 each.
  Tree->SetOptions(Tree->Options() & ~tloAutoWidth);
  EXPECT_EQ(Stored(), (std::vector<Integer>{133, 133, 134}));
  EXPECT_EQ(Shown(), Stored());
}

TEST_F(ColumnWidths, ZeroWidthsNeverGiveNegativeShares) {
  // Without a minimum of 0 the two columns could not shrink to nothing.
  for (TdxTreeListColumn* c : {C0, C1, C2}) c->SetMinWidth(0);
  C0->SetWidth(0);
  C1->SetWidth(0);
  C2->SetVisible(false);
  // Two stored widths of 0 give no proportion to share 250 by, so the whole width goes to the last
  // visible column.
  Tree->Bands()->Items(0)->SetWidth(250);
  EXPECT_EQ(Tree->GetColumnDisplayWidth(0), 0);
  EXPECT_EQ(Tree->GetColumnDisplayWidth(1), 250);
  TdxTreeListViewInfo info;
  Tree->CalcViewInfo(info);
  // A hidden column has no header cell, but a visible column of zero width keeps its own.
  ASSERT_EQ(info.HeaderCells.size(), 2u);
  EXPECT_EQ(info.HeaderCells[0].Rect.Width(), 0);
  EXPECT_EQ(info.HeaderCells[1].Rect.Width(), 250);
  // Freeing the view info also empties its lists.
  Tree->FreeViewInfo(info);
  EXPECT_TRUE(info.HeaderCells.empty());
}

TEST_F(Layout, HeaderPanelSnapsToWholeRows) {
  Tree->SetShowBands(true);
  // Header panel from 19, rows 19 high, at most five of them.
  ASSERT_EQ(Tree->HeaderPanelMaxRowCount(), 5);
  // Rows end at 38, 57, 76, 95 and 114. Between 38 and 57 the middle is 47.5, so 47 goes back and
  // 48 goes on; lines far outside end at five rows or at one.
  for (auto [y, line] : std::vector<std::pair<Integer, Integer>>{{47, 38}, {48, 57}, {300, 114}, {-40, 38}})
    EXPECT_EQ(Tree->SnapHeaderPanelHeight(y), line) << y;
  Tree->SetHeaderPanelRowCount(3);
  TdxTreeListColumn* c0 = AddColumn(100);
  TdxTreeListColumn* c1 = AddColumn(100);
  c0->SetHeaderMaxLineCount(0);
  c1->SetHeaderMaxLineCount(0);
  c1->SetBandIndex(Tree->Bands()->Add()->Index());
  c1->SetRowIndex(1);
  c0->SetRowIndex(0);
  // Band 0's last row is 0, band 1's last row is 1 after its empty row 0 is squeezed out.
  ASSERT_EQ(c1->RowIndex(), 0);
  // Band 0 has a single row of headers in a panel of three, so its cell may use all three lines.
  EXPECT_EQ(Tree->GetHeaderCellLineCount(0, 0, 0), 3);
  TdxTreeListColumn* c2 = AddColumn(100);
  c2->SetHeaderMaxLineCount(0);
  c2->SetBandIndex(1);
  c2->SetRowIndex(1);
  ASSERT_EQ(Tree->GetBandRowCount(1), 2);
  // With two rows in the band, the first keeps one line and the last takes the two that remain.
  EXPECT_EQ(Tree->GetHeaderCellLineCount(1, 0, 0), 1);
  EXPECT_EQ(Tree->GetHeaderCellLineCount(1, 1, 0), 2);
}

TEST_F(Layout, CellAndEditorRectanglesOfTheTopRow) {
  AddColumn(100);
  AddColumn(100);
  TdxTreeListNode* r0 = Tree->Add();
  // The first column loses 16 pixels on the left to the tree's indent; the top, 19, is the bottom
  // of the header panel.
  EXPECT_EQ(Tree->GetCellRect(r0, 0), Rect(16, 19, 100, 35));
  // The editor stops at 199, one pixel before the end of its column at 200.
  EXPECT_EQ(Tree->GetEditRect(r0, 1), Rect(100, 19, 199, 35));
  EXPECT_EQ(Tree->GetNodeRowRect(r0), Rect(0, 19, 400, 35));
  AddColumn(100);
  Resize(150, 200);
  // Column 2 starts at 200, outside a client area 150 wide. A rectangle of -1 marks a cell that is
  // not on the screen.
  EXPECT_EQ(Tree->GetCellRect(r0, 2), Rect(-1, -1, -1, -1)) << "beyond the right edge";
  EXPECT_EQ(Tree->GetEditRect(r0, 2), Rect(-1, -1, -1, -1));
}

TEST_F(Layout, TextWrapsIntoLinesOfTheGivenHeight) {
  struct Case {
    String text;
    Integer maxLines, lines, height;
  };
  // Five lines of 13 are 68 high with the margin.
  for (const Case& c : std::vector<Case>{{"aaaa bbbb cccc dddd eeee", -1, 5, 68},
                                          {"aaaa bbbb cccc dddd eeee", 2, 2, 29},
                                          {"aaaa bbbb cccc dddd eeee", 0, 0, 0},
                                          {"", -1, 0, 0}}) {
    // Starts at -1, so that the cases expecting 0 show that the height was really written.
    Integer height = -1;
    EXPECT_EQ(Tree->CalcTextLines(c.text, 40, 13, height, false, false, Tree->Font(), c.maxLines), c.lines)
        << c.maxLines;
    EXPECT_EQ(height, c.height) << c.maxLines;
  }
}

// A grid whose every level closes with a row footer.
class TFooterTree : public TdxTreeList {
public:
  explicit TFooterTree(TComponent* owner) : TdxTreeList(owner) {}
  bool HasRowFooterAtLevel(Integer) override { return true; }
};

TEST_F(Layout, RowFootersCloseEveryLevelALastChildEnds) {
  // A tree of its own is needed, since the fixture's tree does not give a footer to each level.
  auto* tree = new TFooterTree(Form);
  tree->SetParent(Form);
  UseTestFont(tree->Font());
  tree->SetShowRowFooter(true);
  TdxTreeListNode* r0 = tree->Add();
  TdxTreeListNode* a = r0->AddChild();
  TdxTreeListNode* b = a->AddChild();
  tree->Add();
  // b is the last child of a, and a is the last child of r0, so both levels end below b, the inner
  // one first: 1, then 0.
  EXPECT_EQ(tree->GetRowFooterCount(b), 2);
  EXPECT_EQ(tree->GetRowFooterLevel(b, 0), 1);
  EXPECT_EQ(tree->GetRowFooterLevel(b, 1), 0);
  // Just two footers stand below b, so asking for a third gives -1.
  EXPECT_EQ(tree->GetRowFooterLevel(b, 2), -1);
  EXPECT_EQ(tree->GetRowFooterCountBelow(b, 1), 1);
  // 16 + 2 x 22.
  EXPECT_EQ(tree->GetNodeHeight(b, tree->DefaultRowHeight(), true), 60);
  EXPECT_EQ(tree->GetRowFooterCount(a), 0) << "a node with children";
  EXPECT_EQ(tree->GetRowFooterCount(r0), 0) << "a root";
  EXPECT_EQ(tree->GetRowFooterCountBelow(a, 1), -1);
  tree->SetShowRowFooter(false);
  EXPECT_EQ(tree->GetRowFooterCount(b), 0);
}

TEST_F(Layout, ViewInfoOfBandsHeaderCellsAndRows) {
  Tree->SetShowBands(true);
  Tree->SetShowIndicator(true);
  AddColumn(100);
  AddColumn(100);
  // This band stays without columns, so it appears among the empty bands and not among the header
  // cells.
  TdxTreeListBand* empty = Tree->Bands()->Add();
  empty->SetWidth(60);
  Tree->Bands()->Items(0)->SetWidth(200);
  TdxTreeListNode* r0 = Tree->Add();
  r0->AddChild();
  // Without this the child would not be shown, and the view would have two rows, not three.
  r0->SetExpanded(true);
  Tree->Add();
  TdxTreeListViewInfo info;
  Tree->CalcViewInfo(info);
  ASSERT_EQ(info.Bands.size(), 2u);
  EXPECT_EQ(info.Bands[0].Rect, Rect(12, 0, 212, 19));
  EXPECT_EQ(info.Bands[1].Rect, Rect(212, 0, 272, 19));
  EXPECT_EQ(info.BandsRect, Rect(12, 0, 272, 19)) << "bands narrower than the strip";
  // The area to the right of the last band, from 12 + 200 + 60 = 272 on, belongs to no row or
  // panel.
  EXPECT_EQ(info.EmptyRowsRect, Rect(272, 0, 400, 200));
  ASSERT_EQ(info.HeaderCells.size(), 2u);
  EXPECT_EQ(info.HeaderCells[0].Rect, Rect(12, 19, 112, 38));
  EXPECT_TRUE(info.HeaderCells[0].FirstOfAll);
  EXPECT_TRUE(info.HeaderCells[1].LastInRow);
  ASSERT_EQ(info.EmptyBands.size(), 1u);
  EXPECT_EQ(info.EmptyBands[0].Rect, Rect(212, 19, 272, 38));
  ASSERT_EQ(info.Rows.size(), 3u);
  EXPECT_EQ(info.Rows[0].Node, r0);
  EXPECT_EQ(info.Rows[0].Height, 16);
  // Lines are not counted while rows have no automatic height.
  EXPECT_EQ(info.Rows[0].LineCount, -1);
  // Three rows of 16 below the header panel end at 86.
  EXPECT_EQ(info.LastRowBottom, 85);
  EXPECT_EQ(info.EmptyAreaRect, Rect(12, 86, 400, 200));
  EXPECT_EQ(info.IndicatorRect, Rect(0, 38, 12, 86));
  EXPECT_EQ(info.ContentRight, 12 + 260 - 1);
  EXPECT_EQ(info.FirstBandWidth, 200);
}

TEST_F(Layout, IndentPartsOfARow) {
  TdxTreeListNode* r0 = Tree->Add();
  TdxTreeListNode* child = r0->AddChild();
  r0->SetExpanded(true);
  TRect image, state, button, indent;
  // The 16 and the 100 are the row's bottom and the left edge of the first cell, which limits the
  // parts of the indent.
  Tree->CalcNodeIndentRects(r0, 0, 16, 100, image, state, button, indent);
  EXPECT_EQ(button, Rect(0, 0, 16, 16));
  EXPECT_TRUE(IsRectEmpty(&indent));
  Tree->CalcNodeIndentRects(child, 16, 32, 100, image, state, button, indent);
  EXPECT_TRUE(IsRectEmpty(&button)) << "no children";
  EXPECT_TRUE(IsRectEmpty(&image)) << "no image list";
  EXPECT_TRUE(IsRectEmpty(&indent)) << "nothing to the right of the indent";
  // With a child of its own the node gets a button, one level of 16 pixels further in, and the
  // level before it becomes the indent part.
  child->AddChild();
  Tree->CalcNodeIndentRects(child, 16, 32, 100, image, state, button, indent);
  EXPECT_EQ(button, Rect(16, 16, 32, 32));
  EXPECT_EQ(indent, Rect(0, 16, 16, 32));
  Tree->CalcNodeIndentRects(child, 16, 32, 20, image, state, button, indent);
  EXPECT_EQ(button, Rect(16, 16, 20, 32)) << "cut at the first cell's edge";
  // The first cell now starts where the button would, so nothing of the button is left.
  Tree->CalcNodeIndentRects(child, 16, 32, 16, image, state, button, indent);
  EXPECT_TRUE(IsRectEmpty(&button));

  AddColumn(100);
  TdxTreeListViewInfo info;
  Tree->CalcViewInfo(info);
  TdxTreeListHitCode code = htNone;
  // The child is the second row below the header: 19 + 16 = 35 to 51. X 20 lies in its button (16
  // to 32), 3 in the indent before it, and 40 beyond both.
  EXPECT_TRUE(Tree->HitTestNodeIndent(info, child, 35, 51, Point(20, 40), code));
  EXPECT_EQ(code, htExpandButton);
  EXPECT_TRUE(Tree->HitTestNodeIndent(info, child, 35, 51, Point(3, 40), code));
  EXPECT_EQ(code, htNodeIndent);
  EXPECT_FALSE(Tree->HitTestNodeIndent(info, child, 35, 51, Point(40, 40), code));
}

TEST_F(Layout, VisibleRowCountsAndTheScrollRange) {
  for (int i = 0; i < 20; i++) Tree->Add();
  Tree->CalcVisibleRowCounts();
  // Rows area 19 .. 200: 181 pixels of 16-pixel rows, 11 full ones and a part.
  EXPECT_EQ(Tree->FullVisibleRowCount(), 11);
  EXPECT_EQ(Tree->VisibleRowCount(), 12);
  Integer min, max, page, pos;
  Tree->GetVScrollInfo(min, max, page, pos);
  // The range runs over row indexes, 0 to 19 for twenty rows, and the page is the number of full
  // rows.
  EXPECT_EQ(max, 19);
  EXPECT_EQ(page, 11);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(Tree->GetRowsHeightFromTop(3), 48);
  Integer partly, fully;
  // Only three rows are left from row 17 on, yet the counts are those of a full page.
  Tree->CalcRowCountInHeight(Tree->Items(17), 181, partly, fully);
  EXPECT_EQ(fully, 11) << "the page ends at the last row";
  EXPECT_EQ(partly, 12);
}

}  // namespace

namespace {

TEST_F(Layout, RowHeightsOfColumnFontsAutoHeightAndPreview) {
  TdxTreeListColumn* c0 = AddColumn(100);
  TdxTreeListColumn* c1 = AddColumn(40);
  UseTestFont(c1->Font(), 20);
  EXPECT_EQ(Tree->DefaultRowHeight(), 23) << "a column font taller than the tree's";
  // Only a shown column in a shown band counts.
  c1->SetVisible(false);
  EXPECT_EQ(Tree->DefaultRowHeight(), 16);
  c1->SetVisible(true);
  TdxTreeListBand* hidden = Tree->Bands()->Add();
  // In a band of its own the column can be hidden through the band, without touching the column's
  // own visibility.
  c1->SetBandIndex(hidden->Index());
  EXPECT_EQ(Tree->DefaultRowHeight(), 23);
  hidden->SetVisible(false);
  EXPECT_EQ(Tree->DefaultRowHeight(), 16);
  hidden->SetVisible(true);
  EXPECT_EQ(Tree->DefaultRowHeight(), 23);
  // The column goes back to band 0 before its present band is deleted.
  c1->SetBandIndex(0);
  delete hidden;
  c1->SetFont(Tree->Font());
  EXPECT_EQ(Tree->DefaultRowHeight(), 16);

  TdxTreeListNode* r0 = Tree->Add();
  r0->SetStrings(0, "x");
  r0->SetStrings(1, "aaaa bbbb cccc");
  Tree->SetOptionsEx(Tree->OptionsEx() | tlxRowAutoHeight);
  // Column 1 is 40 wide and takes one word of four letters per line: 3 x 13 + 3 = 42.
  EXPECT_EQ(Tree->GetNodeHeight(r0, 16, true), 42) << "three wrapped lines";
  TdxTreeListViewInfo info;
  Tree->CalcViewInfo(info);
  ASSERT_EQ(info.Rows.size(), 1u);
  EXPECT_EQ(info.Rows[0].LineCount, 3);
  // The one-line cell is as high as the whole row, 19 + 42 = 61, since the tallest cell decides.
  EXPECT_EQ(Tree->GetCellRect(r0, 0), Rect(16, 19, 100, 61));
  Tree->SetMaxRowLineCount(2);
  // Cut to two lines: 2 x 13 + 3.
  EXPECT_EQ(Tree->GetNodeHeight(r0, 16, true), 29);
  // Back to a row of 16, so that the sums below contain the preview and no wrapped text.
  Tree->SetOptionsEx(Tree->OptionsEx() & ~tlxRowAutoHeight);

  Tree->SetOptionsEx(Tree->OptionsEx() & ~tlxAutoCalcPreviewLines);
  Tree->SetOptions(Tree->Options() | tloPreview);
  // 16 for the row, 2 x 13 for the preview text and 2 for its margin.
  EXPECT_EQ(Tree->GetNodeHeight(r0, 16, true), 44) << "two preview lines";
  Tree->SetShowGrid(true);
  // The separator, the row with its grid line, the preview, its grid line and margin, less the shared line.
  EXPECT_EQ(Tree->GetNodeHeight(r0, Tree->DefaultRowHeight(), true), 1 + 17 + 26 + 1 + 2 - 1);
  (void)c0;
}

TEST_F(Layout, EditorRectangleLosesTheGridLines) {
  AddColumn(100);
  AddColumn(100);
  TdxTreeListNode* r0 = Tree->Add();
  Tree->SetShowGrid(true);
  // The row is 19 .. 36, its grid line at the bottom.
  EXPECT_EQ(Tree->GetCellRect(r0, 0), Rect(16, 19, 100, 35));
  EXPECT_EQ(Tree->GetEditRect(r0, 0), Rect(16, 19, 99, 35));
  EXPECT_EQ(Tree->GetEditRect(r0, 1), Rect(100, 19, 199, 35));
  Tree->SetOptions(Tree->Options() & ~tloRowSelect);
  Tree->SetOptionsEx(Tree->OptionsEx() | tlxInvertSelect);
  // The frame makes the row 19 high, from 19 to 38. Without the grid line at the bottom and one
  // pixel of frame above and below, 20 to 36 remain.
  EXPECT_EQ(Tree->GetEditRect(r0, 0), Rect(15, 20, 99, 36));
  EXPECT_EQ(Tree->GetEditRect(r0, 1), Rect(100, 20, 198, 36));
}

TEST_F(Layout, BestFitCountsTheIndentOfTheTreeColumn) {
  TdxTreeListColumn* tree = AddColumn(100);
  TdxTreeListColumn* other = AddColumn(100);
  TdxTreeListNode* r0 = Tree->Add();
  r0->SetStrings(0, "ab");
  r0->SetStrings(1, "ab");
  r0->AddChild()->SetStrings(0, "abc");
  // Given no column, the call fits both of them.
  Tree->ApplyBestFit(nullptr);
  // The child's "abc" counts although the test never expands its parent: 21 + 32 + 14 = 67.
  EXPECT_EQ(tree->Width(), 3 * 7 + 2 * 16 + 2 * 7) << "the child's text, two levels and the margins";
  EXPECT_EQ(other->Width(), 4 * 7) << "the text and the margins";
}

TEST_F(Layout, ScrollBarsGoWhenEverythingFits) {
  auto* tree = new TdxTreeList(Form);
  tree->SetParent(Form);
  tree->SetBounds(0, 0, 300, 200);
  tree->Add();
  Form->Show();
  // The form is shown first, so that the window exists when the layout decides about its bars.
  tree->RefreshLayout();
  LONG style = GetWindowLong(tree->Handle(), GWL_STYLE);
  EXPECT_EQ(style & (WS_HSCROLL | WS_VSCROLL), 0);
  // A bar the rows need comes back; the one not asked for stays away.
  for (int i = 0; i < 30; i++) tree->Add();
  // Thirty-one rows do not fit into 200 pixels, so the vertical bar is needed; the horizontal one
  // is not among those asked for.
  tree->SetScrollBars(ssVertical);
  style = GetWindowLong(tree->Handle(), GWL_STYLE);
  EXPECT_NE(style & WS_VSCROLL, 0);
  EXPECT_EQ(style & WS_HSCROLL, 0);
}

}  // namespace

namespace {

TEST_F(Layout, BandPanelAndRowSizingPositions) {
  Tree->SetShowBands(true);
  // One margin of 6 serves the whole panel: 3 x 13 + 6 = 45, and one pixel less in the flat look.
  EXPECT_EQ(Tree->GetBandPanelHeight(3), 45);
  Tree->SetLookAndFeel(lfFlat);
  EXPECT_EQ(Tree->GetBandPanelHeight(3), 44);
  Tree->SetLookAndFeel(lfStandard);
  UseTestFont(Tree->BandFont(), 16);
  // Bottoms of one, two and three band rows of 16: 22, 38 and 54, the first midpoint 30.
  for (auto [y, rows] : std::vector<std::pair<Integer, Integer>>{{21, 0}, {22, 1}, {53, 2}, {54, 3}})
    EXPECT_EQ(Tree->CalcBandRowCountAt(y), rows) << y;
  EXPECT_EQ(Tree->SnapBandPanelHeight(29), 22);
  EXPECT_EQ(Tree->SnapBandPanelHeight(30), 38) << "a line on the midpoint goes to the later row";
  // The panel stops growing at five rows: 5 x 16 + 6 = 86.
  EXPECT_EQ(Tree->SnapBandPanelHeight(1000), 86);
  // The header panel keeps one row, however far up the line is dragged.
  EXPECT_EQ(Tree->CalcHeaderRowCountAt(-100), 1);

  TdxTreeListNode* r0 = Tree->Add();
  EXPECT_EQ(Tree->CalcRowLineHeightAt(r0, 40), 40);
  EXPECT_EQ(Tree->CalcRowLineHeightAt(r0, 5), 16) << "below the minimum the height stays";
  EXPECT_EQ(Tree->CalcRowLineHeightAt(nullptr, 40), 16);
  Integer maxY, minY;
  Tree->GetRowSizingBounds(r0, 50, maxY, minY);
  TRect row = Tree->GetNodeRowRect(r0);
  // The line cannot go above the row's minimum height of 16, nor below 199, the last pixel of the
  // client area.
  EXPECT_EQ(minY, row.Top + 16);
  EXPECT_EQ(maxY, 199);
}

}  // namespace

// A row's widths are worked out together and kept: asked for in any order, each is what it is worked out
// to be alone.
TEST_F(ColumnWidths, KeptWidthsOfARowAreThoseWorkedOutAlone) {
  C1->SetSizing(false);
  // The minimums now add up to 20 + 50 + 120 = 190, so the area of 90 below is too narrow for them
  // and the other two are not.
  C2->SetMinWidth(120);
  Tree->SetOptions(Tree->Options() | tloAutoWidth);
  for (Integer area : {400, 260, 90}) {
    Resize(area, 200);
    std::vector<Integer> alone;
    // The qualified name calls the base class's version directly, past the override of the
    // fixture's tree, and so gives the width worked out alone.
    for (Integer c = 0; c < 3; c++) alone.push_back(Tree->TCustomdxTreeList::GetColumnDisplayWidth(c));
    // A braced list is evaluated from left to right, so the columns are asked for from last to
    // first, against the order used above.
    EXPECT_EQ((std::vector<Integer>{Tree->GetColumnDisplayWidth(2), Tree->GetColumnDisplayWidth(1),
                                    Tree->GetColumnDisplayWidth(0)}),
              (std::vector<Integer>{alone[2], alone[1], alone[0]}))
        << area;
    // The widths must also fill the band exactly, with no pixel lost to rounding, even where the
    // band is wider than the client area.
    EXPECT_EQ(alone[0] + alone[1] + alone[2], Tree->GetBandDisplayWidth(0)) << area;
  }
}
