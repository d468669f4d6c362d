/*
 * Tests the order in which a build prints its bands and the values it puts in them, over a band
 * area that runs from 18 to 1053. Tests place bands and memos on a page, build, and read back the
 * printed texts and places. They cover page breaks and columns, headers and footers, totals, the
 * page count that takes a second pass, and the progress window. Some builds end early, through an
 * undefined name or a script, and one report is loaded from bytes and its saved result compared.
 */
#include <gtest/gtest.h>

#include <map>

#include "report/FR_progr.h"
#include "report/tests/ReportTestKit.h"

namespace {
using namespace reporttest;

class FrBuildTest : public BuildTest {};

// A band's top in the design does not say where it prints: the data starts at the upper limit, 18,
// and each record adds the band's height of 100.
TEST_F(FrBuildTest, MasterDataPrintsOneBandPerRecordDownThePage) {
  Band(btMasterData, 100, 100, "5");
  Memo(20, 100, 100, 18, "[LINE#]");
  auto P = Build();
  ASSERT_EQ(Report->EMFPages->Count(), 1);
  EXPECT_EQ(Ys(P, 0), (std::vector<Integer>{18, 118, 218, 318, 418}));
  EXPECT_EQ(Texts(P), (std::vector<String>{"1", "2", "3", "4", "5"}));
  EXPECT_EQ(P[0].X, 20);
}

// Ten records of 100 fit the 1035 units of a column, so record 11 goes to the top of the second. A
// column is (716 - 16) / 2 = 350 wide, which puts that memo at 386.
TEST_F(FrBuildTest, PageColumnsTakeTheRecordsBeforeANewPage) {
  Page->ColCount = 2;
  Page->ColGap = 16;
  Band(btMasterData, 100, 100, "12");
  Memo(20, 100, 100, 18, "[LINE#] [COLUMN#]");
  auto P = Build();
  ASSERT_EQ(Report->EMFPages->Count(), 1);
  EXPECT_EQ(P[9].Text, "10 1");
  EXPECT_EQ(P[10].Text, "11 2");
  EXPECT_EQ(P[10].Y, 18);
  EXPECT_EQ(P[10].X, 20 + (716 - 16) / 2 + 16);
  // A page without columns builds with one and keeps its design.
  Page->ColCount = 0;
  Build();
  EXPECT_EQ(Page->ColCount, 0);
}

TEST_F(FrBuildTest, RecordsThatDoNotFitGoOnTheNextPage) {
  Band(btMasterData, 100, 100, "12");
  Memo(20, 100, 100, 18, "[LINE#]");
  auto P = Build();
  ASSERT_EQ(Report->EMFPages->Count(), 2);
  EXPECT_EQ(CountOn(P, 0), 10);
  EXPECT_EQ(CountOn(P, 1), 2);
  EXPECT_EQ(Ys(P, 1).front(), 18);
}

TEST_F(FrBuildTest, ABandFitsExactlyAtTheBottomLimitAndOneUnitMoreBreaks) {
  // 23 bands of 45 fill 18..1053 exactly.
  Band(btMasterData, 100, 45, "24");
  Memo(0, 100, 50, 18, "[LINE#]");
  auto P = Build();
  EXPECT_EQ(CountOn(P, 0), 23);
  EXPECT_EQ(CountOn(P, 1), 1);
  Report->EMFPages->Clear();
  // A title one unit high leaves 1034, enough for 22 bands (990) but not for 23 (1035). It has no
  // memo, so it adds nothing to the count.
  Band(btReportTitle, 10, 1);
  P = Build();
  EXPECT_EQ(CountOn(P, 0), 22);
}

TEST_F(FrBuildTest, PageFooterOnLaterPagesOnlyAtTheBottomLimit) {
  Band(btMasterData, 100, 100, "25");
  Memo(20, 100, 100, 18, "[LINE#]");
  TfrBandView* PF = Band(btPageFooter, 900, 30);
  // Plain assignment clears the other flags, and the footer then stays off the first page. Its 30
  // units end at the lower limit, so it prints at 1053 - 30 = 1023 even on the last page with only
  // five records.
  PF->Flags = flBandOnLastPage;
  Memo(20, 900, 100, 18, "Footer [PAGE#]");
  auto P = Build();
  ASSERT_EQ(Report->EMFPages->Count(), 3);
  std::map<Integer, std::vector<Integer>> Footers;
  std::map<Integer, Integer> Records;
  for (const TPrinted& X : P) {
    if (X.Text.rfind("Footer", 0) == 0) Footers[X.Page].push_back(X.Y);
    else ++Records[X.Page];
  }
  EXPECT_EQ(Records[0], 10);
  EXPECT_EQ(Records[1], 10);
  EXPECT_EQ(Records[2], 5);
  EXPECT_TRUE(Footers[0].empty());
  EXPECT_EQ(Footers[1], std::vector<Integer>{1023});
  EXPECT_EQ(Footers[2], std::vector<Integer>{1023});
}

// The lower band is added first, so printing in order of creation would give the opposite result.
TEST_F(FrBuildTest, BandsOfOneTypePrintInTheOrderOfTheirTops) {
  Band(btMasterData, 300, 40, "1");
  Memo(0, 300, 100, 18, "at 300");
  Band(btMasterData, 100, 40, "1");
  Memo(0, 100, 100, 18, "at 100");
  auto P = Build();
  EXPECT_EQ(Texts(P), (std::vector<String>{"at 100", "at 300"}));
}

// Both group footers read 3 for different reasons: 1 + 2 for A, then 3 alone for B. A sum carried
// over from A would show 6.
TEST_F(FrBuildTest, GroupsPrintHeadersAndFootersWithTheirTotals) {
  Table({{"G", ftString}, {"V", ftInteger}}, {{"A", 1}, {"A", 2}, {"B", 3}});
  Band(btGroupHeader, 40, 20, "[T.\"G\"]");
  Memo(0, 40, 100, 18, "GH [T.\"G\"]");
  Band(btMasterData, 80, 20, "dsT");
  Memo(0, 80, 100, 18, "D [T.\"V\"]");
  Band(btGroupFooter, 120, 20);
  Memo(0, 120, 100, 18, "GF [SUM([T.\"V\"])]");
  std::vector<String> Order;
  Report->OnBeginBand = TBeginBandEvent([&](TfrBand* B) { Order.push_back(B->Name); });
  auto P = Build();
  EXPECT_EQ(Texts(P), (std::vector<String>{"GH A", "D 1", "D 2", "GF 3", "GH B", "D 3", "GF 3"}));
  EXPECT_EQ(Order, (std::vector<String>{"Band1", "Band2", "Band2", "Band3", "Band1", "Band2", "Band3"}));
}

// The data band has no memos, so only the footer's totals are printed: the sum 15, the count 5,
// and 15 / 5 = 3.
TEST_F(FrBuildTest, MasterFooterShowsSumCountAndAverage) {
  Table({{"V", ftInteger}}, {{1}, {2}, {3}, {4}, {5}});
  Band(btMasterData, 80, 20, "dsT");
  Band(btMasterFooter, 120, 20);
  Memo(0, 120, 80, 18, "[SUM([T.\"V\"])]");
  Memo(100, 120, 80, 18, "[COUNT(Band1)]");
  Memo(200, 120, 80, 18, "[AVG([T.\"V\"])]");
  auto P = Build();
  EXPECT_EQ(Texts(P), (std::vector<String>{"15", "5", "3"}));
}

TEST_F(FrBuildTest, TotalsKeepTheirStartingValuesAndAnEmptyAverageIsZero) {
  TfrBand D(btMasterData, Page);
  // Each part of the key ends with \x01, and a total is read back with the same key it was added
  // under. The "1" stays in a literal of its own because "\x011" would be read as a single hex
  // escape.
  D.AddAggregateValue(String("F\x01") + Char(frAggAvg) + "\x01" + "1\x01");
  D.AddAggregateValue(String("F\x01") + Char(frAggMin) + "\x01" + "7\x01");
  D.AddAggregateValue(String("F\x01") + Char(frAggMax) + "\x01" + "7\x01");
  // Nothing has been counted yet, so the average must give 0 instead of dividing by zero.
  EXPECT_EQ(D.GetAggregateValue(String("F\x01") + Char(frAggAvg) + "\x01" + "1\x01").AsDouble(), 0);
  D.DoAggregate();
  // The first value seen is where a minimum and a maximum start.
  EXPECT_EQ(D.GetAggregateValue(String("F\x01") + Char(frAggMin) + "\x01" + "7\x01").AsDouble(), 7);
  EXPECT_EQ(D.GetAggregateValue(String("F\x01") + Char(frAggMax) + "\x01" + "7\x01").AsDouble(), 7);
  EXPECT_EQ(D.GetAggregateValue(String("F\x01") + Char(frAggAvg) + "\x01" + "1\x01").AsDouble(), 1);
}

TEST_F(FrBuildTest, AReportDatasetNamesTheFieldsOfTheDatasetItWalks) {
  Table({{"NAME", ftString}, {"AMOUNT", ftInteger}}, {{"A", 1}, {"B", 2}});
  TStringList Over, Walked;
  Report->Dictionary->GetFieldList("dsT", &Over);
  Report->Dictionary->GetFieldList("T", &Walked);
  // The names come back sorted, not in the table's order of NAME, AMOUNT.
  EXPECT_EQ(Over.Text(), "AMOUNT\r\nNAME\r\n");
  EXPECT_EQ(Over.Text(), Walked.Text());
  Band(btMasterData, 100, 20, "dsT");
  Memo(0, 100, 200, 18, "[dsT.\"NAME\"] [dsT.\"AMOUNT\"]");
  auto P = Build();
  EXPECT_EQ(Texts(P), (std::vector<String>{"A 1", "B 2"}));
  // One over no dataset has none.
  auto* Empty = new TfrDBDataSet(Owner.get());
  Empty->SetName("dsEmpty");
  Report->Dictionary->GetFieldList("dsEmpty", &Over);
  // The list still held the two names from before, so a count of 0 also shows that the call
  // empties it.
  EXPECT_EQ(Over.Count(), 0);
}

// Without records the master header and footer are left out along with the data, but the build
// still yields one page.
TEST_F(FrBuildTest, EmptyDatasetPrintsNeitherHeaderNorFooter) {
  Table({{"V", ftInteger}}, {});
  Band(btMasterHeader, 40, 20);
  Memo(0, 40, 100, 18, "header");
  Band(btMasterData, 80, 20, "dsT");
  Memo(0, 80, 100, 18, "data");
  Band(btMasterFooter, 120, 20);
  Memo(0, 120, 100, 18, "footer");
  auto P = Build();
  EXPECT_TRUE(Texts(P).empty());
  EXPECT_EQ(Report->EMFPages->Count(), 1);
}

// The page total is known only when all pages have been laid out, so the first pass finds it and
// the second can print it.
TEST_F(FrBuildTest, TwoPassesKnowTheTotalPageCount) {
  Report->DoublePass = true;
  Band(btPageHeader, 20, 20);
  Memo(0, 20, 200, 18, "[PAGE#] of [TOTALPAGES]");
  Band(btMasterData, 100, 100, "25");
  Memo(0, 100, 200, 18, "[DATE] [TIME]");
  auto P = Build();
  ASSERT_EQ(Report->EMFPages->Count(), 3);
  EXPECT_EQ(Texts(P, "1 of"), std::vector<String>{"1 of 3"});
  EXPECT_EQ(Texts(P, "3 of"), std::vector<String>{"3 of 3"});
  std::vector<String> Stamps;
  for (const TPrinted& X : P)
    if (X.Text.find(" of ") == String::npos) Stamps.push_back(X.Text);
  ASSERT_EQ(Stamps.size(), 25u);
  // All records must carry the same stamp, however long the build takes between them.
  for (const String& S : Stamps) EXPECT_EQ(S, Stamps.front());
  EXPECT_TRUE(Report->DoublePass);
  EXPECT_FALSE(Report->FinalPass);
}

TEST_F(FrBuildTest, ProgressWindowCountsThePassesAndOnePassHasNoTotal) {
  Report->ShowProgress = true;
  Band(btPageHeader, 20, 20);
  Memo(0, 20, 200, 18, "[PAGE#] of [TOTALPAGES]");
  Band(btMasterData, 100, 100, "25");
  TfrProgressForm* F = frProgressForm();
  std::vector<String> Seen;
  Report->OnBeginPage = TBeginPageEvent([&](Integer) { Seen.push_back(F->Label1->GetText()); });
  auto P = Build();
  // With a single pass the total is not known while the header prints, so it reads 0.
  EXPECT_EQ(Texts(P, "1 of"), std::vector<String>{"1 of 0"});
  Seen.clear();
  Report->DoublePass = true;
  P = Build();
  EXPECT_EQ(Texts(P, "2 of"), std::vector<String>{"2 of 3"});
  // Three pages in each of two passes give six entries. Entries 3 to 5 belong to the second pass,
  // so entry 4 is its second page.
  ASSERT_EQ(Seen.size(), 6u);
  EXPECT_EQ(Seen[0], "Performing 1st pass:  1");
  EXPECT_EQ(Seen[4], "Processing page:  2 from 3");
  EXPECT_FALSE(F->Visible());
}

// The very first record fails, so nothing is printed, and ErrorStr names the expression, the
// report, the band and the cause.
TEST_F(FrBuildTest, CalculationErrorStopsTheBuildWithItsText) {
  Band(btMasterData, 100, 100, "5");
  Memo(0, 100, 100, 18, "[NOSUCH]");
  Report->PrepareReport();
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(ErrorStr, "An error occured during calculating\r[NOSUCH]\rReport: frReport1\rBand: Master data:\r\r"
                      "Undefined symbol \"NOSUCH\"");
  EXPECT_TRUE(Printed().empty());
}

TEST_F(FrBuildTest, SmallReportFileBuildsTheKnownPreparedReport) {
  const char* File248 =
      "18 00 00 00 00 01 00 01 00 ff ff ff ff ff 09 00 00 00 34 08 00 00 9a 0b 00 00 00 00 00 00 00 00 00 00 00 00 "
      "00 00 00 00 00 00 00 ff ff ff ff 00 00 ff ff 01 00 00 00 00 00 00 00 00 05 00 50 61 67 65 31 00 00 04 00 46 "
      "6f 72 6d 00 0f 00 00 80 dc 00 00 00 78 00 00 00 7c 01 00 00 2c 01 00 00 01 00 00 00 00 00 e9 00 00 00 05 00 "
      "4d 65 6d 6f 31 00 02 00 14 00 00 00 1e 00 00 00 60 00 00 00 12 00 00 00 03 00 00 00 01 00 00 00 00 00 00 00 "
      "00 00 ff ff ff 1f 2e 02 00 00 00 00 00 01 00 07 00 5b 50 41 47 45 23 5d 00 00 00 00 ff ff 00 00 00 00 00 02 "
      "00 00 00 01 00 00 00 00 05 00 41 72 69 61 6c 00 0a 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 02 00 00 00 "
      "00 00 ff ff ff 00 00 00 00 02 00 00 00 00 00 00 00 fe fe ff 00 00 00 00 00 00 00 00 00 00 00 00";
  std::vector<Byte> B = Hex(File248);
  ASSERT_EQ(B.size(), 248u);
  TMemoryStream S;
  S.WriteBuffer(B.data(), Integer(B.size()));
  // Writing leaves the position at the end of the stream, so it goes back to the start before the
  // load reads.
  S.SetPosition(0);
  Report->LoadFromStream(&S);
  ASSERT_TRUE(Report->PrepareReport());
  ASSERT_EQ(Report->EMFPages->Count(), 1);
  TTestDir Dir;
  Report->SavePreparedReport(Dir.File("p.frp"));
  std::string Got = ReadTextFile(Dir.File("p.frp"));
  // The saved file must match byte for byte, so a change in the saved format fails here even if
  // the page looks the same.
  EXPECT_EQ(std::vector<Byte>(Got.begin(), Got.end()), Hex(Prepared158));
}

// Records 1 to 10 fill the first page and record 12 stops the run on the second, so the third page
// that 30 records need is never begun. Terminated must not stay set after the build.
TEST_F(FrBuildTest, StopReportEndsTheBuildWithThePagesSoFar) {
  TfrBandView* D = Band(btMasterData, 100, 100, "30");
  D->Script->SetText("if [LINE#] = 12 then StopReport");
  Memo(0, 100, 100, 18, "[LINE#]");
  Report->PrepareReport();
  EXPECT_EQ(Report->EMFPages->Count(), 2);
  EXPECT_FALSE(Report->Terminated);
}

// The child prints directly under the title, at 18 + 30 = 48. The title's page break waits until
// the child is done, so only the data moves to the second page.
TEST_F(FrBuildTest, ChildBandFollowsItsBandAndNewPageAfterStartsAPage) {
  TfrBandView* T = Band(btReportTitle, 20, 30);
  Memo(0, 20, 100, 18, "title");
  TfrBandView* C = Band(btChild, 60, 30);
  Memo(0, 60, 100, 18, "child");
  T->ChildBand = C->Name;
  T->Flags |= flBandNewPageAfter;
  Band(btMasterData, 200, 30, "1");
  Memo(0, 200, 100, 18, "data");
  auto P = Build();
  ASSERT_EQ(Report->EMFPages->Count(), 2);
  EXPECT_EQ(Texts(P), (std::vector<String>{"title", "child", "data"}));
  EXPECT_EQ(P[1].Y, 48);
  EXPECT_EQ(P[2].Page, 1);
}

}  // namespace
