// Prepared reports (".frp") as a user may be sent them: each loads or is refused with a read error; every
// page that loads is drawn into a bitmap, and the pages save and load back to the same bytes.
#include "fuzz/report_fuzz.h"
#include "platform/Forms.h"
#include "report/FR_Class.h"

#include <cstdint>
#include <cstdlib>

namespace {
std::vector<Byte> Save(TfrEMFPages& E) {
  TMemoryStream S;
  E.SaveToStream(&S);
  return StreamBytes(S);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitApplication();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  UseVirtualA4();
  TComponent Owner(nullptr);
  auto* R = new TfrReport(&Owner);
  CurReport = MasterReport = R;
  R->PrintToDefault = 1;  // the file's printer name does not switch printers here
  TfrEMFPages& E = *R->EMFPages;
  TMemoryStream S;
  if (size) S.WriteBuffer(data, Integer(size));
  S.SetPosition(0);
  try {
    E.LoadFromStream(&S);
  } catch (const Exception&) {
    return 0;
  }
  TBitmap B;
  B.SetSize(200, 280);
  for (Integer I = 0; I < E.Count() && I < 50; ++I) {
    try {
      E.Pages(I)->Visible = true;
      E.Draw(I, B.Canvas(), TRect{0, 0, 200, 280});
      E.Pages(I)->Visible = false;
      E.Draw(I, B.Canvas(), TRect{0, 0, 0, 0});
    } catch (const EReadError&) {
      // A page whose objects do not read shows nothing.
    }
  }
  std::vector<Byte> First = Save(E);
  TfrEMFPages Again(R);
  TMemoryStream A;
  A.WriteBuffer(First.data(), Integer(First.size()));
  A.SetPosition(0);
  Again.LoadFromStream(&A);
  if (Save(Again) != First) std::abort();
  CurReport = MasterReport = nullptr;
  return 0;
}
