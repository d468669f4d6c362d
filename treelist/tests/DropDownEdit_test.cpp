#include "treelist/dxEditor.h"

#include <gtest/gtest.h>

#include "platform/Forms.h"
#include "platform/WinControls.h"
#include "platform/tests/CommonControlsTestKit.h"

namespace {

class TDropHost : public TCustomdxContainer {
public:
  explicit TDropHost(TComponent* owner) : TCustomdxContainer(owner) {}
  String GetEditText() override { return "text"; }
  bool CanEditModify() override { return true; }
  bool IsValidChar(char) override { return true; }
  bool IsShowButtonAlways() override { return Always; }
  std::vector<Word> Keys;
  bool Always = false;

protected:
  void KeyDown(Word& key, TShiftState shift) override { Keys.push_back(key); }
};

// A popup that shows without taking the focus and records what reaches it.
class TListPopup : public TdxInplacePopupControl {
public:
  explicit TListPopup(TComponent* owner) : TdxInplacePopupControl(owner) { SetBounds(0, 0, 120, 80); }
  std::vector<Word> Keys;
  std::vector<TPoint> Presses;
  String Typed;

protected:
  void CreateParams(TCreateParams& p) override {
    TdxInplacePopupControl::CreateParams(p);
    p.Style = WS_POPUP | WS_BORDER;
    p.ExStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
  }
  void KeyDown(Word& key, TShiftState shift) override { Keys.push_back(key); }
  void KeyPress(char& key) override { Typed += key; }
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override {
    Presses.push_back(TPoint{x, y});
    SetCapture(Handle());
  }
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override {
    if (GetCapture() == Handle()) ReleaseCapture();
    if (auto* edit = dynamic_cast<TdxInplaceDropDownEdit*>(OwnerEdit())) edit->PopupReleased(this, x, y);
  }
};

// A drop-down editor over that popup; CloseUp hides it and records the answer.
class TListDropDown : public TdxInplaceDropDownEdit {
public:
  explicit TListDropDown(TComponent* owner) : TdxInplaceDropDownEdit(owner) {}
  void DropDown() override {
    if (DroppedDown() || GetReadOnly()) return;
    BeforeDropDown();
    if (!List) {
      List = new TListPopup(this);
      List->SetOwnerEdit(this);
    }
    SetPopup(List);
    TPoint p = PopupOrigin(List->Width(), List->Height());
    List->HandleNeeded();
    SetWindowPos(List->Handle(), HWND_TOPMOST, p.X, p.Y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    SetDroppedDown(true);
  }
  void CloseUp(bool accept) override {
    Accepts.push_back(accept);
    if (List) List->HidePopup();
  }
  void PopupTextChanged(const String& text) override { Texts.push_back(text); }
  bool GetImmediatePopup() override { return Immediate; }
  TdxPopupBorder GetPopupBorder() override { return Border; }
  TListPopup* List = nullptr;
  std::vector<bool> Accepts;
  std::vector<String> Texts;
  bool Immediate = false;
  TdxPopupBorder Border = pbDefault;
};

class DropDownEdit : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Form = form(400, 300, 40, 40);
    Host = make<TDropHost>(Form, 10, 10, 350, 250);
    Other = make<TEdit>(Form, 10, 270, 100, 20);
    Edit = new TListDropDown(Host);
    Edit->SetContainer(Host);
    Edit->SetParent(Host);
    Form->Show();
  }
  void Open(TRect at = TRect{20, 30, 140, 50}) {
    Edit->LoadFromContainer();
    Edit->ShowAtRect(at);
    Application->ProcessMessages();
  }
  static void Key(BYTE vk, bool alt = false) {
    if (alt) SimulateKey(VK_MENU, true);
    SimulateKey(vk, true);
    SimulateKey(vk, false);
    if (alt) SimulateKey(VK_MENU, false);
    Application->ProcessMessages();
  }
  TPoint ButtonCentre() {
    TRect r;
    Edit->GetButtonRect(r);
    return Edit->ClientToScreen(TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
  }
  bool PopupShows() { return Edit->List && IsWindowVisible(Edit->List->Handle()); }
  TForm* Form;
  TDropHost* Host;
  TEdit* Other;
  TListDropDown* Edit;
};

}  // namespace

TEST_F(DropDownEdit, OpenKeysToggleTheListAndEnterAndEscCloseItWithoutReachingTheGrid) {
  Open();
  EXPECT_EQ(Edit->ButtonWidth(), GetSystemMetrics(SM_CXVSCROLL));
  Key(VK_DOWN, true);
  EXPECT_TRUE(Edit->DroppedDown());
  EXPECT_TRUE(PopupShows());
  EXPECT_EQ(GetFocus(), Edit->Handle());
  Key(VK_DOWN, true);
  EXPECT_EQ(Edit->Accepts, std::vector<bool>{true});
  EXPECT_FALSE(PopupShows());
  EXPECT_FALSE(Edit->DroppedDown());
  // F4 opens; Alt+F4 is no open key.
  Key(VK_F4);
  EXPECT_TRUE(Edit->DroppedDown());
  Key(VK_ESCAPE);
  EXPECT_EQ(Edit->Accepts, (std::vector<bool>{true, false}));
  Key(VK_UP, true);
  ASSERT_TRUE(Edit->DroppedDown());
  Key(VK_RETURN);
  EXPECT_EQ(Edit->Accepts, (std::vector<bool>{true, false, true}));
  // Neither the open keys nor Enter and Esc of an open list reached the grid.
  EXPECT_TRUE(Host->Keys.empty());
  EXPECT_EQ(Edit->GetText(), "text");
  // Closed, Esc is the grid's again.
  Key(VK_ESCAPE);
  EXPECT_EQ(Host->Keys, std::vector<Word>{VK_ESCAPE});
}

TEST_F(DropDownEdit, KeysOfAnOpenListGoToTheListOrEditTheTextWhenItTakesText) {
  Open();
  Key(VK_F4);
  ASSERT_TRUE(Edit->DroppedDown());
  Key(VK_DOWN);
  Key(VK_NEXT);
  SimulateKey('Q', true, 'q');
  SimulateKey('Q', false);
  Application->ProcessMessages();
  EXPECT_EQ(Edit->List->Keys, (std::vector<Word>{VK_DOWN, VK_NEXT, 'Q'}));
  EXPECT_EQ(Edit->List->Typed, "q");
  EXPECT_EQ(Edit->GetText(), "text");
  EXPECT_TRUE(Host->Keys.empty());
  // Taking text: characters and Backspace edit the text and are reported; arrows
  // still move in the list; other keys are dropped.
  Edit->SetPopupTakesText(true);
  Edit->List->Keys.clear();
  Edit->SelectEnd();
  SimulateKey('X', true, 'x');
  SimulateKey('X', false);
  Key(VK_BACK);
  Key(VK_UP);
  Key(VK_F2);
  EXPECT_EQ(Edit->List->Keys, std::vector<Word>{VK_UP});
  EXPECT_EQ(Edit->Texts, (std::vector<String>{"textx", "textx", "text"}));
  EXPECT_EQ(Edit->GetText(), "text");
  EXPECT_TRUE(Host->Keys.empty());
}

TEST_F(DropDownEdit, APressOnTheArrowDraggedIntoTheListChoosesThereInOneGesture) {
  Open();
  cctest::press(ButtonCentre(), true);
  ASSERT_TRUE(Edit->DroppedDown());
  EXPECT_TRUE(Edit->Tracking());
  EXPECT_TRUE(Edit->Pressed());
  // Into the list: the press is handed over, at the list's own coordinates.
  TPoint inList = Edit->List->ClientToScreen(TPoint{30, 40});
  cctest::moveTo(inList);
  EXPECT_FALSE(Edit->Tracking());
  ASSERT_EQ(Edit->List->Presses.size(), 1u);
  EXPECT_EQ(Edit->List->Presses[0].X, 30);
  EXPECT_EQ(Edit->List->Presses[0].Y, 40);
  cctest::press(inList, false);
  EXPECT_EQ(Edit->Accepts, std::vector<bool>{true});
  EXPECT_FALSE(PopupShows());
  // A press on the arrow of the open list closes it without its value, and
  // a release outside the list drops it too.
  cctest::press(ButtonCentre(), true);
  cctest::press(ButtonCentre(), false);
  ASSERT_TRUE(Edit->DroppedDown());
  cctest::press(ButtonCentre(), true);
  cctest::press(ButtonCentre(), false);
  EXPECT_EQ(Edit->Accepts, (std::vector<bool>{true, false}));
  Edit->PopupReleased(Edit->List, -5, 10);
  EXPECT_EQ(Edit->Accepts, (std::vector<bool>{true, false, false}));
}

TEST_F(DropDownEdit, LeavingTheEditorOrAnotherControlsCancelModeClosesTheList) {
  Open();
  Key(VK_F4);
  ASSERT_TRUE(Edit->DroppedDown());
  // Cancel mode from the editor itself or its list leaves it open.
  Edit->Perform(CM_CANCELMODE, 0, LPARAM(static_cast<TControl*>(Edit)));
  Edit->Perform(CM_CANCELMODE, 0, LPARAM(static_cast<TControl*>(Edit->List)));
  EXPECT_TRUE(Edit->Accepts.empty());
  // From another control (the tree list hands the form's cancel mode on to its editor).
  Edit->Perform(CM_CANCELMODE, 0, LPARAM(static_cast<TControl*>(Other)));
  EXPECT_EQ(Edit->Accepts, std::vector<bool>{false});
  Application->ProcessMessages();
  EXPECT_FALSE(Edit->DroppedDown());
  Key(VK_F4);
  ASSERT_TRUE(Edit->DroppedDown());
  Other->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(Edit->Accepts, (std::vector<bool>{false, false}));
  EXPECT_FALSE(PopupShows());
}

TEST_F(DropDownEdit, AnImmediatePopupOpensAfterTheShowAndHidingTheEditorClosesIt) {
  Edit->Immediate = true;
  Open();
  EXPECT_TRUE(Edit->DroppedDown());
  EXPECT_TRUE(PopupShows());
  Edit->HideEdit();
  EXPECT_FALSE(Edit->DroppedDown());
  Application->ProcessMessages();
  EXPECT_FALSE(PopupShows());
  // A close notice that arrives after a quick reopen leaves the open list alone.
  Edit->Immediate = false;
  Open();
  Key(VK_F4);
  Key(VK_F4);
  Edit->DropDown();
  Application->ProcessMessages();
  EXPECT_TRUE(Edit->DroppedDown());
  EXPECT_TRUE(PopupShows());
}

TEST_F(DropDownEdit, TheBorderAnswerFollowsThePopupBorder) {
  struct Case {
    TdxPopupBorder border;
    bool expected;
  } cases[] = {{pbSingle, true}, {pbFrame3D, false}, {pbDefault, Host->IsFlatLookAndFeel()}};
  for (const Case& c : cases) {
    Edit->Border = c.border;
    EXPECT_EQ(Edit->HasEditBorder(), c.expected) << int(c.border);
  }
}

TEST_F(DropDownEdit, TheListOpensBelowTheEditorInsideTheWorkArea) {
  TRect wa{0, 0, 1024, 768};
  ASSERT_TRUE(SystemParametersInfo(SPI_SETWORKAREA, 0, &wa, 0));
  struct Restore {
    ~Restore() { SystemParametersInfo(SPI_SETWORKAREA, 0, nullptr, 0); }
  } restore;
  Open();
  auto originAt = [&](TPoint screen) {
    TPoint inHost = Host->ScreenToClient(screen);
    Edit->SetBounds(inHost.X, inHost.Y, 120, 20);
    return Edit->PopupOrigin(200, 150);
  };
  struct Case {
    TPoint editor, popup;
  } cases[] = {
      {{100, 300}, {100, 320}},  // below
      {{100, 700}, {100, 550}},  // above: the popup's bottom meets the editor's top
      {{900, 300}, {824, 320}},  // right edge on the work area's
      {{-30, 300}, {0, 320}},    // left edge on the work area's
  };
  for (const Case& c : cases) {
    TPoint p = originAt(c.editor);
    EXPECT_EQ(p.X, c.popup.X) << c.editor.X << "," << c.editor.Y;
    EXPECT_EQ(p.Y, c.popup.Y) << c.editor.X << "," << c.editor.Y;
  }
}

TEST_F(DropDownEdit, PictureOfTheEditorWithItsArrow) {
  Open(TRect{20, 30, 160, 50});
  Application->ProcessMessages();
  UpdateWindow(Edit->Handle());
  TRect r;
  Edit->GetButtonRect(r);
  EXPECT_EQ(r.Right, Edit->ClientWidth());
  EXPECT_EQ(r.Width(), Edit->ButtonWidth());
  // The arrow's black triangle sits in the middle of the button face.
  bool black = false;
  for (Integer x = r.Left; x < r.Right; x++)
    for (Integer y = r.Top; y < r.Bottom; y++)
      if (cctest::pixel(Edit, x, y) == RGB(0, 0, 0)) black = true;
  EXPECT_TRUE(black);
  EXPECT_EQ(cctest::pixel(Edit, r.Left + 2, r.Top + 2), cctest::sys(clBtnFace));
  cctest::savePng(Form, "treelist-dropdown-editor.png");
}
