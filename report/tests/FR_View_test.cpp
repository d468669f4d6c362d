/*
 * Drives the report preview window as a user would, by calling its handlers or sending real input,
 * and checks page layout, scrolling, searching, printing, saving and export. Tests fill the report
 * with prepared pages through MakePages, and Open hands these to a preview form; while connected,
 * the form holds the pages and the report has none. Printing and saving borrow them and must give
 * them back. Hooks answer message boxes and dialogs, so nothing waits for a person. The printer
 * selection, the remembered zoom, the hooks and the designer class are shared by the whole
 * process, so each test or the fixture has to put them back.
 */
#include "report/FR_View.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "platform/ShellApi.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "platform/tests/MetafileTestKit.h"
#include "report/FR_PrDlg.h"
#include "report/FR_Srch.h"
#include "report/tests/ReportTestKit.h"

namespace {
using namespace reporttest;

// Base of the preview tests, with one preview form, F, at a time. A test that opens a second
// preview deletes F and sets it to null first, because Open simply overwrites the pointer and
// TearDown deletes only what F holds at the end.
class FrPreviewTest : public ReportTest {
protected:
  void SetUp() override {
    ReportTest::SetUp();
    // A preview takes its starting zoom from these two globals, and a zoom chosen in one test
    // would carry over to the next. With these values it opens at 100%.
    frPreviewLastScale = 1.0;
    frPreviewLastZoom = 0;
  }
  void TearDown() override {
    // The hooks hold lambdas that refer to local variables of the test body, so they must not
    // outlive the test.
    SetMessageBoxHook(nullptr);
    SetCommonDialogHook(nullptr);
    SetModalFormHook("TfrPreviewForm", nullptr);
    SetModalFormHook("TfrPreviewSearchForm", nullptr);
    // The form is connected to the report of the base fixture, so it has to go while that report
    // still exists.
    delete F;
    F = nullptr;
    ReportTest::TearDown();
  }
  // Prepared pages whose memos read the texts given, one list per page.
  void MakePages(const std::vector<std::vector<std::pair<Integer, String>>>& Texts) {
    // An inner list may hold several memos, each with its own top. They share the left edge 40 and
    // the size 300 x 20, so two entries with the same top lie on the same spot.
    for (const auto& PageTexts : Texts) {
      std::vector<TfrMemoView*> Ms;
      for (const auto& [Y, T] : PageTexts) Ms.push_back(Memo(40, Y, 300, 20, T));
      AddPreparedPage(Ms);
    }
  }
  void MakePages(Integer N) {
    std::vector<std::vector<std::pair<Integer, String>>> T;
    // MakePages(2) gives one memo a page, both at top 40, reading "Page 1" and "Page 2". Tests
    // recognise a page by this text.
    for (Integer I = 1; I <= N; ++I) T.push_back({{40, "Page " + IntToStr(I)}});
    MakePages(T);
  }
  // A preview window whose page area is W x H, connected and laid out.
  TfrPreviewForm* Open(Integer W, Integer H) {
    F = new TfrPreviewForm(nullptr);
    // Connecting moves the prepared pages from the report to the form, so MakePages has to run
    // before Open.
    F->Connect(Report.get());
    F->InitButtons();
    F->Show();
    // Sized after showing, which reads the bounds a preview closed earlier in the run left.
    F->SetWindowState(wsNormal);
    // The side panel, and below it the top and bottom panels, are added to the client size so that
    // the page box itself comes out at exactly W x H, which the layout numbers in the tests rely
    // on.
    F->SetClientWidth(W + F->RPanel->Width());
    F->SetClientHeight(H + F->TopPanel->Height() + F->BPanel->Height());
    // Lets the resize reach the child controls before ResetView computes the page positions from
    // their sizes.
    Application->ProcessMessages();
    F->ResetView();
    return F;
  }
  // FormKeyDown takes the key by reference and may change it. Here it gets a copy, so a test that
  // wants to see whether the key was consumed calls FormKeyDown itself.
  void Key(Word K, TShiftState S = {}) { F->FormKeyDown(F, K, S); }
  TfrPreviewForm* F = nullptr;
};

TEST_F(FrPreviewTest, PagesStandSideBySideAndTheScrollRangesFollow) {
  MakePages(3);
  Open(1600, 800);
  ASSERT_EQ(F->PBox->ClientWidth(), 1600);
  ASSERT_EQ(F->PBox->ClientHeight(), 800);
  TfrEMFPages* E = F->EMFPages();
  // At 100% a page is 752 x 1071 with gaps of 10. Two pages need 10 + 752 + 10 + 752 + 10 = 1534,
  // which fits into 1600, and a third does not, so page 3 starts a new row at 1081 + 10 = 1091.
  EXPECT_EQ(E->Pages(0)->R, (TRect{10, 10, 762, 1081}));
  EXPECT_EQ(E->Pages(1)->R, (TRect{772, 10, 1524, 1081}));
  EXPECT_EQ(E->Pages(2)->R, (TRect{10, 1091, 762, 2162}));
  // The bottom of the last row plus its gap, less the visible height: 2162 + 10 - 800 = 1372.
  EXPECT_EQ(F->VScrollBar->Max(), 1372);
  EXPECT_FALSE(F->HScrollBar->Enabled());
  EXPECT_EQ(Report->EMFPages->Count(), 0) << "the preview holds the pages";
  F->Disconnect();
  EXPECT_EQ(Report->EMFPages->Count(), 3);
}

TEST_F(FrPreviewTest, ZoomModesAndTheLastChoiceForTheNextPreview) {
  MakePages(3);
  // 772 is one page of 752 with a gap of 10 on either side, so fitting the page width gives a
  // scale of exactly 1.0.
  Open(772, 800);
  F->ZoomItemClick(F->N1);
  EXPECT_DOUBLE_EQ(F->Per, 1.0);
  EXPECT_EQ(F->ZoomBtn->Caption(), "100%");
  EXPECT_EQ(F->EMFPages()->Pages(0)->R.Left, 10);
  EXPECT_EQ(F->EMFPages()->Pages(1)->R.Left, 10);
  EXPECT_TRUE(F->N1->Checked());
  delete F;
  F = nullptr;
  // The next preview starts in page-width mode.
  Report->EMFPages->Clear();
  MakePages(3);
  // Wide enough for more than one page at 100%, so the mode found here comes from the choice made
  // in the preview before, not from the window size.
  Open(1534 + 800, 800);
  EXPECT_EQ(F->Mode, 1);
  F->ZoomItemClick(F->N3);
  delete F;
  F = nullptr;
  Report->EMFPages->Clear();
  MakePages(3);
  // 1534 is the width of two pages and three gaps at 100%, so fitting two pages gives a scale of
  // 1.0 again: pages 1 and 2 share the top row and page 3 begins the next.
  Open(1534, 800);
  EXPECT_EQ(F->Mode, 3);
  EXPECT_DOUBLE_EQ(F->Per, 1.0);
  EXPECT_EQ(F->EMFPages()->Pages(1)->R.Top, 10);
  EXPECT_EQ(F->EMFPages()->Pages(2)->R.Left, 10);
  EXPECT_GT(F->EMFPages()->Pages(2)->R.Top, 10);
}

TEST_F(FrPreviewTest, EveryPageInTheAreaIsPaintedFarDownToo) {
  MakePages(30);
  Open(800, 3000);
  // At 25% a page is 188 wide. Four columns would need 4 * 188 + 5 * 10 = 802, just over 800, so
  // there are three to a row.
  F->ZoomItemClick(F->N251);
  TfrEMFPages* E = F->EMFPages();
  EXPECT_EQ(E->Pages(3)->R.Left, 10);
  // A quarter of 1071 is 267.75, rounded to 268, and the gap of 10 makes each row 278. The tenth
  // row starts at 10 + 9 * 278 = 2512 and ends at 2780, so all 30 pages lie inside the 3000 high
  // area.
  EXPECT_EQ(E->Pages(3)->R.Top - E->Pages(0)->R.Top, 278);
  EXPECT_GT(E->Pages(27)->R.Top, 2000);
  F->PBox->Repaint();
  Application->ProcessMessages();
  // A page gets its Page object when it is painted, so a null here means that painting left out a
  // page that is in view.
  for (Integer I = 0; I < 30; ++I) EXPECT_NE(E->Pages(I)->Page, nullptr) << "page " << I + 1;
  cctest::savePng(F, "report-preview-25.png");
}

TEST_F(FrPreviewTest, EmbeddedPreviewWithoutPagesShowsAnEmptyArea) {
  TForm Host(nullptr);
  // The host form owns the preview, so the test does not delete it.
  auto* P = new TfrPreview(&Host);
  P->SetParent(&Host);
  P->SetBounds(0, 0, 400, 300);
  Host.Show();
  Report->SetPreview(P);
  P->Connect(Report.get());
  Application->ProcessMessages();
  EXPECT_EQ(P->AllPages(), 0);
  EXPECT_EQ(P->Window()->Label1->Caption(), "");
  P->SetPage(1);
  EXPECT_EQ(P->Page(), 1);
  // The host is a local and takes the preview with it at the end of the test, while the report
  // lives on until TearDown. The report must let go of the preview before that.
  Report->SetPreview(nullptr);
}

TEST_F(FrPreviewTest, PagingByButtonsKeysAndTheScrollBar) {
  MakePages(3);
  // Starts in page-width mode, which at this window width means 100% with one page to a row.
  frPreviewLastZoom = 1;
  Open(772, 800);
  TfrEMFPages* E = F->EMFPages();
  ASSERT_EQ(E->Pages(1)->R.Top, 1091);
  ASSERT_EQ(E->Pages(2)->R.Top, 2172);
  EXPECT_EQ(F->Label1->Caption(), "Page 1/3");
  F->PgDownClick(F->PgDown);
  EXPECT_EQ(F->Label1->Caption(), "Page 2/3");
  // Going to a page scrolls to its top less the gap: 1091 - 10 = 1081.
  EXPECT_EQ(F->VScrollBar->Position(), 1081);
  Key(VK_NEXT, {ssCtrl});
  EXPECT_EQ(F->Label1->Caption(), "Page 3/3");
  // Moving the bar sets the current page too. 1100 is past the position of page 2 (1081) but short
  // of that of page 3 (2172 - 10 = 2162), and 2170 is past both.
  F->VScrollBar->SetPosition(1100);
  EXPECT_EQ(F->CurPage, 2);
  F->VScrollBar->SetPosition(2170);
  EXPECT_EQ(F->CurPage, 3);
  Key(VK_HOME, {ssCtrl});
  EXPECT_EQ(F->VScrollBar->Position(), 0);
  // A named variable, because the handler gets the key by reference and the check is that it
  // leaves the key unchanged.
  Word Home = VK_HOME;
  F->FormKeyDown(F, Home, {});
  EXPECT_EQ(Home, VK_HOME) << "Home without Ctrl is passed on";
}

// Each notch of the wheel over the page moves the vertical bar by its small
// change, wherever the focus is.
TEST_F(FrPreviewTest, TheWheelOverThePageScrollsBySmallChanges) {
  MakePages(3);
  frPreviewLastZoom = 1;
  Open(772, 800);
  // The keys give the focus to the bar.
  F->VScrollBar->SetFocus();
  Application->ProcessMessages();
  cctest::moveTo(F->PBox->ClientToScreen(TPoint{300, 300}));
  // The wheel data is passed as an unsigned number, so the negative delta for scrolling down needs
  // the cast. The events are only queued here; ProcessMessages delivers them.
  for (int I = 0; I < 5; ++I) mouse_event(MOUSEEVENTF_WHEEL, 0, 0, DWORD(-WHEEL_DELTA), 0);
  Application->ProcessMessages();
  EXPECT_EQ(F->VScrollBar->Position(), 5 * F->VScrollBar->SmallChange());
  mouse_event(MOUSEEVENTF_WHEEL, 0, 0, DWORD(WHEEL_DELTA), 0);
  Application->ProcessMessages();
  EXPECT_EQ(F->VScrollBar->Position(), 4 * F->VScrollBar->SmallChange());
}

TEST_F(FrPreviewTest, TheHelpButtonAsksForTheTopicOfWhatIsClickedNext) {
  MakePages(1);
  Open(600, 400);
  std::vector<std::pair<UINT, ULONG_PTR>> Asked;
  // Stands in for the help viewer and records what is asked for, so no help window opens.
  THelpViewer OldViewer = SetHelpViewer([&](HWND, const String&, UINT Command, ULONG_PTR Data) {
    Asked.emplace_back(Command, Data);
    return true;
  });
  const String OldHelp = Application->HelpFile;
  Application->HelpFile = "CVuser.hlp";
  F->HelpBtnClick(F->HelpBtn);
  // The button alone asks for nothing. It puts the pointer into help mode, and the next click both
  // picks the topic and ends the mode.
  EXPECT_EQ(Screen->Cursor(), crHelp);
  const TPoint P = F->PBox->ClientToScreen(TPoint{50, 50});
  cctest::press(P, true);
  cctest::press(P, false);
  Application->ProcessMessages();
  // The help file and the viewer belong to the whole process, and the viewer refers to the local
  // Asked, so both are put back before the test ends.
  Application->HelpFile = OldHelp;
  SetHelpViewer(OldViewer);
  EXPECT_EQ(Screen->Cursor(), crDefault);
  EXPECT_EQ(Asked, (std::vector<std::pair<UINT, ULONG_PTR>>{{HELP_CONTEXTPOPUP, 207}}));
}

TEST_F(FrPreviewTest, EscapeEndsAModalPreview) {
  MakePages(2);
  // Starts as mrNone so that the last check also fails if the modal form is never shown.
  TModalResult Seen = mrNone;
  Report->Title = "Sales";
  // The hook runs in place of the modal loop. It presses Escape and returns the result the form
  // has set for itself, as the loop would.
  SetModalFormHook<TfrPreviewForm>([&](TfrPreviewForm* P) {
    EXPECT_EQ(P->GetText(), "Sales - Preview");
    Word K = VK_ESCAPE;
    P->FormKeyDown(P, K, {});
    Seen = P->ModalResult();
    return P->ModalResult();
  });
  Report->ShowPreparedReport();
  Application->ProcessMessages();
  EXPECT_EQ(Seen, mrOk);
}

TEST_F(FrPreviewTest, DeletingAPageAsksFirstAndNeverTheLastPage) {
  Integer Asked = 0;
  String Caption, Text;
  SetMessageBoxHook([&](TMessageBoxRequest& R) {
    ++Asked;
    Caption = R.Caption;
    Text = R.Text;
    return mrYes;
  });
  MakePages(1);
  Open(800, 600);
  F->DeletePageClick(nullptr);
  // With a single page the command stops before the question, so the hook, which would answer yes,
  // is not reached.
  EXPECT_EQ(Asked, 0);
  EXPECT_EQ(F->EMFPages()->Count(), 1);
  delete F;
  F = nullptr;
  // Empties the report before the second round, so that the preview gets just the three new pages.
  Report->EMFPages->Clear();
  MakePages(3);
  Open(800, 600);
  F->DeletePageClick(nullptr);
  EXPECT_EQ(Asked, 1);
  EXPECT_EQ(Caption, "Confirm");
  EXPECT_EQ(Text, "Remove this page?");
  EXPECT_EQ(F->Label1->Caption(), "Page 1/2");
}

TEST_F(FrPreviewTest, PrintCommandPrintsTheCurrentPageAsTheDialogSays) {
  if (!HaveTool("pdftotext")) GTEST_SKIP() << "pdftotext missing";
  MakePages(3);
  Open(800, 600);
  F->CurPage = 2;
  TTestDir Dir;
  Prn->SetPrinterIndex(Prn->Printers()->IndexOf(SPdfPrinterName));
  Printer()->SetFileName(Dir.File("current.pdf"));
  Report->ShowProgress = false;
  // These answers ask for the current page twice. The PDF therefore has 2 pages, though the
  // preview shows 3, and its second page reads "Page 2" again.
  SetModalFormHook<TfrPrintForm>([](TfrPrintForm* D) {
    D->RB2->SetChecked(true);
    D->E1->SetText("2");
    return mrOk;
  });
  F->PrintBtnClick(nullptr);
  // TearDown does not clear the hook for this form, so each test that sets it removes it itself.
  SetModalFormHook("TfrPrintForm", nullptr);
  Printer()->SetFileName("");
  EXPECT_EQ(PdfPageCount(Dir.File("current.pdf")), 2);
  EXPECT_NE(PdfPageText(Dir.File("current.pdf"), 2).find("Page 2"), std::string::npos);
  EXPECT_EQ(F->EMFPages()->Count(), 3) << "the preview has its pages again";
  Prn->SetPrinterIndex(Prn->VirtualPrinterIndex());
}

// Pages that name nothing of the report are told before the PDF file is asked
// for, and no box says that the report was printed.
TEST_F(FrPreviewTest, PrintingPagesTheReportLacksAsksForNoFileAndSaysSo) {
  MakePages(2);
  Open(800, 600);
  Prn->SetPrinterIndex(Prn->Printers()->IndexOf(SPdfPrinterName));
  Printer()->SetFileName("");
  Report->ShowProgress = false;
  Integer Asked = 0;
  // Counts requests for a file name and would cancel them. The count has to stay 0, since the page
  // selection is checked first.
  SetCommonDialogHook([&](TCommonDialogRequest&) {
    ++Asked;
    return false;
  });
  std::vector<String> Boxes;
  SetMessageBoxHook([&](TMessageBoxRequest& R) {
    Boxes.push_back(R.Text);
    return mrOk;
  });
  SetModalFormHook<TfrPrintForm>([](TfrPrintForm* D) {
    D->RB3->SetChecked(true);
    D->E2->SetText("5");
    return mrOk;
  });
  String Message;
  // The refusal arrives as an exception. It is caught here so that the hook and the printer are
  // put back before the message is checked.
  try {
    F->PrintBtnClick(nullptr);
  } catch (const EConvertError& E) {
    Message = E.Message();
  }
  SetModalFormHook("TfrPrintForm", nullptr);
  Prn->SetPrinterIndex(Prn->VirtualPrinterIndex());
  EXPECT_EQ(Message, "Nothing was printed: the report has 2 pages, and none of them is among those asked for (pages \"5\").");
  EXPECT_EQ(Asked, 0);
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(F->EMFPages()->Count(), 2);
}

TEST_F(FrPreviewTest, AnEmbeddedPreviewLendsItsPagesForPrinting) {
  if (!HaveTool("pdfinfo")) GTEST_SKIP() << "pdfinfo missing";
  MakePages(2);
  TForm Host(nullptr);
  auto* P = new TfrPreview(&Host);
  P->SetParent(&Host);
  P->SetBounds(0, 0, 600, 400);
  Host.Show();
  Report->SetPreview(P);
  Report->ShowPreparedReport();
  EXPECT_EQ(P->AllPages(), 2);
  // The shown pages have moved into the embedded preview, so printing through the report has to
  // fetch them from there and hand them back afterwards, as the last page count checks.
  EXPECT_EQ(Report->EMFPages->Count(), 0);
  TTestDir Dir;
  Prn->SetPrinterIndex(Prn->Printers()->IndexOf(SPdfPrinterName));
  Printer()->SetFileName(Dir.File("lent.pdf"));
  Report->ShowProgress = false;
  Report->PrintPreparedReport("", 1, true, 0);
  Printer()->SetFileName("");
  Prn->SetPrinterIndex(Prn->VirtualPrinterIndex());
  EXPECT_EQ(PdfPageCount(Dir.File("lent.pdf")), 2);
  EXPECT_EQ(P->AllPages(), 2);
  Report->SetPreview(nullptr);
}

TEST_F(FrPreviewTest, AddPageInsertsAnEmptyPageBeforeTheCurrentOne) {
  MakePages(2);
  // Adding a page needs a designer class to be registered. It is reset before the ASSERT below,
  // which would leave the test early on failure and let the class leak into later tests.
  frDesignerClass = TfrReportDesigner::StaticClass();
  Open(800, 600);
  F->CurPage = 2;
  F->AddPageClick(nullptr);
  frDesignerClass = nullptr;
  ASSERT_EQ(F->EMFPages()->Count(), 3);
  // The new page takes index 1, and the old page 2 moves to index 2. An empty page is recognised
  // by its stream, which holds a single byte.
  EXPECT_EQ(F->EMFPages()->Pages(1)->Stream->Size(), 1);
  EXPECT_EQ(F->Label1->Caption(), "Page 1/3");
}

TEST_F(FrPreviewTest, FindStopsAtEachHitThenMovesOn) {
  MakePages({{{40, "nothing here"}},
             {{40, "none"}, {100, "xABCx"}, {200, "abc again"}},
             {{300, "the abc"}},
             {{40, "ABC only"}}});
  frPreviewLastZoom = 1;
  Open(772, 800);
  // For a search that ignores case the text is given in capitals, the form in which the find
  // dialog stores it.
  F->FindStr = "ABC";
  F->CaseSensitive = false;
  // The search resumes from this page and object, both counted from 0, so zeros mean the start of
  // the first page.
  F->LastFoundPage = F->LastFoundObject = 0;
  F->FindInPages();
  ASSERT_TRUE(F->StrFound);
  EXPECT_EQ(F->CurPage, 2);
  TfrEMFPages* E = F->EMFPages();
  // The view scrolls so that the hit is at the top, with the page gap left above it. A hit 100
  // down on page 2 at 100% gives 100 + 1091 - 10 = 1181.
  EXPECT_EQ(F->VScrollBar->Position(), frRound(F->StrBounds.Top * F->Per) + E->Pages(1)->R.Top - 10);
  Integer FirstTop = F->StrBounds.Top;
  Key(VK_F3);
  EXPECT_EQ(F->CurPage, 2);
  EXPECT_GT(F->StrBounds.Top, FirstTop);
  Key(VK_F3);
  EXPECT_EQ(F->CurPage, 3);
  // Case sensitive: "ABC" on page 4 is not "abc".
  F->FindStr = "abc";
  F->CaseSensitive = true;
  // Index 3 is page 4, so the search skips the earlier pages, which do contain "abc".
  F->LastFoundPage = 3;
  F->LastFoundObject = 0;
  F->FindInPages();
  EXPECT_FALSE(F->StrFound);
  // After a search without a hit the index stands one past the last page, which is 4 for four
  // pages.
  EXPECT_EQ(F->LastFoundPage, 4);
  // Nothing matches an empty text.
  F->FindStr = "";
  F->LastFoundPage = F->LastFoundObject = 0;
  F->FindInPages();
  EXPECT_FALSE(F->StrFound);
}

TEST_F(FrPreviewTest, FindReadsTheTextsOfAnEnhancedMetafileOnThePage) {
  MakePages({{{40, "nothing here"}}});
  auto* Pic = new TfrPictureView;
  Pic->CreateUniqueName();
  Pic->SetBounds(40, 300, 192, 96);
  Pic->Flags |= flStretched;
  TStringStream S(metafiletest::EnhancedSample(u"Total 42", metafiletest::kFace, 2));
  TMetafile M;
  M.LoadFromStream(&S);
  Pic->Picture->SetGraphic(&M);
  Page->Add(Pic);
  AddPreparedPage({});
  // The picture is printed straight into the stream of the second page, which was prepared without
  // memos, so the metafile is the only place there where the text can be found.
  Pic->Print(Report->EMFPages->Pages(1)->Stream);
  frPreviewLastZoom = 1;
  Open(772, 800);
  F->FindStr = "TOTAL 42";
  F->CaseSensitive = false;
  F->LastFoundPage = F->LastFoundObject = 0;
  F->FindInPages();
  ASSERT_TRUE(F->StrFound);
  EXPECT_EQ(F->CurPage, 2);
  // Where the text lies in the picture: two of its pixels in, scaled by two.
  EXPECT_NEAR(F->StrBounds.Left, 40 + 2 * 2, 2);
  EXPECT_GE(F->StrBounds.Top, 300);
  EXPECT_LT(F->StrBounds.Bottom, 300 + 96);
}

// Pixels of a window (a part of its client, or all of it) as they stand,
// without letting a pending paint run.
std::vector<uint32_t> PixelsNow(TWinControl* C, TRect R = {}) {
  if (R.Width() <= 0) R = C->ClientRect();
  TBitmap B;
  B.SetSize(R.Width(), R.Height());
  HDC Dc = GetDC(C->Handle());
  BitBlt(B.Canvas()->Handle(), 0, 0, R.Width(), R.Height(), Dc, R.Left, R.Top, SRCCOPY);
  ReleaseDC(C->Handle(), Dc);
  std::vector<uint32_t> P(size_t(R.Width()) * size_t(R.Height()));
  GetBitmapBits(B.Handle(), LONG(P.size() * 4), P.data());
  return P;
}

// The same after the whole window was painted afresh.
std::vector<uint32_t> PixelsRepainted(TWinControl* C, TRect R = {}) {
  RedrawWindow(C->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
  Application->ProcessMessages();
  UpdateWindow(C->Handle());
  return PixelsNow(C, R);
}

TEST_F(FrPreviewTest, EveryChangeOfTheViewIsPaintedAtOnce) {
  MakePages({{{40, "Page 1"}},
             {{40, "Page 2"}, {500, "Total of the page"}, {900, "Total again"}},
             {{40, "Page 3"}},
             {{40, "Page 4"}}});
  Open(600, 500);
  // The key and its modifiers are captured by value because the lambda runs later, in the loop
  // below.
  auto ByKey = [this](Word K, TShiftState S = {}) { return [this, K, S] { Key(K, S); }; };
  auto Zoom = [this](TMenuItem* M) { return [this, M] { F->ZoomItemClick(M); }; };
  // The order matters: each step starts from the view the one before it left, and each has to
  // change the picture. Page Up, for instance, would do nothing at the top, so it follows Page
  // Down.
  const std::vector<std::pair<const char*, std::function<void()>>> Changes = {
      {"find", [this] {
         F->FindStr = "TOTAL";
         F->LastFoundPage = F->LastFoundObject = 0;
         F->FindInPages();
       }},
      {"find next", ByKey(VK_F3)},
      {"Page Down", ByKey(VK_NEXT)},
      {"Page Up", ByKey(VK_PRIOR)},
      {"Down", ByKey(VK_DOWN)},
      {"Ctrl+Page Down", ByKey(VK_NEXT, {ssCtrl})},
      {"Ctrl+Page Up", ByKey(VK_PRIOR, {ssCtrl})},
      {"Ctrl+End", ByKey(VK_END, {ssCtrl})},
      {"Ctrl+Home", ByKey(VK_HOME, {ssCtrl})},
      {"next page button", [this] { F->PgDownClick(F->PgDown); }},
      {"previous page button", [this] { F->PgUpClick(F->PgUp); }},
      {"page width", Zoom(F->N1)},
      {"whole page", Zoom(F->N2)},
      {"100%", Zoom(F->N1001)},
      {"Right", ByKey(VK_RIGHT)},
      {"wheel", [this] {
         bool Handled = false;
         // Called directly with one notch downwards. Sending real input would need
         // ProcessMessages, which would also run pending paints and so hide a missing immediate
         // repaint.
         F->ScrollBox1MouseWheel(F->ScrollBox1, {}, -120, TPoint{100, 100}, Handled);
       }},
  };
  for (const auto& [Name, Change] : Changes) {
    SCOPED_TRACE(Name);
    const TRect Status = F->Label1->BoundsRect();
    // Settles the page area, and the next line the status panel, so that any old pixels found
    // after the change were left by the change itself.
    std::vector<uint32_t> Before = PixelsRepainted(F->PBox);
    PixelsRepainted(F->BPanel);
    Change();
    // Taken before any message is processed: this is what the user sees at the moment the handler
    // returns.
    std::vector<uint32_t> Now = PixelsNow(F->PBox), StatusNow = PixelsNow(F->BPanel, Status);
    // The window as the user sees it right after the search, for a look.
    if (const char* Dir = std::getenv("VELTRANE_PNG_DIR"); Dir && std::string(Name) == "find")
      SaveWindowToPng(F->Handle(), (String(Dir) + "/report-preview-found.png").c_str());
    std::vector<uint32_t> After = PixelsRepainted(F->PBox);
    EXPECT_NE(After, Before) << "the view did not change";
    EXPECT_TRUE(Now == After) << "the pages showed something else until the next paint";
    EXPECT_TRUE(StatusNow == PixelsRepainted(F->BPanel, Status)) << "the page number shown was an old one";
  }
}

TEST_F(FrPreviewTest, TextSplitOverTwoMemosIsNotFound) {
  // Both memos lie on the same spot, but the search looks at the text of one object at a time, so
  // "ab" and "c" do not join into "abc".
  MakePages({{{40, "ab"}, {40, "c"}}});
  Report->EMFPages->Pages(0)->Stream->SetPosition(0);
  Open(800, 600);
  F->FindStr = "ABC";
  F->LastFoundPage = F->LastFoundObject = 0;
  F->FindInPages();
  EXPECT_FALSE(F->StrFound);
}

TEST_F(FrPreviewTest, FindDialogSetsTextCaseAndOrigin) {
  MakePages({{{40, "one"}}, {{40, "Total two"}}});
  Open(800, 600);
  SetModalFormHook<TfrPreviewSearchForm>([](TfrPreviewSearchForm* D) {
    EXPECT_EQ(D->GetText(), "Find text");
    EXPECT_EQ(D->Label1->GetText(), "Text to &find");
    EXPECT_EQ(D->CB1->GetText(), "&Case sensitive");
    EXPECT_TRUE(D->RB1->Checked());
    D->Edit1->SetText("total");
    return mrOk;
  });
  F->FindBtnClick(nullptr);
  EXPECT_TRUE(F->StrFound);
  // The search ignores case here, so the typed "total" is stored in capitals.
  EXPECT_EQ(F->FindStr, "TOTAL");
  EXPECT_EQ(F->CurPage, 2);
}

TEST_F(FrPreviewTest, SaveWritesThePreparedReportAndOpenShowsIt) {
  MakePages(3);
  Open(800, 600);
  TTestDir Dir;
  String Seen;
  Integer Index = 0;
  SetCommonDialogHook([&](TCommonDialogRequest& R) {
    Seen = R.Filter;
    Index = R.FilterIndex;
    // The name has no extension; saving adds ".frp", as the check for the file shows.
    R.FileName = Dir.File("saved");
    return true;
  });
  F->SaveBtnClick(nullptr);
  EXPECT_EQ(Seen, "Report file (*.frp)|*.frp");
  EXPECT_EQ(Index, 1);
  ASSERT_TRUE(FileExists(Dir.File("saved.frp")));
  EXPECT_EQ(F->EMFPages()->Count(), 3);
  TfrReport Other(nullptr);
  Other.LoadPreparedReport(Dir.File("saved.frp"));
  ASSERT_EQ(Other.EMFPages->Count(), 3);
  // Page indexes count from 0, so 2 is the third page. Its objects have to be built from the
  // stream before Page can be read.
  Other.EMFPages->PageToObjects(2);
  EXPECT_EQ(Other.EMFPages->Pages(2)->Page->Object(0)->Memo->Text(), "Page 3\r\n");

  delete F;
  F = nullptr;
  Report->EMFPages->Clear();
  MakePages(1);
  Open(800, 600);
  F->CurPage = 1;
  SetCommonDialogHook([&](TCommonDialogRequest& R) {
    Seen = R.Filter;
    R.FileName = Dir.File("saved.frp");
    return true;
  });
  F->LoadBtnClick(nullptr);
  EXPECT_EQ(Seen, "Report file (*.frp)|*.frp");
  // Opening replaces the page on show. Adding to it would give 1 + 3 = 4 pages.
  EXPECT_EQ(F->EMFPages()->Count(), 3);
  EXPECT_EQ(F->Label1->Caption(), "Page 1/3");
}

TEST_F(FrPreviewTest, ShowReportWithAnErrorShowsItInsteadOfThePreview) {
  auto* B = new TfrBandView;
  B->SetBandType(btMasterData);
  B->CreateUniqueName();
  B->SetBounds(0, 100, 700, 40);
  // For a band without a data source this is the number of rows. The memo fails on an unknown
  // name, and although there are two rows the error is shown only once.
  B->FormatStr = "2";
  Page->Add(B);
  Memo(0, 100, 200, 18, "[NOSUCH]");
  Report->ShowProgress = false;
  Integer Boxes = 0;
  String Caption, Text;
  SetMessageBoxHook([&](TMessageBoxRequest& R) {
    ++Boxes;
    Caption = R.Caption;
    Text = R.Text;
    return mrOk;
  });
  bool Shown = false;
  SetModalFormHook<TfrPreviewForm>([&](TfrPreviewForm*) {
    Shown = true;
    return mrOk;
  });
  Report->ShowReport();
  EXPECT_EQ(Boxes, 1);
  EXPECT_EQ(Caption, "Error");
  // A result of 0 from rfind with position 0 means that the text begins with these words; what
  // follows them is left open.
  EXPECT_EQ(Text.rfind("An error occured during calculating", 0), 0u);
  EXPECT_FALSE(Shown);
  EXPECT_EQ(Report->EMFPages->Count(), 0);
}

// A filter that counts what it is told.
class TCountingFilter : public TfrExportFilter {
  DECLARE_CLASS(TCountingFilter, TfrExportFilter)
  TCountingFilter() = default;
  void OnBeginPage() override { ++Pages; }
  void OnText(TRect, Integer, Integer, const String& Text, Integer) override { Texts.push_back(Text); }
  static inline Integer Pages = 0;
  static inline std::vector<String> Texts;
};
IMPLEMENT_CLASS(TCountingFilter, p) {}

// A filter that writes a hundred bytes a page.
class TTextPerPageFilter : public TfrExportFilter {
  DECLARE_CLASS(TTextPerPageFilter, TfrExportFilter)
  TTextPerPageFilter() = default;
  void OnEndPage() override { Stream->WriteString(String(100, 'p')); }
};
IMPLEMENT_CLASS(TTextPerPageFilter, p) {}

// A filter whose settings dialog the user cancels.
class TCancelledFilter : public TfrExportFilter {
  DECLARE_CLASS(TCancelledFilter, TfrExportFilter)
  TCancelledFilter() = default;
  // 2 is the value of mrCancel.
  Word ShowModal() override { return 2; }
};
IMPLEMENT_CLASS(TCancelledFilter, p) {}

// An ordinary class that does not descend from the export filter, used to check that ExportTo
// refuses it by name.
class TFoo : public TObject {
  DECLARE_CLASS(TFoo, TObject)
  TFoo() = default;
};
IMPLEMENT_CLASS(TFoo, p) {}

TEST_F(FrPreviewTest, ExportGoesPageByPageThroughTheFilter) {
  MakePages(3);
  Report->ShowProgress = false;
  TTestDir Dir;
  Report->ExportTo(TfrExportFilter::StaticClass(), Dir.File("out.txt"));
  ASSERT_TRUE(FileExists(Dir.File("out.txt")));
  // The base filter writes nothing for a page, yet the export still creates the file.
  EXPECT_EQ(ReadTextFile(Dir.File("out.txt")).size(), 0u);
  TCountingFilter::Pages = 0;
  TCountingFilter::Texts.clear();
  Report->ExportTo(TCountingFilter::StaticClass(), Dir.File("count.txt"));
  EXPECT_EQ(TCountingFilter::Pages, 3);
  EXPECT_NE(std::find(TCountingFilter::Texts.begin(), TCountingFilter::Texts.end(), "Page 2"),
            TCountingFilter::Texts.end());
  try {
    Report->ExportTo(TFoo::StaticClass(), Dir.File("foo.txt"));
    FAIL() << "no exception";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "TFoo is not export filter");
  }
}

// An export to a file or a prepared report that does not end whole leaves a file of that name as it
// was: a disk that fills up, a cancelled filter dialog, a filter that is none.
TEST_F(FrPreviewTest, ASaveOrExportThatDoesNotEndWholeKeepsTheOldFile) {
  MakePages(40);
  Report->ShowProgress = false;
  TTestDir Dir;
  const String Target = Dir.File("target");
  // Puts a known file in place, runs a save that is meant to fail, and checks that the file is
  // unchanged and no temporary file is left. The exception is swallowed because some cases may
  // throw and others just return.
  auto Kept = [&](const char* Why, const std::function<void()>& Save) {
    SCOPED_TRACE(Why);
    WriteTextFile(Target, "kept");
    try {
      Save();
    } catch (const Exception&) {
    }
    EXPECT_EQ(ReadTextFile(Target), "kept");
    EXPECT_TRUE(LeftTemporaryFiles(Dir.Path()).empty());
  };
  Report->SavePreparedReport(Dir.File("whole.frp"));
  // The size of a complete file, measured first so that the disk can be made to fill up halfway
  // through the same save.
  const size_t Whole = ReadTextFile(Dir.File("whole.frp")).size();
  Kept("a prepared report on a full disk", [&] {
    TFullDisk Full(Whole / 2);
    Report->SavePreparedReport(Target);
  });
  Kept("an export on a full disk", [&] {
    // Room for the output of one page only, so the export fails after it has already written
    // something.
    TFullDisk Full(100);
    Report->ExportTo(TTextPerPageFilter::StaticClass(), Target);
  });
  Kept("a filter dialog cancelled", [&] { Report->ExportTo(TCancelledFilter::StaticClass(), Target); });
  Kept("no filter", [&] { Report->ExportTo(TFoo::StaticClass(), Target); });
  // The counterpart to the cases above: an export that does end whole replaces the old file, so
  // "kept" was not just the result of never writing.
  Report->ExportTo(TTextPerPageFilter::StaticClass(), Target);
  EXPECT_EQ(ReadTextFile(Target).size(), 40u * 100);
}

TEST_F(FrPreviewTest, AFailingPrinterChangeKeepsTheOldPrinterAndPaper) {
  Integer Old = Prn->PrinterIndex();
  // The 9 and the final 1 are read back below as pgSize and pgOr, to show that the failed change
  // left the paper alone.
  Page->ChangePaper(9, 0, 0, -1, 1);
  String Text;
  SetMessageBoxHook([&](TMessageBoxRequest& R) {
    Text = R.Text;
    EXPECT_EQ(R.Caption, "Error");
    return mrOk;
  });
  // An index beyond the end of the printer list, so selecting it has to fail and the old printer
  // must be chosen again.
  EXPECT_FALSE(Report->ChangePrinter(Old, Prn->Printers()->Count() + 5));
  EXPECT_EQ(Text, "Printer selected is not valid");
  EXPECT_EQ(Prn->PrinterIndex(), Old);
  EXPECT_EQ(Page->pgOr, 1);
  EXPECT_EQ(Page->pgSize, 9);
}

// A designer that changes the first memo it finds and says so.
class TTestDesigner : public TfrReportDesigner {
  DECLARE_CLASS(TTestDesigner, TfrReportDesigner)
  explicit TTestDesigner(TComponent* owner) : TfrReportDesigner(owner) {}
  bool GetModified() override { return true; }
  TModalResult ShowModal() override {
    TfrPage* P = (*CurReport->Pages)[0];
    P->Object(0)->Memo->SetText("edited");
    return mrOk;
  }
};
IMPLEMENT_CLASS(TTestDesigner, p) {}

TEST_F(FrPreviewTest, EditingAPreparedPageChangesThatPageOnly) {
  Memo(10, 10, 100, 18, "definition");
  MakePages(2);
  TMemoryStream Before;
  // A snapshot of the report itself. Editing works on the report's own page list for a while, so
  // the comparison below shows that the definition was put back in full.
  Report->SaveToStream(&Before);
  frDesignerClass = TTestDesigner::StaticClass();
  // The refusal comes first because it must find page 2 unedited; after the yes the page keeps its
  // new text.
  for (TModalResult Answer : {mrNo, mrYes}) {
    String Asked, Caption;
    SetMessageBoxHook([&](TMessageBoxRequest& R) {
      Asked = R.Text;
      Caption = R.Caption;
      return Answer;
    });
    Report->EditPreparedReport(1);
    EXPECT_EQ(Asked, "Save changes?");
    EXPECT_EQ(Caption, "Confirm");
    TfrEMFPages* E = Report->EMFPages;
    // Rebuilds the objects from the stored streams, so the texts checked are those that were saved
    // and not leftovers of the editing.
    E->PageToObjects(1);
    E->PageToObjects(0);
    EXPECT_EQ(E->Pages(1)->Page->Object(0)->Memo->Text(), Answer == mrYes ? "edited\r\n" : "Page 2\r\n");
    EXPECT_EQ(E->Pages(0)->Page->Object(0)->Memo->Text(), "Page 1\r\n");
    TMemoryStream After;
    Report->SaveToStream(&After);
    EXPECT_EQ(Bytes(After), Bytes(Before));
  }
  frDesignerClass = nullptr;
}

TEST_F(FrPreviewTest, APreviewOfAThreeReportPagesLooksRight) {
  auto* B = new TfrBandView;
  B->SetBandType(btMasterData);
  B->CreateUniqueName();
  B->SetBounds(0, 100, 700, 100);
  // 25 rows of height 100 need 2500, more than two pages of 1071 can hold, so the report runs to
  // three pages.
  B->FormatStr = "25";
  Page->Add(B);
  auto* H = new TfrBandView;
  H->SetBandType(btPageHeader);
  H->CreateUniqueName();
  H->SetBounds(0, 20, 700, 40);
  Page->Add(H);
  TfrMemoView* Title = Memo(20, 24, 400, 24, "Quarterly figures, page [PAGE#]");
  Title->Font->SetSize(14);
  Title->Font->SetStyle({fsBold});
  TfrMemoView* Row = Memo(40, 110, 400, 20, "Line [LINE#]: figures of the line");
  Row->FrameTyp = frbBottom;
  Report->ShowProgress = false;
  ASSERT_TRUE(Report->PrepareReport());
  ASSERT_EQ(Report->EMFPages->Count(), 3);
  Open(1000, 700);
  EXPECT_EQ(F->Label1->Caption(), "Page 1/3");
  EXPECT_EQ(F->ZoomBtn->Caption(), "100%");
  cctest::savePng(F, "report-preview.png");
}

}  // namespace
