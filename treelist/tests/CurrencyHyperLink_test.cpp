/*
 * Checks the in-place editors for currency values and for links by sending them characters,
 * pastes, keys and clicks, then reading back the text, the selection, the beeps and the commands
 * started. A currency test opens a text, places the caret and types or pastes, or calls
 * ValidateEdit directly. Tests that open a link first create a LauncherRecorder, which stands in
 * for the shell launcher as long as it lives, so that the command is recorded and nothing is
 * started.
 */
#include "treelist/dxExEdtr.h"

#include <gtest/gtest.h>

#include "platform/Clipbrd.h"
#include "platform/ShellApi.h"
#include "platform/SysUtils.h"
#include "treelist/tests/CellEditorTestKit.h"
#include "platform/tests/TestFiles.h"

#include <filesystem>
#include <fstream>

namespace {

class TLimitedCurrencyEdit : public TdxInplaceCurrencyEdit {
public:
  explicit TLimitedCurrencyEdit(TComponent* owner) : TdxInplaceCurrencyEdit(owner) {}
  // The limits come from plain fields, so a test can change them between two validations. Both
  // start at 0, and equal limits mean no clamping.
  Extended GetMinValue() override { return Min; }
  Extended GetMaxValue() override { return Max; }
  Extended Min = 0, Max = 0;
};

// Edit needs the using declaration below, because a name from a base class that depends on TEdit
// is not found by itself.
template <class TEdit>
class EditorTest : public CellEditorTest<TEdit> {
protected:
  using CellEditorTest<TEdit>::Edit;
  void Type(const char* text) {
    // Each character is a message of its own, so a refused one does not stop those after it. The
    // cast keeps bytes above 127 from turning into huge values through sign extension.
    for (const char* p = text; *p; ++p) SendMessage(Edit->Handle(), WM_CHAR, WPARAM(static_cast<unsigned char>(*p)), 0);
  }
  // Equal start and end set the caret without selecting anything.
  void Caret(Integer at) { SendMessage(Edit->Handle(), EM_SETSEL, WPARAM(at), at); }
};

using CurrencyEdit = EditorTest<TLimitedCurrencyEdit>;
using HyperLinkEdit = EditorTest<TdxInplaceHyperLinkEdit>;

}  // namespace

TEST_F(CurrencyEdit, KeysKeepTheTextANumberWithItsDecimals) {
  struct Case {
    const char* text;
    Integer caret;
    const char* typed;
    const char* result;
    int beeps;
  } cases[] = {
      {"12.34", 5, "5", "12.34", 1},     // a third decimal
      {"12.34", 0, "5", "512.34", 0},    // digits before the separator
      {"12.34", 2, "7", "127.34", 0},
      {"1.5E3", 3, "2", "1.52E3", 0},    // only the digits before the E are decimals
      {"1.52E3", 4, "2", "1.52E3", 1},
      {"1.5E3", 5, "9", "1.5E39", 0},
      {"", 0, "-", "-", 0},              // a minus may start the text
      {"", 0, "-5", "-5", 0},
      {"5", 1, "x", "5", 1},             // not a number character
      {"5", 1, ",257", "5.25", 1},       // "," is the separator; a third decimal refused
      {"5", 1, "..", "5.", 1},           // one separator only
      {"", 0, "12,5", "12.5", 0},
  };
  for (const Case& c : cases) {
    Open(c.text);
    Caret(c.caret);
    // Cleared after opening, so that only refused keys are counted.
    beeps = 0;
    // Typing ",257" after "5" shows the steps: "5.", "5.2", "5.25", and then the 7 is refused with
    // one beep.
    Type(c.typed);
    EXPECT_EQ(Edit->GetText(), c.result) << c.text << " + " << c.typed;
    EXPECT_EQ(beeps, c.beeps) << c.text << " + " << c.typed;
  }
}

TEST_F(CurrencyEdit, ValidationClampsOnlyBetweenDifferentLimits) {
  struct Case {
    Extended min, max;
    const char* text;
    const char* result;
  } cases[] = {
      {1, 10, "25", "10"}, {1, 10, "abc", "1"}, {1, 10, "0.5", "1"}, {1, 10, "2.5", "2.5"},
      {0, 0, "25", "25"},  {0, 0, "abc", "0"},  {0, 0, "0.1", "0.1"}, {0, 0, "123456789.123456789", "123456789.123457"},
  };
  for (const Case& c : cases) {
    Edit->Min = c.min;
    Edit->Max = c.max;
    Open(c.text);
    // Text that is no number counts as 0 and is then clamped: "abc" gives 1 within 1 to 10, and 0
    // when both limits are 0. The result is written with 15 significant digits, which cuts
    // 123456789.123456789 to 123456789.123457.
    Edit->ValidateEdit();
    EXPECT_EQ(Edit->GetText(), c.result) << c.text << " in " << c.min << ".." << c.max;
  }
}

TEST_F(CurrencyEdit, APasteThatIsNoNumberIsUndone) {
  Open("12");
  Caret(2);
  Clipboard()->SetAsText("abc");
  // The paste would give "12abc", so the old text comes back with all of it selected.
  Edit->Perform(WM_PASTE, 0, 0);
  EXPECT_EQ(Edit->GetText(), "12");
  EXPECT_EQ(Edit->GetSelStart(), 0);
  EXPECT_EQ(Edit->GetSelLength(), 2);
  // The caret is set again because the whole text is still selected, and the 5 would replace it
  // instead of following it.
  Caret(2);
  Clipboard()->SetAsText("5");
  Edit->Perform(WM_PASTE, 0, 0);
  EXPECT_EQ(Edit->GetText(), "125");
  EXPECT_EQ(Edit->GetSelLength(), 3);
  // A read-only editor takes no paste.
  Edit->SetReadOnly(true);
  Edit->Perform(WM_PASTE, 0, 0);
  EXPECT_EQ(Edit->GetText(), "125");
}

namespace {

struct LauncherRecorder {
  LauncherRecorder() {
    // The lambda keeps a pointer to this object, so the destructor has to put the previous
    // launcher back. Returning true reports a successful start to the caller.
    Previous = SetShellLauncher([this](const std::vector<std::string>& argv, const std::string&) {
      Calls.push_back(argv);
      return true;
    });
  }
  ~LauncherRecorder() { SetShellLauncher(Previous); }
  TShellLauncher Previous;
  std::vector<std::vector<std::string>> Calls;
};

}  // namespace

TEST_F(HyperLinkEdit, LoadsAsABlueUnderlinedLinkOnWhiteWithTheHand) {
  // The host is made bold to show that the editor sets its own style: underlined only, with
  // nothing taken over from the host.
  Host->Font()->SetStyle(TFontStyles{fsBold});
  Open("http://x");
  EXPECT_EQ(Edit->Font()->Color(), clBlue);
  EXPECT_EQ(Edit->Font()->Style(), TFontStyles{fsUnderline});
  EXPECT_EQ(ColorToRGB(Edit->Color()), ColorToRGB(clWhite));
  ASSERT_NE(Screen->Cursors(crdxHandPoint), nullptr);
  EXPECT_NE(Screen->Cursors(crdxHandPoint), Screen->Cursors(crDefault));
  Edit->Perform(WM_SETCURSOR, WPARAM(Edit->Handle()), HTCLIENT);
  EXPECT_EQ(GetCursor(), Screen->Cursors(crdxHandPoint));
  // The colour serves the picture saved next; nothing is checked after it.
  Host->SetColor(clBtnFace);
  cctest::savePng(Form, "treelist-hyperlink-editor.png");
}

TEST_F(HyperLinkEdit, CtrlEnterOpensTheLinkWithoutABreak) {
  LauncherRecorder launcher;
  Open("http://x");
  Edit->SetFocus();
  SimulateKey(VK_CONTROL, true);
  // Return goes down while Ctrl is still held. The unchanged text below shows that the key put no
  // line break into it.
  SimulateKey(VK_RETURN, true);
  SimulateKey(VK_RETURN, false);
  SimulateKey(VK_CONTROL, false);
  Application->ProcessMessages();
  ASSERT_EQ(launcher.Calls.size(), 1u);
  EXPECT_EQ(launcher.Calls[0], (std::vector<std::string>{"xdg-open", "http://x"}));
  EXPECT_EQ(Edit->GetText(), "http://x");
  // A click in the editor opens it as well.
  cctest::click(Edit, 10, 5);
  EXPECT_EQ(launcher.Calls.size(), 2u);
}

TEST_F(HyperLinkEdit, BlanksOrAProgramOpenNothing) {
  LauncherRecorder launcher;
  TTestDir dir;
  std::filesystem::path program = dir.Path() / "run.sh";
  std::ofstream(program) << "#!/bin/sh\n";
  // The execute permission comes with owner_all, so the script counts as a program.
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  std::filesystem::path page = dir.Path() / "page.htm";
  std::ofstream(page) << "<html></html>";
  for (String text : {String("   "), String(""), String(program.string())}) {
    Open(text);
    // Blank and empty texts do nothing, silently. The script is the only one of the three that
    // beeps, hence the single beep expected below.
    Edit->DoStart();
  }
  EXPECT_TRUE(launcher.Calls.empty());
  EXPECT_EQ(beeps, 1);  // the program is refused audibly
  // A document next to it opens, as one argument.
  Open(page.string());
  Edit->DoStart();
  ASSERT_EQ(launcher.Calls.size(), 1u);
  EXPECT_EQ(launcher.Calls[0], (std::vector<std::string>{"xdg-open", page.string()}));
}

TEST_F(HyperLinkEdit, ASingleClickOpensOnlyWhenAsked) {
  struct TSingleClickEdit : TdxInplaceHyperLinkEdit {
    using TdxInplaceHyperLinkEdit::TdxInplaceHyperLinkEdit;
    bool GetSingleClick() override { return Single; }
    bool Single = false;
  };
  LauncherRecorder launcher;
  // This editor is made by hand instead of by the fixture, so it needs its container, parent and
  // text before it can be clicked. The host owns it.
  auto* edit = new TSingleClickEdit(Host);
  edit->SetContainer(Host);
  edit->SetParent(Host);
  Host->Text = "mailto:dba@example.com";
  edit->LoadFromContainer();
  // ClickEdit asks GetSingleClick each time, so the same editor opens the link once Single is set.
  edit->ClickEdit();
  EXPECT_TRUE(launcher.Calls.empty());
  edit->Single = true;
  edit->ClickEdit();
  EXPECT_EQ(launcher.Calls.size(), 1u);
}
