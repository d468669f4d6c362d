/*
 * Keeps one process-wide table of resources, filled from an embedded array on first use and
 * extended at run time, and answers lookups by name, by root object class and by string number.
 * The table is reached under its mutex, and its entries sit in deques that are only appended to,
 * so pointers handed out stay valid as more are added. Numbered strings come from text resources
 * parsed into a cached map; registering another resource marks that cache stale, and a later
 * lookup rebuilds it.
 */
#include "platform/Resources.h"

#include "platform/SysUtils.h"

#include <deque>
#include <map>
#include <mutex>

struct VeltraneEmbeddedResource {
  const char* Path;
  const unsigned char* Data;
  std::size_t Size;
};
extern const VeltraneEmbeddedResource VeltraneEmbeddedResources[];
extern const std::size_t VeltraneEmbeddedResourceCount;

const char* const RT_RCDATA = "RCDATA";
const char* const RT_BITMAP = "BITMAP";
const char* const RT_CURSOR = "CURSOR";
const char* const RT_ICON = "ICON";

namespace {

String TypeOfExtension(const String& ext) {
  if (SameText(ext, ".bmp")) return RT_BITMAP;
  if (SameText(ext, ".cur")) return RT_CURSOR;
  if (SameText(ext, ".ico")) return RT_ICON;
  return RT_RCDATA;
}

// The class of a description's root object: "object Name: TClass" -> "TClass".
String RootClassName(const Byte* data, size_t size) {
  String head(reinterpret_cast<const char*>(data), std::min<size_t>(size, 512));
  if (head.compare(0, 3, "\xEF\xBB\xBF") == 0) head.erase(0, 3);
  size_t eol = head.find_first_of("\r\n");
  String line = Trim(head.substr(0, eol));
  for (const char* kw : {"object ", "inherited ", "inline "}) {
    size_t n = std::strlen(kw);
    if (line.size() > n && SameText(line.substr(0, n), kw)) {
      String rest = Trim(line.substr(n));
      size_t colon = rest.find(':');
      String cls = Trim(colon == String::npos ? rest : rest.substr(colon + 1));
      size_t bracket = cls.find_first_of(" [");
      return bracket == String::npos ? cls : cls.substr(0, bracket);
    }
  }
  return String();
}

// Mu guards the other fields. AddedData owns the bytes that entries in Added point to; a deque
// does not move its strings on push_back, which matters even for short ones kept inside the string
// object.
struct ResourceTable {
  std::mutex Mu;
  std::deque<TResourceEntry> BuiltIn;
  std::deque<TResourceEntry> Added;
  std::deque<String> AddedData;
  bool Loaded = false;
  std::map<Integer, String> Strings;
  std::map<Integer, String> AddedStrings;
  bool StringsLoaded = false;
};

ResourceTable& Table() {
  static ResourceTable t;
  return t;
}

// Splits at the last slash and the last dot: "img/a.b.bmp" becomes name "a.b" and type BITMAP.
// Without a slash, npos + 1 wraps to 0 and the whole path is the file name.
TResourceEntry MakeEntry(const String& path, const Byte* data, size_t size) {
  TResourceEntry e;
  e.Path = path;
  String file = path.substr(path.find_last_of('/') + 1);
  size_t dot = file.find_last_of('.');
  e.Name = dot == String::npos ? file : file.substr(0, dot);
  e.Type = TypeOfExtension(dot == String::npos ? String() : file.substr(dot));
  e.Data = data;
  e.Size = size;
  if (e.Type == RT_RCDATA) e.ClassName = RootClassName(data, size);
  return e;
}

// The caller must hold t.Mu.
void EnsureLoaded(ResourceTable& t) {
  if (t.Loaded) return;
  t.Loaded = true;
  for (size_t i = 0; i < VeltraneEmbeddedResourceCount; ++i) {
    const auto& r = VeltraneEmbeddedResources[i];
    t.BuiltIn.push_back(MakeEntry(r.Path, r.Data, r.Size));
  }
}

// With reverse set the newest duplicate wins, which the run-time list needs.
const TResourceEntry* Match(const std::deque<TResourceEntry>& list, const String& name, const String& type,
                            bool byClass, bool reverse) {
  auto test = [&](const TResourceEntry& e) {
    if (!type.empty() && !SameText(e.Type, type)) return false;
    return byClass ? (!e.ClassName.empty() && SameText(e.ClassName, name)) : SameText(e.Name, name);
  };
  if (reverse) {
    for (auto it = list.rbegin(); it != list.rend(); ++it)
      if (test(*it)) return &*it;
  } else {
    for (const auto& e : list)
      if (test(e)) return &e;
  }
  return nullptr;
}

}  // namespace

const TResourceEntry* FindResourceEntry(const String& name, const String& type) {
  ResourceTable& t = Table();
  std::lock_guard<std::mutex> lock(t.Mu);
  EnsureLoaded(t);
  // Names are tried in both lists before classes, so a built-in entry with a matching name beats a
  // run-time one that matches only by class.
  for (bool byClass : {false, true}) {
    if (const TResourceEntry* e = Match(t.Added, name, type, byClass, true)) return e;
    if (const TResourceEntry* e = Match(t.BuiltIn, name, type, byClass, false)) return e;
  }
  return nullptr;
}

std::vector<const TResourceEntry*> ResourceEntries() {
  ResourceTable& t = Table();
  std::lock_guard<std::mutex> lock(t.Mu);
  EnsureLoaded(t);
  std::vector<const TResourceEntry*> r;
  for (const auto& e : t.BuiltIn) r.push_back(&e);
  for (const auto& e : t.Added) r.push_back(&e);
  return r;
}

void RegisterResource(const String& name, const String& type, const void* data, size_t size) {
  ResourceTable& t = Table();
  std::lock_guard<std::mutex> lock(t.Mu);
  EnsureLoaded(t);
  t.AddedData.emplace_back(static_cast<const char*>(data), size);
  // The entry must point at the stored copy, as the caller's buffer may be gone after the call.
  const String& bytes = t.AddedData.back();
  TResourceEntry e;
  e.Name = name;
  e.Type = type.empty() ? String(RT_RCDATA) : type;
  e.Path = name;
  e.Data = reinterpret_cast<const Byte*>(bytes.data());
  e.Size = bytes.size();
  if (e.Type == RT_RCDATA) e.ClassName = RootClassName(e.Data, e.Size);
  t.Added.push_back(std::move(e));
  // The new resource may itself be a string table file, so the cached strings have to be parsed
  // again.
  t.StringsLoaded = false;
}

// ---------------------------------------------------------------------------
// TResourceStream

IMPLEMENT_CLASS(TResourceStream, p) {}

TResourceStream::TResourceStream(NativeUInt, const String& resName, const String& resType) {
  Initialize(resName, resType);
}

TResourceStream::TResourceStream(const String& resName, const String& resType) { Initialize(resName, resType); }

void TResourceStream::Initialize(const String& resName, const String& resType) {
  const TResourceEntry* e = FindResourceEntry(resName, resType);
  if (!e) throw EResNotFound(Format(SResNotFound, resName));
  // The entry's bytes are const; the cast lets SetPointer take them, and Write throws because they
  // must not change.
  SetPointer(const_cast<Byte*>(e->Data), static_cast<Int64>(e->Size));
}

Integer TResourceStream::Write(const void*, Integer) { throw EStreamError("Can't write to a read-only resource stream"); }

// ---------------------------------------------------------------------------
// String table

namespace {
// "\n", "\r", "\t" and "\\" stand for LF, CR, tab and a backslash; any
// other backslash is itself.
String Unescape(const String& s) {
  if (s.find('\\') == String::npos) return s;
  String r;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\\' && i + 1 < s.size()) {
      char n = s[i + 1];
      char out = n == 'n' ? '\n' : n == 'r' ? '\r' : n == 't' ? '\t' : n == '\\' ? '\\' : 0;
      if (out) {
        r += out;
        // Skipping the second character stops it from starting another escape: two backslashes and
        // an "n" give one backslash and "n", not a line feed.
        ++i;
        continue;
      }
    }
    r += c;
  }
  return r;
}

// Files named strings*.txt hold "number=text" lines in UTF-8; blank lines and
// lines starting with "#" or ";" are comments.
void ParseStringTable(const TResourceEntry& e, std::map<Integer, String>& out) {
  String text(reinterpret_cast<const char*>(e.Data), e.Size);
  size_t pos = 0;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    String line = text.substr(pos, eol == String::npos ? String::npos : eol - pos);
    pos = eol == String::npos ? text.size() : eol + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    // Only the first "=" splits, so "12=a=b" stores "a=b" under 12. Blanks around the number are
    // dropped, those in the text are kept.
    size_t eq = line.find('=');
    if (eq == String::npos) continue;
    Integer id;
    if (!TryStrToInt(Trim(line.substr(0, eq)), id)) continue;
    // A repeated number replaces the earlier text, so later lines and later files win.
    out[id] = Unescape(Utf8ToAnsi(line.substr(eq + 1)));
  }
}
}  // namespace

String LoadStr(Integer ident) {
  ResourceTable& t = Table();
  {
    // This lock must end before ResourceEntries is called, because that function takes the same
    // non-recursive mutex.
    std::lock_guard<std::mutex> lock(t.Mu);
    // Texts from RegisterResourceString come first and survive a rebuild of the cache.
    auto it = t.AddedStrings.find(ident);
    if (it != t.AddedStrings.end()) return it->second;
    if (t.StringsLoaded) {
      auto s = t.Strings.find(ident);
      return s == t.Strings.end() ? String() : s->second;
    }
  }
  std::map<Integer, String> strings;
  for (const TResourceEntry* e : ResourceEntries()) {
    String path = LowerCase(e->Path);
    String file = path.substr(path.find_last_of('/') + 1);
    if (file.rfind("strings", 0) == 0 && file.size() > 4 && file.compare(file.size() - 4, 4, ".txt") == 0)
      ParseStringTable(*e, strings);
  }
  std::lock_guard<std::mutex> lock(t.Mu);
  t.Strings = std::move(strings);
  t.StringsLoaded = true;
  auto s = t.Strings.find(ident);
  return s == t.Strings.end() ? String() : s->second;
}

void RegisterResourceString(Integer ident, const String& text) {
  ResourceTable& t = Table();
  std::lock_guard<std::mutex> lock(t.Mu);
  t.AddedStrings[ident] = text;
}
