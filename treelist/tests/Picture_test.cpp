#include "treelist/dxExEdtr.h"

#include <gtest/gtest.h>

#include "platform/tests/GraphicsTestKit.h"
#include "treelist/dxUtils.h"

namespace {

// A 2 x 2 24-bit BMP file of 70 bytes: red, green on top; blue, white below.
String TinyBmp() {
  String b;
  auto put = [&](DWORD v, int bytes) {
    for (int i = 0; i < bytes; ++i) b += char((v >> (8 * i)) & 0xFF);
  };
  b += "BM";
  put(70, 4), put(0, 4), put(54, 4);
  put(40, 4), put(2, 4), put(2, 4), put(1, 2), put(24, 2), put(0, 4), put(16, 4), put(2835, 4), put(2835, 4),
      put(0, 4), put(0, 4);
  // Bottom row first, blue green red per pixel, rows padded to 8 bytes.
  for (DWORD px : {0x0000FFu, 0xFFFFFFu}) put(px, 3);
  put(0, 2);
  for (DWORD px : {0xFF0000u, 0x00FF00u}) put(px, 3);
  put(0, 2);
  return b;
}

String Header(DWORD length) {
  String h = String("\x01\x00\x00\x01", 4);
  for (int i = 0; i < 4; ++i) h += char((length >> (8 * i)) & 0xFF);
  return h;
}

// A picture that already holds a 5 x 5 bitmap, so that a clear shows.
void Fill(TPicture& p) {
  p.Bitmap()->SetSize(5, 5);
}

TBitmap* SolidBitmap(Integer w, Integer h, TColor colour) {
  auto* b = new TBitmap;
  b->SetSize(w, h);
  b->Canvas()->Brush()->SetColor(colour);
  b->Canvas()->FillRect(TRect{0, 0, w, h});
  return b;
}

}  // namespace

TEST(LoadPicture, ReadsABitmapWithOrWithoutTheBlobHeaderAndClearsOnAnythingElse) {
  const String bmp = TinyBmp();
  ASSERT_EQ(bmp.size(), 70u);
  struct Case {
    const char* name;
    Variant value;
    bool loads;
  } cases[] = {
      {"header and bitmap", Header(70) + bmp, true},
      {"bitmap alone", bmp, true},
      // A wrong length makes the header part of the picture, which then does not decode.
      {"length one short", Header(69) + bmp, false},
      {"null", Null(), false},
      {"integer", 42, false},
      {"fewer than 8 bytes", String("BM\x46\0\0", 5), false},
      {"header alone", Header(0), false},
      {"cut short", bmp.substr(0, 40), false},
      {"not a picture", String(100, 'x'), false},
  };
  for (const Case& c : cases) {
    TPicture picture;
    Fill(picture);
    LoadPicture(&picture, nullptr, c.value);
    if (!c.loads) {
      EXPECT_EQ(picture.Graphic(), nullptr) << c.name;
      continue;
    }
    ASSERT_NE(picture.Graphic(), nullptr) << c.name;
    EXPECT_EQ(picture.Width(), 2) << c.name;
    EXPECT_EQ(picture.Height(), 2) << c.name;
    EXPECT_EQ(picture.Bitmap()->Canvas()->Pixels(0, 0), clRed) << c.name;
    EXPECT_EQ(picture.Bitmap()->Canvas()->Pixels(1, 1), clWhite) << c.name;
  }
}

TEST(LoadPicture, AGraphicClassLoadsIntoAGraphicOfThatClass) {
  TPicture picture;
  LoadPicture(&picture, TBitmap::StaticClass(), Header(70) + TinyBmp());
  ASSERT_NE(picture.Graphic(), nullptr);
  EXPECT_EQ(picture.Graphic()->ClassType(), TBitmap::StaticClass());
  EXPECT_EQ(picture.Width(), 2);
  // A class that is no graphic, or bytes that class cannot read, leave no picture.
  LoadPicture(&picture, TStringList::StaticClass(), TinyBmp());
  EXPECT_EQ(picture.Graphic(), nullptr);
  Fill(picture);
  LoadPicture(&picture, TIcon::StaticClass(), TinyBmp());
  EXPECT_EQ(picture.Graphic(), nullptr);
}

TEST(LoadPicture, TheReadOnlyStreamWritesNothing) {
  const String bytes = "abcdef";
  TMemoryStreamReadOnly stream(bytes.data(), Int64(bytes.size()));
  EXPECT_EQ(stream.Write("zz", 2), 0);
  char read[3] = {};
  EXPECT_EQ(stream.Read(read, 3), 3);
  EXPECT_EQ(String(read, 3), "abc");
  EXPECT_EQ(bytes, "abcdef");
}

class DrawPictureTest : public ::testing::Test {
protected:
  void SetUp() override {
    dxUtilsInitialize();
    Cell.canvas.Brush()->SetColor(clBlue);
    std::unique_ptr<TBitmap> red(SolidBitmap(100, 50, clRed));
    Picture.SetGraphic(red.get());
  }
  void TearDown() override { dxUtilsFinalize(); }
  // The bounds of the red pixels.
  TRect RedArea() {
    TRect r{Cell.w, Cell.h, -1, -1};
    for (int y = 0; y < Cell.h; ++y)
      for (int x = 0; x < Cell.w; ++x)
        if (Cell.at(x, y) == RGB(255, 0, 0)) {
          r.Left = std::min(r.Left, x), r.Top = std::min(r.Top, y);
          r.Right = std::max(r.Right, x + 1), r.Bottom = std::max(r.Bottom, y + 1);
        }
    return r;
  }
  Integer Count(COLORREF colour) {
    Integer n = 0;
    for (COLORREF c : Cell.pixels()) n += c == colour;
    return n;
  }
  MemCanvas Cell{200, 200};
  TPicture Picture;
};

TEST_F(DrawPictureTest, StretchFitsFromTheTopLeftAndPlainCentresWithMarginsInTheBrush) {
  struct Case {
    bool stretch;
    TRect red;
  } cases[] = {{true, TRect{0, 0, 200, 100}}, {false, TRect{50, 75, 150, 125}}};
  for (const Case& c : cases) {
    Stripes(Cell);
    DrawPicture(&Cell.canvas, TRect{0, 0, 200, 200}, &Picture, c.stretch, false, false, nullptr);
    EXPECT_EQ(RedArea(), c.red) << c.stretch;
    const Integer redCount = c.red.Width() * c.red.Height();
    EXPECT_EQ(Count(RGB(255, 0, 0)), redCount) << c.stretch;
    EXPECT_EQ(Count(RGB(0, 0, 255)), 200 * 200 - redCount) << c.stretch;
  }
  // A cell wider than the picture's proportions keeps its height.
  Stripes(Cell);
  DrawPicture(&Cell.canvas, TRect{10, 10, 210, 40}, &Picture, true, false, false, nullptr);
  EXPECT_EQ(RedArea(), (TRect{10, 10, 70, 40}));
}

TEST_F(DrawPictureTest, OnlyTheRectangleIsTouchedAndTheClipComesBack) {
  Stripes(Cell);
  const COLORREF outside = Cell.at(5, 5);
  DrawPicture(&Cell.canvas, TRect{20, 20, 60, 60}, &Picture, false, false, false, nullptr);
  EXPECT_EQ(Cell.at(5, 5), outside);
  EXPECT_EQ(Cell.at(20, 20), RGB(255, 0, 0));  // larger than the cell: cut at it
  EXPECT_EQ(Cell.at(60, 30), Cell.at(60 + 2, 30));
  // Drawing afterwards reaches the whole canvas again.
  Cell.canvas.Brush()->SetColor(clLime);
  Cell.canvas.FillRect(TRect{0, 0, 200, 200});
  EXPECT_EQ(Count(RGB(0, 255, 0)), 200 * 200);
}

TEST_F(DrawPictureTest, EmptyAndTransparentPicturesShowTheBrush) {
  TPicture empty;
  Stripes(Cell);
  DrawPicture(&Cell.canvas, TRect{0, 0, 200, 200}, &empty, true, false, false, nullptr);
  EXPECT_EQ(Count(RGB(0, 0, 255)), 200 * 200);

  // A transparent picture: white is see-through, a red square in the middle.
  std::unique_ptr<TBitmap> holed(SolidBitmap(20, 20, clWhite));
  holed->Canvas()->Brush()->SetColor(clRed);
  holed->Canvas()->FillRect(TRect{5, 5, 15, 15});
  holed->SetTransparent(true);
  Picture.SetGraphic(holed.get());
  Stripes(Cell);
  DrawPicture(&Cell.canvas, TRect{0, 0, 200, 200}, &Picture, false, false, false, nullptr);
  EXPECT_EQ(RedArea(), (TRect{95, 95, 105, 105}));
  EXPECT_EQ(Count(RGB(0, 0, 255)), 200 * 200 - 100);
}

TEST_F(DrawPictureTest, ShadowedThroughABufferLaysTheHalftoneOverTheCell) {
  TBitmap buffer;
  Stripes(Cell);
  DrawPicture(&Cell.canvas, TRect{40, 40, 80, 80}, &Picture, true, false, true, &buffer);
  EXPECT_EQ(buffer.Width(), 40);
  const COLORREF highlight = ColorToRGB(clHighlight);
  // Every pixel of equal parity shows the highlight, the others the picture or the brush.
  EXPECT_EQ(Cell.at(40, 40), highlight);
  EXPECT_EQ(Cell.at(41, 40), RGB(255, 0, 0));
  EXPECT_EQ(Cell.at(40, 79), RGB(0, 0, 255));
  EXPECT_EQ(Cell.at(41, 79), highlight);
  // Unshadowed, the buffer is not used.
  TBitmap unused;
  DrawPicture(&Cell.canvas, TRect{40, 40, 80, 80}, &Picture, true, false, false, &unused);
  EXPECT_TRUE(unused.Empty());
  EXPECT_EQ(Cell.at(40, 40), RGB(255, 0, 0));
}
