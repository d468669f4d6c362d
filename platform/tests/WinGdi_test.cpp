/*
 * Checks a GDI layer by drawing into windows and memory bitmaps and comparing the pixels, extents,
 * object counts or recorded calls that come back. A test builds a DC, selects a bitmap, pen, brush
 * or font into it, draws, and reads the result with GetPixel, the fixture's pixels() or a
 * measuring call. Selected objects and modes stay in a DC between calls, so the order of steps
 * matters: clips, origins and spacing are put back before the next drawing or reading. Tables of
 * cases run over one shared DC, and several later tests share a small canvas that owns its
 * handles.
 */
#include "platform/tests/WinTestKit.h"

#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using WinGdi = WinTest;

// Each drawing is its own inverse: applied once it must change the window's pixels, applied again
// it must bring them back exactly. The snapshot is taken of the parent even when the child is the
// target, so it has to include what is drawn over the child.
TEST_F(WinGdi, XorDrawingTwiceRestoresEveryPixelOutsidePaint) {
  HWND p = top(0, 0, 120, 90, WS_POPUP | WS_VISIBLE | WS_BORDER);
  HWND c = child(p, 10, 10, 60, 50, WS_CHILD | WS_VISIBLE, WS_EX_CLIENTEDGE);
  ProcessPendingMessages();
  // Something other than a flat colour underneath.
  HDC dc = GetDC(p);
  // Slanted lines from the top edge to the left edge, 7 pixels apart and each in its own colour,
  // so a raster operation that ignored the destination could not restore the background by luck.
  for (int i = 0; i < 120; i += 7) {
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(i * 2, 255 - i, i));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, i, 0, nullptr);
    LineTo(dc, 0, i);
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  ReleaseDC(p, dc);
  // Taken after the window's own painting was processed and the lines were drawn; a paint arriving
  // later would make the comparisons fail for the wrong reason.
  auto before = pixels(p);
  struct Case {
    const char* name;
    void (*draw)(HDC);
  } cases[] = {
      {"NotXorLine",
       [](HDC d) {
         // NOT (pen XOR destination) undoes itself: the two inversions cancel, and so do the two
         // XORs with the same pen colour.
         SetROP2(d, R2_NOTXORPEN);
         HPEN pen = CreatePen(PS_SOLID, 3, RGB(200, 30, 90));
         HGDIOBJ o = SelectObject(d, pen);
         MoveToEx(d, 2, 3, nullptr);
         LineTo(d, 110, 70);
         SelectObject(d, o);
         DeleteObject(pen);
       }},
      {"FocusRect",
       [](HDC d) {
         TRect r{5, 5, 100, 60};
         DrawFocusRect(d, &r);
       }},
      {"PatInvert",
       [](HDC d) {
         HBRUSH b = CreateSolidBrush(RGB(10, 200, 77));
         HGDIOBJ o = SelectObject(d, b);
         PatBlt(d, 8, 4, 90, 50, PATINVERT);
         SelectObject(d, o);
         DeleteObject(b);
       }},
      {"InvertRect",
       [](HDC d) {
         TRect r{1, 2, 111, 80};
         InvertRect(d, &r);
       }},
  };
  for (auto& k : cases) {
    for (HWND target : {p, c}) {
      for (int i = 0; i < 2; ++i) {
        // A window DC also covers the border and the child's sunken edge, so the shapes at small
        // coordinates cross non-client pixels, and those must be restored as well. The DC is
        // fetched anew for both passes, so the second cannot lean on state left by the first; each
        // draw function sets up what it needs.
        HDC d = GetWindowDC(target);
        k.draw(d);
        ReleaseDC(target, d);
        // Without this check a drawing that did nothing at all would pass the restore test below.
        if (i == 0) {
          EXPECT_NE(pixels(p), before) << k.name;
        }
      }
      EXPECT_EQ(pixels(p), before) << k.name;
    }
  }
}

// DT_CALCRECT draws nothing and writes the needed size back into the rectangle, so the results can
// be compared with GetTextExtentPoint32 on the same DC and font.
TEST_F(WinGdi, DrawTextWrapsAndMeasuresLikeTheExtent) {
  HDC dc = CreateCompatibleDC(nullptr);
  LOGFONT lf;
  // A negative height asks for the size of the characters without internal leading, which is why
  // -11 gives a line height of 13 in the checks further down.
  lf.lfHeight = -11;
  std::strcpy(lf.lfFaceName, "Arial");
  HFONT f = CreateFontIndirect(&lf);
  SelectObject(dc, f);
  const char* longText = "The quick brown fox jumps over the lazy dog again and again";
  // The width of 100 is the wrapping limit, and the zero height is grown by the call. More than
  // two line heights proves at least three lines, and since the top is 0 the returned height must
  // equal Bottom.
  TRect r{0, 0, 100, 0};
  int h = DrawText(dc, longText, -1, &r, DT_CALCRECT | DT_WORDBREAK);
  TSize one;
  GetTextExtentPoint32(dc, "Word", 4, &one);
  EXPECT_GT(r.Bottom, 2 * one.cy);
  EXPECT_EQ(h, r.Bottom);
  EXPECT_LE(r.Right, 100);
  // A single word that fits does not keep the 100 pixels it was offered: the rectangle shrinks to
  // the word's own extent.
  TRect w{0, 0, 100, 0};
  DrawText(dc, "Word", -1, &w, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_EQ(w.Height(), one.cy);
  EXPECT_EQ(w.Width(), one.cx);
  // Liberation Sans stands for Arial: these figures hold wherever it is installed.
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  TSize s;
  GetTextExtentPoint32(dc, "Hello, World", 12, &s);
  EXPECT_EQ(tm.tmHeight, 13);
  EXPECT_EQ(s.cy, 13);
  EXPECT_EQ(s.cx, 58);
  // The font is taken out of the DC before it is deleted, so the deletion is not held up by a DC
  // that still uses it.
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
  DeleteDC(dc);
}

// Heights and widths read from a damaged file, at the ends of the range, measure and draw.
TEST_F(WinGdi, FontHeightsAtTheEndsOfTheRangeMeasureAndDraw) {
  // INT_MIN has no positive counterpart in an int, so negating it to get a size would overflow;
  // INT_MIN + 1 negates exactly to INT_MAX. Both faces are tried because the fixed-metrics one has
  // figures that do not depend on installed fonts.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(dc, 40, 20);
  SelectObject(dc, bmp);
  for (const char* face : {"Arial", FixedMetricsFontName})
    for (int height : {INT_MIN, INT_MIN + 1, INT_MAX}) {
      SCOPED_TRACE(std::string(face) + " " + std::to_string(height));
      LOGFONT lf;
      lf.lfHeight = height;
      // The extreme width is paired with the largest height only; 0 leaves the width to the font,
      // so the two negative heights are tested by themselves.
      lf.lfWidth = height == INT_MAX ? INT_MAX : 0;
      std::strcpy(lf.lfFaceName, face);
      HFONT f = CreateFontIndirect(&lf);
      HGDIOBJ old = SelectObject(dc, f);
      TEXTMETRIC tm;
      EXPECT_TRUE(GetTextMetrics(dc, &tm));
      // A height that wrapped while being scaled would show up here as zero or negative.
      EXPECT_GT(tm.tmHeight, 0);
      TextOut(dc, 0, 0, "Ag", 2);
      SelectObject(dc, old);
      DeleteObject(f);
    }
  DeleteObject(bmp);
  DeleteDC(dc);
}

// Spacing and advances from a damaged metafile, at the ends of the range, measure
// and draw without wrapping: extents stop at a bound and keep their sign.
TEST_F(WinGdi, HugeCharacterSpacingMeasuresAndDrawsWithoutWrapping) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(dc, 40, 20);
  SelectObject(dc, bmp);
  // 22 characters with three spaces, matching the break count of 3 given to SetTextJustification,
  // and one tab for TabbedTextOut to expand.
  const char* text = "A wide\ttext with words";
  const int len = int(std::strlen(text));
  // Even two characters overflow an int at the smallest positive value here: 2 * 1684360551 is
  // 3368721102, above 2147483647. Summing 22 of them must therefore stop at a bound and not wrap.
  for (int extra : {INT_MIN, INT_MAX, 1684360551}) {
    SCOPED_TRACE(extra);
    SetTextCharacterExtra(dc, extra);
    SetTextJustification(dc, extra, 3);
    TSize s{};
    EXPECT_TRUE(GetTextExtentPoint32(dc, text, len, &s));
    // The sign of the total has to follow the sign of the spacing; a wrapped sum could come out on
    // the wrong side of zero.
    EXPECT_EQ(s.cx > 0, extra > 0);
    int fit = -1;
    // One running extent per character. For positive spacing the values may level off at the bound
    // but must not fall, and a drop between neighbours would reveal a wrap.
    std::vector<int> dx(len);
    EXPECT_TRUE(GetTextExtentExPoint(dc, text, len, 100, &fit, dx.data(), &s));
    for (int i = 1; i < len && extra > 0; ++i) EXPECT_GE(dx[i], dx[i - 1]);
    TextOut(dc, 0, 0, text, len);
    int tabs = 0;
    TabbedTextOut(dc, 0, 0, text, len, 1, &tabs, 0);
    // The same extreme value as an explicit advance for each character, which takes the place of
    // the font's own widths and so exercises a separate sum.
    std::vector<int> wide(len, extra);
    // Right alignment subtracts the text width from the reference point, and TA_UPDATECP moves the
    // current position by it, so the huge total enters position arithmetic as well as measuring.
    // The alignment is put back below because the DC serves the next round too.
    SetTextAlign(dc, TA_RIGHT | TA_UPDATECP);
    ExtTextOut(dc, INT_MIN, 0, 0, nullptr, text, UINT(len), wide.data());
    SetTextAlign(dc, TA_LEFT);
  }
  SetTextCharacterExtra(dc, 0);
  SetTextJustification(dc, 0, 0);
  DeleteObject(bmp);
  DeleteDC(dc);
}

// A stretch onto a destination far beyond any surface draws the part that shows,
// sampling the source there, without scaling the source to the whole destination.
TEST_F(WinGdi, StretchOntoAHugeDestinationSamplesWhatShows) {
  HDC src = CreateCompatibleDC(nullptr);
  HBITMAP sb = CreateBitmap(2, 2, 1, 32, nullptr);
  SelectObject(src, sb);
  // Four different colours, so the colour of a destination pixel tells which source pixel it was
  // sampled from.
  SetPixel(src, 0, 0, RGB(255, 0, 0));
  SetPixel(src, 1, 0, RGB(0, 255, 0));
  SetPixel(src, 0, 1, RGB(0, 0, 255));
  SetPixel(src, 1, 1, RGB(255, 255, 255));
  HDC dst = CreateCompatibleDC(nullptr);
  HBITMAP db = CreateBitmap(20, 20, 1, 32, nullptr);
  SelectObject(dst, db);
  // 33554432 pixels a side, so each source pixel covers a square of 16777216. Scaling the whole
  // source first would need 2 to the 50th pixels, while only 20 x 20 of them can show.
  const int huge = 1 << 25;
  EXPECT_TRUE(StretchBlt(dst, 0, 0, huge, huge, src, 0, 0, 2, 2, SRCCOPY));
  EXPECT_EQ(GetPixel(dst, 10, 10), RGB(255, 0, 0));
  // The target now ends at x = 10. Column 5 lies at offset huge - 5, in the right half, and
  // samples source column 1, green; column 15 is past the end and keeps the red of the call
  // before.
  EXPECT_TRUE(StretchBlt(dst, -huge + 10, 0, huge, huge, src, 0, 0, 2, 2, SRCCOPY));
  EXPECT_EQ(GetPixel(dst, 5, 5), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dst, 15, 5), RGB(255, 0, 0));
  // Shifted up in the same way, so row 5 samples source row 1 and column 5 source column 0: blue.
  // The transparent colour is white, which is the other pixel of that row, so blue is copied and
  // not skipped.
  EXPECT_TRUE(TransparentBlt(dst, 0, -huge + 10, huge, huge, src, 0, 0, 2, 2, RGB(255, 255, 255)));
  EXPECT_EQ(GetPixel(dst, 5, 5), RGB(0, 0, 255));
  // A stretch that fits keeps the scaled path.
  EXPECT_TRUE(StretchBlt(dst, 0, 0, 20, 20, src, 0, 0, 2, 2, SRCCOPY));
  EXPECT_EQ(GetPixel(dst, 15, 15), RGB(255, 255, 255));
  DeleteDC(dst);
  DeleteObject(db);
  DeleteDC(src);
  DeleteObject(sb);
}

TEST_F(WinGdi, FontFacesMapToInstalledMetricCompatibleFamilies) {
  EXPECT_EQ(GetFontSubstitute("Arial"), "Liberation Sans");
  EXPECT_EQ(GetFontSubstitute("MS Sans Serif"), "Liberation Sans");
  EXPECT_EQ(GetFontSubstitute("Courier New"), "Liberation Mono");
  EXPECT_EQ(GetFontSubstitute("Times New Roman"), "Liberation Serif");
  // The family list must offer the names programs ask for, such as "Arial", and not merely the
  // families that stand in for them.
  auto fams = GetFontFamilies();
  for (const char* f : {"Arial", "Courier New", "Times New Roman", "MS Sans Serif"})
    EXPECT_NE(std::find(fams.begin(), fams.end(), String(f)), fams.end()) << f;
}

// A face that is not installed measures as the family put in its place, whatever fonts were measured
// before it; the test face of fixed metrics keeps its own.
TEST_F(WinGdi, FacesNotInstalledMeasureAsTheFamilyInTheirPlace) {
  HDC dc = GetDC(nullptr);
  // Returns the text width and line height for a face at height -20. The font is created,
  // selected, put back and deleted within the call, so one measurement leaves nothing selected for
  // the next.
  auto measure = [&](const char* face, BYTE pitchAndFamily) {
    LOGFONT lf;
    lf.lfHeight = -20;
    lf.lfPitchAndFamily = pitchAndFamily;
    std::strcpy(lf.lfFaceName, face);
    HFONT f = CreateFontIndirect(&lf);
    HGDIOBJ old = SelectObject(dc, f);
    TSize size;
    GetTextExtentPoint32(dc, "Wide text 0123", 14, &size);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    DeleteObject(f);
    return std::pair(size.cx, tm.tmHeight);
  };
  struct Case {
    const char* Face;
    BYTE PitchAndFamily;
    // The installed family whose figures are expected, or null when the face has fixed figures
    // that can be written down.
    const char* MeasuresAs;
  };
  // "No Such Face" appears twice with different family bits and must give different results, so a
  // cache of measurements keyed by the face name alone would fail here.
  const Case Cases[] = {
      {"No Such Face", 0, "Liberation Sans"},
      {"No Such Face", FF_ROMAN, "Liberation Serif"},
      {"Another Missing Face", FIXED_PITCH, "Liberation Mono"},
      {FixedMetricsFontName, 0, nullptr},
      {"Arial", 0, "Liberation Sans"},
  };
  // Measured before the cases run, as a reference for the two inequality checks at the end:
  // without those, everything measuring as the sans family could go unnoticed.
  const auto sans = measure("Liberation Sans", 0);
  for (const Case& c : Cases) {
    SCOPED_TRACE(std::string(c.Face) + " " + std::to_string(c.PitchAndFamily));
    const auto got = measure(c.Face, c.PitchAndFamily);
    // Every character of the fixed-metrics face is half its height wide.
    const auto want = c.MeasuresAs ? measure(c.MeasuresAs, c.PitchAndFamily) : std::pair<LONG, LONG>(14 * 10, 20);
    EXPECT_EQ(got, want);
  }
  EXPECT_NE(measure(FixedMetricsFontName, 0), sans);
  EXPECT_NE(measure("No Such Face", FF_ROMAN), sans);
  ReleaseDC(nullptr, dc);
}

TEST_F(WinGdi, EnumeratedFamiliesCarryTheTrueTypeBit) {
  // Filled through the callback's LPARAM, because a lambda that captures nothing is needed to
  // serve as a plain function pointer. AllTrueType starts true and stays so when nothing is
  // reported, so it is the comparison of names that catches missing families.
  struct Seen {
    std::vector<String> Names;
    bool AllTrueType = true;
  } seen;
  HDC dc = GetDC(nullptr);
  EnumFontFamilies(
      dc, nullptr,
      [](const LOGFONT* lf, const TEXTMETRIC*, DWORD type, LPARAM lp) {
        auto* s = reinterpret_cast<Seen*>(lp);
        s->Names.push_back(lf->lfFaceName);
        s->AllTrueType = s->AllTrueType && (type & TRUETYPE_FONTTYPE) && !(type & RASTER_FONTTYPE);
        // A non-zero result asks for the next family; zero would end the enumeration early.
        return 1;
      },
      LPARAM(&seen));
  ReleaseDC(nullptr, dc);
  // Compares the order as well as the names, so the two lists have to be produced in the same
  // sequence.
  EXPECT_EQ(seen.Names, GetFontFamilies());
  EXPECT_TRUE(seen.AllTrueType);
}

TEST_F(WinGdi, RecordingDCWritesDownTheCallsInOrder) {
  HDC dc = CreateRecordingDC();
  MoveToEx(dc, 1, 2, nullptr);
  LineTo(dc, 10, 20);
  TRect r{0, 0, 5, 5};
  FillRect(dc, &r, GetStockObject(BLACK_BRUSH));
  TextOut(dc, 3, 4, "Hi", 2);
  // Held by reference and used again after the recording is cleared: the later rec[0] must show
  // the new call, so this has to be the DC's live list and not a copy.
  const auto& rec = GetDCRecording(dc);
  // Stops the test here if calls are missing, since the lines below index up to rec[3]. Brush and
  // length details are matched loosely with find, so the wording after the coordinates may vary.
  ASSERT_GE(rec.size(), 4u);
  EXPECT_EQ(rec[0], "MoveToEx(1,2)");
  EXPECT_EQ(rec[1], "LineTo(10,20)");
  EXPECT_NE(rec[2].find("FillRect(0,0,5,5"), String::npos) << rec[2];
  EXPECT_NE(rec[3].find("TextOut(3,4"), String::npos) << rec[3];
  EXPECT_NE(rec[3].find("Hi"), String::npos) << rec[3];
  // A batch of lines is one call, written with its number of lines.
  ClearDCRecording(dc);
  TPoint pts[4] = {{0, 0}, {5, 0}, {0, 2}, {5, 2}};
  DWORD counts[2] = {2, 2};
  PolyPolyline(dc, pts, counts, 2);
  ASSERT_FALSE(rec.empty());
  EXPECT_EQ(rec[0], "PolyPolyline(2)");
  DeleteDC(dc);
}

// A pattern of one bit per pixel has no colours of its own; it borrows the text and background
// colours of the DC it is painted into, which is why both are set before the fill.
TEST_F(WinGdi, MonochromePatternsPaintInTextAndBackgroundColours) {
  // Rows of a monochrome bitmap are padded to 16 bits, hence one WORD for 8 pixels. Both bytes of
  // a row are alike, so the order of bytes in memory makes no difference.
  static const WORD bits[8] = {0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555};
  HBITMAP pat = CreateBitmap(8, 8, 1, 1, bits);
  HBRUSH br = CreatePatternBrush(pat);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 8, 8);
  ReleaseDC(nullptr, screen);
  SelectObject(dc, bmp);
  SetTextColor(dc, RGB(255, 0, 0));
  SetBkColor(dc, RGB(0, 0, 255));
  TRect r{0, 0, 8, 8};
  FillRect(dc, &r, br);
  // Row 0 is 10101010: set bits take the background colour, clear bits the text colour.
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(255, 0, 0));
  // Row 1 is 01010101, the reverse of row 0, so its first bit is clear and takes the text colour.
  EXPECT_EQ(GetPixel(dc, 0, 1), RGB(255, 0, 0));
  DeleteDC(dc);
  DeleteObject(bmp);
  DeleteObject(br);
  DeleteObject(pat);
}

TEST_F(WinGdi, RegionsCombineAndClip) {
  // Two 10 x 10 squares overlapping in (5,5)-(10,10): (6,6) is in both, (2,2) only in the first,
  // (12,12) only in the second, and (12,2) in neither though within their common bounding box. The
  // empty r is there because CombineRgn writes into a region that already exists.
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), r = CreateRectRgn(0, 0, 0, 0);
  struct Case {
    int mode;
    TPoint in, out;
    // What the combination should be: the overlap is a single rectangle and so simple, while the
    // union, difference and symmetric difference each need several rectangles.
    int kind;
  } cases[] = {{RGN_AND, {6, 6}, {2, 2}, SIMPLEREGION},
               {RGN_OR, {12, 12}, {12, 2}, COMPLEXREGION},
               {RGN_DIFF, {2, 2}, {6, 6}, COMPLEXREGION},
               {RGN_XOR, {12, 12}, {6, 6}, COMPLEXREGION}};
  for (auto& c : cases) {
    EXPECT_EQ(CombineRgn(r, a, b, c.mode), c.kind) << c.mode;
    EXPECT_TRUE(PtInRegion(r, c.in.X, c.in.Y)) << c.mode;
    EXPECT_FALSE(PtInRegion(r, c.out.X, c.out.Y)) << c.mode;
  }
  TRect probe{20, 20, 30, 30};
  EXPECT_FALSE(RectInRegion(a, &probe));
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 20, 20);
  ReleaseDC(nullptr, screen);
  SelectObject(dc, bmp);
  TRect whole{0, 0, 20, 20};
  FillRect(dc, &whole, GetStockObject(WHITE_BRUSH));
  SelectClipRgn(dc, a);
  // Cuts a corner out of the clip, leaving an L shape. Its bounding box is still the full 10 x 10,
  // so GetClipBox alone cannot show the cut; the RectVisible checks do.
  ExcludeClipRect(dc, 0, 0, 5, 5);
  TRect box;
  GetClipBox(dc, &box);
  EXPECT_EQ(box, Rect(0, 0, 10, 10));
  TRect inside{6, 6, 8, 8}, excluded{1, 1, 3, 3};
  EXPECT_TRUE(RectVisible(dc, &inside));
  EXPECT_FALSE(RectVisible(dc, &excluded));
  TRect all{0, 0, 20, 20};
  FillRect(dc, &all, GetStockObject(BLACK_BRUSH));
  EXPECT_EQ(GetPixel(dc, 7, 7), RGB(0, 0, 0));
  // The clip is removed before the outer pixels are read. GetPixel answers CLR_INVALID outside the
  // clip, which also differs from black and would let these checks pass whatever had been painted.
  SelectClipRgn(dc, nullptr);
  EXPECT_NE(GetPixel(dc, 2, 2), RGB(0, 0, 0));
  EXPECT_NE(GetPixel(dc, 15, 15), RGB(0, 0, 0));
  DeleteDC(dc);
  for (HRGN g : {a, b, r}) DeleteObject(g);
  DeleteObject(bmp);
}

TEST_F(WinGdi, MulDivRoundsHalvesAwayFromZero) {
  struct {
    int a, b, c, want;
  } cases[] = {{5, 1, 2, 3}, {-5, 1, 2, -3}, {7, 3, 2, 11}, {1, 1, 3, 0}, {2, 1, 3, 1}, {10, 10, 0, -1}, {-7, 3, -2, 11}};
  for (auto& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
}

TEST_F(WinGdi, RasterOperationsCombineSourcePatternAndDestination) {
  HDC screen = GetDC(nullptr);
  HDC src = CreateCompatibleDC(screen), dst = CreateCompatibleDC(screen);
  HBITMAP sb = CreateCompatibleBitmap(screen, 2, 1), db = CreateCompatibleBitmap(screen, 2, 1);
  ReleaseDC(nullptr, screen);
  SelectObject(src, sb);
  SelectObject(dst, db);
  // White and black sources are all ones and all zeros, so each operation reduces to something
  // simple: AND keeps D or clears it, OR fills or keeps it, XOR inverts or keeps it. D and P have
  // mixed bits, so swapping them would show.
  const COLORREF S0 = RGB(255, 255, 255), S1 = RGB(0, 0, 0), D = RGB(0x33, 0x66, 0x99), P = RGB(0xF0, 0x0F, 0x55);
  HBRUSH br = CreateSolidBrush(P);
  SelectObject(dst, br);
  // Flips the 24 colour bits and leaves the top byte zero, as it is in the colours GetPixel is
  // compared with.
  auto inv = [](COLORREF c) { return c ^ 0xFFFFFF; };
  struct Case {
    const char* name;
    DWORD rop;
    COLORREF want0, want1;  // over the white and the black source pixel
  } cases[] = {
      {"SRCCOPY", SRCCOPY, S0, S1},
      {"SRCAND", SRCAND, D, 0},
      {"SRCPAINT", SRCPAINT, 0xFFFFFF, D},
      {"SRCINVERT", SRCINVERT, inv(D), D},
      {"DSTINVERT", DSTINVERT, inv(D), inv(D)},
      {"PATINVERT", PATINVERT, D ^ P, D ^ P},
      {"PATCOPY", PATCOPY, P, P},
      {"DSPDxax", 0x00E20746, P, D},  // where the source is white the brush, else the destination
  };
  SetPixel(src, 0, 0, S0);
  SetPixel(src, 1, 0, S1);
  for (auto& c : cases) {
    // Both pixels are set back before each operation, since most of them read the destination and
    // would otherwise work on the previous case's result.
    SetPixel(dst, 0, 0, D);
    SetPixel(dst, 1, 0, D);
    BitBlt(dst, 0, 0, 2, 1, src, 0, 0, c.rop);
    EXPECT_EQ(GetPixel(dst, 0, 0), c.want0) << c.name;
    EXPECT_EQ(GetPixel(dst, 1, 0), c.want1) << c.name;
  }
  // Puts a stock brush in place of the coloured one, so that the deletion next does not meet a
  // brush still selected in the DC.
  SelectObject(dst, GetStockObject(WHITE_BRUSH));
  DeleteObject(br);
  DeleteDC(src);
  DeleteDC(dst);
  DeleteObject(sb);
  DeleteObject(db);
}

TEST_F(WinGdi, FrameControlArrowsPointTheirWay) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 16, 16);
  ReleaseDC(nullptr, screen);
  SelectObject(dc, bmp);
  // Black pixels per row (vertical arrows) or column (horizontal ones), from the first line on.
  auto profile = [&](bool rows) {
    std::vector<int> counts;
    for (int a = 0; a < 16; ++a) {
      int n = 0;
      for (int b = 0; b < 16; ++b) n += (rows ? GetPixel(dc, b, a) : GetPixel(dc, a, b)) == 0;
      if (n) counts.push_back(n);
    }
    return counts;
  };
  struct Case {
    UINT kind, type;
    bool rows, growing;  // growing: the point comes first
  } cases[] = {{DFC_SCROLL, DFCS_SCROLLUP, true, true},
               {DFC_SCROLL, DFCS_SCROLLDOWN, true, false},
               {DFC_SCROLL, DFCS_SCROLLLEFT, false, true},
               {DFC_SCROLL, DFCS_SCROLLRIGHT, false, false},
               {DFC_MENU, DFCS_MENUARROW, false, false}};
  for (auto& c : cases) {
    TRect r{0, 0, 16, 16};
    FillRect(dc, &r, GetStockObject(WHITE_BRUSH));
    if (c.kind == DFC_MENU) {
      DrawFrameControl(dc, &r, c.kind, c.type);
    } else {
      // Only the glyph: the button's own dark edges would count too.
      DrawFrameControl(dc, &r, c.kind, c.type);
      // Two white frames, the second one pixel further in, paint over a button edge two pixels
      // thick. The menu arrow is counted as drawn, without this step.
      TRect edge{0, 0, 16, 16};
      FrameRect(dc, &edge, GetStockObject(WHITE_BRUSH));
      InflateRect(&edge, -1, -1);
      FrameRect(dc, &edge, GetStockObject(WHITE_BRUSH));
    }
    auto p = profile(c.rows);
    // With fewer than two lines front() and back() would be the same count and say nothing about
    // direction.
    ASSERT_GE(p.size(), 2u) << c.type;
    if (c.growing)
      EXPECT_LT(p.front(), p.back()) << c.kind << "/" << c.type;
    else
      EXPECT_GT(p.front(), p.back()) << c.kind << "/" << c.type;
  }
  DeleteDC(dc);
  DeleteObject(bmp);
}

// The classic 12 x 12 radio button, pixel for pixel, and the check box's tick
// in its box: the letters name the colours (s shadow, d dark shadow, h highlight,
// l light, w window, b text, - the background left alone, ? not looked at).
TEST_F(WinGdi, RadioAndCheckGlyphsAreTheClassicOnes) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 13, 13);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bmp);
  // Colours are looked up when compared, so the pictures hold under whatever system colours are
  // set. A '-' falls to the default, which is the green the square is filled with before drawing.
  auto colourOf = [](char k) -> COLORREF {
    switch (k) {
      case 's': return GetSysColor(COLOR_BTNSHADOW);
      case 'd': return GetSysColor(COLOR_3DDKSHADOW);
      case 'h': return GetSysColor(COLOR_BTNHIGHLIGHT);
      case 'l': return GetSysColor(COLOR_3DLIGHT);
      case 'w': return GetSysColor(COLOR_WINDOW);
      case 'b': return GetSysColor(COLOR_BTNTEXT);
      default: return RGB(0, 255, 0);
    }
  };
  // Draws the control into a 13 x 13 green square and compares it with a picture holding one
  // character per pixel. Pixels beyond the given rows are not looked at, so the check box picture
  // can stop after 11 rows.
  auto expectGlyph = [&](UINT type, const std::vector<std::string>& rows) {
    TRect r{0, 0, 13, 13};
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    FillRect(dc, &r, green);
    DeleteObject(green);
    DrawFrameControl(dc, &r, DFC_BUTTON, type);
    for (int y = 0; y < int(rows.size()); ++y)
      for (int x = 0; x < int(rows[size_t(y)].size()); ++x)
        if (rows[size_t(y)][size_t(x)] != '?') {
          EXPECT_EQ(GetPixel(dc, x, y) & 0xFFFFFF, colourOf(rows[size_t(y)][size_t(x)]))
              << type << " at " << x << "," << y;
        }
  };
  expectGlyph(DFCS_BUTTONRADIO | DFCS_CHECKED, {"----ssss-----",
                                                "--ssddddss---",
                                                "-sddwwwwdlh--",
                                                "-sdwwwwwwlh--",
                                                "sdwwwbbwwwlh-",
                                                "sdwwbbbbwwlh-",
                                                "sdwwbbbbwwlh-",
                                                "sdwwwbbwwwlh-",
                                                "-sdwwwwwwlh--",
                                                "-sllwwwwllh--",
                                                "--hhllllhh---",
                                                "----hhhh-----",
                                                "-------------"});
  // The tick: 7 columns from the box's fourth, its lowest point on the last row inside.
  expectGlyph(DFCS_BUTTONCHECK | DFCS_CHECKED, {"?????????????",
                                                "?????????????",
                                                "??wwwwwwwww??",
                                                "??wwwwwwwww??",
                                                "??wwwwwwwbw??",
                                                "??wwwwwwbbw??",
                                                "??wbwwwbbbw??",
                                                "??wbbwbbbww??",
                                                "??wbbbbbwww??",
                                                "??wwbbbwwww??",
                                                "??wwwbwwwww??"});
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
}

TEST_F(WinGdi, IconsDrawTheirShapeAndLeaveTheRestAlone) {
  HICON warn = LoadIcon(nullptr, IDI_WARNING);
  ASSERT_NE(warn, nullptr);
  // A stock icon is one shared object: loading it again gives the same handle, and DestroyIcon
  // must refuse it because other users may hold it.
  EXPECT_EQ(LoadIcon(nullptr, IDI_WARNING), warn);
  EXPECT_FALSE(DestroyIcon(warn));  // shared
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 40, 40);
  ReleaseDC(nullptr, screen);
  SelectObject(dc, bmp);
  TRect all{0, 0, 40, 40};
  FillRect(dc, &all, GetStockObject(WHITE_BRUSH));
  // Drawn at (4, 4), so the probes are offset by that: canvas (5, 5) is the icon's (1, 1), and
  // (12, 30) is its (8, 26). White has to survive at the first, which shows that the icon's mask
  // is respected.
  ASSERT_TRUE(DrawIcon(dc, 4, 4, warn));
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 255, 255));     // a corner outside the triangle
  EXPECT_EQ(GetPixel(dc, 12, 30), RGB(255, 255, 0));     // yellow inside it
  EXPECT_EQ(GetPixel(dc, 39, 39), RGB(255, 255, 255));
  DeleteDC(dc);
  DeleteObject(bmp);
}

namespace {

// A memory DC on a white bitmap with "Arial" at -11 selected.
struct TextCanvas {
  HDC dc = nullptr;
  HBITMAP bmp = nullptr;
  HFONT font = nullptr;
  int w, h;
  TextCanvas(int width = 200, int height = 20) : w(width), h(height) {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bmp = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    SelectObject(dc, bmp);
    LOGFONT lf;
    lf.lfHeight = -11;
    std::strcpy(lf.lfFaceName, "Arial");
    font = CreateFontIndirect(&lf);
    SelectObject(dc, font);
    Clear();
  }
  ~TextCanvas() {
    // Order matters: the font is released from the DC first, and deleting the DC then lets go of
    // the bitmap, so neither object is in use when it is deleted.
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteDC(dc);
    DeleteObject(bmp);
    DeleteObject(font);
  }
  // Goes through the DC like any other fill, so an origin, mapping or clip left set would shift or
  // limit what is cleared. Callers put those back first.
  void Clear() {
    TRect all{0, 0, w, h};
    FillRect(dc, &all, GetStockObject(WHITE_BRUSH));
  }
  // Uses the font, character extra and justification that are set at the moment of the call, not
  // those of the construction.
  int Width(const char* s) {
    TSize z;
    GetTextExtentPoint32(dc, s, int(std::strlen(s)), &z);
    return z.cx;
  }
  // Row by row from the top left, so pixel (x, y) is at index y * w + x.
  std::vector<COLORREF> Pixels() {
    std::vector<COLORREF> p;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) p.push_back(GetPixel(dc, x, y));
    return p;
  }
  // The right end of what was drawn (0 when nothing was).
  int InkRight() {
    int r = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (GetPixel(dc, x, y) != RGB(255, 255, 255)) r = std::max(r, x + 1);
    return r;
  }
};

}  // namespace

TEST_F(WinGdi, CharacterExtraAndJustificationWidenTheText) {
  TextCanvas c;
  const char* text = "a b c";  // five characters, two breaks
  // Measured before any spacing is set, as the base that the expected widths add to.
  const int plain = c.Width(text);
  int a = 0;
  ASSERT_TRUE(GetCharWidth(c.dc, 'a', 'a', &a));
  EXPECT_EQ(a, c.Width("a"));
  struct Case {
    const char* name;
    int extra, breakExtra, breaks;
    int want;
  } cases[] = {
      {"nothing", 0, 0, 0, plain},
      {"character extra", 2, 0, 0, plain + 5 * 2},
      {"justified", 0, 7, 2, plain + 7},
      {"justified tighter", 0, -5, 2, plain - 5},
      {"both", 1, 3, 2, plain + 5 + 3},
  };
  for (auto& k : cases) {
    SetTextCharacterExtra(c.dc, k.extra);
    SetTextJustification(c.dc, k.breakExtra, k.breaks);
    EXPECT_EQ(c.Width(text), k.want) << k.name;
  }
  // Drawing follows the measuring: the text ends where the extent says.
  SetTextCharacterExtra(c.dc, 3);
  // The last case left justification on, which must be cleared so that the drawing below is
  // widened by character extra alone.
  SetTextJustification(c.dc, 0, 0);
  SetBkMode(c.dc, TRANSPARENT);
  c.Clear();
  TextOut(c.dc, 0, 0, "iii", 3);
  int wide = c.InkRight();
  SetTextCharacterExtra(c.dc, 0);
  c.Clear();
  TextOut(c.dc, 0, 0, "iii", 3);
  // The extra of 3 follows all three letters, but only the first two gaps push ink to the right,
  // so the difference is 6 and not 9.
  EXPECT_EQ(wide - c.InkRight(), 2 * 3);  // the last character's extra is blank
}

TEST_F(WinGdi, DrawTextPrefixesAndEndEllipsis) {
  TextCanvas c;
  // Measures a single line without drawing; the 500 is replaced by the width actually needed.
  auto calcWidth = [&](const char* s, UINT fmt) {
    TRect r{0, 0, 500, 0};
    DrawText(c.dc, s, -1, &r, fmt | DT_CALCRECT | DT_SINGLELINE);
    return r.Width();
  };
  EXPECT_EQ(calcWidth("&File", 0), c.Width("File"));
  EXPECT_EQ(calcWidth("&File", DT_NOPREFIX), c.Width("&File"));
  EXPECT_EQ(calcWidth("A&&B", 0), c.Width("A&B"));

  // The prefix underlines its letter; with DT_NOPREFIX the "&" shows instead.
  SetBkMode(c.dc, TRANSPARENT);
  TRect r{0, 0, 200, 20};
  DrawText(c.dc, "&File", -1, &r, DT_SINGLELINE);
  auto prefixed = c.Pixels();
  c.Clear();
  TextOut(c.dc, 0, 0, "File", 4);
  auto plain = c.Pixels();
  EXPECT_NE(prefixed, plain);
  TEXTMETRIC tm;
  GetTextMetrics(c.dc, &tm);
  // Looks in the second row below the ascent, at column 1. The letters of "File" have no strokes
  // down there, so black can only come from the underline.
  EXPECT_EQ(prefixed[size_t((tm.tmAscent + 1) * c.w + 1)], RGB(0, 0, 0));  // under the F
  c.Clear();
  DrawText(c.dc, "&File", -1, &r, DT_SINGLELINE | DT_NOPREFIX);
  auto literal = c.Pixels();
  c.Clear();
  TextOut(c.dc, 0, 0, "&File", 5);
  EXPECT_EQ(literal, c.Pixels());

  // End ellipsis: the longest head that fits with "..." in 60 pixels, drawn as that text.
  const String text = "Department of Motor Vehicles";
  c.Clear();
  TRect narrow{0, 0, 60, 20};
  // DT_NOCLIP lets the text draw as freely as the plain TextOut it is compared with, and
  // DT_NOPREFIX keeps "&" out of play.
  DrawText(c.dc, text.c_str(), -1, &narrow, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX | DT_NOCLIP);
  auto shortened = c.Pixels();
  // Works out the expected head independently: starting from the full text, one character at a
  // time is dropped until the head plus "..." measures at most 60. The assertion makes sure some
  // text is left, so that more than dots is compared.
  size_t keep = text.size();
  while (keep > 0 && c.Width((text.substr(0, keep) + "...").c_str()) > 60) --keep;
  ASSERT_GT(keep, 0u);
  String expected = text.substr(0, keep) + "...";
  c.Clear();
  TextOut(c.dc, 0, 0, expected.c_str(), int(expected.size()));
  EXPECT_EQ(shortened, c.Pixels()) << expected;
  // A text that fits is left alone.
  c.Clear();
  DrawText(c.dc, "Dept", -1, &narrow, DT_SINGLELINE | DT_END_ELLIPSIS);
  auto fits = c.Pixels();
  c.Clear();
  TextOut(c.dc, 0, 0, "Dept", 4);
  EXPECT_EQ(fits, c.Pixels());
}

TEST_F(WinGdi, MappingModesMoveAndScaleWhatIsDrawn) {
  TextCanvas c(60, 60);
  // GetPixel reads logical coordinates too: look with the plain mapping.
  auto black = [&](int x, int y) {
    SaveDC(c.dc);
    SetMapMode(c.dc, MM_TEXT);
    SetViewportOrgEx(c.dc, 0, 0, nullptr);
    bool b = GetPixel(c.dc, x, y) == RGB(0, 0, 0);
    RestoreDC(c.dc, -1);
    return b;
  };
  TRect box{0, 0, 4, 4};
  // Viewport origin: logical (0, 0) lands on device (10, 5).
  SetViewportOrgEx(c.dc, 10, 5, nullptr);
  FillRect(c.dc, &box, GetStockObject(BLACK_BRUSH));
  EXPECT_TRUE(black(10, 5));
  EXPECT_TRUE(black(13, 8));
  EXPECT_FALSE(black(14, 9));
  EXPECT_FALSE(black(0, 0));
  EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(0, 0, 0));  // logical (0, 0) is device (10, 5)
  // Put back before Clear(), which would otherwise fill a shifted rectangle and leave black pixels
  // at the top and left.
  SetViewportOrgEx(c.dc, 0, 0, nullptr);
  // Anisotropic: 100 logical units are 50 pixels across and 200 down.
  c.Clear();
  // The mode comes before the extents, because the modes with a fixed scale ignore attempts to set
  // them.
  SetMapMode(c.dc, MM_ANISOTROPIC);
  SetWindowExtEx(c.dc, 100, 100, nullptr);
  SetViewportExtEx(c.dc, 50, 200, nullptr);
  // 20 * 50 / 100 is 10 pixels across and 10 * 200 / 100 is 20 down, so (9, 19) is the last pixel
  // filled and column 10 and row 20 are outside.
  TRect wide{0, 0, 20, 10};
  FillRect(c.dc, &wide, GetStockObject(BLACK_BRUSH));
  EXPECT_TRUE(black(9, 19));
  EXPECT_FALSE(black(10, 5));
  EXPECT_FALSE(black(5, 20));
  TPoint p[1] = {{100, 10}};
  LPtoDP(c.dc, p, 1);
  EXPECT_EQ(p[0], (TPoint{50, 20}));
  // Metric: y grows upwards, 254 units (one inch) are 96 pixels.
  SetMapMode(c.dc, MM_LOMETRIC);
  // A unit is a tenth of a millimetre, so 254 of them are 25.4 mm. The negative y lies below the
  // origin and comes out positive on the device, where y grows downwards.
  TPoint q[1] = {{254, -254}};
  LPtoDP(c.dc, q, 1);
  EXPECT_EQ(q[0], (TPoint{96, 96}));
  // Returning to MM_TEXT must drop the scales of the earlier modes, so a point converts to itself.
  SetMapMode(c.dc, MM_TEXT);
  TPoint t[1] = {{7, 9}};
  LPtoDP(c.dc, t, 1);
  EXPECT_EQ(t[0], (TPoint{7, 9}));
}

TEST_F(WinGdi, StretchBltScalesAndMirrors) {
  TextCanvas src(2, 2), dst(10, 4);
  const COLORREF tl = RGB(255, 0, 0), tr = RGB(0, 255, 0), bl = RGB(0, 0, 255), br = RGB(10, 20, 30);
  SetPixel(src.dc, 0, 0, tl);
  SetPixel(src.dc, 1, 0, tr);
  SetPixel(src.dc, 0, 1, bl);
  SetPixel(src.dc, 1, 1, br);
  // Each source pixel becomes a block of 2 x 2: (1, 1) is still the top left colour and (2, 2)
  // already the bottom right one.
  StretchBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, SRCCOPY);
  EXPECT_EQ(GetPixel(dst.dc, 0, 0), tl);
  EXPECT_EQ(GetPixel(dst.dc, 1, 1), tl);
  EXPECT_EQ(GetPixel(dst.dc, 3, 0), tr);
  EXPECT_EQ(GetPixel(dst.dc, 0, 3), bl);
  EXPECT_EQ(GetPixel(dst.dc, 2, 2), br);
  EXPECT_EQ(GetPixel(dst.dc, 4, 0), RGB(255, 255, 255));  // nothing past the target
  // A negative width mirrors left and right (the columns either edge rule agrees on).
  StretchBlt(dst.dc, 8, 0, -4, 4, src.dc, 0, 0, 2, 2, SRCCOPY);
  EXPECT_EQ(GetPixel(dst.dc, 7, 0), tl);
  EXPECT_EQ(GetPixel(dst.dc, 5, 0), tr);
  EXPECT_EQ(GetPixel(dst.dc, 7, 3), bl);
}

TEST_F(WinGdi, ShapesDrawWithThePenAndFillWithTheBrush) {
  TextCanvas c(40, 40);
  const COLORREF W = RGB(255, 255, 255), K = RGB(0, 0, 0), F = RGB(200, 0, 0);
  HBRUSH red = CreateSolidBrush(F);
  SelectObject(c.dc, red);
  SelectObject(c.dc, GetStockObject(BLACK_PEN));
  auto at = [&](int x, int y) { return GetPixel(c.dc, x, y); };
  // One pixel and the colour it must have: the pen's, the brush's, or the white of the canvas.
  struct Probe {
    int x, y;
    COLORREF want;
  };
  // The draw functions capture the canvas and so are held in std::function; they run in the loop
  // after the canvas is cleared, not while the table is built.
  struct Case {
    const char* name;
    std::function<void()> draw;
    std::vector<Probe> probes;
  } cases[] = {
      // The right and bottom edges are outside the shape.
      {"Rectangle", [&] { Rectangle(c.dc, 2, 2, 8, 6); },
       {{2, 2, K}, {7, 5, K}, {7, 3, K}, {3, 3, F}, {8, 6, W}, {8, 3, W}}},
      {"Ellipse", [&] { Ellipse(c.dc, 0, 0, 20, 20); }, {{10, 10, F}, {0, 0, W}, {19, 19, W}, {10, 0, K}}},
      {"RoundRect", [&] { RoundRect(c.dc, 0, 0, 20, 20, 8, 8); }, {{0, 0, W}, {10, 0, K}, {0, 10, K}, {10, 10, F}}},
      {"Polygon", [&] {
         TPoint tri[3] = {{0, 0}, {30, 0}, {0, 30}};
         // The point (0, 15) lies on the side from the last vertex back to the first, so it is
         // black only if the polygon is closed. The long side runs along x + y = 30, which leaves
         // (25, 25) outside.
         Polygon(c.dc, tri, 3);
       }, {{5, 5, F}, {25, 25, W}, {0, 15, K}}},
      // Separate strokes: nothing joins the end of one to the start of the next.
      {"PolyPolyline", [&] {
         TPoint pts[4] = {{0, 5}, {10, 5}, {20, 5}, {30, 5}};
         DWORD counts[2] = {2, 2};
         PolyPolyline(c.dc, pts, counts, 2);
       }, {{5, 5, K}, {25, 5, K}, {15, 5, W}}},
      // Counter-clockwise from the right to the left: the upper half.
      {"Arc", [&] { Arc(c.dc, 0, 0, 20, 20, 20, 10, 0, 10); }, {{10, 0, K}, {10, 19, W}, {10, 10, W}}},
  };
  for (auto& k : cases) {
    // The white probes rely on this: ink from the case before would otherwise count as this one's.
    c.Clear();
    k.draw();
    for (auto& p : k.probes) EXPECT_EQ(at(p.x, p.y), p.want) << k.name << " at " << p.x << "," << p.y;
  }
  SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(red);
}

TEST_F(WinGdi, RegionsFillFrameAndComeBackFromTheClip) {
  TextCanvas c(40, 40);
  TPoint tri[3] = {{0, 0}, {30, 0}, {0, 30}};
  HRGN poly = CreatePolygonRgn(tri, 3, ALTERNATE);
  EXPECT_TRUE(PtInRegion(poly, 5, 5));
  EXPECT_FALSE(PtInRegion(poly, 25, 25));
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  FillRgn(c.dc, poly, blue);
  EXPECT_EQ(GetPixel(c.dc, 5, 5), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(c.dc, 25, 25), RGB(255, 255, 255));
  c.Clear();
  // Covers columns and rows 10 to 29. The frame is drawn inward, two wide and one high, so columns
  // 10 and 11 are blue at the sides but only row 10 at the top and row 29 at the bottom.
  HRGN box = CreateRectRgn(10, 10, 30, 30);
  FrameRgn(c.dc, box, blue, 2, 1);
  EXPECT_EQ(GetPixel(c.dc, 10, 20), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(c.dc, 11, 20), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(c.dc, 12, 20), RGB(255, 255, 255));  // two wide at the sides
  EXPECT_EQ(GetPixel(c.dc, 20, 10), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(c.dc, 20, 11), RGB(255, 255, 255));  // one high at the top
  EXPECT_EQ(GetPixel(c.dc, 20, 29), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(c.dc, 9, 20), RGB(255, 255, 255));   // inside the region only

  // GetClipRgn copies into a region that must already exist, hence the empty one. It answers 0
  // when no clip is set and 1 when it has filled the region in.
  HRGN got = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(c.dc, got), 0);  // no clip region yet
  SelectClipRgn(c.dc, box);
  EXPECT_EQ(GetClipRgn(c.dc, got), 1);
  EXPECT_TRUE(EqualRgn(got, box));
  // It is a copy: changing the one returned leaves the clip alone.
  HRGN other = CreateRectRgn(0, 0, 5, 5);
  // Overwrites the copy with another rectangle; if the DC shared its region with the caller, the
  // clip box below would become 5 x 5.
  CombineRgn(got, other, nullptr, RGN_COPY);
  TRect clipBox;
  GetClipBox(c.dc, &clipBox);
  EXPECT_EQ(clipBox, Rect(10, 10, 30, 30));
  for (HRGN r : {poly, box, got, other}) DeleteObject(r);
  DeleteObject(blue);
}

TEST_F(WinGdi, EdgesUseTheThreeDimensionalColours) {
  TextCanvas c(20, 20);
  TRect r{0, 0, 20, 20};
  // Two rings one pixel wide: the dark colours are at the left and the light ones at the right,
  // which makes the square look pressed in. BF_ADJUST shrinks r by both rings on each side.
  DrawEdge(c.dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  EXPECT_EQ(r, Rect(2, 2, 18, 18));  // adjusted to what is inside the edge
  EXPECT_EQ(GetPixel(c.dc, 0, 10), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(GetPixel(c.dc, 1, 10), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(GetPixel(c.dc, 19, 10), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(GetPixel(c.dc, 18, 10), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(GetPixel(c.dc, 10, 10), RGB(255, 255, 255));  // the inside is not touched
  // A fresh rectangle, since r was shrunk by the first call. The raised edge covers the same two
  // rings, so the canvas need not be cleared, and light and dark change sides.
  TRect s{0, 0, 20, 20};
  DrawEdge(c.dc, &s, EDGE_RAISED, BF_RECT);
  EXPECT_EQ(GetPixel(c.dc, 0, 10), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(GetPixel(c.dc, 1, 10), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(GetPixel(c.dc, 19, 10), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(GetPixel(c.dc, 18, 10), GetSysColor(COLOR_BTNSHADOW));
}

// Escapement 900 turns the text a quarter counter-clockwise: it reads upwards
// from the reference point.
TEST_F(WinGdi, EscapementTurnsTheText) {
  TextCanvas c(60, 60);
  // The smallest rectangle around everything that is not white. It starts inside out, so the first
  // pixel sets all four sides; if nothing was drawn, width and height are both -60 and the strict
  // comparisons below fail.
  auto inkBox = [&] {
    TRect b{60, 60, 0, 0};
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x)
        if (GetPixel(c.dc, x, y) != RGB(255, 255, 255)) {
          b.Left = std::min(b.Left, x);
          b.Top = std::min(b.Top, y);
          b.Right = std::max(b.Right, x + 1);
          b.Bottom = std::max(b.Bottom, y + 1);
        }
    return b;
  };
  SetBkMode(c.dc, TRANSPARENT);
  TextOut(c.dc, 5, 5, "WWWW", 4);
  TRect flat = inkBox();
  EXPECT_GT(flat.Width(), flat.Height());

  LOGFONT lf;
  lf.lfHeight = -11;
  // In tenths of a degree, so 900 is 90 degrees. Escapement turns the line of text and orientation
  // the letters; both are set so that the two agree.
  lf.lfEscapement = lf.lfOrientation = 900;
  std::strcpy(lf.lfFaceName, "Arial");
  HFONT turned = CreateFontIndirect(&lf);
  HGDIOBJ old = SelectObject(c.dc, turned);
  c.Clear();
  // The reference point is near the bottom because the text runs upwards and needs the room above
  // it.
  TextOut(c.dc, 20, 55, "WWWW", 4);
  TRect up = inkBox();
  EXPECT_GT(up.Height(), up.Width());
  // The same letters turned by a right angle must be exactly as long as they were when lying flat.
  EXPECT_EQ(up.Height(), flat.Width());
  EXPECT_LE(up.Bottom, 55 + 1);  // above the reference point, not below
  EXPECT_GE(up.Left, 20);        // the top of the letters faces left: the cell lies right of x
  SelectObject(c.dc, old);
  DeleteObject(turned);
}

TEST_F(WinGdi, EqualLogicalFontsShareOneHandleUntilTheLastDelete) {
  LOGFONT lf;
  lf.lfHeight = -13;
  std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", "Arial");
  // Differs from lf in the spelling of the face name only, which must not count as a different
  // font; the bold one differs in weight and must.
  LOGFONT same = lf;
  std::snprintf(same.lfFaceName, LF_FACESIZE, "%s", "ARIAL");
  LOGFONT bold = lf;
  bold.lfWeight = FW_BOLD;
  const int fonts = GetGdiObjectCount(OBJ_FONT);
  HFONT a = CreateFontIndirect(&lf);
  HFONT b = CreateFontIndirect(&same);
  HFONT c = CreateFontIndirect(&bold);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  // Three creations add only two objects, as the first two share one. Each creation still counts
  // as a reference and needs a DeleteObject of its own.
  EXPECT_EQ(GetGdiObjectCount(OBJ_FONT), fonts + 2);
  // Each holder deletes its own reference; the font stays for the other.
  EXPECT_TRUE(DeleteObject(a));
  LOGFONT back;
  ASSERT_GT(GetObject(b, sizeof back, &back), 0);
  // The spelling of the first creation is kept, although the remaining reference came from
  // "ARIAL".
  EXPECT_STREQ(back.lfFaceName, "Arial");
  EXPECT_TRUE(DeleteObject(b));
  EXPECT_EQ(GetObjectType(b), 0u);
  // Once the last reference is gone the handle is dead: it has no type, and a further delete is
  // refused.
  EXPECT_FALSE(DeleteObject(b));
  EXPECT_TRUE(DeleteObject(c));
  EXPECT_EQ(GetGdiObjectCount(OBJ_FONT), fonts);
}

TEST_F(WinGdi, HoldersOfAFontHearWhenItIsReallyDeleted) {
  LOGFONT lf;
  lf.lfHeight = -17;
  std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", "Courier New");
  HFONT h = CreateFontIndirect(&lf);
  HFONT again = CreateFontIndirect(&lf);
  std::vector<HGDIOBJ> heard;
  // Only the addresses matter: they identify who registered, so that one holder can be removed
  // while the other stays.
  int cacheA = 0, cacheB = 0;
  AddDeleteNotify(h, &cacheA, [&](HGDIOBJ o) {
    LOGFONT still;  // the handle is still good while holders hear of it
    EXPECT_GT(GetObject(o, sizeof still, &still), 0);
    heard.push_back(o);
  });
  AddDeleteNotify(h, &cacheB, [&](HGDIOBJ o) { heard.push_back(o); });
  // From here on only the first callback may run; the single entry expected in heard at the end
  // proves that this one was dropped.
  RemoveDeleteNotify(h, &cacheB);
  DeleteObject(again);
  EXPECT_TRUE(heard.empty());  // one reference is left
  // Deleted while a DC holds it: heard when the DC lets go.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, h);
  DeleteObject(h);
  EXPECT_TRUE(heard.empty());
  SelectObject(dc, old);
  EXPECT_EQ(heard, (std::vector<HGDIOBJ>{h}));
  DeleteDC(dc);
}

TEST_F(WinGdi, TheObjectCountFollowsWhatIsMadeAndFreed) {
  // Counts are compared with these starting values, since stock objects and windows may already
  // hold some.
  const int all = GetGdiObjectCount(), memDCs = GetGdiObjectCount(OBJ_MEMDC);
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(mem, 10, 10);
  HRGN rgn = CreateRectRgn(0, 0, 5, 5);
  // Pen, brush, memory DC, bitmap and region make five.
  EXPECT_EQ(GetGdiObjectCount(), all + 5);
  EXPECT_EQ(GetGdiObjectCount(OBJ_MEMDC), memDCs + 1);
  HGDIOBJ oldPen = SelectObject(mem, pen);
  // The delete is accepted but takes effect only when the pen is selected out, so the count stays
  // the same until the next SelectObject.
  DeleteObject(pen);  // selected: still there
  EXPECT_EQ(GetGdiObjectCount(), all + 5);
  SelectObject(mem, oldPen);
  for (HGDIOBJ o : {HGDIOBJ(brush), HGDIOBJ(bmp), HGDIOBJ(rgn)}) DeleteObject(o);
  DeleteDC(mem);
  EXPECT_EQ(GetGdiObjectCount(), all);
  // The counts by kind must add up to the total, so an object filed under no kind, or under two,
  // is noticed. A live object of a kind not listed here would break the sum.
  EXPECT_EQ(GetGdiObjectCount(OBJ_PEN) + GetGdiObjectCount(OBJ_BRUSH) + GetGdiObjectCount(OBJ_FONT) +
                GetGdiObjectCount(OBJ_BITMAP) + GetGdiObjectCount(OBJ_REGION) + GetGdiObjectCount(OBJ_DC) +
                GetGdiObjectCount(OBJ_MEMDC),
            all);
}

// A face whose figures do not depend on the installed fonts.
TEST_F(WinGdi, TheFixedMetricsFontHasKnownFiguresAndDrawsBoxes) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateBitmap(60, 30, 1, 32, nullptr);
  HGDIOBJ oldBmp = SelectObject(dc, bmp);
  TRect all{0, 0, 60, 30};
  FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
  struct Case {
    int Height;
    int Ascent, Descent, Width;
  } const cases[] = {{-16, 12, 4, 8}, {16, 12, 4, 8}, {0, 12, 4, 8}, {-13, 10, 3, 6}, {-7, 6, 1, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Height);
    // Bold on purpose: the weight must not widen the characters.
    HFONT f = CreateFont(c.Height, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, FixedMetricsFontName);
    HGDIOBJ old = SelectObject(dc, f);
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    EXPECT_EQ(tm.tmAscent, c.Ascent);
    EXPECT_EQ(tm.tmDescent, c.Descent);
    EXPECT_EQ(tm.tmHeight, c.Ascent + c.Descent);
    EXPECT_EQ(tm.tmInternalLeading, 0);
    EXPECT_EQ(tm.tmAveCharWidth, c.Width);
    EXPECT_EQ(tm.tmMaxCharWidth, c.Width);
    TSize s;
    // Narrow and wide letters and a space together, which must all take the same width.
    GetTextExtentPoint32(dc, "Wil l", 5, &s);
    EXPECT_EQ(s.cx, 5 * c.Width);
    EXPECT_EQ(s.cy, c.Ascent + c.Descent);
    SelectObject(dc, old);
    DeleteObject(f);
  }
  // "A A" at (1, 2) in the 16-pixel face: two boxes of 7 x 11 on rows 3..13.
  HFONT f = CreateFont(-16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "veltrane fixed metrics");
  HGDIOBJ old = SelectObject(dc, f);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 255));
  // Cells are 8 wide, at columns 1, 9 and 17. A box fills the first 7 columns of its cell and the
  // space draws nothing, giving ink at 1 to 7 and 17 to 23.
  TextOut(dc, 1, 2, "A A", 3);
  std::string rows;
  // The 16 rows of the line, from 2 to 17: one blank, eleven with boxes down to the end of the
  // ascent, then the four of the descent, also blank. Building text rows lets a failure show the
  // picture.
  for (int y = 2; y < 18; ++y) {
    for (int x = 0; x < 26; ++x) rows += GetPixel(dc, x, y) == RGB(0, 0, 255) ? '#' : '.';
    rows += '\n';
  }
  std::string box = ".#######.........#######..\n";
  std::string none(26, '.');
  none += '\n';
  std::string expected = none;
  for (int i = 0; i < 11; ++i) expected += box;
  for (int i = 0; i < 4; ++i) expected += none;
  EXPECT_EQ(rows, expected);
  SelectObject(dc, old);
  DeleteObject(f);
  SelectObject(dc, oldBmp);
  DeleteObject(bmp);
  DeleteDC(dc);
}

TEST_F(WinGdi, NearestColourIsTheColourItselfOnEveryDevice) {
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  for (HDC dc : {screen, mem}) {
    EXPECT_EQ(GetNearestColor(dc, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(GetNearestColor(dc, RGB(255, 255, 255)), RGB(255, 255, 255));
    // A palette-relative value answers its RGB part.
    EXPECT_EQ(GetNearestColor(dc, 0x02123456), COLORREF(0x123456));
  }
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(GetNearestColor(nullptr, RGB(1, 2, 3)), CLR_INVALID);
}

// A patterned and a solid fill through a clip of two rectangles: each pixel in both takes the brush's colour
// there (the pattern from the brush origin), every other keeps its own.
TEST_F(WinGdi, FillsCoverExactlyTheirPixelsFromTheBrushOrigin) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen), patDc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 40, 30), pat = CreateCompatibleBitmap(screen, 8, 8);
  ReleaseDC(nullptr, screen);
  SelectObject(dc, bmp);
  HGDIOBJ oldPat = SelectObject(patDc, pat);
  // All 64 pixels of the tile have different colours, so a pattern shifted by even one pixel is
  // noticed.
  auto patColour = [](int x, int y) { return RGB(x * 30, y * 30, 77); };
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) SetPixel(patDc, x, y, patColour(x, y));
  // The bitmap is taken out of its DC before a brush is made from it, so it is no longer in use as
  // a drawing surface.
  SelectObject(patDc, oldPat);
  HBRUSH patterned = CreatePatternBrush(pat), solid = CreateSolidBrush(RGB(10, 200, 30));
  const COLORREF white = RGB(255, 255, 255);
  auto fillAll = [&](COLORREF c) {
    // The clip is lifted first so that the whole bitmap is filled, not just the part the last case
    // could reach.
    SelectClipRgn(dc, nullptr);
    HBRUSH b = CreateSolidBrush(c);
    TRect all{0, 0, 40, 30};
    FillRect(dc, &all, b);
    DeleteObject(b);
  };
  // A large rectangle with a square hole, so the fill has to be split into several pieces, and the
  // pattern must run on unbroken from one to the next.
  HRGN clip = CreateRectRgn(2, 1, 37, 28), hole = CreateRectRgn(10, 10, 20, 20);
  CombineRgn(clip, clip, hole, RGN_DIFF);
  // Reaches past the clip at the left, right and bottom but starts one row lower at the top, so
  // both the rectangle and the clip decide some edges.
  const TRect area{1, 2, 39, 29};
  // The expected coverage worked out pixel by pixel: in the filled rectangle, right and bottom
  // excluded, and in the clip region.
  auto inside = [&](int x, int y) {
    return x >= area.Left && x < area.Right && y >= area.Top && y < area.Bottom && PtInRegion(clip, x, y);
  };
  for (bool patternBrush : {true, false}) {
    SCOPED_TRACE(patternBrush ? "pattern" : "solid");
    fillAll(white);
    // The tile's (0, 0) falls on (3, 5). Columns left of it need a remainder that is not negative:
    // x = 2 gives -1 % 8 = -1, then + 8 makes 7, the tile's last column.
    SetBrushOrgEx(dc, 3, 5, nullptr);
    SelectClipRgn(dc, clip);
    FillRect(dc, &area, patternBrush ? patterned : solid);
    // Lifted before reading, because GetPixel does not return the colour of pixels outside the
    // clip.
    SelectClipRgn(dc, nullptr);
    int wrong = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        COLORREF want = !inside(x, y)     ? white
                        : patternBrush ? patColour(((x - 3) % 8 + 8) % 8, ((y - 5) % 8 + 8) % 8)
                                       : RGB(10, 200, 30);
        // Reports the first five wrong pixels by position and just counts the rest, which keeps a
        // total failure from printing 1200 lines.
        if (GetPixel(dc, x, y) != want && wrong++ < 5) ADD_FAILURE() << "pixel " << x << "," << y;
      }
    EXPECT_EQ(wrong, 0);
  }
  DeleteObject(clip);
  DeleteObject(hole);
  DeleteObject(patterned);
  DeleteObject(solid);
  DeleteDC(dc);
  DeleteDC(patDc);
  DeleteObject(bmp);
  DeleteObject(pat);
}
