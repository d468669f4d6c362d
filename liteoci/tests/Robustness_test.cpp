// Nothing the library is given may crash it: bad handles, null pointers, invalid SQL,
// oversized values.
#include "OciTest.h"

#include <cstring>
#include <functional>
#include <random>
#include <thread>

using ocitest::Session;
using ocitest::TempDb;

namespace {

// Calls entry points one after another on one shared session and compares each status with the
// expected one, then runs SQL that must be refused, then binds values of extreme size. The three
// stages share the table T and the same handles, so a call that damaged the session would show up
// in a later check.
TEST(Robustness, BadCallsFailCleanly) {
  TempDb db;
  Session s;
  ASSERT_EQ(s.logon("scott", "tiger", db.dir), OCI_SUCCESS);
  ASSERT_EQ(s.exec("create table T (NAME varchar2(30), N number)"), OCI_SUCCESS);

  // This is real, readable storage that the library never handed out as a handle. The refusal
  // therefore has to come from recognising handles, not from the address being null.
  long garbageStore[8] = {0x1234, 0x5678};
  void* garbage = garbageStore;
  // The pointer value is kept after the free, so the cases "free twice" and "prepare freed" can
  // pass a handle that was once genuine.
  OCIStmt* freed = s.prepare("select 1 from dual");
  OCIHandleFree(freed, OCI_HTYPE_STMT);
  // No case is meant to execute this statement successfully. The cases "fetch before execute" and
  // "param of an unexecuted statement" rely on it being prepared but not run.
  OCIStmt* st = s.prepare("select NAME from T");
  OCIEnv* env = s.env;
  OCIError* err = s.err;
  OCISvcCtx* svc = s.svc;
  dvoid* out = nullptr;
  char buf[64];
  sb4 code = 0;
  ub4 n = 0;
  // One address cast to several handle types, so that each typed function can be given it without
  // a compile error.
  auto* gStmt = static_cast<OCIStmt*>(garbage);
  auto* gSvc = static_cast<OCISvcCtx*>(garbage);
  auto* gErr = static_cast<OCIError*>(garbage);
  auto* gLob = static_cast<OCILobLocator*>(garbage);
  auto t = [](const char* x) { return reinterpret_cast<const OraText*>(x); };
  OCIBind* bind = nullptr;
  OCIDefine* def = nullptr;
  // 1 << 20 is 1,048,576 characters, far beyond the 30 that NAME holds. The bind near the end of
  // the test uses it.
  std::string huge(1 << 20, 'x');

  // The call sits in a lambda that captures by reference, so nothing runs while the array is
  // built. Each call sees the handles as they are when the loop reaches it, in array order.
  struct Case {
    const char* what;
    std::function<sword()> call;
    sword expect;
  } cases[] = {
      {"alloc without parent", [&] { return OCIHandleAlloc(nullptr, &out, OCI_HTYPE_STMT, 0, nullptr); },
       OCI_INVALID_HANDLE},
      {"alloc into null", [&] { return OCIHandleAlloc(env, nullptr, OCI_HTYPE_STMT, 0, nullptr); },
       OCI_INVALID_HANDLE},
      {"alloc of a bind handle", [&] { return OCIHandleAlloc(env, &out, OCI_HTYPE_BIND, 0, nullptr); },
       OCI_INVALID_HANDLE},
      {"alloc from garbage", [&] { return OCIHandleAlloc(garbage, &out, OCI_HTYPE_STMT, 0, nullptr); },
       OCI_INVALID_HANDLE},
      {"free garbage", [&] { return OCIHandleFree(garbage, OCI_HTYPE_STMT); }, OCI_INVALID_HANDLE},
      {"free twice", [&] { return OCIHandleFree(freed, OCI_HTYPE_STMT); }, OCI_INVALID_HANDLE},
      {"free with the wrong type", [&] { return OCIHandleFree(st, OCI_HTYPE_ERROR); }, OCI_INVALID_HANDLE},
      {"free null", [&] { return OCIHandleFree(nullptr, OCI_HTYPE_ENV); }, OCI_INVALID_HANDLE},
      {"descriptor of a bad kind", [&] { return OCIDescriptorAlloc(env, &out, 77, 0, nullptr); },
       OCI_INVALID_HANDLE},
      {"prepare freed", [&] { return OCIStmtPrepare(freed, err, t("select 1"), 8, 1, 0); }, OCI_INVALID_HANDLE},
      {"prepare null text", [&] { return OCIStmtPrepare(st, err, nullptr, 10, 1, 0); }, OCI_ERROR},
      {"prepare with garbage error handle", [&] { return OCIStmtPrepare(st, gErr, t("select NAME from T"), 18, 1, 0); },
       OCI_SUCCESS},
      {"execute garbage statement", [&] { return OCIStmtExecute(svc, gStmt, err, 0, 0, nullptr, nullptr, 0); },
       OCI_INVALID_HANDLE},
      {"execute on garbage service", [&] { return OCIStmtExecute(gSvc, st, err, 0, 0, nullptr, nullptr, 0); },
       OCI_INVALID_HANDLE},
      {"execute absurd iterations", [&] { return OCIStmtExecute(svc, st, err, 0xffffffffu, 5, nullptr, nullptr, 0); },
       OCI_ERROR},
      {"fetch before execute", [&] { return OCIStmtFetch(st, err, 1, OCI_FETCH_NEXT, 0); }, OCI_ERROR},
      {"bind null name", [&] {
         return OCIBindByName(st, &bind, err, nullptr, 4, buf, 4, SQLT_STR, nullptr, nullptr, nullptr, 0, nullptr, 0);
       }, OCI_ERROR},
      {"bind into null handle pointer", [&] {
         return OCIBindByPos(st, nullptr, err, 1, buf, 4, SQLT_STR, nullptr, nullptr, nullptr, 0, nullptr, 0);
       }, OCI_ERROR},
      {"bind negative size", [&] {
         // The buffer itself is good here and only its size is negative, so the status must come
         // from the size check.
         return OCIBindByPos(st, &bind, err, 1, buf, -5, SQLT_STR, nullptr, nullptr, nullptr, 0, nullptr, 0);
       }, OCI_ERROR},
      {"bind position beyond the statement", [&] {
         // The text prepared on st has no placeholder at all, so position 3 has nothing to attach
         // to.
         return OCIBindByPos(st, &bind, err, 3, buf, 4, SQLT_STR, nullptr, nullptr, nullptr, 0, nullptr, 0);
       }, OCI_ERROR},
      {"define position 0", [&] {
         // Define positions count from 1, so 0 lies just below the range.
         return OCIDefineByPos(st, &def, err, 0, buf, 4, SQLT_STR, nullptr, nullptr, nullptr, 0);
       }, OCI_ERROR},
      {"define into null handle pointer", [&] {
         return OCIDefineByPos(st, nullptr, err, 1, buf, 4, SQLT_STR, nullptr, nullptr, nullptr, 0);
       }, OCI_ERROR},
      {"array of struct on garbage", [&] { return OCIDefineArrayOfStruct(static_cast<OCIDefine*>(garbage), err, 1, 1, 1, 1); },
       OCI_INVALID_HANDLE},
      {"attribute into null", [&] { return OCIAttrGet(st, OCI_HTYPE_STMT, nullptr, &n, OCI_ATTR_ROW_COUNT, err); },
       OCI_ERROR},
      {"unknown attribute", [&] { return OCIAttrGet(st, OCI_HTYPE_STMT, &n, &n, 9999, err); }, OCI_ERROR},
      {"attribute of garbage", [&] { return OCIAttrGet(garbage, OCI_HTYPE_STMT, &n, &n, OCI_ATTR_ROW_COUNT, err); },
       OCI_INVALID_HANDLE},
      {"set a bogus server", [&] { return OCIAttrSet(svc, OCI_HTYPE_SVCCTX, garbage, 0, OCI_ATTR_SERVER, err); },
       OCI_INVALID_HANDLE},
      {"param of an unexecuted statement", [&] { return OCIParamGet(st, OCI_HTYPE_STMT, err, &out, 1); }, OCI_ERROR},
      {"param into null", [&] { return OCIParamGet(st, OCI_HTYPE_STMT, err, nullptr, 1); }, OCI_INVALID_HANDLE},
      {"error of garbage", [&] {
         return OCIErrorGet(garbage, 1, nullptr, &code, t(buf) ? reinterpret_cast<OraText*>(buf) : nullptr, 64,
                            OCI_HTYPE_ERROR);
       }, OCI_INVALID_HANDLE},
      {"error record 0", [&] { return OCIErrorGet(err, 0, nullptr, &code, reinterpret_cast<OraText*>(buf), 64, 2); },
       OCI_NO_DATA},
      {"error into nothing", [&] { return OCIErrorGet(err, 1, nullptr, nullptr, nullptr, 0, OCI_HTYPE_ERROR); },
       OCI_SUCCESS},
      {"version into null", [&] { return OCIServerVersion(svc, err, nullptr, 0, OCI_HTYPE_SVCCTX); }, OCI_ERROR},
      {"commit garbage", [&] { return OCITransCommit(gSvc, err, 0); }, OCI_INVALID_HANDLE},
      {"break null", [&] { return OCIBreak(nullptr, err); }, OCI_INVALID_HANDLE},
      {"session end twice on a fresh session", [&] {
         // The session handle is allocated but never begun, so ending it is an error although the
         // handle is valid. The status is saved before the clean-up so that the case reports
         // OCISessionEnd and not OCIHandleFree.
         OCISession* ses = nullptr;
         OCIHandleAlloc(env, reinterpret_cast<dvoid**>(&ses), OCI_HTYPE_SESSION, 0, nullptr);
         sword rc = OCISessionEnd(svc, err, ses, 0);
         OCIHandleFree(ses, OCI_HTYPE_SESSION);
         return rc;
       }, OCI_ERROR},
      {"logon into null", [&] { return OCILogon(env, err, nullptr, t("a"), 1, t("b"), 1, t("c"), 1); },
       OCI_INVALID_HANDLE},
      {"logon with null texts", [&] {
         // Each text is null while its length claims 5 characters, so code that trusted the length
         // would read through a null pointer.
         OCISvcCtx* x = nullptr;
         return OCILogon(env, err, &x, nullptr, 5, nullptr, 5, nullptr, 5);
       }, OCI_ERROR},
      {"lob read of garbage", [&] {
         ub4 amt = 10;
         return OCILobRead(svc, err, gLob, &amt, 1, buf, sizeof buf, nullptr, nullptr, 0, 1);
       }, OCI_INVALID_HANDLE},
      {"object call", [&] { return OCIObjectFree(env, err, garbage, 0); }, OCI_ERROR},
      {"older call set on null", [&] { return oparse(nullptr, nullptr, 0, 0, 0); }, -3001},
      {"message into null", [&] { return oerhms(nullptr, 1, nullptr, 10); }, 0},
  };
  // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the label tells
  // which one differed.
  for (const Case& c : cases) EXPECT_EQ(c.call(), c.expect) << c.what;

  // Statements the engine cannot run fail and leave the session usable.
  const char* sqls[] = {"", "   ", ";", "select", "select * from T; drop table T", "select 1 from dual where 1 = :",
                        "begin raise_everything(; end;", "select ''' from T", "/* open comment", "select \"unclosed from T",
                        "select * from T where N = :1 and N = :1"};
  for (const char* sql : sqls) {
    // A failing status alone is not enough: the session must also have an error text to show for
    // it.
    EXPECT_NE(s.exec(sql), OCI_SUCCESS) << sql;
    EXPECT_NE(s.error(), "") << sql;
  }
  // This proves two things: the session still answers, and the "drop table T" placed after a
  // semicolon did not run, since T can still be counted.
  EXPECT_EQ(s.value("select count(*) from T"), "0");

  // An oversized bind does not overrun anything; a value too large for its column is refused
  // as the server refuses it.
  OCIStmt* ins = s.prepare("insert into T (NAME) values (:v)");
  // The name length 2 covers the colon and the letter. The whole string is offered as the value,
  // and the refusal is expected at execute, not here.
  ASSERT_EQ(OCIBindByName(ins, &bind, err, t(":v"), 2, huge.data(), static_cast<sb4>(huge.size()), SQLT_CHR, nullptr,
                          nullptr, nullptr, 0, nullptr, 0),
            OCI_SUCCESS);
  EXPECT_EQ(OCIStmtExecute(svc, ins, err, 1, 0, nullptr, nullptr, 0), OCI_ERROR);
  // 12899 is Oracle's code for a value too large for its column, so a failure for some other
  // reason does not pass.
  EXPECT_EQ(s.code(), 12899) << s.error();
  // The next bind declares 60000 bytes although buf has 64. The real length comes from this
  // variable, so the value is the first 5 bytes; reading the declared size would run past the
  // buffer.
  ub2 len = 5;
  ASSERT_EQ(OCIBindByName(ins, &bind, err, t(":v"), 2, buf, 60000, SQLT_CHR, nullptr, &len, nullptr, 0, nullptr, 0),
            OCI_SUCCESS);
  // The buffer is filled after the bind because the bind records its address and the value is read
  // at execute. No terminator is copied, so only the length variable marks the end.
  std::memcpy(buf, "short", 5);
  EXPECT_EQ(OCIStmtExecute(svc, ins, err, 1, 0, nullptr, nullptr, 0), OCI_SUCCESS) << s.error();
  OCIHandleFree(ins, OCI_HTYPE_STMT);
  // The refused insert added no row, so the one row in T is the second insert's. A length of 5
  // shows that neither the declared 60000 nor the rest of buf reached the column.
  EXPECT_EQ(s.value("select length(NAME) from T order by 1"), "5");
  EXPECT_EQ(s.query("select NAME from T where NAME = 'short'").size(), 1u);
  OCIHandleFree(st, OCI_HTYPE_STMT);
}

// Frees an environment while its error handle, service context, executed statement and descriptor
// are all still alive, then checks that handles from it are refused. The handles come from plain
// OCI calls, so no Session object holds the environment that the test frees.
TEST(Robustness, FreeingTheEnvironmentFreesEverythingInIt) {
  TempDb db;
  OCIEnv* env = nullptr;
  OCIError* err = nullptr;
  OCISvcCtx* svc = nullptr;
  ASSERT_EQ(OCIEnvInit(&env, 0, 0, nullptr), OCI_SUCCESS);
  OCIHandleAlloc(env, reinterpret_cast<dvoid**>(&err), OCI_HTYPE_ERROR, 0, nullptr);
  ASSERT_EQ(OCILogon(env, err, &svc, reinterpret_cast<const OraText*>("scott"), 5,
                     reinterpret_cast<const OraText*>("tiger"), 5,
                     reinterpret_cast<const OraText*>(db.dir.c_str()), static_cast<ub4>(db.dir.size())),
            OCI_SUCCESS);
  OCIStmt* st = nullptr;
  OCIHandleAlloc(env, reinterpret_cast<dvoid**>(&st), OCI_HTYPE_STMT, 0, nullptr);
  OCIStmtPrepare(st, err, reinterpret_cast<const OraText*>("select 1 from dual"), 18, 1, 0);
  // With 0 iterations a query is executed without fetching, so its row is still waiting when the
  // environment is freed.
  ASSERT_EQ(OCIStmtExecute(svc, st, err, 0, 0, nullptr, nullptr, 0), OCI_SUCCESS);
  dvoid* rowid = nullptr;
  // The descriptor is never freed by itself, so the environment is released with one still
  // allocated.
  OCIDescriptorAlloc(env, &rowid, OCI_DTYPE_ROWID, 0, nullptr);
  // The statement still has its cursor open; the environment goes with all of it.
  EXPECT_EQ(OCIHandleFree(env, OCI_HTYPE_ENV), OCI_SUCCESS);
  // From here on st, err and svc are stale pointers that serve only as values to be looked up.
  // Each call must answer with a status and not follow them.
  EXPECT_EQ(OCIHandleFree(st, OCI_HTYPE_STMT), OCI_INVALID_HANDLE);
  EXPECT_EQ(OCIStmtFetch(st, err, 1, OCI_FETCH_NEXT, 0), OCI_INVALID_HANDLE);
  EXPECT_EQ(OCILogoff(svc, err), OCI_INVALID_HANDLE);
}

// A handle this thread used a moment ago and another thread freed since is refused here; a
// handle is taken only as the type it was made as, however often it was just used.
TEST(Robustness, AHandleFreedOnAnotherThreadIsRefused) {
  TempDb db;
  Session s;
  ASSERT_EQ(s.logon("scott", "tiger", db.dir), OCI_SUCCESS);
  OCIStmt* st = s.prepare("select 1 from dual");
  // Executing here makes st a handle this thread has just used successfully, which is the state in
  // which a remembered lookup could wrongly accept it later.
  ASSERT_EQ(OCIStmtExecute(s.svc, st, s.err, 0, 0, nullptr, nullptr, 0), OCI_SUCCESS);
  // The join makes the free complete before the next call, so the result does not depend on
  // timing. The pointer is captured by value.
  std::thread([st] { EXPECT_EQ(OCIHandleFree(st, OCI_HTYPE_STMT), OCI_SUCCESS); }).join();
  EXPECT_EQ(OCIStmtFetch(st, s.err, 1, OCI_FETCH_NEXT, 0), OCI_INVALID_HANDLE);
  ub4 rows = 0;
  EXPECT_EQ(OCIAttrGet(st, OCI_HTYPE_STMT, &rows, nullptr, OCI_ATTR_ROWS_FETCHED, s.err), OCI_INVALID_HANDLE);
  // A statement made since is one.
  OCIStmt* again = nullptr;
  ASSERT_EQ(OCIHandleAlloc(s.env, reinterpret_cast<dvoid**>(&again), OCI_HTYPE_STMT, 0, nullptr), OCI_SUCCESS);
  // OCI_ERROR and not OCI_INVALID_HANDLE: the new handle is recognised, even if it was given the
  // freed one's address, and only the missing execute is at fault.
  EXPECT_EQ(OCIStmtFetch(again, s.err, 1, OCI_FETCH_NEXT, 0), OCI_ERROR);  // not executed
  // The error handle is live and is used properly in the same call, so only its type can make it
  // unacceptable as a statement.
  EXPECT_EQ(OCIStmtFetch(reinterpret_cast<OCIStmt*>(s.err), s.err, 1, OCI_FETCH_NEXT, 0), OCI_INVALID_HANDLE);
  OCIHandleFree(again, OCI_HTYPE_STMT);
}

// Statements made of random fragments of the dialect: each one runs or fails with an
// Oracle-style error, and the session stays usable.
TEST(Robustness, RandomStatementsRunOrFailWithAnError) {
  TempDb db;
  Session s;
  ASSERT_EQ(s.logon("scott", "tiger", db.dir), OCI_SUCCESS);
  ASSERT_EQ(s.exec("create table T (N number(5), NAME varchar2(10), D date)"), OCI_SUCCESS);
  ASSERT_EQ(s.exec("insert into T values (1, 'one', sysdate)"), OCI_SUCCESS);
  ASSERT_EQ(s.exec("create table U (N number(5), X varchar2(10))"), OCI_SUCCESS);
  // Committed before the rounds begin, so the rollback at the end cannot take the fixture rows
  // with it.
  ASSERT_EQ(s.exec("commit"), OCI_SUCCESS);
  const char* const starts[] = {"select", "select * from T where", "insert into T values (", "update T set N =",
                                "delete from T where", "begin", "select N from T t, U u where", "create table",
                                "alter table T", "select count(*) from sys.all_objects where",
                                "select N, count(*) from T group by", "merge into T t using U u on (t.N = u.N) when"};
  const char* const parts[] = {
      "*",       "N",       "NAME",     "D",        "t.N",      "u.N(+)",  "T",        "U",       "dual",     "from",
      "where",   "and",     "or",       "not",      "(",        ")",       ",",        "+",       "-",        "/",
      "||",      "=",       "<>",       "^=",       "<",        ">=",      "between",  "in",      "like",     "is null",
      "1",       "0",       "2.5",      "'a'",      "''",       "'05-Mar-2024'", ":x", ":N",    "null",     "sysdate",
      "rowid",   "rownum",  "nvl(",     "decode(",  "to_date(", "to_char(", "substr(", "trunc(",  "count(",   "date",
      "order by", "group by", "having", "union",    "minus",    "for update", "nowait", "returning rowid into :r",
      "case",    "when",    "then",     "else",     "end",      ":=",      ";",        "if",      "end if;",  "end;",
      "exception", "when others", "select", "into",  "values",   "set",     "connect by", "prior", "--",      "/*",
      "*/",      "add",     "modify",   "drop",     "(+)",      "table",   "as",       "distinct", "exists",  "seq.nextval",
      "rollup(", "cube(",   "grouping sets (", "grouping(", "listagg(", "within group (order by", "over (partition by",
      "merge into T using U on (", "when matched then update set N =", "when not matched then insert values (",
      "delete where", "next_day("};
  // LITEOCI_FUZZ_SEED and LITEOCI_FUZZ_ROUNDS let a developer hunt further.
  const char* seedText = std::getenv("LITEOCI_FUZZ_SEED");
  const char* roundsText = std::getenv("LITEOCI_FUZZ_ROUNDS");
  // Without a seed from the environment the sequence is the same on each run, so a failing
  // statement comes up again at the same round.
  std::mt19937 rng(seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : 20240305u);
  // Text that is not a number gives 0 rounds, and then the check for at least one failure at the
  // end does not hold.
  const int rounds = roundsText ? std::atoi(roundsText) : 1500;
  // Gives an index from 0 to n - 1, so n must not be 0.
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  int failures = 0;
  for (int round = 0; round < rounds; ++round) {
    std::string sql = starts[pick(std::size(starts))];
    // Between 1 and 12 fragments. With the start "delete from T where" and the three parts "N",
    // "=" and "1" the statement is "delete from T where N = 1".
    size_t len = 1 + pick(12);
    for (size_t k = 0; k < len; ++k) sql += std::string(" ") + parts[pick(std::size(parts))];
    OCIStmt* st = s.prepare(sql);
    // Stays 0 if the type cannot be read, and the statement is then executed as a non-query.
    ub2 type = 0;
    OCIAttrGet(st, OCI_HTYPE_STMT, &type, nullptr, OCI_ATTR_STMT_TYPE, s.err);
    // A query runs with 0 iterations so that rows are left for the fetch loop, while other
    // statements need 1 to run once.
    sword rc = OCIStmtExecute(s.svc, st, s.err, type == OCI_STMT_SELECT ? 0 : 1, 0, nullptr, nullptr, 0);
    if (rc == OCI_SUCCESS && type == OCI_STMT_SELECT) {
      char buf[64];
      OCIDefine* d = nullptr;
      OCIDefineByPos(st, &d, s.err, 1, buf, sizeof buf, SQLT_STR, nullptr, nullptr, nullptr, 0);
      // The condition does the work and leaves the last status in rc. The cap of 50 rows keeps a
      // random join from taking long.
      for (int i = 0; i < 50 && (rc = OCIStmtFetch(st, s.err, 1, OCI_FETCH_NEXT, 0)) == OCI_SUCCESS; ++i) {
      }
      // Reaching the end of the rows, or a value cut to fit the 64 bytes, still counts as a
      // statement that ran.
      if (rc == OCI_NO_DATA || rc == OCI_SUCCESS_WITH_INFO) rc = OCI_SUCCESS;
    }
    OCIHandleFree(st, OCI_HTYPE_STMT);
    if (rc == OCI_SUCCESS || rc == OCI_SUCCESS_WITH_INFO) continue;
    ++failures;
    // Any other status, OCI_INVALID_HANDLE for example, stops the test at once and prints the
    // statement that caused it.
    ASSERT_EQ(rc, OCI_ERROR) << sql;
    std::string text = s.error();
    // Searching backwards from position 0 can match only at the very start, so 0 means the text
    // begins with the prefix.
    EXPECT_EQ(text.rfind("ORA-", 0), 0u) << sql << " -> " << text;
  }
  // If no statement had failed, the checks on the error text would never have run.
  EXPECT_GT(failures, 0);
  s.exec("rollback");
  EXPECT_EQ(s.value("select count(*) from dual"), "1");
}

// Deep nesting is refused by the limit with an ORA error, before the stack runs out; the session stays usable.
TEST(Robustness, NestingPastTheLimitIsAnErrorNotACrash) {
  TempDb db;
  Session s;
  ASSERT_EQ(s.logon("scott", "tiger", db.dir), OCI_SUCCESS);
  auto repeat = [](const std::string& part, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += part;
    return out;
  };
  const size_t deep = 40000;
  // Each text is balanced, so depth is the only thing wrong with it. The four take different paths
  // through the grammar: parentheses, blocks, subqueries and IF statements. The first alone is
  // 80,018 characters long.
  const std::string cases[] = {
      "select " + repeat("(", deep) + "1" + repeat(")", deep) + " from dual",
      repeat("begin ", deep) + "null; " + repeat("end; ", deep),
      "select * from dual where exists " + repeat("(select 1 from dual where exists ", deep) + "(select 1 from dual)" +
          repeat(")", deep),
      "begin " + repeat("if 1 = 1 then ", deep) + "null; " + repeat("end if; ", deep) + "end;",
  };
  for (const std::string& sql : cases) {
    // Only the first 40 characters are printed on a mismatch, because the statements are enormous.
    EXPECT_EQ(s.exec(sql), OCI_ERROR) << sql.substr(0, 40);
    // The message is checked as well, since a plain syntax error would also return OCI_ERROR.
    EXPECT_NE(s.error().find("nested deeper than the limit of 255 levels"), std::string::npos) << s.error();
  }
  // Nesting within the limit still runs.
  EXPECT_EQ(s.value("select " + repeat("(", 50) + "7" + repeat(")", 50) + " from dual"), "7");
  // The same shape as the second deep case at 100 levels instead of 40000, which shows that the
  // refusal above comes from depth and not from the form of the block.
  EXPECT_EQ(s.exec(repeat("begin ", 100) + "null; " + repeat("end; ", 100)), OCI_SUCCESS) << s.error();
}

}  // namespace
