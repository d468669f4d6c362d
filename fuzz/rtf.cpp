// RTF from the clipboard or a blob field: any bytes import or raise the
// conversion error; the text read, written out again as RTF, reads back the same.
#include "codeedit/dcexport.h"
#include "codeedit/dcimport.h"
#include "platform/SysUtils.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

std::vector<String> Read(const String& Rtf) {
  std::vector<String> pieces;
  TDCRtfImporter importer;
  importer.OnImport = [&](TDCImporter*, const String& Text, TFont*, TColor) { pieces.push_back(Text); };
  importer.Import(Rtf);
  return pieces;
}

String Joined(const std::vector<String>& Pieces) {
  String s;
  for (const String& p : Pieces) s += p;
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  String rtf(reinterpret_cast<const char*>(data), size);
  std::vector<String> pieces;
  try {
    pieces = Read(rtf);
  } catch (const EConvertError&) {
    return 0;
  }
  TMemoryStream out;
  TDCRTFExporter e(&out);
  e.BeginDocument();
  e.BeginFont("Arial");
  for (const String& p : pieces) {
    if (p == "\r\n") {
      e.WriteLineBreak();
      continue;
    }
    e.WriteText(e.EscapeText(p));
  }
  e.EndFont();
  e.EndDocument();
  String written(static_cast<const char*>(out.Memory()), static_cast<size_t>(out.Size()));
  if (Joined(Read(written)) != Joined(pieces)) std::abort();
  return 0;
}
