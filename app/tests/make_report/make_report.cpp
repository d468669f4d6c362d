// Writes the list report that the main-road script puts into the report
// folder before the program starts:
//   make_report FILE FIELD...     (a memo "[FIELD]" for each, e.g. PRODUCT)
#include <cstdio>

#include "app/tests/ReportFiles.h"
#include "platform/Forms.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_report FILE FIELD...\n");
    return 2;
  }
  InitApplication();
  std::vector<String> Fields(argv + 2, argv + argc);
  try {
    apptest::WriteListReport(argv[1], Fields);
  } catch (const Exception& E) {
    std::fprintf(stderr, "make_report: %s\n", E.Message().c_str());
    return 1;
  }
  return 0;
}
