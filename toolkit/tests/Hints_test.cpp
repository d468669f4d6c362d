/*
 * Checks the bold markup of hint texts and the timing and placement of the hint window. The markup
 * tests follow a text on its way: SplitBold turns it into plain text and a bold run,
 * MeasureBoldText sums the widths, and the output of DrawBoldText is read back from a recording
 * DC. The HintTest cases show a TDCHint under a manual clock, so RunMessagesFor decides how much
 * time passes. They place the pointer before showing a hint, because its position decides whether
 * the hint area counts as left.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "platform/WinGdi.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "toolkit/dccontrols.h"

namespace {

// ---- bold markup and helpers ----

TEST(BoldMarkup, SplitBoldFindsTheFirstRunAndDropsItsMarkers) {
  // The start is a one-based position in the plain text, and 0 means that there was no marker. In
  // "a~bc~d" the run begins at the second character of "abcd", hence 2 and 2. Without a closing
  // marker the run reaches the end of the text, and an empty pair still has a position: "ab~~c"
  // gives 3 with length 0.
  struct Case {
    const char* s;
    const char* plain;
    Integer start, len;
  } cases[] = {
      {"a~bc~d", "abcd", 2, 2},
      {"a~bcd", "abcd", 2, 3},
      {"~a~b~c~", "ab~c~", 1, 1},
      {"abc", "abc", 0, 0},
      {"", "", 0, 0},
      {"ab~~c", "abc", 3, 0},
  };
  for (const Case& c : cases) {
    // Starting from -1 shows that SplitBold writes both values even when the answer is 0.
    Integer start = -1, len = -1;
    String plain;
    SplitBold(c.s, start, len, plain);
    EXPECT_EQ(plain, c.plain) << c.s;
    EXPECT_EQ(start, c.start) << c.s;
    EXPECT_EQ(len, c.len) << c.s;
  }
}

TEST(BoldMarkup, ExtractDelimitedWalksTheColumnsAndCeilDivRoundsUp) {
  // Positions are one-based, and a call leaves pos behind the delimiter: the bar is character 3,
  // so pos becomes 4. The last column has no delimiter and leaves pos at 6, one past the five
  // characters.
  Integer pos = 1;
  String token;
  ExtractDelimited("ab|cd", pos, token);
  EXPECT_EQ(token, "ab");
  EXPECT_EQ(pos, 4);
  ExtractDelimited("ab|cd", pos, token);
  EXPECT_EQ(token, "cd");
  EXPECT_EQ(pos, 6);
  // An empty column still moves pos on, so a loop over the columns cannot stall.
  pos = 1;
  ExtractDelimited("|x", pos, token);
  EXPECT_EQ(token, "");
  EXPECT_EQ(pos, 2);
  // The divisor comes first: 10 / 4 = 2.5 is rounded up to 3, while 10 / 5 stays 2.
  EXPECT_EQ(CeilDiv(4, 10), 3);
  EXPECT_EQ(CeilDiv(5, 10), 2);
  EXPECT_EQ(CeilDiv(16, 0), 0);
}

struct Fonts {
  TFont normal, bold;
  Fonts() {
    normal.SetName("MS Sans Serif");
    normal.SetHeight(-11);
    // Copied after the name and height are set, so that the two fonts differ in weight alone.
    bold.Assign(&normal);
    bold.SetStyle({fsBold});
  }
};

// Measures with plain GDI calls, as a yardstick independent of MeasureBoldText, and puts the DC's
// old font back.
TSize extent(HDC dc, HFONT f, const String& s) {
  HGDIOBJ old = SelectObject(dc, f);
  TSize size{0, 0};
  GetTextExtentPoint32(dc, s.c_str(), int(s.size()), &size);
  SelectObject(dc, old);
  return size;
}

TEST(BoldMarkup, MeasureBoldTextAddsTheNormalPartsAndTheBoldRun) {
  InitApplication();
  Fonts f;
  HDC dc = GetDC(nullptr);
  TSize size;
  MeasureBoldText(dc, f.normal.Handle(), f.bold.Handle(), size, "Wide ~Bold Words~ end");
  const Integer expected = extent(dc, f.normal.Handle(), "Wide ").cx + extent(dc, f.bold.Handle(), "Bold Words").cx +
                           extent(dc, f.normal.Handle(), " end").cx;
  EXPECT_EQ(size.cx, expected);
  // Guards the sum above: with equally wide fonts it would also match a measurement that ignored
  // the bold font.
  EXPECT_GT(extent(dc, f.bold.Handle(), "Bold Words").cx, extent(dc, f.normal.Handle(), "Bold Words").cx);
  TSize plain;
  MeasureBoldText(dc, f.normal.Handle(), f.bold.Handle(), plain, "Wide Bold Words end");
  EXPECT_EQ(plain.cx, extent(dc, f.normal.Handle(), "Wide Bold Words end").cx);
  EXPECT_EQ(plain.cy, size.cy);
  ReleaseDC(nullptr, dc);
}

// The DrawText calls of a recording DC with the weight of the font they were drawn in.
std::vector<String> drawnParts(HDC rec) {
  std::vector<String> out;
  String weight;
  for (const String& line : GetDCRecording(rec)) {
    // A font selection stays in force until the next one, so its weight, the three characters
    // after the last colon, is put before the DrawText lines that follow. Selections of other
    // objects are passed over.
    if (line.rfind("SelectObject", 0) == 0 && line.find("Font:") != String::npos)
      weight = line.substr(line.rfind(':') + 1, 3);
    if (line.rfind("DrawText", 0) == 0) out.push_back(weight + " " + line);
  }
  return out;
}

TEST(BoldMarkup, DrawBoldTextDrawsThePartsInOrderAndRestoresTheFont) {
  InitApplication();
  Fonts f;
  HDC rec = CreateRecordingDC();
  HGDIOBJ first = SelectObject(rec, f.normal.Handle());
  Integer start, len;
  String plain;
  // Gives "abcdef" with start 3 and length 2. DrawBoldText below takes the length before the
  // start, the reverse of the order here.
  SplitBold("ab~cd~ef", start, len, plain);
  TRect r{10, 0, 200, 20};
  DrawBoldText(rec, f.normal.Handle(), f.bold.Handle(), false, len, start, plain, r);
  auto parts = drawnParts(rec);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_NE(parts[0].find("\"ab\""), String::npos) << parts[0];
  EXPECT_EQ(parts[1].substr(0, 3), "700") << parts[1];
  EXPECT_NE(parts[1].find("\"cd\""), String::npos) << parts[1];
  EXPECT_NE(parts[2].find("\"ef\""), String::npos) << parts[2];
  EXPECT_NE(parts[2].substr(0, 3), "700");
  // The left edge moved past each part.
  HDC screen = GetDC(nullptr);
  const Integer moved = extent(screen, f.normal.Handle(), "ab").cx + extent(screen, f.bold.Handle(), "cd").cx +
                        extent(screen, f.normal.Handle(), "ef").cx;
  EXPECT_EQ(r.Left, 10 + moved);
  // Right-aligned: the last part first, at the right edge.
  ClearDCRecording(rec);
  TRect rr{0, 0, 200, 20};
  DrawBoldText(rec, f.normal.Handle(), f.bold.Handle(), true, len, start, plain, rr);
  parts = drawnParts(rec);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_NE(parts[0].find("\"ef\""), String::npos) << parts[0];
  EXPECT_NE(parts[1].find("\"cd\""), String::npos) << parts[1];
  EXPECT_EQ(rr.Right, 200 - moved);
  // The font the DC had is back.
  HGDIOBJ now = SelectObject(rec, first);
  // SelectObject returns the object it replaces, so putting the first font back also reveals which
  // one DrawBoldText left selected.
  EXPECT_EQ(now, HGDIOBJ(f.normal.Handle()));
  ReleaseDC(nullptr, screen);
  DeleteDC(rec);
}

// ---- hint timing ----

class HintTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    SetManualClock(true);
    // The pauses belong to the global Application, so TearDown has to put them back for later
    // tests.
    saved = {Application->HintPause, Application->HintShortPause, Application->HintHidePause};
    Application->HintPause = 500;
    Application->HintShortPause = 50;
    Application->HintHidePause = 2500;
    hint = new TDCHint(nullptr);
    hint->OnVisibleChanged = [this](TObject*) { ++changes; };
  }
  void TearDown() override {
    delete hint;
    Application->HintPause = saved[0];
    Application->HintShortPause = saved[1];
    Application->HintHidePause = saved[2];
    ControlsTest::TearDown();
  }
  TRect windowRect() {
    TRect r;
    GetWindowRect(hint->HintWindow()->Handle(), &r);
    return r;
  }
  TDCHint* hint = nullptr;
  int changes = 0;
  std::array<Integer, 3> saved{};
};

TEST_F(HintTest, ImmediateHintShowsDuringShowHintAt) {
  SetCursorPos(100, 100);
  // A new hint is immediate by default, so it is up when the call returns, with no messages run.
  hint->ShowHintAt({100, 100}, "Hello ~there~");
  EXPECT_TRUE(hint->Visible());
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(hint->State(), TDCHint::hsShown);
  TRect r = windowRect();
  EXPECT_EQ(r.Left, 100);
  EXPECT_EQ(r.Top, 100);
  // An empty text hides, and says so.
  hint->ShowHintAt({100, 100}, "");
  EXPECT_FALSE(hint->Visible());
  EXPECT_EQ(changes, 2);
}

TEST_F(HintTest, DelayedHintWaitsForTheHintPause) {
  hint->SetImmediate(false);
  SetCursorPos(200, 200);
  hint->ShowHintAt({200, 200}, "Later");
  EXPECT_FALSE(hint->Visible());
  // HintPause is 500: at 450 the hint is still waiting, and at 450 + 150 = 600 it is up.
  RunMessagesFor(450);
  EXPECT_FALSE(hint->Visible());
  RunMessagesFor(150);
  EXPECT_TRUE(hint->Visible());
  EXPECT_EQ(changes, 1);
}

TEST_F(HintTest, LeavingTheHintAreaHidesAtTheNextTick) {
  SetCursorPos(200, 200);
  hint->ShowHintAt({200, 200}, "Area");
  ASSERT_TRUE(hint->Visible());
  const TRect r = windowRect();
  // The band of the hint's height above it still counts as inside.
  SetCursorPos(205, 200 - (r.Height() - 4) + 2);
  RunMessagesFor(100);
  EXPECT_TRUE(hint->Visible());
  // With a height of 20, for example, the first point was y = 186, within the band, and this one
  // is y = 160, well above it.
  SetCursorPos(205, 200 - 2 * r.Height());
  RunMessagesFor(50);
  EXPECT_FALSE(hint->Visible());
  EXPECT_EQ(hint->State(), TDCHint::hsHidden);
}

TEST_F(HintTest, StayingInsideHidesAfterTheHintHidePause) {
  SetCursorPos(300, 300);
  hint->ShowHintAt({300, 300}, "Stay");
  // HintHidePause is 2500, so the hint is still there at 2450 and gone by 2650.
  RunMessagesFor(2450);
  EXPECT_TRUE(hint->Visible());
  RunMessagesFor(200);
  EXPECT_FALSE(hint->Visible());
}

TEST_F(HintTest, WithoutAutoHideTheHintStays) {
  hint->SetAutoHide(false);
  // The pointer is far from the hint and 5000 is twice HintHidePause, so neither leaving nor
  // waiting may hide it.
  SetCursorPos(0, 0);
  hint->ShowHintAt({300, 300}, "Kept");
  EXPECT_TRUE(hint->Visible());
  RunMessagesFor(5000);
  EXPECT_TRUE(hint->Visible());
  hint->HideHint();
  EXPECT_FALSE(hint->Visible());
}

TEST_F(HintTest, HintsStayOnTheScreen) {
  const Integer sw = Screen->Width(), sh = Screen->Height();
  SetCursorPos(sw - 10, sh - 5);
  hint->ShowHintAt({sw - 10, sh - 5}, "Near the corner");
  ASSERT_TRUE(hint->Visible());
  TRect r = windowRect();
  EXPECT_EQ(r.Right, sw);
  EXPECT_EQ(r.Bottom, sh);
  // Only 10 pixels were left beside the pointer, so a wider window proves that the hint was
  // shifted.
  EXPECT_GT(r.Width(), 10);
  hint->HideHint();
  // Wider than the screen: it starts at 0.
  SetCursorPos(50, 50);
  hint->ShowHintAt({50, 50}, String(400, 'W'));
  ASSERT_TRUE(hint->Visible());
  r = windowRect();
  EXPECT_GT(r.Width(), sw);
  EXPECT_EQ(r.Left, 0);
}

TEST_F(HintTest, MultiLineHintIsAsWideAsItsWidestLine) {
  SetCursorPos(40, 40);
  const String text = "short\r\na much ~longer~ line\r\nmid line";
  TSize size;
  // CalcHintSize also fills the window's Lines, which are counted next.
  CalcHintSize(hint->HintWindow(), text, size);
  ASSERT_EQ(hint->HintWindow()->Lines()->Count(), 3);
  HDC dc = GetDC(nullptr);
  TSize widest;
  MeasureBoldText(dc, hint->HintWindow()->Font()->Handle(), hint->HintWindow()->BoldFont()->Handle(), widest,
                  "a much ~longer~ line");
  ReleaseDC(nullptr, dc);
  // The text size is 8 wider than the widest line and the window 16 wider: a line of 100 gives 108
  // and 116.
  EXPECT_EQ(size.cx, widest.cx + 8);
  hint->ShowHintAt({40, 40}, text);
  TRect r = windowRect();
  EXPECT_EQ(r.Width(), widest.cx + 16);
  EXPECT_GE(r.Height(), 3 * widest.cy);
}

TEST_F(HintTest, VisibleTrueShowsTheCaptionAtThePointer) {
  hint->SetCaption("From caption");
  SetCursorPos(120, 130);
  // No position is passed here, so the place comes from the pointer.
  hint->SetVisible(true);
  EXPECT_TRUE(hint->Visible());
  TRect r = windowRect();
  EXPECT_EQ(r.Left, 120);
  EXPECT_EQ(r.Top, 130);
  EXPECT_EQ(hint->HintWindow()->Caption(), "From caption");
  // A new caption reaches the shown window.
  hint->SetCaption("Changed");
  EXPECT_EQ(hint->HintWindow()->Caption(), "Changed");
  hint->SetVisible(false);
  EXPECT_FALSE(hint->Visible());
}

}  // namespace
