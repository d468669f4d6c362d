// Building a list report of 1,000 pages over a table of the bundled client,
// read through an Oracle dataset under a report dataset: one pass and two
// passes, against the baseline of walking the same dataset and reading the
// same values as text; medians of interleaved rounds with their spread, the
// ratios taken within each round: report_build [ROUNDS] (5).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "bench/BenchDatabase.h"
#include "bench/BenchRounds.h"
#include "oracle/OracleData.h"
#include "report/FR_Class.h"
#include "report/FR_DBSet.h"

namespace {

// A4 on the virtual printer: the band area runs from 18 to 1053; less a page
// footer of 20 and a header of 30 it holds 54 records of 18 pixels.
constexpr int RowsPerPage = 54;
constexpr int Pages = 1000;
// 54 x 1,000 = 54,000 rows, so the last page is exactly full. The 54 rows take 972 of the 985
// pixels left for them, so changing a band height in main means working out RowsPerPage again.
constexpr int Rows = RowsPerPage * Pages;

TfrBandView* Band(TfrPage* P, Integer Typ, Integer Top, Integer Height) {
  auto* B = new TfrBandView;
  B->SetBandType(Typ);
  B->CreateUniqueName();
  B->SetBounds(0, Top, 700, Height);
  P->Add(B);
  return B;
}

// No call ties a memo to its band: main gives each one coordinates inside the band it belongs to.
// The fixed height of 18 equals that of the master data band, so a memo placed at that band's top
// just fits.
void Memo(TfrPage* P, Integer X, Integer Y, Integer W, const String& Text, Integer Align = 0) {
  auto* M = new TfrMemoView;
  M->CreateUniqueName();
  M->SetBounds(X, Y, W, 18);
  M->Memo->SetText(Text);
  M->Alignment = Align;
  P->Add(M);
}

}  // namespace

int main(int argc, char** argv) {
  const int Rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  InitApplication();
  String Root = MakeBenchDatabase("report-build");
  TComponent Owner(nullptr);
  TOracleSession Session(nullptr);
  Session.SetLogonUsername("scott/tiger@bench");
  Session.LogOn();
  Session.ExecSQL("create table pay (id number(9), name varchar2(20), dept varchar2(10), amount number(10,2))", false);
  {
    // Each variable gets an array with one element per row, so a single Execute inserts all 54,000
    // rows.
    TOracleQuery Insert(nullptr);
    Insert.SetSession(&Session);
    Insert.SQL()->SetText("insert into pay values (:id, :name, :dept, :amount)");
    Insert.DeclareVariable("id", otInteger);
    Insert.DeclareVariable("name", otString);
    Insert.DeclareVariable("dept", otString);
    Insert.DeclareVariable("amount", otFloat);
    const char* Names[] = {"SMITH", "ALLEN", "SCOTT", "JONES", "STONE", "BLAKE", "SANDS", "KING"};
    std::vector<Variant> Ids, NameValues, Depts, Amounts;
    for (int I = 0; I < Rows; I++) {
      Ids.push_back(I);
      NameValues.push_back(String(Names[I % 8]) + IntToStr(I));
      Depts.push_back(String(Names[(I / 8) % 8]).substr(0, 1) + IntToStr(I % 40));
      Amounts.push_back(double((I * 37) % 300000) / 100);
    }
    Insert.SetVariable("id", VarArrayOf(Ids));
    Insert.SetVariable("name", VarArrayOf(NameValues));
    Insert.SetVariable("dept", VarArrayOf(Depts));
    Insert.SetVariable("amount", VarArrayOf(Amounts));
    Insert.Execute();
    Session.Commit();
  }
  auto* Q = new TOracleDataSet(&Owner);
  // The memos name their fields as [qPay."NAME"], so this name and their text must change
  // together.
  Q->SetName("qPay");
  Q->SetSession(&Session);
  Q->SetReadBuffer(500);
  Q->SQL()->SetText("select id, name, dept, amount from pay order by id");
  auto* DS = new TfrDBDataSet(&Owner);
  DS->SetName("dsPay");
  DS->SetDataSet(Q);

  // The baseline: the same walk reading the same four values as text.
  auto Walk = [&] {
    // Closing first makes Open run the query again, so each walk pays for execution and fetching
    // even when a build has left the dataset open.
    Q->Close();
    Q->Open();
    size_t Chars = 0;
    Integer Line = 0;
    for (Q->First(); !Q->Eof(); Q->Next()) {
      // These texts mirror the four memos of the master data band, with a running number in place
      // of LINE#. Their lengths are summed and tested after the loop, so the values read are
      // really used.
      Chars += Q->FieldByName("NAME")->AsString().size() + Q->FieldByName("DEPT")->AsString().size() +
               FormatFloat("0.00", Q->FieldByName("AMOUNT")->AsFloat()).size() + IntToStr(++Line).size();
    }
    if (Chars == 0) std::fprintf(stderr, "nothing read\n");
  };

  Prn->SetPrinterIndex(Prn->VirtualPrinterIndex());
  auto* R = new TfrReport(&Owner);
  R->SetName("frBench");
  R->SetDataset(DS);
  R->ShowProgress = false;
  CurReport = R;
  R->Pages->Add();
  TfrPage* P = (*R->Pages)[0];
  CurPage = P;
  Band(P, btPageHeader, 20, 30);
  Memo(P, 20, 24, 300, "Payments");
  Band(P, btMasterData, 80, 18);
  Memo(P, 20, 80, 200, "[qPay.\"NAME\"]");
  Memo(P, 240, 80, 100, "[qPay.\"DEPT\"]");
  Memo(P, 360, 80, 150, "[qPay.\"AMOUNT\" #N9.2]", frtaRight);
  Memo(P, 540, 80, 80, "[LINE#]", frtaRight);
  Band(P, btPageFooter, 1000, 20);
  Memo(P, 20, 1000, 300, "Page [PAGE#]");

  Integer Count = 0;
  auto Build = [&](bool Two) {
    R->DoublePass = Two;
    Q->Close();
    R->PrepareReport();
    Count = R->EMFPages->Count();
  };
  // The position in this list is the index used below: 0 the walk, 1 one pass, 2 two passes.
  // Reordering the jobs would put the figures under the wrong labels.
  TRounds T = RunRounds(std::vector<std::function<void()>>{Walk, [&] { Build(false); }, [&] { Build(true); }}, Rounds);
  // An untimed one-pass build sets Count and the prepared pages afresh, so the checks below do not
  // depend on which job ran last.
  Build(false);
  R->EMFPages->PageToObjects(Count - 1);
  TfrPage* Last = R->EMFPages->Pages(Count - 1)->Page;
  String Sample = Last->Count() > 4 ? Last->Object(Last->Count() - 2)->Memo->Text() : String();
  if (ErrorFlag) std::fprintf(stderr, "%s\n", ErrorStr.c_str());
  std::printf("rows %d, prepared pages %d%s, a line of the last page: %s", Rows, Count,
              Count == Pages ? "" : " (expected 1000)", Sample.c_str());
  std::printf("%d interleaved rounds; medians of the rounds (lowest-highest); ratios taken per round\n", Rounds);
  const TSpread One = T.WallOf(1);
  std::printf("walk the dataset:   %s\n", MsText(T.WallOf(0)).c_str());
  // The times are in seconds: 1,000 pages in a median of 2 s print as 500 pages/s. The slowest
  // round gives the lowest rate, so High comes before Low here.
  std::printf("build, one pass:    %s  %.0f pages/s (%.0f-%.0f)\n", MsText(One).c_str(), Count / One.Median,
              Count / One.High, Count / One.Low);
  std::printf("build, two passes:  %s\n", MsText(T.WallOf(2)).c_str());
  std::printf("build / walk:       %s, processor time %s\n", RatioText(T.WallRatio(1, 0)).c_str(),
              RatioText(T.CpuRatio(1, 0)).c_str());
  std::printf("two / one pass:     %s, processor time %s\n", RatioText(T.WallRatio(2, 1)).c_str(),
              RatioText(T.CpuRatio(2, 1)).c_str());
  std::filesystem::remove_all(Root);
  // The exit code reflects the page count alone; slow timings do not fail the run.
  return Count == Pages ? 0 : 1;
}
