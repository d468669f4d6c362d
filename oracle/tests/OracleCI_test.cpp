/*
 * Tests how the client library is searched for, loaded and released, and how database aliases are
 * collected. The cases prepare registry values, environment variables, the command line or files
 * below Root, then call InitOCI, OracleHomeKey or LoadTNSNames. They check the resulting globals
 * and, for the search, the log lines that tell which files were found and used. Failed loads carry
 * the same log in their exception text, which InitError returns.
 */
#include "oracle/OracleCI.h"

#include "OracleTestEnv.h"

using namespace oratest;

namespace {

String InitError() {
  try {
    InitOCI();
  } catch (const EOracleError&) {
    // This handler has to come before the general one, which would otherwise accept a server error
    // as the expected result.
    ADD_FAILURE() << "a loading failure is not a server error";
  } catch (const Exception& e) {
    return e.Message();
  }
  // Also reached after an EOracleError, since ADD_FAILURE does not leave the function; that case
  // records two failures.
  ADD_FAILURE() << "InitOCI did not raise";
  return String();
}

bool HasLine(const String& Text, const String& Line) {
  // Line breaks around both strings allow only whole lines to match, the first and last included:
  // "Found: a.1" is not found in "Found: a.11".
  return ("\r\n" + Text + "\r\n").find("\r\n" + Line + "\r\n") != String::npos;
}

void RegisterHome(Integer Number, const String& Name, const String& Dir) {
  WriteLocalMachine("SOFTWARE\\ORACLE\\HOME" + IntToStr(Number), "ORACLE_HOME_NAME", Name);
  WriteLocalMachine("SOFTWARE\\ORACLE\\HOME" + IntToStr(Number), "ORACLE_HOME", Dir);
}

using TLoading = TLoaderTest;

TEST_F(TLoading, NothingInstalledRaisesGeneralErrorWithLog) {
  String text = InitError();
  // rfind from position 0 can only match at the very start, so this is a prefix test.
  EXPECT_EQ(text.rfind("Initialization error\r\nSQL*Net not properly installed\r\n\r\n", 0), 0u) << text;
  EXPECT_TRUE(HasLine(text, "OracleHomeKey: SOFTWARE\\ORACLE")) << text;
  EXPECT_TRUE(HasLine(text, "OracleHomeDir: ")) << text;
  EXPECT_TRUE(HasLine(text, "Not found: " + Root + "/nobundle/libliteoci.so")) << text;
  EXPECT_FALSE(OCILoaded());
  EXPECT_EQ(OracleHomeKey(), "SOFTWARE\\ORACLE");
}

TEST_F(TLoading, CommandLineValueIsTheTextAfterItsKey) {
  struct {
    std::vector<String> Args;
    String Expected;
  } cases[] = {
      {{"OCIDLL=/x/lib.so"}, "/x/lib.so"},
      {{"--ocidll=/x/lib.so"}, "/x/lib.so"},
      {{"-u", "OciDll=/a=b.so"}, "/a=b.so"},
      {{"OCIDLL"}, ""},
      {{}, ""},
  };
  // The key matches in any case and with leading dashes. The value runs from the first "=", so
  // "/a=b.so" keeps its own one, and a key without "=" gives an empty value.
  for (auto& c : cases) {
    SetCommandLine(c.Args);
    EXPECT_EQ(GetCommandLineValue("OCIDLL"), c.Expected);
  }
}

TEST_F(TLoading, ForcedLibraryLoadsAllGroups) {
  SetCommandLine({"--ocidll=" + LiteOCIPath});
  InitOCI();
  EXPECT_TRUE(OCILoaded());
  // The log is compared as a whole: with a forced library it has this one line and no trace of a
  // search.
  EXPECT_EQ(InitLog, "OCIDLL forced to " + LiteOCIPath);
  EXPECT_TRUE(OCI7Available && OLogAvailable && OPInitAvailable);
  EXPECT_TRUE(OCI8Available);
  EXPECT_TRUE(UseOCI8);
  EXPECT_TRUE(OCI81Available);
  EXPECT_NE(OCI.OCICacheFlush, nullptr);
  // A forced library survives unloading; the flags and entry points do not.
  FreeOCI();
  EXPECT_EQ(OCIDLL, LiteOCIPath);
  EXPECT_FALSE(UseOCI8 || OCI7Available || OCI8Available);
  EXPECT_EQ(OCI.OCIInitialize, nullptr);
}

TEST_F(TLoading, MissingOCI8NameRunsOCI7) {
  OCIDLL = OCI_STUB_LIBRARY;
  InitOCI();
  EXPECT_TRUE(OCI7Available && OLogAvailable && OPInitAvailable);
  EXPECT_FALSE(OCI8Available);
  EXPECT_FALSE(UseOCI8);
  EXPECT_FALSE(OCI81Available);
  EXPECT_EQ(OCI.OCICacheFlush, nullptr);
  EXPECT_EQ(OCI.OCIDirPathPrepare, nullptr);
  // The counter is read from the loaded library itself, which shows that its opinit entry was
  // really called, and just once.
  auto* calls = static_cast<int*>(GetProcAddress(OCIHandle, "ocistub_opinit_calls"));
  ASSERT_NE(calls, nullptr);
  EXPECT_EQ(*calls, 1);
}

TEST_F(TLoading, HighestVersionOfTheHomeLibFolderIsChosen) {
  WriteLocalMachine("SOFTWARE\\ORACLE\\ALL_HOMES", "HOME_COUNTER", "1");
  String home = Root + "/home";
  RegisterHome(0, "OraHome", home);
  // As text, "9" would sort above "11", so choosing 11 shows that versions are compared as
  // numbers; "x1" is no number and must not be listed. The files are no real libraries, so loading
  // fails after the choice and the log can be read from the exception.
  for (const char* v : {"9", "10", "11", "x1"}) WriteFile(home + "/lib/libclntsh.so." + v, "not a library");
  String text = InitError();
  String chosen = home + "/lib/libclntsh.so.11";
  EXPECT_EQ(text.rfind("Initialization error\r\nCould not load \"" + chosen + "\"", 0), 0u) << text;
  for (const char* line : {"OracleHomeKey: SOFTWARE\\ORACLE\\HOME0", "Found: libclntsh.so.9", "Found: libclntsh.so.10",
                           "Found: libclntsh.so.11"})
    EXPECT_TRUE(HasLine(text, line)) << line << "\n" << text;
  EXPECT_TRUE(HasLine(text, "OracleHomeDir: " + home)) << text;
  EXPECT_TRUE(HasLine(text, "Using: " + chosen)) << text;
  EXPECT_TRUE(HasLine(text, "LoadLibrary(" + chosen + ") returned 0")) << text;
  EXPECT_FALSE(HasLine(text, "Found: libclntsh.so.x1"));
  // The failed retry leaves the working folder as it was.
  EXPECT_EQ(GetCurrentDir(), std::filesystem::current_path().string());
  EXPECT_NE(GetCurrentDir(), ExtractFileDir(chosen));
}

TEST_F(TLoading, PlainLibraryOfTheHomeBeatsVersionedOnes) {
  WriteLocalMachine("SOFTWARE\\ORACLE\\ALL_HOMES", "HOME_COUNTER", "1");
  String home = Root + "/home";
  RegisterHome(0, "OraHome", home);
  WriteFile(home + "/lib/libclntsh.so.11", "x");
  // Only the plain name is a working library here, so a successful load proves it was preferred to
  // version 11.
  std::filesystem::copy_file(LiteOCIPath, home + "/lib/libclntsh.so");
  InitOCI();
  EXPECT_EQ(OCIDLL, home + "/lib/libclntsh.so");
  EXPECT_TRUE(UseOCI8);
  FreeOCI();
  EXPECT_EQ(OCIDLL, "") << "a searched library is searched again";
}

TEST_F(TLoading, HomeChoice) {
  // A counter of 3 covers HOME0 to HOME2.
  WriteLocalMachine("SOFTWARE\\ORACLE\\ALL_HOMES", "HOME_COUNTER", "3");
  RegisterHome(0, "Beta", "/opt/beta");
  RegisterHome(1, "Alpha", "/opt/alpha");
  WriteLocalMachine("SOFTWARE\\ORACLE\\HOME2", "ORACLE_HOME_NAME", "Gamma");  // no ORACLE_HOME
  struct {
    String Path, Wanted;
    String Expected;
  } cases[] = {
      {"/usr/bin:/opt/beta/bin:/opt/alpha/bin", "", "SOFTWARE\\ORACLE\\HOME0"},
      {"/opt/alpha/bin:/opt/beta/bin", "", "SOFTWARE\\ORACLE\\HOME1"},
      {"/usr/bin", "alpha", "SOFTWARE\\ORACLE\\HOME1"},
      // Neither in PATH: the name that sorts last, here one without a folder.
      {"/usr/bin", "", "SOFTWARE\\ORACLE"},
  };
  // With both homes in PATH the earlier folder wins: beta first gives HOME0, alpha first HOME1. A
  // home named on the command line is found whatever its case. In the last row Gamma sorts last
  // but has no folder, so the general key is the result.
  for (auto& c : cases) {
    setenv("PATH", c.Path.c_str(), 1);
    SetCommandLine(c.Wanted.empty() ? std::vector<String>{} : std::vector<String>{"ORACLEHOME=" + c.Wanted});
    // Releases the state of the previous row before the home is chosen again.
    FreeOCI();
    EXPECT_EQ(OracleHomeKey(), c.Expected) << c.Path << " " << c.Wanted;
  }
  // Gamma counts although it has no folder.
  ASSERT_EQ(OracleHomes->Count(), 3);
  EXPECT_EQ(OracleHomes->Strings(0), "Alpha");
  // The list is sorted by name, so position 0 is Alpha, which was registered as HOME1; HomeNumber
  // leads back from the position to the registry number.
  EXPECT_EQ(HomeNumber(0), 1);
}

TEST_F(TLoading, SearchGoesOnThroughPathThenBundledLibrary) {
  String onPath = Root + "/pathdir", onLibPath = Root + "/libdir";
  struct {
    bool Path, LibPath, Bundled;
    String Expected;
  } cases[] = {
      {true, true, true, onPath + "/libclntsh.so"},
      {false, true, true, onLibPath + "/libclntsh.so"},
      {false, false, true, Root + "/bundle/libliteoci.so"},
  };
  // Each row takes away the place that won the row before, so the expected file moves from PATH to
  // the library path and then to the bundled folder.
  for (auto& c : cases) {
    // The folders are emptied first, or a copy from an earlier row would still win.
    std::filesystem::remove_all(onPath);
    std::filesystem::remove_all(onLibPath);
    std::filesystem::remove_all(Root + "/bundle");
    for (const String& d : {onPath, onLibPath, Root + "/bundle"}) std::filesystem::create_directories(d);
    if (c.Path) std::filesystem::copy_file(LiteOCIPath, onPath + "/libclntsh.so");
    if (c.LibPath) std::filesystem::copy_file(LiteOCIPath, onLibPath + "/libclntsh.so");
    if (c.Bundled) std::filesystem::copy_file(LiteOCIPath, Root + "/bundle/libliteoci.so");
    // The missing folder in front shows that the search passes over it and goes on.
    setenv("PATH", ("/nonexistent:" + onPath).c_str(), 1);
    setenv("LD_LIBRARY_PATH", onLibPath.c_str(), 1);
    BundledOCIDir = Root + "/bundle";
    FreeOCI();
    InitOCI();
    EXPECT_EQ(OCIDLL, c.Expected);
    EXPECT_TRUE(HasLine(InitLog, "Found: " + c.Expected)) << InitLog;
    EXPECT_TRUE(HasLine(InitLog, "Using: " + c.Expected)) << InitLog;
  }
}

TEST_F(TLoading, MissingRegistryValuesReadEmpty) {
  // A missing key and, below, a missing value in an existing key both read as empty, without an
  // exception.
  EXPECT_EQ(ReadLocalMachineString("SOFTWARE\\NOWHERE", "X"), "");
  WriteLocalMachine("SOFTWARE\\ORACLE", "TNS_ADMIN", "/etc/tns");
  EXPECT_EQ(ReadLocalMachineString("SOFTWARE\\ORACLE", "NET80"), "");
  // Key names are found regardless of case.
  EXPECT_EQ(ReadLocalMachineString("software\\oracle", "TNS_ADMIN"), "/etc/tns");
}

using TTNSNames = TLoaderTest;

TEST_F(TTNSNames, AliasesOutsideParenthesesWithIncludes) {
  WriteFile(Root + "/tns/dev.ora", "DEV =\n  (DESCRIPTION = (ADDRESS = (HOST = dev)))\n");
  WriteFile(Root + "/tns/late.ora", "LATE = (DESCRIPTION = )\n");
  // The commented X must not appear, and names inside parentheses are no aliases. PROD.WORLD loses
  // its domain, so the later "prod" adds nothing new. IFILE works in either case and with its path
  // on the next line, and a file that includes itself must not be read forever. What remains,
  // sorted, is DEV, LATE and PROD.
  WriteFile(Root + "/tns/tnsnames.ora",
            "# X = (DESCRIPTION = )\n"
            "PROD.WORLD =\n"
            "  (DESCRIPTION =\n"
            "    (ADDRESS = (PROTOCOL = TCP)(HOST = prod)(PORT = 1521))\n"
            "    (CONNECT_DATA = (SID = PROD))\n"
            "  )\n"
            "IFILE = " + Root + "/tns/dev.ora\n"
            "ifile =\n"
            + Root + "/tns/late.ora\n"
            "IFILE = " + Root + "/tns/tnsnames.ora\n"
            "prod = (DESCRIPTION = )\n");
  setenv("TNS_ADMIN", (Root + "/tns").c_str(), 1);
  // Names the library outright, so the search for one has no part in these alias tests.
  OCIDLL = LiteOCIPath;
  LoadTNSNames();
  ASSERT_NE(TNSNames, nullptr);
  EXPECT_EQ(TNSNames->CommaText(), "DEV,LATE,PROD");
}

TEST_F(TTNSNames, FolderFromTheHomeKey) {
  WriteLocalMachine("SOFTWARE\\ORACLE", "ORACLE_HOME", Root + "/home");
  WriteFile(Root + "/home/network/admin/tnsnames.ora", "HOMEDB = (DESCRIPTION = )\n");
  OCIDLL = LiteOCIPath;
  LoadTNSNames();
  EXPECT_EQ(TNSNames->CommaText(), "HOMEDB");
  // The registry's TNS_ADMIN comes before the home's own folder.
  WriteLocalMachine("SOFTWARE\\ORACLE", "TNS_ADMIN", Root + "/admin");
  WriteFile(Root + "/admin/tnsnames.ora", "ADMINDB = (DESCRIPTION = )\n");
  // A second load replaces the list: HOMEDB is gone.
  LoadTNSNames();
  EXPECT_EQ(TNSNames->CommaText(), "ADMINDB");
}

}  // namespace
