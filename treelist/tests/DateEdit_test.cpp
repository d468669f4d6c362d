/*
 * Checks how an in-place date editor turns text into dates and back, what it does with unreadable
 * text, and how its calendar opens, closes and hands over a day. Open puts a value into the host,
 * has the editor load it and shows the editor. A day picked in the calendar arrives in DateChosen,
 * which records it and writes it into the text. The global date format is fixed before each test,
 * so "5/3/2024" means 5 March, and it is put back afterwards.
 */
#include "treelist/dxEditor.h"

#include <gtest/gtest.h>

#include "platform/Forms.h"
#include "platform/SysUtils.h"
#include "platform/WinControls.h"
#include "platform/WinSystemItems.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "treelist/dxGrDate.h"

namespace {

TDateTime D(Word y, Word m, Word d) { return EncodeDate(y, m, d); }

// Supplies the text to edit and allows each change and character, so a refusal seen in a test
// comes from the editor.
class TDateHost : public TCustomdxContainer {
public:
  explicit TDateHost(TComponent* owner) : TCustomdxContainer(owner) {}
  String GetEditText() override { return Value; }
  bool CanEditModify() override { return true; }
  bool IsValidChar(char) override { return true; }
  String Value;
};

// A date editor whose reactions the test sets; it takes the chosen date into its text.
class TTestDateEdit : public TdxInplaceDateEdit {
public:
  explicit TTestDateEdit(TComponent* owner) : TdxInplaceDateEdit(owner) {}
  // The chosen day is read from the calendar's selection. Writing it through DateToText puts it
  // into the same form as a validated date.
  void DateChosen(TObject*) override {
    TDateTime d = DatePopup()->GetSelStart();
    Chosen.push_back(d);
    SetText(DateToText(d));
  }
  // Records the text in each case. With Forgive it clears the error and supplies 3 February 2001;
  // otherwise error and date stay as they came in.
  void DoValidateDate(const String& text, TDateTime& date, bool& error, String& errorText) override {
    Validated.push_back(text);
    if (Forgive) {
      error = false;
      date = D(2001, 2, 3);
    }
  }
  TDateOnError GetDateOnError() override { return OnError; }
  bool GetDateValidation() override { return Validation; }
  bool GetUseEditMask() override { return UseMask; }
  // The getters above return these fields, so one editor can run through all the combinations.
  TDateOnError OnError = deToday;
  bool Validation = false;
  bool UseMask = false;
  bool Forgive = false;
  std::vector<TDateTime> Chosen;
  std::vector<String> Validated;
};

class DateEdit : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // The format and separator are globals, so they are saved before they are changed and restored
    // in TearDown for the tests that follow.
    SavedFormat = ShortDateFormat;
    SavedSeparator = DateSeparator;
    ShortDateFormat = "d/M/yyyy";
    DateSeparator = '/';
    Form = form(400, 300, 40, 40);
    Host = make<TDateHost>(Form, 10, 10, 350, 250);
    Edit = new TTestDateEdit(Host);
    Edit->SetContainer(Host);
    Edit->SetParent(Host);
    Form->Show();
    Beeps = 0;
    // The hook points to this fixture, so TearDown has to remove it before the fixture goes.
    OldHook = SetMessageBeepHook([this](UINT) { Beeps++; });
  }
  void TearDown() override {
    SetMessageBeepHook(OldHook);
    ShortDateFormat = SavedFormat;
    DateSeparator = SavedSeparator;
    ControlsTest::TearDown();
  }
  void Open(const String& value, TRect at = TRect{20, 30, 160, 50}) {
    // The order counts: the editor loads from the host, so the value must be in place before
    // LoadFromContainer.
    Host->Value = value;
    Edit->LoadFromContainer();
    Edit->ShowAtRect(at);
    Application->ProcessMessages();
  }
  TPoint ButtonCentre() {
    TRect r;
    Edit->GetButtonRect(r);
    // GetButtonRect answers in the editor's own coordinates, while the mouse helpers take screen
    // points.
    return Edit->ClientToScreen(TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
  }
  void Type(const String& text) {
    // Replaces the whole text without going through the keyboard, so the modified flag is set by
    // hand as typing would do.
    Edit->SetText(text);
    Edit->SetModified(true);
  }
  String SavedFormat;
  char SavedSeparator = '/';
  TForm* Form;
  TDateHost* Host;
  TTestDateEdit* Edit;
  int Beeps = 0;
  TMessageBeepHook OldHook;
};

}  // namespace

TEST_F(DateEdit, MasksAndDisplayFormatsFollowTheShortDateFormat) {
  struct Case {
    const char *format, *mask, *display;
  } cases[] = {
      {"d/M/yyyy", "!99/99/9999;1; ", "dd/MM/yyyy"},
      {"yyyy-MM-dd", "!9999-99-99;1; ", "yyyy-MM-dd"},
      {"dd/MMM/yy", "!99/lll/99;1; ", "dd/MMM/yy"},
  };
  // Single d and M are widened to two places in both mask and display format. A month name of
  // three letters becomes lll in the mask, and a four-digit year 9999.
  for (const Case& c : cases) {
    ShortDateFormat = c.format;
    EXPECT_EQ(BuildDateMask(), c.mask) << c.format;
    EXPECT_EQ(BuildEditDateFormat(), c.display) << c.format;
  }
  // The loop leaves the last format in place, so the usual one is set again.
  ShortDateFormat = "d/M/yyyy";
  Open("5/3/2024");
  EXPECT_EQ(Edit->DateToText(D(2024, 3, 5)), "05/03/2024");
  // Half a day is noon. The time appears only because the value has one; the plain date above
  // shows none.
  EXPECT_EQ(Edit->DateToText(D(2024, 3, 5) + 0.5), "05/03/2024 12:00:00");
  EXPECT_EQ(Edit->DateToText(NullDate), "");
  // Masked, a date never shows its time and no date shows the empty mask.
  Edit->UseMask = true;
  // Loaded again so that the editor takes up the mask.
  Open("5/3/2024");
  EXPECT_EQ(Edit->EditMask(), "!99/99/9999;1; ");
  EXPECT_EQ(Edit->DateToText(D(2024, 3, 5) + 0.5), "05/03/2024");
  EXPECT_EQ(Edit->DateToText(NullDate), "  /  /    ");
}

TEST_F(DateEdit, AnEmptyDateIsAcceptedAndShowsEmpty) {
  Open("5/3/2024");
  Type("");
  Edit->ValidateEdit();
  EXPECT_EQ(Edit->GetEditingText(), "");
  EXPECT_EQ(Beeps, 0);
  Edit->UseMask = true;
  Open("5/3/2024");
  Type("  /  /    ");
  Edit->ValidateEdit();
  EXPECT_EQ(Edit->GetEditingText(), "");
  // The qualified call reads the raw text of the base class, which still holds the blanks and
  // separators of the mask, while GetEditingText reports the same state as empty.
  EXPECT_EQ(Edit->TdxInplaceTextEdit::GetText(), "  /  /    ");
  // An accepted date shows normalised.
  Edit->UseMask = false;
  Open("");
  Type("7/8/2024");
  Edit->ValidateEdit();
  EXPECT_EQ(Edit->GetEditingText(), "07/08/2024");
}

TEST_F(DateEdit, AnUnreadableDateBecomesTheFallbackOrIsRefused) {
  // The table below keeps a pointer into this string, so it has to live as long as the table.
  const String today = FormatDateTime("dd/MM/yyyy", Date());
  struct Case {
    TDateOnError onError;
    bool validation, forgive;
    const char* text;  // nullptr: refused
  } cases[] = {
      {deNull, false, false, ""},
      {deToday, false, false, today.c_str()},
      {deNull, true, false, nullptr},
      {deNull, true, true, "03/02/2001"},
  };
  // Without validation OnError decides between an empty text and today. With validation the text
  // is refused by an exception, unless the hook forgives it and supplies its own date.
  for (const Case& c : cases) {
    Edit->OnError = c.onError;
    Edit->Validation = c.validation;
    Edit->Forgive = c.forgive;
    Open("5/3/2024");
    Type("xx");
    Beeps = 0;
    if (c.text) {
      EXPECT_NO_THROW(Edit->ValidateEdit());
      EXPECT_EQ(Edit->GetEditingText(), c.text);
      EXPECT_EQ(Beeps, 0);
    } else {
      try {
        Edit->ValidateEdit();
        ADD_FAILURE() << "no refusal";
      } catch (const Exception& e) {
        EXPECT_EQ(String(e.Message()), "Invalid Date");
      }
      EXPECT_EQ(Beeps, 1);
      // After a refusal the focus stays in the editor and the text "xx" is kept, so the user can
      // correct it.
      EXPECT_EQ(GetFocus(), Edit->Handle());
      EXPECT_TRUE(Edit->ReEnter());
      EXPECT_EQ(Edit->GetEditingText(), "xx");
    }
  }
  // The hook hears every unreadable date, also those that fall back quietly.
  EXPECT_EQ(Edit->Validated, (std::vector<String>{"xx", "xx", "xx", "xx"}));
  // While the grid hides the editor, an unreadable date is dropped quietly.
  Edit->Forgive = false;
  Open("5/3/2024");
  Type("xx");
  // Validation is still on from the last case and Forgive is off, so without the hiding flag this
  // text would be refused with an exception.
  Edit->SetHiding(true);
  EXPECT_NO_THROW(Edit->ValidateEdit());
  EXPECT_EQ(Edit->GetEditingText(), "");
}

TEST_F(DateEdit, TheCalendarOpensOnTheTextsDateInsideTheWorkArea) {
  TRect wa{0, 0, 1024, 768};
  ASSERT_TRUE(SystemParametersInfo(SPI_SETWORKAREA, 0, &wa, 0));
  // The destructor resets the work area even when an ASSERT leaves the test early.
  struct Restore {
    ~Restore() { SystemParametersInfo(SPI_SETWORKAREA, 0, nullptr, 0); }
  } restore;
  auto openAt = [&](TPoint screen) {
    // The editor's rectangle is relative to the host, so the wanted screen point is converted
    // first. The editor is 120 wide and 20 high.
    TPoint inHost = Host->ScreenToClient(screen);
    Open("5/3/2024", TRect{inHost.X, inHost.Y, inHost.X + 120, inHost.Y + 20});
    Edit->DropDown();
    Application->ProcessMessages();
    TRect r{};
    GetWindowRect(Edit->DatePopup()->Handle(), &r);
    return r;
  };
  // At 700 there is too little room above the lower edge at 768, so the calendar opens upwards and
  // ends where the editor begins.
  TRect r = openAt(TPoint{100, 700});
  EXPECT_EQ(r.Bottom, 700);
  EXPECT_EQ(r.Left, 100);
  ASSERT_TRUE(Edit->DroppedDown());
  EXPECT_EQ(Edit->DatePopup()->GetSelStart(), D(2024, 3, 5));
  EXPECT_EQ(Edit->DatePopup()->FirstDate(), D(2024, 3, 1));
  EXPECT_TRUE(Edit->DatePopup()->ShowClearButton());
  Edit->HideEdit();
  Application->ProcessMessages();
  // Here it fits below and starts at 320, the editor's top of 300 plus its height of 20. Starting
  // at 900 it would pass the right edge, so it is shifted to end at 1024.
  r = openAt(TPoint{900, 300});
  EXPECT_EQ(r.Right, 1024);
  EXPECT_EQ(r.Top, 320);
}

TEST_F(DateEdit, OpenKeysShowTheCalendarWhichTakesItsOwnKeys) {
  Open("5/3/2024");
  Edit->SetFocus();
  // Alt is held while Down is pressed; the two together open the calendar.
  SimulateKey(VK_MENU, true);
  SimulateKey(VK_DOWN, true);
  SimulateKey(VK_DOWN, false);
  SimulateKey(VK_MENU, false);
  Application->ProcessMessages();
  ASSERT_TRUE(Edit->DroppedDown());
  TdxGridDatePopup* popup = Edit->DatePopup();
  EXPECT_TRUE(IsWindowVisible(popup->Handle()));
  // The editor keeps the focus while the calendar is open, so the keys below reach the calendar
  // through the editor.
  EXPECT_TRUE(Edit->IsFocused());
  // Right moves the selection from 5 to 6 March, and Return chooses it and closes the calendar.
  for (BYTE key : {BYTE(VK_RIGHT), BYTE(VK_RETURN)}) {
    SimulateKey(key, true);
    SimulateKey(key, false);
    Application->ProcessMessages();
  }
  EXPECT_FALSE(IsWindowVisible(popup->Handle()));
  EXPECT_FALSE(Edit->DroppedDown());
  EXPECT_EQ(Edit->Chosen, std::vector<TDateTime>{D(2024, 3, 6)});
  EXPECT_EQ(Edit->GetEditingText(), "06/03/2024");
  EXPECT_EQ(GetFocus(), Edit->Handle());
  // Esc closes without choosing.
  SimulateKey(VK_F4, true);
  SimulateKey(VK_F4, false);
  Application->ProcessMessages();
  ASSERT_TRUE(Edit->DroppedDown());
  SimulateKey(VK_ESCAPE, true);
  SimulateKey(VK_ESCAPE, false);
  Application->ProcessMessages();
  EXPECT_FALSE(Edit->DroppedDown());
  // Still one entry, the choice made with Return: Esc added none.
  EXPECT_EQ(Edit->Chosen.size(), 1u);
  // A read-only editor opens nothing.
  Edit->SetReadOnly(true);
  Edit->DropDown();
  EXPECT_FALSE(Edit->DroppedDown());
}

TEST_F(DateEdit, PressingTheArrowDraggingToADayAndReleasingChoosesIt) {
  Open("5/3/2024");
  // The button stays down from here until the release over the day, so the whole choice is one
  // press.
  cctest::press(ButtonCentre(), true);
  ASSERT_TRUE(Edit->DroppedDown());
  TdxGridDatePopup* popup = Edit->DatePopup();
  ASSERT_TRUE(IsWindowVisible(popup->Handle()));
  // The 20th of March 2024 (Monday first: grid from 26 February).
  const Integer index = Integer(D(2024, 3, 20) - popup->GetFirstDate());
  // The day's distance from the start of the grid gives its cell: 20 March is 23 days after 26
  // February 2024, so 23 % 7 is column 2 and 23 / 7 is row 3, both counted from 0.
  TRect cell = popup->DayRect(index % 7, index / 7);
  TPoint p = popup->ClientToScreen(TPoint{cell.Left + 2, cell.Top + 2});
  cctest::moveTo(p);
  // Once the mouse is over the calendar the arrow button no longer tracks it, and the day under
  // the mouse is selected but not yet chosen.
  EXPECT_FALSE(Edit->Tracking());
  EXPECT_EQ(popup->GetSelStart(), D(2024, 3, 20));
  // Only the release chooses the day, closes the calendar and writes the text.
  cctest::press(p, false);
  EXPECT_FALSE(IsWindowVisible(popup->Handle()));
  EXPECT_EQ(Edit->Chosen, std::vector<TDateTime>{D(2024, 3, 20)});
  EXPECT_EQ(Edit->GetEditingText(), "20/03/2024");
  Application->ProcessMessages();
  EXPECT_FALSE(Edit->DroppedDown());
}
