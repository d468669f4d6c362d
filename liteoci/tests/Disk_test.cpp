// A disk that is full or fails: no change is reported as stored that was not, and every error
// names its cause and the file.
#include "OciTest.h"

#include <sqlite3.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <iterator>

using ocitest::Session;
using ocitest::TempDb;

namespace {

// Calls of one kind on the files whose path holds `part` fail while it lives.
struct FailingFiles {
  FailingFiles(const std::string& part, char call, int code, int sysErrno) {
    LiteOciFailFileCalls(part.c_str(), call, code, sysErrno);
  }
  ~FailingFiles() { LiteOciFailFileCalls("", 0, 0, 0); }
};

sword commit(Session& s) { return OCITransCommit(s.svc, s.err, OCI_DEFAULT); }

// A table T of SCOTT with one row (1, 'old').
void makeTable(const TempDb& db) {
  Session s;
  ASSERT_EQ(s.logon("scott", "tiger", db.dir), OCI_SUCCESS) << s.error();
  ASSERT_EQ(s.exec("create table T (ID number, NAME varchar2(100))"), OCI_SUCCESS) << s.error();
  ASSERT_EQ(s.exec("insert into T values (1, 'old')"), OCI_SUCCESS) << s.error();
  ASSERT_EQ(commit(s), OCI_SUCCESS) << s.error();
}

TEST(Disk, ACommitOnAFullDiskFailsKeepsTheOldRowAndSucceedsWithRoomAgain) {
  TempDb db;
  makeTable(db);
  Session s, other;
  ASSERT_EQ(s.logon("scott", "tiger", db.dir), OCI_SUCCESS) << s.error();
  ASSERT_EQ(other.logon("scott", "tiger", db.dir), OCI_SUCCESS) << other.error();
  {
    FailingFiles full("/SCOTT.db", 'w', SQLITE_FULL, ENOSPC);
    // As a dataset posts: the row locked, changed, committed.
    ASSERT_EQ(s.value("select NAME from T where ID = 1 for update nowait"), "old");
    ASSERT_EQ(s.exec("update T set NAME = 'new' where ID = 1"), OCI_SUCCESS) << s.error();
    EXPECT_EQ(commit(s), OCI_ERROR);
    int code = 0;
    EXPECT_EQ(s.error(&code), "ORA-01114: IO error writing block to file " + db.dir +
                                  "/SCOTT.db-wal: the disk is full\nORA-02091: transaction rolled back");
    EXPECT_EQ(code, 1114);
  }
  EXPECT_EQ(s.value("select NAME from T where ID = 1"), "old");
  EXPECT_EQ(other.value("select NAME from T where ID = 1"), "old");
  // Nothing of the lost transaction holds on: its row lock is gone, and nothing is left to commit.
  EXPECT_EQ(other.value("select NAME from T where ID = 1 for update nowait"), "old") << "row lock kept";
  EXPECT_EQ(commit(other), OCI_SUCCESS) << other.error();
  EXPECT_EQ(commit(s), OCI_SUCCESS) << s.error();
  EXPECT_EQ(s.value("select NAME from T where ID = 1"), "old");
  // With room again the same change is stored.
  ASSERT_EQ(s.value("select NAME from T where ID = 1 for update nowait"), "old");
  ASSERT_EQ(s.exec("update T set NAME = 'new' where ID = 1"), OCI_SUCCESS) << s.error();
  EXPECT_EQ(commit(s), OCI_SUCCESS) << s.error();
  EXPECT_EQ(other.value("select NAME from T where ID = 1"), "new");
}

// A statement that fails on the disk after others of its transaction has lost them too, and says so:
// the commit that follows stores none of them.
TEST(Disk, AStatementThatTookItsTransactionWithItSaysSo) {
  TempDb db;
  makeTable(db);
  Session s;
  ASSERT_EQ(s.logon("scott", "tiger", db.dir), OCI_SUCCESS) << s.error();
  ASSERT_EQ(s.exec("update T set NAME = 'first' where ID = 1"), OCI_SUCCESS) << s.error();
  {
    // Rows too many for SQLite's cache: the statement itself must write.
    FailingFiles full("/SCOTT.db", 'w', SQLITE_FULL, ENOSPC);
    EXPECT_EQ(s.exec("insert into T select level + 1, rpad('x', 100, 'x') from dual connect by level <= 40000"),
              OCI_ERROR);
    EXPECT_EQ(s.error(), "ORA-01114: IO error writing block to file " + db.dir +
                             "/SCOTT.db-wal: the disk is full\nORA-02091: transaction rolled back");
  }
  EXPECT_EQ(commit(s), OCI_SUCCESS) << s.error();
  Session other;
  ASSERT_EQ(other.logon("scott", "tiger", db.dir), OCI_SUCCESS) << other.error();
  EXPECT_EQ(other.value("select count(*) || ' ' || max(NAME) from T"), "1 old");
}

// Each answer of a failing disk becomes the server's error for it, with the cause and the file.
TEST(Disk, EachFailureOfTheDiskNamesItsCauseAndTheFile) {
  struct Case {
    const char* what;
    const char* file;  // of the database directory
    char call;
    int code;
    int sysErrno;
    const char* action;
    std::string expected;  // the directory's path stands for "@"
  } cases[] = {
      {"full disk", "/SCOTT.db", 'w', SQLITE_FULL, ENOSPC, "commit",
       "ORA-01114: IO error writing block to file @/SCOTT.db-wal: the disk is full\n"
       "ORA-02091: transaction rolled back"},
      {"write error", "/SCOTT.db", 'w', SQLITE_IOERR_WRITE, EIO, "commit",
       "ORA-01114: IO error writing block to file @/SCOTT.db-wal: the file cannot be written (Input/output error)\n"
       "ORA-02091: transaction rolled back"},
      {"read error", "/SCOTT.db", 'r', SQLITE_IOERR_READ, EIO, "query",
       "ORA-01115: IO error reading block from file @/SCOTT.db: the file cannot be read (Input/output error)"},
      {"file that cannot be opened", "/SCOTT.db", 'o', SQLITE_CANTOPEN, EACCES, "logon",
       "ORA-01157: cannot identify/lock data file @/SCOTT.db - the file cannot be opened (Permission denied)"},
      {"full disk at logon", "/catalog.db", 'w', SQLITE_FULL, ENOSPC, "logon",
       "ORA-01114: IO error writing block to file @/catalog.db-shm: the disk is full"},
      {"read-only file", "/HR.db", 'o', SQLITE_READONLY, EROFS, "insert into HR",
       "ORA-00372: file @/HR.db cannot be modified at this time: the file cannot be written (it is read-only)"},
      {"damaged page", "/HR.db", 'r', SQLITE_CORRUPT, 0, "query HR",
       "ORA-01122: database file '@/HR.db' failed verification check: database disk image is malformed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDb db;
    makeTable(db);
    {
      Session hr;
      ASSERT_EQ(hr.logon("hr", "hr", db.dir), OCI_SUCCESS) << hr.error();
      ASSERT_EQ(hr.exec("create table H (N number)"), OCI_SUCCESS) << hr.error();
    }
    std::string expected = c.expected;
    for (size_t at; (at = expected.find('@')) != std::string::npos;) expected.replace(at, 1, db.dir);
    std::string action = c.action;
    Session s;
    std::string got;
    if (action == "logon") {
      FailingFiles failing(c.file, c.call, c.code, c.sysErrno);
      EXPECT_EQ(s.logon("scott", "tiger", db.dir), OCI_ERROR);
      got = s.error();
    } else if (action == "commit") {
      ASSERT_EQ(s.logon("scott", "tiger", db.dir), OCI_SUCCESS) << s.error();
      ASSERT_EQ(s.exec("update T set NAME = 'new'"), OCI_SUCCESS) << s.error();
      FailingFiles failing(c.file, c.call, c.code, c.sysErrno);
      EXPECT_EQ(commit(s), OCI_ERROR);
      got = s.error();
    } else if (action == "insert into HR") {
      FailingFiles failing(c.file, c.call, c.code, c.sysErrno);
      ASSERT_EQ(s.logon("scott", "tiger", db.dir), OCI_SUCCESS) << s.error();
      EXPECT_EQ(s.exec("insert into HR.H values (1)"), OCI_ERROR);
      got = s.error();
    } else {
      ASSERT_EQ(s.logon("scott", "tiger", db.dir), OCI_SUCCESS) << s.error();
      FailingFiles failing(c.file, c.call, c.code, c.sysErrno);
      got = s.value(action == "query" ? "select count(*) from T" : "select count(*) from HR.H");
    }
    EXPECT_EQ(got, expected);
  }
}

// Damage inside a page of another schema's file names that file, not the session's own.
TEST(Disk, ADamagedPageOfAnotherSchemaNamesItsFile) {
  TempDb db;
  makeTable(db);
  {
    Session hr;
    ASSERT_EQ(hr.logon("hr", "hr", db.dir), OCI_SUCCESS) << hr.error();
    ASSERT_EQ(hr.exec("create table H (N number, TEXT varchar2(400))"), OCI_SUCCESS) << hr.error();
    ASSERT_EQ(hr.exec("insert into H select level, rpad('x', 300, 'y') from dual connect by level <= 512"),
              OCI_SUCCESS)
        << hr.error();
    ASSERT_EQ(commit(hr), OCI_SUCCESS) << hr.error();
  }
  std::string file = db.dir + "/HR.db";
  std::string whole;
  {
    std::ifstream in(file, std::ios::binary);
    whole.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(whole.size(), 20u * 4096);
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      << whole.substr(0, 8 * 4096) + std::string(4096, '\xff') + whole.substr(9 * 4096);
  Session s;
  ASSERT_EQ(s.logon("scott", "tiger", db.dir), OCI_SUCCESS) << s.error();
  EXPECT_EQ(s.value("select count(*) from T"), "1");
  EXPECT_EQ(s.value("select count(*) from HR.H"),
            "ORA-01122: database file '" + file + "' failed verification check: database disk image is malformed");
}

}  // namespace
