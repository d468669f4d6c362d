// The system's own bitmaps and the user's locale items, as far as the grid's
// check boxes and calendar need them.
#pragma once

#include "platform/WinApi.h"

// The system's bitmaps by OBM_* number (MAKEINTRESOURCE). Only the check-box
// sheet exists: 4 x 3 cells of 13 x 13 pixels, rows check box, radio button,
// three-state box; columns plain, checked, pushed, pushed and checked; drawn as
// DrawFrameControl draws them. nullptr for other names; the caller deletes it.
inline constexpr int OBM_CHECKBOXES = 32759;
HBITMAP LoadBitmap(HINSTANCE inst, LPCSTR name);

using LCID = DWORD;
using LCTYPE = DWORD;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr LCTYPE LOCALE_IFIRSTDAYOFWEEK = 0x100C;
LCID GetThreadLocale();
// Locale items as text; only LOCALE_IFIRSTDAYOFWEEK ("0" Monday .. "6"
// Sunday, "0" until set) is known. Answers the characters written with the
// terminating NUL (the size needed when size is 0), 0 for unknown items.
int GetLocaleInfo(LCID locale, LCTYPE type, LPSTR data, int size);
// Sets a known item (tests set the first day of the week); FALSE otherwise.
BOOL SetLocaleInfo(LCID locale, LCTYPE type, LPCSTR data);
