// Rows fetched straight from SQLite are written byte for byte as the general conversions
// write the same rows once a write has read the cursor into memory: every stored type a column
// can hold, every define type, strides, truncation, NULLs and errors.
#include "OciTest.h"

#include <sqlite3.h>

#include <cstring>
#include <limits>

using ocitest::Session;
using ocitest::TempDb;

namespace fetchpaths {

// One stored value of the test table, bound with its own SQLite type.
struct Stored {
  enum Kind { Null, Int, Real, Text, Blob } kind;
  int64_t i = 0;
  double r = 0;
  std::string s;
};
Stored nul() { return {Stored::Null}; }
Stored num(int64_t v) { return {Stored::Int, v}; }
Stored real(double v) { return {Stored::Real, 0, v}; }
Stored text(std::string v) { return {Stored::Text, 0, 0, std::move(v)}; }
Stored blob(std::string v) { return {Stored::Blob, 0, 0, std::move(v)}; }

void bindStored(sqlite3_stmt* st, int at, const Stored& v) {
  switch (v.kind) {
    case Stored::Null: sqlite3_bind_null(st, at); break;
    case Stored::Int: sqlite3_bind_int64(st, at, v.i); break;
    case Stored::Real: sqlite3_bind_double(st, at, v.r); break;
    case Stored::Text: sqlite3_bind_text(st, at, v.s.data(), int(v.s.size()), SQLITE_TRANSIENT); break;
    case Stored::Blob: sqlite3_bind_blob(st, at, v.s.data(), int(v.s.size()), SQLITE_TRANSIENT); break;
  }
}

// A column of one type whatever its rows hold (V has no declared type, so SQLite keeps each
// value as bound), and a DATE column holding stored dates, damaged ones and other types.
const std::vector<Stored>& mixedValues() {
  static const std::vector<Stored> values = {
      num(0), num(7), num(-1), num(2147483647), num(-2147483647 - 1), num(2147483648LL), num(-2147483649LL),
      num(std::numeric_limits<int64_t>::max()), num(std::numeric_limits<int64_t>::min()), num(1234567),
      num(12345678), num(255), num(-128), num(32767), num(65536),
      real(0.5), real(-0.5), real(12.75), real(2.5), real(1e300), real(-1e-300), real(2147483647.4), real(1e19),
      real(-0.0), real(std::numeric_limits<double>::max()), real(std::numeric_limits<double>::denorm_min()),
      text(""), text("abc"), text("12"), text(" 12 "), text("12abc"), text("-7"), text("1234567"), text("12345678"),
      text(std::string(4000, 'x')), text(std::string(4001, 'y')), text("2024-03-05 14:30:00"), text("caf\xe9"),
      nul(), blob(std::string("\x00\xff", 2)), blob(""),
  };
  return values;
}

const std::vector<Stored>& dateValues() {
  static const std::vector<Stored> values = {
      text("2024-03-05 14:30:00"), text("0001-01-01 00:00:00"), text("9999-12-31 23:59:59"),
      text("2024-02-29 00:00:00"), text("2023-02-29 00:00:00"), text("2024-03-05"), text("2024-3-5 1:02:03"),
      text("2024-13-01 00:00:00"), text("2024-01-01 12:3a:00"), text("2024-01-01 12:30:0 "), text("05-MAR-24"),
      text("abc"), text(""), nul(), num(5), real(1.5), blob("\x01\x02"),
  };
  return values;
}

// Where a define's bytes go: separate arrays (the default strides), or one struct per row;
// NoCode: an indicator and a length without return codes, as the access layer defines.
enum class Layout { Arrays, Structs, NoIndicator, IndicatorOnly, NoCode };

struct DefineCase {
  const char* column;
  ub2 type;
  sb4 size;
  Layout layout;
  ub4 rows;  // per fetch call
};

// What one run of the query wrote: each call's status, error and row count, and every byte
// of the caller's buffers after it.
struct Outcome {
  std::vector<std::string> calls;
  bool operator==(const Outcome&) const = default;
};

constexpr ub4 kSlots = 4;  // rows a call can write
constexpr size_t kMaxSize = 4001;

struct Slot {
  char value[kMaxSize];
  sb2 ind;
  ub2 len;
  ub2 rcode;
};

// "" when equal, else where two runs' bytes part and what each holds there.
std::string firstDifference(const std::string& a, const std::string& b) {
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  if (at == a.size() && at == b.size()) return "";
  auto around = [at](const std::string& s) {
    std::string out;
    for (size_t k = at; k < s.size() && k < at + 24; ++k) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02x ", static_cast<unsigned char>(s[k]));
      out += hex;
    }
    return out;
  };
  // The call's status and error text lead each record.
  return "at byte " + std::to_string(at) + ": general " + a.substr(0, a.find('\0')).substr(0, 80) + " | " +
         around(a) + " direct " + b.substr(0, b.find('\0')).substr(0, 80) + " | " + around(b);
}

class FetchTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(s.logon("scott", "tiger", db.dir), OCI_SUCCESS) << s.error();
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((db.dir + "/SCOTT.db").c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE MIX (ID INTEGER, V, D DATE)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* ins = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "INSERT INTO MIX VALUES (?, ?, ?)", -1, &ins, nullptr), SQLITE_OK);
    const auto& mixed = mixedValues();
    const auto& dates = dateValues();
    // Row 0 is read ahead by the execute in both runs: the rows compared come after it.
    rows = std::max(mixed.size(), dates.size()) + 1;
    for (size_t k = 0; k < rows; ++k) {
      sqlite3_bind_int64(ins, 1, int64_t(k));
      bindStored(ins, 2, k == 0 ? nul() : mixed[(k - 1) % mixed.size()]);
      bindStored(ins, 3, k == 0 ? nul() : dates[(k - 1) % dates.size()]);
      ASSERT_EQ(sqlite3_step(ins), SQLITE_DONE) << sqlite3_errmsg(raw);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_close(raw);
  }

  // Runs "select <column> from MIX" through one define; with drained, a write of the session
  // first reads the open cursor into memory, so that every row takes the general conversions.
  Outcome run(const DefineCase& c, bool drained) {
    Outcome out;
    OCIStmt* st = s.prepare(std::string("select ") + c.column + " from MIX order by ID");
    EXPECT_EQ(OCIStmtExecute(s.svc, st, s.err, 0, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS) << s.error();
    std::vector<Slot> area(kSlots);
    std::vector<char> values(size_t(c.size) * kSlots);
    std::vector<sb2> inds(kSlots);
    std::vector<ub2> lens(kSlots), codes(kSlots);
    OCIDefine* d = nullptr;
    if (c.layout == Layout::Structs) {
      EXPECT_EQ(OCIDefineByPos(st, &d, s.err, 1, area[0].value, c.size, c.type, &area[0].ind, &area[0].len,
                               &area[0].rcode, OCI_DEFAULT),
                OCI_SUCCESS);
      EXPECT_EQ(OCIDefineArrayOfStruct(d, s.err, sizeof(Slot), sizeof(Slot), sizeof(Slot), sizeof(Slot)), OCI_SUCCESS);
    } else {
      const bool ind = c.layout != Layout::NoIndicator, rest = c.layout != Layout::IndicatorOnly,
                 code = rest && c.layout != Layout::NoCode;
      EXPECT_EQ(OCIDefineByPos(st, &d, s.err, 1, values.data(), c.size, c.type, ind ? inds.data() : nullptr,
                               rest ? lens.data() : nullptr, code ? codes.data() : nullptr, OCI_DEFAULT),
                OCI_SUCCESS);
    }
    // Past row 0, read ahead by the execute.
    EXPECT_EQ(OCIStmtFetch(st, s.err, 1, OCI_FETCH_NEXT, OCI_DEFAULT) == OCI_NO_DATA, false);
    if (drained) {
      EXPECT_EQ(s.exec("update MIX set ID = ID where ID < 0"), OCI_SUCCESS) << s.error();
    }
    for (size_t guard = 0; guard < rows; ++guard) {
      std::memset(area.data(), 0xAB, area.size() * sizeof(Slot));
      std::memset(values.data(), 0xAB, values.size());
      std::memset(inds.data(), 0xAB, inds.size() * sizeof(sb2));
      std::memset(lens.data(), 0xAB, lens.size() * sizeof(ub2));
      std::memset(codes.data(), 0xAB, codes.size() * sizeof(ub2));
      sword rc = OCIStmtFetch(st, s.err, c.rows, OCI_FETCH_NEXT, OCI_DEFAULT);
      ub4 got = 0;
      OCIAttrGet(st, OCI_HTYPE_STMT, &got, nullptr, OCI_ATTR_ROWS_FETCHED, s.err);
      std::string call = std::to_string(rc) + " " + std::to_string(got);
      if (rc != OCI_SUCCESS) call += " " + s.error();
      if (c.layout == Layout::Structs) {
        call.append(reinterpret_cast<const char*>(area.data()), area.size() * sizeof(Slot));
      } else {
        call.append(values.data(), values.size());
        call.append(reinterpret_cast<const char*>(inds.data()), inds.size() * sizeof(sb2));
        call.append(reinterpret_cast<const char*>(lens.data()), lens.size() * sizeof(ub2));
        call.append(reinterpret_cast<const char*>(codes.data()), codes.size() * sizeof(ub2));
      }
      out.calls.push_back(call);
      if (rc == OCI_NO_DATA) break;
    }
    OCIHandleFree(st, OCI_HTYPE_STMT);
    return out;
  }

  TempDb db;
  Session s;
  size_t rows = 0;
};

TEST_F(FetchTest, RowsStraightFromSqliteMatchTheGeneralConversions) {
  const DefineCase cases[] = {
      {"V", SQLT_FLT, 8, Layout::Arrays, 1},       {"V", SQLT_FLT, 8, Layout::Structs, 3},
      {"V", SQLT_FLT, 4, Layout::Arrays, 1},       {"V", SQLT_INT, 4, Layout::Arrays, 1},
      {"V", SQLT_INT, 4, Layout::Structs, 3},      {"V", SQLT_INT, 8, Layout::Arrays, 1},
      {"V", SQLT_INT, 2, Layout::Arrays, 1},       {"V", SQLT_INT, 1, Layout::Arrays, 1},
      {"V", SQLT_UIN, 4, Layout::Arrays, 1},       {"V", SQLT_STR, 8, Layout::Arrays, 1},
      {"V", SQLT_STR, 8, Layout::Structs, 3},      {"V", SQLT_STR, 1, Layout::Arrays, 1},
      {"V", SQLT_STR, 4001, Layout::Arrays, 1},    {"V", SQLT_STR, 4001, Layout::Structs, 4},
      {"V", SQLT_AVC, 8, Layout::Arrays, 2},       {"V", SQLT_CHR, 8, Layout::Arrays, 1},
      {"V", SQLT_AFC, 8, Layout::Arrays, 1},       {"V", SQLT_BIN, 8, Layout::Arrays, 1},
      {"V", SQLT_DAT, 7, Layout::Arrays, 1},       {"V", SQLT_STR, 8, Layout::NoIndicator, 1},
      {"V", SQLT_FLT, 8, Layout::NoIndicator, 2},  {"V", SQLT_FLT, 8, Layout::IndicatorOnly, 4},
      {"V", SQLT_STR, 12, Layout::IndicatorOnly, 3}, {"D", SQLT_DAT, 7, Layout::Arrays, 1},
      {"D", SQLT_DAT, 7, Layout::Structs, 3},      {"D", SQLT_DAT, 8, Layout::IndicatorOnly, 2},
      {"D", SQLT_DAT, 7, Layout::NoIndicator, 1},  {"D", SQLT_STR, 20, Layout::Arrays, 1},
      {"D", SQLT_STR, 9, Layout::Arrays, 1},       {"D", SQLT_FLT, 8, Layout::Arrays, 1},
      {"D", SQLT_INT, 4, Layout::Arrays, 1},       {"ID", SQLT_STR, 3, Layout::Arrays, 1},
      {"ID", SQLT_STR, 2, Layout::Structs, 4},     {"ID * 100000000", SQLT_INT, 4, Layout::Arrays, 4},
      {"V", SQLT_FLT, 8, Layout::NoCode, 3},       {"V", SQLT_INT, 4, Layout::NoCode, 1},
      {"V", SQLT_STR, 8, Layout::NoCode, 2},       {"D", SQLT_DAT, 7, Layout::NoCode, 3},
      {"V", SQLT_STR, 4001, Layout::NoCode, 4},
  };
  for (const DefineCase& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " type " + std::to_string(c.type) + " size " + std::to_string(c.size) +
                 " layout " + std::to_string(int(c.layout)) + " rows " + std::to_string(c.rows));
    Outcome general = run(c, true), direct = run(c, false);
    ASSERT_EQ(general.calls.size(), direct.calls.size());
    for (size_t k = 0; k < general.calls.size(); ++k)
      EXPECT_EQ(firstDifference(general.calls[k], direct.calls[k]), "") << "call " << k;
  }
}

// A row the query fails to make ends the cursor: every fetch after it is out of sequence, never
// "no more rows", until the statement runs again.
TEST(FetchFailure, AFetchAfterAFailedFetchIsOutOfSequence) {
  TempDb db;
  Session s;
  ASSERT_EQ(s.logon("scott", "tiger", db.dir), OCI_SUCCESS) << s.error();
  OCIStmt* st = s.prepare("select level n, 1 / (level - 300) x from dual connect by level <= 700");
  int n[100];
  OCIDefine* d = nullptr;
  ASSERT_EQ(OCIDefineByPos(st, &d, s.err, 1, n, sizeof n[0], SQLT_INT, nullptr, nullptr, nullptr, OCI_DEFAULT),
            OCI_SUCCESS);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_EQ(OCIStmtExecute(s.svc, st, s.err, 0, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS) << s.error();
    std::vector<std::string> calls;
    for (int call = 0; call < 6; ++call) {
      sword rc = OCIStmtFetch(st, s.err, 100, OCI_FETCH_NEXT, OCI_DEFAULT);
      const std::string error = rc == OCI_SUCCESS ? std::string() : " " + s.error();
      ub4 got = 0;
      OCIAttrGet(st, OCI_HTYPE_STMT, &got, nullptr, OCI_ATTR_ROWS_FETCHED, s.err);
      calls.push_back(std::to_string(got) + error);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"100", "100", "99 ORA-01476: divisor is equal to zero",
                                                "0 ORA-01002: fetch out of sequence",
                                                "0 ORA-01002: fetch out of sequence",
                                                "0 ORA-01002: fetch out of sequence"}));
    EXPECT_EQ(n[98], 299);
  }
  OCIHandleFree(st, OCI_HTYPE_STMT);
}

}  // namespace fetchpaths
