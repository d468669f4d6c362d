/*
 * Exercises metafiles in the standard enhanced and Windows formats from raw bytes to pixels.
 * Sample files or hand-built records are loaded through a string stream, then drawn on a memory
 * canvas, enumerated, saved again or passed through the clipboard. The parameterised tests run the
 * same checks for each sample kind, while the damage tests expect EInvalidGraphic from bytes
 * altered in one place. The record tests build small pictures around one feature each and probe
 * single pixels. The last test goes the other way, recording from a canvas and reading the
 * library's own stream back.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/Clipbrd.h"
#include "platform/Graphics.h"
#include "platform/tests/GraphicsTestKit.h"
#include "platform/tests/MetafileTestKit.h"
#include "platform/tests/TestFiles.h"

using namespace metafiletest;

namespace {

// Exceptions from LoadFromStream pass through to the caller, which the damage tests rely on.
void Load(TMetafile& m, const std::string& bytes) {
  TStringStream s(bytes);
  m.LoadFromStream(&s);
}

std::string Saved(TMetafile& m) {
  // The braces matter: s(String()) in parentheses would declare a function instead of a stream.
  TStringStream s{String()};
  m.SaveToStream(&s);
  return s.DataString();
}

class StandardMetafile : public ::testing::TestWithParam<Kind> {};

TEST_P(StandardMetafile, DrawsItsLineRectangleTextAndBitmapAtAnySize) {
  TMetafile m;
  Load(m, Sample(GetParam()));
  EXPECT_EQ(m.Width(), kWidth);
  EXPECT_EQ(m.Height(), kHeight);
  EXPECT_EQ(m.Enhanced(), GetParam() == Kind::Enhanced);
  for (int scale : {1, 3}) {
    SCOPED_TRACE(scale);
    MemCanvas c(kWidth * scale, kHeight * scale);
    c.canvas.StretchDraw(TRect{0, 0, kWidth * scale, kHeight * scale}, &m);
    // Samples the middle of the block a source pixel grows into: at scale 3, x = 10 becomes 10 * 3
    // + 1 = 31. The colour stored in the Spot is not used for the lookup, so callers may pass 0
    // there. The mask drops the top byte, leaving the three colour bytes.
    auto at = [&](Spot s) { return c.at(s.X * scale + scale / 2, s.Y * scale + scale / 2) & 0xFFFFFF; };
    // A thin pen stays one pixel wide however large the picture (give or take a row of rounding).
    int red = 0;
    // Counts the line's colour in three neighbouring rows. Exactly one must match, so both a
    // vanished line and one thickened by the scale fail.
    for (int dy = -1; dy <= 1; ++dy) red += (c.at(kLine.X * scale, kLine.Y * scale + dy) & 0xFFFFFF) == kLine.Color;
    EXPECT_EQ(red, 1);
    EXPECT_EQ(at(kRectangle), kRectangle.Color);
    EXPECT_EQ(at(kText), kText.Color);
    for (Spot s : kBitmap) EXPECT_EQ(at(s), s.Color) << s.X << "," << s.Y;
    // Nothing but the drawing: the rectangle has no frame (null pen), the corner stays white.
    EXPECT_EQ(at(Spot{10, 5, 0}), kRectangle.Color);
    EXPECT_EQ(at(Spot{2, 2, 0}), 0xFFFFFFu);
  }
}

TEST_P(StandardMetafile, TextRecordsCarryTheTextForSearching) {
  TMetafile m;
  Load(m, Sample(GetParam()));
  std::vector<String> texts;
  m.EnumRecords([&](const TMetafileRecord& r) {
    if (r.Type == EMR_EXTTEXTOUTA || r.Type == EMR_EXTTEXTOUTW) texts.push_back(r.Text);
    return true;
  });
  // Wide text comes as our 8-bit text.
  EXPECT_EQ(texts, std::vector<String>{GetParam() == Kind::Enhanced ? String("H\xE9") : String("Hi")});
}

TEST_P(StandardMetafile, SavesTheBytesItReadUntilDrawnAnew) {
  std::string bytes = Sample(GetParam());
  TMetafile m;
  Load(m, bytes);
  EXPECT_EQ(Saved(m), bytes);
  TMetafile copy;
  // The copy must carry the original bytes too, not just the drawing.
  copy.Assign(&m);
  EXPECT_EQ(Saved(copy), bytes);
  // Through a file, by its extension.
  TTestDir dir;
  String ext = GetParam() == Kind::Enhanced ? ".emf" : ".wmf";
  WriteTextFile(dir.File("x" + ext), bytes);
  TPicture p;
  p.LoadFromFile(dir.File("x" + ext));
  // LoadFromFile has to have chosen a metafile from the extension before the saved copy means
  // anything.
  ASSERT_NE(dynamic_cast<TMetafile*>(p.Graphic()), nullptr);
  p.SaveToFile(dir.File("copy" + ext));
  EXPECT_EQ(ReadTextFile(dir.File("copy" + ext)), bytes);
  // Drawn anew, it is our own recording.
  {
    // The inner scope destroys the canvas before the metafile is saved below. The single Rectangle
    // replaces the loaded drawing, hence one record after the round trip.
    TMetafileCanvas c(&m, nullptr);
    c.Rectangle(0, 0, 5, 5);
  }
  EXPECT_EQ(Saved(m).substr(0, 4), "VMF2");
  TMetafile back;
  Load(back, Saved(m));
  EXPECT_EQ(back.RecordCount(), 1);
}

// Copied: the bytes read, in their own format (an enhanced or a Windows metafile), and a bitmap of
// the drawing for programs that take only pictures. Pasted, the metafile comes back before the bitmap,
// also from a clipboard that offers the metafile alone.
TEST_P(StandardMetafile, TheClipboardCarriesTheBytesInTheirFormatBesideABitmap) {
  const std::string bytes = Sample(GetParam());
  // Each kind owns one clipboard format, and the other must be absent. Both Windows kinds,
  // Placeable and Bare, share CF_METAFILEPICT.
  const Word own = GetParam() == Kind::Enhanced ? CF_ENHMETAFILE : CF_METAFILEPICT;
  const Word other = own == CF_ENHMETAFILE ? CF_METAFILEPICT : CF_ENHMETAFILE;
  TPicture copied;
  Load(*copied.Metafile(), bytes);
  Clipboard()->Assign(&copied);
  EXPECT_EQ(Clipboard()->GetBuffer(own), bytes);
  EXPECT_FALSE(Clipboard()->HasFormat(other));
  ASSERT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
  TBitmap bitmap;
  bitmap.Assign(Clipboard());
  ASSERT_EQ(bitmap.Width(), kWidth);
  ASSERT_EQ(bitmap.Height(), kHeight);
  EXPECT_EQ(bitmap.Canvas()->Pixels(kRectangle.X, kRectangle.Y), TColor(kRectangle.Color));
  EXPECT_EQ(bitmap.Canvas()->Pixels(2, 2), clWhite);
  for (bool alone : {false, true}) {
    SCOPED_TRACE(alone);
    // The first pass pastes what Assign put there, with the bitmap beside it. The second replaces
    // the contents with the metafile bytes alone, so CF_DIB must be gone and the paste cannot fall
    // back on a picture.
    if (alone) Clipboard()->SetBuffer(own, bytes.data(), Integer(bytes.size()));
    EXPECT_EQ(Clipboard()->HasFormat(CF_DIB), !alone);
    TPicture pasted;
    pasted.Assign(Clipboard());
    auto* m = dynamic_cast<TMetafile*>(pasted.Graphic());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Saved(*m), bytes);
    EXPECT_EQ(m->Width(), kWidth);
  }
  // The clipboard is shared, so it is emptied for whatever test runs next.
  Clipboard()->Clear();
}

INSTANTIATE_TEST_SUITE_P(Kinds, StandardMetafile, ::testing::Values(Kind::Enhanced, Kind::Placeable, Kind::Bare),
                         [](const auto& info) { return std::string(Name(info.param)); });

// One record damaged at a time: each is refused whole, none read past its end.
TEST(StandardMetafileDamage, DamagedFilesAreRefused) {
  std::string emf = EnhancedSample(), wmf = WindowsSample(true), bare = WindowsSample(false);
  // Works on a copy of the string and writes v with its low byte first. In an enhanced record the
  // size follows the four-byte type, so 88 + 4 addresses the size of the first record. A placeable
  // file has a 22-byte header before the 18-byte standard one, which puts its first record at 40;
  // a bare file has it at 18. The end record takes 20 bytes in an enhanced file and 6 in a Windows
  // one, so cutting exactly that much removes it whole.
  auto set32 = [](std::string s, size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = char((v >> (8 * i)) & 0xFF);
    return s;
  };
  // The first record after the EMF header (set map mode) starts at 88.
  const struct {
    const char* What;
    std::string Bytes;
  } cases[] = {
      {"enhanced, cut inside a record", emf.substr(0, emf.size() - 30)},
      {"enhanced, cut before the end record", emf.substr(0, emf.size() - 20)},
      {"enhanced, a record longer than the file", set32(emf, 88 + 4, 0x7FFFFFF0)},
      {"enhanced, a record size not in words", set32(emf, 88 + 4, 10)},
      {"enhanced, a record smaller than its head", set32(emf, 88 + 4, 4)},
      {"enhanced, header cut", emf.substr(0, 60)},
      {"placeable, cut inside a record", wmf.substr(0, wmf.size() - 9)},
      {"placeable, no end record", wmf.substr(0, wmf.size() - 6)},
      {"placeable, a record longer than the file", set32(wmf, 40, 0x00FFFFFF)},
      {"placeable, header of another version", set32(wmf, 22 + 2, 0x0009 | 0x0200 << 16)},
      {"bare, a record of no size", set32(bare, 18, 0)},
      {"bare, cut", bare.substr(0, 30)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TMetafile m;
    try {
      Load(m, c.Bytes);
      // Reached only if the damaged bytes were accepted. An exception of another type is not
      // caught here and fails the test as well.
      ADD_FAILURE() << "loaded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.Message(), "Metafile is not valid");
    }
    // A refused load must leave nothing behind, not even the records before the damage.
    EXPECT_TRUE(m.Empty());
  }
}

// Counts and offsets inside one record that point past it.
TEST(StandardMetafileDamage, FieldsPointingPastTheirRecordAreRefused) {
  Emf text;
  // Claims 1000 characters in a record of 13 data words.
  text.Rec(84, {0, 0, 0, 0, 1, 0, 0, 10, 10, 1000, 76, 0x100, 0});
  Emf poly;
  // Claims 500 points and supplies one.
  poly.Rec(86, {0, 0, 0, 0, 500, 1, 1});
  Emf polys;
  // Two polygons of one point each, against a stated total of three points.
  polys.Rec(91, {0, 0, 0, 0, 2, 3, 1, 1, 0, 0, 0});
  Emf dib;
  // The 18 data words and the 8-byte head make 80 bytes, so the bitmap header said to be at offset
  // 80 starts just where the record ends.
  dib.Rec(81, {0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 80, 40, 120, 4000, 0, 0xCC0020, 2, 2});
  Wmf wpoly;
  // 400 points are claimed, one is present.
  wpoly.Rec(0x0324, {400, 1, 1});
  Wmf wtext;
  // A length of 90 with a single word of text, which is two characters.
  wtext.Rec(0x0521, {90, 0x4141});
  Wmf wdib;
  // The bitmap header gives its size as 40 bytes, but only 12 bytes of it are in the record.
  wdib.Rec(0x0F43, {0x20, 0xCC, 0, 2, 2, 0, 0, 2, 2, 0, 0, 40, 0, 2, 0, 2, 0});
  std::string cases[] = {text.Finish(100, 100, 1), poly.Finish(100, 100, 1), polys.Finish(100, 100, 1),
                         dib.Finish(100, 100, 1), wpoly.Finish(true, 100, 100, 1440, 1),
                         wtext.Finish(false, 0, 0, 0, 1), wdib.Finish(true, 100, 100, 1440, 1)};
  for (const std::string& c : cases) {
    TMetafile m;
    // The pointer difference prints the index of the failing case.
    EXPECT_THROW(Load(m, c), EInvalidGraphic) << &c - cases;
  }
}

// The record kinds beyond the sample, one small picture each: the pixel that
// shows the kind drew, and one that shows it drew no more.
TEST(StandardMetafileRecords, EachKindDrawsWhereItShould) {
  auto emf = [](const std::function<void(Emf&)>& body) {
    Emf e;
    e.Rec(39, {1, 0, 0x00FF00, 0});  // green brush
    e.Rec(37, {1});
    // The high bit marks a stock object, here the null pen, so shapes get no outline that could
    // colour a probed pixel.
    e.Rec(37, {std::int32_t(0x80000008)});
    body(e);
    // The frame is in hundredths of a millimetre: 2540 is one inch, or 96 pixels at 96 per inch.
    return e.Finish(2540, 2540, 4);  // 96 x 96, one unit a pixel
  };
  auto wmf = [](const std::function<void(Wmf&)>& body) {
    Wmf w;
    w.Rec(0x020C, {96, 96});
    // Windows metafile objects are numbered in the order they are created, so the two selections
    // below depend on the brush coming before the pen.
    w.Rec(0x02FC, {0, 0xFF00, 0, 0});  // green brush: slot 0
    w.Rec(0x02FA, {5, 0, 0, 0, 0});    // null pen: slot 1
    w.Rec(0x012D, {0});
    w.Rec(0x012D, {1});
    body(w);
    return w.Finish(false, 0, 0, 0, 4);
  };
  const struct {
    const char* What;
    std::string Bytes;
    // Drawn must come out green and Blank white; a negative Blank.X skips the second check. In
    // polygon16 each point packs x in the low half and y in the high half, giving the triangle
    // (10,10), (80,10), (10,80). Its slanted side runs along x + y = 90, so (20,20) is inside and
    // (70,70) outside.
    TPoint Drawn, Blank;
  } cases[] = {
      {"polygon16", emf([](Emf& e) { e.Rec(86, {0, 0, 0, 0, 3 | 0, 10 | 10 << 16, 80 | 10 << 16, 10 | 80 << 16}); }),
       {20, 20}, {70, 70}},
      {"polypolygon, two squares",
       emf([](Emf& e) {
         // Two polygons, eight points in all, four each. The blank probe at (30,30) lies in the
         // gap between the squares.
         e.Rec(8, {0, 0, 0, 0, 2, 8, 4, 4, 0, 0, 20, 0, 20, 20, 0, 20, 50, 50, 70, 50, 70, 70, 50, 70});
       }),
       {60, 60}, {30, 30}},
      {"polypolygon16", emf([](Emf& e) { e.Rec(91, {0, 0, 0, 0, 1, 3, 3, 0, 90, 90 | 90 << 16}); }), {80, 50}, {10, 50}},
      {"ellipse", emf([](Emf& e) { e.Rec(42, {20, 20, 80, 80}); }), {50, 50}, {22, 22}},
      {"round rectangle", emf([](Emf& e) { e.Rec(44, {10, 10, 90, 90, 40, 40}); }), {50, 50}, {11, 11}},
      {"pie", emf([](Emf& e) { e.Rec(47, {0, 0, 96, 96, 96, 48, 48, 0}); }), {70, 30}, {30, 70}},
      {"chord", emf([](Emf& e) { e.Rec(46, {0, 0, 96, 96, 96, 48, 0, 48}); }), {48, 30}, {48, 70}},
      {"clip rectangle", emf([](Emf& e) {
         // The clip ends at x = 40 while the rectangle spans the full width, so the pixel at 60
         // stays white.
         e.Rec(30, {0, 0, 40, 96});
         e.Rec(43, {0, 0, 96, 96});
       }),
       {20, 50}, {60, 50}},
      {"saved state", emf([](Emf& e) {
         e.Rec(33, {});
         e.Rec(30, {0, 0, 40, 96});
         // Restoring the last saved state lifts the clip set after the save, so the rectangle
         // reaches x = 60.
         e.Rec(34, {-1});
         e.Rec(43, {0, 0, 96, 96});
       }),
       {60, 50}, {-1, -1}},
      {"viewport origin", emf([](Emf& e) {
         // The origin shifts the 0 to 20 square to 50 to 70.
         e.Rec(12, {50, 50});
         e.Rec(43, {0, 0, 20, 20});
       }),
       {60, 60}, {10, 10}},
      {"wmf polygon", wmf([](Wmf& w) { w.Rec(0x0324, {3, 10, 10, 80, 10, 10, 80}); }), {20, 20}, {70, 70}},
      {"wmf polypolygon", wmf([](Wmf& w) { w.Rec(0x0538, {1, 3, 0, 0, 90, 0, 90, 90}); }), {80, 50}, {10, 50}},
      {"wmf ellipse", wmf([](Wmf& w) { w.Rec(0x0418, {80, 80, 20, 20}); }), {50, 50}, {22, 22}},
      {"wmf window origin", wmf([](Wmf& w) {
         // A window origin of -50 is subtracted from the coordinates, so 0 to 20 lands at 50 to
         // 70. Windows metafile records list a rectangle as bottom, right, top, left.
         w.Rec(0x020B, {-50, -50});
         w.Rec(0x041B, {20, 20, 0, 0});
       }),
       {60, 60}, {10, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TMetafile m;
    Load(m, c.Bytes);
    MemCanvas canvas(96, 96);
    canvas.canvas.StretchDraw(TRect{0, 0, 96, 96}, &m);
    EXPECT_EQ(canvas.at(c.Drawn.X, c.Drawn.Y) & 0xFFFFFF, 0x00FF00u);
    if (c.Blank.X >= 0) { EXPECT_EQ(canvas.at(c.Blank.X, c.Blank.Y) & 0xFFFFFF, 0xFFFFFFu); }
  }
}

// A polygon set drawn on a metafile canvas is a record of its own, kept
// through our own stream.
TEST(GraphicsMetafile, RecordsPolyPolygonsAndKeepsThemThroughItsStream) {
  TMetafile m;
  m.SetWidth(40);
  m.SetHeight(20);
  {
    TMetafileCanvas c(&m, nullptr);
    c.Brush()->SetColor(clRed);
    // Without an outline only the brush colours the squares.
    c.Pen()->SetStyle(psClear);
    TPoint pts[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {20, 0}, {30, 0}, {30, 10}, {20, 10}};
    // Splits the eight points into two squares of four, at x 0 to 10 and 20 to 30.
    int counts[] = {4, 4};
    PolyPolygon(c.Handle(), pts, counts, 2);
  }
  ASSERT_EQ(m.RecordCount(), 1);
  EXPECT_EQ(m.Records(0).Type, EMR_POLYPOLYGON);
  TMetafile back;
  Load(back, Saved(m));
  MemCanvas canvas(40, 20);
  canvas.canvas.Draw(0, 0, &back);
  // Red sits in the lowest byte of a colour value. The third probe, at x = 15, checks that the gap
  // between the squares was not filled.
  EXPECT_EQ(canvas.at(5, 5) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(canvas.at(25, 5) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(canvas.at(15, 5) & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace
