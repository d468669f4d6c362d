/*
 * Draws the parts of a tree list (buttons, headers, sort marks, cell text, margins, indicators)
 * and compares exact pixels, returned rectangles, GDI object counts or recorded text calls.
 * Expected colours mostly come from the system at run time, so the checks follow the current
 * scheme. Rectangles leave out their right and bottom edges, which the pixel loops and expected
 * boxes rely on. Most tests call a drawing function directly on a memory canvas; the resource test
 * starts and ends the unit by hand, and the closing test holds it open with a guard while drawing
 * everything into a real window.
 */
#include <gtest/gtest.h>

#include "platform/Resources.h"
#include "platform/WinApi.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "platform/tests/GraphicsTestKit.h"
#include "treelist/dxUtils.h"
#include "treelist/tests/TreeListTestKit.h"

namespace {

// Holds the tree-list unit open for one test.
struct UnitOpen {
  UnitOpen() { dxTLInitialize(); }
  ~UnitOpen() { dxTLFinalize(); }
};

// The fixed-metrics face, 13 pixels high, selected into a DC for a while.
struct FixedFont {
  HDC dc;
  HFONT font;
  HGDIOBJ old;
  explicit FixedFont(HDC target, int height = 13) : dc(target) {
    // A negative height asks for the height of the characters rather than of the whole text cell.
    font = CreateFont(-height, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, FixedMetricsFontName);
    old = SelectObject(dc, font);
  }
  ~FixedFont() {
    // The old font goes back first, because a font must not be deleted while a DC has it selected.
    // For the same reason this object has to be declared after the canvas it works on, so that it
    // is destroyed before it.
    SelectObject(dc, old);
    DeleteObject(font);
  }
};

// The smallest rectangle holding every pixel of one colour; empty when none.
TRect InkBox(MemCanvas& m, COLORREF ink, TRect area) {
  // Starts inside out, so the first match sets all four sides: over a 30 x 30 area the box begins
  // as (30, 30, 0, 0), and a pixel at (8, 7) makes it (8, 7, 9, 8).
  TRect box{area.Right, area.Bottom, area.Left, area.Top};
  for (int y = area.Top; y < area.Bottom; y++)
    for (int x = area.Left; x < area.Right; x++)
      if (m.at(x, y) == ink) {
        box.Left = std::min<Integer>(box.Left, x);
        box.Top = std::min<Integer>(box.Top, y);
        box.Right = std::max<Integer>(box.Right, x + 1);
        box.Bottom = std::max<Integer>(box.Bottom, y + 1);
      }
  // Without a match the box is still inside out, with Left not below Right, and an all-zero
  // rectangle is returned instead.
  return box.Left < box.Right ? box : TRect{};
}

int CountColour(MemCanvas& m, COLORREF c, TRect area) {
  int n = 0;
  // The comparison adds 1 for a match and 0 otherwise.
  for (int y = area.Top; y < area.Bottom; y++)
    for (int x = area.Left; x < area.Right; x++) n += m.at(x, y) == c;
  return n;
}

}  // namespace

using TreeListDrawing = ControlsTest;

TEST_F(TreeListDrawing, UnitStartMakesItsResourcesOnceAndTheLastEndFreesThem) {
  ASSERT_EQ(dxTLUnit().IndicatorImages, nullptr);
  // The application is set up before the baseline count, so that whatever it creates is not
  // charged to the unit.
  InitApplication();
  const int before = GetGdiObjectCount();
  dxTLInitialize();
  const int made = GetGdiObjectCount();
  EXPECT_GT(made, before);
  // The arrow stands for a cursor id that is not registered: the end of this test expects it back
  // for an id the unit has given up. Differing from it therefore shows that an id has its own
  // cursor.
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  for (TCursor id : {crdxTLDelete, crdxTLFullScroll, crdxTLHorScroll, crdxTLVerScroll, crdxTLUpScroll,
                     crdxTLRightScroll, crdxTLDownScroll, crdxTLLeftScroll})
    EXPECT_NE(Screen->Cursors(id), arrow) << id;
  EXPECT_EQ(Screen->Cursors(crdxTLDelete), LoadCursor(HInstance, "DXTLDELETECURSOR"));
  EXPECT_EQ(Screen->Cursors(crdxTLLeftScroll), LoadCursor(HInstance, "DXTL_LEFTSCROLLCURSOR"));
  TdxTreeListUnit& unit = dxTLUnit();
  EXPECT_EQ(unit.CustomizeCaption, "Customize");
  EXPECT_EQ(unit.BandsCaption, "    Bands    ");
  EXPECT_EQ(unit.HeadersCaption, "   Headers   ");
  // Both captions are padded to one length: 4 + 5 + 4 and 3 + 7 + 3 characters.
  EXPECT_EQ(unit.BandsCaption.size(), 13u);
  EXPECT_EQ(unit.HeadersCaption.size(), 13u);
  EXPECT_EQ(unit.ScrollTimerID, -1);
  EXPECT_EQ(unit.EditTimerID, -1);
  EXPECT_EQ(unit.DragTimerID, -1);
  EXPECT_NE(unit.ScreenDC, nullptr);
  ASSERT_NE(unit.DragImages, nullptr);
  EXPECT_EQ(unit.DragImages->Width(), 1);
  EXPECT_EQ(unit.DragImages->Height(), 1);

  // The five indicator images in their order, white taken out by the mask.
  TImageList* images = unit.IndicatorImages;
  ASSERT_NE(images, nullptr);
  ASSERT_EQ(images->Count(), 5);
  // The position in this array is the index passed to Draw, so the order matters as much as the
  // names.
  const char* names[] = {"DXGRID_ARROW", "DXGRID_EDIT", "DXGRID_INSERT", "DXGRID_MULTIDOT", "DXGRID_MULTIARROW"};
  for (int i = 0; i < 5; i++) {
    TBitmap source;
    source.LoadFromResourceName(HInstance, names[i]);
    EXPECT_EQ(images->Width(), source.Width());
    EXPECT_EQ(images->Height(), source.Height());
    // A red ground makes the mask visible: where the source is white the red must show through,
    // and every other pixel must keep the source's colour.
    MemCanvas m(source.Width(), source.Height(), RGB(255, 0, 0));
    images->Draw(&m.canvas, 0, 0, i);
    int white = 0;
    for (int y = 0; y < m.h; y++)
      for (int x = 0; x < m.w; x++) {
        COLORREF s = ColorToRGB(source.Canvas()->Pixels(x, y));
        white += s == RGB(255, 255, 255);
        ASSERT_EQ(m.at(x, y), s == RGB(255, 255, 255) ? RGB(255, 0, 0) : s) << names[i] << " " << x << "," << y;
      }
    // An image without white would pass the loop above without testing its mask at all.
    EXPECT_GT(white, 0) << names[i];
  }

  // A second start makes nothing; the last end frees everything.
  dxTLInitialize();
  EXPECT_EQ(GetGdiObjectCount(), made);
  EXPECT_EQ(dxTLUnit().IndicatorImages, images);
  dxTLFinalize();
  EXPECT_EQ(dxTLUnit().IndicatorImages, images);
  dxTLFinalize();
  EXPECT_EQ(GetGdiObjectCount(), before);
  EXPECT_EQ(dxTLUnit().IndicatorImages, nullptr);
  EXPECT_EQ(Screen->Cursors(crdxTLDelete), arrow);
}

TEST_F(TreeListDrawing, ExpandButtonBitmapsFollowTheSystemColours) {
  const int indexes[] = {COLOR_BTNFACE, COLOR_BTNTEXT};
  // Kept because SetSysColors changes the colours for the whole system, not just for this test.
  const COLORREF saved[] = {GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNTEXT)};
  TForm* f = form(100, 100);
  auto* tree = new TdxTreeList(f);
  tree->SetParent(f);
  // Fetches the bitmaps from the unit on each call, so it also holds if a colour change replaces
  // them. A failed ASSERT leaves only this lambda, so the test still goes on to restore the
  // colours.
  auto check = [](COLORREF face, COLORREF text) {
    TBitmap* plus = dxTLUnit().Bitmaps[1];
    TBitmap* minus = dxTLUnit().Bitmaps[2];
    ASSERT_EQ(plus->Width(), 12);
    ASSERT_EQ(minus->Height(), 12);
    // The sign's arms run from pixel 3 to 7 around the centre (5, 5). The minus has only the
    // horizontal one, which is why (5, 3) must be face colour there.
    for (int i = 3; i <= 7; i++) {
      EXPECT_EQ(COLORREF(ColorToRGB(plus->Canvas()->Pixels(i, 5))), text) << i;
      EXPECT_EQ(COLORREF(ColorToRGB(plus->Canvas()->Pixels(5, i))), text) << i;
      EXPECT_EQ(COLORREF(ColorToRGB(minus->Canvas()->Pixels(i, 5))), text) << i;
    }
    EXPECT_EQ(COLORREF(ColorToRGB(minus->Canvas()->Pixels(5, 3))), face);
    EXPECT_EQ(COLORREF(ColorToRGB(plus->Canvas()->Pixels(3, 3))), face);
  };
  check(saved[0], saved[1]);
  const COLORREF changed[] = {RGB(10, 200, 30), RGB(200, 0, 90)};
  SetSysColors(2, indexes, changed);
  // The message is sent by hand after the colours change, and the bitmaps must be in the new
  // colours by the time Perform returns.
  tree->Perform(CM_SYSCOLORCHANGE, 0, 0);
  check(changed[0], changed[1]);
  // Later tests read the system colours too, so the old ones go back, and the second message
  // brings the bitmaps back in line with them.
  SetSysColors(2, indexes, saved);
  tree->Perform(CM_SYSCOLORCHANGE, 0, 0);
  check(saved[0], saved[1]);
}

TEST_F(TreeListDrawing, TreeExpandButtonIsANineByNineSquareWithItsSign) {
  const COLORREF frame = GetSysColor(COLOR_GRAYTEXT), sign = GetSysColor(COLOR_WINDOWTEXT);
  const COLORREF back = RGB(1, 2, 3);
  for (bool collapsed : {true, false}) {
    MemCanvas m(20, 16, back);
    DrawTreeExpandButton(m.dc, TRect{0, 0, 20, 16}, 8, collapsed);
    // The square covers columns 5 to 13 and rows 4 to 12, nine pixels each way, with its centre at
    // (9, 8).
    for (int y = 4; y <= 12; y++) {
      EXPECT_EQ(m.at(5, y), frame) << y;
      EXPECT_EQ(m.at(13, y), frame) << y;
    }
    for (int x = 5; x <= 13; x++) {
      EXPECT_EQ(m.at(x, 4), frame) << x;
      EXPECT_EQ(m.at(x, 12), frame) << x;
    }
    // The bar is five pixels long, which leaves one pixel of background between each end and the
    // frame, at columns 6 and 12.
    for (int x = 7; x <= 11; x++) EXPECT_EQ(m.at(x, 8), sign) << x;
    EXPECT_EQ(m.at(6, 8), back);
    EXPECT_EQ(m.at(12, 8), back);
    EXPECT_EQ(m.at(6, 5), back);
    // Row 8 is left out because the horizontal bar crosses it in both states. The other four rows
    // carry the sign's colour only when collapsed.
    for (int y = 6; y <= 10; y++)
      if (y != 8) {
        EXPECT_EQ(m.at(9, y), collapsed ? sign : back) << y;
      }
    EXPECT_EQ(m.at(9, 5), back);
    EXPECT_EQ(m.at(4, 8), back);
    EXPECT_EQ(m.at(14, 8), back);
  }
}

TEST_F(TreeListDrawing, CenteredImagesNeedAValidIndex) {
  TImageList* images = cctest::colourImages(nullptr, {clRed, clBlue});
  // With two images the valid indexes are 0 and 1, so these are the nearest values outside on
  // either side. Nothing may be drawn, and all 30 x 30 = 900 pixels stay white.
  for (int index : {-1, 2}) {
    MemCanvas m(30, 30, RGB(255, 255, 255));
    DrawCenteredImage(&m.canvas, TRect{0, 0, 30, 30}, images, index);
    EXPECT_EQ(CountColour(m, RGB(255, 255, 255), TRect{0, 0, 30, 30}), 900) << index;
  }
  MemCanvas m(30, 30, RGB(255, 255, 255));
  DrawCenteredImage(&m.canvas, TRect{0, 0, 31, 30}, images, 1);
  // 16 x 16 at ((0 + 31 - 16 + 1) / 2, (0 + 30 - 16 + 1) / 2) = (8, 7); its frame starts 2 px in.
  EXPECT_EQ(InkBox(m, RGB(0, 0, 255), TRect{0, 0, 30, 30}), (TRect{11, 10, 21, 20}));
  // The black frame begins at (8 + 2, 7 + 2), one pixel before the blue box found above.
  EXPECT_EQ(m.at(10, 9), RGB(0, 0, 0));
  // A null list must be accepted; getting past this call is the whole check.
  DrawCenteredImage(&m.canvas, TRect{0, 0, 30, 30}, nullptr, 0);
  delete images;
}

TEST_F(TreeListDrawing, ButtonFramesReturnTheirInnerRectangle) {
  // From a 20 x 18 rectangle the standard frame takes 1 px left and top and 2 px right and bottom,
  // or 1 px on each side when pressed. The flat one takes 2 px left and right and 1 px top and
  // bottom, whatever the joint.
  struct Case {
    bool flat, down;
    Integer joint;
    TRect inner;
  } cases[] = {
      {false, false, 0, {1, 1, 18, 16}}, {false, true, 0, {1, 1, 19, 17}}, {true, false, 0, {2, 1, 18, 17}},
      {true, false, 1, {2, 1, 18, 17}},  {true, false, 2, {2, 1, 18, 17}}, {true, false, 3, {2, 1, 18, 17}},
  };
  HBRUSH brush = CreateSolidBrush(RGB(0, 128, 0));
  for (const Case& c : cases) {
    MemCanvas m(20, 18);
    // DrawButtonFrame shrinks the rectangle it is given, so each case needs a fresh one.
    TRect r{0, 0, 20, 18};
    DrawButtonFrame(m.dc, r, brush, c.flat, c.down, c.joint);
    EXPECT_EQ(r, c.inner) << c.flat << c.down << c.joint;
  }
  // Standard: the shadow right and bottom; flat: a one-pixel raised frame.
  MemCanvas m(20, 18);
  TRect r{0, 0, 20, 18};
  DrawButtonFrame(m.dc, r, brush, false, false, 0);
  EXPECT_EQ(m.at(19, 5), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(m.at(18, 5), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(m.at(0, 5), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(m.at(5, 5), RGB(0, 128, 0));
  // Flat joints shorten the shared edges to leave a gap at top and bottom.
  for (Integer joint : {0, 1, 2, 3}) {
    MemCanvas f(20, 18, RGB(9, 9, 9));
    TRect fr{0, 0, 20, 18};
    DrawButtonFrame(f.dc, fr, brush, true, false, joint);
    // A joint of 1 shares the left edge, 2 the right and 3 both. A shared edge is missing in row 1
    // but still present in row 5.
    bool leftShared = joint == 1 || joint == 3, rightShared = joint == 2 || joint == 3;
    EXPECT_EQ(f.at(0, 1) == GetSysColor(COLOR_BTNHIGHLIGHT), !leftShared) << joint;
    EXPECT_EQ(f.at(19, 1) == GetSysColor(COLOR_BTNSHADOW), !rightShared) << joint;
    EXPECT_EQ(f.at(0, 5), GetSysColor(COLOR_BTNHIGHLIGHT)) << joint;
    EXPECT_EQ(f.at(19, 5), GetSysColor(COLOR_BTNSHADOW)) << joint;
  }
  DeleteObject(brush);
}

TEST_F(TreeListDrawing, PressedHeadersAndSortMarks) {
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  TBitmap buffer;
  // Flat: a pressed header is the released one inverted.
  MemCanvas up(60, 20), down(60, 20);
  for (MemCanvas* m : {&up, &down}) {
    FixedFont font(m->dc);
    SetTextColor(m->dc, RGB(0, 0, 0));
    DrawHeaderBuffered(m->dc, TRect{0, 0, 60, 20}, TRect{0, 0, 60, 20}, face, &buffer, "Abc", true, m == &down,
                       false, taLeftJustify, csNone, nullptr, 0);
  }
  // The exclusive or flips all three colour channels, so white must become black and each other
  // colour its complement, caption included.
  for (int y = 0; y < 20; y++)
    for (int x = 0; x < 60; x++) ASSERT_EQ(down.at(x, y), up.at(x, y) ^ 0xFFFFFF) << x << "," << y;

  // Standard: the pressed caption starts 3 px inside the pressed frame, one
  // pixel of frame less and two more of shift than the released one.
  MemCanvas sUp(60, 20), sDown(60, 20);
  for (MemCanvas* m : {&sUp, &sDown}) {
    FixedFont font(m->dc);
    // Blue is used for the caption alone, so InkBox finds the letter and not the frame.
    SetTextColor(m->dc, RGB(0, 0, 255));
    DrawHeaderButton(m->dc, TRect{0, 0, 60, 20}, face, "I", false, m == &sDown, false, taLeftJustify, csNone,
                     nullptr, 0);
  }
  TRect a = InkBox(sUp, RGB(0, 0, 255), TRect{0, 0, 60, 20});
  TRect b = InkBox(sDown, RGB(0, 0, 255), TRect{0, 0, 60, 20});
  // An empty box would have zeros for its sides and make the comparisons below meaningless.
  ASSERT_FALSE(IsRectEmpty(&a));
  EXPECT_EQ(a.Left, 2);
  EXPECT_EQ(b.Left, 1 + 3);
  // The pressed caption moves equally right and down, here 4 - 2 = 2 pixels.
  EXPECT_EQ(b.Left - a.Left, b.Top - a.Top);
  EXPECT_GT(b.Top, a.Top);

  // The sort mark needs 16 px of the content rectangle: width 21 has them, 20 not.
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  // The released frame takes 3 px of the width, leaving 17 px inside it at width 20 and 18 px at
  // width 21; the limit falls between these two.
  for (int width : {20, 21}) {
    MemCanvas m(width, 20, RGB(255, 255, 255));
    DrawHeaderButton(m.dc, TRect{0, 0, width, 20}, face, "", false, false, false, taLeftJustify, csUp, nullptr, 0);
    // The frame's own shadow is the column at width - 2; look inside it.
    EXPECT_EQ(CountColour(m, shadow, TRect{1, 1, width - 2, 18}) > 0, width == 21) << width;
  }
  // Up points up: one pixel of shadow at its apex on the mark box's top row
  // (left 4, top 5); down has its whole top edge there. The light edges show too.
  const COLORREF navy = RGB(0, 0, 128), light = GetSysColor(COLOR_BTNHIGHLIGHT);
  MemCanvas upMark(16, 16, navy), downMark(16, 16, navy);
  DrawSortMark(upMark.dc, TRect{0, 0, 16, 16}, true);
  DrawSortMark(downMark.dc, TRect{0, 0, 16, 16}, false);
  // The rectangle from 5 to 6 is a single row, the top one of the mark.
  EXPECT_EQ(CountColour(upMark, shadow, TRect{0, 5, 16, 6}), 1);
  EXPECT_EQ(upMark.at(7, 5), shadow);
  EXPECT_GE(CountColour(downMark, shadow, TRect{0, 5, 16, 6}), 6);
  EXPECT_EQ(CountColour(upMark, shadow, TRect{0, 12, 16, 16}), 0);
  EXPECT_EQ(CountColour(downMark, shadow, TRect{0, 12, 16, 16}), 0);
  EXPECT_GE(CountColour(upMark, light, TRect{5, 11, 12, 12}), 5);
  EXPECT_GT(CountColour(downMark, light, TRect{8, 5, 13, 12}), 3);
  // Nothing outside the 8 x 7 box.
  for (MemCanvas* m : {&upMark, &downMark})
    EXPECT_EQ(CountColour(*m, navy, TRect{0, 0, 16, 16}) - CountColour(*m, navy, TRect{4, 4, 13, 12}), 256 - 72);
}

TEST_F(TreeListDrawing, InvertFrameTouchesEachFramePixelOnce) {
  MemCanvas m(30, 30);
  Stripes(m);
  std::vector<COLORREF> before = m.pixels();
  InvertFrame(m.dc, TRect{10, 10, 20, 20});
  int changed = 0;
  for (int y = 0; y < 30; y++)
    for (int x = 0; x < 30; x++) {
      COLORREF was = before[size_t(y * 30 + x)];
      bool frame = x >= 10 && x < 20 && y >= 10 && y < 20 && (x == 10 || x == 19 || y == 10 || y == 19);
      if (m.at(x, y) != was) {
        changed++;
        EXPECT_TRUE(frame) << x << "," << y;
        EXPECT_EQ(m.at(x, y), was ^ 0xFFFFFF);
      }
    }
  // Four sides of 10 pixels share four corners: 4 x 10 - 4 = 36. A corner inverted twice would be
  // back in its old colour and missing from this count.
  EXPECT_EQ(changed, 36);
  // Inverting the same frame again must restore the picture exactly, which is how such a frame can
  // be removed without saving what lay under it.
  InvertFrame(m.dc, TRect{10, 10, 20, 20});
  EXPECT_EQ(m.pixels(), before);
}

TEST_F(TreeListDrawing, CellTextTakesTheFastPathOnlyForOneLineWithoutEllipsis) {
  // The last row shows that keep wins: even with ellipsis and several lines asked for, the text
  // goes out through ExtTextOut. The DrawText rows include DT_RIGHT because the loop draws
  // right-aligned.
  struct Case {
    bool ellipsis, multiLine, keep;
    const char* call;  // the recorded text call
    UINT flags;        // DrawText flags, 0 for ExtTextOut
  } cases[] = {
      {false, false, false, "ExtTextOut", 0},
      {false, false, true, "ExtTextOut", 0},
      {true, false, false, "DrawText", dxCellTextFlags | DT_END_ELLIPSIS | DT_RIGHT},
      {false, true, false, "DrawText", dxCellMultiLineFlags | DT_RIGHT},
      {true, true, true, "ExtTextOut", 0},
  };
  HBRUSH brush = CreateSolidBrush(RGB(200, 200, 0));
  for (const Case& c : cases) {
    HDC rec = CreateRecordingDC();
    DrawCellText(rec, TRect{0, 0, 80, 18}, brush, "Text", 4, taRightJustify, c.ellipsis, c.multiLine, false, nullptr,
                 TColor(0xC8C8), false, c.keep);
    String calls;
    // The recorded lines are joined into one string, so the call is found wherever it stands among
    // the others.
    for (const String& line : GetDCRecording(rec)) calls += line + "\n";
    EXPECT_NE(calls.find(c.call), String::npos) << calls;
    if (c.flags) {
      // The flags are searched for as a decimal number in the recording, so the combination has to
      // match as a whole and not bit by bit.
      EXPECT_NE(calls.find(std::to_string(c.flags)), String::npos) << calls;
    }
    DeleteDC(rec);
  }
  // The fast path fills the cut strips with the brush and writes the text
  // opaque in the DC's background; it starts 2 px in from the left.
  MemCanvas m(80, 18, RGB(255, 255, 255));
  FixedFont font(m.dc);
  // The same colour as the brush, so the strips and the text's opaque background join up. The
  // canvas starts white, and any white left afterwards is a gap between them.
  SetBkColor(m.dc, RGB(200, 200, 0));
  SetTextColor(m.dc, RGB(0, 0, 255));
  DrawCellText(m.dc, TRect{0, 0, 80, 18}, brush, "II", 2, taLeftJustify, false, false, false, nullptr,
               TColor(0xC8C8), false, false);
  EXPECT_EQ(CountColour(m, RGB(255, 255, 255), TRect{0, 0, 80, 18}), 0);
  TRect ink = InkBox(m, RGB(0, 0, 255), TRect{0, 0, 80, 18});
  EXPECT_EQ(ink.Left, 2);
  // Right alignment ends the text at the right less the two cut strips.
  MemCanvas r(80, 18, RGB(255, 255, 255));
  FixedFont rf(r.dc);
  SetBkColor(r.dc, RGB(200, 200, 0));
  SetTextColor(r.dc, RGB(0, 0, 255));
  DrawCellText(r.dc, TRect{0, 0, 80, 18}, brush, "II", 2, taRightJustify, false, false, false, nullptr,
               TColor(0xC8C8), false, false);
  // Two 6-px cells ending at 78 - 2 = ... the last cell's box is one pixel narrower than its cell.
  EXPECT_EQ(InkBox(r, RGB(0, 0, 255), TRect{0, 0, 80, 18}).Right, 80 - 2 - 1);
  DeleteObject(brush);
}

TEST_F(TreeListDrawing, CellMarginsTakeTheirPixelsOffTheCell) {
  HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
  struct Case {
    Integer flags;
    // The top and bottom rows are taken in every case; the flags add one column on the left, on
    // the right or on both sides.
    TRect inner;
  } cases[] = {{0, {0, 1, 10, 9}}, {dxcmLeft, {1, 1, 10, 9}}, {dxcmRight, {0, 1, 9, 9}},
               {dxcmLeft | dxcmRight, {1, 1, 9, 9}}};
  for (const Case& c : cases) {
    MemCanvas m(10, 10, RGB(255, 255, 255));
    TRect r{0, 0, 10, 10};
    FillCellMargins(nullptr, m.dc, r, brush, c.flags);
    EXPECT_EQ(r, c.inner) << c.flags;
    // White must remain in exactly the inner rectangle, 10 x 8 = 80 pixels without flags and 8 x 8
    // = 64 with both. This catches a fill that is too large as well as one that is too small.
    EXPECT_EQ(CountColour(m, RGB(255, 255, 255), TRect{0, 0, 10, 10}), c.inner.Width() * c.inner.Height());
  }
  DeleteObject(brush);
}

TEST_F(TreeListDrawing, RendersAStripOfButtonsIndicatorsAndExpandButtons) {
  UnitOpen open;
  dxUtilsInitialize();
  TForm* f = form(560, 150);
  f->Show();
  // Handles the messages waiting after Show before anything is drawn, so that the form's first
  // painting does not wipe out the strip.
  Application->ProcessMessages();
  HDC dc = GetDC(f->Handle());
  TRect all{0, 0, 560, 150};
  FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
  HFONT sans = CreateFont(-11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
  HGDIOBJ oldFont = SelectObject(dc, sans);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  // No tree list is created in this test, so the bitmaps are prepared by a direct call.
  InitExpandButtonBitmaps();
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  TBitmap buffer;
  TBitmap glyph;
  glyph.SetSize(12, 12);
  // The ground is filled with the colour that is declared transparent below, which leaves only the
  // navy disc to be seen on the button.
  glyph.Canvas()->Brush()->SetColor(clFuchsia);
  glyph.Canvas()->FillRect(TRect{0, 0, 12, 12});
  glyph.Canvas()->Brush()->SetColor(clNavy);
  glyph.Canvas()->Ellipse(2, 2, 10, 10);
  glyph.SetTransparentColor(clFuchsia);
  struct Button {
    const char* caption;
    bool flat, down;
    TdxTreeListColumnSort sort;
    TBitmap* glyph;
    Integer joint;
    Integer width;
  } buttons[] = {
      {"Up", false, false, csNone, nullptr, 0, 60},        {"Pressed", false, true, csNone, nullptr, 0, 60},
      {"Flat 0", true, false, csNone, nullptr, 0, 60},     {"Flat 1", true, false, csNone, nullptr, 1, 60},
      {"Flat 2", true, false, csNone, nullptr, 2, 60},     {"Flat 3", true, false, csNone, nullptr, 3, 60},
      {"Flat dn", true, true, csNone, nullptr, 0, 60},     {"Sort up", false, false, csUp, nullptr, 0, 70},
      {"Sort dn", false, false, csDown, nullptr, 0, 70},   {"Glyph", false, false, csNone, &glyph, 0, 70},
      {"A caption far too long", false, false, csNone, nullptr, 0, 80},
  };
  Integer x = 4, y = 4;
  for (const Button& b : buttons) {
    // Starts a new row when a button would pass x = 556. Seven buttons of 60 and one of 70 fit;
    // the ninth would end at 526 + 70 = 596 and goes to x = 4, y = 30.
    if (x + b.width > 556) {
      x = 4;
      y += 26;
    }
    TRect r{x, y, x + b.width, y + 20};
    DrawHeaderBuffered(dc, r, r, face, &buffer, b.caption, b.flat, b.down, false, taLeftJustify, b.sort, b.glyph,
                       b.joint);
    x += b.width + 4;
  }
  y += 30;
  // Indicator codes run from 1 to 5, unlike the image list's indexes, which start at 0. The 12 px
  // cells stand 14 px apart, so the last one ends at x = 72, clear of the expand buttons from 90
  // on.
  for (Integer code = 1; code <= 5; code++) {
    TRect r{4 + (code - 1) * 14, y, 4 + (code - 1) * 14 + 12, y + 18};
    DrawIndicatorButton(dc, r, r, face, &buffer, false, code);
  }
  DrawTreeExpandButton(dc, TRect{90, y, 106, y + 18}, y + 9, false);
  DrawTreeExpandButton(dc, TRect{110, y, 126, y + 18}, y + 9, true);
  DrawExpandButtonCentered(dc, TRect{130, y, 146, y + 18}, true);
  DrawExpandButtonCentered(dc, TRect{150, y, 166, y + 18}, false);
  // The indicator images sit centred in their cells: the arrow's ink inside
  // the first cell, clear of its frame.
  bool arrow = false;
  // The scan stays 2 px inside the first cell on every side, columns 6 to 13 of 4 to 15, and one
  // black pixel is enough.
  for (int py = y + 2; py < y + 16; py++)
    for (int px = 6; px < 14; px++) arrow |= GetPixel(dc, px, py) == RGB(0, 0, 0);
  EXPECT_TRUE(arrow);
  // The order matters: the old font goes back into the DC, then the created one can be deleted,
  // then the DC is released.
  SelectObject(dc, oldFont);
  DeleteObject(sans);
  ReleaseDC(f->Handle(), dc);
  // A picture is saved only when the environment variable names a folder; the result of the test
  // does not depend on it.
  if (const char* dir = std::getenv("VELTRANE_PNG_DIR"))
    SaveWindowToPng(f->Handle(), (String(dir) + "/treelist-buttons.png").c_str());
  // Pairs with the start at the top of the test; the tree-list unit is closed after it, when the
  // guard goes out of scope.
  dxUtilsFinalize();
}
