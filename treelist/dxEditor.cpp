#include "treelist/dxEditor.h"

#include "platform/Clipbrd.h"
#include "platform/SysUtils.h"
#include "platform/WinApi.h"
#include "platform/WinControls.h"

// ---- Text editor ------------------------------------------------------------

IMPLEMENT_CLASS(TdxInplaceTextEdit, p) {}

TdxInplaceTextEdit::TdxInplaceTextEdit(TComponent* owner) : TdxInplaceEdit(owner) {
  SetControlStyle(TControlStyle{csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight});
  SetParentColor(false);
}

void TdxInplaceTextEdit::CreateParams(TCreateParams& p) {
  TdxInplaceEdit::CreateParams(p);
  const bool edit = IsEditClass();
  if (edit) CreateSubClass(p, "EDIT");
  if (FBorderStyle == dxebsSingle) p.Style |= WS_BORDER;
  if (!edit) return;
  p.Style |= ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_MULTILINE;
  if (FPasswordChar) p.Style |= ES_PASSWORD;
  if (FReadOnly) p.Style |= ES_READONLY;
  if (FCharCase == dxecUpperCase) p.Style |= ES_UPPERCASE;
  if (FCharCase == dxecLowerCase) p.Style |= ES_LOWERCASE;
  if (!FHideSelection) p.Style |= ES_NOHIDESEL;
  if (FOEMConvert) p.Style |= ES_OEMCONVERT;
}

void TdxInplaceTextEdit::CreateWnd() {
  TdxInplaceEdit::CreateWnd();
  SendMessage(Handle(), EM_LIMITTEXT, WPARAM(FMaxLength), 0);
  SendMessage(Handle(), EM_SETMODIFY, FModified, 0);
  if (FPasswordChar) SendMessage(Handle(), EM_SETPASSWORDCHAR, WPARAM(static_cast<unsigned char>(FPasswordChar)), 0);
  TControlStyle style = ControlStyle();
  style.Exclude(csFixedHeight);
  SetControlStyle(style);
}

void TdxInplaceTextEdit::DestroyWnd() {
  FModified = SendMessage(Handle(), EM_GETMODIFY, 0, 0) != 0;
  TdxInplaceEdit::DestroyWnd();
}

void TdxInplaceTextEdit::RecreateForStyle() {
  TControlStyle style = ControlStyle();
  style.Exclude(csFixedHeight);
  SetControlStyle(style);
  RecreateWnd();
}

void TdxInplaceTextEdit::SetEditRect() {
  if (!HandleAllocated()) return;
  const Integer s = FBorderStyle == dxebsSingle ? 1 : 0;
  TRect r{2 - s, 1 + s, Width() - 2, Height()};
  SendMessage(Handle(), EM_SETRECTNP, 0, LPARAM(&r));
  SendMessage(Handle(), EM_SCROLLCARET, 0, 0);
}

void TdxInplaceTextEdit::SetEditStyle(Integer style) {
  if (FBorderStyle == style) return;
  FBorderStyle = style;
  RecreateForStyle();
}

void TdxInplaceTextEdit::SetReadOnly(bool value) {
  FReadOnly = value;
  if (HandleAllocated()) SendMessage(Handle(), EM_SETREADONLY, value, 0);
}

void TdxInplaceTextEdit::SetPasswordChar(char value) {
  if (FPasswordChar == value) return;
  FPasswordChar = value;
  RecreateForStyle();
}

void TdxInplaceTextEdit::SetHideSelection(bool value) {
  if (FHideSelection == value) return;
  FHideSelection = value;
  RecreateForStyle();
}

void TdxInplaceTextEdit::SetOEMConvert(bool value) {
  if (FOEMConvert == value) return;
  FOEMConvert = value;
  RecreateForStyle();
}

void TdxInplaceTextEdit::SetCharCase(Integer value) {
  if (FCharCase == value) return;
  FCharCase = value;
  RecreateForStyle();
}

bool TdxInplaceTextEdit::Modified() {
  return HandleAllocated() ? SendMessage(Handle(), EM_GETMODIFY, 0, 0) != 0 : FModified;
}

void TdxInplaceTextEdit::SetModified(bool value) {
  if (HandleAllocated())
    SendMessage(Handle(), EM_SETMODIFY, value, 0);
  else
    FModified = value;
}

void TdxInplaceTextEdit::SelectEnd() { SendMessage(Handle(), EM_SETSEL, 0x7FFFFFFF, -1); }
void TdxInplaceTextEdit::SelectAll() { SendMessage(Handle(), EM_SETSEL, 0, -1); }

void TdxInplaceTextEdit::LoadFromContainer() {
  TdxInplaceEdit::LoadFromContainer();
  if (!Container()) return;
  SetText(Container()->GetEditText());
  FLoadedText = GetText();
  SetMaxLength(Container()->GetEditMaxLength());
  SetCharCase(Container()->GetEditCharCase());
}

void TdxInplaceTextEdit::SetMaxLength(Integer value) {
  if (FMaxLength == value) return;
  FMaxLength = value;
  if (HandleAllocated()) SendMessage(Handle(), EM_LIMITTEXT, WPARAM(value), 0);
}

Integer TdxInplaceTextEdit::GetSelStart() {
  DWORD start = 0;
  SendMessage(Handle(), EM_GETSEL, WPARAM(&start), 0);
  return Integer(start);
}

void TdxInplaceTextEdit::SetSelStart(Integer value) { SendMessage(Handle(), EM_SETSEL, WPARAM(value), value); }

Integer TdxInplaceTextEdit::GetSelLength() {
  DWORD start = 0, stop = 0;
  SendMessage(Handle(), EM_GETSEL, WPARAM(&start), LPARAM(&stop));
  return Integer(stop) - Integer(start);
}

void TdxInplaceTextEdit::SetSelLength(Integer value) {
  const Integer start = GetSelStart();
  SendMessage(Handle(), EM_SETSEL, WPARAM(start), start + value);
  SendMessage(Handle(), EM_SCROLLCARET, 0, 0);
}

String TdxInplaceTextEdit::GetSelText() {
  return GetText().substr(static_cast<size_t>(GetSelStart()), static_cast<size_t>(GetSelLength()));
}

void TdxInplaceTextEdit::Reset() { SetText(FLoadedText); }

Integer TdxInplaceTextEdit::GetSelTextBuf(char* buffer, Integer size) {
  if (!buffer || size <= 0) return 0;
  const String sel = GetSelText();
  const Integer n = std::min<Integer>(static_cast<Integer>(sel.size()), size - 1);
  std::copy_n(sel.data(), n, buffer);
  buffer[n] = 0;
  return n;
}

void TdxInplaceTextEdit::KeyDown(Word& key, TShiftState shift) {
  if (key == VK_ESCAPE) Reset();
  TdxInplaceEdit::KeyDown(key, shift);
}
