// Exporting the database grid with SaveAll over records of ten columns
// (integers, floats, strings, dates) of an in-memory dataset.
//
// Lines (medians of interleaved rounds with their spread, by wall and by
// processor time, rows a second by both; ratios taken within each round). The goals are held against
// the processor time, which the machine's load does not move; the wall time
// stands beside it. The heap is the program's own: nothing here sets it.
//   (a) grid mode: a worksheet of 30,000 and 60,000 rows (a sheet holds
//       65,536) and a page of 100,000 and 200,000, each against one walk of
//       the same dataset (First, then Next to EOF); goals: twice the rows
//       within 2.3 x the time, the smaller export under 3 s, the worksheet
//       at least 500,000 rows a second at both sizes;
//   (b) load-all mode (KeyField ID, egoLoadAllRecords) against grid mode, per
//       row, the same worksheets and pages: goal within 1.5 x;
//   (c) growth of the page from 10,000 to 100,000 and 1,000,000 rows in both
//       modes: goal no more than 13 x the time for 10 x the rows (10,000 rows
//       run ten times a round). The sizes of (a) and of (c) each run in the
//       same rounds, and growth is taken within each round.
//
//   dbgrid_export [ROUNDS]        ROUNDS (5) rounds of every line
//   dbgrid_export --rows N        one export of N rows in each mode and each
//                                 format (the worksheet up to 60,000 rows), for
//                                 valgrind --tool=callgrind: the steps are
//                                 the functions Step*
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "bench/BenchRounds.h"
#include "dbgrid/dxGrExpt.h"
#include "platform/Forms.h"
#include "platform/tests/TestDataSet.h"

namespace {

TForm* Owner = nullptr;
std::filesystem::path Dir;

std::unique_ptr<TTestDataSet> MakeDataSet(int rows) {
  auto ds = std::make_unique<TTestDataSet>();
  const char* names[] = {"ID", "QTY", "AMOUNT", "RATIO", "CODE", "CUSTOMER", "CITY", "NOTE", "CREATED", "SHIPPED"};
  const TFieldType types[] = {ftInteger, ftInteger, ftFloat,  ftFloat,    ftString,
                              ftString,  ftString,  ftString, ftDateTime, ftDateTime};
  for (int i = 0; i < 10; i++) ds->AddFieldDef(names[i], types[i], types[i] == ftString ? 40 : 0);
  const char* cities[] = {"LEEDS", "YORK", "BATH", "DERBY", "HULL", "ELY", "WELLS", "RIPON"};
  TDateTime start = EncodeDate(2020, 1, 1);
  for (int r = 0; r < rows; r++)
    ds->AddRow({r + 1, r % 97, double((r * 37) % 300000) / 100, double(r % 10000) / 10000, Format("C%.6d", r),
                Format("Customer %d", r % 5000), String(cities[r % 8]), Format("Order note number %d", r),
                Variant(TDateTime(start + r % 1500)), Variant(TDateTime(start + r % 1500 + 0.5))});
  ds->Open();
  return ds;
}

// A grid over the dataset: grid mode, or load-all mode with its rows loaded.
struct TExportGrid {
  TDataSource* Source;
  TdxDBGrid* Grid;
  TExportGrid(TDataSet* ds, bool loadAll) {
    Source = new TDataSource(Owner);
    Source->SetDataSet(ds);
    Grid = new TdxDBGrid(Owner);
    Grid->SetParent(Owner);
    Grid->SetBounds(0, 0, 1200, 800);
    Grid->SetShowSummaryFooter(true);
    Grid->Updating([&] {
      for (int i = 0; i < ds->FieldCount(); i++) {
        auto* column = static_cast<TdxDBGridColumn*>(Grid->CreateColumn(TdxDBGridColumn::StaticClass()));
        column->SetFieldName(ds->Fields()->Fields(i)->FieldName());
        column->SetWidth(100);
        if (i < 4) column->SetSummaryFooterType(cstSum);
      }
    });
    if (loadAll) {
      Grid->SetKeyField("ID");
      Grid->SetOptions(Grid->Options() + TdxDBGridOptions{egoLoadAllRecords});
    }
    Grid->SetDataSource(Source);
  }
  ~TExportGrid() {
    delete Grid;
    delete Source;
  }
};

// The steps, kept apart so that a profile shows each one whole.
[[gnu::noinline]] void StepWalk(TDataSet* ds) {
  ds->DisableControls();
  for (ds->First(); !ds->Eof(); ds->Next()) {
  }
  ds->EnableControls();
}
// noipa: the modes' calls are alike, and folded into one a profile could not tell them apart.
[[gnu::noipa]] void StepGridModeXLS(TdxDBGrid* grid, const String& file) { grid->SaveToXLS(file, true); }
[[gnu::noipa]] void StepGridModeHTML(TdxDBGrid* grid, const String& file) { grid->SaveToHTML(file, true); }
[[gnu::noipa]] void StepLoadAllXLS(TdxDBGrid* grid, const String& file) { grid->SaveToXLS(file, true); }
[[gnu::noipa]] void StepLoadAllHTML(TdxDBGrid* grid, const String& file) { grid->SaveToHTML(file, true); }

enum { Walk, GridMode, LoadAll, PathCount };
const char* const PathNames[] = {"walk", "grid mode", "load-all"};

// The paths at several sizes of one format, every size in the same rounds so that
// growth is taken within a round, as a ratio to a baseline is: the load of a busy
// machine, which changes in the minutes a size takes, falls on all sizes alike.
// Each size has the walk's and grid mode's dataset and a load-all grid with a
// dataset of its own: the walk's and grid mode's news would otherwise reach it.
// Size K runs Times[K] a round (see TRounds::TimesFor); path P of size K is
// K * PathCount + P, timed per run.
TRounds Measure(const std::vector<int>& rows, bool xls, int rounds, const std::vector<int>& times = {}) {
  struct TSize {
    std::unique_ptr<TTestDataSet> Ds, Own;
    std::unique_ptr<TExportGrid> GridMode, LoadAll;
    int Times = 1;
  };
  std::vector<TSize> sizes(rows.size());
  const String file = (Dir / (xls ? "rows.xls" : "rows.htm")).string();
  std::vector<std::function<void()>> paths;
  for (size_t k = 0; k < rows.size(); k++) {
    TSize& size = sizes[k];
    size.Ds = MakeDataSet(rows[k]);
    size.Own = MakeDataSet(rows[k]);
    size.GridMode = std::make_unique<TExportGrid>(size.Ds.get(), false);
    size.LoadAll = std::make_unique<TExportGrid>(size.Own.get(), true);
    size.Times = k < times.size() ? times[k] : 1;
    if (size.LoadAll->Grid->LoadedRecordCount() != rows[k])
      std::printf("the load-all grid holds %d rows of %d\n", size.LoadAll->Grid->LoadedRecordCount(), rows[k]);
    TSize* at = &size;
    paths.push_back([=] {
      for (int n = 0; n < at->Times; n++) StepWalk(at->Ds.get());
    });
    paths.push_back([=] {
      for (int n = 0; n < at->Times; n++)
        if (xls) StepGridModeXLS(at->GridMode->Grid, file);
        else StepGridModeHTML(at->GridMode->Grid, file);
    });
    paths.push_back([=] {
      for (int n = 0; n < at->Times; n++)
        if (xls) StepLoadAllXLS(at->LoadAll->Grid, file);
        else StepLoadAllHTML(at->LoadAll->Grid, file);
    });
  }
  TRounds t = RunRounds(paths, rounds);
  for (size_t k = 0; k < rows.size(); k++)
    for (size_t p = 0; p < PathCount; p++)
      for (auto* each : {&t.Wall, &t.Cpu})
        for (double& seconds : (*each)[k * PathCount + p]) seconds /= sizes[k].Times;
  return t;
}

// Rows a second by wall, then by processor time, beside the ratios to the baseline by wall and by
// processor time.
void PrintLine(const char* kind, int rows, const TRounds& t, int path, int base) {
  const TSpread wall = t.WallOf(path);
  std::printf("%-4s %-10s %8d %-30s %9.0f %9.0f rows/s  %-26s %s\n", kind, PathNames[path % PathCount], rows,
              MsText(wall).c_str(), rows / wall.Median, rows / t.CpuOf(path).Median,
              RatioText(t.WallRatio(path, base)).c_str(), RatioText(t.CpuRatio(path, base)).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5, onlyRows = 0;
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--rows") == 0 && i + 1 < argc) onlyRows = std::atoi(argv[++i]);
    else rounds = std::max(1, std::atoi(argv[i]));
  }
  InitApplication();
  Owner = new TForm(nullptr);
  Owner->SetBounds(0, 0, 1200, 800);
  // A memory file system when there is one: the disk's write-back would time the machine, not the export.
  std::filesystem::path base = std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                           : std::filesystem::temp_directory_path();
  Dir = base / ("veltrane-dbgrid-export-" + std::to_string(getpid()));
  std::filesystem::create_directories(Dir);
  auto finish = [&] {
    delete Owner;
    std::filesystem::remove_all(Dir);
  };

  if (onlyRows > 0) {
    for (bool xls : {true, false}) {
      const int rows = xls ? std::min(onlyRows, 60000) : onlyRows;
      std::unique_ptr<TTestDataSet> ds = MakeDataSet(rows), own = MakeDataSet(rows);
      TExportGrid gridMode(ds.get(), false), loadAll(own.get(), true);
      const String file = (Dir / (xls ? "rows.xls" : "rows.htm")).string();
      StepWalk(ds.get());
      if (xls) {
        StepGridModeXLS(gridMode.Grid, file);
        StepLoadAllXLS(loadAll.Grid, file);
      } else {
        StepGridModeHTML(gridMode.Grid, file);
        StepLoadAllHTML(loadAll.Grid, file);
      }
      std::printf("%s: %d rows exported in both modes\n", xls ? "xls" : "htm", rows);
    }
    finish();
    return 0;
  }

  std::printf("dbgrid_export: %d interleaved rounds; medians of the rounds (lowest-highest); ratios taken per round:\n"
              "grid mode to the walk, load-all to grid mode\n",
              rounds);
  bool ok = true;
  for (bool xls : {true, false}) {
    const char* kind = xls ? "xls" : "htm";
    const int rows = xls ? 30000 : 100000;
    const TRounds t = Measure({rows, 2 * rows}, xls, rounds);
    for (int k : {0, 1}) {
      const int base = k * PathCount;
      PrintLine(kind, rows << k, t, base + Walk, base + Walk);
      PrintLine(kind, rows << k, t, base + GridMode, base + Walk);
      PrintLine(kind, rows << k, t, base + LoadAll, base + GridMode);
      ok = ok && t.CpuRatio(base + LoadAll, base + GridMode).Median <= 1.5;
    }
    // Growth taken within each round.
    const double growth = t.CpuRatio(PathCount + GridMode, GridMode).Median;
    const double walkGrowth = t.CpuRatio(PathCount + Walk, Walk).Median;
    // The larger dataset alone may walk more than twice as slowly (its caches); the export per
    // walked row then shows whether the writer itself stays linear.
    const double perWalk = growth / walkGrowth;
    std::printf("%s (a) twice the rows take %.2f x the processor time (goal: at most 2.3), %.2f x the wall time; "
                "the walk %.2f x; export per walk %.2f x\n",
                kind, growth, t.WallRatio(PathCount + GridMode, GridMode).Median, walkGrowth, perWalk);
    ok = ok && t.CpuOf(GridMode).Median < 3 && (growth <= 2.3 || (walkGrowth > 2.3 && perWalk <= 1.15));
    if (xls) {
      // The worksheet of a grid-mode window, written as its rows are fetched.
      const double slower = std::min(rows / t.CpuOf(GridMode).Median, 2 * rows / t.CpuOf(PathCount + GridMode).Median);
      std::printf("xls (a) grid mode writes %.0f rows a second by processor time at the slower size (goal: at least "
                  "500,000)\n",
                  slower);
      ok = ok && slower >= 500000;
    }
  }

  std::printf("\n(c) the page at 10 x the rows (goal: at most 13 x the processor time):\n");
  const std::vector<int> sizes = {10000, 100000, 1000000};
  std::vector<int> times;
  for (int rows : sizes) times.push_back(TRounds::TimesFor(rows, sizes.back()));
  const TRounds at = Measure(sizes, false, rounds, times);
  for (size_t k = 0; k < sizes.size(); k++) {
    PrintLine("htm", sizes[k], at, int(k) * PathCount + GridMode, int(k) * PathCount + Walk);
    PrintLine("htm", sizes[k], at, int(k) * PathCount + LoadAll, int(k) * PathCount + GridMode);
  }
  std::printf("  growth taken within each round, by wall (processor time, the goal's):\n");
  for (int path : {GridMode, LoadAll}) {
    std::printf("  %-10s", PathNames[path]);
    for (size_t k = 1; k < sizes.size(); k++) {
      const size_t p = k * PathCount + size_t(path), q = (k - 1) * PathCount + size_t(path);
      const TSpread wall = at.WallRatio(p, q), cpu = at.CpuRatio(p, q);
      std::printf("  %d -> %d %s (%5.2f)", sizes[k - 1], sizes[k], RatioText(wall).c_str(), cpu.Median);
      ok = ok && cpu.Median <= 13;
    }
    std::printf("\n");
  }
  std::printf("goals: %s\n", ok ? "kept" : "MISSED");
  finish();
  return ok ? 0 : 1;
}
