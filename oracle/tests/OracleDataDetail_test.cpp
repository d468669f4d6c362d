// Master and detail datasets: key values flowing from the master (fixed CHAR
// keys padded), re-queries as the master moves, the master's keys guarded
// while details hold rows, posting details first, and the design-time set-up
// from the foreign key.
#include "oracle/OracleData.h"

#include "platform/Dialogs.h"

#include "OracleTestEnv.h"
#include "StatementLog.h"

using namespace oratest;

namespace {

using TLines = std::vector<String>;

// Gives each test a connected session, collects messages in a list instead of showing them, and
// owns the datasets made through Master() and Detail().
class TDetailTest : public TDatabaseTest {
protected:
  void SetUp() override {
    TDatabaseTest::SetUp();
    S = Connect();
    // The lambda captures nothing and can still fill Messages because that member is static. Being
    // static, the list outlives a test and is cleared here.
    OracleMessageHook = [](const String& Text) { Messages.push_back(Text); };
    Messages.clear();
  }
  void TearDown() override {
    // The hooks go first, then the datasets, then the session they use, and the base fixture last.
    SetMessageBoxHook(nullptr);
    OracleMessageHook = nullptr;
    Details.clear();
    Masters.clear();
    S.reset();
    TDatabaseTest::TearDown();
  }
  // The list owns the dataset. The returned pointer stays valid when the list grows, since only
  // the unique_ptr moves.
  TOracleDataSet* Make(std::vector<std::unique_ptr<TOracleDataSet>>& List, const String& SQL) {
    List.push_back(std::make_unique<TOracleDataSet>(nullptr));
    TOracleDataSet* D = List.back().get();
    D->SetSession(S.get());
    D->SQL()->SetText(SQL);
    return D;
  }
  TOracleDataSet* Master(const String& SQL) { return Make(Masters, SQL); }
  TOracleDataSet* Detail(const String& SQL) { return Make(Details, SQL); }
  // Field names are paired by position: the first master field feeds the first detail field.
  void Link(TOracleDataSet* D, TOracleDataSet* M, const String& MasterFields, const String& DetailFields) {
    D->SetMaster(M);
    D->SetMasterFields(MasterFields);
    D->SetDetailFields(DetailFields);
  }
  std::vector<String> Column(TOracleDataSet* D, const String& Name) {
    std::vector<String> Values;
    // Walks the whole dataset and ends on its first record, so a test that needs another position
    // must move there again.
    for (D->First(); !D->Eof(); D->Next()) Values.push_back(D->FieldByName(Name)->AsString());
    D->First();
    return Values;
  }
  // Details first: they leave their master's list when freed.
  std::vector<std::unique_ptr<TOracleDataSet>> Masters, Details;
  std::unique_ptr<TOracleSession> S;
  static inline std::vector<String> Messages;
};

TEST_F(TDetailTest, TheColumnsOfTheCurrentTableFollowTheTableList) {
  S->ExecSQL("create table a1 (x number(9), y varchar2(5), z date)", false);
  S->ExecSQL("create table b1 (p number(9), q varchar2(5))", false);
  TOracleDataSet* Tables = Master(
      "select owner, object_name name from sys.all_objects\r\n"
      "where owner = :ownername and object_type = 'TABLE' order by object_name");
  Tables->DeclareVariable("OWNERNAME", otString);
  Tables->SetVariable("OWNERNAME", "SCOTT");
  TOracleDataSet* Columns = Detail(
      "select column_name, column_id from sys.all_tab_columns\r\n"
      "where owner = :ownername and table_name = :objname order by column_id");
  Columns->DeclareVariable("OWNERNAME", otString);
  Columns->DeclareVariable("OBJNAME", otString);
  // OWNER feeds OWNERNAME and NAME feeds OBJNAME; the blanks after the semicolons do no harm.
  Link(Columns, Tables, "OWNER; NAME", "OWNERNAME; OBJNAME");
  TStatementLog Log(S->SvcHandle());
  Tables->Open();
  Columns->Open();
  EXPECT_EQ(Column(Columns, "COLUMN_NAME"), (std::vector<String>{"X", "Y", "Z"}));
  // Forgets the queries made while opening, so the count below covers just the one move.
  Log.Clear();
  Tables->Next();
  auto Queries = Log.Matching("select column_name");
  // Two key fields change hands, but the detail must be queried once, not once per field.
  ASSERT_EQ(Queries.size(), 1u);
  EXPECT_EQ(Queries[0].Binds[":OBJNAME"], "B1");
  EXPECT_EQ(Queries[0].Binds[":OWNERNAME"], "SCOTT");
  EXPECT_EQ(Column(Columns, "COLUMN_NAME"), (std::vector<String>{"P", "Q"}));
  // The master's rows shown again on the same record: no query again.
  Log.Clear();
  Tables->Resync({});
  EXPECT_TRUE(Log.Matching("select column_name").empty());
}

TEST_F(TDetailTest, AFixedCharKeyIsBoundPaddedAndANullKeyStopsNewDetails) {
  S->ExecSQL("create table proj (code char(5), name varchar2(20))", false);
  S->ExecSQL("create table task (pcode char(5), title varchar2(20))", false);
  S->ExecSQL("insert into proj values ('AB', 'alpha')", false);
  S->ExecSQL("insert into proj values (null, 'none')", false);
  S->ExecSQL("insert into task values ('AB', 't1')", false);
  S->ExecSQL("insert into task values ('AB', 't2')", false);
  S->ExecSQL("insert into task values ('CD', 't3')", false);
  S->Commit();
  TOracleDataSet* Projects = Master("select p.*, p.rowid from PROJ p order by name");
  TOracleDataSet* Tasks = Detail("select t.*, t.rowid from TASK t where pcode = :pcode order by title");
  Tasks->DeclareVariable("PCODE", otString);
  Link(Tasks, Projects, "CODE", "PCODE");
  TStatementLog Log(S->SvcHandle());
  Projects->Open();
  Tasks->Open();
  auto Queries = Log.Matching("select t.*");
  // Stops the test here if nothing was logged, because back() on an empty list is undefined.
  ASSERT_FALSE(Queries.empty());
  // The key column is char(5), so "AB" is bound with three blanks. Oracle compares a CHAR column
  // with a VARCHAR2 value without padding, so the bare "AB" would find no rows.
  EXPECT_EQ(Queries.back().Binds[":PCODE"], "AB   ");
  EXPECT_EQ(Column(Tasks, "TITLE"), (std::vector<String>{"t1", "t2"}));

  // Ordered by name, "alpha" is followed by "none", whose code is NULL.
  Projects->Next();
  EXPECT_EQ(Tasks->RecordCount(), 0);
  EXPECT_EQ(ErrorOf([&] { Tasks->Append(); }), "Field 'CODE' must have a value");
  // The refused Append must leave no half-made record behind: the state is browse again and the
  // count still 0.
  EXPECT_EQ(Tasks->State(), dsBrowse);
  EXPECT_EQ(Tasks->RecordCount(), 0);

  // With more master than detail fields, the pairs end with the shorter list.
  TOracleDataSet* Pairs = Master("select 'a' a, 'b' b from dual");
  TOracleDataSet* Paired = Detail("select :x x, :y y from dual");
  Paired->DeclareVariable("X", otString);
  Paired->DeclareVariable("Y", otString);
  Link(Paired, Pairs, "A;B", "X");
  Pairs->Open();
  Paired->Open();
  // A is paired with X. B has no partner, so Y stays without a value.
  EXPECT_EQ(VarToStr(Paired->GetVariable("X")), "a");
  EXPECT_TRUE(VarIsNull(Paired->GetVariable("Y")) || VarIsEmpty(Paired->GetVariable("Y")));
}

// Adds two departments with one employee each, CLARK in 10 and SMITH in 20, and links the
// employees to the department they belong to. One delete is therefore enough to empty a detail.
class TDeptEmpTest : public TDetailTest {
protected:
  void SetUp() override {
    TDetailTest::SetUp();
    S->ExecSQL("create table dept (deptno number(2) primary key, dname varchar2(14))", false);
    S->ExecSQL("create table emp (empno number(4) primary key, ename varchar2(10), "
               "deptno number(2) constraint emp_dept_fk references dept)",
               false);
    S->ExecSQL("insert into dept values (10, 'ACCOUNTING')", false);
    S->ExecSQL("insert into dept values (20, 'RESEARCH')", false);
    S->ExecSQL("insert into emp values (7782, 'CLARK', 10)", false);
    S->ExecSQL("insert into emp values (7369, 'SMITH', 20)", false);
    S->Commit();
    Depts = Master("select d.*, d.rowid from DEPT d order by deptno");
    Emps = Detail("select e.*, e.rowid from EMP e where DEPTNO = :DEPTNO");
    Emps->DeclareVariable("DEPTNO", otInteger);
    Link(Emps, Depts, "DEPTNO", "DEPTNO");
  }
  TOracleDataSet *Depts = nullptr, *Emps = nullptr;
};

TEST_F(TDeptEmpTest, TheMasterKeepsItsKeyWhileDetailsHoldRows) {
  Depts->Open();
  Emps->Open();
  TField* Key = Depts->FieldByName("DEPTNO");
  EXPECT_EQ(Column(Emps, "ENAME"), (std::vector<String>{"CLARK"}));
  // CLARK hangs on department 10, so its key may not be changed.
  EXPECT_TRUE(Key->ReadOnly());

  TStatementLog Log(S->SvcHandle());
  Depts->Edit();
  Depts->FieldByName("DNAME")->SetAsString("ACCOUNTS");
  Depts->Post();
  // Posting a field that is no key leaves the details as they are, without a new query.
  EXPECT_TRUE(Log.Matching("select e.*").empty());

  Depts->Insert();
  // A new master record has no details yet, so its key can be typed in. Cancelling returns to
  // department 10, and the key is locked again.
  EXPECT_FALSE(Key->ReadOnly());
  Key->SetAsInteger(30);
  Depts->Cancel();
  EXPECT_EQ(Depts->FieldByName("DEPTNO")->AsInteger(), 10);
  EXPECT_TRUE(Key->ReadOnly());

  Emps->Append();
  // The new detail row takes its key from the current master record.
  EXPECT_EQ(Emps->FieldByName("DEPTNO")->AsInteger(), 10);
  Emps->Cancel();

  // A pending detail edit goes to the server before the master moves.
  Emps->Edit();
  Emps->FieldByName("ENAME")->SetAsString("CLARKE");
  Depts->Next();
  EXPECT_EQ(Emps->State(), dsBrowse);
  // A query of its own reads the row from the server, so the check does not rest on what the
  // detail dataset holds in memory. It uses the same session and so would also see uncommitted
  // changes.
  TOracleQuery Q(nullptr);
  Q.SetSession(S.get());
  Q.SQL()->SetText("select ename from emp where empno = 7782");
  Q.Execute();
  EXPECT_EQ(Q.FieldAsString(0), "CLARKE");
  EXPECT_EQ(Column(Emps, "ENAME"), (std::vector<String>{"SMITH"}));

  // Deleting the last detail row frees the master's key.
  Emps->Delete();
  // SMITH was the only employee of department 20.
  EXPECT_FALSE(Key->ReadOnly());

  // Emps already has Depts as its master, so this would close a loop. The check below shows that
  // the refused master is not kept.
  EXPECT_EQ(ErrorOf([&] { Depts->SetMaster(Emps); }), "Circular master/detail dependency not allowed");
  EXPECT_EQ(Depts->Master(), nullptr);
}

// A master's moves refresh the details it has at the time: one linked while the master is
// open follows it from the next move, one unlinked no longer does, and the master walks on.
TEST_F(TDeptEmpTest, ADetailLinkedWhileTheMasterWalksFollowsItUntilUnlinked) {
  // SetUp has already linked the two, so the link is undone first and the master walks without any
  // detail.
  Emps->SetMaster(nullptr);
  Depts->Open();
  Depts->Next();
  Depts->Prior();
  Link(Emps, Depts, "DEPTNO", "DEPTNO");
  Emps->Open();
  // The master is back on department 10 after Next and Prior, so opening the late detail gives
  // CLARK.
  EXPECT_EQ(Column(Emps, "ENAME"), (std::vector<String>{"CLARK"}));
  Depts->Next();
  EXPECT_EQ(Column(Emps, "ENAME"), (std::vector<String>{"SMITH"}));
  Depts->Prior();
  EXPECT_EQ(Column(Emps, "ENAME"), (std::vector<String>{"CLARK"}));

  // Unlinked, it keeps the last master key it was given.
  Emps->SetMaster(nullptr);
  // Taking the master away also closes the detail, so it has to be opened again.
  EXPECT_FALSE(Emps->Active());
  Emps->Open();
  Depts->Next();
  EXPECT_EQ(Depts->FieldByName("DNAME")->AsString(), "RESEARCH");
  // The master now stands on department 20, but the variable still holds 10.
  EXPECT_EQ(Column(Emps, "ENAME"), (std::vector<String>{"CLARK"}));
}

TEST_F(TDeptEmpTest, DesigningADetailTakesItsKeysFromTheForeignKey) {
  std::vector<String> Asked;
  // Answers Yes to each question and keeps its text, so the test can check what was asked.
  SetMessageBoxHook([&](TMessageBoxRequest& R) {
    Asked.push_back(R.Caption + ": " + R.Text);
    return mrYes;
  });
  TOracleDataSet* Dept = Master("select * from dept");
  TOracleDataSet* Emp = Detail("select * from emp order by ename");
  // Design mode has to be on before SetMaster, which is the call that starts the set-up.
  Dept->SetDesigning(true);
  Emp->SetDesigning(true);
  Emp->SetMaster(Dept);
  EXPECT_EQ(Messages, std::vector<String>{});
  EXPECT_EQ(Asked, (std::vector<String>{"Confirm: Modify query to add variables to WHERE clause?\r\n"
                                        "NOTE: This will remove any existing WHERE clause and variables!"}));
  EXPECT_EQ(Emp->DetailFields(), "DEPTNO");
  EXPECT_EQ(Emp->MasterFields(), "DEPTNO");
  // The new clause goes in front of ORDER BY on a line of its own, with a variable named after the
  // key column.
  EXPECT_EQ(Emp->SQL()->Text(), "select * from emp \r\nwhere deptno = :deptno\r\norder by ename\r\n");
  // Stops the test before the name and type of variable 0 are read if there is none.
  ASSERT_EQ(Emp->VariableCount(), 1);
  EXPECT_EQ(Emp->VariableName(0), ":DEPTNO");
  EXPECT_EQ(Emp->VariableType(0), otInteger);

  // An existing WHERE clause gives way to the new one.
  Emp->SetMaster(nullptr);
  Emp->SQL()->SetText("select * from emp where ename like 'S%' order by ename");
  Emp->SetMaster(Dept);
  // Here the new clause takes the old one's place, so no line break comes before "where", unlike
  // above; the ORDER BY part is kept.
  EXPECT_EQ(Emp->SQL()->Text(), "select * from emp where deptno = :deptno\r\norder by ename\r\n");

  // Two foreign keys between the tables: nothing to choose from.
  S->ExecSQL("create table emp2 (empno number(4), deptno number(2) references dept, "
             "home_dept number(2) references dept)",
             false);
  TOracleDataSet* Emp2 = Detail("select * from emp2");
  Emp2->SetDesigning(true);
  // A value set beforehand shows that the failed set-up empties the field lists and does not just
  // leave them alone.
  Emp2->SetMasterFields("X");
  Emp2->SetMaster(Dept);
  EXPECT_EQ(Messages, (std::vector<String>{"Automatic Master/Detail configuration is only\r\n"
                                           "possible if just one foreign key constraint\r\n"
                                           "exists between the Master and Detail table."}));
  EXPECT_EQ(Emp2->MasterFields(), "");
  EXPECT_EQ(Emp2->DetailFields(), "");

  // Without a connected session there is nothing to read.
  Messages.clear();
  TOracleSession Idle(nullptr);
  TOracleDataSet* Lone = Master("select * from dept");
  TOracleDataSet* LoneDetail = Detail("select * from emp");
  Lone->SetSession(&Idle);
  LoneDetail->SetSession(&Idle);
  Lone->SetDesigning(true);
  LoneDetail->SetDesigning(true);
  LoneDetail->SetMaster(Lone);
  EXPECT_EQ(Messages, (std::vector<String>{"Automatic Master/Detail configuration is only\r\n"
                                           "possible if the Session is connected."}));
  // Idle is a local and is destroyed when the test ends, while both datasets live on in the
  // fixture's lists until TearDown. They must let go of it here.
  LoneDetail->SetMaster(nullptr);
  LoneDetail->SetSession(nullptr);
  Lone->SetSession(nullptr);

  // At run time nothing of this happens.
  Messages.clear();
  Asked.clear();
  TOracleDataSet* Plain = Detail("select * from emp");
  // Masters[0] is the department dataset from SetUp. Neither dataset is in design mode, so no
  // question is asked and the fields stay empty.
  Plain->SetMaster(Masters[0].get());
  EXPECT_TRUE(Asked.empty());
  EXPECT_EQ(Plain->DetailFields(), "");
}

}  // namespace
