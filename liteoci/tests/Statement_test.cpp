// Describe, array DML, LONG pieces, truncation and conversions of the statement engine.
#include "OciTest.h"

#include <sqlite3.h>

#include <cstring>

using ocitest::Session;
using ocitest::TempDb;

namespace {

// Holds what one OCIParam reports about a select-list column. The field widths match what
// OCIAttrGet writes through each pointer in describe(): two bytes for type, size and precision,
// one for scale and nullable. A narrower field would be overrun.
struct Described {
  std::string name;
  ub2 type, size;
  sb2 precision;
  sb1 scale;
  ub1 nullable;
};

// Executes the statement with zero iterations in the given mode, so nothing is fetched, then walks
// the parameters, which count from 1. It checks with EXPECT because gtest's ASSERT macros cannot
// be used in a function that returns a value; a caller must therefore check the size of the result
// before indexing it.
std::vector<Described> describe(Session& s, const std::string& sql, ub4 mode) {
  std::vector<Described> out;
  OCIStmt* st = s.prepare(sql);
  EXPECT_EQ(OCIStmtExecute(s.svc, st, s.err, 0, 0, nullptr, nullptr, mode), OCI_SUCCESS) << s.error();
  ub4 n = 0;
  OCIAttrGet(st, OCI_HTYPE_STMT, &n, nullptr, OCI_ATTR_PARAM_COUNT, s.err);
  for (ub4 i = 1; i <= n; ++i) {
    OCIParam* p = nullptr;
    EXPECT_EQ(OCIParamGet(st, OCI_HTYPE_STMT, s.err, reinterpret_cast<dvoid**>(&p), i), OCI_SUCCESS);
    Described d{};
    OraText* name = nullptr;
    ub4 len = 0;
    // The name comes back as a pointer and a length, so it is copied by length and before the
    // descriptor that supplied it is freed.
    OCIAttrGet(p, OCI_DTYPE_PARAM, &name, &len, OCI_ATTR_NAME, s.err);
    d.name.assign(reinterpret_cast<char*>(name), len);
    OCIAttrGet(p, OCI_DTYPE_PARAM, &d.type, nullptr, OCI_ATTR_DATA_TYPE, s.err);
    OCIAttrGet(p, OCI_DTYPE_PARAM, &d.size, nullptr, OCI_ATTR_DATA_SIZE, s.err);
    OCIAttrGet(p, OCI_DTYPE_PARAM, &d.precision, nullptr, OCI_ATTR_PRECISION, s.err);
    OCIAttrGet(p, OCI_DTYPE_PARAM, &d.scale, nullptr, OCI_ATTR_SCALE, s.err);
    OCIAttrGet(p, OCI_DTYPE_PARAM, &d.nullable, nullptr, OCI_ATTR_IS_NULL, s.err);
    OCIDescriptorFree(p, OCI_DTYPE_PARAM);
    out.push_back(d);
  }
  // One position past the last column must be refused, which shows that the reported count is the
  // real end of the list.
  OCIParam* none = nullptr;
  EXPECT_EQ(OCIParamGet(st, OCI_HTYPE_STMT, s.err, reinterpret_cast<dvoid**>(&none), n + 1), OCI_ERROR);
  OCIHandleFree(st, OCI_HTYPE_STMT);
  return out;
}

// gtest builds a fresh fixture for each test, so each one starts with its own database directory,
// one logged-on session and an empty table T. The columns of T cover the types the tests describe,
// bind and fetch.
class StatementTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(s.logon("scott", "tiger", db.dir), OCI_SUCCESS) << s.error();
    ASSERT_EQ(s.exec("create table T (NAME varchar2(30) not null, AMOUNT number(10,2), HIRED date, "
                     "N number, NOTE long, CODE char(3), ID integer)"),
              OCI_SUCCESS)
        << s.error();
  }
  // The directory is declared before the session because members are destroyed in reverse order:
  // the session goes first, while the directory object still exists.
  TempDb db;
  Session s;
};

TEST_F(StatementTest, DescribeReportsOracleTypesSizesPrecisionAndScale) {
  ASSERT_EQ(s.exec("insert into T (NAME, AMOUNT, N) values ('a', 1.5, 2)"), OCI_SUCCESS);
  // Describing after a normal execution and describing without executing must give the same
  // answers, so both modes run against one table of expectations.
  for (ub4 mode : {ub4(OCI_DEFAULT), ub4(OCI_DESCRIBE_ONLY)}) {
    auto cols = describe(s, "select NAME, AMOUNT, HIRED, n, NOTE, CODE, ID, count(*) over () cnt, "
                            "name || 'x', amount * 2 from T t", mode);
    ASSERT_EQ(cols.size(), 10u);
    // A NUMBER declared without precision, and any computed number, reports precision 0 and scale
    // -127, while INTEGER reports 38 and 0. Names of expressions are the upper-cased text without
    // its spaces. The concatenation is 30 + 1 = 31 bytes wide, LONG reports size 0, and only NAME,
    // declared not null, reports 0 for nullable.
    struct Expect {
      const char* name;
      ub2 type, size;
      sb2 precision;
      sb1 scale;
      ub1 nullable;
    } expect[] = {
        {"NAME", SQLT_CHR, 30, 0, 0, 0},      {"AMOUNT", SQLT_NUM, 22, 10, 2, 1},
        {"HIRED", SQLT_DAT, 7, 0, 0, 1},      {"N", SQLT_NUM, 22, 0, -127, 1},
        {"NOTE", SQLT_LNG, 0, 0, 0, 1},       {"CODE", SQLT_AFC, 3, 0, 0, 1},
        {"ID", SQLT_NUM, 22, 38, 0, 1},       {"CNT", SQLT_NUM, 22, 0, -127, 1},
        {"NAME||'X'", SQLT_CHR, 31, 0, 0, 1}, {"AMOUNT*2", SQLT_NUM, 22, 0, -127, 1},
    };
    for (size_t i = 0; i < cols.size(); ++i) {
      // Adds the column name to any failure below, since the loop index alone would not tell which
      // column differed.
      SCOPED_TRACE(expect[i].name);
      EXPECT_EQ(cols[i].name, expect[i].name);
      EXPECT_EQ(cols[i].type, expect[i].type);
      EXPECT_EQ(cols[i].size, expect[i].size);
      EXPECT_EQ(cols[i].precision, expect[i].precision);
      EXPECT_EQ(cols[i].scale, expect[i].scale);
      EXPECT_EQ(cols[i].nullable, expect[i].nullable);
    }
  }
  auto count = describe(s, "select count(*) from T", OCI_DEFAULT);
  ASSERT_EQ(count.size(), 1u);
  EXPECT_EQ(count[0].name, "COUNT(*)");
  EXPECT_EQ(count[0].type, SQLT_NUM);
  EXPECT_EQ(count[0].precision, 0);
  EXPECT_EQ(count[0].scale, -127);
  // ROWIDs after a "*" keep their description, and so do the columns it stands for.
  auto starred = describe(s, "select t.*, t.rowid, rowid r2 from T t", OCI_DEFAULT);
  // The two rowids are found by counting back from the end, so this check also keeps size() - 2
  // from wrapping below zero.
  ASSERT_GE(starred.size(), 3u);
  EXPECT_EQ(starred[0].name, "NAME");
  EXPECT_EQ(starred[0].size, 30);
  for (size_t i = starred.size() - 2; i < starred.size(); ++i) {
    EXPECT_EQ(starred[i].type, SQLT_RID) << starred[i].name;
    EXPECT_EQ(starred[i].size, 18) << starred[i].name;
  }
}

// One prepared insert is executed over different windows of a four-row array. The third argument
// after the statement is the number of rows to run and the next one the index of the first, so 2,
// 0 runs rows 0 and 1, and 1, 3 runs row 3 alone.
TEST_F(StatementTest, ArrayInsertRunsIterationsFromTheOffsetAndStopsAtTheFailingRow) {
  // The binds below point into the first element, and the strides carry them to the later ones.
  // Row 2 is NULL because of its indicator of -1, not because its text is empty.
  struct Row {
    char name[8];
    sb2 ind;
    int n;
  } rows[4] = {{"r0", 0, 0}, {"r1", 0, 1}, {"", -1, 2}, {"r3", 0, 3}};
  OCIStmt* st = s.prepare("insert into T (NAME, N) values (:1, :2)");
  OCIBind* b1 = nullptr;
  OCIBind* b2 = nullptr;
  ASSERT_EQ(OCIBindByPos(st, &b1, s.err, 1, rows[0].name, 8, SQLT_STR, &rows[0].ind, nullptr, nullptr, 0, nullptr, 0),
            OCI_SUCCESS);
  ASSERT_EQ(OCIBindByPos(st, &b2, s.err, 2, &rows[0].n, 4, SQLT_INT, nullptr, nullptr, nullptr, 0, nullptr, 0),
            OCI_SUCCESS);
  // Strides are given for the value and then for the indicator. Both step by a whole Row here,
  // while the number bind has no indicator and leaves that stride at 0.
  OCIBindArrayOfStruct(b1, s.err, sizeof(Row), sizeof(Row), 0, 0);
  OCIBindArrayOfStruct(b2, s.err, sizeof(Row), 0, 0, 0);
  EXPECT_EQ(OCIStmtExecute(s.svc, st, s.err, 2, 0, nullptr, nullptr, 0), OCI_SUCCESS) << s.error();
  ub4 count = 0;
  OCIAttrGet(st, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_ROW_COUNT, s.err);
  EXPECT_EQ(count, 2u);
  // Rows 1..3: row 2 has a NULL name and fails; the row count tells how far it got.
  EXPECT_EQ(OCIStmtExecute(s.svc, st, s.err, 3, 1, nullptr, nullptr, 0), OCI_ERROR);
  // Error 1400 is Oracle's refusal to put NULL into a NOT NULL column, here NAME.
  EXPECT_EQ(s.code(), 1400);
  OCIAttrGet(st, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_ROW_COUNT, s.err);
  // Row 1 went in before row 2 failed, and row 3 was not attempted. The count belongs to this
  // execution alone and does not add to the 2 of the one before.
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(OCIStmtExecute(s.svc, st, s.err, 1, 3, nullptr, nullptr, 0), OCI_SUCCESS);
  // Zero iterations are accepted for a query but not for an insert, which needs at least one row
  // to run.
  EXPECT_EQ(OCIStmtExecute(s.svc, st, s.err, 0, 0, nullptr, nullptr, 0), OCI_ERROR);
  EXPECT_EQ(s.code(), 24333);
  OCIHandleFree(st, OCI_HTYPE_STMT);
  // The rows that went in are 0 and 1, then 1 again from the failed run, then 3: four rows with N
  // adding up to 0 + 1 + 1 + 3 = 5. The row inserted before the failure therefore stays.
  EXPECT_EQ(s.value("select count(*) || ':' || sum(N) from T"), "4:5");
}

TEST_F(StatementTest, BindsMatchNamesWithoutRegardToCaseAndRefuseUnknownOnes) {
  // The placeholder :n stands twice, so a single bind by name has to supply both N and AMOUNT.
  OCIStmt* st = s.prepare("insert into T (NAME, N, AMOUNT) values (:Name, :n, :n)");
  char name[] = "x";
  int n = 7;
  OCIBind* b = nullptr;
  // The name is given in lower case and without its colon, and still has to match :Name. The value
  // length of 2 covers the letter and its terminator.
  EXPECT_EQ(OCIBindByName(st, &b, s.err, reinterpret_cast<const OraText*>("name"), 4, name, 2, SQLT_STR, nullptr,
                          nullptr, nullptr, 0, nullptr, 0),
            OCI_SUCCESS);
  // A name that is not in the statement is refused at the bind itself with 1036, rather than at
  // execution.
  EXPECT_EQ(OCIBindByName(st, &b, s.err, reinterpret_cast<const OraText*>("other"), 5, &n, 4, SQLT_INT, nullptr,
                          nullptr, nullptr, 0, nullptr, 0),
            OCI_ERROR);
  EXPECT_EQ(s.code(), 1036);
  // With :n still unbound the execution must fail with 1008. The statement stays usable, and the
  // bind already made for :Name is kept for the next attempt.
  EXPECT_EQ(OCIStmtExecute(s.svc, st, s.err, 1, 0, nullptr, nullptr, 0), OCI_ERROR);
  EXPECT_EQ(s.code(), 1008);
  // This time the name carries its colon and is in upper case, the other spelling that must be
  // accepted.
  EXPECT_EQ(OCIBindByName(st, &b, s.err, reinterpret_cast<const OraText*>(":N"), 2, &n, 4, SQLT_INT, nullptr,
                          nullptr, nullptr, 0, nullptr, 0),
            OCI_SUCCESS);
  EXPECT_EQ(OCIStmtExecute(s.svc, st, s.err, 1, 0, nullptr, nullptr, 0), OCI_SUCCESS) << s.error();
  OCIHandleFree(st, OCI_HTYPE_STMT);
  // NAME is x, and the one bound 7 fills both N and AMOUNT, which joined together read x77.
  EXPECT_EQ(s.value("select NAME || N || AMOUNT from T"), "x77");
}

// Takes a LONG or LONG RAW column piece by piece through the define callback: pieces of one
// size, or growing from that size by doubling up to 32000 bytes.
struct Pieces {
  explicit Pieces(size_t first, bool growing) : first(first), growing(growing) {}
  // Joins the pieces using the recorded lengths and not the buffer sizes, because the last piece
  // is usually only partly filled.
  std::string whole() const {
    std::string w;
    for (size_t i = 0; i < pieces.size(); ++i) w.append(pieces[i].data(), lengths[i]);
    return w;
  }
  size_t first;
  bool growing;
  // The library is handed pointers into the inner vectors. When the outer vector grows it moves
  // them, and a moved vector keeps its heap buffer, so earlier pointers stay valid.
  std::vector<std::vector<char>> pieces;
  // Each entry goes out as the room in its piece and comes back as the bytes written there, which
  // whole() relies on.
  std::vector<ub4> lengths;
  // One indicator serves the whole value, whatever the number of pieces.
  sb2 ind = 0;
};

// The library calls this whenever it needs room for another piece. It allocates a buffer, hands
// out its address and capacity and the shared indicator, and keeps everything in the Pieces object
// passed as context.
sb4 takePiece(dvoid* ctx, OCIDefine*, ub4, dvoid** bufpp, ub4** alenp, ub1* piecep, dvoid** indp, ub2** rcodep) {
  auto* lp = static_cast<Pieces*>(ctx);
  // A first piece means a new value is starting, so what the previous row left is dropped. One
  // Pieces object therefore holds only the latest value.
  if (*piecep == OCI_FIRST_PIECE) {
    lp->pieces.clear();
    lp->lengths.clear();
  }
  // With a first size of 2000 and growing set, the pieces are 2000, 4000, 8000, 16000 and then
  // 32000 for all that follow. Without growing, each piece has the first size.
  size_t size =
      lp->pieces.empty() || !lp->growing ? lp->first : std::min<size_t>(lp->pieces.back().size() * 2, 32000);
  lp->pieces.emplace_back(size);
  lp->lengths.reserve(64);  // the length handed out must not move while the next piece is asked for
  lp->lengths.push_back(static_cast<ub4>(size));
  *bufpp = lp->pieces.back().data();
  *alenp = &lp->lengths.back();
  *indp = &lp->ind;
  *rcodep = nullptr;
  return OCI_CONTINUE;
}

// Defines a column with no buffer of its own, to be filled through takePiece. The address of p is
// registered with the define, so p must outlive the fetches. The define comes first because it
// yields the handle the callback is attached to, and its error is returned if it fails.
sword definePieces(Session& s, OCIStmt* st, ub4 position, ub2 dty, Pieces& p) {
  OCIDefine* d = nullptr;
  sword rc = OCIDefineByPos(st, &d, s.err, position, nullptr, 0x7fffffff, dty, nullptr, nullptr, nullptr,
                            OCI_DYNAMIC_FETCH);
  return rc == OCI_SUCCESS ? OCIDefineDynamic(d, s.err, &p, takePiece) : rc;
}

TEST_F(StatementTest, LongColumnsArriveInPiecesThroughTheDefineCallback) {
  std::string big;
  // Numbered lines make a lost, repeated or swapped piece show up in the comparison, which a run
  // of one character would not. The text ends a few bytes past 20000 at most, since whole lines
  // are added.
  for (int i = 0; big.size() < 20000; ++i) big += "line " + std::to_string(i) + "\n";
  OCIStmt* ins = s.prepare("insert into T (NAME, NOTE) values ('big', :note)");
  OCIBind* b = nullptr;
  OCIBindByName(ins, &b, s.err, reinterpret_cast<const OraText*>(":NOTE"), 5, big.data(),
                static_cast<sb4>(big.size()), SQLT_LNG, nullptr, nullptr, nullptr, 0, nullptr, 0);
  ASSERT_EQ(OCIStmtExecute(s.svc, ins, s.err, 1, 0, nullptr, nullptr, 0), OCI_SUCCESS) << s.error();
  OCIHandleFree(ins, OCI_HTYPE_STMT);
  // This row has no NOTE, and its name sorts after 'big', so the query below returns the long
  // value first and the NULL second.
  ASSERT_EQ(s.exec("insert into T (NAME) values ('null')"), OCI_SUCCESS);

  OCIStmt* st = s.prepare("select NOTE from T order by NAME");
  ASSERT_EQ(OCIStmtExecute(s.svc, st, s.err, 0, 0, nullptr, nullptr, 0), OCI_SUCCESS);
  Pieces lp(2000, true);
  ASSERT_EQ(definePieces(s, st, 1, SQLT_LNG, lp), OCI_SUCCESS) << s.error();
  ASSERT_EQ(OCIStmtFetch(st, s.err, 1, OCI_FETCH_NEXT, 0), OCI_SUCCESS) << s.error();
  EXPECT_EQ(lp.whole(), big);
  EXPECT_EQ(lp.lengths.size(), 4u);  // 2000 + 4000 + 8000 + the rest of 16000
  EXPECT_EQ(lp.ind, 0);
  ASSERT_EQ(OCIStmtFetch(st, s.err, 1, OCI_FETCH_NEXT, 0), OCI_SUCCESS);
  // A NULL is reported through the indicator of the callback, and the fetch itself still succeeds.
  EXPECT_EQ(lp.ind, -1);
  EXPECT_EQ(OCIStmtFetch(st, s.err, 1, OCI_FETCH_NEXT, 0), OCI_NO_DATA);
  OCIHandleFree(st, OCI_HTYPE_STMT);
}

// One row is fetched into buffers that are too small, of another type or larger than the value, to
// check what each conversion reports.
TEST_F(StatementTest, FetchConversionsReportTruncationNullsAndBadNumbers) {
  ASSERT_EQ(s.exec("insert into T (NAME, AMOUNT, HIRED, N, CODE) values "
                   "('abcdefgh', 12.75, '2024-03-05 14:30:00', null, 'ab')"),
            OCI_SUCCESS);
  // NAME is selected a second time as column 6, which gets no define: the fetch must cope with a
  // column nobody asked to receive.
  OCIStmt* st = s.prepare("select NAME, AMOUNT, HIRED, N, CODE, NAME from T");
  ASSERT_EQ(OCIStmtExecute(s.svc, st, s.err, 0, 0, nullptr, nullptr, 0), OCI_SUCCESS);
  // name has room for four characters and a terminator, so the eight-character value has to be cut
  // to "abcd".
  char name[5], hired[20], code[6];
  int amount = 0, n = 0;
  sb2 ind[5] = {};
  ub2 rcode[5] = {}, rlen[5] = {};
  OCIDefine* d = nullptr;
  OCIDefineByPos(st, &d, s.err, 1, name, sizeof name, SQLT_STR, &ind[0], &rlen[0], &rcode[0], 0);
  OCIDefineByPos(st, &d, s.err, 2, &amount, 4, SQLT_INT, &ind[1], &rlen[1], &rcode[1], 0);
  OCIDefineByPos(st, &d, s.err, 3, hired, sizeof hired, SQLT_STR, &ind[2], &rlen[2], &rcode[2], 0);
  OCIDefineByPos(st, &d, s.err, 4, &n, 4, SQLT_INT, &ind[3], &rlen[3], &rcode[3], 0);
  OCIDefineByPos(st, &d, s.err, 5, code, sizeof code, SQLT_AFC, &ind[4], &rlen[4], &rcode[4], 0);
  // Truncation is a warning and not an error, so the remaining columns of the row are still
  // delivered and can be checked below.
  EXPECT_EQ(OCIStmtFetch(st, s.err, 1, OCI_FETCH_NEXT, 0), OCI_SUCCESS_WITH_INFO);
  EXPECT_EQ(s.code(), 1406);
  EXPECT_STREQ(name, "abcd");
  EXPECT_EQ(ind[0], 8);  // the full length
  EXPECT_EQ(rcode[0], 1406);
  EXPECT_EQ(amount, 13);  // rounded
  EXPECT_STREQ(hired, "05-MAR-24");  // the session's date format
  EXPECT_EQ(ind[3], -1);
  // The fixed-length type pads with blanks to the full six bytes and writes no terminator, so the
  // buffer is compared by length.
  EXPECT_EQ(std::string(code, 6), "ab    ");
  OCIHandleFree(st, OCI_HTYPE_STMT);

  st = s.prepare("select NAME from T");
  ASSERT_EQ(OCIStmtExecute(s.svc, st, s.err, 0, 0, nullptr, nullptr, 0), OCI_SUCCESS);
  // The text 'abcdefgh' is no number, so reading it into an int fails the whole fetch with 1722.
  OCIDefineByPos(st, &d, s.err, 1, &n, 4, SQLT_INT, &ind[0], nullptr, nullptr, 0);
  EXPECT_EQ(OCIStmtFetch(st, s.err, 1, OCI_FETCH_NEXT, 0), OCI_ERROR);
  EXPECT_EQ(s.code(), 1722);
  OCIHandleFree(st, OCI_HTYPE_STMT);
}

// Values that fill their define exactly, or do not fit it, across rows of one fetch.
TEST_F(StatementTest, FetchedValuesFillTheirDefinesExactly) {
  ASSERT_EQ(s.exec("insert into T (NAME, AMOUNT, HIRED, N, ID) values ('abcd', 12.75, '2024-03-05 14:30:00', 7, 1)"),
            OCI_SUCCESS);
  // The smallest values of their kind: the first day of year 1 and the lowest number a four-byte
  // int can hold.
  ASSERT_EQ(s.exec("insert into T (NAME, AMOUNT, HIRED, N, ID) values ('x', -0.5, '0001-01-01 00:00:00', -2147483648, 2)"),
            OCI_SUCCESS);
  // 2147483648 is one more than a four-byte int can hold, which makes the fetch of this row fail.
  ASSERT_EQ(s.exec("insert into T (NAME, AMOUNT, HIRED, N, ID) values ('y', null, null, 2147483648, 3)"), OCI_SUCCESS);
  OCIStmt* st = s.prepare("select NAME, AMOUNT, HIRED, N, ID from T order by ID");
  ASSERT_EQ(OCIStmtExecute(s.svc, st, s.err, 0, 0, nullptr, nullptr, 0), OCI_SUCCESS);
  // The buffers are plain arrays and no strides are set, so row 1 lands one define size after row
  // 0: 5 bytes on for the name, 7 for the date, 8 for a double.
  char name[2][5] = {};
  double amount[2] = {}, id[2] = {};
  ub1 hired[2][7] = {};
  int n[2] = {};
  sb2 ind[5][2] = {};
  ub2 rlen[5][2] = {}, rcode[5][2] = {};
  OCIDefine* d = nullptr;
  OCIDefineByPos(st, &d, s.err, 1, name, 5, SQLT_STR, ind[0], rlen[0], rcode[0], 0);
  OCIDefineByPos(st, &d, s.err, 2, amount, 8, SQLT_FLT, ind[1], rlen[1], rcode[1], 0);
  OCIDefineByPos(st, &d, s.err, 3, hired, 7, SQLT_DAT, ind[2], rlen[2], rcode[2], 0);
  OCIDefineByPos(st, &d, s.err, 4, n, 4, SQLT_INT, ind[3], rlen[3], rcode[3], 0);
  OCIDefineByPos(st, &d, s.err, 5, id, 8, SQLT_FLT, ind[4], rlen[4], rcode[4], 0);
  ASSERT_EQ(OCIStmtFetch(st, s.err, 2, OCI_FETCH_NEXT, 0), OCI_SUCCESS) << s.error();
  EXPECT_STREQ(name[0], "abcd");  // four characters and the terminator: no truncation
  // The returned length leaves out the terminator, although the buffer needs room for it.
  EXPECT_EQ(rlen[0][0], 4);
  EXPECT_EQ(rcode[0][0], 0);
  EXPECT_EQ(ind[0][0], 0);
  EXPECT_STREQ(name[1], "x");
  EXPECT_EQ(amount[0], 12.75);
  EXPECT_EQ(amount[1], -0.5);
  EXPECT_EQ(rlen[1][1], 8);
  // The seven bytes are century + 100, year of the century + 100, month, day, then hour, minute
  // and second each plus 1. So 2024-03-05 14:30:00 gives 120, 124, 3, 5, 15, 31, 1, and year 1
  // gives 100, 101.
  const ub1 march5[7] = {120, 124, 3, 5, 15, 31, 1}, yearOne[7] = {100, 101, 1, 1, 1, 1, 1};
  EXPECT_EQ(std::memcmp(hired[0], march5, 7), 0);
  EXPECT_EQ(std::memcmp(hired[1], yearOne, 7), 0);
  EXPECT_EQ(rlen[2][0], 7);
  EXPECT_EQ(n[0], 7);
  // Written as a subtraction because 2147483648 does not fit an int, so its negated literal would
  // have a wider type.
  EXPECT_EQ(n[1], -2147483647 - 1);
  EXPECT_EQ(rlen[3][1], 4);
  EXPECT_EQ(id[0], 1.0);  // an integer into a double
  EXPECT_EQ(id[1], 2.0);
  // The third row: NULLs, and a number too large for four bytes.
  EXPECT_EQ(OCIStmtFetch(st, s.err, 2, OCI_FETCH_NEXT, 0), OCI_ERROR);
  // Two rows were asked for and one was left, but the overflow in that row is what gets reported,
  // not the end of the data.
  EXPECT_EQ(s.code(), 1455);
  OCIHandleFree(st, OCI_HTYPE_STMT);
}

// A define changed between two fetches of one cursor takes effect at the next fetch: a new
// type and buffer, new strides, a dynamic define; and the same handle prepared again with
// other columns fetches those.
TEST_F(StatementTest, DefinesChangedBetweenFetchesTakeEffect) {
  // The eight rows are used up exactly by the fetches below: 2, 2, 1, 1 and 2. Row i has the name
  // n followed by i, and N equal to i * 10, so each value shows which row it came from.
  for (int i = 1; i <= 8; ++i)
    ASSERT_EQ(s.exec("insert into T (NAME, N, ID) values ('n" + std::to_string(i) + "', " + std::to_string(i * 10) +
                     ", " + std::to_string(i) + ")"),
              OCI_SUCCESS);
  OCIStmt* st = s.prepare("select NAME, N from T order by ID");
  ASSERT_EQ(OCIStmtExecute(s.svc, st, s.err, 0, 0, nullptr, nullptr, 0), OCI_SUCCESS);
  char name[2][8] = {};
  int n[2] = {};
  sb2 ind[2][2] = {};
  ub2 rlen[2][2] = {};
  OCIDefine* dName = nullptr;
  OCIDefine* dN = nullptr;
  OCIDefineByPos(st, &dName, s.err, 1, name, 8, SQLT_STR, ind[0], rlen[0], nullptr, 0);
  OCIDefineByPos(st, &dN, s.err, 2, n, 4, SQLT_INT, ind[1], rlen[1], nullptr, 0);
  ASSERT_EQ(OCIStmtFetch(st, s.err, 2, OCI_FETCH_NEXT, 0), OCI_SUCCESS) << s.error();
  EXPECT_STREQ(name[1], "n2");
  EXPECT_EQ(n[1], 20);
  // The number as text, into another buffer.
  char text[2][6] = {};
  // Passing the existing handle redefines the same column. The cursor is not executed again, so
  // the next fetch goes on with row 3.
  OCIDefineByPos(st, &dN, s.err, 2, text, 6, SQLT_STR, ind[1], rlen[1], nullptr, 0);
  ASSERT_EQ(OCIStmtFetch(st, s.err, 2, OCI_FETCH_NEXT, 0), OCI_SUCCESS) << s.error();
  EXPECT_STREQ(name[0], "n3");
  EXPECT_STREQ(text[0], "30");
  EXPECT_STREQ(text[1], "40");
  EXPECT_EQ(n[1], 20);  // the old buffer is left alone
  // The name through the callback, the define changed by that call alone.
  struct Given {
    char buf[8];
    ub4 len;
    sb2 ind;
    ub2 rcode;
    int calls;
  } given = {};
  // Hands out one buffer for the whole value and counts how often it is asked.
  auto call = [](dvoid* ctx, OCIDefine*, ub4, dvoid** bufp, ub4** alenp, ub1* piece, dvoid** indp,
                 ub2** rcodep) -> sb4 {
    auto* g = static_cast<Given*>(ctx);
    ++g->calls;
    // Set again on each call because the library writes the actual length back into it: after the
    // fetch below it is 2, for "n5".
    g->len = sizeof g->buf;
    *bufp = g->buf;
    *alenp = &g->len;
    *piece = OCI_ONE_PIECE;
    *indp = &g->ind;
    *rcodep = &g->rcode;
    return OCI_CONTINUE;
  };
  // Only the name's define is switched to the callback. No new OCIDefineByPos is made, so the
  // library must notice this change by itself.
  OCIDefineDynamic(dName, s.err, &given, call);
  ASSERT_EQ(OCIStmtFetch(st, s.err, 1, OCI_FETCH_NEXT, 0), OCI_SUCCESS) << s.error();
  EXPECT_EQ(given.calls, 1);
  EXPECT_EQ(std::string(given.buf, given.len), "n5");
  EXPECT_STREQ(name[0], "n3");  // left alone
  // Both columns into the first of two records, then their strides alone set to a record's.
  struct Record {
    char name[8];
    int n;
    sb2 ind[2];
  } rec[2] = {};
  // Defining the column again with a buffer has to end the use of the callback, and row 6 lands in
  // the record.
  OCIDefineByPos(st, &dName, s.err, 1, rec[0].name, 8, SQLT_STR, &rec[0].ind[0], nullptr, nullptr, 0);
  OCIDefineByPos(st, &dN, s.err, 2, &rec[0].n, 4, SQLT_INT, &rec[0].ind[1], nullptr, nullptr, 0);
  ASSERT_EQ(OCIStmtFetch(st, s.err, 1, OCI_FETCH_NEXT, 0), OCI_SUCCESS) << s.error();
  EXPECT_STREQ(rec[0].name, "n6");
  // Without a stride the second name would be written 8 bytes after the first, over rec[0].n. A
  // step of one Record takes it to rec[1] instead, and the indicators move by the same step.
  OCIDefineArrayOfStruct(dName, s.err, sizeof(Record), sizeof(Record), 0, 0);
  OCIDefineArrayOfStruct(dN, s.err, sizeof(Record), sizeof(Record), 0, 0);
  ASSERT_EQ(OCIStmtFetch(st, s.err, 2, OCI_FETCH_NEXT, 0), OCI_SUCCESS) << s.error();
  EXPECT_STREQ(rec[0].name, "n7");
  EXPECT_STREQ(rec[1].name, "n8");
  EXPECT_EQ(rec[0].n, 70);
  EXPECT_EQ(rec[1].n, 80);
  // The handle prepared again: one column of another type.
  OCIStmtPrepare(st, s.err, reinterpret_cast<const OraText*>("select ID from T where ID = 8"), 29, OCI_NTV_SYNTAX, 0);
  ASSERT_EQ(OCIStmtExecute(s.svc, st, s.err, 0, 0, nullptr, nullptr, 0), OCI_SUCCESS);
  double id = 0;
  OCIDefine* dId = nullptr;
  // The earlier defines belonged to a text and a number column of the old query. Position 1 is now
  // ID and gets a define of its own, as a double.
  OCIDefineByPos(st, &dId, s.err, 1, &id, 8, SQLT_FLT, nullptr, nullptr, nullptr, 0);
  ASSERT_EQ(OCIStmtFetch(st, s.err, 1, OCI_FETCH_NEXT, 0), OCI_SUCCESS) << s.error();
  EXPECT_EQ(id, 8.0);
  OCIHandleFree(st, OCI_HTYPE_STMT);
  // Executed again, its defines as they were, after its table was made again with dates
  // where the texts were: the column is read as the dates it now holds, in the rows read
  // ahead and in those stepped to.
  ASSERT_EQ(s.exec("create table D (X varchar2(20))"), OCI_SUCCESS);
  // These are stored as plain text in a varchar2 column, so at first they must come back
  // unchanged.
  for (int day = 1; day <= 3; ++day)
    ASSERT_EQ(s.exec("insert into D values ('2024-03-0" + std::to_string(day) + " 14:30:00')"), OCI_SUCCESS);
  st = s.prepare("select X from D order by X");
  char x[3][32] = {};
  OCIDefine* dX = nullptr;
  ASSERT_EQ(OCIStmtExecute(s.svc, st, s.err, 0, 0, nullptr, nullptr, 0), OCI_SUCCESS);
  OCIDefineByPos(st, &dX, s.err, 1, x, sizeof x[0], SQLT_STR, nullptr, nullptr, nullptr, 0);
  ASSERT_EQ(OCIStmtFetch(st, s.err, 3, OCI_FETCH_NEXT, 0), OCI_SUCCESS) << s.error();
  EXPECT_STREQ(x[2], "2024-03-03 14:30:00");
  // st is kept while its table is dropped and made again. It is neither prepared nor defined anew,
  // so the next execution alone has to pick up the changed column type.
  ASSERT_EQ(s.exec("drop table D"), OCI_SUCCESS);
  ASSERT_EQ(s.exec("create table D (X date)"), OCI_SUCCESS);
  for (int day = 1; day <= 3; ++day)
    ASSERT_EQ(s.exec("insert into D values (to_date('2024-03-0" + std::to_string(day) +
                     " 14:30:00', 'YYYY-MM-DD HH24:MI:SS'))"),
              OCI_SUCCESS);
  ASSERT_EQ(OCIStmtExecute(s.svc, st, s.err, 0, 0, nullptr, nullptr, 0), OCI_SUCCESS) << s.error();
  ASSERT_EQ(OCIStmtFetch(st, s.err, 3, OCI_FETCH_NEXT, 0), OCI_SUCCESS) << s.error();
  // The expected texts come from a fresh query on the same session, so the reused statement must
  // agree with a newly prepared one.
  const auto dates = s.query("select X from D order by X");
  ASSERT_EQ(dates.size(), 3u);
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(std::string(x[row]), dates[row].at(0)) << row;
    // Guards against both queries returning the stored text: the value must have gone through the
    // date conversion and so differ from the form it was inserted in.
    EXPECT_STRNE(x[row], ("2024-03-0" + std::to_string(row + 1) + " 14:30:00").c_str()) << row;
  }
  OCIHandleFree(st, OCI_HTYPE_STMT);
}

// Stored date texts read into the server's seven bytes, each row checked against bytes worked
// out here from its numbers; a text that is no date in any form the library reads fails the
// fetch, whether it breaks the stored form, the calendar or the clock.
TEST_F(StatementTest, StoredDatesReadAsTheServersSevenBytes) {
  // A stored text with the numbers it should be read as.
  struct Case {
    const char* stored;
    int year, month, day, hour, minute, second;  // year 0: the fetch fails
  };
  // The accepted texts include a date without a time and fields without leading zeros. February 29
  // is valid in 2000 but not in 1900, as century years are leap years only when divisible by 400.
  // The ':' in "00:00:0:" follows '9' in ASCII, so a digit check with a loose upper bound would
  // take it for a ten.
  const Case cases[] = {
      {"2024-03-05 14:30:00", 2024, 3, 5, 14, 30, 0},  {"0001-01-01 00:00:00", 1, 1, 1, 0, 0, 0},
      {"9999-12-31 23:59:59", 9999, 12, 31, 23, 59, 59}, {"2024-02-29 12:00:01", 2024, 2, 29, 12, 0, 1},
      {"2000-02-29 00:00:00", 2000, 2, 29, 0, 0, 0},    {"1999-04-30 09:08:07", 1999, 4, 30, 9, 8, 7},
      {"2024-03-05", 2024, 3, 5, 0, 0, 0},              {"2024-3-5 1:02:03", 2024, 3, 5, 1, 2, 3},
      {"2023-02-29 00:00:00", 0, 0, 0, 0, 0, 0},        {"1900-02-29 00:00:00", 0, 0, 0, 0, 0, 0},
      {"2024-04-31 00:00:00", 0, 0, 0, 0, 0, 0},        {"2024-13-01 00:00:00", 0, 0, 0, 0, 0, 0},
      {"2024-00-10 00:00:00", 0, 0, 0, 0, 0, 0},        {"2024-01-00 00:00:00", 0, 0, 0, 0, 0, 0},
      {"0000-01-01 00:00:00", 0, 0, 0, 0, 0, 0},        {"2024-01-01 24:00:00", 0, 0, 0, 0, 0, 0},
      {"2024-01-01 23:60:00", 0, 0, 0, 0, 0, 0},        {"2024-01-01 23:59:60", 0, 0, 0, 0, 0, 0},
      {"2024-0a-01 00:00:00", 0, 0, 0, 0, 0, 0},        {"2024-01-01T00:00:00", 0, 0, 0, 0, 0, 0},
      {"2024/01/01 00:00:00", 0, 0, 0, 0, 0, 0},        {"2024-01-01 00:00:0:", 0, 0, 0, 0, 0, 0},
      {"2024-01-01 1x:00:00", 0, 0, 0, 0, 0, 0},        {"2024-01-01 00:00", 0, 0, 0, 0, 0, 0},
  };
  // The rows are written through SQLite directly, into the user's database file, so that texts
  // which are no dates reach the column without passing through the library's own insert.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open((db.dir + "/SCOTT.db").c_str(), &raw), SQLITE_OK);
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The case number becomes the ID, which lets each stored text be selected alone later.
    std::string sql = "insert into T (NAME, HIRED, ID) values ('x', '" + std::string(cases[i].stored) + "', " +
                      std::to_string(i) + ")";
    ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
  }
  sqlite3_close(raw);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.stored);
    // Each case has its own statement, so a fetch that is meant to fail cannot disturb the next
    // one.
    OCIStmt* st = s.prepare("select HIRED from T where ID = " + std::to_string(i));
    ASSERT_EQ(OCIStmtExecute(s.svc, st, s.err, 0, 0, nullptr, nullptr, 0), OCI_SUCCESS) << s.error();
    ub1 got[7] = {};
    sb2 ind = 0;
    ub2 len = 0;
    OCIDefine* d = nullptr;
    OCIDefineByPos(st, &d, s.err, 1, got, 7, SQLT_DAT, &ind, &len, nullptr, 0);
    sword rc = OCIStmtFetch(st, s.err, 1, OCI_FETCH_NEXT, 0);
    if (c.year == 0) {
      EXPECT_EQ(rc, OCI_ERROR);
    } else {
      ASSERT_EQ(rc, OCI_SUCCESS) << s.error();
      // Worked out from the numbers of the case and not from its text. For 1999-04-30 09:08:07
      // this gives 119, 199, 4, 30, 10, 9, 8.
      const ub1 want[7] = {ub1(c.year / 100 + 100), ub1(c.year % 100 + 100), ub1(c.month), ub1(c.day),
                           ub1(c.hour + 1),         ub1(c.minute + 1),      ub1(c.second + 1)};
      EXPECT_EQ(std::memcmp(got, want, 7), 0);
      EXPECT_EQ(ind, 0);
      EXPECT_EQ(len, 7);
    }
    OCIHandleFree(st, OCI_HTYPE_STMT);
  }
}

}  // namespace

namespace {

// The value and indicator that dynamicIn supplies for a bind, with a count of the calls. It has to
// stay in place for as long as the statement may be executed.
struct DynamicValue {
  int value = 0;
  sb2 ind = 0;
  ub4 calls = 0;
};

// Called during execution to fetch the bind's value. It hands out the addresses of the value and
// indicator as one complete piece, so a change made to them between executions is picked up
// without binding again.
sb4 dynamicIn(dvoid* ctx, OCIBind*, ub4, ub4, dvoid** bufpp, ub4* alenp, ub1* piecep, dvoid** indpp) {
  auto* v = static_cast<DynamicValue*>(ctx);
  ++v->calls;
  *bufpp = &v->value;
  *alenp = sizeof v->value;
  *piecep = OCI_ONE_PIECE;
  *indpp = &v->ind;
  return OCI_CONTINUE;
}

}  // namespace

TEST_F(StatementTest, RawValuesDynamicBindsStructArraysAndCommitOnSuccess) {
  ASSERT_EQ(s.exec("create table B (ID number(5), R raw(4), LR long raw)"), OCI_SUCCESS) << s.error();
  // Starts with a zero byte, so any handling of the value as terminated text would lose it all.
  const unsigned char raw[4] = {0x00, 0xAB, 0xFF, 0x10};
  std::string longRaw;
  for (int i = 0; i < 2500; ++i) longRaw += static_cast<char>(i % 256);  // zero bytes included

  OCIStmt* ins = s.prepare("insert into B (ID, R, LR) values (:ID, :R, :LR)");
  OCIBind* b = nullptr;
  DynamicValue id;
  id.value = 42;
  // The bind has a size but no buffer, and OCI_DATA_AT_EXEC says the value is supplied at
  // execution. The callback is attached to the handle this call returns, so it must come first.
  ASSERT_EQ(OCIBindByName(ins, &b, s.err, reinterpret_cast<const OraText*>(":ID"), 3, nullptr, sizeof(int), SQLT_INT,
                          nullptr, nullptr, nullptr, 0, nullptr, OCI_DATA_AT_EXEC),
            OCI_SUCCESS);
  ASSERT_EQ(OCIBindDynamic(b, s.err, &id, dynamicIn, nullptr, nullptr), OCI_SUCCESS) << s.error();
  OCIBindByName(ins, &b, s.err, reinterpret_cast<const OraText*>(":R"), 2, const_cast<unsigned char*>(raw), 4,
                SQLT_BIN, nullptr, nullptr, nullptr, 0, nullptr, 0);
  OCIBindByName(ins, &b, s.err, reinterpret_cast<const OraText*>(":LR"), 3, longRaw.data(),
                static_cast<sb4>(longRaw.size()), SQLT_LBI, nullptr, nullptr, nullptr, 0, nullptr, 0);
  ASSERT_EQ(OCIStmtExecute(s.svc, ins, s.err, 1, 0, nullptr, nullptr, OCI_COMMIT_ON_SUCCESS), OCI_SUCCESS)
      << s.error();
  // Checks only that the callback was used, leaving open how many times the library may ask for
  // one row.
  EXPECT_GE(id.calls, 1u);
  id.value = 7;
  // The indicator decides: the 7 set above must be ignored and ID stored as NULL. R and LR are
  // sent again from their unchanged binds.
  id.ind = -1;  // a NULL from the callback
  ASSERT_EQ(OCIStmtExecute(s.svc, ins, s.err, 1, 0, nullptr, nullptr, OCI_COMMIT_ON_SUCCESS), OCI_SUCCESS)
      << s.error();
  OCIHandleFree(ins, OCI_HTYPE_STMT);

  // Committed by the execution itself: another session sees both rows.
  Session other;
  ASSERT_EQ(other.logon("scott", "tiger", db.dir), OCI_SUCCESS) << other.error();
  EXPECT_EQ(other.value("select count(*) from B"), "2");
  // Finds the row whose ID came from the NULL indicator, with nvl turning it into a text that can
  // be compared.
  EXPECT_EQ(other.value("select nvl(ID, -1) from B where ID is null"), "-1");

  // RAW reads as hex text or as its bytes; LONG RAW arrives in pieces, zero bytes and all.
  auto cols = describe(s, "select R from B", OCI_DESCRIBE_ONLY);
  ASSERT_EQ(cols.size(), 1u);
  EXPECT_EQ(cols[0].type, SQLT_BIN);
  EXPECT_EQ(cols[0].size, 4);
  EXPECT_EQ(s.value("select R from B where ID = 42"), "00ABFF10");
  OCIStmt* st = s.prepare("select R, LR from B where ID = 42");
  ASSERT_EQ(OCIStmtExecute(s.svc, st, s.err, 0, 0, nullptr, nullptr, 0), OCI_SUCCESS) << s.error();
  // Larger than the stored value on purpose, so that the returned length of 4 shows how many of
  // the bytes are data.
  unsigned char got[8] = {};
  ub2 gotLen = 0;
  OCIDefine* d = nullptr;
  OCIDefineByPos(st, &d, s.err, 1, got, sizeof got, SQLT_BIN, nullptr, &gotLen, nullptr, 0);
  // Pieces of a fixed 1000 bytes, so the 2500 bytes need more than one and the last is only partly
  // filled.
  Pieces lp(1000, false);
  ASSERT_EQ(definePieces(s, st, 2, SQLT_LBI, lp), OCI_SUCCESS) << s.error();
  ASSERT_EQ(OCIStmtFetch(st, s.err, 1, OCI_FETCH_NEXT, 0), OCI_SUCCESS) << s.error();
  EXPECT_EQ(gotLen, 4);
  EXPECT_EQ(0, std::memcmp(got, raw, 4));
  EXPECT_EQ(lp.whole(), longRaw);
  OCIHandleFree(st, OCI_HTYPE_STMT);

  // An array of structures filled by one fetch.
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(s.exec("insert into T (NAME, AMOUNT) values ('n" + std::to_string(i) + "', " + std::to_string(i) +
                     ".5)"),
              OCI_SUCCESS);
  // Each value has its indicator beside it, so the defines point into out[0] and both strides are
  // the size of the whole structure.
  struct Out {
    char name[8];
    sb2 nameInd;
    double amount;
    sb2 amountInd;
  } out[3] = {};
  st = s.prepare("select NAME, AMOUNT from T order by NAME");
  // Both prefetch settings are given a null value pointer, which the library has to accept, and
  // the fetch of three rows below must work all the same.
  ASSERT_EQ(OCIAttrSet(st, OCI_HTYPE_STMT, nullptr, 0, OCI_ATTR_PREFETCH_ROWS, s.err), OCI_SUCCESS);
  ASSERT_EQ(OCIAttrSet(st, OCI_HTYPE_STMT, nullptr, 0, OCI_ATTR_PREFETCH_MEMORY, s.err), OCI_SUCCESS);
  ASSERT_EQ(OCIStmtExecute(s.svc, st, s.err, 0, 0, nullptr, nullptr, 0), OCI_SUCCESS);
  OCIDefine* d1 = nullptr;
  OCIDefine* d2 = nullptr;
  OCIDefineByPos(st, &d1, s.err, 1, out[0].name, 8, SQLT_STR, &out[0].nameInd, nullptr, nullptr, 0);
  OCIDefineByPos(st, &d2, s.err, 2, &out[0].amount, 8, SQLT_FLT, &out[0].amountInd, nullptr, nullptr, 0);
  ASSERT_EQ(OCIDefineArrayOfStruct(d1, s.err, sizeof(Out), sizeof(Out), 0, 0), OCI_SUCCESS);
  ASSERT_EQ(OCIDefineArrayOfStruct(d2, s.err, sizeof(Out), sizeof(Out), 0, 0), OCI_SUCCESS);
  ASSERT_EQ(OCIStmtFetch(st, s.err, 3, OCI_FETCH_NEXT, 0), OCI_SUCCESS) << s.error();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(std::string(out[i].name), "n" + std::to_string(i));
    // i + 0.5 is exact in binary, so the conversion from the stored number has no rounding to
    // excuse a difference.
    EXPECT_DOUBLE_EQ(out[i].amount, i + 0.5);
    EXPECT_EQ(out[i].nameInd, 0);
  }
  OCIHandleFree(st, OCI_HTYPE_STMT);
}

// The code is read after execution for one statement of each kind. The delete matches no row,
// since the only name is 'x', and still has to report its code.
TEST_F(StatementTest, FunctionCodesAndUnsupportedCalls) {
  struct Case {
    const char* sql;
    ub2 fnCode;
  } cases[] = {
      {"insert into T (NAME) values ('x')", 3},
      {"select NAME from T", 4},
      {"update T set N = 1", 5},
      {"delete from T where NAME = 'y'", 9},
  };
  for (const Case& c : cases) {
    OCIStmt* st = s.prepare(c.sql);
    ub2 type = 0;
    OCIAttrGet(st, OCI_HTYPE_STMT, &type, nullptr, OCI_ATTR_STMT_TYPE, s.err);
    // The statement type, known from preparing alone, picks the iteration count: 0 for a query, so
    // that nothing is fetched yet, and 1 for the rest, which are refused with 0.
    ASSERT_EQ(OCIStmtExecute(s.svc, st, s.err, type == OCI_STMT_SELECT ? 0 : 1, 0, nullptr, nullptr, 0), OCI_SUCCESS)
        << c.sql << ": " << s.error();
    ub2 fn = 0;
    OCIAttrGet(st, OCI_HTYPE_STMT, &fn, nullptr, OCI_ATTR_SQLFNCODE, s.err);
    EXPECT_EQ(fn, c.fnCode) << c.sql;
    OCIHandleFree(st, OCI_HTYPE_STMT);
  }
  // A call the library does not carry fails with a text that names it.
  dvoid* obj = nullptr;
  EXPECT_EQ(OCIObjectPin(s.env, s.err, nullptr, nullptr, 0, 0, 0, &obj), OCI_ERROR);
  int code = 0;
  std::string text = s.error(&code);
  EXPECT_EQ(code, 3001);
  EXPECT_NE(text.find("OCIObjectPin"), std::string::npos) << text;
}
