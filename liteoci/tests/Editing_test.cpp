// The statements a dataset generates to edit rows: ROWIDs, row locks, RETURNING, LOBs,
// and the dictionary it reads.
#include "OciTest.h"

#include <cstring>

using ocitest::Session;
using ocitest::TempDb;

namespace {

// OCI takes names and SQL text as unsigned characters, so this casts a literal without copying it.
// The binds below pass -1 as the name's length, which tells OCI to read up to the terminating
// zero.
const OraText* t(const char* s) { return reinterpret_cast<const OraText*>(s); }

// Two sessions of the same user on one database, so a test can hold a lock or an open transaction
// in one and look at it from the other. The table is created by a, and b sees it only through what
// a has committed.
class EditingTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A failed ASSERT here ends SetUp, and GoogleTest then skips the test body, so no test runs on
    // sessions that did not log on.
    ASSERT_EQ(a.logon("scott", "tiger", db.dir), OCI_SUCCESS) << a.error();
    ASSERT_EQ(b.logon("scott", "tiger", db.dir), OCI_SUCCESS) << b.error();
    ASSERT_EQ(a.exec("create table EMP (EMPNO number(4) primary key, ENAME varchar2(10), HIREDATE date, "
                     "PHOTO blob, NOTES clob)"),
              OCI_SUCCESS)
        << a.error();
    ASSERT_EQ(a.exec("insert into EMP (EMPNO, ENAME) values (7369, 'SMITH')"), OCI_SUCCESS);
    ASSERT_EQ(a.exec("insert into EMP (EMPNO, ENAME) values (7499, 'ALLEN')"), OCI_SUCCESS);
    // The commit shows the two rows to b and ends a's transaction. Tests that roll back rely on
    // it: they return to exactly SMITH and ALLEN.
    ASSERT_EQ(a.exec("commit"), OCI_SUCCESS);
  }
  // Runs sql with :ZOR__ROWID bound to rowid; returns the execute result.
  sword withRowid(Session& s, const std::string& sql, const std::string& rowid, ub4 iters = 1) {
    // For a query pass iters 0: the execute then fetches nothing, and the separate fetch below
    // makes the result tell whether a row was found. For INSERT, UPDATE and DELETE leave iters at
    // 1, so that the statement runs once.
    OCIStmt* st = s.prepare(sql);
    OCIBind* bd = nullptr;
    // A ROWID is 18 characters long. At most 18 are copied, so the last of the 19 zeroed bytes
    // remains as the terminator that SQLT_STR needs.
    char buf[19] = {0};
    std::strncpy(buf, rowid.c_str(), 18);
    OCIBindByName(st, &bd, s.err, t(":ZOR__ROWID"), -1, buf, 19, SQLT_STR, nullptr, nullptr, nullptr, 0, nullptr, 0);
    sword rc = OCIStmtExecute(s.svc, st, s.err, iters, 0, nullptr, nullptr, 0);
    // A query whose ROWID matches no row executes well and answers OCI_NO_DATA here, so a caller
    // expecting OCI_SUCCESS also checks that the row exists. A lock conflict reaches the caller
    // through rc from whichever of the two calls reports it.
    if (rc == OCI_SUCCESS && iters == 0) rc = OCIStmtFetch(st, s.err, 1, OCI_FETCH_NEXT, 0);
    // The statement goes before the caller looks at the error. That works because the error lies
    // in the session's handle s.err, not in the statement.
    OCIHandleFree(st, OCI_HTYPE_STMT);
    return rc;
  }
  // Members are destroyed in reverse order, so both sessions end before the database they use goes
  // away. Keep db declared first.
  TempDb db;
  Session a, b;
};

TEST_F(EditingTest, RowidsReadAsOracleTextAndFindTheirRows) {
  // The pseudo-column is asked for twice, bare and qualified by the table's alias, because
  // generated statements use both spellings. Both must give the same text.
  auto rows = a.query("select ROWID, e.rowid, ENAME from EMP e order by EMPNO");
  ASSERT_EQ(rows.size(), 2u);
  std::string smith = rows[0][0];
  EXPECT_EQ(smith.size(), 18u);
  EXPECT_EQ(rows[0][1], smith);
  EXPECT_NE(rows[1][0], smith);
  // These are the 64 digits of a ROWID's text: letters, numerals, plus and slash. The cast keeps
  // isalnum defined for characters whose value would be negative.
  for (char c : smith) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/') << smith;
  // The dataset's refresh and check statements find the row by it.
  OCIStmt* st = a.prepare("select * from EMP where rowid = :zor__rowid");
  char buf[19];
  std::strcpy(buf, smith.c_str());
  OCIBind* bd = nullptr;
  OCIBindByName(st, &bd, a.err, t(":zor__rowid"), -1, buf, 19, SQLT_STR, nullptr, nullptr, nullptr, 0, nullptr, 0);
  // With iters 0 the execute describes the result but fetches no row, so the column count can be
  // read and the output variable defined before the first fetch.
  ASSERT_EQ(OCIStmtExecute(a.svc, st, a.err, 0, 0, nullptr, nullptr, 0), OCI_SUCCESS) << a.error();
  ub4 n = 0;
  OCIAttrGet(st, OCI_HTYPE_STMT, &n, nullptr, OCI_ATTR_PARAM_COUNT, a.err);
  // The star stands for the table's five columns, EMPNO to NOTES. The ROWID is not among them,
  // although the condition uses it.
  EXPECT_EQ(n, 5u);
  char name[11];
  OCIDefine* d = nullptr;
  // Only position 2, ENAME, gets a variable; the other four columns are fetched without one. Its
  // 11 bytes hold the ten characters of varchar2(10) and the terminator.
  OCIDefineByPos(st, &d, a.err, 2, name, sizeof name, SQLT_STR, nullptr, nullptr, nullptr, 0);
  ASSERT_EQ(OCIStmtFetch(st, a.err, 1, OCI_FETCH_NEXT, 0), OCI_SUCCESS);
  EXPECT_STREQ(name, "SMITH");
  // The second fetch must find nothing, which proves that the ROWID picked a single row.
  EXPECT_EQ(OCIStmtFetch(st, a.err, 1, OCI_FETCH_NEXT, 0), OCI_NO_DATA);
  OCIHandleFree(st, OCI_HTYPE_STMT);
  // The ROWID column describes as a ROWID.
  st = a.prepare("select rowid from EMP");
  ASSERT_EQ(OCIStmtExecute(a.svc, st, a.err, 0, 0, nullptr, nullptr, 0), OCI_SUCCESS);
  OCIParam* p = nullptr;
  OCIParamGet(st, OCI_HTYPE_STMT, a.err, reinterpret_cast<dvoid**>(&p), 1);
  ub2 type = 0;
  OCIAttrGet(p, OCI_DTYPE_PARAM, &type, nullptr, OCI_ATTR_DATA_TYPE, a.err);
  EXPECT_EQ(type, SQLT_RID);
  OCIHandleFree(st, OCI_HTYPE_STMT);
  // "rowid <> :x" and a ROWID of another table find nothing wrong; a text that is no ROWID fails.
  EXPECT_EQ(a.value("select ENAME from EMP where rowid <> '" + smith + "'"), "ALLEN");
  // Eighteen times A is a well-formed ROWID, so it is compared and matches nothing, without an
  // error. The text in the next line does not have that form and fails; value() returns the
  // error's text, whose first nine characters are the code.
  EXPECT_EQ(a.query("select ENAME from EMP where rowid = 'AAAAAAAAAAAAAAAAAA'").size(), 0u);
  EXPECT_EQ(a.value("select ENAME from EMP where rowid = 'not a rowid'").substr(0, 9), "ORA-01410");
}

TEST_F(EditingTest, GeneratedInsertUpdateDeleteRunAsTheLayerSendsThem) {
  // Everything up to the ROLLBACK TO below happens after this savepoint: one insert, one row lock,
  // one update and one delete.
  ASSERT_EQ(a.exec("SAVEPOINT ZOR__LOCKPOINT"), OCI_SUCCESS);
  // INSERT ... RETURNING ROWID INTO :ZOR__ROWID
  OCIStmt* st = a.prepare("INSERT INTO EMP\n  (EMPNO, ENAME, HIREDATE)\nVALUES\n  (:EMPNO, :ENAME, :HIREDATE)\n"
                          "RETURNING ROWID INTO :ZOR__ROWID");
  // OCI binds addresses, not values. These variables are read when the statement executes, and
  // rowid, rind and rlen are written then, so all of them must still exist at that point.
  int empno = 7521;
  char ename[] = "WARD";
  char hired[] = "22-FEB-1981";
  char rowid[19] = {0};
  // The indicator starts as NULL and the length as 0, so the 0 and 18 checked later can only have
  // been written by the execute.
  sb2 rind = -1;
  ub2 rlen = 0;
  OCIBind* bd = nullptr;
  OCIBindByName(st, &bd, a.err, t(":EMPNO"), -1, &empno, 4, SQLT_INT, nullptr, nullptr, nullptr, 0, nullptr, 0);
  OCIBindByName(st, &bd, a.err, t(":ENAME"), -1, ename, sizeof ename, SQLT_STR, nullptr, nullptr, nullptr, 0, nullptr, 0);
  // The date goes in as text and is converted by the server's default format; the to_char below
  // shows that 22-FEB-1981 arrived as 1981-02-22.
  OCIBindByName(st, &bd, a.err, t(":HIREDATE"), -1, hired, sizeof hired, SQLT_STR, nullptr, nullptr, nullptr, 0,
                nullptr, 0);
  ASSERT_EQ(OCIBindByName(st, &bd, a.err, t(":ZOR__ROWID"), -1, rowid, sizeof rowid, SQLT_STR, &rind, &rlen, nullptr,
                          0, nullptr, 0),
            OCI_SUCCESS);
  ASSERT_EQ(OCIStmtExecute(a.svc, st, a.err, 1, 0, nullptr, nullptr, 0), OCI_SUCCESS) << a.error();
  ub4 count = 0;
  OCIAttrGet(st, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_ROW_COUNT, a.err);
  EXPECT_EQ(count, 1u);
  // The statement's own ROWID descriptor holds the same row.
  dvoid* desc = nullptr;
  // The descriptor is passed to OCIAttrGet itself, not its address, and is filled in place. It
  // must be read before the statement is freed, but it belongs to the environment and so can still
  // be examined afterwards.
  OCIDescriptorAlloc(a.env, &desc, OCI_DTYPE_ROWID, 0, nullptr);
  ASSERT_EQ(OCIAttrGet(st, OCI_HTYPE_STMT, desc, nullptr, OCI_ATTR_ROWID, a.err), OCI_SUCCESS) << a.error();
  OCIHandleFree(st, OCI_HTYPE_STMT);
  EXPECT_EQ(rind, 0);
  EXPECT_EQ(rlen, 18);
  std::string newRowid = rowid;
  ASSERT_EQ(newRowid.size(), 18u);
  EXPECT_EQ(a.value("select rowid from EMP where EMPNO = 7521"), newRowid);
  EXPECT_EQ(a.value("select to_char(HIREDATE, 'YYYY-MM-DD') from EMP where EMPNO = 7521"), "1981-02-22");
  // The descriptor's image: object, file, block and slot, rebuilt into the same text.
  auto* img = static_cast<const ub1*>(desc);
  // Reads n bytes of the image from offset at, the most significant first: the two bytes 1 and 2
  // give 1 * 256 + 2 = 258.
  auto be = [&](int at, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | img[at + i];
    return v;
  };
  const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Writes v as n digits of base 64, filling from the right, six bits at a time; places left over
  // stay A, the digit zero. With n = 3, 65 gives B for 65 & 63 = 1, then B for the remaining 1,
  // then A: "ABB".
  auto b64 = [&](uint64_t v, int n) {
    std::string s(static_cast<size_t>(n), 'A');
    for (int i = n - 1; i >= 0; --i, v >>= 6) s[static_cast<size_t>(i)] = digits[v & 63];
    return s;
  };
  // The four numbers take 6, 3, 6 and 3 digits, together the 18 characters of the text. Changing
  // the image's layout or the text's means changing both, or a client that builds the text from
  // the descriptor finds no row.
  EXPECT_EQ(b64(be(OCI_ROWID_IMAGE_OBJECT, 4), 6) + b64(be(OCI_ROWID_IMAGE_FILE, 2), 3) +
                b64(be(OCI_ROWID_IMAGE_BLOCK, 4), 6) + b64(be(OCI_ROWID_IMAGE_SLOT, 2), 3),
            newRowid);
  OCIDescriptorFree(desc, OCI_DTYPE_ROWID);

  // lock, UPDATE by ROWID, DELETE by ROWID
  EXPECT_EQ(withRowid(a, "select * from EMP where rowid = :zor__rowid\nfor update nowait", newRowid, 0), OCI_SUCCESS)
      << a.error();
  EXPECT_EQ(withRowid(a, "UPDATE EMP SET\n  ENAME = 'WARD2'\nWHERE ROWID = :ZOR__ROWID", newRowid), OCI_SUCCESS)
      << a.error();
  EXPECT_EQ(a.value("select ENAME from EMP where EMPNO = 7521"), "WARD2");
  // ALLEN's ROWID is read first because the delete names its row by ROWID alone. Two committed
  // rows, one inserted and one deleted leave the count at 2.
  std::string allen = a.value("select rowid from EMP where EMPNO = 7499");
  EXPECT_EQ(withRowid(a, "DELETE FROM EMP WHERE ROWID = :ZOR__ROWID", allen), OCI_SUCCESS) << a.error();
  EXPECT_EQ(a.value("select count(*) from EMP"), "2");
  // Undoes the insert, the update and the delete together, while the transaction itself stays
  // open.
  EXPECT_EQ(a.exec("ROLLBACK TO SAVEPOINT ZOR__LOCKPOINT"), OCI_SUCCESS) << a.error();
  EXPECT_EQ(a.value("select count(*) from EMP"), "2");  // the two committed rows
  // For a result of several rows value() returns their number in this form instead of a column's
  // value.
  EXPECT_EQ(a.value("select ENAME from EMP order by EMPNO"), "<2 rows>");
}

TEST_F(EditingTest, RowLocksAreSharedBySessionsAndEndWithTheTransaction) {
  // The same ROWID is used by both sessions, so a text read in one must name the same row in the
  // other.
  std::string smith = a.value("select rowid from EMP where EMPNO = 7369");
  const char* lock = "select * from EMP where rowid = :zor__rowid for update nowait";
  ASSERT_EQ(withRowid(a, lock, smith, 0), OCI_SUCCESS) << a.error();
  // NOWAIT makes b fail at once with ORA-00054 instead of waiting for a. The lock is on the row: b
  // can lock ALLEN directly afterwards while a still holds SMITH.
  EXPECT_EQ(withRowid(b, lock, smith, 0), OCI_ERROR);
  EXPECT_EQ(b.error(), "ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired");
  // Another row is free; the lock of the same session is no conflict.
  EXPECT_EQ(withRowid(b, "select * from EMP e where e.rowid = :zor__rowid for update of e.ENAME nowait",
                      b.value("select rowid from EMP where EMPNO = 7499"), 0),
            OCI_SUCCESS)
      << b.error();
  // Locking a row again that the session itself holds must succeed, since a dataset may lock a row
  // more than once before it posts.
  EXPECT_EQ(withRowid(a, lock, smith, 0), OCI_SUCCESS);
  // The commit ends a's lock, and b gets the row in the next line. The rollback after that frees
  // what b holds, so that a can lock SMITH again.
  ASSERT_EQ(a.exec("commit"), OCI_SUCCESS);
  EXPECT_EQ(withRowid(b, lock, smith, 0), OCI_SUCCESS) << b.error();
  ASSERT_EQ(b.exec("rollback"), OCI_SUCCESS);
  // Without NOWAIT the wait ends after the busy timeout, never hangs.
  ASSERT_EQ(withRowid(a, lock, smith, 0), OCI_SUCCESS);
  // Here a holds SMITH again and b asks without NOWAIT. The wait runs out and gives the same code,
  // 54, as the immediate refusal.
  EXPECT_EQ(withRowid(b, "select ENAME from EMP where rowid = :zor__rowid for update", smith, 0), OCI_ERROR);
  EXPECT_EQ(b.code(), 54);
  // A session's end releases its locks.
  {
    Session c;
    ASSERT_EQ(c.logon("scott", "tiger", db.dir), OCI_SUCCESS);
    ASSERT_EQ(c.exec("rollback"), OCI_SUCCESS);
  }
  // A rollback frees a's lock just as the commit did earlier, which the last lock by b proves.
  ASSERT_EQ(a.exec("rollback"), OCI_SUCCESS);
  EXPECT_EQ(withRowid(b, lock, smith, 0), OCI_SUCCESS);
}

// A row locked by SELECT FOR UPDATE must also stop plain changes by another session, whether they
// find the row by its key or by its ROWID. Otherwise a dataset's lock would not protect the row it
// is editing.
TEST_F(EditingTest, UpdatesAndDeletesRespectOtherSessionsRowLocks) {
  std::string smith = a.value("select rowid from EMP where EMPNO = 7369");
  ASSERT_EQ(withRowid(a, "select * from EMP where rowid = :zor__rowid for update nowait", smith, 0), OCI_SUCCESS);
  EXPECT_EQ(b.exec("update EMP set ENAME = 'X' where EMPNO = 7369"), OCI_ERROR);
  EXPECT_EQ(b.code(), 54);
  EXPECT_EQ(withRowid(b, "DELETE FROM EMP WHERE ROWID = :ZOR__ROWID", smith), OCI_ERROR);
  EXPECT_EQ(b.code(), 54);
  // The check goes by row, not by table: b can change ALLEN and commit while a keeps its lock on
  // SMITH.
  EXPECT_EQ(b.exec("update EMP set ENAME = 'Y' where EMPNO = 7499"), OCI_SUCCESS) << b.error();  // not locked
  ASSERT_EQ(b.exec("commit"), OCI_SUCCESS);
  EXPECT_EQ(a.exec("update EMP set ENAME = 'OWN' where EMPNO = 7369"), OCI_SUCCESS) << a.error();  // its own lock
  ASSERT_EQ(a.exec("commit"), OCI_SUCCESS);
  // The commit of a has ended the lock, so the very update that was refused above now works. It
  // runs after OWN was stored and replaces it, hence the final X.
  EXPECT_EQ(b.exec("update EMP set ENAME = 'X' where EMPNO = 7369"), OCI_SUCCESS) << b.error();
  ASSERT_EQ(b.exec("commit"), OCI_SUCCESS);
  EXPECT_EQ(a.value("select ENAME from EMP where EMPNO = 7369"), "X");
}

// MERGE counts the rows it updates and inserts, binds by name in each of its statements,
// converts dates as INSERT and UPDATE do, and waits for rows another session holds.
TEST_F(EditingTest, MergeCountsItsRowsTakesBindsAndRespectsRowLocks) {
  // HIRED is text, not a date, so the MERGE itself has to convert it when it fills HIREDATE. The
  // source has one row that matches an employee, 7369, and one that does not, 7900, so both
  // branches run.
  ASSERT_EQ(a.exec("create table NEWEMP (EMPNO number(4), ENAME varchar2(10), HIRED varchar2(9))"), OCI_SUCCESS);
  ASSERT_EQ(a.exec("insert into NEWEMP values (7369, 'SMYTHE', '01-JAN-24')"), OCI_SUCCESS);
  ASSERT_EQ(a.exec("insert into NEWEMP values (7900, 'JAMES', '03-DEC-81')"), OCI_SUCCESS);
  ASSERT_EQ(a.exec("commit"), OCI_SUCCESS);
  // Returns 0 or the error's number and stores the row count through the pointer in either case.
  auto merge = [&](ub4* count) {
    OCIStmt* st = a.prepare(
        "merge into EMP E using NEWEMP N on (E.EMPNO = N.EMPNO) "
        "when matched then update set ENAME = N.ENAME || :suffix, HIREDATE = N.HIRED "
        "when not matched then insert (EMPNO, ENAME, HIREDATE) values (N.EMPNO, N.ENAME || :suffix, N.HIRED)");
    OCIBind* bd = nullptr;
    char suffix[] = "!";
    // One bind by name serves both places where :suffix stands, one in the update branch and one
    // in the insert branch. The size 2 is the exclamation mark and its terminator.
    OCIBindByName(st, &bd, a.err, t(":suffix"), -1, suffix, 2, SQLT_STR, nullptr, nullptr, nullptr, 0, nullptr, 0);
    sword rc = OCIStmtExecute(a.svc, st, a.err, 1, 0, nullptr, nullptr, 0);
    // The code is taken before OCIAttrGet, because that call gets the same error handle and could
    // replace the error.
    int code = rc == OCI_SUCCESS ? 0 : a.code();
    OCIAttrGet(st, OCI_HTYPE_STMT, count, nullptr, OCI_ATTR_ROW_COUNT, a.err);
    OCIHandleFree(st, OCI_HTYPE_STMT);
    return code;
  };
  std::string smith = b.value("select rowid from EMP where EMPNO = 7369");
  // b locks the one row that the MERGE would update. The row to be inserted is free, so the test
  // can see whether a refused MERGE leaves half its work behind.
  ASSERT_EQ(withRowid(b, "select * from EMP where rowid = :zor__rowid for update nowait", smith, 0), OCI_SUCCESS);
  ub4 count = 99;
  EXPECT_EQ(merge(&count), 54);
  EXPECT_EQ(a.value("select count(*) from EMP"), "2");  // nothing inserted either
  ASSERT_EQ(b.exec("commit"), OCI_SUCCESS);
  ASSERT_EQ(merge(&count), 0) << a.error();
  // One row updated and one inserted count as 2.
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(a.value("select ENAME || ' ' || to_char(HIREDATE, 'YYYY-MM-DD') from EMP where EMPNO = 7369"),
            "SMYTHE! 2024-01-01");
  // Two-digit years fall into different centuries: 24 was read as 2024 above, and 81 becomes 1981
  // here.
  EXPECT_EQ(a.value("select ENAME || ' ' || to_char(HIREDATE, 'YYYY-MM-DD') from EMP where EMPNO = 7900"),
            "JAMES! 1981-12-03");
  ASSERT_EQ(a.exec("rollback"), OCI_SUCCESS);
  EXPECT_EQ(a.value("select count(*) from EMP"), "2");
}

// An UPDATE or DELETE inside an anonymous block must obey row locks as the same statement does on
// its own, and the error of the inner statement must come out of the block with its code.
TEST_F(EditingTest, BlocksRespectOtherSessionsRowLocksToo) {
  std::string smith = a.value("select rowid from EMP where EMPNO = 7369");
  ASSERT_EQ(withRowid(a, "select * from EMP where rowid = :zor__rowid for update nowait", smith, 0), OCI_SUCCESS);
  EXPECT_EQ(b.exec("begin update EMP set ENAME = 'X' where EMPNO = 7369; end;"), OCI_ERROR);
  EXPECT_EQ(b.code(), 54) << b.error();
  EXPECT_EQ(b.exec("begin update EMP set ENAME = 'Y' where EMPNO = 7499; end;"), OCI_SUCCESS) << b.error();
  ASSERT_EQ(a.exec("commit"), OCI_SUCCESS);
  EXPECT_EQ(b.exec("begin delete from EMP where EMPNO = 7369; end;"), OCI_SUCCESS) << b.error();
  // The successful update of ALLEN was not committed, so this undoes it together with the delete
  // of SMITH.
  ASSERT_EQ(b.exec("rollback"), OCI_SUCCESS);
}

TEST_F(EditingTest, LobsAreWrittenThroughReturnedLocatorsAndReadBack) {
  OCILobLocator* photo = nullptr;
  OCILobLocator* notes = nullptr;
  OCIDescriptorAlloc(a.env, reinterpret_cast<dvoid**>(&photo), OCI_DTYPE_LOB, 0, nullptr);
  OCIDescriptorAlloc(a.env, reinterpret_cast<dvoid**>(&notes), OCI_DTYPE_LOB, 0, nullptr);
  // EMPTY_BLOB() and EMPTY_CLOB() store LOBs of length 0, not NULL. That gives the returned
  // locators something to point at, so the content can be written after the insert.
  OCIStmt* st = a.prepare("INSERT INTO EMP (EMPNO, PHOTO, NOTES) VALUES (1, EMPTY_BLOB(), EMPTY_CLOB())\n"
                          "RETURNING ROWID, PHOTO, NOTES INTO :ZOR__ROWID, :PHOTO, :NOTES");
  char rowid[19];
  OCIBind* bd = nullptr;
  OCIBindByName(st, &bd, a.err, t(":ZOR__ROWID"), -1, rowid, 19, SQLT_STR, nullptr, nullptr, nullptr, 0, nullptr, 0);
  // For a LOB the bound variable is the locator pointer itself, so its address and the size of a
  // pointer are passed, not the size of any data.
  OCIBindByName(st, &bd, a.err, t(":PHOTO"), -1, &photo, sizeof photo, SQLT_BLOB, nullptr, nullptr, nullptr, 0,
                nullptr, 0);
  OCIBindByName(st, &bd, a.err, t(":NOTES"), -1, &notes, sizeof notes, SQLT_CLOB, nullptr, nullptr, nullptr, 0,
                nullptr, 0);
  ASSERT_EQ(OCIStmtExecute(a.svc, st, a.err, 1, 0, nullptr, nullptr, 0), OCI_SUCCESS) << a.error();
  OCIHandleFree(st, OCI_HTYPE_STMT);
  OCIBoolean init = 0;
  ASSERT_EQ(OCILobLocatorIsInit(a.env, a.err, photo, &init), OCI_SUCCESS);
  EXPECT_TRUE(init);
  ub4 len = 99;
  OCILobGetLength(a.svc, a.err, photo, &len);
  EXPECT_EQ(len, 0u);
  // The zeros and the 255 show that a BLOB is handled by its length, not as text that ends at a
  // zero.
  unsigned char bytes[] = {0, 1, 2, 255, 0, 7};
  ub4 amt = sizeof bytes;
  ASSERT_EQ(OCILobWrite(a.svc, a.err, photo, &amt, 1, bytes, sizeof bytes, OCI_ONE_PIECE, nullptr, nullptr, 0, 1),
            OCI_SUCCESS)
      << a.error();
  std::string text = "first line\nsecond line";
  amt = static_cast<ub4>(text.size());
  ASSERT_EQ(OCILobWrite(a.svc, a.err, notes, &amt, 1, text.data(), amt, OCI_ONE_PIECE, nullptr, nullptr, 0, 1),
            OCI_SUCCESS);
  // The amount is reset before each write because OCI both reads and writes it. Offsets count from
  // 1: the text has 22 characters, so "end" at 30 leaves positions 23 to 29 to be filled and ends
  // at 32.
  amt = 3;
  ASSERT_EQ(OCILobWrite(a.svc, a.err, notes, &amt, 30, const_cast<char*>("end"), 3, OCI_ONE_PIECE, nullptr, nullptr,
                        0, 1),
            OCI_SUCCESS);
  // Cuts the six bytes to the first four: 0, 1, 2, 255. The other session must read exactly these.
  ASSERT_EQ(OCILobTrim(a.svc, a.err, photo, 4), OCI_SUCCESS);
  ASSERT_EQ(OCILobFlushBuffer(a.svc, a.err, photo, 0), OCI_SUCCESS);
  // b can read the new row only after this commit; the inserts and the LOB writes belong to one
  // transaction.
  ASSERT_EQ(a.exec("commit"), OCI_SUCCESS);

  // Another session reads them through defined locators.
  OCILobLocator* locs[2] = {};
  OCIDescriptorAlloc(b.env, reinterpret_cast<dvoid**>(&locs[0]), OCI_DTYPE_LOB, 0, nullptr);
  OCIDescriptorAlloc(b.env, reinterpret_cast<dvoid**>(&locs[1]), OCI_DTYPE_LOB, 0, nullptr);
  st = b.prepare("select PHOTO, NOTES from EMP where EMPNO = 1");
  ASSERT_EQ(OCIStmtExecute(b.svc, st, b.err, 0, 0, nullptr, nullptr, 0), OCI_SUCCESS);
  OCIParam* p = nullptr;
  ub2 type = 0;
  OCIParamGet(st, OCI_HTYPE_STMT, b.err, reinterpret_cast<dvoid**>(&p), 2);
  OCIAttrGet(p, OCI_DTYPE_PARAM, &type, nullptr, OCI_ATTR_DATA_TYPE, b.err);
  EXPECT_EQ(type, SQLT_CLOB);
  OCIDefine* d = nullptr;
  sb2 ind[2] = {};
  OCIDefineByPos(st, &d, b.err, 1, &locs[0], sizeof(OCILobLocator*), SQLT_BLOB, &ind[0], nullptr, nullptr, 0);
  OCIDefineByPos(st, &d, b.err, 2, &locs[1], sizeof(OCILobLocator*), SQLT_CLOB, &ind[1], nullptr, nullptr, 0);
  ASSERT_EQ(OCIStmtFetch(st, b.err, 1, OCI_FETCH_NEXT, 0), OCI_SUCCESS) << b.error();
  OCIHandleFree(st, OCI_HTYPE_STMT);
  unsigned char got[16] = {};
  // The amount goes in as the most that may be read, 16, and comes back as what was there, 4.
  amt = sizeof got;
  ASSERT_EQ(OCILobRead(b.svc, b.err, locs[0], &amt, 1, got, sizeof got, nullptr, nullptr, 0, 1), OCI_SUCCESS);
  EXPECT_EQ(amt, 4u);
  EXPECT_EQ(0, std::memcmp(got, bytes, 4));
  char buf[64] = {};
  // Reads six characters from the seventh: "first " takes positions 1 to 6, so the result is
  // "line", the line break and "s". The buffer gets no terminator from the call, so the string is
  // built with amt.
  amt = 6;
  ASSERT_EQ(OCILobRead(b.svc, b.err, locs[1], &amt, 7, buf, sizeof buf, nullptr, nullptr, 0, 1), OCI_SUCCESS);
  EXPECT_EQ(std::string(buf, amt), "line\ns");
  OCILobGetLength(b.svc, b.err, locs[1], &len);
  EXPECT_EQ(len, 32u);  // padded with blanks up to the write at 30
  // A NULL LOB reads as not initialised; a file locator is refused.
  EXPECT_EQ(a.exec("update EMP set NOTES = null where EMPNO = 1"), OCI_SUCCESS);
  OCILobLocator* file = nullptr;
  OCIDescriptorAlloc(a.env, reinterpret_cast<dvoid**>(&file), OCI_DTYPE_FILE, 0, nullptr);
  EXPECT_EQ(OCILobFileOpen(a.svc, a.err, file, OCI_FILE_READONLY), OCI_ERROR);
  EXPECT_NE(a.error().find("BFILE"), std::string::npos);
  // A descriptor must be freed with the type it was allocated with, so the file locator is told
  // apart from the four LOB locators.
  for (OCILobLocator* l : {photo, notes, locs[0], locs[1], file}) OCIDescriptorFree(l, l == file ? OCI_DTYPE_FILE : OCI_DTYPE_LOB);
}

TEST_F(EditingTest, UpdatesWriteLobsThroughReturnedLocatorsAndNullLobsAreNotInitialised) {
  std::string smith = a.value("select rowid from EMP where EMPNO = 7369");
  OCILobLocator* notes = nullptr;
  OCIDescriptorAlloc(a.env, reinterpret_cast<dvoid**>(&notes), OCI_DTYPE_LOB, 0, nullptr);
  // The usual two steps of posting a changed LOB: the UPDATE empties the column and returns its
  // locator, then the text is written through it. One statement here has an input bind, the ROWID,
  // and an output bind, the locator.
  OCIStmt* st = a.prepare("UPDATE EMP SET\n  NOTES = EMPTY_CLOB()\nWHERE ROWID = :ZOR__ROWID\nRETURNING NOTES INTO :NOTES");
  char rowid[19];
  std::strcpy(rowid, smith.c_str());
  OCIBind* bd = nullptr;
  OCIBindByName(st, &bd, a.err, t(":ZOR__ROWID"), -1, rowid, 19, SQLT_STR, nullptr, nullptr, nullptr, 0, nullptr, 0);
  OCIBindByName(st, &bd, a.err, t(":NOTES"), -1, &notes, sizeof notes, SQLT_CLOB, nullptr, nullptr, nullptr, 0,
                nullptr, 0);
  ASSERT_EQ(OCIStmtExecute(a.svc, st, a.err, 1, 0, nullptr, nullptr, 0), OCI_SUCCESS) << a.error();
  OCIHandleFree(st, OCI_HTYPE_STMT);
  std::string text = "updated text";
  ub4 amt = static_cast<ub4>(text.size());
  ASSERT_EQ(OCILobWrite(a.svc, a.err, notes, &amt, 1, text.data(), amt, OCI_ONE_PIECE, nullptr, nullptr, 0, 1),
            OCI_SUCCESS)
      << a.error();
  ASSERT_EQ(a.exec("commit"), OCI_SUCCESS);
  // The text is read by the other session, so it was stored in the row by the commit and does not
  // merely live in a's locator.
  EXPECT_EQ(b.value("select NOTES from EMP where EMPNO = 7369"), text);

  // A NULL LOB column: indicator -1, and its locator reads as not initialised.
  ASSERT_EQ(a.exec("update EMP set NOTES = null where EMPNO = 7369"), OCI_SUCCESS);
  st = a.prepare("select NOTES from EMP where EMPNO = 7369");
  ASSERT_EQ(OCIStmtExecute(a.svc, st, a.err, 0, 0, nullptr, nullptr, 0), OCI_SUCCESS);
  OCIDefine* d = nullptr;
  // The indicator starts as not NULL, and init below as true, so both expected values must come
  // from the calls. The locator is the one written through above; fetching a NULL into it has to
  // clear its old target.
  sb2 ind = 0;
  OCIDefineByPos(st, &d, a.err, 1, &notes, sizeof notes, SQLT_CLOB, &ind, nullptr, nullptr, 0);
  ASSERT_EQ(OCIStmtFetch(st, a.err, 1, OCI_FETCH_NEXT, 0), OCI_SUCCESS) << a.error();
  OCIHandleFree(st, OCI_HTYPE_STMT);
  EXPECT_EQ(ind, -1);
  OCIBoolean init = 1;
  ASSERT_EQ(OCILobLocatorIsInit(a.env, a.err, notes, &init), OCI_SUCCESS);
  EXPECT_FALSE(init);
  ASSERT_EQ(a.exec("rollback"), OCI_SUCCESS);
  OCIDescriptorFree(notes, OCI_DTYPE_LOB);
}

// Locators fetched by SELECT ... FOR UPDATE point at their locked rows and take writes
// (gaps filled as the server fills them); a plain select's locators do not.
TEST_F(EditingTest, LocatorsSelectedForUpdateAreWritable) {
  ASSERT_EQ(a.exec("update EMP set NOTES = 'abc', PHOTO = hextoraw('01') where EMPNO = 7369"), OCI_SUCCESS) << a.error();
  ASSERT_EQ(a.exec("commit"), OCI_SUCCESS);
  OCILobLocator* locs[2] = {};
  // The loop variable is a reference to the pointer, so the allocation fills the array and not a
  // copy.
  for (auto*& l : locs) OCIDescriptorAlloc(a.env, reinterpret_cast<dvoid**>(&l), OCI_DTYPE_LOB, 0, nullptr);
  // Unlike the fetches above, this defines the variables first and executes with iters 1, so the
  // execute itself brings the first row. The statement is freed at once; the locators must stay
  // usable without it.
  auto fetch = [&](const std::string& sql) {
    OCIStmt* st = a.prepare(sql);
    OCIDefine* d = nullptr;
    sb2 ind[2] = {};
    OCIDefineByPos(st, &d, a.err, 1, &locs[0], sizeof(OCILobLocator*), SQLT_CLOB, &ind[0], nullptr, nullptr, 0);
    OCIDefineByPos(st, &d, a.err, 2, &locs[1], sizeof(OCILobLocator*), SQLT_BLOB, &ind[1], nullptr, nullptr, 0);
    sword rc = OCIStmtExecute(a.svc, st, a.err, 1, 0, nullptr, nullptr, 0);
    OCIHandleFree(st, OCI_HTYPE_STMT);
    return rc;
  };
  ub4 amt = 3;
  ASSERT_EQ(fetch("select NOTES, PHOTO from EMP where EMPNO = 7369"), OCI_SUCCESS) << a.error();
  EXPECT_EQ(OCILobWrite(a.svc, a.err, locs[0], &amt, 1, const_cast<char*>("xyz"), 3, OCI_ONE_PIECE, nullptr, nullptr,
                        0, 1),
            OCI_ERROR);

  ASSERT_EQ(fetch("select e.NOTES, e.PHOTO from EMP e where EMPNO = 7369 for update"), OCI_SUCCESS) << a.error();
  // Set again because the refused write was given the same variable and may have changed it.
  amt = 3;
  // The CLOB holds "abc", so writing at position 6 leaves positions 4 and 5 to be filled with
  // blanks: "abc  xyz".
  ASSERT_EQ(OCILobWrite(a.svc, a.err, locs[0], &amt, 6, const_cast<char*>("xyz"), 3, OCI_ONE_PIECE, nullptr, nullptr,
                        0, 1),
            OCI_SUCCESS)
      << a.error();
  amt = 1;
  // The BLOB holds one byte, so writing at position 3 leaves position 2 to be filled. Binary data
  // gets a zero there, not a blank: 01 00 07.
  ASSERT_EQ(OCILobWrite(a.svc, a.err, locs[1], &amt, 3, const_cast<char*>("\x07"), 1, OCI_ONE_PIECE, nullptr,
                        nullptr, 0, 1),
            OCI_SUCCESS)
      << a.error();
  // Another session waits for the lock; after the commit it sees the writes.
  EXPECT_NE(b.exec("update EMP set ENAME = 'X' where EMPNO = 7369"), OCI_SUCCESS);
  ASSERT_EQ(a.exec("commit"), OCI_SUCCESS);
  EXPECT_EQ(b.value("select NOTES from EMP where EMPNO = 7369"), "abc  xyz");
  EXPECT_EQ(b.value("select rawtohex(PHOTO) from EMP where EMPNO = 7369"), "010007");
  // At and past the end a read answers no data.
  char buf[4];
  amt = 4;
  // The CLOB now has 8 characters, so position 9 is the first one past its end.
  EXPECT_EQ(OCILobRead(a.svc, a.err, locs[0], &amt, 9, buf, 4, nullptr, nullptr, 0, 1), OCI_NO_DATA);
  EXPECT_EQ(amt, 0u);
  for (OCILobLocator* l : locs) OCIDescriptorFree(l, OCI_DTYPE_LOB);
}

// Synonyms: private ones for their owner, public ones for everyone, listed in the
// dictionary and usable as table names (also to qualify columns).
TEST_F(EditingTest, SynonymsNameTablesForQueriesAndAreListed) {
  using Rows = std::vector<std::vector<std::string>>;
  ASSERT_EQ(a.exec("create synonym STAFF for scott.emp"), OCI_SUCCESS) << a.error();
  // The second user is needed to tell the two kinds apart: HR creates the public synonym, which
  // SCOTT then uses, while SCOTT's private one must stay unknown to HR.
  Session hr;
  ASSERT_EQ(hr.logon("hr", "hr", db.dir), OCI_SUCCESS) << hr.error();
  ASSERT_EQ(hr.exec("create public synonym PSTAFF for SCOTT.EMP"), OCI_SUCCESS) << hr.error();
  EXPECT_EQ(a.query("select staff.ENAME from STAFF where EMPNO = 7369"), (Rows{{"SMITH"}}));
  // Both synonyms lead to EMP, so this joins the table to itself through two names; the key 7499
  // matches one row on each side.
  EXPECT_EQ(a.query("select s.ENAME from STAFF s, PSTAFF p where s.EMPNO = p.EMPNO and p.EMPNO = 7499"),
            (Rows{{"ALLEN"}}));
  EXPECT_EQ(hr.query("select count(*) from PSTAFF"), (Rows{{"2"}}));
  // A private synonym is its owner's alone.
  EXPECT_NE(hr.query("select count(*) from STAFF")[0][0].find("ORA-00942"), std::string::npos);
  // The synonym was created with a lower-case target, scott.emp, and the dictionary lists owner
  // and table in upper case.
  EXPECT_EQ(a.query("select synonym_name, table_owner, table_name from USER_SYNONYMS"),
            (Rows{{"STAFF", "SCOTT", "EMP"}}));
  EXPECT_EQ(a.query("select owner, synonym_name from ALL_SYNONYMS order by owner"),
            (Rows{{"PUBLIC", "PSTAFF"}, {"SCOTT", "STAFF"}}));
  // A name already taken is refused with ORA-00955 unless OR REPLACE is given, as two lines
  // further on.
  EXPECT_EQ(a.exec("create synonym STAFF for scott.emp"), OCI_ERROR);
  EXPECT_EQ(a.code(), 955);
  EXPECT_EQ(a.exec("create or replace synonym STAFF for scott.emp"), OCI_SUCCESS) << a.error();
  ASSERT_EQ(hr.exec("drop public synonym PSTAFF"), OCI_SUCCESS) << hr.error();
  // The second drop finds no public synonym any more and must say so with ORA-01432, not succeed
  // silently.
  EXPECT_EQ(hr.exec("drop public synonym PSTAFF"), OCI_ERROR);
  EXPECT_EQ(hr.code(), 1432);
  EXPECT_EQ(a.query("select owner from ALL_SYNONYMS"), (Rows{{"SCOTT"}}));
}

// With one schema the view of index columns is a single query that SQLite may merge into the statement;
// joined to itself and grouped or made distinct, it still finds every column.
TEST(DictionaryTest, IndexColumnsJoinedToThemselvesWithinOneSchema) {
  TempDb tmp;
  const std::string dir = tmp.root + "/one";
  char err[256];
  // This directory gets SCOTT as its one user, whereas the fixture's database also has HR. With a
  // single schema the view takes the form this test is about.
  ASSERT_EQ(LiteOciCreateUser(dir.c_str(), "SCOTT", "TIGER", err, sizeof err), 0) << err;
  Session s;
  ASSERT_EQ(s.logon("scott", "tiger", dir), OCI_SUCCESS) << s.error();
  for (const char* ddl : {"create table EMP (EMPNO number(4) constraint PK_EMP primary key, ENAME varchar2(10), "
                          "DEPTNO number(2), JOB varchar2(9))",
                          "create index EMP_NAME on EMP (ENAME, JOB)", "create index EMP_DEPT on EMP (DEPTNO)"})
    ASSERT_EQ(s.exec(ddl), OCI_SUCCESS) << s.error();
  using Rows = std::vector<std::vector<std::string>>;
  // Joined to itself by index name, an index of n columns gives n * n rows: 2 * 2 = 4 for EMP_NAME
  // and 1 for each of the others. A lost column would lower the number.
  EXPECT_EQ(s.query("select a.INDEX_NAME, count(*) from ALL_IND_COLUMNS a, ALL_IND_COLUMNS b where a.INDEX_NAME = "
                    "b.INDEX_NAME group by a.INDEX_NAME order by 1"),
            (Rows{{"EMP_DEPT", "1"}, {"EMP_NAME", "4"}, {"PK_EMP", "1"}}));
  // An index appears only if one of its columns comes before another. EMP_NAME has the pair of
  // positions 1 and 2, and DISTINCT keeps its name once; indexes of one column have no such pair.
  EXPECT_EQ(s.query("select distinct a.INDEX_NAME from USER_IND_COLUMNS a join USER_IND_COLUMNS b on a.INDEX_NAME = "
                    "b.INDEX_NAME and a.COLUMN_POSITION < b.COLUMN_POSITION"),
            (Rows{{"EMP_NAME"}}));
}

TEST_F(EditingTest, DictionaryViewsListEveryAttachedSchema) {
  // The table carries one constraint of each kind checked below, and a column with a precision, a
  // NOT NULL and a default, so that the views have something to show in these places.
  ASSERT_EQ(a.exec("create table DEPT (DEPTNO number(2) constraint PK_DEPT primary key, DNAME varchar2(14) "
                   "not null, LOC varchar2(13) default 'HERE', constraint UQ_DNAME unique (DNAME), "
                   "constraint CK_LOC check (LOC <> 'X'))"),
            OCI_SUCCESS)
      << a.error();
  ASSERT_EQ(a.exec("create index EMP_NAME on EMP (ENAME, HIREDATE)"), OCI_SUCCESS) << a.error();
  ASSERT_EQ(a.exec("create view EMP_V as select EMPNO, ENAME from EMP"), OCI_SUCCESS);
  Session hr;
  ASSERT_EQ(hr.logon("hr", "hr", db.dir), OCI_SUCCESS);
  // This table must show up in the ALL_ views that SCOTT reads, but not in SCOTT's own USER_
  // views.
  ASSERT_EQ(hr.exec("create table JOBS (JOB_ID varchar2(10))"), OCI_SUCCESS);

  OCIStmt* st = a.prepare("select OWNER, OBJECT_NAME, OBJECT_TYPE from SYS.ALL_OBJECTS where OWNER = :O and "
                          "OBJECT_TYPE in ('TABLE','VIEW') order by OBJECT_NAME");
  char owner[] = "SCOTT";
  OCIBind* bd = nullptr;
  OCIBindByName(st, &bd, a.err, t(":O"), -1, owner, sizeof owner, SQLT_STR, nullptr, nullptr, nullptr, 0, nullptr, 0);
  ASSERT_EQ(OCIStmtExecute(a.svc, st, a.err, 0, 0, nullptr, nullptr, 0), OCI_SUCCESS) << a.error();
  // Room for names of 30 characters and the terminator. Each fetch overwrites the same three
  // buffers, so the loop copies them into a string before the next one.
  char cols[3][31];
  OCIDefine* d = nullptr;
  for (ub4 i = 0; i < 3; ++i) OCIDefineByPos(st, &d, a.err, i + 1, cols[i], 31, SQLT_STR, nullptr, nullptr, nullptr, 0);
  std::vector<std::string> got;
  while (OCIStmtFetch(st, a.err, 1, OCI_FETCH_NEXT, 0) == OCI_SUCCESS)
    got.push_back(std::string(cols[0]) + "." + cols[1] + ":" + cols[2]);
  OCIHandleFree(st, OCI_HTYPE_STMT);
  EXPECT_EQ(got, (std::vector<std::string>{"SCOTT.DEPT:TABLE", "SCOTT.EMP:TABLE", "SCOTT.EMP_V:VIEW"}));

  EXPECT_EQ(a.value("select count(*) from ALL_TABLES where OWNER = 'HR' and TABLE_NAME = 'JOBS'"), "1");
  // EMP and DEPT. The view EMP_V and HR's table JOBS must not be counted.
  EXPECT_EQ(a.value("select count(*) from USER_TABLES"), "2");
  EXPECT_EQ(a.value("select count(*) from all_users"), "2");
  auto ind = a.query("select INDEX_NAME, COLUMN_NAME, COLUMN_POSITION from ALL_IND_COLUMNS where TABLE_OWNER = 'SCOTT' "
                     "and TABLE_NAME = 'EMP' order by INDEX_NAME, COLUMN_POSITION");
  ASSERT_EQ(ind.size(), 3u);
  EXPECT_EQ(ind[0], (std::vector<std::string>{"EMP_NAME", "ENAME", "1"}));
  EXPECT_EQ(ind[1], (std::vector<std::string>{"EMP_NAME", "HIREDATE", "2"}));
  // The primary key of EMP was declared without a name, so the test checks the column of its index
  // but not the index's name.
  EXPECT_EQ(ind[2][1], "EMPNO");
  EXPECT_EQ(a.value("select COLUMN_LENGTH from ALL_IND_COLUMNS where INDEX_NAME = 'EMP_NAME' and "
                    "COLUMN_NAME = 'ENAME'"),
            "10");
  auto cons = a.query("select CONSTRAINT_NAME, CONSTRAINT_TYPE, SEARCH_CONDITION from sys.all_constraints where "
                      "owner = 'SCOTT' and table_name = 'DEPT' order by constraint_name");
  // The check, the primary key and the unique key, in the order of their names. The NOT NULL of
  // DNAME is not listed as a constraint; it shows as N in NULLABLE below.
  ASSERT_EQ(cons.size(), 3u);
  EXPECT_EQ(cons[0][0], "CK_LOC");
  EXPECT_EQ(cons[0][1], "C");
  EXPECT_NE(cons[0][2].find("'X'"), std::string::npos);
  EXPECT_EQ(cons[1], (std::vector<std::string>{"PK_DEPT", "P", "<null>"}));
  EXPECT_EQ(cons[2][0], "UQ_DNAME");
  EXPECT_EQ(a.value("select column_name from sys.all_cons_columns where owner = 'SCOTT' and constraint_name = "
                    "'UQ_DNAME'"),
            "DNAME");
  auto tc = a.query("select COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE, NULLABLE, COLUMN_ID, "
                    "DATA_DEFAULT from ALL_TAB_COLUMNS where OWNER = 'SCOTT' and TABLE_NAME = 'DEPT' order by COLUMN_ID");
  ASSERT_EQ(tc.size(), 3u);
  // number(2) reads as length 22, precision 2 and scale 0. The column is not nullable because it
  // is the primary key; nothing else in its declaration says so. query() shows a NULL as the text
  // <null>.
  EXPECT_EQ(tc[0], (std::vector<std::string>{"DEPTNO", "NUMBER", "22", "2", "0", "N", "1", "<null>"}));
  EXPECT_EQ(tc[1], (std::vector<std::string>{"DNAME", "VARCHAR2", "14", "<null>", "<null>", "N", "2", "<null>"}));
  // The default is kept as SQL source, so its quotes are part of the value.
  EXPECT_EQ(tc[2][7], "'HERE'");
  EXPECT_EQ(a.value("select TEXT from USER_VIEWS where VIEW_NAME = 'EMP_V'"), "select EMPNO, ENAME from EMP");
  ASSERT_EQ(a.exec("create sequence S1"), OCI_SUCCESS);
  EXPECT_EQ(a.value("select OBJECT_TYPE from user_objects where OBJECT_NAME = 'S1'"), "SEQUENCE");
  EXPECT_EQ(a.value("select SEQUENCE_NAME from USER_SEQUENCES"), "S1");
  EXPECT_EQ(a.query("select * from ALL_SYNONYMS").size(), 0u);
}

}  // namespace

namespace {

// A check's condition reads back as it was written, and a table-level check lists the
// columns it uses.
TEST(ConstraintMessages, ChecksShowTheirConditionAsWrittenAndTheirColumns) {
  using Rows = std::vector<std::vector<std::string>>;
  TempDb db;
  Session s;
  ASSERT_EQ(s.logon("scott", "tiger", db.dir), OCI_SUCCESS);
  ASSERT_EQ(s.exec("create table EMP (SAL number(7,2) constraint EMP_SAL_CK check (SAL > 0), COMM number(7,2), "
                   "constraint EMP_COMM_CK check (nvl(COMM,0) <= SAL))"),
            OCI_SUCCESS)
      << s.error();
  EXPECT_EQ(s.query("select constraint_name, search_condition from USER_CONSTRAINTS order by 1"),
            (Rows{{"EMP_COMM_CK", "nvl(COMM,0) <= SAL"}, {"EMP_SAL_CK", "SAL > 0"}}));
  // The check on COMM is written at table level but also uses SAL, so it has two rows; the other
  // check has one.
  EXPECT_EQ(s.query("select constraint_name, column_name from USER_CONS_COLUMNS order by 1, position"),
            (Rows{{"EMP_COMM_CK", "COMM"}, {"EMP_COMM_CK", "SAL"}, {"EMP_SAL_CK", "SAL"}}));
  // SAL is 10 and COMM is 20, so 20 <= 10 fails while SAL > 0 holds. Just one check is violated,
  // which makes the name in the message certain.
  EXPECT_EQ(s.exec("insert into EMP values (10, 20)"), OCI_ERROR);
  EXPECT_EQ(s.error(), "ORA-02290: check constraint (SCOTT.EMP_COMM_CK) violated");
}

TEST(ConstraintMessages, NameTheOwnerAndConstraintAsTheServerDoes) {
  TempDb db;
  Session s;
  ASSERT_EQ(s.logon("scott", "tiger", db.dir), OCI_SUCCESS);
  ASSERT_EQ(s.exec("create table DEPT (DEPTNO number(2) constraint PK_DEPT primary key, DNAME varchar2(14), "
                   "constraint UQ_DNAME unique (DNAME), constraint CK_NO check (DEPTNO > 0))"),
            OCI_SUCCESS)
      << s.error();
  ASSERT_EQ(s.exec("create table EMP (EMPNO number(4) not null, DEPTNO number(2) constraint FK_DEPT references "
                   "DEPT (DEPTNO))"),
            OCI_SUCCESS)
      << s.error();
  // The department goes in before the employee that refers to it. Several cases below depend on
  // this pair: the repeated key and name, and the parent row that still has a child.
  ASSERT_EQ(s.exec("insert into DEPT values (10, 'SALES')"), OCI_SUCCESS);
  ASSERT_EQ(s.exec("insert into EMP values (1, 10)"), OCI_SUCCESS);
  // Each statement breaks one rule, so the expected message is definite: (20, 'SALES') has a new
  // key but a used name. The cases run in order in one transaction, and as each must fail, the
  // rows stay the same for the next.
  struct Case {
    const char* sql;
    const char* message;
  } cases[] = {
      {"insert into DEPT values (10, 'OTHER')", "ORA-00001: unique constraint (SCOTT.PK_DEPT) violated"},
      {"insert into DEPT values (20, 'SALES')", "ORA-00001: unique constraint (SCOTT.UQ_DNAME) violated"},
      {"insert into DEPT values (-1, 'X')", "ORA-02290: check constraint (SCOTT.CK_NO) violated"},
      {"insert into EMP values (2, 99)",
       "ORA-02291: integrity constraint (SCOTT.FK_DEPT) violated - parent key not found"},
      {"insert into EMP (DEPTNO) values (10)", "ORA-01400: cannot insert NULL into (\"SCOTT\".\"EMP\".\"EMPNO\")"},
      {"update EMP set EMPNO = null", "ORA-01407: cannot update (\"SCOTT\".\"EMP\".\"EMPNO\") to NULL"},
      {"delete from DEPT where DEPTNO = 10",
       "ORA-02292: integrity constraint (SCOTT.FK_DEPT) violated - child record found"},
      {"update DEPT set DEPTNO = 11 where DEPTNO = 10",
       "ORA-02292: integrity constraint (SCOTT.FK_DEPT) violated - child record found"},
      {"create table X (D number references HR.T (D))",
       "ORA-03001: unimplemented feature: foreign keys to a table of another schema"},
  };
  for (const Case& c : cases) {
    // EXPECT and not ASSERT, so that one wrong message does not hide the cases after it; the SQL
    // is printed to tell which one failed.
    EXPECT_EQ(s.exec(c.sql), OCI_ERROR) << c.sql;
    EXPECT_EQ(s.error(), c.message) << c.sql;
  }
}

// A UNIQUE key of several columns repeats only when all of it is NULL; a NULL in part of it
// compares as equal. A constraint checked only at COMMIT is refused, not checked at once.
TEST(ConstraintMessages, AKeyOfSeveralColumnsComparesItsNullsAndNoneIsDeferred) {
  TempDb db;
  Session s;
  ASSERT_EQ(s.logon("scott", "tiger", db.dir), OCI_SUCCESS);
  ASSERT_EQ(s.exec("create table UQ (A number, B varchar2(5), C number, constraint UQ_AB unique (A, B))"),
            OCI_SUCCESS)
      << s.error();
  // The keys (A, B) stored here are (1, null), (null, null) twice, (null, 'x') and (2, null). The
  // repeated pair is allowed because all of it is NULL. The update changes C alone and must not
  // find its own row in conflict.
  for (const char* sql : {"insert into UQ values (1, null, 1)", "insert into UQ values (null, null, 2)",
                          "insert into UQ values (null, null, 3)", "insert into UQ values (null, 'x', 4)",
                          "insert into UQ values (2, null, 5)", "update UQ set C = 6 where C = 5"})
    EXPECT_EQ(s.exec(sql), OCI_SUCCESS) << sql << ": " << s.error();
  // Each of these makes a key that exists: (1, null) by the first insert and the first update,
  // (null, 'x') by the second insert and the second update. Both updates start from the row (2,
  // null), so UPDATE is checked like INSERT.
  for (const char* sql : {"insert into UQ values (1, null, 7)", "insert into UQ values (null, 'x', 8)",
                          "update UQ set A = 1 where C = 6", "update UQ set B = 'x', A = null where C = 6"}) {
    EXPECT_EQ(s.exec(sql), OCI_ERROR) << sql;
    EXPECT_EQ(s.error(), "ORA-00001: unique constraint (SCOTT.UQ_AB) violated") << sql;
  }
  // The five accepted inserts remain, and the refused statements added nothing.
  EXPECT_EQ(s.value("select count(*) from UQ"), "5");
  // NOT DEFERRABLE and INITIALLY IMMEDIATE ask for the check at once, which is what happens
  // anyway, so these words are accepted. The table refers to itself, so its own key must count as
  // a possible parent.
  ASSERT_EQ(s.exec("create table KEPT (A number primary key not deferrable, B number references KEPT (A) "
                   "initially immediate)"),
            OCI_SUCCESS)
      << s.error();
  // Three ways to ask for a later check: on a primary key, on a foreign key and on a table-level
  // unique key, the last with INITIALLY DEFERRED alone. All use the name DF, so a refused
  // statement must not leave the table behind.
  for (const char* sql : {"create table DF (A number primary key deferrable initially deferred)",
                          "create table DF (A number references KEPT (A) deferrable)",
                          "create table DF (A number, constraint DF_U unique (A) initially deferred)"}) {
    EXPECT_EQ(s.exec(sql), OCI_ERROR) << sql;
    EXPECT_EQ(s.error(), "ORA-03001: unimplemented feature: DEFERRABLE constraints") << sql;
  }
}

}  // namespace
