#include "app/uLogin.h"

#include "app/Startup.h"
#include "app/uDBA.h"
#include "app/uDrillDown.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"

#include <exception>

TfrmLogin* frmLogin = nullptr;

namespace {
// Consecutive failed logins; any good one starts the count again.
Integer BadLogins = 0;
}  // namespace

IMPLEMENT_CLASS(TfrmLogin, p) {
  using T = TfrmLogin;
  p.Field("OraUserSession", &T::OraUserSession);
  p.Field("qUser", &T::qUser);
  p.Field("OracleLogon1", &T::OracleLogon1);
  p.Field("Image1", &T::Image1);
  p.Field("PageControl1", &T::PageControl1);
  p.Field("tsLogin", &T::tsLogin);
  p.Field("GroupBox1", &T::GroupBox1);
  p.Field("Label1", &T::Label1);
  p.Field("Label2", &T::Label2);
  p.Field("edUserName", &T::edUserName);
  p.Field("edPassword", &T::edPassword);
  p.Field("btnLogin", &T::btnLogin);
  p.Field("btnExit", &T::btnExit);
  p.Field("tsConfiguration", &T::tsConfiguration);
  p.Field("Label3", &T::Label3);
  p.Field("Label4", &T::Label4);
  p.Field("Label5", &T::Label5);
  p.Field("edDatabaseName", &T::edDatabaseName);
  p.Field("edDBUser", &T::edDBUser);
  p.Field("edDBPassword", &T::edDBPassword);
  p.Field("BtnSave", &T::BtnSave);
  p.Method("FormCreate", &T::FormCreate);
  p.Method("btnLoginClick", &T::btnLoginClick);
  p.Method("btnExitClick", &T::btnExitClick);
  p.Method("BtnSaveClick", &T::BtnSaveClick);
}

namespace {

// The server's error code an exception carries; 0 for any other.
Integer ConnectErrorOf(std::exception_ptr Error) {
  try {
    std::rethrow_exception(Error);
  } catch (const EOracleError& E) {
    return E.ErrorCode;
  } catch (...) {
  }
  return 0;
}

}  // namespace

TfrmLogin::TfrmLogin(TComponent* Owner) : TForm(Owner) {
  RegisterLoginClasses();
  frmLogin = this;
  InitInheritedComponent(this, inherited::StaticClass());
}

TfrmLogin::~TfrmLogin() {
  if (frmLogin == this) frmLogin = nullptr;
}

void TfrmLogin::FormCreate(TObject* Sender) {
  BadLogins = 0;
  DrawPicture();
  TRegistry Reg;
  Reg.SetRootKey(HKEY_CURRENT_USER);
  // The key is closed and the caption set also when the stored connection
  // fails, so that the window still opens and its Configuration tab can mend it.
  try {
    if (Reg.OpenKey(VeltraneDatabaseKey, true)) {
      if (!Reg.ReadString("DatabaseName").empty()) {
        OraUserSession->SetLogonDatabase(Reg.ReadString("DatabaseName"));
        OraUserSession->SetLogonUsername(Reg.ReadString("UserName"));
        OraUserSession->SetLogonPassword(Reg.ReadString("Password"));
        // Shown also when it does not connect: the Configuration tab holds the stored connection.
        edDatabaseName->SetText(OraUserSession->LogonDatabase());
        edDBUser->SetText(OraUserSession->LogonUsername());
        edDBPassword->SetText(OraUserSession->LogonPassword());
        OraUserSession->SetConnected(true);
      } else if (OracleLogon1->Execute() && OraUserSession->Connected()) {
        // Values of a logon that did not connect are never stored.
        Reg.WriteString("DatabaseName", OraUserSession->LogonDatabase());
        Reg.WriteString("UserName", OraUserSession->LogonUsername());
        Reg.WriteString("Password", OraUserSession->LogonPassword());
        TellSettingsNotSaved("The connection");
        edDatabaseName->SetText(OraUserSession->LogonDatabase());
        edDBUser->SetText(OraUserSession->LogonUsername());
        edDBPassword->SetText(OraUserSession->LogonPassword());
      }
    }
  } catch (...) {
    FConnectError = ConnectErrorOf(std::current_exception());
    Reg.CloseKey();
    SetCaption("Veltrane - Version 2.0 Beta");
    if (Application) Application->HandleException(this);
    return;
  }
  Reg.CloseKey();
  SetCaption("Veltrane - Version 2.0 Beta");
}

bool TfrmLogin::CheckUser() {
  qUser->Close();
  qUser->SetVariable("UNAME", edUserName->GetText());
  qUser->SetVariable("PWORD", edPassword->GetText());
  qUser->Open();
  if (qUser->IsEmpty()) return false;
  FUserGroup = qUser->FieldByName("UGroup")->AsInteger();
  return true;
}

namespace {

// Errors that say the connection's own values are wrong, which only the Configuration tab mends; any
// other failure to connect (a full disk, a damaged file, a server out of reach) is of the moment.
bool ConnectionValuesWrong(Integer Code) {
  for (Integer Wrong : {1005, 1017, 1045, 12154, 12162, 28000, 28001})
    if (Code == Wrong) return true;
  return false;
}

}  // namespace

bool TfrmLogin::ConnectAgain() {
  // Values the server refused are not tried again: each try would count against the account.
  if (ConnectionValuesWrong(FConnectError)) return true;
  try {
    OraUserSession->SetConnected(true);
  } catch (const EOracleError& E) {
    FConnectError = E.ErrorCode;
    if (ConnectionValuesWrong(E.ErrorCode)) return true;
    MessageDlg("Veltrane cannot reach its database: " + E.Message() +
                   "\n\nThe connection is kept: press Login again once this is put right.",
               mtError, {mbOK});
    return false;
  }
  return true;
}

void TfrmLogin::btnLoginClick(TObject* Sender) {
  // A stored connection that failed at the start for a reason of the moment is tried again, rather
  // than the user sent to enter again a connection that is fine.
  if (!OraUserSession->Connected() && !OraUserSession->LogonDatabase().empty() && !ConnectAgain()) return;
  if (!OraUserSession->Connected()) {
    // No user can be checked without the database; this is no bad login.
    MessageDlg("Veltrane is not connected to its database, so no user can log in yet. Enter the database name, "
               "user name and password of the database on the Configuration tab and press Save.",
               mtWarning, {mbOK});
    PageControl1->SetActivePage(tsConfiguration);
    if (edDatabaseName->CanFocus()) edDatabaseName->SetFocus();
    return;
  }
  if (!CheckUser()) {
    edUserName->SetText("");
    edPassword->SetText("");
    ++BadLogins;
    if (edUserName->CanFocus()) edUserName->SetFocus();
    if (BadLogins > 2) {
      ShowMessage("Terminating Application due to Consecutive Bad Logins - Bye Bye!");
      Application->Terminate();
    }
    return;
  }
  BadLogins = 0;
  frmMain = new TfrmMain(Application);
  TfrmMain* Main = frmMain;
  try {
    Main->OracleSession1->SetLogonDatabase(OraUserSession->LogonDatabase());
    Main->OracleSession1->SetLogonUsername(OraUserSession->LogonUsername());
    Main->OracleSession1->SetLogonPassword(OraUserSession->LogonPassword());
    Main->OracleSession1->SetConnected(true);
    Main->qPick->SetVariable("UGROUP", FUserGroup);
    Main->qPick->Open();
    Main->UserGroup = FUserGroup;
    Main->DCOutBarGroup2->SetEnabled(FUserGroup == 100);
    Main->qTree->Open();
    Main->qUser->Open();
    Main->ShowModal();
  } catch (...) {
    // The error reaches the user's box; the logon window stays usable.
    Main->Free();
    throw;
  }
  Main->Free();
  // The database window read through the main window's session: it goes with
  // the log-off rather than answer "Session undefined", and the next main
  // window shows it again through its own.
  if (frmDBA) frmDBA->Hide();
  // Whoever comes to the desk next gives a password of their own; the name
  // stays, selected, so that typing replaces it.
  edPassword->SetText("");
  if (edUserName->CanFocus()) {
    edUserName->SetFocus();
    edUserName->SelectAll();
  }
}

void TfrmLogin::btnExitClick(TObject* Sender) { Close(); }

void TfrmLogin::BtnSaveClick(TObject* Sender) {
  OraUserSession->SetConnected(false);
  bool Stored = false;
  {
    TRegistryBatch Batch;
    TRegistry Reg;
    Reg.SetRootKey(HKEY_CURRENT_USER);
    try {
      if (Reg.OpenKey(VeltraneDatabaseKey, true)) {
        OraUserSession->SetLogonDatabase(edDatabaseName->GetText());
        OraUserSession->SetLogonUsername(edDBUser->GetText());
        OraUserSession->SetLogonPassword(edDBPassword->GetText());
        OraUserSession->SetConnected(true);
        if (OraUserSession->Connected()) {
          Reg.WriteString("DatabaseName", OraUserSession->LogonDatabase());
          Reg.WriteString("UserName", OraUserSession->LogonUsername());
          Reg.WriteString("Password", OraUserSession->LogonPassword());
          Stored = true;
        }
      }
    } catch (...) {
      FConnectError = ConnectErrorOf(std::current_exception());
      Reg.CloseKey();
      throw;
    }
    Reg.CloseKey();
  }
  // The batch is written as it ends.
  if (Stored) TellSettingsNotSaved("The connection");
}

void TfrmLogin::DrawPicture() {
  // Our own picture: a blue sky fading to the form's face, and a drum of
  // records with a query tree growing out of it.
  TCanvas* C = Image1->Canvas();
  const Integer W = Image1->Width(), H = Image1->Height();
  for (Integer Y = 0; Y < H; ++Y) {
    Integer T = H > 1 ? Y * 255 / (H - 1) : 0;
    C->Pen()->SetColor(TColor(RGB(BYTE(24 + T * 150 / 255), BYTE(64 + T * 140 / 255), BYTE(140 + T * 100 / 255))));
    C->MoveTo(0, Y);
    C->LineTo(W, Y);
  }
  const Integer CX = W / 2, DW = W * 3 / 5, Top = H / 2, DH = H / 3, E = DH / 5;
  C->Pen()->SetColor(clNavy);
  C->Brush()->SetColor(TColor(RGB(230, 200, 90)));
  C->Rectangle(CX - DW / 2, Top, CX + DW / 2, Top + DH);
  C->Ellipse(CX - DW / 2, Top + DH - E, CX + DW / 2, Top + DH + E);
  C->Pen()->SetColor(TColor(RGB(230, 200, 90)));
  C->Rectangle(CX - DW / 2 + 1, Top, CX + DW / 2 - 1, Top + DH);
  C->Pen()->SetColor(clNavy);
  C->MoveTo(CX - DW / 2, Top);
  C->LineTo(CX - DW / 2, Top + DH);
  C->MoveTo(CX + DW / 2 - 1, Top);
  C->LineTo(CX + DW / 2 - 1, Top + DH);
  for (Integer Band = 1; Band < 3; ++Band) {
    Integer Y = Top + Band * DH / 3;
    C->Arc(CX - DW / 2, Y - E, CX + DW / 2, Y + E, CX - DW / 2, Y, CX + DW / 2, Y);
  }
  C->Brush()->SetColor(TColor(RGB(250, 225, 130)));
  C->Ellipse(CX - DW / 2, Top - E, CX + DW / 2, Top + E);
  // The tree: a trunk from the drum and three leaves of nodes.
  C->Pen()->SetColor(clWhite);
  C->Pen()->SetWidth(2);
  const Integer Root = Top - E - 6, Leaf = Root - DH / 2;
  C->MoveTo(CX, Top - E);
  C->LineTo(CX, Root);
  C->MoveTo(CX - DW / 3, Root);
  C->LineTo(CX + DW / 3, Root);
  C->Pen()->SetWidth(1);
  C->Brush()->SetColor(TColor(RGB(90, 200, 120)));
  for (Integer I = -1; I <= 1; ++I) {
    Integer X = CX + I * DW / 3;
    C->Pen()->SetColor(clWhite);
    C->MoveTo(X, Root);
    C->LineTo(X, Leaf + 6);
    C->Pen()->SetColor(clNavy);
    C->Rectangle(X - 7, Leaf - 6, X + 7, Leaf + 6);
  }
  C->Brush()->SetStyle(bsClear);
  C->Font()->SetName("Arial");
  C->Font()->SetSize(11);
  C->Font()->SetStyle(TFontStyles{fsBold});
  C->Font()->SetColor(clWhite);
  const String Title = "VELTRANE";
  C->TextOut(CX - C->TextWidth(Title) / 2, 10, Title);
}

void RegisterLoginClasses() {
  RegisterClasses({TfrmLogin::StaticClass(), TOracleSession::StaticClass(), TOracleDataSet::StaticClass(),
                   TOracleLogon::StaticClass(), TImage::StaticClass(), TPageControl::StaticClass(),
                   TTabSheet::StaticClass(), TGroupBox::StaticClass(), TLabel::StaticClass(), TEdit::StaticClass(),
                   TBitBtn::StaticClass(), TButton::StaticClass()});
}
