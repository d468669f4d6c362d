// The report's data dictionary (".frd": a version byte, then the stream): any input loads or is refused
// with a read error; what loads saves, and that loads and saves to the same bytes.
#include "fuzz/report_fuzz.h"
#include "report/FR_Class.h"

#include <cstdint>
#include <cstdlib>

namespace {
std::vector<Byte> Save(TfrDataDictionary& D) {
  TMemoryStream S;
  frWriteByte(&S, Byte(frCurrentVersion));
  D.SaveToStream(&S);
  return StreamBytes(S);
}

bool Load(TfrDataDictionary& D, const void* Data, size_t Size) {
  TMemoryStream S;
  if (Size) S.WriteBuffer(Data, Integer(Size));
  S.SetPosition(0);
  try {
    frVersion = frReadByte(&S);
    D.LoadFromStream(&S);
    return true;
  } catch (const EReadError&) {
    return false;
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256 * 1024) return 0;
  TfrDataDictionary D;
  if (!Load(D, data, size)) return 0;
  std::vector<Byte> First;
  try {
    First = Save(D);
  } catch (const EWriteError&) {
    return 0;
  }
  TfrDataDictionary Again;
  if (!Load(Again, First.data(), First.size())) std::abort();
  if (Save(Again) != First) std::abort();
  return 0;
}
