// Word wrap with visual rows, and the measuring of styled text: the memo's
// proportional paths go through the font width cache.
#include "codeedit/FontMan.h"
#include "codeedit/dcmemo.h"

#include "platform/SysUtils.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

// Turns text lines into visual rows for word wrap and measures styled text for proportional fonts.
// RebuildWrap cuts lines with FindWrapBreak and fills two sorted lists: FWrapList holds one record
// for each break inside a line, and FLineInfo holds the last row of each line that was broken.
// FWrapUpTo marks the first line not yet wrapped. LogicalToVisual, VisualToLogical and the row
// queries search these lists, so a line must have passed through EnsureWrapped before its rows are
// exact. WalkRuns is the base of the measuring: it hands out pieces of text that share one font.
IMPLEMENT_CLASS(TWordWrapList, p) {}
IMPLEMENT_CLASS(TLineInfoList, p) {}

// ---------------------------------------------------------------------------
// Wrap lists

Integer TWordWrapList::FindRow(TPoint Pos, bool Visual) const {
  // Records stand for strictly rising rows, so both orders allow a binary search.
  Integer lo = 0, hi = Count();
  while (lo < hi) {
    Integer mid = lo + (hi - lo) / 2;
    const TWrapRecord& r = FItems[static_cast<size_t>(mid)];
    bool atOrBefore = Visual ? static_cast<Int64>(r.Line) + mid + 1 <= Pos.Y
                             : r.Line < Pos.Y || (r.Line == Pos.Y && r.Break <= Pos.X);
    if (atOrBefore) lo = mid + 1;
    else hi = mid;
  }
  // The last record at or before Pos, or -1 when none is. Callers add 1 to get the number of such
  // records.
  return lo - 1;
}

// Replaces the records of lines From to To, both included; an empty Records just removes them.
// Records must be sorted and lie inside that range, or the order that FindRow's binary search
// relies on is lost.
void TWordWrapList::ReplaceLines(Integer From, Integer To, const std::vector<TWrapRecord>& Records) {
  auto lineLess = [](const TWrapRecord& r, Integer line) { return r.Line < line; };
  auto first = std::lower_bound(FItems.begin(), FItems.end(), From, lineLess);
  auto last = std::upper_bound(first, FItems.end(), To, [](Integer line, const TWrapRecord& r) { return line < r.Line; });
  first = FItems.erase(first, last);
  FItems.insert(first, Records.begin(), Records.end());
}

// ---------------------------------------------------------------------------
// Styled measuring

HFONT TCustomDCMemo::MeasureFont(Integer Kind, bool& Upper) {
  // When URLs are highlighted without syntax colouring, kind 0 is measured in the memo's own font;
  // otherwise the font comes from KindFont.
  TFont* font = Kind == 0 && !(SyntaxParser() && FOptions.Contains(moColorSyntax)) && HighlightUrls() ? Font()
                                                                                                      : KindFont(Kind);
  Upper = KindUpperCase(Kind);
  return font->Handle();
}

// Splits the range into runs that share font and upper-case flag and calls Each with start column,
// text, font, width and metrics. A negative Count means up to the end of the text. Each returns
// false to stop the walk.
template <class F>
void TCustomDCMemo::WalkRuns(const String& Text, const String& Kinds, Integer First, Integer Count, F Each) {
  auto len = static_cast<Integer>(Text.size());
  Integer end = Count < 0 ? len : std::min(len, First + Count);
  struct TLook {
    bool Known = false;
    HFONT Font = nullptr;
    bool Upper = false;
  };
  // One slot for each kind from -1 to 255, stored at k + 1, so each of these fonts is looked up
  // once per walk.
  std::vector<TLook> looks(257);
  auto look = [&](Integer col) -> TLook {
    Integer k = CharStyleAt(Kinds, col, -1);
    // Kinds outside the table are resolved afresh each time, as they have no slot.
    if (k < -1 || k > 255) {
      TLook l;
      l.Font = MeasureFont(k, l.Upper);
      return l;
    }
    TLook& l = looks[static_cast<size_t>(k + 1)];
    if (!l.Known) {
      l.Font = MeasureFont(k, l.Upper);
      l.Known = true;
    }
    return l;
  };
  for (Integer col = std::max(First, 0); col < end;) {
    TLook l = look(col);
    Integer runEnd = col + 1;
    while (runEnd < end) {
      TLook n = look(runEnd);
      // Kinds that differ but give the same font and case stay in one run, which saves measuring
      // calls.
      if (n.Font != l.Font || n.Upper != l.Upper) break;
      runEnd++;
    }
    String piece = Text.substr(static_cast<size_t>(col), static_cast<size_t>(runEnd - col));
    // The width must be that of the letters as shown, and capitals differ in width in a
    // proportional font.
    if (l.Upper) piece = AnsiUpperCase(piece);
    TFontMetricsRec m;
    Integer w = FontTextWidth(l.Font, piece.data(), static_cast<Integer>(piece.size()), &m);
    if (!Each(col, piece, l.Font, w, m)) return;
    col = runEnd;
  }
}

// Gives empty strings for a line outside the source. Kinds also stays empty when syntax colouring
// is off, so callers must not assume it is as long as Text.
void TCustomDCMemo::GetLineText(Integer Line, String& Text, String& Kinds) {
  TCustomMemoSource* s = Source();
  Text.clear();
  Kinds.clear();
  if (Line < 0 || Line >= s->LineCount()) return;
  // Forced without a mono font, so that the line is measured even without parser.
  s->EnsureColoured(Line, !FUseMonoFont);
  Text = s->LineText(Line);
  if (IsSyntaxColouring()) Kinds = s->GetLineAttributes(Line);
}

// Stores width, height and ascent in the item. With a mono font the width stays 0 and the height
// is the common line height, since nothing needs measuring.
void TCustomDCMemo::MeasureLine(Integer Line, TStringItem* Item) {
  Item->Width = 0;
  Item->Height = GetLineHeight();
  Item->Ascent = 0;
  if (FUseMonoFont) return;
  // The item is not yet the source's colouring result for GetLineText: read it directly.
  String text = Source()->LineText(Line);
  TSize size = MeasureText(text, IsSyntaxColouring() ? Item->Attrs : String(), 0, static_cast<Integer>(text.size()),
                           Item->Ascent);
  Item->Width = size.cx;
  Item->Height = size.cy;
}

// The height is the largest ascent plus the largest descent, which may come from different runs
// because all runs share one baseline. Runs with 12 over 3 and 10 over 5 give 12 + 5 = 17, not 15.
// Without a window handle the size is zero.
TSize TCustomDCMemo::MeasureText(const String& Text, const String& Kinds, Integer First, Integer Count,
                                 Integer& Ascent) {
  Ascent = 0;
  if (!HandleAllocated()) return TSize{0, 0};
  Integer width = 0, descent = 0;
  WalkRuns(Text, Kinds, First, Count, [&](Integer, const String&, HFONT, Integer W, const TFontMetricsRec& M) {
    width += W;
    Ascent = std::max(Ascent, M.Ascent);
    descent = std::max(descent, M.Descent);
    return true;
  });
  return TSize{width, Ascent + descent};
}

Integer TCustomDCMemo::GetBlankWidth(Integer Count, TPoint Pos) {
  if (!HandleAllocated() || Count == 0) return 0;
  TFont* font = Font();
  if (TAttributeParser* p = AttributeParser()) {
    // The stored attribute next to the position, not the one typing would take.
    TCustomMemoSource* s = Source();
    Integer typing = s->AttributeToExtend;
    s->AttributeToExtend = -1;
    Integer index = p->AttributeAt(Pos);
    s->AttributeToExtend = typing;
    font = p->Items(index)->GetFont();
  }
  Integer w = FontTextWidth(font->Handle(), " ", 1) * Count;
  // With a handle and a positive Count the result is at least 1, so that callers can divide by the
  // width of one blank.
  return w == 0 ? 1 : w;
}

// Finds the column at pixel Rect.Right, counted from the start of Text. Once the runs have been
// walked, Rect.Right holds the width of the runs lying wholly left of that pixel, so callers must
// not reuse it as the input position.
Integer TCustomDCMemo::TextHitTest(Integer Line, Integer FirstColumn, bool NoRounding, TRect& Rect, Integer& Ascent,
                                   const String& Kinds, const String& Text) {
  Ascent = 0;
  Integer x = Rect.Right;
  if (!HandleAllocated() || x == 0) return 0;
  if (Text.empty()) return x / GetBlankWidth(1, TPoint{0, Line});
  Rect.Bottom = 0;
  Integer count = 0, right = 0, result = -1;
  WalkRuns(Text, Kinds, 0, -1, [&](Integer, const String& Piece, HFONT Font, Integer W, const TFontMetricsRec& M) {
    // A run that ends exactly at x still counts as passed.
    if (right + W <= x) {
      count += static_cast<Integer>(Piece.size());
      right += W;
      Ascent = std::max(Ascent, M.Ascent);
      return true;
    }
    // The run that passes x: the rest of the text is hit-tested in its font.
    Integer width = 0;
    String rest = Piece + Text.substr(static_cast<size_t>(count) + Piece.size());
    result = count + FontTextHitTest(Font, rest.data(), static_cast<Integer>(rest.size()), x - right, false,
                                     NoRounding, width);
    return false;
  });
  Rect.Right = right;
  if (result >= 0) return result;
  // The pixel lies past the text, so the remaining distance is counted in blanks styled like the
  // last character.
  Integer w = GetBlankWidth(1, TPoint{FirstColumn + static_cast<Integer>(Text.size()) - 1, Line});
  Integer r = x - right, q = r / w;
  // Rounds to the nearer blank border. With w = 10 and r = 17, q starts at 1; 20 is 3 away and 10
  // is 7 away, so q becomes 2. At r = 14 it stays 1.
  if (!NoRounding && std::abs(r - (q + 1) * w) < std::abs(r - q * w)) q++;
  return count + q;
}

// ---------------------------------------------------------------------------
// Visual rows

TPoint TCustomDCMemo::LogicalToVisual(TPoint P) {
  if (!FWordWrap) return P;
  EnsureWrapped(P.Y);
  Integer i = FWrapList->FindRow(P, false);
  TPoint v = P;
  if (i >= 0 && FWrapList->Items(i).Line == P.Y) v.X -= FWrapList->Items(i).Break;
  // Callers may pass line numbers near INT_MAX, so the sum is made in 64 bits and capped.
  v.Y = static_cast<Integer>(std::min<Int64>(static_cast<Int64>(P.Y) + i + 1, static_cast<Int64>(INT_MAX) - 1 - i));
  if (FUseMonoFont) {
    // Past a full row (the caret beyond the line's end) the position goes on below.
    if (v.X > FWrapWidth + 1) {
      v.Y = static_cast<Integer>(std::min<Int64>(static_cast<Int64>(v.Y) + v.X / std::max(FWrapWidth, 1), INT_MAX - 1));
      v.X = 0;
    }
    return v;
  }
  return AdjustRowEnd(P, v);
}

// The proportional counterpart of the mono overflow step in LogicalToVisual: a position at or past
// the end of the text whose pixel x passes the wrap edge moves to the start of the next row.
TPoint TCustomDCMemo::AdjustRowEnd(TPoint P, TPoint V) {
  TCustomMemoSource* s = Source();
  if (P.Y < 0 || P.Y >= s->LineCount() || V.X == 0) return V;
  // Only the line's last row ends where the text does; other rows end at their break.
  Integer i = FWrapList->FindRow(P, false) + 1;
  if (i < FWrapList->Count() && FWrapList->Items(i).Line == P.Y) return V;
  if (P.X < s->LineLength(P.Y)) return V;
  String text, kinds;
  TPoint start{P.X - V.X, P.Y};
  GetLineText(P.Y, text, kinds);
  auto first = static_cast<size_t>(std::max(start.X, 0));
  Integer ascent = 0;
  Integer len = static_cast<Integer>(text.size());
  Integer x = MeasureText(text, kinds, static_cast<Integer>(first), len - static_cast<Integer>(first), ascent).cx;
  // Columns beyond the text have no characters to measure and count as blanks.
  if (P.X > len) x += GetBlankWidth(P.X - len, TPoint{len, P.Y});
  if (!HandleAllocated() || x <= WrapEdge() - GetTextLeft()) return V;
  return TPoint{0, V.Y + 1};
}

// Works on the lists as they are and wraps nothing itself; rows of lines not yet wrapped map as
// one row per line. RowLine is the variant that wraps first.
TPoint TCustomDCMemo::VisualToLogical(TPoint P) {
  if (!FWordWrap) return P;
  Integer i = FWrapList->FindRow(P, true);
  Integer line = P.Y - (i + 1);
  if (i >= 0 && FWrapList->Items(i).Line == line) P.X += FWrapList->Items(i).Break;
  P.Y = line;
  return P;
}

Integer TCustomDCMemo::RowLine(Integer Row, Integer& FirstColumn) {
  TPoint p = VisualToLogical(TPoint{0, Row});
  // The first mapping may land on a line not wrapped yet. Wrapping can add rows above it, so the
  // row is mapped a second time.
  if (FWordWrap && p.Y >= FWrapUpTo && p.Y < Source()->LineCount()) {
    EnsureWrapped(p.Y);
    p = VisualToLogical(TPoint{0, Row});
  }
  FirstColumn = p.X;
  return p.Y;
}

void TCustomDCMemo::EnsureWrapped(Integer Line) {
  // FRebuilding stops a nested call from rebuilding again, and it also makes RebuildWrap leave out
  // the scroll bars and the repaint.
  if (!FWordWrap || FRebuilding || Line < FWrapUpTo) return;
  FRebuilding = true;
  try {
    // Starts at the mark so that no gap is left, and goes 100 lines further so that asking for the
    // next lines does not rebuild each time.
    RebuildWrap(FWrapUpTo, Line + 100);
  } catch (...) {
    FRebuilding = false;
    throw;
  }
  FRebuilding = false;
}

Integer TCustomDCMemo::WrapCountInRange(Integer Line, Integer Column, Integer ToLine) {
  if (!FWordWrap) return 0;
  // Looking for Column - 1 and adding 1 gives the first break at or after Column, so a break
  // exactly at Column is counted.
  Integer from = FWrapList->FindRow(TPoint{Column - 1, Line}, false) + 1;
  Integer to = FWrapList->FindRow(TPoint{INT_MAX, ToLine}, false);
  return std::max(to - from + 1, 0);
}

// Lines not yet wrapped count as one row, so the result can grow as wrapping goes on.
Integer TCustomDCMemo::LastRowIndex() {
  return Source()->LineCount() - 1 + (FWordWrap ? FWrapList->Count() : 0);
}

// A client coordinate that includes the left text offset; subtract GetTextLeft to get the width
// usable for text.
Integer TCustomDCMemo::WrapEdge() {
  return FOptions.Contains(moBreakWordAtMargin) ? FMarginPos * GetCharWidth() + GetTextLeft() : ClientWidth();
}

// Returns the column where the row starting at S ends, which is also where the next row starts,
// and fills Seg for that row.
Integer TCustomDCMemo::FindWrapBreak(const String& Text, const String& Kinds, Integer Line, Integer S,
                                     TWrapRecord& Seg) {
  TCustomMemoSource* s = Source();
  auto len = static_cast<Integer>(Text.size());
  Integer n;
  if (FUseMonoFont) {
    n = FWrapWidth;
  } else {
    TRect r{0, 0, WrapEdge() - GetTextLeft(), GetLineHeight()};
    Integer ascent = 0;
    Integer fit = TextHitTest(Line, S + 1, true, r, ascent, Kinds.size() > static_cast<size_t>(S) ? Kinds.substr(static_cast<size_t>(S)) : String(),
                              Text.substr(static_cast<size_t>(S)));
    // n is the index of the last character that may stay, relative to S, hence one less than the
    // number that fits. The minimum keeps rows moving on in a very narrow window.
    n = std::max(fit - 1, 1);
  }
  Integer end;
  if (len - S <= n + 1) {
    end = len;
  } else {
    end = S + n + 1;
    // Goes back to the last delimiter that fits and breaks after it. If a blank counts as a
    // delimiter, "hello brave world" with n = 9 breaks at column 6, after "hello ". Without a
    // delimiter the row is cut at S + n + 1. As k stops at S, a row has at least one character.
    for (Integer k = S + n; k >= S; k--)
      if (s->IsDelimiter(Text[static_cast<size_t>(k)])) {
        end = k + 1;
        break;
      }
  }
  Seg = TWrapRecord{end, Line, 0, 0, 0};
  if (!FUseMonoFont) {
    TSize size = MeasureText(Text, Kinds, S, end - S, Seg.Ascent);
    Seg.Width = size.cx;
    Seg.Height = size.cy;
  }
  return end;
}

// A ToLine of INT_MAX asks for a lazy rebuild: only lines near the top of the window are wrapped
// now and later records are dropped. Any other ToLine wraps just that range and keeps what
// follows.
void TCustomDCMemo::RebuildWrap(Integer FromLine, Integer ToLine) {
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csReading)) return;
  TCustomMemoSource* s = Source();
  if (!FWordWrap || s->LineCount() == 0) {
    FWrapList->Clear();
    FLineInfo->Clear();
    FWrapUpTo = 0;
    return;
  }
  if (FUseMonoFont)
    FWrapWidth = FOptions.Contains(moBreakWordAtMargin) ? std::max(FMarginPos - 1, 1) : std::max(VisibleColumnCount(), 1);
  else if (!HandleAllocated())
    return;
  bool lazy = ToLine == INT_MAX;
  // Starting after FWrapUpTo would leave unwrapped lines below the mark, so the start is pulled
  // back to it.
  FromLine = std::max(std::min(FromLine, FWrapUpTo), 0);
  Integer rowsBefore = WrapCountInRange(FromLine, 0, lazy ? INT_MAX - 1 : ToLine);
  if (lazy) {
    Integer top = VisualToLogical(TPoint{0, FTopLine}).Y;
    ToLine = std::max(top, FromLine) + 255;
  }
  ToLine = std::min(ToLine, s->LineCount() - 1);
  std::vector<TWrapRecord> wraps, infos;
  String text, kinds;
  for (Integer line = FromLine; line <= ToLine; line++) {
    if (FUseMonoFont) {
      text = s->LineText(line);
      // The text fits in one row, so the line needs no record in either list.
      if (static_cast<Integer>(text.size()) <= FWrapWidth + 1) continue;
    } else {
      GetLineText(line, text, kinds);
    }
    auto len = static_cast<Integer>(text.size());
    TWrapRecord seg;
    for (Integer start = 0;;) {
      Integer next = FindWrapBreak(text, kinds, line, start, seg);
      if (next >= len) {
        // The last row has no break, so its size goes to FLineInfo. A line that fits in one row
        // gets no entry there, and GetWrappedRowHeight then uses the line's own measures.
        if (start > 0) infos.push_back(TWrapRecord{0, line, seg.Width, seg.Height, seg.Ascent});
        break;
      }
      wraps.push_back(seg);
      start = next;
    }
  }
  // A lazy rebuild drops what lay beyond: the lines after it are wrapped again on demand.
  Integer dropTo = lazy ? INT_MAX - 1 : ToLine;
  FWrapList->ReplaceLines(FromLine, dropTo, wraps);
  FLineInfo->ReplaceLines(FromLine, dropTo, infos);
  // A lazy rebuild may lower the mark, because the records past ToLine are gone; a ranged one can
  // only raise it.
  FWrapUpTo = lazy ? ToLine + 1 : std::max(FWrapUpTo, ToLine + 1);
  if (!HandleAllocated() || FRebuilding) return;
  UpdateScrollBars();
  // If the number of rows changed, everything below has moved and must be painted again; otherwise
  // the wrapped lines are enough.
  Integer rowsAfter = WrapCountInRange(FromLine, 0, dropTo);
  if (lazy && FromLine == 0) Invalidate();
  else InvalidateLines(FromLine, rowsAfter == rowsBefore ? ToLine : INT_MAX);
}

void TCustomDCMemo::WrapAfterEdit(Integer From, Integer To, bool LineCountChanged) {
  if (!FWordWrap) return;
  From = std::max(From, 0);
  if (LineCountChanged) {
    // Later lines moved: their wrap points are made again when needed.
    FWrapList->ReplaceLines(From, INT_MAX - 1, {});
    FLineInfo->ReplaceLines(From, INT_MAX - 1, {});
    FWrapUpTo = std::min(FWrapUpTo, From);
    return;
  }
  // Lines at or after the mark are left out, since EnsureWrapped wraps them when they are needed.
  if (From < FWrapUpTo) RebuildWrap(From, std::min(To, FWrapUpTo - 1));
}

// Turns Pos into a visual position and cuts both strings so that they begin with its row. They
// still run to the end of the line, not of the row.
void TCustomDCMemo::GetRowText(TPoint& Pos, String& Text, String& Kinds) {
  GetLineText(Pos.Y, Text, Kinds);
  if (!FWordWrap) return;
  Pos = LogicalToVisual(Pos);
  auto first = static_cast<size_t>(VisualToLogical(TPoint{0, Pos.Y}).X);
  Text = first < Text.size() ? Text.substr(first) : String();
  Kinds = first < Kinds.size() ? Kinds.substr(first) : String();
}

// Adds up the heights of the rows of Line from column C on, or gives just one with SingleRow. C
// goes out as the break reached, plus one if NextRow is set; when no break is left, NextRow sets
// it to the line length plus one.
Integer TCustomDCMemo::GetWrappedRowHeight(Integer Line, Integer& C, bool NextRow, bool SingleRow, Integer& Ascent) {
  Ascent = 0;
  EnsureWrapped(Line);
  Integer lh = GetRowHeight(Line);
  // A proportional row has its own measured height; 0 stands for the line's.
  auto rowHeight = [&](const TWrapRecord& R) { return FUseMonoFont || R.Height == 0 ? lh : R.Height; };
  Integer i = FWrapList->FindRow(TPoint{C - 1, Line}, false) + (NextRow ? 1 : 0);
  Integer h = 0;
  bool used = false;
  for (; i >= 0 && i < FWrapList->Count() && FWrapList->Items(i).Line == Line; i++) {
    const TWrapRecord& r = FWrapList->Items(i);
    C = r.Break + (NextRow ? 1 : 0);
    Ascent = r.Ascent;
    h += rowHeight(r);
    used = true;
    if (SingleRow) return h;
  }
  if (!used) {
    if (NextRow) C = Source()->LineLength(Line) + 1;
    else C = i - 1 >= 0 && i - 1 < FWrapList->Count() && FWrapList->Items(i - 1).Line == Line ? FWrapList->Items(i - 1).Break : 0;
  }
  if (FUseMonoFont) return h + lh;
  // The wrap records cover every row but the last, whose height is added here.
  Integer info = FLineInfo->FindRow(TPoint{0, Line}, false);
  if (info >= 0 && FLineInfo->Items(info).Line == Line) {
    Ascent = FLineInfo->Items(info).Ascent;
    return h + rowHeight(FLineInfo->Items(info));
  }
  // Not wrapped: as the line was measured when it was coloured.
  if (TStringItem* item = Source()->GetLineItem(Line)) Ascent = item->Ascent;
  return h + lh;
}

// Gives the width of the row holding column C and sets C to its break plus one. Both are INT_MAX
// on the line's last row. Without SingleRow the widths of the line's earlier rows are added.
Integer TCustomDCMemo::GetWrappedRowWidth(Integer Line, Integer& C, bool SingleRow) {
  EnsureWrapped(Line);
  Integer i = FWrapList->FindRow(TPoint{C - 1, Line}, false) + 1;
  C = INT_MAX;
  if (i >= FWrapList->Count() || FWrapList->Items(i).Line != Line) return INT_MAX;
  C = FWrapList->Items(i).Break + 1;
  Integer w = FWrapList->Items(i).Width;
  if (!SingleRow)
    for (Integer j = i - 1; j >= 0 && FWrapList->Items(j).Line == Line; j--) w += FWrapList->Items(j).Width;
  // Mono records carry no widths, so a sum of 0 means unknown and is reported as INT_MAX.
  return w == 0 ? INT_MAX : w;
}

void TCustomDCMemo::WrapCaretMove(Integer& LineDelta, Integer& ColDelta) {
  if (!FWordWrap || (LineDelta == 0 && ColDelta == 0)) return;
  TCustomMemoSource* s = Source();
  TPoint caret{s->CaretX(), s->CaretY()};
  TPoint v = LogicalToVisual(caret);
  v.Y = std::max(v.Y + LineDelta, 0);
  v.X = std::max(v.X + ColDelta, 0);
  if (LineDelta != 0) {
    if (!s->Options().Contains(soBeyondFileEnd)) v.Y = std::min(v.Y, std::max(LastRowIndex(), 0));
    Integer first = 0;
    Integer line = RowLine(v.Y, first);
    if (line < s->LineCount()) {
      Integer i = FWrapList->FindRow(TPoint{first, line}, false) + 1;
      bool lastRow = i >= FWrapList->Count() || FWrapList->Items(i).Line != line;
      Integer rowLen = (lastRow ? s->LineLength(line) : FWrapList->Items(i).Break) - first;
      // Before a row's end the caret goes no further than its last character.
      v.X = std::min(v.X, std::max(lastRow ? rowLen : rowLen - 1, 0));
    }
  }
  TPoint p = VisualToLogical(v);
  LineDelta = p.Y - caret.Y;
  ColDelta = p.X - caret.X;
}

// ---------------------------------------------------------------------------
// Columns under the pointer

Integer TCustomDCMemo::ColumnAtX(Integer Line, Integer S, Integer X) {
  bool noRounding = X >= WrapEdge();
  Integer x = X - GetTextLeft() + FLeftCol * GetCharWidth();
  if (x < 0 || (x == 0 && S == 0)) return x / GetBlankWidth(1, TPoint{0, Line});
  Integer e = INT_MAX;
  if (FWordWrap) {
    Integer c = S;
    Integer width = GetWrappedRowWidth(Line, c, true);
    e = c;
    // e is the break plus one, so e - 2 is the zero-based column of the row's last character.
    if (width != INT_MAX && x >= width) return e - 2;
  }
  String text, kinds;
  GetLineText(Line, text, kinds);
  auto from = static_cast<size_t>(std::max(S - 1, 0));
  text = from < text.size() ? text.substr(from) : String();
  kinds = from < kinds.size() ? kinds.substr(from) : String();
  TRect r{0, 0, x, 0};
  Integer ascent = 0;
  // S is the one-based first column of the row, while the hit test counts from the cut text, so
  // the start is added back.
  Integer col = std::max(S - 1, 0) + TextHitTest(Line, S, noRounding, r, ascent, kinds, text);
  return e == INT_MAX ? col : std::min(col, e - 2);
}

void TCustomDCMemo::MoveVertically(Integer Delta) {
  TCustomMemoSource* s = Source();
  // The caret's pixel x is kept, not its column, so that it stays in place across rows whose
  // characters have other widths.
  TPoint at = TextToClient(s->CaretX(), s->CaretY());
  Integer row = (FWordWrap ? LogicalToVisual(TPoint{s->CaretX(), s->CaretY()}).Y : s->CaretY()) + Delta;
  Integer last = FWordWrap ? LastRowIndex() : s->LineCount() - 1;
  if (row < 0 || (row > last && !s->Options().Contains(soBeyondFileEnd))) return;
  // A row's top maps back to the row, whatever its height and wherever it lies.
  TPoint p = ClientToText(at.X, RowTop(row));
  s->BeginUpdate(urCaretMove);
  try {
    s->SetCaret(p.X, p.Y);
  } catch (...) {
    // Each BeginUpdate needs its EndUpdate, also when SetCaret throws.
    s->EndUpdate();
    throw;
  }
  s->EndUpdate();
}
