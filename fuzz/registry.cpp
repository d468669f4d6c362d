// The registry file: any file loads or is moved aside; what loads is saved and loads back the same, as the
// registry answers for it and as the file it saves again.
#include "fuzz/fuzz_kit.h"
#include "platform/Registry.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path Dir;

// Each key is opened by its whole path, so the walk stops at a depth that keeps an input quick; the saved
// files compare whole.
constexpr int DumpDepth = 40;

void Dump(TRegistry& reg, const String& path, String& out, int depth) {
  if (!reg.OpenKey(path.empty() ? String("\\") : path, false)) return;
  for (const String& v : reg.ValueNames())
    out += path + "|" + v + "|" + std::to_string(int(reg.GetDataType(v))) + "|" + std::to_string(reg.GetDataSize(v)) + "\n";
  for (const String& k : reg.KeyNames()) {
    out += path + "\\" + k + "\n";
    // A name holding a backslash or a NUL cannot be opened by path (a NUL would
    // cut the path back to a parent and walk the same keys again and again).
    if (k.find('\\') == String::npos && k.find('\0') == String::npos && depth < DumpDepth)
      Dump(reg, path + "\\" + k, out, depth + 1);
  }
}

String Snapshot() {
  TRegistry reg;
  String out;
  Dump(reg, String(), out, 0);
  return out;
}

// Any write saves the whole hive.
void Save() {
  TRegistry reg;
  if (reg.OpenKey("\\Fuzz", true)) reg.WriteInteger("Saved", 1);
}

std::string Saved() {
  std::ifstream in(RegistryFileName(HKEY_CURRENT_USER), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Dir = MakeScratchDir("registry");
  SetRegistryDirectory(Dir.string());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(Dir)) fs::remove(e.path(), ec);
  std::ofstream(RegistryFileName(HKEY_CURRENT_USER), std::ios::binary).write(reinterpret_cast<const char*>(data), size);
  ResetRegistry();
  Save();
  const String expected = Snapshot();
  const std::string saved = Saved();
  ResetRegistry();
  if (Snapshot() != expected) std::abort();
  Save();
  if (Saved() != saved) std::abort();
  // Nothing of the input stays in memory, so the next one starts as this did.
  TakeRegistryDamage();
  ResetRegistry();
  return 0;
}
