/*
 * Checks the edit-mask engine at two levels: free functions that parse a mask string and lay a
 * value into it, and TdxMaskEngine, which holds a mask and applies it to typing, pasting, blanking
 * and stripping. Two ways of counting run through the tests. Mask positions start at 1 and include
 * directives, escapes and fields, while text offsets start at 0 and cover just the characters
 * shown. The beep hook and the locale separators are process-wide, so the tests that change them
 * put them back.
 */
#include "treelist/dxEditor.h"

#include <gtest/gtest.h>

#include "platform/SysUtils.h"
#include "platform/WinApi.h"

namespace {

TdxMaskEngine Engine(const String& mask) {
  TdxMaskEngine e;
  e.SetMask(mask);
  return e;
}

// Counts the beeps heard while it lives.
struct BeepCounter {
  Integer Count = 0;
  TMessageBeepHook Old;
  // The hook keeps this object's address through the captured this, so a counter must stay where
  // it was made. Old holds the hook found on entry, so nested counters unwind correctly in reverse
  // order.
  BeepCounter() { Old = SetMessageBeepHook([this](UINT) { ++Count; }); }
  ~BeepCounter() { SetMessageBeepHook(Old); }
};

}  // namespace

TEST(MaskEngine, FormatsValuesIntoTheMask) {
  struct Case { const char* mask; const char* value; const char* shown; };
  const Case cases[] = {
      {"00-00;1;_", "12", "12-__"},
      {"00-00;1;_", "", "__-__"},
      {"0;0-00;1;_", "1234", "1;2-34"},  // a separator outside the last four is a literal
      {"!00-00", "123", "_1-23"},         // reverse fills from the right
      {";0;", "5", ";5;"},                // too short for fields: every ';' is a literal
      {"\\000", "12", "012"},             // an escaped mask character is a literal
      {"\\\\0", "7", "\\7"},              // an escaped backslash leaves the next a mask character
      {"00/00", "1", "1_/__"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatWithMask(c.mask, c.value, '_'), c.shown) << c.mask;
}

TEST(MaskEngine, ReadsTheSaveFlagAndTheBlank) {
  EXPECT_FALSE(MaskSavesLiterals("999;0;_"));
  EXPECT_TRUE(MaskSavesLiterals("999;1;_"));
  EXPECT_TRUE(MaskSavesLiterals("999"));
  EXPECT_TRUE(MaskSavesLiterals(";0;"));
  EXPECT_EQ(MaskBlankChar("00-00;1;*"), '*');
  EXPECT_EQ(MaskBlankChar("00-00"), '_');
  EXPECT_EQ(MaskBlankChar(";0;"), '_');
}

TEST(MaskEngine, TypesPositionsOfTheMask) {
  const String m = "!>L\\0/0;1;_";
  // Positions are 1 '!', 2 '>', 3 'L', 4 the backslash, 5 the escaped 0, 6 '/', 7 '0', and from 8
  // on the fields. Position 12 lies past the end and gives mcNone.
  const TdxMaskCharType expected[] = {mcDirective, mcDirective, mcMask,           mcDirective, mcLiteral, mcIntlLiteral,
                                      mcMask,      mcFieldSeparator, mcField, mcFieldSeparator, mcField, mcNone};
  for (Integer p = 1; p <= 12; ++p) EXPECT_EQ(MaskPositionType(m, p), expected[p - 1]) << p;
  for (Integer p = 1; p <= 3; ++p) EXPECT_EQ(MaskPositionType(";0;", p), p == 2 ? mcMask : mcLiteral);
  EXPECT_EQ(TextOffsetOfMaskPos(m, 11), 4);
  EXPECT_EQ(MaskPosOfTextOffset(m, 0), 3);
  EXPECT_EQ(MaskPosOfTextOffset(m, 1), 5);
  EXPECT_EQ(MaskPosOfTextOffset(m, 5), -1);
  EXPECT_TRUE(IsLiteralOffset(m, 1));
  EXPECT_TRUE(IsLiteralOffset(m, 2));
  EXPECT_FALSE(IsLiteralOffset(m, 3));
}

TEST(MaskEngine, CaseDirectivesApplyToTheFollowingPositions) {
  const String m = ">L<L<>L";
  EXPECT_EQ(MaskDirectivesAt(m, 2), mdUpperCase);
  EXPECT_EQ(MaskDirectivesAt(m, 4), mdLowerCase);
  // Position 7 follows '<' and '>' side by side, which together cancel the case conversion in
  // force.
  EXPECT_EQ(MaskDirectivesAt(m, 7), 0u);
  EXPECT_EQ(MaskDirectivesAt("!0-0", 3), mdReverseDir | mdLiteralChar);
}

TEST(MaskEngine, LocaleSeparatorsStandForSlashAndColon) {
  // Both separators are globals. EXPECT lets the test run on after a failure, so the restore at
  // the end is still reached; an ASSERT would return before it.
  const char date = DateSeparator, time = TimeSeparator;
  DateSeparator = '.';
  TimeSeparator = '-';
  EXPECT_EQ(LocaleLiteralChar('/'), '.');
  EXPECT_EQ(LocaleLiteralChar(':'), '-');
  EXPECT_EQ(LocaleLiteralChar('x'), 'x');
  EXPECT_EQ(FormatWithMask("00/00 00:00", "1", '_'), "1_.__ __-__");
  DateSeparator = date;
  TimeSeparator = time;
}

TEST(MaskEngine, CompletenessStopsAtTheFirstBlankRequiredPosition) {
  TdxMaskEngine e = Engine("00-00;1;_");
  Integer pos = -1;
  // The value becomes 12-__, whose first blank stands at text offset 3, after the literal at 2.
  EXPECT_FALSE(e.CheckMaskComplete(FormatWithMask(e.EditMask, "12", '_'), pos));
  EXPECT_EQ(pos, 3);
  EXPECT_TRUE(e.CheckMaskComplete("", pos));
  EXPECT_TRUE(e.CheckMaskComplete("12-34", pos));
  EXPECT_TRUE(Engine("99-99").CheckMaskComplete("1_-__", pos));  // optional positions may stay blank
  EXPECT_FALSE(Engine("CC").CheckMaskComplete("a_", pos));
  EXPECT_TRUE(Engine("CC").CheckMaskComplete("a ", pos));  // "C" takes a space
  EXPECT_FALSE(Engine("00").CheckMaskComplete("1 ", pos));
  // With 0 as the blank, 00:00 looks unfilled; BlankIsValue makes these characters count as
  // entered.
  TdxMaskEngine time = Engine("00:00;1;0");
  time.BlankIsValue = true;
  EXPECT_TRUE(time.CheckMaskComplete("00:00", pos));
}

TEST(MaskEngine, AcceptsCharactersByMaskCharacter) {
  struct Case { const char* mask; char in; bool ok; char out; };
  const Case cases[] = {
      {"0", '5', true, '5'},   {"0", 'x', false, 'x'},   {"9", ' ', false, ' '},  {"#", '-', true, '-'},
      {"#", ' ', true, ' '},   {"L", 'q', true, 'q'},    {"L", '1', false, '1'},  {">L", 'q', true, 'Q'},
      {"<L", '\xC9', true, '\xE9'},  {"A", '7', true, '7'},  {"A", '.', false, '.'}, {">C", '.', true, '.'},
      {">c", 'x', true, 'X'},  {"-", 'z', true, '-'},
  };
  for (const Case& c : cases) {
    TdxMaskEngine e = Engine(c.mask);
    char ch = c.in;
    const Integer pos = MaskPosOfTextOffset(c.mask, 0);
    EXPECT_EQ(e.AcceptCharAt(ch, pos), c.ok) << c.mask << " " << c.in;
    if (c.ok) {
      EXPECT_EQ(ch, c.out) << c.mask;
    }
  }
}

TEST(MaskEngine, TypedSeparatorJumpsBehindTheNextLiteralWithoutABeep) {
  TdxMaskEngine e = Engine("00/00/0000;1;_");
  BeepCounter beeps;
  char ch = '/';
  // From offset 1 the next literal is at 2, so the typed slash moves the offset to 3. The result
  // is false although the key had an effect.
  Integer offset = 1;
  EXPECT_FALSE(e.TypeCharAt(ch, offset));
  EXPECT_EQ(offset, 3);
  EXPECT_EQ(beeps.Count, 0);
  ch = 'x';
  EXPECT_FALSE(e.TypeCharAt(ch, offset));
  EXPECT_EQ(offset, 3);
  EXPECT_EQ(beeps.Count, 1);
  ch = '4';
  EXPECT_TRUE(e.TypeCharAt(ch, offset));
  EXPECT_EQ(beeps.Count, 1);
}

TEST(MaskEngine, PastedTextFillsPositionsWithOrWithoutLiterals) {
  TdxMaskEngine e = Engine("00-00;1;_");
  for (const char* pasted : {"1234", "12-34"}) {
    String value = "__-__";
    EXPECT_EQ(e.InsertTextAt(value, pasted, 0), 5) << pasted;
    EXPECT_EQ(value, "12-34") << pasted;
  }
  String value = "12-34";
  EXPECT_EQ(e.InsertTextAt(value, "9", 3), 4);
  EXPECT_EQ(value, "12-94");
  EXPECT_EQ(e.InsertTextAt(value, "", 2), 2);
  value = "12-34";
  // 7 fills offset 1, the literal at 2 is passed over, x leaves a blank at 3, 9 fills 4, and the
  // second 9 finds no place.
  EXPECT_EQ(e.InsertTextAt(value, "7x99", 1), 5);  // refused characters become blanks; the text is cut at the mask
  EXPECT_EQ(value, "17-_9");
}

TEST(MaskEngine, BlanksAndSkipsLiterals) {
  TdxMaskEngine e = Engine("00-00;1;_");
  String value = "12-34";
  e.BlankRange(value, 1, 3);
  EXPECT_EQ(value, "1_-_4");
  EXPECT_EQ(e.NextEditableOffset(2), 3);
  EXPECT_EQ(e.NextEditableOffset(9), 5);
  EXPECT_EQ(e.PriorEditableOffset(2), 1);
  // Nothing editable lies before offset 0, so the answer is the first editable place after it.
  EXPECT_EQ(Engine("-0").PriorEditableOffset(0), 1);
}

TEST(MaskEngine, StripsAndRealignsTheFormat) {
  TdxMaskEngine saved = Engine("00-00;1;_");
  EXPECT_EQ(saved.StripMaskFormat("12-__"), "12");
  // Blanks at the open end are dropped, but inner ones become spaces, so the 4 keeps its place
  // when the value is laid into the mask again.
  EXPECT_EQ(saved.StripMaskFormat("1_-_4"), "1  4");
  EXPECT_EQ(Engine("!00-00").StripMaskFormat("_1-23"), "123");
  EXPECT_EQ(saved.ApplyMaskFormat("12", false), "12-  ");
  EXPECT_EQ(AlignToMaskLiterals("00-00", "12-34", '_'), "12-34");
  EXPECT_EQ(AlignToMaskLiterals("00-00", "1-3", '_'), "1_-3_");
  // A saved value lacking a literal keeps only what fits the field before it.
  EXPECT_EQ(AlignToMaskLiterals("00-00", "1234", '_'), "12-__");
  EXPECT_EQ(AlignToMaskLiterals("000-00", "12345-6", '_'), "123-6_");
  // The two numbers after the text bound the field, from 1 to one past its end, and the next is
  // the width. A reverse mask pads on the left and keeps the right end when cutting.
  EXPECT_EQ(PadMaskField("00", "ab", 1, 3, 4, '_'), "ab__");
  EXPECT_EQ(PadMaskField("!00", "ab", 1, 3, 4, '_'), "__ab");
  EXPECT_EQ(PadMaskField("00", "abcd", 1, 5, 2, '_'), "ab");
  EXPECT_EQ(PadMaskField("!00", "abcd", 1, 5, 2, '_'), "cd");
}
