// Hit testing, scrolling and the scroll bars, the tree's window messages and
// its small view helpers.
#include "treelist/dxTL.h"

#include "platform/Forms.h"
#include "platform/WinApi.h"

#include <algorithm>
#include <cstdlib>

namespace {
// Sizing edges reach this far to either side.
constexpr Integer kEdge = 4;

// The right and bottom bounds are outside, so rectangles that share an edge never both claim a
// point.
bool Contains(const TRect& r, Integer x, Integer y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }
}  // namespace

// ---------------------------------------------------------------------------
// Hit test.

bool TCustomdxTreeList::CanSizeBand(Integer visibleBand) {
  return (FOptionsEx & tlxBandSizing) != 0 && CanBandSizing(visibleBand) && (!IsBandHeaderWidth() || FShowBands);
}

// Builds a fresh view layout and tests it from the outer strips inwards: group panel, bands,
// headers, new item row, indicator, footer, then the rows. The first region that matches returns,
// and a panel's sizing edge is tried before its contents because the two overlap.
TdxTreeListHitInfo TCustomdxTreeList::GetHitInfo(TPoint point) {
  TdxTreeListHitInfo hit;
  TdxTreeListViewInfo info;
  CalcViewInfo(info);
  const Integer X = point.X, Y = point.Y;
  if (!Contains(info.ClientRect, X, Y)) return hit;
  hit.HitCode = htNone;
  if (!IsRectEmpty(&info.GroupPanelRect) && Contains(info.GroupPanelRect, X, Y)) {
    hit.HitCode = htGroupPanel;
    return hit;
  }

  // The scrolling part of a strip: right of a fixed left band, left of a fixed right one.
  auto scrollPart = [&](TRect s) {
    if (!IsPointRect(info.FixedLeftRect)) s.Left = info.FixedLeftRect.Right;
    if (!IsPointRect(info.FixedRightRect)) s.Right = info.FixedRightRect.Left;
    return s;
  };
  // The bottom edge of a panel, 4 pixels above and below.
  auto panelEdge = [&](const TRect& panel, const TRect& corner) {
    TRect r = panel;
    if (!IsRectEmpty(&corner)) r.Left = corner.Left;
    r.Bottom += kEdge;
    return Contains(r, X, Y) && Y >= r.Bottom - 2 * kEdge;
  };
  // The left edge of band b's headers sizes the band before it (or its last column).
  auto bandLeftEdge = [&](Integer band) {
    hit.Band = band;
    if (!IsBandHeaderSizing()) {
      if (CanSizeBand(band)) hit.HitCode = htBandEdge;
    } else if (GetBandRowCount(band) > 0) {
      // Where band headers size, the edge stands for the last column in the band's last row, and
      // only if that column may be sized.
      Integer row = GetBandRowCount(band) - 1;
      Integer column = GetColumnAt(band, row, GetRowColumnCount(band, row) - 1);
      if (column != -1 && CanHeaderSizing(column)) {
        hit.Column = column;
        hit.HitCode = htColumnEdge;
      }
    }
  };

  if (!IsRectEmpty(&info.BandsRect) && IsBandPanelSizing() && panelEdge(info.BandsRect, info.BandIndicatorRect)) {
    hit.HitCode = htBandPanelEdge;
    return hit;
  }
  if (!IsRectEmpty(&info.BandIndicatorRect) && Contains(info.BandIndicatorRect, X, Y)) {
    hit.HitCode = htBandCorner;
    return hit;
  }
  if (!IsRectEmpty(&info.BandsRect)) {
    if (Contains(info.BandsRect, X, Y)) {
      hit.HitCode = htBand;
      TRect s = scrollPart(info.BandsRect);
      for (size_t i = 0; i < info.Bands.size(); i++) {
        const TdxTreeListBandInfo& band = info.Bands[i];
        // The point must lie in both rectangles, so the part of a band cut off by its ClipRect is
        // not hit.
        if (Contains(band.Rect, X, Y) && Contains(band.ClipRect, X, Y)) {
          hit.Band = band.Index;
          hit.HitCode = htBand;
          if (CanSizeBand(band.Index)) {
            // A band that runs past the scrolling part has its real edge out of view, so the last
            // 4 visible pixels stand in for it. With s.Right 300 and a band from 200 to 350, X
            // from 296 sizes the band.
            bool cutAtRight = band.Rect.Left <= s.Right && band.Rect.Right > s.Right && X >= s.Right - kEdge;
            if (cutAtRight || X >= band.Rect.Right - kEdge) {
              hit.HitCode = htBandEdge;
            } else if (i > 0) {
              const TdxTreeListBandInfo& prev = info.Bands[i - 1];
              if (X >= prev.Rect.Right - kEdge && X <= prev.Rect.Right + kEdge && CanSizeBand(prev.Index)) {
                hit.Band = prev.Index;
                hit.HitCode = htBandEdge;
              }
            }
          }
          break;
        }
        // This finding is provisional: the loop goes on, and a later band that contains the point
        // overwrites it.
        if (CanSizeBand(band.Index) && band.Rect.Right < X && X <= band.Rect.Right + kEdge) {
          hit.Band = band.Index;
          hit.HitCode = htBandEdge;
        }
      }
      return hit;
    }
    if (!info.Bands.empty() && CanSizeBand(info.Bands.back().Index)) {
      TRect strip{info.BandsRect.Right, info.BandsRect.Top, info.BandsRect.Right + kEdge, info.BandsRect.Bottom};
      if (Contains(strip, X, Y)) {
        hit.Band = info.Bands.back().Index;
        hit.HitCode = htBandEdge;
        return hit;
      }
    }
  }

  if (!IsRectEmpty(&info.HeadersRect) && IsHeaderPanelSizing() &&
      panelEdge(info.HeadersRect, info.HeaderIndicatorRect)) {
    hit.HitCode = htHeaderPanelEdge;
    return hit;
  }
  if (!IsRectEmpty(&info.HeaderIndicatorRect) && Contains(info.HeaderIndicatorRect, X, Y)) {
    hit.HitCode = htHeaderCorner;
    return hit;
  }
  if (!IsRectEmpty(&info.HeadersRect)) {
    if (Contains(info.HeadersRect, X, Y)) {
      hit.HitCode = htNone;
      TRect s = scrollPart(info.HeadersRect);
      for (size_t i = 0; i < info.HeaderCells.size(); i++) {
        const TdxTreeListHeaderInfo& cell = info.HeaderCells[i];
        if (!Contains(cell.Rect, X, Y) || !Contains(cell.ClipRect, X, Y)) continue;
        hit.HitCode = htColumnHeader;
        hit.Band = cell.Band;
        hit.Column = cell.Column;
        bool cutAtRight = cell.Rect.Left <= s.Right && cell.Rect.Right > s.Right && X >= s.Right - kEdge;
        // May belong to another row or band, so those are compared before its right edge is used.
        const TdxTreeListHeaderInfo* prev = i > 0 ? &info.HeaderCells[i - 1] : nullptr;
        if (cutAtRight || X >= cell.Rect.Right - kEdge) {
          // The last column in a row shares its right edge with the band. That edge sizes the
          // column only when IsBandHeaderSizing holds, otherwise the band, if the band may be
          // sized.
          if (CanHeaderSizing(cell.Column) && (!cell.LastInRow || IsBandHeaderSizing())) hit.HitCode = htColumnEdge;
          else if (cell.LastInRow && CanSizeBand(cell.Band)) hit.HitCode = htBandEdge;
        } else if (!cell.FirstInRow && prev && prev->Band == cell.Band && prev->Row == cell.Row) {
          if (X >= prev->Rect.Right - kEdge && X <= prev->Rect.Right + kEdge && CanHeaderSizing(prev->Column)) {
            hit.Column = prev->Column;
            hit.HitCode = htColumnEdge;
          }
        } else if (cell.FirstInRow && cell.Band > 0 && X < cell.Rect.Left + kEdge) {
          // The left edge of a band's first column belongs to the band before it, so the column is
          // cleared and bandLeftEdge fills in what is sized.
          hit.Column = -1;
          hit.HitCode = htColumnHeader;
          bandLeftEdge(cell.Band - 1);
        }
        break;
      }
      return hit;
    }
    TRect strip{info.HeadersRect.Right, info.HeadersRect.Top, info.HeadersRect.Right + kEdge, info.HeadersRect.Bottom};
    if (!info.Bands.empty() && Contains(strip, X, Y)) {
      bandLeftEdge(info.Bands.back().Index);
      if (hit.HitCode != htNone) return hit;
    }
  }

  if (!IsRectEmpty(&info.NewItemRowRect) && Contains(info.NewItemRowRect, X, Y)) {
    hit.HitCode = htNewItemRow;
    // The gap under the row still hits htNewItemRow but matches no column.
    Integer bottom = info.NewItemRowRect.Bottom - FMetrics.NewItemRowGap;
    for (const TdxTreeListHeaderInfo& cell : info.HeaderCells) {
      // Header cells give the horizontal extent of the columns here and in the rows below; the
      // larger left and smaller right keep only the part inside ClipRect.
      TRect r{std::max(cell.Rect.Left, cell.ClipRect.Left), info.NewItemRowRect.Top,
              std::min(cell.Rect.Right, cell.ClipRect.Right), bottom};
      if (Contains(r, X, Y)) {
        hit.Band = cell.Band;
        hit.Column = cell.Column;
        break;
      }
    }
    return hit;
  }

  TRect indicator = info.IndicatorRect;
  // With the indicator hidden, the whole row width serves for row sizing. A point that is not on a
  // row edge is then passed on to the tests below.
  if (!FShowIndicator) indicator.Right = info.RowsRect.Right;
  if (!IsRectEmpty(&indicator)) {
    if (Contains(indicator, X, Y)) {
      hit.HitCode = htIndicator;
      Integer top = info.RowsRect.Top;
      for (size_t r = 0; r < info.Rows.size(); r++) {
        Integer bottom = top + info.Rows[r].Height;
        if (Y >= top && Y < bottom) {
          hit.Row = static_cast<Integer>(r);
          hit.Node = info.Rows[r].Node;
          if (IsRowSizing()) {
            // The top pixels of a row size the row above. For a row starting at 100, Y 100 to 104
            // picks the previous row and Y 105 this one; the first row has none above.
            if (r > 0 && Y <= top + kEdge) {
              hit.Row--;
              hit.Node = info.Rows[r - 1].Node;
              hit.HitCode = htRowEdge;
            } else if (Y >= bottom - kEdge) {
              hit.HitCode = htRowEdge;
            }
          }
          break;
        }
        top = bottom;
      }
      if (FShowIndicator || hit.HitCode == htRowEdge) return hit;
    } else if (!info.Rows.empty() && IsRowSizing()) {
      TRect below{indicator.Left, indicator.Bottom, indicator.Right, indicator.Bottom + kEdge};
      if (Contains(below, X, Y)) {
        hit.Row = static_cast<Integer>(info.Rows.size()) - 1;
        hit.Node = info.Rows.back().Node;
        hit.HitCode = htRowEdge;
        return hit;
      }
    }
  }

  if (!IsRectEmpty(&info.FooterRect) && Contains(info.FooterRect, X, Y)) {
    hit.HitCode = htFooter;
    for (const TdxTreeListHeaderInfo& cell : info.HeaderCells) {
      // Cells stack by header row: with Top 400, LineHeight 16, Row 1 and LineCount 2, the cell
      // spans 416 to 448.
      Integer top = info.FooterRect.Top + FMetrics.LineHeight * cell.Row;
      TRect r{std::max(cell.Rect.Left, cell.ClipRect.Left), top, std::min(cell.Rect.Right, cell.ClipRect.Right),
              top + FMetrics.LineHeight * cell.LineCount};
      if (Contains(r, X, Y)) {
        hit.Band = cell.Band;
        hit.Column = cell.Column;
        break;
      }
    }
    return hit;
  }

  if (info.Rows.empty() || GetVisibleBandCount() == 0) {
    hit.HitCode = htNone;
    return hit;
  }
  hit.HitCode = htNone;
  Integer top = info.RowsRect.Top;
  for (size_t r = 0; r < info.Rows.size(); r++) {
    const TdxTreeListRowInfo& row = info.Rows[r];
    Integer bottom = top + row.Height;
    if (Y < top || Y >= bottom) {
      // The top is summed up from the heights, so it must advance even for a row that is skipped.
      top = bottom;
      continue;
    }
    hit.Row = static_cast<Integer>(r);
    hit.Node = row.Node;
    hit.HitCode = X < info.ContentRight ? htCell : htRowSpace;
    hit.Column = -1;
    hit.Band = -1;
    hit.FooterLevel = -1;
    // From the bottom up, a row holds its separator, its footers, the preview and then the cells.
    Integer footersTop = bottom - info.RowSeparatorWidth - row.FooterHeight;
    if (row.Node) {
      for (Integer k = 0; k < row.FooterCount; k++) {
        TRect f = GetRowFooterRect(info, row.Node, k, footersTop, FShowGrid ? 1 : 0);
        if (Contains(f, X, Y)) {
          hit.HitCode = htRowFooter;
          hit.FooterLevel = k;
          break;
        }
      }
    }
    if (hit.HitCode != htRowFooter) {
      Integer textLeft = 0, imagesRight = 0;
      GetNodeIndent(row.Node, textLeft, imagesRight);
      // The indent cannot reach past the first band, and it moves with FLeftCoord unless a band is
      // fixed at the left.
      Integer indent = std::min(imagesRight, info.FirstBandWidth);
      if (IsPointRect(info.FixedLeftRect)) indent -= FLeftCoord;
      if (X < info.RowsRect.Left + indent) {
        TdxTreeListHitCode code = htNone;
        // This overrides htCell and htRowSpace alike: where HitTestNodeIndent finds nothing in the
        // indent, the result is htNone rather than a cell.
        hit.HitCode = HitTestNodeIndent(info, row.Node, top, bottom, point, code) ? code : htNone;
      }
    }
    if (hit.HitCode == htCell && row.PreviewLines > 0) {
      // With bottom 200, two lines of 14, a separator of 1 and footers of 20, the preview runs
      // from 200 - 28 - 1 - 2 - 20 = 149 to 179, both included.
      Integer previewTop = bottom - row.PreviewLines * FMetrics.PreviewTextHeight - info.RowSeparatorWidth - 2 -
                           row.FooterHeight;
      if (Y >= previewTop && Y <= bottom - info.RowSeparatorWidth - row.FooterHeight) hit.HitCode = htPreview;
    }
    if (hit.HitCode == htCell || hit.HitCode == htRowFooter) {
      for (const TdxTreeListHeaderInfo& cell : info.HeaderCells) {
        TRect r;
        if (hit.HitCode == htCell) {
          Integer cellTop = top + FDefaultRowHeight * cell.Row;
          // With a single header row, a cell fills the row down to the preview and footers,
          // however tall the row is; with several, it takes LineCount default heights.
          Integer cellBottom = FMetrics.HeaderPanelRowCount == 1
                                   ? bottom - row.PreviewLines * FMetrics.PreviewTextHeight - row.FooterHeight
                                   : cellTop + FDefaultRowHeight * cell.LineCount;
          r = TRect{std::max(cell.Rect.Left, cell.ClipRect.Left), cellTop,
                    std::min(cell.Rect.Right, cell.ClipRect.Right), cellBottom};
        } else {
          Integer levelTop = bottom - row.FooterHeight + hit.FooterLevel * FMetrics.RowFooterLineHeight;
          Integer cellTop = levelTop + FMetrics.LineHeight * cell.Row;
          r = TRect{std::max(cell.Rect.Left, cell.ClipRect.Left), cellTop,
                    std::min(cell.Rect.Right, cell.ClipRect.Right), cellTop + FMetrics.LineHeight * cell.LineCount};
        }
        if (Contains(r, X, Y)) {
          hit.Band = cell.Band;
          hit.Column = cell.Column;
          break;
        }
      }
    }
    break;
  }
  return hit;
}

// Each call works out the whole view again, so a caller that needs more than the code should call
// GetHitInfo once.
TdxTreeListHitCode TCustomdxTreeList::GetHitTestAt(Integer x, Integer y) { return GetHitInfo(TPoint{x, y}).HitCode; }

TdxTreeListNode* TCustomdxTreeList::GetNodeAt(Integer x, Integer y) { return GetHitInfo(TPoint{x, y}).Node; }

// ---------------------------------------------------------------------------
// Scrolling.

void TCustomdxTreeList::SetLeftCoord(Integer value) {
  HideEditor();
  Integer scrollable = GetScrollableBandsWidth(), area = GetScrollAreaWidth();
  if (value < 0) value = 0;
  // Keeps the last page full: with 500 scrollable and an area of 200, a value of 400 becomes 300.
  // Content narrower than the area gives 0.
  if (value + area > scrollable) value = std::max<Integer>(scrollable - area, 0);
  if (value == FLeftCoord) return;
  Integer distance = FLeftCoord - value;
  FLeftCoord = value;
  UpdateScrollBars();
  // Under an update lock the new position is kept but neither painted here nor reported through
  // DoChangeLeftCoord.
  if (IsUpdateLocked()) return;
  bool fixed = GetLeftFixedBandIndex() >= 0 || GetRightFixedBandIndex() >= 0;
  // A shown footer, a fixed band or a jump wider than the area takes a full repaint. Otherwise the
  // pixels still in view are moved and only the uncovered strip is painted.
  if (!FShowFooter && std::abs(distance) <= area && !fixed) {
    HideDragFeedback();
    ScrollColumnsBy(distance);
    ShowDragFeedback();
  } else {
    Invalidate();
  }
  DoChangeLeftCoord();
}

// Clamps the wanted top row, measures the move in pixels, changes the top node and then moves the
// rows or repaints. The measurements come before ChangeTopVisibleNode because they are taken
// against the old top.
void TCustomdxTreeList::SetTopIndex(Integer value) {
  HideEditor();
  Integer count = GetVisibleNodeCount();
  Integer old = TopIndex();
  if (value == old || count < 2) return;
  value = std::max<Integer>(value, 0);
  Integer partly = 0, fully = 0;
  // The index is limited so that there is a node to measure from even when the request lies past
  // the end, as the count passed for SB_BOTTOM does.
  CalcRowCountInHeight(GetNodeAtVisibleIndex(std::min(value, count - 1)), GetRowsRect().Height(), partly, fully);
  // Leaves no gap below the last row: of 50 nodes with 10 fitting fully, 45 becomes 40.
  if (value + fully > count) value = std::max<Integer>(count - fully, 0);
  Integer d = old - value;
  if (d == 0) return;
  // Going from top 10 to 13, d is -3, so the height for 3 rows is taken and negated, and the
  // picture moves up.
  Integer dy = -GetRowsHeightFromTop(-d);
  TRect oldFocus = GetNodeRowRect(FFocusedNode);
  ChangeTopVisibleNode(GetNodeAtVisibleIndex(value));
  UpdateScrollBars();
  if (IsUpdateLocked()) return;
  InvalidateRect(oldFocus);
  InvalidateRect(GetNodeRowRect(FFocusedNode));
  if (std::abs(d) <= FFullVisibleRowCount) {
    HideDragFeedback();
    ScrollRowsBy(dy);
    ShowDragFeedback();
  } else {
    Invalidate();
  }
}

void TCustomdxTreeList::ScrollColumnsBy(Integer dx) {
  if (!HandleAllocated()) return;
  TRect area = GetScrollAreaRect();
  // The area is both what moves and the clip, so nothing outside it is touched; SW_INVALIDATE
  // marks the uncovered strip for painting.
  ScrollWindowEx(Handle(), dx, 0, &area, &area, nullptr, nullptr, SW_INVALIDATE);
}

void TCustomdxTreeList::ScrollRowsBy(Integer dy) {
  if (!HandleAllocated()) return;
  TRect rows = GetRowsRect();
  ScrollWindowEx(Handle(), 0, dy, &rows, &rows, nullptr, nullptr, SW_INVALIDATE);
  // Dotted tree lines keep their screen phase, so moved dots would be out of step.
  if (!FGridMode && FTreeLineStyle == 1 && GetVisibleBandCount() > 0) {
    Integer width = GetBandDisplayWidth(0) + GetGroupIndentWidth();
    if (GetLeftFixedBandIndex() >= 0) width -= FLeftCoord;
    TRect strip{rows.Left, rows.Top, rows.Left + width, rows.Bottom};
    InvalidateRect(strip);
  }
}

void TCustomdxTreeList::UpdateNow() {
  if (HandleAllocated()) UpdateWindow(Handle());
}

void TCustomdxTreeList::SetScrollBarInfo(int bar, Integer min, Integer max, Integer page, Integer pos) {
  SCROLLINFO current;
  current.fMask = SIF_ALL;
  GetScrollInfo(Handle(), bar, &current);
  // An unchanged bar is left alone, which spares a redraw and the hiding of the drag feedback.
  if (current.nMin == min && current.nMax == max && current.nPage == UINT(page) && current.nPos == pos) return;
  SCROLLINFO si;
  // A grid that keeps its bars has them shown disabled when nothing scrolls.
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | (KeepScrollBars() ? SIF_DISABLENOSCROLL : 0);
  si.nMin = min;
  si.nMax = max;
  si.nPage = UINT(page);
  si.nPos = pos;
  // The feedback is off while the bar redraws, and both ways out put it back, so that hide and
  // show stay paired.
  HideDragFeedback();
  try {
    WriteScrollBar(bar, si);
  } catch (...) {
    ShowDragFeedback();
    throw;
  }
  ShowDragFeedback();
}

void TCustomdxTreeList::WriteScrollBar(int bar, const SCROLLINFO& info) { SetScrollInfo(Handle(), bar, &info, TRUE); }

void TCustomdxTreeList::UpdateVScrollBar() {
  if (!HandleAllocated()) return;
  // The counts are refreshed before the bar is checked, so they are current even in a tree without
  // a vertical bar.
  CalcVisibleRowCounts();
  if (!HasVertScrollBar()) return;
  Integer min = 0, max = 0, page = 0, pos = 0;
  GetVScrollInfo(min, max, page, pos);
  SetScrollBarInfo(SB_VERT, min, max, page, pos);
}

void TCustomdxTreeList::UpdateHScrollBar() {
  if (!HandleAllocated() || !HasHorzScrollBar()) return;
  Integer scrollable = GetScrollableBandsWidth(), area = GetScrollAreaWidth();
  // A bar's highest position is max - page + 1: for 500 and 200, the range 0 to 499 ends at 300,
  // the same limit SetLeftCoord applies. A maximum of 0 means there is nothing to scroll.
  SetScrollBarInfo(SB_HORZ, 0, scrollable > area ? scrollable - 1 : 0, area, FLeftCoord);
}

// Pulls both positions back when the view has grown or the content has shrunk, so that no empty
// space stays past the end.
void TCustomdxTreeList::ClampScrollPositions() {
  if (!HandleAllocated()) return;
  Integer count = GetVisibleNodeCount();
  if (FTopNode && count > 0) {
    Integer partly = 0, fully = 0;
    // Measuring from the last node tells how many rows fit on the final page; count less that
    // number is the highest top index.
    CalcRowCountInHeight(GetNodeAtVisibleIndex(count - 1), GetRowsRect().Height(), partly, fully);
    Integer top = TopIndex();
    Integer clamped = std::max<Integer>(std::min(top, count - fully), 0);
    if (clamped != top) SetTopIndex(clamped);
  }
  Integer scrollable = GetScrollableBandsWidth(), area = GetScrollAreaWidth();
  if (scrollable > area) {
    if (FLeftCoord + area > scrollable) {
      // Assigned directly, so unlike SetLeftCoord this neither hides the editor nor calls
      // DoChangeLeftCoord.
      FLeftCoord = scrollable - area;
      Invalidate();
    }
  } else if (FLeftCoord != 0) {
    FLeftCoord = 0;
    Invalidate();
  }
}

void TCustomdxTreeList::Message276(TMessage& message) {
  if (!IsScrollByColumns() || GetVisibleColumnCount() == 0) return;
  Integer scrollable = GetScrollableBandsWidth(), area = GetScrollAreaWidth();
  Integer value = FLeftCoord;
  switch (LOWORD(message.WParam)) {
    case SB_LINEUP: value -= FMetrics.DigitWidth; break;
    case SB_LINEDOWN: value += FMetrics.DigitWidth; break;
    case SB_PAGEUP: value -= area; break;
    case SB_PAGEDOWN: value += area; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      SCROLLINFO si;
      si.fMask = SIF_ALL;
      GetScrollInfo(Handle(), SB_HORZ, &si);
      // Read from the bar because the message itself carries only 16 bits of position.
      Integer p = si.nTrackPos;
      if (p <= 0) value = 0;
      else if (p >= scrollable) value = scrollable;
      else {
        // With 500 scrollable and an area of 200, p 101 gives 102 and snaps to 100, while p 299
        // gives 300, reaches the end and stays.
        value = p + 1;
        // Thumb positions snap to four pixels, except where they reach the end.
        if (value + area < scrollable) value -= value % 4;
      }
      break;
    }
    case SB_TOP: value = 0; break;
    case SB_BOTTOM: value = scrollable; break;
    default: return;
  }
  SetLeftCoord(value);
}

// Answers WM_VSCROLL in rows, not pixels. A value of -1 or one past the end may be passed on,
// since SetTopIndex limits it.
void TCustomdxTreeList::Message277(TMessage& message) {
  if (!IsScrollByColumns()) return;
  Integer count = GetVisibleNodeCount();
  Integer value = TopIndex();
  switch (LOWORD(message.WParam)) {
    case SB_LINEUP: value--; break;
    case SB_LINEDOWN: value++; break;
    case SB_PAGEUP: value -= FFullVisibleRowCount; break;
    case SB_PAGEDOWN: value += FFullVisibleRowCount; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      SCROLLINFO si;
      si.fMask = SIF_ALL;
      GetScrollInfo(Handle(), SB_VERT, &si);
      value = std::clamp<Integer>(si.nTrackPos, 0, count);
      break;
    }
    case SB_TOP: value = 0; break;
    case SB_BOTTOM: value = count; break;
    default: return;
  }
  SetTopIndex(value);
}

void TCustomdxTreeList::SetDragOverSource(TObject* source) {
  if (source == FDragOverSource) return;
  TObject* old = FDragOverSource;
  FDragOverSource = source;
  TRect focused = GetNodeRowRect(FFocusedNode);
  if (!source) {
    auto* drag = dynamic_cast<TDragObject*>(old);
    // The drag image is taken off while the focused row repaints, and UpdateNow forces that paint
    // before the image returns; otherwise the two would draw over each other.
    if (drag) drag->HideDragImage();
    InvalidateRect(focused);
    UpdateNow();
    if (drag) drag->ShowDragImage();
    FHotNode = nullptr;
  } else {
    InvalidateRect(focused);
  }
}

// ---------------------------------------------------------------------------
// View helpers.

Integer TCustomdxTreeList::GetFocusedAbsoluteIndex() {
  // A value of -1 marks the cached index as stale; it is worked out again on the next request.
  if (FFocusedAbsoluteIndex == -1) FFocusedAbsoluteIndex = GetAbsoluteColumnIndex(FocusedColumn());
  return FFocusedAbsoluteIndex;
}

void TCustomdxTreeList::ResetToFirstNode() {
  FFocusedNode = GetFirstNode();
  FFocusedAbsoluteIndex = -1;
  ChangeTopVisibleNode(GetFirstNode());
}

Integer TCustomdxTreeList::GetTextAreaWidth(TdxTreeListNode* node) {
  Integer textLeft = 0, imagesRight = 0;
  GetNodeIndent(node, textLeft, imagesRight);
  return GetBandsTotalWidth() - (FShowGrid ? 1 : 0) - imagesRight;
}

// ---------------------------------------------------------------------------
// Window messages.

void TCustomdxTreeList::Dispatch(TMessage& message) {
  // A case that breaks goes on to the base class at the end; one that returns does not, unless it
  // has called the base itself.
  switch (message.Msg) {
    case WM_CANCELMODE:
    case CM_CANCELMODE:
      CancelMode();
      if (message.Msg == CM_CANCELMODE && FInplaceEdit && FInplaceEdit->HandleAllocated())
        FInplaceEdit->Perform(CM_CANCELMODE, message.WParam, message.LParam);
      break;
    case WM_ERASEBKGND:
      // Claims the background as erased, so that nothing is cleared before painting, which would
      // flicker.
      message.Result = 1;
      return;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTARROWS;
      bool tabs = IsTabsNavigation();
      // Row selection without tab navigation asks for arrows only. Characters are wanted for
      // editing or searching, but for automatic search only while Alt is up, which leaves Alt
      // shortcuts to the dialog.
      if (!(IsRowSelect() && !tabs)) {
        if (tabs) code |= DLGC_WANTTAB;
        if ((FOptions & tloEditing) || FSearching || (IsAutoSearch() && GetKeyState(VK_MENU) >= 0))
          code |= DLGC_WANTCHARS;
      }
      message.Result = code;
      return;
    }
    case WM_HSCROLL:
      Message276(message);
      return;
    case WM_VSCROLL:
      Message277(message);
      return;
    case WM_KILLFOCUS: {
      TCustomdxContainer::Dispatch(message);
      HWND to = reinterpret_cast<HWND>(message.WParam);
      // Focus passing to the tree's own editor is no loss: going on would close the editor that
      // has just received it.
      if (FInplaceEdit && FInplaceEdit->HandleAllocated() && to == FInplaceEdit->Handle()) return;
      InvalidateRect(GetNodeRowRect(FFocusedNode));
      CloseEditor();
      if (IsMultiSelect() && GetSelectedCount() > 0) InvalidateSelection();
      if (CanNewItemRow()) InvalidateNewItemRow();
      if (FState == tlsNodePressed) FState = tlsNormal;
      return;
    }
    case WM_LBUTTONDOWN:
      // Stops a pending edit request, so the editor cannot open from an earlier click while this
      // press is handled.
      KillEditTimer();
      TCustomdxContainer::Dispatch(message);
      if (FInplaceEdit) FInplaceEdit->SetClickTime(DWORD(GetMessageTime()));
      return;
    case WM_MOUSEWHEEL: {
      // The wheel is the list's own: passed on to its parents as well, it would
      // reach the control that has the focus too.
      DoMouseWheel(KeysToShiftState(LOWORD(message.WParam)), GET_WHEEL_DELTA_WPARAM(message.WParam),
                   TPoint{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)});
      TMessage scroll{WM_VSCROLL, GET_WHEEL_DELTA_WPARAM(message.WParam) <= 0 ? WPARAM(SB_LINEDOWN) : WPARAM(SB_LINEUP),
                      0, 0};
      Dispatch(scroll);
      message.Result = 1;
      return;
    }
    case WM_NCCALCSIZE:
      // lParam points to a parameter block when wParam is set and to a bare rectangle otherwise.
      // The pixel taken off each side is where WM_NCPAINT draws the flat edge.
      if (FBorderStyle == bsSingle && FLookAndFeel == lfFlat && message.LParam) {
        TRect* r = message.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(message.LParam)->rgrc[0]
                                  : reinterpret_cast<TRect*>(message.LParam);
        InflateRect(r, -1, -1);
      }
      break;
    case WM_NCHITTEST:
      TCustomdxContainer::Dispatch(message);
      // WM_SETCURSOR carries no position, so the screen point is kept here for it.
      FLastHitPoint = TPoint{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
      return;
    case WM_NCPAINT: {
      TCustomdxContainer::Dispatch(message);
      HDC dc = GetWindowDC(Handle());
      TRect window;
      GetWindowRect(Handle(), &window);
      OffsetRect(&window, -window.Left, -window.Top);
      if (FBorderStyle == bsSingle && FLookAndFeel == lfFlat) DrawEdge(dc, &window, BDR_SUNKENOUTER, BF_RECT);
      LONG style = GetWindowLong(Handle(), GWL_STYLE);
      if ((style & WS_HSCROLL) && (style & WS_VSCROLL)) {
        // The box where the two bars meet, right of the horizontal bar's end.
        TRect client = ClientRect();
        TPoint corner = ClientToScreen(TPoint{client.Right, client.Bottom});
        TRect frame;
        GetWindowRect(Handle(), &frame);
        TRect box{corner.X - frame.Left, corner.Y - frame.Top, corner.X - frame.Left + GetSystemMetrics(SM_CXVSCROLL),
                  corner.Y - frame.Top + GetSystemMetrics(SM_CYHSCROLL)};
        FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
      }
      ReleaseDC(Handle(), dc);
      return;
    }
    case WM_SETCURSOR:
      if (LOWORD(message.LParam) == HTCLIENT) {
        TCursor cursor = crDefault;
        // At rest the cursor follows what lies under the pointer; during sizing the state alone
        // decides it, even when the pointer strays off the edge.
        if (FState == tlsNormal || FState == tlsEditing) {
          TdxTreeListHitInfo hit = GetHitInfo(ScreenToClient(FLastHitPoint));
          if (hit.HitCode == htColumnEdge || (hit.HitCode == htBandEdge && hit.Band != -1)) cursor = crHSplit;
          else if (hit.HitCode == htBandPanelEdge || hit.HitCode == htHeaderPanelEdge || hit.HitCode == htRowEdge)
            cursor = crVSplit;
        } else if (FState == tlsColumnSizing || FState == tlsBandSizing) {
          cursor = crHSplit;
        } else if (FState == tlsBandPanelSizing || FState == tlsHeaderPanelSizing || FState == tlsRowSizing) {
          cursor = crVSplit;
        }
        if (cursor != crDefault) {
          ::SetCursor(Screen->Cursors(cursor));
          message.Result = 1;
          return;
        }
      }
      break;
    case WM_SETFOCUS: {
      TCustomdxContainer::Dispatch(message);
      if (!FFocusedNode && FTopNode) FFocusedNode = FTopNode;
      HWND from = reinterpret_cast<HWND>(message.WParam);
      bool fromEditor = FInplaceEdit && FInplaceEdit->HandleAllocated() && from == FInplaceEdit->Handle();
      if (!fromEditor) {
        InvalidateRect(GetNodeRowRect(FFocusedNode));
        ShowEditor(false);
      }
      if (IsMultiSelect() && GetSelectedCount() > 0) InvalidateSelection();
      if (CanNewItemRow()) InvalidateNewItemRow();
      return;
    }
    case WM_SIZE:
      // Heights and editor are cleared before the base class handles the new size. The bars are
      // updated next, and clamping comes last because it measures against the new row area.
      ClearNodeHeights();
      CloseEditor();
      DropScrollBarsWhenFit();
      TCustomdxContainer::Dispatch(message);
      UpdateScrollBars();
      ClampScrollPositions();
      return;
    case WM_TIMER:
      if (message.WParam == 101) {
        // The expand timer fires once; only the branch that toggles the node starts it again, at
        // twice the wait time.
        KillTimer(Handle(), 101);
        TPoint cursor{};
        GetCursorPos(&cursor);
        TdxTreeListHitInfo hit = GetHitInfo(ScreenToClient(cursor));
        // The node a drag rests on is the hot node.
        if (hit.HitCode == htExpandButton && hit.Node && hit.Node == FHotNode) {
          if (IsDragCollapse()) {
            hit.Node->SetExpanded(!hit.Node->Expanded());
            SetTimer(Handle(), 101, UINT(2 * FWaitForExpandNodeTime), nullptr);
          } else {
            hit.Node->Expand(false);
          }
        }
        return;
      }
      if (message.WParam == 2) {
        KillEditTimer();
        // A press or drag may have begun since the timer was set, so only the normal state opens
        // the editor.
        if (FState == tlsNormal) ShowFocusedEditor();
        return;
      }
      if (message.WParam == 1) {
        // Timer 1 serves both kinds of automatic scrolling; the flag tells which one is running.
        if (FDragScrollRunning) DragScrollTick();
        else PressScrollTick();
        return;
      }
      break;
    case CM_COLORCHANGED:
    case CM_FONTCHANGED:
      TCustomdxContainer::Dispatch(message);
      RefreshLayout();
      return;
    case CM_CTL3DCHANGED:
      TCustomdxContainer::Dispatch(message);
      if (FBorderStyle == bsSingle && FLookAndFeel == lfStandard && HandleAllocated()) RecreateWnd();
      return;
    case CM_PARENTFONTCHANGED:
      TCustomdxContainer::Dispatch(message);
      if (ParentFont()) {
        // Raised over the whole group of assignments and lowered on both ways out, so a throw
        // cannot leave it set.
        FAdjustingFonts = true;
        try {
          FBandFont->Assign(Font());
          FHeaderFont->Assign(Font());
          FPreviewFont->SetName(Font()->Name());
          FPreviewFont->SetSize(Font()->Size());
          FPreviewFont->SetStyle(Font()->Style());
          FPreviewFont->SetColor(TColor(0x00FF0000));
        } catch (...) {
          FAdjustingFonts = false;
          throw;
        }
        FAdjustingFonts = false;
      }
      RefreshLayout();
      return;
    case CM_SYSCOLORCHANGE:
      TCustomdxContainer::Dispatch(message);
      InitExpandButtonBitmaps();
      return;
    case CM_DRAG: {
      TCustomdxContainer::Dispatch(message);
      // The tree's own drags are left out here; only a drag from elsewhere is tracked as a source.
      if (FState == tlsNodeDragging || Dragging()) return;
      auto* rec = reinterpret_cast<TDragRec*>(message.LParam);
      auto kind = static_cast<TDragMessage>(message.WParam);
      if (kind == dmDragEnter && OnDragOver.Assigned() && rec) SetDragOverSource(rec->Source);
      else if (kind == dmDragLeave || kind == dmDragDrop) SetDragOverSource(nullptr);
      return;
    }
    case CM_DESIGNHITTEST: {
      TdxTreeListHitCode code = GetHitTestAt(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
      // The comparisons depend on the order of the state values: a new state must not go between
      // tlsBandSizing and tlsBandPressed, or after tlsBandPanelSizing, unless it too means sizing
      // or dragging.
      bool sizingOrDragging = FState == tlsColumnSizing || FState == tlsColumnDragging || FState == tlsColumnPressed ||
                              (FState >= tlsBandSizing && FState <= tlsBandPressed) || FState >= tlsBandPanelSizing;
      // A nonzero result hands the mouse to the tree at design time, so columns, bands and edges
      // can be worked with in the form designer.
      message.Result = code == htColumnHeader || code == htColumnEdge || code == htBand || code == htBandEdge ||
                       code == htBandPanelEdge || code == htHeaderPanelEdge || code == htRowEdge || sizingOrDragging;
      return;
    }
  }
  TCustomdxContainer::Dispatch(message);
}
