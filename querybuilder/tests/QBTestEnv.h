// A scratch database of user SCOTT with EMP, DEPT, EMP$HIST and BONUS, and a
// form holding an area over a field grid, its column query on that database.
#pragma once

#include <gtest/gtest.h>

#include "oracle/tests/OracleTestEnv.h"
#include "platform/Dialogs.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "querybuilder/uVekORAQBLib.h"

namespace qbtest {

// The column query of the builder's window.
inline const char* const TableFieldsSQL =
    "select \n COLUMN_NAME Name, DATA_TYPE Type,\n DATA_LENGTH Len, DATA_PRECISION Prec, DATA_SCALE Scale,\n"
    " NULLABLE Nul, DATA_DEFAULT Def, COLUMN_ID ID \nfrom SYS.ALL_TAB_COLUMNS\nwhere\n OWNER = :OwnerName\n"
    " and TABLE_NAME = :ObjName\norder by \n COLUMN_ID";

// The order of the columns is part of the tests: links and ticks go by position. Moving DEPTNO
// from place 7 of EMP, counted from 0, would change the links and the saved models.
inline void CreateScottTables(TOracleSession* s) {
  s->ExecSQL(
      "create table EMP (EMPNO NUMBER(4), ENAME VARCHAR2(10), JOB VARCHAR2(9), MGR NUMBER(4), HIREDATE DATE, "
      "SAL NUMBER(7,2), COMM NUMBER(7,2), DEPTNO NUMBER(2))",
      false);
  s->ExecSQL("create table DEPT (DEPTNO NUMBER(2), DNAME VARCHAR2(14), LOC VARCHAR2(13))", false);
  s->ExecSQL("create table EMP$HIST (EMPNO NUMBER(4))", false);
  s->ExecSQL("create table BONUS (ENAME VARCHAR2(10), JOB VARCHAR2(9), SAL NUMBER, COMM NUMBER)", false);
}

// Form owns the area, the grid and the query, so deleting it frees all three. Messages collects
// the text of each message box, and a test that expects none checks that it is empty.
class QBFixture : public oratest::TDataSetFixture {
public:
  void SetUp() override {
    TDataSetFixture::SetUp();
    InitApplication();
    // The application object is shared by the tests of a run, so its terminated flag and the clock
    // are put back to a known state.
    Application->SetTerminated(false);
    SetManualClock(false);
    Application->ProcessMessages();
    CreateScottTables(S.get());
    // Answers message boxes at once, so no test waits for a click. The hook captures this fixture
    // and therefore has to be taken out in TearDown.
    SetMessageBoxHook([this](TMessageBoxRequest& r) {
      Messages.push_back(r.Text);
      return mrOk;
    });
    Form = new TForm(nullptr);
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(0, 0, 640, 480);
    Area = new TVekOraQBArea(Form);
    Area->SetParent(Form);
    Area->SetBounds(0, 0, 640, 300);
    Area->SetColor(clTeal);
    Grid = new TVekOraQBGrid(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 300, 640, 180);
    Grid->SetDefaultRowHeight(16);
    // Area and grid each need to know the other, and both links are set before a test makes a box.
    Area->SetQBGrid(Grid);
    Grid->SetQBArea(Area);
    Fields = new TOracleDataSet(Form);
    Fields->SetName("qQBTableFields");
    Fields->SetSession(S.get());
    // The query sorts by COLUMN_ID, so a box lists its fields as the table declares them. The two
    // variables declared below match its :OwnerName and :ObjName.
    Fields->SQL()->SetText(TableFieldsSQL);
    Fields->DeclareVariable("OwnerName", otString);
    Fields->DeclareVariable("ObjName", otString);
    Area->SetQTableFields(Fields);
    Form->Show();
    Application->ProcessMessages();
  }
  void TearDown() override {
    // The form goes first, while the session used by its query is still open. Mouse capture and
    // waiting messages are then cleared so that the next test does not inherit them.
    delete Form;
    ReleaseCapture();
    ProcessPendingMessages();
    SetMessageBoxHook(nullptr);
    TDataSetFixture::TearDown();
  }
  // Boxes get their aliases in the order of these calls, starting with A.
  TVekOraQBTable* Box(const String& name, Integer top, Integer left, const String& owner = "SCOTT") {
    auto* t = new TVekOraQBTable(Area, top, left, name, "PRODUCTION", owner);
    Application->ProcessMessages();
    return t;
  }
  // The grid's data columns as "Field/Table/Alias/.../Group" rows.
  String Column(Integer c) {
    String r;
    // Empty cells keep their place between the bars: "LOC|SCOTT.DEPT|B||VARCHAR2|Show||||" has no
    // field alias, constraint, sort, function or group.
    for (Integer row = 0; row < qbrCount; ++row) r += (row ? "|" : "") + Grid->Cell(c, TQBGridRow(row));
    return r;
  }
  std::vector<String> Fieldnames() {
    std::vector<String> r;
    // An empty grid still has a column 1 without data, which must not be reported as a field.
    if (Grid->isEmpty()) return r;
    for (Integer c = 1; c < Grid->ColCount(); ++c) r.push_back(Grid->Cell(c, qbrField));
    return r;
  }
  // The screen point of a list item's middle, x into the text.
  TPoint ItemPoint(TVekOraQBTable* t, Integer i, Integer x = 40) {
    TRect r = t->Lbx()->ItemRect(i);
    return t->Lbx()->ClientToScreen({r.Left + x, (r.Top + r.Bottom) / 2});
  }
  // Drags with the mouse from one screen point to another in steps of 10 pixels.
  void MouseDrag(TPoint from, TPoint to) {
    cctest::press(from, true);
    TPoint p = from;
    while (p.X != to.X || p.Y != to.Y) {
      // Each axis moves by at most 10 and stops at its target: from (0,0) to (25,10) the pointer
      // passes (10,10) and (20,10) and ends at (25,10). Equal points give a press and a release
      // without a move.
      p.X += std::clamp(to.X - p.X, -10, 10);
      p.Y += std::clamp(to.Y - p.Y, -10, 10);
      cctest::moveTo(p);
    }
    cctest::press(to, false);
  }
  TForm* Form = nullptr;
  TVekOraQBArea* Area = nullptr;
  TVekOraQBGrid* Grid = nullptr;
  TOracleDataSet* Fields = nullptr;
  std::vector<String> Messages;
};

}  // namespace qbtest
