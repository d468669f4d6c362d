#include "toolkit/dccommon.h"

#include "platform/tests/ControlsTestKit.h"

namespace {

// Ctrl+K (state 0 -> 1, no handler), then B in state 1 runs the command; a
// binding for Enter shows which Enter presses reach the table.
class TKeyedControl : public TDCCustomControl {
  DECLARE_CLASS(TKeyedControl, TDCCustomControl)
  explicit TKeyedControl(TComponent* Owner) : TDCCustomControl(Owner) {}
  int Runs = 0;
  int Enters = 0;
  std::vector<TDCShiftState> EnterShifts;
  String Typed;
  int DefaultInits = 0;
  void Run() { Runs++; }
  void Enter() { Enters++; }
  void InitDefaultKeyBindings() override {
    DefaultInits++;
    TDCCustomControl::KeyList()->AddBinding('K', dcssCtrl, TKeyCommand(), 0, 1);
    TDCCustomControl::KeyList()->AddBinding('B', 0, TKeyCommand(this, &TKeyedControl::Run), 1, 0);
    TDCCustomControl::KeyList()->AddKey(VK_RETURN, 0, TKeyCommand(this, &TKeyedControl::Enter));
  }
  bool ProcessChar(char Ch) override {
    Typed += Ch;
    return true;
  }
};
IMPLEMENT_CLASS(TKeyedControl, p) {}

class TKeyedDescendant : public TKeyedControl {
  DECLARE_CLASS(TKeyedDescendant, TKeyedControl)
  explicit TKeyedDescendant(TComponent* Owner) : TKeyedControl(Owner) {}
};
IMPLEMENT_CLASS(TKeyedDescendant, p) {}

int BriefRuns = 0;
void BriefScheme(TObject* Control) {
  BriefRuns++;
  static_cast<TDCCustomControl*>(Control)->KeyList()->AddKey('Q', 0, TKeyCommand());
}

void Key(BYTE Vk, bool Ctrl = false) {
  if (Ctrl) SimulateKey(VK_CONTROL, true);
  SimulateKey(Vk, true);
  SimulateKey(Vk, false);
  if (Ctrl) SimulateKey(VK_CONTROL, false);
  Application->ProcessMessages();
}

class CustomControlTest : public ControlsTest {
protected:
  TKeyedControl* Focused() {
    TForm* f = form();
    auto* c = make<TKeyedControl>(f, 10, 10, 100, 60);
    f->Show();
    c->SetFocus();
    Application->ProcessMessages();
    return c;
  }
};

}  // namespace

TEST_F(CustomControlTest, ATwoKeySequenceRunsItsCommandAndTypesNothing) {
  TKeyedControl* c = Focused();
  Key('K', true);
  EXPECT_EQ(c->KeyState(), 1);
  Key('B');
  EXPECT_EQ(c->Runs, 1);
  EXPECT_EQ(c->KeyState(), 0);
  EXPECT_EQ(c->Typed, "");

  // A second key without a binding ends the sequence and runs nothing.
  Key('K', true);
  Key('C');
  EXPECT_EQ(c->Runs, 1);
  EXPECT_EQ(c->KeyState(), 0);
  // At rest a plain key types.
  Key('B');
  EXPECT_EQ(c->Runs, 1);
  EXPECT_EQ(c->Typed.find('b') != String::npos, true);
}

TEST_F(CustomControlTest, EnterWithoutWantReturnsReachesTheTableOnlyWithCtrl) {
  TKeyedControl* c = Focused();
  Key(VK_RETURN);
  EXPECT_EQ(c->Enters, 1);
  c->SetWantReturns(false);
  Key(VK_RETURN);
  EXPECT_EQ(c->Enters, 1);
  // Ctrl+Enter finds the plain Enter binding: the shift state is taken as empty.
  Key(VK_RETURN, true);
  EXPECT_EQ(c->Enters, 2);
}

TEST_F(CustomControlTest, DialogCodesFollowWantTabsAndWantReturns) {
  TKeyedControl* c = Focused();
  EXPECT_EQ(c->Perform(WM_GETDLGCODE, 0, 0), 0x85);
  c->SetWantTabs(true);
  EXPECT_EQ(c->Perform(WM_GETDLGCODE, 0, 0), 0x87);
  c->SetWantTabs(false);
  c->SetWantReturns(false);
  EXPECT_EQ(c->Perform(WM_GETDLGCODE, 0, 0), 0x81);
}

TEST_F(CustomControlTest, ASchemeOfTheBaseClassServesADescendant) {
  RegisterKeyboardClass(TKeyedControl::StaticClass(), "Brief", &BriefScheme);
  TForm* f = form();
  auto* c = make<TKeyedDescendant>(f, 0, 0, 50, 50);
  EXPECT_EQ(c->KeyList()->Count(), 3);  // the default bindings, made on first use
  EXPECT_EQ(c->DefaultInits, 1);
  c->SetKeyMapping("brief");
  EXPECT_EQ(c->KeyboardInitProc(), &BriefScheme);
  EXPECT_EQ(BriefRuns, 1);
  ASSERT_EQ(c->KeyList()->Count(), 1);
  EXPECT_EQ(c->KeyList()->Items(0)->Key, 'Q');
  // An unknown scheme falls back to the default bindings.
  c->SetKeyMapping("Nothing");
  EXPECT_EQ(c->KeyboardInitProc(), nullptr);
  EXPECT_EQ(c->DefaultInits, 2);
}

TEST_F(CustomControlTest, AKeyThatEndsASequenceIsNotLookedUpAgainAtRest) {
  TKeyedControl* c = Focused();
  // B at rest runs what B in state 1 runs only when bound at rest as well.
  c->KeyList()->AddKey('B', dcssCtrl, TKeyCommand(c, &TKeyedControl::Run));
  Key('K', true);
  EXPECT_EQ(c->KeyState(), 1);
  // Ctrl's own key-down (pressed anew for the second key) leaves the sequence running.
  Key('B', true);
  EXPECT_EQ(c->KeyState(), 0);
  EXPECT_EQ(c->Runs, 0);
  Key('B', true);
  EXPECT_EQ(c->Runs, 1);
}
