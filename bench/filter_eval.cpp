// Refiltering stored rows with a compiled Filter text against an
// OnFilterRecord handler that tests the same condition in C++, and the
// wildcard matcher on a pattern of many stars.
#include "bench/BenchDatabase.h"
#include "oracle/OracleData.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Fills an emp table, pulls the rows into a dataset, and times refiltering them first through a
// C++ handler and then through the equivalent filter text. Both passes run on the same open
// dataset, so the row counts they leave can be compared directly. The wildcard matcher is timed
// separately on plain strings. The exit code reflects only the results, equal counts and no
// wildcard match; the time limits are just printed.
constexpr int Rows = 100000;

// Keeps the fastest run, since interruptions can only lengthen one; 1e300 guarantees the first run
// replaces it.
double Seconds(const std::function<void()>& Work, int Repeats = 5) {
  double Best = 1e300;
  for (int I = 0; I < Repeats; I++) {
    auto Start = std::chrono::steady_clock::now();
    Work();
    Best = std::min(Best, std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count());
  }
  return Best;
}

}  // namespace

int main() {
  String Root = MakeBenchDatabase("filter-eval");
  TOracleSession Session(nullptr);
  Session.SetLogonUsername("scott/tiger@bench");
  Session.LogOn();
  Session.ExecSQL("create table emp (id number(9), name varchar2(20), sal number)", false);
  {
    TOracleQuery Insert(nullptr);
    Insert.SetSession(&Session);
    Insert.SQL()->SetText("insert into emp values (:id, :name, :sal)");
    Insert.DeclareVariable("id", otInteger);
    Insert.DeclareVariable("name", otString);
    Insert.DeclareVariable("sal", otFloat);
    const char* Names[] = {"SMITH", "ALLEN", "SCOTT", "JONES", "STONE", "BLAKE", "SANDS", "KING"};
    std::vector<Variant> Ids, NameValues, Sals;
    for (int I = 0; I < Rows; I++) {
      Ids.push_back(I);
      NameValues.push_back(String(Names[I % 8]) + IntToStr(I));
      Sals.push_back(double((I * 37) % 3000));
    }
    Insert.SetVariable("id", VarArrayOf(Ids));
    Insert.SetVariable("name", VarArrayOf(NameValues));
    Insert.SetVariable("sal", VarArrayOf(Sals));
    Insert.Execute();
    Session.Commit();
  }

  TOracleDataSet DS(nullptr);
  DS.SetSession(&Session);
  DS.SQL()->SetText("select * from emp");
  DS.SetReadBuffer(500);
  DS.Open();
  // Going to the last row fetches the whole result now, keeping fetch time out of the
  // measurements.
  DS.Last();

  DS.OnFilterRecord = [](TDataSet* D, bool& Accept) {
    String Name = D->FieldByName("NAME")->AsString();
    // The empty test must come before Name[0]; SAL is read only for S names.
    Accept = !Name.empty() && Name[0] == 'S' && D->FieldByName("SAL")->AsFloat() > 1000;
  };
  DS.SetFiltered(true);
  Integer HandlerCount = DS.RecordCount();
  double Handler = Seconds([&] { DS.SetFiltered(true); });

  // With the handler gone, the text alone decides.
  DS.OnFilterRecord = nullptr;
  DS.SetFilter("(NAME = 'S*') and (SAL > 1000)");
  Integer FilterCount = DS.RecordCount();
  double Filter = Seconds([&] { DS.SetFiltered(true); });

  // No x occurs in the text, so the match must fail, the costly case for a matcher that backtracks
  // over every star.
  String Stars = String(30, '*') + "x", Text(10000, 'a');
  bool Matched = true;
  double Wildcard = Seconds([&] { Matched = MatchWildcard(Stars, Text); });

  std::printf("rows stored:                         %d\n", Rows);
  std::printf("rows passing (handler / filter):     %d / %d\n", HandlerCount, FilterCount);
  std::printf("refilter, OnFilterRecord in C++:     %8.2f ms\n", Handler * 1000);
  std::printf("refilter, compiled Filter text:      %8.2f ms\n", Filter * 1000);
  std::printf("ratio filter / handler:              %8.2f (at most 2)\n", Filter / Handler);
  std::printf("MatchWildcard 30 stars + x, 10000 a: %8.2f ms (under 50), %s\n", Wildcard * 1000,
              Matched ? "matched" : "no match");

  DS.Close();
  Session.LogOff();
  std::filesystem::remove_all(Root);
  return HandlerCount == FilterCount && !Matched ? 0 : 1;
}
