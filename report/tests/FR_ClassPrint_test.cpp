/*
 * Prints reports to a PDF file and reads that file back with the poppler tools to check page
 * choice, order, titles, paper sizes and text. The first fixture hands ready-made pages to
 * PrintPreparedReport; the second builds its pages with PrepareReport and prints them afterwards.
 * Both work through the global Prn and Printer() objects, so the PDF printer and the file name
 * have to be set before a print and put back after the test. Where the look matters, a picture of
 * the page is kept beside the text checks.
 */
#include <gtest/gtest.h>

#include <regex>

#include "platform/tests/CommonControlsTestKit.h"
#include "report/FR_View.h"
#include "report/FR_progr.h"
#include "report/tests/ReportTestKit.h"

namespace {
using namespace reporttest;

class FrPrintTest : public ReportTest {
protected:
  // If a tool is absent, GTEST_SKIP leaves SetUp at that line, before the PDF printer is chosen,
  // and the test body does not run. TearDown still runs, so it must work after a half-done setup.
  void SetUp() override {
    ReportTest::SetUp();
    if (!HaveTool("pdfinfo") || !HaveTool("pdftotext")) GTEST_SKIP() << "poppler tools missing";
    Prn->SetPrinterIndex(Prn->Printers()->IndexOf(SPdfPrinterName));
    Prn->SetPrinterInfo(9, 0, 0, 0, -1);
    Page->ChangePaper(9, 0, 0, -1, 0);
    Pdf = Dir.File("out.pdf");
    Printer()->SetFileName(Pdf);
  }
  void TearDown() override {
    // The tests' handlers capture local variables by reference, so the global handler has to go
    // before a later message can reach it.
    Application->OnMessage = nullptr;
    Printer()->SetFileName("");
    // The chosen printer is global state: left alone, the PDF printer would stay selected for
    // whatever test comes next.
    Prn->SetPrinterIndex(Prn->VirtualPrinterIndex());
    ReportTest::TearDown();
  }
  // Prepared pages reading "Page 1" .. "Page n".
  void MakePages(Integer N, TfrPage* SecondPaper = nullptr) {
    // One memo serves all the pages. Its text changes before each AddPreparedPage call, so a
    // prepared page has to take the text as it stands at that moment.
    TfrMemoView* M = Memo(40, 40, 200, 20, "");
    for (Integer I = 1; I <= N; ++I) {
      M->Memo->SetText("Page " + IntToStr(I));
      // Only the second page can get a paper of its own; the others pass null, and so does page 2
      // when no paper is given.
      AddPreparedPage({M}, I == 2 ? SecondPaper : nullptr);
    }
  }
  // The page numbers the PDF shows, page after page.
  std::vector<Integer> PrintedPages() {
    std::vector<Integer> R;
    Integer N = PdfPageCount(Pdf);
    for (Integer I = 1; I <= N; ++I) {
      std::smatch M;
      std::string T = PdfPageText(Pdf, I);
      // A page without the expected words counts as 0, so the result keeps one entry for each PDF
      // page and a wrong page shows up at its position.
      R.push_back(std::regex_search(T, M, std::regex(R"(Page (\d+))")) ? std::stoi(M[1]) : 0);
    }
    return R;
  }
  TTestDir Dir;
  std::string Pdf;
};

TEST_F(FrPrintTest, PageListsCopiesCollationAndOddEvenChooseThePrintedPages) {
  MakePages(3);
  Report->ShowProgress = false;
  // Mode 0 takes the listed pages as they are, 1 keeps the odd ones and 2 the even ones. Two
  // collated copies come out as 1 2 3 1 2 3, uncollated as 1 1 2 2 3 3. An open range such as 2-
  // runs to the last page, blanks around the numbers are ignored, and a copy count of 0 still
  // prints once.
  struct Case {
    const char* Pages;
    Integer Copies;
    bool Collate;
    Integer Mode;
    std::vector<Integer> Want;
  } Cases[] = {
      {"1,3", 1, true, 0, {1, 3}},
      {"2-", 1, true, 0, {2, 3}},
      {"", 1, true, 0, {1, 2, 3}},
      {" 1 - 2 ", 0, true, 0, {1, 2}},
      {"", 2, true, 0, {1, 2, 3, 1, 2, 3}},
      {"", 2, false, 0, {1, 1, 2, 2, 3, 3}},
      {"", 1, true, 1, {1, 3}},
      {"", 1, true, 2, {2}},
  };
  for (const Case& C : Cases) {
    // The previous case's file has to go first, or a print that writes nothing would be judged by
    // the old pages.
    std::remove(Pdf.c_str());
    Report->PrintPreparedReport(C.Pages, C.Copies, C.Collate, C.Mode);
    EXPECT_EQ(PrintedPages(), C.Want) << "\"" << C.Pages << "\" copies " << C.Copies << " mode " << C.Mode;
  }
  EXPECT_THROW(Report->PrintPreparedReport("1,x", 1, true, 0), EConvertError);
}

// A print that names no page of the report makes no file and says why; a page
// text that is no list of pages says which part is wrong.
TEST_F(FrPrintTest, PagesThatNameNoPageOfTheReportPrintNothingAndSaySo) {
  MakePages(2);
  Report->ShowProgress = false;
  // The first three rows are well-formed but leave nothing of a two-page report; the others are
  // refused as text, before the page count matters. For 1,abc just the part abc is quoted.
  struct Case {
    const char* Pages;
    Integer Mode;
    const char* Message;
  } Cases[] = {
      {"5", 0, "Nothing was printed: the report has 2 pages, and none of them is among those asked for (pages \"5\")."},
      {"3-9", 0, "Nothing was printed: the report has 2 pages, and none of them is among those asked for (pages \"3-9\")."},
      {"1", 2, "Nothing was printed: the report has 2 pages, and none of them is among those asked for (pages \"1\", even "
               "pages only)."},
      {"0", 0, "\"0\" is not a page number or a range of pages: give them as 1,3,5-12."},
      {"1,abc", 0, "\"abc\" is not a page number or a range of pages: give them as 1,3,5-12."},
      {"-2", 0, "\"-2\" is not a page number or a range of pages: give them as 1,3,5-12."},
      {"2-1", 0, "\"2-1\" is no range of pages: it ends before it begins."},
  };
  for (const Case& C : Cases) {
    std::remove(Pdf.c_str());
    // Stays empty when nothing is thrown, so the comparison below fails in that case too.
    String Message;
    try {
      Report->PrintPreparedReport(C.Pages, 1, true, C.Mode);
    } catch (const EConvertError& E) {
      Message = E.Message();
    }
    EXPECT_EQ(Message, C.Message) << C.Pages;
    EXPECT_FALSE(FileExists(Pdf)) << C.Pages;
    String Checked;
    try {
      // The same check without a print: it gets the page count as an argument and must word its
      // refusal exactly as the print does.
      frCheckPagesToPrint(C.Pages, C.Mode, 2);
    } catch (const EConvertError& E) {
      Checked = E.Message();
    }
    EXPECT_EQ(Checked, C.Message) << C.Pages;
  }
  // A page past the end beside one that is there prints that one.
  Report->PrintPreparedReport("2,5", 1, true, 0);
  EXPECT_EQ(PrintedPages(), std::vector<Integer>{2});
  try {
    // A report of one page gets its own wording, "1 page, and it is not among" instead of "none of
    // them is among".
    frCheckPagesToPrint("2", 0, 1);
    ADD_FAILURE() << "page 2 of 1";
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), "Nothing was printed: the report has 1 page, and it is not among those asked for (pages \"2\").");
  }
  EXPECT_NO_THROW(frCheckPagesToPrint("", 0, 2));
  // An empty text stands for all pages. Of two pages the even filter still leaves page 2, so there
  // is something to print and nothing is thrown.
  EXPECT_NO_THROW(frCheckPagesToPrint("", 2, 2));
}

TEST_F(FrPrintTest, JobIsTitledAfterTheReport) {
  MakePages(1);
  Report->ShowProgress = false;
  Report->PrintPreparedReport("", 1, true, 0);
  // Without a Title of its own the report is announced as Untitled.
  EXPECT_EQ(PdfTitle(Pdf), "Corvane: Untitled");
  Report->Title = "Sales";
  // Prints to the same file name again, so the title read next has to come from this second job.
  Report->PrintPreparedReport("", 1, true, 0);
  EXPECT_EQ(PdfTitle(Pdf), "Corvane: Sales");
}

TEST_F(FrPrintTest, ALandscapePageTakesItsPaperInsideTheOneDocument) {
  // Differs from the fixture's own page only in the last argument, 1 instead of 0, which turns the
  // paper.
  TfrPage Land(9, 0, 0, -1, 1);
  MakePages(3, &Land);
  Report->ShowProgress = false;
  Report->PrintPreparedReport("", 1, true, 0);
  // Each pair holds width and height: pages 1 and 3 must be taller than wide, page 2 wider than
  // tall.
  auto Sizes = PdfPageSizes(Pdf);
  ASSERT_EQ(Sizes.size(), 3u);
  EXPECT_LT(Sizes[0].first, Sizes[0].second);
  EXPECT_GT(Sizes[1].first, Sizes[1].second);
  EXPECT_LT(Sizes[2].first, Sizes[2].second);
  EXPECT_EQ(PrintedPages(), (std::vector<Integer>{1, 2, 3}));
}

TEST_F(FrPrintTest, PageWithoutGeometryPrintsEmpty) {
  MakePages(2);
  // The first page loses its printer measures and, in the next line, its margins. It must still
  // take its place in the document, so the count stays 2.
  Report->EMFPages->Pages(0)->PrnInfo = TfrPrnInfo{};
  Report->EMFPages->Pages(0)->UseMargins = false;
  Report->ShowProgress = false;
  Report->PrintPreparedReport("", 1, true, 0);
  EXPECT_EQ(PdfPageCount(Pdf), 2);
}

TEST_F(FrPrintTest, ProgressWindowRunsThePrintAndCountsThePages) {
  MakePages(2);
  TfrProgressForm* F = frProgressForm();
  bool ModalWhenStarted = false;
  // OnMessage sees a message before it is dispatched, so the handler can note whether the window
  // is already up when its start message arrives. Comparing the handle keeps out messages meant
  // for other windows.
  Application->OnMessage = TMessageEvent([&](MSG& Msg, bool&) {
    if (Msg.message == WM_frStartWork && Msg.hwnd == F->Handle()) ModalWhenStarted = F->Visible();
  });
  Report->PrintPreparedReport("", 1, true, 0);
  EXPECT_TRUE(ModalWhenStarted);
  EXPECT_FALSE(F->Visible());
  EXPECT_EQ(F->GetText(), "Report preparing");
  // The label keeps its last text after the window has closed, which shows that the count got as
  // far as page 2.
  EXPECT_EQ(F->Label1->GetText(), "Printing page:  2");
  EXPECT_EQ(F->ModalResult(), mrOk);
  EXPECT_EQ(PdfPageCount(Pdf), 2);
}

TEST_F(FrPrintTest, CancelDuringTheFirstPageAbortsTheJob) {
  MakePages(3);
  TfrProgressForm* F = frProgressForm();
  // The click arrives while the first page prints.
  Application->OnMessage = TMessageEvent([&](MSG& Msg, bool&) {
    if (Msg.message != WM_frStartWork || Msg.hwnd != F->Handle()) return;
    // The click is posted, not sent: it waits in the queue until the running print lets messages
    // through. It takes both a press and a release to make a click, and the point 5, 5 is measured
    // from the button's own corner.
    HWND B = F->Button1->Handle();
    PostMessage(B, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessage(B, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  });
  Report->PrintPreparedReport("", 1, true, 0);
  EXPECT_EQ(F->ModalResult(), mrCancel);
  EXPECT_TRUE(Printer()->Aborted());
  EXPECT_FALSE(FileExists(Pdf));
  // Still page 1, so the job stopped before the second page was announced.
  EXPECT_EQ(F->Label1->GetText(), "Printing page:  1");
  // Cancelling a print must not leave the report itself marked as terminated.
  EXPECT_FALSE(Report->Terminated);
}

TEST_F(FrPrintTest, OnProgressReplacesTheWindow) {
  MakePages(3);
  std::vector<Integer> Seen;
  bool Shown = false;
  // ShowProgress is not switched off here, so it is this handler that keeps the window away. It
  // gets the page number once for each page.
  Report->OnProgress = TProgressEvent([&](Integer N) {
    Seen.push_back(N);
    // Once true, Shown stays true, so a window that is up during just one of the calls is still
    // noticed.
    Shown = Shown || frProgressForm()->Visible();
  });
  Report->PrintPreparedReport("", 1, true, 0);
  EXPECT_EQ(Seen, (std::vector<Integer>{1, 2, 3}));
  EXPECT_FALSE(Shown);
}

TEST_F(FrPrintTest, APageOfMemosLooksRightOnPaper) {
  if (!HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm missing";
  Report->ShowProgress = false;
  std::vector<TfrMemoView*> Ms;
  // Collects each memo in Ms, because AddPreparedPage gets the whole list at the end, and returns
  // it so that a caller can change frame or colour afterwards.
  auto Add = [&](Integer X, Integer Y, Integer W, Integer H, const String& Text, Integer Align) {
    TfrMemoView* M = Memo(X, Y, W, H, Text);
    M->Alignment = Align;
    M->FrameTyp = 15;
    Ms.push_back(M);
    return M;
  };
  Add(40, 40, 200, 24, "Left aligned", frtaLeft);
  Add(260, 40, 200, 24, "Right aligned", frtaRight);
  Add(480, 40, 200, 24, "Centred", frtaCenter);
  TfrMemoView* J = Add(40, 90, 220, 70,
                       "Justified text spreads its blanks so that every line but the last of the paragraph is flush.",
                       frtaJustify);
  J->CalcHeight();
  // Horizontal and vertical placement are separate bits of Alignment, so they can be combined.
  Add(300, 90, 160, 70, "Vertically centred", frtaCenter | frtaMiddle);
  Add(480, 90, 160, 70, "At the bottom", frtaLeft | frtaDown);
  Add(720, 40, 40, 160, "Turned text", frtaVertical);
  struct FrameCase {
    Word Style;
    float Width;
    const char* Text;
  } Frames[] = {{fsSolid, 1, "solid 1"}, {fsDash, 1, "dashed"}, {fsDot, 1, "dotted"},
                {fsDouble, 1, "double"}, {fsSolid, 3, "solid 3"}};
  // The five rows start at 200, 244, 288, 332 and 376. A memo is 30 high, which leaves 14 between
  // rows so that thick and double frames stay apart.
  Integer Y = 200;
  for (const FrameCase& F : Frames) {
    TfrMemoView* M = Add(40, Y, 200, 30, F.Text, frtaLeft | frtaMiddle);
    M->FrameStyle = F.Style;
    M->FrameWidth = F.Width;
    Y += 44;
  }
  TfrMemoView* Grey = Add(300, 200, 200, 30, "Grey fill", frtaLeft | frtaMiddle);
  Grey->FillColor = clSilver;
  // The memo holds an expression, not a text. The handler below answers V with 42, so 42 is what
  // the PDF must show, and the condition [V] > 0 holds, which calls for the highlight.
  TfrMemoView* High = Add(300, 244, 200, 30, "[V]", frtaLeft | frtaMiddle);
  High->HighlightStr = "[V] > 0";
  High->Highlight = {2, clRed, clYellow};
  Report->OnGetValue = TDetailEvent([](const String& Name, Variant& Value) {
    if (Name == "V") Value = 42;
  });
  AddPreparedPage(Ms);
  Report->PrintPreparedReport("", 1, true, 0);
  ASSERT_EQ(PdfPageCount(Pdf), 1);
  std::string Text = PdfText(Pdf);
  // Looks for some of the texts only. The first word of "Vertically centred" is enough, so a line
  // break after it does not matter. Frames, colours and the turned text have to be judged from the
  // picture.
  for (const char* Want : {"Left aligned", "Right aligned", "Centred", "Vertically", "solid 1", "double", "42"})
    EXPECT_NE(Text.find(Want), std::string::npos) << Want;
  KeepPng(Pdf, 1, "report-memos");
}

}  // namespace

namespace {
using namespace reporttest;

// A built report printed to "PDF file": groups with their totals, a
// cross-tab of four columns in each record and a sub-report under it.
class FrPrintBuiltTest : public BuildTest {
protected:
  // The PDF printer is not selected here: the tests do that after PrepareReport. TearDown goes
  // back to the virtual printer even when an assertion has ended the test early.
  void SetUp() override {
    BuildTest::SetUp();
    if (!HaveTool("pdfinfo") || !HaveTool("pdftotext")) GTEST_SKIP() << "poppler tools missing";
  }
  void TearDown() override {
    Printer()->SetFileName("");
    Prn->SetPrinterIndex(Prn->VirtualPrinterIndex());
    BuildTest::TearDown();
  }
  TfrMemoView* Cell(Integer X, Integer Y, Integer W, const String& Text, Word Frame = 0, Integer Align = 0) {
    TfrMemoView* M = Memo(X, Y, W, 18, Text);
    M->FrameTyp = Frame;
    M->Alignment = Align;
    return M;
  }
};

TEST_F(FrPrintBuiltTest, GroupsCrossTabAndSubReportPrintWhereTheyBelong) {
  // The rows come sorted by G, so each group is one unbroken run: North adds up to 3 + 5 = 8 and
  // South to 2 + 7 + 1 = 10. The bands below address this table as dsT and the second one, tCols,
  // as dstCols.
  Table({{"G", ftString}, {"NAME", ftString}, {"V", ftInteger}},
        {{"North", "Ann", 3}, {"North", "Bob", 5}, {"South", "Cid", 2}, {"South", "Dee", 7}, {"South", "Eve", 1}});
  Table({{"Q", ftInteger}}, {{1}, {2}, {3}, {4}}, "tCols");
  Report->Pages->Add();
  TfrPage* Sub = (*Report->Pages)[1];
  TfrBandView* PH = Band(btPageHeader, 20, 30);
  PH->Flags |= flBandOnFirstPage;
  TfrMemoView* Title = Cell(20, 24, 400, "Sales by group and quarter");
  Title->Font->SetStyle({fsBold});
  Band(btMasterHeader, 56, 20);
  Cell(20, 56, 150, "Name", frbBottom);
  Band(btGroupHeader, 80, 18, "[T.\"G\"]");
  TfrMemoView* GH = Cell(20, 80, 660, "Group [T.\"G\"]", frbLeft | frbTop | frbRight);
  GH->FillColor = clSilver;
  GH->Font->SetStyle({fsBold});
  // The band covers 100 to 140: its cells lie in the upper part and the sub-report from 120 to 138
  // beneath them.
  Band(btMasterData, 100, 40, "dsT");
  Cell(24, 100, 150, "[T.\"NAME\"]", frbLeft);
  auto* V = new TfrSubReportView;
  V->CreateUniqueName();
  V->SetBounds(60, 120, 300, 18);
  // Counts from 0, so 1 is the second design page, the one held in Sub.
  V->SubPage = 1;
  Page->Add(V);
  Band(btGroupFooter, 160, 30);
  Cell(20, 160, 200, "Total [T.\"G\"]: [SUM([T.\"V\"])]", frbLeft | frbBottom | frbTop);
  // The cross-tab: a header column, a column per quarter, a row total.
  CrossBand(btCrossHeader, 200, 80);
  // Cross bands are placed by x and width. A cell belongs to the row band and the cross band it
  // lies in, so the cells at x = 300 repeat for each of the four rows of tCols.
  CrossBand(btCrossData, 300, 80, "dstCols");
  CrossBand(btCrossFooter, 400, 80);
  Cell(200, 100, 80, "[T.\"V\"] x", frbTop | frbBottom | frbLeft | frbRight, frtaRight);
  // For Dee, with V = 7, the fourth column reads Q4=28. The row total in the next cell adds 7 + 14
  // + 21 + 28 = 70.
  Cell(300, 100, 80, "Q[tCols.\"Q\"]=[[T.\"V\"] * [tCols.\"Q\"]]", frbTop | frbBottom | frbRight, frtaRight);
  Cell(400, 100, 80, "=[SUM([T.\"V\"] * [tCols.\"Q\"])]", frbTop | frbBottom | frbRight, frtaRight);
  // Column titles in the header row, column totals in the group footer.
  Cell(200, 56, 80, "Value", frbBottom, frtaRight);
  Cell(300, 56, 80, "Quarter [tCols.\"Q\"]", frbBottom, frtaRight);
  Cell(400, 56, 80, "Total", frbBottom, frtaRight);
  // The expression of the row total again, but in the group footer it adds down a column: for
  // North, column 2 gives 3 * 2 + 5 * 2 = 16. In the cross footer, one line below, it covers rows
  // and columns together, 80 for North.
  Cell(300, 160, 80, "[SUM([T.\"V\"] * [tCols.\"Q\"])]", frbBottom | frbTop, frtaRight);
  Cell(400, 160, 80, "[SUM([T.\"V\"] * [tCols.\"Q\"])]", frbBottom | frbTop, frtaRight);
  // A number in place of a data set name repeats the band that many times, so each record gets
  // items 1 and 2.
  Band(btMasterData, 100, 18, "2", Sub);
  auto* Item = new TfrMemoView;
  Item->CreateUniqueName();
  Item->SetBounds(20, 100, 250, 16);
  Item->Memo->SetText("item [LINE#] of [T.\"NAME\"]");
  Item->Font->SetStyle({fsItalic});
  Sub->Add(Item);

  ASSERT_TRUE(Report->PrepareReport());
  ASSERT_FALSE(ErrorFlag) << ErrorStr;
  ASSERT_EQ(Report->EMFPages->Count(), 1);
  TTestDir Dir;
  std::string Pdf = Dir.File("built.pdf");
  Prn->SetPrinterIndex(Prn->Printers()->IndexOf(SPdfPrinterName));
  Printer()->SetFileName(Pdf);
  Report->PrintPreparedReport("", 1, true, 0);
  ASSERT_EQ(PdfPageCount(Pdf), 1);
  KeepPng(Pdf, 1, "report-groups-crosstab-subreport");
  std::string T = PdfPageText(Pdf, 1);
  for (const char* Want : {"Group North", "Total North: 8", "Group South", "Total South: 10", "Q4=28", "=70",
                           "item 2 of Eve", "Quarter 4"})
    EXPECT_NE(T.find(Want), std::string::npos) << Want << "\n" << T;
  // Column totals of each group under its columns, and all of its cells.
  EXPECT_TRUE(std::regex_search(T, std::regex(R"(Total North: 8\s+8\s+16\s+24\s+32\s+80)"))) << T;
  // South is 10 times 1, 2, 3 and 4, then their sum, 100. The pattern wants the figures in column
  // order with only blanks between them.
  EXPECT_TRUE(std::regex_search(T, std::regex(R"(Total South: 10\s+10\s+20\s+30\s+40\s+100)"))) << T;
  // The sub rows lie inside their record, below its cells: Ann's before Bob.
  EXPECT_LT(T.find("item 2 of Ann"), T.find("Bob"));
  EXPECT_LT(T.find("Ann"), T.find("item 1 of Ann"));

  // The same page in the preview.
  Prn->SetPrinterIndex(Prn->VirtualPrinterIndex());
  std::unique_ptr<TfrPreviewForm> F(new TfrPreviewForm(nullptr));
  F->Connect(Report.get());
  F->InitButtons();
  F->Show();
  F->SetWindowState(wsNormal);
  // The panels' sizes are added on top so that 800 by 600 is left for the view itself.
  F->SetClientWidth(800 + F->RPanel->Width());
  F->SetClientHeight(600 + F->TopPanel->Height() + F->BPanel->Height());
  Application->ProcessMessages();
  F->ResetView();
  F->ZoomItemClick(F->N1);
  cctest::savePng(F.get(), "report-groups-crosstab-subreport-preview.png");
  // Cuts the link while both the form and the report still exist, so neither is destroyed while
  // tied to the other.
  F->Disconnect();
}

TEST_F(FrPrintBuiltTest, ASplitBandAndBandColumnsPrintPageByPage) {
  // Labels three to a row, then a long memo split over the following pages.
  TfrBandView* L = Band(btMasterData, 40, 60, "7");
  // Seven labels at three to a row give rows of 3, 3 and 1; neighbours start 220 + 12 = 232 apart.
  L->Columns = 3;
  L->ColumnWidth = 220;
  L->ColumnGap = 12;
  // Cell makes memos 18 high. The returned pointer raises that to 50, so the label ends at 94,
  // inside the band's 40 to 100.
  Cell(24, 44, 210, "Label [LINE#]", frbLeft | frbTop | frbRight | frbBottom)->dy = 50;
  // Designed 1000 high and marked to grow with its memo; the break flag lets the band run on over
  // page ends.
  TfrBandView* B = Band(btReportSummary, 200, 1000);
  B->Flags |= flStretched | flBandBreaked;
  TfrMemoView* M = Memo(24, 200, 400, 20, "");
  M->Flags = flStretched;
  M->FrameTyp = frbLeft;
  for (Integer I = 1; I <= 150; ++I) M->Memo->Add("Line " + IntToStr(I) + " of the long memo");
  auto* Pic = new TfrPictureView;
  Pic->CreateUniqueName();
  // Sits near the foot of the band, which spans 200 to 1200 as designed, and so has to follow the
  // split.
  Pic->SetBounds(500, 1150, 120, 40);
  Pic->FillColor = clSilver;
  Pic->FrameTyp = frbLeft | frbTop | frbRight | frbBottom;
  Page->Add(Pic);
  ASSERT_TRUE(Report->PrepareReport());
  ASSERT_EQ(Report->EMFPages->Count(), 3);
  TTestDir Dir;
  std::string Pdf = Dir.File("split.pdf");
  Prn->SetPrinterIndex(Prn->Printers()->IndexOf(SPdfPrinterName));
  Printer()->SetFileName(Pdf);
  Report->PrintPreparedReport("", 1, true, 0);
  ASSERT_EQ(PdfPageCount(Pdf), 3);
  std::string All;
  for (int I = 1; I <= 3; ++I) {
    KeepPng(Pdf, I, "report-split-" + std::to_string(I));
    All += PdfPageText(Pdf, I);
  }
  EXPECT_TRUE(std::regex_search(All, std::regex(R"(Label 1\s+Label 2\s+Label 3)"))) << All;
  for (Integer I = 1; I <= 150; ++I) {
    std::string Line = "Line " + std::to_string(I) + " of";
    EXPECT_NE(All.find(Line), std::string::npos) << Line;
  }
}

}  // namespace
