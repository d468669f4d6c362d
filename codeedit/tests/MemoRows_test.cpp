// Proportional text whose rows have heights of their own: painting, the
// caret, the mouse, pages, the scroll bar, line numbers, the repaint after a
// row's height changes, printing's page end and wrapped rows.
#include "codeedit/FontMan.h"
#include "codeedit/dcmemo.h"
#include "platform/SysUtils.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "codeedit/tests/MemoTestKit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace memo_rows {

// The tests work out their expected positions from font metrics and text widths measured here,
// apart from the memo's own layout, and compare the two.
class MemoRowsTest : public MemoControlsTest {
protected:
  // The memo of the latest proportional call. A second call in the same test puts a new memo here,
  // so lambdas that use M must be made again or run before that.
  TDCMemo* M = nullptr;
  // An Arial 10 memo without the fixed grid.
  TDCMemo* proportional(const String& Text, int W = 400, int H = 200) {
    M = memo(W, H);
    M->Font()->SetName("Arial");
    M->Font()->SetSize(10);
    M->SetUseMonoFont(false);
    M->SetText(Text);
    return M;
  }
  // Columns From..To of Line in Size points, through the selection's attributes.
  void resize(Integer Line, Integer From, Integer To, Integer Size) {
    // The end column is not included: 7 to 10 covers the three letters of "BIG" in "second BIG
    // word". The selection is dropped afterwards so that its highlight does not colour the pixels
    // counted later.
    M->Source()->SelectRange(smStream, From, Line, To, Line);
    M->GetSelAttributes()->SetSize(Size);
    M->Source()->SetSelectionMode(smNone);
  }
  // Dark pixels of a painted control inside a box.
  static int ink(TWinControl* C, const std::vector<uint32_t>& Px, TRect Box) {
    // The box is clipped to the client area, since the pixels are stored row by row at client
    // width and a column past the edge would read the next row. A pixel counts when all three
    // colour channels are below 100, which leaves out light backgrounds and pale edges of letters.
    int n = 0;
    for (int y = std::max(Box.Top, 0); y < Box.Bottom && y < C->ClientHeight(); y++)
      for (int x = std::max(Box.Left, 0); x < Box.Right && x < C->ClientWidth(); x++) {
        uint32_t p = Px[static_cast<size_t>(y * C->ClientWidth() + x)];
        n += (p & 0xFF) < 100 && ((p >> 8) & 0xFF) < 100 && ((p >> 16) & 0xFF) < 100;
      }
    return n;
  }
  static TFontMetricsRec metrics(Integer Size) {
    TFont f;
    f.SetName("Arial");
    f.SetSize(Size);
    // Returned by value, because the local font is gone once the method returns.
    return *FontMetrics(f.Handle());
  }
  static Integer width(Integer Size, const String& S) {
    TFont f;
    f.SetName("Arial");
    f.SetSize(Size);
    return FontTextWidth(f.Handle(), S.data(), static_cast<Integer>(S.size()));
  }
  TPoint caret() const { return TPoint{M->Source()->CaretX(), M->Source()->CaretY()}; }
};

TEST_F(MemoRowsTest, ARowWithALargeWordIsPaintedWholeAndMapsBothWays) {
  proportional("first line\r\nsecond BIG word here\r\nthird line");
  resize(1, 7, 10, 28);
  const TFontMetricsRec small = metrics(10), big = metrics(28);
  // A row is as high as its largest ascent plus its largest descent. The row of "BIG" takes its
  // ascent from the 28 point run, and the descent from whichever run goes deeper.
  Integer h0 = small.Ascent + small.Descent, h1 = big.Ascent + std::max(big.Descent, small.Descent);
  ASSERT_EQ(M->GetRowHeight(1), h1);
  EXPECT_EQ(M->RowTop(1), h0);
  EXPECT_EQ(M->RowTop(2), h0 + h1);

  // Every run of the row stands on its baseline, "BIG" from its top to the baseline.
  std::vector<uint32_t> px = Capture(M);
  // The baseline lies one large ascent below the top of row 1, and the small words stand on it
  // too.
  Integer tl = M->GetTextLeft(), base = h0 + big.Ascent;
  // Runs follow one another without a gap, so each starts where the measured width of the text
  // before it ends.
  Integer xBig = tl + width(10, "second "), xWord = xBig + width(28, "BIG");
  // A strip of the given depth that ends on the baseline. Small words hung from the top of the row
  // instead would leave it empty.
  auto justAbove = [&](Integer Left, Integer Right, Integer Depth) { return TRect{Left, base - Depth, Right, base}; };
  EXPECT_GT(ink(M, px, justAbove(tl, xBig - 2, small.Ascent / 3)), 10) << "second";
  EXPECT_GT(ink(M, px, justAbove(xWord + 2, xWord + width(10, " word here"), small.Ascent / 3)), 10) << "word here";
  EXPECT_GT(ink(M, px, justAbove(xBig, xWord, 4)), 10) << "the foot of BIG";
  // A band in the upper half of the large letters: with an ascent of 36 it runs from 24 to 18
  // pixels above the baseline. It stays blank if the row is cut to the small height.
  EXPECT_GT(ink(M, px, TRect{xBig, base - big.Ascent * 2 / 3, xWord, base - big.Ascent / 2}), 10) << "the top of BIG";
  EXPECT_GT(ink(M, px, TRect{tl, h0 + h1, tl + width(10, "third line"), h0 + h1 + h0}), 10) << "the row below";
  cctest::savePng(M->Parent(), "memo-rows-big-word.png");

  // The caret beside "BIG" is as tall as the row; in "second" it stands on the row's baseline.
  M->SetFocus();
  HWND owner = nullptr;
  // Column 10 is just behind the "G", so the caret takes the large font's measure; column 3 below
  // lies inside "second" and takes the small one.
  M->Source()->SetCaret(10, 1);
  Application->ProcessMessages();
  TRect r = GetVisibleCaretRect(&owner);
  EXPECT_EQ(r.Top, h0);
  EXPECT_EQ(r.Bottom - r.Top, h1);
  M->Source()->SetCaret(3, 1);
  Application->ProcessMessages();
  r = GetVisibleCaretRect(&owner);
  EXPECT_EQ(r.Top, base - small.Ascent);
  EXPECT_EQ(r.Bottom - r.Top, small.Ascent + small.Descent);

  // A click low in the tall row, on the "o" of "word", puts the caret there.
  Integer xo = M->TextToClient(12, 1).X;
  // Column 12 follows "second BIG w", so the memo's answer must equal the separately measured
  // widths before the clicks can rely on it.
  ASSERT_EQ(xo, xWord + width(10, " w"));
  // Two pixels above the lower edge of the tall row is still row 1; the next click, two pixels
  // below that edge, is row 2. Dividing by one fixed row height would miss one of them.
  cctest::click(M, xo + 1, h0 + h1 - 2);
  EXPECT_EQ(caret(), (TPoint{12, 1}));
  cctest::click(M, xo + 1, h0 + h1 + 2);
  EXPECT_EQ(caret().Y, 2);
  // Up and Down go row by row over rows of both heights, keeping the pixel column.
  M->Source()->SetCaret(3, 0);
  // Starting on row 0 this makes two steps down and two up, so the tall row is entered from both
  // sides.
  for (Integer want : {1, 2, 1, 0}) {
    // The pixel column is taken afresh before each step, because the same x falls on different
    // columns in rows with different fonts.
    Integer x = M->TextToClient(caret().X, caret().Y).X;
    if (want > caret().Y) M->MoveDown();
    else M->MoveUp();
    EXPECT_EQ(caret(), M->ClientToText(x, M->RowTop(want))) << want;
    EXPECT_EQ(caret().Y, want);
  }

  // Printing's page end leaves out the row that would pass it.
  M->SetPaintLimit(h0 + h1 + h0 / 2);
  std::vector<String> texts;
  // Only calls that draw a non-empty string count. The text is what stands between the first and
  // the last quote of the recorded call.
  for (const String& call : RecordMemoPaint(M))
    if (call.rfind("ExtTextOut(", 0) == 0 && call.find("\"\"") == String::npos)
      texts.push_back(call.substr(call.find('"') + 1, call.rfind('"') - call.find('"') - 1));
  EXPECT_EQ(texts, (std::vector<String>{"first line", "second ", "BIG", " word here"}));
  M->SetPaintLimit(0);
}

TEST_F(MemoRowsTest, TextFormattedBeforeTheWindowIsMeasuredOnceItShows) {
  TForm* f = form(420, 220);
  // Built by hand because the form must stay hidden until the text and its sizes are in place.
  M = make<TDCMemo>(f, 0, 0, 400, 200);
  M->SetBorderStyle(bsNone);
  M->Font()->SetName("Arial");
  M->Font()->SetSize(10);
  M->SetUseMonoFont(false);
  M->SetText("BIG word\r\nsmall");
  resize(0, 0, 3, 28);
  // Without a window the memo has been formatted but not shown, which is the state this test
  // starts from; the heights are checked after Show.
  ASSERT_FALSE(M->HandleAllocated());
  f->Show();
  Application->ProcessMessages();
  const TFontMetricsRec small = metrics(10), big = metrics(28);
  EXPECT_EQ(M->RowHeight(0), big.Ascent + std::max(big.Descent, small.Descent));
  EXPECT_EQ(M->RowTop(1), M->RowHeight(0));
  std::vector<uint32_t> px = Capture(M);
  EXPECT_GT(ink(M, px, TRect{M->GetTextLeft(), big.Ascent - 4, M->GetTextLeft() + width(28, "BIG"), big.Ascent}), 10);
}

TEST_F(MemoRowsTest, PagesTheScrollBarAndLineNumbersOverRowsOfThreeHeights) {
  String text;
  for (int i = 0; i < 40; i++) text += "line " + IntToStr(i + 1) + "\r\n";
  proportional(text, 300, 200);
  M->SetScrollBars(ssVertical);
  const Integer sizes[] = {10, 18, 30};
  for (Integer i = 0; i < 40; i++) resize(i, 0, M->Source()->LineLength(i), sizes[i % 3]);
  Integer count = M->Lines()->Count(), lh = M->GetLineHeight(), ch = M->ClientHeight();
  ASSERT_EQ(count, 40);
  std::vector<Integer> heights;
  for (Integer i = 0; i < count; i++) heights.push_back(M->GetRowHeight(i));
  ASSERT_LT(heights[0], heights[1]);
  ASSERT_LT(heights[1], heights[2]);
  // Rows outside the text count as one plain line high, so the walks below still come to an end
  // when they run past the first or last row.
  auto h = [&](Integer Row) { return Row >= 0 && Row < count ? heights[static_cast<size_t>(Row)] : lh; };

  // The reference walk over the measured heights.
  auto rowAt = [&](Integer Top, Integer Y) {
    // Finds the row at height Y when Top is the first row shown. With heights 16, 28 and 46, a Y
    // of 50 passes the edges at 16 and 44 and stops before 90, so the answer is Top + 2.
    Integer row = Top;
    for (Integer y = 0; Y >= y + h(row); y += h(row), row++) {}
    return row;
  };
  auto wholly = [&](Integer Top) {
    // Here y is the lower edge of the next row to count. With heights 16, 28, 46, 16 and a window
    // of 100 the edges are 16, 44, 90 and 106, so three rows fit. A row taller than the window
    // still counts as one, or paging would stand still.
    Integer n = 0;
    for (Integer y = h(Top); y <= ch; y += h(Top + ++n)) {}
    return std::max(n, 1);
  };
  auto above = [&](Integer Top) {
    // The same count going upwards, beginning with the row just above Top.
    Integer n = 0;
    for (Integer y = h(Top - 1); y <= ch; y += h(Top - 1 - ++n)) {}
    return std::max(n, 1);
  };
  // The last row may become the top row, with empty space under it.
  auto clampTop = [&](Integer Top) { return std::clamp<Integer>(Top, 0, count - 1); };

  M->SetFocus();
  M->Source()->SetCaret(0, 0);
  Integer top = 0, line = 0;
  for (Integer i = 0; i < 6; i++) {
    // Page Down: the row one window height below the top, less one, becomes the top.
    Integer delta = std::max(rowAt(top, ch) - 1 - top, 1);
    top = clampTop(top + delta);
    // The caret line moves by the same number of rows as was asked of the top, and stops at the
    // last line by itself.
    line = std::min(line + delta, count - 1);
    M->PageDown();
    ASSERT_EQ(M->TopLine(), top) << i;
    EXPECT_EQ(caret().Y, line) << i;
  }
  for (Integer i = 0; i < 3; i++) {
    Integer up = 0;
    // Adds up the rows above the top until they fill the window; the row after the one that fills
    // it becomes the new top. With 46, 28, 16 and 46 above and a window of 100, the sums are 46,
    // 74, 90 and 136, so the fourth row up fills it and the top moves up by three. If the text
    // begins first, the new top is 0.
    for (Integer r = top - 1, y = 0; r >= 0; r--) {
      y += h(r);
      if (y >= ch) {
        up = r + 1;
        break;
      }
    }
    // At least one row up, even when the row above is taller than the window.
    Integer delta = std::min(up - top, -1);
    top = clampTop(top + delta);
    line = std::max(line + delta, 0);
    M->PageUp();
    ASSERT_EQ(M->TopLine(), top) << i;
    EXPECT_EQ(caret().Y, line) << i;
  }

  // The scroll bar's pages, and its page size as rows wholly shown.
  auto bar = [&] {
    SCROLLINFO si{};
    si.fMask = SIF_PAGE | SIF_POS;
    GetScrollInfo(M->Handle(), SB_VERT, &si);
    return si;
  };
  for (WORD code : {SB_PAGEDOWN, SB_PAGEDOWN, SB_PAGEUP, SB_LINEDOWN, SB_PAGEDOWN, SB_PAGEUP, SB_PAGEUP}) {
    // The bar moves by every row wholly shown, where the Page Down key keeps one back: a window
    // with three whole rows and part of a fourth gives 3 here and 2 there.
    Integer want = code == SB_PAGEDOWN ? top + wholly(top) : code == SB_PAGEUP ? top - above(top) : top + 1;
    top = clampTop(want);
    SendMessage(M->Handle(), WM_VSCROLL, code, 0);
    ASSERT_EQ(M->TopLine(), top) << code;
    EXPECT_EQ(bar().nPos, top);
    // The page size depends on which rows are in view, so it has to be set again after each
    // scroll.
    EXPECT_EQ(static_cast<Integer>(bar().nPage), wholly(top)) << top;
  }

  // Positions and points agree with the walk, and each line number sits on its row.
  M->SetOptions(M->Options() + TMemoOptions{moLineNumbers});
  Application->ProcessMessages();
  // Read once the line numbers are on, as it is also the border that tells numbers from text
  // further down.
  Integer tl = M->GetTextLeft();
  std::vector<std::pair<Integer, Integer>> want, got;
  for (Integer row = top, y = 0; y < ch; y += h(row), row++) {
    if (row < count) {
      EXPECT_EQ(M->TextToClient(0, row).Y, y) << row;
      EXPECT_EQ(M->ClientToText(tl + 1, y).Y, row) << row;
      // The first and the last pixel of a row must both map to it, which catches an edge that is
      // off by one.
      EXPECT_EQ(M->ClientToText(tl + 1, y + h(row) - 1).Y, row) << row;
      // A number is one plain line high and is centred in its row: a row of 46 with a line height
      // of 16 puts it 15 pixels down. A row lower than the line height keeps it at the row's top.
      want.push_back({row + 1, y + std::max((h(row) - lh) / 2, 0)});
    }
  }
  for (const String& call : RecordMemoPaint(M)) {
    // Matching at position 0 leaves out the ExtTextOut calls, which contain the same letters
    // further on.
    if (call.rfind("TextOut(", 0) != 0) continue;
    int x = 0, y = 0;
    // Skips the eight characters of "TextOut(" to reach the coordinates.
    std::sscanf(call.c_str() + 8, "%d,%d", &x, &y);
    String label = Trim(call.substr(call.find('"') + 1, call.rfind('"') - call.find('"') - 1));
    if (x < tl && !label.empty()) got.push_back({StrToInt(label), y});
  }
  EXPECT_EQ(got, want);
}

TEST_F(MemoRowsTest, AChangedRowHeightMovesTheRowsBelowOnScreen) {
  proportional("first line\r\nsecond BIG word here\r\nthird line\r\nfourth line");
  M->SetOptions(M->Options() + TMemoOptions{moDrawGutter, moLineNumbers});
  resize(1, 7, 10, 28);
  M->SetFocus();
  // The picture must be right before the first change, or the checks in the loop could not be laid
  // to a single step.
  EXPECT_EQ(StalePixels(M), 0);
  // The steps run in this order on one memo and build on each other: the large character is typed
  // into the word that the step before it enlarged, so their order matters.
  struct {
    const char* Name;
    std::function<void()> Change;
  } const changes[] = {
      {"typing without a change of height", [&] {
         M->Source()->SetCaret(5, 2);
         Char(M, 'x');
       }},
      {"the row shrinks", [&] { resize(1, 7, 10, 10); }},
      {"the top row grows", [&] { resize(0, 0, 5, 24); }},
      {"typing a large character", [&] {
         M->Source()->SetCaret(0, 0);
         Char(M, 'W');
       }},
      {"one row down", [&] { M->ScrollLines(1); }},
      {"one row up", [&] { M->ScrollLines(-1); }},
      {"a line joined", [&] {
         M->Source()->SetCaret(0, 2);
         SendMessage(M->Handle(), WM_KEYDOWN, VK_BACK, 0);
       }},
  };
  for (const auto& c : changes) {
    c.Change();
    EXPECT_EQ(StalePixels(M), 0) << c.Name;
  }
}

TEST_F(MemoRowsTest, WrappedRowsEachHaveTheirHeight) {
  proportional("alpha beta gamma delta epsilon zeta eta theta iota kappa", 220, 200);
  // The column is looked up in the text, so the words before it can change without a count by
  // hand.
  Integer at = static_cast<Integer>(M->Lines()->Strings(0).find("epsilon"));
  resize(0, at, at + 7, 28);
  M->SetWordWrap(true);
  Application->ProcessMessages();
  ASSERT_GE(M->LastRowIndex(), 2);
  Integer bigRow = M->LogicalToVisual(TPoint{at, 0}).Y;
  // At least one plain row must lie above the tall one, or the sum of heights below would be 0 and
  // prove nothing.
  ASSERT_GT(bigRow, 0);
  const TFontMetricsRec small = metrics(10), big = metrics(28);
  // One line of text, yet its first row keeps the small height: heights belong to rows and not to
  // lines.
  EXPECT_EQ(M->RowHeight(0), small.Ascent + small.Descent);
  EXPECT_EQ(M->RowHeight(bigRow), big.Ascent + std::max(big.Descent, small.Descent));
  Integer y = 0;
  for (Integer row = 0; row < bigRow; row++) y += M->RowHeight(row);
  EXPECT_EQ(M->RowTop(bigRow), y);
  // TextToClient takes the column in the unwrapped line, so it has to find the wrapped row itself.
  EXPECT_EQ(M->TextToClient(at, 0).Y, y);
  // Low in the tall row the pointer is still on it.
  cctest::click(M, M->TextToClient(at + 2, 0).X + 1, y + M->RowHeight(bigRow) - 2);
  EXPECT_EQ(caret(), (TPoint{at + 2, 0}));
  std::vector<uint32_t> px = Capture(M);
  Integer base = y + big.Ascent;
  Integer x = M->TextToClient(at, 0).X;
  EXPECT_GT(ink(M, px, TRect{x, base - 4, x + width(28, "epsilon"), base}), 10);
  cctest::savePng(M->Parent(), "memo-rows-wrapped.png");
  // Typing that moves words between rows of different heights repaints what moved.
  M->SetFocus();
  for (char c : String("more words ")) {
    // Going back to column 0 before each character pushes the whole line along, so words cross
    // from row to row as the text grows.
    M->Source()->SetCaret(0, 0);
    Char(M, c);
    EXPECT_EQ(StalePixels(M), 0) << c;
  }
}

TEST_F(MemoRowsTest, UndoAndRedoOfASizeChangeGiveBackTheRowsOfTheirState) {
  for (bool wrap : {false, true}) {
    SCOPED_TRACE(wrap ? "wrapped" : "one row a line");
    // Each round builds a new memo, so the second one starts with an empty undo history of its
    // own.
    proportional("first line\r\nsecond BIG word here and then a long continuation of plain words that goes on "
                 "past the edge of the window\r\nthird line");
    resize(1, 7, 10, 28);
    M->SetWordWrap(wrap);
    M->SetFocus();
    // Each row's height, top and first column.
    auto layout = [&] {
      Application->ProcessMessages();
      String out;
      // One string for the whole layout, with parts such as "16@0 from 0; ", lets a single
      // comparison cover each row and show both states when it fails.
      for (Integer row = 0; row <= M->LastRowIndex(); row++)
        out += IntToStr(M->RowHeight(row)) + "@" + IntToStr(M->RowTop(row)) + " from " +
               IntToStr(M->VisualToLogical(TPoint{0, row}).X) + "; ";
      return out;
    };
    const String large = layout();
    resize(1, 7, 10, 12);
    const String small = layout();
    // If the smaller size left the layout alone, the comparisons after Undo and Redo would pass
    // without testing anything.
    ASSERT_NE(large, small);
    if (wrap) {
      // Three lines in at least four rows, so the long line really is wrapped.
      ASSERT_GE(M->LastRowIndex(), 3);
    }
    // The second round undoes a change that has itself been redone.
    for (int round = 0; round < 2; round++) {
      M->Source()->Undo();
      EXPECT_EQ(layout(), large) << round;
      EXPECT_EQ(StalePixels(M), 0) << round;
      M->Source()->Redo();
      EXPECT_EQ(layout(), small) << round;
      EXPECT_EQ(StalePixels(M), 0) << round;
    }
    M->Source()->Undo();
    ASSERT_EQ(layout(), large);

    // "BIG" back at 28 points, the words around it on its baseline, the row below under it.
    const TFontMetricsRec big = metrics(28), plain = metrics(10);
    std::vector<uint32_t> px = Capture(M);
    // The first line takes one row in both modes, so row 1 is the start of the long line, with or
    // without wrapping.
    Integer tl = M->GetTextLeft(), base = M->RowTop(1) + big.Ascent;
    Integer xBig = tl + width(10, "second "), xWord = xBig + width(28, "BIG");
    auto justAbove = [&](Integer Left, Integer Right, Integer Depth) { return TRect{Left, base - Depth, Right, base}; };
    EXPECT_GT(ink(M, px, justAbove(tl, xBig - 2, plain.Ascent / 3)), 10) << "second";
    EXPECT_GT(ink(M, px, justAbove(xWord + 2, xWord + width(10, " word here"), plain.Ascent / 3)), 10) << "word here";
    EXPECT_GT(ink(M, px, justAbove(xBig, xWord, 4)), 10) << "the foot of BIG";
    if (wrap) cctest::savePng(M->Parent(), "memo-rows-undone-size.png");
  }
}

}  // namespace memo_rows
