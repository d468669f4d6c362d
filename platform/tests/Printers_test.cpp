/*
 * Prints through TPrinter to the PDF file printer and judges the result from outside, by running
 * the poppler tools on the file and measuring the rendered pixels. Drawing is done at 300 dots per
 * inch and mostly rendered at 100, so expected positions are the drawn ones divided by three.
 * Further tests cover the device mode, the device capabilities, the state of a job and the naming
 * of output files. The fixture installs a fresh printer for each test and puts the former one back
 * afterwards. Checks that need a missing tool are skipped.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>

#include "platform/IniFiles.h"
#include "platform/Printers.h"
#include "platform/SysUtils.h"
#include "platform/tests/TestFiles.h"

namespace {

// The shell's "command -v" exits with 0 only when the tool is found, and its output is discarded.
bool HaveTool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Returns what the command writes to standard output. The exit status is dropped, so a failed
// command shows only as empty or short output.
std::string Shell(const std::string& cmd) {
  std::string out;
  if (FILE* f = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
  }
  return out;
}

// A grey page image as pdftoppm renders it.
struct Gray {
  int W = 0, H = 0;
  std::string Px;
  // The cast to unsigned char matters: with a signed char, light pixels from 128 up would turn
  // negative and count as dark. Coordinates are not checked against the size.
  int At(int x, int y) const { return static_cast<unsigned char>(Px[size_t(y) * W + x]); }
  bool Dark(int x, int y) const { return At(x, y) < 128; }
  // Smallest box around the dark pixels within the given area, with right and bottom exclusive. If
  // nothing is dark, Left stays at the maximum and Right at the minimum, so callers detect an
  // empty result by Left not being below Right.
  TRect DarkBox(const TRect& in) const {
    TRect b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int y = in.Top; y < in.Bottom; ++y)
      for (int x = in.Left; x < in.Right; ++x)
        if (Dark(x, y)) b = {std::min(b.Left, x), std::min(b.Top, y), std::max(b.Right, x + 1), std::max(b.Bottom, y + 1)};
    return b;
  }
};

// Renders one page to a grey PGM file beside the PDF and loads it; -singlefile keeps the page
// number out of the file name. A failed rendering gives an image of width 0, which callers must
// check before reading pixels. If VELTRANE_PNG_DIR is set, the PDF and a PNG of the page are also
// copied there under pngName for looking at.
Gray RenderPage(const std::string& pdf, int page, int dpi, const std::string& pngName) {
  std::string base = pdf + "-page";
  Shell("pdftoppm -gray -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " + std::to_string(page) +
      " -singlefile '" + pdf + "' '" + base + "'");
  if (const char* dir = std::getenv("VELTRANE_PNG_DIR"))
    Shell("cp '" + pdf + "' '" + std::string(dir) + "/" + pngName + ".pdf'; pdftoppm -png -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " + std::to_string(page) +
        " -singlefile '" + pdf + "' '" + std::string(dir) + "/" + pngName + "'");
  std::string data = ReadTextFile(base + ".pgm");
  Gray g;
  int maxv = 0, used = 0;
  // %n stores how many characters the header took and is not counted in the result of 3. One more
  // character, the white space after the maximum value, is skipped before the pixels: for "P5 827
  // 1169 255" used is 15 and the pixels start at 16.
  if (std::sscanf(data.c_str(), "P5 %d %d %d%n", &g.W, &g.H, &maxv, &used) == 3) g.Px = data.substr(size_t(used) + 1);
  // An incomplete image is thrown away whole, so that no later read goes past the pixels that did
  // arrive.
  if (g.Px.size() < size_t(g.W) * g.H) g = Gray{};
  return g;
}

struct PageSize {
  double W = 0, H = 0;
};

// Page sizes in points as they lie (rotation applied).
std::vector<PageSize> PdfPageSizes(const std::string& pdf, int last) {
  // With a page range pdfinfo prints a size line and a rotation line for each page. The result has
  // one entry per requested page, and a page that is not reported keeps 0 by 0.
  std::string info = Shell("pdfinfo -f 1 -l " + std::to_string(last) + " '" + pdf + "'");
  std::vector<PageSize> sizes(static_cast<size_t>(last));
  std::regex sizeRe(R"(Page\s+(\d+) size:\s+([\d.]+) x ([\d.]+) pts)"), rotRe(R"(Page\s+(\d+) rot:\s+(\d+))");
  for (std::sregex_iterator i(info.begin(), info.end(), sizeRe), e; i != e; ++i) {
    size_t n = std::stoul((*i)[1]) - 1;
    if (n < sizes.size()) sizes[n] = {std::stod((*i)[2]), std::stod((*i)[3])};
  }
  for (std::sregex_iterator i(info.begin(), info.end(), rotRe), e; i != e; ++i) {
    size_t n = std::stoul((*i)[1]) - 1;
    // A quarter turn either way, 90 or 270, leaves 90 as the remainder and swaps the sides: 612 x
    // 792 turned by 90 becomes 792 x 612. The sizes must therefore have been read first.
    if (n < sizes.size() && std::stoi((*i)[2]) % 180 == 90) std::swap(sizes[n].W, sizes[n].H);
  }
  return sizes;
}

// Gives -1 when pdfinfo prints no page count, for example because the file cannot be read.
int PdfPageCount(const std::string& pdf) {
  std::smatch m;
  std::string info = Shell("pdfinfo '" + pdf + "'");
  return std::regex_search(info, m, std::regex(R"(Pages:\s+(\d+))")) ? std::stoi(m[1]) : -1;
}

// Each test runs with its own printer, installed as the program's global one and set to the PDF
// file printer. The former printer is restored before the test's own is deleted, so the global
// never refers to a deleted object.
class PrintersTest : public ::testing::Test {
protected:
  void SetUp() override {
    FPrinter = new TPrinter;
    FOld = ::SetPrinter(FPrinter);
    FPrinter->SetPrinterIndex(FPrinter->Printers()->IndexOf(SPdfPrinterName));
  }
  void TearDown() override {
    ::SetPrinter(FOld);
    delete FPrinter;
  }

  // Starts from the current mode but flags only paper and orientation, so that applying the result
  // leaves the other settings alone.
  DEVMODE Paper(short code, short orientation) {
    DEVMODE dm = FPrinter->DeviceMode();
    dm.dmFields = DM_PAPERSIZE | DM_ORIENTATION;
    dm.dmPaperSize = code;
    dm.dmOrientation = orientation;
    return dm;
  }

  TPrinter* FPrinter = nullptr;
  TPrinter* FOld = nullptr;
  TTestDir FDir;
};

TEST_F(PrintersTest, PdfPrinterIsAlwaysListedAndTheIndexIsChecked) {
  EXPECT_GE(FPrinter->Printers()->IndexOf(SPdfPrinterName), 0);
  // -1 is a request, not an index: it selects some listed printer, and what reads back is a real
  // index. Any other value outside the list, such as the count or -2, is refused.
  FPrinter->SetPrinterIndex(-1);
  EXPECT_GE(FPrinter->PrinterIndex(), 0);
  EXPECT_THROW(FPrinter->SetPrinterIndex(FPrinter->Printers()->Count()), EPrinter);
  EXPECT_THROW(FPrinter->SetPrinterIndex(-2), EPrinter);
}

TEST_F(PrintersTest, HelloPageBecomesOnePdfPageWithTheTextWhereItWasDrawn) {
  if (!HaveTool("pdftoppm") || !HaveTool("pdfinfo")) GTEST_SKIP() << "poppler tools missing";
  std::string file = FDir.File("hello.pdf");
  FPrinter->SetFileName(file);
  FPrinter->SetTitle("Hello test");
  FPrinter->BeginDoc();
  TCanvas* c = FPrinter->Canvas();
  c->Pen()->SetWidth(9);
  // A clear brush leaves the inside of the rectangle and the background of the text unpainted, so
  // the only dark pixels there are the letters.
  c->Brush()->SetStyle(bsClear);
  c->Rectangle(300, 300, 1500, 900);
  c->Font()->SetName("Arial");
  c->Font()->SetSize(36);
  c->TextOut(450, 500, "Hello");
  // Measured with the font the text was drawn in; the extent gives the expected right and bottom
  // limits of the text below.
  TSize ext = c->TextExtent("Hello");
  FPrinter->EndDoc();

  ASSERT_TRUE(FileExists(file));
  EXPECT_EQ(FPrinter->OutputFileName(), file);
  EXPECT_EQ(PdfPageCount(file), 1);
  // 100 dots per inch: a third of the printer's pixels.
  Gray g = RenderPage(file, 1, 100, "printer-hello");
  ASSERT_GT(g.W, 0);
  // The rectangle from 300,300 to 1500,900 lands on 100,100 to 500,300, and its 9 pixel pen
  // becomes 3 pixels wide.
  EXPECT_TRUE(g.Dark(100, 200)) << "left edge of the rectangle";
  EXPECT_TRUE(g.Dark(300, 299)) << "bottom edge of the rectangle";
  EXPECT_FALSE(g.Dark(520, 200)) << "right of the rectangle";
  // The search area lies 4 pixels inside the frame, so the pen strokes cannot be taken for text.
  TRect text = g.DarkBox({104, 104, 496, 296});
  ASSERT_LT(text.Left, text.Right) << "no text drawn";
  EXPECT_NEAR(text.Left, 150, 4);
  EXPECT_NEAR(text.Right, (450 + ext.cx) / 3.0, 6);
  // The text cell starts at 500 / 3, about 166.7, and letters do not fill their cell. Top and
  // bottom are therefore only bounded, while the left edge is expected near 450 / 3 = 150.
  EXPECT_GE(text.Top, 166);
  EXPECT_LE(text.Bottom, (500 + ext.cy) / 3.0 + 2);
  // At least half the cell height must be covered, which a stray dot or a thin line would not
  // reach.
  EXPECT_GT(text.Bottom - text.Top, ext.cy / 3 / 2);
  if (HaveTool("pdftotext")) {
    // Finding the word proves that it is stored as text and not just as a picture of the letters.
    EXPECT_NE(Shell("pdftotext '" + file + "' -").find("Hello"), std::string::npos);
  }
}

TEST_F(PrintersTest, TextKeepsItsUnderlineColourAndBackground) {
  if (!HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm missing";
  std::string file = FDir.File("styles.pdf");
  FPrinter->SetFileName(file);
  FPrinter->BeginDoc();
  TCanvas* c = FPrinter->Canvas();
  c->Font()->SetName("Arial");
  c->Font()->SetSize(24);
  c->Font()->SetStyle(TFontStyles{fsUnderline});
  c->Font()->SetColor(clRed);
  c->Brush()->SetStyle(bsClear);
  c->TextOut(300, 300, "Underlined");
  // The width has to be taken before the style and brush change for the second text, because it
  // places the right end of the underline.
  TSize under = c->TextExtent("Underlined");
  c->Font()->SetStyle(TFontStyles{});
  c->Font()->SetColor(clBlack);
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clYellow);
  c->TextOut(300, 600, "On yellow");
  FPrinter->EndDoc();
  Gray g = RenderPage(file, 1, 100, "printer-styles");
  ASSERT_GT(g.W, 0);
  // Some row just below the letters is dark (red) across the whole text.
  int left = 100, right = (300 + under.cx) / 3;
  int row = -1;
  // Looks from the middle of the text cell to just below it for a row that is dark over nine
  // tenths of the width. Letters alone leave gaps, so only an underline gets there. The limit of
  // 160 instead of 128 allows for red being lighter than black and for softened edges.
  for (int y = 100 + under.cy / 3 / 2; y < 100 + under.cy / 3 + 3 && row < 0; ++y) {
    int dark = 0;
    for (int x = left; x < right; ++x) dark += g.At(x, y) < 160;
    if (dark >= (right - left) * 9 / 10) row = y;
  }
  ASSERT_GE(row, 0) << "underline";
  // It spans the text and no more.
  EXPECT_GT(g.At(left - 6, row), 240);
  EXPECT_GT(g.At(right + 6, row), 240);
  // The text cell is filled with the background colour (yellow is light grey in grey).
  EXPECT_NEAR(g.At(101, 201), 226, 8);
}

// Shapes go to the file as shapes, the rest as pictures with what they left
// untouched see-through; later drawing covers earlier drawing either way.
TEST_F(PrintersTest, LaterDrawingCoversEarlierWhateverItIsMadeOf) {
  if (!HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm missing";
  std::string file = FDir.File("order.pdf");
  FPrinter->SetFileName(file);
  FPrinter->BeginDoc();
  TCanvas* c = FPrinter->Canvas();
  c->Brush()->SetColor(clSilver);
  c->FillRect(Rect(300, 300, 1500, 1500));
  c->Brush()->SetColor(clBlack);
  // The arc runs counter-clockwise from three o'clock to twelve o'clock around 900,900, so only
  // the upper right quarter is filled. The rest of its box must stay see-through.
  c->Pie(600, 600, 1200, 1200, 1200, 900, 900, 600);  // a quarter drawn by our GDI
  c->Brush()->SetColor(clGray);
  c->Ellipse(600, 1300, 900, 1450);
  c->Brush()->SetColor(clWhite);
  c->FillRect(Rect(840, 840, 960, 960));
  TBitmap picture;
  picture.SetWidth(10);
  picture.SetHeight(10);
  picture.Canvas()->Brush()->SetColor(clBlue);
  picture.Canvas()->FillRect(Rect(0, 0, 10, 10));
  // The 10 x 10 bitmap is stretched onto 1200,300 to 1500,600, which is 400,100 to 500,200 in the
  // rendering, inside the silver area.
  c->StretchDraw(Rect(1200, 300, 1500, 600), &picture);
  c->Pen()->SetColor(clBlack);
  c->Pen()->SetWidth(30);
  c->MoveTo(300, 1800);
  c->LineTo(1500, 1800);
  FPrinter->EndDoc();
  Gray g = RenderPage(file, 1, 100, "printer-order");
  ASSERT_GT(g.W, 0);
  EXPECT_NEAR(g.At(150, 150), 192, 8) << "silver fill";
  // The pie's box covers 200 to 400 both ways. This point and the next lie in the box but outside
  // the quarter, so the silver of 192 has to show through.
  EXPECT_NEAR(g.At(205, 205), 192, 8) << "the pie's box shows the fill beneath";
  EXPECT_NEAR(g.At(250, 350), 192, 8) << "the pie's box shows the fill beneath";
  EXPECT_LT(g.At(330, 260), 60) << "the pie";
  EXPECT_NEAR(g.At(250, 458), 128, 8) << "the ellipse";
  // Just inside the ellipse's bounding box but outside its curve, so a box filled by mistake would
  // show here.
  EXPECT_NEAR(g.At(203, 436), 192, 8) << "the ellipse's corner";
  // The white square covers 280 to 320 both ways, over the centre of the pie at 300,300, so it
  // must hide the black drawn earlier.
  EXPECT_GT(g.At(300, 300), 240) << "white square over the ellipse";
  // The 30 pixel pen centred on 1800 becomes 10 pixels around row 600, about 595 to 605, so row
  // 590 is still blank.
  EXPECT_LT(g.At(400, 600), 60) << "thick line";
  EXPECT_GT(g.At(400, 590), 240) << "above the line";
  EXPECT_GT(g.At(550, 300), 240) << "outside everything";
  // Pure blue in grey is about 0.114 x 255 = 29.
  EXPECT_NEAR(g.At(450, 150), 29, 8) << "the picture (blue)";
  EXPECT_NEAR(g.At(450, 210), 192, 8) << "below the picture";
}

TEST_F(PrintersTest, PaperChangedInsideAJobLaysOutTheNextPage) {
  if (!HaveTool("pdfinfo")) GTEST_SKIP() << "pdfinfo missing";
  std::string file = FDir.File("two.pdf");
  FPrinter->SetFileName(file);
  FPrinter->SetDeviceMode(Paper(DMPAPER_A4, DMORIENT_PORTRAIT));
  FPrinter->BeginDoc();
  Integer a4Width = FPrinter->PageWidth();
  FPrinter->Canvas()->TextOut(100, 100, "A4");
  // The page being drawn keeps its sheet; the next one takes the new.
  DEVMODE letter = Paper(DMPAPER_LETTER, DMORIENT_LANDSCAPE);
  // Resetting keeps the same handle. The new orientation can be read at once, but the page
  // measures change only with NewPage.
  EXPECT_EQ(ResetDC(FPrinter->Handle(), &letter), FPrinter->Handle());
  EXPECT_EQ(FPrinter->PageWidth(), a4Width);
  EXPECT_EQ(FPrinter->Orientation(), poLandscape);
  FPrinter->NewPage();
  EXPECT_EQ(FPrinter->PageNumber(), 2);
  EXPECT_EQ(FPrinter->PageWidth(), 3300);  // 11 inches at 300 per inch
  EXPECT_EQ(GetDeviceCaps(FPrinter->Handle(), VERTRES), 2550);
  FPrinter->Canvas()->TextOut(100, 100, "Letter");
  FPrinter->EndDoc();

  EXPECT_EQ(PdfPageCount(file), 2);
  std::vector<PageSize> s = PdfPageSizes(file, 2);
  // Sizes are in points, 72 to the inch: A4 is 595.3 x 841.9 and a landscape Letter sheet is 11 x
  // 72 = 792 by 8.5 x 72 = 612.
  EXPECT_NEAR(s[0].W, 595.3, 1.0);
  EXPECT_NEAR(s[0].H, 841.9, 1.0);
  EXPECT_NEAR(s[1].W, 792, 1.0);
  EXPECT_NEAR(s[1].H, 612, 1.0);
  // Returns instead of skipping, so that the checks already made still count as a passed test.
  if (!HaveTool("pdftoppm")) return;
  // The landscape page is drawn upright: its text near its top left corner.
  Gray g = RenderPage(file, 2, 60, "printer-letter-landscape");
  ASSERT_GT(g.W, g.H);
  // At 60 dots per inch the text drawn at 100,100 starts at 100 x 60 / 300 = 20.
  TRect text = g.DarkBox({0, 0, g.W, g.H});
  EXPECT_NEAR(text.Left, 20, 3);
  EXPECT_GE(text.Top, 20);
  EXPECT_LT(text.Bottom, 40);
}

// One device mode to apply and the values expected afterwards. Fields says which of the given
// values count; lengths and widths are in tenths of a millimetre.
struct ModeCase {
  const char* Name;
  DWORD Fields;
  short Paper, Orientation, Length, Width, Copies, Source;
  // What reads back.
  short WantPaper, WantOrientation, WantLength, WantWidth, WantCopies;
};

TEST_F(PrintersTest, DeviceModeAppliedIsReadBackAndRefusedFieldsKeepTheirValue) {
  const ModeCase cases[] = {
      {"A3 landscape, 3 copies", DM_PAPERSIZE | DM_ORIENTATION | DM_COPIES, DMPAPER_A3, DMORIENT_LANDSCAPE, 0, 0, 3,
       0, DMPAPER_A3, DMORIENT_LANDSCAPE, 4200, 2970, 3},
      {"Legal", DM_PAPERSIZE, DMPAPER_LEGAL, 0, 0, 0, 0, 0, DMPAPER_LEGAL, DMORIENT_PORTRAIT, 3556, 2159, 1},
      {"custom sheet", DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH, DMPAPER_USER, 0, 1000, 1500, 0, 0,
       DMPAPER_USER, DMORIENT_PORTRAIT, 1000, 1500, 1},
      {"unknown paper code", DM_PAPERSIZE, 999, 0, 0, 0, 0, 0, DMPAPER_A4, DMORIENT_PORTRAIT, 2970, 2100, 1},
      {"custom sheet too small", DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH, DMPAPER_USER, 0, 20, 20, 0, 0,
       DMPAPER_A4, DMORIENT_PORTRAIT, 2970, 2100, 1},
      {"bad orientation and copies", DM_ORIENTATION | DM_COPIES, 0, 7, 0, 0, 0, 0, DMPAPER_A4, DMORIENT_PORTRAIT,
       2970, 2100, 1},
      {"fields not flagged", DM_COPIES, DMPAPER_A5, DMORIENT_LANDSCAPE, 0, 0, 2, 0, DMPAPER_A4, DMORIENT_PORTRAIT,
       2970, 2100, 2},
      {"a bin the printer lacks", DM_DEFAULTSOURCE | DM_PAPERSIZE, DMPAPER_A5, 0, 0, 0, 0, DMBIN_MANUAL, DMPAPER_A5,
       DMORIENT_PORTRAIT, 2100, 1480, 1},
  };
  char device[80], driver[80], port[80];
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Selecting the printer again brings back its defaults, A4 portrait with one copy. Without
    // this the next case would start from the mode the last one left, and refused fields would
    // keep the wrong values.
    FPrinter->SetPrinterIndex(FPrinter->Printers()->IndexOf(SPdfPrinterName));
    HGLOBAL h = nullptr;
    FPrinter->GetPrinter(device, driver, port, h);
    EXPECT_STREQ(device, SPdfPrinterName);
    auto* dm = static_cast<DEVMODE*>(GlobalLock(h));
    ASSERT_NE(dm, nullptr);
    // Replaces the flags that came with the mode, so that only the fields the case names are taken
    // over. The values are written in either way, which is what the case with unflagged fields
    // relies on.
    dm->dmFields = c.Fields;
    dm->dmPaperSize = c.Paper;
    dm->dmOrientation = c.Orientation;
    dm->dmPaperLength = c.Length;
    dm->dmPaperWidth = c.Width;
    dm->dmCopies = c.Copies;
    dm->dmDefaultSource = c.Source;
    GlobalUnlock(h);
    FPrinter->SetPrinter(device, driver, port, h);

    // Read back through a second handle, so the values come from the printer and not from the
    // block that was just filled in.
    HGLOBAL back = nullptr;
    FPrinter->GetPrinter(device, driver, port, back);
    auto* r = static_cast<DEVMODE*>(GlobalLock(back));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->dmPaperSize, c.WantPaper);
    EXPECT_EQ(r->dmOrientation, c.WantOrientation);
    EXPECT_EQ(r->dmPaperLength, c.WantLength);
    EXPECT_EQ(r->dmPaperWidth, c.WantWidth);
    EXPECT_EQ(r->dmCopies, c.WantCopies);
    EXPECT_EQ(r->dmDefaultSource, DMBIN_AUTO);  // the only bin of the PDF file printer
    EXPECT_TRUE(r->dmFields & DM_PAPERSIZE);
    GlobalUnlock(back);
    EXPECT_EQ(FPrinter->Copies(), c.WantCopies);
    EXPECT_EQ(FPrinter->Orientation(), c.WantOrientation == DMORIENT_LANDSCAPE ? poLandscape : poPortrait);
    // The page follows the sheet as it lies.
    int across = c.WantOrientation == DMORIENT_LANDSCAPE ? c.WantLength : c.WantWidth;
    EXPECT_EQ(GetDeviceCaps(FPrinter->Handle(), PHYSICALWIDTH), std::lround(across / 254.0 * 300));
  }
  EXPECT_THROW(FPrinter->SetPrinter("No such printer", "", "", nullptr), EPrinter);

  // The same rules without selecting anything.
  EXPECT_EQ(DocumentProperties(nullptr, nullptr, SPdfPrinterName, nullptr, nullptr, 0), LONG(sizeof(DEVMODE)));
  DEVMODE in = FPrinter->DeviceMode(), out;
  in.dmFields = DM_PAPERSIZE | DM_ORIENTATION;
  in.dmPaperSize = DMPAPER_LETTER;
  // 9 is no orientation. It must be refused on its own while the Letter size in the same call is
  // accepted.
  in.dmOrientation = 9;
  EXPECT_EQ(DocumentProperties(nullptr, nullptr, SPdfPrinterName, &out, &in, DM_OUT_BUFFER | DM_IN_BUFFER), IDOK);
  EXPECT_EQ(out.dmPaperSize, DMPAPER_LETTER);
  EXPECT_EQ(out.dmPaperWidth, 2159);
  EXPECT_EQ(out.dmOrientation, DMORIENT_PORTRAIT);
  EXPECT_STREQ(out.dmDeviceName, SPdfPrinterName);
  EXPECT_EQ(DocumentProperties(nullptr, nullptr, "No such printer", &out, nullptr, DM_OUT_BUFFER), -1);
}

TEST_F(PrintersTest, DeviceCapsAgreeWithEachOtherAndWithThePage) {
  for (short orientation : {DMORIENT_PORTRAIT, DMORIENT_LANDSCAPE}) {
    SCOPED_TRACE(orientation);
    FPrinter->SetDeviceMode(Paper(DMPAPER_A4, orientation));
    // Fetched after the mode is set, since the measures below belong to the new sheet.
    HDC dc = FPrinter->Handle();
    int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    int physW = GetDeviceCaps(dc, PHYSICALWIDTH), physH = GetDeviceCaps(dc, PHYSICALHEIGHT);
    int w = GetDeviceCaps(dc, HORZRES), h = GetDeviceCaps(dc, VERTRES);
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(dpiX, 300);
    EXPECT_EQ(dpiY, 300);
    bool land = orientation == DMORIENT_LANDSCAPE;
    // The sheet is given in millimetres: A4 portrait is 210 / 25.4 x 300 = 2480 pixels wide and
    // 3508 high, and landscape exchanges the two.
    EXPECT_EQ(physW, std::lround((land ? 297 : 210) / 25.4 * dpiX));
    EXPECT_EQ(physH, std::lround((land ? 210 : 297) / 25.4 * dpiY));
    EXPECT_EQ(w, FPrinter->PageWidth());
    EXPECT_EQ(h, FPrinter->PageHeight());
    EXPECT_LE(GetDeviceCaps(dc, PHYSICALOFFSETX) + w, physW);
    EXPECT_LE(GetDeviceCaps(dc, PHYSICALOFFSETY) + h, physH);
    EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), std::lround(w * 25.4 / dpiX));
    EXPECT_EQ(GetDeviceCaps(dc, VERTSIZE), std::lround(h * 25.4 / dpiY));
    TPoint phys{}, offset{};
    // The older escape calls have to report the same page size and offset as the device
    // capabilities.
    EXPECT_GT(Escape(dc, GETPHYSPAGESIZE, 0, nullptr, &phys), 0);
    EXPECT_GT(Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset), 0);
    EXPECT_EQ(phys.X, physW);
    EXPECT_EQ(phys.Y, physH);
    EXPECT_EQ(offset.X, GetDeviceCaps(dc, PHYSICALOFFSETX));
    // The canvas clips to the printable area and sizes fonts for the printer.
    TRect clip = FPrinter->Canvas()->ClipRect();
    EXPECT_EQ(clip.Right, w);
    EXPECT_EQ(clip.Bottom, h);
    FPrinter->Canvas()->Font()->SetSize(12);
    // 12 points at 300 per inch are 12 x 300 / 72 = 50 pixels. The negative sign marks a character
    // height, not a cell height.
    EXPECT_EQ(FPrinter->Canvas()->Font()->Height(), -50);
  }
}

TEST_F(PrintersTest, PaperAndBinListsComeWithNamesAndSizes) {
  const char* dev = SPdfPrinterName;
  // A null buffer only asks for the number of entries. That number must be the same for codes,
  // names and sizes, because the three lists are matched by position and the buffers are sized
  // from it.
  int papers = DeviceCapabilities(dev, "", DC_PAPERS, nullptr);
  ASSERT_GT(papers, 10);
  EXPECT_EQ(DeviceCapabilities(dev, "", DC_PAPERNAMES, nullptr), papers);
  EXPECT_EQ(DeviceCapabilities(dev, "", DC_PAPERSIZE, nullptr), papers);
  std::vector<WORD> codes(static_cast<size_t>(papers));
  std::vector<char> names(size_t(papers) * CCHPAPERNAME);
  std::vector<TPoint> sizes(static_cast<size_t>(papers));
  DeviceCapabilities(dev, "", DC_PAPERS, reinterpret_cast<LPSTR>(codes.data()));
  DeviceCapabilities(dev, "", DC_PAPERNAMES, names.data());
  DeviceCapabilities(dev, "", DC_PAPERSIZE, reinterpret_cast<LPSTR>(sizes.data()));
  struct {
    WORD Code;
    const char* Name;
    LONG W, H;
  } want[] = {{DMPAPER_LETTER, "Letter", 2159, 2794}, {DMPAPER_LEGAL, "Legal", 2159, 3556},
              {DMPAPER_A3, "A3", 2970, 4200},         {DMPAPER_A4, "A4", 2100, 2970},
              {DMPAPER_A5, "A5", 1480, 2100},         {DMPAPER_B5, "B5", 1820, 2570},
              {DMPAPER_ENV_DL, "Envelope DL", 1100, 2200}};
  for (const auto& w : want) {
    SCOPED_TRACE(w.Name);
    // The position of the code finds the name and the size too. Names lie in fixed slots of
    // CCHPAPERNAME characters, so the name of paper i starts at i * CCHPAPERNAME.
    auto it = std::find(codes.begin(), codes.end(), w.Code);
    ASSERT_NE(it, codes.end());
    size_t i = size_t(it - codes.begin());
    EXPECT_STREQ(&names[i * CCHPAPERNAME], w.Name);
    EXPECT_EQ(sizes[i].X, w.W);
    EXPECT_EQ(sizes[i].Y, w.H);
  }
  int bins = DeviceCapabilities(dev, "", DC_BINS, nullptr);
  ASSERT_GE(bins, 1);
  EXPECT_EQ(DeviceCapabilities(dev, "", DC_BINNAMES, nullptr), bins);
  std::vector<WORD> binCodes(static_cast<size_t>(bins));
  std::vector<char> binNames(size_t(bins) * CCHBINNAME);
  DeviceCapabilities(dev, "", DC_BINS, reinterpret_cast<LPSTR>(binCodes.data()));
  DeviceCapabilities(dev, "", DC_BINNAMES, binNames.data());
  EXPECT_EQ(binCodes[0], DMBIN_AUTO);
  EXPECT_STRNE(&binNames[0], "");
  EXPECT_EQ(DeviceCapabilities("No such printer", "", DC_PAPERS, nullptr), -1);
}

TEST_F(PrintersTest, JobStateIsCheckedAndAnAbortedJobWritesNothing) {
  std::string file = FDir.File("aborted.pdf");
  // An earlier file under the same name shows whether the aborted job touched its target.
  WriteTextFile(file, "earlier");
  FPrinter->SetFileName(file);
  // Pages can be turned and a job ended only while one is running; in turn a running job refuses a
  // second start and a change of printer.
  EXPECT_THROW(FPrinter->NewPage(), EPrinter);
  EXPECT_THROW(FPrinter->EndDoc(), EPrinter);
  FPrinter->BeginDoc();
  EXPECT_TRUE(FPrinter->Printing());
  EXPECT_EQ(FPrinter->PageNumber(), 1);
  EXPECT_THROW(FPrinter->BeginDoc(), EPrinter);
  EXPECT_THROW(FPrinter->SetPrinterIndex(0), EPrinter);
  FPrinter->Canvas()->TextOut(10, 10, "never printed");
  FPrinter->NewPage();
  TCanvas* Clipped = FPrinter->Canvas();
  HRGN Small = CreateRectRgn(0, 0, 5, 5);
  SelectClipRgn(Clipped->Handle(), Small);
  // As in the Windows API, the clip works on a copy, so the region can be deleted while the clip
  // is still in force.
  DeleteObject(Small);
  Clipped->TextOut(10, 10, "never printed either");
  FPrinter->Abort();
  EXPECT_TRUE(FPrinter->Aborted());
  EXPECT_FALSE(FPrinter->Printing());
  EXPECT_EQ(ReadTextFile(file), "earlier");
  // The next job starts afresh, without the clip the aborted one left.
  FPrinter->BeginDoc();
  // The aborted mark lasts until the next job begins.
  EXPECT_FALSE(FPrinter->Aborted());
  TRect Box{};
  GetClipBox(FPrinter->Canvas()->Handle(), &Box);
  EXPECT_EQ(Box.Right, FPrinter->PageWidth());
  EXPECT_EQ(Box.Bottom, FPrinter->PageHeight());
  FPrinter->Canvas()->TextOut(400, 400, "printed");
  FPrinter->EndDoc();
  EXPECT_EQ(ReadTextFile(file).substr(0, 5), "%PDF-");
  if (HaveTool("pdftotext")) { EXPECT_NE(Shell("pdftotext '" + file + "' -").find("printed"), std::string::npos); }
}

TEST_F(PrintersTest, OutputNameIsWindows1252LikeEveryFileNameGiven) {
  // "é" is one byte here and two in the file system's name.
  String file = FDir.File("r\xE9sum\xE9.pdf");
  FPrinter->SetFileName(file);
  // A job with nothing drawn on its page still has to produce a file.
  FPrinter->BeginDoc();
  FPrinter->EndDoc();
  EXPECT_EQ(FPrinter->OutputFileName(), file);
  EXPECT_TRUE(FileExists(file));
  EXPECT_TRUE(std::filesystem::exists(AnsiToUtf8(file)));  // the file system's name is UTF-8
  TFileStream read(FPrinter->OutputFileName(), fmOpenRead);
  char head[5] = {};
  read.ReadBuffer(head, 5);
  EXPECT_EQ(String(head, 5), "%PDF-");
}

// File names are Windows-1252 everywhere in the program: a name with accents
// is saved, listed, printed, reopened, renamed and deleted as given.
TEST_F(PrintersTest, AFileNamedWithAccentsRoundTripsThroughEveryFileFunction) {
  const String dir = FDir.Path().string();
  const String name = "R\xE9sum\xE9.txt";  // "Résumé.txt"
  const String file = dir + "/" + name;
  auto lines = std::make_unique<TStringList>();
  lines->Add("Curriculum vit\xE6");
  lines->SaveToFile(file);
  // On disk the name is UTF-8; the program sees it as it gave it.
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir) / "R\xC3\xA9sum\xC3\xA9.txt"));
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(DirectoryExists(file));
  // The size has to match the text byte for byte, so saving must not convert the accented letter
  // to a longer encoding.
  EXPECT_EQ(FileSize(file), Int64(lines->Text().size()));
  EXPECT_GT(FileAge(file), 0);
  TSearchRec found;
  ASSERT_EQ(FindFirst(dir + "/R*.txt", faAnyFile, found), 0);
  EXPECT_EQ(found.Name, name);
  FindClose(found);

  // Printed to a PDF file named after it.
  const String pdf = ChangeFileExt(file, ".pdf");
  FPrinter->SetFileName(pdf);
  FPrinter->SetTitle(name);
  FPrinter->BeginDoc();
  FPrinter->Canvas()->TextOut(300, 300, lines->Strings(0));
  FPrinter->EndDoc();
  EXPECT_EQ(FPrinter->OutputFileName(), pdf);
  EXPECT_TRUE(FileExists(pdf));
  if (HaveTool("pdftotext")) {
    // The shell takes the name as the file system has it, so it is converted to UTF-8 first.
    // pdftotext answers in UTF-8 too, hence two bytes for the last letter.
    EXPECT_NE(Shell("pdftotext '" + AnsiToUtf8(pdf) + "' -").find("Curriculum vit\xC3\xA6"), std::string::npos);
  }

  // Reopened, renamed, deleted.
  auto again = std::make_unique<TStringList>();
  again->LoadFromFile(file);
  EXPECT_EQ(again->Text(), lines->Text());
  const String moved = dir + "/Cr\xE8me/" + name;
  ASSERT_TRUE(ForceDirectories(ExtractFileDir(moved)));
  EXPECT_TRUE(DirectoryExists(dir + "/Cr\xE8me"));
  ASSERT_TRUE(RenameFile(file, moved));
  EXPECT_FALSE(FileExists(file));
  TIniFile ini(ChangeFileExt(moved, ".ini"));
  ini.WriteString("Last", "File", moved);
  // Read by a second object while the first still exists, so the value has to be visible outside
  // the object that wrote it.
  EXPECT_EQ(TIniFile(ChangeFileExt(moved, ".ini")).ReadString("Last", "File", ""), moved);
  // The folder we were in may be gone already (an open dialog moves there).
  const String cwd = GetCurrentDir();
  ASSERT_TRUE(SetCurrentDir(ExtractFileDir(moved)));
  EXPECT_EQ(GetCurrentDir(), ExtractFileDir(moved));
  EXPECT_EQ(ExpandFileName(name), moved);
  // The current folder belongs to the whole process, so it is put back for the tests that follow.
  // An empty name means the former folder could not be told, and the temporary folder is used
  // instead.
  SetCurrentDir(cwd.empty() ? GetTempDir() : cwd);
  EXPECT_TRUE(DeleteFile(moved));
  EXPECT_FALSE(FileExists(moved));
}

TEST_F(PrintersTest, OutputThatCannotBeWrittenFailsTheJob) {
  FPrinter->SetFileName(FDir.File("missing-folder/out.pdf"));
  // The failure has to come when the job begins, before anything is drawn, and must not leave the
  // printer in a running job.
  EXPECT_THROW(FPrinter->BeginDoc(), EPrinter);
  EXPECT_FALSE(FPrinter->Printing());
}

TEST_F(PrintersTest, APrintFileThatCannotBeWrittenWholeLeavesTheOldFile) {
  const std::string Path = FDir.File("out.pdf");
  WriteTextFile(Path, "kept");
  FPrinter->SetFileName(Path);
  for (int Pages : {1, 2}) {
    SCOPED_TRACE(Pages);
    String Error;
    {
      // The limit holds only within this block, so reading the old file and printing again
      // afterwards are not affected by it.
      TFullDisk Full(2000);
      FPrinter->BeginDoc();
      try {
        for (int I = 0; I < Pages; ++I) {
          if (I > 0) FPrinter->NewPage();
          FPrinter->Canvas()->TextOut(100, 100, String(200, 'x'));
        }
        // The error may be raised while pages are added or at the end of the job, so the try block
        // covers both.
        FPrinter->EndDoc();
      } catch (const EPrinter& E) {
        Error = E.Message();
      }
    }
    // Searching backwards from position 0 can only match at the start, so this checks the
    // beginning of the message and leaves its ending open.
    EXPECT_EQ(Error.rfind("Cannot write the print file " + Path + ": Cannot write file", 0), 0u) << Error;
    EXPECT_NE(Error.find("File too large"), String::npos) << Error;
    EXPECT_FALSE(FPrinter->Printing());
    EXPECT_EQ(ReadTextFile(Path), "kept");
    EXPECT_TRUE(LeftTemporaryFiles(FDir.Path()).empty());
  }
  // The same printer has to be usable after the failures, and this time the old file is replaced.
  FPrinter->BeginDoc();
  FPrinter->EndDoc();
  EXPECT_EQ(ReadTextFile(Path).rfind("%PDF", 0), 0u);
}

TEST_F(PrintersTest, DefaultFileIsNamedAfterTheTitleAndNeverReplacesOne) {
  // The documents folder lies below the home folder.
  struct Env {
    const char* Name;
    bool Had;
    std::string Value;
  } saved[] = {{"HOME", false, ""}, {"XDG_CONFIG_HOME", false, ""}};
  // Had tells a variable that was not set from one set to an empty text, so that each can be put
  // back exactly as it was.
  for (Env& e : saved)
    if (const char* v = std::getenv(e.Name)) e.Had = true, e.Value = v;
  setenv("HOME", FDir.Path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", FDir.File("config").c_str(), 1);
  FPrinter->SetTitle("Q3/Sales: report");
  // No file name is set, so the title decides. The second job finds the first one's file in place
  // and has to move on to the name with " (2)".
  for (int i = 0; i < 2; ++i) {
    FPrinter->BeginDoc();
    FPrinter->EndDoc();
  }
  String second = FPrinter->OutputFileName();
  // A title longer than a file name may be still makes a file.
  FPrinter->SetTitle(String(300, '\x80'));
  FPrinter->BeginDoc();
  FPrinter->EndDoc();
  String longName = FPrinter->OutputFileName();
  // Put back before the checks, because the environment is shared by the whole test program.
  for (const Env& e : saved) {
    if (e.Had) setenv(e.Name, e.Value.c_str(), 1);
    else unsetenv(e.Name);
  }
  String docs = FDir.File("Documents");
  // The slash and the colon of the title each become an underscore, while the space stays.
  EXPECT_TRUE(FileExists(docs + "/Q3_Sales_ report.pdf"));
  EXPECT_EQ(second, docs + "/Q3_Sales_ report (2).pdf");
  EXPECT_TRUE(FileExists(second));
  EXPECT_TRUE(FileExists(longName)) << longName;
  EXPECT_LE(ExtractFileName(longName).size(), 255u);
}

}  // namespace
