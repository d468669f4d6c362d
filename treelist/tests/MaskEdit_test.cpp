/*
 * Tests an in-place editor whose text is governed by an edit mask: typing, pasting, selection,
 * validation, undo and placement over a cell. The host supplies the mask and the text, and Open
 * passes them through the editor's load, show and caret steps in that order. Input then arrives as
 * window messages. Checks compare the displayed text, which includes literals and blanks, with the
 * value to be stored, and look at the selection and the number of beeps.
 */
#include "treelist/dxEditor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/Clipbrd.h"
#include "platform/Forms.h"
#include "platform/WinControls.h"
#include "platform/tests/ControlsTestKit.h"

namespace {

// Accepts every character and edit, so refusals come from the mask alone.
class TMaskHost : public TCustomdxContainer {
public:
  explicit TMaskHost(TComponent* owner) : TCustomdxContainer(owner) {}
  String Mask, Text;
  String GetEditMask() override { return Mask; }
  String GetEditText() override { return Text; }
  bool CanEditModify() override { return true; }
  bool IsValidChar(char) override { return true; }
};

class MaskEdit : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Form = form(300, 200);
    Host = make<TMaskHost>(Form, 10, 10, 250, 150);
    Edit = new TdxInplaceMaskEdit(Host);
    Edit->SetContainer(Host);
    Edit->SetParent(Host);
    Form->Show();
    Beeps = 0;
    // Stores the earlier hook for TearDown, since the lambda refers to this fixture and has to be
    // removed before it goes away.
    OldHook = SetMessageBeepHook([this](UINT) { ++Beeps; });
  }
  void TearDown() override {
    SetMessageBeepHook(OldHook);
    ControlsTest::TearDown();
  }
  // Mask and text are set before loading because the editor reads them from the host then. The
  // caret goes to position 0 so that typing fills the mask from its start; a test may call this
  // repeatedly to reload the same editor.
  void Open(const char* mask, const char* text = "") {
    Host->Mask = mask;
    Host->Text = text;
    Edit->LoadFromContainer();
    Edit->ShowAtRect(TRect{20, 30, 120, 48});
    Edit->PlaceCaret(0);
  }
  void Type(const char* text) {
    for (const char* p = text; *p; ++p) SendMessage(Edit->Handle(), WM_CHAR, WPARAM(static_cast<unsigned char>(*p)), 0);
  }
  // The qualified call takes the base class's text as displayed, blanks and literals included,
  // whereas GetEditingText gives the value to store.
  String Shown() { return Edit->TdxInplaceTextEdit::GetText(); }
  TForm* Form;
  TMaskHost* Host;
  TdxInplaceMaskEdit* Edit;
  Integer Beeps = 0;
  TMessageBeepHook OldHook;
};

}  // namespace

TEST_F(MaskEdit, TypingFillsPositionsAndTheValueFollowsTheSaveFlag) {
  struct Case { const char* mask; const char* typed; const char* shown; const char* value; };
  // The mask's second part decides whether literals are saved: "1234" is stored as "1234" with 0
  // and as "12-34" with 1. An untouched mask gives an empty value even with 1, not a lone dash. In
  // the last case > raises and < lowers the letters that follow.
  const Case cases[] = {
      {"00-00;0;_", "1234", "12-34", "1234"},
      {"00-00;1;_", "1234", "12-34", "12-34"},
      {"00-00;1;_", "", "__-__", ""},
      {">LL<LL;1;_", "abCD", "ABcd", "ABcd"},
  };
  for (const Case& c : cases) {
    Open(c.mask);
    Type(c.typed);
    EXPECT_EQ(Shown(), c.shown) << c.mask;
    EXPECT_EQ(Edit->GetEditingText(), c.value) << c.mask;
  }
}

TEST_F(MaskEdit, SeparatorJumpsAndRefusedLetterBeepsOnce) {
  Open("00/00/0000;1;_");
  // The slash leaves the second digit blank and jumps past the separator at offset 2, so the
  // selection covers position 3 and nothing beeps.
  Type("1/");
  EXPECT_EQ(Shown(), "1_/__/____");
  Integer start = 0, stop = 0;
  Edit->GetSelection(start, stop);
  EXPECT_EQ(start, 3);
  EXPECT_EQ(stop, 4);
  EXPECT_EQ(Beeps, 0);
  Type("x");
  EXPECT_EQ(Beeps, 1);
  EXPECT_EQ(Shown(), "1_/__/____");
}

TEST_F(MaskEdit, PasteFillsWithOrWithoutLiterals) {
  // Without literals the digits flow around the dash; with them, the pasted dash falls on the
  // mask's own and is not doubled.
  for (const char* pasted : {"1234", "12-34"}) {
    Open("00-00;1;_");
    Clipboard()->SetAsText(pasted);
    SendMessage(Edit->Handle(), WM_PASTE, 0, 0);
    EXPECT_EQ(Shown(), "12-34") << pasted;
  }
}

TEST_F(MaskEdit, LeavingWithABlankRequiredPositionRaisesOrRevertsWhenHiding) {
  Open("00-00;1;_");
  Type("12");
  EXPECT_TRUE(Edit->GetModified());
  try {
    // The Down key would leave the editor, which triggers validation. Perform calls the control
    // directly, so the exception reaches the catch below.
    Edit->Perform(WM_KEYDOWN, VK_DOWN, 0);
    ADD_FAILURE() << "no mask error";
  } catch (const EDBEditError& e) {
    EXPECT_NE(String(e.Message()).find("00-00;1;_"), String::npos);
  }
  Integer start = 0, stop = 0;
  Edit->GetSelection(start, stop);
  // The caret lands on the first blank digit, position 3, since offset 2 holds the dash. Focus
  // stays so the user can complete the value.
  EXPECT_EQ(start, 3);
  EXPECT_TRUE(Edit->IsFocused());
  EXPECT_EQ(Shown(), "12-__");

  // While hiding, an incomplete value must not raise; the editor falls back to its undo text, here
  // the empty mask it was opened with.
  Edit->SetHiding(true);
  EXPECT_NO_THROW(Edit->ValidateEdit());
  EXPECT_EQ(Shown(), Edit->UndoText());
  EXPECT_EQ(Shown(), "__-__");
}

TEST_F(MaskEdit, EscapeRestoresTheUndoText) {
  Open("00-00;1;_", "12-34");
  EXPECT_EQ(Edit->UndoText(), "12-34");
  // Overwrites position 0 instead of inserting, so the length stays at the mask's five characters.
  Type("9");
  EXPECT_EQ(Shown(), "92-34");
  Edit->Perform(WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(Shown(), "12-34");
}

TEST_F(MaskEdit, BackspaceBlanksThePriorPosition) {
  Open("00-00;1;_", "12-34");
  Edit->PlaceCaret(3);
  // From position 3 the step back skips the dash at 2 and blanks the digit at 1, leaving the caret
  // there; later digits do not shift left.
  Edit->Perform(WM_KEYDOWN, VK_BACK, 0);
  EXPECT_EQ(Shown(), "1_-34");
  Integer start = 0, stop = 0;
  Edit->GetSelection(start, stop);
  EXPECT_EQ(start, 1);
}

// Shift with the arrows, Home and End grows the selection away from where the
// caret selection stood, and shrinking it back leaves the usual caret.
TEST_F(MaskEdit, ShiftSelectionKeepsItsAnchor) {
  // The caret selection covers one character, from caret to caret + 1. Start and stop are the
  // expected selection bounds, and offset is the end that moves: from caret 4, one Left gives 3 to
  // 5 with the offset at 3.
  struct Case { Integer caret; std::vector<Word> keys; Integer start, stop, offset; };
  const Case cases[] = {
      {2, {VK_RIGHT}, 2, 4, 4},
      {2, {VK_RIGHT, VK_RIGHT}, 2, 5, 5},
      {2, {VK_RIGHT, VK_LEFT}, 2, 3, 2},
      {4, {VK_LEFT}, 3, 5, 3},
      {4, {VK_LEFT, VK_LEFT}, 2, 5, 2},
      {6, {VK_RIGHT}, 6, 7, 7},
      {0, {VK_LEFT}, 0, 1, 0},
      {3, {VK_HOME}, 0, 4, 0},
      {3, {VK_RIGHT, VK_RIGHT, VK_HOME}, 0, 4, 0},
      {3, {VK_END}, 3, 7, 7},
      {4, {VK_LEFT, VK_END}, 4, 7, 7},
      {4, {VK_LEFT, VK_LEFT, VK_END}, 4, 7, 7},
  };
  // A sent key message does not change the keyboard state, so Shift is set here by its high bit,
  // 0x80, and cleared again before the next case opens the editor.
  BYTE keys[256] = {0};
  for (const Case& c : cases) {
    Open("0000000;1;_", "1234567");
    Edit->PlaceCaret(c.caret);
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    // Home and End measure from the original character, not from the current selection. From caret
    // 4, two Lefts select 2 to 5, and End then flips this to 4 to 7, dropping what lay to the
    // left.
    for (Word key : c.keys) SendMessage(Edit->Handle(), WM_KEYDOWN, key, 0);
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    Integer start = 0, stop = 0;
    Edit->GetSelection(start, stop);
    const testing::Message trace = testing::Message() << "caret " << c.caret << ", " << c.keys.size() << " keys";
    EXPECT_EQ(start, c.start) << trace;
    EXPECT_EQ(stop, c.stop) << trace;
    EXPECT_EQ(Edit->CaretOffset(), c.offset) << trace;
  }
  // Back to one position, typing overwrites it.
  Open("0000000;1;_", "1234567");
  Edit->PlaceCaret(2);
  keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  SendMessage(Edit->Handle(), WM_KEYDOWN, VK_RIGHT, 0);
  SendMessage(Edit->Handle(), WM_KEYDOWN, VK_LEFT, 0);
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
  // Replaces only the character at position 2, the "3", which shows that no wider selection was
  // left over.
  Type("9");
  EXPECT_EQ(Shown(), "1294567");
}

namespace {
// Paints two cells with grid lines, so the editors' placement shows.
class TCellHost : public TMaskHost {
public:
  explicit TCellHost(TComponent* owner) : TMaskHost(owner) {}
  Integer Border = dxebsNone;
  Integer GetEditBorderStyle() override { return Border; }

protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(clWhite);
    Canvas()->FillRect(ClientRect());
    Canvas()->Pen()->SetColor(clRed);
    // Rectangle excludes its right and bottom edges, so the lines run just outside the cell 20,
    // 30, 120, 48 on all four sides.
    Canvas()->Rectangle(19, 29, 121, 49);
    Canvas()->Rectangle(19, 69, 121, 89);
  }
};
}  // namespace

TEST_F(MaskEdit, EditorsSitOverTheirCellsAndTheBorderedOneOutsideIt) {
  auto* cells = make<TCellHost>(Form, 10, 10, 250, 150);
  auto* text = new TdxInplaceTextEdit(cells);
  text->SetContainer(cells);
  text->SetParent(cells);
  cells->Text = "plain";
  text->LoadFromContainer();
  text->ShowAtRect(TRect{20, 30, 120, 48});
  auto* masked = new TdxInplaceMaskEdit(cells);
  masked->SetContainer(cells);
  masked->SetParent(cells);
  // Changed only after the text editor has loaded and been shown: both editors share this host,
  // and each takes its settings from it when it loads.
  cells->Border = dxebsSingle;
  cells->Mask = "00-00;1;_";
  cells->Text = "";
  masked->LoadFromContainer();
  masked->ShowAtRect(TRect{20, 70, 120, 88});
  masked->PlaceCaret(0);
  SendMessage(masked->Handle(), WM_CHAR, '1', 0);
  SendMessage(masked->Handle(), WM_CHAR, '2', 0);
  EXPECT_EQ(masked->TdxInplaceTextEdit::GetText(), "12-__");
  // These bounds equal the second grid rectangle, so the editor's border lies over the grid lines
  // and the cell's interior stays free for text.
  EXPECT_EQ(masked->BoundsRect(), (TRect{19, 69, 121, 89}));  // one pixel outside the cell on every side
  EXPECT_EQ(text->BoundsRect(), (TRect{20, 30, 120, 48}));
  Integer start = 0, stop = 0;
  masked->GetSelection(start, stop);
  EXPECT_EQ(start, 3);
  EXPECT_EQ(stop, 4);
  Application->ProcessMessages();
  // The picture is written only when the variable names a directory; the checks above run either
  // way.
  if (const char* dir = std::getenv("VELTRANE_PNG_DIR"))
    SaveWindowToPng(Form->Handle(), (String(dir) + "/treelist-text-and-mask-editors.png").c_str());
}
