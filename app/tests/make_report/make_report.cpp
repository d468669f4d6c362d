// Writes the list report that the real-window scripts put into the report
// folder before the program starts, or reads back what a stored report holds:
//   make_report FILE FIELD...     (a memo "[FIELD]" for each, e.g. PRODUCT)
//   make_report --show FILE       (per page "page portrait|landscape", then
//                                  "band TYPE NAME" for each band on it)
#include <cstdio>

#include "app/tests/ReportFiles.h"
#include "platform/Forms.h"

namespace {
int Show(const char* Path) {
  TComponent Owner(nullptr);
  TfrReport Report(&Owner);
  if (!Report.LoadFromFileChecked(Path)) {
    std::fprintf(stderr, "make_report: no file %s\n", Path);
    return 1;
  }
  for (Integer I = 0; I < Report.Pages->Count(); ++I) {
    TfrPage* Page = (*Report.Pages)[I];
    std::printf("page %s\n", Page->pgOr == Integer(poLandscape) ? "landscape" : "portrait");
    for (TfrView* V : Page->Objects)
      if (V->Typ == gtBand) std::printf("band %s %s\n", frBandName(Integer(V->FrameTyp)).c_str(), V->Name.c_str());
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  bool Showing = argc == 3 && String(argv[1]) == "--show";
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_report FILE FIELD... | make_report --show FILE\n");
    return 2;
  }
  InitApplication();
  try {
    if (Showing) return Show(argv[2]);
    std::vector<String> Fields(argv + 2, argv + argc);
    apptest::WriteListReport(argv[1], Fields);
  } catch (const Exception& E) {
    std::fprintf(stderr, "make_report: %s\n", E.Message().c_str());
    return 1;
  }
  return 0;
}
