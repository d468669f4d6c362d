/*
 * Tests colours, fonts and canvases by setting a value and reading back what the class, Windows or
 * the painted pixels then hold. The colour tests turn names and numbers into each other. The font
 * tests follow a description into a shared GDI handle, through Assign and change events, and back
 * from a handle made elsewhere. A small component carries a font, a pen and a colour through the
 * text form of a component. Canvas tests mostly paint into a MemCanvas and read single pixels with
 * at(), so coordinates at the edges matter.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "platform/Graphics.h"
#include "platform/tests/GraphicsTestKit.h"
#include "platform/Streaming.h"


TEST(GraphicsColors, NamesAndNumbersReadAndWrite) {
  struct Case {
    TColor color;
    const char* text;
  } cases[] = {
      {clBtnFace, "clBtnFace"},          {clWindowText, "clWindowText"}, {clNone, "clNone"},
      {clDefault, "clDefault"},          {clOlive, "clOlive"},           {clSilver, "clSilver"},
      {0x00123456, "$00123456"},         {TColor(0x80000019u), "$80000019"},  // a system colour without a name
      {clInfoBk, "clInfoBk"},
  };
  // Each pair is checked in both directions, so only the spelling the writer itself produces
  // belongs in this table; other accepted spellings are tested below it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ColorToString(c.color), c.text);
    EXPECT_EQ(StringToColor(c.text), c.color);
  }
  // Aliases and plain numbers are read, never written.
  EXPECT_EQ(StringToColor("clLtGray"), clSilver);
  // Names are found without regard to case.
  EXPECT_EQ(StringToColor("clbtnface"), clBtnFace);
  // 255 is 0x000000FF, and a colour keeps red in its lowest byte, so the plain number means pure
  // red.
  EXPECT_EQ(StringToColor("255"), clRed);
  EXPECT_THROW(StringToColor("clNoSuchColour"), EConvertError);
  EXPECT_EQ(clNone, 0x1FFFFFFF);
  // Going through an unsigned 32-bit type keeps the top bit from being sign-extended into the
  // upper half when the value is widened to 64 bits.
  EXPECT_EQ(UInt64(std::uint32_t(clBtnFace)), 0x8000000FULL);
}

TEST(GraphicsColors, SystemColoursResolveToTheirCurrentValue) {
  EXPECT_EQ(ColorToRGB(clBtnFace), Integer(GetSysColor(COLOR_BTNFACE)));
  EXPECT_EQ(ColorToRGB(clHighlightText), Integer(GetSysColor(COLOR_HIGHLIGHTTEXT)));
  // Only values with the top bit set are looked up. clOlive, and clNone with its 0x1FFFFFFF, have
  // that bit clear and come back unchanged.
  EXPECT_EQ(ColorToRGB(clOlive), clOlive);
  EXPECT_EQ(ColorToRGB(clNone), clNone);
}

// Height is minus size times dots per inch over 72, rounded to the nearest pixel: size 8 at 96 dpi
// is 10.67 and gives -11, size 10 at 120 dpi is 16.67 and gives -17. A negative size gives a
// positive height, so -12 at 96 dpi is 16.
TEST(GraphicsFont, SizeAndHeightFollowTheCharacterHeightRule) {
  struct Case {
    int ppi;
    Integer size;    // set
    Integer height;  // expected
  } bySize[] = {
      {96, 8, -11}, {96, 10, -13}, {96, -12, 16}, {120, 10, -17}, {72, 9, -9},
  };
  for (const Case& c : bySize) {
    SCOPED_TRACE(testing::Message() << c.ppi << " dpi, size " << c.size);
    TFont f;
    f.SetPixelsPerInch(c.ppi);
    f.SetSize(c.size);
    EXPECT_EQ(f.Height(), c.height);
    // The way back has to round as well: -13 at 96 dpi is 9.75 points and must read as 10, where
    // cutting off the fraction would give 9.
    EXPECT_EQ(f.Size(), c.size);
  }
  // A positive height is the cell: the size comes out negative.
  TFont f;
  f.SetPixelsPerInch(96);
  f.SetHeight(20);
  // 20 * 72 / 96 = 15, with the sign turned round.
  EXPECT_EQ(f.Size(), -15);
  EXPECT_EQ(f.LogFont().lfHeight, 20);
}

TEST(GraphicsFont, AssignKeepsThePointSizeAcrossResolutionsAndTellsOnce) {
  TFont screen;
  screen.SetPixelsPerInch(96);
  screen.SetName("Arial");
  screen.SetSize(10);
  screen.SetStyle({fsBold, fsItalic});
  screen.SetColor(clRed);
  screen.SetCharset(RUSSIAN_CHARSET);
  screen.SetPitch(fpFixed);

  TFont printer;
  printer.SetPixelsPerInch(600);
  int changes = 0;
  // Hooked up only after the resolution is set, so the count starts at zero for Assign.
  printer.OnChange = [&](TObject* s) {
    EXPECT_EQ(s, &printer);
    ++changes;
  };
  printer.Assign(&screen);
  // Name, size, style, colour, charset and pitch all differ, yet the listener is called once for
  // the whole copy.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(printer.Name(), "Arial");
  EXPECT_EQ(printer.Size(), 10);
  // The size is what carries over, not the pixel height: 10 points at 600 dpi is 83.3 pixels,
  // while the screen font had -13.
  EXPECT_EQ(printer.Height(), -83);
  EXPECT_EQ(printer.PixelsPerInch(), 600);
  EXPECT_TRUE(printer.Style() == (TFontStyles{fsBold, fsItalic}));
  EXPECT_EQ(printer.Color(), clRed);
  EXPECT_EQ(printer.Charset(), RUSSIAN_CHARSET);
  EXPECT_EQ(printer.Pitch(), fpFixed);

  // Setting a value it already has is no change.
  printer.SetName("Arial");
  printer.SetColor(clRed);
  EXPECT_EQ(changes, 1);
  printer.SetStyle({});
  EXPECT_EQ(changes, 2);
}

TEST(GraphicsFont, HandleDescribesTheFontAndIsRemadeAfterAChange) {
  TFont f;
  f.SetName("Courier New");
  f.SetHeight(-15);
  f.SetStyle({fsBold, fsUnderline});
  HFONT h = f.Handle();
  ASSERT_NE(h, nullptr);
  // Asking again without a change in between gives the same handle.
  EXPECT_EQ(f.Handle(), h);
  LOGFONT lf;
  // GetObject returns 0 on failure; the ASSERT stops the test before the uninitialised structure
  // is read.
  ASSERT_GT(GetObject(h, sizeof lf, &lf), 0);
  EXPECT_STREQ(lf.lfFaceName, "Courier New");
  EXPECT_EQ(lf.lfHeight, -15);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_TRUE(lf.lfUnderline);
  EXPECT_FALSE(lf.lfItalic);

  // The new style set replaces the old one, so bold has to go as italic comes.
  f.SetStyle({fsItalic});
  LOGFONT lf2;
  ASSERT_GT(GetObject(f.Handle(), sizeof lf2, &lf2), 0);
  EXPECT_TRUE(lf2.lfItalic);
  EXPECT_EQ(lf2.lfWeight, FW_NORMAL);

  // A handle from outside becomes the font's description.
  TFont g;
  // The 1 after FW_BOLD is the italic flag, which is why the style is expected to hold both.
  g.SetHandle(CreateFont(-20, 0, 0, 0, FW_BOLD, 1, 0, 0, ANSI_CHARSET, 0, 0, 0, FIXED_PITCH, "Arial"));
  EXPECT_EQ(g.Name(), "Arial");
  EXPECT_EQ(g.Height(), -20);
  EXPECT_TRUE(g.Style() == (TFontStyles{fsBold, fsItalic}));
  EXPECT_EQ(g.Charset(), ANSI_CHARSET);
  EXPECT_EQ(g.Pitch(), fpFixed);

  // A face name is kept as its description holds it: 31 characters at most, an empty one not taken.
  f.SetName(String(40, 'x'));
  // lfFaceName has room for 32 characters including the terminating zero, hence 31 of the 40.
  EXPECT_EQ(f.Name(), String(31, 'x'));
  f.SetName(String());
  EXPECT_EQ(f.Name(), String(31, 'x'));
}

// A width given by handle reaches the copies that measure with the font, until
// a copy is described anew.
TEST(GraphicsFont, ACharacterWidthGivenByHandleIsCopiedUntilTheFontChanges) {
  auto widthOf = [](TFont& f) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, f.Handle());
    TSize s{};
    GetTextExtentPoint32(dc, "ab", 2, &s);
    // The font is selected out before the DC goes, so no font handle stays tied up in a DC.
    SelectObject(dc, old);
    DeleteDC(dc);
    return s.cx;
  };
  TFont f;
  f.SetHandle(CreateFont(-13, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, FixedMetricsFontName));
  // Two characters at the 7 pixels asked for in CreateFont.
  EXPECT_EQ(widthOf(f), 14);
  TFont copy, plain;
  copy.Assign(&f);
  // The copy takes over the handle itself; the width of 7 lives there and would be lost if the
  // copy made its own font from name and height.
  EXPECT_EQ(copy.Handle(), f.Handle());
  EXPECT_EQ(widthOf(copy), 14);
  EXPECT_EQ(copy.Height(), -13);
  copy.SetStyle({fsBold});
  // The style change makes a new font from the description, which has no width, so the face falls
  // back to 6 pixels a character.
  EXPECT_EQ(widthOf(copy), 12) << "the face's own width";
  // A listener that asks for the handle while it is set gets it, and nothing is left over.
  TFont heard;
  HFONT got = nullptr;
  heard.OnChange = [&](TObject*) { got = heard.Handle(); };
  // Counted before the new font exists. The one extra font expected below is the given handle; a
  // second would mean the listener's call to Handle() had created another.
  int live = GetGdiObjectCount(OBJ_FONT);
  HFONT given = CreateFont(-20, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, FixedMetricsFontName);
  heard.SetHandle(given);
  EXPECT_EQ(got, given);
  EXPECT_EQ(GetGdiObjectCount(OBJ_FONT), live + 1);
  plain.SetName(FixedMetricsFontName);
  plain.SetHeight(-13);
  copy.Assign(&plain);
  EXPECT_EQ(widthOf(copy), 12) << "a font without a width of its own";
}

// Fonts of equal description share one handle, and whoever keys a cache by
// it hears when a change gives it up.
TEST(GraphicsFont, EqualFontsShareAHandleAndItsHoldersHearWhenItGoes) {
  TFont f1, f2;
  f1.SetName("Courier New");
  f2.SetName("Courier New");
  HFONT shared = f1.Handle();
  EXPECT_EQ(f2.Handle(), shared);
  int cache = 0;
  std::vector<HGDIOBJ> heard;
  // The address of cache only serves as the key that identifies this listener.
  AddDeleteNotify(shared, &cache, [&](HGDIOBJ o) { heard.push_back(o); });
  f2.SetSize(12);
  EXPECT_NE(f2.Handle(), shared);
  EXPECT_TRUE(heard.empty());  // f1 still holds it
  // The last holder lets go here, and the listener hears at the change itself, before a new handle
  // is asked for.
  f1.SetStyle({fsBold});
  EXPECT_EQ(heard, (std::vector<HGDIOBJ>{shared}));
  f1.Handle();
  // Making the replacement handle sends no second notice.
  EXPECT_EQ(heard.size(), 1u);
}

namespace {
// A component with a font, a pen and a colour, as controls publish them.
class TGraphicsHolder : public TComponent {
  DECLARE_CLASS(TGraphicsHolder, TComponent)
  explicit TGraphicsHolder(TComponent* owner) : TComponent(owner) {}
  // The holder owns both objects. The setters below copy into them with Assign and never keep the
  // caller's pointer, so the caller still has to free its own.
  ~TGraphicsHolder() override {
    delete FFont;
    delete FPen;
  }
  TFont* GetFont() const { return FFont; }
  void SetFont(TFont* f) { FFont->Assign(f); }
  TPen* GetPen() const { return FPen; }
  void SetPen(TPen* p) { FPen->Assign(p); }
  // Has to agree with the Default registered below, so that a colour left out of the text as the
  // default loads back as the same value.
  TColor Color = clBtnFace;

private:
  // Created along with the holder, so the getters and the Assign in the setters have an object to
  // work on from the start.
  TFont* FFont = new TFont;
  TPen* FPen = new TPen;
};
IMPLEMENT_CLASS(TGraphicsHolder, p) {
  // The two functions translate between colour names and numbers, which lets the text say clInfoBk
  // in place of a number.
  p.Prop("Color", &TGraphicsHolder::Color, &TGraphicsHolder::Color)
      .Idents(ColorIdentToInt, ColorIntToIdent)
      .Default(clBtnFace);
  p.Prop("Font", &TGraphicsHolder::GetFont, &TGraphicsHolder::SetFont);
  p.Prop("Pen", &TGraphicsHolder::GetPen, &TGraphicsHolder::SetPen);
}
}  // namespace

TEST(GraphicsFont, FormDescriptionsSpellColoursAndCharsetsByName) {
  std::unique_ptr<TGraphicsHolder> h(new TGraphicsHolder(nullptr));
  // Fills the component that is passed in; the holder has no owner, so the unique_ptr frees it.
  StringToComponent(
      "object Holder: TGraphicsHolder\n"
      "  Color = clInfoBk\n"
      "  Font.Charset = EASTEUROPE_CHARSET\n"
      "  Font.Color = clBtnText\n"
      "  Font.Height = -13\n"
      "  Font.Name = 'Arial'\n"
      "  Font.Style = [fsBold]\n"
      "  Pen.Color = clLtGray\n"
      "end\n",
      h.get());
  EXPECT_EQ(h->Color, clInfoBk);
  EXPECT_EQ(h->GetFont()->Charset(), EASTEUROPE_CHARSET);
  EXPECT_EQ(h->GetFont()->Color(), clBtnText);
  EXPECT_EQ(h->GetFont()->Height(), -13);
  EXPECT_EQ(h->GetFont()->Name(), "Arial");
  EXPECT_TRUE(h->GetFont()->Style() == TFontStyles{fsBold});
  // clLtGray is an alias of clSilver. Only the number is kept, so the text written below says
  // clSilver.
  EXPECT_EQ(h->GetPen()->Color(), clSilver);

  String text = ComponentToString(h.get());
  for (const char* line : {"Color = clInfoBk", "Font.Charset = EASTEUROPE_CHARSET", "Font.Color = clBtnText",
                           "Font.Height = -13", "Pen.Color = clSilver"})
    EXPECT_NE(text.find(line), String::npos) << line << " in\n" << text;
  // The size follows from the height and the resolution, so the height alone is written.
  EXPECT_EQ(text.find("Font.Size"), String::npos) << text;
}

TEST(GraphicsCanvas, DrawsWithItsPenBrushAndFont) {
  MemCanvas m(60, 40);
  TCanvas& c = m.canvas;
  c.Brush()->SetColor(clOlive);
  // The right and bottom edges are not part of the rectangle: pixel (9, 9) is the last one filled
  // and (10, 10) stays white.
  c.FillRect(Rect(0, 0, 10, 10));
  EXPECT_EQ(m.at(5, 5), COLORREF(clOlive));
  EXPECT_EQ(m.at(10, 10), RGB(255, 255, 255));

  c.Pen()->SetColor(clRed);
  c.Brush()->SetColor(clBlue);
  c.Rectangle(20, 0, 30, 10);
  EXPECT_EQ(m.at(20, 5), COLORREF(clRed));   // outline
  EXPECT_EQ(m.at(25, 5), COLORREF(clBlue));  // inside
  EXPECT_EQ(m.at(30, 5), RGB(255, 255, 255));

  // A change of pen while it sits in the DC takes effect at the next call.
  c.MoveTo(0, 20);
  c.Pen()->SetColor(clLime);
  c.LineTo(40, 20);
  EXPECT_EQ(m.at(10, 20), COLORREF(clLime));
  // The line stops one pixel short of its end point, but the pen position moves all the way there.
  EXPECT_EQ(c.PenPos(), Point(40, 20));

  // System colours are resolved when drawing.
  c.Brush()->SetColor(clBtnFace);
  c.FillRect(Rect(50, 30, 60, 40));
  EXPECT_EQ(m.at(55, 35), GetSysColor(COLOR_BTNFACE));

  c.SetPixels(1, 38, clPurple);
  EXPECT_EQ(c.Pixels(1, 38), clPurple);
  EXPECT_EQ(c.ClipRect(), Rect(0, 0, 60, 40));
}

TEST(GraphicsCanvas, TextIsOpaqueOnASolidBrushAndTransparentOnAClearOne) {
  // The background is neither the black of the text nor the white or yellow of the brushes, so a
  // pixel shows which of them painted it.
  MemCanvas m(120, 40, RGB(0, 128, 0));
  TCanvas& c = m.canvas;
  c.Font()->SetColor(clBlack);
  TSize ext = c.TextExtent("Wg");
  EXPECT_GT(ext.cx, 0);
  EXPECT_EQ(ext.cy, c.TextHeight("Wg"));
  EXPECT_EQ(ext.cx, c.TextWidth("Wg"));

  c.Brush()->SetColor(clWhite);
  c.TextOut(0, 0, "Wg");
  // Writing text moves the pen to the end of the text, at the same height.
  EXPECT_EQ(c.PenPos(), Point(ext.cx, 0));
  int white = 0;
  for (int x = 0; x < ext.cx; ++x) white += m.at(x, 1) == RGB(255, 255, 255);
  EXPECT_GT(white, 0) << "solid brush fills behind the text";

  c.Brush()->SetStyle(bsClear);
  c.TextOut(60, 0, "Wg");
  int filled = 0;
  for (int y = 0; y < ext.cy; ++y)
    for (int x = 60; x < 60 + ext.cx; ++x) filled += m.at(x, y) == RGB(255, 255, 255);
  EXPECT_EQ(filled, 0) << "clear brush leaves the background";

  // TextRect clips to its rectangle and fills it when the brush is solid.
  c.Brush()->SetColor(clYellow);
  // The brush was clear until its colour was set; the yellow found at (7, 39) shows that setting a
  // colour makes it solid again.
  c.TextRect(Rect(0, 20, 8, 40), 0, 20, "WWWWWW");
  // Six wide letters would run far past x = 8; the untouched green at x = 10 proves the cut.
  EXPECT_EQ(m.at(10, 30), RGB(0, 128, 0));
  EXPECT_EQ(m.at(7, 39), COLORREF(clYellow));
}

TEST(GraphicsCanvas, MixesWithRawCallsOnItsHandle) {
  MemCanvas m(30, 30);
  TCanvas& c = m.canvas;
  c.Brush()->SetColor(clRed);
  c.FillRect(Rect(0, 0, 10, 10));
  // Raw calls on the DC see the canvas's objects selected.
  HDC dc = c.Handle();
  // Asking the canvas for its handle is what selects the pen, brush and font into the DC.
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), c.Brush()->Handle());
  TRect r{10, 10, 20, 20};
  ::FillRect(dc, &r, HBRUSH(GetCurrentObject(dc, OBJ_BRUSH)));
  EXPECT_EQ(m.at(15, 15), COLORREF(clRed));
  // Refresh selects them out; the next call selects them again.
  c.Refresh();
  // The dc saved earlier is used on purpose: calling c.Handle() here would select the brush again
  // and hide what Refresh did.
  EXPECT_NE(GetCurrentObject(dc, OBJ_BRUSH), c.Brush()->Handle());
  c.FillRect(Rect(20, 20, 30, 30));
  EXPECT_EQ(m.at(25, 25), COLORREF(clRed));
}

TEST(GraphicsCanvas, RawTextCallsOnItsHandleUseTheCanvasFont) {
  MemCanvas m(200, 60);
  TCanvas& c = m.canvas;
  TSize small;
  GetTextExtentPoint32(c.Handle(), "Wg", 2, &small);
  c.Font()->SetSize(30);
  c.Font()->SetColor(clRed);
  TSize big;
  // The handle is asked for again after the font change, since that call brings the new font into
  // the DC.
  GetTextExtentPoint32(c.Handle(), "Wg", 2, &big);
  EXPECT_EQ(big.cx, c.TextWidth("Wg"));
  EXPECT_EQ(big.cy, c.TextHeight("Wg"));
  EXPECT_GT(big.cy, 2 * small.cy);

  TRect r{0, 0, 200, 60};
  // DT_CALCRECT draws nothing: it shrinks r to the text and returns the height, so r must be reset
  // before the real drawing.
  EXPECT_EQ(DrawText(c.Handle(), "Wg", 2, &r, DT_CALCRECT | DT_SINGLELINE), big.cy);
  EXPECT_EQ(r.Right, big.cx);
  // Drawn in the font's colour and size: red well below a small line's height.
  r = TRect{0, 0, 200, 60};
  DrawText(c.Handle(), "Wg", 2, &r, DT_SINGLELINE);
  int red = 0;
  // Starts two rows below a line in the default font, so red found here can only come from the
  // larger one.
  for (int y = small.cy + 2; y < big.cy; ++y)
    for (int x = 0; x < big.cx; ++x) red += m.at(x, y) == COLORREF(clRed);
  EXPECT_GT(red, 0);
}

// Layout measures text on the screen before any window exists: the font's own
// figures, and the screen DC handed back with nothing of the font left in it.
TEST(GraphicsCanvas, TextIsMeasuredOnTheScreenInTheFontAsItIs) {
  TFont font, narrow;
  font.SetName(FixedMetricsFontName);
  font.SetHeight(-16);
  narrow.SetHandle(CreateFont(-12, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, FixedMetricsFontName));
  // Makes the handle before the counts are taken; otherwise its creation during measuring would
  // look like a leaked font.
  font.Handle();
  int dcs = GetGdiObjectCount(OBJ_DC), fonts = GetGdiObjectCount(OBJ_FONT);

  // At this height a character is 8 pixels wide, so five take 40. Empty text has no width but
  // still the height of a line.
  EXPECT_EQ(ScreenTextExtent(&font, "Wil l"), (TSize{40, 16}));
  EXPECT_EQ(ScreenTextExtent(&font, ""), (TSize{0, 16}));
  EXPECT_EQ(ScreenTextExtent(&narrow, "ab"), (TSize{10, 12})) << "a width given by handle";

  struct Case {
    const char* text;
    Integer width;
    UINT flags;
    TRect want;
  } const cases[] = {
      {"ab cd", 0, 0, {0, 0, 40, 16}},
      {"ab cd", 24, DT_WORDBREAK, {0, 0, 16, 32}},
      {"a\r\nbcd", 0, 0, {0, 0, 24, 32}},
      {"&Ok", 0, 0, {0, 0, 16, 16}},
      {"&Ok", 0, DT_NOPREFIX, {0, 0, 24, 16}},
  };
  // With 8 pixels a character, a width of 24 holds three, so "ab cd" breaks after "ab" and gives
  // 16 by 32. The ampersand marks the next letter and takes no room, 16 pixels for "Ok", unless
  // DT_NOPREFIX makes it a character and the width 24.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ScreenTextRect(&font, c.text, c.width, c.flags), c.want);
  }
  EXPECT_EQ(GetGdiObjectCount(OBJ_DC), dcs);
  EXPECT_EQ(GetGdiObjectCount(OBJ_FONT), fonts);
  // The font must survive the measuring: the screen DC is given back, the font's handle is not
  // deleted with it.
  EXPECT_EQ(GetObjectType(font.Handle()), DWORD(OBJ_FONT));
}

TEST(GraphicsCanvas, WithoutAHandleItRefusesToDraw) {
  TCanvas c;
  try {
    c.FillRect(Rect(0, 0, 1, 1));
    FAIL() << "no exception";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message(), "Canvas does not allow drawing");
  }
  // The refused call must not leave a handle behind either.
  EXPECT_FALSE(c.HandleAllocated());
}

TEST(GraphicsCanvas, TellsBeforeAndAfterEveryDrawingCall) {
  MemCanvas m(20, 20);
  std::vector<String> events;
  m.canvas.OnChanging = [&](TObject*) { events.push_back("changing"); };
  m.canvas.OnChange = [&](TObject*) { events.push_back("change"); };
  m.canvas.Ellipse(0, 0, 10, 10);
  m.canvas.TextWidth("x");  // measuring is no change
  m.canvas.DrawFocusRect(Rect(0, 0, 5, 5));
  // Two pairs for the ellipse and the focus rectangle, each in order, and none for TextWidth.
  EXPECT_EQ(events, (std::vector<String>{"changing", "change", "changing", "change"}));
}

TEST(GraphicsCanvas, CopyRectUsesTheCopyMode) {
  MemCanvas src(10, 10, RGB(0, 0, 255));
  MemCanvas dst(10, 10, RGB(255, 255, 255));
  dst.canvas.CopyRect(Rect(0, 0, 5, 5), &src.canvas, Rect(0, 0, 5, 5));
  // Without a mode set, the source simply replaces the target. Only the 5 by 5 corner is copied,
  // so (7, 7) is still white for the next step.
  EXPECT_EQ(dst.at(2, 2), RGB(0, 0, 255));
  dst.canvas.SetCopyMode(cmSrcInvert);
  dst.canvas.CopyRect(Rect(0, 0, 10, 10), &src.canvas, Rect(0, 0, 10, 10));
  // cmSrcInvert combines source and target by exclusive or: blue on blue gives black, and blue on
  // the white at (7, 7) gives yellow.
  EXPECT_EQ(dst.at(2, 2), RGB(0, 0, 0));
  EXPECT_EQ(dst.at(7, 7), RGB(255, 255, 0));
}

TEST(GraphicsCanvas, LockIsCountedAndExcludesOtherThreads) {
  TCanvas c;
  c.Lock();
  // The same thread may lock again without blocking; each Lock needs its own Unlock.
  c.Lock();
  EXPECT_EQ(c.LockCount(), 2);
  bool other = true;
  // TryLock, because a plain Lock would wait for this thread while it waits in join, and neither
  // would go on.
  std::thread t([&] { other = c.TryLock(); });
  t.join();
  EXPECT_FALSE(other);
  c.Unlock();
  c.Unlock();
  EXPECT_EQ(c.LockCount(), 0);
  std::thread t2([&] {
    other = c.TryLock();
    // The thread that got the lock gives it back before it ends, so the canvas is not destroyed
    // while locked.
    if (other) c.Unlock();
  });
  t2.join();
  EXPECT_TRUE(other);
}
