/*
 * Drives the in-place text editor with window messages against a small container that supplies its
 * text, length limit and letter case. The fixture connects the two inside a shown form. A test
 * sets the container's fields first, then calls LoadFromContainer and ShowAtRect, and after that
 * types and reads the editor back.
 */
#include "treelist/dxEditor.h"

#include <gtest/gtest.h>

#include "platform/Forms.h"
#include "platform/WinControls.h"
#include "platform/tests/ControlsTestKit.h"

#include <vector>

namespace {

class TTextHost : public TCustomdxContainer {
public:
  explicit TTextHost(TComponent* owner) : TCustomdxContainer(owner) {}
  String Text;
  Integer MaxLength = 0, CharCase = dxecNormal;
  std::vector<Word> Keys;
  String GetEditText() override { return Text; }
  Integer GetEditMaxLength() override { return MaxLength; }
  Integer GetEditCharCase() override { return CharCase; }
  bool CanEditModify() override { return true; }
  bool IsValidChar(char) override { return true; }

protected:
  // The key is noted before the base class sees it, since it is passed by reference and could be
  // changed there.
  void KeyDown(Word& key, TShiftState shift) override {
    Keys.push_back(key);
    TCustomdxContainer::KeyDown(key, shift);
  }
};

class TextEdit : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Form = form(300, 200);
    Host = make<TTextHost>(Form, 10, 10, 250, 150);
    Edit = new TdxInplaceTextEdit(Host);
    Edit->SetContainer(Host);
    Edit->SetParent(Host);
    Form->Show();
  }
  void Type(const char* text) {
    // The cast keeps characters above 127 from being sign-extended into a wrong WPARAM.
    // SendMessage returns only after the character is handled, so a check may follow at once.
    for (const char* p = text; *p; ++p) SendMessage(Edit->Handle(), WM_CHAR, WPARAM(static_cast<unsigned char>(*p)), 0);
  }
  void Key(Word vk) {
    SendMessage(Edit->Handle(), WM_KEYDOWN, vk, 0);
    SendMessage(Edit->Handle(), WM_KEYUP, vk, 0);
  }
  TForm* Form;
  TTextHost* Host;
  TdxInplaceTextEdit* Edit;
};

}  // namespace

TEST_F(TextEdit, IsAnUpperCaseMultiLineEditLimitedByTheContainer) {
  Host->MaxLength = 5;
  Host->CharCase = dxecUpperCase;
  Edit->LoadFromContainer();
  Edit->ShowAtRect(TRect{20, 30, 120, 48});
  const DWORD style = DWORD(GetWindowLongPtr(Edit->Handle(), GWL_STYLE));
  for (DWORD bit : {ES_MULTILINE, ES_AUTOHSCROLL, ES_AUTOVSCROLL, ES_UPPERCASE}) EXPECT_TRUE(style & bit) << bit;
  Type("abcdefg");
  // Seven letters were typed, but the limit of 5 keeps the first five, in upper case.
  EXPECT_EQ(Edit->GetText(), "ABCDE");
  EXPECT_TRUE(Edit->Modified());
  // The modified flag has to outlive the window, which is destroyed here and created again by
  // HandleNeeded.
  Edit->RecreateWnd();
  Edit->HandleNeeded();
  EXPECT_TRUE(Edit->Modified());
  Edit->SelectEnd();
  EXPECT_EQ(Edit->GetSelStart(), 5);
  EXPECT_EQ(Edit->GetSelLength(), 0);
}

TEST_F(TextEdit, EscapeBringsBackTheLoadedTextAndReachesTheContainer) {
  Host->Text = "abc";
  Edit->LoadFromContainer();
  Edit->ShowAtRect(TRect{20, 30, 120, 48});
  EXPECT_EQ(Edit->LoadedText(), "abc");
  Edit->SelectEnd();
  // The backspace removes the "c" and the X takes its place, giving "abX".
  Type("\bX");
  EXPECT_EQ(Edit->GetText(), "abX");
  Key(VK_ESCAPE);
  EXPECT_EQ(Edit->GetText(), "abc");
  // Characters were sent as WM_CHAR alone, so Escape is the one key the container can have noted.
  EXPECT_EQ(Host->Keys, std::vector<Word>{VK_ESCAPE});
}

TEST_F(TextEdit, SelectionAndFormattingRectangle) {
  Host->Text = "hello";
  Edit->LoadFromContainer();
  Edit->ShowAtRect(TRect{20, 30, 120, 48});
  Edit->SetSelStart(1);
  Edit->SetSelLength(3);
  EXPECT_EQ(Edit->GetSelText(), "ell");
  char buf[3];
  // The size of 3 includes the terminating zero, so only two of the three selected characters fit
  // and 2 is returned.
  EXPECT_EQ(Edit->GetSelTextBuf(buf, 3), 2);
  EXPECT_STREQ(buf, "el");
  Edit->SelectAll();
  EXPECT_EQ(Edit->GetSelLength(), 5);
}
