// Steps that run while a pop-up menu is being tracked (the tracking loop
// dispatches every message that is not input, timers among them).
#pragma once

#include <functional>

#include "platform/WinApi.h"
#include "platform/WinMenus.h"

namespace menutest {

inline std::function<void()>& pendingStep() {
  static std::function<void()> step;
  return step;
}
inline int& triesLeft() {
  static int tries = 0;
  return tries;
}

inline LRESULT StepProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER && wp == 1) {
    // Waits for a menu to open, a bounded while.
    if (!GetOpenMenuWindow() && --triesLeft() > 0) return 0;
    KillTimer(h, 1);
    if (auto step = pendingStep()) {
      pendingStep() = nullptr;
      step();
    }
    return 0;
  }
  return DefWindowProc(h, msg, wp, lp);
}

inline HWND stepWindow() {
  static HWND h = nullptr;
  if (!h || !IsWindow(h)) {
    WNDCLASS wc;
    wc.lpfnWndProc = StepProc;
    wc.lpszClassName = "MenuTestKitStep";
    RegisterClass(&wc);
    h = CreateWindowEx(0, "MenuTestKitStep", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  }
  return h;
}

// Runs step once a menu is open.
inline void whenOpen(std::function<void()> step) {
  pendingStep() = std::move(step);
  triesLeft() = 300;
  SetTimer(stepWindow(), 1, 10, nullptr);
}

// Forgets a step that has not run.
inline void cancelWhenOpen() {
  pendingStep() = nullptr;
  KillTimer(stepWindow(), 1);
}

}  // namespace menutest
