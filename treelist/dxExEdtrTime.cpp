// The time editor.
#include "treelist/dxExEdtr.h"

#include "platform/SysUtils.h"

#include <algorithm>

IMPLEMENT_CLASS(TdxInplaceTimeEdit, p) {}

TdxInplaceTimeEdit::TdxInplaceTimeEdit(TComponent* owner) : TdxInplaceSpinEdit(owner) {
  dxExEdtrInitialize();
  SetBlankIsValue(true);
}

TdxInplaceTimeEdit::~TdxInplaceTimeEdit() { dxExEdtrFinalize(); }

// Turns the caret position into H, N or S. A caret on a colon counts for the section to its left:
// position 2 gives index 3, the colon, so the letter before it, H, is taken.
char TdxInplaceTimeEdit::CaretSection() {
  static const String letters = "HH:NN:SS";
  Integer length = std::max<Integer>(1, std::min<Integer>(Integer(GetEditingText().size()), Integer(letters.size())));
  Integer at = std::clamp<Integer>(GetSelStart() + 1, 1, length);
  char letter = letters[size_t(at - 1)];
  if (letter != 'H' && letter != 'N' && letter != 'S' && at > 1) letter = letters[size_t(at - 2)];
  return letter;
}

Extended TdxInplaceTimeEdit::GetIncrement() {
  const TdxExEdtrUnit& unit = dxExEdtrUnit();
  switch (CaretSection()) {
    case 'H': return unit.OneHour;
    case 'N': return unit.OneMinute;
    case 'S': return unit.OneSecond;
  }
  return 0;
}

bool TdxInplaceTimeEdit::IsValidSpinChar(char key) {
  if (static_cast<unsigned char>(key) < 32) return true;
  Integer caret = GetSelStart();
  String text = GetEditingText();
  switch (caret) {
    case 0: return key >= '0' && key <= '2';
    // After a leading 2 only 0 to 3 pass, so typing from the left can't reach 24.
    case 1: return !(text.size() > 0 && text[0] == '2') || (key >= '0' && key <= '3');
    case 3:
    case 6: return key >= '0' && key <= '5';
  }
  return true;
}

Extended TdxInplaceTimeEdit::GetValue() {
  TDateTime value = 0;
  // The blank of the mask is "0", a digit like any other: the window's text is the value.
  return TryStrToTime(GetEditingText(), value) ? value : 0;
}

void TdxInplaceTimeEdit::SetValue(Extended value) {
  const TdxExEdtrUnit& unit = dxExEdtrUnit();
  // Half a millisecond absorbs the rounding of summed steps.
  const Extended slack = unit.OneSecond / 2000;
  // A value past either end is dropped and the text stays as it is, so stepping doesn't wrap
  // around midnight.
  if (value < unit.MinTime - slack || value > unit.MaxTime + slack) return;
  // Read before SetText, because replacing the text can move the caret.
  Integer caret = GetSelStart();
  String text;
  try {
    text = FormatDateTime("hh:nn:ss", value);
  } catch (EConvertError&) {
    text = FormatDateTime(LongTimeFormat, Time());
  }
  SetText(text);
  // Selects the second digit of the section the caret was in, so the next step changes the same
  // unit: caret 3 selects from 4 to 5, in the minutes.
  Integer at = caret < 3 ? 1 : caret < 6 ? 4 : 7;
  SendMessage(Handle(), EM_SETSEL, WPARAM(at), at + 1);
}

void TdxInplaceTimeEdit::KeyDown(Word& key, TShiftState shift) {
  if (key == VK_ESCAPE) Reset();
  TdxInplaceSpinEdit::KeyDown(key, shift);
}
