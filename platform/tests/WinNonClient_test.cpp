#include "platform/tests/WinTestKit.h"

#include <fstream>
#include <iterator>

using WinNonClient = WinTest;

TEST_F(WinNonClient, ScrollBarsShowByRangeAndPageWithTheStyleBitAndClient) {
  HWND p = top(0, 0, 300, 200);
  HWND c = child(p, 10, 10, 200, 100, WS_CHILD | WS_VISIBLE | WS_VSCROLL);
  TRect cr;
  GetClientRect(c, &cr);
  EXPECT_EQ(cr, Rect(0, 0, 200 - GetSystemMetrics(SM_CXVSCROLL), 100));
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  si.nMax = 99;
  si.nPage = 100;
  SetScrollInfo(c, SB_VERT, &si, TRUE);
  EXPECT_FALSE(GetWindowLong(c, GWL_STYLE) & WS_VSCROLL);
  GetClientRect(c, &cr);
  EXPECT_EQ(cr.Width(), 200);
  log.clear();
  si.nPage = 10;
  si.nPos = 95;
  EXPECT_EQ(SetScrollInfo(c, SB_VERT, &si, TRUE), 90);  // the last page starts at 90
  EXPECT_TRUE(GetWindowLong(c, GWL_STYLE) & WS_VSCROLL);
  GetClientRect(c, &cr);
  EXPECT_EQ(cr.Width(), 184);
  auto sizes = messages(WM_SIZE, c);
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(LOWORD(sizes[0].lp), 184);
  // The bar keeps its place with SIF_DISABLENOSCROLL.
  si.fMask = SIF_PAGE | SIF_DISABLENOSCROLL;
  si.nPage = 100;
  SetScrollInfo(c, SB_VERT, &si, TRUE);
  EXPECT_TRUE(GetWindowLong(c, GWL_STYLE) & WS_VSCROLL);
}

TEST_F(WinNonClient, ClicksAndDragsOnTheBarSendScrollCodes) {
  HWND p = top(0, 0, 300, 200);
  HWND c = child(p, 0, 0, 200, 116, WS_CHILD | WS_VISIBLE | WS_VSCROLL);
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  si.nMax = 99;
  si.nPage = 10;
  SetScrollInfo(c, SB_VERT, &si, TRUE);
  ProcessPendingMessages();
  struct Case {
    TPoint at;
    WORD code;
  } cases[] = {{{192, 110}, SB_LINEDOWN}, {{192, 5}, SB_LINEUP}, {{192, 90}, SB_PAGEDOWN}};
  for (auto& k : cases) {
    log.clear();
    SimulateClick(k.at.X, k.at.Y);
    ProcessPendingMessages();
    auto v = messages(WM_VSCROLL, c);
    ASSERT_EQ(v.size(), 2u) << k.code;
    EXPECT_EQ(LOWORD(v[0].wp), k.code);
    EXPECT_EQ(LOWORD(v[1].wp), SB_ENDSCROLL);
    EXPECT_EQ(GetCapture(), nullptr);
  }
  // Thumb drag: track positions while moving, the final position on release.
  int trackSeen = -1, trackAtDrop = -1;
  handler = [&](HWND h, UINT m, WPARAM wp, LPARAM, LRESULT*) {
    if (m == WM_VSCROLL && (LOWORD(wp) == SB_THUMBTRACK || LOWORD(wp) == SB_THUMBPOSITION)) {
      SCROLLINFO q;
      q.fMask = SIF_TRACKPOS | SIF_POS;
      GetScrollInfo(h, SB_VERT, &q);
      (LOWORD(wp) == SB_THUMBTRACK ? trackSeen : trackAtDrop) = q.nTrackPos;
      EXPECT_EQ(q.nPos, 0);
    }
    return false;
  };
  log.clear();
  SetCursorPos(192, 20);
  mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
  ProcessPendingMessages();
  SetCursorPos(192, 62);
  ProcessPendingMessages();
  mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
  ProcessPendingMessages();
  auto v = messages(WM_VSCROLL, c);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(LOWORD(v[0].wp), SB_THUMBTRACK);
  EXPECT_EQ(LOWORD(v[1].wp), SB_THUMBPOSITION);
  EXPECT_EQ(HIWORD(v[1].wp), HIWORD(v[0].wp));
  EXPECT_EQ(int(HIWORD(v[0].wp)), trackSeen);
  // The dropped position can still be read as the track position, at full width.
  EXPECT_EQ(trackAtDrop, trackSeen);
  EXPECT_GT(trackSeen, 30);
  EXPECT_LT(trackSeen, 60);
  EXPECT_EQ(LOWORD(v[2].wp), SB_ENDSCROLL);
}

TEST_F(WinNonClient, HitTestNamesTheFrameParts) {
  HWND h = top(100, 100, 200, 150, WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL);
  TRect wr;
  GetWindowRect(h, &wr);
  struct Case {
    int x, y;
    LRESULT hit;
  } cases[] = {{1, 75, HTLEFT},        {198, 75, HTRIGHT},      {1, 1, HTTOPLEFT},
               {198, 148, HTBOTTOMRIGHT}, {60, 12, HTCAPTION},  {100, 60, HTCLIENT},
               {190, 60, HTVSCROLL},   {60, 140, HTHSCROLL},    {190, 140, HTGROWBOX},
               {186, 12, HTCLOSE}};
  for (auto& c : cases)
    EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(WORD(wr.Left + c.x), WORD(wr.Top + c.y))), c.hit)
        << c.x << "," << c.y;
}

TEST_F(WinNonClient, CaptionDragMovesTheWindow) {
  HWND h = top(100, 100, 200, 150, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ProcessPendingMessages();
  SetCursorPos(160, 112);
  mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
  SetCursorPos(190, 142);
  mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
  ProcessPendingMessages();
  TRect r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r, Bounds(130, 130, 200, 150));
}

// The frame has double clicks even when the class does not ask for them in the
// client: a double click on the caption maximises, another restores.
TEST_F(WinNonClient, CaptionDoubleClickMaximisesAndRestores) {
  HWND h = top(100, 100, 200, 150, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ProcessPendingMessages();
  auto doubleClick = [&](int x, int y) {
    log.clear();
    SimulateClick(x, y);
    SimulateClick(x, y);
    ProcessPendingMessages();
  };
  doubleClick(160, 112);
  EXPECT_EQ(messages(WM_NCLBUTTONDBLCLK, h).size(), 1u);
  EXPECT_TRUE(IsZoomed(h));
  TRect r, work = GetWorkArea();
  GetWindowRect(h, &r);
  EXPECT_LE(r.Left, work.Left);
  EXPECT_GE(r.Right, work.Right);
  WINDOWPLACEMENT wp;
  ASSERT_TRUE(GetWindowPlacement(h, &wp));
  EXPECT_EQ(wp.showCmd, UINT(SW_SHOWMAXIMIZED));
  EXPECT_EQ(wp.rcNormalPosition, Bounds(100, 100, 200, 150));  // where a restore goes
  TPoint caption{(work.Left + work.Right) / 2, work.Top + 8};
  doubleClick(caption.X, caption.Y);
  EXPECT_FALSE(IsZoomed(h));
  GetWindowRect(h, &r);
  EXPECT_EQ(r, Bounds(100, 100, 200, 150));
  // In the client of a class without double clicks: two plain presses.
  doubleClick(200, 200);
  EXPECT_EQ(messages(WM_LBUTTONDOWN, h).size(), 2u);
  EXPECT_TRUE(messages(WM_LBUTTONDBLCLK, h).empty());
}

TEST_F(WinNonClient, ClassicWindowLooksRightInItsPng) {
  HWND h = top(0, 0, 160, 120, WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, WS_EX_CLIENTEDGE);
  SetWindowText(h, "Classic");
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  si.nMax = 99;
  si.nPage = 30;
  si.nPos = 20;
  SetScrollInfo(h, SB_VERT, &si, TRUE);
  SetScrollInfo(h, SB_HORZ, &si, TRUE);
  UpdateWindow(h);
  String file = String(VELTRANE_BINARY_DIR) + "/classic-window.png";
  ASSERT_TRUE(SaveWindowToPng(h, file.c_str()));
  std::ifstream in(file, std::ios::binary);
  std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  auto be32 = [&](size_t at) {
    return (unsigned(uint8_t(png[at])) << 24) | (unsigned(uint8_t(png[at + 1])) << 16) |
           (unsigned(uint8_t(png[at + 2])) << 8) | unsigned(uint8_t(png[at + 3]));
  };
  EXPECT_EQ(be32(16), 160u);
  EXPECT_EQ(be32(20), 120u);
  auto px = pixels(h);
  auto rgb = [&](int x, int y) { return px[size_t(y * 160 + x)] & 0xFFFFFF; };
  EXPECT_EQ(rgb(0, 60), 0xC0C0C0u);    // raised frame: light outer edge
  EXPECT_EQ(rgb(1, 60), 0xFFFFFFu);    // then the highlight
  EXPECT_EQ(rgb(159, 60), 0x000000u);  // dark shadow on the right
  EXPECT_EQ(rgb(40, 10), 0x000080u);   // active caption
  TRect cr;
  GetClientRect(h, &cr);
  TPoint o{0, 0};
  ClientToScreen(h, &o);
  EXPECT_EQ(rgb(o.X - 2, o.Y + 10), 0x808080u);  // sunken client edge
  EXPECT_EQ(rgb(o.X + 5, o.Y + 5), 0xFFFFFFu);   // window background
  EXPECT_EQ(rgb(o.X + cr.Right + 3, o.Y + 3), 0xC0C0C0u);  // up arrow face
  EXPECT_EQ(rgb(o.X + cr.Right + 7, o.Y + 7), 0u);         // its black glyph
}
