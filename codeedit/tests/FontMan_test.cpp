/*
 * Checks the font cache behind FontManager() by swapping its measuring function for a fake with
 * known widths, so sums and hit tests can be worked out by hand. The fake counts fills per handle,
 * which shows whether a font came from the cache or was measured again. The last test runs without
 * the fixture and compares against GDI itself.
 */
#include "codeedit/FontMan.h"
#include "platform/Graphics.h"

#include <gtest/gtest.h>

#include <map>

namespace fontman_test {

// A measuring source: every byte Default pixels wide except the given ones; counts its fills.
struct TFakeFonts {
  Integer Default = 8;
  std::map<char, Integer> Widths;
  std::map<HFONT, int> Fills;
  bool Fail = false;
  // The closure keeps a pointer to this object, so the manager must drop it before the fake dies.
  // A failing fill returns before it is counted.
  TFontMeasurer Measurer() {
    return [this](HFONT Font, Integer* W, TFontMetricsRec& M) {
      if (Fail) return false;
      Fills[Font]++;
      for (int i = 0; i < 256; i++) W[i] = Default;
      // Through unsigned char, because a negative char would index before the table.
      for (auto [c, w] : Widths) W[static_cast<unsigned char>(c)] = w;
      M = TFontMetricsRec{1, 10, 3};
      return true;
    };
  }
};

class FontManTest : public ::testing::Test {
protected:
  TFakeFonts fake;
  std::vector<HFONT> fonts;
  void SetUp() override { FontManager()->SetMeasurer(fake.Measurer()); }
  void TearDown() override {
    // The manager outlives the test, so it must let go of the fake first.
    FontManager()->SetMeasurer(nullptr);
    for (HFONT f : fonts) DeleteObject(f);
  }
  HFONT font(Integer Height = 12) {
    fonts.push_back(CreateFont(Height, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"));
    return fonts.back();
  }
};

TEST_F(FontManTest, WidthsAndHitTests) {
  HFONT f = font();
  TFontMetricsRec m;
  EXPECT_EQ(FontTextWidth(f, "abc", 3, &m), 24);
  EXPECT_EQ(m.Ascent, 10);
  EXPECT_EQ(FontTextWidth(f, "", 0), 0);
  // The second character spans 8 to 16 with its middle at 12: limit 12 still counts one, 13 counts
  // two. Without rounding it counts only once it fits whole, at 16.
  struct {
    Integer Length, Limit;
    bool NoRounding;
    Integer Count, Width;
  } cases[] = {{3, 12, false, 1, 8}, {3, 13, false, 2, 16}, {3, 100, false, 3, 24},
               {0, 12, false, 0, 0}, {3, 13, true, 1, 8},   {3, 16, true, 2, 16}};
  for (auto& c : cases) {
    // Starts at -1 so that the empty case shows the width is really written.
    Integer w = -1;
    EXPECT_EQ(FontTextHitTest(f, "abc", c.Length, c.Limit, false, c.NoRounding, w), c.Count) << c.Limit;
    EXPECT_EQ(w, c.Width) << c.Limit;
  }
  fake.Widths = {{'i', 3}, {'W', 11}};
  // A new handle, since f is already cached with the old widths.
  HFONT g = font(14);
  Integer w = 0;
  // 'W' spans 3 to 14, its middle at 8.5, so 8 stays before it and 9 takes it in.
  EXPECT_EQ(FontTextHitTest(g, "iWi", 3, 8, false, false, w), 1);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(FontTextHitTest(g, "iWi", 3, 9, false, false, w), 2);
  EXPECT_EQ(w, 14);
  EXPECT_EQ(FontTextHitTest(g, "iWi", 3, 8, true, false, w), 1);
  EXPECT_EQ(FontMetrics(g)->Descent, 3);
}

TEST_F(FontManTest, TheLeastRecentlyUsedFontGoesAndADeletedOneIsForgotten) {
  std::vector<HFONT> many;
  for (int i = 0; i < 33; i++) many.push_back(font(10 + i));
  for (HFONT f : many) FontTextWidth(f, "x", 1);
  EXPECT_EQ(fake.Fills[many[0]], 1);
  EXPECT_EQ(fake.Fills[many[1]], 1);
  // The 33rd pushed the first out: asking for it measures it again.
  FontTextWidth(many[0], "x", 1);
  EXPECT_EQ(fake.Fills[many[0]], 2);
  FontTextWidth(many[32], "x", 1);
  EXPECT_EQ(fake.Fills[many[32]], 1);

  // A font deleted for good leaves the cache: a new font given the same handle is measured afresh.
  HFONT f = font(50);
  FontTextWidth(f, "x", 1);
  EXPECT_TRUE(FontManager()->Holds(f));
  DeleteObject(f);
  // Already deleted above, so TearDown must not delete it a second time.
  fonts.pop_back();
  EXPECT_FALSE(FontManager()->Holds(f));
  int before = fake.Fills[f];
  HFONT again = font(51);
  FontTextWidth(again, "x", 1);
  // GDI may hand out the old handle value again; its counter then goes on from before instead of
  // starting at zero.
  EXPECT_EQ(fake.Fills[again], again == f ? before + 1 : 1);

  // A failed fill raises and leaves no half-measured entry behind.
  HFONT g = font(60);
  fake.Fail = true;
  EXPECT_THROW(FontTextWidth(g, "x", 1), Exception);
  fake.Fail = false;
  EXPECT_EQ(FontTextWidth(g, "xx", 2), 16);
  EXPECT_EQ(fake.Fills[g], 1);
}

TEST(FontManScreen, MeasuresRealFonts) {
  TFont arial;
  arial.SetName("Arial");
  arial.SetSize(12);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, arial.Handle());
  TSize size{};
  GetTextExtentPoint32(dc, "Wide iii", 8, &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  EXPECT_EQ(FontTextWidth(arial.Handle(), "Wide iii", 8), size.cx);
  EXPECT_GT(FontTextWidth(arial.Handle(), "W", 1), FontTextWidth(arial.Handle(), "i", 1));
}

}  // namespace fontman_test
