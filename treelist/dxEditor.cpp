/*
 * Implements a plain text editor and a mask editor over the Windows EDIT control. While the window
 * exists it holds the text, selection and modified flag; the fields hold settings, and the
 * modified flag survives there between windows. With a mask, keys, characters and clipboard
 * messages are caught in KeyDown, KeyPress and Dispatch, worked out on a copy of the text by
 * FMask, and written back at the same offsets. The mask editor shows its caret as a selection one
 * position wide, so nearly every path ends in PlaceCaret or CheckCursor. FUndoText holds what
 * Reset restores under a mask, and ValidateEdit throws when a changed value is incomplete.
 */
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

// An editor whose IsEditClass is false gets no EDIT subclass, and so only the border bit; the ES_
// styles mean something to the EDIT class alone.
void TdxInplaceTextEdit::CreateParams(TCreateParams& p) {
  TdxInplaceEdit::CreateParams(p);
  const bool edit = IsEditClass();
  if (edit) CreateSubClass(p, "EDIT");
  if (FBorderStyle == dxebsSingle) p.Style |= WS_BORDER;
  if (!edit) return;
  // ES_MULTILINE is needed even for one line of text: single-line edit controls ignore the
  // EM_SETRECTNP that SetEditRect sends.
  p.Style |= ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_MULTILINE;
  if (FPasswordChar) p.Style |= ES_PASSWORD;
  if (FReadOnly) p.Style |= ES_READONLY;
  if (FCharCase == dxecUpperCase) p.Style |= ES_UPPERCASE;
  if (FCharCase == dxecLowerCase) p.Style |= ES_LOWERCASE;
  if (!FHideSelection) p.Style |= ES_NOHIDESEL;
  if (FOEMConvert) p.Style |= ES_OEMCONVERT;
}

// A new window knows nothing of the fields, so the limit, the modified flag and the password
// character are sent to it here. This also carries them over RecreateWnd.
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
  // Must be read before the inherited call destroys the window; CreateWnd hands it to the next
  // one.
  FModified = SendMessage(Handle(), EM_GETMODIFY, 0, 0) != 0;
  TdxInplaceEdit::DestroyWnd();
}

void TdxInplaceTextEdit::RecreateForStyle() {
  TControlStyle style = ControlStyle();
  style.Exclude(csFixedHeight);
  SetControlStyle(style);
  RecreateWnd();
}

// Sets the formatting rectangle inside the client area. For a control 100 by 20 it is (2, 1, 98,
// 20) without a border and (1, 2, 98, 20) with a single one.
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

// Needs no new window, unlike the password, case, selection and OEM setters: EM_SETREADONLY
// changes the style of a live control.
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

// The huge start is clamped to the text length and -1 means the end, so the result is an empty
// selection behind the last character.
void TdxInplaceTextEdit::SelectEnd() { SendMessage(Handle(), EM_SETSEL, 0x7FFFFFFF, -1); }
void TdxInplaceTextEdit::SelectAll() { SendMessage(Handle(), EM_SETSEL, 0, -1); }

void TdxInplaceTextEdit::LoadFromContainer() {
  TdxInplaceEdit::LoadFromContainer();
  if (!Container()) return;
  SetText(Container()->GetEditText());
  // Read back rather than copied from the container, so Reset restores the text as the editor
  // itself reports it.
  FLoadedText = GetText();
  SetMaxLength(Container()->GetEditMaxLength());
  SetCharCase(Container()->GetEditCharCase());
}

// Zero lifts the limit: EM_LIMITTEXT then falls back to the control's own maximum.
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

// Copies at most size - 1 characters and always terminates them: five selected characters with
// size 4 give three characters, a zero and the result 3. A null buffer or a size below 1 is left
// untouched and gives 0.
Integer TdxInplaceTextEdit::GetSelTextBuf(char* buffer, Integer size) {
  if (!buffer || size <= 0) return 0;
  const String sel = GetSelText();
  const Integer n = std::min<Integer>(static_cast<Integer>(sel.size()), size - 1);
  std::copy_n(sel.data(), n, buffer);
  buffer[n] = 0;
  return n;
}

void TdxInplaceTextEdit::KeyDown(Word& key, TShiftState shift) {
  // Reset is virtual, so under a mask this restores FUndoText instead of FLoadedText.
  if (key == VK_ESCAPE) Reset();
  TdxInplaceEdit::KeyDown(key, shift);
}

// ---- Mask editor ------------------------------------------------------------

IMPLEMENT_CLASS(TdxInplaceMaskEdit, p) {}

// Writes the raw window text, bypassing the mask formatting of SetText. Equal text is not written
// again, which leaves the selection and modified flag alone.
void TdxInplaceMaskEdit::SetWindowText(const String& text) {
  if (WindowText() != text) TdxInplaceTextEdit::SetText(text);
}

void TdxInplaceMaskEdit::GetSelection(Integer& start, Integer& stop) {
  DWORD a = 0, b = 0;
  SendMessage(Handle(), EM_GETSEL, WPARAM(&a), LPARAM(&b));
  start = Integer(a);
  stop = Integer(b);
}

void TdxInplaceMaskEdit::SetEditMask(const String& mask) {
  if (mask == FMask.EditMask) return;
  Integer selStart = 0, selStop = 0;
  if (HandleAllocated()) GetSelection(selStart, selStop);
  // The old value must be stripped while FMask still holds the old mask; after SetMask its
  // literals could no longer be told from data.
  const String old = HasMask() ? FMask.StripMaskFormat(WindowText()) : WindowText();
  FMask.SetMask(mask);
  SetWindowText(HasMask() ? FormatWithMask(mask, old, FMask.BlankChar) : old);
  FMasked = HasMask();
  // Drops the old limit first, so a mask without character positions, or no mask, leaves none.
  // LoadFromContainer then applies the container's limit to an unmasked editor.
  SetMaxLength(0);
  if (FMasked && FMask.CharCount >= 1) SetMaxLength(FMask.CharCount);
  if (IsFocused()) PlaceCaret(selStart);
}

void TdxInplaceMaskEdit::SetText(const String& value) {
  String text = value;
  if (FMasked)
    text = FMask.SaveLiterals ? AlignToMaskLiterals(FMask.EditMask, value, FMask.BlankChar)
                              : FormatWithMask(FMask.EditMask, value, FMask.BlankChar);
  SetWindowText(text);
  CheckCursor();
}

String TdxInplaceMaskEdit::GetText() {
  if (!FMasked) return WindowText();
  String value = FMask.StripMaskFormat(WindowText());
  return FMask.SaveLiterals ? FormatWithMask(FMask.EditMask, value, ' ') : value;
}

// A mask with nothing filled in counts as an empty string, not as a row of literals and blanks,
// unless BlankIsValue asks for the window text as it stands.
String TdxInplaceMaskEdit::GetEditingText() {
  if (FMask.BlankIsValue) return WindowText();
  if (!FMasked) return WindowText();
  if (WindowText() == FormatWithMask(FMask.EditMask, "", FMask.BlankChar)) return String();
  return GetText();
}

bool TdxInplaceMaskEdit::GetModified() { return FMaskedFlag && Modified(); }

void TdxInplaceMaskEdit::LoadFromContainer() {
  TdxInplaceTextEdit::LoadFromContainer();
  // Emptied first so that SetEditMask has no earlier text to carry into the new mask; the value is
  // then set again under that mask.
  SetText("");
  SetEditMask(GetEditMask());
  SetText(Container() ? Container()->GetEditText() : String());
  SetMaxLength(FMasked ? FMask.CharCount : (Container() ? Container()->GetEditMaxLength() : 0));
  FMaskedFlag = HasMask();
}

void TdxInplaceMaskEdit::Reset() {
  if (!FMasked) {
    TdxInplaceTextEdit::Reset();
    return;
  }
  if (!Modified()) return;
  SetWindowText(FUndoText);
  SetModified(false);
}

// Under a mask, with CharCount 10, position 3 selects 3 to 4 and position 12 gives an empty
// selection at 10. Without a mask the position is clamped to the text length and FCaretOffset
// stays as it was.
void TdxInplaceMaskEdit::PlaceCaret(Integer pos) {
  if (!HandleAllocated()) return;
  pos = std::max<Integer>(pos, 0);
  if (FMasked) {
    Integer stop = pos + 1;
    if (pos >= FMask.CharCount) pos = stop = FMask.CharCount;
    // Anchor at the far end, so the caret sits on the position typed over next.
    SendMessage(Handle(), EM_SETSEL, WPARAM(stop), pos);
    FCaretOffset = pos;
  } else {
    pos = std::min<Integer>(pos, static_cast<Integer>(WindowText().size()));
    SendMessage(Handle(), EM_SETSEL, WPARAM(pos), pos);
  }
}

// Widens a bare caret back to the one-position selection. A real selection is left as it is, so
// this can be called after any action.
void TdxInplaceMaskEdit::CheckCursor() {
  if (!HandleAllocated() || !FMasked) return;
  Integer start = 0, stop = 0;
  GetSelection(start, stop);
  if (start == stop) PlaceCaret(start);
}

void TdxInplaceMaskEdit::RaiseMaskError() {
  MessageBeep(0);
  throw EDBEditError(Format(SMaskEditErr, {FMask.EditMask}));
}

// Returns quietly when there is no mask, no change or nothing missing. Otherwise it does not
// return normally unless the editor is hiding, so the statements after a call are skipped on a bad
// value.
void TdxInplaceMaskEdit::ValidateEdit() {
  Integer pos = 0;
  if (!FMasked || !Modified() || FMask.CheckMaskComplete(WindowText(), pos)) return;
  if (Hiding()) {
    // An invalid value is dropped silently when the editor closes.
    Reset();
    return;
  }
  // Set before the focus moves, because the CM_ENTER handler reads it to keep FUndoText instead of
  // recording the incomplete text.
  FReEnter = true;
  if (HandleAllocated() && IsWindowVisible(Handle())) ::SetFocus(Handle());
  PlaceCaret(pos);
  RaiseMaskError();
}

// Searches from pos + incr: 1 steps on for an arrow key, 0 accepts the place the window has
// already moved to after typing. When the search ends on a literal there is nowhere further to go,
// and the caret stays at pos.
void TdxInplaceMaskEdit::CaretForward(Integer pos, Integer incr) {
  const Integer next = FMask.NextEditableOffset(pos + incr);
  PlaceCaret(IsLiteralOffset(FMask.EditMask, next) ? pos : next);
}

void TdxInplaceMaskEdit::CaretBack(Integer pos) { PlaceCaret(FMask.PriorEditableOffset(pos - 1)); }

void TdxInplaceMaskEdit::HandleArrowKey(Word key, TShiftState shift) {
  if (shift.Contains(ssCtrl)) return;
  Integer start = 0, stop = 0;
  GetSelection(start, stop);
  if (shift.Contains(ssShift)) {
    // The window extends the selection itself after this; only its anchor
    // is set up here so that it grows away from the caret position.
    if (key == VK_RIGHT) {
      FCaretOffset++;
      // From a caret on 3 (selection 3 to 4) the anchor moves to 3 and FCaretOffset becomes 5; the
      // window then extends the selection to 3 to 5.
      if (stop - start == 1) {
        // The caret selection is anchored at its right end: turn it round.
        SendMessage(Handle(), EM_SETSEL, WPARAM(start), stop);
        FCaretOffset++;
      }
      FCaretOffset = std::min(FCaretOffset, FMask.CharCount);
    } else {
      FCaretOffset--;
      // From 3 to 5 with FCaretOffset 5, an empty selection is set at 4 and FCaretOffset becomes
      // 3. The window's own step left then gives 3 to 4, anchored at 4 as PlaceCaret would leave
      // it.
      if (stop - start == 2 && FCaretOffset > start) {
        // Shrinking back to one position leaves the caret selection on start.
        SendMessage(Handle(), EM_SETSEL, WPARAM(start + 1), start + 1);
        FCaretOffset--;
      }
      FCaretOffset = std::max<Integer>(FCaretOffset, 0);
    }
    return;
  }
  // A plain arrow in either direction collapses a wider selection to its moving end. For 3 to 6
  // with FCaretOffset 6 the caret lands on 5, the last selected position.
  if (stop - start > 1) {
    if (stop == FCaretOffset) FCaretOffset--;
    PlaceCaret(FCaretOffset);
  } else if (key == VK_LEFT) {
    CaretBack(start);
  } else if (start == stop) {
    PlaceCaret(start);
  } else {
    CaretForward(start, 1);
  }
}

void TdxInplaceMaskEdit::HandleHomeEnd(Word key, TShiftState shift) {
  Integer start = 0, stop = 0;
  GetSelection(start, stop);
  // A selection grown away from the caret keeps only its anchor position.
  const bool turned = stop - start != 1;
  if (key == VK_HOME) {
    if (shift.Contains(ssShift)) {
      // Shift+Home on 3 to 6 grown rightwards (FCaretOffset 6) cuts stop to 4 and selects 0 to 4,
      // so the position where the selection began stays in it. Shift+End mirrors this.
      if (start != FCaretOffset && turned) stop = start + 1;
      SendMessage(Handle(), EM_SETSEL, WPARAM(stop), 0);
      CheckCursor();
    } else {
      PlaceCaret(0);
    }
    FCaretOffset = 0;
  } else {
    if (shift.Contains(ssShift)) {
      if (stop != FCaretOffset && turned) start = stop - 1;
      SendMessage(Handle(), EM_SETSEL, WPARAM(start), FMask.CharCount);
    } else {
      PlaceCaret(FMask.CharCount);
    }
    FCaretOffset = FMask.CharCount;
  }
}

// Overwrites the selection with blanked text of the same length, so nothing behind it shifts and
// the literals keep their offsets.
void TdxInplaceMaskEdit::HandleDeleteKey(Word key) {
  if (GetReadOnly()) return;
  Integer start = 0, stop = 0;
  GetSelection(start, stop);
  // Backspace on a single position first steps back and blanks the position it lands on; if the
  // caret could not move, there is nothing before it to delete.
  if (stop - start <= 1 && key == VK_BACK) {
    const Integer before = start;
    CaretBack(start);
    GetSelection(start, stop);
    if (start == before) return;
  }
  if (start == stop) return;
  String text = WindowText();
  FMask.BlankRange(text, start, stop - start);
  const String blanked = text.substr(static_cast<size_t>(start), static_cast<size_t>(stop - start));
  SendMessage(Handle(), EM_REPLACESEL, TRUE, LPARAM(blanked.c_str()));
  // Replacing leaves the window's caret behind the new text. Blanking position 4 leaves it at 5,
  // and a - 1 puts it back on 4.
  if (stop - start == 1) {
    Integer a = 0, b = 0;
    GetSelection(a, b);
    PlaceCaret(a - 1);
  } else {
    PlaceCaret(FMask.NextEditableOffset(start));
  }
}

void TdxInplaceMaskEdit::HandleCharInput(char ch) {
  // Backspace is dropped here because KeyDown has already carried it out.
  if (!CanModify() || GetReadOnly() || ch == '\b') return;
  Integer start = 0, stop = 0;
  GetSelection(start, stop);
  if (stop - start > 1) {
    HandleDeleteKey(VK_DELETE);
    GetSelection(start, stop);
    PlaceCaret(FMask.NextEditableOffset(start));
    GetSelection(start, stop);
  }
  Integer offset = start;
  // May convert ch to the mask's letter case, so the replacement text is built only afterwards. On
  // a refusal, a changed offset means that the caret should jump behind a literal.
  if (FMask.TypeCharAt(ch, offset)) {
    const char text[2] = {ch, 0};
    SendMessage(Handle(), EM_REPLACESEL, TRUE, LPARAM(text));
    GetSelection(start, stop);
    CaretForward(start, 0);
  } else if (offset != start) {
    PlaceCaret(offset);
  }
}

void TdxInplaceMaskEdit::HandlePaste() {
  const String clip = Clipboard()->AsText();
  const String remembered = FMask.BlankIsValue ? WindowText() : GetText();
  Integer start = 0, stop = 0;
  GetSelection(start, stop);
  String text = WindowText();
  FMask.BlankRange(text, start, stop - start);
  SetWindowText(text);
  const Integer pos = FMask.InsertTextAt(text, clip, start);
  SetWindowText(text);
  PlaceCaret(pos);
  // Assigned after the text writes because the CM_TEXTCHANGED handler sets FUndoText to the
  // current text.
  FUndoText = remembered;
  // Must come before ValidateEdit, which accepts anything while the modified flag is clear.
  SetModified(true);
  ValidateEdit();
  CheckCursor();
}

// Blanks the whole text in the manner of a paste, but does not validate: the empty mask stands
// until a key in KeyDown's first list or leaving the editor checks it.
void TdxInplaceMaskEdit::HandleClear() {
  const String remembered = FMask.BlankIsValue ? WindowText() : GetText();
  SelectAll();
  String text = WindowText();
  FMask.BlankRange(text, 0, static_cast<Integer>(text.size()));
  SetWindowText(text);
  FUndoText = remembered;
  SetModified(true);
  CheckCursor();
}

void TdxInplaceMaskEdit::KeyDown(Word& key, TShiftState shift) {
  if (key == VK_ESCAPE && Modified()) Reset();
  if (FMasked) {
    switch (key) {
      case VK_TAB: case VK_RETURN: case VK_ESCAPE: case VK_PRIOR: case VK_NEXT: case VK_UP: case VK_DOWN:
      case VK_INSERT:
        // Runs before the inherited handler, so an incomplete value raises its error before the
        // key can move the user elsewhere. After Escape the check passes, since Reset has cleared
        // the modified flag.
        ValidateEdit();
        CheckCursor();
        break;
    }
  }
  TdxInplaceTextEdit::KeyDown(key, shift);
  if (!FMasked || key == 0 || shift.Contains(ssAlt)) return;
  switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
      HandleArrowKey(key, shift);
      // A plain arrow is finished here. With Shift the window must still extend the selection, and
      // with Ctrl it moves the caret itself, after which KeyUp restores the one-position
      // selection.
      if (!shift.Contains(ssShift) && !shift.Contains(ssCtrl)) key = 0;
      break;
    case VK_UP:
    case VK_DOWN:
      key = 0;
      break;
    case VK_HOME:
    case VK_END:
      HandleHomeEnd(key, shift);
      key = 0;
      break;
    case VK_BACK:
    case VK_DELETE:
      // Left to the window, since Shift+Delete is its cut key; cutting under a mask is handled at
      // WM_CUT.
      if (key == VK_DELETE && (shift.Contains(ssShift) || shift.Contains(ssCtrl))) {
        CheckCursor();
        break;
      }
      if (CanModify()) HandleDeleteKey(key);
      key = 0;
      break;
    default:
      CheckCursor();
  }
}

void TdxInplaceMaskEdit::KeyUp(Word& key, TShiftState shift) {
  TdxInplaceTextEdit::KeyUp(key, shift);
  if (FMasked && (key == VK_LEFT || key == VK_RIGHT) && shift.Contains(ssCtrl)) CheckCursor();
}

void TdxInplaceMaskEdit::KeyPress(char& key) {
  TdxInplaceTextEdit::KeyPress(key);
  // Codes 3, 22 and 24 go on to the window. Other characters are used up here, accepted or not, so
  // that the EDIT control never inserts one past the mask.
  if (FMasked && key != 0 && key != 3 && key != 22 && key != 24) {
    HandleCharInput(key);
    key = 0;
  }
}

// Cases that must act on the result of the default handling call the inherited Dispatch first and
// return; those that break act before it.
void TdxInplaceMaskEdit::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_WANTSPECIALKEY:
      TdxInplaceTextEdit::Dispatch(m);
      // Claims Escape while there is a change to undo, so that it reaches KeyDown instead of being
      // taken as a dialog key.
      if (m.WParam == VK_ESCAPE && FMasked && Modified()) m.Result = 1;
      return;
    case CM_ENTER:
      // When ValidateEdit has pulled the focus back, the undo text from the first entry is kept.
      // The flag serves for one entry only.
      if (!FReEnter) {
        FUndoText = WindowText();
        TdxInplaceTextEdit::Dispatch(m);
      }
      FReEnter = false;
      CheckCursor();
      return;
    case CM_EXIT:
      if (FMasked) {
        // An incomplete value throws here, before the inherited exit handling runs.
        ValidateEdit();
        CheckCursor();
      }
      break;
    case CM_TEXTCHANGED:
      TdxInplaceTextEdit::Dispatch(m);
      FUndoText = WindowText();
      if (HandleAllocated() && FMasked) {
        Integer start = 0, stop = 0;
        GetSelection(start, stop);
        if (IsLiteralOffset(FMask.EditMask, start)) PlaceCaret(FMask.NextEditableOffset(start));
      }
      return;
    case WM_LBUTTONDOWN:
      FPressX = GET_X_LPARAM(m.LParam);
      break;
    case WM_LBUTTONUP: {
      TdxInplaceTextEdit::Dispatch(m);
      if (!FMasked) return;
      Integer start = 0, stop = 0;
      GetSelection(start, stop);
      // The drag direction tells which end of the selection moves: pressed at x 10 and released at
      // x 40 over 2 to 6 gives 6, a drag to the left gives 2.
      FCaretOffset = stop > start && GET_X_LPARAM(m.LParam) > FPressX ? stop : start;
      CheckCursor();
      return;
    }
    case WM_SETFOCUS:
      TdxInplaceTextEdit::Dispatch(m);
      CheckCursor();
      return;
    case WM_CUT:
      if (FMasked && CanModify()) {
        // Copies before blanking. HandleDeleteKey refuses when read-only, so a cut then only
        // copies.
        SendMessage(Handle(), WM_COPY, 0, 0);
        HandleDeleteKey(VK_DELETE);
        return;
      }
      break;
    case WM_PASTE:
      if (FMasked && CanModify()) {
        // A read-only masked editor swallows the paste; passing it on would leave it to the
        // window, which knows no mask.
        if (!GetReadOnly()) HandlePaste();
        return;
      }
      break;
    case WM_CLEAR:
      if (FMasked && CanModify()) {
        HandleClear();
        return;
      }
      break;
  }
  TdxInplaceTextEdit::Dispatch(m);
}
