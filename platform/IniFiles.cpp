#include "platform/IniFiles.h"

#include "platform/FileStore.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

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

// The lines of an INI file and the lookups on them.
class TIniDocument {
public:
  std::vector<String> Lines;
  bool CRLF = false;
  bool Loaded = false;
  TFileStamp Stamp;  // of the file when it was last read or written

  void Parse(const std::string& text) {
    Lines.clear();
    CRLF = text.find("\r\n") != std::string::npos;
    size_t pos = 0;
    while (pos < text.size()) {
      size_t nl = text.find('\n', pos);
      size_t end = nl == std::string::npos ? text.size() : nl;
      String line = text.substr(pos, end - pos);
      // Only the CR of a CR LF ends the line; one before the end of the file belongs to the value.
      if (nl != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
      Lines.push_back(line);
      pos = nl == std::string::npos ? text.size() : nl + 1;
    }
  }

  std::string Text() const {
    std::string out;
    // A value ending in CR would lose it to an LF line end read back as CR LF.
    bool crlf = CRLF || std::any_of(Lines.begin(), Lines.end(), [](const String& l) { return !l.empty() && l.back() == '\r'; });
    const char* eol = crlf ? "\r\n" : "\n";
    for (const String& l : Lines) out += l + eol;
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

  // [first, last) of a section's body (after its header); false when absent.
  bool FindSection(const String& section, size_t& header, size_t& first, size_t& last) const {
    String name;
    for (size_t i = 0; i < Lines.size(); ++i) {
      if (!Header(Lines[i], name) || !SameName(name, section)) continue;
      header = i;
      first = i + 1;
      last = first;
      while (last < Lines.size() && !Header(Lines[last], name)) ++last;
      return true;
    }
    return false;
  }

  // Index of the value line, or npos.
  size_t FindEntry(const String& section, const String& ident) const {
    size_t header, first, last;
    if (!FindSection(section, header, first, last)) return String::npos;
    String name, value;
    for (size_t i = first; i < last; ++i)
      if (Entry(Lines[i], name, value) && SameName(name, ident)) return i;
    return String::npos;
  }

  bool Read(const String& section, const String& ident, String& value) const {
    size_t i = FindEntry(section, ident);
    if (i == String::npos) return false;
    String name;
    Entry(Lines[i], name, value);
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
    size_t i = FindEntry(section, ident);
    if (i != String::npos) {
      String name, old;
      Entry(Lines[i], name, old);
      Lines[i] = name + "=" + stored;
      return;
    }
    size_t header, first, last;
    if (FindSection(section, header, first, last)) {
      size_t at = last;
      while (at > first && TrimBlanks(Lines[at - 1]).empty()) --at;
      Lines.insert(Lines.begin() + at, ident + "=" + stored);
      return;
    }
    if (!Lines.empty() && !TrimBlanks(Lines.back()).empty()) Lines.push_back(String());
    Lines.push_back("[" + section + "]");
    Lines.push_back(ident + "=" + stored);
  }

  std::vector<String> Sections() const {
    std::vector<String> out;
    std::unordered_set<String> seen;
    String name;
    for (const String& l : Lines)
      if (Header(l, name) && seen.insert(AnsiUpperCase(name)).second) out.push_back(name);
    return out;
  }

  std::vector<String> Idents(const String& section, bool withValues) const {
    std::vector<String> out;
    size_t header, first, last;
    if (!FindSection(section, header, first, last)) return out;
    String name, value;
    for (size_t i = first; i < last; ++i)
      if (Entry(Lines[i], name, value)) out.push_back(withValues ? name + "=" + value : name);
    return out;
  }

  bool EraseSection(const String& section) {
    size_t header, first, last;
    if (!FindSection(section, header, first, last)) return false;
    Lines.erase(Lines.begin() + header, Lines.begin() + last);
    return true;
  }

  bool DeleteEntry(const String& section, const String& ident) {
    size_t i = FindEntry(section, ident);
    if (i == String::npos) return false;
    Lines.erase(Lines.begin() + i);
    return true;
  }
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
    doc.Lines.clear();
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

void TMemIniFile::Clear() { FDoc->Lines.clear(); }

std::vector<String> TMemIniFile::GetLines() const { return FDoc->Lines; }

void TMemIniFile::SetLines(const std::vector<String>& Lines) { FDoc->Lines = Lines; }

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
