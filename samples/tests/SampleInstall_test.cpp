// Setting up the user's sample: made once, found through the alias and the
// stored connection, and nothing the user already has replaced.
#include "samples/SampleInstall.h"

#include "SampleTestEnv.h"
#include "liteoci/tests/OciTest.h"
#include "samples/SampleDatabase.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <sstream>

using namespace sampletest;

namespace {

// Reads in binary mode, so line ends are compared exactly as stored. A file that cannot be opened
// gives an empty text.
String FileText(const String& Name) {
  std::ifstream in(Name, std::ios::binary);
  return String((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class SampleInstallTest : public TSampleTest {
protected:
  // Runs the set-up inside the test and returns the messages it wrote, so that a test can check
  // both what was done and what the user was told.
  String Install(TDateTime Today, bool Reset = false) {
    std::ostringstream out;
    InstallSample({Today, Reset}, out);
    ResetRegistry();  // read back from the file, as the program will
    return out.str();
  }
  // Gives "(missing)" when the key or the name is absent, which keeps that case apart from a value
  // that is there but empty.
  String Value(const String& Key, const String& Name) {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    if (!reg.OpenKeyReadOnly(Key) || !reg.ValueExists(Name)) return "(missing)";
    return reg.ReadString(Name);
  }
  Integer Nodes() {
    auto s = Connect("QORVEX", "veltrane");  // the alias, without regard to case
    return StrToInt(RowsOf(s.get(), "select count(*) from UDDSQL")[0]);
  }
  String Sample() const { return Root + "/data/veltrane/sample"; }
};

const String kDatabase = "\\Software\\Quillmar\\Veltrane\\Database";
const String kSettings = "\\Software\\Quillmar\\Veltrane\\Settings";

// Starts with nothing set up and checks the whole chain: messages, alias, stored connection,
// report directory, node count and anchor day.
TEST_F(SampleInstallTest, AFreshSetUpMakesTheSampleAndEverythingThatFindsIt) {
  String out = Install(CheckDay());
  EXPECT_NE(out.find("Creating the sample database in " + Sample()), String::npos) << out;
  EXPECT_NE(out.find("ADMIN/ADMIN (group 100"), String::npos) << out;
  EXPECT_NE(out.find("CLERK/CLERK (group 10"), String::npos) << out;
  EXPECT_EQ(FileText(Config + "/databases"), "VELTRANE = " + Sample() + "\n");
  EXPECT_EQ(Value(kDatabase, "DatabaseName"), "VELTRANE");
  EXPECT_EQ(Value(kDatabase, "UserName"), "QORVEX");
  EXPECT_EQ(Value(kDatabase, "Password"), "QORVEX");
  EXPECT_EQ(Value(kSettings, "ReportDir"), Root + "/data/veltrane/reports/");
  EXPECT_TRUE(DirectoryExists(Root + "/data/veltrane/reports"));
  EXPECT_EQ(Nodes(), 9);
  TDateTime anchor;
  ASSERT_TRUE(ReadSampleAnchorDay(Sample(), anchor));
  EXPECT_EQ(anchor, CheckDay());
  // the settings folder holds the password: it is the user's alone
  struct stat st{};
  ASSERT_EQ(stat(Config.c_str(), &st), 0);
  // The mask keeps the permission bits and drops the file type; 0700 leaves no access for group or
  // others.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SampleInstallTest, ASecondSetUpKeepsWhatTheUserChanged) {
  Install(CheckDay());
  {
    // The inner block ends the session and closes the registry before the second set-up runs. The
    // added node makes ten, so a sample made anew would show up as nine.
    auto s = Connect("QORVEX", "VELTRANE");
    s->ExecSQL("insert into UDDSQL (RECORDID, PARENTID, DESCRIPTION) values (10, -1, 'Mine')", false);
    s->Commit();
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kDatabase, false));
    reg.WriteString("Password", "CHANGED");
    ASSERT_TRUE(reg.OpenKey(kSettings, false));
    reg.WriteString("ReportDir", "/srv/reports/");
  }
  String aliases = FileText(Config + "/databases");
  String out = Install(CheckDay() + 10);
  EXPECT_EQ(out.find("Creating"), String::npos) << out;
  EXPECT_EQ(Nodes(), 10);
  EXPECT_EQ(Value(kDatabase, "Password"), "CHANGED");
  EXPECT_EQ(Value(kSettings, "ReportDir"), "/srv/reports/");
  EXPECT_EQ(FileText(Config + "/databases"), aliases);
  EXPECT_NE(out.find("Sample logons"), String::npos);
}

TEST_F(SampleInstallTest, AnAliasOrConnectionOfTheUsersOwnStays) {
  std::filesystem::create_directories(Config);
  // The unnamed stream is closed at the end of this statement, so the file is complete when the
  // set-up reads it. The alias is in lower case and must still be recognised.
  std::ofstream(Config + "/databases") << "veltrane = /srv/oracle-copy\n";
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kDatabase, true));
    reg.WriteString("DatabaseName", "");  // emptied on purpose: the program asks at start
  }
  String out = Install(CheckDay());
  EXPECT_NE(out.find("names /srv/oracle-copy, not the sample; kept"), String::npos) << out;
  EXPECT_EQ(FileText(Config + "/databases"), "veltrane = /srv/oracle-copy\n");
  EXPECT_EQ(Value(kDatabase, "DatabaseName"), "");
  // An empty DatabaseName counts as a stored connection, so the set-up must not add a user name to
  // it either.
  EXPECT_EQ(Value(kDatabase, "UserName"), "(missing)");
}

TEST_F(SampleInstallTest, AResetKeepsTheOldSampleBesideTheNew) {
  Install(CheckDay());
  {
    auto s = Connect("QORVEX", "VELTRANE");
    // Removing a node marks the old sample: the copy moved aside must still have 8 nodes, while
    // the new one has 9.
    s->ExecSQL("delete from UDDSQL where RECORDID = 8", false);
    s->Commit();
  }
  String out = Install(CheckDay() + 100, true);
  EXPECT_NE(out.find("Moved the old sample to " + Sample() + "."), String::npos) << out;
  EXPECT_EQ(Nodes(), 9);
  TDateTime anchor;
  ASSERT_TRUE(ReadSampleAnchorDay(Sample(), anchor));
  EXPECT_EQ(anchor, CheckDay() + 100);
  Integer old = 0;
  for (auto& e : std::filesystem::directory_iterator(Root + "/data/veltrane"))
    if (e.path().filename().string().rfind("sample.", 0) == 0) {
      ++old;
      // The old copy is opened by its path, as the alias now leads to the new sample.
      auto s = Connect("QORVEX", e.path().string());
      EXPECT_EQ(RowsOf(s.get(), "select count(*) from UDDSQL"), std::vector<String>{"8"});
    }
  EXPECT_EQ(old, 1);
}

// The warning starts one day past the limit: at exactly SampleStaleDays there is none, and a day
// later the text gives 61 days, so the limit is 60.
TEST_F(SampleInstallTest, AnOldSampleIsPointedOut) {
  Install(CheckDay());
  EXPECT_EQ(Install(CheckDay() + SampleStaleDays).find("Warning"), String::npos);
  String out = Install(CheckDay() + SampleStaleDays + 1);
  EXPECT_NE(out.find("Warning: the sample database was made for 2024-06-30, 61 days ago"), String::npos) << out;
  EXPECT_NE(out.find("./run --reset-sample"), String::npos) << out;
}

// The tool as ./run and the user start it.
ocitest::Result RunTool(const String& Args) { return ocitest::run(String(VELTRANE_SAMPLE) + " " + Args); }

// Runs the real program and checks its exit status: 0 for success, 1 for a refused creation, 2 for
// a wrong command line.
TEST_F(SampleInstallTest, TheToolTellsWhatItDidAndRefusesWhatItCannotDo) {
  ocitest::Result made = RunTool("create " + Root + "/db --today 2024-06-30");
  EXPECT_EQ(made.status, 0) << made.out;
  EXPECT_NE(made.out.find("Created the sample database in " + Root + "/db (dates up to 2024-06-30) in "), String::npos)
      << made.out;
  ocitest::Result again = RunTool("create " + Root + "/db");
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.out.find("is not empty"), String::npos) << again.out;
  // Each line fails while the arguments are read, for example through a second directory, a day
  // that does not exist or a --today without a value.
  for (const char* bad : {"", "create", "create a b", "install extra", "create d --today 2024-02-30",
                          "create d --today tomorrow", "install --today", "frobnicate"})
    EXPECT_EQ(RunTool(bad).status, 2) << bad;
  ocitest::Result installed = RunTool("install --today 2024-06-30");
  EXPECT_EQ(installed.status, 0) << installed.out;
  EXPECT_NE(installed.out.find("Sample logons"), String::npos);
  // The count is read in the test's own process, so the tool must have written its alias where the
  // test looks for it.
  EXPECT_EQ(Nodes(), 9);
}

}  // namespace
