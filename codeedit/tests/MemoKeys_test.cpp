/*
 * Drives a live memo control with simulated keystrokes and checks what the keys do to its text,
 * caret, selection and scroll position under each key mapping. A test asks the fixture for a
 * focused memo with a named mapping, sets the text and caret, and then sends keys one at a time.
 * The presses go through the input queue and the messages are pumped before the next check, so the
 * state read afterwards is final. KeyState tells where a multi-key sequence stands, with 0 meaning
 * that no sequence is pending. Dialogs are answered by a modal form hook, which a test must clear
 * before it ends.
 */
#include "codeedit/dcinpfrm.h"
#include "codeedit/dcmemo.h"
#include "platform/Clipbrd.h"
#include "platform/tests/ControlsTestKit.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

constexpr BYTE Shift = 1, Ctrl = 2, Alt = 4;

// One key pressed with its modifiers, through the input queue.
void Key(Word Vk, BYTE Mods = 0) {
  // Modifiers go down before the key and come up after it in reverse order, so the key is seen
  // with them held and none stays down for the next call.
  if (Mods & Ctrl) SimulateKey(VK_CONTROL, true);
  if (Mods & Shift) SimulateKey(VK_SHIFT, true);
  if (Mods & Alt) SimulateKey(VK_MENU, true);
  SimulateKey(BYTE(Vk), true);
  SimulateKey(BYTE(Vk), false);
  if (Mods & Alt) SimulateKey(VK_MENU, false);
  if (Mods & Shift) SimulateKey(VK_SHIFT, false);
  if (Mods & Ctrl) SimulateKey(VK_CONTROL, false);
  // SimulateKey only queues the input. Pumping here means the memo's handlers have run by the time
  // Key returns.
  Application->ProcessMessages();
}

String NumberedLines(Integer N) {
  String s;
  for (Integer i = 0; i < N; i++) s += "line " + IntToStr(i) + "\r\n";
  return s;
}

class MemoKeysTest : public ControlsTest {
protected:
  TDCMemo* memo(const String& Mapping = "Default", Integer Lines = 0) {
    TForm* f = form(420, 300);
    auto* m = make<TDCMemo>(f, 0, 0, 400, 10);
    // The border and font come before the height, because the height is worked out from the line
    // height of the font in use.
    m->SetBorderStyle(bsNone);
    m->Font()->SetName("Courier New");
    m->Font()->SetSize(10);
    // Ten whole lines and a part of one more.
    m->SetHeight(m->GetLineHeight() * 10 + m->GetLineHeight() / 2);
    m->SetKeyMapping(Mapping);
    f->Show();
    // A window must be visible to take the focus, so the form is shown first. Without the focus
    // the simulated keys would go elsewhere.
    m->SetFocus();
    Application->ProcessMessages();
    if (Lines) m->SetText(NumberedLines(Lines));
    return m;
  }
};

// ---------------------------------------------------------------------------
// Key sequences of each mapping

TEST_F(MemoKeysTest, DefaultSequences) {
  TDCMemo* m = memo();
  TCustomMemoSource* s = m->Source();
  m->SetText("first line\r\nsecond line\r\nthird");

  // SetCaret takes the column and then the line, both from zero. Ctrl+K leaves the sequence
  // pending in state 1, and B completes it by setting the block start at (3, 1). The unchanged
  // text shows that B was not typed as well.
  s->SetCaret(3, 1);
  Key('K', Ctrl);
  EXPECT_EQ(m->KeyState(), 1);
  Key('B');
  EXPECT_EQ(m->KeyState(), 0);
  EXPECT_EQ(s->BlockBeginX(), 3);
  EXPECT_EQ(s->BlockBeginY(), 1);
  EXPECT_EQ(m->GetText(), "first line\r\nsecond line\r\nthird");

  // X has no binding after Ctrl+K, so the sequence is dropped and the key is typed at column 3:
  // "sec" + "x" + "ond line".
  Key('K', Ctrl);
  Key('X');
  EXPECT_EQ(m->KeyState(), 0);
  EXPECT_EQ(m->Lines()->Strings(1), "secxond line");

  // With Ctrl held on the second key too, Ctrl+X is neither typed nor taken as a cut. The selected
  // "first" stays in the line and the clipboard keeps "clip".
  Clipboard()->SetAsText("clip");
  s->SelectRange(smStream, 0, 0, 5, 0);
  Key('K', Ctrl);
  Key('X', Ctrl);
  EXPECT_EQ(m->KeyState(), 0);
  EXPECT_EQ(m->Lines()->Strings(0), "first line");
  EXPECT_EQ(Clipboard()->AsText(), "clip");

  // Ctrl+Y deletes the caret line (3 lines to 2), undo brings it back, and Ctrl+Shift+Z deletes it
  // again as a redo.
  s->SetCaret(0, 1);
  Key('Y', Ctrl);
  EXPECT_EQ(m->Lines()->Count(), 2);
  Key('Z', Ctrl);
  EXPECT_EQ(m->Lines()->Count(), 3);
  Key('Z', Ctrl | Shift);
  EXPECT_EQ(m->Lines()->Count(), 2);

  m->SetBlockIndent(2);
  s->SelectRange(smStream, 0, 0, 0, 1);
  Key('K', Ctrl);
  Key('I');
  EXPECT_EQ(m->Lines()->Strings(0), "  first line");

  s->SetCaret(0, 0);
  Key('Q', Ctrl);
  Key('C', Ctrl);
  EXPECT_EQ(s->CaretY(), m->Lines()->Count() - 1);
  EXPECT_EQ(s->CaretX(), m->Lines()->Strings(m->Lines()->Count() - 1).size());
}

TEST_F(MemoKeysTest, ClassicSelectsAllWithCtrlA) {
  TDCMemo* m = memo("Classic");
  m->SetText("one\r\ntwo");
  Key('A', Ctrl);
  // Reading the selection back as lines puts a break after the last one too, although the memo's
  // text has none there.
  EXPECT_EQ(m->Source()->SelectedLines()->Text(), "one\r\ntwo\r\n");
}

TEST_F(MemoKeysTest, BriefHomeAndMarkModes) {
  TDCMemo* m = memo("Brief");
  TCustomMemoSource* s = m->Source();
  m->SetText("alpha\r\nbeta\r\ngamma\r\ndelta");
  s->SetCaret(3, 2);
  // The first Home goes to column 0 and waits in state 8. A second Home straight after it goes on
  // to the first line and ends the sequence.
  Key(VK_HOME);
  EXPECT_EQ(m->KeyState(), 8);
  EXPECT_EQ(s->CaretX(), 0);
  Key(VK_HOME);
  EXPECT_EQ(s->CaretY(), 0);
  EXPECT_EQ(m->KeyState(), 0);

  s->SetCaret(2, 1);
  // Any key other than Home must end state 8 and still do its own work, so X is typed at column 0,
  // where Home left the caret.
  Key(VK_HOME);
  Key('X');
  EXPECT_EQ(m->KeyState(), 0);
  EXPECT_EQ(m->Lines()->Strings(1), "xbeta");

  s->SetCaret(0, 0);
  // Alt+A starts marking, and state 6 outlasts the arrow keys until Escape. Two steps down from
  // (0, 0) end at (0, 2), so the selection holds two whole lines and an empty part of the third,
  // which adds the last break.
  Key('A', Alt);
  EXPECT_EQ(m->KeyState(), 6);
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(m->KeyState(), 6);
  EXPECT_EQ(s->SelectionMode(), smStream);
  EXPECT_EQ(s->SelectedLines()->Text(), "alpha\r\nxbeta\r\n\r\n");
  Key(VK_ESCAPE);
  EXPECT_EQ(m->KeyState(), 0);
  EXPECT_FALSE(s->HasSelection());

  s->SetCaret(3, 3);
  Key(VK_HOME, Shift);
  EXPECT_EQ(s->SelectedLines()->Text(), "del\r\n");
}

TEST_F(MemoKeysTest, EpsilonUndoesWithCtrlXCtrlU) {
  TDCMemo* m = memo("Epsilon");
  m->SetText("abc");
  Key('Q');
  EXPECT_EQ(m->GetText(), "qabc");
  // Ctrl+X only opens the sequence, in state 4. Ctrl+U then undoes the typed "q".
  Key('X', Ctrl);
  EXPECT_EQ(m->KeyState(), 4);
  Key('U', Ctrl);
  EXPECT_EQ(m->GetText(), "abc");
}

TEST_F(MemoKeysTest, VisualStudioLowerCasesTheWordEitherWay) {
  // The second key works with Ctrl still held or released. The caret at column 2 is inside SELECT,
  // so NAME keeps its case. The value is streamed as an int because a BYTE would print as a
  // character.
  for (BYTE second : {BYTE(Ctrl), BYTE(0)}) {
    TDCMemo* m = memo("Visual Studio");
    m->SetText("SELECT NAME");
    m->Source()->SetCaret(2, 0);
    Key('K', Ctrl);
    Key('E', second);
    EXPECT_EQ(m->GetText(), "select NAME") << int(second);
  }
}

TEST_F(MemoKeysTest, AnUnknownMappingGivesTheDefaultBindings) {
  TDCMemo* m = memo("No such mapping");
  m->SetText("a\r\nb");
  // Ctrl+Y deleting the line is the Default binding, so this shows the fallback without asking for
  // the mapping's name.
  Key('Y', Ctrl);
  EXPECT_EQ(m->GetText(), "b");
}

TEST_F(MemoKeysTest, EnterWithoutWantReturns) {
  TDCMemo* m = memo();
  m->SetText("ab");
  m->Source()->SetCaret(1, 0);
  // With WantReturns off, plain Enter leaves the text alone, and Ctrl+Enter is the way to break
  // the line.
  m->SetWantReturns(false);
  Key(VK_RETURN);
  EXPECT_EQ(m->Lines()->Count(), 1);
  Key(VK_RETURN, Ctrl);
  EXPECT_EQ(m->Lines()->Count(), 2);
}

TEST_F(MemoKeysTest, ArrowsBackspaceAndTyping) {
  TDCMemo* m = memo();
  m->SetText("abc\r\ndef");
  // The caret goes to (2, 1), Backspace removes the "e" to leave "df", and Z lands between the two
  // letters.
  Key(VK_DOWN);
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  Key(VK_BACK);
  Key('Z');
  EXPECT_EQ(m->Lines()->Strings(1), "dzf");
  Key(VK_RETURN);
  EXPECT_EQ(m->Lines()->Count(), 3);
}

// ---------------------------------------------------------------------------
// Memo commands

TEST_F(MemoKeysTest, PageAndCentreCommands) {
  TDCMemo* m = memo("Default", 100);
  TCustomMemoSource* s = m->Source();
  // The partly shown eleventh line is not counted. The page and centring numbers below rest on
  // this 10, hence the ASSERT.
  ASSERT_EQ(m->VisibleLineCount(), 10);
  Key(VK_NEXT);
  EXPECT_EQ(s->CaretY(), 10);
  EXPECT_LE(m->TopLine(), 10);
  EXPECT_GE(m->TopLine() + 9, 10);

  s->SetCaret(0, 50);
  m->CenterCaretLine();
  EXPECT_EQ(m->TopLine(), 45);
  s->SetCaret(0, 2);
  m->CenterCaretLine();
  EXPECT_EQ(m->TopLine(), 0);

  m->SetTopLine(20);
  s->SetCaret(3, 25);
  // Ctrl+Down scrolls by one line and leaves the caret where it is. Ctrl+PageUp then moves the
  // caret to the top visible line and keeps its column.
  Key(VK_DOWN, Ctrl);
  EXPECT_EQ(m->TopLine(), 21);
  EXPECT_EQ(s->CaretY(), 25);
  Key(VK_PRIOR, Ctrl);
  EXPECT_EQ(s->CaretY(), 21);
  EXPECT_EQ(s->CaretX(), 3);
}

TEST_F(MemoKeysTest, GoToLineAsksForTheLine) {
  TDCMemo* m = memo("Default", 100);
  m->Source()->SetCaret(0, 6);
  String caption, label, proposed;
  SetModalFormHook<TInputLineForm>([&](TInputLineForm* f) {
    caption = f->Caption();
    label = f->InputLabel->Caption();
    proposed = f->PropEdit->Text();
    f->PropEdit->SetText("50");
    return mrOk;
  });
  Key('O', Ctrl);
  Key('G', Ctrl);
  // The hook's lambda refers to local variables of this test, so it must be removed before they go
  // out of scope.
  SetModalFormHook("TInputLineForm", nullptr);
  EXPECT_EQ(caption, "Go to line Number");
  EXPECT_EQ(label, "&Enter new line number:");
  EXPECT_EQ(proposed, "7");
  EXPECT_EQ(m->Source()->CaretX(), 0);
  EXPECT_EQ(m->Source()->CaretY(), 49);
  EXPECT_EQ(m->TopLine(), 44);
}

TEST_F(MemoKeysTest, InsertGuidWritesABracketedGuid) {
  TDCMemo* m = memo();
  Key('G', Ctrl | Shift);
  // regex_match needs the whole text to fit, so a stray character before or after the bracketed
  // GUID would fail, as would lower-case hex digits.
  std::regex guid(R"(\['\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}'\])");
  EXPECT_TRUE(std::regex_match(m->GetText(), guid)) << m->GetText();
}

// ---------------------------------------------------------------------------
// Start-up

TEST_F(MemoKeysTest, StartUpRegistersMappingsCursorAndFormat) {
  InitMemoUnit();
  // Comparing the whole vector checks the order of the names and that none is listed twice.
  EXPECT_EQ(MemoKeyMappingNames(),
            (std::vector<String>{"Default", "Classic", "Brief", "Epsilon", "Visual Studio"}));
  EXPECT_NE(Screen->Cursors(crMemoHandPoint), Screen->Cursors(crDefault));
  EXPECT_NE(CF_RTF(), 0u);
  // Windows returns the same id each time one format name is registered, so equal ids show that
  // CF_RTF was registered under this name.
  EXPECT_EQ(CF_RTF(), RegisterClipboardFormat("Rich Text Format"));
}

}  // namespace

namespace {
TEST_F(MemoKeysTest, ALineNumberThatIsNoNumberRaisesTheConversionError) {
  SetModalFormHook<TInputLineForm>([](TInputLineForm* f) {
    f->PropEdit->SetText("x");
    return mrOk;
  });
  Integer n = 3;
  // The form is accepted with text that is no number. The error must leave InputLineNumber and n
  // must still hold 3.
  EXPECT_THROW(InputLineNumber("Go", "Line:", 0, n), EConvertError);
  EXPECT_EQ(n, 3);
  // Cancelling is an ordinary outcome, reported by a false result and not by an exception.
  SetModalFormHook<TInputLineForm>([](TInputLineForm*) { return mrCancel; });
  EXPECT_FALSE(InputLineNumber("Go", "Line:", 0, n));
  SetModalFormHook("TInputLineForm", nullptr);
}
}  // namespace
