// The memo's keyboard: its own commands, the five key mappings that bind
// keys to them and to the source's commands, and the unit's start-up.
#include "codeedit/dcmemo.h"

#include "platform/Clipbrd.h"
#include "platform/Resources.h"
#include "platform/SysUtils.h"
#include "platform/WinApi.h"
#include "toolkit/dcconsts.h"

#include <functional>

// ---------------------------------------------------------------------------
// Memo commands

Integer TCustomDCMemo::PageDelta(bool Down) {
  // With rows of one height a page is simply the number of visible rows, and nothing is scrolled
  // here.
  if (FUseMonoFont) return Down ? VisibleLineCount() : -VisibleLineCount();
  // Rows of their own heights: the row one window height below (above) the
  // top is found, the view scrolls to the row before (after) it.
  Integer ch = ClientHeight();
  // With top row 10 and row 30 one window height lower, the delta is 30 - 1 - 10 = 19, so one row
  // of the old page stays in view. The limits 1 and -1 keep paging moving when a single row fills
  // the window. This branch also scrolls, so the function should be called just once for each page
  // move.
  Integer delta = Down ? std::max(RowAt(ch) - 1 - FTopLine, 1) : std::min(RowAt(-ch) + 1 - FTopLine, -1);
  ScrollLines(delta);
  return delta;
}

void TCustomDCMemo::PageUp() { Source()->MoveCaret(PageDelta(false), 0); }

void TCustomDCMemo::PageDown() { Source()->MoveCaret(PageDelta(true), 0); }

void TCustomDCMemo::PageTop() {
  TCustomMemoSource* s = Source();
  // FTopLine counts rows on screen while the caret lives in text lines, so the row is converted
  // first. The caret keeps its column.
  s->SetCaret(s->CaretX(), VisualToLogical(TPoint{0, FTopLine}).Y);
}

void TCustomDCMemo::PageBottom() {
  TCustomMemoSource* s = Source();
  Integer top = VisualToLogical(TPoint{0, FTopLine}).Y;
  // The last visible row: top row 10 with 20 visible rows gives row 29, which is then converted to
  // a text line.
  Integer line = VisualToLogical(TPoint{0, FTopLine + VisibleLineCount() - 1}).Y;
  if (!s->Options().Contains(soBeyondFileEnd)) line = std::min(line, std::max(s->LineCount() - 1, 0));
  s->SetCaret(s->CaretX(), std::max(line, top));
}

void TCustomDCMemo::LineHome() {
  // With the caret hidden there is no position to show, so the key scrolls the view to the left
  // edge and leaves caret and selection alone.
  if (FHideCaret) {
    SetLeftColumn(0);
    return;
  }
  TCustomMemoSource* s = Source();
  s->LineStart();
  // A plain move drops the selection unless blocks are persistent. The selecting keys do not come
  // through here; they call the source's LineStart within SelectMove.
  if (!s->Options().Contains(soPersistentBlocks)) s->SetSelectionMode(smNone);
}

void TCustomDCMemo::LineEnd() {
  TCustomMemoSource* s = Source();
  s->LineEnd();
  if (!s->Options().Contains(soPersistentBlocks)) s->SetSelectionMode(smNone);
}

void TCustomDCMemo::ScrollLineUp() { ScrollLines(-1); }

void TCustomDCMemo::ScrollLineDown() { ScrollLines(1); }

void TCustomDCMemo::CenterCaretLine() {
  TCustomMemoSource* s = Source();
  // Half a window is put above the caret's row: row 50 with 20 visible rows makes row 40 the top.
  // Near the start, row 5 would give -5, which becomes 0 below.
  Integer top = LogicalToVisual(TPoint{s->CaretX(), s->CaretY()}).Y - VisibleLineCount() / 2;
  SetTopLine(top < 1 ? 0 : top);
}

void TCustomDCMemo::GoToLineDialog() {
  TCustomMemoSource* s = Source();
  // Users count lines from 1 and the caret from 0. The variable offers the current line in the
  // dialog and takes the answer back.
  Integer line = s->CaretY() + 1;
  if (!InputLineNumber(DCMessage(SDCGoToLineNumber), DCMessage(SDCEnterNewLineNumber), 0, line, OnCreateDialog)) return;
  if (line < 1) return;
  if (!s->Options().Contains(soBeyondFileEnd)) line = std::min(line, std::max(s->LineCount(), 1));
  s->SetCaret(0, line - 1);
  CenterCaretLine();
}

void TCustomDCMemo::Cancel() {
  // Does something only while a mouse action is under way: the selection is closed first, then the
  // state is reset and the mouse released.
  if (FMouseState != 0) {
    EndSelection();
    FMouseState = 0;
    if (MouseCapture()) SetMouseCapture(false);
  }
}

void TCustomDCMemo::ClearAllBindings() { KeyList()->Clear(); }

void TCustomDCMemo::ToggleBookmark(Integer N) { Source()->ToggleBookmark(N); }

void TCustomDCMemo::GoToBookmark(Integer N) { Source()->GotoBookmark(N); }

void TCustomDCMemo::FindDialog() { Source()->ShowSearchDialog(); }

void TCustomDCMemo::ReplaceDialog() { Source()->ShowReplaceDialog(); }

void TCustomDCMemo::SearchAgain() { Source()->SearchNext(); }

void TCustomDCMemo::SearchAgainReverse() {
  // The search options are shared with the ordinary search, so the direction is turned for this
  // one call and put back even when the search throws. Otherwise the next SearchAgain would run
  // the wrong way.
  TSearchOptions* o = GetSearchOptions();
  dcstring::TSearchDirection was = o->Direction;
  o->Direction = was == sdForward ? sdBackward : sdForward;
  try {
    Source()->SearchNext();
  } catch (...) {
    o->Direction = was;
    throw;
  }
  o->Direction = was;
}

void TCustomDCMemo::ToggleCaseSensitive() { Source()->ToggleCaseSensitive(); }

void TCustomDCMemo::ToggleRegularExpr() { Source()->ToggleRegularExpr(); }

// ---------------------------------------------------------------------------
// Key mappings

namespace {

constexpr TDCShiftState Sh = dcssShift, Al = dcssAlt, Ct = dcssCtrl;
constexpr Word VK_KEYCODE60 = 60, VK_KEYCODE62 = 62, VK_KEYCODE91 = 91, VK_KEYCODE93 = 93;

// Fills a memo's binding list; source commands are bound to the working source.
class TBinder {
public:
  // Control must be a TCustomDCMemo, as the cast is unchecked. The source is read once here, so
  // commands made from S keep the source that was current when the mapping ran, whereas memo
  // commands ask for Source() when they run.
  explicit TBinder(TObject* Control)
      : M(static_cast<TCustomDCMemo*>(Control)), S(M->Source()), L(M->KeyList()) {}

  using TMemoCmd = void (TCustomDCMemo::*)();
  using TSourceCmd = void (TCustomMemoSource::*)();
  TKeyCommand m(TMemoCmd F) { return TKeyCommand(M, F); }
  TKeyCommand s(TSourceCmd F) { return TKeyCommand(S, F); }
  static TKeyCommand fn(std::function<void()> F) { return TKeyCommand(std::move(F)); }

  // In state 0 only, in any state, with explicit states, and a prefix key.
  void key(Word K, TDCShiftState Shift, const TKeyCommand& C) { L->AddKey(K, Shift, C); }
  void any(Word K, TDCShiftState Shift, const TKeyCommand& C) { L->AddKeyAnyState(K, Shift, C); }
  void bind(Word K, TDCShiftState Shift, const TKeyCommand& C, Byte State, Byte Next) {
    L->AddBinding(K, Shift, C, State, Next);
  }
  // The empty command only moves the key list from state 0 to Next, where the second key of the
  // sequence is looked up.
  void prefix(Word K, TDCShiftState Shift, Byte Next) { L->AddBinding(K, Shift, TKeyCommand(), 0, Next); }
  // The command with and without Ctrl, in State.
  void both(Word K, const TKeyCommand& C, Byte State) {
    // The second key works whether or not Ctrl is still held, so Ctrl+K B and Ctrl+K Ctrl+B do the
    // same. State 0 afterwards ends the sequence.
    bind(K, 0, C, State, 0);
    bind(K, Ct, C, State, 0);
  }

  // Selecting moves: Mode is smStream or smBlock.
  TKeyCommand sel(Byte Mode, std::function<void()> Move) {
    // The pointer is copied so that the lambda does not capture this: the binder is a local of the
    // mapping function and is gone by the time a key is pressed. The capture lists below copy
    // their pointers for the same reason.
    TCustomMemoSource* src = S;
    return fn([src, Mode, Move] { src->SelectMove(Mode, Move); });
  }
  std::function<void()> up() { return [s = S] { s->LineUp(); }; }
  std::function<void()> down() { return [s = S] { s->LineDown(); }; }
  std::function<void()> left() { return [s = S] { s->CharLeft(); }; }
  std::function<void()> right() { return [s = S] { s->CharRight(); }; }
  std::function<void()> home() { return [s = S] { s->LineStart(); }; }
  std::function<void()> end() { return [s = S] { s->LineEnd(); }; }
  // PageDelta is called when the key is pressed, not while binding, since the page depends on the
  // rows then in view and the call may scroll them.
  std::function<void()> pageUp() { return [m = M, s = S] { s->MoveCaret(m->PageDelta(false), 0); }; }
  std::function<void()> pageDown() { return [m = M, s = S] { s->MoveCaret(m->PageDelta(true), 0); }; }
  std::function<void()> pageTop() { return [m = M] { m->PageTop(); }; }
  std::function<void()> pageBottom() { return [m = M] { m->PageBottom(); }; }
  std::function<void()> textBegin() { return [s = S] { s->TextStart(); }; }
  std::function<void()> textEnd() { return [s = S] { s->TextEnd(); }; }
  std::function<void()> wordLeft() { return [s = S] { s->WordLeft(); }; }
  std::function<void()> wordRight() { return [s = S] { s->WordRight(); }; }

  TKeyCommand selectWord() {
    // The word type is asked for at each key press, so a later change of it needs no new binding.
    return fn([m = M, s = S] { s->SelectWord(m->WordSelectionType()); });
  }
  TKeyCommand moveBlock() {
    return fn([s = S] { s->MoveBlockToCaret(); });
  }
  TKeyCommand matchBracket(int Which) {
    // The sign picks the direction: negative searches backward, positive forward, and 0 leaves the
    // choice to MatchBracket.
    return fn([s = S, Which] {
      if (Which < 0) s->MatchBracketBackward();
      else if (Which > 0) s->MatchBracketForward();
      else s->MatchBracket();
    });
  }
  // Bookmark N (1..9, 10 for the digit 0).
  TKeyCommand toggleBookmark(Integer N) {
    return fn([m = M, N] { m->ToggleBookmark(N); });
  }
  TKeyCommand goToBookmark(Integer N) {
    return fn([m = M, N] { m->GoToBookmark(N); });
  }
  static Integer BookmarkOf(char Digit) { return Digit == '0' ? 10 : Digit - '0'; }

  TCustomDCMemo* M;
  TCustomMemoSource* S;
  TKeyList* L;
};

using M_ = TCustomDCMemo;
using S_ = TCustomMemoSource;

// The moving keys are bound for any state, so they still work after a prefix key; the editing keys
// below answer in state 0 only.
void BasicKeys(TBinder& b) {
  b.any(VK_UP, 0, b.m(&M_::MoveUp));
  b.any(VK_DOWN, 0, b.m(&M_::MoveDown));
  b.any(VK_LEFT, 0, b.m(&M_::MoveLeft));
  b.any(VK_RIGHT, 0, b.m(&M_::MoveRight));
  b.any(VK_PRIOR, 0, b.m(&M_::PageUp));
  b.any(VK_NEXT, 0, b.m(&M_::PageDown));
  b.key(VK_DELETE, 0, b.s(&S_::DeleteKey));
  b.key(VK_BACK, 0, b.s(&S_::Backspace));
  b.key(VK_BACK, Sh, b.s(&S_::Backspace));
  b.key(VK_RETURN, Sh, b.s(&S_::NewLine));
  b.key(VK_RETURN, 0, b.s(&S_::NewLine));
  b.key(VK_ESCAPE, 0, b.m(&M_::Cancel));
  b.key(VK_TAB, 0, b.s(&S_::Tab));
  b.key(VK_TAB, Sh, b.s(&S_::BackTab));
  b.key(VK_LEFT, Ct, b.s(&S_::WordLeft));
  b.key(VK_RIGHT, Ct, b.s(&S_::WordRight));
  // Letters and digits are written as characters because the Windows virtual key codes of A to Z
  // and 0 to 9 equal them. Letters must be uppercase, since a lowercase code names a different
  // key.
  b.key('J', Ct, b.m(&M_::InsertCodeTemplate));
}

void SelectionKeys(TBinder& b) {
  for (Byte mode : {smStream, smBlock}) {
    // Shift selects a stream and Shift with Alt a block; the rest of the loop binds the same moves
    // for both modes.
    TDCShiftState sh = mode == smStream ? Sh : Sh | Al;
    b.key(VK_DOWN, sh, b.sel(mode, b.down()));
    b.key(VK_UP, sh, b.sel(mode, b.up()));
    b.key(VK_LEFT, sh, b.sel(mode, b.left()));
    b.key(VK_RIGHT, sh, b.sel(mode, b.right()));
    b.key(VK_HOME, sh, b.sel(mode, b.home()));
    b.key(VK_END, sh, b.sel(mode, b.end()));
    b.key(VK_PRIOR, sh, b.sel(mode, b.pageUp()));
    b.key(VK_NEXT, sh, b.sel(mode, b.pageDown()));
    bool stream = mode == smStream;
    // With Ctrl added the two modes trade targets: in a stream the page keys go to the edges of
    // the window and Home and End to the ends of the text, in a block it is the other way round.
    b.key(VK_PRIOR, sh | Ct, b.sel(mode, stream ? b.pageTop() : b.textBegin()));
    b.key(VK_NEXT, sh | Ct, b.sel(mode, stream ? b.pageBottom() : b.textEnd()));
    b.key(VK_HOME, sh | Ct, b.sel(mode, stream ? b.textBegin() : b.pageTop()));
    b.key(VK_END, sh | Ct, b.sel(mode, stream ? b.textEnd() : b.pageBottom()));
    b.key(VK_LEFT, sh | Ct, b.sel(mode, b.wordLeft()));
    b.key(VK_RIGHT, sh | Ct, b.sel(mode, b.wordRight()));
  }
}

void BlockCommands(TBinder& b) {
  // The state numbers are shared by all mappings: 1 follows Ctrl+K, 2 Ctrl+Q, 3 Alt+J, 4 Ctrl+X
  // and 5 Ctrl+O, while 6 and 7 are the mark modes and 8 a first Home or End. A new sequence needs
  // a number of its own, or its second keys mix with those of another prefix.
  b.prefix('K', Ct, 1);
  b.prefix('Q', Ct, 2);
  b.both('B', b.s(&S_::SetBlockBeginAtCaret), 1);
  b.both('K', b.s(&S_::SetBlockEndAtCaret), 1);
  b.both('C', b.s(&S_::DuplicateSelection), 1);
  b.both('V', b.moveBlock(), 1);
  b.both('Y', b.s(&S_::DeleteSelection), 1);
  b.both('I', b.s(&S_::IndentBlock), 1);
  b.both('U', b.s(&S_::UnindentBlock), 1);
  b.both('L', b.s(&S_::SelectLine), 1);
  b.both('T', b.selectWord(), 1);
  b.both('N', b.s(&S_::UpperCaseBlock), 1);
  b.both('O', b.s(&S_::LowerCaseBlock), 1);
  b.both('E', b.s(&S_::LowerCaseWord), 1);
  b.both('F', b.s(&S_::UpperCaseWord), 1);
}

void QuickCommands(TBinder& b) {
  // Bound here as well as in the other groups, so that a mapping can use this group alone.
  b.prefix('Q', Ct, 2);
  // Unlike the block commands, these want Ctrl held for the second key as well: Ctrl+Q Ctrl+B is
  // bound here, Ctrl+Q B is not.
  b.bind('B', Ct, b.s(&S_::CaretToBlockBegin), 2, 0);
  b.bind('K', Ct, b.s(&S_::CaretToBlockEnd), 2, 0);
  b.bind('R', Ct, b.s(&S_::TextStart), 2, 0);
  b.bind('C', Ct, b.s(&S_::TextEnd), 2, 0);
  b.bind('S', Ct, b.m(&M_::LineHome), 2, 0);
  b.bind('D', Ct, b.m(&M_::LineEnd), 2, 0);
  b.bind('E', Ct, b.m(&M_::PageTop), 2, 0);
  b.bind('T', Ct, b.m(&M_::PageTop), 2, 0);
  b.bind('U', Ct, b.m(&M_::PageBottom), 2, 0);
  b.bind('X', Ct, b.m(&M_::PageBottom), 2, 0);
}

void BookmarkSequences(TBinder& b) {
  b.prefix('K', Ct, 1);
  b.prefix('Q', Ct, 2);
  for (char d = '0'; d <= '9'; d++) {
    Integer n = TBinder::BookmarkOf(d);
    // After Ctrl+K a digit toggles its bookmark, after Ctrl+Q it jumps there. Ctrl+Q with
    // Ctrl+Shift and the digit toggles too.
    b.both(d, b.toggleBookmark(n), 1);
    b.both(d, b.goToBookmark(n), 2);
    b.bind(d, Sh | Ct, b.toggleBookmark(n), 2, 0);
  }
}

void CommonEditingKeys(TBinder& b) {
  b.key(VK_DELETE, Sh, b.m(&M_::CutToClipboard));
  b.key(VK_DELETE, Ct, b.s(&S_::DeleteSelection));
  b.key(VK_INSERT, Sh, b.m(&M_::PasteFromClipboard));
  b.key(VK_INSERT, Ct, b.m(&M_::CopyToClipboard));
  // Bound for any state, unlike most keys of this group, so Home and End also act after a prefix.
  b.any(VK_HOME, 0, b.m(&M_::LineHome));
  b.any(VK_END, 0, b.m(&M_::LineEnd));
  b.key(VK_BACK, Ct, b.s(&S_::DeleteToWordStart));
  b.key(VK_BACK, Al, b.s(&S_::Undo));
  b.key(VK_BACK, Sh | Al, b.s(&S_::Redo));
  b.key(VK_INSERT, 0, b.s(&S_::ToggleOverwriteMode));
  b.key('A', Ct, b.s(&S_::SelectAll));
  b.key('G', Sh | Ct, b.s(&S_::InsertGuid));
  b.prefix('Q', Ct, 2);
  b.bind('A', Ct, b.m(&M_::ReplaceDialog), 2, 0);
  b.bind('F', Ct, b.m(&M_::FindDialog), 2, 0);
  b.bind('Y', Ct, b.s(&S_::DeleteToLineEnd), 2, 0);
  // Opens state 5, in which Ctrl+G and Ctrl+L are bound below.
  b.prefix('O', Ct, 5);
  b.bind('G', Ct, b.m(&M_::GoToLineDialog), 5, 0);
  b.bind('L', Ct, b.s(&S_::SelectLine), 5, 0);
  b.key('Q', Al | Ct, b.s(&S_::QuoteBlock));
  // The key that types "[" on the keyboard in use.
  b.key(LOBYTE(VkKeyScan('[')), Ct, b.matchBracket(0));
}

// The caller chooses the shift states: DefaultMapping passes Ctrl and Ctrl+Shift, so Ctrl+3 jumps
// to bookmark 3, Ctrl+Shift+3 toggles it, and Ctrl+0 stands for bookmark 10.
void DigitsBookmarks(TBinder& b, TDCShiftState GoTo, TDCShiftState Toggle) {
  for (char d = '0'; d <= '9'; d++) {
    Integer n = TBinder::BookmarkOf(d);
    b.key(d, GoTo, b.goToBookmark(n));
    b.key(d, Toggle, b.toggleBookmark(n));
  }
}

void DefaultMapping(TObject* Control) {
  TBinder b(Control);
  b.key('X', Ct, b.m(&M_::CutToClipboard));
  b.key('V', Ct, b.m(&M_::PasteFromClipboard));
  b.key('C', Ct, b.m(&M_::CopyToClipboard));
  // F3, Ctrl+E and Ctrl+L all repeat the search in the direction set in the search options.
  b.key(VK_F3, 0, b.m(&M_::SearchAgain));
  b.key('E', Ct, b.m(&M_::SearchAgain));
  b.key('L', Ct, b.m(&M_::SearchAgain));
  b.key('F', Ct, b.m(&M_::FindDialog));
  b.key('R', Ct, b.m(&M_::ReplaceDialog));
  b.any(VK_HOME, Ct, b.s(&S_::TextStart));
  b.any(VK_END, Ct, b.s(&S_::TextEnd));
  b.any(VK_PRIOR, Ct, b.m(&M_::PageTop));
  b.any(VK_NEXT, Ct, b.m(&M_::PageBottom));
  b.key(VK_DOWN, Ct, b.m(&M_::ScrollLineDown));
  b.key(VK_UP, Ct, b.m(&M_::ScrollLineUp));
  b.key('Z', Ct, b.s(&S_::Undo));
  b.key('Z', Sh | Ct, b.s(&S_::Redo));
  b.key('A', Ct, b.s(&S_::SelectAll));
  b.key('Y', Ct, b.s(&S_::DeleteLine));
  b.key('Y', Sh | Ct, b.s(&S_::DeleteToLineEnd));
  b.key('I', Ct, b.s(&S_::Tab));
  b.key('N', Ct, b.s(&S_::OpenLine));
  b.key('T', Ct, b.s(&S_::DeleteWord));
  b.key('I', Sh | Ct, b.s(&S_::IndentBlock));
  b.key('U', Sh | Ct, b.s(&S_::UnindentBlock));
  // These direct digit keys come in addition to the two-key sequences that BookmarkSequences adds
  // below.
  DigitsBookmarks(b, Ct, Sh | Ct);
  CommonEditingKeys(b);
  BasicKeys(b);
  SelectionKeys(b);
  BlockCommands(b);
  BookmarkSequences(b);
  QuickCommands(b);
}

void ClassicMapping(TObject* Control) {
  TBinder b(Control);
  b.key('A', Ct, b.s(&S_::WordLeft));
  b.key('F', Ct, b.s(&S_::WordRight));
  // E, X, S and D with Ctrl move up, down, left and right, matching their places on the keyboard.
  b.key('E', Ct, b.s(&S_::LineUp));
  // Ctrl+Z moves the caret in this mapping, so undo is reached through Alt+Backspace from
  // CommonEditingKeys.
  b.key('Z', Ct, b.s(&S_::LineUp));
  b.key('X', Ct, b.s(&S_::LineDown));
  b.key('S', Ct, b.s(&S_::CharLeft));
  b.key('D', Ct, b.s(&S_::CharRight));
  b.key('R', Ct, b.m(&M_::PageUp));
  b.key('C', Ct, b.m(&M_::PageBottom));
  b.key('W', Ct, b.m(&M_::PageDown));
  b.key('G', Ct, b.s(&S_::DeleteKey));
  b.key('H', Ct, b.s(&S_::Backspace));
  b.key(VK_BACK, Sh, b.s(&S_::Backspace));
  b.key('I', Ct, b.s(&S_::Tab));
  b.key('L', Ct, b.m(&M_::SearchAgain));
  b.key('S', Sh | Ct, b.m(&M_::SearchAgain));
  b.key('N', Ct, b.s(&S_::NewLine));
  b.key('T', Ct, b.s(&S_::DeleteWord));
  b.key('V', Ct, b.s(&S_::ToggleOverwriteMode));
  b.key('Y', Ct, b.s(&S_::DeleteLine));
  // The reverse of DefaultMapping: here Ctrl+Home and Ctrl+End stay within the window, while Ctrl
  // with the page keys goes to the ends of the text.
  b.any(VK_HOME, Ct, b.m(&M_::PageTop));
  b.any(VK_END, Ct, b.m(&M_::PageBottom));
  b.any(VK_PRIOR, Ct, b.s(&S_::TextStart));
  b.any(VK_NEXT, Ct, b.s(&S_::TextEnd));
  CommonEditingKeys(b);
  BasicKeys(b);
  SelectionKeys(b);
  BlockCommands(b);
  QuickCommands(b);
  BookmarkSequences(b);
}

void BriefMapping(TObject* Control) {
  TBinder b(Control);
  // These codes are the minus, plus and multiply keys of the numeric keypad; the keys of the main
  // block are not bound by them.
  b.key(VK_SUBTRACT, 0, b.s(&S_::DeleteSelection));
  b.key(VK_INSERT, 0, b.m(&M_::PasteFromClipboard));
  b.key(VK_ADD, 0, b.m(&M_::CopyToClipboard));
  b.key(VK_MULTIPLY, 0, b.s(&S_::Undo));
  // Selects from the caret to the end of the line, not the whole text as Ctrl+A does in
  // DefaultMapping.
  b.key('A', Ct, b.sel(smStream, b.end()));
  b.key('B', Ct, b.m(&M_::PageBottom));
  b.key('C', Ct, b.m(&M_::CenterCaretLine));
  b.key('D', Ct, b.m(&M_::PageDown));
  b.key('E', Ct, b.m(&M_::PageUp));
  b.key('K', Ct, b.s(&S_::DeleteToLineStart));
  b.key('M', Ct, b.s(&S_::NewLine));
  b.key('T', Ct, b.m(&M_::PageTop));
  b.key('U', Ct, b.s(&S_::Redo));
  b.key(VK_BACK, Ct, b.s(&S_::DeleteToWordStart));
  b.key(VK_RETURN, Ct, b.s(&S_::OpenLine));
  b.key('D', Al, b.s(&S_::DeleteLine));
  b.key('G', Al, b.m(&M_::GoToLineDialog));
  b.key('I', Al, b.s(&S_::ToggleOverwriteMode));
  b.key('K', Al, b.s(&S_::DeleteToLineEnd));
  b.key('U', Al, b.s(&S_::Undo));
  b.key(VK_BACK, Al, b.s(&S_::DeleteToWordEnd));
  // State 5 holds another command here than in CommonEditingKeys: Ctrl+O Ctrl+O toggles the case
  // of the block.
  b.prefix('O', Ct, 5);
  b.bind('O', Ct, b.s(&S_::ToggleCaseBlock), 5, 0);
  b.key(VK_F5, 0, b.m(&M_::FindDialog));
  b.key(VK_F5, Al, b.m(&M_::FindDialog));
  b.key('S', Al, b.m(&M_::FindDialog));
  b.key(VK_F6, 0, b.m(&M_::ReplaceDialog));
  b.key(VK_F6, Al, b.m(&M_::ReplaceDialog));
  b.key('T', Al, b.m(&M_::ReplaceDialog));
  b.key(VK_F5, Sh, b.m(&M_::SearchAgain));
  b.key('S', Ct, b.m(&M_::SearchAgain));
  // The reverse search flips the direction for this one search only, so Shift+F5 afterwards still
  // runs the way the options say.
  b.key(VK_F6, Sh, b.m(&M_::SearchAgainReverse));
  b.key(VK_F5, Ct, b.m(&M_::ToggleCaseSensitive));
  b.key(VK_F6, Ct, b.m(&M_::ToggleRegularExpr));
  b.any(VK_HOME, Sh, b.m(&M_::LineHome));
  b.any(VK_END, Sh, b.m(&M_::LineEnd));
  b.any(VK_HOME, Ct, b.m(&M_::PageTop));
  b.any(VK_END, Ct, b.m(&M_::PageBottom));
  b.any(VK_PRIOR, Ct, b.s(&S_::TextStart));
  b.any(VK_NEXT, Ct, b.s(&S_::TextEnd));
  for (char d = '0'; d <= '9'; d++) b.key(d, Al, b.toggleBookmark(TBinder::BookmarkOf(d)));
  // Alt+digit alone already toggles a bookmark, so jumping needs the prefix: Alt+J, then Alt+3,
  // goes to bookmark 3.
  b.prefix('J', Al, 3);
  for (char d = '0'; d <= '9'; d++) b.bind(d, Al, b.goToBookmark(TBinder::BookmarkOf(d)), 3, 0);
  // CommonEditingKeys is not used in this mapping: it gives Insert and Alt+Backspace to overwrite
  // mode and undo, while here they paste and delete to the word's end.
  BasicKeys(b);
  SelectionKeys(b);
  // Mark modes: the moving keys extend the mark until Esc.
  b.bind('A', Al, b.s(&S_::BeginStreamMark), 0, 6);
  b.bind('C', Al, b.s(&S_::BeginColumnMark), 0, 7);
  // The line is selected first and state 6 entered after it, so the following moves extend it as a
  // stream. Alt+M does the same with the rest of the line.
  b.bind('L', Al, b.s(&S_::SelectLine), 0, 6);
  b.bind('M', Al, b.sel(smStream, b.end()), 0, 6);
  for (Byte mode : {smStream, smBlock}) {
    // The state has to match the marks bound above: 6 extends a stream, 7 a block.
    Byte state = mode == smStream ? 6 : 7;
    // Next equals the current state, which keeps the mark mode on after each move; with 0 the
    // second arrow key would no longer extend the mark.
    b.bind(VK_UP, 0, b.sel(mode, b.up()), state, state);
    b.bind(VK_DOWN, 0, b.sel(mode, b.down()), state, state);
    b.bind(VK_LEFT, 0, b.sel(mode, b.left()), state, state);
    b.bind(VK_RIGHT, 0, b.sel(mode, b.right()), state, state);
    b.bind(VK_PRIOR, 0, b.sel(mode, b.pageUp()), state, state);
    b.bind(VK_NEXT, 0, b.sel(mode, b.pageDown()), state, state);
    b.bind(VK_HOME, 0, b.sel(mode, b.home()), state, state);
    b.bind(VK_END, 0, b.sel(mode, b.end()), state, state);
    // The one key of the loop that leads back to state 0, after which the moving keys move without
    // selecting.
    b.bind(VK_ESCAPE, 0, b.s(&S_::EndMark), state, 0);
  }
  // The first Home goes to the start of the line and enters state 8; a second one, found in state
  // 8 below, goes to the start of the text and returns to state 0. End works likewise, and since
  // both share the state, Home followed by End reaches the end of the text.
  b.bind(VK_HOME, 0, b.m(&M_::LineHome), 0, 8);
  b.bind(VK_END, 0, b.m(&M_::LineEnd), 0, 8);
  b.bind(VK_HOME, 0, b.s(&S_::TextStart), 8, 0);
  b.bind(VK_END, 0, b.s(&S_::TextEnd), 8, 0);
}

void EpsilonMapping(TObject* Control) {
  TBinder b(Control);
  b.key('Y', Ct, b.m(&M_::PasteFromClipboard));
  b.key('W', Al, b.m(&M_::CopyToClipboard));
  b.key('W', Ct, b.m(&M_::CutToClipboard));
  b.key('H', Ct, b.s(&S_::Backspace));
  b.key('H', Al | Ct, b.s(&S_::DeleteToWordStart));
  b.key(VK_BACK, Al, b.s(&S_::DeleteToWordStart));
  b.key('D', Ct, b.s(&S_::DeleteKey));
  b.key('D', Al, b.s(&S_::DeleteToWordEnd));
  b.key('C', Al, b.s(&S_::CapitalizeWord));
  b.key('M', Ct, b.s(&S_::NewLine));
  b.key('O', Ct, b.s(&S_::OpenLine));
  b.key('L', Al, b.s(&S_::LowerCaseWord));
  b.key('U', Al, b.s(&S_::UpperCaseWord));
  b.key('F', Al, b.s(&S_::WordRight));
  b.key('B', Al, b.s(&S_::WordLeft));
  // Ctrl+X is a prefix here and does not cut; Ctrl+W does that. Its second keys are bound in state
  // 4 and also need Ctrl.
  b.prefix('X', Ct, 4);
  b.bind('G', Ct, b.m(&M_::GoToLineDialog), 4, 0);
  b.bind('R', Ct, b.s(&S_::Redo), 4, 0);
  b.bind('U', Ct, b.s(&S_::Undo), 4, 0);
  // Empties the memo's whole key list, this sequence included, so no key of the mapping works
  // until bindings are added again.
  b.bind('0', Ct, b.m(&M_::ClearAllBindings), 4, 0);
  b.bind(VK_TAB, Ct, b.s(&S_::IndentBlock), 4, 0);
  b.key(VK_F10, Ct, b.s(&S_::Redo));
  b.key(VK_F9, Ct, b.s(&S_::Undo));
  b.key(VK_INSERT, 0, b.s(&S_::ToggleOverwriteMode));
  b.key('B', Ct, b.s(&S_::CharLeft));
  b.key('F', Ct, b.s(&S_::CharRight));
  b.key('A', Ct, b.m(&M_::LineHome));
  b.key('E', Ct, b.m(&M_::LineEnd));
  b.key('P', Ct, b.s(&S_::LineUp));
  b.key('N', Ct, b.s(&S_::LineDown));
  b.key('V', Ct, b.m(&M_::PageDown));
  b.key(VK_F6, Ct, b.m(&M_::PageDown));
  b.key(VK_F6, Sh | Ct, b.m(&M_::PageDown));
  b.key('V', Al, b.m(&M_::PageUp));
  b.key('Z', Al, b.m(&M_::ScrollLineDown));
  b.key('Z', Ct, b.m(&M_::ScrollLineUp));
  b.key('S', Al | Ct, b.m(&M_::FindDialog));
  b.key('5', Sh | Ct, b.m(&M_::FindDialog));
  b.key('R', Al | Ct, b.m(&M_::ReplaceDialog));
  b.key('7', Sh | Ct, b.m(&M_::ReplaceDialog));
  // Plain Home and End move to the edges of the window; the ends of a line are on Ctrl+A and
  // Ctrl+E.
  b.key(VK_HOME, 0, b.m(&M_::PageTop));
  b.key(VK_END, 0, b.m(&M_::PageBottom));
  b.key(VK_HOME, Ct, b.s(&S_::TextStart));
  b.key(VK_END, Ct, b.s(&S_::TextEnd));
  b.key(VK_SUBTRACT, Al, b.m(&M_::PageTop));
  b.key(VK_KEYCODE62, Al, b.s(&S_::TextEnd));
  b.key(VK_KEYCODE60, Al, b.s(&S_::TextStart));
  BasicKeys(b);
  SelectionKeys(b);
  // Neither BlockCommands nor QuickCommands is used here, so Ctrl+K and Ctrl+Q serve as prefixes
  // for the bookmark digits only.
  BookmarkSequences(b);
}

void VisualStudioMapping(TObject* Control) {
  TBinder b(Control);
  b.prefix('K', Ct, 1);
  b.prefix('Q', Ct, 2);
  // This mapping lists its editing keys itself and does not call CommonEditingKeys, so a key added
  // there does not appear here.
  b.key(VK_DELETE, Sh, b.m(&M_::CutToClipboard));
  b.key('X', Ct, b.m(&M_::CutToClipboard));
  b.key(VK_INSERT, Sh, b.m(&M_::PasteFromClipboard));
  b.key('V', Ct, b.m(&M_::PasteFromClipboard));
  b.key(VK_INSERT, Ct, b.m(&M_::CopyToClipboard));
  b.key('C', Ct, b.m(&M_::CopyToClipboard));
  b.key(VK_F3, 0, b.m(&M_::SearchAgain));
  b.key('I', Ct, b.m(&M_::SearchAgain));
  b.key('F', Ct, b.m(&M_::FindDialog));
  b.key(VK_F3, Al, b.m(&M_::FindDialog));
  b.key('G', Al, b.m(&M_::GoToLineDialog));
  b.key('H', Ct, b.m(&M_::ReplaceDialog));
  b.key('L', Ct, b.s(&S_::DeleteLine));
  b.key('Y', Ct, b.s(&S_::DeleteLine));
  b.key('T', Ct, b.s(&S_::DeleteToWordStart));
  b.key(VK_BACK, Ct, b.s(&S_::DeleteToWordStart));
  b.key('Y', Sh | Ct, b.s(&S_::DeleteToLineEnd));
  b.key('Z', Ct, b.s(&S_::Undo));
  b.key(VK_BACK, Al, b.s(&S_::Undo));
  b.key('Z', Sh | Ct, b.s(&S_::Redo));
  b.key(VK_BACK, Sh | Al, b.s(&S_::Redo));
  b.bind('E', Ct, b.s(&S_::LowerCaseBlock), 1, 0);
  b.bind('F', Ct, b.s(&S_::UpperCaseBlock), 1, 0);
  // After Ctrl+Q these second keys are taken without Ctrl, whereas CommonEditingKeys binds the
  // same three letters with it.
  b.bind('A', 0, b.m(&M_::ReplaceDialog), 2, 0);
  b.bind('F', 0, b.m(&M_::FindDialog), 2, 0);
  b.bind('Y', 0, b.s(&S_::DeleteToLineEnd), 2, 0);
  b.both(VK_KEYCODE91, b.matchBracket(1), 2);
  b.both(VK_KEYCODE93, b.matchBracket(-1), 2);
  b.key(VK_KEYCODE91, Al, b.matchBracket(1));
  b.key(VK_KEYCODE93, Al, b.matchBracket(-1));
  b.key(VK_INSERT, 0, b.s(&S_::ToggleOverwriteMode));
  b.key('I', Sh | Ct, b.s(&S_::IndentBlock));
  b.key('U', Sh | Ct, b.s(&S_::UnindentBlock));
  b.key(VK_DELETE, Ct, b.s(&S_::DeleteSelection));
  b.any(VK_HOME, 0, b.m(&M_::LineHome));
  b.any(VK_END, 0, b.m(&M_::LineEnd));
  b.any(VK_HOME, Ct, b.s(&S_::TextStart));
  b.any(VK_END, Ct, b.s(&S_::TextEnd));
  b.any(VK_PRIOR, Ct, b.m(&M_::PageTop));
  b.any(VK_NEXT, Ct, b.m(&M_::PageBottom));
  BasicKeys(b);
  SelectionKeys(b);
  BlockCommands(b);
  BookmarkSequences(b);
  QuickCommands(b);
}

}  // namespace

// Runs the mapping directly on this memo, so the default keys do not depend on the registrations
// made in InitMemoUnit.
void TCustomDCMemo::InitDefaultKeyBindings() { DefaultMapping(this); }

// ---------------------------------------------------------------------------
// The unit's start-up

namespace {
// Stays 0 until InitMemoUnit has run, and CF_RTF returns that 0 until then.
UINT RtfClipboardFormat = 0;
}

UINT CF_RTF() { return RtfClipboardFormat; }

void InitMemoUnit() {
  static bool started = false;
  if (started) return;
  // Set before the work begins, so a repeated call, even one made from within the registrations,
  // does nothing.
  started = true;
  TClass memo = TCustomDCMemo::StaticClass();
  // The mappings are registered for the memo's class, which is what lets TBinder cast the control
  // without a check. Apart from the default's constant, the names are message texts fetched once,
  // at this point.
  RegisterKeyboardClass(memo, SDefaultKeyMapping, &DefaultMapping);
  RegisterKeyboardClass(memo, DCMessage(SDCKeyClassic), &ClassicMapping);
  RegisterKeyboardClass(memo, DCMessage(SDCKeyBrief), &BriefMapping);
  RegisterKeyboardClass(memo, DCMessage(SDCKeyEpsilon), &EpsilonMapping);
  RegisterKeyboardClass(memo, DCMessage(SDCKeyVisualStudio), &VisualStudioMapping);
  // Without a Screen object there is nowhere to put the cursor, so it is skipped and the rest of
  // the start-up goes on.
  if (Screen) Screen->SetCursors(crMemoHandPoint, LoadCursor(HINSTANCE(nullptr), "MEMOHANDPT"));
  // Windows gives every program the same number for the same format name, which is how formatted
  // text passes between applications. The name must therefore stay exactly as written. The call
  // returns 0 if it fails.
  RtfClipboardFormat = RegisterClipboardFormat("Rich Text Format");
}

std::vector<String> MemoKeyMappingNames() {
  std::vector<String> names;
  TObjectParamList* list = GetObjectParamList();
  for (Integer i = 0; i < list->Count(); i++) {
    TObjectParamListItem* item = list->Items(i);
    // The parameter list is shared by classes, so entries of others are passed over. The class
    // must match exactly; an entry made for a derived memo class is not listed.
    if (item->ItemClass != TCustomDCMemo::StaticClass()) continue;
    // An entry of the memo class need not describe a key mapping; without this parameter the
    // result is null and the entry is left out. The names keep the order of the list.
    Variant name = GetParam(item, "KeyboardClass.InitName");
    if (!VarIsNull(name)) names.push_back(name.AsString());
  }
  return names;
}
