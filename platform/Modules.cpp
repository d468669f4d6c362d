/*
 * Wraps the system's dynamic loader, /proc and the C environment in calls of the Windows kind.
 * Loading turns a name into a list of candidate paths and keeps the first that opens; failures of
 * loading and symbol lookup leave their text in a per-thread string that LoadLibraryError reads.
 * The parameters sit in one locked store, filled either by InitParams or, on the first question,
 * from the system's record. Paths and parameters are turned from UTF-8 to the program's
 * Windows-1252 on the way out, and file names back on the way in.
 */
#include "platform/Modules.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <link.h>
#include <mutex>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {

thread_local String LastLoadError;

String ProgramPath() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  // readlink writes no closing zero, so its result is the only length there is.
  return n > 0 ? Utf8ToAnsi(std::string_view(buf, size_t(n))) : String();
}

// Names are Windows-1252 in the program and UTF-8 in the file system.
bool HasFile(const String& path) { return access(AnsiToUtf8(path).c_str(), F_OK) == 0; }

HMODULE Open(const String& path) {
  // Clears an error left by an earlier call, so that the text read below belongs to this dlopen.
  dlerror();
  void* h = dlopen(AnsiToUtf8(path).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* e = dlerror();
    LastLoadError = e ? e : "cannot load " + path;
  }
  return h;
}

struct Params {
  std::mutex Lock;
  bool Set = false;
  std::vector<String> Args;  // without the program
};

Params& TheParams() {
  static Params p;
  return p;
}

}  // namespace

HMODULE LoadLibrary(const String& FileName) {
  String name = FileName;
  for (char& c : name)
    if (c == '\\') c = '/';
  if (name.empty()) {
    LastLoadError = "no library named";
    return nullptr;
  }
  std::vector<String> candidates;
  String base = ExtractFileName(name);
  // Only the last path part counts: "plug.d/foo" has no extension, "libfoo.so.1" has one.
  bool noExt = base.find('.') == String::npos;
  if (name.find('/') == String::npos) {
    String dir = ExtractFilePath(ProgramPath());
    // For "foo" the order is dir/foo, dir/foo.so, foo, foo.so; the last two have no slash and so
    // go through the loader's own search.
    candidates.push_back(dir + name);
    if (noExt) candidates.push_back(dir + name + ".so");
  }
  candidates.push_back(name);
  if (noExt) candidates.push_back(name + ".so");
  String firstError;
  for (const String& c : candidates) {
    // Beside the program only when the file is there; elsewhere the loader decides.
    if (c.find('/') != String::npos && !HasFile(c)) continue;
    if (HMODULE h = Open(c)) return h;
    // The first failure is reported, since later candidates are only variants of the name asked
    // for.
    if (firstError.empty()) firstError = LastLoadError;
  }
  LastLoadError = firstError.empty() ? name + ": cannot open shared object file" : firstError;
  return nullptr;
}

BOOL FreeLibrary(HMODULE Module) { return Module && dlclose(Module) == 0; }

FARPROC GetProcAddress(HMODULE Module, const char* ProcName) {
  if (!Module || !ProcName) {
    LastLoadError = "no module or no name";
    return nullptr;
  }
  dlerror();
  void* p = dlsym(Module, ProcName);
  if (!p) {
    const char* e = dlerror();
    LastLoadError = e ? e : String(ProcName) + ": not found";
  }
  return p;
}

String LoadLibraryError() { return LastLoadError; }

HMODULE GetModuleHandle(const char* ModuleName) {
  if (!ModuleName || !*ModuleName) {
    // Opened once and kept, so repeated questions do not add references to the program.
    static void* self = dlopen(nullptr, RTLD_NOW);
    return self;
  }
  void* h = dlopen(ModuleName, RTLD_NOW | RTLD_NOLOAD);
  if (h) dlclose(h);  // not a new reference: the library stays as loaded as it was
  return h;
}

String GetModuleFileName(HMODULE Module) {
  if (!Module || Module == GetModuleHandle(nullptr)) return ProgramPath();
  link_map* map = nullptr;
  if (dlinfo(Module, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name || !*map->l_name)
    return ProgramPath();
  char full[PATH_MAX];
  return Utf8ToAnsi(realpath(map->l_name, full) ? full : map->l_name);
}

DWORD GetModuleFileName(HMODULE Module, char* FileName, DWORD Size) {
  if (!FileName || Size == 0) return 0;
  String path = GetModuleFileName(Module);
  size_t n = std::min<size_t>(path.size(), Size - 1);
  std::memcpy(FileName, path.data(), n);
  FileName[n] = 0;
  return DWORD(n);
}

void InitParams(int argc, char** argv) {
  Params& p = TheParams();
  std::lock_guard<std::mutex> g(p.Lock);
  p.Args.clear();
  for (int i = 1; i < argc; ++i) p.Args.push_back(argv[i] ? argv[i] : "");
  p.Set = true;
}

namespace {

// The caller must hold the lock: the first call may fill the store, and the result refers into it.
const std::vector<String>& Args() {
  Params& p = TheParams();
  if (!p.Set) {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string all = ss.str();
    std::vector<String> parts;
    size_t pos = 0;
    while (pos < all.size()) {
      size_t end = all.find('\0', pos);
      // Empty parameters survive: "a", zero, zero, "b", zero gives "a", "" and "b".
      if (end == std::string::npos) end = all.size();
      parts.push_back(all.substr(pos, end - pos));
      pos = end + 1;
    }
    if (!parts.empty()) parts.erase(parts.begin());
    p.Args = parts;
    p.Set = true;
  }
  return p.Args;
}

}  // namespace

Integer ParamCount() {
  std::lock_guard<std::mutex> g(TheParams().Lock);
  return Integer(Args().size());
}

String ParamStr(Integer Index) {
  // Answered before the lock, as the path does not come from the store.
  if (Index == 0) return ProgramPath();
  std::lock_guard<std::mutex> g(TheParams().Lock);
  const std::vector<String>& a = Args();
  // Index counts from 1 and the list from 0. The texts are stored as raw bytes and converted only
  // here.
  return Index > 0 && size_t(Index) <= a.size() ? Utf8ToAnsi(a[size_t(Index) - 1]) : String();
}

String GetEnvironmentVariable(const String& Name) { return GetEnvVar(Name); }

DWORD GetEnvironmentVariable(const char* Name, char* Buffer, DWORD Size) {
  const char* v = Name ? std::getenv(Name) : nullptr;
  if (!v) return 0;
  size_t len = std::strlen(v);
  // "abc" needs 4 bytes: with Size 3 nothing is written and 4 returns; with Size 4 it is copied
  // and 3 returns.
  if (!Buffer || len + 1 > Size) return DWORD(len + 1);
  std::memcpy(Buffer, v, len + 1);
  return DWORD(len);
}

BOOL SetEnvironmentVariable(const char* Name, const char* Value) {
  if (!Name || !*Name || std::strchr(Name, '=')) return false;
  return (Value ? setenv(Name, Value, 1) : unsetenv(Name)) == 0;
}
