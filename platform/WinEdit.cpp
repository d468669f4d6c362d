// The EDIT window class: single and multi-line text entry.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/Clipbrd.h"
#include "platform/SysUtils.h"
#include "platform/WinMenus.h"
#include "platform/WinControlsPrivate.h"

namespace winctl {
namespace {

// One displayed row, given as offsets into Edit::text. The break characters after a row belong to
// no row, so positions inside a break lie between one row's end and the next row's start.
struct Line {
  int start = 0;  // first character
  int len = 0;    // characters shown (no line break)
};

// The state kept for one window. Positions are byte offsets into text; lines is derived from text,
// rect and font, so a change to any of these must be followed by Layout or Refresh.
struct Edit {
  String text;
  // The anchor is the fixed end of the selection and the caret the moving one. Either may be the
  // larger, so code that needs them in order goes through SelStart and SelEnd.
  int anchor = 0, caret = 0;
  bool modified = false;
  int limit = 0x7FFFFFFE;
  char password = '*';
  HFONT font = nullptr;
  int leftMargin = 1, rightMargin = 1;
  TRect rect;          // formatting rectangle
  // True while rect was set by message. Font and margin changes then leave rect alone, but a
  // WM_SIZE replaces it and clears this flag.
  bool rectSet = false;
  int xOffset = 0;     // pixels scrolled horizontally
  int topLine = 0;     // first visible line (multi-line)
  bool focused = false;
  bool tracking = false;
  // One level of undo, kept as a full copy of the text; after an undo it holds the state to go
  // back to.
  String undoText;
  int undoAnchor = 0, undoCaret = 0;
  bool canUndo = false;
  // Layout leaves at least one entry even for empty text, and callers index it without checking
  // because of that.
  std::vector<Line> lines;
};

StateMap<Edit>& States() {
  static StateMap<Edit> m;
  return m;
}

bool Multi(HWND h) { return Style(h) & ES_MULTILINE; }

// The result has the same length as the text, so offsets from lines and the selection fit both.
// Measuring must use this string, not the text, or the caret would drift from the drawn password
// characters.
String Shown(HWND h, Edit* e) {
  if (!Multi(h) && (Style(h) & ES_PASSWORD) && e->password) return String(e->text.size(), e->password);
  return e->text;
}

int LineHeight(Edit* e) { return FontHeight(FontOr(e->font)); }

// A memory device context with the font selected, for measuring outside painting. The destructor
// puts the old font back first, since a context must not be deleted with a foreign object still
// selected.
struct Measure {
  HDC dc;
  HGDIOBJ old;
  explicit Measure(HFONT f) {
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, FontOr(f));
  }
  ~Measure() {
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  int Width(const char* s, int n) {
    if (n <= 0) return 0;
    TSize sz;
    GetTextExtentPoint32(dc, s, n, &sz);
    return sz.cx;
  }
};

// Only sets the rectangle: the rows still match the old width until the caller runs Layout or
// Refresh.
void DefaultRect(HWND h, Edit* e) {
  TRect c;
  GetClientRect(h, &c);
  e->rect = {c.Left + e->leftMargin, c.Top + (Multi(h) ? 0 : std::max(0, (c.Height() - LineHeight(e)) / 2)),
             c.Right - e->rightMargin, c.Bottom};
  if (!Multi(h)) e->rect.Top = c.Top + 1, e->rect.Bottom = c.Bottom;
}

// Rows are wrapped only when the control has no means of scrolling sideways.
bool Wraps(HWND h) { return Multi(h) && !(Style(h) & (ES_AUTOHSCROLL | WS_HSCROLL)); }

// Rebuilds all rows from the text. A single line is always one row; otherwise each paragraph gives
// one row, or several when it is wrapped to the width of rect.
void Layout(HWND h, Edit* e) {
  e->lines.clear();
  if (!Multi(h)) {
    e->lines.push_back({0, int(e->text.size())});
    return;
  }
  const String& t = e->text;
  int width = e->rect.Width();
  Measure m(e->font);
  int i = 0, n = int(t.size());
  for (;;) {
    int end = i;
    while (end < n && t[size_t(end)] != '\r' && t[size_t(end)] != '\n') ++end;
    // Wrap the paragraph [i, end) at blanks to the width.
    int s = i;
    // The test for a positive width matters: with a negative one even an empty rest, measured as
    // 0, would count as too wide and the loop would not end.
    while (Wraps(h) && width > 0 && m.Width(t.data() + s, end - s) > width) {
      // Starting at one character makes every row take something, so the loop advances even when a
      // single character is wider than the rectangle.
      int fit = s + 1;
      while (fit < end && m.Width(t.data() + s, fit + 1 - s) <= width) ++fit;
      // Goes back to just after the last blank that fits, leaving the blank on the upper row. In
      // "hello world" with 8 characters fitting, fit is 8 and brk falls to 6, giving "hello " and
      // then "world".
      int brk = fit;
      while (brk > s && t[size_t(brk - 1)] != ' ') --brk;
      // No blank in the part that fits: the word is split where the width runs out.
      if (brk == s) brk = fit;
      e->lines.push_back({s, brk - s});
      s = brk;
    }
    e->lines.push_back({s, end - s});
    if (end >= n) break;
    // CR LF is stepped over as one break, a lone CR or LF as a break of its own.
    i = end + ((t[size_t(end)] == '\r' && end + 1 < n && t[size_t(end) + 1] == '\n') ? 2 : 1);
    // Text that ends in a break gets an empty last row for the caret to stand on: "ab\r\n" gives
    // {0, 2} and {4, 0}.
    if (i >= n) {
      e->lines.push_back({n, 0});
      break;
    }
  }
}

// Finds the last row that starts at or before pos. In "ab\r\ncd" position 3, inside the break, is
// on row 0 and position 4 on row 1; at a wrap point the position belongs to the lower row.
int LineOf(Edit* e, int pos) {
  int line = 0;
  for (int i = 0; i < int(e->lines.size()); ++i)
    if (e->lines[size_t(i)].start <= pos) line = i;
  return line;
}

// Counts whole rows only, and at least one, so that paging always moves and the scroll arithmetic
// holds in a tiny window.
int VisibleLines(Edit* e) { return std::max(1, e->rect.Height() / std::max(1, LineHeight(e))); }

// Gives the top left corner of a position in client coordinates, with alignment and both scroll
// offsets applied. The result may lie outside rect.
TPoint PosOf(HWND h, Edit* e, int pos) {
  Measure m(e->font);
  String s = Shown(h, e);
  int line = LineOf(e, pos);
  const Line& l = e->lines[size_t(line)];
  // A position inside a line break is measured as the end of its row.
  int x = m.Width(s.data() + l.start, std::min(pos, l.start + l.len) - l.start);
  int y = e->rect.Top + (line - e->topLine) * LineHeight(e);
  int lineW = m.Width(s.data() + l.start, l.len);
  int offset = 0;
  DWORD align = Style(h) & (ES_CENTER | ES_RIGHT);
  // Only a row narrower than the rectangle is aligned. With a width of 100 and a row of 40,
  // centring adds 30 and right alignment 60; a longer row starts at the left edge and is reached
  // by scrolling.
  if (lineW < e->rect.Width()) {
    if (align == ES_CENTER) offset = (e->rect.Width() - lineW) / 2;
    else if (align == ES_RIGHT) offset = e->rect.Width() - lineW;
  }
  return {e->rect.Left + offset + x - e->xOffset, y};
}

int CharInLine(HWND h, Edit* e, int line, int x);

int CharFromPoint(HWND h, Edit* e, TPoint p) {
  int lh = std::max(1, LineHeight(e));
  int dy = p.Y - e->rect.Top;
  // Rounds downwards above the rectangle too. With rows 16 high, dy = -1 gives one row above
  // topLine where plain division would give topLine itself, so dragging just past the top edge
  // scrolls up.
  int line = e->topLine + (dy >= 0 ? dy / lh : -((-dy + lh - 1) / lh));
  line = std::clamp(line, 0, int(e->lines.size()) - 1);
  return CharInLine(h, e, line, p.X);
}

// Finds the character boundary nearest to px, switching at the middle of each character. With the
// row at 10 and a first character 8 wide, px 13 gives its left side and 14 its right. Points
// beyond either end give that end.
int CharInLine(HWND h, Edit* e, int line, int px) {
  TPoint p{px, 0};
  const Line& l = e->lines[size_t(line)];
  Measure m(e->font);
  String s = Shown(h, e);
  int x0 = PosOf(h, e, l.start).X;
  int best = l.start;
  for (int i = 0; i <= l.len; ++i) {
    int x = x0 + m.Width(s.data() + l.start, i);
    int next = i < l.len ? x0 + m.Width(s.data() + l.start, i + 1) : x;
    best = l.start + i;
    if (p.X < (x + next) / 2 || i == l.len) break;
  }
  return best;
}

// The caret exists only between gaining and losing the focus, so without the focus there is
// nothing to move.
void PlaceCaret(HWND h, Edit* e) {
  if (!e->focused) return;
  TPoint p = PosOf(h, e, e->caret);
  SetCaretPos(p.X, p.Y);
}

void UpdateScrollBars(HWND h, Edit* e) {
  DWORD st = Style(h);
  if (Multi(h) && (st & WS_VSCROLL)) {
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;  // a memo's bar stays, greyed when all fits
    si.nMin = 0;
    // The range is inclusive, hence the last row's index rather than the count.
    si.nMax = int(e->lines.size()) - 1;
    si.nPage = UINT(VisibleLines(e));
    si.nPos = e->topLine;
    SetScrollInfo(h, SB_VERT, &si, TRUE);
  }
}

// Changes the scroll offsets just enough to show the caret, but neither repaints nor moves the
// system caret. Callers follow it with InvalidateRect and PlaceCaret.
void ScrollCaret(HWND h, Edit* e) {
  int line = LineOf(e, e->caret);
  if (Multi(h)) {
    if (line < e->topLine) e->topLine = line;
    // With 5 rows visible from row 0, a caret on row 7 makes topLine 3, so that it becomes the
    // bottom row.
    if (line >= e->topLine + VisibleLines(e)) e->topLine = line - VisibleLines(e) + 1;
  }
  Measure m(e->font);
  String s = Shown(h, e);
  const Line& l = e->lines[size_t(line)];
  int x = m.Width(s.data() + l.start, e->caret - l.start);
  int w = e->rect.Width();
  // Scrolls a quarter of the width further than needed, so that typing at the edge does not shift
  // the view at each character. With w = 100 and x = 100 the offset goes from 0 to 25, which puts
  // the caret at 75.
  if (x - e->xOffset > w - 1) e->xOffset = x - w + std::max(1, w / 4);
  if (x < e->xOffset) e->xOffset = std::max(0, x - w / 4);
  // A wrapped row can be exactly as wide as the rectangle, which the test above takes as overflow;
  // wrapped text must stay unscrolled.
  if (Wraps(h)) e->xOffset = 0;
  UpdateScrollBars(h, e);
}

// To be called after the text, font or rectangle changes. Layout comes first because the other
// steps index lines, and PlaceCaret last because it depends on the final scroll offsets.
void Refresh(HWND h, Edit* e) {
  Layout(h, e);
  e->topLine = std::clamp(e->topLine, 0, std::max(0, int(e->lines.size()) - 1));
  ScrollCaret(h, e);
  InvalidateRect(h, nullptr, TRUE);
  PlaceCaret(h, e);
}

int SelStart(Edit* e) { return std::min(e->anchor, e->caret); }
int SelEnd(Edit* e) { return std::max(e->anchor, e->caret); }

// The code page's letters change case too: typed müller shows MÜLLER.
char CaseOf(HWND h, char c) {
  DWORD st = Style(h);
  if (st & ES_UPPERCASE) return AnsiUpCase(c);
  if (st & ES_LOWERCASE) return AnsiLoCase(c);
  return c;
}

// Must run before the text is changed. Each call overwrites the previous copy.
void SaveUndo(Edit* e) {
  e->undoText = e->text;
  e->undoAnchor = e->anchor;
  e->undoCaret = e->caret;
  e->canUndo = true;
}

// Replaces the selection with s; false when nothing could be put in.
bool Replace(HWND h, Edit* e, String s, bool undoable, bool notify = true) {
  for (char& c : s) c = CaseOf(h, c);
  if (!Multi(h)) {
    // A single line keeps the text up to the first line break.
    size_t br = s.find_first_of("\r\n");
    // A pasted "one\r\ntwo" enters a single line as "one".
    if (br != String::npos) s.resize(br);
  }
  int a = SelStart(e), b = SelEnd(e);
  // The selected characters are about to go, so they count as free space: limit 10, 8 characters
  // of text and 3 selected leave room for 5. The result is negative when the limit was set below
  // the present length.
  int room = e->limit - (int(e->text.size()) - (b - a));
  bool cut = false;
  if (int(s.size()) > room) {
    s.resize(size_t(std::max(0, room)));
    cut = true;
  }
  // Nothing to insert and nothing to delete: the undo copy, the modified flag and the parent's
  // view of the text stay as they were.
  if (s.empty() && a == b) {
    if (cut) Notify(h, EN_MAXTEXT);
    return false;
  }
  if (undoable) SaveUndo(e);
  e->text.replace(size_t(a), size_t(b - a), s);
  e->anchor = e->caret = a + int(s.size());
  e->modified = true;
  Refresh(h, e);
  if (notify) {
    // The parent is told after the state is consistent, so a handler that reads the text or
    // selection gets the new values. A shortened insertion still reports the change first and
    // EN_MAXTEXT after it.
    Notify(h, EN_UPDATE);
    Notify(h, EN_CHANGE);
  }
  if (cut) Notify(h, EN_MAXTEXT);
  return true;
}

// The caret goes to c, which may lie before a. A negative or too large c means the end of the
// text, so (0, -1) selects everything. The view is not scrolled; EM_SCROLLCARET does that.
void SetSel(HWND h, Edit* e, int a, int c) {
  int n = int(e->text.size());
  if (a < 0) {
    a = c = e->caret;  // deselects, the caret stays
  }
  if (c < 0 || c > n) c = n;
  a = std::clamp(a, 0, n);
  c = std::clamp(c, 0, n);
  // A break's two characters stay together.
  e->anchor = a;
  e->caret = c;
  InvalidateRect(h, nullptr, FALSE);
  PlaceCaret(h, e);
}

// With extend the anchor stays and the selection runs from it to the new position; otherwise both
// ends meet there.
void MoveCaret(HWND h, Edit* e, int pos, bool extend) {
  pos = std::clamp(pos, 0, int(e->text.size()));
  e->caret = pos;
  if (!extend) e->anchor = pos;
  ScrollCaret(h, e);
  InvalidateRect(h, nullptr, FALSE);
  PlaceCaret(h, e);
}

// The casts are needed because isalnum is undefined for negative values. Bytes from 0xC0 up count
// as letters whatever the C locale says.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0xC0; }

// Skips separators first and then the word, ending on a word's first character: in "one two" it
// goes from 7 to 4 and from 4 to 0.
int WordLeft(Edit* e, int p) {
  while (p > 0 && !IsWordChar(e->text[size_t(p - 1)])) --p;
  while (p > 0 && IsWordChar(e->text[size_t(p - 1)])) --p;
  return p;
}

// Skips the rest of the word and then the separators, so from 0 in "one two" it stops at 4, the
// start of the next word.
int WordRight(Edit* e, int p) {
  int n = int(e->text.size());
  while (p < n && IsWordChar(e->text[size_t(p)])) ++p;
  while (p < n && !IsWordChar(e->text[size_t(p)])) ++p;
  return p;
}

// The position one character to the left/right, a CR LF counted as one.
int Prev(Edit* e, int p) {
  if (p >= 2 && e->text[size_t(p - 2)] == '\r' && e->text[size_t(p - 1)] == '\n') return p - 2;
  return std::max(0, p - 1);
}
int Next(Edit* e, int p) {
  int n = int(e->text.size());
  if (p + 1 < n && e->text[size_t(p)] == '\r' && e->text[size_t(p + 1)] == '\n') return p + 2;
  return std::min(n, p + 1);
}

bool ReadOnly(HWND h) { return Style(h) & ES_READONLY; }

void Copy(HWND h, Edit* e) {
  if ((Style(h) & ES_PASSWORD) && !Multi(h)) return;  // a password is never copied out
  if (SelStart(e) == SelEnd(e)) return;
  Clipboard()->SetAsText(e->text.substr(size_t(SelStart(e)), size_t(SelEnd(e) - SelStart(e))));
}

void Clear(HWND h, Edit* e) {
  if (ReadOnly(h) || SelStart(e) == SelEnd(e)) return;
  Replace(h, e, String(), true);
}

void Paste(HWND h, Edit* e) {
  if (ReadOnly(h)) return;
  String s = Clipboard()->AsText();
  if (Multi(h)) {
    // Line ends arrive as LF: the control keeps CR LF.
    String t;
    for (size_t i = 0; i < s.size(); ++i) {
      // Only an LF without a CR before it gets one, so "a\nb" becomes "a\r\nb" while text that
      // already has CR LF is unchanged.
      if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) t += '\r';
      t += s[i];
    }
    s = t;
  }
  if (!Replace(h, e, s, true)) MessageBeep(0);
}

// Swaps the current state with the saved one, and canUndo stays set, so a second call brings the
// undone change back. Going back to an earlier text still counts as a modification.
void Undo(HWND h, Edit* e) {
  if (!e->canUndo) return;
  std::swap(e->text, e->undoText);
  std::swap(e->anchor, e->undoAnchor);
  std::swap(e->caret, e->undoCaret);
  e->modified = true;
  Refresh(h, e);
  Notify(h, EN_UPDATE);
  Notify(h, EN_CHANGE);
}

void KeyDown(HWND h, Edit* e, int vk) {
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  int line = LineOf(e, e->caret);
  switch (vk) {
    case VK_LEFT: {
      // Without Shift an arrow key only collapses the selection to the edge on its side; it does
      // not move a further character.
      if (!shift && SelStart(e) != SelEnd(e)) return MoveCaret(h, e, SelStart(e), false);
      MoveCaret(h, e, ctrl ? WordLeft(e, e->caret) : Prev(e, e->caret), shift);
      return;
    }
    case VK_RIGHT: {
      if (!shift && SelStart(e) != SelEnd(e)) return MoveCaret(h, e, SelEnd(e), false);
      MoveCaret(h, e, ctrl ? WordRight(e, e->caret) : Next(e, e->caret), shift);
      return;
    }
    case VK_HOME:
      MoveCaret(h, e, ctrl ? 0 : e->lines[size_t(line)].start, shift);
      return;
    case VK_END: {
      const Line& l = e->lines[size_t(line)];
      MoveCaret(h, e, ctrl ? int(e->text.size()) : l.start + l.len, shift);
      return;
    }
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
      // In a single line Up and Down act as Left and Right, with the modifiers read again in the
      // nested call; the page keys do nothing.
      if (!Multi(h)) {
        if (vk == VK_UP) KeyDown(h, e, VK_LEFT);
        if (vk == VK_DOWN) KeyDown(h, e, VK_RIGHT);
        return;
      }
      int step = (vk == VK_UP || vk == VK_DOWN) ? 1 : VisibleLines(e);
      int target = std::clamp(line + ((vk == VK_UP || vk == VK_PRIOR) ? -step : step), 0, int(e->lines.size()) - 1);
      // The column is kept in pixels and taken afresh from the caret at each key press, so after
      // passing a short row it is that row's end that counts.
      int x = PosOf(h, e, e->caret).X;
      // Paging moves the view by as many rows as the caret, which keeps its height on screen: from
      // row 12 with topLine 10 and a page of 5 they become 17 and 15. MoveCaret then corrects the
      // view at the ends.
      if (vk == VK_PRIOR || vk == VK_NEXT)
        e->topLine = std::clamp(e->topLine + target - line, 0, std::max(0, int(e->lines.size()) - 1));
      int pos = CharInLine(h, e, target, x);
      MoveCaret(h, e, pos, shift);
      return;
    }
    case VK_DELETE:
      if (ReadOnly(h)) return;
      if (shift) {  // Shift+Del cuts
        Copy(h, e);
        Clear(h, e);
        return;
      }
      if (SelStart(e) == SelEnd(e)) {
        if (e->caret >= int(e->text.size())) return;
        // Selects what is to be deleted by moving the anchor, so that Clear handles both cases and
        // a CR LF goes as a whole.
        e->anchor = ctrl ? WordRight(e, e->caret) : Next(e, e->caret);
      }
      Clear(h, e);
      return;
    case VK_INSERT:
      if (ctrl) Copy(h, e);
      else if (shift) Paste(h, e);
      return;
  }
}

// The control codes of the shortcuts are handled before the read-only test, so copying and
// selecting all still work there; the editing functions they call make their own checks.
void Char(HWND h, Edit* e, unsigned char c) {
  switch (c) {
    case 3: Copy(h, e); return;            // Ctrl+C
    case 22: Paste(h, e); return;          // Ctrl+V
    case 24: Copy(h, e); Clear(h, e); return;  // Ctrl+X
    case 26: Undo(h, e); return;           // Ctrl+Z
    case 1: SetSel(h, e, 0, -1); return;   // Ctrl+A
  }
  if (ReadOnly(h)) {
    MessageBeep(0);
    return;
  }
  if (c == '\b') {
    if (SelStart(e) == SelEnd(e)) {
      if (e->caret == 0) return;
      // Backspace selects the character before the caret, or a whole CR LF, and lets Replace
      // delete it.
      e->anchor = Prev(e, e->caret);
    }
    Replace(h, e, String(), true);
    return;
  }
  String s;
  if (c == '\r' || c == '\n') {
    if (!Multi(h)) {
      MessageBeep(0);
      return;
    }
    s = "\r\n";
  } else if (c == '\t') {
    if (!Multi(h)) return;
    s = "\t";
  } else if (c < 32) {
    return;
  } else {
    if ((Style(h) & ES_NUMBER) && !std::isdigit(c)) {
      MessageBeep(0);
      return;
    }
    s = String(1, char(c));
  }
  if (!Replace(h, e, s, true)) MessageBeep(0);
}

// Draws into the given device context, or into one from BeginPaint when there is none; only the
// latter is closed with EndPaint.
void Paint(HWND h, Edit* e, HDC given) {
  PAINTSTRUCT ps;
  HDC dc = given ? given : BeginPaint(h, &ps);
  int saved = SaveDC(dc);
  TRect c;
  GetClientRect(h, &c);
  bool grey = ReadOnly(h) || !IsWindowEnabled(h);
  // The parent may set colours in the device context while answering, so the text colour has to be
  // read after this call. A disabled control overrides it with grey.
  HBRUSH br = CtlColor(h, grey ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, dc, grey ? COLOR_BTNFACE : COLOR_WINDOW);
  FillRect(dc, &c, br);
  HGDIOBJ old = SelectObject(dc, FontOr(e->font));
  SetBkMode(dc, TRANSPARENT);
  COLORREF textColor = IsWindowEnabled(h) ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
  // Set after the background is filled, so that the margins are painted but text scrolled out of
  // the rectangle is cut off.
  IntersectClipRect(dc, e->rect.Left, e->rect.Top, e->rect.Right, e->rect.Bottom);
  String s = Shown(h, e);
  int a = SelStart(e), b = SelEnd(e);
  bool showSel = a != b && (e->focused || (Style(h) & ES_NOHIDESEL));
  int lh = LineHeight(e);
  // One row more than fits whole, for the row partly visible at the bottom.
  int last = std::min(int(e->lines.size()), e->topLine + VisibleLines(e) + 1);
  Measure m(e->font);
  for (int i = Multi(h) ? e->topLine : 0; i < last; ++i) {
    const Line& l = e->lines[size_t(i)];
    TPoint p = PosOf(h, e, l.start);
    SetTextColor(dc, textColor);
    TabbedTextOut(dc, p.X, p.Y, s.data() + l.start, l.len, 0, nullptr, p.X);
    // The part of the selection on this row. With "ab\r\ncd" and a selection from 1 to 5, row 0
    // highlights 1 to 2 and row 1 highlights 4 to 5.
    int sa = std::max(a, l.start), sb = std::min(b, l.start + l.len);
    // The row has been drawn in the normal colour already; the selected part is painted over it.
    if (showSel && sa < sb) {
      int x1 = p.X + m.Width(s.data() + l.start, sa - l.start);
      int x2 = p.X + m.Width(s.data() + l.start, sb - l.start);
      TRect r{x1, p.Y, x2, p.Y + lh};
      FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      TabbedTextOut(dc, x1, p.Y, s.data() + sa, sb - sa, 0, nullptr, x1);
    }
  }
  SelectObject(dc, old);
  RestoreDC(dc, saved);
  if (!given) EndPaint(h, &ps);
}

// The standard menu of a right click or the context-menu key, at the screen
// point given, or under the caret when it came from the keyboard (-1, -1).
void ContextMenu(HWND h, Edit* e, LPARAM lp) {
  if (GetFocus() != h) SetFocus(h);
  bool ro = ReadOnly(h), hidden = (Style(h) & ES_PASSWORD) && !Multi(h), sel = SelStart(e) != SelEnd(e);
  bool all = SelStart(e) == 0 && SelEnd(e) == int(e->text.size());
  auto state = [](bool on) { return MF_STRING | (on ? MF_ENABLED : MF_GRAYED); };
  HMENU menu = CreatePopupMenu();
  // The items use message numbers as their identifiers, so the chosen one can be sent to the
  // window directly. Only EM_SETSEL needs other parameters than zeros.
  AppendMenu(menu, state(e->canUndo && !ro), WM_UNDO, "&Undo");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, state(sel && !ro && !hidden), WM_CUT, "Cu&t");
  AppendMenu(menu, state(sel && !hidden), WM_COPY, "&Copy");
  AppendMenu(menu, state(!ro && IsClipboardFormatAvailable(CF_TEXT)), WM_PASTE, "&Paste");
  AppendMenu(menu, state(sel && !ro), WM_CLEAR, "&Delete");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, state(!e->text.empty() && !all), EM_SETSEL, "Select &All");
  TPoint at{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  if (lp == LPARAM(-1) || (at.X == -1 && at.Y == -1)) {
    at = PosOf(h, e, e->caret);
    at.Y += LineHeight(e);
    ClientToScreen(h, &at);
  }
  UINT cmd = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.X, at.Y, 0, h, nullptr));
  DestroyMenu(menu);
  // The window may have been destroyed while the menu was open, and e with it, so nothing after
  // the menu uses e.
  if (!IsWindow(h)) return;
  // Sent, so that a control over the window hears the change as from the keyboard.
  if (cmd == EM_SETSEL)
    SendMessage(h, EM_SETSEL, 0, -1);
  else if (cmd)
    SendMessage(h, cmd, 0, 0);
}

}  // namespace

LRESULT EditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Edit* e = States().Get(h);
  if (!e) {
    // The state exists from WM_NCCREATE to WM_NCDESTROY; messages outside that span get the
    // default handling.
    if (msg != WM_NCCREATE) return DefWindowProc(h, msg, wp, lp);
    e = States().Make(h);
    auto* cs = reinterpret_cast<CREATESTRUCT*>(lp);
    if (cs && cs->lpszName) e->text = cs->lpszName;
    if (!(cs && (cs->style & ES_MULTILINE))) {
      size_t br = e->text.find_first_of("\r\n");
      if (br != String::npos) e->text.resize(br);
    }
    DefaultRect(h, e);
    Layout(h, e);
    return DefWindowProc(h, msg, wp, lp);
  }
  switch (msg) {
    case WM_NCDESTROY:
      if (e->focused) DestroyCaret();
      States().Drop(h);
      return DefWindowProc(h, msg, wp, lp);
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      // A multi-line control also claims keys such as Enter, which a dialog would otherwise take
      // for itself.
      if (Multi(h)) code |= DLGC_WANTALLKEYS;
      return code;
    }
    // Starts afresh: selection, scrolling, modified flag and undo are reset. The limit is not
    // applied here, as it governs what Replace inserts, but the parent is still notified.
    case WM_SETTEXT: {
      String s = lp ? reinterpret_cast<const char*>(lp) : "";
      if (!Multi(h)) {
        size_t br = s.find_first_of("\r\n");
        if (br != String::npos) s.resize(br);
      }
      for (char& ch : s) ch = CaseOf(h, ch);
      e->text = s;
      e->anchor = e->caret = 0;
      e->xOffset = 0;
      e->topLine = 0;
      e->modified = false;
      e->canUndo = false;
      Refresh(h, e);
      Notify(h, EN_UPDATE);
      Notify(h, EN_CHANGE);
      return TRUE;
    }
    case WM_GETTEXT: {
      if (!wp || !lp) return 0;
      // The buffer size counts the terminating zero: with wp = 5, "abcdef" is returned as "abcd"
      // and the result is 4. A size of zero has been turned away above, so the subtraction cannot
      // wrap.
      size_t n = std::min(e->text.size(), size_t(wp) - 1);
      std::memcpy(reinterpret_cast<char*>(lp), e->text.data(), n);
      reinterpret_cast<char*>(lp)[n] = 0;
      return LRESULT(n);
    }
    case WM_GETTEXTLENGTH: return LRESULT(e->text.size());
    case WM_SETFONT:
      e->font = HFONT(wp);
      if (!e->rectSet) DefaultRect(h, e);
      // The caret's height comes from the font and is fixed when it is created, so it has to be
      // made anew.
      if (e->focused) {
        DestroyCaret();
        CreateCaret(h, nullptr, 1, LineHeight(e));
        ShowCaret(h);
      }
      Refresh(h, e);
      return 0;
    case WM_GETFONT: return LRESULT(e->font);
    case WM_SIZE:
      DefaultRect(h, e);
      e->rectSet = false;
      Refresh(h, e);
      return 0;
    case WM_ENABLE:
    case WM_STYLECHANGED:
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    // Paint fills the whole client area itself; erasing it first would only cause flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: Paint(h, e, HDC(wp)); return 0;
    case WM_SETFOCUS:
      // Must be set before PlaceCaret, which does nothing without it.
      e->focused = true;
      CreateCaret(h, nullptr, 1, LineHeight(e));
      PlaceCaret(h, e);
      ShowCaret(h);
      InvalidateRect(h, nullptr, FALSE);
      Notify(h, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      e->focused = false;
      DestroyCaret();
      InvalidateRect(h, nullptr, FALSE);
      Notify(h, EN_KILLFOCUS);
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(std::uintptr_t(lp)) == HTCLIENT) {
        SetCursor(LoadCursor(nullptr, IDC_IBEAM));
        return TRUE;
      }
      return DefWindowProc(h, msg, wp, lp);
    case WM_LBUTTONDOWN: {
      if (GetFocus() != h) SetFocus(h);
      int pos = CharFromPoint(h, e, {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      MoveCaret(h, e, pos, (wp & MK_SHIFT) != 0);
      e->tracking = true;
      // Capture keeps mouse moves coming while the pointer is dragged outside the window, where
      // CharFromPoint clamps to the nearest row.
      SetCapture(h);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (e->tracking && GetCapture() == h) MoveCaret(h, e, CharFromPoint(h, e, {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}), true);
      return 0;
    case WM_LBUTTONUP:
      if (e->tracking) {
        e->tracking = false;
        if (GetCapture() == h) ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      e->tracking = false;
      return 0;
    case WM_LBUTTONDBLCLK: {
      int pos = CharFromPoint(h, e, {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      // Grows in both directions from the position clicked: in "one two" a click at 5 selects 4 to
      // 7. Between separators the selection is empty.
      int a = pos, b = pos, n = int(e->text.size());
      while (a > 0 && IsWordChar(e->text[size_t(a - 1)])) --a;
      while (b < n && IsWordChar(e->text[size_t(b)])) ++b;
      SetSel(h, e, a, b);
      return 0;
    }
    case WM_KEYDOWN:
      // In a combo box the list gets the key first; a true result means it is used up.
      if (ComboEditKey(h, msg, wp)) return 0;
      KeyDown(h, e, int(wp));
      return 0;
    case WM_SYSKEYDOWN:
      if (ComboEditKey(h, msg, wp)) return 0;
      return DefWindowProc(h, msg, wp, lp);
    case WM_CHAR: Char(h, e, static_cast<unsigned char>(wp)); return 0;
    case WM_CONTEXTMENU: ContextMenu(h, e, lp); return 0;
    case WM_CUT:
      if ((Style(h) & ES_PASSWORD) && !Multi(h)) return 0;  // cannot be copied out, so not cut either
      Copy(h, e);
      Clear(h, e);
      return 0;
    case WM_COPY: Copy(h, e); return 0;
    case WM_PASTE: Paste(h, e); return 0;
    case WM_CLEAR: Clear(h, e); return 0;
    case WM_UNDO:
    case EM_UNDO: Undo(h, e); return e->canUndo;
    case EM_CANUNDO: return e->canUndo;
    case EM_EMPTYUNDOBUFFER: e->canUndo = false; return 0;
    case EM_GETSEL: {
      if (wp) *reinterpret_cast<DWORD*>(wp) = DWORD(SelStart(e));
      if (lp) *reinterpret_cast<DWORD*>(lp) = DWORD(SelEnd(e));
      // The packed result holds 16 bits for each end, so larger positions are reported as 65535
      // and are exact only through the pointers.
      return MAKELONG(WORD(std::min(SelStart(e), 0xFFFF)), WORD(std::min(SelEnd(e), 0xFFFF)));
    }
    case EM_SETSEL: SetSel(h, e, int(LPARAM(wp) == -1 ? -1 : int(wp)), int(lp)); return 0;
    case EM_REPLACESEL: Replace(h, e, lp ? reinterpret_cast<const char*>(lp) : "", wp != 0); return 0;
    // Zero means the largest limit. Text already longer than the new limit is kept; it only stops
    // further insertions.
    case EM_LIMITTEXT: e->limit = wp ? int(std::min<WPARAM>(wp, 0x7FFFFFFE)) : 0x7FFFFFFE; return 0;
    case EM_GETLIMITTEXT: return e->limit;
    case EM_SETRECT:
    case EM_SETRECTNP:
      if (lp) {
        e->rect = *reinterpret_cast<const TRect*>(lp);
        e->rectSet = true;
      } else {
        DefaultRect(h, e);
        e->rectSet = false;
      }
      Layout(h, e);
      if (msg == EM_SETRECT) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case EM_GETRECT:
      if (lp) *reinterpret_cast<TRect*>(lp) = e->rect;
      return 0;
    case EM_SETMARGINS: {
      // EC_USEFONTINFO has both margin bits set, so it resets both sides to 1; otherwise only the
      // sides flagged in wp change.
      int left = wp == EC_USEFONTINFO ? 1 : LOWORD(std::uintptr_t(lp));
      int right = wp == EC_USEFONTINFO ? 1 : HIWORD(std::uintptr_t(lp));
      if (wp & EC_LEFTMARGIN) e->leftMargin = left;
      if (wp & EC_RIGHTMARGIN) e->rightMargin = right;
      if (!e->rectSet) DefaultRect(h, e);
      Refresh(h, e);
      return 0;
    }
    case EM_GETMARGINS: return MAKELONG(WORD(e->leftMargin), WORD(e->rightMargin));
    case EM_SETMODIFY: e->modified = wp != 0; return 0;
    case EM_GETMODIFY: return e->modified;
    case EM_SETREADONLY:
      SetWindowLong(h, GWL_STYLE, wp ? (Style(h) | ES_READONLY) : (Style(h) & ~ES_READONLY));
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case EM_SETPASSWORDCHAR:
      if (Multi(h)) return 0;
      e->password = char(wp);
      // The style bit decides whether the text is masked, so a zero character clears it and shows
      // the text. The widths change with it, hence the Refresh.
      SetWindowLong(h, GWL_STYLE, wp ? (Style(h) | ES_PASSWORD) : (Style(h) & ~ES_PASSWORD));
      Refresh(h, e);
      return 0;
    case EM_GETPASSWORDCHAR: return (Style(h) & ES_PASSWORD) ? static_cast<unsigned char>(e->password) : 0;
    case EM_SCROLLCARET: ScrollCaret(h, e); InvalidateRect(h, nullptr, FALSE); PlaceCaret(h, e); return TRUE;
    case EM_GETLINECOUNT: return LRESULT(e->lines.size());
    case EM_LINEINDEX: {
      int line = int(LPARAM(wp)) == -1 ? LineOf(e, e->caret) : int(wp);
      if (line < 0 || line >= int(e->lines.size())) return -1;
      return e->lines[size_t(line)].start;
    }
    case EM_LINEFROMCHAR: return LineOf(e, int(LPARAM(wp)) == -1 ? e->caret : int(wp));
    // Takes a character position, not a row index, and gives the length of the row that holds it.
    case EM_LINELENGTH: {
      if (int(LPARAM(wp)) == -1) return 0;
      int pos = std::clamp(int(wp), 0, int(e->text.size()));
      return e->lines[size_t(LineOf(e, pos))].len;
    }
    case EM_GETLINE: {
      int line = int(wp);
      if (line < 0 || line >= int(e->lines.size()) || !lp) return 0;
      auto* buf = reinterpret_cast<char*>(lp);
      // The caller passes the buffer's size in its first WORD, so it must be read before the copy
      // overwrites it. No terminating zero is added; the length is the result.
      int room = *reinterpret_cast<WORD*>(buf);
      const Line& l = e->lines[size_t(line)];
      int n = std::min(room, l.len);
      std::memcpy(buf, e->text.data() + l.start, size_t(n));
      return n;
    }
    case EM_GETFIRSTVISIBLELINE: return Multi(h) ? e->topLine : 0;
    case EM_LINESCROLL:
      if (Multi(h)) {
        // The amount is signed, and the last row may be scrolled up to the top of the view.
        e->topLine = std::clamp(e->topLine + int(LPARAM(lp)), 0, std::max(0, int(e->lines.size()) - 1));
        UpdateScrollBars(h, e);
        InvalidateRect(h, nullptr, TRUE);
        PlaceCaret(h, e);
      }
      return TRUE;
    case EM_POSFROMCHAR: {
      TPoint p = PosOf(h, e, std::clamp(int(wp), 0, int(e->text.size())));
      return MAKELONG(WORD(p.X), WORD(p.Y));
    }
    case EM_CHARFROMPOS: {
      int pos = CharFromPoint(h, e, {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      return MAKELONG(WORD(pos), WORD(LineOf(e, pos)));
    }
    case WM_VSCROLL:
      if (Multi(h)) {
        int top = e->topLine;
        switch (LOWORD(wp)) {
          case SB_LINEUP: --top; break;
          case SB_LINEDOWN: ++top; break;
          case SB_PAGEUP: top -= VisibleLines(e); break;
          case SB_PAGEDOWN: top += VisibleLines(e); break;
          case SB_THUMBTRACK:
          case SB_THUMBPOSITION: top = HIWORD(wp); break;
          case SB_TOP: top = 0; break;
          case SB_BOTTOM: top = int(e->lines.size()); break;
        }
        // Sends only the difference, and EM_LINESCROLL does the clamping, so the values above may
        // run past either end: SB_BOTTOM in 100 rows asks for 100 and ends at 99.
        SendMessage(h, EM_LINESCROLL, 0, top - e->topLine);
      }
      return 0;
    case WM_MOUSEWHEEL:
      // A single line has nothing to scroll: what is around it may.
      if (!Multi(h)) break;
      // A full notch away from the user scrolls three rows up. Multiplying before dividing keeps
      // part of a notch: 60 gives -180 / 120, one row.
      SendMessage(h, EM_LINESCROLL, 0, -3 * GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA);
      return 0;
  }
  return DefWindowProc(h, msg, wp, lp);
}

}  // namespace winctl
