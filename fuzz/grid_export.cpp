// The database grid's worksheet and page writers over grids made from the input: columns of every field
// type with any widths, fonts, colours, captions, bands, groups and row footers, and rows of any texts,
// numbers and dates. Nothing is read from a file; every file written is checked here, by a reader of its
// own, to be well-formed: whole records of the right lengths, rows and columns inside the sheet, formula
// areas a formula can address, and a page whose texts are escaped, whose table rows each span the same
// columns and sit on lines of their own.
#include "dbgrid/dxGrExpt.h"
#include "fuzz/fuzz_kit.h"
#include "platform/Forms.h"
#include "platform/tests/TestDataSet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path Dir;

[[noreturn]] void Fail(const char* what, const std::string& detail = std::string()) {
  std::fprintf(stderr, "grid_export: %s %s\n", what, detail.c_str());
  std::abort();
}

// The input read front to back; past its end every value is 0.
struct Input {
  const uint8_t* Data;
  size_t Size, At = 0;
  uint8_t Byte() { return At < Size ? Data[At++] : 0; }
  template <class T>
  T Raw() {
    T v{};
    unsigned char b[sizeof(T)];
    for (auto& c : b) c = Byte();
    std::memcpy(&v, b, sizeof v);
    return v;
  }
  // Long texts of one input together, room for two past any 16-bit length; past it they are cut, so that
  // an input stays quick to write and check.
  size_t LongTexts = 150000;
  // A length byte and that many bytes; 255: a 16-bit length, a character and a count of it in thousands
  // added, so that a short input can make a text past any 16-bit length.
  String Text() {
    size_t n = Byte();
    if (n == 255) {
      size_t literal = Raw<uint16_t>();
      char fill = char(Byte());
      size_t repeat = size_t(Byte()) * 1000;
      const size_t length = std::min(literal + repeat, LongTexts);
      LongTexts -= length;
      return String(length, fill);
    }
    n = std::min(n, Size - At);
    String s(reinterpret_cast<const char*>(Data) + At, n);
    At += n;
    return s;
  }
};

const TFieldType Types[] = {ftInteger, ftSmallint, ftWord,     ftAutoInc, ftFloat, ftCurrency, ftBCD,   ftLargeint,
                            ftBoolean, ftDate,     ftDateTime, ftTime,    ftString, ftMemo,    ftBytes, ftString};

// A date a dataset can hold: the first of January of year 1 to the last of December 9999.
double DateIn(double v) {
  constexpr double First = -693593, Last = 2958466;
  if (!std::isfinite(v)) return 0;
  return First + std::fmod(std::fabs(v), Last - First - 1);
}

Variant ValueOf(Input& in, TFieldType type) {
  if (in.Byte() % 8 == 0) return Null();
  switch (type) {
    case ftInteger:
    case ftAutoInc: return Variant(in.Raw<int32_t>());
    case ftSmallint: return Variant(Integer(in.Raw<int16_t>()));
    case ftWord: return Variant(Integer(in.Raw<uint16_t>()));
    case ftFloat:
    case ftCurrency: return Variant(in.Raw<double>());
    case ftBCD: return Variant(Currency::FromScaled(in.Raw<int64_t>()));
    case ftLargeint: return Variant(Int64(in.Raw<int64_t>()));
    case ftBoolean: return Variant(bool(in.Byte() & 1));
    case ftDate:
    case ftDateTime:
    case ftTime: return VarFromDateTime(DateIn(in.Raw<double>()));
    default: return Variant(in.Text());
  }
}

// Font sizes on each side of every bound the grid and the writers know: none, tiny, usual, the worksheet's
// 16-bit twentieths of a point (3276), the largest pixel height measured (12287 points), both ends of 16 bits.
// Every other size measures the same way as its neighbours here but makes a font the process has not met,
// whose metrics the font system keeps for good: the input would look like a leak and run twice.
constexpr int16_t FontSizes[32] = {0,   1,    2,     -1,    -2,    6,     8,      9,     10,   11,   12,
                                   14,  18,   24,    36,    72,    -8,    -10,    -12,   100,  500,  1000,
                                   3276, 3277, 12287, 12288, 32767, -3277, -12288, -32767, -32768, 200};

void ReadFont(Input& in, TFont* font) {
  font->SetName(in.Text());
  font->SetSize(FontSizes[in.Raw<uint16_t>() % 32]);
  uint8_t style = in.Byte();
  TFontStyles styles;
  if (style & 1) styles << fsBold;
  if (style & 2) styles << fsItalic;
  if (style & 4) styles << fsUnderline;
  if (style & 8) styles << fsStrikeOut;
  font->SetStyle(styles);
  font->SetColor(TColor(in.Raw<int32_t>()));
}

TAlignment AlignmentOf(uint8_t b) { return TAlignment(b % 3); }

// A text field's size: up to 4096, or when the top four bits ask for it, as for wide grids, one of the
// largest sizes, which hold a text past what a worksheet's record does. Every record buffer of the
// dataset is as long as its fields together, and is cleared for each record read: fields of tens of
// thousands of bytes in every input spent most of the time in clearing and mapping fresh memory.
size_t StringSize(uint16_t raw) { return 1 + ((raw >> 12) == 0xF ? raw : raw & 0xFFF); }

// Row footers where the input puts them: below the groups of the levels in a mask, with a text in the
// columns of another mask.
class TFuzzGrid : public TdxDBGrid {
public:
  explicit TFuzzGrid(TComponent* owner) : TdxDBGrid(owner) {}
  // Columns are set up as a stored layout loads them: one header change for all, as one per setting
  // made a wide grid's setup quadratic.
  using TdxDBGrid::LockColumnLayout;
  using TdxDBGrid::UnlockColumnLayout;
  bool HasRowFooterAtLevel(Integer level) override { return level < 8 && (FooterLevels >> level) & 1; }
  bool IsExistRowFooter(TdxTreeListNode*, Integer column, Integer) override {
    return (FooterColumns >> (column % 32)) & 1;
  }
  String GetRowFooterText(TdxTreeListNode*, Integer column, Integer index) override {
    return FooterTexts.empty() ? String() : FooterTexts[size_t(column + index) % FooterTexts.size()];
  }
  uint8_t FooterLevels = 0;
  uint32_t FooterColumns = 0;
  std::vector<String> FooterTexts;
};

// Writers that start their rows further down the sheet, to reach its last rows without writing them all.
template <class W>
class TShifted : public W {
public:
  explicit TShifted(Integer shift) : FShift(shift) {}
  void WriteBandAndHeaderRows() override {
    W::WriteBandAndHeaderRows();
    this->CurrentRow += FShift;
  }

private:
  Integer FShift;
};

// Into one buffer for the run: a page of long texts runs to megabytes, and a fresh string grown to it per
// input cost more in the allocator's page mapping than the checks.
FUZZ_CHECKER const std::string& ReadFile(const fs::path& p) {
  static std::string content;
  std::ifstream f(p, std::ios::binary);
  f.seekg(0, std::ios::end);
  content.resize(size_t(std::max<std::streamoff>(f.tellg(), 0)));
  f.seekg(0);
  f.read(content.data(), std::streamsize(content.size()));
  if (size_t(f.gcount()) != content.size()) Fail("could not read back", p.string());
  return content;
}

// What the grid shows, as the writers must lay it out.
struct Layout {
  Integer Groups = 0;
  std::vector<Integer> Columns;
};

Layout LayoutOf(TCustomdxDBGrid* grid) {
  Layout l;
  l.Groups = grid->GroupColumnCount();
  for (Integer b = 0; b < grid->GetVisibleBandCount(); b++)
    for (Integer r = 0; r < grid->GetBandRowCount(b); r++)
      for (Integer p = 0; p < grid->GetRowColumnCount(b, r); p++) {
        Integer c = grid->GetColumnAt(b, r, p);
        if (TdxTreeListColumn* column = grid->Columns(c); column && column->Visible()) l.Columns.push_back(c);
      }
  return l;
}

// ---------------------------------------------------------------------------
// The worksheet.

FUZZ_CHECKER unsigned U16(const std::string& s, size_t at) { return uint8_t(s[at]) | unsigned(uint8_t(s[at + 1])) << 8; }

FUZZ_CHECKER void CheckSheet(const std::string& file, TCustomdxDBGrid* grid, const Layout& l) {
  struct Rec {
    unsigned Type;
    std::string Data;
  };
  std::vector<Rec> recs;
  for (size_t at = 0; at < file.size();) {
    if (at + 4 > file.size()) Fail("sheet: a record head cut at", std::to_string(at));
    size_t length = U16(file, at + 2);
    if (at + 4 + length > file.size()) Fail("sheet: a record runs past the end at", std::to_string(at));
    recs.push_back({U16(file, at), file.substr(at + 4, length)});
    at += 4 + length;
  }
  size_t i = 0;
  auto expect = [&](unsigned type, size_t length) {
    if (i >= recs.size() || recs[i].Type != type || recs[i].Data.size() != length)
      Fail("sheet: unexpected record at", std::to_string(i));
    return recs[i++];
  };
  expect(0x0409, 6);
  expect(0x0080, 8);
  if (U16(expect(0x0092, 54).Data, 0) != 13) Fail("sheet: palette count");
  const size_t g = size_t(l.Groups), n = l.Columns.size();
  size_t fonts = 0;
  for (; i < recs.size() && recs[i].Type == 0x0231; i++, fonts++) {
    const std::string& d = recs[i].Data;
    if (d.size() < 7 || d.size() != 7 + size_t(uint8_t(d[6]))) Fail("sheet: font length");
  }
  if (fonts != 9 + n) Fail("sheet: font count", std::to_string(fonts));
  for (size_t x = 0; x < 29 + n; x++) {
    const std::string& d = expect(0x0443, 12).Data;
    // Font 4 does not exist; the last is font 9 + n.
    unsigned font = uint8_t(d[0]);
    if (font == 4 || font > 9 + n) Fail("sheet: a style's font", std::to_string(font));
  }
  for (size_t c = 0; c < g + n; c++) {
    const std::string& d = expect(0x007D, 12).Data;
    if (U16(d, 0) != c || U16(d, 2) != c || U16(d, 6) != 15) Fail("sheet: column record", std::to_string(c));
    long long want = c < g ? 400 : (long long)grid->GetColumnDisplayWidth(l.Columns[c - g]) * 36;
    if (U16(d, 4) != std::clamp<long long>(want, 0, 0xFFFF)) Fail("sheet: column width", std::to_string(c));
  }
  expect(0x0200, 10);
  const unsigned k = (grid->ShowBands() ? 1 : 0) + (grid->ShowHeader() ? 1 : 0);
  unsigned lastRow = 0;
  for (; i + 1 < recs.size(); i++) {
    const Rec& r = recs[i];
    const std::string& d = r.Data;
    size_t want = r.Type == 0x0201 ? 6 : r.Type == 0x0203 ? 14 : r.Type == 0x027E ? 10 : r.Type == 0x0406 ? 29 : 0;
    if (r.Type == 0x0204) want = d.size() >= 8 ? 8 + U16(d, 6) : 8;
    if (!want || d.size() != want)
      Fail("sheet: cell record", std::to_string(i) + " of type " + std::to_string(r.Type) + ", " +
                                     std::to_string(d.size()) + " bytes");
    const unsigned row = U16(d, 0), col = U16(d, 2), xf = U16(d, 4);
    // Cells come row by row: a smaller row number is one that wrapped past the last row.
    if (row < lastRow) Fail("sheet: row number wrapped", std::to_string(row));
    lastRow = row;
    if (col >= g + n) Fail("sheet: cell outside the columns", std::to_string(col));
    if (xf < 21 || xf >= 29 + n) Fail("sheet: cell style", std::to_string(xf));
    if (r.Type == 0x0203) {
      double v;
      std::memcpy(&v, d.data() + 6, 8);
      if (!std::isfinite(v)) Fail("sheet: a number a sheet cannot hold");
    }
    if (r.Type == 0x0406) {
      // Result, options and size, then the area token: first and last row, first and last column.
      const unsigned first = U16(d, 19), last = U16(d, 21);
      if (xf != 24 || U16(d, 14) != 3 || U16(d, 16) != 11) Fail("sheet: formula head");
      if (uint8_t(d[18]) != 0x25 || (first & 0xC000) != 0xC000 || (last & 0xC000) != 0xC000)
        Fail("sheet: formula area token");
      if ((first & 0x3FFF) != k || (last & 0x3FFF) < k || (last & 0x3FFF) >= row)
        Fail("sheet: formula area rows", std::to_string(first & 0x3FFF) + ".." + std::to_string(last & 0x3FFF));
      if (uint8_t(d[23]) != uint8_t(d[24]) || uint8_t(d[23]) < g || uint8_t(d[23]) >= g + n)
        Fail("sheet: formula area column");
    }
  }
  if (i != recs.size() - 1 || recs[i].Type != 0x000A || !recs[i].Data.empty()) Fail("sheet: no end record");
}

// ---------------------------------------------------------------------------
// The page.

FUZZ_CHECKER bool IsEntity(std::string_view s, size_t at) {
  for (const char* e : {"&amp;", "&lt;", "&gt;", "&quot;", "&nbsp;"})
    if (s.compare(at, std::strlen(e), e) == 0) return true;
  // A character reference.
  size_t p = at + 1;
  if (p >= s.size() || s[p] != '#') return false;
  size_t digits = 0;
  while (++p < s.size() && std::isdigit(uint8_t(s[p]))) digits++;
  return digits > 0 && digits < 6 && p < s.size() && s[p] == ';';
}

// A font family as written in a style: nothing that ends the declaration, the rule or the markup.
FUZZ_CHECKER void CheckFamily(std::string_view family) {
  for (char c : family)
    if (strchr("<>\"&;{}", c) || uint8_t(c) < 0x20) Fail("page: a font family breaks its style", std::string(family));
}

FUZZ_CHECKER void CheckStyleDeclaration(std::string_view s) {
  // font-family: X; font-size: Npt; color: #RRGGBB
  constexpr std::string_view head = "font-family: ";
  size_t semi = s.find("; font-size: ");
  if (s.compare(0, head.size(), head) != 0 || semi == std::string::npos) Fail("page: a style", std::string(s));
  CheckFamily(s.substr(head.size(), semi - head.size()));
}

// The value of NAME=value in a tag, unquoted, asked for as " NAME="; empty when the tag has none.
FUZZ_CHECKER std::string_view Attribute(std::string_view tag, std::string_view needle) {
  size_t at = tag.find(needle);
  if (at == std::string::npos) return std::string_view();
  at += needle.size();
  return tag.substr(at, tag.find_first_of(" >", at) - at);
}

FUZZ_CHECKER void CheckNumber(std::string_view v, bool positive) {
  if (v.empty() || v.size() > 11) Fail("page: a number attribute", std::string(v));
  size_t from = !positive && v[0] == '-' ? 1 : 0;
  if (from == v.size()) Fail("page: a number attribute", std::string(v));
  for (size_t j = from; j < v.size(); j++)
    if (!std::isdigit(uint8_t(v[j]))) Fail("page: a number attribute", std::string(v));
  if (positive && std::stoll(std::string(v)) < 1) Fail("page: a span below 1", std::string(v));
}

// framed: the table sits in the cell of an outer frame table, whose row spans the lines of the page.
FUZZ_CHECKER void CheckPage(const std::string& page, const Layout& l, bool framed) {
  // Lines end with CR LF, and nothing else breaks a line.
  for (size_t j = 0; j < page.size(); j++) {
    if (page[j] == '\r' && (j + 1 >= page.size() || page[j + 1] != '\n')) Fail("page: a lone CR");
    if (page[j] == '\n' && (j == 0 || page[j - 1] != '\r')) Fail("page: a lone LF");
  }
  if (page.size() < 2 || page.compare(page.size() - 2, 2, "\r\n") != 0) Fail("page: no line end at the end");
  const long span = long(l.Groups) + long(l.Columns.size());
  const int rowTable = framed ? 2 : 1;
  // Views into the page, as every line, tag and text below: a copy of each set the pace.
  std::vector<std::string_view> open;
  bool inStyle = false;
  int tables = 0;
  size_t at = 0;
  while (at < page.size()) {
    size_t eol = page.find("\r\n", at);
    const std::string_view line = std::string_view(page).substr(at, eol - at);
    at = eol + 2;
    if (inStyle) {
      if (line == "-->" || line == "<!--") continue;
      if (line == "</STYLE>") {
        inStyle = false;
        open.pop_back();
        continue;
      }
      size_t brace = line.find('{');
      if (line.empty() || line[0] != '.' || brace == std::string::npos || line.back() != '}' ||
          line.find('}') != line.size() - 1)
        Fail("page: a style rule", std::string(line));
      CheckStyleDeclaration(line.substr(brace + 1, line.size() - brace - 2));
      continue;
    }
    long cells = -1;  // the columns a table row spans; -1 outside one
    for (size_t j = 0; j < line.size();) {
      if (line[j] != '<') {
        size_t end = line.find('<', j);
        const std::string_view text = line.substr(j, end == std::string::npos ? std::string::npos : end - j);
        for (size_t t = 0; t < text.size(); t++) {
          if (text[t] == '>' || text[t] == '"') Fail("page: markup in a text", std::string(text));
          if (text[t] == '&' && !IsEntity(text, t)) Fail("page: a bare ampersand", std::string(text));
        }
        j = end == std::string::npos ? line.size() : end;
        continue;
      }
      size_t end = line.find('>', j);
      if (end == std::string::npos) Fail("page: a tag runs past its line", std::string(line));
      const std::string_view tag = line.substr(j, end - j + 1);
      j = end + 1;
      // Quoted values hold no quote; no tag holds a '<'.
      if (tag.find('<', 1) != std::string::npos || std::count(tag.begin(), tag.end(), '"') % 2)
        Fail("page: a broken tag", std::string(tag));
      if (tag.compare(0, 2, "<!") == 0) continue;
      const bool closing = tag[1] == '/';
      const std::string_view name = tag.substr(closing ? 2 : 1, tag.find_first_of(" >", 1) - (closing ? 2 : 1));
      static const char* const Paired[] = {"HTML", "HEAD", "TITLE", "STYLE", "BODY", "TABLE",
                                           "TR",   "TD",   "FONT",  "B",     "I",    "U", "STRIKE"};
      if (name == "META") continue;
      if (std::find_if(std::begin(Paired), std::end(Paired), [&](const char* p) { return name == p; }) ==
          std::end(Paired))
        Fail("page: an unknown tag", std::string(tag));
      if (closing) {
        if (open.empty() || open.back() != name) Fail("page: tags out of order", std::string(tag));
        open.pop_back();
        if (name == "TR" && tables == rowTable) {
          if (cells != span) Fail("page: a table row spans", std::to_string(cells) + " of " + std::to_string(span));
          cells = -1;
        }
        if (name == "TABLE") tables--;
        continue;
      }
      open.push_back(name);
      if (name == "STYLE") inStyle = true;
      if (name == "TABLE") tables++;
      if (name == "TR" && tables == rowTable) cells = 0;
      for (const char* number : {" WIDTH=", " HEIGHT="})
        if (std::string_view v = Attribute(tag, number); !v.empty()) CheckNumber(v, false);
      if (std::string_view v = Attribute(tag, " BGCOLOR="); !v.empty())
        if (v.size() != 7 || v[0] != '#' || v.find_first_not_of("0123456789ABCDEF", 1) != std::string::npos)
          Fail("page: a colour", std::string(tag));
      if (name == "TD" && cells >= 0) {
        const std::string_view colspan = Attribute(tag, " COLSPAN=");
        if (!colspan.empty()) CheckNumber(colspan, true);
        cells += colspan.empty() ? 1 : std::stol(std::string(colspan));
      }
      if (name == "FONT") {
        size_t q = tag.find("STYLE=\"");
        if (q == std::string::npos) Fail("page: a font without style", std::string(tag));
        q += 7;
        CheckStyleDeclaration(tag.substr(q, tag.find('"', q) - q));
      }
    }
    // A table row is a line of its own.
    if (cells >= 0) Fail("page: a table row runs past its line", std::string(line));
  }
  if (!open.empty()) Fail("page: tags left open", std::string(open.back()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// One form with its grid and data source for the run. Each input sets every setting it reads and adds its
// bands and columns; at its end the grid goes back to one band and no columns, so that no input leaves
// anything to the next.
TForm* Form = nullptr;
TFuzzGrid* Grid = nullptr;
TDataSource* Source = nullptr;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitApplication();
  Dir = MakeScratchDir("export");
  Form = new TForm(nullptr);
  Grid = new TFuzzGrid(Form);
  Grid->SetName("Grid1");
  Grid->SetParent(Form);
  Grid->SetBounds(0, 0, 600, 300);
  Source = new TDataSource(Form);
  // What the process keeps once met is met here, so that an input's allocations balance its frees and
  // the fuzzer does not run it again looking for a leak: the metrics of every font an input can ask for
  // (faces it does not know measure as the default one), and a few whole inputs, a wide and long one too.
  {
    TdxScreenCanvas canvas;
    TFont* font = canvas->Font();
    for (int16_t size : FontSizes)
      for (int style = 0; style < 4; style++) {
        TFontStyles styles;
        if (style & 1) styles << fsBold;
        if (style & 2) styles << fsItalic;
        font->SetSize(size);
        font->SetStyle(styles);
        canvas->TextWidth("Wg");
      }
  }
  for (uint8_t fill : {0x00, 0x07, 0x5A, 0xFF}) {
    const std::vector<uint8_t> warm(700, fill);
    LLVMFuzzerTestOneInput(warm.data(), warm.size());
  }
  return 0;
}

// Flags, the grid's fonts and colours, bands, columns, rows, row footers; every value taken in turn from
// the input (see Input).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16 * 1024) return 0;
  Input in{data, size};
  const uint8_t flags = in.Byte(), more = in.Byte();
  const Integer shift = (more & 0x80) ? Integer(in.Raw<uint16_t>()) : 0;

  TFuzzGrid* grid = Grid;
  // One layout for all the settings below, not one per font and column.
  grid->BeginUpdate();
  grid->SetShowBands(flags & 1);
  grid->SetShowHeader(flags & 2);
  grid->SetShowGrid(flags & 4);
  grid->SetShowSummaryFooter(flags & 8);
  grid->SetCtl3D(flags & 16);
  grid->SetBorderStyle((flags & 32) ? bsSingle : bsNone);
  grid->SetShowRowFooter(flags & 64);
  const bool loadAll = flags & 128;
  grid->SetOptions(loadAll ? grid->Options() + TdxDBGridOptions{egoLoadAllRecords}
                           : grid->Options() - TdxDBGridOptions{egoLoadAllRecords});
  ReadFont(in, grid->Font());
  ReadFont(in, grid->HeaderFont());
  ReadFont(in, grid->BandFont());
  grid->SetColor(TColor(in.Raw<int32_t>()));
  grid->SetHeaderColor(TColor(in.Raw<int32_t>()));
  grid->SetBandColor(TColor(in.Raw<int32_t>()));
  grid->SetGroupNodeColor(TColor(in.Raw<int32_t>()));
  grid->SetGroupNodeTextColor(TColor(in.Raw<int32_t>()));
  grid->SetRowFooterColor(TColor(in.Raw<int32_t>()));
  grid->SetRowFooterTextColor(TColor(in.Raw<int32_t>()));
  grid->SetGridLineColor(TColor(in.Raw<int32_t>()));
  grid->SetHeaderPanelRowCount(1 + in.Byte() % 3);

  const Integer bands = 1 + in.Byte() % 4;
  for (Integer b = 0; b < bands; b++) {
    TdxTreeListBand* band = b == 0 ? grid->Bands()->Items(0) : grid->Bands()->Add();
    band->SetCaption(in.Text());
    band->SetAlignment(AlignmentOf(in.Byte()));
    band->SetVisible(b == 0 || (in.Byte() & 1));
  }

  // Columns described in the input, then copies of them cycled to the count asked for. A wide grid (up to
  // 300 columns, past what a worksheet holds) is asked for by the top four bits of that count; others take
  // a few copies at most, so that most inputs are quick to write and check.
  TTestDataSet ds;
  const size_t described = 1 + in.Byte() % 12;
  const uint16_t copies = in.Raw<uint16_t>();
  const size_t count = std::min<size_t>(described + copies % ((copies >> 12) == 0xF ? 300 : 16), 300);
  std::vector<TFieldType> types;
  std::vector<TdxDBGridColumn*> columns;
  std::vector<Integer> widths;  // of the described columns, for their copies
  grid->LockColumnLayout();
  {
    for (size_t c = 0; c < count; c++) {
      const String field = "F" + std::to_string(c);
      TdxDBGridColumn* column = static_cast<TdxDBGridColumn*>(grid->CreateColumn(TdxDBGridColumn::StaticClass()));
      if (c < described) {
        const uint8_t kind = in.Byte();
        types.push_back(Types[kind % 16]);
        ds.AddFieldDef(field, types.back(),
                       types.back() == ftString ? StringSize(in.Raw<uint16_t>()) : types.back() == ftBytes ? 8 : 0);
        column->SetFieldName(kind & 0x80 ? String() : field);
        column->SetWidth(in.Raw<int32_t>());
        column->SetAlignment(AlignmentOf(in.Byte()));
        column->SetHeaderAlignment(AlignmentOf(in.Byte()));
        column->SetCaption(in.Text());
        column->SetColor(TColor(in.Raw<int32_t>()));
        if (in.Byte() & 1) ReadFont(in, column->Font());
        const uint8_t place = in.Byte();
        column->SetBandIndex(place % bands);
        column->SetRowIndex((place >> 2) % 3);
        column->SetVisible(!(place & 0x40));
        column->SetSummaryFooterType(TdxSummaryType(in.Byte() % 6));
        const uint8_t over = in.Byte();
        column->SetSummaryFooterField(over & 0x80 ? in.Text() : "F" + std::to_string(over % count));
        if (loadAll && (place & 0x80)) column->SetGroupIndex(in.Byte() % 4);
      } else {
        // Measured once, when the first copy is made.
        if (widths.empty())
          for (size_t d = 0; d < described; d++) widths.push_back(columns[d]->Width());
        types.push_back(types[c % described]);
        ds.AddFieldDef(field, types.back(), types.back() == ftString ? 40 : types.back() == ftBytes ? 8 : 0);
        column->SetFieldName(field);
        column->SetWidth(widths[c % described]);
        column->SetSummaryFooterType(columns[c % described]->SummaryFooterType());
      }
      columns.push_back(column);
    }
  }
  grid->UnlockColumnLayout();
  grid->EndUpdate();

  grid->FooterLevels = in.Byte();
  grid->FooterColumns = in.Raw<uint32_t>();
  for (size_t f = in.Byte() % 4; f > 0; f--) grid->FooterTexts.push_back(in.Text());

  // Up to 600 rows when the top four bits ask for many, as for the columns; a few otherwise. A grid holds
  // at most some thousands of cells, so that no input, nor any made from it, takes seconds.
  constexpr size_t MaxCells = 6000;
  const uint16_t many = in.Raw<uint16_t>();
  const size_t rows = std::min<size_t>(many % ((many >> 12) == 0xF ? 600 : 16), MaxCells / count);
  for (size_t r = 0; r < rows; r++) {
    std::vector<Variant> values;
    for (size_t c = 0; c < count; c++) values.push_back(c < described ? ValueOf(in, types[c]) : Variant(Integer(r)));
    ds.AddRow(values);
  }
  ds.Open();
  Source->SetDataSet(&ds);
  grid->SetDataSource(Source);
  const Layout layout = LayoutOf(grid);

  const bool sheet = !(more & 2) || (more & 1), page = !(more & 1) || (more & 2);
  if (sheet) {
    const fs::path file = Dir / "grid.xls";
    fs::remove(file);
    TShifted<TdxDBGridExportExcel> exporter(shift);
    exporter.Grid = grid;
    exporter.FileName = file.string();
    try {
      exporter.SaveToFile();
    } catch (const Exception&) {
      // Refused (too wide, too long) or a value that does not convert: what was written is still whole.
    }
    if (fs::exists(file) && fs::file_size(file) > 0) CheckSheet(ReadFile(file), grid, layout);
  }
  if (page) {
    const fs::path file = Dir / "grid.htm";
    TShifted<TdxDBGridExportHTML> exporter(0);
    exporter.Grid = grid;
    exporter.FileName = file.string();
    exporter.SaveToFile();
    CheckPage(ReadFile(file), layout, grid->BorderStyle() == bsSingle);
  }
  // One layout of the emptied grid, not one more of the columns as the data goes.
  grid->BeginUpdate();
  grid->SetDataSource(nullptr);
  Source->SetDataSet(nullptr);
  grid->DestroyColumns();
  while (grid->Bands()->Count() > 1) delete grid->Bands()->Items(grid->Bands()->Count() - 1);
  grid->EndUpdate();
  grid->FooterTexts.clear();
  return 0;
}
