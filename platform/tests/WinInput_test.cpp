/*
 * Checks pointer, cursor, caret, wheel, focus and drawing behaviour through Win32 calls, with
 * windows made by the test fixture. For cursors, CurFile turns a pixel function into the bytes of
 * a cursor file, the loader reads them by resource name or from disk, and CursorPixels turns the
 * resulting handle back into the same letters for comparison. The window tests share the fixture's
 * message log: they let pending messages run, clear the log, act, and then read what arrived.
 * Clearing before settling would leave messages of the setup in the counts.
 */
#include "platform/tests/WinTestKit.h"

#include <cstring>

#include "platform/Resources.h"
#include "platform/tests/TestFiles.h"

using WinInput = WinTest;

namespace {

// Low byte first, the order a cursor file uses: 0x0102 appends 02 and then 01.
void Put16(std::string& s, unsigned v) { s += char(v & 0xFF), s += char((v >> 8) & 0xFF); }
void Put32(std::string& s, std::uint32_t v) { Put16(s, v & 0xFFFF), Put16(s, v >> 16); }

// One image of a cursor file: each pixel "X" black, "o" white, "." transparent,
// "!" inverted (monochrome), or "r" red (colour).
struct CurImage {
  int Size;
  int Bpp;  // 1 or 32
  TPoint Hot;
  // Called once per pixel with y = 0 as the top row; CurFile does the flipping.
  std::function<char(int x, int y)> Pixel;
};

// Lays out a 6-byte header, one 16-byte entry per image, and then the images in the same order.
// The two strings grow side by side because an entry needs the size and position of an image that
// is written after the whole directory.
std::string CurFile(const std::vector<CurImage>& images) {
  std::string dir, data;
  Put16(dir, 0), Put16(dir, 2), Put16(dir, unsigned(images.size()));
  // Where the first image starts, counted from the start of the file: with four images 6 + 16 * 4
  // = 70.
  size_t offset = 6 + 16 * images.size();
  for (const CurImage& im : images) {
    // Rows are padded to whole 32-bit words. At 32 pixels a colour row takes 128 bytes and a mask
    // row 4; at 48 pixels a mask row takes 8 bytes, though its bits would fit in 6.
    int n = im.Size, xorStride = ((n * im.Bpp + 31) / 32) * 4, andStride = ((n + 31) / 32) * 4;
    std::string dib;
    // The height is doubled because the header counts the colour rows and the mask rows together.
    Put32(dib, 40), Put32(dib, std::uint32_t(n)), Put32(dib, std::uint32_t(2 * n));
    Put16(dib, 1), Put16(dib, unsigned(im.Bpp));
    for (int i = 0; i < 6; ++i) Put32(dib, 0);
    if (im.Bpp == 1) Put32(dib, 0), Put32(dib, 0x00FFFFFF);  // black, white
    std::string xorBits(size_t(xorStride) * n, '\0'), andBits(size_t(andStride) * n, '\0');
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        char c = im.Pixel(x, y);
        size_t row = size_t(n - 1 - y);  // bottom-up
        // The leftmost pixel is the highest bit: x = 10 sets 0x20 in the second byte of the row.
        if (c == '.' || c == '!') andBits[row * andStride + x / 8] |= char(0x80 >> (x % 8));
        if (im.Bpp == 1) {
          // The two masks together tell four kinds of pixel, as AND then XOR: 0 0 is black, 0 1
          // white, 1 0 transparent and 1 1 inverted.
          if (c == 'o' || c == '!') xorBits[row * xorStride + x / 8] |= char(0x80 >> (x % 8));
        } else {
          // Alpha is the top byte, so drawn pixels are opaque, and a transparent one is zero
          // throughout besides having its mask bit set.
          std::uint32_t px = c == 'r' ? 0xFFFF0000 : c == 'o' ? 0xFFFFFFFF : c == 'X' ? 0xFF000000 : 0;
          std::memcpy(&xorBits[row * xorStride + size_t(x) * 4], &px, 4);
        }
      }
    dib += xorBits + andBits;
    dir += char(n), dir += char(n), dir += char(im.Bpp == 1 ? 2 : 0), dir += char(0);
    // In a cursor's directory entry the hot spot stands where an icon's has planes and bit count,
    // so the depth has to be learnt elsewhere, as from the image's own header.
    Put16(dir, unsigned(im.Hot.X)), Put16(dir, unsigned(im.Hot.Y));
    // Taken before the image is appended, so data.size() is still the length of the images ahead
    // of it.
    Put32(dir, std::uint32_t(dib.size())), Put32(dir, std::uint32_t(offset + data.size()));
    data += dib;
  }
  return dir + data;
}

// The cursor's pixels as letters, as CurFile takes them ("!" shows black).
std::string CursorPixels(HCURSOR c, TPoint* hot = nullptr, int* size = nullptr) {
  ICONINFO info;
  // On failure the result is empty and the caller's hot and size keep their old values.
  if (!GetIconInfo(c, &info)) return "";
  BITMAP bm;
  // The colour bitmap sets the dimensions for both passes below, for monochrome cursors too.
  GetObject(info.hbmColor, sizeof bm, &bm);
  if (hot) *hot = {LONG(info.xHotspot), LONG(info.yHotspot)};
  // Both dimensions in one number, so a single comparison checks them: 32 x 32 gives 32032.
  if (size) *size = bm.bmWidth * 1000 + bm.bmHeight;
  HDC dc = CreateCompatibleDC(nullptr);
  std::string out;
  // The mask is read completely first, since a DC holds one bitmap at a time. White in it means
  // the screen shows through, whatever the colour bitmap has there.
  HGDIOBJ old = SelectObject(dc, info.hbmMask);
  std::vector<bool> transparent;
  for (int y = 0; y < bm.bmHeight; ++y)
    for (int x = 0; x < bm.bmWidth; ++x) transparent.push_back(GetPixel(dc, x, y) == RGB(255, 255, 255));
  SelectObject(dc, info.hbmColor);
  for (int y = 0; y < bm.bmHeight; ++y)
    for (int x = 0; x < bm.bmWidth; ++x) {
      COLORREF px = GetPixel(dc, x, y);
      out += transparent[size_t(y) * bm.bmWidth + x] ? '.'
             : px == RGB(0, 0, 0)                    ? 'X'
             : px == RGB(255, 255, 255)              ? 'o'
             : px == RGB(255, 0, 0)                  ? 'r'
                                                     : '?';
    }
  // The bitmap must be out of the DC before it can be deleted. GetIconInfo hands out copies, so
  // both bitmaps are the caller's to delete.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return out;
}

// A 32 x 32 monochrome arrow-like shape with every kind of pixel.
char MonoShape(int x, int y) {
  // The shape differs when flipped or mirrored, so a loader that mixed up rows or bit order would
  // not match. The one inverted pixel is at (5, 10).
  if (x > y || y >= 20) return '.';
  if (x == 0 || x == y) return 'X';
  return y == 10 && x == 5 ? '!' : 'o';
}

}  // namespace

// Each case goes from letters to file bytes, through the loader and back to letters, so masks, row
// order, hot spot and choice of image are checked together.
TEST_F(WinInput, CursorResourcesGiveTheirHotSpotMasksAndSize) {
  struct Case {
    const char* Name;
    std::vector<CurImage> Images;
    TPoint Hot;
    std::function<char(int, int)> Expected;
  };
  auto colour = [](int x, int y) { return x < 4 && y < 6 ? 'r' : x == y ? 'o' : '.'; };
  const Case cases[] = {
      {"TESTMONOCURSOR", {{32, 1, {3, 7}, MonoShape}}, {3, 7},
       [](int x, int y) { char c = MonoShape(x, y); return c == '!' ? 'X' : c; }},
      {"TestColourCursor", {{32, 32, {31, 0}, colour}}, {31, 0}, colour},
      // Of several images the 32 x 32 one, of those the deepest.
      {"TESTMANYCURSOR",
       {{16, 32, {1, 1}, colour}, {32, 1, {2, 2}, MonoShape}, {32, 32, {9, 4}, colour}, {48, 32, {0, 0}, colour}},
       {9, 4}, colour},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string file = CurFile(c.Images);
    RegisterResource(c.Name, RT_CURSOR, file.data(), file.size());
    HCURSOR cur = LoadCursor(HInstance, c.Name);
    ASSERT_NE(cur, nullptr);
    // The name is passed from another buffer, so the same handle must come from comparing the text
    // and not the pointer.
    EXPECT_EQ(LoadCursor(HInstance, String(c.Name).c_str()), cur);  // loaded once
    EXPECT_FALSE(DestroyCursor(cur));                                // and kept
    TPoint hot;
    int size = 0;
    // Read after the refused DestroyCursor, which also shows that the handle still works.
    std::string pixels = CursorPixels(cur, &hot, &size);
    EXPECT_EQ(hot, c.Hot);
    EXPECT_EQ(size, 32032);
    std::string expected;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) expected += c.Expected(x, y);
    EXPECT_EQ(pixels, expected);
  }
  EXPECT_EQ(LoadCursor(HInstance, "NOSUCHCURSOR"), nullptr);
  // With its closing zero this is 20 bytes, less than the 22 that a header and one entry need.
  const char junk[] = "not a cursor at all";
  RegisterResource("TESTJUNKCURSOR", RT_CURSOR, junk, sizeof junk);
  EXPECT_EQ(LoadCursor(HInstance, "TESTJUNKCURSOR"), nullptr);

  // The same reading from a file, which the caller owns.
  TTestDir dir;
  WriteTextFile(dir.Path() / "arrow.cur", CurFile({{32, 1, {3, 7}, MonoShape}}));
  HCURSOR fromFile = LoadCursorFromFile(dir.File("arrow.cur").c_str());
  ASSERT_NE(fromFile, nullptr);
  TPoint hot;
  CursorPixels(fromFile, &hot);
  EXPECT_EQ(hot, (TPoint{3, 7}));
  EXPECT_TRUE(DestroyCursor(fromFile));
  EXPECT_EQ(LoadCursorFromFile(dir.File("missing.cur").c_str()), nullptr);
}

// The program's own drill-down cursor is a resource of the program.
TEST_F(WinInput, TheDrillDownCursorIsAThirtyTwoPixelResourceWithItsFilesHotSpot) {
  const TResourceEntry* e = FindResourceEntry("CRDRILLDOWN", RT_CURSOR);
  ASSERT_NE(e, nullptr);
  // A 6-byte header and one 16-byte entry, which covers the bytes read below.
  ASSERT_GE(e->Size, 22u);
  const Byte* d = e->Data;
  // The first entry starts at byte 6 and its hot spot 4 bytes further on, each coordinate low byte
  // first.
  TPoint fileHot{LONG(d[10] | (d[11] << 8)), LONG(d[12] | (d[13] << 8))};
  HCURSOR c = LoadCursor(HInstance, "CRDRILLDOWN");
  ASSERT_NE(c, nullptr);
  TPoint hot;
  int size = 0;
  std::string pixels = CursorPixels(c, &hot, &size);
  EXPECT_EQ(hot, fileHot);
  EXPECT_EQ(size, 32032);
  EXPECT_EQ(pixels[size_t(hot.Y * 32 + hot.X)], 'X');  // the tip is drawn
  EXPECT_GT(std::count(pixels.begin(), pixels.end(), 'o'), 50);
  EXPECT_GT(std::count(pixels.begin(), pixels.end(), '.'), 500);
}

// The windows overlap from (50, 50) to (100, 100). Drawing on the screen DC must reach each window
// only where it is visible, and undoing it must leave both exactly as before.
TEST_F(WinInput, ScreenDCDrawsOnWhatShowsAndXorTwiceRestores) {
  HWND below = top(0, 0, 100, 100);
  HWND above = top(50, 50, 100, 100);
  SetWindowPos(above, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ProcessPendingMessages();
  auto b0 = pixels(below), a0 = pixels(above);
  HDC dc = GetDC(nullptr);
  TRect r{20, 20, 120, 120};
  InvertRect(dc, &r);
  auto b1 = pixels(below), a1 = pixels(above);
  // Pixels are indexed by row in the window's own coordinates, each row 100 wide.
  EXPECT_NE(b1[30 * 100 + 30], b0[30 * 100 + 30]);
  EXPECT_EQ(b1[70 * 100 + 70], b0[70 * 100 + 70]);  // hidden under the upper window
  // Point (20, 20) of the upper window is screen point (70, 70), the very one that stayed
  // unchanged in the lower window.
  EXPECT_NE(a1[20 * 100 + 20], a0[20 * 100 + 20]);
  InvertRect(dc, &r);
  EXPECT_EQ(pixels(below), b0);
  EXPECT_EQ(pixels(above), a0);
  // Feedback that saves the screen under it and puts it back.
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP save = CreateCompatibleBitmap(dc, 11, 40);
  HGDIOBJ old = SelectObject(mem, save);
  // Columns 45 to 55 hold the arrow's full width, hence 11. The 40 rows run down to 69 and so
  // cross into the upper window, which the restoring copy must also leave intact.
  BitBlt(mem, 0, 0, 11, 40, dc, 45, 30, SRCCOPY);
  TPoint arrow[] = {{50, 38}, {45, 33}, {48, 33}, {48, 30}, {52, 30}, {52, 33}, {55, 33}};
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  Polygon(dc, arrow, 7);
  EXPECT_NE(pixels(below), b0);
  BitBlt(dc, 45, 30, 11, 40, mem, 0, 0, SRCCOPY);
  EXPECT_EQ(pixels(below), b0);
  EXPECT_EQ(pixels(above), a0);
  SelectObject(mem, old);
  DeleteObject(save);
  DeleteDC(mem);
  ReleaseDC(nullptr, dc);
}

// The ellipse has its centre at (50, 50) and a radius of 50. Point (2, 2) is about 68 away, so
// that click falls through to the parent, while the one in the middle hits the child.
TEST_F(WinInput, WindowRegionShapesWhereClicksLand) {
  HWND p = top(0, 0, 100, 100);
  HWND c = child(p, 0, 0, 100, 100);
  // The region belongs to the system after this call, so it is not deleted here.
  SetWindowRgn(c, CreateEllipticRgn(0, 0, 100, 100), TRUE);
  ProcessPendingMessages();
  log.clear();
  SimulateClick(2, 2);
  SimulateClick(50, 50);
  ProcessPendingMessages();
  EXPECT_EQ(messages(WM_LBUTTONDOWN, p).size(), 1u);
  EXPECT_EQ(messages(WM_LBUTTONDOWN, c).size(), 1u);
}

TEST_F(WinInput, ClassCursorIsSetOverTheClientAndClipCursorBoundsThePointer) {
  WNDCLASS wc;
  wc.lpfnWndProc = DefWindowProc;
  wc.hCursor = LoadCursor(nullptr, IDC_IBEAM);
  wc.lpszClassName = "IBeamWnd";
  RegisterClass(&wc);
  HWND h = top(0, 0, 100, 100, WS_POPUP | WS_VISIBLE | WS_BORDER, 0, "IBeamWnd");
  ProcessPendingMessages();
  SetCursorPos(50, 50);
  ProcessPendingMessages();
  // The id of IDC_IBEAM, the cursor given to the class.
  EXPECT_EQ(GetStandardCursorId(GetCursor()), 32513);
  SetCursorPos(0, 50);  // the border
  ProcessPendingMessages();
  EXPECT_EQ(GetStandardCursorId(GetCursor()), 32512);
  // A number no unit registers (the class library's own run from -1 down to -22).
  const int unregistered = -7321;
  EXPECT_EQ(GetNumberedCursor(unregistered), LoadCursor(nullptr, IDC_ARROW));
  SetNumberedCursor(unregistered, LoadCursor(nullptr, IDC_HAND));
  EXPECT_EQ(GetStandardCursorId(GetNumberedCursor(unregistered)), 32649);
  // Setting null removes the entry, so the number falls back to the arrow again.
  SetNumberedCursor(unregistered, nullptr);
  EXPECT_EQ(GetNumberedCursor(unregistered), LoadCursor(nullptr, IDC_ARROW));
  TRect clip{10, 10, 20, 20};
  ClipCursor(&clip);
  SetCursorPos(100, 0);
  TPoint p;
  GetCursorPos(&p);
  // The right and bottom edges are exclusive: x = 100 is held at 19, and y = 0 is raised to 10.
  EXPECT_EQ(p, Point(19, 10));
  // The clip is not tied to a window, so it is lifted explicitly.
  ClipCursor(nullptr);
  // The window goes first, since a class cannot be unregistered while a window of it exists.
  DestroyWindow(h);
  UnregisterClass("IBeamWnd", nullptr);
}

TEST_F(WinInput, CaretBlinksByTheClockAndHidesByCount) {
  // With a manual clock no blink can fall between two checks unless the test lets time pass.
  SetManualClock(true);
  HWND h = top(0, 0, 100, 100);
  ProcessPendingMessages();
  ASSERT_TRUE(CreateCaret(h, nullptr, 2, 14));
  SetCaretPos(5, 6);
  HWND owner;
  EXPECT_TRUE(IsRectEmpty(&(const TRect&)GetVisibleCaretRect(&owner)));  // created hidden
  ShowCaret(h);
  TRect r = GetVisibleCaretRect(&owner);
  // Position (5, 6) plus the created size of 2 x 14.
  EXPECT_EQ(r, Rect(5, 6, 7, 20));
  EXPECT_EQ(owner, h);
  RunMessagesFor(GetCaretBlinkTime());
  r = GetVisibleCaretRect(&owner);
  EXPECT_TRUE(IsRectEmpty(&r));
  RunMessagesFor(GetCaretBlinkTime());
  r = GetVisibleCaretRect(&owner);
  EXPECT_FALSE(IsRectEmpty(&r));
  HideCaret(h);
  HideCaret(h);
  // Hides add up: after two hides one show is not enough, and the second show below brings the
  // caret back.
  ShowCaret(h);
  r = GetVisibleCaretRect(&owner);
  EXPECT_TRUE(IsRectEmpty(&r));
  ShowCaret(h);
  r = GetVisibleCaretRect(&owner);
  EXPECT_FALSE(IsRectEmpty(&r));
  DestroyWindow(h);
  EXPECT_FALSE(DestroyCaret());  // went with its window
}

TEST_F(WinInput, WindowsShownWithoutActivationLeaveTheActiveOne) {
  HWND main = top(0, 0, 100, 100);
  SetActiveWindow(main);
  HWND pop = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "TestWnd", "", WS_POPUP, 200, 0, 50, 50, main,
                            nullptr, nullptr, nullptr);
  ShowWindow(pop, SW_SHOWNA);
  EXPECT_TRUE(IsWindowVisible(pop));
  EXPECT_EQ(GetActiveWindow(), main);
  SetWindowPos(pop, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  EXPECT_EQ(GetActiveWindow(), main);
  EXPECT_EQ(GetTopWindow(nullptr), pop);
  // An ordinary window shown later stays below the topmost one.
  HWND other = top(300, 0, 50, 50);
  // Activation and stacking are separate: the new window becomes active yet does not come out on
  // top.
  EXPECT_EQ(GetTopWindow(nullptr), pop);
  EXPECT_EQ(GetActiveWindow(), other);
  // Owned windows go with their owner.
  DestroyWindow(main);
  EXPECT_FALSE(IsWindow(pop));
}

// The wheel goes to the window under the pointer and up its parents; what
// reaches a top-level window untaken, or what points at no window of ours or at
// a disabled one, the focus gets.
TEST_F(WinInput, TheWheelGoesUnderThePointerAndWhatNothingTakesToTheFocus) {
  HWND p = top(0, 0, 200, 100);
  HWND focused = child(p, 0, 0, 50, 50);
  HWND taker = child(p, 60, 0, 50, 50);
  HWND plain = child(p, 120, 0, 50, 50);
  HWND blocked = top(300, 0, 50, 50, WS_POPUP | WS_VISIBLE | WS_DISABLED);
  // Returning true ends the handling of a message with *r as its result; false leaves it to the
  // usual processing.
  handler = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m != WM_MOUSEWHEEL || h != taker) return false;
    *r = 0;
    return true;
  };
  SetFocus(focused);
  ProcessPendingMessages();
  struct Case {
    const char* Where;
    TPoint At;
    // The windows expected to see the message, in order. Over the focus each appears once, as the
    // message is not sent round again; over the plain child it climbs to p, then starts anew at
    // the focus and climbs to p a second time.
    std::vector<HWND> Seen;
  } cases[] = {
      {"over the focus", {10, 10}, {focused, p}},
      {"over a window taking it", {70, 10}, {taker}},
      {"over one passing it up", {130, 10}, {plain, p, focused, p}},
      {"over a disabled window", {310, 10}, {focused, p}},
      {"over no window", {600, 600}, {focused, p}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Where);
    SetCursorPos(c.At.X, c.At.Y);
    ProcessPendingMessages();
    // Drops what the pointer move caused, leaving only the wheel's messages.
    log.clear();
    // The amount travels as an unsigned value; the macro below gets the signed -120 back.
    mouse_event(MOUSEEVENTF_WHEEL, 0, 0, DWORD(-120), 0);
    ProcessPendingMessages();
    std::vector<HWND> seen;
    for (auto& m : messages(WM_MOUSEWHEEL)) {
      seen.push_back(m.h);
      EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(m.wp), -120);
    }
    EXPECT_EQ(seen, c.Seen);
  }
  DestroyWindow(blocked);
}

TEST_F(WinInput, MouseEventMovesByPixelsOrToAbsoluteUnitsOfTheScreen) {
  const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  SetCursorPos(10, 10);
  mouse_event(MOUSEEVENTF_MOVE, 5, -3, 0, 0);
  ProcessPendingMessages();
  TPoint p;
  GetCursorPos(&p);
  EXPECT_EQ(p, Point(15, 7));
  // Absolute coordinates run from 0 to 65535 whatever the screen's size.
  mouse_event(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, 32768, 16384, 0, 0);
  ProcessPendingMessages();
  GetCursorPos(&p);
  // The units are scaled by the screen size over 65536, so 32768 is half and 16384 a quarter. On a
  // screen 1024 wide x would be 512.
  EXPECT_EQ(p, Point(cx / 2, cy / 4));
  mouse_event(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, 65535, 65535, 0, 0);
  ProcessPendingMessages();
  GetCursorPos(&p);
  // The largest unit still lands on the last pixel, not one past it: 65535 * 1024 / 65536 rounds
  // down to 1023.
  EXPECT_EQ(p, Point(cx - 1, cy - 1));
}

TEST_F(WinInput, DisablingCancelsModesAndDisabledWindowsGetNoClicks) {
  HWND h = top(0, 0, 100, 100);
  ProcessPendingMessages();
  SetCapture(h);
  log.clear();
  EnableWindow(h, FALSE);
  // Copies the message numbers at once, before any queued message runs, so these are the ones sent
  // during EnableWindow itself.
  auto ids = [&] {
    std::vector<UINT> r;
    for (auto& m : log) r.push_back(m.msg);
    return r;
  }();
  // Guards front() and back(), which need a non-empty list. Other messages may come between the
  // two that are checked.
  ASSERT_GE(ids.size(), 2u);
  EXPECT_EQ(ids.front(), WM_CANCELMODE);
  EXPECT_EQ(ids.back(), WM_ENABLE);
  EXPECT_EQ(GetCapture(), nullptr);
  log.clear();
  SimulateClick(50, 50);
  ProcessPendingMessages();
  EXPECT_TRUE(messages(WM_LBUTTONDOWN).empty());
  // The same click must work again, which shows that the disabling alone held it back.
  EnableWindow(h, TRUE);
  SimulateClick(50, 50);
  ProcessPendingMessages();
  EXPECT_EQ(messages(WM_LBUTTONDOWN, h).size(), 1u);
}

TEST_F(WinInput, HoverComesAfterThePointerRests) {
  SetManualClock(true);
  HWND h = top(0, 0, 100, 100);
  SetCursorPos(40, 40);
  ProcessPendingMessages();
  TRACKMOUSEEVENT t;
  t.dwFlags = TME_HOVER;
  t.hwndTrack = h;
  t.dwHoverTime = 200;
  TrackMouseEvent(&t);
  log.clear();
  // 150 is short of the 200 asked for; the further 100 makes 250 and passes it.
  RunMessagesFor(150);
  EXPECT_TRUE(messages(WM_MOUSEHOVER).empty());
  RunMessagesFor(100);
  auto hov = messages(WM_MOUSEHOVER, h);
  // One request gives one hover message, even though the pointer goes on resting past the time.
  ASSERT_EQ(hov.size(), 1u);
  EXPECT_EQ(GET_X_LPARAM(hov[0].lp), 40);
}
