#include "platform/IniFiles.h"

#include "platform/FileStore.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

using Chars = std::string_view;

// Windows-1252 upper case of every byte: names compare ignoring case by it.
const unsigned char* UpperTable() {
  static const auto table = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = static_cast<unsigned char>(AnsiUpCase(static_cast<char>(c)));
    return t;
  }();
  return table.data();
}

bool SameName(Chars a, Chars b) {
  if (a.size() != b.size()) return false;
  if (a == b) return true;  // callers mostly spell a name the same way each time
  // From the end: names that differ, as numbered ones, mostly differ there.
  const unsigned char* up = UpperTable();
  for (size_t i = a.size(); i-- > 0;)
    if (up[static_cast<unsigned char>(a[i])] != up[static_cast<unsigned char>(b[i])]) return false;
  return true;
}

uint32_t NameHash(Chars s) {
  const unsigned char* up = UpperTable();
  uint32_t h = 2166136261u;
  for (char c : s) h = (h ^ up[static_cast<unsigned char>(c)]) * 16777619u;
  return h ^ (h >> 16);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

Chars TrimBlanks(Chars s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool Quoted(Chars s) {
  return s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front();
}

// Section name of a header line, or false.
bool Header(Chars line, Chars& name) {
  Chars t = TrimBlanks(line);
  if (t.size() < 2 || t.front() != '[') return false;
  size_t close = t.rfind(']');
  if (close == Chars::npos || close == 0) return false;
  name = TrimBlanks(t.substr(1, close - 1));
  return true;
}

// The name of a "name=value" line and where its "=" is; npos for comments, blank lines, headers and
// lines without "=".
size_t EntryName(Chars line, Chars& name) {
  size_t b = 0;
  while (b < line.size() && IsBlank(line[b])) ++b;
  if (b == line.size() || line[b] == ';' || line[b] == '[') return Chars::npos;
  size_t eq = line.find('=', b);
  if (eq == Chars::npos) return eq;
  size_t e = eq;
  while (e > b && IsBlank(line[e - 1])) --e;
  name = line.substr(b, e - b);
  return eq;
}

// Name and raw value of a "name=value" line, or false (see EntryName).
bool Entry(Chars line, Chars& name, Chars& value) {
  size_t eq = EntryName(line, name);
  if (eq == Chars::npos) return false;
  value = TrimBlanks(line.substr(eq + 1));
  return true;
}

constexpr uint32_t None = UINT32_MAX;

// Names to numbers (blocks, lines) by hash, open addressing. Only the hashes are kept: the caller tells
// whether a number stands for the name asked, so the table holds no copy of a name.
class TNameTable {
public:
  void Clear(size_t expected) {
    size_t size = 16;
    while (size < expected * 2) size *= 2;
    Slots.assign(size, Slot{0, None});
    Used = 0;
  }

  // The number held for the name, or null.
  template <class Same>
  const uint32_t* Find(uint32_t hash, Same same) const {
    if (Slots.empty()) return nullptr;
    size_t mask = Slots.size() - 1;
    for (size_t i = hash & mask; Slots[i].Id != None; i = (i + 1) & mask)
      if (Slots[i].Hash == hash && same(Slots[i].Id)) return &Slots[i].Id;
    return nullptr;
  }
  template <class Same>
  uint32_t* Find(uint32_t hash, Same same) {
    return const_cast<uint32_t*>(std::as_const(*this).Find(hash, same));
  }

  size_t Bytes() const { return Slots.capacity() * sizeof(Slot); }

  // The place for a name not in the table.
  uint32_t& Add(uint32_t hash) {
    if ((Used + 1) * 2 > Slots.size()) Grow();
    ++Used;
    Slot& s = Slots[Free(hash)];
    s.Hash = hash;
    return s.Id;
  }

private:
  struct Slot {
    uint32_t Hash, Id;
  };

  size_t Free(uint32_t hash) const {
    size_t mask = Slots.size() - 1, i = hash & mask;
    while (Slots[i].Id != None) i = (i + 1) & mask;
    return i;
  }

  void Grow() {
    std::vector<Slot> old = std::move(Slots);
    Clear(std::max<size_t>(16, old.size()));
    for (const Slot& s : old)
      if (s.Id != None) Slots[Free(s.Hash)] = s, ++Used;
  }

  std::vector<Slot> Slots;
  size_t Used = 0;
};

struct Slice {
  uint32_t Off, Len;  // in the text
};

// A section's lines, or the lines before the first section.
struct Block {
  uint32_t Begin = 0, Count = 0, Cap = 0;  // its lines: Store[Begin, Begin + Count), room up to Cap
  Slice NameText{0, 0};                    // the name in the header line; empty before the first header
  uint32_t Next = None;                    // the next live block of the same name
  bool Live = true;
  bool Later = false;  // an earlier block has the same name
};

// What a document holds the file in.
struct TIniArrays {
  std::string Pool;           // the text of the lines
  std::vector<Slice> Store;   // the lines, run by run
  std::vector<Block> Blocks;  // [0]: the lines before the first header
  TNameTable Index;           // a name's first block

  size_t Bytes() const {
    return Pool.capacity() + Store.capacity() * sizeof(Slice) + Blocks.capacity() * sizeof(Block) + Index.Bytes();
  }
};

// The arrays of the largest document freed on this thread, for the next one to fill: reading a large
// file again then takes no fresh memory from the system, which costs a fault for every page. At most a
// few megabytes are kept.
TIniArrays& Spare() {
  thread_local TIniArrays spare;
  return spare;
}
constexpr size_t KeepAtMost = size_t(4) << 20;

}  // namespace

// The lines of an INI file and the lookups on them. The text of every line is a slice of one buffer
// (the file as read, then the lines written since), and a section's lines are one run of a single array
// of slices, so a file of thousands of sections is a handful of allocations that sit close together.
// The lines are grouped in blocks, one per section (its header line, then its body up to the next
// header) after the lines that come before any header. Sections are indexed by name ignoring case, so
// a lookup does not walk the file; a lookup allocates nothing.
class TIniDocument : TIniArrays {
public:
  bool CRLF = false;
  bool Loaded = false;
  TFileStamp Stamp;  // of the file when it was last read or written

  TIniDocument() : TIniArrays(std::move(Spare())) { Clear(); }

  ~TIniDocument() {
    if (Bytes() <= KeepAtMost && Bytes() > Spare().Bytes()) Spare() = std::move(static_cast<TIniArrays&>(*this));
  }

  // A buffer to read a file into, with the room a freed document left: this one's while it holds no
  // lines.
  std::string Buffer() { return std::move(Store.empty() ? Pool : Spare().Pool); }

  void Clear() {
    Pool.clear();
    Store.clear();
    Blocks.clear();
    Blocks.emplace_back();
    Index.Clear(0);
    Keys.clear();
    Recent = None;
    Erased = PoolWaste = StoreWaste = 0;
  }

  void Parse(std::string text) {
    Clear();
    CRLF = text.find("\r\n") != std::string::npos;
    Fits(text.size(), text.size());
    // The text read before goes to the next reading.
    if (Pool.capacity() > Spare().Pool.capacity() && Pool.capacity() <= KeepAtMost) {
      Pool.clear();
      Spare().Pool = std::move(Pool);
    }
    Pool = std::move(text);
    Store.reserve(std::count(Pool.begin(), Pool.end(), '\n') + 1);
    size_t pos = 0, marks = 0;
    while (pos < Pool.size()) {
      const char* nl = static_cast<const char*>(std::memchr(Pool.data() + pos, '\n', Pool.size() - pos));
      size_t end = nl ? nl - Pool.data() : Pool.size();
      size_t len = end - pos;
      // Only the CR of a CR LF ends the line; one before the end of the file belongs to the value.
      if (nl && len > 0 && Pool[end - 1] == '\r') --len;
      Store.push_back(Slice{uint32_t(pos), uint32_t(len)});
      marks += MayBeHeader(Pool[pos]);
      pos = nl ? end + 1 : Pool.size();
    }
    Group(marks);
  }

  void SetLines(const std::vector<String>& lines) {
    Clear();
    size_t size = 0;
    for (const String& l : lines) size += l.size();
    Fits(size, lines.size());
    Pool.reserve(size);
    Store.reserve(lines.size());
    size_t marks = 0;
    for (const String& l : lines) {
      Store.push_back(Slice{uint32_t(Pool.size()), uint32_t(l.size())});
      marks += !l.empty() && MayBeHeader(l[0]);
      Pool += l;
    }
    Group(marks);
  }

  std::vector<String> AllLines() const {
    std::vector<String> out;
    out.reserve(Store.size() - StoreWaste);
    for (const Block& b : Blocks)
      for (uint32_t i = 0; i < b.Count; ++i) out.emplace_back(LineAt(b, i));
    return out;
  }

  std::string Text() const {
    // A value ending in CR would lose it to an LF line end read back as CR LF.
    bool crlf = CRLF;
    size_t size = 0;
    for (const Block& b : Blocks)
      for (uint32_t i = 0; i < b.Count; ++i) {
        Chars l = LineAt(b, i);
        crlf = crlf || (!l.empty() && l.back() == '\r');
        size += l.size() + 2;
      }
    const char* eol = crlf ? "\r\n" : "\n";
    std::string out;
    out.reserve(size);
    for (const Block& b : Blocks)
      for (uint32_t i = 0; i < b.Count; ++i) out.append(LineAt(b, i)).append(eol);
    return out;
  }

  bool Read(const String& section, const String& ident, String& value) const {
    const Block* b = Find(section);
    uint32_t i = b ? FindEntry(*b, ident) : None;
    if (i == None) return false;
    Chars name, v;
    Entry(LineAt(*b, i), name, v);
    if (Quoted(v)) v = v.substr(1, v.size() - 2);
    value.assign(v);
    return true;
  }

  bool Has(const String& section) const { return Find(section); }
  bool Has(const String& section, const String& ident) const {
    const Block* b = Find(section);
    return b && FindEntry(*b, ident) != None;
  }

  void Write(const String& section, const String& ident, const String& value) {
    if (ident.empty() || ident.find('=') != String::npos || TrimBlanks(ident).size() != ident.size())
      throw EIniFileException("Invalid value name '" + ident + "' in section '" + section + "'");
    if (value.find_first_of("\r\n") != String::npos)
      throw EIniFileException("The value of '" + ident + "' in section '" + section +
                              "' contains a line break");
    // Reading trims and unquotes; quote what would not come back unchanged.
    const char* quote = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) || Quoted(value))
                            ? "\""
                            : "";
    if (Block* b = Find(section)) {
      uint32_t i = FindEntry(*b, ident);
      if (i != None) {
        Chars name, old;
        Entry(LineAt(*b, i), name, old);
        Slice& line = Store[b->Begin + i];
        PoolWaste += line.Len;
        line = Add({name, "=", quote, value, quote});
        Tidy();
        return;
      }
      // After the section's last line that is not blank.
      uint32_t at = b->Count;
      while (at > 1 && TrimBlanks(LineAt(*b, at - 1)).empty()) --at;
      Insert(*b, at, Add({ident, "=", quote, value, quote}));
      // Only blank lines follow it: the value lines keep their places.
      if (TNameTable* keys = KeysOf(*b)) keys->Add(NameHash(ident)) = at;
      Tidy();
      return;
    }
    // A new section at the end, after a blank line.
    size_t last = Blocks.size() - 1;
    while (last > 0 && Blocks[last].Count == 0) --last;
    Block& before = Blocks[last];
    if (before.Count > 0 && !TrimBlanks(LineAt(before, before.Count - 1)).empty())
      Insert(before, before.Count, Slice{uint32_t(Pool.size()), 0});
    Slice header = Add({"[", section, "]"});
    Slice entry = Add({ident, "=", quote, value, quote});
    Chars name;
    Header(View(header), name);
    Open(uint32_t(Store.size()), name);
    Insert(Blocks.back(), 0, header);
    Insert(Blocks.back(), 1, entry);
    // Indexed by the name the header reads back as.
    Link(uint32_t(Blocks.size() - 1));
  }

  // Each name once, as the first section of that name spells it.
  std::vector<String> Sections() const {
    std::vector<String> out;
    out.reserve(Blocks.size() - 1 - Erased);
    for (size_t k = 1; k < Blocks.size(); ++k)
      if (Blocks[k].Live && !Blocks[k].Later) out.emplace_back(Name(Blocks[k]));
    return out;
  }

  std::vector<String> Idents(const String& section, bool withValues) const {
    std::vector<String> out;
    const Block* b = Find(section);
    if (!b) return out;
    out.reserve(b->Count - 1);
    Chars name, value;
    for (uint32_t i = 1; i < b->Count; ++i)
      if (Entry(LineAt(*b, i), name, value)) {
        String& s = out.emplace_back(name);
        if (withValues) s.append("=").append(value);
      }
    return out;
  }

  // The first section of the name goes; a later one of the same name, if any, takes its place.
  bool EraseSection(const String& section) {
    uint32_t* first = FindName(NameHash(section), section);
    if (!first || !Blocks[*first].Live) return false;
    Block& b = Blocks[*first];
    b.Live = false;
    for (uint32_t i = 0; i < b.Count; ++i) PoolWaste += Store[b.Begin + i].Len;
    StoreWaste += b.Cap;
    b.Count = b.Cap = 0;
    Keys.erase(Number(b));
    ++Erased;
    // The place keeps a gone block when no other has the name: the slot stays for the next of that name.
    if (b.Next != None) {
      *first = b.Next;
      Blocks[b.Next].Later = false;
    }
    Tidy();
    return true;
  }

  bool DeleteEntry(const String& section, const String& ident) {
    Block* b = Find(section);
    uint32_t i = b ? FindEntry(*b, ident) : None;
    if (i == None) return false;
    Slice* lines = &Store[b->Begin];
    PoolWaste += lines[i].Len;
    std::copy(lines + i + 1, lines + b->Count, lines + i);
    --b->Count;
    ++StoreWaste;
    Keys.erase(Number(*b));
    Tidy();
    return true;
  }

private:
  static constexpr uint32_t KeyedFrom = 32;

  Chars View(Slice s) const { return Chars(Pool.data() + s.Off, s.Len); }
  Chars LineAt(const Block& b, uint32_t i) const { return View(Store[b.Begin + i]); }
  Chars Name(const Block& b) const { return View(b.NameText); }

  // Whether a line starting with c may be a header.
  static bool MayBeHeader(char c) { return c == '[' || IsBlank(c); }

  // Offsets are 32 bits: refuse text past them rather than wrap.
  void Fits(size_t morePool, size_t moreLines) const {
    if (Pool.size() + morePool >= None || Store.size() + moreLines >= None)
      throw EIniFileException("The INI text is too large");
  }

  // The text of a new line, put together in the buffer.
  Slice Add(std::initializer_list<Chars> parts) {
    // A part may be a slice of the buffer, which appending may move.
    Scratch.clear();
    for (Chars p : parts) Scratch.append(p);
    Fits(Scratch.size(), 1);
    Slice s{uint32_t(Pool.size()), uint32_t(Scratch.size())};
    Pool += Scratch;
    return s;
  }

  // A block for a header line at Store[at], the file's last line so far.
  void Open(uint32_t at, Chars name) {
    Block& b = Blocks.emplace_back();
    b.Begin = at;
    b.NameText = Slice{uint32_t(name.data() - Pool.data()), uint32_t(name.size())};
  }

  // The blocks of lines just read, each a run of Store as it is, and their index.
  // Marks: lines that may be headers, which bound the number of blocks.
  void Group(size_t marks) {
    Blocks.reserve(marks + 1);
    Chars name;
    for (uint32_t i = 0; i < Store.size(); ++i)
      if (Header(View(Store[i]), name)) {
        Blocks.back().Count = Blocks.back().Cap = i - Blocks.back().Begin;
        Open(i, name);
      }
    Blocks.back().Count = Blocks.back().Cap = uint32_t(Store.size()) - Blocks.back().Begin;
    IndexSections();
  }

  void Insert(Block& b, uint32_t at, Slice line) {
    if (b.Count == b.Cap) {
      if (b.Begin + b.Cap == Store.size()) {
        Store.push_back(line);  // the last run grows in place
        ++b.Cap;
      } else {
        Move(b, std::max<uint32_t>(4, b.Count * 2));
      }
    }
    Slice* lines = &Store[b.Begin];
    std::copy_backward(lines + at, lines + b.Count, lines + b.Count + 1);
    lines[at] = line;
    ++b.Count;
  }

  // The block's lines to the end of the array with room for cap; their old run is left unused.
  void Move(Block& b, uint32_t cap) {
    Fits(0, cap);
    uint32_t begin = uint32_t(Store.size());
    Store.resize(begin + cap);
    std::copy_n(Store.begin() + b.Begin, b.Count, Store.begin() + begin);
    StoreWaste += b.Cap;
    b.Begin = begin;
    b.Cap = cap;
  }

  // The index's entry for the name: its first live block, or a gone block of that name when none is
  // left; null when the name was never there.
  const uint32_t* FindName(uint32_t hash, Chars name) const {
    return Index.Find(hash, [&](uint32_t k) { return SameName(Name(Blocks[k]), name); });
  }
  uint32_t* FindName(uint32_t hash, Chars name) {
    return const_cast<uint32_t*>(std::as_const(*this).FindName(hash, name));
  }

  const Block* Find(Chars section) const {
    // A reader asks for one section's values one after the other, and mostly for the sections in the
    // order of the file: the section found last and the one after it are tried first. A live block
    // that is not a later one of its name is the one its name stands for.
    for (size_t k = Recent; k < Blocks.size() && k <= size_t(Recent) + 1; ++k) {
      const Block& b = Blocks[k];
      if (b.Live && !b.Later && SameName(Name(b), section)) {
        Recent = uint32_t(k);
        return &b;
      }
    }
    const uint32_t* k = FindName(NameHash(section), section);
    if (!k || !Blocks[*k].Live) return nullptr;
    Recent = *k;
    return &Blocks[*k];
  }
  Block* Find(Chars section) { return const_cast<Block*>(std::as_const(*this).Find(section)); }

  // Puts block k, the last one, in the index behind the live blocks of its name.
  void Link(uint32_t k) {
    Block& b = Blocks[k];
    uint32_t hash = NameHash(Name(b));
    uint32_t* first = FindName(hash, Name(b));
    if (!first || !Blocks[*first].Live) {
      (first ? *first : Index.Add(hash)) = k;
      Recent = k;  // the values of a new section follow
    } else {
      b.Later = true;
      uint32_t j = *first;
      while (Blocks[j].Next != None) j = Blocks[j].Next;
      Blocks[j].Next = k;
    }
  }

  // Indexes every block: last to first, so each goes in front of the later ones of its name.
  void IndexSections() {
    Recent = None;
    Index.Clear(Blocks.size());
    for (size_t k = Blocks.size() - 1; k >= 1; --k) {
      Block& b = Blocks[k];
      b.Next = None;
      b.Later = false;
      uint32_t hash = NameHash(Name(b));
      if (uint32_t* first = FindName(hash, Name(b))) {
        b.Next = *first;
        Blocks[*first].Later = true;
        *first = uint32_t(k);
      } else {
        Index.Add(hash) = uint32_t(k);
      }
    }
  }

  // Index of the value line in the block, or None.
  uint32_t FindEntry(const Block& b, Chars ident) const {
    Chars name;
    if (b.Count < KeyedFrom) {
      for (uint32_t i = 1; i < b.Count; ++i)
        if (EntryName(LineAt(b, i), name) != Chars::npos && SameName(name, ident)) return i;
      return None;
    }
    TNameTable* keys = KeysOf(b);
    if (!keys) {
      keys = &Keys[Number(b)];
      keys->Clear(b.Count);
      for (uint32_t i = 1; i < b.Count; ++i) {
        uint32_t hash;
        if (EntryName(LineAt(b, i), name) != Chars::npos && !FindKey(*keys, b, hash = NameHash(name), name))
          keys->Add(hash) = i;
      }
    }
    const uint32_t* at = FindKey(*keys, b, NameHash(ident), ident);
    return at ? *at : None;
  }

  uint32_t Number(const Block& b) const { return uint32_t(&b - Blocks.data()); }

  TNameTable* KeysOf(const Block& b) const {
    if (b.Count < KeyedFrom || Keys.empty()) return nullptr;
    auto it = Keys.find(Number(b));
    return it == Keys.end() ? nullptr : &it->second;
  }

  const uint32_t* FindKey(const TNameTable& keys, const Block& b, uint32_t hash, Chars ident) const {
    return keys.Find(hash, [&](uint32_t i) {
      Chars name;
      EntryName(LineAt(b, i), name);
      return SameName(name, ident);
    });
  }

  // Gone blocks, replaced lines and moved runs are dropped once they are most of what is held.
  void Tidy() {
    if ((Erased > 64 && Erased * 2 > Blocks.size()) || (PoolWaste > 65536 && PoolWaste * 2 > Pool.size()) ||
        (StoreWaste > 4096 && StoreWaste * 2 > Store.size()))
      Compact();
  }

  void Compact() {
    std::string pool;
    pool.reserve(Pool.size() - PoolWaste);
    std::vector<Slice> store;
    store.reserve(Store.size() - StoreWaste);
    std::vector<Block> blocks;
    blocks.reserve(Blocks.size() - Erased);
    for (Block& b : Blocks) {
      if (!b.Live) continue;
      uint32_t begin = uint32_t(store.size());
      for (uint32_t i = 0; i < b.Count; ++i) {
        Slice s = Store[b.Begin + i];
        store.push_back(Slice{uint32_t(pool.size()), s.Len});
        pool.append(View(s));
      }
      if (&b != &Blocks.front()) b.NameText.Off = b.NameText.Off - Store[b.Begin].Off + store[begin].Off;
      b.Begin = begin;
      b.Cap = b.Count;
      blocks.push_back(std::move(b));
    }
    Pool = std::move(pool);
    Store = std::move(store);
    Blocks = std::move(blocks);
    Erased = PoolWaste = StoreWaste = 0;
    Keys.clear();  // the blocks are numbered anew; their value names are indexed again when asked
    IndexSections();
  }

  // The value lines by name, first of each, of the sections of many lines by block; built when first asked.
  mutable std::unordered_map<uint32_t, TNameTable> Keys;
  size_t Erased = 0;          // gone blocks
  size_t PoolWaste = 0;       // bytes of Pool no line uses
  size_t StoreWaste = 0;      // entries of Store no block uses
  mutable uint32_t Recent = None;  // the block last found
  std::string Scratch;
};

// --- TCustomIniFile --------------------------------------------------------

IMPLEMENT_CLASS(TCustomIniFile, P) {}
IMPLEMENT_CLASS(TLinesIniFile, P) {}
IMPLEMENT_CLASS(TMemIniFile, P) {}
IMPLEMENT_CLASS(TIniFile, P) {}

void FillStrings(TStrings* Strings, const std::vector<String>& Items) {
  Strings->BeginUpdate();
  Strings->Clear();
  for (const String& s : Items) Strings->Add(s);
  Strings->EndUpdate();
}

void TCustomIniFile::ReadSections(TStrings* Strings) { FillStrings(Strings, SectionNames()); }

void TCustomIniFile::ReadSection(const String& Section, TStrings* Strings) {
  FillStrings(Strings, SectionIdents(Section));
}

void TCustomIniFile::ReadSectionValues(const String& Section, TStrings* Strings) {
  FillStrings(Strings, SectionValueLines(Section));
}

Integer TCustomIniFile::ReadInteger(const String& Section, const String& Ident, Integer Default) {
  String s = ReadString(Section, Ident, String());
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s = "$" + s.substr(2);
  return StrToIntDef(s, Default);
}

void TCustomIniFile::WriteInteger(const String& Section, const String& Ident, Integer Value) {
  WriteString(Section, Ident, IntToStr(Value));
}

bool TCustomIniFile::ReadBool(const String& Section, const String& Ident, bool Default) {
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const String& Section, const String& Ident, bool Value) {
  WriteString(Section, Ident, Value ? "1" : "0");
}

double IniTextToFloat(const String& Text, double Default) {
  Extended v;
  return !Text.empty() && TryStrToFloat(Text, v) ? v : Default;
}

TDateTime IniTextToDate(const String& Text, TIniDateKind Kind, TDateTime Default) {
  TDateTime v;
  if (Text.empty()) return Default;
  bool ok = Kind == idkDate   ? TryStrToDate(Text, v)
            : Kind == idkTime ? TryStrToTime(Text, v)
                              : TryStrToDateTime(Text, v);
  return ok ? v : Default;
}

String IniDateToText(TDateTime Value, TIniDateKind Kind) {
  return Kind == idkDate ? DateToStr(Value) : Kind == idkTime ? TimeToStr(Value) : DateTimeToStr(Value);
}

double TCustomIniFile::ReadFloat(const String& Section, const String& Ident, double Default) {
  return IniTextToFloat(ReadString(Section, Ident, String()), Default);
}

void TCustomIniFile::WriteFloat(const String& Section, const String& Ident, double Value) {
  WriteString(Section, Ident, FloatToStr(Value));
}

TDateTime TCustomIniFile::ReadDateTime(const String& Section, const String& Ident,
                                       TDateTime Default) {
  return IniTextToDate(ReadString(Section, Ident, String()), idkDateTime, Default);
}

void TCustomIniFile::WriteDateTime(const String& Section, const String& Ident, TDateTime Value) {
  WriteString(Section, Ident, IniDateToText(Value, idkDateTime));
}

TDateTime TCustomIniFile::ReadDate(const String& Section, const String& Ident, TDateTime Default) {
  return IniTextToDate(ReadString(Section, Ident, String()), idkDate, Default);
}

void TCustomIniFile::WriteDate(const String& Section, const String& Ident, TDateTime Value) {
  WriteString(Section, Ident, IniDateToText(Value, idkDate));
}

TDateTime TCustomIniFile::ReadTime(const String& Section, const String& Ident, TDateTime Default) {
  return IniTextToDate(ReadString(Section, Ident, String()), idkTime, Default);
}

void TCustomIniFile::WriteTime(const String& Section, const String& Ident, TDateTime Value) {
  WriteString(Section, Ident, IniDateToText(Value, idkTime));
}

std::vector<String> TCustomIniFile::SectionValueLines(const String& Section) {
  std::vector<String> out;
  for (const String& ident : SectionIdents(Section))
    out.push_back(ident + "=" + ReadString(Section, ident, String()));
  return out;
}

bool TCustomIniFile::SectionExists(const String& Section) {
  for (const String& s : SectionNames())
    if (SameName(s, Section)) return true;
  return false;
}

bool TCustomIniFile::ValueExists(const String& Section, const String& Ident) {
  for (const String& s : SectionIdents(Section))
    if (SameName(s, Ident)) return true;
  return false;
}

// --- The lines of a file ------------------------------------------------------

namespace {

void LoadDocument(const String& fileName, TIniDocument& doc) {
  std::string data = doc.Buffer();
  bool missing;
  String error;
  if (ReadWholeFile(AnsiToUtf8(fileName), data, missing, error))
    doc.Parse(std::move(data));
  else if (missing)
    doc.Clear();
  else
    throw EIniFileException("Unable to read " + fileName + " (" + error + ")");
}

void SaveDocument(const String& fileName, const TIniDocument& doc) {
  String error = WriteFileAtomically(AnsiToUtf8(fileName), doc.Text(), false);
  if (!error.empty()) throw EIniFileException("Unable to write to " + fileName + " (" + error + ")");
}

}  // namespace

TLinesIniFile::TLinesIniFile(const String& FileName)
    : TCustomIniFile(FileName), FDoc(std::make_unique<TIniDocument>()) {}

TLinesIniFile::~TLinesIniFile() = default;

String TLinesIniFile::ReadString(const String& Section, const String& Ident,
                                 const String& Default) {
  String v;
  if (!Lines().Read(Section, Ident, v)) return Default;
  return v;
}

void TLinesIniFile::WriteString(const String& Section, const String& Ident,
                                const String& Value) {
  Lines().Write(Section, Ident, Value);
  Changed();
}

std::vector<String> TLinesIniFile::SectionNames() { return Lines().Sections(); }

std::vector<String> TLinesIniFile::SectionIdents(const String& Section) {
  return Lines().Idents(Section, false);
}

std::vector<String> TLinesIniFile::SectionValueLines(const String& Section) {
  return Lines().Idents(Section, true);
}

void TLinesIniFile::EraseSection(const String& Section) {
  if (Lines().EraseSection(Section)) Changed();
}

void TLinesIniFile::DeleteKey(const String& Section, const String& Ident) {
  if (Lines().DeleteEntry(Section, Ident)) Changed();
}

bool TLinesIniFile::SectionExists(const String& Section) { return Lines().Has(Section); }

bool TLinesIniFile::ValueExists(const String& Section, const String& Ident) {
  return Lines().Has(Section, Ident);
}

// --- TMemIniFile -----------------------------------------------------------

TMemIniFile::TMemIniFile(const String& FileName) : TLinesIniFile(FileName) {
  if (!FileName.empty()) LoadDocument(FileName, *FDoc);
}

void TMemIniFile::UpdateFile() {
  if (!FileName().empty()) SaveDocument(FileName(), *FDoc);
}

void TMemIniFile::Clear() { FDoc->Clear(); }

std::vector<String> TMemIniFile::GetLines() const { return FDoc->AllLines(); }

void TMemIniFile::SetLines(const std::vector<String>& Lines) { FDoc->SetLines(Lines); }

// --- TIniFile --------------------------------------------------------------

TIniFile::TIniFile(const String& FileName) : TLinesIniFile(FileName) {}

TIniDocument& TIniFile::Lines() {
  TFileStamp now = GetFileStamp(AnsiToUtf8(FileName()));
  if (!FDoc->Loaded || !(now == FDoc->Stamp)) {
    LoadDocument(FileName(), *FDoc);
    FDoc->Loaded = true;
    FDoc->Stamp = now;
  }
  return *FDoc;
}

void TIniFile::Changed() {
  try {
    SaveDocument(FileName(), *FDoc);
  } catch (...) {
    FDoc->Loaded = false;  // the disk did not take the change: read it again next time
    throw;
  }
  FDoc->Stamp = GetFileStamp(AnsiToUtf8(FileName()));
}
