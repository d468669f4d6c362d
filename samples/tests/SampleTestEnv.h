// Test helpers: a private place for samples and settings, and queries that
// answer their rows as text.
#pragma once

#include "oracle/Oracle.h"
#include "oracle/tests/OracleTestEnv.h"
#include "platform/Registry.h"
#include "platform/SysUtils.h"
#include "samples/SampleDatabase.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace sampletest {

using oratest::TEnvGuard;

// The anchor day of the checks: 30 June 2024.
inline TDateTime CheckDay() { return EncodeDate(2024, 6, 30); }

// A temporary root holding samples, settings and the alias file; the bundled
// client library of this build.
class TSampleTest : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/sample-test-XXXXXX";
    Root = mkdtemp(tmpl);
    Config = Root + "/config";
    setenv("LITEOCI_CONFIG_DIR", Config.c_str(), 1);
    setenv("VELTRANE_CONFIG_DIR", Config.c_str(), 1);
    setenv("XDG_DATA_HOME", (Root + "/data").c_str(), 1);
    setenv("LITEOCI_BUSY_TIMEOUT", "300", 1);
    SetRegistryDirectory(Config);
    OCIDLL = VELTRANE_BINARY_DIR "/bin/libliteoci.so";
  }
  void TearDown() override {
    SetRegistryDirectory("");
    std::error_code ec;
    std::filesystem::remove_all(Root, ec);
  }
  std::unique_ptr<TOracleSession> Connect(const String& User, const String& Database) {
    auto s = std::make_unique<TOracleSession>(nullptr);
    s->SetLogonUsername(User);
    s->SetLogonPassword(User);
    s->SetLogonDatabase(Database);
    s->LogOn();
    return s;
  }
  String Root, Config;

private:
  TEnvGuard FLiteConfig{"LITEOCI_CONFIG_DIR"}, FConfig{"VELTRANE_CONFIG_DIR"}, FData{"XDG_DATA_HOME"},
      FBusy{"LITEOCI_BUSY_TIMEOUT"};
};

// The sample made once per build of the sample library and day, kept in the
// build tree and shared by the test processes (one makes it, under a lock).
inline String SampleTemplate() {
  namespace fs = std::filesystem;
  String Lib = VELTRANE_BINARY_DIR "/samples/libsamples.a";
  struct stat St {};
  stat(Lib.c_str(), &St);
  String Base = VELTRANE_BINARY_DIR "/app-test-samples";
  fs::create_directories(Base);
  String Dir = Base + "/" + SampleDayText(Date()) + "-" + IntToStr(Integer(St.st_mtime));
  int Lock = open((Base + "/lock").c_str(), O_CREAT | O_RDWR, 0600);
  flock(Lock, LOCK_EX);
  if (!fs::exists(Dir + "/anchor")) {
    std::error_code Ec;
    fs::remove_all(Dir, Ec);
    CreateSampleDatabase(Dir, Date());
  }
  flock(Lock, LOCK_UN);
  close(Lock);
  return Dir;
}

// A file's bytes, empty when it cannot be read.
inline std::string FileText(const String& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

using TVariableValues = std::vector<std::pair<String, String>>;

// SQL run on S, each variable bound as a string, as the program binds what the
// user typed.
inline std::unique_ptr<TOracleQuery> Opened(TOracleSession* S, const String& SQL, const TVariableValues& Vars = {}) {
  auto q = std::make_unique<TOracleQuery>(nullptr);
  q->SetSession(S);
  q->SQL()->SetText(SQL);
  for (const auto& [name, value] : Vars) {
    q->DeclareVariable(name, otString);
    q->SetVariable(name, value);
  }
  q->Execute();
  return q;
}

// Every row of SQL, its fields as text joined by "|".
inline std::vector<String> RowsOf(TOracleSession* S, const String& SQL, const TVariableValues& Vars = {}) {
  auto q = Opened(S, SQL, Vars);
  std::vector<String> rows;
  for (; !q->Eof(); q->Next()) {
    String row;
    for (Integer i = 0; i < q->FieldCount(); ++i) row += (i ? "|" : "") + q->FieldAsString(i);
    rows.push_back(row);
  }
  return rows;
}

inline std::vector<String> Split(const String& S, const String& Separator) {
  std::vector<String> out;
  size_t from = 0;
  for (size_t p; (p = S.find(Separator, from)) != String::npos; from = p + Separator.size())
    out.push_back(S.substr(from, p - from));
  out.push_back(S.substr(from));
  return out;
}

}  // namespace sampletest
