#include "platform/ExtCtrls.h"

#include <unordered_map>

#include "platform/Forms.h"

namespace {
std::unordered_map<HWND, TTimer*>& TimerWindows() {
  static auto* m = new std::unordered_map<HWND, TTimer*>;
  return *m;
}
}  // namespace

LRESULT TimerWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER) {
    auto it = TimerWindows().find(h);
    if (it != TimerWindows().end()) {
      try {
        it->second->Timer();
      } catch (...) {
        if (Application) Application->HandleException(it->second);
        else throw;
      }
    }
    return 0;
  }
  return DefWindowProc(h, msg, wp, lp);
}

IMPLEMENT_CLASS(TTimer, p) {
  p.Prop("Enabled", &TTimer::Enabled, &TTimer::SetEnabled).Default(true);
  p.Prop("Interval", &TTimer::Interval, &TTimer::SetInterval).Default(1000);
  p.Prop("OnTimer", &TTimer::OnTimer, &TTimer::SetOnTimer);
}

TTimer::TTimer(TComponent* owner) : TComponent(owner) {
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc;
    wc.lpfnWndProc = TimerWindowProc;
    wc.lpszClassName = "TTimerWindow";
    RegisterClass(&wc);
    registered = true;
  }
  FWindow = CreateWindowEx(0, "TTimerWindow", "", WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  TimerWindows()[FWindow] = this;
}

TTimer::~TTimer() {
  FEnabled = false;
  UpdateTimer();
  TimerWindows().erase(FWindow);
  DestroyWindow(FWindow);
}

void TTimer::UpdateTimer() {
  if (FRunning) KillTimer(FWindow, 1);
  FRunning = false;
  if (FEnabled && FInterval > 0 && FOnTimer && !ComponentState().Contains(csDesigning)) {
    if (!SetTimer(FWindow, 1, FInterval, nullptr)) throw EOutOfResources("Not enough timers available");
    FRunning = true;
  }
}

void TTimer::SetEnabled(bool value) {
  if (FEnabled == value) return;
  FEnabled = value;
  UpdateTimer();
}

void TTimer::SetInterval(Cardinal value) {
  if (FInterval == value) return;
  FInterval = value;
  UpdateTimer();
}

void TTimer::SetOnTimer(const TNotifyEvent& value) {
  FOnTimer = value;
  UpdateTimer();
}

void TTimer::Timer() {
  if (FEnabled) FOnTimer(this);
}
