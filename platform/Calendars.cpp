/*
 * Keeps the settings of two calendar controls in fields and treats the window as a copy of them.
 * Setters store a value and then send it as a message if the window exists; settings that are
 * window styles recreate the window instead. CreateParams and CreateWnd rebuild the window from
 * the fields, so values set earlier are not lost. In the other direction, Dispatch takes the
 * window's notifications, stores the picked value and raises the events.
 */
#include "platform/Calendars.h"

#include <cmath>

namespace {

bool SetSt(TDateTime dt, SYSTEMTIME& st) { return DateTimeToSystemTime(dt, st); }

String DateText(TDateTime d) { return DateToStr(d); }

// The last moment of a day: a range that ends on a day takes all of it.
TDateTime EndOfDay(TDateTime d) { return DateOf(d) + EncodeTime(23, 59, 59, 999); }

// A day and a time of day as one value; before 1899-12-30 the time counts away from zero.
TDateTime DayAndTime(TDateTime day, TDateTime time) { return day < 0 ? day - time : day + time; }

}  // namespace

// ===========================================================================
// TMonthCalendar

IMPLEMENT_CLASS(TMonthCalendar, p) {
  p.Prop("Date", &TMonthCalendar::Date, &TMonthCalendar::SetDate);
  p.Prop("MinDate", &TMonthCalendar::MinDate, &TMonthCalendar::SetMinDate).Default(0.0);
  p.Prop("MaxDate", &TMonthCalendar::MaxDate, &TMonthCalendar::SetMaxDate).Default(0.0);
  p.Prop("FirstDayOfWeek", &TMonthCalendar::FirstDayOfWeek, &TMonthCalendar::SetFirstDayOfWeek)
      .Default(dowLocaleDefault);
  p.Prop("WeekNumbers", &TMonthCalendar::WeekNumbers, &TMonthCalendar::SetWeekNumbers).Default(false);
  p.Prop("ShowToday", &TMonthCalendar::ShowToday, &TMonthCalendar::SetShowToday).Default(true);
  p.Prop("ShowTodayCircle", &TMonthCalendar::ShowTodayCircle, &TMonthCalendar::SetShowTodayCircle).Default(true);
  p.Prop("TabStop", &TMonthCalendar::TabStop, &TMonthCalendar::SetTabStop).Default(true);
  p.Prop("OnChange", &TMonthCalendar::OnChange);
}

TMonthCalendar::TMonthCalendar(TComponent* owner) : TWinControl(owner) {
  FControlStyle = TControlStyle{csOpaque, csDoubleClicks};
  FDate = ::Date();
  FTabStop = true;
  FParentColor = false;
  FColor = clWindow;
  SetBounds(0, 0, 191, 154);
}

void TMonthCalendar::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  RegisterCalendarControls();
  CreateSubClass(p, "SysMonthCal32");
  if (FWeekNumbers) p.Style |= MCS_WEEKNUMBERS;
  if (!FShowToday) p.Style |= MCS_NOTODAY;
  if (!FShowTodayCircle) p.Style |= MCS_NOTODAYCIRCLE;
}

void TMonthCalendar::CreateWnd() {
  TWinControl::CreateWnd();
  SendRange();
  if (FFirstDayOfWeek != dowLocaleDefault)
    SendMessage(FHandle, MCM_SETFIRSTDAYOFWEEK, 0, LPARAM(Integer(FFirstDayOfWeek)));
  SYSTEMTIME st;
  if (SetSt(FDate, st)) SendMessage(FHandle, MCM_SETCURSEL, 0, LPARAM(&st));
}

// Sends both limits in one message, the minimum in st[0] and the maximum in st[1]. A limit of 0
// leaves its flag out. The message goes out even with no flags, so that clearing a limit also
// reaches the window.
void TMonthCalendar::SendRange() {
  if (!HandleAllocated()) return;
  SYSTEMTIME st[2];
  WPARAM flags = 0;
  if (FMinDate != 0 && SetSt(FMinDate, st[0])) flags |= GDTR_MIN;
  if (FMaxDate != 0 && SetSt(FMaxDate, st[1])) flags |= GDTR_MAX;
  SendMessage(FHandle, MCM_SETRANGE, flags, LPARAM(st));
}

// Compares whole days, so the time of day never puts a value out of range: with FMaxDate 45000,
// 45000.75 passes and 45001 raises. Both limits belong to the range.
void TMonthCalendar::CheckRange(TDateTime v) const {
  if (FMaxDate != 0 && std::trunc(v) > std::trunc(FMaxDate))
    throw ECommonCalendarError(Format("Date exceeds maximum of %s", {DateText(FMaxDate)}));
  if (FMinDate != 0 && std::trunc(v) < std::trunc(FMinDate))
    throw ECommonCalendarError(Format("Date is less than minimum of %s", {DateText(FMinDate)}));
}

// CheckRange runs before the assignment, so a refused date leaves the old one in place. Without a
// window the date waits in FDate until CreateWnd sends it.
void TMonthCalendar::SetDate(TDateTime v) {
  v = std::trunc(v);
  CheckRange(v);
  FDate = v;
  SYSTEMTIME st;
  if (HandleAllocated() && SetSt(v, st)) SendMessage(FHandle, MCM_SETCURSEL, 0, LPARAM(&st));
}

void TMonthCalendar::SetMinDate(TDateTime v) {
  v = std::trunc(v);
  // Tested before anything is stored, so the exception leaves both limits as they were. A 0 skips
  // the test because it removes the limit.
  if (v != 0 && FMaxDate != 0 && v > FMaxDate)
    throw ECommonCalendarError(Format("Minimum date of %s exceeds maximum of %s", {DateText(v), DateText(FMaxDate)}));
  FMinDate = v;
  // The date keeps within the new limit rather than refusing it.
  if (FMinDate != 0 && FDate < FMinDate) FDate = FMinDate;
  SendRange();
}

void TMonthCalendar::SetMaxDate(TDateTime v) {
  v = std::trunc(v);
  if (v != 0 && FMinDate != 0 && v < FMinDate)
    throw ECommonCalendarError(Format("Maximum date of %s is less than minimum of %s", {DateText(v), DateText(FMinDate)}));
  FMaxDate = v;
  if (FMaxDate != 0 && FDate > FMaxDate) FDate = FMaxDate;
  SendRange();
}

void TMonthCalendar::SetFirstDayOfWeek(TCalDayOfWeek v) {
  FFirstDayOfWeek = v;
  // dowLocaleDefault follows dowSunday in the enumeration and names no day, so it goes out as -1.
  // It has to be sent here, because the window may still hold a day set earlier.
  if (HandleAllocated())
    SendMessage(FHandle, MCM_SETFIRSTDAYOFWEEK, 0, LPARAM(v == dowLocaleDefault ? -1 : Integer(v)));
}

// Week numbers are a window style read by CreateParams, so the window is made anew; the early
// return spares that when nothing changes. The next two setters work the same way.
void TMonthCalendar::SetWeekNumbers(bool v) {
  if (FWeekNumbers == v) return;
  FWeekNumbers = v;
  RecreateWnd();
}

void TMonthCalendar::SetShowToday(bool v) {
  if (FShowToday == v) return;
  FShowToday = v;
  RecreateWnd();
}

void TMonthCalendar::SetShowTodayCircle(bool v) {
  if (FShowTodayCircle == v) return;
  FShowTodayCircle = v;
  RecreateWnd();
}

void TMonthCalendar::Change() {
  if (OnChange) OnChange(this);
}

void TMonthCalendar::Dispatch(TMessage& m) {
  if (m.Msg == CN_NOTIFY) {
    auto* n = reinterpret_cast<NMSELCHANGE*>(m.LParam);
    if (n->nmhdr.code == MCN_SELCHANGE) {
      TDateTime d;
      // A notification that repeats the stored day, or whose start is no valid date, raises no
      // event.
      if (TrySystemTimeToDateTime(n->stSelStart, d) && d != FDate) {
        FDate = d;
        Change();
      }
      return;
    }
    if (n->nmhdr.code == MCN_SELECT) {
      Click();
      return;
    }
  }
  TWinControl::Dispatch(m);
}

// ===========================================================================
// TDateTimePicker

IMPLEMENT_CLASS(TDateTimePicker, p) {
  p.Prop("CalAlignment", &TDateTimePicker::CalAlignment, &TDateTimePicker::SetCalAlignment).Default(dtaLeft);
  p.Prop("Date", &TDateTimePicker::Date, &TDateTimePicker::SetDate);
  p.Prop("Time", &TDateTimePicker::Time, &TDateTimePicker::SetTime);
  // Not stored, because Date and Time already carry the two parts of the same value.
  p.Prop("DateTime", &TDateTimePicker::DateTime, &TDateTimePicker::SetDateTime).Stored(false);
  p.Prop("ShowCheckbox", &TDateTimePicker::ShowCheckbox, &TDateTimePicker::SetShowCheckbox).Default(false);
  p.Prop("Checked", &TDateTimePicker::Checked, &TDateTimePicker::SetChecked).Default(true);
  p.Prop("DateFormat", &TDateTimePicker::DateFormat, &TDateTimePicker::SetDateFormat).Default(dfShort);
  p.Prop("DateMode", &TDateTimePicker::DateMode, &TDateTimePicker::SetDateMode).Default(dmComboBox);
  p.Prop("Kind", &TDateTimePicker::Kind, &TDateTimePicker::SetKind).Default(dtkDate);
  p.Prop("MinDate", &TDateTimePicker::MinDate, &TDateTimePicker::SetMinDate).Default(0.0);
  p.Prop("MaxDate", &TDateTimePicker::MaxDate, &TDateTimePicker::SetMaxDate).Default(0.0);
  p.Prop("TabStop", &TDateTimePicker::TabStop, &TDateTimePicker::SetTabStop).Default(true);
  p.Prop("OnChange", &TDateTimePicker::OnChange);
  p.Prop("OnCloseUp", &TDateTimePicker::OnCloseUp);
  p.Prop("OnDropDown", &TDateTimePicker::OnDropDown);
}

TDateTimePicker::TDateTimePicker(TComponent* owner) : TWinControl(owner) {
  FControlStyle = TControlStyle{csOpaque, csFixedHeight, csDoubleClicks};
  FDateTime = Now();
  FTabStop = true;
  FParentColor = false;
  FColor = clWindow;
  SetBounds(0, 0, 186, 21);
}

void TDateTimePicker::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  RegisterCalendarControls();
  CreateSubClass(p, "SysDateTimePick32");
  p.ExStyle |= WS_EX_CLIENTEDGE;
  // The time format wins over the long date format, which therefore has no effect for dtkTime.
  // DTS_TIMEFORMAT already holds the DTS_UPDOWN bit, so the test below adds it only for dates.
  if (FKind == dtkTime) p.Style |= DTS_TIMEFORMAT;
  else if (FDateFormat == dfLong) p.Style |= DTS_LONGDATEFORMAT;
  if (FKind == dtkDate && FDateMode == dmUpDown) p.Style |= DTS_UPDOWN;
  if (FShowCheckbox) p.Style |= DTS_SHOWNONE;
  if (FCalAlignment == dtaRight) p.Style |= DTS_RIGHTALIGN;
}

void TDateTimePicker::CreateWnd() {
  TWinControl::CreateWnd();
  SendRange();
  SendValue();
}

// The value goes first and GDT_NONE second: an unchecked picker gets its date and then loses the
// check. In the other order GDT_VALID would have the last word.
void TDateTimePicker::SendValue() {
  if (!HandleAllocated()) return;
  SYSTEMTIME st;
  if (SetSt(FDateTime, st)) SendMessage(FHandle, DTM_SETSYSTEMTIME, WPARAM(GDT_VALID), LPARAM(&st));
  if (FShowCheckbox && !FChecked) SendMessage(FHandle, DTM_SETSYSTEMTIME, WPARAM(GDT_NONE), 0);
}

void TDateTimePicker::SendRange() {
  if (!HandleAllocated()) return;
  SYSTEMTIME st[2];
  WPARAM flags = 0;
  if (FMinDate != 0 && SetSt(DateOf(FMinDate), st[0])) flags |= GDTR_MIN;
  // The maximum is sent as the last millisecond of its day, so that with FMaxDate 45000 a value of
  // 45000.75 lies within the limit sent, as it does in CheckRange.
  if (FMaxDate != 0 && SetSt(EndOfDay(FMaxDate), st[1])) flags |= GDTR_MAX;
  SendMessage(FHandle, DTM_SETRANGE, flags, LPARAM(st));
}

void TDateTimePicker::CheckRange(TDateTime v) const {
  if (FMaxDate != 0 && std::trunc(v) > std::trunc(FMaxDate))
    throw ECommonCalendarError(Format("Date exceeds maximum of %s", {DateText(FMaxDate)}));
  if (FMinDate != 0 && std::trunc(v) < std::trunc(FMinDate))
    throw ECommonCalendarError(Format("Date is less than minimum of %s", {DateText(FMinDate)}));
}

void TDateTimePicker::SetDateTime(TDateTime v) {
  CheckRange(v);
  FDateTime = v;
  SendValue();
}

TDateTime TDateTimePicker::Date() const { return DateOf(FDateTime); }
TDateTime TDateTimePicker::Time() const { return TimeOf(FDateTime); }

void TDateTimePicker::SetDate(TDateTime v) {
  // Replaces the day and keeps the time: with FDateTime 45000.25, setting 45010.9 gives 45010.25.
  // Before day 0 the time is subtracted, so day -1 with time 0.25 becomes -1.25.
  SetDateTime(DayAndTime(std::trunc(v), TimeOf(FDateTime)));
}

void TDateTimePicker::SetTime(TDateTime v) {
  SetDateTime(DayAndTime(std::trunc(FDateTime), TimeOf(v)));
}

void TDateTimePicker::SetMinDate(TDateTime v) {
  v = std::trunc(v);
  if (v != 0 && FMaxDate != 0 && v > FMaxDate)
    throw ECommonCalendarError(Format("Minimum date of %s exceeds maximum of %s", {DateText(v), DateText(FMaxDate)}));
  FMinDate = v;
  // Moves the day to the limit and keeps the time: with FDateTime 44990.25, a minimum of 45000
  // gives 45000.25. The field is set directly, without Change; SendValue below brings the window
  // up to date.
  if (FMinDate != 0 && std::trunc(FDateTime) < FMinDate) FDateTime = DayAndTime(FMinDate, TimeOf(FDateTime));
  SendRange();
  SendValue();
}

void TDateTimePicker::SetMaxDate(TDateTime v) {
  v = std::trunc(v);
  if (v != 0 && FMinDate != 0 && v < FMinDate)
    throw ECommonCalendarError(Format("Maximum date of %s is less than minimum of %s", {DateText(v), DateText(FMinDate)}));
  FMaxDate = v;
  if (FMaxDate != 0 && std::trunc(FDateTime) > FMaxDate) FDateTime = DayAndTime(FMaxDate, TimeOf(FDateTime));
  SendRange();
  SendValue();
}

// The kind is a style read by CreateParams, as are the settings of the next four setters, so each
// recreates the window; CreateWnd then sends range and value again.
void TDateTimePicker::SetKind(TDateTimeKind v) {
  if (FKind == v) return;
  FKind = v;
  RecreateWnd();
}

void TDateTimePicker::SetDateFormat(TDTDateFormat v) {
  if (FDateFormat == v) return;
  FDateFormat = v;
  RecreateWnd();
}

void TDateTimePicker::SetDateMode(TDTDateMode v) {
  if (FDateMode == v) return;
  FDateMode = v;
  RecreateWnd();
}

void TDateTimePicker::SetCalAlignment(TDTCalAlignment v) {
  if (FCalAlignment == v) return;
  FCalAlignment = v;
  RecreateWnd();
}

void TDateTimePicker::SetShowCheckbox(bool v) {
  if (FShowCheckbox == v) return;
  FShowCheckbox = v;
  RecreateWnd();
}

// The state is stored even while no check box is shown; SendValue applies it once SetShowCheckbox
// has recreated the window.
void TDateTimePicker::SetChecked(bool v) {
  FChecked = v;
  if (HandleAllocated()) {
    if (!v && FShowCheckbox) SendMessage(FHandle, DTM_SETSYSTEMTIME, WPARAM(GDT_NONE), 0);
    else SendValue();
  }
}

bool TDateTimePicker::DroppedDown() { return CalendarHandle() != nullptr; }

HWND TDateTimePicker::CalendarHandle() {
  // Without a window there is nothing to ask, so the answer is null and DroppedDown gives false.
  return HandleAllocated() ? HWND(SendMessage(FHandle, DTM_GETMONTHCAL, 0, 0)) : nullptr;
}

void TDateTimePicker::Change() {
  if (OnChange) OnChange(this);
}

void TDateTimePicker::Dispatch(TMessage& m) {
  if (m.Msg == CN_NOTIFY) {
    auto* hdr = reinterpret_cast<NMHDR*>(m.LParam);
    switch (hdr->code) {
      case DTN_DATETIMECHANGE: {
        auto* n = reinterpret_cast<NMDATETIMECHANGE*>(m.LParam);
        // Starts from the stored value, so unchecking keeps the date and time in FDateTime; only
        // FChecked changes then.
        TDateTime v = FDateTime;
        bool checked = n->dwFlags != DWORD(GDT_NONE);
        if (checked) TrySystemTimeToDateTime(n->st, v);
        // Either difference counts as a change. Both fields are set before Change, so a handler
        // reads the new state.
        if (v != FDateTime || checked != FChecked) {
          FDateTime = v;
          FChecked = checked;
          Change();
        }
        return;
      }
      case DTN_DROPDOWN:
        if (OnDropDown) OnDropDown(this);
        return;
      case DTN_CLOSEUP:
        if (OnCloseUp) OnCloseUp(this);
        return;
    }
  }
  TWinControl::Dispatch(m);
}

void RegisterCalendarsClasses() {
  RegisterClasses({TMonthCalendar::StaticClass(), TDateTimePicker::StaticClass()});
}
