// A small kit for window-system tests: a window class that logs what it gets.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/WinApi.h"

struct LoggedMsg {
  HWND h;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
};

class WinTest : public ::testing::Test {
public:
  // Static because the window procedure is a plain function with no fixture to reach.
  inline static std::vector<LoggedMsg> log;
  // Lets a test answer a message itself: return true when handled, result in *r.
  inline static std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> handler;

  static LRESULT CALLBACK_Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    // Logged before it is handled, so a message comes ahead of those sent while handling it, and
    // is kept even when the handler takes it.
    log.push_back({h, m, wp, lp});
    LRESULT r = 0;
    if (handler && handler(h, m, wp, lp, &r)) return r;
    return DefWindowProc(h, m, wp, lp);
  }

protected:
  void SetUp() override {
    // Window classes outlive a single test, so they are registered once per process. The second
    // differs only in name and in asking for double clicks.
    static bool registered = false;
    if (!registered) {
      WNDCLASS wc;
      wc.lpfnWndProc = CALLBACK_Proc;
      wc.hbrBackground = HBRUSH(std::uintptr_t(COLOR_WINDOW + 1));
      wc.lpszClassName = "TestWnd";
      RegisterClass(&wc);
      wc.style = CS_DBLCLKS;
      wc.lpszClassName = "TestDblWnd";
      RegisterClass(&wc);
      registered = true;
    }
    log.clear();
    handler = nullptr;
  }

  void TearDown() override {
    // Cleared before the windows go: destroying them sends messages, and the handler may refer to
    // locals of the finished test.
    handler = nullptr;
    for (HWND h : made)
      if (IsWindow(h)) DestroyWindow(h);
    made.clear();
    ReleaseCapture();
    SetManualClock(false);
    ProcessPendingMessages();
    log.clear();
  }

  HWND top(int x, int y, int w, int h, DWORD style = WS_POPUP | WS_VISIBLE, DWORD ex = 0,
           const char* cls = "TestWnd") {
    HWND r = CreateWindowEx(ex, cls, "Top", style, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
    // Remembered so that TearDown destroys it; children need no entry, as they go with their
    // parent.
    made.push_back(r);
    return r;
  }

  HWND child(HWND parent, int x, int y, int w, int h, DWORD style = WS_CHILD | WS_VISIBLE, DWORD ex = 0,
             const char* cls = "TestWnd") {
    return CreateWindowEx(ex, cls, "", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
  }

  // Returns copies in order of arrival; a null h matches every window.
  static std::vector<LoggedMsg> messages(UINT msg, HWND h = nullptr) {
    std::vector<LoggedMsg> r;
    for (auto& m : log)
      if (m.msg == msg && (!h || m.h == h)) r.push_back(m);
    return r;
  }

  // The window's pixels, frame included, read back through a memory DC.
  static std::vector<DWORD> pixels(HWND h) {
    TRect r;
    GetWindowRect(h, &r);
    HDC wdc = GetWindowDC(h);
    HDC mdc = CreateCompatibleDC(wdc);
    HBITMAP bmp = CreateCompatibleBitmap(wdc, r.Width(), r.Height());
    HGDIOBJ old = SelectObject(mdc, bmp);
    BitBlt(mdc, 0, 0, r.Width(), r.Height(), wdc, 0, 0, SRCCOPY);
    // The bitmap is taken out of the DC before its bits are read. They come row by row, four bytes
    // a pixel, so (x, y) is at y * width + x.
    SelectObject(mdc, old);
    std::vector<DWORD> px(size_t(r.Width() * r.Height()));
    GetBitmapBits(bmp, LONG(px.size() * 4), px.data());
    DeleteObject(bmp);
    DeleteDC(mdc);
    ReleaseDC(h, wdc);
    return px;
  }

  std::vector<HWND> made;
};

// Counts the beeps while it lives (MessageBeep's hook), then puts the hook back.
class TBeepCounter {
public:
  TBeepCounter() : FOld(SetMessageBeepHook([this](UINT type) { Types.push_back(type); })) {}
  ~TBeepCounter() { SetMessageBeepHook(std::move(FOld)); }
  // The hook holds this object's address, so it must not be copied.
  TBeepCounter(const TBeepCounter&) = delete;
  TBeepCounter& operator=(const TBeepCounter&) = delete;
  int Count() const { return int(Types.size()); }
  // Declared before FOld so that it exists by the time FOld's initialiser installs the hook.
  std::vector<UINT> Types;

private:
  TMessageBeepHook FOld;
};
