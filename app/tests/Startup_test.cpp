#include <gtest/gtest.h>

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
