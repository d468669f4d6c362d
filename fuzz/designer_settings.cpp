// What the report designer keeps in the registry, read back after anyone may have changed it: the work
// area's grid, units and page place, the inspector's name column and whether it shows. The designer then
// draws its page and the inspector, snaps a point to the grid and shows a position in its units; none of it
// may fail.
#include "fuzz/registry_input.h"
#include "fuzz/fuzz_kit.h"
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
#include <vector>

namespace fs = std::filesystem;

namespace {
fs::path Dir;

// The designer's own values. The places of its windows are kept with the report's toolbars and windows and
// read as theirs are, which the report settings target covers.
struct Value {
  const char* Section;
  const char* Name;
};
const Value Values[] = {{"Form\\TfrDesignerForm", "GridSize"},    {"Form\\TfrDesignerForm", "GridAlign"},
                        {"Form\\TfrDesignerForm", "GridShow"},    {"Form\\TfrDesignerForm", "Units"},
                        {"Form\\TfrDesignerForm", "GrayButtons"}, {"Form\\TfrDesignerForm", "EditAfterInsert"},
                        {"Form\\TfrDesignerForm", "Selection"},   {"Form\\TfrDesignerForm", "PagePosition"},
                        {"Form\\TfrInspForm", "SplitPos"},        {"Form\\TfrInspForm", "isVisible"}};

// Kept to the end, as the program keeps its report and designer.
TComponent* ReportOwner = nullptr;
TfrReport* Report = nullptr;
TfrDesignerForm* D = nullptr;

// The designer and its windows as the first showing left them, put back before each input.
struct Placed {
  TControl* Control;
  TRect Bounds;
  bool Visible;
};
std::vector<Placed> Designed;
Integer DesignedSplit = 0;
// Drawn into; what lies beyond it is clipped away. A quarter of the screen: every part of the drawing runs,
// over a quarter of the pixels.
TBitmap* Screenful = nullptr;

void Remember() {
  std::vector<TControl*> Controls = {D, D->Insp};
  if (D->FieldsWindow) Controls.push_back(D->FieldsWindow);
  for (TfrToolBar* B : {D->Panel1, D->Panel2, D->Panel3, D->Panel4, D->Panel5, D->Panel6}) Controls.push_back(B);
  for (TControl* C : Controls) Designed.push_back({C, C->BoundsRect(), C->Visible()});
  DesignedSplit = D->Insp->SplitPos;
}

void PutBack() {
  D->SetWindowState(wsNormal);
  D->Insp->SetWindowState(wsNormal);
  for (const Placed& P : Designed) {
    P.Control->SetBoundsRect(P.Bounds);
    P.Control->SetVisible(P.Visible);
  }
  D->Insp->SetSplitPos(DesignedSplit);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitApplication();
  Dir = MakeScratchDir("designer");
  SetRegistryDirectory(Dir.string());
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
  // The settings are read while the designer is hidden, as it reads them while it is being shown: a
  // hidden window is placed and sized without painting, and the input's drawing is the one asked for below.
  D->Hide();
  Application->ProcessMessages();
  Remember();
  Screenful = new TBitmap;
  Screenful->SetWidth(GetSystemMetrics(SM_CXSCREEN) / 2);
  Screenful->SetHeight(GetSystemMetrics(SM_CYSCREEN) / 2);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  PutBack();
  // Each input starts from no stored settings: what the last one wrote back is not read again.
  ResetRegistry();
  std::error_code Gone;
  fs::remove(RegistryFileName(HKEY_CURRENT_USER), Gone);
  {
    TRegIniFile Ini(frDesignerRegRoot);
    WriteRegistryInput(Ini, data, size, [](uint8_t Op) {
      const Value& V = Values[Op % (sizeof Values / sizeof Values[0])];
      return std::pair<String, String>(V.Section, V.Name);
    });
  }
  D->ReadDesignerOptions();
  Application->ProcessMessages();
  // What the settings change on screen: the work area with its page and grid, toolbar buttons (grey or not)
  // and the inspector, each drawn as the screen would show it.
  HDC Dc = Screenful->Canvas()->Handle();
  D->ScrollBox1->PaintTo(Dc, 0, 0);
  // Buttons drawn grey or not: an object tool, up and enabled, and a frame button, disabled while nothing is
  // selected. The other buttons of the toolbars draw the same way.
  for (TControl* B : {static_cast<TControl*>(D->OB[1]), static_cast<TControl*>(D->FrB1)})
    B->Perform(WM_PAINT, WPARAM(Dc), 0);
  if (D->Insp->Visible()) D->Insp->PaintTo(Dc, 0, 0);
  for (Integer X : {-37, 0, 1, 59, 1000000}) {
    Integer Y = X;
    D->PageView->RoundCoord(X, Y);
  }
  D->ShowPosition();
  // What was read is written back as it now stands, and reads the same: the values written are those in
  // use, and each is one the reader keeps as it is (a grid size the options offer, units of the three, a
  // name column the inspector takes unchanged). Cheaper than a second reading, which would place every
  // window again.
  D->WriteDesignerOptions();
  const Integer Grid = D->GridSize, Units = D->Units, Split = D->Insp->SplitPos;
  Integer Stored[3];
  {
    TRegIniFile Ini(frDesignerRegRoot);
    Stored[0] = Ini.ReadInteger("Form\\TfrDesignerForm", "GridSize", -1);
    Stored[1] = Ini.ReadInteger("Form\\TfrDesignerForm", "Units", -1);
    Stored[2] = Ini.ReadInteger("Form\\TfrInspForm", "SplitPos", -1);
  }
  D->Insp->SetSplitPos(Split);
  if (Stored[0] != Grid || Stored[1] != Units || Stored[2] != Split || (Grid != 4 && Grid != 8 && Grid != 18) ||
      Units < 0 || Units > 2 || D->Insp->SplitPos != Split) {
    std::fprintf(stderr, "settings changed on a round trip: grid %d/%d, units %d/%d, split %d/%d/%d\n", Grid,
                 Stored[0], Units, Stored[1], Split, Stored[2], D->Insp->SplitPos);
    std::abort();
  }
  // Nothing of the input stays in the registry's memory.
  TakeRegistryDamage();
  ResetRegistry();
  return 0;
}
