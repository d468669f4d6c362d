// The fetch path from the bundled engine to a field's text, over a six-column report table,
// against SQLite stepping the same rows on a connection opened as the client opens its own
// (kept open, without SQLite's per-call locking, the file read through a map): the baseline
// of every ratio. A second line steps them on a new connection with SQLite's defaults. The paths: the OCI calls with
// arrays of 25 and 1000 rows, TOracleQuery reading every field as text and TOracleDataSet
// (ReadBuffer 25) opened, taken to its last record and walked reading every field's text; each
// of the two reads its texts into a space of the walk's own (FieldText, AsText), as the paths
// that read many rows do, and again as strings (FieldAsString, AsString).
// Each line gives the median of the rounds with their spread, in milliseconds and as a ratio
// to the baseline taken within each round; --instructions adds callgrind's instructions per
// row, which a loaded machine does not disturb.
// Then the growth of the same paths at 10,000, 100,000 and 1,000,000 rows, and a filtered
// dataset (open and Last under a filter that half the rows pass) against the same unfiltered.
// The record store's bytes per row of the main table, of a column of texts and of the same
// texts computed by the query ('row ' || id): the computed column's slot is as wide as its
// described size. The goals are held against what the machine's load does not move: the
// processor time, and the instructions when they are counted; the wall time stands beside.
// (d), both walks, at 10,000 and 100,000 rows is judged again over several process starts (--starts),
// by wall and processor time: where a process's memory lies moves its times from one start
// to the next, which the rounds of one start do not show.
// The heap is the program's own: nothing here sets it.
//   fetch_bench [--rows N] [--reps R] [--sizes N,N,N] [--starts S] [--instructions]
//   fetch_bench --only n|a|b|B|c|C|d|D [--reps R]    (one path, R times, for a profiler)
// FETCH_BENCH_RESERVE=bytes sets the memory kept for reuse by the record stores.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchCallgrind.h"
#include "bench/BenchDatabase.h"
#include "bench/BenchRounds.h"
#include "oracle/OracleData.h"
#include "platform/Forms.h"
#include "platform/LargeBlocks.h"

namespace {

int Rows = 100000;
int Reps = 5;
int Starts = 5;
char Only = 0;
std::vector<int> Sizes = {10000, 100000, 1000000};

// Fills the table straight through SQLite in the stored form of the bundled
// client (dates as 'YYYY-MM-DD HH:MM:SS' text), which is much quicker than
// binding arrays for millions of rows.
void Fill(const String& File, const String& Table, int Count) {
  sqlite3* Db = nullptr;
  if (sqlite3_open(File.c_str(), &Db) != SQLITE_OK) {
    std::fprintf(stderr, "cannot open %s\n", File.c_str());
    std::exit(1);
  }
  sqlite3_exec(Db, "begin", nullptr, nullptr, nullptr);
  sqlite3_stmt* St = nullptr;
  sqlite3_prepare_v2(Db, ("insert into " + Table + " values (?, ?, ?, ?, ?, ?)").c_str(), -1, &St, nullptr);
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

// A connection opened as the bundled client opens a session's (read and write, without
// SQLite's per-call locking, the file in WAL mode and read through a map of 1 GB), or
// SQLite's default one. The client's settings are the baseline's, so that each ratio
// compares like with like.
sqlite3* OpenBaseline(const String& File, bool AsClient) {
  sqlite3* Db = nullptr;
  int Flags = AsClient ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX : SQLITE_OPEN_READONLY;
  if (sqlite3_open_v2(File.c_str(), &Db, Flags, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "cannot open %s\n", File.c_str());
    std::exit(1);
  }
  if (AsClient)
    sqlite3_exec(Db, "PRAGMA mmap_size=1073741824; PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON;", nullptr,
                 nullptr, nullptr);
  return Db;
}

size_t SqliteWalk(sqlite3* Db, const String& Table) {
  sqlite3_stmt* St = nullptr;
  sqlite3_prepare_v2(Db, ("select * from " + Table).c_str(), -1, &St, nullptr);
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
size_t SqliteWalkNew(const String& File, const String& Table) {
  sqlite3* Db = OpenBaseline(File, false);
  size_t Sum = SqliteWalk(Db, Table);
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
size_t OciWalk(TOracleSession& Session, const String& Table, ub4 Array) {
  OCIError* Err = Session.ErrorHandle();
  OCIStmt* St = nullptr;
  OCI.OCIHandleAlloc(Session.EnvHandle(), reinterpret_cast<dvoid**>(&St), OCI_HTYPE_STMT, 0, nullptr);
  String Text = "select * from " + Table;
  const char* Sql = Text.c_str();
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

// Every field's text read into the walk's own space (FieldText), or made a string of its
// own (FieldAsString); a walk of its own for each, so that neither pays for the choice.
template <bool Strings>
size_t QueryWalk(TOracleSession& Session, const String& Table) {
  TOracleQuery Q(nullptr);
  Q.SetSession(&Session);
  Q.SetReadBuffer(25);
  Q.SQL()->SetText("select * from " + Table);
  Q.Execute();
  size_t Sum = 0;
  TTextSpace Space;
  for (; !Q.Eof(); Q.Next())
    for (Integer C = 0; C < Q.FieldCount(); ++C) {
      if constexpr (Strings) Sum += Q.FieldAsString(C).size();
      else Sum += Q.FieldText(C, Space).size();
    }
  return Sum;
}

// The same for the dataset's fields: AsText or AsString.
template <bool Strings>
size_t DataSetWalk(TOracleSession& Session, const String& Table) {
  TOracleDataSet Q(nullptr);
  Q.SetSession(&Session);
  Q.SetReadBuffer(25);
  Q.SQL()->SetText("select * from " + Table);
  Q.Open();
  Q.Last();
  size_t Sum = 0;
  Integer Count = Q.FieldCount();
  TTextSpace Space;
  for (Q.First(); !Q.Eof(); Q.Next())
    for (Integer C = 0; C < Count; ++C) {
      TField* F = Q.Fields()->Fields(C);
      if constexpr (Strings) Sum += F->AsString().size();
      else Sum += F->AsText(Space).size();
    }
  return Sum;
}

// The record store's bytes per row of a query taken to its last record: its chunks and its
// list of records (a blob's bytes, which these queries have none of, live beside).
double StoreBytesPerRow(TOracleSession& Session, const String& SQL) {
  TOracleDataSet Q(nullptr);
  Q.SetSession(&Session);
  Q.SetReadBuffer(25);
  Q.SQL()->SetText(SQL);
  Q.Open();
  Q.Last();
  const TRecordDataList* Store = Q.Records();
  double Bytes = double(Store->Count()) * sizeof(Pointer);
  for (Integer I = 0; I < Store->ChunkCount(); ++I)
    Bytes += double(Store->ChunkCapacity(I)) * Q.FullRecordSize() + 16;
  return Bytes / std::max<Integer>(1, Store->Count());
}

// Open and Last of the table, under a filter that half the rows pass or without one; the
// number of visible records.
Integer FilteredOpenLast(TOracleSession& Session, const String& Table, bool Filtered) {
  TOracleDataSet Q(nullptr);
  Q.SetSession(&Session);
  Q.SetReadBuffer(25);
  Q.SQL()->SetText("select * from " + Table);
  if (Filtered) {
    Q.SetFilter("GRADE < 500");
    Q.SetFiltered(true);
  }
  Q.Open();
  Q.Last();
  return Q.RecordCount();
}

// The paths over the main table, by the letter --only names them with.
struct TPath {
  char Letter;
  const char* Name;
};
const TPath Paths[] = {
    {'a', "(a) SQLite stepping, kept connection"}, {'n', "(a) SQLite stepping, new connection"},
    {'b', "(b) OCI calls, arrays of 25"},           {'B', "(b) OCI calls, arrays of 1000"},
    {'c', "(c) TOracleQuery, FieldText"},          {'C', "(c) TOracleQuery, FieldAsString"},
    {'d', "(d) TOracleDataSet, AsText"},             {'D', "(d) TOracleDataSet, AsString"},
};

struct TBench {
  String Root, File;
  TOracleSession* Session = nullptr;
  sqlite3* Kept = nullptr;

  size_t Run(char Letter, const String& Table) {
    switch (Letter) {
      case 'a': return SqliteWalk(Kept, Table);
      case 'n': return SqliteWalkNew(File, Table);
      case 'b': return OciWalk(*Session, Table, 25);
      case 'B': return OciWalk(*Session, Table, 1000);
      case 'c': return QueryWalk<false>(*Session, Table);
      case 'C': return QueryWalk<true>(*Session, Table);
      case 'd': return DataSetWalk<false>(*Session, Table);
      default: return DataSetWalk<true>(*Session, Table);
    }
  }
};

// Instructions per row of each path, each run alone under callgrind on the bench's own
// database: one round to warm the caches, then Reps rounds counted. Empty when valgrind did not run.
std::vector<double> CountInstructions(const TBench& B) {
  std::vector<double> PerRow;
  for (const TPath& P : Paths) {
    const std::vector<double> Counts = CountSteps(
        "--db " + B.Root + " --only " + P.Letter + " --reps " + std::to_string(Reps), B.Root);
    if (Counts.empty() || Counts[0] <= 0) {
      std::printf("instructions: valgrind did not run\n");
      return {};
    }
    PerRow.push_back(Counts[0] / Reps / Rows);
  }
  std::printf("\ninstructions per row (callgrind, %d rounds after one to warm up)\n", Reps);
  for (size_t I = 0; I < PerRow.size(); ++I)
    std::printf("%-38s %7.0f   %5.2f x\n", Paths[I].Name, PerRow[I], PerRow[I] / PerRow[0]);
  return PerRow;
}

// One path Reps times after a round to warm up, counted by callgrind when it runs under it.
void RunOnly(TBench& B) {
  B.Run(Only, "t");
  CountedStep([&] {
    for (int I = 0; I < Reps; ++I) B.Run(Only, "t");
  });
}

// The dataset's walks, by text and by string.
const char DataSetLetters[] = {'d', 'D'};

// (d) against SQLite stepping at the sizes of 10,000 and 100,000 rows, in rounds: one line a
// size and walk, "<rows> <letter> <processor time ratio> <wall ratio>" (the medians of the
// rounds), for the run that started this one.
void PrintDataSetRatios(TBench& B) {
  for (int N : Sizes) {
    if (N != 10000 && N != 100000) continue;
    const String Table = "s" + std::to_string(N);
    const int Times = TRounds::TimesFor(N, Sizes.back());
    std::vector<std::function<void()>> Sized;
    for (char Letter : {'a', DataSetLetters[0], DataSetLetters[1]})
      Sized.push_back([&, Letter] {
        for (int I = 0; I < Times; ++I) B.Run(Letter, Table);
      });
    const TRounds S = RunRounds(Sized, Reps);
    for (size_t P = 1; P <= std::size(DataSetLetters); ++P)
      std::printf("%d %c %.4f %.4f\n", N, DataSetLetters[P - 1], S.CpuRatio(P, 0).Median, S.WallRatio(P, 0).Median);
  }
}

// The ratios of (d) in Count new processes on this run's database: by size and walk (its place
// in DataSetLetters), each start's processor time and wall ratio.
using TStartRatios = std::map<std::pair<int, size_t>, std::pair<std::vector<double>, std::vector<double>>>;
TStartRatios DataSetRatiosOverStarts(const TBench& B, int Count) {
  TStartRatios Result;
  String SizeList;
  for (int N : Sizes) SizeList += (SizeList.empty() ? "" : ",") + std::to_string(N);
  const String Command = "/proc/" + std::to_string(getpid()) + "/exe --db " + B.Root + " --dataset-ratios --sizes " +
                         SizeList + " --reps " + std::to_string(Reps);
  for (int Start = 0; Start < Count; ++Start) {
    FILE* Out = popen(Command.c_str(), "r");
    if (!Out) break;
    int N = 0;
    char Letter = 0;
    double Cpu = 0, Wall = 0;
    while (std::fscanf(Out, "%d %c %lf %lf", &N, &Letter, &Cpu, &Wall) == 4) {
      const size_t Walk = Letter == DataSetLetters[0] ? 0 : 1;
      Result[{N, Walk}].first.push_back(Cpu);
      Result[{N, Walk}].second.push_back(Wall);
    }
    pclose(Out);
  }
  return Result;
}

std::vector<int> ParseSizes(const char* Text) {
  std::vector<int> Result;
  for (const char* P = Text; *P;) {
    Result.push_back(std::max(1, std::atoi(P)));
    P = std::strchr(P, ',');
    if (!P) break;
    ++P;
  }
  return Result;
}

}  // namespace

int main(int argc, char** argv) {
  bool Instructions = false, DataSetRatiosOnly = false;
  const char* Db = nullptr;
  for (int I = 1; I < argc; ++I) {
    if (std::strcmp(argv[I], "--instructions") == 0) Instructions = true;
    else if (std::strcmp(argv[I], "--dataset-ratios") == 0) DataSetRatiosOnly = true;
    else if (I + 1 >= argc) break;
    else if (std::strcmp(argv[I], "--rows") == 0) Rows = std::max(1, std::atoi(argv[++I]));
    else if (std::strcmp(argv[I], "--reps") == 0) Reps = std::max(1, std::atoi(argv[++I]));
    else if (std::strcmp(argv[I], "--only") == 0) Only = argv[++I][0];
    else if (std::strcmp(argv[I], "--sizes") == 0) Sizes = ParseSizes(argv[++I]);
    else if (std::strcmp(argv[I], "--starts") == 0) Starts = std::max(0, std::atoi(argv[++I]));
    else if (std::strcmp(argv[I], "--db") == 0) Db = argv[++I];
  }
  InitApplication();
  if (const char* Reserve = getenv("FETCH_BENCH_RESERVE")) SetLargeBlockReserve(std::size_t(atol(Reserve)));
  TBench B;
  if (Db) {
    // A run under callgrind, or a start of its own, on the database of the run that started it.
    B.Root = Db;
    OCIDLL = LITEOCI_LIBRARY;
  } else {
    B.Root = MakeBenchDatabase("fetch-bench");
  }
  B.File = B.Root + "/db/SCOTT.db";
  TOracleSession Session(nullptr);
  B.Session = &Session;
  Session.SetLogonUsername("scott/tiger@bench");
  Session.LogOn();
  std::vector<String> Scaled;
  for (int N : Sizes) Scaled.push_back("s" + std::to_string(N));
  if (!Db) {
    std::vector<String> Tables = {"t"};
    Tables.insert(Tables.end(), Scaled.begin(), Scaled.end());
    for (const String& Table : Tables)
      Session.ExecSQL("create table " + Table +
                          " (id number, name varchar2(30), hired date, amount number(10,2), "
                          "remark varchar2(100), grade number(5))",
                      false);
    Session.ExecSQL("create table texts (id number, txt varchar2(20))", false);
    Session.Commit();
    Fill(B.File, "t", Rows);
    Session.ExecSQL("insert into texts select id, 'row ' || id from t", false);
    Session.Commit();
  }
  B.Kept = OpenBaseline(B.File, true);
  auto Finish = [&] {
    sqlite3_close(B.Kept);
    Session.LogOff();
    if (!Db) std::filesystem::remove_all(B.Root);
  };
  if (Only || DataSetRatiosOnly) {
    if (Only) RunOnly(B);
    else PrintDataSetRatios(B);
    Finish();
    return 0;
  }

  std::vector<size_t> Sums(std::size(Paths));
  std::vector<std::function<void()>> Timed;
  for (size_t P = 0; P < std::size(Paths); ++P) Timed.push_back([&, P] { Sums[P] = B.Run(Paths[P].Letter, "t"); });
  TRounds T = RunRounds(Timed, Reps);
  if (Sums[0] == 0 || Sums[0] != Sums[1] || Sums[4] != Sums[5] || Sums[4] != Sums[6] || Sums[4] != Sums[7])
    std::fprintf(stderr, "the paths read different texts\n");
  const double TableBytes = StoreBytesPerRow(Session, "select * from t");
  const double PlainBytes = StoreBytesPerRow(Session, "select txt from texts");
  const double ComputedBytes = StoreBytesPerRow(Session, "select 'row ' || id from texts");

  std::printf("fetch_bench: %d rows, %d interleaved rounds; the median of the rounds (lowest-highest);\n"
              "ratios to SQLite stepping on a connection kept as the client keeps its own, taken per round\n",
              Rows, Reps);
  std::printf("%-38s %-32s %-26s %s\n", "", "wall per 100,000 rows", "wall ratio", "processor time ratio");
  for (size_t P = 0; P < std::size(Paths); ++P)
    std::printf("%-38s %-32s %-26s %s\n", Paths[P].Name, MsText(T.WallOf(P), 100000.0 / Rows).c_str(),
                RatioText(T.WallRatio(P, 0)).c_str(), RatioText(T.CpuRatio(P, 0)).c_str());
  std::printf("\nthe record store's bytes per row: the table %.0f; a column of texts ('row 1' ...) %.0f, the same "
              "texts computed ('row ' || id) %.0f: %.2f x\n",
              TableBytes, PlainBytes, ComputedBytes, ComputedBytes / PlainBytes);
  bool Ok = ComputedBytes <= 2 * PlainBytes;
  std::vector<double> PerRow;
  if (Instructions) PerRow = CountInstructions(B);
  if (!PerRow.empty()) Ok = Ok && PerRow[4] / PerRow[0] <= 1.6;

  // The same paths and the filtered dataset at each size: the ratio to SQLite at that size,
  // and the growth of each path's time from one size to the next.
  for (size_t K = 0; K < Sizes.size(); ++K) Fill(B.File, Scaled[K], Sizes[K]);
  const char Scaling[] = {'a', 'b', 'c', 'd', 'D'};
  std::printf("\ngrowth with the rows (wall medians of %d rounds; ratios to SQLite stepping at that size by wall "
              "and by processor time)\n",
              Reps);
  std::vector<std::vector<double>> Median(std::size(Scaling) + 2);
  // (d) at 10,000 and 100,000 rows, each walk: its ratios by processor time and by wall.
  std::vector<std::pair<std::pair<int, char>, std::pair<TSpread, TSpread>>> DataSetRatios;
  for (size_t K = 0; K < Sizes.size(); ++K) {
    // Small sizes run several times a round, so that each time covers as many rows as the
    // largest and the clock's and the machine's jitter weigh alike on every size.
    const int Times = TRounds::TimesFor(Sizes[K], Sizes.back());
    std::vector<std::function<void()>> Sized;
    for (char Letter : Scaling)
      Sized.push_back([&, Letter, K, Times] {
        for (int I = 0; I < Times; ++I) B.Run(Letter, Scaled[K]);
      });
    Integer Shown[2] = {};
    for (int Filtered = 0; Filtered < 2; ++Filtered)
      Sized.push_back([&, K, Filtered, Times] {
        for (int I = 0; I < Times; ++I) Shown[Filtered] = FilteredOpenLast(Session, Scaled[K], Filtered);
      });
    TRounds S = RunRounds(Sized, Reps);
    S.PerRun(Times);
    if (Shown[1] * 2 != Shown[0]) std::fprintf(stderr, "the filter let %d of %d rows pass\n", Shown[1], Shown[0]);
    for (size_t P = 0; P < Median.size(); ++P) Median[P].push_back(S.WallOf(P).Median);
    for (size_t P = 0; P < std::size(Scaling); ++P) {
      const char* Name = "";
      for (const TPath& Path : Paths)
        if (Path.Letter == Scaling[P]) Name = Path.Name;
      std::printf("%-38s %8d rows %-32s %-26s %s\n", Name, Sizes[K], MsText(S.WallOf(P)).c_str(),
                  RatioText(S.WallRatio(P, 0)).c_str(), RatioText(S.CpuRatio(P, 0)).c_str());
      if ((Scaling[P] == 'd' || Scaling[P] == 'D') && (Sizes[K] == 10000 || Sizes[K] == 100000))
        DataSetRatios.push_back({{Sizes[K], Scaling[P]}, {S.CpuRatio(P, 0), S.WallRatio(P, 0)}});
    }
    std::printf("%-38s %8d rows %-32s %s to unfiltered (%.1f ms)\n", "(e) filtered open and Last", Sizes[K],
                MsText(S.WallOf(std::size(Scaling) + 1)).c_str(),
                RatioText(S.WallRatio(std::size(Scaling) + 1, std::size(Scaling))).c_str(),
                S.WallOf(std::size(Scaling)).Median * 1000);
  }
  for (size_t K = 1; K < Sizes.size(); ++K) {
    std::printf("growth from %d to %d rows (%.0fx the rows):", Sizes[K - 1], Sizes[K],
                double(Sizes[K]) / Sizes[K - 1]);
    const char* Names[] = {"a", "b", "c", "d", "d AsString", "e unfiltered", "e filtered"};
    for (size_t P = 0; P < Median.size(); ++P) std::printf(" %s %.1fx", Names[P], Median[P][K] / Median[P][K - 1]);
    std::printf("\n");
  }

  std::printf("\ngoals, held against processor time and instructions (the wall time beside), and (d) over "
              "process starts by wall as well:\n");
  std::printf("  the computed texts' store within 2 x the column's: %.2f x\n", ComputedBytes / PlainBytes);
  if (PerRow.empty()) std::printf("  (c) within 1.6 x SQLite stepping by instructions: not counted (--instructions)\n");
  else
    std::printf("  (c) within 1.6 x SQLite stepping by instructions: %.2f x (FieldAsString %.2f x)\n",
                PerRow[4] / PerRow[0], PerRow[5] / PerRow[0]);
  auto Walk = [](char Letter) { return Letter == 'd' ? "AsText" : "AsString"; };
  for (const auto& [At, Ratios] : DataSetRatios) {
    std::printf("  (d) %-8s within 2 x SQLite stepping at %d rows: processor time %.2f x, wall %.2f x\n",
                Walk(At.second), At.first, Ratios.first.Median, Ratios.second.Median);
    Ok = Ok && Ratios.first.Median <= 2;
  }
  // Each start's median of its rounds; the median of the starts and their spread.
  for (const auto& [At, Ratios] : DataSetRatiosOverStarts(B, Starts)) {
    const TSpread Cpu = SpreadOf(Ratios.first), Wall = SpreadOf(Ratios.second);
    std::printf("  (d) %-8s within 2 x SQLite stepping at %d rows over %zu process starts: processor time %s, wall %s\n",
                Walk(DataSetLetters[At.second]), At.first, Ratios.first.size(), RatioText(Cpu).c_str(),
                RatioText(Wall).c_str());
    Ok = Ok && Cpu.Median <= 2 && Wall.Median <= 2;
  }
  std::printf("goals: %s\n", Ok ? "kept" : "MISSED");
  Finish();
  return Ok ? 0 : 1;
}
