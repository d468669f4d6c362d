// Painting of the rows area: indents, tree lines and expand buttons, group
// rows, cells, previews, row footers, focus rectangles and the grid lines,
// collected and drawn in one batch; and the cell and preview painters.
#include "treelist/dxTL.h"

#include "platform/WinApi.h"
#include "treelist/dxUtils.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// Helpers of the paint.

void TCustomdxTreeList::BeginClip(const TRect& rect) {
  // One clip is active at a time: an earlier one is closed first, so calls replace each other
  // rather than nest. The region found in the DC is kept in SavedClip, and HadClip tells whether
  // there was one at all.
  TPaintContext& p = *FPaint;
  EndClip();
  p.SavedClip = CreateRectRgn(0, 0, 0, 0);
  p.HadClip = GetClipRgn(p.DC, p.SavedClip) == 1;
  TRect r = rect;
  // A rectangle with swapped edges collapses to an empty one, so a fully scrolled-out area lets
  // nothing through.
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  HRGN region = CreateRectRgnIndirect(&r);
  // The new region is cut with the earlier one, so a row's clip cannot open parts that the paint
  // was told to leave alone. SelectClipRgn works on a copy, which is why the region can be deleted
  // right after.
  if (p.HadClip) CombineRgn(region, region, p.SavedClip, RGN_AND);
  SelectClipRgn(p.DC, region);
  DeleteObject(region);
  p.ClipActive = true;
}

// Does nothing without an active clip, so the normal and the exception paths can both call it
// unconditionally. When the DC had no region before, a null region is selected, which removes
// clipping altogether.
void TCustomdxTreeList::EndClip() {
  TPaintContext& p = *FPaint;
  if (!p.ClipActive) return;
  SelectClipRgn(p.DC, p.HadClip ? p.SavedClip : nullptr);
  DeleteObject(p.SavedClip);
  p.SavedClip = nullptr;
  p.ClipActive = false;
}

// Stores one line as two consecutive points; DrawGridSegments depends on this pairing. GDI leaves
// out the end point of such a line, so x2 or y2 lies one pixel past the last one painted.
void TCustomdxTreeList::AddGridSegment(Integer x1, Integer y1, Integer x2, Integer y2) {
  // The buffer grows with what is added: nothing is written past its end.
  FPaint->Segments.push_back(TPoint{x1, y1});
  FPaint->Segments.push_back(TPoint{x2, y2});
}

// Both ends are inclusive here, unlike in AddGridSegment; FillRect excludes the right and bottom
// edges, hence the + 1. The line is painted at once with LineBrush, which DrawNodes must have set.
void TCustomdxTreeList::DrawTreeLine(Integer x1, Integer y1, Integer x2, Integer y2) {
  TRect r{x1, y1, x2 + 1, y2 + 1};
  FillRect(FPaint->DC, &r, FPaint->LineBrush);
}

// Spans a row from the given indent to the end of the bands, less one pixel for the right grid
// line. It scrolls as a whole unless a left fixed band exists, and stops before a right fixed
// band. With RowsRect.Left 0, bands 500 wide, a grid and FLeftCoord 40, an indent of 60 gives 20
// to 459.
TRect TCustomdxTreeList::GetRowAreaRect(Integer left, Integer top, Integer bottom) {
  const TdxTreeListViewInfo& info = FPaint->Info;
  Integer g = FShowGrid ? 1 : 0;
  TRect r{info.RowsRect.Left + left, top, info.RowsRect.Left + GetBandsTotalWidth() - g, bottom};
  if (GetLeftFixedBandIndex() < 0) OffsetRect(&r, -FLeftCoord, 0);
  if (GetRightFixedBandIndex() >= 0) r.Right = std::min<Integer>(r.Right, info.FixedRightRect.Left - g);
  return r;
}

// The colour goes in as the default and comes back as what DoGetLevelColor chose. The brush stays
// the property of the paint context and may be deleted by the next call, so a caller must finish
// with it before asking for another level.
HBRUSH TCustomdxTreeList::GetLevelBrush(Integer level, TColor& color) {
  TPaintContext& p = *FPaint;
  if (!IsGetLevelColor()) return p.GroupNodeBrush;
  DoGetLevelColor(level, color);
  if (color == FGroupNodeColor) return p.GroupNodeBrush;
  // One level brush at a time: the one made before goes first.
  if (p.LevelBrush) DeleteObject(p.LevelBrush);
  p.LevelBrush = CreateSolidBrush(ColorToRGB(color));
  return p.LevelBrush;
}

// Picks back colour, text colour and brush as a matching set. The order is the priority:
// highlight, selection without focus, group or parent row in grid mode, column colour, plain. A
// cellIndex of -1 skips the column colours, as blank areas and previews need.
void TCustomdxTreeList::ChooseRowColors(TdxTreeListNode* node, bool selected, bool focusInside, bool isGroup,
                                        bool hasChildren, Integer level, Integer cellIndex, TColor& backColor,
                                        TColor& textColor, HBRUSH& brush) {
  TPaintContext& p = *FPaint;
  // During a drag from this list the focused node keeps the highlight although the focus is
  // elsewhere, even if it is not selected.
  if ((!focusInside && FDragOverSource && node == FFocusedNode) || (selected && focusInside)) {
    backColor = FHighlightColor;
    textColor = FHighlightTextColor;
    brush = p.HighlightBrush;
  } else if (selected && !FHideSelection) {
    backColor = FHideSelectionColor;
    textColor = FHideSelectionTextColor;
    brush = p.HideSelectionBrush;
  } else if (FGridMode && (isGroup || hasChildren)) {
    backColor = FGroupNodeColor;
    textColor = FGroupNodeTextColor == clNone ? Font()->Color() : FGroupNodeTextColor;
    // backColor must already hold the group colour here: GetLevelBrush reads it as the default and
    // overwrites it when the level has its own.
    brush = GetLevelBrush(level, backColor);
  } else if (cellIndex >= 0 && cellIndex < static_cast<Integer>(p.ColumnColors.size()) &&
             p.ColumnColors[static_cast<size_t>(cellIndex)].Brush) {
    backColor = p.ColumnColors[static_cast<size_t>(cellIndex)].Color;
    textColor = Font()->Color();
    brush = p.ColumnColors[static_cast<size_t>(cellIndex)].Brush;
  } else {
    backColor = Color();
    textColor = Font()->Color();
    brush = p.ColorBrush;
  }
}

// Finds where the separator under a row starts, so that it does not cut through level columns
// continuing into the next row. With a level indent of 20, a last leaf on level 2 followed by a
// level 1 node gives 20; an expanded parent on level 1 gives 20 + 19 = 39.
Integer TCustomdxTreeList::GetRowLineIndent(TdxTreeListNode* node, Integer rowIndex) {
  const TdxTreeListViewInfo& info = FPaint ? FPaint->Info : TdxTreeListViewInfo();
  Integer li = FMetrics.LevelIndent;
  Integer level = node->Level();
  // The next painted row is used when there is one; after the last painted row, or outside a
  // paint, the tree itself is asked. With no next node the line starts at 0 and runs the full
  // width.
  TdxTreeListNode* next = rowIndex + 1 < static_cast<Integer>(info.Rows.size())
                              ? info.Rows[static_cast<size_t>(rowIndex) + 1].Node
                              : GetNextVisible(node);
  if (!next) return 0;
  Integer start = level * li;
  if (node->HasChildren() && node->Expanded()) start += li - 1;
  else if (!node->HasChildren() && node->IsLast()) start -= li;
  if (next->Level() < level) start = next->Level() * li;
  if (!FShowRootLevel && !FGridMode) start -= li;
  // A last leaf on the root level would come out at minus one indent, so the result is held at 0.
  return std::max<Integer>(start, 0);
}

namespace {
// Draws a focus rectangle the way rows and cells show theirs: dotted with the
// focus inside, inverted without it.
void FocusFrame(HDC dc, const TRect& r, bool focusInside, bool hideFocusRectOption, bool hideFocusRect,
                bool nodeDragImage) {
  if (focusInside) {
    if (!hideFocusRectOption) DrawFocusRectBW(dc, r);
  } else if (!hideFocusRect && !nodeDragImage) {
    InvertFrame(dc, r);
  }
}
}  // namespace

// Two different settings can suppress the frame: IsHideFocusRect() counts while the focus is
// inside, FHideFocusRect while it is not. An existing node drag image also suppresses the inverted
// frame.
void TCustomdxTreeList::DrawFocusFrame(const TRect& rect, bool focusInside) {
  FocusFrame(FPaint->DC, rect, focusInside, IsHideFocusRect(), FHideFocusRect, FNodeDragImage != nullptr);
}

// ---------------------------------------------------------------------------
// The rows area.

void TCustomdxTreeList::ForEachPaintRow(const std::function<void(TdxTreeListRowInfo&, Integer, Integer)>& step) {
  // Calls the step for the rows from top to bottom with the running top edge. Rows that a step
  // skips must still pass through here, because y is the sum of the heights before them. The row
  // is passed by reference, so a step can store results in it.
  TdxTreeListViewInfo& info = FPaint->Info;
  Integer y = info.RowsRect.Top;
  for (size_t i = 0; i < info.Rows.size(); i++) {
    TdxTreeListRowInfo& row = info.Rows[i];
    BeginDataAccess(row.Node);
    try {
      step(row, static_cast<Integer>(i), y);
    } catch (...) {
      // Data access is closed before the exception travels on, so that each BeginDataAccess keeps
      // its matching end.
      EndDataAccess(row.Node);
      throw;
    }
    EndDataAccess(row.Node);
    y += row.Height;
  }
}

// Paints in two passes over the same rows. Pass 1 stores row.Indent, which pass 2 needs to place
// cells, previews and footers, so the order cannot be swapped. Grid lines are only collected
// during pass 2 and drawn last, over the finished cells.
void TCustomdxTreeList::DrawNodes() {
  TPaintContext& p = *FPaint;
  TdxTreeListViewInfo& info = p.Info;
  HDC dc = p.DC;
  // The indicator column below the last row belongs to no step: it takes
  // Color with the other blank parts, so no stale pixels stay there.
  TRect belowIndicator{info.IndicatorRect.Left, info.IndicatorRect.Bottom, info.IndicatorRect.Right,
                       info.RowsRect.Bottom};
  for (const TRect* blank : {&info.EmptyRowsRect, &info.EmptyAreaRect, &belowIndicator})
    if (!IsRectEmpty(blank) && RectVisible(dc, blank)) FillRect(dc, blank, p.ColorBrush);
  const TRect& rows = info.RowsRect;
  // This test comes after the blank parts are filled, so a list without rows or visible bands
  // still gets its background.
  if (IsRectEmpty(&rows) || !RectVisible(dc, &rows) || GetVisibleBandCount() == 0 || info.Rows.empty()) return;

  // An in-place editor holding the focus counts as focus inside; otherwise the row would change to
  // its unfocused colours as soon as editing starts.
  const bool focusInside = IsFocusInside() || (FState == tlsEditing && FInplaceEdit && FInplaceEdit->IsFocused());
  const bool grid = FShowGrid;
  // Lines between cells need both options. With FShowGrid alone there are still row separators,
  // level separators and the right border.
  const bool g = FShowGrid && FShowPreviewGrid;
  const bool treeMode = !FGridMode;
  const Integer li = FMetrics.LevelIndent;
  // Hiding the root level moves everything in the indent area one level to the left, in tree mode
  // only.
  const Integer rootShift = !FShowRootLevel && treeMode ? li : 0;
  const Integer fixedLeft = GetLeftFixedBandIndex(), fixedRight = GetRightFixedBandIndex();
  const bool hasFixedLeft = fixedLeft >= 0, hasFixedRight = fixedRight >= 0;
  // The indent belongs to the first band. If a left band is fixed it does not scroll, and neither
  // does the indent.
  const Integer scrollShift = hasFixedLeft ? 0 : FLeftCoord;
  const Integer sep = info.RowSeparatorWidth;
  const Integer lineHeight = FDefaultRowHeight;
  const Integer bandRows = FMetrics.HeaderPanelRowCount;
  const Integer previewLine = FMetrics.PreviewTextHeight;
  const Integer bandsWidth = GetBandsTotalWidth();
  // Clipping is needed only where cells can slide under a fixed band or out of the area; when the
  // bands fit the width, it is skipped.
  const bool scrollClipping = (hasFixedLeft || hasFixedRight || FLeftCoord != 0) && bandsWidth > rows.Width();
  p.Segments.clear();
  // A starting capacity, not a limit: 5 rows with 4 cells reserve 5 * (16 + 8) = 120 points, and
  // the vector still grows if more are added.
  p.Segments.reserve(info.Rows.size() * (info.HeaderCells.size() * 4 + 8));

  // Dotted tree lines keep their screen phase: the checker's colours swap
  // with the parity of the rows area's corner.
  const bool dotted = treeMode && FShowTreeLines && FTreeLineStyle == 1;
  COLORREF savedBack = 0, savedText = 0;
  p.LineBrush = p.TreeLineBrush;
  if (dotted) {
    // The DC's colours are changed for the dotted brush, so they are kept and put back after pass
    // 1, on the exception path as well.
    savedBack = GetBkColor(dc);
    savedText = GetTextColor(dc);
    p.LineBrush = HalftoneBrush();
    COLORREF line = ColorToRGB(FTreeLineColor), back = ColorToRGB(Color());
    bool samePhase = (rows.Left & 1) == (rows.Top & 1);
    SetBkColor(dc, samePhase ? line : back);
    SetTextColor(dc, samePhase ? back : line);
  }

  // Pass 1: the indent area, clipped to the first band so that it never
  // paints over scrolled cells.
  auto pass1 = [&] {
    // Works out the indent of a row, then paints its level columns, tree lines, expand button and
    // images, in that order, since later parts lie on top of earlier ones.
    ForEachPaintRow([&](TdxTreeListRowInfo& row, Integer rowIndex, Integer y) {
      TdxTreeListNode* node = row.Node;
      {
        const Integer h = row.Height;
        const Integer level = node->Level();
        const bool hasChildren = node->HasChildren();
        // In grid mode without grid lines, pass 2 draws a line along the top of rows with
        // children. The contents of such rows start one pixel lower to leave room for it.
        const Integer topOffset = FGridMode && hasChildren && !FShowGrid ? 1 : 0;
        // A leaf in grid mode has no column for its own level. With a level indent of 20, a level
        // 2 node takes 60 in tree mode, 40 with the root level hidden, and 40 as a grid mode leaf.
        Integer treePart = li * (hasChildren || treeMode ? level + 1 : level) - rootShift;
        Integer stateIndex = node->StateIndex();
        Integer total = treePart + (stateIndex != -1 ? FMetrics.StateImageWidth : 0) + FMetrics.ImageWidth;
        row.Indent = total;
        // Rows outside the clip keep their indent for the hit test and draw nothing.
        TRect whole{info.ClientRect.Left, y, info.ClientRect.Right, y + h};
        if (!RectVisible(dc, &whole)) {
          row.Indent = std::min(row.Indent, info.FirstBandWidth);
          return;
        }
        TRect indent{rows.Left - scrollShift, y, rows.Left + total - scrollShift, y + h};
        HBRUSH lastBrush = p.ColorBrush;
        Integer cells = level + (hasChildren || treeMode ? 1 : 0);
        // Index of the column belonging to the node itself, the one that topOffset moves down; -1
        // matches no column for a grid mode leaf.
        Integer own = hasChildren || treeMode ? level : -1;
        Integer groupLevel = hasChildren ? level : level - 1;
        Integer lineStart = GetRowLineIndent(node, rowIndex);
        if (!IsRectEmpty(&indent)) {
          for (Integer j = 0; j < cells; j++) {
            Integer left = rows.Left + j * li - rootShift - scrollShift;
            // The last pixel column is left for the level separator that pass 2 adds. Tree mode
            // without a grid has no such separators, so there the column is filled to its full
            // width.
            Integer right = left + li - (treeMode && !grid ? 0 : 1);
            Integer top = j == own ? y + topOffset : y;
            Integer bottom = y + h;
            // Columns to the left of the separator's start run the full row height and join with
            // the next row. With an indent of 20 and a line start of 20, column 0 ends at 19 and
            // stays whole, while column 1 ends at 39 and gives up the separator's height.
            if ((grid || FGridMode) && rows.Left + lineStart - scrollShift < right) bottom -= sep;
            // Room for row footers is taken off per column; a negative count is treated as none.
            bottom -= std::max<Integer>(GetRowFooterCountBelow(node, j), 0) * FMetrics.RowFooterLineHeight;
            HBRUSH brush = p.ColorBrush;
            if (FGridMode) {
              TColor color = FGroupNodeColor;
              brush = j <= groupLevel ? GetLevelBrush(j, color) : p.GroupNodeBrush;
            }
            TRect cell{left, top, right, bottom};
            if (!IsRectEmpty(&cell)) FillRect(dc, &cell, brush);
            lastBrush = brush;
          }
        }
        Integer ownLeft = rows.Left + level * li - rootShift - scrollShift;
        Integer midY = y + h / 2;
        if (treeMode && FShowTreeLines) {
          // With a level indent of 20 the vertical line lies 9 pixels into the node's column.
          // Around an expand button the lines keep 5 pixels away from the centre on each side.
          Integer xc = ownLeft + li / 2 - 1;
          bool button = FShowExpandButtons && hasChildren;
          DrawTreeLine(xc + (button ? 5 : 0), midY, ownLeft + li - 1, midY);
          bool first = IsFirstNode(node), last = node->IsLast();
          if (!button) {
            // The first node has nothing above it and the last has no sibling below, so their line
            // covers half the row. A node that is both gets a single point, which the horizontal
            // branch covers.
            DrawTreeLine(xc, first ? midY : y, xc, last ? midY : y + h - 1);
          } else {
            if (!first) DrawTreeLine(xc, y, xc, midY - 5);
            if (!last) DrawTreeLine(xc, midY + 5, xc, y + h - 1);
          }
          Integer x = xc;
          // Walks up the parents, one column to the left per step. A line passes through the row
          // only where that ancestor has a later sibling for it to lead to. With the root level
          // hidden, the outermost column falls outside the clip.
          for (TdxTreeListNode* a = node->Parent(); a; a = a->Parent()) {
            x -= li;
            if (!a->IsLast()) DrawTreeLine(x, y, x, y + h - 1);
          }
        }
        // In grid mode pass 2 draws no separator after a parent's own level, so the pixel column
        // left free is filled here. lastBrush may be the level brush and must be used before
        // GetLevelBrush is called again for the images below.
        if (hasChildren && (FGridMode || !FShowGrid)) {
          TRect column{ownLeft + li - 1, y + topOffset, ownLeft + li, y + h - sep};
          FillRect(dc, &column, lastBrush);
        }
        if (FShowExpandButtons && hasChildren) {
          // In grid mode the button is centred above the separator. In tree mode it gets the full
          // row height and midY instead, so it meets the tree lines.
          TRect button{ownLeft, y, ownLeft + li - 1, y + h - sep};
          if (FGridMode) DrawExpandButtonCentered(dc, button, !node->Expanded());
          else DrawTreeExpandButton(dc, TRect{ownLeft, y, ownLeft + li - 1, y + h}, midY, !node->Expanded());
        }
        // Images end above the separator and the row footers, which fill that space themselves in
        // pass 2.
        Integer imageBottom = y + h - sep - row.FooterHeight;
        HBRUSH imageBrush = p.ColorBrush;
        if (FGridMode && (row.GroupNode || hasChildren)) {
          TColor color = FGroupNodeColor;
          imageBrush = GetLevelBrush(level, color);
        }
        Integer x = rows.Left + treePart - scrollShift;
        // The state image takes space only in rows that have one, and x then moves on. The
        // ordinary image column below is reserved for all rows, and its background is filled even
        // if the index is -1.
        if (stateIndex != -1 && FMetrics.StateImageWidth > 0) {
          TRect cell{x, y, x + FMetrics.StateImageWidth, imageBottom};
          FillRect(dc, &cell, imageBrush);
          DrawCenteredImage(p.Canvas, cell, FStateImages, stateIndex);
          x = cell.Right;
        }
        if (FMetrics.ImageWidth > 0) {
          TRect cell{x, y, x + FMetrics.ImageWidth, imageBottom};
          FillRect(dc, &cell, imageBrush);
          Integer index = row.Selected ? node->SelectedIndex() : node->ImageIndex();
          if (index != -1) DrawCenteredImage(p.Canvas, cell, FImages, index);
        }
        // The indent is capped at the first band's width, because cells of the other bands are
        // never pushed aside by it.
        row.Indent = std::min(row.Indent, info.FirstBandWidth);
      }
    });
  };

  // When the first band has been scrolled out completely this lies left of the area, and the clip
  // below becomes empty.
  Integer firstBandRight = rows.Left + info.FirstBandWidth - scrollShift;
  BeginClip(TRect{rows.Left, rows.Top, std::max<Integer>(firstBandRight, rows.Left), rows.Bottom});
  try {
    pass1();
  } catch (...) {
    if (dotted) {
      SetBkColor(dc, savedBack);
      SetTextColor(dc, savedText);
    }
    EndClip();
    throw;
  }
  if (dotted) {
    SetBkColor(dc, savedBack);
    SetTextColor(dc, savedText);
  }
  EndClip();

  // Pass 2: cells, previews, row footers, focus and the lines.
  p.Canvas->Font()->Assign(Font());
  // The canvas may hand out its DC anew after its font or other state has been used. Both copies
  // are refreshed at such points: the code here draws with dc, while the clip and frame helpers
  // read p.DC.
  dc = p.DC = p.Canvas->Handle();
  SetTextColor(dc, ColorToRGB(Font()->Color()));
  const bool rowSelect = IsRowSelect(), multiSelect = IsMultiSelect();
  const bool invertSelect = (FOptionsEx & tlxInvertSelect) != 0;
  const bool newItemRowFocused = IsNewItemRowFocused();
  const Integer focusedColumn = GetAbsoluteColumnIndex(FocusedColumn());
  const Integer lastBand = GetVisibleBandCount() - 1;
  // The band just left of the right fixed band; like a left fixed band, it borders on a fixed band
  // line instead of a grid line.
  const Integer beforeFixedRight = hasFixedRight ? fixedRight - 1 : -1;
  const Integer footerTop = IsRectEmpty(&info.FooterRect) ? rows.Bottom : info.FooterRect.Top;
  const auto cellCount = static_cast<Integer>(info.HeaderCells.size());

  auto pass2 = [&] {
    // Draws a group row as one wide cell. Other rows get their cells, then empty bands, preview,
    // footers and the focus frame. The separators of both kinds are added at the end, once the
    // row's contents are placed.
    ForEachPaintRow([&](TdxTreeListRowInfo& row, Integer rowIndex, Integer y) {
      TdxTreeListNode* node = row.Node;
      TRect whole{info.ClientRect.Left, y, info.ClientRect.Right, y + row.Height};
      if (!RectVisible(dc, &whole)) return;
      {
        const Integer h = row.Height;
        const Integer level = node->Level();
        const bool hasChildren = node->HasChildren();
        const bool focusedNode = node == FFocusedNode;
        const Integer topOffset = FGridMode && hasChildren && !FShowGrid ? 1 : 0;
        const Integer pl = row.PreviewLines;
        // While the new item row has the focus, a single-selection list shows no other row as
        // selected.
        const bool rowSelected = row.Selected && (!newItemRowFocused || multiSelect);
        // Decides the colour of parts that belong to no cell: space below cells, empty bands and
        // the preview. If only the focused cell is marked, they keep the ordinary colours.
        const bool areaSelected = rowSelected && (rowSelect || invertSelect || multiSelect);
        TColor back, text;
        HBRUSH brush;
        if (row.GroupNode) {
          // A group row is drawn as a single cell over the whole row area: column 0 supplies the
          // text, and kind 3 leaves out column fonts and the search mark.
          TRect r = GetRowAreaRect(row.Indent, y + topOffset, y + h - sep);
          if (scrollClipping) BeginClip(TRect{rows.Left, r.Top, rows.Right, r.Bottom});
          try {
            ChooseRowColors(node, rowSelected, focusInside, true, hasChildren, level, -1, back, text, brush);
            SetBkColor(dc, ColorToRGB(back));
            SetTextColor(dc, ColorToRGB(text));
            DrawCell(p.Canvas, r, FWorkBitmap, node, 0, -1, row.Selected, focusInside && focusedNode, back, brush,
                     false, 3, false, false);
            dc = p.DC = p.Canvas->Handle();
            if (!newItemRowFocused && focusedNode) DrawFocusFrame(r, focusInside);
          } catch (...) {
            EndClip();
            throw;
          }
          EndClip();
        } else {
          // Bottom of the cells above a preview. With a height of 60, two preview lines of 13,
          // cell lines on, a separator of 1 and no footers: 60 - 26 - 1 - 2 - 1 = 30. The line is
          // drawn at 30 and the preview gets 31 to 59. Without a preview the fixed band lines run
          // on through the separator.
          Integer cellsBottom = y + h - pl * previewLine - (pl > 0 && g ? 1 : 0) - (pl > 0 ? 2 : 0) -
                                row.FooterHeight - (pl > 0 ? sep : 0);
          cellsBottom = std::min(cellsBottom, footerTop);
          if (hasFixedLeft) {
            TRect stripe{info.FixedLeftRect.Right - FFixedBandLineWidth, y, info.FixedLeftRect.Right, cellsBottom};
            FillRect(dc, &stripe, p.FixedBandLineBrush);
          }
          if (hasFixedRight) {
            TRect stripe{info.FixedRightRect.Left, y, info.FixedRightRect.Left + FFixedBandLineWidth, cellsBottom};
            FillRect(dc, &stripe, p.FixedBandLineBrush);
          }
          // The part in which scrolling cells may appear: from the end of the indent or the left
          // fixed band to the right fixed band. It serves as clip and as the limit for collected
          // lines.
          TRect scroll{std::max<Integer>(rows.Left + row.Indent - scrollShift, rows.Left), y, rows.Right, y + h};
          if (hasFixedLeft) scroll.Left = info.FixedLeftRect.Right;
          if (hasFixedRight) scroll.Right = info.FixedRightRect.Left;
          auto insideScroll = [&](Integer x) { return x >= scroll.Left && x <= scroll.Right; };
          Integer indentEnd = rows.Left + row.Indent - scrollShift;
          Integer singleBottom = y + h - pl * previewLine - sep - row.FooterHeight - (pl > 0 ? (g ? 3 : 2) : 0);
          try {
            for (Integer c = 0; c < cellCount; c++) {
              const TdxTreeListHeaderInfo& cell = info.HeaderCells[static_cast<size_t>(c)];
              bool fixedCell = cell.Band == fixedLeft || cell.Band == fixedRight;
              // Fixed cells are drawn without a clip and the scrolling ones inside it.
              // Neighbouring scrolling cells share the clip that is already active.
              if (scrollClipping) {
                if (fixedCell) EndClip();
                else if (!p.ClipActive) BeginClip(scroll);
              }
              TRect r{cell.Rect.Left, y + topOffset + lineHeight * cell.Row, cell.Rect.Right, 0};
              // The indent covers the start of the first band. With an indent ending at 40, a cell
              // from 0 to 30 is skipped along with its lines, and one from 0 to 100 starts at 40.
              if (cell.Band == 0 && r.Left < indentEnd) {
                if (indentEnd >= r.Right) continue;
                r.Left = indentEnd;
              }
              r.Bottom = bandRows == 1 ? singleBottom : r.Top + lineHeight * cell.LineCount - (g ? 1 : 0);
              // Next to a fixed band the thick band line already separates the cells, so this cell
              // keeps its full width and gets no grid line.
              bool edgeOfFixed = cell.LastInRow && (cell.Band == fixedLeft || cell.Band == beforeFixedRight);
              if (g) {
                if (!edgeOfFixed) r.Right--;
              } else if (grid && cell.LastInRow && cell.Band == lastBand) {
                r.Right--;
              }
              bool isFocusedCell = cell.Column == focusedColumn;
              if (RectVisible(dc, &r)) {
                // Row select, and multi-select without inversion, mark the whole row. Inversion
                // marks the cells other than the focused one, though with multi-select rows other
                // than the focused node's are marked whole. Otherwise the focused column alone is
                // marked.
                bool selected =
                    rowSelected && (rowSelect || (multiSelect && !invertSelect) ||
                                    (multiSelect && invertSelect && (newItemRowFocused || !focusedNode)) ||
                                    (isFocusedCell && !invertSelect) || (!isFocusedCell && invertSelect));
                ChooseRowColors(node, selected, focusInside, false, hasChildren, level, c, back, text, brush);
                SetBkColor(dc, ColorToRGB(back));
                SetTextColor(dc, ColorToRGB(text));
                bool multiLine = cell.LineCount > 1 || row.LineCount > 1 || cell.MultiLine;
                DrawCell(p.Canvas, r, FWorkBitmap, node, cell.Column, -1, selected,
                         focusInside && focusedNode && (invertSelect || rowSelect || isFocusedCell), back, brush,
                         multiLine, 0, cell.FirstOfAll, cell.LastOfAll);
                dc = p.DC = p.Canvas->Handle();
                // One cell is framed here. In row select and inverted modes the frame goes around
                // the whole row instead, after the footers.
                if (!newItemRowFocused && !rowSelect && !invertSelect && isFocusedCell && focusedNode)
                  DrawFocusFrame(r, focusInside);
              }
              // Lines of the cell.
              if (g && bandRows > 1) {
                // Cells stacked in several lines need a line under each; with a single line the
                // row separator does this. The ends are cut to the scroll range by hand, because
                // the segments are drawn later, when this clip is gone.
                TRect below{r.Left, r.Top, r.Right, r.Bottom + 1};
                if (RectVisible(dc, &below)) {
                  Integer x1 = r.Left, x2 = r.Right;
                  if (p.ClipActive) {
                    x1 = std::max(x1, scroll.Left);
                    x2 = std::min(x2, scroll.Right);
                  }
                  if (x1 < x2) AddGridSegment(x1, r.Bottom, x2, r.Bottom);
                }
              }
              // Neighbours count only within the same band and line; their heights decide how far
              // the vertical line between two cells reaches.
              const TdxTreeListHeaderInfo* next =
                  c + 1 < cellCount && info.HeaderCells[static_cast<size_t>(c) + 1].Band == cell.Band &&
                          info.HeaderCells[static_cast<size_t>(c) + 1].Row == cell.Row
                      ? &info.HeaderCells[static_cast<size_t>(c) + 1]
                      : nullptr;
              const TdxTreeListHeaderInfo* prev =
                  c > 0 && info.HeaderCells[static_cast<size_t>(c) - 1].Band == cell.Band &&
                          info.HeaderCells[static_cast<size_t>(c) - 1].Row == cell.Row
                      ? &info.HeaderCells[static_cast<size_t>(c) - 1]
                      : nullptr;
              // A line outside the scroll range is dropped, since no clip will hold it back when
              // the batch is drawn.
              if (g && !edgeOfFixed && !(p.ClipActive && !insideScroll(r.Right))) {
                Integer end = r.Bottom + 1;
                if (cell.LastInRow) {
                  end = bandRows == 1 ? y + h - pl * previewLine - sep - row.FooterHeight - (pl > 0 ? 2 : 0)
                                      : y + bandRows * lineHeight;
                } else if (next) {
                  // The line follows the taller neighbour. For a one-line cell beside a two-line
                  // one at a line height of 17, it ends at 34 instead of 17.
                  end = std::max<Integer>(end, y + lineHeight * (cell.Row + next->LineCount));
                }
                AddGridSegment(r.Right, r.Top, r.Right, end);
              }
              // Fills the space under a cell that is shorter than its band's line count, down to
              // the last line of the band.
              if (!IsRectEmpty(&cell.ExtRect)) {
                TRect space{r.Left, y + topOffset + lineHeight * (cell.Row + cell.LineCount), r.Right,
                            y + topOffset + bandRows * lineHeight - (g ? 1 : 0)};
                if (g) {
                  // Below a cell the pixel column of its right grid line is taken into the fill,
                  // unless that line continues down there. If the previous cell is shorter, its
                  // own fill stopped before the shared line, so this one takes in the pixel on the
                  // left.
                  space.Right++;
                  if (cell.LastInRow || (next && next->LineCount > cell.LineCount)) space.Right--;
                  if (prev && prev->LineCount < cell.LineCount) space.Left--;
                }
                ChooseRowColors(node, areaSelected, focusInside, false, hasChildren, level, -1, back, text, brush);
                if (!IsRectEmpty(&space)) FillRect(dc, &space, brush);
              }
            }
          } catch (...) {
            EndClip();
            throw;
          }
          EndClip();
          // These bands are filled without cells. The first one starts after the row's indent, the
          // others at their own left edge.
          for (const TdxTreeListEmptyBandInfo& band : info.EmptyBands) {
            Integer top = y + topOffset;
            Integer bottom = bandRows == 1 ? singleBottom : top + bandRows * lineHeight - (g ? 1 : 0);
            TRect r = GetRowAreaRect(row.Indent, top, bottom);
            if (band.Index != 0) r.Left = band.Rect.Left;
            r.Right = band.Rect.Right;
            // The line is added only if both pixels beside the edge lie in the scroll range, as
            // the later drawing has no clip for it.
            if (g && band.Index != fixedLeft && band.Index != beforeFixedRight && insideScroll(r.Right) &&
                insideScroll(r.Right - 1) && !band.ClippedRight) {
              AddGridSegment(r.Right - 1, r.Top, r.Right - 1, r.Bottom);
              r.Right--;
            }
            ChooseRowColors(node, areaSelected, focusInside, false, hasChildren, level, -1, back, text, brush);
            if (!IsRectEmpty(&r)) FillRect(dc, &r, brush);
          }
          if (pl > 0) {
            // The preview fills the gap that cellsBottom left, between the line above it and the
            // separator or footers. It is drawn after the cells because the canvas font changes
            // for it.
            TRect r = GetRowAreaRect(row.Indent, cellsBottom + (g ? 1 : 0), y + h - sep - row.FooterHeight);
            ChooseRowColors(node, areaSelected, focusInside, false, hasChildren, level, -1, back, text, brush);
            DrawPreview(p.Canvas, r, FWorkBitmap, node, back, text, brush, areaSelected);
            dc = p.DC = p.Canvas->Handle();
            if (g) AddGridSegment(r.Left, r.Top - 1, r.Right, r.Top - 1);
          }
          for (Integer k = 0; k < row.FooterCount; k++) {
            // The strips are placed from the top of the row's footer area. With cell lines on, the
            // first pixel line of a strip belongs to its upper border, so the footer cells start
            // one pixel below strip.Top.
            TRect strip = GetRowFooterRect(info, node, k, y + h - sep - row.FooterHeight, g ? 1 : 0);
            FillRect(dc, &strip, p.RowFooterBrush);
            if (g) {
              AddGridSegment(strip.Left, strip.Top, strip.Right, strip.Top);
              if (strip.Right < rows.Right) AddGridSegment(strip.Right, strip.Top, strip.Right, strip.Bottom);
            }
            Integer footerLevel = GetRowFooterLevel(node, k);
            // A footer may belong to a level further out than the node, so its first cell starts
            // further left. With an indent of 60, a step of 20, a node on level 3 and a footer of
            // level 1, the start is 60 - 20 = 40.
            Integer shift = row.Indent - li * (level - 1 - footerLevel);
            BeginClip(strip);
            try {
              for (Integer c = 0; c < cellCount; c++) {
                const TdxTreeListHeaderInfo& cell = info.HeaderCells[static_cast<size_t>(c)];
                TRect r{cell.Rect.Left, strip.Top + 1 + FMetrics.LineHeight * cell.Row, cell.Rect.Right,
                        strip.Top + 1 + FMetrics.LineHeight * (cell.Row + cell.LineCount)};
                if (cell.Band == 0) r.Left = std::max<Integer>(r.Left, rows.Left + shift - scrollShift);
                InflateRect(&r, -1, -1);
                if (cell.FirstOfAll) r.Left++;
                if (cell.LastInRow && cell.Band == lastBand) r.Right -= 2;
                // Checked after shrinking, so cells hidden by the indent or too narrow for their
                // frame are skipped, along with columns that have no footer here.
                if (IsRectEmpty(&r) || !IsExistRowFooter(node, cell.Column, k)) continue;
                DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
                InflateRect(&r, -1, -1);
                SetBkColor(dc, ColorToRGB(FRowFooterColor));
                SetTextColor(dc, ColorToRGB(FRowFooterTextColor));
                DrawCell(p.Canvas, r, FWorkBitmap, node, cell.Column, k, false, false, FRowFooterColor,
                         p.RowFooterBrush, cell.LineCount > 1, 1, cell.FirstOfAll, cell.LastOfAll);
                dc = p.DC = p.Canvas->Handle();
              }
            } catch (...) {
              EndClip();
              throw;
            }
            EndClip();
          }
          if (!newItemRowFocused && (rowSelect || invertSelect) && focusedNode)
            DrawFocusFrame(GetRowAreaRect(row.Indent, y, y + h - sep - row.FooterHeight), focusInside);
        }
        // Level separators.
        if (FGridMode || grid) {
          // In grid mode a node's own level has no separator; pass 1 has already filled that pixel
          // column for parents.
          Integer levels = FGridMode ? level : level + 1;
          for (Integer j = 0; j < levels; j++) {
            Integer x = rows.Left + (j + 1) * li - 1 - rootShift - scrollShift;
            // Levels beyond the first band or scrolled out to the left are dropped here, because
            // the batch is drawn without the clip of pass 1.
            if (x < rows.Left || x >= rows.Left + info.FirstBandWidth - scrollShift) continue;
            Integer bottom = y + h - sep -
                             std::max<Integer>(GetRowFooterCountBelow(node, j), 0) * FMetrics.RowFooterLineHeight;
            AddGridSegment(x, y, x, bottom);
          }
        }
        // Row separator.
        if (grid || (FGridMode && hasChildren)) {
          // With a grid the separator lies at the bottom of the row and can be several pixels
          // thick. Without one, a parent row in grid mode gets a single line at its top, in the
          // pixel that topOffset kept free.
          Integer thickness = grid ? sep : 1;
          Integer start = grid ? rows.Left + std::min<Integer>(GetRowLineIndent(node, rowIndex),
                                                               info.FirstBandWidth)
                               : rows.Left + level * li - rootShift;
          start = std::max<Integer>(start - scrollShift, rows.Left);
          Integer end = info.ContentRight + (grid ? 0 : 1);
          // Without preview and footers the fixed band lines reach the bottom of the row, so the
          // separator is split around them. Otherwise they end with the cells and the separator
          // crosses the full width.
          bool skipStripes = !row.GroupNode && row.PreviewLines == 0 && row.FooterCount == 0;
          for (Integer t = 0; t < thickness; t++) {
            Integer ly = grid ? y + h - sep + t : y;
            Integer x = start;
            if (skipStripes && hasFixedLeft) {
              Integer stripe = info.FixedLeftRect.Right - FFixedBandLineWidth;
              if (x < stripe) AddGridSegment(x, ly, stripe, ly);
              x = std::max<Integer>(x, info.FixedLeftRect.Right);
            }
            if (skipStripes && hasFixedRight) {
              Integer stripe = info.FixedRightRect.Left;
              if (x < stripe) AddGridSegment(x, ly, stripe, ly);
              x = std::max<Integer>(x, stripe + FFixedBandLineWidth);
            }
            if (x < end) AddGridSegment(x, ly, end, ly);
          }
        }
      }
    });
  };
  pass2();

  if (grid) {
    // The right border ends just below the last row; a negative LastRowBottom makes it run down
    // the whole rows area.
    Integer bottom = info.LastRowBottom >= 0 ? info.LastRowBottom + 1 : rows.Bottom;
    AddGridSegment(info.ContentRight, rows.Top, info.ContentRight, bottom);
  }
  // Without a grid, the collected lines of grid mode are drawn in the background colour, so they
  // appear as gaps between coloured rows and levels.
  DrawGridSegments(grid ? GetGridLineColor() : Color());
}

// Draws the collected pairs in one call: 8 points become 4 polylines of 2 points each. The pen is
// taken out of the DC before it is deleted, and the list is emptied for the next use.
void TCustomdxTreeList::DrawGridSegments(TColor color) {
  TPaintContext& p = *FPaint;
  std::vector<DWORD> counts(p.Segments.size() / 2, 2);
  HPEN pen = CreatePen(PS_SOLID, 1, ColorToRGB(color));
  HGDIOBJ old = SelectObject(p.DC, pen);
  PolyPolyline(p.DC, p.Segments.data(), counts.data(), static_cast<DWORD>(counts.size()));
  SelectObject(p.DC, old);
  DeleteObject(pen);
  p.Segments.clear();
}

// ---------------------------------------------------------------------------
// One cell and one preview.

void TCustomdxTreeList::DrawCell(TCanvas* canvas, const TRect& rect, TBitmap* bitmap, TdxTreeListNode* node,
                                 Integer column, Integer footerIndex, bool selected, bool focused, TColor color,
                                 HBRUSH brush, bool multiLine, Integer kind, bool leftMost, bool rightMost) {
  // Draws one text cell for several uses, told apart by kind: 1 is a row footer, 2 a cell hint, 3
  // a group row and 0 an ordinary cell. Without a node there is no data access to open or close.
  if (node) BeginDataAccess(node);
  TFont* font = canvas->Font();
  bool fontSaved = false;
  HDC dc = canvas->Handle();
  COLORREF savedBack = GetBkColor(dc);
  // Undoes the changes on both the normal and the exception path. The font goes first, since the
  // DC is read again after it, and the back colour is then compared on that DC.
  auto restore = [&] {
    if (fontSaved) {
      font->Assign(FSpareFont);
      dc = canvas->Handle();
    }
    if (GetBkColor(dc) != savedBack) SetBkColor(dc, savedBack);
    if (node) EndDataAccess(node);
  };
  try {
    String text;
    TAlignment alignment;
    if (kind == 1) {
      text = GetRowFooterText(node, column, footerIndex);
      alignment = GetFooterCellAlignment(node, column, footerIndex);
    } else if (kind == 2) {
      text = GetCellHintText(node, column);
      alignment = GetCellAlignment(node, column);
    } else {
      text = GetCellText(node, column);
      alignment = GetCellAlignment(node, column);
    }
    // Footers and group rows keep the font they are given; a column's own font applies to cells
    // and their hints.
    bool columnFont = (kind == 0 || kind == 2) && HasColumnFont(column);
    bool custom = kind == 1 ? IsCustomDrawFooter(node, column, footerIndex) : IsCustomDrawCell(node, column);
    if (custom || columnFont) {
      // The saved font carries the row's text colour, which a selected cell keeps.
      font->SetColor(TColor(GetTextColor(dc)));
      // FSpareFont is one shared slot that DrawPreview uses too, so one of these painters must
      // restore the font before the other saves into it.
      FSpareFont->Assign(font);
      fontSaved = true;
      if (columnFont) {
        font->Assign(GetColumnFont(column));
        if (selected) font->SetColor(FSpareFont->Color());
      }
    }
    TColor back = color;
    bool done = false;
    // The handler can change text, colour, font and alignment and leave the drawing to the code
    // below, or set done and replace it entirely.
    if (custom) {
      if (kind == 1) DoCustomDrawFooter(canvas, rect, node, column, footerIndex, text, back, font, alignment, done);
      else DoCustomDrawCell(canvas, rect, node, column, selected, focused, kind == 2, text, back, font, alignment, done);
    }
    dc = canvas->Handle();
    if (!done) {
      // A changed colour needs its own brush, taken from the canvas. The caller's brush is left
      // untouched and is not freed here.
      if (back != color) {
        canvas->Brush()->SetColor(back);
        brush = canvas->Brush()->Handle();
        dc = canvas->Handle();
        SetBkColor(dc, ColorToRGB(back));
      }
      DrawCellText(dc, rect, brush, text.c_str(), static_cast<Integer>(text.size()), alignment, IsDrawEndEllipsis(),
                   multiLine, IsUseBitmap(), bitmap, back, false, false);
      // The search mark goes over the finished text, in the focused cell alone, and not when a
      // handler drew the cell itself.
      if (kind == 0 && IsSearching() && node == FFocusedNode && column == GetAbsoluteColumnIndex(FocusedColumn()) &&
          !FSearchText.empty())
        DrawSearchMark(dc, rect, text, alignment, back, leftMost, rightMost);
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void TCustomdxTreeList::DrawSearchMark(HDC dc, const TRect& rect, const String& text, TAlignment alignment,
                                       TColor back, bool leftMost, bool rightMost) {
  // The marked part is as long as the search text but never longer than the cell's text. The
  // cell's own characters are redrawn, so their spelling stays as shown.
  Integer length = std::min<Integer>(static_cast<Integer>(FSearchText.size()), static_cast<Integer>(text.size()));
  TSize whole{}, part{};
  GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &whole);
  GetTextExtentPoint32(dc, text.c_str(), length, &part);
  // Repeats the text position for each alignment with a 2 pixel margin, so the mark covers the
  // right letters. In a cell from 10 to 110 with text 40 wide, x is 12 on the left, 68 on the
  // right and 10 + 2 + 48 - 20 = 40 in the centre.
  Integer x = rect.Left + 2;
  if (alignment == taRightJustify) x = rect.Right - 2 - whole.cx;
  else if (alignment == taCenter) x = rect.Left + 2 + (rect.Width() - 4) / 2 - whole.cx / 2;
  TRect mark{x, rect.Top + 1, x + part.cx, rect.Bottom - 1};
  IntersectRect(&mark, &mark, &rect);
  // Without a set colour the mark inverts the cell's colours; the mask keeps the three colour
  // bytes, so white 0xFFFFFF becomes 0, black.
  COLORREF markBack = FAutoSearchColor == clNone ? ~ColorToRGB(back) & 0xFFFFFF : ColorToRGB(FAutoSearchColor);
  COLORREF markText = FAutoSearchTextColor == clNone ? ~GetTextColor(dc) & 0xFFFFFF : ColorToRGB(FAutoSearchTextColor);
  COLORREF oldBack = SetBkColor(dc, markBack);
  COLORREF oldText = SetTextColor(dc, markText);
  ExtTextOut(dc, x, rect.Top + 1, ETO_CLIPPED | ETO_OPAQUE, &mark, text.c_str(), static_cast<UINT>(length), nullptr);
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBack);
  // The frame lies one pixel inside the cell. If the whole row is marked, it reaches the outer
  // edge at the first and last cell.
  TRect focus = rect;
  bool wholeRow = IsRowSelect() || (FOptionsEx & tlxInvertSelect) != 0;
  InflateRect(&focus, -1, -1);
  if (wholeRow && leftMost) focus.Left--;
  if (wholeRow && rightMost) focus.Right++;
  DrawFocusRectBW(dc, focus);
}

void TCustomdxTreeList::DrawPreview(TCanvas* canvas, const TRect& rect, TBitmap* bitmap, TdxTreeListNode* node,
                                    TColor color, TColor textColor, HBRUSH brush, bool selected) {
  String text = GetPreviewText(node);
  // The preview font's colour applies except on the highlight colour, where the row's text colour
  // is kept. The test compares colours, not the selected flag, so a selection shown without focus
  // uses the preview font's colour as well.
  if (color != FHighlightColor) textColor = FPreviewFont->Color();
  TFont* font = canvas->Font();
  // The canvas font is borrowed: it is saved here, replaced by the preview font and put back by
  // restore, so cells drawn afterwards find the row's font again.
  FSpareFont->Assign(font);
  font->Assign(FPreviewFont);
  HDC dc = canvas->Handle();
  COLORREF savedBack = GetBkColor(dc);
  auto restore = [&] {
    font->Assign(FSpareFont);
    dc = canvas->Handle();
    if (GetBkColor(dc) != savedBack) SetBkColor(dc, savedBack);
  };
  try {
    TColor back = color;
    bool done = false;
    // The handler receives text, colours and font for changing; setting done skips the standard
    // drawing, but the font and back colour are still restored.
    DoCustomDrawPreview(canvas, rect, node, selected, text, back, textColor, font, done);
    if (!done) {
      if (back != color) {
        canvas->Brush()->SetColor(back);
        brush = canvas->Brush()->Handle();
        dc = canvas->Handle();
        SetBkColor(dc, ColorToRGB(back));
      }
      // The handle is asked for again because the handler or the new brush may have changed the
      // state of the canvas.
      DrawIndentedText(canvas->Handle(), rect, brush, text.c_str(), textColor, font, FIndentDesc, IsUseBitmap(),
                       bitmap);
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
}
