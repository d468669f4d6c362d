// The date editor: a drop-down editor over the calendar popup.
#include "treelist/dxEditor.h"

#include "platform/Resources.h"
#include "platform/SysUtils.h"
#include "platform/Variants.h"
#include "platform/WinApi.h"
#include "treelist/dxGrDate.h"

#include <cmath>

// Converts between the edited text and a date, and runs the calendar popup. The edit mask and the
// display format are both built from ShortDateFormat, so a formatted date fits the mask's
// positions. ValidateEdit parses modified text and writes it back in that format, while DropDown
// hands the current date to the popup and DateChosen receives the pick. NullDate stands for an
// empty editor throughout.
IMPLEMENT_CLASS(TdxInplaceDateEdit, p) {}

// Each run of d, M or y becomes a group of mask positions and other characters are copied, so
// "d/M/yyyy" gives "!99/99/9999;1; ".
String BuildDateMask() {
  const String& format = ShortDateFormat;
  String mask = "!";
  for (size_t i = 0; i < format.size();) {
    const char c = format[i];
    if (c != 'd' && c != 'M' && c != 'y') {
      mask += c;
      i++;
      continue;
    }
    size_t n = 0;
    while (i + n < format.size() && format[i + n] == c) n++;
    i += n;
    // One or two letters give two digits. Longer runs give four digits for a year and three
    // letters for a day or month name.
    if (n < 3) mask += "99";
    else mask += c == 'y' ? "9999" : "lll";
  }
  return mask + ";1; ";
}

String BuildEditDateFormat() {
  const String& format = ShortDateFormat;
  String result;
  for (size_t i = 0; i < format.size(); i++) {
    const char c = format[i];
    result += c;
    // A lone d or M is doubled to fill the mask's two digits: "d/M/yyyy" becomes "dd/MM/yyyy", and
    // a day of 5 is written 05.
    const bool single = (c == 'd' || c == 'M') && (i == 0 || format[i - 1] != c) &&
                        (i + 1 == format.size() || format[i + 1] != c);
    if (single) result += c;
  }
  return result;
}

TdxInplaceDateEdit::TdxInplaceDateEdit(TComponent* owner) : TdxInplaceDropDownEdit(owner) {
  // The editor opens the calendar itself and the calendar takes its own keys.
  SetUsesPopup(false);
}

String TdxInplaceDateEdit::GetEditMask() {
  if (GetUseEditMask()) return BuildDateMask();
  return TdxInplaceDropDownEdit::GetEditMask();
}

String TdxInplaceDateEdit::EmptyMaskText() { return FormatWithMask(EditMask(), "", BlankChar()); }

String TdxInplaceDateEdit::DateToText(TDateTime date) {
  if (date == NullDate) return Masked() ? EmptyMaskText() : String();
  const String format = BuildEditDateFormat();
  // The time is added only without a mask, which has no positions for it.
  if (!Masked() && TruncDateTime(date) != date) return FormatDateTime(format + " hh:nn:ss", date);
  return FormatDateTime(format, date);
}

// A failed conversion leaves the date as the caller set it, and ValidateEdit relies on that for
// its fallback.
bool TdxInplaceDateEdit::TryTextToDate(const String& text, TDateTime& date) {
  try {
    date = VarToDateTime(Variant(text));
    return true;
  } catch (...) {
    return false;
  }
}

String TdxInplaceDateEdit::GetEditingText() {
  String text = TdxInplaceDropDownEdit::GetEditingText();
  if (Masked() && text == EmptyMaskText()) return String();
  return text;
}

void TdxInplaceDateEdit::ValidateEdit() {
  TdxInplaceDropDownEdit::ValidateEdit();
  // An unmodified text is left as it was loaded.
  if (!HandleAllocated() || !Modified()) return;
  // The fallback for text that can't be converted. Empty text counts as converted and gives
  // NullDate, even when the fallback is today.
  TDateTime date = GetDateOnError() == deToday ? TruncDateTime(Date()) : NullDate;
  const String text = TdxInplaceTextEdit::GetText();
  bool converted = true;
  if (text.empty() || (Masked() && text == EmptyMaskText())) date = NullDate;
  else converted = TryTextToDate(text, date);
  if (!converted || GetDateValidation()) {
    if (Hiding()) {
      Reset();
      TdxInplaceTextEdit::SetText("");
      return;
    }
    // With date validation off, unreadable text starts out as no error and carries the fallback
    // date.
    bool error = !converted && GetDateValidation();
    String errorText = LoadStr(dxSInvalidDate);
    DoValidateDate(text, date, error, errorText);
    if (error) {
      if (!ComponentState().Contains(csDesigning)) SetReEnter(true);
      if (IsWindowVisible(Handle())) ::SetFocus(Handle());
      MessageBeep(0);
      // The exception leaves the typed text in place, as the rewrite below isn't reached.
      throw Exception(errorText);
    }
  }
  TdxInplaceTextEdit::SetText(DateToText(date));
}

void TdxInplaceDateEdit::KeyDown(Word& key, TShiftState shift) {
  const bool alt = shift.Contains(ssAlt);
  // Alt+F4 is left to the base class, so it can still close the window.
  if (((key == VK_UP || key == VK_DOWN) && alt) || (key == VK_F4 && !alt)) {
    DropDown();
    key = 0;
    return;
  }
  TdxInplaceDropDownEdit::KeyDown(key, shift);
}

void TdxInplaceDateEdit::DropDown() {
  if (DroppedDown() || GetReadOnly()) return;
  BeforeDropDown();
  if (!FDatePopup) {
    FDatePopup = new TdxGridDatePopup(this);
    FDatePopup->SetOwnerEdit(this);
  }
  TdxGridDatePopup* popup = FDatePopup;
  SetPopup(popup);
  popup->SetFlat(HasEditBorder());
  popup->Font()->Assign(Font());
  popup->SetShowTodayButton(GetShowTodayButton());
  popup->SetShowClearButton(GetShowClearButton());
  // Detached while the dates are set, so that filling the calendar can't pass for a choice by the
  // user.
  popup->OnDateSelected = nullptr;
  const TDateTime date = TruncDateTime(TextToDateValue(GetText()));
  popup->SetFirstDate(date);
  popup->SetSelStart(date);
  popup->OnDateSelected = [this](TObject* sender) { DateChosen(sender); };
  popup->HandleNeeded();
  // The size must be settled before PopupOrigin uses it to place the popup.
  popup->AdjustSize();
  const TPoint at = PopupOrigin(popup->Width(), popup->Height());
  popup->SetBounds(at.X, at.Y, popup->Width(), popup->Height());
  SetDroppedDown(true);
  popup->ShowPopup();
}
