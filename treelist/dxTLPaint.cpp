// The paint cycle of the tree list, its window procedure, the end of mouse
// modes, and the transient feedback (drop arrows and sizing line).
#include "treelist/dxTL.h"

#include "platform/Forms.h"
#include "platform/WinApi.h"
#include "treelist/dxUtils.h"

#include <algorithm>

namespace {

// The states in which DrawSizingLine has a line on the screen. Hiding, showing and cancelling must
// agree on this set, or an inverted line would stay behind.
bool IsSizingState(TdxTreeListState state) {
  return state == tlsColumnSizing || state == tlsBandSizing || state == tlsBandPanelSizing ||
         state == tlsHeaderPanelSizing || state == tlsRowSizing;
}

bool IsDragState(TdxTreeListState state) { return state == tlsColumnDragging || state == tlsBandDragging; }

// The caller owns the brush and has to delete it. ColorToRGB comes first because GDI needs a plain
// RGB value, not a system colour constant.
HBRUSH SolidBrush(TColor color) { return CreateSolidBrush(ColorToRGB(color)); }

// Accepts null and leaves null behind, so the release step of Paint can run over brushes that were
// not created yet.
void DeleteBrush(HBRUSH& brush) {
  if (brush) DeleteObject(brush);
  brush = nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Paint cycle.

void TCustomdxTreeList::Paint() {
  // The sizing line and the drop arrows are drawn over existing pixels and undone from them.
  // Painting beneath them would make the undo leave wrong pixels, so they go first and come back
  // in release.
  HideDragFeedback();
  TPaintContext context;
  // The indicator column leaves the clip for the rest of the paint only:
  // the caller's DC gets its clip back.
  HRGN callerClip = nullptr;
  bool hadClip = false;
  // Everything the paint made goes, also when a step fails.
  auto release = [&] {
    if (callerClip) {
      // GDI copies the region it is given, so callerClip can be deleted right after. Without an
      // earlier clip, null removes the one set during the paint.
      SelectClipRgn(context.DC, hadClip ? callerClip : nullptr);
      DeleteObject(callerClip);
    }
    for (auto& entry : context.ColumnColors) DeleteBrush(entry.Brush);
    for (HBRUSH* b : {&context.FixedBandLineBrush, &context.RowFooterBrush, &context.LevelBrush,
                      &context.HideSelectionBrush, &context.TreeLineBrush, &context.HighlightBrush,
                      &context.ColorBrush, &context.GroupNodeBrush, &context.HeaderBrush, &context.BandBrush})
      DeleteBrush(*b);
    FPaint = nullptr;
    delete FWorkBitmap;
    FWorkBitmap = nullptr;
    FreeViewInfo(context.Info);
    ShowDragFeedback();
  };
  try {
    context.Canvas = Canvas();
    context.DC = Canvas()->Handle();
    // GetClipRgn fills an existing region, hence the empty one made here. It returns 1 only when
    // the DC has a clip; 0 means none.
    callerClip = CreateRectRgn(0, 0, 0, 0);
    hadClip = GetClipRgn(context.DC, callerClip) == 1;
    CalcViewInfo(context.Info);
    FWorkBitmap = new TBitmap();
    // The Draw methods reach the canvas, brushes and layout through FPaint, which points at this
    // local. It is valid until release sets it back to null, so they must not be called outside a
    // paint.
    FPaint = &context;
    context.BandBrush = SolidBrush(FBandColor);
    context.HeaderBrush = SolidBrush(FHeaderColor);
    context.GroupNodeBrush = SolidBrush(FGroupNodeColor);
    context.ColorBrush = SolidBrush(Color());
    // A system brush belongs to Windows and is not deleted, which is why release does not list it.
    context.BtnShadowBrush = GetSysColorBrush(COLOR_BTNSHADOW);
    context.HighlightBrush = SolidBrush(FHighlightColor);
    context.TreeLineBrush = SolidBrush(FTreeLineColor);
    context.HideSelectionBrush = SolidBrush(FHideSelectionColor);
    context.RowFooterBrush = SolidBrush(FRowFooterColor);
    context.FixedBandLineBrush = SolidBrush(FFixedBandLineColor);
    Integer color = ColorToRGB(Color());
    // With the room reserved, push_back does not allocate and cannot fail between the making of a
    // brush and its being stored for release.
    context.ColumnColors.reserve(context.Info.HeaderCells.size());
    for (const TdxTreeListHeaderInfo& cell : context.Info.HeaderCells) {
      TPaintContext::ColumnColor entry;
      entry.Color = GetColumnColor(cell.Column);
      // Entries stand at the same places as in HeaderCells. A column gets a brush of its own only
      // when its colour differs from the tree's.
      if (ColorToRGB(entry.Color) != color) entry.Brush = SolidBrush(entry.Color);
      context.ColumnColors.push_back(entry);
    }
    // The order matters: DrawIndicator cuts its column out of the clip at the end, so what has to
    // paint in that column comes before it.
    DrawGroupPanelArea();
    DrawBands();
    DrawHeaders();
    DrawNewItemRow();
    DrawIndicator();
    DrawFooter();
    DrawNodes();
  } catch (...) {
    release();
    throw;
  }
  release();
}

void TCustomdxTreeList::DrawGroupPanelArea() {
  TPaintContext& p = *FPaint;
  if (IsRectEmpty(&p.Info.GroupPanelRect) || !RectVisible(p.DC, &p.Info.GroupPanelRect)) return;
  DrawGroupPanel(p.Canvas, p.Info.GroupPanelRect, p.HeaderBrush);
}

namespace {
// The flat joint of a header button: which of its edges it shares with
// neighbours in its band row.
Integer FlatJointOf(const TdxTreeListHeaderInfo& cell) {
  // Bit 1 stands for a neighbour on the left and bit 2 for one on the right. Three cells in a row
  // get 2, 3 and 1, and a cell alone in its row gets 0.
  if (cell.FirstInRow && cell.LastInRow) return 0;
  if (cell.FirstInRow) return 2;
  if (cell.LastInRow) return 1;
  return 3;
}
}  // namespace

// Runs a custom-draw event with the canvas clip cut to the button's visible
// part when the button is scrolled partly away.
void TCustomdxTreeList::WithButtonClip(const TRect& rect, const TRect& clip, const std::function<void()>& event) {
  TPaintContext& p = *FPaint;
  // A button that is fully visible needs no clip, which saves the region work in the common case.
  if (rect == clip) {
    event();
    return;
  }
  HRGN saved = CreateRectRgn(0, 0, 0, 0);
  bool had = GetClipRgn(p.DC, saved) == 1;
  // Narrows the present clip instead of replacing it, so the event cannot paint outside the area
  // that was already being painted.
  IntersectClipRect(p.DC, clip.Left, clip.Top, clip.Right, clip.Bottom);
  auto restore = [&] {
    SelectClipRgn(p.DC, had ? saved : nullptr);
    DeleteObject(saved);
  };
  try {
    event();
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// Drawing goes straight to the DC, so after the font changes the handle is taken from the canvas
// again and the text colour is set on it directly.
void TCustomdxTreeList::UsePaintFont(TFont* font) {
  TPaintContext& p = *FPaint;
  p.Canvas->Font()->Assign(font);
  p.DC = p.Canvas->Handle();
  SetTextColor(p.DC, ColorToRGB(font->Color()));
}

// Lets the event draw the button itself (done) or change its colour, then draws the rest in the
// usual way. The canvas font is kept in FSpareFont and put back on both ways out, so a font set
// for one button does not reach the next.
void TCustomdxTreeList::CustomDrawButton(const TRect& rect, const TRect& clip, TColor baseColor, HBRUSH& brush,
                                         const std::function<void(TColor& color, bool& done)>& event,
                                         const std::function<void()>& draw) {
  TPaintContext& p = *FPaint;
  FSpareFont->Assign(p.Canvas->Font());
  TColor color = baseColor;
  bool done = false;
  try {
    WithButtonClip(rect, clip, [&] { event(color, done); });
    p.DC = p.Canvas->Handle();
    // brush refers to the caller's local variable, which draw reads, so the new colour takes
    // effect there. The handle belongs to the canvas brush and is not deleted here.
    if (!done && color != baseColor) {
      p.Canvas->Brush()->SetColor(color);
      brush = p.Canvas->Brush()->Handle();
    }
    if (!done) draw();
  } catch (...) {
    UsePaintFont(FSpareFont);
    throw;
  }
  UsePaintFont(FSpareFont);
}

void TCustomdxTreeList::DrawBands() {
  TPaintContext& p = *FPaint;
  const TdxTreeListViewInfo& info = p.Info;
  const bool flat = FMetrics.Flat;
  if (!IsRectEmpty(&info.BandIndicatorRect) && RectVisible(p.DC, &info.BandIndicatorRect))
    DrawButton(p.DC, info.BandIndicatorRect, p.BandBrush, flat, FBandButtonDown, 0);
  if (IsRectEmpty(&info.BandsRect) || !RectVisible(p.DC, &info.BandsRect) || info.Bands.empty()) return;
  UsePaintFont(FBandFont);
  for (const TdxTreeListBandInfo& band : info.Bands) {
    String caption = GetVisibleBandCaption(band.Index);
    TAlignment alignment = GetVisibleBandAlignment(band.Index);
    // A copy for this band: a colour chosen by the event must not replace the shared BandBrush,
    // which Paint deletes.
    HBRUSH brush = p.BandBrush;
    // Captures by reference, so it draws with the caption, alignment and brush as they stand after
    // the event.
    auto draw = [&] {
      DrawHeaderBuffered(p.DC, band.Rect, band.ClipRect, brush, FWorkBitmap, caption, flat,
                         FBandPressedDown && FPressedBand == band.Index, GetBandRowCountValue() > 1, alignment, csNone,
                         nullptr, 0);
    };
    if (!IsCustomDrawBand()) {
      draw();
      continue;
    }
    CustomDrawButton(
        band.Rect, band.ClipRect, FBandColor, brush,
        [&](TColor& color, bool& done) {
          DoCustomDrawBand(band.Index, p.Canvas, band.Rect, caption, color, p.Canvas->Font(), alignment, done);
        },
        draw);
  }
  // The fixed bands' separator stripes run over the band and header panels.
  Integer bottom = info.ClientRect.Top + FMetrics.GroupPanelHeight + FMetrics.BandHeight + FMetrics.HeaderPanelHeight;
  if (GetLeftFixedBandIndex() >= 0) {
    // The stripe takes the last pixels of the fixed band itself: with a right edge at 200 and a
    // line width of 2 it covers 198 to 200.
    TRect stripe{info.FixedLeftRect.Right - FFixedBandLineWidth, info.FixedLeftRect.Top, info.FixedLeftRect.Right,
                 bottom};
    if (!IsRectEmpty(&stripe) && RectVisible(p.DC, &stripe)) FillRect(p.DC, &stripe, p.FixedBandLineBrush);
  }
  // When one band is fixed on both sides, the left stripe alone is drawn.
  if (GetRightFixedBandIndex() >= 0 && GetRightFixedBandIndex() != GetLeftFixedBandIndex()) {
    TRect stripe{info.FixedRightRect.Left, info.FixedRightRect.Top, info.FixedRightRect.Left + FFixedBandLineWidth,
                 bottom};
    if (!IsRectEmpty(&stripe) && RectVisible(p.DC, &stripe)) FillRect(p.DC, &stripe, p.FixedBandLineBrush);
  }
}

void TCustomdxTreeList::DrawHeaders() {
  TPaintContext& p = *FPaint;
  const TdxTreeListViewInfo& info = p.Info;
  const bool flat = FMetrics.Flat;
  if (!IsRectEmpty(&info.HeaderIndicatorRect) && RectVisible(p.DC, &info.HeaderIndicatorRect))
    DrawButton(p.DC, info.HeaderIndicatorRect, p.HeaderBrush, flat, FHeaderButtonDown, 0);
  if (IsRectEmpty(&info.HeadersRect) || !RectVisible(p.DC, &info.HeadersRect)) return;
  // A band without columns (a grid whose dataset closed) is filled all the same.
  if (!info.HeaderCells.empty()) UsePaintFont(FHeaderFont);
  for (const TdxTreeListHeaderInfo& cell : info.HeaderCells) {
    TAlignment alignment = GetHeaderAlignment(cell.Column);
    TBitmap* glyph = HasHeaderGlyph(cell.Column) ? GetHeaderGlyph(cell.Column) : nullptr;
    String caption = GetHeaderCaption(cell.Column);
    TdxTreeListColumnSort sorted = GetColumnSorted(cell.Column);
    bool pressed = FColumnPressedDown && FPressedColumn == cell.Column;
    bool multiLine = cell.LineCount >= 2 || FMetrics.HeaderLineCount >= 2;
    // A copy again, so that an event's colour stays with this one header cell.
    HBRUSH brush = p.HeaderBrush;
    auto draw = [&] {
      DrawHeaderBuffered(p.DC, cell.Rect, cell.ClipRect, brush, FWorkBitmap, caption, flat, pressed, multiLine,
                         alignment, sorted, glyph, FlatJointOf(cell));
    };
    if (IsCustomDrawColumnHeader(cell.Column)) {
      CustomDrawButton(
          cell.Rect, cell.ClipRect, FHeaderColor, brush,
          [&](TColor& color, bool& done) {
            DoCustomDrawColumnHeader(cell.Column, p.Canvas, cell.Rect, caption, color, p.Canvas->Font(), alignment,
                                     sorted, done);
          },
          draw);
    } else {
      draw();
    }
    if (!IsRectEmpty(&cell.ExtRect)) {
      // The space below a header is cut to the visible part sideways only, so that it does not run
      // over a fixed band.
      TRect below{std::max(cell.ExtRect.Left, cell.ClipRect.Left), cell.ExtRect.Top,
                  std::min(cell.ExtRect.Right, cell.ClipRect.Right), cell.ExtRect.Bottom};
      if (!IsRectEmpty(&below)) FillRect(p.DC, &below, p.BtnShadowBrush);
    }
  }
  for (const TdxTreeListEmptyBandInfo& band : info.EmptyBands)
    if (!IsRectEmpty(&band.Rect)) FillRect(p.DC, &band.Rect, p.BtnShadowBrush);
}

void TCustomdxTreeList::DrawNewItemRow() {
  TPaintContext& p = *FPaint;
  const TdxTreeListViewInfo& info = p.Info;
  const TRect& row = info.NewItemRowRect;
  if (IsRectEmpty(&row) || !RectVisible(p.DC, &row)) return;
  const bool flat = FMetrics.Flat;
  const Integer T = row.Top, H = FDefaultRowHeight;
  // grid is the grid as such and g the inner lines between cells. With grid alone, just the line
  // at the right end of the content is drawn.
  const bool grid = FShowGrid, g = FShowGrid && FShowPreviewGrid;
  const TRect& rows = info.RowsRect;
  const Integer fixedLeft = GetLeftFixedBandIndex(), fixedRight = GetRightFixedBandIndex();
  const bool hasFixedLeft = fixedLeft >= 0, hasFixedRight = fixedRight >= 0;
  const Integer scrollShift = hasFixedLeft ? 0 : FLeftCoord;
  const Integer bandsWidth = GetBandsTotalWidth();

  // The strip along the bottom of the row is as wide as the bands and scrolls with them. With
  // rows.Left 12, FLeftCoord 30 and bands of 500 it runs from -18 to 482, and the clip below cuts
  // it to the row area. A fixed band pins the edge on its side.
  TRect strip{rows.Left - FLeftCoord, row.Bottom - FMetrics.NewItemRowGap, rows.Left + bandsWidth - FLeftCoord,
              row.Bottom};
  if (hasFixedLeft) strip.Left = rows.Left;
  if (hasFixedRight) strip.Right = std::min(strip.Right, rows.Right);
  BeginClip(TRect{rows.Left, T, rows.Right, row.Bottom});
  try {
    DrawButtonFrame(p.DC, strip, p.HeaderBrush, flat, false, 0);
  } catch (...) {
    EndClip();
    throw;
  }
  EndClip();
  if (FMetrics.IndicatorWidth > 0) {
    TRect cell{row.Left, T, row.Left + FMetrics.IndicatorWidth, row.Bottom};
    DrawIndicatorButton(p.DC, cell, cell, p.HeaderBrush, FWorkBitmap, flat, 3);
  }

  // Cells need a clip only when the bands are wider than the row area and something is fixed or
  // scrolled. The scrolling part is what lies between the fixed bands.
  const bool scrollClipping = (hasFixedLeft || hasFixedRight || FLeftCoord != 0) && bandsWidth > rows.Width();
  TRect scroll{rows.Left, T, rows.Right, T + H};
  if (hasFixedLeft) scroll.Left = info.FixedLeftRect.Right;
  if (hasFixedRight) scroll.Right = info.FixedRightRect.Left;
  auto insideScroll = [&](Integer x) { return x >= scroll.Left && x <= scroll.Right; };
  UsePaintFont(Font());
  const bool focusInside = IsFocusInside() || (FState == tlsEditing && FInplaceEdit && FInplaceEdit->IsFocused());
  const bool focused = IsNewItemRowFocused();
  const bool rowSelect = IsRowSelect(), multiSelect = IsMultiSelect();
  const bool invertSelect = (FOptionsEx & tlxInvertSelect) != 0;
  const Integer focusedColumn = GetAbsoluteColumnIndex(FocusedColumn());
  const Integer lastBand = GetVisibleBandCount() - 1;
  const Integer beforeFixedRight = hasFixedRight ? fixedRight - 1 : -1;
  p.Segments.clear();
  try {
    for (size_t c = 0; c < info.HeaderCells.size(); c++) {
      const TdxTreeListHeaderInfo& cell = info.HeaderCells[c];
      bool fixedCell = cell.Band == fixedLeft || cell.Band == fixedRight;
      // Fixed cells are drawn without the clip and the others inside it. It is begun only when not
      // active, so neighbouring scrolled cells share one.
      if (scrollClipping) {
        if (fixedCell) EndClip();
        else if (!p.ClipActive) BeginClip(scroll);
      }
      TRect r{cell.Rect.Left, T, cell.Rect.Right, T + H - (g ? 1 : 0)};
      // The last cell next to a fixed band's border gets no vertical grid line, so it keeps its
      // full width.
      bool edgeOfFixed = cell.LastInRow && (cell.Band == fixedLeft || cell.Band == beforeFixedRight);
      if (g) {
        // Gives up one pixel for the vertical line added further down.
        if (!edgeOfFixed) r.Right--;
      } else if (grid && cell.LastInRow && cell.Band == lastBand) {
        r.Right--;
      }
      bool isFocusedColumn = cell.Column == focusedColumn;
      // Row selection, or multi-selection without inversion, marks the whole row. Otherwise the
      // focused cell alone is marked, and tlxInvertSelect turns that round: with the focus in
      // column 2, columns 0, 1 and 3 are marked and 2 is not.
      bool selected = focused && (rowSelect || (multiSelect && !invertSelect) || (isFocusedColumn && !invertSelect) ||
                                  (!isFocusedColumn && invertSelect));
      TColor back, text;
      HBRUSH brush;
      ChooseRowColors(FFocusedNode, selected, focusInside, false, false, 0, static_cast<Integer>(c), back, text, brush);
      SetBkColor(p.DC, ColorToRGB(back));
      SetTextColor(p.DC, ColorToRGB(text));
      DrawCell(p.Canvas, r, FWorkBitmap, FFocusedNode, cell.Column, -1, selected, false, back, brush, cell.MultiLine,
               2, cell.FirstOfAll, cell.LastOfAll);
      p.DC = p.Canvas->Handle();
      if (selected && !rowSelect && !invertSelect && isFocusedColumn) DrawFocusFrame(r, focusInside);
      if (g) {
        // The segments are drawn together after the clip has ended, so they have to be cut to the
        // scrolling part here; otherwise they would run across the fixed bands.
        Integer x1 = r.Left, x2 = r.Right;
        if (p.ClipActive) {
          x1 = std::max(x1, scroll.Left);
          x2 = std::min(x2, scroll.Right);
        }
        if (x1 < x2) AddGridSegment(x1, r.Bottom, x2, r.Bottom);
        if (!edgeOfFixed && !(p.ClipActive && !insideScroll(r.Right)))
          AddGridSegment(r.Right, r.Top, r.Right, r.Bottom + 1);
      }
    }
    // With row or inverted selection the focus frame goes around the whole row instead of one
    // cell. It moves with the scrolling unless a left band is fixed, and it stops at the row area
    // when a right band is fixed.
    if (focused && (rowSelect || invertSelect) &&
        ((focusInside && !IsHideFocusRect()) || (!focusInside && !FHideFocusRect))) {
      Integer s = grid ? 1 : 0;
      TRect r{rows.Left, T, rows.Left + bandsWidth - s, T + H - (g ? 1 : 0)};
      OffsetRect(&r, -scrollShift, 0);
      if (hasFixedRight) r.Right = std::min<Integer>(r.Right, rows.Right - s);
      DrawFocusFrame(r, focusInside);
    }
    if (grid) AddGridSegment(info.ContentRight, T, info.ContentRight, T + H);
  } catch (...) {
    // The clip must end on this way out too, or the rest of the DC's use would stay confined to
    // the scrolling part.
    EndClip();
    p.Segments.clear();
    throw;
  }
  EndClip();
  for (const TdxTreeListEmptyBandInfo& band : info.EmptyBands) {
    TRect r{band.Rect.Left, T, band.Rect.Right, T + H};
    // An empty band gets its right grid line only if that edge is really visible and does not lie
    // at a fixed band's border. The fill then leaves that pixel free.
    if (g && band.Index != fixedLeft && band.Index != beforeFixedRight && insideScroll(r.Right) &&
        insideScroll(r.Right - 1) && !band.ClippedRight) {
      AddGridSegment(r.Right - 1, T, r.Right - 1, T + H);
      r.Right--;
    }
    if (!IsRectEmpty(&r)) FillRect(p.DC, &r, p.ColorBrush);
  }
  if (grid) DrawGridSegments(GetGridLineColor());
  p.Segments.clear();
}

void TCustomdxTreeList::DrawIndicator() {
  TPaintContext& p = *FPaint;
  const TdxTreeListViewInfo& info = p.Info;
  const TRect& indicator = info.IndicatorRect;
  if (IsRectEmpty(&indicator) || !RectVisible(p.DC, &indicator) || info.Rows.empty()) return;
  // Rows end at the footer when there is one. A row at 180 with height 20 above a footer at 190
  // gets an indicator from 180 to 190.
  Integer footerTop = IsRectEmpty(&info.FooterRect) ? info.RowsRect.Bottom : info.FooterRect.Top;
  Integer y = info.RowsRect.Top;
  for (const TdxTreeListRowInfo& row : info.Rows) {
    TRect cell{indicator.Left, y, indicator.Right, std::min(y + row.Height, footerTop)};
    if (RectVisible(p.DC, &cell))
      DrawIndicatorButton(p.DC, cell, cell, p.HeaderBrush, FWorkBitmap, FMetrics.Flat, row.IndicatorImage);
    // Advances for skipped rows as well, since the next row's top follows from it.
    y += row.Height;
  }
  // Nothing later in the paint covers the indicator column.
  ExcludeClipRect(p.DC, indicator.Left, indicator.Top, indicator.Right, indicator.Bottom);
}

void TCustomdxTreeList::DrawFooter() {
  TPaintContext& p = *FPaint;
  const TdxTreeListViewInfo& info = p.Info;
  if (IsRectEmpty(&info.FooterRect) || !RectVisible(p.DC, &info.FooterRect)) return;
  const bool flat = FMetrics.Flat;
  const TRect& rows = info.RowsRect;
  const Integer fixedLeft = GetLeftFixedBandIndex(), fixedRight = GetRightFixedBandIndex();
  const bool hasFixedLeft = fixedLeft >= 0, hasFixedRight = fixedRight >= 0;
  const Integer bandsWidth = GetBandsTotalWidth();
  TRect frame = info.FooterRect;
  // The frame is two pixels thick in the raised look and one in the flat look. Where content
  // continues beyond an edge, the frame is pushed out by that much, so its border falls outside
  // and does not suggest that the content ends there.
  Integer out = flat ? 1 : 2;
  if (!hasFixedLeft && FLeftCoord != 0) frame.Left -= out;
  if (!hasFixedRight && frame.Right < rows.Left + bandsWidth - FLeftCoord) frame.Right += out;
  if (!flat) {
    FrameRect(p.DC, &frame, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&frame, -1, -1);
    // Moves the left edge back after the inset, so the raised edge starts in the column of the
    // outer frame.
    frame.Left--;
    DrawEdge(p.DC, &frame, BDR_RAISEDINNER, BF_RECT);
  } else {
    DrawEdge(p.DC, &frame, BDR_SUNKENOUTER, BF_TOP);
    frame.Top++;
    DrawEdge(p.DC, &frame, BDR_RAISEDINNER, BF_RECT);
  }
  InflateRect(&frame, -1, -1);
  FillRect(p.DC, &frame, p.HeaderBrush);
  const bool scrollClipping = (hasFixedLeft || hasFixedRight || FLeftCoord != 0) && bandsWidth > rows.Width();
  // Scrolled content may begin left of the row area, but the clip does not reach beyond the
  // indicator: with rows.Left 12, FLeftCoord 30 and the indicator at 0 it starts at 0. A fixed
  // band then replaces the bound on its side.
  TRect scroll{std::max<Integer>(rows.Left - FLeftCoord, info.IndicatorRect.Left), frame.Top, rows.Right,
               frame.Bottom};
  if (hasFixedLeft) scroll.Left = info.FixedLeftRect.Right;
  if (hasFixedRight) scroll.Right = info.FixedRightRect.Left;
  UsePaintFont(Font());
  const Integer lastBand = GetVisibleBandCount() - 1;
  const Integer lineHeight = FMetrics.LineHeight;
  try {
    for (const TdxTreeListHeaderInfo& cell : info.HeaderCells) {
      bool fixedCell = cell.Band == fixedLeft || cell.Band == fixedRight;
      if (scrollClipping) {
        if (fixedCell) EndClip();
        else if (!p.ClipActive) BeginClip(scroll);
      }
      // Footer cells stack in lines as the headers do. With a line height of 18, Row 1 and
      // LineCount 2, the cell runs from 18 to 54 below the frame's top.
      TRect r{cell.Rect.Left, frame.Top + lineHeight * cell.Row, cell.Rect.Right,
              frame.Top + lineHeight * (cell.Row + cell.LineCount)};
      if (cell.Band == 0 && r.Left + (hasFixedLeft ? 0 : FLeftCoord) < rows.Left) r.Left = rows.Left;
      InflateRect(&r, -1, -1);
      if (cell.FirstOfAll) r.Left++;
      if (cell.LastInRow && cell.Band == lastBand) r.Right -= 2;
      // Skips columns without a footer cell. The clip has been switched already, so the next cell
      // finds it in the right state.
      if (IsRectEmpty(&r) || !IsExistFooterCell(cell.Column)) continue;
      DrawEdge(p.DC, &r, BDR_SUNKENOUTER, BF_RECT);
      InflateRect(&r, -1, -1);
      SetBkColor(p.DC, ColorToRGB(FHeaderColor));
      SetTextColor(p.DC, ColorToRGB(Font()->Color()));
      DrawCell(p.Canvas, r, FWorkBitmap, nullptr, cell.Column, -1, false, false, FHeaderColor, p.HeaderBrush,
               cell.LineCount > 1, 1, cell.FirstOfAll, cell.LastOfAll);
      // The cell was drawn through the canvas, so its handle is read again before the next direct
      // GDI call.
      p.DC = p.Canvas->Handle();
    }
  } catch (...) {
    EndClip();
    throw;
  }
  EndClip();
}

// ---------------------------------------------------------------------------
// Window procedure and mouse modes.

void TCustomdxTreeList::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_MOUSEMOVE:
      // While a header or band is dragged, the move goes to the drag alone and the inherited
      // handling is left out.
      if (FState == tlsColumnDragging || FState == tlsBandDragging) {
        TPoint point{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
        if (FState == tlsBandDragging) DragBandMove(point);
        else DragHeaderMove(point);
        return;
      }
      break;
    case WM_KEYDOWN:
      // Keys during an automatic drag: Escape cancels it, and the numeric pad's plus and minus
      // open or close the node under the mouse, so that a drop target can be reached without
      // letting go. The message still goes on to the inherited procedure.
      if (Dragging() && DragMode() == dmAutomatic) {
        if (message.WParam == VK_ESCAPE) {
          EndDrag(false);
        } else if (message.WParam == VK_ADD || message.WParam == VK_SUBTRACT) {
          TPoint point{};
          // A key message carries no mouse position, so the cursor is asked for and converted from
          // screen to client coordinates.
          GetCursorPos(&point);
          point = ScreenToClient(point);
          if (TdxTreeListNode* node = GetNodeAt(point.X, point.Y)) {
            if (message.WParam == VK_ADD && node->HasChildren() && !node->Expanded()) node->Expand(false);
            if (message.WParam == VK_SUBTRACT && node->HasChildren() && node->Expanded()) node->Collapse(false);
          }
        }
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // The tree decides itself when a drag begins: the platform's automatic
      // drag start in the inherited procedure is bypassed.
      if (!ComponentState().Contains(csDesigning) && !Dragging() && DragMode() == dmAutomatic) {
        // Since the inherited procedure is skipped, two of its duties are done here: messages
        // meant for a child control without a window are handed over, and csLButtonDown is set.
        // Dispatch then calls the message handlers directly.
        if (IsControlMouseMsg(message)) return;
        SetControlState(ControlState() + TControlState{csLButtonDown});
        Dispatch(message);
        return;
      }
      break;
  }
  TCustomdxContainer::WndProc(message);
}

void TCustomdxTreeList::CancelMode() {
  switch (FState) {
    case tlsColumnSizing:
    case tlsBandSizing:
    case tlsBandPanelSizing:
    case tlsHeaderPanelSizing:
    case tlsRowSizing:
      // Drawing the line a second time erases it. This has to happen before FState changes,
      // because the state decides which line is drawn and in tlsNormal there is none.
      DrawSizingLine();
      FState = tlsNormal;
      ::SetCursor(Screen->Cursors(Cursor()));
      break;
    case tlsBandPressed:
      FState = tlsNormal;
      // Cleared before UpdateBands, which repaints at once and would otherwise still show the band
      // as pressed.
      FPressedBand = -1;
      UpdateBands();
      break;
    case tlsBandDragging:
      EndBandDrag(false);
      break;
    case tlsColumnPressed:
      FState = tlsNormal;
      FPressedColumn = -1;
      UpdateHeaders();
      break;
    case tlsColumnDragging:
      EndColumnDrag(false);
      break;
    case tlsBandButtonPressed:
      FState = tlsNormal;
      FBandButtonDown = false;
      UpdateBandIndicator();
      break;
    case tlsHeaderButtonPressed:
      FState = tlsNormal;
      FHeaderButtonDown = false;
      UpdateHeaderIndicator();
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Area repaint helpers.

namespace {
// Computes the layout afresh and invalidates one rectangle of it, chosen by a member pointer.
// Without a window handle it does nothing, so that asking for a repaint does not create the
// window.
void UpdateArea(TCustomdxTreeList* tree, TRect TdxTreeListViewInfo::*area, bool update) {
  if (!tree->HandleAllocated()) return;
  TdxTreeListViewInfo info;
  tree->CalcRectInfo(info);
  TRect r = info.*area;
  ::InvalidateRect(tree->Handle(), &r, FALSE);
  // Paints immediately instead of waiting for the message queue, so a pressed button shows at
  // once.
  if (update) UpdateWindow(tree->Handle());
}
}  // namespace

void TCustomdxTreeList::UpdateBands() { UpdateArea(this, &TdxTreeListViewInfo::BandsRect, true); }
void TCustomdxTreeList::UpdateBandIndicator() { UpdateArea(this, &TdxTreeListViewInfo::BandIndicatorRect, true); }
void TCustomdxTreeList::UpdateHeaders() { UpdateArea(this, &TdxTreeListViewInfo::HeadersRect, true); }
void TCustomdxTreeList::UpdateHeaderIndicator() { UpdateArea(this, &TdxTreeListViewInfo::HeaderIndicatorRect, true); }
// Left for the next regular paint, unlike the header and band areas above.
void TCustomdxTreeList::InvalidateNewItemRow() { UpdateArea(this, &TdxTreeListViewInfo::NewItemRowRect, false); }

// ---------------------------------------------------------------------------
// Feedback.

void TCustomdxTreeList::DrawDropArrows(bool hideDragImage) {
  // The call is a toggle: the first one saves the screen and draws the arrows, the next one puts
  // the pixels back. The rectangle is fixed when they appear, so they are erased in the right
  // place even if FDropPoint has moved since.
  if (!FArrowsShown) {
    TRect box = FMetrics.DragArrowRect;
    OffsetRect(&box, FDropPoint.X - box.Left, FDropPoint.Y - box.Top);
    FArrowsRect = box;
  }
  const TRect& box = FArrowsRect;
  bool imageHidden = false;
  // A drag image over the arrows would be saved with the background and come back as a ghost, so
  // it is hidden during the copy, but only when the two overlap.
  if (hideDragImage && FDragImage && FDragImage->Dragging()) {
    TRect image = FDragImage->ImageRect(), overlap;
    if (!IsRectEmpty(&image) && IntersectRect(&overlap, &image, &box)) {
      FDragImage->HideDragImage();
      imageHidden = true;
    }
  }
  // The outlines reach one pixel beyond the box at its bottom, so the saved
  // pixels take that row and column too.
  Integer w = box.Width() + 1, h = box.Height() + 1;
  HDC screen = GetDC(nullptr);
  // This bitmap holds the covered pixels from one call to the next, so its contents must stay
  // untouched as long as FArrowsShown is set.
  TBitmap* saved = dxTLUnit().Bitmaps[0];
  if (!FArrowsShown) {
    EnsureBitmapSize(saved, w, h);
    BitBlt(saved->Canvas()->Handle(), 0, 0, w, h, screen, box.Left, box.Top, SRCCOPY);
    Integer l = box.Left, t = box.Top, b = box.Bottom;
    // Two arrows point at each other, each 11 pixels wide: for a box from 0 to 40 the tips are at
    // 8 and 31, both 5 pixels from the left.
    TPoint down[7] = {{l + 5, t + 8}, {l, t + 3}, {l + 3, t + 3}, {l + 3, t}, {l + 7, t}, {l + 7, t + 3}, {l + 10, t + 3}};
    TPoint up[7] = {{l + 5, b - 9}, {l + 10, b - 4}, {l + 7, b - 4}, {l + 7, b}, {l + 3, b}, {l + 3, b - 4}, {l, b - 4}};
    HBRUSH brush = SolidBrush(FArrowsColor);
    HGDIOBJ oldBrush = SelectObject(screen, brush);
    HGDIOBJ oldPen = SelectObject(screen, GetStockObject(BLACK_PEN));
    Polygon(screen, down, 7);
    Polygon(screen, up, 7);
    // The old objects go back first, because GDI must not delete a brush that is still selected.
    SelectObject(screen, oldPen);
    SelectObject(screen, oldBrush);
    DeleteObject(brush);
    FArrowsShown = true;
  } else {
    BitBlt(screen, box.Left, box.Top, w, h, saved->Canvas()->Handle(), 0, 0, SRCCOPY);
    FArrowsShown = false;
  }
  ReleaseDC(nullptr, screen);
  // Only an image hidden by this call is shown again, which keeps hiding and showing in pairs.
  if (imageHidden) FDragImage->ShowDragImage();
}

// Draws the line or, called again with the same FState and FSizingPos, removes it. Whoever changes
// either of them has to erase the old line first.
void TCustomdxTreeList::DrawSizingLine() {
  if (!HandleAllocated()) return;
  TdxTreeListViewInfo info;
  CalcRectInfo(info);
  HDC dc = GetDC(Handle());
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  // With a black pen this mode inverts the pixels below, so a second pass restores them exactly
  // and no background has to be saved.
  int oldRop = SetROP2(dc, R2_NOTXORPEN);
  auto line = [dc](Integer x1, Integer y1, Integer x2, Integer y2) {
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
  };
  const TRect& rows = info.RowsRect;
  // Columns and bands are sized with a vertical line from the top of their panel, panels and rows
  // with a horizontal one. The line is two pixels thick except for columns and rows.
  if (FState == tlsColumnSizing || FState == tlsBandSizing) {
    Integer top = rows.Top;
    if (FState == tlsBandSizing) top = FShowBands ? info.BandsRect.Top : info.HeadersRect.Top;
    else if (FShowHeader) top = info.HeadersRect.Top;
    line(FSizingPos, top, FSizingPos, rows.Bottom);
    if (FState == tlsBandSizing) line(FSizingPos + 1, top, FSizingPos + 1, rows.Bottom);
  } else if (IsSizingState(FState)) {
    Integer left = FState == tlsRowSizing && FShowIndicator ? info.IndicatorRect.Left : rows.Left;
    line(left, FSizingPos, rows.Right, FSizingPos);
    if (FState != tlsRowSizing) line(left, FSizingPos + 1, rows.Right, FSizingPos + 1);
  }
  SetROP2(dc, oldRop);
  SelectObject(dc, oldPen);
  ReleaseDC(Handle(), dc);
}

// Calls nest through FDragFeedbackLock, and just the outermost one touches the screen. If Paint
// runs inside another hide, the lock goes from 1 to 2 and back, and nothing is drawn in between.
void TCustomdxTreeList::HideDragFeedback() {
  if (FDragFeedbackLock++ > 0) return;
  if (IsSizingState(FState)) DrawSizingLine();
  if (FDragImage && FDragImage->Dragging()) FDragImage->HideDragImage();
  // Remembers that the arrows were up, so that ShowDragFeedback does not bring up arrows that were
  // not there before.
  FArrowsHidden = IsDragState(FState) && FArrowsShown;
  if (FArrowsHidden) DrawDropArrows(false);
  if (FNodeDragImage && FNodeDragImage->Dragging()) FNodeDragImage->HideDragImage();
}

// Ends one level of hiding; a call without a matching hide is ignored. FState should be the same
// as at the hide, since it decides what is drawn again.
void TCustomdxTreeList::ShowDragFeedback() {
  if (FDragFeedbackLock == 0 || --FDragFeedbackLock > 0) return;
  if (IsSizingState(FState)) DrawSizingLine();
  // The arrows come back before the drag images do, so the saved background holds no image and
  // there is none to hide.
  if (FArrowsHidden && IsDragState(FState) && !FArrowsShown) DrawDropArrows(false);
  FArrowsHidden = false;
  if (FDragImage && FDragImage->Dragging()) FDragImage->ShowDragImage();
  if (FNodeDragImage && FNodeDragImage->Dragging()) FNodeDragImage->ShowDragImage();
}
