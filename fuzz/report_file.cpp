// Report files (".frf") as a user may be sent them, damaged anywhere: each loads or is refused with the
// loader's error (one empty page left); what loads saves, and that file loads and saves to the same bytes;
// then it is built on the virtual printer into prepared pages, the build bounded in bands.
#include "fuzz/report_fuzz.h"
#include "platform/Forms.h"
#include "report/FR_Class.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

std::vector<Byte> Save(TfrReport& R) {
  TMemoryStream S;
  R.SaveToStream(&S);
  return StreamBytes(S);
}

bool Load(TfrReport& R, const void* Data, size_t Size) {
  TMemoryStream S;
  if (Size) S.WriteBuffer(Data, Integer(Size));
  S.SetPosition(0);
  try {
    R.ReadFromStream(&S);
    return true;
  } catch (const EReadError&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitApplication();
  // A dialog page is answered at once.
  SetModalFormHook("TfrDialogForm", [](TCustomForm*) { return mrOk; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  UseVirtualA4();
  TComponent Owner(nullptr);
  auto* R = new TfrReport(&Owner);
  R->SetName("frFuzz");
  Load(*R, data, size);
  // Nothing that was read changes when it is saved and read again.
  std::vector<Byte> First;
  try {
    First = Save(*R);
  } catch (const EWriteError&) {
    return 0;  // a report this format cannot hold is refused whole
  }
  {
    TfrReport Again(nullptr);
    if (!Load(Again, First.data(), First.size())) std::abort();
    if (Save(Again) != First) std::abort();
  }
  // Built into prepared pages, with a bound on the bands a damaged data
  // source may ask for.
  Integer Bands = 0;
  R->ShowProgress = false;
  R->OnBeginBand = TBeginBandEvent([&](TfrBand*) {
    if (++Bands > 2000) R->Terminated = true;
  });
  try {
    R->PrepareReport();
  } catch (const Exception&) {
  }
  ErrorFlag = false;
  ErrorStr.clear();
  CurReport = MasterReport = nullptr;
  CurPage = nullptr;
  CurBand = nullptr;
  CurView = nullptr;
  return 0;
}
