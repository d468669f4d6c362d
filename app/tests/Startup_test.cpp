#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>

#include "app/Startup.h"
#include "oracle/Oracle.h"
#include "oracle/OracleData.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"

// Every class the program's form descriptions name is known once the program
// registered them, and the lower layers' hooks reach the user's screen.
TEST(Startup, ClassesAreRegisteredAndHooksReachTheScreen) {
  RegisterVeltraneClasses();
  for (const char* Name : {"TfrmLogin", "TfrmMain", "TOracleDataSet", "TOracleSession", "TOracleLogon",
                           "TDCGroupBar", "TDCOutBarGroup", "TDBGrid", "TDBEdit", "TDBCtrlGrid", "TMonthCalendar",
                           "TOracleNavigator", "TToolButton", "TBitBtn", "TImageList"})
    EXPECT_NE(GetClass(Name), nullptr) << Name;

  InstallVeltraneHooks();
  std::vector<String> Texts;
  SetMessageBoxHook([&](TMessageBoxRequest& R) {
    Texts.push_back(R.Text);
    return mrOk;
  });
  OracleMessageHook("from the dataset");
  OracleDebugHook("select 1 from dual");
  EXPECT_EQ(Texts, (std::vector<String>{"from the dataset", "select 1 from dual"}));
  EXPECT_EQ(OracleScreenCursorHook(crHourGlass), crDefault);
  EXPECT_EQ(Screen->Cursor(), crHourGlass);
  EXPECT_EQ(OracleScreenCursorHook(crDefault), crHourGlass);
  EXPECT_TRUE(bool(OracleFilterCompiler));
  // An exception handled for a dataset becomes the user's box.
  try {
    throw EDatabaseError("no such table");
  } catch (...) {
    ApplicationHandleException(nullptr);
  }
  EXPECT_EQ(Texts.back(), "no such table.");
  SetMessageBoxHook(nullptr);
}

// The program itself, started as a user would without a usable display: it says
// so and fails (a script can tell that nothing started) rather than crashing in the toolkit.
TEST(Startup, ProgramWithoutADisplaySaysSoAndFails) {
  struct Case {
    const char* name;
    const char* env;
  } cases[] = {
      {"no display set", "-u DISPLAY -u WAYLAND_DISPLAY"},
      {"display gone", "-u WAYLAND_DISPLAY DISPLAY=:987"},
  };
  for (const Case& c : cases) {
    String cmd = String("env -u QT_QPA_PLATFORM -u VELTRANE_HEADLESS -u VELTRANE_BACKEND ") + c.env + " '" +
                 VELTRANE_BINARY_DIR + "/bin/veltrane' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr) << c.name;
    String out;
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    int status = pclose(p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << c.name << ": " << out;
    EXPECT_NE(out.find("Veltrane needs a display"), String::npos) << c.name << ": " << out;
  }
}
