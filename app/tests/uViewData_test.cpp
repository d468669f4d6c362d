// Running nodes into data windows docked in the main window's tabs, drilling
// down from a row into a child node, and the shared filter dialog, on the
// sample through synthetic input and the dialog hooks.
#include "app/uViewData.h"

#include "AppTestEnv.h"
#include "app/uMultiChoice.h"
#include "app/uQParams.h"
#include "app/uValueList.h"
#include "app/ufrmFilter.h"
#include "ReportFiles.h"
#include "report/FR_View.h"

using namespace apptest;

namespace {

class ViewDataTest : public TAppTest {
protected:
  void TearDown() override {
    delete frmFilter;
    TAppTest::TearDown();
  }
  // Double-clicks the root node named Description in the root list.
  static void RunRoot(TfrmMain* M, const String& Description) {
    Integer Row = 0;
    for (M->qPick->First(); !M->qPick->Eof(); M->qPick->Next()) {
      ++Row;
      if (M->qPick->FieldByName("DESCRIPTION")->AsString() == Description) break;
    }
    ASSERT_FALSE(M->qPick->Eof()) << Description;
    TRect R = M->DBGrid1->CellRect(1, Row);
    cctest::doubleClick(M->DBGrid1, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
    Application->ProcessMessages();
  }
  // Answers the parameter dialog with Values typed row by row; a value "@North"
  // is chosen from the row's value list instead.
  void AnswerParams(std::vector<String> Values, TModalResult Result = mrOk) {
    Hook<TfrmQParams>([this, Values, Result](TfrmQParams* D) {
      Asked.clear();
      for (Integer R = 1; R < D->SG->RowCount(); ++R) {
        Asked.push_back(D->SG->Cells[0][R]);
        if (size_t(R - 1) >= Values.size()) continue;
        const String V = Values[size_t(R - 1)];
        if (V.empty() || V[0] != '@') {
          D->SG->Cells[2][R] = V;
          continue;
        }
        Choose = V.substr(1);
        const TRect Cell = D->SG->CellRect(0, R);
        D->SGMouseUp(D->SG, mbRight, {}, Cell.Left + 2, Cell.Top + 2);
      }
      return Result;
    });
    Hook<TfrmValueList>([this](TfrmValueList* L) {
      L->ListBox1->SetItemIndex(L->ListBox1->Items()->IndexOf(Choose));
      return mrOk;
    });
  }
  // The choice of child nodes answered with the one named Description (Cancel
  // still takes the row the dialog is on).
  void ChooseChild(const String& Description, TModalResult Result = mrOk) {
    Hook<TfrmMultiChoice>([Description, Result](TfrmMultiChoice* D) {
      D->DataSource1->DataSet()->Locate("DESCRIPTION", Description, {});
      return Result;
    });
  }
  // Double-clicks the data window's grid on the row whose Field is Value.
  static void DrillDown(TfrmChild* C, const String& Field, const Variant& Value) {
    if (!Field.empty()) {
      ASSERT_TRUE(C->qRun->Locate(Field, Value, {}));
    }
    C->dxDBGrid1DblClick(C);
    Application->ProcessMessages();
  }
  static std::vector<String> Column(TDataSet* D, const String& Field) {
    std::vector<String> V;
    for (D->First(); !D->Eof(); D->Next()) V.push_back(D->FieldByName(Field)->AsString());
    return V;
  }
  // The save dialog answered with Path.
  static void SaveAs(const String& Path) {
    SetCommonDialogHook([Path](TCommonDialogRequest& R) {
      EXPECT_EQ(R.Kind, cdkSave);
      EXPECT_EQ(R.Filter, "");
      EXPECT_EQ(R.DefaultExt, "");
      R.FileName = Path;
      return true;
    });
  }
  // The worksheet as the Debian package python3-xlrd reads it: the caption row,
  // then ORDER_ID, STATUS and AMOUNT of each row.
  static String ReadWorkbook(const String& Path) {
    const String Cmd = "/usr/bin/python3 -c \"import xlrd\n"
                       "s = xlrd.open_workbook('" + Path + "', encoding_override='cp1252').sheet_by_index(0)\n"
                       "print(s.row_values(0))\n"
                       "for r in range(1, s.nrows): v = s.row_values(r); print([v[0], v[3], v[4]])\" 2>&1";
    FILE* P = popen(Cmd.c_str(), "r");
    String Out;
    char Buf[256];
    while (size_t N = fread(Buf, 1, sizeof Buf, P)) Out.append(Buf, N);
    pclose(P);
    return Out;
  }
  static String ActiveTab(TfrmMain* M) { return M->PageControl1->ActivePage()->Caption(); }
  std::vector<String> Asked;
  String Choose;
};

TEST_F(ViewDataTest, TheMainRoadRunsDrillsDownFiltersAndCloses) {
  AnswerParams({"Arden", "@North"});
  std::vector<String> Offered;
  Hook<TfrmMultiChoice>([&](TfrmMultiChoice* D) {
    EXPECT_EQ(D->Caption(), "Please Pick a Drill Down Option");
    TDataSet* Children = D->DataSource1->DataSet();
    Offered = Column(Children, "DESCRIPTION");
    EXPECT_TRUE(Children->Locate("DESCRIPTION", "Orders of customer", {}));
    cctest::savePng(D, "multi-choice.png");
    Click(D->btnOK);
    return mrNone;
  });
  AsUser("admin", [&](TfrmMain* M) {
    RunRoot(M, "Customers");
    EXPECT_EQ(Asked, (std::vector<String>{"LIKE_NAME", "LIKE_REGION"}));
    EXPECT_EQ(Rows("select NODE_ID, MSG from RUNLOG"), std::vector<String>{"1|CUSTOMERS OPENED"});
    ASSERT_EQ(M->PageControl1->PageCount(), 2);
    EXPECT_EQ(ActiveTab(M), "Customers");
    EXPECT_EQ(M->PageControl1->ActivePage()->ImageIndex(), 0);
    TfrmChild* Sales1 = FindChildForm("SALES1");
    ASSERT_NE(Sales1, nullptr);
    EXPECT_EQ(Sales1->Parent(), M->PageControl1->ActivePage());
    EXPECT_EQ(Sales1->Align(), alClient);
    EXPECT_TRUE(Sales1->Visible());
    EXPECT_EQ(Sales1->lbParent->Caption(), "Customers");
    EXPECT_EQ(Sales1->VisibleColumns(), (std::vector<String>{"CUST_ID", "NAME", "CITY", "REGION"}));
    EXPECT_EQ(Column(Sales1->qRun, "CUST_ID"), (std::vector<String>{"13", "12"}));
    EXPECT_EQ(Column(Sales1->qRun, "NAME"), (std::vector<String>{"Arden Logistics", "Arden Supplies"}));
    EXPECT_TRUE(Sales1->ChildSession->Connected());
    EXPECT_NE(Sales1->ChildSession, M->OracleSession1);
    EXPECT_TRUE(Sales1->btnDesignReport->Enabled());
    // Customers has children: the grid shows the drill-down cursor.
    EXPECT_EQ(Sales1->GridCursor(), DrillDownCursor);
    EXPECT_NE(Screen->Cursors(DrillDownCursor), Screen->Cursors(crDefault));

    // Customer 12 is the second row shown; a user double-clicks it.
    Sales1->qRun->First();
    TPoint P = Sales1->GridRowPoint(1);
    cctest::doubleClick(Sales1->GridControl(), P.X, P.Y);
    Application->ProcessMessages();
    EXPECT_EQ(Offered, (std::vector<String>{"Orders of customer", "Revenue by year"}));
    ASSERT_EQ(M->PageControl1->PageCount(), 3);
    EXPECT_EQ(ActiveTab(M), "Orders of customer");
    TfrmChild* Sales2 = FindChildForm("SALES2");
    ASSERT_NE(Sales2, nullptr);
    EXPECT_EQ(Sales2->lbParent->Caption(), "CUST_ID:12; ");
    EXPECT_EQ(Column(Sales2->qRun, "ORDER_ID"), (std::vector<String>{"50001", "50002", "50003"}));
    EXPECT_EQ(Rows("select NODE_ID, MSG from RUNLOG order by NODE_ID"),
              (std::vector<String>{"1|CUSTOMERS OPENED", "2|ORDERS SHOWN"}));

    // The filter dialog on SALES2.
    Click(Sales2->btnFilter);
    ASSERT_NE(frmFilter, nullptr);
    TfrmFilter* F = frmFilter;
    EXPECT_TRUE(F->Visible());
    EXPECT_EQ(F->FilterDataSet(), Sales2->qRun);
    EXPECT_EQ(F->cbFldName->Items()->Text(), "AMOUNT\r\nCUST_ID\r\nORDER_DATE\r\nORDER_ID\r\nSTATUS\r\n");
    auto Add = [&](const String& Field, const String& Condition, const String& Value) {
      F->cbFldName->SetText(Field);
      F->cbCondition->SetItemIndex(F->cbCondition->Items()->IndexOf(Condition));
      F->edValue->SetText(Value);
      Click(F->sBtnAdd);
    };
    Add("AMOUNT", ">", "100");
    // For a person to look at (VELTRANE_PNG_DIR): the data window and the filter dialog.
    cctest::savePng(M, "data-window.png");
    F->cbCondition->SetItemIndex(1);
    cctest::savePng(F, "filter.png");
    EXPECT_EQ(F->sgFilter->Cells[0][0], "");
    EXPECT_EQ(F->sgFilter->Cells[1][0], "AMOUNT>100 ");
    Click(F->sBtnFilter);
    EXPECT_EQ(Sales2->qRun->Filter(), " (AMOUNT>100 ) ");
    EXPECT_TRUE(Sales2->qRun->Filtered());
    EXPECT_EQ(Column(Sales2->qRun, "ORDER_ID"), (std::vector<String>{"50001", "50002"}));
    Add("STATUS", "=", "OPEN");
    Click(F->sBtnFilter);
    EXPECT_EQ(Sales2->qRun->Filter(), " (AMOUNT>100 ) AND (STATUS='OPEN' ) ");
    EXPECT_EQ(Column(Sales2->qRun, "ORDER_ID"), std::vector<String>{"50001"});
    Click(Sales2->btnFilterClear);
    EXPECT_FALSE(Sales2->qRun->Filtered());
    EXPECT_EQ(Column(Sales2->qRun, "ORDER_ID"), (std::vector<String>{"50001", "50002", "50003"}));
    EXPECT_EQ(F->sgFilter->RowCount(), 1);

    // The whole grid saved as a worksheet and as a page, to the file chosen.
    const String Xls = Root + "/orders.xls", Htm = Root + "/orders.htm";
    SaveAs(Xls);
    Click(Sales2->btnSaveXLS);
    const std::string Bytes = FileText(Xls);
    ASSERT_GE(Bytes.size(), 14u);
    EXPECT_EQ(Bytes.substr(0, 10), std::string("\x09\x04\x06\x00\x00\x00\x10\x00\x00\x00", 10));
    EXPECT_EQ(Bytes.substr(Bytes.size() - 4), std::string("\x0A\x00\x00\x00", 4));
    EXPECT_NE(Bytes.find("SHIPPED"), std::string::npos);
    EXPECT_EQ(ReadWorkbook(Xls),
              "['ORDER_ID', 'CUST_ID', 'ORDER_DATE', 'STATUS', 'AMOUNT']\n"
              "[50001.0, 'OPEN', 120.0]\n[50002.0, 'SHIPPED', 845.5]\n[50003.0, 'INVOICED', 64.0]\n");
    SaveAs(Htm);
    Click(Sales2->btnSaveHTM);
    TStringList Page;
    Page.SetText(FileText(Htm));
    ASSERT_GE(Page.Count(), 4);
    EXPECT_EQ(Page.Strings(0), "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2//EN\">");
    EXPECT_EQ(Page.IndexOf("<TITLE>dxDBGrid1</TITLE> "), 3);
    EXPECT_NE(Page.Text().find("50002"), String::npos);
    SetCommonDialogHook(nullptr);
    Click(Sales2->btnCustomize);
    ASSERT_NE(Sales2->CustomizingForm(), nullptr);
    EXPECT_TRUE(Sales2->CustomizingForm()->Visible());
    Sales2->CustomizingForm()->Close();
    Application->ProcessMessages();

    // Exit takes the window and its tab.
    // (The window goes once the messages are handled.)
    Sales2->BtnCloseClick(Sales2->BtnClose);
    EXPECT_FALSE(Sales2->ChildSession->Connected());
    Application->ProcessMessages();
    EXPECT_EQ(FindChildForm("SALES2"), nullptr);
    EXPECT_EQ(M->PageControl1->PageCount(), 2);
    // The last tab closed, its neighbour before it is shown.
    EXPECT_EQ(ActiveTab(M), "Customers");
    // The dialog pointed at the rows gone.
    EXPECT_EQ(F->FilterDataSet(), nullptr);
  });
  // The main window closed: SALES1 went with its tab; the logon window stays.
  EXPECT_EQ(FindChildForm("SALES1"), nullptr);
  EXPECT_TRUE(frmLogin->Enabled());
  for (const TBox& B : Boxes) ADD_FAILURE() << B.Text;
}

// A drill-down reads the rows of the period its window was read for: a window
// drilled into again is not asked for the dates, and a root window run again
// for another period passes that one on.
TEST_F(ViewDataTest, DrillDownsTakeThePeriodTheirRowsWereReadFor) {
  {
    auto S = Qorvex();
    S->ExecSQL("insert into CUSTOMERS (CUST_ID, NAME, REGION) values (990, 'Period Test', 'NORTH')", false);
    S->ExecSQL("insert into ORDERS (ORDER_ID, CUST_ID, ORDER_DATE, STATUS, AMOUNT) "
               "values (99001, 990, trunc(sysdate) - 3, 'OPEN', 10)", false);
    S->ExecSQL("insert into ORDERS (ORDER_ID, CUST_ID, ORDER_DATE, STATUS, AMOUNT) "
               "values (99002, 990, trunc(sysdate) - 30, 'OPEN', 20)", false);
    S->Commit();
  }
  Integer Dialogs = 0;
  Hook<TfrmQParams>([&](TfrmQParams*) {
    ++Dialogs;
    return mrCancel;
  });
  AsUser("admin", [&](TfrmMain* M) {
    M->mcStart->SetDate(Date() - 60);
    M->mcEnd->SetDate(Date());
    RunRoot(M, "Top customers in period");
    TfrmChild* Top = FindChildForm("MGMT7");
    ASSERT_NE(Top, nullptr);
    DrillDown(Top, "CUST_ID", 990);
    TfrmChild* Orders = FindChildForm("MGMT9");
    ASSERT_NE(Orders, nullptr);
    EXPECT_EQ(Column(Orders->qRun, "ORDER_ID"), (std::vector<String>{"99002", "99001"}));
    // Into the same window again: the period is not asked for.
    DrillDown(Top, "CUST_ID", 990);
    EXPECT_EQ(FindChildForm("MGMT9"), Orders);
    EXPECT_EQ(Dialogs, 0);
    EXPECT_TRUE(Orders->qRun->Active());
    EXPECT_EQ(Column(Orders->qRun, "ORDER_ID"), (std::vector<String>{"99002", "99001"}));

    // The last ten days: the top list and its drill-down both hold the one order.
    M->mcStart->SetDate(Date() - 10);
    RunRoot(M, "Top customers in period");
    EXPECT_EQ(FindChildForm("MGMT7"), Top);
    ASSERT_TRUE(Top->qRun->Locate("CUST_ID", 990, {}));
    EXPECT_EQ(Top->qRun->FieldByName("ORDERS")->AsString(), "1");
    DrillDown(Top, "CUST_ID", 990);
    EXPECT_EQ(Column(Orders->qRun, "ORDER_ID"), std::vector<String>{"99001"});
    // A new window drilled into takes it too.
    Orders->BtnCloseClick(Orders->BtnClose);
    Application->ProcessMessages();
    DrillDown(Top, "CUST_ID", 990);
    Orders = FindChildForm("MGMT9");
    ASSERT_NE(Orders, nullptr);
    EXPECT_EQ(Column(Orders->qRun, "ORDER_ID"), std::vector<String>{"99001"});
    EXPECT_EQ(Dialogs, 0);
  });
  for (const TBox& B : Boxes) ADD_FAILURE() << B.Text;
}

// Exit gives the page shown to the neighbouring tab, the one after it first,
// as tabbed programs do; closing a tab not shown keeps the page shown.
TEST_F(ViewDataTest, ExitShowsTheNeighbouringTab) {
  AnswerParams({"Arden", ""});
  ChooseChild("Orders of customer");
  AsUser("admin", [&](TfrmMain* M) {
    RunRoot(M, "Customers");
    TfrmChild* Sales1 = FindChildForm("SALES1");
    ASSERT_NE(Sales1, nullptr);
    DrillDown(Sales1, "CUST_ID", 12);
    AnswerParams({"Arden", ""});
    RunRoot(M, "Top customers in period");
    ASSERT_EQ(M->PageControl1->PageCount(), 4);
    // Veltrane, Customers, Orders of customer, Top customers in period.
    auto Exit = [&](const String& Name) {
      TfrmChild* C = FindChildForm(Name);
      ASSERT_NE(C, nullptr) << Name;
      C->BtnCloseClick(C->BtnClose);
      Application->ProcessMessages();
    };
    M->PageControl1->SetActivePage(static_cast<TTabSheet*>(Sales1->Parent()));
    Exit("SALES1");
    EXPECT_EQ(ActiveTab(M), "Orders of customer");
    Exit("MGMT7");
    EXPECT_EQ(ActiveTab(M), "Orders of customer");
    Exit("SALES2");
    EXPECT_EQ(ActiveTab(M), "Veltrane");
    EXPECT_EQ(M->PageControl1->PageCount(), 1);
  });
  for (const TBox& B : Boxes) ADD_FAILURE() << B.Text;
}

// The export dialogs offer the node's description as the file name, in the
// documents folder at first, then in the folder last saved to, also after a
// new start.
TEST_F(ViewDataTest, ExportsStartInTheDocumentsFolderThenWhereTheLastOneWent) {
  oratest::TEnvGuard Home{"HOME"}, XdgConfig{"XDG_CONFIG_HOME"};
  setenv("HOME", (Root + "/home").c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  const String Documents = Root + "/home/Documents", Elsewhere = Root + "/exports";
  ForceDirectories(Elsewhere);
  std::vector<String> Offered;
  String Answer;
  SetCommonDialogHook([&](TCommonDialogRequest& R) {
    Offered.push_back(R.InitialDir + " " + R.FileName);
    R.FileName = Answer;
    return true;
  });
  AnswerParams({"Arden", ""});
  AsUser("admin", [&](TfrmMain* M) {
    RunRoot(M, "Customers");
    TfrmChild* Sales1 = FindChildForm("SALES1");
    ASSERT_NE(Sales1, nullptr);
    Answer = Elsewhere + "/first.xls";
    Click(Sales1->btnSaveXLS);
    Answer = Elsewhere + "/second.htm";
    Click(Sales1->btnSaveHTM);
  });
  // As a new start reads its settings.
  ResetRegistry();
  AsUser("admin", [&](TfrmMain* M) {
    RunRoot(M, "Customers");
    Answer = Elsewhere + "/third.xls";
    Click(FindChildForm("SALES1")->btnSaveXLS);
  });
  SetCommonDialogHook(nullptr);
  EXPECT_EQ(Offered, (std::vector<String>{Documents + " " + Documents + "/Customers.xls",
                                          Elsewhere + " " + Elsewhere + "/Customers.htm",
                                          Elsewhere + " " + Elsewhere + "/Customers.xls"}));
  EXPECT_TRUE(DirectoryExists(Documents));
  for (const char* File : {"first.xls", "second.htm", "third.xls"}) EXPECT_TRUE(FileExists(Elsewhere + "/" + File)) << File;
  for (const TBox& B : Boxes) ADD_FAILURE() << B.Text;
}

// A node of more rows than a worksheet holds, in a window that fetched 25 rows at a time as its grid
// asked: Save XLS onto an existing file says the sheet is full, and the file keeps its bytes.
TEST_F(ViewDataTest, SaveXLSOfMoreRowsThanASheetHoldsSaysSoAndKeepsTheFile) {
  {
    auto S = Qorvex();
    S->ExecSQL("update UDDSQL set SQLTEXT = 'select level N from dual connect by level <= 70000', "
               "VISIBLEFIELDS = null where RECORDID = 8", false);
    S->Commit();
  }
  const String Path = Root + "/Many rows.xls";
  oratest::WriteFile(Path, "the user's sheet");
  AsUser("admin", [&](TfrmMain* M) {
    RunRoot(M, "Users");
    TfrmChild* Users = FindChildForm("ADM8");
    ASSERT_NE(Users, nullptr);
    EXPECT_EQ(Users->qRun->ReadBuffer(), 25);
    EXPECT_LT(Users->qRun->RecordCount(), 100);
    Users->pnlErrorMsg->SetCaption("as it was");
    SaveAs(Path);
    Click(Users->btnSaveXLS);
    SetCommonDialogHook(nullptr);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "The export to " + Path + " was abandoned and the old file kept: The worksheet is full: "
                             "it holds at most 65536 rows, and the grid has more to export.");
    EXPECT_EQ(Users->pnlErrorMsg->Caption(), "as it was");
    EXPECT_EQ(Users->qRun->RecNo(), 1);
  });
  EXPECT_EQ(FileText(Path), "the user's sheet");
}

// While Save XLS or Save HTM walks a node's rows, fetching those the window has not read, the status
// panel counts them; afterwards it says what it said before.
TEST_F(ViewDataTest, ExportsCountTheirRowsInTheStatusPanel) {
  {
    auto S = Qorvex();
    S->ExecSQL("update UDDSQL set SQLTEXT = 'select level N from dual connect by level <= 2500', "
               "VISIBLEFIELDS = null where RECORDID = 8", false);
    S->Commit();
  }
  AsUser("admin", [&](TfrmMain* M) {
    RunRoot(M, "Users");
    TfrmChild* Users = FindChildForm("ADM8");
    ASSERT_NE(Users, nullptr);
    ASSERT_LT(Users->qRun->RecordCount(), 100);
    std::vector<String> Shown;
    Users->qRun->AfterScroll = [&](TDataSet*) {
      const String Text = Users->pnlErrorMsg->Caption();
      if (Shown.empty() || Shown.back() != Text) Shown.push_back(Text);
    };
    for (const char* Ext : {".xls", ".htm"}) {
      SCOPED_TRACE(Ext);
      Users->pnlErrorMsg->SetCaption("as it was");
      Shown.clear();
      SaveAs(Root + "/Users" + Ext);
      Click(std::string(Ext) == ".xls" ? Users->btnSaveXLS : Users->btnSaveHTM);
      SetCommonDialogHook(nullptr);
      EXPECT_EQ(Shown, (std::vector<String>{"as it was", "Exporting the rows: 1,000 ...",
                                             "Exporting the rows: 2,000 ...", "as it was"}));
      EXPECT_EQ(Users->pnlErrorMsg->Caption(), "as it was");
      EXPECT_TRUE(FileExists(Root + "/Users" + Ext));
    }
    Users->qRun->AfterScroll = {};
  });
  for (const TBox& B : Boxes) ADD_FAILURE() << B.Text;
}

// A node whose fetch fails part way: every export and report of it says why, as often as it is asked,
// and the user's file stays; none of them takes the failure for the end of the rows.
TEST_F(ViewDataTest, ANodeWhoseFetchFailedRaisesAtEveryExportAndReport) {
  {
    auto S = Qorvex();
    S->ExecSQL("update UDDSQL set SQLTEXT = 'select level N, 1 / (level - 300) X from dual connect by level <= 700', "
               "VISIBLEFIELDS = null where RECORDID = 8", false);
    S->Commit();
  }
  const String Reports = Root + "/reports/";
  std::filesystem::create_directories(Reports);
  WriteListReport(Reports + "ADM8.frf", {"N"});
  Integer Previews = 0;
  Hook<TfrPreviewForm>([&](TfrPreviewForm*) {
    ++Previews;
    return mrOk;
  });
  const String Divisor = "ORA-01476: divisor is equal to zero";
  const String Xls = Root + "/Users.xls", Htm = Root + "/Users.htm";
  oratest::WriteFile(Xls, "the user's sheet");
  oratest::WriteFile(Htm, "the user's page");
  AsUser("admin", [&](TfrmMain* M) {
    M->edReportDir->SetText(Reports);
    RunRoot(M, "Users");
    TfrmChild* Users = FindChildForm("ADM8");
    ASSERT_NE(Users, nullptr);
    for (int Round = 0; Round < 2; ++Round) {
      SaveAs(Xls);
      Click(Users->btnSaveXLS);
      SaveAs(Htm);
      Click(Users->btnSaveHTM);
      Click(Users->btnRunReport);
    }
    SetCommonDialogHook(nullptr);
    // The application's box ends the sentence.
    const String Sheet = "The export to " + Xls + " was abandoned and the old file kept: " + Divisor + ".";
    const String Page = "The export to " + Htm + " was abandoned and the old file kept: " + Divisor + ".";
    std::vector<String> Texts;
    for (const TBox& B : Boxes) Texts.push_back(B.Text);
    EXPECT_EQ(Texts, (std::vector<String>{Sheet, Page, Divisor, Sheet, Page, Divisor}));
    EXPECT_EQ(Previews, 0);
    EXPECT_GT(Users->qRun->RecordCount(), 0);
  });
  Boxes.clear();
  EXPECT_EQ(FileText(Xls), "the user's sheet");
  EXPECT_EQ(FileText(Htm), "the user's page");
}

TEST_F(ViewDataTest, RootRunsReuseTheirWindowAndLeaveNoneBehindOnCancelOrError) {
  AsUser("admin", [&](TfrmMain* M) {
    AnswerParams({"Arden", "@North"});
    RunRoot(M, "Customers");
    TfrmChild* Sales1 = FindChildForm("SALES1");
    ASSERT_NE(Sales1, nullptr);
    M->PageControl1->SetActivePage(M->tsVeltrane);
    // Again with South: the same window and tab.
    AnswerParams({"Arden", "@South"});
    RunRoot(M, "Customers");
    EXPECT_EQ(M->PageControl1->PageCount(), 2);
    EXPECT_EQ(ActiveTab(M), "Customers");
    EXPECT_EQ(FindChildForm("SALES1"), Sales1);
    EXPECT_EQ(Column(Sales1->qRun, "NAME"), std::vector<String>{"Arden Marine"});
    // Reused, then cancelled: the tab stays with a closed dataset.
    AnswerParams({}, mrCancel);
    RunRoot(M, "Customers");
    EXPECT_EQ(FindChildForm("SALES1"), Sales1);
    EXPECT_FALSE(Sales1->qRun->Active());
    // A first run cancelled leaves nothing.
    RunRoot(M, "Orders in period");
    EXPECT_EQ(FindChildForm("SALES5"), nullptr);
    EXPECT_EQ(M->PageControl1->PageCount(), 2);
    EXPECT_TRUE(Boxes.empty());
  });
  {
    auto S = Qorvex();
    S->ExecSQL("update UDDSQL set SQLTEXT = 'select * from NOPE' where RECORDID = 8", false);
    S->Commit();
  }
  AsUser("admin", [&](TfrmMain* M) {
    RunRoot(M, "Users");
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_NE(Boxes[0].Text.find("ORA-00942"), String::npos) << Boxes[0].Text;
    EXPECT_EQ(FindChildForm("ADM8"), nullptr);
    EXPECT_EQ(M->PageControl1->PageCount(), 1);
    // Corrected, the next run opens.
    M->qPick->Close();
    {
      auto S = Qorvex();
      S->ExecSQL("update UDDSQL set SQLTEXT = 'select UNAME, UGROUP from VTUSER order by UNAME' where RECORDID = 8",
                 false);
      S->Commit();
    }
    M->qPick->Open();
    RunRoot(M, "Users");
    TfrmChild* Users = FindChildForm("ADM8");
    ASSERT_NE(Users, nullptr);
    EXPECT_EQ(Column(Users->qRun, "UNAME"), (std::vector<String>{"ADMIN", "CLERK"}));
    EXPECT_EQ(Boxes.size(), 1u);
  });
}

TEST_F(ViewDataTest, AClerkDrillsIntoTheOnlyChildOfTheirGroup) {
  Integer Choices = 0;
  Hook<TfrmMultiChoice>([&](TfrmMultiChoice*) {
    ++Choices;
    return mrOk;
  });
  AnswerParams({"Arden", ""});
  AsUser("clerk", [&](TfrmMain* M) {
    RunRoot(M, "Customers");
    TfrmChild* Sales1 = FindChildForm("SALES1");
    ASSERT_NE(Sales1, nullptr);
    EXPECT_FALSE(Sales1->btnDesignReport->Enabled());
    DrillDown(Sales1, "CUST_ID", 12);
    EXPECT_EQ(Choices, 0);
    EXPECT_EQ(ActiveTab(M), "Orders of customer");
    ASSERT_NE(FindChildForm("SALES2"), nullptr);
  });
}

// The list of children is shared: whichever window the focus enters from
// outside reads its own again.
TEST_F(ViewDataTest, FocusEnteringADockedWindowReadsItsChildrenAgain) {
  ChooseChild("Orders of customer");
  AsUser("admin", [&](TfrmMain* M) {
    AnswerParams({"Arden", ""});
    RunRoot(M, "Customers");
    DrillDown(FindChildForm("SALES1"), "CUST_ID", 12);
    TfrmChild* Sales2 = FindChildForm("SALES2");
    ASSERT_NE(Sales2, nullptr);
    TOracleDataSet* Children = M->qGetChild;
    cctest::click(M->DBGrid1, 20, 30);
    Application->ProcessMessages();
    Children->Close();
    Children->SetVariable("CHILD", "1");
    Children->Open();
    ASSERT_EQ(Children->FieldByName("DESCRIPTION")->AsString(), "Orders of customer");
    TPoint P = Sales2->GridRowPoint(0);
    cctest::click(Sales2->GridControl(), P.X, P.Y);
    Application->ProcessMessages();
    EXPECT_EQ(Children->GetVariable("CHILD").AsString(), "2");
    EXPECT_EQ(Column(Children, "DESCRIPTION"), std::vector<String>{"Order lines"});
    // Within the window the focus moves without reading the list again.
    Children->Close();
    P = Sales2->GridRowPoint(1);
    cctest::click(Sales2->GridControl(), P.X, P.Y);
    Application->ProcessMessages();
    EXPECT_FALSE(Children->Active());
  });
}

TEST_F(ViewDataTest, DrillDownCases) {
  ChooseChild("Orders of customer", mrCancel);
  AsUser("admin", [&](TfrmMain* M) {
    AnswerParams({"Zzz", ""});
    RunRoot(M, "Customers");
    TfrmChild* Sales1 = FindChildForm("SALES1");
    ASSERT_NE(Sales1, nullptr);
    EXPECT_TRUE(Sales1->qRun->IsEmpty());
    DrillDown(Sales1, "", 0);
    EXPECT_EQ(Sales1->pnlErrorMsg->Caption(), "No Drill-Down Data");
    EXPECT_EQ(M->PageControl1->PageCount(), 2);

    AnswerParams({"Arden", ""});
    RunRoot(M, "Customers");
    DrillDown(Sales1, "CUST_ID", 12);
    TfrmChild* Sales2 = FindChildForm("SALES2");
    ASSERT_NE(Sales2, nullptr);
    EXPECT_EQ(Sales2->UserGroup, 0);
    EXPECT_EQ(Sales2->RecordID, "2");
    // From customer 13 into the same child: the window is reused.
    DrillDown(Sales1, "CUST_ID", 13);
    EXPECT_EQ(FindChildForm("SALES2"), Sales2);
    EXPECT_EQ(M->PageControl1->PageCount(), 3);
    EXPECT_EQ(Sales2->lbParent->Caption(), "CUST_ID:13; ");
    for (const String& C : Column(Sales2->qRun, "CUST_ID")) EXPECT_EQ(C, "13");
    EXPECT_FALSE(Sales2->qRun->IsEmpty());
    // Order lines have no children: a double click there does nothing.
    Sales2->qRun->First();
    DrillDown(Sales2, "", 0);
    TfrmChild* Sales3 = FindChildForm("SALES3");
    ASSERT_NE(Sales3, nullptr);
    const Integer Pages = M->PageControl1->PageCount();
    EXPECT_EQ(Sales3->GridCursor(), crDefault);
    DrillDown(Sales3, "", 0);
    EXPECT_EQ(M->PageControl1->PageCount(), Pages);
    EXPECT_EQ(Sales3->pnlErrorMsg->Caption(), "");
  });
  // A child asking for a variable the row does not hold.
  {
    auto S = Qorvex();
    S->ExecSQL("update UDDSQL set SQLTEXT = 'select ORDER_ID, STATUS from ORDERS where CUST_ID = :CUST_ID and "
               "STATUS like :LIKE_STATUS order by ORDER_ID' where RECORDID = 2",
               false);
    S->Commit();
  }
  AsUser("admin", [&](TfrmMain* M) {
    AnswerParams({"Arden", ""});
    RunRoot(M, "Customers");
    AnswerParams({"SHIP"});
    DrillDown(FindChildForm("SALES1"), "CUST_ID", 12);
    EXPECT_EQ(Asked, std::vector<String>{"LIKE_STATUS"});
    TfrmChild* Sales2 = FindChildForm("SALES2");
    ASSERT_NE(Sales2, nullptr);
    EXPECT_EQ(Sales2->qRun->GetVariable("LIKE_STATUS").AsString(), "SHIP%%");
    EXPECT_EQ(Column(Sales2->qRun, "STATUS"), std::vector<String>{"SHIPPED"});
  });
}

TEST_F(ViewDataTest, ADrillDownBindsTheRowsDateWithItsTimeOfDay) {
  {
    // Two orders of customer 12 on one day, the second in the afternoon; the
    // order lines read the orders of the row's customer at the row's moment.
    auto S = Qorvex();
    S->ExecSQL("update ORDERS set ORDER_DATE = (select ORDER_DATE from ORDERS where ORDER_ID = 50001) + 14.5 / 24 "
               "where ORDER_ID = 50002",
               false);
    S->ExecSQL("update UDDSQL set SQLTEXT = 'select ORDER_ID from ORDERS where ORDER_DATE = :ORDER_DATE and "
               "CUST_ID = :CUST_ID order by ORDER_ID' where RECORDID = 3",
               false);
    S->Commit();
  }
  ChooseChild("Orders of customer");
  AsUser("admin", [&](TfrmMain* M) {
    AnswerParams({"Arden", ""});
    RunRoot(M, "Customers");
    DrillDown(FindChildForm("SALES1"), "CUST_ID", 12);
    TfrmChild* Sales2 = FindChildForm("SALES2");
    ASSERT_NE(Sales2, nullptr);
    for (Integer Order : {50001, 50002}) {
      DrillDown(Sales2, "ORDER_ID", Order);
      TfrmChild* Sales3 = FindChildForm("SALES3");
      ASSERT_NE(Sales3, nullptr);
      EXPECT_EQ(Column(Sales3->qRun, "ORDER_ID"), std::vector<String>{IntToStr(Order)});
      // The label still shows the date as the grid does.
      EXPECT_EQ(Sales3->lbParent->Caption(),
                "ORDER_DATE:" + Sales2->qRun->FieldByName("ORDER_DATE")->AsString() + "; CUST_ID:12; ");
    }
  });
}

TEST_F(ViewDataTest, ADrillDownBindsTheRowsNumbersToEveryDigit) {
  {
    // Keys of sixteen digits, which the grid shows to fifteen, and prices.
    auto S = Qorvex();
    S->ExecSQL("create table BIG_KEYS (ID number, PRICE number, NOTE varchar2(10))", false);
    S->ExecSQL("insert into BIG_KEYS values (1234567890123456, 0.1, 'a')", false);
    S->ExecSQL("insert into BIG_KEYS values (1234567890123457, 0.1, 'b')", false);
    S->ExecSQL("insert into BIG_KEYS values (-3, 2.675, 'c')", false);
    S->ExecSQL("update UDDSQL set SQLTEXT = 'select ID, PRICE, NOTE from BIG_KEYS order by NOTE' where RECORDID = 1",
               false);
    S->ExecSQL("update UDDSQL set SQLTEXT = 'select NOTE from BIG_KEYS where ID = :ID and PRICE = :PRICE' "
               "where RECORDID = 2",
               false);
    S->Commit();
  }
  ChooseChild("Orders of customer");
  AsUser("admin", [&](TfrmMain* M) {
    RunRoot(M, "Customers");
    TfrmChild* Sales1 = FindChildForm("SALES1");
    ASSERT_NE(Sales1, nullptr);
    for (const char* Note : {"a", "b", "c"}) {
      DrillDown(Sales1, "NOTE", Note);
      TfrmChild* Sales2 = FindChildForm("SALES2");
      ASSERT_NE(Sales2, nullptr);
      EXPECT_EQ(Column(Sales2->qRun, "NOTE"), std::vector<String>{Note});
    }
    EXPECT_EQ(FindChildForm("SALES2")->lbParent->Caption(), "ID:-3; PRICE:2.675; ");
  });
}

TEST_F(ViewDataTest, FilterCases) {
  AsUser("admin", [&](TfrmMain* M) {
    AnswerParams({"", ""});
    RunRoot(M, "Customers");
    TfrmChild* Sales1 = FindChildForm("SALES1");
    ASSERT_NE(Sales1, nullptr);
    Click(Sales1->btnFilter);
    TfrmFilter* F = frmFilter;
    ASSERT_NE(F, nullptr);
    auto Add = [&](const String& Field, const String& Condition, const String& Value) {
      F->cbFldName->SetText(Field);
      F->cbCondition->SetText(Condition);
      F->edValue->SetText(Value);
      F->sBtnAddClick(nullptr);
    };
    auto Grid = [&] {
      std::vector<String> R;
      for (Integer I = 0; I < F->sgFilter->RowCount(); ++I)
        R.push_back(String(F->sgFilter->Cells[0][I]) + "|" + String(F->sgFilter->Cells[1][I]));
      return R;
    };
    struct Case {
      const char* Field;
      const char* Condition;
      const char* Value;
      const char* Row;  // the row text, "" when nothing is added
    } Cases[] = {
        {"NAME", "LIKE", "Ard", "NAME  =  'Ard*' "},
        {"NAME", " like ", "Ard", "NAME  =  'Ard*' "},
        {"CITY", "IS NULL", "", "CITY  = '' "},
        {"CITY", "IS NOT NULL", "", "CITY  <> '' "},
        {"NAME", "=", "", ""},
        {"NAME", "=", "O'Neil", "NAME='O''Neil' "},
        {"CUST_ID", ">=", "12", "CUST_ID>=12 "},
        {"NOSUCH", "=", "1", ""},
    };
    for (const Case& C : Cases) {
      SCOPED_TRACE(C.Row);
      F->sBtnClearClick(nullptr);
      Add(C.Field, C.Condition, C.Value);
      std::vector<String> Expected{"|"};
      if (*C.Row) Expected.insert(Expected.begin(), "|" + String(C.Row));
      EXPECT_EQ(Grid(), Expected);
      EXPECT_EQ(F->cbFldName->GetText(), "");
      EXPECT_EQ(F->cbCondition->GetText(), "");
      EXPECT_EQ(F->edValue->GetText(), "");
      F->sBtnFilterClick(nullptr);
      EXPECT_TRUE(Sales1->qRun->Filtered());
      EXPECT_TRUE(Boxes.empty()) << Boxes.back().Text;
    }
    // LIKE keeps both Arden rows among the others gone.
    F->sBtnClearClick(nullptr);
    Add("NAME", "LIKE", "Arden");
    F->sBtnFilterClick(nullptr);
    EXPECT_EQ(Column(Sales1->qRun, "NAME"), (std::vector<String>{"Arden Logistics", "Arden Marine", "Arden Supplies"}));

    // Removing rows.
    F->sBtnClearClick(nullptr);
    Add("CUST_ID", ">", "1");
    Add("CUST_ID", ">", "2");
    Add("CUST_ID", ">", "3");
    F->sgFilter->SetRow(0);
    F->sBtnRemoveClick(nullptr);
    EXPECT_EQ(Grid(), (std::vector<String>{"|CUST_ID>2 ", "AND|CUST_ID>3 ", "|"}));
    F->sgFilter->SetRow(2);
    F->sBtnRemoveClick(nullptr);
    EXPECT_EQ(Grid(), (std::vector<String>{"|CUST_ID>2 ", "|"}));
    F->sBtnFilterClick(nullptr);
    EXPECT_EQ(Sales1->qRun->Filter(), " (CUST_ID>2 ) ");
    F->sBtnClearClick(nullptr);
    F->sBtnRemoveClick(nullptr);
    EXPECT_EQ(F->sgFilter->RowCount(), 1);
    Add("CUST_ID", ">", "1");
    EXPECT_EQ(Grid(), (std::vector<String>{"|CUST_ID>1 ", "|"}));

    // Set Filter in another window clears this one's filter.
    F->sBtnFilterClick(nullptr);
    EXPECT_TRUE(Sales1->qRun->Filtered());
    Hook<TfrmMultiChoice>([](TfrmMultiChoice*) { return mrOk; });
    DrillDown(Sales1, "CUST_ID", 12);
    TfrmChild* Sales2 = FindChildForm("SALES2");
    ASSERT_NE(Sales2, nullptr);
    Click(Sales2->btnFilter);
    EXPECT_EQ(Sales1->qRun->Filter(), "");
    EXPECT_FALSE(Sales1->qRun->Filtered());
    EXPECT_EQ(F->FilterDataSet(), Sales2->qRun);
    // SALES2 closed while the dialog points at it: nothing changes, nothing breaks.
    Click(Sales2->BtnClose);
    Application->ProcessMessages();
    EXPECT_EQ(F->FilterDataSet(), nullptr);
    Add("NAME", "=", "X");
    F->sBtnFilterClick(nullptr);
    EXPECT_EQ(F->sgFilter->RowCount(), 1);
    // Closing the dialog forgets the dataset.
    M->PageControl1->SetActivePage(static_cast<TTabSheet*>(Sales1->Parent()));
    Click(Sales1->btnFilter);
    EXPECT_EQ(F->FilterDataSet(), Sales1->qRun);
    F->Close();
    EXPECT_EQ(F->FilterDataSet(), nullptr);
  });
}

// Numbers and dates in the filter dialog: a value the field cannot hold (or a
// condition typed that is not of the list) is said at once in words and stays
// to be put right; LIKE and IS NULL read them as the text the grid shows.
TEST_F(ViewDataTest, FilterOnNumbersAndDatesSaysWhatItCannotRead) {
  AnswerParams({"OPEN"});
  AsUser("admin", [&](TfrmMain* M) {
    RunRoot(M, "Orders in period");
    TfrmChild* Orders = FindChildForm("SALES5");
    ASSERT_NE(Orders, nullptr);
    ASSERT_FALSE(Orders->qRun->IsEmpty());
    Click(Orders->btnFilter);
    TfrmFilter* F = frmFilter;
    ASSERT_NE(F, nullptr);
    auto Add = [&](const String& Field, const String& Condition, const String& Value) {
      F->sBtnClearClick(nullptr);
      Boxes.clear();
      F->cbFldName->SetText(Field);
      F->cbCondition->SetText(Condition);
      F->edValue->SetText(Value);
      F->sBtnAddClick(nullptr);
    };
    auto Row = [&] { return F->sgFilter->RowCount() > 1 ? String(F->sgFilter->Cells[1][0]) : String(); };
    struct Bad {
      const char* Field;
      const char* Condition;
      const char* Value;
      String Box;
    } Bads[] = {
        {"AMOUNT", ">", "abc", "\"abc\" is not a number, and AMOUNT holds numbers: type one such as 12 or -3.5."},
        {"ORDER_ID", ">", "1,5", "\"1,5\" is not a number, and ORDER_ID holds numbers: type one such as 12 or -3.5."},
        {"AMOUNT", ">", "12)", "\"12)\" is not a number, and AMOUNT holds numbers: type one such as 12 or -3.5."},
        {"ORDER_DATE", ">", "xyz",
         "\"xyz\" is not a date, and ORDER_DATE holds dates: type one such as " + DateToStr(Date()) + "."},
        {"STATUS", "!=", "OPEN",
         "\"!=\" is not a condition the filter knows: choose one of the list (=, >, >=, <, <=, <>, LIKE, IS NULL, "
         "IS NOT NULL)."},
    };
    for (const Bad& B : Bads) {
      SCOPED_TRACE(B.Value);
      Add(B.Field, B.Condition, B.Value);
      EXPECT_EQ(F->sgFilter->RowCount(), 1);
      ASSERT_EQ(Boxes.size(), 1u);
      EXPECT_EQ(Boxes[0].Text, B.Box);
      EXPECT_EQ(Boxes[0].Type, mtError);
      EXPECT_EQ(F->cbFldName->GetText(), B.Field);
      EXPECT_EQ(F->edValue->GetText(), B.Value);
    }
    auto Filter = [&] {
      Boxes.clear();
      F->sBtnFilterClick(nullptr);
      EXPECT_TRUE(Boxes.empty()) << Boxes.back().Text;
      EXPECT_TRUE(Orders->qRun->Filtered());
    };
    // LIKE on a number finds those whose text begins so.
    Add("ORDER_ID", "LIKE", "39");
    EXPECT_EQ(Row(), "STRING(ORDER_ID)  =  '39*' ");
    Filter();
    std::vector<String> Ids = Column(Orders->qRun, "ORDER_ID");
    EXPECT_FALSE(Ids.empty());
    for (const String& Id : Ids) EXPECT_EQ(Id.substr(0, 2), "39") << Id;
    // Numbers as people type them.
    Add("AMOUNT", ">=", " 1e+3 ");
    EXPECT_EQ(Row(), "AMOUNT>=1000 ");
    Filter();
    std::vector<String> Amounts = Column(Orders->qRun, "AMOUNT");
    EXPECT_FALSE(Amounts.empty());
    for (const String& A : Amounts) EXPECT_GE(StrToFloat(A), 1000.0) << A;
    Add("AMOUNT", "<", "-0.5");
    EXPECT_EQ(Row(), "AMOUNT<-0.5 ");
    Filter();
    EXPECT_TRUE(Orders->qRun->IsEmpty());
    // A date with no value; then one typed with blanks around it.
    Add("ORDER_DATE", "IS NULL", "");
    EXPECT_EQ(Row(), "STRING(ORDER_DATE)  = '' ");
    Filter();
    EXPECT_TRUE(Orders->qRun->IsEmpty());
    Add("ORDER_DATE", "IS NOT NULL", "");
    Filter();
    EXPECT_FALSE(Orders->qRun->IsEmpty());
    Add("ORDER_DATE", ">=", " " + DateToStr(Date() - 1) + " ");
    EXPECT_EQ(Row(), "ORDER_DATE>='" + DateToStr(Date() - 1) + "' ");
    Filter();
  });
}

// The magnifier gives an example row: a click on a cell keeps it, typed text
// shows in it (letters of the code page too), and running it leaves the rows
// that match. The refresh button empties the example the next one recalls.
TEST_F(ViewDataTest, QueryByExampleRunsWhatIsTypedIntoTheExampleRow) {
  {
    auto S = Qorvex();
    S->ExecSQL("insert into CUSTOMERS (CUST_ID, NAME, CITY, REGION, SEGMENT, CREATED) "
               "values (15, 'Arden M\xfcller', 'K\xf6ln', 'WEST', 'RETAIL', sysdate)",
               false);
    S->Commit();
  }
  struct Case {
    const char* Field;
    String Typed;
    std::vector<String> Rows;
  } Cases[] = {
      {"NAME", "Arden Supplies", {"12"}},
      {"NAME", "Arden M\xfcller", {"15"}},
      {"CITY", "York", {"13"}},
      {"CITY", "Paris", {}},
  };
  AnswerParams({"Arden", "%"});
  AsUser("admin", [&](TfrmMain* M) {
    RunRoot(M, "Customers");
    TfrmChild* C = FindChildForm("SALES1");
    ASSERT_NE(C, nullptr);
    ASSERT_EQ(Column(C->qRun, "CUST_ID").size(), 4u);
    auto Press = [&](TOracleNavigateBtn B) {
      Click(C->OracleNavigator1->Buttons(B));
      Application->ProcessMessages();
    };
    for (const Case& K : Cases) {
      SCOPED_TRACE(K.Typed);
      Press(TOracleNavigateBtn::nbEnterQBE);
      ASSERT_TRUE(C->qRun->QBEMode());
      // The last example comes back; refresh empties it.
      if (!C->qRun->FieldByName("NAME")->IsNull() || !C->qRun->FieldByName("CITY")->IsNull())
        Press(TOracleNavigateBtn::nbRefresh);
      const TPoint Cell = C->GridCellPoint(0, K.Field);
      cctest::click(C->GridControl(), Cell.X, Cell.Y);
      ASSERT_TRUE(C->qRun->QBEMode()) << "a click on the example row left it";
      ASSERT_EQ(C->qRun->State(), dsInsert);
      Type(K.Typed);
      Press(TOracleNavigateBtn::nbExecuteQBE);
      EXPECT_FALSE(C->qRun->QBEMode());
      EXPECT_EQ(Column(C->qRun, "CUST_ID"), K.Rows);
    }
  });
}

TEST_F(ViewDataTest, VisibleFieldsShowTheNamedFieldsOnly) {
  struct Case {
    const char* Text;
    std::vector<String> Shown;
  } Cases[] = {
      {"", {"CUST_ID", "NAME", "CITY"}},
      {"name\r\nNOPE\r\ncity", {"NAME", "CITY"}},
      {"CUST_ID", {"CUST_ID"}},
      {"NOPE", {}},
  };
  auto S = Qorvex();
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    TOracleDataSet D(nullptr);
    D.SetSession(S.get());
    D.SQL()->Add("select CUST_ID, NAME, CITY from CUSTOMERS");
    D.Open();
    ApplyVisibleFields(&D, C.Text);
    std::vector<String> Shown;
    for (Integer I = 0; I < D.FieldCount(); ++I)
      if (D.Fields()->Fields(I)->Visible()) Shown.push_back(D.Fields()->Fields(I)->FieldName());
    EXPECT_EQ(Shown, C.Shown);
  }
}

}  // namespace
