/*
 * Drives the grid's date popup through window messages and checks the selected date, the month
 * shown and whether the popup commits or closes. The fixture pins the locale to weeks that start
 * on Monday, builds a popup with Make, opens it with Show and sends keys through Key or mouse
 * input through the cctest helpers. Commits arrive through OnDateSelected and collect in Selected,
 * so a test tells a commit from a plain close by the size of that list. Tests of timed scrolling
 * switch to a manual clock before they build the popup.
 */
#include "treelist/dxGrDate.h"

#include <gtest/gtest.h>

#include "platform/Forms.h"
#include "platform/SysUtils.h"
#include "platform/WinControls.h"
#include "platform/WinSystemItems.h"
#include "platform/tests/CommonControlsTestKit.h"

namespace {

TDateTime D(Word y, Word m, Word d) { return EncodeDate(y, m, d); }

// Comparing text instead of raw day numbers makes a failure print readable dates; NullDate gets
// its own word because it stands for no date.
String Text(TDateTime date) { return date == NullDate ? String("null") : FormatDateTime("yyyy-mm-dd", date); }

class DatePopup : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // "0" makes Monday the first day of the week. The grid dates in the tests depend on it, and
    // TearDown sets it again because one test switches to Sunday.
    SetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK, "0");
  }
  void TearDown() override {
    delete Popup;
    Popup = nullptr;
    SetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK, "0");
    ControlsTest::TearDown();
  }
  // A popup at (x, y) on the screen, shown with both buttons, counting its selections.
  TdxGridDatePopup* Make(Integer x = 100, Integer y = 80) {
    // There is no owner, so the fixture frees the popup. Make overwrites the pointer without
    // freeing, so a test that wants a second popup deletes the first one itself.
    Popup = new TdxGridDatePopup(nullptr);
    Popup->SetShowClearButton(true);
    // The selection is read while the event runs, so Selected holds the date as it stood at the
    // commit, or NullDate after Clear.
    Popup->OnDateSelected = [this](TObject*) { Selected.push_back(Popup->GetSelStart()); };
    Popup->HandleNeeded();
    Popup->AdjustSize();
    Popup->SetBounds(x, y, Popup->Width(), Popup->Height());
    return Popup;
  }
  void Show() {
    Popup->ShowPopup();
    Application->ProcessMessages();
  }
  // HandleAllocated comes first so that Handle() is asked for only when a window exists.
  bool Shows() { return Popup->HandleAllocated() && IsWindowVisible(Popup->Handle()); }
  // Key messages carry no Ctrl or Shift state, so the modifiers go into the thread's keyboard
  // state before the message and are cleared after it. Alt also changes the message itself: it
  // becomes WM_SYSKEYDOWN with bit 29, the context code, set.
  void Key(Word key, TShiftState shift = {}) {
    BYTE keys[256] = {0};
    if (shift.Contains(ssCtrl)) keys[VK_CONTROL] = 0x80;
    if (shift.Contains(ssAlt)) keys[VK_MENU] = 0x80;
    SetKeyboardState(keys);
    Popup->Perform(shift.Contains(ssAlt) ? WM_SYSKEYDOWN : WM_KEYDOWN, key, shift.Contains(ssAlt) ? 0x20000000 : 0);
    BYTE none[256] = {0};
    SetKeyboardState(none);
  }
  TPoint Screen(TRect r) { return Popup->ClientToScreen(TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}); }
  TdxGridDatePopup* Popup = nullptr;
  std::vector<TDateTime> Selected;
};

}  // namespace

TEST_F(DatePopup, DateHelpersFollowTheGregorianCalendar) {
  EXPECT_EQ(DaysPerMonth(2024, 2), 29);
  EXPECT_EQ(DaysPerMonth(1900, 2), 28);
  EXPECT_EQ(DaysPerMonth(2000, 2), 29);
  // The day is limited at both ends: 31 becomes the 28 days of February 2023, and 0 becomes 1.
  EXPECT_EQ(ClampDay(2023, 2, 31), 28);
  EXPECT_EQ(ClampDay(2023, 2, 0), 1);
  // Shifts that cross a year end in both directions. March 2024 less 15 months goes back 3 to
  // December 2023 and 12 more to December 2022.
  struct Case {
    Integer year, month, n, toYear, toMonth;
  } shifts[] = {{2024, 1, -1, 2023, 12}, {2024, 12, 1, 2025, 1}, {2024, 3, -15, 2022, 12}, {2024, 11, 14, 2026, 1}};
  for (const Case& c : shifts) {
    Integer y = c.year, m = c.month;
    ShiftMonth(y, m, c.n);
    EXPECT_EQ(y * 100 + m, c.toYear * 100 + c.toMonth) << c.year << "/" << c.month << " + " << c.n;
  }
  EXPECT_EQ(DatePart(1, D(2024, 7, 9)), 2024);
  EXPECT_EQ(DatePart(3, D(2024, 7, 9)), 9);
  // Parts 1, 2 and 3 are year, month and day; another number such as 4 gives -1.
  EXPECT_EQ(DatePart(4, D(2024, 7, 9)), -1);
  EXPECT_EQ(TruncDateTime(D(2024, 7, 9) + 0.75), D(2024, 7, 9));
  // Truncation goes towards zero, so -1.5 becomes -1 and not -2.
  EXPECT_EQ(TruncDateTime(-1.5), -1);
}

TEST_F(DatePopup, TheGridHoldsSixWeeksWithAWholeLeadingWeekWhenTheFirstStartsARow) {
  Make();
  EXPECT_EQ(FirstDayOfWeek(), 1);  // the locale's Monday
  EXPECT_EQ(DayOfWeekIndex(D(2024, 7, 1)), 0);
  // A day within the month is turned into its 1st. 1 March 2024 is a Friday, so the grid starts on
  // the Monday before it, 26 February.
  Popup->SetFirstDate(D(2024, 3, 17));
  EXPECT_EQ(Text(Popup->FirstDate()), "2024-03-01");
  EXPECT_EQ(Text(Popup->GetFirstDate()), "2024-02-26");
  // 1 July 2024 is itself a Monday and would fill the very first cell, so a whole week of June
  // goes before it. The 42 cells then run from 24 June to 4 August.
  Popup->SetFirstDate(D(2024, 7, 1));
  EXPECT_EQ(Text(Popup->GetFirstDate()), "2024-06-24");
  EXPECT_EQ(Text(Popup->GetLastDate()), "2024-08-04");
  // Each cell answers its own date, the neighbouring months' too.
  EXPECT_EQ(Text(Popup->PosToDateTime(TPoint{Popup->DayRect(0, 0).Left + 1, Popup->DayRect(0, 0).Top + 1})),
            "2024-06-24");
  EXPECT_EQ(Text(Popup->PosToDateTime(TPoint{Popup->DayRect(6, 5).Right - 1, Popup->DayRect(6, 5).Bottom - 1})),
            "2024-08-04");
  // The strip left of the first day column, and below it the area above the first week, belong to
  // no date.
  EXPECT_EQ(Popup->PosToDateTime(TPoint{1, Popup->DayRect(0, 0).Top + 1}), NullDate);
  EXPECT_EQ(Popup->PosToDateTime(TPoint{Popup->DayRect(0, 0).Left + 1, 2}), NullDate);
  // The Monday popup goes before the locale changes, since the next Make would lose the pointer to
  // it.
  delete Popup;
  Popup = nullptr;
  // Sunday first: 1 September 2024 is a Sunday and starts the second row.
  SetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK, "6");
  Make();
  EXPECT_EQ(FirstDayOfWeek(), 0);
  Popup->SetFirstDate(D(2024, 9, 1));
  EXPECT_EQ(Text(Popup->GetFirstDate()), "2024-08-25");
}

TEST_F(DatePopup, KeysMoveTheSelectionAndTheMonthFollows) {
  Make();
  // Start date, key and modifiers, then the expected selection and the 1st of the month expected
  // on show.
  struct Case {
    TDateTime from;
    Word key;
    TShiftState shift;
    const char *selected, *month;
  } cases[] = {
      {D(2024, 1, 31), VK_NEXT, {}, "2024-02-29", "2024-02-01"},
      {D(2023, 1, 31), VK_NEXT, {}, "2023-02-28", "2023-02-01"},
      {D(2024, 3, 31), VK_PRIOR, {}, "2024-02-29", "2024-03-01"},  // a leading day of the March grid
      {D(2024, 2, 26), VK_LEFT, {}, "2024-02-25", "2024-02-01"},
      {D(2024, 3, 6), VK_UP, {}, "2024-02-28", "2024-03-01"},
      {D(2024, 3, 6), VK_DOWN, {}, "2024-03-13", "2024-03-01"},
      {D(2024, 3, 6), VK_HOME, {}, "2024-03-04", "2024-03-01"},
      {D(2024, 3, 6), VK_END, {}, "2024-03-10", "2024-03-01"},
      {D(2024, 3, 6), VK_END, {ssCtrl}, "2024-03-31", "2024-03-01"},
      {D(2024, 3, 6), VK_LEFT, {ssCtrl}, "2024-03-06", "2024-03-01"},
  };
  for (const Case& c : cases) {
    Popup->SetSelStart(c.from);
    Popup->SetFirstDate(D(2024, 3, 1));
    // The March 2024 grid covers 26 February to 7 April. A start date outside it, such as 31
    // January, needs this call to bring the month to the selection; one inside it leaves March on
    // show.
    Popup->CheckFirstDate();
    Key(c.key, c.shift);
    EXPECT_EQ(Text(Popup->GetSelStart()), c.selected) << Text(c.from) << " key " << c.key;
    EXPECT_EQ(Text(Popup->FirstDate()), c.month) << Text(c.from) << " key " << c.key;
  }
  // From the first cell of the March grid, 26 February: Left shows February.
  Popup->SetFirstDate(D(2024, 3, 1));
  // Selecting a leading day does not change the month, because the March grid already shows it.
  // Only the step to 25 February, which the grid lacks, does.
  Popup->SetSelStart(Popup->GetFirstDate());
  EXPECT_EQ(Text(Popup->FirstDate()), "2024-03-01");
  Key(VK_LEFT);
  EXPECT_EQ(Text(Popup->GetSelStart()), "2024-02-25");
  EXPECT_EQ(Text(Popup->FirstDate()), "2024-02-01");
  // Ctrl+Home on a leading day selects the 1st of its month, which the month before shows.
  Popup->SetFirstDate(D(2024, 3, 1));
  Popup->SetSelStart(D(2024, 2, 27));
  // January 2024 begins on a Monday, so its grid runs from 25 December to 4 February and contains
  // the selected 1 February.
  Key(VK_HOME, {ssCtrl});
  EXPECT_EQ(Text(Popup->GetSelStart()), "2024-02-01");
  EXPECT_EQ(Text(Popup->FirstDate()), "2024-01-01");
}

TEST_F(DatePopup, EnterCommitsEscClosesUnlessTheMonthListIsOpen) {
  Make();
  Popup->SetSelStart(D(2024, 5, 14));
  Show();
  Key(VK_RETURN);
  EXPECT_FALSE(Shows());
  ASSERT_EQ(Selected.size(), 1u);
  EXPECT_EQ(Text(Selected[0]), "2024-05-14");
  for (Word key : {Word(VK_ESCAPE), Word(VK_F4)}) {
    Show();
    Key(key);
    EXPECT_FALSE(Shows()) << key;
  }
  Show();
  Key(VK_DOWN, {ssAlt});
  EXPECT_FALSE(Shows());
  // Esc while the caption is held and the month list shows leaves the popup open.
  Show();
  // The button is pressed and not released, because the month list exists only while the caption
  // is held.
  cctest::press(Screen(Popup->CaptionRect()), true);
  ASSERT_NE(Popup->MonthList(), nullptr);
  Key(VK_ESCAPE);
  EXPECT_TRUE(Shows());
  cctest::press(Screen(Popup->CaptionRect()), false);
  EXPECT_EQ(Popup->MonthList(), nullptr);
  EXPECT_TRUE(Shows());
  // Still the one commit from Enter: Esc, F4, Alt+Down and the month list have added none.
  EXPECT_EQ(Selected.size(), 1u);
}

TEST_F(DatePopup, TodayAndClearCommitOnlyWhenReleasedOnTheButton) {
  Make();
  // A date far from today, so that a wrongly taken Today would show in the selection.
  Popup->SetSelStart(D(2020, 5, 14));
  Show();
  // Released outside: nothing selected, the popup stays.
  cctest::press(Screen(Popup->TodayButtonRect()), true);
  EXPECT_TRUE(Popup->TodayDown());
  // Off the button it no longer looks pushed, but the press is still remembered, which is why
  // TodayDown and TodayPressed differ here.
  cctest::moveTo(Popup->ClientToScreen(TPoint{Popup->ClientWidth() / 2, 2}));
  EXPECT_FALSE(Popup->TodayDown());
  EXPECT_TRUE(Popup->TodayPressed());
  cctest::press(Popup->ClientToScreen(TPoint{Popup->ClientWidth() / 2, 2}), false);
  EXPECT_TRUE(Shows());
  EXPECT_TRUE(Selected.empty());
  EXPECT_EQ(Text(Popup->GetSelStart()), "2020-05-14");
  // Released on it: today, closed, committed.
  cctest::press(Screen(Popup->TodayButtonRect()), true);
  cctest::press(Screen(Popup->TodayButtonRect()), false);
  EXPECT_FALSE(Shows());
  ASSERT_EQ(Selected.size(), 1u);
  EXPECT_EQ(Selected[0], TruncDateTime(Date()));
  // Clear commits no date.
  Show();
  cctest::press(Screen(Popup->ClearButtonRect()), true);
  cctest::press(Screen(Popup->ClearButtonRect()), false);
  ASSERT_EQ(Selected.size(), 2u);
  // The event fires for Clear too, and a handler then reads NullDate as the selection.
  EXPECT_EQ(Selected[1], NullDate);
}

TEST_F(DatePopup, AClickOnADayCommitsItAndAReleaseOutsideTheWeeksCommitsTheSelection) {
  Make();
  Popup->SetFirstDate(D(2024, 7, 1));
  Popup->SetSelStart(D(2024, 7, 3));
  Show();
  // Columns and rows count from 0. The grid starts on 24 June, so column 4 of row 2 is 2 * 7 + 4 =
  // 18 days later, 12 July.
  cctest::click(Popup, Popup->DayRect(4, 2).Left + 2, Popup->DayRect(4, 2).Top + 2);  // Friday of row 2
  EXPECT_FALSE(Shows());
  ASSERT_EQ(Selected.size(), 1u);
  EXPECT_EQ(Text(Selected[0]), "2024-07-12");
  // Dragged out of the window and released there: back to the saved date, no commit.
  Show();
  cctest::press(Popup->ClientToScreen(TPoint{Popup->DayRect(0, 1).Left + 2, Popup->DayRect(0, 1).Top + 2}), true);
  EXPECT_EQ(Text(Popup->GetSelStart()), "2024-07-01");
  TPoint outside = Popup->ClientToScreen(TPoint{-20, -20});
  cctest::moveTo(outside);
  // The press alone had moved the selection to 1 July; leaving the window puts back 12 July, the
  // date committed before.
  EXPECT_EQ(Text(Popup->GetSelStart()), "2024-07-12");
  cctest::press(outside, false);
  EXPECT_TRUE(Shows());
  EXPECT_EQ(Selected.size(), 1u);
}

TEST_F(DatePopup, AHeldArrowStepsAtOnceAndThenEvery170Milliseconds) {
  SetManualClock(true);
  Make();
  Popup->SetFirstDate(D(2024, 6, 1));
  Show();
  cctest::press(Screen(Popup->LeftArrowRect()), true);
  EXPECT_EQ(Text(Popup->FirstDate()), "2024-05-01");
  EXPECT_EQ(Popup->ArrowTimer(), 1u);
  // The first step came with the press. At 169 ms no tick is due, 1 ms later April shows, and 340
  // ms more make two steps, to February.
  RunMessagesFor(169);
  EXPECT_EQ(Text(Popup->FirstDate()), "2024-05-01");
  RunMessagesFor(1);
  EXPECT_EQ(Text(Popup->FirstDate()), "2024-04-01");
  RunMessagesFor(340);
  EXPECT_EQ(Text(Popup->FirstDate()), "2024-02-01");
  // Off the arrow the timer runs on without stepping; the release stops it and selects nothing.
  cctest::moveTo(Screen(Popup->DayRect(3, 3)));
  RunMessagesFor(340);
  EXPECT_EQ(Text(Popup->FirstDate()), "2024-02-01");
  cctest::press(Screen(Popup->DayRect(3, 3)), false);
  EXPECT_EQ(Popup->ArrowTimer(), 0u);
  EXPECT_TRUE(Shows());
  EXPECT_TRUE(Selected.empty());
  cctest::click(Popup, Popup->RightArrowRect().Left + 2, Popup->RightArrowRect().Top + 2);
  EXPECT_EQ(Text(Popup->FirstDate()), "2024-03-01");
}

TEST_F(DatePopup, TheMonthListScrollsFasterFartherAwayAndStopsInsideOrBeside) {
  SetManualClock(true);
  // Placed low on the screen to leave room for a pointer 80 pixels above the month list.
  Make(200, 300);
  Popup->SetFirstDate(D(2024, 6, 1));
  Show();
  cctest::press(Screen(Popup->CaptionRect()), true);
  TAMonthListBox* list = Popup->MonthList();
  ASSERT_NE(list, nullptr);
  // The list opens three months before the one on show, so June stands in the fourth row.
  EXPECT_EQ(Text(list->TopDate()), "2024-03-01");
  EXPECT_EQ(list->ItemHeight(), Popup->HeaderHeight() - 2);
  const TPoint top = list->ClientToScreen(TPoint{list->ClientWidth() / 2, 0});
  // Months scrolled back in one second at each distance above the list.
  struct Case {
    // Distance above the list in pixels, the timer expected to run, and the months it scrolls in
    // 1000 ms. The speed changes at 12, 24 and 36 pixels and stays the same beyond.
    Integer above;
    UINT_PTR id;
    Integer months;
  } cases[] = {{11, 4, 2}, {12, 3, 4}, {24, 2, 10}, {36, 1, 20}, {80, 1, 20}};
  for (const Case& c : cases) {
    cctest::moveTo(TPoint{top.X, top.Y - c.above});
    EXPECT_EQ(list->TimerId(), c.id) << c.above;
    EXPECT_EQ(list->SelectedIndex(), -1);
    // Read after the pointer has moved, so that the count covers just the second that follows.
    TDateTime before = list->TopDate();
    RunMessagesFor(1000);
    // Counted across year ends: from January 2024 back to September 2023 is 12 + 1 - 9 = 4 months.
    Integer moved = (DatePart(1, before) - DatePart(1, list->TopDate())) * 12 + DatePart(2, before) -
                    DatePart(2, list->TopDate());
    EXPECT_EQ(moved, c.months) << c.above;
    // Back inside: the scrolling stops at once and the row under the pointer is chosen.
    cctest::moveTo(list->ClientToScreen(TPoint{list->ClientWidth() / 2, list->ItemHeight() * 2 + 1}));
    EXPECT_EQ(list->TimerId(), 0u);
    EXPECT_EQ(list->SelectedIndex(), 2);
  }
  // Below scrolls on.
  cctest::moveTo(list->ClientToScreen(TPoint{list->ClientWidth() / 2, list->ClientHeight() + 10}));
  EXPECT_EQ(list->TimerId(), 6u);
  cctest::moveTo(list->ClientToScreen(TPoint{list->ClientWidth() / 2, list->ClientHeight() + 1}));
  // Beside: nothing chosen, nothing scrolls.
  cctest::moveTo(list->ClientToScreen(TPoint{list->ClientWidth() + 20, 5}));
  EXPECT_EQ(list->SelectedIndex(), -1);
  EXPECT_EQ(list->TimerId(), 6u) << "a timer started below runs on until the pointer is back inside";
  // Going inside stops the timer that was started below. Leaving sideways starts none, so the next
  // second must not move the list.
  cctest::moveTo(list->ClientToScreen(TPoint{list->ClientWidth() / 2, 5}));
  cctest::moveTo(list->ClientToScreen(TPoint{list->ClientWidth() + 20, 5}));
  TDateTime at = list->TopDate();
  RunMessagesFor(1000);
  EXPECT_EQ(list->TopDate(), at);
  EXPECT_EQ(list->TimerId(), 0u);
  // Released on the fourth row: that month shows.
  TPoint row = list->ClientToScreen(TPoint{list->ClientWidth() / 2, list->ItemHeight() * 3 + 1});
  TDateTime chosen = list->TopDate();
  Integer y = DatePart(1, chosen), m = DatePart(2, chosen);
  // The fourth row is three months after the top one; ShiftMonth carries into the next year if
  // need be.
  ShiftMonth(y, m, 3);
  cctest::moveTo(row);
  cctest::press(row, false);
  EXPECT_EQ(Popup->MonthList(), nullptr);
  EXPECT_EQ(Popup->FirstDate(), D(Word(y), Word(m), 1));
  EXPECT_TRUE(Shows());
}

TEST_F(DatePopup, PictureOfTheCurrentMonth) {
  Make(40, 40);
  const TDateTime today = TruncDateTime(Date());
  // The 15th, or the 14th when today is the 15th, so the selection and today are different cells
  // of the same month.
  const TDateTime other = DatePart(3, today) == 15 ? today - 1 : D(Word(DatePart(1, today)), Word(DatePart(2, today)), 15);
  Popup->SetFirstDate(today);
  Popup->SetSelStart(other);
  Show();
  UpdateWindow(Popup->Handle());
  // Today framed in maroon, the selection on the button face of the flat look.
  const TDateTime first = Popup->GetFirstDate();
  // Days since the first cell give the place: 18 is column 18 % 7 = 4 and row 18 / 7 = 2.
  auto cellOf = [&](TDateTime d) {
    Integer i = Integer(d - first);
    return Popup->DayRect(i % 7, i / 7);
  };
  TRect t = cellOf(today), s = cellOf(other);
  EXPECT_EQ(cctest::pixel(Popup, t.Left, t.Top), cctest::sys(clMaroon));
  EXPECT_EQ(cctest::pixel(Popup, s.Left + 1, s.Top + 1), cctest::sys(clBtnFace));
  EXPECT_EQ(cctest::pixel(Popup, Popup->DayRect(3, 0).Left - Popup->SideWidth() + 1, Popup->DayRect(0, 3).Top),
            cctest::sys(clWindow));
  cctest::savePng(Popup, "treelist-date-popup.png");
}
