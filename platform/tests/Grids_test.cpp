#include "platform/Grids.h"

#include <gtest/gtest.h>

#include "platform/Streaming.h"
#include "platform/tests/CommonControlsTestKit.h"

using namespace cctest;

namespace {
// Reaches the protected grid operations the way a descendant does.
class TTestGrid : public TStringGrid {
  DECLARE_CLASS(TTestGrid, TStringGrid)
  explicit TTestGrid(TComponent* owner) : TStringGrid(owner) {}
  using TCustomGrid::DeleteColumn;
  using TCustomGrid::DeleteRow;
  using TCustomGrid::MoveColumn;
  using TCustomGrid::MoveRow;
  std::vector<std::pair<Integer, Integer>> moves;
  Integer refuseRow = -1;

protected:
  void ColumnMoved(Integer from, Integer to) override {
    moves.push_back({from, to});
    TStringGrid::ColumnMoved(from, to);
  }
  bool SelectCell(Integer c, Integer r) override { return r != refuseRow && TStringGrid::SelectCell(c, r); }
};
IMPLEMENT_CLASS(TTestGrid, p) {}

class GridsTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    RegisterGridsClasses();
  }
  // A key through the input queue to the focused window.
  static void key(Word vk, bool shift = false) {
    if (shift) keybd_event(VK_SHIFT, 0, 0, 0);
    keybd_event(BYTE(vk), 0, 0, 0);
    keybd_event(BYTE(vk), 0, KEYEVENTF_KEYUP, 0);
    if (shift) keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
    Application->ProcessMessages();
  }
  // Characters typed into the focused window.
  static void type(const String& s) {
    for (char ch : s) {
      PostMessage(GetFocus(), WM_CHAR, WPARAM(static_cast<unsigned char>(ch)), 1);
      Application->ProcessMessages();
    }
  }
  TTestGrid* grid(TForm* f, int w = 300, int h = 150) {
    auto* g = make<TTestGrid>(f, 0, 0, w, h);
    return g;
  }
};
}  // namespace

TEST_F(GridsTest, TypingIntoACellWithTwoFixedColumnsChangesThatCell) {
  TForm* f = form(400, 200);
  TTestGrid* g = grid(f);
  g->SetFixedCols(2);
  g->SetOptions(g->Options() + TGridOptions{goEditing});
  f->Show();
  g->SetFocus();
  EXPECT_EQ(g->Col(), 2);  // the first column that is not fixed
  EXPECT_EQ(g->Row(), 1);
  g->Cells[2][1] = "old";
  type("ab");
  ASSERT_TRUE(g->EditorMode());
  ASSERT_NE(g->InplaceEditor(), nullptr);
  EXPECT_EQ(GetFocus(), g->InplaceEditor()->Handle());
  // The first key replaces what was there.
  EXPECT_EQ(String(g->Cells[2][1]), "ab");
  EXPECT_EQ(g->InplaceEditor()->BoundsRect(), g->CellRect(2, 1));
  key(VK_RETURN);
  EXPECT_FALSE(g->EditorMode());
  EXPECT_EQ(GetFocus(), g->Handle());
  EXPECT_EQ(String(g->Cells[2][1]), "ab");
  EXPECT_TRUE(g->Cells[3][1].empty());
  EXPECT_TRUE(g->Cells[1][1].empty());
}

TEST_F(GridsTest, EscapeGivesTheCellItsTextBackAndF2EditsWhatIsThere) {
  TForm* f = form(400, 200);
  TTestGrid* g = grid(f);
  g->SetOptions(g->Options() + TGridOptions{goEditing});
  g->Cells[1][1] = "keep";
  f->Show();
  g->SetFocus();
  key(VK_F2);
  ASSERT_TRUE(g->EditorMode());
  EXPECT_EQ(g->InplaceEditor()->Text(), "keep");
  type("zz");
  EXPECT_EQ(String(g->Cells[1][1]), "zz");
  key(VK_ESCAPE);
  EXPECT_EQ(String(g->Cells[1][1]), "keep");
  EXPECT_FALSE(g->EditorMode());
  // Without goEditing, keys do not edit.
  g->SetOptions(g->Options() - TGridOptions{goEditing});
  type("q");
  EXPECT_FALSE(g->EditorMode());
  EXPECT_EQ(String(g->Cells[1][1]), "keep");
}

// With the form's other controls around it: Tab at the last cell goes on to
// the next control and Shift+Tab at the first to the one before; Esc while a
// cell is edited gives up the edit, the next one is the form's (its Cancel).
TEST_F(GridsTest, TabAtTheEndsLeavesTheGridAndEscFirstGivesUpTheCellsEdit) {
  TForm* f = form(400, 250);
  auto* before = make<TEdit>(f, 0, 0, 100, 21);
  TTestGrid* g = make<TTestGrid>(f, 0, 30, 300, 150);
  auto* cancel = make<TButton>(f, 0, 190, 75, 25);
  cancel->SetCancel(true);
  int cancels = 0;
  cancel->OnClick = [&](TObject*) { ++cancels; };
  g->SetColCount(3);
  g->SetRowCount(3);
  g->SetOptions(g->Options() + TGridOptions{goEditing, goTabs});
  f->Show();
  g->SetFocus();
  key(VK_TAB);
  EXPECT_EQ(g->Col(), 2);  // inside, Tab goes from cell to cell
  EXPECT_TRUE(g->Focused());
  g->SetCol(2);
  g->SetRow(2);
  key(VK_TAB);
  EXPECT_TRUE(cancel->Focused());
  g->SetFocus();
  g->SetCol(1);
  g->SetRow(1);
  key(VK_TAB, true);
  EXPECT_TRUE(before->Focused());

  g->SetFocus();
  g->Cells[1][1] = "keep";
  key(VK_F2);
  type("zz");
  key(VK_ESCAPE);
  EXPECT_EQ(String(g->Cells[1][1]), "keep");
  EXPECT_FALSE(g->EditorMode());
  EXPECT_EQ(cancels, 0);
  key(VK_ESCAPE);
  EXPECT_EQ(cancels, 1);
}

TEST_F(GridsTest, MouseToCellMapsPointsByColumnWidthsAndRowHeights) {
  TForm* f = form(500, 300);
  TTestGrid* g = make<TTestGrid>(f, 0, 0, 400, 250);
  g->SetBorderStyle(bsNone);
  g->SetDefaultRowHeight(18);
  g->SetDefaultColWidth(50);
  g->ColWidths[1] = 80;
  g->SetRowCount(20);
  f->Show();
  // Each cell takes its size plus one pixel of line: columns 0..50, 51..131, 132..182; rows every 19.
  struct Case {
    int x, y, col, row;
  } cases[] = {
      {0, 0, 0, 0},     {49, 17, 0, 0},  {50, 18, 0, 0},  {51, 19, 1, 1},  {130, 37, 1, 1},
      {131, 38, 1, 2},  {132, 38, 2, 2}, {250, 19 * 5 + 5, 4, 5}, {300, 10, -1, -1}, {399, 10, -1, -1},
  };
  for (const Case& c : cases) {
    Integer col = 99, row = 99;
    g->MouseToCell(c.x, c.y, col, row);
    EXPECT_EQ(col, c.col) << c.x << "," << c.y;
    EXPECT_EQ(row, c.row) << c.x << "," << c.y;
  }
  EXPECT_EQ(g->CellRect(1, 2), (TRect{51, 38, 131, 56}));
  // Scrolled by three rows, the point under row 1 is row 4; the fixed row stays.
  g->SetTopRow(4);
  Integer col, row;
  g->MouseToCell(60, 20, col, row);
  EXPECT_EQ(row, 4);
  g->MouseToCell(60, 5, col, row);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(g->CellRect(1, 2), (TRect{0, 0, 0, 0}));  // scrolled away
}

TEST_F(GridsTest, KeysMoveTheCurrentCellAndScrollIt) {
  TForm* f = form(400, 200);
  TTestGrid* g = grid(f, 300, 150);
  g->SetColCount(8);
  g->SetRowCount(30);
  g->SetOptions(g->Options() + TGridOptions{goTabs});
  f->Show();
  g->SetFocus();
  Integer rows = g->VisibleRowCount();
  ASSERT_GT(rows, 2);
  key(VK_DOWN);
  key(VK_RIGHT);
  EXPECT_EQ(g->Row(), 2);
  EXPECT_EQ(g->Col(), 2);
  key(VK_UP);
  key(VK_UP);  // stops at the first row that is not fixed
  EXPECT_EQ(g->Row(), 1);
  key(VK_END);
  EXPECT_EQ(g->Col(), 7);
  EXPECT_GE(g->LeftCol() + g->VisibleColCount() - 1, 7);
  key(VK_TAB);  // past the last column: the first of the next row
  EXPECT_EQ(g->Col(), 1);
  EXPECT_EQ(g->Row(), 2);
  key(VK_TAB, true);
  EXPECT_EQ(g->Col(), 7);
  EXPECT_EQ(g->Row(), 1);
  key(VK_HOME);
  EXPECT_EQ(g->Col(), 1);
  EXPECT_EQ(g->LeftCol(), 1);
  key(VK_NEXT);
  EXPECT_EQ(g->Row(), 1 + rows);
  EXPECT_GT(g->TopRow(), 1);
  // The current row is in view.
  EXPECT_LE(g->TopRow(), g->Row());
  EXPECT_GE(g->TopRow() + g->VisibleRowCount() - 1, g->Row());
  for (int i = 0; i < 40; ++i) key(VK_DOWN);
  EXPECT_EQ(g->Row(), 29);
  EXPECT_EQ(g->TopRow() + g->VisibleRowCount() - 1, 29);
  // The window's own scroll bar follows the top row.
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_POS | SIF_RANGE;
  GetScrollInfo(g->Handle(), SB_VERT, &si);
  EXPECT_EQ(si.nPos, g->TopRow() - 1);
  // Shift with a range extends the selection from the anchor.
  key(VK_UP, true);
  key(VK_RIGHT, true);
  EXPECT_EQ(g->Selection(), (TGridRect{1, 28, 2, 29}));
  // A cell the grid refuses is not entered.
  g->refuseRow = 27;
  key(VK_UP);
  EXPECT_EQ(g->Row(), 28);
}

TEST_F(GridsTest, ScrollBarMessagesMoveTheTopRow) {
  TForm* f = form(400, 200);
  TTestGrid* g = grid(f, 400, 150);
  g->SetRowCount(50);
  f->Show();
  DWORD style = DWORD(GetWindowLong(g->Handle(), GWL_STYLE));
  EXPECT_TRUE(style & WS_VSCROLL);
  EXPECT_FALSE(style & WS_HSCROLL);  // five columns fit
  SendMessage(g->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(g->TopRow(), 2);
  SendMessage(g->Handle(), WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(g->TopRow() + g->VisibleRowCount() - 1, 49);
  SendMessage(g->Handle(), WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(g->TopRow(), 1);
  EXPECT_EQ(g->Row(), 1);  // scrolling does not move the current cell
}

TEST_F(GridsTest, MouseSelectsCellsAndRanges) {
  TForm* f = form(400, 200);
  TTestGrid* g = grid(f);
  g->SetDefaultRowHeight(18);
  f->Show();
  TRect c32 = g->CellRect(3, 2);
  click(g, c32.Left + 5, c32.Top + 5);
  EXPECT_EQ(g->Col(), 3);
  EXPECT_EQ(g->Row(), 2);
  EXPECT_EQ(GetFocus(), g->Handle());
  // A drag from (1,1) to (2,3) selects the box between them.
  TRect a = g->CellRect(1, 1), b = g->CellRect(2, 3);
  press(g->ClientToScreen({a.Left + 3, a.Top + 3}), true);
  moveTo(g->ClientToScreen({b.Left + 3, b.Top + 3}));
  press(g->ClientToScreen({b.Left + 3, b.Top + 3}), false);
  EXPECT_EQ(g->Selection(), (TGridRect{1, 1, 2, 3}));
  // A click on a fixed cell moves nothing.
  TRect fx = g->CellRect(0, 2);
  click(g, fx.Left + 3, fx.Top + 3);
  EXPECT_EQ(g->Col(), 2);
  EXPECT_EQ(g->Row(), 3);
  // With row select the whole row is the selection.
  g->SetOptions(g->Options() + TGridOptions{goRowSelect});
  click(g, c32.Left + 5, c32.Top + 5);
  EXPECT_EQ(g->Selection(), (TGridRect{1, 2, 4, 2}));
}

TEST_F(GridsTest, DraggingAFixedLineSizesTheColumnAndDraggingATitleMovesIt) {
  TForm* f = form(500, 200);
  TTestGrid* g = grid(f, 450, 150);
  g->SetOptions(g->Options() + TGridOptions{goColSizing, goColMoving});
  for (int c = 0; c < 5; ++c) g->Cells[c][0] = "T" + IntToStr(c);
  g->Cells[1][2] = "x";
  f->Show();
  TRect t1 = g->CellRect(1, 0);
  // The line right of column 1, in the fixed row, dragged 30 pixels right.
  TPoint from = g->ClientToScreen({t1.Right, t1.Top + 5});
  press(from, true);
  moveTo({from.X + 30, from.Y});
  press({from.X + 30, from.Y}, false);
  EXPECT_EQ(Integer(g->ColWidths[1]), 64 + 30);
  EXPECT_EQ(g->GetColWidths(2), 64);
  // Lines between normal cells do not size.
  TRect c2 = g->CellRect(2, 2);
  press(g->ClientToScreen({c2.Right, c2.Top + 5}), true);
  press(g->ClientToScreen({c2.Right + 20, c2.Top + 5}), false);
  EXPECT_EQ(g->GetColWidths(2), 64);
  // Column 1's title dragged onto column 3: its cells go with it.
  t1 = g->CellRect(1, 0);
  TRect t3 = g->CellRect(3, 0);
  press(g->ClientToScreen({t1.Left + 20, t1.Top + 5}), true);
  moveTo(g->ClientToScreen({t3.Left + 20, t3.Top + 5}));
  press(g->ClientToScreen({t3.Left + 20, t3.Top + 5}), false);
  ASSERT_EQ(g->moves.size(), 1u);
  EXPECT_EQ(g->moves[0], (std::pair<Integer, Integer>{1, 3}));
  EXPECT_EQ(String(g->Cells[3][0]), "T1");
  EXPECT_EQ(String(g->Cells[1][0]), "T2");
  EXPECT_EQ(String(g->Cells[3][2]), "x");
  EXPECT_EQ(g->GetColWidths(3), 94);  // the width travels too
}

TEST_F(GridsTest, MovingAndDeletingColumnsAndRowsKeepsCellsWithTheirLines) {
  TForm* f = form();
  TTestGrid* g = grid(f);
  g->SetColCount(4);
  g->SetRowCount(4);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) g->Cells[c][r] = IntToStr(c) + ":" + IntToStr(r);
  g->MoveColumn(3, 1);
  EXPECT_EQ(g->Rows[2]->CommaText(), "0:2,3:2,1:2,2:2");
  g->DeleteColumn(1);
  EXPECT_EQ(g->ColCount(), 3);
  EXPECT_EQ(g->Rows[2]->CommaText(), "0:2,1:2,2:2");
  g->MoveRow(1, 3);
  EXPECT_EQ(g->Cols[1]->CommaText(), "1:0,1:2,1:3,1:1");
  g->DeleteRow(0);
  EXPECT_EQ(g->Cols[1]->CommaText(), "1:2,1:3,1:1");
  // Growing again gives empty cells, not the ones deleted.
  g->SetColCount(4);
  EXPECT_TRUE(g->Cells[3][0].empty());
  // Cols and Rows write through.
  g->Cols[2]->SetStrings(0, "via col");
  EXPECT_EQ(String(g->Cells[2][0]), "via col");
  TObject marker;
  g->Objects[1][1] = &marker;
  EXPECT_EQ(g->Rows[1]->Objects(1), &marker);
  EXPECT_THROW(g->Cells[9][0] = "x", EInvalidGridOperation);
  EXPECT_THROW(g->SetFixedCols(4), EInvalidGridOperation);
}

TEST_F(GridsTest, LoadsFromAFormDescription) {
  const char* text =
      "object Form1: TForm\n"
      "  Left = 0\n  Top = 0\n  Width = 300\n  Height = 200\n"
      "  object Grid1: TStringGrid\n"
      "    Left = 4\n    Top = 4\n    Width = 280\n    Height = 150\n"
      "    ColCount = 2\n    DefaultRowHeight = 16\n    RowCount = 10\n"
      "    Options = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goColSizing, goColMoving]\n"
      "  end\n"
      "end\n";
  auto* f = new TForm(nullptr);
  owned.push_back(f);
  StringToComponent(text, f);
  auto* g = dynamic_cast<TStringGrid*>(f->FindComponent("Grid1"));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->ColCount(), 2);
  EXPECT_EQ(g->RowCount(), 10);
  EXPECT_EQ(g->DefaultRowHeight(), 16);
  EXPECT_TRUE(g->Options().Contains(goColMoving));
  EXPECT_FALSE(g->Options().Contains(goRangeSelect));
  String out = ComponentToString(g);
  EXPECT_NE(out.find("RowCount = 10"), String::npos);
  EXPECT_EQ(out.find("FixedCols"), String::npos);  // default, not written
  EXPECT_EQ(out.find("ColWidths"), String::npos);
  // Sizes set by hand are written and read back.
  g->ColWidths[1] = 120;
  out = ComponentToString(g);
  EXPECT_NE(out.find("ColWidths = ("), String::npos) << out;
  EXPECT_EQ(out.find("RowHeights"), String::npos) << out;
  auto* f2 = new TForm(nullptr);
  owned.push_back(f2);
  auto* g2 = new TStringGrid(f2);
  StringToComponent(out, g2);
  EXPECT_EQ(g2->ColCount(), 2);
  EXPECT_EQ(Integer(g2->ColWidths[0]), 64);
  EXPECT_EQ(Integer(g2->ColWidths[1]), 120);
}

TEST_F(GridsTest, DrawGridAsksForEachCellAndPaintsTheClassicLook) {
  TForm* f = form(420, 200);
  f->SetColor(clBtnFace);
  TTestGrid* g = grid(f, 400, 180);
  g->SetDefaultRowHeight(18);
  g->SetColCount(6);
  g->SetRowCount(12);
  const char* titles[] = {"", "Field", "Table", "Alias", "Type", "Show"};
  for (int c = 0; c < 6; ++c) g->Cells[c][0] = titles[c];
  for (int r = 1; r < 12; ++r) {
    g->Cells[0][r] = IntToStr(r);
    g->Cells[1][r] = "EMPNO" + IntToStr(r);
    g->Cells[2][r] = "SCOTT.EMP";
    g->Cells[3][r] = "A";
  }
  g->SetOptions(g->Options() + TGridOptions{goRangeSelect});
  f->Show();
  g->SetFocus();
  g->SetSelection({1, 2, 2, 3});
  savePng(f, "string-grid.png");
  TRect fixed = g->CellRect(2, 0);
  EXPECT_EQ(pixel(g, fixed.Left + fixed.Width() / 2, fixed.Bottom - 3), sys(clBtnFace));
  EXPECT_EQ(pixel(g, fixed.Left, fixed.Top + 5), sys(clBtnHighlight));  // raised edge
  EXPECT_EQ(pixel(g, fixed.Right, fixed.Top + 5), sys(clBlack));        // fixed line
  TRect sel = g->CellRect(1, 3);
  EXPECT_EQ(pixel(g, sel.Right - 2, sel.Top + 2), sys(clHighlight));
  TRect plain = g->CellRect(4, 5);
  EXPECT_EQ(pixel(g, plain.Left + 3, plain.Top + 3), sys(clWindow));
  EXPECT_EQ(pixel(g, plain.Right, plain.Top + 3), sys(clSilver));  // cell line

  // A draw grid hands every visible cell to OnDrawCell with its state.
  struct Log : TObject {
    std::vector<std::pair<TGridCoord, TGridDrawState>> cells;
    void Draw(TObject*, Integer c, Integer r, TRect, TGridDrawState s) { cells.push_back({{c, r}, s}); }
  } log;
  auto* dg = make<TDrawGrid>(f, 0, 0, 200, 60);
  dg->SetBorderStyle(bsNone);
  dg->SetDefaultRowHeight(18);
  dg->SetColCount(3);
  dg->SetRowCount(3);
  dg->OnDrawCell = TDrawCellEvent(&log, &Log::Draw);
  dg->SetFocus();
  pixel(dg, 1, 1);
  ASSERT_EQ(log.cells.size(), 9u);
  for (auto& [c, s] : log.cells) {
    EXPECT_EQ(s.Contains(gdFixed), c.X == 0 || c.Y == 0);
    EXPECT_EQ(s.Contains(gdFocused), c.X == 1 && c.Y == 1);
  }
}

TEST_F(GridsTest, AnEditorThatAlwaysShowsFollowsTheCurrentCell) {
  TForm* f = form(400, 200);
  TTestGrid* g = grid(f);
  g->Cells[1][1] = "a";
  g->Cells[2][1] = "b";
  g->SetOptions(g->Options() + TGridOptions{goEditing, goAlwaysShowEditor});
  f->Show();
  g->SetFocus();
  ASSERT_TRUE(g->EditorMode());
  ASSERT_TRUE(g->InplaceEditor()->Visible());
  EXPECT_EQ(g->InplaceEditor()->Text(), "a");
  key(VK_RIGHT);  // the caret is at the end after the text was selected: Right leaves the cell
  key(VK_RIGHT);
  EXPECT_EQ(g->Col(), 2);
  EXPECT_TRUE(g->InplaceEditor()->Visible());
  EXPECT_EQ(g->InplaceEditor()->Text(), "b");
  EXPECT_EQ(g->InplaceEditor()->BoundsRect(), g->CellRect(2, 1));
  type("c");
  key(VK_ESCAPE);  // the text comes back, the editor stays
  EXPECT_EQ(String(g->Cells[2][1]), "b");
  EXPECT_TRUE(g->InplaceEditor()->Visible());
  key(VK_RETURN);
  EXPECT_TRUE(g->EditorMode());
}

TEST_F(GridsTest, RowsSizeAndMoveByTheirFixedCells) {
  TForm* f = form(400, 300);
  TTestGrid* g = grid(f, 350, 250);
  g->SetOptions(g->Options() + TGridOptions{goRowSizing, goRowMoving});
  for (int r = 0; r < 5; ++r) g->Cells[0][r] = "R" + IntToStr(r);
  f->Show();
  TRect h1 = g->CellRect(0, 1);
  TPoint from = g->ClientToScreen({h1.Left + 10, h1.Bottom});
  press(from, true);
  moveTo({from.X, from.Y + 12});
  press({from.X, from.Y + 12}, false);
  EXPECT_EQ(g->GetRowHeights(1), 24 + 12);
  TRect h2 = g->CellRect(0, 2), h4 = g->CellRect(0, 4);
  press(g->ClientToScreen({h2.Left + 10, h2.Top + 8}), true);
  moveTo(g->ClientToScreen({h4.Left + 10, h4.Top + 8}));
  press(g->ClientToScreen({h4.Left + 10, h4.Top + 8}), false);
  EXPECT_EQ(g->Cols[0]->CommaText(), "R0,R1,R3,R4,R2");
  // Without the options the same drags do nothing.
  g->SetOptions(g->Options() - TGridOptions{goRowSizing, goRowMoving});
  h1 = g->CellRect(0, 1);
  press(g->ClientToScreen({h1.Left + 10, h1.Bottom}), true);
  press(g->ClientToScreen({h1.Left + 10, h1.Bottom + 12}), false);
  EXPECT_EQ(g->GetRowHeights(1), 36);
}

TEST_F(GridsTest, ShrinkingTheGridKeepsTheCurrentCellInside) {
  TForm* f = form(400, 200);
  TTestGrid* g = grid(f);
  g->SetRowCount(20);
  f->Show();
  g->SetRow(18);
  g->SetCol(4);
  EXPECT_GT(g->TopRow(), 1);
  g->SetRowCount(3);
  g->SetColCount(2);
  EXPECT_EQ(g->Row(), 2);
  EXPECT_EQ(g->Col(), 1);
  EXPECT_EQ(g->TopRow(), 1);
  // No fixed cells at all: the first cell is (0, 0).
  g->SetFixedCols(0);
  g->SetFixedRows(0);
  g->SetFocus();
  key(VK_HOME, false);
  keybd_event(VK_CONTROL, 0, 0, 0);
  key(VK_HOME);
  keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
  EXPECT_EQ(g->Col(), 0);
  EXPECT_EQ(g->Row(), 0);
}

TEST_F(GridsTest, ASelectionSetOutsideTheGridIsKeptToItsScrollingCells) {
  TForm* f = form(400, 200);
  TTestGrid* g = grid(f);  // 5 x 5, one fixed row and column
  struct Case {
    TGridRect set, want;
  } cases[] = {
      {{2, 2, 3, 3}, {2, 2, 3, 3}},
      {{-3, -7, 2, 2}, {1, 1, 2, 2}},
      {{0, 0, 99, 99}, {1, 1, 4, 4}},
      {{9, 9, 2, 3}, {2, 3, 4, 4}},
  };
  for (const Case& c : cases) {
    g->SetSelection(c.set);
    TGridRect s = g->Selection();
    EXPECT_EQ(s, c.want) << c.set.Left << "," << c.set.Top << "," << c.set.Right << "," << c.set.Bottom << " -> "
                         << s.Left << "," << s.Top << "," << s.Right << "," << s.Bottom;
  }
}

TEST_F(GridsTest, DraggingTheThumbScrollsTheRows) {
  TForm* f = form(400, 200);
  TTestGrid* g = grid(f, 400, 150);
  g->SetRowCount(50);
  f->Show();
  Application->ProcessMessages();
  TRect wr;
  GetWindowRect(g->Handle(), &wr);
  int bw = GetSystemMetrics(SM_CXVSCROLL);
  TPoint thumb{wr.Right - 2 - bw / 2, wr.Top + 2 + bw + 4};
  press(thumb, true);
  moveTo({thumb.X, thumb.Y + 30});
  moveTo({thumb.X, thumb.Y + 60});
  EXPECT_EQ(g->TopRow(), 1);  // moves when let go
  press({thumb.X, thumb.Y + 60}, false);
  Application->ProcessMessages();
  EXPECT_GT(g->TopRow(), 5);
}
