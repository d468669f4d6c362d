/*
 * Works the button editor with a simulated pointer and keyboard and counts the clicks that come
 * out. A press on the button starts tracking, which lasts until the release or a cancel; meanwhile
 * the pressed state follows whether the pointer is over the button, and a release there gives the
 * click. The editor takes its style and its button-only state from overrides when it loads from
 * its container, so the tests set these answers first and then load. The last test reads pixels
 * back from the screen to check how the buttons are drawn.
 */
#include "treelist/dxEditor.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Forms.h"
#include "platform/WinControls.h"
#include "platform/tests/CommonControlsTestKit.h"

namespace {

// Answers for the grid around the editor. Always decides whether the press that opens the editor
// may also press its button.
class TButtonHost : public TCustomdxContainer {
public:
  explicit TButtonHost(TComponent* owner) : TCustomdxContainer(owner) {}
  String GetEditText() override { return "text"; }
  bool CanEditModify() override { return true; }
  bool IsValidChar(char) override { return true; }
  bool IsShowButtonAlways() override { return Always; }
  bool Always = false;
};

// A button editor whose style and button-only answer the test sets; it counts its clicks.
class TCountingButtonEdit : public TdxInplaceButtonEdit {
public:
  explicit TCountingButtonEdit(TComponent* owner) : TdxInplaceButtonEdit(owner) {}
  TdxEditButtonStyle GetEditButtonStyle() override { return Style; }
  bool GetButtonOnly() override { return Only; }
  TBitmap* GetGlyph() override { return Glyph; }
  void ButtonClick() override { Clicks++; }
  // Records the arrow keys a button-only editor passes on; true is the left one.
  void ButtonOnlyKey(bool isLeft) override { OnlyKeys.push_back(isLeft); }
  bool GetHideEditCursor() override { return HideCursor; }
  TdxEditButtonStyle Style = ebsEllipsis;
  bool HideCursor = false;
  bool Only = false;
  TBitmap* Glyph = nullptr;
  Integer Clicks = 0;
  std::vector<bool> OnlyKeys;
};

class ButtonEdit : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Form = form(400, 200, 40, 40);
    Host = make<TButtonHost>(Form, 10, 10, 350, 150);
    // Made with new and not deleted here: Host is its owner and frees it.
    Edit = new TCountingButtonEdit(Host);
    Edit->SetContainer(Host);
    Edit->SetParent(Host);
    Form->Show();
  }
  // The style is set before LoadFromContainer, which is where the editor takes it up; a later
  // change needs another load.
  void Open(TdxEditButtonStyle style, TRect at = TRect{20, 30, 140, 50}) {
    Edit->Style = style;
    Edit->LoadFromContainer();
    Edit->ShowAtRect(at);
    Application->ProcessMessages();
  }
  // Gives screen coordinates, as the simulated pointer needs, and asks for the rectangle anew on
  // each call because it moves with the editor's size and style.
  TPoint ButtonCentre() {
    TRect r;
    Edit->GetButtonRect(r);
    return Edit->ClientToScreen(TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
  }
  TForm* Form;
  TButtonHost* Host;
  TCountingButtonEdit* Edit;
};

}  // namespace

TEST_F(ButtonEdit, TheButtonTakesTheRightEndAndAClickOnItFires) {
  Open(ebsEllipsis);
  EXPECT_EQ(Edit->ButtonWidth(), GetSystemMetrics(SM_CXVSCROLL));
  TRect r;
  Edit->GetButtonRect(r);
  EXPECT_EQ(r.Right, Edit->ClientWidth());
  EXPECT_EQ(r.Width(), Edit->ButtonWidth());
  EXPECT_EQ(Edit->Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS, LRESULT(DLGC_WANTARROWS));
  // Pressed while the pointer is over the button; released outside it, no click.
  cctest::press(ButtonCentre(), true);
  EXPECT_TRUE(Edit->Tracking());
  EXPECT_TRUE(Edit->Pressed());
  TPoint text = Edit->ClientToScreen(TPoint{5, 5});
  // Moving off the button clears Pressed but not Tracking, so the editor still gets the release
  // that follows, over its text, and ends tracking without a click.
  cctest::moveTo(text);
  EXPECT_FALSE(Edit->Pressed());
  cctest::press(text, false);
  EXPECT_FALSE(Edit->Tracking());
  EXPECT_EQ(Edit->Clicks, 0);
  // Released on it: one click.
  cctest::press(ButtonCentre(), true);
  cctest::press(ButtonCentre(), false);
  EXPECT_EQ(Edit->Clicks, 1);
  // A read-only editor's button does not click.
  Edit->SetReadOnly(true);
  cctest::press(ButtonCentre(), true);
  cctest::press(ButtonCentre(), false);
  EXPECT_EQ(Edit->Clicks, 1);
}

TEST_F(ButtonEdit, CtrlEnterClicksUnlessReadOnly) {
  Open(ebsEllipsis);
  // Simulated keys go to the focused window and through the message queue, hence the focus here
  // and the message run after the keys.
  Edit->SetFocus();
  auto ctrlEnter = [] {
    SimulateKey(VK_CONTROL, true);
    SimulateKey(VK_RETURN, true);
    SimulateKey(VK_RETURN, false);
    SimulateKey(VK_CONTROL, false);
    Application->ProcessMessages();
  };
  ctrlEnter();
  EXPECT_EQ(Edit->Clicks, 1);
  Edit->SetReadOnly(true);
  ctrlEnter();
  EXPECT_EQ(Edit->Clicks, 1);
}

TEST_F(ButtonEdit, ASimpleStyleIsAMaskEditor) {
  Open(ebsSimple);
  EXPECT_FALSE(Edit->HasButton());
  // Two pixels from the right edge is where another style would have its button; with ebsSimple
  // that spot is ordinary text.
  EXPECT_FALSE(Edit->IsButtonHit(TPoint{Edit->ClientWidth() - 2, 5}));
  cctest::press(Edit->ClientToScreen(TPoint{Edit->ClientWidth() - 3, 8}), true);
  cctest::press(Edit->ClientToScreen(TPoint{Edit->ClientWidth() - 3, 8}), false);
  EXPECT_EQ(Edit->Clicks, 0);
  EXPECT_FALSE(Edit->Tracking());
}

TEST_F(ButtonEdit, AButtonOnlyEditorHasNoTextWindow) {
  Edit->Only = true;
  Open(ebsEllipsis);
  EXPECT_TRUE(Edit->ButtonOnly());
  EXPECT_FALSE(Edit->IsEditClass());
  EXPECT_FALSE(Edit->WantsTextInput());
  // The button fills the whole client area, which leaves no room for text.
  EXPECT_EQ(Edit->ButtonWidth(), Edit->ClientWidth());
  // Starts from -1 so that an untouched output would fail the test; with no text the editor must
  // itself report 0 and 0.
  Integer start = -1, stop = -1;
  Edit->GetSelection(start, stop);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(stop, 0);
  Word left = VK_LEFT, right = VK_RIGHT;
  // There is no caret to move, so the arrows reach ButtonOnlyKey instead.
  Edit->Perform(WM_KEYDOWN, left, 0);
  Edit->Perform(WM_KEYDOWN, right, 0);
  EXPECT_EQ(Edit->OnlyKeys, (std::vector<bool>{true, false}));
  // Without a button there is no button-only editor.
  Edit->Style = ebsSimple;
  // Only is still true here. The style has no button, and after this load that alone turns the
  // button-only state off.
  Edit->LoadFromContainer();
  EXPECT_FALSE(Edit->ButtonOnly());
}

TEST_F(ButtonEdit, ThePressThatOpensTheEditorPressesTheButtonOnlyWhenButtonsAlwaysShow) {
  Open(ebsEllipsis);
  TRect r;
  Edit->GetButtonRect(r);
  // These calls take the host's coordinates, since the opening press lands on the host and not on
  // the editor. The point lies three pixels inside the button.
  TPoint inHost = Host->ScreenToClient(Edit->ClientToScreen(TPoint{r.Left + 3, r.Top + 3}));
  EXPECT_FALSE(Edit->IsButtonPointHit(inHost.X, inHost.Y));
  Edit->MouseDownAt(inHost.X, inHost.Y);
  EXPECT_FALSE(Edit->Tracking());
  Host->Always = true;
  EXPECT_TRUE(Edit->IsButtonPointHit(inHost.X, inHost.Y));
  Edit->MouseDownAt(inHost.X, inHost.Y);
  EXPECT_TRUE(Edit->Tracking());
  // Cancelling ends the tracking without a release, so no click is counted.
  Edit->Perform(WM_CANCELMODE, 0, 0);
  EXPECT_FALSE(Edit->Tracking());
  EXPECT_EQ(Edit->Clicks, 0);
}

TEST_F(ButtonEdit, AHiddenEditCursorLeavesTheTextReadOnlyAndUnselected) {
  Edit->HideCursor = true;
  Open(ebsEllipsis);
  // The read-only style sits on the edit window alone. It is not the editor's own SetReadOnly,
  // which would also stop the button from clicking.
  EXPECT_NE(GetWindowLong(Edit->Handle(), GWL_STYLE) & ES_READONLY, 0);
  Edit->SelectAll();
  Edit->Invalidate();
  UpdateWindow(Edit->Handle());
  Integer start = -1, stop = -1;
  Edit->GetSelection(start, stop);
  // The selection made by SelectAll is gone once the editor has painted; where the caret stands
  // does not matter, only that both ends are equal.
  EXPECT_EQ(start, stop);
  // The button still clicks.
  cctest::press(ButtonCentre(), true);
  cctest::press(ButtonCentre(), false);
  EXPECT_EQ(Edit->Clicks, 1);
  Edit->HideCursor = false;
  // SetEditRect applies the cursor setting again, so the style is lifted without a reload.
  Edit->SetEditRect();
  EXPECT_EQ(GetWindowLong(Edit->Handle(), GWL_STYLE) & ES_READONLY, 0);
}

TEST_F(ButtonEdit, AutoWidthLeavesRoomForTwentyPixelsOfText) {
  // The cell is 10 pixels wide, from 20 to 30, less than the button and its text need, so the
  // editor must grow beyond it.
  Open(ebsDown, TRect{20, 30, 30, 50});
  EXPECT_GE(Edit->Width(), Edit->ButtonWidth() + 20);
}

TEST_F(ButtonEdit, PictureOfTheThreeButtons) {
  TBitmap glyph;
  glyph.SetWidth(12);
  glyph.SetHeight(12);
  glyph.Canvas()->Brush()->SetColor(clFuchsia);
  glyph.Canvas()->FillRect(TRect{0, 0, 12, 12});
  glyph.Canvas()->Brush()->SetColor(clNavy);
  glyph.Canvas()->FillRect(TRect{3, 3, 9, 9});
  glyph.SetTransparentColor(clFuchsia);
  // This editor gets the glyph too, but its style is ebsEllipsis, so dots must still be drawn.
  Edit->Glyph = &glyph;
  auto* down = new TCountingButtonEdit(Host);
  down->SetContainer(Host);
  down->SetParent(Host);
  auto* withGlyph = new TCountingButtonEdit(Host);
  withGlyph->SetContainer(Host);
  withGlyph->SetParent(Host);
  withGlyph->Glyph = &glyph;
  Open(ebsEllipsis, TRect{20, 20, 160, 40});
  down->Style = ebsDown;
  down->LoadFromContainer();
  down->ShowAtRect(TRect{20, 50, 160, 70});
  withGlyph->Style = ebsGlyph;
  withGlyph->LoadFromContainer();
  withGlyph->ShowAtRect(TRect{20, 80, 160, 100});
  Application->ProcessMessages();
  for (TWinControl* c : {static_cast<TWinControl*>(Edit), static_cast<TWinControl*>(down),
                         static_cast<TWinControl*>(withGlyph)})
    UpdateWindow(c->Handle());
  // The ellipsis: three black dots in the middle row of the button.
  TRect r;
  Edit->GetButtonRect(r);
  HDC dc = GetDC(Edit->Handle());
  // For a button 17 pixels wide, side is 17 / 8 = 2 and the middle dot starts at 8 - 1 = 7 from
  // the left. The dots are then sampled at 3, 7 and 11, and the gap between two of them at 9.
  Integer side = std::clamp<Integer>(r.Width() / 8, 1, 2);
  Integer y = r.Top + r.Height() / 2 - 1, x = r.Left + r.Width() / 2 - 1;
  for (Integer dx : {-2 * side, 0, 2 * side}) EXPECT_EQ(GetPixel(dc, x + dx, y), RGB(0, 0, 0)) << dx;
  EXPECT_NE(GetPixel(dc, x + side, y), RGB(0, 0, 0));
  ReleaseDC(Edit->Handle(), dc);
  // The glyph: its navy square on button face, the fuchsia gone.
  withGlyph->GetButtonRect(r);
  dc = GetDC(withGlyph->Handle());
  // The glyph starts two pixels inside the button. Its pixel (5, 5) lies in the navy square, which
  // covers 3 to 8, and its pixel (0, 0) is fuchsia, so button face must show there.
  EXPECT_EQ(GetPixel(dc, r.Left + 2 + 5, r.Top + 2 + 5), ColorToRGB(clNavy));
  EXPECT_EQ(GetPixel(dc, r.Left + 2, r.Top + 2), ColorToRGB(clBtnFace));
  ReleaseDC(withGlyph->Handle(), dc);
  if (const char* dir = std::getenv("VELTRANE_PNG_DIR"))
    SaveWindowToPng(Form->Handle(), (String(dir) + "/treelist-button-editors.png").c_str());
}
