/*
 * Drives TDCEdit through simulated clicks, keys and messages and checks its layout, pop-up, focus,
 * frames and inner editors. TTestPopup plays the pop-up: opening hands it the edit's text through
 * WM_SETTEXT, and closing with CloseUp(true) reads its Value back through the get-text messages.
 * DCEditTest registers that class for strings, and withTestPopup attaches it to an edit by name.
 * Simulated keys go to the focused window, so the focus must be right before they are sent, and
 * ProcessMessages must run before their effect is checked.
 */
#include <gtest/gtest.h>

#include "platform/Streaming.h"
#include "platform/WinGdi.h"
#include "toolkit/tests/DCEditTestKit.h"

namespace {

// A pop-up for strings that answers the text protocol: it is given the edit's
// text and offers Value; on being given a text it takes Wanted as its width.
class TTestPopup : public TCustomControl {
  DECLARE_CLASS(TTestPopup, TCustomControl)
  explicit TTestPopup(TComponent* owner) : TCustomControl(owner) { SetBounds(0, 0, 100, 60); }
  String Given;
  String Value;
  Integer Wanted = 0;
  void Dispatch(TMessage& m) override {
    // These three messages are answered here and not passed on, so a caller reads Value and not
    // the control's own text.
    switch (m.Msg) {
      case WM_SETTEXT:
        Given = reinterpret_cast<const char*>(m.LParam);
        // The width changes while the text is handed over, so the edit has to give the text before
        // it works out the pop-up's place. Zero keeps the current width, which is 100 after
        // construction.
        if (Wanted) SetWidth(Wanted);
        m.Result = 1;
        return;
      case WM_GETTEXTLENGTH: m.Result = LRESULT(Value.size()); return;
      case WM_GETTEXT: {
        // WParam is the buffer size with the terminator: 303 characters into a buffer of 304 give
        // n = 303, and a smaller buffer cuts the text.
        const size_t n = std::min(Value.size(), size_t(m.WParam) - 1);
        std::copy_n(Value.data(), n, reinterpret_cast<char*>(m.LParam));
        reinterpret_cast<char*>(m.LParam)[n] = 0;
        m.Result = LRESULT(n);
        return;
      }
    }
    TCustomControl::Dispatch(m);
  }

protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(clYellow);
    Canvas()->FillRect(ClientRect());
  }
};

}  // namespace

IMPLEMENT_CLASS(TTestPopup, p) {}

namespace {

using cctest::click;
using cctest::pixel;
using cctest::sys;

// The default width of a drop-down or dots button, read from the system so that the layout checks
// do not depend on one scroll bar width.
Integer W() { return GetSystemMetrics(SM_CXVSCROLL); }

class DCEditTest : public DCEditFixture {
protected:
  void SetUp() override {
    DCEditFixture::SetUp();
    // SetUp runs before every test, but one registration is enough for the whole process.
    static bool registered = false;
    if (!registered) {
      RegisterPopupClass(StringTypeInfo(), TTestPopup::StaticClass());
      registered = true;
    }
  }
  TTestPopup* withTestPopup(TDCEdit* e) {
    e->SetPopupClassName("TTestPopup");
    return dynamic_cast<TTestPopup*>(e->PopupControl());
  }
};

// ---- parts ----

TEST_F(DCEditTest, NewEditHasOneDropDownButtonAndASimpleEditor) {
  TForm* f;
  TDCEdit* e = edit(f);
  EXPECT_EQ(e->Width(), 121);
  EXPECT_EQ(e->Height(), 21);
  EXPECT_TRUE(e->TabStop());
  EXPECT_EQ(e->ButtonCount(), 1);
  EXPECT_TRUE(e->Button1()->Visible());
  EXPECT_FALSE(e->Button2()->Visible());
  EXPECT_EQ(e->Button1Params()->Kind(), bkDropDown);
  EXPECT_EQ(e->Button2Params()->Kind(), bkDots);
  ASSERT_NE(dynamic_cast<TDCSimpleEdit*>(e->EditControl()), nullptr);
  EXPECT_EQ(e->EditControl()->Parent(), e);
  // Only the outer edit is a tab stop, so Tab counts the pair as one control.
  EXPECT_FALSE(static_cast<TWinControl*>(e->EditControl())->TabStop());
  EXPECT_NE(dynamic_cast<TDummyEditSource*>(e->EditSource()), nullptr);
}

TEST_F(DCEditTest, EditorClassNamesChooseRegisteredEditorsOnly) {
  TForm* f;
  TDCEdit* e = edit(f);
  struct Case {
    const char* name;
    TClass expected;
  } cases[] = {
      {"TDCMaskEdit", TDCMaskEdit::StaticClass()},
      {"TNoSuchEdit", TDCSimpleEdit::StaticClass()},
      {"TButton", TDCSimpleEdit::StaticClass()},  // a class, but no editor
      {"TCheckEdit", TCheckEdit::StaticClass()},
  };
  // The names that are no editors come after a mask editor was set, so they show a fall back to
  // the simple editor and not the previous one being kept. ClassType compares the exact class.
  for (const Case& c : cases) {
    e->SetEditClassName(c.name);
    ASSERT_NE(e->EditControl(), nullptr) << c.name;
    EXPECT_EQ(e->EditControl()->ClassType(), c.expected) << c.name;
    EXPECT_EQ(e->EditControl()->Parent(), e) << c.name;
  }
  // An unregistered source class gives the dummy source, which keeps what it is given.
  e->SetEditSourceClassName("TButton");
  ASSERT_NE(dynamic_cast<TDummyEditSource*>(e->EditSource()), nullptr);
}

TEST_F(DCEditTest, APopupNameOfNoClassLeavesTheEditWithoutPopup) {
  TForm* f;
  TDCEdit* e = edit(f);
  e->SetPopupClassName("TNoSuchPopup");
  EXPECT_EQ(e->PopupControl(), nullptr);
  click(e->Button1(), 3, 3);
  EXPECT_FALSE(e->DroppedDown());
  // A class that is no pop-up: the dummy, which opens nothing either.
  e->SetPopupClassName("TListBox");
  EXPECT_NE(dynamic_cast<TDummyPopup*>(e->PopupControl()), nullptr);
  click(e->Button1(), 3, 3);
  EXPECT_FALSE(e->DroppedDown());
}

TEST_F(DCEditTest, AFormDescriptionKeepsAMaskEditorAsTheEditsChild) {
  TForm* f;
  TDCEdit* e = edit(f);
  f->SetName("EditForm");
  e->SetName("Edit1");
  e->SetEditClassName("TDCMaskEdit");
  // The mask is set on the inner editor, so it survives only if the form description holds that
  // editor as a child of the edit.
  static_cast<TDCMaskEdit*>(e->EditControl())->SetEditMask("000;1;_");
  const String written = ComponentToString(f);
  EXPECT_NE(written.find("object TDCMaskEdit"), String::npos) << written;
  EXPECT_NE(written.find("EditClassName = 'TDCMaskEdit'"), String::npos) << written;

  TForm* g = form();
  StringToComponent(written, g);
  auto* read = dynamic_cast<TDCEdit*>(g->FindComponent("Edit1"));
  ASSERT_NE(read, nullptr);
  auto* mask = dynamic_cast<TDCMaskEdit*>(read->EditControl());
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->Owner(), read);
  EXPECT_EQ(mask->Parent(), read);
  EXPECT_EQ(mask->EditMask(), "000;1;_");
  // One editor only: the streamed one was taken over.
  int editors = 0;
  // Two would mean that the streamed editor was added beside one the edit had made itself.
  for (Integer i = 0; i < read->ComponentCount(); i++) editors += read->Components(i)->InheritsFrom(TCustomEdit::StaticClass());
  EXPECT_EQ(editors, 1);
  const String rewritten = ComponentToString(g);
  EXPECT_EQ(rewritten.substr(rewritten.find("object Edit1")), written.substr(written.find("object Edit1")));
}

// ---- layout ----

TEST_F(DCEditTest, ButtonsAndEditorAreLaidOutByTheFrameMargin) {
  TForm* f;
  TDCEdit* e = edit(f);
  const Integer w = W();
  // The default 121 x 21 less a border of 2 on each side.
  ASSERT_EQ(e->ClientWidth(), 117);
  ASSERT_EQ(e->ClientHeight(), 17);
  EXPECT_EQ(e->Button1()->BoundsRect(), (TRect{117 - w, 0, 117, 17}));
  EXPECT_EQ(e->EditControl()->BoundsRect(), (TRect{0, 1, 117 - w, 17}));
  e->SetButtonCount(2);
  // Button 2 takes the right edge and pushes button 1 left by one button width, which the editor
  // gives up.
  EXPECT_EQ(e->Button2()->BoundsRect(), (TRect{117 - w, 0, 117, 17}));
  EXPECT_EQ(e->Button1()->BoundsRect(), (TRect{117 - 2 * w, 0, 117 - w, 17}));
  EXPECT_EQ(e->EditControl()->Width(), 117 - 2 * w);
  e->SetButtonCount(3);
  EXPECT_EQ(e->ButtonCount(), 2);
  e->SetButtonCount(1);
  e->SetFlat(true);
  // A flat edit has no border outside its client area, so the frame lies inside it and the button
  // stays 1 pixel clear of the edges. The editor keeps its size and moves from (0, 1) to (2, 3),
  // which ends it at 119 - w, one pixel before the button.
  ASSERT_EQ(e->ClientWidth(), 121);
  ASSERT_EQ(e->ClientHeight(), 21);
  EXPECT_EQ(e->Button1()->BoundsRect(), (TRect{120 - w, 1, 120, 20}));
  EXPECT_EQ(e->EditControl()->BoundsRect(), (TRect{2, 3, 2 + 117 - w, 19}));
}

TEST_F(DCEditTest, ButtonWidthsFollowKindAndGlyph) {
  TForm* f;
  TDCEdit* e = edit(f);
  TBitmap glyph;
  glyph.SetSize(13, 9);
  e->Button1Params()->SetGlyph(&glyph);
  EXPECT_EQ(e->Button1Params()->Kind(), bkCustom);
  // The glyph's 13 pixels plus 4. Choosing a standard kind afterwards brings back the system
  // width, and an explicit width overrides that.
  EXPECT_EQ(e->Button1()->Width(), 17);
  e->Button1Params()->SetKind(bkDots);
  EXPECT_EQ(e->Button1()->Width(), W());
  e->Button1Params()->SetWidth(30);
  EXPECT_EQ(e->Button1()->Width(), 30);
  EXPECT_EQ(e->EditControl()->Width(), 117 - 30);
  // Hiding button 1 while both show leaves one button: button 1 again.
  e->SetButtonCount(2);
  e->Button1Params()->SetVisible(false);
  EXPECT_EQ(e->ButtonCount(), 1);
  EXPECT_TRUE(e->Button1()->Visible());
  EXPECT_FALSE(e->Button2()->Visible());
}

// ---- the pop-up ----

TEST_F(DCEditTest, AWidePopupAlignsItsRightEdgeAndANarrowOneIsWidened) {
  TForm* f;
  TDCEdit* e = edit(f, 150, 10);
  TTestPopup* p = withTestPopup(e);
  ASSERT_NE(p, nullptr);
  const TRect er = windowRect(e);
  // 200 is wider than the edit's 121, so the right edges meet. The edit starts at 150 in the form
  // to leave room: its right edge is at 271, and the pop-up begins at 71.
  p->Wanted = 200;
  e->DropDown();
  ASSERT_TRUE(e->DroppedDown());
  EXPECT_TRUE(IsWindowVisible(p->Handle()));
  TRect pr = windowRect(p);
  EXPECT_EQ(pr.Width(), 200);
  EXPECT_EQ(pr.Right, er.Right);
  // 2 for the upper border plus 17 for the client area: the pop-up starts 19 below the edit's top
  // and covers its lower border.
  EXPECT_EQ(pr.Top, er.Top + 2 + e->ClientHeight());
  e->CloseUp(false);
  EXPECT_FALSE(IsWindowVisible(p->Handle()));
  // The new width counts from the next opening. 80 is less than 121, so the pop-up gets the edit's
  // width and the left edges agree too.
  p->Wanted = 80;
  e->DropDown();
  pr = windowRect(p);
  EXPECT_EQ(pr.Width(), 121);
  EXPECT_EQ(pr.Left, er.Left);
}

TEST_F(DCEditTest, NearTheScreenBottomThePopupOpensAbove) {
  TForm* f;
  const Integer sh = Screen->Height();
  // The form starts 300 above the screen's bottom and the edit at least 260 below that, so under
  // its 21 pixels at most 19 remain for a pop-up 60 high.
  TDCEdit* e = edit(f, 10, 260, 0, sh - 300);
  TTestPopup* p = withTestPopup(e);
  e->DropDown();
  ASSERT_TRUE(e->DroppedDown());
  const TRect er = windowRect(e), pr = windowRect(p);
  EXPECT_LE(pr.Bottom, er.Top);
  EXPECT_EQ(pr.Height(), 60);
}

TEST_F(DCEditTest, APressOutsideClosesWithoutTakingTheValue) {
  TForm* f;
  TDCEdit* e = edit(f);
  TTestPopup* p = withTestPopup(e);
  e->SetEditText("kept");
  p->Value = "offered";
  click(e->Button1(), 3, 3);
  ASSERT_TRUE(e->DroppedDown());
  EXPECT_EQ(p->Given, "kept");
  EXPECT_EQ(ActivePopup(), p);
  click(f, 300, 150);
  EXPECT_FALSE(e->DroppedDown());
  EXPECT_FALSE(IsWindowVisible(p->Handle()));
  EXPECT_EQ(e->GetEditText(), "kept");
  EXPECT_EQ(ActivePopup(), nullptr);
  // A press inside the pop-up leaves it open.
  click(e->Button1(), 3, 3);
  ASSERT_TRUE(e->DroppedDown());
  click(p, 5, 5);
  EXPECT_TRUE(e->DroppedDown());
  e->CloseUp(false);
}

TEST_F(DCEditTest, AltUpTakesThePopupsValueAndFiresOnChange) {
  TForm* f;
  TDCEdit* e = edit(f);
  TTestPopup* p = withTestPopup(e);
  int changes = 0;
  e->OnChange = [&](TObject*) { ++changes; };
  p->Value = "chosen";
  click(e->Button1(), 3, 3);
  ASSERT_TRUE(e->DroppedDown());
  // The keys below go to the focused window, so the click on the button must have put the focus
  // into the inner editor.
  ASSERT_EQ(GetFocus(), static_cast<TWinControl*>(e->EditControl())->Handle());
  SimulateKey(VK_MENU, true);
  SimulateKey(VK_UP, true);
  SimulateKey(VK_UP, false);
  SimulateKey(VK_MENU, false);
  Application->ProcessMessages();
  EXPECT_FALSE(e->DroppedDown());
  EXPECT_EQ(e->GetEditText(), "chosen");
  // Only a lower limit: how many change events one taken value fires is left open.
  EXPECT_GE(changes, 1);
  // Alt+Down opens it again.
  SimulateKey(VK_MENU, true);
  SimulateKey(VK_DOWN, true);
  SimulateKey(VK_DOWN, false);
  SimulateKey(VK_MENU, false);
  Application->ProcessMessages();
  EXPECT_TRUE(e->DroppedDown());
  e->CloseUp(false);
}

TEST_F(DCEditTest, ALongValueIsTakenWhole) {
  TForm* f;
  TDCEdit* e = edit(f);
  TTestPopup* p = withTestPopup(e);
  // 303 characters, too long for a 256-byte buffer; the different tail would show a cut.
  p->Value = String(300, 'x') + "end";
  e->DropDown();
  e->CloseUp(true);
  EXPECT_EQ(e->GetEditText(), p->Value);
  // An empty value is not taken.
  p->Value.clear();
  e->DropDown();
  e->CloseUp(true);
  EXPECT_EQ(e->GetEditText().size(), 303u);
}

TEST_F(DCEditTest, OpeningASecondPopupClosesTheFirstAndItsHook) {
  TForm* f;
  TDCEdit* a = edit(f);
  // b is made by hand because edit() would put it on a form of its own.
  auto* b = new TDCEdit(f);
  b->SetParent(f);
  b->SetTop(60);
  TTestPopup* pa = withTestPopup(a);
  TTestPopup* pb = withTestPopup(b);
  a->DropDown();
  ASSERT_TRUE(a->DroppedDown());
  // The test does not close a itself: opening b has to do it, as ActivePopup() names a single
  // pop-up.
  b->DropDown();
  EXPECT_FALSE(a->DroppedDown());
  EXPECT_FALSE(IsWindowVisible(pa->Handle()));
  EXPECT_TRUE(b->DroppedDown());
  EXPECT_EQ(ActivePopup(), pb);
  EXPECT_EQ(ActivePopupOwner(), b);
  b->CloseUp(false);
  EXPECT_EQ(ActivePopup(), nullptr);
  // No hook is left behind: a press anywhere changes nothing.
  click(f, 300, 150);
  EXPECT_FALSE(a->DroppedDown());
  EXPECT_FALSE(b->DroppedDown());
}

TEST_F(DCEditTest, DeactivatingTheApplicationClosesThePopup) {
  TForm* f;
  TDCEdit* e = edit(f);
  TTestPopup* p = withTestPopup(e);
  p->Value = "not taken";
  e->DropDown();
  ASSERT_TRUE(e->DroppedDown());
  SendMessage(Application->Handle(), WM_ACTIVATEAPP, FALSE, 0);
  EXPECT_FALSE(e->DroppedDown());
  EXPECT_EQ(e->GetEditText(), "");
}

// ---- buttons and keys ----

TEST_F(DCEditTest, AButtonWithAHandlerRunsItAndLeavesThePopupAlone) {
  TForm* f;
  TDCEdit* e = edit(f);
  withTestPopup(e);
  e->SetButtonCount(2);
  int dots = 0;
  // Button 2 has a handler and button 1 has none, so only a press on button 1 opens the attached
  // pop-up, and a second one closes it.
  e->Button2()->OnClick = [&](TObject*) { ++dots; };
  click(e->Button2(), 3, 3);
  EXPECT_EQ(dots, 1);
  EXPECT_FALSE(e->DroppedDown());
  click(e->Button1(), 3, 3);
  EXPECT_TRUE(e->DroppedDown());
  click(e->Button2(), 3, 3);
  EXPECT_EQ(dots, 2);
  // The press on button 2 lies inside the edit: the pop-up stays open.
  EXPECT_TRUE(e->DroppedDown());
  click(e->Button1(), 3, 3);
  EXPECT_FALSE(e->DroppedDown());
}

TEST_F(DCEditTest, TheCursorFollowsTheButtonUnderThePointer) {
  TForm* f;
  TDCEdit* e = edit(f);
  e->SetButtonCount(2);
  e->Button1Params()->SetCursor(crHandPoint);
  e->Button2Params()->SetCursor(crHelp);
  e->SetCursor(crIBeam);
  auto cursorAt = [&](int x) {
    TPoint p = e->ClientToScreen({x, 5});
    // WM_SETCURSOR carries no position, so the pointer itself must be moved before the message is
    // sent.
    SetCursorPos(p.X, p.Y);
    SendMessage(e->Handle(), WM_SETCURSOR, WPARAM(e->Handle()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return GetCursor();
  };
  EXPECT_EQ(cursorAt(e->Button2()->Left() + 2), Screen->Cursors(crHelp));
  EXPECT_EQ(cursorAt(e->Button1()->Left() + 2), Screen->Cursors(crHandPoint));
  EXPECT_EQ(cursorAt(5), Screen->Cursors(crIBeam));
}

TEST_F(DCEditTest, UpAndDownMoveThroughTheTabOrderAndShiftTabLeavesBackwards) {
  TForm* f = form(400, 200);
  auto* before = new TEdit(f);
  before->SetParent(f);
  auto* e = new TDCEdit(f);
  e->SetParent(f);
  e->SetTop(40);
  auto* after = new TEdit(f);
  after->SetParent(f);
  after->SetTop(80);
  f->Show();
  e->SetFocus();
  HWND editor = static_cast<TWinControl*>(e->EditControl())->Handle();
  ASSERT_EQ(GetFocus(), editor);
  SimulateKey(VK_DOWN, true);
  SimulateKey(VK_DOWN, false);
  Application->ProcessMessages();
  EXPECT_EQ(GetFocus(), after->Handle());
  e->SetFocus();
  SimulateKey(VK_UP, true);
  SimulateKey(VK_UP, false);
  Application->ProcessMessages();
  EXPECT_EQ(GetFocus(), before->Handle());
  e->SetFocus();
  // The focus is in the inner editor, so going back must pass over the outer edit, itself a tab
  // stop, and not land on it.
  SimulateKey(VK_SHIFT, true);
  SimulateKey(VK_TAB, true);
  SimulateKey(VK_TAB, false);
  SimulateKey(VK_SHIFT, false);
  Application->ProcessMessages();
  EXPECT_EQ(GetFocus(), before->Handle());
  SimulateKey(VK_TAB, true);
  SimulateKey(VK_TAB, false);
  Application->ProcessMessages();
  EXPECT_EQ(GetFocus(), editor);
}

// ---- frames ----

TEST_F(DCEditTest, FlatFramesAreColdOutsideAndFollowTheirCodeWhenHot) {
  // With the manual clock, the tick that cools the frame comes only when RunMessagesFor moves time
  // on.
  SetManualClock(true);
  TForm* f;
  TDCEdit* e = edit(f, 20, 20);
  auto* other = make<TEdit>(f, 200, 100, 60, 20);
  // The focus goes to another control so that the edit starts cold.
  other->SetFocus();
  e->SetFlat(true);
  e->SetUseFlatBorder(true);
  e->SetBorderColor(clRed);
  Application->ProcessMessages();
  const int w = e->ClientWidth(), h = e->ClientHeight();
  ASSERT_FALSE(e->IsHot());
  for (auto [x, y] : {std::pair{5, 0}, {0, 5}, {5, h - 1}, {w - 1, 5}})
    EXPECT_EQ(pixel(e, x, y), sys(clBtnFace)) << x << "," << y;
  // The default border looks sunken: shadow at the top and left, highlight at the bottom and
  // right.
  e->Perform(CM_MOUSEENTER, 0, 0);
  EXPECT_EQ(pixel(e, 5, 0), sys(clBtnShadow));
  EXPECT_EQ(pixel(e, 0, 5), sys(clBtnShadow));
  EXPECT_EQ(pixel(e, 5, h - 1), sys(clBtnHighlight));
  EXPECT_EQ(pixel(e, w - 1, 5), sys(clBtnHighlight));
  e->SetFlatBorder(5);
  for (auto [x, y] : {std::pair{5, 0}, {0, 5}, {5, h - 1}, {w - 1, 5}})
    EXPECT_EQ(pixel(e, x, y), sys(clRed)) << x << "," << y;
  e->Perform(CM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(pixel(e, 5, 0), sys(clRed));  // not before the tick
  RunMessagesFor(10);
  EXPECT_EQ(pixel(e, 5, 0), sys(clBtnFace));
  EXPECT_EQ(pixel(e, w - 1, 5), sys(clBtnFace));
}

// ---- inner editors ----

TEST_F(DCEditTest, CheckEditTakesTextsAndAnswersTrueOrFalse) {
  TForm* f;
  TDCEdit* e = edit(f);
  e->SetEditClassName("TCheckEdit");
  auto* check = dynamic_cast<TCheckEdit*>(e->EditControl());
  ASSERT_NE(check, nullptr);
  struct Case {
    const char* text;
    bool checked;
  } cases[] = {{"True", true}, {"False", false}, {"y", true}, {"1", false}, {"Yes", true}, {"", false}};
  for (const Case& c : cases) {
    // Toggling first sets the modified flag, so the check for 0 shows that taking a text clears
    // it.
    check->Toggle();  // modified
    check->Perform(WM_SETTEXT, 0, LPARAM(c.text));
    EXPECT_EQ(check->Checked(), c.checked) << c.text;
    EXPECT_EQ(check->Perform(EM_GETMODIFY), 0) << c.text;
    // The answer is one of two words and not the text given: y comes back as True, 1 as False.
    EXPECT_EQ(e->GetEditText(), c.checked ? "True" : "False") << c.text;
  }
  check->SetInverted(true);
  check->Perform(WM_SETTEXT, 0, LPARAM(""));  // value False: checked when inverted
  EXPECT_TRUE(check->Checked());
  check->Perform(WM_SETTEXT, 0, LPARAM("True"));
  EXPECT_FALSE(check->Checked());
  check->SetChecked(true);
  EXPECT_EQ(e->GetEditText(), "False");
  EXPECT_EQ(check->Perform(WM_GETTEXTLENGTH), 5);
}

TEST_F(DCEditTest, SpaceTogglesACheckEditUnlessTheEditIsReadOnly) {
  TForm* f;
  TDCEdit* e = edit(f);
  e->SetEditClassName("TCheckEdit");
  auto* check = static_cast<TCheckEdit*>(e->EditControl());
  int changes = 0;
  e->OnChange = [&](TObject*) { ++changes; };
  e->SetFocus();
  ASSERT_EQ(GetFocus(), check->Handle());
  SimulateKey(VK_SPACE, true);
  SimulateKey(VK_SPACE, false);
  Application->ProcessMessages();
  EXPECT_TRUE(check->Checked());
  EXPECT_EQ(check->Perform(EM_GETMODIFY), 1);
  EXPECT_TRUE(e->GetModified());
  EXPECT_EQ(changes, 1);
  // The box is checked and one change is counted by now; a read-only edit must leave both as they
  // are.
  e->SetReadOnly(true);
  SimulateKey(VK_SPACE, true);
  SimulateKey(VK_SPACE, false);
  Application->ProcessMessages();
  EXPECT_TRUE(check->Checked());
  EXPECT_EQ(changes, 1);
  // A click in the box toggles as well, outside it only with ClickAnywhere.
  e->SetReadOnly(false);
  // The box starts checked: (4, 4) hits it and clears it, (60, 4) misses, and with ClickAnywhere
  // (80, 6) checks it again.
  click(check, 4, 4);
  EXPECT_FALSE(check->Checked());
  click(check, 60, 4);
  EXPECT_FALSE(check->Checked());
  check->SetClickAnywhere(true);
  click(check, 80, 6);
  EXPECT_TRUE(check->Checked());
}

TEST_F(DCEditTest, TabSelectsTheWholeTextAndAClickPlacesTheCaret) {
  TForm* f = form(400, 200);
  auto* first = make<TEdit>(f, 10, 100, 60, 20);
  auto* e = new TDCEdit(f);
  e->SetParent(f);
  e->SetLeft(10);
  e->SetTop(10);
  f->Show();
  e->SetEditText("hello world");
  auto* editor = static_cast<TDCSimpleEdit*>(e->EditControl());
  first->SetFocus();
  // first comes before the edit in the tab order, so Shift+Tab wraps round from it to the last
  // control, the edit.
  SimulateKey(VK_SHIFT, true);
  SimulateKey(VK_TAB, true);
  SimulateKey(VK_TAB, false);
  SimulateKey(VK_SHIFT, false);
  Application->ProcessMessages();
  ASSERT_EQ(GetFocus(), editor->Handle());
  EXPECT_EQ(editor->SelStart(), 0);
  EXPECT_EQ(editor->SelLength(), 11);
  // The focus moves away so that the click enters the editor anew; it must not leave all 11
  // characters selected as Tab does.
  first->SetFocus();
  click(editor, 30, 5);
  EXPECT_EQ(GetFocus(), editor->Handle());
  EXPECT_EQ(editor->SelLength(), 0);
  EXPECT_GT(editor->SelStart(), 0);
}

TEST_F(DCEditTest, ANormalEditNineFlatFramesAndTwoCheckEditsLookRight) {
  // Time stands still between the simulated mouse entries and the picture, so the nine frames stay
  // hot.
  SetManualClock(true);
  TForm* f = form(420, 260);
  f->SetColor(clBtnFace);
  auto* normal = new TDCEdit(f);
  normal->SetParent(f);
  normal->SetBounds(10, 10, 160, 21);
  normal->SetButtonCount(2);
  normal->SetEditText("both buttons");
  for (int code = 0; code <= 8; code++) {
    auto* e = new TDCEdit(f);
    e->SetParent(f);
    // Three columns 135 apart and three rows 35 apart: code 5 has column 2 and row 1, so it sits
    // at (280, 85).
    e->SetBounds(10 + (code % 3) * 135, 50 + (code / 3) * 35, 125, 21);
    e->SetFlat(true);
    e->SetUseFlatBorder(true);
    e->SetFlatBorder(code);
    e->SetBorderColor(clNavy);
    e->SetEditText("code " + IntToStr(code));
    e->Perform(CM_MOUSEENTER, 0, 0);
  }
  auto* checked = new TDCEdit(f);
  checked->SetParent(f);
  checked->SetBounds(10, 170, 160, 21);
  checked->SetEditClassName("TCheckEdit");
  // SetText gives the caption beside the box, SetEditText the value that checks it.
  checked->SetText("Checked caption");
  checked->SetEditText("True");
  auto* disabled = new TDCEdit(f);
  disabled->SetParent(f);
  disabled->SetBounds(10, 200, 160, 21);
  disabled->SetEditClassName("TCheckEdit");
  disabled->SetText("Disabled caption");
  disabled->SetEnabled(false);
  f->Show();
  Application->ProcessMessages();
  // The picture is for looking at; the test compares it with nothing and relies on the checks
  // below.
  cctest::savePng(f, "dcedit-frames.png");
  // The glyphs are on the button faces: dark pixels inside both buttons.
  auto darkIn = [](TDCEdit* e, TControl* b) {
    int dark = 0;
    for (int x = b->Left(); x < b->Left() + b->Width(); x++)
      for (int y = b->Top(); y < b->Top() + b->Height(); y++) dark += pixel(e, x, y) == RGB(0, 0, 0);
    return dark;
  };
  EXPECT_GE(darkIn(normal, normal->Button1()), 16);  // the arrow: 7 + 5 + 3 + 1
  EXPECT_GE(darkIn(normal, normal->Button2()), 12);  // three 2 x 2 dots
  auto* box = static_cast<TCheckEdit*>(checked->EditControl());
  EXPECT_TRUE(box->Checked());
  // The disabled caption is embossed: some pixels in the shadow colour.
  auto* grey = static_cast<TCheckEdit*>(disabled->EditControl());
  int shadow = 0;
  // Starting at x = 20 keeps the box itself out of the count, leaving the caption.
  for (int x = 20; x < grey->Width(); x++)
    for (int y = 0; y < grey->Height(); y++) shadow += pixel(grey, x, y) == sys(clBtnShadow);
  EXPECT_GT(shadow, 10);
}

}  // namespace
