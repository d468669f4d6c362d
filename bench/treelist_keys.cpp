// Times the keys of a large tree list: page moves down and back up, and an
// incremental search whose only match is the last root. The baseline is one
// layout (CalcViewInfo) of the same tree, measured in the same run; the
// program also counts how often a key rebuilt the display-order cache.
#include "platform/Forms.h"
#include "platform/WinApi.h"
#include "treelist/dxTL.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {
double Time(int repeats, const std::function<void(int)>& step) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < repeats; i++) step(i);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / repeats;
}

class TKeysTree : public TdxTreeList {
public:
  explicit TKeysTree(TComponent* owner) : TdxTreeList(owner) {}
  // Counts the call and passes it on, so the tree works as it would without the counter.
  void UpdateNodeIndexCache() override {
    Rebuilds++;
    TdxTreeList::UpdateNodeIndexCache();
  }
  int Rebuilds = 0;
};
}  // namespace

int main(int argc, char** argv) {
  int nodes = 100000, presses = 1000, searches = 5;
  for (int i = 1; i + 1 < argc; i++) {
    if (!std::strcmp(argv[i], "--nodes")) nodes = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--presses")) presses = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--searches")) searches = std::atoi(argv[i + 1]);
  }
  InitApplication();
  auto* form = new TForm(nullptr);
  form->SetBorderStyle(bsNone);
  form->SetBounds(0, 0, 1920, 1080);
  auto* tree = new TKeysTree(form);
  tree->SetBorderStyle(bsNone);
  tree->SetParent(form);
  tree->SetBounds(0, 0, 1920, 1080);
  tree->BeginUpdate();
  tree->SetShowGrid(true);
  // Combined with the existing options by OR, so those are kept; the search timed below relies on
  // this one.
  tree->SetOptionsEx(tree->OptionsEx() | tlxAutoSearch);
  for (int c = 0; c < 10; c++) tree->CreateColumn(TdxTreeListColumn::StaticClass(), form)->SetWidth(120);
  char text[32];
  for (int n = 0; n < nodes; n++) {
    // With 100,000 nodes the texts run from aa000000 to aa099998 and the last is zz099999, so
    // typing z matches the last root and none of the 99,999 others.
    std::snprintf(text, sizeof text, n + 1 == nodes ? "zz%06d" : "aa%06d", n);
    tree->Add()->SetStrings(0, text);
  }
  tree->EndUpdate();
  form->Show();
  tree->SetFocus();
  Application->ProcessMessages();
  UpdateWindow(tree->Handle());

  TdxTreeListViewInfo info;
  double layout = Time(200, [&](int) {
    tree->CalcViewInfo(info);
    TdxTreeList::FreeViewInfo(info);
  });
  // The keys themselves (their repaint is left pending), then the same with each repaint.
  auto key = [&](WPARAM vk, bool paint) {
    // SendMessage returns after the tree has handled the key, so the timer covers the handling
    // itself and not a wait in the message queue.
    SendMessage(tree->Handle(), WM_KEYDOWN, vk, 0);
    if (paint) UpdateWindow(tree->Handle());
  };
  // Filling the tree and its first paint may have rebuilt the cache, so the count starts again for
  // the keys.
  tree->Rebuilds = 0;
  double down = Time(presses, [&](int) { key(VK_NEXT, false); });
  double up = Time(presses, [&](int) { key(VK_PRIOR, false); });
  // Read before the painted keys and the search, whose rebuilds do not belong to this count.
  const int rebuilds = tree->Rebuilds;
  const Integer reached = tree->FocusedVisibleIndex();
  // Carries out the repaint left pending by the keys above, which would otherwise be charged to
  // the first painted key.
  UpdateWindow(tree->Handle());
  // A tenth of the presses but at least one, since Time divides by it: 1000 gives 100, and 5 gives
  // 1.
  const int painted = std::max(presses / 10, 1);
  double withPaint = (Time(painted, [&](int) { key(VK_NEXT, true); }) +
                      Time(painted, [&](int) { key(VK_PRIOR, true); })) / 2;
  double search = Time(searches, [&](int) {
    // Puts the focus back on the first row; without this, a second search would begin on the root
    // that the first one found.
    tree->SetFocusedRowIndex(0);
    SendMessage(tree->Handle(), WM_CHAR, 'z', 0);
    UpdateWindow(tree->Handle());
  });
  const bool found = tree->FocusedNode() == tree->Items(tree->Count() - 1);

  const double perKey = (down + up) / 2;
  std::printf("%d roots, 10 columns, client %dx%d\n", nodes, int(tree->ClientWidth()), int(tree->ClientHeight()));
  std::printf("baseline (one layout): %.4f ms\n", layout);
  std::printf("PgDn/PgUp: %.4f ms a key (%.2f x baseline; PgDn %.4f, PgUp %.4f), back at row %d, "
              "display-order cache rebuilt %d times\n",
              perKey, perKey / layout, down, up, int(reached), rebuilds);
  std::printf("PgDn/PgUp each with its full repaint: %.3f ms a key (%.1f x baseline)\n", withPaint,
              withPaint / layout);
  std::printf("incremental search matching only the last root: %.3f ms (%.1f x baseline), %s\n", search,
              search / layout, found ? "found" : "NOT FOUND");
  // A missed limit is printed and nothing more: the exit code is 0 either way.
  std::printf("limits: %s (under 2 ms a key), %s (search under 100 ms)\n", perKey < 2 ? "met" : "MISSED",
              search < 100 ? "met" : "MISSED");
  delete form;
  return 0;
}
