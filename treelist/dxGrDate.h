// The month calendar that drops down under the grid's date editor: one month
// as six weeks under a header with two arrows, Today and Clear buttons, and a
// month list while the caption is held.
#pragma once

#include "treelist/dxCntner.h"

// The date that stands for no date.
inline constexpr TDateTime NullDate = -700000.0;

// Resource strings of the popup's buttons.
inline constexpr Integer dxSDateToday = 38903;
inline constexpr Integer dxSDateClear = 38904;

// Unit values, read when the first calendar is made (counted; released with the last).
void dxGrDateInitialize();
void dxGrDateFinalize();
String TodayText();
String ClearText();
// 0 Sunday .. 6 Saturday: the locale's first day of the week.
Integer FirstDayOfWeek();

// Calendar arithmetic (proleptic Gregorian); IsLeapYear and TimeOf are the platform's.
Integer DaysPerMonth(Integer year, Integer month);
Integer ClampDay(Integer year, Integer month, Integer day);
void PrevMonth(Integer& year, Integer& month);
void NextMonth(Integer& year, Integer& month);
void ShiftMonth(Integer& year, Integer& month, Integer n);
// 1 year, 2 month, 3 day; -1 for any other kind.
Integer DatePart(Integer kind, TDateTime date);
// The column of a date in the grid, counted from FirstDayOfWeek.
Integer DayOfWeekIndex(TDateTime date);
TDateTime TruncDateTime(TDateTime date);

// A calendar: a first shown date, a selected range and the mouse protocol that
// selects by clicking or dragging.
class TCustomdxCalendar : public TdxInplacePopupControl {
  DECLARE_CLASS(TCustomdxCalendar, TdxInplacePopupControl)
  explicit TCustomdxCalendar(TComponent* owner);
  ~TCustomdxCalendar() override;

  TDateTime SavedDate() const { return FSavedDate; }
  bool Flat() const { return FFlat; }
  void SetFlat(bool value);
  TDateTime FirstDate() const { return FFirstDate; }
  TDateTime SelStart() const { return FSelStart; }
  TDateTime SelFinish() const { return FSelFinish; }
  TNotifyEvent OnDateSelected;

  virtual TDateTime GetFirstDate() { return FFirstDate; }
  virtual TDateTime GetLastDate() { return GetMonthLastDate(); }
  virtual TDateTime GetMonthLastDate() { return FFirstDate; }
  virtual TDateTime GetSelStart();
  virtual TDateTime GetSelFinish();
  virtual void SetFirstDate(TDateTime date);
  virtual void SetSelStart(TDateTime date);
  virtual void SetSelFinish(TDateTime date);
  virtual void CheckFirstDate() {}
  virtual TDateTime PosToDateTime(TPoint point) { return NullDate; }
  virtual void DateSelected() { OnDateSelected(this); }

  void Dispatch(TMessage& message) override;

protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

  TDateTime FSavedDate = NullDate;
  bool FFlat = true;
  TDateTime FFirstDate = 0;
  TDateTime FSelStart = 0;
  TDateTime FSelFinish = 0;
  bool FDoubleClicked = false;
};

class TdxGridDatePopup;

// Seven months over the popup's caption while the button is held; dragged
// above or below it, it scrolls on its own, faster farther away.
class TAMonthListBox : public TCustomControl {
  DECLARE_CLASS(TAMonthListBox, TCustomControl)
  explicit TAMonthListBox(TComponent* owner);
  ~TAMonthListBox() override;

  TDateTime TopDate() const { return FTopDate; }
  void SetTopDate(TDateTime value);
  Integer ItemHeight() const { return FItemHeight; }
  Integer SelectedIndex() const { return FSelectedIndex; }
  // 0 when no scrolling timer runs.
  UINT_PTR TimerId() const { return FTimerRunning ? FTimerId : 0; }
  void SetCalendar(TdxGridDatePopup* calendar) { FCalendar = calendar; }
  TDateTime GetSelectedDate();
  void MouseMove(TShiftState shift, int x, int y) override;
  void Dispatch(TMessage& message) override;

protected:
  void CreateParams(TCreateParams& params) override;
  void Paint() override;

private:
  void StopTimer();
  void InvalidateRow(Integer index);

  TDateTime FTopDate = NullDate;
  Integer FItemHeight = 0;
  Integer FSelectedIndex = 0;
  bool FTimerRunning = false;
  UINT_PTR FTimerId = 0;
  TdxGridDatePopup* FCalendar = nullptr;
};

// The popup of the date editor: one month of 42 days, keyboard navigation,
// arrows that repeat while held, the month list and the two buttons.
class TdxGridDatePopup : public TCustomdxCalendar {
  DECLARE_CLASS(TdxGridDatePopup, TCustomdxCalendar)
  explicit TdxGridDatePopup(TComponent* owner);
  ~TdxGridDatePopup() override;

  bool ShowTodayButton() const { return FShowTodayButton; }
  void SetShowTodayButton(bool value);
  bool ShowClearButton() const { return FShowClearButton; }
  void SetShowClearButton(bool value);
  TAMonthListBox* MonthList() const { return FMonthList; }
  // 0, or 1 (left) or 2 (right) while an arrow repeats.
  UINT_PTR ArrowTimer() const { return FArrowTimer; }
  bool TodayPressed() const { return FTodayPressed; }
  bool TodayDown() const { return FTodayDown; }
  bool ClearPressed() const { return FClearPressed; }
  bool ClearDown() const { return FClearDown; }

  // Metrics (from the font).
  Integer ColWidth() const { return FColWidth; }
  Integer SideWidth() const { return FSideWidth; }
  Integer RowHeight() const { return FRowHeight; }
  Integer HeaderHeight() const { return FHeaderHeight; }
  Integer DaysOfWeekHeight() const { return FDaysOfWeekHeight; }
  Integer ButtonsHeight() const { return FButtonsHeight; }

  // Rectangles in client coordinates.
  TRect HeaderRect();
  TRect CalendarRect();
  TRect DayRect(Integer col, Integer row);
  TRect LeftArrowRect();
  TRect RightArrowRect();
  TRect CaptionRect();
  TRect TodayButtonRect();
  TRect ClearButtonRect();
  bool ButtonsShown() const { return FShowTodayButton || FShowClearButton; }

  TDateTime GetFirstDate() override;
  TDateTime GetLastDate() override;
  TDateTime GetMonthLastDate() override;
  void SetFirstDate(TDateTime date) override;
  void SetSelFinish(TDateTime date) override;
  void CheckFirstDate() override;
  TDateTime PosToDateTime(TPoint point) override;

  void AdjustSize();
  void PrevMonthClick();
  void NextMonthClick();
  void MoveMonth(bool forward);
  void HidePopup() override;
  void Dispatch(TMessage& message) override;

protected:
  void CreateParams(TCreateParams& params) override;
  void KeyDown(Word& key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void Paint() override;

private:
  void FontChanged();
  void StopArrowTimer();
  void FreeMonthList();
  void OpenMonthList();
  bool ArrowTimerStep(UINT_PTR id);
  void PaintMonth(HDC dc, HRGN region);
  void DrawArrow(HDC dc, TRect r, bool left, Integer size);
  void DrawButton(HDC dc, TRect r, const String& text, bool down);

  Integer FColWidth = 0;
  Integer FSideWidth = 0;
  Integer FRowHeight = 0;
  Integer FHeaderHeight = 0;
  Integer FDaysOfWeekHeight = 0;
  Integer FTodayButtonWidth = 0;
  Integer FClearButtonWidth = 0;
  Integer FButtonsOffset = 0;
  Integer FButtonHeight = 0;
  Integer FButtonsHeight = 0;
  TAMonthListBox* FMonthList = nullptr;
  UINT_PTR FArrowTimer = 0;
  bool FTodayPressed = false;
  bool FTodayDown = false;
  bool FClearPressed = false;
  bool FClearDown = false;
  bool FShowTodayButton = true;
  bool FShowClearButton = false;
};
