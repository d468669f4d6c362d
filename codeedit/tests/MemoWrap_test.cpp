// Word wrap with visual rows, styled measuring and the proportional paths of
// the memo: caret, mouse mapping and painting without the fixed grid.
#include "codeedit/FontMan.h"
#include "codeedit/dcmemo.h"
#include "codeedit/dcparser.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "codeedit/tests/MemoTestKit.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>

namespace memo_wrap {

// The helpers below read the memo through M, so a test has to fill M, by wrapped or by an
// assignment of its own, before it calls breaks, key or caret.
class MemoWrapTest : public MemoControlsTest {
protected:
  TDCMemo* M = nullptr;
  void TearDown() override {
    // The measurer is set on the font manager, not on the memo, so one installed by a test would
    // outlive it and falsify the widths of the tests after it.
    FontManager()->SetMeasurer(nullptr);
    MemoControlsTest::TearDown();
  }
  // Makes a new memo at each call and points M at it, so results taken from an earlier one must be
  // read before the next call. At 700 pixels and 8 pixels a character about 87 columns fit, so a
  // margin of 80 lies inside the window and decides where the rows end.
  TDCMemo* wrapped(const String& Text, Integer Margin) {
    M = memo(700, 200);
    M->SetOptions(M->Options() + TMemoOptions{moBreakWordAtMargin});
    M->SetMarginPos(Margin);
    M->SetText(Text);
    M->SetWordWrap(true);
    return M;
  }
  // The breaks of a line: the columns where its rows after the first begin.
  std::vector<Integer> breaks(Integer Line) {
    // The wrap list holds the points of all lines together, each with its line and column, so they
    // are filtered here. An empty result means that the line has one row, or that its points have
    // not been made yet.
    std::vector<Integer> out;
    for (Integer i = 0; i < M->WrapList()->Count(); i++)
      if (M->WrapList()->Items(i).Line == Line) out.push_back(M->WrapList()->Items(i).Break);
    return out;
  }
  void key(Word Vk) {
    // Press and release are both sent before the messages are run, so the caret has moved by the
    // time key returns.
    SimulateKey(BYTE(Vk), true);
    SimulateKey(BYTE(Vk), false);
    Application->ProcessMessages();
  }
  TPoint caret() const { return TPoint{M->Source()->CaretX(), M->Source()->CaretY()}; }
};

// ---------------------------------------------------------------------------
// Styled measuring

TEST_F(MemoWrapTest, HitTestsGoOnInBlankWidthsPastTheText) {
  M = memo();
  M->SetUseMonoFont(false);
  // Every character is 10 pixels wide whatever the font, so the expected counts below can be
  // worked out by hand and don't depend on the installed fonts.
  FontManager()->SetMeasurer([](HFONT, Integer* W, TFontMetricsRec& Mt) {
    for (int i = 0; i < 256; i++) W[i] = 10;
    Mt = TFontMetricsRec{0, 12, 3};
    return true;
  });
  EXPECT_EQ(M->GetBlankWidth(1, TPoint{0, 0}), 10);
  // "abc" ends at pixel 30 and blanks of 10 follow. X = 45 is halfway through the first blank and
  // rounds down to 4, 46 rounds up to 5. With NoRounding only whole characters count, so 49 still
  // gives 4 and 29 gives 2.
  struct {
    Integer X;
    bool NoRounding;
    Integer Count;
  } cases[] = {{45, false, 4}, {46, false, 5}, {49, true, 4}, {14, false, 1}, {15, false, 1}, {16, false, 2}, {29, true, 2}};
  for (auto& c : cases) {
    TRect r{0, 0, c.X, 0};
    Integer ascent = 0;
    EXPECT_EQ(M->TextHitTest(0, 1, c.NoRounding, r, ascent, String(), "abc"), c.Count) << c.X;
  }
  // With no text the whole distance is blanks: 25 is two and a half of them, and the half rounds
  // down to 2.
  TRect r{0, 0, 25, 0};
  Integer ascent = 0;
  EXPECT_EQ(M->TextHitTest(0, 1, false, r, ascent, String(), String()), 2);
}

TEST_F(MemoWrapTest, MeasuringTakesTheLargerAscentAndDescent) {
  M = memo();
  M->SetUseMonoFont(false);
  M->TextStyles()->Items(1)->Font()->SetSize(12);
  M->TextStyles()->Items(2)->Font()->SetSize(20);
  const TFontMetricsRec small = *FontMetrics(M->TextStyles()->Items(1)->Font()->Handle());
  const TFontMetricsRec big = *FontMetrics(M->TextStyles()->Items(2)->Font()->Handle());
  ASSERT_GT(big.Ascent, small.Ascent);
  // The kinds string carries one byte for each character, the index of its text style. Both orders
  // are tried, so that neither the first nor the last run alone can decide the height.
  for (const char* kinds : {"\x01\x01\x02\x02", "\x02\x02\x01\x01"}) {
    Integer ascent = 0;
    TSize size = M->MeasureText("abcd", kinds, 0, 4, ascent);
    // Ascent and descent are maximised separately, so the row can be higher than either font: 20 +
    // 3 next to 12 + 5 gives 25.
    EXPECT_EQ(size.cy, std::max(big.Ascent, small.Ascent) + std::max(big.Descent, small.Descent));
    EXPECT_EQ(ascent, big.Ascent);
    // The same sum serves both orders. That holds where "ab" and "cd" are equally wide in each of
    // the two fonts, as in a fixed-pitch font.
    EXPECT_EQ(size.cx, FontTextWidth(M->TextStyles()->Items(1)->Font()->Handle(), "ab", 2) +
                           FontTextWidth(M->TextStyles()->Items(2)->Font()->Handle(), "cd", 2));
  }
  auto* detached = new TDCMemo(nullptr);
  // Starts at 7 so that the test can tell a written 0 from a value left alone: a memo without a
  // parent measures nothing, but it still sets the ascent.
  Integer ascent = 7;
  TSize none = detached->MeasureText("abcd", "\x01\x01\x02\x02", 0, 4, ascent);
  EXPECT_EQ(none.cx, 0);
  EXPECT_EQ(none.cy, 0);
  EXPECT_EQ(ascent, 0);
  detached->Free();
}

// ---------------------------------------------------------------------------
// Monospaced word wrap

TEST_F(MemoWrapTest, RowsBreakAtDelimitersOrHardAtTheWidth) {
  // With a margin of 7 the first row can hold "aaaa bb". It breaks after the last blank in that
  // stretch, at 5, and the next row "bbbb cc" breaks at 10 in the same way. Where there is no
  // delimiter the row is cut at the full width, and a line of exactly 80 characters gets no break.
  struct {
    const char* Name;
    String Line;
    Integer Margin;
    std::vector<Integer> Breaks;
  } cases[] = {
      {"no delimiters", String(200, 'x'), 80, {80, 160}},
      {"exactly a row", String(80, 'x'), 80, {}},
      {"at blanks", "aaaa bbbb cccc", 7, {5, 10}},
      {"narrow", "1234567", 3, {3, 6}},
  };
  for (auto& c : cases) {
    wrapped(c.Line, c.Margin);
    // The wrap width is the index of the last column of a row, not the number of columns: 79 for
    // rows of 80 characters.
    EXPECT_EQ(M->WrapWidth(), c.Margin - 1) << c.Name;
    EXPECT_EQ(breaks(0), c.Breaks) << c.Name;
    // Switching wrapping off must empty the list, and switching it on again must build the same
    // points without the text being set anew.
    M->SetWordWrap(false);
    EXPECT_EQ(M->WrapList()->Count(), 0);
    M->SetWordWrap(true);
    EXPECT_EQ(breaks(0), c.Breaks) << c.Name << " again";
  }
  // The rows' texts, as painting and measuring take them.
  wrapped("aaaa bbbb cccc", 7);
  std::vector<String> rows;
  for (Integer row = 0; row <= M->LastRowIndex(); row++) {
    TPoint p = M->VisualToLogical(TPoint{0, row});
    String text, kinds;
    M->GetRowText(p, text, kinds);
    // The text of a row is cut where the next row begins, and INT_MAX marks the last row, which
    // has no next one. Subtracting the two columns works because all rows here belong to one line.
    Integer next = row < M->LastRowIndex() ? M->VisualToLogical(TPoint{0, row + 1}).X : INT_MAX;
    rows.push_back(next == INT_MAX ? text : text.substr(0, static_cast<size_t>(next - M->VisualToLogical(TPoint{0, row}).X)));
  }
  EXPECT_EQ(rows, (std::vector<String>{"aaaa ", "bbbb ", "cccc"}));
}

TEST_F(MemoWrapTest, WrapPointsAreMadeOnlyAsFarAsNeeded) {
  String text;
  // Each line of 200 characters has rows of 80, 80 and 40 and so gives two wrap points, which the
  // count at the end relies on.
  for (int i = 0; i < 10000; i++) text += String(200, 'x') + "\r\n";
  wrapped(text, 80);
  Integer lastLine = 0;
  for (Integer i = 0; i < M->WrapList()->Count(); i++) lastLine = std::max(lastLine, M->WrapList()->Items(i).Line);
  // Switching wrapping on handles only the first lines of the 10000, so a long text doesn't have
  // to be wrapped in one go.
  EXPECT_LE(lastLine, 255 + 1);
  M->EnsureWrapped(5000);
  lastLine = 0;
  for (Integer i = 0; i < M->WrapList()->Count(); i++) lastLine = std::max(lastLine, M->WrapList()->Items(i).Line);
  EXPECT_EQ(lastLine, 5100);
  EXPECT_EQ(M->WrapList()->Count(), 5101 * 2);
}

TEST_F(MemoWrapTest, VisualRowsAndTheCaretMovingThroughThem) {
  wrapped(String(200, 'x') + "\r\nshort", 80);
  EXPECT_EQ(M->LogicalToVisual(TPoint{85, 0}), (TPoint{5, 1}));
  EXPECT_EQ(M->LogicalToVisual(TPoint{0, 1}), (TPoint{0, 3}));
  EXPECT_EQ(M->VisualToLogical(TPoint{5, 1}), (TPoint{85, 0}));
  EXPECT_EQ(M->VisualToLogical(TPoint{0, 3}), (TPoint{0, 1}));
  EXPECT_EQ(M->LastRowIndex(), 3);
  M->SetFocus();
  M->Source()->SetCaret(5, 0);
  key(VK_DOWN);
  EXPECT_EQ(caret(), (TPoint{85, 0}));
  key(VK_DOWN);
  EXPECT_EQ(caret(), (TPoint{165, 0}));
  // The third step lands on "short", which ends at column 5. Going up from there gives 160 + 5 =
  // 165, so the step starts from the caret's present column and not from the 45 it had before.
  M->Source()->SetCaret(45, 0);
  key(VK_DOWN);
  key(VK_DOWN);
  key(VK_DOWN);
  EXPECT_EQ(caret(), (TPoint{5, 1}));
  key(VK_UP);
  EXPECT_EQ(caret(), (TPoint{165, 0}));

  // A position past a full row (the caret beyond the line's end) goes on below.
  struct {
    TPoint Logical, Visual;
  } const beyond[] = {{{200, 0}, {40, 2}}, {{240, 0}, {80, 2}}, {{241, 0}, {0, 3}}, {{400, 0}, {0, 5}},
                      {{5, 1}, {5, 3}},    {{80, 1}, {80, 3}},  {{81, 1}, {0, 4}}};
  for (const auto& b : beyond) EXPECT_EQ(M->LogicalToVisual(b.Logical), b.Visual) << b.Logical.X << "," << b.Logical.Y;

  // The gutter numbers only a line's first row.
  M->SetOptions(M->Options() + TMemoOptions{moLineNumbers});
  Application->ProcessMessages();
  Integer lh = M->GetLineHeight();
  std::vector<Integer> numbered;
  // The numbers are the TextOut calls left of the text. The prefix test at position 0 leaves
  // ExtTextOut aside, and the 8 skips "TextOut(" to reach the coordinates.
  for (const String& call : RecordMemoPaint(M)) {
    if (call.rfind("TextOut(", 0) != 0) continue;
    int x = 0, y = 0;
    std::sscanf(call.c_str() + 8, "%d,%d", &x, &y);
    if (x < M->GetTextLeft()) numbered.push_back(y / lh);
  }
  EXPECT_EQ(numbered, (std::vector<Integer>{0, 3}));
}

// ---------------------------------------------------------------------------
// Proportional text

TEST_F(MemoWrapTest, ProportionalMapping) {
  M = memo(300, 150);
  M->Font()->SetName("Arial");
  M->Font()->SetSize(12);
  M->SetUseMonoFont(false);
  M->SetText("Wide iiii text");
  HFONT f = M->Font()->Handle();
  Integer tl = M->GetTextLeft(), lh = M->GetLineHeight();
  Integer wW = FontTextWidth(f, "W", 1), wi = FontTextWidth(f, "i", 1);
  // Exactly halfway goes left; a pixel further goes right.
  Integer x = tl + FontTextWidth(f, "Wide ", 5) + wi / 2;
  EXPECT_EQ(M->ClientToText(x, 2), (TPoint{5, 0}));
  // wi / 2 rounds down, so an odd width needs one pixel more to be clearly past the middle: a
  // width of 4 is probed at 2 and 3, a width of 5 at 2 and 4.
  EXPECT_EQ(M->ClientToText(x + 1 + wi % 2, 2), (TPoint{6, 0}));
  EXPECT_EQ(M->TextToClient(6, 0).X, tl + FontTextWidth(f, "Wide i", 6));
  // Past the end, in blank widths.
  Integer end = tl + FontTextWidth(f, "Wide iiii text", 14);
  Integer blank = FontTextWidth(f, " ", 1);
  // The text has 14 characters, so two blank widths past its end is column 16. The extra pixel is
  // less than half a blank and rounds away.
  EXPECT_EQ(M->ClientToText(end + 2 * blank + 1, 2), (TPoint{16, 0}));
  EXPECT_EQ(M->TextToClient(16, 0).X, end + 2 * blank);

  // The overwrite caret is as wide as the character it stands on.
  M->SetText("Wi");
  M->SetOptions(M->Options() + TMemoOptions{moOverwriteCaret});
  M->SetFocus();
  M->Source()->SetOverwriteMode(true);
  // Columns 1 and 2 expect the width of the character to their left, W and i. Column 0 has none
  // there and takes the width of the W.
  struct {
    Integer Col, Width;
  } carets[] = {{0, wW}, {1, wW}, {2, wi}};
  for (auto& c : carets) {
    M->Source()->SetCaret(c.Col, 0);
    Application->ProcessMessages();
    HWND owner = nullptr;
    TRect r = GetVisibleCaretRect(&owner);
    EXPECT_EQ(r.Right - r.Left, c.Width) << c.Col;
  }
  M->Source()->SetOverwriteMode(false);

  // Under word wrap: right of a row that goes on, its last character; at the edge, what fits.
  M->SetText("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda");
  M->SetWordWrap(true);
  ASSERT_GE(M->LastRowIndex(), 1);
  // Column second already belongs to row 1, so a click right of row 0 has to answer second - 1, or
  // the caret would jump to the row below.
  Integer second = M->VisualToLogical(TPoint{0, 1}).X;
  EXPECT_EQ(M->ClientToText(M->ClientWidth() - 2, lh / 2), (TPoint{second - 1, 0}));
  EXPECT_EQ(M->ClientToText(M->WrapEdge() + 30, lh / 2), (TPoint{second - 1, 0}));
  Integer last = M->LastRowIndex();
  Integer lastFirst = M->VisualToLogical(TPoint{0, last}).X;
  auto len = static_cast<Integer>(M->Lines()->Strings(0).size());
  Integer lastEnd = M->TextToClient(len, 0).X;
  // The last row has no row after it, so here the columns do go on into the blank space. Taking
  // last * lh as its top relies on all rows having the same height.
  TPoint past = M->ClientToText(lastEnd + 3 * blank, last * lh + lh / 2);
  EXPECT_EQ(past, (TPoint{len + 3, 0}));
  EXPECT_GE(lastFirst, second);

  // The end of the last row stays on it while it lies inside the wrapping edge, then goes to the next row.
  ASSERT_LT(lastEnd + blank, M->WrapEdge());
  EXPECT_EQ(M->LogicalToVisual(TPoint{len, 0}), (TPoint{len - lastFirst, last}));
  EXPECT_EQ(M->LogicalToVisual(TPoint{len + 1, 0}), (TPoint{len + 1 - lastFirst, last}));
  // The first count of blanks that passes the edge: with 50 pixels left and blanks of 4, 12 fit
  // and 13 is outside.
  Integer outside = (M->WrapEdge() - lastEnd) / blank + 1;
  EXPECT_EQ(M->LogicalToVisual(TPoint{len + outside, 0}), (TPoint{0, last + 1}));
  Integer before = M->VisualToLogical(TPoint{0, last - 1}).X;
  EXPECT_EQ(M->LogicalToVisual(TPoint{lastFirst - 1, 0}), (TPoint{lastFirst - 1 - before, last - 1}))
      << "a row that goes on keeps its end";
}

TEST_F(MemoWrapTest, LinesAreMeasuredWhenColoured) {
  M = memo(300, 150);
  M->Font()->SetName("Arial");
  M->Font()->SetSize(12);
  M->SetSyntaxParser(new TSqlParser(M->Owner()));
  M->TextStyles()->Items(tokReserved)->Font()->SetSize(24);
  M->SetText("select x\r\nx\r\n\r\nx");
  const TFontMetricsRec plain = *FontMetrics(M->Font()->Handle());
  const TFontMetricsRec big = *FontMetrics(M->TextStyles()->Items(tokReserved)->Font()->Handle());
  ASSERT_GT(big.Ascent, plain.Ascent);
  Integer lh = M->GetLineHeight();
  EXPECT_EQ(M->GetRowHeight(0), lh) << "a mono font measures nothing";

  M->SetUseMonoFont(false);
  // Read again because the mode has changed; the empty line below is expected to have this height.
  lh = M->GetLineHeight();
  struct {
    Integer Line, Height, Ascent;
  } const lines[] = {{0, big.Ascent + std::max(big.Descent, plain.Descent), big.Ascent},
                     {1, plain.Ascent + plain.Descent, plain.Ascent},
                     {2, lh, 0}};
  for (const auto& l : lines) {
    EXPECT_EQ(M->GetRowHeight(l.Line), l.Height) << l.Line;
    // The ascent starts at -1 so that the 0 expected for the empty line must have been written by
    // the call.
    Integer c = 1, ascent = -1;
    EXPECT_EQ(M->GetWrappedRowHeight(l.Line, c, true, false, ascent), l.Height) << l.Line;
    EXPECT_EQ(ascent, l.Ascent) << l.Line;
    EXPECT_EQ(M->Source()->GetLineItem(l.Line)->Width,
              l.Line == 2 ? 0 : M->TextToClient(Length(M->Lines()->Strings(l.Line)), l.Line).X - M->GetTextLeft());
  }
  // The caret after the plain "x" of line 0 stands on the row's (the keyword's) baseline.
  M->SetFocus();
  M->Source()->SetCaret(8, 0);
  Application->ProcessMessages();
  HWND owner = nullptr;
  TRect caretRect = GetVisibleCaretRect(&owner);
  // The smaller font hangs from the common baseline: with ascents of 30 and 15 the caret starts 15
  // pixels below the top of the row, and its height is that of the plain font.
  EXPECT_EQ(caretRect.Top, M->TextToClient(8, 0).Y + big.Ascent - plain.Ascent);
  EXPECT_EQ(caretRect.Bottom - caretRect.Top, plain.Ascent + plain.Descent);

  // An edit measures the line again, and so does a change of its styles' fonts.
  M->Source()->SetCaret(0, 0);
  // Seven characters are "select ", so only the plain "x" is left and the row has to shrink to the
  // plain font's height.
  M->Source()->DeleteChars(7);
  EXPECT_EQ(M->Lines()->Strings(0), "x");
  EXPECT_EQ(M->GetRowHeight(0), plain.Ascent + plain.Descent);
  M->Font()->SetSize(24);
  EXPECT_EQ(M->GetRowHeight(0), FontMetrics(M->Font()->Handle())->Ascent + FontMetrics(M->Font()->Handle())->Descent);
}

TEST_F(MemoWrapTest, RenderedProportionalWrappedSql) {
  M = memo(300, 150);
  M->Font()->SetName("Arial");
  M->Font()->SetSize(12);
  auto* parser = new TSqlParser(M->Owner());
  M->SetSyntaxParser(parser);
  M->SetUseMonoFont(false);
  M->SetOptions(TMemoOptions{moDrawGutter, moLineNumbers, moLineNumbersOnGutter, moColorSyntax});
  M->SetText("select NAME, CITY from CUSTOMERS where CITY = 'Paris' and NAME like 'A%' order by NAME\r\n"
             "-- done");
  M->SetWordWrap(true);
  Application->ProcessMessages();
  EXPECT_EQ(M->LastRowIndex(), 3);
  // Rows break after a blank, inside the window.
  String line = M->Lines()->Strings(0);
  for (Integer row = 1; row <= 2; row++) {
    Integer first = M->VisualToLogical(TPoint{0, row}).X;
    EXPECT_EQ(line[static_cast<size_t>(first - 1)], ' ') << row;
    EXPECT_LE(M->TextToClient(first - 1, 0).X, M->ClientWidth());
  }
  cctest::savePng(M->Parent(), "memo-proportional-wrap.png");

  // Typing that re-wraps the rows repaints what changed.
  M->SetFocus();
  M->Source()->SetCaret(7, 0);
  // Keeps the largest count over all the characters, so pixels left stale by one keystroke are not
  // hidden when a later one repaints them.
  int worst = 0;
  for (char c : String("CUSTOMER_ID, ")) {
    SendMessage(M->Handle(), WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 0);
    worst = std::max(worst, StalePixels(M));
  }
  EXPECT_EQ(worst, 0);
  EXPECT_EQ(M->LastRowIndex(), 4);
}

TEST_F(MemoWrapTest, LineSeparatorsUnderLastRowsOrUnderEveryRow) {
  // Rows of line 0: 3, line 1: 1, line 2: 2.
  wrapped("alpha beta gamma delta epsilon zeta eta\r\nshort\r\ntheta iota kappa lambda", 16);
  M->LineSeparator()->Pen()->SetColor(clRed);
  ASSERT_EQ(M->LastRowIndex(), 5);
  Integer lh = M->GetLineHeight(), tl = M->GetTextLeft();
  // Whether a red line runs along the bottom of each row.
  auto underlined = [&] {
    // The row count is read at each call, so the same lambda serves the unwrapped text at the end,
    // where it returns three entries.
    std::vector<uint32_t> px = Capture(M);
    std::vector<bool> out;
    for (Integer row = 0; row <= M->LastRowIndex(); row++) {
      // The separator is looked for on the last pixel line of the row, which for a line height of
      // 16 is y = 15 in row 0 and y = 31 in row 1. This needs an unscrolled memo with rows of
      // equal height.
      Integer y = (row + 1) * lh - 1, red = 0;
      for (Integer x = tl; x < M->ClientWidth(); x++) {
        uint32_t p = px[static_cast<size_t>(y * M->ClientWidth() + x)];
        // A 32-bit pixel holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. Nine
        // tenths of the width must be red, so that coloured glyphs can't pass for a line.
        red += ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 60 && (p & 0xFF) < 60;
      }
      out.push_back(red > (M->ClientWidth() - tl) * 9 / 10);
    }
    return out;
  };
  struct {
    TSeparatorOptions Options;
    std::vector<bool> Rows;
  } const cases[] = {
      {{}, {false, false, false, false, false, false}},
      {{moDrawLineSeparator}, {false, false, true, true, false, true}},
      {{moDrawLineSeparator, moWrappedLineSeparator}, {true, true, true, true, true, true}},
      {{moWrappedLineSeparator}, {false, false, false, false, false, false}},
  };
  for (const auto& c : cases) {
    M->LineSeparator()->SetOptions(c.Options);
    EXPECT_EQ(underlined(), c.Rows) << c.Options.Contains(moDrawLineSeparator) << c.Options.Contains(moWrappedLineSeparator);
    if (c.Options.Contains(moDrawLineSeparator)) {
      String name = c.Options.Contains(moWrappedLineSeparator) ? "memo-separators-every-row.png" : "memo-separators.png";
      cctest::savePng(M->Parent(), name.c_str());
    }
  }
  // Without wrapping each line is one row, underlined either way.
  M->SetWordWrap(false);
  M->LineSeparator()->SetOptions(TSeparatorOptions{moDrawLineSeparator});
  EXPECT_EQ(underlined(), (std::vector<bool>{true, true, true}));
}

}  // namespace memo_wrap
