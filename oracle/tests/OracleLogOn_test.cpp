// The logon dialog against the bundled client: automatic logons, retries,
// expired and expiring passwords, the history in the registry and the
// scrambling of its values, and the dialog as it looks.
#include "oracle/OracleLogOn.h"

#include "OracleTestEnv.h"

#include "platform/Dialogs.h"
#include "platform/WinApi.h"
#include "platform/WinMenus.h"

#include <deque>
#include <set>

using namespace oratest;

namespace {

// A message box request as the hook received it, copied so that a test can look at it after the
// logon has returned.
struct TBox {
  String Caption, Text;
  TMsgDlgType Type;
  TMsgDlgButtons Buttons;
};

// What the dialog showed when it was answered.
struct TShown {
  // Taken when the dialog opens and before the queued answer types anything, so the texts are what
  // the dialog itself offered. In the change of password the same two edits hold the new password
  // and its verification.
  String Caption, Label1, Label2, Username, Password, Database;
  bool DatabaseRow, AliasList, HistoryBtn, HistoryEnabled;
};

// Where the open pop-up menu showed; once it is open, its second item is chosen.
TRect MenuRect;
// Timer callback that plays the user while a click on the history button is still waiting for its
// menu. It looks for the menu on each tick and acts once, on the first tick that finds it.
void ChooseSecondItem(HWND Window, UINT, UINT_PTR Id, DWORD) {
  HWND Menu = GetOpenMenuWindow();
  // The menu is not open yet; the timer keeps running and the next tick looks again.
  if (!Menu) return;
  // Stopped before any key is sent, since another tick while the menu is still open would type the
  // keys a second time.
  KillTimer(Window, Id);
  GetWindowRect(Menu, &MenuRect);
  // Down twice (the first selects the first item), then Enter.
  for (BYTE Key : {BYTE(VK_DOWN), BYTE(VK_DOWN), BYTE(VK_RETURN)}) {
    SimulateKey(Key, true);
    SimulateKey(Key, false);
  }
}

// Runs the logon without a user. Message boxes land in Boxes and get BoxAnswer; each showing of
// the logon form lands in Shown and takes the next entry of Answers. Tests queue their answers
// first, call Execute, and then check what was recorded.
class TLogonTest : public TDatabaseTest {
protected:
  void SetUp() override {
    TDatabaseTest::SetUp();
    S = std::make_unique<TOracleSession>(nullptr);
    // Counts logon attempts whether or not they succeed, so a test can tell a refused logon from a
    // dialog that was cancelled before any attempt.
    S->BeforeLogOn = [this](TObject*) { Attempts++; };
    Logon = std::make_unique<TOracleLogon>(nullptr);
    Logon->SetSession(S.get());
    SetMessageBoxHook([this](TMessageBoxRequest& R) {
      Boxes.push_back({R.Caption, R.Text, R.Type, R.Buttons});
      return BoxAnswer;
    });
    SetModalFormHook<TLogOnForm>([this](TLogOnForm* F) {
      Shown.push_back({F->Caption(), F->Label1->Caption(), F->Label2->Caption(), F->UsernameEdit->Text(),
                       F->PasswordEdit->Text(), F->DatabaseText(), F->DBPanel->Visible(), F->AliasList->Visible(),
                       F->HistoryBtn->Visible(), F->HistoryBtn->Enabled()});
      // With no answer queued the dialog is cancelled. Tests use this as their Cancel, and it also
      // ends a dialog that a test did not expect instead of leaving it waiting.
      if (Answers.empty()) return mrCancel;
      // Copied out and removed before it runs, so that a further dialog opened from within the
      // answer takes the next entry and not this one again.
      auto Answer = Answers.front();
      Answers.pop_front();
      return Answer(F);
    });
    // The history is one list shared by all tests, so it is reset here and cleared again in
    // TearDown. A MaxSize of 0 does not trim: the history button test adds two entries under it
    // and finds both in the menu.
    LogonHistory->Clear();
    LogonHistory->MaxSize = 0;
    LogonHistory->WithPassword = false;
  }
  // The hooks go first because they capture this fixture. The logon is freed before the session it
  // points to.
  void TearDown() override {
    SetModalFormHook("TLogOnForm", nullptr);
    SetMessageBoxHook(nullptr);
    Logon.reset();
    S.reset();
    LogonHistory->Clear();
    TDatabaseTest::TearDown();
  }
  // An answer that types into the two edits (and the database field) and
  // presses OK.
  static std::function<TModalResult(TLogOnForm*)> Type(const String& First, const String& Second,
                                                       const String& Database = "db") {
    // Captured by value: the answer runs later, inside Execute, when the strings passed to Type
    // may be gone.
    return [=](TLogOnForm* F) {
      F->UsernameEdit->SetText(First);
      F->PasswordEdit->SetText(Second);
      // The change of password has no database row, so there the Database argument is ignored.
      if (F->DBPanel->Visible()) F->SetDatabaseText(Database);
      // The outcome comes from the button and not from the hook, which is why mrNone is returned.
      // This way the form's own checks, such as comparing the new password with its verification,
      // take part in the test.
      F->OKBtn->Click();
      return mrNone;
    };
  }
  // Uses a connection of its own, closed on return, so the session under test and its count of
  // attempts are not touched.
  void Sql(const String& Text, const String& As = "scott/tiger@db") {
    auto Admin = Connect(As);
    Admin->ExecSQL(Text, false);
  }
  // The raw data of a value below HKEY_CURRENT_USER, and its type; false when missing.
  static bool ReadValue(const String& Key, const String& Name, String& Data, DWORD& Type) {
    HKEY H = 0;
    // When the key cannot be opened, Data and Type keep what they held before the call.
    if (RegOpenKeyEx(HKEY_CURRENT_USER, Key.c_str(), 0, KEY_READ, &H) != ERROR_SUCCESS) return false;
    DWORD Size = 0;
    // The first query passes no buffer and just fetches type and size; the second fills Data,
    // which has been sized to match. The size is in bytes as stored, so a stored terminating NUL
    // would show up in Data.
    bool Found = RegQueryValueEx(H, Name.c_str(), nullptr, &Type, nullptr, &Size) == ERROR_SUCCESS;
    Data.assign(Size, '\0');
    if (Found && Size) RegQueryValueEx(H, Name.c_str(), nullptr, &Type, reinterpret_cast<Byte*>(Data.data()), &Size);
    RegCloseKey(H);
    return Found;
  }
  static void WriteValue(const String& Key, const String& Name, const String& Data) {
    HKEY H = 0;
    DWORD Disposition = 0;
    // Creates the key if it is missing. A failed assertion leaves this helper but not the calling
    // test, and it needs a function that returns void.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, Key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &H, &Disposition),
              ERROR_SUCCESS);
    // The size leaves out the terminating NUL, in line with the saved values, which the history
    // test checks for having none.
    RegSetValueEx(H, Name.c_str(), 0, REG_SZ, reinterpret_cast<const Byte*>(Data.data()), DWORD(Data.size()));
    RegCloseKey(H);
  }
  // The entries of the shared history in list order, joined by commas. DisplayText gives user and
  // database without the password, so \"scott/tiger@db\" appears as \"scott@db\".
  static String History() {
    String Result;
    for (Integer I = 0; I < LogonHistory->Count(); I++) Result += (I ? "," : "") + LogonHistory->Items(I)->DisplayText();
    return Result;
  }

  std::unique_ptr<TOracleSession> S;
  std::unique_ptr<TOracleLogon> Logon;
  int Attempts = 0;
  std::vector<TBox> Boxes;
  // Given to every message box until a test changes it.
  TModalResult BoxAnswer = mrOk;
  std::vector<TShown> Shown;
  // Used from the front, one for each showing of the form; entries left over stay queued for the
  // next Execute.
  std::deque<std::function<TModalResult(TLogOnForm*)>> Answers;
  const String Section = "Software\\Veltrane Tests\\Logons";
};

TEST_F(TLogonTest, ComponentDefaults) {
  TOracleLogon L(nullptr);
  EXPECT_EQ(L.Session(), nullptr);
  EXPECT_EQ(L.Retries, 2);
  EXPECT_EQ(L.Options, (TLogonOptions{ldAuto, ldDatabase}));
  EXPECT_EQ(L.AliasDropDownCount, 8);
  EXPECT_EQ(L.HistoryRegSection, "");
  EXPECT_EQ(L.HistorySize, 6);
  EXPECT_FALSE(L.HistoryWithPassword);
  EXPECT_FALSE(L.Execute());  // no session: nothing shows
  EXPECT_TRUE(Shown.empty());
  EXPECT_TRUE(Boxes.empty());
  // A freed session is let go.
  auto Other = std::make_unique<TOracleSession>(nullptr);
  L.SetSession(Other.get());
  // Here the logon outlives its session, the reverse of the fixture's order, so it must drop its
  // pointer when the session is destroyed or Session() would return freed memory.
  Other.reset();
  EXPECT_EQ(L.Session(), nullptr);
}

TEST_F(TLogonTest, PresetValuesLogOnOnceWithoutTheDialog) {
  S->SetLogonUsername("scott");
  S->SetLogonPassword("tiger");
  S->SetLogonDatabase("db");
  EXPECT_TRUE(Logon->Execute());
  EXPECT_TRUE(S->Connected());
  EXPECT_TRUE(Shown.empty());
  // The automatic logon uses up ldAuto. Code that wants another one must include the option again,
  // as the command line test does on each pass.
  EXPECT_FALSE(Logon->Options.Contains(ldAuto));
  // The second Execute shows the dialog, filled from the session.
  S->LogOff();
  Answers.push_back(Type("scott", "tiger"));
  EXPECT_TRUE(Logon->Execute());
  ASSERT_EQ(Shown.size(), 1u);
  // These values were recorded before the answer typed anything, so they come from the session.
  EXPECT_EQ(Shown[0].Username, "scott");
  EXPECT_EQ(Shown[0].Password, "tiger");
  EXPECT_EQ(Shown[0].Database, "db");
  EXPECT_TRUE(S->Connected());
}

// The parameter is found with or without leading dashes and in any of the three spellings of its
// name used here, and it wins over the values already set in the session.
TEST_F(TLogonTest, CommandLineLogsOnWithoutTheDialog) {
  for (const char* Parameter : {"UserId=scott/tiger@db", "--userid=scott/tiger@db"}) {
    SCOPED_TRACE(Parameter);
    SetCommandLine({Parameter});
    S->LogOff();
    S->SetLogonUsername("hr");
    S->SetLogonPassword("");
    // The previous pass used up ldAuto; without it the dialog would show and be cancelled.
    Logon->Options.Include(ldAuto);
    EXPECT_TRUE(Logon->Execute());
    EXPECT_TRUE(S->Connected());
    EXPECT_TRUE(Shown.empty());
    EXPECT_EQ(S->LogonUsername(), "scott");
    EXPECT_EQ(S->LogonPassword(), "tiger");
    EXPECT_EQ(S->LogonDatabase(), "db");
  }
  // After a failed attempt the dialog shows the three parts in their fields.
  SetCommandLine({"USERID=scott/lion@db"});
  S->LogOff();
  Logon->Options.Include(ldAuto);
  // The automatic attempt fails on the wrong password, the dialog follows, and with no answer
  // queued it is cancelled. That is why there is one showing although Retries is still 2.
  EXPECT_FALSE(Logon->Execute());
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].Username, "scott");
  EXPECT_EQ(Shown[0].Password, "lion");
  EXPECT_EQ(Shown[0].Database, "db");
  // Cleared so that later logons do not pick the parameter up again.
  SetCommandLine({});
}

// Retries counts the attempts after the first one, so Retries 2 allows three. The dialog shows
// once per attempt and not a fourth time after the last failure.
TEST_F(TLogonTest, RetriesAndCancel) {
  // Retries 2 and the wrong password three times.
  for (int I = 0; I < 3; I++) Answers.push_back(Type("scott", "lion"));
  EXPECT_FALSE(Logon->Execute());
  EXPECT_EQ(Attempts, 3);
  EXPECT_EQ(Shown.size(), 3u);
  ASSERT_EQ(Boxes.size(), 3u);
  for (auto& B : Boxes) EXPECT_EQ(B.Text, "ORA-01017: invalid username/password; logon denied");
  EXPECT_FALSE(S->Connected());
  // The second showing had the session's values back.
  EXPECT_EQ(Shown[1].Password, "lion");

  // Cancel at the first showing: no logon at all.
  Attempts = 0;
  Boxes.clear();
  Shown.clear();
  // All answers have been used, so the hook cancels this showing.
  EXPECT_FALSE(Logon->Execute());
  EXPECT_EQ(Attempts, 0);
  EXPECT_EQ(Shown.size(), 1u);

  // Retries 0: one attempt; a later good one within the retries connects.
  Logon->Retries = 0;
  // The first Execute takes the wrong password and stops, leaving the good answer in the queue.
  // The second Execute takes that one and connects at its first attempt, hence one attempt each
  // time.
  Answers.push_back(Type("scott", "lion"));
  Answers.push_back(Type("scott", "tiger"));
  EXPECT_FALSE(Logon->Execute());
  EXPECT_EQ(Attempts, 1);
  Logon->Retries = 1;
  Attempts = 0;
  EXPECT_TRUE(Logon->Execute());
  EXPECT_EQ(Attempts, 1);
  EXPECT_TRUE(S->Connected());
}

TEST_F(TLogonTest, AWarnedLogonOffersAPasswordChange) {
  // Puts scott into the grace period with an external tool. Unless it exits with 0 the logon would
  // carry no warning and the rest of the test would mean nothing.
  ASSERT_EQ(std::system((String(LITEOCI_SQL) + " --grace " + DatabaseDir + " scott").c_str()), 0);
  S->SetLogonUsername("scott");
  S->SetLogonPassword("tiger");
  S->SetLogonDatabase("db");
  // Declining the change keeps the old password; a logon with a warning still counts as a success.
  BoxAnswer = mrNo;
  EXPECT_TRUE(Logon->Execute());
  EXPECT_TRUE(S->Connected());
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Caption, "Confirm");
  EXPECT_EQ(Boxes[0].Text,
            "ORA-28002: the password will expire within 7 days\r\nDo you wish to change your password now?");
  EXPECT_EQ(Boxes[0].Type, mtConfirmation);
  EXPECT_EQ(Boxes[0].Buttons, (TMsgDlgButtons{mbYes, mbNo}));
  EXPECT_TRUE(Shown.empty());

  // Yes opens the change; the new password ends the grace period.
  S->LogOff();
  Boxes.clear();
  BoxAnswer = mrYes;
  // ldAuto was used up above, so this Execute opens the logon dialog first. The first answer logs
  // on and the second fills in the change that follows the Yes.
  Answers.push_back(Type("scott", "tiger"));
  Answers.push_back(Type("puma", "PUMA"));
  EXPECT_TRUE(Logon->Execute());
  ASSERT_EQ(Shown.size(), 2u);
  EXPECT_EQ(Shown[1].Caption, "Your password has expired");
  EXPECT_TRUE(S->Connected());
  // A fresh connection shows that the grace period ended in the database and not just in this
  // session.
  auto Fresh = Connect("scott/puma@db");
  EXPECT_EQ(Fresh->LogonWarning(), "");
}

TEST_F(TLogonTest, AnExpiredPasswordIsChangedInItsOwnDialog) {
  Sql("alter user scott password expire");
  S->SetLogonUsername("scott");
  S->SetLogonPassword("tiger");
  S->SetLogonDatabase("db");
  // The verification ignores case: abc and ABD differ in the last letter and are refused, abc and
  // ABC pass. The session then holds the spelling of the second field, ABC.
  Answers.push_back(Type("abc", "ABD"));
  Answers.push_back(Type("abc", "ABC"));
  EXPECT_TRUE(Logon->Execute());
  ASSERT_EQ(Shown.size(), 2u);
  // Both showings are the change of password. The automatic logon found the password expired, so
  // the logon dialog itself did not appear.
  for (auto& D : Shown) {
    EXPECT_EQ(D.Caption, "Your password has expired");
    EXPECT_EQ(D.Label1, "New password");
    EXPECT_EQ(D.Label2, "Verification");
    EXPECT_FALSE(D.DatabaseRow);
  }
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "Verification failed");
  EXPECT_TRUE(S->Connected());
  EXPECT_EQ(S->LogonPassword(), "ABC");
  EXPECT_NO_THROW(Connect("scott/ABC@db"));

  // Cancel in the change dialog leaves the session unconnected.
  S->LogOff();
  Sql("alter user hr password expire", "hr/hr@db");
  S->SetLogonUsername("hr");
  S->SetLogonPassword("hr");
  Logon->Options.Include(ldAuto);
  Logon->Retries = 0;
  Shown.clear();
  Boxes.clear();
  // No answer is queued, so the change is cancelled. Execute returns false without a message box,
  // since cancelling is not reported as an error.
  EXPECT_FALSE(Logon->Execute());
  EXPECT_EQ(Shown.size(), 1u);
  EXPECT_TRUE(Boxes.empty());
  EXPECT_FALSE(S->Connected());
}

TEST_F(TLogonTest, HistoryIsKeptScrambledInTheRegistry) {
  for (bool WithPassword : {false, true}) {
    SCOPED_TRACE(WithPassword);
    S->LogOff();
    // Assigning the whole set also brings back ldAuto, which the previous pass used up.
    Logon->Options = {ldAuto, ldDatabase, ldLogonHistory};
    Logon->HistoryRegSection = Section;
    Logon->HistoryWithPassword = WithPassword;
    S->SetLogonUsername("scott");
    S->SetLogonPassword("tiger");
    S->SetLogonDatabase("db");
    ASSERT_TRUE(Logon->Execute());
    String Data;
    DWORD Type = 0;
    ASSERT_TRUE(ReadValue(Section, "Logon0", Data, Type));
    EXPECT_EQ(Type, REG_SZ);
    EXPECT_EQ(Data.find('\0'), String::npos);
    // Without the password the slash is still stored, giving \"scott/@db\". The second pass
    // replaces the same user and database with \"scott/tiger@db\", so there is still no Logon1.
    EXPECT_EQ(UnscramblePassword(Data), WithPassword ? "scott/tiger@db" : "scott/@db");
    EXPECT_FALSE(ReadValue(Section, "Logon1", Data, Type));
  }
  // The next Execute reads it back and offers it.
  S->LogOff();
  // Emptied in memory so that whatever the dialog offers must have been read from the registry.
  LogonHistory->Clear();
  // The result does not matter: ldAuto is used up, so the dialog shows, is recorded, and is
  // cancelled by the hook.
  Logon->Execute();
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_TRUE(Shown[0].HistoryBtn);
  EXPECT_TRUE(Shown[0].HistoryEnabled);
  EXPECT_EQ(History(), "scott@db");
  EXPECT_EQ(LogonHistory->Items(0)->Password, "tiger");
}

TEST_F(TLogonTest, SavingReplacesEveryStoredValue) {
  // Five old values against three new entries: Logon0 to Logon2 must be overwritten and Logon3 and
  // Logon4 deleted, or old logons would come back at the next load.
  for (int I = 0; I < 5; I++) WriteValue(Section, "Logon" + IntToStr(I), ScramblePassword("u" + IntToStr(I) + "/@"));
  THistoryItems H;
  for (const char* U : {"a", "b", "c"}) H.AddLogon(U, "", "db", false);
  SaveLogonHistory(&H, Section);
  String Data;
  DWORD Type;
  for (int I = 0; I < 3; I++) {
    ASSERT_TRUE(ReadValue(Section, "Logon" + IntToStr(I), Data, Type));
    EXPECT_EQ(UnscramblePassword(Data), String(1, char('a' + I)) + "/@db");
  }
  EXPECT_FALSE(ReadValue(Section, "Logon3", Data, Type));
  EXPECT_FALSE(ReadValue(Section, "Logon4", Data, Type));
  // Without a key nothing is written.
  SaveLogonHistory(&H, "");
}

TEST_F(TLogonTest, StoredValuesThatDoNotUnscrambleAreSkipped) {
  String Long = "user_with_a_long_name/and_an_even_longer_password@database_of_long_name_1234";
  // Padded to 80 characters, which scramble to 4 + 4 * 80 = 324 digits. This shows that long
  // values are not cut on the way to the registry and back.
  Long.resize(80, 'x');
  WriteValue(Section, "Logon0", ScramblePassword("first/@db"));
  WriteValue(Section, "Logon1", "abc");
  WriteValue(Section, "Logon2", "");
  WriteValue(Section, "Logon3", "27504464413");  // not whole groups
  WriteValue(Section, "Logon4", ScramblePassword(Long));
  WriteValue(Section, "Logon5", ScramblePassword("last/@db"));
  THistoryItems H;
  // Set before loading because the password of the long entry is compared below.
  H.WithPassword = true;
  EXPECT_NO_THROW(LoadLogonHistory(&H, Section));
  // Of the six values Logon1, Logon2 and Logon3 cannot be unscrambled. They are passed over
  // without ending the load, and the others keep their order.
  ASSERT_EQ(H.Count(), 3);
  EXPECT_EQ(H.Items(0)->DisplayText(), "first@db");
  EXPECT_EQ(H.Items(1)->Username + "/" + H.Items(1)->Password + "@" + H.Items(1)->Database, Long);
  EXPECT_EQ(H.Items(2)->DisplayText(), "last@db");
  // Saved and read again, the long entry is whole.
  SaveLogonHistory(&H, Section);
  THistoryItems Again;
  Again.WithPassword = true;
  LoadLogonHistory(&Again, Section);
  ASSERT_EQ(Again.Count(), 3);
  EXPECT_EQ(Again.Items(1)->Password, H.Items(1)->Password);
  // A missing key is no history.
  THistoryItems None;
  LoadLogonHistory(&None, "Software\\Veltrane Tests\\Nothing");
  EXPECT_EQ(None.Count(), 0);
}

TEST_F(TLogonTest, AddLogonSplitsReplacesAndTrims) {
  // Inputs first, then what the entry must hold. Parts written in the logon text win over the
  // separate arguments, an empty part after the @ falls back to the argument, and without
  // WithPassword the password is dropped. In \"a@b/c\" the @ comes before the slash: the user runs
  // up to the slash, the database starts after the @, and no password is found.
  struct {
    const char* Logon;
    const char* Password;
    const char* Database;
    bool WithPassword;
    const char* User;
    const char* KeptPassword;
    const char* KeptDatabase;
  } Cases[] = {
      {"scott/tiger@db", "", "", true, "scott", "tiger", "db"},
      {"scott/tiger@db", "", "", false, "scott", "", "db"},
      {"scott@prod", "pw", "", true, "scott", "pw", "prod"},
      {"scott/tiger", "", "given", true, "scott", "tiger", "given"},
      {"scott@", "", "given", true, "scott", "", "given"},
      {"scott", "pw", "db", true, "scott", "pw", "db"},
      {"a@b/c", "", "", true, "a@b", "", "b/c"},
  };
  for (auto& C : Cases) {
    THistoryItems H;
    H.WithPassword = C.WithPassword;
    H.AddLogon(C.Logon, C.Password, C.Database, true);
    ASSERT_EQ(H.Count(), 1) << C.Logon;
    EXPECT_EQ(H.Items(0)->Username, C.User) << C.Logon;
    EXPECT_EQ(H.Items(0)->Password, C.KeptPassword) << C.Logon;
    EXPECT_EQ(H.Items(0)->Database, C.KeptDatabase) << C.Logon;
  }
  THistoryItems H;
  // Without a user name nothing is added, even when password and database are given.
  H.AddLogon("", "x", "y", true);
  EXPECT_EQ(H.Count(), 0);
  H.AddLogon("SCOTT", "", "DB", false);
  H.AddLogon("hr", "", "db", false);
  // User and database are matched without regard to case, so this replaces the SCOTT entry and
  // brings in the new spelling instead of making a third entry.
  H.AddLogon("scott", "", "db", true);
  ASSERT_EQ(H.Count(), 2);
  EXPECT_EQ(H.Items(0)->DisplayText(), "scott@db");
  EXPECT_EQ(H.Items(1)->DisplayText(), "hr@db");
  // At MaxSize the entry at MaxSize - 1 goes first.
  THistoryItems Full;
  Full.MaxSize = 6;
  // u0 to u5 fill the list. Adding a seventh removes the entry at index 5, which is u5, and
  // appends the new one, so the older u0 to u4 stay.
  for (int I = 0; I < 6; I++) Full.AddLogon("u" + IntToStr(I), "", "", false);
  Full.AddLogon("new", "", "", false);
  String Names;
  for (Integer I = 0; I < Full.Count(); I++) Names += Full.Items(I)->DisplayText() + " ";
  EXPECT_EQ(Names, "u0 u1 u2 u3 u4 new ");
}

TEST_F(TLogonTest, TheHistoryButtonPopsUpTheEntries) {
  for (bool WithPassword : {false, true}) {
    SCOPED_TRACE(WithPassword);
    LogonHistory->Clear();
    // Switched on while adding so that the entries take their passwords, then set to the value of
    // this pass. The pass without passwords thus shows that one which was given earlier is not
    // filled in.
    LogonHistory->WithPassword = true;
    LogonHistory->AddLogon("scott/tiger@db", "", "", false);
    LogonHistory->AddLogon("hr/hr@prod", "", "", false);
    LogonHistory->WithPassword = WithPassword;
    Logon->Options = {ldDatabase, ldLogonHistory};
    Logon->HistoryWithPassword = WithPassword;
    String Items, User, Password, Database;
    TPoint Below;
    MenuRect = TRect{};
    Answers.push_back([&](TLogOnForm* F) {
      // Emptied so that whatever the fields hold afterwards must come from the chosen menu item.
      F->UsernameEdit->SetText("");
      F->PasswordEdit->SetText("");
      F->DatabaseEdit->SetText("");
      // The button's position is relative to the group box, so the group box does the conversion
      // to screen coordinates, the ones in which MenuRect is measured.
      Below = F->GroupBox->ClientToScreen(TPoint{F->HistoryBtn->Left(), F->HistoryBtn->Top() + F->HistoryBtn->Height()});
      // Started before the click, because Click returns only after the menu has closed and nothing
      // here could choose an item meanwhile.
      SetTimer(F->Handle(), 1, 10, ChooseSecondItem);
      F->HistoryBtn->Click();
      for (Integer I = 0; I < F->HistoryPopup->Items()->Count(); I++)
        Items += F->HistoryPopup->Items()->Items(I)->Caption() + ";";
      User = F->UsernameEdit->Text();
      Password = F->PasswordEdit->Text();
      Database = F->DatabaseEdit->Text();
      return mrCancel;
    });
    Logon->Execute();
    EXPECT_EQ(Items, "scott@db;hr@prod;");
    // The menu dropped from the button's bottom-left corner.
    EXPECT_EQ(MenuRect.Left, Below.X);
    EXPECT_EQ(MenuRect.Top, Below.Y);
    EXPECT_EQ(User, "hr");
    EXPECT_EQ(Password, WithPassword ? "hr" : "");
    EXPECT_EQ(Database, "prod");
  }
  // Without entries the button is there but disabled.
  LogonHistory->Clear();
  Shown.clear();
  Logon->Execute();
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_TRUE(Shown[0].HistoryBtn);
  EXPECT_FALSE(Shown[0].HistoryEnabled);
}

// The dialogs as a user sees them; with VELTRANE_PNG_DIR set they are saved
// there as logon-*.png.
TEST_F(TLogonTest, TheDialogsAsShown) {
  // Two aliases with empty descriptions are enough, since the list shows names and no connection
  // is made through them.
  WriteFile(Root + "/tns/tnsnames.ora", "DB = (DESCRIPTION = )\nPROD = (DESCRIPTION = )\n");
  setenv("TNS_ADMIN", (Root + "/tns").c_str(), 1);
  LogonHistory->AddLogon("scott/tiger@db", "", "", false);
  // Measured while the form is open and compared after Execute has returned.
  struct TLook {
    Integer ClientWidth, ClientHeight, GroupHeight;
    bool Panel, Combo, Edit, Button;
    Integer ComboItems, DropDown;
    char Mask;
  };
  auto Look = [](TLogOnForm* F, const char* Png) {
    // Paints the form first, so that the saved image shows its current contents.
    UpdateWindow(F->Handle());
    // Without the variable no image is written, but the measurements below are still taken and
    // checked.
    if (const char* Dir = std::getenv("VELTRANE_PNG_DIR")) SaveWindowToPng(F->Handle(), (String(Dir) + "/" + Png).c_str());
    return TLook{F->ClientWidth(),          F->ClientHeight(),         F->GroupBox->Height(),
                 F->DBPanel->Visible(),     F->AliasList->Visible(),   F->DatabaseEdit->Visible(),
                 F->HistoryBtn->Visible(),  F->AliasList->Items()->Count(), F->AliasList->DropDownCount(),
                 F->PasswordEdit->PasswordChar()};
  };
  std::vector<TLook> Looks;
  auto Snap = [&](const char* Png) {
    // Png is copied because the answer runs after Snap has returned; the vectors and Look outlive
    // it and are captured by reference.
    Answers.push_back([&, Png](TLogOnForm* F) {
      Looks.push_back(Look(F, Png));
      return mrCancel;
    });
  };
  S->SetLogonUsername("scott");
  S->SetLogonPassword("tiger");
  S->SetLogonDatabase("PROD");
  // ldAuto is left out, or the values set above would log on without showing the dialog.
  Logon->Options = {ldDatabase, ldDatabaseList, ldLogonHistory};
  Logon->AliasDropDownCount = 5;
  Snap("logon-list-history.png");
  Logon->Execute();
  Logon->Options = {ldDatabase};
  Snap("logon-default.png");
  Logon->Execute();
  Logon->Options = {};
  Snap("logon-no-database.png");
  Logon->Execute();
  ASSERT_EQ(Looks.size(), 3u);
  EXPECT_EQ(Looks[0].ClientWidth, 355);
  EXPECT_EQ(Looks[0].ClientHeight, 180);
  // The database row holds either the list of aliases or the plain edit, depending on
  // ldDatabaseList, and not both at once.
  EXPECT_TRUE(Looks[0].Panel && Looks[0].Combo && !Looks[0].Edit && Looks[0].Button);
  EXPECT_EQ(Looks[0].ComboItems, 2);
  EXPECT_EQ(Looks[0].DropDown, 5);
  EXPECT_EQ(Looks[0].Mask, '*');
  EXPECT_TRUE(Looks[1].Panel && !Looks[1].Combo && Looks[1].Edit && !Looks[1].Button);
  EXPECT_EQ(Looks[1].ClientHeight, 180);
  EXPECT_FALSE(Looks[2].Panel);
  // Hiding the database row takes its 41 pixels off the form and the group box alike, leaving a
  // client height of 139.
  EXPECT_EQ(Looks[2].ClientHeight, 180 - 41);
  EXPECT_EQ(Looks[2].GroupHeight, Looks[1].GroupHeight - 41);

  // The change of password: its caption, two masked fields, no database row.
  Answers.push_back([&](TLogOnForm* F) {
    F->UsernameEdit->SetText("secret");
    F->PasswordEdit->SetText("secret");
    Looks.push_back(Look(F, "logon-change-password.png"));
    EXPECT_EQ(F->UsernameEdit->PasswordChar(), '*');
    EXPECT_EQ(F->Caption(), "Your password has expired");
    return mrCancel;
  });
  EXPECT_FALSE(ChangePasswordDialog(S.get(), LogonPasswordExpired));
  ASSERT_EQ(Looks.size(), 4u);
  EXPECT_FALSE(Looks[3].Panel);
  EXPECT_EQ(Looks[3].ClientHeight, 180 - 41);
}

TEST(LogonScramble, UnscramblesAndRoundTrips) {
  // A fixed value pins the format. A round trip alone would still pass if both functions changed
  // together, while values already in a user's registry could no longer be read.
  EXPECT_EQ(UnscramblePassword("275044644138424442544536"), "tiger");
  String Long;
  // The 80 characters from the space (32) to 'o' (111), which include the digits and the
  // separators / and @.
  for (int I = 0; I < 80; I++) Long += char(' ' + I);
  for (const String& Text : {String(""), String("a"), String("Scott/Tiger@Prod"), String("\xe9\xff\x01"), Long}) {
    String S1 = ScramblePassword(Text);
    // Four digits of key and four for each character: 4 for the empty text, 8 for \"a\", 324 for
    // the 80 characters.
    EXPECT_EQ(S1.size(), 4 + 4 * Text.size());
    EXPECT_EQ(S1.find_first_not_of("0123456789"), String::npos);
    Integer Key = StrToInt(S1.substr(0, 4));
    EXPECT_GE(Key, 2000);
    EXPECT_LE(Key, 2999);
    EXPECT_EQ(UnscramblePassword(S1), Text);
  }
  // The key changes from call to call.
  std::set<String> Seen;
  // Keys may repeat by chance, so one differing result among the ten is enough.
  for (int I = 0; I < 10; I++) Seen.insert(ScramblePassword("tiger"));
  EXPECT_GT(Seen.size(), 1u);
  EXPECT_THROW(UnscramblePassword("abcd1234"), EConvertError);
  // Scrambled empty text still has its four digits of key, so a value with no digits at all is an
  // error and not an empty password.
  EXPECT_THROW(UnscramblePassword(""), EConvertError);
}

}  // namespace
