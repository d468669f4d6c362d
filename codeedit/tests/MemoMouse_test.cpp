// The memo under the pointer: selecting, auto-scroll, drag and drop, gutter
// clicks, links, the hint pop-up, code templates, bookmark keys, and painting
// that always equals a full repaint.
#include "codeedit/dcmemo.h"
#include "platform/ShellApi.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "codeedit/tests/MemoTestKit.h"
#include "toolkit/dcedit.h"

#include <gtest/gtest.h>

#include <cstring>

namespace memo_mouse {

constexpr BYTE Shift = 1, Ctrl = 2;

// Modifiers are bits, so Shift | Ctrl holds both. They are released in reverse order after the
// key, and the messages are pumped so that the result can be checked on return.
void Key(Word Vk, BYTE Mods = 0) {
  if (Mods & Ctrl) SimulateKey(VK_CONTROL, true);
  if (Mods & Shift) SimulateKey(VK_SHIFT, true);
  SimulateKey(BYTE(Vk), true);
  SimulateKey(BYTE(Vk), false);
  if (Mods & Shift) SimulateKey(VK_SHIFT, false);
  if (Mods & Ctrl) SimulateKey(VK_CONTROL, false);
  Application->ProcessMessages();
}

void Type(const String& Text) {
  for (char c : Text) {
    // VkKeyScan puts the key code in the low byte and the shift state in the high byte. Only the
    // key code is kept, since the character itself is passed along and no modifier key is pressed.
    SimulateKey(BYTE(VkKeyScan(c) & 0xFF), true, c);
    SimulateKey(BYTE(VkKeyScan(c) & 0xFF), false, c);
  }
  Application->ProcessMessages();
}

// What the memo's events were called with.
struct TEvents {
  std::vector<String> Jumps;
  // Returned to the memo as Handled. False lets the memo go on and open the link itself.
  bool HandleJumps = true;
  struct TGutterClick {
    Integer Line, Image;
    TShiftState Shift;
  };
  std::vector<TGutterClick> Gutter;
  std::vector<String> HintItems;
  // In these tests 1 gives a list to choose from and 0 a one-line hint window.
  TPopupType HintType = 1;
  void Jump(TObject*, const String& S, bool& Handled) {
    Jumps.push_back(S);
    Handled = HandleJumps;
  }
  void ClickGutter(TObject*, Integer Line, Integer Image, TShiftState Shift) { Gutter.push_back({Line, Image, Shift}); }
  void Hint(TObject*, TStrings* Strings, bool& Allow, TPopupType& Type) {
    for (const String& s : HintItems) Strings->Add(s);
    Allow = true;
    Type = HintType;
  }
};

class MemoMouseTest : public MemoControlsTest {
protected:
  // The memo opened last. The helpers below work on this one, so a test that calls open again has
  // moved on to the new memo.
  TDCMemo* M = nullptr;
  // Character width, line height and left edge of the text, read once in open. A test that changes
  // the layout afterwards must read them again before it aims at a cell.
  Integer cw = 0, lh = 0, tl = 0;
  TDCMemo* open(const String& Text, int W = 400, int H = 200) {
    M = memo(W, H);
    M->SetText(Text);
    M->SetFocus();
    Application->ProcessMessages();
    cw = M->GetCharWidth();
    lh = M->GetLineHeight();
    tl = M->GetTextLeft();
    return M;
  }
  // The screen point of a character cell's left part.
  TPoint at(Integer Col, Integer Line) { return M->ClientToScreen({tl + Col * cw + 1, (Line - M->TopLine()) * lh + lh / 2}); }
  // The point is worked out at the time of the call from the current top line, so Line counts
  // lines of the text and not rows on the screen.
  void down(Integer Col, Integer Line) { cctest::press(at(Col, Line), true); }
  void up(Integer Col, Integer Line) { cctest::press(at(Col, Line), false); }
  void clickAt(Integer Col, Integer Line) {
    down(Col, Line);
    up(Col, Line);
  }
  void rightClickAt(Integer Col, Integer Line) {
    // The button events carry no position and act where the pointer is, so it has to be moved
    // first.
    cctest::moveTo(at(Col, Line));
    mouse_event(MOUSEEVENTF_RIGHTDOWN, 0, 0, 0, 0);
    mouse_event(MOUSEEVENTF_RIGHTUP, 0, 0, 0, 0);
    Application->ProcessMessages();
  }
  TCustomMemoSource* S() const { return M->Source(); }
  // Columns and lines, not pixels: left and top are the start of the block, right and bottom its
  // end. The end column is just past the last selected character.
  TRect sel() const { return TRect{S()->BlockBeginX(), S()->BlockBeginY(), S()->BlockEndX(), S()->BlockEndY()}; }
  TPoint caret() const { return TPoint{S()->CaretX(), S()->CaretY()}; }
};

// ---------------------------------------------------------------------------
// Selecting

TEST_F(MemoMouseTest, PressMoveAndReleaseSelect) {
  open("first line here\r\nsecond line here\r\nthird line here\r\nfourth");
  // A press and release in one place moves the caret and leaves no selection.
  clickAt(3, 1);
  EXPECT_EQ(caret(), (TPoint{3, 1}));
  EXPECT_EQ(S()->SelectionMode(), smNone);

  down(2, 0);
  cctest::moveTo(at(5, 2));
  up(5, 2);
  EXPECT_EQ(S()->SelectionMode(), smStream);
  EXPECT_EQ(sel(), (TRect{2, 0, 5, 2}));
  EXPECT_EQ(caret(), (TPoint{5, 2}));
  EXPECT_EQ(M->MouseState(), 0);

  // Alt held at a step makes a block; let go, the next step is a stream again.
  clickAt(0, 3);
  // The click before this drops the old selection. A press inside a selection would start to drag
  // it instead of selecting afresh.
  down(2, 0);
  SimulateKey(VK_MENU, true);
  cctest::moveTo(at(6, 2));
  EXPECT_EQ(S()->SelectionMode(), smBlock);
  EXPECT_EQ(sel(), (TRect{2, 0, 6, 2}));
  SimulateKey(VK_MENU, false);
  cctest::moveTo(at(7, 2));
  EXPECT_EQ(S()->SelectionMode(), smStream);
  up(7, 2);
  EXPECT_EQ(sel(), (TRect{2, 0, 7, 2}));

  // Shift+click extends from the anchor.
  SimulateKey(VK_SHIFT, true);
  clickAt(4, 3);
  SimulateKey(VK_SHIFT, false);
  // The anchor (2, 0) of the last selection is kept, and only the end moves to the clicked cell.
  EXPECT_EQ(sel(), (TRect{2, 0, 4, 3}));
}

TEST_F(MemoMouseTest, DoubleClicksAndRightClicks) {
  open("alpha beta gamma\r\nnext");
  // Column 7 is inside "beta", which fills columns 6 to 9, so the block ends at 10.
  cctest::doubleClick(M, tl + 7 * cw + 1, lh / 2);
  EXPECT_EQ(sel(), (TRect{6, 0, 10, 0}));
  EXPECT_EQ(M->MouseState(), 0);
  M->SetOptions(M->Options() + TMemoOptions{moDblClickLine});
  cctest::doubleClick(M, tl + 2 * cw + 1, lh / 2);
  // The line is taken with its break, so the block ends at column 0 of the next line.
  EXPECT_EQ(sel(), (TRect{0, 0, 0, 1}));

  // A right click inside a selection keeps the caret and the selection.
  M->SetOptions(M->Options() + TMemoOptions{moDisableRightClickMove});
  S()->SelectRange(smStream, 6, 0, 10, 0);
  // The caret is set to the end of the block and the click is made at column 8, so a caret that
  // followed the click would be noticed.
  S()->SetCaretKeepingSelection(10, 0);
  rightClickAt(8, 0);
  EXPECT_EQ(caret(), (TPoint{10, 0}));
  EXPECT_EQ(sel(), (TRect{6, 0, 10, 0}));
  EXPECT_EQ(S()->SelectionMode(), smStream);
}

TEST_F(MemoMouseTest, HoldingTheMouseBelowScrollsAndExtends) {
  String text;
  for (int i = 0; i < 60; i++) text += "row " + IntToStr(i) + "\r\n";
  open(text);
  // Time is passed in the steps given to RunMessagesFor, so the scrolling does not depend on how
  // fast the test runs.
  SetManualClock(true);
  down(1, 2);
  // Three pixels below the client area. The pointer then stays still, so any further scrolling
  // comes from time passing and not from mouse moves.
  TPoint below = M->ClientToScreen({tl + 2 * cw + 1, M->ClientHeight() + 3});
  cctest::moveTo(below);
  Integer top = M->TopLine();
  for (int i = 0; i < 10; i++) RunMessagesFor(30);
  EXPECT_GE(M->TopLine(), top + 10);
  EXPECT_EQ(S()->SelectionMode(), smStream);
  EXPECT_EQ(S()->BlockBeginY(), 2);
  EXPECT_GE(S()->BlockEndY(), M->TopLine() + M->VisibleLineCount() - 1);
  cctest::press(below, false);
  EXPECT_EQ(M->MouseState(), 0);
}

// ---------------------------------------------------------------------------
// Drag and drop

TEST_F(MemoMouseTest, DraggingTheSelectionMovesOrCopiesIt) {
  // "abc" is selected in "abc def". Dropped at column 7, the end of the line, it gives " defabc"
  // when moved and "abc defabc" when copied. Column 2 is inside the selection, so that drop
  // changes no text and only clears the selection.
  struct {
    const char* Name;
    bool Ctrl;
    Integer DropCol;
    const char* After;
    bool Selected;
  } cases[] = {
      {"move", false, 7, " defabc", true},
      {"copy", true, 7, "abc defabc", true},
      {"inside", false, 2, "abc def", false},
  };
  for (auto& c : cases) {
    open("abc def");
    S()->SelectRange(smStream, 0, 0, 3, 0);
    down(1, 0);
    // State 2 is a press on the selection that may become a drag. State 1, seen further down, is a
    // press that starts a new selection.
    EXPECT_EQ(M->MouseState(), 2) << c.Name;
    cctest::moveTo(at(c.DropCol, 0));
    // Ctrl goes down after the drag has begun and is held until the button is released, so the
    // choice of a copy must not be fixed at the press.
    if (c.Ctrl) SimulateKey(VK_CONTROL, true);
    up(c.DropCol, 0);
    if (c.Ctrl) SimulateKey(VK_CONTROL, false);
    EXPECT_EQ(M->Lines()->Strings(0), c.After) << c.Name;
    EXPECT_EQ(S()->HasSelection(), c.Selected) << c.Name;
  }
  // Dragging switched off: the press starts a new selection.
  open("abc def");
  M->SetOptions(M->Options() + TMemoOptions{moDisableDrag});
  S()->SelectRange(smStream, 0, 0, 3, 0);
  down(1, 0);
  EXPECT_EQ(M->MouseState(), 1);
  EXPECT_FALSE(S()->HasSelection());
  up(1, 0);
}

// ---------------------------------------------------------------------------
// Gutter

TEST_F(MemoMouseTest, GutterClicksFindTheImage) {
  open("zero\r\none\r\ntwo");
  M->SetOptions(M->Options() + TMemoOptions{moDrawGutter});
  // Showing the gutter moves the text to the right, so the left edge is read again.
  tl = M->GetTextLeft();
  M->GutterImgs()->Items(0)->Glyph()->SetSize(9, 9);
  M->GutterImgs()->Items(2)->Glyph()->SetSize(15, 9);
  // Bit n of the line's flags stands for gutter image n, so images 0 and 2 are shown and 1 is
  // skipped.
  S()->GetLineItem(1)->LineFlags = (1 << 0) | (1 << 2);
  TEvents ev;
  M->OnClickGutter = TClickGutterEvent(&ev, &TEvents::ClickGutter);
  // Images 0 and 2 are 9 and 15 pixels wide. Aligned left, image 0 comes first, so x = 5 hits it
  // and x = 12 hits image 2. Aligned right, the order runs from the right edge: x = 25 is image 0
  // and x = 10 is image 2. A click beside the images still raises the event, with image -1.
  struct {
    TGutterImgsAlign Align;
    int X;
    Integer Image;
  } cases[] = {{TGutterImgsAlign::iaLeft, 5, 0},   {TGutterImgsAlign::iaLeft, 12, 2},
               {TGutterImgsAlign::iaLeft, 30, -1}, {TGutterImgsAlign::iaRight, 25, 0},
               {TGutterImgsAlign::iaRight, 10, 2}, {TGutterImgsAlign::iaRight, 1, -1}};
  for (auto& c : cases) {
    M->SetGutterImgsAlign(c.Align);
    ev.Gutter.clear();
    cctest::click(M, c.X, lh + lh / 2);
    ASSERT_EQ(ev.Gutter.size(), 1u) << c.X;
    EXPECT_EQ(ev.Gutter[0].Line, 1);
    EXPECT_EQ(ev.Gutter[0].Image, c.Image) << c.X;
    EXPECT_TRUE(ev.Gutter[0].Shift.Contains(ssLeft));
  }
}

// ---------------------------------------------------------------------------
// Links

TEST_F(MemoMouseTest, LinksJumpAndShowTheHand) {
  open("write john@example.com or MAILTO:x@y.z now\r\nsee www.example.com or docs/www.setup.sh");
  M->SetHighlightUrls(true);
  TEvents ev;
  M->OnJumpToUrl = TJumpToUrlEvent(&ev, &TEvents::Jump);
  // Column 8 is in the plain address, which gets "mailto:" put in front. Column 30 is in the one
  // that already has it, which is passed on as written.
  clickAt(8, 0);
  clickAt(30, 0);
  EXPECT_EQ(ev.Jumps, (std::vector<String>{"mailto:john@example.com", "MAILTO:x@y.z"}));
  // No jump from a plain word, nor after selecting over a link.
  clickAt(1, 0);
  down(7, 0);
  cctest::moveTo(at(12, 0));
  up(12, 0);
  // Still the two jumps from before: the drag from column 7 to 12 lies wholly inside a link, but
  // it made a selection and so does not count as a click.
  EXPECT_EQ(ev.Jumps.size(), 2u);

  // The hand over a link, the I-beam back when the pointer leaves it.
  cctest::moveTo(at(10, 0));
  EXPECT_EQ(M->Cursor(), crMemoHandPoint);
  cctest::moveTo(at(2, 0));
  EXPECT_EQ(M->Cursor(), crIBeam);

  // Without a handler only addresses reach the shell.
  std::vector<std::vector<std::string>> started;
  // The launcher is replaced by one that only records its arguments, so no program starts. The old
  // one is put back right after the clicks.
  TShellLauncher old = SetShellLauncher([&](const std::vector<std::string>& Argv, const std::string&) {
    started.push_back(Argv);
    return true;
  });
  ev.HandleJumps = false;
  clickAt(6, 1);
  clickAt(30, 1);
  SetShellLauncher(old);
  EXPECT_EQ(ev.Jumps.back(), "docs/www.setup.sh");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].back(), "http://www.example.com");
}

// ---------------------------------------------------------------------------
// Hint pop-up

TEST_F(MemoMouseTest, TheHintListOpensAfterTheDelayAndReplacesWhatWasTyped) {
  // "x" opens the list and the next key filters it. "b" selects "beta", and the space replaces
  // only that "b", so "xb" becomes "xbeta". "z" matches nothing and leaves no item selected, so
  // the space closes the list without inserting an item. The left arrow closes it even though
  // "beta" is selected.
  struct {
    const char* Name;
    const char* Typed;
    Word Key;
    Integer Index;  // selected before the key
    const char* After;
  } cases[] = {
      {"prefix then space", "b", VK_SPACE, 1, "xbeta"},
      {"no prefix match", "z", VK_SPACE, -1, "xz"},
      {"left closes", "b", VK_LEFT, 1, "xb"},
  };
  for (auto& c : cases) {
    open("");
    TEvents ev;
    ev.HintItems = {"alpha", "beta"};
    M->OnHintPopup = THintPopup(&ev, &TEvents::Hint);
    SetManualClock(true);
    Type("x");
    // Typing only starts the delay. The list must not be there before the time has passed.
    EXPECT_EQ(M->PopupList(), nullptr);
    RunMessagesFor(500);
    ASSERT_NE(M->PopupList(), nullptr) << c.Name;
    // Under the caret: left at the caret's x, top at the line's bottom.
    TRect r;
    GetWindowRect(M->PopupList()->Handle(), &r);
    EXPECT_EQ(TPoint(r.Left, r.Top), M->ClientToScreen({tl + cw, lh})) << c.Name;
    // The first item is selected on opening, before any filter has been typed.
    EXPECT_EQ(M->PopupList()->ItemIndex(), 0);
    Type(c.Typed);
    EXPECT_EQ(M->PopupList()->ItemIndex(), c.Index) << c.Name;
    Key(c.Key);
    EXPECT_EQ(M->PopupList(), nullptr) << c.Name;
    EXPECT_EQ(M->Lines()->Strings(0), c.After) << c.Name;
    SetManualClock(false);
  }

  // A one-line hint; a blank arms nothing.
  open("");
  TEvents ev;
  ev.HintItems = {"alpha", "beta"};
  ev.HintType = 0;
  M->OnHintPopup = THintPopup(&ev, &TEvents::Hint);
  SetManualClock(true);
  Type("y");
  RunMessagesFor(500);
  EXPECT_TRUE(M->HintWindow()->Visible());
  EXPECT_EQ(M->HintWindow()->Caption(), "alpha");
  Type(" ");
  EXPECT_FALSE(M->HintWindow()->Visible());
  // Longer than the delay that opened the hint above, so a hint armed by the blank would have
  // shown by now.
  RunMessagesFor(600);
  EXPECT_FALSE(M->HintWindow()->Visible());
  EXPECT_EQ(M->PopupList(), nullptr);
}

// ---------------------------------------------------------------------------
// Code templates

TEST_F(MemoMouseTest, CodeTemplatesWithCtrlJ) {
  // The typed name is replaced by the template, and the caret goes to its mark: after "if " that
  // is column 3. With four blanks before the name, the later lines are indented by four as well
  // and the caret is at column 7.
  struct {
    const char* Typed;
    std::vector<String> Lines;
    TPoint Caret;
  } cases[] = {
      {"ifb", {"if  then", "begin", "", "end;"}, {3, 0}},
      {"    ifb", {"    if  then", "    begin", "", "    end;"}, {7, 0}},
  };
  for (auto& c : cases) {
    open("");
    M->SetTemplatesType("Delphi");
    Type(c.Typed);
    Key('J', Ctrl);
    std::vector<String> lines;
    for (Integer i = 0; i < M->Lines()->Count(); i++) lines.push_back(M->Lines()->Strings(i));
    // Blanks the caret left behind on the later lines are trimmed when it leaves them.
    for (auto& l : lines)
      if (Trim(l).empty()) l.clear();
    EXPECT_EQ(lines, c.Lines) << c.Typed;
    EXPECT_EQ(caret(), c.Caret) << c.Typed;
  }

  // No exact match: a list of the candidates under the caret.
  open("");
  M->SetTemplatesType("Delphi");
  Type("if");
  Key('J', Ctrl);
  ASSERT_NE(M->PopupList(), nullptr);
  TStrings* items = M->PopupList()->Items();
  ASSERT_EQ(items->Count(), 4);
  EXPECT_EQ(items->Strings(0), "if statement|~ifb~");
  EXPECT_EQ(items->Strings(3), "if (no begin/end)|~ifs~");
  cctest::savePng(M->Parent(), "memo-template-list-form.png");
  Application->ProcessMessages();
  // A picture of the screen is written only if the environment variable names a folder. No check
  // depends on it.
  if (const char* dir = std::getenv("VELTRANE_PNG_DIR")) SaveScreenToPng((String(dir) + "/memo-template-list.png").c_str());
  // The list opens on item 0, so three steps down reach item 3, "ifs". Its code is a single line,
  // which tells it apart from the others.
  Key(VK_DOWN);
  Key(VK_DOWN);
  Key(VK_DOWN);
  Key(VK_RETURN);
  EXPECT_EQ(M->PopupList(), nullptr);
  EXPECT_EQ(M->Lines()->Strings(0), "if  then");
  EXPECT_EQ(M->Lines()->Count(), 1);

  // "None": nothing happens.
  open("");
  Type("ifb");
  Key('J', Ctrl);
  EXPECT_EQ(M->Lines()->Strings(0), "ifb");
  EXPECT_EQ(M->PopupList(), nullptr);

  // Custom templates: the caret mark, later lines indented by the caret column, no mark.
  struct {
    // "a|b" leaves "ab" with the caret at column 1. Without a mark the caret stays where the name
    // began, at column 2 in the other two cases. There "  x" indents the second line by two, and
    // "z x" keeps the "z " in front.
    const char* Before;
    std::vector<String> Code;
    std::vector<String> Lines;
    TPoint Caret;
  } custom[] = {
      {"x", {"a|b"}, {"ab"}, {1, 0}},
      {"  x", {"p", "q"}, {"  p", "  q"}, {2, 0}},
      {"z x", {"no mark"}, {"z no mark"}, {2, 0}},
  };
  for (auto& c : custom) {
    open("");
    M->SetTemplatesType("Custom");
    // Changing to "Custom" keeps whatever templates are there, so the collection is emptied to
    // leave "x" as the only name.
    M->Source()->CodeTemplates()->Clear();
    M->Source()->CodeTemplates()->Add("x", "the x", c.Code);
    Type(c.Before);
    Key('J', Ctrl);
    std::vector<String> lines;
    for (Integer i = 0; i < M->Lines()->Count(); i++) lines.push_back(M->Lines()->Strings(i));
    EXPECT_EQ(lines, c.Lines) << c.Before;
    EXPECT_EQ(caret(), c.Caret) << c.Before;
  }
}

// ---------------------------------------------------------------------------
// Bookmark keys

TEST_F(MemoMouseTest, BookmarkKeysOfTheDefaultMapping) {
  open("l0\r\nl1\r\nl2\r\nl3\r\nl4");
  S()->SetCaret(1, 2);
  // Shift+Ctrl with a digit sets the bookmark, and Ctrl with the digit alone goes back to it,
  // column included.
  Key('3', Shift | Ctrl);
  EXPECT_EQ(S()->GetLineBookmark(2), 3);
  S()->SetCaret(0, 4);
  Key('3', Ctrl);
  EXPECT_EQ(caret(), (TPoint{1, 2}));
  // Ctrl+K and then 0 adds a second bookmark at the same place. It is stored as number 10, since 0
  // is the answer for no bookmark, and the search there still gives 3.
  Key('K', Ctrl);
  Key('0');
  EXPECT_EQ(S()->FindBookmarkInRange(2, 0, 9), 3);
  EXPECT_EQ(S()->Bookmarks()->Count(), 2);
  bool ten = false;
  for (Integer i = 0; i < S()->Bookmarks()->Count(); i++) ten |= S()->Bookmarks()->Bookmark(i)->Number == 10;
  EXPECT_TRUE(ten);
}

// ---------------------------------------------------------------------------
// Painting after edits equals a full repaint

TEST_F(MemoMouseTest, WhatTheScreenShowsEqualsAFullRepaint) {
  open("start of a line", 400, 200);
  M->SetHideCaret(false);
  S()->SetCaret(S()->LineLength(0), 0);
  int worst = 0;
  // Ninety letters are far more than a memo 400 pixels wide can show, so the text has to scroll
  // sideways. The comparison is made after each letter and the worst count kept, because a later
  // paint could cover up an earlier fault.
  for (int i = 0; i < 90; i++) {
    Type(String(1, char('a' + i % 26)));
    worst = std::max(worst, StalePixels(M));
  }
  // Makes sure that sideways scrolling did take place, as the pixel check would otherwise prove
  // little.
  EXPECT_GT(M->LeftColumn(), 0);
  EXPECT_EQ(worst, 0);

  String text;
  for (int i = 0; i < 40; i++) text += "line number " + IntToStr(i) + "\r\n";
  open(text, 400, 200);
  // The last line that is wholly visible. Enter there puts the caret on the line below, so the
  // memo has to scroll by one and paint the new line as well.
  Integer last = M->TopLine() + M->VisibleLineCount() - 1;
  S()->SetCaret(5, last);
  Key(VK_RETURN);
  EXPECT_EQ(M->TopLine(), 1);
  EXPECT_EQ(StalePixels(M), 0);
  Key(VK_RETURN);
  EXPECT_EQ(StalePixels(M), 0);
}

TEST_F(MemoMouseTest, AClickFocusesAndTheWheelScrollsUnderThePointer) {
  String text;
  for (int i = 0; i < 40; i++) text += "line " + IntToStr(i) + "\r\n";
  open(text);
  // The edit is placed just below the memo, which is 200 pixels high, so it can take the focus
  // without covering any text.
  auto* other = make<TEdit>(M->Parent(), 0, 202, 60, 16);
  other->SetFocus();
  Application->ProcessMessages();
  ASSERT_FALSE(M->Focused());
  clickAt(3, 4);
  EXPECT_TRUE(M->Focused());
  EXPECT_EQ(caret(), (TPoint{3, 4}));
  cctest::moveTo(at(2, 2));
  // A negative delta turns the wheel towards the user and scrolls down, here by one line for one
  // notch. The parameter is unsigned, hence the cast.
  mouse_event(MOUSEEVENTF_WHEEL, 0, 0, DWORD(-WHEEL_DELTA), 0);
  Application->ProcessMessages();
  EXPECT_EQ(M->TopLine(), 1);
}

}  // namespace memo_mouse
