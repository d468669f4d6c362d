#include "platform/IniFiles.h"

#include "platform/FileStore.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

namespace {

bool SameName(const String& a, const String& b) { return AnsiCompareText(a, b) == 0; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

String TrimBlanks(const String& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool Quoted(const String& s) {
  return s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front();
}

}  // namespace

// The lines of an INI file and the lookups on them. The lines are kept in
// blocks, one per section (its header line, then its body up to the next
// header) after the lines that come before any header, and the sections are
// indexed by their names in upper case (names compare ignoring case), so a
// lookup does not walk the file.
class TIniDocument {
public:
  bool CRLF = false;
  bool Loaded = false;
  TFileStamp Stamp;  // of the file when it was last read or written

  TIniDocument() { Clear(); }

  void Clear() {
    Blocks.clear();
    Blocks.emplace_back();
    Index.clear();
    Erased = 0;
  }

  void Parse(const std::string& text) {
    CRLF = text.find("\r\n") != std::string::npos;
    std::vector<String> lines;
    size_t pos = 0;
    while (pos < text.size()) {
      size_t nl = text.find('\n', pos);
      size_t end = nl == std::string::npos ? text.size() : nl;
      String line = text.substr(pos, end - pos);
      // Only the CR of a CR LF ends the line; one before the end of the file belongs to the value.
      if (nl != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(std::move(line));
      pos = nl == std::string::npos ? text.size() : nl + 1;
    }
    SetLines(std::move(lines));
  }

  void SetLines(std::vector<String> lines) {
    Clear();
    String name;
    for (String& line : lines) {
      if (Header(line, name)) AddBlock(name);
      Blocks.back().Lines.push_back(std::move(line));
    }
  }

  std::vector<String> AllLines() const {
    std::vector<String> out;
    for (const Block& b : Blocks) out.insert(out.end(), b.Lines.begin(), b.Lines.end());
    return out;
  }

  std::string Text() const {
    // A value ending in CR would lose it to an LF line end read back as CR LF.
    bool crlf = CRLF;
    size_t size = 0;
    for (const Block& b : Blocks)
      for (const String& l : b.Lines) {
        crlf = crlf || (!l.empty() && l.back() == '\r');
        size += l.size() + 2;
      }
    const char* eol = crlf ? "\r\n" : "\n";
    std::string out;
    out.reserve(size);
    for (const Block& b : Blocks)
      for (const String& l : b.Lines) out.append(l).append(eol);
    return out;
  }

  // Section name of a header line, or false.
  static bool Header(const String& line, String& name) {
    String t = TrimBlanks(line);
    if (t.size() < 2 || t.front() != '[') return false;
    size_t close = t.rfind(']');
    if (close == String::npos || close == 0) return false;
    name = TrimBlanks(t.substr(1, close - 1));
    return true;
  }

  // Name and raw value of a "name=value" line, or false for comments,
  // blank lines, headers and lines without "=".
  static bool Entry(const String& line, String& name, String& value) {
    String t = TrimBlanks(line);
    if (t.empty() || t[0] == ';' || t[0] == '[') return false;
    size_t eq = t.find('=');
    if (eq == String::npos) return false;
    name = TrimBlanks(t.substr(0, eq));
    value = TrimBlanks(t.substr(eq + 1));
    return true;
  }

  bool Read(const String& section, const String& ident, String& value) const {
    const Block* b = Find(section);
    size_t i = b ? b->FindEntry(ident) : String::npos;
    if (i == String::npos) return false;
    String name;
    Entry(b->Lines[i], name, value);
    if (Quoted(value)) value = value.substr(1, value.size() - 2);
    return true;
  }

  void Write(const String& section, const String& ident, const String& value) {
    if (ident.empty() || ident.find('=') != String::npos || TrimBlanks(ident) != ident)
      throw EIniFileException("Invalid value name '" + ident + "' in section '" + section + "'");
    if (value.find_first_of("\r\n") != String::npos)
      throw EIniFileException("The value of '" + ident + "' in section '" + section +
                              "' contains a line break");
    String stored = value;
    // Reading trims and unquotes; quote what would not come back unchanged.
    if (!value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) || Quoted(value)))
      stored = "\"" + value + "\"";
    if (Block* b = Find(section)) {
      size_t i = b->FindEntry(ident);
      if (i != String::npos) {
        String name, old;
        Entry(b->Lines[i], name, old);
        b->Lines[i] = name + "=" + stored;
        return;
      }
      // After the section's last line that is not blank.
      size_t at = b->Lines.size();
      while (at > 1 && TrimBlanks(b->Lines[at - 1]).empty()) --at;
      b->Lines.insert(b->Lines.begin() + at, ident + "=" + stored);
      b->Added(ident, at);
      return;
    }
    // A new section at the end, after a blank line.
    Block* last = &Blocks.back();
    while (last != &Blocks.front() && last->Lines.empty()) --last;
    if (!last->Lines.empty() && !TrimBlanks(last->Lines.back()).empty()) last->Lines.push_back(String());
    // Indexed by the name the header reads back as.
    String header = "[" + section + "]", name;
    Header(header, name);
    AddBlock(name);
    Blocks.back().Lines.push_back(std::move(header));
    Blocks.back().Lines.push_back(ident + "=" + stored);
  }

  // Each name once, as the first section of that name spells it.
  std::vector<String> Sections() const {
    std::vector<String> out;
    for (size_t k = 1; k < Blocks.size(); ++k) {
      const Block& b = Blocks[k];
      if (b.Live && Index.find(b.Key)->second.First == k) out.push_back(b.Name);
    }
    return out;
  }

  std::vector<String> Idents(const String& section, bool withValues) const {
    std::vector<String> out;
    const Block* b = Find(section);
    if (!b) return out;
    String name, value;
    for (size_t i = 1; i < b->Lines.size(); ++i)
      if (Entry(b->Lines[i], name, value)) out.push_back(withValues ? name + "=" + value : name);
    return out;
  }

  // The first section of the name goes; a later one of the same name, if any, takes its place.
  bool EraseSection(const String& section) {
    auto it = Index.find(AnsiUpperCase(section));
    if (it == Index.end()) return false;
    Named& named = it->second;
    Block& b = Blocks[named.First];
    b.Live = false;
    b.Lines.clear();
    b.Keys.reset();
    ++Erased;
    if (--named.Count == 0) {
      Index.erase(it);
    } else {
      size_t k = named.First + 1;
      while (!Blocks[k].Live || Blocks[k].Key != b.Key) ++k;
      named.First = k;
    }
    // Erased blocks are dropped once they are most of the file.
    if (Erased > 64 && Erased * 2 > Blocks.size()) Compact();
    return true;
  }

  bool DeleteEntry(const String& section, const String& ident) {
    Block* b = Find(section);
    size_t i = b ? b->FindEntry(ident) : String::npos;
    if (i == String::npos) return false;
    b->Lines.erase(b->Lines.begin() + i);
    b->Keys.reset();
    return true;
  }

private:
  struct Block {
    String Name, Key;  // the section's name as written and in upper case; empty before the first header
    std::vector<String> Lines;
    bool Live = true;
    // The value lines by upper-case name, first of each, for a section of many lines; built when first asked.
    mutable std::unique_ptr<std::unordered_map<String, size_t>> Keys;

    static constexpr size_t KeyedFrom = 32;

    // Index of the value line, or npos.
    size_t FindEntry(const String& ident) const {
      String name, value;
      if (Lines.size() < KeyedFrom) {
        for (size_t i = 1; i < Lines.size(); ++i)
          if (Entry(Lines[i], name, value) && SameName(name, ident)) return i;
        return String::npos;
      }
      if (!Keys) {
        Keys = std::make_unique<std::unordered_map<String, size_t>>();
        for (size_t i = 1; i < Lines.size(); ++i)
          if (Entry(Lines[i], name, value)) Keys->try_emplace(AnsiUpperCase(name), i);
      }
      auto it = Keys->find(AnsiUpperCase(ident));
      return it == Keys->end() ? String::npos : it->second;
    }

    // A value line inserted at a place with only blank lines after it.
    void Added(const String& ident, size_t at) {
      if (Keys) Keys->try_emplace(AnsiUpperCase(ident), at);
    }
  };

  struct Named {
    size_t First;  // the block that reads and writes the section
    size_t Count;  // live blocks of the name
  };

  void AddBlock(const String& name) {
    Block b;
    b.Name = name;
    b.Key = AnsiUpperCase(name);
    auto [it, added] = Index.try_emplace(b.Key, Named{Blocks.size(), 0});
    it->second.Count++;
    Blocks.push_back(std::move(b));
  }

  const Block* Find(const String& section) const {
    auto it = Index.find(AnsiUpperCase(section));
    return it == Index.end() ? nullptr : &Blocks[it->second.First];
  }
  Block* Find(const String& section) {
    return const_cast<Block*>(static_cast<const TIniDocument*>(this)->Find(section));
  }

  void Compact() {
    std::vector<Block> live;
    live.reserve(Blocks.size() - Erased);
    for (Block& b : Blocks)
      if (b.Live) live.push_back(std::move(b));
    Blocks = std::move(live);
    Index.clear();
    for (size_t k = 1; k < Blocks.size(); ++k) {
      auto [it, added] = Index.try_emplace(Blocks[k].Key, Named{k, 0});
      it->second.Count++;
    }
    Erased = 0;
  }

  std::vector<Block> Blocks;  // [0]: the lines before the first header
  std::unordered_map<String, Named> Index;
  size_t Erased = 0;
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
  std::string data;
  bool missing;
  String error;
  if (ReadWholeFile(AnsiToUtf8(fileName), data, missing, error))
    doc.Parse(data);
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
  return Lines().Read(Section, Ident, v) ? v : Default;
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
