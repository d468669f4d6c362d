// The month calendar and the date-time picker: window classes of our own
// window system ("SysMonthCal32", "SysDateTimePick32") with the messages and
// notifications of the original common controls, and the class library's
// TMonthCalendar and TDateTimePicker on them.
#pragma once

#include "platform/Controls.h"
#include "platform/SysUtils.h"

// Field order follows the Win32 structure, with the day of the week before the day: Wednesday 15
// March 2023 is {2023, 3, 3, 15}. A fresh one has month and day 0 and so is no date until it is
// filled.
struct SYSTEMTIME {
  WORD wYear = 0;
  WORD wMonth = 0;
  WORD wDayOfWeek = 0;  // 0 = Sunday
  WORD wDay = 0;
  WORD wHour = 0;
  WORD wMinute = 0;
  WORD wSecond = 0;
  WORD wMilliseconds = 0;
};
using TSystemTime = SYSTEMTIME;

// False (and st untouched) for a date the calendar cannot name.
bool DateTimeToSystemTime(TDateTime dt, SYSTEMTIME& st);
// False when st is no valid date and time.
bool TrySystemTimeToDateTime(const SYSTEMTIME& st, TDateTime& dt);
TDateTime SystemTimeToDateTime(const SYSTEMTIME& st);

// Registers both window classes once.
void RegisterCalendarControls();

// ---- month calendar ----
inline constexpr DWORD MCS_DAYSTATE = 0x0001;
// TMonthCalendar does not set this style, and its Dispatch reads only the start of a selection.
inline constexpr DWORD MCS_MULTISELECT = 0x0002;
inline constexpr DWORD MCS_WEEKNUMBERS = 0x0004;
// This style and the next switch a part off, so CreateParams sets them when ShowTodayCircle or
// ShowToday is false.
inline constexpr DWORD MCS_NOTODAYCIRCLE = 0x0008;
inline constexpr DWORD MCS_NOTODAY = 0x0010;

inline constexpr UINT MCM_FIRST = 0x1000;
inline constexpr UINT MCM_GETCURSEL = MCM_FIRST + 1;
inline constexpr UINT MCM_SETCURSEL = MCM_FIRST + 2;
inline constexpr UINT MCM_GETMINREQRECT = MCM_FIRST + 9;
inline constexpr UINT MCM_SETCOLOR = MCM_FIRST + 10;
inline constexpr UINT MCM_GETCOLOR = MCM_FIRST + 11;
inline constexpr UINT MCM_SETTODAY = MCM_FIRST + 12;
inline constexpr UINT MCM_GETTODAY = MCM_FIRST + 13;
inline constexpr UINT MCM_HITTEST = MCM_FIRST + 14;
inline constexpr UINT MCM_SETFIRSTDAYOFWEEK = MCM_FIRST + 15;
inline constexpr UINT MCM_GETFIRSTDAYOFWEEK = MCM_FIRST + 16;
inline constexpr UINT MCM_GETRANGE = MCM_FIRST + 17;
// wParam takes the GDTR flags and lParam an array of two SYSTEMTIME, minimum first; an entry
// without its flag carries no limit.
inline constexpr UINT MCM_SETRANGE = MCM_FIRST + 18;

// MCM_SETCOLOR/MCM_GETCOLOR parts.
inline constexpr int MCSC_BACKGROUND = 0;
inline constexpr int MCSC_TEXT = 1;
inline constexpr int MCSC_TITLEBK = 2;
inline constexpr int MCSC_TITLETEXT = 3;
inline constexpr int MCSC_MONTHBK = 4;
inline constexpr int MCSC_TRAILINGTEXT = 5;

// Range flags of MCM_SETRANGE/MCM_GETRANGE and DTM_SETRANGE/DTM_GETRANGE.
inline constexpr WPARAM GDTR_MIN = 0x0001;
inline constexpr WPARAM GDTR_MAX = 0x0002;
// DTM_GETSYSTEMTIME/DTM_SETSYSTEMTIME answers and flags.
inline constexpr LRESULT GDT_ERROR = -1;
// This state and GDT_NONE are the plain values 0 and 1, not bits, so GDT_VALID has to be compared,
// never masked.
inline constexpr LRESULT GDT_VALID = 0;
inline constexpr LRESULT GDT_NONE = 1;

// MCM_HITTEST.
inline constexpr UINT MCHT_NOWHERE = 0x00000000;
inline constexpr UINT MCHT_TITLE = 0x00010000;
inline constexpr UINT MCHT_CALENDAR = 0x00020000;
// Shares bits with MCHT_TITLE and MCHT_CALENDAR, so the area of a hit must be masked out and
// compared: a today link tested with & MCHT_TITLE alone would also match.
inline constexpr UINT MCHT_TODAYLINK = 0x00030000;
inline constexpr UINT MCHT_NEXT = 0x01000000;
inline constexpr UINT MCHT_PREV = 0x02000000;
// Combines area, direction and part: 0x00010000, 0x01000000 and 0x0003 give 0x01010003.
inline constexpr UINT MCHT_TITLEBTNNEXT = MCHT_TITLE | MCHT_NEXT | 0x0003;
inline constexpr UINT MCHT_TITLEBTNPREV = MCHT_TITLE | MCHT_PREV | 0x0003;
inline constexpr UINT MCHT_CALENDARDATE = MCHT_CALENDAR | 0x0001;
inline constexpr UINT MCHT_CALENDARDATENEXT = MCHT_CALENDARDATE | MCHT_NEXT;
inline constexpr UINT MCHT_CALENDARDATEPREV = MCHT_CALENDARDATE | MCHT_PREV;
inline constexpr UINT MCHT_CALENDARDAY = MCHT_CALENDAR | 0x0002;
inline constexpr UINT MCHT_CALENDARWEEKNUM = MCHT_CALENDAR | 0x0003;
// Carries both the question and the answer of MCM_HITTEST: pt goes in, uHit and, for a date, st
// come out. cbSize fills itself in.
struct MCHITTESTINFO {
  UINT cbSize = sizeof(MCHITTESTINFO);
  TPoint pt;
  UINT uHit = 0;
  SYSTEMTIME st;
};

// Notification codes count up from a negative base. As an unsigned 32-bit value 0u - 750u wraps to
// 4294966546, so MCN_SELCHANGE is 4294966547, which is -749 as a signed number.
inline constexpr UINT MCN_FIRST = 0u - 750u;
inline constexpr UINT MCN_SELCHANGE = MCN_FIRST + 1;
inline constexpr UINT MCN_SELECT = MCN_FIRST + 4;
// nmhdr has to stay the first member: the receiver casts LParam to this type and reads the code
// through it before it knows which notification came.
struct NMSELCHANGE {
  NMHDR nmhdr;
  SYSTEMTIME stSelStart;
  SYSTEMTIME stSelEnd;
};
using NMSELECT = NMSELCHANGE;

// ---- date-time picker ----
inline constexpr DWORD DTS_SHORTDATEFORMAT = 0x0000;
inline constexpr DWORD DTS_UPDOWN = 0x0001;
inline constexpr DWORD DTS_SHOWNONE = 0x0002;
inline constexpr DWORD DTS_LONGDATEFORMAT = 0x0004;
// Contains the DTS_UPDOWN bit besides 0x0008, so a test for the time format has to compare all of
// 0x0009; a plain & is also true for an up-down date picker.
inline constexpr DWORD DTS_TIMEFORMAT = 0x0009;
inline constexpr DWORD DTS_RIGHTALIGN = 0x0020;

// The same base as MCM_FIRST, so numbers coincide: DTM_GETSYSTEMTIME and MCM_GETCURSEL are both
// 0x1001. What a message means depends on the class of the window it is sent to.
inline constexpr UINT DTM_FIRST = 0x1000;
inline constexpr UINT DTM_GETSYSTEMTIME = DTM_FIRST + 1;
inline constexpr UINT DTM_SETSYSTEMTIME = DTM_FIRST + 2;
inline constexpr UINT DTM_GETRANGE = DTM_FIRST + 3;
inline constexpr UINT DTM_SETRANGE = DTM_FIRST + 4;
inline constexpr UINT DTM_SETFORMAT = DTM_FIRST + 5;
inline constexpr UINT DTM_GETMONTHCAL = DTM_FIRST + 8;
inline constexpr UINT DTM_SETMCFONT = DTM_FIRST + 9;

inline constexpr UINT DTN_FIRST = 0u - 760u;
inline constexpr UINT DTN_DATETIMECHANGE = DTN_FIRST + 1;
inline constexpr UINT DTN_DROPDOWN = DTN_FIRST + 6;
inline constexpr UINT DTN_CLOSEUP = DTN_FIRST + 7;
// nmhdr comes first here too, as the picker's Dispatch reads LParam as an NMHDR, looks at the code
// and only then casts to this type.
struct NMDATETIMECHANGE {
  NMHDR nmhdr;
  DWORD dwFlags = 0;  // GDT_VALID or GDT_NONE
  SYSTEMTIME st;
};

// ---- the class library's controls ----
VELTRANE_ENUM(TCalDayOfWeek, dowMonday, dowTuesday, dowWednesday, dowThursday, dowFriday, dowSaturday, dowSunday,
              dowLocaleDefault);
// The kind changes only what the window shows and edits; FDateTime keeps both day and time under
// either.
VELTRANE_ENUM(TDateTimeKind, dtkDate, dtkTime);
VELTRANE_ENUM(TDTDateFormat, dfShort, dfLong);
VELTRANE_ENUM(TDTDateMode, dmComboBox, dmUpDown);
VELTRANE_ENUM(TDTCalAlignment, dtaLeft, dtaRight);

// Raised for a date outside MinDate..MaxDate.
VELTRANE_EXCEPTION(ECommonCalendarError, Exception);

// Works in whole days: the setters drop the time of day from the date and both limits. Picks by
// the user reach FDate through Dispatch, not through SetDate.
class TMonthCalendar : public TWinControl {
  DECLARE_CLASS(TMonthCalendar, TWinControl)
  explicit TMonthCalendar(TComponent* owner);
  void Dispatch(TMessage& message) override;

  TDateTime Date() const { return FDate; }
  void SetDate(TDateTime value);
  // 0: no limit.
  TDateTime MinDate() const { return FMinDate; }
  void SetMinDate(TDateTime value);
  TDateTime MaxDate() const { return FMaxDate; }
  void SetMaxDate(TDateTime value);
  TCalDayOfWeek FirstDayOfWeek() const { return FFirstDayOfWeek; }
  void SetFirstDayOfWeek(TCalDayOfWeek value);
  bool WeekNumbers() const { return FWeekNumbers; }
  void SetWeekNumbers(bool value);
  bool ShowToday() const { return FShowToday; }
  void SetShowToday(bool value);
  bool ShowTodayCircle() const { return FShowTodayCircle; }
  void SetShowTodayCircle(bool value);
  // A day picked by the user (clicked or keyed); set by code: none.
  TNotifyEvent OnChange;

protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  virtual void Change();

private:
  void CheckRange(TDateTime value) const;
  void SendRange();
  TDateTime FDate = 0;
  TDateTime FMinDate = 0;
  TDateTime FMaxDate = 0;
  TCalDayOfWeek FFirstDayOfWeek = dowLocaleDefault;
  bool FWeekNumbers = false;
  bool FShowToday = true;
  bool FShowTodayCircle = true;
};

// Holds day and time as one value, FDateTime. Date and Time are cut from it, and their setters
// write back through SetDateTime, so that the range check and the message to the window sit in one
// place.
class TDateTimePicker : public TWinControl {
  DECLARE_CLASS(TDateTimePicker, TWinControl)
  explicit TDateTimePicker(TComponent* owner);
  void Dispatch(TMessage& message) override;

  TDateTime DateTime() const { return FDateTime; }
  void SetDateTime(TDateTime value);
  // The day (integral part) and the time of day (fraction); each keeps the other.
  TDateTime Date() const;
  void SetDate(TDateTime value);
  TDateTime Time() const;
  void SetTime(TDateTime value);
  TDateTime MinDate() const { return FMinDate; }
  void SetMinDate(TDateTime value);
  TDateTime MaxDate() const { return FMaxDate; }
  void SetMaxDate(TDateTime value);
  TDateTimeKind Kind() const { return FKind; }
  void SetKind(TDateTimeKind value);
  TDTDateFormat DateFormat() const { return FDateFormat; }
  void SetDateFormat(TDTDateFormat value);
  TDTDateMode DateMode() const { return FDateMode; }
  void SetDateMode(TDTDateMode value);
  TDTCalAlignment CalAlignment() const { return FCalAlignment; }
  void SetCalAlignment(TDTCalAlignment value);
  bool ShowCheckbox() const { return FShowCheckbox; }
  void SetShowCheckbox(bool value);
  bool Checked() const { return FChecked; }
  void SetChecked(bool value);
  bool DroppedDown();
  // The drop-down calendar while it is shown, else null.
  HWND CalendarHandle();

  TNotifyEvent OnChange;
  TNotifyEvent OnCloseUp;
  TNotifyEvent OnDropDown;

protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  virtual void Change();

private:
  void CheckRange(TDateTime value) const;
  void SendValue();
  void SendRange();
  TDateTime FDateTime = 0;
  TDateTime FMinDate = 0;
  TDateTime FMaxDate = 0;
  TDateTimeKind FKind = dtkDate;
  TDTDateFormat FDateFormat = dfShort;
  TDTDateMode FDateMode = dmComboBox;
  TDTCalAlignment FCalAlignment = dtaLeft;
  bool FShowCheckbox = false;
  // Kept apart from FDateTime, so an unchecked picker still has its last date.
  bool FChecked = true;
};

// Makes the classes of this unit known to form descriptions.
void RegisterCalendarsClasses();
