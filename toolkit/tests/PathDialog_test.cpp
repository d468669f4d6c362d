/*
 * Checks the path helpers and the folder dialog without a real browser window. The fixture swaps
 * in a handler that records each request and gives a prepared answer, so a test sees both what the
 * dialog asked for and what it made of the reply. The handler is set by a free function and
 * outlives the test, so the installed one is kept at the first swap and put back in TearDown.
 */
#include "toolkit/dcapi.h"

#include "platform/ShellApi.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

namespace {

// Answers the folder browser for one test and puts the installed one back.
class PathDialogTest : public ::testing::Test {
protected:
  // Saved is filled by the first Answer call, so a test of this fixture calls Answer before it
  // installs a handler of its own.
  void TearDown() override { SetBrowseForFolderHandler(Saved); }
  void Answer(bool Ok, const String& Name, const String& Path) {
    // The answer is captured by value because the handler runs after Answer has returned.
    TBrowseForFolderHandler previous =
        SetBrowseForFolderHandler([=, this](const TBrowseFolderRequest& r, String& n, String& p) {
          Requests.push_back(r);
          n = Name;
          p = Path;
          return Ok;
        });
    // Only the first swap returns the installed handler. A second Answer gets the first lambda
    // back, and restoring that would leave a pointer to a destroyed fixture.
    if (!HaveSaved) {
      Saved = previous;
      HaveSaved = true;
    }
  }
  std::vector<TBrowseFolderRequest> Requests;
  TBrowseForFolderHandler Saved;
  bool HaveSaved = false;
};

}  // namespace

TEST(Paths, TrailingDelimitersAreAddedAndRemoved) {
  String r = "x";
  IncludeTrailingBackslash("", r);
  // An empty path stays empty and does not become "/", which would name the root.
  EXPECT_EQ(r, "");
  IncludeTrailingBackslash("/srv/sql", r);
  EXPECT_EQ(r, "/srv/sql/");
  IncludeTrailingBackslash("/srv/sql/", r);
  EXPECT_EQ(r, "/srv/sql/");
  ExcludeTrailingBackslash("/srv/sql/", r);
  EXPECT_EQ(r, "/srv/sql");
  ExcludeTrailingBackslash("/srv/sql", r);
  EXPECT_EQ(r, "/srv/sql");
  for (const String& dir : {GetSystemDir(), GetWindowsDir(), GetProgramFilesDir()}) EXPECT_EQ(dir.back(), '/');
  EXPECT_EQ(GetIDERootDir(0), "");
}

TEST_F(PathDialogTest, ExecuteTakesTheChosenPathWithoutItsTrailingDelimiter) {
  Answer(true, "sql", "/srv/sql/");
  TDCPathDialog dialog(nullptr);
  EXPECT_EQ(dialog.Root(), pdrNone);
  EXPECT_EQ(dialog.Flags(), TDCPathDialogFlags{pdfReturnOnlyFSDirs});
  dialog.SetTitle("Reports");
  dialog.SetSelectedItem("/tmp/");
  EXPECT_EQ(dialog.SelectedItem(), "/tmp");
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.SelectedItem(), "/srv/sql");
  ASSERT_EQ(Requests.size(), 1u);
  EXPECT_EQ(Requests[0].Title, "Reports");
  EXPECT_EQ(Requests[0].Selection, "/tmp");
  EXPECT_EQ(Requests[0].Flags, BIF_RETURNONLYFSDIRS);
  EXPECT_EQ(Requests[0].RootFolder, CSIDL_DESKTOP);

  // Cancelled: the selection stays.
  Answer(false, "x", "/x");
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.SelectedItem(), "/srv/sql");
  dialog.SetSelectedItem("");
  EXPECT_EQ(dialog.SelectedItem(), GetCurrentDir());
}

TEST_F(PathDialogTest, ANetworkRootHandsTheBrowserItsFolderNumberAndFlags) {
  Answer(true, "DBHOST", "");
  TDCPathDialog dialog(nullptr);
  dialog.SetRoot(pdrNetwork);
  dialog.SetFlags(TDCPathDialogFlags{pdfBrowseForComputer});
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(Requests[0].RootFolder, 18);
  EXPECT_EQ(Requests[0].Flags, 4096u);
  // No network folder here: the browser opens at home.
  EXPECT_EQ(Requests[0].Root, IncludeTrailingPathDelimiter(GetEnvVar("HOME")));

  String name = "old";
  EXPECT_TRUE(SelectNetworkComputer("Server", name));
  // The computer comes from the name the browser returns, as the path in this answer is empty.
  EXPECT_EQ(name, "DBHOST");
  Answer(false, "", "");
  EXPECT_FALSE(SelectNetworkComputer("Server", name));
  EXPECT_EQ(name, "DBHOST");

  struct Case {
    TDCPathDialogRoot Root;
    int Folder;
  } cases[] = {{pdrBitBucket, 10}, {pdrControls, 3}, {pdrDrives, 17}, {pdrFonts, 20}, {pdrNetHood, 19},
               {pdrPersonal, 5},   {pdrPrinters, 4}, {pdrRecent, 8},  {pdrSendto, 9}, {pdrStartup, 7},
               {pdrTemplates, 21}};
  for (const Case& c : cases) EXPECT_EQ(PathDialogRootFolder(c.Root), c.Folder) << c.Folder;
  // Each option adds one bit: 8192 for the printer, 2 for the domain limit and 8 for the
  // ancestors, 8202 together.
  EXPECT_EQ(PathDialogBrowseFlags({pdfBrowseForPrinter, pdfDontGoBelowDomain, pdfReturnfsAncestors}), 8192u + 2 + 8);
}

TEST_F(PathDialogTest, WritingTheSelectionWhileOpenMovesTheBrowsersSelection) {
  TDCPathDialog dialog(nullptr);
  std::vector<String> moved;
  // This answer is never used; the call only saves the installed handler before the next line
  // replaces it.
  Answer(true, "", "");
  SetBrowseForFolderHandler([&](const TBrowseFolderRequest&, String& n, String& p) {
    SetBrowseSelectionSetter([&](const String& path) { moved.push_back(path); });
    EXPECT_TRUE(dialog.IsOpen());
    dialog.SetSelectedItem("/var/log/");
    // The setter refers to the local vector, so it is taken away before the browser returns.
    SetBrowseSelectionSetter(nullptr);
    p = "/var/log";
    return true;
  });
  ASSERT_TRUE(dialog.Execute());
  EXPECT_FALSE(dialog.IsOpen());
  // The path arrives once, with its trailing delimiter already removed.
  EXPECT_EQ(moved, std::vector<String>{"/var/log"});
}
