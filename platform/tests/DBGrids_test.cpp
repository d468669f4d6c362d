#include "platform/DBGrids.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/Dialogs.h"
#include "platform/Streaming.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "platform/tests/TestDataSet.h"

using namespace cctest;

namespace {
const char* const Names[] = {"SMITH", "ALLEN", "WARD", "JONES", "MARTIN", "BLAKE", "CLARK", "SCOTT", "KING", "TURNER"};

// What the grid drew last, per data row: the ID and NAME texts, through OnDrawColumnCell.
struct DrawLog : TObject {
  std::map<Integer, std::map<String, String>> rows;  // rect top -> field -> text
  std::vector<TGridDrawState> states;
  void Draw(TObject*, const TRect& r, Integer, TColumn* c, TGridDrawState s) {
    rows[r.Top][c->FieldName()] = c->Field() ? c->Field()->DisplayText() : "";
    states.push_back(s);
  }
  // The texts of one column from the top row down.
  std::vector<String> column(const String& name) const {
    std::vector<String> out;
    for (auto& [top, f] : rows)
      if (f.count(name)) out.push_back(f.at(name));
    return out;
  }
};

struct ClickLog : TObject {
  std::vector<String> log;
  void Title(TColumn* c) { log.push_back("title " + c->FieldName()); }
  void Cell(TColumn* c) { log.push_back("cell " + c->FieldName()); }
  void Enter(TObject*) { log.push_back("enter"); }
  void Exit(TObject*) { log.push_back("exit"); }
};

class DBGridsTest : public ControlsTest {
protected:
  TTestDataSet* ds = nullptr;
  TDataSource* src = nullptr;
  void SetUp() override {
    ControlsTest::SetUp();
    RegisterDBGridsClasses();
    ds = new TTestDataSet(nullptr);
    ds->AddFieldDef("ID", ftInteger);
    ds->AddFieldDef("NAME", ftString, 12);
    ds->AddFieldDef("DEPTNO", ftInteger);
    for (int i = 1; i <= 100; ++i) ds->AddRow({i, String(Names[(i - 1) % 10]) + IntToStr(i), (i % 3 + 1) * 10});
    src = new TDataSource(nullptr);
    src->SetDataSet(ds);
  }
  void TearDown() override {
    ControlsTest::TearDown();  // the forms and grids first
    delete src;
    delete ds;
    SetMessageBoxHook(nullptr);
  }
  static void key(Word vk, bool shift = false, bool ctrl = false) {
    if (shift) keybd_event(VK_SHIFT, 0, 0, 0);
    if (ctrl) keybd_event(VK_CONTROL, 0, 0, 0);
    keybd_event(BYTE(vk), 0, 0, 0);
    keybd_event(BYTE(vk), 0, KEYEVENTF_KEYUP, 0);
    if (ctrl) keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
    if (shift) keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
    Application->ProcessMessages();
  }
  static void type(const String& s) {
    for (char ch : s) {
      PostMessage(GetFocus(), WM_CHAR, WPARAM(static_cast<unsigned char>(ch)), 1);
      Application->ProcessMessages();
    }
  }
  TDBGrid* grid(TForm* f, int w = 400, int h = 250) {
    auto* g = make<TDBGrid>(f, 0, 0, w, h);
    g->SetDataSource(src);
    return g;
  }
  // Paints the grid again and records what it drew.
  static void redraw(TDBGrid* g, DrawLog& log) {
    log.rows.clear();
    log.states.clear();
    g->Invalidate();
    pixel(g, 0, 0);
  }
};
}  // namespace

TEST_F(DBGridsTest, ShowsTheFirstRowsAndDownKeysMoveTheDatasetAndScrollTheRows) {
  ds->Open();
  TForm* f = form(420, 280);
  TDBGrid* g = grid(f);
  DrawLog log;
  g->OnDrawColumnCell = TDrawColumnCellEvent(&log, &DrawLog::Draw);
  f->Show();
  g->SetFocus();
  redraw(g, log);
  Integer rows = g->VisibleDataRowCount();
  ASSERT_GT(rows, 5);
  ASSERT_LT(rows, 30);
  std::vector<String> ids = log.column("ID");
  ASSERT_EQ(Integer(ids.size()), rows);
  for (Integer i = 0; i < rows; ++i) EXPECT_EQ(ids[std::size_t(i)], IntToStr(i + 1));
  EXPECT_EQ(log.column("NAME")[0], "SMITH1");
  // Columns come from the fields, titles from their labels.
  ASSERT_EQ(g->Columns()->Count(), 3);
  EXPECT_EQ(g->Columns()->State(), csDefault);
  EXPECT_EQ(g->Columns()->Items(1)->Title()->Caption(), "NAME");

  for (int i = 0; i < 30; ++i) key(VK_DOWN);
  EXPECT_EQ(ds->RecNo(), 31);
  // The current record stands on the last row; the rows above it scrolled.
  EXPECT_EQ(g->Row(), rows);  // title row is 0
  redraw(g, log);
  ids = log.column("ID");
  ASSERT_EQ(Integer(ids.size()), rows);
  EXPECT_EQ(ids.front(), IntToStr(31 - rows + 1));
  EXPECT_EQ(ids.back(), "31");
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_POS | SIF_RANGE;
  GetScrollInfo(g->Handle(), SB_VERT, &si);
  EXPECT_EQ(si.nPos, 30);
  EXPECT_EQ(si.nMax, 99);
  // Up within the window moves the current row, not the records shown.
  key(VK_UP);
  EXPECT_EQ(ds->RecNo(), 30);
  EXPECT_EQ(g->Row(), rows - 1);
  key(VK_NEXT);
  EXPECT_EQ(ds->RecNo(), 30 + rows);
  key(VK_HOME, false, true);
  EXPECT_EQ(ds->RecNo(), 1);
  EXPECT_EQ(g->Row(), 1);
  key(VK_END, false, true);
  EXPECT_EQ(ds->RecNo(), 100);
  // The scroll bar moves the records too.
  SendMessage(g->Handle(), WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(ds->RecNo(), 1);
  SendMessage(g->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(ds->RecNo(), 2);
}

TEST_F(DBGridsTest, EditingACellAndPressingEnterPostsTheFieldsNewValue) {
  ds->Open();
  TForm* f = form(420, 280);
  TDBGrid* g = grid(f);
  f->Show();
  g->SetFocus();
  key(VK_DOWN);
  key(VK_RIGHT);  // NAME of record 2
  EXPECT_EQ(g->SelectedField(), ds->FieldByName("NAME"));
  EXPECT_EQ(ds->State(), dsBrowse);
  type("Xavier");
  ASSERT_TRUE(g->EditorMode());
  EXPECT_EQ(ds->State(), dsEdit);  // the first key put the record in edit
  EXPECT_EQ(g->InplaceEditor()->Text(), "Xavier");
  key(VK_RETURN);
  EXPECT_FALSE(g->EditorMode());
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "Xavier");
  EXPECT_EQ(ds->StoredValue(1, "NAME").AsString(), "Xavier");
  EXPECT_EQ(ds->StoredValue(0, "NAME").AsString(), "SMITH1");

  // Typing and moving to another row writes and posts as well.
  key(VK_F2);
  ASSERT_TRUE(g->EditorMode());
  EXPECT_EQ(g->InplaceEditor()->Text(), "Xavier");
  key(VK_END);
  type("!");
  key(VK_DOWN);
  EXPECT_EQ(ds->RecNo(), 3);
  EXPECT_EQ(ds->StoredValue(1, "NAME").AsString(), "Xavier!");
  EXPECT_EQ(g->InplaceEditor()->Text(), "WARD3");  // the editor follows to the new row

  // Esc drops the typing, a second Esc the record's changes.
  type("zzz");
  key(VK_ESCAPE);
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "WARD3");
  key(VK_ESCAPE);
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->StoredValue(2, "NAME").AsString(), "WARD3");
}

TEST_F(DBGridsTest, ReadOnlyGridsAndColumnsDoNotEdit) {
  ds->Open();
  TForm* f = form(420, 280);
  TDBGrid* g = grid(f);
  f->Show();
  g->SetFocus();
  g->SetReadOnly(true);
  key(VK_RIGHT);
  type("Q");
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->StoredValue(0, "NAME").AsString(), "SMITH1");
  g->SetReadOnly(false);
  g->Columns()->Items(1)->SetReadOnly(true);
  EXPECT_EQ(g->Columns()->State(), csDefault);
  type("Q");
  EXPECT_EQ(ds->State(), dsBrowse);
  key(VK_ESCAPE);
  // Row select: no cell editor at all.
  g->SetOptions(g->Options() + TDBGridOptions{dgRowSelect});
  EXPECT_FALSE(g->Options().Contains(dgEditing));
  key(VK_F2);
  type("Q");
  EXPECT_FALSE(g->EditorMode());
  EXPECT_EQ(ds->State(), dsBrowse);
}

TEST_F(DBGridsTest, MouseClicksMoveTheRecordAndTellTitleAndCellClicks) {
  ds->Open();
  TForm* f = form(420, 280);
  TDBGrid* g = grid(f);
  ClickLog log;
  g->OnTitleClick = TDBGridClickEvent(&log, &ClickLog::Title);
  g->OnCellClick = TDBGridClickEvent(&log, &ClickLog::Cell);
  g->OnColEnter = TNotifyEvent(&log, &ClickLog::Enter);
  g->OnColExit = TNotifyEvent(&log, &ClickLog::Exit);
  f->Show();
  TRect r = g->CellRect(2, 5);  // NAME of the fifth row shown
  click(g, r.Left + 5, r.Top + 3);
  EXPECT_EQ(ds->RecNo(), 5);
  EXPECT_EQ(g->SelectedIndex(), 1);
  EXPECT_EQ(GetFocus(), g->Handle());
  TRect t = g->CellRect(3, 0);
  click(g, t.Left + 10, t.Top + 3);
  EXPECT_EQ(ds->RecNo(), 5);  // titles move nothing
  EXPECT_EQ(log.log, (std::vector<String>{"exit", "enter", "cell NAME", "title DEPTNO"}));
  // The indicator column is not a cell.
  TRect ind = g->CellRect(0, 2);
  click(g, ind.Left + 3, ind.Top + 3);
  EXPECT_EQ(ds->RecNo(), 5);
  // A second click on the current cell opens the editor.
  click(g, r.Left + 5, r.Top + 3);
  EXPECT_TRUE(g->EditorMode());
  EXPECT_EQ(g->InplaceEditor()->Text(), "MARTIN5");
}

// A click into a cell of a record that is not current makes it current, and the keys typed next
// edit the cell clicked, as they do a cell of the current record: whether the grid had the focus,
// its editor stood open on another cell, or another control had the focus.
TEST_F(DBGridsTest, TypingAfterAClickIntoAnotherRecordsCellEditsThatCell) {
  ds->Open();
  TForm* f = form(420, 320);
  TDBGrid* g = grid(f);
  auto* other = make<TEdit>(f, 0, 260, 100, 24);
  f->Show();
  struct Case {
    const char* Before;
    Integer Col, Row;  // the cell clicked (data column, grid row)
    const char* Field;
  };
  for (const Case& C : {Case{"grid", 1, 5, "NAME"}, Case{"editor", 2, 4, "DEPTNO"}, Case{"other", 1, 3, "NAME"},
                        Case{"typed", 2, 6, "DEPTNO"}}) {
    SCOPED_TRACE(C.Before);
    ds->First();
    g->SetFocus();
    const String Before = C.Before;
    if (Before == "editor" || Before == "typed") {
      g->SetSelectedIndex(1);
      key(VK_F2);
      ASSERT_TRUE(g->EditorMode());
      if (Before == "typed") type("Q");
    } else if (Before == "other") {
      other->SetFocus();
    }
    Application->ProcessMessages();
    const TRect r = g->CellRect(C.Col + 1, C.Row);
    click(g, r.Left + 5, r.Top + 3);
    EXPECT_EQ(ds->RecNo(), C.Row);
    EXPECT_EQ(g->SelectedField(), ds->FieldByName(C.Field));
    type("77");
    ASSERT_TRUE(g->EditorMode());
    EXPECT_EQ(g->InplaceEditor()->Text(), "77");
    key(VK_RETURN);
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(ds->StoredValue(C.Row - 1, C.Field).AsString(), "77");
    // The record left behind keeps its own, or what was typed into it (the last case).
    EXPECT_EQ(ds->StoredValue(0, "NAME").AsString(), Before == "typed" ? "Q" : "SMITH1");
  }
}

TEST_F(DBGridsTest, TabWalksTheColumnsThenTheRecords) {
  ds->Open();
  TForm* f = form(420, 280);
  TDBGrid* g = grid(f);
  f->Show();
  g->SetFocus();
  key(VK_TAB);
  key(VK_TAB);
  EXPECT_EQ(g->SelectedField(), ds->FieldByName("DEPTNO"));
  key(VK_TAB);
  EXPECT_EQ(ds->RecNo(), 2);
  EXPECT_EQ(g->SelectedIndex(), 0);
  key(VK_TAB, true);
  EXPECT_EQ(ds->RecNo(), 1);
  EXPECT_EQ(g->SelectedIndex(), 2);
}

TEST_F(DBGridsTest, DeclaredColumnsLoadFromAFormDescriptionAndSizingKeepsTheirWidth) {
  ds->Open();
  auto* f = new TForm(nullptr);
  owned.push_back(f);
  auto* dsEmp = new TDataSource(f);
  dsEmp->SetName("dsEmp");
  dsEmp->SetDataSet(ds);
  const char* text =
      "object Form1: TForm\n"
      "  Left = 0\n  Top = 0\n  Width = 420\n  Height = 280\n  BorderStyle = bsNone\n"
      "  object DBGrid1: TDBGrid\n"
      "    Left = 0\n    Top = 0\n    Width = 400\n    Height = 250\n"
      "    DataSource = dsEmp\n"
      "    Options = [dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs, dgRowSelect, "
      "dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit]\n"
      "    ReadOnly = True\n"
      "    TitleFont.Style = [fsBold]\n"
      "    Columns = <\n"
      "      item\n        FieldName = 'NAME'\n        Title.Caption = 'Employee'\n        Width = 120\n      end\n"
      "      item\n        FieldName = 'ID'\n        Color = clInfoBk\n      end>\n"
      "  end\n"
      "end\n";
  StringToComponent(text, f);
  auto* g = dynamic_cast<TDBGrid*>(f->FindComponent("DBGrid1"));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->DataSource(), dsEmp);
  ASSERT_EQ(g->Columns()->Count(), 2);
  EXPECT_EQ(g->Columns()->State(), csCustomized);
  EXPECT_EQ(g->Columns()->Items(0)->Title()->Caption(), "Employee");
  EXPECT_EQ(g->Columns()->Items(0)->Width(), 120);
  EXPECT_EQ(g->Columns()->Items(1)->Title()->Caption(), "ID");
  EXPECT_EQ(g->Columns()->Items(1)->Color(), clInfoBk);
  EXPECT_TRUE(g->TitleFont()->Style().Contains(fsBold));
  EXPECT_TRUE(g->Columns()->Items(0)->Title()->Font()->Style().Contains(fsBold));
  EXPECT_TRUE(g->Options().Contains(dgRowSelect));
  f->Show();
  EXPECT_EQ(g->GetColWidths(1), 120);
  // The fixed line right of the first column dragged 20 pixels wider.
  TRect t = g->CellRect(1, 0);
  TPoint from = g->ClientToScreen({t.Right, t.Top + 3});
  press(from, true);
  moveTo({from.X + 20, from.Y});
  press({from.X + 20, from.Y}, false);
  EXPECT_EQ(g->Columns()->Items(0)->Width(), 140);
  // Written back: the declared columns and what was set on them.
  String out = ComponentToString(g);
  EXPECT_NE(out.find("Title.Caption = 'Employee'"), String::npos) << out;
  EXPECT_NE(out.find("Width = 140"), String::npos) << out;
  EXPECT_EQ(out.find("Title.Caption = 'ID'"), String::npos) << out;  // the default, from the field
  savePng(f, "dbgrid-row-select.png");
  // A double click on a row makes its record current, then tells OnDblClick.
  struct Dbl : TObject {
    Integer recNo = 0;
    TDataSet* ds = nullptr;
    void Click(TObject*) { recNo = ds->RecNo(); }
  } dbl;
  dbl.ds = ds;
  g->OnDblClick = TNotifyEvent(&dbl, &Dbl::Click);
  TRect r3 = g->CellRect(2, 3);
  doubleClick(g, r3.Left + 5, r3.Top + 3);
  EXPECT_EQ(dbl.recNo, 3);
  EXPECT_FALSE(g->EditorMode());
}

TEST_F(DBGridsTest, ColumnsFollowTheFieldsUntilDeclaredAndDropHiddenFields) {
  TForm* f = form(420, 280);
  TDBGrid* g = grid(f);
  f->Show();
  EXPECT_EQ(g->Columns()->Count(), 0);
  ds->Open();
  EXPECT_EQ(g->Columns()->Count(), 3);
  ds->FieldByName("DEPTNO")->SetDisplayLabel("Department");
  EXPECT_EQ(g->Columns()->Items(2)->Title()->Caption(), "Department");
  ds->Close();
  EXPECT_EQ(g->Columns()->Count(), 0);
  TColumn* c = g->Columns()->Add();
  c->SetFieldName("NAME");
  EXPECT_EQ(g->Columns()->State(), csCustomized);
  ds->Open();
  ASSERT_EQ(g->Columns()->Count(), 1);
  EXPECT_EQ(g->SelectedField(), ds->FieldByName("NAME"));
  EXPECT_EQ(g->ColCount(), 2);
  g->Columns()->SetState(csDefault);
  EXPECT_EQ(g->Columns()->Count(), 3);
  // A dataset that goes away leaves the grid empty, not dangling.
  delete src;
  src = nullptr;
  EXPECT_EQ(g->DataSource(), nullptr);
  g->Invalidate();
  pixel(g, 5, 5);
}

TEST_F(DBGridsTest, CtrlDeleteAsksAndDeletesAndMultiSelectChoosesRows) {
  ds->Open();
  TForm* f = form(420, 280);
  TDBGrid* g = grid(f);
  f->Show();
  g->SetFocus();
  String asked;
  TModalResult answer = mrCancel;
  SetMessageBoxHook([&](TMessageBoxRequest& r) {
    asked = r.Text;
    return answer;
  });
  key(VK_DELETE, false, true);
  EXPECT_EQ(asked, "Delete record?");
  EXPECT_EQ(ds->RecordCount(), 100);
  answer = mrOk;
  key(VK_DELETE, false, true);
  EXPECT_EQ(ds->RecordCount(), 99);
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 2);

  g->SetOptions(g->Options() + TDBGridOptions{dgMultiSelect});
  key(VK_DOWN, true);
  key(VK_DOWN, true);
  EXPECT_EQ(g->SelectedRows()->Count(), 3);
  TRect r = g->CellRect(1, 6);
  click(g, r.Left + 3, r.Top + 3);
  EXPECT_EQ(g->SelectedRows()->Count(), 0);  // a plain click starts the choice again
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 7);
  keybd_event(VK_CONTROL, 0, 0, 0);
  TRect r2 = g->CellRect(1, 8);
  click(g, r2.Left + 3, r2.Top + 3);
  keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
  Application->ProcessMessages();
  EXPECT_EQ(g->SelectedRows()->Count(), 1);
  EXPECT_TRUE(g->SelectedRows()->CurrentRowSelected());
  key(VK_DOWN);
  EXPECT_EQ(g->SelectedRows()->Count(), 0);
}

TEST_F(DBGridsTest, PaintsTitlesIndicatorAndSelectionInTheClassicLook) {
  ds->Open();
  TForm* f = form(420, 200);
  f->SetColor(clBtnFace);
  TDBGrid* g = grid(f, 400, 180);
  g->Columns()->Add()->SetFieldName("ID");
  TColumn* name = g->Columns()->Add();
  name->SetFieldName("NAME");
  name->Title()->SetCaption("Employee name");
  name->SetWidth(140);
  TColumn* dept = g->Columns()->Add();
  dept->SetFieldName("DEPTNO");
  dept->SetColor(clInfoBk);
  dept->SetAlignment(taCenter);
  f->Show();
  g->SetFocus();
  key(VK_DOWN);
  key(VK_DOWN);
  key(VK_RIGHT);
  savePng(f, "dbgrid.png");
  TRect title = g->CellRect(2, 0);
  EXPECT_EQ(pixel(g, title.Right - 3, title.Top + 3), sys(clBtnFace));
  TRect cur = g->CellRect(2, 3);
  EXPECT_EQ(pixel(g, cur.Right - 3, cur.Top + 3), sys(clHighlight));
  TRect other = g->CellRect(3, 5);
  EXPECT_EQ(pixel(g, other.Left + 2, other.Top + 3), sys(clInfoBk));
  // The indicator's arrow on the current row only.
  TRect ind = g->CellRect(0, 3);
  EXPECT_EQ(pixel(g, ind.Left + ind.Width() / 2, ind.Top + ind.Height() / 2), sys(clBlack));
  TRect ind2 = g->CellRect(0, 2);
  EXPECT_EQ(pixel(g, ind2.Left + ind2.Width() / 2, ind2.Top + ind2.Height() / 2), sys(clBtnFace));
  // Out of focus the selection goes unless it is always shown.
  auto* other2 = make<TEdit>(f, 0, 185, 50, 10);
  other2->SetFocus();
  EXPECT_EQ(pixel(g, cur.Right - 3, cur.Top + 3), sys(clWindow));
  g->SetOptions(g->Options() + TDBGridOptions{dgAlwaysShowSelection});
  EXPECT_EQ(pixel(g, cur.Right - 3, cur.Top + 3), sys(clHighlight));
}

TEST_F(DBGridsTest, WithoutTitlesAndIndicatorTheFirstRowAndColumnAreData) {
  ds->Open();
  TForm* f = form(420, 280);
  TDBGrid* g = grid(f);
  g->SetOptions(g->Options() - TDBGridOptions{dgTitles, dgIndicator});
  f->Show();
  EXPECT_EQ(g->FixedRows(), 0);
  EXPECT_EQ(g->FixedCols(), 0);
  EXPECT_EQ(g->ColCount(), 3);
  EXPECT_EQ(g->Row(), 0);
  TRect r = g->CellRect(0, 3);
  click(g, r.Left + 3, r.Top + 3);
  EXPECT_EQ(ds->RecNo(), 4);
  EXPECT_EQ(g->SelectedIndex(), 0);
  EXPECT_EQ(g->SelectedField(), ds->FieldByName("ID"));
  g->SetSelectedField(ds->FieldByName("DEPTNO"));
  EXPECT_EQ(g->Col(), 2);
}

TEST_F(DBGridsTest, DownOnTheLastRecordAppendsAndUpDropsTheEmptyRecord) {
  ds->Open();
  TForm* f = form(420, 280);
  TDBGrid* g = grid(f);
  f->Show();
  g->SetFocus();
  key(VK_END, false, true);
  EXPECT_EQ(ds->RecNo(), 100);
  key(VK_DOWN);
  EXPECT_EQ(ds->State(), dsInsert);
  key(VK_DOWN);  // one empty new record at a time
  EXPECT_EQ(ds->State(), dsInsert);
  key(VK_UP);
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->RecordCount(), 100);
  // A new record with a value typed is kept when Enter is pressed.
  key(VK_DOWN);
  type("101");
  key(VK_RETURN);
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->RecordCount(), 101);
  EXPECT_EQ(ds->StoredValue(100, "ID").AsString(), "101");
  // Insert, then leaving the grid, drops an untouched new record.
  key(VK_INSERT);
  EXPECT_EQ(ds->State(), dsInsert);
  auto* e = make<TEdit>(f, 0, 255, 50, 20);
  e->SetFocus();
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->RecordCount(), 101);
  // Read-only data: Down at the end appends nothing.
  g->SetFocus();
  g->SetReadOnly(true);
  key(VK_END, false, true);
  key(VK_DOWN);
  EXPECT_EQ(ds->State(), dsBrowse);
}

TEST_F(DBGridsTest, AnEmptyOrClosedDatasetLeavesOneBlankRow) {
  TTestDataSet empty(nullptr);
  empty.AddFieldDef("ID", ftInteger);
  empty.Open();
  src->SetDataSet(&empty);
  TForm* f = form(420, 280);
  TDBGrid* g = grid(f);
  DrawLog log;
  g->OnDrawColumnCell = TDrawColumnCellEvent(&log, &DrawLog::Draw);
  f->Show();
  g->SetFocus();
  redraw(g, log);
  EXPECT_EQ(g->RowCount(), 2);
  EXPECT_TRUE(log.rows.empty());
  TRect r = g->CellRect(1, 1);
  click(g, r.Left + 3, r.Top + 3);
  key(VK_DOWN);
  key(VK_NEXT);
  // Closing while the editor shows takes the editor away.
  src->SetDataSet(ds);
  ds->Open();
  key(VK_F2);
  EXPECT_TRUE(g->EditorMode());
  ds->Close();
  EXPECT_FALSE(g->EditorMode());
  EXPECT_EQ(g->Columns()->Count(), 0);
  redraw(g, log);
  EXPECT_TRUE(log.rows.empty());
  src->SetDataSet(nullptr);
}

TEST_F(DBGridsTest, AValueTheFieldRefusesStaysInTheCellAndTheRecordUnposted) {
  ds->Open();
  TForm* f = form(420, 280);
  TDBGrid* g = grid(f);
  f->Show();
  g->SetFocus();
  struct Errors : TObject {
    std::vector<String> messages;
    void Log(TObject*, Exception* e) { messages.push_back(e->Message()); }
  } errors;
  Application->OnException = TExceptionEvent(&errors, &Errors::Log);
  type("x");  // not a digit: the integer field does not take it
  EXPECT_EQ(ds->State(), dsBrowse);
  type("-");
  ASSERT_TRUE(g->EditorMode());
  EXPECT_EQ(g->InplaceEditor()->Text(), "-");
  key(VK_RETURN);
  Application->OnException = nullptr;
  ASSERT_EQ(errors.messages.size(), 1u);
  EXPECT_TRUE(g->EditorMode());
  EXPECT_EQ(g->InplaceEditor()->Text(), "-");
  EXPECT_EQ(ds->State(), dsEdit);
  EXPECT_EQ(ds->StoredValue(0, "ID").AsString(), "1");
  type("7");
  key(VK_RETURN);
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->StoredValue(0, "ID").AsString(), "-7");
}

TEST_F(DBGridsTest, HiddenColumnsKeyHandlersAndDataCellDrawing) {
  ds->Open();
  TForm* f = form(420, 280);
  TDBGrid* g = grid(f);
  struct Handlers : TObject {
    int dataCells = 0;
    std::vector<Word> keys;
    void DataCell(TObject*, const TRect&, TField*, TGridDrawState) { ++dataCells; }
    void Key(TObject*, Word& key, TShiftState) {
      keys.push_back(key);
      if (key == VK_DOWN) key = 0;  // the form takes Down for itself
    }
  } h;
  g->OnDrawDataCell = TDrawDataCellEvent(&h, &Handlers::DataCell);
  g->OnKeyDown = TKeyEvent(&h, &Handlers::Key);
  f->Show();
  g->SetFocus();
  pixel(g, 1, 1);
  EXPECT_GT(h.dataCells, 0);  // columns made from the fields
  key(VK_DOWN);
  EXPECT_EQ(ds->RecNo(), 1);
  EXPECT_EQ(h.keys, (std::vector<Word>{VK_DOWN}));
  key(VK_NEXT);
  EXPECT_GT(ds->RecNo(), 1);
  // A hidden declared column takes no grid column; the next one moves up.
  TColumn* id = g->Columns()->Add();
  id->SetFieldName("ID");
  g->Columns()->Add()->SetFieldName("NAME");
  id->SetVisible(false);
  EXPECT_EQ(g->ColCount(), 2);
  EXPECT_EQ(g->FieldCount(), 1);
  EXPECT_EQ(g->Fields(0), ds->FieldByName("NAME"));
  h.dataCells = 0;
  g->Invalidate();
  pixel(g, 1, 1);
  EXPECT_EQ(h.dataCells, 0);  // only for columns made from the fields
}

TEST_F(DBGridsTest, DraggingTheThumbMovesToTheRecordLetGoAt) {
  ds->Open();
  TForm* f = form(420, 280);
  TDBGrid* g = grid(f);
  f->Show();
  Application->ProcessMessages();
  TRect wr;
  GetWindowRect(g->Handle(), &wr);
  int bw = GetSystemMetrics(SM_CXVSCROLL);
  TPoint thumb{wr.Right - 2 - bw / 2, wr.Top + 2 + bw + 3};
  press(thumb, true);
  moveTo({thumb.X, thumb.Y + 40});
  moveTo({thumb.X, thumb.Y + 80});
  EXPECT_EQ(ds->RecNo(), 1);  // moves when let go
  press({thumb.X, thumb.Y + 80}, false);
  Application->ProcessMessages();
  EXPECT_GT(ds->RecNo(), 10);
}

// A dataset of more records than the grid shows gives the grid its vertical bar,
// also when the dataset opens after the grid stands.
TEST_F(DBGridsTest, MoreRecordsThanRowsShowTheVerticalScrollBar) {
  TForm* f = form(420, 280);
  TDBGrid* g = grid(f);
  f->Show();
  Application->ProcessMessages();
  EXPECT_FALSE(GetWindowLong(g->Handle(), GWL_STYLE) & WS_VSCROLL);
  ds->Open();
  Application->ProcessMessages();
  EXPECT_TRUE(GetWindowLong(g->Handle(), GWL_STYLE) & WS_VSCROLL);
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_RANGE | SIF_PAGE;
  GetScrollInfo(g->Handle(), SB_VERT, &si);
  EXPECT_EQ(si.nMax, 99);
  EXPECT_EQ(Integer(si.nPage), g->VisibleDataRowCount());
  // Closed, the bar goes again.
  ds->Close();
  Application->ProcessMessages();
  EXPECT_FALSE(GetWindowLong(g->Handle(), GWL_STYLE) & WS_VSCROLL);
}
