// A real report over the bundled database: staff payments grouped by region,
// built in two passes and printed to a PDF file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <regex>

#include "oracle/tests/OracleTestEnv.h"
#include "report/FR_DBSet.h"
#include "report/tests/ReportTestKit.h"

namespace {
using namespace reporttest;

// Picked by a number modulo 4, so the regions share the rows evenly: 75 of the 300 payments and 30
// of the 120 customers each.
const char* const Regions[] = {"EAST", "NORTH", "SOUTH", "WEST"};

// Loads the payments with a command-line tool, then connects and puts query, data set and report
// under one owner. The tests lay out the page themselves and compare the printed or prepared
// figures with sums made by the database.
class FrStaffReportTest : public oratest::TDatabaseTest {
protected:
  void SetUp() override {
    TDatabaseTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function; without this line the
    // code would go on with no database.
    if (HasFatalFailure()) return;
    // 300 rows over four regions, inserted in no particular order.
    String Script;
    for (Integer I = 0; I < 300; ++I) {
      // 7919 shares no factor with 300, so K takes each value from 0 to 299 exactly once, in the
      // order 0, 119, 238, 57 and so on. Sorted output must therefore come from the query.
      Integer K = (I * 7919) % 300;
      char Line[256];
      // All columns derive from K, so each run loads the same data: K = 119 gives WEST, Person
      // 119, 503.47 and 08.12.2019. Days end at 28 so that they exist in each month, and the three
      // digits make the names sort by number.
      std::snprintf(Line, sizeof Line,
                    "insert into STAFF_PAY values ('%s', 'Person %03d', %d.%02d, to_date('%02d.%02d.%04d', "
                    "'dd.mm.yyyy'));\n",
                    Regions[K % 4], K, 100 + (K * 37) % 4000, (K * 13) % 100, 1 + K % 28, 1 + K % 12,
                    1990 + K % 30);
      Script += Line;
    }
    oratest::WriteFile(Root + "/staff.sql",
                       "create table STAFF_PAY (REGION VARCHAR2(10), NAME VARCHAR2(30), AMOUNT NUMBER(10,2), "
                       "HIRED DATE);\n" +
                           Script + "commit;\n");
    // The script runs in a process of its own, hence the commit at its end: without it the session
    // opened next would not see the rows.
    ASSERT_EQ(std::system((String(LITEOCI_SQL) + " scott/tiger@" + DatabaseDir + " " + Root + "/staff.sql > /dev/null")
                              .c_str()),
              0);
    Session = Connect();
    Owner = std::make_unique<TComponent>(nullptr);
    Query = new TOracleDataSet(Owner.get());
    Query->SetName("qPay");
    Query->SetSession(Session.get());
    // A group ends when its condition changes, so the rows have to arrive sorted by region or a
    // region would be split into several groups.
    Query->SQL()->SetText("select REGION, NAME, AMOUNT, HIRED from STAFF_PAY order by REGION, NAME");
    auto* DS = new TfrDBDataSet(Owner.get());
    DS->SetName("dsPay");
    DS->SetDataSet(Query);
    Report = new TfrReport(Owner.get());
    Report->SetName("frStaff");
    // Feeds a master band that names no source of its own.
    Report->SetDataset(DS);
    Report->ShowProgress = false;
  }
  void TearDown() override {
    // The owner goes first because its data sets use the session. The report goes with it, so the
    // globals are cleared right after, before anything can follow them to freed objects.
    Owner.reset();
    Session.reset();
    CurReport = MasterReport = nullptr;
    CurPage = nullptr;
    TDatabaseTest::TearDown();
  }
  TfrBandView* Band(TfrPage* P, Integer Typ, Integer Top, Integer Height, const String& Source = "") {
    auto* B = new TfrBandView;
    B->SetBandType(Typ);
    B->CreateUniqueName();
    B->SetBounds(0, Top, 700, Height);
    // Carries the condition for a group header and the data set's name for a data band.
    B->FormatStr = Source;
    P->Add(B);
    return B;
  }
  TfrMemoView* Memo(TfrPage* P, Integer X, Integer Y, Integer W, const String& Text, Integer Align = 0) {
    auto* M = new TfrMemoView;
    M->CreateUniqueName();
    M->SetBounds(X, Y, W, 18);
    M->Memo->SetText(Text);
    M->Alignment = Align;
    P->Add(M);
    return M;
  }
  std::unique_ptr<TOracleSession> Session;
  // Declared after Session and so destroyed before it, the order TearDown follows too. Query and
  // Report belong to this owner; the raw pointers below only refer to them.
  std::unique_ptr<TComponent> Owner;
  TOracleDataSet* Query = nullptr;
  TfrReport* Report = nullptr;
};

TEST_F(FrStaffReportTest, GroupedPaymentsPrintPageByPageWithTheirTotals) {
  if (!HaveTool("pdfinfo") || !HaveTool("pdftotext")) GTEST_SKIP() << "poppler tools missing";
  CurReport = Report;
  // The page footer prints TOTALPAGES, which is known only once the whole report has been laid
  // out, hence the second pass.
  Report->DoublePass = true;
  Report->Pages->Add();
  TfrPage* P = (*Report->Pages)[0];
  CurPage = P;
  TfrBandView* PH = Band(P, btPageHeader, 20, 40);
  PH->Flags |= flBandOnFirstPage;
  TfrMemoView* Head = Memo(P, 20, 24, 300, "Staff payments");
  Head->Font->SetSize(14);
  // Replaces the helper's fixed height of 18 to make room for the larger type.
  Head->dy = 26;
  Head->Font->SetStyle({fsBold});
  Memo(P, 560, 24, 150, "[DATE]", frtaRight);
  Band(P, btGroupHeader, 80, 26, "[qPay.\"REGION\"]");
  TfrMemoView* Region = Memo(P, 20, 84, 300, "Region [qPay.\"REGION\"]");
  Region->Font->SetStyle({fsBold});
  // Given no source, so its rows come from the report's own data set, dsPay.
  Band(P, btMasterData, 120, 18);
  Memo(P, 40, 120, 250, "[qPay.\"NAME\"]");
  Memo(P, 300, 120, 150, "[qPay.\"AMOUNT\" #N9.2]", frtaRight);
  Memo(P, 480, 120, 150, "[qPay.\"HIRED\" #Ddd.mm.yyyy]");
  Band(P, btGroupFooter, 150, 30);
  TfrMemoView* Total = Memo(P, 200, 154, 250, "Total [SUM([qPay.\"AMOUNT\"]) #N9.2]", frtaRight);
  Total->FrameTyp = frbTop;
  Band(P, btReportSummary, 200, 30);
  // The same sum as in the group footer; in the report summary it covers all regions instead of
  // one.
  TfrMemoView* Grand = Memo(P, 200, 204, 250, "Grand total [SUM([qPay.\"AMOUNT\"]) #N9.2]", frtaRight);
  Grand->Font->SetStyle({fsBold});
  TfrBandView* PF = Band(P, btPageFooter, 1000, 30);
  // Assigned rather than added, so these are the only flags left on. The test expects the page
  // line on the first and last page as well as between them.
  PF->Flags = flBandOnFirstPage | flBandOnLastPage;
  Memo(P, 20, 1004, 680, "Page [PAGE#] of [TOTALPAGES]", frtaCenter);

  ASSERT_TRUE(Report->PrepareReport());
  ASSERT_FALSE(ErrorFlag) << ErrorStr;
  Integer N = Report->EMFPages->Count();
  EXPECT_GT(N, 4);

  TTestDir Dir;
  std::string Pdf = Dir.File("staff.pdf");
  Prn->SetPrinterIndex(Prn->Printers()->IndexOf(SPdfPrinterName));
  Printer()->SetFileName(Pdf);
  Report->PrintPreparedReport("", 1, true, 0);
  Printer()->SetFileName("");
  ASSERT_EQ(PdfPageCount(Pdf), N);

  std::vector<std::string> Names;
  std::map<std::string, double> Totals;
  double Grand1 = 0;
  std::regex NameRe(R"(Person \d{3})"), TotalRe(R"(Total\s+([\d.]+))"), GrandRe(R"(Grand total\s+([\d.]+))"),
      RegionRe(R"(Region (\w+))"), DateRe(R"(\d{2}\.\d{2}\.\d{4})");
  // Lives outside the page loop, because a region's total may print on a later page than its
  // heading and must still be credited to that region.
  std::string CurrentRegion;
  for (Integer I = 1; I <= N; ++I) {
    std::string T = PdfPageText(Pdf, I);
    EXPECT_NE(T.find("Staff payments"), std::string::npos) << "page " << I;
    EXPECT_NE(T.find("Page " + std::to_string(I) + " of " + std::to_string(N)), std::string::npos) << "page " << I;
    std::istringstream Lines(T);
    for (std::string L; std::getline(Lines, L);) {
      std::smatch M;
      if (std::regex_search(L, M, RegionRe)) CurrentRegion = M[1];
      if (std::regex_search(L, M, GrandRe)) Grand1 = std::stod(M[1]);
      else if (std::regex_search(L, M, TotalRe)) Totals[CurrentRegion] = std::stod(M[1]);
      if (std::regex_search(L, M, NameRe)) {
        Names.push_back(M[0]);
        // Name and date have to come out on one line of text, which shows that the record's cells
        // stayed side by side.
        EXPECT_TRUE(std::regex_search(L, DateRe)) << L;
      }
    }
    KeepPng(Pdf, I, "staff-page-" + std::to_string(I));
  }
  // The names in query order, the totals as the database sums them.
  std::vector<std::string> Want;
  // Comparing whole lists also catches rows that were lost, doubled or moved at a page break.
  for (Query->First(); !Query->Eof(); Query->Next()) Want.push_back(Query->FieldByName("NAME")->AsString());
  EXPECT_EQ(Names, Want);
  TOracleDataSet Sums(nullptr);
  Sums.SetSession(Session.get());
  Sums.SQL()->SetText("select REGION, sum(AMOUNT) S from STAFF_PAY group by REGION");
  Sums.Open();
  double All = 0;
  Integer Groups = 0;
  for (; !Sums.Eof(); Sums.Next(), ++Groups) {
    double S = Sums.FieldByName("S")->AsFloat();
    All += S;
    // The tolerance is half of the last printed decimal. Indexing the map adds a missing region
    // with 0, which then fails right here.
    EXPECT_NEAR(Totals[Sums.FieldByName("REGION")->AsString()], S, 0.005) << Sums.FieldByName("REGION")->AsString();
  }
  EXPECT_EQ(Groups, 4);
  // Catches the opposite error, a total filed under a region the database does not know.
  EXPECT_EQ(Integer(Totals.size()), 4);
  EXPECT_NEAR(Grand1, All, 0.005);
}

// Customers and their orders, master and detail under a page header: a
// footer that starts a page shows its own totals, as the database sums them.
TEST_F(FrStaffReportTest, DetailAndGroupFootersOnAnyPageShowTheDatabasesSums) {
  String Script = "create table CUST (ID NUMBER(6), REGION VARCHAR2(10), NAME VARCHAR2(30));\n"
                  "create table ORD (CUSTID NUMBER(6), AMOUNT NUMBER(10,2));\n";
  for (Integer C = 1; C <= 120; ++C) {
    char Line[200];
    std::snprintf(Line, sizeof Line, "insert into CUST values (%d, '%s', 'Customer %03d');\n", C, Regions[C % 4], C);
    Script += Line;
    // Gives 1 to 7 orders and never none: customer 1 gets 6, customer 7 gets 1. The changing count
    // lets the footers fall at different heights on the page.
    for (Integer O = 0; O < 1 + (C * 5) % 7; ++O) {
      // Customer 1 starts with 41.01 and 58.08.
      std::snprintf(Line, sizeof Line, "insert into ORD values (%d, %d.%02d);\n", C, 10 + (C * 31 + O * 17) % 900,
                    (C + O * 7) % 100);
      Script += Line;
    }
  }
  oratest::WriteFile(Root + "/orders.sql", Script + "commit;\n");
  ASSERT_EQ(std::system((String(LITEOCI_SQL) + " scott/tiger@" + DatabaseDir + " " + Root + "/orders.sql > /dev/null")
                            .c_str()),
            0);
  auto* Cust = new TOracleDataSet(Owner.get());
  Cust->SetName("qCust");
  Cust->SetSession(Session.get());
  Cust->SQL()->SetText("select ID, REGION, NAME from CUST order by REGION, ID");
  auto* Ord = new TOracleDataSet(Owner.get());
  Ord->SetName("qOrd");
  Ord->SetSession(Session.get());
  // Reads the orders of the current customer only: the link made below feeds the master's ID into
  // the variable :ID.
  Ord->SQL()->SetText("select CUSTID, AMOUNT from ORD where CUSTID = :ID");
  Ord->DeclareVariable("ID", otInteger);
  Ord->SetMaster(Cust);
  Ord->SetMasterFields("ID");
  Ord->SetDetailFields("ID");
  for (auto [Name, D] : {std::pair{"dsCust", Cust}, std::pair{"dsOrd", Ord}}) {
    auto* R = new TfrDBDataSet(Owner.get());
    R->SetName(Name);
    R->SetDataSet(D);
  }
  CurReport = Report;
  Report->Pages->Add();
  TfrPage* P = (*Report->Pages)[0];
  CurPage = P;
  TfrBandView* PH = Band(P, btPageHeader, 20, 30);
  PH->Flags |= flBandOnFirstPage;
  Memo(P, 20, 24, 300, "Orders by customer");
  Band(P, btGroupHeader, 60, 20, "[qCust.\"REGION\"]");
  Memo(P, 20, 60, 300, "Region [qCust.\"REGION\"]");
  Band(P, btMasterData, 90, 20, "dsCust");
  Memo(P, 20, 90, 300, "[qCust.\"NAME\"]");
  TfrBandView* Detail = Band(P, btDetailData, 120, 18, "dsOrd");
  Memo(P, 60, 120, 200, "[qOrd.\"AMOUNT\" #N9.2]", frtaRight);
  Band(P, btDetailFooter, 150, 22);
  Memo(P, 20, 150, 400, "Total of [qCust.\"ID\"]: [SUM([qOrd.\"AMOUNT\"]) #N9.2]");
  Band(P, btGroupFooter, 180, 22);
  // The footer stands at the level of the customers, while AMOUNT belongs to the orders, so the
  // second argument names the detail band whose rows are to be added.
  Memo(P, 20, 180, 400, "Region [qCust.\"REGION\"] total: [SUM([qOrd.\"AMOUNT\"], " + Detail->Name + ") #N9.2]");

  ASSERT_TRUE(Report->PrepareReport());
  ASSERT_FALSE(ErrorFlag) << ErrorStr;
  std::map<std::string, double> CustTotals, RegionTotals;
  // The group header starts with "Region" and a name as well; asking for the word "total" keeps it
  // out.
  std::regex CustRe(R"(Total of (\d+): ([\d.]+))"), RegionRe(R"(Region (\w+) total: ([\d.]+))");
  // Counts customer footers at y = 48, straight under the page header, which is 30 high. At least
  // one is required, or the situation this test is about did not arise.
  Integer AtTop = 0;
  TfrEMFPages* E = Report->EMFPages;
  for (Integer I = 0; I < E->Count(); ++I) {
    // Has to come before Objects is read, as it makes the views of the stored page.
    E->PageToObjects(I);
    for (TfrView* V : E->Pages(I)->Page->Objects) {
      std::string T = V->Memo->Text();
      std::smatch M;
      if (std::regex_search(T, M, CustRe)) {
        CustTotals[M[1]] = std::stod(M[2]);
        // Right under the page header: the footer started the page.
        if (V->y == 18 + 30) ++AtTop;
      } else if (std::regex_search(T, M, RegionRe)) {
        RegionTotals[M[1]] = std::stod(M[2]);
      }
    }
  }
  EXPECT_GT(AtTop, 0) << "no footer started a page";
  TOracleDataSet Sums(nullptr);
  Sums.SetSession(Session.get());
  Sums.SQL()->SetText("select CUSTID, sum(AMOUNT) S from ORD group by CUSTID");
  Sums.Open();
  Integer Customers = 0;
  for (; !Sums.Eof(); Sums.Next(), ++Customers)
    EXPECT_NEAR(CustTotals[Sums.FieldByName("CUSTID")->AsString()], Sums.FieldByName("S")->AsFloat(), 0.005)
        << "customer " << Sums.FieldByName("CUSTID")->AsString();
  // The loop above would also pass with no rows at all, so the number of customers is checked as
  // well.
  EXPECT_EQ(Customers, 120);
  EXPECT_EQ(Integer(CustTotals.size()), 120);
  TOracleDataSet RegionSums(nullptr);
  RegionSums.SetSession(Session.get());
  RegionSums.SQL()->SetText(
      "select c.REGION, sum(o.AMOUNT) S from CUST c, ORD o where o.CUSTID = c.ID group by c.REGION");
  RegionSums.Open();
  // From here on this counter hides the array of the same name.
  Integer Regions = 0;
  for (; !RegionSums.Eof(); RegionSums.Next(), ++Regions)
    EXPECT_NEAR(RegionTotals[RegionSums.FieldByName("REGION")->AsString()], RegionSums.FieldByName("S")->AsFloat(),
                0.005)
        << RegionSums.FieldByName("REGION")->AsString();
  EXPECT_EQ(Regions, 4);
}

}  // namespace
