// Layout of the tree list: metrics, the areas of the client rectangle and
// the view info of one picture, with the cell, editor and indent rectangles
// derived from it.
#include "treelist/dxTL.h"

#include "platform/WinApi.h"

#include <algorithm>

namespace {

// The screen context the layout measures text on: the unit's, shared by
// every tree, one at a time on the one UI thread.
HDC MeasureDC() { return dxTLUnit().ScreenDC; }

// The font stays assigned on the canvas after the call, so whatever is measured next uses it. "Wg"
// covers a tall letter and a descender, which makes the result a line height independent of any
// real caption.
Integer TextHeightIn(TCanvas& canvas, TFont* font) {
  canvas.Font()->Assign(font);
  return canvas.TextHeight("Wg");
}


}  // namespace

// ---------------------------------------------------------------------------
// Metrics.

void TCustomdxTreeList::CalcMetrics() {
  // Fonts, columns and bands are still changing while loading and going away while destroying, so
  // the old metrics stay as they are in both cases.
  if (IsDestroying() || IsLoading()) return;
  {
    // The inner block ends the canvas's life before the calls further down, which run the layout
    // again on the finished metrics.
    TdxScreenCanvas canvas;
    TdxTreeListMetrics& m = FMetrics;
    m.Flat = FLookAndFeel == lfFlat;
    m.BandRowCount = GetBandRowCountValue();
    m.HeaderPanelRowCount = GetHeaderPanelRowCountValue();
    m.HeaderLineCount = GetHeaderMinRowCount();
    FRootIndent = !FGridMode;
    Integer edge = m.Flat ? 0 : 1;

    m.BandFontHeight = TextHeightIn(*canvas, FBandFont);
    // Padding is added once for the whole band strip, whereas each header row carries its own.
    // With a text height of 13 and the raised look, two band rows give 13 * 2 + 5 + 1 = 32, and
    // two one-line header rows give (13 + 5 + 1) * 2 = 38.
    m.BandHeight = FShowBands ? m.BandFontHeight * m.BandRowCount + 5 + edge : 0;
    m.HeaderRowHeight = TextHeightIn(*canvas, FHeaderFont) * m.HeaderLineCount + 5 + edge;
    m.HeaderPanelHeight = FShowHeader ? m.HeaderRowHeight * m.HeaderPanelRowCount : 0;
    m.DragArrowRect = TRect{0, 0, 11, m.HeaderRowHeight + 18};
    m.GroupPanelHeight = GetGroupPanelHeight();
    m.IndicatorWidth = FShowIndicator ? GetGrIndicatorWidth() : 0;
    m.TextHeight = TextHeightIn(*canvas, Font());
    // Measured in the tree's own font only because the line above has just left that font on the
    // canvas; keep the two together.
    m.DigitWidth = canvas->TextWidth("0");
    m.LineHeight = m.TextHeight + 7;
    m.FooterHeight = FShowFooter ? m.LineHeight * m.HeaderPanelRowCount + 3 + edge : 0;
    Integer g = FShowGrid && FShowPreviewGrid ? 1 : 0;
    m.RowFooterLineHeight = m.LineHeight * m.HeaderPanelRowCount + 2 + g;
    m.ImageWidth = FImages ? FImages->Width() : 0;
    m.ImageHeight = FImages ? FImages->Height() : 0;
    m.StateImageWidth = FStateImages ? FStateImages->Width() : 0;
    m.StateImageHeight = FStateImages ? FStateImages->Height() : 0;
    m.ButtonAreaWidth = 16;
    m.ButtonAreaHeight = 16;
    m.LevelIndent = m.ButtonAreaWidth;

    // The minimum is the tallest of text with margin, button, images and column fonts, with the
    // grid pixel g added once at the end. With one panel row, a text minimum of 16 and g = 1, an
    // image 20 high beats 17, so the minimum becomes 20, then 21 with g, and 23 with
    // tlxInvertSelect.
    Integer minHeight = std::max(AddSizingMargin(m.TextHeight), m.ButtonAreaHeight);
    if (m.ImageHeight > m.HeaderPanelRowCount * (minHeight + g)) minHeight = m.ImageHeight;
    if (m.StateImageHeight > m.HeaderPanelRowCount * (minHeight + g)) minHeight = m.StateImageHeight;
    canvas->Font()->Assign(Font());
    Integer columnHeight = GetMaxColumnRowHeight(&*canvas);
    if (columnHeight > minHeight + g) minHeight = columnHeight;
    minHeight += g;
    if (FOptionsEx & tlxInvertSelect) minHeight += 2;
    m.MinRowHeight = minHeight;

    // An assigned height holds only while it is above the minimum. Assigned 30 with a minimum of
    // 20 stays 30; if a larger font lifts the minimum to 34, the height becomes 34 and the flag is
    // dropped, so a later return to 20 brings the height down to 20 as well.
    if (!FRowHeightAssigned || FDefaultRowHeight < minHeight) FDefaultRowHeight = minHeight;
    if (FDefaultRowHeight == minHeight) FRowHeightAssigned = false;

    m.NewItemRowGap = m.Flat ? 5 : 6;
    // Needs the default row height settled above. The new item row exists only with a single
    // header panel row, and its height includes the gap that separates it from the rows.
    m.NewItemRowHeight = m.HeaderPanelRowCount == 1 ? FDefaultRowHeight + m.NewItemRowGap : 0;
    if (!CanNewItemRow() || GetVisibleBandCount() == 0) m.NewItemRowHeight = 0;
    m.PreviewTextHeight = TextHeightIn(*canvas, FPreviewFont);
  }
  // From here on the order matters: the index cache built on the old metrics goes first, then
  // layout and scrolling are redone, and the cache is filled again for the new picture.
  ClearNodeIndexCache();
  LayoutChanged();
  RefreshCustomizingLists();
  UpdateScrollBars();
  ClampScrollPositions();
  // The customizing form's lists take the new look once that form exists.
  UpdateNodeIndexCache();
  LayoutCalculated();
  // LayoutCalculated can leave the cache invalid, in which case it is built once more before the
  // scroll bars are judged.
  if (!FCacheValid) UpdateNodeIndexCache();
  DropScrollBarsWhenFit();
  Invalidate();
}

void TCustomdxTreeList::SetDefaultRowHeight(Integer value) {
  // Below the fonts' minimum the layout raises it to that.
  value = std::clamp(value, 1, dxMaxRowHeight);
  // Setting the present height is not a no-op while it is merely the computed one: it still marks
  // the height as assigned, so it no longer follows a falling minimum. CalcMetrics takes the mark
  // away again if the height equals the minimum.
  if (value == FDefaultRowHeight && FRowHeightAssigned) return;
  FDefaultRowHeight = value;
  FRowHeightAssigned = true;
  RefreshLayout();
}

// The scroll bar style is applied when the window is created, so an existing window is recreated;
// without a handle the stored value is enough.
void TCustomdxTreeList::SetScrollBars(TScrollStyle value) {
  if (value == FScrollBars) return;
  FScrollBars = value;
  if (HandleAllocated()) RecreateWnd();
}

// A column without a font of its own returns 0 and so never wins the maximum. The canvas font is
// copied and put back, because the caller goes on measuring columns with the same canvas.
Integer TCustomdxTreeList::GetColumnRowHeight(TCanvas* canvas, Integer column) {
  if (!HasColumnFont(column)) return 0;
  TFont saved;
  saved.Assign(canvas->Font());
  Integer h = AddSizingMargin(TextHeightIn(*canvas, GetColumnFont(column)));
  canvas->Font()->Assign(&saved);
  return h;
}

Integer TCustomdxTreeList::GetMaxColumnRowHeight(TCanvas* canvas) {
  // Walked by band and row: this runs before the layout caches exist, when finding the i-th shown column
  // is itself a walk of the columns.
  Integer result = 0;
  for (Integer b = 0; b < GetVisibleBandCount(); b++)
    for (Integer r = 0; r < GetBandRowCount(b); r++)
      for (Integer c = 0, n = GetRowColumnCount(b, r); c < n; c++)
        result = std::max(result, GetColumnRowHeight(canvas, GetColumnAt(b, r, c)));
  // With no visible bands or no columns this is 0, which leaves the row minimum to text, button
  // and images.
  return result;
}

// Without automatic lines, or without a node, the configured number is returned as it is.
// Otherwise that number is the upper limit for the wrapped text, and -1 means no limit. The result
// can therefore be negative, which is why callers clamp it to 0 before multiplying.
Integer TCustomdxTreeList::GetPreviewLineCount(TdxTreeListNode* node) {
  if (!IsAutoCalcPreviewLines() || !node) return FPreviewLines;
  String text = GetPreviewText(node);
  if (text.empty()) return 0;
  Integer height = 0;
  return CalcTextLines(text, GetBandsTotalWidth() - FIndentDesc, FMetrics.PreviewTextHeight, height, false, false,
                       FPreviewFont, FPreviewLines);
}

// Gives the line count of the node's tallest cell. lineHeight goes both ways: callers seed it with
// the text height, and it comes back as the largest line height that a cell reported. A group row
// is always one line and leaves it untouched.
Integer TCustomdxTreeList::CalcNodeLineCount(TdxTreeListNode* node, Integer& lineHeight) {
  if (IsGroupNode(node)) return 1;
  Integer result = 1;
  Integer textLeft = 0, imagesRight = 0;
  GetNodeIndent(node, textLeft, imagesRight);
  bool invert = (FOptionsEx & tlxInvertSelect) != 0;
  Integer count = GetVisibleColumnCount();
  for (Integer i = 0; i < count; i++) {
    Integer column = GetAbsoluteColumnIndex(i);
    Integer width = GetColumnDisplayWidth(column);
    // The first column of the first band shares its width with the node's indent and images, so
    // its text wraps earlier than the column width suggests.
    if (GetVisibleBandIndex(GetColumnBandIndex(column)) == 0 && GetColumnColIndex(column) == 0) width -= imagesRight;
    String text = GetCellText(node, column);
    Integer lines = 0, height = lineHeight;
    // When CalcRowLineHeight handles the cell it supplies both the line count and the line height.
    // Otherwise the text is wrapped in the tree's font and the seeded line height stands.
    if (CalcRowLineHeight(node, column, text, width, FMetrics.TextHeight, FMaxRowLineCount, invert, FShowGrid, lines,
                          height)) {
      lineHeight = std::max(lineHeight, height);
    } else {
      Integer textHeight = 0;
      lines = CalcTextLines(text, width, FMetrics.TextHeight, textHeight, FShowGrid, invert, Font(), FMaxRowLineCount);
    }
    result = std::max(result, lines);
  }
  return result;
}

// Counts the lines that text takes when wrapped to width, and returns the pixel height through
// height. A maxLines of 0 yields nothing and -1 lifts the limit. With a line height of 13, text
// measured at 39 is 3 lines; limited to 2 it becomes 26, and height is 26 + 3 = 29.
Integer TCustomdxTreeList::CalcTextLines(const String& text, Integer width, Integer lineHeight, Integer& height,
                                         bool gridLine, bool invertSelect, TFont* font, Integer maxLines) {
  height = 0;
  if (text.empty() || maxLines == 0) return 0;
  Integer vertical = invertSelect ? 2 : 1;
  // The box keeps 2 pixels free on each side and one more for the grid line, since the wrap points
  // depend on the width that is really left for text.
  TRect box{2, vertical, width - (gridLine ? 1 : 0) - 2, lineHeight - vertical};
  HDC dc = MeasureDC();
  HGDIOBJ old = SelectObject(dc, font->Handle());
  Integer lines = 0;
  try {
    Integer textHeight = DrawText(dc, text.c_str(), static_cast<int>(text.size()), &box,
                                  DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    Integer divisor = lineHeight;
    // A line height of 0 means the metrics have none yet, so the selected font is measured here;
    // this also avoids a division by zero.
    if (divisor == 0) {
      TSize size{};
      GetTextExtentPoint32(dc, "Wg", 2, &size);
      divisor = size.cy;
    }
    lines = divisor > 0 ? textHeight / divisor : 0;
    if (maxLines != -1 && lines > maxLines) {
      lines = maxLines;
      textHeight = maxLines * divisor;
    }
    height = textHeight + 3;
  } catch (...) {
    // The context is shared by every tree, so the old font has to be selected back on the failing
    // path as well as on the normal one.
    SelectObject(dc, old);
    throw;
  }
  SelectObject(dc, old);
  return lines;
}

// ---------------------------------------------------------------------------
// Areas.

void TCustomdxTreeList::CalcRectInfo(TdxTreeListViewInfo& info) {
  // Stacks the areas from the top with y as the running edge; a hidden area has height 0 and
  // simply adds nothing. With a group panel of 40, no bands, headers of 19 and a new item row of
  // 23, the rows start at 82. In a client 200 high with a footer of 20 they end at 180.
  const TdxTreeListMetrics& m = FMetrics;
  TRect c = ClientRect();
  info.ClientRect = c;
  // These rectangles are set only under a condition, here or in CalcViewInfo, so an info that is
  // used again must not keep its old ones.
  info.GroupPanelRect = TRect{};
  info.BandIndicatorRect = TRect{};
  info.HeaderIndicatorRect = TRect{};
  info.NewItemRowRect = TRect{};
  info.EmptyRowsRect = TRect{};
  info.EmptyAreaRect = TRect{};
  Integer i = m.IndicatorWidth;
  Integer y = c.Top;
  if (m.GroupPanelHeight > 0) info.GroupPanelRect = TRect{c.Left, y, c.Right, y + m.GroupPanelHeight};
  y += m.GroupPanelHeight;
  info.BandsRect = TRect{c.Left + i, y, c.Right, y + m.BandHeight};
  if (i > 0) info.BandIndicatorRect = TRect{c.Left, y, c.Left + i, y + m.BandHeight};
  y += m.BandHeight;
  info.HeadersRect = TRect{c.Left + i, y, c.Right, y + m.HeaderPanelHeight};
  if (i > 0) info.HeaderIndicatorRect = TRect{c.Left, y, c.Left + i, y + m.HeaderPanelHeight};
  y += m.HeaderPanelHeight;
  if (m.NewItemRowHeight > 0) {
    info.NewItemRowRect = TRect{c.Left, y, c.Right, y + m.NewItemRowHeight};
    y += m.NewItemRowHeight;
  }
  info.RowsRect = TRect{c.Left + i, y, c.Right, c.Bottom - m.FooterHeight};
  // A window too short for headers and footer gets a rows area of height 0 instead of a negative
  // one; the footer then starts at that same edge and may run below the client area.
  if (info.RowsRect.Bottom < info.RowsRect.Top) info.RowsRect.Bottom = info.RowsRect.Top;
  info.IndicatorRect = TRect{c.Left, info.RowsRect.Top, info.RowsRect.Left, info.RowsRect.Bottom};
  info.FooterRect = TRect{c.Left, info.RowsRect.Bottom, c.Right, info.RowsRect.Bottom + m.FooterHeight};
}

// An area without width or height comes back as an all-zero rectangle, so callers can take
// Height() from it directly.
TRect TCustomdxTreeList::GetRowsRect() {
  TdxTreeListViewInfo info;
  CalcRectInfo(info);
  return IsRectEmpty(&info.RowsRect) ? TRect{} : info.RowsRect;
}

// Swapping with a temporary gives the memory back, which clear() would not do.
void TCustomdxTreeList::FreeViewInfo(TdxTreeListViewInfo& info) {
  std::vector<TdxTreeListRowInfo>().swap(info.Rows);
  std::vector<TdxTreeListEmptyBandInfo>().swap(info.EmptyBands);
  std::vector<TdxTreeListHeaderInfo>().swap(info.HeaderCells);
  std::vector<TdxTreeListBandInfo>().swap(info.Bands);
}

// Builds the whole picture in dependent steps: areas, fixed bands, scrollable bands, header cells,
// rows and finally the totals. Header cells read the band entries, and band entries need the edges
// left by the fixed bands, so the steps cannot be swapped. Band, header and row lists hold what
// falls in view, not the complete tree.
void TCustomdxTreeList::CalcViewInfo(TdxTreeListViewInfo& info) {
  const TdxTreeListMetrics& m = FMetrics;
  FreeViewInfo(info);
  CalcRectInfo(info);
  Integer bandCount = GetVisibleBandCount();
  info.Bands.reserve(static_cast<size_t>(bandCount));
  info.HeaderCells.reserve(static_cast<size_t>(GetColumnCount()));
  info.FixedLeftEntry = info.FixedRightEntry = info.LastScrollableEntry = -1;
  Integer indentWidth = GetGroupIndentWidth();
  Integer fixedLeft = GetLeftFixedBandIndex();
  Integer fixedRight = GetRightFixedBandIndex();
  // One band that is fixed on both sides counts as the left one only, or it would be entered
  // twice.
  if (fixedRight == fixedLeft) fixedRight = -1;
  TRect& bands = info.BandsRect;
  // The fixed rectangles reach down over the new item row but stop short of the gap beneath it.
  Integer fixedBottom = info.RowsRect.Top - (m.NewItemRowHeight > 0 ? m.NewItemRowGap : 0);

  // Fixed left band.
  Integer scrollLeft = bands.Left, scrollRight = bands.Right;
  info.FixedLeftRect = TRect{bands.Left, bands.Top, bands.Left, bands.Top};
  TdxTreeListBandInfo fixedLeftEntry;
  if (fixedLeft >= 0) {
    Integer w = GetBandDisplayWidth(fixedLeft) + indentWidth;
    info.FixedLeftRect = TRect{bands.Left, bands.Top, bands.Left + w, fixedBottom};
    fixedLeftEntry.Index = fixedLeft;
    // The dividing line is taken from the band's own right edge, while scrolling bands start after
    // the full width.
    fixedLeftEntry.Rect = TRect{bands.Left, bands.Top, info.FixedLeftRect.Right - FFixedBandLineWidth, bands.Bottom};
    fixedLeftEntry.ClipRect = fixedLeftEntry.Rect;
    scrollLeft = bands.Left + w;
  }

  // Bands narrower than the strip leave the rest of it empty.
  Integer total = GetBandsTotalWidth();
  // bands refers to info.BandsRect, so shrinking it here also moves what is derived below: a right
  // fixed band then follows the last column and does not stick to the client's edge. With bands
  // from 20 to 300 and a total of 200, the strip ends at 220 and the rest becomes EmptyRowsRect.
  if (total < bands.Width()) {
    bands.Right = bands.Left + total;
    info.HeadersRect.Right = bands.Right;
    info.EmptyRowsRect = TRect{bands.Right, bands.Top, info.ClientRect.Right, info.RowsRect.Bottom};
    if (!IsRectEmpty(&info.NewItemRowRect)) info.NewItemRowRect.Right = bands.Right;
    scrollRight = bands.Right;
  }
  info.FixedRightRect = TRect{bands.Right, bands.Top, bands.Right, bands.Top};
  TdxTreeListBandInfo fixedRightEntry;
  if (fixedRight >= 0) {
    Integer w = GetBandDisplayWidth(fixedRight);
    // In a narrow window the right band is stopped by the left fixed band or the indicator and
    // runs out of view on the right. With bands ending at 300 and a width of 100 it starts at 200,
    // but at 250 if the left band ends there.
    Integer left = std::max<Integer>(bands.Right - w, std::max(info.FixedLeftRect.Right, info.IndicatorRect.Right));
    info.FixedRightRect = TRect{left, bands.Top, left + w, fixedBottom};
    fixedRightEntry.Index = fixedRight;
    fixedRightEntry.Rect = TRect{left + FFixedBandLineWidth, bands.Top, left + w, bands.Bottom};
    fixedRightEntry.ClipRect = fixedRightEntry.Rect;
    scrollRight = left;
  }

  // Band entries: fixed left, the scrollable ones on screen, fixed right.
  if (fixedLeft >= 0) {
    info.FixedLeftEntry = static_cast<Integer>(info.Bands.size());
    info.Bands.push_back(fixedLeftEntry);
  }
  // x is the unclipped left edge and moves on for bands out of view too. With scrollLeft 120 and
  // FLeftCoord 50, a first band 60 wide lies at 70 to 130 and its clip rectangle at 120 to 130.
  Integer x = scrollLeft - FLeftCoord;
  Integer lastScrollable = fixedRight >= 0 ? fixedRight - 1 : bandCount - 1;
  for (Integer b = fixedLeft >= 0 ? fixedLeft + 1 : 0; b <= lastScrollable; b++) {
    if (x >= scrollRight) break;
    // Band 0 carries the group indent. If it is the fixed left band the indent was added there and
    // this loop starts after it.
    Integer w = GetBandDisplayWidth(b) + (b == 0 ? indentWidth : 0);
    if (IsInRange(x, x + w - 1, scrollLeft, scrollRight - 1)) {
      TdxTreeListBandInfo entry;
      entry.Index = b;
      entry.Rect = TRect{x, bands.Top, x + w, bands.Bottom};
      entry.ClipRect = TRect{std::max(x, scrollLeft), bands.Top, std::min(x + w, scrollRight), bands.Bottom};
      // This is a position in info.Bands, not a band number, and it stays -1 when no scrollable
      // band is in view.
      info.LastScrollableEntry = static_cast<Integer>(info.Bands.size());
      info.Bands.push_back(entry);
    }
    x += w;
  }
  if (fixedRight >= 0) {
    info.FixedRightEntry = static_cast<Integer>(info.Bands.size());
    info.Bands.push_back(fixedRightEntry);
  }

  // Header cells.
  Integer panelRows = m.HeaderPanelRowCount;
  for (size_t e = 0; e < info.Bands.size(); e++) {
    const TdxTreeListBandInfo& band = info.Bands[e];
    Integer b = band.Index;
    Integer rows = GetBandRowCount(b);
    // A band without columns has no header cells, so it gets an entry of its own covering the full
    // header height.
    if (rows == 0) {
      TdxTreeListEmptyBandInfo empty;
      empty.Index = b;
      empty.Rect = TRect{band.Rect.Left, info.HeadersRect.Top, band.Rect.Right, info.HeadersRect.Top + m.HeaderPanelHeight};
      empty.ClippedRight = band.ClipRect.Right < band.Rect.Right;
      if (IsInRange(empty.Rect.Left, empty.Rect.Right - 1, band.ClipRect.Left, band.ClipRect.Right - 1))
        info.EmptyBands.push_back(empty);
      continue;
    }
    Integer w = band.Rect.Width();
    for (Integer r = 0; r < rows; r++) {
      Integer n = GetRowColumnCount(b, r);
      // The indent is kept out of the width being shared, so that column proportions do not depend
      // on the grouping.
      Integer avail = w - (b == 0 ? indentWidth : 0);
      Integer sum = GetRowWidthSum(b, r), minSum = GetRowMinWidthSum(b, r);
      Integer flexSum = 0;
      bool pinned = false;
      // A first pass over the sizable columns finds those whose share would not exceed their
      // minimum. flexSum adds up the widths of the others, the ones that can still give or take
      // space.
      for (Integer p = 0; p < n; p++) {
        Integer c = GetColumnAt(b, r, p);
        if (!GetColumnSizing(c)) continue;
        if (WidthShare(avail, GetColumnWidth(c), sum) > GetColumnMinWidth(c)) flexSum += GetColumnWidth(c);
        else pinned = true;
      }
      Integer cx = 0;
      for (Integer p = 0; p < n; p++) {
        Integer c = GetColumnAt(b, r, p);
        Integer width = GetColumnWidth(c), minWidth = GetColumnMinWidth(c);
        Integer cw;
        // The last column takes what is left, so rounding never leaves a hole at the band's edge:
        // in a band of 200, after cells of 66 and 66, it gets 68. As w includes the indent, a
        // single column in band 0 gets that too.
        if (p == n - 1) {
          cw = w - cx;
        } else if (!GetColumnSizing(c)) {
          cw = width;
          // A column of fixed size takes its width out of all three running figures, so the
          // columns after it share only the remainder.
          avail -= width;
          sum -= width;
          minSum -= width;
        } else {
          Integer share = WidthShare(avail, width, sum);
          // flexSum equals sum only if every width still counted belongs to a flexible column, and
          // then the plain share is right. Once some column is held at its minimum, flexible ones
          // get their minimum plus a part of the space above all minimums, since plain shares
          // would overrun the band.
          if (flexSum == sum) cw = share;
          else if (share <= minWidth) cw = minWidth;
          else if (pinned) cw = WidthShare(avail - minSum, width, flexSum) + minWidth;
          else cw = share;
          // Returns the indent that was kept out of avail to the column that shows it.
          if (p == 0 && b == 0) cw += indentWidth;
        }
        TdxTreeListHeaderInfo cell;
        cell.Column = c;
        cell.Band = b;
        cell.Row = r;
        cell.Col = p;
        cell.LineCount = GetHeaderCellLineCount(b, r, p);
        Integer top = band.Rect.Bottom + r * m.HeaderRowHeight;
        cell.Rect = TRect{band.Rect.Left + cx, top, band.Rect.Left + cx + cw, top + cell.LineCount * m.HeaderRowHeight};
        // Advanced before the visibility test, because a cell that is skipped still pushes the
        // following ones to the right.
        cx += cw;
        if (!IsInRange(cell.Rect.Left, cell.Rect.Right - 1, band.ClipRect.Left, band.ClipRect.Right - 1)) continue;
        cell.ClipRect = TRect{std::max(cell.Rect.Left, band.ClipRect.Left), cell.Rect.Top,
                              std::min(cell.Rect.Right, band.ClipRect.Right), cell.Rect.Bottom};
        // A band with fewer rows than the panel leaves space under its last cells. With three
        // panel rows and a band of two, a one-line cell in row 1 gets an extension over the third
        // row.
        if (r == rows - 1 && r + cell.LineCount < panelRows)
          cell.ExtRect = TRect{cell.Rect.Left, cell.Rect.Bottom, cell.Rect.Right,
                               band.Rect.Bottom + panelRows * m.HeaderRowHeight};
        cell.MultiLine = IsColumnMultiLine(c);
        cell.FirstInRow = p == 0;
        cell.LastInRow = p == n - 1;
        cell.FirstOfAll = b == 0 && p == 0;
        // Compared by entry, so this marks the last column of the last scrollable band in view,
        // never one of the right fixed band.
        cell.LastOfAll = static_cast<Integer>(e) == info.LastScrollableEntry && p == n - 1;
        info.HeaderCells.push_back(cell);
      }
    }
  }

  // Rows, from the top node down.
  const TRect& rowsRect = info.RowsRect;
  // The test guards the division. The number is only a reservation, for rows of default height
  // plus one that is cut off.
  if (m.HeaderPanelRowCount > 0 && FDefaultRowHeight > 0)
    info.Rows.reserve(static_cast<size_t>(rowsRect.Height() / FDefaultRowHeight + 1));
  bool preview = IsShowPreview();
  // Has to agree with the condition in GetNodeHeight, which has already used it for row.Height;
  // GetCellRect later tells automatic rows by a LineCount other than -1.
  bool autoHeight = !preview && m.HeaderPanelRowCount == 1 && IsRowAutoHeight();
  Integer y = rowsRect.Top;
  // The walk stops at the first row starting below the area, so the last entry may be cut off by
  // the bottom edge.
  for (TdxTreeListNode* node = FTopNode; node && y < rowsRect.Bottom; node = GetNextVisible(node)) {
    TdxTreeListRowInfo row;
    row.Node = node;
    row.GroupNode = IsGroupNode(node);
    row.Selected = node->Selected();
    row.Height = GetNodeHeight(node, FDefaultRowHeight, false);
    row.FooterCount = GetRowFooterCount(node);
    row.FooterHeight = row.FooterCount * m.RowFooterLineHeight;
    row.IndicatorImage = GetIndicatorImage(node, row.Selected);
    if (preview) {
      row.PreviewLines = std::max(GetPreviewLineCount(node), 0);
      row.PreviewHeight = row.PreviewLines * m.PreviewTextHeight;
    }
    if (autoHeight) {
      Integer lineHeight = m.TextHeight;
      row.LineCount = CalcNodeLineCount(node, lineHeight);
    }
    info.Rows.push_back(row);
    y += row.Height;
  }

  info.ContentRight = rowsRect.Left + total - 1 - (fixedLeft < 0 ? FLeftCoord : 0);
  if (fixedRight >= 0) info.ContentRight = std::min<Integer>(info.ContentRight, rowsRect.Right - 1);
  info.LastRowBottom = -1;
  // Only when the rows end early is there an empty area. With y at 142 and the area ending at 180,
  // the last row's bottom pixel is 141, the empty area is 142 to 180, and the indicator ends with
  // the rows.
  if (y < rowsRect.Bottom) {
    info.LastRowBottom = y - 1;
    info.EmptyAreaRect = TRect{rowsRect.Left, y, rowsRect.Right, rowsRect.Bottom};
    info.IndicatorRect.Bottom = y;
  }

  info.FirstBandWidth = 0;
  if (bandCount > 0) {
    Integer fbw = GetBandDisplayWidth(0) + indentWidth;
    if (fixedLeft >= 0)
      fbw = std::min<Integer>(fbw, info.FixedLeftRect.Right - FFixedBandLineWidth - rowsRect.Left);
    if (fixedRight >= 0) {
      Integer end = rowsRect.Left + fbw - (fixedLeft < 0 ? FLeftCoord : 0);
      // The part hidden under the right fixed band is cut off. With rows from 20, a width of 200
      // and FLeftCoord 30, the band ends at 190; if the fixed band starts at 150, 40 pixels go and
      // 160 remain.
      if (end > info.FixedRightRect.Left) fbw -= end - info.FixedRightRect.Left;
    }
    info.FirstBandWidth = fbw;
  }
  info.RowSeparatorWidth = FShowGrid ? GetRowSeparatorLineWidth() : 0;

  // Done last because the steps above take positions from these strips even when their height is
  // 0, for example the top of the headers from the bottom of hidden bands.
  for (TRect* r : {&info.BandsRect, &info.BandIndicatorRect, &info.HeadersRect, &info.HeaderIndicatorRect})
    if (r->Top == r->Bottom) *r = TRect{};
}

// ---------------------------------------------------------------------------
// Cell, row and editor rectangles.

namespace {
// Null also means a column scrolled out of view, as CalcViewInfo keeps no cell for it. The pointer
// goes into info's vector and lives only as long as that stays unchanged.
const TdxTreeListHeaderInfo* FindHeaderCell(const TdxTreeListViewInfo& info, Integer column) {
  for (const TdxTreeListHeaderInfo& cell : info.HeaderCells)
    if (cell.Column == column) return &cell;
  return nullptr;
}

// top receives the upper edge of the row that was found; after a miss it is the bottom of the last
// row and of no use to the caller.
const TdxTreeListRowInfo* FindRow(const TdxTreeListViewInfo& info, TdxTreeListNode* node, Integer& top) {
  top = info.RowsRect.Top;
  for (const TdxTreeListRowInfo& row : info.Rows) {
    if (row.Node == node) return &row;
    top += row.Height;
  }
  return nullptr;
}

// Marks a cell that is not on screen. It differs from the all-zero rectangle that the row
// functions return, so the two need different tests.
constexpr TRect NoCell{-1, -1, -1, -1};
}  // namespace

// Needs only the areas and the node heights, so it avoids a full view info. The rectangle starts
// at the client edge, indicator included, and may reach below the rows area; a node not on screen
// gives an empty one.
TRect TCustomdxTreeList::GetNodeRowRect(TdxTreeListNode* node) {
  if (!node || !FTopNode) return TRect{};
  TdxTreeListViewInfo info;
  CalcRectInfo(info);
  Integer y = info.RowsRect.Top;
  for (TdxTreeListNode* n = FTopNode; n && y < info.RowsRect.Bottom; n = GetNextVisible(n)) {
    Integer h = GetNodeHeight(n, FDefaultRowHeight, false);
    if (n == node) return TRect{info.ClientRect.Left, y, info.RowsRect.Right, y + h};
    y += h;
  }
  return TRect{};
}

TRect TCustomdxTreeList::GetNodeRowRectToBottom(TdxTreeListNode* node) {
  TRect r = GetNodeRowRect(node);
  if (IsRectEmpty(&r)) return r;
  r.Bottom = GetRowsRect().Bottom;
  return r;
}

// Signed distance in pixels over n rows from the top node, fewer if the list ends first. With rows
// of 20, n = 2 gives 40, and n = -3 with only two rows above gives -40.
Integer TCustomdxTreeList::GetRowsHeightFromTop(Integer n) {
  Integer height = 0;
  if (n > 0) {
    for (TdxTreeListNode* node = FTopNode; node && n > 0; node = GetNextVisible(node), n--)
      height += GetNodeHeight(node, FDefaultRowHeight, false);
    return height;
  }
  for (TdxTreeListNode* node = FTopNode ? FTopNode->GetPriorVisible() : nullptr; node && n < 0;
       node = node->GetPriorVisible(), n++)
    height += GetNodeHeight(node, FDefaultRowHeight, false);
  return -height;
}

TRect TCustomdxTreeList::GetCellRect(TdxTreeListNode* node, Integer visibleColumn) {
  Integer column = GetAbsoluteColumnIndex(visibleColumn);
  TdxTreeListViewInfo info;
  CalcViewInfo(info);
  const TdxTreeListHeaderInfo* cell = FindHeaderCell(info, column);
  Integer top = 0;
  const TdxTreeListRowInfo* row = node ? FindRow(info, node, top) : nullptr;
  if (!cell || !row) return NoCell;
  bool fixedLeft = GetLeftFixedBandIndex() >= 0;
  Integer textLeft = 0, imagesRight = 0;
  GetNodeIndent(node, textLeft, imagesRight);
  Integer r = 0;
  // Only cells of the first band can lie under the node's indent. With a text start of 32, a cell
  // at offset 0 moves in by 32, while one at offset 100 gives 32 - 100, clamped to 0. Scrolling is
  // undone first, as the indent is counted from the unscrolled edge.
  if (cell->Band == 0) {
    Integer unscrolled = cell->Rect.Left + (fixedLeft ? 0 : FLeftCoord);
    r = std::max<Integer>(textLeft - (unscrolled - info.RowsRect.Left), 0);
  }
  TRect rect;
  rect.Left = cell->Rect.Left + r;
  rect.Right = cell->Rect.Right;
  // Matches the extra pixel that GetNodeHeight adds to a row with children when there is no grid
  // and FGridMode is on, FRootIndent being its opposite.
  Integer b = !FShowGrid && node->HasChildren() && !FRootIndent ? 1 : 0;
  rect.Top = top + cell->Row * FDefaultRowHeight + b;
  rect.Bottom = top + (cell->Row + cell->LineCount) * FDefaultRowHeight + b;
  if (FShowGrid && FShowPreviewGrid) rect.Bottom--;
  // An automatic row is not a multiple of the default height, so the bottom comes from the real
  // row height, without separator and row footers. Top 100, height 45 and a separator of 1 give
  // 144.
  if (row->LineCount != -1) rect.Bottom = rect.Top + row->Height - info.RowSeparatorWidth - row->FooterHeight;
  return rect;
}

// Starts from the cell rectangle and trims it to the space an editor may cover, leaving grid
// lines, images and selection frame free.
TRect TCustomdxTreeList::GetEditRect(TdxTreeListNode* node, Integer visibleColumn) {
  TRect rect = GetCellRect(node, visibleColumn);
  if (rect == NoCell) return rect;
  TdxTreeListViewInfo info;
  CalcViewInfo(info);
  const TdxTreeListHeaderInfo* cell = FindHeaderCell(info, GetAbsoluteColumnIndex(visibleColumn));
  if (!cell) return NoCell;
  Integer lastBand = GetVisibleBandCount() - 1;
  Integer fixedLeft = GetLeftFixedBandIndex(), fixedRight = GetRightFixedBandIndex();
  bool lastOfLastBand = cell->LastInRow && cell->Band == lastBand;
  bool grid = FShowGrid && FShowPreviewGrid;
  if (!grid) {
    // With the grid on, each cell gives up a pixel for its vertical line, except the last in a
    // band that borders a fixed band's dividing line: that line stands in for it.
    if (lastOfLastBand) rect.Right--;
  } else if (!cell->LastInRow ||
             !(cell->Band == fixedLeft || (fixedRight >= 0 && cell->Band == fixedRight - 1))) {
    rect.Right--;
  }
  bool newItemRow = IsNewItemRowFocused() && !IsRectEmpty(&info.NewItemRowRect);
  if (cell->Band == 0 && !newItemRow) {
    Integer textLeft = 0, imagesRight = 0;
    GetNodeIndent(node, textLeft, imagesRight);
    // GetCellRect starts at the text indent, but the editor must also clear the images. With rows
    // from 20, imagesRight 48 and FLeftCoord 10 it starts no further left than 58.
    Integer indentEnd = info.RowsRect.Left + imagesRight - (fixedLeft >= 0 ? 0 : FLeftCoord);
    rect.Left = std::max<Integer>(rect.Left, indentEnd);
  }
  if (FOptionsEx & tlxInvertSelect) {
    rect.Top++;
    rect.Bottom--;
    if (cell->FirstOfAll) rect.Left--;
    if (lastOfLastBand) rect.Right--;
  }
  // The new item row has no node indent and lies outside the rows, so the vertical edges and the
  // first band's left edge are replaced. The default height is used because NewItemRowRect also
  // contains the gap.
  if (newItemRow) {
    if (cell->Band == 0) rect.Left = std::max<Integer>(cell->Rect.Left, info.RowsRect.Left);
    rect.Top = info.NewItemRowRect.Top;
    rect.Bottom = rect.Top + FDefaultRowHeight - (grid ? 1 : 0);
  }
  return rect;
}

// A column that is not shown gives 0, the same as the first shown one, so callers who need the
// difference have to check it themselves.
Integer TCustomdxTreeList::GetVisibleColumnIndex(Integer absoluteColumn) {
  Integer count = GetVisibleColumnCount();
  for (Integer i = 0; i < count; i++)
    if (GetAbsoluteColumnIndex(i) == absoluteColumn) return i;
  return 0;
}

// ---------------------------------------------------------------------------
// Node indent parts.

void TCustomdxTreeList::GetNodeIndent(TdxTreeListNode* node, Integer& textLeft, Integer& imagesRight) {
  // With a level indent of 16, a leaf at level 1 and FRootIndent on, two levels make 32, or 16
  // when IsRootLevelIndentDropped() is false. The image width is added even for a node without an
  // image, which keeps the texts of one level aligned, whereas the state image counts only if the
  // node has one.
  textLeft = imagesRight = 0;
  if (!node) return;
  Integer li = FMetrics.LevelIndent;
  Integer level = node->Level();
  Integer levels = node->HasChildren() || FRootIndent ? level + 1 : level;
  textLeft = levels * li;
  if (!IsRootLevelIndentDropped()) textLeft -= li;
  imagesRight = textLeft;
  if (node->StateIndex() != -1) imagesRight += FMetrics.StateImageWidth;
  imagesRight += FMetrics.ImageWidth;
}

// Places button, state image and image from left to right, counted from the unscrolled left edge
// of the rows. With an indent of 16, a level 1 node with children has its button at 16 to 32, a
// state image from 32 and the image after it; indentRect is the 0 to 16 before them. Parts that
// are absent stay empty.
void TCustomdxTreeList::CalcNodeIndentRects(TdxTreeListNode* node, Integer top, Integer bottom, Integer clipEdge,
                                            TRect& imageRect, TRect& stateImageRect, TRect& buttonRect,
                                            TRect& indentRect) {
  imageRect = stateImageRect = buttonRect = indentRect = TRect{};
  if (!node) return;
  Integer li = FMetrics.LevelIndent;
  Integer level = node->Level();
  // A leaf without root indent has no button column, so its images move one level to the left, as
  // in GetNodeIndent.
  Integer shift = !FRootIndent && !node->HasChildren() ? li : 0;
  if (node->HasChildren() && FShowExpandButtons) buttonRect = TRect{level * li, top, (level + 1) * li, bottom};
  if (node->StateIndex() != -1) {
    Integer left = (level + 1) * li - shift;
    stateImageRect = TRect{left, top, left + FMetrics.StateImageWidth, bottom};
    // Without a state image list the width is 0; making the rectangle all zero lets the image
    // below take the first place.
    if (IsRectEmpty(&stateImageRect)) stateImageRect = TRect{};
  }
  if (node->SelectedIndex() != -1 || node->ImageIndex() != -1) {
    if (!IsRectEmpty(&stateImageRect)) {
      Integer left = stateImageRect.Left + FMetrics.StateImageWidth;
      imageRect = TRect{left, top, left + FMetrics.ImageWidth, bottom};
    } else {
      Integer left = (level + 1) * li - shift;
      imageRect = TRect{left, top, left + FMetrics.ImageWidth - 1, bottom};
    }
    if (IsRectEmpty(&imageRect)) imageRect = TRect{};
  }
  Integer edge = 0;
  if (!IsRectEmpty(&buttonRect)) edge = buttonRect.Left;
  else if (!IsRectEmpty(&stateImageRect)) edge = stateImageRect.Left;
  else if (!IsRectEmpty(&imageRect)) edge = imageRect.Left;
  if (edge > 0) indentRect = TRect{0, top, edge, bottom};
  // Shifting and clipping come last, since the indent edge is taken from the unshifted parts.
  // Empty rectangles are passed over so that the shift does not give them coordinates. A part
  // beginning at or beyond clipEdge is dropped, others are cut there.
  for (TRect* r : {&imageRect, &stateImageRect, &buttonRect, &indentRect}) {
    if (IsRectEmpty(r)) continue;
    if (!IsRootLevelIndentDropped()) {
      r->Left -= li;
      r->Right -= li;
    }
    if (r->Left >= clipEdge) *r = TRect{};
    else r->Right = std::min(r->Right, clipEdge);
  }
}

bool TCustomdxTreeList::HitTestNodeIndent(const TdxTreeListViewInfo& info, TdxTreeListNode* node, Integer top,
                                          Integer bottom, TPoint point, TdxTreeListHitCode& code) {
  // Turns client coordinates into those of CalcNodeIndentRects, and is applied to both the point
  // and the clip edge. With rows from 20 and FLeftCoord 30, a point at 40 becomes 50. When the
  // first band is fixed, scrolling does not count.
  Integer shift = -info.RowsRect.Left + (GetLeftFixedBandIndex() >= 0 ? 0 : FLeftCoord);
  const TdxTreeListHeaderInfo* first = nullptr;
  for (const TdxTreeListHeaderInfo& cell : info.HeaderCells)
    if (cell.FirstOfAll && cell.Row == 0) {
      first = &cell;
      break;
    }
  // With the first column out of view there is no indent to hit. code is left unchanged whenever
  // the result is false.
  if (!first) return false;
  TRect image, state, button, indent;
  CalcNodeIndentRects(node, top, bottom, first->ClipRect.Right + shift, image, state, button, indent);
  TPoint p{point.X + shift, point.Y};
  if (PtInRect(&indent, p)) code = htNodeIndent;
  else if (PtInRect(&button, p)) code = htExpandButton;
  else if (PtInRect(&state, p)) code = htNodeStateImage;
  else if (PtInRect(&image, p)) code = htNodeImage;
  else return false;
  return true;
}

// Needs an info filled by CalcViewInfo, because FixedRightRect is read. Footers are stacked from
// bottom: with a line height of 22, index 2 under 100 starts at 144. The left edge follows the
// footer's level and is finally held inside the rows area.
TRect TCustomdxTreeList::GetRowFooterRect(const TdxTreeListViewInfo& info, TdxTreeListNode* node,
                                          Integer footerIndex, Integer bottom, Integer rightInset) {
  Integer li = FMetrics.LevelIndent;
  Integer top = bottom + footerIndex * FMetrics.RowFooterLineHeight;
  Integer level = GetRowFooterLevel(node, footerIndex);
  Integer left = info.RowsRect.Left + (level == -1 ? 0 : (level + 1) * li);
  if (!IsRootLevelIndentDropped()) left -= li;
  Integer right = info.RowsRect.Left + GetBandsTotalWidth() - rightInset;
  right -= FLeftCoord;
  if (GetLeftFixedBandIndex() < 0) left -= FLeftCoord;
  if (GetRightFixedBandIndex() >= 0) {
    right = info.RowsRect.Right - rightInset;
    left = std::min<Integer>(left, info.FixedRightRect.Left);
  }
  left = std::max<Integer>(left, info.RowsRect.Left);
  return TRect{left, top, right, top + FMetrics.RowFooterLineHeight};
}

// ---------------------------------------------------------------------------
// Row heights and row footers.

Integer TCustomdxTreeList::GetRowFooterCount(TdxTreeListNode* node) {
  // Footers hang under the last leaf of a group. The climb goes on as long as each ancestor is
  // itself the last child, so a leaf closing a level 1 group that also closes its level 0 group
  // counts 2, if both levels have footers.
  if (!IsShowRowFooter() || !node || node->HasChildren() || !node->Parent() || !node->IsLast()) return 0;
  Integer count = 0;
  for (TdxTreeListNode* from = node; from->Parent() && from->IsLast(); from = from->Parent())
    if (HasRowFooterAtLevel(from->Parent()->Level())) count++;
  return count;
}

// Same climb as GetRowFooterCount, so index 0 is the innermost group. With footers at levels 1 and
// 0, index 0 gives 1 and index 1 gives 0. The index is counted down only at levels that have a
// footer; past the last one the result is -1.
Integer TCustomdxTreeList::GetRowFooterLevel(TdxTreeListNode* node, Integer index) {
  if (!IsShowRowFooter() || !node || node->HasChildren() || !node->Parent() || !node->IsLast()) return -1;
  for (TdxTreeListNode* from = node; from->Parent() && from->IsLast(); from = from->Parent()) {
    Integer level = from->Parent()->Level();
    if (HasRowFooterAtLevel(level) && index-- == 0) return level;
  }
  return -1;
}

// A result of -1 means the node cannot carry footers at all, 0 that none of its footers lies at a
// lower level.
Integer TCustomdxTreeList::GetRowFooterCountBelow(TdxTreeListNode* node, Integer level) {
  if (!node || node->HasChildren() || !node->Parent() || !node->IsLast()) return -1;
  Integer count = 0;
  Integer footers = GetRowFooterCount(node);
  for (Integer i = 0; i < footers; i++)
    if (GetRowFooterLevel(node, i) < level) count++;
  return count;
}

Integer TCustomdxTreeList::GetNodeHeight(TdxTreeListNode* node, Integer lineHeight, bool noCache) {
  // A cached 0 means not measured yet. The cache does not record lineHeight, so callers that use
  // it must pass the same value, as the ones here do with FDefaultRowHeight; other heights call
  // for noCache, which neither reads nor writes it.
  if (UseCachedNodeHeight() && !noCache && node && node->CachedHeight() != 0) return node->CachedHeight();
  const TdxTreeListMetrics& m = FMetrics;
  bool preview = IsShowPreview();
  Integer p = preview ? std::max(GetPreviewLineCount(node), 0) : 0;
  Integer sep = FShowGrid ? GetRowSeparatorLineWidth() : 0;
  Integer l = lineHeight;
  if (node && !preview && m.HeaderPanelRowCount == 1 && IsRowAutoHeight()) {
    Integer textLineHeight = m.TextHeight;
    Integer n = CalcNodeLineCount(node, textLineHeight);
    // The first line costs the full row line, each further one only the text: 20 + 2 * 13 = 46 for
    // three lines.
    if (n > 1) l = lineHeight + (n - 1) * textLineHeight;
    l = std::max(l, lineHeight);
  }
  bool group = node && IsGroupNode(node);
  Integer h;
  if (group) {
    h = sep + l;
  } else {
    // With separator 1, one panel row of 20, two preview lines of 13 and both grids on: 1 + 20 +
    // 26 = 47, one more for the preview line, 2 for its padding and 1 less for the shared grid
    // line give 49, before footers. A group row ignores panel rows and preview.
    h = sep + m.HeaderPanelRowCount * l + p * m.PreviewTextHeight;
    if (p >= 1 && FShowGrid && FShowPreviewGrid) h++;
  }
  if (!FShowGrid && node && node->HasChildren() && FGridMode) h++;
  if (p > 0 && !group) h += 2;
  if (FShowGrid && FShowPreviewGrid) h--;
  h += GetRowFooterCount(node) * m.RowFooterLineHeight;
  if (!noCache && node) {
    node->SetCachedHeight(h);
    FHeightsCached = true;
  }
  return h;
}

// ---------------------------------------------------------------------------
// Rows on screen and the scroll bars.

void TCustomdxTreeList::CalcRowCountInHeight(TdxTreeListNode* top, Integer height, Integer& partly, Integer& fully) {
  // partly counts rows that begin within the height, fully those that also end in it. For a height
  // of 100 and rows of 30 the edges are 30, 60, 90 and 120, so partly is 4 and fully 3.
  partly = fully = 0;
  Integer y = 0;
  TdxTreeListNode* node = top;
  for (; node && y < height; node = GetNextVisible(node)) {
    y += GetNodeHeight(node, FDefaultRowHeight, false);
    partly++;
    if (y <= height) fully++;
  }
  if (!node && top && y < height) {
    // The end was reached: the page ends at the last row, so rows above the top count too.
    TdxTreeListNode* prior = top->GetPriorVisible();
    for (; prior; prior = prior->GetPriorVisible()) {
      Integer h = GetNodeHeight(prior, FDefaultRowHeight, false);
      if (y + h > height) break;
      y += h;
      partly++;
      fully++;
    }
    // A row above that did not fit whole still shows in the remaining space.
    if (prior && y < height) partly++;
  }
  // At least 1 even for an empty list or no height, so the page size of the scroll bar is never 0.
  partly = std::max(partly, 1);
  fully = std::max(fully, 1);
}

void TCustomdxTreeList::CalcVisibleRowCounts() {
  TRect rows = GetRowsRect();
  CalcRowCountInHeight(FTopNode, rows.Height(), FVisibleRowCount, FFullVisibleRowCount);
}

// Relies on CalcVisibleRowCounts having run for the present size. Windows stops the thumb at max -
// page + 1, so 50 rows with a page of 10 give max 49 and a last position of 40. If all rows fit,
// max is 0.
void TCustomdxTreeList::GetVScrollInfo(Integer& min, Integer& max, Integer& page, Integer& pos) {
  Integer count = GetVisibleNodeCount();
  min = 0;
  max = count <= FFullVisibleRowCount ? 0 : count - 1;
  page = FFullVisibleRowCount;
  pos = std::max(TopIndex(), 0);
}

void TCustomdxTreeList::UpdateScrollBars() {
  if (!HandleAllocated()) return;
  // One bar takes space from the other's direction and can make that one necessary, so both are
  // worked out a second time.
  for (Integer pass = 0; pass < 2; pass++) {
    UpdateVScrollBar();
    UpdateHScrollBar();
  }
}

void TCustomdxTreeList::DropScrollBarsWhenFit() {
  if (KeepScrollBars() || !HandleAllocated()) return;
  LONG style = GetWindowLong(Handle(), GWL_STYLE);
  // Only the case with both bars needs this: each may be there just because the other takes its
  // space.
  if ((style & WS_HSCROLL) == 0 || (style & WS_VSCROLL) == 0) return;
  TdxTreeListViewInfo info;
  CalcRectInfo(info);
  // Measured as if both bars were gone, by adding back the space they take. The walk ends at the
  // first row that goes beyond it, so a long list is not measured to its end.
  Integer rowsHeight = info.RowsRect.Height() + GetSystemMetrics(SM_CYHSCROLL);
  Integer areaWidth = GetBandsAreaRect().Width() + GetSystemMetrics(SM_CXVSCROLL);
  Integer y = 0;
  for (TdxTreeListNode* node = GetFirstNode(); node; node = GetNextVisible(node)) {
    y += GetNodeHeight(node, FDefaultRowHeight, false);
    if (y > rowsHeight) return;
  }
  if (GetBandsTotalWidth() > areaWidth) return;
  SetWindowLong(Handle(), GWL_STYLE, style & ~(WS_HSCROLL | WS_VSCROLL));
  // A changed style takes effect on the frame only with SWP_FRAMECHANGED; size, position and order
  // stay as they are.
  SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}
