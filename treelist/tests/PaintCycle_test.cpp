/*
 * Checks what a tree list holds during a paint and gives back afterwards, and how its sizing line
 * and drop arrows are drawn and undone. The probe tree overrides the group panel painter, which
 * runs in mid-paint, and stores the brush count, the work bitmap's presence and the feedback lock
 * there; the tests compare these with the state once the paint has ended. Mouse modes are written
 * straight into the tree's fields, so cancelling and feedback run without mouse input. The
 * feedback test stripes the window or screen and compares grabbed pixels. One layout test uses the
 * base fixture's plain tree.
 */
#include <gtest/gtest.h>

#include "platform/WinApi.h"
#include "platform/tests/GraphicsTestKit.h"
#include "treelist/tests/TreeListTestKit.h"

namespace {

// A tree with a group panel whose painter counts the live brushes (all the
// paint's brushes exist by then) and may fail; its mouse modes can be set.
class TPaintProbeTree : public TdxTreeList {
public:
  explicit TPaintProbeTree(TComponent* owner) : TdxTreeList(owner) {}
  Integer GetGroupPanelHeight() override { return 20; }
  // The three readings are stored before the throw, so a failing paint records them as well.
  void DrawGroupPanel(TCanvas* canvas, const TRect& rect, HBRUSH brush) override {
    Brushes = GetGdiObjectCount(OBJ_BRUSH);
    SawBitmap = WorkBitmap() != nullptr;
    SawLock = DragFeedbackLock();
    if (Fail) throw Exception("painting failed");
  }
  // Omitted arguments reset their fields, so SetMode(tlsNormal) also clears the pressed band and
  // column to -1 and both button flags.
  void SetMode(TdxTreeListState state, Integer band = -1, Integer column = -1, bool bandButton = false,
               bool headerButton = false) {
    FState = state;
    FPressedBand = band;
    FPressedColumn = column;
    FBandButtonDown = bandButton;
    FHeaderButtonDown = headerButton;
  }
  // -1 means the painter has not run yet; a real count or lock is 0 or more.
  int Brushes = -1;
  bool SawBitmap = false;
  Integer SawLock = -1;
  bool Fail = false;
};

class PaintCycleTest : public TreeListLayoutTest {
protected:
  void SetUp() override {
    TreeListLayoutTest::SetUp();
    Tree->SetVisible(false);
    Probe = new TPaintProbeTree(Form);
    // Without border and scroll bars the client area is the full 300 x 150, the size of the
    // canvases painted into.
    Probe->SetBorderStyle(bsNone);
    Probe->SetScrollBars(ssNone);
    Probe->SetParent(Form);
    Probe->SetBounds(0, 0, 300, 150);
    for (TFont* f : {Probe->Font(), Probe->BandFont(), Probe->HeaderFont(), Probe->PreviewFont()}) UseTestFont(f);
    Probe->RefreshLayout();
  }
  // One paint of the probe into a memory DC.
  void PaintProbe() {
    MemCanvas m(300, 150);
    Probe->Perform(WM_PRINTCLIENT, WPARAM(m.dc), PRF_CLIENT);
  }
  TPaintProbeTree* Probe = nullptr;
};

// The fixed-metrics face, so band rows are exactly the font's pixel height.
void UseFixedFont(TFont* font, Integer pixelHeight) {
  font->SetName(FixedMetricsFontName);
  font->SetHeight(-pixelHeight);
}

}  // namespace

TEST_F(PaintCycleTest, ColumnsGetABrushOnlyWhenTheirColourDiffersFromTheTrees) {
  auto* a = Probe->CreateColumn(TdxTreeListColumn::StaticClass(), Form);
  auto* b = Probe->CreateColumn(TdxTreeListColumn::StaticClass(), Form);
  a->SetColor(Probe->Color());
  b->SetColor(Probe->Color());
  PaintProbe();
  int same = Probe->Brushes;
  // Guards the baseline: if the painter never ran, Brushes would still be -1 and the later
  // comparisons would prove nothing.
  ASSERT_GT(same, 0);
  b->SetColor(clRed);
  PaintProbe();
  EXPECT_EQ(Probe->Brushes, same + 1);
  // Equal as RGB is equal: the window colour spelled as a number makes none.
  b->SetColor(ColorToRGB(Probe->Color()));
  PaintProbe();
  EXPECT_EQ(Probe->Brushes, same);
  EXPECT_TRUE(Probe->SawBitmap);
  EXPECT_EQ(Probe->SawLock, 1);
  EXPECT_EQ(Probe->WorkBitmap(), nullptr);
}

TEST_F(PaintCycleTest, AFailingStepStillReleasesEverything) {
  Probe->CreateColumn(TdxTreeListColumn::StaticClass(), Form)->SetColor(clRed);
  MemCanvas m(300, 150);
  // A successful paint comes first, so objects the tree creates once and keeps are already in the
  // baseline count. The canvas outlives both counts and cancels out.
  Probe->Perform(WM_PRINTCLIENT, WPARAM(m.dc), PRF_CLIENT);
  const int before = GetGdiObjectCount();
  Probe->Fail = true;
  EXPECT_THROW(Probe->Perform(WM_PRINTCLIENT, WPARAM(m.dc), PRF_CLIENT), Exception);
  EXPECT_EQ(GetGdiObjectCount(), before);
  EXPECT_EQ(Probe->WorkBitmap(), nullptr);
  EXPECT_EQ(Probe->DragFeedbackLock(), 0);
}

TEST_F(PaintCycleTest, CancelModeEndsPressesAndLeavesOtherStatesAlone) {
  Probe->SetMode(tlsBandPressed, 2);
  Probe->CancelMode();
  EXPECT_EQ(Probe->State(), tlsNormal);
  EXPECT_EQ(Probe->PressedBand(), -1);
  Probe->SetMode(tlsColumnPressed, -1, 1);
  Probe->CancelMode();
  EXPECT_EQ(Probe->State(), tlsNormal);
  EXPECT_EQ(Probe->PressedColumn(), -1);
  Probe->SetMode(tlsHeaderButtonPressed, -1, -1, false, true);
  Probe->CancelMode();
  EXPECT_EQ(Probe->State(), tlsNormal);
  EXPECT_FALSE(Probe->HeaderButtonDown());
  Probe->SetMode(tlsBandButtonPressed, -1, -1, true, false);
  Probe->CancelMode();
  EXPECT_EQ(Probe->State(), tlsNormal);
  EXPECT_FALSE(Probe->BandButtonDown());
  // Nonzero values go in with the states that must survive, so a CancelMode that cleared fields
  // regardless of state would show up here.
  for (TdxTreeListState kept : {tlsNormal, tlsEditing}) {
    Probe->SetMode(kept, 3, 4, true, true);
    Probe->CancelMode();
    EXPECT_EQ(Probe->State(), kept);
    EXPECT_EQ(Probe->PressedBand(), 3);
    EXPECT_EQ(Probe->PressedColumn(), 4);
    EXPECT_TRUE(Probe->BandButtonDown());
  }
}

TEST_F(TreeListLayoutTest, BandPanelHeightsAndRowCountsAtASizingLine) {
  Tree->SetShowBands(true);
  UseFixedFont(Tree->BandFont(), 13);
  Tree->RefreshLayout();
  // The heights fit rows times font height plus 6, or plus 5 when flat: 3 * 13 + 6 = 45 and 3 * 13
  // + 5 = 44.
  EXPECT_EQ(Tree->GetBandPanelHeight(3), 45);
  Tree->SetLookAndFeel(lfFlat);
  EXPECT_EQ(Tree->GetBandPanelHeight(3), 44);
  Tree->SetLookAndFeel(lfStandard);
  UseFixedFont(Tree->BandFont(), 16);
  Tree->RefreshLayout();
  // A row counts once its full panel height is reached. With a 16 px font one row needs 16 + 6 =
  // 22 and three need 54, so 21 gives 0 and 53 still gives 2.
  struct {
    Integer y, rows;
  } cases[] = {{21, 0}, {22, 1}, {53, 2}, {54, 3}};
  for (auto c : cases) EXPECT_EQ(Tree->CalcBandRowCountAt(c.y), c.rows) << c.y;
  // Unlike the band count, which may be 0, the header count stays at least 1, even for a line
  // above the panel.
  for (Integer y : {-100, 0, 5, 40}) EXPECT_GE(Tree->CalcHeaderRowCountAt(y), 1) << y;
}

// ---------------------------------------------------------------------------
// Feedback drawn on the window and the screen.


TEST_F(PaintCycleTest, SizingLinesAndDropArrowsUndoThemselves) {
  Probe->SetShowBands(true);
  Probe->CreateColumn(TdxTreeListColumn::StaticClass(), Form);
  Form->Show();
  Application->ProcessMessages();
  // Pending paints are flushed before the stripes go on; a late one would overwrite them and spoil
  // the comparison with the grabbed pixels.
  UpdateWindow(Probe->Handle());
  TRect client = Probe->ClientRect();
  StripeWindow(Probe->Handle(), client);
  std::vector<COLORREF> before = Grab(Probe->Handle(), client);
  for (TdxTreeListState state : {tlsColumnSizing, tlsBandSizing, tlsRowSizing, tlsHeaderPanelSizing}) {
    Probe->SetMode(state);
    Probe->SetSizingPos(state == tlsColumnSizing || state == tlsBandSizing ? 41 : 77);
    Probe->DrawSizingLine();
    std::vector<COLORREF> drawn = Grab(Probe->Handle(), client);
    EXPECT_NE(drawn, before) << state;
    // The line is the inverse of what lies beneath it.
    if (state == tlsColumnSizing || state == tlsBandSizing) {
      HDC dc = GetDC(Probe->Handle());

      EXPECT_EQ(GetPixel(dc, 41, 120), before[size_t(120 * client.Width() + 41)] ^ 0xFFFFFF);
      // The column line is one pixel wide and the band line two, so x = 42 changes just for the
      // band.
      EXPECT_EQ(GetPixel(dc, 42, 120) != before[size_t(120 * client.Width() + 42)], state == tlsBandSizing);
      ReleaseDC(Probe->Handle(), dc);
    }
    // Inverting twice gives back the old pixels, so the same call that draws the line removes it.
    Probe->DrawSizingLine();
    EXPECT_EQ(Grab(Probe->Handle(), client), before) << state;
  }

  // Hidden feedback nests: only the outermost pair takes the line away and back.
  Probe->SetMode(tlsColumnSizing);
  Probe->SetSizingPos(41);
  Probe->DrawSizingLine();
  std::vector<COLORREF> shown = Grab(Probe->Handle(), client);
  Probe->HideDragFeedback();
  EXPECT_EQ(Grab(Probe->Handle(), client), before);
  Probe->HideDragFeedback();
  // Two hides need two shows: the lock goes 1, 2, 1, 0, and the line returns at 0.
  Probe->ShowDragFeedback();
  EXPECT_EQ(Grab(Probe->Handle(), client), before);
  Probe->ShowDragFeedback();
  EXPECT_EQ(Grab(Probe->Handle(), client), shown);
  EXPECT_EQ(Probe->DragFeedbackLock(), 0);
  // A paint while the line shows keeps it, drawn again over the new pixels.
  Probe->Invalidate();
  UpdateWindow(Probe->Handle());
  HDC dc = GetDC(Probe->Handle());
  COLORREF withLine = GetPixel(dc, 41, 120);
  // This call takes the line off again, leaving the freshly painted pixel to compare with the
  // inverted one read before.
  Probe->DrawSizingLine();

  EXPECT_EQ(withLine, GetPixel(dc, 41, 120) ^ 0xFFFFFF);
  ReleaseDC(Probe->Handle(), dc);
  Probe->SetMode(tlsNormal);

  // Drop arrows at screen (20, 30) with header rows 19 px high: a box 11 x 37.
  UseFixedFont(Probe->HeaderFont(), 13);
  Probe->RefreshLayout();
  ASSERT_EQ(Probe->HeaderRowHeight(), 19);
  TRect screenArea{0, 0, 60, 90};
  StripeWindow(nullptr, screenArea);
  std::vector<COLORREF> screenBefore = Grab(nullptr, screenArea);
  Probe->SetDropPoint(TPoint{20, 30});
  Probe->DrawDropArrows(true);
  EXPECT_TRUE(Probe->ArrowsShown());
  HDC screen = GetDC(nullptr);
  // x = 25 is the middle of the 11 px box starting at 20. The first two points lie in its upper
  // end and the last two in its lower end, whose bottom row is 30 + 37 - 1 = 66.
  for (TPoint p : {TPoint{25, 31}, TPoint{25, 35}, TPoint{25, 61}, TPoint{25, 65}})
    EXPECT_EQ(GetPixel(screen, p.X, p.Y), RGB(0, 255, 0)) << p.X << "," << p.Y;
  EXPECT_EQ(GetPixel(screen, 20, 33), RGB(0, 0, 0));
  ReleaseDC(nullptr, screen);
  // The same call toggles: a second one puts the saved screen pixels back and clears ArrowsShown.
  Probe->DrawDropArrows(true);
  EXPECT_FALSE(Probe->ArrowsShown());
  EXPECT_EQ(Grab(nullptr, screenArea), screenBefore);
}
