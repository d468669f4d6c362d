// Times ShowPopupListBox (the code editor's completion list) with two-column
// items: 500 items as the baseline, then 5,000. The column widths are
// measured once for the whole filling, so the time grows with the item count.
#include "platform/Forms.h"
#include "toolkit/dcedit.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
double OpenMs(TWinControl* parent, int items, Integer& measured) {
  TStringList list;
  for (int i = 0; i < items; i++) list.Add("column_" + IntToStr(i) + "|~VAR~CHAR2(" + IntToStr(i % 4000) + ")");
  auto start = std::chrono::steady_clock::now();
  TDCPopupListBox* box = ShowPopupListBox(parent, &list, 10, 10, {lrLeftJustify, lrRightJustify}, nullptr, nullptr);
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  measured = box->MeasuredItems();
  box->CloseUp(false);
  delete box;
  return ms;
}
}  // namespace

int main(int argc, char** argv) {
  int repeats = 5;
  for (int i = 1; i + 1 < argc; i++)
    if (!std::strcmp(argv[i], "--repeats")) repeats = std::atoi(argv[i + 1]);
  InitApplication();
  auto* form = new TForm(nullptr);
  form->SetBorderStyle(bsNone);
  form->SetBounds(0, 0, 800, 600);
  form->Show();
  Integer measured = 0;
  OpenMs(form, 50, measured);  // warm the font caches
  double small = 1e9, large = 1e9;
  Integer measuredSmall = 0, measuredLarge = 0;
  for (int r = 0; r < repeats; r++) {
    small = std::min(small, OpenMs(form, 500, measuredSmall));
    large = std::min(large, OpenMs(form, 5000, measuredLarge));
  }
  std::printf("ShowPopupListBox, 500 two-column items: %.2f ms (%d items measured)\n", small, int(measuredSmall));
  std::printf("ShowPopupListBox, 5000 two-column items: %.2f ms (%d items measured)\n", large, int(measuredLarge));
  std::printf("ratio 5000 / 500: %.2f (linear: 10)\n", large / small);
  delete form;
  return large <= 200 && large <= 12 * small ? 0 : 1;
}
