// What the month calendar and the date-time picker classes share.
#pragma once

#include "platform/Calendars.h"
#include "platform/WinControlsPrivate.h"

namespace winctl {

LRESULT MonthCalProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT DateTimePickProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);

// A picker's drop-down calendar was left with (accept) or without a choice.
void PickerCalendarDone(HWND picker, bool accept);

// Whole days since 1899-12-30 (the integral part, as the date functions read it).
inline int DayNumber(TDateTime t) { return int(t); }

}  // namespace winctl
