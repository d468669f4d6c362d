/*
 * Drives a Win32-style windowing layer through its public calls and compares the messages,
 * rectangles, pixels and return values that come back. The window cases share a fixture: top and
 * child make windows, log gathers what the windows receive, messages filters it, and handler may
 * answer a message itself by returning true. Posted messages, input and painting wait in the
 * queue, so the usual order is to drain it, clear log, act, drain again and then look. Timing
 * cases switch to a manual clock first, so their counts follow from AdvanceClock and
 * RunMessagesFor. Window, timer and hook procedures are plain functions and report through
 * file-level variables.
 */
#include "platform/tests/WinTestKit.h"
#include "platform/WinPrivate.h"

#include <algorithm>
#include <cstdlib>

using WinWindows = WinTest;

namespace {
// Keeps the order of the log, so callers can compare by position. A null h takes the messages of
// all windows.
std::vector<UINT> ids(const std::vector<LoggedMsg>& l, HWND h = nullptr) {
  std::vector<UINT> r;
  for (auto& m : l)
    if (!h || m.h == h) r.push_back(m.msg);
  return r;
}
}  // namespace

TEST_F(WinWindows, CreationAndDestructionSendTheirMessagesInOrder) {
  HWND p = top(10, 10, 200, 100);
  auto created = ids(log, p);
  // Stops the case here if the list is shorter, because the indexing below would read past its
  // end. Further messages may follow WM_CREATE and are not checked.
  ASSERT_GE(created.size(), 3u);
  EXPECT_EQ(created[0], WM_NCCREATE);
  EXPECT_EQ(created[1], WM_NCCALCSIZE);
  EXPECT_EQ(created[2], WM_CREATE);
  HWND c = child(p, 0, 0, 50, 50);
  log.clear();
  ASSERT_TRUE(DestroyWindow(p));
  std::vector<std::pair<HWND, UINT>> order;
  for (auto& m : log)
    if (m.msg == WM_DESTROY || m.msg == WM_NCDESTROY) order.push_back({m.h, m.msg});
  // WM_DESTROY runs from the parent down and WM_NCDESTROY from the child up, so a parent handling
  // WM_DESTROY still has its children, and its own handle goes last.
  std::vector<std::pair<HWND, UINT>> want{{p, WM_DESTROY}, {c, WM_DESTROY}, {c, WM_NCDESTROY}, {p, WM_NCDESTROY}};
  EXPECT_EQ(order, want);
  EXPECT_FALSE(IsWindow(p));
  EXPECT_FALSE(IsWindow(c));
  EXPECT_FALSE(PostMessage(p, WM_USER, 0, 0));
}

TEST_F(WinWindows, CoordinatesMapThroughParentsAndFrames) {
  HWND p = top(100, 50, 300, 200, WS_POPUP | WS_VISIBLE | WS_BORDER);
  HWND c = child(p, 20, 30, 100, 80, WS_CHILD | WS_VISIBLE, WS_EX_CLIENTEDGE);
  TRect wr, cr;
  GetWindowRect(c, &wr);
  // The child's place counts from the parent's client origin: 100 + 1 + 20 = 121 and 50 + 1 + 30 =
  // 81. Its full 100 by 80 is added to that, since a window rectangle includes the edge.
  EXPECT_EQ(wr, Rect(121, 81, 221, 161));  // parent border of 1
  GetClientRect(c, &cr);
  // The edge is taken off on both sides: 100 - 2 * 2 = 96 and 80 - 2 * 2 = 76.
  EXPECT_EQ(cr, Rect(0, 0, 96, 76));  // client edge of 2
  TPoint pt{0, 0};
  ClientToScreen(c, &pt);
  // Client origin of the child on screen: 121 + 2 and 81 + 2.
  EXPECT_EQ(pt, Point(123, 83));
  ScreenToClient(p, &pt);
  // The parent's client area starts at (101, 51), so (123, 83) becomes (22, 32). That is also the
  // offset between the two client areas, which turns (5, 5) into (27, 37) below.
  EXPECT_EQ(pt, Point(22, 32));
  TPoint pts[1] = {{5, 5}};
  MapWindowPoints(c, p, pts, 1);
  EXPECT_EQ(pts[0], Point(27, 37));
  // The first point lies in the child's 121..221 by 81..161; the second is inside the parent but
  // right of and below the child. Once the child is hidden, the first point must fall through to
  // the parent.
  EXPECT_EQ(WindowFromPoint({150, 100}), c);
  EXPECT_EQ(WindowFromPoint({350, 200}), p);
  ShowWindow(c, SW_HIDE);
  EXPECT_EQ(WindowFromPoint({150, 100}), p);
  EXPECT_EQ(GetParent(c), p);
  EXPECT_EQ(GetAncestor(c, GA_ROOT), p);
}

namespace {
// Filled from the result of SetWindowLong. SubProc forwards through it, so it has to be set before
// a message arrives that SubProc does not answer itself.
WNDPROC gOldProc = nullptr;
int gSubclassed = 0;
LRESULT SubProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  // Answered here without forwarding, so the old procedure never sees this message; the 42 shows
  // the caller whose answer it got.
  if (m == WM_USER + 1) {
    ++gSubclassed;
    return 42;
  }
  // CallWindowProc rather than a direct call, as Win32 asks for when a procedure value comes from
  // SetWindowLong.
  return CallWindowProc(gOldProc, h, m, wp, lp);
}
}  // namespace

TEST_F(WinWindows, SubclassingReplacesTheProcedureAndChainsToTheOld) {
  HWND h = top(0, 0, 50, 50);
  gOldProc = WNDPROC(SetWindowLong(h, GWL_WNDPROC, LONG_PTR(SubProc)));
  EXPECT_EQ(gOldProc, &WinTest::CALLBACK_Proc);
  EXPECT_EQ(SendMessage(h, WM_USER + 1, 0, 0), 42);
  log.clear();
  SendMessage(h, WM_USER + 2, 7, 8);
  // WM_USER + 2 can reach the old procedure only through SubProc's forwarding, so its entry in the
  // log proves the chain, while the counter stays at the one call from before.
  ASSERT_EQ(messages(WM_USER + 2).size(), 1u);
  EXPECT_EQ(gSubclassed, 1);
}

TEST_F(WinWindows, PaintIsClippedToTheUpdateRegionAndValidates) {
  HWND h = top(0, 0, 100, 100);
  // Uses up the first paint of the new window, so that the counts below start with nothing left to
  // update.
  ProcessPendingMessages();
  log.clear();
  TRect paintRect;
  int paints = 0;
  handler = [&](HWND w, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m != WM_PAINT) return false;
    ++paints;
    PAINTSTRUCT ps;
    // BeginPaint clips the DC to the update region and validates it. Without this call the region
    // would stay pending and WM_PAINT would keep coming.
    HDC dc = BeginPaint(w, &ps);
    paintRect = ps.rcPaint;
    // Deliberately the whole client area: only the clip can keep the black inside 10..30 by
    // 10..20, which the pixel checks then confirm.
    TRect all{0, 0, 100, 100};
    FillRect(dc, &all, GetStockObject(BLACK_BRUSH));
    EndPaint(w, &ps);
    return true;
  };
  TRect r{10, 10, 30, 20};
  // TRUE asks for the background to be erased as well, which is where the single WM_ERASEBKGND
  // checked below comes from.
  InvalidateRect(h, &r, TRUE);
  TRect upd;
  EXPECT_TRUE(GetUpdateRect(h, &upd, FALSE));
  EXPECT_EQ(upd, r);
  ProcessPendingMessages();
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(paintRect, r);
  EXPECT_FALSE(GetUpdateRect(h, &upd, FALSE));
  ASSERT_EQ(messages(WM_ERASEBKGND, h).size(), 1u);
  // Pixels come row by row, so y * width + x finds one: 15 * 100 + 15 is the point (15, 15). The
  // mask drops the top byte, which is not part of the colour.
  auto px = pixels(h);
  EXPECT_EQ(px[15 * 100 + 15] & 0xFFFFFF, 0u);            // inside: black
  EXPECT_EQ(px[50 * 100 + 50] & 0xFFFFFF, 0xFFFFFFu);     // outside: the class background stays
  ProcessPendingMessages();
  EXPECT_EQ(paints, 1);
}

TEST_F(WinWindows, HiddenChildUncoversItsParent) {
  HWND p = top(0, 0, 100, 100);
  HWND c = child(p, 10, 10, 20, 20);
  ProcessPendingMessages();
  log.clear();
  ShowWindow(c, SW_HIDE);
  TRect upd;
  ASSERT_TRUE(GetUpdateRect(p, &upd, FALSE));
  // The child's 20 by 20 at (10, 10) is exactly what the parent now shows again, so no more than
  // that may become invalid.
  EXPECT_EQ(upd, Rect(10, 10, 30, 30));
  ProcessPendingMessages();
  EXPECT_EQ(messages(WM_PAINT, p).size(), 1u);
  EXPECT_TRUE(messages(WM_PAINT, c).empty());
}

TEST_F(WinWindows, KeyPressQueuesKeyDownAndCharThatCanBeRemovedBeforeDispatch) {
  HWND h = top(0, 0, 50, 50);
  SetFocus(h);
  ProcessPendingMessages();
  log.clear();
  SimulateKey('A', true);
  SimulateKey('A', false);
  MSG m;
  // Takes only the key-down; the key-up stays queued until the drain near the end.
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_KEYDOWN));
  EXPECT_EQ(m.hwnd, h);
  EXPECT_EQ(m.wParam, WPARAM('A'));
  // The thread's key state changes as the message is taken from the queue. The down flag is the
  // top bit of a signed short, hence the test for a negative value.
  EXPECT_LT(GetKeyState('A'), 0);
  // Turns the key-down into a WM_CHAR placed in the queue, not sent, which gives the caller the
  // chance to pull it out again.
  TranslateMessage(&m);
  DispatchMessage(&m);
  MSG ch;
  ASSERT_TRUE(PeekMessage(&ch, h, WM_CHAR, WM_CHAR, PM_REMOVE));
  // No Shift is held, so the key 'A' types a small letter.
  EXPECT_EQ(ch.wParam, WPARAM('a'));
  ProcessPendingMessages();
  // The character was removed and never dispatched, so no window saw it, while the untouched
  // key-up still arrives.
  EXPECT_TRUE(messages(WM_CHAR).empty());
  EXPECT_EQ(messages(WM_KEYUP, h).size(), 1u);
  EXPECT_GE(GetKeyState('A'), 0);
}

TEST_F(WinWindows, KeysTypeByShiftStateAndAltMakesSystemKeys) {
  HWND h = top(0, 0, 50, 50);
  SetFocus(h);
  ProcessPendingMessages();
  // A row holds the keys kept down, the key pressed, the two message kinds expected and the
  // character code. Control with a letter gives its place in the alphabet, so C gives 3.
  struct Case {
    std::vector<BYTE> held;
    BYTE vk;
    UINT down;
    UINT charMsg;
    WPARAM ch;
  } cases[] = {{{VK_SHIFT}, '1', WM_KEYDOWN, WM_CHAR, '!'},
               {{VK_CONTROL}, 'C', WM_KEYDOWN, WM_CHAR, 3},
               {{}, VK_RETURN, WM_KEYDOWN, WM_CHAR, '\r'},
               {{VK_MENU}, 'F', WM_SYSKEYDOWN, WM_SYSCHAR, 'f'}};
  for (auto& c : cases) {
    log.clear();
    for (BYTE k : c.held) SimulateKey(k, true);
    SimulateKey(c.vk, true);
    SimulateKey(c.vk, false);
    for (BYTE k : c.held) SimulateKey(k, false);
    ProcessPendingMessages();
    // Held keys send key-downs of their own, Shift as WM_KEYDOWN and Alt as WM_SYSKEYDOWN, so the
    // number of downs is left open. They type nothing, so the character count must be exactly one.
    auto d = messages(c.down, h);
    auto ch = messages(c.charMsg, h);
    ASSERT_FALSE(d.empty()) << int(c.vk);
    ASSERT_EQ(ch.size(), 1u) << int(c.vk);
    EXPECT_EQ(ch[0].wp, c.ch) << int(c.vk);
  }
}

TEST_F(WinWindows, CaptureGetsMovesOutsideAndHearsWhenItEnds) {
  HWND a = top(0, 0, 100, 100);
  HWND b = top(200, 0, 100, 100);
  ProcessPendingMessages();
  SetCapture(a);
  log.clear();
  // The point is over b, at 200..300, so without the capture the move would go there.
  SetCursorPos(250, 50);
  ProcessPendingMessages();
  auto moves = messages(WM_MOUSEMOVE);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].h, a);
  // The position is relative to the capturing window, whose origin is the screen's, so x stays 250
  // although that lies beyond its width of 100.
  EXPECT_EQ(GET_X_LPARAM(moves[0].lp), 250);
  log.clear();
  SetCapture(b);
  auto changed = messages(WM_CAPTURECHANGED);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].h, a);
  // The window losing the capture learns who takes it; a plain release, below, names no one.
  EXPECT_EQ(HWND(changed[0].lp), b);
  log.clear();
  ReleaseCapture();
  changed = messages(WM_CAPTURECHANGED);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].h, b);
  EXPECT_EQ(changed[0].lp, 0);
  EXPECT_EQ(GetCapture(), nullptr);
  SetCapture(a);
  log.clear();
  // Default handling of WM_CANCELMODE gives up the capture, and the window is told of the loss
  // just as with ReleaseCapture.
  SendMessage(a, WM_CANCELMODE, 0, 0);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(messages(WM_CAPTURECHANGED, a).size(), 1u);
}

TEST_F(WinWindows, FocusMessagesCarryTheOtherWindow) {
  HWND p = top(0, 0, 100, 100);
  HWND a = child(p, 0, 0, 10, 10), b = child(p, 20, 0, 10, 10);
  SetFocus(a);
  log.clear();
  EXPECT_EQ(SetFocus(b), a);
  // In WM_KILLFOCUS wp names the window that gains the focus, in WM_SETFOCUS the one that lost it.
  auto kill = messages(WM_KILLFOCUS), set = messages(WM_SETFOCUS);
  ASSERT_EQ(kill.size(), 1u);
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(kill[0].h, a);
  EXPECT_EQ(HWND(kill[0].wp), b);
  EXPECT_EQ(set[0].h, b);
  EXPECT_EQ(HWND(set[0].wp), a);
  EXPECT_EQ(GetFocus(), b);
  // Destroying the focused window must clear the focus, or GetFocus would return a dead handle.
  DestroyWindow(b);
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WinWindows, ClickActivatesUnlessTheWindowDeclines) {
  HWND a = top(0, 0, 100, 100);
  HWND b = top(200, 0, 100, 100);
  SetActiveWindow(a);
  ProcessPendingMessages();
  // MA_NOACTIVATE refuses the activation but keeps the click, so a stays active and b still gets
  // its WM_LBUTTONDOWN. The log records the question even though the handler answers it.
  handler = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m == WM_MOUSEACTIVATE && h == b) {
      *r = MA_NOACTIVATE;
      return true;
    }
    return false;
  };
  log.clear();
  SimulateClick(250, 50);
  ProcessPendingMessages();
  EXPECT_EQ(messages(WM_MOUSEACTIVATE, b).size(), 1u);
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(messages(WM_LBUTTONDOWN, b).size(), 1u);
  // With the handler gone the same click takes the default answer, which activates.
  handler = nullptr;
  log.clear();
  SimulateClick(250, 50);
  ProcessPendingMessages();
  EXPECT_EQ(GetActiveWindow(), b);
  auto act = messages(WM_ACTIVATE);
  // The old window hears WA_INACTIVE before the new one hears WA_CLICKACTIVE, and the latter's lp
  // names the window that was active.
  ASSERT_EQ(act.size(), 2u);
  EXPECT_EQ(act[0].h, a);
  EXPECT_EQ(LOWORD(act[0].wp), WA_INACTIVE);
  EXPECT_EQ(act[1].h, b);
  EXPECT_EQ(LOWORD(act[1].wp), WA_CLICKACTIVE);
  EXPECT_EQ(HWND(act[1].lp), a);
  EXPECT_EQ(GetFocus(), b);
}

// A window brought to the front keeps the windows it owns above it.
TEST_F(WinWindows, OwnedWindowsStayAboveTheirOwner) {
  HWND a = top(0, 0, 300, 300);
  // For a WS_POPUP window the handle in the parent's place is its owner, so this window is not
  // clipped to a and has screen coordinates.
  HWND owned = CreateWindowEx(0, "TestWnd", "Tool", WS_POPUP | WS_VISIBLE, 50, 50, 100, 100, a, nullptr, nullptr,
                              nullptr);
  made.push_back(owned);
  HWND other = top(20, 20, 300, 300);
  // The point (100, 100) lies in all three windows: a covers 0..300, the owned one 50..150 and
  // other 20..320. The last one made is on top.
  EXPECT_EQ(WindowFromPoint({100, 100}), other);
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way);
    // Puts other in front again at the start of both rounds, so the second does not profit from
    // the first. The zeros are ignored because of the two flags.
    SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Round 0 raises a by call, round 1 by a click. The click at (10, 10) hits a because other
    // begins only at 20.
    if (way == 0) SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    else SimulateClick(10, 10);
    ProcessPendingMessages();
    EXPECT_EQ(WindowFromPoint({100, 100}), owned);
    // This point is outside the owned window but inside a and other, so it shows that a itself
    // came forward too.
    EXPECT_EQ(WindowFromPoint({200, 200}), a);
  }
}

// The desktop activating another program, and then one of ours again.
TEST_F(WinWindows, AnotherProgramsActivationDeactivatesTheApplication) {
  HWND a = top(0, 0, 160, 100, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND b = top(200, 0, 100, 100);
  HWND edit = child(a, 0, 0, 20, 20);
  SetActiveWindow(a);
  SetFocus(edit);
  ProcessPendingMessages();
  // Reads one point of the title bar, x 60 and y 10 in an image 160 wide. It fetches the pixels
  // anew at each call, so it can be compared before and after a change of activation.
  auto caption = [&] { return pixels(a)[size_t(10 * 160 + 60)] & 0xFFFFFF; };
  EXPECT_EQ(caption(), 0x000080u);

  log.clear();
  winpriv::deviceAppDeactivated();
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
  std::vector<std::pair<HWND, UINT>> seen;
  for (auto& m : log)
    if (m.msg == WM_NCACTIVATE || m.msg == WM_ACTIVATE || m.msg == WM_ACTIVATEAPP || m.msg == WM_KILLFOCUS)
      seen.push_back({m.h, m.msg});
  const std::vector<std::pair<HWND, UINT>> order = {
      {a, WM_NCACTIVATE}, {a, WM_ACTIVATE}, {b, WM_ACTIVATEAPP}, {a, WM_ACTIVATEAPP}, {edit, WM_KILLFOCUS}};
  // Top-levels hear of the application in z-order; compare without it.
  ASSERT_EQ(seen.size(), order.size());
  // Entries 2 and 3 are the WM_ACTIVATEAPP pair, whose order is left open; the others have fixed
  // places, with the focus lost last.
  EXPECT_EQ(seen[0], order[0]);
  EXPECT_EQ(seen[1], order[1]);
  EXPECT_EQ(seen[4], order[4]);
  EXPECT_EQ(LOWORD(messages(WM_ACTIVATE, a)[0].wp), WA_INACTIVE);
  for (auto& m : messages(WM_ACTIVATEAPP)) EXPECT_EQ(m.wp, WPARAM(FALSE));
  EXPECT_EQ(caption(), 0x808080u);

  // A second report of the same changes nothing.
  log.clear();
  winpriv::deviceAppDeactivated();
  EXPECT_TRUE(log.empty());

  // Back to one of ours: the application first, then the window.
  winpriv::deviceActivated(a);
  EXPECT_EQ(GetActiveWindow(), a);
  auto app = messages(WM_ACTIVATEAPP);
  // One for each top-level window, a and b; the child edit gets none. The second report above
  // logged nothing, so both come from this activation.
  ASSERT_EQ(app.size(), 2u);
  for (auto& m : app) EXPECT_EQ(m.wp, WPARAM(TRUE));
  auto act = messages(WM_ACTIVATE, a);
  ASSERT_EQ(act.size(), 1u);
  // WA_ACTIVE and not WA_CLICKACTIVE, because no mouse click led to it.
  EXPECT_EQ(LOWORD(act[0].wp), WA_ACTIVE);
  EXPECT_EQ(caption(), 0x000080u);
}

TEST_F(WinWindows, TransparentHitTestPassesTheClickBelow) {
  HWND p = top(0, 0, 100, 100);
  HWND under = child(p, 10, 10, 50, 50);
  HWND over = child(p, 10, 10, 50, 50);
  // Both children cover the same rectangle, so their order decides which is asked first. Raising
  // over makes sure that its answer is needed.
  SetWindowPos(over, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // HTTRANSPARENT makes the search go on to the next window beneath, so the click reaches under
  // and not over.
  handler = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m == WM_NCHITTEST && h == over) {
      *r = HTTRANSPARENT;
      return true;
    }
    return false;
  };
  ProcessPendingMessages();
  log.clear();
  SimulateClick(20, 20);
  ProcessPendingMessages();
  EXPECT_EQ(messages(WM_LBUTTONDOWN, under).size(), 1u);
  EXPECT_TRUE(messages(WM_LBUTTONDOWN, over).empty());
}

TEST_F(WinWindows, DoubleClicksOnlyForClassesThatAskAndWithinTheTime) {
  // Set before any click so that the gaps between clicks are exact and not dependent on how fast
  // the test runs.
  SetManualClock(true);
  HWND plain = top(0, 0, 100, 100);
  HWND dbl = top(200, 0, 100, 100, WS_POPUP | WS_VISIBLE, 0, "TestDblWnd");
  ProcessPendingMessages();
  for (HWND h : {plain, dbl}) {
    log.clear();
    TRect r;
    GetWindowRect(h, &r);
    SimulateClick(r.Left + 5, 5);
    AdvanceClock(100);
    SimulateClick(r.Left + 5, 5);
    // One past the limit, so the third click starts anew. The clicks are handled only after the
    // clock has moved on, so the time that counts is that of the input.
    AdvanceClock(GetDoubleClickTime() + 1);
    SimulateClick(r.Left + 5, 5);
    ProcessPendingMessages();
    // For dbl the three clicks give down, double, down; for plain they give three downs. The first
    // click on dbl follows one on plain without a pause, yet must not pair with it.
    EXPECT_EQ(messages(WM_LBUTTONDBLCLK, h).size(), h == dbl ? 1u : 0u);
    EXPECT_EQ(messages(WM_LBUTTONDOWN, h).size(), h == dbl ? 2u : 3u);
  }
}

TEST_F(WinWindows, MouseLeaveIsPostedOnceWhenThePointerLeaves) {
  HWND h = top(0, 0, 100, 100);
  // Brings the pointer into the window, since leaving can only be reported for a window it is in.
  SimulateClick(50, 50);
  ProcessPendingMessages();
  TRACKMOUSEEVENT t;
  t.dwFlags = TME_LEAVE;
  t.hwndTrack = h;
  ASSERT_TRUE(TrackMouseEvent(&t));
  log.clear();
  // The first move stays inside, the second leaves, the third moves on outside. A request is used
  // up by its one WM_MOUSELEAVE, so the third adds nothing.
  SetCursorPos(60, 60);
  SetCursorPos(500, 500);
  SetCursorPos(510, 500);
  ProcessPendingMessages();
  EXPECT_EQ(messages(WM_MOUSELEAVE, h).size(), 1u);
}

TEST_F(WinWindows, TimersFireByWindowAndIdWithTheManualClock) {
  SetManualClock(true);
  HWND a = top(0, 0, 10, 10), b = top(20, 0, 10, 10);
  ProcessPendingMessages();
  // Both timers have the id 1 and must not disturb each other: a timer is known by its window and
  // id together.
  SetTimer(a, 1, 100, nullptr);
  SetTimer(b, 1, 300, nullptr);
  log.clear();
  // Runs to 250: a fires at 100 and 200, while b is first due at 300.
  RunMessagesFor(250);
  EXPECT_EQ(messages(WM_TIMER, a).size(), 2u);
  EXPECT_EQ(messages(WM_TIMER, b).size(), 0u);
  // Setting a/1 again replaces it: one timer, new period.
  SetTimer(a, 1, 200, nullptr);
  log.clear();
  RunMessagesFor(400);
  EXPECT_EQ(messages(WM_TIMER, a).size(), 2u);
  EXPECT_EQ(messages(WM_TIMER, b).size(), 2u);
  for (auto& m : messages(WM_TIMER)) EXPECT_EQ(m.wp, 1u);
  KillTimer(a, 1);
  log.clear();
  // Runs from 650 to 1250: a is gone and b fires at 900 and 1200.
  RunMessagesFor(600);
  EXPECT_EQ(messages(WM_TIMER, a).size(), 0u);
  EXPECT_EQ(messages(WM_TIMER, b).size(), 2u);
  // A late clock gives one message, not one per missed period.
  log.clear();
  // Jumps from 1250 to 2250, past the times 1500, 1800 and 2100 at which b was due, without
  // handling messages in between.
  AdvanceClock(1000);
  ProcessPendingMessages();
  EXPECT_EQ(messages(WM_TIMER, b).size(), 1u);
}

namespace {
int gProcTimerCalls = 0;
void CountTimer(HWND, UINT, UINT_PTR, DWORD) { ++gProcTimerCalls; }
}  // namespace

TEST_F(WinWindows, ThreadTimersCallTheirProcedure) {
  SetManualClock(true);
  // With no window the requested id does not count; the returned one names the timer and is needed
  // to kill it.
  UINT_PTR id = SetTimer(nullptr, 0, 50, CountTimer);
  ASSERT_NE(id, 0u);
  gProcTimerCalls = 0;
  // Calls fall at 50, 100, 150 and 200, the last exactly at the end of the run. After KillTimer
  // the count must stay there.
  RunMessagesFor(200);
  EXPECT_EQ(gProcTimerCalls, 4);
  KillTimer(nullptr, id);
  RunMessagesFor(200);
  EXPECT_EQ(gProcTimerCalls, 4);
}

namespace {
// The first number tells who wrote the entry: 1 for FirstHook, 2 for SwallowX, 3 and 4 for the
// message and the x position seen by MouseHook.
std::vector<std::pair<int, WPARAM>> gHookCalls;
HHOOK gFirst = nullptr, gSecond = nullptr;
LRESULT FirstHook(int code, WPARAM wp, LPARAM lp) {
  gHookCalls.push_back({1, wp});
  return CallNextHookEx(gFirst, code, wp, lp);
}
LRESULT SwallowX(int code, WPARAM wp, LPARAM lp) {
  gHookCalls.push_back({2, wp});
  // A nonzero result without calling the next hook drops the key: neither the older hook nor the
  // window gets it.
  if (wp == 'X') return 1;
  return CallNextHookEx(gSecond, code, wp, lp);
}
LRESULT MouseHook(int code, WPARAM wp, LPARAM lp) {
  auto* mh = reinterpret_cast<MOUSEHOOKSTRUCT*>(lp);
  gHookCalls.push_back({3, wp});
  gHookCalls.push_back({4, WPARAM(mh->pt.X)});
  return CallNextHookEx(nullptr, code, wp, lp);
}
}  // namespace

TEST_F(WinWindows, KeyboardHooksChainAndCanSwallowKeys) {
  HWND h = top(0, 0, 50, 50);
  SetFocus(h);
  ProcessPendingMessages();
  gHookCalls.clear();
  gFirst = SetWindowsHookEx(WH_KEYBOARD, FirstHook, nullptr, GetCurrentThreadId());
  // Installed second and therefore called first. For X the list gets only its own entry; for Y it
  // gets this hook's entry and then FirstHook's.
  gSecond = SetWindowsHookEx(WH_KEYBOARD, SwallowX, nullptr, GetCurrentThreadId());
  log.clear();
  SimulateKey('X', true);
  SimulateKey('Y', true);
  ProcessPendingMessages();
  auto downs = messages(WM_KEYDOWN, h);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].wp, WPARAM('Y'));
  // The latest hook first; the swallowed key never reaches the first.
  std::vector<std::pair<int, WPARAM>> want{{2, 'X'}, {2, 'Y'}, {1, 'Y'}};
  EXPECT_EQ(gHookCalls, want);
  UnhookWindowsHookEx(gSecond);
  UnhookWindowsHookEx(gFirst);
  // Releases the keys once the hooks are gone, so that neither stays down and the key-ups are not
  // recorded.
  SimulateKey('X', false);
  SimulateKey('Y', false);
  gHookCalls.clear();
  HHOOK m = SetWindowsHookEx(WH_MOUSE, MouseHook, nullptr, GetCurrentThreadId());
  SimulateClick(10, 10);
  ProcessPendingMessages();
  UnhookWindowsHookEx(m);
  // MouseHook adds two entries a call, so 2 and 3 belong to its second call. The first call is for
  // a mouse message that comes ahead of the button press.
  ASSERT_GE(gHookCalls.size(), 4u);
  EXPECT_EQ(gHookCalls[2], (std::pair<int, WPARAM>{3, WM_LBUTTONDOWN}));
  EXPECT_EQ(gHookCalls[3], (std::pair<int, WPARAM>{4, 10}));
}

TEST_F(WinWindows, ScrollWindowExMovesPixelsAndInvalidatesTheUncoveredStrip) {
  HWND h = top(0, 0, 100, 100);
  ProcessPendingMessages();
  HDC dc = GetDC(h);
  TRect band{0, 40, 100, 50};
  FillRect(dc, &band, GetStockObject(BLACK_BRUSH));
  ReleaseDC(h, dc);
  // The region must exist beforehand, as ScrollWindowEx fills it rather than making one; it stays
  // the caller's to delete.
  HRGN upd = CreateRectRgn(0, 0, 0, 0);
  TRect ur;
  // Moving up by 10 takes the band from 40..50 to 30..40 and uncovers the rows 90..100.
  // SW_INVALIDATE also adds that strip to the window's pending update.
  ScrollWindowEx(h, 0, -10, nullptr, nullptr, upd, &ur, SW_INVALIDATE);
  EXPECT_EQ(ur, Rect(0, 90, 100, 100));
  auto rects = GetRegionRects(upd);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0], Rect(0, 90, 100, 100));
  TRect pending;
  ASSERT_TRUE(GetUpdateRect(h, &pending, FALSE));
  EXPECT_EQ(pending, Rect(0, 90, 100, 100));
  auto px = pixels(h);
  // Row 35 lies in the band's new place, row 45 in its old one, which now holds the white from
  // below.
  EXPECT_EQ(px[35 * 100 + 5] & 0xFFFFFF, 0u);
  EXPECT_EQ(px[45 * 100 + 5] & 0xFFFFFF, 0xFFFFFFu);
  DeleteObject(upd);
}

TEST_F(WinWindows, GetMessageEndsWithQuitAndNestedLoopsSeePostedMessages) {
  HWND h = top(0, 0, 10, 10);
  ProcessPendingMessages();
  int nested = 0;
  handler = [&](HWND w, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_USER) {
      // A modal loop inside a message: it runs until its own quit.
      PostMessage(w, WM_USER + 1, 0, 0);
      // The quit is delivered only when no posted message is left. The inner loop therefore first
      // dispatches WM_USER + 2, queued before it began, and WM_USER + 1, and then ends with 7.
      PostQuitMessage(7);
      MSG msg;
      while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
      nested = int(msg.wParam);
      return true;
    }
    return false;
  };
  PostMessage(h, WM_USER, 0, 0);
  PostMessage(h, WM_USER + 2, 0, 0);
  MSG msg;
  ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
  DispatchMessage(&msg);
  EXPECT_EQ(nested, 7);
  EXPECT_EQ(messages(WM_USER + 1).size(), 1u);
  EXPECT_EQ(messages(WM_USER + 2).size(), 1u);  // the inner loop dispatched it
}

TEST_F(WinWindows, FrameChangeRecomputesTheClientAndZeroSizeIsHarmless) {
  HWND h = top(0, 0, 100, 100);
  SetWindowLong(h, GWL_STYLE, LONG_PTR(WS_POPUP | WS_VISIBLE | WS_BORDER));
  TRect cr;
  GetClientRect(h, &cr);
  // Changing the style alone leaves the client area as it was; the border counts only after the
  // frame change below.
  EXPECT_EQ(cr.Width(), 100);
  log.clear();
  SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(messages(WM_NCCALCSIZE).size(), 1u);
  GetClientRect(h, &cr);
  // The border takes 1 from each side, 100 - 2 = 98. The outer size is the same, yet WM_SIZE is
  // sent because the client area changed.
  EXPECT_EQ(cr.Width(), 98);
  auto sizes = messages(WM_SIZE, h);
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(LOWORD(sizes[0].lp), 98);
  // SWP_NOSIZE is left out here, so the zeros now count and the window shrinks to nothing as it
  // hides. Drawing on it afterwards has no pixel to reach and must simply do nothing.
  SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOZORDER);
  HDC dc = GetDC(h);
  TRect r{0, 0, 5, 5};
  FillRect(dc, &r, GetStockObject(BLACK_BRUSH));
  ReleaseDC(h, dc);
  ProcessPendingMessages();
  EXPECT_FALSE(IsWindowVisible(h));
}

TEST_F(WinWindows, DeferredPositionsApplyTogether) {
  HWND p = top(0, 0, 200, 200);
  HWND a = child(p, 0, 0, 10, 10), b = child(p, 0, 0, 10, 10);
  HDWP d = BeginDeferWindowPos(2);
  // The handle is taken back from each call because DeferWindowPos may return a different one, and
  // EndDeferWindowPos needs the latest.
  d = DeferWindowPos(d, a, nullptr, 5, 6, 20, 30, SWP_NOZORDER);
  d = DeferWindowPos(d, b, nullptr, 50, 60, 70, 80, SWP_NOZORDER);
  TRect r;
  GetWindowRect(a, &r);
  // Nothing has moved yet: the positions are only collected until EndDeferWindowPos.
  EXPECT_EQ(r, Rect(0, 0, 10, 10));
  ASSERT_TRUE(EndDeferWindowPos(d));
  GetWindowRect(a, &r);
  // Bounds takes a width and height where Rect takes right and bottom, so this is 5..25 by 6..36.
  EXPECT_EQ(r, Bounds(5, 6, 20, 30));
  GetWindowRect(b, &r);
  EXPECT_EQ(r, Bounds(50, 60, 70, 80));
}

TEST_F(WinWindows, RedrawOffHoldsPaintingAndDrawingUntilBackOn) {
  HWND h = top(0, 0, 50, 50);
  ProcessPendingMessages();
  auto before = pixels(h);
  SendMessage(h, WM_SETREDRAW, FALSE, 0);
  InvalidateRect(h, nullptr, TRUE);
  HDC dc = GetDC(h);
  TRect r{0, 0, 50, 50};
  FillRect(dc, &r, GetStockObject(BLACK_BRUSH));
  ReleaseDC(h, dc);
  log.clear();
  ProcessPendingMessages();
  EXPECT_TRUE(messages(WM_PAINT).empty());
  SendMessage(h, WM_SETREDRAW, TRUE, 0);
  // Compared before the queue is drained, so a repaint cannot have covered the black: the drawing
  // itself must have been held back.
  EXPECT_EQ(pixels(h), before);
  ProcessPendingMessages();
  EXPECT_EQ(messages(WM_PAINT, h).size(), 1u);  // the update made meanwhile is kept
  // A locked window is still drawn on (sizing feedback) but not painted until unlocked.
  LockWindowUpdate(h);
  InvalidateRect(h, nullptr, TRUE);
  log.clear();
  ProcessPendingMessages();
  EXPECT_TRUE(messages(WM_PAINT).empty());
  // An ordinary DC would draw nothing on a locked window; DCX_LOCKWINDOWUPDATE lifts that for this
  // one.
  dc = GetDCEx(h, nullptr, DCX_CACHE | DCX_LOCKWINDOWUPDATE);
  FillRect(dc, &r, GetStockObject(BLACK_BRUSH));
  ReleaseDC(h, dc);
  EXPECT_NE(pixels(h), before);
  LockWindowUpdate(nullptr);
  ProcessPendingMessages();
  EXPECT_EQ(messages(WM_PAINT, h).size(), 1u);
  // The area invalidated under the lock is erased and painted after all, which wipes the black
  // drawn meanwhile.
  EXPECT_EQ(pixels(h), before);
}

TEST_F(WinWindows, PrintRendersTheWindowAsItShows) {
  HWND p = top(0, 0, 120, 90, WS_POPUP | WS_VISIBLE | WS_BORDER | WS_VSCROLL);
  HWND c = child(p, 10, 10, 40, 30, WS_CHILD | WS_VISIBLE, WS_EX_CLIENTEDGE);
  auto paint = [](HWND w, COLORREF col) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    HBRUSH b = CreateSolidBrush(col);
    TRect r{2, 2, 20, 12};
    FillRect(dc, &r, b);
    DeleteObject(b);
    EndPaint(w, &ps);
  };
  // WM_PAINT and WM_PRINTCLIENT draw the same rectangle in the same colour for each window, since
  // the comparison below needs both ways to give one picture. The colour tells parent and child
  // apart.
  handler = [&](HWND w, UINT m, WPARAM wp, LPARAM, LRESULT*) {
    if (m == WM_PAINT) {
      paint(w, w == c ? RGB(200, 0, 0) : RGB(0, 0, 200));
      return true;
    }
    if (m == WM_PRINTCLIENT) {
      HBRUSH b = CreateSolidBrush(w == c ? RGB(200, 0, 0) : RGB(0, 0, 200));
      TRect r{2, 2, 20, 12};
      FillRect(HDC(wp), &r, b);
      DeleteObject(b);
      return true;
    }
    return false;
  };
  ProcessPendingMessages();
  auto shown = pixels(p);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  // Room for the whole window and not just its client area, because the border and scroll bar are
  // printed too.
  HBITMAP bmp = CreateCompatibleBitmap(screen, 120, 90);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(mem, bmp);
  SendMessage(p, WM_PRINT, WPARAM(mem), PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
  // The bitmap is taken out of the DC before its bits are read and before it is deleted, as GDI
  // requires.
  SelectObject(mem, old);
  std::vector<DWORD> printed(120 * 90);
  GetBitmapBits(bmp, LONG(printed.size() * 4), printed.data());
  // Sets the top byte alike on both sides, so that the comparison is of colours alone.
  for (auto& v : printed) v |= 0xFF000000;
  for (auto& v : shown) v |= 0xFF000000;
  EXPECT_EQ(printed, shown);
  DeleteObject(bmp);
  DeleteDC(mem);
}

TEST_F(WinWindows, ToAsciiFollowsTheGivenKeyState) {
  BYTE st[256] = {};
  WORD ch = 0;
  EXPECT_EQ(ToAscii('Q', 0, st, &ch, 0), 1);
  EXPECT_EQ(ch, 'q');
  // The top bit of an entry marks the key as held; with all entries zero the same key gave a small
  // letter.
  st[VK_SHIFT] = 0x80;
  EXPECT_EQ(ToAscii('Q', 0, st, &ch, 0), 1);
  EXPECT_EQ(ch, 'Q');
  // A function key types no character, so the result is 0 and ch is not looked at.
  EXPECT_EQ(ToAscii(VK_F5, 0, st, &ch, 0), 0);
}

// The suite runs a second time with VELTRANE_BACKEND=qt on a virtual display:
// that run must really go through the Qt backend, not fall back to memory.
TEST_F(WinWindows, BackendIsTheOneAskedFor) {
  const char* asked = std::getenv("VELTRANE_BACKEND");
  // With the variable unset there is no choice to verify and the case passes.
  if (asked) {
    EXPECT_EQ(GetWindowBackendName(), String(asked));
  }
}

TEST_F(WinWindows, SetParentMovesAChildWithItsPixels) {
  HWND p1 = top(0, 0, 100, 100), p2 = top(200, 0, 100, 100);
  HWND c = child(p1, 10, 10, 20, 20);
  handler = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_PAINT && h == c) {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      TRect r;
      GetClientRect(h, &r);
      FillRect(dc, &r, GetStockObject(BLACK_BRUSH));
      EndPaint(h, &ps);
      return true;
    }
    return false;
  };
  ProcessPendingMessages();
  EXPECT_EQ(pixels(p1)[15 * 100 + 15] & 0xFFFFFF, 0u);

  EXPECT_EQ(SetParent(c, p2), p1);
  ProcessPendingMessages();
  EXPECT_EQ(GetParent(c), p2);
  EXPECT_TRUE(IsChild(p2, c));
  EXPECT_FALSE(IsChild(p1, c));
  TRect wr;
  GetWindowRect(c, &wr);
  // The child keeps its position (10, 10) in the parent's client area, so the new parent's origin
  // at x 200 puts it at 210.
  EXPECT_EQ(wr, Rect(210, 10, 230, 30));  // same place in the new parent's client
  EXPECT_EQ(WindowFromPoint({215, 15}), c);
  EXPECT_EQ(WindowFromPoint({15, 15}), p1);
  EXPECT_EQ(pixels(p1)[15 * 100 + 15] & 0xFFFFFF, 0xFFFFFFu);  // the old place is repainted
  EXPECT_EQ(pixels(p2)[15 * 100 + 15] & 0xFFFFFF, 0u);
  // No cycles: a window cannot go inside its own child.
  EXPECT_EQ(SetParent(p2, c), nullptr);
  EXPECT_EQ(GetParent(p2), nullptr);
}

TEST_F(WinWindows, KeyStateFollowsMessagesAsyncStateTheDevice) {
  HWND h = top(0, 0, 50, 50);
  SetFocus(h);
  ProcessPendingMessages();
  BYTE set[256] = {};
  // The two flags of a key state: the top bit for held, the lowest for switched on, as with Caps
  // Lock.
  set[VK_SHIFT] = 0x80;
  set[VK_CAPITAL] = 0x01;
  ASSERT_TRUE(SetKeyboardState(set));
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
  BYTE got[256];
  ASSERT_TRUE(GetKeyboardState(got));
  EXPECT_EQ(std::vector<BYTE>(got, got + 256), std::vector<BYTE>(set, set + 256));
  BYTE none[256] = {};
  // Clears both again, so the Control checks start with no key held.
  SetKeyboardState(none);

  // A key pressed but not yet taken from the queue: the device knows, the thread not yet.
  SimulateKey(VK_CONTROL, true);
  EXPECT_TRUE(GetAsyncKeyState(VK_CONTROL) & 0x8000);
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);
  ProcessPendingMessages();
  EXPECT_LT(GetKeyState(VK_CONTROL), 0);
  SimulateKey(VK_CONTROL, false);
  ProcessPendingMessages();
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);
  EXPECT_FALSE(GetAsyncKeyState(VK_CONTROL) & 0x8000);
}

TEST_F(WinWindows, InvalidatedRegionsAndValidatedRectsDecideWhatPaints) {
  HWND h = top(0, 0, 100, 100);
  ProcessPendingMessages();
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(50, 50, 60, 70);
  InvalidateRgn(h, a, FALSE);
  InvalidateRgn(h, b, FALSE);
  // Takes away the upper half of the first region, leaving 0..10 by 5..10.
  TRect part{0, 0, 10, 5};
  ValidateRect(h, &part);
  HRGN upd = CreateRectRgn(0, 0, 0, 0);
  // Two rectangles that do not touch remain, hence a complex region. GetUpdateRect gives only the
  // box around them, (0, 5) to (60, 70), which also includes points such as (30, 30) that need no
  // paint.
  EXPECT_EQ(GetUpdateRgn(h, upd, FALSE), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(upd, 5, 7));
  EXPECT_FALSE(PtInRegion(upd, 5, 2));  // validated
  EXPECT_TRUE(PtInRegion(upd, 55, 65));
  EXPECT_FALSE(PtInRegion(upd, 30, 30));
  TRect box;
  GetUpdateRect(h, &box, FALSE);
  EXPECT_EQ(box, Rect(0, 5, 60, 70));
  // A null rectangle validates the whole client area, so the drain that follows finds nothing to
  // paint.
  ValidateRect(h, nullptr);
  EXPECT_FALSE(GetUpdateRect(h, &box, FALSE));
  log.clear();
  ProcessPendingMessages();
  EXPECT_TRUE(messages(WM_PAINT, h).empty());
  for (HRGN r : {a, b, upd}) DeleteObject(r);
}

// GetMessageTime tells when the message being handled was posted or the input
// happened, not when it was taken from the queue.
TEST_F(WinWindows, MessageTimeIsWhenTheMessageArose) {
  SetManualClock(true, 1000);
  HWND h = top(0, 0, 50, 50);
  ProcessPendingMessages();
  std::vector<LONG> times;
  // Returning false lets the normal handling go on; the handler only notes the time.
  handler = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_USER || m == WM_KEYDOWN) times.push_back(GetMessageTime());
    return false;
  };
  SetFocus(h);
  PostMessage(h, WM_USER, 0, 0);
  AdvanceClock(40);
  SimulateKey('A', true);
  AdvanceClock(25);
  ProcessPendingMessages();
  SimulateKey('A', false);
  ProcessPendingMessages();
  // The message was posted at 1000 and the key pressed at 1040, but both were taken from the queue
  // at 1065, which must not appear. The key-up is not noted.
  EXPECT_EQ(times, (std::vector<LONG>{1000, 1040}));
}

TEST(WinChars, LetterTestsFollowTheWindows1252CodePage) {
  struct Case { char ch; bool alpha, alnum; };
  // The digit is the row where the two tests differ. The codes above 127 show that accented
  // letters count as letters, while signs lying among them do not.
  const Case cases[] = {{'a', true, true},        {'Z', true, true},         {'5', false, true},
                        {'_', false, false},      {' ', false, false},       {'\xE9', true, true},  // e acute
                        {'\xC0', true, true},     {'\xD7', false, false},    {'\xF7', false, false},  // times, divide
                        {'\x8A', true, true},     {'\xDF', true, true},      {'\xA9', false, false}};
  for (const Case& c : cases) {
    // Cast first because char may be signed: a failure then prints 233 for '\xE9' and not -23.
    EXPECT_EQ(IsCharAlphaA(c.ch), c.alpha) << int(static_cast<unsigned char>(c.ch));
    EXPECT_EQ(IsCharAlphaNumericA(c.ch), c.alnum) << int(static_cast<unsigned char>(c.ch));
  }
}

// Moved and sized while hidden, a window shows whole at its last place and size: its background, and a
// child placed in the part it gained, painted.
TEST_F(WinWindows, AWindowSizedWhileHiddenShowsWholeAtItsNewSize) {
  HWND h = top(0, 0, 60, 40, WS_POPUP);
  // Grows far beyond the final size before shrinking, so a size remembered from an earlier step
  // would show in the checks below.
  SetWindowPos(h, nullptr, 0, 0, 900, 700, SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(h, nullptr, 10, 20, 200, 150, SWP_NOZORDER | SWP_NOACTIVATE);
  // Lies wholly outside the first 60 by 40, so it can only show if the drawing surface has
  // followed the new size.
  HWND c = child(h, 150, 100, 30, 30);
  handler = [&](HWND w, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (w != c || m != WM_PAINT) return false;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    TRect all{0, 0, 30, 30};
    FillRect(dc, &all, GetStockObject(BLACK_BRUSH));
    EndPaint(w, &ps);
    return true;
  };
  ShowWindow(h, SW_SHOWNA);
  ProcessPendingMessages();
  TRect r;
  GetWindowRect(h, &r);
  // The last position plus the last size: 10 + 200 and 20 + 150.
  EXPECT_EQ(r, (TRect{10, 20, 210, 170}));
  auto px = pixels(h);
  // The indexing below assumes rows of 200 pixels, so a wrong size has to stop the case first.
  ASSERT_EQ(px.size(), size_t(200 * 150));
  // Column 160 and row 120 fall inside the child's 150..180 by 100..130; the next point, column
  // 190 and row 140, is past it.
  EXPECT_EQ(px[120 * 200 + 160] & 0xFFFFFF, 0u);         // the child
  EXPECT_EQ(px[140 * 200 + 190] & 0xFFFFFF, 0xFFFFFFu);  // the background, far corner
  EXPECT_EQ(px[5 * 200 + 5] & 0xFFFFFF, 0xFFFFFFu);
}
