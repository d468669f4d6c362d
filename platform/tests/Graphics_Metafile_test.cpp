/*
 * Records drawings into metafiles, checks the resulting records, and compares the playback with
 * the same drawing made directly on a memory canvas. Recording goes through a TMetafileCanvas in
 * an inner block, and the records are read once that canvas is destroyed. Where a drawing is
 * needed twice, one function makes it for both canvases, so that any differing pixel comes from
 * recording, streaming or playback.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/Clipbrd.h"
#include "platform/Graphics.h"
#include "platform/tests/GraphicsTestKit.h"
#include "platform/tests/TestFiles.h"

namespace {

// Two texts and a rectangle, as a report page might draw them.
void DrawPage(TCanvas* c) {
  c->Font()->SetName("Arial");
  c->Font()->SetSize(10);
  c->Font()->SetColor(clNavy);
  // Keeps the text from painting a background box.
  c->Brush()->SetStyle(bsClear);
  c->TextOut(10, 5, "Hello");
  c->Font()->SetStyle({fsBold});
  c->TextOut(10, 30, "World");
  c->Pen()->SetColor(clRed);
  c->Pen()->SetWidth(2);
  // Setting a colour also ends bsClear; the first test relies on this when it expects yellow
  // inside the rectangle.
  c->Brush()->SetColor(clYellow);
  c->Rectangle(60, 8, 110, 50);
}

// The pointers lead to the metafile's own records, so they are good only while the metafile lives
// and its records stay unchanged.
std::vector<const TMetafileRecord*> RecordsOf(const TMetafile& m) {
  std::vector<const TMetafileRecord*> out;
  m.EnumRecords([&](const TMetafileRecord& r) {
    out.push_back(&r);
    return true;
  });
  return out;
}

}  // namespace

TEST(GraphicsMetafile, RecordsTextsAndShapesAndPlaysThemBackPixelForPixel) {
  TMetafile mf;
  mf.SetWidth(120);
  mf.SetHeight(60);
  {
    TMetafileCanvas mc(&mf, nullptr);
    DrawPage(&mc);
  }
  auto recs = RecordsOf(mf);
  // Font, pen and brush changes do not appear as records of their own; only the three drawing
  // calls do.
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(recs[0]->Type, EMR_EXTTEXTOUTA);
  EXPECT_EQ(recs[1]->Type, EMR_EXTTEXTOUTA);
  EXPECT_EQ(recs[2]->Type, EMR_RECTANGLE);
  EXPECT_EQ(recs[0]->Text, "Hello");
  EXPECT_EQ(recs[0]->Count(), 5);
  EXPECT_EQ(recs[1]->Text, "World");

  // Bounds: where the text lands, measured as the canvas measures it.
  MemCanvas direct(120, 60);
  DrawPage(&direct.canvas);
  TCanvas& dc = direct.canvas;
  // DrawPage leaves the font bold, but "Hello" was drawn in the regular style, so that is restored
  // before measuring.
  dc.Font()->SetStyle({});
  TSize hello = dc.TextExtent("Hello");
  dc.Font()->SetStyle({fsBold});
  TSize world = dc.TextExtent("World");
  EXPECT_EQ(recs[0]->Bounds, Rect(10, 5, 10 + hello.cx, 5 + hello.cy));
  EXPECT_EQ(recs[1]->Bounds, Rect(10, 30, 10 + world.cx, 30 + world.cy));
  // The pen is 2 wide, so the bounds of (60, 8)-(110, 50) grow by one pixel on each side.
  EXPECT_EQ(recs[2]->Bounds, Rect(59, 7, 111, 51));

  MemCanvas played(120, 60);
  played.canvas.Draw(0, 0, &mf);
  EXPECT_EQ(played.pixels(), direct.pixels());
  // Not a blank page by accident.
  EXPECT_EQ(played.at(80, 30), RGB(255, 255, 0));
}

TEST(GraphicsMetafile, RawCallsOnTheHandleAreRecordedLineByLine) {
  TMetafile mf;
  {
    TMetafileCanvas mc(&mf, nullptr, "Veltrane", "page 1");
    // Plain GDI calls on this handle bypass the TCanvas methods and must still be recorded.
    HDC dc = mc.Handle();
    TRect r{0, 0, 200, 100};
    // DrawText breaks the string at the newline, and each line becomes a record with its own
    // bounds.
    DrawText(dc, "first line\nsecond line", -1, &r, DT_LEFT);
    SetTextAlign(dc, TA_RIGHT);
    ExtTextOut(dc, 150, 70, 0, nullptr, "right", 5, nullptr);
    // Moving makes no record. The position appears as CurrentPos of the line that follows, which
    // is why four records are expected: three texts and one line.
    MoveToEx(dc, 0, 90, nullptr);
    LineTo(dc, 40, 90);
  }
  auto recs = RecordsOf(mf);
  ASSERT_EQ(recs.size(), 4u);
  EXPECT_EQ(recs[0]->Text, "first line");
  EXPECT_EQ(recs[1]->Text, "second line");
  EXPECT_GT(recs[1]->Bounds.Top, recs[0]->Bounds.Top);
  EXPECT_EQ(recs[2]->Bounds.Right, 150);  // right-aligned at x
  EXPECT_EQ(recs[3]->Type, EMR_LINETO);
  EXPECT_EQ(recs[3]->CurrentPos, Point(0, 90));
  EXPECT_EQ(mf.CreatedBy(), "Veltrane");
  EXPECT_EQ(mf.Description(), "page 1");
  // Without a size the metafile takes the drawing's extent.
  EXPECT_EQ(mf.Width(), recs[0]->Bounds.Right > 150 ? recs[0]->Bounds.Right : 150);
  // The line at y = 90 fills that row, so the height has to reach at least 91.
  EXPECT_GE(mf.Height(), 91);

  // Enumeration stops when asked.
  int seen = 0;
  // Returns true for the first record and false for the second, so the count stops at 2 of the 4.
  mf.EnumRecords([&](const TMetafileRecord&) { return ++seen < 2; });
  EXPECT_EQ(seen, 2);
}

TEST(GraphicsMetafile, StretchesIntoTheTargetRectangle) {
  TMetafile mf;
  mf.SetWidth(20);
  mf.SetHeight(10);
  {
    TMetafileCanvas mc(&mf, nullptr);
    mc.Brush()->SetColor(clBlue);
    mc.FillRect(Rect(0, 0, 10, 10));
  }
  MemCanvas m(60, 40);
  // 20 x 10 goes into 40 x 20, a factor of 2. The blue 10 x 10 square therefore covers 10 to 29 in
  // both directions, and the undrawn right half leaves the target white.
  m.canvas.StretchDraw(Rect(10, 10, 50, 30), &mf);
  EXPECT_EQ(m.at(10, 10), RGB(0, 0, 255));
  EXPECT_EQ(m.at(29, 29), RGB(0, 0, 255));
  EXPECT_EQ(m.at(31, 20), RGB(255, 255, 255));
  EXPECT_EQ(m.at(9, 9), RGB(255, 255, 255));
  EXPECT_EQ(m.at(20, 31), RGB(255, 255, 255));
}

TEST(GraphicsMetafile, BitmapsAndClipsPlayBackAsDrawn) {
  TBitmap bmp;
  bmp.SetSize(6, 6);
  bmp.Canvas()->Brush()->SetColor(clOlive);
  bmp.Canvas()->FillRect(Rect(0, 0, 6, 6));
  bmp.Canvas()->SetPixels(2, 2, clFuchsia);
  // Runs twice, once recorded and once direct, so it puts the bitmap's transparency back to where
  // it started.
  auto draw = [&](TCanvas* c) {
    c->Draw(3, 3, &bmp);
    bmp.SetTransparentColor(clOlive);
    bmp.SetTransparent(true);
    c->Draw(12, 3, &bmp);
    bmp.SetTransparent(false);
    bmp.SetTransparentColor(clDefault);
    // The clip ends at x = 25, so the green rectangle from 20 to 40 is cut: (24, 25) is painted,
    // (26, 25) is not.
    IntersectClipRect(c->Handle(), 0, 0, 25, 40);
    c->Brush()->SetColor(clGreen);
    c->FillRect(Rect(20, 20, 40, 30));
  };
  TMetafile mf;
  mf.SetWidth(40);
  mf.SetHeight(40);
  {
    TMetafileCanvas mc(&mf, nullptr);
    draw(&mc);
  }
  MemCanvas direct(40, 40, RGB(10, 20, 30));
  draw(&direct.canvas);
  // The clip set by draw is still active on this DC, and GetPixel gives CLR_INVALID outside the
  // clip region, so it is lifted before the pixels are read.
  SelectClipRgn(direct.dc, nullptr);
  MemCanvas played(40, 40, RGB(10, 20, 30));
  played.canvas.Draw(0, 0, &mf);
  EXPECT_EQ(played.pixels(), direct.pixels());
  EXPECT_EQ(played.at(5, 5), RGB(255, 0, 255));
  EXPECT_EQ(played.at(12, 3), RGB(10, 20, 30));  // transparent olive
  EXPECT_EQ(played.at(24, 25), RGB(0, 128, 0));
  EXPECT_EQ(played.at(26, 25), RGB(10, 20, 30));  // clipped away
  // An opaque draw and a transparent one are kept as different kinds of record.
  EXPECT_EQ(mf.Records(0).Type, EMR_STRETCHBLT);
  EXPECT_EQ(mf.Records(1).Type, EMR_TRANSPARENTBLT);
}

TEST(GraphicsMetafile, StreamsFilesAndClipboardKeepTheRecords) {
  TMetafile mf;
  mf.SetWidth(120);
  mf.SetHeight(60);
  {
    TMetafileCanvas mc(&mf, nullptr);
    DrawPage(&mc);
  }
  TTestDir dir;
  mf.SaveToFile(dir.File("page.emf"));
  TPicture p;
  p.LoadFromFile(dir.File("page.emf"));
  ASSERT_NE(dynamic_cast<TMetafile*>(p.Graphic()), nullptr);
  // Belongs to the picture, so it is not deleted here.
  TMetafile* back = p.Metafile();
  ASSERT_EQ(back->RecordCount(), 3);
  EXPECT_EQ(back->Records(1).Text, "World");
  EXPECT_EQ(back->Width(), 120);
  MemCanvas a(120, 60), b(120, 60);
  a.canvas.Draw(0, 0, &mf);
  b.canvas.Draw(0, 0, back);
  EXPECT_EQ(a.pixels(), b.pixels());

  Clipboard()->Assign(&mf);
  TMetafile fromClip;
  fromClip.Assign(Clipboard());
  EXPECT_EQ(fromClip.RecordCount(), 3);
  Clipboard()->Clear();

  TMemoryStream junk;
  junk.WriteString("VMF1 but nothing after");
  junk.SetPosition(0);
  try {
    // Loads into a metafile that already holds three records, so that the check below can tell a
    // failed load from one that clears first.
    fromClip.LoadFromStream(&junk);
    FAIL() << "no exception";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), "Metafile is not valid");
  }
  EXPECT_EQ(fromClip.RecordCount(), 3) << "a failed load keeps what was there";
  EXPECT_THROW(fromClip.Records(3), EListError);
}

TEST(GraphicsMetafile, CanvasClipBoxIsTheMetafileSize) {
  TMetafile mf;
  mf.SetWidth(300);
  mf.SetHeight(200);
  TMetafileCanvas mc(&mf, nullptr);
  // Nothing has been drawn yet, so the box can come only from the size set on the metafile.
  EXPECT_EQ(mc.ClipRect(), Rect(0, 0, 300, 200));
}

TEST(GraphicsMetafile, JustifiedTextKeepsItsSpreadThroughStreamsAndPlayback) {
  auto draw = [](TCanvas* c) {
    c->Font()->SetName("Arial");
    c->Font()->SetSize(10);
    c->Brush()->SetStyle(bsClear);
    // "a b c" has two spaces, so the 40 extra units are shared out as 20 for each.
    SetTextJustification(c->Handle(), 40, 2);
    c->TextOut(5, 5, "a b c");
    // The setting stays on the DC until it is reset. The second text then has its natural width
    // and serves as the measure for the first.
    SetTextJustification(c->Handle(), 0, 0);
    c->TextOut(5, 30, "a b c");
  };
  TMetafile mf;
  mf.SetWidth(160);
  mf.SetHeight(60);
  {
    TMetafileCanvas mc(&mf, nullptr);
    draw(&mc);
  }
  ASSERT_EQ(mf.RecordCount(), 2);
  EXPECT_EQ(mf.Records(0).BreakExtra, 40);
  EXPECT_EQ(mf.Records(0).BreakCount, 2);
  EXPECT_EQ(mf.Records(1).BreakCount, 0);
  // The spread widens the text's bounds by what it adds.
  EXPECT_EQ(mf.Records(0).Bounds.Width(), mf.Records(1).Bounds.Width() + 40);

  TMemoryStream s;
  mf.SaveToStream(&s);
  s.SetPosition(0);
  TMetafile back;
  back.LoadFromStream(&s);
  EXPECT_EQ(back.Records(0).BreakExtra, 40);
  EXPECT_EQ(back.Records(0).BreakCount, 2);

  MemCanvas direct(160, 60), played(160, 60);
  draw(&direct.canvas);
  // Plays the copy read from the stream, so a spread lost in saving, loading or playback would
  // show as differing pixels.
  played.canvas.Draw(0, 0, &back);
  EXPECT_EQ(played.pixels(), direct.pixels());
}
