// The registry file: any file loads or is moved aside; what loads is saved and loads back the same.
#include "platform/Registry.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

fs::path Dir;

void Dump(TRegistry& reg, const String& path, String& out, int depth) {
  if (!reg.OpenKey(path.empty() ? String("\\") : path, false)) return;
  for (const String& v : reg.ValueNames())
    out += path + "|" + v + "|" + std::to_string(int(reg.GetDataType(v))) + "|" + std::to_string(reg.GetDataSize(v)) + "\n";
  for (const String& k : reg.KeyNames()) {
    out += path + "\\" + k + "\n";
    // A name holding a backslash or a NUL cannot be opened by path (a NUL would
    // cut the path back to a parent and walk the same keys again and again).
    if (k.find('\\') == String::npos && k.find('\0') == String::npos && depth < 600)
      Dump(reg, path + "\\" + k, out, depth + 1);
  }
}

String Snapshot() {
  TRegistry reg;
  String out;
  Dump(reg, String(), out, 0);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/tmp/veltrane-fuzz-registry-XXXXXX";
  Dir = mkdtemp(tmpl);
  SetRegistryDirectory(Dir.string());
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(Dir, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(Dir)) fs::remove(e.path(), ec);
  std::ofstream(RegistryFileName(HKEY_CURRENT_USER), std::ios::binary).write(reinterpret_cast<const char*>(data), size);
  ResetRegistry();
  String before = Snapshot();
  {
    TRegistry reg;  // any write saves the whole hive
    if (reg.OpenKey("\\Fuzz", true)) reg.WriteInteger("Saved", 1);
  }
  String expected = Snapshot();
  ResetRegistry();
  if (Snapshot() != expected) std::abort();
  (void)before;
  return 0;
}
