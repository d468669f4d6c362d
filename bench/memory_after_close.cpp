// What the process keeps of a large dataset once its window is closed, and what
// the memory it keeps buys: a window of ordinary size opened again.
//
//   (a) resident memory before a 1,000,000-row dataset (ten columns) is opened,
//       with all its rows fetched, and after it is freed, in a load-all grid as
//       well: goal after freeing within 48 MB of before;
//   (b) open + Last of 100,000 rows the first time after that, and again and
//       again (the median of the rounds), with the memory kept between.
//
// The heap is the program's own: nothing here sets it.
//
//   memory_after_close [ROUNDS]
#include <ctime>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchDatabase.h"
#include "bench/BenchOrders.h"
#include "dbgrid/dxDBGrid.h"
#include "oracle/OracleData.h"
#include "platform/Forms.h"
#include "platform/LargeBlocks.h"

namespace {

// The process's own resident memory (RssAnon): the pages of the database file it maps are the
// system's cache, shared and given up under pressure, and not counted.
double ResidentMB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("RssAnon:", 0) == 0) return std::atof(line.c_str() + 8) / 1024;
  return 0;
}

double KeptMB() { return double(LargeBlockBytesKept() + KeptBlockBytesKept()) / (1 << 20); }

TOracleDataSet* Query(TOracleSession& session, TComponent* owner, const char* table) {
  auto* query = new TOracleDataSet(owner);
  query->SetSession(&session);
  query->SetReadBuffer(25);
  query->SQL()->SetText(String("select * from ") + table + " order by id");
  return query;
}

// Processor time, the system's included (the page faults of fresh memory are the system's work):
// the machine's load moves it less than the wall.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double Seconds(const std::function<void()>& work) {
  const double start = CpuSeconds();
  work();
  return CpuSeconds() - start;
}

double MedianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  InitApplication();
  const String root = MakeBenchDatabase("memory-after-close");
  TOracleSession session(nullptr);
  session.SetLogonUsername("scott/tiger@bench");
  session.LogOn();
  auto* owner = new TForm(nullptr);
  owner->SetBorderStyle(bsNone);
  owner->SetBounds(0, 0, 1600, 900);
  MakeOrdersTable(session, "big", 1000000, 100);
  MakeOrdersTable(session, "ordinary", 100000, 100);
  bool ok = true;

  // (a) The large dataset, then a load-all grid over it.
  const double before = ResidentMB();
  double peak = 0;
  {
    std::unique_ptr<TOracleDataSet> query(Query(session, owner, "big"));
    query->Open();
    query->Last();
    peak = ResidentMB();
  }
  const double afterDataset = ResidentMB(), keptDataset = KeptMB();
  double gridPeak = 0;
  {
    std::unique_ptr<TOracleDataSet> query(Query(session, owner, "big"));
    auto* source = new TDataSource(owner);
    source->SetDataSet(query.get());
    auto* grid = new TdxDBGrid(owner);
    grid->SetParent(owner);
    grid->SetBounds(0, 0, 1600, 900);
    query->Open();
    grid->Updating([&] {
      for (int i = 0; i < query->FieldCount(); i++) {
        auto* column = static_cast<TdxDBGridColumn*>(grid->CreateColumn(TdxDBGridColumn::StaticClass()));
        column->SetFieldName(query->Fields()->Fields(i)->FieldName());
      }
    });
    query->Close();
    grid->SetKeyField("ID");
    grid->SetOptions(grid->Options() + TdxDBGridOptions{egoLoadAllRecords});
    grid->SetDataSource(source);
    query->Open();
    gridPeak = ResidentMB();
    delete grid;
    delete source;
  }
  const double afterGrid = ResidentMB(), keptGrid = KeptMB();
  std::printf("memory_after_close: resident memory in MB (kept for reuse in brackets)\n");
  std::printf("(a) before %.0f; 1,000,000-row dataset open %.0f, freed %.0f (%.0f kept); in a load-all grid "
              "%.0f, freed %.0f (%.0f kept): %+.0f MB over before (goal: at most 48)\n",
              before, peak, afterDataset, keptDataset, gridPeak, afterGrid, keptGrid, afterGrid - before);
  ok = ok && afterGrid - before <= 48 && afterDataset - before <= 48;

  // (b) The ordinary window, opened and closed again and again.
  std::vector<double> times;
  double keptBetween = 0;
  for (int r = 0; r <= rounds; r++) {
    std::unique_ptr<TOracleDataSet> query(Query(session, owner, "ordinary"));
    times.push_back(Seconds([&] {
      query->Open();
      query->Last();
    }));
    query.reset();
    keptBetween = KeptMB();
  }
  const double first = times[0];
  times.erase(times.begin());
  std::printf("(b) open + Last of 100,000 rows by processor time: %.1f ms the first time, %.1f ms again (median of %d), "
              "%.0f MB kept between\n",
              first * 1e3, MedianOf(times) * 1e3, rounds, keptBetween);

  delete owner;
  session.LogOff();
  std::filesystem::remove_all(root);
  std::printf("goals: %s\n", ok ? "kept" : "MISSED");
  return 0;
}
