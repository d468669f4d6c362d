/*
 * Tests dragging of column headers and bands in the tree list, and the customizing form that takes
 * hidden columns and bands. A drag runs in a fixed order: the pointer is placed, the drag is
 * started, a move works out the drop place and shows image and arrows, and an end call or
 * CancelMode finishes it. The moves take their place from the real pointer, so tests set it with
 * PointAt or SetCursorPos before each step. Pixel positions rest on the fixture's fixed fonts and
 * 100-pixel columns. The second fixture adds closing the form and dragging out of its lists.
 */
#include <gtest/gtest.h>

#include "platform/ComCtrls.h"
#include "platform/WinApi.h"
#include "platform/WinMenus.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "platform/tests/GraphicsTestKit.h"
#include "treelist/tests/TreeListTestKit.h"

namespace {

// The arrows' point that CalcDropPosition returns when no arrows are to be shown.
constexpr TPoint kNone{-100, -100};

// A shown tree with two columns of 100 (header row y 0..19) whose drags the
// test steers by placing the pointer.
class DraggingTest : public TreeListLayoutTest {
protected:
  void SetUp() override {
    TreeListLayoutTest::SetUp();
    // Every character 7 x 13: header rows of 19.
    for (TFont* f : {Tree->Font(), Tree->BandFont(), Tree->HeaderFont(), Tree->PreviewFont()}) {
      // A font of known metrics keeps row heights and text widths the same wherever the tests run.
      f->SetName(FixedMetricsFontName);
      f->SetHeight(-13);
    }
    Tree->SetOptions(Tree->Options() | tloColumnMoving);
    A = AddColumn(100);
    B = AddColumn(100);
    A->SetCaption("Alpha");
    B->SetCaption("Beta");
    // The arrows stand above the header row: room for them on the form.
    Form->SetBounds(30, 50, 600, 400);
    Tree->SetBounds(20, 30, 400, 200);
    Form->Show();
    Application->ProcessMessages();
    // The drop points and arrow positions in the tests are written for this height. A failure here
    // ends the test before its body runs.
    ASSERT_EQ(Tree->HeaderRowHeight(), 19);
  }
  void PointAt(TPoint client) {
    TPoint s = Tree->ClientToScreen(client);
    SetCursorPos(s.X, s.Y);
  }
  // The drop place of a header (or band) dragged to a client point, and the
  // arrows' point in client coordinates.
  TdxHeaderPosInfo HeaderDrop(Integer column, TPoint client, TPoint& arrows) {
    TdxHeaderPosInfo pos;
    // The same variable carries the dragged point in and the arrows' point out, both in screen
    // coordinates, so it is converted before and after the call.
    arrows = Tree->ClientToScreen(client);
    Tree->CalcDropPosition(arrows, &pos, false, column, column);
    // kNone is a marker and not a position; converting it would spoil the comparison.
    if (arrows != kNone) arrows = Tree->ScreenToClient(arrows);
    return pos;
  }
  Integer BandDrop(Integer band, TPoint client, TPoint& arrows) {
    // A start value that is no valid target, so a call that leaves it unset is noticed.
    Integer target = 99;
    arrows = Tree->ClientToScreen(client);
    Tree->CalcDropPosition(arrows, &target, true, band, band);
    if (arrows != kNone) arrows = Tree->ScreenToClient(arrows);
    return target;
  }
  // Starts the drag without mouse messages. The column comes from the argument and not from the
  // point, so the point need not lie on that column's header.
  void StartHeaderDrag(TdxTreeListColumn* c, TPoint from) {
    PointAt(from);
    Tree->SetDragColumn(c->GetIndex());
    Tree->DoStartHeaderDragging(c->GetIndex());
  }
  // Drags column c from its header to a client point and drops it there.
  void DragHeader(TdxTreeListColumn* c, TPoint to, bool accept = true) {
    // The start point is the same for every column; only the drop point matters to the callers.
    StartHeaderDrag(c, TPoint{10, 10});
    PointAt(to);
    Tree->DragHeaderMove(to);
    Tree->EndColumnDrag(accept);
  }
  // A covers x 0 to 99 and B x 100 to 199 in a fresh fixture.
  TdxTreeListColumn *A = nullptr, *B = nullptr;
};

}  // namespace

TEST_F(DraggingTest, HeaderDropPlaces) {
  // Index of the dragged column, the pointer in client coordinates, the expected place and the
  // expected arrows. In the place the first number is the band and the third the position in it.
  struct Case {
    Integer Column;
    TPoint At;
    TdxHeaderPosInfo Pos;
    TPoint Arrows;
  };
  // The arrows' point lies 5 pixels left of the edge where the header will go and 9 above the row:
  // behind B the edge is 200, giving 195, and before A it is 0, giving -5. A neighbour's near half
  // changes nothing, because the header already stands on that side.
  const Case cases[] = {
      {0, {40, 10}, {0, 0, 0, dxhpNoChange}, kNone},      // over itself
      {0, {150, 10}, {0, 0, 1, dxhpNoChange}, kNone},     // the near half of its neighbour
      {0, {151, 10}, {0, 0, 1, dxhpMove}, {195, -9}},     // after the neighbour
      {0, {300, 10}, {0, 0, 1, dxhpMove}, {195, -9}},     // right of the bands
      {1, {20, 10}, {0, 0, 0, dxhpMove}, {-5, -9}},       // before the first
      {0, {40, 60}, {-1, -1, -1, dxhpNoPlace}, kNone},    // below the headers
      {1, {150, 60}, {-1, -1, -1, dxhpNoPlace}, kNone},
  };
  for (const Case& c : cases) {
    TPoint arrows;
    EXPECT_EQ(HeaderDrop(c.Column, c.At, arrows), c.Pos) << c.Column << " at " << c.At.X << "," << c.At.Y;
    EXPECT_EQ(arrows, c.Arrows) << c.Column << " at " << c.At.X << "," << c.At.Y;
  }
  // A column from the customizing form goes after the cell it is dropped behind.
  TPoint arrows;
  TdxHeaderPosInfo pos;
  arrows = Tree->ClientToScreen(TPoint{151, 10});
  // With -1 as the fourth argument no header leaves its place, so the spot behind B is 2. A
  // dropped there got 1, since its own move frees position 0.
  Tree->CalcDropPosition(arrows, &pos, false, -1, 1);
  EXPECT_EQ(pos, (TdxHeaderPosInfo{0, 0, 2, dxhpMove}));
}

TEST_F(DraggingTest, OnlyOwnColumnsBandsRefuseStrangers) {
  // Band 0 is set to cover x 0 to 199 and band 1 x 200 to 349, so the point at 260 is over band 1
  // and the one at 380 right of both.
  Tree->Bands()->Add()->SetWidth(150);
  Tree->Bands()->Items(0)->SetWidth(200);
  Tree->Bands()->Items(1)->SetOnlyOwnColumns(true);
  TdxTreeListColumn* c = AddColumn(100);
  c->SetBandIndex(1);
  Tree->RefreshLayout();
  TPoint arrows;
  // Over band 1's cell and right of the bands on that cell: refused, no change, no arrows.
  EXPECT_EQ(HeaderDrop(0, TPoint{260, 10}, arrows), (TdxHeaderPosInfo{1, 0, 0, dxhpNoChange}));
  EXPECT_EQ(arrows, kNone);
  EXPECT_EQ(HeaderDrop(0, TPoint{380, 10}, arrows), (TdxHeaderPosInfo{1, 0, 0, dxhpNoChange}));
  EXPECT_EQ(arrows, kNone);
  // Its own column moves inside it.
  EXPECT_EQ(HeaderDrop(2, TPoint{20, 10}, arrows).Kind, dxhpNoChange);
}

TEST_F(DraggingTest, BandDropTargets) {
  // The bands need no columns here. Both pointers are dangling from now on and must not be used in
  // the rest of the test.
  delete A;
  delete B;
  Tree->SetShowBands(true);
  Tree->Bands()->Items(0)->SetWidth(100);
  Tree->Bands()->Add()->SetWidth(100);
  Tree->Bands()->Add()->SetWidth(100);
  Tree->RefreshLayout();
  ASSERT_EQ(Tree->GetVisibleBandCount(), 3);
  Integer bandsTop = 0;
  // Pointer x, the expected target and the arrows. A target of -2 means the drop changes nothing,
  // -1 that the pointer is not over the bands, and 0 or more is the new index.
  struct Case {
    Integer X, Target;
    TPoint Arrows;
  };
  // Bands of 100 each, with band 0 dragged. At 140 it is over the near half of band 1, which is
  // where it stands already; from 160 to 240 it goes behind band 1, and from 260 on behind band 2,
  // even right of all bands.
  const Case cases[] = {
      {40, -2, kNone}, {140, -2, kNone}, {160, 1, {195, bandsTop - 9}}, {240, 1, {195, bandsTop - 9}},
      {260, 2, {295, bandsTop - 9}}, {350, 2, {295, bandsTop - 9}},
  };
  for (const Case& c : cases) {
    TPoint arrows;
    EXPECT_EQ(BandDrop(0, TPoint{c.X, 5}, arrows), c.Target) << c.X;
    EXPECT_EQ(arrows, c.Arrows) << c.X;
  }
  TPoint arrows;
  EXPECT_EQ(BandDrop(0, TPoint{160, 40}, arrows), -1);  // in the headers, not the bands
  // Dropped after the second band, the first band moves there.
  TdxTreeListBand* first = Tree->Bands()->Items(0);
  Tree->SetOptionsEx(Tree->OptionsEx() | tlxBandMoving);
  PointAt(TPoint{10, 5});
  Tree->SetDragBand(0);
  Tree->DoStartBandDragging(0);
  EXPECT_EQ(Tree->State(), tlsBandDragging);
  PointAt(TPoint{160, 5});
  // The empty point shows that the pointer's real position decides the drop place, not the
  // argument.
  Tree->DragBandMove(TPoint{});
  EXPECT_TRUE(Tree->ArrowsShown());
  Tree->EndBandDrag(true);
  // The band is followed by its pointer because the drop changes its index from 0 to 1.
  EXPECT_EQ(first->Index(), 1);
  EXPECT_FALSE(Tree->ArrowsShown());
  EXPECT_EQ(Tree->DragImageList(), nullptr);
}

TEST_F(DraggingTest, DroppingAHeaderMovesItOnce) {
  // Counts the header event, which must come once for one drop and name the dragged column.
  Integer moved = 0;
  std::vector<std::pair<Integer, Integer>> columnMoves;
  Tree->OnHeaderMoved = [&](TObject*, TdxTreeListColumn* c) {
    EXPECT_EQ(c, B);
    moved++;
  };
  // Records old and new position; moving B to the front must give exactly one pair, 1 to 0.
  Tree->OnColumnMoved = [&](TObject*, Integer from, Integer to) { columnMoves.push_back({from, to}); };
  std::vector<TdxTreeListColumn*> started;
  Tree->OnStartHeaderDragging = [&](TObject*, TdxTreeListColumn* c) { started.push_back(c); };
  StartHeaderDrag(B, TPoint{150, 10});
  EXPECT_EQ(Tree->State(), tlsColumnDragging);
  EXPECT_EQ(started, std::vector<TdxTreeListColumn*>{B});
  ASSERT_NE(Tree->DragImageList(), nullptr);
  EXPECT_TRUE(Tree->DragImageList()->Dragging());
  EXPECT_EQ(Tree->DragImageList()->Width(), 100);
  // Half of 100 by 19, rounded down: the image hangs by its middle. The header was grabbed at y
  // 10, so the hot spot does not follow the grab point.
  EXPECT_EQ(Tree->DragImageList()->GetHotSpot(), (TPoint{50, 9}));
  PointAt(TPoint{20, 10});
  Tree->DragHeaderMove(TPoint{});
  EXPECT_TRUE(Tree->ArrowsShown());
  EXPECT_EQ(Tree->ScreenToClient(Tree->DropPoint()), (TPoint{-5, -9}));
  // Over a valid drop place the tree's own cursor stays, unlike the delete cursor shown below the
  // headers.
  EXPECT_EQ(Tree->DragImageList()->DragCursor(), Tree->Cursor());
  Tree->EndColumnDrag(true);
  EXPECT_EQ(B->ColIndex(), 0);
  EXPECT_EQ(A->ColIndex(), 1);
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(columnMoves, (std::vector<std::pair<Integer, Integer>>{{1, 0}}));
  EXPECT_EQ(Tree->State(), tlsNormal);
  EXPECT_FALSE(Tree->ArrowsShown());
  EXPECT_EQ(Tree->DragImageList(), nullptr);
}

TEST_F(DraggingTest, TheMouseDragsAHeaderOncePastFivePixels) {
  auto at = [&](TPoint p) { return Tree->ClientToScreen(p); };
  // This test goes through mouse input, so the tree itself decides when a press turns into a drag.
  cctest::press(at(TPoint{150, 10}), true);
  EXPECT_EQ(Tree->State(), tlsColumnPressed);
  cctest::moveTo(at(TPoint{145, 10}));
  EXPECT_EQ(Tree->State(), tlsColumnPressed);  // 5 pixels are not yet a drag
  cctest::moveTo(at(TPoint{144, 10}));
  EXPECT_EQ(Tree->State(), tlsColumnDragging);
  // B keeps index 1 as a column; the drop changes its ColIndex, the position on show.
  EXPECT_EQ(Tree->DragColumn(), 1);
  cctest::moveTo(at(TPoint{20, 10}));
  EXPECT_TRUE(Tree->ArrowsShown());
  cctest::press(at(TPoint{20, 10}), false);
  EXPECT_EQ(Tree->State(), tlsNormal);
  EXPECT_EQ(B->ColIndex(), 0);
  EXPECT_FALSE(Tree->ArrowsShown());
  // Without column moving a pressed header stays a press.
  Tree->SetOptions(Tree->Options() & ~tloColumnMoving);
  cctest::press(at(TPoint{50, 10}), true);
  cctest::moveTo(at(TPoint{150, 10}));
  // A move of 100 pixels is far past the limit, so it is the missing option that holds the drag
  // back.
  EXPECT_EQ(Tree->State(), tlsColumnPressed);
  cctest::press(at(TPoint{150, 10}), false);
  // Still 0 from the first drag, so the press moved nothing.
  EXPECT_EQ(B->ColIndex(), 0);
}

TEST_F(DraggingTest, TheDragEndHandlerMayChangeOrRefuseTheDrop) {
  // Two ways to stop a drop: the handler either turns the place into one without change and leaves
  // accept set, or clears accept and leaves the place alone.
  for (bool refuse : {false, true}) {
    Tree->OnDragEndHeader = [&](TObject*, TdxTreeListColumn*, TPoint p, TdxHeaderPosInfo& pos, bool& accept) {
      // The handler gets the drop point in client coordinates, the same values that were passed to
      // DragHeader.
      EXPECT_EQ(p, (TPoint{20, 10}));
      EXPECT_EQ(pos, (TdxHeaderPosInfo{0, 0, 0, dxhpMove}));
      if (refuse) accept = false;
      else pos.Kind = dxhpNoChange;
    };
    DragHeader(B, TPoint{20, 10});
    EXPECT_EQ(B->ColIndex(), 1) << refuse;
  }
  // Removed so that the last drag shows the effect of the cancel alone.
  Tree->OnDragEndHeader = nullptr;
  DragHeader(B, TPoint{20, 10}, false);  // a cancelled drag drops nothing
  EXPECT_EQ(B->ColIndex(), 1);
}

TEST_F(DraggingTest, DroppingBelowTheHeadersHidesOnlyWhenCustomizing) {
  // The delete cursor shows, the image 16 px left of its centred place.
  StartHeaderDrag(A, TPoint{40, 10});
  PointAt(TPoint{40, 60});
  Tree->DragHeaderMove(TPoint{});
  // The cursor appears although the drop will hide nothing yet, since tloExtCustomizing is not set
  // until later in the test.
  EXPECT_EQ(Tree->DragImageList()->DragCursor(), crdxTLDelete);
  TPoint s = Tree->ClientToScreen(TPoint{40, 60});
  // Half the width of 100 puts the image's middle on the pointer, and 16 more move it to the left.
  EXPECT_EQ(Tree->DragImageList()->ImageRect().Left, s.X - 50 - 16);
  EXPECT_FALSE(Tree->ArrowsShown());
  Tree->EndColumnDrag(true);
  EXPECT_TRUE(A->Visible());

  Tree->SetOptions(Tree->Options() | tloExtCustomizing);
  // The column's own setting wins over the tree's option: the first drop below the headers leaves
  // A visible, and the same drop hides it once the setting is cleared.
  A->SetDisableCustomizing(true);
  DragHeader(A, TPoint{40, 60});
  EXPECT_TRUE(A->Visible());
  A->SetDisableCustomizing(false);
  DragHeader(A, TPoint{40, 60});
  EXPECT_FALSE(A->Visible());
  // The last visible column stays.
  DragHeader(B, TPoint{40, 60});
  EXPECT_TRUE(B->Visible());
}

TEST_F(DraggingTest, CancelModeTakesTheFeedbackAwayAndMovesNothing) {
  // Painting is finished before the first grab, so that a late repaint is not taken for a trace of
  // the drag.
  UpdateWindow(Tree->Handle());
  TRect screenArea{0, 0, 400, 200};
  OffsetRect(&screenArea, Tree->ClientToScreen(TPoint{}).X, Tree->ClientToScreen(TPoint{}).Y);
  // The pixels come from the screen and not from the tree's own drawing, so the drag image and
  // arrows laid over it are included.
  std::vector<COLORREF> before = Grab(nullptr, screenArea);
  StartHeaderDrag(B, TPoint{150, 10});
  PointAt(TPoint{20, 10});
  Tree->DragHeaderMove(TPoint{});
  ASSERT_TRUE(Tree->ArrowsShown());
  // Makes sure the drag was visible in the grabbed area; otherwise the last comparison would prove
  // nothing.
  EXPECT_NE(Grab(nullptr, screenArea), before);
  Tree->CancelMode();
  EXPECT_EQ(Tree->State(), tlsNormal);
  EXPECT_EQ(Tree->DragImageList(), nullptr);
  EXPECT_FALSE(Tree->ArrowsShown());
  EXPECT_EQ(B->ColIndex(), 1);
  // Areas uncovered by the feedback are repainted now, before they are compared.
  UpdateWindow(Tree->Handle());
  EXPECT_EQ(Grab(nullptr, screenArea), before);
}

TEST_F(DraggingTest, ARepaintDuringADragLeavesNoArrowTraces) {
  UpdateWindow(Tree->Handle());
  TRect screenArea{0, 0, 400, 200};
  TPoint origin = Tree->ClientToScreen(TPoint{});
  OffsetRect(&screenArea, origin.X, origin.Y);
  std::vector<COLORREF> painted = Grab(nullptr, screenArea);
  StartHeaderDrag(A, TPoint{40, 10});
  PointAt(TPoint{160, 10});
  Tree->DragHeaderMove(TPoint{});
  ASSERT_TRUE(Tree->ArrowsShown());
  Tree->Invalidate();
  // Forces a paint in the middle of the drag. Afterwards the arrows must be back and the feedback
  // lock at 0, so each hiding for the paint was matched by a showing.
  UpdateWindow(Tree->Handle());
  EXPECT_TRUE(Tree->ArrowsShown());
  EXPECT_EQ(Tree->DragFeedbackLock(), 0);
  Tree->CancelMode();
  EXPECT_EQ(Grab(nullptr, screenArea), painted);
}

TEST_F(DraggingTest, AHeaderNearTheLeftEndScrollsLeftEveryTick) {
  SetManualClock(true);
  // Together 600 pixels in a tree 400 wide, which gives the scroll position of 100 room on both
  // sides.
  for (TdxTreeListColumn* c : {A, B}) c->SetWidth(300);
  Tree->RefreshLayout();
  Tree->SetLeftCoord(100);
  ASSERT_EQ(Tree->LeftCoord(), 100);
  StartHeaderDrag(B, TPoint{250, 10});
  PointAt(TPoint{5, 10});
  Tree->DragHeaderMove(TPoint{});
  // An id of -1 means no scroll timer runs. The id and the direction are held by the unit and not
  // by the tree, so the test has to end with the timer gone.
  EXPECT_NE(dxTLUnit().ScrollTimerID, -1);
  EXPECT_TRUE(dxTLUnit().HorzScrollLeft);
  RunMessagesFor(99);
  EXPECT_EQ(Tree->LeftCoord(), 100);
  // Each tick of 100 ms scrolls 32 pixels: 100, 68, 36, 4. The next would give -28 and is held at
  // 0, where further ticks change nothing.
  for (Integer expected : {68, 36, 4, 0, 0}) {
    RunMessagesFor(100);
    EXPECT_EQ(Tree->LeftCoord(), expected);
  }
  // Away from the edge the next move kills it.
  Tree->SetLeftCoord(100);
  PointAt(TPoint{200, 10});
  Tree->DragHeaderMove(TPoint{});
  // The move itself ends the timer, so the 300 ms that follow leave the position at 100.
  EXPECT_EQ(dxTLUnit().ScrollTimerID, -1);
  RunMessagesFor(300);
  EXPECT_EQ(Tree->LeftCoord(), 100);
  // Near the right end it scrolls right.
  PointAt(TPoint{395, 10});
  Tree->DragHeaderMove(TPoint{});
  EXPECT_FALSE(dxTLUnit().HorzScrollLeft);
  RunMessagesFor(100);
  // One tick to the right adds the same 32 pixels to 100.
  EXPECT_EQ(Tree->LeftCoord(), 132);
  Tree->CancelMode();
  EXPECT_EQ(dxTLUnit().ScrollTimerID, -1);
}

TEST_F(DraggingTest, DragImagesAreTheHeaderAndBandButtons) {
  // Wider than the screen: as wide as the screen; hidden: its stored width.
  A->SetWidth(5000);
  Tree->RefreshLayout();
  // Builds the image without starting a drag; CancelMode then frees it before the next drag makes
  // its own.
  Tree->CreateHeaderDragImage(0);
  EXPECT_EQ(Tree->DragImageList()->Width(), GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(Tree->DragImageList()->Height(), 19);
  Tree->CancelMode();
  StartHeaderDrag(A, TPoint{10, 10});
  Tree->EndColumnDrag(false);
  // A hidden column has no header cell to measure, so the image takes the width of 77 set next.
  B->SetVisible(false);
  B->SetWidth(77);
  StartHeaderDrag(B, TPoint{10, 10});
  EXPECT_EQ(Tree->DragImageList()->Width(), 77);
  Tree->EndColumnDrag(false);
  EXPECT_EQ(Tree->DragImageList(), nullptr);
}

TEST_F(DraggingTest, PictureOfAHeaderDrag) {
  TdxTreeListColumn* c = AddColumn(100);
  c->SetCaption("Gamma");
  c->SetSorted(csUp);
  for (const char* row : {"one", "two", "three"}) {
    TdxTreeListNode* n = Tree->Add();
    n->SetStrings(0, row);
    n->SetStrings(1, String(row) + "-b");
    n->SetStrings(2, String(row) + "-c");
  }
  // Readable captions for the picture.
  for (TFont* f : {Tree->Font(), Tree->HeaderFont()}) UseTestFont(f);
  Tree->RefreshLayout();
  UpdateWindow(Tree->Handle());
  StartHeaderDrag(c, TPoint{250, 10});
  // x 103 is over the near half of Beta, so Gamma goes between Alpha and Beta. That edge is at
  // 100, and the arrows' point 5 to its left.
  PointAt(TPoint{103, 12});
  Tree->DragHeaderMove(TPoint{});
  ASSERT_TRUE(Tree->ArrowsShown());
  EXPECT_EQ(Tree->ScreenToClient(Tree->DropPoint()), (TPoint{95, -9}));
  // Lime arrow tips on the edge between Alpha and Beta, just above and below the header row.
  HDC screen = GetDC(nullptr);
  TPoint tip = Tree->ClientToScreen(TPoint{100, 3});
  // From y 3, 6 up is y -3, just above the header row, and 19 down is y 22, just below it.
  EXPECT_EQ(GetPixel(screen, tip.X, tip.Y - 6), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(screen, tip.X, tip.Y + Tree->HeaderRowHeight()), RGB(0, 255, 0));
  ReleaseDC(nullptr, screen);
  // The picture is written only when a folder is given. It takes the whole screen because the
  // arrows reach beyond the tree.
  if (const char* dir = std::getenv("VELTRANE_PNG_DIR"))
    SaveScreenToPng((String(dir) + "/treelist-header-drag.png").c_str());
  Tree->CancelMode();
}

TEST_F(DraggingTest, NodeAndBandDragImages) {
  // A node without images: the three nested focus frames from 20 px in, and the text.
  TdxTreeListNode* n = Tree->Add();
  n->SetStrings(0, "A rather long node text that ends in an ellipsis");
  Tree->CreateNodeDragImage(n, -1);
  TDragImageList* images = Tree->DragImageList();
  ASSERT_NE(images, nullptr);
  // The first column's 100, the 20 pixels before the frames, and 3 pixels of frames on either
  // side: 20 + 2 * 3 = 26.
  EXPECT_EQ(images->Width(), 100 + 26);
  // The same three frames above and below the line add 6.
  EXPECT_EQ(images->Height(), Tree->LineHeight() + 6);
  // A band: its display width, the band row's height; a hidden band its stored width.
  Tree->SetShowBands(true);
  Tree->Bands()->Add()->SetWidth(120);
  Tree->Bands()->Items(1)->SetVisible(false);
  Tree->RefreshLayout();
  PointAt(TPoint{10, 5});
  Tree->SetDragBand(0);
  Tree->DoStartBandDragging(0);
  // The list is asked for again, because the pointer fetched above belongs to the node's image.
  EXPECT_EQ(Tree->DragImageList()->Width(), Tree->GetBandDisplayWidth(0));
  EXPECT_EQ(Tree->DragImageList()->Height(), Tree->BandHeight());
  Tree->CancelMode();
  Tree->SetDragBand(1);
  Tree->DoStartBandDragging(1);
  EXPECT_EQ(Tree->DragImageList()->Width(), 120);
  Tree->CancelMode();
  EXPECT_EQ(Tree->DragImageList(), nullptr);
}

// ---------------------------------------------------------------------------
// The customizing form.

namespace {
// Adds the customizing form to the drag fixture. TearDown closes a form left open and runs the
// pending messages while the tree still exists, so nothing left over from the closing reaches a
// destroyed tree.
class CustomizingTest : public DraggingTest {
protected:
  void TearDown() override {
    Tree->EndColumnsCustomizing();
    ProcessPendingMessages();
    DraggingTest::TearDown();
  }
  // Width of a digit in the tree's font, measured on a screen canvas. It lets a test confirm the
  // character width its expected list size is based on.
  Integer Digit() {
    TdxScreenCanvas canvas;
    canvas->Font()->Assign(Tree->Font());
    return canvas->TextWidth("0");
  }
  // Copies the items in list order, so a comparison checks the sorting as well as the content.
  std::vector<String> ItemsOf(TdxCustomizingListBox* list) {
    std::vector<String> items;
    for (Integer i = 0; i < list->Items()->Count(); i++) items.push_back(list->Items()->Strings(i));
    return items;
  }
  // A press on an item, a move out of it to a client point of the tree, and the release there.
  void DragOutOfList(TdxCustomizingListBox* list, Integer item, TPoint treePoint) {
    TRect r = list->ItemRect(item);
    TPoint at{r.Left + 5, r.Top + 5};
    // The real pointer and the coordinates in the message must agree, since the drag code reads
    // the pointer itself.
    PointAt(Tree->ScreenToClient(list->ClientToScreen(at)));
    list->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.X, at.Y));
    PointAt(treePoint);
    // Given in the list's coordinates although the point lies outside it, as for a window that
    // holds the mouse capture. The values may be negative.
    TPoint there = list->ScreenToClient(Tree->ClientToScreen(treePoint));
    list->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(there.X, there.Y));
    list->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(there.X, there.Y));
    list->Perform(WM_LBUTTONUP, 0, MAKELPARAM(there.X, there.Y));
  }
};
}  // namespace

TEST_F(CustomizingTest, OneBandWithoutBandsOpensOneListOfHiddenColumns) {
  // Characters 7 x 14, so that 28 digits pass the tool window's smallest width: rows of 20.
  for (TFont* f : {Tree->Font(), Tree->HeaderFont()}) f->SetHeight(-14);
  Tree->RefreshLayout();
  ASSERT_EQ(Digit(), 7);
  TdxTreeListColumn* c = AddColumn(100);
  c->SetCaption("Gamma");
  TdxTreeListColumn* d = AddColumn(100);
  d->SetCaption("Delta");
  TdxTreeListColumn* e = AddColumn(100);
  e->SetCaption("Epsilon");
  c->SetVisible(false);
  e->SetVisible(false);
  d->SetVisible(false);
  // Delta is hidden too but must not be offered, which the list's content below checks.
  d->SetDisableCustomizing(true);
  Integer ends = 0;
  Tree->OnEndColumnsCustomizing = [&](TObject*) { ends++; };
  Tree->ColumnsCustomize();
  TForm* form = Tree->CustomizingForm();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(Tree->IsCustomizing());
  EXPECT_EQ(form->Caption(), "Customize");
  EXPECT_EQ(form->BorderStyle(), bsToolWindow);
  EXPECT_EQ(form->FormStyle(), fsStayOnTop);
  EXPECT_EQ(form->BorderIcons(), TBorderIcons{biSystemMenu});
  HMENU menu = GetSystemMenu(form->Handle(), FALSE);
  // The system menu is cut down to Move and Close.
  ASSERT_EQ(GetMenuItemCount(menu), 2);
  EXPECT_EQ(GetMenuItemID(menu, 0), UINT(SC_MOVE));
  EXPECT_EQ(GetMenuItemID(menu, 1), UINT(SC_CLOSE));
  // With no bands shown there is nothing to choose between, so the list sits directly on the form
  // without pages.
  EXPECT_EQ(form->FindComponent("PageControl"), nullptr);
  EXPECT_EQ(Tree->CustomizingBandsList(), nullptr);
  TdxHeadersListBox* list = Tree->CustomizingHeadersList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Parent(), form);
  EXPECT_EQ(list->ItemHeight(), 20);
  // 28 digits of 7 pixels each; the height is 11 rows of 20.
  EXPECT_EQ(list->ClientWidth(), 196);
  EXPECT_EQ(list->ClientHeight(), 11 * 20);
  // Sorted, without the column that may not be customized.
  EXPECT_EQ(ItemsOf(list), (std::vector<String>{"Epsilon", "Gamma"}));
  // Each item carries its column's index, because the sorted position says nothing about the
  // column.
  EXPECT_EQ(list->ItemObject(0), e->GetIndex());
  // Hiding a column lists it at the next layout pass.
  B->SetVisible(false);
  EXPECT_EQ(ItemsOf(list), (std::vector<String>{"Beta", "Epsilon", "Gamma"}));
  form->Close();
  // The tree forgets the form as soon as it closes, without waiting for messages.
  EXPECT_EQ(Tree->CustomizingForm(), nullptr);
  EXPECT_FALSE(Tree->IsCustomizing());
  EXPECT_EQ(ends, 1);
}

TEST_F(CustomizingTest, ShownBandsGiveTwoPages) {
  Tree->SetShowBands(true);
  Tree->Bands()->Add()->SetCaption("Second");
  Tree->Bands()->Add()->SetCaption("Hidden band");
  // Only hidden bands are listed, so this is the single item expected on the bands page.
  Tree->Bands()->Items(2)->SetVisible(false);
  Tree->ColumnsCustomize();
  TForm* form = Tree->CustomizingForm();
  ASSERT_NE(form, nullptr);
  auto* pages = dynamic_cast<TPageControl*>(form->FindComponent("PageControl"));
  ASSERT_NE(pages, nullptr);
  ASSERT_EQ(pages->PageCount(), 2);
  EXPECT_EQ(pages->Pages(0)->Name(), "tsBands");
  EXPECT_EQ(pages->Pages(0)->Caption(), "    Bands    ");
  EXPECT_EQ(pages->Pages(1)->Name(), "tsHeaders");
  EXPECT_EQ(pages->Pages(1)->Caption(), "   Headers   ");
  EXPECT_TRUE(pages->HotTrack());
  EXPECT_EQ(ItemsOf(Tree->CustomizingBandsList()), std::vector<String>{"Hidden band"});
  // 11 rows again, but of 19 pixels, as this test keeps the fixture's font height of 13.
  EXPECT_EQ(Tree->CustomizingBandsList()->ClientHeight(), 11 * 19);
  // A header drag shows the headers page, a band drag the bands page.
  StartHeaderDrag(A, TPoint{10, 30});
  EXPECT_EQ(pages->ActivePageIndex(), 1);
  Tree->CancelMode();
}

TEST_F(CustomizingTest, ReopeningRestoresPositionAndSelections) {
  Tree->SetShowBands(true);
  Tree->Bands()->Add()->SetCaption("B2");
  Tree->Bands()->Add()->SetCaption("B3");
  // These become columns 2, 3 and 4, after A and B. All three are hidden and fill items 0 to 2 of
  // the headers list.
  for (Integer i = 0; i < 3; i++) {
    TdxTreeListColumn* c = AddColumn(50);
    c->SetCaption(String("Hidden ") + char('a' + i));
    c->SetVisible(false);
  }
  Tree->Bands()->Items(1)->SetVisible(false);
  Tree->Bands()->Items(2)->SetVisible(false);
  Tree->ColumnsCustomize();
  TForm* form = Tree->CustomizingForm();
  ASSERT_NE(form, nullptr);
  // First opening: the bottom-right corner on the parent form's.
  TRect parent{}, own{};
  GetWindowRect(Form->Handle(), &parent);
  GetWindowRect(form->Handle(), &own);
  EXPECT_EQ(own.Right, parent.Right);
  EXPECT_EQ(own.Bottom, parent.Bottom);
  // The last item is chosen in both lists. The two hidden bands stay, so 1 is valid again later,
  // while 2 in the headers list stops being valid when one column is shown.
  Tree->CustomizingBandsList()->SetItemIndex(1);
  Tree->CustomizingHeadersList()->SetItemIndex(2);
  form->SetBounds(70, 80, form->Width(), form->Height());
  form->Close();
  ProcessPendingMessages();
  // Fewer hidden columns now: the saved index is out of range and stays unset.
  Tree->Columns(4)->SetVisible(true);
  Tree->ColumnsCustomize();
  // The pointer is fetched again because reopening creates a new form.
  form = Tree->CustomizingForm();
  EXPECT_EQ(form->Left(), 70);
  EXPECT_EQ(form->Top(), 80);
  EXPECT_EQ(Tree->CustomizingBandsList()->ItemIndex(), 1);
  EXPECT_EQ(Tree->CustomizingHeadersList()->ItemIndex(), -1);
  // Opening again closes the open form first.
  Tree->ColumnsCustomize();
  EXPECT_NE(Tree->CustomizingForm(), nullptr);
  ProcessPendingMessages();
}

TEST_F(CustomizingTest, NothingToCustomizeOpensNothing) {
  // Bands are not shown by default in this fixture, so without the header neither page would have
  // anything to offer.
  Tree->SetShowHeader(false);
  Tree->ColumnsCustomize();
  EXPECT_EQ(Tree->CustomizingForm(), nullptr);
}

TEST_F(CustomizingTest, AHiddenColumnDraggedOntoTheHeadersShowsThere) {
  TdxTreeListColumn* c = AddColumn(80);
  c->SetCaption("Gamma");
  c->SetVisible(false);
  Tree->ColumnsCustomize();
  TdxHeadersListBox* list = Tree->CustomizingHeadersList();
  ASSERT_EQ(list->Items()->Count(), 1);
  list->SetItemIndex(0);
  // x 20 is in the near half of Alpha, so the column goes in front of it, to position 0.
  DragOutOfList(list, 0, TPoint{20, 10});
  EXPECT_TRUE(c->Visible());
  EXPECT_EQ(c->ColIndex(), 0);
  EXPECT_EQ(Tree->State(), tlsNormal);
  EXPECT_EQ(list->Items()->Count(), 0);
  // And back: a header dropped on the form hides.
  TRect r{};
  GetWindowRect(Tree->CustomizingForm()->Handle(), &r);
  // Gamma, 80 wide, now stands first, so Alpha covers x 80 to 179 and 110 lies on it.
  StartHeaderDrag(A, TPoint{110, 10});
  // Set in screen coordinates, as the form is a window of its own and not part of the tree's
  // client area.
  SetCursorPos(r.Left + 20, r.Top + 40);
  Tree->DragHeaderMove(TPoint{});
  // Over the form the cursor is the ordinary drag cursor and not the delete one. The drop hides
  // the column although tloExtCustomizing is not set.
  EXPECT_EQ(Tree->DragImageList()->DragCursor(), crDrag);
  Tree->EndColumnDrag(true);
  EXPECT_FALSE(A->Visible());
  EXPECT_EQ(ItemsOf(list), std::vector<String>{"Alpha"});
}

// Apart from the number of items, the result is meant to be judged by eye from the saved picture.
TEST_F(CustomizingTest, PictureOfTheHeadersPage) {
  for (TFont* f : {Tree->Font(), Tree->HeaderFont(), Tree->BandFont()}) {
    f->SetName("Liberation Sans");
    f->SetHeight(-12);
  }
  Tree->SetShowBands(true);
  Tree->SetLookAndFeel(lfFlat);
  Tree->Bands()->Items(0)->SetCaption("Main");
  Tree->Bands()->Add()->SetCaption("Extra");
  Tree->Bands()->Items(1)->SetVisible(false);
  for (const char* name : {"Customer", "Order date", "Amount", "Region"}) {
    TdxTreeListColumn* c = AddColumn(60);
    c->SetCaption(name);
    c->SetVisible(false);
  }
  Tree->RefreshLayout();
  Tree->ColumnsCustomize();
  TForm* form = Tree->CustomizingForm();
  ASSERT_NE(form, nullptr);
  auto* pages = static_cast<TPageControl*>(form->FindComponent("PageControl"));
  // The headers page is brought to the front before its item is selected, so that the picture
  // shows the list with a selection.
  pages->SetActivePageIndex(1);
  Tree->CustomizingHeadersList()->SetItemIndex(1);
  form->SetBounds(440, 120, form->Width(), form->Height());
  Application->ProcessMessages();
  // The four added columns; the hidden band belongs to the other page and is not counted.
  EXPECT_EQ(Tree->CustomizingHeadersList()->Items()->Count(), 4);
  if (const char* dir = std::getenv("VELTRANE_PNG_DIR"))
    SaveScreenToPng((String(dir) + "/treelist-customizing-form.png").c_str());
}
