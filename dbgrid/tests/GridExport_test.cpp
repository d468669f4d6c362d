/*
 * Checks what a data grid writes as a worksheet and as an HTML page, and that an export leaves the
 * dataset, the grid and an older file as they were. The fixtures build a form, a grid and a
 * dataset; a test defines fields, rows and columns, binds them, exports into a temporary directory
 * and reads the result back. Worksheets are split into records and then into a map of cells, pages
 * are searched as text, and some files go through Python readers. Fields and rows are set up
 * before the dataset opens. Derived exporters and a derived grid stand in for failures, distant
 * rows and selections.
 */
#include <gtest/gtest.h>

#include "dbgrid/dxGrClms.h"
#include "dbgrid/dxGrExpt.h"
#include "oracle/tests/OracleTestEnv.h"
#include "platform/Forms.h"
#include "platform/tests/ControlsTestKit.h"
#include "platform/tests/TestDataSet.h"
#include "platform/tests/TestFiles.h"
#include "dbgrid/tests/BiffReader.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

namespace {

// Bytes are taken as unsigned char, so 0xE9 prints as "E9" and not as a sign-extended int. Three
// characters and the terminator fill the four-byte buffer exactly. The trailing blank is removed,
// which needs the check for an empty result first.
std::string Hex(const std::string& bytes) {
  std::string s;
  char buf[4];
  for (unsigned char b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", b);
    s += buf;
  }
  if (!s.empty()) s.pop_back();
  return s;
}

// Rebuilds the four bytes that stand before a record's data in the file, type and then length, low
// byte first. Type 0x007D with 12 data bytes begins "7D 00 0C 00", so the expected strings in the
// tests can be compared with a hex dump of the file.
std::string RecordHex(const BiffRecord& r) {
  std::string head;
  head += char(r.Type & 0xFF);
  head += char(r.Type >> 8);
  head += char(r.Data.size() & 0xFF);
  head += char(r.Data.size() >> 8);
  return Hex(head + r.Data);
}

// Fixes name, size, style and colour together, because the font goes into both outputs: the
// worksheet's font records and the page's style texts are compared literally and would otherwise
// follow the platform's default font.
void UseArial(TFont* font, TColor color = clBlack) {
  font->SetName("Arial");
  font->SetSize(10);
  font->SetStyle({});
  font->SetColor(color);
}

// An exporter whose header fails, as a write error would.
class TFailingHeaderExport : public TdxDBGridExportExcel {
public:
  void WriteHeader() override { throw EWriteError("Stream write error"); }
};

// An exporter that starts its rows far down the sheet.
class TFarDownExport : public TdxDBGridExportExcel {
public:
  explicit TFarDownExport(Integer firstRow) : FFirstRow(firstRow) {}
  // The base class writes its title rows first and the row is moved only afterwards. The titles
  // therefore stay at the top of the sheet while the first record lands on FFirstRow. Setting the
  // row before the base call would move the titles too.
  void WriteBandAndHeaderRows() override {
    TdxDBGridExportExcel::WriteBandAndHeaderRows();
    CurrentRow = FFirstRow;
  }

private:
  // Zero-based, like CurrentRow: 65535 is the last row of a sheet, not one past it.
  Integer FFirstRow;
};

// A grid whose selection the test sets: bookmarks in grid mode, nodes otherwise.
class TSelectingGrid : public TdxDBGrid {
public:
  explicit TSelectingGrid(TComponent* owner) : TdxDBGrid(owner) {}
  // The two modes keep their selection in different lists, so a test that switches to load-all
  // mode has to fill SelectedNodes; bookmarks added earlier no longer count there.
  Integer GetSelectedCount() override {
    return IsGridMode() ? FSelectedBookmarks->Count() : Integer(SelectedNodes.size());
  }
  // Uses at(), so an index outside the selection throws instead of reading past the vector.
  TdxTreeListNode* GetSelectedItem(Integer index) override { return SelectedNodes.at(size_t(index)); }
  void SelectBookmark(const String& bookmark) { FSelectedBookmarks->Add(bookmark); }
  // Borrowed pointers into the grid's tree. They go stale when the nodes are cleared or rebuilt,
  // so a test sets them after it has made the nodes it wants selected.
  std::vector<TdxTreeListNode*> SelectedNodes;
  // A row footer below the groups of one level, with a text in one column.
  bool HasRowFooterAtLevel(Integer level) override { return level == FooterLevel; }
  // The node and the level are ignored: whichever row footer is written, its text stands in
  // FooterColumn and the other columns have none.
  bool IsExistRowFooter(TdxTreeListNode*, Integer column, Integer) override { return column == FooterColumn; }
  String GetRowFooterText(TdxTreeListNode*, Integer, Integer) override { return FooterText; }
  // With -1 no real level or column matches, so tests that leave these fields alone get no row
  // footers.
  Integer FooterLevel = -1, FooterColumn = -1;
  String FooterText;
};

// Base for most export tests. The form owns the data source and the grid, while the dataset is
// held apart in a unique_ptr, so its lifetime has to be ordered by hand in TearDown. SetUp leaves
// the grid unbound: a test first describes its fields, rows and columns and then calls Bind.
class GridExportTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Form = form(600, 300);
    Form->SetName("Form1");
    Grid = new TSelectingGrid(Form);
    Grid->SetName("Grid1");
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 600, 300);
    // The three fonts are pinned because each has its own place in the output, as in the Band and
    // Header styles of the page.
    UseArial(Grid->Font());
    UseArial(Grid->HeaderFont());
    UseArial(Grid->BandFont());
    DS = std::make_unique<TTestDataSet>();
    Source = new TDataSource(Form);
  }
  void TearDown() override {
    // The base teardown comes first, while the dataset still exists, because the grid and the data
    // source made in SetUp point at it. Releasing the dataset earlier would leave them with a
    // dangling pointer during their own teardown.
    ControlsTest::TearDown();
    DS.reset();
  }
  TdxDBGridColumn* AddColumn(const String& field, Integer width, TAlignment alignment,
                             TdxSummaryType footer = cstNone) {
    // The cast holds because the column is created from this very class. The grid keeps the
    // column; the returned pointer is only for further settings. The order of the calls gives the
    // column index, and with it the cell column and the style number used in the expectations.
    auto* column = static_cast<TdxDBGridColumn*>(Grid->CreateColumn(TdxDBGridColumn::StaticClass()));
    column->SetFieldName(field);
    column->SetWidth(width);
    column->SetAlignment(alignment);
    column->SetSummaryFooterType(footer);
    return column;
  }
  // Opens the dataset and binds the grid to it.
  void Bind() {
    // Opened before it is attached, so the grid meets a dataset that already has its fields and
    // records. Field events and display formats are set by the tests after this call.
    DS->Open();
    Source->SetDataSet(DS.get());
    Grid->SetDataSource(Source);
  }
  // The two-column grid over (1, "a"), (2, "b") with a footer.
  void Canonical(bool withRows = true) {
    // Many tests rely on these numbers: two records, an ID sum of 1 + 2 = 3 and a NAME count of 2.
    // With a header the sheet has the titles in row 0, the records in rows 1 and 2 and the footer
    // in row 3.
    DS->AddFieldDef("ID", ftInteger);
    DS->AddFieldDef("NAME", ftString, 20);
    if (withRows) {
      DS->AddRow({1, "a"});
      DS->AddRow({2, "b"});
    }
    AddColumn("ID", 64, taRightJustify, cstSum);
    AddColumn("NAME", 100, taLeftJustify, cstCount);
    Grid->SetShowSummaryFooter(true);
    Bind();
  }
  // Columns A and B grouped and hidden, NAME shown (with a footer summary); the nodes are the test's.
  void GroupByTwoColumns(TdxSummaryType nameFooter) {
    DS->AddFieldDef("A", ftString, 10);
    DS->AddFieldDef("B", ftString, 10);
    DS->AddFieldDef("NAME", ftString, 20);
    DS->AddRow({"a", "b", "x"});
    TdxDBGridColumn* a = AddColumn("A", 50, taLeftJustify);
    TdxDBGridColumn* b = AddColumn("B", 50, taLeftJustify);
    AddColumn("NAME", 100, taLeftJustify, nameFooter);
    Bind();
    // Grouping comes before hiding. A is the outer level and B the inner one, and with both hidden
    // NAME is the only column shown; in the sheet it stands in column 2, after one indent column
    // for each level.
    a->SetGroupIndex(0);
    b->SetGroupIndex(1);
    a->SetVisible(false);
    b->SetVisible(false);
  }
  std::vector<BiffRecord> ExportXLS(bool saveAll = true) {
    // The name is the same for each call, so a second export in one test replaces the file of the
    // first. The records returned earlier are copies and stay usable for comparison.
    Grid->SaveToXLS(Dir.File("grid.xls"), saveAll);
    Keep("grid.xls");
    return ReadRecords(ReadTextFile(Dir.File("grid.xls")));
  }
  std::string ExportHTML() {
    Grid->SaveToHTML(Dir.File("grid.htm"), true);
    Keep("grid.htm");
    return ReadTextFile(Dir.File("grid.htm"));
  }
  void Keep(const std::string& name) { KeepExport(Dir.File(name)); }
  // The first column's text in the grid's top row: which record the top row shows.
  String TopRecord() {
    // Without a top node the result is an empty text, so comparing two calls also works for a grid
    // that shows no rows.
    TdxTreeListNode* top = Grid->TopNode();
    return top ? top->Strings(0) : String();
  }
  TTestDir Dir;
  TForm* Form = nullptr;
  TSelectingGrid* Grid = nullptr;
  std::unique_ptr<TTestDataSet> DS;
  TDataSource* Source = nullptr;
};

}  // namespace

// ---------------------------------------------------------------------------
// The worksheet.

TEST_F(GridExportTest, TheCanonicalWorksheetIsWrittenByteForByte) {
  Canonical();
  std::vector<BiffRecord> records = ExportXLS();
  // The 57 records add up as 3 leading ones, 11 fonts, 31 styles, 2 column records and DIMENSIONS,
  // which makes 48, then 2 titles, 4 data cells, 2 footers and the closing record. A change in any
  // of these groups shows here before the byte comparison.
  EXPECT_EQ(std::filesystem::file_size(Dir.File("grid.xls")), 952u);
  ASSERT_EQ(records.size(), 57u);
  std::vector<std::string> colinfo, afterDimensions;
  bool cells = false;
  for (const BiffRecord& r : records) {
    if (r.Type == 0x007D) colinfo.push_back(RecordHex(r));
    // This test stands before the one that sets the flag, so the DIMENSIONS record itself is left
    // out and collecting starts with the record after it.
    if (cells) afterDimensions.push_back(RecordHex(r));
    if (r.Type == 0x0200) cells = true;
  }
  // A width is the pixel width times 36, low byte first: 64 x 36 = 2304 = 0x0900 gives "00 09",
  // and 100 x 36 = 3600 = 0x0E10 gives "10 0E".
  EXPECT_EQ(colinfo, (std::vector<std::string>{"7D 00 0C 00 00 00 00 00 00 09 0F 00 00 00 00 00",
                                               "7D 00 0C 00 01 00 01 00 10 0E 0F 00 00 00 00 00"}));
  // After the type and length each cell record starts with row, column and style, two bytes each.
  // The titles use style 0x16 = 22, the data cells 29 and 30, one for each column, and the footers
  // 0x18 = 24.
  EXPECT_EQ(afterDimensions,
            (std::vector<std::string>{
                "04 02 0A 00 00 00 00 00 16 00 02 00 49 44",
                "04 02 0C 00 00 00 01 00 16 00 04 00 4E 41 4D 45",
                "7E 02 0A 00 01 00 00 00 1D 00 06 00 00 00",
                "04 02 09 00 01 00 01 00 1E 00 01 00 61",
                "7E 02 0A 00 02 00 00 00 1D 00 0A 00 00 00",
                "04 02 09 00 02 00 01 00 1E 00 01 00 62",
                "06 04 1D 00 03 00 00 00 18 00 00 00 00 00 00 00 00 00 03 00 0B 00 25 01 C0 02 C0 00 00 19 10 00 00",
                "06 04 1D 00 03 00 01 00 18 00 00 00 00 00 00 00 00 00 03 00 0B 00 25 01 C0 02 C0 01 01 42 01 A9 00",
                "0A 00 00 00"}));
}

TEST_F(GridExportTest, RecordsComeInTheirOrderWithThePaletteAndStylesOfTheGrid) {
  Canonical();
  Grid->SetHeaderColor(clRed);
  Grid->SetGroupNodeTextColor(clNone);
  Grid->SetShowGrid(false);
  std::vector<BiffRecord> records = ExportXLS();
  // BOF, GUTS, PALETTE, 4 + 5 + n fonts, 29 + n styles, g + n column records, DIMENSIONS, then cells.
  std::vector<int> head = {0x0409, 0x0080, 0x0092};
  // With two columns n is 2, so there are 11 fonts and 31 styles. The whole head is 3 + 11 + 31 +
  // 2 + 1 = 48 records, and the cells begin at index 48.
  head.insert(head.end(), 4 + 5 + 2, 0x0231);
  head.insert(head.end(), 29 + 2, 0x0443);
  head.insert(head.end(), 2, 0x007D);
  head.push_back(0x0200);
  // An assertion and not an expectation, because the loop below indexes the records by the length
  // of head and would run past the end of a short file.
  ASSERT_GT(records.size(), head.size());
  for (size_t i = 0; i < head.size(); i++) EXPECT_EQ(records[i].Type, head[i]) << "record " << i;
  // The bound i + 1 leaves out the last record, which is the end mark checked separately below and
  // not a cell.
  for (size_t i = head.size(); i + 1 < records.size(); i++)
    EXPECT_TRUE(records[i].Type == 0x0201 || records[i].Type == 0x0203 || records[i].Type == 0x0204 ||
                records[i].Type == 0x027E || records[i].Type == 0x0406)
        << "record " << i << " is " << records[i].Type;
  EXPECT_EQ(records.back().Type, 0x000A);

  const BiffRecord& palette = records[2];
  // Two bytes of count and 13 entries of four bytes make 54.
  ASSERT_EQ(palette.Data.size(), 54u);
  EXPECT_EQ(palette.U16(0), 13);
  // Colour indexes start at 8, so colour 9 is the second entry, at offset 2 + 4 x 1 = 6, and
  // colour 10 the third, at offset 10. The written order is red, green, blue and a zero byte.
  EXPECT_EQ(Hex(palette.Data.substr(2 + 4 * (9 - 8), 4)), "FF 00 00 00");
  EXPECT_EQ(Hex(palette.Data.substr(2 + 4 * (10 - 8), 4)), "00 00 00 00");
  // The fixed fonts, then the grid's font with its colour index.
  EXPECT_EQ(RecordHex(records[3]), "31 02 0C 00 C8 00 00 00 FF 7F 05 41 72 69 61 6C");
  // Fonts start at record 3, and the first four are the fixed ones, so record 7 is the first that
  // comes from the grid. The two differ only in the colour field, "FF 7F" against "0C 00".
  EXPECT_EQ(RecordHex(records[7]), "31 02 0C 00 C8 00 00 00 0C 00 05 41 72 69 61 6C");
  // Without grid lines the data styles have no borders; the ID column is right-aligned.
  const BiffRecord& idStyle = records[3 + 11 + 29];
  EXPECT_EQ(Hex(idStyle.Data), "0A 00 01 00 23 78 41 03 00 00 00 00");
  EXPECT_EQ(Hex(records[3 + 11 + 22].Data), "06 00 01 00 22 78 41 02 71 71 71 71");
}

TEST_F(GridExportTest, TitleRowsMoveTheDataAndTheFormulaArea) {
  Canonical();
  Grid->Bands()->Items(0)->SetCaption("People");
  struct Case {
    bool bands, header;
    int firstDataRow;
    std::string area;
  };
  // Each title row shown pushes the records down by one, and the area of the footer formula must
  // move with them. With bands and header the records are in rows 2 and 3, hence "25 02 C0 03 C0";
  // with neither they start in row 0.
  for (const Case& c : {Case{false, false, 0, "25 00 C0 01 C0"}, Case{false, true, 1, "25 01 C0 02 C0"},
                        Case{true, false, 1, "25 01 C0 02 C0"}, Case{true, true, 2, "25 02 C0 03 C0"}}) {
    SCOPED_TRACE(std::to_string(c.bands) + std::to_string(c.header));
    Grid->SetShowBands(c.bands);
    Grid->SetShowHeader(c.header);
    std::vector<BiffRecord> records = ExportXLS();
    CellMap cells = ReadCells(records);
    EXPECT_EQ(At(cells, c.firstDataRow, 0).Type, 0x027E);
    EXPECT_EQ(At(cells, c.firstDataRow, 0).Number, 1);
    // The footer follows the two records, so its row is firstDataRow + 2. Only the first five
    // bytes are compared, those that hold the first and last row of the area.
    EXPECT_EQ(Hex(At(cells, c.firstDataRow + 2, 0).Text.substr(0, 5)), c.area);
    if (c.bands) {
      // The band row: a blank in every column, then the band's caption over the blank of its first column.
      std::vector<std::string> bandRow;
      // The records are searched instead of the cell map, because the first cell is written twice,
      // a blank and then the caption, and the map has one entry for each place.
      for (const BiffRecord& r : records)
        if ((r.Type == 0x0201 || r.Type == 0x0204) && r.U16(0) == 0) bandRow.push_back(RecordHex(r));
      EXPECT_EQ(bandRow, (std::vector<std::string>{"01 02 06 00 00 00 00 00 17 00", "01 02 06 00 00 00 01 00 17 00",
                                                   "04 02 0E 00 00 00 00 00 1A 00 06 00 50 65 6F 70 6C 65"}));
    }
  }
}

TEST_F(GridExportTest, NumbersDatesAndTextsReadBackCellByCell) {
  DS->AddFieldDef("ID", ftInteger);
  DS->AddFieldDef("AMOUNT", ftFloat);
  DS->AddFieldDef("DAY", ftDateTime);
  DS->AddFieldDef("TEXT", ftString, 40);
  DS->AddRow({1, 1.5, EncodeDate(2024, 3, 5), "say \"hi\", ok"});
  // A date-time is a count of days with the time as its fraction, so date and time are simply
  // added. Midnight shows the date alone, while 14:30 adds "2:30:00 PM" to the text.
  DS->AddRow({2, -2.25, EncodeDate(2024, 3, 5) + EncodeTime(14, 30, 0, 0), "M\xFCller"});
  DS->AddRow({3, 0.001, Null(), "\x80 5 \x96 \x93quoted\x94"});
  // The literal is split because a hex escape takes in each following hex digit: without the break
  // the "e" would become part of the escape.
  DS->AddRow({4, 600000000.0, EncodeDate(2024, 12, 31), "Stra\xDF" "e \x8A"});
  AddColumn("ID", 40, taRightJustify, cstSum);
  AddColumn("AMOUNT", 80, taRightJustify, cstMax);
  AddColumn("DAY", 120, taLeftJustify, cstCount);
  AddColumn("TEXT", 120, taLeftJustify, cstCount);
  Grid->SetShowSummaryFooter(true);
  Bind();
  CellMap cells = ReadCells(ExportXLS());
  const char* titles[] = {"ID", "AMOUNT", "DAY", "TEXT"};
  for (int c = 0; c < 4; c++) EXPECT_EQ(At(cells, 0, c).Text, titles[c]);
  const double amounts[] = {1.5, -2.25, 0.001, 600000000.0};
  const char* days[] = {"3/5/2024", "3/5/2024 2:30:00 PM", "", "12/31/2024"};
  const char* texts[] = {"say \"hi\", ok", "M\xFCller", "\x80 5 \x96 \x93quoted\x94", "Stra\xDF" "e \x8A"};
  for (int r = 0; r < 4; r++) {
    SCOPED_TRACE(r);
    EXPECT_EQ(At(cells, r + 1, 0).Type, 0x027E);
    EXPECT_EQ(At(cells, r + 1, 0).Number, r + 1);
    // A float column writes the wider number cell even for a whole value such as 600000000.0; the
    // compact form 0x027E is checked for the integer column only.
    EXPECT_EQ(At(cells, r + 1, 1).Type, 0x0203);
    EXPECT_EQ(At(cells, r + 1, 1).Number, amounts[r]);
    // A null date is a text cell with empty text, unlike a null number, which becomes a blank
    // cell.
    EXPECT_EQ(At(cells, r + 1, 2).Type, 0x0204);
    EXPECT_EQ(At(cells, r + 1, 2).Text, days[r]);
    EXPECT_EQ(At(cells, r + 1, 3).Text, texts[r]);
    // Data styles follow the 29 fixed ones in column order, so column 0 has style 29 and column 3
    // has style 32, in each record.
    for (int c = 0; c < 4; c++) EXPECT_EQ(At(cells, r + 1, c).XF, 29 + c);
  }
  // One header row and four records put the footer in row 5.
  for (int c = 0; c < 4; c++) EXPECT_EQ(At(cells, 5, c).Type, 0x0406);
}

// Every kind of field gives the cell its own reading gives: a number of its AsInteger or AsFloat, a
// blank for none, else a text of its display text, with the field's event or display format.
TEST_F(GridExportTest, EveryKindOfFieldWritesWhatTheFieldReads) {
  // The order matters: the first four entries are the numeric kinds, which the check below
  // recognises by c < 4, and the fourth, MONEY, is the only one of them written from AsFloat.
  const std::pair<const char*, TFieldType> fields[] = {
      {"SMALL", ftSmallint}, {"WORD", ftWord},   {"AUTO", ftAutoInc},    {"MONEY", ftCurrency}, {"FIXED", ftFixedChar},
      {"TEXT", ftString},    {"SHOWN", ftString}, {"DAY", ftDateTime},   {"FORMATTED", ftDateTime},
      {"DATE", ftDate},      {"FLAG", ftBoolean}};
  // Only the two text kinds are given a size, five characters; the other kinds take theirs from
  // the type.
  for (const auto& [name, type] : fields) DS->AddFieldDef(name, type, type == ftString || type == ftFixedChar ? 5 : 0);
  const TDateTime day = EncodeDate(2024, 3, 5) + EncodeTime(14, 30, 0, 0);
  // Texts that fill their fields, with no terminator in the record.
  DS->AddRow({-32768, 65535, 7, 12.5, "ABCDE", "Zz\xFCrich", "fgh", day, day, day, true});
  DS->AddRow({Null(), Null(), Null(), Null(), Null(), Null(), Null(), Null(), Null(), Null(), Null()});
  // The row mixes limits and near-empty values: the largest small integer, zero, negative numbers,
  // and 30 December 1899, which is the zero of the date-time type and must not be taken for a
  // null.
  DS->AddRow({32767, 0, -1, -0.25, "a", "", "x", EncodeDate(1899, 12, 30), EncodeDate(2000, 1, 1),
              EncodeDate(1999, 2, 3), false});
  for (const auto& field : fields) AddColumn(field.first, 60, taLeftJustify);
  Bind();
  // The event reads AsString because DisplayText is what calls the event; reading that here would
  // recurse.
  DS->FieldByName("SHOWN")->OnGetText = [](TField* f, String& text, bool) { text = "<" + f->AsString() + ">"; };
  static_cast<TDateTimeField*>(DS->FieldByName("FORMATTED"))->SetDisplayFormat("yyyy-mm-dd hh:nn");
  CellMap cells = ReadCells(ExportXLS());
  Integer row = 1;
  // The dataset is walked again after the export, and each field is asked what it reads. Sheet row
  // 0 holds the titles, so the count starts at 1, and three records leave it at 4, which is
  // checked after the loop to prove that the walk was not empty.
  for (DS->First(); !DS->Eof(); DS->Next(), row++) {
    for (Integer c = 0; c < Integer(std::size(fields)); c++) {
      TField* f = DS->Fields()->Fields(c);
      SCOPED_TRACE(f->FieldName() + " of row " + IntToStr(row));
      const BiffCell cell = At(cells, row, c);
      const bool number = c < 4;
      if (number && f->IsNull()) {
        EXPECT_EQ(cell.Type, 0x0201);
      } else if (number) {
        EXPECT_EQ(cell.Type, c == 3 ? 0x0203 : 0x027E);
        EXPECT_EQ(cell.Number, c == 3 ? f->AsFloat() : f->AsInteger());
      } else {
        EXPECT_EQ(cell.Type, 0x0204);
        EXPECT_EQ(cell.Text, f->DisplayText());
      }
      EXPECT_EQ(cell.XF, 29 + c);
    }
  }
  EXPECT_EQ(row, 4);
  // The texts that show what was read.
  EXPECT_EQ(At(cells, 1, 0).Number, -32768);
  EXPECT_EQ(At(cells, 1, 1).Number, 65535);
  // The seven characters given for this field are cut to its size of five, so the last two are
  // missing from the cell.
  EXPECT_EQ(At(cells, 1, 5).Text, "Zz\xFCri");
  EXPECT_EQ(At(cells, 1, 6).Text, "<fgh>");
  EXPECT_EQ(At(cells, 1, 8).Text, "2024-03-05 14:30");
  EXPECT_EQ(At(cells, 2, 5).Text, "");
}

TEST_F(GridExportTest, OnlyAMemoIsCutTo255Characters) {
  DS->AddFieldDef("NOTE", ftMemo);
  DS->AddFieldDef("NAME", ftString, 400);
  // 300 characters lie between the two limits at work: more than the 255 at which a memo is cut,
  // less than the 400 the string field holds. Both columns get the same text, so the difference
  // comes from the kind of field alone.
  const String longText(300, 'x');
  DS->AddRow({longText, longText});
  AddColumn("NOTE", 100, taLeftJustify);
  AddColumn("NAME", 100, taLeftJustify);
  AddColumn("", 100, taLeftJustify);
  Bind();
  // Whatever a memo shows is cut.
  DS->FieldByName("NOTE")->OnGetText = [&](TField*, String& text, bool) { text = longText; };
  CellMap cells = ReadCells(ExportXLS());
  EXPECT_EQ(At(cells, 1, 0).Text, String(255, 'x'));
  EXPECT_EQ(At(cells, 1, 1).Text, longText);
  // A column without a field: an empty text in the column's style.
  EXPECT_EQ(At(cells, 1, 2).Type, 0x0204);
  EXPECT_EQ(At(cells, 1, 2).Text, "");
  // The third column takes style 29 + 2 = 31, so a column without a field still uses up a style
  // number.
  EXPECT_EQ(At(cells, 1, 2).XF, 31);
}

TEST_F(GridExportTest, NumbersBeyondAnRKAreWrittenAsNumberCells) {
  DS->AddFieldDef("ID", ftInteger);
  // The compact number cell holds a signed 30-bit integer, from -536870912 to 536870911. The last
  // two values are exactly these limits and stay compact, while 600000000 is past them and needs
  // the full number cell.
  for (int v : {600000000, 536870911, -536870912}) DS->AddRow({v});
  AddColumn("ID", 64, taRightJustify, cstSum);
  Grid->SetShowSummaryFooter(true);
  Bind();
  CellMap cells = ReadCells(ExportXLS());
  EXPECT_EQ(At(cells, 1, 0).Type, 0x0203);
  EXPECT_EQ(At(cells, 1, 0).Number, 600000000);
  EXPECT_EQ(At(cells, 2, 0).Type, 0x027E);
  EXPECT_EQ(At(cells, 2, 0).Number, 536870911);
  EXPECT_EQ(At(cells, 3, 0).Type, 0x027E);
  EXPECT_EQ(At(cells, 3, 0).Number, -536870912);
  EXPECT_EQ(At(cells, 4, 0).Type, 0x0406);
}

// Values past what a record's fields hold: the file still reads record by record.
TEST_F(GridExportTest, ValuesPastWhatARecordHoldsKeepTheFileWhole) {
  // 70000 characters are more than a 16-bit length can count, so the exporter has to cut the text;
  // a length that wrapped round would make each following record unreadable.
  DS->AddFieldDef("TEXT", ftString, 70000);
  DS->AddFieldDef("F", ftFloat);
  const String longText(70000, 'x');
  DS->AddRow({longText, std::nan("")});
  DS->AddRow({"a", HUGE_VAL});
  DS->AddRow({"b", -HUGE_VAL});
  // 5000 pixels are 180000 units of a 16-bit width.
  AddColumn("TEXT", 5000, taLeftJustify);
  AddColumn("F", 64, taRightJustify, cstSum);
  Grid->SetShowSummaryFooter(true);
  Bind();
  std::vector<BiffRecord> records = ExportXLS();
  std::vector<int> widths;
  for (const BiffRecord& r : records)
    if (r.Type == 0x007D) widths.push_back(r.U16(4));
  // The first width would be 180000, which does not fit 16 bits, and is held at 65535 instead of
  // wrapping. The second is worked out from the width the grid itself reports, at the same 36
  // units a pixel.
  EXPECT_EQ(widths, (std::vector<int>{0xFFFF, Grid->GetColumnDisplayWidth(1) * 36}));
  CellMap cells = ReadCells(records);
  // A record's data is held to 65535 bytes here, and a text cell spends eight of them on row,
  // column, style and length, which leaves 65527 characters.
  EXPECT_EQ(At(cells, 1, 0).Text, String(65527, 'x'));
  // What the grid shows for a number a sheet cannot hold.
  const char* shown[] = {"NAN", "INF", "-INF"};
  for (int r = 0; r < 3; r++) {
    EXPECT_EQ(At(cells, r + 1, 1).Type, 0x0204) << r;
    EXPECT_EQ(At(cells, r + 1, 1).Text, shown[r]) << r;
    EXPECT_EQ(At(cells, r + 1, 1).XF, 30) << r;
  }
  // The unusable values do not change the footer: three records end in row 3, and row 4 still
  // holds a formula.
  EXPECT_EQ(At(cells, 4, 1).Type, 0x0406);
}

TEST_F(GridExportTest, ANullNumberIsABlankCellInTheColumnsStyle) {
  DS->AddFieldDef("N", ftInteger);
  DS->AddFieldDef("F", ftFloat);
  DS->AddRow({4, 1.5});
  // The nulls stand between two values because an average shows the difference: a spreadsheet
  // skips blank cells, so N gives (4 + 8) / 2 = 6, where a written zero would give 12 / 3 = 4.
  DS->AddRow({Null(), Null()});
  DS->AddRow({8, 2.5});
  AddColumn("N", 64, taRightJustify, cstAvg);
  AddColumn("F", 64, taRightJustify, cstAvg);
  Grid->SetShowSummaryFooter(true);
  Bind();
  CellMap cells = ReadCells(ExportXLS());
  EXPECT_EQ(At(cells, 2, 0).Type, 0x0201);
  EXPECT_EQ(At(cells, 2, 0).XF, 29);
  EXPECT_EQ(At(cells, 2, 1).Type, 0x0201);
  EXPECT_EQ(At(cells, 2, 1).XF, 30);
  EXPECT_EQ(At(cells, 3, 1).Type, 0x0203);
  EXPECT_EQ(At(cells, 3, 1).Number, 2.5);
  // Dropping the first five bytes removes the rows of the area, so this checks only the columns
  // and the function of the average.
  EXPECT_EQ(Hex(At(cells, 4, 0).Text.substr(5)), "00 00 42 01 05 00");
}

TEST_F(GridExportTest, AFooterSummaryReadsTheColumnOfItsFieldByNameWithoutRegardToCase) {
  Canonical();
  auto* name = static_cast<TdxDBGridColumn*>(Grid->Columns(1));
  name->SetSummaryFooterType(cstMax);
  // The field is named ID in the dataset and "id" here, so the match has to ignore case.
  name->SetSummaryFooterField("id");
  CellMap cells = ReadCells(ExportXLS());
  // The formula stands in column 1, but its area names column 0 twice, "00 00", because the
  // summary reads ID's column and not its own.
  EXPECT_EQ(Hex(At(cells, 3, 1).Text), "25 01 C0 02 C0 00 00 42 01 07 00");
  // A field no exported column shows: a blank footer cell.
  name->SetSummaryFooterField("MISSING");
  cells = ReadCells(ExportXLS());
  EXPECT_EQ(At(cells, 3, 1).Type, 0x0201);
  // Style 25 is the footer's style for a cell without a summary; a footer with a value or a
  // formula uses 24.
  EXPECT_EQ(At(cells, 3, 1).XF, 25);
}

TEST_F(GridExportTest, AFooterWithoutRowsIsBlank) {
  // With no records the footer comes right after the header, in row 1. A formula there would have
  // no rows to cover, so both cells are expected blank even though the columns ask for a sum and a
  // count.
  Canonical(false);
  std::vector<BiffRecord> records = ExportXLS();
  for (const BiffRecord& r : records) EXPECT_NE(r.Type, 0x0406);
  CellMap cells = ReadCells(records);
  EXPECT_EQ(At(cells, 1, 0).Type, 0x0201);
  EXPECT_EQ(At(cells, 1, 0).XF, 25);
}

// Below the rows a formula can reach (16383), a footer is the value its formula would compute, as a
// number: the sum of ID and the count of NAME's texts.
TEST_F(GridExportTest, AFooterBeyondTheRowsAFormulaReachesIsItsComputedValue) {
  Canonical();
  // The two rows here end at 16383 and 16384.
  for (Integer firstRow : {16382, 16383}) {
    TFarDownExport exporter(firstRow);
    exporter.Grid = Grid;
    exporter.FileName = Dir.File("far.xls");
    exporter.SaveToFile();
    CellMap far = ReadCells(ReadRecords(ReadTextFile(Dir.File("far.xls"))));
    BiffCell sum = At(far, firstRow + 2, 0), count = At(far, firstRow + 2, 1);
    if (firstRow == 16382) {
      EXPECT_EQ(sum.Type, 0x0406);
      // The upper two bits of each row word are set, so the last row 0x3FFF is written as "FF FF".
      // The area still begins at row 1, below the header, and takes in the empty rows the exporter
      // jumped over.
      EXPECT_EQ(Hex(sum.Text.substr(0, 5)), "25 01 C0 FF FF");
    } else {
      EXPECT_EQ(sum.Type, 0x0203);
      EXPECT_EQ(sum.Number, 3);
      // The number keeps style 24, the same as the formula it replaces, so the footer looks alike
      // either way.
      EXPECT_EQ(sum.XF, 24);
      EXPECT_EQ(count.Type, 0x0203);
      EXPECT_EQ(count.Number, 2);
    }
  }
}

TEST_F(GridExportTest, ARowPastTheLastRowOfASheetFails) {
  Canonical();
  // Moving to the second record lets the test tell a restored position from a dataset that was
  // merely left at its start.
  DS->Next();
  // 65535 is the last row of a sheet, so the first record still fits and the second one fails.
  TFarDownExport exporter(65535);
  exporter.Grid = Grid;
  exporter.FileName = Dir.File("full.xls");
  try {
    exporter.SaveToFile();
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("65536 rows"), String::npos) << e.Message();
  }
  // No cut sheet is left; the dataset is back where it was.
  EXPECT_FALSE(std::filesystem::exists(Dir.File("full.xls")));
  EXPECT_TRUE(LeftTemporaryFiles(Dir.Path()).empty());
  EXPECT_FALSE(DS->ControlsDisabled());
  EXPECT_EQ(DS->RecNo(), 2);
}

// The rows of a dataset walk are checked as they are written: the record or the footer that passes
// the sheet's last row drops the new file, and the user's file of that name keeps its bytes.
TEST_F(GridExportTest, PassingTheLastRowWhileWritingKeepsTheOldFile) {
  Canonical();
  DS->Next();
  // Records each progress call in order. The grid's event keeps a pointer to this local object, so
  // it has to outlive the exports made below.
  struct Progress : TObject {
    std::vector<std::pair<Integer, bool>> Told;
    void Tell(TObject*, Integer rows, bool done) { Told.emplace_back(rows, done); }
  } progress;
  Grid->OnExportProgress = TdxExportProgressEvent(&progress, &Progress::Tell);
  const std::string path = Dir.File("full.xls");
  const String full = "The export to " + path + " was abandoned and the old file kept: The worksheet is full: it "
                      "holds at most 65536 rows, and the grid has more to export.";
  // The two records start at firstRow, the footer follows them.
  const struct {
    Integer FirstRow;
    bool Fits;
    Integer Written;
  } cases[] = {{65533, true, 2}, {65534, false, 2}, {65535, false, 1}};
  // From 65533 the records take 65533 and 65534 and the footer the last row, 65535. From 65534
  // both records fit but the footer does not, so two rows are reported. From 65535 the second
  // record already fails, so one is.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FirstRow);
    // Written anew in each round, because the case that fits replaces the file.
    WriteTextFile(path, "the user's sheet");
    progress.Told.clear();
    TFarDownExport exporter(c.FirstRow);
    exporter.Grid = Grid;
    exporter.FileName = path;
    String error;
    try {
      exporter.SaveToFile();
    } catch (const Exception& e) {
      error = e.Message();
    }
    if (c.Fits) {
      EXPECT_EQ(error, "");
      CellMap cells = ReadCells(ReadRecords(ReadTextFile(path)));
      EXPECT_EQ(At(cells, 65534, 1).Text, "b");
      // The footer is the number 3 and not a formula, since its rows are far past those a formula
      // reaches.
      EXPECT_EQ(At(cells, 65535, 0).Number, 3);
    } else {
      EXPECT_EQ(error, full);
      EXPECT_EQ(ReadTextFile(path), "the user's sheet");
    }
    EXPECT_TRUE(LeftTemporaryFiles(Dir.Path()).empty());
    // Exactly one call is expected, with the finished flag set, even when the export failed: a
    // listener can rely on being told the end.
    EXPECT_EQ(progress.Told, (std::vector<std::pair<Integer, bool>>{{c.Written, true}}));
    EXPECT_EQ(DS->RecNo(), 2);
    EXPECT_FALSE(DS->ControlsDisabled());
  }
}

TEST_F(GridExportTest, ADataSetLongerThanASheetFailsBeforeTheFileIsTouched) {
  DS->AddFieldDef("ID", ftInteger);
  // With the header and the footer, one record too many.
  for (int i = 0; i < 65535; i++) DS->AddRow({i});
  // The header and 65535 records fill all 65536 rows, so the footer of this column would be row
  // 65537. That can be worked out before writing, which is why the old file must be untouched.
  AddColumn("ID", 64, taRightJustify, cstSum);
  Grid->SetShowSummaryFooter(true);
  Bind();
  WriteTextFile(Dir.File("grid.xls"), "kept");
  try {
    Grid->SaveToXLS(Dir.File("grid.xls"), true);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("65536 rows"), String::npos) << e.Message();
  }
  EXPECT_EQ(ReadTextFile(Dir.File("grid.xls")), "kept");
  // Without the footer it fits.
  Grid->SetShowSummaryFooter(false);
  Grid->SaveToXLS(Dir.File("grid.xls"), true);
  // Record i stands in row i + 1, so the last one, with ID 65534, fills row 65535, the last of the
  // sheet.
  EXPECT_EQ(At(ReadCells(ReadRecords(ReadTextFile(Dir.File("grid.xls")))), 65535, 0).Number, 65534);
}

TEST_F(GridExportTest, AGridTooWideForASheetFailsBeforeTheFileIsTouched) {
  DS->AddFieldDef("ID", ftInteger);
  DS->AddRow({1});
  Grid->Updating([&] {
    // A sheet of this format has 256 columns, so 300 cannot fit whatever their widths. The same
    // field is used for each, since only the number of columns matters.
    for (int i = 0; i < 300; i++) AddColumn("ID", 20, taLeftJustify);
  });
  Bind();
  WriteTextFile(Dir.File("grid.xls"), "kept");
  try {
    Grid->SaveToXLS(Dir.File("grid.xls"), true);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("300 columns"), String::npos) << e.Message();
  }
  EXPECT_EQ(ReadTextFile(Dir.File("grid.xls")), "kept");
}

// ---------------------------------------------------------------------------
// The page.

namespace {

// The page expected for the columns and the two records of GridPageTest. Grid colours are held as
// blue, green, red, so the Qty column's 0x00FFFF appears as #FFFF00. No footer row is present
// although the summary footer is switched on: the page has one only outside grid mode. The blanks
// after the closing TITLE and HEAD tags belong to the expected text.
const std::string CanonicalPage =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2//EN\">\r\n"
    "<HTML>\r\n"
    "<HEAD>\r\n"
    "<TITLE>Grid1</TITLE> \r\n"
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">\r\n"
    "<STYLE>\r\n"
    "<!--\r\n"
    ".Band{font-family: Arial; font-size: 10pt; color: #000000}\r\n"
    ".Header{font-family: Arial; font-size: 10pt; color: #000000}\r\n"
    ".Footer{font-family: Arial; font-size: 10pt; color: #000000}\r\n"
    ".RowFooter{font-family: Arial; font-size: 10pt; color: #000000}\r\n"
    ".Group{font-family: Arial; font-size: 10pt; color: #000000}\r\n"
    "-->\r\n"
    "</STYLE>\r\n"
    "</HEAD> \r\n"
    "<BODY BGCOLOR=#C0C0C0>\r\n"
    "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=1 BGCOLOR=#C0C0C0>\r\n"
    "<TR VALIGN=\"TOP\" class=\"Header\" BGCOLOR=#C0C0C0><TD NOWRAP WIDTH=100 ALIGN=\"LEFT\">Name</TD>"
    "<TD NOWRAP WIDTH=50 ALIGN=\"LEFT\">Qty</TD></TR>\r\n"
    "<TR><TD NOWRAP ALIGN=\"LEFT\" BGCOLOR=#FFFFFF><FONT STYLE=\"font-family: Arial; font-size: 10pt; color: "
    "#000000\">a&lt;b</FONT></TD><TD NOWRAP ALIGN=\"RIGHT\" BGCOLOR=#FFFF00><FONT STYLE=\"font-family: Arial; "
    "font-size: 10pt; color: #000000\"><B>5</B></FONT></TD></TR>\r\n"
    "<TR><TD NOWRAP ALIGN=\"LEFT\" BGCOLOR=#FFFFFF><FONT STYLE=\"font-family: Arial; font-size: 10pt; color: "
    "#000000\">&nbsp;</FONT></TD><TD NOWRAP ALIGN=\"RIGHT\" BGCOLOR=#FFFF00><FONT STYLE=\"font-family: Arial; "
    "font-size: 10pt; color: #000000\"><B>12</B></FONT></TD></TR>\r\n"
    "</TABLE>\r\n"
    "</BODY>\r\n"
    "</HTML>\r\n";

}  // namespace

// Prepares the grid that CanonicalPage describes, with each colour and font the page shows set
// explicitly. It stops short of Bind, so a test can still add records, bands or captions and must
// call Bind itself before it exports.
class GridPageTest : public GridExportTest {
protected:
  void SetUp() override {
    // The base SetUp comes first because it creates the grid and the dataset that the lines below
    // change.
    GridExportTest::SetUp();
    Grid->SetBorderStyle(bsNone);
    Grid->SetCtl3D(true);
    Grid->SetRowFooterTextColor(clBlack);
    Grid->SetGroupNodeTextColor(clNone);
    Grid->SetHeaderColor(TColor(0xC0C0C0));
    Grid->SetShowSummaryFooter(true);
    DS->AddFieldDef("NAME", ftString, 40);
    DS->AddFieldDef("QTY", ftInteger);
    DS->AddRow({"a<b", 5});
    DS->AddRow({"", 12});
    Name = AddColumn("NAME", 100, taLeftJustify);
    Name->SetCaption("Name");
    Name->SetColor(clWhite);
    UseArial(Name->Font());
    Qty = AddColumn("QTY", 50, taRightJustify, cstSum);
    Qty->SetCaption("Qty");
    Qty->SetHeaderAlignment(taLeftJustify);
    Qty->SetColor(TColor(0x00FFFF));
    UseArial(Qty->Font());
    Qty->Font()->SetStyle({fsBold});
  }
  TdxDBGridColumn* Name = nullptr;
  TdxDBGridColumn* Qty = nullptr;
};

TEST_F(GridPageTest, TheCanonicalPageIsWrittenLineForLine) {
  Bind();
  EXPECT_EQ(ExportHTML(), CanonicalPage);
}

TEST_F(GridPageTest, TheBorderStyleFramesTheTableAndTheGridFlagsSetItsAttributes) {
  Bind();
  Grid->SetBorderStyle(bsSingle);
  std::string page = ExportHTML();
  // The frame opens its row on the same line as its table tag. The table of the rows has a line
  // break there, which is how the searches below tell the two apart.
  const std::string frame = "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=1 BGCOLOR=#C0C0C0><TR><TD>\r\n";
  EXPECT_NE(page.find("<BODY BGCOLOR=#C0C0C0>\r\n" + frame + "<TABLE BORDER=1"), std::string::npos);
  EXPECT_NE(page.find("</TABLE>\r\n</TD></TR></TABLE>\r\n</BODY>\r\n"), std::string::npos);
  struct Case {
    bool showGrid, ctl3D;
    std::string table;
  };
  // Only grid lines together with the 3D look give a real border. Grid lines without it come from
  // a cell spacing of 1 over the table's background, and without grid lines the 3D flag changes
  // nothing. The line break before "<TR" is part of the search so that the frame, which has the
  // same attributes as the first case, is not found instead.
  for (const Case& c : {Case{true, true, "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=1 BGCOLOR=#C0C0C0>\r\n<TR"},
                        Case{true, false, "<TABLE BORDER=0 CELLSPACING=1 CELLPADDING=2 BGCOLOR=#C0C0C0>\r\n<TR"},
                        Case{false, true, "<TABLE BORDER=0 CELLSPACING=0 CELLPADDING=2 BGCOLOR=#C0C0C0>\r\n<TR"},
                        Case{false, false, "<TABLE BORDER=0 CELLSPACING=0 CELLPADDING=2 BGCOLOR=#C0C0C0>\r\n<TR"}}) {
    Grid->SetShowGrid(c.showGrid);
    Grid->SetCtl3D(c.ctl3D);
    EXPECT_NE(ExportHTML().find(c.table), std::string::npos) << c.showGrid << c.ctl3D;
  }
}

TEST_F(GridPageTest, TextsFromTheGridAndTheDataAreEscaped) {
  Qty->SetCaption("Q&A");
  // The apostrophe and the bytes above 0x7F are expected unchanged; only the ampersand, the angle
  // brackets and the double quote are replaced here.
  DS->AddRow({"x < y & \"q\" > 'z' \xE9\x80\x93", 7});
  Bind();
  std::string page = ExportHTML();
  EXPECT_NE(page.find(">Q&amp;A</TD>"), std::string::npos);
  EXPECT_NE(page.find(">x &lt; y &amp; &quot;q&quot; &gt; 'z' \xE9\x80\x93</FONT>"), std::string::npos);
  // Outside the markup no bare special character is left.
  std::string body = page.substr(page.find("<TABLE"));
  for (const std::string& markup : {std::string("a&lt;b"), std::string("&nbsp;")})
    EXPECT_NE(body.find(markup), std::string::npos);
  size_t at = 0;
  while ((at = body.find('>', at)) != std::string::npos) {
    // The text between a closing and the next opening bracket is what a reader sees. After the
    // last tag no bracket follows, so end is npos, substr takes the rest, and the next search from
    // npos ends the loop.
    size_t end = body.find('<', at);
    std::string text = body.substr(at + 1, end - at - 1);
    EXPECT_EQ(text.find('"'), std::string::npos) << text;
    // Each ampersand must begin one of five known references. A bare one, or one from a text that
    // was escaped wrongly, fails here.
    for (size_t amp = text.find('&'); amp != std::string::npos; amp = text.find('&', amp + 1))
      EXPECT_TRUE(text.compare(amp, 5, "&amp;") == 0 || text.compare(amp, 4, "&lt;") == 0 ||
                  text.compare(amp, 4, "&gt;") == 0 || text.compare(amp, 6, "&quot;") == 0 ||
                  text.compare(amp, 6, "&nbsp;") == 0)
          << text;
    at = end;
  }
}

// Every character comes out once, in order: plain runs whole, NULs and bytes past ASCII as they are.
TEST(GridPageEscape, EveryCharacterOnceInOrder) {
  using namespace std::string_literals;
  // The texts with NULs use string literals with the s suffix, since a plain literal would be cut
  // at its first NUL. The long run with a quote after it checks that text before and after a
  // replaced character is neither lost nor repeated.
  const std::pair<std::string, std::string> Cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"&<>\"\r\n", "&amp;&lt;&gt;&quot;&#13;&#10;"},
      {"a&b", "a&amp;b"},
      {"&&x<", "&amp;&amp;x&lt;"},
      {"a\0b\0"s, "a\0b\0"s},
      {"\0&\xE9\r"s, "\0&amp;\xE9&#13;"s},
      {std::string(3000, 'w') + "\"" + std::string(5, '\0'), std::string(3000, 'w') + "&quot;" + std::string(5, '\0')},
  };
  for (const auto& [Text, Want] : Cases) EXPECT_EQ(TdxDBGridExportHTML::Escape(Text), Want) << Text.size();
}

TEST_F(GridPageTest, LineBreaksAndFontNamesKeepEveryRowOnALineOfItsOwn) {
  DS->AddRow({"one\r\ntwo\nthree\r", 7});
  // The name goes into a style inside a quoted attribute, where these characters would end the
  // value, the rule or the line. They are dropped and not escaped, which leaves "Arial xb" with
  // its inner blank.
  Name->Font()->SetName("Ar\"ial; x}<b>\n");
  Bind();
  std::string page = ExportHTML();
  EXPECT_NE(page.find(">one&#13;&#10;two&#10;three&#13;</FONT>"), std::string::npos);
  EXPECT_NE(page.find("<FONT STYLE=\"font-family: Arial xb; font-size: 10pt; color: #000000\">"), std::string::npos);
  // Lines end with CR LF only, and each table row is a line.
  size_t at = 0, rows = 0;
  // Each step takes the text up to the next CR LF and goes on two characters later. A stray CR or
  // LF inside a line is caught by the search, and an unfinished last line by the assertion.
  while (at < page.size()) {
    size_t end = page.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    std::string line = page.substr(at, end - at);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    if (line.compare(0, 3, "<TR") == 0) {
      rows++;
      EXPECT_EQ(line.substr(line.size() - 5), "</TR>") << line;
    }
    at = end + 2;
  }
  EXPECT_EQ(rows, 4u);  // the header and three records
}

// ---------------------------------------------------------------------------
// The driver.

TEST_F(GridExportTest, WithoutSelectedRecordsEveryRowIsExported) {
  Canonical();
  std::vector<BiffRecord> all = ExportXLS(true);
  std::vector<BiffRecord> selected = ExportXLS(false);
  // Equal sizes are asserted first because the loop indexes both lists by the length of one.
  // Asking for the selection with nothing selected must give the same records in the same order.
  ASSERT_EQ(selected.size(), all.size());
  for (size_t i = 0; i < all.size(); i++) EXPECT_EQ(RecordHex(selected[i]), RecordHex(all[i]));
}

TEST_F(GridExportTest, PartialLoadModeExportsEveryRecordOfTheDataSet) {
  Grid->SetPartialLoad(true);
  Canonical();
  // The dataset stands on its last record when the export starts, so finding "a" in the first row
  // shows that the export goes back to the beginning, and the record number at the end shows that
  // it returns.
  DS->Last();
  ASSERT_TRUE(Grid->IsPartialLoadMode());
  CellMap cells = ReadCells(ExportXLS());
  EXPECT_EQ(At(cells, 1, 1).Text, "a");
  EXPECT_EQ(At(cells, 2, 1).Text, "b");
  EXPECT_EQ(At(cells, 3, 0).Type, 0x0406);
  EXPECT_EQ(DS->RecNo(), 2);
}

TEST_F(GridExportTest, SelectedRecordsAreExportedInTheOrderOfTheSelection) {
  Canonical();
  // The last record is selected first, so the order of the selection, b and a, differs from the
  // dataset's order, and the sheet shows which of the two was followed.
  DS->Last();
  Grid->SelectBookmark(DS->Bookmark());
  DS->First();
  Grid->SelectBookmark(DS->Bookmark());
  CellMap cells = ReadCells(ExportXLS(false));
  EXPECT_EQ(At(cells, 1, 1).Text, "b");
  EXPECT_EQ(At(cells, 2, 1).Text, "a");
  EXPECT_EQ(At(cells, 3, 1).Type, 0x0406);
  // With SaveAll the selection does not count.
  cells = ReadCells(ExportXLS(true));
  EXPECT_EQ(At(cells, 1, 1).Text, "a");
}

TEST_F(GridExportTest, AFileThatCannotBeMadeRaisesAndLeavesTheDataSetAsItWas) {
  Canonical();
  DS->Next();
  const Integer recNo = DS->RecNo();
  const String top = TopRecord();
  // The directory does not exist, so creating the file fails before anything is written.
  const std::string path = Dir.File("missing/grid.xls");
  EXPECT_THROW(SaveToXLS(Grid, path, true), EFCreateError);
  EXPECT_THROW(SaveToHTML(Grid, path, true), EFCreateError);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(DS->RecNo(), recNo);
  EXPECT_EQ(TopRecord(), top);
  EXPECT_FALSE(DS->ControlsDisabled());
}

TEST_F(GridExportTest, AWriteErrorReachesTheCallerAndLeavesTheDataSetAsItWas) {
  // Linux offers a device on which each write fails for lack of space. Where it is missing the
  // test is skipped, since the error could not be produced.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Canonical();
  DS->Next();
  EXPECT_THROW(Grid->SaveToXLS("/dev/full", true), EWriteError);
  EXPECT_THROW(Grid->SaveToHTML("/dev/full", true), EWriteError);
  EXPECT_EQ(DS->RecNo(), 2);
  EXPECT_FALSE(DS->ControlsDisabled());
}

// A disk that fills up in the middle of an export: the user's file of that name keeps its bytes.
TEST_F(GridExportTest, AWriteThatFailsMidwayLeavesTheOldFileAsItWas) {
  DS->AddFieldDef("ID", ftInteger);
  DS->AddFieldDef("NAME", ftString, 40);
  // Each name has at least 37 characters, so 3000 of them come to at least 111000 bytes in either
  // format. That is past the limit of 100000 set below, and the failure falls in the middle of the
  // rows.
  for (int i = 0; i < 3000; i++) DS->AddRow({i, "a name long enough to fill the disk " + IntToStr(i)});
  AddColumn("ID", 64, taRightJustify);
  AddColumn("NAME", 200, taLeftJustify);
  Bind();
  DS->MoveBy(10);
  const Integer recNo = DS->RecNo();
  const String top = TopRecord();
  for (const char* name : {"grid.htm", "grid.xls"}) {
    SCOPED_TRACE(name);
    const std::string path = Dir.File(name);
    WriteTextFile(path, "the user's old file");
    String error;
    try {
      // The limit lives only inside the try block. It is lifted again before the checks read the
      // file and before the last export, which needs the room.
      TFullDisk full(100000);
      if (std::string(name) == "grid.htm") Grid->SaveToHTML(path, true);
      else Grid->SaveToXLS(path, true);
    } catch (const EWriteError& e) {
      error = e.Message();
    }
    EXPECT_EQ(error, "The export to " + path + " was abandoned and the old file kept: Cannot write file \"" + path +
                         "\". File too large");
    EXPECT_EQ(ReadTextFile(path), "the user's old file");
    EXPECT_TRUE(LeftTemporaryFiles(Dir.Path()).empty());
    EXPECT_EQ(DS->RecNo(), recNo);
    EXPECT_EQ(TopRecord(), top);
    EXPECT_FALSE(DS->ControlsDisabled());
  }
  // With room on the disk the same exports replace the file.
  Grid->SaveToHTML(Dir.File("grid.htm"), true);
  // The finished page is larger than the limit used above, which confirms that the failing export
  // really had more to write.
  EXPECT_GT(ReadTextFile(Dir.File("grid.htm")).size(), 100000u);
}

// After an export, a copy of every row or another walk of the dataset (a report's),
// the current record and the top row's record are those of before: in grid mode,
// whose rows are the dataset's buffered records, as in load-all mode.
TEST_F(GridExportTest, WalksOfTheDataSetKeepTheCurrentRecordAndTheTopRow) {
  DS->AddFieldDef("ID", ftInteger);
  for (int i = 1; i <= 400; i++) DS->AddRow({i});
  AddColumn("ID", 64, taRightJustify);
  Grid->SetKeyField("ID");
  Bind();
  // The walks share one list so that both modes run each of them. They capture the fixture by
  // reference and run only inside this test.
  const std::pair<const char*, std::function<void()>> walks[] = {
      {"Save XLS", [&] { Grid->SaveToXLS(Dir.File("grid.xls"), true); }},
      {"Save HTML", [&] { Grid->SaveToHTML(Dir.File("grid.htm"), true); }},
      {"Save XLS of the selection", [&] { Grid->SaveToXLS(Dir.File("selected.xls"), false); }},
      {"a report's walk", [&] { Grid->WalkDataSet([&] { for (DS->First(); !DS->Eof(); DS->Next()) {} }); }},
      {"copy of every row", [&] {
         TStringList rows;
         Grid->CopyAllToStrings(&rows);
       }},
  };
  for (bool loadAll : {false, true}) {
    SCOPED_TRACE(loadAll ? "load-all mode" : "grid mode");
    if (loadAll) Grid->SetOptions(Grid->Options() + TdxDBGridOptions{egoLoadAllRecords});
    ASSERT_EQ(Grid->IsGridMode(), !loadAll);
    // Down to record 300, which is then the last row shown.
    DS->First();
    // The first record plus 299 steps is record 300. Pending messages are then handled, so the top
    // row is read after the grid has settled.
    DS->MoveBy(299);
    Application->ProcessMessages();
    const String top = TopRecord();
    // The bounds make sure that the grid has scrolled and that its top row is neither the first
    // record nor the current one; otherwise a lost scroll position could go unnoticed.
    ASSERT_GT(StrToInt(top), 250);
    ASSERT_LT(StrToInt(top), 300);
    // The walk over the selection needs something selected in each mode, and the grid keeps
    // bookmarks in one mode and nodes in the other.
    if (loadAll) Grid->SelectedNodes = {Grid->FocusedNode()};
    else Grid->SelectBookmark(DS->Bookmark());
    for (const auto& [what, walk] : walks) {
      SCOPED_TRACE(what);
      walk();
      // Handling the messages here lets delayed updates happen before the check, so a change of
      // the top row that comes late is seen as well.
      Application->ProcessMessages();
      EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 300);
      EXPECT_EQ(TopRecord(), top);
    }
  }
}

TEST_F(GridExportTest, AFailingHeaderStillRestoresTheDataSet) {
  Canonical();
  DS->Next();
  const Integer recNo = DS->RecNo();
  const String top = TopRecord();
  TFailingHeaderExport exporter;
  exporter.Grid = Grid;
  exporter.FileName = Dir.File("grid.xls");
  EXPECT_THROW(exporter.SaveToFile(), EWriteError);
  // The exporter object outlives the failed export, so it must not keep a pointer to the stream it
  // was writing to.
  EXPECT_EQ(exporter.Stream, nullptr);
  EXPECT_EQ(DS->RecNo(), recNo);
  EXPECT_EQ(TopRecord(), top);
  EXPECT_FALSE(DS->ControlsDisabled());
  // A later export of the same grid works.
  EXPECT_EQ(ReadCells(ExportXLS()).size(), 8u);
}

TEST_F(GridExportTest, AGridWithoutADataSetGivesAnEmptyFile) {
  Canonical();
  Grid->SetDataSource(nullptr);
  Grid->SaveToHTML(Dir.File("grid.htm"), true);
  EXPECT_EQ(ReadTextFile(Dir.File("grid.htm")), "");
}

TEST_F(GridExportTest, NodesAreCollectedInTreeOrder) {
  Grid->SetOptions(Grid->Options() + TdxDBGridOptions{egoLoadAllRecords});
  Grid->ClearNodes();
  TdxTreeListNode* r0 = Grid->Add();
  TdxTreeListNode* a = r0->AddChild();
  TdxTreeListNode* a1 = a->AddChild();
  TdxTreeListNode* a2 = a->AddChild();
  TdxTreeListNode* b = r0->AddChild();
  TdxTreeListNode* b1 = b->AddChild();
  TdxTreeListNode* r1 = Grid->Add();
  TdxTreeListNode* c1 = r1->AddChild();
  // The node b is left collapsed on purpose: its child b1 must be collected like the visible ones,
  // so the export does not depend on what is unfolded.
  r0->Expand(false);
  a->Expand(false);
  r1->Expand(false);
  ASSERT_FALSE(b->Expanded());
  TdxDBGridExportExcel exporter;
  exporter.Grid = Grid;
  std::vector<TdxTreeListNode*> list;
  exporter.CollectNodes(list);
  EXPECT_EQ(list, (std::vector<TdxTreeListNode*>{r0, a, a1, a2, b, b1, r1, c1}));

  // The comparison is negative when the first node comes earlier: a parent stands before its
  // descendants, and siblings keep their order. The nodes are given out of order so that the sort
  // has work to do.
  std::vector<TdxTreeListNode*> nodes = {b1, b, r0, a2, a};
  std::sort(nodes.begin(), nodes.end(),
            [](auto* x, auto* y) { return TdxDBGridExport::CompareTreeOrder(x, y) < 0; });
  EXPECT_EQ(nodes, (std::vector<TdxTreeListNode*>{r0, a, a2, b, b1}));

  // Selected: a group brings its subtree, a record its ancestors, each node once, in tree order.
  Grid->SelectedNodes = {c1, b, a2, b1, a1};
  exporter.SaveAll = false;
  // The same vector is passed again and must hold just the new result, so CollectNodes replaces
  // the old contents and does not append.
  exporter.CollectNodes(list);
  EXPECT_EQ(list, (std::vector<TdxTreeListNode*>{r0, a, a1, a2, b, b1, r1, c1}));
  // One record brings its two ancestors but not its sibling a1.
  Grid->SelectedNodes = {a2};
  exporter.CollectNodes(list);
  EXPECT_EQ(list, (std::vector<TdxTreeListNode*>{r0, a, a2}));
}

TEST_F(GridExportTest, LoadedNodesWriteTheirValuesAndGroupRowsWriteStyledBlanks) {
  DS->AddFieldDef("ID", ftInteger);
  DS->AddFieldDef("NAME", ftString, 20);
  DS->AddRow({1, "a"});
  AddColumn("ID", 64, taRightJustify, cstSum);
  AddColumn("NAME", 100, taLeftJustify);
  Grid->SetShowSummaryFooter(true);
  Grid->SetOptions(Grid->Options() + TdxDBGridOptions{egoLoadAllRecords});
  Bind();
  // The nodes are the test's; an export's end reloads the grid, so they are made before each.
  auto makeNodes = [&] {
    // The parent holds children but no value, which makes it a group row. The second child has a
    // null number, so both the blank and the number cell are covered for loaded nodes.
    Grid->ClearNodes();
    TdxTreeListNode* group = Grid->Add();
    TdxTreeListNode* first = group->AddChild();
    first->SetValues(0, 7);
    first->SetStrings(1, "x<y");
    TdxTreeListNode* second = group->AddChild();
    second->SetValues(0, Null());
    second->SetStrings(1, "z");
    ASSERT_TRUE(group->HasChildren());
  };
  makeNodes();

  CellMap cells = ReadCells(ExportXLS());
  for (int c = 0; c < 2; c++) {
    // The group row fills each column with a blank in style 23, so the row is coloured through
    // although it has no text here.
    EXPECT_EQ(At(cells, 1, c).Type, 0x0201);
    EXPECT_EQ(At(cells, 1, c).XF, 23);
  }
  EXPECT_EQ(At(cells, 2, 0).Type, 0x027E);
  EXPECT_EQ(At(cells, 2, 0).Number, 7);
  EXPECT_EQ(At(cells, 2, 1).Text, "x<y");
  EXPECT_EQ(At(cells, 3, 0).Type, 0x0201);
  EXPECT_EQ(At(cells, 3, 0).XF, 29);
  EXPECT_EQ(At(cells, 3, 1).Text, "z");
  // The area runs from row 1 to row 3 and so takes in the group row; its blank cell adds nothing
  // to the sum.
  EXPECT_EQ(Hex(At(cells, 4, 0).Text.substr(0, 5)), "25 01 C0 03 C0");

  // The page: a group row across the shown columns, the rows, and a footer outside grid mode.
  makeNodes();
  std::string page = ExportHTML();
  EXPECT_NE(page.find("<TR class=\"Group\" BGCOLOR=#"), std::string::npos);
  EXPECT_NE(page.find("><TD NOWRAP ALIGN=\"LEFT\" COLSPAN=2>&nbsp;</TD></TR>\r\n<TR><TD"), std::string::npos);
  EXPECT_NE(page.find(">x&lt;y</FONT>"), std::string::npos);
  EXPECT_NE(page.find("<TR class=\"Footer\""), std::string::npos);
}

TEST_F(GridExportTest, GroupedColumnsGiveIndentColumnsAndCells) {
  GroupByTwoColumns(cstNone);
  ASSERT_EQ(Grid->GroupColumnCount(), 2);
  // The nodes are the test's; an export's end reloads the grid, so they are made before each.
  auto makeNodes = [&] {
    // The text index is the index of the column: the outer group carries its value under A, the
    // inner one under B, and the record under NAME.
    Grid->ClearNodes();
    TdxTreeListNode* top = Grid->Add();
    top->SetStrings(0, "A1");
    TdxTreeListNode* inner = top->AddChild();
    inner->SetStrings(1, "B1");
    TdxTreeListNode* record = inner->AddChild();
    record->SetStrings(2, "x");
  };
  makeNodes();

  std::vector<BiffRecord> records = ExportXLS();
  std::vector<std::string> colinfo;
  for (const BiffRecord& r : records)
    if (r.Type == 0x007D) colinfo.push_back(Hex(r.Data.substr(0, 6)));
  // The first shown column's display width takes in the indent of the two levels (100 + 2 x 16 pixels).
  EXPECT_EQ(colinfo, (std::vector<std::string>{"00 00 00 00 90 01", "01 00 01 00 90 01", "02 00 02 00 90 12"}));
  CellMap cells = ReadCells(records);
  EXPECT_EQ(At(cells, 0, 2).Text, "NAME");
  // Rows 1-3: the top group, the inner group, the record.
  const int expected[3][3] = {{0x0204, 0x0201, 0x0201}, {0x0201, 0x0204, 0x0201}, {0x0201, 0x0201, 0x0204}};
  // The text moves one column to the right with each level, and the rest of the row is blank. Only
  // the record's own cell has a data style, 29; the indents and the group rows share style 23.
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) {
      EXPECT_EQ(At(cells, r + 1, c).Type, expected[r][c]) << r << "," << c;
      EXPECT_EQ(At(cells, r + 1, c).XF, r == 2 && c == 2 ? 29 : 23) << r << "," << c;
    }
  // A group row's text is its column's caption and value.
  EXPECT_EQ(At(cells, 1, 0).Text, "A : A1 ");
  EXPECT_EQ(At(cells, 2, 1).Text, "B : B1 ");
  EXPECT_EQ(At(cells, 3, 2).Text, "x");

  Grid->SetHeaderColor(TColor(0xC0C0C0));
  Grid->SetGroupNodeColor(TColor(0x00FF00));
  makeNodes();
  std::string page = ExportHTML();
  // Each level of depth adds one such indent cell, and the remaining text cell spans what is left
  // of the three columns: COLSPAN 3 for the outer group, 2 for the inner group, and two indents
  // with a plain cell for the record.
  const std::string indent = "<TD NOWRAP BGCOLOR=#00FF00 WIDTH=10></TD>";
  EXPECT_NE(page.find("class=\"Header\" BGCOLOR=#C0C0C0><TD NOWRAP WIDTH=10 COLSPAN=2></TD><TD NOWRAP WIDTH="),
            std::string::npos);
  EXPECT_NE(page.find("<TR class=\"Group\" BGCOLOR=#00FF00><TD NOWRAP ALIGN=\"LEFT\" COLSPAN=3>A : A1 </TD></TR>"),
            std::string::npos);
  EXPECT_NE(page.find("<TR class=\"Group\" BGCOLOR=#00FF00>" + indent + "<TD NOWRAP ALIGN=\"LEFT\" COLSPAN=2>B : B1 </TD>"),
            std::string::npos);
  EXPECT_NE(page.find("<TR>" + indent + indent + "<TD NOWRAP ALIGN=\"LEFT\""), std::string::npos);
}

TEST_F(GridExportTest, ARowFooterFollowsTheLastRecordOfItsGroup) {
  Grid->SetShowSummaryFooter(true);
  Grid->SetShowRowFooter(true);
  GroupByTwoColumns(cstCount);
  // Level 0 is the outer group, so a single footer is due after the group's last record. Its text
  // goes into NAME, column 2 of the grid, which is the only column shown.
  Grid->FooterLevel = 0;
  Grid->FooterColumn = 2;
  Grid->FooterText = "1 & more";
  Grid->SetGroupNodeColor(TColor(0x00FF00));
  // The colour is held as blue, green, red, so this value is blue and the page shows it as
  // #0000FF.
  Grid->SetRowFooterColor(TColor(0xFF0000));
  Grid->ClearNodes();
  // Each call returns the new node, so the chain builds the outer group, the inner group and the
  // record, and keeps only the record.
  TdxTreeListNode* record = Grid->Add()->AddChild()->AddChild();
  record->SetStrings(2, "x");
  ASSERT_EQ(Grid->GetRowFooterCount(record), 1);

  // Rows 1-3 the groups and the record, row 4 the footer of level 0, row 5 the summary footer over rows 1-4.
  CellMap cells = ReadCells(ExportXLS());
  EXPECT_EQ(At(cells, 4, 0).Type, 0x0201);
  EXPECT_EQ(At(cells, 4, 0).XF, 28);
  EXPECT_EQ(At(cells, 4, 1).Type, 0x0204);
  EXPECT_EQ(At(cells, 4, 1).XF, 27);
  // The footer's text stands in column 1 of the sheet, directly after one indent, and not under
  // NAME in column 2. The count over column 2 therefore does not take it in, although row 4 lies
  // within the formula's area.
  EXPECT_EQ(At(cells, 4, 1).Text, "1 & more");
  EXPECT_EQ(At(cells, 4, 2).Type, 0x0201);
  EXPECT_EQ(At(cells, 4, 2).XF, 28);
  EXPECT_EQ(Hex(At(cells, 5, 2).Text), "25 01 C0 04 C0 02 02 42 01 A9 00");

  std::string page = ExportHTML();
  EXPECT_NE(page.find("<TR class=\"RowFooter\" BGCOLOR=#0000FF><TD NOWRAP BGCOLOR=#00FF00 WIDTH=10></TD>"
                      "<TD NOWRAP ALIGN=\"LEFT\" COLSPAN=2>1 &amp; more</TD></TR>\r\n"),
            std::string::npos);
}

// A band none of whose columns show takes no column of the page or the sheet.
TEST_F(GridPageTest, ABandWithoutShownColumnsTakesNoColumn) {
  Grid->SetShowBands(true);
  Grid->Bands()->Add()->SetCaption("Empty");
  Grid->Bands()->Add()->SetCaption("Last");
  // Band 0 keeps Name, band 2 gets Qty, and band 1 is left with no column. Qty must still come
  // directly after Name, with "Last" over it in sheet column 1.
  Qty->SetBandIndex(2);
  Bind();
  const std::string page = ExportHTML();
  EXPECT_EQ(page.find("COLSPAN=0"), std::string::npos) << page;
  EXPECT_EQ(page.find("Empty"), std::string::npos) << page;
  EXPECT_NE(page.find("Last"), std::string::npos) << page;

  CellMap cells = ReadCells(ExportXLS());
  EXPECT_EQ(At(cells, 0, 1).Text, "Last");
  // Checks each cell in the sheet, blanks included, so a column reserved for the empty band would
  // be noticed even without a text in it.
  for (const auto& [place, cell] : cells) EXPECT_LT(place.second, 2) << "row " << place.first;
}

TEST_F(GridPageTest, BandsGiveACaptionRowOverTheirColumns) {
  Grid->SetShowBands(true);
  Grid->Bands()->Items(0)->SetCaption("A&B");
  Grid->Bands()->Add();
  Qty->SetBandIndex(1);
  Bind();
  std::string page = ExportHTML();
  // The height is read from the grid, because it depends on the font and is not a fixed number.
  const std::string height = " HEIGHT=" + std::to_string(Grid->BandHeight()) + ">";
  Grid->SetBandColor(TColor(0x808080));
  page = ExportHTML();
  EXPECT_NE(page.find("<TR VALIGN=\"TOP\" class=\"Band\" BGCOLOR=#808080><TD NOWRAP COLSPAN=1 ALIGN=\"CENTER\"" +
                      height + "A&amp;B</TD><TD NOWRAP COLSPAN=1 ALIGN=\"CENTER\"" + height +
                      "&nbsp;</TD></TR>\r\n<TR VALIGN=\"TOP\" class=\"Header\""),
            std::string::npos)
      << page;

  // The worksheet's band row: blanks in both columns, each band's caption over its first column.
  CellMap cells = ReadCells(ExportXLS());
  EXPECT_EQ(At(cells, 0, 0).Text, "A&B");
  EXPECT_EQ(At(cells, 0, 0).XF, 26);
  // The second band has no caption, yet its cell is a text cell: the caption record is written
  // over the blank for each band, with or without a text.
  EXPECT_EQ(At(cells, 0, 1).Type, 0x0204);
  EXPECT_EQ(At(cells, 0, 1).Text, "");
  EXPECT_EQ(At(cells, 1, 1).Text, "Qty");
}

// ---------------------------------------------------------------------------
// Memo texts over the bundled client, as the data window exports them.

namespace {

// Runs the export over a real query instead of the test dataset, with the memo read from a clob
// column. The base fixture supplies the session S and the dataset DS; the form owns the source and
// the grid made here.
class GridExportMemoTest : public oratest::TDataSetFixture {
protected:
  void SetUp() override {
    TDataSetFixture::SetUp();
    InitApplication();
    S->ExecSQL("create table NOTES (ID number(4), NOTE clob)", false);
    // Texts of 242 to 320 characters with every character the page escapes.
    oratest::InsertEach(S.get(),
                        "insert into NOTES values (:N, rpad('Note ' || :N || ' <b>&\"q\"</b> ', 240 + 2 * :N, 'xy'))",
                        40);
    S->Commit();
    DS->SQL()->SetText("select * from NOTES order by ID");
    Form = new TForm(nullptr);
    Source = new TDataSource(Form);
    Source->SetDataSet(DS.get());
    Grid = new TdxDBGrid(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 400, 200);
    // No columns are added by hand: the grid makes one for each field of the query, so ID is
    // column 0 and NOTE column 1 in the checks.
    Grid->SetDefaultFields(true);
    Grid->SetDataSource(Source);
    DS->Open();
  }
  void TearDown() override {
    // The form goes first, taking the grid and the data source with it, while the dataset they
    // point at still exists. The base teardown comes after that.
    delete Form;
    TDataSetFixture::TearDown();
  }
  std::vector<String> Texts() {
    // Reads the full memos through the fields, independently of the grid, and moves the dataset
    // back to its first record before returning.
    std::vector<String> texts;
    for (DS->First(); !DS->Eof(); DS->Next()) texts.push_back(DS->FieldByName("NOTE")->AsString());
    DS->First();
    return texts;
  }
  TTestDir Dir;
  TForm* Form = nullptr;
  TDataSource* Source = nullptr;
  TdxDBGrid* Grid = nullptr;
};

// Written separately from the exporter's own Escape, so that the page is not checked against the
// function that made it. Line breaks are left alone, which is enough because the notes contain
// none.
std::string EscapedForPage(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

TEST_F(GridExportMemoTest, MemoCellsHoldTheMemosTextNotItsKindsName) {
  const std::vector<String> texts = Texts();
  ASSERT_EQ(texts.size(), 40u);
  EXPECT_EQ(texts[0].size(), 242u);
  EXPECT_EQ(texts[39].size(), 320u);

  Grid->SaveToXLS(Dir.File("notes.xls"), true);
  KeepExport(Dir.File("notes.xls"));
  CellMap cells = ReadCells(ReadRecords(ReadTextFile(Dir.File("notes.xls"))));
  for (size_t r = 0; r < texts.size(); r++) {
    // Note N has 240 + 2 x N characters, so the first seven, up to 254, come through whole and
    // those from the eighth on, at 256, are cut. The page has no such limit and is searched for
    // the full text below.
    EXPECT_EQ(At(cells, int(r) + 1, 1).Text, texts[r].substr(0, 255)) << r;
    EXPECT_EQ(At(cells, int(r) + 1, 0).Number, double(r + 1));
  }

  Grid->SaveToHTML(Dir.File("notes.htm"), true);
  KeepExport(Dir.File("notes.htm"));
  const std::string page = ReadTextFile(Dir.File("notes.htm"));
  EXPECT_EQ(page.find("(MEMO)"), std::string::npos);
  for (size_t r = 0; r < texts.size(); r++)
    EXPECT_NE(page.find(">" + EscapedForPage(texts[r]) + "</FONT>"), std::string::npos) << r;
}

// ---------------------------------------------------------------------------
// Memo texts of loaded rows, read back as a spreadsheet program and a browser read them.

namespace {

// The non-empty cells of a file as (row, column) -> text, through python3 and
// a reader script that prints "row column hex-of-the-text" per cell.
std::map<std::pair<int, int>, std::string> ReadBack(const TTestDir& dir, const std::string& file,
                                                    const std::string& script) {
  // The script is written next to the exported files and closed before Python starts, so that its
  // text has reached the disk. Error output is joined to the normal output, and a failing script
  // shows its own message in the expectation on the exit status.
  const std::string path = dir.File("read_back.py");
  {
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(script.c_str(), f);
    std::fclose(f);
  }
  std::string out;
  if (std::FILE* p = popen(("/usr/bin/python3 " + path + " " + file + " 2>&1").c_str(), "r")) {
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << out;
  }
  std::map<std::pair<int, int>, std::string> cells;
  std::istringstream lines(out);
  int r, c;
  std::string hex;
  // Texts travel as hex digits so that blanks, quotes and line breaks in them cannot upset this
  // reading by words. Reading stops at the first line that does not fit the pattern. An empty text
  // would print nothing in its place and break it, which is why both scripts leave such cells out.
  while (lines >> r >> c >> hex) {
    std::string text;
    // Takes two digits at a time; the bound i + 1 keeps a stray last digit from being read as a
    // byte.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) text += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    cells[{r, c}] = text;
  }
  return cells;
}

// Keeps cells whose value is a string, so numbers are skipped, and encodes the text back to the
// Windows code page so that the bytes can be compared with those the test put in.
const char* const WorksheetReader = R"(import sys, xlrd
s = xlrd.open_workbook(sys.argv[1], encoding_override='cp1252').sheet_by_index(0)
for r in range(s.nrows):
    for c in range(s.ncols):
        v = s.cell_value(r, c)
        if isinstance(v, str) and v:
            print(r, c, v.encode('cp1252').hex())
)";

// Each table row's cells by their place in the row; a cell's text with its character references read.
const char* const PageReader = R"(import sys
from html.parser import HTMLParser
class Cells(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.row, self.col, self.text = -1, -1, None
    def handle_starttag(self, tag, attrs):
        if tag == 'tr': self.row, self.col = self.row + 1, -1
        if tag == 'td': self.col, self.text = self.col + 1, ''
    def handle_endtag(self, tag):
        if tag == 'td' and self.text is not None:
            t = self.text.replace('\xa0', '')
            if t: print(self.row, self.col, t.encode('cp1252').hex())
            self.text = None
    def handle_data(self, data):
        if self.text is not None: self.text += data
p = Cells()
p.feed(open(sys.argv[1], encoding='cp1252').read())
)";

}  // namespace

// A footer over more rows than a formula reaches: each summary is written as the number it comes to,
// as a spreadsheet program reads it.
TEST_F(GridExportTest, AFooterOverMoreRowsThanAFormulaReachesReadsAsItsNumbers) {
  // The records fill sheet rows 1 to 16400, past the 16383 a formula can name. With the header and
  // the footer the sheet has 16402 rows, the first number of the expected output.
  constexpr int Rows = 16400;
  DS->AddFieldDef("N", ftInteger);
  DS->AddFieldDef("F", ftFloat);
  // Each third F is null. The sum of N is 16400 x 16401 / 2 = 134488200. The multiples of three
  // number 5466, so F has 10934 values; they add up to 44832133.5, and the average is 4100.25.
  // Counting nulls as zeros would give a different average.
  for (int i = 1; i <= Rows; i++) DS->AddRow({i, i % 3 ? Variant(i / 2.0) : Variant(Null())});
  // Three columns show the same field, each with its own kind of summary, so one sheet checks all
  // five kinds; the footer's numbers come in the order of these two loops.
  for (TdxSummaryType type : {cstSum, cstMin, cstMax}) AddColumn("N", 40, taRightJustify, type);
  for (TdxSummaryType type : {cstAvg, cstCount}) AddColumn("F", 40, taRightJustify, type);
  Grid->SetShowSummaryFooter(true);
  Bind();
  Grid->SaveToXLS(Dir.File("long.xls"), true);
  // xlrd holds a sheet of this format to the 16,384 rows of its first reader, as it does not the later
  // ones (or this program): its row limit is lifted, the records are read as ever.
  const std::string script = R"(import sys, xlrd, xlrd.sheet
init = xlrd.sheet.Sheet.__init__
def lifted(self, *args, **kwargs):
    init(self, *args, **kwargs)
    self.utter_max_rows = 65536
xlrd.sheet.Sheet.__init__ = lifted
s = xlrd.open_workbook(sys.argv[1], encoding_override='cp1252').sheet_by_index(0)
print(s.nrows, ' '.join(repr(v) for v in s.row_values(s.nrows - 1)))
)";
  const std::string path = Dir.File("footer.py");
  {
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(script.c_str(), f);
    std::fclose(f);
  }
  std::string out;
  if (std::FILE* p = popen(("/usr/bin/python3 " + path + " " + Dir.File("long.xls") + " 2>&1").c_str(), "r")) {
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << out;
  }
  // The header, the rows, the footer: sum, min, max of N, the average and the count of F's values (a
  // third of its rows hold none).
  EXPECT_EQ(out, "16402 134488200.0 1.0 16400.0 4100.25 10934.0\n");
}

TEST_F(GridExportTest, LoadedRowsExportAMemosTextUnderEveryColumnKindGroupedOrNot) {
  DS->AddFieldDef("ID", ftInteger);
  DS->AddFieldDef("GRP", ftString, 10);
  DS->AddFieldDef("NOTE", ftMemo);
  std::vector<std::string> memos;
  // The special characters stand at the start, well within the 255 characters a sheet keeps. The
  // filling makes each memo 318 long, so the cut shows in the sheet while the page must hold the
  // whole.
  for (int i = 1; i <= 3; i++) {
    std::string memo = "Note " + std::to_string(i) + " <b>&\"x\"</b> ";
    while (memo.size() < 318) memo += char('a' + (memo.size() + i) % 26);
    memos.push_back(memo);
    // The second record belongs to another group, so grouping puts records 1 and 3 together and
    // the rows no longer follow the dataset's order. A memo fetched from the wrong record would
    // then show.
    DS->AddRow({i, i == 2 ? "two" : "one", String(memo)});
  }
  ASSERT_EQ(memos[0].size(), 318u);
  TdxDBGridColumn* group = AddColumn("GRP", 60, taLeftJustify);
  AddColumn("NOTE", 100, taLeftJustify);
  for (TClass kind : {TdxDBGridBlobColumn::StaticClass(), TdxDBGridMemoColumn::StaticClass()}) {
    auto* column = static_cast<TdxDBTreeListColumn*>(Grid->CreateColumn(kind));
    column->SetFieldName("NOTE");
    column->SetWidth(100);
  }
  Grid->SetKeyField("ID");
  Grid->SetOptions(Grid->Options() + TdxDBGridOptions{egoLoadAllRecords});
  Bind();
  ASSERT_TRUE(Grid->IsLoadAllMode());

  for (bool grouped : {false, true}) {
    SCOPED_TRACE(grouped ? "grouped" : "not grouped");
    // An index of -1 leaves the column ungrouped, so the same three loaded records are exported
    // first flat and then below group rows.
    group->SetGroupIndex(grouped ? 0 : -1);
    ASSERT_EQ(Grid->GroupColumnCount(), grouped ? 1 : 0);
    ASSERT_EQ(Grid->LoadedRecordCount(), 3);
    DS->First();
    const Variant current = DS->FieldByName("ID")->Value();

    Grid->SaveToXLS(Dir.File("memo.xls"), true);
    Keep("memo.xls");
    std::map<std::string, int> sheet;
    // Texts are counted without regard to their place, because grouping shifts rows and columns
    // between the two rounds.
    for (const auto& [at, text] : ReadBack(Dir, Dir.File("memo.xls"), WorksheetReader)) sheet[text]++;
    Grid->SaveToHTML(Dir.File("memo.htm"), true);
    Keep("memo.htm");
    std::map<std::string, int> page;
    for (const auto& [at, text] : ReadBack(Dir, Dir.File("memo.htm"), PageReader)) page[text]++;

    // Each record's memo under the plain, the blob and the memo column.
    for (const std::string& memo : memos) {
      // Three columns show the memo, so each text is expected three times: cut to 255 characters
      // in the sheet and complete in the page.
      EXPECT_EQ(sheet[memo.substr(0, 255)], 3) << memo;
      EXPECT_EQ(page[memo], 3) << memo;
    }
    EXPECT_EQ(sheet.count("(MEMO)") + page.count("(MEMO)"), 0u);
    // The dataset has to move to fetch the memos of each row, so its current record is compared
    // with the one noted before the exports.
    EXPECT_EQ(DS->FieldByName("ID")->Value(), current);
  }
  // Escaped in the page's text, not taken for markup.
  EXPECT_NE(ReadTextFile(Dir.File("memo.htm")).find("Note 1 &lt;b&gt;&amp;&quot;x&quot;&lt;/b&gt; "), std::string::npos);
}

// The rows of a load-all grid are what the export reads; the dataset it moves for memos
// is put back, so the rows are not read again from the records afterwards.
TEST_F(GridExportTest, ExportingLoadedRowsLeavesTheRowsAndTheFocusAsTheyWere) {
  DS->AddFieldDef("ID", ftInteger);
  DS->AddFieldDef("NAME", ftString, 20);
  DS->AddFieldDef("NOTE", ftMemo);
  for (int i = 1; i <= 3; i++) DS->AddRow({i, "name " + IntToStr(i), "note " + IntToStr(i)});
  AddColumn("ID", 64, taRightJustify);
  AddColumn("NAME", 100, taLeftJustify);
  AddColumn("NOTE", 100, taLeftJustify);
  Grid->SetKeyField("ID");
  Grid->SetOptions(Grid->Options() + TdxDBGridOptions{egoLoadAllRecords});
  Bind();
  ASSERT_EQ(Grid->LoadedRecordCount(), 3);
  // The middle record is chosen so that a dataset left at its start or at its end after the export
  // would be noticed.
  DS->Locate("ID", 2, {});
  TdxTreeListNode* focused = Grid->FocusedNode();
  ASSERT_TRUE(focused);
  ASSERT_EQ(focused->Strings(0), "2");
  // A text no record holds: reading the rows again would replace it.
  Grid->Items(0)->SetStrings(1, "kept");

  for (bool xls : {true, false}) {
    SCOPED_TRACE(xls ? "xls" : "htm");
    if (xls) Grid->SaveToXLS(Dir.File("rows.xls"), true);
    else Grid->SaveToHTML(Dir.File("rows.htm"), true);
    EXPECT_EQ(Grid->Items(0)->Strings(1), "kept");
    // The node itself is compared, not its text: had the rows been loaded again, the focus would
    // be on a newly made node.
    EXPECT_EQ(Grid->FocusedNode(), focused);
    EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 2);
  }
  EXPECT_NE(ReadTextFile(Dir.File("rows.htm")).find("kept"), std::string::npos);
  // The memo of the last record is in the page although the focus stayed on the second, so the
  // export did visit the other records and came back.
  EXPECT_NE(ReadTextFile(Dir.File("rows.htm")).find("note 3"), std::string::npos);
}
