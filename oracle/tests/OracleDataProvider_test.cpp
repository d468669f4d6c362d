// The Oracle dataset as a provider's source: statements with "?"
// placeholders, the default order, parameters, key fields and indexes.
#include "oracle/OracleData.h"

#include "OracleTestEnv.h"
#include "StatementLog.h"

using namespace oratest;

namespace {

using TLines = std::vector<String>;

// Drives a dataset through the calls a provider makes and checks both what the server received and
// what the table then holds. SetUp commits one row into table t. A test opens DS first, because
// the bind types come from the select list of an open dataset. Run then sends a statement with
// placeholders, answers the logged text and binds, and leaves the row count in Rows. Value reads a
// result back on the same session, so it also sees changes not yet committed. The later tests ask
// DS for its order, parameters, keys and indexes directly.
class TProviderTest : public TDataSetFixture {
protected:
  void SetUp() override {
    TDataSetFixture::SetUp();
    S->ExecSQL("create table t (a number(9), b varchar2(20), c clob)", false);
    S->ExecSQL("insert into t (a, b) values (1, 'one')", false);
    S->Commit();
  }
  // Runs SQL through the dataset with the values as parameters P0, P1 ...
  // and answers the one statement the server saw.
  TLoggedStatement Run(const String& SQL, const std::vector<Variant>& Values, TOracleDataSet* On = nullptr) {
    TParams Params;
    // The parameters are created as ftUnknown, so they carry no type of their own and a bind type
    // seen in the log must come from the column.
    for (std::size_t I = 0; I < Values.size(); I++)
      Params.CreateParam(ftUnknown, "P" + IntToStr(Integer(I)), ptInput)->Value = Values[I];
    // The log starts after the parameters are built and just before the call. Its filter is the
    // first six characters of the text, which is the whole verb for insert, update and delete
    // alike.
    TStatementLog Log(S->SvcHandle());
    Rows = (On ? On : DS.get())->PSExecuteStatement(SQL, &Params);
    auto Seen = Log.Matching(SQL.substr(0, 6));
    // EXPECT rather than ASSERT, because a fatal assertion can only stand in a function returning
    // void. With nothing logged, the empty statement answered below makes the caller's checks fail
    // without indexing an empty list.
    EXPECT_EQ(Seen.size(), 1u) << SQL;
    return Seen.empty() ? TLoggedStatement() : Seen[0];
  }
  // Answers the first column of the first row, or an empty Variant when the query finds no row.
  Variant Value(const String& SQL) {
    TOracleQuery Q(nullptr);
    Q.SetSession(S.get());
    Q.SQL()->SetText(SQL);
    Q.Execute();
    return Q.Eof() ? Variant() : Q.Field(0);
  }
  // Result of the latest Run, overwritten by each call that succeeds, so it has to be checked
  // before the next one.
  Integer Rows = 0;
};

TEST_F(TProviderTest, PlaceholdersTakeTheTypesOfTheirColumns) {
  Open("select a.*, a.rowid from T a");
  // The type reported for number(9) may be integer or float, so the binds are compared with
  // whatever this dataset's own query says.
  Integer TypeOfA = DS->RowQuery()->FieldType(0);
  EXPECT_TRUE(TypeOfA == otInteger || TypeOfA == otFloat) << TypeOfA;

  // The values are crossed on purpose: a string for the number column and a number for the text
  // column. The binds follow the columns, so 8 reaches the server as the string "8".
  TLoggedStatement Insert = Run("insert into T (A, B) values (?, ?)", {Variant("7"), Variant(8)});
  EXPECT_EQ(Insert.Lines, (TLines{"insert into T (A, B) values (:V0, :V1)"}));
  EXPECT_EQ(Insert.BindTypes[":V0"], TypeOfA);
  EXPECT_EQ(Insert.BindTypes[":V1"], otString);
  EXPECT_EQ(Insert.Binds[":V1"], "8");
  EXPECT_EQ(Rows, 1);

  // Placeholders are numbered from left to right starting at 0, in the set list and the where
  // clause alike, and each takes the type of the column it is compared with or assigned to.
  TLoggedStatement Update = Run("update T set B = ? where A = ?", {Variant("seven"), Variant(7)});
  EXPECT_EQ(Update.Lines, (TLines{"update T set B = :V0 where A = :V1"}));
  EXPECT_EQ(Update.BindTypes[":V0"], otString);
  EXPECT_EQ(Update.BindTypes[":V1"], TypeOfA);
  EXPECT_EQ(VarToStr(Value("select b from t where a = 7")), "seven");

  // A question mark inside a literal is text, not a placeholder.
  TLoggedStatement Quoted = Run("update T set B = ? where B <> 'why?' and A = ?", {Variant("why?"), Variant(7)});
  // The literal stays as it was and uses up no number, so the placeholder behind it is V1 and not
  // V2. The row still qualifies, since B held "seven" before this update.
  EXPECT_EQ(Quoted.Lines, (TLines{"update T set B = :V0 where B <> 'why?' and A = :V1"}));
  EXPECT_EQ(VarToStr(Value("select b from t where a = 7")), "why?");

  TLoggedStatement Delete = Run("delete from T where A = ?", {Variant(7)});
  EXPECT_EQ(Delete.Lines, (TLines{"delete from T where A = :V0"}));
  EXPECT_EQ(Rows, 1);
}

TEST_F(TProviderTest, ALargeObjectIsWrittenAfterTheStatement) {
  Open("select a.*, a.rowid from T a");
  TLoggedStatement Insert = Run("insert into T (A, C) values (?, ?)", {Variant(2), Variant("x\r\ny")});
  // A large object value is not bound in the values list. The column gets empty_clob() there, and
  // its variable moves to a returning clause on a second line, keeping the number of its position,
  // V1.
  EXPECT_EQ(Insert.Lines, (TLines{"insert into T (A, C) values (:V0, empty_clob())", "returning C into :V1"}));
  EXPECT_EQ(Insert.BindTypes[":V1"], otCLOB);
  // Stored with the line break the server keeps.
  EXPECT_EQ(static_cast<Integer>(Value("select length(c) from t where a = 2")), 3);
  EXPECT_EQ(static_cast<Integer>(Value("select instr(c, chr(13)) from t where a = 2")), 0);

  // A null needs no locator to write through, so the literal null replaces the placeholder and no
  // returning clause is added.
  TLoggedStatement NullText = Run("insert into T (A, C) values (?, ?)", {Variant(3), Null()});
  EXPECT_EQ(NullText.Lines, (TLines{"insert into T (A, C) values (:V0, null)"}));
  EXPECT_EQ(static_cast<Integer>(Value("select count(*) from t where a = 3 and c is null")), 1);
}

TEST_F(TProviderTest, AColumnNoDataSetSelectsIsRefused) {
  // Column c is left out of the select list, so nothing tells the type of the first placeholder
  // and the statement is refused.
  Open("select a, b from T");
  const String SQL = "update T set C = ? where A = ?";
  EXPECT_EQ(ErrorOf([&] { Run(SQL, {Variant("long"), Variant(1)}); }),
            "Unable to determine parameter types for SQL:\r\n" + SQL);
  // A detail that selects the column runs it.
  auto Detail = NewDataSet("Detail");
  // Linking the detail to DS is what lets the same statement pass: Run still calls DS, and the
  // type of C is found in the detail's select list.
  Detail->SetMaster(DS.get());
  Detail->SetMasterFields("A");
  Detail->SetDetailFields("A");
  Detail->DeclareVariable("a", otInteger);
  Detail->SQL()->SetText("select a, c from t where a = :a");
  Detail->Open();
  TLoggedStatement Update = Run(SQL, {Variant("long"), Variant(1)});
  // C is the first placeholder here, so the returning clause takes V0 and the where clause keeps
  // V1.
  EXPECT_EQ(Update.Lines, (TLines{"update T set C = empty_clob() where A = :V1", "returning C into :V0"}));
  EXPECT_EQ(VarToStr(Value("select c from t where a = 1")), "long");
  // The link is cut while both datasets still exist.
  Detail->SetMaster(nullptr);
}

TEST_F(TProviderTest, DefaultOrderFromTheOrderByClause) {
  S->ExecSQL("create table emp (empno number(4), ename varchar2(10), job varchar2(9))", false);
  // The order is given as upper-case field names joined by semicolons. A number stands for a
  // position in the select list, so "job, 1" becomes JOB;EMPNO. A descending column, an
  // expression, an order by inside a comment or no clause at all gives no order.
  struct {
    const char* Tail;
    const char* Fields;  // nullptr: no default order
  } Cases[] = {
      {"order by job, 1", "JOB;EMPNO"},
      {"order by ename asc", "ENAME"},
      {"order by ename desc", nullptr},
      {"where empno > 0\r\norder by \"JOB\",ename for update", "JOB;ENAME"},
      {"order by upper(ename)", nullptr},
      {"/* order by ename */", nullptr},
      {"", nullptr},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Tail);
    Open(String("select empno, ename, job from emp ") + C.Tail);
    std::unique_ptr<TIndexDef> Order = DS->PSGetDefaultOrder();
    if (C.Fields == nullptr) {
      EXPECT_EQ(Order, nullptr);
      continue;
    }
    // Fatal, because the lines below dereference the pointer.
    ASSERT_NE(Order, nullptr);
    EXPECT_EQ(Order->Fields, C.Fields);
    EXPECT_EQ(Order->Name, "");
    EXPECT_TRUE(Order->Options.Empty());
  }
}

TEST_F(TProviderTest, ParametersFromTheVariables) {
  // The field type expected for each variable type. A cursor and a substitution variable have no
  // matching field type but still get a parameter, so the positions of the parameters follow the
  // declarations one to one.
  struct {
    const char* Name;
    Integer Type;
    TFieldType DataType;
  } Cases[] = {
      {"I", otInteger, ftInteger}, {"F", otFloat, ftFloat},       {"S", otString, ftString},
      {"L", otLong, ftMemo},       {"D", otDate, ftDateTime},     {"LR", otLongRaw, ftBlob},
      {"CL", otCLOB, ftMemo},      {"BL", otBLOB, ftBlob},        {"BF", otBFile, ftBlob},
      {"CUR", otCursor, ftUnknown}, {"SUBST", otSubst, ftUnknown},
  };
  for (auto& C : Cases) DS->DeclareVariable(C.Name, C.Type);
  // Parameter names are cut to 30 characters, so this one loses its last four, RS_X.
  DS->DeclareVariable("A_NAME_OF_THIRTY_FIVE_CHARACTERS_X", otString);
  DS->SetVariable("I", 42);
  DS->SetVariable("S", "text");
  TParams* Params = DS->PSGetParams();
  ASSERT_EQ(Params->Count(), Integer(std::size(Cases)) + 1);
  for (std::size_t I = 0; I < std::size(Cases); I++) {
    SCOPED_TRACE(Cases[I].Name);
    TParam* P = Params->Items(Integer(I));
    EXPECT_EQ(P->Name, Cases[I].Name);
    EXPECT_EQ(P->DataType, Cases[I].DataType);
    EXPECT_EQ(P->ParamType, ptInput);
  }
  EXPECT_EQ(Params->Items(Integer(std::size(Cases)))->Name, "A_NAME_OF_THIRTY_FIVE_CHARACTE");
  EXPECT_EQ(Params->ParamByName("I")->AsString(), "42");
  EXPECT_EQ(Params->ParamByName("S")->AsString(), "text");
  // F was declared but never given a value, and its parameter is null rather than zero.
  EXPECT_TRUE(Params->ParamByName("F")->IsNull());
  // Rebuilt on each call; the provider's values come back as variables.
  DS->DeleteVariables();
  DS->DeclareVariable("N", otInteger);
  // The same TParams object is refilled, so a pointer taken earlier now shows the new list: its
  // count drops from 12 to 1.
  EXPECT_EQ(DS->PSGetParams(), Params);
  ASSERT_EQ(Params->Count(), 1);
  Params->Items(0)->Value = 5;
  DS->PSSetParams(Params);
  EXPECT_EQ(static_cast<Integer>(DS->GetVariable("N")), 5);
}

TEST_F(TProviderTest, KeysAndIndexesFromTheDictionary) {
  S->ExecSQL("create table kt (id number(9), name varchar2(20), code varchar2(5), "
             "constraint t_pk primary key (id), constraint kt_code unique (code))",
             false);
  S->ExecSQL("create table uk (x number(9), y number(9), constraint uk_xy unique (x, y))", false);
  // Unique goes into UniqueFields, where blanks around a name do not matter. Without it the
  // primary key decides: with ID not selected, kt has no key fields, even though CODE is unique
  // and selected. Table uk has no primary key, so its unique constraint serves, but only when both
  // X and Y are selected.
  struct {
    const char* SQL;
    const char* Unique;
    const char* KeyFields;
  } Cases[] = {
      {"select kt.*, kt.rowid from kt", "", "ID"},
      {"select name, code from kt", "", ""},
      {"select name, code from kt", " CODE ", "CODE"},
      {"select x, y from uk", "", "X;Y"},
      {"select x from uk", "", ""},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.SQL);
    DS->UniqueFields = C.Unique;
    Open(C.SQL);
    EXPECT_EQ(DS->PSGetKeyFields(), C.KeyFields);
  }
  // Emptied so that the NAME answered below can only come from the field's flags.
  DS->UniqueFields = "";
  Open("select kt.*, kt.rowid from kt");
  // Fields marked as the key win.
  DS->FieldByName("NAME")->SetProviderFlags({pfInKey});
  EXPECT_EQ(DS->PSGetKeyFields(), "NAME");
  EXPECT_EQ(DS->PSGetTableName(), "KT");

  auto Primary = DS->PSGetIndexDefs({ixPrimary});
  ASSERT_EQ(Primary->Count(), 1);
  EXPECT_EQ(Primary->Items(0)->Name, "T_PK");
  EXPECT_EQ(Primary->Items(0)->Fields, "ID");
  EXPECT_EQ(Primary->Items(0)->Options, (TIndexOptions{ixPrimary, ixUnique}));
  // The primary key index carries ixUnique as well as ixPrimary, so asking for unique indexes
  // answers both.
  auto Unique = DS->PSGetIndexDefs({ixUnique});
  ASSERT_EQ(Unique->Count(), 2);
  EXPECT_EQ(Unique->Items(0)->Name + " " + Unique->Items(1)->Name, "KT_CODE T_PK");
  EXPECT_EQ(Unique->Items(0)->Options, (TIndexOptions{ixUnique}));
  // A key with a column outside the select list is left out.
  Open("select name, code from kt");
  Unique = DS->PSGetIndexDefs({ixUnique});
  ASSERT_EQ(Unique->Count(), 1);
  EXPECT_EQ(Unique->Items(0)->Name, "KT_CODE");
}

TEST_F(TProviderTest, CommandsAndAnswers) {
  Open("select a, b from t");
  EXPECT_TRUE(DS->PSIsSQLBased());
  EXPECT_TRUE(DS->PSIsSQLSupported());
  EXPECT_EQ(DS->PSGetQuoteChar(), "\"");
  EXPECT_FALSE(DS->PSInTransaction());
  // Reset leaves the dataset closed, and executing opens it again. Executing while it is already
  // open runs the query anew, which is how the row inserted below comes into view.
  DS->PSReset();
  EXPECT_FALSE(DS->Active());
  DS->PSExecute();
  EXPECT_TRUE(DS->Active());
  S->ExecSQL("insert into t (a, b) values (2, 'two')", false);
  DS->PSExecute();
  EXPECT_EQ(DS->RecordCount(), 2);
  // New command text closes the dataset, so it must be opened before its rows can be read.
  DS->PSSetCommandText("select b from t where a = 2");
  EXPECT_FALSE(DS->Active());
  EXPECT_EQ(Trim(DS->SQL()->Text()), "select b from t where a = 2");
  DS->Open();
  EXPECT_EQ(Column(DS.get(), "B"), "two");
}

}  // namespace
