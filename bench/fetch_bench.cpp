// The fetch path from the bundled engine to a field's text, over a six-column
// report table: SQLite's own stepping of the rows (the baseline: on a new
// connection each time, and on one kept open as the client keeps its own), the OCI
// calls with arrays of 25 and 1000 rows, TOracleQuery reading every field as
// text and TOracleDataSet (ReadBuffer 25) walking every field AsString.
// Then a filtered dataset: open and Last under a filter that half the rows pass, at 100,000,
// 200,000 and 400,000 rows, against the same without the filter.
//   fetch_bench [--rows N] [--reps R] [--only n|a|b|c|d]   (--only: one path, R times, for a profiler)
// FETCH_BENCH_RESERVE=bytes sets the memory kept for reuse by the record stores.
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <vector>

#include "bench/BenchDatabase.h"
#include "oracle/OracleData.h"
#include "platform/Forms.h"
#include "platform/LargeBlocks.h"

namespace {

int Rows = 100000;
int Reps = 5;
char Only = 0;

// The paths run in turn, Reps rounds, so that the load of a busy machine falls
// on all of them alike; each path's median is reported, of the wall time and
// of the processor time the process used (which a crowded machine disturbs less).
struct TTimes {
  std::vector<double> Wall, Cpu;
};

double CpuSeconds() {
  timespec T{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
  return double(T.tv_sec) + double(T.tv_nsec) / 1e9;
}

TTimes Medians(const std::vector<std::function<void()>>& Paths) {
  std::vector<std::vector<double>> Wall(Paths.size()), Cpu(Paths.size());
  for (int I = 0; I < Reps; ++I)
    for (size_t P = 0; P < Paths.size(); ++P) {
      auto Start = std::chrono::steady_clock::now();
      double CpuStart = CpuSeconds();
      Paths[P]();
      Cpu[P].push_back(CpuSeconds() - CpuStart);
      Wall[P].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count());
    }
  auto Median = [](std::vector<double>& T) {
    std::sort(T.begin(), T.end());
    return T[T.size() / 2];
  };
  TTimes Result;
  for (size_t P = 0; P < Paths.size(); ++P) {
    Result.Wall.push_back(Median(Wall[P]));
    Result.Cpu.push_back(Median(Cpu[P]));
  }
  return Result;
}

// Fills the table straight through SQLite in the stored form of the bundled
// client (dates as 'YYYY-MM-DD HH:MM:SS' text), which is much quicker than
// binding arrays for millions of rows.
void Fill(const String& File, const char* Table, int Count) {
  sqlite3* Db = nullptr;
  if (sqlite3_open(File.c_str(), &Db) != SQLITE_OK) {
    std::fprintf(stderr, "cannot open %s\n", File.c_str());
    std::exit(1);
  }
  sqlite3_exec(Db, "begin", nullptr, nullptr, nullptr);
  sqlite3_stmt* St = nullptr;
  sqlite3_prepare_v2(Db, (String("insert into ") + Table + " values (?, ?, ?, ?, ?, ?)").c_str(), -1, &St, nullptr);
  const char* Names[] = {"SMITH", "ALLEN", "SCOTT", "JONES", "STONE", "BLAKE", "SANDS", "KING"};
  char Text[160];
  for (int I = 0; I < Count; ++I) {
    sqlite3_bind_int64(St, 1, I + 1);
    std::snprintf(Text, sizeof Text, "%s %d", Names[I % 8], I);
    sqlite3_bind_text(St, 2, Text, -1, SQLITE_TRANSIENT);
    std::snprintf(Text, sizeof Text, "%04d-%02d-%02d %02d:%02d:%02d", 2000 + I % 25, 1 + I % 12, 1 + I % 28,
                  I % 7 == 0 ? 0 : I % 24, I % 7 == 0 ? 0 : I % 60, I % 7 == 0 ? 0 : (I * 7) % 60);
    sqlite3_bind_text(St, 3, Text, -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(St, 4, double((I * 37) % 10000000) / 100);
    if (I % 10 == 3) sqlite3_bind_null(St, 5);
    else {
      std::snprintf(Text, sizeof Text, "Remark on order %d of customer %s, shipped by sea", I, Names[(I / 8) % 8]);
      sqlite3_bind_text(St, 5, Text, -1, SQLITE_TRANSIENT);
    }
    sqlite3_bind_int(St, 6, I % 1000);
    if (sqlite3_step(St) != SQLITE_DONE) {
      std::fprintf(stderr, "insert: %s\n", sqlite3_errmsg(Db));
      std::exit(1);
    }
    sqlite3_reset(St);
  }
  sqlite3_finalize(St);
  sqlite3_exec(Db, "commit", nullptr, nullptr, nullptr);
  sqlite3_close(Db);
}

// A connection opened as the bundled client opens a session's (without SQLite's per-call
// locking), or SQLite's default one.
sqlite3* OpenBaseline(const String& File, bool AsClient) {
  sqlite3* Db = nullptr;
  int Flags = AsClient ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX : SQLITE_OPEN_READONLY;
  if (sqlite3_open_v2(File.c_str(), &Db, Flags, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "cannot open %s\n", File.c_str());
    std::exit(1);
  }
  return Db;
}

size_t SqliteWalk(sqlite3* Db) {
  sqlite3_stmt* St = nullptr;
  sqlite3_prepare_v2(Db, "select * from T", -1, &St, nullptr);
  size_t Sum = 0;
  while (sqlite3_step(St) == SQLITE_ROW) {
    for (int C = 0; C < 6; ++C) {
      int Type = sqlite3_column_type(St, C);
      if (Type == SQLITE_TEXT) Sum += size_t(sqlite3_column_bytes(St, C));
      else if (Type == SQLITE_INTEGER) Sum += size_t(sqlite3_column_int64(St, C) & 1);
      else if (Type == SQLITE_FLOAT) Sum += size_t(sqlite3_column_double(St, C) > 0);
    }
  }
  sqlite3_finalize(St);
  return Sum;
}

// On a new connection: its schema read and its page cache cold, with SQLite's locking.
size_t SqliteWalkNew(const String& File) {
  sqlite3* Db = OpenBaseline(File, false);
  size_t Sum = SqliteWalk(Db);
  sqlite3_close(Db);
  return Sum;
}

void Check(sword Status, OCIError* Err) {
  if (Status == OCI_SUCCESS || Status == OCI_SUCCESS_WITH_INFO || Status == OCI_NO_DATA) return;
  OraText Message[512] = {};
  sb4 Code = 0;
  OCI.OCIErrorGet(Err, 1, nullptr, &Code, Message, sizeof Message, OCI_HTYPE_ERROR);
  std::fprintf(stderr, "OCI: %s\n", reinterpret_cast<char*>(Message));
  std::exit(1);
}

// The columns defined as the access layer defines them: numbers as integers or
// doubles, the date in Oracle's seven bytes, text NUL-terminated.
size_t OciWalk(TOracleSession& Session, ub4 Array) {
  OCIError* Err = Session.ErrorHandle();
  OCIStmt* St = nullptr;
  OCI.OCIHandleAlloc(Session.EnvHandle(), reinterpret_cast<dvoid**>(&St), OCI_HTYPE_STMT, 0, nullptr);
  const char* Sql = "select * from t";
  Check(OCI.OCIStmtPrepare(St, Err, (OraText*)Sql, ub4(std::strlen(Sql)), OCI_NTV_SYNTAX, OCI_DEFAULT), Err);
  Check(OCI.OCIStmtExecute(Session.SvcHandle(), St, Err, 0, 0, nullptr, nullptr, OCI_DEFAULT), Err);
  struct Column {
    ub2 Type;
    sb4 Size;
    std::vector<char> Data;
    std::vector<sb2> Ind;
    std::vector<ub2> Len;
  };
  Column Cols[6] = {{SQLT_FLT, 8, {}, {}, {}}, {SQLT_STR, 31, {}, {}, {}},  {SQLT_DAT, 7, {}, {}, {}},
                    {SQLT_FLT, 8, {}, {}, {}}, {SQLT_STR, 101, {}, {}, {}}, {SQLT_INT, 4, {}, {}, {}}};
  for (ub4 C = 0; C < 6; ++C) {
    Column& Col = Cols[C];
    Col.Data.resize(size_t(Col.Size) * Array);
    Col.Ind.resize(Array);
    Col.Len.resize(Array);
    OCIDefine* Def = nullptr;
    Check(OCI.OCIDefineByPos(St, &Def, Err, C + 1, Col.Data.data(), Col.Size, Col.Type, Col.Ind.data(),
                             Col.Len.data(), nullptr, OCI_DEFAULT),
          Err);
  }
  size_t Sum = 0;
  for (;;) {
    sword Status = OCI.OCIStmtFetch(St, Err, Array, OCI_FETCH_NEXT, OCI_DEFAULT);
    Check(Status, Err);
    ub4 Got = 0;
    OCI.OCIAttrGet(St, OCI_HTYPE_STMT, &Got, nullptr, OCI_ATTR_ROWS_FETCHED, Err);
    for (ub4 R = 0; R < Got; ++R) Sum += Cols[1].Len[R] + size_t(Cols[4].Ind[R] == 0);
    if (Status == OCI_NO_DATA) break;
  }
  OCI.OCIHandleFree(St, OCI_HTYPE_STMT);
  return Sum;
}

size_t QueryWalk(TOracleSession& Session) {
  TOracleQuery Q(nullptr);
  Q.SetSession(&Session);
  Q.SetReadBuffer(25);
  Q.SQL()->SetText("select * from t");
  Q.Execute();
  size_t Sum = 0;
  for (; !Q.Eof(); Q.Next())
    for (Integer C = 0; C < Q.FieldCount(); ++C) Sum += Q.FieldAsString(C).size();
  return Sum;
}

// Open and Last of the first N rows of table F, under a filter that half the rows pass or
// without one; the number of visible records.
Integer FilteredOpenLast(TOracleSession& Session, int N, bool Filtered) {
  TOracleDataSet Q(nullptr);
  Q.SetSession(&Session);
  Q.SetReadBuffer(25);
  Q.SQL()->SetText("select * from f where id <= " + IntToStr(N));
  if (Filtered) {
    Q.SetFilter("GRADE < 500");
    Q.SetFiltered(true);
  }
  Q.Open();
  Q.Last();
  return Q.RecordCount();
}

size_t DataSetWalk(TOracleSession& Session, double* BytesPerRow) {
  TOracleDataSet Q(nullptr);
  Q.SetSession(&Session);
  Q.SetReadBuffer(25);
  Q.SQL()->SetText("select * from t");
  // The heap's bytes in use and the large blocks of the record store and its list.
  auto InUse = [] {
    struct mallinfo2 M = mallinfo2();
    return double(M.uordblks + M.hblkhd) + double(LargeBlockBytesInUse());
  };
  double Before = InUse();
  Q.Open();
  Q.Last();
  if (BytesPerRow) *BytesPerRow = (InUse() - Before) / Rows;
  size_t Sum = 0;
  Integer Count = Q.FieldCount();
  for (Q.First(); !Q.Eof(); Q.Next())
    for (Integer C = 0; C < Count; ++C) Sum += Q.Fields()->Fields(C)->AsString().size();
  return Sum;
}

}  // namespace

int main(int argc, char** argv) {
  for (int I = 1; I + 1 < argc; ++I) {
    if (std::strcmp(argv[I], "--rows") == 0) Rows = std::max(1, std::atoi(argv[++I]));
    else if (std::strcmp(argv[I], "--reps") == 0) Reps = std::max(1, std::atoi(argv[++I]));
    else if (std::strcmp(argv[I], "--only") == 0) Only = argv[++I][0];
  }
  InitApplication();
  if (const char* Reserve = getenv("FETCH_BENCH_RESERVE")) SetLargeBlockReserve(std::size_t(atol(Reserve)));
  String Root = MakeBenchDatabase("fetch-bench");
  TOracleSession Session(nullptr);
  Session.SetLogonUsername("scott/tiger@bench");
  Session.LogOn();
  for (const char* Table : {"t", "f"})
    Session.ExecSQL(String("create table ") + Table +
                        " (id number, name varchar2(30), hired date, amount number(10,2), "
                        "remark varchar2(100), grade number(5))",
                    false);
  Session.Commit();
  Fill(Root + "/db/SCOTT.db", "t", Rows);
  sqlite3* Baseline = OpenBaseline(Root + "/db/SCOTT.db", true);

  if (Only) {
    for (int I = 0; I < Reps; ++I) {
      if (Only == 'a') SqliteWalk(Baseline);
      else if (Only == 'n') SqliteWalkNew(Root + "/db/SCOTT.db");
      else if (Only == 'b') OciWalk(Session, 25);
      else if (Only == 'c') QueryWalk(Session);
      else DataSetWalk(Session, nullptr);
    }
    sqlite3_close(Baseline);
    Session.LogOff();
    std::filesystem::remove_all(Root);
    return 0;
  }
  size_t Check0 = 0, TextQuery = 0, TextDataSet = 0;
  TTimes T = Medians({[&] { Check0 = SqliteWalkNew(Root + "/db/SCOTT.db"); },
                       [&] { SqliteWalk(Baseline); },
                       [&] { OciWalk(Session, 25); },
                       [&] { OciWalk(Session, 1000); },
                       [&] { TextQuery = QueryWalk(Session); },
                       [&] { TextDataSet = DataSetWalk(Session, nullptr); }});
  if (Check0 == 0 || TextQuery != TextDataSet) std::fprintf(stderr, "the paths read different texts\n");
  // Measured after the timed runs, when the allocator has settled to its working sizes.
  double BytesPerRow = 0;
  DataSetWalk(Session, &BytesPerRow);

  // Ratios to both baselines: the new connection pays a cold page cache and SQLite's locking,
  // which the client's kept connection does not.
  auto Line = [&](const char* Name, size_t P) {
    std::printf("%-36s %7.1f ms per 100,000 rows %6.2f x SQLite, %6.2f x kept connection"
                "   (processor time %6.2f x, %6.2f x)\n",
                Name, T.Wall[P] * 1000 * 100000 / Rows, T.Wall[P] / T.Wall[0], T.Wall[P] / T.Wall[1],
                T.Cpu[P] / T.Cpu[0], T.Cpu[P] / T.Cpu[1]);
  };
  std::printf("fetch_bench: %d rows, median of %d interleaved runs\n", Rows, Reps);
  Line("(a) SQLite stepping, new connection", 0);
  Line("(a) SQLite stepping, kept connection", 1);
  Line("(b) OCI calls, arrays of 25", 2);
  Line("(b) OCI calls, arrays of 1000", 3);
  Line("(c) TOracleQuery, every field text", 4);
  Line("(d) TOracleDataSet, AsString", 5);
  std::printf("dataset memory: %.0f bytes per row\n", BytesPerRow);

  // Under a filter that half the rows pass, open and Last against the same without a filter.
  const int Sizes[] = {100000, 200000, 400000};
  Fill(Root + "/db/SCOTT.db", "f", Sizes[2]);
  std::vector<std::function<void()>> Paths;
  Integer Shown[3][2] = {};
  for (int K = 0; K < 3; ++K)
    for (int Filtered = 0; Filtered < 2; ++Filtered)
      Paths.push_back([&, K, Filtered] { Shown[K][Filtered] = FilteredOpenLast(Session, Sizes[K], Filtered); });
  TTimes F = Medians(Paths);
  for (int K = 0; K < 3; ++K) {
    if (Shown[K][1] * 2 != Shown[K][0]) std::fprintf(stderr, "the filter let %d of %d rows pass\n", Shown[K][1], Shown[K][0]);
    std::printf("(e) filtered open and Last, %7d rows %9.1f ms  %6.2f x unfiltered (%.1f ms)\n", Sizes[K],
                F.Wall[2 * K + 1] * 1000, F.Wall[2 * K + 1] / F.Wall[2 * K], F.Wall[2 * K] * 1000);
  }
  sqlite3_close(Baseline);
  Session.LogOff();
  std::filesystem::remove_all(Root);
  return 0;
}
