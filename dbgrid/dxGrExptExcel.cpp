// The worksheet writer: BIFF4 records straight to the stream.
#include "dbgrid/dxGrExpt.h"

#include "platform/Graphics.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

IMPLEMENT_CLASS(TdxDBGridExportExcel, p) {}

namespace {

constexpr Word rtBOF = 0x0409, rtGUTS = 0x0080, rtPALETTE = 0x0092, rtFONT = 0x0231, rtXF = 0x0443,
               rtCOLINFO = 0x007D, rtDIMENSIONS = 0x0200, rtLABEL = 0x0204, rtBLANK = 0x0201, rtNUMBER = 0x0203,
               rtRK = 0x027E, rtFORMULA = 0x0406, rtEOF = 0x000A;

// Fixed cell styles.
constexpr Word xfDataBase = 21, xfHeader = 22, xfGroup = 23, xfFooter = 24, xfFooterBlank = 25, xfBand = 26,
               xfRowFooter = 27, xfRowFooterBlank = 28, xfFirstColumn = 29;

// The format's limits: 256 columns, font indexes of 8 bits (column fonts
// start at 10), rows of 16 bits in cells and of 14 bits in formulas.
constexpr Integer MaxColumns = 256, MaxExportColumns = 255 - 10 + 1, MaxRow = 65535, MaxFormulaRow = 16383;
// What an RK cell holds: a 30-bit signed integer.
constexpr Int64 MinRK = -536870912, MaxRK = 536870911;
// A LABEL's record, its text with 8 bytes before it, has a 16-bit length.
constexpr size_t MaxLabel = 65535 - 8;

void Put16(String& s, Integer v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}

// A cell record's head at p: type, length, row, column and XF; the value's bytes follow.
char* CellHead(char* p, Word type, Integer length, Integer row, Integer col, Word xf) {
  for (Integer v : {Integer(type), length, row, col, Integer(xf)}) {
    *p++ = char(v & 0xFF);
    *p++ = char((v >> 8) & 0xFF);
  }
  return p;
}

char* Store32(char* p, Cardinal v) {
  for (int i = 0; i < 4; i++) *p++ = char((v >> (8 * i)) & 0xFF);
  return p;
}

void PutColour(String& s, TColor color) {
  Cardinal rgb = color == clNone ? 0 : Cardinal(ColorToRGB(color));
  s += char(rgb & 0xFF);
  s += char((rgb >> 8) & 0xFF);
  s += char((rgb >> 16) & 0xFF);
  s += char(0);
}

String XF(Integer font, Integer format, Integer type, Integer align, Integer used, Integer area, Cardinal borders) {
  String s;
  s += char(font & 0xFF);
  s += char(format & 0xFF);
  Put16(s, type);
  s += char(align);
  s += char(used);
  Put16(s, area);
  // Borders in file order: top, left, bottom, right.
  s += char((borders >> 24) & 0xFF);
  s += char((borders >> 16) & 0xFF);
  s += char((borders >> 8) & 0xFF);
  s += char(borders & 0xFF);
  return s;
}

Integer AlignmentByte(TAlignment alignment) {
  switch (alignment) {
    case taRightJustify: return 0x23;
    case taCenter: return 0x22;
    default: return 0x21;
  }
}

}  // namespace

// ---------------------------------------------------------------------------

void TdxDBGridExportExcel::Record(Word Type, const String& Data) {
  // One write per record: the type, the length and the data.
  String rec;
  rec.reserve(4 + Data.size());
  Put16(rec, Type);
  Put16(rec, Integer(Data.size()));
  rec += Data;
  WriteBytes(rec.data(), rec.size());
}

namespace {

[[noreturn]] void SheetFull() {
  throw Exception(
      Format("The worksheet is full: it holds at most %d rows, and the grid has more to export.", {MaxRow + 1}));
}

// The sheet's rows that hold no row of the grid: the band, header and footer rows.
Int64 TitleAndFooterRows(TCustomdxDBGrid* grid) {
  return Int64(grid->ShowBands()) + Int64(grid->ShowHeader()) + Int64(grid->ShowSummaryFooter());
}

}  // namespace

void TdxDBGridExportExcel::CheckRow() const {
  if (CurrentRow > MaxRow) SheetFull();
}

// The cells are written without a string between: an export writes some ten of them a row.
void TdxDBGridExportExcel::WriteBlank(Integer Col, Word XF) {
  CheckRow();
  char r[10];
  CellHead(r, rtBLANK, 6, CurrentRow, Col, XF);
  WriteBytes(r, sizeof r);
}

void TdxDBGridExportExcel::Tally(Integer Col, const double* Number) {
  if (size_t(Col) >= FTallies.size() || CurrentRow < FTallyFrom) return;
  TFooterTally& t = FTallies[size_t(Col)];
  t.Filled++;
  if (!Number) return;
  const double v = *Number;
  t.Sum += v;
  t.Min = t.Numbers == 0 ? v : std::min(t.Min, v);
  t.Max = t.Numbers == 0 ? v : std::max(t.Max, v);
  t.Numbers++;
}

void TdxDBGridExportExcel::WriteLabel(Integer Col, Word XF, const String& Text) {
  WriteLabel(Col, XF, Text.data(), Text.size());
}

void TdxDBGridExportExcel::WriteLabel(Integer Col, Word XF, const char* Text, size_t Size) {
  CheckRow();
  Tally(Col, nullptr);
  const size_t n = std::min(Size, MaxLabel);
  char r[12];
  char* p = CellHead(r, rtLABEL, Integer(8 + n), CurrentRow, Col, XF);
  p[0] = char(n & 0xFF);
  p[1] = char((n >> 8) & 0xFF);
  WriteBytes(r, sizeof r);
  WriteBytes(Text, n);
}

void TdxDBGridExportExcel::WriteNumber(Integer Col, Word XF, double Value) {
  CheckRow();
  Tally(Col, &Value);
  UInt64 bits;
  std::memcpy(&bits, &Value, sizeof bits);
  char r[18];
  Store32(Store32(CellHead(r, rtNUMBER, 14, CurrentRow, Col, XF), Cardinal(bits)), Cardinal(bits >> 32));
  WriteBytes(r, sizeof r);
}

void TdxDBGridExportExcel::WriteInteger(Integer Col, Word XF, Int64 Value) {
  // An RK wraps outside 30 bits; such a number is written as a double.
  if (Value < MinRK || Value > MaxRK) {
    WriteNumber(Col, XF, double(Value));
    return;
  }
  CheckRow();
  const double number = double(Value);
  Tally(Col, &number);
  char r[14];
  Store32(CellHead(r, rtRK, 10, CurrentRow, Col, XF), Cardinal(Value) * 4u + 2u);
  WriteBytes(r, sizeof r);
}

void TdxDBGridExportExcel::WriteFont(TFont* Font, Word ColorIndex) {
  String s;
  Put16(s, Integer((Int64(Font->Size()) * 20) & 0xFFFF));
  Integer options = 0;
  TFontStyles style = Font->Style();
  if (style.Contains(fsBold)) options |= 1;
  if (style.Contains(fsItalic)) options |= 2;
  if (style.Contains(fsUnderline)) options |= 4;
  if (style.Contains(fsStrikeOut)) options |= 8;
  Put16(s, options);
  Put16(s, ColorIndex);
  String name = Font->Name().substr(0, 255);
  s += char(name.size());
  s += name;
  Record(rtFONT, s);
}

std::unordered_map<String, Integer> TdxDBGridExportExcel::ExportColumnsByField() const {
  std::unordered_map<String, Integer> result;
  for (Integer i = 0; i < ExportColumnCount; i++)
    if (auto* column = dynamic_cast<TdxDBTreeListColumn*>(Grid->Columns(ExportColumns[size_t(i)])))
      result.try_emplace(AnsiUpperCase(column->FieldName()), i);
  return result;
}

void TdxDBGridExportExcel::CheckGrid() {
  Integer g = GroupCount(), n = Integer(ShownColumns().size());
  if (g + n > MaxColumns || n > MaxExportColumns)
    throw Exception(Format("The grid shows %d columns (%d of them for groups); a worksheet can hold only %d "
                           "columns, %d of them for data. Hide some columns and export again.",
                           {g + n, g, MaxColumns, MaxExportColumns}));
  // A walk of a dataset known to be too long fails at once. RecordCount may know only the records
  // fetched so far: CheckRows then fetches to count them.
  TDataSet* ds = Grid->DataSource() ? Grid->DataSource()->DataSet() : nullptr;
  if (!ds || !ds->Active() || !(Grid->IsGridMode() || Grid->IsPartialLoadMode()) || !ExportsAll()) return;
  if (TitleAndFooterRows(Grid) + std::max<Int64>(ds->RecordCount(), 0) > MaxRow + 1) SheetFull();
}

void TdxDBGridExportExcel::CheckRows() {
  const Int64 room = Int64(MaxRow) + 1 - TitleAndFooterRows(Grid);
  const bool all = ExportsAll();
  if (!(Grid->IsGridMode() || (Grid->IsPartialLoadMode() && all))) {
    // Loaded rows: their nodes are at hand (row footers may still pass the last row while writing).
    std::vector<TdxTreeListNode*> list;
    CollectNodes(list);
    if (Int64(list.size()) > room) SheetFull();
    return;
  }
  if (!all && Grid->GetSelectedCount() > room) SheetFull();
  // A walk of the whole dataset fetches what the grid has not read as it writes, and a row past the
  // sheet's last fails there: the new file is dropped and the user's file stays as it was.
}

// ---------------------------------------------------------------------------

void TdxDBGridExportExcel::WriteHeader() {
  std::vector<Integer> shown = ShownColumns();
  ExportColumnCount = 0;
  for (Integer c : shown)
    if (ExportColumnCount < Integer(ExportColumns.size())) ExportColumns[size_t(ExportColumnCount++)] = c;
  const Integer g = GroupCount(), n = ExportColumnCount;
  // The footer's summaries are tallied as the cells below the titles are written, for a footer past
  // the rows a formula can reach.
  FTallies.assign(Grid->ShowSummaryFooter() ? size_t(g + n) : 0, TFooterTally());
  FPlans.clear();
  for (Integer i = 0; i < n; i++) {
    TField* field = ColumnField(ExportColumns[size_t(i)]);
    FPlans.push_back({field, CellReadOf(field)});
  }
  FTallyFrom = (Grid->ShowBands() ? 1 : 0) + (Grid->ShowHeader() ? 1 : 0);

  String s;
  Put16(s, 0x0000);
  Put16(s, 0x0010);
  Put16(s, 0x0000);
  Record(rtBOF, s);
  Record(rtGUTS, String(8, '\0'));

  s.clear();
  Put16(s, 13);
  for (TColor color : {Grid->HeaderFont()->Color(), Grid->HeaderColor(), Grid->GroupNodeTextColor(),
                       Grid->GroupNodeColor(), Grid->Font()->Color(), Grid->Color(), TColor(clWindowFrame),
                       TColor(clWindow), Grid->BandFont()->Color(), Grid->BandColor(), Grid->RowFooterTextColor(),
                       Grid->RowFooterColor(), Grid->GridLineColor()})
    PutColour(s, color);
  Record(rtPALETTE, s);

  static const unsigned char fixedFont[] = {0xC8, 0x00, 0x00, 0x00, 0xFF, 0x7F, 0x05, 'A', 'r', 'i', 'a', 'l'};
  for (int i = 0; i < 4; i++) Record(rtFONT, String(reinterpret_cast<const char*>(fixedFont), sizeof fixedFont));
  WriteFont(Grid->Font(), 12);
  WriteFont(Grid->HeaderFont(), 8);
  WriteFont(Grid->Font(), 10);
  WriteFont(Grid->BandFont(), 16);
  WriteFont(Grid->Font(), 18);
  for (Integer i = 0; i < n; i++) WriteFont(Grid->GetColumnFont(ExportColumns[size_t(i)]), 12);

  const Cardinal dataBorders = Grid->ShowGrid() ? 0xA1A1A1A1 : 0;
  Record(rtXF, XF(0, 0, 0xFFF5, 0x20, 0x00, 0xCE00, 0));
  for (int i = 1; i <= 4; i++) Record(rtXF, XF(i <= 2 ? 1 : 2, 0, 0xFFF5, 0x20, 0xF4, 0xCE00, 0));
  for (int i = 5; i <= 14; i++) Record(rtXF, XF(0, 0, 0xFFF5, 0x20, 0xF4, 0xCE00, 0));
  Record(rtXF, XF(0, 0, 0x0001, 0x20, 0x00, 0xCE00, 0));
  for (int format : {33, 31, 32, 30, 13}) Record(rtXF, XF(1, format, 0xFFF5, 0x20, 0xF8, 0xCE00, 0));
  Record(rtXF, XF(5, 0, 0x0001, 0x21, 0x78, 0x0341, dataBorders));
  Record(rtXF, XF(6, 0, 0x0001, 0x22, 0x78, 0x0241, 0x71717171));
  Record(rtXF, XF(7, 0, 0x0001, 0x21, 0x78, 0x02C1, 0));
  Record(rtXF, XF(5, 0, 0x0001, 0x22, 0x78, 0x02C1, 0xB9B9B9B9));
  Record(rtXF, XF(5, 0, 0x0001, 0x22, 0x78, 0x02C1, 0xB900B900));
  Record(rtXF, XF(8, 0, 0x0001, 0x22, 0x78, 0x0441, 0x71717100));
  Record(rtXF, XF(9, 0, 0x0001, 0x21, 0x78, 0x04C1, 0xB9B9B9B9));
  Record(rtXF, XF(9, 0, 0x0001, 0x21, 0x78, 0x04C1, 0xB900B900));
  for (Integer i = 0; i < n; i++) {
    TdxTreeListColumn* column = Grid->Columns(ExportColumns[size_t(i)]);
    Record(rtXF, XF(10 + i, 0, 0x0001, AlignmentByte(column->Alignment()), 0x78, 0x0341, dataBorders));
  }

  auto colInfo = [&](Integer col, Integer width) {
    String c;
    Put16(c, col);
    Put16(c, col);
    Put16(c, width);
    Put16(c, 15);
    Put16(c, 0);
    Put16(c, 0);
    Record(rtCOLINFO, c);
  };
  for (Integer c = 0; c < g; c++) colInfo(c, 400);
  // The width is a 16-bit field; a column wider than it holds is written as wide as it can be.
  for (Integer i = 0; i < n; i++)
    colInfo(g + i, Integer(std::clamp<Int64>(Int64(Grid->GetColumnDisplayWidth(ExportColumns[size_t(i)])) * 36, 0, 0xFFFF)));

  s.clear();
  for (Integer v : {0, 0xFFFF, 0, 0x00FF, 0}) Put16(s, v);
  Record(rtDIMENSIONS, s);
}

void TdxDBGridExportExcel::WriteBandAndHeaderRows() {
  const Integer g = GroupCount(), n = ExportColumnCount;
  if (Grid->ShowBands()) {
    for (Integer c = 0; c < g + n; c++) WriteBlank(c, xfGroup);
    Integer s = 0;
    for (Integer b = 0; b < Grid->GetVisibleBandCount(); b++) {
      // A band with none of its columns shown has no cell of its own to name it in.
      const Integer count = BandPositionCount(b);
      if (count == 0 || s >= n) continue;
      WriteLabel(g + s, xfBand, Grid->GetVisibleBandCaption(b));
      s += count;
    }
    CurrentRow++;
  }
  if (Grid->ShowHeader()) {
    for (Integer c = 0; c < g; c++) WriteBlank(c, xfGroup);
    for (Integer i = 0; i < n; i++) WriteLabel(g + i, xfHeader, Grid->GetHeaderCaption(ExportColumns[size_t(i)]));
    CurrentRow++;
  }
}

TdxDBGridExportExcel::TCellRead TdxDBGridExportExcel::CellReadOf(TField* Field) {
  if (!Field) return TCellRead::None;
  const TClass cls = Field->ClassType();
  switch (Field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftBytes:
    case ftAutoInc:
      if (cls == TIntegerField::StaticClass() || cls == TAutoIncField::StaticClass()) return TCellRead::Int32;
      if (cls == TSmallintField::StaticClass()) return TCellRead::Int16;
      if (cls == TWordField::StaticClass()) return TCellRead::UInt16;
      return TCellRead::Integer;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
      return cls == TFloatField::StaticClass() || cls == TCurrencyField::StaticClass() ? TCellRead::Double
                                                                                         : TCellRead::Float;
    default: break;
  }
  // A text read in place must be the field's display text: no event, no display format, no memo.
  if (Field->OnGetText.Assigned() || IsMemoField(Field)) return TCellRead::Label;
  if (cls == TStringField::StaticClass() && size_t(Field->DataSize()) < sizeof(TTextRoom)) return TCellRead::Text;
  if (cls == TDateTimeField::StaticClass() && Field->DataType() == ftDateTime &&
      static_cast<TDateTimeField*>(Field)->DisplayFormat().empty())
    return TCellRead::DateTime;
  return TCellRead::Label;
}

namespace {

// The browsed record's value of a field whose native value is a T, as its GetValue reads it; false
// for NULL.
template <class T>
bool ReadFieldNative(TField* field, T& value) {
  const char* v;
  if (field->ValueInPlace(v)) {
    if (!v) return false;
    std::memcpy(&value, v, sizeof value);
    return true;
  }
  return field->GetData(&value);
}

}  // namespace

void TdxDBGridExportExcel::WriteRecordCell(const TColumnPlan& Plan, Integer Col, Word XF) {
  TField* field = Plan.Field;
  switch (Plan.Read) {
    case TCellRead::None: WriteLabel(Col, XF, String()); return;
    case TCellRead::Int32:
    case TCellRead::Int16:
    case TCellRead::UInt16: {
      Int64 value;
      bool filled;
      if (Plan.Read == TCellRead::Int32) {
        std::int32_t v = 0;
        filled = ReadFieldNative(field, v);
        value = v;
      } else if (Plan.Read == TCellRead::Int16) {
        std::int16_t v = 0;
        filled = ReadFieldNative(field, v);
        value = v;
      } else {
        std::uint16_t v = 0;
        filled = ReadFieldNative(field, v);
        value = v;
      }
      // A missing value stays empty: a 0 would count in the footer's averages and counts.
      if (filled) WriteInteger(Col, XF, value);
      else WriteBlank(Col, XF);
      return;
    }
    case TCellRead::Integer:
      if (field->IsNull()) WriteBlank(Col, XF);
      else WriteInteger(Col, XF, Int64(field->AsInteger()));
      return;
    case TCellRead::Double:
    case TCellRead::Float: {
      double number = 0;
      if (Plan.Read == TCellRead::Double ? !ReadFieldNative(field, number) : field->IsNull()) {
        WriteBlank(Col, XF);
        return;
      }
      if (Plan.Read == TCellRead::Float) number = field->AsFloat();
      // A sheet's number holds no NaN or infinity: the text the grid shows instead.
      if (std::isfinite(number)) WriteNumber(Col, XF, number);
      else WriteLabel(Col, XF, field->DisplayText());
      return;
    }
    case TCellRead::Text: {
      // The text up to its terminator, as the field's value reads it.
      const size_t size = size_t(field->DataSize());
      const char* v;
      if (field->ValueInPlace(v)) {
        WriteLabel(Col, XF, v ? v : "", v ? strnlen(v, size) : 0);
        return;
      }
      TTextRoom room;
      std::memset(room.data(), 0, size + 1);
      WriteLabel(Col, XF, room.data(), field->GetData(room.data()) ? strnlen(room.data(), size) : 0);
      return;
    }
    case TCellRead::DateTime: {
      // The field's display text of its stored milliseconds, written as a date's "c" does.
      double msecs = 0;
      if (!ReadFieldNative(field, msecs)) {
        WriteLabel(Col, XF, String());
        return;
      }
      char text[48];
      if (const char* end = TimeStampToStrBuf(text, MSecsToTimeStamp(msecs)))
        WriteLabel(Col, XF, text, size_t(end - text));
      else
        WriteLabel(Col, XF, field->DisplayText());
      return;
    }
    case TCellRead::Label: {
      String text = FieldText(field);
      if (IsMemoField(field) && text.size() > 255) text.resize(255);
      WriteLabel(Col, XF, text);
      return;
    }
  }
}

void TdxDBGridExportExcel::WriteCell(TdxTreeListNode* Node, Integer Index) {
  const Integer col = GroupCount() + Index, column = ExportColumns[size_t(Index)];
  const Word xf = Word(xfFirstColumn + Index);
  const TColumnPlan& plan = FPlans[size_t(Index)];
  if (!Node) {
    WriteRecordCell(plan, col, xf);
    return;
  }
  if (Node->HasChildren()) {
    WriteBlank(col, xfGroup);
    return;
  }
  TField* field = plan.Field;
  switch (plan.Read) {
    case TCellRead::None: WriteLabel(col, xf, String()); return;
    case TCellRead::Int32:
    case TCellRead::Int16:
    case TCellRead::UInt16:
    case TCellRead::Integer:
    case TCellRead::Double:
    case TCellRead::Float: {
      // A text node holds its values as text, an empty one for none.
      Variant value = Node->Values(column);
      if (VarToStr(value).empty()) {
        WriteBlank(col, xf);
      } else if (plan.Read != TCellRead::Double && plan.Read != TCellRead::Float) {
        WriteInteger(col, xf, static_cast<Int64>(value));
      } else {
        const double number = static_cast<double>(value);
        if (std::isfinite(number)) WriteNumber(col, xf, number);
        else WriteLabel(col, xf, Node->Strings(column));
      }
      return;
    }
    case TCellRead::Text:
    case TCellRead::DateTime:
    case TCellRead::Label: {
      String text = CellText(Node, column, field);
      if (IsMemoField(field) && text.size() > 255) text.resize(255);
      WriteLabel(col, xf, text);
      return;
    }
  }
}

void TdxDBGridExportExcel::WriteNode(TdxTreeListNode* Node) {
  // Also when no cell is written: the rows of a grid without columns still have to fit.
  CheckRow();
  const Integer g = GroupCount(), n = ExportColumnCount;
  if (g > 0 && Node) {
    const Integer level = Node->Level();
    for (Integer c = 0; c < g; c++)
      if (c == level)
        WriteLabel(c, xfGroup, GroupText(Node));
      else
        WriteBlank(c, xfGroup);
  }
  for (Integer i = 0; i < n; i++) WriteCell(Node, i);
  const Integer footers = Node ? Grid->GetRowFooterCount(Node) : 0;
  for (Integer f = 0; f < footers; f++) {
    CurrentRow++;
    const Integer level = Grid->GetRowFooterLevel(Node, f);
    for (Integer c = 0; c <= level; c++) WriteBlank(c, xfRowFooterBlank);
    for (Integer i = 0; i < n; i++) {
      const Integer column = ExportColumns[size_t(i)];
      if (!Grid->IsExistRowFooter(Node, column, f))
        WriteBlank(g + i, xfRowFooterBlank);
      else
        WriteLabel(i == 0 && g - level - 1 > 0 ? level + 1 : g + i, xfRowFooter,
                   Grid->GetRowFooterText(Node, column, f));
    }
    for (Integer c = g; c >= level + 2; c--) WriteBlank(c, xfRowFooterBlank);
  }
}

void TdxDBGridExportExcel::WriteFooter() {
  if (!Grid->ShowSummaryFooter()) return;
  // The tallies end with the rows: the footer's own cells are none of them.
  const std::vector<TFooterTally> tallies = std::move(FTallies);
  FTallies.clear();
  const Integer g = GroupCount(), n = ExportColumnCount, r = CurrentRow;
  const Integer k = (Grid->ShowBands() ? 1 : 0) + (Grid->ShowHeader() ? 1 : 0);
  for (Integer c = 0; c < g; c++) WriteBlank(c, xfFooterBlank);
  // Looked up by name, not by a walk of the columns per footer: a wide grid made that quadratic.
  const std::unordered_map<String, Integer> byField = ExportColumnsByField();
  for (Integer i = 0; i < n; i++) {
    auto* column = dynamic_cast<TdxDBTreeListColumn*>(Grid->Columns(ExportColumns[size_t(i)]));
    TdxSummaryType type = column ? column->SummaryFooterType() : cstNone;
    // Without a footer field the summary is over the column's own field, as the grid's footer counts it.
    String field = column ? column->SummaryFooterField() : String();
    if (field.empty() && column) field = column->FieldName();
    const auto found = type == cstCount ? byField.end() : byField.find(AnsiUpperCase(field));
    Integer p = type == cstCount ? i : found == byField.end() ? -1 : found->second;
    // No rows below the titles: a blank cell.
    if (type == cstNone || p < 0 || r - 1 < k) {
      WriteBlank(g + i, xfFooterBlank);
      continue;
    }
    // Rows past what a formula can address: the value the formula would give, as a number (none for
    // the average of no numbers).
    if (r - 1 > MaxFormulaRow) {
      const TFooterTally& t = tallies[size_t(g + p)];
      const double values[] = {double(t.Sum), t.Numbers ? t.Min : 0, t.Numbers ? t.Max : 0, double(t.Filled),
                               t.Numbers ? double(t.Sum / t.Numbers) : 0};
      if (type == cstAvg && t.Numbers == 0) WriteBlank(g + i, xfFooterBlank);
      else WriteNumber(g + i, xfFooter, values[type - cstSum]);
      continue;
    }
    CheckRow();
    String s;
    Put16(s, r);
    Put16(s, g + i);
    Put16(s, xfFooter);
    s.append(8, '\0');
    Put16(s, 0x0003);
    Put16(s, 11);
    s += char(0x25);
    Put16(s, k | 0xC000);
    Put16(s, (r - 1) | 0xC000);
    s += char(g + p);
    s += char(g + p);
    static const unsigned char functions[][4] = {
        {0x19, 0x10, 0x00, 0x00}, {0x42, 0x01, 0x06, 0x00}, {0x42, 0x01, 0x07, 0x00},
        {0x42, 0x01, 0xA9, 0x00}, {0x42, 0x01, 0x05, 0x00}};
    s.append(reinterpret_cast<const char*>(functions[type - cstSum]), 4);
    Record(rtFORMULA, s);
  }
}

void TdxDBGridExportExcel::WriteEnd() { Record(rtEOF, String()); }
