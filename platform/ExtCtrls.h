// Extra controls of the class library; for now the timer component.
#pragma once

#include "platform/Controls.h"

// Fires OnTimer every Interval milliseconds while enabled and assigned, on the
// thread's message loop, through a hidden window of its own.
class TTimer : public TComponent {
  DECLARE_CLASS(TTimer, TComponent)
  explicit TTimer(TComponent* owner);
  ~TTimer() override;
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  Cardinal Interval() const { return FInterval; }
  void SetInterval(Cardinal value);
  TNotifyEvent OnTimer() const { return FOnTimer; }
  void SetOnTimer(const TNotifyEvent& value);

protected:
  virtual void Timer();

private:
  friend LRESULT TimerWindowProc(HWND, UINT, WPARAM, LPARAM);
  void UpdateTimer();
  bool FEnabled = true;
  Cardinal FInterval = 1000;
  TNotifyEvent FOnTimer;
  HWND FWindow = nullptr;
  bool FRunning = false;
};
