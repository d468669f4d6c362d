// Test helpers: a private registry, search path and command line for the
// client-library search, and a database of the bundled client.
#pragma once

#include "oracle/Oracle.h"
#include "oracle/OracleData.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace oratest {

inline const String LiteOCIPath = VELTRANE_BINARY_DIR "/bin/libliteoci.so";

inline void WriteFile(const String& Name, const String& Text) {
  std::filesystem::create_directories(std::filesystem::path(Name).parent_path());
  std::ofstream(Name, std::ios::binary) << Text;
}

inline void SetCommandLine(std::vector<String> Args) {
  Args.insert(Args.begin(), "oracle_tests");
  std::vector<char*> argv;
  for (String& a : Args) argv.push_back(a.data());
  InitParams(int(argv.size()), argv.data());
}

inline void WriteLocalMachine(const String& Key, const String& Name, const String& Value) {
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKey(Key, true));
  reg.WriteString(Name, Value);
}

// The message of the exception F raises, or "(no error)".
inline String ErrorOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const Exception& E) {
    return E.Message();
  }
  return "(no error)";
}

// The message of the database error F raises, or what else happened.
inline String DatabaseErrorOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const EDatabaseError& E) {
    return E.Message();
  } catch (const Exception& E) {
    return "(not a database error) " + E.Message();
  }
  return "(no error)";
}

// Runs Insert, which takes :n, for n = 1 .. Count in one array execution.
inline void InsertEach(TOracleSession* S, const String& Insert, Integer Count) {
  TOracleQuery Ins(nullptr);
  Ins.SetSession(S);
  Ins.SQL()->SetText(Insert);
  Ins.DeclareVariable("n", otInteger);
  std::vector<Variant> Values;
  for (Integer I = 1; I <= Count; ++I) Values.push_back(I);
  Ins.SetVariable("n", VarArrayOf(Values));
  Ins.Execute();
}

// Counts the client's fetch calls while it lives.
struct TFetchCalls {
  static inline int Calls = 0;
  static inline decltype(OCI.OCIStmtFetch) Real = nullptr;
  TFetchCalls() {
    Calls = 0;
    Real = OCI.OCIStmtFetch;
    OCI.OCIStmtFetch = [](OCIStmt* s, OCIError* e, ub4 rows, ub2 o, ub4 m) {
      ++Calls;
      return Real(s, e, rows, o, m);
    };
  }
  ~TFetchCalls() { OCI.OCIStmtFetch = Real; }
};

// While it lives, calls of one kind ('o'pen, 'r'ead, 'w'rite, 's'ync) on the bundled client's files
// whose path holds Part fail as a full or failing disk answers them: by default a full disk on writes.
class TFailingDisk {
public:
  static constexpr int Full = 13, IOError = 10;  // the client's engine's results
  explicit TFailingDisk(const String& Part, char Call = 'w', int Code = Full, int SysErrno = ENOSPC) {
    FLibrary = dlopen(LiteOCIPath.c_str(), RTLD_NOW);
    if (FLibrary) FFail = reinterpret_cast<TFail>(dlsym(FLibrary, "LiteOciFailFileCalls"));
    EXPECT_NE(FFail, nullptr) << "the bundled client stands in no failing disk";
    if (FFail) FFail(Part.c_str(), Call, Code, SysErrno);
  }
  ~TFailingDisk() {
    if (FFail) FFail("", 0, 0, 0);
    if (FLibrary) dlclose(FLibrary);
  }
  TFailingDisk(const TFailingDisk&) = delete;
  TFailingDisk& operator=(const TFailingDisk&) = delete;

private:
  using TFail = int (*)(const char*, char, int, int);
  void* FLibrary = nullptr;
  TFail FFail = nullptr;
};

// Saves and restores an environment variable.
class TEnvGuard {
public:
  explicit TEnvGuard(const char* Name) : FName(Name) {
    const char* v = std::getenv(Name);
    FSet = v != nullptr;
    if (v) FValue = v;
  }
  ~TEnvGuard() {
    if (FSet)
      setenv(FName.c_str(), FValue.c_str(), 1);
    else
      unsetenv(FName.c_str());
  }

private:
  String FName, FValue;
  bool FSet = false;
};

// An empty world for the search: no registry, no command-line values, no
// client on PATH or LD_LIBRARY_PATH, no bundled library.
class TLoaderTest : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/oracle-test-XXXXXX";
    Root = mkdtemp(tmpl);
    SetRegistryDirectory(Root + "/registry");
    setenv("PATH", (Root + "/empty").c_str(), 1);
    unsetenv("LD_LIBRARY_PATH");
    unsetenv("TNS_ADMIN");
    SetCommandLine({});
    FreeOCI();
    OCIDLL.clear();
    PreferredHomeName.clear();
    BundledOCIDir = Root + "/nobundle";
  }
  void TearDown() override {
    FreeOCI();
    OCIDLL.clear();
    BundledOCIDir.clear();
    SetCommandLine({});
    SetRegistryDirectory("");
    std::error_code ec;
    std::filesystem::remove_all(Root, ec);
  }
  String Root;

private:
  TEnvGuard FPath{"PATH"}, FLibPath{"LD_LIBRARY_PATH"}, FTnsAdmin{"TNS_ADMIN"};
};

// A database of the bundled client with user SCOTT/TIGER, reachable as "db".
class TDatabaseTest : public TLoaderTest {
protected:
  void SetUp() override {
    TLoaderTest::SetUp();
    Config = Root + "/config";
    DatabaseDir = Root + "/db";
    setenv("LITEOCI_CONFIG_DIR", Config.c_str(), 1);
    setenv("LITEOCI_BUSY_TIMEOUT", "300", 1);
    WriteFile(Config + "/databases", "db = " + DatabaseDir + "\n");
    String command = String(LITEOCI_SQL) + " --create " + DatabaseDir + " scott/tiger hr/hr";
    ASSERT_EQ(std::system(command.c_str()), 0);
    OCIDLL = LiteOCIPath;
  }
  // A connected session of Owner-less lifetime.
  std::unique_ptr<TOracleSession> Connect(const String& Logon = "scott/tiger@db", bool OCI7 = false) {
    auto s = std::make_unique<TOracleSession>(nullptr);
    s->Preferences()->SetUseOCI7(OCI7);
    s->SetLogonUsername(Logon);
    s->LogOn();
    return s;
  }
  String Config, DatabaseDir;

private:
  TEnvGuard FConfig{"LITEOCI_CONFIG_DIR"}, FBusy{"LITEOCI_BUSY_TIMEOUT"};
};

// A connected session and a dataset on it named "Q".
class TDataSetFixture : public TDatabaseTest {
protected:
  void SetUp() override {
    TDatabaseTest::SetUp();
    S = Connect();
    DS = NewDataSet();
  }
  void TearDown() override {
    DS.reset();
    S.reset();
    TDatabaseTest::TearDown();
  }
  std::unique_ptr<TOracleDataSet> NewDataSet(const String& Name = "Q") {
    auto D = std::make_unique<TOracleDataSet>(nullptr);
    D->SetName(Name);
    D->SetSession(S.get());
    return D;
  }
  void Open(const String& SQL) {
    DS->Close();
    DS->SQL()->SetText(SQL);
    DS->Open();
  }
  // The values of Field over the visible records, in order.
  static String Column(TDataSet* D, const String& Field) {
    String Result;
    for (D->First(); !D->Eof(); D->Next()) Result += (Result.empty() ? "" : ",") + D->FieldByName(Field)->AsString();
    return Result;
  }
  std::unique_ptr<TOracleSession> S;
  std::unique_ptr<TOracleDataSet> DS;
};

}  // namespace oratest
