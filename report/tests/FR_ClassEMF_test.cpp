/*
 * Exercises the pages of a prepared report: how they are read from and written to a file, expanded
 * into objects, drawn, clicked and added. A test gets its pages from the 158-byte image
 * Prepared158, from AddPreparedPage or from a band report run by Build, and then works through
 * Report->EMFPages. Objects can be reached through a page's Page pointer once PageToObjects or
 * Draw has expanded it, so those calls come before any look at Object(n). Printer choice and
 * PageNo outlive a test, so a test that changes them sets them back.
 */
#include <gtest/gtest.h>

#include "report/tests/ReportTestKit.h"

namespace {
using namespace reporttest;

class FrEMFPagesTest : public ReportTest {
protected:
  // Hands back the full path, so a call can stand directly inside LoadPreparedReport. The loop
  // over broken files relies on the default name and uses one file for its cases in turn.
  std::string Write(const std::vector<Byte>& B, const char* Name = "p.frp") {
    std::string F = Dir.File(Name);
    WriteTextFile(F, std::string(B.begin(), B.end()));
    return F;
  }
  TTestDir Dir;
};

TEST_F(FrEMFPagesTest, PreparedReportFileLoadsAndSavesByteForByte) {
  std::vector<Byte> Want = Hex(Prepared158);
  // BrokenFilesStopWithAReadError patches this same image at offsets 20 and 24, so a change to the
  // image has to be followed there.
  ASSERT_EQ(Want.size(), 158u);
  // Set to true first, so that the false expected below can come only from the load.
  Report->CanRebuild = true;
  Report->LoadPreparedReport(Write(Want));
  EXPECT_FALSE(Report->CanRebuild);
  TfrEMFPages* E = Report->EMFPages;
  ASSERT_EQ(E->Count(), 1);
  TfrPageInfo* P = E->Pages(0);
  EXPECT_EQ(P->pgSize, 9);
  EXPECT_EQ(P->pgOr, 0);
  EXPECT_EQ(P->pgBin, -1);
  EXPECT_TRUE(P->UseMargins);
  EXPECT_EQ(P->PrnInfo.Pgw, 752);
  E->PageToObjects(0);
  ASSERT_EQ(P->Page->Count(), 1);
  TfrView* V = P->Page->Object(0);
  EXPECT_EQ(V->Name, "Memo1");
  EXPECT_EQ((TRect{V->x, V->y, V->dx, V->dy}), (TRect{20, 30, 96, 18}));
  EXPECT_EQ(V->Memo->Text(), "1\r\n");
  // Saved while page 0 is still expanded into objects: expanding a page must not alter what is
  // written for it.
  Report->SavePreparedReport(Dir.File("again.frp"));
  std::string Again = ReadTextFile(Dir.File("again.frp"));
  EXPECT_EQ(std::vector<Byte>(Again.begin(), Again.end()), Want);
}

TEST_F(FrEMFPagesTest, BuiltPagesSaveAndLoadWithPaperAndTexts) {
  TfrMemoView* M = Memo(20, 30, 96, 18, "1");
  AddPreparedPage({M});
  TfrPage Land(9, 0, 0, -1, 1);
  // One memo serves both pages. Its text changes between the two calls, so the second page must
  // carry the text of its own moment.
  M->Memo->SetText("second");
  AddPreparedPage({M}, &Land);
  Report->SavePreparedReport(Dir.File("two.frp"));
  // Without emptying the list, the two pages counted below could be the ones built above and not
  // those from the file.
  Report->EMFPages->Clear();
  Report->LoadPreparedReport(Dir.File("two.frp"));
  TfrEMFPages* E = Report->EMFPages;
  ASSERT_EQ(E->Count(), 2);
  EXPECT_EQ(E->Pages(1)->pgOr, 1);
  // The load has to rebuild the printer measures for landscape too, not just bring back the
  // orientation code.
  EXPECT_GT(E->Pages(1)->PrnInfo.Pgw, E->Pages(1)->PrnInfo.Pgh);
  E->PageToObjects(1);
  EXPECT_EQ(E->Pages(1)->Page->Object(0)->Memo->Text(), "second\r\n");
}

TEST_F(FrEMFPagesTest, BrokenFilesStopWithAReadError) {
  struct Case {
    const char* Name;
    // Offset of the first byte overwritten; the file keeps its 158 bytes. The values are low byte
    // first: 0x18 is 24, the offset of the end field itself, 0xff is 255 and lies past byte 158,
    // and the page count becomes 2147483647.
    size_t At;
    std::vector<Byte> Bytes;
  } Cases[] = {
      {"end offset back at its start", 24, {0x18, 0, 0, 0}},
      {"end offset past the file", 24, {0xff, 0, 0, 0}},
      {"more pages than the file holds", 20, {0xff, 0xff, 0xff, 0x7f}},
  };
  // Gives a failed load something to lose: the count must still be 1 after each case.
  AddPreparedPage({Memo(10, 10, 50, 20, "kept")});
  for (const Case& C : Cases) {
    std::vector<Byte> B = Hex(Prepared158);
    std::copy(C.Bytes.begin(), C.Bytes.end(), B.begin() + long(C.At));
    EXPECT_THROW(Report->LoadPreparedReport(Write(B)), EReadError) << C.Name;
    EXPECT_EQ(Report->EMFPages->Count(), 1) << "the pages shown stay: " << C.Name;
  }
  // A file of another kind (the start of a worksheet) is named in the message.
  const std::string Other = Write({0x09, 0x04, 0x06, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00}, "sheet.xls");
  // Stays empty if the load raises nothing, and the comparison below then fails.
  String Message;
  try {
    Report->LoadPreparedReport(Other);
  } catch (const EReadError& E) {
    Message = E.Message();
  }
  EXPECT_EQ(Message, "The file " + Other + " could not be read as a prepared report (.frp): Stream read error");
  EXPECT_EQ(Report->EMFPages->Count(), 1);
}

TEST_F(FrEMFPagesTest, ClickGoesToTheLaterOfTwoObjectsUnderThePoint) {
  // A covers x 10 to 110 and y 10 to 50, B covers x 50 to 150 and y 20 to 60. Point (60, 30) lies
  // in both, (20, 15) in A alone and (400, 400) in neither.
  TfrMemoView* A = Memo(10, 10, 100, 40, "A");
  TfrMemoView* B = Memo(50, 20, 100, 40, "B");
  AddPreparedPage({A, B});
  String Clicked;
  Report->OnObjectClick = TObjectClickEvent([&](TfrView* V) { Clicked = V->Memo->Strings(0); });
  TCursor Cursor = crDefault;
  EXPECT_TRUE(Report->EMFPages->DoClick(0, TPoint{60, 30}, true, Cursor));
  EXPECT_EQ(Clicked, "B");
  Clicked.clear();
  EXPECT_TRUE(Report->EMFPages->DoClick(0, TPoint{20, 15}, true, Cursor));
  EXPECT_EQ(Clicked, "A");
  EXPECT_FALSE(Report->EMFPages->DoClick(0, TPoint{400, 400}, true, Cursor));
  // Hovering asks its own event, which may change the cursor.
  EXPECT_FALSE(Report->EMFPages->DoClick(0, TPoint{60, 30}, false, Cursor));
  // Just before this the same point answered false although OnObjectClick was set, so a hover
  // needs its own handler as well as an object under the point.
  Report->OnMouseOverObject = TMouseOverObjectEvent([](TfrView*, TCursor& C) { C = crHandPoint; });
  EXPECT_TRUE(Report->EMFPages->DoClick(0, TPoint{60, 30}, false, Cursor));
  EXPECT_EQ(Cursor, crHandPoint);
}

TEST_F(FrEMFPagesTest, ScreenDrawsOnlyObjectsNearTheClipRegionAndPrinterDrawsAll) {
  // Near starts at x 105, 5 past the clip region's edge at 100, and is still expected to be drawn;
  // a plain overlap test would skip it. Far lies well away.
  TfrMemoView* Near = Memo(105, 10, 50, 20, "near");
  TfrMemoView* Far = Memo(500, 500, 50, 20, "far");
  AddPreparedPage({Near, Far});
  TfrEMFPages* E = Report->EMFPages;
  TfrPageInfo* P = E->Pages(0);
  P->Visible = true;
  TBitmap Screen;
  Screen.SetSize(P->PrnInfo.Pgw, P->PrnInfo.Pgh);
  TCanvas* C = Screen.Canvas();
  HRGN Clip = CreateRectRgn(0, 0, 100, 100);
  // SelectClipRgn works on a copy of the region, so the handle can be deleted right after.
  SelectClipRgn(C->Handle(), Clip);
  DeleteObject(Clip);
  E->Draw(0, C, TRect{0, 0, P->PrnInfo.Pgw, P->PrnInfo.Pgh});
  ASSERT_NE(P->Page, nullptr);
  // An object's Canvas shows whether it was drawn: the target canvas if so, null if it was
  // skipped.
  EXPECT_EQ(P->Page->Object(0)->Canvas, C);
  EXPECT_EQ(P->Page->Object(1)->Canvas, nullptr);
  // A page drawn while not visible gives its objects back.
  P->Visible = false;
  E->Draw(0, C, TRect{0, 0, 0, 0});
  EXPECT_EQ(P->Page, nullptr);

  Prn->SetPrinterIndex(Prn->Printers()->IndexOf(SPdfPrinterName));
  TTestDir Out;
  Printer()->SetFileName(Out.File("all.pdf"));
  Printer()->BeginDoc();
  TCanvas* PC = Printer()->Canvas();
  // Far at (500, 500) is far outside this 10 by 10 region, yet a printer canvas must still receive
  // it.
  HRGN Small = CreateRectRgn(0, 0, 10, 10);
  SelectClipRgn(PC->Handle(), Small);
  DeleteObject(Small);
  P->Visible = true;
  E->Draw(0, PC, TRect{0, 0, 2000, 3000});
  EXPECT_EQ(P->Page->Object(1)->Canvas, PC);
  Printer()->Abort();
  // The printer is shared by the tests, so the virtual one is selected again.
  Prn->SetPrinterIndex(Prn->VirtualPrinterIndex());
}

TEST_F(FrEMFPagesTest, PageWithoutGeometryDrawsNothingAndTakesNoClick) {
  AddPreparedPage({Memo(10, 10, 50, 20, "x")});
  TfrPageInfo* P = Report->EMFPages->Pages(0);
  P->PrnInfo = TfrPrnInfo{};
  P->UseMargins = false;
  P->Visible = true;
  HDC Dc = CreateRecordingDC();
  TCanvas C;
  C.SetHandle(Dc);
  Report->EMFPages->Draw(0, &C, TRect{0, 0, 500, 700});
  for (const String& L : GetDCRecording(Dc)) EXPECT_EQ(L.find("TextOut"), String::npos) << L;
  EXPECT_EQ(Report->EMFPages->Pages(0)->Page, nullptr);
  // Detached first, so the canvas does not hold a handle to a deleted device context.
  C.SetHandle(nullptr);
  DeleteDC(Dc);
  TCursor Cursor = crDefault;
  // With a handler in place, the false below comes from the missing geometry and not from a
  // missing event.
  Report->OnObjectClick = TObjectClickEvent([](TfrView*) {});
  EXPECT_FALSE(Report->EMFPages->DoClick(0, TPoint{20, 20}, true, Cursor));
}

TEST_F(FrEMFPagesTest, ObjectsEditedOnAMaterialisedPageGoBackIntoItsStream) {
  AddPreparedPage({Memo(10, 10, 50, 20, "before")});
  TfrEMFPages* E = Report->EMFPages;
  E->PageToObjects(0);
  E->Pages(0)->Page->Object(0)->Memo->SetText("after");
  // Writes the edited objects back to the page's stream. The next PageToObjects makes objects from
  // that stream, so the memo is fetched anew and not kept in a pointer.
  E->ObjectsToPage(0);
  E->PageToObjects(0);
  EXPECT_EQ(E->Pages(0)->Page->Object(0)->Memo->Text(), "after\r\n");
}

TEST_F(FrEMFPagesTest, AddingAPageFiresOnBeginPageWithThePageNumber) {
  std::vector<Integer> Began;
  Report->OnBeginPage = TBeginPageEvent([&](Integer N) { Began.push_back(N); });
  PageNo = 4;
  Report->EMFPages->Add(Page);
  // Insert adds a page without firing the event: two pages, but a single 4 in Began.
  Report->EMFPages->Insert(0, Page);
  EXPECT_EQ(Began, std::vector<Integer>{4});
  EXPECT_EQ(Report->EMFPages->Count(), 2);
  PageNo = 0;
}

// A field longer than a report file's line (a large text column) goes into the prepared pages whole and
// is drawn from them, as the preview and the printer draw it; only a save of the pages as a
// prepared-report file is refused, with the reason, and leaves no file.
class FrLongTextTest : public BuildTest {
protected:
  TTestDir Dir;
};

TEST_F(FrLongTextTest, AFieldLongerThanAFileLineIsPreparedWholeAndOnlyTheFileRefusesIt) {
  String Text(70000, ' ');
  // A repeating alphabet makes a dropped or shifted stretch show up in the comparison, which a run
  // of one letter would hide.
  for (size_t I = 0; I < Text.size(); ++I) Text[I] = char('a' + I % 26);
  Table({{"TEXT", ftMemo}}, {{Text}});
  Band(btMasterData, 80, 20, "dsT");
  Memo(0, 80, 300, 18, "[T.\"TEXT\"]");
  auto P = Build();
  ASSERT_EQ(P.size(), 1u);
  EXPECT_EQ(P[0].Text.size(), Text.size());
  // Compared inside EXPECT_TRUE, so a failure does not print 70000 characters twice.
  EXPECT_TRUE(P[0].Text == Text);
  TfrPageInfo* Page0 = Report->EMFPages->Pages(0);
  Page0->Visible = true;
  TBitmap Sheet;
  Sheet.SetSize(800, 1100);
  Report->EMFPages->Draw(0, Sheet.Canvas(), TRect{0, 0, 800, 1100});
  ASSERT_NE(Page0->Page, nullptr);
  EXPECT_EQ(Page0->Page->Object(0)->Canvas, Sheet.Canvas());
  const std::string File = Dir.File("long.frp");
  // Remains if the save raises nothing, and then shows up in the failure message.
  String Error = "(saved)";
  try {
    Report->SavePreparedReport(File);
  } catch (const EWriteError& E) {
    Error = E.Message();
  }
  EXPECT_EQ(Error, "Text of 70000 characters is too long for a report file (65535 at most)");
  EXPECT_FALSE(std::filesystem::exists(File));
  EXPECT_TRUE(LeftTemporaryFiles(Dir.Path()).empty());
}

}  // namespace
