// Scrolling the database grid in grid mode over 100,000 rows of a table of
// the bundled client, read through an Oracle dataset (ReadBuffer 25), in a
// grid that fills a 1920 x 1080 window. Every step is followed by its paint:
// a line down scrolls the rows' pixels and paints the uncovered row and the
// two focus rows, a page down paints the whole rows area. The baseline is a
// plain repaint of the whole grid, measured in the same run.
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

constexpr int Rows = 100000;
constexpr int Lines = 1000;
constexpr int Pages = 100;
// One frame at 60 Hz.
constexpr double BudgetMs = 16.0;

struct Steps {
  std::vector<double> Ms;
  double Mean(size_t from, size_t to) const {
    double sum = 0;
    for (size_t i = from; i < to; i++) sum += Ms[i];
    return to > from ? sum / double(to - from) : 0;
  }
  double Mean() const { return Mean(0, Ms.size()); }
  // The median: what a step costs when the shared machine does not interfere.
  double Median(size_t from, size_t to) const {
    std::vector<double> part(Ms.begin() + long(from), Ms.begin() + long(to));
    if (part.empty()) return 0;
    std::nth_element(part.begin(), part.begin() + long(part.size() / 2), part.end());
    return part[part.size() / 2];
  }
  double Slowest() const { return Ms.empty() ? 0 : *std::max_element(Ms.begin(), Ms.end()); }
};

template <class F>
double TimeMs(F&& step) {
  auto start = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  InitApplication();
  String root = MakeBenchDatabase("dbgrid-scroll");
  TOracleSession session(nullptr);
  session.SetLogonUsername("scott/tiger@bench");
  session.LogOn();
  MakeOrdersTable(session, "orders", Rows, 8);

  auto* form = new TForm(nullptr);
  form->SetBorderStyle(bsNone);
  form->SetBounds(0, 0, 1920, 1080);
  auto* query = new TOracleDataSet(form);
  query->SetSession(&session);
  query->SetReadBuffer(25);
  query->SQL()->SetText("select * from orders order by id");
  auto* source = new TDataSource(form);
  source->SetDataSet(query);
  auto* grid = new TdxDBGrid(form);
  grid->SetParent(form);
  grid->SetAlign(alClient);
  grid->SetDefaultFields(true);
  grid->SetDataSource(source);
  form->Show();
  query->Open();
  Application->ProcessMessages();
  UpdateWindow(grid->Handle());
  HWND h = grid->Handle();
  auto send = [&](WPARAM code) {
    grid->Perform(WM_VSCROLL, code, 0);
    UpdateWindow(h);
  };

  // The baseline: the whole grid painted again, nothing moved.
  Steps repaint;
  for (int i = 0; i < Pages; i++)
    repaint.Ms.push_back(TimeMs([&] {
      InvalidateRect(h, nullptr, FALSE);
      UpdateWindow(h);
    }));

  Steps lines, pages;
  for (int i = 0; i < Lines; i++) lines.Ms.push_back(TimeMs([&] { send(SB_LINEDOWN); }));
  while (!query->Eof()) pages.Ms.push_back(TimeMs([&] { send(SB_PAGEDOWN); }));
  Integer last = query->FieldByName("ID")->AsInteger();
  size_t n = pages.Ms.size();
  double firstPages = pages.Mean(0, std::min<size_t>(Pages, n));
  double lastPages = pages.Mean(n > size_t(Pages) ? n - Pages : 0, n);

  std::printf("rows %d, columns %d, rows on screen %d, pages to the end %zu, last record %d\n", Rows,
              grid->ColumnCount(), grid->GetVisibleRowCount(), n, last);
  size_t firstEnd = std::min<size_t>(Pages, n), lastStart = n > size_t(Pages) ? n - Pages : 0;
  std::printf("medians: repaint %.2f ms, line %.2f ms, first pages %.2f ms, last pages %.2f ms (%.2f x)\n",
              repaint.Median(0, repaint.Ms.size()), lines.Median(0, lines.Ms.size()), pages.Median(0, firstEnd),
              pages.Median(lastStart, n), pages.Median(lastStart, n) / pages.Median(0, firstEnd));
  std::printf("full repaint (baseline):      mean %6.2f ms  slowest %6.2f ms\n", repaint.Mean(), repaint.Slowest());
  std::printf("line down + paint (%d):     mean %6.2f ms  slowest %6.2f ms  %5.2f x baseline\n", Lines, lines.Mean(),
              lines.Slowest(), lines.Mean() / repaint.Mean());
  std::printf("page down + paint, first %d: mean %6.2f ms  slowest %6.2f ms  %5.2f x baseline\n", Pages,
              firstPages, *std::max_element(pages.Ms.begin(), pages.Ms.begin() + long(std::min<size_t>(Pages, n))),
              firstPages / repaint.Mean());
  std::printf("page down + paint, last %d:  mean %6.2f ms  slowest %6.2f ms  %5.2f x first pages\n", Pages, lastPages,
              *std::max_element(pages.Ms.end() - long(std::min<size_t>(Pages, n)), pages.Ms.end()),
              lastPages / firstPages);
  bool ok = lines.Mean() <= BudgetMs && firstPages <= BudgetMs && lastPages <= 1.5 * firstPages && last == Rows;
  std::printf("budget %.0f ms per step, last pages at most 1.5 x the first: %s\n", BudgetMs, ok ? "kept" : "MISSED");
  delete form;
  session.LogOff();
  std::filesystem::remove_all(root);
  return ok ? 0 : 1;
}
