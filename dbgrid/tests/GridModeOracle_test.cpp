// The grid in grid mode over the Oracle dataset of the bundled client, set up
// as the data window sets up its grid: the fields' columns, the data window's
// options, a dataset that fetches 25 rows at a time.
#include <gtest/gtest.h>

#include "dbgrid/dxDBGrid.h"
#include "oracle/tests/OracleTestEnv.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "platform/tests/TestFiles.h"
#include "dbgrid/tests/BiffReader.h"

using namespace oratest;

namespace {

constexpr Integer Rows = 120;

class GridModeOracleTest : public TDataSetFixture {
protected:
  void SetUp() override {
    TDataSetFixture::SetUp();
    InitApplication();
    S->ExecSQL("create table ORDERS (ID number(6), CUSTOMER varchar2(20), AMOUNT number(10,2), SHIPPED date)", false);
    InsertEach(S.get(),
               "insert into ORDERS values (:N, 'Customer ' || :N, :N * 12.5, to_date('01-JAN-2026') + :N)", Rows);
    S->Commit();
    DS->SQL()->SetText("select * from ORDERS order by ID");
    DS->SetReadBuffer(25);
    Form = new TForm(nullptr);
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(0, 0, 460, 240);
    Form->Font()->SetName("Arial");
    Form->Font()->SetHeight(-13);
    Source = new TDataSource(Form);
    Source->SetDataSet(DS.get());
    Grid = new TdxDBGrid(Form);
    Grid->SetParent(Form);
    Grid->SetAlign(alClient);
    Grid->SetDefaultFields(true);
    Grid->SetOptions(TdxDBGridOptions{egoColumnSizing, egoColumnMoving, egoTabThrough, egoRowSelect,
                                      egoConfirmDelete, egoCanNavigation, egoCancelOnExit, egoImmediateEditor,
                                      egoCanInsert, egoExtCustomizing, egoSmartReload, egoSmartRefresh, egoIndicator});
    Grid->SetDataSource(Source);
    Form->Show();
    DS->Open();
    Application->ProcessMessages();
  }
  void TearDown() override {
    delete Form;
    TDataSetFixture::TearDown();
  }
  String Cell(Integer row, Integer column) { return Grid->GetCellText(Grid->Items(row), column); }
  TForm* Form = nullptr;
  TDataSource* Source = nullptr;
  TdxDBGrid* Grid = nullptr;
};

}  // namespace

TEST_F(GridModeOracleTest, RowsComeFromTheFetchedRecordsAndPagingFetchesMore) {
  ASSERT_EQ(Grid->ColumnCount(), 4);
  Integer page = Grid->GetVisibleRowCount();
  ASSERT_GT(page, 3);
  EXPECT_EQ(Grid->Count(), page);
  EXPECT_EQ(Cell(0, 1), "Customer 1");
  EXPECT_EQ(Cell(page - 1, 0), IntToStr(page));
  EXPECT_EQ(Cell(2, 2), "37.5");

  for (Integer i = 0; i < 5; i++) Grid->Perform(WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(DS->RecNo(), 5 * page + 1);
  EXPECT_EQ(Grid->FocusedNode()->Index(), Grid->DataLink()->ActiveRecord());
  Grid->Perform(WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), Rows);
  EXPECT_EQ(Cell(page - 1, 1), "Customer 120");
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  GetScrollInfo(Grid->Handle(), SB_VERT, &si);
  EXPECT_EQ(si.nMax, Rows + page - 1);
  EXPECT_EQ(si.nPos, Rows);
  Grid->Perform(WM_VSCROLL, SB_TOP, 0);
  DS->MoveBy(30);
  cctest::savePng(Form, "dbgrid-grid-mode-oracle.png");
}

TEST_F(GridModeOracleTest, ADoubleClickLeavesTheDatasetOnTheClickedRecord) {
  struct Drill : TObject {
    TDataSet* DS = nullptr;
    Variant Customer;
    void DblClick(TObject*) { Customer = DS->FieldByName("CUSTOMER")->Value(); }
  } drill;
  drill.DS = DS.get();
  Grid->OnDblClick = TNotifyEvent(&drill, &Drill::DblClick);
  DS->MoveBy(40);
  TRect rows = Grid->GetRowsRect();
  Integer h = Grid->DefaultRowHeight();
  Integer expected = DS->FieldByName("ID")->AsInteger() - Grid->DataLink()->ActiveRecord() + 2;
  cctest::doubleClick(Grid, rows.Left + 40, rows.Top + 2 * h + h / 2);
  EXPECT_EQ(drill.Customer, Variant("Customer " + IntToStr(expected)));
}

// A query that fails to open (a bad value for a variable) leaves the grid of
// the window it runs in without rows or columns, and the grid paints all of
// itself: nothing of what stood on the screen before stays.
TEST_F(GridModeOracleTest, AQueryThatFailsToOpenLeavesAnEmptyGridPaintedWhole) {
  DS->MoveBy(30);
  DS->Close();
  DS->SQL()->SetText("select ID, AMOUNT from ORDERS where AMOUNT >= :A order by ID");
  DS->DeclareVariable("A", otString);
  DS->SetVariable("A", "abc");
  EXPECT_EQ(oratest::ErrorOf([&] { DS->Open(); }).substr(0, 9), "ORA-01722");
  EXPECT_FALSE(DS->Active());
  Application->ProcessMessages();
  EXPECT_EQ(Grid->ColumnCount(), 0);
  EXPECT_EQ(Grid->Count(), 0);
  // Red over the whole grid, then a paint: no red is left.
  TRect client = Grid->ClientRect();
  HDC dc = GetDC(Grid->Handle());
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &client, red);
  DeleteObject(red);
  Grid->Invalidate();
  UpdateWindow(Grid->Handle());
  Integer left = 0;
  for (Integer y = client.Top; y < client.Bottom; y += 2)
    for (Integer x = client.Left; x < client.Right; x += 2)
      if (GetPixel(dc, x, y) == RGB(255, 0, 0)) ++left;
  ReleaseDC(Grid->Handle(), dc);
  EXPECT_EQ(left, 0);
}

// A node of more rows than a worksheet holds, in a window that has fetched only what it showed: the
// export fetches the rest as it writes them, says how far it has come, and fails on the row past the
// sheet's last, dropping what it wrote: the user's file of that name keeps its bytes.
TEST_F(GridModeOracleTest, AWorksheetExportOfMoreRowsThanFitFailsAndKeepsTheFile) {
  S->ExecSQL("create table MANY (ID number(6))", false);
  InsertEach(S.get(), "insert into MANY values (:N)", 70000);
  S->Commit();
  DS->Close();
  DS->QueryAllRecords = false;
  DS->SQL()->SetText("select ID from MANY");
  DS->Open();
  Application->ProcessMessages();
  ASSERT_TRUE(Grid->IsGridMode());
  DS->MoveBy(5);
  const Integer recNo = DS->RecNo();
  ASSERT_LT(DS->RecordCount(), 100);

TTestDir Dir;
  const std::string Path = Dir.File("Many rows.xls");
  WriteTextFile(Path, "the user's sheet");
  struct Progress : TObject {
    std::vector<Integer> Told;
    Integer Done = 0;
    void Tell(TObject*, Integer Rows, bool AtEnd) {
      Told.push_back(Rows);
      Done += AtEnd ? 1 : 0;
    }
  } progress;
  Grid->OnExportProgress = TdxExportProgressEvent(&progress, &Progress::Tell);
  String Error;
  try {
    Grid->SaveToXLS(Path, true);
  } catch (const Exception& E) {
    Error = E.Message();
  }
  EXPECT_EQ(Error, "The export to " + Path + " was abandoned and the old file kept: The worksheet is full: it holds "
                   "at most 65536 rows, and the grid has more to export.");
  EXPECT_EQ(ReadTextFile(Path), "the user's sheet");
  EXPECT_TRUE(LeftTemporaryFiles(Dir.Path()).empty());
  // Told every thousand rows written, and once more when the sheet was full: the header row and
  // 65,535 records.
  ASSERT_EQ(progress.Told.size(), 66u);
  EXPECT_EQ(progress.Told[0], 1000);
  EXPECT_EQ(progress.Told[64], 65000);
  EXPECT_EQ(progress.Told.back(), 65535);
  EXPECT_EQ(progress.Done, 1);
  EXPECT_EQ(DS->RecNo(), recNo);
  EXPECT_FALSE(DS->ControlsDisabled());

  // Rows that fit are all written, those fetched for the count and those fetched before.
  progress.Told.clear();
  DS->Close();
  DS->SQL()->SetText("select ID from MANY where ID <= 2500 order by ID");
  DS->Open();
  ASSERT_LT(DS->RecordCount(), 100);
  Grid->SaveToXLS(Path, true);
  CellMap Cells = ReadCells(ReadRecords(ReadTextFile(Path)));
  EXPECT_EQ(At(Cells, 1, 0).Number, 1);
  EXPECT_EQ(At(Cells, 2500, 0).Number, 2500);
  EXPECT_EQ(Cells.count({2501, 0}), 0u);
  EXPECT_EQ(progress.Told, (std::vector<Integer>{1000, 2000, 2500}));
}

// The records' values are read in place, straight from the fetched rows: each cell is what its field
// reads, a null a blank number or an empty text, a text as long as its column whole.
TEST_F(GridModeOracleTest, AWorksheetExportWritesWhatTheFieldsRead) {
  DS->Close();
  DS->SQL()->SetText("select ID, case when mod(ID, 3) = 0 then null else ID * 7 end N, "
                     "case when mod(ID, 4) = 0 then null else AMOUNT end AMOUNT, "
                     "case when mod(ID, 5) = 0 then null else rpad(CUSTOMER, 20, 'x') end CUSTOMER, "
                     "case when mod(ID, 6) = 0 then null else SHIPPED end SHIPPED from ORDERS order by ID");
  DS->Open();
  Application->ProcessMessages();
  ASSERT_TRUE(Grid->IsGridMode());
  ASSERT_EQ(Grid->ColumnCount(), 5);
  const char* inPlace;
  ASSERT_TRUE(DS->FieldByName("CUSTOMER")->ValueInPlace(inPlace));
  TTestDir Dir;
  const std::string Path = Dir.File("Orders.xls");
  Grid->SaveToXLS(Path, true);
  CellMap Cells = ReadCells(ReadRecords(ReadTextFile(Path)));
  Integer Row = 1;
  DS->DisableControls();
  for (DS->First(); !DS->Eof(); DS->Next(), Row++)
    for (Integer C = 0; C < 5; C++) {
      TField* F = DS->Fields()->Fields(C);
      SCOPED_TRACE(F->FieldName() + " of row " + IntToStr(Row));
      const BiffCell Cell = At(Cells, Row, C);
      const TFieldType Type = F->DataType();
      const bool Integral = Type == ftInteger || Type == ftSmallint || Type == ftWord;
      if ((Integral || Type == ftFloat) && F->IsNull()) {
        EXPECT_EQ(Cell.Type, 0x0201);
      } else if (Integral || Type == ftFloat) {
        EXPECT_EQ(Cell.Type, Integral ? 0x027E : 0x0203);
        EXPECT_EQ(Cell.Number, Integral ? F->AsInteger() : F->AsFloat());
      } else {
        EXPECT_EQ(Cell.Type, 0x0204);
        EXPECT_EQ(Cell.Text, F->DisplayText());
      }
    }
  DS->EnableControls();
  EXPECT_EQ(Row, Rows + 1);
  EXPECT_EQ(At(Cells, 1, 3).Text, "Customer 1xxxxxxxxxx");
  EXPECT_EQ(At(Cells, 5, 3).Text, "");
  EXPECT_EQ(At(Cells, 4, 2).Type, 0x0201);
}

// A query whose fetch fails part way: the rows it gave stay, and every later fetch, Last and export
// raises the error it met rather than taking it for the end of the rows, whatever the client answers
// afterwards, until the query runs again.
TEST_F(GridModeOracleTest, AFetchThatFailedIsNeverTakenForTheEndOfTheRows) {
  DS->Close();
  DS->QueryAllRecords = false;
  DS->SQL()->SetText("select level N, 1 / (level - 300) X from dual connect by level <= 700");
  DS->Open();
  Application->ProcessMessages();
  ASSERT_TRUE(Grid->IsGridMode());
  const String Divisor = "ORA-01476: divisor is equal to zero";
  EXPECT_EQ(ErrorOf([&] { DS->Last(); }), Divisor);
  const Integer Fetched = DS->RecordCount();
  EXPECT_EQ(Fetched, 275);
  // The server would say the cursor is out of sequence, the bundled client too; one that answers
  // "no more rows" changes nothing either.
  TFetchCalls Calls;
  OCI.OCIStmtFetch = [](OCIStmt*, OCIError*, ub4, ub2, ub4) -> sword { return OCI_NO_DATA; };
  EXPECT_EQ(ErrorOf([&] { DS->Last(); }), Divisor);
  EXPECT_EQ(ErrorOf([&] { DS->MoveBy(1000); }), Divisor);
  EXPECT_EQ(DS->RecordCount(), Fetched);
  Application->ProcessMessages();
  EXPECT_GT(Grid->Count(), 0);

  TTestDir Dir;
  for (const char* Name : {"Failing.xls", "Failing.htm"}) {
    SCOPED_TRACE(Name);
    const std::string Path = Dir.File(Name);
    WriteTextFile(Path, "the user's file");
    const String Error = ErrorOf([&] {
      if (std::string(Name).ends_with(".xls")) Grid->SaveToXLS(Path, true);
      else Grid->SaveToHTML(Path, true);
    });
    EXPECT_EQ(Error, "The export to " + Path + " was abandoned and the old file kept: " + Divisor);
    EXPECT_EQ(ReadTextFile(Path), "the user's file");
    EXPECT_TRUE(LeftTemporaryFiles(Dir.Path()).empty());
  }
  EXPECT_FALSE(DS->ControlsDisabled());

  // Run again, the query fetches anew.
  OCI.OCIStmtFetch = TFetchCalls::Real;
  DS->Close();
  DS->SQL()->SetText("select level N from dual connect by level <= 700");
  DS->Open();
  DS->Last();
  EXPECT_EQ(DS->FieldByName("N")->AsInteger(), 700);
}
