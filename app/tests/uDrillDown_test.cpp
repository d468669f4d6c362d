// The main window: its datasets and controls as the form keeps them, the
// calendars, the side bar's groups, the trial buttons, the root list that
// follows the repository, the configuration tab and the help button.
#include "app/uDrillDown.h"

#include <sys/stat.h>

#include "AppTestEnv.h"
#include "codeedit/replunit.h"
#include "codeedit/searunit.h"
#include "platform/ShellApi.h"

using namespace apptest;

namespace {

// Drives the main window as user admin and checks what the form holds, stores and shows. Each test
// does its work inside the callback of AsUser, which hands it the window. What must outlast the
// window, such as the saved settings file or a renamed root node, is checked after that call
// returns. Tests that put in a shell launcher or dialog hooks take them out again before they end,
// because those lambdas write to locals of the test. Page counts start from the one home tab,
// tsVeltrane.
class MainTest : public TAppTest {};

// Ends every line with CR LF, the last one too, as a string list's Text does: {"a", "b"} gives
// "a\r\nb\r\n". The result is compared whole, so a blank at the end of a literal counts.
String Lines(std::initializer_list<const char*> L) {
  String S;
  for (const char* Line : L) S += String(Line) + "\r\n";
  return S;
}

TEST_F(MainTest, TheFormKeepsItsDatasetsAndControls) {
  AsUser("admin", [](TfrmMain* M) {
    EXPECT_EQ(M->Width(), 818);
    EXPECT_EQ(M->Height(), 572);
    EXPECT_EQ(M->Position(), poScreenCenter);
    EXPECT_EQ(M->Caption(), "Veltrane");
    // The first two literals have no comma between them and join into one line, so the query has
    // four lines, not five.
    EXPECT_EQ(M->qPick->SQL()->Text(),
              Lines({"Select Description, GroupName, SQLText, BeforeScript, AfterScript, VisibleFields, RecordID, "
                     "ParentID, UGroup, ImgIndex ",
                     "from UDDSQL ", "where ParentID = -1", "and UGROUP <= :UGROUP"}));
    EXPECT_EQ(M->qGetChild->SQL()->Text(),
              Lines({"select * from UDDSQL", "where ParentID = :Child", "and UGROUP <= :UGROUP"}));
    EXPECT_EQ(M->qTree->SQL()->Text(), Lines({"Select a.*, a.rowid ", "from UDDSQL a"}));
    EXPECT_EQ(M->qUser->SQL()->Text(), Lines({"select a.*, a.rowid from vtuser a"}));
    EXPECT_EQ(M->qTrial->SQL()->Count(), 0);
    for (TOracleDataSet* D : {M->qPick, M->qGetChild, M->qTree, M->qTrial, M->qUser}) {
      SCOPED_TRACE(D->Name());
      EXPECT_EQ(D->Session(), M->OracleSession1);
      EXPECT_EQ(D->ReadBuffer(), 25);
      EXPECT_EQ(D->LockingMode, lmCheckImmediate);
      EXPECT_TRUE(D->CommitOnPost);
    }
    EXPECT_FALSE(M->qTree->QueryAllRecords);
    EXPECT_TRUE(M->qPick->QueryAllRecords);
    EXPECT_EQ(M->qPick->VariableType(M->qPick->VariableIndex("UGROUP")), otString);
    EXPECT_EQ(M->qGetChild->VariableType(M->qGetChild->VariableIndex("CHILD")), otString);
    EXPECT_EQ(M->qTrial->Cursor(), crSQLWait);
    EXPECT_EQ(M->qScript->Cursor(), crSQLWait);
    EXPECT_EQ(M->qScript->Session(), M->OracleSession1);
    EXPECT_EQ(M->OracleSession1->Cursor(), crSQLWait);
    // The repository's persistent fields.
    std::vector<String> Fields;
    for (Integer I = 0; I < M->qTree->Fields()->Count(); ++I) Fields.push_back(M->qTree->Fields()->Fields(I)->FieldName());
    // Compared as a whole vector, so a field that only changed its place fails as well as a
    // missing one.
    EXPECT_EQ(Fields, (std::vector<String>{"RECORDID", "PARENTID", "DESCRIPTION", "GROUPNAME", "BEFORESCRIPT", "SQLTEXT",
                                           "AFTERSCRIPT", "VISIBLEFIELDS", "UGROUP", "IMGINDEX"}));
    EXPECT_EQ(M->qTree->FieldByName("DESCRIPTION")->Size(), 50);
    EXPECT_EQ(M->qTree->FieldByName("VISIBLEFIELDS")->Size(), 2000);
    // The side bar and its groups.
    ASSERT_EQ(M->DCGroupBar1->GroupCount(), 2);
    EXPECT_EQ(M->DCOutBarGroup1->Caption(), "Run Drill Down");
    EXPECT_EQ(M->DCOutBarGroup2->Caption(), "Create Drill Down");
    EXPECT_EQ(M->DCGroupBar1->ActiveGroupIndex(), 0);
    EXPECT_TRUE(M->DBGrid1->ReadOnly());
    EXPECT_TRUE(M->DBGrid1->Options().Contains(dgRowSelect));
    EXPECT_EQ(M->DBGrid1->Color(), clInfoBk);
    EXPECT_TRUE(M->DBGrid1->TitleFont()->Style().Contains(fsBold));
    EXPECT_EQ(M->PageControl1->PageCount(), 1);
    EXPECT_EQ(M->tsVeltrane->Caption(), "Veltrane");
    EXPECT_EQ(M->PageControl1->Images(), M->ImageList1);
    EXPECT_GE(M->ImageList1->Count(), 6);
    EXPECT_EQ(M->gbStart->Caption(), "Start Date");
    EXPECT_EQ(M->gbEnd->Caption(), "End Date");
    EXPECT_EQ(M->lblTool->Caption(), "The Versatile Data Mining and Reporting Tool");
    // The authors' side.
    EXPECT_EQ(M->btnNewRoot->Hint(), "Add New Root Node");
    EXPECT_EQ(M->btnNewChildNode->Hint(), "Add New Child Node");
    EXPECT_EQ(M->btnDeleteChild->Hint(), "Delete Child Node");
    EXPECT_EQ(M->tsWork->Caption(), "Design Drill Down");
    EXPECT_EQ(M->tsHelp->Caption(), "Design Help");
    EXPECT_EQ(M->tsConfigure->Caption(), "Configuration");
    EXPECT_EQ(M->PageControl2->ActivePage(), M->tsSQL);
    EXPECT_EQ(M->tsBeforeScript->Caption(), "Before Script");
    EXPECT_EQ(M->tsSQL->Caption(), "SQL Query");
    EXPECT_EQ(M->tsAfterScript->Caption(), "After Script");
    EXPECT_EQ(M->gbTrialRun->Caption(), "Trial Run");
    EXPECT_EQ(M->dbeUGroup->Hint(), "Enter the Security Group that may access this Report");
    EXPECT_EQ(M->dbeGroupName->CharCase(), ecUpperCase);
    EXPECT_EQ(M->dbeUGroup->CharCase(), ecUpperCase);
    // Only the first element is spelled std::pair: the list's type is deduced from it, and the
    // braced ones after it convert to that type. Another button must therefore fit the pointer
    // type of btnRunQuery.
    for (auto [B, Hint] : {std::pair{M->btnRunQuery, "Run Trial"}, {M->btnCancelQuery, "Cancel Query"},
                           {M->btnFind, "Find"}, {M->btnFindNext, "Find Next"}, {M->btnBuildQuery, "Build Query"},
                           {M->BtnParamSet, "Set Query Parameter Lookup"}, {M->BtnDBA, "Open Database Lookup"},
                           {M->btnShowHide, "Show/Hide Fields"}, {M->btnDesignRep, "DesignReport"},
                           {M->btnSave, "Save to Registry"}})
      EXPECT_EQ(B->Hint(), Hint);
    EXPECT_FALSE(M->btnShowHide->Enabled());
    EXPECT_FALSE(M->btnDesignRep->Enabled());
    EXPECT_EQ(M->gbReportDir->Caption(), "Report Directory");
    EXPECT_EQ(M->gbHelpURL->Caption(), "Help URL");
    EXPECT_EQ(M->gbUsers->Caption(), "User Maintenance");
    EXPECT_EQ(M->lblUsersNote->Caption(),
              "Note : ONLY User Group 100 has access to the designer and Maintenance part of this application");
    EXPECT_EQ(M->OracleNavigator1->DataSource(), M->dsUser);
    EXPECT_EQ(M->DBCtrlGrid1->RowCount(), 4);
    EXPECT_EQ(M->lblUserGroup->Caption(), "Member of User Group");
    // Checks only that a handler is attached, not what it does; the name tells which source lacks
    // one.
    for (TDataSource* D : {M->dsTree, M->dsTrial}) EXPECT_TRUE(D->OnDataChange) << D->Name();
  });
}

// Two main windows in turn: the first shows the defaults and saves new settings, the second has to
// show those after ResetRegistry.
TEST_F(MainTest, CalendarsUsersAndSettingsAsTheWindowOpens) {
  {
    // The inner block closes the registry key before the window opens. With ReportDir deleted, the
    // first window has to fall back to "X:/".
    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey(SettingsKey, true));
    Reg.DeleteValue("ReportDir");
  }
  AsUser("admin", [](TfrmMain* M) {
    // Counted in days, not months: on 31 March of a year that is not a leap year, the start is 31
    // December.
    EXPECT_EQ(M->mcStart->Date(), Date() - 90);
    EXPECT_EQ(M->mcEnd->Date(), Date());
    std::vector<String> Users;
    for (M->qUser->First(); !M->qUser->Eof(); M->qUser->Next()) Users.push_back(M->qUser->FieldByName("UNAME")->AsString());
    EXPECT_EQ(Users, (std::vector<String>{"ADMIN", "CLERK"}));
    EXPECT_EQ(M->edReportDir->GetText(), "X:/");
    EXPECT_EQ(M->edHelpURL->GetText(), "file://" VELTRANE_SOURCE_DIR "/README.md");
    // Saved, and found again by the next main window.
    M->edReportDir->SetText("/srv/reports/");
    M->edHelpURL->SetText("https://example.org/veltrane");
    M->btnSave->Click();
  });
  struct stat St {};
  ASSERT_EQ(stat((Config + "/user.reg").c_str(), &St), 0);
  // The mask drops the file type bits, so 0100600 becomes 0600: read and write for the owner
  // alone. The registry holds the database password as well as these settings.
  EXPECT_EQ(St.st_mode & 0777, 0600u);
  ResetRegistry();
  AsUser("admin", [](TfrmMain* M) {
    EXPECT_EQ(M->edReportDir->GetText(), "/srv/reports/");
    EXPECT_EQ(M->edHelpURL->GetText(), "https://example.org/veltrane");
  });
}

TEST_F(MainTest, HelpHandsTheAddressToTheShell) {
  std::vector<std::string> Started;
  // Stands in for the real launcher, so that no browser starts; it records the arguments and
  // reports success.
  TShellLauncher Old = SetShellLauncher([&](const std::vector<std::string>& Argv, const std::string&) {
    Started = Argv;
    return true;
  });
  AsUser("admin", [&](TfrmMain* M) {
    M->edHelpURL->SetText("https://example.org/help page");
    M->btnHelp->Click();
  });
  // Put back before Started goes out of scope, since the lambda holds a reference to it.
  SetShellLauncher(Old);
  // The address stays one argument, with its blank neither split nor escaped.
  EXPECT_EQ(Started, (std::vector<std::string>{"xdg-open", "https://example.org/help page"}));
}

// Keys alone: Return on a root node runs it as a double click does, and Tab
// leaves the list for the calendars rather than stepping through its rows.
TEST_F(MainTest, KeysAloneRunARootNodeAndTabLeavesTheList) {
  AsUser("admin", [&](TfrmMain* M) {
    M->Show();
    Application->ProcessMessages();
    // Return acts on the current row, so the row is chosen first; its description becomes the new
    // page's caption.
    ASSERT_TRUE(M->qPick->Locate("DESCRIPTION", "Top customers in period", {}));
    M->DBGrid1->SetFocus();
    Key(VK_RETURN);
    ASSERT_EQ(M->PageControl1->PageCount(), 2);
    EXPECT_EQ(M->PageControl1->ActivePage()->Caption(), "Top customers in period");
    // Running the node left its own page in front, and the list is on the home tab.
    M->PageControl1->SetActivePage(M->tsVeltrane);
    ASSERT_TRUE(M->qPick->Locate("DESCRIPTION", "Customers", {}));
    M->DBGrid1->SetFocus();
    Key(VK_TAB);
    EXPECT_NE(Screen->ActiveControl(), M->DBGrid1);
    // The row is still the one located above, so Tab did not step through the list.
    EXPECT_EQ(M->qPick->FieldByName("DESCRIPTION")->AsString(), "Customers");
    for (const TBox& B : Boxes) ADD_FAILURE() << B.Text;
  });
}

// A form docked in a page, as a data window is.
class TDocked : public TForm {
public:
  explicit TDocked(TComponent* Owner, Integer& Alive) : TForm(Owner), FAlive(Alive) { ++FAlive; }
  ~TDocked() override { --FAlive; }

private:
  // A reference to the test's counter, raised by the constructor and lowered by the destructor.
  // The counter has to outlive every form that refers to it.
  Integer& FAlive;
};

TEST_F(MainTest, ChangingTheSideBarGroupFreesEveryDataWindowPage) {
  Integer Alive = 0;
  AsUser("admin", [&](TfrmMain* M) {
    for (const char* Caption : {"Customers", "Orders"}) {
      auto* Page = new TTabSheet(M);
      Page->SetPageControl(M->PageControl1);
      Page->SetCaption(Caption);
      // Owned by Application and only parented to the page, so the counter shows whether the
      // window really goes with its page.
      auto* Window = new TDocked(Application, Alive);
      Window->SetBorderStyle(bsNone);
      Window->SetParent(Page);
      Window->SetAlign(alClient);
      Window->Show();
    }
    ASSERT_EQ(M->PageControl1->PageCount(), 3);
    ASSERT_EQ(Alive, 2);
    M->DCGroupBar1->SetActiveGroupIndex(1);
    M->DCGroupBar1->SetActiveGroupIndex(0);
    // Handles what is still queued before the counts are read, so that a window freed by way of a
    // message is counted as gone.
    Application->ProcessMessages();
    EXPECT_EQ(M->PageControl1->PageCount(), 1);
    EXPECT_EQ(M->PageControl1->Pages(0), M->tsVeltrane);
    EXPECT_EQ(Alive, 0);
    // One page freed by its tab, never the home tab.
    auto* Page = new TTabSheet(M);
    Page->SetPageControl(M->PageControl1);
    // The home tab stays: two pages are left, it and the new one. Removing the new one then leaves
    // one.
    M->RemoveChildTab(M->tsVeltrane);
    EXPECT_EQ(M->PageControl1->PageCount(), 2);
    M->RemoveChildTab(Page);
    EXPECT_EQ(M->PageControl1->PageCount(), 1);
  });
}

TEST_F(MainTest, TheTrialClosesWhenTheRepositoryMovesAndTheRootListFollowsItsEdits) {
  AsUser("admin", [](TfrmMain* M) {
    M->qTrial->SQL()->SetText("select 1 from dual");
    M->qTrial->Open();
    // Switched on by hand, as both buttons start disabled and would otherwise pass the checks
    // below without any change.
    M->btnShowHide->SetEnabled(true);
    M->btnDesignRep->SetEnabled(true);
    M->qTree->First();
    // First may find the dataset already on its first row; Next is a real move to another record.
    M->qTree->Next();
    EXPECT_FALSE(M->qTrial->Active());
    EXPECT_FALSE(M->btnShowHide->Enabled());
    EXPECT_FALSE(M->btnDesignRep->Enabled());
    // Renaming a root node shows in the root list at once.
    ASSERT_TRUE(M->qTree->Locate("RECORDID", 1, {}));
    M->qTree->Edit();
    M->qTree->FieldByName("DESCRIPTION")->SetAsString("Clients");
    M->qTree->Post();
    // Located by its id, as the description is what has just changed.
    ASSERT_TRUE(M->qPick->Locate("RECORDID", 1, {}));
    EXPECT_EQ(M->qPick->FieldByName("DESCRIPTION")->AsString(), "Clients");
  });
  // The test never commits the edit itself; the new name stays because the dataset has
  // CommitOnPost set.
  EXPECT_EQ(Rows("select DESCRIPTION from UDDSQL where RECORDID = 1"), std::vector<String>{"Clients"});
}

// Find, find next and replace work on the editor of the page shown.
TEST_F(MainTest, TheSearchButtonsActOnTheEditorShown) {
  std::vector<String> Dialogs;
  // Answers the dialog in the user's place: fills it in, presses its button and returns the modal
  // result.
  SetModalFormHook<TSrchDialog>([&](TSrchDialog* D) {
    Dialogs.push_back(D->Caption());
    D->SearText->SetText("REGION");
    D->OriginGroup->SetItemIndex(1);
    D->OKButton->Click();
    return mrOk;
  });
  SetModalFormHook<TReplDialog>([&](TReplDialog* D) {
    Dialogs.push_back(D->Caption());
    D->SearText->SetText("RUNLOG");
    D->ReplText->SetText("RUNLOG2");
    D->ReplBut->Click();
    return mrAll;
  });
  AsUser("admin", [&](TfrmMain* M) {
    M->DCGroupBar1->SetActiveGroupIndex(1);
    ASSERT_TRUE(M->qTree->Locate("RECORDID", 1, {}));
    M->PageControl2->SetActivePage(M->tsSQL);
    Click(M->btnFind);
    // The SQL's first REGION, then its second.
    const String SQL = M->msSqlText->Lines()->Text();
    // A copy, kept to compare with the place of the next match.
    const TRect First = M->msSqlText->MatchRect();
    EXPECT_EQ(First.Top, 0);
    // Left is a column, but serves here as an offset into the whole text. That holds only on the
    // first line, hence the check of Top before it; 6 is the length of "REGION".
    EXPECT_EQ(String(SQL, size_t(First.Left), 6), "REGION");
    Click(M->btnFindNext);
    EXPECT_GT(M->msSqlText->MatchRect().Left, First.Left);
    EXPECT_EQ(String(SQL, size_t(M->msSqlText->MatchRect().Left), 6), "REGION");
    // An empty rectangle: the search did not touch the editor on the hidden page.
    EXPECT_EQ(M->msBeforeScript->MatchRect(), TRect{});
    M->PageControl2->SetActivePage(M->tsBeforeScript);
    // The bound editors change text only while the row is edited.
    M->qTree->Edit();
    Click(M->btnReplace);
    EXPECT_NE(M->moBeforeScript->GetText().find("RUNLOG2"), String::npos);
    EXPECT_EQ(M->moSQL->GetText().find("RUNLOG2"), String::npos);
    // Drops the replaced text, so the repository keeps its script.
    M->qTree->Cancel();
  });
  // The hooks write to Dialogs, a local of this test, and must not stay behind after it.
  SetModalFormHook("TSrchDialog", nullptr);
  SetModalFormHook("TReplDialog", nullptr);
  // One entry for each dialog: Find Next searched again without asking.
  EXPECT_EQ(Dialogs, (std::vector<String>{"Find Text", "Replace Text"}));
}

TEST_F(MainTest, NewRecordIdsFollowTheHighest) {
  AsUser("admin", [this](TfrmMain* M) {
    // The highest id in the sample is 9, so the next is 10. With the table emptied below there is
    // no highest, and numbering starts at 1.
    EXPECT_EQ(M->GetNextRecordId(), 10);
    auto S = Qorvex();
    S->ExecSQL("delete from UDDSQL", false);
    // The rows are deleted through a session of the test's own; the window's session sees them
    // gone only once this is committed.
    S->Commit();
    EXPECT_EQ(M->GetNextRecordId(), 1);
  });
}

}  // namespace
