// The logon window: the stored connection or the logon dialog, the user check
// against the users table, bad logins counted, and the main window opened for
// a good one.
#include "app/uLogin.h"

#include "AppTestEnv.h"
#include "app/uDrillDown.h"

using namespace apptest;

namespace {

class LoginTest : public TAppTest {
protected:
  // The logon window as the program makes it, shown.
  TfrmLogin* Start() {
    Application->CreateForm(frmLogin);
    frmLogin->Show();
    Application->ProcessMessages();
    return frmLogin;
  }
  // Types the user and password as a user does, then presses Login.
  void LogIn(const String& User, const String& Password, bool ByReturn = false) {
    frmLogin->edUserName->SetFocus();
    Type(User);
    Key(VK_TAB);
    Type(Password);
    if (ByReturn) Key(VK_RETURN);
    else Click(frmLogin->btnLogin);
    Application->ProcessMessages();
  }
  std::vector<String> RootList(TfrmMain* M) {
    std::vector<String> Names;
    for (M->qPick->First(); !M->qPick->Eof(); M->qPick->Next())
      Names.push_back(M->qPick->FieldByName("DESCRIPTION")->AsString());
    return Names;
  }
  Integer LogonDialogs = 0;
};

TEST_F(LoginTest, ProgramStartConnectsFromTheStoredValuesAndShowsTheLogonWindow) {
  Hook<TLogOnForm>([this](TLogOnForm*) {
    ++LogonDialogs;
    return mrCancel;
  });
  // The program's own run, ended at once by a quit waiting in the queue.
  PostQuitMessage(0);
  EXPECT_EQ(RunVeltrane(), 0);
  ASSERT_NE(frmLogin, nullptr);
  EXPECT_EQ(Application->MainForm(), frmLogin);
  EXPECT_EQ(Application->Title(), "Veltrane");
  TfrmLogin* F = frmLogin;
  EXPECT_EQ(F->Caption(), "Veltrane - Version 2.0 Beta");
  EXPECT_EQ(F->ClientWidth(), 344);
  EXPECT_EQ(F->ClientHeight(), 169);
  EXPECT_EQ(F->BorderStyle(), bsSingle);
  EXPECT_EQ(F->BorderIcons(), TBorderIcons{biSystemMenu});
  ASSERT_EQ(F->PageControl1->PageCount(), 2);
  EXPECT_EQ(F->PageControl1->Pages(0)->Caption(), "Login");
  EXPECT_EQ(F->PageControl1->Pages(1)->Caption(), "Configuration");
  EXPECT_EQ(F->PageControl1->ActivePage(), F->tsLogin);
  EXPECT_EQ(F->GroupBox1->Caption(), "Login to Veltrane");
  EXPECT_EQ(F->Label1->Caption(), "UserName");
  EXPECT_EQ(F->Label2->Caption(), "Password");
  EXPECT_EQ(F->btnLogin->Caption(), "Login");
  EXPECT_EQ(F->btnExit->Caption(), "Exit");
  EXPECT_EQ(F->edUserName->CharCase(), ecUpperCase);
  EXPECT_EQ(F->edPassword->CharCase(), ecUpperCase);
  EXPECT_EQ(F->edPassword->PasswordChar(), '*');
  EXPECT_TRUE(F->OraUserSession->Connected());
  EXPECT_EQ(LogonDialogs, 0);
  EXPECT_EQ(F->edDatabaseName->GetText(), "VELTRANE");
  EXPECT_EQ(F->edDBUser->GetText(), "QORVEX");
  EXPECT_EQ(F->edDBPassword->GetText(), "QORVEX");
  EXPECT_EQ(F->edDBPassword->PasswordChar(), '*');
  // The users query as the form keeps it.
  EXPECT_EQ(F->qUser->SQL()->Text(), "select * from vtuser\r\nwhere uname = :uname\r\nand pword = :pword\r\n");
  EXPECT_EQ(F->qUser->VariableCount(), 2);
  EXPECT_EQ(F->OracleLogon1->Retries, 3);
  EXPECT_TRUE(Boxes.empty());
}

// Without a stored connection the logon dialog asks; only a logon that
// connected is stored.
class FirstRunTest : public LoginTest {
protected:
  FirstRunTest() { StoreConnection = false; }
  String Stored(const String& Name) {
    TRegistry Reg;
    Reg.SetRootKey(HKEY_CURRENT_USER);
    if (!Reg.OpenKeyReadOnly(DatabaseKey) || !Reg.ValueExists(Name)) return "(missing)";
    return Reg.ReadString(Name);
  }
};

TEST_F(FirstRunTest, TheLogonDialogAsksAndAConnectedLogonIsStored) {
  std::vector<String> Captions;
  Hook<TLogOnForm>([&](TLogOnForm* D) {
    Captions.push_back(D->Caption());
    D->UsernameEdit->SetText("QORVEX");
    D->PasswordEdit->SetText("QORVEX");
    D->SetDatabaseText("VELTRANE");
    return mrOk;
  });
  TfrmLogin* F = Start();
  EXPECT_EQ(Captions, std::vector<String>{"Oracle Logon"});
  EXPECT_TRUE(F->OraUserSession->Connected());
  EXPECT_EQ(Stored("DatabaseName"), "VELTRANE");
  EXPECT_EQ(Stored("UserName"), "QORVEX");
  EXPECT_EQ(Stored("Password"), "QORVEX");
  EXPECT_EQ(F->Caption(), "Veltrane - Version 2.0 Beta");
}

TEST_F(FirstRunTest, WrongPasswordsStoreNothingAndTheWindowOpensUnconnected) {
  Integer Asked = 0;
  Hook<TLogOnForm>([&](TLogOnForm* D) {
    ++Asked;
    D->UsernameEdit->SetText("QORVEX");
    D->PasswordEdit->SetText("WRONG");
    D->SetDatabaseText("VELTRANE");
    return mrOk;
  });
  TfrmLogin* F = Start();
  EXPECT_EQ(Asked, 4);
  EXPECT_FALSE(F->OraUserSession->Connected());
  EXPECT_EQ(Stored("DatabaseName"), "(missing)");
  EXPECT_EQ(Stored("Password"), "(missing)");
  EXPECT_EQ(F->Caption(), "Veltrane - Version 2.0 Beta");
  EXPECT_TRUE(F->Visible());
}

// Left unconnected, the window says where the database is given rather than
// failing each Login with "Not logged on"; that counts as no bad login.
TEST_F(FirstRunTest, LoginWithoutADatabaseSendsTheUserToTheConfigurationTab) {
  Hook<TLogOnForm>([&](TLogOnForm*) { return mrCancel; });
  TfrmLogin* F = Start();
  ASSERT_FALSE(F->OraUserSession->Connected());
  Integer Shown = 0;
  Hook<TfrmMain>([&](TfrmMain*) {
    ++Shown;
    return mrCancel;
  });
  for (int I = 1; I <= 3; ++I) {
    SCOPED_TRACE(I);
    F->PageControl1->SetActivePage(F->tsLogin);
    LogIn("admin", "admin", I == 2);
    ASSERT_EQ(Boxes.size(), size_t(I));
    EXPECT_NE(Boxes.back().Text.find("not connected to its database"), String::npos) << Boxes.back().Text;
    EXPECT_NE(Boxes.back().Text.find("Configuration tab"), String::npos) << Boxes.back().Text;
    EXPECT_EQ(F->PageControl1->ActivePage(), F->tsConfiguration);
    EXPECT_EQ(Screen->ActiveControl(), F->edDatabaseName);
  }
  Application->ProcessMessages();
  EXPECT_FALSE(Application->Terminated());
  // Mended there, the same user logs in.
  F->edDatabaseName->SetText("VELTRANE");
  F->edDBUser->SetText("QORVEX");
  F->edDBPassword->SetText("QORVEX");
  Click(F->BtnSave);
  ASSERT_TRUE(F->OraUserSession->Connected());
  F->PageControl1->SetActivePage(F->tsLogin);
  LogIn("admin", "admin");
  EXPECT_EQ(Shown, 1);
  EXPECT_EQ(Boxes.size(), 3u);
}

// A connection that the settings folder would not take is not passed over in
// silence: the box names the folder, and the program goes on with it.
TEST_F(FirstRunTest, AConnectionThatCannotBeStoredIsToldWithItsFolder) {
  oratest::WriteFile(Root + "/blocker", "a file where the settings folder should be");
  const String Folder = Root + "/blocker/veltrane";
  SetRegistryDirectory(Folder);
  Hook<TLogOnForm>([&](TLogOnForm* D) {
    D->UsernameEdit->SetText("QORVEX");
    D->PasswordEdit->SetText("QORVEX");
    D->SetDatabaseText("VELTRANE");
    return mrOk;
  });
  TfrmLogin* F = Start();
  EXPECT_TRUE(F->OraUserSession->Connected());
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Type, mtWarning);
  EXPECT_EQ(Boxes[0].Text.rfind("The connection could not be saved: ", 0), 0u) << Boxes[0].Text;
  EXPECT_NE(Boxes[0].Text.find(Folder), String::npos) << Boxes[0].Text;
  // Save on the Configuration tab tells the same; a good one tells nothing.
  F->PageControl1->SetActivePage(F->tsConfiguration);
  Click(F->BtnSave);
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[1].Text.rfind("The connection could not be saved: ", 0), 0u) << Boxes[1].Text;
  SetRegistryDirectory(Config);
  Click(F->BtnSave);
  EXPECT_EQ(Boxes.size(), 2u);
  for (const TBox& B : Boxes) EXPECT_NE(B.Text.find(Folder), String::npos) << B.Text;
}

// Settings a full disk kept from their file while the program ran are written as it ends; when that
// still fails the user is told, with the folder: Retry tries again (once room is made, they are saved),
// Cancel ends the program without them.
TEST_F(FirstRunTest, SettingsNotSavedWhenTheProgramEndsAreToldWithRetry) {
  Hook<TLogOnForm>([](TLogOnForm*) { return mrCancel; });
  const String Folder = Root + "/blocker/veltrane";
  for (bool Mended : {true, false}) {
    SCOPED_TRACE(Mended ? "room made" : "cancelled");
    std::filesystem::remove_all(Root + "/blocker");
    oratest::WriteFile(Root + "/blocker", "a file where the settings folder should be");
    SetRegistryDirectory(Folder);
    {
      TRegistry Reg;
      ASSERT_TRUE(Reg.OpenKey(SettingsKey, true));
      Reg.WriteString("HelpURL", "http://help.example/");
    }
    ASSERT_NE(RegistryLastSaveError(), "");
    Boxes.clear();
    BoxAnswer = Mended ? mrRetry : mrCancel;
    OnBox = [&](TMessageBoxRequest&) {
      if (Mended && Boxes.size() == 2) {
        std::filesystem::remove(Root + "/blocker");
        std::filesystem::create_directories(Folder);
      }
    };
    PostQuitMessage(0);
    EXPECT_EQ(RunVeltrane(), 0);
    ASSERT_EQ(Boxes.size(), Mended ? 2u : 1u);
    for (const TBox& B : Boxes) {
      EXPECT_EQ(B.Type, mtWarning);
      EXPECT_EQ(B.Buttons, (TMsgDlgButtons{mbRetry, mbCancel}));
      EXPECT_EQ(B.Text.rfind("Veltrane's settings could not be saved: ", 0), 0u) << B.Text;
      EXPECT_NE(B.Text.find(Folder), String::npos) << B.Text;
    }
    EXPECT_EQ(FileText(Folder + "/user.reg").find("http://help.example/") != String::npos, Mended);
    OnBox = nullptr;
    delete frmLogin;
    Application->SetTerminated(false);
  }
  // Room made while the program ran: the settings are saved as it ends, and nothing is told.
  std::filesystem::remove(Root + "/blocker");
  std::filesystem::create_directories(Folder);
  Boxes.clear();
  PostQuitMessage(0);
  EXPECT_EQ(RunVeltrane(), 0);
  EXPECT_TRUE(Boxes.empty());
  EXPECT_NE(FileText(Folder + "/user.reg").find("http://help.example/"), String::npos);
}

TEST_F(LoginTest, AStoredWrongPasswordShowsTheErrorAndSaveMendsIt) {
  {
    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey(DatabaseKey, false));
    Reg.WriteString("Password", "WRONG");
  }
  TfrmLogin* F = Start();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].Text.find("ORA-01017"), String::npos) << Boxes[0].Text;
  EXPECT_FALSE(F->OraUserSession->Connected());
  EXPECT_EQ(F->Caption(), "Veltrane - Version 2.0 Beta");
  // Values the server refused are for the user to mend: Login sends them there.
  LogIn("admin", "admin");
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_NE(Boxes[1].Text.find("Configuration tab"), String::npos) << Boxes[1].Text;
  Boxes.erase(Boxes.begin() + 1);
  // The Configuration tab repairs it.
  F->PageControl1->SetActivePage(F->tsConfiguration);
  F->edDatabaseName->SetText("VELTRANE");
  F->edDBUser->SetText("QORVEX");
  F->edDBPassword->SetText("QORVEX");
  Click(F->BtnSave);
  EXPECT_TRUE(F->OraUserSession->Connected());
  ResetRegistry();
  TRegistry Reg;
  ASSERT_TRUE(Reg.OpenKeyReadOnly(DatabaseKey));
  EXPECT_EQ(Reg.ReadString("Password"), "QORVEX");
  // A save that fails stores nothing and shows the error.
  F->edDBPassword->SetText("BAD");
  Click(F->BtnSave);
  EXPECT_FALSE(F->OraUserSession->Connected());
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_NE(Boxes[1].Text.find("ORA-01017"), String::npos);
  ResetRegistry();
  TRegistry Again;
  ASSERT_TRUE(Again.OpenKeyReadOnly(DatabaseKey));
  EXPECT_EQ(Again.ReadString("Password"), "QORVEX");
}

// A full disk at the start is told by its cause and file, and the stored connection stays: Login tries
// it again and tells the same while the disk is full, never sending the user to enter a connection that
// is fine; once the disk has room it logs in.
TEST_F(LoginTest, AFullDiskAtTheStartKeepsTheConnectionAndLoginTriesItAgain) {
  Integer Shown = 0;
  Hook<TfrmMain>([&](TfrmMain*) {
    ++Shown;
    return mrCancel;
  });
  TfrmLogin* F = nullptr;
  {
    oratest::TFailingDisk Full(Sample + "/");
    F = Start();
    ASSERT_FALSE(F->OraUserSession->Connected());
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text.rfind("ORA-01114: IO error writing block to file " + Sample + "/", 0), 0u)
        << Boxes[0].Text;
    EXPECT_NE(Boxes[0].Text.find(": the disk is full"), String::npos) << Boxes[0].Text;
    // The Configuration tab shows the connection stored.
    EXPECT_EQ(F->edDatabaseName->GetText(), "VELTRANE");
    EXPECT_EQ(F->edDBUser->GetText(), "QORVEX");
    LogIn("admin", "admin");
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(Boxes[1].Type, mtError);
    EXPECT_EQ(Boxes[1].Text.rfind("Veltrane cannot reach its database: ORA-01114", 0), 0u) << Boxes[1].Text;
    EXPECT_NE(Boxes[1].Text.find("the disk is full"), String::npos) << Boxes[1].Text;
    EXPECT_EQ(F->PageControl1->ActivePage(), F->tsLogin);
    EXPECT_EQ(Shown, 0);
  }
  F->edUserName->SetText("");
  F->edPassword->SetText("");
  LogIn("admin", "admin");
  EXPECT_TRUE(F->OraUserSession->Connected());
  EXPECT_EQ(Shown, 1);
  EXPECT_EQ(Boxes.size(), 2u);
}

// A damaged database file is named at the start and again at each Login, which tries the database
// again (the file mended, the user logs in), never taken for a missing configuration.
TEST_F(LoginTest, ADamagedDatabaseIsNamedAgainAtLogin) {
  const String File = Sample + "/QORVEX.db";
  const std::string Whole = FileText(File);
  ASSERT_GT(Whole.size(), 4096u);
  // Cut inside a page: the file is damaged.
  oratest::WriteFile(File, Whole.substr(0, Whole.size() - 100));
  const String Damaged = "ORA-01122: database file '" + File + "' failed verification check: the file is damaged";
  TfrmLogin* F = Start();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text.rfind(Damaged, 0), 0u) << Boxes[0].Text;
  EXPECT_FALSE(F->OraUserSession->Connected());
  Integer Shown = 0;
  Hook<TfrmMain>([&](TfrmMain*) {
    ++Shown;
    return mrCancel;
  });
  LogIn("admin", "admin");
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[1].Text.rfind("Veltrane cannot reach its database: " + Damaged, 0), 0u) << Boxes[1].Text;
  EXPECT_EQ(Boxes[1].Text.find("Configuration tab"), String::npos) << Boxes[1].Text;
  EXPECT_EQ(Boxes[1].Type, mtError);
  EXPECT_EQ(F->PageControl1->ActivePage(), F->tsLogin);
  EXPECT_EQ(Shown, 0);
  // Mended, the next Login connects and logs the user in.
  oratest::WriteFile(File, Whole);
  LogIn("admin", "admin");
  EXPECT_EQ(Shown, 1);
  EXPECT_EQ(Boxes.size(), 2u);
}

TEST_F(LoginTest, UsersSeeTheRootNodesOfTheirGroup) {
  struct Case {
    const char* User;
    std::vector<String> Roots;
    bool Authoring;
  } Cases[] = {
      {"admin", {"Customers", "Orders in period", "Top customers in period", "Users"}, true},
      {"clerk", {"Customers", "Orders in period"}, false},
  };
  Start();
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.User);
    Integer Shown = 0;
    Hook<TfrmMain>([&](TfrmMain* M) {
      ++Shown;
      EXPECT_EQ(frmLogin->edUserName->GetText(), UpperCase(C.User));
      EXPECT_EQ(frmLogin->edPassword->GetText(), UpperCase(C.User));
      EXPECT_EQ(M, frmMain);
      EXPECT_EQ(M->UserGroup, String(C.User) == "admin" ? 100 : 10);
      EXPECT_EQ(RootList(M), C.Roots);
      EXPECT_EQ(M->DBGrid1->DataSource()->DataSet(), M->qPick);
      EXPECT_EQ(M->DCOutBarGroup2->Enabled(), C.Authoring);
      EXPECT_TRUE(M->qTree->Active());
      EXPECT_TRUE(M->qUser->Active());
      // A click on the other group's caption changes it only for group 100.
      TRect R = M->DCGroupBar1->GetCaptionRect(1);
      cctest::click(M->DCGroupBar1, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
      EXPECT_EQ(M->DCGroupBar1->ActiveGroupIndex(), C.Authoring ? 1 : 0);
      return mrCancel;
    });
    LogIn(C.User, C.User);
    EXPECT_EQ(Shown, 1);
    EXPECT_EQ(frmMain, nullptr);  // freed when it closed
  }
  for (const TBox& B : Boxes) ADD_FAILURE() << B.Text;
}

TEST_F(LoginTest, ThreeBadLoginsInARowEndTheProgram) {
  Start();
  for (int I = 1; I <= 3; ++I) {
    SCOPED_TRACE(I);
    LogIn("x", "y", I == 2);
    EXPECT_EQ(frmLogin->edUserName->GetText(), "");
    EXPECT_EQ(frmLogin->edPassword->GetText(), "");
    EXPECT_EQ(Screen->ActiveControl(), frmLogin->edUserName);
    EXPECT_EQ(Boxes.size(), I < 3 ? 0u : 1u);
    // The third one's quit has reached the message loop.
    EXPECT_EQ(Application->Terminated(), I == 3);
  }
  EXPECT_EQ(Boxes[0].Text, "Terminating Application due to Consecutive Bad Logins - Bye Bye!");
}

// The edits force upper case by the code page: a user whose name and password
// hold umlauts logs on typing them in lower case (sharp s has no capital).
TEST_F(LoginTest, AUserTypedInLowerCaseFindsTheCapitalsOfTheCodePage) {
  {
    auto S = Qorvex();
    S->ExecSQL("insert into VTUSER (UNAME, PWORD, UGROUP) values ('M\xDCLLER', 'GR\xD6\xDF""E', 10)", false);
    S->Commit();
  }
  Start();
  std::vector<Integer> Groups;
  Hook<TfrmMain>([&](TfrmMain* M) {
    Groups.push_back(M->UserGroup);
    return mrCancel;
  });
  frmLogin->edUserName->SetFocus();
  Type("m\xFCller");
  EXPECT_EQ(frmLogin->edUserName->GetText(), "M\xDCLLER");
  Key(VK_TAB);
  Type("gr\xF6\xDF""e");
  EXPECT_EQ(frmLogin->edPassword->GetText(), "GR\xD6\xDF""E");
  Click(frmLogin->btnLogin);
  Application->ProcessMessages();
  EXPECT_EQ(Groups, std::vector<Integer>{10});
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(LoginTest, AGoodLoginStartsTheCountAgainAndTheNextLoginGetsAFreshMainWindow) {
  Start();
  std::vector<TfrmMain*> Mains;
  Hook<TfrmMain>([&](TfrmMain* M) {
    Mains.push_back(M);
    EXPECT_EQ(RootList(M).size(), 4u);
    return mrCancel;
  });
  for (auto [User, Password] : {std::pair{"x", "y"}, {"x", "y"}, {"admin", "admin"}, {"x", "y"}, {"x", "y"},
                                {"admin", "admin"}}) {
    LogIn(User, Password);
    EXPECT_EQ(frmLogin->edUserName->GetText(), String(User) == "x" ? "" : "ADMIN");
  }
  Application->ProcessMessages();
  EXPECT_FALSE(Application->Terminated());
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(Mains.size(), 2u);
  EXPECT_EQ(frmMain, nullptr);
  for (Integer I = 0; I < Screen->CustomFormCount(); ++I)
    EXPECT_EQ(dynamic_cast<TfrmMain*>(Screen->CustomForms(I)), nullptr);
}

TEST_F(LoginTest, LoggingOutLeavesNoPasswordAndTheNextUserTypesOverTheName) {
  Start();
  std::vector<Integer> Groups;
  Hook<TfrmMain>([&](TfrmMain* M) {
    Groups.push_back(M->UserGroup);
    return mrCancel;
  });
  LogIn("admin", "admin", true);
  EXPECT_EQ(frmLogin->edPassword->GetText(), "");
  EXPECT_EQ(frmLogin->edUserName->GetText(), "ADMIN");
  EXPECT_EQ(Screen->ActiveControl(), frmLogin->edUserName);
  // Only keys: the name typed over the selected one, the password, Return.
  Type("clerk");
  Key(VK_TAB);
  Type("clerk");
  Key(VK_RETURN);
  Application->ProcessMessages();
  // A Return alone does not log ADMIN on again.
  Key(VK_RETURN);
  Application->ProcessMessages();
  EXPECT_EQ(Groups, (std::vector<Integer>{100, 10}));
  EXPECT_EQ(Boxes.size(), 0u);
}

TEST_F(LoginTest, AMainWindowThatCannotOpenIsFreedAndTheErrorShown) {
  {
    auto S = Qorvex();
    S->ExecSQL("drop table UDDSQL", false);
  }
  Start();
  Integer Shown = 0;
  Hook<TfrmMain>([&](TfrmMain*) {
    ++Shown;
    return mrCancel;
  });
  LogIn("admin", "admin");
  EXPECT_EQ(Shown, 0);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].Text.find("ORA-00942"), String::npos) << Boxes[0].Text;
  EXPECT_EQ(frmMain, nullptr);
  for (Integer I = 0; I < Screen->CustomFormCount(); ++I)
    EXPECT_EQ(dynamic_cast<TfrmMain*>(Screen->CustomForms(I)), nullptr);
  EXPECT_TRUE(frmLogin->Enabled());
}

}  // namespace

namespace {

// Pictures for a person to look at (VELTRANE_PNG_DIR): the logon window, and
// the main window as ADMIN.
TEST_F(LoginTest, Pictures) {
  Start();
  frmLogin->edUserName->SetText("ADMIN");
  frmLogin->edPassword->SetText("ADMIN");
  cctest::savePng(frmLogin, "login.png");
  frmLogin->PageControl1->SetActivePage(frmLogin->tsConfiguration);
  cctest::savePng(frmLogin, "login-configuration.png");
  frmLogin->PageControl1->SetActivePage(frmLogin->tsLogin);
  AsUser("admin", [](TfrmMain* M) {
    M->pnlErrorMsg->SetCaption("Running Step : 0");
    cctest::savePng(M, "main-run.png");
    M->DCGroupBar1->SetActiveGroupIndex(1);
    cctest::savePng(M, "main-create.png");
    M->PageControl3->SetActivePage(M->tsConfigure);
    cctest::savePng(M, "main-configure.png");
    M->PageControl3->SetActivePage(M->tsHelp);
    cctest::savePng(M, "main-help.png");
  });
}

}  // namespace
