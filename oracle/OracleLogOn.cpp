/*
 * Logs a session on through a modal form and keeps the list of past logons. Execute fills the
 * shared LogonHistory from the registry, RunLogonDialog shows the form and tries the session until
 * it connects, the user cancels or the retries run out, and Execute then writes the history back.
 * The form's history menu reads the same list by index. Entries are stored as one
 * "user/password@database" text turned into digits, and AddLogon takes that text apart again on
 * loading. ChangePasswordDialog reuses the form with other labels.
 */
#include "oracle/OracleLogOn.h"

#include "oracle/OracleCI.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"

#include <chrono>
#include <memory>
#include <random>

String LogonCaption = "Oracle Logon";
String LogonConfirmCaption = "Confirm";
String LogonUsernameLabel = "Username";
String LogonPasswordLabel = "Password";
String LogonDatabaseLabel = "Database";
String LogonNewPasswordLabel = "New password";
String LogonVerificationLabel = "Verification";
String LogonVerificationFailed = "Verification failed";
String LogonChangePasswordQuestion = "Do you wish to change your password now?";
String LogonPasswordExpired = "Your password has expired";
String LogonOKCaption = "OK";
String LogonCancelCaption = "Cancel";
String LogonHistoryHint = "Logon history";
TFontStyles LogonFontStyle;

namespace {
std::unique_ptr<THistoryItems> HistoryOwner(new THistoryItems());
// Draws the scramble keys; seeded from the clock whenever the history is saved.
std::mt19937 ScrambleRandom;
}  // namespace

// A borrowed pointer: HistoryOwner, defined above and so initialized first, frees the list at
// exit.
THistoryItems* LogonHistory = HistoryOwner.get();

// ---------------------------------------------------------------------------
// History

IMPLEMENT_CLASS(THistoryItem, p) {}

String THistoryItem::DisplayText() const { return Database.empty() ? Username : Username + "@" + Database; }

IMPLEMENT_CLASS(THistoryItems, p) {}

void THistoryItems::AddLogon(const String& Logon, const String& PasswordIn, const String& DatabaseIn,
                             bool MoveToTop) {
  if (Logon.empty()) return;
  String Password = PasswordIn, Database = DatabaseIn;
  // For "scott/tiger@orcl", Slash is 5 and At is 11, which gives the user "scott", the password
  // "tiger" and the database "orcl". Without "@", At is the length of the text, so the password
  // runs to the end.
  std::size_t Slash = Logon.find('/');
  std::size_t At = Logon.find('@');
  if (At == String::npos) At = Logon.size();
  // A trailing "@" keeps the given database.
  if (At + 1 < Logon.size()) Database = Logon.substr(At + 1);
  if (Slash != String::npos) Password = At > Slash ? Logon.substr(Slash + 1, At - Slash - 1) : String();
  String User = Logon.substr(0, Slash != String::npos ? Slash : At);
  if (!WithPassword) Password.clear();

  // Built the same way as DisplayText, for example "SCOTT@ORCL"; if the two forms differ,
  // duplicates are no longer found.
  String Key = AnsiUpperCase(User);
  if (!Database.empty()) Key += "@" + AnsiUpperCase(Database);
  // Runs downwards because Delete moves the later entries up by one.
  for (Integer I = Count() - 1; I >= 0; I--)
    if (AnsiUpperCase(Items(I)->DisplayText()) == Key) Delete(I);
  // Makes room for one entry before it is added. With MaxSize 6 and 8 entries, index 5 is deleted
  // three times, which leaves 5 and the new one. The loop is needed for a history that grew under
  // a higher limit.
  if (MaxSize > 0)
    while (Count() >= MaxSize) Delete(MaxSize - 1);

  auto* Item = AddItem<THistoryItem>();
  Item->Username = User;
  Item->Password = Password;
  Item->Database = Database;
  if (MoveToTop) Item->SetIndex(0);
}

namespace {

String ValueName(Integer Index) { return "Logon" + IntToStr(Index); }

// The text of a stored value, or false when it is not a scrambled text: four
// digits of key, then four digits per character, each giving a character.
bool TryUnscramble(const String& Data, String& Text) {
  if (Data.size() < 4 || Data.size() % 4 != 0) return false;
  for (char C : Data)
    if (C < '0' || C > '9') return false;
  Integer Key = std::stoi(Data.substr(0, 4));
  Text.clear();
  for (std::size_t P = 4, I = 1; P < Data.size(); P += 4, I++) {
    // Reverses ScramblePassword. In "20001970" the key is 2000 and the first group 1970: 970 ^
    // 2010 is 1040, and 1040 / 16 is 65, the letter A.
    Integer V = (std::stoi(Data.substr(P, 4)) - 1000) ^ Integer(I * 10 + Key);
    // A scrambled character is a byte times 16, so a negative value, one above 4080 or one with
    // low bits set shows that the text was not written by ScramblePassword.
    if (V < 0 || V > 255 * 16 || V % 16 != 0) return false;
    Text += char(V / 16);
  }
  return !Text.empty();
}

}  // namespace

void LoadLogonHistory(THistoryItems* History, const String& Key) {
  if (Key.empty()) return;
  HKEY Handle = 0;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, Key.c_str(), 0, KEY_READ, &Handle) != ERROR_SUCCESS) return;
  // The numbers must run without a gap, since the first missing value ends the loop. The query
  // without a buffer only asks for the length.
  for (Integer N = 0;; N++) {
    String Name = ValueName(N);
    DWORD Size = 0;
    if (RegQueryValueEx(Handle, Name.c_str(), nullptr, nullptr, nullptr, &Size) != ERROR_SUCCESS) break;
    // Read whatever the length, so long entries and those after them stay.
    String Data(Size, '\0');
    if (Size > 0 &&
        RegQueryValueEx(Handle, Name.c_str(), nullptr, nullptr, reinterpret_cast<Byte*>(Data.data()), &Size) !=
            ERROR_SUCCESS)
      break;
    // Terminating zeros stored with the text have to go, or TryUnscramble would refuse it for its
    // length and its non-digits.
    Data.resize(std::min<std::size_t>(Size, Data.size()));
    while (!Data.empty() && Data.back() == '\0') Data.pop_back();
    // A value that does not unscramble is passed over, not fatal: the dialog
    // must still come up.
    String Text;
    // Adding at the end keeps the stored order. The password survives only if WithPassword was set
    // on History beforehand.
    if (TryUnscramble(Data, Text)) History->AddLogon(Text, "", "", false);
  }
  RegCloseKey(Handle);
}

void SaveLogonHistory(THistoryItems* History, const String& Key) {
  if (Key.empty()) return;
  ScrambleRandom.seed(std::uint32_t(std::chrono::system_clock::now().time_since_epoch().count()));
  HKEY Handle = 0;
  DWORD Disposition = 0;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, Key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &Handle,
                     &Disposition) != ERROR_SUCCESS)
    return;
  // Clears the old run of values first, so that a history that became shorter leaves no old
  // entries behind the new ones.
  for (Integer N = 0; RegDeleteValue(Handle, ValueName(N).c_str()) == ERROR_SUCCESS; N++) {
  }
  for (Integer I = 0; I < History->Count(); I++) {
    THistoryItem* Item = History->Items(I);
    // The separators are written even around empty parts: "scott/@orcl" comes back from AddLogon
    // with an empty password and the database "orcl".
    String Data = ScramblePassword(Item->Username + "/" + Item->Password + "@" + Item->Database);
    RegSetValueEx(Handle, ValueName(I).c_str(), 0, REG_SZ, reinterpret_cast<const Byte*>(Data.data()),
                  DWORD(Data.size()));
  }
  RegCloseKey(Handle);
}

String ScramblePassword(const String& Text) {
  Integer Key = 2000 + Integer(ScrambleRandom() % 1000);
  String Result = IntToStr(Key);
  for (std::size_t I = 1; I <= Text.size(); I++) {
    // Without the cast, a character above 127 could be negative where char is signed, and its
    // group would not turn back into the same byte.
    Integer Code = static_cast<unsigned char>(Text[I - 1]);
    // Adding 1000 keeps a group from falling below four digits. With a key of at most 2999, I * 10
    // + Key stays below 8192 for the first 519 characters, so their groups end at 9191 and fit
    // four digits. The position in the sum gives equal characters different groups.
    Result += IntToStr(((Integer(I) * 10 + Key) ^ (Code * 16)) + 1000);
  }
  return Result;
}

String UnscramblePassword(const String& TextIn) {
  Integer Key = StrToInt(TextIn.substr(0, 4));
  String Text = TextIn.size() > 4 ? TextIn.substr(4) : String();
  String Result;
  for (Integer I = 1; !Text.empty(); I++) {
    // Does the same arithmetic as TryUnscramble but without its range checks; a last group of
    // fewer than four digits is converted as it stands.
    Integer V = (StrToInt(Text.substr(0, 4)) - 1000) ^ (I * 10 + Key);
    Result += char(static_cast<unsigned char>(V / 16));
    Text = Text.size() > 4 ? Text.substr(4) : String();
  }
  return Result;
}

// ---------------------------------------------------------------------------
// The form

IMPLEMENT_CLASS(TLogOnForm, p) {
  p.Field("GroupBox", &TLogOnForm::GroupBox);
  p.Field("Label1", &TLogOnForm::Label1);
  p.Field("UsernameEdit", &TLogOnForm::UsernameEdit);
  p.Field("HistoryBtn", &TLogOnForm::HistoryBtn);
  p.Field("Label2", &TLogOnForm::Label2);
  p.Field("PasswordEdit", &TLogOnForm::PasswordEdit);
  p.Field("DBPanel", &TLogOnForm::DBPanel);
  p.Field("Label3", &TLogOnForm::Label3);
  p.Field("DatabaseEdit", &TLogOnForm::DatabaseEdit);
  p.Field("AliasList", &TLogOnForm::AliasList);
  p.Field("ButtonPanel", &TLogOnForm::ButtonPanel);
  p.Field("OKBtn", &TLogOnForm::OKBtn);
  p.Field("CancelBtn", &TLogOnForm::CancelBtn);
  p.Field("HistoryPopup", &TLogOnForm::HistoryPopup);
  p.Method("FormActivate", &TLogOnForm::FormActivate);
  p.Method("HistoryBtnClick", &TLogOnForm::HistoryBtnClick);
  p.Method("HistoryClick", &TLogOnForm::HistoryClick);
}

TLogOnForm::TLogOnForm(TComponent* Owner) : TForm(Owner) {
  // The classes must be registered before InitInheritedComponent, which creates the form's
  // controls by class name and fills the fields. HistoryBtn is used right after it.
  RegisterOracleLogOnClasses();
  InitInheritedComponent(this, inherited::StaticClass());
  // A small arrow pointing down: the history drops down from the button.
  auto* Glyph = new TBitmap();
  Glyph->SetSize(7, 4);
  Glyph->Canvas()->Brush()->SetColor(clBtnFace);
  Glyph->Canvas()->FillRect(TRect{0, 0, 7, 4});
  // The rows are 7, 5, 3 and 1 pixels wide, each starting one pixel further right.
  for (Integer Row = 0; Row < 4; Row++)
    for (Integer X = Row; X < 7 - Row; X++) Glyph->Canvas()->SetPixels(X, Row, clBlack);
  HistoryBtn->SetGlyph(Glyph);
  delete Glyph;
}

void TLogOnForm::ApplyTexts(const String& Caption, const String& FirstLabel, const String& SecondLabel) {
  Font()->SetStyle(LogonFontStyle);
  OKBtn->SetCaption(LogonOKCaption);
  CancelBtn->SetCaption(LogonCancelCaption);
  SetCaption(Caption);
  Label1->SetCaption(FirstLabel);
  Label2->SetCaption(SecondLabel);
  Label3->SetCaption(LogonDatabaseLabel);
}

void TLogOnForm::RemoveDatabaseRow() {
  Integer Height = DBPanel->Height();
  GroupBox->SetHeight(GroupBox->Height() - Height);
  SetClientHeight(ClientHeight() - Height);
  DBPanel->SetVisible(false);
}

String TLogOnForm::DatabaseText() const { return AliasList->Visible() ? AliasList->Text() : DatabaseEdit->Text(); }

void TLogOnForm::SetDatabaseText(const String& Value) {
  if (AliasList->Visible())
    AliasList->SetText(Value);
  else
    DatabaseEdit->SetText(Value);
}

void TLogOnForm::FormActivate(TObject*) {
  if (!UsernameEdit->Text().empty())
    PasswordEdit->SetFocus();
  else
    UsernameEdit->SetFocus();
}

void TLogOnForm::HistoryBtnClick(TObject*) {
  // The menu is rebuilt at each click, so it follows the current history and does not gather
  // repeated items.
  HistoryPopup->Items()->Clear();
  for (Integer I = 0; I < LogonHistory->Count(); I++) {
    auto* Item = new TMenuItem(HistoryPopup);
    Item->SetCaption(LogonHistory->Items(I)->DisplayText());
    // The tag carries the entry's index to HistoryClick, which checks it against the list before
    // using it.
    Item->SetTag(I);
    Item->OnClick = TNotifyEvent(this, &TLogOnForm::HistoryClick);
    HistoryPopup->Items()->Add(Item);
  }
  // The button's position is converted through GroupBox, so the button has to stay a direct child
  // of it for the menu to open below it.
  TPoint At = GroupBox->ClientToScreen(TPoint{HistoryBtn->Left(), HistoryBtn->Top() + HistoryBtn->Height()});
  HistoryPopup->Popup(At.X, At.Y);
}

void TLogOnForm::HistoryClick(TObject* Sender) {
  auto* Item = dynamic_cast<TMenuItem*>(Sender);
  if (Item == nullptr || Item->Tag() < 0 || Item->Tag() >= LogonHistory->Count()) return;
  THistoryItem* Entry = LogonHistory->Items(Integer(Item->Tag()));
  UsernameEdit->SetText(Entry->Username);
  // An entry may still hold a password from a time when passwords were kept; with WithPassword off
  // the field is emptied instead.
  PasswordEdit->SetText(LogonHistory->WithPassword ? Entry->Password : String());
  if (DatabaseEdit->Visible()) DatabaseEdit->SetText(Entry->Database);
  if (AliasList->Visible()) AliasList->SetText(Entry->Database);
}

// ---------------------------------------------------------------------------
// The dialogs

bool RunLogonDialog(TOracleSession* Session, Integer Retries, Integer AliasDropDownCount, TLogonOptions& Options) {
  std::unique_ptr<TLogOnForm> Form(new TLogOnForm(nullptr));
  Form->ApplyTexts(LogonCaption, LogonUsernameLabel, LogonPasswordLabel);
  Form->UsernameEdit->SetText(Session->LogonUsername());
  Form->PasswordEdit->SetText(Session->LogonPassword());
  if (Options.Contains(ldDatabaseList)) {
    Form->AliasList->SetDropDownCount(AliasDropDownCount);
    Form->AliasList->SetLeft(Form->DatabaseEdit->Left());
    Form->AliasList->SetWidth(Form->DatabaseEdit->Width());
    Form->AliasList->SetVisible(true);
    if (TNSNames)
      for (Integer I = 0; I < TNSNames->Count(); I++) Form->AliasList->Items()->Add(TNSNames->Strings(I));
    Form->DatabaseEdit->SetVisible(false);
    Form->AliasList->SetText(Session->LogonDatabase());
  } else {
    Form->DatabaseEdit->SetText(Session->LogonDatabase());
  }
  if (Options.Contains(ldLogonHistory)) {
    Form->HistoryBtn->SetVisible(true);
    Form->HistoryBtn->SetEnabled(LogonHistory->Count() > 0);
    Form->HistoryBtn->SetHint(LogonHistoryHint);
    Form->HistoryBtn->SetShowHint(true);
  }
  // Only the row is hidden. Its field still holds the session's database, which is written back to
  // the session on each confirmed attempt.
  if (!Options.Contains(ldDatabase)) Form->RemoveDatabaseRow();

  bool Result = false;
  for (Integer Attempts = 0;;) {
    TModalResult Answer = mrCancel;
    // Automatic logon gets one try, on the first pass. Taking ldAuto out of the caller's Options
    // means that a later Execute starts with the form. A UserId from the command line goes whole
    // into the username, and the other fields are emptied so that preset values do not mix with
    // it.
    if (Attempts == 0 && Options.Contains(ldAuto)) {
      Options.Exclude(ldAuto);
      String UserId = GetCommandLineValue("UserId").substr(0, 255);
      if (!UserId.empty()) {
        Form->UsernameEdit->SetText(UserId);
        Form->PasswordEdit->SetText("");
        Form->SetDatabaseText("");
        Answer = mrOk;
      } else if (!Session->LogonUsername().empty() && !Session->LogonPassword().empty()) {
        Answer = mrOk;
      }
    }
    if (Answer != mrOk) Answer = Form->ShowModal();
    Attempts++;
    if (Answer == mrOk) {
      Result = true;
      Session->SetLogonUsername(Form->UsernameEdit->Text());
      Session->SetLogonPassword(Form->PasswordEdit->Text());
      Session->SetLogonDatabase(Options.Contains(ldDatabaseList) ? Form->AliasList->Text()
                                                                 : Form->DatabaseEdit->Text());
      try {
        if (Session->ODBCMode() && Options.Contains(ldDatabaseList)) {
          // The session logs off before FreeOCI, so that it is not connected when the client
          // interface is released.
          Session->LogOff();
          FreeOCI();
        }
        Session->LogOn();
        if (!Session->LogonWarning().empty() &&
            Application->MessageBox(Session->LogonWarning() + "\r\n" + LogonChangePasswordQuestion,
                                    LogonConfirmCaption, MB_YESNO | MB_ICONQUESTION) == IDYES)
          ChangePasswordDialog(Session, LogonPasswordExpired);
        // Reached only when LogOn raised no error, so failed attempts do not enter the history;
        // the newest logon goes first.
        if (Options.Contains(ldLogonHistory))
          LogonHistory->AddLogon(Session->LogonUsername(), Session->LogonPassword(), Session->LogonDatabase(), true);
      } catch (const EOracleError& E) {
        // Oracle error 28001 means that the password has expired. ChangePasswordDialog logs on by
        // itself after the change, and the loop then ends because the session is connected. Other
        // errors are shown, and the form comes back while retries remain.
        if (E.ErrorCode == 28001 && UseOCI8)
          ChangePasswordDialog(Session, LogonPasswordExpired);
        else
          ShowMessage(E.Message());
      }
      Form->UsernameEdit->SetText(Session->LogonUsername());
      Form->PasswordEdit->SetText(Session->LogonPassword());
      Form->SetDatabaseText(Session->LogonDatabase());
    }
    // Attempts already counts this pass, the automatic one included: Retries of 2 allows three
    // attempts.
    if (Session->Connected() || Answer != mrOk || Attempts > Retries) break;
  }
  return Result;
}

bool ChangePasswordDialog(TOracleSession* Session, const String& Caption) {
  std::unique_ptr<TLogOnForm> Form(new TLogOnForm(nullptr));
  Form->ApplyTexts(Caption, LogonNewPasswordLabel, LogonVerificationLabel);
  // The username field takes the new password here, so it has to be masked like one.
  Form->UsernameEdit->SetPasswordChar('*');
  Form->RemoveDatabaseRow();
  for (;;) {
    if (Form->ShowModal() != mrOk) return false;
    if (AnsiUpperCase(Form->UsernameEdit->Text()) != AnsiUpperCase(Form->PasswordEdit->Text())) {
      ShowMessage(LogonVerificationFailed);
      continue;
    }
    try {
      Session->ChangePassword(Form->PasswordEdit->Text());
      // After an expired password the session is not connected yet; after a mere warning it
      // already is. An Oracle error from either call is shown and the form opens again, so only
      // success or cancelling leaves the loop.
      if (!Session->Connected()) Session->LogOn();
      return true;
    } catch (const EOracleError& E) {
      ShowMessage(E.Message());
    }
  }
}

// ---------------------------------------------------------------------------
// The component

IMPLEMENT_CLASS(TOracleLogon, p) {
  using T = TOracleLogon;
  // The defaults must equal the initial values in the class: a property at its default is normally
  // left out of the stored form and so keeps what the constructor gave it.
  p.Prop("Session", &T::Session, &T::SetSession);
  p.Prop("Retries", &T::Retries).Default(2);
  p.Prop("Options", &T::Options).Default(TLogonOptions{ldAuto, ldDatabase});
  p.Prop("AliasDropDownCount", &T::AliasDropDownCount).Default(8);
  p.Prop("HistoryRegSection", &T::HistoryRegSection);
  p.Prop("HistorySize", &T::HistorySize).Default(6);
  p.Prop("HistoryWithPassword", &T::HistoryWithPassword).Default(false);
}

void TOracleLogon::SetSession(TOracleSession* Value) {
  if (Value == FSession) return;
  // The notification moves from the old session to the new one; through it, Notification clears
  // FSession when the session is destroyed first.
  if (FSession) FSession->RemoveFreeNotification(this);
  FSession = Value;
  if (FSession) FSession->FreeNotification(this);
}

void TOracleLogon::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FSession) FSession = nullptr;
}

bool TOracleLogon::Execute() {
  if (FSession == nullptr) return false;
  bool History = Options.Contains(ldLogonHistory);
  if (History) {
    if (!HistoryRegSection.empty()) {
      // Must be set before loading, because AddLogon drops passwords while WithPassword is false.
      // It is set again below for a history kept in memory only.
      LogonHistory->WithPassword = HistoryWithPassword;
      LogonHistory->Clear();
      LoadLogonHistory(LogonHistory, HistoryRegSection);
    }
    LogonHistory->MaxSize = HistorySize;
    LogonHistory->WithPassword = HistoryWithPassword;
  }
  // RunLogonDialog copies the aliases from TNSNames, so they have to be loaded by then.
  if (Options.Contains(ldDatabaseList)) LoadTNSNames();
  bool Result = RunLogonDialog(FSession, Retries, AliasDropDownCount, Options);
  // Runs after a cancelled dialog too. Once HistoryWithPassword is off, this rewrites the loaded
  // entries without their stored passwords. With an empty section it does nothing.
  if (History) SaveLogonHistory(LogonHistory, HistoryRegSection);
  // The caller stores the logon on true: only a session that is connected
  // counts, not one that merely tried.
  return Result && FSession && FSession->Connected();
}

void RegisterOracleLogOnClasses() {
  RegisterClasses({TLogOnForm::StaticClass(), TGroupBox::StaticClass(), TLabel::StaticClass(),
                   TEdit::StaticClass(), TSpeedButton::StaticClass(), TPanel::StaticClass(),
                   TComboBox::StaticClass(), TButton::StaticClass(), TPopupMenu::StaticClass(),
                   TOracleLogon::StaticClass()});
}
