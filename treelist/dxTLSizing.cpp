// Width arithmetic of bands and columns, the limits of interactive sizing
// and the commits that write sized widths back into the stored ones.
#include "treelist/dxTL.h"

#include "platform/WinApi.h"

#include <algorithm>

namespace {

// One width per item of an absorbing range, rescaled so that the range
// takes or gives the difference of the sized item; the last takes the rest.
void Absorb(std::vector<Integer>& widths, Integer first, Integer last, Integer target, Integer sum) {
  // The rest given to the last item makes the range add up to target exactly, whatever MulDiv
  // rounds off. Widths 50, 50, 50 with sum 150 and target 100 become 33, 33 and 34. The caller
  // must pass a sum above zero; an empty range leaves widths untouched.
  Integer given = 0;
  for (Integer i = first; i <= last; i++) {
    Integer& w = widths[static_cast<size_t>(i)];
    w = i == last ? target - given : MulDiv(w, target, sum);
    given += w;
  }
}
}  // namespace

// A zero total yields 0 here, since MulDiv itself reports a zero divisor as -1, which would slip
// into the widths as a negative share.
Integer WidthShare(Integer a, Integer b, Integer c) { return c == 0 ? 0 : MulDiv(a, b, c); }

// ---------------------------------------------------------------------------
// Widths.

Integer TCustomdxTreeList::GetRowWidthSum(Integer visibleBand, Integer row) {
  // Adds up the stored widths of the row, not the displayed ones, so the display calculations can
  // build on it without recursion.
  Integer sum = 0;
  Integer n = GetRowColumnCount(visibleBand, row);
  for (Integer p = 0; p < n; p++) sum += GetColumnWidth(GetColumnAt(visibleBand, row, p));
  return sum;
}

Integer TCustomdxTreeList::GetRowMinWidthSum(Integer visibleBand, Integer row) {
  Integer sum = 0;
  Integer n = GetRowColumnCount(visibleBand, row);
  for (Integer p = 0; p < n; p++) sum += GetColumnMinWidth(GetColumnAt(visibleBand, row, p));
  return sum;
}

// A band that can't be sized has its stored width as its minimum. In both cases the minimum rises
// to the widest row of column minimums, so that no row is squeezed below what its columns need.
Integer TCustomdxTreeList::GetBandMinWidth(Integer visibleBand) {
  Integer result = GetBandSizing(visibleBand) ? GetVisibleBandMinWidth(visibleBand) : GetVisibleBandWidth(visibleBand);
  Integer rows = GetBandRowCount(visibleBand);
  for (Integer r = 0; r < rows; r++) result = std::max(result, GetRowMinWidthSum(visibleBand, r));
  return result;
}

// The width a band asks for before any fitting to the window. In band header mode the widest row
// decides; a band without column widths falls back to its stored width.
Integer TCustomdxTreeList::GetBandNaturalWidth(Integer visibleBand) {
  Integer width = 0;
  if (IsBandHeaderWidth()) {
    Integer rows = GetBandRowCount(visibleBand);
    for (Integer r = 0; r < rows; r++) width = std::max(width, GetRowWidthSum(visibleBand, r));
  }
  if (width == 0) width = GetVisibleBandWidth(visibleBand);
  return std::max(width, GetBandMinWidth(visibleBand));
}

TRect TCustomdxTreeList::GetBandsAreaRect() {
  TRect r = ClientRect();
  if (FShowIndicator) r.Left += GetGrIndicatorWidth();
  return r;
}

// Includes the group indent, which the widths of single bands leave out.
Integer TCustomdxTreeList::GetBandsTotalWidth() {
  Integer count = GetVisibleBandCount();
  if (count == 0) return 0;
  Integer indent = GetGroupIndentWidth();
  if (!IsAutoWidth()) {
    Integer sum = indent;
    // Safe from endless recursion because GetBandDisplayWidth calls back into this method under
    // auto width, and this branch runs without it.
    for (Integer b = 0; b < count; b++) sum += GetBandDisplayWidth(b);
    return sum;
  }
  Integer w = GetBandsAreaRect().Width();
  Integer m = indent;
  bool anySizable = false;
  for (Integer b = 0; b < count; b++) {
    m += GetBandMinWidth(b);
    anySizable = anySizable || GetBandSizing(b);
  }
  // Auto width fills the area unless the minimums don't fit or no band can stretch. With an indent
  // of 10 and minimums of 100 and 150, m is 260: an area of 400 gives 400, an area of 200 gives
  // 260.
  return w < m || !anySizable ? m : w;
}

// Without auto width this is the natural width; with it, the bands divide the total without the
// indent. The group indent is never part of the result, so callers add it for the first band.
Integer TCustomdxTreeList::GetBandDisplayWidth(Integer visibleBand) {
  Integer count = GetVisibleBandCount();
  if (visibleBand < 0 || visibleBand >= count) return 0;
  if (!IsAutoWidth()) return GetBandNaturalWidth(visibleBand);
  Integer area = GetBandsTotalWidth() - GetGroupIndentWidth();
  // The last band closes the gap left by rounding. The recursion is one level deep, because the
  // bands before it don't take this branch.
  if (visibleBand == count - 1) {
    Integer rest = area;
    for (Integer b = 0; b < visibleBand; b++) rest -= GetBandDisplayWidth(b);
    return rest;
  }
  // s sums the natural widths and m the minimums; z sums the natural widths of those sizable bands
  // whose proportional share lies above their minimum.
  Integer s = 0, m = 0, z = 0;
  for (Integer b = 0; b < count; b++) {
    Integer w = GetBandNaturalWidth(b);
    s += w;
    m += GetBandMinWidth(b);
  }
  for (Integer b = 0; b < count; b++) {
    Integer w = GetBandNaturalWidth(b);
    if (GetBandSizing(b) && WidthShare(area, w, s) > GetBandMinWidth(b)) z += w;
  }
  Integer w = GetBandNaturalWidth(visibleBand);
  Integer mn = GetBandMinWidth(visibleBand);
  Integer p = WidthShare(area, w, s);
  if (!GetBandSizing(visibleBand)) return w;
  if (z == s) return p;
  // Bands above their minimum get it plus a part of the space left after the minimums. Area 300,
  // natural widths 100, 100, 200 and minimums 20, 90, 20: the shares are 75, 75, 150, so the
  // second band stays at 90. With z = 300 and m = 130 the first gets 170 * 100 / 300 + 20 = 77,
  // and the last takes the remaining 133.
  if (p > mn) return WidthShare(area - m, w, z) + mn;
  return mn;
}

// Looks the column up in the computed widths of its row, so the first column of the first band
// comes back with the group indent included. A column whose band isn't visible, or that isn't
// found in its row, has width 0.
Integer TCustomdxTreeList::GetColumnDisplayWidth(Integer column) {
  Integer b = GetVisibleBandIndex(GetColumnBandIndex(column));
  if (b < 0) return 0;
  Integer r = GetColumnRowIndex(column);
  const std::vector<Integer> widths = GetRowDisplayWidths(b, r);
  for (size_t k = 0; k < widths.size(); k++)
    if (GetColumnAt(b, r, static_cast<Integer>(k)) == column) return widths[k];
  return 0;
}

std::vector<Integer> TCustomdxTreeList::GetRowDisplayWidths(Integer b, Integer r) {
  Integer n = GetRowColumnCount(b, r);
  std::vector<Integer> widths(static_cast<size_t>(std::max<Integer>(n, 0)));
  Integer bandWidth = GetBandDisplayWidth(b);
  Integer a = bandWidth;
  Integer s = GetRowWidthSum(b, r), m = GetRowMinWidthSum(b, r), z = 0;
  // Set when at least one sizable column would fall to its minimum or below; the others must then
  // share what is left above the minimums instead of the plain proportion.
  bool pinned = false;
  for (Integer k = 0; k < n; k++) {
    Integer c = GetColumnAt(b, r, k);
    if (!GetColumnSizing(c)) continue;
    // Judged against the full band width and row sum, so this pass has to finish before the next
    // loop starts to reduce a and s.
    if (WidthShare(a, GetColumnWidth(c), s) > GetColumnMinWidth(c)) z += GetColumnWidth(c);
    else pinned = true;
  }
  Integer placed = 0;
  for (Integer k = 0; k < n; k++) {
    Integer c = GetColumnAt(b, r, k);
    Integer w = GetColumnWidth(c), mn = GetColumnMinWidth(c);
    Integer share;
    if (k == n - 1) {
      // The last column takes what remains, even if it can't be sized, so the row fills the band
      // exactly.
      share = bandWidth - placed;
    } else if (!GetColumnSizing(c)) {
      share = w;
      // A fixed column keeps its width and leaves the sums, so the columns after it share what
      // remains. With a = 260, s = 200 and a fixed width of 50, they go on with 210 and 150.
      a -= w;
      s -= w;
      m -= w;
    } else {
      Integer p = WidthShare(a, w, s);
      if (z == s) share = p;
      else if (p <= mn) share = mn;
      else if (pinned) share = WidthShare(a - m, w, z) + mn;
      else share = p;
    }
    placed += share;
    // The indent goes on top of the share and stays out of placed; otherwise the last column would
    // shrink by it.
    widths[static_cast<size_t>(k)] = share + (b == 0 && k == 0 ? GetGroupIndentWidth() : 0);
  }
  return widths;
}

Integer TCustomdxTreeList::GetScrollableBandsWidth() {
  Integer width = GetBandsTotalWidth();
  Integer fixedLeft = GetLeftFixedBandIndex(), fixedRight = GetRightFixedBandIndex();
  // The indent leaves together with the left fixed band, as the total counts it once.
  if (fixedLeft >= 0) width -= GetBandDisplayWidth(fixedLeft) + GetGroupIndentWidth();
  if (fixedRight >= 0) width -= GetBandDisplayWidth(fixedRight);
  return width;
}

TRect TCustomdxTreeList::GetScrollAreaRect() {
  TRect r = GetBandsAreaRect();
  r.Top += GetGroupPanelHeight();
  // Under auto width no room is cut out for fixed bands, so the scroll area spans the whole bands
  // area below the group panel.
  if (!IsAutoWidth()) {
    Integer fixedLeft = GetLeftFixedBandIndex(), fixedRight = GetRightFixedBandIndex();
    if (fixedLeft >= 0) r.Left += GetBandDisplayWidth(fixedLeft) + GetGroupIndentWidth();
    if (fixedRight >= 0) r.Right -= GetBandDisplayWidth(fixedRight);
  }
  return r;
}

Integer TCustomdxTreeList::GetScrollAreaWidth() {
  TRect r = GetScrollAreaRect();
  return r.Right - r.Left;
}

// Fixed bands don't scroll and report 0, as do invalid indexes and a single band. With a left
// fixed band the sum starts behind it and leaves out the indent, which belongs to the fixed part.
Integer TCustomdxTreeList::GetBandOffset(Integer visibleBand) {
  Integer count = GetVisibleBandCount();
  Integer fixedLeft = GetLeftFixedBandIndex(), fixedRight = GetRightFixedBandIndex();
  if (count < 2 || visibleBand < 0 || visibleBand >= count || visibleBand == fixedLeft || visibleBand == fixedRight)
    return 0;
  Integer first = fixedLeft >= 0 ? fixedLeft + 1 : 0;
  Integer offset = first == 0 ? GetGroupIndentWidth() : 0;
  for (Integer b = first; b < visibleBand; b++) offset += GetBandDisplayWidth(b);
  return offset;
}

Integer TCustomdxTreeList::GetVisibleColumnCount() {
  Integer n = 0;
  Integer bands = GetVisibleBandCount();
  for (Integer b = 0; b < bands; b++) {
    Integer rows = GetBandRowCount(b);
    for (Integer r = 0; r < rows; r++) n += GetRowColumnCount(b, r);
  }
  return n;
}

// ---------------------------------------------------------------------------
// Sizing limits and snapping.

void TCustomdxTreeList::GetBandSizingBounds(Integer visibleBand, Integer x, Integer& maxX, Integer& minX,
                                            Integer& left) {
  // If the band isn't in the view info, all three stay at x and leave no room to move. Note the
  // order of the outputs: maxX comes before minX.
  maxX = minX = left = x;
  TdxTreeListViewInfo info;
  CalcViewInfo(info);
  for (const TdxTreeListBandInfo& band : info.Bands) {
    if (band.Index != visibleBand) continue;
    left = band.Rect.Left;
    // The first band is drawn with the group indent inside its rectangle, so its smallest right
    // edge moves out by that much.
    minX = left + GetBandMinWidth(visibleBand) + (visibleBand == 0 ? GetGroupIndentWidth() : 0);
    maxX = IsFullSizing() ? 100000 : ClientWidth() - 2;
    return;
  }
}

void TCustomdxTreeList::GetColumnSizingBounds(Integer column, Integer x, Integer& maxX, Integer& minX,
                                              Integer& left) {
  maxX = minX = left = x;
  TdxTreeListViewInfo info;
  CalcViewInfo(info);
  for (const TdxTreeListHeaderInfo& cell : info.HeaderCells) {
    if (cell.Column != column) continue;
    left = cell.Rect.Left;
    minX = left + GetColumnMinWidth(column) + (cell.Band == 0 && cell.Col == 0 ? GetGroupIndentWidth() : 0);
    // Three cases for the right limit: practically none when headers size freely without auto
    // width, the client edge when the columns stand without visible bands, and otherwise the right
    // edge of the column's own band.
    if (!IsAutoWidth() && IsFullSizingHeaders()) {
      maxX = 100000;
    } else if (IsBandHeaderWidth() && !FShowBands) {
      maxX = ClientWidth() - 1;
    } else {
      maxX = left;
      for (const TdxTreeListBandInfo& band : info.Bands)
        if (band.Index == cell.Band) maxX = band.Rect.Right;
    }
    return;
  }
}

void TCustomdxTreeList::GetRowSizingBounds(TdxTreeListNode* node, Integer y, Integer& maxY, Integer& minY) {
  TdxTreeListViewInfo info;
  CalcRectInfo(info);
  TRect row = GetNodeRowRect(node);
  // The highest position is the bottom the row would have at the smallest line height. An empty
  // rectangle gives no top to measure from, so y itself becomes the limit.
  minY = IsRectEmpty(&row) ? y : row.Top + GetNodeHeight(node, FMetrics.MinRowHeight, true);
  maxY = FMetrics.FooterHeight > 0 ? info.FooterRect.Top - 1 : info.RowsRect.Bottom - 1;
}

Integer TCustomdxTreeList::GetBandPanelHeight(Integer rowCount) {
  return FMetrics.BandFontHeight * rowCount + 5 + (FMetrics.Flat ? 0 : 1);
}

// Snaps to the row count whose height is nearest, switching at the midpoint between two heights.
// With heights of 18, 31 and 44 below a top of 0, y = 23 gives 18 and y = 24 gives 31.
Integer TCustomdxTreeList::SnapBandPanelHeight(Integer y) {
  Integer top = FMetrics.GroupPanelHeight;
  Integer result = top + GetBandPanelHeight(1);
  Integer max = GetBandMaxRowCount();
  for (Integer i = 2; i <= max; i++) {
    Integer above = top + GetBandPanelHeight(i - 1), below = top + GetBandPanelHeight(i);
    if ((above + below) / 2 > y) return above;
    result = below;
  }
  return result;
}

// Unlike the snapping above, this counts a row once its full height is reached, and the result may
// be 0. For the same heights, y = 30 counts as one row and y = 17 as none.
Integer TCustomdxTreeList::CalcBandRowCountAt(Integer y) {
  Integer top = FMetrics.GroupPanelHeight;
  Integer count = 0;
  Integer max = GetBandMaxRowCount();
  for (Integer i = 1; i <= max; i++)
    if (top + GetBandPanelHeight(i) <= y) count = i;
  return count;
}

Integer TCustomdxTreeList::CalcHeaderRowCountAt(Integer y) {
  Integer h = FMetrics.HeaderRowHeight;
  if (h <= 0) return 1;
  Integer top = FMetrics.GroupPanelHeight + FMetrics.BandHeight;
  // Adding half a row rounds to the nearest count: with h = 20 and top = 40, y = 69 gives 1 and y
  // = 70 gives 2. There is no upper limit here; SnapHeaderPanelHeight applies it.
  return std::max((y - top + h / 2) / h, 1);
}

Integer TCustomdxTreeList::SnapHeaderPanelHeight(Integer y) {
  Integer top = FMetrics.GroupPanelHeight + FMetrics.BandHeight;
  Integer n = std::min(CalcHeaderRowCountAt(y), std::max(GetHeaderPanelMaxRowCount(), 1));
  return top + n * FMetrics.HeaderRowHeight;
}

// Finds the largest line height at which the node still fits into height. Without a node, or if
// even the smallest line height is too much, the default row height is returned.
Integer TCustomdxTreeList::CalcRowLineHeightAt(TdxTreeListNode* node, Integer height) {
  Integer result = FDefaultRowHeight;
  if (!node) return result;
  // Row heights grow with the line height, so the first one too high ends the search.
  for (Integer l = FMetrics.MinRowHeight; l <= height && GetNodeHeight(node, l, true) <= height; l++) result = l;
  return result;
}

Integer TCustomdxTreeList::GetHeaderCellLineCount(Integer visibleBand, Integer row, Integer position) {
  // Cells above the band's bottom row take one line; the bottom row may stretch down into header
  // rows that other bands use.
  if (row != GetBandRowCount(visibleBand) - 1) return 1;
  Integer rows = FMetrics.HeaderPanelRowCount;
  Integer lines = GetHeaderMaxLineCount(GetColumnAt(visibleBand, row, position));
  if (lines == 0) lines = rows;
  // Zero lines means as many as there are, cut to the panel: with 3 rows, a cell in row 1 asks for
  // 3 lines and gets 2.
  return row + lines > rows ? rows - row : lines;
}

// ---------------------------------------------------------------------------
// Commits.

namespace {
// Runs change inside the tree's update unless it is locked already.
template <class F>
void LockedUnlessLocked(TCustomdxTreeList* tree, F&& change) {
  if (tree->IsUpdateLocked()) change();
  else tree->Updating(change);
}
}  // namespace

void TCustomdxTreeList::ResizeBand(Integer visibleBand, Integer newWidth) {
  Integer n = GetVisibleBandCount();
  if (visibleBand < 0 || visibleBand >= n) return;
  Integer indent = GetGroupIndentWidth();
  Integer first = visibleBand + 1, last = n - 1;
  // The bands to the right pay for the change; the last band has none, so those before it do.
  if (visibleBand == n - 1) {
    first = 0;
    last = n - 2;
  }
  Integer target = newWidth - (visibleBand == 0 ? indent : 0);
  Integer old = GetBandDisplayWidth(visibleBand);
  // Displayed widths are read in full before anything is stored, because a stored width influences
  // what is displayed.
  std::vector<Integer> widths(static_cast<size_t>(n));
  for (Integer b = 0; b < n; b++) widths[static_cast<size_t>(b)] = GetBandDisplayWidth(b);
  widths[static_cast<size_t>(visibleBand)] = target;
  Integer sum = 0;
  for (Integer b = first; b <= last; b++) sum += widths[static_cast<size_t>(b)];
  Updating([&] {
    if (sum > 0) {
      // Growth of the sized band is taken from the range, shrinking is given to it. Bands 100, 60,
      // 40 with the first set to 120: sum is 100, t is 80, and the others become 48 and 32.
      Integer t = sum - (target - old);
      Absorb(widths, first, last, t, sum);
      ScaleHiddenBandWidths(t, sum);
    }
    for (Integer b = 0; b < n; b++) {
      if (IsBandHeaderWidth()) {
        MakeColumnLayout();
        SetBandWidthScaled(b, widths[static_cast<size_t>(b)]);
      } else {
        SetVisibleBandWidth(b, widths[static_cast<size_t>(b)]);
      }
    }
  });
}

void TCustomdxTreeList::SetBandWidthScaled(Integer visibleBand, Integer newWidth) {
  // The old band width and the column widths below are read from the same state, before the first
  // write, so that their ratio holds. A column of 40 in a band going from 100 to 150 is stored as
  // 60.
  Integer old = GetBandDisplayWidth(visibleBand);
  Integer indent = GetGroupIndentWidth();
  struct Item {
    Integer Column, Width;
  };
  std::vector<Item> items;
  Integer rows = GetBandRowCount(visibleBand);
  for (Integer r = 0; r < rows; r++) {
    Integer n = GetRowColumnCount(visibleBand, r);
    for (Integer p = 0; p < n; p++) {
      Integer c = GetColumnAt(visibleBand, r, p);
      // The indent must come off before storing, or it would be added again at the next display
      // and grow with each sizing.
      Integer w = GetColumnDisplayWidth(c) - (visibleBand == 0 && p == 0 ? indent : 0);
      items.push_back({c, old > 0 ? MulDiv(w, newWidth, old) : w});
    }
  }
  // ResizeBand calls this from within its own update, where the change has to run directly.
  LockedUnlessLocked(this, [&] {
    for (const Item& item : items) SetColumnWidth(item.Column, item.Width);
    if (old > 0) ScaleHiddenColumnWidths(visibleBand, newWidth, old);
    SetVisibleBandWidth(visibleBand, newWidth);
  });
}

void TCustomdxTreeList::ResizeColumn(Integer visibleBand, Integer column, Integer newWidth) {
  Integer row = GetColumnRowIndex(column);
  Integer n = GetRowColumnCount(visibleBand, row);
  Integer pos = -1;
  for (Integer p = 0; p < n; p++)
    if (GetColumnAt(visibleBand, row, p) == column) pos = p;
  if (pos < 0) return;
  Integer indent = GetGroupIndentWidth();
  auto indentAt = [&](Integer p) { return visibleBand == 0 && p == 0 ? indent : 0; };
  // newWidth is a displayed width, so the indent is taken out before it is compared or stored.
  Integer target = newWidth - indentAt(pos);
  Integer first = pos + 1, last = n - 1;
  if (pos == n - 1) {
    first = 0;
    last = n - 2;
  }
  Integer bandWidth = GetBandDisplayWidth(visibleBand);
  std::vector<Integer> widths(static_cast<size_t>(n));
  for (Integer p = 0; p < n; p++)
    widths[static_cast<size_t>(p)] = GetColumnDisplayWidth(GetColumnAt(visibleBand, row, p)) - indentAt(p);
  Integer old = widths[static_cast<size_t>(pos)];
  widths[static_cast<size_t>(pos)] = target;
  Integer sum = 0;
  for (Integer p = first; p <= last; p++) sum += widths[static_cast<size_t>(p)];
  Updating([&] {
    MakeColumnLayout();
    if (sum > 0) {
      Integer t = sum - (target - old);
      Absorb(widths, first, last, t, sum);
      ScaleHiddenColumnWidths(visibleBand, t, sum);
    }
    Integer total = 0;
    std::vector<Integer> columns(static_cast<size_t>(n));
    // Collects the columns by position before the first SetColumnWidth, so the writes below work
    // from a fixed list.
    for (Integer p = 0; p < n; p++) columns[static_cast<size_t>(p)] = GetColumnAt(visibleBand, row, p);
    for (Integer p = 0; p < n; p++) {
      SetColumnWidth(columns[static_cast<size_t>(p)], widths[static_cast<size_t>(p)]);
      total += widths[static_cast<size_t>(p)];
    }
    // With neighbours to absorb the change, total equals the old band width and the other rows
    // keep theirs. A column alone in its row changes the total: from 100 to 150 the other rows
    // grow by half as well.
    if (IsBandHeaderWidth() && bandWidth > 0) {
      Integer rows = GetBandRowCount(visibleBand);
      for (Integer r = 0; r < rows; r++) {
        if (r == row) continue;
        Integer count = GetRowColumnCount(visibleBand, r);
        for (Integer p = 0; p < count; p++) {
          Integer c = GetColumnAt(visibleBand, r, p);
          SetColumnWidth(c, MulDiv(GetColumnWidth(c), total, bandWidth));
        }
      }
    }
  });
}

// The neighbours keep their widths here and the band takes the difference, in contrast to
// ResizeColumn.
void TCustomdxTreeList::ResizeColumnGrowBand(Integer visibleBand, Integer column, Integer newWidth) {
  Integer bandWidth = GetBandDisplayWidth(visibleBand);
  // Both column widths include the indent where there is one, so it cancels out of the difference.
  Integer newBand = newWidth - GetColumnDisplayWidth(column) + bandWidth;
  Integer indent = GetGroupIndentWidth();
  struct Item {
    Integer Column, Width;
  };
  std::vector<Item> items;
  Integer rows = GetBandRowCount(visibleBand);
  Integer ownRow = GetColumnRowIndex(column);
  for (Integer r = 0; r < rows; r++) {
    Integer n = GetRowColumnCount(visibleBand, r);
    Integer given = 0;
    for (Integer p = 0; p < n; p++) {
      Integer c = GetColumnAt(visibleBand, r, p);
      Integer shown = GetColumnDisplayWidth(c) - (visibleBand == 0 && p == 0 ? indent : 0);
      Integer w;
      // Closing each row on newBand also serves the sized column's row. Columns 120 and 80 with
      // the first set to 150 make a band of 230, and the last keeps 230 - 150 = 80. Another row of
      // 100 and 100 becomes 115 and 115.
      if (p == n - 1) w = newBand - given;
      else if (r != ownRow) w = bandWidth > 0 ? MulDiv(shown, newBand, bandWidth) : shown;
      else if (c == column) w = newWidth - (visibleBand == 0 && p == 0 ? indent : 0);
      else w = shown;
      given += w;
      items.push_back({c, w});
    }
  }
  Updating([&] {
    for (const Item& item : items) SetColumnWidth(item.Column, item.Width);
    if (bandWidth > 0) ScaleHiddenColumnWidths(visibleBand, newBand, bandWidth);
  });
}

// Stores the displayed widths by sizing an item to the width it already has: the difference is
// zero, but the commit still writes the widths of its neighbours too.
void TCustomdxTreeList::KeepDisplayWidths() {
  if (IsBandHeaderWidth() && GetVisibleColumnCount() > 0 && GetVisibleBandCount() == 1) {
    Integer column = GetColumnAt(0, 0, 0);
    if (column >= 0) ResizeColumn(0, column, GetColumnDisplayWidth(column));
  } else if (GetVisibleBandCount() > 0) {
    // ResizeBand takes the indent off the first band again, so it is added here to keep the width
    // unchanged.
    ResizeBand(0, GetBandDisplayWidth(0) + GetGroupIndentWidth());
  }
}
