// The multi-line text editor.
#include "treelist/dxExEdtr.h"

#include "platform/SysUtils.h"
#include "platform/WinApi.h"

// Edits multi-line text in a cell. LoadFromContainer sets scroll bars and wrapping first, since
// either change rebuilds the window through CreateParams, and then puts in the container's text.
// KeyDown divides the keys between the window, the container and the base class.
IMPLEMENT_CLASS(TdxInplaceMemoEdit, p) {}

void TdxInplaceMemoEdit::SetScrollBars(Integer value) {
  if (FScrollBars == value) return;
  FScrollBars = value;
  RecreateForStyle();
}

void TdxInplaceMemoEdit::SetWordWrap(bool value) {
  if (FWordWrap == value) return;
  FWordWrap = value;
  RecreateForStyle();
}

void TdxInplaceMemoEdit::CreateParams(TCreateParams& p) {
  TdxInplaceTextEdit::CreateParams(p);
  if (FWordWrap) p.Style &= ~DWORD(ES_AUTOHSCROLL);
  // A value of 1 gives the horizontal bar, 2 the vertical and 3 both.
  if (FScrollBars == 1 || FScrollBars == 3) p.Style |= WS_HSCROLL;
  if (FScrollBars == 2 || FScrollBars == 3) p.Style |= WS_VSCROLL;
}

void TdxInplaceMemoEdit::LoadFromContainer() {
  TdxInplaceTextEdit::LoadFromContainer();
  SetScrollBars(GetScrollBars());
  SetWordWrap(GetWordWrap());
  if (!Container()) return;
  const String text = AdjustLineBreaks(Container()->GetEditText());
  // A refused text raises before FLoadedText is set, so that field never records text the window
  // does not hold.
  if (!Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())))
    throw EInvalidOperation("Text exceeds memo capacity");
  FLoadedText = text;
}

void TdxInplaceMemoEdit::SetEditRect() {
  if (!HandleAllocated()) return;
  const bool single = GetEditStyle() == dxebsSingle;
  TRect r{single ? 1 : 2, single ? 2 : 1, ClientWidth() - 2, ClientHeight()};
  SendMessage(Handle(), EM_SETRECTNP, 0, LPARAM(&r));
  SendMessage(Handle(), EM_SCROLLCARET, 0, 0);
}

void TdxInplaceMemoEdit::KeyDown(Word& key, TShiftState shift) {
  switch (key) {
    case VK_RETURN:
      // Ctrl+Enter, and Enter in a read-only memo, go on to the base class.
      if (shift.Contains(ssCtrl) || GetReadOnly()) break;
      // The window breaks the line itself; the grid never sees this Enter.
      if (CanModify()) SendMessage(Handle(), WM_CHAR, VK_RETURN, 0);
      return;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
      // Only the container's report: the window moves the caret between lines.
      if (Container()) Container()->DoEditKeyDown(key, shift);
      // A key the container set to 0 is used up and goes no further.
      if (key != 0) TWinControl::KeyDown(key, shift);
      return;
  }
  TdxInplaceTextEdit::KeyDown(key, shift);
}
