/*
 * Draws small images and checks single pixels, sizes, formats and error messages of bitmaps, icons
 * and pictures. Most bitmap tests start from the same 12 x 8 image, and results drawn elsewhere
 * are read back from a MemCanvas or a plain memory DC. Files travel through memory streams, or
 * through a test directory where the extension picks the class. The format registry and the
 * clipboard outlive a single test, so the tests that change them undo it before they end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/Clipbrd.h"
#include "platform/Graphics.h"
#include "platform/Streaming.h"
#include "platform/tests/GraphicsTestKit.h"
#include "platform/tests/TestFiles.h"

namespace {

// 12 x 8, olive with a red block at (2, 2)-(6, 6) and a blue pixel at (10, 1).
std::unique_ptr<TBitmap> OliveWithRedBlock() {
  auto b = std::make_unique<TBitmap>();
  b->SetSize(12, 8);
  b->Canvas()->Brush()->SetColor(clOlive);
  b->Canvas()->FillRect(Rect(0, 0, 12, 8));
  b->Canvas()->Brush()->SetColor(clRed);
  b->Canvas()->FillRect(Rect(2, 2, 6, 6));
  // The red block sits in the middle rows, 2 to 5 of 8, so it looks the same upside down. This
  // pixel is what gives a vertical flip away: it would land on row 6.
  b->Canvas()->SetPixels(10, 1, clBlue);
  return b;
}

}  // namespace

TEST(GraphicsBitmap, TransparentColourLeavesTheTargetAsItWas) {
  auto bmp = OliveWithRedBlock();
  bmp->SetTransparentColor(clOlive);
  bmp->SetTransparent(true);
  // Choosing a colour is enough to leave automatic mode.
  EXPECT_EQ(bmp->TransparentMode(), tmFixed);

  MemCanvas m(20, 12);
  Stripes(m);
  // Row by row, so pixel (x, y) of the 20 wide target is at y * 20 + x.
  auto before = m.pixels();
  m.canvas.Draw(4, 2, bmp.get());
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 20; ++x) {
      // Target to bitmap coordinates: (6, 4) is bitmap (2, 2), the first red pixel, and (14, 3) is
      // (10, 1), the blue one. Target pixels beside the bitmap give values outside it and so fall
      // through to the stripes.
      int bx = x - 4, by = y - 2;
      bool red = bx >= 2 && bx < 6 && by >= 2 && by < 6;
      bool blue = bx == 10 && by == 1;
      COLORREF want = red ? RGB(255, 0, 0) : blue ? RGB(0, 0, 255) : before[size_t(y) * 20 + x];
      ASSERT_EQ(m.at(x, y), want) << x << "," << y;
    }

  // Opaque again: the olive is copied.
  bmp->SetTransparent(false);
  m.canvas.Draw(4, 2, bmp.get());
  // Target (4, 2) is the bitmap's own (0, 0).
  EXPECT_EQ(m.at(4, 2), COLORREF(clOlive));
}

TEST(GraphicsBitmap, AutomaticTransparencyTakesTheBottomLeftPixel) {
  auto bmp = OliveWithRedBlock();
  // The height is 8, so row 7 is the bottom one. Teal appears nowhere else in the image, which
  // rules out any other corner.
  bmp->Canvas()->SetPixels(0, 7, clTeal);
  EXPECT_EQ(bmp->TransparentMode(), tmAuto);
  EXPECT_EQ(bmp->TransparentColor(), clTeal);
  bmp->SetTransparentColor(clRed);
  EXPECT_EQ(bmp->TransparentColor(), clRed);
  // clDefault is not taken as a colour: it switches back to automatic mode, and the corner pixel
  // counts again instead of red.
  bmp->SetTransparentColor(clDefault);
  EXPECT_EQ(bmp->TransparentMode(), tmAuto);
  EXPECT_EQ(bmp->TransparentColor(), clTeal);
  // System colours come back as RGB.
  bmp->SetTransparentColor(clBtnFace);
  // The value depends on the system's colour settings, so it is looked up rather than written out.
  EXPECT_EQ(bmp->TransparentColor(), ColorToRGB(clBtnFace));

  // Nothing is drawn here: a monochrome bitmap that has just been given a size reads as white, and
  // so does its automatic colour.
  TBitmap mono;
  mono.SetMonochrome(true);
  mono.SetSize(4, 4);
  EXPECT_EQ(mono.TransparentColor(), clWhite);
}

TEST(GraphicsBitmap, MaskIsWhiteWhereTheTransparentColourIs) {
  auto bmp = OliveWithRedBlock();
  bmp->SetTransparentColor(clOlive);
  // The test only borrows this mask. It selects it out of its DC again and does not delete it.
  HBITMAP mask = bmp->MaskHandle();
  BITMAP info;
  ASSERT_GT(GetObject(mask, sizeof info, &info), 0);
  EXPECT_EQ(info.bmBitsPixel, 1);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, mask);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
  // Red and blue are both simply "not olive", hence black in the mask.
  EXPECT_EQ(GetPixel(dc, 3, 3), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 10, 1), RGB(0, 0, 0));
  // GDI refuses to delete a bitmap that is still selected, so the mask leaves the DC before
  // anything else happens to it.
  SelectObject(dc, old);
  DeleteDC(dc);

  // Drawing on the bitmap makes a new mask.
  bmp->Canvas()->SetPixels(0, 0, clRed);
  // Pixel (0, 0) was olive and white in the first mask. Now it is red, so a mask kept from before
  // the drawing would still show white here.
  HBITMAP again = bmp->MaskHandle();
  dc = CreateCompatibleDC(nullptr);
  old = SelectObject(dc, again);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
  SelectObject(dc, old);
  DeleteDC(dc);

  // Mask turns the bitmap itself into that mask.
  bmp->Mask(clRed);
  EXPECT_TRUE(bmp->Monochrome());
  EXPECT_EQ(bmp->PixelFormat(), pf1bit);
  // With red as the mask colour the red block turns white, and the olive at (8, 6) turns black.
  EXPECT_EQ(bmp->Canvas()->Pixels(3, 3), clWhite);
  EXPECT_EQ(bmp->Canvas()->Pixels(8, 6), clBlack);
}

TEST(GraphicsBitmap, ResizingKeepsThePixelsThatFitAndScanLinesShowThem) {
  auto bmp = OliveWithRedBlock();
  bmp->Canvas()->Brush()->SetColor(clYellow);
  // From 12 x 8 to 4 x 10: columns 4 to 11 are lost, rows 8 and 9 are new. The brush has to be set
  // before this call, since the new rows are filled during it.
  bmp->SetSize(4, 10);
  EXPECT_EQ(bmp->Width(), 4);
  EXPECT_EQ(bmp->Height(), 10);
  EXPECT_EQ(bmp->Canvas()->Pixels(3, 3), clRed);
  EXPECT_EQ(bmp->Canvas()->Pixels(0, 0), clOlive);
  EXPECT_EQ(bmp->Canvas()->Pixels(0, 9), clYellow);  // new rows take the canvas's brush colour

  // Row 3 from the top, four bytes per pixel with blue first. Pixel 2 starts at byte 8, so its
  // blue is byte 8 and its red byte 10.
  auto* row = static_cast<Byte*>(bmp->ScanLine(3));
  EXPECT_EQ(row[2 * 4 + 0], 0);    // blue
  EXPECT_EQ(row[2 * 4 + 2], 255);  // red
  // The pointer leads into the bitmap's own pixels, so this write must show up through the canvas
  // without any further call.
  row[0] = 255, row[1] = 0, row[2] = 0;
  EXPECT_EQ(bmp->Canvas()->Pixels(0, 3), clBlue);
  // With a height of 10 the valid rows are 0 to 9.
  EXPECT_THROW(bmp->ScanLine(10), EInvalidGraphicOperation);

  bmp->SetSize(0, 0);
  EXPECT_TRUE(bmp->Empty());
}

TEST(GraphicsBitmap, HandleLeavesTheCanvasSoItCanBeSelectedElsewhere) {
  auto bmp = OliveWithRedBlock();
  // GDI lets a bitmap be selected into one DC at a time. Handle therefore has to take it out of
  // the canvas's DC, or the SelectObject below returns null.
  HBITMAP h = bmp->Handle();
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, h);
  ASSERT_NE(old, nullptr) << "still held by the canvas";
  EXPECT_EQ(GetPixel(dc, 3, 3), RGB(255, 0, 0));
  SelectObject(dc, old);
  DeleteDC(dc);
  // The canvas has to take the bitmap back by itself. That works only because the test's DC has
  // let go of it first.
  bmp->Canvas()->SetPixels(0, 0, clLime);
  EXPECT_EQ(bmp->Canvas()->Pixels(0, 0), clLime);
}

TEST(GraphicsBitmap, AssignCopiesThePixels) {
  auto a = OliveWithRedBlock();
  a->SetTransparentColor(clRed);
  TBitmap b;
  b.Assign(a.get());
  // The source changes after the copy. Were the pixels shared, b would turn white here as well.
  a->Canvas()->SetPixels(3, 3, clWhite);
  EXPECT_EQ(b.Canvas()->Pixels(3, 3), clRed);
  EXPECT_EQ(b.Width(), 12);
  // The transparent colour travels with the pixels.
  EXPECT_EQ(b.TransparentColor(), clRed);
  b.Assign(nullptr);
  EXPECT_TRUE(b.Empty());
}

TEST(GraphicsBitmap, MonochromeDrawsBlackAndWhiteWhateverTheCanvasColours) {
  TBitmap mono;
  mono.SetMonochrome(true);
  mono.SetSize(4, 1);
  mono.Canvas()->Brush()->SetColor(clBlack);
  // Pixels 0 and 1 become black; 2 and 3 keep the white of a new monochrome bitmap.
  mono.Canvas()->FillRect(Rect(0, 0, 2, 1));
  MemCanvas m(4, 1, RGB(0, 0, 255));
  // A plain GDI blit from monochrome to colour paints 0 bits in the text colour and 1 bits in the
  // background colour. Red and lime would show up in the result if the canvas's colours got
  // through.
  m.canvas.Font()->SetColor(clRed);
  m.canvas.Brush()->SetColor(clLime);
  m.canvas.Draw(0, 0, &mono);
  EXPECT_EQ(m.at(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(m.at(3, 0), RGB(255, 255, 255));
}

TEST(GraphicsBitmap, PatternBrushPaintsTheBitmap) {
  TBitmap pattern;
  pattern.SetSize(8, 8);
  // A checkerboard: blue where x + y is even, red where it is odd.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) pattern.Canvas()->SetPixels(x, y, (x + y) % 2 ? clRed : clBlue);
  MemCanvas m(16, 16);
  m.canvas.Brush()->SetBitmap(&pattern);
  m.canvas.FillRect(Rect(0, 0, 16, 16));
  EXPECT_EQ(m.at(0, 0), RGB(0, 0, 255));
  EXPECT_EQ(m.at(1, 0), RGB(255, 0, 0));
  // Column 9 is column 1 of the second tile (9 - 8), so it is red like (1, 0).
  EXPECT_EQ(m.at(9, 0), RGB(255, 0, 0));
  m.canvas.Brush()->SetBitmap(nullptr);
}

TEST(GraphicsBitmap, BrushCopyPutsTheBrushWhereTheColourWas) {
  auto bmp = OliveWithRedBlock();
  MemCanvas m(12, 8);
  m.canvas.Brush()->SetColor(clAqua);
  // Within the 6 x 6 area olive becomes the brush's aqua, while other colours are copied
  // unchanged. Pixel (7, 7) lies outside it and keeps the white fill of the MemCanvas.
  m.canvas.BrushCopy(Rect(0, 0, 6, 6), bmp.get(), Rect(0, 0, 6, 6), clOlive);
  EXPECT_EQ(m.at(0, 0), COLORREF(clAqua));
  EXPECT_EQ(m.at(3, 3), COLORREF(clRed));
  EXPECT_EQ(m.at(7, 7), RGB(255, 255, 255));
}

TEST(GraphicsBitmap, BmpFilesRoundTripInTheirFormat) {
  struct Case {
    const char* name;
    TPixelFormat format;
    Integer bitsInFile;
  } cases[] = {{"colour", pfDevice, 24}, {"32 bits", pf32bit, 32}, {"monochrome", pf1bit, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap b;
    // A width of 5 forces row padding: at 24 bits a row has 15 bytes and BMP pads it to 16, so a
    // wrong row length shifts the pixels of the next row.
    b.SetSize(5, 3);
    b.Canvas()->Brush()->SetColor(clWhite);
    b.Canvas()->FillRect(Rect(0, 0, 5, 3));
    b.Canvas()->SetPixels(0, 0, clBlack);
    // One bit per pixel cannot keep purple, so the monochrome case uses black in this corner.
    b.Canvas()->SetPixels(4, 2, c.format == pf1bit ? clBlack : clPurple);
    // Set after the drawing, so the existing pixels are converted to the new format.
    b.SetPixelFormat(c.format);
    TMemoryStream s;
    b.SaveToStream(&s);
    auto* bytes = static_cast<const Byte*>(s.Memory());
    // 54 bytes are the file header (14) and the info header (40). Stopping here also keeps the
    // index 28 below within the data.
    ASSERT_GT(s.Size(), 54);
    EXPECT_EQ(bytes[0], 'B');
    // The bits per pixel are at offset 14 of the info header, so at 14 + 14 in the file; the low
    // byte is enough for these values.
    EXPECT_EQ(bytes[28], c.bitsInFile);
    s.SetPosition(0);
    TBitmap r;
    r.LoadFromStream(&s);
    EXPECT_EQ(r.Width(), 5);
    EXPECT_EQ(r.Height(), 3);
    EXPECT_EQ(r.PixelFormat(), c.format == pfDevice ? pf24bit : c.format);
    EXPECT_EQ(r.Canvas()->Pixels(0, 0), clBlack);
    EXPECT_EQ(r.Canvas()->Pixels(1, 0), clWhite);
    EXPECT_EQ(r.Canvas()->Pixels(4, 2), c.format == pf1bit ? clBlack : clPurple);
  }
}

TEST(GraphicsBitmap, ReadsPaletteBitmapsAndRefusesDamagedOnes) {
  // 3 x 2, 4 bits per pixel, bottom-up: palette 0 black, 1 red, 2 lime.
  const Byte file[] = {
      'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 66, 0, 0, 0,  // file header
      40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 4, 0, 0, 0, 0, 0, 8, 0, 0, 0,
      0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0,  // palette (blue, green, red, 0)
      0x12, 0x00, 0, 0,                        // bottom row: red, lime, black
      0x21, 0x10, 0, 0,                        // top row: lime, red, red
  };
  TMemoryStream s;
  s.WriteBuffer(file, sizeof file);
  s.SetPosition(0);
  TBitmap b;
  b.LoadFromStream(&s);
  EXPECT_EQ(b.PixelFormat(), pf4bit);
  // The high four bits are the left pixel: 0x21 gives entry 2, lime, then entry 1, red. Rows are
  // stored bottom-up, so the second stored row is y = 0.
  EXPECT_EQ(b.Canvas()->Pixels(0, 0), clLime);
  EXPECT_EQ(b.Canvas()->Pixels(1, 0), clRed);
  EXPECT_EQ(b.Canvas()->Pixels(0, 1), clRed);
  EXPECT_EQ(b.Canvas()->Pixels(2, 1), clBlack);

  TMemoryStream bad;
  // The info header runs from byte 14 to 53, so 40 bytes break off in the middle of it.
  bad.WriteBuffer(file, 40);
  bad.SetPosition(0);
  try {
    b.LoadFromStream(&bad);
    FAIL() << "no exception";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), "Bitmap image is not valid");
  }
}

TEST(GraphicsBitmap, ClipboardCarriesTheBitmap) {
  auto a = OliveWithRedBlock();
  Clipboard()->Assign(a.get());
  EXPECT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
  TBitmap b;
  b.Assign(Clipboard());
  EXPECT_EQ(b.Width(), 12);
  EXPECT_EQ(b.Canvas()->Pixels(3, 3), clRed);
  // An empty picture has to choose the graphic class itself, from the format on the clipboard.
  TPicture p;
  p.Assign(Clipboard());
  ASSERT_NE(dynamic_cast<TBitmap*>(p.Graphic()), nullptr);
  EXPECT_EQ(p.Bitmap()->Canvas()->Pixels(10, 1), clBlue);
  // Leaves no bitmap behind for whatever uses the clipboard next.
  Clipboard()->Clear();
}

// ---------------------------------------------------------------- icons

namespace {
// A 4 x 4 icon: red with a transparent left column.
TIcon* RedIconWithClearColumn() {
  // The caller owns the returned icon. White in the mask means transparent, black means the colour
  // bitmap shows.
  HBITMAP color = CreateBitmap(4, 4, 1, 32, nullptr);
  HBITMAP mask = CreateBitmap(4, 4, 1, 1, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, color);
  TRect all{0, 0, 4, 4}, left{0, 0, 1, 4};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  ::FillRect(dc, &all, red);
  DeleteObject(red);
  // Selecting the mask also releases the colour bitmap, so restoring the old object below frees
  // both of them for CreateIconIndirect.
  SelectObject(dc, mask);
  ::FillRect(dc, &all, HBRUSH(GetStockObject(BLACK_BRUSH)));
  ::FillRect(dc, &left, HBRUSH(GetStockObject(WHITE_BRUSH)));
  SelectObject(dc, old);
  DeleteDC(dc);
  ICONINFO info;
  info.hbmColor = color;
  info.hbmMask = mask;
  HICON h = CreateIconIndirect(&info);
  // CreateIconIndirect copies both bitmaps, so these stay ours to delete.
  DeleteObject(color);
  DeleteObject(mask);
  auto* icon = new TIcon;
  icon->SetHandle(h);
  return icon;
}
}  // namespace

TEST(GraphicsIcon, IcoFilesRoundTripWithTheirMask) {
  std::unique_ptr<TIcon> icon(RedIconWithClearColumn());
  EXPECT_EQ(icon->Width(), 4);
  EXPECT_TRUE(icon->Transparent());
  TMemoryStream s;
  icon->SaveToStream(&s);
  s.SetPosition(0);
  TIcon back;
  back.LoadFromStream(&s);
  EXPECT_EQ(back.Width(), 4);
  EXPECT_EQ(back.Height(), 4);
  MemCanvas m(6, 6, RGB(0, 0, 255));
  // Drawn at (1, 1), the icon covers 1 to 4 in both directions: column 1 is the clear one, 2 to 4
  // are red, and (5, 5) is outside.
  m.canvas.Draw(1, 1, &back);
  EXPECT_EQ(m.at(1, 2), RGB(0, 0, 255));  // transparent column
  EXPECT_EQ(m.at(2, 2), RGB(255, 0, 0));
  EXPECT_EQ(m.at(5, 5), RGB(0, 0, 255));
  // An icon cannot be resized through its width.
  EXPECT_THROW(back.SetWidth(16), EInvalidGraphicOperation);

  TMemoryStream junk;
  junk.WriteString("not an icon at all, really");
  junk.SetPosition(0);
  EXPECT_THROW(back.LoadFromStream(&junk), EInvalidGraphic);
}

TEST(GraphicsIcon, ReadsBitmapIconsWithAnAndMask) {
  // 2 x 2, 24 bits, bottom-up; AND mask makes the top-left pixel transparent.
  const Byte ico[] = {
      0, 0, 1, 0, 1, 0,                                      // header
      2, 2, 0, 0, 1, 0, 24, 0, 64, 0, 0, 0, 22, 0, 0, 0,     // entry: size 64 at 22
      40, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0, 255, 0, 255, 0, 0, 0, 0,    // bottom row: lime, blue
      0, 0, 255, 255, 255, 255, 0, 0,  // top row: red, white
      0x00, 0, 0, 0,                   // mask, bottom row: opaque
      0x80, 0, 0, 0,                   // mask, top row: first pixel transparent
  };
  // The entry's size is 40 bytes of header, 16 of colour and 8 of mask; its offset 22 is 6 + 16. A
  // colour row is 2 * 3 bytes padded to 8. The header gives the height as 4, because colour and
  // mask rows are counted together.
  TMemoryStream s;
  s.WriteBuffer(ico, sizeof ico);
  s.SetPosition(0);
  TIcon icon;
  icon.LoadFromStream(&s);
  // A background that matches none of the icon's colours, so the transparent pixel cannot be
  // mistaken for a painted one.
  MemCanvas m(2, 2, RGB(1, 2, 3));
  m.canvas.Draw(0, 0, &icon);
  EXPECT_EQ(m.at(0, 0), RGB(1, 2, 3));
  EXPECT_EQ(m.at(1, 0), RGB(255, 255, 255));
  EXPECT_EQ(m.at(0, 1), RGB(0, 255, 0));
  EXPECT_EQ(m.at(1, 1), RGB(0, 0, 255));
}

// ---------------------------------------------------------------- pictures

TEST(GraphicsPicture, FiltersAndExtensionsFollowTheRegistry) {
  // The whole string is compared, including the order of the formats, so a format left registered
  // by another test would break this.
  EXPECT_EQ(GraphicFilter(TGraphic::StaticClass()),
            "All (*.bmp;*.ico;*.emf;*.wmf)|*.bmp;*.ico;*.emf;*.wmf|Bitmaps (*.bmp)|*.bmp|Icons (*.ico)|*.ico|"
            "Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf");
  EXPECT_EQ(GraphicFilter(TBitmap::StaticClass()), "Bitmaps (*.bmp)|*.bmp");
  EXPECT_EQ(GraphicFileMask(TMetafile::StaticClass()), "*.emf;*.wmf");
  EXPECT_EQ(GraphicExtension(TIcon::StaticClass()), "ico");
  // Neither the leading dot nor upper case matters in the lookup.
  EXPECT_EQ(GraphicClassForExtension(".BMP"), TBitmap::StaticClass());
  EXPECT_EQ(GraphicClassForExtension("png"), nullptr);
  EXPECT_TRUE(TPicture::SupportsClipboardFormat(CF_BITMAP));
  EXPECT_FALSE(TPicture::SupportsClipboardFormat(CF_TEXT));
}

namespace {
// A graphic class of the test's own, registered for ".tst".
class TTestGraphic : public TBitmap {
  // Adds nothing to TBitmap, so it reads ordinary BMP data; only its class tells it apart.
  DECLARE_CLASS(TTestGraphic, TBitmap)
  TTestGraphic() = default;
};
IMPLEMENT_CLASS(TTestGraphic, p) {}
}  // namespace

TEST(GraphicsPicture, LoadsFilesByTheirExtension) {
  TTestDir dir;
  auto bmp = OliveWithRedBlock();
  bmp->SaveToFile(dir.File("a.bmp"));
  std::unique_ptr<TIcon> icon(RedIconWithClearColumn());
  icon->SaveToFile(dir.File("b.ico"));

  TPicture p;
  int changes = 0;
  p.OnChange = [&](TObject*) { ++changes; };
  p.LoadFromFile(dir.File("a.bmp"));
  ASSERT_NE(dynamic_cast<TBitmap*>(p.Graphic()), nullptr);
  EXPECT_EQ(p.Width(), 12);
  // Only that the change is reported matters, not how often.
  EXPECT_GT(changes, 0);
  TBitmap copy;
  copy.Assign(&p);
  EXPECT_EQ(copy.Canvas()->Pixels(3, 3), clRed);
  p.LoadFromFile(dir.File("b.ico"));
  ASSERT_NE(dynamic_cast<TIcon*>(p.Graphic()), nullptr);
  EXPECT_EQ(p.Height(), 4);

  // The content is a valid BMP whatever the file is called. The load below fails purely because
  // "tst" is not registered yet.
  bmp->SaveToFile(dir.File("c.tst"));
  try {
    p.LoadFromFile(dir.File("c.tst"));
    FAIL() << "no exception";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), "Unknown picture file extension (.tst)");
  }
  TPicture::RegisterFileFormat("tst", "Test pictures", TTestGraphic::StaticClass());
  p.LoadFromFile(dir.File("c.tst"));
  // Compares the exact class, since a cast to TBitmap would succeed for a plain bitmap too.
  EXPECT_EQ(p.Graphic()->ClassType(), TTestGraphic::StaticClass());
  // The filter for a class also lists the formats of classes derived from it.
  EXPECT_NE(GraphicFilter(TBitmap::StaticClass()).find("Test pictures (*.tst)|*.tst"), String::npos);
  // The registry is shared by the whole test program, and the filter test expects just the
  // built-in formats. Removing this class must leave its parent's "bmp" in place.
  TPicture::UnregisterGraphicClass(TTestGraphic::StaticClass());
  EXPECT_EQ(GraphicClassForExtension("tst"), nullptr);
  EXPECT_EQ(GraphicClassForExtension("bmp"), TBitmap::StaticClass());

  // Asking for another kind replaces the graphic with an empty one.
  EXPECT_TRUE(p.Bitmap()->Empty());
  // The TTestGraphic counted as another kind above although it derives from TBitmap, so Bitmap()
  // goes by the exact class.
  p.Assign(nullptr);
  EXPECT_EQ(p.Graphic(), nullptr);
  copy.Assign(&p);
  EXPECT_TRUE(copy.Empty());
}

namespace {
// A component with a picture and a bitmap property, used to send both through the text form of a
// component. It owns the two objects from construction to destruction, and the setters copy into
// them, so a caller keeps what it passes in.
class TPictureHolder : public TComponent {
  DECLARE_CLASS(TPictureHolder, TComponent)
  explicit TPictureHolder(TComponent* owner) : TComponent(owner) {}
  ~TPictureHolder() override {
    delete FPicture;
    delete FGlyph;
  }
  TPicture* GetPicture() const { return FPicture; }
  void SetPicture(TPicture* v) { FPicture->Assign(v); }
  TBitmap* GetGlyph() const { return FGlyph; }
  void SetGlyph(TBitmap* v) { FGlyph->Assign(v); }

private:
  TPicture* FPicture = new TPicture;
  TBitmap* FGlyph = new TBitmap;
};
IMPLEMENT_CLASS(TPictureHolder, p) {
  // The property names become the prefixes "Picture.Data" and "Glyph.Data" that the test below
  // looks for.
  p.Prop("Picture", &TPictureHolder::GetPicture, &TPictureHolder::SetPicture);
  p.Prop("Glyph", &TPictureHolder::GetGlyph, &TPictureHolder::SetGlyph);
}
}  // namespace

TEST(GraphicsPicture, FormDescriptionsCarryPicturesAndGlyphs) {
  std::unique_ptr<TPictureHolder> a(new TPictureHolder(nullptr));
  a->SetName("Holder");
  // The temporary bitmap dies at the end of this statement, so SetGraphic has to copy it. The same
  // goes for the glyph.
  a->GetPicture()->SetGraphic(OliveWithRedBlock().get());
  a->SetGlyph(OliveWithRedBlock().get());
  String text = ComponentToString(a.get());
  EXPECT_NE(text.find("Picture.Data = {"), String::npos) << text;
  EXPECT_NE(text.find("Glyph.Data = {"), String::npos) << text;

  std::unique_ptr<TPictureHolder> b(new TPictureHolder(nullptr));
  StringToComponent(text, b.get());
  // Nobody gave b's picture a graphic, so its class as well as its pixels must have come from the
  // text.
  ASSERT_NE(dynamic_cast<TBitmap*>(b->GetPicture()->Graphic()), nullptr);
  EXPECT_EQ(b->GetPicture()->Bitmap()->Canvas()->Pixels(3, 3), clRed);
  EXPECT_EQ(b->GetGlyph()->Width(), 12);
  EXPECT_EQ(b->GetGlyph()->Canvas()->Pixels(10, 1), clBlue);

  // An empty picture writes nothing.
  std::unique_ptr<TPictureHolder> c(new TPictureHolder(nullptr));
  c->SetName("Empty");
  // The search has no property prefix, so it covers the empty glyph as well as the empty picture.
  EXPECT_EQ(ComponentToString(c.get()).find("Data"), String::npos);
}
