#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>

#include "app/Startup.h"

// The first window is a visible, framed top-level titled "Veltrane", and closing
// it posts the quit that ends the program's message loop with exit code 0.
TEST(Startup, WindowIsTitledAndClosingItEndsTheLoop) {
  HWND h = CreateStartWindow();
  ASSERT_TRUE(IsWindow(h));
  char title[64] = {};
  GetWindowText(h, title, sizeof title);
  EXPECT_STREQ(title, "Veltrane");
  EXPECT_TRUE(IsWindowVisible(h));
  EXPECT_EQ(GetParent(h), nullptr);
  DWORD style = DWORD(GetWindowLong(h, GWL_STYLE));
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);

  PostMessage(h, WM_CLOSE, 0, 0);
  EXPECT_EQ(RunMessageLoop(), 0);
  EXPECT_FALSE(IsWindow(h));

  // A second start (the class already registered) works as well.
  HWND again = CreateStartWindow();
  EXPECT_TRUE(IsWindow(again));
  DestroyWindow(again);
  MSG m;
  EXPECT_TRUE(PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

// The program itself, started as a user would without a usable display: it says
// so and fails (a script can tell that nothing started) rather than crashing in the toolkit.
TEST(Startup, ProgramWithoutADisplaySaysSoAndFails) {
  struct Case {
    const char* name;
    const char* env;
  } cases[] = {
      {"no display set", "-u DISPLAY -u WAYLAND_DISPLAY"},
      {"display gone", "-u WAYLAND_DISPLAY DISPLAY=:987"},
  };
  for (const Case& c : cases) {
    String cmd = String("env -u QT_QPA_PLATFORM -u VELTRANE_HEADLESS -u VELTRANE_BACKEND ") + c.env + " '" +
                 VELTRANE_BINARY_DIR + "/bin/veltrane' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr) << c.name;
    String out;
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    int status = pclose(p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << c.name << ": " << out;
    EXPECT_NE(out.find("Veltrane needs a display"), String::npos) << c.name << ": " << out;
  }
}
