// The database window over the sample: schemas, their tables and views, the
// columns of the current one, the search by pattern, and the one window
// shown again across logins.
#include "app/uDBA.h"

#include "AppTestEnv.h"

using namespace apptest;

namespace {

class DBATest : public TAppTest {
protected:
  void TearDown() override {
    delete frmDBA;
    TAppTest::TearDown();
  }
  static std::vector<String> Column(TDataSet* D, const String& Field) {
    std::vector<String> V;
    TBookmark Mark = D->GetBookmark();
    for (D->First(); !D->Eof(); D->Next()) V.push_back(D->FieldByName(Field)->AsString());
    D->GotoBookmark(Mark);
    D->FreeBookmark(Mark);
    return V;
  }
  // The schema chosen from the list, or typed when the list does not hold it.
  static void Choose(TfrmDBA* W, const String& Schema) {
    W->SchemaList->SetItemIndex(W->SchemaList->Items()->IndexOf(Schema));
    if (W->SchemaList->ItemIndex() < 0) W->SchemaList->SetText(Schema);
    W->SchemaListChange(W->SchemaList);
  }
  static String Current(TfrmDBA* W) { return W->qTables->FieldByName("NAME")->AsString(); }
  // "Open Database Lookup", on the tool bar of the "Create Drill Down" group.
  static void OpenLookup(TfrmMain* M) {
    M->DCGroupBar1->SetActiveGroupIndex(1);
    Application->ProcessMessages();
    Click(M->BtnDBA);
  }
};

TEST_F(DBATest, SchemasTablesAndColumnsOfTheSample) {
  AsUser("admin", [&](TfrmMain* M) {
    OpenLookup(M);
    TfrmDBA* W = frmDBA;
    ASSERT_NE(W, nullptr);
    EXPECT_EQ(W->Name(), "frmDBA");
    EXPECT_EQ(W->Owner(), Application);
    // Not modal: the button has returned with both windows usable.
    EXPECT_TRUE(W->Visible());
    EXPECT_TRUE(M->Enabled());
    EXPECT_EQ(W->Caption(), "frmDBA");
    EXPECT_EQ(W->Width(), 359);
    EXPECT_EQ(W->Height(), 439);
    EXPECT_EQ(W->Left(), (Screen->Width() - 359) / 2);
    EXPECT_EQ(W->SchemaList->Items()->Text(), "QORVEX\r\nSTAFF\r\n");
    EXPECT_EQ(W->qSchema->Session(), M->OracleSession1);

    Choose(W, "STAFF");
    EXPECT_EQ(Column(W->qTables, "NAME"), (std::vector<String>{"DEPARTMENTS", "EMPLOYEES", "EMP_DIRECTORY"}));
    EXPECT_EQ(Column(W->qTables, "TYPE"), (std::vector<String>{"TABLE", "TABLE", "VIEW"}));
    ASSERT_TRUE(W->qTables->Locate("NAME", "EMPLOYEES", {}));
    EXPECT_EQ(Column(W->qColumns, "NAME"),
              (std::vector<String>{"EMP_ID", "NAME", "JOB", "MGR_ID", "HIRE_DATE", "SALARY", "DEPT_ID"}));
    // For a person to look at (VELTRANE_PNG_DIR): STAFF chosen, EMPLOYEES current.
    cctest::savePng(W, "database-window.png");
    // The splitter, 3 high across the window, parts the two grids.
    EXPECT_EQ(W->Splitter1->BoundsRect(), (TRect{0, 228, 351, 231}));
    EXPECT_EQ(W->DBGrid1->BoundsRect().Bottom, W->Splitter1->Top());
    EXPECT_EQ(W->DBGrid2->Top(), W->Splitter1->BoundsRect().Bottom);
    W->qTables->First();
    EXPECT_EQ(Column(W->qColumns, "NAME").size(), 3u);

    // Searches: the pattern's first match, then the next; none leaves the row.
    struct Step {
      const char* Pattern;
      bool First;
      const char* Current;
    } Steps[] = {
        {"EMP*", true, "EMPLOYEES"},     {"EMP*", false, "EMP_DIRECTORY"}, {"EMP*", false, "EMP_DIRECTORY"},
        {"DEP?RTMENTS", true, "DEPARTMENTS"}, {"emp*", true, "DEPARTMENTS"},  {"", false, "DEPARTMENTS"},
        {"*", false, "EMPLOYEES"},
    };
    for (const Step& S : Steps) {
      SCOPED_TRACE(String(S.Pattern) + (S.First ? " first" : " next"));
      W->edFindTable->SetText(S.Pattern);
      Click(S.First ? W->sBtnFindFirst : W->sBtnFindNext);
      EXPECT_EQ(Current(W), S.Current);
    }

    // A schema without tables or views: both grids empty.
    Choose(W, "NOBODY");
    EXPECT_TRUE(W->qTables->IsEmpty());
    EXPECT_TRUE(W->qColumns->IsEmpty());

    // Closing hides it; the button shows the same window with the whole list.
    W->Close();
    Application->ProcessMessages();
    EXPECT_EQ(frmDBA, W);
    EXPECT_FALSE(W->Visible());
    OpenLookup(M);
    EXPECT_EQ(frmDBA, W);
    EXPECT_TRUE(W->Visible());
    EXPECT_EQ(W->SchemaList->Items()->Count(), 2);
  });
  // After the main window went and a new login, the same window reads
  // through the new main window's session; meanwhile, logged off, it is out of
  // sight, as it has no session to read through.
  TfrmDBA* W = frmDBA;
  ASSERT_NE(W, nullptr);
  EXPECT_FALSE(W->Visible());
  AsUser("admin", [&](TfrmMain* M) {
    OpenLookup(M);
    EXPECT_EQ(frmDBA, W);
    EXPECT_EQ(W->qTables->Session(), M->OracleSession1);
    Choose(W, "QORVEX");
    std::vector<String> Tables = Column(W->qTables, "NAME");
    EXPECT_NE(std::find(Tables.begin(), Tables.end(), "UDDSQL"), Tables.end());
    EXPECT_NE(std::find(Tables.begin(), Tables.end(), "CUSTOMERS"), Tables.end());
  });
  for (const TBox& B : Boxes) ADD_FAILURE() << B.Text;
}

}  // namespace
