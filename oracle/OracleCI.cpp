/*
 * Finds an Oracle client library on the workstation, loads it at run time and fills the OCI table
 * with its entry points; it also reads the aliases of tnsnames.ora. InitOCI drives the work
 * through LoadOCIFunctions, which lets FindOCIDll choose a file, sets NLS_LANG, loads the library
 * and resolves the names. The results sit in globals that the functions share: OCIHandle tells
 * whether a client is loaded, and the flags tell which groups of names resolved completely.
 * FreeOCI resets that state, so that a later InitOCI searches again. LoadTNSNames calls InitOCI
 * before it looks for its folder, because the folder depends on the flags.
 */
#include "oracle/OracleCI.h"

#include "platform/Classes.h"
#include "platform/Registry.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

TOCIEntryPoints OCI;

String OCIDLL;
bool DLLFoundInHome = true;
HMODULE OCIHandle = nullptr;
bool OCI7Available = false;
bool OLogAvailable = false;
bool OPInitAvailable = false;
bool OCI8Available = false;
bool UseOCI8 = false;
bool OCI81Available = false;
String OracleHomeKeyName;
String OracleHomeDirName;
String PreferredHomeName;
TStringList* OracleHomes = nullptr;
TStringList* TNSNames = nullptr;
String InitLog;
String SavedCurrentDir;
String BundledOCIDir;

namespace {

const char* const OracleRootKey = "SOFTWARE\\ORACLE";
const char* const HomeKeyPrefix = "SOFTWARE\\ORACLE\\HOME";
const char* const CRLF = "\r\n";

void Log(const String& Line) {
  if (!InitLog.empty()) InitLog += CRLF;
  InitLog += Line;
}

// The list's attached object carries a small number, not an object.
TObject* NumberObject(Integer n) { return reinterpret_cast<TObject*>(static_cast<NativeInt>(n)); }

// "10.1" -> {10, 1}; false when the text is not dotted digits.
bool ParseVersion(const String& Text, std::vector<Integer>& Version) {
  Version.clear();
  if (Text.empty()) return false;
  // A part of -1 means that no digit has come since the last dot, so ".5", "10..1" and "10." are
  // all refused.
  Integer part = -1;
  for (char c : Text) {
    if (c >= '0' && c <= '9') {
      part = (part < 0 ? 0 : part);
      // The bound keeps the next step inside 32 bits: 100000000 * 10 + 9 is 1000000009.
      if (part > 100000000) return false;
      part = part * 10 + (c - '0');
    } else if (c == '.' && part >= 0) {
      Version.push_back(part);
      part = -1;
    } else {
      return false;
    }
  }
  if (part < 0) return false;
  Version.push_back(part);
  return true;
}

// Looks for the client library in Dir: the plain name, else the
// highest-versioned "<name>.N" (each candidate logged). LogFullPath logs
// whole paths (the folders of PATH), otherwise file names.
String SearchFolder(const String& Dir, bool LogFullPath) {
  if (Dir.empty()) return String();
  String dir = IncludeTrailingPathDelimiter(Dir);
  if (FileExists(dir + OCILibraryName)) {
    if (LogFullPath) Log("Found: " + dir + OCILibraryName);
    return dir + OCILibraryName;
  }
  std::vector<String> names;
  std::error_code ec;
  const String prefix = String(OCILibraryName) + ".";
  // The error_code forms do not throw, so a folder that is absent or unreadable simply yields no
  // names.
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    String name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
  }
  // A folder is listed in no fixed order. Sorting fixes the log and the winner among equal
  // versions: "10.01" and "10.1" both parse to {10, 1}, and the first by name is kept.
  std::sort(names.begin(), names.end());
  String best;
  std::vector<Integer> bestVersion, version;
  for (const String& name : names) {
    if (!ParseVersion(name.substr(prefix.size()), version)) continue;
    Log("Found: " + (LogFullPath ? dir + name : name));
    // Vectors compare part by part as numbers, so {12, 1} beats {9, 2} although "9.2" sorts later
    // as text, and {10, 1} beats {10}.
    if (best.empty() || version > bestVersion) {
      best = dir + name;
      bestVersion = version;
    }
  }
  return best;
}

String SearchPathVariable(const String& Variable) {
  String value = GetEnvironmentVariable(Variable);
  size_t start = 0;
  // At the last piece end is the size of the value, so start becomes one more and the loop stops.
  // Empty pieces reach SearchFolder, which returns at once for them.
  while (start <= value.size()) {
    size_t end = value.find(PathSep, start);
    if (end == String::npos) end = value.size();
    String found = SearchFolder(value.substr(start, end - start), true);
    if (!found.empty()) return found;
    start = end + 1;
  }
  return String();
}

void ClearEntryPoints() {
  OCI = TOCIEntryPoints();
  OCI7Available = OLogAvailable = OPInitAvailable = OCI8Available = UseOCI8 = OCI81Available = false;
}

// Resolves one group: once a name is missing, the rest stay unresolved.
template <class T>
void Resolve(bool& Flag, T& Entry, const char* Name) {
  // Cleared before the flag is tested, so the names after the first missing one end up null even
  // if an earlier load had filled them.
  Entry = nullptr;
  if (!Flag) return;
  Entry = reinterpret_cast<T>(GetProcAddress(OCIHandle, Name));
  if (!Entry) Flag = false;
}

// The flags build on one another: olog is looked up only when the whole OCI7 group resolved,
// opinit only after olog, and OCIDirPathPrepare only after the whole OCI8 group. The OCI7 and OCI8
// groups do not depend on each other.
void ResolveEntryPoints() {
  OCI7Available = true;
#define VELTRANE_RESOLVE(name) Resolve(OCI7Available, OCI.name, #name);
  OCIAPI_OCI7_NAMES(VELTRANE_RESOLVE)
#undef VELTRANE_RESOLVE
  OLogAvailable = OCI7Available;
  Resolve(OLogAvailable, OCI.olog, "olog");
  OPInitAvailable = OLogAvailable;
  Resolve(OPInitAvailable, OCI.opinit, "opinit");
  OCI8Available = true;
  UseOCI8 = true;
#define VELTRANE_RESOLVE(name) Resolve(OCI8Available, OCI.name, #name);
  OCIAPI_OCI8_NAMES(VELTRANE_RESOLVE)
#undef VELTRANE_RESOLVE
  if (!OCI8Available) UseOCI8 = false;
  OCI81Available = OCI8Available;
  Resolve(OCI81Available, OCI.OCIDirPathPrepare, "OCIDirPathPrepare");
}

// Returns an empty text on success and an error word when the file cannot be opened. Lines are
// appended to what the vector holds, and the CR that binary mode keeps is cut off.
String ReadLines(const String& FileName, std::vector<String>& Lines) {
  std::ifstream in(FileName, std::ios::binary);
  if (!in) return "missing";
  String line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Lines.push_back(line);
  }
  return String();
}

// The files being parsed, outermost first: a file that includes itself
// (directly or through others) is not read again.
std::vector<String> TNSIncludeChain;

// An absolute name is used as it is. A relative one is tried beside the including file first and
// otherwise returned unchanged, which makes it relative to the current folder.
String IncludedFileName(const String& Name, const String& Including) {
  if (Name.empty() || Name[0] == PathDelim) return Name;
  String besideIncluding = ExtractFilePath(Including) + Name;
  return FileExists(besideIncluding) ? besideIncluding : Name;
}

// Cleans up when the program ends. It has to stay below the globals it uses: objects of one source
// file are destroyed in reverse order, so the strings that FreeOCI clears are still alive here.
struct TUnitEnd {
  ~TUnitEnd() {
    FreeOCI();
    delete TNSNames;
    TNSNames = nullptr;
    delete OracleHomes;
    OracleHomes = nullptr;
  }
} UnitEnd;

}  // namespace

// The position is found in an upper-cased copy but the text is cut from the original, so the value
// keeps its case.
String GetCommandLineValue(const String& Name) {
  String key = UpperCase(Name) + "=";
  for (Integer i = 1; i <= ParamCount(); ++i) {
    String param = ParamStr(i);
    size_t p = UpperCase(param).find(key);
    if (p != String::npos) return param.substr(p + key.size());
  }
  return String();
}

String ReadLocalMachineString(const String& Key, const String& ValueName) {
  HKEY key = 0;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, Key.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return String();
  char buffer[1024] = {};
  DWORD size = sizeof buffer;
  DWORD type = 0;
  String result;
  if (RegQueryValueEx(key, ValueName.c_str(), nullptr, &type, reinterpret_cast<Byte*>(buffer), &size) ==
      ERROR_SUCCESS) {
    size = std::min<DWORD>(size, sizeof buffer);
    // Cuts at the first zero byte, or at the stored size when the value has no terminator.
    result.assign(buffer, std::find(buffer, buffer + size, '\0'));
  }
  RegCloseKey(key);
  return result;
}

// An empty Path takes no delimiter, so the result stays relative: "" and "lib" give "lib".
void AppendPathPart(String& Path, const String& Part) {
  if (!Path.empty() && Path.back() != PathDelim) Path += PathDelim;
  Path += Part;
}

Integer HomeNumber(Integer Index) {
  return static_cast<Integer>(reinterpret_cast<NativeInt>(OracleHomes->Objects(Index)));
}

// Rebuilds the list from the registry. A counter that is missing or no number leaves it empty,
// which makes OracleHomeKey fall back to the root key.
void ReadOracleHomes() {
  if (!OracleHomes) {
    OracleHomes = new TStringList();
    // Sorting separates a name's position from its key number, hence the number attached to each
    // entry. Two homes of the same name are both kept.
    OracleHomes->SetSorted(true);
    OracleHomes->SetDuplicates(dupAccept);
  }
  OracleHomes->Clear();
  Integer count = 0;
  if (!TryStrToInt(ReadLocalMachineString(String(OracleRootKey) + "\\ALL_HOMES", "HOME_COUNTER"), count))
    return;
  // A counter of zero or less still makes the loop try HOME0.
  count = std::max(count, 1);
  for (Integer n = 0; n < count; ++n) {
    String name = ReadLocalMachineString(HomeKeyPrefix + IntToStr(n), "ORACLE_HOME_NAME");
    if (!name.empty()) OracleHomes->AddObject(name, NumberObject(n));
  }
}

// Chooses the home once and keeps the answer until FreeOCI clears it. A home named on the command
// line or in PreferredHomeName wins, then the one whose folder comes first in PATH, then the last
// in the list. A choice without an ORACLE_HOME value gives way to the root key.
String OracleHomeKey() {
  if (!OracleHomeKeyName.empty()) return OracleHomeKeyName;
  ReadOracleHomes();
  String wanted = UpperCase(GetCommandLineValue("ORACLEHOME"));
  if (wanted.empty()) wanted = UpperCase(PreferredHomeName);
  String result;
  if (OracleHomes->Count() > 0) {
    String path = UpperCase(GetEnvironmentVariable("PATH"));
    // Starts past every possible match, so the first folder found in PATH is taken and later ones
    // must lie nearer the front.
    size_t best = path.size();
    String key;
    for (Integer i = 0; i < OracleHomes->Count(); ++i) {
      key = HomeKeyPrefix + IntToStr(HomeNumber(i));
      if (UpperCase(OracleHomes->Strings(i)) == wanted) {
        result = key;
        break;
      }
      String dir = ReadLocalMachineString(key, "ORACLE_HOME");
      if (dir.empty()) continue;
      size_t p = path.find(UpperCase(dir));
      if (p != String::npos && p < best) {
        result = key;
        best = p;
      }
    }
    if (result.empty()) result = key;
  } else {
    result = OracleRootKey;
  }
  if (ReadLocalMachineString(result, "ORACLE_HOME").empty()) result = OracleRootKey;
  OracleHomeKeyName = result;
  return result;
}

String OracleHomeDir() { return ReadLocalMachineString(OracleHomeKey(), "ORACLE_HOME"); }

Integer FindOCIDll() {
  OracleHomeDirName = OracleHomeDir();
  // Reset before the forced names are tried, so that FreeOCI keeps a forced OCIDLL and forgets one
  // that the search found.
  DLLFoundInHome = false;
  String forced = GetCommandLineValue("OCIDLL");
  if (!forced.empty()) OCIDLL = forced;
  if (!OCIDLL.empty()) {
    Log("OCIDLL forced to " + OCIDLL);
    return 0;
  }
  Log("OracleHomeKey: " + OracleHomeKey());
  Log("OracleHomeDir: " + OracleHomeDirName);
  String found;
  if (!OracleHomeDirName.empty()) {
    String dir = OracleHomeDirName;
    AppendPathPart(dir, "lib");
    found = SearchFolder(dir, false);
  }
  if (found.empty()) found = SearchPathVariable("PATH");
  if (found.empty()) found = SearchPathVariable("LD_LIBRARY_PATH");
  if (found.empty()) {
    String dir = BundledOCIDir.empty() ? ExtractFilePath(ParamStr(0)) : BundledOCIDir;
    AppendPathPart(dir, BundledOCIName);
    if (FileExists(dir)) {
      Log("Found: " + dir);
      found = dir;
    } else {
      Log("Not found: " + dir);
    }
  }
  if (found.empty()) return OracleHomeDirName.empty() ? 3 : 1;
  OCIDLL = found;
  DLLFoundInHome = true;
  Log("Using: " + OCIDLL);
  return 0;
}

// "GERMAN_GERMANY.UTF8" gives "GERMAN_GERMANY.WE8MSWIN1252"; both "" and ".UTF8" give
// "AMERICAN_AMERICA.WE8MSWIN1252".
String ProgramNlsLang(const String& NlsLang) {
  String head = NlsLang.substr(0, NlsLang.find('.'));
  return (head.empty() ? String("AMERICAN_AMERICA") : head) + "." + ProgramCharset;
}

void AskForProgramCharset() {
  SetEnvironmentVariable("NLS_LANG", ProgramNlsLang(GetEnvironmentVariable("NLS_LANG")).c_str());
}

Integer LoadOCIFunctions() {
  if (OCILoaded()) return 0;
  InitLog.clear();
  Integer rc = FindOCIDll();
  if (rc != 0) return rc;
  AskForProgramCharset();
  OCIHandle = LoadLibrary(OCIDLL);
  if (!OCIHandle) {
    // The client's own libraries may sit beside it: retry from its folder.
    SavedCurrentDir = GetCurrentDir();
    // When the retry succeeds, the program stays in the library's folder until RestoreCurrentDir
    // runs; a failed retry goes back at once.
    String dir = ExtractFileDir(OCIDLL);
    if (!dir.empty()) SetCurrentDir(dir);
    OCIHandle = LoadLibrary(OCIDLL);
  }
  if (!OCIHandle) {
    String reason = LoadLibraryError();
    RestoreCurrentDir();
    Log("LoadLibrary(" + OCIDLL + ") returned 0");
    if (!reason.empty()) Log(reason);
    return 1;
  }
  ResolveEntryPoints();
  if (!OCI7Available && !UseOCI8) return 2;
  return 0;
}

void InitOCI() {
  if (OCILoaded()) return;
  Integer rc = LoadOCIFunctions();
  if (rc != 0) {
    String message;
    switch (rc) {
      case 1:
        message = OCIDLL.empty() ? String("Could not locate OCI dll") : "Could not load \"" + OCIDLL + "\"";
        break;
      case 2:
        message = "Could not initialize \"" + OCIDLL + "\"";
        break;
      default:
        message = "SQL*Net not properly installed";
        break;
    }
    // The message has to be built first, since FreeOCI clears an OCIDLL that the search found.
    // Freeing also makes OCILoaded false again, so the next call makes a new attempt.
    FreeOCI();
    throw Exception(String("Initialization error") + CRLF + message + CRLF + CRLF + InitLog);
  }
  if (OCI.opinit && !UseOCI8) OCI.opinit(0);
  if (UseOCI8) OCI.OCIInitialize(OCI_THREADED | OCI_OBJECT, nullptr, nullptr, nullptr, nullptr);
}

void FreeOCI() {
  if (OCIHandle) FreeLibrary(OCIHandle);
  OCIHandle = nullptr;
  if (DLLFoundInHome) OCIDLL.clear();
  ClearEntryPoints();
  OracleHomeKeyName.clear();
  OracleHomeDirName.clear();
}

bool OCILoaded() { return OCIHandle != nullptr; }

// Goes back only while the current folder is still the library's; a folder chosen since then is
// left alone.
void RestoreCurrentDir() {
  if (!SavedCurrentDir.empty() && GetCurrentDir() == ExtractFileDir(OCIDLL)) SetCurrentDir(SavedCurrentDir);
  SavedCurrentDir.clear();
}

// The folder comes from the first source that has one: TNS_ADMIN in the environment, in the home's
// key, in the root key, then the network folder of the home. InitOCI raises when no client loads,
// and the alias list is already empty by then.
void LoadTNSNames() {
  String homeKey = OracleHomeKey();
  if (!TNSNames) {
    TNSNames = new TStringList();
    TNSNames->SetSorted(true);
    TNSNames->SetDuplicates(dupIgnore);
  }
  TNSNames->Clear();
  InitOCI();
  String folder = GetEnvironmentVariable("TNS_ADMIN");
  if (folder.empty()) {
    folder = ReadLocalMachineString(homeKey, "TNS_ADMIN");
    if (folder.empty() && !SameText(homeKey, OracleRootKey))
      folder = ReadLocalMachineString(OracleRootKey, "TNS_ADMIN");
  }
  if (folder.empty()) {
    folder = ReadLocalMachineString(homeKey, OCI8Available ? "NET80" : "NET20");
    if (!folder.empty()) {
      AppendPathPart(folder, "admin");
    } else {
      folder = ReadLocalMachineString(homeKey, "ORACLE_HOME");
      // Only a client with the OCI8 names but without OCIDirPathPrepare gets net80/admin; older
      // and newer ones get network/admin.
      AppendPathPart(folder, !OCI8Available || OCI81Available ? "network/admin" : "net80/admin");
    }
  }
  AppendPathPart(folder, "tnsnames.ora");
  ParseTNSNamesFile(folder);
}

// Only text outside parentheses is looked at. "ORCL.WORLD = (DESCRIPTION = ...)" is reduced to
// "ORCL.WORLD =" and adds ORCL. The depth carries over from line to line, so the further lines of
// a description come out empty.
void ParseTNSNamesFile(const String& FileName) {
  String fileName = FileName;
  while (fileName.compare(0, 3, "\\\\\\") == 0) fileName.erase(0, 1);
  if (!TNSNames) {
    TNSNames = new TStringList();
    TNSNames->SetSorted(true);
    TNSNames->SetDuplicates(dupIgnore);
  }
  // The full path is compared, so a file reached under two relative names counts as the same one.
  String identity = ExpandFileName(fileName);
  if (std::find(TNSIncludeChain.begin(), TNSIncludeChain.end(), identity) != TNSIncludeChain.end()) return;
  std::vector<String> lines;
  if (!ReadLines(fileName, lines).empty()) return;
  TNSIncludeChain.push_back(identity);
  // A local object pops the chain, so the entry also goes when parsing throws.
  struct TPop {
    ~TPop() { TNSIncludeChain.pop_back(); }
  } pop;
  Integer depth = 0;
  bool pendingInclude = false;
  for (const String& line : lines) {
    String kept;
    if (line.empty() || line[0] != '#') {
      for (char c : line) {
        if (c == '(') ++depth;
        if (depth == 0 && static_cast<unsigned char>(c) >= 32) kept += c;
        if (c == ')') --depth;
      }
    }
    String entry = Trim(kept);
    if (entry.empty()) continue;
    size_t eq = entry.find('=');
    if (eq == String::npos) {
      // "ifile =" with nothing behind it waits for the name on a later line; other lines without
      // "=" are skipped.
      if (pendingInclude) {
        pendingInclude = false;
        ParseTNSNamesFile(IncludedFileName(entry, fileName));
      }
      continue;
    }
    String value = Trim(entry.substr(eq + 1));
    String name = Trim(entry.substr(0, eq));
    size_t world = UpperCase(name).find(".WORLD");
    if (world != String::npos) name.erase(world);
    if (LowerCase(name) != "ifile") {
      TNSNames->Add(name);
    } else {
      pendingInclude = false;
      if (!value.empty())
        ParseTNSNamesFile(IncludedFileName(value, fileName));
      else
        pendingInclude = true;
    }
  }
}
