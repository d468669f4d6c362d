/*
 * Tests how bands are laid out over pages and what scripts can do to them while a report is built.
 * Tests design bands and memos on a page, build the report and compare the printed texts, pages
 * and positions with expected numbers. Small helpers filter the printed list by object type or by
 * the start of the text. A second fixture shares a design of rows crossed with columns. Further
 * tests cover sub-reports, the link between a band view and its running band, a dialog page
 * answered through a hook, and two reports printed as one.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/StdCtrls.h"
#include "report/tests/ReportTestKit.h"

namespace {
using namespace reporttest;

// The band engine over the virtual printer's A4: the band area runs from 18
// to 1053 down and from 18 to 734 across.
class FrBandTest : public BuildTest {
protected:
  TfrPictureView* Picture(Integer X, Integer Y, Integer W, Integer H) {
    auto* P = new TfrPictureView;
    P->CreateUniqueName();
    P->SetBounds(X, Y, W, H);
    Page->Add(P);
    return P;
  }
  static std::vector<TPrinted> Of(const std::vector<TPrinted>& P, Byte Typ) {
    std::vector<TPrinted> R;
    for (const TPrinted& X : P)
      if (X.Typ == Typ) R.push_back(X);
    return R;
  }
  // Searching backwards from position 0 can match only at the start, so this is a prefix test, and
  // "1" would also take "10". The result keeps the order of P, so tests can compare whole lists.
  static std::vector<std::pair<Integer, Integer>> Places(const std::vector<TPrinted>& P, const String& Prefix) {
    std::vector<std::pair<Integer, Integer>> R;
    for (const TPrinted& X : P)
      if (X.Text.rfind(Prefix, 0) == 0) R.push_back({X.X, X.Y});
    return R;
  }
};

// The memo's 150 lines are cut over three sheets, and each piece starts at the top, 18. Joined in
// print order, the pieces must give every line once and in sequence.
TEST_F(FrBandTest, ABreakedBandSplitsItsMemoOverPagesAndMovesWhatStraddlesTheCut) {
  TfrBandView* B = Band(btMasterData, 100, 1100, "1");
  B->Flags |= flStretched | flBandBreaked;
  TfrMemoView* M = Memo(20, 100, 300, 20, "");
  M->Flags = flStretched;
  for (Integer I = 1; I <= 150; ++I) M->Memo->Add("Line " + IntToStr(I));
  // Beside the memo, across the first cut (the space is 1033 below the band's top).
  Picture(400, 1110, 100, 40);
  Band(btReportSummary, 1300, 20);
  Memo(20, 1300, 100, 18, "end");
  auto P = Build();
  ASSERT_EQ(Report->EMFPages->Count(), 3);
  std::vector<String> Lines;
  Integer LastMemoBottom = 0;
  for (const TPrinted& X : P)
    if (X.Text.rfind("Line", 0) == 0) {
      TStringList L;
      L.SetText(X.Text);
      for (Integer I = 0; I < L.Count(); ++I) Lines.push_back(L.Strings(I));
      EXPECT_EQ(X.Y, 18) << "page " << X.Page;
      if (X.Page == 2) LastMemoBottom = X.Y + X.H;
    }
  ASSERT_EQ(Lines.size(), 150u);
  for (Integer I = 0; I < 150; ++I) EXPECT_EQ(Lines[size_t(I)], "Line " + IntToStr(I + 1));
  // The picture spans 1010 to 1050 below the band's top, across the cut at 1033, so it moves whole
  // to the second page (pages count from 0) instead of being split.
  std::vector<TPrinted> Pics = Of(P, gtPicture);
  ASSERT_EQ(Pics.size(), 1u);
  EXPECT_EQ(Pics[0].Page, 1);
  EXPECT_EQ(Pics[0].Y, 18);
  EXPECT_EQ(Pics[0].H, 40);
  // The band is as high on its last page as the lowest thing printed there.
  auto End = Places(P, "end");
  ASSERT_EQ(End.size(), 1u);
  EXPECT_EQ(End[0].second, LastMemoBottom);
}

TEST_F(FrBandTest, AnObjectTallerThanAPagePrintsOnceClippedOnAFreshPage) {
  TfrBandView* B = Band(btMasterData, 100, 1210, "1");
  B->Flags |= flBandBreaked;
  Picture(20, 100, 200, 1200);
  auto P = Build();
  EXPECT_LE(Report->EMFPages->Count(), 2);
  std::vector<TPrinted> Pics = Of(P, gtPicture);
  ASSERT_EQ(Pics.size(), 1u);
  EXPECT_EQ(Pics[0].Y, 18);
  // The band area is 1035 high and 2 of it stay unused, so 1033 of the picture's 1200 units are
  // printed and the rest is dropped.
  EXPECT_EQ(Pics[0].H, 1053 - 18 - 2);
}

TEST_F(FrBandTest, BandColumnsPutRecordsSideBySide) {
  TfrBandView* B = Band(btMasterData, 100, 40, "4");
  B->Columns = 3;
  B->NewColumnAfter = 1;
  B->ColumnWidth = 200;
  B->ColumnGap = 20;
  Memo(20, 100, 100, 18, "R[LINE#]");
  Band(btReportSummary, 300, 20);
  Memo(20, 300, 100, 18, "end");
  auto P = Build();
  // Column starts step by width plus gap, 200 + 20, which gives 20, 240 and 460. The fourth record
  // opens a new row one band height lower, at 18 + 40 = 58.
  EXPECT_EQ(Places(P, "R"), (std::vector<std::pair<Integer, Integer>>{{20, 18}, {240, 18}, {460, 18}, {20, 58}}));
  // Another band goes on at the left, below the row left unfinished.
  EXPECT_EQ(Places(P, "end"), (std::vector<std::pair<Integer, Integer>>{{20, 98}}));
}

TEST_F(FrBandTest, PageColumnsRepeatTheColumnHeaderAndKeepOnePage) {
  Page->ColCount = 2;
  Page->ColGap = 20;
  Band(btColumnHeader, 40, 20);
  Memo(20, 40, 100, 18, "CH");
  Band(btMasterData, 100, 100, "15");
  Memo(20, 100, 100, 18, "R[LINE#]");
  auto P = Build();
  ASSERT_EQ(Report->EMFPages->Count(), 1);
  // Two columns share 716 - 20 units, 348 each, so the second header prints at 20 + 348 + 20 =
  // 388.
  EXPECT_EQ(Places(P, "CH"), (std::vector<std::pair<Integer, Integer>>{{20, 18}, {388, 18}}));
  auto R = Places(P, "R");
  ASSERT_EQ(R.size(), 15u);
  // The column header takes 18 to 38, which leaves room for ten records of 100. The eleventh
  // starts the second column at the same height as the first.
  for (Integer I = 0; I < 15; ++I) {
    EXPECT_EQ(R[size_t(I)].first, I < 10 ? 20 : 20 + 348 + 20) << I;
    EXPECT_EQ(R[size_t(I)].second, 38 + (I % 10) * 100) << I;
  }
}

class FrCrossTabTest : public FrBandTest {
protected:
  // Rows over "2", a cross header 100 wide, columns of 120 from tCols, a
  // cross footer; each row's cells read "H", the column's N and "F".
  void Design(Integer Columns) {
    std::vector<std::vector<Variant>> Rows;
    for (Integer I = 1; I <= Columns; ++I) Rows.push_back({I});
    // The table is walked through a dataset named with "ds" in front, so the cross data band below
    // asks for dstCols.
    Table({{"N", ftInteger}}, Rows, "tCols");
    Band(btMasterData, 100, 30, "2");
    // The flag matters once the columns run on to another sheet: the header cells are then printed
    // again before the remaining columns.
    CrossBand(btCrossHeader, 20, 100)->Flags |= flBandRepeatHeader;
    CrossBand(btCrossData, 140, 120, "dstCols");
    CrossBand(btCrossFooter, 280, 100);
    Memo(20, 100, 90, 20, "H[LINE#]");
    Memo(140, 100, 110, 20, "[tCols.\"N\"]");
    Memo(280, 100, 90, 20, "F");
  }
};

// Printed columns touch, whatever gaps the design leaves between the cross bands. The header's 100
// units end at 120, each data column adds 120, and the footer follows at 480.
TEST_F(FrCrossTabTest, EachRowPrintsHeaderColumnsAndFooterCells) {
  Design(3);
  std::vector<String> Begun;
  Report->OnBeginColumn = TBeginColumnEvent([&](TfrBand* B) { Begun.push_back(B->Name); });
  auto P = Build();
  ASSERT_EQ(Report->EMFPages->Count(), 1);
  using Row = std::vector<std::pair<Integer, Integer>>;
  EXPECT_EQ(Places(P, "H"), (Row{{20, 18}, {20, 48}}));
  EXPECT_EQ(Places(P, "1"), (Row{{120, 18}, {120, 48}}));
  EXPECT_EQ(Places(P, "2"), (Row{{240, 18}, {240, 48}}));
  EXPECT_EQ(Places(P, "3"), (Row{{360, 18}, {360, 48}}));
  EXPECT_EQ(Places(P, "F"), (Row{{480, 18}, {480, 48}}));
  // Two calls for two rows of three columns: the event is not raised for each column.
  EXPECT_EQ(Begun.size(), 2u);
}

// Five columns after the header end at 120 + 5 * 120 = 720; a sixth would reach 840, past the
// right edge at 734. The second sheet starts from the left edge itself, 18, so its cells sit 2
// units further left than the design's 20.
TEST_F(FrCrossTabTest, ColumnsPastTheRightEdgeGoOnTheNextSheetAtTheRowsY) {
  Design(8);
  auto P = Build();
  ASSERT_EQ(Report->EMFPages->Count(), 2);
  std::map<Integer, std::vector<std::pair<Integer, Integer>>> Cells;
  for (const TPrinted& X : P) Cells[X.Page].push_back({X.X, X.Y});
  // Page 1: header and five columns; page 2: the header again at the left
  // edge, three columns and the footer, each row at its own y.
  for (Integer Y : {18, 48}) {
    for (Integer X : {20, 120, 240, 360, 480, 600})
      EXPECT_NE(std::find(Cells[0].begin(), Cells[0].end(), std::pair{X, Y}), Cells[0].end()) << X << "," << Y;
    for (Integer X : {18, 118, 238, 358, 478})
      EXPECT_NE(std::find(Cells[1].begin(), Cells[1].end(), std::pair{X, Y}), Cells[1].end()) << X << "," << Y;
  }
  // Two rows of six cells, then two rows of five. The exact counts rule out stray cells that the
  // lookups above would miss.
  EXPECT_EQ(Cells[0].size(), 12u);
  EXPECT_EQ(Cells[1].size(), 10u);
  EXPECT_EQ(Texts(P, "8").size(), 2u);

  // Narrower columns all fit the first sheet.
  std::vector<Integer> Asked;
  // The handler sets the column's width through W. At 60 each, eight columns end at 600 and the
  // footer at 700, inside 734. It is asked once for each column in each row, 8 * 2 times.
  Report->OnPrintColumn = TPrintColumnEvent([&](Integer Col, Integer& W) {
    Asked.push_back(Col);
    W = 60;
  });
  P = Build();
  ASSERT_EQ(Report->EMFPages->Count(), 1);
  EXPECT_EQ(Places(P, "8"), (std::vector<std::pair<Integer, Integer>>{{120 + 7 * 60, 18}, {120 + 7 * 60, 48}}));
  EXPECT_EQ(Asked.size(), 16u);
}

// The same SUM stands in three cells, and what it adds depends on the cell's place. With V of 1
// and 2 and N of 10, 20 and 30, the rows give 60 and 120, the columns 30, 60 and 90, and the
// corner 180.
TEST_F(FrCrossTabTest, TotalsPerColumnAcrossTheRowAndOfEveryCell) {
  Table({{"V", ftInteger}}, {{1}, {2}}, "T");
  Table({{"N", ftInteger}}, {{10}, {20}, {30}}, "tCols");
  Band(btMasterData, 100, 30, "dsT");
  Band(btMasterFooter, 200, 30);
  CrossBand(btCrossHeader, 20, 100);
  CrossBand(btCrossData, 140, 120, "dstCols");
  CrossBand(btCrossFooter, 280, 100);
  // This label also starts with "r", so it turns up in the list taken for the row totals.
  Memo(20, 100, 90, 20, "row");
  Memo(140, 100, 110, 20, "c[[T.\"V\"] * [tCols.\"N\"]]");
  Memo(280, 100, 90, 20, "r[SUM([T.\"V\"] * [tCols.\"N\"])]");
  Memo(20, 200, 90, 20, "total");
  Memo(140, 200, 110, 20, "s[SUM([T.\"V\"] * [tCols.\"N\"])]");
  Memo(280, 200, 90, 20, "g[SUM([T.\"V\"] * [tCols.\"N\"])]");
  auto P = Build();
  EXPECT_EQ(Texts(P, "c"), (std::vector<String>{"c10", "c20", "c30", "c20", "c40", "c60"}));
  // Across each row; down each column; every cell.
  EXPECT_EQ(Texts(P, "r"), (std::vector<String>{"row", "r60", "row", "r120"}));
  EXPECT_EQ(Texts(P, "s"), (std::vector<String>{"s30", "s60", "s90"}));
  EXPECT_EQ(Texts(P, "g"), (std::vector<String>{"g180"}));
}

// The sub-report's page is placed at its view, so a memo at 20 prints at 50 + 20 = 70. Three rows
// of 20 stretch each parent record to 60, which puts the second record at 78 and the summary at
// 138.
TEST_F(FrBandTest, ASubReportPrintsItsPageInsideEachParentRecord) {
  Report->Pages->Add();
  TfrPage* Sub = (*Report->Pages)[1];
  Band(btMasterData, 100, 20, "2");
  Memo(20, 100, 40, 18, "P[LINE#]");
  auto* V = new TfrSubReportView;
  V->CreateUniqueName();
  V->SetBounds(50, 100, 300, 20);
  V->SubPage = 1;
  Page->Add(V);
  Band(btMasterData, 100, 20, "3", Sub);
  auto* M = new TfrMemoView;
  M->CreateUniqueName();
  M->SetBounds(20, 100, 100, 18);
  M->Memo->SetText("S[LINE#]");
  Sub->Add(M);
  Band(btReportSummary, 400, 20);
  Memo(20, 400, 100, 18, "end");
  auto P = Build();
  ASSERT_EQ(Report->EMFPages->Count(), 1);
  using Places_ = std::vector<std::pair<Integer, Integer>>;
  EXPECT_EQ(Places(P, "P"), (Places_{{20, 18}, {20, 78}}));
  EXPECT_EQ(Places(P, "S"), (Places_{{70, 18}, {70, 38}, {70, 58}, {70, 78}, {70, 98}, {70, 118}}));
  // The line number starts again at 1 each time the sub-report runs.
  EXPECT_EQ(Texts(P, "S"), (std::vector<String>{"S1", "S2", "S3", "S1", "S2", "S3"}));
  EXPECT_EQ(Places(P, "end"), (Places_{{20, 138}}));
}

// One parent record holds 25 sub-report rows of 100. The space under the page header, 38 to 1053,
// takes ten of them, so they spread 10, 10 and 5 over three pages.
TEST_F(FrBandTest, SubReportRowsThatDoNotFitGoOnOnTheParentsNextPage) {
  Report->Pages->Add();
  TfrPage* Sub = (*Report->Pages)[1];
  Band(btPageHeader, 20, 20);
  Memo(20, 20, 100, 18, "head");
  Band(btMasterData, 100, 20, "1");
  auto* V = new TfrSubReportView;
  V->CreateUniqueName();
  V->SetBounds(50, 100, 300, 20);
  V->SubPage = 1;
  Page->Add(V);
  Band(btMasterData, 100, 100, "25", Sub);
  auto* M = new TfrMemoView;
  M->CreateUniqueName();
  M->SetBounds(20, 100, 100, 18);
  M->Memo->SetText("S[LINE#]");
  Sub->Add(M);
  auto P = Build();
  ASSERT_EQ(Report->EMFPages->Count(), 3);
  EXPECT_EQ(Texts(P, "S").size(), 25u);
  EXPECT_EQ(CountOn(P, 0), 1 + 10);
  // Entry 0 on the page is the repeated header; entry 1 is the first row that went on, directly
  // under it.
  EXPECT_EQ(Ys(P, 1).at(1), 38);
  EXPECT_EQ(Texts(P, "head").size(), 3u);
}

// Ten records under the header end at 1038, and a footer of 20 would pass the limit of 1053, so it
// opens the second page. The page header printed before it must not reset the count.
TEST_F(FrBandTest, AFooterStartingAPageUnderAPageHeaderShowsItsTotals) {
  Band(btPageHeader, 20, 20);
  Memo(20, 20, 100, 18, "head");
  TfrBandView* D = Band(btMasterData, 100, 100, "10");
  Band(btMasterFooter, 300, 20);
  Memo(20, 300, 100, 18, "n=[COUNT(" + D->Name + ")]");
  auto P = Build();
  ASSERT_EQ(Report->EMFPages->Count(), 2);
  EXPECT_EQ(Texts(P, "n="), std::vector<String>{"n=10"});
}

// Band views reach the bands running from them while the report is built.
TEST_F(FrBandTest, EofOfABandIsTrueOnItsLastRecord) {
  Table({{"V", ftInteger}}, {{10}, {20}, {30}});
  for (const char* Source : {"3", "dsT"}) {
    SCOPED_TRACE(Source);
    // The memo refers to the band as Band1, so each round clears the page to have that name given
    // out again, and the assertion below guards it.
    Page->Clear();
    TfrBandView* D = Band(btMasterData, 100, 20, Source);
    ASSERT_EQ(D->Name, "Band1");
    Memo(0, 100, 200, 18, "[LINE#] eof=[Band1.EOF]" + String(Source[0] == 'd' ? " [T.\"V\"]" : ""));
    auto P = Build();
    if (Source[0] == 'd')
      EXPECT_EQ(Texts(P), (std::vector<String>{"1 eof=False 10", "2 eof=False 20", "3 eof=True 30"}));
    else
      EXPECT_EQ(Texts(P), (std::vector<String>{"1 eof=False", "2 eof=False", "3 eof=True"}));
  }
}

// The script sets its own band's Visible on every record, so records 1 and 3 do not depend on what
// record 2 left behind. The footer is switched off before its turn to print comes.
TEST_F(FrBandTest, VisibleSetInAScriptHidesTheRunningBandOnly) {
  TfrBandView* D = Band(btMasterData, 100, 20, "3");
  Memo(0, 100, 100, 18, "data [LINE#]");
  TfrBandView* F = Band(btMasterFooter, 200, 20);
  Memo(0, 200, 100, 18, "footer");
  // Through the page's view by name, and through the band's own view.
  D->Script->SetText("begin " + F->Name + ".Visible := 0; if [LINE#] = 2 then Visible := False else Visible := True end");
  auto P = Build();
  EXPECT_EQ(Texts(P), (std::vector<String>{"data 1", "data 3"}));
  // The design keeps what it says.
  EXPECT_TRUE(F->Visible);
  EXPECT_TRUE(D->Visible);
}

// The script runs before the memo is worked out: "data 2 Band3" already shows the child chosen for
// that record. Since each run sets the child, record 3 goes back to Band2.
TEST_F(FrBandTest, ChildBandSetInAScriptPrintsTheNamedChild) {
  TfrBandView* D = Band(btMasterData, 100, 20, "3");
  Memo(0, 100, 200, 18, "data [LINE#] [Band1.ChildBand]");
  TfrBandView* C1 = Band(btChild, 200, 20);
  Memo(0, 200, 100, 18, "one");
  TfrBandView* C2 = Band(btChild, 300, 20);
  Memo(0, 300, 100, 18, "two");
  D->ChildBand = C1->Name;
  D->Script->SetText("if [LINE#] = 2 then Band1.ChildBand := '" + C2->Name + "' else Band1.ChildBand := '" +
                     C1->Name + "'");
  auto P = Build();
  EXPECT_EQ(Texts(P), (std::vector<String>{"data 1 Band2", "one", "data 2 Band3", "two", "data 3 Band2", "one"}));
}

// The script cuts the height from 100 to 50, and the place of the next record follows it: 18, 68,
// 118. During the build Top is the place on the sheet, not the design's 100.
TEST_F(FrBandTest, PositionAndSizeAreTheRunningBands) {
  TfrBandView* D = Band(btMasterData, 100, 100, "3");
  D->Script->SetText("Band1.Height := 50");
  Memo(0, 100, 100, 18, "[Band1.Top] [Band1.Height]");
  auto P = Build();
  EXPECT_EQ(Texts(P), (std::vector<String>{"18 50", "68 50", "118 50"}));
  // Outside the build the view answers for itself.
  EXPECT_EQ(static_cast<Integer>(D->GetPropValue("Top")), 100);
}

// Next moves the dataset before the memo of the first band is read, so four rows give three bands,
// starting at 2. First in the footer's script makes its memo read row 1 again.
TEST_F(FrBandTest, FirstAndNextMoveTheBandsDataset) {
  Table({{"V", ftInteger}}, {{1}, {2}, {3}, {4}});
  TfrBandView* D = Band(btMasterData, 100, 20, "dsT");
  D->Script->SetText("if [LINE#] = 1 then Band1.Next");
  Memo(0, 100, 100, 18, "D [T.\"V\"]");
  TfrBandView* F = Band(btMasterFooter, 200, 20);
  F->Script->SetText("Band1.First");
  Memo(0, 200, 100, 18, "F [T.\"V\"]");
  auto P = Build();
  EXPECT_EQ(Texts(P), (std::vector<String>{"D 2", "D 3", "D 4", "F 1"}));
}

// Parent links a view to its running band. It must be cleared on both ways out of a build, the
// normal end and an exception.
TEST_F(FrBandTest, NoBandViewKeepsALinkAfterTheBuildEvenOneThatRaised) {
  TfrBandView* D = Band(btMasterData, 100, 20, "3");
  TfrBandView* F = Band(btMasterFooter, 200, 20);
  auto Linked = [&] { return D->Parent || F->Parent; };
  // Proves that a link existed during the build; without it the checks for a cleared link could
  // pass even if none was ever made.
  bool SeenLinked = false;
  Report->OnBeginBand = TBeginBandEvent([&](TfrBand*) { SeenLinked = SeenLinked || Linked(); });
  Build();
  EXPECT_TRUE(SeenLinked);
  EXPECT_FALSE(Linked());

  Report->OnBeginBand = TBeginBandEvent([&](TfrBand* B) {
    if (B->Typ == btMasterFooter) throw Exception("stopped");
  });
  EXPECT_THROW(Report->PrepareReport(), Exception);
  EXPECT_FALSE(Linked());
  // What a freed band would answer through a dangling link.
  F->SetPropValue("Visible", false);
  F->SetPropValue("Height", 30);
  // Without a running band the view answers by itself: EOF is true and NEXT gives Null.
  EXPECT_TRUE(static_cast<bool>(F->GetPropValue("EOF")));
  EXPECT_TRUE(VarIsNull(D->DoMethod("NEXT", 0, Null(), Null())));
  Report.reset();
}

// A dialog control for the tests: a button on the dialog form.
class TfrTestButtonView : public TfrControl {
public:
  TfrTestButtonView() {
    Control = new TButton(nullptr);
    static_cast<TButton*>(Control)->SetCaption("OK");
  }
  ~TfrTestButtonView() override { delete Control; }
  TfrView* CreateSame() const override { return new TfrTestButtonView; }
  String ClassName() const override { return "TfrTestButtonView"; }
};

// The dialog is page 0 and the title is on page 1. The dialog page's script sets Chosen and the
// title prints it, so "title 1" shows that the script ran first.
TEST_F(FrBandTest, ADialogPageIsAskedBeforeTheBuildAndItsCancelStopsIt) {
  frRegisterObject({"TfrTestButtonView", [] { return new TfrTestButtonView; }, nullptr, "Button", true});
  Page->PageType = ptDialog;
  Page->Caption = "Choose the month";
  Page->Position = 0;
  Page->FormRect = TRect{100, 60, 400, 260};
  auto* Button = new TfrTestButtonView;
  Button->CreateUniqueName();
  Button->SetBounds(10, 20, 75, 25);
  Page->Add(Button);
  Page->Script->SetText("Chosen := 1");
  Report->Pages->Add();
  Band(btReportTitle, 20, 20, "", (*Report->Pages)[1]);
  auto* M = new TfrMemoView;
  M->CreateUniqueName();
  M->SetBounds(20, 20, 100, 18);
  M->Memo->SetText("title [Chosen]");
  (*Report->Pages)[1]->Add(M);

  struct TSeen {
    String Caption;
    TRect Bounds;
    Integer Controls = 0;
    TFormBorderStyle Border = bsNone;
  } Seen;
  TModalResult Answer = mrOk;
  // The hook stands in for showing the form: it records how the form was set up, and its return
  // value serves as the user's answer.
  TModalFormHook Old = SetModalFormHook<TfrDialogForm>([&](TfrDialogForm* F) {
    Seen = {F->GetText(), F->BoundsRect(), F->ControlCount(), F->BorderStyle()};
    return Answer;
  });
  auto P = Build();
  EXPECT_EQ(Seen.Caption, "Choose the month");
  EXPECT_EQ(Seen.Bounds, (TRect{100, 60, 400, 260}));
  EXPECT_EQ(Seen.Controls, 1);
  EXPECT_EQ(Seen.Border, bsDialog);
  EXPECT_EQ(Texts(P, "title"), std::vector<String>{"title 1"});
  EXPECT_FALSE(frStopped);

  // Two passes ask once.
  Integer Asked = 0;
  SetModalFormHook<TfrDialogForm>([&](TfrDialogForm*) {
    ++Asked;
    return mrOk;
  });
  Report->DoublePass = true;
  Build();
  EXPECT_EQ(Asked, 1);
  Report->DoublePass = false;

  // A script answering for the form, as a button's would.
  SetModalFormHook<TfrDialogForm>([&](TfrDialogForm*) {
    TInterpretator I;
    TStringList S, Out, Err;
    S.Add("ModalResult := 2");
    I.PrepareScript(&S, &Out, &Err);
    I.DoScript(&Out);
    // The hook itself answers mrNone, so the cancel can come only from the script, where 2 is
    // mrCancel.
    return mrNone;
  });
  Report->PrepareReport();
  EXPECT_EQ(Report->EMFPages->Count(), 0);
  EXPECT_TRUE(frStopped);
  // The hook and the registered class are not tied to the fixture, so both are undone here or they
  // would reach later tests.
  SetModalFormHook<TfrDialogForm>(Old);
  frUnRegisterObject("TfrTestButtonView");
}

// The first title is 40 high, so the second report goes on at 18 + 40 = 58 on the same sheet. The
// pages gather in the composite, and the first report's own list stays empty.
TEST_F(FrBandTest, ACompositeReportContinuesTheNextReportOnTheSameSheet) {
  Band(btReportTitle, 20, 40);
  Memo(20, 20, 100, 18, "A title");
  TfrReport B(Owner.get());
  B.Pages->Add();
  TfrPage* BP = (*B.Pages)[0];
  BP->PrintToPrevPage = 0xFFFF;
  Band(btReportTitle, 20, 30, "", BP);
  auto* M = new TfrMemoView;
  M->CreateUniqueName();
  M->SetBounds(20, 20, 100, 18);
  M->Memo->SetText("B title");
  BP->Add(M);
  // The composite holds plain pointers to both reports. Declared after B, it is destroyed before
  // B.
  TfrCompositeReport C(Owner.get());
  C.ShowProgress = false;
  C.Reports = {Report.get(), &B};
  std::vector<String> Docs;
  Report->OnBeginDoc = TEmptyEvent([&] { Docs.push_back("A begin"); });
  B.OnEndDoc = TEmptyEvent([&] { Docs.push_back("B end"); });
  ASSERT_TRUE(C.PrepareReport());
  auto P = Printed(&C);
  ASSERT_EQ(C.EMFPages->Count(), 1);
  EXPECT_EQ(Places(P, "A"), (std::vector<std::pair<Integer, Integer>>{{20, 18}}));
  EXPECT_EQ(Places(P, "B"), (std::vector<std::pair<Integer, Integer>>{{20, 58}}));
  EXPECT_EQ(Docs, (std::vector<String>{"A begin", "B end"}));
  EXPECT_EQ(Report->EMFPages->Count(), 0);

  // Without the flag the second report starts a sheet of its own.
  BP->PrintToPrevPage = 0;
  ASSERT_TRUE(C.PrepareReport());
  EXPECT_EQ(C.EMFPages->Count(), 2);
}

}  // namespace
