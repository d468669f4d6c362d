/*
 * Checks the shared drawing helpers by reading pixels back from memory canvases and by comparing
 * counts of live GDI objects. Starts and ends of the module are counted, so the brush test calls
 * them by hand to watch each step, while the highlight test leaves the pairing to a guard. The
 * bitmap sizing and transparent drawing tests run without opening the module.
 */
#include <gtest/gtest.h>

#include "platform/WinApi.h"
#include "platform/tests/GraphicsTestKit.h"
#include "treelist/dxUtils.h"

namespace {
// Holds the module open for one test.
struct UtilsOpen {
  UtilsOpen() { dxUtilsInitialize(); }
  ~UtilsOpen() { dxUtilsFinalize(); }
};
}  // namespace

TEST(DrawingUtils, HalftoneBrushIsMadeOnceAndFreedAtTheLastEnd) {
  // Holds only if every earlier test in the process has balanced its starts and ends.
  ASSERT_EQ(HalftoneBrush(), nullptr);
  const int before = GetGdiObjectCount();
  dxUtilsInitialize();
  HBRUSH first = HalftoneBrush();
  ASSERT_NE(first, nullptr);
  // Counted after the brush has been fetched, so the number is right whether the brush is made at
  // the start or on the first request.
  const int made = GetGdiObjectCount();
  dxUtilsInitialize();
  EXPECT_EQ(HalftoneBrush(), first);
  EXPECT_EQ(GetGdiObjectCount(), made);
  dxUtilsFinalize();
  EXPECT_EQ(HalftoneBrush(), first);
  dxUtilsFinalize();
  EXPECT_EQ(HalftoneBrush(), nullptr);
  EXPECT_EQ(GetGdiObjectCount(), before);
  // An end without a start changes nothing.
  dxUtilsFinalize();
  EXPECT_EQ(GetGdiObjectCount(), before);
}

TEST(DrawingUtils, EnsureBitmapSizeNeverShrinks) {
  TBitmap bmp;
  bmp.SetSize(50, 50);
  // Each side grows separately: 50 x 50 asked for 20 x 80 becomes 50 x 80.
  EnsureBitmapSize(&bmp, 20, 80);
  EXPECT_EQ(bmp.Width(), 50);
  EXPECT_EQ(bmp.Height(), 80);
  EnsureBitmapSize(&bmp, 10, 10);
  EXPECT_EQ(bmp.Width(), 50);
  EXPECT_EQ(bmp.Height(), 80);
}

TEST(DrawingUtils, HalftoneHighlightColoursThePixelsOfEqualParity) {
  UtilsOpen open;
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  // The same checker wherever the area starts, odd corners included.
  for (TRect area : {TRect{0, 0, 8, 8}, TRect{3, 2, 12, 9}}) {
    MemCanvas m(16, 12, RGB(255, 255, 255));
    DrawHalftoneHighlight(m.dc, area);
    for (int y = 0; y < m.h; y++)
      for (int x = 0; x < m.w; x++) {
        bool inside = x >= area.Left && x < area.Right && y >= area.Top && y < area.Bottom;
        // Parity is taken from canvas coordinates, not from the area's corner. In the second area
        // the corner (3, 2) stays white and (3, 3) is coloured.
        COLORREF want = inside && (x % 2) == (y % 2) ? highlight : RGB(255, 255, 255);
        ASSERT_EQ(m.at(x, y), want) << x << "," << y << " in " << area.Left << "," << area.Top;
      }
  }
  // The area's own colours stay where the pattern is white.
  MemCanvas striped(8, 8);
  Stripes(striped);
  std::vector<COLORREF> before = striped.pixels();
  DrawHalftoneHighlight(striped.dc, TRect{0, 0, 8, 8});
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++)
      if ((x % 2) != (y % 2)) {
        EXPECT_EQ(striped.at(x, y), before[size_t(y * 8 + x)]);
      }
}

TEST(DrawingUtils, TransparentBitmapTakesTheBrushForItsTransparentColour) {
  TBitmap bmp;
  bmp.SetSize(4, 4);
  bmp.Canvas()->Brush()->SetColor(clBlue);
  bmp.Canvas()->FillRect(TRect{0, 0, 4, 4});
  bmp.Canvas()->SetPixels(0, 0, clRed);
  bmp.SetTransparentColor(clRed);
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  MemCanvas whole(6, 6, RGB(255, 255, 255));
  MemCanvas cut(6, 6, RGB(255, 255, 255));
  // Fetching the handle before the count puts anything made for it into the baseline.
  bmp.Canvas()->Handle();
  const int objects = GetGdiObjectCount();

  DrawTransparentBitmap(whole.dc, green, TRect{1, 1, 5, 5}, &bmp);
  for (int y = 0; y < 6; y++)
    for (int x = 0; x < 6; x++) {
      COLORREF want = RGB(255, 255, 255);
      // Bitmap pixel (0, 0), the only red one, lands on (1, 1).
      if (x >= 1 && x < 5 && y >= 1 && y < 5) want = x == 1 && y == 1 ? RGB(0, 255, 0) : RGB(0, 0, 255);
      ASSERT_EQ(whole.at(x, y), want) << x << "," << y;
    }
  // A smaller rectangle takes the bitmap's top-left corner only.
  DrawTransparentBitmap(cut.dc, green, TRect{0, 0, 2, 2}, &bmp);
  for (int y = 0; y < 6; y++)
    for (int x = 0; x < 6; x++) {
      COLORREF want = RGB(255, 255, 255);
      if (x < 2 && y < 2) want = x == 0 && y == 0 ? RGB(0, 255, 0) : RGB(0, 0, 255);
      ASSERT_EQ(cut.at(x, y), want) << x << "," << y;
    }
  // The caller's brush is part of the baseline, so it may be deleted only after this check.
  EXPECT_EQ(GetGdiObjectCount(), objects);
  DeleteObject(green);
}
