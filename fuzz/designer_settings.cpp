// What the report designer keeps in the registry, read back after anyone may have changed it: the work
// area's grid, units and page place, the inspector's name column and window. The designer then draws its
// page and the inspector, snaps a point to the grid and shows a position in its units; none of it may fail.
#include "fuzz/registry_input.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/Printers.h"
#include "platform/Registry.h"
#include "report/FR_Dock.h"
#include "report/FR_Prntr.h"
#include "reportdesigner/FR_Desgn.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {
fs::path Dir;

struct Value {
  const char* Section;
  const char* Name;
};
const Value Values[] = {{"Form\\TfrDesignerForm", "GridSize"},      {"Form\\TfrDesignerForm", "GridAlign"},
                        {"Form\\TfrDesignerForm", "GridShow"},      {"Form\\TfrDesignerForm", "Units"},
                        {"Form\\TfrDesignerForm", "GrayButtons"},   {"Form\\TfrDesignerForm", "EditAfterInsert"},
                        {"Form\\TfrDesignerForm", "Selection"},     {"Form\\TfrDesignerForm", "PagePosition"},
                        {"Form\\TfrInspForm", "SplitPos"},          {"Form\\TfrInspForm", "isVisible"},
                        {"Form\\TfrInspForm", "XPosition"},         {"Form\\TfrInspForm", "YPosition"},
                        {"Form\\TfrInspForm", "Width"},             {"Form\\TfrInspForm", "Height"},
                        {"Form\\TfrInspForm", "Maximized"},         {"Form\\TfrDesignerForm", "Maximized"}};

// Kept to the end, as the program keeps its report and designer.
TComponent* ReportOwner = nullptr;
TfrReport* Report = nullptr;
TfrDesignerForm* D = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitApplication();
  char Tmpl[] = "/tmp/veltrane-fuzz-designer-XXXXXX";
  Dir = mkdtemp(Tmpl);
  SetRegistryDirectory(Dir.string());
  std::atexit([] {
    std::error_code Ec;
    fs::remove_all(Dir, Ec);
  });
  Prn->SetPrinterIndex(Prn->VirtualPrinterIndex());
  Prn->SetPrinterInfo(9, 0, 0, 0, -1);
  DocMode = dmDesigning;
  ReportOwner = new TComponent(nullptr);
  ReportOwner->SetName("ReportForm");
  Report = new TfrReport(ReportOwner);
  CurReport = Report;
  Report->Pages->Add();
  // One designer for the run; each input is read into it as a new showing would.
  D = static_cast<TfrDesignerForm*>(TfrReportDesigner::CreateDesigner(TfrDesignerForm::StaticClass(), true));
  frDesigner = D;
  D->SetWindowState(wsNormal);
  D->SetBounds(0, 0, 900, 640);
  D->Show();
  Application->ProcessMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  ResetRegistry();
  {
    TRegIniFile Ini(frDesignerRegRoot);
    WriteRegistryInput(Ini, data, size, [](uint8_t Op) {
      const Value& V = Values[Op % (sizeof Values / sizeof Values[0])];
      return std::pair<String, String>(V.Section, V.Name);
    });
  }
  D->ReadDesignerOptions();
  Application->ProcessMessages();
  TBitmap Bitmap;
  Bitmap.SetWidth(D->Width());
  Bitmap.SetHeight(D->Height());
  D->PaintTo(Bitmap.Canvas()->Handle(), 0, 0);
  if (D->Insp->Visible()) D->Insp->PaintTo(Bitmap.Canvas()->Handle(), 0, 0);
  for (Integer X : {-37, 0, 1, 59, 1000000}) {
    Integer Y = X;
    D->PageView->RoundCoord(X, Y);
  }
  D->ShowPosition();
  // What was read is written back as it now stands, and reads the same.
  D->WriteDesignerOptions();
  const Integer Grid = D->GridSize, Units = D->Units, Split = D->Insp->SplitPos;
  D->ReadDesignerOptions();
  if (D->GridSize != Grid || D->Units != Units || D->Insp->SplitPos != Split) {
    std::fprintf(stderr, "settings changed on a round trip: grid %d/%d, units %d/%d, split %d/%d\n", Grid,
                 D->GridSize, Units, D->Units, Split, D->Insp->SplitPos);
    std::abort();
  }
  return 0;
}
