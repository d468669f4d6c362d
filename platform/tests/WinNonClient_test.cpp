#include "platform/tests/WinTestKit.h"

#include "platform/WinMenus.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <utility>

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
               {186, 12, HTCLOSE},     {10, 12, HTSYSMENU}};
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
  EXPECT_EQ(rgb(23, 10), 0x000080u);   // active caption
  EXPECT_EQ(rgb(7, 12), 0x000000u);    // the system-menu button: a small window's frame,
  EXPECT_EQ(rgb(12, 15), 0xFFFFFFu);   // its client
  EXPECT_EQ(rgb(12, 8), 0x000080u);    // and title bar
  TRect cr;
  GetClientRect(h, &cr);
  TPoint o{0, 0};
  ClientToScreen(h, &o);
  EXPECT_EQ(rgb(o.X - 2, o.Y + 10), 0x808080u);  // sunken client edge
  EXPECT_EQ(rgb(o.X + 5, o.Y + 5), 0xFFFFFFu);   // window background
  EXPECT_EQ(rgb(o.X + cr.Right + 3, o.Y + 3), 0xC0C0C0u);  // up arrow face
  EXPECT_EQ(rgb(o.X + cr.Right + 7, o.Y + 7), 0u);         // its black glyph
}

namespace {
void press(BYTE vk, char ch = 0) {
  SimulateKey(vk, true, ch);
  SimulateKey(vk, false, ch);
}
void altSpace() {
  SimulateKey(VK_MENU, true);
  press(VK_SPACE);
  SimulateKey(VK_MENU, false);
}
// Runs step once, from a timer, while the menu that the queued input opens is tracked.
std::function<void()> gWhileOpen;
void whileOpen(std::function<void()> step) {
  gWhileOpen = std::move(step);
  SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
    if (!GetOpenMenuWindow()) return;
    KillTimer(nullptr, id);
    if (auto step = std::exchange(gWhileOpen, nullptr)) step();
  });
}
}  // namespace

// Alt+Space, the system-menu button and a right click on the caption open the
// menu below the caption; its items arrive as WM_SYSCOMMAND and follow the state.
TEST_F(WinNonClient, SystemMenuOpensFromKeysButtonAndCaption) {
  HWND h = top(100, 100, 200, 150, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  SetActiveWindow(h);
  SetFocus(h);
  ProcessPendingMessages();
  HMENU m = GetSystemMenu(h, FALSE);
  AppendMenu(m, MF_STRING, 0x0100, "A&bout");
  auto sysCommands = [&] {
    std::vector<WPARAM> r;
    for (auto& l : messages(WM_SYSCOMMAND, h)) r.push_back(l.wp & 0xFFF0);
    return r;
  };
  // Alt+Space, then its letter: maximise.
  altSpace();
  press('X');
  ProcessPendingMessages();
  EXPECT_EQ(sysCommands(), (std::vector<WPARAM>{SC_KEYMENU, SC_MAXIMIZE}));
  EXPECT_TRUE(IsZoomed(h));
  // When maximised, Size is grey: its letter does nothing; Escape leaves the menu.
  log.clear();
  altSpace();
  press('S');
  press(VK_ESCAPE);
  ProcessPendingMessages();
  EXPECT_EQ(sysCommands(), (std::vector<WPARAM>{SC_KEYMENU}));
  EXPECT_TRUE(IsZoomed(h));
  EXPECT_TRUE(GetMenuState(m, SC_MAXIMIZE, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(GetMenuState(m, SC_SIZE, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_FALSE(GetMenuState(m, SC_RESTORE, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_EQ(GetOpenMenuWindow(), nullptr);
  altSpace();
  press('R');
  ProcessPendingMessages();
  EXPECT_FALSE(IsZoomed(h));
  // A click on the button: the menu's top left is below the button.
  log.clear();
  TRect pr;
  whileOpen([&] {
    GetWindowRect(GetOpenMenuWindow(), &pr);
    press('B');
  });
  SimulateClick(110, 112);
  ProcessPendingMessages();
  EXPECT_EQ(pr.TopLeft(), (TPoint{106, 100 + 4 + 19}));
  EXPECT_EQ(sysCommands(), (std::vector<WPARAM>{0x0100}));
  // A right click on the caption, at the pointer.
  log.clear();
  whileOpen([&] {
    GetWindowRect(GetOpenMenuWindow(), &pr);
    press('N');
  });
  SimulateClick(160, 110, 1);
  ProcessPendingMessages();
  EXPECT_EQ(pr.TopLeft(), (TPoint{160, 110}));
  EXPECT_EQ(sysCommands(), (std::vector<WPARAM>{SC_MINIMIZE}));
  EXPECT_TRUE(IsIconic(h));
}

// Move from the system menu: the window follows the pointer until a click.
TEST_F(WinNonClient, SystemMenuMoveFollowsThePointerUntilAClick) {
  HWND h = top(100, 100, 200, 150, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  SetActiveWindow(h);
  SetFocus(h);
  ProcessPendingMessages();
  altSpace();
  press('M');
  ProcessPendingMessages();
  TPoint p;
  GetCursorPos(&p);
  EXPECT_EQ(p, (TPoint{200, 113}));
  SetCursorPos(230, 153);
  mouse_event(MOUSEEVENTF_MOVE, 0, 0, 0, 0);
  SimulateClick(230, 153);
  ProcessPendingMessages();
  TRect r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r, Bounds(130, 140, 200, 150));
  EXPECT_EQ(GetCapture(), nullptr);
}

// Alt released after another key does not activate the menu bar, even when the
// focused window took that key itself (a combo box opening its list on Alt+Down).
TEST_F(WinNonClient, AltReleasedAfterAnotherKeyLeavesTheMenuBarAlone) {
  HWND h = top(100, 100, 200, 150, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenu(file, MF_STRING, 1, "&Open");
  AppendMenu(bar, MF_POPUP, UINT_PTR(file), "&File");
  SetMenu(h, bar);
  HWND c = child(h, 10, 10, 100, 20);
  handler = [&](HWND w, UINT m, WPARAM wp, LPARAM, LRESULT* r) {
    *r = 0;
    return w == c && m == WM_SYSKEYDOWN && wp == VK_DOWN;  // taken, never reaching DefWindowProc
  };
  SetActiveWindow(h);
  SetFocus(c);
  ProcessPendingMessages();
  log.clear();
  SimulateKey(VK_MENU, true);
  press(VK_DOWN);
  SimulateKey(VK_MENU, false);
  press(VK_ESCAPE);  // leaves the bar, were it active
  ProcessPendingMessages();
  EXPECT_EQ(messages(WM_SYSKEYDOWN, c).size(), 2u);
  EXPECT_TRUE(messages(WM_ENTERMENULOOP).empty());
  // Alt alone still does.
  SimulateKey(VK_MENU, true);
  SimulateKey(VK_MENU, false);
  press(VK_ESCAPE);
  ProcessPendingMessages();
  EXPECT_EQ(messages(WM_ENTERMENULOOP).size(), 1u);
  SetMenu(h, nullptr);
  DestroyMenu(bar);
}
