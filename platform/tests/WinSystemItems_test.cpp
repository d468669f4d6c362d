/*
 * Checks two items the window system supplies itself: the stock check-box bitmap and the locale
 * setting for the first day of the week. The bitmap is selected into a memory DC and compared
 * pixel by pixel with a box drawn by DrawFrameControl. The locale test reads the default, tries
 * bad and good values, and finally puts the default back because the setting outlives the test.
 */
#include "platform/WinSystemItems.h"
#include "platform/tests/WinTestKit.h"

using WinSystemItems = WinTest;

// The check-box sheet: 4 x 3 cells; the checked cells carry the dark check mark
// that the plain ones lack, and the sheet matches DrawFrameControl's boxes.
TEST_F(WinSystemItems, TheCheckBoxSheetHoldsFourByThreeDrawnBoxes) {
  // A resource number that is not known gives null, not some default bitmap.
  EXPECT_EQ(LoadBitmap(nullptr, MAKEINTRESOURCE(32512)), nullptr);
  HBITMAP sheet = LoadBitmap(nullptr, MAKEINTRESOURCE(OBM_CHECKBOXES));
  ASSERT_NE(sheet, nullptr);
  BITMAP info{};
  ASSERT_NE(GetObject(sheet, sizeof info, &info), 0);
  EXPECT_EQ(info.bmWidth / 4, 13);
  EXPECT_EQ(info.bmHeight / 3, 13);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, sheet);
  // Looks only at the inner 7 x 7 pixels, 3 to 9 each way, so the box's dark border is not counted
  // as a check mark.
  auto darkPixels = [&](int col, int row) {
    int n = 0;
    for (int y = 3; y < 10; ++y)
      for (int x = 3; x < 10; ++x)
        if (GetPixel(dc, col * 13 + x, row * 13 + y) == RGB(0, 0, 0)) ++n;
    return n;
  };
  EXPECT_EQ(darkPixels(0, 0), 0);
  EXPECT_GT(darkPixels(1, 0), 5);
  EXPECT_GT(darkPixels(3, 0), 5);
  // A checked box drawn by the frame-control routine looks the same.
  HDC ref = CreateCompatibleDC(nullptr);
  // Made compatible with dc, which holds the sheet, so both sides of the comparison share a colour
  // format.
  HBITMAP refBmp = CreateCompatibleBitmap(dc, 13, 13);
  HGDIOBJ oldRef = SelectObject(ref, refBmp);
  TRect r{0, 0, 13, 13};
  FillRect(ref, &r, GetSysColorBrush(COLOR_BTNFACE));
  DrawFrameControl(ref, &r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
  int differ = 0;
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 13; ++x)
      if (GetPixel(ref, x, y) != GetPixel(dc, 13 + x, y)) ++differ;
  EXPECT_EQ(differ, 0);
  // A bitmap must be out of its DC before it can be deleted, so the old object goes back first.
  SelectObject(ref, oldRef);
  DeleteObject(refBmp);
  DeleteDC(ref);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(sheet);
}

TEST_F(WinSystemItems, TheFirstDayOfTheWeekIsMondayUntilSet) {
  char buf[8] = "x";
  // With no buffer the call returns the size needed: one digit and the terminating null.
  EXPECT_EQ(GetLocaleInfo(GetThreadLocale(), LOCALE_IFIRSTDAYOFWEEK, nullptr, 0), 2);
  EXPECT_EQ(GetLocaleInfo(GetThreadLocale(), LOCALE_IFIRSTDAYOFWEEK, buf, sizeof buf), 2);
  EXPECT_STREQ(buf, "0");
  // Days run from 0 to 6, as one digit, so 7 and 12 are both refused.
  EXPECT_FALSE(SetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK, "7"));
  EXPECT_FALSE(SetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK, "12"));
  ASSERT_TRUE(SetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK, "6"));
  GetLocaleInfo(GetThreadLocale(), LOCALE_IFIRSTDAYOFWEEK, buf, sizeof buf);
  EXPECT_STREQ(buf, "6");
  EXPECT_EQ(GetLocaleInfo(GetThreadLocale(), 0x0001, buf, sizeof buf), 0);
  SetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK, "0");
}
