// Picture files as a user may load them (".wmf", ".emf", our own recordings):
// each loads or is refused as not a valid metafile, never read past its end; a
// loaded one draws, saves the bytes it was given and loads back the same.
#include "platform/Forms.h"
#include "platform/Graphics.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitApplication();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  String bytes(reinterpret_cast<const char*>(data), size);
  TMetafile m;
  try {
    TStringStream s(bytes);
    m.LoadFromStream(&s);
  } catch (const EInvalidGraphic&) {
    return 0;
  }
  size_t texts = 0;
  m.EnumRecords([&](const TMetafileRecord& r) {
    texts += r.Type == EMR_EXTTEXTOUTA ? r.Text.size() : 0;
    return true;
  });
  TBitmap b;
  b.SetSize(64, 48);
  b.Canvas()->StretchDraw(TRect{0, 0, 64, 48}, &m);
  b.Canvas()->StretchDraw(TRect{60, 40, -200, -100}, &m);
  TStringStream out{String()};
  m.SaveToStream(&out);
  TMetafile back;
  TStringStream again(out.DataString());
  back.LoadFromStream(&again);
  if (back.RecordCount() != m.RecordCount() || back.Width() != m.Width() || back.Height() != m.Height()) std::abort();
  // A standard file is kept as it came.
  if (bytes.compare(0, 3, "VMF") != 0 && out.DataString() != bytes) std::abort();
  (void)texts;
  return 0;
}
