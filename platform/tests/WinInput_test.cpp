#include "platform/tests/WinTestKit.h"

using WinInput = WinTest;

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
  EXPECT_NE(b1[30 * 100 + 30], b0[30 * 100 + 30]);
  EXPECT_EQ(b1[70 * 100 + 70], b0[70 * 100 + 70]);  // hidden under the upper window
  EXPECT_NE(a1[20 * 100 + 20], a0[20 * 100 + 20]);
  InvertRect(dc, &r);
  EXPECT_EQ(pixels(below), b0);
  EXPECT_EQ(pixels(above), a0);
  // Feedback that saves the screen under it and puts it back.
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP save = CreateCompatibleBitmap(dc, 11, 40);
  HGDIOBJ old = SelectObject(mem, save);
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

TEST_F(WinInput, WindowRegionShapesWhereClicksLand) {
  HWND p = top(0, 0, 100, 100);
  HWND c = child(p, 0, 0, 100, 100);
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
  EXPECT_EQ(GetStandardCursorId(GetCursor()), 32513);
  SetCursorPos(0, 50);  // the border
  ProcessPendingMessages();
  EXPECT_EQ(GetStandardCursorId(GetCursor()), 32512);
  // A number no unit registers (the class library's own run from -1 down to -22).
  const int unregistered = -7321;
  EXPECT_EQ(GetNumberedCursor(unregistered), LoadCursor(nullptr, IDC_ARROW));
  SetNumberedCursor(unregistered, LoadCursor(nullptr, IDC_HAND));
  EXPECT_EQ(GetStandardCursorId(GetNumberedCursor(unregistered)), 32649);
  SetNumberedCursor(unregistered, nullptr);
  EXPECT_EQ(GetNumberedCursor(unregistered), LoadCursor(nullptr, IDC_ARROW));
  TRect clip{10, 10, 20, 20};
  ClipCursor(&clip);
  SetCursorPos(100, 0);
  TPoint p;
  GetCursorPos(&p);
  EXPECT_EQ(p, Point(19, 10));
  ClipCursor(nullptr);
  DestroyWindow(h);
  UnregisterClass("IBeamWnd", nullptr);
}

TEST_F(WinInput, CaretBlinksByTheClockAndHidesByCount) {
  SetManualClock(true);
  HWND h = top(0, 0, 100, 100);
  ProcessPendingMessages();
  ASSERT_TRUE(CreateCaret(h, nullptr, 2, 14));
  SetCaretPos(5, 6);
  HWND owner;
  EXPECT_TRUE(IsRectEmpty(&(const TRect&)GetVisibleCaretRect(&owner)));  // created hidden
  ShowCaret(h);
  TRect r = GetVisibleCaretRect(&owner);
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
  EXPECT_EQ(GetTopWindow(nullptr), pop);
  EXPECT_EQ(GetActiveWindow(), other);
  // Owned windows go with their owner.
  DestroyWindow(main);
  EXPECT_FALSE(IsWindow(pop));
}

TEST_F(WinInput, WheelGoesToTheFocusAndBubblesToParents) {
  HWND p = top(0, 0, 100, 100);
  HWND c = child(p, 0, 0, 50, 50);
  SetFocus(c);
  ProcessPendingMessages();
  log.clear();
  mouse_event(MOUSEEVENTF_WHEEL, 0, 0, DWORD(-120), 0);
  ProcessPendingMessages();
  auto w = messages(WM_MOUSEWHEEL);
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0].h, c);
  EXPECT_EQ(w[1].h, p);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(w[0].wp), -120);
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
  EXPECT_EQ(p, Point(cx / 2, cy / 4));
  mouse_event(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, 65535, 65535, 0, 0);
  ProcessPendingMessages();
  GetCursorPos(&p);
  EXPECT_EQ(p, Point(cx - 1, cy - 1));
}

TEST_F(WinInput, DisablingCancelsModesAndDisabledWindowsGetNoClicks) {
  HWND h = top(0, 0, 100, 100);
  ProcessPendingMessages();
  SetCapture(h);
  log.clear();
  EnableWindow(h, FALSE);
  auto ids = [&] {
    std::vector<UINT> r;
    for (auto& m : log) r.push_back(m.msg);
    return r;
  }();
  ASSERT_GE(ids.size(), 2u);
  EXPECT_EQ(ids.front(), WM_CANCELMODE);
  EXPECT_EQ(ids.back(), WM_ENABLE);
  EXPECT_EQ(GetCapture(), nullptr);
  log.clear();
  SimulateClick(50, 50);
  ProcessPendingMessages();
  EXPECT_TRUE(messages(WM_LBUTTONDOWN).empty());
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
  RunMessagesFor(150);
  EXPECT_TRUE(messages(WM_MOUSEHOVER).empty());
  RunMessagesFor(100);
  auto hov = messages(WM_MOUSEHOVER, h);
  ASSERT_EQ(hov.size(), 1u);
  EXPECT_EQ(GET_X_LPARAM(hov[0].lp), 40);
}
