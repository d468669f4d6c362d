// The logon window: the program's main form. It connects its own session from
// the stored connection (or the logon dialog on a first run), checks users
// against the users table, ends the program after three bad logins in a row,
// and on a good login shows the main window modally.
#pragma once

#include "oracle/Oracle.h"
#include "oracle/OracleData.h"
#include "oracle/OracleLogOn.h"
#include "platform/Buttons.h"
#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

// The registry key of the stored connection, below HKEY_CURRENT_USER.
inline constexpr const char* VeltraneDatabaseKey = "\\Software\\Quillmar\\Veltrane\\Database";

class TfrmLogin : public TForm {
  DECLARE_CLASS(TfrmLogin, TForm)
  explicit TfrmLogin(TComponent* Owner);
  ~TfrmLogin() override;

  TOracleSession* OraUserSession = nullptr;
  TOracleDataSet* qUser = nullptr;
  TOracleLogon* OracleLogon1 = nullptr;
  TImage* Image1 = nullptr;
  TPageControl* PageControl1 = nullptr;
  TTabSheet* tsLogin = nullptr;
  TGroupBox* GroupBox1 = nullptr;
  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;
  TEdit* edUserName = nullptr;
  TEdit* edPassword = nullptr;
  TBitBtn* btnLogin = nullptr;
  TBitBtn* btnExit = nullptr;
  TTabSheet* tsConfiguration = nullptr;
  TLabel* Label3 = nullptr;
  TLabel* Label4 = nullptr;
  TLabel* Label5 = nullptr;
  TEdit* edDatabaseName = nullptr;
  TEdit* edDBUser = nullptr;
  TEdit* edDBPassword = nullptr;
  TButton* BtnSave = nullptr;

  void FormCreate(TObject* Sender);
  void btnLoginClick(TObject* Sender);
  void btnExitClick(TObject* Sender);
  void BtnSaveClick(TObject* Sender);

  // The security group of the user who last logged in successfully.
  Integer UserGroup() const { return FUserGroup; }

private:
  bool CheckUser();
  // Connects the session with its values again; false when that failed for a reason the values do not
  // give, which the user has been told.
  bool ConnectAgain();
  Integer FConnectError = 0;  // the server's error of the session's last failed connect
  void DrawPicture();
  Integer FUserGroup = 0;
};

// The one logon window.
extern TfrmLogin* frmLogin;

void RegisterLoginClasses();
