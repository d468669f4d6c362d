#include <gtest/gtest.h>

#include "dbgrid/dxDBGrid.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/WinApi.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "platform/tests/ControlsTestKit.h"
#include "platform/tests/TestDataSet.h"

#include <memory>

namespace {

// A dataset without record numbers: its grid shows a five-position bar.
class TUnnumberedDataSet : public TTestDataSet {
public:
  bool IsSequenced() const override { return false; }
};

// Counts its events and remembers the record current at the last one.
struct TEvents : TObject {
  TDataSet* DS = nullptr;
  Integer ChangeNodeEx = 0, DblClicks = 0, DblClickID = 0;
  void Changed(TObject*) { ChangeNodeEx++; }
  void DblClick(TObject*) {
    DblClicks++;
    DblClickID = DS->FieldByName("ID")->AsInteger();
  }
  void Bang(TObject*, TdxTreeListNode*, String& text) { text += "!"; }
};

// A grid with its fields' columns over ID 1..n, NAME "N001".., NOTE, its rows
// area exactly ten rows high.
class GridModeTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Form = form(420, 320);
    Form->Font()->SetName(FixedMetricsFontName);
    Form->Font()->SetHeight(-13);
    Form->Show();
    Grid = new TdxDBGrid(Form);
    Grid->SetParent(Form);
    Grid->SetBorderStyle(bsNone);
    Grid->SetScrollBars(ssVertical);
    Grid->SetBounds(0, 0, 400, 250);
    Source = new TDataSource(Form);
    Grid->SetDefaultFields(true);
    Grid->SetDataSource(Source);
    Open(100);
  }
  void TearDown() override {
    ControlsTest::TearDown();
    DS.reset();
  }
  void Open(Integer rows, bool sequenced = true) {
    Source->SetDataSet(nullptr);
    DS.reset(sequenced ? new TTestDataSet() : new TUnnumberedDataSet());
    DS->AddFieldDef("ID", ftInteger);
    DS->AddFieldDef("NAME", ftString, 10);
    DS->AddFieldDef("NOTE", ftString, 20);
    for (Integer i = 1; i <= rows; i++) DS->AddRow({i, Format("N%.3d", i), "abcdefghij"});
    Source->SetDataSet(DS.get());
    DS->Open();
    FitRows(20);
  }
  // Makes the rows area halfRows half rows high.
  void FitRows(Integer halfRows) {
    for (int pass = 0; pass < 3; pass++) {
      Integer want = halfRows * H() / 2;
      Grid->SetBounds(0, 0, 400, Grid->Height() + want - Grid->GetRowsRect().Height());
    }
    ASSERT_EQ(Grid->GetRowsRect().Height(), halfRows * H() / 2);
  }
  Integer H() { return Grid->DefaultRowHeight(); }
  String Name(Integer row) { return Grid->GetCellText(Grid->Items(row), 1); }
  void Scroll(UINT message, Integer code, Integer thumb = -1) {
    if (thumb >= 0) SetScrollPos(Grid->Handle(), message == WM_VSCROLL ? SB_VERT : SB_HORZ, thumb, FALSE);
    Grid->Perform(message, WPARAM(code), 0);
  }
  SCROLLINFO VBar() {
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    GetScrollInfo(Grid->Handle(), SB_VERT, &si);
    return si;
  }
  TForm* Form = nullptr;
  TdxDBGrid* Grid = nullptr;
  TDataSource* Source = nullptr;
  std::unique_ptr<TTestDataSet> DS;
  TEvents Events;
};

}  // namespace

TEST_F(GridModeTest, TheOptionsDecideTheLoadMode) {
  struct Case {
    bool LoadAll, Partial;
    bool Grid, PartialMode, LoadAllMode;
  } cases[] = {
      {false, false, true, false, false},
      {false, true, false, true, false},
      {true, false, false, false, true},
      {true, true, false, false, true},
  };
  Grid->SetDefaultFields(false);
  for (const Case& c : cases) {
    TdxDBGridOptions o = TdxDBGridOptions::FromInt(dxDBGridDefaultOptions);
    if (c.LoadAll) o << egoLoadAllRecords;
    Grid->SetOptions(o);
    Grid->SetPartialLoad(c.Partial);
    SCOPED_TRACE(Format("load all %d, partial %d", Integer(c.LoadAll), Integer(c.Partial)));
    EXPECT_EQ(Grid->IsGridMode(), c.Grid);
    EXPECT_EQ(Grid->IsPartialLoadMode(), c.PartialMode);
    EXPECT_EQ(Grid->IsLoadAllMode(), c.LoadAllMode);
    EXPECT_EQ(Grid->CanBufferRecords(), !c.LoadAll);
  }
  EXPECT_EQ(Grid->GetVisibleRowCapacity(), 11);

  // A smart refresh needs its option and a record between the dataset's ends, outside partial loading.
  Grid->SetOptions(TdxDBGridOptions::FromInt(dxDBGridDefaultOptions));
  Grid->SetPartialLoad(false);
  DS->MoveBy(5);
  EXPECT_FALSE(Grid->IsSmartRefresh());
  Grid->SetOptions(Grid->Options() + TdxDBGridOptions{egoSmartRefresh, egoSmartReload});
  EXPECT_TRUE(Grid->IsSmartRefresh());
  EXPECT_FALSE(Grid->IsSmartReload());
  DS->First();
  EXPECT_FALSE(Grid->IsSmartRefresh());
  DS->MoveBy(5);
  Grid->SetPartialLoad(true);
  EXPECT_FALSE(Grid->IsSmartRefresh());
}

TEST_F(GridModeTest, TheRootNodesAreTheBufferRows) {
  ASSERT_EQ(Grid->ColumnCount(), 3);
  EXPECT_EQ(Grid->Count(), 10);
  EXPECT_EQ(Name(0), "N001");
  EXPECT_EQ(Name(9), "N010");
  EXPECT_EQ(Grid->GetNodeValue(Grid->Items(4), 0), Variant(5));
  EXPECT_EQ(Grid->GetVisibleRowCount(), 10);
  EXPECT_EQ(Grid->DataLink()->BufferCount(), 10);
  EXPECT_EQ(Grid->FocusedNode()->Index(), Grid->DataLink()->ActiveRecord());
  EXPECT_TRUE(Grid->IsFirstNode(Grid->FocusedNode()));

  // The focus follows the dataset; the rows follow its window.
  DS->MoveBy(4);
  EXPECT_EQ(Grid->FocusedNode(), Grid->Items(4));
  DS->Last();
  EXPECT_EQ(Name(0), "N091");
  EXPECT_EQ(Grid->FocusedNode(), Grid->Items(9));
  EXPECT_TRUE(Grid->IsLastVisibleNode(Grid->FocusedNode()));
  // Reading a row leaves the dataset where it was.
  EXPECT_EQ(Name(3), "N094");
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "N100");

  // A filter leaves a row per record that passes, the bar stays.
  DS->SetFilter("ID < 5");
  DS->SetFiltered(true);
  EXPECT_EQ(Grid->Count(), 4);
  EXPECT_EQ(Name(3), "N004");
  EXPECT_NE(GetWindowLong(Grid->Handle(), GWL_STYLE) & WS_VSCROLL, 0);
  DS->SetFiltered(false);
  EXPECT_EQ(Grid->Count(), 10);

  // A dataset shorter than the rows area has a row per record.
  Open(4);
  EXPECT_EQ(Grid->Count(), 4);
  DS->Close();
  EXPECT_EQ(Grid->Count(), 0);
}

TEST_F(GridModeTest, ScrollCodesAndFocusingMoveTheDataset) {
  struct Case {
    const char* What;
    Integer Start;  // First then MoveBy(Start), or Last then MoveBy(Start) when negative
    Integer Code;
    Integer RecNo;
  } cases[] = {
      {"line up above the first row", -7, SB_LINEUP, 90},
      {"line down below the last row", 2, SB_LINEDOWN, 11},
      {"page down", 2, SB_PAGEDOWN, 13},
      {"page up", -7, SB_PAGEUP, 83},
      {"top", 40, SB_TOP, 1},
      {"bottom", 2, SB_BOTTOM, 100},
      {"thumb track moves nothing", 2, SB_THUMBTRACK, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    if (c.Start < 0) DS->Last();
    else DS->First();
    DS->MoveBy(c.Start);
    Scroll(WM_VSCROLL, c.Code);
    EXPECT_EQ(DS->RecNo(), c.RecNo);
  }
  EXPECT_TRUE(Grid->Focused());

  DS->First();
  DS->MoveBy(2);
  ASSERT_EQ(Grid->FocusedNode(), Grid->Items(2));
  Grid->Items(5)->SetFocused(true);
  EXPECT_EQ(DS->RecNo(), 6);
  EXPECT_EQ(Grid->FocusedNode(), Grid->Items(5));
}

// The wheel over a grid that has not the focus scrolls the records there; the
// list the user works in keeps the focus and its place.
TEST_F(GridModeTest, TheWheelOverAGridWithoutTheFocusScrollsOnlyTheGrid) {
  auto* List = new TListBox(Form);
  List->SetParent(Form);
  List->SetBounds(0, 260, 100, 50);
  for (Integer i = 0; i < 30; i++) List->Items()->Add(Format("item %d", i));
  List->SetFocus();
  ProcessPendingMessages();
  ASSERT_TRUE(List->Focused());
  DS->First();
  DS->MoveBy(2);
  TPoint Over = Grid->ClientToScreen(TPoint{100, Grid->GetRowsRect().Top + 5});
  SetCursorPos(Over.X, Over.Y);
  struct Case {
    int Delta;
    Integer RecNo;
  } cases[] = {{-WHEEL_DELTA, 11}, {WHEEL_DELTA, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Delta);
    mouse_event(MOUSEEVENTF_WHEEL, 0, 0, DWORD(c.Delta), 0);
    ProcessPendingMessages();
    EXPECT_EQ(DS->RecNo(), c.RecNo);
    EXPECT_TRUE(List->Focused());
    EXPECT_EQ(List->TopIndex(), 0);
  }
}

TEST_F(GridModeTest, AHalfRowStripShowsNoRecord) {
  FitRows(21);
  EXPECT_EQ(Grid->DataLink()->BufferCount(), 10);
  EXPECT_EQ(Grid->Count(), 10);
  Integer min = 0, max = 0, page = 0, pos = 0;
  Grid->GetVScrollInfo(min, max, page, pos);
  EXPECT_EQ(page, 10);
  TdxTreeListViewInfo info;
  Grid->CalcViewInfo(info);
  EXPECT_EQ(info.Rows.size(), 10u);
  EXPECT_EQ(info.EmptyAreaRect.Height(), H() / 2);
  // The strip is painted as the empty rows area, in the grid's colour.
  TRect rows = Grid->GetRowsRect();
  EXPECT_EQ(cctest::pixel(Grid, rows.Left + 30, rows.Bottom - 2), cctest::sys(clWindow));
  cctest::savePng(Form, "dbgrid-grid-mode-half-row.png");
  Scroll(WM_VSCROLL, SB_PAGEDOWN);
  EXPECT_EQ(DS->RecNo(), 11);
}

TEST_F(GridModeTest, TheThumbMovesTheDataset) {
  struct Case {
    Integer Position, RecNo;
  } numbered[] = {{1, 1}, {100, 100}, {37, 37}};
  for (const Case& c : numbered) {
    DS->MoveBy(50);
    Scroll(WM_VSCROLL, SB_THUMBPOSITION, c.Position);
    EXPECT_EQ(DS->RecNo(), c.RecNo) << c.Position;
  }
  // Without record numbers: first, a page up, nothing, a page down, last.
  Open(100, false);
  Case unnumbered[] = {{0, 1}, {1, 41}, {2, 51}, {3, 61}, {4, 100}};
  for (const Case& c : unnumbered) {
    DS->First();
    DS->MoveBy(50);
    Scroll(WM_VSCROLL, SB_THUMBPOSITION, c.Position);
    EXPECT_EQ(DS->RecNo(), c.RecNo) << c.Position;
  }
}

TEST_F(GridModeTest, TheVerticalBarShowsTheRecordNumber) {
  Open(50);
  DS->MoveBy(6);
  Integer min = 0, max = 0, page = 0, pos = 0;
  Grid->GetVScrollInfo(min, max, page, pos);
  EXPECT_EQ(min, 1);
  EXPECT_EQ(page, 10);
  EXPECT_EQ(max, 59);
  EXPECT_EQ(pos, 7);
  EXPECT_EQ(VBar().nPos, 7);
  // A record being inserted has no number: the bar stays.
  DS->Insert();
  EXPECT_EQ(VBar().nPos, 7);
  Grid->GetVScrollInfo(min, max, page, pos);
  EXPECT_EQ(pos, 7);
  DS->Cancel();

  Open(50, false);
  struct Case {
    Integer Move, Pos;
  } cases[] = {{0, 0}, {5, 2}, {100, 4}};
  for (const Case& c : cases) {
    DS->First();
    if (c.Move) DS->MoveBy(c.Move);
    Grid->GetVScrollInfo(min, max, page, pos);
    EXPECT_EQ((std::vector<Integer>{min, page, max, pos}), (std::vector<Integer>{0, 0, 4, c.Pos})) << c.Move;
  }
}

TEST_F(GridModeTest, AScrollWithinThePageMovesThePixels) {
  DS->MoveBy(9);
  ASSERT_EQ(Grid->DataLink()->ActiveRecord(), 9);
  UpdateWindow(Grid->Handle());
  TRect rows = Grid->GetRowsRect();
  HDC dc = GetDC(Grid->Handle());
  // The pixels of a text line of row 5 (record 6).
  auto line = [&](Integer row) {
    std::vector<COLORREF> px;
    for (Integer x = rows.Left; x < rows.Left + 200; x++) px.push_back(GetPixel(dc, x, rows.Top + row * H() + H() / 2));
    return px;
  };
  std::vector<COLORREF> record6 = line(5);
  DS->MoveBy(3);
  // Rows 4..13 now: record 6 sits three rows higher without being painted.
  EXPECT_EQ(line(2), record6);
  HRGN got = CreateRectRgn(0, 0, 0, 0);
  GetUpdateRgn(Grid->Handle(), got, FALSE);
  // The uncovered rows and the old focused row, moved with its record.
  HRGN want = CreateRectRgn(rows.Left, rows.Top + 6 * H(), rows.Right, rows.Top + 10 * H());
  EXPECT_TRUE(EqualRgn(want, got));
  ReleaseDC(Grid->Handle(), dc);

  UpdateWindow(Grid->Handle());
  DS->MoveBy(30);
  TRect client = Grid->ClientRect();
  HRGN all = CreateRectRgn(client.Left, client.Top, client.Right, client.Bottom);
  GetUpdateRgn(Grid->Handle(), got, FALSE);
  EXPECT_TRUE(EqualRgn(all, got));
  for (HRGN r : {got, want, all}) DeleteObject(r);
}

// Below the last whole row lies a strip that holds no record; a scroll must
// not carry it into a row, nor a row into it: what a scroll leaves on the
// screen is what a full paint shows.
TEST_F(GridModeTest, AScrollWithAPartRowBelowLeavesWhatAFullPaintShows) {
  FitRows(21);
  TRect rows = Grid->GetRowsRect();
  HDC dc = GetDC(Grid->Handle());
  auto screen = [&] {
    std::vector<COLORREF> px;
    for (Integer y = rows.Top; y < rows.Bottom; y++)
      for (Integer x = rows.Left; x < rows.Left + 120; x++) px.push_back(GetPixel(dc, x, y));
    return px;
  };
  DS->MoveBy(9);
  for (Integer move : {3, -12, 2, 9, -1}) {
    SCOPED_TRACE(move);
    UpdateWindow(Grid->Handle());
    DS->MoveBy(move);
    UpdateWindow(Grid->Handle());
    std::vector<COLORREF> scrolled = screen();
    Grid->Invalidate();
    UpdateWindow(Grid->Handle());
    EXPECT_TRUE(scrolled == screen());
  }
  ReleaseDC(Grid->Handle(), dc);
}

TEST_F(GridModeTest, ChangeNodeExFiresOncePerRecord) {
  Grid->SetKeyField("ID");
  Grid->OnChangeNodeEx = TNotifyEvent(&Events, &TEvents::Changed);
  DS->Locate("ID", 50, {});
  EXPECT_EQ(DS->RecNo(), 50);
  EXPECT_EQ(Events.ChangeNodeEx, 1);
  DS->Refresh();
  EXPECT_EQ(Events.ChangeNodeEx, 1);
  DS->First();
  DS->Refresh();
  EXPECT_EQ(Events.ChangeNodeEx, 2);
  // A key that moves the focus reports the new record once.
  Grid->SetFocus();
  SimulateKey(VK_DOWN, true);
  SimulateKey(VK_DOWN, false);
  Application->ProcessMessages();
  EXPECT_EQ(DS->RecNo(), 2);
  EXPECT_EQ(Events.ChangeNodeEx, 3);
}

TEST_F(GridModeTest, LeavingTheGridCancelsAnUntouchedInsertOnlyWithCancelOnExit) {
  ASSERT_TRUE(Grid->Options().Contains(egoCancelOnExit));
  DS->Insert();
  Grid->Perform(CM_EXIT, 0, 0);
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(DS->RecordCount(), 100);

  Grid->SetOptions(Grid->Options() - TdxDBGridOptions{egoCancelOnExit});
  DS->Insert();
  Grid->Perform(CM_EXIT, 0, 0);
  EXPECT_EQ(DS->State(), dsInsert);
  DS->Cancel();
  EXPECT_EQ(DS->RecordCount(), 100);
}

// A click on the row being inserted is no move: the new record stays, and what
// is typed into its cell reaches the record when a button outside the grid posts
// it with the editor still open.
TEST_F(GridModeTest, AClickOnTheInsertedRowKeepsItAndAPostFromOutsideTakesTheTypedText) {
  Grid->SetOptions(Grid->Options() + TdxDBGridOptions{egoEditing} - TdxDBGridOptions{egoRowSelect});
  Grid->SetFocus();
  DS->Insert();
  ASSERT_NE(Grid->FocusedNode(), nullptr);
  const TRect cell = Grid->GetCellRect(Grid->FocusedNode(), 1);
  cctest::click(Grid, (cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
  ASSERT_EQ(DS->State(), dsInsert);
  for (char c : String("zed")) {
    SimulateKey(BYTE(c - 'a' + 'A'), true, c);
    SimulateKey(BYTE(c - 'a' + 'A'), false);
  }
  Application->ProcessMessages();
  ASSERT_EQ(Grid->State(), tlsEditing);
  DS->Post();
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "zed");
  EXPECT_EQ(DS->RecordCount(), 101);
}

TEST_F(GridModeTest, ADoubleClickOnARecordRunsTheGridsDoubleClick) {
  // The data window's options: row select, no egoDblClick.
  Grid->SetOptions(TdxDBGridOptions{egoColumnSizing, egoColumnMoving, egoTabThrough, egoRowSelect, egoConfirmDelete,
                                    egoCanNavigation, egoCancelOnExit, egoImmediateEditor, egoCanInsert,
                                    egoExtCustomizing, egoSmartReload, egoSmartRefresh});
  Events.DS = DS.get();
  Grid->OnDblClick = TNotifyEvent(&Events, &TEvents::DblClick);
  TRect rows = Grid->GetRowsRect();
  // A click on a row brings the dataset to its record.
  cctest::click(Grid, rows.Left + 60, rows.Top + 6 * H() + H() / 2);
  EXPECT_EQ(DS->RecNo(), 7);
  EXPECT_EQ(Events.DblClicks, 0);
  cctest::doubleClick(Grid, rows.Left + 60, rows.Top + 3 * H() + H() / 2);
  EXPECT_EQ(Events.DblClicks, 1);
  EXPECT_EQ(Events.DblClickID, 4);
  EXPECT_NE(Grid->State(), tlsEditing);
  EXPECT_TRUE(!Grid->InplaceEditor() || !Grid->InplaceEditor()->Visible());
  // The header is no record.
  cctest::doubleClick(Grid, rows.Left + 60, rows.Top / 2);
  EXPECT_EQ(Events.DblClicks, 1);
}

TEST_F(GridModeTest, CellsPreviewsIndicatorAndReadOnlyState) {
  auto* name = Grid->DBColumns(1);
  name->OnGetText = TColumnGetText(&Events, &TEvents::Bang);
  EXPECT_EQ(Name(0), "N001!");

  Grid->SetPreviewFieldName("NOTE");
  Grid->SetPreviewMaxLength(4);
  EXPECT_EQ(Grid->GetPreviewText(Grid->Items(0)), "abcd...");
  Grid->SetPreviewMaxLength(0);
  EXPECT_EQ(Grid->GetPreviewText(Grid->Items(0)), "abcdefghij");

  TdxTreeListNode* focused = Grid->FocusedNode();
  EXPECT_EQ(Grid->GetIndicatorImage(focused, false), 1);
  EXPECT_EQ(Grid->GetIndicatorImage(Grid->Items(3), false), 0);
  DS->Edit();
  EXPECT_EQ(Grid->GetIndicatorImage(Grid->FocusedNode(), false), 2);
  DS->Cancel();
  DS->Insert();
  EXPECT_EQ(Grid->GetIndicatorImage(Grid->FocusedNode(), false), 3);
  EXPECT_TRUE(Grid->IsNewItemRowActive());
  DS->Cancel();
  EXPECT_FALSE(Grid->IsNewItemRowActive());

  EXPECT_FALSE(Grid->GetEditReadOnly());
  Open(0);
  EXPECT_FALSE(Grid->GetEditReadOnly());
  Grid->SetOptions(Grid->Options() - TdxDBGridOptions{egoCanInsert});
  EXPECT_TRUE(Grid->GetEditReadOnly());
}

TEST_F(GridModeTest, RendersTenRowsScrolledToRecord31) {
  // A face with letters, for the eye.
  Form->Font()->SetName("Arial");
  Form->Font()->SetHeight(-13);
  Grid->SetOptions(Grid->Options() + TdxDBGridOptions{egoRowSelect, egoIndicator});
  FitRows(20);
  DS->MoveBy(30);
  ASSERT_EQ(DS->RecNo(), 31);
  EXPECT_EQ(Name(0), "N022");
  EXPECT_EQ(Name(9), "N031");
  TRect rows = Grid->GetRowsRect();
  Integer right = rows.Left + Grid->GetBandsTotalWidth() - 4;
  // The focused row is highlighted across the whole row, the others are not.
  EXPECT_EQ(cctest::pixel(Grid, right, rows.Top + 9 * H() + 2), cctest::sys(clHighlight));
  EXPECT_EQ(cctest::pixel(Grid, right, rows.Top + 8 * H() + 2), cctest::sys(clWindow));
  SCROLLINFO bar = VBar();
  EXPECT_EQ(bar.nPos, 31);
  cctest::savePng(Form, "dbgrid-grid-mode-record-31.png");
}

TEST_F(GridModeTest, TheTreesKeysMoveTheDatasetPastTheBuffer) {
  Grid->SetFocus();
  ASSERT_TRUE(Grid->Focused());
  auto press = [](BYTE vk) {
    SimulateKey(vk, true);
    SimulateKey(vk, false);
    Application->ProcessMessages();
  };
  DS->MoveBy(9);
  press(VK_DOWN);
  EXPECT_EQ(DS->RecNo(), 11);
  EXPECT_EQ(Name(0), "N002");
  EXPECT_EQ(Grid->FocusedNode(), Grid->Items(9));
  press(VK_UP);
  EXPECT_EQ(DS->RecNo(), 10);
  EXPECT_EQ(Grid->FocusedNode(), Grid->Items(8));
}

TEST_F(GridModeTest, HorizontalScrollingMovesByWholeColumns) {
  Grid->SetScrollBars(ssBoth);
  Grid->SetBounds(0, 0, 100, Grid->Height());
  Integer w0 = Grid->GetColumnDisplayWidth(0), w1 = Grid->GetColumnDisplayWidth(1);
  Integer all = Grid->GetScrollableBandsWidth(), area = Grid->GetScrollAreaWidth(), end = all - area;
  ASSERT_GT(end, w0);
  Scroll(WM_HSCROLL, SB_LINERIGHT);
  EXPECT_EQ(Grid->LeftCoord(), w0);
  Scroll(WM_HSCROLL, SB_LINERIGHT);
  EXPECT_EQ(Grid->LeftCoord(), std::min(w0 + w1, end));
  Scroll(WM_HSCROLL, SB_LINELEFT);
  EXPECT_EQ(Grid->LeftCoord(), w0);
  Scroll(WM_HSCROLL, SB_LINELEFT);
  EXPECT_EQ(Grid->LeftCoord(), 0);
  // The thumb snaps to the start of its column while the area's right edge
  // lies in the left half of the columns, to the next column's start beyond.
  ASSERT_LT(2 + area, all / 2);
  Scroll(WM_HSCROLL, SB_THUMBTRACK, 2);
  EXPECT_EQ(Grid->LeftCoord(), 0);
  ASSERT_GT(w0 + 2 + area, all / 2);
  Scroll(WM_HSCROLL, SB_THUMBPOSITION, w0 + 2);
  EXPECT_EQ(Grid->LeftCoord(), std::min(w0 + w1, end));
  Scroll(WM_HSCROLL, SB_PAGERIGHT);
  EXPECT_EQ(Grid->LeftCoord(), end);
}

TEST_F(GridModeTest, RowsAsHighAsTheirRecordsStillShowOnlyWholeRows) {
  Grid->SetOptionsEx(Grid->OptionsEx() + TdxDBGridOptionsEx{egoRowAutoHeight});
  ASSERT_TRUE(Grid->HasVariableRowHeights());
  FitRows(21);
  EXPECT_EQ(Grid->DataLink()->BufferCount(), 10);
  EXPECT_EQ(Grid->Count(), 10);
  EXPECT_EQ(Grid->GetVisibleRowCount(), 10);
  DS->MoveBy(15);
  EXPECT_EQ(Name(9), "N016");
  EXPECT_EQ(Grid->FocusedNode(), Grid->Items(9));
}

TEST_F(GridModeTest, AFieldAskedToFocusFocusesItsColumn) {
  Grid->SetFocus();
  DS->FieldByName("NOTE")->FocusControl();
  EXPECT_EQ(Grid->FocusedColumn(), 2);
  EXPECT_EQ(Grid->FocusedField(), DS->FieldByName("NOTE"));
}

TEST_F(GridModeTest, TheEditorShowsTheFieldAndFollowsAChangedRecord) {
  Grid->SetFocus();
  Grid->SetFocusedColumn(1);
  Grid->ShowFocusedEditor();
  ASSERT_EQ(Grid->State(), tlsEditing);
  ASSERT_NE(Grid->InplaceEditor(), nullptr);
  EXPECT_EQ(Grid->InplaceEditor()->GetEditingText(), "N001");
  // The record changes under the open editor: it shows the new value.
  DS->Edit();
  DS->FieldByName("NAME")->SetAsString("ZED");
  DS->Post();
  EXPECT_EQ(Grid->State(), tlsEditing);
  EXPECT_EQ(Grid->InplaceEditor()->GetEditingText(), "ZED");
  // Another record: the editor closes.
  DS->MoveBy(3);
  EXPECT_NE(Grid->State(), tlsEditing);
  // Also when the rows move under it and the focus stays on its row.
  DS->MoveBy(6);
  Grid->ShowFocusedEditor();
  ASSERT_EQ(Grid->State(), tlsEditing);
  ASSERT_EQ(Grid->DataLink()->ActiveRecord(), 9);
  DS->MoveBy(1);
  ASSERT_EQ(Grid->DataLink()->ActiveRecord(), 9);
  EXPECT_NE(Grid->State(), tlsEditing);
}
