/*
 * Drives the in-place memo editor through window messages and checks what reaches its container.
 * MemoEdit builds a form, a TMemoHost on it and a TTestMemo inside the host; Open then puts text
 * in the host, loads it into the memo and shows it. The host records keys in two lists, those
 * given to its own KeyDown and those reported through DoEditKeyDown, and the tests tell from them
 * who handled a key.
 */
#include "treelist/dxExEdtr.h"

#include <gtest/gtest.h>

#include "platform/Forms.h"
#include "platform/WinControls.h"
#include "platform/tests/ControlsTestKit.h"

#include <vector>

namespace {

class TMemoHost : public TCustomdxContainer {
public:
  explicit TMemoHost(TComponent* owner) : TCustomdxContainer(owner) {}
  String Text;
  bool Modify = true;
  std::vector<Word> Keys;      // reached the container's own key handling
  std::vector<Word> Reported;  // reported through DoEditKeyDown
  String GetEditText() override { return Text; }
  bool CanEditModify() override { return Modify; }
  bool IsValidChar(char) override { return true; }
  void DoEditKeyDown(Word& key, TShiftState shift) override { Reported.push_back(key); }

protected:
  void KeyDown(Word& key, TShiftState shift) override {
    // Recorded before the base call, which gets the key by reference and could change it.
    Keys.push_back(key);
    TCustomdxContainer::KeyDown(key, shift);
  }
};

class TTestMemo : public TdxInplaceMemoEdit {
public:
  explicit TTestMemo(TComponent* owner) : TdxInplaceMemoEdit(owner) {}
  Integer GetScrollBars() override { return Bars; }
  bool GetWordWrap() override { return Wrap; }
  Integer Bars = 0;
  bool Wrap = true;
};

class MemoEdit : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Form = form(300, 200);
    Host = make<TMemoHost>(Form, 10, 10, 250, 150);
    Edit = new TTestMemo(Host);
    Edit->SetContainer(Host);
    Edit->SetParent(Host);
    Form->Show();
  }
  void Open(const String& text) {
    Host->Text = text;
    Edit->LoadFromContainer();
    Edit->ShowAtRect(TRect{10, 10, 200, 100});
  }
  void Key(Word vk) {
    SendMessage(Edit->Handle(), WM_KEYDOWN, vk, 0);
    SendMessage(Edit->Handle(), WM_KEYUP, vk, 0);
  }
  // With -1 and nothing selected, the edit control answers for the line that holds the caret.
  Integer CaretLine() { return Integer(SendMessage(Edit->Handle(), EM_LINEFROMCHAR, WPARAM(-1), 0)); }
  DWORD Style() { return DWORD(GetWindowLongPtr(Edit->Handle(), GWL_STYLE)); }
  TForm* Form;
  TMemoHost* Host;
  TTestMemo* Edit;
};

}  // namespace

TEST_F(MemoEdit, LoadsLineBreaksAsCrLfAndEscapeBringsThemBack) {
  // A Windows edit control breaks lines at CR LF, so a lone LF, a lone CR and an existing pair
  // must each end as one pair, giving four lines.
  Open("one\ntwo\rthree\r\nfour");
  EXPECT_EQ(Edit->GetText(), "one\r\ntwo\r\nthree\r\nfour");
  EXPECT_EQ(SendMessage(Edit->Handle(), EM_GETLINECOUNT, 0, 0), 4);
  SendMessage(Edit->Handle(), WM_CHAR, 'x', 0);
  Key(VK_ESCAPE);
  EXPECT_EQ(Edit->GetText(), "one\r\ntwo\r\nthree\r\nfour");
}

TEST_F(MemoEdit, ScrollBarsAndWordWrapMakeTheWindowAgain) {
  struct Case {
    Integer bars;
    bool wrap;
    // Style bits that must all be set, and bits that must all be clear.
    DWORD on, off;
  } cases[] = {
      {0, true, 0, ES_AUTOHSCROLL | WS_HSCROLL | WS_VSCROLL},
      {1, false, ES_AUTOHSCROLL | WS_HSCROLL, WS_VSCROLL},
      {2, true, WS_VSCROLL, ES_AUTOHSCROLL | WS_HSCROLL},
      {3, true, WS_HSCROLL | WS_VSCROLL, ES_AUTOHSCROLL},
  };
  for (const Case& c : cases) {
    Edit->Bars = c.bars;
    Edit->Wrap = c.wrap;
    Open("text");
    EXPECT_EQ(Style() & c.on, c.on) << c.bars;
    EXPECT_EQ(Style() & c.off, 0u) << c.bars;
    EXPECT_TRUE(Style() & ES_MULTILINE);
  }
}

TEST_F(MemoEdit, TheTextSitsInsideAMarginThatFollowsTheBorder) {
  Open("text");
  TRect r{};
  SendMessage(Edit->Handle(), EM_GETRECT, 0, LPARAM(&r));
  EXPECT_EQ(r, (TRect{2, 1, Edit->ClientWidth() - 2, Edit->ClientHeight()}));
  // dxebsSingle swaps the left and top margins, from 2 and 1 to 1 and 2, while the right one stays
  // 2.
  Edit->SetEditStyle(dxebsSingle);
  Edit->SetEditRect();
  SendMessage(Edit->Handle(), EM_GETRECT, 0, LPARAM(&r));
  EXPECT_EQ(r, (TRect{1, 2, Edit->ClientWidth() - 2, Edit->ClientHeight()}));
}

TEST_F(MemoEdit, EnterBreaksTheLineWhenItMayAndGoesToTheGridOtherwise) {
  Open("ab");
  SendMessage(Edit->Handle(), EM_SETSEL, 1, 1);
  Key(VK_RETURN);
  EXPECT_EQ(Edit->GetText(), "a\r\nb");
  EXPECT_TRUE(Host->Keys.empty());

  // Ctrl+Enter is the grid's.
  BYTE keys[256] = {};
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  Key(VK_RETURN);
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
  EXPECT_EQ(Host->Keys, std::vector<Word>{VK_RETURN});
  EXPECT_EQ(Edit->GetText(), "a\r\nb");

  // A read-only memo hands Enter to the grid; a container that refuses
  // changes keeps the text as it is.
  Host->Keys.clear();
  Edit->SetReadOnly(true);
  Key(VK_RETURN);
  EXPECT_EQ(Host->Keys, std::vector<Word>{VK_RETURN});
  Edit->SetReadOnly(false);
  Host->Modify = false;
  Host->Keys.clear();
  Key(VK_RETURN);
  // Here the memo keeps Enter to itself: the text does not change and the key does not go on to
  // the grid.
  EXPECT_TRUE(Host->Keys.empty());
  EXPECT_EQ(Edit->GetText(), "a\r\nb");
}

TEST_F(MemoEdit, ArrowsAndPageKeysMoveTheCaretNotTheGrid) {
  Open("one\ntwo\nthree");
  SendMessage(Edit->Handle(), EM_SETSEL, 0, 0);
  Key(VK_DOWN);
  EXPECT_EQ(CaretLine(), 1);
  Key(VK_DOWN);
  EXPECT_EQ(CaretLine(), 2);
  Key(VK_UP);
  EXPECT_EQ(CaretLine(), 1);
  Key(VK_NEXT);
  Key(VK_PRIOR);
  EXPECT_EQ(CaretLine(), 0);
  EXPECT_TRUE(Host->Keys.empty());
  // Keys the memo uses itself are still reported, in the order pressed.
  EXPECT_EQ(Host->Reported, (std::vector<Word>{VK_DOWN, VK_DOWN, VK_UP, VK_NEXT, VK_PRIOR}));
}
