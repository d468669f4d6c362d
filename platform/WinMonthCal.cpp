// The month calendar window class: one month of days under a title with
// arrow buttons, an optional week-number column and today's line. As a popup
// (the date-time picker's drop-down) it never takes the activation and ends
// at a click outside.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/WinCalendarsPrivate.h"

// Converts between day numbers and SYSTEMTIME, runs the month calendar's window procedure and
// registers both calendar classes. Each window has one MonthCal, made at WM_NCCREATE and dropped
// at WM_NCDESTROY; the handlers in between work on it. Measure recomputes the layout for every
// paint and hit test, so the two agree without a stored copy. Changes of day go through Select,
// which clamps the day, turns to its month, repaints and only then notifies. That notification is
// sent synchronously and its receiver may destroy the window, so the state must not be touched
// afterwards without an IsWindow check.
bool DateTimeToSystemTime(TDateTime dt, SYSTEMTIME& st) {
  if (!std::isfinite(dt) || dt < -693593.0 || dt >= 2958466.0) return false;
  Word y, m, d, hh, mm, ss, ms;
  DecodeDateTime(dt, y, m, d, hh, mm, ss, ms);
  st.wYear = y;
  st.wMonth = m;
  st.wDay = d;
  st.wDayOfWeek = WORD(DayOfWeek(dt) - 1);
  st.wHour = hh;
  st.wMinute = mm;
  st.wSecond = ss;
  st.wMilliseconds = ms;
  return true;
}

// Returns false and leaves dt alone when the date or the time fields name no real moment;
// wDayOfWeek is not consulted.
bool TrySystemTimeToDateTime(const SYSTEMTIME& st, TDateTime& dt) {
  TDateTime d, t;
  if (!TryEncodeDate(st.wYear, st.wMonth, st.wDay, d)) return false;
  if (!TryEncodeTime(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds, t)) return false;
  // The fraction of a TDateTime counts forward from midnight even when the day is negative, so the
  // time is subtracted there: day -1 at 06:00 is -1.25, not -0.75.
  dt = d < 0 ? d - t : d + t;
  return true;
}

// The raising form of TrySystemTimeToDateTime, for callers that treat an invalid date as an error.
TDateTime SystemTimeToDateTime(const SYSTEMTIME& st) {
  TDateTime dt = 0;
  if (!TrySystemTimeToDateTime(st, dt)) throw EConvertError("Invalid argument to date encode");
  return dt;
}

namespace winctl {
namespace {

// The state of one calendar window. Days are whole day numbers. The month shown is the month of
// sel: both are set together at creation and in Select, and paging relies on it.
struct MonthCal {
  // Borrowed from whoever sent WM_SETFONT; it is not deleted here.
  HFONT font = nullptr;
  int sel = 0;              // the selected day
  int year = 1900, month = 1;  // the month shown
  int today = 0;
  bool todaySet = false;
  // minDay and maxDay count only while their flag is set; MCM_SETRANGE refuses a minimum above the
  // maximum.
  bool hasMin = false, hasMax = false;
  int minDay = 0, maxDay = 0;
  int firstDay = -1;  // 0 Monday .. 6 Sunday; -1: the locale's (Sunday)
  // Receives the notifications in place of the parent when set.
  HWND notify = nullptr;
  bool popup = false;
  bool tracking = false;  // a day was pressed here
  bool following = false;  // and the selection follows the mouse (not after the click turned the page)
  int arrow = 0;          // the arrow held down: -1 previous, 1 next
  int wheel = 0;          // wheel turn not yet a whole notch
  bool focused = false;
  COLORREF colors[6] = {};
  // Until a part's flag is set, its colour follows the system colour.
  bool colorSet[6] = {};
};

StateMap<MonthCal>& States() {
  static StateMap<MonthCal> m;
  return m;
}

// Indexed by the MCSC_ part numbers 0 to 5, so the order must match them.
const int kSysColors[6] = {COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_ACTIVECAPTION, COLOR_CAPTIONTEXT, COLOR_WINDOW,
                           COLOR_GRAYTEXT};

// The part is not checked here; the message handlers turn away anything from 6 up before calling.
COLORREF Color(MonthCal* c, int part) { return c->colorSet[part] ? c->colors[part] : GetSysColor(kSysColors[part]); }

// Without a day set by the program the clock is read at each call, so a repaint after midnight
// marks the new day.
int Today(MonthCal* c) { return c->todaySet ? c->today : DayNumber(::Date()); }
int FirstDay(MonthCal* c) { return c->firstDay < 0 ? 6 : c->firstDay; }

// The days a date can name: 1 January 1 to 31 December 9999.
constexpr int kFirstDay = -693593, kLastDay = 2958465;

// Moves a day to the nearest allowed one. The calendar's own limits come first, so that arithmetic
// such as sel + 7 at the very end still gives a day that can be decoded.
int Clamp(MonthCal* c, int day) {
  day = std::clamp(day, kFirstDay, kLastDay);
  if (c->hasMin && day < c->minDay) day = c->minDay;
  if (c->hasMax && day > c->maxDay) day = c->maxDay;
  return day;
}

// The refusing counterpart of Clamp: clicks and MCM_SETCURSEL ignore a day outside the range
// instead of moving it.
bool InRange(MonthCal* c, int day) {
  return day >= kFirstDay && day <= kLastDay && !(c->hasMin && day < c->minDay) && !(c->hasMax && day > c->maxDay);
}

// The first day of the grid: the first column's day of the week on or before
// the 1st, a whole week earlier when the 1st itself starts the row.
int GridStart(MonthCal* c) {
  int first = DayNumber(EncodeDate(Word(c->year), Word(c->month), 1));
  int mon0 = int(DayOfTheWeek(first)) - 1;  // 0 Monday
  // With Sunday first (6), a month starting on Monday gives (0 - 6 + 7) % 7 = 1 leading day. One
  // starting on Sunday gives 0, which becomes 7. Even 7 leading days and 31 of the month make 38,
  // so the 42 cells suffice.
  int offset = (mon0 - FirstDay(c) + 7) % 7;
  if (offset == 0) offset = 7;
  return first - offset;
}

void ShowMonthOf(MonthCal* c, int day) {
  Word y, m, d;
  DecodeDate(day, y, m, d);
  c->year = y;
  c->month = m;
}

constexpr int kMargin = 4;  // beside the grid

// Pixel positions in client coordinates, valid only for the window size, font and style at the
// time of Measure.
struct Metrics {
  int cellW, cellH, titleH, weekW;
  int left, top;  // of the block
  int blockW;
  int namesTop, daysTop, todayTop, height;
  int arrowW;
  int nameLen;  // letters of the day names shown
};

TSize TextExtent(HDC dc, const String& s) {
  TSize sz{0, 0};
  GetTextExtentPoint32(dc, s.c_str(), int(s.size()), &sz);
  return sz;
}

// The layout in the window; with fit, columns narrow (and day names shorten)
// to keep the whole week inside a window smaller than the calendar asks for.
Metrics Measure(HWND h, MonthCal* c, bool fit = true) {
  // A memory DC is enough for measuring text and needs no window DC. The old font goes back before
  // the DC is deleted.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, FontOr(c->font));
  int digits = TextExtent(dc, "00").cx;
  int names[4] = {0, 0, 0, 0};  // widest day name of 1, 2 and 3 letters
  for (int len = 1; len <= 3; ++len)
    for (int i = 0; i < 7; ++i) names[len] = std::max<int>(names[len], TextExtent(dc, ShortDayNames[i].substr(0, size_t(len))).cx);
  int fh = TextExtent(dc, "Wy").cy;
  SelectObject(dc, old);
  DeleteDC(dc);
  Metrics m;
  m.cellW = std::max(digits, names[3]) + 5;
  m.cellH = fh + 2;
  m.titleH = fh + 10;
  m.arrowW = m.titleH - 7;
  m.weekW = (Style(h) & MCS_WEEKNUMBERS) ? digits + 6 : 0;
  TRect r;
  GetClientRect(h, &r);
  if (fit) {
    // What is left for each of the seven columns after the margins and week numbers: a client 120
    // wide without week numbers gives (120 - 8) / 7 = 16. Columns never go below two digits plus
    // 2, so a still smaller window cuts the block off at the right.
    int avail = (r.Width() - 2 * kMargin - m.weekW) / 7;
    if (avail < m.cellW) m.cellW = std::max(avail, digits + 2);
  }
  // The longest form of the names that leaves 2 pixels spare is used for all seven days, so the
  // heading stays uniform.
  m.nameLen = names[3] <= m.cellW - 2 ? 3 : names[2] <= m.cellW - 2 ? 2 : 1;
  m.blockW = 2 * kMargin + m.weekW + 7 * m.cellW;
  // Centres the block in a wider window; in a narrower one it starts at the left edge.
  m.left = std::max<int>(0, (r.Width() - m.blockW) / 2);
  m.top = 0;
  m.namesTop = m.titleH + 3;
  m.daysTop = m.namesTop + m.cellH + 2;
  m.todayTop = m.daysTop + 6 * m.cellH + 2;
  m.height = m.todayTop + ((Style(h) & MCS_NOTODAY) ? 2 : m.cellH + 4);
  return m;
}

// The index runs 0 to 41, row by row, the same numbering HitTest computes back from a point.
TRect DayRect(const Metrics& m, int index) {
  int col = index % 7, row = index / 7;
  int x = m.left + kMargin + m.weekW + col * m.cellW;
  int y = m.daysTop + row * m.cellH;
  return {x, y, x + m.cellW, y + m.cellH};
}

// Placed from the client edges rather than the block, so the arrows stay in the corners when the
// block is centred in a wide window.
TRect ArrowRect(HWND h, const Metrics& m, int which) {
  TRect r;
  GetClientRect(h, &r);
  int top = (m.titleH - m.arrowW) / 2;
  int x = which < 0 ? kMargin : r.Right - kMargin - m.arrowW;
  return {x, top, x + m.arrowW, top + m.arrowW};
}

TRect TodayRect(const Metrics& m) {
  return {m.left + kMargin, m.todayTop, m.left + m.blockW - kMargin, m.todayTop + m.cellH + 2};
}

// What lies under a point: the hit code and, on a day, the day.
UINT HitTest(HWND h, MonthCal* c, TPoint p, int& day) {
  Metrics m = Measure(h, c);
  TRect client;
  GetClientRect(h, &client);
  if (!PtInRect(&client, p)) return MCHT_NOWHERE;
  // The arrows lie inside the title band, so they must be tested before it.
  TRect a = ArrowRect(h, m, -1);
  if (PtInRect(&a, p)) return MCHT_TITLEBTNPREV;
  a = ArrowRect(h, m, 1);
  if (PtInRect(&a, p)) return MCHT_TITLEBTNNEXT;
  if (p.Y < m.titleH) return MCHT_TITLE;
  if (!(Style(h) & MCS_NOTODAY)) {
    TRect t = TodayRect(m);
    if (PtInRect(&t, p)) return MCHT_TODAYLINK;
  }
  int gridL = m.left + kMargin + m.weekW;
  if (p.Y >= m.namesTop && p.Y < m.daysTop && p.X >= gridL && p.X < gridL + 7 * m.cellW) return MCHT_CALENDARDAY;
  if (p.Y >= m.daysTop && p.Y < m.daysTop + 6 * m.cellH) {
    if (m.weekW && p.X >= m.left + kMargin && p.X < gridL) return MCHT_CALENDARWEEKNUM;
    if (p.X >= gridL && p.X < gridL + 7 * m.cellW) {
      // Whole rows times seven plus whole columns: 40 down with cells 15 high is row 2, 70 across
      // with cells 25 wide is column 2, so index 16.
      int index = (p.Y - m.daysTop) / m.cellH * 7 + (p.X - gridL) / m.cellW;
      day = GridStart(c) + index;
      Word y, mo, d;
      DecodeDate(day, y, mo, d);
      if (int(mo) == c->month) return MCHT_CALENDARDATE;
      // Days of the month before can only stand in the first row, since the 1st is at index 7 at
      // the latest; a foreign day further down belongs to the month after.
      return day < GridStart(c) + 7 ? MCHT_CALENDARDATEPREV : MCHT_CALENDARDATENEXT;
    }
  }
  return MCHT_CALENDAR;
}

void SendNotify(HWND h, MonthCal* c, UINT code) {
  HWND to = c->notify ? c->notify : GetParent(h);
  if (!to) return;
  NMSELCHANGE n;
  n.nmhdr.hwndFrom = h;
  n.nmhdr.idFrom = UINT_PTR(GetDlgCtrlID(h));
  n.nmhdr.code = code;
  DateTimeToSystemTime(c->sel, n.stSelStart);
  // One day is selected at a time, so the selection starts and ends on it.
  n.stSelEnd = n.stSelStart;
  SendMessage(to, WM_NOTIFY, WPARAM(n.nmhdr.idFrom), LPARAM(&n));
}

// Selects a day (kept within the range) and shows its month; the user's
// choices tell the parent.
void Select(HWND h, MonthCal* c, int day, bool notify) {
  day = Clamp(c, day);
  bool changed = day != c->sel;
  c->sel = day;
  ShowMonthOf(c, day);
  InvalidateRect(h, nullptr, FALSE);
  if (changed && notify) SendNotify(h, c, MCN_SELCHANGE);
}

// A month forward or back; the day stays, cut to the new month's last day.
// At the first or last month of the calendar it stays there.
void StepMonth(HWND h, MonthCal* c, int months) {
  Word y, m, d;
  DecodeDate(c->sel, y, m, d);
  // Counts months from year 0, which makes the carry over the year plain division. 31 January 2024
  // plus one: 2024 * 12 + 0 + 1 = 24289, which is year 2024, remainder 1, so February, and the day
  // is cut to 29.
  int total = std::clamp(int(y) * 12 + int(m) - 1 + months, 12, 9999 * 12 + 11);
  y = Word(total / 12);
  m = Word(total % 12 + 1);
  Select(h, c, DayNumber(EncodeDate(y, m, std::min(d, DaysInMonth(y, m)))), true);
}

// ISO week of the row that starts at day; 0 for a week beyond the calendar's days.
int WeekOf(int rowStart) {
  int thursday = rowStart;
  while (DayOfTheWeek(thursday) != 4) ++thursday;
  if (thursday < kFirstDay || thursday > kLastDay) return 0;
  Word y, m, d;
  DecodeDate(thursday, y, m, d);
  int jan1 = DayNumber(EncodeDate(y, 1, 1));
  return (thursday - jan1) / 7 + 1;
}

// DT_NOPREFIX keeps an ampersand in the text from turning into an underline.
void DrawTextAt(HDC dc, const String& s, TRect r, UINT flags) {
  DrawText(dc, s.c_str(), int(s.size()), &r, flags | DT_SINGLELINE | DT_NOPREFIX);
}

// Creates a new font on each call; the caller owns it and must delete it.
HFONT BoldOf(HFONT f) {
  LOGFONT lf;
  GetObject(FontOr(f), sizeof(lf), &lf);
  lf.lfWeight = FW_BOLD;
  return CreateFontIndirect(&lf);
}

void Paint(HWND h, MonthCal* c, HDC given) {
  PAINTSTRUCT ps;
  // BeginPaint is used only when no DC was handed in, as WM_PRINTCLIENT does; the EndPaint at the
  // end follows the same condition.
  HDC dc = given ? given : BeginPaint(h, &ps);
  Metrics m = Measure(h, c);
  TRect client;
  GetClientRect(h, &client);
  HBRUSH back = CreateSolidBrush(Color(c, MCSC_MONTHBK));
  // Covers the whole client area, since WM_ERASEBKGND claims the erasing without drawing anything.
  FillRect(dc, &client, back);
  DeleteObject(back);
  HFONT bold = BoldOf(c->font);
  HGDIOBJ oldFont = SelectObject(dc, bold);
  SetBkMode(dc, TRANSPARENT);
  bool enabled = IsWindowEnabled(h);

  // Title: month and year between the arrow buttons.
  TRect title{client.Left, 0, client.Right, m.titleH};
  HBRUSH tb = CreateSolidBrush(Color(c, MCSC_TITLEBK));
  FillRect(dc, &title, tb);
  DeleteObject(tb);
  SetTextColor(dc, Color(c, MCSC_TITLETEXT));
  DrawTextAt(dc, LongMonthNames[c->month - 1] + " " + IntToStr(c->year), title, DT_CENTER | DT_VCENTER);
  for (int which : {-1, 1}) {
    TRect a = ArrowRect(h, m, which);
    DrawFrameControl(dc, &a, DFC_SCROLL,
                     (which < 0 ? DFCS_SCROLLLEFT : DFCS_SCROLLRIGHT) | (c->arrow == which ? DFCS_PUSHED | DFCS_FLAT : 0) |
                         (enabled ? 0 : DFCS_INACTIVE));
  }

  // Day names in the title colour over a line.
  SelectObject(dc, FontOr(c->font));
  SetTextColor(dc, Color(c, MCSC_TITLEBK));
  int gridL = m.left + kMargin + m.weekW;
  for (int col = 0; col < 7; ++col) {
    // Turns the Monday-based first day into a Sunday-based index: 6 gives (6 + 1) % 7 = 0, Sunday,
    // and 0 gives 1, Monday.
    int dow = (FirstDay(c) + 1 + col) % 7;  // ShortDayNames start on Sunday
    TRect r{gridL + col * m.cellW, m.namesTop, gridL + (col + 1) * m.cellW, m.namesTop + m.cellH};
    DrawTextAt(dc, ShortDayNames[dow].substr(0, size_t(m.nameLen)), r, DT_CENTER | DT_VCENTER);
  }
  HPEN line = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HGDIOBJ oldPen = SelectObject(dc, line);
  MoveToEx(dc, gridL, m.daysTop - 2, nullptr);
  LineTo(dc, gridL + 7 * m.cellW, m.daysTop - 2);
  if (m.weekW) {
    MoveToEx(dc, gridL - 1, m.daysTop, nullptr);
    LineTo(dc, gridL - 1, m.daysTop + 6 * m.cellH);
  }

  // Days: the month's in the text colour, the neighbours' greyed.
  int start = GridStart(c);
  int today = Today(c);
  for (int i = 0; i < 42; ++i) {
    int day = start + i;
    if (day < kFirstDay || day > kLastDay) continue;  // before year 1 or after 9999: left blank
    Word y, mo, d;
    DecodeDate(day, y, mo, d);
    TRect r = DayRect(m, i);
    bool own = int(mo) == c->month;
    bool selected = day == c->sel && own;
    if (selected) {
      TRect s = r;
      InflateRect(&s, -1, 0);
      HBRUSH sb = CreateSolidBrush(Color(c, MCSC_TITLEBK));
      FillRect(dc, &s, sb);
      DeleteObject(sb);
      if (c->focused && !c->popup) DrawFocusRect(dc, &s);
    }
    // Grey goes before the selection's colour, so a selected day in a disabled calendar keeps its
    // filled cell but has grey digits.
    COLORREF tc = !own || !InRange(c, day) || !enabled ? Color(c, MCSC_TRAILINGTEXT)
                  : selected                          ? Color(c, MCSC_TITLETEXT)
                                                      : Color(c, MCSC_TEXT);
    SetTextColor(dc, tc);
    TRect tr = r;
    tr.Right -= m.cellW / 5;
    DrawTextAt(dc, IntToStr(d), tr, DT_RIGHT | DT_VCENTER);
    if (day == today && own && !(Style(h) & MCS_NOTODAYCIRCLE)) {
      HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
      HGDIOBJ op = SelectObject(dc, red);
      // The hollow brush leaves the number visible inside the ellipse.
      HGDIOBJ ob = SelectObject(dc, GetStockObject(NULL_BRUSH));
      Ellipse(dc, r.Left, r.Top - 1, r.Right, r.Bottom + 1);
      // Pen and brush are taken out of the DC before the pen is deleted, as a GDI object must not
      // be deleted while selected.
      SelectObject(dc, ob);
      SelectObject(dc, op);
      DeleteObject(red);
    }
  }
  if (m.weekW) {
    SetTextColor(dc, Color(c, MCSC_TITLEBK));
    for (int row = 0; row < 6; ++row) {
      TRect r{m.left + kMargin, m.daysTop + row * m.cellH, gridL - 4, m.daysTop + (row + 1) * m.cellH};
      // Week 0 means the row's Thursday is outside the calendar's days; the cell stays blank.
      if (int week = WeekOf(start + row * 7)) DrawTextAt(dc, IntToStr(week), r, DT_RIGHT | DT_VCENTER);
    }
  }

  // Today's line: a red mark and "Today: <date>".
  if (!(Style(h) & MCS_NOTODAY)) {
    TRect t = TodayRect(m);
    int mark = m.cellW - 8;
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    SelectObject(dc, red);
    HGDIOBJ ob = SelectObject(dc, GetStockObject(NULL_BRUSH));
    if (!(Style(h) & MCS_NOTODAYCIRCLE)) Ellipse(dc, t.Left + 2, t.Top + 1, t.Left + 2 + mark, t.Bottom - 1);
    SelectObject(dc, ob);
    // Puts the line pen back so that the red one is free to be deleted.
    SelectObject(dc, line);
    DeleteObject(red);
    SelectObject(dc, bold);
    SetTextColor(dc, enabled ? Color(c, MCSC_TEXT) : Color(c, MCSC_TRAILINGTEXT));
    // The text keeps its place even when the style leaves out the red mark.
    TRect tr{t.Left + mark + 8, t.Top, t.Right, t.Bottom};
    DrawTextAt(dc, "Today: " + FormatDateTime(ShortDateFormat, today), tr, DT_LEFT | DT_VCENTER);
  }
  SelectObject(dc, oldPen);
  DeleteObject(line);
  SelectObject(dc, oldFont);
  DeleteObject(bold);
  if (!given) EndPaint(h, &ps);
}

// The keys rely on Select to stop at the range's ends. Home and End work on the month shown, and
// other keys do nothing.
void Keys(HWND h, MonthCal* c, WPARAM vk) {
  switch (vk) {
    case VK_LEFT: Select(h, c, c->sel - 1, true); return;
    case VK_RIGHT: Select(h, c, c->sel + 1, true); return;
    case VK_UP: Select(h, c, c->sel - 7, true); return;
    case VK_DOWN: Select(h, c, c->sel + 7, true); return;
    case VK_PRIOR: StepMonth(h, c, -1); return;
    case VK_NEXT: StepMonth(h, c, 1); return;
    case VK_HOME: Select(h, c, DayNumber(EncodeDate(Word(c->year), Word(c->month), 1)), true); return;
    case VK_END:
      Select(h, c,
             DayNumber(EncodeDate(Word(c->year), Word(c->month), DaysInMonth(Word(c->year), Word(c->month)))),
             true);
      return;
  }
}

// Fails on a null pointer or an invalid date and then leaves day unset, so callers must check the
// result before reading it.
bool GetSt(LPARAM lp, int& day) {
  if (!lp) return false;
  TDateTime t;
  if (!TrySystemTimeToDateTime(*reinterpret_cast<const SYSTEMTIME*>(lp), t)) return false;
  day = DayNumber(t);
  return true;
}

void PutSt(LPARAM lp, int day) {
  if (lp) DateTimeToSystemTime(day, *reinterpret_cast<SYSTEMTIME*>(lp));
}

}  // namespace

LRESULT MonthCalProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  MonthCal* c = States().Get(h);
  if (!c) {
    if (msg == WM_NCCREATE) {
      c = States().Make(h);
      c->sel = DayNumber(::Date());
      ShowMonthOf(c, c->sel);
    }
    // Messages that arrive before WM_NCCREATE or after WM_NCDESTROY find no state and get the
    // default handling.
    return DefWindowProc(h, msg, wp, lp);
  }
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lp);
      c->popup = (Style(h) & WS_POPUP) != 0;
      // A drop-down tells the control that made it, named in the create parameter.
      if (cs && cs->lpCreateParams) c->notify = HWND(cs->lpCreateParams);
      return 0;
    }
    case WM_NCDESTROY:
      States().Drop(h);
      return DefWindowProc(h, msg, wp, lp);
    // Without this a dialog would take the arrow keys to move the focus between its controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_SETFONT:
      c->font = HFONT(wp);
      if (LOWORD(std::uintptr_t(lp))) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return LRESULT(c->font);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: Paint(h, c, HDC(wp)); return 0;
    case WM_SIZE:
    case WM_ENABLE: InvalidateRect(h, nullptr, FALSE); return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      c->focused = msg == WM_SETFOCUS;
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    case WM_MOUSEACTIVATE:
      // The click is still delivered, but the window in front keeps the activation.
      if (c->popup) return MA_NOACTIVATE;
      break;
    case WM_LBUTTONDOWN:
    // The class has CS_DBLCLKS, so the second of two quick clicks comes as this message and must
    // act like a first one.
    case WM_LBUTTONDBLCLK: {
      TPoint p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      int day = 0;
      UINT hit = HitTest(h, c, p, day);
      // Copied because c may be gone by the time it is needed after a notification.
      const bool popup = c->popup;
      if (popup && hit == MCHT_NOWHERE) {
        if (c->notify) PickerCalendarDone(c->notify, false);
        return 0;
      }
      if (!popup && GetFocus() != h) SetFocus(h);
      // Whoever hears of a change may free the calendar: look again after each.
      if (!IsWindow(h)) return 0;
      switch (hit) {
        case MCHT_TITLEBTNPREV:
        case MCHT_TITLEBTNNEXT:
          // Set before the step, so the repaint shows the button pushed and nothing is written to
          // c after the notification.
          c->arrow = hit == MCHT_TITLEBTNPREV ? -1 : 1;
          StepMonth(h, c, c->arrow);
          // The capture brings the button's release here even outside the window. A popup leaves
          // the capture as it is, because losing it ends the drop-down.
          if (!popup && IsWindow(h)) SetCapture(h);
          return 0;
        case MCHT_TODAYLINK:
          // Clamped like any choice: with today outside the range, the nearest allowed day is
          // selected.
          Select(h, c, Today(c), true);
          if (IsWindow(h)) SendNotify(h, c, MCN_SELECT);
          return 0;
        case MCHT_CALENDARDATE:
        case MCHT_CALENDARDATEPREV:
        case MCHT_CALENDARDATENEXT:
          if (!InRange(c, day)) return 0;
          c->tracking = true;
          // A click on a neighbour month's day turns the page, and the cell under the pointer then
          // holds another day; following the mouse would change the choice at the slightest move.
          c->following = hit == MCHT_CALENDARDATE;
          Select(h, c, day, true);
          if (!popup && IsWindow(h)) SetCapture(h);
          return 0;
      }
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (!c->tracking || !c->following) return 0;
      int day = 0;
      UINT hit = HitTest(h, c, {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, day);
      // Only the shown month's own days count, so dragging over the grey ones does not turn pages.
      if (hit == MCHT_CALENDARDATE && day != c->sel && InRange(c, day)) Select(h, c, day, true);
      return 0;
    }
    case WM_LBUTTONUP: {
      // Remembered first, because ReleaseCapture sends WM_CAPTURECHANGED, which clears tracking as
      // well.
      bool wasTracking = c->tracking;
      c->tracking = false;
      if (c->arrow) {
        c->arrow = 0;
        InvalidateRect(h, nullptr, FALSE);
      }
      if (!c->popup && GetCapture() == h) ReleaseCapture();
      // MCN_SELECT reports the finished choice, even when the day is the one selected before.
      if (wasTracking && IsWindow(h)) SendNotify(h, c, MCN_SELECT);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // A press interrupted by the loss of the capture ends without MCN_SELECT.
      c->tracking = false;
      if (c->arrow) {
        c->arrow = 0;
        InvalidateRect(h, nullptr, FALSE);
      }
      if (c->popup && c->notify && HWND(lp) != h) PickerCalendarDone(c->notify, false);
      return 0;
    case WM_KEYDOWN: Keys(h, c, wp); return 0;
    case WM_MOUSEWHEEL: {
      // Each notch turns a page as the title's arrows do: away from the user
      // to the month before. Finer wheels add up to a notch first.
      c->wheel += GET_WHEEL_DELTA_WPARAM(wp);
      // Division cuts toward zero, so the rest keeps its direction: -150 is one notch back with
      // -30 left over. The rest is stored before StepMonth, whose notification may free c.
      const int notches = c->wheel / WHEEL_DELTA;
      c->wheel -= notches * WHEEL_DELTA;
      if (notches) StepMonth(h, c, -notches);
      return 0;
    }

    case MCM_GETCURSEL: PutSt(lp, c->sel); return lp ? TRUE : FALSE;
    case MCM_SETCURSEL: {
      int day;
      if (!GetSt(lp, day) || !InRange(c, day)) return FALSE;
      // A change made by the program is not reported back to it.
      Select(h, c, day, false);
      return TRUE;
    }
    case MCM_GETRANGE: {
      auto* st = reinterpret_cast<SYSTEMTIME*>(lp);
      WPARAM flags = 0;
      // Element 0 is the minimum and element 1 the maximum; the one without a limit is not
      // written, and the returned flags tell which are valid.
      if (st && c->hasMin) PutSt(LPARAM(&st[0]), c->minDay), flags |= GDTR_MIN;
      if (st && c->hasMax) PutSt(LPARAM(&st[1]), c->maxDay), flags |= GDTR_MAX;
      return LRESULT(flags);
    }
    case MCM_SETRANGE: {
      auto* st = reinterpret_cast<SYSTEMTIME*>(lp);
      int lo = 0, hi = 0;
      bool hasLo = (wp & GDTR_MIN) && st && GetSt(LPARAM(&st[0]), lo);
      bool hasHi = (wp & GDTR_MAX) && st && GetSt(LPARAM(&st[1]), hi);
      // Everything is checked before anything is stored, so a refused call leaves the old range in
      // force.
      if (((wp & GDTR_MIN) && !hasLo) || ((wp & GDTR_MAX) && !hasHi) || (hasLo && hasHi && lo > hi)) return FALSE;
      // A limit not named in the flags is removed: passing only GDTR_MIN drops an earlier maximum.
      c->hasMin = hasLo;
      c->minDay = lo;
      c->hasMax = hasHi;
      c->maxDay = hi;
      // Pulls the selection into the new range without a notification.
      Select(h, c, c->sel, false);
      return TRUE;
    }
    case MCM_SETTODAY: {
      int day;
      // A null or invalid date returns the calendar to the clock's day.
      c->todaySet = GetSt(lp, day);
      if (c->todaySet) c->today = day;
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    }
    case MCM_GETTODAY: PutSt(lp, Today(c)); return lp ? TRUE : FALSE;
    case MCM_SETFIRSTDAYOFWEEK: {
      // Taken before the change: the low word is the day in use, the high word whether it was set
      // explicitly. The default gives 6 and 0.
      LRESULT old = MAKELONG(WORD(FirstDay(c)), WORD(c->firstDay >= 0));
      int day = int(lp);
      c->firstDay = day >= 0 && day <= 6 ? day : -1;
      InvalidateRect(h, nullptr, FALSE);
      return old;
    }
    case MCM_GETFIRSTDAYOFWEEK: return MAKELONG(WORD(FirstDay(c)), WORD(c->firstDay >= 0));
    case MCM_GETMINREQRECT: {
      if (!lp) return FALSE;
      // Measured without fitting, so the answer is the full size wanted and does not shrink with
      // the present window.
      Metrics m = Measure(h, c, false);
      *reinterpret_cast<TRect*>(lp) = TRect{0, 0, m.blockW, m.height};
      return TRUE;
    }
    case MCM_SETCOLOR: {
      if (wp >= 6) return LRESULT(-1);
      // The colour in use so far, which is the system's if none had been set.
      COLORREF old = Color(c, int(wp));
      c->colors[wp] = COLORREF(lp);
      c->colorSet[wp] = true;
      InvalidateRect(h, nullptr, FALSE);
      return LRESULT(old);
    }
    case MCM_GETCOLOR: return wp < 6 ? LRESULT(Color(c, int(wp))) : LRESULT(-1);
    case MCM_HITTEST: {
      auto* info = reinterpret_cast<MCHITTESTINFO*>(lp);
      if (!info) return LRESULT(-1);
      int day = 0;
      info->uHit = HitTest(h, c, info->pt, day);
      if ((info->uHit & MCHT_CALENDARDATE) == MCHT_CALENDARDATE) DateTimeToSystemTime(day, info->st);
      return LRESULT(info->uHit);
    }
  }
  return DefWindowProc(h, msg, wp, lp);
}

}  // namespace winctl

// Can be called again: a class that is already registered is left as it is.
void RegisterCalendarControls() {
  struct Entry {
    const char* name;
    WNDPROC proc;
    UINT style;
  };
  static const Entry entries[] = {
      {"SysMonthCal32", winctl::MonthCalProc, CS_DBLCLKS},
      {"SysDateTimePick32", winctl::DateTimePickProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW},
  };
  for (const Entry& e : entries) {
    WNDCLASS existing;
    if (GetClassInfo(nullptr, e.name, &existing)) continue;
    WNDCLASS wc;
    // CS_GLOBALCLASS lets every module in the process create these windows, not just the one that
    // registers them.
    wc.style = e.style | CS_GLOBALCLASS;
    wc.lpfnWndProc = e.proc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = e.name;
    RegisterClass(&wc);
  }
}
