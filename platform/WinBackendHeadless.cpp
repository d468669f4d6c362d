// The in-memory backend: windows keep their pixels and nothing is shown.
// Input comes only from the synthetic input functions.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/WinPrivate.h"

namespace {

// A sleep that another thread can cut short: wait() blocks until wake() sets a flag under the
// shared mutex or the time runs out, while display notifications do nothing and the screen size is
// fixed.
class HeadlessBackend : public winpriv::Backend {
public:
  const char* name() const override { return "headless"; }
  void windowCreated(HWND) override {}
  void windowDestroyed(HWND) override {}
  void windowGeometry(HWND, const TRect&) override {}
  void windowShown(HWND, bool, bool) override {}
  void windowZOrder() override {}
  void windowTitle(HWND, const String&) override {}
  void imageChanged(HWND, const TRect&) override {}
  void cursorChanged(HCURSOR) override {}
  void setCursorPos(int, int) override {}
  void caretChanged(HWND, const TRect&) override {}
  void pump() override {}
  void wait(DWORD ms) override {
    std::unique_lock lock(mutex_);
    // 0xFFFFFFFF, Windows' endless wait, lasts at most 100 ms here, so the caller regains control
    // even without a wake().
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms == 0xFFFFFFFF ? 100 : ms);
    // The flag lets a wake() that came before this call end it at once, and keeps spurious wakeups
    // from ending it early.
    cv_.wait_until(lock, until, [&] { return woken_; });
    // Several wake() calls before this point count as one.
    woken_ = false;
  }
  void wake() override {
    {
      std::lock_guard lock(mutex_);
      woken_ = true;
    }
    cv_.notify_all();
  }
  TPoint screen() override { return {1024, 768}; }
  // The bottom 28 of the 768 rows lie outside it.
  TRect workArea() override { return {0, 0, 1024, 740}; }
  void beep() override {}

private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool woken_ = false;
};

}  // namespace

winpriv::Backend* winpriv::makeHeadlessBackend() { return new HeadlessBackend; }
