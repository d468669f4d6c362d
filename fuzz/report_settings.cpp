// What the report's toolbars and windows kept in the registry, read back after anyone may have changed it:
// values of any kind and size under "Software\Corvane". Reading places the toolbar and the window within
// reach on the screen and never fails.
#include "fuzz/registry_input.h"
#include "fuzz/fuzz_kit.h"
#include "platform/Forms.h"
#include "platform/Registry.h"
#include "report/FR_Ctrls.h"
#include "report/FR_Dock.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {
fs::path Dir;

// One window for the run, put back as designed before each input. The settings are read while it is
// hidden, as a form reads them while it is being shown; a hidden window is moved and sized without
// painting, so that an input that asks for the largest window costs no more than any other.
TForm* F = nullptr;
TfrDock* D = nullptr;
TfrToolBar* T = nullptr;

const char* const Sections[] = {"ToolBar\\Bar", "Form\\TForm"};
const char* const Names[] = {"isFloat", "isVisible", "XPosition", "YPosition", "Width", "Height", "DockName", "Maximized"};

bool Reachable(TControl* C) {
  TRect R = C->BoundsRect();
  // A floating toolbar's window adds its frame and caption.
  const Integer Far = frMaxWindowExtent + frMaxWindowSize + 64;
  return R.Left >= -frMaxWindowExtent && R.Top >= -frMaxWindowExtent && R.Right <= Far && R.Bottom <= Far &&
         R.Width() >= 0 && R.Height() >= 0;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitApplication();
  Dir = MakeScratchDir("settings");
  SetRegistryDirectory(Dir.string());
  F = new TForm(nullptr);
  D = new TfrDock(F);
  D->SetName("frDock1");
  D->SetParent(F);
  D->SetAlign(alTop);
  T = new TfrToolBar(F);
  T->SetName("Bar");
  T->SetParent(D);
  auto* B = new TfrTBButton(F);
  B->SetParent(T);
  T->AddToDock(D);
  F->Show();
  F->Hide();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  ResetRegistry();
  {
    TRegIniFile Ini(frRegRootKey);
    WriteRegistryInput(Ini, data, size, [](uint8_t Op) {
      return std::pair<String, String>(Sections[Op & 1], Names[(Op >> 1) % 8]);
    });
  }
  F->SetWindowState(wsNormal);
  F->SetBounds(40, 40, 500, 300);
  if (T->IsFloat() || T->Dock() != D) T->DockTo(D, 0, 0);
  T->SetBounds(0, 0, 60, 26);
  D->AdjustBounds();
  ReadFormSettings(F);
  ReadToolBarSettings(T);
  Application->ProcessMessages();
  for (TControl* C : {static_cast<TControl*>(F), static_cast<TControl*>(T), static_cast<TControl*>(T->FloatWindow())})
    if (C && !Reachable(C)) {
      TRect R = C->BoundsRect();
      std::fprintf(stderr, "%s out of reach: %d %d %d %d\n", C->ClassName().c_str(), R.Left, R.Top, R.Right, R.Bottom);
      std::abort();
    }
  // Nothing of the input stays in the registry's memory.
  TakeRegistryDamage();
  ResetRegistry();
  return 0;
}
