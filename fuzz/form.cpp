// Form descriptions into real controls: any text loads or raises the reader's error; what loads is
// written, and that text reads back to the same text.
#include "platform/Forms.h"
#include "platform/Streaming.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256 * 1024) return 0;  // bigger inputs only slow the search
  String text(reinterpret_cast<const char*>(data), size);
  String written;
  try {
    std::unique_ptr<TComponent> c(StringToComponent(text));
    written = ComponentToString(c.get());
  } catch (const Exception&) {
    return 0;
  }
  std::unique_ptr<TComponent> again(StringToComponent(written));
  if (ComponentToString(again.get()) != written) std::abort();
  return 0;
}
