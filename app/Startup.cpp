#include "app/Startup.h"

#include "app/QueryWait.h"
#include "app/uDrillDown.h"
#include "app/uLogin.h"
#include "app/uMultiChoice.h"
#include "app/uViewData.h"
#include "app/ufrmFilter.h"
#include "app/uDBA.h"
#include "app/uNewNode.h"
#include "app/uQParams.h"
#include "app/uSetParams.h"
#include "app/uValueList.h"
#include "app/ufrmShowHideFields.h"
#include "dbgrid/dxGrExptFile.h"
#include "oracle/Oracle.h"
#include "oracle/OracleData.h"
#include "oracle/OracleLogOn.h"
#include "oracle/OracleNavigator.h"
#include "platform/Buttons.h"
#include "platform/Calendars.h"
#include "platform/CheckLst.h"
#include "platform/ComCtrls.h"
#include "platform/DBCGrids.h"
#include "platform/DBCtrls.h"
#include "platform/DBGrids.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Grids.h"
#include "platform/Mask.h"
#include "platform/Registry.h"
#include "platform/StdCtrls.h"
#include "toolkit/dcOutBar.h"

void RegisterVeltraneClasses() {
  RegisterStdCtrlsClasses();
  RegisterExtCtrlsClasses();
  RegisterButtonsClasses();
  RegisterComCtrlsClasses();
  RegisterCalendarsClasses();
  RegisterCheckLstClasses();
  RegisterMaskClasses();
  RegisterGridsClasses();
  RegisterDBGridsClasses();
  RegisterDBCtrlsClasses();
  RegisterDBCGridsClasses();
  RegisterDialogsClasses();
  RegisterOracleDataClasses();
  RegisterOracleLogOnClasses();
  RegisterOracleNavigatorClasses();
  RegisterOutBarClasses();
  RegisterLoginClasses();
  RegisterDrillDownClasses();
  RegisterQParamsClasses();
  RegisterValueListClasses();
  RegisterSetParamsClasses();
  RegisterShowHideFieldsClasses();
  RegisterNewNodeClasses();
  RegisterViewDataClasses();
  RegisterMultiChoiceClasses();
  RegisterFilterClasses();
  RegisterDBAClasses();
}

void InstallVeltraneHooks() {
  InitApplication();
  OracleMessageHook = [](const String& Text) { ShowMessage(Text); };
  OracleDebugHook = [](const String& Text) { ShowMessage(Text); };
  OracleScreenCursorHook = [](TCursor NewCursor) -> TCursor {
    TCursor Old = Screen->Cursor();
    Screen->SetCursor(NewCursor);
    return Old;
  };
  // A statement that runs long leaves the windows painting and can be stopped.
  OracleLongCallHook = RunLongClientCall;
  // A dataset that fails while it is being set up reports to the user's box.
  ApplicationHandleException = [](TObject* Sender) { Application->HandleException(Sender); };
  // The data windows and the query builder save their exports where the last one went.
  ExportFolderKey = VeltraneSettingsKey;
}

void TellDamagedSettings() {
  for (const TRegistryDamage& D : TakeRegistryDamage())
    MessageDlg("The settings file " + D.File +
                   (D.Reason.empty() ? String(" was damaged and could not be read. ")
                                     : " could not be read: " + D.Reason + ". ") +
                   (D.Backup.empty() ? String("It could not be kept aside.") : "The old one was kept as " + D.Backup + ".") +
                   " Your settings start afresh.",
               mtWarning, {mbOK});
}

bool TellSettingsNotSaved(const String& What) {
  const String Error = RegistryLastSaveError();
  if (Error.empty()) return false;
  // The write is tried again as the program ends (SaveSettingsAtExit).
  MessageDlg(What + " could not be saved: " + Error + ". Veltrane uses it and saves it again as it ends. To keep it, " +
                 "make room on the disk or make the folder " + RegistryDirectory() + " writable by then.",
             mtWarning, {mbOK});
  return true;
}

void SaveSettingsAtExit() {
  for (;;) {
    const String Error = SaveUnsavedRegistry();
    if (Error.empty()) return;
    // The message loop has ended: a box shows only while the program counts as running.
    Application->SetTerminated(false);
    const Integer Answer =
        MessageDlg("Veltrane's settings could not be saved: " + Error + ". To keep them, make room on the disk " +
                       "or make the folder " + RegistryDirectory() + " writable, then press Retry; Cancel ends " +
                       "Veltrane without them.",
                   mtWarning, {mbRetry, mbCancel});
    Application->SetTerminated(true);
    if (Answer != mrRetry) return;
  }
}

int RunVeltrane() {
  InitApplication();
  Application->SetTitle("Veltrane");
  // Before the logon window, which would otherwise open as on a first run unexplained.
  TellDamagedSettings();
  Application->CreateForm(frmLogin);
  Application->Run();
  SaveSettingsAtExit();
  return 0;
}
