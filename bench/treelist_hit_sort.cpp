// Times the hit test of a large tree list, a one-row scroll with the repaint
// of its strip, and a sort of many roots. The baseline is one layout
// (CalcViewInfo) of the same tree, measured in the same run.
#include "platform/Forms.h"
#include "platform/WinApi.h"
#include "treelist/dxTL.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>

namespace {
// Returns the mean time of one call in milliseconds and hands step the run number, counted from 0.
// The division needs repeats to be at least 1.
double Time(int repeats, const std::function<void(int)>& step) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < repeats; i++) step(i);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / repeats;
}

class TSortTree : public TdxTreeList {
public:
  explicit TSortTree(TComponent* owner) : TdxTreeList(owner) {}
  // Sorting by the column's text lets the check after the sort compare the same strings.
  Variant GetNodeSortValue(TdxTreeListNode* node, Integer column) override { return Variant(node->Strings(column)); }
};
}  // namespace

int main(int argc, char** argv) {
  int nodes = 100000, repeats = 2000;
  for (int i = 1; i + 1 < argc; i++) {
    if (!std::strcmp(argv[i], "--nodes")) nodes = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--repeats")) repeats = std::atoi(argv[i + 1]);
  }
  InitApplication();
  auto* form = new TForm(nullptr);
  form->SetBorderStyle(bsNone);
  form->SetBounds(0, 0, 1920, 1080);
  auto* tree = new TSortTree(form);
  tree->SetBorderStyle(bsNone);
  tree->SetParent(form);
  tree->SetBounds(0, 0, 1920, 1080);
  tree->BeginUpdate();
  tree->SetShowIndicator(true);
  tree->SetShowGrid(true);
  // 30 columns of 80 make 2,400 pixels, more than the tree's width of 1,920, so they do not all
  // fit in the view.
  for (int c = 0; c < 30; c++) tree->CreateColumn(TdxTreeListColumn::StaticClass(), form)->SetWidth(80);
  // The fixed seed gives the same words in each run, so sort times can be compared between runs.
  std::mt19937 gen(42);
  for (int n = 0; n < nodes; n++) {
    TdxTreeListNode* node = tree->Add();
    String word(8, 'a');
    for (char& ch : word) ch = char('a' + gen() % 26);
    node->SetStrings(0, word);
  }
  tree->EndUpdate();
  form->Show();
  // The first paint is finished here so that it does not fall into the timings below.
  Application->ProcessMessages();
  UpdateWindow(tree->Handle());

  TdxTreeListViewInfo info;
  double layout = Time(repeats, [&](int) {
    tree->CalcViewInfo(info);
    TdxTreeList::FreeViewInfo(info);
  });
  double hit = Time(repeats, [&](int i) {
    // The factors scatter the points over x 0 to 1899 and y 40 to 1039, within the tree's bounds:
    // i = 100 gives (1800, 340).
    TdxTreeListHitInfo h = tree->GetHitInfo(TPoint{(i * 37) % 1900, 40 + (i * 53) % 1000});
    (void)h;
  });
  double step = Time(200, [&](int i) {
    // Even runs move down one row and odd runs move back, so the view does not drift over the 200
    // runs. UpdateWindow paints at once, which brings the repaint into the measured time.
    tree->SetTopIndex(tree->TopIndex() + (i % 2 ? -1 : 1));
    UpdateWindow(tree->Handle());
  });
  // Run once, because a second sort would start from roots already in order.
  double sort = Time(1, [&](int) { tree->SortNodes(-1, 0, false); });
  bool sorted = true;
  for (Integer i = 1; i < tree->Count() && sorted; i++)
    sorted = tree->Items(i - 1)->Strings(0) <= tree->Items(i)->Strings(0);

  std::printf("%d nodes, 30 columns, client %dx%d\n", nodes, int(tree->ClientWidth()), int(tree->ClientHeight()));
  std::printf("baseline (one layout): %.4f ms\n", layout);
  std::printf("GetHitInfo: %.4f ms per call (%.2f x baseline)\n", hit, hit / layout);
  std::printf("one-row TopIndex step with its repaint: %.3f ms (%.1f x baseline)\n", step, step / layout);
  std::printf("sort of %d roots by one column: %.1f ms (%.0f x baseline)%s\n", nodes, sort, sort / layout,
              sorted ? "" : " NOT SORTED");
  delete form;
  // The limits are in milliseconds and do not scale with --nodes.
  return hit < 0.2 && step < 16 && sort < 250 && sorted ? 0 : 1;
}
