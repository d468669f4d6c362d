// INI files: any text lists its sections and values; saving and reading back gives the same.
#include "platform/IniFiles.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

fs::path File;

// Reads the file afresh on each call, so comparing two results tests what reached the disk, not
// what an object still held in memory.
String Snapshot() {
  TMemIniFile ini(File.string());
  String out;
  for (const String& s : ini.SectionNames()) {
    out += "[" + s + "]\n";
    for (const String& v : ini.SectionIdents(s)) out += v + "=" + ini.ReadString(s, v, "<none>") + "\n";
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A writable array, because mkdtemp replaces the X's in place.
  char tmpl[] = "/tmp/veltrane-fuzz-ini-XXXXXX";
  fs::path dir = mkdtemp(tmpl);
  File = dir / "fuzz.ini";
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(File.parent_path(), ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256 * 1024) return 0;
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // Snapshot opens it.
  std::ofstream(File, std::ios::binary).write(reinterpret_cast<const char*>(data), size);
  String before = Snapshot();
  {
    TMemIniFile ini(File.string());
    ini.UpdateFile();
  }
  if (Snapshot() != before) std::abort();
  return 0;
}
