#include "platform/Calendars.h"

#include <gtest/gtest.h>

#include "platform/Streaming.h"
#include "platform/tests/CommonControlsTestKit.h"

using namespace cctest;

namespace {

class CalendarsTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    RegisterCalendarsClasses();
  }
  static TDateTime D(int y, int m, int d) { return EncodeDate(Word(y), Word(m), Word(d)); }
  static TDateTime Sel(HWND cal) {
    SYSTEMTIME st;
    EXPECT_TRUE(SendMessage(cal, MCM_GETCURSEL, 0, LPARAM(&st)));
    return SystemTimeToDateTime(st);
  }
  static void Key(HWND h, WPARAM vk) {
    SendMessage(h, WM_KEYDOWN, vk, 0);
    Application->ProcessMessages();
  }
  static void Char(HWND h, char ch) {
    SendMessage(h, WM_CHAR, WPARAM(static_cast<unsigned char>(ch)), 0);
    Application->ProcessMessages();
  }
  static String Text(HWND h) {
    char buf[256] = {};
    GetWindowText(h, buf, sizeof buf);
    return buf;
  }
  // The first point (well inside its cell) where the calendar answers hit.
  static MCHITTESTINFO Find(HWND cal, UINT hit) {
    TRect r;
    GetClientRect(cal, &r);
    MCHITTESTINFO info;
    for (int y = r.Top; y < r.Bottom; y += 2)
      for (int x = r.Left; x < r.Right; x += 2) {
        info.pt = {x + 3, y + 3};
        if (SendMessage(cal, MCM_HITTEST, 0, LPARAM(&info)) == LRESULT(hit)) return info;
      }
    ADD_FAILURE() << "nothing there";
    return info;
  }
  // A point 4 pixels inside the top left corner (on a 2-pixel grid) of the day cell
  // that shows day d of the shown month. Each hit test lays the calendar out: the
  // cell is met on a coarser grid, then followed up and left to its corner.
  static TPoint DayPoint(HWND cal, TDateTime d) {
    TRect r;
    GetClientRect(cal, &r);
    auto shows = [&](int x, int y) {
      if (x < r.Left || y < r.Top) return false;
      MCHITTESTINFO info;
      info.pt = {x, y};
      SendMessage(cal, MCM_HITTEST, 0, LPARAM(&info));
      return info.uHit == MCHT_CALENDARDATE && SameDate(SystemTimeToDateTime(info.st), d);
    };
    for (int y = r.Top; y < r.Bottom; y += 6)
      for (int x = r.Left; x < r.Right; x += 6)
        if (shows(x, y)) {
          while (shows(x, y - 2)) y -= 2;
          while (shows(x - 2, y)) x -= 2;
          return {x + 4, y + 4};
        }
    ADD_FAILURE() << "day not shown";
    return {0, 0};
  }
};

struct Events : TObject {
  std::vector<String> log;
  void Change(TObject*) { log.push_back("change"); }
  void Click(TObject*) { log.push_back("click"); }
  void DropDown(TObject*) { log.push_back("dropdown"); }
  void CloseUp(TObject*) { log.push_back("closeup"); }
};

}  // namespace

TEST_F(CalendarsTest, SystemTimesConvertBothWays) {
  SYSTEMTIME st;
  ASSERT_TRUE(DateTimeToSystemTime(D(2024, 2, 29) + EncodeTime(13, 5, 7, 0), st));
  EXPECT_EQ(st.wYear, 2024);
  EXPECT_EQ(st.wMonth, 2);
  EXPECT_EQ(st.wDay, 29);
  EXPECT_EQ(st.wDayOfWeek, 4);  // Thursday
  EXPECT_EQ(st.wHour, 13);
  EXPECT_EQ(st.wMinute, 5);
  EXPECT_EQ(st.wSecond, 7);
  EXPECT_DOUBLE_EQ(SystemTimeToDateTime(st), D(2024, 2, 29) + EncodeTime(13, 5, 7, 0));
  st.wDay = 30;  // no 30 February
  TDateTime dt = 1;
  EXPECT_FALSE(TrySystemTimeToDateTime(st, dt));
  EXPECT_EQ(dt, 1);
  EXPECT_THROW(SystemTimeToDateTime(st), EConvertError);
}

TEST_F(CalendarsTest, MonthCalendarShowsTheMonthOfItsDateAndStepsByMonthClampingTheDay) {
  TForm* f = form(260, 200);
  auto* mc = make<TMonthCalendar>(f, 10, 10, 220, 170);
  Events ev;
  mc->OnChange = TNotifyEvent(&ev, &Events::Change);
  mc->SetDate(D(2024, 2, 29));
  f->Show();
  HWND h = mc->Handle();
  EXPECT_EQ(Sel(h), D(2024, 2, 29));
  // The 29th is a date of the shown month (not a neighbour's grey day).
  TPoint p = DayPoint(h, D(2024, 2, 29));
  MCHITTESTINFO info;
  info.pt = p;
  EXPECT_EQ(SendMessage(h, MCM_HITTEST, 0, LPARAM(&info)), LRESULT(MCHT_CALENDARDATE));
  // Selected: the day's cell is filled with the title colour.
  EXPECT_EQ(pixel(mc, p.X, p.Y), sys(clActiveCaption));
  EXPECT_TRUE(ev.log.empty());  // set by code: no event

  struct Case {
    TDateTime from;
    WPARAM key;
    TDateTime to;
  } const cases[] = {
      {D(2024, 2, 29), VK_NEXT, D(2024, 3, 29)},  {D(2024, 1, 31), VK_NEXT, D(2024, 2, 29)},
      {D(2024, 3, 31), VK_PRIOR, D(2024, 2, 29)}, {D(2023, 12, 15), VK_NEXT, D(2024, 1, 15)},
      {D(2024, 2, 29), VK_RIGHT, D(2024, 3, 1)},  {D(2024, 3, 1), VK_UP, D(2024, 2, 23)},
      {D(2024, 2, 26), VK_DOWN, D(2024, 3, 4)},   {D(2024, 3, 1), VK_LEFT, D(2024, 2, 29)},
  };
  for (auto& c : cases) {
    mc->SetDate(c.from);
    ev.log.clear();
    Key(h, c.key);
    EXPECT_EQ(mc->Date(), c.to) << DateToStr(c.from) << " key " << c.key;
    EXPECT_EQ(Sel(h), c.to);
    EXPECT_EQ(ev.log, (std::vector<String>{"change"}));
  }
}

TEST_F(CalendarsTest, ArrowButtonsStepTheMonthAndADayClickSelectsAndClicks) {
  TForm* f = form(260, 200);
  auto* mc = make<TMonthCalendar>(f, 10, 10, 220, 170);
  Events ev;
  mc->OnChange = TNotifyEvent(&ev, &Events::Change);
  mc->OnClick = TNotifyEvent(&ev, &Events::Click);
  mc->SetDate(D(2024, 1, 31));
  f->Show();
  HWND h = mc->Handle();
  TRect r;
  GetClientRect(h, &r);
  // The next-month arrow sits at the right end of the title.
  MCHITTESTINFO info;
  info.pt = {r.Right - 12, 10};
  ASSERT_EQ(SendMessage(h, MCM_HITTEST, 0, LPARAM(&info)), LRESULT(MCHT_TITLEBTNNEXT));
  click(mc, r.Right - 12, 10);
  EXPECT_EQ(mc->Date(), D(2024, 2, 29));
  info.pt = {12, 10};
  ASSERT_EQ(SendMessage(h, MCM_HITTEST, 0, LPARAM(&info)), LRESULT(MCHT_TITLEBTNPREV));
  click(mc, 12, 10);
  EXPECT_EQ(mc->Date(), D(2024, 1, 29));
  EXPECT_EQ(ev.log, (std::vector<String>{"change", "change"}));

  ev.log.clear();
  TPoint p = DayPoint(h, D(2024, 1, 10));
  click(mc, p.X, p.Y);
  EXPECT_EQ(mc->Date(), D(2024, 1, 10));
  EXPECT_EQ(ev.log, (std::vector<String>{"change", "click"}));

  // A grey day of the next month selects it and turns the page.
  MCHITTESTINFO grey = Find(h, MCHT_CALENDARDATENEXT);
  click(mc, grey.pt.X, grey.pt.Y);
  EXPECT_EQ(mc->Date(), SystemTimeToDateTime(grey.st));
  EXPECT_EQ(MonthOf(mc->Date()), 2);

  // Today's line selects today.
  SYSTEMTIME today;
  DateTimeToSystemTime(D(2024, 5, 17), today);
  SendMessage(h, MCM_SETTODAY, 0, LPARAM(&today));
  ev.log.clear();
  MCHITTESTINFO link = Find(h, MCHT_TODAYLINK);
  click(mc, link.pt.X, link.pt.Y);
  EXPECT_EQ(mc->Date(), D(2024, 5, 17));
  EXPECT_EQ(ev.log, (std::vector<String>{"change", "click"}));
}

// The wheel turns pages as the title's arrows do, one month a notch (towards
// the user: the next), adding up finer turns, and stops at the range.
TEST_F(CalendarsTest, TheWheelTurnsAMonthCalendarsPages) {
  TForm* f = form(260, 200);
  auto* mc = make<TMonthCalendar>(f, 10, 10, 220, 170);
  Events ev;
  mc->OnChange = TNotifyEvent(&ev, &Events::Change);
  mc->SetDate(D(2024, 1, 31));
  mc->SetMaxDate(D(2024, 5, 10));
  f->Show();
  HWND h = mc->Handle();
  struct Case {
    int delta;
    TDateTime want;
  } const cases[] = {
      {-WHEEL_DELTA, D(2024, 2, 29)},     {2 * WHEEL_DELTA, D(2023, 12, 29)}, {-40, D(2023, 12, 29)},
      {-40, D(2023, 12, 29)},             {-40, D(2024, 1, 29)},              {-3 * WHEEL_DELTA, D(2024, 4, 29)},
      {-2 * WHEEL_DELTA, D(2024, 5, 10)},
  };
  for (auto& c : cases) {
    SendMessage(h, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(c.delta)), MAKELPARAM(50, 50));
    Application->ProcessMessages();
    EXPECT_EQ(mc->Date(), c.want) << c.delta;
    EXPECT_EQ(Sel(h), c.want);
  }
  EXPECT_EQ(ev.log.size(), 5u);
}

TEST_F(CalendarsTest, MonthCalendarKeepsWithinItsRange) {
  TForm* f = form(260, 200);
  auto* mc = make<TMonthCalendar>(f, 10, 10, 220, 170);
  mc->SetDate(D(2024, 2, 10));
  mc->SetMinDate(D(2024, 2, 5));
  mc->SetMaxDate(D(2024, 3, 10));
  f->Show();
  HWND h = mc->Handle();
  Key(h, VK_NEXT);
  EXPECT_EQ(mc->Date(), D(2024, 3, 10));  // cut to the maximum
  Key(h, VK_PRIOR);
  Key(h, VK_PRIOR);
  EXPECT_EQ(mc->Date(), D(2024, 2, 5));
  EXPECT_THROW(mc->SetDate(D(2024, 3, 11)), ECommonCalendarError);
  EXPECT_THROW(mc->SetDate(D(2024, 2, 4)), ECommonCalendarError);
  EXPECT_EQ(mc->Date(), D(2024, 2, 5));
  // The window refuses a selection outside the range.
  SYSTEMTIME st;
  DateTimeToSystemTime(D(2025, 1, 1), st);
  EXPECT_FALSE(SendMessage(h, MCM_SETCURSEL, 0, LPARAM(&st)));
  EXPECT_EQ(Sel(h), D(2024, 2, 5));
  // A minimum past the date moves the date up to it.
  mc->SetMinDate(D(2024, 2, 20));
  EXPECT_EQ(mc->Date(), D(2024, 2, 20));
  EXPECT_EQ(Sel(h), D(2024, 2, 20));
}

// The first and last days a date can name: keys and month steps stop there
// and the grid, week numbers too, paints without days beyond them.
TEST_F(CalendarsTest, MonthCalendarStopsAtTheFirstAndLastDaysOfTheCalendar) {
  TForm* f = form(260, 200);
  auto* mc = make<TMonthCalendar>(f, 10, 10, 240, 180);
  mc->SetWeekNumbers(true);
  mc->SetFirstDayOfWeek(dowMonday);  // 1 January 1 is a Monday: the grid starts a week before it
  f->Show();
  HWND h = mc->Handle();
  struct Case {
    TDateTime from;
    WPARAM key;
  } const cases[] = {
      {D(9999, 12, 31), VK_RIGHT}, {D(9999, 12, 31), VK_DOWN}, {D(9999, 12, 31), VK_NEXT},
      {D(1, 1, 1), VK_LEFT},       {D(1, 1, 1), VK_UP},        {D(1, 1, 1), VK_PRIOR},
  };
  for (auto& c : cases) {
    mc->SetDate(c.from);
    Key(h, c.key);
    EXPECT_EQ(mc->Date(), c.from) << DateToStr(c.from) << " key " << c.key;
    EXPECT_EQ(Sel(h), c.from);
    TPoint p = DayPoint(h, c.from);
    EXPECT_EQ(pixel(mc, p.X, p.Y), sys(clActiveCaption));
  }
  mc->SetDate(D(9999, 12, 15));
  Key(h, VK_NEXT);
  EXPECT_EQ(mc->Date(), D(9999, 12, 15));
  Key(h, VK_PRIOR);
  EXPECT_EQ(mc->Date(), D(9999, 11, 15));
}

TEST_F(CalendarsTest, FirstDayOfWeekAndWeekNumbersShapeTheGrid) {
  TForm* f = form(260, 200);
  auto* mc = make<TMonthCalendar>(f, 10, 10, 240, 180);
  mc->SetDate(D(2024, 2, 29));
  f->Show();
  HWND h = mc->Handle();
  // Sunday first (the locale's): 1 February 2024, a Thursday, sits in the fifth column.
  TPoint first = DayPoint(h, D(2024, 2, 1));
  TPoint sunday = DayPoint(h, D(2024, 2, 4));
  EXPECT_GT(first.X, sunday.X);
  mc->SetFirstDayOfWeek(dowMonday);
  TPoint monday = DayPoint(h, D(2024, 2, 5));
  TPoint sunday2 = DayPoint(h, D(2024, 2, 4));
  EXPECT_GT(sunday2.X, monday.X);
  EXPECT_EQ(LOWORD(SendMessage(h, MCM_GETFIRSTDAYOFWEEK, 0, 0)), 0);

  mc->SetWeekNumbers(true);  // a new window keeps date and first day
  h = mc->Handle();
  EXPECT_EQ(Sel(h), D(2024, 2, 29));
  EXPECT_EQ(LOWORD(SendMessage(h, MCM_GETFIRSTDAYOFWEEK, 0, 0)), 0);
  EXPECT_TRUE(GetWindowLong(h, GWL_STYLE) & MCS_WEEKNUMBERS);
  TRect r;
  GetClientRect(h, &r);
  bool weekColumn = false;
  for (int x = 0; x < r.Right && !weekColumn; x += 2) {
    MCHITTESTINFO info;
    info.pt = {x, DayPoint(h, D(2024, 2, 12)).Y};
    weekColumn = SendMessage(h, MCM_HITTEST, 0, LPARAM(&info)) == LRESULT(MCHT_CALENDARWEEKNUM);
  }
  EXPECT_TRUE(weekColumn);
}

TEST_F(CalendarsTest, PickerShowsTheShortDateAndEditsItsPartsByKeys) {
  TForm* f = form(260, 120);
  auto* dp = make<TDateTimePicker>(f, 10, 10, 160, 21);
  Events ev;
  dp->OnChange = TNotifyEvent(&ev, &Events::Change);
  dp->SetDateTime(D(2024, 2, 29) + EncodeTime(10, 30, 0, 0));
  f->Show();
  HWND h = dp->Handle();
  EXPECT_EQ(Text(h), "2/29/2024");
  SetFocus(h);
  // The month is the first part; each key works on the part under the cursor.
  struct Case {
    std::vector<WPARAM> keys;
    const char* chars;
    const char* text;
  } const cases[] = {
      {{VK_UP}, "", "3/29/2024"},
      {{VK_DOWN, VK_DOWN}, "", "1/29/2024"},
      {{VK_RIGHT, VK_UP, VK_UP, VK_UP}, "", "1/1/2024"},  // the day wraps within January
      {{VK_RIGHT, VK_DOWN}, "", "1/1/2023"},
      {{VK_HOME}, "2", "2/1/2023"},      // one digit that can start no bigger month: taken at once
      {{}, "28", "2/28/2023"},           // then the day; two digits fill it
      {{}, "2025", "2/28/2025"},         // and the year
      {{VK_HOME, VK_RIGHT}, "31", "2/28/2025"},  // no 31 February: refused
  };
  for (auto& c : cases) {
    for (WPARAM k : c.keys) Key(h, k);
    for (const char* ch = c.chars; *ch; ++ch) Char(h, *ch);
    EXPECT_EQ(Text(h), c.text);
  }
  EXPECT_EQ(dp->Date(), D(2025, 2, 28));
  EXPECT_DOUBLE_EQ(dp->Time(), EncodeTime(10, 30, 0, 0));  // the time of day stays
  // A month forward from the 31st ends on the next month's last day.
  dp->SetDate(D(2024, 1, 31));
  Key(h, VK_HOME);
  Key(h, VK_UP);
  EXPECT_EQ(Text(h), "2/29/2024");
  EXPECT_FALSE(ev.log.empty());
  ev.log.clear();
  dp->SetDate(D(2024, 2, 29));
  EXPECT_EQ(Text(h), "2/29/2024");
  EXPECT_TRUE(ev.log.empty());  // set by code: no event
}

TEST_F(CalendarsTest, PickerDropsDownACalendarThatSelectsWithoutTakingTheActivation) {
  TForm* f = form(260, 240);
  auto* dp = make<TDateTimePicker>(f, 10, 10, 160, 21);
  Events ev;
  dp->OnChange = TNotifyEvent(&ev, &Events::Change);
  dp->OnDropDown = TNotifyEvent(&ev, &Events::DropDown);
  dp->OnCloseUp = TNotifyEvent(&ev, &Events::CloseUp);
  dp->SetDate(D(2024, 2, 29));
  f->Show();
  HWND h = dp->Handle();
  TRect c;
  GetClientRect(h, &c);
  click(dp, c.Right - 5, c.Bottom / 2);  // the drop button
  HWND cal = dp->CalendarHandle();
  ASSERT_TRUE(cal);
  EXPECT_TRUE(IsWindowVisible(cal));
  EXPECT_EQ(GetActiveWindow(), f->Handle());
  EXPECT_EQ(GetFocus(), h);
  EXPECT_EQ(Sel(cal), D(2024, 2, 29));
  TRect pr, cr;
  GetWindowRect(h, &pr);
  GetWindowRect(cal, &cr);
  EXPECT_EQ(cr.Top, pr.Bottom);  // right under the field
  EXPECT_EQ(cr.Left, pr.Left);
  savePng(f, "datetimepicker-dropped.png");
  if (const char* dir = std::getenv("VELTRANE_PNG_DIR")) SaveWindowToPng(cal, (String(dir) + "/datetimepicker-calendar.png").c_str());
  // Page down in the field steps the calendar's month.
  Key(h, VK_NEXT);
  EXPECT_EQ(Sel(cal), D(2024, 3, 29));
  EXPECT_EQ(dp->Date(), D(2024, 2, 29));  // not taken yet
  TPoint p = DayPoint(cal, D(2024, 3, 12));
  TPoint sp = p;
  ClientToScreen(cal, &sp);
  press(sp, true);
  press(sp, false);
  EXPECT_FALSE(dp->DroppedDown());
  EXPECT_FALSE(IsWindow(cal));
  EXPECT_EQ(dp->Date(), D(2024, 3, 12));
  EXPECT_EQ(ev.log, (std::vector<String>{"dropdown", "change", "closeup"}));

  // Escape leaves the value; a click outside too.
  ev.log.clear();
  Key(h, VK_F4);
  ASSERT_TRUE(dp->DroppedDown());
  Key(h, VK_RIGHT);
  Key(h, VK_ESCAPE);
  EXPECT_FALSE(dp->DroppedDown());
  Key(h, VK_F4);
  ASSERT_TRUE(dp->DroppedDown());
  Key(h, VK_RIGHT);
  click(f, 250, 230);
  EXPECT_FALSE(dp->DroppedDown());
  EXPECT_EQ(dp->Date(), D(2024, 3, 12));
  EXPECT_EQ(ev.log, (std::vector<String>{"dropdown", "closeup", "dropdown", "closeup"}));
  // Enter takes the calendar's day.
  Key(h, VK_F4);
  Key(h, VK_DOWN);
  Key(h, VK_RETURN);
  EXPECT_EQ(dp->Date(), D(2024, 3, 19));
}

// Days before 30 December 1899 are negative values: a limit that moves the
// value keeps it on the limit's day with its time of day.
TEST_F(CalendarsTest, PickerRangeMovesTheValueOntoTheLimitsDayBefore1900Too) {
  TForm* f = form(300, 120);
  auto* dp = make<TDateTimePicker>(f, 10, 10, 180, 21);
  const TDateTime noon = EncodeTime(12, 0, 0, 0);
  struct Case {
    TDateTime start, min, max;
  } const cases[] = {
      {D(1700, 1, 1), D(1800, 3, 1), 0},
      {D(1900, 6, 1), D(1800, 3, 1), D(1850, 7, 4)},
      {D(2024, 1, 1), D(2024, 3, 1), 0},
  };
  for (auto& c : cases) {
    dp->SetMinDate(0);
    dp->SetMaxDate(0);
    dp->SetDate(c.start);
    dp->SetTime(noon);
    dp->SetMinDate(c.min);
    if (c.max != 0) dp->SetMaxDate(c.max);
    TDateTime day = c.max != 0 ? c.max : c.min;
    EXPECT_EQ(dp->Date(), day) << DateToStr(c.start);
    EXPECT_NEAR(dp->Time(), noon, 1e-9) << DateToStr(c.start);
  }
}

TEST_F(CalendarsTest, PickerCheckboxTimeKindUpDownAndRange) {
  TForm* f = form(300, 120);
  auto* dp = make<TDateTimePicker>(f, 10, 10, 180, 21);
  dp->SetShowCheckbox(true);
  dp->SetChecked(false);
  dp->SetDate(D(2024, 2, 29));
  f->Show();
  HWND h = dp->Handle();
  SYSTEMTIME st;
  EXPECT_EQ(SendMessage(h, DTM_GETSYSTEMTIME, 0, LPARAM(&st)), GDT_NONE);
  SetFocus(h);
  Char(h, ' ');
  EXPECT_TRUE(dp->Checked());
  EXPECT_EQ(SendMessage(h, DTM_GETSYSTEMTIME, 0, LPARAM(&st)), GDT_VALID);

  auto* tp = make<TDateTimePicker>(f, 10, 40, 180, 21);
  tp->SetKind(dtkTime);
  tp->SetDateTime(D(2024, 2, 29) + EncodeTime(23, 59, 30, 0));
  HWND t = tp->Handle();
  EXPECT_EQ(Text(t), "11:59:30 PM");
  EXPECT_TRUE(GetWindowLong(t, GWL_STYLE) & DTS_TIMEFORMAT);
  SetFocus(t);
  Key(t, VK_UP);  // the hour wraps round the clock, the day stays
  EXPECT_EQ(Text(t), "12:59:30 AM");
  EXPECT_EQ(tp->Date(), D(2024, 2, 29));
  Key(t, VK_END);
  Char(t, 'P');
  EXPECT_EQ(Text(t), "12:59:30 PM");
  TRect c;
  GetClientRect(t, &c);
  click(tp, c.Right - 4, 3);  // the up arrow on the current field
  EXPECT_EQ(Text(t), "12:59:30 AM");

  auto* lp = make<TDateTimePicker>(f, 10, 70, 260, 21);
  lp->SetDateFormat(dfLong);
  lp->SetDateMode(dmUpDown);
  lp->SetMinDate(D(2024, 2, 1));
  lp->SetMaxDate(D(2024, 2, 29));
  lp->SetDate(D(2024, 2, 29));
  HWND l = lp->Handle();
  EXPECT_EQ(Text(l), "Thursday, February 29, 2024");
  SetFocus(l);
  Key(l, VK_UP);  // March is past the maximum: kept at it
  EXPECT_EQ(lp->Date(), D(2024, 2, 29));
  Key(l, VK_RIGHT);
  Key(l, VK_DOWN);
  EXPECT_EQ(lp->Date(), D(2024, 2, 28));
  EXPECT_THROW(lp->SetDate(D(2024, 3, 1)), ECommonCalendarError);
  savePng(f, "datetimepicker-kinds.png");
}

TEST_F(CalendarsTest, BothLoadFromADescriptionAndPaintTheClassicLook) {
  const char* text =
      "object Form1: TForm\n"
      "  Width = 420\n  Height = 220\n  BorderStyle = bsNone\n  Color = clBtnFace\n"
      "  object mcStart: TMonthCalendar\n"
      "    Left = 8\n    Top = 8\n    Width = 200\n    Height = 170\n"
      "    Date = 45351.000000000000000000\n"
      "    FirstDayOfWeek = dowSunday\n    WeekNumbers = True\n"
      "  end\n"
      "  object dtpEnd: TDateTimePicker\n"
      "    Left = 220\n    Top = 8\n    Width = 180\n    Height = 21\n"
      "    Date = 45351.000000000000000000\n    Time = 0.500000000000000000\n"
      "    ShowCheckbox = True\n    DateFormat = dfShort\n"
      "  end\n"
      "  object dtpTime: TDateTimePicker\n"
      "    Left = 220\n    Top = 40\n    Width = 180\n    Height = 21\n"
      "    Time = 0.750000000000000000\n    Kind = dtkTime\n"
      "  end\n"
      "end\n";
  auto* f = new TForm(nullptr);
  owned.push_back(f);
  StringToComponent(text, f);
  auto* mc = dynamic_cast<TMonthCalendar*>(f->FindComponent("mcStart"));
  auto* dp = dynamic_cast<TDateTimePicker*>(f->FindComponent("dtpEnd"));
  auto* tp = dynamic_cast<TDateTimePicker*>(f->FindComponent("dtpTime"));
  ASSERT_TRUE(mc && dp && tp);
  EXPECT_EQ(mc->Date(), D(2024, 2, 29));
  EXPECT_EQ(mc->FirstDayOfWeek(), dowSunday);
  EXPECT_TRUE(mc->WeekNumbers());
  EXPECT_EQ(dp->DateTime(), D(2024, 2, 29) + 0.5);
  EXPECT_TRUE(dp->ShowCheckbox());
  EXPECT_EQ(tp->Kind(), dtkTime);
  EXPECT_DOUBLE_EQ(tp->Time(), 0.75);
  f->Show();
  EXPECT_EQ(Sel(mc->Handle()), D(2024, 2, 29));
  EXPECT_EQ(Text(dp->Handle()), "2/29/2024");
  EXPECT_EQ(Text(tp->Handle()), "6:00:00 PM");
  SYSTEMTIME today;
  DateTimeToSystemTime(D(2024, 2, 14), today);
  SendMessage(mc->Handle(), MCM_SETTODAY, 0, LPARAM(&today));
  // Classic look: the title in the caption colour, the days on the window colour.
  EXPECT_EQ(pixel(mc, 2, 2), sys(clActiveCaption));
  EXPECT_EQ(pixel(mc, 2, 100), sys(clWindow));
  EXPECT_EQ(pixel(dp, 40, 2), sys(clWindow));
  savePng(f, "calendars.png");

  // What the writer gives back reads into the same values.
  String out = ComponentToString(mc);
  EXPECT_NE(out.find("WeekNumbers = True"), String::npos);
  EXPECT_NE(out.find("Date = 45351"), String::npos);
}
