/*
 * Checks how ShellExecute turns an operation, a file, parameters and a directory into a command
 * line, and which error code comes back when nothing can be opened. The fixture's SetUp connects a
 * launcher that records its arguments instead of starting a process, and LaunchWorks decides
 * whether it reports success. TearDown puts the previous launcher back. The last two tests cover
 * the folder browser's handler and the special folder paths, which depend on environment variables
 * that the test sets and restores.
 */
#include "platform/ShellApi.h"

#include "platform/tests/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fs = std::filesystem;

namespace {

class ShellTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::ofstream(Dir / "report.htm") << "<html></html>";
    std::ofstream(Dir / "tool.sh") << "#!/bin/sh\n";
    // owner_all includes the execute permission; tool.sh is the one file here that the tests
    // expect to be started itself instead of being handed to xdg-open.
    fs::permissions(Dir / "tool.sh", fs::perms::owner_all);
    fs::create_directory(Dir / "folder");
    // The lambda captures this, so it must not stay connected after the fixture is gone; TearDown
    // sees to that.
    Previous = SetShellLauncher([this](const std::vector<std::string>& argv, const std::string& dir) {
      Launched = argv;
      LaunchDir = dir;
      return LaunchWorks;
    });
  }
  void TearDown() override { SetShellLauncher(Previous); }

  TTestDir Temp;
  // Initialised from Temp, so Temp has to stay declared before it.
  const fs::path& Dir = Temp.Path();
  TShellLauncher Previous;
  std::vector<std::string> Launched;
  std::string LaunchDir;
  bool LaunchWorks = true;
};

NativeInt Code(HINSTANCE h) { return reinterpret_cast<NativeInt>(h); }

}  // namespace

TEST_F(ShellTest, OpenGoesToTheDesktopOrStartsTheProgram) {
  const std::string d = Dir.string();
  struct Case {
    const char* Op;
    std::string File;
    const char* Params;
    std::string Directory;
    std::vector<std::string> Argv;  // empty: nothing started
    NativeInt Result;               // 0: success (above 32)
  };
  const Case cases[] = {
      {"open", "http://help.example.com/veltrane", nullptr, "",
       {"xdg-open", "http://help.example.com/veltrane"}, 0},
      {nullptr, "www.example.com", nullptr, "", {"xdg-open", "http://www.example.com"}, 0},
      {"open", "mailto:dba@example.com", nullptr, "", {"xdg-open", "mailto:dba@example.com"}, 0},
      {"open", d + "/report.htm", "ignored", "", {"xdg-open", d + "/report.htm"}, 0},
      {"open", "report.htm", nullptr, d, {"xdg-open", d + "/report.htm"}, 0},
      {"open", d + "\\report.htm", nullptr, "", {"xdg-open", d + "/report.htm"}, 0},
      {"open", d + "/tool.sh", "-a \"b c\"  d", "", {d + "/tool.sh", "-a", "b c", "d"}, 0},
      {"edit", d + "/tool.sh", nullptr, "", {"xdg-open", d + "/tool.sh"}, 0},
      {"explore", d + "/folder", nullptr, "", {"xdg-open", d + "/folder"}, 0},
      {"explore", d + "/report.htm", nullptr, "", {}, SE_ERR_NOASSOC},
      {"print", d + "/report.htm", nullptr, "", {}, SE_ERR_NOASSOC},
      {"open", d + "/missing.htm", nullptr, "", {}, SE_ERR_FNF},
      {"open", d + "/no/such/dir/x.htm", nullptr, "", {}, SE_ERR_PNF},
      {"open", "", nullptr, "", {}, SE_ERR_FNF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File + " " + (c.Op ? c.Op : "(null)"));
    // An error case calls no launcher, so the arguments of the case before would still be here
    // when Launched is compared with an empty list.
    Launched.clear();
    NativeInt r = Code(ShellExecute(nullptr, c.Op, c.File.c_str(), c.Params,
                                    c.Directory.empty() ? nullptr : c.Directory.c_str(), 1));
    if (c.Result == 0)
      EXPECT_GT(r, 32);
    else
      EXPECT_EQ(r, c.Result);
    EXPECT_EQ(Launched, c.Argv);
  }
  // A program that does not start is reported.
  LaunchWorks = false;
  EXPECT_EQ(Code(ShellExecute(nullptr, "open", "http://x", nullptr, nullptr, 1)), SE_ERR_NOASSOC);
}

TEST_F(ShellTest, ItTellsWhenOpeningWouldStartAProgram) {
  const std::string d = Dir.string();
  EXPECT_TRUE(ShellStartsProgram("open", (d + "/tool.sh").c_str(), nullptr));
  EXPECT_TRUE(ShellStartsProgram(nullptr, "tool.sh", d.c_str()));
  EXPECT_TRUE(ShellStartsProgram("OPEN", (d + "\\tool.sh").c_str(), nullptr));
  EXPECT_FALSE(ShellStartsProgram("edit", (d + "/tool.sh").c_str(), nullptr));
  EXPECT_FALSE(ShellStartsProgram("open", (d + "/report.htm").c_str(), nullptr));
  // A folder normally has execute permission too, so that permission alone cannot be the test for
  // a program.
  EXPECT_FALSE(ShellStartsProgram("open", (d + "/folder").c_str(), nullptr));
  EXPECT_FALSE(ShellStartsProgram("open", (d + "/missing").c_str(), nullptr));
  EXPECT_FALSE(ShellStartsProgram("open", "http://example.com/tool.sh", nullptr));
  EXPECT_FALSE(ShellStartsProgram("open", "", nullptr));
  EXPECT_TRUE(Launched.empty());
}

TEST_F(ShellTest, AHeadlessRunRecordsInsteadOfStarting) {
  // Drops the recording lambda, so the call below reaches the default launcher, which looks at the
  // variable and keeps the command for LastShellCommand.
  SetShellLauncher(nullptr);
  setenv("VELTRANE_HEADLESS", "1", 1);
  EXPECT_GT(Code(ShellExecute(nullptr, "open", "http://example.com/", nullptr, nullptr, 1)), 32);
  EXPECT_EQ(LastShellCommand(), (std::vector<std::string>{"xdg-open", "http://example.com/"}));
}

TEST_F(ShellTest, FolderBrowserGoesThroughItsHandler) {
  TBrowseFolderRequest request;
  request.Title = "Choose";
  request.RootFolder = CSIDL_DRIVES;
  request.Selection = Dir.string();
  String name = "x", path = "y";
  // The forms may have connected their dialog in this process already.
  TBrowseForFolderHandler connected = SetBrowseForFolderHandler(nullptr);
  EXPECT_FALSE(BrowseForFolder(request, name, path));  // no dialog connected
  EXPECT_EQ(name, "");
  EXPECT_EQ(path, "");
  EXPECT_FALSE(BrowseForFolderSetSelection("/tmp"));

  String movedTo;
  TBrowseFolderRequest seen;
  SetBrowseForFolderHandler([&](const TBrowseFolderRequest& r, String& n, String& p) {
    seen = r;
    // The handler plays the dialog: while the setter is connected, a requested selection lands in
    // movedTo. It is disconnected before the handler returns, so the later request for /tmp gets
    // false.
    SetBrowseSelectionSetter([&](const String& s) { movedTo = s; });
    EXPECT_TRUE(BrowseForFolderSetSelection(r.Selection + "/folder"));
    SetBrowseSelectionSetter(nullptr);
    n = "folder";
    p = movedTo;
    return true;
  });
  EXPECT_TRUE(BrowseForFolder(request, name, path));
  EXPECT_EQ(seen.Title, "Choose");
  // The request gave CSIDL_DRIVES as its root folder; the handler receives it as a path.
  EXPECT_EQ(seen.Root, "/");
  EXPECT_EQ(name, "folder");
  EXPECT_EQ(path, Dir.string() + "/folder");
  EXPECT_FALSE(BrowseForFolderSetSelection("/tmp"));
  SetBrowseForFolderHandler(connected);
}

TEST_F(ShellTest, SpecialFoldersFollowTheUsersDirectories) {
  fs::create_directories(Dir / "config");
  std::ofstream(Dir / "config" / "user-dirs.dirs")
      << "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOCUMENTS_DIR=\"/data/docs\"\n";
  // Set tells an unset variable from an empty one, so that a variable missing before the test is
  // removed again and not left empty.
  struct Saved {
    const char* Name;
    std::string Value;
    bool Set;
  } saved[] = {{"HOME", "", false}, {"XDG_CONFIG_HOME", "", false}, {"XDG_DATA_HOME", "", false}};
  for (Saved& v : saved)
    if (const char* old = std::getenv(v.Name)) v.Value = old, v.Set = true;
  setenv("HOME", Dir.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (Dir / "config").c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  const std::string d = Dir.string();
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_DESKTOPDIRECTORY), d + "/Schreibtisch");
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_PERSONAL), "/data/docs");
  // The file has no entry for templates, so the path falls back to a folder under HOME.
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_TEMPLATES), d + "/Templates");
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_FONTS), d + "/.local/share/fonts");
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_DESKTOP), "/");
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_NETWORK), "");
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_PRINTERS), "");
  for (const Saved& v : saved)
    if (v.Set)
      setenv(v.Name, v.Value.c_str(), 1);
    else
      unsetenv(v.Name);
}
