/*
 * Serves the Windows registry calls from text files, one per root key, and builds the TRegistry
 * classes on top of them. A raw call that works on a key takes the store's lock and goes through
 * Open, which has HiveOf bring the hive up to date with its file; it then works on the tree in
 * memory and passes a change to Changed, which writes the file at once or leaves it to the end of
 * the batch. The single Store is shared by all threads, and its Generation and Shape counters tell
 * handles when what they cached must be looked up again.
 */
#include "platform/Registry.h"

#include "platform/FileStore.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// Hive file format (text, one item per line; lines starting with ";" are
// comments):
//   [Software\Maker\Product]        a key; %HH escapes control bytes, bytes
//                                    from 0x7F up and "%" in its names
//   "Name"=sz:"text"                REG_SZ (the stored data adds one zero byte)
//   "Name"=expand:"text"            REG_EXPAND_SZ
//   "Name"=dword:42                 REG_DWORD, unsigned decimal
//   "Name"=hex:0a0b0c               REG_BINARY
//   "Name"=hex(7):...               any other type (or data of unusual shape)
// Quoted texts escape "\" and '"' with a backslash and every other byte below
// 0x20 or from 0x7F up as \xHH. The default value of a key is named "".

namespace {

// Names compare without regard to case by comparing their folded forms. RegKey::Subkeys is keyed
// by the folded name, so a lookup or erase in that map must fold its argument first.
String Fold(const String& s) { return AnsiUpperCase(s); }

struct RegValue {
  String Name;
  DWORD Type = REG_NONE;
  // The raw bytes as they were set, a text's closing zero included.
  std::string Data;
};

// Each subkey is held by its own pointer, so a RegKey stays at its address when siblings are
// added. Handle::Key relies on that. Deleting a key, or replacing a hive's top key, frees
// everything below it.
struct RegKey {
  String Name;
  std::map<String, std::unique_ptr<RegKey>> Subkeys;  // by folded name
  std::vector<RegValue> Values;                       // in creation order

  RegKey* Subkey(const String& name) const {
    auto it = Subkeys.find(Fold(name));
    return it == Subkeys.end() ? nullptr : it->second.get();
  }
  // An existing key comes back under its first spelling: adding SOFTWARE after Software returns
  // the same key, still named Software. It does not move Store::Shape on; a caller that adds keys
  // to a live hive must do so.
  RegKey* AddSubkey(const String& name) {
    auto& slot = Subkeys[Fold(name)];
    if (!slot) {
      slot = std::make_unique<RegKey>();
      slot->Name = name;
    }
    return slot.get();
  }
  // The pointer is good only until Values next grows or shrinks. Names of another length are
  // passed over without being folded.
  RegValue* Value(const String& name) {
    String f = Fold(name);
    for (RegValue& v : Values)
      if (v.Name.size() == name.size() && Fold(v.Name) == f) return &v;
    return nullptr;
  }
  // A value that exists is changed in place: it keeps its position in the enumeration and the
  // spelling of its name. RenameValue has to delete first for that reason when only the case
  // changes.
  void SetValue(const String& name, DWORD type, std::string data) {
    RegValue* v = Value(name);
    if (!v) {
      Values.push_back(RegValue{name, type, {}});
      v = &Values.back();
    }
    v->Type = type;
    v->Data = std::move(data);
  }
};

struct Hive {
  String FileName;  // below the registry directory
  std::string Path;  // HivePath, once the file name is known: asked for at every call
  RegKey Top;
  bool Loaded = false;
  bool Dirty = false;  // changed in a batch and not yet written
  bool Unsaved = false;  // its last write failed: the file lacks changes held here
  // The file's stamp as of the last load or successful save; when the file's present stamp
  // differs, HiveOf takes it that another program has written the file.
  TFileStamp Stamp;
  unsigned long long LookedIn = 0;  // the TRegistryLook that last checked the file
};

// What an open HKEY stands for. Path runs from the root key down and is what outlives a reload:
// the whole tree may be replaced, and Open then finds the key again by these names.
struct Handle {
  HKEY Root = 0;
  std::vector<String> Path;
  REGSAM Sam = 0;
  // The key the path led to, while the store's generation is the same.
  RegKey* Key = nullptr;
  unsigned long long Generation = 0;
  // Where the last listing of the key's subkeys stopped, while no key was added or deleted: the next
  // index goes on from there instead of walking from the first.
  std::map<String, std::unique_ptr<RegKey>>::const_iterator Listed;
  DWORD ListedIndex = 0;
  unsigned long long ListedShape = 0;
};

struct Store {
  std::recursive_mutex Lock;
  String Dir;          // set by SetRegistryDirectory
  String ResolvedDir;  // the directory in use, once known
  String TempDir;      // private directory of a headless run
  // Both maps keep their elements in place when others are added, so a Hive or Handle pointer held
  // in a Target survives a new entry.
  std::map<HKEY, Hive> Hives;
  std::map<HKEY, Handle> Handles;
  // Counts up in NewHandle and is not set back when handles are closed or the store is reset, so
  // an id from before a reset is reported as invalid instead of naming a newer key.
  HKEY NextHandle = 0x1000;
  String LastSaveError;
  std::vector<TRegistryDamage> Damaged;  // not yet taken by TakeRegistryDamage
  // Moves on whenever keys may have gone (a hive read again, a key deleted), so a handle finds its key
  // again by its path; otherwise the key a handle found stays where it is.
  unsigned long long Generation = 1;
  unsigned long long Shape = 1;  // moves on whenever a key is added or deleted
};

Store& TheStore() {
  static Store* s = new Store;  // never destroyed: usable until the very end
  return *s;
}

// Tells a root key by its value alone, which needs the root constants to lie in one unbroken
// range. Root keys have no entry in Handles: Open gives them full access, and closing one does
// nothing.
bool IsRoot(HKEY key) { return key >= HKEY_CLASSES_ROOT && key <= HKEY_DYN_DATA; }

const char* HiveFile(HKEY root) {
  switch (root) {
    case HKEY_CLASSES_ROOT: return "classes.reg";
    case HKEY_CURRENT_USER: return "user.reg";
    case HKEY_LOCAL_MACHINE: return "machine.reg";
    case HKEY_USERS: return "users.reg";
    case HKEY_PERFORMANCE_DATA: return "performance.reg";
    case HKEY_CURRENT_CONFIG: return "config.reg";
    case HKEY_DYN_DATA: return "dyndata.reg";
  }
  return "";
}

// Earlier builds kept the user and machine hives under these names.
const char* OldHiveFile(HKEY root) {
  switch (root) {
    case HKEY_CURRENT_USER: return "registry-user.txt";
    case HKEY_LOCAL_MACHINE: return "registry-machine.txt";
  }
  return nullptr;
}

const char* HiveName(HKEY root) {
  switch (root) {
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS: return "HKEY_USERS";
    case HKEY_PERFORMANCE_DATA: return "HKEY_PERFORMANCE_DATA";
    case HKEY_CURRENT_CONFIG: return "HKEY_CURRENT_CONFIG";
    case HKEY_DYN_DATA: return "HKEY_DYN_DATA";
  }
  return "";
}

String Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? String(v) : String();
}

void RemoveTempDir() {
  Store& s = TheStore();
  if (s.TempDir.empty()) return;
  // The files go first, since rmdir removes only an empty directory. Subdirectories are not
  // descended into.
  if (DIR* d = opendir(s.TempDir.c_str())) {
    while (dirent* e = readdir(d)) {
      String n = e->d_name;
      if (n != "." && n != "..") unlink((s.TempDir + "/" + n).c_str());
    }
    closedir(d);
  }
  rmdir(s.TempDir.c_str());
}

// The directory as a native path.
const String& NativeDir() {
  Store& s = TheStore();
  // The first call settles the directory and later calls repeat it, so a change of the environment
  // has no effect until SetRegistryDirectory clears ResolvedDir. The order is the directory set by
  // the program, the configuration variable, the headless run's private directory, the XDG
  // directory, and last the home directory.
  if (!s.ResolvedDir.empty()) return s.ResolvedDir;
  if (!s.Dir.empty()) {
    s.ResolvedDir = s.Dir;
  } else if (!Env("VELTRANE_CONFIG_DIR").empty()) {
    s.ResolvedDir = Env("VELTRANE_CONFIG_DIR");
  } else if (!Env("VELTRANE_HEADLESS").empty()) {
    // Made once per process, so the exit handler is registered once too. When mkdtemp fails both
    // names stay empty, the store works in memory, and the next call tries again.
    if (s.TempDir.empty()) {
      String base = Env("TMPDIR").empty() ? String("/tmp") : Env("TMPDIR");
      std::string templ = base + "/veltrane-registry-XXXXXX";
      if (mkdtemp(templ.data())) {
        s.TempDir = templ;
        std::atexit(RemoveTempDir);
      }
    }
    s.ResolvedDir = s.TempDir;
  } else if (!Env("XDG_CONFIG_HOME").empty()) {
    s.ResolvedDir = Env("XDG_CONFIG_HOME") + "/veltrane";
  } else {
    String home = Env("HOME");
    // Without HOME the directory comes from the user's entry in the password database.
    if (home.empty())
      if (passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
    s.ResolvedDir = home + "/.config/veltrane";
  }
  return s.ResolvedDir;
}

// "" when there is no directory to keep the files in: the store then lives
// in memory only.
std::string HivePath(const Hive& h) {
  return NativeDir().empty() ? std::string() : NativeDir() + "/" + h.FileName;
}

// --- Text format -------------------------------------------------------------

const char HexDigits[] = "0123456789abcdef";

bool Plain(unsigned char c) { return c >= 0x20 && c < 0x7F; }

// A backslash within a name is written as %5c, because a bare one separates the levels of a
// header. The percent sign is escaped as well, so a name such as 50% is written 50%25 and reads
// back unchanged.
String EscapeKeyName(const String& name) {
  String out;
  // Taken as unsigned, so that for bytes from 0x80 up the shift by 4 still gives an index from 0
  // to 15.
  for (unsigned char c : name) {
    if (Plain(c) && c != '%' && c != '\\') {
      out += char(c);
    } else {
      out += '%';
      out += HexDigits[c >> 4];
      out += HexDigits[c & 15];
    }
  }
  return out;
}

// A line feed comes out as \x0a, so a text never spreads over two lines. Parse and TakeDamageNotes
// depend on that, as they cut their input at line feeds before they look at quotes.
String Quote(const std::string& text) {
  String out = "\"";
  for (unsigned char c : text) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += char(c);
    } else if (Plain(c)) {
      out += char(c);
    } else {
      out += "\\x";
      out += HexDigits[c >> 4];
      out += HexDigits[c & 15];
    }
  }
  return out + "\"";
}

String Hex(const std::string& data) {
  String out;
  for (unsigned char c : data) {
    out += HexDigits[c >> 4];
    out += HexDigits[c & 15];
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// True only when the one zero byte is the last byte. Text with a zero in the middle, or with none
// at the end, takes the hex form instead, which brings it back byte for byte. The test for empty
// data comes before size() - 1 is used.
bool IsText(const RegValue& v) {
  return (v.Type == REG_SZ || v.Type == REG_EXPAND_SZ) && !v.Data.empty() &&
         v.Data.find('\0') == v.Data.size() - 1;
}

// Path is the key's path; it grows by each subkey's name in turn and is given back as it came.
void WriteKey(const RegKey& key, String& path, bool isTop, String& out) {
  // The top key's values come first and need no header; a key with only subkeys is made by their headers,
  // so a deep path costs one line rather than one per level.
  if (!isTop && (!key.Values.empty() || key.Subkeys.empty())) out += "[" + path + "]\n";
  for (const RegValue& v : key.Values) {
    out += Quote(v.Name) + "=";
    if (IsText(v)) {
      // The closing zero is left out of the file; ParseValue puts it back.
      out += (v.Type == REG_SZ ? "sz:" : "expand:") + Quote(v.Data.substr(0, v.Data.size() - 1));
    } else if (v.Type == REG_DWORD && v.Data.size() == 4) {
      const auto* b = reinterpret_cast<const unsigned char*>(v.Data.data());
      // Put together from little-endian bytes whatever the machine's own order: 2a 00 00 00 gives
      // 42. ParseValue splits the number the same way.
      DWORD n = DWORD(b[0]) | DWORD(b[1]) << 8 | DWORD(b[2]) << 16 | DWORD(b[3]) << 24;
      out += "dword:" + std::to_string(n);
    } else if (v.Type == REG_BINARY) {
      out += "hex:" + Hex(v.Data);
    } else {
      // A REG_DWORD that is not four bytes long and a text that IsText refused end up here too,
      // with the type kept as a number.
      out += "hex(" + std::to_string(v.Type) + "):" + Hex(v.Data);
    }
    out += "\n";
  }
  // Cutting back to this length takes off the separator and the escaped name together, so one
  // buffer serves the whole walk.
  const size_t length = path.size();
  for (const auto& [folded, sub] : key.Subkeys) {
    if (!isTop) path += '\\';
    path += EscapeKeyName(sub->Name);
    WriteKey(*sub, path, false, out);
    path.resize(length);
  }
}

String Serialize(const Hive& h, HKEY root) {
  // The first line starts with a semicolon, so Parse skips it as a comment.
  String out = String("; Veltrane registry: ") + HiveName(root) + "\n";
  String path;
  WriteKey(h.Top, path, true, out);
  return out;
}

// Reads a quoted text at s[pos]; advances pos past it.
bool ParseQuoted(const String& s, size_t& pos, std::string& out) {
  // False means there was no opening quote, an escape was unknown or cut short, or the text ended
  // before the closing quote. By then pos and out may have moved part of the way, so on failure
  // the callers give up the whole line.
  out.clear();
  if (pos >= s.size() || s[pos] != '"') return false;
  ++pos;
  while (pos < s.size()) {
    char c = s[pos++];
    if (c == '"') return true;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (pos >= s.size()) return false;
    char e = s[pos++];
    if (e == '\\' || e == '"') {
      out += e;
    } else if (e == 'x' && pos + 1 < s.size() && HexValue(s[pos]) >= 0 &&
               HexValue(s[pos + 1]) >= 0) {
      // The digits 0 and a give 0 * 16 + 10, a line feed.
      out += char(HexValue(s[pos]) * 16 + HexValue(s[pos + 1]));
      pos += 2;
    } else {
      return false;
    }
  }
  return false;
}

bool ParseHex(const String& s, std::string& out) {
  // Two digits make one byte, so an odd count is refused. An empty text is accepted and stands for
  // empty data.
  if (s.size() % 2) return false;
  out.clear();
  for (size_t i = 0; i < s.size(); i += 2) {
    int hi = HexValue(s[i]), lo = HexValue(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out += char(hi * 16 + lo);
  }
  return true;
}

// Splits a header's path into unescaped names. An escaped backslash, %5c, is added to the current
// name and does not start a new level, because the separator test sees only the bytes as written.
bool ParseKeyPath(const String& text, std::vector<String>& path) {
  path.clear();
  String part;
  // An empty name is refused, so a doubled, leading or trailing backslash makes the header
  // invalid. SplitPath, which takes callers' paths, drops empty parts instead.
  auto flush = [&] {
    if (part.empty()) return false;
    path.push_back(part);
    part.clear();
    return true;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\') {
      if (!flush()) return false;
    } else if (c == '%') {
      if (i + 2 >= text.size() || HexValue(text[i + 1]) < 0 || HexValue(text[i + 2]) < 0)
        return false;
      part += char(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      part += c;
    }
  }
  // An empty header is valid and means the top key itself; any other must end in a name.
  return text.empty() || flush();
}

// Reads one value line into key. The key is touched only at the very end, so a line that fails
// leaves it as it was.
bool ParseValue(const String& line, RegKey& key) {
  size_t pos = 0;
  std::string name;
  if (!ParseQuoted(line, pos, name) || pos >= line.size() || line[pos] != '=') return false;
  ++pos;
  // The first colon after the equals sign ends the tag; later ones belong to the data, as in
  // sz:"a:b".
  size_t colon = line.find(':', pos);
  if (colon == String::npos) return false;
  String tag = line.substr(pos, colon - pos);
  String rest = line.substr(colon + 1);
  std::string data;
  DWORD type;
  if (tag == "sz" || tag == "expand") {
    size_t p = 0;
    // Nothing may follow the closing quote.
    if (!ParseQuoted(rest, p, data) || p != rest.size()) return false;
    data += '\0';
    type = tag == "sz" ? REG_SZ : REG_EXPAND_SZ;
  } else if (tag == "dword") {
    // At most ten digits, so std::stoull cannot overflow and throw. The range test below still
    // matters: 4294967295 passes and 4294967296, also ten digits, does not.
    if (rest.empty() || rest.size() > 10 || rest.find_first_not_of("0123456789") != String::npos)
      return false;
    unsigned long long n = std::stoull(rest);
    if (n > 0xFFFFFFFFull) return false;
    for (int i = 0; i < 4; ++i) data += char((n >> (8 * i)) & 0xFF);
    type = REG_DWORD;
  } else if (tag == "hex") {
    if (!ParseHex(rest, data)) return false;
    type = REG_BINARY;
  } else if (tag.size() > 5 && tag.compare(0, 4, "hex(") == 0 && tag.back() == ')') {
    // For hex(7) the size is 6, so one character is taken from position 4: the 7.
    String num = tag.substr(4, tag.size() - 5);
    if (num.empty() || num.size() > 10 || num.find_first_not_of("0123456789") != String::npos)
      return false;
    unsigned long long n = std::stoull(num);
    if (n > 0xFFFFFFFFull || !ParseHex(rest, data)) return false;
    type = DWORD(n);
  } else {
    return false;
  }
  // When a name occurs twice under one key the later line wins, at the earlier one's position.
  key.SetValue(name, type, std::move(data));
  return true;
}

// The system's own limit on key levels; it also bounds the recursion that saves and frees a hive.
constexpr size_t MaxKeyDepth = 512;

// Reads a hive text into top and stops at the first line it cannot read. Top then holds whatever
// came before that line, so the caller must clear it. Values ahead of the first header belong to
// top itself, which is how WriteKey writes them.
bool Parse(const std::string& text, RegKey& top) {
  RegKey* current = &top;
  std::vector<String> path;  // of each header in turn
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    size_t end = nl == std::string::npos ? text.size() : nl;
    String line = text.substr(pos, end - pos);
    pos = nl == std::string::npos ? text.size() : nl + 1;
    // Lines that end in CR LF read the same as those with LF alone.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      if (line.size() < 2 || line.back() != ']' ||
          !ParseKeyPath(line.substr(1, line.size() - 2), path) || path.size() > MaxKeyDepth)
        return false;
      current = &top;
      // Missing levels are made on the way, and a header that comes again goes on with the same
      // key. The depth was checked before this loop, so a refused header adds nothing.
      for (const String& p : path) current = current->AddSubkey(p);
    } else if (line[0] == '"') {
      if (!ParseValue(line, *current)) return false;
    } else {
      return false;
    }
  }
  return true;
}

void Warn(const String& text) { std::fprintf(stderr, "veltrane: %s\n", text.c_str()); }

// Damage found by one program (the sample tool, say) is told by the next one
// that asks: each set-aside file is noted, one line of quoted texts (the file,
// where it went, and why it did not read when it could not be), in a file
// beside the hives until TakeRegistryDamage reads it.
const char DamageNoteFile[] = "damaged";

std::string DamageNotePath() { return NativeDir().empty() ? std::string() : NativeDir() + "/" + DamageNoteFile; }

// Returns false when the note could not be written whole; Load then keeps the damage in the
// store's own list.
bool NoteDamage(const TRegistryDamage& d) {
  std::string path = DamageNotePath();
  if (path.empty()) return false;
  std::string line = Quote(d.File) + " " + Quote(d.Backup) + (d.Reason.empty() ? "" : " " + Quote(d.Reason)) + "\n";
  // O_APPEND puts each note at the end of the file as it is then, even if another program has
  // written since the file was opened.
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // One write, so that notes of programs appending at once do not mix.
  bool ok = write(fd, line.data(), line.size()) == ssize_t(line.size());
  // Close comes first in the test, so the descriptor is released even after a short write.
  return close(fd) == 0 && ok;
}

// The noted damage, the note removed. The note is renamed first so that a note
// added meanwhile by another program waits for the next reader.
std::vector<TRegistryDamage> TakeDamageNotes() {
  std::vector<TRegistryDamage> out;
  std::string path = DamageNotePath();
  if (path.empty()) return out;
  // The process id in the name keeps two programs that take notes at once from replacing each
  // other's file.
  std::string taken = path + ".taken-" + std::to_string(getpid());
  // A rename that fails, as it does when there is no note, gives an empty list.
  if (std::rename(path.c_str(), taken.c_str()) != 0) return out;
  std::string data;
  bool missing;
  String error;
  ReadWholeFile(taken, data, missing, error);
  unlink(taken.c_str());
  size_t pos = 0;
  while (pos < data.size()) {
    size_t end = data.find('\n', pos);
    if (end == std::string::npos) end = data.size();
    String line = data.substr(pos, end - pos);
    pos = end + 1;
    size_t p = 0;
    std::string file, backup, reason;
    // The increment steps over the space just checked, so the second text starts at its quote. A
    // line that does not fit is skipped and the rest are still read.
    if (!ParseQuoted(line, p, file) || p >= line.size() || line[p] != ' ' || !ParseQuoted(line, ++p, backup))
      continue;
    if (p < line.size() && (line[p] != ' ' || !ParseQuoted(line, ++p, reason))) continue;
    // The reason is optional, but whatever the line holds must have been used up by now.
    if (p == line.size() && !file.empty()) out.push_back({file, backup, reason});
  }
  return out;
}

// Replaces the hive's tree with the contents of its file. A missing file, or no directory at all,
// gives an empty hive; a file that does not parse is moved aside and reported.
void Load(Hive& h) {
  // Clearing Top frees every key of the hive, so cached pointers and list positions must stop
  // counting as valid. The counters belong to the whole store: handles into other hives look their
  // keys up again as well, which costs time but changes no result.
  ++TheStore().Generation;
  ++TheStore().Shape;
  h.Top = RegKey();
  std::string path = HivePath(h), data;
  if (path.empty()) return;
  bool missing;
  String error;
  String what = "is damaged", reason;
  if (!ReadWholeFile(path, data, missing, error)) {
    struct stat st;
    if (!missing) Warn("cannot read the registry file " + error);
    // A file that is there but cannot be read would be replaced by the next save,
    // every setting in it lost unasked: it is set aside as a damaged one is.
    if (missing || lstat(path.c_str(), &st) != 0) return;
    what = "cannot be read";
    // The error names the file first; the user is told the file apart.
    reason = error.compare(0, path.size() + 2, path + ": ") == 0 ? error.substr(path.size() + 2) : error;
  } else if (Parse(data, h.Top)) {
    return;
  }
  // Keep the damaged file for inspection and go on with an empty hive.
  h.Top = RegKey();
  // The time of day goes into the name to tell one set-aside file from another.
  String backup = AsideFileName(path + ".corrupt-", std::time(nullptr));
  if (std::rename(path.c_str(), backup.c_str()) == 0) {
    Warn("the registry file " + path + " " + what + "; it was moved to " + backup);
  } else {
    Warn("the registry file " + path + " " + what + " and could not be moved aside");
    // An empty backup name records that the file is still where it was.
    backup.clear();
  }
  if (!NoteDamage({path, backup, reason})) TheStore().Damaged.push_back({path, backup, reason});
}

// A hive kept under its old name moves to the new one, so no stored setting is lost.
void AdoptOldHiveFile(HKEY root, Hive& h) {
  // Only two of the root keys have an old name; the others return here. HiveOf must call this
  // before the first Load, or the hive would be read as missing.
  const char* old = OldHiveFile(root);
  std::string path = HivePath(h);
  if (!old || path.empty()) return;
  // The directory is the path less the file name: for user.reg the last 8 characters go and the
  // old name takes their place.
  std::string oldPath = path.substr(0, path.size() - h.FileName.size()) + old;
  struct stat st;
  // The rename is tried only while no file has the new name, since rename would replace an
  // existing one.
  if (stat(path.c_str(), &st) != 0 && stat(oldPath.c_str(), &st) == 0)
    if (std::rename(oldPath.c_str(), path.c_str()) != 0)
      Warn("the registry file " + oldPath + " could not be renamed to " + path);
}

// This thread's outermost TRegistryLook; 0 outside one.
thread_local int LookDepth = 0;
thread_local unsigned long long ThisLook = 0;
// Shared by all threads, so each look gets a number of its own. Hive::LookedIn is shared as well,
// and one thread's look must not pass for another's.
std::atomic<unsigned long long> Looks{0};

// One call made of several raw ones (open the section, ask the type, read): within it each hive file is
// checked for a change by another program once, when first used, not at every raw call. Another
// program's change is seen by the next call as before.
class TRegistryLook {
public:
  TRegistryLook() {
    // A look inside another, such as GetData's within ReadString's, keeps the outer number and
    // adds no file check.
    if (LookDepth++ == 0) ThisLook = ++Looks;
  }
  ~TRegistryLook() {
    if (--LookDepth == 0) ThisLook = 0;
  }
  TRegistryLook(const TRegistryLook&) = delete;
  TRegistryLook& operator=(const TRegistryLook&) = delete;
};

// The hive of a root key, brought up to date with its file.
Hive& HiveOf(HKEY root) {
  Store& s = TheStore();
  Hive& h = s.Hives[root];
  // An empty name marks an entry the map has just made. The file name must be set before HivePath
  // is asked, as it becomes part of the path.
  if (h.FileName.empty()) {
    h.FileName = HiveFile(root);
    h.Path = HivePath(h);
    AdoptOldHiveFile(root, h);
  }
  // Outside a look ThisLook is 0, so the file's stamp is compared at every call.
  if (h.Loaded && ThisLook != 0 && h.LookedIn == ThisLook) return h;
  h.LookedIn = ThisLook;
  // Taken before the file is read. If another program writes in between, the stored stamp is the
  // older one, and the next check reads the file again instead of missing the change.
  TFileStamp now = GetFileStamp(h.Path);
  // Changes waiting for their batch's end, or for a write that failed to be tried again, win over the
  // file, as they would once written.
  if (!h.Loaded || (!h.Dirty && !h.Unsaved && !(now == h.Stamp))) {
    Load(h);
    h.Loaded = true;
    h.Stamp = now;
  }
  return h;
}

// The files are private to the user: the user hive holds the stored logon
// password.
void Save(HKEY root, Hive& h) {
  // Writes the whole hive. Dirty is cleared even if the write fails; Unsaved then takes over its
  // part and keeps HiveOf from reading the old file over the changes.
  Store& s = TheStore();
  h.Dirty = false;
  String error = HivePath(h).empty() ? String("no directory for the registry files")
                                     : WriteFileAtomically(HivePath(h), Serialize(h, root), true, true);
  h.Unsaved = !error.empty();
  if (error.empty()) {
    // Without the new stamp this write would look like another program's, and the next call would
    // load the hive again.
    h.Stamp = GetFileStamp(HivePath(h));
    s.LastSaveError.clear();
    return;
  }
  // The same error is told once in a row; a save that succeeds clears it, so a later failure is
  // told again.
  if (error != s.LastSaveError) Warn("cannot save the registry: " + error);
  s.LastSaveError = error;
}

// Registry batches open on this thread (TRegistryBatch).
thread_local int BatchDepth = 0;

// A change is written at once, or once when the thread's outermost batch ends.
void Changed(HKEY root, Hive& h) {
  if (BatchDepth > 0) h.Dirty = true;
  else Save(root, h);
}

// Goes through the whole store, so it also writes hives marked by another thread's batch that is
// still open.
void SaveDirtyHives() {
  for (auto& [root, h] : TheStore().Hives)
    if (h.Dirty) Save(root, h);
}

std::vector<String> SplitPath(const char* path) {
  std::vector<String> out;
  if (!path) return out;
  String part;
  for (const char* p = path; *p; ++p) {
    if (*p == '\\') {
      if (!part.empty()) out.push_back(part);
      part.clear();
    } else {
      part += *p;
    }
  }
  if (!part.empty()) out.push_back(part);
  return out;
}

// Walks down without creating anything; null as soon as a name is missing. An empty path returns
// top.
RegKey* Resolve(RegKey& top, const std::vector<String>& path) {
  RegKey* k = &top;
  for (const String& p : path)
    if (!(k = k->Subkey(p))) return nullptr;
  return k;
}

// The handle's hive and key, checked against the access it needs. Path is the handle's own, good for the
// call that opened it.
struct Target {
  LongInt Error = ERROR_SUCCESS;
  HKEY Root = 0;
  REGSAM Sam = 0;
  const std::vector<String>* Path = nullptr;
  Handle* Own = nullptr;  // the stored handle; none for a root key
  // HivePtr and Key point into the store. They hold only while its lock is held and no reload or
  // deletion comes between.
  Hive* HivePtr = nullptr;
  RegKey* Key = nullptr;
};

// Turns an HKEY into its hive and key. The caller must hold the store's lock. It checks in turn
// that the handle exists, that it has the rights, and that its key is still there; the last check
// comes after the hive has been refreshed.
Target Open(HKEY key, REGSAM need) {
  static const std::vector<String> NoPath;
  Target t;
  Store& s = TheStore();
  Handle* h = nullptr;
  if (IsRoot(key)) {
    t.Root = key;
    t.Sam = KEY_ALL_ACCESS;
    t.Path = &NoPath;
  } else {
    auto it = s.Handles.find(key);
    if (it == s.Handles.end()) {
      t.Error = ERROR_INVALID_HANDLE;
      return t;
    }
    h = &it->second;
    t.Own = h;
    t.Root = h->Root;
    t.Sam = h->Sam;
    t.Path = &h->Path;
  }
  // Every bit of need must be there. A need of 0 always passes: OpenOrCreate uses it and tests the
  // right to create only where a key is missing.
  if ((t.Sam & need) != need) {
    t.Error = ERROR_ACCESS_DENIED;
    return t;
  }
  // Must come before the generation is compared: it may reload the hive, which frees the key that
  // h->Key points to and moves the generation on.
  t.HivePtr = &HiveOf(t.Root);
  if (h && h->Key && h->Generation == s.Generation) {
    t.Key = h->Key;
    return t;
  }
  t.Key = Resolve(t.HivePtr->Top, *t.Path);
  if (!t.Key) t.Error = ERROR_KEY_DELETED;
  if (h) {
    // A miss is stored as null, which the shortcut above does not accept. The path is therefore
    // tried again next time, and the handle works once more if the key has been made again.
    h->Key = t.Key;
    h->Generation = s.Generation;
  }
  return t;
}

HKEY NewHandle(Handle h) {
  Store& s = TheStore();
  HKEY id = s.NextHandle;
  s.NextHandle += 4;
  s.Handles[id] = std::move(h);
  return id;
}

// Walks subKey from the given key, making missing levels when create is set, and returns a new
// handle that the caller must close. An empty subKey opens the same key a second time. Result is 0
// after a failure.
LongInt OpenOrCreate(HKEY key, const char* subKey, REGSAM sam, bool create, HKEY* result,
                     DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = 0;
  Target t = Open(key, 0);
  if (t.Error) return t.Error;
  RegKey* k = t.Key;
  Handle h{t.Root, *t.Path, sam};
  bool created = false;
  for (const String& part : SplitPath(subKey)) {
    RegKey* next = k->Subkey(part);
    if (!next) {
      if (!create) return ERROR_FILE_NOT_FOUND;
      // Checked at the first missing level only. Nothing has been added at that point, so a
      // refusal leaves the tree unchanged; the levels below it lie in keys this call made.
      if (!created && !(t.Sam & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
      next = k->AddSubkey(part);
      created = true;
      ++TheStore().Shape;
    }
    // The stored spelling is kept, not the caller's.
    h.Path.push_back(next->Name);
    k = next;
  }
  // One write covers all the levels that were added.
  if (created) Changed(t.Root, *t.HivePtr);
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  h.Key = k;
  h.Generation = TheStore().Generation;
  *result = NewHandle(std::move(h));
  return ERROR_SUCCESS;
}

// Copies Text with its zero into a caller's buffer of *Size characters.
LongInt CopyName(const String& text, char* buf, DWORD* size) {
  if (!buf || !size) return ERROR_INVALID_PARAMETER;
  // The zero needs room but is not counted in the result: a name of 4 characters needs a size of 5
  // and reports 4. When the buffer is too small, size is left as it was, unlike in CopyData.
  if (text.size() + 1 > *size) return ERROR_MORE_DATA;
  std::memcpy(buf, text.c_str(), text.size() + 1);
  *size = DWORD(text.size());
  return ERROR_SUCCESS;
}

// A null buffer only asks for the size. When the buffer is too small the needed size is reported
// and nothing is copied; GetData answers that by starting again.
LongInt CopyData(const std::string& data, Byte* buf, DWORD* size) {
  if (!buf) {
    if (size) *size = DWORD(data.size());
    return ERROR_SUCCESS;
  }
  if (!size) return ERROR_INVALID_PARAMETER;
  if (data.size() > *size) {
    *size = DWORD(data.size());
    return ERROR_MORE_DATA;
  }
  if (!data.empty()) std::memcpy(buf, data.data(), data.size());
  *size = DWORD(data.size());
  return ERROR_SUCCESS;
}

}  // namespace

// --- Store control -------------------------------------------------------------

String RegistryDirectory() {
  std::lock_guard<std::recursive_mutex> g(TheStore().Lock);
  return NativeDir();
}

void SetRegistryDirectory(const String& Dir) {
  Store& s = TheStore();
  std::lock_guard<std::recursive_mutex> g(s.Lock);
  // Comes before the directory changes, so pending changes go to the files they were made for.
  SaveDirtyHives();
  s.Dir = Dir;
  s.ResolvedDir.clear();
  s.Hives.clear();
  // Handles opened before this are gone and give ERROR_INVALID_HANDLE from now on.
  s.Handles.clear();
  ++s.Generation;
  ++s.Shape;
  s.Damaged.clear();
}

// Drops all hives and handles after writing batched changes. The directory stays the same, and
// each file is read again when its root key is next used.
void ResetRegistry() {
  Store& s = TheStore();
  std::lock_guard<std::recursive_mutex> g(s.Lock);
  SaveDirtyHives();
  s.Hives.clear();
  s.Handles.clear();
  ++s.Generation;
  ++s.Shape;
}

String RegistryFileName(HKEY Root) {
  if (!IsRoot(Root)) return String();
  std::lock_guard<std::recursive_mutex> g(TheStore().Lock);
  return NativeDir() + "/" + HiveFile(Root);
}

String RegistryLastSaveError() {
  std::lock_guard<std::recursive_mutex> g(TheStore().Lock);
  return TheStore().LastSaveError;
}

String SaveUnsavedRegistry() {
  Store& s = TheStore();
  std::lock_guard<std::recursive_mutex> g(s.Lock);
  String error;
  for (auto& [root, h] : s.Hives)
    if (h.Unsaved || h.Dirty) {
      Save(root, h);
      // Copied at once, because a later hive that saves well clears LastSaveError. With several
      // failures the last one is returned; an empty result means that all were written.
      if (h.Unsaved) error = s.LastSaveError;
    }
  return error;
}

std::vector<TRegistryDamage> TakeRegistryDamage() {
  Store& s = TheStore();
  std::lock_guard<std::recursive_mutex> g(s.Lock);
  // Brings in the user hive first, so damage to its file is found now and is part of this answer.
  HiveOf(HKEY_CURRENT_USER);
  std::vector<TRegistryDamage> out = TakeDamageNotes();
  for (TRegistryDamage& d : std::exchange(s.Damaged, {})) out.push_back(std::move(d));
  return out;
}

// --- Raw key functions -----------------------------------------------------------

LongInt RegOpenKeyEx(HKEY Key, const char* SubKey, DWORD, REGSAM Sam, HKEY* Result) {
  std::lock_guard<std::recursive_mutex> g(TheStore().Lock);
  return OpenOrCreate(Key, SubKey, Sam, false, Result, nullptr);
}

LongInt RegCreateKeyEx(HKEY Key, const char* SubKey, DWORD, char*, DWORD, REGSAM Sam, void*,
                       HKEY* Result, DWORD* Disposition) {
  std::lock_guard<std::recursive_mutex> g(TheStore().Lock);
  return OpenOrCreate(Key, SubKey, Sam, true, Result, Disposition);
}

LongInt RegCloseKey(HKEY Key) {
  if (IsRoot(Key)) return ERROR_SUCCESS;
  std::lock_guard<std::recursive_mutex> g(TheStore().Lock);
  // Frees the handle entry only; the key and its data stay in the hive.
  return TheStore().Handles.erase(Key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LongInt RegFlushKey(HKEY Key) {
  std::lock_guard<std::recursive_mutex> g(TheStore().Lock);
  Target t = Open(Key, 0);
  if (t.Error) return t.Error;
  // Writes the changes of an open batch without waiting for its end. A hive that is not marked
  // dirty causes no write.
  if (t.HivePtr->Dirty) Save(t.Root, *t.HivePtr);
  return ERROR_SUCCESS;
}

TRegistryBatch::TRegistryBatch() { ++BatchDepth; }

TRegistryBatch::~TRegistryBatch() {
  // Only the thread's outermost batch writes; the inner ones just count down.
  if (--BatchDepth > 0) return;
  std::lock_guard<std::recursive_mutex> g(TheStore().Lock);
  SaveDirtyHives();
}

LongInt RegQueryValueEx(HKEY Key, const char* ValueName, DWORD*, DWORD* Type, Byte* Data,
                        DWORD* Size) {
  std::lock_guard<std::recursive_mutex> g(TheStore().Lock);
  Target t = Open(Key, KEY_QUERY_VALUE);
  if (t.Error) return t.Error;
  RegValue* v = t.Key->Value(ValueName ? ValueName : "");
  if (!v) return ERROR_FILE_NOT_FOUND;
  // Set before the data is copied, so the type is known even when the buffer turns out too small.
  if (Type) *Type = v->Type;
  return CopyData(v->Data, Data, Size);
}

LongInt RegSetValueEx(HKEY Key, const char* ValueName, DWORD, DWORD Type, const Byte* Data,
                      DWORD Size) {
  std::lock_guard<std::recursive_mutex> g(TheStore().Lock);
  if (!Data && Size) return ERROR_INVALID_PARAMETER;
  Target t = Open(Key, KEY_SET_VALUE);
  if (t.Error) return t.Error;
  // A null name means the key's default value, stored under an empty name. The bytes are kept as
  // given, and the type is not checked against them.
  t.Key->SetValue(ValueName ? ValueName : "", Type,
                  Size ? std::string(reinterpret_cast<const char*>(Data), Size) : std::string());
  Changed(t.Root, *t.HivePtr);
  return ERROR_SUCCESS;
}

LongInt RegDeleteValue(HKEY Key, const char* ValueName) {
  std::lock_guard<std::recursive_mutex> g(TheStore().Lock);
  Target t = Open(Key, KEY_SET_VALUE);
  if (t.Error) return t.Error;
  RegValue* v = t.Key->Value(ValueName ? ValueName : "");
  if (!v) return ERROR_FILE_NOT_FOUND;
  // The pointer's distance from the first element is the index to erase.
  t.Key->Values.erase(t.Key->Values.begin() + (v - t.Key->Values.data()));
  Changed(t.Root, *t.HivePtr);
  return ERROR_SUCCESS;
}

LongInt RegDeleteKey(HKEY Key, const char* SubKey) {
  std::lock_guard<std::recursive_mutex> g(TheStore().Lock);
  std::vector<String> path = SplitPath(SubKey);
  // A path without a name would mean the open key itself, which is not deleted this way.
  if (path.empty()) return ERROR_INVALID_PARAMETER;
  Target t = Open(Key, 0);
  if (t.Error) return t.Error;
  String last = path.back();
  path.pop_back();
  RegKey* parent = Resolve(*t.Key, path);
  RegKey* victim = parent ? parent->Subkey(last) : nullptr;
  if (!victim) return ERROR_FILE_NOT_FOUND;
  // A key with subkeys is refused, which is why DeleteTree works from the bottom up.
  if (!victim->Subkeys.empty()) return ERROR_ACCESS_DENIED;
  parent->Subkeys.erase(Fold(last));
  // Other handles may have cached the key just freed, or a list position on it. Moving both
  // counters on makes them look again.
  ++TheStore().Generation;
  ++TheStore().Shape;
  Changed(t.Root, *t.HivePtr);
  return ERROR_SUCCESS;
}

LongInt RegEnumKeyEx(HKEY Key, DWORD Index, char* Name, DWORD* NameSize, DWORD*, char* Class,
                     DWORD* ClassSize, void*) {
  std::lock_guard<std::recursive_mutex> g(TheStore().Lock);
  Target t = Open(Key, KEY_ENUMERATE_SUB_KEYS);
  if (t.Error) return t.Error;
  // Subkeys are numbered in the order of their folded names. An added or deleted key can therefore
  // shift the indexes of those after it.
  if (Index >= t.Key->Subkeys.size()) return ERROR_NO_MORE_ITEMS;
  Store& s = TheStore();
  auto it = t.Key->Subkeys.cbegin();
  Handle* h = t.Own;
  // After index 4, a request for 5 takes one step instead of five; a lower index starts over from
  // the first. ListedShape starts at 0 and Store::Shape at 1, so a fresh handle does not use its
  // unset position.
  if (h && h->ListedShape == s.Shape && h->ListedIndex <= Index)
    std::advance(it = h->Listed, Index - h->ListedIndex);
  else
    std::advance(it, Index);
  if (h) {
    h->Listed = it;
    h->ListedIndex = Index;
    h->ListedShape = s.Shape;
  }
  if (Class && ClassSize && *ClassSize) *Class = 0;
  if (ClassSize) *ClassSize = 0;
  return CopyName(it->second->Name, Name, NameSize);
}

LongInt RegEnumValue(HKEY Key, DWORD Index, char* ValueName, DWORD* ValueNameSize, DWORD*,
                     DWORD* Type, Byte* Data, DWORD* DataSize) {
  std::lock_guard<std::recursive_mutex> g(TheStore().Lock);
  Target t = Open(Key, KEY_QUERY_VALUE);
  if (t.Error) return t.Error;
  if (Index >= t.Key->Values.size()) return ERROR_NO_MORE_ITEMS;
  const RegValue& v = t.Key->Values[Index];
  // The name must fit before the type or data is given out; a failure here leaves both untouched.
  LongInt rc = CopyName(v.Name, ValueName, ValueNameSize);
  if (rc) return rc;
  if (Type) *Type = v.Type;
  return CopyData(v.Data, Data, DataSize);
}

LongInt RegQueryInfoKey(HKEY Key, char* Class, DWORD* ClassSize, DWORD*, DWORD* SubKeys,
                        DWORD* MaxSubKeyLen, DWORD* MaxClassLen, DWORD* Values,
                        DWORD* MaxValueNameLen, DWORD* MaxValueLen, DWORD* SecurityDescriptor,
                        void*) {
  std::lock_guard<std::recursive_mutex> g(TheStore().Lock);
  Target t = Open(Key, KEY_QUERY_VALUE);
  if (t.Error) return t.Error;
  DWORD maxKey = 0, maxName = 0, maxData = 0;
  // Name lengths leave out the closing zero, so a caller must add one for its buffer, as EnumNames
  // does. The data size counts every stored byte, a text's zero included.
  for (const auto& [f, k] : t.Key->Subkeys) maxKey = std::max<DWORD>(maxKey, k->Name.size());
  for (const RegValue& v : t.Key->Values) {
    maxName = std::max<DWORD>(maxName, v.Name.size());
    maxData = std::max<DWORD>(maxData, v.Data.size());
  }
  if (Class && ClassSize && *ClassSize) *Class = 0;
  if (ClassSize) *ClassSize = 0;
  if (SubKeys) *SubKeys = DWORD(t.Key->Subkeys.size());
  if (MaxSubKeyLen) *MaxSubKeyLen = maxKey;
  if (MaxClassLen) *MaxClassLen = 0;
  if (Values) *Values = DWORD(t.Key->Values.size());
  if (MaxValueNameLen) *MaxValueNameLen = maxName;
  if (MaxValueLen) *MaxValueLen = maxData;
  if (SecurityDescriptor) *SecurityDescriptor = 0;
  return ERROR_SUCCESS;
}

// --- TRegistry -------------------------------------------------------------------

namespace {

[[noreturn]] void ReadError(const String& name) {
  throw ERegistryException("Invalid data type for '" + name + "'");
}

// A leading backslash means the path starts at the root key; without one it starts at the current
// key, if one is open.
bool IsRelative(const String& key) { return key.empty() || key[0] != '\\'; }

String WithoutRoot(const String& key) { return IsRelative(key) ? key : key.substr(1); }

TRegDataType DataTypeOf(DWORD type) {
  switch (type) {
    case REG_SZ: return rdString;
    case REG_EXPAND_SZ: return rdExpandString;
    case REG_DWORD: return rdInteger;
    case REG_BINARY: return rdBinary;
  }
  return rdUnknown;
}

// Copies the bytes, so the data's alignment does not matter. The caller must have checked that
// data is exactly as long as T.
template <class T>
T FromBytes(const std::string& data) {
  T v;
  std::memcpy(&v, data.data(), sizeof v);
  return v;
}

}  // namespace

IMPLEMENT_CLASS(TRegistry, P) {}
IMPLEMENT_CLASS(TRegIniFile, P) {}
IMPLEMENT_CLASS(TRegistryIniFile, P) {}

TRegistry::TRegistry() = default;

TRegistry::TRegistry(REGSAM AAccess) : FAccess(AAccess) {}

TRegistry::~TRegistry() { CloseKey(); }

void TRegistry::SetRootKey(HKEY Value) {
  if (Value == FRootKey) return;
  // The current key lies below the old root, so it is closed before the root changes.
  CloseKey();
  FRootKey = Value;
}

// Takes over the handle Value, which CloseKey will close later. Callers open the new key first, so
// a failed open leaves the former one current.
void TRegistry::ChangeKey(HKEY Value, const String& Path) {
  CloseKey();
  FCurrentKey = Value;
  FCurrentPath = Path;
}

HKEY TRegistry::GetBaseKey(bool Relative) const {
  return FCurrentKey == 0 || !Relative ? FRootKey : FCurrentKey;
}

// The caller owns the handle returned and must close it with RegCloseKey; 0 means the key could
// not be opened.
HKEY TRegistry::GetKey(const String& Key) {
  HKEY result = 0;
  if (RegOpenKeyEx(GetBaseKey(IsRelative(Key)), WithoutRoot(Key).c_str(), 0, FAccess, &result))
    return 0;
  return result;
}

bool TRegistry::OpenKey(const String& Key, bool CanCreate) {
  bool relative = IsRelative(Key);
  String s = WithoutRoot(Key);
  HKEY key = 0;
  // An empty path leaves nothing to create, so it is only opened, whatever CanCreate says.
  LongInt rc = !CanCreate || s.empty()
                   ? RegOpenKeyEx(GetBaseKey(relative), s.c_str(), 0, FAccess, &key)
                   : RegCreateKeyEx(GetBaseKey(relative), s.c_str(), 0, nullptr,
                                    REG_OPTION_NON_VOLATILE, FAccess, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return false;
  // A relative path is joined to the current one: Product opened at Software\Maker gives
  // Software\Maker\Product. From the root key the new path stands alone.
  if (FCurrentKey != 0 && relative && !FCurrentPath.empty())
    s = s.empty() ? FCurrentPath : FCurrentPath + "\\" + s;
  ChangeKey(key, s);
  return true;
}

bool TRegistry::OpenKeyReadOnly(const String& Key) {
  bool relative = IsRelative(Key);
  String s = WithoutRoot(Key);
  HKEY key = 0;
  // Asks for read rights whatever FAccess holds, so a later write through this key is refused and
  // PutData throws.
  if (RegOpenKeyEx(GetBaseKey(relative), s.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  if (FCurrentKey != 0 && relative && !FCurrentPath.empty())
    s = s.empty() ? FCurrentPath : FCurrentPath + "\\" + s;
  ChangeKey(key, s);
  return true;
}

// Makes the key without moving to it: the handle is closed again and the current key stays.
// Failure is an exception here, where OpenKey returns false.
bool TRegistry::CreateKey(const String& Key) {
  HKEY key = 0;
  if (RegCreateKeyEx(GetBaseKey(IsRelative(Key)), WithoutRoot(Key).c_str(), 0, nullptr,
                     REG_OPTION_NON_VOLATILE, FAccess, nullptr, &key,
                     nullptr) != ERROR_SUCCESS)
    throw ERegistryException("Failed to create key " + Key);
  RegCloseKey(key);
  return true;
}

// May be called again without harm, since 0 stands for no open key.
void TRegistry::CloseKey() {
  if (FCurrentKey == 0) return;
  RegCloseKey(FCurrentKey);
  FCurrentKey = 0;
  FCurrentPath.clear();
}

bool TRegistry::KeyExists(const String& Key) {
  HKEY key = 0;
  if (RegOpenKeyEx(GetBaseKey(IsRelative(Key)), WithoutRoot(Key).c_str(), 0, KEY_READ, &key))
    return false;
  RegCloseKey(key);
  return true;
}

namespace {

// The names of a key's values or subkeys; none when it cannot be read.
std::vector<String> EnumNames(HKEY key, bool values) {
  std::vector<String> out;
  DWORD maxKey = 0, maxValue = 0;
  if (RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, &maxKey, nullptr, nullptr, &maxValue,
                      nullptr, nullptr, nullptr))
    return out;
  // Room for the longest name and its zero, so one buffer serves every call.
  std::string buf(size_t(values ? maxValue : maxKey) + 1, '\0');
  for (DWORD i = 0;; ++i) {
    DWORD size = DWORD(buf.size());
    LongInt rc = values ? RegEnumValue(key, i, buf.data(), &size, nullptr, nullptr, nullptr, nullptr)
                        : RegEnumKeyEx(key, i, buf.data(), &size, nullptr, nullptr, nullptr, nullptr);
    // Any error ends the list, not only the end of the items: a longer name added meanwhile by
    // another thread or program would not fit and would stop it here.
    if (rc) break;
    out.emplace_back(buf.data(), size);
  }
  return out;
}

// Deletes Name below Parent with everything under it.
bool DeleteTree(HKEY parent, const String& name) {
  HKEY key = 0;
  if (RegOpenKeyEx(parent, name.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
  // The names are gathered before anything is deleted, because deletions shift the indexes that
  // the enumeration counts by. A child that cannot be deleted is not reported here; its parent
  // then still has a subkey and RegDeleteKey fails below.
  for (const String& c : EnumNames(key, false)) DeleteTree(key, c);
  RegCloseKey(key);
  return RegDeleteKey(parent, name.c_str()) == ERROR_SUCCESS;
}

}  // namespace

bool TRegistry::DeleteKey(const String& Key) {
  String s = WithoutRoot(Key);
  // An empty path names the base key itself: refuse rather than empty it.
  if (SplitPath(s.c_str()).empty()) return false;
  TRegistryBatch batch;  // the whole tree in one write
  return DeleteTree(GetBaseKey(IsRelative(Key)), s);
}

// Asks for type and size without the data. Value is reset first, so a missing value leaves no
// older answer in it.
bool TRegistry::GetDataInfo(const String& ValueName, TRegDataInfo& Value) {
  DWORD type = 0, size = 0;
  Value = TRegDataInfo();
  if (RegQueryValueEx(FCurrentKey, ValueName.c_str(), nullptr, &type, nullptr, &size)) return false;
  Value.RegData = DataTypeOf(type);
  Value.DataSize = Integer(size);
  return true;
}

Integer TRegistry::GetDataSize(const String& ValueName) {
  TRegDataInfo info;
  // Tells a missing value, -1, from one that holds no data, 0.
  return GetDataInfo(ValueName, info) ? info.DataSize : -1;
}

TRegDataType TRegistry::GetDataType(const String& ValueName) {
  TRegDataInfo info;
  return GetDataInfo(ValueName, info) ? info.RegData : rdUnknown;
}

bool TRegistry::ValueExists(const String& Name) {
  TRegDataInfo info;
  return GetDataInfo(Name, info);
}

bool TRegistry::DeleteValue(const String& Name) {
  return RegDeleteValue(FCurrentKey, Name.c_str()) == ERROR_SUCCESS;
}

void TRegistry::RenameValue(const String& OldName, const String& NewName) {
  if (!ValueExists(OldName)) return;
  // A change of case alone names the same stored value. SetValue would keep the old spelling, so
  // the old value is deleted first; with different names the order is the other way round.
  bool sameName = Fold(OldName) == Fold(NewName);
  // Nothing is done when the names are identical, or when another value already has the new name,
  // so that value is not overwritten.
  if (sameName ? OldName == NewName : ValueExists(NewName)) return;
  DWORD type;
  std::string data = GetData(OldName, type);
  // Write the new name first, so that a failure loses nothing.
  if (sameName) DeleteValue(OldName);
  PutData(NewName, data.data(), Integer(data.size()), type);
  if (!sameName) DeleteValue(OldName);
}

bool TRegistry::GetKeyInfo(TRegKeyInfo& Value) {
  Value = TRegKeyInfo();
  DWORD subKeys, maxSubKey, values, maxValueName, maxData;
  if (RegQueryInfoKey(FCurrentKey, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr,
                      &values, &maxValueName, &maxData, nullptr, nullptr))
    return false;
  Value.NumSubKeys = Integer(subKeys);
  Value.MaxSubKeyLen = Integer(maxSubKey);
  Value.NumValues = Integer(values);
  Value.MaxValueLen = Integer(maxValueName);
  Value.MaxDataLen = Integer(maxData);
  return true;
}

bool TRegistry::HasSubKeys() {
  TRegKeyInfo info;
  return GetKeyInfo(info) && info.NumSubKeys > 0;
}

std::vector<String> TRegistry::ValueNames() { return EnumNames(FCurrentKey, true); }

std::vector<String> TRegistry::KeyNames() { return EnumNames(FCurrentKey, false); }

// The typed writers end here. It throws on any failure, including when no key is open.
void TRegistry::PutData(const String& Name, const void* Buffer, Integer BufSize, DWORD Type) {
  if (RegSetValueEx(FCurrentKey, Name.c_str(), 0, Type, static_cast<const Byte*>(Buffer),
                    DWORD(BufSize)) != ERROR_SUCCESS)
    throw ERegistryException("Failed to set data for '" + Name + "'");
}

// Throws when the value is missing or no key is open; the Read methods that use it without asking
// first pass that on.
std::string TRegistry::GetData(const String& Name, DWORD& Type) {
  TRegistryLook look;
  DWORD size = 0;
  std::string data;
  // Ask for the size, then read; another thread may change the value in between.
  for (;;) {
    if (RegQueryValueEx(FCurrentKey, Name.c_str(), nullptr, &Type, nullptr, &size))
      throw ERegistryException("Failed to get data for '" + Name + "'");
    data.resize(size);
    LongInt rc = RegQueryValueEx(FCurrentKey, Name.c_str(), nullptr, &Type,
                                 reinterpret_cast<Byte*>(data.data()), &size);
    // The value grew between the two calls, so the size is asked for again.
    if (rc == ERROR_MORE_DATA) continue;
    if (rc) throw ERegistryException("Failed to get data for '" + Name + "'");
    // The value may also have shrunk, so the text is cut to what was copied.
    data.resize(size);
    return data;
  }
}

String TRegistry::ReadString(const String& Name) {
  TRegistryLook look;
  // A missing value and an empty one both read as an empty text, with no exception and no check of
  // the type.
  if (GetDataSize(Name) <= 0) return String();
  DWORD type;
  std::string data = GetData(Name, type);
  if (type != REG_SZ && type != REG_EXPAND_SZ) ReadError(Name);
  // The text ends at the first zero byte; data stored without one is returned whole.
  size_t zero = data.find('\0');
  return zero == std::string::npos ? data : data.substr(0, zero);
}

void TRegistry::WriteString(const String& Name, const String& Value) {
  // The closing zero is counted and stored, which lets IsText recognise the value when it is
  // saved.
  PutData(Name, Value.c_str(), Integer(Value.size() + 1), REG_SZ);
}

void TRegistry::WriteExpandString(const String& Name, const String& Value) {
  PutData(Name, Value.c_str(), Integer(Value.size() + 1), REG_EXPAND_SZ);
}

Integer TRegistry::ReadInteger(const String& Name) {
  DWORD type;
  std::string data = GetData(Name, type);
  if (type != REG_DWORD || data.size() != sizeof(Integer)) ReadError(Name);
  return FromBytes<Integer>(data);
}

void TRegistry::WriteInteger(const String& Name, Integer Value) {
  PutData(Name, &Value, sizeof Value, REG_DWORD);
}

bool TRegistry::ReadBool(const String& Name) { return ReadInteger(Name) != 0; }

void TRegistry::WriteBool(const String& Name, bool Value) { WriteInteger(Name, Value ? 1 : 0); }

double TRegistry::ReadFloat(const String& Name) {
  DWORD type;
  std::string data = GetData(Name, type);
  // Type and length are the only checks: a currency also takes 8 binary bytes and would be read
  // here as a double.
  if (type != REG_BINARY || data.size() != sizeof(double)) ReadError(Name);
  return FromBytes<double>(data);
}

void TRegistry::WriteFloat(const String& Name, double Value) {
  PutData(Name, &Value, sizeof Value, REG_BINARY);
}

Currency TRegistry::ReadCurrency(const String& Name) {
  DWORD type;
  std::string data = GetData(Name, type);
  if (type != REG_BINARY || data.size() != sizeof(Int64)) ReadError(Name);
  // Stored as the scaled integer, so no rounding through a double takes place.
  return Currency::FromScaled(FromBytes<Int64>(data));
}

void TRegistry::WriteCurrency(const String& Name, Currency Value) {
  PutData(Name, &Value.Scaled, sizeof Value.Scaled, REG_BINARY);
}

TDateTime TRegistry::ReadDate(const String& Name) { return ReadFloat(Name); }
void TRegistry::WriteDate(const String& Name, TDateTime Value) { WriteFloat(Name, Value); }
TDateTime TRegistry::ReadDateTime(const String& Name) { return ReadFloat(Name); }
void TRegistry::WriteDateTime(const String& Name, TDateTime Value) { WriteFloat(Name, Value); }
TDateTime TRegistry::ReadTime(const String& Name) { return ReadFloat(Name); }
void TRegistry::WriteTime(const String& Name, TDateTime Value) { WriteFloat(Name, Value); }

Integer TRegistry::ReadBinaryData(const String& Name, void* Buffer, Integer BufSize) {
  TRegDataInfo info;
  // A missing value reads as 0 bytes and leaves the buffer alone.
  if (!GetDataInfo(Name, info)) return 0;
  // Types without a reader of their own count as binary here; texts and integers are refused.
  if ((info.RegData != rdBinary && info.RegData != rdUnknown) || info.DataSize > BufSize)
    ReadError(Name);
  DWORD type;
  std::string data = GetData(Name, type);
  // Checked a second time, because the value may have grown since its size was asked, and the copy
  // below relies on it.
  if (Integer(data.size()) > BufSize) ReadError(Name);
  if (!data.empty()) std::memcpy(Buffer, data.data(), data.size());
  return Integer(data.size());
}

void TRegistry::WriteBinaryData(const String& Name, const void* Buffer, Integer BufSize) {
  PutData(Name, Buffer, BufSize, REG_BINARY);
}

// --- TRegIniFile -----------------------------------------------------------------

TRegIniFile::TRegIniFile(const String& FileName) : TRegIniFile(FileName, KEY_ALL_ACCESS) {}

// The file name is used as a key path below the root key. The key is created if missing and
// becomes the current one, and the sections are its subkeys.
TRegIniFile::TRegIniFile(const String& FileName, REGSAM AAccess)
    : TRegistry(AAccess), FFileName(FileName) {
  OpenKey(FileName, true);
}

String TRegIniFile::ReadString(const String& Section, const String& Ident,
                               const String& Default) {
  // Held over the whole read, so asking for existence, type and data costs one check of the hive
  // file.
  TRegistryLook look;
  String result = Default;
  InSection(Section, false, [&] {
    if (!ValueExists(Ident)) return;
    // As in an INI file every value reads as text, a registry integer too.
    result = GetDataType(Ident) == rdInteger ? IntToStr(TRegistry::ReadInteger(Ident))
                                             : TRegistry::ReadString(Ident);
  });
  return result;
}

void TRegIniFile::WriteString(const String& Section, const String& Ident, const String& Value) {
  TRegistryLook look;
  if (!InSection(Section, true, [&] { TRegistry::WriteString(Ident, Value); }))
    throw ERegistryException("Failed to create key " + Section);
}

Integer TRegIniFile::ReadInteger(const String& Section, const String& Ident, Integer Default) {
  TRegistryLook look;
  Integer result = Default;
  InSection(Section, false, [&] {
    if (!ValueExists(Ident)) return;
    // Only plain text is converted, and text that is no number gives Default. Any other type goes
    // to TRegistry::ReadInteger, which throws unless it is a four-byte REG_DWORD.
    if (GetDataType(Ident) == rdString)
      result = StrToIntDef(TRegistry::ReadString(Ident), Default);
    else
      result = TRegistry::ReadInteger(Ident);
  });
  return result;
}

void TRegIniFile::WriteInteger(const String& Section, const String& Ident, Integer Value) {
  // Stored as text, as an INI file would hold it, whereas TRegistryIniFile::WriteInteger prefers a
  // REG_DWORD.
  WriteString(Section, Ident, IntToStr(Value));
}

bool TRegIniFile::ReadBool(const String& Section, const String& Ident, bool Default) {
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TRegIniFile::WriteBool(const String& Section, const String& Ident, bool Value) {
  WriteString(Section, Ident, Value ? "1" : "0");
}

// The qualified name is needed: the two-argument DeleteKey of this class hides the inherited one.
// Everything below the section goes with it.
void TRegIniFile::EraseSection(const String& Section) { TRegistry::DeleteKey(Section); }

void TRegIniFile::DeleteKey(const String& Section, const String& Ident) {
  InSection(Section, false, [&] { DeleteValue(Ident); });
}

void TRegIniFile::ReadSectionValues(const String& Section, TStrings* Strings) {
  std::vector<String> lines;
  // The names are collected first, then each value is read by a call of its own that enters the
  // section again.
  for (const String& ident : SectionIdents(Section))
    lines.push_back(ident + "=" + ReadString(Section, ident, String()));
  FillStrings(Strings, lines);
}

std::vector<String> TRegIniFile::SectionIdents(const String& Section) {
  TRegistryLook look;
  std::vector<String> out;
  InSection(Section, false, [&] { out = ValueNames(); });
  return out;
}

// --- TRegistryIniFile ------------------------------------------------------------

TRegistryIniFile::TRegistryIniFile(const String& FileName)
    : TRegistryIniFile(FileName, KEY_ALL_ACCESS) {}

TRegistryIniFile::TRegistryIniFile(const String& FileName, REGSAM AAccess)
    : TCustomIniFile(FileName), FRegIniFile(new TRegIniFile(FileName, AAccess)) {}

TRegistryIniFile::~TRegistryIniFile() { delete FRegIniFile; }

String TRegistryIniFile::ReadString(const String& Section, const String& Ident,
                                    const String& Default) {
  return FRegIniFile->ReadString(Section, Ident, Default);
}

void TRegistryIniFile::WriteString(const String& Section, const String& Ident,
                                   const String& Value) {
  FRegIniFile->WriteString(Section, Ident, Value);
}

Integer TRegistryIniFile::ReadInteger(const String& Section, const String& Ident,
                                      Integer Default) {
  return FRegIniFile->ReadInteger(Section, Ident, Default);
}

namespace {

// Writes through the registry's typed call, or as text when the value is
// already stored as text.
template <class W>
void WriteTyped(TRegIniFile* reg, const String& section, const String& ident, const String& text,
                W&& typed) {
  TRegistryLook look;
  bool ok = reg->InSection(section, true, [&] {
    // Only REG_SZ counts as text here; an expandable text is replaced by the typed form. The
    // qualified WriteString is needed because TRegIniFile's own version takes a section too.
    if (reg->ValueExists(ident) && reg->GetDataType(ident) == rdString)
      reg->TRegistry::WriteString(ident, text);
    else
      typed();
  });
  if (!ok) throw ERegistryException("Failed to create key " + section);
}

// Reads a value that may be stored in either form: a text goes through parse, which gets the
// default to fall back on, and anything else through the TRegistry method passed in. That method
// throws on a type it does not know. A missing value gives deflt.
template <class R, class P>
auto ReadTyped(TRegIniFile* reg, const String& section, const String& ident, R deflt,
               P&& parse, R (TRegistry::*typed)(const String&)) {
  TRegistryLook look;
  R result = deflt;
  reg->InSection(section, false, [&] {
    if (!reg->ValueExists(ident)) return;
    if (reg->GetDataType(ident) == rdString)
      result = parse(reg->TRegistry::ReadString(ident), deflt);
    else
      result = (reg->*typed)(ident);
  });
  return result;
}

}  // namespace

void TRegistryIniFile::WriteInteger(const String& Section, const String& Ident, Integer Value) {
  WriteTyped(FRegIniFile, Section, Ident, IntToStr(Value),
             [&] { FRegIniFile->TRegistry::WriteInteger(Ident, Value); });
}

bool TRegistryIniFile::ReadBool(const String& Section, const String& Ident, bool Default) {
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TRegistryIniFile::WriteBool(const String& Section, const String& Ident, bool Value) {
  // Goes through WriteInteger, so a new value becomes a REG_DWORD of 1 or 0 and an existing text
  // stays text.
  WriteInteger(Section, Ident, Value ? 1 : 0);
}

double TRegistryIniFile::ReadFloat(const String& Section, const String& Ident, double Default) {
  return ReadTyped(FRegIniFile, Section, Ident, Default, IniTextToFloat, &TRegistry::ReadFloat);
}

void TRegistryIniFile::WriteFloat(const String& Section, const String& Ident, double Value) {
  // The text is made in any case but is used only when the stored value is already text.
  WriteTyped(FRegIniFile, Section, Ident, FloatToStr(Value),
             [&] { FRegIniFile->WriteFloat(Ident, Value); });
}

namespace {

// Dates are binary doubles in the registry, or text when stored as text.
TDateTime ReadDateAs(TRegIniFile* reg, const String& section, const String& ident,
                     TDateTime deflt, TIniDateKind kind) {
  // The kind matters for the text form only; a binary value comes back as the full double,
  // whichever of the date methods asked for it.
  auto parse = [kind](const String& text, TDateTime d) { return IniTextToDate(text, kind, d); };
  return ReadTyped(reg, section, ident, deflt, parse, &TRegistry::ReadFloat);
}

void WriteDateAs(TRegIniFile* reg, const String& section, const String& ident, TDateTime value,
                 TIniDateKind kind) {
  WriteTyped(reg, section, ident, IniDateToText(value, kind), [&] { reg->WriteFloat(ident, value); });
}

}  // namespace

TDateTime TRegistryIniFile::ReadDateTime(const String& Section, const String& Ident,
                                         TDateTime Default) {
  return ReadDateAs(FRegIniFile, Section, Ident, Default, idkDateTime);
}

void TRegistryIniFile::WriteDateTime(const String& Section, const String& Ident,
                                     TDateTime Value) {
  WriteDateAs(FRegIniFile, Section, Ident, Value, idkDateTime);
}

TDateTime TRegistryIniFile::ReadDate(const String& Section, const String& Ident,
                                     TDateTime Default) {
  return ReadDateAs(FRegIniFile, Section, Ident, Default, idkDate);
}

void TRegistryIniFile::WriteDate(const String& Section, const String& Ident, TDateTime Value) {
  WriteDateAs(FRegIniFile, Section, Ident, Value, idkDate);
}

TDateTime TRegistryIniFile::ReadTime(const String& Section, const String& Ident,
                                     TDateTime Default) {
  return ReadDateAs(FRegIniFile, Section, Ident, Default, idkTime);
}

void TRegistryIniFile::WriteTime(const String& Section, const String& Ident, TDateTime Value) {
  WriteDateAs(FRegIniFile, Section, Ident, Value, idkTime);
}

// The sections are the subkeys of the current key of FRegIniFile.
std::vector<String> TRegistryIniFile::SectionNames() { return FRegIniFile->KeyNames(); }

std::vector<String> TRegistryIniFile::SectionIdents(const String& Section) {
  return FRegIniFile->SectionIdents(Section);
}

void TRegistryIniFile::EraseSection(const String& Section) { FRegIniFile->EraseSection(Section); }

void TRegistryIniFile::DeleteKey(const String& Section, const String& Ident) {
  FRegIniFile->DeleteKey(Section, Ident);
}
