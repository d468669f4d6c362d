/*
 * Checks TControlBackground and BackgroundGradientFill by what they draw. The drawing tests give a
 * background a framed picture or two gradient colours, choose an option, and read pixels from the
 * buffer Bitmap() returns, which has the control's size and not the picture's. The frame colour
 * shows where a picture begins and ends. The gradient fill is also tested alone on a recording DC,
 * where calls are counted instead of pixels.
 */
#include <gtest/gtest.h>

#include "platform/WinGdi.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "toolkit/dccontrols.h"

namespace {

// A w x h picture in one colour with a frame of another.
void fillPicture(TBitmap* b, int w, int h, TColor inside, TColor frame) {
  // The size comes first, since the canvas can only draw inside the bitmap. FillRect and FrameRect
  // both use the brush, so its colour is changed between them, and the frame goes last to stay on
  // top of the fill.
  b->SetSize(w, h);
  b->Canvas()->Brush()->SetColor(inside);
  b->Canvas()->FillRect(TRect{0, 0, w, h});
  b->Canvas()->Brush()->SetColor(frame);
  b->Canvas()->FrameRect(TRect{0, 0, w, h});
}

COLORREF at(TBitmap* b, int x, int y) { return GetPixel(b->Canvas()->Handle(), x, y); }

class BackgroundTest : public ControlsTest {
protected:
  // A 40 x 20 control in red, its canvas brush red too.
  TTestBox* control() {
    TForm* f = form(100, 60);
    auto* box = make<TTestBox>(f, 0, 0, 40, 20);
    box->SetColor(clRed);
    box->Canvas()->Brush()->SetColor(clRed);
    f->Show();
    return box;
  }
};

TEST_F(BackgroundTest, HasBackgroundByOptionPictureAndWindow) {
  TTestBox* box = control();
  TControlBackground bg(box);
  struct Case {
    TBkgndOption option;
    bool picture;
    bool expected;
  } cases[] = {
      {boNone, true, false},       {boStretch, false, false}, {boStretch, true, true},
      {boCenter, false, false},    {boTile, true, true},      {boHorzGradient, false, true},
      {boVertGradient, false, true},
  };
  // One background serves the whole table, so a case without a picture shrinks the bitmap to 0 x 0
  // to drop the one left by an earlier case.
  for (const Case& c : cases) {
    bg.SetBkgndOption(c.option);
    if (c.picture) fillPicture(bg.Background(), 10, 10, clLime, clBlack);
    else bg.Background()->SetSize(0, 0);
    EXPECT_EQ(bg.HasBackground(), c.expected) << int(c.option) << " " << c.picture;
  }
  // Without a window no option has a background.
  TTestBox windowless(nullptr);
  TControlBackground none(&windowless);
  // A picture is given so that only the missing window can make the answer false.
  fillPicture(none.Background(), 10, 10, clLime, clBlack);
  for (TBkgndOption o : {boStretch, boCenter, boTile, boHorzGradient, boVertGradient}) {
    none.SetBkgndOption(o);
    EXPECT_FALSE(none.HasBackground()) << int(o);
  }
}

TEST_F(BackgroundTest, CenterDrawsThePictureInTheMiddleOverTheControlsBrush) {
  TTestBox* box = control();
  TControlBackground bg(box);
  fillPicture(bg.Background(), 10, 10, clLime, clBlue);
  bg.SetBkgndOption(boCenter);
  TBitmap* b = bg.Bitmap();
  ASSERT_EQ(b->Width(), 40);
  ASSERT_EQ(b->Height(), 20);
  // The picture spans x 15 to 24, from (40 - 10) / 2, and y 5 to 14, from (20 - 10) / 2; the red
  // probes at x 14 and 25 lie one pixel outside.
  EXPECT_EQ(at(b, 15, 5), cctest::sys(clBlue));
  EXPECT_EQ(at(b, 24, 14), cctest::sys(clBlue));
  EXPECT_EQ(at(b, 20, 10), cctest::sys(clLime));
  EXPECT_EQ(at(b, 14, 5), cctest::sys(clRed));
  EXPECT_EQ(at(b, 25, 14), cctest::sys(clRed));
  EXPECT_EQ(at(b, 0, 0), cctest::sys(clRed));
}

TEST_F(BackgroundTest, TileCoversTheBufferWithWholeTilesFromTheOrigin) {
  TTestBox* box = control();
  TControlBackground bg(box);
  fillPicture(bg.Background(), 16, 16, clLime, clBlue);
  bg.SetBkgndOption(boTile);
  TBitmap* b = bg.Bitmap();
  for (int x : {0, 16, 32})
    for (int y : {0, 16}) {
      EXPECT_EQ(at(b, x, y), cctest::sys(clBlue)) << x << "," << y;
      // Only tile middles inside the buffer are read: 32 + 8 = 40 and 16 + 8 = 24 fall outside it,
      // which leaves the tiles at (0, 0) and (16, 0).
      if (x + 8 < 40 && y + 8 < 20) {
        EXPECT_EQ(at(b, x + 8, y + 8), cctest::sys(clLime)) << x << "," << y;
      }
    }
  EXPECT_EQ(at(b, 15, 15), cctest::sys(clBlue));
  // This pixel is at (7, 3) in the tile that starts at (32, 16), so lime means the tile was cut
  // off and not shrunk to fit.
  EXPECT_EQ(at(b, 39, 19), cctest::sys(clLime));
}

TEST_F(BackgroundTest, GradientsRunAlongTheirDirection) {
  TTestBox* box = control();
  TControlBackground bg(box);
  bg.SetGradientBeginColor(clBlack);
  bg.SetGradientEndColor(clWhite);
  bg.SetBkgndOption(boHorzGradient);
  TBitmap* b = bg.Bitmap();
  EXPECT_EQ(at(b, 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(at(b, 0, 0), at(b, 0, 19));
  EXPECT_GT(GetRValue(at(b, 39, 0)), GetRValue(at(b, 20, 0)));
  EXPECT_GT(GetRValue(at(b, 20, 0)), 0);
  // b is not fetched again, so the later checks also need the option change to repaint this same
  // bitmap.
  bg.SetBkgndOption(boVertGradient);
  EXPECT_EQ(at(b, 0, 5), at(b, 39, 5));
  EXPECT_GT(GetRValue(at(b, 0, 19)), GetRValue(at(b, 0, 0)));
  // A colour change repaints the buffer.
  bg.SetGradientBeginColor(clRed);
  EXPECT_EQ(at(b, 0, 0), cctest::sys(clRed));
}

TEST_F(BackgroundTest, GradientFillStopsAtTheAreaAndSkipsEmptyOnes) {
  HDC rec = CreateRecordingDC();
  // 256 bands of one pixel over 40: only the 40 that start inside are drawn.
  BackgroundGradientFill(rec, 40, 20, clBlack, clWhite, false);
  int fills = 0;
  // rfind with position 0 matches only at the start of the line, and each match adds 1.
  for (const String& l : GetDCRecording(rec)) fills += l.rfind("FillRect", 0) == 0;
  EXPECT_EQ(fills, 40);
  ClearDCRecording(rec);
  BackgroundGradientFill(rec, 0, 20, clBlack, clWhite, false);
  BackgroundGradientFill(rec, 40, 0, clBlack, clWhite, true);
  EXPECT_TRUE(GetDCRecording(rec).empty());
  DeleteDC(rec);
}

TEST_F(BackgroundTest, AssignCopiesThePictureOptionAndColours) {
  TTestBox* box = control();
  TControlBackground a(box), b(box);
  fillPicture(a.Background(), 8, 6, clLime, clBlue);
  a.SetBkgndOption(boTile);
  a.SetGradientBeginColor(clYellow);
  a.SetGradientEndColor(clNavy);
  b.Assign(&a);
  EXPECT_EQ(b.BkgndOption(), boTile);
  EXPECT_EQ(b.GradientBeginColor(), clYellow);
  EXPECT_EQ(b.GradientEndColor(), clNavy);
  EXPECT_EQ(b.Background()->Width(), 8);
  EXPECT_EQ(b.Bitmap()->Width(), 40);
  // A resized control gets a buffer of its new size.
  box->SetBounds(0, 0, 30, 12);
  b.Resize();
  EXPECT_EQ(b.Bitmap()->Width(), 30);
  EXPECT_EQ(b.Bitmap()->Height(), 12);
}

}  // namespace
