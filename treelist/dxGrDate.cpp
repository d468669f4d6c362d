/*
 * Draws and runs a drop-down month calendar: six weeks of days, a header with month arrows, and
 * optional today and clear buttons. Mouse positions and keys become dates, which go through the
 * selection setters; these move the shown month if needed and ask for a repaint. The base calendar
 * handles dragging, and the popup narrows the selection to one day. Pressing the caption opens a
 * month list, which is fed mouse moves by the popup. Font metrics must be measured first, since
 * the rectangles for hit tests and painting are built from them.
 */
#include "treelist/dxGrDate.h"

#include "platform/Forms.h"
#include "platform/Resources.h"
#include "platform/SysUtils.h"
#include "platform/WinApi.h"
#include "platform/WinSystemItems.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// Unit values and date helpers.

namespace {
// Counts initialize calls not yet matched by a finalize call. The first one loads the texts and
// the week start, and the last finalize clears the texts.
Integer gDateRefs = 0;
String gTodayText;
String gClearText;
Integer gFirstDayOfWeek = 0;

// Milliseconds between month steps while an arrow is held down.
constexpr UINT kArrowInterval = 170;
}  // namespace

void dxGrDateInitialize() {
  if (gDateRefs++ > 0) return;
  gTodayText = LoadStr(dxSDateToday);
  gClearText = LoadStr(dxSDateClear);
  // Preset to "0" so that a failed locale query leaves a readable value, which then counts as
  // Monday.
  char buf[4] = "0";
  GetLocaleInfo(GetThreadLocale(), LOCALE_IFIRSTDAYOFWEEK, buf, sizeof buf);
  // The locale counts from Monday (0), the calendar from Sunday (0).
  Integer day = (buf[0] >= '0' && buf[0] <= '6' ? buf[0] - '0' : 0) + 1;
  // A locale value of 6, Sunday, becomes 7 above and wraps to 0; a value of 0, Monday, stays at 1.
  gFirstDayOfWeek = day > 6 ? 0 : day;
}

void dxGrDateFinalize() {
  // The zero test keeps a surplus call from taking the count below zero, which would upset the
  // next initialize.
  if (gDateRefs == 0 || --gDateRefs > 0) return;
  gTodayText.clear();
  gClearText.clear();
}

String TodayText() { return gTodayText; }
String ClearText() { return gClearText; }
Integer FirstDayOfWeek() { return gFirstDayOfWeek; }

Integer DaysPerMonth(Integer year, Integer month) { return DaysInMonth(Word(year), Word(month)); }

// Brings a day into the range of its month, so that EncodeDate accepts it: day 31 in April gives
// 30, and day 0 gives 1.
Integer ClampDay(Integer year, Integer month, Integer day) {
  if (day < 1) return 1;
  return std::min(day, DaysPerMonth(year, month));
}

void PrevMonth(Integer& year, Integer& month) {
  if (--month < 1) {
    month = 12;
    year--;
  }
}

void NextMonth(Integer& year, Integer& month) {
  if (++month > 12) {
    month = 1;
    year++;
  }
}

// Division truncates toward zero and the remainder keeps the sign of n, so the month is off by at
// most one year and a single correction is enough. February 2024 shifted by -3 gives month -1,
// then 11 of 2023.
void ShiftMonth(Integer& year, Integer& month, Integer n) {
  year += n / 12;
  month += n % 12;
  if (month < 1) {
    month += 12;
    year--;
  } else if (month > 12) {
    month -= 12;
    year++;
  }
}

// Kind 1 is the year, 2 the month and 3 the day; another kind gives -1.
Integer DatePart(Integer kind, TDateTime date) {
  Word y, m, d;
  DecodeDate(date, y, m, d);
  switch (kind) {
    case 1: return y;
    case 2: return m;
    case 3: return d;
  }
  return -1;
}

// Column of the date in a week that begins on gFirstDayOfWeek, from 0 to 6. DayOfWeek counts
// Sunday as 1, so with Monday first a Sunday gives -1; adding 7 before the second remainder turns
// that into 6.
Integer DayOfWeekIndex(TDateTime date) { return ((DayOfWeek(date) - 1 - gFirstDayOfWeek) % 7 + 7) % 7; }

// The small nudge away from zero keeps a value that rounding left just short of a whole day from
// being cut to the neighbouring one.
TDateTime TruncDateTime(TDateTime date) { return std::trunc(date + (date < 0 ? -1e-11 : 1e-11)); }

namespace {
TDateTime Today() { return TruncDateTime(Date()); }

TDateTime FirstOfMonth(TDateTime date) { return StartOfTheMonth(date); }
// EndOfTheMonth carries the last moment of the day, so the time is stripped to give a plain date
// like those in the grid.
TDateTime LastOfMonth(TDateTime date) { return DateOf(EndOfTheMonth(date)); }

// The first date of the six weeks shown for a month: a whole week of the
// month before leads when the 1st falls in the first column.
TDateTime GridStart(TDateTime firstOfMonth) {
  Integer k = DayOfWeekIndex(firstOfMonth);
  // At most 7 leading days and 31 days of the month make 38, so the 42 cells hold the whole month.
  return firstOfMonth - (k == 0 ? 7 : k);
}

// The opaque text output every text of the popup uses: the background fills
// the whole rectangle.
enum TTextAlign { taCentre, taRightInset };
void TextOut(HDC dc, const TRect& r, const String& text, TTextAlign align, COLORREF fore, COLORREF back) {
  TSize size{};
  GetTextExtentPoint32(dc, text.c_str(), int(text.size()), &size);
  Integer x = align == taCentre ? (r.Left + r.Right - size.cx) / 2 : r.Right - 3 - size.cx;
  Integer y = (r.Top + r.Bottom - size.cy) / 2;
  SetTextColor(dc, fore);
  SetBkColor(dc, back);
  ExtTextOut(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &r, text.c_str(), UINT(text.size()), nullptr);
}

// LineTo leaves out the end point, so callers pass an end one pixel past the last one they want
// drawn.
void Line(HDC dc, Integer x1, Integer y1, Integer x2, Integer y2, TColor colour) {
  HPEN pen = CreatePen(PS_SOLID, 1, ColorToRGB(colour));
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  // The old pen goes back first, because a pen still selected into a device context can't be
  // deleted.
  SelectObject(dc, old);
  DeleteObject(pen);
}

void Fill(HDC dc, const TRect& r, TColor colour) {
  HBRUSH brush = CreateSolidBrush(ColorToRGB(colour));
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// Takes a painted rectangle out of the region that Paint fills with the window colour at the end.
void CutOut(HRGN region, const TRect& r) {
  HRGN part = CreateRectRgnIndirect(&r);
  CombineRgn(region, region, part, RGN_DIFF);
  DeleteObject(part);
}
}  // namespace

// ---------------------------------------------------------------------------
// The abstract calendar.

IMPLEMENT_CLASS(TCustomdxCalendar, p) {}

TCustomdxCalendar::TCustomdxCalendar(TComponent* owner) : TdxInplacePopupControl(owner) {
  dxGrDateInitialize();
  SetControlStyle(ControlStyle() + TControlStyle{csDoubleClicks});
  // The fields are set directly, because SetSelStart would run CheckFirstDate, and the popup's
  // version can't be reached while its base is still being built.
  FFirstDate = Today();
  FSelStart = FFirstDate;
  FSelFinish = FSelStart;
}

TCustomdxCalendar::~TCustomdxCalendar() { dxGrDateFinalize(); }

void TCustomdxCalendar::SetFlat(bool value) {
  if (FFlat == value) return;
  FFlat = value;
  // The popup's CreateParams picks the window edge from FFlat, so an existing window has to be
  // built again to show the change.
  if (HandleAllocated()) RecreateWnd();
}

// SetSelStart clears the finish for a moment, and then the start stands alone. Otherwise the
// smaller end is returned, since a drag may run backwards.
TDateTime TCustomdxCalendar::GetSelStart() {
  if (FSelFinish == NullDate) return FSelStart;
  return std::min(FSelStart, FSelFinish);
}

TDateTime TCustomdxCalendar::GetSelFinish() { return std::max(FSelStart, FSelFinish); }

void TCustomdxCalendar::SetFirstDate(TDateTime date) {
  if (FFirstDate == date) return;
  FFirstDate = date;
  if (HandleAllocated()) Invalidate();
}

void TCustomdxCalendar::SetSelStart(TDateTime date) {
  FSelStart = date;
  // Clearing the finish makes SetSelFinish see a change even when the date equals the old finish,
  // so the month check and the repaint still run. When date is NullDate the call returns at once,
  // with both ends cleared.
  FSelFinish = NullDate;
  SetSelFinish(date);
}

void TCustomdxCalendar::SetSelFinish(TDateTime date) {
  if (FSelFinish == date) return;
  CheckFirstDate();
  FSelFinish = date;
  CheckFirstDate();
  if (HandleAllocated()) Invalidate();
}

void TCustomdxCalendar::CreateParams(TCreateParams& params) {
  TdxInplacePopupControl::CreateParams(params);
  params.Style |= WS_CLIPCHILDREN;
}

void TCustomdxCalendar::CreateWnd() {
  TdxInplacePopupControl::CreateWnd();
  // Has the font measured for the new window: the popup's handler works out the cell sizes and
  // then sets the window size from them.
  Perform(CM_FONTCHANGED, 0, 0);
}

void TCustomdxCalendar::Dispatch(TMessage& message) {
  if (message.Msg == WM_ERASEBKGND) {
    // Reported as done without erasing, because Paint covers the whole client area and an erase
    // before it would flicker.
    message.Result = 1;
    return;
  }
  TdxInplacePopupControl::Dispatch(message);
}

void TCustomdxCalendar::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // Kept for MouseUp, so the release that ends a double click doesn't report a date again.
  FDoubleClicked = shift.Contains(ssDouble);
  if (FDoubleClicked) return;
  TdxInplacePopupControl::MouseDown(button, shift, x, y);
  if (button != mbLeft) return;
  // The selection before the press, which MouseMove puts back when the drag leaves the window.
  FSavedDate = GetSelStart();
  TDateTime date = PosToDateTime(TPoint{x, y});
  if (date != NullDate) SetSelStart(date);
}

void TCustomdxCalendar::MouseMove(TShiftState shift, int x, int y) {
  if (shift.Contains(ssLeft)) {
    TDateTime date = PosToDateTime(TPoint{x, y});
    TRect client = ClientRect();
    // A day under the pointer is taken. Outside the window the selection from before the press
    // returns, while a spot inside that is no day, such as the header, leaves things as they are.
    if (date != NullDate) SetSelFinish(date);
    else if (!PtInRect(&client, TPoint{x, y}) && FSavedDate != NullDate && GetSelStart() != FSavedDate)
      SetSelStart(FSavedDate);
    // Paints at once, since paint messages wait behind other input and the selection would lag
    // behind the pointer.
    if (HandleAllocated()) UpdateWindow(Handle());
  }
  TdxInplacePopupControl::MouseMove(shift, x, y);
}

void TCustomdxCalendar::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TdxInplacePopupControl::MouseUp(button, shift, x, y);
  TRect client = ClientRect();
  if (!FDoubleClicked && PtInRect(&client, TPoint{x, y})) DateSelected();
}

// ---------------------------------------------------------------------------
// The month list.

IMPLEMENT_CLASS(TAMonthListBox, p) {}

TAMonthListBox::TAMonthListBox(TComponent* owner) : TCustomControl(owner) {}

TAMonthListBox::~TAMonthListBox() {
  if (HandleAllocated()) StopTimer();
}

void TAMonthListBox::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  // Replaces the base style instead of adding to it. As a popup window the list isn't clipped to
  // the calendar, so it can reach beyond its edges.
  params.Style = WS_POPUP | WS_BORDER;
  params.ExStyle = WS_EX_TOPMOST;
  params.WindowClass.style = CS_SAVEBITS;
}

void TAMonthListBox::SetTopDate(TDateTime value) {
  if (FTopDate == value) return;
  FTopDate = value;
  if (HandleAllocated()) Invalidate();
}

void TAMonthListBox::StopTimer() {
  if (!FTimerRunning) return;
  KillTimer(Handle(), FTimerId);
  FTimerRunning = false;
  FTimerId = 0;
}

void TAMonthListBox::InvalidateRow(Integer index) {
  // An index of -1 means no row is selected, so MouseMove can pass the old and the new index
  // without a test.
  if (index < 0 || !HandleAllocated()) return;
  TRect r{0, index * FItemHeight, ClientWidth(), (index + 1) * FItemHeight};
  InvalidateRect(Handle(), &r, FALSE);
}

// Row 0 stands for the month of FTopDate, so with November 2023 on top row 3 gives 1 February
// 2024. With no row selected the result is NullDate, which MouseUp of the popup takes as no
// choice.
TDateTime TAMonthListBox::GetSelectedDate() {
  if (FSelectedIndex < 0) return NullDate;
  Integer y = DatePart(1, FTopDate), m = DatePart(2, FTopDate);
  ShiftMonth(y, m, FSelectedIndex);
  return EncodeDate(Word(y), Word(m), 1);
}

void TAMonthListBox::MouseMove(TShiftState shift, int x, int y) {
  const Integer old = FSelectedIndex;
  const Integer h = ClientHeight();
  if (x >= 0 && x < ClientWidth() && y >= 0 && y < h) {
    StopTimer();
    // The max avoids a division by zero before CM_FONTCHANGED has set the row height.
    FSelectedIndex = y / std::max<Integer>(FItemHeight, 1);
  } else {
    FSelectedIndex = -1;
    if (y < 0 || y >= h) {
      // Above or below the list a timer scrolls it, faster with distance: each 12 pixels raise the
      // level by one, up to 4. The id holds the direction too, 1 to 4 for up and 6 to 9 for down.
      // So 30 pixels below gives level 3, id 8 and a step every 100 milliseconds.
      const Integer distance = y < 0 ? -y : y + 1 - h;
      const Integer level = std::min<Integer>(4, distance / 12 + 1);
      const UINT_PTR id = y < 0 ? 5 - level : 5 + level;
      // A timer with the right id is left running, because setting it again on each mouse move
      // would restart its wait and hold back the scrolling.
      if (!(FTimerRunning && FTimerId == id)) {
        StopTimer();
        static constexpr UINT intervals[4] = {500, 250, 100, 50};
        SetTimer(Handle(), id, intervals[level - 1], nullptr);
        FTimerRunning = true;
        FTimerId = id;
      }
    }
  }
  if (FSelectedIndex != old) {
    InvalidateRow(old);
    InvalidateRow(FSelectedIndex);
  }
}

void TAMonthListBox::Paint() {
  HDC dc = Canvas()->Handle();
  for (Integer i = 0; i < 7; i++) {
    Integer y = DatePart(1, FTopDate), m = DatePart(2, FTopDate);
    ShiftMonth(y, m, i);
    TRect r{0, i * FItemHeight, ClientWidth(), (i + 1) * FItemHeight};
    const bool selected = i == FSelectedIndex;
    TextOut(dc, r, LongMonthNames[m - 1] + " " + IntToStr(y), taCentre,
            ColorToRGB(selected ? clWindow : clWindowText), ColorToRGB(selected ? clWindowText : clWindow));
  }
}

void TAMonthListBox::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_ERASEBKGND:
      message.Result = 1;
      return;
    case CM_FONTCHANGED:
      TCustomControl::Dispatch(message);
      Canvas()->Font()->Assign(Font());
      if (FCalendar) {
        // Sizes the list for seven rows and six calendar columns. The borders are added because
        // SetBounds takes the outer size. The calendar must be set and measured before this
        // message arrives.
        FItemHeight = FCalendar->HeaderHeight() - 2;
        SetBounds(Left(), Top(), 2 * GetSystemMetrics(SM_CXBORDER) + 6 * FCalendar->ColWidth(),
                  2 * GetSystemMetrics(SM_CYBORDER) + 7 * FItemHeight);
      }
      return;
    case WM_TIMER: {
      Integer y = DatePart(1, FTopDate), m = DatePart(2, FTopDate);
      // Ids below 6 come from a pointer above the list and go back a month; the others go forward.
      ShiftMonth(y, m, message.WParam < 6 ? -1 : 1);
      SetTopDate(EncodeDate(Word(y), Word(m), 1));
      return;
    }
    case WM_DESTROY:
      // The timer belongs to the window, so it is ended while the handle still exists.
      StopTimer();
      break;
  }
  TCustomControl::Dispatch(message);
}

// ---------------------------------------------------------------------------
// The date popup.

IMPLEMENT_CLASS(TdxGridDatePopup, p) {}

TdxGridDatePopup::TdxGridDatePopup(TComponent* owner) : TCustomdxCalendar(owner) {
  FFirstDate = FirstOfMonth(Today());
  // A placeholder size; AdjustSize sets the real one once the font is measured.
  SetBounds(Left(), Top(), 20, 20);
  SetPopupMode(true);
}

TdxGridDatePopup::~TdxGridDatePopup() { FreeMonthList(); }

void TdxGridDatePopup::SetShowTodayButton(bool value) {
  if (FShowTodayButton == value) return;
  FShowTodayButton = value;
  if (HandleAllocated()) AdjustSize();
}

void TdxGridDatePopup::SetShowClearButton(bool value) {
  if (FShowClearButton == value) return;
  FShowClearButton = value;
  if (HandleAllocated()) AdjustSize();
}

void TdxGridDatePopup::CreateParams(TCreateParams& params) {
  TCustomdxCalendar::CreateParams(params);
  // Assigns the whole style, so WS_CLIPCHILDREN from the base has to be named again here.
  params.Style = WS_POPUP | WS_DLGFRAME | WS_CLIPCHILDREN;
  if (!FFlat) params.ExStyle |= WS_EX_CLIENTEDGE;
  params.WindowClass.style |= CS_SAVEBITS;
}

void TdxGridDatePopup::FontChanged() {
  Canvas()->Font()->Assign(Font());
  // Measured on the screen: the canvas draws only while painting.
  auto extent = [this](const String& text) { return ScreenTextExtent(Font(), text); };
  const Integer w0 = extent("0").cx, h0 = extent("0").cy, size = Font()->Size();
  // Three digit widths per column leave a two-digit day some space beside it.
  FColWidth = 3 * w0;
  FSideWidth = 2 * w0;
  FRowHeight = h0 + 2;
  FHeaderHeight = FRowHeight + 2 + (FFlat ? 1 : 0);
  FDaysOfWeekHeight = FRowHeight + 1;
  FTodayButtonWidth = extent(TodayText()).cx + FColWidth;
  FClearButtonWidth = extent(ClearText()).cx + FColWidth;
  // The strip is made of a gap above the buttons, the buttons and a gap below. A font size of 8
  // gives 4 + 20 + 6 = 30 pixels, so the buttons start 26 pixels above the bottom edge.
  FButtonsOffset = size / 2;
  FButtonHeight = MulDiv(size, 5, 2);
  FButtonsHeight = (3 * size) / 4 + FButtonsOffset + FButtonHeight;
  // Goes through the WM_SIZE handler, which calls AdjustSize with the new metrics.
  if (HandleAllocated()) Perform(WM_SIZE, 0, 0);
}

// Adds the frame, taken as outer less client size, to the height and width the content needs. The
// bounds set here can raise WM_SIZE, which leads back here; the result rests on the metrics and
// the frame, not on the size passed in, so it settles. The height must match CalendarRect plus the
// button strip.
void TdxGridDatePopup::AdjustSize() {
  Integer ncWidth = 0, ncHeight = 0;
  if (HandleAllocated()) {
    ncWidth = Width() - ClientWidth();
    ncHeight = Height() - ClientHeight();
  }
  Integer h = ncHeight + (FFlat ? 0 : 1) + FHeaderHeight + FDaysOfWeekHeight + 6 * FRowHeight + 1;
  if (ButtonsShown()) h += FButtonsHeight;
  SetBounds(Left(), Top(), ncWidth + 2 * FSideWidth + 7 * FColWidth, h);
}

TRect TdxGridDatePopup::HeaderRect() { return TRect{0, 0, ClientWidth(), FHeaderHeight}; }

TRect TdxGridDatePopup::CalendarRect() {
  // The non-flat look draws a line one pixel high under the header, and the calendar starts below
  // it.
  Integer top = FHeaderHeight + (FFlat ? 0 : 1);
  return TRect{0, top, ClientWidth(), top + FDaysOfWeekHeight + 6 * FRowHeight + 1};
}

// PosToDateTime does the reverse from the same origin, so a change to the layout has to be made in
// both.
TRect TdxGridDatePopup::DayRect(Integer col, Integer row) {
  Integer left = FSideWidth + col * FColWidth, top = CalendarRect().Top + FDaysOfWeekHeight + row * FRowHeight;
  return TRect{left, top, left + FColWidth, top + FRowHeight};
}

TRect TdxGridDatePopup::LeftArrowRect() { return TRect{1, 1, FColWidth - 1, FHeaderHeight - 1}; }

TRect TdxGridDatePopup::RightArrowRect() {
  const Integer w = ClientWidth();
  return TRect{w - FColWidth, 1, w - 1 - (FFlat ? 0 : 1), FHeaderHeight - 1};
}

TRect TdxGridDatePopup::CaptionRect() {
  const Integer nf = FFlat ? 0 : 1;
  // CalendarRect().Top includes the extra line of the non-flat look and nf takes it off again, so
  // in both looks the caption runs from 1 to FHeaderHeight - 1.
  const Integer bottom = CalendarRect().Top - nf - 1;
  return TRect{FColWidth, bottom - (FHeaderHeight - 2), ClientWidth() - FColWidth - nf, bottom};
}

TRect TdxGridDatePopup::TodayButtonRect() {
  const Integer top = ClientHeight() - FButtonsHeight + FButtonsOffset, w = ClientWidth();
  Integer left = (w - FTodayButtonWidth) / 2;
  // With both buttons the free width is split into three equal gaps. For a width of 200 and
  // buttons of 60 and 50 the gap is 30: this one covers 30 to 90, and ClearButtonRect gives 120 to
  // 170.
  if (FShowClearButton) left = (w - FTodayButtonWidth - FClearButtonWidth) / 3;
  return TRect{left, top, left + FTodayButtonWidth, top + FButtonHeight};
}

TRect TdxGridDatePopup::ClearButtonRect() {
  const Integer top = ClientHeight() - FButtonsHeight + FButtonsOffset, w = ClientWidth();
  Integer right = (w + FClearButtonWidth) / 2;
  if (FShowTodayButton) right = w - (w - FTodayButtonWidth - FClearButtonWidth) / 3;
  return TRect{right - FClearButtonWidth, top, right, top + FButtonHeight};
}

TDateTime TdxGridDatePopup::GetFirstDate() { return GridStart(FirstOfMonth(FFirstDate)); }
TDateTime TdxGridDatePopup::GetLastDate() { return GetFirstDate() + 41; }
TDateTime TdxGridDatePopup::GetMonthLastDate() { return LastOfMonth(FFirstDate); }

// Any date of a month may be passed; the first of that month is stored, so equal months compare as
// equal and cause no repaint.
void TdxGridDatePopup::SetFirstDate(TDateTime date) { TCustomdxCalendar::SetFirstDate(FirstOfMonth(date)); }

void TdxGridDatePopup::SetSelFinish(TDateTime date) {
  if (date == FSelFinish) return;
  // One day is selected at a time.
  FSelStart = date;
  // FSelStart already holds the new date here, because the CheckFirstDate calls inside look at the
  // start.
  TCustomdxCalendar::SetSelFinish(date);
}

void TdxGridDatePopup::CheckFirstDate() {
  if (FSelStart == NullDate) return;
  // A day before the grid first brings up the month before its own. If the day lies past that
  // grid, the test below moves on to its own month. With Monday first and May 2024 shown, 10 April
  // leads to March, whose grid ends on 7 April, and so on to April; 5 April would stay in the
  // March grid.
  if (FSelStart < GetFirstDate()) {
    Integer y = DatePart(1, FSelStart), m = DatePart(2, FSelStart);
    PrevMonth(y, m);
    SetFirstDate(EncodeDate(Word(y), Word(m), Word(ClampDay(y, m, DatePart(3, FSelStart)))));
  }
  if (FSelStart > GetLastDate()) SetFirstDate(FSelStart);
}

TDateTime TdxGridDatePopup::PosToDateTime(TPoint p) {
  TRect client = ClientRect();
  if (!PtInRect(&client, p)) return NullDate;
  TRect area = CalendarRect();
  area.Top += FDaysOfWeekHeight;
  area.Left += FSideWidth;
  area.Right -= FSideWidth;
  area.Bottom = area.Top + 6 * FRowHeight;
  // The size tests come before the divisions below, which would fail while the metrics are still
  // zero. The header, the day names and the side margins give NullDate.
  if (!PtInRect(&area, p) || FColWidth <= 0 || FRowHeight <= 0) return NullDate;
  // With columns of 18 and rows of 15 pixels, a point 40 across and 20 down is column 2 of row 1,
  // the first date plus 9.
  const Integer c = (p.X - area.Left) / FColWidth, r = (p.Y - area.Top) / FRowHeight;
  return GetFirstDate() + 7 * r + c;
}

// Moves the shown month alone and leaves the selection, unlike MoveMonth, which moves the selected
// day and lets CheckFirstDate bring its month into view.
void TdxGridDatePopup::PrevMonthClick() {
  Integer y = DatePart(1, FFirstDate), m = DatePart(2, FFirstDate);
  PrevMonth(y, m);
  SetFirstDate(EncodeDate(Word(y), Word(m), 1));
}

void TdxGridDatePopup::NextMonthClick() {
  Integer y = DatePart(1, FFirstDate), m = DatePart(2, FFirstDate);
  NextMonth(y, m);
  SetFirstDate(EncodeDate(Word(y), Word(m), 1));
}

void TdxGridDatePopup::MoveMonth(bool forward) {
  TDateTime sel = GetSelStart();
  Integer y = DatePart(1, sel), m = DatePart(2, sel);
  if (forward) NextMonth(y, m);
  else PrevMonth(y, m);
  // The day is fitted to the new month: from 31 January forward it becomes 28 or 29 February.
  SetSelStart(EncodeDate(Word(y), Word(m), Word(ClampDay(y, m, DatePart(3, sel)))));
}

void TdxGridDatePopup::StopArrowTimer() {
  if (FArrowTimer == 0) return;
  if (HandleAllocated()) KillTimer(Handle(), FArrowTimer);
  FArrowTimer = 0;
}

void TdxGridDatePopup::FreeMonthList() {
  delete FMonthList;
  // The pointer also tells the mouse and key handlers whether the list is open, so it must be null
  // after the delete.
  FMonthList = nullptr;
}

void TdxGridDatePopup::HidePopup() {
  if (HandleAllocated() && IsWindowVisible(Handle())) {
    // Ends whatever press is in progress, so that the capture, the repeat timer, the list and the
    // button states don't last into the next showing.
    if (GetCapture() == Handle()) ReleaseCapture();
    StopArrowTimer();
    FreeMonthList();
    FTodayPressed = FTodayDown = FClearPressed = FClearDown = false;
  }
  TCustomdxCalendar::HidePopup();
}

void TdxGridDatePopup::KeyDown(Word& key, TShiftState shift) {
  TCustomdxCalendar::KeyDown(key, shift);
  const TShiftState none{}, ctrl{ssCtrl}, alt{ssAlt};
  const TDateTime sel = GetSelStart();
  switch (key) {
    case VK_LEFT:
      if (shift == none) SetSelStart(sel - 1);
      break;
    case VK_RIGHT:
      if (shift == none) SetSelStart(sel + 1);
      break;
    case VK_UP:
    case VK_DOWN:
      if (shift == none) SetSelStart(sel + (key == VK_UP ? -7 : 7));
      else if (shift == alt) HidePopup();
      break;
    case VK_F4:
      HidePopup();
      break;
    case VK_HOME:
      // On a Wednesday in a week that starts on Monday the index is 2, so Home goes back two days
      // and End goes forward four, to Sunday.
      if (shift == none) SetSelStart(sel - DayOfWeekIndex(sel));
      else if (shift == ctrl) SetSelStart(FirstOfMonth(sel));
      break;
    case VK_END:
      if (shift == none) SetSelStart(sel + 6 - DayOfWeekIndex(sel));
      else if (shift == ctrl) SetSelStart(LastOfMonth(sel));
      break;
    case VK_PRIOR:
    case VK_NEXT:
      if (shift == none) MoveMonth(key == VK_NEXT);
      break;
    case VK_RETURN:
      if (shift == none) {
        // The popup is closed before the date is reported, so DateSelected runs with it already
        // hidden; MouseUp keeps the same order.
        HidePopup();
        DateSelected();
      }
      break;
    case VK_ESCAPE:
      // While the month list is open, Escape doesn't close the popup.
      if (shift == none && !FMonthList) HidePopup();
      break;
  }
}

void TdxGridDatePopup::OpenMonthList() {
  // Created without an owner, so FreeMonthList has to delete it.
  FMonthList = new TAMonthListBox(nullptr);
  FMonthList->SetCalendar(this);
  FMonthList->SetParentWindow(Handle());
  FMonthList->Font()->Assign(Font());
  FMonthList->HandleNeeded();
  // The list takes its size from the calendar, so SetCalendar must come before this message, and
  // the message before the position is worked out from Width and Height.
  FMonthList->Perform(CM_FONTCHANGED, 0, 0);
  Integer y = DatePart(1, FFirstDate), m = DatePart(2, FFirstDate);
  // Starting three months earlier puts the shown month in the fourth of seven rows. The list is
  // centred on the caption, so that row lies over it.
  ShiftMonth(y, m, -3);
  FMonthList->SetTopDate(EncodeDate(Word(y), Word(m), 1));
  TRect caption = CaptionRect();
  TPoint centre = ClientToScreen(TPoint{(caption.Left + caption.Right) / 2, (caption.Top + caption.Bottom) / 2});
  SetWindowPos(FMonthList->Handle(), HWND_TOPMOST, centre.X - FMonthList->Width() / 2,
               centre.Y - FMonthList->Height() / 2, FMonthList->Width(), FMonthList->Height(),
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void TdxGridDatePopup::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  const TPoint p{x, y};
  if (button == mbLeft && ButtonsShown()) {
    TRect today = TodayButtonRect(), clear = ClearButtonRect();
    if (FShowTodayButton && PtInRect(&today, p)) {
      FTodayPressed = FTodayDown = true;
      InvalidateRect(Handle(), &today, FALSE);
      return;
    }
    if (FShowClearButton && PtInRect(&clear, p)) {
      FClearPressed = FClearDown = true;
      InvalidateRect(Handle(), &clear, FALSE);
      return;
    }
    // The rest of the button strip takes no part in choosing a day, so a press there ends here.
    if (y >= ClientHeight() - FButtonsHeight) return;
  }
  TCustomdxCalendar::MouseDown(button, shift, x, y);
  if (button != mbLeft || shift.Contains(ssDouble)) return;
  TRect caption = CaptionRect(), left = LeftArrowRect(), right = RightArrowRect();
  if (PtInRect(&caption, p)) {
    OpenMonthList();
    // With the capture held, moves and the release keep coming to the popup while the pointer is
    // over the list or outside, and MouseMove passes the moves on.
    if (GetCapture() != Handle()) SetCapture(Handle());
  } else if (PtInRect(&left, p) || PtInRect(&right, p)) {
    const bool isLeft = PtInRect(&left, p);
    if (isLeft) PrevMonthClick();
    else NextMonthClick();
    // The click has already moved one month; the timer repeats the step while the button is held.
    // Its id, 1 for left and 2 for right, tells ArrowTimerStep the direction.
    if (FArrowTimer == 0) {
      FArrowTimer = isLeft ? 1 : 2;
      SetTimer(Handle(), FArrowTimer, kArrowInterval, nullptr);
    }
  }
}

void TdxGridDatePopup::MouseMove(TShiftState shift, int x, int y) {
  // A press is in one mode at a time: arrow, month list, button or day. The modes are tested in
  // this order here and in MouseUp, and the first that applies takes the event.
  if (FArrowTimer != 0) return;
  if (FMonthList) {
    // The list expects its own client coordinates, so the point goes through screen coordinates.
    TPoint p = FMonthList->ScreenToClient(ClientToScreen(TPoint{x, y}));
    FMonthList->MouseMove(shift, p.X, p.Y);
    return;
  }
  if (FTodayPressed || FClearPressed) {
    TRect r = FTodayPressed ? TodayButtonRect() : ClearButtonRect();
    // A reference, so the assignment below reaches the flag of the pressed button. The button
    // comes up when the pointer leaves it and goes down again on return.
    bool& down = FTodayPressed ? FTodayDown : FClearDown;
    bool over = PtInRect(&r, TPoint{x, y});
    if (over != down) {
      down = over;
      InvalidateRect(Handle(), &r, FALSE);
    }
    return;
  }
  TCustomdxCalendar::MouseMove(shift, x, y);
}

void TdxGridDatePopup::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  const TPoint p{x, y};
  if (FArrowTimer != 0) {
    StopArrowTimer();
    return;
  }
  if (FMonthList) {
    // Read before the list is freed. A release outside its rows gives NullDate, and the shown
    // month stays.
    TDateTime month = FMonthList->GetSelectedDate();
    FreeMonthList();
    if (month != NullDate) SetFirstDate(month);
    Invalidate();
    return;
  }
  if (FTodayPressed || FClearPressed) {
    const bool today = FTodayPressed;
    TRect r = today ? TodayButtonRect() : ClearButtonRect();
    FTodayPressed = FTodayDown = FClearPressed = FClearDown = false;
    InvalidateRect(Handle(), &r, FALSE);
    // A release away from the pressed button cancels it: no date changes and the popup stays open.
    if (!PtInRect(&r, p)) return;
    SetSelStart(today ? Today() : NullDate);
  }
  TRect client = ClientRect();
  if (HandleAllocated() && PtInRect(&client, p)) HidePopup();
  TCustomdxCalendar::MouseUp(button, shift, x, y);
}

// Returns false for a timer that isn't the arrow's, so Dispatch hands it to the base. The cursor
// is asked for directly, since MouseMove ignores moves during the repeat. Off the arrow the steps
// pause but the timer goes on, so they resume on return.
bool TdxGridDatePopup::ArrowTimerStep(UINT_PTR id) {
  if (id != FArrowTimer) return false;
  TPoint cursor{};
  GetCursorPos(&cursor);
  TPoint p = ScreenToClient(cursor);
  TRect r = id == 1 ? LeftArrowRect() : RightArrowRect();
  if (PtInRect(&r, p)) {
    if (id == 1) PrevMonthClick();
    else NextMonthClick();
  }
  return true;
}

void TdxGridDatePopup::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case CM_FONTCHANGED:
      TCustomdxCalendar::Dispatch(message);
      FontChanged();
      return;
    case WM_SIZE:
      TCustomdxCalendar::Dispatch(message);
      AdjustSize();
      return;
    case WM_TIMER:
      if (ArrowTimerStep(message.WParam)) return;
      break;
    case WM_GETDLGCODE:
      // Asks for the arrow keys, Enter and Escape, which dialog navigation could otherwise take
      // before KeyDown.
      message.Result = DLGC_WANTARROWS | DLGC_WANTALLKEYS;
      return;
    case WM_NCCALCSIZE:
      if (FFlat && message.LParam) {
        // The message carries a parameter block when WParam is set and a plain rectangle
        // otherwise. In both cases the flat look leaves a frame of one pixel around the client
        // area.
        TRect* r = message.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(message.LParam)->rgrc[0]
                                  : reinterpret_cast<TRect*>(message.LParam);
        InflateRect(r, -1, -1);
        message.Result = 0;
        return;
      }
      break;
    case WM_NCPAINT:
      TCustomdxCalendar::Dispatch(message);
      if (FFlat && HandleAllocated()) {
        HDC dc = GetWindowDC(Handle());
        TRect r{0, 0, Width(), Height()};
        // Places the edge right outside the client area: with a frame of one pixel the inset is 0,
        // so it is drawn on the outermost pixels.
        const Integer inset = (Width() - ClientWidth()) / 2 - 1;
        InflateRect(&r, -inset, -inset);
        DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
        ReleaseDC(Handle(), dc);
      }
      return;
    case WM_CLOSE:
      // Closing hides the popup and doesn't reach the base, so the window remains for the next
      // use.
      HidePopup();
      return;
    case WM_DESTROY:
      // The timer and the list both hang on this window, so they go while its handle is still
      // valid.
      StopArrowTimer();
      FreeMonthList();
      break;
  }
  TCustomdxCalendar::Dispatch(message);
}

// ---- painting ----

void TdxGridDatePopup::DrawArrow(HDC dc, TRect r, bool left, Integer size) {
  const Integer x = left ? r.Left - 1 + (FSideWidth - 1) : r.Right - (FSideWidth - 1);
  const Integer y0 = (r.Top + r.Bottom - size) / 2;
  // The size passed in is odd, so the tip lies on the middle row: a size of 9 spans y0 to y0 + 8
  // with the tip at y0 + 4.
  const Integer apex = left ? x - size / 2 : x + size / 2;
  TPoint pts[3] = {{x, y0}, {x, y0 + size - 1}, {apex, y0 + size / 2}};
  HPEN pen = CreatePen(PS_SOLID, 1, ColorToRGB(clBtnText));
  HBRUSH brush = CreateSolidBrush(ColorToRGB(clBtnText));
  HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush);
  Polygon(dc, pts, 3);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
  // The caption's fill leaves the arrow alone.
  TPoint grown[3] = {{left ? x + 1 : x, y0 - 1}, {left ? x + 1 : x, y0 + size}, {left ? apex : apex + 1, y0 + size / 2}};
  // A polygon region leaves out pixels on its right and lower edges, so its points are moved out a
  // little to cover the drawn arrow.
  HRGN arrow = CreatePolygonRgn(grown, 3, WINDING);
  HRGN clip = CreateRectRgn(0, 0, 0, 0);
  // A result other than 1 means there is no clip region to subtract from, so the whole client area
  // is used instead.
  if (GetClipRgn(dc, clip) != 1) {
    DeleteObject(clip);
    clip = CreateRectRgn(0, 0, ClientWidth(), ClientHeight());
  }
  CombineRgn(clip, clip, arrow, RGN_DIFF);
  SelectClipRgn(dc, clip);
  // SelectClipRgn works with a copy, so the region can be deleted right away.
  DeleteObject(clip);
  DeleteObject(arrow);
}

void TdxGridDatePopup::DrawButton(HDC dc, TRect r, const String& text, bool down) {
  if (down) {
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED);
  } else {
    Line(dc, r.Left, r.Bottom - 1, r.Right - 1, r.Bottom - 1, clBtnText);
    Line(dc, r.Right - 1, r.Top, r.Right - 1, r.Bottom, clBtnText);
    Line(dc, r.Left, r.Top, r.Right - 1, r.Top, clBtnFace);
    Line(dc, r.Left, r.Top, r.Left, r.Bottom - 1, clBtnFace);
    Line(dc, r.Left + 1, r.Bottom - 2, r.Right - 2, r.Bottom - 2, clBtnShadow);
    Line(dc, r.Right - 2, r.Top + 1, r.Right - 2, r.Bottom - 1, clBtnShadow);
    Line(dc, r.Left + 1, r.Top + 1, r.Right - 2, r.Top + 1, clBtnHighlight);
    Line(dc, r.Left + 1, r.Top + 1, r.Left + 1, r.Bottom - 2, clBtnHighlight);
    SetPixel(dc, r.Right - 2, r.Top + 1, GetSysColor(COLOR_BTNFACE));
  }
  InflateRect(&r, -2, -2);
  TRect textRect = r;
  if (down) OffsetRect(&textRect, 1, 1);
  SaveDC(dc);
  IntersectClipRect(dc, r.Left, r.Top, r.Right, r.Bottom);
  // The text of a pressed button is shifted by a pixel, and its own background would leave a strip
  // at the left and top uncovered. The clip keeps the shifted part off the border.
  Fill(dc, r, clBtnFace);
  TextOut(dc, textRect, text, taCentre, GetSysColor(COLOR_BTNTEXT), ColorToRGB(clBtnFace));
  RestoreDC(dc, -1);
}

void TdxGridDatePopup::PaintMonth(HDC dc, HRGN region) {
  const Integer w = ClientWidth(), nf = FFlat ? 0 : 1;
  TRect cal = CalendarRect();
  // The parts painted here are cut out of the region, and the side margins and the last pixel row
  // stay in it for Paint to fill.
  CutOut(region, TRect{cal.Left + FSideWidth, cal.Top, cal.Right - FSideWidth, cal.Bottom - 1});
  Integer arrow = FHeaderHeight / 2;
  // An odd size gives the arrow a middle row for its tip; a header of 16 gives 8 and then 9.
  if (arrow % 2 == 0) arrow++;

  // Header.
  TRect header = HeaderRect();
  CutOut(region, FFlat ? header : TRect{header.Left, header.Top - 1, header.Right, header.Bottom + 1});
  if (!FFlat) {
    Line(dc, header.Left, header.Bottom, header.Right, header.Bottom, clBtnText);
    Line(dc, header.Right - 1, header.Top, header.Right - 1, header.Bottom, clBtnText);
    header.Right--;
  }
  DrawEdge(dc, &header, BDR_RAISEDINNER, BF_RECT);
  InflateRect(&header, -1, -1);
  // Each arrow takes itself out of the clip region so the caption's background can't cover it. The
  // restore below brings the full clip back for the days.
  SaveDC(dc);
  DrawArrow(dc, header, true, arrow);
  DrawArrow(dc, header, false, arrow);
  IntersectClipRect(dc, header.Left, header.Top, header.Right, header.Bottom);
  const String caption = LongMonthNames[DatePart(2, FFirstDate) - 1] + " " + IntToStr(DatePart(1, FFirstDate));
  TextOut(dc, header, caption, taCentre, GetSysColor(COLOR_BTNTEXT), ColorToRGB(clBtnFace));
  RestoreDC(dc, -1);

  // Day names.
  TRect names{FSideWidth, cal.Top, w - FSideWidth, cal.Top + FDaysOfWeekHeight - 2};
  Fill(dc, TRect{names.Left - 8, names.Top, names.Left, names.Bottom + 2}, clWindow);
  Fill(dc, TRect{names.Right, names.Top, names.Right + 8, names.Bottom + 2}, clWindow);
  Line(dc, names.Left, names.Bottom - 1, names.Right, names.Bottom - 1, clBtnShadow);
  Line(dc, names.Left, names.Bottom, names.Right, names.Bottom, clWindow);
  for (Integer i = 0; i < 7; i++) {
    // With Monday first, column 0 gives 1 and column 6 gives 7 % 7 = 0, Sunday.
    const Integer day = (FirstDayOfWeek() + i) % 7;  // 0 Sunday
    TRect cell{names.Left + i * FColWidth, names.Top, names.Left + (i + 1) * FColWidth, names.Bottom - 1};
    const String& name = ShortDayNames[day];
    TextOut(dc, cell, name.substr(0, 1), taRightInset, GetSysColor(COLOR_WINDOWTEXT), ColorToRGB(clWindow));
  }

  // Days.
  const TDateTime today = Today(), first = GetFirstDate(), selStart = GetSelStart(), selFinish = GetSelFinish();
  const Integer month = DatePart(2, FFirstDate);
  for (Integer r = 0; r < 6; r++)
    for (Integer c = 0; c < 7; c++) {
      const TDateTime date = first + 7 * r + c;
      // NullDate marks an empty selection and is tested first, so it isn't compared as if it were
      // a day.
      const bool selected = selStart != NullDate && selStart <= date && date <= selFinish;
      TRect cell = DayRect(c, r), textRect = cell;
      const TColor back = selected ? (FFlat ? clBtnFace : clHighlight) : clWindow;
      // Selection comes before the grey that marks days of the neighbouring months.
      COLORREF fore = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT
                                           : (DatePart(2, date) != month ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
      if (date == today) {
        HBRUSH maroon = CreateSolidBrush(ColorToRGB(clMaroon));
        FrameRect(dc, &cell, maroon);
        DeleteObject(maroon);
        InflateRect(&textRect, -1, -1);
      }
      // The number is centred in the full cell, its fill stays inside the frame.
      TSize size{};
      const String text = IntToStr(DatePart(3, date));
      GetTextExtentPoint32(dc, text.c_str(), int(text.size()), &size);
      SetTextColor(dc, fore);
      SetBkColor(dc, ColorToRGB(back));
      ExtTextOut(dc, cell.Right - 3 - size.cx, (cell.Top + cell.Bottom - size.cy) / 2, ETO_OPAQUE | ETO_CLIPPED,
                 &textRect, text.c_str(), UINT(text.size()), nullptr);
    }
  (void)nf;
}

void TdxGridDatePopup::Paint() {
  HDC dc = Canvas()->Handle();
  // The text is measured and drawn straight through the device context, so the font has to be
  // selected there first.
  SelectObject(dc, Font()->Handle());
  const Integer w = ClientWidth(), h = ClientHeight();
  // Starts as the whole client area and shrinks as parts are painted. What is left gets the window
  // colour at the end, so finished parts aren't painted over and nothing flickers.
  HRGN region = CreateRectRgn(0, 0, w, h);
  PaintMonth(dc, region);
  if (ButtonsShown()) {
    const Integer y = h - FButtonsHeight - 1;
    Line(dc, FSideWidth, y, w - FSideWidth, y, clBtnShadow);
    CutOut(region, TRect{FSideWidth, y, w - FSideWidth, y + 1});
    if (FShowTodayButton) {
      TRect r = TodayButtonRect();
      DrawButton(dc, r, TodayText(), FTodayPressed && FTodayDown);
      CutOut(region, r);
    }
    if (FShowClearButton) {
      TRect r = ClearButtonRect();
      DrawButton(dc, r, ClearText(), FClearPressed && FClearDown);
      CutOut(region, r);
    }
  }
  HBRUSH window = CreateSolidBrush(ColorToRGB(clWindow));
  FillRgn(dc, region, window);
  DeleteObject(window);
  DeleteObject(region);
}
