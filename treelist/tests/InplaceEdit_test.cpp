/*
 * Checks the agreement between an in-place editor and its container: who gets a key or character
 * first, what needs permission to modify, and when showing counts as a fresh start. A test
 * container gives answers set by the test and logs the input it is handed, while a test editor
 * logs what gets through to its own handlers. Comparing the two logs tells where a key went. Some
 * tests call the key methods directly; those about column changes, double clicks and pending
 * characters send or post real window messages. The last test covers turning text into a date.
 */
#include "treelist/dxCntner.h"

#include <gtest/gtest.h>

#include "platform/Forms.h"
#include "platform/SysUtils.h"
#include "platform/tests/ControlsTestKit.h"

#include <vector>

namespace {

// A container whose answers the test sets, logging the keys it is handed.
class TTestContainer : public TCustomdxContainer {
public:
  explicit TTestContainer(TComponent* owner) : TCustomdxContainer(owner) {}
  // The defaults let the editor modify and accept every character; a test turns one answer round
  // to see its effect.
  bool Modify = true, ValidChars = true, Immediate = false, Tabs = false, ColumnChanged = false;
  Integer Border = dxebsNone;
  std::vector<Word> Keys;
  std::vector<char> Chars;
  Integer ValueChanges = 0;
  bool CanEditModify() override { return Modify; }
  bool IsValidChar(char) override { return ValidChars; }
  bool IsImmediateEditor() override { return Immediate; }
  bool IsTabsNavigation() override { return Tabs; }
  bool IsEditColumnChanged() override { return ColumnChanged; }
  Integer GetEditBorderStyle() override { return Border; }
  void EditValueChanged() override { ValueChanges++; }

protected:
  void KeyDown(Word& key, TShiftState shift) override {
    // Logged before the base class runs, because a handler there may set the key to 0 and the log
    // would lose it.
    Keys.push_back(key);
    TCustomdxContainer::KeyDown(key, shift);
  }
  void KeyPress(char& key) override {
    Chars.push_back(key);
    TCustomdxContainer::KeyPress(key);
  }
};

// An editor that records what the protocol asks of it.
class TTestEdit : public TdxInplaceEdit {
public:
  explicit TTestEdit(TComponent* owner) : TdxInplaceEdit(owner) {}
  using TdxInplaceEdit::KeyDown;
  using TdxInplaceEdit::KeyPress;
  Integer Style = dxebsNone, AfterShows = 0, SelectAlls = 0, SelectEnds = 0;
  // An empty rectangle, which no point can hit: X would have to be at least -1 and also below -1.
  TRect Button{-1, -1, -1, -1};
  // Filled by the handlers set in SetUp, so a key stands here when it has passed the container and
  // the editor's own checks.
  std::vector<Word> OwnKeys;
  std::vector<char> OwnChars;
  std::vector<UINT> Private;
  Integer GetEditStyle() override { return Style; }
  void SetEditStyle(Integer style) override { Style = style; }
  void AfterShowEdit() override { AfterShows++; }
  void SelectAll() override { SelectAlls++; }
  void SelectEnd() override { SelectEnds++; }
  bool IsButtonHit(TPoint p) override {
    return p.X >= Button.Left && p.X < Button.Right && p.Y >= Button.Top && p.Y < Button.Bottom;
  }
  // The message is noted and still handed on, so the editor handles it as usual.
  void Dispatch(TMessage& m) override {
    if (m.Msg == WM_DX_POPUPCLOSED) Private.push_back(m.Msg);
    TdxInplaceEdit::Dispatch(m);
  }
};

class InplaceEdit : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Form = form(300, 200);
    Host = make<TTestContainer>(Form, 10, 10, 250, 150);
    Edit = new TTestEdit(Host);
    Edit->SetContainer(Host);
    Edit->SetParent(Host);
    Form->Show();
    // These handlers sit at the far end of the path; an empty log means that the input was stopped
    // earlier.
    Edit->OnKeyDown = [this](TObject*, Word& key, TShiftState) { Edit->OwnKeys.push_back(key); };
    Edit->OnKeyPress = [this](TObject*, char& key) { Edit->OwnChars.push_back(key); };
  }
  TForm* Form;
  TTestContainer* Host;
  TTestEdit* Edit;
};

TEST_F(InplaceEdit, ShowsOverTheCellAndHidesAtAnEmptyRectangle) {
  Host->Border = dxebsSingle;
  Edit->ShowAtRect(TRect{20, 30, 120, 48});
  EXPECT_TRUE(Edit->Shown());
  EXPECT_EQ(Edit->BoundsRect(), (TRect{19, 29, 121, 49}));  // the border lies outside the cell
  EXPECT_TRUE(IsWindowVisible(Edit->Handle()));
  EXPECT_EQ(GetFocus(), Edit->Handle());
  EXPECT_EQ(Edit->AfterShows, 1);
  EXPECT_EQ(Edit->SelectAlls, 1);
  Edit->ShowAtRect(TRect{20, 50, 120, 68});  // moved while shown: not a fresh start
  EXPECT_EQ(Edit->AfterShows, 1);

  // Left and right are both 20, so the rectangle has no width, and that hides the editor.
  Edit->ShowAtRect(TRect{20, 30, 20, 48});
  EXPECT_FALSE(Edit->Shown());
  EXPECT_FALSE(IsWindowVisible(Edit->Handle()));
  TRect r{};
  // Hiding also shrinks the window to nothing at the host's client origin. GetWindowRect gives
  // screen coordinates, hence the conversion of the origin.
  GetWindowRect(Edit->Handle(), &r);
  TPoint origin = Host->ClientToScreen({0, 0});
  EXPECT_EQ(r.Left, origin.X);
  EXPECT_EQ(r.Top, origin.Y);
  EXPECT_EQ(r.Right - r.Left, 0);
  EXPECT_EQ(r.Bottom - r.Top, 0);

  Host->Border = dxebsNone;
  Edit->BeginLock();
  // A lock does not hold back the new bounds; it holds back the steps that follow a fresh show.
  Edit->ShowAtRect(TRect{0, 0, 50, 18});
  Edit->EndLock();
  EXPECT_EQ(Edit->BoundsRect(), (TRect{0, 0, 50, 18}));
  EXPECT_EQ(Edit->AfterShows, 1);  // a locked show is no fresh start
}

TEST_F(InplaceEdit, LoadsColourAndFontFromTheContainer) {
  Host->SetColor(clInfoBk);
  Host->Font()->SetStyle(TFontStyles{fsItalic});
  // Old text and a set hiding flag are left behind on purpose, to show that loading clears both.
  Edit->SetText("old");
  Edit->SetHiding(true);
  Edit->LoadFromContainer();
  EXPECT_EQ(Edit->Text(), "");
  EXPECT_FALSE(Edit->Hiding());
  // The editor holds the resolved RGB value, not the system colour constant that the host was
  // given.
  EXPECT_EQ(Edit->Color(), ColorToRGB(clInfoBk));
  EXPECT_EQ(Edit->Font()->Style(), TFontStyles{fsItalic});
}

TEST_F(InplaceEdit, NavigationKeysGoToTheContainer) {
  // ToContainer decides which of the two logs must hold the key; the other must be empty.
  struct Case {
    Word Key;
    TShiftState Shift;
    bool ToContainer;
  };
  // A modifier can change the direction: Tab and Shift+Tab go to the container but Alt+Tab does
  // not, and Insert goes there but Ctrl+Insert stays with the editor.
  const Case cases[] = {
      {VK_UP, {}, true},          {VK_DOWN, {}, true},         {VK_PRIOR, {}, true},
      {VK_NEXT, {}, true},        {VK_RETURN, {}, true},       {VK_ESCAPE, {}, true},
      {VK_TAB, {}, true},         {VK_TAB, {ssShift}, true},   {VK_TAB, {ssAlt}, false},
      {VK_INSERT, {}, true},      {VK_INSERT, {ssCtrl}, false}, {'A', {}, false},
      {VK_LEFT, {}, false},
  };
  for (const Case& c : cases) {
    Host->Keys.clear();
    Edit->OwnKeys.clear();
    // KeyDown takes the key by reference and may clear it, so each case works on a copy.
    Word key = c.Key;
    Edit->KeyDown(key, c.Shift);
    EXPECT_EQ(Host->Keys, c.ToContainer ? std::vector<Word>{c.Key} : std::vector<Word>{}) << c.Key;
    EXPECT_EQ(Edit->OwnKeys, c.ToContainer ? std::vector<Word>{} : std::vector<Word>{c.Key}) << c.Key;
  }
}

TEST_F(InplaceEdit, ModifyingKeysNeedPermission) {
  Host->Modify = false;
  // Shift+Insert pastes, so it needs the same permission as Delete.
  for (auto [key, shift] : {std::pair<Word, TShiftState>{VK_DELETE, {}}, {VK_INSERT, {ssShift}}}) {
    Edit->OwnKeys.clear();
    Word k = key;
    Edit->KeyDown(k, shift);
    // A key set to 0 counts as handled and goes no further.
    EXPECT_EQ(k, 0) << key;
    EXPECT_TRUE(Edit->OwnKeys.empty());
  }
  Host->Modify = true;
  Word k = VK_DELETE;
  Edit->KeyDown(k, {});
  EXPECT_EQ(Edit->OwnKeys, std::vector<Word>{VK_DELETE});
}

TEST_F(InplaceEdit, F2MovesToTheEndUnlessTheContainerTakesIt) {
  Word key = VK_F2;
  Edit->KeyDown(key, {});
  EXPECT_EQ(Edit->SelectEnds, 1);
  EXPECT_TRUE(Edit->OwnKeys.empty());
  // The container's handler clears the key, so the editor finds nothing left to act on and the
  // count stays at 1.
  Host->OnKeyDown = [](TObject*, Word& k, TShiftState) { k = 0; };
  key = VK_F2;
  Edit->KeyDown(key, {});
  EXPECT_EQ(Edit->SelectEnds, 1);
}

TEST_F(InplaceEdit, TypedCharactersAreCheckedByTheContainer) {
  // Valid and Modify are the container's answers; Reaches tells whether the character gets to the
  // editor's own handler.
  struct Case {
    char Ch;
    bool Valid, Modify;
    bool Reaches;
  };
  // An ordinary letter needs both answers. Tab and 27 stop even with both, and 8 and 22 stop when
  // modifying is refused.
  const Case cases[] = {
      {'a', true, true, true},  {'a', false, true, false}, {'a', true, false, false}, {'\t', true, true, false},
      {27, true, true, false},  {8, true, false, false},   {8, true, true, true},      {22, true, false, false},
      {1, true, false, true},  // Ctrl+A changes nothing
  };
  for (const Case& c : cases) {
    Host->ValidChars = c.Valid;
    Host->Modify = c.Modify;
    Host->Chars.clear();
    Edit->OwnChars.clear();
    char ch = c.Ch;
    Edit->KeyPress(ch);
    EXPECT_EQ(Host->Chars, std::vector<char>{c.Ch}) << int(c.Ch);  // the container sees it first
    EXPECT_EQ(Edit->OwnChars.size(), c.Reaches ? 1u : 0u) << int(c.Ch);
  }
}

TEST_F(InplaceEdit, MessagesForAnotherColumnAreDropped) {
  Host->ColumnChanged = true;
  // Sent as window messages, since it is messages that are dropped when the column has changed.
  SendMessage(Edit->Handle(), WM_CHAR, 'x', 0);
  SendMessage(Edit->Handle(), WM_KEYDOWN, 'X', 0);
  EXPECT_TRUE(Edit->OwnChars.empty());
  EXPECT_TRUE(Edit->OwnKeys.empty());
  Host->ColumnChanged = false;
  // The same character gets through once the column is settled, so the earlier loss was due to the
  // flag.
  SendMessage(Edit->Handle(), WM_CHAR, 'x', 0);
  EXPECT_EQ(Edit->OwnChars, std::vector<char>{'x'});
}

TEST_F(InplaceEdit, WantsTabsOnlyWithTabNavigation) {
  EXPECT_EQ(SendMessage(Edit->Handle(), WM_GETDLGCODE, 0, 0) & DLGC_WANTTAB, 0);
  Host->Tabs = true;
  EXPECT_NE(SendMessage(Edit->Handle(), WM_GETDLGCODE, 0, 0) & DLGC_WANTTAB, 0);
}

TEST_F(InplaceEdit, QuickSecondClickBecomesADoubleClickOffTheButton) {
  // A double click is expected for an immediate editor clicked off its button, and in neither of
  // the other two cases.
  struct Case {
    bool Immediate;
    bool OnButton;
    Integer DblClicks;
  };
  const Case cases[] = {{true, false, 1}, {false, false, 0}, {true, true, 0}};
  for (const Case& c : cases) {
    // With the clock under the test's control, the 10 milliseconds between the clicks do not
    // depend on the machine's speed.
    SetManualClock(true);
    Integer dbl = 0;
    Host->OnDblClick = [&](TObject*) { dbl++; };
    Host->Immediate = c.Immediate;
    Edit->SetBounds(0, 0, 100, 20);
    // The click at (5, 5) lies inside the first rectangle and can never lie inside the second,
    // which is empty.
    Edit->Button = c.OnButton ? TRect{0, 0, 50, 20} : TRect{-1, -1, -1, -1};
    // Stands for the first click, the one that opened the editor; the posted click is then the
    // second.
    Edit->SetClickTime(GetTickCount());
    AdvanceClock(10);
    PostMessage(Edit->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessage(Edit->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    Application->ProcessMessages();
    EXPECT_EQ(dbl, c.DblClicks) << c.Immediate << c.OnButton;
    if (c.Immediate) {
      // The stored time is used up by the click, on the button as well as off it, so a third click
      // cannot pair with the first.
      EXPECT_EQ(Edit->ClickTime(), 0u);
    }
    // The handler refers to the local counter, which ends with this pass of the loop, so it must
    // be taken off here.
    Host->OnDblClick = nullptr;
    SetManualClock(false);
  }
}

TEST_F(InplaceEdit, RemoveCharMessageTakesOnePendingCharacter) {
  PostMessage(Edit->Handle(), WM_CHAR, 'a', 0);
  PostMessage(Edit->Handle(), WM_CHAR, 'b', 0);
  // Both characters still wait in the queue; the older one, 'a', is taken out and 'b' is
  // delivered.
  RemoveCharMessage(Edit->Handle(), WM_CHAR);
  Application->ProcessMessages();
  EXPECT_EQ(Edit->OwnChars, std::vector<char>{'b'});
}

TEST_F(InplaceEdit, APopupTellsItsEditorWhenItCloses) {
  auto* popup = new TdxInplacePopupControl(Form);
  popup->SetParent(Form);
  popup->SetBounds(0, 0, 80, 60);
  popup->SetOwnerEdit(Edit);
  popup->ShowPopup();
  EXPECT_TRUE(IsWindowVisible(popup->Handle()));
  popup->HidePopup();
  EXPECT_FALSE(IsWindowVisible(popup->Handle()));
  // The queue is run before the check, so the notice is found even when it is posted and not sent.
  Application->ProcessMessages();
  EXPECT_EQ(Edit->Private, std::vector<UINT>{WM_DX_POPUPCLOSED});
}

TEST(TextToDate, DotsReadAsBlanksAndFailuresGiveToday) {
  // Dots and slashes give the same date, read with the month first: January 2.
  EXPECT_DOUBLE_EQ(TextToDateValue("1.2.2000"), EncodeDate(2000, 1, 2));
  EXPECT_DOUBLE_EQ(TextToDateValue("1/2/2000"), EncodeDate(2000, 1, 2));
  // The time is kept as a fraction of the day: 6 of 24 hours are 0.25.
  EXPECT_DOUBLE_EQ(TextToDateValue("12.31.1999 6:00"), EncodeDate(1999, 12, 31) + 0.25);
  // Empty or unreadable text gives today's date without a time of day.
  EXPECT_DOUBLE_EQ(TextToDateValue(""), Date());
  EXPECT_DOUBLE_EQ(TextToDateValue("not a date"), Date());
}

}  // namespace
