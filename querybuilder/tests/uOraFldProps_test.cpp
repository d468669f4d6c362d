/*
 * Tests the field properties dialog alone and together with the grid that opens it. BuildTest
 * fills the dialog's controls, calls its handlers directly and reads the constraint they build.
 * FieldPropsTest sends real mouse events to the grid; a right click opens the dialog, and a modal
 * form hook plays the user, whose result decides whether the grid takes over the values. It also
 * drags fields from a box onto the grid. The hooks are global and refer to the running test, so
 * each TearDown removes them.
 */
#include "querybuilder/uOraFldProps.h"

#include "querybuilder/tests/QBTestEnv.h"

using qbtest::QBFixture;

namespace {

// Starts with EMP as A, DEPT as B and the EMP fields EMPNO, ENAME and SAL as grid columns 1 to 3.
// The tests address SAL as column 3.
class FieldPropsTest : public QBFixture {
public:
  void SetUp() override {
    QBFixture::SetUp();
    Emp = Box("EMP", 10, 20);
    Dept = Box("DEPT", 10, 190);
    for (const char* f : {"EMPNO", "ENAME", "SAL"}) {
      Integer i = Emp->Lbx()->Items()->IndexOf(f);
      // The tick and the grid column are set separately, so that box and grid agree before a test
      // begins.
      Emp->Lbx()->SetChecked(i, true);
      Grid->AddColumn(-1, f, "A", "SCOTT.EMP", Emp->FldTypes()->Strings(i));
    }
    Application->ProcessMessages();
  }
  void TearDown() override {
    // The hooks hold references to local variables of the test body, which no longer exist at this
    // point.
    SetModalFormHook("TfrmOraFldProps", nullptr);
    QBFixture::TearDown();
  }
  // A right click in the middle of a grid cell.
  void RightClick(Integer col, Integer row) {
    TRect r = Grid->CellRect(col, row);
    TPoint p = Grid->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    // The button events carry no position of their own and act where the pointer is, so it has to
    // be moved first.
    cctest::moveTo(p);
    mouse_event(MOUSEEVENTF_RIGHTDOWN, 0, 0, 0, 0);
    mouse_event(MOUSEEVENTF_RIGHTUP, 0, 0, 0, 0);
    // Handles the click before returning, so the caller can check at once what the dialog did.
    Application->ProcessMessages();
  }
  TVekOraQBTable* Emp = nullptr;
  TVekOraQBTable* Dept = nullptr;
};

// The dialog by itself, over a field A.COL of a type.
class BuildTest : public ::testing::Test {
public:
  void SetUp() override {
    InitApplication();
    // Every message of the dialog has to be a warning with an OK button alone. The hook captures
    // this object, so TearDown clears it.
    SetMessageBoxHook([this](TMessageBoxRequest& r) {
      Warnings.push_back(r.Text);
      EXPECT_EQ(r.Type, mtWarning);
      EXPECT_EQ(r.Buttons, TMsgDlgButtons{mbOK});
      return mrOk;
    });
    Dlg = new TfrmOraFldProps(nullptr);
    Dlg->edTableAlias->SetText("A");
    Dlg->pFieldName->SetCaption("COL");
  }
  void TearDown() override {
    delete Dlg;
    SetMessageBoxHook(nullptr);
  }
  // Selects the condition and calls the handler that adjusts the inputs to it. A text not in the
  // list gives index -1.
  void Choose(const String& condition) {
    Dlg->Conditions->SetItemIndex(Dlg->Conditions->Items()->IndexOf(condition));
    Dlg->ConditionsClick(nullptr);
  }
  TfrmOraFldProps* Dlg = nullptr;
  std::vector<String> Warnings;
};

// The type decides on quotes: 5 stays bare for NUMBER and becomes '5' for VARCHAR2. Values of a
// set are quoted for NUMBER too, and a quote inside a value is doubled, so O'Brien becomes
// 'O''Brien'. An empty bound is accepted for VARCHAR2 as '' but brings a warning for NUMBER.
TEST_F(BuildTest, ConditionsByTypeAndValues) {
  struct Case {
    const char* type;
    const char* cond;
    std::vector<String> values;  // low and high, or the set
    const char* constraint;
    const char* warning;
  } cases[] = {
      {"NUMBER", "=", {"5"}, "A.COL = 5", nullptr},
      {"VARCHAR2", "=", {"5"}, "A.COL = '5'", nullptr},
      {"CHAR", ">", {"abc"}, "A.COL > abc", nullptr},
      {"VARCHAR2", "BETWEEN", {"", "x"}, "A.COL BETWEEN '' AND 'x'", nullptr},
      {"NUMBER", "BETWEEN", {"1", ""}, "", "You MUST Enter Two Values"},
      {"DATE", "IN", {"x", "y"}, "A.COL IN ('x','y')", nullptr},
      {"NUMBER", "IN", {"1", "2"}, "A.COL IN ('1','2')", nullptr},
      {"NUMBER", "IN", {}, "", "You MUST Enter Values for a Set"},
      {"VARCHAR2", "LIKE", {"S%"}, "A.COL LIKE 'S%'", nullptr},
      {"VARCHAR2", "=", {"O'Brien"}, "A.COL = 'O''Brien'", nullptr},
      {"ftDateTime", "<=", {"1-JAN-2020"}, "A.COL <= '1-JAN-2020'", nullptr},
      {"VARCHAR2", "IN", {"O'B"}, "A.COL IN ('O''B')", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(String(c.type) + " " + c.cond);
    // All cases share one dialog, so what the last one left is cleared first. The text "old" shows
    // that a build that ends in a warning empties the constraint.
    Warnings.clear();
    Dlg->lbInSet->Items()->Clear();
    Dlg->edLowFieldValue->SetText("");
    Dlg->edHighFieldValue->SetText("");
    Dlg->edConstraint->SetText("old");
    Dlg->pDataType->SetCaption(c.type);
    Choose(c.cond);
    EXPECT_EQ(Dlg->pCondition->Caption(), c.cond);
    // A set is entered value by value through the low edit, each added with the button's handler;
    // the other conditions read the two edits directly.
    if (String(c.cond) == "IN") {
      for (const String& v : c.values) {
        Dlg->edLowFieldValue->SetText(v);
        Dlg->BtnAddToSetClick(nullptr);
      }
    } else {
      if (!c.values.empty()) Dlg->edLowFieldValue->SetText(c.values[0]);
      if (c.values.size() > 1) Dlg->edHighFieldValue->SetText(c.values[1]);
    }
    Dlg->BtnBuildClick(nullptr);
    EXPECT_EQ(Dlg->edConstraint->Text(), c.constraint);
    // A case without a warning text expects no message at all.
    EXPECT_EQ(Warnings, c.warning ? std::vector<String>{c.warning} : std::vector<String>{});
  }
}

// Follows the visible controls from one condition to the next on a single dialog. BETWEEN needs
// the second edit, IN needs the list with its buttons, and going back to "=" has to hide them
// again.
TEST_F(BuildTest, ConditionsShowTheirInputs) {
  Dlg->Show();
  EXPECT_EQ(Dlg->Caption(), "Field Properties");
  EXPECT_EQ(Dlg->Width(), 548);
  EXPECT_EQ(Dlg->Height(), 343);
  EXPECT_FALSE(Dlg->edHighFieldValue->Visible());
  EXPECT_FALSE(Dlg->lbInSet->Visible());
  EXPECT_TRUE(Dlg->BtnAddToSet->Default());
  EXPECT_EQ(Dlg->Conditions->Columns(), 3);
  EXPECT_EQ(Dlg->Conditions->Items()->Count(), 9);
  EXPECT_EQ(Dlg->pCondition->Caption(), "=");
  Choose("BETWEEN");
  EXPECT_TRUE(Dlg->edHighFieldValue->Visible());
  EXPECT_TRUE(Dlg->lblAnd->Visible());
  EXPECT_FALSE(Dlg->BtnAddToSet->Visible());
  Choose("IN");
  EXPECT_FALSE(Dlg->edHighFieldValue->Visible());
  EXPECT_FALSE(Dlg->lblAnd->Visible());
  EXPECT_TRUE(Dlg->BtnAddToSet->Visible());
  EXPECT_TRUE(Dlg->BtnDelete->Visible());
  EXPECT_TRUE(Dlg->lbInSet->Visible());
  EXPECT_TRUE(Dlg->edLowFieldValue->Visible());

  // The same value twice: one item, and the second stays in the edit.
  for (int i = 0; i < 2; ++i) {
    Dlg->edLowFieldValue->SetText("x");
    Dlg->BtnAddToSetClick(nullptr);
  }
  EXPECT_EQ(Dlg->lbInSet->Items()->Count(), 1);
  EXPECT_EQ(Dlg->edLowFieldValue->Text(), "x");
  // Delete shows only while an item is selected.
  Dlg->lbInSet->SetItemIndex(-1);
  Dlg->lbInSetClick(nullptr);
  EXPECT_FALSE(Dlg->BtnDelete->Visible());
  Dlg->lbInSet->SetItemIndex(0);
  Dlg->lbInSetClick(nullptr);
  EXPECT_TRUE(Dlg->BtnDelete->Visible());
  Dlg->BtnDeleteClick(nullptr);
  EXPECT_EQ(Dlg->lbInSet->Items()->Count(), 0);
  Dlg->edConstraint->SetText("A.COL = 1");
  Dlg->BtnClearClick(nullptr);
  EXPECT_EQ(Dlg->edConstraint->Text(), "");
  Choose("=");
  EXPECT_FALSE(Dlg->lbInSet->Visible());
  EXPECT_FALSE(Dlg->BtnDelete->Visible());
}

TEST_F(FieldPropsTest, EditColumnShowsAndWritesTheFieldsProperties) {
  std::vector<String> shown;
  // Runs in place of the user while the dialog is open; the value returned is its modal result.
  // What it reads first is what the grid passed in, and what it sets afterwards must reach the
  // grid because it returns mrOk.
  SetModalFormHook<TfrmOraFldProps>([&](TfrmOraFldProps* f) {
    shown = {f->edFieldName->Text(), f->edTableName->Text(), f->edTableAlias->Text(), f->edFieldType->Text(),
             f->pFieldName->Caption(), f->pDataType->Caption()};
    EXPECT_TRUE(f->edFieldName->ReadOnly());
    EXPECT_EQ(f->edFieldName->Font()->Color(), clNavy);
    EXPECT_EQ(f->DCGroupBar1->ActiveGroup(), f->grpDescriptions);
    EXPECT_TRUE(f->cbShowField->Checked());
    EXPECT_FALSE(f->cbGroupField->Checked());
    f->rgFunction->SetItemIndex(f->rgFunction->Items()->IndexOf("MAX"));
    f->rgSort->SetItemIndex(f->rgSort->Items()->IndexOf("ASC"));
    f->edFieldAlias->SetText("TOP_PAY");
    f->cbGroupField->SetChecked(true);
    return mrOk;
  });
  // Column 3 picks the field SAL. The row has no influence: the clicks further down hit rows 0 and
  // 2 and open the dialog for the same field.
  RightClick(3, 4);
  EXPECT_EQ(Grid->CurrCol(), 3);
  EXPECT_EQ(shown, (std::vector<String>{"SAL", "SCOTT.EMP", "A", "NUMBER", "SAL", "NUMBER"}));
  EXPECT_EQ(Column(3), "SAL|SCOTT.EMP|A|TOP_PAY|NUMBER|Show||ASC|MAX|Group");

  // Opened again it shows those choices; Cancel after changes keeps the grid.
  std::vector<String> again;
  SetModalFormHook<TfrmOraFldProps>([&](TfrmOraFldProps* f) {
    again = {IntToStr(f->rgFunction->ItemIndex()), IntToStr(f->rgSort->ItemIndex()), f->edFieldAlias->Text(),
             f->cbGroupField->Checked() ? "group" : "-", f->cbShowField->Checked() ? "show" : "-"};
    f->rgFunction->SetItemIndex(0);
    f->cbShowField->SetChecked(false);
    f->edConstraint->SetText("A.SAL > 1");
    return mrCancel;
  });
  RightClick(3, 0);
  // MAX is item 3 of the functions and ASC item 1 of the sorts. Item 0 in both lists stands for
  // none, which the last part of this test uses.
  EXPECT_EQ(again, (std::vector<String>{"3", "1", "TOP_PAY", "group", "show"}));
  EXPECT_EQ(Column(3), "SAL|SCOTT.EMP|A|TOP_PAY|NUMBER|Show||ASC|MAX|Group");

  // "No Function" and "No Sort" write empty cells.
  SetModalFormHook<TfrmOraFldProps>([&](TfrmOraFldProps* f) {
    f->rgFunction->SetItemIndex(0);
    f->rgSort->SetItemIndex(0);
    f->cbShowField->SetChecked(false);
    f->edConstraint->SetText("A.SAL > 1");
    return mrOk;
  });
  RightClick(3, 2);
  // Alias and group were not touched this time and are still there, because the dialog loaded them
  // from the grid before OK wrote everything back.
  EXPECT_EQ(Column(3), "SAL|SCOTT.EMP|A|TOP_PAY|NUMBER||A.SAL > 1|||Group");
}

TEST_F(FieldPropsTest, RightClicksOutsideDataColumnsOnlyRecordTheColumn) {
  int opened = 0;
  SetModalFormHook<TfrmOraFldProps>([&](TfrmOraFldProps*) {
    ++opened;
    return mrCancel;
  });
  // Column 0 is the heading column: it is recorded as current, but there is no field to edit.
  RightClick(0, 3);
  EXPECT_EQ(Grid->CurrCol(), 0);
  // Called directly with a point in the grid, 40 pixels right of column 3; no column lies there,
  // so the current one becomes -1.
  Grid->EditColumn(Grid->CellRect(3, 3).Right + 40, 20);  // beyond the last column
  EXPECT_EQ(Grid->CurrCol(), -1);
  // All three columns belong to SCOTT.EMP, so this empties the grid. Column 1 can still be clicked
  // and is recorded, yet the dialog must stay closed.
  Grid->RemoveTableColumns("SCOTT.EMP");
  ASSERT_TRUE(Grid->isEmpty());
  RightClick(1, 3);
  EXPECT_EQ(Grid->CurrCol(), 1);
  EXPECT_EQ(opened, 0);
}

TEST_F(FieldPropsTest, DropsOnTheGrid) {
  TPoint loc = ItemPoint(Dept, 2);
  // Works out the cell at the moment of the call, so it follows the columns as earlier drops shift
  // them.
  auto cellPoint = [&](Integer c) {
    TRect r = Grid->CellRect(c, 1);
    return Grid->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
  };
  // The field dropped on column 2 takes that place and pushes ENAME and SAL one to the right. The
  // drop also ticks LOC in the box.
  MouseDrag(loc, cellPoint(2));
  EXPECT_EQ(Fieldnames(), (std::vector<String>{"EMPNO", "LOC", "ENAME", "SAL"}));
  EXPECT_EQ(Column(2), "LOC|SCOTT.DEPT|B||VARCHAR2|Show||||");
  EXPECT_TRUE(Dept->Lbx()->Checked(2));

  // On the heading column it is only ticked.
  Dept->Lbx()->SetChecked(1, false);
  MouseDrag(ItemPoint(Dept, 1), cellPoint(0));
  EXPECT_TRUE(Dept->Lbx()->Checked(1));
  // One heading column and four fields, the same as before the drop.
  EXPECT_EQ(Grid->ColCount(), 5);

  // Beyond the last column it is appended.
  TRect last = Grid->CellRect(4, 1);
  MouseDrag(ItemPoint(Dept, 0), Grid->ClientToScreen({last.Right + 30, (last.Top + last.Bottom) / 2}));
  EXPECT_EQ(Fieldnames(), (std::vector<String>{"EMPNO", "LOC", "ENAME", "SAL", "DEPTNO"}));
  EXPECT_TRUE(Messages.empty());
}

TEST_F(FieldPropsTest, PicturesOfTheDialog) {
  // Counts the runs of the hook. Without it the test would pass even if the dialog did not open,
  // because the checks inside would not be reached.
  int shot = 0;
  SetModalFormHook<TfrmOraFldProps>([&](TfrmOraFldProps* f) {
    cctest::savePng(f, "qb-field-properties-descriptions.png");
    EXPECT_EQ(f->DCGroupBar1->GroupCount(), 2);
    EXPECT_EQ(f->DCGroupBar1->Groups(0)->Caption(), "Field Descriptions");
    EXPECT_EQ(f->DCGroupBar1->Groups(1)->Caption(), "Field Constraint");
    // Switches to the constraint group, so that the second picture shows the set being built.
    f->DCGroupBar1->SetActiveGroupIndex(1);
    f->Conditions->SetItemIndex(f->Conditions->Items()->IndexOf("IN"));
    f->ConditionsClick(nullptr);
    for (const char* v : {"1000", "2000"}) {
      f->edLowFieldValue->SetText(v);
      f->BtnAddToSetClick(nullptr);
    }
    f->BtnBuildClick(nullptr);
    EXPECT_EQ(f->edConstraint->Text(), "A.SAL IN ('1000','2000')");
    cctest::savePng(f, "qb-field-properties-constraint.png");
    ++shot;
    return mrOk;
  });
  RightClick(3, 4);
  EXPECT_EQ(shot, 1);
  // The constraint built in the dialog reaches the grid cell because the hook returned mrOk.
  EXPECT_EQ(Grid->Cell(3, qbrConstraint), "A.SAL IN ('1000','2000')");
}

}  // namespace
