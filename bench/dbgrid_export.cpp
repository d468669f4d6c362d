// Exporting the database grid in grid mode with SaveAll: records of ten
// columns (integers, floats, strings, dates) to a page, 100,000 and 200,000 of
// them, and to a worksheet, 30,000 and 60,000 (a sheet holds 65,536 rows). The
// baseline is one walk of the same dataset (First, then Next to EOF), measured
// in the same run; an export walks it once and writes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "dbgrid/dxGrExpt.h"
#include "platform/Forms.h"
#include "platform/tests/TestDataSet.h"

namespace {

template <class F>
double BestSeconds(F&& run, int times = 5) {
  double best = 1e30;
  for (int i = 0; i < times; i++) {
    auto start = std::chrono::steady_clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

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

struct Figures {
  double Walk = 0, Seconds = 0;
};

// Times a walk and an export of rows records; xls: to a worksheet, else to a page.
Figures Measure(TForm* form, int rows, bool xls, const std::filesystem::path& dir) {
  std::unique_ptr<TTestDataSet> ds = MakeDataSet(rows);
  auto* source = new TDataSource(form);
  source->SetDataSet(ds.get());
  auto* grid = new TdxDBGrid(form);
  grid->SetParent(form);
  grid->SetBounds(0, 0, 1200, 800);
  grid->SetShowSummaryFooter(true);
  grid->Updating([&] {
    for (int i = 0; i < ds->FieldCount(); i++) {
      auto* column = static_cast<TdxDBGridColumn*>(grid->CreateColumn(TdxDBGridColumn::StaticClass()));
      column->SetFieldName(ds->Fields()->Fields(i)->FieldName());
      column->SetWidth(100);
      if (i < 4) column->SetSummaryFooterType(cstSum);
    }
  });
  grid->SetDataSource(source);
  Figures f;
  f.Walk = BestSeconds([&] {
    ds->DisableControls();
    for (ds->First(); !ds->Eof(); ds->Next()) {
    }
    ds->EnableControls();
  });
  const String file = (dir / (xls ? "rows.xls" : "rows.htm")).string();
  f.Seconds = BestSeconds([&] {
    if (xls)
      grid->SaveToXLS(file, true);
    else
      grid->SaveToHTML(file, true);
  });
  std::printf("%s %7d rows: walk %.3f s, export %.3f s = %.1f x walk, %ld KB\n", xls ? "xls" : "htm", rows, f.Walk,
              f.Seconds, f.Seconds / f.Walk, long(std::filesystem::file_size(file) / 1024));
  delete grid;
  delete source;
  return f;
}

}  // namespace

int main() {
  InitApplication();
  auto* form = new TForm(nullptr);
  form->SetBounds(0, 0, 1200, 800);
  // A memory file system when there is one: the disk's write-back would time the machine, not the export.
  std::filesystem::path base = std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                           : std::filesystem::temp_directory_path();
  std::filesystem::path dir = base / "veltrane-dbgrid-export";
  std::filesystem::create_directories(dir);
  bool ok = true;
  for (bool xls : {true, false}) {
    const int rows = xls ? 30000 : 100000;
    Figures small = Measure(form, rows, xls, dir), large = Measure(form, 2 * rows, xls, dir);
    const double growth = large.Seconds / small.Seconds, walkGrowth = large.Walk / small.Walk;
    // On a shared machine the larger dataset alone may walk more than twice as slowly; the export
    // per walked row then shows whether the writer itself stays linear.
    const double perWalk = (large.Seconds / large.Walk) / (small.Seconds / small.Walk);
    std::printf("%s: twice the rows take %.2f x the time (limit 2.3 x); the walk %.2f x; export per walk %.2f x\n",
                xls ? "xls" : "htm", growth, walkGrowth, perWalk);
    ok = ok && small.Seconds < 3 && (growth <= 2.3 || (walkGrowth > 2.3 && perWalk <= 1.15));
  }
  delete form;
  std::filesystem::remove_all(dir);
  return ok ? 0 : 1;
}
