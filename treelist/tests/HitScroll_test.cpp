/*
 * Checks how a tree list maps client points to its parts and how it scrolls, by comparing exact
 * pixel positions, scroll-bar records and update regions. Both fixtures set a font of known
 * metrics first, since the expected numbers follow from headers 19 and rows 16 pixels high. The
 * scrolling tests drive a subclass through its setters or through window messages, and those that
 * look at repainting empty the update region first, so that what they find comes from the step
 * under test.
 */
#include <gtest/gtest.h>

#include "platform/WinApi.h"
#include "treelist/tests/TreeListTestKit.h"

namespace {

// A tree that counts its scroll-bar writes and may keep its bars.
class TScrollTree : public TdxTreeList {
public:
  explicit TScrollTree(TComponent* owner) : TdxTreeList(owner) {}
  bool KeepScrollBars() override { return Keep; }
  void WriteScrollBar(int bar, const SCROLLINFO& info) override {
    Writes++;
    TdxTreeList::WriteScrollBar(bar, info);
  }
  bool Keep = false;
  int Writes = 0;
};

// The rectangles of a window's update region.
std::vector<TRect> Invalid(HWND window) {
  // GetUpdateRgn fills an existing region, hence the empty one made first. The rectangles are
  // taken out before the region is deleted; a window with nothing to repaint gives an empty list.
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  GetUpdateRgn(window, rgn, FALSE);
  std::vector<TRect> rects = GetRegionRects(rgn);
  DeleteObject(rgn);
  return rects;
}

// The fixed-metrics face 13 pixels high: header rows of 19 and rows of 16 pixels.
void UseFixed(TCustomdxTreeList* tree) {
  for (TFont* f : {tree->Font(), tree->BandFont(), tree->HeaderFont(), tree->PreviewFont()}) {
    f->SetName(FixedMetricsFontName);
    f->SetHeight(-13);
  }
}

// The smallest rectangle around the whole list, empty for an empty list. UnionRect ignores an
// empty operand, so the zero start does not pull the result to the origin.
TRect Box(const std::vector<TRect>& rects) {
  TRect box{};
  for (const TRect& r : rects) UnionRect(&box, &box, &r);
  return box;
}

// Five roots under two columns of 100 pixels. The first root has two children but stays collapsed,
// so visible row i is R[i] and covers 19 + 16 * i up to 35 + 16 * i.
class HitTest : public TreeListLayoutTest {
protected:
  void SetUp() override {
    TreeListLayoutTest::SetUp();
    UseFixed(Tree);
    AddColumn(100);
    AddColumn(100);
    for (int i = 0; i < 5; i++) R[i] = Tree->Add();
    R[0]->AddChild();
    R[0]->AddChild();
    Tree->RefreshLayout();
  }
  TdxTreeListNode* R[5] = {};
};

}  // namespace

TEST_F(HitTest, CodesAcrossHeadersRowsAndEdges) {
  ASSERT_EQ(Tree->HeaderRowHeight(), 19);
  ASSERT_EQ(Tree->DefaultRowHeight(), 16);
  struct Case {
    // Rows run from 19 to 99 and columns to 200. So (150, 43) is row (43 - 19) / 16 = 1 in column
    // 1, (300, 27) is beside the columns but still in row 0, and y 110 is below the last row. Both
    // 98 and 102 name column 0, whose right edge is at 100.
    Integer x, y;
    TdxTreeListHitCode code;
    Integer column, band, row;
    Integer node;  // root index, -1 for none
  } cases[] = {
      {50, 5, htColumnHeader, 0, 0, -1, -1},  {98, 5, htColumnEdge, 0, 0, -1, -1},
      {102, 5, htColumnEdge, 0, 0, -1, -1},   {198, 5, htColumnEdge, 1, 0, -1, -1},
      {8, 27, htExpandButton, -1, -1, 0, 0},  {50, 27, htCell, 0, 0, 0, 0},
      {150, 43, htCell, 1, 0, 1, 1},          {300, 27, htRowSpace, -1, -1, 0, 0},
      {50, 110, htNone, -1, -1, -1, -1},      {500, 5, htOutside, -1, -1, -1, -1},
  };
  for (const Case& c : cases) {
    TdxTreeListHitInfo hit = Tree->GetHitInfo(TPoint{c.x, c.y});
    EXPECT_EQ(hit.HitCode, c.code) << c.x << "," << c.y;
    EXPECT_EQ(hit.Column, c.column) << c.x << "," << c.y;
    EXPECT_EQ(hit.Row, c.row) << c.x << "," << c.y;
    EXPECT_EQ(hit.Node, c.node < 0 ? nullptr : R[c.node]) << c.x << "," << c.y;
    if (c.code == htColumnHeader || c.code == htCell) {
      EXPECT_EQ(hit.Band, c.band) << c.x << "," << c.y;
    }
    EXPECT_EQ(Tree->GetHitTestAt(c.x, c.y), c.code);
    EXPECT_EQ(Tree->GetNodeAt(c.x, c.y), hit.Node);
  }
  // Row edges without an indicator: the bottom 4 pixels of a row, the top 4 of
  // every row but the first.
  Tree->SetOptionsEx(Tree->OptionsEx() | tlxRowSizing);
  // Row 0 covers 19 to 34, so 33 is in its bottom 4 pixels. 37 is in the top 4 of row 1 and still
  // names row 0, the row above that edge. 21 is in the top 4 of the first row, which have no row
  // above to size.
  struct Edge {
    Integer y;
    TdxTreeListHitCode code;
    Integer row;
  } edges[] = {{33, htRowEdge, 0}, {37, htRowEdge, 0}, {21, htCell, 0}, {45, htCell, 1}};
  for (const Edge& e : edges) {
    TdxTreeListHitInfo hit = Tree->GetHitInfo(TPoint{50, e.y});
    EXPECT_EQ(hit.HitCode, e.code) << e.y;
    EXPECT_EQ(hit.Row, e.row) << e.y;
  }
  EXPECT_TRUE(IsHitRowContent(htCell));
  EXPECT_FALSE(IsHitRowContent(htRowSpace));
}

TEST_F(HitTest, IndicatorCornersAndTheFooter) {
  Tree->SetShowIndicator(true);
  Tree->SetShowFooter(true);
  Tree->SetShowBands(true);
  Tree->RefreshLayout();
  TdxTreeListViewInfo info;
  Tree->CalcViewInfo(info);
  EXPECT_EQ(Tree->GetHitTestAt(3, info.BandsRect.Top + 2), htBandCorner);
  EXPECT_EQ(Tree->GetHitTestAt(3, info.HeadersRect.Top + 2), htHeaderCorner);
  // 20 pixels down is past the 16 of the first row, so this is the second.
  TdxTreeListHitInfo hit = Tree->GetHitInfo(TPoint{3, info.RowsRect.Top + 20});
  EXPECT_EQ(hit.HitCode, htIndicator);
  EXPECT_EQ(hit.Node, R[1]);
  hit = Tree->GetHitInfo(TPoint{info.IndicatorRect.Right + 150, info.FooterRect.Top + 5});
  EXPECT_EQ(hit.HitCode, htFooter);
  EXPECT_EQ(hit.Column, 1);
  EXPECT_EQ(Tree->GetHitTestAt(info.BandsRect.Left + 50, info.BandsRect.Top + 2), htBand);
}

namespace {

class ScrollTest : public TreeListLayoutTest {
protected:
  void SetUp() override {
    TreeListLayoutTest::SetUp();
    Tree->SetVisible(false);
    S = new TScrollTree(Form);
    S->SetBorderStyle(bsNone);
    S->SetParent(Form);
    UseFixed(S);
    // The bars' sizes are added so that, with both showing and no border, 400 x 100 remains for
    // the client. Columns of 600 pixels and ten rows are too much for it, so both bars are needed.
    S->SetBounds(0, 0, 400 + GetSystemMetrics(SM_CXVSCROLL), 100 + GetSystemMetrics(SM_CYHSCROLL));
    for (int i = 0; i < 2; i++) S->CreateColumn(TdxTreeListColumn::StaticClass(), Form)->SetWidth(300);
    for (int i = 0; i < 10; i++) Roots[i] = S->Add();
    Form->Show();
    S->RefreshLayout();
    Application->ProcessMessages();
  }
  SCROLLINFO Bar(int bar) {
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    GetScrollInfo(S->Handle(), bar, &si);
    return si;
  }
  void Send(UINT msg, WPARAM wp, LPARAM lp = 0) { SendMessage(S->Handle(), msg, wp, lp); }
  TScrollTree* S = nullptr;
  TdxTreeListNode* Roots[10] = {};
};

}  // namespace

TEST_F(ScrollTest, OffsetsClampAndFollowTheBars) {
  ASSERT_EQ(S->ClientWidth(), 400);
  ASSERT_EQ(S->ClientHeight(), 100);
  S->SetLeftCoord(-10);
  EXPECT_EQ(S->LeftCoord(), 0);
  S->SetLeftCoord(1000);
  // Columns of 600 in a client of 400 leave 200 to scroll; the page step below stops there too.
  EXPECT_EQ(S->LeftCoord(), 200);
  S->SetLeftCoord(0);
  // The message carries no position, so the tree has to read it from the bar; 37 there becomes an
  // offset of 36.
  SetScrollPos(S->Handle(), SB_HORZ, 37, FALSE);
  Send(WM_HSCROLL, SB_THUMBTRACK);
  EXPECT_EQ(S->LeftCoord(), 36);
  S->SetLeftCoord(0);
  Send(WM_HSCROLL, SB_LINERIGHT);
  EXPECT_EQ(S->LeftCoord(), S->Metrics().DigitWidth);
  EXPECT_GT(S->Metrics().DigitWidth, 0);
  S->SetLeftCoord(0);
  Send(WM_HSCROLL, SB_PAGERIGHT);
  EXPECT_EQ(S->LeftCoord(), 200);

  SCROLLINFO v = Bar(SB_VERT);
  EXPECT_EQ(v.nMin, 0);
  EXPECT_EQ(v.nMax, 9);
  // Below the 19 pixel header 81 remain, which is 5 whole rows of 16, so the top index ends at 10
  // - 5 = 5.
  EXPECT_EQ(v.nPage, 5u);
  SCROLLINFO h = Bar(SB_HORZ);
  EXPECT_EQ(h.nMax, 599);
  EXPECT_EQ(h.nPage, 400u);
  S->SetTopIndex(8);
  EXPECT_EQ(S->TopIndex(), 5);
  EXPECT_EQ(Bar(SB_VERT).nPos, 5);
  S->SetTopIndex(0);
  // The wheel distance is the signed high word: -120 is one notch towards the user and moves one
  // row down.
  Send(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-120)));
  EXPECT_EQ(S->TopIndex(), 1);
  Send(WM_MOUSEWHEEL, MAKEWPARAM(0, 120));
  EXPECT_EQ(S->TopIndex(), 0);
  Send(WM_VSCROLL, SB_BOTTOM);
  EXPECT_EQ(S->TopIndex(), 5);
  Send(WM_VSCROLL, SB_PAGEUP);
  EXPECT_EQ(S->TopIndex(), 0);
}

TEST_F(ScrollTest, ScrollingRepaintsOnlyWhatItUncovers) {
  UpdateWindow(S->Handle());
  ASSERT_TRUE(Invalid(S->Handle()).empty());
  S->SetLeftCoord(50);
  EXPECT_EQ(Box(Invalid(S->Handle())), (TRect{350, 0, 400, 100}));
  // The bars are written only when something changed.
  S->Writes = 0;
  S->UpdateScrollBars();
  EXPECT_EQ(S->Writes, 0);
  S->SetLeftCoord(60);
  EXPECT_GT(S->Writes, 0);

  // A fixed left band: the whole client repaints.
  S->SetLeftCoord(0);
  UpdateWindow(S->Handle());
  S->SetDefaultLayout(false);
  TdxTreeListBand* second = S->Bands()->Add();
  S->Columns(1)->SetBandIndex(1);
  S->Bands()->Items(0)->SetFixed(bfLeft);
  second->SetWidth(600);
  S->RefreshLayout();
  // Layout changes can invalidate too, so the region is emptied again before the scroll being
  // checked.
  UpdateWindow(S->Handle());
  S->SetLeftCoord(50);
  EXPECT_EQ(S->LeftCoord(), 50);
  EXPECT_EQ(Box(Invalid(S->Handle())), S->ClientRect());
}

TEST_F(ScrollTest, BarsGoWhenEverythingFitsUnlessKept) {
  for (bool keep : {false, true}) {
    S->Keep = keep;
    // Starts the second pass from the small size again, as the first left the tree at 700 x 300,
    // where 600 pixels of columns and 19 + 160 of header and rows fit.
    S->SetBounds(0, 0, 400 + GetSystemMetrics(SM_CXVSCROLL), 100 + GetSystemMetrics(SM_CYHSCROLL));
    S->RefreshLayout();
    LONG style = GetWindowLong(S->Handle(), GWL_STYLE);
    ASSERT_EQ(style & (WS_HSCROLL | WS_VSCROLL), WS_HSCROLL | WS_VSCROLL) << keep;
    S->SetBounds(0, 0, 700, 300);
    Application->ProcessMessages();
    style = GetWindowLong(S->Handle(), GWL_STYLE);
    EXPECT_EQ(style & (WS_HSCROLL | WS_VSCROLL), keep ? WS_HSCROLL | WS_VSCROLL : 0) << keep;
  }
}

TEST_F(ScrollTest, CursorsEraseAndTheFlatBorder) {
  auto cursorAt = [&](Integer x, Integer y) {
    TPoint p = S->ClientToScreen(TPoint{x, y});
    // WM_SETCURSOR brings a hit code but no coordinates, so the hit test with the screen point
    // goes first. The arrow set next makes a cursor that the tree leaves alone read as the arrow.
    Send(WM_NCHITTEST, 0, MAKELPARAM(p.X, p.Y));
    ::SetCursor(LoadCursor(nullptr, IDC_ARROW));
    Send(WM_SETCURSOR, WPARAM(S->Handle()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return GetCursor();
  };
  EXPECT_EQ(cursorAt(299, 5), Screen->Cursors(crHSplit));
  EXPECT_EQ(cursorAt(50, 5), LoadCursor(nullptr, IDC_ARROW));
  S->SetOptionsEx(S->OptionsEx() | tlxRowSizing);
  // 34 is the last pixel of row 0, within its sizing edge; in the sizing state below, the cursor
  // holds away from an edge too.
  EXPECT_EQ(cursorAt(50, 19 + 15), Screen->Cursors(crVSplit));
  S->SetState(tlsRowSizing);
  EXPECT_EQ(cursorAt(150, 60), Screen->Cursors(crVSplit));
  S->SetState(tlsNormal);
  EXPECT_EQ(SendMessage(S->Handle(), WM_ERASEBKGND, 0, 0), 1);

  // Flat with a single border: the client is one pixel in on every side.
  S->SetBorderStyle(bsSingle);
  S->SetLookAndFeel(lfFlat);
  S->SetScrollBars(ssNone);
  S->SetBounds(0, 0, 200, 100);
  EXPECT_EQ(S->ClientWidth(), 198);
  EXPECT_EQ(S->ClientHeight(), 98);
  TRect window;
  GetWindowRect(S->Handle(), &window);
  EXPECT_EQ(S->ClientToScreen(TPoint{0, 0}), (TPoint{window.Left + 1, window.Top + 1}));
}

TEST_F(ScrollTest, ResetToFirstNodeAndScrollingRows) {
  S->SetTopIndex(5);
  S->SetFocusedNode(Roots[7]);
  int changes = 0;
  struct Count : TObject {
    int* n;
    void Changed(TObject*, TdxTreeListNode*, TdxTreeListNode*) { ++*n; }
  } count;
  count.n = &changes;
  // Hooked up after the focus was moved to Roots[7], so the count covers the reset alone, which
  // must stay silent.
  S->OnChangeNode = TTLChangeNodeEvent(&count, &Count::Changed);
  S->ResetToFirstNode();
  EXPECT_EQ(S->FocusedNode(), Roots[0]);
  EXPECT_EQ(S->TopNode(), Roots[0]);
  EXPECT_EQ(changes, 0);

  // A first band narrower than the rows: its strip is the dotted lines' part.
  S->Columns(0)->SetWidth(100);
  S->Columns(1)->SetWidth(100);
  S->RefreshLayout();
  UpdateWindow(S->Handle());
  ASSERT_TRUE(Invalid(S->Handle()).empty());
  // Moves the rows up by one, uncovering 16 pixels at the bottom. The first band is expected to
  // repaint over its full height as well, so the wanted region is the union of the two.
  S->ScrollRowsBy(-16);
  TRect rows = S->GetRowsRect();
  Integer firstBand = S->GetBandDisplayWidth(0);
  HRGN want = CreateRectRgn(rows.Left, rows.Bottom - 16, rows.Right, rows.Bottom);
  HRGN strip = CreateRectRgn(rows.Left, rows.Top, rows.Left + firstBand, rows.Bottom);
  CombineRgn(want, want, strip, RGN_OR);
  HRGN got = CreateRectRgn(0, 0, 0, 0);
  GetUpdateRgn(S->Handle(), got, FALSE);
  // Compares shapes: the bounding box of this L would be the whole rows area and would hide a full
  // repaint.
  EXPECT_TRUE(EqualRgn(want, got));

  for (HRGN r : {want, strip, got}) DeleteObject(r);
}

TEST_F(ScrollTest, RendersAFlatTreeWithBothBars) {
  S->SetBorderStyle(bsSingle);
  S->SetLookAndFeel(lfFlat);
  S->SetBounds(10, 10, 300, 150);
  Form->SetColor(clWhite);
  Application->ProcessMessages();
  UpdateWindow(Form->Handle());
  LONG style = GetWindowLong(S->Handle(), GWL_STYLE);
  ASSERT_EQ(style & (WS_HSCROLL | WS_VSCROLL), WS_HSCROLL | WS_VSCROLL);
  // The window DC covers the frame and the bars, with 0, 0 at the window's outer corner; a client
  // DC would miss them.
  HDC dc = GetWindowDC(S->Handle());
  TRect window;
  GetWindowRect(S->Handle(), &window);
  Integer w = window.Width(), h = window.Height();
  // The one-pixel sunken frame: shadow on top and left, light on the right and bottom.
  EXPECT_EQ(GetPixel(dc, 5, 0), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(GetPixel(dc, 0, 5), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(GetPixel(dc, w - 1, 5), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(GetPixel(dc, 5, h - 1), GetSysColor(COLOR_BTNHIGHLIGHT));
  // The box where the bars meet, in button face.
  EXPECT_EQ(GetPixel(dc, w - 1 - GetSystemMetrics(SM_CXVSCROLL) / 2, h - 1 - GetSystemMetrics(SM_CYHSCROLL) / 2),
            GetSysColor(COLOR_BTNFACE));
  ReleaseDC(S->Handle(), dc);
  if (const char* dir = std::getenv("VELTRANE_PNG_DIR"))
    SaveWindowToPng(Form->Handle(), (String(dir) + "/treelist-flat-bars.png").c_str());
}
