/*
 * Runs TOracleQuery against a test database and checks rows, fields, variables, errors, events and
 * threads by what the caller sees. A fixture gives each test a session and one query bound to it,
 * while Scalar looks at the tables through a query of its own and leaves the first one's state
 * alone. Where the number of client calls or a reported offset matters, a test replaces an entry
 * of the global OCI table for a while and must put it back before anything else relies on it.
 * Handlers of threaded runs capture locals of the test, so those tests wait for the run before
 * they return.
 */
#include "oracle/Oracle.h"

#include "OracleTestEnv.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

using namespace oratest;

namespace {

class TQuery : public TDatabaseTest {
protected:
  void SetUp() override {
    TDatabaseTest::SetUp();
    S = Connect();
    Q = std::make_unique<TOracleQuery>(nullptr);
    Q->SetSession(S.get());
  }
  // The query goes before the session it is attached to.
  void TearDown() override {
    Q.reset();
    S.reset();
    TDatabaseTest::TearDown();
  }
  // Starts from a cleared query. Tests that want to keep their declared variables set the SQL text
  // directly instead.
  void Run(const String& SQL) {
    Q->Clear();
    Q->SQL()->SetText(SQL);
    Q->Execute();
  }
  // Gives the first field of the first row, or -1 if there is no row, so it cannot tell an empty
  // result from a real -1.
  Integer Scalar(const String& SQL) {
    TOracleQuery q(nullptr);
    q.SetSession(S.get());
    q.SQL()->SetText(SQL);
    q.Execute();
    return q.Eof() ? -1 : q.FieldAsInteger(0);
  }
  // Fills r with the numbers 1 to Count, which lets a test check each row's value against its own
  // count.
  void Rows(Integer Count) {
    S->ExecSQL("create table r (n number(9))", false);
    InsertEach(S.get(), "insert into r values (:n)", Count);
  }
  // Reduces an error to text for comparing: "ORA " and the code for a database error, the message
  // for one raised by the library. Handlers are tried in order, so the Oracle one has to stand
  // first. It also keeps the test running, so clean-up after the call is reached.
  static String ErrorOf(const std::function<void()>& F) {
    try {
      F();
    } catch (const EOracleError& e) {
      return "ORA " + IntToStr(e.ErrorCode);
    } catch (const Exception& e) {
      return e.Message();
    }
    return "(no error)";
  }
  std::unique_ptr<TOracleSession> S;
  std::unique_ptr<TOracleQuery> Q;
};

// Counts the calls of one entry point while it lives.
template <class F>
struct TCallCounter {
  static inline std::atomic<int> Calls{0};
  static inline F Real = nullptr;
  F& Slot;
  template <class G>
  TCallCounter(F& Entry, G Wrapper) : Slot(Entry) {
    Calls = 0;
    Real = Entry;
    Entry = Wrapper;
  }
  ~TCallCounter() { Slot = Real; }
};

using TFetchCounter = TCallCounter<decltype(OCI.OCIStmtFetch)>;
using TExecuteCounter = TCallCounter<decltype(OCI.OCIStmtExecute)>;

TFetchCounter CountFetches() {
  // The counter is built directly in the caller's variable. A temporary copy would restore the
  // entry on its destruction and end the counting early.
  return TFetchCounter(OCI.OCIStmtFetch, [](OCIStmt* s, OCIError* e, ub4 rows, ub2 o, ub4 m) {
    ++TFetchCounter::Calls;
    return TFetchCounter::Real(s, e, rows, o, m);
  });
}

// A block that comes back short shows the end of the rows, a full one does not. With blocks of 25,
// 25 rows need a second fetch to find the end, while 24 rows or none are done after the first.
TEST_F(TQuery, BlocksOfReadBufferRows) {
  Rows(25);
  struct {
    const char* SQL;
    Integer Rows, Fetches;
  } cases[] = {
      {"select n from r order by n", 25, 2},
      {"select n from r where n < 25 order by n", 24, 1},
      {"select n from r where n < 0", 0, 1},
  };
  for (auto& c : cases) {
    TOracleQuery q(nullptr);
    q.SetSession(S.get());
    q.SQL()->SetText(c.SQL);
    // Lives for one pass of the loop, so each case starts from zero with the real entry back in
    // place.
    auto counter = CountFetches();
    q.Execute();
    Integer seen = 0;
    while (!q.Eof()) {
      EXPECT_EQ(q.FieldAsInteger(0), ++seen);
      q.Next();
    }
    EXPECT_EQ(seen, c.Rows) << c.SQL;
    EXPECT_EQ(TFetchCounter::Calls, c.Fetches) << c.SQL;
  }
  // A statement run again without a new parse gets its first block with the execution.
  Q->SQL()->SetText("select n from r order by n");
  Q->SetReadBuffer(10);
  Q->Execute();
  // Counting starts after the first run. Of the 25 rows, 10 arrive with the execution, then
  // fetches bring 10 and 5, and the short block ends the query: two fetches.
  auto counter = CountFetches();
  Q->Execute();
  Integer seen = 0;
  for (; !Q->Eof(); Q->Next()) ++seen;
  EXPECT_EQ(seen, 25);
  EXPECT_EQ(TFetchCounter::Calls, 2);
}

TEST_F(TQuery, ArrayDML) {
  S->ExecSQL("create table t (n number(9), s varchar2(10))", false);
  Q->SQL()->SetText("insert into t values (:n, :s)");
  Q->DeclareVariable("n", otInteger);
  Q->DeclareVariable("s", otString);
  // Three values against four: sizes are compared before anything is sent.
  Q->SetVariable("n", VarArrayOf({1, 2, 3}));
  Q->SetVariable("s", VarArrayOf({"a", "b", "c", "d"}));
  EXPECT_EQ(ErrorOf([&] { Q->Execute(); }), "All arrays must be of equal size for Array DML");
  std::vector<Variant> n, s;
  for (Integer i = 0; i < 100; ++i) {
    n.push_back(i);
    s.push_back("v" + IntToStr(i));
  }
  Q->SetVariable("n", VarArrayOf(n));
  Q->SetVariable("s", VarArrayOf(s));
  {
    TExecuteCounter counter(OCI.OCIStmtExecute, [](OCISvcCtx* c, OCIStmt* st, OCIError* e, ub4 i, ub4 o,
                                                   const OCISnapshot* a, OCISnapshot* b, ub4 m) {
      ++TExecuteCounter::Calls;
      return TExecuteCounter::Real(c, st, e, i, o, a, b, m);
    });
    Q->Execute();
    // All 100 rows travel in a single execute call.
    EXPECT_EQ(TExecuteCounter::Calls, 1);
  }
  EXPECT_EQ(Q->RowsProcessed(), 100);
  EXPECT_EQ(Scalar("select count(*) from t"), 100);
  EXPECT_EQ(Scalar("select sum(n) from t"), 4950);
  // A range of the arrays.
  EXPECT_EQ(Q->ExecuteArray(10, 5), 5);
  EXPECT_EQ(Scalar("select count(*) from t where n between 10 and 14"), 10);
  EXPECT_EQ(Scalar("select count(*) from t"), 105);
}

TEST_F(TQuery, ArrayErrorsRowByRow) {
  S->ExecSQL("create table u (n number(9) primary key)", false);
  S->ExecSQL("insert into u values (3)", false);
  Q->SQL()->SetText("insert into u values (:n)");
  Q->DeclareVariable("n", otInteger);
  // The table holds 3 already, so indexes 1 and 3 break the primary key. The rows around them
  // still go in: 3 + 1 + 4 + 5 = 13.
  Q->SetVariable("n", VarArrayOf({1, 3, 4, 3, 5}));
  std::vector<std::pair<Integer, Integer>> errors;
  Q->OnArrayError = [&](TOracleQuery*, Integer Index, Integer Code, const String&, bool&) {
    errors.emplace_back(Index, Code);
  };
  EXPECT_EQ(Q->ExecuteArray(0, 5), 3);
  EXPECT_EQ(errors, (std::vector<std::pair<Integer, Integer>>{{1, 1}, {3, 1}}));
  EXPECT_EQ(Scalar("select sum(n) from u"), 13);
  // The handler may stop the run.
  S->ExecSQL("delete from u where n <> 3", false);
  errors.clear();
  Q->OnArrayError = [&](TOracleQuery*, Integer Index, Integer Code, const String&, bool& Continue) {
    errors.emplace_back(Index, Code);
    Continue = false;
  };
  // Row 0 is inserted, row 1 fails and the handler stops the run there, so 4 and 5 are not
  // inserted: 3 + 1 = 4.
  Q->Execute();
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(Scalar("select sum(n) from u"), 4);
  // Without a handler a failing row raises, for a range too.
  S->ExecSQL("delete from u where n <> 3", false);
  Q->OnArrayError = nullptr;
  EXPECT_EQ(ErrorOf([&] { Q->ExecuteArray(0, 5); }), "ORA 1");
  EXPECT_EQ(ErrorOf([&] { Q->Execute(); }), "ORA 1");
  // A statement that is no array DML raises even with a handler.
  Q->OnArrayError = [&](TOracleQuery*, Integer, Integer, const String&, bool&) { ADD_FAILURE(); };
  // A single value in place of the array makes this an ordinary insert, and the handler must not
  // be called.
  Q->SetVariable("n", 3);
  EXPECT_EQ(ErrorOf([&] { Q->Execute(); }), "ORA 1");
  Q->SQL()->SetText("insert into nowhere values (:n)");
  EXPECT_EQ(ErrorOf([&] { Q->Execute(); }), "ORA 942");
}

// Lines and columns count from 1, and a carriage return with a line feed is one line end. In the
// last case the second dual is taken as an alias, so the error lies at the third, in column 25.
TEST_F(TQuery, ParseErrorLineAndColumn) {
  struct {
    const char* SQL;
    Integer Line, Column;
  } cases[] = {
      {"select\nxx yy", 2, 1},
      {"select\r\n1 1 from dual", 2, 3},
      {"select 1 from dual dual dual", 1, 25},
  };
  for (auto& c : cases) {
    Q->SQL()->SetText(c.SQL);
    EXPECT_NE(ErrorOf([&] { Q->Execute(); }), "(no error)");
    EXPECT_EQ(Q->ErrorLine(), c.Line) << c.SQL;
    EXPECT_EQ(Q->ErrorPosition(), c.Column) << c.SQL;
  }
  // The offset the client reports counts characters of the parsed text.
  static decltype(OCI.OCIAttrGet) Real = OCI.OCIAttrGet;
  OCI.OCIAttrGet = [](const dvoid* h, ub4 type, dvoid* value, ub4* size, ub4 attr, OCIError* e) {
    if (attr != OCI_ATTR_PARSE_ERROR_OFFSET) return Real(h, type, value, size, attr, e);
    *static_cast<ub2*>(value) = 8;
    return sword(OCI_SUCCESS);
  };
  Q->SQL()->SetText("select\nxx yy");
  String error = ErrorOf([&] { Q->Execute(); });
  // Put back before the checks, so that the later statement asks the real client again.
  OCI.OCIAttrGet = Real;
  EXPECT_EQ(error, "ORA 904");
  EXPECT_EQ(Q->ErrorLine(), 2);
  EXPECT_EQ(Q->ErrorPosition(), 2);
  Q->SQL()->SetText("select * from dual");
  Q->Execute();
  // A statement that succeeds clears the position left by the one before.
  EXPECT_EQ(Q->ErrorLine(), 0);
}

TEST_F(TQuery, DescribeChoosesFetchTypes) {
  S->ExecSQL("create table d (a number(9), b number(10,2), c varchar2(30), e date, f number, g long)", false);
  String text(5000, 'L');
  // Puts a changing letter at every hundredth place, so that pieces joined in the wrong order or
  // read at a wrong offset do not compare equal.
  for (size_t i = 0; i < text.size(); i += 100) text[i] = char('a' + i / 100 % 26);
  TOracleQuery ins(nullptr);
  ins.SetSession(S.get());
  ins.SQL()->SetText("insert into d values (7, 2.5, 'text', to_date('2000-01-01 10:20:30', 'yyyy-mm-dd hh24:mi:ss'), "
                     "1.5, :g)");
  ins.DeclareVariable("g", otLong);
  ins.SetVariable("g", text);
  ins.Execute();
  Run("select a, b, c, e, f, g from d");
  struct {
    Integer Type, Size;
  } expected[] = {{otInteger, 4}, {otFloat, 8}, {otString, 31}, {otDate, 7}, {otFloat, 8}, {otLong, 0}};
  ASSERT_EQ(Q->FieldCount(), 6);
  for (Integer i = 0; i < 6; ++i) {
    EXPECT_EQ(Q->FieldType(i), expected[i].Type) << i;
    EXPECT_EQ(Q->FieldData(i)->ElementSize, expected[i].Size) << i;
  }
  // The declared size, without the terminator that ElementSize includes; a number reports 0.
  EXPECT_EQ(Q->FieldSize(2), 30);
  EXPECT_EQ(Q->FieldSize(0), 0);
  EXPECT_EQ(Q->FieldPrecision(1), 10);
  EXPECT_EQ(Q->FieldScale(1), 2);
  EXPECT_EQ(Q->FieldInternalType(5), SQLT_LNG);
  ASSERT_FALSE(Q->Eof());
  EXPECT_EQ(Q->FieldAsInteger(0), 7);
  EXPECT_EQ(Q->FieldAsFloat(1), 2.5);
  EXPECT_EQ(Q->Field("C").AsString(), "text");
  EXPECT_DOUBLE_EQ(Q->FieldAsDate(3), EncodeDateTime(2000, 1, 1, 10, 20, 30, 0));
  EXPECT_EQ(Q->Field(5).AsString(), text);
  EXPECT_GT(Q->FieldData(5)->Pieces->Count(), 1) << "read in pieces";
  char part[10] = {};
  // The last argument is the offset. Ten characters are asked for from 4995, but the text ends at
  // 5000, so five come back.
  EXPECT_EQ(Q->GetLongField(5, part, 10, 4995), 5);
  EXPECT_EQ(String(part, 5), text.substr(4995));
  EXPECT_EQ(Q->GetLongField(5, part, 3, 2000), 3);
  EXPECT_EQ(String(part, 3), text.substr(2000, 3));
  EXPECT_EQ(ErrorOf([&] { Q->GetLongField(0, part, 1, 0); }), "Field 0 is not a Long");
  // Only the direct string access refuses a long; Field gave the whole text above.
  EXPECT_EQ(ErrorOf([&] { Q->FieldAsString(5); }), "Cannot convert field G to a String");
  // Dates as text.
  Q->SetStringFieldsOnly(true);
  Run("select e, a from d");
  EXPECT_EQ(Q->FieldType(0), otString);
  EXPECT_EQ(Q->FieldData(0)->ElementSize, S->DateTextLength() + 1);
  EXPECT_EQ(Q->FieldType(1), otString);
  EXPECT_EQ(Q->FieldAsInteger(1), 7);
}

TEST_F(TQuery, LOBColumnsReadWhole) {
  S->ExecSQL("create table l (id number(9), c clob, b blob)", false);
  Q->SQL()->SetText("insert into l values (1, 'line one' || chr(10) || 'line two', :b)");
  Q->DeclareVariable("b", otLongRaw);
  // The length is given because the first byte is zero and would otherwise end the string.
  Q->SetVariable("b", String("\x00\xFF\x10", 3));
  Q->Execute();
  S->ExecSQL("insert into l values (2, empty_clob(), null)", false);
  Run("select c, b from l order by id");
  EXPECT_EQ(Q->FieldType(0), otCLOB);
  EXPECT_EQ(Q->FieldType(1), otBLOB);
  // The single line feed stored by chr(10) is read back as a carriage return and line feed, while
  // the bytes of the BLOB come back unchanged.
  EXPECT_EQ(Q->Field(0).AsString(), "line one\r\nline two");
  EXPECT_EQ(VarArrayToBytes(Q->Field(1)), String("\x00\xFF\x10", 3));
  Q->Next();
  EXPECT_TRUE(VarIsEmpty(Q->Field(0))) << "an empty LOB reads as NULL";
  EXPECT_TRUE(VarIsEmpty(Q->Field(1)));
}

// Stands in for a LOB locator object: binds a locator it was given.
class TFakeLocator : public TObject, public IOracleBindable {
public:
  explicit TFakeLocator(dvoid* Locator) : FLocator(Locator) {}
  dvoid* BindHandle() override { return FLocator; }

private:
  dvoid* FLocator;
};

TEST_F(TQuery, LOBVariablesBindTheirLocator) {
  S->ExecSQL("create table l (c clob)", false);
  S->ExecSQL("create table copy (c clob)", false);
  S->ExecSQL("insert into l values ('some text')", false);
  Run("select c from l");
  dvoid* locator = nullptr;
  // The field's buffer holds the locator's handle, not the text, so the pointer is copied out. Q
  // is not moved or run again before the insert has used it.
  std::memcpy(&locator, Q->FieldDataPointer(0), sizeof locator);
  TFakeLocator lob(locator);
  TOracleQuery ins(nullptr);
  ins.SetSession(S.get());
  ins.SQL()->SetText("insert into copy values (:c)");
  ins.DeclareVariable("c", otCLOB);
  EXPECT_EQ(ErrorOf([&] { ins.Execute(); }), "LOB variable :C cannot be nil");
  TObject plain;
  // An object that offers no locator is told apart from a missing one and gets its own message.
  ins.SetVariable("c", Int64(reinterpret_cast<NativeInt>(&plain)));
  EXPECT_EQ(ErrorOf([&] { ins.Execute(); }), "Assign TLOBLocator instance to variable :C");
  // The cast to TObject comes before the conversion to a number: with two bases, the address of
  // the whole object need not be that of the base the library converts back to.
  ins.SetVariable("c", Int64(reinterpret_cast<NativeInt>(static_cast<TObject*>(&lob))));
  ins.Execute();
  TOracleQuery check(nullptr);
  check.SetSession(S.get());
  check.SQL()->SetText("select c from copy");
  check.Execute();
  EXPECT_EQ(check.Field(0).AsString(), "some text");
}

// The block never mentions :V, yet the run is refused, so the check goes over declared variables
// and not over those the statement uses.
TEST_F(TQuery, ComplexVariablesNeedTheirObject) {
  struct {
    Integer Type;
    const char* Text;
  } cases[] = {
      {otCursor, "Cursor variable :V cannot be nil"},
      {otObject, "Object variable :V cannot be nil"},
      {otReference, "Reference variable :V cannot be nil"},
      {otBLOB, "LOB variable :V cannot be nil"},
  };
  for (auto& c : cases) {
    Q->Clear();
    Q->SQL()->SetText("begin null; end;");
    Q->DeclareVariable("v", c.Type);
    EXPECT_EQ(ErrorOf([&] { Q->Execute(); }), c.Text);
  }
}

TEST_F(TQuery, FieldAccessRefusals) {
  // No row comes back, but the statement was described: names, types and positions can be read,
  // values cannot.
  Run("select 1 a, 'x' b, null c from dual where 1 = 0");
  EXPECT_TRUE(Q->Eof());
  ASSERT_EQ(Q->FieldCount(), 3);
  EXPECT_EQ(Q->FieldName(1), "B");
  // Names are found without regard to case. FieldIndex raises for an unknown name, FindFieldIndex
  // returns -1.
  EXPECT_EQ(Q->FieldIndex("b"), 1);
  EXPECT_EQ(Q->FindFieldIndex("zz"), -1);
  struct {
    std::function<void()> Call;
    const char* Text;
  } cases[] = {
      {[&] { Q->Field(0); }, "You cannot access field data beyond Eof"},
      {[&] { Q->FieldAsString(1); }, "You cannot access field data beyond Eof"},
      {[&] { Q->FieldIsNull(2); }, "You cannot access field data beyond Eof"},
      {[&] { Q->FieldName(7); }, "Field 7 does not exist"},
      {[&] { Q->FieldType(-1); }, "Field -1 does not exist"},
      {[&] { Q->FieldIndex("zz"); }, "Field zz does not exist"},
  };
  for (auto& c : cases) EXPECT_EQ(ErrorOf(c.Call), c.Text);
  Run("select 1 a, 'x' b, null c, to_date('2001-02-03', 'yyyy-mm-dd') d from dual");
  EXPECT_TRUE(Q->FieldIsNull(2));
  EXPECT_TRUE(VarIsEmpty(Q->Field(2)));
  EXPECT_EQ(Q->FieldAsString(2), "");
  EXPECT_EQ(Q->FieldAsString(3), "2/3/2001") << "midnight shows the date only";
  // Takes effect on the row already fetched: the same field that read as empty now reads as Null,
  // with no new run.
  S->SetNullValue(nvNull);
  EXPECT_TRUE(VarIsNull(Q->Field(2)));
}

// A query's fields are those of its last describe: more of them, fewer, or none after a
// statement that failed to parse.
TEST_F(TQuery, FieldsFollowEachDescribe) {
  struct {
    const char* SQL;
    Integer Count;
    const char* Last;
  } cases[] = {
      {"select 1 a, 'x' b, 'y' c from dual", 3, "y"},
      {"select 'z' z from dual", 1, "z"},
      {"select 1, 2, 3, 4, 'w' from dual", 5, "w"},
  };
  for (auto& c : cases) {
    Run(c.SQL);
    ASSERT_EQ(Q->FieldCount(), c.Count) << c.SQL;
    EXPECT_EQ(Q->FieldAsString(c.Count - 1), c.Last) << c.SQL;
    // Asks for the first index past the end. After three fields the next statement has one, so a
    // field kept from the earlier describe would be found here.
    EXPECT_EQ(ErrorOf([&] { Q->FieldAsString(c.Count); }), "Field " + IntToStr(c.Count) + " does not exist");
  }
  EXPECT_NE(ErrorOf([&] { Run("select from where"); }), "(no error)");
  EXPECT_EQ(Q->FieldCount(), 0);
  EXPECT_EQ(ErrorOf([&] { Q->FieldAsString(0); }), "Field 0 does not exist");
}

TEST_F(TQuery, BindVariablesInAndOut) {
  S->ExecSQL("create table t (n number(9), s varchar2(20), d date)", false);
  Q->SQL()->SetText("insert into t values (:n, :s, :d)");
  Q->DeclareVariable("n", otInteger);
  Q->DeclareVariable("s", otString);
  Q->DeclareVariable("d", otDate);
  Q->SetVariable("n", 5);
  Q->SetVariable("s", "five");
  Q->SetVariable("d", Variant::FromDateTime(EncodeDate(2005, 5, 5)));
  Q->Execute();
  // Only n and s change; d keeps its value for the second run.
  Q->SetVariable("n", 6);
  Q->SetVariable("s", Null());
  Q->Execute();
  EXPECT_EQ(Scalar("select count(*) from t where s is null and n = 6"), 1);
  Q->Clear();
  Q->SQL()->SetText("begin :r := :a * 2; end;");
  Q->DeclareVariable("r", otInteger);
  Q->DeclareVariable("a", otInteger);
  Q->SetVariable("a", 21);
  Q->Execute();
  // The block writes :r, and the result is read back from the variable: 21 * 2 = 42.
  EXPECT_EQ(Q->GetVariable("r").AsInteger(), 42);
  // Substitution variables paste their text before the parse.
  Q->Clear();
  Q->SQL()->SetText("select count(*) from :tab where n = :n");
  Q->DeclareVariable("tab", otSubst);
  Q->DeclareVariable("n", otInteger);
  // The statement parsed is "select count(*) from t where n = :n", so n alone is bound. One row
  // has 5.
  Q->SetVariable("tab", "t");
  Q->SetVariable("n", 5);
  Q->Execute();
  EXPECT_EQ(Q->FieldAsInteger(0), 1);
}

TEST_F(TQuery, RowIdOfTheLastRow) {
  S->ExecSQL("create table t (n number(9))", false);
  Run("insert into t values (1)");
  String rowid = Q->RowId();
  ASSERT_EQ(rowid.size(), 18u) << rowid;
  TOracleQuery q(nullptr);
  q.SetSession(S.get());
  // Sends the row id back as a plain string, which finds the row only if its text is complete.
  q.SQL()->SetText("select n, rowid from t where rowid = :r");
  q.DeclareVariable("r", otString);
  q.SetVariable("r", rowid);
  q.Execute();
  ASSERT_FALSE(q.Eof());
  EXPECT_EQ(q.FieldAsString(1), rowid);
}

TEST_F(TQuery, EventsAndDebugText) {
  std::vector<String> events;
  Q->BeforeQuery = [&](TOracleQuery*) { events.push_back("before"); };
  Q->AfterQuery = [&](TOracleQuery*) { events.push_back("after"); };
  Q->SQL()->SetText("select 1 from dual");
  Q->Execute();
  // The execution alone does not end the query; the Next that moves past its single row does.
  EXPECT_EQ(events, (std::vector<String>{"before"}));
  Q->Next();
  EXPECT_EQ(events, (std::vector<String>{"before", "after"}));
  events.clear();
  Q->SQL()->SetText("select * from nowhere");
  EXPECT_EQ(ErrorOf([&] { Q->Execute(); }), "ORA 942");
  EXPECT_EQ(events, (std::vector<String>{"before", "after"})) << "an error ends the query too";

  // Static, so that the hook can be set without a capture.
  static String Shown;
  OracleDebugHook = [](const String& Text) { Shown = Text; };
  Q->Clear();
  Q->SetDebug(true);
  Q->SQL()->SetText("select :a, :b from dual");
  Q->DeclareVariable("a", otString);
  Q->DeclareVariable("b", otInteger);
  Q->SetVariable("a", "x");
  Q->Execute();
  // The hook is global, so it is removed before another test can run into it.
  OracleDebugHook = nullptr;
  // The variable that was not given a value is listed too, as Null.
  EXPECT_EQ(Shown, "select :a, :b from dual\r\n\r\n:A = x\r\n:B = Null");
}

TEST_F(TQuery, ThreadedRun) {
  Rows(30);
  Q->SQL()->SetText("select n from r order by n");
  Q->SetThreaded(true);
  // The events now run in the query's own thread, which is why the values shared with them are
  // atomic.
  Q->SetThreadSynchronized(false);
  std::atomic<int> records{0};
  std::atomic<bool> finished{false};
  std::atomic<bool> release{false};
  // Holds the query's thread until the test has tried its second Execute, so that one surely finds
  // the run in progress.
  Q->OnThreadExecuted = [&](TOracleQuery*) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  Q->OnThreadRecord = [&](TOracleQuery*) { ++records; };
  Q->OnThreadFinished = [&](TOracleQuery*) { finished = true; };
  Q->Execute();
  // A failed ASSERT would return here with the thread still waiting on locals of this function;
  // EXPECT goes on to release it.
  EXPECT_EQ(ErrorOf([&] { Q->Execute(); }), "Query thread is still in progress");
  release = true;
  // Waits for up to about ten seconds, so a run that never finishes fails the test instead of
  // hanging it.
  for (int i = 0; i < 5000 && !finished; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(finished);
  EXPECT_EQ(records, 30);
  // A failing run reports through its error event.
  std::atomic<int> code{-1};
  Q->OnThreadError = [&](TOracleQuery*, Integer Code, const String&) { code = Code; };
  finished = false;
  // The finished event comes from within the thread, which may still be running for a moment; a
  // new Execute would be refused until it has ended.
  for (int i = 0; i < 5000 && Q->ThreadRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  Q->SQL()->SetText("select * from nowhere");
  Q->Execute();
  // The finished event follows the error event too, so it serves as the signal that code has been
  // set.
  for (int i = 0; i < 5000 && !finished; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(code, 942);
}

// A statement that would never end (a recursive WITH without a last row) stops with ORA-01013
// when another thread breaks the session, run in the caller's thread or in the query's own,
// and the session serves the next statement. The break is sent again until the run ends, so
// that one sent before the statement reached the library cannot leave it running.
TEST_F(TQuery, ABreakStopsAStatementThatNeverEnds) {
  const char* Endless = "with c (n) as (select 1 from dual union all select n + 1 from c) select count(*) from c";
  auto BreakUntil = [this](std::atomic<bool>& Done) {
    return std::thread([this, &Done] {
      while (!Done) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        // Tests again after the sleep, so that a break is not sent for a run that ended in the
        // meantime.
        if (!Done) S->BreakExecution();
      }
    });
  };
  std::atomic<bool> Done{false};
  std::thread Breaker = BreakUntil(Done);
  String Error = ErrorOf([&] { Run(Endless); });
  Done = true;
  // Joined before the next statement, which a late break would otherwise stop. The thread variable
  // must also be joined before it is assigned again below.
  Breaker.join();
  EXPECT_EQ(Error, "ORA 1013");
  EXPECT_EQ(Scalar("select 7 from dual"), 7);

  Q->Clear();
  Q->SQL()->SetText(Endless);
  Q->SetThreaded(true);
  Q->SetThreadSynchronized(false);
  std::atomic<int> Code{-1};
  std::atomic<bool> Finished{false};
  Q->OnThreadError = [&](TOracleQuery*, Integer C, const String&) { Code = C; };
  Q->OnThreadFinished = [&](TOracleQuery*) { Finished = true; };
  Q->Execute();
  Breaker = BreakUntil(Finished);
  Breaker.join();
  EXPECT_EQ(Code, 1013);
  // The query's thread has to be off the session before another statement uses it from this
  // thread.
  for (int I = 0; I < 5000 && Q->ThreadRunning(); ++I) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(Scalar("select 8 from dual"), 8);
}

TEST_F(TQuery, ThreadEventsRunInTheMainThread) {
  Rows(3);
  Q->SQL()->SetText("select n from r");
  Q->SetThreaded(true);
  std::vector<std::thread::id> threads;
  // Plain variables suffice here: without the call that turns synchronizing off, the handlers run
  // in this thread, inside CheckSynchronize.
  bool finished = false;
  Q->OnThreadRecord = [&](TOracleQuery*) { threads.push_back(std::this_thread::get_id()); };
  Q->OnThreadFinished = [&](TOracleQuery*) { finished = true; };
  Q->Execute();
  // The events are delivered only while this is called, so sleeping in its place would leave the
  // run unfinished.
  for (int i = 0; i < 1000 && !finished; ++i) CheckSynchronize(10);
  ASSERT_TRUE(finished);
  // One entry for each of the three rows, each with the id of the test's own thread.
  EXPECT_EQ(threads, std::vector<std::thread::id>(3, std::this_thread::get_id()));
}

}  // namespace
