// The currency and hyperlink editors.
#include "treelist/dxExEdtr.h"

#include "platform/Forms.h"
#include "platform/ShellApi.h"
#include "platform/SysUtils.h"

#include <algorithm>

// ---- Currency editor ----------------------------------------------------------

IMPLEMENT_CLASS(TdxInplaceCurrencyEdit, p) {}

TdxInplaceCurrencyEdit::TdxInplaceCurrencyEdit(TComponent* owner) : TdxInplaceTextEdit(owner) {
  dxExEdtrInitialize();
}

TdxInplaceCurrencyEdit::~TdxInplaceCurrencyEdit() { dxExEdtrFinalize(); }

bool TdxInplaceCurrencyEdit::IsValidChar(char key) {
  if (!((key >= '0' && key <= '9') || key == '+' || key == '-' || key == 'E' || key == 'e' ||
        key == DecimalSeparator))
    return false;
  String text = GetText();
  Integer start = std::clamp<Integer>(GetSelStart(), 0, Integer(text.size()));
  Integer length = std::clamp<Integer>(GetSelLength(), 0, Integer(text.size()) - start);
  text.erase(size_t(start), size_t(length));
  // A lone minus is no number yet, but a negative one has to start with it.
  if (key == '-' && text.empty()) return true;
  text.insert(size_t(start), 1, key);
  size_t separator = text.find(DecimalSeparator);
  if (separator != String::npos) {
    // Counting stops at the exponent, so 1.5E10 has one decimal place.
    size_t end = text.find_first_of("Ee", separator + 1);
    if (end == String::npos) end = text.size();
    Integer decimals = 0;
    for (size_t i = separator + 1; i < end; i++)
      if (text[i] >= '0' && text[i] <= '9') decimals++;
    if (decimals > GetDecimalPlaces()) return false;
  }
  Extended value;
  return TryStrToFloat(text, value);
}

void TdxInplaceCurrencyEdit::KeyPress(char& key) {
  // Either key gives the separator in force, whichever the keyboard offers. Control characters
  // such as Backspace skip the check below.
  if (key == '.' || key == ',') key = DecimalSeparator;
  if (static_cast<unsigned char>(key) >= 32 && !IsValidChar(key)) {
    key = 0;
    MessageBeep(0);
    return;
  }
  TdxInplaceTextEdit::KeyPress(key);
}

void TdxInplaceCurrencyEdit::ValidateEdit() {
  Extended value;
  // Text that is no number becomes the minimum. Equal limits mean no limits; with 0 and 100, an
  // entry of 250 becomes 100.
  if (!TryStrToFloat(GetText(), value)) value = GetMinValue();
  if (GetMinValue() != GetMaxValue()) value = std::clamp(value, GetMinValue(), GetMaxValue());
  SetText(FloatToStrF(value, ffGeneral, 15, 0));
}

void TdxInplaceCurrencyEdit::Dispatch(TMessage& m) {
  if (m.Msg == WM_PASTE) {
    if (GetReadOnly()) return;
    // A paste bypasses KeyPress, so it is checked afterwards and the old text put back if the
    // result is no number.
    String before = GetText();
    TdxInplaceTextEdit::Dispatch(m);
    Extended value;
    if (!TryStrToFloat(GetText(), value)) SetText(before);
    TdxInplaceTextEdit::SelectAll();
    return;
  }
  TdxInplaceTextEdit::Dispatch(m);
}

// ---- Hyperlink editor ------------------------------------------------------------

IMPLEMENT_CLASS(TdxInplaceHyperLinkEdit, p) {}

TdxInplaceHyperLinkEdit::TdxInplaceHyperLinkEdit(TComponent* owner) : TdxInplaceTextEdit(owner) {
  dxExEdtrInitialize();
}

TdxInplaceHyperLinkEdit::~TdxInplaceHyperLinkEdit() { dxExEdtrFinalize(); }

void TdxInplaceHyperLinkEdit::LoadFromContainer() {
  TdxInplaceTextEdit::LoadFromContainer();
  // Set after the base class has loaded, so the link's look replaces what was set there.
  Font()->SetColor(GetEditFontColor());
  Font()->SetStyle(TFontStyles{fsUnderline});
  SetColor(GetEditBackgroundColor());
}

void TdxInplaceHyperLinkEdit::DoStart() {
  String link = GetText();
  if (Trim(link).empty()) return;
  // A link in a cell opens a document or an address; it never runs a program.
  if (ShellStartsProgram("OPEN", link.c_str(), nullptr)) {
    MessageBeep(0);
    return;
  }
  TCustomForm* form = GetParentForm(this);
  ShellExecute(form ? form->Handle() : nullptr, "OPEN", link.c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED);
}

void TdxInplaceHyperLinkEdit::ClickEdit() {
  if (!GetSingleClick()) return;
  // Draws the cell's new state first, before another program's window comes up.
  Repaint();
  DoStart();
}

void TdxInplaceHyperLinkEdit::KeyDown(Word& key, TShiftState shift) {
  if (ShortCut(key, shift) == GetStartKey()) {
    // The start key must not also type a character, so its WM_CHAR is dealt with along with the
    // key itself.
    RemoveCharMessage(Handle(), WM_CHAR);
    key = 0;
    DoStart();
    return;
  }
  TdxInplaceTextEdit::KeyDown(key, shift);
}

void TdxInplaceHyperLinkEdit::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TdxInplaceTextEdit::MouseUp(button, shift, x, y);
  TRect r = ClientRect();
  // The link opens only if the button is released inside: dragging off before letting go cancels
  // it.
  if (button == mbLeft && x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) DoStart();
}

void TdxInplaceHyperLinkEdit::Dispatch(TMessage& m) {
  if (m.Msg == WM_SETCURSOR) {
    ::SetCursor(Screen->Cursors(crdxHandPoint));
    // A nonzero result ends the handling; passed to the base class, the message could set the
    // cursor back.
    m.Result = 1;
    return;
  }
  TdxInplaceTextEdit::Dispatch(m);
}
