// The code editor's SQL parser on arbitrary lines (raw breaks included), with look-ahead between tokens,
// and the colouring of each line.
#include "codeedit/dcparser.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 64 * 1024) return 0;
  const unsigned peekEvery = data[0] % 4 + 1;
  String text(reinterpret_cast<const char*>(data) + 1, size - 1);
  TStringList lines;
  for (size_t start = 0; start <= text.size();) {
    size_t nl = text.find('\n', start);
    if (nl == String::npos) nl = text.size();
    lines.Add(text.substr(start, nl - start));  // a CR stays inside its line
    start = nl + 1;
  }
  auto* p = new TSqlParser(nullptr);
  Integer state = 0;
  for (Integer i = 0; i < lines.Count(); ++i) {
    String line = lines.Strings(i), attrs;
    p->InitLineAttrs(line, attrs);
    state = p->ColorString(line, state, attrs);
    if (attrs.size() < line.size()) std::abort();
  }
  p->SetStrings(&lines);
  String s;
  for (unsigned n = 0; n < 100000 && p->NextToken() != 0; ++n) {
    p->GetTokenText(s);
    if (n % peekEvery == 0) p->PeekNextText(s);
  }
  p->Free();
  return 0;
}
