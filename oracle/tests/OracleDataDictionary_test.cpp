// The Oracle dataset and the data dictionary: constraints checked on the
// client at the field and at the record, check conditions made into blocks,
// and column defaults for new records.
#include "oracle/OracleData.h"

#include "OracleTestEnv.h"
#include "StatementLog.h"

#include <cmath>
#include <thread>

using namespace oratest;

namespace {

using TLines = std::vector<String>;

// The statement as one line: line breaks and blank runs become one blank.
String Flat(const TLines& Lines) {
  // Each line is joined with a leading blank, then a blank is kept only after a non-blank.
  // {"begin", "  if x"} first gives " begin   if x" and ends as "begin if x". Leading blanks drop
  // out because Result is still empty, and Trim takes the one that may remain at the end. Tabs are
  // not folded.
  String Text;
  for (const String& L : Lines) Text += " " + L;
  String Result;
  for (char C : Text)
    if (C != ' ' || (!Result.empty() && Result.back() != ' ')) Result += C;
  return Trim(Result);
}


// A control's link: it hears which field should take the focus.
class TFocusLink : public TDataLink {
public:
  // Name of the field last passed to FocusControl; empty before the first call and after a call
  // with a null field.
  String Focused;

protected:
  // Only notes the name. The pointer comes by reference and is left as it was, so the caller reads
  // back the field it passed.
  void FocusControl(TField*& Field) override { Focused = Field ? Field->FieldName() : String(); }
};

// The blocks that evaluate defaults (the table's owner is found by a block too).
std::vector<TLines> DefaultBlocks(const TStatementLog& Log) {
  // A default block is recognised by its second line, an assignment to a variable such as "  :JOB
  // := 'CLERK';". Check blocks have "  if not" or "  select" there and drop out. The size test
  // keeps a block of one line from being indexed past its end.
  std::vector<TLines> Result;
  for (auto& B : Log.Matching("begin"))
    if (B.Lines.size() > 1 && B.Lines[1].rfind("  :", 0) == 0) Result.push_back(B.Lines);
  return Result;
}

// Fixture with one session S and one dataset DS on EMP, which is configured but not yet opened, so
// that a test can still set dictionary options before Open. Constraint checking is already on in
// DS and in whatever MakeDataSet returns.
class TDictionaryTest : public TDatabaseTest {
protected:
  void SetUp() override {
    TDatabaseTest::SetUp();
    S = Connect();
    // DEPT has no column defaults, which the last part of NewRecordsTakeTheColumnDefaults relies
    // on.
    S->ExecSQL("create table DEPT (DEPTNO NUMBER(2) constraint DEPT_PK primary key, DNAME VARCHAR2(14))", false);
    // The constraints cover the different routes: a key, a check and a foreign key on one column,
    // and a unique key and a check over two. EMAIL's unique constraint is left unnamed on purpose
    // of the tests: Oracle gives it a SYS_C name, which the dictionary query excludes, so a
    // duplicate address raises nothing on the client.
    S->ExecSQL("create table EMP (EMPNO NUMBER(4) constraint EMP_PK primary key, ENAME VARCHAR2(10), "
               "JOB VARCHAR2(9) default 'CLERK', SAL NUMBER(7,2) constraint EMP_SAL_CK check (SAL > 0), "
               "COMM NUMBER(7,2), HIREDATE DATE default SYSDATE, EMAIL VARCHAR2(30) unique, "
               "DEPTNO NUMBER(2) constraint EMP_DEPT_FK references DEPT, "
               "constraint EMP_NJ_UK unique (ENAME, JOB), constraint EMP_COMM_CK check (nvl(COMM,0) <= SAL))",
               false);
    S->ExecSQL("insert into dept values (10, 'ACCOUNTING')", false);
    S->ExecSQL("insert into dept values (20, 'RESEARCH')", false);
    // SMITH is the lower EMPNO, so DS opens on this row. Both rows share the job CLERK; renaming
    // SMITH to ALLEN therefore clashes on (ENAME, JOB).
    S->ExecSQL("insert into emp values (7369, 'SMITH', 'CLERK', 800, null, sysdate, 's@x', 20)", false);
    S->ExecSQL("insert into emp values (7499, 'ALLEN', 'CLERK', 1600, 300, sysdate, 'a@x', 20)", false);
    S->Commit();
    DS = MakeDataSet("select e.*, e.rowid from EMP e order by empno");
  }
  // The datasets hold a plain pointer to the session, so they must go before S is reset, and S
  // before the base class takes its environment down.
  void TearDown() override {
    Others.clear();
    DS.reset();
    S.reset();
    TDatabaseTest::TearDown();
  }
  // Returns a closed dataset owned by the caller. It borrows S, so it must not outlive the
  // fixture's session.
  std::unique_ptr<TOracleDataSet> MakeDataSet(const String& SQL) {
    auto D = std::make_unique<TOracleDataSet>(nullptr);
    D->SetSession(S.get());
    D->OracleDictionary()->EnforceConstraints = true;
    D->SQL()->SetText(SQL);
    return D;
  }
  std::unique_ptr<TOracleSession> S;
  std::unique_ptr<TOracleDataSet> DS;
  std::vector<std::unique_ptr<TOracleDataSet>> Others;
};

// Sets SAL twice and DEPTNO once, then repeats the work with a second dataset on the same session,
// which must find the dictionary data already loaded.
TEST_F(TDictionaryTest, TheDictionaryIsReadOncePerSession) {
  TStatementLog Log(S->SvcHandle());
  DS->Open();
  DS->Edit();
  DS->FieldByName("SAL")->SetAsFloat(900);
  DS->FieldByName("SAL")->SetAsFloat(950);
  DS->FieldByName("DEPTNO")->SetAsInteger(10);
  DS->Cancel();
  auto Columns = Log.Matching("select constraint_name, column_name");
  // An ASSERT rather than an EXPECT, because the lines below index element 0.
  ASSERT_EQ(Columns.size(), 1u);
  EXPECT_EQ(Columns[0].Lines, (TLines{"select constraint_name, column_name from sys.all_cons_columns",
                                      "where owner = :owner and table_name = :table_name",
                                      "and constraint_name not like 'SYS_C%'", "order by constraint_name"}));
  EXPECT_EQ(Columns[0].Binds[":OWNER"], "SCOTT");
  EXPECT_EQ(Columns[0].Binds[":TABLE_NAME"], "EMP");
  // EMP_COMM_CK also names SAL, yet setting SAL does not look it up: it spans two columns that
  // this dataset has, so it is no matter for a single field.
  auto Infos = Log.Matching("select constraint_type");
  // EMP_SAL_CK and EMP_DEPT_FK, once each.
  ASSERT_EQ(Infos.size(), 2u);
  EXPECT_EQ(Infos[0].Lines, (TLines{"select constraint_type, r_constraint_name, r_owner, search_condition",
                                    "  from sys.all_constraints",
                                    " where constraint_name = :constraint_name and owner = :owner",
                                    "   and status = 'ENABLED'"}));

  auto Second = MakeDataSet("select e.*, e.rowid from EMP e");
  Second->Open();
  // Cleared after Open, so that only statements caused by the edit count. The values 990 and 20
  // satisfy their constraints, so no error cuts the edit short.
  Log.Clear();
  Second->Edit();
  Second->FieldByName("SAL")->SetAsFloat(990);
  Second->FieldByName("DEPTNO")->SetAsInteger(20);
  Second->Cancel();
  EXPECT_TRUE(Log.Matching("select constraint_name").empty());
  EXPECT_TRUE(Log.Matching("select constraint_type").empty());
  EXPECT_EQ(ErrorOf([&] {
              TOracleDataSet Lone(nullptr);
              Lone.GetTableInfo();
            }),
            "Session undefined");
}

TEST_F(TDictionaryTest, FieldLevelChecksRaiseTheConstraintsMessage) {
  DS->Open();
  struct {
    // True checks a new record, which has no stored row to leave out; an edit must exclude its own
    // row with "rowid <>", or it would clash with itself.
    bool Insert;
    const char* Field;
    Variant Value;
    // Null when the assignment is expected to send no check at all, as for a NULL value or a
    // constraint with a SYS_C name.
    const char* Statement;
    const char* Message;
  } Cases[] = {
      {false, "EMPNO", 7499, "select 'x' from EMP where rowid <> :zor__rowid and EMPNO = :EMPNO",
       "ORA-00001: unique constraint (SCOTT.EMP_PK) violated"},
      {true, "EMPNO", 7369, "select 'x' from EMP where EMPNO = :EMPNO", "ORA-00001: unique constraint (SCOTT.EMP_PK) violated"},
      {false, "DEPTNO", 99, "select 'x' from SCOTT.DEPT where DEPTNO = :DEPTNO",
       "ORA-02291: integrity constraint (SCOTT.EMP_DEPT_FK) violated - parent key not found"},
      {false, "SAL", -5,
       "begin if not (:SAL > 0) then :error := 2290; else :error := 0; end if; end;",
       "ORA-02290: check constraint (SCOTT.EMP_SAL_CK) violated"},
      {false, "SAL", Null(), nullptr, "(no error)"},
      {false, "DEPTNO", Null(), nullptr, "(no error)"},
      {false, "EMAIL", "a@x", nullptr, "(no error)"},
      {false, "EMPNO", 7000, "select 'x' from EMP where rowid <> :zor__rowid and EMPNO = :EMPNO", "(no error)"},
  };
  for (auto& C : Cases) {
    DS->First();
    if (C.Insert)
      DS->Append();
    else
      DS->Edit();
    // Started after Edit or Append, so the statement that checks the row for editing is not among
    // those compared.
    TStatementLog Log(S->SvcHandle());
    EXPECT_EQ(DatabaseErrorOf([&] { DS->FieldByName(C.Field)->SetValue(C.Value); }), C.Message) << C.Field;
    std::vector<String> Sent;
    // Dictionary reads and the block that opens with a nested begin are left out: they appear in
    // the case that first needs them and not in later ones, so the result would depend on the
    // order of the cases.
    for (auto& L : Log.Statements())
      if (Flat(L).rfind("select constraint", 0) != 0 && Flat(L).rfind("select table_name", 0) != 0 &&
          Flat(L).rfind("begin begin", 0) != 0)
        Sent.push_back(Flat(L));
    EXPECT_EQ(Sent, C.Statement ? std::vector<String>{C.Statement} : std::vector<String>{}) << C.Field;
    DS->Cancel();
  }
  // A disabled constraint is not checked.
  DS->OracleDictionary()->DisabledConstraints()->Add("EMP_SAL_CK");
  // The same value of -5 failed in the table above; the bare constraint name, without its owner,
  // is enough to switch the check off.
  DS->Edit();
  EXPECT_EQ(DatabaseErrorOf([&] { DS->FieldByName("SAL")->SetAsFloat(-5); }), "(no error)");
  DS->Cancel();
}

TEST_F(TDictionaryTest, RecordLevelCheckFocusesTheFirstChangedField) {
  DS->Open();
  TDataSource Source(nullptr);
  Source.SetDataSet(DS.get());
  TFocusLink Link;
  Link.SetDataSource(&Source);
  DS->Edit();
  // ENAME alone is no key: only the record as a whole can clash.
  EXPECT_EQ(DatabaseErrorOf([&] { DS->FieldByName("ENAME")->SetAsString("ALLEN"); }), "(no error)");
  TStatementLog Log(S->SvcHandle());
  // A null field asks for the record-level checks. The record is now (ALLEN, CLERK), which row
  // 7499 already holds. EMPNO was not changed, and the single "select 'x'" below shows that its
  // key is not queried.
  EXPECT_EQ(DatabaseErrorOf([&] { CheckConstraints(DS.get(), nullptr); }),
            "ORA-00001: unique constraint (SCOTT.EMP_NJ_UK) violated");
  auto Checks = Log.Matching("select 'x'");
  ASSERT_EQ(Checks.size(), 1u);
  EXPECT_EQ(Flat(Checks[0].Lines), "select 'x' from EMP where rowid <> :zor__rowid and ENAME = :ENAME and JOB = :JOB");
  // The constraint covers ENAME and JOB, but only ENAME was edited, so the focus goes there.
  EXPECT_EQ(Link.Focused, "ENAME");
  DS->Cancel();
  Link.SetDataSource(nullptr);

  // A cached post checks the record, as no server sees it before.
  DS->Close();
  // Set while the dataset is closed; the records fetched by the next Open are then edited under
  // cached updates.
  DS->CachedUpdates = true;
  DS->Open();
  DS->Edit();
  DS->FieldByName("ENAME")->SetAsString("ALLEN");
  EXPECT_EQ(DatabaseErrorOf([&] { DS->Post(); }), "ORA-00001: unique constraint (SCOTT.EMP_NJ_UK) violated");
  // The refused post leaves the record in its edit, which is why Cancel follows.
  EXPECT_EQ(DS->State(), dsEdit);
  DS->Cancel();
}

// Columns are replaced as whole identifiers: SAL inside SAL_MAX or SALARY stays untouched, and the
// order of the column list makes no difference. Quotes around a name go, the letter case of the
// condition stays, and a qualified name such as e.SAL is left alone.
TEST_F(TDictionaryTest, CheckConditionsTakeTheirColumnsAsVariables) {
  struct {
    const char* Condition;
    std::vector<String> Columns;
    const char* Marked;
  } Cases[] = {
      {"SAL > 0", {"SAL"}, ":SAL > 0"},
      {"\"SAL\" > 0", {"SAL"}, ":SAL > 0"},
      {"SAL > 0 and SAL < 10000", {"SAL"}, ":SAL > 0 and :SAL < 10000"},
      {"SAL_MAX >= SAL", {"SAL", "SAL_MAX"}, ":SAL_MAX >= :SAL"},
      {"SAL_MAX >= SAL", {"SAL_MAX", "SAL"}, ":SAL_MAX >= :SAL"},
      {"nvl(comm,0) < sal", {"SAL", "COMM"}, "nvl(:comm,0) < :sal"},
      {"SALARY > 0", {"SAL"}, "SALARY > 0"},
      {"e.SAL > 0", {"SAL"}, "e.SAL > 0"},
  };
  for (auto& C : Cases) {
    TStringList Columns;
    for (const String& Name : C.Columns) Columns.Add(Name);
    EXPECT_EQ(MarkCheckCondition(C.Condition, &Columns), C.Marked) << C.Condition;
  }
  // The comparison has a tolerance: near zero, 1e-11 still counts as equal and 1e-9 does not.
  EXPECT_TRUE(SameFloat(0, 1e-11));
  EXPECT_FALSE(SameFloat(0, 1e-9));
  EXPECT_TRUE(SameFloat(2, 2 + 1e-10));
}

TEST_F(TDictionaryTest, AColumnTheDatasetLacksIsReadFromTheStoredRow) {
  // Replaces the fixture's dataset by one without COMM. SAL is then the only column of EMP_COMM_CK
  // it holds, so the check runs when SAL is set and fetches COMM itself.
  DS = MakeDataSet("select empno, ename, sal, rowid from emp order by empno");
  DS->Open();
  DS->Next();
  DS->Edit();
  TStatementLog Log(S->SvcHandle());
  // ALLEN's COMM is 300: a salary below it breaks EMP_COMM_CK.
  EXPECT_EQ(DatabaseErrorOf([&] { DS->FieldByName("SAL")->SetAsFloat(200); }),
            "ORA-02290: check constraint (SCOTT.EMP_COMM_CK) violated");
  auto Blocks = Log.Matching("begin");
  std::vector<TLines> Checks;
  for (auto& B : Blocks)
    if (B.Lines.size() > 1 && B.Lines[1].find("select COMM") != String::npos) Checks.push_back(B.Lines);
  ASSERT_EQ(Checks.size(), 1u);
  const TLines& L = Checks[0];
  // At least seven lines keep the first three and the last four within the block and apart from
  // each other.
  ASSERT_GE(L.size(), 7u);
  EXPECT_EQ((TLines(L.begin(), L.begin() + 3)),
            (TLines{"begin", "  select COMM into :COMM from EMP where rowid = :zor__rowid;", "  if not (nvl(:COMM,0) <= :SAL) then"}));
  // A condition that cannot be evaluated, for example because the select finds no row, counts as
  // passed here; the server still enforces the constraint when the record is written.
  EXPECT_EQ((TLines(L.end() - 4, L.end())), (TLines{"  end if;", "exception", "  when others then :error := 0;", "end;"}));
  DS->Cancel();

  // A new record has no stored row to read COMM from: the check is skipped.
  DS->Append();
  Log.Clear();
  EXPECT_EQ(DatabaseErrorOf([&] { DS->FieldByName("SAL")->SetAsFloat(200); }), "(no error)");
  for (auto& B : Log.Matching("begin")) EXPECT_EQ(B.Lines[1].find("select COMM"), String::npos);
  DS->Cancel();
}

TEST_F(TDictionaryTest, NewRecordsTakeTheColumnDefaults) {
  // Set before Open, since DS comes from MakeDataSet with only the constraint checks switched on.
  DS->OracleDictionary()->DefaultValues = true;
  DS->Open();
  TStatementLog Log(S->SvcHandle());
  DS->Append();
  EXPECT_EQ(DS->FieldByName("JOB")->AsString(), "CLERK");
  TDateTime First = DS->FieldByName("HIREDATE")->AsDateTime();
  // Dates count in days, so 60.0 / 86400 is one minute. The distance is taken without its sign, as
  // the server's clock may be ahead of or behind Now().
  EXPECT_LT(std::fabs(double(First - Now())), 60.0 / 86400);
  auto Defaults = Log.Matching("select column_name, data_default");
  ASSERT_EQ(Defaults.size(), 1u);
  EXPECT_EQ(Defaults[0].Lines, (TLines{"select column_name, data_default from sys.all_tab_columns",
                                       "where owner = :owner and table_name = :table_name", "and data_default is not null"}));
  auto Blocks = DefaultBlocks(Log);
  ASSERT_EQ(Blocks.size(), 1u);
  // The defaults of a record are evaluated together in one block, so a new record costs one call
  // however many columns have a default.
  EXPECT_EQ(Blocks[0], (TLines{"begin", "  :JOB := 'CLERK';", "  :HIREDATE := SYSDATE;", "end;"}));
  DS->Cancel();

  // Evaluated once: a later record gets the same time without a block.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  // SYSDATE counts whole seconds. After a wait of 1100 ms a new evaluation would differ from
  // First, so the equality below really shows a reused value.
  Log.Clear();
  DS->Append();
  EXPECT_TRUE(DefaultBlocks(Log).empty());
  EXPECT_EQ(double(DS->FieldByName("HIREDATE")->AsDateTime()), double(First));
  DS->Cancel();

  // With this option the expressions are evaluated again for each new record: two appends, one
  // block each.
  DS->OracleDictionary()->DynamicDefaults = true;
  for (Integer I = 0; I < 2; I++) {
    Log.Clear();
    DS->Append();
    EXPECT_EQ(DefaultBlocks(Log).size(), 1u);
    DS->Cancel();
  }
  EXPECT_GT(double(DS->FieldByName("HIREDATE")->AsDateTime()), 0);

  auto Dept = MakeDataSet("select d.*, d.rowid from DEPT d");
  Dept->OracleDictionary()->DefaultValues = true;
  Dept->OracleDictionary()->DynamicDefaults = true;
  Dept->Open();
  Log.Clear();
  Dept->Append();
  // No column of DEPT has a default, so there is nothing to evaluate and no empty block is sent.
  EXPECT_TRUE(DefaultBlocks(Log).empty());
  Dept->Cancel();
}

TEST_F(TDictionaryTest, FieldKindsComeFromTheTablesColumns) {
  // EXTRA is a literal under an alias and no column of EMP. With FieldKinds on it becomes an
  // internally calculated, read-only field, while EMPNO stays a data field.
  DS = MakeDataSet("select e.empno, e.ename, 'x' extra, e.rowid from EMP e");
  DS->OracleDictionary()->FieldKinds = true;
  DS->Open();
  EXPECT_EQ(DS->FieldByName("EMPNO")->FieldKind(), fkData);
  EXPECT_EQ(DS->FieldByName("EXTRA")->FieldKind(), fkInternalCalc);
  EXPECT_TRUE(DS->FieldByName("EXTRA")->ReadOnly());
}

}  // namespace
