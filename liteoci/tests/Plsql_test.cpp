// Anonymous PL/SQL blocks as the access layer sends them.
#include "OciTest.h"
#include "ServerAnswers.h"

#include <cstring>
#include <map>

using ocitest::Session;
using ocitest::TempDb;

namespace {

// Drives anonymous PL/SQL blocks through the call interface and checks what they leave in their
// bind variables, in the tables and in the error handle. The fixture logs on to a new database for
// each test and fills DEPT with two rows, which it leaves uncommitted. Tests pass a block and a
// map of variables to run, which binds the map's values as text, executes the block and writes the
// results back into the same map; the error of a failed block is then read from the session. The
// table-driven tests instead compare the printed answer of one statement after another.
class PlsqlTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The user was created as SCOTT with password TIGER, so this logon also relies on both being
    // accepted in lower case. A failed assertion in SetUp keeps the test body from running without
    // a session.
    ASSERT_EQ(s.logon("scott", "tiger", db.dir), OCI_SUCCESS) << s.error();
    ASSERT_EQ(s.exec("create table DEPT (DEPTNO number(2), LOC varchar2(13))"), OCI_SUCCESS);
    ASSERT_EQ(s.exec("insert into DEPT values (10, 'NEW YORK')"), OCI_SUCCESS);
    // LOC is 'X' here because the check constraint test needs one row that breaks its condition
    // and one, DEPTNO 10, that meets it.
    ASSERT_EQ(s.exec("insert into DEPT values (20, 'X')"), OCI_SUCCESS);
  }
  // Runs a block with the given string variables (in and out); returns the execute result.
  sword run(const std::string& block, std::map<std::string, std::string>& vars) {
    // The statement is prepared anew on every call, so nothing bound for one block carries over to
    // the next.
    OCIStmt* st = s.prepare(block);
    // Binding hands over addresses that are read and written at execute time. A std::map keeps its
    // elements in place while others are added, so the pointers taken in earlier rounds of the
    // loop stay good; the char vectors must not be resized after their bind either.
    std::map<std::string, std::vector<char>> bufs;
    std::map<std::string, sb2> inds;
    for (auto& [name, value] : vars) {
      auto& b = bufs[name];
      b.assign(200, 0);
      // At most 199 of the 200 zeroed bytes are filled, so the text always ends in a NUL, which
      // SQLT_STR needs to find its end. A longer value is cut.
      std::memcpy(b.data(), value.c_str(), std::min<size_t>(value.size(), 199));
      // The text "<null>" stands for NULL in both directions: here it sets the indicator to -1,
      // and after the execute an indicator of -1 turns back into that text.
      inds[name] = value == "<null>" ? -1 : 0;
      OCIBind* bd = nullptr;
      // The length -1 says that the name is NUL-terminated. The result is not looked at, since
      // some error cases pass :R to a block that never mentions it; what those tests check is the
      // outcome of the execute.
      OCIBindByName(st, &bd, s.err, reinterpret_cast<const OraText*>(name.c_str()), -1, b.data(), 200, SQLT_STR,
                    &inds[name], nullptr, nullptr, 0, nullptr, 0);
    }
    // One iteration, because a block is not a query. Mode 0 asks for no commit on success, so the
    // block's changes stay in the session's open transaction, where a later query of the same
    // session sees them.
    sword rc = OCIStmtExecute(s.svc, st, s.err, 1, 0, nullptr, nullptr, 0);
    // The indicator is asked first, as the buffer's content means nothing for a NULL. The copy is
    // made whatever rc is, so after a failed block the map may no longer hold what the caller put
    // in.
    for (auto& [name, value] : vars) value = inds[name] == -1 ? "<null>" : bufs[name].data();
    // Freeing the statement also frees its binds. The error text lives in s.err, not in the
    // statement, so callers can still read it with s.error() after run returns.
    OCIHandleFree(st, OCI_HTYPE_STMT);
    return rc;
  }
  // Declared before the session because members are built in order and destroyed in reverse: the
  // directory and its environment settings exist before the session starts, and the session
  // detaches before the directory is removed.
  TempDb db;
  Session s;
};

TEST_F(PlsqlTest, AssignmentsEvaluateExpressionsIntoVariables) {
  // :IN carries the text 5 and is used as a number, giving 1 + 2 * 5 = 11. The block writes it as
  // :in, so names must match whatever their case. :NOTHING starts as x so that a null assignment
  // that did nothing would show.
  std::map<std::string, std::string> v = {{":N", ""}, {":S", ""}, {":D", ""}, {":NOTHING", "x"}, {":IN", "5"}};
  ASSERT_EQ(run("begin\n  :N := 1 + 2 * :in;\n  :S := 'a' || 'b';\n  :D := to_date('05-03-2024', 'DD-MM-YYYY');\n"
                "  :NOTHING := null;\nend;",
                v),
            OCI_SUCCESS)
      << s.error();
  EXPECT_EQ(v[":N"], "11");
  EXPECT_EQ(v[":S"], "ab");
  // A date put into a text variable takes the session's default format, here day, month
  // abbreviation and two-digit year.
  EXPECT_EQ(v[":D"], "05-MAR-24");
  EXPECT_EQ(v[":NOTHING"], "<null>");
  // The dataset's default values: one line per column.
  ASSERT_EQ(s.exec("create sequence S1"), OCI_SUCCESS);
  std::map<std::string, std::string> d = {{":ID", ""}, {":CREATED", ""}, {":WHO", ""}};
  ASSERT_EQ(run("begin\n  :ID := S1.nextval;\n  :CREATED := trunc(sysdate);\n  :WHO := user;\nend;", d), OCI_SUCCESS)
      << s.error();
  EXPECT_EQ(d[":ID"], "1");
  EXPECT_EQ(d[":WHO"], "SCOTT");
  // Today's date changes from run to run, so just its length is checked: 2 + 1 + 3 + 1 + 2 = 9
  // characters for a form like 05-MAR-24.
  EXPECT_EQ(d[":CREATED"].size(), 9u);
}

// Each select that finds no row raises no_data_found, and its handler tries the next place: own
// tables, own synonyms, public synonyms, and at last nulls. DEPT is found by the first select and
// enters no handler; NOSUCH goes through all three. The block uses :name in several places, yet
// one bind by name serves them all.
TEST_F(PlsqlTest, TableNameResolutionFallsThroughNestedHandlers) {
  const char* block =
      "begin\n"
      "  begin\n"
      "    select user, table_name into :table_owner, :table_name\n"
      "      from sys.user_tables where table_name = :name;\n"
      "  exception when no_data_found then\n"
      "    begin\n"
      "      select table_owner, table_name into :table_owner, :table_name\n"
      "        from sys.user_synonyms where synonym_name = :name;\n"
      "    exception when no_data_found then\n"
      "      begin\n"
      "        select table_owner, table_name into :table_owner, :table_name\n"
      "          from sys.all_synonyms where owner = 'PUBLIC' and synonym_name = :name; return;\n"
      "      exception when no_data_found then\n"
      "        :table_owner := null; :table_name := null;\n"
      "      end;\n"
      "    end;\n"
      "  end;\n"
      "end;";
  std::map<std::string, std::string> v = {{":TABLE_OWNER", ""}, {":TABLE_NAME", ""}, {":NAME", "DEPT"}};
  ASSERT_EQ(run(block, v), OCI_SUCCESS) << s.error();
  EXPECT_EQ(v[":TABLE_OWNER"], "SCOTT");
  EXPECT_EQ(v[":TABLE_NAME"], "DEPT");
  // Starting from old shows that the innermost handler really assigned null, rather than the
  // variables just being left as they were.
  v = {{":TABLE_OWNER", "old"}, {":TABLE_NAME", "old"}, {":NAME", "NOSUCH"}};
  ASSERT_EQ(run(block, v), OCI_SUCCESS) << s.error();
  EXPECT_EQ(v[":TABLE_OWNER"], "<null>");
  EXPECT_EQ(v[":TABLE_NAME"], "<null>");
}

TEST_F(PlsqlTest, CheckConstraintBlockReportsTheViolation) {
  // The rowid travels as text: it is read here as a string, bound as a string and compared with
  // the rowid pseudocolumn inside the block.
  std::string rowid = s.value("select rowid from DEPT where DEPTNO = 20");
  const char* block =
      "begin\n"
      "  select LOC into :LOC from DEPT where rowid = :zor__rowid;\n"
      "  if not (LOC <> 'X') then\n"
      "    :error := 2290;\n"
      "  else\n"
      "    :error := 0;\n"
      "  end if;\n"
      "exception\n"
      "  when others then :error := 0;\n"
      "end;";
  std::map<std::string, std::string> v = {{":LOC", ""}, {":ZOR__ROWID", rowid}, {":ERROR", ""}};
  ASSERT_EQ(run(block, v), OCI_SUCCESS) << s.error();
  // LOC is 'X' in this row, so LOC <> 'X' is false, its negation is true and the first branch
  // runs. The row with 'NEW YORK' takes the else branch and gives 0.
  EXPECT_EQ(v[":ERROR"], "2290");
  v = {{":LOC", ""}, {":ZOR__ROWID", s.value("select rowid from DEPT where DEPTNO = 10")}, {":ERROR", ""}};
  ASSERT_EQ(run(block, v), OCI_SUCCESS) << s.error();
  EXPECT_EQ(v[":ERROR"], "0");
}

TEST_F(PlsqlTest, DmlLocalsBranchesAndErrors) {
  std::map<std::string, std::string> v = {{":R", ""}};
  ASSERT_EQ(run("declare\n  n number := 0;\n  label varchar2(10);\nbegin\n"
                "  select count(*) into n from DEPT;\n"
                "  insert into DEPT values (30, 'BOSTON');\n"
                "  update DEPT set LOC = lower(LOC) where DEPTNO = 10;\n"
                "  if n > 5 then label := 'many';\n  elsif n = 2 then label := 'two';\n  else label := 'few';\n"
                "  end if;\n  :R := label || ':' || n;\nend;",
                v),
            OCI_SUCCESS)
      << s.error();
  // The count was taken before the block's own insert, so n is 2 and the elsif branch sets the
  // label, although the table holds 3 rows when the block ends.
  EXPECT_EQ(v[":R"], "two:2");
  EXPECT_EQ(s.value("select LOC from DEPT where DEPTNO = 10"), "new york");
  EXPECT_EQ(s.value("select count(*) from DEPT"), "3");

  // The code is positive and without its ORA prefix, as the error handle returns it: -20001 raised
  // in a block is reported as 20001. The first case needs DEPT to hold more than one row. Blocks
  // that do not compile give 6550, while a variable that was never bound gives 1008.
  struct Case {
    const char* block;
    int code;
  } cases[] = {
      {"begin select LOC into :R from DEPT; end;", 1422},
      {"begin select LOC into :R from DEPT where 1 = 0; end;", 1403},
      {"begin raise_application_error(-20001, 'custom failure'); end;", 20001},
      {"begin for r in c loop null; end loop; end;", 6550},
      {"begin :R := ; end;", 6550},
      {"begin :R := 1 end;", 6550},
      {"begin undeclared := 1; end;", 6550},
      {"begin :UNBOUND := 1; end;", 1008},
  };
  for (const Case& c : cases) {
    // A fresh map for each case, since run writes its results back into the one it is given.
    std::map<std::string, std::string> r = {{":R", ""}};
    EXPECT_EQ(run(c.block, r), OCI_ERROR) << c.block;
    EXPECT_EQ(s.code(), c.code) << c.block << ": " << s.error();
  }
  std::map<std::string, std::string> r = {{":R", ""}};
  // The same select as in the first case above, now with a handler: the error is caught by name,
  // so the caller sees success.
  ASSERT_EQ(run("begin select LOC into :R from DEPT; exception when too_many_rows then :R := 'many'; end;", r),
            OCI_SUCCESS);
  EXPECT_EQ(r[":R"], "many");
}

TEST_F(PlsqlTest, SqlCursorAttributesTellTheLastStatement) {
  std::map<std::string, std::string> vars = {{":n", ""}, {":f", ""}, {":m", ""}};
  ASSERT_EQ(run("begin\n"
                "  update DEPT set LOC = LOC where DEPTNO >= 10;\n"
                "  :n := sql%rowcount;\n"
                "  delete from DEPT where DEPTNO = 99;\n"
                "  if sql%notfound then :f := 'none deleted'; end if;\n"
                "  :m := sql%rowcount;\n"
                "end;",
                vars),
            OCI_SUCCESS)
      << s.error();
  // Both fixture rows have DEPTNO 10 or more, and setting LOC to itself still counts them as
  // updated. The delete then matches nothing, which makes sql%notfound true and the row count 0;
  // testing the attribute and assigning :f do not disturb it.
  EXPECT_EQ(vars[":n"], "2");
  EXPECT_EQ(vars[":f"], "none deleted");
  EXPECT_EQ(vars[":m"], "0");
}

TEST_F(PlsqlTest, LoopsCountWhileAndExit) {
  std::map<std::string, std::string> vars = {{":total", ""}, {":n", ""}, {":last", ""}, {":i", "outer"}};
  ASSERT_EQ(run("declare\n"
                "  n number := 0;\n"
                "  total number := 0;\n"
                "begin\n"
                "  for i in 1..3 loop\n"
                "    insert into DEPT values (30 + i, 'L' || i);\n"
                "  end loop;\n"
                "  for i in reverse 1..2 loop total := total * 10 + i; end loop;\n"
                "  while n < 4 loop n := n + 1; end loop;\n"
                "  loop\n"
                "    n := n - 1;\n"
                "    exit when n <= 1;\n"
                "  end loop;\n"
                "  for k in 1..10 loop\n"
                "    if k > 2 then exit; end if;\n"
                "    :last := k;\n"
                "  end loop;\n"
                "  :total := total;\n"
                "  :n := n;\n"
                "end;",
                vars),
            OCI_SUCCESS)
      << s.error();
  // The reverse loop runs i = 2, then 1: 0 * 10 + 2 = 2, then 2 * 10 + 1 = 21. Counting upwards
  // would give 12.
  EXPECT_EQ(vars[":total"], "21");
  // The while loop stops at 4; the plain loop then takes n to 3, 2 and 1, where its exit condition
  // holds.
  EXPECT_EQ(vars[":n"], "1");
  // The exit comes before the assignment, so the round with k = 3 leaves no trace.
  EXPECT_EQ(vars[":last"], "2");
  EXPECT_EQ(s.value("select count(*) from DEPT where LOC like 'L_'"), "3");
  // A cursor loop is beyond the subset and says so.
  std::map<std::string, std::string> none;
  EXPECT_EQ(run("begin for r in c loop null; end loop; end;", none), OCI_ERROR);
  EXPECT_EQ(s.code(), 6550);
}

// A block is one statement to its caller: an error that leaves it takes back everything the block
// changed, while an error it handles itself, a single failing statement and what was committed
// stay as they are.
const answers::Case BlockCases[] = {
    {"create table AB (N number)", ""},
    {"begin insert into AB values (1); insert into AB values ('x'); end;",
     "ORA-01722: invalid number\nORA-06512: at line 1\n"},
    {"select count(*) from AB", "COUNT(*)\n0\n"},
    {"insert into AB values (5)", ""},
    {"begin insert into AB values (6); update AB set N = N + 1; delete from AB where N = 'y'; end;",
     "ORA-01722: invalid number\nORA-06512: at line 1\n"},
    {"select N from AB", "N\n5\n"},
    {"begin insert into AB values (7); begin insert into AB values ('x'); exception when others then null; end; end;",
     ""},
    {"select N from AB order by N", "N\n5\n7\n"},
    {"begin insert into AB values (8); commit; insert into AB values (9); insert into AB values ('x'); end;",
     "ORA-01722: invalid number\nORA-06512: at line 1\n"},
    {"rollback", ""},
    {"select N from AB order by N", "N\n5\n7\n8\n"},
    // Savepoints set in a block that ends well are there after it; those of one that fails are not.
    {"begin savepoint S2; insert into AB values (10); end;", ""},
    {"insert into AB values (11)", ""},
    {"rollback to S2", ""},
    {"begin insert into AB values (12); savepoint S3; insert into AB values ('x'); end;",
     "ORA-01722: invalid number\nORA-06512: at line 1\n"},
    {"rollback to S3", "ORA-01086: savepoint 'S3' never established\n"},
    {"select N from AB order by N", "N\n5\n7\n8\n"},
    // A rollback to a savepoint within a block takes back only what came after the savepoint; an
    // error after it still takes back the whole block, and after a rollback to a savepoint set
    // before the block, what the block did after that rollback.
    {"begin insert into AB values (20); savepoint S4; insert into AB values (21); rollback to savepoint S4; "
     "insert into AB values (22); end;",
     ""},
    {"select N from AB where N >= 20 order by N", "N\n20\n22\n"},
    {"begin insert into AB values (30); savepoint S5; insert into AB values (31); rollback to S5; "
     "insert into AB values (32); insert into AB values ('x'); end;",
     "ORA-01722: invalid number\nORA-06512: at line 1\n"},
    {"select N from AB where N >= 20 order by N", "N\n20\n22\n"},
    {"savepoint S6", ""},
    {"insert into AB values (40)", ""},
    {"begin rollback to S6; insert into AB values (41); insert into AB values ('x'); end;",
     "ORA-01722: invalid number\nORA-06512: at line 1\n"},
    {"select N from AB where N >= 20 order by N", "N\n20\n22\n"},
    {"rollback to S4", ""},
    {"select N from AB where N >= 20 order by N", "N\n20\n"},
    {"rollback", ""},
    // One statement failing at a later row changes no row.
    {"update AB set N = case when N = 8 then 1 / 0 else N + 100 end", "ORA-01476: divisor is equal to zero\n"},
    {"insert into AB select 10 / (N - 8) from AB", "ORA-01476: divisor is equal to zero\n"},
    {"delete from AB where 10 / (N - 8) > 0", "ORA-01476: divisor is equal to zero\n"},
    {"select N from AB order by N", "N\n5\n7\n8\n"},
};

// The cases build on one another, so moving or dropping one changes the answers after it. For
// example, the block that inserts 6 and then updates every row fails at its delete, and the 5
// inserted before it is back to 5. Where a block commits after inserting 8, that row outlives both
// the error and the later rollback, but 9 is lost. In the last group the row 8 makes N - 8 zero,
// while 5 and 7 are harmless and must still be left unchanged.
TEST(PlsqlBlocks, AFailedBlockTakesBackAllItChanged) { answers::ExpectAnswers(BlockCases, std::size(BlockCases)); }

// A variable holds a value of its declared type, whatever the value put into it: text in a NUMBER
// variable is a number (and compares with text as one), a number in a VARCHAR2 its text.
const answers::Case VariableCases[] = {
    {"create table PV (CODE varchar2(9), N number)", ""},
    {"insert into PV values ('010', 1)", ""},
    {"insert into PV values ('10', 2)", ""},
    {"create table PR (K varchar2(9), A varchar2(20))", ""},
    {"declare v number := '010'; begin insert into PR select 'number', count(*) from PV where CODE = v; end;", ""},
    {"declare v constant varchar2(9) := 10; begin insert into PR select 'text', count(*) from PV where CODE = v; end;",
     ""},
    {"declare v integer; begin select CODE into v from PV where N = 1; insert into PR values ('into', v || '!'); end;",
     ""},
    {"select K, A from PR order by K", "K\tA\ninto\t10!\nnumber\t2\ntext\t1\n"},
    {"declare v number; begin v := 'x'; end;",
     "ORA-06502: PL/SQL: numeric or value error: character to number conversion error\nORA-06512: at line 1\n"},
};

// '010' put into a NUMBER becomes 10, and comparing it with CODE as a number matches both '010'
// and '10', hence 2. The number 10 in a VARCHAR2 is the text '10' and matches one row. Selecting
// '010' into an INTEGER drops the zero, so the text built from it is 10!.
TEST(PlsqlBlocks, AVariableHoldsItsDeclaredType) { answers::ExpectAnswers(VariableCases, std::size(VariableCases)); }

TEST_F(PlsqlTest, AFailedBlockGivesBackTheRowsItLocked) {
  // The fixture's rows must be committed, or the second session could not see them.
  ASSERT_EQ(s.exec("commit"), OCI_SUCCESS);
  Session other;
  ASSERT_EQ(other.logon("scott", "tiger", db.dir), OCI_SUCCESS) << other.error();
  // begun within the block, and within a transaction begun before it
  for (const char* before : {"", "insert into DEPT values (30, 'BOSTON')"}) {
    if (*before) {
      ASSERT_EQ(s.exec(before), OCI_SUCCESS) << s.error();
    }
    std::map<std::string, std::string> none;
    // The update locks row 10 and succeeds; the insert then fails because 'x' is no number.
    // Undoing the block must restore the row and also let go of its lock.
    EXPECT_EQ(run("begin update DEPT set LOC = 'Y' where DEPTNO = 10; insert into DEPT values ('x', 'Z'); end;",
                  none),
              OCI_ERROR);
    EXPECT_EQ(s.code(), 1722);
    // With nowait a lock still held gives an error at once, and value would return that error's
    // text instead of the column. NEW YORK therefore shows both that the row is free and that the
    // update was undone.
    EXPECT_EQ(other.value("select LOC from DEPT where DEPTNO = 10 for update nowait"), "NEW YORK") << before;
    // The select for update locked the row for the other session, so it has to be released before
    // the next round's block can update it.
    ASSERT_EQ(other.exec("rollback"), OCI_SUCCESS);
  }
  // The two fixture rows and the BOSTON row, which was inserted before the second failing block
  // and is not taken back with it.
  EXPECT_EQ(s.value("select count(*) from DEPT"), "3");
}

}  // namespace
