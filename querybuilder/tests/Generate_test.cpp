/*
 * Checks the SQL text that GenerateQBSQL writes for a model of table boxes, links and grid
 * columns, and runs some of the results on the scratch database. A test places boxes with Box,
 * puts columns into the grid with Add, changes their cells with Set, joins boxes with CreateLink
 * and compares the lines that Generate returns. A box has to exist before its columns are added,
 * because alias, table name and type are read from it. ClearArea starts a new model within a test,
 * and the boxes made after it are lettered from A again.
 */
#include <functional>

#include "querybuilder/tests/QBTestEnv.h"
#include "querybuilder/uOraFldProps.h"
#include "querybuilder/uVekORAQBLib.h"

using qbtest::QBFixture;

namespace {

// Begins each test with two unlinked boxes: EMP gets alias A and DEPT alias B, in the order of
// their creation. The members are public because the case functions of LinesOfTheModel reach them
// through a reference.
class QBGenerateTest : public QBFixture {
public:
  void SetUp() override {
    QBFixture::SetUp();
    Emp = Box("EMP", 10, 20);
    Dept = Box("DEPT", 10, 190);
  }
  void Add(TVekOraQBTable* t, const String& field) {
    // The position in the box's list also indexes FldTypes, so the field has to be one of the
    // box's columns; IndexOf gives -1 for another name.
    Integer i = t->Lbx()->Items()->IndexOf(field);
    // Position -1 appends the column. Add does not tick the item in the box, so these models are
    // built from grid cells.
    Grid->AddColumn(-1, field, t->Alias(), t->TableName(), t->FldTypes()->Strings(i));
  }
  // Column 0 holds the headings, so the search starts at 1. It stops at the first match: if DEPTNO
  // of both boxes were in the grid, the one further left would be found.
  Integer Col(const String& field) {
    for (Integer c = 1; c < Grid->ColCount(); ++c)
      if (Grid->Cell(c, qbrField) == field) return c;
    return -1;
  }
  // The field must have been added before, since Col gives -1 for a missing one and that goes to
  // SetCell as it is.
  void Set(const String& field, TQBGridRow row, const String& v) { Grid->SetCell(Col(field), row, v); }
  // The first model: A.EMPNO, A.ENAME, B.DNAME sorted DESC, A.DEPTNO = B.DEPTNO.
  TVekOraQBLink* FirstModel() {
    Add(Emp, "EMPNO");
    Add(Emp, "ENAME");
    Add(Dept, "DNAME");
    Set("DNAME", qbrSort, "DESC");
    // Links go by list position, counted from 0: 7 is DEPTNO, the eighth column of EMP, and 0 is
    // DEPTNO, the first of DEPT. With type and operator left alone, the link becomes a condition
    // in WHERE.
    return Area->CreateLink(Emp, Dept, 7, 0, true);
  }
  std::vector<String> Generate() {
    TStringList out;
    // A line put in beforehand tells the two outcomes apart: it is gone once a statement was
    // written and still there when nothing could be generated.
    out.Add("old text");
    GenerateQBSQL(Area, Grid, &out);
    std::vector<String> r;
    for (Integer i = 0; i < out.Count(); ++i) r.push_back(out.Strings(i));
    return r;
  }
  TVekOraQBTable* Emp = nullptr;
  TVekOraQBTable* Dept = nullptr;
};

// Each case builds a model from the same two boxes and lists the whole statement, one string per
// line. Type 1 gives a left outer join, 2 a right one and 3 a full one; these move the condition
// from WHERE into FROM.
TEST_F(QBGenerateTest, LinesOfTheModel) {
  struct Case {
    const char* name;
    std::function<void(QBGenerateTest&)> build;
    std::vector<String> lines;
  } cases[] = {
      {"inner link and a sort",
       [](QBGenerateTest& t) { t.FirstModel(); },
       {"SELECT  A.EMPNO, A.ENAME, B.DNAME", "FROM  SCOTT.EMP A, SCOTT.DEPT B", "WHERE  A.DEPTNO=B.DEPTNO",
        "ORDER BY  B.DNAME DESC"}},
      {"left outer link",
       [](QBGenerateTest& t) { t.FirstModel()->SetLinkType(1); },
       {"SELECT  A.EMPNO, A.ENAME, B.DNAME", "FROM  SCOTT.EMP A LEFT OUTER JOIN SCOTT.DEPT B ON A.DEPTNO=B.DEPTNO",
        "ORDER BY  B.DNAME DESC"}},
      {"operator <> and ascending",
       [](QBGenerateTest& t) {
         // Operator 5 is written as <>. An ascending sort is written without a word, so "ASC" in
         // the cell becomes just B.DNAME.
         t.FirstModel()->SetLinkOpt(5);
         t.Set("DNAME", qbrSort, "ASC");
       },
       {"SELECT  A.EMPNO, A.ENAME, B.DNAME", "FROM  SCOTT.EMP A, SCOTT.DEPT B", "WHERE  A.DEPTNO<>B.DEPTNO",
        "ORDER BY  B.DNAME"}},
      {"a box without columns",
       [](QBGenerateTest& t) {
         t.FirstModel();
         // No link and no column refers to BONUS, yet its box still adds a table to FROM.
         t.Box("BONUS", 200, 20);
       },
       {"SELECT  A.EMPNO, A.ENAME, B.DNAME", "FROM  SCOTT.EMP A, SCOTT.DEPT B, SCOTT.BONUS C",
        "WHERE  A.DEPTNO=B.DEPTNO", "ORDER BY  B.DNAME DESC"}},
      {"function, alias, group and a hidden constraint",
       [](QBGenerateTest& t) {
         // Takes DEPT out of FROM. The member keeps the old pointer until the loop makes the next
         // box, so the rest of this case must not use it.
         delete t.Dept;
         t.Add(t.Emp, "SAL");
         t.Set("SAL", qbrFunction, "avg");
         t.Set("SAL", qbrFieldAlias, "AVG_SAL");
         t.Add(t.Emp, "JOB");
         t.Set("JOB", qbrGroup, "Group");
         t.Add(t.Emp, "COMM");
         // A column that is not shown drops out of the select list, but its constraint still goes
         // to WHERE.
         t.Set("COMM", qbrShow, "");
         t.Set("COMM", qbrConstraint, "A.COMM > 0");
       },
       {"SELECT  AVG(A.SAL) AVG_SAL, A.JOB", "FROM  SCOTT.EMP A", "WHERE  A.COMM > 0", "GROUP BY  A.JOB"}},
      {"full outer link before a plain box",
       [](QBGenerateTest& t) {
         t.Add(t.Dept, "DNAME");
         // The link starts at DEPT, which therefore stands left of the join. Aliases follow the
         // creation of the boxes, not the link, so EMP stays A.
         t.Area->CreateLink(t.Dept, t.Emp, 0, 7, true)->SetLinkType(3);
         t.Box("BONUS", 200, 20);
       },
       {"SELECT  B.DNAME", "FROM  SCOTT.DEPT B FULL OUTER JOIN SCOTT.EMP A ON B.DEPTNO=A.DEPTNO, ",
        "  SCOTT.BONUS C"}},
      {"self-link",
       [](QBGenerateTest& t) {
         t.Add(t.Emp, "EMPNO");
         // Both ends are the same box, 3 being MGR and 0 EMPNO, so the condition compares two
         // columns of alias A. DEPT is still in the area and appears in FROM unlinked.
         t.Area->CreateLink(t.Emp, t.Emp, 3, 0, true);
       },
       {"SELECT  A.EMPNO", "FROM  SCOTT.EMP A, SCOTT.DEPT B", "WHERE  A.MGR=A.EMPNO"}},
      {"two outer links from one box",
       [](QBGenerateTest& t) {
         t.Add(t.Emp, "EMPNO");
         TVekOraQBTable* bonus = t.Box("BONUS", 200, 20);
         t.Area->CreateLink(t.Emp, t.Dept, 7, 0, true)->SetLinkType(1);
         t.Area->CreateLink(t.Emp, bonus, 1, 0, true)->SetLinkType(2);
       },
       {"SELECT  A.EMPNO", "FROM  SCOTT.EMP A LEFT OUTER JOIN SCOTT.DEPT B ON A.DEPTNO=B.DEPTNO, ",
        "  SCOTT.EMP A RIGHT OUTER JOIN SCOTT.BONUS C ON A.ENAME=C.ENAME"}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The area has to be cleared before the boxes are made, or EMP would not get alias A again.
    // The members are then set anew because the case functions build on them.
    Area->ClearArea();
    Emp = Box("EMP", 10, 20);
    Dept = Box("DEPT", 10, 190);
    c.build(*this);
    EXPECT_EQ(Generate(), c.lines);
    EXPECT_TRUE(Messages.empty());
  }
}

// An item "A.COLUMN_NAME_01, " has 18 characters. Line one holds 8 + 3 * 18 = 62 after three
// items, still below 71, and 80 after the fourth, so it breaks there. A following line starts with
// two blanks: 2 + 3 * 18 = 56 goes on, 74 breaks. The last two items make the third line.
TEST_F(QBGenerateTest, LongSelectListsWrapAfterTheItemThatReaches71) {
  Area->ClearArea();
  String cols;
  for (int i = 1; i <= 10; ++i) cols += String(i > 1 ? ", " : "") + Format("COLUMN_NAME_%.2d NUMBER", {i});
  S->ExecSQL("create table T (" + cols + ")", false);
  TVekOraQBTable* t = Box("T", 10, 10);
  for (int i = 1; i <= 10; ++i) Add(t, Format("COLUMN_NAME_%.2d", {i}));
  std::vector<String> lines = Generate();
  // Stops the test on a wrong count, because the checks below index the vector directly.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "SELECT  A.COLUMN_NAME_01, A.COLUMN_NAME_02, A.COLUMN_NAME_03, A.COLUMN_NAME_04, ");
  EXPECT_EQ(lines[0].size(), 80u);
  EXPECT_EQ(lines[1], "  A.COLUMN_NAME_05, A.COLUMN_NAME_06, A.COLUMN_NAME_07, A.COLUMN_NAME_08, ");
  EXPECT_EQ(lines[2], "  A.COLUMN_NAME_09, A.COLUMN_NAME_10");
  EXPECT_EQ(lines[3], "FROM  SCOTT.T A");
}

// Covers both ways to have no select list: an empty grid, and columns that are all hidden. The
// sort on the hidden ENAME must not be enough to produce a statement. Each attempt leaves one
// message.
TEST_F(QBGenerateTest, NothingShownLeavesTheTextAndSaysSo) {
  EXPECT_EQ(Generate(), (std::vector<String>{"old text"}));
  Add(Emp, "EMPNO");
  Add(Emp, "ENAME");
  Set("EMPNO", qbrShow, "");
  Set("ENAME", qbrShow, "");
  Set("ENAME", qbrSort, "ASC");
  EXPECT_EQ(Generate(), (std::vector<String>{"old text"}));
  EXPECT_EQ(Messages, (std::vector<String>{"Columns are not selected.", "Columns are not selected."}));
}

TEST_F(QBGenerateTest, GeneratedStatementsRunOnTheDatabase) {
  S->ExecSQL("insert into DEPT values (10, 'ACCOUNTING', 'NEW YORK')", false);
  // The row has to satisfy both statements: its DEPTNO 10 finds the DEPT row for the join, and its
  // COMM of 100 passes A.COMM > 0.
  S->ExecSQL("insert into EMP values (7782, 'CLARK', 'MANAGER', null, null, 2450, 100, 10)", false);
  FirstModel();
  std::vector<String> first = Generate();
  Area->ClearArea();
  Emp = Box("EMP", 10, 20);
  Add(Emp, "SAL");
  Set("SAL", qbrFunction, "avg");
  Set("SAL", qbrFieldAlias, "AVG_SAL");
  Add(Emp, "JOB");
  Set("JOB", qbrGroup, "Group");
  Add(Emp, "COMM");
  Set("COMM", qbrShow, "");
  Set("COMM", qbrConstraint, "A.COMM > 0");
  std::vector<String> fifth = Generate();
  // The order matters after the loop: the average statement is opened last, so the dataset still
  // holds AVG_SAL, which for a single row is its salary, 2450.
  for (const auto& lines : {first, fifth}) {
    String sql;
    for (const String& l : lines) sql += l + "\n";
    SCOPED_TRACE(sql);
    Open(sql);
    EXPECT_EQ(DS->RecordCount(), 1);
  }
  EXPECT_EQ(DS->FieldByName("AVG_SAL")->AsFloat(), 2450);
}

// A name Oracle would read otherwise when bare (lower case, a blank, a reserved word, a character
// outside letters, digits, "_", "$" and "#", a first character that is no letter) is quoted.
TEST_F(QBGenerateTest, NamesAreQuotedWhereOracleNeedsIt) {
  // The escape \xC4 takes in all hex digits after it; it ends here because P is not one. Each pair
  // is checked in both directions, quoting and taking the quotes off.
  const std::pair<String, String> names[] = {
      {"EMP", "EMP"},          {"EMP#X", "EMP#X"},       {"T$1_A", "T$1_A"},   {"items", "\"items\""},
      {"Cust Name", "\"Cust Name\""}, {"DATE", "\"DATE\""}, {"1ST", "\"1ST\""},   {"_X", "\"_X\""},
      {"A-B", "\"A-B\""},      {"\xC4PFEL", "\"\xC4PFEL\""}};
  for (const auto& [name, sql] : names) {
    EXPECT_EQ(QBSqlName(name), sql);
    EXPECT_EQ(QBPlainName(sql), name);
  }
  EXPECT_EQ(QBSqlTableName("SCOTT.My Table"), "SCOTT.\"My Table\"");
  // The first dot parts owner and table, so "app user.a.b" means table a.b of app user, and the
  // later dot ends up inside the quotes.
  EXPECT_EQ(QBSqlTableName("app user.a.b"), "\"app user\".\"a.b\"");
  for (const char* written : {"\"app user\".\"a.b\"", "app user.a.b"})
    EXPECT_EQ(QBPlainTableName(written), "app user.a.b") << written;
}

// The statement of a model over such names runs: select items, joins, conditions built by the
// field properties dialog, sorts.
TEST_F(QBGenerateTest, StatementsOverNamesInQuotesRunOnTheDatabase) {
  S->ExecSQL("create table \"items\" (ID NUMBER, \"Cust Name\" VARCHAR2(20), \"DATE\" DATE)", false);
  S->ExecSQL("create table \"My Table\" (\"id\" NUMBER, \"Order#\" NUMBER)", false);
  S->ExecSQL("create table EMP#X (EMP#NO NUMBER, \"lower\" VARCHAR2(5))", false);
  S->ExecSQL("insert into \"items\" values (1, 'Smith', sysdate)", false);
  S->ExecSQL("insert into \"items\" values (2, 'Jones', sysdate)", false);
  S->ExecSQL("insert into \"My Table\" values (1, 10)", false);
  S->ExecSQL("insert into \"My Table\" values (2, 20)", false);
  S->ExecSQL("insert into EMP#X values (1, 'x')", false);
  Area->ClearArea();
  TVekOraQBTable* items = Box("items", 10, 10);
  TVekOraQBTable* mine = Box("My Table", 10, 200);
  TVekOraQBTable* x = Box("EMP#X", 10, 400);
  Add(items, "ID");
  Add(items, "Cust Name");
  Add(items, "DATE");
  Add(mine, "Order#");
  Add(x, "lower");
  Set("DATE", qbrShow, "");
  Set("Cust Name", qbrSort, "DESC");
  // The plain link to "My Table" turns into a WHERE condition, while the outer link pulls EMP#X
  // next to its partner in FROM. That puts C before B in the expected text.
  Area->CreateLink(items, mine, 0, 0, true);
  Area->CreateLink(items, x, 0, 0, true)->SetLinkType(1);
  // The dialog is made without an owner and not shown, so the pointer has to free it. Alias, field
  // name and type are filled in by hand, and BtnBuildClick makes the constraint from them.
  std::unique_ptr<TfrmOraFldProps> props(new TfrmOraFldProps(nullptr));
  props->edTableAlias->SetText("A");
  props->pFieldName->SetCaption("DATE");
  props->pDataType->SetCaption("DATE");
  props->Conditions->SetItemIndex(props->Conditions->Items()->IndexOf("<="));
  props->ConditionsClick(nullptr);
  props->edLowFieldValue->SetText("2999-01-01");
  props->BtnBuildClick(nullptr);
  Set("DATE", qbrConstraint, props->edConstraint->Text());
  std::vector<String> lines = Generate();
  EXPECT_EQ(lines, (std::vector<String>{
                       "SELECT  A.ID, A.\"Cust Name\", B.\"Order#\", C.\"lower\"",
                       "FROM  SCOTT.\"items\" A LEFT OUTER JOIN SCOTT.EMP#X C ON A.ID=C.EMP#NO, ",
                       "  SCOTT.\"My Table\" B",
                       "WHERE  A.ID=B.\"id\" AND A.\"DATE\" <= '2999-01-01'",
                       "ORDER BY  A.\"Cust Name\" DESC",
                   }));
  String sql;
  for (const String& l : lines) sql += l + "\n";
  SCOPED_TRACE(sql);
  // The constraint compares a DATE with the bare text '2999-01-01', which Oracle converts by the
  // session's date format, so the format must be set before the statement is opened.
  S->ExecSQL("alter session set NLS_DATE_FORMAT = 'YYYY-MM-DD'", false);
  Open(sql);
  // Both rows of "items" lie before 2999 and have a partner in "My Table". Descending names put
  // Smith, ID 1, first. Jones, ID 2, has no row in EMP#X, and the left outer join fills its last
  // field with null.
  ASSERT_EQ(DS->RecordCount(), 2);
  EXPECT_EQ(DS->Fields()->Fields(1)->AsString(), "Smith");
  EXPECT_EQ(DS->Fields()->Fields(2)->AsInteger(), 10);
  EXPECT_EQ(DS->Fields()->Fields(3)->AsString(), "x");
  DS->Next();
  EXPECT_EQ(DS->Fields()->Fields(1)->AsString(), "Jones");
  EXPECT_TRUE(DS->Fields()->Fields(3)->IsNull());
  EXPECT_TRUE(Messages.empty());
}

}  // namespace
