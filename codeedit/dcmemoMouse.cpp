// The memo's pointer side: caret placing and selecting, auto-scroll, drag and
// drop of the selection, gutter clicks, links, the hint pop-up and the code
// template list.
#include "codeedit/dcmemo.h"

#include "platform/WinApi.h"
#include "platform/WinControls.h"
#include "toolkit/dcedit.h"

#include <algorithm>
#include <climits>

namespace {
// Both timers run on the memo's own window, so their ids must differ: WMTimer tells them apart by
// id alone.
constexpr UINT_PTR AutoScrollTimer = 1;
constexpr UINT_PTR HintTimer = 2;
// The kinds tell PopupSelected which list an index refers to. It resets FPopupKind to 0, which
// matches neither kind.
constexpr Byte PopupHints = 1;
constexpr Byte PopupTemplates = 2;
}  // namespace

// ---------------------------------------------------------------------------
// The choice list: the list's own keys stay with it, every other key goes on
// to the memo, so that typing continues while it shows.

class TMemoPopupList : public TDCPopupListBox {
  DECLARE_CLASS(TMemoPopupList, TDCPopupListBox)
  explicit TMemoPopupList(TCustomDCMemo* AMemo = nullptr) : TDCPopupListBox(nullptr), FMemo(AMemo) {}

  // Three things can happen to a message while the list shows: it breaks out to the inherited
  // handler, it goes to the memo, or it is swallowed. With no memo, or while hidden, the class
  // behaves as its base does.
  void Dispatch(TMessage& M) override {
    if (FMemo && Visible()) switch (M.Msg) {
        case WM_KEYDOWN:
          switch (M.WParam) {
            case VK_RETURN:
            case VK_ESCAPE:
            case VK_PRIOR:
            case VK_NEXT:
            case VK_UP:
            case VK_DOWN: break;
            // Space chooses on its character, so that no blank is typed.
            case VK_SPACE: M.Result = 0; return;
            case VK_LEFT:
            case VK_RIGHT:
              // The list closes before the memo sees the arrow, so the caret moves with no list
              // left open and the position check in PopupListKey finds nothing to do.
              CloseUp(false);
              FMemo->PopupListKey(M);
              return;
            default: FMemo->PopupListKey(M); return;
          }
          break;
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP: FMemo->PopupListKey(M); return;
        // Characters bypass the list box's own handling. PopupListChar decides whether one chooses
        // an item or is typed.
        case WM_CHAR: FMemo->PopupListChar(static_cast<char>(M.WParam)); return;
      }
    TDCPopupListBox::Dispatch(M);
  }

private:
  // Null when the class is created without a memo; Dispatch tests it before each use.
  TCustomDCMemo* FMemo;
};

IMPLEMENT_CLASS(TMemoPopupList, p) {}

// Gives null for a list that exists but is hidden, so callers need not test visibility themselves.
TDCPopupListBox* TCustomDCMemo::PopupList() const { return PopupListVisible() ? FPopupList : nullptr; }

bool TCustomDCMemo::PopupListVisible() const { return FPopupList && FPopupList->Visible(); }

// ---------------------------------------------------------------------------
// Positions under the pointer

TPoint TCustomDCMemo::MouseTextPos(Integer X, Integer Y) {
  TCustomMemoSource* s = Source();
  TPoint p = ClientToText(std::max(X, GetTextLeft()), Y);
  // Integer division rounds toward zero, so the line height is taken off first to make rows above
  // the window count upwards. With a height of 16, Y = -1 gives -16 / 16 = -1, the line above the
  // top one, and Y = -17 gives -2.
  if (Y < 0 && FUseMonoFont) p.Y = FTopLine + (Y - GetLineHeight() + 1) / std::max(GetLineHeight(), 1);
  if (!s->Options().Contains(soBeyondFileEnd)) p.Y = std::min(p.Y, std::max(s->LineCount() - 1, 0));
  p.Y = std::max(p.Y, 0);
  // Has to follow the clamping of p.Y, since the limit is the length of the line finally chosen.
  if (s->Options().Contains(soLimitEOL)) p.X = std::min(p.X, s->LineLength(p.Y));
  return p;
}

// Walks the images in drawing order and skips those whose flag the line lacks, so they take up no
// room. The image index doubles as the flag number, and 16 is the upper bound for both. Returns -1
// when X hits no image.
Integer TCustomDCMemo::GutterImageAt(Integer Line, Integer X) {
  TCustomMemoSource* s = Source();
  bool left = FGutterImgsAlign == TGutterImgsAlign::iaLeft;
  // Left-aligned images grow rightwards from 1, the others leftwards from 4 short of the gutter's
  // edge. For a gutter of 32 and images 16 wide, the first right-hand image covers 12 to 28 and
  // the next one ends at 11.
  Integer start = left ? 1 : GetGutterWidth() - 4;
  for (Integer i = 0; i < FGutterImgs->Count() && i < 16; i++) {
    if (!s->HasLineFlag(Line, i)) continue;
    Integer w = FGutterImgs->Items(i)->Glyph()->Width();
    if (left) {
      if (X >= start && X <= start + w) return i;
      start += w + 1;
    } else {
      if (X >= start - w && X <= start) return i;
      start -= w + 1;
    }
  }
  return -1;
}

// Borrows the source's own word search by swapping its delimiters for the length of one call. The
// old set must come back on both the normal and the failing path, or every later word operation
// would use the address rules.
String TCustomDCMemo::UrlWordAt(Integer X, Integer Y) {
  TCustomMemoSource* s = Source();
  if (!s->HighlightUrls() || X < GetTextLeft()) return String();
  TPoint p = ClientToText(X, Y);
  if (p.Y >= s->LineCount()) return String();
  // For the test every character but those of addresses delimits a word.
  String delims;
  for (Integer c = 33; c <= 255; c++) {
    auto ch = static_cast<char>(c);
    // The test is on plain ASCII ranges, so characters from 128 up land among the delimiters and
    // end an address.
    bool ident = (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_';
    if (!ident && String("-./:=?@~").find(ch) == String::npos) delims += ch;
  }
  String saved = s->Delimeters();
  s->SetDelimeters(delims);
  String word;
  try {
    word = s->GetWordAt(p.X, p.Y);
  } catch (...) {
    s->SetDelimeters(saved);
    throw;
  }
  s->SetDelimeters(saved);
  return word;
}

bool TCustomDCMemo::IsUrlAt(Integer X, Integer Y) {
  String word = UrlWordAt(X, Y);
  return !word.empty() && IsURL(word);
}

// ---------------------------------------------------------------------------
// Press, move and release

void TCustomDCMemo::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomMemoSource* s = Source();
  if (!ComponentState().Contains(csDesigning) && CanFocus()) {
    // A click that brings the focus drops the old selection first, so it cannot start a drag of
    // that selection.
    if (Button == mbLeft && !Focused()) s->SetSelectionMode(smNone);
    Integer top = FTopLine, left = FLeftCol;
    if (!Focused()) SetFocus();
    TCustomForm* form = GetParentForm(this);
    // Focus handlers may have sent the focus elsewhere. In that case the press places no caret and
    // starts no selection.
    if (form && form->ActiveControl() != this) {
      TDCCustomControl::MouseDown(Button, Shift, X, Y);
      return;
    }
    // Taking the focus may have scrolled to the caret.
    if (FTopLine != top) SetTopLine(top);
    if (FLeftCol != left) SetLeftColumn(left);
  }
  CancelHint();
  ClosePopupList();
  // The end of a selection that Shift extends: the end away from the caret.
  TPoint anchor{s->CaretX(), s->CaretY()};
  // If the caret sits on the block's beginning, the block's end is the fixed point, otherwise its
  // beginning is. With a block from column 2 to 7 and the caret at 2, a Shift-click at 12 selects
  // 7 to 12. This must be read before the caret moves below.
  if (s->HasSelection())
    anchor = s->CaretX() == s->BlockBeginX() && s->CaretY() == s->BlockBeginY()
                 ? TPoint{s->BlockEndX(), s->BlockEndY()}
                 : TPoint{s->BlockBeginX(), s->BlockBeginY()};
  TPoint pos = MouseTextPos(X, Y);
  bool inSelection = s->IsPointInSelection(pos.X, pos.Y);
  // With this option the area right of a line's text does not count as selected, so a press there
  // starts a new selection instead of a drag.
  if (inSelection && s->SelectionMode() == smStream && FOptions.Contains(moSelectOnlyText))
    inSelection = pos.X < s->LineLength(pos.Y);
  // The caret moves but the block stays, because a drag needs both: the block as what to move and
  // the caret as where to drop it.
  if (!(Button == mbRight && FOptions.Contains(moDisableRightClickMove))) s->SetCaretKeepingSelection(pos.X, pos.Y);
  FMouseDownInGutter = X >= 0 && X < GetGutterWidth();
  if (Button != mbLeft) {
    // A right press during a left-button selection or drag cancels it: the timer stops and the
    // state returns to 0, while the selected text stays selected.
    if (Button == mbRight) EndSelection();
    TDCCustomControl::MouseDown(Button, Shift, X, Y);
    return;
  }
  if (Shift.Contains(ssDouble)) {
    if (X >= GetGutterWidth()) {
      // FMouseState is 0 when idle, 1 while selecting, 2 while dragging the selection and 3 after
      // a double click. State 3 keeps pointer moves from changing the word or line just selected,
      // until MouseUp resets it.
      FMouseState = 3;
      if (FOptions.Contains(moDblClickLine)) s->SelectLine();
      else s->SelectWord(FWordSelectionType);
    }
  } else if (FMouseState == 0) {
    // State 2 only means that a drag may follow. If the button comes up with the caret still
    // inside the block, MouseUp treats it as a plain click.
    if (inSelection && !FOptions.Contains(moDisableDrag) && !s->GetReadOnly()) {
      FMouseState = 2;
    } else {
      s->SetSelectionMode(smNone);
      FMouseState = 1;
      FMouseAnchor = Shift.Contains(ssShift) ? anchor : pos;
      FLastMousePos = pos;
      if (Shift.Contains(ssShift)) {
        s->SelectTo(IsAltDown() ? smBlock : smStream, FMouseAnchor.X, FMouseAnchor.Y, pos.X, pos.Y);
        Invalidate();
      }
    }
    // The timer repeats the step every 30 ms, so selecting or dragging goes on while the pointer
    // rests outside the window and sends no moves. EndSelection stops it.
    if (HandleAllocated()) SetTimer(Handle(), AutoScrollTimer, 30, nullptr);
  }
  // Remembered so that a link opens only when both press and release fall on an address.
  FMouseDownOnUrl = IsUrlAt(X, Y);
  TDCCustomControl::MouseDown(Button, Shift, X, Y);
}

// Shared by the timer and MouseMove. It asks for the pointer's position itself, as a timer message
// carries none, and does nothing once the caret is already there.
void TCustomDCMemo::AutoScrollStep() {
  if (FMouseState != 1 && FMouseState != 2) return;
  TCustomMemoSource* s = Source();
  TPoint screen;
  GetCursorPos(&screen);
  TPoint client = ScreenToClient(screen);
  TPoint pos = MouseTextPos(client.X, client.Y);
  if (pos.X == s->CaretX() && pos.Y == s->CaretY()) return;
  if (FMouseState == 1) {
    FLastMousePos = pos;
    // Alt is read at each step, so pressing or releasing it midway switches between block and
    // stream selection from the same anchor.
    s->SelectTo(IsAltDown() ? smBlock : smStream, FMouseAnchor.X, FMouseAnchor.Y, pos.X, pos.Y);
  } else {
    s->SetCaretKeepingSelection(pos.X, pos.Y);
    // The shape shows what a release would do: inside the selection nothing is dropped, outside it
    // the text is.
    if (Screen) Screen->SetCursor(s->IsCaretInSelection() ? TCursor(crDrag) : DragCursor());
  }
}

void TCustomDCMemo::MouseMove(TShiftState Shift, int X, int Y) {
  if (FMouseState == 1 || FMouseState == 2) AutoScrollStep();
  else UpdateUrlCursor(X, Y);
  TDCCustomControl::MouseMove(Shift, X, Y);
}

void TCustomDCMemo::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomMemoSource* s = Source();
  // Each case leaves FMouseState at 0, which the link test below relies on. EndSelection does this
  // for states 1 and 2.
  if (Button == mbLeft) switch (FMouseState) {
      case 0: s->SetSelectionMode(smNone); break;
      case 1:
        EndSelection();
        if (!s->HasSelection()) s->SetSelectionMode(smNone);
        break;
      case 2:
        EndSelection();
        // The caret has followed the pointer, so it marks the drop point. Still inside the block
        // means a simple click, which clears the selection; otherwise the text moves, or is copied
        // with Ctrl.
        if (s->IsCaretInSelection()) s->SetSelectionMode(smNone);
        else DropSelection(Shift.Contains(ssCtrl));
        break;
      case 3: FMouseState = 0; break;
    }
  // The flags are copied and cleared before any handler runs, so the early return for a link
  // leaves nothing set for the next release.
  bool gutter = FMouseDownInGutter;
  bool onUrl = FMouseDownOnUrl;
  FMouseDownInGutter = FMouseDownOnUrl = false;
  if (Button == mbLeft && FMouseState == 0 && onUrl && s->HighlightUrls() && !s->HasSelection()) {
    String word = UrlWordAt(X, Y);
    if (!word.empty() && IsURL(word)) {
      if (IsMailAddress(word) && UpperCase(word).find("MAILTO:") == String::npos) word = "mailto:" + word;
      DoJumpToUrl(word);
      // Opening a link ends the release here: neither the inherited MouseUp nor the gutter click
      // follows.
      return;
    }
  }
  TDCCustomControl::MouseUp(Button, Shift, X, Y);
  if (gutter && X >= 0 && X < GetGutterWidth()) {
    // The shift state of a release no longer holds the button that came up, so it is added back
    // for the click handler.
    Shift.Include(Button == mbLeft ? ssLeft : Button == mbRight ? ssRight : ssMiddle);
    Integer first = 0, row = Y >= 0 ? RowAt(Y) : FTopLine - 1;
    // With word wrap on, a row may be a continuation, so it is mapped to its text line. A negative
    // row, possible above the first line, is passed on unmapped.
    Integer line = FWordWrap && row >= 0 ? RowLine(row, first) : row;
    DoClickGutter(line, GutterImageAt(line, X), Shift);
  }
}

// Ends states 1 and 2 only and never touches the selection itself; the callers decide what becomes
// of it. State 3 is left for MouseUp.
void TCustomDCMemo::EndSelection() {
  if (FMouseState != 1 && FMouseState != 2) return;
  if (Screen) Screen->SetCursor(crDefault);
  if (HandleAllocated()) KillTimer(Handle(), AutoScrollTimer);
  FHint->HideHint();
  FMouseState = 0;
}

// Moves or copies the block to the caret and returns false when the caret lies within it. Plain
// text goes straight through the source, while the RTF route exports, deletes and inserts again.
bool TCustomDCMemo::DropSelection(bool Copy) {
  TCustomMemoSource* s = Source();
  if (s->IsCaretInSelection()) return false;
  if (FClipboardType != cbRtf || !TakesRtf()) return Copy ? s->CopyBlockToCaret() : s->MoveBlockToCaret();
  // Through RTF, as a paste would bring it.
  TMemoryStream rtf;
  // The export must come before the delete, which would leave nothing to write.
  ExportRtf(&rtf, true);
  rtf.SetPosition(0);
  // The flag belongs to the class, not to this memo, so the value for this insert is temporary and
  // is put back on both paths.
  Byte flag = TCustomMemoSource::ClipboardBlockFlag();
  TCustomMemoSource::SetClipboardBlockFlag(s->SelectionMode() == smStream ? 0 : 1);
  // A registered position is used because the delete can shift the drop point. Moving 3 characters
  // from the start of a line to column 10 of the same line has to insert at column 7.
  dcstring::TPosition* target = s->AddPosition(s->CaretX(), s->CaretY());
  // Groups the delete and the insert into one update; each way out needs its matching EndUpdate.
  s->BeginUpdate(urMoveCopyBlock);
  try {
    if (!Copy) s->DeleteSelection();
    s->SetCaret(target->X, target->Y);
    InsertRtf(&rtf);
  } catch (...) {
    s->EndUpdate();
    target->Free();
    TCustomMemoSource::SetClipboardBlockFlag(flag);
    throw;
  }
  s->EndUpdate();
  target->Free();
  TCustomMemoSource::SetClipboardBlockFlag(flag);
  return true;
}

// ---------------------------------------------------------------------------
// Timers and the pointer's shape

void TCustomDCMemo::WMTimer(TMessage& M) {
  if (M.WParam == AutoScrollTimer) {
    AutoScrollStep();
  } else if (M.WParam == HintTimer) {
    // A Windows timer repeats until killed, so this makes the hint fire once per start.
    KillTimer(Handle(), HintTimer);
    ShowHintPopup();
  }
  M.Result = 0;
}

// Returns true only when it has set the arrow, over the gutter or over selected text. False leaves
// the shape to the caller, as does an application-wide cursor or a mouse action in progress.
bool TCustomDCMemo::SetMouseCursor() {
  if (!Screen || Screen->Cursor() != crDefault || FMouseState != 0) return false;
  TPoint p;
  GetCursorPos(&p);
  p = ScreenToClient(p);
  bool arrow = p.X < GetTextLeft();
  if (!arrow) {
    TPoint t = ClientToText(p.X, p.Y);
    arrow = Source()->IsPointInSelection(t.X, t.Y);
  }
  if (!arrow) return false;
  ::SetCursor(Screen->Cursors(crArrow));
  return true;
}

// Acts only on entering or leaving a link. Saving the cursor on every move would overwrite
// FSavedCursor with the hand itself.
void TCustomDCMemo::UpdateUrlCursor(Integer X, Integer Y) {
  bool over = Source()->HighlightUrls() && IsUrlAt(X, Y);
  if (over == FOverUrl) return;
  if (over) {
    FSavedCursor = Cursor();
    FOverUrl = true;
    SetCursor(crMemoHandPoint);
  } else {
    RestoreUrlCursor();
  }
}

void TCustomDCMemo::RestoreUrlCursor() {
  if (!FOverUrl) return;
  FOverUrl = false;
  SetCursor(FSavedCursor);
  // Sets the shape at once, as Windows would otherwise wait for the next pointer message.
  if (Screen && HandleAllocated()) ::SetCursor(Screen->Cursors(FSavedCursor));
}

// ---------------------------------------------------------------------------
// The hint pop-up

void TCustomDCMemo::CancelHint() {
  FHint->HideHint();
  if (HandleAllocated()) KillTimer(Handle(), HintTimer);
}

// Gives up if the caret has left FPopupPos since the hint was asked for, or if DoHintPopup
// declines. FPopupType 1 shows the strings as a choice list, any other value shows the first one
// as a hint below the caret.
void TCustomDCMemo::ShowHintPopup() {
  TCustomMemoSource* s = Source();
  if (s->CaretX() != FPopupPos.X || s->CaretY() != FPopupPos.Y || !HandleAllocated()) return;
  FHintList->Clear();
  if (!DoHintPopup(FHintList)) return;
  if (FPopupType == 1) {
    OpenPopupList(FHintList, PopupHints, {lrLeftJustify});
    return;
  }
  TPoint p = TextToClient(s->CaretX(), s->CaretY());
  FHint->ShowHintAt(ClientToScreen(TPoint{p.X, p.Y + CaretRowHeight()}), FHintList->Strings(0));
}

void TCustomDCMemo::OpenPopupList(TStrings* Items, Byte Kind, const std::vector<TLeftRightAlign>& Columns) {
  if (!HandleAllocated() || Items->Count() == 0) return;
  // One list for the memo's life, opened again each time: it may be closed
  // from inside its own key handling.
  if (!FPopupList) {
    FPopupList = new TMemoPopupList(this);
    FPopupList->SetParent(this);
    FPopupList->OnSelect = TPopupSelectEvent(this, &TCustomDCMemo::PopupSelected);
  }
  FPopupList->Columns()->Clear();
  // The list gets one column per alignment passed in: one for hints, two for templates.
  for (TLeftRightAlign a : Columns) FPopupList->Columns()->Add()->SetAlignment(a);
  FPopupList->Font()->Assign(FTemplateFont);
  // PopupSelected later applies the chosen index to FHintList or FTemplateList, not to this list,
  // so their order must not change while it is open.
  FPopupList->Items()->Assign(Items);
  FPopupKind = Kind;
  TCustomMemoSource* s = Source();
  TPoint p = TextToClient(s->CaretX(), s->CaretY());
  TPoint screen = ClientToScreen(TPoint{p.X, p.Y + CaretRowHeight()});
  FPopupList->Open(screen.X, screen.Y);
}

void TCustomDCMemo::ClosePopupList() {
  if (PopupListVisible()) FPopupList->CloseUp(false);
}

// Takes the kind and clears it before acting, so it is already reset if the insertion below opens
// another list. A negative index means that nothing was chosen.
void TCustomDCMemo::PopupSelected(TObject*, Integer Index) {
  Byte kind = FPopupKind;
  FPopupKind = 0;
  if (Index < 0) return;
  if (kind == PopupHints && Index < FHintList->Count()) {
    ChooseHint(FHintList->Strings(Index));
  } else if (kind == PopupTemplates && Index < FTemplateList->Count()) {
    TCustomMemoSource* s = Source();
    // The word the list was opened for, and what was typed since, gives way.
    if (s->CaretY() == FPopupPos.Y && s->CaretX() > FPopupPos.X)
      s->SelectRange(smStream, FPopupPos.X, FPopupPos.Y, s->CaretX(), s->CaretY());
    // Each entry's object slot holds the template's index as a number, not a pointer, because a
    // row's place in the list need not be its place among the templates.
    InsertTemplate(static_cast<Integer>(reinterpret_cast<NativeInt>(FTemplateList->Objects(Index))));
  }
}

void TCustomDCMemo::ChooseHint(const String& Item) {
  TCustomMemoSource* s = Source();
  s->BeginUpdate(urInsertText);
  try {
    // Counts what was typed since the list opened: opened at column 4 with the caret now at 7, 3
    // characters are replaced. On another line, or left of the start, nothing is deleted.
    Integer typed = s->CaretY() == FPopupPos.Y ? s->CaretX() - FPopupPos.X : 0;
    s->SetCaret(FPopupPos.X, FPopupPos.Y);
    if (typed > 0) s->DeleteChars(typed);
    String text = Item;
    // The handler receives the text by reference and may change it, so the caret is placed by the
    // length left afterwards.
    DoHintInsert(text);
    s->InsertText(text);
    s->SetCaret(FPopupPos.X + static_cast<Integer>(text.size()), FPopupPos.Y);
    s->SetSelectionMode(smNone);
  } catch (...) {
    s->EndUpdate();
    throw;
  }
  s->EndUpdate();
}

// Lets the memo act on the key first, then closes the list if that took the caret out of the word.
void TCustomDCMemo::PopupListKey(TMessage& M) {
  Perform(M.Msg, M.WParam, M.LParam);
  CheckPopupPosition();
}

void TCustomDCMemo::PopupListChar(char Ch) {
  if (Ch == ' ') {
    FPopupList->CloseUp(true);
    return;
  }
  // The dot chooses the current item and is then typed behind it, so member access can continue
  // without another key.
  if (Ch == '.') {
    FPopupList->CloseUp(true);
    Perform(WM_CHAR, WPARAM(static_cast<unsigned char>(Ch)), 0);
    return;
  }
  // The cast through unsigned char keeps characters above 127 from being sign-extended into a huge
  // key value.
  Perform(WM_CHAR, WPARAM(static_cast<unsigned char>(Ch)), 0);
  // Handling the character may have closed the list, and so may the position check, hence the test
  // after each.
  if (!PopupListVisible()) return;
  CheckPopupPosition();
  if (!PopupListVisible() || FPopupKind != PopupHints) return;
  TCustomMemoSource* s = Source();
  String typed = s->LineText(s->CaretY());
  // Cuts out the text between the list's start and the caret: in "Form1.Cap" with the start at 6
  // and the caret at 9, this is "Cap". The start is capped at the line's length because substr
  // throws beyond it.
  typed = typed.substr(std::min<size_t>(typed.size(), static_cast<size_t>(FPopupPos.X)),
                       static_cast<size_t>(std::max(s->CaretX() - FPopupPos.X, 0)));
  // Starting from -1 searches the whole list for the first item with this prefix, ignoring case.
  // Without a match the selection is cleared.
  LRESULT found = SendMessage(FPopupList->Handle(), LB_FINDSTRING, WPARAM(-1), LPARAM(typed.c_str()));
  FPopupList->SetItemIndex(found == LB_ERR ? -1 : static_cast<Integer>(found));
}

// The list lives only while the caret stays on the line where it opened and not left of the start;
// PopupSelected and ChooseHint replace text on that basis.
void TCustomDCMemo::CheckPopupPosition() {
  if (!PopupListVisible()) return;
  TCustomMemoSource* s = Source();
  if (s->CaretY() != FPopupPos.Y || s->CaretX() < FPopupPos.X) FPopupList->CloseUp(false);
}

// ---------------------------------------------------------------------------
// Code templates

void TCustomDCMemo::InsertCodeTemplate() {
  TCustomMemoSource* s = Source();
  if (SameText(s->TemplatesType(), "None")) return;
  ClosePopupList();
  SelectWordAtCursor();
  String name;
  // Only a selection within one line can name a template; otherwise the name stays empty.
  if (s->HasSelection() && s->BlockBeginY() == s->BlockEndY()) name = Trim(s->SelectedLines()->Strings(0));
  Integer exact = s->FillTemplateList(FTemplateList, name);
  // An exact match is inserted at once, and InsertTemplate replaces the word that is still
  // selected.
  if (exact >= 0) {
    InsertTemplate(exact);
    return;
  }
  // Records the word's start rather than the caret, so that PopupSelected can replace the whole
  // word later. It must be read before the selection is cleared.
  FPopupPos = s->HasSelection() ? TPoint{s->BlockBeginX(), s->BlockBeginY()} : TPoint{s->CaretX(), s->CaretY()};
  // Typing goes on while the list shows: the word stays until a template takes its place.
  s->SetSelectionMode(smNone);
  OpenPopupList(FTemplateList, PopupTemplates, {lrLeftJustify, lrLeftJustify});
}

// Replaces the selection with the template's code. A bad index or a read-only source leaves the
// text untouched.
void TCustomDCMemo::InsertTemplate(Integer Index) {
  TCustomMemoSource* s = Source();
  TMemoCodeTemplates* templates = s->CodeTemplates();
  if (Index < 0 || Index >= templates->Count() || s->GetReadOnly()) return;
  TStringList lines;
  // Works on a copy, as the handler, the indenting and the removal of the caret mark all change
  // the lines.
  lines.Assign(templates->Items(Index)->Code());
  s->BeginUpdate(urInsertLine);
  try {
    if (s->HasSelection()) s->DeleteSelection();
    s->SetSelectionMode(smNone);
    DoTemplateInsert(&lines);
    // Read after the delete, which may have moved the caret.
    Integer x = s->CaretX(), y = s->CaretY();
    // Lines after the first are indented to the insertion column; the first already starts there.
    for (Integer i = 1; i < lines.Count(); i++) lines.SetStrings(i, Spaces(x) + lines.Strings(i));
    TPoint caret{x, y};
    for (Integer i = 0; i < lines.Count(); i++) {
      String line = lines.Strings(i);
      // The first bar in the template marks where the caret goes and is removed; later bars stay
      // as text. Without one the caret returns to the start of the insertion.
      size_t bar = line.find('|');
      if (bar == String::npos) continue;
      lines.SetStrings(i, line.erase(bar, 1));
      caret = TPoint{(i == 0 ? x : 0) + static_cast<Integer>(bar), y + i};
      break;
    }
    s->InsertBlock(&lines, false);
    s->SetSelectionMode(smNone);
    s->SetCaret(caret.X, caret.Y);
  } catch (...) {
    s->EndUpdate();
    throw;
  }
  s->EndUpdate();
}
