#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/Startup.h"
#include "oracle/Oracle.h"
#include "oracle/OracleData.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Registry.h"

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
namespace {

// A local X display whose socket answers and then hangs up, as a server does on
// a client it will not take (no key to it in XAUTHORITY, say). It listens in the
// abstract namespace, where the X library looks first, so it leaves no file.
class TRefusingDisplay {
public:
  TRefusingDisplay() {
    for (int N = 900; N < 1000 && Fd < 0; ++N) {
      int S = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un A{};
      A.sun_family = AF_UNIX;
      const String Path = "/tmp/.X11-unix/X" + std::to_string(N);
      std::memcpy(A.sun_path + 1, Path.data(), Path.size());
      socklen_t Len = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + Path.size());
      struct stat St;
      if (stat(Path.c_str(), &St) != 0 && bind(S, reinterpret_cast<sockaddr*>(&A), Len) == 0 && listen(S, 8) == 0) {
        Fd = S;
        Name = ":" + std::to_string(N);
      } else {
        close(S);
      }
    }
    if (Fd >= 0)
      Server = std::thread([this] {
        for (int C; (C = accept(Fd, nullptr, nullptr)) >= 0;) close(C);
      });
  }
  ~TRefusingDisplay() {
    if (Fd < 0) return;
    shutdown(Fd, SHUT_RDWR);
    Server.join();
    close(Fd);
  }
  String Name;

private:
  int Fd = -1;
  std::thread Server;
};

}  // namespace

TEST(Startup, ProgramWithoutADisplaySaysSoAndFails) {
  TRefusingDisplay Refusing;
  ASSERT_FALSE(Refusing.Name.empty());
  const String RefusingEnv = "-u WAYLAND_DISPLAY DISPLAY=" + Refusing.Name;
  struct Case {
    const char* name;
    const char* env;
  } cases[] = {
      {"no display set", "-u DISPLAY -u WAYLAND_DISPLAY"},
      {"display gone", "-u WAYLAND_DISPLAY DISPLAY=:987"},
      {"display refusing the program", RefusingEnv.c_str()},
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

// A settings file that does not read is set aside by the store; the user is
// told which, why when the file could not be read at all, where the old one
// went and that settings start afresh, once, whether the program found it or
// another one before it (the sample tool).
TEST(Startup, ADamagedSettingsFileIsToldOfOnce) {
  for (auto [Unreadable, FoundBefore] : {std::pair{false, false}, {false, true}, {true, false}, {true, true}}) {
    SCOPED_TRACE(String(Unreadable ? "unreadable, " : "damaged, ") +
                 (FoundBefore ? "found by another program" : "found by the program"));
    char Template[] = "/tmp/startup-test-XXXXXX";
    const String Dir = mkdtemp(Template);
    SetRegistryDirectory(Dir);
    const String File = RegistryFileName(HKEY_CURRENT_USER);
    // A folder in its place opens but does not read (permissions would not
    // stop a test run as root).
    if (Unreadable) std::filesystem::create_directory(File);
    else std::ofstream(File) << "not a settings file\n";
    if (FoundBefore) {
      {
        TRegistry Reg;
        Reg.SetRootKey(HKEY_CURRENT_USER);
        ASSERT_TRUE(Reg.OpenKey("\\Software\\Quillmar\\Veltrane\\Database", true));
        Reg.WriteString("DatabaseName", "VELTRANE");
      }
      // The program starts with nothing in memory.
      SetRegistryDirectory(Dir);
    }
    std::vector<TMessageBoxRequest> Shown;
    SetMessageBoxHook([&](TMessageBoxRequest& R) {
      Shown.push_back(R);
      return mrOk;
    });
    TellDamagedSettings();
    TellDamagedSettings();
    SetMessageBoxHook(nullptr);
    String Backup;
    for (const auto& E : std::filesystem::directory_iterator(Dir))
      if (E.path().filename().string().find(".corrupt-") != std::string::npos) Backup = E.path().string();
    ASSERT_FALSE(Backup.empty());
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].Text, "The settings file " + File +
                                 (Unreadable ? " could not be read: Is a directory." : " was damaged and could not be read.") +
                                 " The old one was kept as " + Backup + ". Your settings start afresh.");
    EXPECT_EQ(Shown[0].Type, mtWarning);
    SetRegistryDirectory("");
    std::error_code Ec;
    std::filesystem::remove_all(Dir, Ec);
  }
}

// Settings whose write failed while the program ran (a full disk) are written as it ends; when that
// fails too, a box says why and where, Retry tries again (here after room was made) and Cancel ends
// without them.
TEST(Startup, SettingsKeptFromTheirFileAreSavedAtTheEndOrTheUserIsTold) {
  InitApplication();
  for (TModalResult Answer : {mrRetry, mrCancel}) {
    SCOPED_TRACE(Answer == mrRetry ? "Retry" : "Cancel");
    char Template[] = "/tmp/startup-test-XXXXXX";
    const std::string Dir = mkdtemp(Template);
    // A file where the settings folder should be: no write can succeed.
    const std::string Blocker = Dir + "/blocker";
    std::ofstream(Blocker) << "in the way\n";
    SetRegistryDirectory(Blocker + "/veltrane");
    {
      TRegistry Reg;
      Reg.SetRootKey(HKEY_CURRENT_USER);
      ASSERT_TRUE(Reg.OpenKey("\\Software\\Quillmar\\Veltrane\\Settings", true));
      Reg.WriteString("ReportDir", "/reports/");
    }
    ASSERT_NE(RegistryLastSaveError(), "");
    // As the change is made the user is told that the end of the program tries again.
    String Told;
    SetMessageBoxHook([&](TMessageBoxRequest& R) {
      Told = R.Text;
      return mrOk;
    });
    EXPECT_TRUE(TellSettingsNotSaved("The report folder"));
    EXPECT_NE(Told.find(". Veltrane uses it and saves it again as it ends. To keep it, make room on the disk or "
                        "make the folder " + Blocker + "/veltrane writable by then."),
              String::npos)
        << Told;
    std::vector<TMessageBoxRequest> Shown;
    SetMessageBoxHook([&](TMessageBoxRequest& R) {
      Shown.push_back(R);
      if (Answer == mrRetry) std::filesystem::remove(Blocker);
      return Answer;
    });
    SaveSettingsAtExit();
    SetMessageBoxHook(nullptr);
    Application->SetTerminated(false);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].Type, mtWarning);
    EXPECT_TRUE(Shown[0].Buttons == (TMsgDlgButtons{mbRetry, mbCancel}));
    EXPECT_EQ(Shown[0].Text.rfind("Veltrane's settings could not be saved: " + Blocker + "/veltrane", 0), 0u)
        << Shown[0].Text;
    EXPECT_NE(Shown[0].Text.find("make the folder " + Blocker + "/veltrane writable, then press Retry"),
              String::npos)
        << Shown[0].Text;
    // What the file holds, read afresh.
    SetRegistryDirectory(Blocker + "/veltrane");
    {
      TRegistry Reg;
      Reg.SetRootKey(HKEY_CURRENT_USER);
      const bool Kept = Reg.OpenKey("\\Software\\Quillmar\\Veltrane\\Settings", false) &&
                        Reg.ReadString("ReportDir") == "/reports/";
      EXPECT_EQ(Kept, Answer == mrRetry);
    }
    SetRegistryDirectory("");
    std::error_code Ec;
    std::filesystem::remove_all(Dir, Ec);
  }
}
