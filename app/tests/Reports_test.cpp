// The data windows' reports: Run Report previews the window's report file
// over its rows, Design Report opens the designer and stores the result, on
// the sample with the report folder in a temporary directory.
#include "AppTestEnv.h"
#include "ReportFiles.h"
#include "app/uMultiChoice.h"
#include "app/uQParams.h"
#include "app/uViewData.h"
#include "platform/Printers.h"
#include "report/FR_DBSet.h"
#include "report/FR_PrDlg.h"
#include "report/FR_Prntr.h"
#include "report/FR_View.h"
#include "report/tests/ReportTestKit.h"
#include "reportdesigner/FR_Desgn.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using namespace apptest;

namespace {

class ReportsTest : public TAppTest {
protected:
  void SetUp() override {
    TAppTest::SetUp();
    Dir = Root + "/reports/";
    std::filesystem::create_directories(Dir);
    Hook<TfrmQParams>([](TfrmQParams* D) {
      D->SG->Cells[2][1] = "Arden";
      return mrOk;
    });
    Hook<TfrmMultiChoice>([](TfrmMultiChoice* D) {
      D->DataSource1->DataSet()->Locate("DESCRIPTION", "Orders of customer", {});
      return mrOk;
    });
    // The preview: which order numbers its pages hold.
    Hook<TfrPreviewForm>([this](TfrPreviewForm* P) {
      ++Previews;
      if (Previews == 1) cctest::savePng(P, "report-preview.png");
      Found.clear();
      for (const String& Text : Searched) {
        P->FindStr = Text;
        P->LastFoundPage = P->LastFoundObject = 0;
        P->FindInPages();
        if (P->StrFound) Found.push_back(Text);
      }
      return mrOk;
    });
    Hook<TfrDesignerForm>([this](TCustomForm* F) {
      auto* W = static_cast<TfrDesignerForm*>(F);
      ++Designers;
      DesignedPages = CurReport ? CurReport->Pages->Count() : -1;
      DesignedFile = CurReport ? CurReport->FileName : String();
      if (Designing) Designing(W);
      W->ExitB->Click();
      return mrNone;
    });
  }
  // Customers for "Arden", then the orders of customer 12: SALES1 and SALES2.
  void OpenWindows(TfrmMain* M) {
    M->edReportDir->SetText(Dir);
    M->qPick->Locate("DESCRIPTION", "Customers", {});
    M->DBGrid1DblClick(M->DBGrid1);
    TfrmChild* Sales1 = FindChildForm("SALES1");
    ASSERT_NE(Sales1, nullptr);
    ASSERT_TRUE(Sales1->qRun->Locate("CUST_ID", 12, {}));
    Sales1->dxDBGrid1DblClick(Sales1);
    ASSERT_NE(FindChildForm("SALES2"), nullptr);
    Application->ProcessMessages();
  }
  // The data window of that name, its tab shown.
  static TfrmChild* ShowChild(TfrmMain* M, const String& Name) {
    TfrmChild* W = FindChildForm(Name);
    M->PageControl1->SetActivePage(static_cast<TTabSheet*>(W->Parent()));
    Application->ProcessMessages();
    return W;
  }
  String Dir;
  Integer Previews = 0, Designers = 0, DesignedPages = 0;
  String DesignedFile;
  // What the author does in the designer before closing it.
  std::function<void(TfrDesignerForm*)> Designing;
  std::vector<String> Searched{"50001", "50002", "50003", "50004"}, Found;
};

TEST_F(ReportsTest, RunAndDesignWorkOnTheWindowsOwnFile) {
  AsUser("admin", [&](TfrmMain* M) {
    OpenWindows(M);
    TfrmChild* Sales1 = FindChildForm("SALES1");
    TfrmChild* Sales2 = FindChildForm("SALES2");
    EXPECT_EQ(Sales1->ReportFileName(), Dir + "SALES1.frf");
    EXPECT_EQ(Sales2->ReportFileName(), Dir + "SALES2.frf");
    // The report over the window's rows, with its preview settings.
    EXPECT_EQ(Sales2->frReport1->Dataset(), Sales2->dsThisView);
    EXPECT_EQ(Sales2->dsThisView->DataSet(), Sales2->qRun);
    EXPECT_EQ(Sales2->frReport1->InitialZoom, pzDefault);
    EXPECT_EQ(Sales2->frReport1->PreviewButtons,
              (TfrPreviewButtons{pbZoom, pbLoad, pbSave, pbPrint, pbFind, pbHelp, pbExit}));

    // No file: nothing shows, and the status line says what was looked for.
    M->PageControl1->SetActivePage(static_cast<TTabSheet*>(Sales1->Parent()));
    Application->ProcessMessages();
    Click(Sales1->btnRunReport);
    EXPECT_EQ(Previews, 0);
    EXPECT_EQ(Sales1->pnlErrorMsg->Caption(),
              "There is no report file " + Dir + "SALES1.frf; Design Report makes it.");

    // Designed without a file: a report of one page, stored on closing; the
    // designer works on the window's file, not on an untitled one.
    ASSERT_TRUE(Sales2->btnDesignReport->Enabled());
    M->PageControl1->SetActivePage(static_cast<TTabSheet*>(Sales2->Parent()));
    Application->ProcessMessages();
    Click(Sales2->btnDesignReport);
    EXPECT_EQ(Designers, 1);
    EXPECT_EQ(DesignedPages, 1);
    EXPECT_EQ(DesignedFile, Dir + "SALES2.frf");
    std::string Stored = FileText(Dir + "SALES2.frf");
    ASSERT_FALSE(Stored.empty());
    EXPECT_EQ(Stored[0], 24);

    // A list of order numbers over the window's rows.
    WriteListReport(Dir + "SALES2.frf", {"ORDER_ID"});
    Click(Sales2->btnRunReport);
    EXPECT_EQ(Previews, 1);
    EXPECT_EQ(Found, (std::vector<String>{"50001", "50002", "50003"}));
    EXPECT_EQ(Sales2->pnlErrorMsg->Caption(), "");
    // The grid follows its rows again.
    EXPECT_FALSE(Sales2->qRun->ControlsDisabled());
    // The file gone, the report still loaded shows nothing.
    DeleteFile(Dir + "SALES2.frf");
    Click(Sales2->btnRunReport);
    EXPECT_EQ(Previews, 1);
    EXPECT_NE(Sales2->pnlErrorMsg->Caption().find("SALES2.frf"), String::npos);
    // The same node run again uses the same file.
    M->PageControl1->SetActivePage(M->tsVeltrane);
    M->qPick->Locate("DESCRIPTION", "Customers", {});
    M->DBGrid1DblClick(M->DBGrid1);
    EXPECT_EQ(FindChildForm("SALES1"), Sales1);
    EXPECT_EQ(Sales1->ReportFileName(), Dir + "SALES1.frf");
  });
  for (const TBox& B : Boxes) ADD_FAILURE() << B.Text;
}

// Run Report on a damaged file says why in a box, whole; Design Report says so
// before the designer opens, and closed at once, with nothing changed and
// nothing saved, leaves the file as it is; the designer's Save replaces it.
TEST_F(ReportsTest, ADamagedFileShowsItsErrorAndIsKeptWhenDesignedAgain) {
  const std::string Junk("\x07\xff\x13\x00\x42\x99\x01\xfe\x10\x55", 10);
  oratest::WriteFile(Dir + "SALES1.frf", Junk);
  const String Unreadable = "The report file " + Dir + "SALES1.frf could not be read: Unsupported FRF format";
  AsUser("admin", [&](TfrmMain* M) {
    OpenWindows(M);
    TfrmChild* Sales1 = ShowChild(M, "SALES1");
    Click(Sales1->btnRunReport);
    EXPECT_EQ(Previews, 0);
    EXPECT_FALSE(Sales1->qRun->ControlsDisabled());
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, Unreadable);
    EXPECT_EQ(Boxes[0].Type, mtError);
    EXPECT_EQ(Sales1->pnlErrorMsg->Caption(), "");
    Boxes.clear();

    // The author is told before the designer opens, which works on the file.
    for (bool Saved : {false, true}) {
      SCOPED_TRACE(Saved ? "saved in the designer" : "closed at once");
      Integer DesignersWhenTold = -1;
      OnBox = [&](TMessageBoxRequest&) { DesignersWhenTold = Designers; };
      if (Saved) Designing = [](TfrDesignerForm* W) { W->FileBtn3Click(nullptr); };
      Click(Sales1->btnDesignReport);
      OnBox = nullptr;
      EXPECT_EQ(DesignersWhenTold, Designers - 1);
      ASSERT_EQ(Boxes.size(), 1u);
      EXPECT_EQ(Boxes[0].Text, Unreadable + "\n\nThe designer opens an empty report. Saving it replaces the file; the " +
                                   "old one is kept as " + Dir + "SALES1.~fr.");
      Boxes.clear();
      EXPECT_EQ(DesignedFile, Dir + "SALES1.frf");
      EXPECT_EQ(FileText(Dir + "SALES1.~fr"), Junk);
      std::string Stored = FileText(Dir + "SALES1.frf");
      if (Saved) {
        ASSERT_FALSE(Stored.empty());
        EXPECT_EQ(Stored[0], 24);
      } else {
        EXPECT_TRUE(Stored == Junk);
      }
    }
    // What the designer stored reads back.
    Click(Sales1->btnRunReport);
    EXPECT_EQ(Sales1->pnlErrorMsg->Caption(), "");
  });
  EXPECT_EQ(Designers, 2);
  for (const TBox& B : Boxes) ADD_FAILURE() << B.Text;
}

// A report file cut short, or damaged, shows what it kept, once the user is told so and what that
// is; the author is told before the designer opens on it, and the file stays as it is, byte for byte,
// when nothing was changed.
TEST_F(ReportsTest, AFileCutShortOrDamagedIsToldWithWhatWasKept) {
  auto Regression = [](const char* Name) {
    return FileText(VELTRANE_SOURCE_DIR "/fuzz/regressions/report_file/" + String(Name));
  };
  // A list report of two fields whose second memo names a page the report does not have.
  WriteListReport(Dir + "DAMAGED.frf", {"ORDER_ID", "STATUS"});
  std::string Damaged = FileText(Dir + "DAMAGED.frf");
  // The last memo's record: its page, its end position, then its name.
  const size_t At = Damaged.rfind(std::string("\x05\x00Memo", 6));
  ASSERT_NE(At, std::string::npos);
  Damaged[At - 5] = 7;
  WriteListReport(Dir + "CUT.frf", {"ORDER_ID"});
  std::string CutByOne = FileText(Dir + "CUT.frf");
  CutByOne.pop_back();
  struct Case {
    const char* Name;
    std::string File;
    Integer Pages;
    const char* Kept;
    bool Cut;
  } Cases[] = {
      {"cut after its page", Regression("list-report-cut-after-its-page.frf"), 1, "1 page and 0 objects", true},
      {"version 21 cut inside its second object", Regression("version-21-cut-inside-its-second-object.frf"), 2,
       "2 pages and 1 object", true},
      {"cut by its last byte", CutByOne, 1, "1 page and 2 objects, and the variables", true},
      {"damaged", Damaged, 1, "1 page and 2 objects", false},
  };
  AsUser("admin", [&](TfrmMain* M) {
    OpenWindows(M);
    TfrmChild* Sales2 = ShowChild(M, "SALES2");
    for (const Case& C : Cases) {
      SCOPED_TRACE(C.Name);
      ASSERT_FALSE(C.File.empty());
      oratest::WriteFile(Dir + "SALES2.frf", C.File);
      const String File = Dir + "SALES2.frf";
      const String Told =
          C.Cut ? "The report file " + File + " ends early: it was cut short. What came before the cut was kept (" +
                      C.Kept + "); the rest of the report" +
                      (String(C.Kept).ends_with("variables") ? "" : ", its variables among it,") + " is missing."
                : "The report file " + File + " is damaged. What of it could be read whole was kept (" + C.Kept +
                      "); what could not be read is missing.";
      const Integer PreviewsBefore = Previews;
      Click(Sales2->btnRunReport);
      ASSERT_EQ(Boxes.size(), 1u);
      EXPECT_EQ(Boxes[0].Text, Told + "\n\nThe report shows what was kept.");
      EXPECT_EQ(Boxes[0].Type, mtWarning);
      Boxes.clear();
      EXPECT_EQ(Previews, PreviewsBefore + 1);
      Integer DesignersWhenTold = -1;
      OnBox = [&](TMessageBoxRequest&) { DesignersWhenTold = Designers; };
      const Integer DesignersBefore = Designers;
      Click(Sales2->btnDesignReport);
      OnBox = nullptr;
      EXPECT_EQ(DesignersWhenTold, DesignersBefore);
      EXPECT_EQ(DesignedPages, C.Pages);
      ASSERT_EQ(Boxes.size(), 1u);
      EXPECT_EQ(Boxes[0].Text, Told + "\n\nThe designer opens what was kept. Saving it replaces the file; the old " +
                                   "one is kept as " + Dir + "SALES2.~fr.");
      Boxes.clear();
      EXPECT_TRUE(FileText(File) == C.File);
      EXPECT_TRUE(FileText(Dir + "SALES2.~fr") == C.File);
    }
  });
  for (const TBox& B : Boxes) ADD_FAILURE() << B.Text;
}

// A report file that cannot be opened is named with the reason, at Run Report and at Design Report,
// whose designer does not open on it: nothing of it could be kept aside.
TEST_F(ReportsTest, AReportFileThatCannotBeOpenedIsNamedWithTheReason) {
  // What no user can open, root included: a socket where the report file should be.
  const std::string Path = Dir + "SALES2.frf";
  const int Socket = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un Address{};
  Address.sun_family = AF_UNIX;
  ASSERT_LT(Path.size(), sizeof Address.sun_path);
  std::memcpy(Address.sun_path, Path.c_str(), Path.size() + 1);
  ASSERT_EQ(bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address), 0);
  const String Told = "The report file " + Path + " could not be read: Cannot open file \"" + Path +
                      "\". No such device or address";
  AsUser("admin", [&](TfrmMain* M) {
    OpenWindows(M);
    TfrmChild* Sales2 = ShowChild(M, "SALES2");
    for (TToolButton* Button : {Sales2->btnRunReport, Sales2->btnDesignReport}) {
      Click(Button);
      ASSERT_EQ(Boxes.size(), 1u);
      EXPECT_EQ(Boxes[0].Text, Told);
      EXPECT_EQ(Boxes[0].Type, mtError);
      Boxes.clear();
    }
  });
  close(Socket);
  EXPECT_EQ(Designers, 0);
  EXPECT_EQ(Previews, 0);
  EXPECT_FALSE(FileExists(Dir + "SALES2.~fr"));
}

// A folder where the report file should be is named as such, at Run Report
// and before the designer opens (which does not then open: nothing could be
// saved there); the folder stays.
TEST_F(ReportsTest, AFolderInPlaceOfTheReportFileIsNamed) {
  std::filesystem::create_directories(Dir + "SALES1.frf/inside");
  const String Told = "The report file " + Dir + "SALES1.frf is a folder, not a file. Move or rename the folder to " +
                      "make room for the report file.";
  AsUser("admin", [&](TfrmMain* M) {
    OpenWindows(M);
    TfrmChild* Sales1 = ShowChild(M, "SALES1");
    for (TToolButton* Button : {Sales1->btnRunReport, Sales1->btnDesignReport}) {
      Click(Button);
      ASSERT_EQ(Boxes.size(), 1u);
      EXPECT_EQ(Boxes[0].Text, Told);
      EXPECT_EQ(Boxes[0].Type, mtError);
      Boxes.clear();
    }
    EXPECT_EQ(Sales1->pnlErrorMsg->Caption(), "");
  });
  EXPECT_EQ(Previews, 0);
  EXPECT_EQ(Designers, 0);
  EXPECT_TRUE(DirectoryExists(Dir + "SALES1.frf/inside"));
}

// "No" to the designer's question stores nothing and the window prints the
// report as it was; "Yes" stores the change.
TEST_F(ReportsTest, ChangesDeclinedInTheDesignerAreNotStored) {
  WriteListReport(Dir + "SALES2.frf", {"ORDER_ID"});
  const std::string Before = FileText(Dir + "SALES2.frf");
  Searched = {"50001", "ADDED"};
  Designing = [](TfrDesignerForm* W) {
    auto* M = new TfrMemoView;
    M->SetBounds(400, 101, 160, 18);
    M->Memo->SetText("ADDED");
    W->Page()->Add(M);
    M->CreateUniqueName();
    W->SetModified(true);
  };
  AsUser("admin", [&](TfrmMain* M) {
    OpenWindows(M);
    TfrmChild* Sales2 = ShowChild(M, "SALES2");
    struct Case {
      TModalResult Answer;
      bool Stored;
    };
    for (const Case& C : {Case{mrNo, false}, Case{mrYes, true}}) {
      SCOPED_TRACE(C.Stored ? "Yes" : "No");
      BoxAnswer = C.Answer;
      Click(Sales2->btnDesignReport);
      ASSERT_EQ(Boxes.size(), 1u);
      EXPECT_EQ(Boxes[0].Text, "Save changes to SALES2.frf?");
      Boxes.clear();
      if (C.Stored) EXPECT_NE(FileText(Dir + "SALES2.frf"), Before);
      else EXPECT_EQ(FileText(Dir + "SALES2.frf"), Before);
      // The report the window holds, and the one it prints.
      bool Held = false;
      for (Integer I = 0; I < (*Sales2->frReport1->Pages)[0]->Count(); ++I)
        Held = Held || (*Sales2->frReport1->Pages)[0]->Object(I)->Memo->Text().find("ADDED") != String::npos;
      EXPECT_EQ(Held, C.Stored);
      Click(Sales2->btnRunReport);
      EXPECT_EQ(Found, C.Stored ? (std::vector<String>{"50001", "ADDED"}) : std::vector<String>{"50001"});
    }
  });
  EXPECT_EQ(Designers, 2);
  EXPECT_TRUE(Boxes.empty());
}

// A report the author opens in the designer, saves under another name or
// starts anew is not the window's: closing the designer leaves the window's
// file as it was, and the window holds and prints what that file holds.
TEST_F(ReportsTest, AnotherReportInTheDesignerLeavesTheWindowsFileAlone) {
  WriteListReport(Dir + "SALES2.frf", {"ORDER_ID"});
  WriteListReport(Dir + "OTHER.frf", {"STATUS"});
  const std::string Own = FileText(Dir + "SALES2.frf"), Other = FileText(Dir + "OTHER.frf");
  ASSERT_NE(Own, Other);
  const String Copy = Root + "/copy.frf";
  String Answer;
  SetCommonDialogHook([&](TCommonDialogRequest& R) {
    R.FileName = Answer;
    return true;
  });
  struct Case {
    const char* What;
    String File;  // the file dialog's answer
    std::function<void(TfrDesignerForm*)> Do;
  } Cases[] = {
      {"Open", Dir + "OTHER.frf", [](TfrDesignerForm* W) { W->FileBtn2Click(nullptr); }},
      {"New", "", [](TfrDesignerForm* W) { W->FileBtn1Click(nullptr); }},
      {"Save as", Copy,
       [](TfrDesignerForm* W) {
         W->FileBtn1Click(nullptr);
         W->N20Click(nullptr);
       }},
  };
  AsUser("admin", [&](TfrmMain* M) {
    OpenWindows(M);
    TfrmChild* Sales2 = ShowChild(M, "SALES2");
    for (const Case& C : Cases) {
      SCOPED_TRACE(C.What);
      Answer = C.File;
      Designing = C.Do;
      Click(Sales2->btnDesignReport);
      EXPECT_TRUE(FileText(Dir + "SALES2.frf") == Own) << "the window's file changed";
      EXPECT_TRUE(FileText(Dir + "OTHER.frf") == Other) << "the other file changed";
      EXPECT_EQ(Sales2->frReport1->FileName, Dir + "SALES2.frf");
      bool Held = false;
      for (Integer I = 0; I < (*Sales2->frReport1->Pages)[0]->Count(); ++I)
        Held = Held || (*Sales2->frReport1->Pages)[0]->Object(I)->Memo->Text().find("[ORDER_ID]") != String::npos;
      EXPECT_TRUE(Held);
      Click(Sales2->btnRunReport);
      EXPECT_EQ(Found, (std::vector<String>{"50001", "50002", "50003"}));
    }
  });
  SetCommonDialogHook(nullptr);
  EXPECT_EQ(Designers, 3);
  EXPECT_TRUE(FileExists(Copy));
  for (const TBox& B : Boxes) ADD_FAILURE() << B.Text;
}

// The designer's field lists offer the window's report dataset with the rows'
// fields, and such a field prints.
TEST_F(ReportsTest, TheReportDatasetListsTheFieldsOfTheWindowsRows) {
  AsUser("admin", [&](TfrmMain* M) {
    OpenWindows(M);
    TfrmChild* Sales2 = FindChildForm("SALES2");
    TfrDataDictionary* Dict = Sales2->frReport1->Dictionary;
    TStringList Sets, OfReportSet, OfRows;
    Dict->GetDataSetList(&Sets);
    EXPECT_GE(Sets.IndexOf("dsThisView"), 0);
    Dict->GetFieldList("dsThisView", &OfReportSet);
    Dict->GetFieldList("qRun", &OfRows);
    EXPECT_GT(OfRows.Count(), 0);
    EXPECT_EQ(OfReportSet.Text(), OfRows.Text());

    TComponent Owner(nullptr);
    TfrReport Report(&Owner);
    CurReport = &Report;
    Report.Pages->Add();
    auto* Band = new TfrBandView;
    Band->SetBandType(btMasterData);
    Band->SetBounds(0, 100, 700, 20);
    Band->FormatStr = "dsThisView";
    (*Report.Pages)[0]->Add(Band);
    Band->CreateUniqueName();
    auto* Memo = new TfrMemoView;
    Memo->SetBounds(20, 101, 160, 18);
    Memo->Memo->SetText("[dsThisView.\"ORDER_ID\"]");
    (*Report.Pages)[0]->Add(Memo);
    Memo->CreateUniqueName();
    CurReport = nullptr;
    Report.SaveToFile(Dir + "SALES2.frf");
    Click(Sales2->btnRunReport);
    EXPECT_EQ(Sales2->pnlErrorMsg->Caption(), "");
    EXPECT_EQ(Found, (std::vector<String>{"50001", "50002", "50003"}));
  });
  for (const TBox& B : Boxes) ADD_FAILURE() << B.Text;
}

// Run Report walks the window's rows; the row the user had chosen is current again after it, and
// after Escape in the preview.
TEST_F(ReportsTest, RunReportLeavesTheWindowOnTheRowTheUserChose) {
  Hook<TfrPreviewForm>([this](TfrPreviewForm* P) {
    ++Previews;
    Word Escape = VK_ESCAPE;
    P->FormKeyDown(P, Escape, {});
    return P->ModalResult();
  });
  AsUser("admin", [&](TfrmMain* M) {
    OpenWindows(M);
    TfrmChild* Sales2 = FindChildForm("SALES2");
    M->PageControl1->SetActivePage(static_cast<TTabSheet*>(Sales2->Parent()));
    Application->ProcessMessages();
    WriteListReport(Dir + "SALES2.frf", {"ORDER_ID"});
    for (Integer Order : {50002, 50001}) {
      ASSERT_TRUE(Sales2->qRun->Locate("ORDER_ID", Order, {}));
      Application->ProcessMessages();
      Click(Sales2->btnRunReport);
      EXPECT_EQ(Sales2->pnlErrorMsg->Caption(), "");
      EXPECT_EQ(Sales2->qRun->FieldByName("ORDER_ID")->AsInteger(), Order);
      EXPECT_FALSE(Sales2->qRun->ControlsDisabled());
    }
    EXPECT_EQ(Previews, 2);
  });
  for (const TBox& B : Boxes) ADD_FAILURE() << B.Text;
}

// Printing to the PDF printer asks for the file (offering the node's name, made
// fit for a file name, in the documents folder, as exports do), writes it there
// and says where it went.
TEST_F(ReportsTest, PrintingToThePdfPrinterAsksForTheFileAndSaysWhereItWent) {
  oratest::TEnvGuard Home{"HOME"}, XdgConfig{"XDG_CONFIG_HOME"};
  setenv("HOME", (Root + "/home").c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  const String Documents = Root + "/home/Documents", Pdf = Root + "/printed/lines.pdf";
  ForceDirectories(Root + "/printed");
  const Integer OldPrinter = Prn->PrinterIndex();
  std::vector<String> Offered;
  TModalResult Answer = mrOk;
  SetCommonDialogHook([&](TCommonDialogRequest& R) {
    Offered.push_back(R.InitialDir + " " + R.FileName);
    R.FileName = Pdf;
    return Answer == mrOk;
  });
  Hook<TfrPrintForm>([](TfrPrintForm* D) {
    Prn->SetPrinterIndex(Prn->Printers()->IndexOf(SPdfPrinterName));
    return mrOk;
  });
  Hook<TfrPreviewForm>([](TfrPreviewForm* P) {
    P->PrintBtnClick(P->PrintBtn);
    return mrOk;
  });
  WriteListReport(Dir + "SALES2.frf", {"ORDER_ID"});
  AsUser("admin", [&](TfrmMain* M) {
    OpenWindows(M);
    TfrmChild* Sales2 = FindChildForm("SALES2");
    // Cancelled: nothing is printed.
    Answer = mrCancel;
    Click(Sales2->btnRunReport);
    EXPECT_FALSE(FileExists(Pdf));
    EXPECT_TRUE(Boxes.empty());
    Answer = mrOk;
    Sales2->Description = "Orders: 12/2024";
    Click(Sales2->btnRunReport);
    // A description longer than a file name may be is offered cut.
    DeleteFile(Pdf);
    Sales2->Description = String(300, 'd');
    Click(Sales2->btnRunReport);
  });
  SetCommonDialogHook(nullptr);
  Prn->SetPrinterIndex(OldPrinter);
  EXPECT_EQ(Offered, (std::vector<String>{Documents + " " + Documents + "/Orders of customer.pdf",
                                          Documents + " " + Documents + "/Orders_ 12_2024.pdf",
                                          Documents + " " + Documents + "/" + String(80, 'd') + ".pdf"}));
  EXPECT_TRUE(FileExists(Pdf));
  EXPECT_EQ(Printer()->FileName(), "") << "the next job is asked for again";
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0].Text, "The report was printed to the file " + Pdf + ".");
  if (reporttest::HaveTool("pdftotext")) {
    EXPECT_NE(reporttest::Shell("pdftotext '" + Pdf + "' -").find("50002"), std::string::npos);
  }
}

// A report that cannot be stored reaches the user as a box.
TEST_F(ReportsTest, AFailedSaveIsShownInABox) {
  AsUser("admin", [&](TfrmMain* M) {
    OpenWindows(M);
    M->edReportDir->SetText(Root + "/no/such/folder/");
    TfrmChild* Sales2 = FindChildForm("SALES2");
    Click(Sales2->btnDesignReport);
    EXPECT_EQ(Designers, 1);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_NE(Boxes[0].Text.find("SALES2.frf"), String::npos) << Boxes[0].Text;
  });
}

// A disk that fills up while Design Report stores the designed report: the box says why, and the
// window's report file keeps its bytes.
TEST_F(ReportsTest, AStoreThatCannotWriteTheWholeFileKeepsTheOldOne) {
  WriteListReport(Dir + "SALES2.frf", {"ORDER_ID"});
  const std::string Before = FileText(Dir + "SALES2.frf");
  std::unique_ptr<TFullDisk> Full;
  Designing = [&](TfrDesignerForm* W) {
    for (Integer I = 0; I < 20; ++I) {
      auto* M = new TfrMemoView;
      M->SetBounds(10, 200 + I * 20, 400, 18);
      M->Memo->SetText(String(100, 'x'));
      W->Page()->Add(M);
      M->CreateUniqueName();
    }
    Full = std::make_unique<TFullDisk>(Before.size());
  };
  AsUser("admin", [&](TfrmMain* M) {
    OpenWindows(M);
    Click(FindChildForm("SALES2")->btnDesignReport);
    Full.reset();
    EXPECT_EQ(Designers, 1);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "Cannot write file \"" + Dir + "SALES2.frf\". File too large.");
  });
  EXPECT_EQ(FileText(Dir + "SALES2.frf"), Before);
  EXPECT_TRUE(LeftTemporaryFiles(std::string(Dir)).empty());
}

// A text column longer than a line of a report file (a large CLOB) is previewed whole; the preview's save
// as a prepared-report file says why it cannot, and writes nothing.
TEST_F(ReportsTest, ALongTextColumnIsPreviewedWholeAndOnlyItsPreparedFileIsRefused) {
  {
    auto S = Qorvex();
    S->ExecSQL("create table NOTES (ID number, BODY clob)", false);
    S->ExecSQL("insert into NOTES values (1, rpad('n', 4000, 'o'))", false);
    for (int I = 0; I < 5; ++I) S->ExecSQL("update NOTES set BODY = BODY || BODY", false);
    S->ExecSQL("insert into UDDSQL (RECORDID, PARENTID, DESCRIPTION, GROUPNAME, UGROUP, IMGINDEX, SQLTEXT) "
               "values (20, -1, 'Notes', 'NOTES', 0, 0, 'select ID, BODY from NOTES')",
               false);
    S->Commit();
  }
  const size_t Length = 4000u << 5;
  WriteListReport(Dir + "NOTES20.frf", {"BODY"});
  std::vector<size_t> Shown;
  String SaveError = "(saved)";
  Hook<TfrPreviewForm>([&](TfrPreviewForm* P) {
    TfrEMFPages* E = P->EMFPages();
    for (Integer I = 0; I < E->Count(); ++I) {
      E->PageToObjects(I);
      for (TfrView* V : E->Pages(I)->Page->Objects)
        for (Integer L = 0; L < V->Memo->Count(); ++L) Shown.push_back(V->Memo->Strings(L).size());
    }
    try {
      P->SaveToFile(Dir + "notes.frp");
    } catch (const Exception& E) {
      SaveError = E.Message();
    }
    return mrOk;
  });
  AsUser("admin", [&](TfrmMain* M) {
    M->edReportDir->SetText(Dir);
    ASSERT_TRUE(M->qPick->Locate("DESCRIPTION", "Notes", {}));
    M->DBGrid1DblClick(M->DBGrid1);
    TfrmChild* Notes = FindChildForm("NOTES20");
    ASSERT_NE(Notes, nullptr);
    Click(Notes->btnRunReport);
  });
  ASSERT_FALSE(Shown.empty());
  EXPECT_EQ(*std::max_element(Shown.begin(), Shown.end()), Length);
  EXPECT_EQ(SaveError, "Text of " + IntToStr(Int64(Length)) + " characters is too long for a report file (65535 at most)");
  EXPECT_FALSE(std::filesystem::exists(Dir + "notes.frp"));
  for (const TBox& B : Boxes) ADD_FAILURE() << B.Text;
}

// Close, Yes to saving, and the file cannot be written (the disk is full): the box says why over the
// designer, which stays open with the work, so that it can be saved elsewhere; the window's file
// keeps its bytes.
TEST_F(ReportsTest, AFailedSaveAtTheDesignersCloseKeepsTheDesignerOpenWithTheWork) {
  WriteListReport(Dir + "SALES2.frf", {"ORDER_ID"});
  const std::string Before = FileText(Dir + "SALES2.frf");
  const String Elsewhere = Root + "/elsewhere.frf";
  std::unique_ptr<TFullDisk> Full;
  bool HeldAfterTheFailure = false;
  Designing = [&](TfrDesignerForm* W) {
    if (Designers == 1) {
      auto* Memo = new TfrMemoView;
      Memo->SetBounds(10, 200, 400, 18);
      Memo->Memo->SetText(String(Before.size(), 'x'));
      W->Page()->Add(Memo);
      Memo->CreateUniqueName();
      W->SetModified(true);
      Full = std::make_unique<TFullDisk>(Before.size());
      return;
    }
    // Shown again after the box: the work is there, the file as it was.
    Full.reset();
    for (TfrView* V : W->Page()->Objects) HeldAfterTheFailure = HeldAfterTheFailure || V->Memo->Text().size() > 100;
    EXPECT_TRUE(W->GetModified());
    EXPECT_EQ(FileText(Dir + "SALES2.frf"), Before);
    SetCommonDialogHook([&](TCommonDialogRequest& R) {
      R.FileName = Elsewhere;
      return true;
    });
    W->N20Click(nullptr);
    SetCommonDialogHook(nullptr);
  };
  BoxAnswer = mrYes;
  AsUser("admin", [&](TfrmMain* M) {
    OpenWindows(M);
    Click(ShowChild(M, "SALES2")->btnDesignReport);
    Full.reset();
  });
  EXPECT_EQ(Designers, 2);
  EXPECT_TRUE(HeldAfterTheFailure);
  std::vector<String> Texts;
  for (const TBox& B : Boxes) Texts.push_back(B.Text);
  ASSERT_GE(Texts.size(), 2u);
  EXPECT_EQ(Texts[0], "Save changes to SALES2.frf?");
  EXPECT_EQ(Texts[1], "Cannot write file \"" + Dir + "SALES2.frf\". File too large.");
  EXPECT_EQ(Texts.size(), 2u);
  EXPECT_EQ(FileText(Dir + "SALES2.frf"), Before);
  EXPECT_TRUE(LeftTemporaryFiles(std::string(Dir)).empty());
  // Saved elsewhere whole.
  TComponent Owner(nullptr);
  TfrReport Saved(&Owner);
  Saved.LoadFromFile(Elsewhere);
  EXPECT_EQ((*Saved.Pages)[0]->Count(), 3);
}

// The author's test window: the trial's node in a modal data window with its
// own report buttons.
TEST_F(ReportsTest, TheReportDesignTestShowsTheTrialInAModalWindow) {
  String Answer = "12";
  TModalResult Result = mrOk;
  Hook<TfrmQParams>([&](TfrmQParams* D) {
    EXPECT_EQ(String(D->SG->Cells[0][1]), "CUST_ID");
    D->SG->Cells[2][1] = Answer;
    return Result;
  });
  Integer Shown = 0;
  Hook<TfrmChild>([&](TfrmChild* W) {
    ++Shown;
    EXPECT_EQ(W->Name(), "SALES2");
    EXPECT_EQ(W->lbParent->Caption(), "TEST RUN");
    EXPECT_EQ(W->BorderStyle(), bsDialog);
    EXPECT_EQ(W->Owner(), Application);
    EXPECT_TRUE(W->ChildSession->Connected());
    std::vector<String> Orders;
    for (W->qRun->First(); !W->qRun->Eof(); W->qRun->Next()) Orders.push_back(W->qRun->FieldByName("ORDER_ID")->AsString());
    EXPECT_EQ(Orders, (std::vector<String>{"50001", "50002", "50003"}));
    // Its report buttons work on the file of its name.
    EXPECT_EQ(W->ReportFileName(), Dir + "SALES2.frf");
    W->btnRunReportClick(W->btnRunReport);
    return mrOk;
  });
  WriteListReport(Dir + "SALES2.frf", {"ORDER_ID"});
  // "Orders of customer" in the tree, its trial run with CUST_ID 12.
  auto Trial = [&](TfrmMain* M) {
    M->edReportDir->SetText(Dir);
    M->DCGroupBar1->SetActiveGroupIndex(1);
    Application->ProcessMessages();
    // "Orders of customer" selected in the tree as a user does.
    TTreeNode* Node = nullptr;
    for (TTreeNode* N = M->DCDBTreeView1->Items()->GetFirstNode(); N; N = N->GetNext()) {
      if (N->Text() == "Customers") N->Expand(false);
      if (N->Text() == "Orders of customer") Node = N;
    }
    ASSERT_NE(Node, nullptr);
    M->DCDBTreeView1->SetFocus();
    M->DCDBTreeView1->SetSelected(Node);
    for (int I = 0; I < 200 && M->qTree->FieldByName("RECORDID")->AsInteger() != 2; ++I) {
      Sleep(10);
      Application->ProcessMessages();
    }
    ASSERT_EQ(M->qTree->FieldByName("RECORDID")->AsInteger(), 2);
    M->PageControl2->SetActivePage(M->tsSQL);
    Click(M->btnRunQuery);
    ASSERT_TRUE(M->btnDesignRep->Enabled());
  };
  AsUser("admin", [&](TfrmMain* M) {
    Trial(M);
    Click(M->btnDesignRep);
    EXPECT_EQ(Shown, 1);
    EXPECT_EQ(Previews, 1);
    EXPECT_EQ(Found, (std::vector<String>{"50001", "50002", "50003"}));
    EXPECT_EQ(FindChildForm("SALES2"), nullptr);
    // Cancelled: no window.
    Result = mrCancel;
    Click(M->btnDesignRep);
    EXPECT_EQ(Shown, 1);
    EXPECT_EQ(FindChildForm("SALES2"), nullptr);
  });
  for (const TBox& B : Boxes) ADD_FAILURE() << B.Text;
  // A name the window cannot take: the box, and no window left behind.
  {
    auto S = Qorvex();
    S->ExecSQL("update UDDSQL set GROUPNAME = 'SA-LES' where RECORDID = 2", false);
    S->Commit();
  }
  Result = mrOk;
  AsUser("admin", [&](TfrmMain* M) {
    Trial(M);
    Click(M->btnDesignRep);
    EXPECT_EQ(Shown, 1);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_NE(Boxes[0].Text.find("SA-LES2"), String::npos) << Boxes[0].Text;
    for (Integer I = 0; I < Screen->FormCount(); ++I) EXPECT_EQ(dynamic_cast<TfrmChild*>(Screen->Forms(I)), nullptr);
  });
}

// Run Report and the exports walk the window's rows. With the user far down a long
// list in grid mode, on the last row shown, the user's row and the grid's top row
// are those of before.
TEST_F(ReportsTest, RunReportAndExportsLeaveTheUsersRowAndTheTopRowAsTheyWere) {
  {
    auto S = Qorvex();
    S->ExecSQL("update UDDSQL set SQLTEXT = 'select level N from dual connect by level <= 600', "
               "VISIBLEFIELDS = null where RECORDID = 8", false);
    S->Commit();
  }
  WriteListReport(Dir + "ADM8.frf", {"N"});
  String Answer;
  SetCommonDialogHook([&](TCommonDialogRequest& R) {
    R.FileName = Answer;
    return true;
  });
  AsUser("admin", [&](TfrmMain* M) {
    M->edReportDir->SetText(Dir);
    ASSERT_TRUE(M->qPick->Locate("DESCRIPTION", "Users", {}));
    M->DBGrid1DblClick(M->DBGrid1);
    ASSERT_NE(FindChildForm("ADM8"), nullptr);
    TfrmChild* Users = ShowChild(M, "ADM8");
    Users->qRun->MoveBy(421);
    Application->ProcessMessages();
    // The grid's rows are the dataset's buffered records (grid mode): the top row's
    // record is the first of them, as a link of as many records sees it.
    auto TopRow = [&] {
      TDataLink Link;
      Link.SetBufferCount(Users->qRun->BufferCount());
      Link.SetDataSource(Users->dsRun);
      const Integer Saved = Link.ActiveRecord();
      Link.SetActiveRecord(0);
      const Integer N = Users->qRun->FieldByName("N")->AsInteger();
      Link.SetActiveRecord(Saved);
      return N;
    };
    ASSERT_GT(Users->qRun->BufferCount(), 10);
    const Integer Top = TopRow();
    ASSERT_EQ(Top, 422 - Users->qRun->BufferCount() + 1);
    const std::pair<TToolButton*, String> Steps[] = {
        {Users->btnRunReport, ""}, {Users->btnSaveXLS, Root + "/rows.xls"}, {Users->btnSaveHTM, Root + "/rows.htm"}};
    for (const auto& [Button, File] : Steps) {
      SCOPED_TRACE(Button->Name());
      Answer = File;
      Click(Button);
      Application->ProcessMessages();
      EXPECT_EQ(Users->qRun->FieldByName("N")->AsInteger(), 422);
      EXPECT_EQ(TopRow(), Top);
    }
    EXPECT_EQ(Previews, 1);
    EXPECT_TRUE(FileExists(Root + "/rows.xls"));
  });
  SetCommonDialogHook(nullptr);
  for (const TBox& B : Boxes) ADD_FAILURE() << B.Text;
}

}  // namespace
