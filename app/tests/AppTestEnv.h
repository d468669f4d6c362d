// Test helpers: a copy of the sample database per test, found through the
// alias and the stored connection as the program finds the user's, the
// program's classes and hooks, and boxes and synthetic input.
#pragma once

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <vector>

#include "app/Startup.h"
#include "app/uDrillDown.h"
#include "app/uLogin.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Registry.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "samples/SampleDatabase.h"
#include "samples/tests/SampleTestEnv.h"

namespace apptest {

inline const String DatabaseKey = "\\Software\\Quillmar\\Veltrane\\Database";
inline const String SettingsKey = "\\Software\\Quillmar\\Veltrane\\Settings";

using sampletest::FileText;
using sampletest::SampleTemplate;

struct TBox {
  String Caption, Text;
  TMsgDlgType Type;
  TMsgDlgButtons Buttons;
};

// A private copy of the sample as the alias VELTRANE, the stored connection
// QORVEX/QORVEX@VELTRANE, and the program's classes and hooks. Boxes are
// recorded and answered with BoxAnswer.
class TAppTest : public sampletest::TSampleTest {
protected:
  void SetUp() override {
    TSampleTest::SetUp();
    String Template = SampleTemplate();
    Sample = Root + "/sample";
    std::filesystem::copy(Template, Sample, std::filesystem::copy_options::recursive);
    oratest::WriteFile(Config + "/databases", "VELTRANE = " + Sample + "\n");
    if (StoreConnection) {
      TRegistry Reg;
      Reg.SetRootKey(HKEY_CURRENT_USER);
      ASSERT_TRUE(Reg.OpenKey(DatabaseKey, true));
      Reg.WriteString("DatabaseName", "VELTRANE");
      Reg.WriteString("UserName", "QORVEX");
      Reg.WriteString("Password", "QORVEX");
    }
    InitApplication();
    Application->SetTerminated(false);
    SetManualClock(false);
    RegisterVeltraneClasses();
    InstallVeltraneHooks();
    SetMessageBoxHook([this](TMessageBoxRequest& R) {
      Boxes.push_back({R.Caption, R.Text, R.Type, R.Buttons});
      if (OnBox) OnBox(R);
      return BoxAnswer;
    });
  }
  void TearDown() override {
    for (const String& Name : Hooked) SetModalFormHook(Name, nullptr);
    delete frmLogin;
    for (auto It = Owned.rbegin(); It != Owned.rend(); ++It) delete *It;
    Owned.clear();
    SetMessageBoxHook(nullptr);
    Application->ProcessMessages();
    Application->SetTerminated(false);
    ResetRegistry();
    TSampleTest::TearDown();
  }

  // Answers every ShowModal of F's class through Fn while the test runs.
  template <class F, class Fn>
  void Hook(Fn Answer) {
    Hooked.push_back(F::StaticClass()->ClassName());
    SetModalFormHook<F>(Answer);
  }
  // A component freed after the test (in reverse order).
  template <class T>
  T* Keep(T* C) {
    Owned.push_back(C);
    return C;
  }

  // Logs User (password the same) on through the logon window and runs Body in
  // the main window while it is shown; it closes afterwards.
  void AsUser(const String& User, const std::function<void(TfrmMain*)>& Body) {
    if (!frmLogin) {
      Application->CreateForm(frmLogin);
      frmLogin->Show();
    }
    Hooked.push_back(TfrmMain::StaticClass()->ClassName());
    bool Shown = false;
    SetModalFormHook<TfrmMain>([&](TfrmMain* M) {
      Shown = true;
      Body(M);
      return mrCancel;
    });
    frmLogin->edUserName->SetText(UpperCase(User));
    frmLogin->edPassword->SetText(UpperCase(User));
    frmLogin->btnLoginClick(nullptr);
    SetModalFormHook(TfrmMain::StaticClass()->ClassName(), nullptr);
    EXPECT_TRUE(Shown) << "no main window for " << User;
  }

  std::unique_ptr<TOracleSession> Qorvex() { return Connect("QORVEX", "VELTRANE"); }
  std::vector<String> Rows(const String& SQL) {
    auto S = Qorvex();
    return sampletest::RowsOf(S.get(), SQL);
  }

  static void Key(BYTE Vk, char Ch = 0) {
    SimulateKey(Vk, true, Ch);
    SimulateKey(Vk, false);
    Application->ProcessMessages();
  }
  // Types Text into the focused control, key by key.
  static void Type(const String& Text) {
    for (char C : Text) {
      BYTE Vk = BYTE(C >= 'a' && C <= 'z' ? C - 'a' + 'A' : C);
      bool Shift = C >= 'A' && C <= 'Z';
      if (Shift) SimulateKey(VK_SHIFT, true);
      SimulateKey(Vk, true, C);
      SimulateKey(Vk, false);
      if (Shift) SimulateKey(VK_SHIFT, false);
    }
    Application->ProcessMessages();
  }
  // A click near the middle of C; successive clicks land apart, since two in
  // one place at a test's speed would make a double click.
  static void Click(TControl* C) {
    static int Turn = 0;
    int Dx = (Turn++ % 2) ? C->Width() / 4 : -C->Width() / 4;
    cctest::click(C, C->Width() / 2 + Dx, C->Height() / 2);
  }

  bool StoreConnection = true;
  String Sample;
  std::vector<TBox> Boxes;
  TModalResult BoxAnswer = mrOk;
  std::function<void(TMessageBoxRequest&)> OnBox;

private:
  std::vector<String> Hooked;
  std::vector<TComponent*> Owned;
};

}  // namespace apptest
