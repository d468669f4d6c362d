// The memo's painting: text rows in runs of one look, the gutter, line
// numbers and gutter images, all on one device context.
#include "codeedit/FontMan.h"
#include "codeedit/dcmemo.h"

#include "platform/SysUtils.h"
#include "platform/WinApi.h"

#include <algorithm>
#include <climits>

namespace {
// Resolves a TColor to a plain COLORREF that can be compared with what GetBkColor returns. DrawRun
// and FillRowTail recognise the memo's own background by such a comparison.
COLORREF RGBOf(TColor C) { return static_cast<COLORREF>(ColorToRGB(C)); }

// Fills a rectangle in the context's background colour.
void SolidFill(HDC DC, const TRect& R) {
  // An opaque ExtTextOut with no characters fills the rectangle without a brush having to be
  // created. Empty and inverted rectangles are skipped.
  if (R.Left < R.Right && R.Top < R.Bottom) ExtTextOut(DC, R.Left, R.Top, ETO_OPAQUE, &R, "", 0, nullptr);
}

// Rectangles that do not meet give an inverted result, not a zero one: spans 0..10 and 20..30 give
// Left 20 and Right 10. Callers therefore test the result with IsEmpty before using it.
TRect Intersect(const TRect& A, const TRect& B) {
  return TRect{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
               std::min(A.Bottom, B.Bottom)};
}

bool IsEmpty(const TRect& R) { return R.Left >= R.Right || R.Top >= R.Bottom; }
}  // namespace

// The state of one row on its way through PaintRow, PaintRuns and DrawRun. PaintRows reuses a
// single instance for successive rows, so whatever varies by row must be set again before PaintRow
// is called.
struct TCustomDCMemo::TRowPaint {
  HDC DC = nullptr;
  Integer Line = 0;
  Integer Y = 0;
  Integer Height = 0;
  Integer XOrigin = 0;  // client x of column 0
  // Both ends are inclusive. LastCol may lie beyond the text; PaintRuns cuts it to the text's
  // length.
  Integer FirstCol = 0, LastCol = 0;
  TRect Area;  // client coordinates
  String Text, Kinds;
  Integer LineStyle = 0;
  // When set, the row's background comes from LineBack instead of from each kind, and the text
  // colour from LineText unless moColoredLineStyle is on.
  bool LinePair = false;
  COLORREF LineText = 0, LineBack = 0;
  // Half-open: SelTo is the first column not selected, and equal values mean no selection. INT_MAX
  // in SelTo carries the selection on to the window's right edge.
  Integer SelFrom = 0, SelTo = 0;
  bool Highlight = false;
  // Client x at which the drawn text stops. PaintRuns sets it and PaintRow starts the row's tail
  // there.
  Integer EndX = 0;
  bool DrawMargin = false;
  Integer MarginX = 0;
  // The row's first column and the first column of the next row (INT_MAX on a line's last row).
  Integer RowFirst = 0, RowEnd = INT_MAX;
  // Proportional text: the runs' common baseline below the row's top.
  Integer Baseline = 0;
  // Set for a single run and put back to zero after it; it stays zero when cells are of equal
  // width.
  Integer TextDY = 0;
};

// ---------------------------------------------------------------------------
// Metrics

Integer TCustomDCMemo::GetLineHeight() {
  // Zero means not measured yet. The measured height is kept until something sets the field back
  // to zero.
  if (FLineHeight == 0) {
    Integer h = GetFontHeight(Font());
    if (FUseMonoFont) h = std::max(h, FTextStyles->MaxLineHeight());
    // Kind -1 is what CharStyleAt starts from for a column without an attribute, so the parser's
    // font for it has to fit in the row as well.
    if (TSimpleParser* p = SyntaxParser())
      if (auto* f = dynamic_cast<TFont*>(p->GetKindFont(-1))) h = std::max(h, GetFontHeight(f));
    // At least 1, so that a measured value cannot be taken for an unmeasured one and the divisions
    // by the row height in Paint and PaintRows stay defined.
    FLineHeight = std::max(h, 1);
  }
  return FLineHeight;
}

// The cell width of the column grid: the widest average among the memo's font, the text styles
// (with FUseMonoFont) and the parser's base font. It is cached like the line height, with zero for
// not measured.
Integer TCustomDCMemo::GetCharWidth() {
  if (FCharWidth == 0) {
    Integer w = GetFontAveCharWidth(Font());
    if (FUseMonoFont) w = std::max(w, FTextStyles->MaxCharWidth());
    if (TSimpleParser* p = SyntaxParser())
      if (auto* f = dynamic_cast<TFont*>(p->GetKindFont(-1))) w = std::max(w, GetFontAveCharWidth(f));
    FCharWidth = std::max(w, 1);
    // These advances force characters onto the grid when DrawRun passes them to ExtTextOut. They
    // must be refilled together with the width, or text would be drawn at the old spacing.
    FAdvances.assign(512, FCharWidth);
  }
  return FCharWidth;
}

void TCustomDCMemo::GrowAdvances(Integer Count) {
  // Asked first because measuring the width refills FAdvances with 512 entries, which would undo a
  // growth made earlier. A Count of 600 then gives 600 entries, while a Count of 100 changes
  // nothing.
  Integer w = GetCharWidth();
  if (Count > static_cast<Integer>(FAdvances.size())) FAdvances.assign(static_cast<size_t>(Count), w);
}

// Tells whether the fonts fall on the column grid by themselves. DrawRun then leaves out the
// advance array in fixed-cell mode.
bool TCustomDCMemo::FontsAgree() {
  // Negative means not worked out yet; afterwards the field holds 0 or 1.
  if (FFontsAgree < 0) {
    HFONT h = Font()->Handle();
    bool agree = IsFixedPitchFont(Font()) && GetFontAveCharWidth(Font()) == GetCharWidth() &&
                 GetFontHeight(Font()) == GetLineHeight();
    for (Integer i = 0; agree && i < FTextStyles->Count(); i++)
      agree = FTextStyles->Items(i)->Font()->Handle() == h;
    FFontsAgree = agree ? 1 : 0;
  }
  return FFontsAgree == 1;
}

// The gutter's width, zero when it is not drawn. Numbers placed on the gutter can widen it: with
// FGutterWidth 30, FLineNumWidth 40 and an indent of 2, the result is max(30, 44) = 44.
Integer TCustomDCMemo::GetGutterWidth() {
  if (!FOptions.Contains(moDrawGutter)) return 0;
  if (FOptions.Contains(moLineNumbers) && FOptions.Contains(moLineNumbersOnGutter))
    return std::max(FGutterWidth, FLineNumWidth + FGutterLineIndent + 2);
  return FGutterWidth;
}

Integer TCustomDCMemo::GetTextLeft() {
  Integer gw = GetGutterWidth();
  Integer x = gw;
  // Numbers on a visible gutter are already counted in GetGutterWidth, so their width is added
  // here just for numbers beside the gutter or when the gutter has no width. Gutter 30, numbers 40
  // beside it and an indent of 5 put the text at 75.
  if (FOptions.Contains(moLineNumbers) && (!FOptions.Contains(moLineNumbersOnGutter) || gw == 0)) x += FLineNumWidth;
  if (FOptions.Contains(moLeftIndent) && FLeftIndent >= 1) x += FLeftIndent;
  return x;
}

// With FUseMonoFont the rows share one height. Otherwise the source is asked to colour the line
// before its item is read, and a missing item or a height of zero falls back to the common line
// height.
Integer TCustomDCMemo::GetRowHeight(Integer Line) {
  if (FUseMonoFont) return GetLineHeight();
  TCustomMemoSource* s = Source();
  s->EnsureColoured(Line, true);
  TStringItem* item = s->GetLineItem(Line);
  return item && item->Height > 0 ? item->Height : GetLineHeight();
}

void TCustomDCMemo::UpdateLineNumDigits() {
  if (!FOptions.Contains(moLineNumbers)) {
    FLineNumWidth = 0;
    return;
  }
  Integer visible = HandleAllocated() ? VisibleLineCount() : 0;
  // Rows shown past the end of the text count too, so the column does not change width while
  // scrolling there. With 95 lines, FTopLine 80 and 30 visible rows, n is 111, which makes three
  // digits.
  Integer n = std::max(Source()->LineCount(), FTopLine + visible + 1);
  Integer digits = static_cast<Integer>(IntToStr(n).size());
  // One character cell more than the digits need, as a gap.
  Integer width = GetCharWidth() * (digits + 1);
  // Paint calls this method, so an Invalidate without a real change would make the memo repaint
  // itself endlessly.
  if (digits == FLineNumDigits && width == FLineNumWidth) return;
  FLineNumDigits = digits;
  FLineNumWidth = width;
  if (HandleAllocated()) Invalidate();
}

// ---------------------------------------------------------------------------
// Styles

TFont* TCustomDCMemo::KindFont(Integer Kind) {
  // While FPaintingLineStyle is set, Kind is an index into FTextStyles and the parser is not
  // asked. Otherwise the parser's font wins, then the text style of that index, then the memo's
  // own font.
  if (!FPaintingLineStyle)
    if (TSimpleParser* p = SyntaxParser())
      if (auto* f = dynamic_cast<TFont*>(p->GetKindFont(Kind))) return f;
  if (Kind >= 0 && Kind < FTextStyles->Count()) return FTextStyles->Items(Kind)->Font();
  return Font();
}

// The background of a kind, looked up in the same order as KindFont. A parser that answers -1 asks
// for the memo's own background.
TColor TCustomDCMemo::KindColor(Integer Kind) {
  if (!FPaintingLineStyle)
    if (TSimpleParser* p = SyntaxParser()) {
      Integer c = 0;
      if (p->GetKindColor(Kind, c)) return c == -1 ? Color() : c;
    }
  if (Kind >= 0 && Kind < FTextStyles->Count()) return FTextStyles->Items(Kind)->Color();
  return Color();
}

// A parser that supplies a font for the kind replaces the text style of that index, so that
// style's upper-case setting must not apply either.
bool TCustomDCMemo::KindUpperCase(Integer Kind) {
  if (!FPaintingLineStyle)
    if (TSimpleParser* p = SyntaxParser())
      if (dynamic_cast<TFont*>(p->GetKindFont(Kind))) return false;
  return Kind >= 0 && Kind < FTextStyles->Count() && FTextStyles->Items(Kind)->UpperCase();
}

// Highlighting of URLs needs line attributes even when syntax colouring itself is switched off.
bool TCustomDCMemo::IsSyntaxColouring() {
  return (SyntaxParser() && FOptions.Contains(moColorSyntax)) || HighlightUrls();
}

// The kind of one character, or -1 left of the text or past the end of its attributes. The cast
// through unsigned char keeps kinds above 127 positive: a stored 200 must not turn into -56.
Integer TCustomDCMemo::CharStyleAt(const String& Kinds, Integer Column, Integer Line) {
  Integer k = Column >= 0 && Column < static_cast<Integer>(Kinds.size())
                  ? static_cast<Integer>(static_cast<unsigned char>(Kinds[static_cast<size_t>(Column)]))
                  : -1;
  // With just URLs highlighted, the other kinds fold into 0, which SetRunStyle draws in the memo's
  // own font and colours.
  if (!FOptions.Contains(moColorSyntax) && HighlightUrls() && k != tokUrl && k >= 0) k = 0;
  GetCustomCharStyle(Line, Column, k);
  return k;
}

void TCustomDCMemo::SetColors(TColor Text, TColor Back) {
  SetTextColor(DC(), RGBOf(Text));
  SetBkColor(DC(), RGBOf(Back));
}

TColor TCustomDCMemo::GetSelBackColor() { return FHideSelection && !Focused() ? Color() : FSelBackColor; }

// A hidden selection keeps the text colour the context has at this moment, so the result depends
// on when it is asked for.
TColor TCustomDCMemo::GetSelTextColor() {
  return FHideSelection && !Focused() ? static_cast<TColor>(GetTextColor(DC())) : FSelColor;
}

// Rect is in client coordinates and is used unchanged as the source position, which keeps the
// picture fixed to the window. X and Y are the destination: DrawRun passes 0, 0 for its off-screen
// bitmap, FillRowTail the rectangle's own corner.
void TCustomDCMemo::CopyBackground(HDC DC, const TRect& Rect, Integer X, Integer Y) {
  HDC src = FMemoBackground->Bitmap()->Canvas()->Handle();
  BitBlt(DC, X, Y, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top, src, Rect.Left, Rect.Top, SRCCOPY);
}

// A context installed in FPaintDC takes precedence over the canvas, so the same drawing and
// measuring code serves both.
HDC TCustomDCMemo::DC() { return FPaintDC ? FPaintDC : Canvas()->Handle(); }

bool TCustomDCMemo::CaretLineHighlighted(Integer Line) {
  return FLineHighlight->Visible() && Focused() && Line == Source()->CaretY();
}

// ---------------------------------------------------------------------------
// The paint handler

void TCustomDCMemo::Paint() {
  // An installed context is put aside so that DC() yields the canvas during painting. It is put
  // back on the normal path and on an exception alike.
  HDC installed = FPaintDC;
  FPaintDC = nullptr;
  try {
    Canvas()->Font()->Assign(Font());
    FPaintRect = Canvas()->ClipRect();
    if (FUseMonoFont) {
      Integer h = GetLineHeight();
      // Moves the top up to a row boundary, as rows are painted whole: with rows of 16 a top of 37
      // becomes 32.
      FPaintRect.Top = FPaintRect.Top / h * h;
    }
    // Must precede the painting steps, because GetGutterWidth and GetTextLeft depend on the number
    // column's width.
    UpdateLineNumDigits();
    FOverBackground = FMemoBackground->HasBackground();
    // The picture is rendered once, when its bitmap is still empty, and before PaintText, which
    // copies pieces out of it.
    if (FOverBackground && FMemoBackground->Bitmap()->Empty()) FMemoBackground->Paint();
    if (FGutterBackground->HasBackground() && FGutterBackground->Bitmap()->Empty()) FGutterBackground->Paint();
    // The order matters: PaintGutter fills its whole strip, so numbers and images standing on the
    // gutter have to be drawn after it.
    PaintText();
    PaintGutter();
    PaintLineNumbers();
    PaintGutterImages();
    // The indent lies between the gutter and what follows it. Neither PaintText nor PaintGutter
    // reaches this strip, so it is filled here.
    if (FOptions.Contains(moLeftIndent) && FLeftIndent >= 1) {
      Integer gw = GetGutterWidth();
      TRect strip = Intersect(TRect{gw, 0, gw + FLeftIndent, ClientHeight()}, FPaintRect);
      if (!IsEmpty(strip)) {
        HBRUSH b = CreateSolidBrush(RGBOf(Color()));
        FillRect(DC(), &strip, b);
        DeleteObject(b);
      }
    }
  } catch (...) {
    FPaintDC = installed;
    throw;
  }
  FPaintDC = installed;
}

// ---------------------------------------------------------------------------
// Text area

void TCustomDCMemo::PaintText() {
  HDC dc = DC();
  Integer tl = GetTextLeft();
  Integer cw = GetCharWidth();
  TRect client = ClientRect();
  TRect area = Intersect(FPaintRect, TRect{tl, 0, client.Right, client.Bottom});
  if (IsEmpty(area)) return;
  if (FUseMonoFont) {
    // Widens the area outwards to whole character cells. With the text at 40 and cells of 8, a
    // left edge of 53 becomes 48 and a right edge of 75 becomes 80.
    area.Left = tl + (area.Left - tl) / cw * cw;
    area.Right = tl + (area.Right - tl + cw - 1) / cw * cw;
  }
  SetTextColor(dc, RGBOf(Font()->Color()));
  SetBkColor(dc, RGBOf(Color()));
  // The row painting changes font, colours and clipping as it goes; RestoreDC takes them all back
  // together, after an exception too.
  int saved = SaveDC(dc);
  if (!FOverBackground) IntersectClipRect(dc, area.Left, area.Top, area.Right, area.Bottom);
  try {
    PaintRows(area);
  } catch (...) {
    RestoreDC(dc, saved);
    throw;
  }
  RestoreDC(dc, saved);
}

// Walks the rows that touch Area from top to bottom. For each it finds the line and the columns to
// show, fetches text, kinds and selection from the source, and hands the record to PaintRow.
void TCustomDCMemo::PaintRows(const TRect& Area) {
  TCustomMemoSource* s = Source();
  HDC dc = DC();
  Integer lh = GetLineHeight(), cw = GetCharWidth(), tl = GetTextLeft();
  Integer count = s->LineCount();
  bool colouring = IsSyntaxColouring();
  bool special = FOptions.Contains(moDrawSpecialSymbols);
  // The source has to build a display line just when a substitute character is set; otherwise the
  // plain text of the line will do.
  bool substitutes = FSpecialSymbols->SpaceChar() != 0 || FSpecialSymbols->TabChar() != 0;
  bool showSel = !(FHideSelection && !Focused());
  // With the text at 40, cells of 8, the margin at column 80 and 10 columns scrolled away, the
  // margin line stands at 40 + 8 * 70 = 600.
  Integer marginX = tl + cw * (FMarginPos - FLeftCol);
  bool drawMargin = FOptions.Contains(moDrawMargin) && FPaintRect.Left <= marginX && marginX <= FPaintRect.Right;
  TColor defaultText = Enabled() ? Font()->Color() : FDisabledColor;

  TRowPaint r;
  r.DC = dc;
  r.Area = Area;
  r.Height = lh;
  r.DrawMargin = drawMargin;
  r.MarginX = marginX;
  Integer row, y;
  if (FUseMonoFont) {
    // With rows of 16 and FTopLine 100, an area starting at 48 begins with row 103 at y 48.
    row = Area.Top / lh + FTopLine;
    y = (row - FTopLine) * lh;
  } else {
    // Rows of their own heights, walked from the top row; those above the area are known as shown.
    if (FShownHeights.size() > 4096) FShownHeights.clear();
    row = FTopLine;
    y = 0;
    // Stops at the first row whose bottom edge passes Area.Top, leaving its index and top in row
    // and y. With heights 20 and 30 and an area starting at 25, that is the second row, at y 20.
    for (Integer h = RowHeight(row); y + h <= Area.Top; h = RowHeight(++row)) {
      FShownHeights[row] = h;
      y += h;
    }
  }
  for (; y < Area.Bottom; y += r.Height, row++) {
    if (!FUseMonoFont) {
      r.Height = RowHeight(row);
      FShownHeights[row] = r.Height;
    }
    // Set afresh for every row, because a line style on the row before may have left its own
    // colours in the context.
    SetColors(defaultText, Color());
    Integer first = 0, line = row;
    if (FWordWrap) line = RowLine(row, first);
    r.RowFirst = first;
    r.RowEnd = INT_MAX;
    if (FWordWrap && line < count) {
      // The entry after this row's own tells where the row stops, provided it still belongs to the
      // same line. A line broken at column 40 has RowEnd 40 on its first row and INT_MAX on its
      // last.
      Integer next = FWrapList->FindRow(TPoint{first, line}, false) + 1;
      if (next < FWrapList->Count() && FWrapList->Items(next).Line == line) r.RowEnd = FWrapList->Items(next).Break;
    }
    // On the fixed grid a continuation row is shifted left so that its first column lands at the
    // text's left edge. With text at 40, cells of 8 and first 40, the origin is -280, and column
    // 40 falls at -280 + 320 = 40. A proportional row starts at its first character and needs no
    // shift.
    r.XOrigin = tl - FLeftCol * cw - (FUseMonoFont ? first * cw : 0);
    if (FUseMonoFont) {
      r.FirstCol = std::max((Area.Left - tl) / cw + FLeftCol + first, first);
      r.LastCol = (Area.Right - tl) / cw + FLeftCol + first;
    } else {
      r.FirstCol = first;
      // One below INT_MAX, because PaintRuns adds 1 to LastCol.
      r.LastCol = INT_MAX - 1;
    }
    if (r.RowEnd != INT_MAX) r.LastCol = std::min(r.LastCol, r.RowEnd - 1);
    r.Line = line;
    r.Y = y;
    r.LineStyle = FTextStyles->Count() && line < count ? s->GetLineStyle(line) : 0;
    if (r.LineStyle) {
      // The flag makes SetRunStyle take the kind as a text style's index instead of asking the
      // parser. The resulting colours stay in the context and are read back below as LineText and
      // LineBack.
      FPaintingLineStyle = true;
      SetRunStyle(r.LineStyle, 0, 0, 0, false, false, false);
      FPaintingLineStyle = false;
    }
    r.LineText = GetTextColor(dc);
    r.LineBack = GetBkColor(dc);
    // A disabled memo is treated like a styled line, so that FDisabledColor replaces the colours
    // of the kinds.
    r.LinePair = r.LineStyle != 0 || !Enabled();
    r.Text.clear();
    r.Kinds.clear();
    if (line < count) {
      if (colouring) r.Kinds = s->GetLineAttributes(line);
      r.Text = substitutes ? s->GetDisplayLine(line, true, FSpecialSymbols->TabChar(), FSpecialSymbols->SpaceChar())
                           : s->LineText(line);
      if (special) {
        const String& eol = FSpecialSymbols->EOLString();
        r.Text += eol;
        // In formatted text the mark looks like the line's last character.
        Char eolKind = AttributeParser() && !r.Kinds.empty() ? r.Kinds.back() : '\0';
        if (!r.Kinds.empty()) r.Kinds.append(eol.size(), eolKind);
      }
    } else if (special && line == count) {
      r.Text = FSpecialSymbols->EOFString();
      if (colouring) r.Kinds.assign(r.Text.size(), '\0');
    }
    r.SelFrom = r.SelTo = 0;
    if (showSel && line < count) s->GetSelectionOnLine(line, r.SelFrom, r.SelTo);
    r.Highlight = CaretLineHighlighted(line);
    PaintRow(r);
    // Under a line's last row, or under every row when asked.
    TSeparatorOptions separators = FLineSeparator->Options();
    if (separators.Contains(moDrawLineSeparator) && line < count &&
        (r.RowEnd == INT_MAX || separators.Contains(moWrappedLineSeparator)))
      DrawLineSeparator(dc, y + r.Height - 1, tl, Area.Right);
  }
}

void TCustomDCMemo::PaintRow(TRowPaint& R) {
  // A non-zero limit drops rows that would not fit completely: with a limit of 100, a row at 90
  // with height 16 is not painted.
  if (FPaintLimit && R.Y + R.Height > FPaintLimit) return;
  HDC dc = R.DC;
  Integer cw = GetCharWidth();
  // Has to come before the tail, which starts at the EndX set there.
  PaintRuns(R);
  TRect tail{std::max(R.EndX, R.Area.Left), R.Y, ClientWidth(), R.Y + R.Height};
  Integer selLeft = 0, selRight = 0;
  if (R.SelFrom < R.SelTo) {
    // Turns a column into a client x. With proportional text, a selection that began on an earlier
    // row of the same line is taken from this row's first column.
    auto columnX = [&](Integer Col) {
      if (FUseMonoFont) return R.XOrigin + Col * cw;
      return TextToClient(std::max(Col, R.RowFirst), R.Line).X;
    };
    // The selection also reaches the window's edge when it continues on the next row of a wrapped
    // line. With RowEnd 40, a SelTo of 55 does so, while a SelTo of 40 ends with the text.
    bool toEnd = R.SelTo == INT_MAX || (R.RowEnd != INT_MAX && R.SelTo > R.RowEnd);
    selLeft = columnX(R.SelFrom);
    selRight = toEnd ? ClientWidth() : columnX(R.SelTo);
  }
  FillRowTail(R, tail, selLeft, selRight, R.LineStyle);
  // Drawn after text and tail, since either would paint over it.
  if (R.DrawMargin) {
    HGDIOBJ old = SelectObject(dc, FMarginPen->Handle());
    MoveToEx(dc, R.MarginX, R.Y, nullptr);
    LineTo(dc, R.MarginX, R.Y + R.Height + 1);
    SelectObject(dc, old);
  }
}

// Splits the row's visible columns into runs that share font, colours, selection and match state,
// and draws each with one DrawRun. The context's colours are the same on return as on entry.
void TCustomDCMemo::PaintRuns(TRowPaint& R) {
  HDC dc = R.DC;
  TCustomMemoSource* s = Source();
  Integer cw = GetCharWidth();
  Integer len = static_cast<Integer>(R.Text.size());
  Integer col = std::max(R.FirstCol, 0);
  Integer end = std::min(R.LastCol + 1, len);
  COLORREF startText = GetTextColor(dc), startBack = GetBkColor(dc);
  if (col >= end) {
    // Nothing to draw, so the tail begins at the area's left edge and covers the row.
    R.EndX = R.Area.Left;
    return;
  }
  Integer x = R.XOrigin;
  if (!FUseMonoFont) {
    Integer ascent = 0;
    R.Baseline = MeasureText(R.Text, R.Kinds, col, end - col, ascent).cy > 0 ? ascent : 0;
    // A row whose text ends left of the area draws no runs.
    if (FLeftCol > 0 && x + MeasureText(R.Text, R.Kinds, col, end - col, ascent).cx < GetTextLeft()) {
      R.EndX = R.Area.Left;
      return;
    }
  }
  // The look of each kind met on the row, so that runs merge without asking twice.
  struct TLook {
    bool Known = false;
    HFONT Font = nullptr;
    COLORREF Text = 0, Back = 0;
    bool Upper = false;
  };
  // Kinds -1 to 255 map to slots 0 to 256. Any other kind uses the scratch entry, which is never
  // marked as known and is worked out anew at each call.
  std::vector<TLook> looks(257);
  TLook scratch;
  auto lookOf = [&](Integer k) -> TLook {
    TLook& l = k >= -1 && k < 256 ? looks[static_cast<size_t>(k + 1)] : scratch;
    if (!l.Known) {
      TFont* f = KindFont(k);
      l.Font = f->Handle();
      l.Text = RGBOf(f->Color());
      l.Back = RGBOf(KindColor(k));
      l.Upper = KindUpperCase(k);
      l.Known = &l != &scratch;
    }
    return l;
  };
  // A negative kind joins whichever run it stands next to. The looks are copies, because two kinds
  // outside the table would otherwise share the one scratch entry and compare equal.
  auto looksSame = [&](Integer a, Integer b, bool ignoreColours) {
    if (a < 0 || b < 0 || a == b) return true;
    TLook la = lookOf(a), lb = lookOf(b);
    return la.Upper == lb.Upper && la.Font == lb.Font && (ignoreColours || (la.Back == lb.Back && la.Text == lb.Text));
  };
  bool matchOnLine = false;
  {
    const TRect& m = s->MatchRect();
    Integer bottom = m.Bottom > m.Top ? m.Bottom : m.Top + 1;
    matchOnLine = !(m == TRect()) && R.Line >= m.Top && R.Line < bottom;
  }
  auto selected = [&](Integer c) { return R.SelFrom <= c && c < R.SelTo; };
  auto matched = [&](Integer c) { return matchOnLine && s->IsPointInMatch(c, R.Line); };

  while (col < end) {
    Integer kind = CharStyleAt(R.Kinds, col, R.Line);
    bool sel = selected(col), match = matched(col);
    // Selection, match and line style replace colours, so under them a run needs to agree just in
    // font and letter case.
    bool ignoreColours = R.LinePair || sel || match;
    Integer runEnd = col + 1;
    while (runEnd < end) {
      if (selected(runEnd) != sel || matched(runEnd) != match) break;
      Integer k = CharStyleAt(R.Kinds, runEnd, R.Line);
      if (k != kind && !looksSame(kind, k, ignoreColours)) break;
      runEnd++;
    }
    // Leaves font, colours and FCurStyle ready for DrawRun, so it has to be called first. The
    // match colours go on top afterwards and thereby win over the selection.
    HFONT font = SetRunStyle(kind, R.LineStyle, R.LineText, R.LineBack, sel, R.LinePair, false);
    if (match) SetColors(FMatchColor, FMatchBackColor);
    Integer n = runEnd - col;
    String piece = R.Text.substr(static_cast<size_t>(col), static_cast<size_t>(n));
    if (FUseMonoFont) {
      TRect cell{R.XOrigin + col * cw, R.Y, R.XOrigin + runEnd * cw, R.Y + R.Height};
      // DrawRun hands over the advance array without checking its length, so it must hold at least
      // n entries by now.
      GrowAdvances(n);
      DrawRun(R, cell, piece, true);
    } else {
      // Measured in the run's own font and set on the row's baseline.
      String shown = KindUpperCase(FCurStyle) ? AnsiUpperCase(piece) : piece;
      TFontMetricsRec m;
      Integer w = FontTextWidth(font, shown.data(), n, &m);
      TRect cell{x, R.Y, x + w, R.Y + R.Height};
      FAdvances.resize(static_cast<size_t>(n));
      // One advance for each character, taken from the text in the letter case in which DrawRun
      // will draw it. These values replace the fixed advances.
      for (Integer i = 0; i < n; i++) FAdvances[static_cast<size_t>(i)] = FontTextWidth(font, shown.data() + i, 1);
      // Lowers a smaller font onto the common baseline: with the baseline at 15 and an ascent of
      // 12, the text starts 3 pixels down.
      R.TextDY = R.Baseline - m.Ascent;
      DrawRun(R, cell, piece, true);
      R.TextDY = 0;
      x += w;
      // Nothing right of the window is drawn.
      if (x >= R.Area.Right) {
        col = runEnd;
        break;
      }
    }
    col = runEnd;
  }
  SetRunStyle(-1, R.LineStyle, R.LineText, R.LineBack, false, false, false);
  // FillRowTail takes the context's colours as its base on a row without a line style, so those of
  // the last run must not remain.
  SetTextColor(dc, startText);
  SetBkColor(dc, startBack);
  R.EndX = FUseMonoFont ? R.XOrigin + end * cw : x;
}

// Chooses the run's font and colours, a selection ranking above the line's pair and that above the
// kind's own look. Handle and kind are also kept in FCurFont and FCurStyle, which DrawRun reads.
HFONT TCustomDCMemo::SetRunStyle(Integer Kind, Integer LineStyle, COLORREF LineText, COLORREF LineBack,
                                 bool Selected, bool LinePair, bool Measure) {
  HDC dc = DC();
  TFont* font;
  COLORREF ownText, ownBack;
  // When URLs alone are highlighted, kind 0 is ordinary text and takes the memo's look, not that
  // of text style 0.
  if (Kind == 0 && !(SyntaxParser() && FOptions.Contains(moColorSyntax)) && HighlightUrls()) {
    font = Font();
    ownText = RGBOf(Font()->Color());
    ownBack = RGBOf(Color());
  } else {
    font = KindFont(Kind);
    ownText = RGBOf(font->Color());
    ownBack = RGBOf(KindColor(Kind));
  }
  COLORREF text = ownText, back = ownBack;
  if (Selected) {
    // On a styled line the selection swaps the style's text and background colours. The flag is
    // saved and put back, not simply cleared, because a caller may already have set it.
    if (LineStyle >= 1 && !FOptions.Contains(moDisableInvertedSel)) {
      bool was = FPaintingLineStyle;
      FPaintingLineStyle = true;
      text = RGBOf(KindColor(LineStyle));
      back = RGBOf(KindFont(LineStyle)->Color());
      FPaintingLineStyle = was;
    } else {
      text = RGBOf(GetSelTextColor());
      back = RGBOf(GetSelBackColor());
    }
  } else if (LinePair) {
    back = LineBack;
    text = FOptions.Contains(moColoredLineStyle) ? ownText : LineText;
  }
  HFONT handle = font->Handle();
  // For kind -1 outside a selection and a line pair, the context's colours stay as they are and
  // just the font changes.
  if (Kind >= 0 || Selected || LinePair) {
    SetTextColor(dc, text);
    SetBkColor(dc, back);
  }
  // Measuring leaves the selected font alone, though the colours, FCurFont and FCurStyle are set
  // in either case.
  if (!Measure) SelectObject(dc, handle);
  FCurFont = handle;
  FCurStyle = Kind;
  return handle;
}

// Draws one run, background included, into its cell with the font and colours that SetRunStyle
// left behind.
void TCustomDCMemo::DrawRun(TRowPaint& R, const TRect& Cell, const String& Text, bool) {
  HDC dc = R.DC;
  String s = KindUpperCase(FCurStyle) ? AnsiUpperCase(Text) : Text;
  // Proportional runs are placed by the cached widths, so that what is drawn is what was measured.
  const int* dx = (FUseMonoFont && !FontsAgree()) || !FUseMonoFont ? FAdvances.data() : nullptr;
  Integer textY = Cell.Top + R.TextDY;
  auto n = static_cast<UINT>(s.size());
  if (FOverBackground) {
    // Composed off the screen over the picture, then copied in once.
    Integer w = Cell.Right - Cell.Left, h = Cell.Bottom - Cell.Top;
    if (w <= 0 || h <= 0) return;
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bmp = CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ oldBmp = SelectObject(mem, bmp);
    TRect local{0, 0, w, h};
    COLORREF back = GetBkColor(dc);
    // The picture and the caret line's highlight show through just where the run has the memo's
    // own background; a selection or a coloured kind covers them.
    if (back == RGBOf(Color())) {
      CopyBackground(mem, Cell, 0, 0);
      if (R.Highlight) PaintHighlight(mem, local);
    } else {
      SetBkColor(mem, back);
      SolidFill(mem, local);
    }
    // A new memory context starts with default settings, so font, text colour and background mode
    // have to be carried over.
    HGDIOBJ oldFont = SelectObject(mem, FCurFont);
    SetTextColor(mem, GetTextColor(dc));
    SetBkMode(mem, TRANSPARENT);
    ExtTextOut(mem, 0, R.TextDY, 0, &local, s.c_str(), n, dx);
    BitBlt(dc, Cell.Left, Cell.Top, w, h, mem, 0, 0, SRCCOPY);
    // GDI objects must be taken out of the context before they can be deleted.
    SelectObject(mem, oldFont);
    SelectObject(mem, oldBmp);
    DeleteObject(bmp);
    DeleteDC(mem);
    return;
  }
  if (R.Highlight && GetBkColor(dc) == RGBOf(Color())) {
    // A filled highlight goes beneath the text, which is then drawn transparently. Without a fill,
    // the opaque text comes first, since it would erase the highlight's lines.
    if (FLineHighlight->Brush()->Style() != bsClear) {
      PaintHighlight(dc, Cell);
      int mode = SetBkMode(dc, TRANSPARENT);
      ExtTextOut(dc, Cell.Left, textY, 0, &Cell, s.c_str(), n, dx);
      SetBkMode(dc, mode);
    } else {
      ExtTextOut(dc, Cell.Left, textY, ETO_OPAQUE, &Cell, s.c_str(), n, dx);
      PaintHighlight(dc, Cell);
    }
    return;
  }
  ExtTextOut(dc, Cell.Left, textY, ETO_OPAQUE, &Cell, s.c_str(), n, dx);
}

// Fills the cell and rules its upper and lower edge. It is called cell by cell along the row, and
// the pieces join into continuous lines.
void TCustomDCMemo::PaintHighlight(HDC DC, const TRect& Cell) {
  if (FLineHighlight->Brush()->Style() != bsClear) FillRect(DC, &Cell, FLineHighlight->Brush()->Handle());
  TPen* p = FLineHighlight->Pen();
  if (p->Style() == psClear) return;
  HPEN pen = CreatePen(static_cast<int>(p->Style()), 1, RGBOf(p->Color()));
  HGDIOBJ old = SelectObject(DC, pen);
  auto line = [&](Integer y) {
    MoveToEx(DC, Cell.Left, y, nullptr);
    LineTo(DC, Cell.Right, y);
  };
  // The pen is one pixel thick and wider lines are built from several strokes. Width 1 draws at
  // Top and Bottom - 1; width 2 draws at Top + 1, Bottom - 1, Top and Bottom - 2.
  Integer w = p->Width();
  line(Cell.Top + w - 1);
  line(Cell.Bottom - 1);
  if (w == 2) {
    line(Cell.Top);
    line(Cell.Bottom - 2);
  }
  SelectObject(DC, old);
  DeleteObject(pen);
}

void TCustomDCMemo::DrawLineSeparator(HDC DC, Integer Y, Integer Left, Integer Right) {
  HGDIOBJ old = SelectObject(DC, FLineSeparator->Pen()->Handle());
  MoveToEx(DC, Left, Y, nullptr);
  LineTo(DC, Right, Y);
  SelectObject(DC, old);
}

// Paints the part of the row right of its text, cut into the pieces before, inside and after the
// selection. Pieces that turn out empty are skipped by fill.
void TCustomDCMemo::FillRowTail(TRowPaint& R, const TRect& Tail, Integer SelLeft, Integer SelRight, Integer Style) {
  if (IsEmpty(Tail)) return;
  HDC dc = R.DC;
  COLORREF savedText = GetTextColor(dc), savedBack = GetBkColor(dc);
  COLORREF baseText = savedText, baseBack = savedBack;
  if (Style) {
    FPaintingLineStyle = true;
    baseText = RGBOf(KindFont(Style)->Color());
    baseBack = RGBOf(KindColor(Style));
    FPaintingLineStyle = false;
  }
  COLORREF memoBack = RGBOf(Color());
  auto fill = [&](const TRect& rect, COLORREF text, COLORREF back) {
    if (IsEmpty(rect)) return;
    SetTextColor(dc, text);
    SetBkColor(dc, back);
    // The same choice as in DrawRun: picture or highlight show on the memo's own background, any
    // other colour is filled solid.
    if (back == memoBack && FOverBackground) {
      CopyBackground(dc, rect, rect.Left, rect.Top);
      if (R.Highlight) PaintHighlight(dc, rect);
    } else if (back == memoBack && R.Highlight) {
      if (FLineHighlight->Brush()->Style() == bsClear) SolidFill(dc, rect);
      PaintHighlight(dc, rect);
    } else {
      SolidFill(dc, rect);
    }
  };
  TRect sel = Intersect(TRect{SelLeft, Tail.Top, SelRight, Tail.Bottom}, Tail);
  // With moSelectOnlyText the selection ends with the text, except for a block, whose columns may
  // lie beyond the end of a line.
  if (IsEmpty(sel) || (FOptions.Contains(moSelectOnlyText) && Source()->SelectionMode() != smBlock)) {
    fill(Tail, baseText, baseBack);
  } else {
    fill(TRect{Tail.Left, Tail.Top, sel.Left, Tail.Bottom}, baseText, baseBack);
    fill(TRect{sel.Right, Tail.Top, Tail.Right, Tail.Bottom}, baseText, baseBack);
    if (Style && !Focused() && FHideSelection) fill(sel, baseText, baseBack);
    else if (Style && !FOptions.Contains(moDisableInvertedSel)) fill(sel, baseBack, baseText);
    else fill(sel, RGBOf(GetSelTextColor()), RGBOf(GetSelBackColor()));
  }
  SetTextColor(dc, savedText);
  SetBkColor(dc, savedBack);
}

// ---------------------------------------------------------------------------
// Gutter

void TCustomDCMemo::PaintGutter() {
  if (!FOptions.Contains(moDrawGutter)) return;
  HDC dc = DC();
  Integer gw = GetGutterWidth();
  TRect r = Intersect(TRect{0, 0, gw, ClientHeight() + 1}, FPaintRect);
  if (IsEmpty(r)) return;
  SetBkColor(dc, RGBOf(FGutterBackColor));
  if (FGutterBackground->HasBackground()) {
    // The picture carries the gutter's edge already.
    HDC src = FGutterBackground->Bitmap()->Canvas()->Handle();
    BitBlt(dc, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top, src, r.Left, r.Top, SRCCOPY);
    return;
  }
  FillRect(dc, &r, FGutterBrush->Handle());
  HPEN edge = CreatePen(PS_SOLID, 1, RGBOf(FGutterBackColor));
  HGDIOBJ old = SelectObject(dc, edge);
  // Two lines form the edge: a background-coloured one at gw - 2 and the visible one at gw - 1.
  // LineTo leaves out its end point, hence the extra pixel at the ends.
  MoveToEx(dc, gw - 2, r.Top, nullptr);
  LineTo(dc, gw - 2, r.Bottom + 1);
  HPEN line = CreatePen(PS_SOLID, 1, RGBOf(FGutterLineColor));
  SelectObject(dc, line);
  MoveToEx(dc, gw - 1, r.Bottom, nullptr);
  LineTo(dc, gw - 1, r.Top - 1);
  SelectObject(dc, old);
  DeleteObject(edge);
  DeleteObject(line);
}

void TCustomDCMemo::PaintLineNumbers() {
  if (!FOptions.Contains(moLineNumbers)) return;
  HDC dc = DC();
  Integer lh = GetLineHeight();
  Integer gw = GetGutterWidth();
  // The same condition as in GetTextLeft; the two must agree, or the numbers would run into the
  // text.
  bool onGutter = FOptions.Contains(moLineNumbersOnGutter) && gw != 0;
  Integer x;
  if (onGutter)
    x = FLineNumAlign == lrLeftJustify ? FGutterLineIndent : gw - FLineNumWidth - FGutterLineIndent;
  else
    x = gw + (FOptions.Contains(moLeftIndent) && FLeftIndent >= 1 ? FLeftIndent : 0);
  SetTextColor(dc, RGBOf(FLineNumColor));
  SetBkColor(dc, RGBOf(Color()));
  int mode = SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = SelectObject(dc, Font()->Handle());
  Integer count = Source()->LineCount();
  Integer y = 0, h = lh;
  for (Integer row = RowAt(FPaintRect.Top, &y); y < FPaintRect.Bottom; y += h, row++) {
    h = RowHeight(row);
    if (FPaintLimit && y + h > FPaintLimit) continue;
    String label;
    // Only a line's first row is numbered.
    Integer first = 0;
    Integer line = FWordWrap ? RowLine(row, first) : row;
    if (line < count && first == 0) {
      label = IntToStr(line + 1);
      // Labels are padded to a common number of characters: with four digits, 57 gets two spaces,
      // in front for right justification and behind otherwise.
      auto pad = static_cast<size_t>(std::max<Integer>(FLineNumDigits - static_cast<Integer>(label.size()), 0));
      if (FLineNumAlign == lrRightJustify) label.insert(0, pad, ' ');
      else label.append(pad, ' ');
    }
    // Beside the gutter the numbers need a background of their own; on it, PaintGutter has already
    // painted one.
    if (!onGutter) {
      TRect cell{x, y, x + FLineNumWidth, y + h};
      HBRUSH b = CreateSolidBrush(RGBOf(FLineNumBackColor));
      FillRect(dc, &cell, b);
      DeleteObject(b);
    }
    // In the middle of a row taller than the line.
    if (!label.empty()) TextOut(dc, x, y + std::max((h - lh) / 2, 0), label.c_str(), static_cast<int>(label.size()));
  }
  SelectObject(dc, oldFont);
  SetBkMode(dc, mode);
}

Integer TCustomDCMemo::LineBookmark(Integer Line) { return Source()->GetLineBookmark(Line); }

void TCustomDCMemo::PaintGutterImages() {
  if (FGutterImgs->Count() == 0) return;
  HDC dc = DC();
  Integer lh = GetLineHeight();
  // Keeps the images clear of the two edge lines that PaintGutter draws at the gutter's right.
  Integer avail = GetGutterWidth() - 3;
  TCustomMemoSource* s = Source();
  Integer count = s->LineCount();
  Integer y = 0, rh = lh;
  for (Integer row = RowAt(FPaintRect.Top, &y); y < FPaintRect.Bottom; y += rh, row++) {
    rh = RowHeight(row);
    if (FPaintLimit && y + rh > FPaintLimit) continue;
    Integer first = 0;
    Integer line = FWordWrap ? RowLine(row, first) : row;
    // Rows after the last line carry no images, so the walk can end here, whereas continuation
    // rows are just passed over.
    if (line >= count) break;
    if (first != 0) continue;
    // Moves on with each image drawn for the line, so that they stand side by side, filling the
    // gutter from the left or from the right.
    Integer x = FGutterImgsAlign == TGutterImgsAlign::iaLeft ? 1 : avail;
    auto draw = [&](Integer index) {
      if (index < 0 || index >= FGutterImgs->Count()) return;
      TBitmap* glyph = FGutterImgs->Items(index)->Glyph();
      if (glyph->Empty()) return;
      Integer gh = glyph->Height(), gwid = glyph->Width();
      Integer h = gh, w = gwid;
      // An image taller than the row is scaled down in proportion. With a line height of 17, one
      // 16 wide and 32 high becomes 8 by 16.
      if (h > lh - 1) {
        h = std::max(lh - 1, 0);
        w = MulDiv(gwid, h, gh);
      }
      Integer left;
      if (FGutterImgsAlign == TGutterImgsAlign::iaLeft) {
        // An image without room is left out and x stays put, so a narrower one after it may still
        // fit.
        if (x + w > avail) return;
        left = x;
        x += w + 1;
      } else {
        left = x - w - 1;
        if (left < 0) return;
        x = left;
      }
      Integer top = y + (rh - h) / 2;
      CopyRectTransparent(dc, TRect{left, top, left + w, top + h}, glyph->Handle(), TRect{0, 0, gwid, gh},
                          RGBOf(glyph->TransparentColor()));
    };
    // The line's flag number is also the index of its image. Flags are drawn in ascending order
    // and the bookmark last, so the bookmark is the first to lose its place in a narrow gutter.
    for (Integer i = 0; i < FGutterImgs->Count(); i++)
      if (s->HasLineFlag(line, i)) draw(i);
    Integer b = LineBookmark(line);
    if (b >= 1 && b <= 10) {
      // Bookmark 10 uses entry 0. Entries count images from 1, with 0 for none: an entry of 5
      // draws image 4.
      Integer e = FBookmarkImages[static_cast<size_t>(b == 10 ? 0 : b)];
      if (e > 0) draw(e - 1);
    }
  }
}
