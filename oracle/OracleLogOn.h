// The logon dialog: a component that logs its session on through a modal
// form, with automatic logon from the command line or preset values, retries,
// the client's database aliases, a history of logons kept in the user's
// registry, and password change when the server says the password expired
// or is about to.
#pragma once

#include "oracle/Oracle.h"
#include "platform/Buttons.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"

VELTRANE_ENUM(TLogonOption, ldAuto, ldDatabase, ldDatabaseList, ldLogonHistory);
using TLogonOptions = TSet<TLogonOption>;

// The texts of the two dialogs, read each time a dialog is built.
extern String LogonCaption;                 // "Oracle Logon"
extern String LogonConfirmCaption;          // "Confirm"
extern String LogonUsernameLabel;           // "Username"
extern String LogonPasswordLabel;           // "Password"
extern String LogonDatabaseLabel;           // "Database"
extern String LogonNewPasswordLabel;        // "New password"
extern String LogonVerificationLabel;       // "Verification"
extern String LogonVerificationFailed;      // "Verification failed"
extern String LogonChangePasswordQuestion;  // "Do you wish to change your password now?"
extern String LogonPasswordExpired;         // "Your password has expired"
extern String LogonOKCaption;               // "OK"
extern String LogonCancelCaption;           // "Cancel"
extern String LogonHistoryHint;             // "Logon history"
// The style of both dialogs' font.
extern TFontStyles LogonFontStyle;

// One logon of the history; shown as "user@database", or "user".
class THistoryItem : public TCollectionItem {
  DECLARE_CLASS(THistoryItem, TCollectionItem)
  explicit THistoryItem(TCollection* Collection) : TCollectionItem(Collection) {}
  String Username;  // as typed
  String Password;  // empty unless the history keeps passwords
  String Database;
  String DisplayText() const;
};

class THistoryItems : public TCollection {
  DECLARE_CLASS(THistoryItems, TCollection)
  THistoryItems() : TCollection(THistoryItem::StaticClass()) {}
  THistoryItem* Items(Integer Index) const { return static_cast<THistoryItem*>(TCollection::Items(Index)); }

  // Most entries kept; 0 or less: no limit.
  Integer MaxSize = 0;
  bool WithPassword = false;

  // Adds a logon given as "user", "user/password", "user@db" or
  // "user/password@db" (the parts it lacks come from Password and Database),
  // first removing an entry of the same user and database in any letter case
  // and, at MaxSize, the entry at MaxSize - 1. With MoveToTop the new entry
  // goes first, else last.
  void AddLogon(const String& Logon, const String& Password, const String& Database, bool MoveToTop);
};

// The process's logon history, made when the unit starts.
extern THistoryItems* LogonHistory;

// Reads the values "Logon0", "Logon1" ... below HKEY_CURRENT_USER\Key into
// History, in order. Values that do not unscramble are skipped.
void LoadLogonHistory(THistoryItems* History, const String& Key);
// Replaces the stored values by History's entries, each scrambled as
// "user/password@database". Write failures are ignored.
void SaveLogonHistory(THistoryItems* History, const String& Key);

// A random key from 2000 to 2999, then one four-digit group per character.
String ScramblePassword(const String& Text);
// Raises the platform's conversion error when the text does not begin with
// four decimal digits.
String UnscramblePassword(const String& Text);

class TLogOnForm : public TForm {
  DECLARE_CLASS(TLogOnForm, TForm)
  explicit TLogOnForm(TComponent* Owner);

  TGroupBox* GroupBox = nullptr;
  TLabel* Label1 = nullptr;
  TEdit* UsernameEdit = nullptr;
  TSpeedButton* HistoryBtn = nullptr;
  TLabel* Label2 = nullptr;
  TEdit* PasswordEdit = nullptr;
  TPanel* DBPanel = nullptr;
  TLabel* Label3 = nullptr;
  TEdit* DatabaseEdit = nullptr;
  TComboBox* AliasList = nullptr;
  TPanel* ButtonPanel = nullptr;
  TButton* OKBtn = nullptr;
  TButton* CancelBtn = nullptr;
  TPopupMenu* HistoryPopup = nullptr;

  void FormActivate(TObject* Sender);
  void HistoryBtnClick(TObject* Sender);
  void HistoryClick(TObject* Sender);

  // The font style and the texts the two dialogs share.
  void ApplyTexts(const String& Caption, const String& FirstLabel, const String& SecondLabel);
  // Takes the database row away; the group box and the form shrink by it.
  void RemoveDatabaseRow();
  // The database field that shows: the alias list or the edit.
  String DatabaseText() const;
  void SetDatabaseText(const String& Value);
};

// The logon loop behind TOracleLogon::Execute; may take ldAuto out of
// Options. True when at least one attempt was confirmed.
bool RunLogonDialog(TOracleSession* Session, Integer Retries, Integer AliasDropDownCount, TLogonOptions& Options);
// True when the password was changed.
bool ChangePasswordDialog(TOracleSession* Session, const String& Caption);

class TOracleLogon : public TComponent {
  DECLARE_CLASS(TOracleLogon, TComponent)
  explicit TOracleLogon(TComponent* AOwner) : TComponent(AOwner) {}

  TOracleSession* Session() const { return FSession; }
  void SetSession(TOracleSession* Value);
  Word Retries = 2;
  TLogonOptions Options{ldAuto, ldDatabase};
  Integer AliasDropDownCount = 8;
  // Below HKEY_CURRENT_USER; empty keeps the history in memory only.
  String HistoryRegSection;
  Integer HistorySize = 6;
  bool HistoryWithPassword = false;

  // Logs the session on; true when it is connected at the end.
  bool Execute();

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  TOracleSession* FSession = nullptr;
};

void RegisterOracleLogOnClasses();
