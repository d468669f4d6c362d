// The date-time picker window class: the value as formatted text whose parts
// (day, month, year, hour ...) are edited by keys, with an optional check box,
// and either a drop-down month calendar (a popup that never takes the
// activation, as a combo box's list) or up/down arrows.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "platform/WinCalendarsPrivate.h"

namespace winctl {
namespace {

// Shows and edits one date-time value as a row of tokens cut from a format string. The window
// procedure finds the window's Picker; keys and clicks choose a token, and typed digits and steps
// end in SetByUser, which clamps, stores and then notifies the parent. Painting and hit testing
// rebuild the same tokens and measure the same text, so they agree on positions. A calendar popup
// can choose the day while the focus stays here. Notifications run the parent's code at once,
// which may destroy the window and its Picker, so IsWindow is asked before the Picker is used
// again.
enum class Part { Lit, Day, DayName, Month, Year, Hour, Minute, Second, AmPm };

// A piece of the format: a field or a run of fixed text. For AmPm a count of 1 shows just the
// first letter, and 2 the whole string.
struct Token {
  Part part;
  int count = 1;  // letters in the format: mm 2, mmmm 4 ...
  String text;    // a literal's text
};

struct Picker {
  HFONT font = nullptr;
  HFONT calFont = nullptr;
  TDateTime value = 0;
  bool checked = true;
  // Flags are needed since 0 is a real date and cannot stand for no limit. DTM_SETRANGE keeps
  // minValue <= maxValue when both are set.
  bool hasMin = false, hasMax = false;
  TDateTime minValue = 0, maxValue = 0;
  String format;  // DTM_SETFORMAT's; empty: by style
  // An index into the tokens of the present format, or -1 when none is chosen. A new format makes
  // it stale, so DTM_SETFORMAT finds it afresh.
  int field = -1;  // the token being edited
  String typed;    // digits typed into it, not yet taken
  bool focused = false;
  HWND cal = nullptr;
  bool dropped = false;
  // Set while CloseUp takes the calendar down, as releasing the capture and destroying the window
  // can call back into it.
  bool closing = false;
  int pressed = 0;  // up/down arrow held: 1 up, -1 down
};

// One map for all pickers, built on first use. A pointer from Get stays good until WM_NCDESTROY
// drops that window's entry.
StateMap<Picker>& States() {
  static StateMap<Picker> m;
  return m;
}

bool UpDownStyle(HWND h) { return (Style(h) & DTS_UPDOWN) != 0; }
bool ShowNone(HWND h) { return (Style(h) & DTS_SHOWNONE) != 0; }

String StyleFormat(HWND h) {
  DWORD st = Style(h);
  // The time style has more than one bit and shares one with DTS_UPDOWN, so all of them must be
  // present; a plain bit test would turn an up/down date picker into a time picker.
  if ((st & DTS_TIMEFORMAT) == DTS_TIMEFORMAT) return LongTimeFormat;
  if (st & DTS_LONGDATEFORMAT) return LongDateFormat;
  return ShortDateFormat;
}

bool Starts(const String& f, size_t i, const char* word) {
  size_t n = std::strlen(word);
  if (i + n > f.size()) return false;
  for (size_t k = 0; k < n; ++k)
    if (std::tolower(static_cast<unsigned char>(f[i + k])) != word[k]) return false;
  return true;
}

// The format's tokens, read as FormatDateTime reads them.
void Tokenize(const String& f, std::vector<Token>& out, int depth = 0) {
  auto lit = [&](const String& s) {
    if (!out.empty() && out.back().part == Part::Lit) out.back().text += s;
    else out.push_back({Part::Lit, 1, s});
  };
  // Tells the two meanings of m apart: in hh:mm it follows an hour with only a colon between, so
  // it is minutes; in mm/dd it is the month.
  bool afterHour = false;
  for (size_t i = 0; i < f.size();) {
    char ch = char(std::tolower(static_cast<unsigned char>(f[i])));
    size_t run = 1;
    while (i + run < f.size() && std::tolower(static_cast<unsigned char>(f[i + run])) == ch) ++run;
    if (ch == '"' || ch == '\'') {
      size_t end = f.find(f[i], i + 1);
      if (end == String::npos) end = f.size();
      lit(f.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    // Must come before the switch, which would read am/pm as a literal a, a month, a date
    // separator, a literal p and another month.
    if (Starts(f, i, "am/pm") || Starts(f, i, "ampm") || Starts(f, i, "a/p")) {
      size_t n = Starts(f, i, "am/pm") ? 5 : Starts(f, i, "ampm") ? 4 : 3;
      out.push_back({Part::AmPm, n == 3 ? 1 : 2, ""});
      i += n;
      continue;
    }
    switch (ch) {
      case 'd':
        // Five d's stand for the whole short date format, six or more for the long one. Nested
        // formats are expanded one level deep only, so a ShortDateFormat that itself contains c or
        // ddddd cannot recurse for ever.
        if (run >= 5 && depth == 0) {
          Tokenize(run == 5 ? ShortDateFormat : LongDateFormat, out, depth + 1);
        } else {
          out.push_back({run >= 3 ? Part::DayName : Part::Day, int(std::min<size_t>(run, 4)), ""});
        }
        break;
      case 'm':
        if (afterHour && run <= 2) out.push_back({Part::Minute, int(run), ""});
        else out.push_back({Part::Month, int(std::min<size_t>(run, 4)), ""});
        break;
      case 'n': out.push_back({Part::Minute, int(std::min<size_t>(run, 2)), ""}); break;
      case 'y': out.push_back({Part::Year, run <= 2 ? 2 : 4, ""}); break;
      case 'h': out.push_back({Part::Hour, int(std::min<size_t>(run, 2)), ""}); break;
      case 's': out.push_back({Part::Second, int(std::min<size_t>(run, 2)), ""}); break;
      case 't':
        if (depth == 0) Tokenize(run == 1 ? ShortTimeFormat : LongTimeFormat, out, depth + 1);
        break;
      case 'c':
        if (depth == 0) {
          Tokenize(ShortDateFormat, out, depth + 1);
          lit(" ");
          Tokenize(LongTimeFormat, out, depth + 1);
        }
        break;
      case '/': lit(String(run, DateSeparator)); break;
      case ':': lit(String(run, TimeSeparator)); break;
      case 'z': lit(String(std::min<size_t>(run, 3), '0')); break;
      default: lit(f.substr(i, run)); break;
    }
    if (ch == 'h') afterHour = true;
    else if (ch != ':' && ch != ' ' && ch != 'm') afterHour = false;
    i += run;
  }
}

// Built anew on each call, because the style and the global format strings may change in between.
// The caller's copy stays whole when a notification changes the picker.
std::vector<Token> Tokens(HWND h, Picker* p) {
  std::vector<Token> t;
  Tokenize(p->format.empty() ? StyleFormat(h) : p->format, t);
  return t;
}

bool HasAmPm(const std::vector<Token>& t) {
  return std::any_of(t.begin(), t.end(), [](const Token& k) { return k.part == Part::AmPm; });
}

// The day's name follows from the date, so it is shown but cannot be edited.
bool Editable(const Token& t) { return t.part != Part::Lit && t.part != Part::DayName; }

String Pad(int n, int width) {
  String s = IntToStr(n);
  while (int(s.size()) < width) s.insert(s.begin(), '0');
  return s;
}

String TokenText(const Token& t, TDateTime v, bool twelve) {
  Word y, m, d, hh, nn, ss, ms;
  DecodeDateTime(v, y, m, d, hh, nn, ss, ms);
  switch (t.part) {
    case Part::Lit: return t.text;
    case Part::Day: return Pad(d, t.count);
    case Part::DayName: return t.count == 3 ? ShortDayNames[DayOfWeek(v) - 1] : LongDayNames[DayOfWeek(v) - 1];
    case Part::Month:
      if (t.count == 3) return ShortMonthNames[m - 1];
      if (t.count == 4) return LongMonthNames[m - 1];
      return Pad(m, t.count);
    case Part::Year: return t.count == 2 ? Pad(y % 100, 2) : Pad(y, 4);
    case Part::Hour: {
      int hour = hh;
      // On the twelve-hour clock 0 and 12 both show as 12, and 15 as 3.
      if (twelve) hour = hour % 12 == 0 ? 12 : hour % 12;
      return Pad(hour, t.count);
    }
    case Part::Minute: return Pad(nn, t.count);
    case Part::Second: return Pad(ss, t.count);
    case Part::AmPm: {
      String s = hh < 12 ? TimeAMString : TimePMString;
      return t.count == 1 ? s.substr(0, 1) : s;
    }
  }
  return String();
}

String FullText(HWND h, Picker* p) {
  auto t = Tokens(h, p);
  bool twelve = HasAmPm(t);
  String s;
  for (auto& k : t) s += TokenText(k, p->value, twelve);
  return s;
}

TDateTime Clamp(Picker* p, TDateTime v) {
  if (p->hasMin && v < p->minValue) v = p->minValue;
  if (p->hasMax && v > p->maxValue) v = p->maxValue;
  return v;
}

// When hdr belongs to a larger struct it must be the first member, as the parent casts lParam to
// that struct. SendMessage returns only when the parent is done, so the struct may live on the
// caller's stack.
void SendNotify(HWND h, UINT code, NMHDR* hdr) {
  hdr->hwndFrom = h;
  hdr->idFrom = UINT_PTR(GetDlgCtrlID(h));
  hdr->code = code;
  if (HWND parent = GetParent(h)) SendMessage(parent, WM_NOTIFY, WPARAM(hdr->idFrom), LPARAM(hdr));
}

void NotifyChange(HWND h, Picker* p) {
  NMDATETIMECHANGE n;
  n.dwFlags = p->checked ? DWORD(GDT_VALID) : DWORD(GDT_NONE);
  DateTimeToSystemTime(p->value, n.st);
  SendNotify(h, DTN_DATETIMECHANGE, &n.nmhdr);
}

void Simple(HWND h, UINT code) {
  NMHDR n;
  SendNotify(h, code, &n);
}

// The user's change: kept within the range, checks the box, tells the parent.
void SetByUser(HWND h, Picker* p, TDateTime v) {
  v = Clamp(p, v);
  bool changed = v != p->value || !p->checked;
  p->value = v;
  p->checked = true;
  InvalidateRect(h, nullptr, FALSE);
  // Last on purpose: the parent may destroy the picker in its handler, and p would then be gone.
  if (changed) NotifyChange(h, p);
}

TDateTime Compose(Word y, Word m, Word d, Word hh, Word nn, Word ss, Word ms) {
  // A day the new month lacks becomes its last one: stepping January 31 to February gives 28 or
  // 29.
  d = std::min<Word>(d, DaysInMonth(y, m));
  TDateTime date = EncodeDate(y, m, d), time = EncodeTime(hh, nn, ss, ms);
  // Before day 0 the time still counts forward from midnight, so it is subtracted: day -1 at 06:00
  // is -1.25, while -0.75 would fall into day 0.
  return date < 0 ? date - time : date + time;
}

int Wrap(int v, int lo, int hi) {
  int n = hi - lo + 1;
  // The % operator keeps the sign of its left side, hence the second + n: Wrap(0, 1, 31) gets (-1
  // + 31) % 31 = 30 and returns 31, and Wrap(32, 1, 31) returns 1.
  return lo + ((v - lo) % n + n) % n;
}

// Steps the field by delta, each part round within its own span.
void Adjust(HWND h, Picker* p, const Token& t, int delta) {
  Word y, m, d, hh, nn, ss, ms;
  DecodeDateTime(p->value, y, m, d, hh, nn, ss, ms);
  switch (t.part) {
    case Part::Day: d = Word(Wrap(d + delta, 1, DaysInMonth(y, m))); break;
    case Part::Month: m = Word(Wrap(m + delta, 1, 12)); break;
    case Part::Year: y = Word(std::clamp(int(y) + delta, 1, 9999)); break;
    case Part::Hour: hh = Word(Wrap(hh + delta, 0, 23)); break;
    case Part::Minute: nn = Word(Wrap(nn + delta, 0, 59)); break;
    case Part::Second: ss = Word(Wrap(ss + delta, 0, 59)); break;
    // Half a day either way lands on the same hour, so delta does not matter.
    case Part::AmPm: hh = Word((hh + 12) % 24); break;
    default: return;
  }
  SetByUser(h, p, Compose(y, m, d, hh, nn, ss, ms));
}

// Takes the digits typed into the field, when they make a value.
void Commit(HWND h, Picker* p) {
  if (p->typed.empty() || p->field < 0) return;
  auto t = Tokens(h, p);
  // Copied and cleared first, so a refused entry leaves the old value showing, and a commit
  // reached again from the parent's handler finds nothing to take.
  String typed = p->typed;
  p->typed.clear();
  InvalidateRect(h, nullptr, FALSE);
  if (p->field >= int(t.size())) return;
  const Token& k = t[size_t(p->field)];
  int n = StrToIntDef(typed, -1);
  Word y, m, d, hh, nn, ss, ms;
  DecodeDateTime(p->value, y, m, d, hh, nn, ss, ms);
  switch (k.part) {
    case Part::Day:
      // Checked against the month now in the value: 31 typed in April is refused, not shortened.
      if (n < 1 || n > DaysInMonth(y, m)) return;
      d = Word(n);
      break;
    case Part::Month:
      if (n < 1 || n > 12) return;
      m = Word(n);
      break;
    case Part::Year:
      if (n < 0 || n > 9999) return;
      if (typed.size() <= 2) {
        // Two digits fall in the window of years around the current one.
        int now = YearOf(::Date());
        // With 2030 as the current year and a window of 50, base is 1980: 85 becomes 1985, while
        // 75 gives 1975, which is below base, and so 2075.
        int base = now - TwoDigitYearCenturyWindow;
        n = base / 100 * 100 + n;
        if (n < base) n += 100;
      }
      if (n < 1) return;
      y = Word(n);
      break;
    case Part::Hour:
      if (HasAmPm(t)) {
        if (n < 1 || n > 12) return;
        // Typed hours keep the present half of the day: 12 becomes 0 in the morning and 12 in the
        // afternoon, 3 becomes 3 or 15.
        hh = Word((n % 12) + (hh >= 12 ? 12 : 0));
      } else {
        if (n > 23) return;
        hh = Word(n);
      }
      break;
    case Part::Minute:
      if (n > 59) return;
      nn = Word(n);
      break;
    case Part::Second:
      if (n > 59) return;
      ss = Word(n);
      break;
    default: return;
  }
  SetByUser(h, p, Compose(y, m, d, hh, nn, ss, ms));
}

int FirstField(const std::vector<Token>& t) {
  for (size_t i = 0; i < t.size(); ++i)
    if (Editable(t[i])) return int(i);
  return -1;
}

// The next editable field in the direction, or -1.
int NextField(const std::vector<Token>& t, int from, int dir) {
  for (int i = from + dir; i >= 0 && i < int(t.size()); i += dir)
    if (Editable(t[size_t(i)])) return i;
  return -1;
}

void Digit(HWND h, Picker* p, char ch) {
  auto t = Tokens(h, p);
  if (p->field < 0 || p->field >= int(t.size())) return;
  const Token& k = t[size_t(p->field)];
  int maxDigits = k.part == Part::Year ? k.count : 2;
  if (k.part == Part::AmPm || (k.part == Part::Month && k.count >= 3)) return;
  p->typed += ch;
  int n = StrToIntDef(p->typed, 0);
  int limit = k.part == Part::Day ? 31 : k.part == Part::Month ? 12 : k.part == Part::Hour ? (HasAmPm(t) ? 12 : 23) : 59;
  // Complete as soon as no second digit could fit: 4 as a day, since 40 > 31, but not 3, since 30
  // still fits. A year waits for all its digits.
  bool full = int(p->typed.size()) >= maxDigits || (k.part != Part::Year && n * 10 > limit);
  InvalidateRect(h, nullptr, FALSE);
  if (full) {
    Commit(h, p);
    if (!IsWindow(h)) return;
    int next = NextField(t, p->field, 1);
    if (next >= 0) p->field = next;
  }
}

// ---- geometry ----

int ButtonWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

TRect ButtonRect(HWND h) {
  TRect r;
  GetClientRect(h, &r);
  r.Left = r.Right - ButtonWidth();
  return r;
}

TRect CheckRect(HWND h) {
  TRect r;
  GetClientRect(h, &r);
  int top = (r.Height() - 13) / 2;
  return {3, top, 16, top + 13};
}

// Each token's rectangle on the field.
std::vector<TRect> TokenRects(HWND h, Picker* p, const std::vector<Token>& t) {
  TRect r;
  GetClientRect(h, &r);
  // Measures on a memory DC, so clicks can be located outside painting. Font and text must be
  // those Paint uses, or a click would hit the wrong part.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, FontOr(p->font));
  bool twelve = HasAmPm(t);
  int x = ShowNone(h) ? 20 : 3;
  std::vector<TRect> out;
  for (auto& k : t) {
    String s = TokenText(k, p->value, twelve);
    TSize sz{0, 0};
    GetTextExtentPoint32(dc, s.c_str(), int(s.size()), &sz);
    out.push_back({x, 2, x + sz.cx, r.Bottom - 2});
    x += sz.cx;
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  return out;
}

void Paint(HWND h, Picker* p, HDC given) {
  PAINTSTRUCT ps;
  // WM_PRINTCLIENT brings its own DC in wParam; for WM_PAINT that is null, and only then do
  // BeginPaint and EndPaint frame the drawing.
  HDC dc = given ? given : BeginPaint(h, &ps);
  TRect r;
  GetClientRect(h, &r);
  bool enabled = IsWindowEnabled(h);
  HBRUSH br = CtlColor(h, WM_CTLCOLOREDIT, dc, enabled ? COLOR_WINDOW : COLOR_BTNFACE);
  FillRect(dc, &r, br);
  if (ShowNone(h)) {
    TRect c = CheckRect(h);
    DrawFrameControl(dc, &c, DFC_BUTTON, DFCS_BUTTONCHECK | (p->checked ? DFCS_CHECKED : 0) | (enabled ? 0 : DFCS_INACTIVE));
  }
  auto t = Tokens(h, p);
  auto rects = TokenRects(h, p, t);
  bool twelve = HasAmPm(t);
  HGDIOBJ old = SelectObject(dc, FontOr(p->font));
  SetBkMode(dc, TRANSPARENT);
  bool grey = !enabled || !p->checked;
  for (size_t i = 0; i < t.size(); ++i) {
    String s = TokenText(t[i], p->value, twelve);
    bool current = p->focused && !p->dropped && int(i) == p->field && p->checked;
    if (current && !p->typed.empty()) s = p->typed;
    TRect tr = rects[i];
    if (current) {
      TSize sz{0, 0};
      GetTextExtentPoint32(dc, s.c_str(), int(s.size()), &sz);
      // Half-typed digits may be narrower or wider than the value, so the highlight is measured on
      // what is drawn; at least 2 pixels keep it visible for an empty text.
      TRect hl{tr.Left, tr.Top, tr.Left + std::max<LONG>(sz.cx, 2), tr.Bottom};
      FillRect(dc, &hl, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
      SetTextColor(dc, grey ? GetSysColor(COLOR_GRAYTEXT) : GetTextColor(dc));
    }
    DrawText(dc, s.c_str(), int(s.size()), &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The next token takes the DC's present colour, which would otherwise still be the highlight's
    // text colour.
    if (current) SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  }
  SelectObject(dc, old);
  TRect b = ButtonRect(h);
  if (UpDownStyle(h)) {
    TRect up{b.Left, b.Top, b.Right, b.Top + b.Height() / 2};
    TRect down{b.Left, up.Bottom, b.Right, b.Bottom};
    DrawFrameControl(dc, &up, DFC_SCROLL, DFCS_SCROLLUP | (p->pressed == 1 ? DFCS_PUSHED : 0) | (enabled ? 0 : DFCS_INACTIVE));
    DrawFrameControl(dc, &down, DFC_SCROLL,
                     DFCS_SCROLLDOWN | (p->pressed == -1 ? DFCS_PUSHED : 0) | (enabled ? 0 : DFCS_INACTIVE));
  } else {
    DrawFrameControl(dc, &b, DFC_SCROLL,
                     DFCS_SCROLLCOMBOBOX | (p->dropped ? DFCS_PUSHED | DFCS_FLAT : 0) | (enabled ? 0 : DFCS_INACTIVE));
  }
  if (!given) EndPaint(h, &ps);
}

// ---- the drop-down calendar ----

void DropDown(HWND h, Picker* p) {
  if (p->dropped || UpDownStyle(h)) return;
  // Typed digits are taken first, so the calendar opens on them; that may notify the parent, hence
  // the check.
  Commit(h, p);
  if (!IsWindow(h)) return;
  RegisterCalendarControls();
  // Created hidden at a dummy size, since the size needed is asked for only once it has its font.
  HWND cal = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, "SysMonthCal32", "",
                            WS_POPUP | WS_BORDER, 0, 0, 10, 10, h, nullptr, nullptr, h);
  if (!cal) return;
  p->cal = cal;
  SendMessage(cal, WM_SETFONT, WPARAM(p->calFont ? p->calFont : p->font), 0);
  SYSTEMTIME range[2];
  WPARAM flags = 0;
  if (p->hasMin && DateTimeToSystemTime(p->minValue, range[0])) flags |= GDTR_MIN;
  if (p->hasMax && DateTimeToSystemTime(p->maxValue, range[1])) flags |= GDTR_MAX;
  SendMessage(cal, MCM_SETRANGE, flags, LPARAM(range));
  SYSTEMTIME st;
  if (DateTimeToSystemTime(p->value, st)) SendMessage(cal, MCM_SETCURSEL, 0, LPARAM(&st));
  TRect need;
  SendMessage(cal, MCM_GETMINREQRECT, 0, LPARAM(&need));
  int w = need.Width() + 2, height = need.Height() + 2;
  TRect wr;
  GetWindowRect(h, &wr);
  TRect wa = GetWorkArea();
  int x = (Style(h) & DTS_RIGHTALIGN) ? wr.Right - w : wr.Left;
  int y = wr.Bottom;
  // Opens upwards only when it overflows below and fits above: with a work area from 0 to 1000, a
  // picker from 960 to 984 and a height of 160, 1144 > 1000 puts the top at 800.
  if (y + height > wa.Bottom && wr.Top - height >= wa.Top) y = wr.Top - height;
  TRect placed = FitIntoWorkArea({x, y, x + w, y + height});
  x = placed.Left;
  y = placed.Top;
  p->dropped = true;
  Simple(h, DTN_DROPDOWN);
  // The parent's handler may have destroyed the picker or closed the drop-down, and cal is then no
  // longer a window to show.
  if (!IsWindow(h) || !p->dropped || p->cal != cal) return;
  SetWindowPos(cal, HWND_TOPMOST, x, y, w, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  SetCapture(cal);
  InvalidateRect(h, nullptr, FALSE);
}

void CloseUp(HWND h, Picker* p, bool accept) {
  if (!p->dropped || p->closing) return;
  p->closing = true;
  HWND cal = p->cal;
  SYSTEMTIME st;
  bool got = cal && SendMessage(cal, MCM_GETCURSEL, 0, LPARAM(&st));
  // Cleared before the capture is released and the window destroyed, so messages those cause find
  // the drop-down already closed. The chosen day had to be read before that.
  p->dropped = false;
  p->cal = nullptr;
  if (cal) {
    if (GetCapture() == cal) ReleaseCapture();
    DestroyWindow(cal);
  }
  p->closing = false;
  InvalidateRect(h, nullptr, FALSE);
  if (accept && got) {
    TDateTime day;
    if (TrySystemTimeToDateTime(st, day)) {
      // The calendar chooses the day; the time of day stays.
      TDateTime time = TimeOf(p->value);
      SetByUser(h, p, day < 0 ? day - time : day + time);
      if (!IsWindow(h)) return;
    }
  }
  Simple(h, DTN_CLOSEUP);
}

void Keys(HWND h, Picker* p, WPARAM vk, bool alt) {
  if (p->dropped) {
    switch (vk) {
      case VK_RETURN: CloseUp(h, p, true); return;
      case VK_ESCAPE: CloseUp(h, p, false); return;
      case VK_F4: CloseUp(h, p, true); return;
      case VK_UP:
      case VK_DOWN:
        if (alt) {
          CloseUp(h, p, true);
          return;
        }
        [[fallthrough]];
      default:
        // The focus stays with the picker while the calendar is open, so the remaining keys are
        // passed on to it.
        if (p->cal) SendMessage(p->cal, WM_KEYDOWN, vk, 0);
        return;
    }
  }
  auto t = Tokens(h, p);
  if (p->field < 0) p->field = FirstField(t);
  switch (vk) {
    case VK_F4:
      DropDown(h, p);
      return;
    case VK_DOWN:
    case VK_UP:
      if (alt && vk == VK_DOWN) {
        DropDown(h, p);
        return;
      }
      Commit(h, p);
      if (IsWindow(h) && p->field >= 0) Adjust(h, p, t[size_t(p->field)], vk == VK_UP ? 1 : -1);
      return;
    case VK_LEFT:
    case VK_RIGHT: {
      Commit(h, p);
      if (!IsWindow(h)) return;
      int next = NextField(t, p->field, vk == VK_LEFT ? -1 : 1);
      if (next >= 0) p->field = next;
      InvalidateRect(h, nullptr, FALSE);
      return;
    }
    case VK_HOME:
    case VK_END: {
      Commit(h, p);
      if (!IsWindow(h)) return;
      int i = vk == VK_HOME ? FirstField(t) : NextField(t, int(t.size()), -1);
      if (i >= 0) p->field = i;
      InvalidateRect(h, nullptr, FALSE);
      return;
    }
  }
}

}  // namespace

void PickerCalendarDone(HWND picker, bool accept) {
  if (Picker* p = States().Get(picker)) CloseUp(picker, p, accept);
}

LRESULT DateTimePickProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Picker* p = States().Get(h);
  if (!p) {
    // The state begins at WM_NCCREATE; earlier messages get the default handling, and so does this
    // one, since its result decides whether the window is created.
    if (msg == WM_NCCREATE) States().Make(h)->value = ::Now();
    return DefWindowProc(h, msg, wp, lp);
  }
  switch (msg) {
    case WM_CREATE: p->field = FirstField(Tokens(h, p)); return 0;
    case WM_NCDESTROY:
      if (p->cal) {
        // Cleared before DestroyWindow, so a call back from the dying calendar finds nothing
        // dropped. The state goes last, and p must not be used from then on.
        HWND cal = p->cal;
        p->cal = nullptr;
        p->dropped = false;
        DestroyWindow(cal);
      }
      States().Drop(h);
      return DefWindowProc(h, msg, wp, lp);
    // While dropped it asks for all keys, or a dialog would take Enter and Escape for its own
    // buttons.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (p->dropped ? DLGC_WANTALLKEYS : 0);
    case WM_SETFONT:
      p->font = HFONT(wp);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return LRESULT(p->font);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: Paint(h, p, HDC(wp)); return 0;
    case WM_SIZE:
    case WM_ENABLE: InvalidateRect(h, nullptr, FALSE); return 0;
    case WM_MOVE:
      if (p->dropped) CloseUp(h, p, false);
      return 0;
    case WM_SETFOCUS:
      p->focused = true;
      InvalidateRect(h, nullptr, FALSE);
      Simple(h, NM_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      p->focused = false;
      CloseUp(h, p, false);
      if (!IsWindow(h)) return 0;
      Commit(h, p);
      if (!IsWindow(h)) return 0;
      InvalidateRect(h, nullptr, FALSE);
      Simple(h, NM_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (GetFocus() != h) SetFocus(h);
      if (!IsWindow(h)) return 0;
      TPoint pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      TRect b = ButtonRect(h);
      if (PtInRect(&b, pt)) {
        if (UpDownStyle(h)) {
          Commit(h, p);
          if (!IsWindow(h)) return 0;
          auto t = Tokens(h, p);
          if (p->field < 0) p->field = FirstField(t);
          p->pressed = pt.Y < b.Top + b.Height() / 2 ? 1 : -1;
          // The capture brings the button's release here even when the mouse has left the window.
          // It is set before Adjust, whose notification may end the picker.
          SetCapture(h);
          if (p->field >= 0) Adjust(h, p, t[size_t(p->field)], p->pressed);
        } else {
          p->dropped ? CloseUp(h, p, false) : DropDown(h, p);
        }
        return 0;
      }
      TRect c = CheckRect(h);
      if (ShowNone(h) && PtInRect(&c, pt)) {
        p->checked = !p->checked;
        InvalidateRect(h, nullptr, FALSE);
        NotifyChange(h, p);
        return 0;
      }
      auto t = Tokens(h, p);
      auto rects = TokenRects(h, p, t);
      for (size_t i = 0; i < t.size(); ++i)
        if (Editable(t[i]) && pt.X >= rects[i].Left && pt.X < rects[i].Right) {
          // Commit writes to the field in p->field, so it has to run before the click selects
          // another.
          Commit(h, p);
          if (!IsWindow(h)) return 0;
          p->field = int(i);
          InvalidateRect(h, nullptr, FALSE);
          break;
        }
      return 0;
    }
    case WM_LBUTTONUP:
      if (p->pressed) {
        // Cleared first, because ReleaseCapture sends WM_CAPTURECHANGED, which then has nothing
        // left to do.
        p->pressed = 0;
        if (GetCapture() == h) ReleaseCapture();
        InvalidateRect(h, nullptr, FALSE);
      }
      return 0;
    case WM_CAPTURECHANGED:
      if (p->pressed) {
        p->pressed = 0;
        InvalidateRect(h, nullptr, FALSE);
      }
      return 0;
    case WM_KEYDOWN: Keys(h, p, wp, GetKeyState(VK_MENU) < 0); return 0;
    case WM_SYSKEYDOWN:
      // Alt with an arrow arrives as a system key. The rest must reach DefWindowProc, which Alt+F4
      // and the menu keys depend on.
      if (wp == VK_UP || wp == VK_DOWN) {
        Keys(h, p, wp, true);
        return 0;
      }
      break;
    case WM_CHAR: {
      char ch = char(wp);
      if (ch == ' ' && ShowNone(h)) {
        p->checked = !p->checked;
        InvalidateRect(h, nullptr, FALSE);
        NotifyChange(h, p);
      } else if (ch >= '0' && ch <= '9') {
        Digit(h, p, ch);
      } else if (p->field >= 0) {
        auto t = Tokens(h, p);
        // The first letter of AM or PM picks the half of the day.
        if (p->field < int(t.size()) && t[size_t(p->field)].part == Part::AmPm) {
          char up = char(std::toupper(static_cast<unsigned char>(ch)));
          bool pm = HourOf(p->value) >= 12;
          // Only the letter of the other half acts, so P in the afternoon changes nothing. When
          // both strings begin with the same letter, it switches back and forth. The tests for
          // empty strings guard the [0].
          if ((!TimeAMString.empty() && up == std::toupper(static_cast<unsigned char>(TimeAMString[0])) && pm) ||
              (!TimePMString.empty() && up == std::toupper(static_cast<unsigned char>(TimePMString[0])) && !pm))
            Adjust(h, p, t[size_t(p->field)], 1);
        }
      }
      return 0;
    }
    case WM_NOTIFY: {
      // The drop-down's day was picked: take it and close.
      auto* hdr = reinterpret_cast<NMHDR*>(lp);
      if (hdr && p->cal && hdr->hwndFrom == p->cal && hdr->code == MCN_SELECT) CloseUp(h, p, true);
      return 0;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      String s = FullText(h, p);
      if (msg == WM_GETTEXTLENGTH) return LRESULT(s.size());
      if (!wp || !lp) return 0;
      // wParam counts the closing null: with room for 5, "12/31/2030" is cut to "12/3".
      size_t n = std::min(s.size(), size_t(wp) - 1);
      std::memcpy(reinterpret_cast<char*>(lp), s.data(), n);
      reinterpret_cast<char*>(lp)[n] = 0;
      return LRESULT(n);
    }

    case DTM_GETSYSTEMTIME:
      if (!lp) return GDT_ERROR;
      // With the box empty the caller's SYSTEMTIME is left as it was, so the result must be looked
      // at first.
      if (!p->checked) return GDT_NONE;
      DateTimeToSystemTime(p->value, *reinterpret_cast<SYSTEMTIME*>(lp));
      return GDT_VALID;
    case DTM_SETSYSTEMTIME: {
      p->typed.clear();
      if (LRESULT(wp) == GDT_NONE) {
        if (!ShowNone(h)) return FALSE;
        p->checked = false;
        InvalidateRect(h, nullptr, FALSE);
        return TRUE;
      }
      TDateTime v;
      if (!lp || !TrySystemTimeToDateTime(*reinterpret_cast<const SYSTEMTIME*>(lp), v)) return FALSE;
      // A date beyond the range is moved to its nearest end, not refused, and unlike a user's
      // change this sends no notification.
      p->value = Clamp(p, v);
      p->checked = true;
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    }
    case DTM_GETRANGE: {
      auto* st = reinterpret_cast<SYSTEMTIME*>(lp);
      WPARAM flags = 0;
      if (st && p->hasMin && DateTimeToSystemTime(p->minValue, st[0])) flags |= GDTR_MIN;
      if (st && p->hasMax && DateTimeToSystemTime(p->maxValue, st[1])) flags |= GDTR_MAX;
      return LRESULT(flags);
    }
    case DTM_SETRANGE: {
      auto* st = reinterpret_cast<const SYSTEMTIME*>(lp);
      TDateTime lo = 0, hi = 0;
      bool hasLo = (wp & GDTR_MIN) && st && TrySystemTimeToDateTime(st[0], lo);
      bool hasHi = (wp & GDTR_MAX) && st && TrySystemTimeToDateTime(st[1], hi);
      // Everything is judged before anything is stored, so a refused call leaves the old range. A
      // limit whose flag is missing is removed, and flags of 0 lift both.
      if (((wp & GDTR_MIN) && !hasLo) || ((wp & GDTR_MAX) && !hasHi) || (hasLo && hasHi && lo > hi)) return FALSE;
      p->hasMin = hasLo;
      p->minValue = lo;
      p->hasMax = hasHi;
      p->maxValue = hi;
      p->value = Clamp(p, p->value);
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    }
    case DTM_SETFORMAT:
      // Null or an empty string returns to the format given by the style.
      p->format = lp ? String(reinterpret_cast<LPCSTR>(lp)) : String();
      p->typed.clear();
      p->field = FirstField(Tokens(h, p));
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    case DTM_GETMONTHCAL: return LRESULT(p->dropped ? p->cal : nullptr);
    case DTM_SETMCFONT: p->calFont = HFONT(wp); return 0;
  }
  return DefWindowProc(h, msg, wp, lp);
}

}  // namespace winctl
