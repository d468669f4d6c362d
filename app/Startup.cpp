#include "app/Startup.h"

namespace {

const char* const kStartClass = "TVeltraneStart";

LRESULT StartWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

}  // namespace

HWND CreateStartWindow() {
  WNDCLASS wc;
  if (!GetClassInfo(nullptr, kStartClass, &wc)) {
    wc.lpfnWndProc = StartWindowProc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = HBRUSH(std::uintptr_t(COLOR_BTNFACE + 1));
    wc.lpszClassName = kStartClass;
    RegisterClass(&wc);
  }
  TRect work = GetWorkArea();
  const int w = 800, h = 600;
  HWND hwnd = CreateWindowEx(0, kStartClass, "Veltrane", WS_OVERLAPPEDWINDOW, work.Left + (work.Width() - w) / 2,
                             work.Top + (work.Height() - h) / 2, w, h, nullptr, nullptr, nullptr, nullptr);
  if (hwnd) {
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
  }
  return hwnd;
}

int RunMessageLoop() {
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return int(msg.wParam);
}
