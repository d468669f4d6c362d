/*
 * Exercises the time editor by placing its caret, typing digits and pressing arrow keys. The caret
 * position selects hours, minutes or seconds, which decides both the size of an arrow step and the
 * digits that are accepted. Each test starts with Open, which loads a text, and then compares the
 * editing text, the caret and the number of beeps.
 */
#include "treelist/dxExEdtr.h"

#include <gtest/gtest.h>

#include "treelist/tests/CellEditorTestKit.h"

namespace {

class TimeEdit : public CellEditorTest<TdxInplaceTimeEdit> {
protected:
  // The masked editor's caret covers the character typed over next.
  void Caret(Integer at) { SendMessage(Edit->Handle(), EM_SETSEL, WPARAM(at), at + 1); }
  void Type(char c) { SendMessage(Edit->Handle(), WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 0); }
  void Key(Word vk) {
    SendMessage(Edit->Handle(), WM_KEYDOWN, vk, 0);
    SendMessage(Edit->Handle(), WM_KEYUP, vk, 0);
    Application->ProcessMessages();
  }
};

}  // namespace

TEST_F(TimeEdit, TheCaretChoosesTheSectionAndItsStep) {
  Open("10:20:30");
  // A separator belongs to the section before it: positions 2 and 5 still count as hours and
  // minutes. Position 8 lies behind the last digit and counts as seconds.
  const char sections[] = "HHHNNNSSS";
  // Times are fractions of a day, so an hour is 1/24, a minute 1/1440 and a second 1/86400.
  const Extended steps[] = {1.0 / 24, 1.0 / 1440, 1.0 / 86400};
  for (Integer at = 0; at <= 8; at++) {
    Caret(at);
    EXPECT_EQ(Edit->CaretSection(), sections[at]) << at;
    Integer s = sections[at] == 'H' ? 0 : sections[at] == 'N' ? 1 : 2;
    EXPECT_NEAR(Edit->GetIncrement(), steps[s], 1e-12) << at;
  }
}

TEST_F(TimeEdit, DigitsAreCheckedAgainstTheirPlaceInTheTime) {
  Open("00:00:00");
  EXPECT_LE(Edit->GetSelLength(), 1);  // not all selected on entry
  Caret(0);
  // A refused digit beeps and leaves text and caret alone, so the following 2 lands in the same
  // place.
  Type('3');
  EXPECT_EQ(Edit->GetEditingText(), "00:00:00");
  EXPECT_EQ(beeps, 1);
  Type('2');
  // After the 2 the caret has moved on by itself. A 4 would make hour 24 and is refused, while 3
  // gives 23.
  Type('4');
  EXPECT_EQ(Edit->GetEditingText(), "20:00:00");
  EXPECT_EQ(beeps, 2);
  Type('3');
  EXPECT_EQ(Edit->GetEditingText(), "23:00:00");
  Caret(3);
  Type('6');
  EXPECT_EQ(beeps, 3);
  Type('5');
  Caret(6);
  Type('9');
  EXPECT_EQ(beeps, 4);
  Type('5');
  Type('9');
  EXPECT_EQ(Edit->GetEditingText(), "23:50:59");
  // The second hour digit is free after a 0 or 1.
  Open("10:00:00");
  Caret(1);
  Type('9');
  EXPECT_EQ(Edit->GetEditingText(), "19:00:00");
}

TEST_F(TimeEdit, UpAndDownStepTheSectionUnderTheCaretWithinTheDay) {
  // The key steps the whole time, so one second down from 10:00:00 borrows through to 09:59:59. A
  // step that would leave the day changes nothing, as with an hour up from 23:30:00. A caret on a
  // separator or behind the end comes back one place, onto a digit: 2 becomes 1 and 8 becomes 7.
  struct Case {
    const char* text;
    Integer caret;
    Word key;
    const char* result;
    Integer selStart;
  } cases[] = {
      {"10:00:00", 2, VK_UP, "11:00:00", 1},   {"10:00:00", 5, VK_UP, "10:01:00", 4},
      {"10:00:00", 7, VK_DOWN, "09:59:59", 7}, {"23:30:00", 1, VK_UP, "23:30:00", 1},
      {"00:00:00", 0, VK_DOWN, "00:00:00", 0}, {"23:59:58", 8, VK_UP, "23:59:59", 7},
      {"00:00:30", 4, VK_DOWN, "00:00:30", 4},
  };
  for (const Case& c : cases) {
    Open(c.text);
    Caret(c.caret);
    Key(c.key);
    EXPECT_EQ(Edit->GetEditingText(), c.result) << c.text << " at " << c.caret;
    EXPECT_EQ(Edit->GetSelStart(), c.selStart) << c.text << " at " << c.caret;
  }
}

TEST_F(TimeEdit, AnUnreadableTextIsMidnight) {
  Open("ab:cd:ef");
  EXPECT_EQ(Edit->GetValue(), 0);
}

TEST_F(TimeEdit, EscapeTakesBackWhatWasTyped) {
  Open("08:15:00");
  Caret(1);
  Type('9');
  EXPECT_EQ(Edit->GetEditingText(), "09:15:00");
  Key(VK_ESCAPE);
  EXPECT_EQ(Edit->GetEditingText(), "08:15:00");
}

TEST_F(TimeEdit, PictureOfTheEditorWithItsSpinButtons) {
  Host->SetColor(clWindow);
  Open("14:35:20");
  Caret(3);
  Key(VK_UP);
  EXPECT_EQ(Edit->GetEditingText(), "14:36:20");
  // The picture is only written out, not compared; the check above covers the text it shows.
  cctest::savePng(Form, "treelist-time-editor.png");
}
