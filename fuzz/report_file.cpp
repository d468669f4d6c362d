// Report files (".frf") as a user may be sent them, damaged anywhere: each loads or is refused with the
// loader's error (one empty page left); what loads saves, and that file loads and saves to the same bytes;
// that file cut short loads what it holds whole, told, or is refused only where not even its first page
// is whole; then it is built on the virtual printer into prepared pages, the build bounded in bands.
#include "fuzz/fuzz_kit.h"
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

// Where the first page's record of a file the report saves ends: the same file without objects, later
// pages and dictionary is that much and an empty dictionary's marker and bytes.
FUZZ_CHECKER size_t FirstPageEnd(const std::vector<Byte>& File) {
  TfrReport Copy(nullptr);
  if (!Load(Copy, File.data(), File.size()) || Copy.Pages->Count() == 0) return File.size() + 1;
  while (Copy.Pages->Count() > 1) Copy.Pages->Delete(Copy.Pages->Count() - 1);
  (*Copy.Pages)[0]->Clear();
  Copy.Dictionary->Clear();
  TMemoryStream Empty;
  TfrDataDictionary().SaveToStream(&Empty);
  return Save(Copy).size() - 1 - size_t(Empty.Size());
}

// A whole file cut at Length: read as far as it holds records whole and told so, never taken as
// damaged; refused only before its first page ends. What was kept saves whole.
FUZZ_CHECKER void CheckCut(const std::vector<Byte>& File, size_t Length, size_t PageEnd, Integer Objects) {
  TfrReport Cut(nullptr);
  if (!Load(Cut, File.data(), Length)) {
    if (Length >= PageEnd) std::abort();
    return;
  }
  if (!Cut.EndedEarly || Cut.Damaged) std::abort();
  Integer Kept = 0;
  for (Integer I = 0; I < Cut.Pages->Count(); ++I) Kept += (*Cut.Pages)[I]->Count();
  if (Kept > Objects) std::abort();
  std::vector<Byte> Saved = Save(Cut);
  TfrReport Again(nullptr);
  if (!Load(Again, Saved.data(), Saved.size()) || Again.EndedEarly || Again.Damaged) std::abort();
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
    if (Again.EndedEarly || Again.Damaged || Save(Again) != First) std::abort();
  }
  // Cut where the input's first bytes say, and by its last byte.
  if (First.size() > 1) {
    Integer Objects = 0;
    for (Integer I = 0; I < R->Pages->Count(); ++I) Objects += (*R->Pages)[I]->Count();
    const size_t PageEnd = FirstPageEnd(First);
    size_t Pick = size > 1 ? size_t(data[0]) | size_t(data[1]) << 8 : 0;
    CheckCut(First, Pick % First.size(), PageEnd, Objects);
    CheckCut(First, First.size() - 1, PageEnd, Objects);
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
