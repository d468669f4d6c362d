/*
 * Tests the check box and spin editors that sit over one cell of a host. The fixture's Editor
 * function creates one, loads it from the host's value and shows it; the tests then send keys,
 * clicks or timer time and look at the text. The test classes answer the editors' questions about
 * limits, styles and modes from public fields, so a test can change them while the editor is open.
 * The host records the keys that an editor passes on, and a hook counts beeps.
 */
#include "treelist/dxEditor.h"

#include <gtest/gtest.h>

#include "platform/Forms.h"
#include "platform/WinControls.h"
#include "platform/tests/CommonControlsTestKit.h"

namespace {

class TEditHost : public TCustomdxContainer {
public:
  explicit TEditHost(TComponent* owner) : TCustomdxContainer(owner) {}
  String GetEditText() override { return Value; }
  bool CanEditModify() override { return true; }
  bool IsValidChar(char) override { return true; }
  String Value;
  std::vector<Word> Keys;

protected:
  // Keys that the editor uses itself never get here, so an empty list proves that it kept them.
  void KeyDown(Word& key, TShiftState shift) override { Keys.push_back(key); }
};

// A check box whose state is the text "0", "1" or anything else (grayed).
class TTestCheckEdit : public TdxInplaceCheckEdit {
public:
  explicit TTestCheckEdit(TComponent* owner) : TdxInplaceCheckEdit(owner) {}
  Integer GetStateByValue(const String& text) override { return text == "0" ? 0 : text == "1" ? 1 : 2; }
  bool GetBorder3D() override { return Border3D; }
  TdxShowNullFieldStyle GetShowNullFieldStyle() override { return NullStyle; }
  // Does not look at the read-only state, so the editor must check it before calling. Anything but
  // "1" becomes "1", the grayed state included.
  void Toggle() override {
    Toggles++;
    SetText(GetText() == "1" ? "0" : "1");
    Invalidate();
  }
  bool Border3D = false;
  TdxShowNullFieldStyle NullStyle = nsGrayedChecked;
  Integer Toggles = 0;
};

class TTestSpinEdit : public TdxInplaceSpinEdit {
public:
  explicit TTestSpinEdit(TComponent* owner) : TdxInplaceSpinEdit(owner) {}
  Extended GetMinValue() override { return Min; }
  Extended GetMaxValue() override { return Max; }
  Extended GetIncrement() override { return Increment; }
  bool GetIsFloat() override { return Float; }
  bool GetUseCtrlIncrement() override { return CtrlIncrement; }
  bool GetEditorEnabled() override { return Enabled; }
  // Steps are held between Min and Max only while the two differ; equal values mean no limits.
  Extended Min = 0, Max = 10, Increment = 1;
  bool Float = false, CtrlIncrement = false, Enabled = true;
};

class EditorsTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Form = form(400, 240, 40, 40);
    Host = make<TEditHost>(Form, 10, 10, 380, 220);
    Form->Show();
    // Installed after the form is shown, so beeps during the set-up are not counted.
    OldHook = SetMessageBeepHook([this](UINT) { Beeps++; });
  }
  void TearDown() override {
    SetMessageBeepHook(OldHook);
    ControlsTest::TearDown();
  }
  template <class T>
  T* Editor(const String& value, TRect at) {
    // The order matters: the editor needs its container before it can load, and the host needs its
    // value before the editor reads it.
    auto* e = new T(Host);
    e->SetContainer(Host);
    e->SetParent(Host);
    Host->Value = value;
    e->LoadFromContainer();
    e->ShowAtRect(at);
    Application->ProcessMessages();
    return e;
  }
  // The key goes to whichever window has the focus, so a test calls SetFocus on its editor first.
  static void Key(BYTE vk, bool ctrl = false) {
    if (ctrl) SimulateKey(VK_CONTROL, true);
    SimulateKey(vk, true);
    SimulateKey(vk, false);
    if (ctrl) SimulateKey(VK_CONTROL, false);
    Application->ProcessMessages();
  }
  TForm* Form;
  TEditHost* Host;
  int Beeps = 0;
  TMessageBeepHook OldHook;
};

using CheckEdit = EditorsTest;
using SpinEdit = EditorsTest;

// The state flags of the check frame control the editor drew into a recording DC.
UINT DrawnCheckFlags(TdxInplaceCheckEdit* edit) {
  HDC dc = CreateRecordingDC();
  edit->PaintWindow(dc);
  // This value stays when no frame control was drawn, and it equals none of the expected flag
  // sets. If there are several calls, the last one counts.
  UINT flags = UINT(-1);
  for (const String& call : GetDCRecording(dc))
    if (call.rfind("DrawFrameControl(", 0) == 0) {
      // The flags are the last argument, so the number follows the last comma. stoul skips blanks
      // before it and stops at the first character that is no digit.
      size_t comma = call.rfind(',');
      flags = UINT(std::stoul(call.substr(comma + 1)));
    }
  DeleteDC(dc);
  return flags;
}

}  // namespace

TEST_F(CheckEdit, StatesDrawTheirCheckFrameFlags) {
  EXPECT_EQ(CheckWidth(), 13);
  EXPECT_EQ(CheckHeight(), 13);
  auto* edit = Editor<TTestCheckEdit>("x", TRect{20, 20, 120, 40});
  struct Case {
    const char* value;
    TdxShowNullFieldStyle null;
    bool border3D;
    // The null style matters only for a text that is neither "0" nor "1", and a 3D border takes
    // DFCS_FLAT away.
    UINT flags;
  } cases[] = {
      {"x", nsGrayedChecked, false, DFCS_BUTTONCHECK | DFCS_BUTTON3STATE | DFCS_CHECKED | DFCS_FLAT},
      {"x", nsInactive, false, DFCS_BUTTONCHECK | DFCS_BUTTON3STATE | DFCS_INACTIVE | DFCS_FLAT},
      {"x", nsUnchecked, false, DFCS_BUTTONCHECK | DFCS_BUTTON3STATE | DFCS_FLAT},
      {"1", nsGrayedChecked, false, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_FLAT},
      {"0", nsGrayedChecked, false, DFCS_BUTTONCHECK | DFCS_FLAT},
      {"1", nsGrayedChecked, true, DFCS_BUTTONCHECK | DFCS_CHECKED},
  };
  for (const Case& c : cases) {
    edit->SetText(c.value);
    edit->NullStyle = c.null;
    edit->Border3D = c.border3D;
    EXPECT_EQ(DrawnCheckFlags(edit), c.flags) << c.value << " " << int(c.null) << " " << c.border3D;
  }
  LRESULT code = edit->Perform(WM_GETDLGCODE, 0, 0);
  // Only these two bits are compared, so the editor may ask for more.
  EXPECT_EQ(code & (DLGC_WANTARROWS | DLGC_WANTALLKEYS), LRESULT(DLGC_WANTARROWS | DLGC_WANTALLKEYS));
}

TEST_F(CheckEdit, SpaceAndClicksToggleUnlessReadOnlyOrReleasedOutside) {
  auto* edit = Editor<TTestCheckEdit>("0", TRect{20, 20, 120, 40});
  edit->SetFocus();
  SimulateKey(VK_SPACE, true);
  Application->ProcessMessages();
  // Space presses the box on key-down and toggles it on key-up, which is why the count is checked
  // only after the release.
  EXPECT_TRUE(edit->Pressed());
  EXPECT_EQ(DrawnCheckFlags(edit) & DFCS_PUSHED, UINT(DFCS_PUSHED));
  SimulateKey(VK_SPACE, false);
  Application->ProcessMessages();
  EXPECT_FALSE(edit->Pressed());
  EXPECT_EQ(edit->Toggles, 1);
  EXPECT_EQ(edit->GetText(), "1");
  // Pressed inside, released outside: no toggle.
  cctest::press(edit->ClientToScreen(TPoint{50, 10}), true);
  EXPECT_TRUE(edit->Tracking());
  // The editor is 20 pixels high, so y = 60 is well below it.
  cctest::moveTo(edit->ClientToScreen(TPoint{50, 60}));
  EXPECT_FALSE(edit->Pressed());
  cctest::press(edit->ClientToScreen(TPoint{50, 60}), false);
  EXPECT_EQ(edit->Toggles, 1);
  cctest::click(edit, 50, 10);
  EXPECT_EQ(edit->Toggles, 2);
  // The click that opened the editor toggles too.
  edit->ClickEdit();
  EXPECT_EQ(edit->Toggles, 3);
  edit->SetReadOnly(true);
  Key(VK_SPACE);
  cctest::click(edit, 50, 10);
  EXPECT_EQ(edit->Toggles, 3);
}

TEST_F(SpinEdit, StepsStayInsideTheLimitsUnlessTheyAreEqual) {
  auto* spin = Editor<TTestSpinEdit>("9", TRect{20, 20, 140, 40});
  EXPECT_EQ(spin->ButtonWidth(), GetSystemMetrics(SM_CXVSCROLL) - 1);
  EXPECT_EQ(spin->EditMask(), "");
  spin->SetFocus();
  Key(VK_UP);
  EXPECT_EQ(spin->GetText(), "10");
  // The step to 11 is cut back to the maximum of 10.
  Key(VK_UP);
  EXPECT_EQ(spin->GetText(), "10");
  Key(VK_DOWN);
  EXPECT_EQ(spin->GetText(), "9");
  EXPECT_TRUE(Host->Keys.empty());
  // Stepping with the keys does not set the modified flag.
  EXPECT_FALSE(spin->GetModified());
  // Unreadable text counts as the minimum; equal limits do not clamp.
  spin->SetText("abc");
  // "abc" counts as 0, and 0 - 1 is cut back to the minimum of 0.
  Key(VK_DOWN);
  EXPECT_EQ(spin->GetText(), "0");
  // With both limits at 0 the same step now goes through to -1.
  spin->Min = spin->Max = 0;
  Key(VK_DOWN);
  EXPECT_EQ(spin->GetText(), "-1");
  // Float mode: the text is written again as a number of up to 15 digits.
  spin->SetText("2.5");
  spin->Increment = 0.25;
  spin->SetIsFloat(true);
  EXPECT_EQ(spin->GetText(), "2.5");
  Key(VK_UP);
  EXPECT_EQ(spin->GetText(), "2.75");
  spin->SetIsFloat(false);
  // "2.75" is no whole number, so it counts as unreadable and gives the minimum, here 0; it is
  // neither rounded to 3 nor cut to 2.
  EXPECT_EQ(spin->GetText(), "0");
  // With the Ctrl increment, a plain Up is the grid's; Ctrl+Up steps.
  spin->CtrlIncrement = true;
  spin->Increment = 1;
  spin->SetText("4");
  Key(VK_UP);
  EXPECT_EQ(spin->GetText(), "4");
  // One entry only: the plain Up went to the host and the text stayed "4".
  EXPECT_EQ(Host->Keys, std::vector<Word>{VK_UP});
  Key(VK_UP, true);
  EXPECT_EQ(spin->GetText(), "5");
}

TEST_F(SpinEdit, ReadOnlyStepsAndRefusedCharactersBeep) {
  auto* spin = Editor<TTestSpinEdit>("5", TRect{20, 20, 140, 40});
  spin->SetFocus();
  spin->SelectEnd();
  SimulateKey('A', true, 'a');
  SimulateKey('A', false);
  SimulateKey('7', true, '7');
  SimulateKey('7', false);
  Application->ProcessMessages();
  EXPECT_EQ(Beeps, 1);
  // The refused "a" made the beep. 57 is above the maximum of 10, so the limits hold for steps but
  // not for typed digits.
  EXPECT_EQ(spin->GetText(), "57");
  EXPECT_TRUE(spin->IsValidSpinChar('-'));
  EXPECT_FALSE(spin->IsValidSpinChar('.'));
  spin->Float = true;
  // The changed float setting is followed by a load before it is checked. The load also brings the
  // text back to the host's "5", which the last check of this test expects.
  spin->LoadFromContainer();
  EXPECT_TRUE(spin->IsValidSpinChar(DecimalSeparator));
  spin->Enabled = false;
  EXPECT_FALSE(spin->IsValidSpinChar('1'));
  // With typing switched off even Backspace (8) is refused, while Ctrl+C (3) still passes, so the
  // text can be copied.
  EXPECT_FALSE(spin->IsValidSpinChar(8));
  EXPECT_TRUE(spin->IsValidSpinChar(3));
  spin->Enabled = true;
  spin->SetReadOnly(true);
  Beeps = 0;
  Key(VK_UP);
  // A step on a read-only editor beeps and leaves the text alone.
  EXPECT_EQ(Beeps, 1);
  EXPECT_EQ(spin->GetText(), "5");
}

TEST_F(SpinEdit, AHeldButtonStepsAtOnceThenAfter400AndEvery100Milliseconds) {
  // With the manual clock, time passes only through RunMessagesFor, so the checks at 399 and 400
  // milliseconds are exact.
  SetManualClock(true);
  auto* spin = Editor<TTestSpinEdit>("0", TRect{20, 20, 140, 44});
  spin->Max = 100;
  TRect r;
  spin->GetButtonRect(r);
  // The two points lie near the top and the bottom of the button area, one in each half.
  const TPoint up = spin->ClientToScreen(TPoint{(r.Left + r.Right) / 2, r.Top + 2});
  const TPoint down = spin->ClientToScreen(TPoint{(r.Left + r.Right) / 2, r.Bottom - 2});
  cctest::press(up, true);
  EXPECT_TRUE(spin->UpPressed());
  EXPECT_EQ(spin->GetText(), "1");
  RunMessagesFor(399);
  EXPECT_EQ(spin->GetText(), "1");
  RunMessagesFor(1);
  EXPECT_EQ(spin->GetText(), "2");
  RunMessagesFor(300);
  // Three more steps at 100 milliseconds each: 2 + 3 = 5.
  EXPECT_EQ(spin->GetText(), "5");
  // Over the other half nothing is pressed and the steps pause; back over its own they go on.
  cctest::moveTo(down);
  EXPECT_FALSE(spin->UpPressed());
  EXPECT_FALSE(spin->DownPressed());
  RunMessagesFor(300);
  EXPECT_EQ(spin->GetText(), "5");
  cctest::press(down, false);
  EXPECT_FALSE(spin->Tracking());
  // Longer than the first delay of 400, so a timer left running after the release would show up as
  // a step.
  RunMessagesFor(500);
  EXPECT_EQ(spin->GetText(), "5");
  cctest::press(down, true);
  EXPECT_TRUE(spin->DownPressed());
  // The press steps down at once, from 5 to 4, and the release before the first delay leaves it at
  // that single step.
  EXPECT_EQ(spin->GetText(), "4");
  cctest::press(down, false);
  EXPECT_FALSE(spin->DownPressed());
  RunMessagesFor(500);
  EXPECT_EQ(spin->GetText(), "4");
}
