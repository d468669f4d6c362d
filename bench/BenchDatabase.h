// A private database of the bundled client with the user scott/tiger, known
// to the client as "bench", for the benchmarks that read through the access
// layer. Its folder lies below /tmp; the caller removes it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "oracle/OracleCI.h"

// Users: the accounts to make, "user/password" separated by blanks.
inline String MakeBenchDatabase(const char* Prefix, const char* Users = "scott/tiger") {
  String Template = String("/tmp/") + Prefix + "-XXXXXX";
  String Root = mkdtemp(Template.data());
  std::filesystem::create_directories(Root + "/config");
  std::ofstream(Root + "/config/databases") << "bench = " << Root << "/db\n";
  setenv("LITEOCI_CONFIG_DIR", (Root + "/config").c_str(), 1);
  String Command = String(LITEOCI_SQL) + " --create " + Root + "/db " + Users + " > /dev/null";
  if (std::system(Command.c_str()) != 0) {
    std::fprintf(stderr, "cannot create the database\n");
    std::exit(1);
  }
  OCIDLL = LITEOCI_LIBRARY;
  return Root;
}
