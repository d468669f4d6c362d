// Times one layout of a large tree list: the view info of a picture, as the
// hit test computes it again for every mouse event.
#include "platform/Forms.h"
#include "treelist/dxTL.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Returns 0 when the mean stays below 0.5 ms and 1 otherwise, so a script can judge the run by its
// exit code alone.
int main(int argc, char** argv) {
  int nodes = 100000, repeats = 2000;
  // The loop ends one short of argc, so argv[i + 1] exists for each flag tested; a flag given
  // last, without a value, is ignored.
  for (int i = 1; i + 1 < argc; i++) {
    if (!std::strcmp(argv[i], "--nodes")) nodes = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--repeats")) repeats = std::atoi(argv[i + 1]);
  }
  InitApplication();
  auto* form = new TForm(nullptr);
  form->SetBorderStyle(bsNone);
  form->SetBounds(0, 0, 1920, 1080);
  auto* tree = new TdxTreeList(form);
  tree->SetBorderStyle(bsNone);
  tree->SetScrollBars(ssNone);
  tree->SetParent(form);
  tree->SetBounds(0, 0, 1920, 1080);
  tree->BeginUpdate();
  tree->SetShowBands(true);
  tree->SetShowIndicator(true);
  while (tree->Bands()->Count() < 6) tree->Bands()->Add();
  for (int c = 0; c < 60; c++) {
    TdxTreeListColumn* column = tree->CreateColumn(TdxTreeListColumn::StaticClass(), form);
    // Ten columns to a band: columns 0-9 go to band 0 and 50-59 to band 5, so the six bands have
    // to exist before this loop.
    column->SetBandIndex(c / 10);
    column->SetRowIndex(0);
  }
  for (int n = 0; n < nodes; n++) {
    TdxTreeListNode* node = tree->Add();
    for (int c = 0; c < 3; c++) node->SetStrings(c, "cell text");
  }
  // Has to come before the timed calls: inside BeginUpdate the display-order cache is off, and the
  // layout would be timed without it.
  tree->EndUpdate();
  form->Show();

  TdxTreeListViewInfo info;
  tree->CalcViewInfo(info);
  std::printf("client %dx%d, %d columns in %d bands, %d nodes: %zu header cells, %zu rows on screen\n",
              int(tree->ClientWidth()), int(tree->ClientHeight()), int(tree->ColumnCount()),
              int(tree->GetVisibleBandCount()), nodes, info.HeaderCells.size(), info.Rows.size());
  // The cell and row counts are printed before this call gives the view info back. The same info
  // is then filled again in the loop, each CalcViewInfo paired with a FreeViewInfo.
  TdxTreeList::FreeViewInfo(info);
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < repeats; i++) {
    tree->CalcViewInfo(info);
    TdxTreeList::FreeViewInfo(info);
  }
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / repeats;
  std::printf("CalcViewInfo + FreeViewInfo: %.4f ms per call (%d calls)\n", ms, repeats);
  delete form;
  return ms < 0.5 ? 0 : 1;
}
