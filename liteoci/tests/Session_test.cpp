// Logon, errors, transactions and locking between sessions.
#include "OciTest.h"

#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

using ocitest::Session;
using ocitest::TempDb;

namespace {

TEST(Logon, RefusesWrongCredentialsAndUnknownDatabases) {
  TempDb db;
  struct Case {
    const char* user;
    const char* pw;
    std::string database;
    int code;
    const char* text;
  } cases[] = {
      {"scott", "wrong", db.dir, 1017, "ORA-01017: invalid username/password; logon denied"},
      {"nobody", "tiger", db.dir, 1017, "ORA-01017: invalid username/password; logon denied"},
      {"scott", "tiger", db.root + "/missing", 12154,
       "ORA-12154: TNS:could not resolve the connect identifier specified"},
      {"scott", "tiger", "noalias", 12154, "ORA-12154: TNS:could not resolve the connect identifier specified"},
  };
  for (const Case& c : cases) {
    Session s;
    EXPECT_EQ(s.logon(c.user, c.pw, c.database), OCI_ERROR) << c.user << "@" << c.database;
    int code = 0;
    EXPECT_EQ(s.error(&code), c.text);
    EXPECT_EQ(code, c.code);
  }
  Session ok;
  EXPECT_EQ(ok.logon("Scott", "TIGER", db.dir), OCI_SUCCESS) << ok.error();  // names and passwords ignore case
}

TEST(Logon, AliasFileNamesTheDirectory) {
  TempDb db;
  std::ofstream(db.cfg + "/databases") << "# test databases\n  Prod = " << db.dir << "\nother=/nonexistent\n";
  Session s;
  EXPECT_EQ(s.logon("hr", "hr", "PROD"), OCI_SUCCESS) << s.error();
  Session t;
  EXPECT_EQ(t.logon("hr", "hr", "other"), OCI_ERROR);
  EXPECT_EQ(t.code(), 12154);
}

TEST(Logon, AliasesAreAddedOnceAndKeepWhatTheFileHolds) {
  TempDb db;
  std::string cfg = db.root + "/new/cfg";  // a configuration directory not yet made
  setenv("LITEOCI_CONFIG_DIR", cfg.c_str(), 1);
  char text[512];
  char file[512];
  EXPECT_EQ(LiteOciAliasFile(file, sizeof file), cfg.size() + 10);
  EXPECT_STREQ(file, (cfg + "/databases").c_str());
  EXPECT_EQ(LiteOciAddAlias("Sample", db.dir.c_str(), text, sizeof text), 0) << text;
  EXPECT_EQ(std::filesystem::status(cfg).permissions(), std::filesystem::perms::owner_all);
  // the file is the user's alone, as the settings beside it
  using std::filesystem::perms;
  EXPECT_EQ(std::filesystem::status(cfg + "/databases").permissions(), perms::owner_read | perms::owner_write);
  Session s;
  EXPECT_EQ(s.logon("scott", "tiger", "SAMPLE"), OCI_SUCCESS) << s.error();

  // an alias already there is kept, whatever it names; the caller learns what
  EXPECT_EQ(LiteOciAddAlias("SAMPLE", "/elsewhere", text, sizeof text), 1);
  EXPECT_EQ(std::string(text), db.dir);
  // a last line without its line break stays a line of its own
  std::ofstream(cfg + "/databases", std::ios::app) << "# mine\nPROD = /srv/prod";
  // a mode the user chose stays
  const perms shared = perms::owner_read | perms::owner_write | perms::group_read | perms::others_read;
  std::filesystem::permissions(cfg + "/databases", shared);
  EXPECT_EQ(LiteOciAddAlias("test", "rel/dir", text, sizeof text), 0) << text;
  EXPECT_EQ(std::filesystem::status(cfg + "/databases").permissions(), shared);
  std::ifstream in(cfg + "/databases");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all, "Sample = " + db.dir + "\n# mine\nPROD = /srv/prod\ntest = rel/dir\n");

  for (const char* bad : {"", "A=B", "x#"}) EXPECT_EQ(LiteOciAddAlias(bad, "/d", text, sizeof text), -1) << bad;
  EXPECT_EQ(LiteOciAddAlias("ok", "", text, sizeof text), -1);
  setenv("LITEOCI_CONFIG_DIR", db.cfg.c_str(), 1);
}

TEST(Logon, PasswordChangeTakesEffectForTheNextLogon) {
  TempDb db;
  Session s;
  ASSERT_EQ(OCIServerAttach(s.srv, s.err, reinterpret_cast<const OraText*>(db.dir.c_str()),
                            static_cast<sb4>(db.dir.size()), 0),
            OCI_SUCCESS);
  OCIAttrSet(s.svc, OCI_HTYPE_SVCCTX, s.srv, 0, OCI_ATTR_SERVER, s.err);
  auto t = [](const char* x) { return reinterpret_cast<const OraText*>(x); };
  EXPECT_EQ(OCIPasswordChange(s.svc, s.err, t("HR"), 2, t("bad"), 3, t("new"), 3, 0), OCI_ERROR);
  EXPECT_EQ(s.code(), 1017);
  EXPECT_EQ(OCIPasswordChange(s.svc, s.err, t("HR"), 2, t("hr"), 2, t("secret"), 6, 0), OCI_SUCCESS) << s.error();
  Session old;
  EXPECT_EQ(old.logon("hr", "hr", db.dir), OCI_ERROR);
  Session fresh;
  EXPECT_EQ(fresh.logon("hr", "secret", db.dir), OCI_SUCCESS);

  // ALTER USER ... IDENTIFIED BY changes only the session's own password.
  EXPECT_EQ(fresh.exec("alter user SCOTT identified by x"), OCI_ERROR);
  EXPECT_EQ(fresh.code(), 1031);
  EXPECT_EQ(fresh.exec("alter user hr identified by \"Again\""), OCI_SUCCESS) << fresh.error();
  Session third;
  EXPECT_EQ(third.logon("hr", "again", db.dir), OCI_SUCCESS);  // passwords ignore case
  Session before;
  EXPECT_EQ(before.logon("hr", "secret", db.dir), OCI_ERROR);
}

TEST(Logon, ExpiredPasswordsRefuseLogonsUntilChanged) {
  TempDb db;
  {
    Session s;
    ASSERT_EQ(s.logon("scott", "tiger", db.dir), OCI_SUCCESS);
    EXPECT_EQ(s.exec("alter user nobody password expire"), OCI_ERROR);
    EXPECT_EQ(s.error(), "ORA-01918: user 'NOBODY' does not exist");
    EXPECT_EQ(s.exec("alter user scott password expire"), OCI_SUCCESS) << s.error();
    EXPECT_EQ(s.exec("alter user hr password expire"), OCI_SUCCESS) << s.error();
  }
  Session expired;
  EXPECT_EQ(expired.logon("scott", "tiger", db.dir), OCI_ERROR);
  EXPECT_EQ(expired.error(), "ORA-28001: the password has expired");
  Session wrong;
  EXPECT_EQ(wrong.logon("scott", "lion", db.dir), OCI_ERROR);
  EXPECT_EQ(wrong.code(), 1017);  // the password is checked first

  // The refused logon left the server attached: the password changes there.
  auto t = [](const char* x) { return reinterpret_cast<const OraText*>(x); };
  EXPECT_EQ(OCIPasswordChange(expired.svc, expired.err, t("SCOTT"), 5, t("tiger"), 5, t("lion"), 4, 0), OCI_SUCCESS)
      << expired.error();
  Session again;
  EXPECT_EQ(again.logon("scott", "lion", db.dir), OCI_SUCCESS) << again.error();

  // Setting a password by SQL makes it usable again too.
  Session hr;
  EXPECT_EQ(hr.logon("hr", "hr", db.dir), OCI_ERROR);
  EXPECT_EQ(hr.code(), 28001);
  EXPECT_EQ(again.exec("alter user scott identified by tiger"), OCI_SUCCESS);
  Session scott;
  EXPECT_EQ(scott.logon("scott", "tiger", db.dir), OCI_SUCCESS);
}

TEST(Logon, PasswordsInTheirGracePeriodLogOnWithAWarning) {
  TempDb db;
  char err[256] = {};
  EXPECT_NE(LiteOciGracePassword(db.dir.c_str(), "nobody", err, sizeof err), 0);
  EXPECT_STREQ(err, "ORA-01918: user 'NOBODY' does not exist");
  ASSERT_EQ(LiteOciGracePassword(db.dir.c_str(), "hr", err, sizeof err), 0) << err;
  Session s;
  EXPECT_EQ(s.logon("hr", "hr", db.dir), OCI_SUCCESS_WITH_INFO);
  EXPECT_EQ(s.exec("create table T (N number)"), OCI_SUCCESS) << s.error();
  auto t = [](const char* x) { return reinterpret_cast<const OraText*>(x); };
  EXPECT_EQ(OCIPasswordChange(s.svc, s.err, t("HR"), 2, t("hr"), 2, t("new"), 3, 0), OCI_SUCCESS) << s.error();
  Session after;
  EXPECT_EQ(after.logon("hr", "new", db.dir), OCI_SUCCESS);
  // The convenience logon passes the warning on and still logs on.
  ASSERT_EQ(LiteOciGracePassword(db.dir.c_str(), "scott", err, sizeof err), 0) << err;
  Session env;
  OCISvcCtx* svc = nullptr;
  EXPECT_EQ(OCILogon(env.env, env.err, &svc, t("scott"), 5, t("tiger"), 5,
                     reinterpret_cast<const OraText*>(db.dir.c_str()), static_cast<ub4>(db.dir.size())),
            OCI_SUCCESS_WITH_INFO);
  int code = 0;
  EXPECT_EQ(env.error(&code), "ORA-28002: the password will expire within 7 days");
  EXPECT_EQ(code, 28002);
  EXPECT_EQ(OCILogoff(svc, env.err), OCI_SUCCESS);
}

TEST(Logon, CatalogsFromBeforeExpiryGainThePasswordState) {
  TempDb db;
  sqlite3* h = nullptr;
  ASSERT_EQ(sqlite3_open((db.dir + "/catalog.db").c_str(), &h), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(h, "ALTER TABLE users DROP COLUMN password_state", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(h);
  Session s;
  EXPECT_EQ(s.logon("scott", "tiger", db.dir), OCI_SUCCESS) << s.error();
  EXPECT_EQ(s.exec("alter user scott password expire"), OCI_SUCCESS) << s.error();
  Session refused;
  EXPECT_EQ(refused.logon("scott", "tiger", db.dir), OCI_ERROR);
  EXPECT_EQ(refused.code(), 28001);
}

TEST(Errors, CommonFailuresCarryOraclesCodesAndTheSessionGoesOn) {
  TempDb db;
  Session s;
  ASSERT_EQ(s.logon("scott", "tiger", db.dir), OCI_SUCCESS);
  ASSERT_EQ(s.exec("create table T (ID number(5) primary key, NAME varchar2(20) not null)"), OCI_SUCCESS)
      << s.error();
  ASSERT_EQ(s.exec("insert into T values (1, 'one')"), OCI_SUCCESS);
  struct Case {
    const char* sql;
    int code;
  } cases[] = {
      {"select * from NOSUCH", 942},
      {"select NOSUCH from T", 904},
      {"insert into T values (1, 'again')", 1},
      {"insert into T (ID) values (2)", 1400},
      {"frobnicate the table", 900},
      {"select * from T where", 936},
      {"select ID, from T", 936},
      {"select ID NAME X from T", 933},
      {"select 'unterminated from T", 1756},
      {"insert into T values (123456, 'big')", 1438},
      {"insert into T values (3, 'a name longer than twenty')", 12899},
      {"update T set NAME = rpad('x', 21, 'x') where ID = 1", 12899},
      {"select 1 / 0 from dual", 1476},
      {"select NAME from T where ID = 'one'", 1722},
      {"select NAME from T where ID between 'a' and 'z'", 1722},
      {"select NAME from T where ID in (1, 'x')", 1722},
      {"select NAME from T where ID = '1'", 0},
      {"select to_date('32-01-2024', 'DD-MM-YYYY') from dual", 1847},
      {"select to_date('05-Foo-2024') from dual", 1843},
      {"select to_date('2024', 'DD-MM-YYYY') from dual", 1861},
      {"select to_date('ab-03-2024', 'DD-MM-YYYY') from dual", 1858},
      {"update T set NAME = 'x' where ID = 'abc' + 1", 1722},
      {"update T set NAME = 'x' where ID = '1' + 0", 0},
  };
  for (const Case& c : cases) {
    sword rc = s.exec(c.sql);
    if (c.code == 0) {
      EXPECT_EQ(rc, OCI_SUCCESS) << c.sql << ": " << s.error();
      continue;
    }
    EXPECT_EQ(rc, OCI_ERROR) << c.sql;
    int code = 0;
    std::string text = s.error(&code);
    EXPECT_EQ(code, c.code) << c.sql << ": " << text;
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "ORA-%05d: ", c.code);
    EXPECT_EQ(text.rfind(prefix, 0), 0u) << text;
    // The session stays usable after every failure.
    EXPECT_EQ(s.value("select NAME from T where ID = 1"), "one");
  }
  EXPECT_EQ(s.error(), "");  // a successful call leaves no error behind
}

TEST(Errors, ParseErrorOffsetPointsIntoTheStatementText) {
  TempDb db;
  Session s;
  ASSERT_EQ(s.logon("scott", "tiger", db.dir), OCI_SUCCESS);
  ASSERT_EQ(s.exec("create table T (A number)"), OCI_SUCCESS);
  std::string sql = "select A\nfrom T\nwhere NOSUCH = 1";
  OCIStmt* st = s.prepare(sql);
  EXPECT_EQ(OCIStmtExecute(s.svc, st, s.err, 0, 0, nullptr, nullptr, 0), OCI_ERROR);
  ub2 offset = 0;
  OCIAttrGet(st, OCI_HTYPE_STMT, &offset, nullptr, OCI_ATTR_PARSE_ERROR_OFFSET, s.err);
  EXPECT_EQ(offset, sql.find("NOSUCH"));
  OCIHandleFree(st, OCI_HTYPE_STMT);
}

// Two sessions on one database; A owns the table T.
class Transactions : public testing::Test {
protected:
  void logonBoth(const char* userB = "scott", const char* passwordB = "tiger") {
    ASSERT_EQ(a.logon("scott", "tiger", db.dir), OCI_SUCCESS);
    ASSERT_EQ(b.logon(userB, passwordB, db.dir), OCI_SUCCESS);
    ASSERT_EQ(a.exec("create table T (N number)"), OCI_SUCCESS);
  }
  // A's cursor over T, left open after its first row.
  void openAfterFirstRow(OCIStmt*& st) {
    st = a.prepare("select N from T order by N");
    ASSERT_EQ(OCIStmtExecute(a.svc, st, a.err, 0, 0, nullptr, nullptr, 0), OCI_SUCCESS);
    OCIDefine* d = nullptr;
    OCIDefineByPos(st, &d, a.err, 1, &n, 4, SQLT_INT, &ind, nullptr, nullptr, 0);
    ASSERT_EQ(OCIStmtFetch(st, a.err, 1, OCI_FETCH_NEXT, 0), OCI_SUCCESS);
  }
  TempDb db;
  Session a, b;
  int n = 0;
  sb2 ind = 0;
};

TEST_F(Transactions, OtherSessionsSeeRowsOnlyAfterCommit) {
  ASSERT_NO_FATAL_FAILURE(logonBoth("hr", "hr"));
  ASSERT_EQ(a.exec("insert into T values (1)"), OCI_SUCCESS);
  EXPECT_EQ(b.value("select count(*) from SCOTT.T"), "0");
  EXPECT_EQ(a.value("select count(*) from T"), "1");
  ASSERT_EQ(OCITransCommit(a.svc, a.err, 0), OCI_SUCCESS);
  EXPECT_EQ(b.value("select count(*) from scott.t"), "1");

  // A rollback undoes everything since the commit.
  ASSERT_EQ(a.exec("insert into T values (2)"), OCI_SUCCESS);
  ASSERT_EQ(OCITransRollback(a.svc, a.err, 0), OCI_SUCCESS);
  EXPECT_EQ(a.value("select count(*) from T"), "1");
}

TEST_F(Transactions, RollbackToSavepointUndoesOnlyWhatFollowed) {
  ASSERT_EQ(a.logon("scott", "tiger", db.dir), OCI_SUCCESS);
  ASSERT_EQ(a.exec("create table T (N number)"), OCI_SUCCESS);
  ASSERT_EQ(a.exec("insert into T values (1)"), OCI_SUCCESS);
  ASSERT_EQ(a.exec("SAVEPOINT ZOR__LOCKPOINT"), OCI_SUCCESS) << a.error();
  ASSERT_EQ(a.exec("insert into T values (2)"), OCI_SUCCESS);
  ASSERT_EQ(a.exec("update T set N = 10 where N = 1"), OCI_SUCCESS);
  ASSERT_EQ(a.exec("ROLLBACK TO SAVEPOINT ZOR__LOCKPOINT"), OCI_SUCCESS) << a.error();
  EXPECT_EQ(a.value("select sum(N) from T"), "1");
  // The savepoint stays, and the transaction is still open.
  ASSERT_EQ(a.exec("insert into T values (5)"), OCI_SUCCESS);
  ASSERT_EQ(a.exec("rollback to zor__lockpoint"), OCI_SUCCESS) << a.error();
  EXPECT_EQ(a.value("select sum(N) from T"), "1");
  EXPECT_EQ(a.exec("rollback to savepoint NEVER_SET"), OCI_ERROR);
  EXPECT_EQ(a.code(), 1086);
  ASSERT_EQ(a.exec("commit"), OCI_SUCCESS);
  EXPECT_EQ(a.exec("rollback to savepoint ZOR__LOCKPOINT"), OCI_ERROR);  // gone with the commit
  EXPECT_EQ(a.code(), 1086);
}

TEST_F(Transactions, NormalSessionEndCommitsAndDdlCommitsFirst) {
  {
    Session ended;
    ASSERT_EQ(ended.logon("scott", "tiger", db.dir), OCI_SUCCESS);
    ASSERT_EQ(ended.exec("create table T (N number)"), OCI_SUCCESS);
    ASSERT_EQ(ended.exec("insert into T values (1)"), OCI_SUCCESS);
    ASSERT_EQ(ended.exec("create table U (N number)"), OCI_SUCCESS);  // commits the insert
    ASSERT_EQ(ended.exec("insert into T values (2)"), OCI_SUCCESS);
    ASSERT_EQ(ended.exec("rollback"), OCI_SUCCESS);
    ASSERT_EQ(ended.exec("insert into T values (3)"), OCI_SUCCESS);
  }  // session end
  ASSERT_EQ(b.logon("scott", "tiger", db.dir), OCI_SUCCESS);
  EXPECT_EQ(b.value("select sum(N) from T"), "4");
}

// The database takes one writing transaction at a time: a change waits for another session's
// change to other rows, and when the wait runs out it is told why.
TEST_F(Transactions, AWriterWaitsForAnotherSessionsChangeThenIsToldTheDatabaseIsBusy) {
  ASSERT_NO_FATAL_FAILURE(logonBoth());
  ASSERT_EQ(a.exec("insert into T values (1)"), OCI_SUCCESS);
  ASSERT_EQ(a.exec("commit"), OCI_SUCCESS);
  ASSERT_EQ(a.exec("insert into T values (2)"), OCI_SUCCESS);
  for (const char* change : {"insert into T values (3)", "update T set N = 10 where N = 1"}) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(b.exec(change), OCI_ERROR) << change;
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(b.error(), "ORA-00051: timeout occurred while waiting for a resource: the database is busy with "
                         "another session's change")
        << change;
    EXPECT_LT(waited, std::chrono::seconds(5));
  }
  // Readers are not blocked, and once A commits B writes.
  EXPECT_EQ(b.value("select count(*) from T"), "1");
  ASSERT_EQ(a.exec("commit"), OCI_SUCCESS);
  EXPECT_EQ(b.exec("insert into T values (3)"), OCI_SUCCESS) << b.error();
  EXPECT_EQ(b.exec("update T set N = 10 where N = 1"), OCI_SUCCESS) << b.error();
  EXPECT_EQ(b.exec("commit"), OCI_SUCCESS);
  EXPECT_EQ(a.value("select sum(N) from T"), "15");
}

TEST_F(Transactions, AWriterThatWaitedSucceedsWhenTheOtherCommitsInTime) {
  setenv("LITEOCI_BUSY_TIMEOUT", "3000", 1);  // read at logon
  ASSERT_NO_FATAL_FAILURE(logonBoth());
  ASSERT_EQ(a.exec("insert into T values (1)"), OCI_SUCCESS);
  std::thread committer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    OCITransCommit(a.svc, a.err, 0);
  });
  EXPECT_EQ(b.exec("update T set N = N + 1"), OCI_SUCCESS) << b.error();
  committer.join();
  EXPECT_EQ(b.value("select N from T"), "2");
}

TEST_F(Transactions, OpenCursorsDoNotBlockTheirOwnSessionsWrites) {
  ASSERT_NO_FATAL_FAILURE(logonBoth());
  for (int i = 0; i < 5; ++i) ASSERT_EQ(a.exec("insert into T values (" + std::to_string(i) + ")"), OCI_SUCCESS);
  ASSERT_EQ(a.exec("commit"), OCI_SUCCESS);
  // A keeps a cursor open after the first row; B commits a change meanwhile.
  OCIStmt* st = nullptr;
  ASSERT_NO_FATAL_FAILURE(openAfterFirstRow(st));
  ASSERT_EQ(b.exec("insert into T values (100)"), OCI_SUCCESS) << b.error();
  ASSERT_EQ(b.exec("commit"), OCI_SUCCESS);
  // A writes while its cursor is open, then reads the rest of the cursor.
  EXPECT_EQ(a.exec("update T set N = N + 1000 where N = 100"), OCI_SUCCESS) << a.error();
  int seen = 1;
  while (OCIStmtFetch(st, a.err, 1, OCI_FETCH_NEXT, 0) == OCI_SUCCESS) ++seen;
  EXPECT_EQ(seen, 5);  // the cursor reads as of its execution
  OCIHandleFree(st, OCI_HTYPE_STMT);
  EXPECT_EQ(a.exec("commit"), OCI_SUCCESS) << a.error();
  EXPECT_EQ(b.value("select max(N) from T"), "1100");
}

// Each query sees what other sessions committed before it began, even while an
// earlier cursor of its own session is still open; that cursor goes on reading
// as of its own execution.
TEST_F(Transactions, ANewQuerySeesCommitsMadeWhileAnotherCursorIsOpen) {
  ASSERT_NO_FATAL_FAILURE(logonBoth());
  for (int i = 0; i < 3; ++i) ASSERT_EQ(a.exec("insert into T values (" + std::to_string(i) + ")"), OCI_SUCCESS);
  ASSERT_EQ(a.exec("commit"), OCI_SUCCESS);
  OCIStmt* st = nullptr;
  ASSERT_NO_FATAL_FAILURE(openAfterFirstRow(st));
  for (int round = 1; round <= 2; ++round) {
    ASSERT_EQ(b.exec("insert into T values (" + std::to_string(100 * round) + ")"), OCI_SUCCESS) << b.error();
    ASSERT_EQ(b.exec("commit"), OCI_SUCCESS);
    EXPECT_EQ(a.value("select count(*) from T"), std::to_string(3 + round)) << round;
    EXPECT_EQ(a.value("select max(N) from T"), std::to_string(100 * round)) << round;
  }
  int seen = 1;
  while (OCIStmtFetch(st, a.err, 1, OCI_FETCH_NEXT, 0) == OCI_SUCCESS) ++seen;
  EXPECT_EQ(seen, 3);
  OCIHandleFree(st, OCI_HTYPE_STMT);
  // A session's own change not yet committed stays in sight of its queries.
  ASSERT_EQ(a.exec("insert into T values (7)"), OCI_SUCCESS);
  st = a.prepare("select N from T order by N");
  ASSERT_EQ(OCIStmtExecute(a.svc, st, a.err, 0, 0, nullptr, nullptr, 0), OCI_SUCCESS);
  EXPECT_EQ(a.value("select count(*) from T"), "6");
  OCIHandleFree(st, OCI_HTYPE_STMT);
  EXPECT_EQ(a.exec("rollback"), OCI_SUCCESS);
}

// Another program's commits reach a session that is already open, each time:
// a later logon in this process must not drop the file locks SQLite holds for
// the first, or the other program takes the log away under it.
TEST_F(Transactions, CommitsOfAnotherProgramReachOpenSessions) {
  ASSERT_NO_FATAL_FAILURE(logonBoth());
  ASSERT_EQ(a.exec("insert into T values (0)"), OCI_SUCCESS);
  ASSERT_EQ(a.exec("commit"), OCI_SUCCESS);
  EXPECT_EQ(a.value("select N from T"), "0");
  Session late;  // logs on while A and B hold the file open
  ASSERT_EQ(late.logon("scott", "tiger", db.dir), OCI_SUCCESS);
  for (int n = 1; n <= 3; ++n) {
    ocitest::Result r = ocitest::run("echo 'update T set N = " + std::to_string(n) + "; commit;' | " +
                                     std::string(LITEOCI_SQL) + " scott/tiger@" + db.dir);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(a.value("select N from T"), std::to_string(n));
    EXPECT_EQ(late.value("select N from T"), std::to_string(n));
  }
}

// Two threads run statements on one session at once (the access layer's
// threaded queries do): every call that reaches the connection takes its turn.
TEST(Threads, TwoThreadsShareOneSession) {
  TempDb db;
  Session a;
  ASSERT_EQ(a.logon("scott", "tiger", db.dir), OCI_SUCCESS);
  ASSERT_EQ(a.exec("create table T (N number, S varchar2(40), C clob)"), OCI_SUCCESS) << a.error();
  for (int i = 1; i <= 300; ++i)
    ASSERT_EQ(a.exec("insert into T values (" + std::to_string(i) + ", 'row " + std::to_string(i) + "', 'text " +
                     std::to_string(i) + "')"),
              OCI_SUCCESS);
  ASSERT_EQ(a.exec("commit"), OCI_SUCCESS);
  // Each thread: its own error handle; prepare, execute, fetch in small arrays,
  // read a LOB, free; the sum of N and the text lengths must come out whole.
  auto Walk = [&](int rounds, long& bad) {
    OCIError* err = nullptr;
    OCIHandleAlloc(a.env, reinterpret_cast<dvoid**>(&err), OCI_HTYPE_ERROR, 0, nullptr);
    for (int r = 0; r < rounds; ++r) {
      OCIStmt* st = nullptr;
      OCIHandleAlloc(a.env, reinterpret_cast<dvoid**>(&st), OCI_HTYPE_STMT, 0, nullptr);
      const char* sql = "select N, S, C from T order by N";
      OCIStmtPrepare(st, err, reinterpret_cast<const OraText*>(sql), ub4(std::strlen(sql)), OCI_NTV_SYNTAX,
                     OCI_DEFAULT);
      int n[7] = {};
      char s[7][41] = {};
      OCILobLocator* lob[7] = {};
      for (auto& l : lob) OCIDescriptorAlloc(a.env, reinterpret_cast<dvoid**>(&l), OCI_DTYPE_LOB, 0, nullptr);
      OCIDefine* d = nullptr;
      if (OCIStmtExecute(a.svc, st, err, 0, 0, nullptr, nullptr, OCI_DEFAULT) != OCI_SUCCESS) ++bad;
      OCIDefineByPos(st, &d, err, 1, n, sizeof n[0], SQLT_INT, nullptr, nullptr, nullptr, OCI_DEFAULT);
      OCIDefineByPos(st, &d, err, 2, s, sizeof s[0], SQLT_STR, nullptr, nullptr, nullptr, OCI_DEFAULT);
      OCIDefineByPos(st, &d, err, 3, lob, sizeof lob[0], SQLT_CLOB, nullptr, nullptr, nullptr, OCI_DEFAULT);
      long sum = 0, chars = 0;
      for (;;) {
        sword rc = OCIStmtFetch(st, err, 7, OCI_FETCH_NEXT, OCI_DEFAULT);
        ub4 got = 0;
        OCIAttrGet(st, OCI_HTYPE_STMT, &got, nullptr, OCI_ATTR_ROWS_FETCHED, err);
        for (ub4 i = 0; i < got; ++i) {
          sum += n[i];
          chars += long(std::strlen(s[i]));
          ub4 len = 0;
          OCILobGetLength(a.svc, err, lob[i], &len);
          chars += long(len);
        }
        if (rc != OCI_SUCCESS) break;
      }
      const long digits = 9 + 90 * 2 + 201 * 3;
      if (sum != 300 * 301 / 2 || chars != (300 * 4 + digits) + (300 * 5 + digits)) ++bad;
      for (auto& l : lob) OCIDescriptorFree(l, OCI_DTYPE_LOB);
      OCIHandleFree(st, OCI_HTYPE_STMT);
    }
    OCIHandleFree(err, OCI_HTYPE_ERROR);
  };
  long badA = 0, badB = 0;
  std::thread other([&] { Walk(40, badB); });
  Walk(40, badA);
  other.join();
  EXPECT_EQ(badA, 0);
  EXPECT_EQ(badB, 0);
}

TEST(Break, InterruptsARunningStatement) {
  TempDb db;
  Session a;
  ASSERT_EQ(a.logon("scott", "tiger", db.dir), OCI_SUCCESS);
  // A cursor of the session left open in the middle of its rows, as a program's lists are.
  OCIStmt* open = a.prepare("select level from dual connect by level <= 100");
  ASSERT_EQ(OCIStmtExecute(a.svc, open, a.err, 1, 0, nullptr, nullptr, 0), OCI_SUCCESS);
  OCIStmt* st = a.prepare(
      "select count(*) from (with recursive r(x) as (select 1 from dual union all select x + 1 from r) "
      "select x from r)");
  std::thread breaker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    OCIBreak(a.svc, nullptr);
  });
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(OCIStmtExecute(a.svc, st, a.err, 0, 0, nullptr, nullptr, 0), OCI_ERROR);
  breaker.join();
  EXPECT_EQ(a.code(), 1013);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  OCIHandleFree(st, OCI_HTYPE_STMT);
  EXPECT_EQ(a.value("select 1 from dual"), "1");
  // A block that loops without running any SQL stops too.
  OCIStmt* loop = a.prepare("begin loop null; end loop; end;");
  std::thread again([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    OCIBreak(a.svc, nullptr);
  });
  EXPECT_EQ(OCIStmtExecute(a.svc, loop, a.err, 1, 0, nullptr, nullptr, 0), OCI_ERROR);
  again.join();
  EXPECT_EQ(a.code(), 1013);
  OCIHandleFree(loop, OCI_HTYPE_STMT);
  EXPECT_EQ(a.value("select 2 from dual"), "2");
  // A break sent while no call runs stops none that comes later.
  OCIBreak(a.svc, nullptr);
  EXPECT_EQ(a.value("select count(*) from (select level from dual connect by level <= 5000)"), "5000");
  EXPECT_EQ(OCIStmtFetch(open, a.err, 1, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_SUCCESS);
  OCIHandleFree(open, OCI_HTYPE_STMT);
}

}  // namespace

namespace {

TEST(Logon, SimpleLogonAndLogoffEndTheSessionWithACommit) {
  ocitest::TempDb db;
  OCIEnv* env = nullptr;
  OCIError* err = nullptr;
  OCISvcCtx* svc = nullptr;
  ASSERT_EQ(OCIEnvInit(&env, OCI_DEFAULT, 0, nullptr), OCI_SUCCESS);
  OCIHandleAlloc(env, reinterpret_cast<dvoid**>(&err), OCI_HTYPE_ERROR, 0, nullptr);
  auto t = [](const std::string& x) { return reinterpret_cast<const OraText*>(x.c_str()); };
  ASSERT_EQ(OCILogon(env, err, &svc, t("scott"), 5, t("tiger"), 5, t(db.dir), static_cast<ub4>(db.dir.size())),
            OCI_SUCCESS);
  OCIDescribe* dsc = nullptr;
  ASSERT_EQ(OCIHandleAlloc(env, reinterpret_cast<dvoid**>(&dsc), OCI_HTYPE_DESCRIBE, 0, nullptr), OCI_SUCCESS);
  EXPECT_EQ(OCIHandleFree(dsc, OCI_HTYPE_DESCRIBE), OCI_SUCCESS);
  for (const char* sql : {"create table T (N number)", "insert into T values (1)"}) {
    OCIStmt* st = nullptr;
    OCIHandleAlloc(env, reinterpret_cast<dvoid**>(&st), OCI_HTYPE_STMT, 0, nullptr);
    OCIStmtPrepare(st, err, t(sql), static_cast<ub4>(std::strlen(sql)), OCI_NTV_SYNTAX, OCI_DEFAULT);
    ASSERT_EQ(OCIStmtExecute(svc, st, err, 1, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS) << sql;
    OCIHandleFree(st, OCI_HTYPE_STMT);
  }
  EXPECT_EQ(OCILogoff(svc, err), OCI_SUCCESS);
  EXPECT_EQ(OCIHandleFree(env, OCI_HTYPE_ENV), OCI_SUCCESS);
  ocitest::Session other;
  ASSERT_EQ(other.logon("scott", "tiger", db.dir), OCI_SUCCESS);
  EXPECT_EQ(other.value("select count(*) from T"), "1");
}

// A schema's file that is empty, cut off or not a database is refused at logon by its name and
// left as it was (an empty file is not taken for a new database); a page damaged inside a whole
// file is reported by the file's name when a statement meets it.
TEST(Logon, DamagedDatabaseFilesAreRefusedByNameAndLeftAlone) {
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  struct Case {
    const char* what;
    std::string (*damage)(const std::string& whole);
    const char* why;
    bool atLogon;  // else when a statement reads the damaged page
  } cases[] = {
      {"empty", [](const std::string&) { return std::string(); }, "the file is empty", true},
      {"cut inside a page", [](const std::string& w) { return w.substr(0, w.size() - 1000); }, "the file is damaged",
       true},
      {"cut at a page", [](const std::string& w) { return w.substr(0, 2 * 4096); }, "the file is damaged (cut off)",
       true},
      {"not a database", [](const std::string& w) { return std::string(w.size(), 'x'); },
       "the file is not a database", true},
      {"a page overwritten",
       [](const std::string& w) { return w.substr(0, 8 * 4096) + std::string(4096, '\xff') + w.substr(9 * 4096); },
       "database disk image is malformed", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDb db;
    {
      Session s;
      ASSERT_EQ(s.logon("scott", "tiger", db.dir), OCI_SUCCESS) << s.error();
      ASSERT_EQ(s.exec("create table T (N number, TEXT varchar2(400))"), OCI_SUCCESS);
      ASSERT_EQ(s.exec("insert into T values (1, rpad('x', 300, 'y'))"), OCI_SUCCESS);
      for (int twice = 0; twice < 9; ++twice)
        ASSERT_EQ(s.exec("insert into T select N + (select max(N) from T), TEXT from T"), OCI_SUCCESS) << s.error();
      ASSERT_EQ(s.exec("commit"), OCI_SUCCESS);
    }
    std::string file = db.dir + "/SCOTT.db";
    std::string whole = read(file);
    ASSERT_GT(whole.size(), 20u * 4096);
    std::string damaged = c.damage(whole);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
    std::string expected = "ORA-01122: database file '" + file + "' failed verification check: " + c.why;
    Session s;
    if (c.atLogon) {
      EXPECT_EQ(s.logon("scott", "tiger", db.dir), OCI_ERROR);
      EXPECT_EQ(s.error(), expected);
    } else {
      ASSERT_EQ(s.logon("scott", "tiger", db.dir), OCI_SUCCESS) << s.error();
      EXPECT_EQ(s.value("select count(*) from T"), expected);
    }
    EXPECT_EQ(read(file), damaged);
  }
}

// A catalogue whose users page is damaged is no wrong password: logon names the file, as a
// damaged schema file is named, and writes nothing into it.
TEST(Logon, DamagedCatalogueIsNamedNotTakenForAWrongPassword) {
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  TempDb db;
  std::string file = db.dir + "/catalog.db";
  std::string whole = read(file);
  ASSERT_GE(whole.size(), 100u);
  size_t page = (static_cast<unsigned char>(whole[16]) << 8) | static_cast<unsigned char>(whole[17]);
  if (page == 1) page = 65536;
  ASSERT_GE(whole.size(), 2 * page);
  std::string damaged = whole.substr(0, page) + std::string(page, '\0') + whole.substr(2 * page);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
  std::ofstream(db.root + "/one.sql") << "select 1 from DUAL;\n";
  // a process of its own, as a user starts one: nothing of the catalogue is cached
  ocitest::Result r = ocitest::run(std::string(LITEOCI_SQL) + " scott/tiger@" + db.dir + " " + db.root + "/one.sql");
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.out, "ORA-01122: database file '" + file +
                       "' failed verification check: database disk image is malformed\n");
  EXPECT_EQ(read(file), damaged);
}

}  // namespace
