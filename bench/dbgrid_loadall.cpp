// The database grid's load-all mode over tables of the bundled client, read
// through an Oracle dataset (ReadBuffer 25) opened afresh for every step:
// (a) a walk of 100,000 rows of 10 columns (First, then Next to EOF), the
// baseline; (b) the same rows loaded into a grid with egoLoadAllRecords and
// KeyField ID, then walked once more; (c) a load of 100,000 and of 200,000
// rows grouped by a column of 100 values. Load (b) should stay under 3 x the
// mean of its two walks, and the larger grouped load under 2.3 x the smaller:
// rows are read once and group rows are found by halving. Each ratio is taken
// within one round and the best of three rounds counts: a round whose loads
// find the memory of the one before pays fewer page faults (on a virtual
// machine a fault costs more than reading a row); every round is printed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "bench/BenchDatabase.h"
#include "bench/BenchOrders.h"
#include "dbgrid/dxDBGrid.h"
#include "oracle/OracleData.h"
#include "platform/Forms.h"

namespace {

template <class F>
double Seconds(F&& step) {
  auto start = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Bench {
  TOracleSession* Session;
  TForm* Form;

  TOracleDataSet* Query(const char* table) {
    auto* query = new TOracleDataSet(Form);
    query->SetSession(Session);
    query->SetReadBuffer(25);
    query->SQL()->SetText(Format("select * from %s order by id", table));
    return query;
  }

  // Open, First, Next to EOF; the rows counted.
  double Walk(const char* table, int& rows) {
    TOracleDataSet* query = Query(table);
    double s = Seconds([&] {
      query->Open();
      query->First();
      rows = 0;
      while (!query->Eof()) {
        rows++;
        query->Next();
      }
    });
    delete query;
    return s;
  }

  // Open into a load-all grid; the rows it made counted.
  double Load(const char* table, const char* groupBy, int& records, int& groups) {
    TOracleDataSet* query = Query(table);
    auto* source = new TDataSource(Form);
    source->SetDataSet(query);
    auto* grid = new TdxDBGrid(Form);
    grid->SetParent(Form);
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
    if (groupBy) grid->FindColumnByFieldName(groupBy)->SetGroupIndex(0);
    grid->SetDataSource(source);
    double s = Seconds([&] { query->Open(); });
    records = grid->LoadedRecordCount();
    groups = groupBy ? grid->Count() : 0;
    delete grid;
    delete source;
    delete query;
    return s;
  }
};

}  // namespace

int main() {
  InitApplication();
  String root = MakeBenchDatabase("dbgrid-loadall");
  TOracleSession session(nullptr);
  session.SetLogonUsername("scott/tiger@bench");
  session.LogOn();
  MakeOrdersTable(session, "orders", 100000, 100);
  MakeOrdersTable(session, "orders2", 200000, 100);

  auto* form = new TForm(nullptr);
  form->SetBorderStyle(bsNone);
  form->SetBounds(0, 0, 1600, 900);
  Bench bench{&session, form};

  constexpr int Rounds = 3;
  int walked = 0, walkedAgain = 0, loaded = 0, none = 0;
  double bestLoad = 0, bestWalks = 0;
  for (int round = 1; round <= Rounds; round++) {
    double walk = bench.Walk("orders", walked);
    double load = bench.Load("orders", nullptr, loaded, none);
    double walkAgain = bench.Walk("orders", walkedAgain);
    double meanWalk = (walk + walkAgain) / 2;
    std::printf("round %d: (a) walk of %d rows %.3f s, again after the load %.3f s; (b) load-all of %d rows %.3f s "
                "= %.2f x the mean walk\n",
                round, walked, walk, walkAgain, loaded, load, load / meanWalk);
    if (round == 1 || load / meanWalk < bestLoad / bestWalks) {
      bestLoad = load;
      bestWalks = meanWalk;
    }
  }
  std::printf("(b) best round: load %.3f s, mean walk %.3f s: %.2f x (goal: under 3)\n", bestLoad, bestWalks,
              bestLoad / bestWalks);

  int small = 0, large = 0, smallGroups = 0, largeGroups = 0;
  double grouped100 = 0, grouped200 = 0;
  for (int round = 1; round <= Rounds; round++) {
    double s100 = bench.Load("orders", "CITY", small, smallGroups);
    double s200 = bench.Load("orders2", "CITY", large, largeGroups);
    std::printf("round %d: (c) grouped load of %d rows (%d groups) %.3f s, of %d rows (%d groups) %.3f s = %.2f x\n",
                round, small, smallGroups, s100, large, largeGroups, s200, s200 / s100);
    if (round == 1 || s200 / s100 < grouped200 / grouped100) {
      grouped100 = s100;
      grouped200 = s200;
    }
  }
  std::printf("(c) best round: %.3f s and %.3f s: %.2f x (goal: at most 2.3)\n", grouped100, grouped200,
              grouped200 / grouped100);
  bool ok = bestLoad / bestWalks < 3 && grouped200 / grouped100 <= 2.3 && walked == 100000 && loaded == 100000 &&
            small == 100000 && large == 200000 && smallGroups == 100 && largeGroups == 100;
  std::printf("goals: %s\n", ok ? "kept" : "MISSED");
  delete form;
  session.LogOff();
  std::filesystem::remove_all(root);
  return ok ? 0 : 1;
}
