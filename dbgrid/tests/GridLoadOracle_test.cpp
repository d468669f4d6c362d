// The load-all grid over the Oracle dataset of the bundled client, whose fields keep
// their values in place: a cell read straight from its field's value must hold the
// text and the value that the field's display text and Variant give.
#include <gtest/gtest.h>

#include "dbgrid/dxDBGrid.h"
#include "dbgrid/dxGrClms.h"
#include "oracle/tests/OracleTestEnv.h"
#include "platform/Forms.h"

using namespace oratest;

namespace {

// Counts the reads of its field's text.
class TCountingColumn : public TdxDBGridColumn {
  DECLARE_CLASS(TCountingColumn, TdxDBGridColumn)
  explicit TCountingColumn(TComponent* owner) : TdxDBGridColumn(owner) {}
  String GetFieldText() override {
    Reads++;
    return TdxDBGridColumn::GetFieldText();
  }
  Integer Reads = 0;
};

}  // namespace

IMPLEMENT_CLASS(TCountingColumn, p) {}

namespace {

// Awkward values: negatives, zero, NULLs, fractions of fifteen to seventeen digits, large
// and tiny exponents, texts that fill their field, dates at midnight and with times.
const char* const Rows[] = {
    "1, -5, -1234.5, 1/3, 'Smith', 'a note', to_date('2026-01-01', 'YYYY-MM-DD')",
    "2, 0, 0, -0.0001, 'x', null, to_date('2026-12-31 23:59:59', 'YYYY-MM-DD HH24:MI:SS')",
    "3, null, null, null, null, null, null",
    "4, 999, 9999999999.99, 2/3, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123', 'n', "
    "to_date('1900-02-28 12:00:00', 'YYYY-MM-DD HH24:MI:SS')",
    "5, -999, 0.01, 1e20, 'O''Brien', '', to_date('9999-12-31 00:00:01', 'YYYY-MM-DD HH24:MI:SS')",
    "6, 7, -0.99, 1.5e-7, ' lead', 'z', to_date('0001-01-01', 'YYYY-MM-DD')",
    "7, 8, 123456789.12, 123456789.123456789, 'trail ', 'y', to_date('2000-02-29 00:00:00', 'YYYY-MM-DD HH24:MI:SS')",
    "8, 9, 0.5, 1.2345678901234567e100, '\xE9', 'w', to_date('2024-06-15 01:02:03', 'YYYY-MM-DD HH24:MI:SS')",
    "9, 10, 2.25, -5e-100, 'q', 'v', to_date('2024-06-15 13:00:00', 'YYYY-MM-DD HH24:MI:SS')",
    "10, 11, -0.01, 0.1, 'r', 'u', to_date('2024-06-15 12:00:00', 'YYYY-MM-DD HH24:MI:SS')",
    "11, 12, 1, 99999999999999999, 's', 't', to_date('2024-06-15 00:00:00', 'YYYY-MM-DD HH24:MI:SS')",
};

class GridLoadOracleTest : public TDataSetFixture {
protected:
  void SetUp() override {
    TDataSetFixture::SetUp();
    InitApplication();
    S->Preferences()->SetSmallIntPrecision(4);
    S->ExecSQL("create table VALS (ID number(6), SMALL number(3), AMOUNT number(12,2), RATIO number, "
               "NAME varchar2(30), NOTE varchar2(30), SHIPPED date)",
               false);
    for (const char* Row : Rows) S->ExecSQL(String("insert into VALS values (") + Row + ")", false);
    S->Commit();
    DS->SQL()->SetText("select * from VALS order by ID");
    DS->SetReadBuffer(4);
    Form = new TForm(nullptr);
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(0, 0, 600, 300);
    Source = new TDataSource(Form);
    Source->SetDataSet(DS.get());
    Grid = new TdxDBGrid(Form);
    Grid->SetParent(Form);
    Grid->SetAlign(alClient);
    DS->Open();
    Grid->Updating([&] {
      for (Integer i = 0; i < DS->FieldCount(); i++) {
        auto* column = static_cast<TdxDBGridColumn*>(Grid->CreateColumn(TCountingColumn::StaticClass()));
        column->SetFieldName(DS->Fields()->Fields(i)->FieldName());
      }
      // A column kind whose text is its own: the general way reads it.
      auto* memo = static_cast<TdxDBTreeListColumn*>(Grid->CreateColumn(TdxDBGridMemoColumn::StaticClass()));
      memo->SetFieldName("NAME");
    });
    DS->Close();
    Grid->SetKeyField("ID");
    Grid->SetOptions(Grid->Options() + TdxDBGridOptions{egoLoadAllRecords});
    Grid->SetDataSource(Source);
  }
  void TearDown() override {
    delete Form;
    TDataSetFixture::TearDown();
  }

  TCountingColumn* Counting(Integer index) { return dynamic_cast<TCountingColumn*>(Grid->Columns(index)); }

  // Loads the grid afresh (the dataset opened again, or refreshed with the fields it has) and
  // holds every cell against what the general way gives for its record; the number of the
  // columns whose texts the general way read.
  Integer LoadAndCompare(const char* Case, bool reopen = true) {
    SCOPED_TRACE(Case);
    if (reopen) DS->Close();
    for (Integer c = 0; c < Grid->ColumnCount(); c++)
      if (TCountingColumn* column = Counting(c)) column->Reads = 0;
    if (reopen) DS->Open();
    else DS->Refresh();
    EXPECT_EQ(Grid->Count(), Integer(std::size(Rows)));
    Integer general = 0;
    for (Integer c = 0; c < Grid->ColumnCount(); c++)
      if (TCountingColumn* column = Counting(c)) {
        EXPECT_TRUE(column->Reads == 0 || column->Reads == Grid->Count()) << column->FieldName();
        general += column->Reads > 0 ? 1 : 0;
      }
    Integer row = 0;
    for (DS->First(); !DS->Eof(); DS->Next(), row++) {
      auto* node = static_cast<TdxDBGridNode*>(Grid->Items(row));
      for (Integer c = 0; c < Grid->ColumnCount(); c++) {
        TdxDBTreeListColumn* column = Grid->DBColumns(c);
        TField* field = column->Field();
        const String text = column->VariantToText(Variant(column->GetFieldText()));
        EXPECT_EQ(String(node->TextView(c)), text) << "row " << row << " " << field->FieldName();
        const bool keeps = column->GetValueVarType() != varString;
        const Variant want = keeps ? field->Value() : Null();
        const Variant got = node->CellValue(c);
        EXPECT_EQ(node->HasCellValue(c), keeps) << "row " << row << " " << field->FieldName();
        EXPECT_EQ(got.VType(), want.VType()) << "row " << row << " " << field->FieldName();
        if (!want.IsNull() && got.VType() == want.VType()) {
          EXPECT_EQ(got.AsDouble(), want.AsDouble()) << "row " << row << " " << field->FieldName();
        }
      }
    }
    return general;
  }

  TForm* Form = nullptr;
  TDataSource* Source = nullptr;
  TdxDBGrid* Grid = nullptr;
};

}  // namespace

TEST_F(GridLoadOracleTest, CellsReadInPlaceHoldWhatTheFieldsTextsAndValuesGive) {
  struct TRestore {
    TFormatSettings Saved = FormatSettings;
    ~TRestore() { FormatSettings = Saved; }
  } Restore;
  // Every field of the program's settings is read in place.
  EXPECT_EQ(LoadAndCompare("the program's settings"), 0);
  EXPECT_EQ(DS->FieldByName("SMALL")->DataType(), ftSmallint);
  EXPECT_EQ(DS->FieldByName("ID")->DataType(), ftInteger);
  EXPECT_EQ(DS->FieldByName("RATIO")->DataType(), ftFloat);
  EXPECT_EQ(DS->FieldByName("SHIPPED")->DataType(), ftDateTime);

  FormatSettings.ShortDateFormat = "dd.MM.yyyy";
  FormatSettings.LongTimeFormat = "HH:mm:ss";
  FormatSettings.DateSeparator = '.';
  FormatSettings.DecimalSeparator = ',';
  EXPECT_EQ(LoadAndCompare("another country's"), 0);

  // A date format of no usual form writes its dates the general way, in place all the same.
  FormatSettings.ShortDateFormat = "dddd d mmmm yyyy";
  EXPECT_EQ(LoadAndCompare("a long date"), 0);

  // A display format or a text event leaves the field's own text to the general way.
  static_cast<TFloatField*>(DS->FieldByName("AMOUNT"))->SetDisplayFormat("#,##0.000");
  static_cast<TDateTimeField*>(DS->FieldByName("SHIPPED"))->SetDisplayFormat("yyyy/mm/dd hh:nn");
  static_cast<TIntegerField*>(DS->FieldByName("ID"))->SetDisplayFormat("000");
  DS->FieldByName("NOTE")->OnGetText = [](TField* sender, String& text, bool) { text = "<" + sender->AsString() + ">"; };
  EXPECT_EQ(LoadAndCompare("formats and events", false), 4);
  EXPECT_EQ(Grid->GetCellText(Grid->Items(0), 0), "001");
  EXPECT_EQ(Grid->GetCellText(Grid->Items(0), 5), "<a note>");
}
