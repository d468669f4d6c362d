// The database grid's load-all mode over tables of the bundled client, read
// through an Oracle dataset (ReadBuffer 25) opened afresh for every load. The
// baseline is what the dataset itself does to hold every record: Open, then
// Last, at the same number of rows, timed in the same rounds.
//
// Lines (medians of interleaved rounds with their spread, by wall and by
// processor time; ratios taken within each round), and the instructions of
// each step counted by callgrind at each size. The goals are held against what
// the machine's load does not move, the instructions and the processor time;
// the wall time stands beside them. The heap is the program's own: nothing
// here sets it.
//   (b) a grid with egoLoadAllRecords and KeyField ID loading the rows of 10
//       columns, against open + Last: goal within 2 x at 100,000 rows by
//       instructions and by processor time;
//   (c) grouped by a column of 100 values, 200,000 rows against 100,000: goal
//       at most 2.3 x by processor time (group rows found by halving); beside
//       it the memory of each load, held and faulted in afresh: what the large
//       blocks' reserve keeps from one load to the next is a head start that
//       only the first megabytes of each load get; and the instructions a row
//       of each;
//   (d) sorting the loaded rows by a number column and by a text column, each
//       from the order the other left;
//   (e) growth from 10,000 to 100,000 and 1,000,000 rows of open + Last, the
//       load and both sorts: goal instructions per row flat within 1.3 x of
//       the 10,000 rows'; the growth of the wall and processor time beside.
//       Each sort of 1,000,000 rows also within 13 x the processor time of
//       100,000: instructions alone miss the cache and TLB misses of rows
//       spread over the heap, which a loss of locality brings.
//       Every size runs in the same rounds and the growth is taken within
//       each round (10,000 rows run ten times a round).
//
//   dbgrid_loadall [ROUNDS]        ROUNDS (5) rounds of every line, and the counts
//   dbgrid_loadall --rows N [--sorts K] [--cold]
//                                  one load and K (1) of each sort at N rows, for
//                                  valgrind --tool=callgrind or perf: the steps
//                                  are the functions Step* (inclusive counts per
//                                  row); prints the sorts' median wall times,
//                                  each sort after other memory (--cold); under
//                                  callgrind --instr-atstart=no only the sorts are
//                                  simulated, the load runs at full speed
//   dbgrid_loadall --sort-growth [ROUNDS]
//                                  the sorts alone at 100,000 and 1,000,000 rows in
//                                  interleaved rounds, each after other memory: their
//                                  growth, user and system time and page faults
//   dbgrid_loadall --grouped [ROUNDS]
//                                  line (c) alone
//   dbgrid_loadall --grouped-rows N [--loads K]
//                                  K (1) grouped loads at N rows, each with its
//                                  processor and system time, page faults and
//                                  the large blocks it holds; under callgrind
//                                  --instr-atstart=no only the loads are simulated
//   dbgrid_loadall --db ROOT --count TABLE [--grouped]
//                                  (run by the bench under callgrind) each step
//                                  once over the table of an earlier run's database
//                                  (the grouped load only)
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include <sys/resource.h>

#include "bench/BenchCallgrind.h"
#include "bench/BenchDatabase.h"
#include "bench/BenchOrders.h"
#include "bench/BenchRounds.h"
#include "dbgrid/dxDBGrid.h"
#include "oracle/OracleData.h"
#include "platform/Forms.h"
#include "platform/LargeBlocks.h"

namespace {

TOracleSession* Session = nullptr;
TForm* Owner = nullptr;

TOracleDataSet* Query(const String& table) {
  auto* query = new TOracleDataSet(Owner);
  query->SetSession(Session);
  query->SetReadBuffer(25);
  query->SQL()->SetText("select * from " + table + " order by id");
  return query;
}

// The steps, kept apart so that a profile shows each one whole.
[[gnu::noinline]] void StepOpenLast(TOracleDataSet* query) {
  query->Open();
  query->Last();
}

[[gnu::noinline]] void StepLoadAll(TOracleDataSet* query) { query->Open(); }

[[gnu::noipa]] void StepLoadGrouped(TOracleDataSet* query) { query->Open(); }

// noipa: the two sorts' code is alike, and folded into one a profile could not tell them apart.
[[gnu::noipa]] void StepSortNumber(TdxDBTreeListColumn* column) { column->SetSorted(csUp); }

[[gnu::noipa]] void StepSortText(TdxDBTreeListColumn* column) { column->SetSorted(csUp); }

// A load-all grid over the table, its columns made; opening its query loads it.
struct TLoadedGrid {
  TOracleDataSet* Query = nullptr;
  TDataSource* Source = nullptr;
  TdxDBGrid* Grid = nullptr;

  TLoadedGrid(const String& table, const char* groupBy) {
    Query = ::Query(table);
    Source = new TDataSource(Owner);
    Source->SetDataSet(Query);
    Grid = new TdxDBGrid(Owner);
    Grid->SetParent(Owner);
    Grid->SetBounds(0, 0, 1600, 900);
    Query->Open();
    Grid->Updating([&] {
      for (int i = 0; i < Query->FieldCount(); i++) {
        auto* column = static_cast<TdxDBGridColumn*>(Grid->CreateColumn(TdxDBGridColumn::StaticClass()));
        column->SetFieldName(Query->Fields()->Fields(i)->FieldName());
      }
    });
    Query->Close();
    Grid->SetKeyField("ID");
    Grid->SetOptions(Grid->Options() + TdxDBGridOptions{egoLoadAllRecords});
    if (groupBy) Grid->FindColumnByFieldName(groupBy)->SetGroupIndex(0);
    Grid->SetDataSource(Source);
  }
  ~TLoadedGrid() {
    delete Grid;
    delete Source;
    delete Query;
  }
  TdxDBTreeListColumn* Column(const char* field) { return Grid->FindColumnByFieldName(field); }
};

// The paths of one size: 0 open + Last, 1 the load, 2 and 3 the sorts of a grid
// loaded once before the rounds.
enum { OpenLast, Load, SortNumber, SortText, PathCount };
const char* const PathNames[] = {"(a) open + Last", "(b) load-all grid", "(d) sort by a number column",
                                 "(d) sort by a text column"};

struct TSizeFigures {
  int Rows = 0, Times = 1, Loaded = 0;
  bool SortsKept = true;
  String Table;
  std::vector<std::unique_ptr<TOracleDataSet>> Queries;
  std::vector<std::unique_ptr<TLoadedGrid>> Loading, Sorted;
  std::vector<TdxDBTreeListColumn*> Amounts, Customers;
};

// Every path of every size in the same rounds, so that a ratio between sizes is taken within
// a round as a ratio to the baseline is: the load of a busy machine, which changes in the
// minutes a size takes, falls on all sizes alike. Small sizes run Times a round on as many
// datasets and grids (see TRounds::TimesFor); the rounds hold the time of one. Path P of
// size K is K * PathCount + P.
TRounds Measure(std::vector<TSizeFigures>& sizes, int rounds) {
  std::vector<TStagedPath> paths;
  for (TSizeFigures& size : sizes) {
    const String table = size.Table;
    size.Queries.resize(static_cast<size_t>(size.Times));
    size.Loading.resize(static_cast<size_t>(size.Times));
    for (int k = 0; k < size.Times; k++) {
      size.Sorted.push_back(std::make_unique<TLoadedGrid>(table, nullptr));
      size.Sorted.back()->Query->Open();
      size.Amounts.push_back(size.Sorted.back()->Column("AMOUNT"));
      size.Customers.push_back(size.Sorted.back()->Column("CUSTOMER"));
    }
    TSizeFigures* at = &size;
    std::vector<TStagedPath> own(PathCount);
    own[OpenLast] = {[=] {
                       for (auto& query : at->Queries) query.reset(Query(table));
                     },
                     [=] {
                       for (auto& query : at->Queries) StepOpenLast(query.get());
                     },
                     [=] {
                       for (auto& query : at->Queries) query.reset();
                     }};
    own[Load] = {[=] {
                   for (auto& grid : at->Loading) grid = std::make_unique<TLoadedGrid>(table, nullptr);
                 },
                 [=] {
                   for (auto& grid : at->Loading) StepLoadAll(grid->Query);
                 },
                 [=] {
                   at->Loaded = at->Loading[0]->Grid->LoadedRecordCount();
                   for (auto& grid : at->Loading) grid.reset();
                 }};
    // Each sort starts from the order the other left, both sorts cleared untimed.
    auto unsort = [=] {
      for (size_t k = 0; k < at->Amounts.size(); k++) {
        at->Amounts[k]->SetSorted(csNone);
        at->Customers[k]->SetSorted(csNone);
      }
    };
    auto sortedBy = [=](std::vector<TdxDBTreeListColumn*>& columns) {
      for (TdxDBTreeListColumn* column : columns) at->SortsKept = at->SortsKept && column->Sorted() == csUp;
    };
    own[SortNumber] = {unsort,
                       [=] {
                         for (TdxDBTreeListColumn* column : at->Amounts) StepSortNumber(column);
                       },
                       [=] { sortedBy(at->Amounts); }};
    own[SortText] = {unsort,
                     [=] {
                       for (TdxDBTreeListColumn* column : at->Customers) StepSortText(column);
                     },
                     [=] { sortedBy(at->Customers); }};
    paths.insert(paths.end(), own.begin(), own.end());
  }
  TRounds result = RunRounds(paths, rounds);
  for (size_t k = 0; k < sizes.size(); k++)
    for (size_t p = 0; p < PathCount; p++)
      for (auto* each : {&result.Wall, &result.Cpu, &result.System, &result.Faults})
        for (double& seconds : (*each)[k * PathCount + p]) seconds /= sizes[k].Times;
  for (TSizeFigures& size : sizes) {
    size.Sorted.clear();
    size.Amounts.clear();
    size.Customers.clear();
  }
  return result;
}

// Seconds scaled to microseconds a row, median and spread.
std::string PerRowText(const TSpread& s, int rows) {
  char b[64];
  std::snprintf(b, sizeof b, "%6.2f us a row (%.2f-%.2f)", s.Median * 1e6 / rows, s.Low * 1e6 / rows,
                s.High * 1e6 / rows);
  return b;
}

// One step of each path over the table, each counted apart when the run is under
// callgrind, in the order of the paths: open + Last, the load, the sort by a number column and
// the one by a text column (each from the load's order). One untimed open + Last first warms
// the caches and the kept memory, as the rounds' first round does.
void CountEachStep(const String& table) {
  std::unique_ptr<TOracleDataSet> warm(Query(table));
  StepOpenLast(warm.get());
  warm.reset();
  std::unique_ptr<TOracleDataSet> query(Query(table));
  CountedStep([&] { StepOpenLast(query.get()); });
  query.reset();
  TLoadedGrid grid(table, nullptr);
  CountedStep([&] { StepLoadAll(grid.Query); });
  TdxDBTreeListColumn* amount = grid.Column("AMOUNT");
  TdxDBTreeListColumn* customer = grid.Column("CUSTOMER");
  CountedStep([&] { StepSortNumber(amount); });
  amount->SetSorted(csNone);
  CountedStep([&] { StepSortText(customer); });
}

// A grouped load of the table counted, after an untimed open + Last, as CountEachStep counts its steps.
void CountGroupedLoad(const String& table) {
  std::unique_ptr<TOracleDataSet> warm(Query(table));
  StepOpenLast(warm.get());
  warm.reset();
  TLoadedGrid grid(table, "CITY");
  CountedStep([&] { StepLoadGrouped(grid.Query); });
}

rusage Usage() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage;
}

// The fresh memory a step faulted in: its page faults and the system's time (which
// zeroes the pages; on a virtual machine memory given back goes on to the host, and
// the next touch waits on the host to give it again).
struct TLoadCost {
  double Faults = 0, SystemMs = 0;
};

TLoadCost CostSince(const rusage& before) {
  const rusage now = Usage();
  return {double(now.ru_minflt - before.ru_minflt),
          double(now.ru_stime.tv_sec - before.ru_stime.tv_sec) * 1e3 +
              double(now.ru_stime.tv_usec - before.ru_stime.tv_usec) / 1e3};
}

// (c) grouped loads of 100,000 and 200,000 rows in interleaved rounds; prints the line, and
// beside it the memory each load holds and faults in afresh, and tells whether the goal holds.
bool GroupedGrowth(TOracleSession& session, int rounds, const String& root) {
  MakeOrdersTable(session, "orders", 100000, 100);
  MakeOrdersTable(session, "orders2", 200000, 100);
  std::unique_ptr<TLoadedGrid> grid;
  int loaded[2] = {}, groups[2] = {};
  std::size_t held[2] = {};
  std::vector<double> faults[2], systemMs[2];
  std::vector<TStagedPath> grouped;
  for (int i = 0; i < 2; i++)
    grouped.push_back({[&, i] { grid = std::make_unique<TLoadedGrid>(i ? "orders2" : "orders", "CITY"); },
                       [&, i] {
                         const rusage before = Usage();
                         StepLoadGrouped(grid->Query);
                         const TLoadCost cost = CostSince(before);
                         faults[i].push_back(cost.Faults);
                         systemMs[i].push_back(cost.SystemMs);
                       },
                       [&, i] {
                         loaded[i] = grid->Grid->LoadedRecordCount();
                         groups[i] = grid->Grid->Count();
                         held[i] = LargeBlockBytesInUse();
                         grid.reset();
                       }});
  TRounds g = RunRounds(grouped, rounds);
  // The instructions a row of each size, each counted in a run of its own.
  double perRow[2] = {};
  bool counted = CanCountInstructions();
  for (int i = 0; i < 2 && counted; i++) {
    const std::vector<double> counts = CountSteps("--db " + root + " --count " + (i ? "orders2" : "orders") +
                                                       " --grouped",
                                                   root);
    counted = counts.size() == 1;
    if (counted) perRow[i] = counts[0] / (i ? 200000 : 100000);
  }
  session.ExecSQL("drop table orders", false);
  session.ExecSQL("drop table orders2", false);
  const TSpread growth = g.CpuRatio(1, 0);
  std::printf("(c) grouped load of %d rows (%d groups) %s, of %d rows (%d groups) %s: %s by processor time "
              "(goal: at most 2.3), %s by wall\n",
              loaded[0], groups[0], MsText(g.WallOf(0)).c_str(), loaded[1], groups[1], MsText(g.WallOf(1)).c_str(),
              RatioText(growth).c_str(), RatioText(g.WallRatio(1, 0)).c_str());
  // The rounds' first load is dropped from the figures, as from the times: it fills the reserve.
  for (auto* each : {&faults[0], &faults[1], &systemMs[0], &systemMs[1]}) each->erase(each->begin());
  std::printf("    memory of a load: %zu and %zu MB of large blocks, the reserve keeping %zu MB between loads; "
              "%.0f and %.0f page faults, %s and %s of system time\n",
              held[0] >> 20, held[1] >> 20, LargeBlockReserve() >> 20, SpreadOf(faults[0]).Median,
              SpreadOf(faults[1]).Median, MsText(SpreadOf(systemMs[0]), 1e-3).c_str(),
              MsText(SpreadOf(systemMs[1]), 1e-3).c_str());
  if (counted)
    std::printf("    instructions a row (callgrind, one load of each after a warming open + Last): %.0f and %.0f, "
                "%.2f x\n",
                perRow[0], perRow[1], perRow[1] / perRow[0]);
  else
    std::printf("    instructions: not counted (valgrind did not run, or this build lacks callgrind.h)\n");
  return growth.Median <= 2.3 && loaded[0] == 100000 && loaded[1] == 200000 && groups[0] == 100 && groups[1] == 100;
}


// The sorts alone at 100,000 and 1,000,000 rows in interleaved rounds, each after
// other memory went through the caches, as between the loads of the full rounds:
// the growth by processor time, and each sort's system time and page faults,
// which tell the program's own work from fresh memory.
void SortGrowth(TOracleSession& session, int rounds) {
  const int rowsOf[] = {100000, 1000000};
  std::vector<std::unique_ptr<TLoadedGrid>> grids;
  for (int rows : rowsOf) {
    const String table = "sorted" + IntToStr(rows);
    MakeOrdersTable(session, table.c_str(), rows, 100);
    grids.push_back(std::make_unique<TLoadedGrid>(table, nullptr));
    grids.back()->Query->Open();
  }
  std::vector<char> other(size_t(512) << 20);
  const char* const columns[] = {"AMOUNT", "CUSTOMER"};
  std::vector<TStagedPath> paths;
  bool kept = true;
  for (size_t k = 0; k < 2; k++)
    for (size_t c = 0; c < 2; c++) {
      TdxDBTreeListColumn* column = grids[k]->Column(columns[c]);
      TdxDBTreeListColumn* otherColumn = grids[k]->Column(columns[1 - c]);
      paths.push_back({[=, &other] {
                         column->SetSorted(csNone);
                         otherColumn->SetSorted(csNone);
                         for (size_t at = 0; at < other.size(); at += 64) other[at]++;
                       },
                       [=] {
                         if (c == 0) StepSortNumber(column);
                         else StepSortText(column);
                       },
                       [=, &kept] { kept = kept && column->Sorted() == csUp; }});
    }
  const TRounds r = RunRounds(paths, rounds);
  for (size_t path = 0; path < 4; path++)
    std::printf("%-28s %8d rows: processor time %s, of it in the system %s; %.0f page faults\n",
                PathNames[SortNumber + path % 2], rowsOf[path / 2], MsText(r.CpuOf(path)).c_str(),
                MsText(SpreadOf(r.System[path])).c_str(), SpreadOf(r.Faults[path]).Median);
  for (size_t c = 0; c < 2; c++)
    std::printf("growth of %s from 100,000 to 1,000,000 rows: %s by processor time, %s by wall\n",
                c ? "the text sort" : "the number sort", RatioText(r.CpuRatio(2 + c, c)).c_str(),
                RatioText(r.WallRatio(2 + c, c)).c_str());
  if (!kept) std::printf("a column did not take its sort\n");
  grids.clear();
  for (int rows : rowsOf) session.ExecSQL("drop table sorted" + IntToStr(rows), false);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5, onlyRows = 0, sorts = 1, groupedRows = 0, loads = 1;
  bool cold = false, onlyGrouped = false, sortGrowth = false;
  const char* db = nullptr;
  const char* countTable = nullptr;
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--rows") == 0 && i + 1 < argc) onlyRows = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--sorts") == 0 && i + 1 < argc) sorts = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--db") == 0 && i + 1 < argc) db = argv[++i];
    else if (std::strcmp(argv[i], "--count") == 0 && i + 1 < argc) countTable = argv[++i];
    else if (std::strcmp(argv[i], "--cold") == 0) cold = true;
    else if (std::strcmp(argv[i], "--grouped") == 0) onlyGrouped = true;
    else if (std::strcmp(argv[i], "--sort-growth") == 0) sortGrowth = true;
    else if (std::strcmp(argv[i], "--grouped-rows") == 0 && i + 1 < argc) groupedRows = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--loads") == 0 && i + 1 < argc) loads = std::max(1, std::atoi(argv[++i]));
    else rounds = std::max(1, std::atoi(argv[i]));
  }
  InitApplication();
  // A run under callgrind works on the database of the run that started it.
  String root;
  if (db) {
    root = db;
    OCIDLL = LITEOCI_LIBRARY;
  } else {
    root = MakeBenchDatabase("dbgrid-loadall");
  }
  TOracleSession session(nullptr);
  session.SetLogonUsername("scott/tiger@bench");
  session.LogOn();
  Session = &session;
  Owner = new TForm(nullptr);
  Owner->SetBorderStyle(bsNone);
  Owner->SetBounds(0, 0, 1600, 900);
  auto finish = [&] {
    delete Owner;
    session.LogOff();
    if (!db) std::filesystem::remove_all(root);
  };

  if (countTable) {
    if (onlyGrouped) CountGroupedLoad(countTable);
    else CountEachStep(countTable);
    finish();
    return 0;
  }

  if (onlyGrouped) {
    const bool ok = GroupedGrowth(session, rounds, root);
    finish();
    return ok ? 0 : 1;
  }

  if (sortGrowth) {
    SortGrowth(session, rounds);
    finish();
    return 0;
  }

  if (groupedRows > 0) {
    MakeOrdersTable(session, "orders", groupedRows, 100);
    for (int k = 0; k < loads; k++) {
      TLoadedGrid grid("orders", "CITY");
      const rusage before = Usage();
      const double cpuStart = ProcessCpuSeconds();
#ifdef CALLGRIND_START_INSTRUMENTATION
      CALLGRIND_START_INSTRUMENTATION;
#endif
      StepLoadGrouped(grid.Query);
#ifdef CALLGRIND_STOP_INSTRUMENTATION
      CALLGRIND_STOP_INSTRUMENTATION;
#endif
      const double cpu = ProcessCpuSeconds() - cpuStart;
      const TLoadCost cost = CostSince(before);
      std::printf("grouped load of %d rows (%d groups): %.1f ms of processor time, %.1f ms of it in the system; "
                  "%.0f page faults; %zu MB of large blocks in use\n",
                  grid.Grid->LoadedRecordCount(), grid.Grid->Count(), cpu * 1000, cost.SystemMs, cost.Faults,
                  LargeBlockBytesInUse() >> 20);
    }
    finish();
    return 0;
  }

  if (onlyRows > 0) {
    MakeOrdersTable(session, "orders", onlyRows, 100);
    TOracleDataSet* query = Query("orders");
    StepOpenLast(query);
    delete query;
    {
      TLoadedGrid grid("orders", nullptr);
      StepLoadAll(grid.Query);
      // Each sort from the order the other left, both cleared first, as in the rounds.
      TdxDBTreeListColumn* amount = grid.Column("AMOUNT");
      TdxDBTreeListColumn* customer = grid.Column("CUSTOMER");
      // Of each sort: wall, user and system time (ms), minor and major page faults.
      struct TSortCosts {
        std::vector<double> Wall, User, System, Minor, Major;
      } byNumber, byText;
      // Cold: the caches hold other memory when a sort starts, as in the rounds.
      std::vector<char> other(cold ? size_t(512) << 20 : 0);
#ifdef CALLGRIND_START_INSTRUMENTATION
      CALLGRIND_START_INSTRUMENTATION;
#endif
      auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
      auto timed = [&](TSortCosts& into, auto step) {
        for (size_t at = 0; at < other.size(); at += 64) other[at]++;
        const rusage before = Usage();
        const auto start = std::chrono::steady_clock::now();
        step();
        into.Wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        const rusage after = Usage();
        into.User.push_back(ms(after.ru_utime) - ms(before.ru_utime));
        into.System.push_back(ms(after.ru_stime) - ms(before.ru_stime));
        into.Minor.push_back(double(after.ru_minflt - before.ru_minflt));
        into.Major.push_back(double(after.ru_majflt - before.ru_majflt));
      };
      for (int k = 0; k < sorts; k++) {
        amount->SetSorted(csNone);
        customer->SetSorted(csNone);
        timed(byNumber, [&] { StepSortNumber(amount); });
        amount->SetSorted(csNone);
        timed(byText, [&] { StepSortText(customer); });
      }
      for (const auto& [name, costs] : {std::pair{"number", &byNumber}, std::pair{"text", &byText}})
        std::printf("sort by a %s column: wall %s; user %s, system %s; page faults %.0f minor, %.0f major\n", name,
                    MsText(SpreadOf(costs->Wall)).c_str(), MsText(SpreadOf(costs->User), 1e-3).c_str(),
                    MsText(SpreadOf(costs->System), 1e-3).c_str(), SpreadOf(costs->Minor).Median,
                    SpreadOf(costs->Major).Median);
      std::printf("%d rows loaded and sorted\n", grid.Grid->LoadedRecordCount());
    }
    finish();
    return 0;
  }

  std::printf("dbgrid_loadall: %d interleaved rounds; medians of the rounds (lowest-highest); ratios to open + "
              "Last of the same rows, taken per round\n",
              rounds);
  std::printf("%-30s %-32s %-32s %-26s %s\n", "", "rows", "wall", "wall ratio", "processor time ratio");
  const int rowsOf[] = {10000, 100000, 1000000};
  std::vector<TSizeFigures> sizes(std::size(rowsOf));
  for (size_t k = 0; k < sizes.size(); k++) {
    sizes[k].Rows = rowsOf[k];
    sizes[k].Times = TRounds::TimesFor(rowsOf[k], rowsOf[std::size(rowsOf) - 1]);
    sizes[k].Table = "orders" + IntToStr(rowsOf[k]);
    MakeOrdersTable(session, sizes[k].Table.c_str(), rowsOf[k], 100);
  }
  const TRounds r = Measure(sizes, rounds);
  bool ok = true;
  for (size_t k = 0; k < sizes.size(); k++) {
    const TSizeFigures& s = sizes[k];
    const size_t base = k * PathCount;
    for (size_t p = 0; p < PathCount; p++)
      std::printf("%-30s %8d %-32s %-26s %s\n", PathNames[p], s.Rows, PerRowText(r.WallOf(base + p), s.Rows).c_str(),
                  RatioText(r.WallRatio(base + p, base + OpenLast)).c_str(),
                  RatioText(r.CpuRatio(base + p, base + OpenLast)).c_str());
    if (s.Loaded != s.Rows) std::printf("the grid loaded %d rows of %d\n", s.Loaded, s.Rows);
    if (!s.SortsKept) std::printf("a column did not take its sort\n");
    ok = ok && s.Loaded == s.Rows && s.SortsKept;
  }

  // The instructions of each step at each size, each size counted in a run of its own.
  std::vector<std::vector<double>> perRow(sizes.size());
  bool counted = CanCountInstructions();
  for (size_t k = 0; k < sizes.size() && counted; k++) {
    const std::vector<double> counts = CountSteps("--db " + root + " --count " + sizes[k].Table, root);
    counted = counts.size() == PathCount;
    for (double c : counts) perRow[k].push_back(c / sizes[k].Rows);
  }
  for (const TSizeFigures& s : sizes) session.ExecSQL("drop table " + s.Table, false);
  if (counted) {
    std::printf("\ninstructions per row (callgrind, one step of each after a warming open + Last)\n");
    for (size_t p = 0; p < PathCount; p++) {
      std::printf("  %-28s", PathNames[p]);
      for (size_t k = 0; k < sizes.size(); k++) std::printf("  %8d rows %8.0f", sizes[k].Rows, perRow[k][p]);
      std::printf("\n");
    }
  } else {
    std::printf("\ninstructions: not counted (valgrind did not run, or this build lacks callgrind.h)\n");
    ok = false;
  }

  const TSpread loadWall = r.WallRatio(PathCount + Load, PathCount + OpenLast),
                loadCpu = r.CpuRatio(PathCount + Load, PathCount + OpenLast);
  const double loadInstructions = counted ? perRow[1][Load] / perRow[1][OpenLast] : 0;
  std::printf("\n(b) load-all at 100,000 rows: %.2f x open + Last by instructions, %s by processor time "
              "(goal: within 2); %s by wall\n",
              loadInstructions, RatioText(loadCpu).c_str(), RatioText(loadWall).c_str());
  ok = ok && loadInstructions <= 2 && loadCpu.Median <= 2;

  std::printf("(e) growth of the instructions per row from 10,000 rows (goal: at most 1.3 x); of the time for 10 x "
              "the rows, taken within each round, by wall (processor time) beside:\n");
  for (size_t p = 0; p < PathCount; p++) {
    std::printf("  %-28s", PathNames[p]);
    for (size_t k = 1; k < sizes.size(); k++) {
      const double growth = counted ? perRow[k][p] / perRow[0][p] : 0;
      const TSpread wall = r.WallRatio(k * PathCount + p, (k - 1) * PathCount + p);
      const TSpread cpu = r.CpuRatio(k * PathCount + p, (k - 1) * PathCount + p);
      std::printf("  %d: %4.2f x  (%d -> %d %5.2f x (%5.2f))", rowsOf[k], growth, rowsOf[k - 1], rowsOf[k],
                  wall.Median, cpu.Median);
      ok = ok && growth <= 1.3;
    }
    std::printf("\n");
  }
  const size_t last = sizes.size() - 1;
  std::printf("(e) the sorts' growth from %d to %d rows by processor time (goal: within 13 x):", rowsOf[last - 1],
              rowsOf[last]);
  for (size_t p : {size_t(SortNumber), size_t(SortText)}) {
    const TSpread cpu = r.CpuRatio(last * PathCount + p, (last - 1) * PathCount + p);
    std::printf("%s %s %s, %s by wall", p == SortNumber ? "" : ";", p == SortNumber ? "number column" : "text column",
                RatioText(cpu).c_str(),
                RatioText(r.WallRatio(last * PathCount + p, (last - 1) * PathCount + p)).c_str());
    ok = ok && cpu.Median <= 13;
  }
  std::printf("\n    of it in the system (fresh memory):");
  for (size_t p : {size_t(SortNumber), size_t(SortText)})
    for (size_t k : {last - 1, last})
      std::printf("%s %s at %d rows %s, %.0f page faults", p == SortNumber && k == last - 1 ? "" : ";",
                  p == SortNumber ? "number" : "text", rowsOf[k],
                  MsText(SpreadOf(r.System[k * PathCount + p])).c_str(), SpreadOf(r.Faults[k * PathCount + p]).Median);
  std::printf("\n");

  ok = GroupedGrowth(session, rounds, root) && ok;
  std::printf("goals: %s\n", ok ? "kept" : "MISSED");
  finish();
  return ok ? 0 : 1;
}
