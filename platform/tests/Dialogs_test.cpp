#include "platform/Dialogs.h"

#include <gtest/gtest.h>

#include "platform/tests/ControlsTestKit.h"
#include "platform/tests/TestFiles.h"

namespace {

using DialogsTest = ControlsTest;

// Restores the hook whatever a test does.
struct HookGuard {
  explicit HookGuard(TMessageBoxHook h) { SetMessageBoxHook(std::move(h)); }
  ~HookGuard() { SetMessageBoxHook(nullptr); }
};

std::vector<String> buttonNames(TForm* f) {
  std::vector<std::pair<int, String>> v;
  for (Integer i = 0; i < f->ControlCount(); ++i)
    if (dynamic_cast<TWinControl*>(f->Controls(i))) v.push_back({f->Controls(i)->Left(), f->Controls(i)->Name()});
  std::sort(v.begin(), v.end());
  std::vector<String> r;
  for (auto& [x, n] : v) r.push_back(n);
  return r;
}

TEST_F(DialogsTest, HookAnswersAMessageDialogBuiltAsOurForm) {
  TMessageBoxRequest seen;
  std::vector<String> buttons;
  HookGuard g([&](TMessageBoxRequest& r) {
    seen = r;
    buttons = buttonNames(r.Form);
    if (const char* dir = std::getenv("VELTRANE_PNG_DIR"); dir && r.Type == mtConfirmation) {
      r.Form->Show();
      Application->ProcessMessages();
      SaveWindowToPng(r.Form->Handle(), (String(dir) + "/confirm.png").c_str());
      r.Form->Hide();
    }
    return mrYes;
  });
  EXPECT_EQ(MessageDlg("Save the changes?", mtConfirmation, mbYesNoCancel), mrYes);
  EXPECT_EQ(seen.Caption, "Confirm");
  EXPECT_EQ(seen.Text, "Save the changes?");
  EXPECT_EQ(seen.Type, mtConfirmation);
  EXPECT_EQ(buttons, (std::vector<String>{"Yes", "No", "Cancel"}));

  struct Case {
    TMsgDlgType type;
    const char* caption;
  } const cases[] = {{mtWarning, "Warning"}, {mtError, "Error"}, {mtInformation, "Information"}};
  for (auto& c : cases) {
    MessageDlg("x", c.type, {mbOK});
    EXPECT_EQ(seen.Caption, c.caption);
    EXPECT_EQ(buttons, (std::vector<String>{"OK"}));
  }
  // The dialog is freed after the answer.
  EXPECT_EQ(Screen->CustomFormCount(), 0);
}

TEST_F(DialogsTest, MessageBoxMapsFlagsToButtonsAndAnswers) {
  struct Case {
    UINT flags;
    TModalResult hookAnswer;
    int expected;
    std::vector<String> buttons;
  } const cases[] = {
      {MB_YESNO | MB_ICONQUESTION, mrYes, IDYES, {"Yes", "No"}},
      {MB_OKCANCEL, mrCancel, IDCANCEL, {"OK", "Cancel"}},
      {MB_ABORTRETRYIGNORE, mrRetry, IDRETRY, {"Abort", "Retry", "Ignore"}},
      {MB_OK | MB_ICONHAND, mrOk, IDOK, {"OK"}},
  };
  for (auto& c : cases) {
    std::vector<String> buttons;
    String caption;
    HookGuard g([&](TMessageBoxRequest& r) {
      buttons = buttonNames(r.Form);
      caption = r.Caption;
      return c.hookAnswer;
    });
    EXPECT_EQ(Application->MessageBox("text", "Title", c.flags), c.expected);
    EXPECT_EQ(buttons, c.buttons);
    EXPECT_EQ(caption, "Title");
  }
}

TEST_F(DialogsTest, TheDrawnDialogAnswersKeysAndClicks) {
  // Nobody answers through the hook: Enter presses the default button.
  {
    HookGuard g([](TMessageBoxRequest& r) {
      r.Form->OnShow = [](TObject*) {
        SimulateKey(VK_RETURN, true);
        SimulateKey(VK_RETURN, false);
      };
      return mrNone;
    });
    EXPECT_EQ(MessageDlg("Go on?", mtConfirmation, {mbYes, mbNo}), mrYes);
  }
  // Esc presses the cancel button; a click on No answers No.
  {
    HookGuard g([](TMessageBoxRequest& r) {
      r.Form->OnShow = [](TObject*) {
        SimulateKey(VK_ESCAPE, true);
        SimulateKey(VK_ESCAPE, false);
      };
      return mrNone;
    });
    EXPECT_EQ(MessageDlg("Go on?", mtConfirmation, mbYesNoCancel), mrCancel);
  }
  // The underlined letter: N for No.
  {
    HookGuard g([](TMessageBoxRequest& r) {
      r.Form->OnShow = [](TObject*) {
        SimulateKey('N', true, 'n');
        SimulateKey('N', false);
      };
      return mrNone;
    });
    EXPECT_EQ(MessageDlg("Go on?", mtConfirmation, mbYesNoCancel), mrNo);
  }
  {
    HookGuard g([](TMessageBoxRequest& r) {
      auto* no = static_cast<TControl*>(r.Form->FindComponent("No"));
      r.Form->OnShow = [no](TObject*) {
        TPoint p = no->ClientToScreen({10, 10});
        SimulateClick(p.X, p.Y);
      };
      return mrNone;
    });
    EXPECT_EQ(MessageDlg("Go on?", mtConfirmation, mbYesNoCancel), mrNo);
  }
}

TEST_F(DialogsTest, InputQueryChangesTheValueOnlyOnOk) {
  String value = "old";
  {
    HookGuard g([](TMessageBoxRequest& r) {
      *r.Value = "typed";
      return mrOk;
    });
    EXPECT_TRUE(InputQuery("Name", "Your name:", value));
    EXPECT_EQ(value, "typed");
  }
  {
    HookGuard g([](TMessageBoxRequest& r) {
      *r.Value = "ignored";
      return mrCancel;
    });
    EXPECT_FALSE(InputQuery("Name", "Your name:", value));
    EXPECT_EQ(value, "typed");
    EXPECT_EQ(InputBox("Name", "Your name:", "default"), "default");
  }
  // Typed into the drawn edit and confirmed with Enter.
  {
    HookGuard g([](TMessageBoxRequest& r) {
      r.Form->OnShow = [](TObject*) {
        for (char ch : String("ab")) {
          SimulateKey(BYTE(std::toupper(ch)), true, ch);
          SimulateKey(BYTE(std::toupper(ch)), false);
        }
        SimulateKey(VK_RETURN, true);
        SimulateKey(VK_RETURN, false);
      };
      return mrNone;
    });
    String v = "x";
    EXPECT_TRUE(InputQuery("Name", "Your name:", v));
    EXPECT_EQ(v, "xab");
  }
}

TEST_F(DialogsTest, ShowMessageHasOneOkButtonAndTheApplicationTitle) {
  Application->SetTitle("Veltrane");
  TMessageBoxRequest seen;
  std::vector<String> buttons;
  HookGuard g([&](TMessageBoxRequest& r) {
    seen = r;
    buttons = buttonNames(r.Form);
    // The picture, for looking at.
    if (const char* dir = std::getenv("VELTRANE_PNG_DIR")) {
      r.Form->Show();
      Application->ProcessMessages();
      SaveWindowToPng(r.Form->Handle(), (String(dir) + "/message.png").c_str());
      r.Form->Hide();
    }
    return mrOk;
  });
  ShowMessage("No Drill-Down Data");
  EXPECT_EQ(seen.Caption, "Veltrane");
  EXPECT_EQ(seen.Text, "No Drill-Down Data");
  EXPECT_EQ(buttons, (std::vector<String>{"OK"}));
}

}  // namespace

namespace {

TEST_F(DialogsTest, WithoutAHookAndWithoutADisplayABoxTakesItsDefaultButton) {
  if (GetWindowBackendName() != "headless") GTEST_SKIP() << "someone could answer on a display";
  EXPECT_EQ(MessageDlg("Go on?", mtConfirmation, mbYesNoCancel), mrYes);
  EXPECT_EQ(Application->MessageBox("Sure?", "Title", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
  String v = "kept";
  EXPECT_TRUE(InputQuery("Name", "Your name:", v));
  EXPECT_EQ(v, "kept");
}

}  // namespace
