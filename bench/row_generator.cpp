// The row generator of report SQL through the bundled client: "select level n from dual
// connect by level <= N", every row fetched, for N of 10,000 to 1,000,000 (one chain N
// levels deep), and a tree of managers walked with PRIOR. Each is timed against SQLite
// running its own recursive WITH for the same rows in the same run, so the ratio shows what
// the client adds, and the growth per tenfold N shows whether the cost stays linear.
//   row_generator [--reps R] [--sizes N,N,...]
#include "BenchMedian.h"
#include "BenchOci.h"
#include "liteoci/liteoci.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

int Reps = 5;

double Seconds(const std::function<void()>& Run) { return Median(Reps, [] {}, Run) / 1000.0; }

// SQLite's own recursive WITH for the same rows, each stepped and its value read.
double SqliteSeconds(const std::string& Sql) {
  sqlite3* Db = nullptr;
  sqlite3_open(":memory:", &Db);
  double T = Seconds([&] {
    sqlite3_stmt* St = nullptr;
    if (sqlite3_prepare_v2(Db, Sql.c_str(), int(Sql.size()), &St, nullptr) == SQLITE_OK)
      while (sqlite3_step(St) == SQLITE_ROW) sqlite3_column_int64(St, 0);
    sqlite3_finalize(St);
  });
  sqlite3_close(Db);
  return T;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<long> Sizes{10000, 100000, 1000000};
  for (int I = 1; I + 1 < argc; ++I) {
    if (std::strcmp(argv[I], "--reps") == 0) Reps = std::max(1, std::atoi(argv[++I]));
    else if (std::strcmp(argv[I], "--sizes") == 0) {
      Sizes.clear();
      for (char* P = argv[++I]; *P;) {
        Sizes.push_back(std::strtol(P, &P, 10));
        if (*P == ',') ++P;
      }
    }
  }
  std::string Root;
  std::string Dir = MakeScratchDatabase("row-generator", Root);
  OciSession S(Dir);
  std::printf("row_generator: median of %d runs; SQLite = SQLite's own recursive WITH for the same rows\n", Reps);
  std::printf("%-40s %9s %10s %10s %8s %12s\n", "query", "rows", "client", "SQLite", "ratio", "growth/10x");
  double Previous = 0;
  long PreviousN = 0;
  for (long N : Sizes) {
    std::string Sql = "select level n from dual connect by level <= " + std::to_string(N);
    long Got = 0;
    double Client = Seconds([&] { Got = S.Rows(Sql); });
    double Base = SqliteSeconds("with recursive c(n) as (select 1 union all select n + 1 from c where n < " +
                                std::to_string(N) + ") select n from c");
    std::string Growth = "";
    if (Previous > 0 && N == PreviousN * 10) Growth = std::to_string(Client / Previous).substr(0, 5) + " x";
    std::printf("%-40s %9ld %8.3f s %8.4f s %7.1f x %12s\n", ("connect by level <= " + std::to_string(N)).c_str(),
                Got, Client, Base, Client / Base, Growth.c_str());
    Previous = Client;
    PreviousN = N;
  }
  // A tree: 100,000 employees, each the manager of the next ten, walked from the top.
  S.Exec("create table EMP (EMPNO number primary key, MGR number)");
  S.Exec("insert into EMP select level, case when level > 1 then trunc((level - 2) / 10) + 1 end from dual "
         "connect by level <= 100000");
  S.Exec("create index EMP_MGR on EMP (MGR)");
  S.Exec("commit");
  std::string Tree = "select EMPNO from EMP start with MGR is null connect by prior EMPNO = MGR";
  long Got = 0;
  double Client = Seconds([&] { Got = S.Rows(Tree); });
  sqlite3* Db = nullptr;
  sqlite3_open(":memory:", &Db);
  sqlite3_exec(Db,
               "create table EMP (EMPNO integer primary key, MGR integer); with recursive c(n) as (select 1 union "
               "all select n + 1 from c where n < 100000) insert into EMP select n, case when n > 1 then (n - 2) / "
               "10 + 1 end from c; create index EMP_MGR on EMP (MGR)",
               nullptr, nullptr, nullptr);
  std::string Walk = "with recursive h(id, lvl) as (select EMPNO, 1 from EMP where MGR is null union all select "
                     "EMP.EMPNO, h.lvl + 1 from EMP, h where EMP.MGR = h.id order by 2 desc) select id from h";
  double Base = Seconds([&] {
    sqlite3_stmt* St = nullptr;
    if (sqlite3_prepare_v2(Db, Walk.c_str(), -1, &St, nullptr) == SQLITE_OK)
      while (sqlite3_step(St) == SQLITE_ROW) sqlite3_column_int64(St, 0);
    sqlite3_finalize(St);
  });
  sqlite3_close(Db);
  std::printf("%-40s %9ld %8.3f s %8.4f s %7.1f x\n", "tree of 100,000 by prior EMPNO = MGR", Got, Client, Base,
              Client / Base);
  std::string Cleanup = "rm -rf '" + Root + "'";
  return std::system(Cleanup.c_str()) == 0 ? 0 : 1;
}
