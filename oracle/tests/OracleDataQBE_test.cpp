// Query by example against the bundled client: the rewritten SQL and its
// rows, the example record's life, and the refusals.
#include "oracle/OracleData.h"

#include "OracleTestEnv.h"

using namespace oratest;

namespace {

// Fills in an example record and checks the SQL made from it and the rows that come back. The
// usual path is to open the dataset, enter the mode with SetQBEMode(true), set field values and
// call ExecuteQBE, which adds the conditions to the SQL, queries and leaves the mode.
// SetQBEMode(false) abandons the example instead. SetUp stores nine employees, Def adds settings
// for one field to a dataset's definition, and Lines reads the SQL line by line. The QBECondition
// test calls a plain function and needs no session.
class TQBETest : public TDataSetFixture {
protected:
  void SetUp() override {
    TDataSetFixture::SetUp();
    S->ExecSQL("create table emp (empno number(4), ename varchar2(20), job varchar2(10), deptno number(2), "
               "hiredate date)",
               false);
    // The rows are picked to tell near matches apart. Employees 1, 2 and 4 have the same name in
    // different case, 1 and 2 were hired on the same day but only 1 has a time, and 5 has a quote
    // in the name.
    const char* Rows[] = {
        "1, 'abc', 'CLERK', 10, to_date('1981-02-20 10:30', 'yyyy-mm-dd hh24:mi')",
        "2, 'ABC', 'CLERK', 10, to_date('1981-02-20', 'yyyy-mm-dd')",
        "3, 'Abcd', 'MANAGER', 10, to_date('1981-02-21', 'yyyy-mm-dd')",
        "4, 'aBc', 'CLERK', 20, to_date('1981-02-19', 'yyyy-mm-dd')",
        "5, 'O''Brien', 'CLERK', 10, to_date('1982-01-01', 'yyyy-mm-dd')",
        "6, 'ADAMS', 'ANALYST', 20, to_date('1983-01-12', 'yyyy-mm-dd')",
        "7, 'KING', 'PRESIDENT', 10, to_date('1981-11-17', 'yyyy-mm-dd')",
        "8, 'JONES', 'MANAGER', 20, to_date('1981-04-02', 'yyyy-mm-dd')",
        "9, 'SMITH', 'CLERK', 20, to_date('1980-12-17', 'yyyy-mm-dd')",
    };
    for (const char* R : Rows) S->ExecSQL(String("insert into emp values (") + R + ")", false);
    S->Commit();
  }
  // The pointer answered lets the caller set options on the new definition in place. The field
  // name may be in any case: "ename" applies to ENAME.
  static TQBEFieldDef* Def(TOracleDataSet* D, const String& Field) {
    auto* Result = D->QBEDefinition()->FieldDefs()->AddItem<TQBEFieldDef>();
    Result->FieldName = Field;
    return Result;
  }
  static std::vector<String> Lines(TOracleDataSet* D) {
    std::vector<String> Result;
    for (Integer I = 0; I < D->SQL()->Count(); I++) Result.push_back(D->SQL()->Strings(I));
    return Result;
  }
};

TEST(QBECondition, MatchesEveryCaseOfTheFirstTwoLetters) {
  // The first two characters are written out in each mix of case, so two letters give four terms
  // and one letter beside a digit or a quote gives two. Longer values also need upper() on the
  // whole text, since the prefix alone would let too much through: "abc" tests 'ab%' in four forms
  // and then upper('abc'). The operator is like instead of = when the value holds a wildcard, and
  // quotes are doubled.
  struct {
    const char* Value;
    const char* Condition;
  } Cases[] = {
      {"ab", "(COL = 'ab' or COL = 'Ab' or COL = 'aB' or COL = 'AB')"},
      {"a%", "(COL like 'a%' or COL like 'A%')"},
      {"12ab", "(COL like '12%') and upper(COL) = upper('12ab')"},
      {"O'Neil", "(COL like 'o''%' or COL like 'O''%') and upper(COL) = upper('O''Neil')"},
      {"abc", "(COL like 'ab%' or COL like 'Ab%' or COL like 'aB%' or COL like 'AB%') and upper(COL) = upper('abc')"},
      {"ab%c", "(COL like 'ab%' or COL like 'Ab%' or COL like 'aB%' or COL like 'AB%') and upper(COL) like upper('ab%c')"},
      {"k", "COL in ('K', 'k')"},
      {"5", "COL = '5'"},
      {"%", "COL like '%'"},
      {"_", "COL like '_'"},
  };
  for (auto& C : Cases) EXPECT_EQ(QBECondition(C.Value, "COL"), C.Condition) << C.Value;
}

TEST_F(TQBETest, ExamplesRewriteTheSQLAndReturnTheMatchingRows) {
  using Setup = std::function<void(TOracleDataSet*)>;
  // Each case is a complete run on a dataset of its own. An existing where clause is put in
  // brackets and joined with "and", a grouped query gets its condition in a having clause, and a
  // "where" inside a literal does not count as a clause. Text goes into the SQL as a literal,
  // while dates and numbers are bound.
  struct {
    const char* Name;
    String SQL;
    const char* Field;
    Variant Value;
    // Applied before the dataset opens; nullptr means the default settings.
    Setup Settings;
    std::vector<String> Expected;  // every line, or only the second when one is given
    // The column whose values, joined by commas, identify the rows returned.
    const char* KeyField;
    // The order counts too: the first case gives "2,1" because ABC sorts before abc. Employee 4 is
    // missing there, being in department 20.
    const char* Rows;
  } Cases[] = {
      {"existing condition, case ignored", "select * from emp where deptno = 10 order by ename", "ENAME", "abc",
       [](TOracleDataSet* D) { Def(D, "ename")->IgnoreCase = true; },
       {"select * from emp", "where (deptno = 10)", "and",
        "((ENAME like 'ab%' or ENAME like 'Ab%' or ENAME like 'aB%' or ENAME like 'AB%') and upper(ENAME) = "
        "upper('abc'))",
        "order by ename", "/* Modified for QBE */"},
       "EMPNO", "2,1"},
      {"quote doubled", "select * from emp", "ENAME", "O'Brien", nullptr,
       {"select * from emp", "where ENAME = 'O''Brien'", "", "/* Modified for QBE */"}, "EMPNO", "5"},
      {"star", "select * from emp order by empno", "ENAME", "A*", nullptr, {"where ENAME like 'A%'"}, "EMPNO", "2,3,6"},
      {"question mark", "select * from emp order by empno", "ENAME", "J?NES", nullptr, {"where ENAME like 'J_NES'"},
       "EMPNO", "8"},
      {"partial match", "select * from emp order by empno", "ENAME", "SM",
       [](TOracleDataSet* D) { Def(D, "ENAME")->PartialMatch = true; }, {"where ENAME like 'SM%'"}, "EMPNO", "9"},
      {"no file wildcards", "select * from emp order by empno", "ENAME", "A*",
       [](TOracleDataSet* D) { D->QBEDefinition()->AllowFileWildCards = false; }, {"where ENAME = 'A*'"}, "EMPNO",
       ""},
      {"grouped", "select job, count(*) cnt from emp group by job", "JOB", "CLERK", nullptr,
       {"select job, count(*) cnt from emp group by job", "having JOB = 'CLERK'", "", "/* Modified for QBE */"}, "CNT",
       "5"},
      {"where in a literal", "select 'where' w, ename from emp", "ENAME", "KING", nullptr,
       {"select 'where' w, ename from emp", "where ENAME = 'KING'", "", "/* Modified for QBE */"}, "ENAME", "KING"},
      {"whole day", "select empno, hiredate from emp", "HIREDATE", VarFromDateTime(EncodeDate(1981, 2, 20)),
       [](TOracleDataSet* D) { Def(D, "HIREDATE")->WholeDay = true; },
       {"where HIREDATE >= :zor__qbe2 and HIREDATE < :zor__qbe2 + 1"}, "EMPNO", "1,2"},
      {"whole day with a time", "select empno, hiredate from emp", "HIREDATE",
       VarFromDateTime(EncodeDate(1981, 2, 20) + EncodeTime(10, 30, 0, 0)),
       [](TOracleDataSet* D) { Def(D, "HIREDATE")->WholeDay = true; }, {"where HIREDATE = :zor__qbe2"}, "EMPNO",
       "1"},
      {"number bound", "select * from emp order by empno", "DEPTNO", 20, nullptr, {"where DEPTNO = :zor__qbe4"},
       "EMPNO", "4,6,8,9"},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto D = NewDataSet();
    D->SQL()->SetText(C.SQL);
    if (C.Settings) C.Settings(D.get());
    D->Open();
    D->SetQBEMode(true);
    D->FieldByName(C.Field)->SetValue(C.Value);
    // Executing ends the mode by itself; no SetQBEMode(false) is needed.
    D->ExecuteQBE();
    EXPECT_FALSE(D->QBEMode());
    std::vector<String> Got = Lines(D.get());
    if (C.Expected.size() == 1) {
      ASSERT_GE(Got.size(), 2u);
      EXPECT_EQ(Got[1], C.Expected[0]);
    } else {
      EXPECT_EQ(Got, C.Expected);
    }
    EXPECT_EQ(Column(D.get(), C.KeyField), C.Rows);
    // The prefix test takes in both whole day cases, so the cases with a bound value are the ones
    // checked here.
    if (String(C.Name).rfind("whole day", 0) == 0 || String(C.Name) == "number bound") {
      // The variable is named after the field's number in the select list: HIREDATE is second in
      // its query and gives :ZOR__QBE2, DEPTNO is fourth in emp and gives :ZOR__QBE4.
      Integer At = D->VariableIndex(":ZOR__QBE" + IntToStr(D->FieldByName(C.Field)->FieldNo()));
      ASSERT_GE(At, 0);
      // A whole day range binds a plain date. With a time of day in the value the range is dropped
      // for an equality, and the variable takes the column's own type, as it does for a number.
      EXPECT_EQ(D->VariableType(At), String(C.Name) == "whole day" ? otDate : D->OracleFieldType(D->FieldByName(C.Field)));
    }
  }
}

TEST_F(TQBETest, ASecondExampleStartsFromTheBaseText) {
  DS->SQL()->SetText("select * from emp where deptno = 10\r\norder by empno");
  DS->Open();
  DS->SetQBEMode(true);
  DS->FieldByName("JOB")->SetAsString("CLERK");
  DS->ExecuteQBE();
  EXPECT_EQ(Column(DS.get(), "EMPNO"), "1,2,5");
  DS->SetQBEMode(true);
  // The saved example shows again; another value replaces it.
  EXPECT_EQ(DS->FieldByName("JOB")->AsString(), "CLERK");
  // Without this the saved CLERK would be asked for together with KING, who is the president, and
  // no row would match.
  DS->FieldByName("JOB")->Clear();
  DS->FieldByName("ENAME")->SetAsString("KING");
  DS->ExecuteQBE();
  // The department condition appears once and JOB is gone, which shows that the text is built from
  // the base SQL and not from the previous result.
  EXPECT_EQ(Lines(DS.get()),
            (std::vector<String>{"select * from emp", "where (deptno = 10)", "and", "(ENAME = 'KING')", "order by empno",
                                 "/* Modified for QBE */"}));
  EXPECT_EQ(Column(DS.get(), "EMPNO"), "7");
  // An empty example brings the base text back.
  DS->SetQBEMode(true);
  DS->FieldByName("ENAME")->Clear();
  DS->ExecuteQBE();
  // The base comes back with its own line breaks and without the marker comment; the final line
  // break is added by the string list.
  EXPECT_EQ(DS->SQL()->Text(), "select * from emp where deptno = 10\r\norder by empno\r\n");
  EXPECT_EQ(Column(DS.get(), "EMPNO"), "1,2,3,5,7");
  // A text the application wrote is never replaced by the base.
  DS->Close();
  DS->SQL()->SetText("select * from emp where empno = 9");
  DS->Open();
  DS->SetQBEMode(true);
  DS->ExecuteQBE();
  // With no value in the example the new text stays as it is, and the earlier department query
  // does not return.
  EXPECT_EQ(DS->SQL()->Text(), "select * from emp where empno = 9\r\n");
}

TEST_F(TQBETest, TheExampleRecordsLife) {
  // A field that is not queryable is read-only while the example is being filled in and becomes
  // writable again afterwards; both are checked below.
  Def(DS.get(), "EMPNO")->Queryable = false;
  DS->SQL()->SetText("select * from emp order by empno");
  DS->Open();
  std::vector<String> Events;
  int Queries = 0;
  DS->BeforeQuery = [&](TOracleDataSet*) { Queries++; };
  // Records the state seen by the handler: dsInsert, so the example record already exists when
  // this event fires.
  DS->BeforeQBE = [&](TOracleDataSet* D) { Events.push_back("before " + IntToStr(D->State())); };
  DS->AfterQBE = [&](TOracleDataSet* D) { Events.push_back("after " + D->FieldByName("ENAME")->AsString()); };
  bool Requery = true;
  // R arrives as true, the default answer. Requery is captured by reference, so changing it later
  // in the test changes the handler's answer.
  DS->OnCancelQBE = [&](TOracleDataSet*, bool& R) {
    Events.push_back(String("cancel ") + (R ? "true" : "false"));
    R = Requery;
  };
  EXPECT_EQ(ErrorOf([&] { DS->ExecuteQBE(); }), "Operation only allowed in QBE mode");

  DS->SetQBEMode(true);
  EXPECT_TRUE(DS->QBEMode());
  EXPECT_EQ(DS->State(), dsInsert);
  // Entering the mode drops the records already fetched, which is why leaving it takes a new query
  // to show rows again.
  EXPECT_EQ(DS->Records()->Count(), 0);
  EXPECT_TRUE(DS->FieldByName("ENAME")->IsNull());
  EXPECT_EQ(Events, (std::vector<String>{"before " + IntToStr(dsInsert)}));
  EXPECT_TRUE(DS->FieldByName("EMPNO")->ReadOnly());
  EXPECT_FALSE(DS->FieldByName("EMPNO")->Required());
  EXPECT_EQ(ErrorOf([&] { DS->Post(); }), "Operation not allowed in QBE mode");
  EXPECT_EQ(ErrorOf([&] { DS->Refresh(); }), "Operation not allowed in QBE mode");
  // A refused call leaves the mode and the example in place.
  EXPECT_TRUE(DS->QBEMode());

  DS->FieldByName("ENAME")->SetAsString("SMITH");
  DS->ExecuteQBE();
  EXPECT_EQ(Events.back(), "after SMITH");
  EXPECT_FALSE(DS->QBEMode());
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_FALSE(DS->FieldByName("EMPNO")->ReadOnly());
  EXPECT_EQ(Column(DS.get(), "EMPNO"), "9");

  // The saved example comes back; the clear button toggles it.
  DS->SetQBEMode(true);
  EXPECT_EQ(DS->FieldByName("ENAME")->AsString(), "SMITH");
  DS->ClearQBEValues();
  EXPECT_TRUE(DS->FieldByName("ENAME")->IsNull());
  DS->ClearQBEValues();
  EXPECT_EQ(DS->FieldByName("ENAME")->AsString(), "SMITH");

  // Abandoning the example asks, and the rows come back by a new query.
  Events.clear();
  Queries = 0;
  DS->SetQBEMode(false);
  EXPECT_EQ(Queries, 1);
  EXPECT_EQ(Events, (std::vector<String>{"cancel true"}));
  EXPECT_FALSE(DS->QBEMode());
  // The new query still runs the SQL of the last executed example, SMITH, so one row returns and
  // not the whole table.
  EXPECT_EQ(Column(DS.get(), "EMPNO"), "9");
  // A handler that says no keeps what is shown: nothing, and no query.
  DS->SetQBEMode(true);
  Requery = false;
  Queries = 0;
  DS->SetQBEMode(false);
  EXPECT_EQ(Queries, 0);
  EXPECT_TRUE(DS->IsEmpty());
}

TEST_F(TQBETest, ClosedDatasetsEnterAtOpeningAndRefusals) {
  DS->SQL()->SetText("select * from emp");
  // On a closed dataset the request is only remembered; the mode begins when the dataset opens.
  DS->SetQBEMode(true);
  EXPECT_FALSE(DS->Active());
  bool Before = false;
  DS->BeforeQBE = [&](TOracleDataSet*) { Before = true; };
  {
    // Counts fetches within this block, to show that opening straight into the mode reads no rows.
    TFetchCalls Fetches;
    DS->Open();
    EXPECT_EQ(Fetches.Calls, 0);
  }
  EXPECT_TRUE(Before);
  EXPECT_TRUE(DS->QBEMode());
  EXPECT_EQ(DS->State(), dsInsert);
  // Leaving the mode runs the query that opening had put off, and all nine employees appear.
  DS->SetQBEMode(false);
  EXPECT_EQ(DS->RecordCount(), 9);

  // A cursor dataset.
  auto C = NewDataSet();
  C->SQL()->SetText("begin open :c for select * from emp; end;");
  C->DeclareVariable("c", otCursor);
  // With false the call only answers; with true it raises an error that gives the reason.
  EXPECT_FALSE(C->CanEnterQBE(false));
  EXPECT_EQ(ErrorOf([&] { C->CanEnterQBE(true); }), "QBE mode not supported for cursors");

  // Cached updates with an edit going on.
  auto U = NewDataSet();
  U->SQL()->SetText("select e.*, e.rowid from emp e");
  U->CachedUpdates = true;
  U->Open();
  // An edit under way counts as a pending update even though no value has been changed, and
  // cancelling it lifts the refusal.
  U->Edit();
  EXPECT_EQ(ErrorOf([&] { U->SetQBEMode(true); }), "QBE mode not allowed with pending updates");
  U->Cancel();
  EXPECT_TRUE(U->CanEnterQBE(false));

  // A detail whose master has no record.
  auto M = NewDataSet();
  M->SQL()->SetText("select * from emp where empno = 0");
  M->Open();
  auto Detail = NewDataSet();
  Detail->SQL()->SetText("select * from emp where deptno = :deptno");
  Detail->DeclareVariable("deptno", otInteger);
  Detail->SetMaster(M.get());
  Detail->SetMasterFields("DEPTNO");
  Detail->SetDetailFields("DEPTNO");
  // A detail may be opened while its master is empty; it is entering the mode that is refused.
  Detail->Open();
  EXPECT_EQ(ErrorOf([&] { Detail->SetQBEMode(true); }), "QBE mode not allowed without a master record");
}

TEST_F(TQBETest, CountingInQBEModeCountsTheExampleAndKeepsTheSQL) {
  DS->SQL()->SetText("select * from emp where deptno = 20");
  DS->CountAllRecords = true;
  DS->Open();
  EXPECT_EQ(DS->RecordCount(), 4);
  DS->SetQBEMode(true);
  DS->FieldByName("JOB")->SetAsString("CLERK");
  // The count covers the base condition and the unfinished example together: clerks in department
  // 20 are employees 4 and 9. The SQL itself stays unchanged, as the next check shows.
  EXPECT_EQ(DS->RecordCount(), 2);
  EXPECT_EQ(DS->SQL()->Text(), "select * from emp where deptno = 20\r\n");
  DS->SetQBEMode(false);
  EXPECT_EQ(DS->RecordCount(), 4);
}

}  // namespace
