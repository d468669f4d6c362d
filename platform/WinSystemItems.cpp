// The system's own bitmaps and the user's locale items.
#include "platform/WinSystemItems.h"

#include <cstring>

// Draws the check-box sheet on request and holds one locale item, the first day of the week, as a
// digit that SetLocaleInfo checks and GetLocaleInfo returns as text. The bitmap takes its colour
// format from the screen DC, since a fresh memory DC would make it monochrome. Row 1, column 2
// covers x 26 to 39 and y 13 to 26.
HBITMAP LoadBitmap(HINSTANCE, LPCSTR name) {
  if (!IS_INTRESOURCE(name) || int(std::uintptr_t(name)) != OBM_CHECKBOXES) return nullptr;
  constexpr int cell = 13;
  HDC screen = GetDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 4 * cell, 3 * cell);
  ReleaseDC(nullptr, screen);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  const UINT kinds[3] = {DFCS_BUTTONCHECK, DFCS_BUTTONRADIO, DFCS_BUTTON3STATE};
  const UINT states[4] = {0, DFCS_CHECKED, DFCS_PUSHED, DFCS_PUSHED | DFCS_CHECKED};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 4; ++col) {
      TRect r{col * cell, row * cell, (col + 1) * cell, (row + 1) * cell};
      FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
      DrawFrameControl(dc, &r, DFC_BUTTON, kinds[row] | states[col]);
    }
  SelectObject(dc, old);
  DeleteDC(dc);
  return bmp;
}

namespace {
char gFirstDayOfWeek = '0';
}

LCID GetThreadLocale() { return LOCALE_USER_DEFAULT; }

int GetLocaleInfo(LCID, LCTYPE type, LPSTR data, int size) {
  if (type != LOCALE_IFIRSTDAYOFWEEK) return 0;
  if (size == 0) return 2;
  if (!data || size < 2) return 0;
  data[0] = gFirstDayOfWeek;
  data[1] = 0;
  return 2;
}

BOOL SetLocaleInfo(LCID, LCTYPE type, LPCSTR data) {
  // Exactly one digit passes: "7" and "10" fail.
  if (type != LOCALE_IFIRSTDAYOFWEEK || !data || data[0] < '0' || data[0] > '6' || data[1]) return false;
  gFirstDayOfWeek = data[0];
  return true;
}
