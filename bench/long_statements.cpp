// Long statements through the bundled client: chains of + and || of 5,000 to 20,000 terms,
// scripts of 50,000 and 100,000 comment lines in one statement run by liteoci-sql, and the
// statements refused for their size (1.3 million "and 1=1") and nesting (5 million
// parentheses). Each is timed against SQLite preparing and stepping a flat statement of the
// same length itself (an IN list), so the ratio shows what the client adds and whether it
// grows with the size.
//   long_statements [--sql PATH] [--reps R]
// --sql names the liteoci-sql to run (by default the one of this build); with the library of
// another build first on LD_LIBRARY_PATH and its liteoci-sql the same program measures it.
#include "BenchOci.h"
#include "liteoci/liteoci.h"

#include <sqlite3.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string SqlTool = LITEOCI_SQL;
int Reps = 3;

double Seconds(const std::function<void()>& Run) {
  std::vector<double> Times;
  for (int I = 0; I < Reps; ++I) {
    auto Start = std::chrono::steady_clock::now();
    Run();
    Times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count());
  }
  std::sort(Times.begin(), Times.end());
  return Times[Times.size() / 2];
}

std::string Repeat(const std::string& Part, size_t N, const std::string& Between = "") {
  std::string Out;
  Out.reserve((Part.size() + Between.size()) * N);
  for (size_t I = 0; I < N; ++I) {
    if (I) Out += Between;
    Out += Part;
  }
  return Out;
}

// SQLite's own time for a flat statement of the given length: an IN list of ones.
double SqliteSeconds(size_t Length) {
  std::string Sql = "select count(*) from (select 1 as x) where x in (1";
  while (Sql.size() + 4 < Length) Sql += ", 1";
  Sql += ")";
  sqlite3* Db = nullptr;
  sqlite3_open(":memory:", &Db);
  double T = Seconds([&] {
    sqlite3_stmt* St = nullptr;
    if (sqlite3_prepare_v2(Db, Sql.c_str(), int(Sql.size()), &St, nullptr) == SQLITE_OK)
      while (sqlite3_step(St) == SQLITE_ROW) {
      }
    sqlite3_finalize(St);
  });
  sqlite3_close(Db);
  return T;
}

}  // namespace

int main(int argc, char** argv) {
  for (int I = 1; I + 1 < argc; ++I) {
    if (std::strcmp(argv[I], "--sql") == 0) SqlTool = argv[++I];
    else if (std::strcmp(argv[I], "--reps") == 0) Reps = std::max(1, std::atoi(argv[++I]));
  }
  std::string Root;
  std::string Dir = MakeScratchDatabase("long-statements", Root);
  OciSession S(Dir);
  std::printf("long_statements: median of %d runs; SQLite = SQLite itself on a flat statement of the same length\n",
              Reps);
  std::printf("%-44s %10s %10s %9s  %s\n", "statement", "client", "SQLite", "ratio", "answer");
  auto Report = [&](const std::string& Name, const std::string& Text, double Client, const std::string& Answer) {
    double Base = SqliteSeconds(Text.size());
    std::printf("%-44s %8.3f s %8.4f s %8.1f x  %.60s\n", Name.c_str(), Client, Base, Client / Base,
                Answer.c_str());
    std::fflush(stdout);
  };
  auto Statement = [&](const std::string& Name, const std::string& Sql) {
    std::string Answer;
    double T = Seconds([&] { Answer = S.Value(Sql); });
    Report(Name, Sql, T, Answer);
  };
  for (size_t N : {5000, 10000, 20000})
    Statement("+ chain of " + std::to_string(N) + " terms",
              "select " + Repeat("1", N, " + ") + " from dual");
  // One term in ten a letter, the rest NULL: the text stays within the server's 4000 bytes.
  for (size_t N : {5000, 10000, 20000})
    Statement("|| chain of " + std::to_string(N) + " terms",
              "select length(" + Repeat("'a'" + Repeat(" || null", 9), N / 10, " || ") + ") from dual");
  Statement("1,300,000 times \"and 1=1\"", "select count(*) from dual where " + Repeat("1=1", 1300000, " and "));
  Statement("5,000,000 nested parentheses", "select " + Repeat("(", 5000000) + "1" + Repeat(")", 5000000) +
                                                " from dual");
  for (size_t N : {50000, 100000}) {
    std::string Script = "select count(*)\n" + Repeat("-- a comment line of the script\n", N) + "from dual;\n";
    std::string File = Root + "/comments.sql";
    std::ofstream(File) << Script;
    std::string Command = SqlTool + " scott/tiger@" + Dir + " " + File + " > " + Root + "/out.txt 2>&1";
    double T = Seconds([&] { std::system(Command.c_str()); });
    std::ifstream In(Root + "/out.txt");
    std::string Header, Answer;
    std::getline(In, Header);
    std::getline(In, Answer);
    Report("liteoci-sql, " + std::to_string(N) + " comment lines", Script, T, Header + " " + Answer);
  }
  std::filesystem::remove_all(Root);
  return 0;
}
