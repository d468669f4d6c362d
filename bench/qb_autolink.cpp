// Auto Link of the query builder over 10 tables of a scratch database, each
// sharing one indexed column with the next: 90 dictionary queries, one per
// ordered pair of boxes. The baseline is the same 90 queries run alone through
// one Oracle dataset in the same run. Prints both totals, the time per query
// and their ratio; the aim is Auto Link within 1.5 times the queries alone and
// under a second in all.
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "bench/BenchDatabase.h"
#include "oracle/Oracle.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "querybuilder/ufrmVekORAQB.h"

namespace {

constexpr int Tables = 10;

template <class F>
double TimeMs(F&& Step) {
  auto Start = std::chrono::steady_clock::now();
  Step();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
}

String TableName(int I) { return "T" + IntToStr(I); }

}  // namespace

int main() {
  // A second schema as the builder meets it: the bundled client answers the
  // grouped self-join of ALL_IND_COLUMNS with no rows on a database of one schema.
  String Root = MakeBenchDatabase("qb-autolink", "scott/tiger hr/hr");
  InitApplication();
  SetMessageBoxHook([](TMessageBoxRequest&) { return mrOk; });
  TOracleSession Session(nullptr);
  Session.SetLogonUsername("scott/tiger@bench");
  Session.LogOn();
  // Table I shares K<I> with table I+1 (indexed in both) and has columns of its own.
  for (int I = 0; I < Tables; ++I) {
    String Cols = "ID" + IntToStr(I) + " NUMBER, K" + IntToStr(I) + " NUMBER, NAME" + IntToStr(I) + " VARCHAR2(20)";
    if (I > 0) Cols += ", K" + IntToStr(I - 1) + " NUMBER";
    Session.ExecSQL("create table " + TableName(I) + " (" + Cols + ")", false);
    Session.ExecSQL("create index " + TableName(I) + "_K ON " + TableName(I) + " (K" + IntToStr(I) + ")", false);
    if (I > 0)
      Session.ExecSQL("create index " + TableName(I) + "_P ON " + TableName(I) + " (K" + IntToStr(I - 1) + ")", false);
  }

  auto* W = new TfrmVekORAQB(nullptr);
  W->SetSession(&Session);
  for (int I = 0; I < Tables; ++I) W->AddTable("SCOTT", TableName(I));

  // The same queries alone, through one dataset.
  double Alone = TimeMs([&] {
    for (int A = 0; A < Tables; ++A)
      for (int B = 0; B < Tables; ++B) {
        if (A == B) continue;
        W->qQBAutoJoin->Close();
        W->qQBAutoJoin->SetVariable("ATABLE", TableName(A));
        W->qQBAutoJoin->SetVariable("BTABLE", TableName(B));
        W->qQBAutoJoin->Open();
        for (W->qQBAutoJoin->First(); !W->qQBAutoJoin->Eof(); W->qQBAutoJoin->Next()) {
        }
      }
  });
  double Link = TimeMs([&] { W->BtnAutoJoinClick(nullptr); });
  int Queries = Tables * (Tables - 1);
  std::printf("tables %d, dictionary queries %d, links made %d\n", Tables, Queries, int(W->QBArea->Links().size()));
  std::printf("queries alone: %8.1f ms (%.2f ms per query)\n", Alone, Alone / Queries);
  std::printf("auto link:     %8.1f ms (%.2f ms per query)\n", Link, Link / Queries);
  std::printf("ratio auto link / queries alone: %.2f (aim: at most 1.5, and under 1000 ms in all)\n", Link / Alone);
  delete W;
  std::error_code Ec;
  std::filesystem::remove_all(Root, Ec);
  return 0;
}
