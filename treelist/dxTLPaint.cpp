// The paint cycle of the tree list, its window procedure, the end of mouse
// modes, and the transient feedback (drop arrows and sizing line).
#include "treelist/dxTL.h"

#include "platform/Forms.h"
#include "platform/WinApi.h"
#include "treelist/dxUtils.h"

#include <algorithm>

namespace {

bool IsSizingState(TdxTreeListState state) {
  return state == tlsColumnSizing || state == tlsBandSizing || state == tlsBandPanelSizing ||
         state == tlsHeaderPanelSizing || state == tlsRowSizing;
}

bool IsDragState(TdxTreeListState state) { return state == tlsColumnDragging || state == tlsBandDragging; }

HBRUSH SolidBrush(TColor color) { return CreateSolidBrush(ColorToRGB(color)); }

void DeleteBrush(HBRUSH& brush) {
  if (brush) DeleteObject(brush);
  brush = nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Paint cycle.

void TCustomdxTreeList::Paint() {
  HideDragFeedback();
  TPaintContext context;
  // Everything the paint made goes, also when a step fails.
  auto release = [&] {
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
    CalcViewInfo(context.Info);
    FWorkBitmap = new TBitmap();
    FPaint = &context;
    context.BandBrush = SolidBrush(FBandColor);
    context.HeaderBrush = SolidBrush(FHeaderColor);
    context.GroupNodeBrush = SolidBrush(FGroupNodeColor);
    context.ColorBrush = SolidBrush(Color());
    context.BtnShadowBrush = GetSysColorBrush(COLOR_BTNSHADOW);
    context.HighlightBrush = SolidBrush(FHighlightColor);
    context.TreeLineBrush = SolidBrush(FTreeLineColor);
    context.HideSelectionBrush = SolidBrush(FHideSelectionColor);
    context.RowFooterBrush = SolidBrush(FRowFooterColor);
    context.FixedBandLineBrush = SolidBrush(FFixedBandLineColor);
    Integer color = ColorToRGB(Color());
    context.ColumnColors.reserve(context.Info.HeaderCells.size());
    for (const TdxTreeListHeaderInfo& cell : context.Info.HeaderCells) {
      TPaintContext::ColumnColor entry;
      entry.Color = GetColumnColor(cell.Column);
      if (ColorToRGB(entry.Color) != color) entry.Brush = SolidBrush(entry.Color);
      context.ColumnColors.push_back(entry);
    }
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

void TCustomdxTreeList::DrawBands() {}
void TCustomdxTreeList::DrawHeaders() {}
void TCustomdxTreeList::DrawNewItemRow() {}
void TCustomdxTreeList::DrawIndicator() {}
void TCustomdxTreeList::DrawFooter() {}
void TCustomdxTreeList::DrawNodes() {}

// ---------------------------------------------------------------------------
// Window procedure and mouse modes.

void TCustomdxTreeList::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_MOUSEMOVE:
      if (FState == tlsColumnDragging || FState == tlsBandDragging) {
        TPoint point{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
        if (FState == tlsBandDragging) DragBandMove(point);
        else DragHeaderMove(point);
        return;
      }
      break;
    case WM_KEYDOWN:
      if (Dragging() && DragMode() == dmAutomatic) {
        if (message.WParam == VK_ESCAPE) {
          EndDrag(false);
        } else if (message.WParam == VK_ADD || message.WParam == VK_SUBTRACT) {
          TPoint point{};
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
        if (IsControlMouseMsg(message)) return;
        SetControlState(ControlState() + TControlState{csLButtonDown});
        Dispatch(message);
        return;
      }
      break;
    case CM_SYSCOLORCHANGE:
      InitExpandButtonBitmaps();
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
      DrawSizingLine();
      FState = tlsNormal;
      ::SetCursor(Screen->Cursors(Cursor()));
      break;
    case tlsBandPressed:
      FState = tlsNormal;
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

void TCustomdxTreeList::EndBandDrag(bool accept) {
  FState = tlsNormal;
  if (FArrowsShown) DrawDropArrows(false);
}

void TCustomdxTreeList::EndColumnDrag(bool accept) {
  FState = tlsNormal;
  if (FArrowsShown) DrawDropArrows(false);
}

// ---------------------------------------------------------------------------
// Area repaint helpers.

namespace {
void UpdateArea(TCustomdxTreeList* tree, TRect TdxTreeListViewInfo::*area, bool update) {
  if (!tree->HandleAllocated()) return;
  TdxTreeListViewInfo info;
  tree->CalcRectInfo(info);
  TRect r = info.*area;
  ::InvalidateRect(tree->Handle(), &r, FALSE);
  if (update) UpdateWindow(tree->Handle());
}
}  // namespace

void TCustomdxTreeList::UpdateBands() { UpdateArea(this, &TdxTreeListViewInfo::BandsRect, true); }
void TCustomdxTreeList::UpdateBandIndicator() { UpdateArea(this, &TdxTreeListViewInfo::BandIndicatorRect, true); }
void TCustomdxTreeList::UpdateHeaders() { UpdateArea(this, &TdxTreeListViewInfo::HeadersRect, true); }
void TCustomdxTreeList::UpdateHeaderIndicator() { UpdateArea(this, &TdxTreeListViewInfo::HeaderIndicatorRect, true); }
void TCustomdxTreeList::InvalidateNewItemRow() { UpdateArea(this, &TdxTreeListViewInfo::NewItemRowRect, false); }

// ---------------------------------------------------------------------------
// Feedback.

void TCustomdxTreeList::DrawDropArrows(bool hideDragImage) {
  if (!FArrowsShown) {
    TRect box = FMetrics.DragArrowRect;
    OffsetRect(&box, FDropPoint.X - box.Left, FDropPoint.Y - box.Top);
    FArrowsRect = box;
  }
  const TRect& box = FArrowsRect;
  bool imageHidden = false;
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
  TBitmap* saved = dxTLUnit().Bitmaps[0];
  if (!FArrowsShown) {
    EnsureBitmapSize(saved, w, h);
    BitBlt(saved->Canvas()->Handle(), 0, 0, w, h, screen, box.Left, box.Top, SRCCOPY);
    Integer l = box.Left, t = box.Top, b = box.Bottom;
    TPoint down[7] = {{l + 5, t + 8}, {l, t + 3}, {l + 3, t + 3}, {l + 3, t}, {l + 7, t}, {l + 7, t + 3}, {l + 10, t + 3}};
    TPoint up[7] = {{l + 5, b - 9}, {l + 10, b - 4}, {l + 7, b - 4}, {l + 7, b}, {l + 3, b}, {l + 3, b - 4}, {l, b - 4}};
    HBRUSH brush = SolidBrush(FArrowsColor);
    HGDIOBJ oldBrush = SelectObject(screen, brush);
    HGDIOBJ oldPen = SelectObject(screen, GetStockObject(BLACK_PEN));
    Polygon(screen, down, 7);
    Polygon(screen, up, 7);
    SelectObject(screen, oldPen);
    SelectObject(screen, oldBrush);
    DeleteObject(brush);
    FArrowsShown = true;
  } else {
    BitBlt(screen, box.Left, box.Top, w, h, saved->Canvas()->Handle(), 0, 0, SRCCOPY);
    FArrowsShown = false;
  }
  ReleaseDC(nullptr, screen);
  if (imageHidden) FDragImage->ShowDragImage();
}

void TCustomdxTreeList::DrawSizingLine() {
  if (!HandleAllocated()) return;
  TdxTreeListViewInfo info;
  CalcRectInfo(info);
  HDC dc = GetDC(Handle());
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  int oldRop = SetROP2(dc, R2_NOTXORPEN);
  auto line = [dc](Integer x1, Integer y1, Integer x2, Integer y2) {
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
  };
  const TRect& rows = info.RowsRect;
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

void TCustomdxTreeList::HideDragFeedback() {
  if (FDragFeedbackLock++ > 0) return;
  if (IsSizingState(FState)) DrawSizingLine();
  if (FDragImage && FDragImage->Dragging()) FDragImage->HideDragImage();
  FArrowsHidden = IsDragState(FState) && FArrowsShown;
  if (FArrowsHidden) DrawDropArrows(false);
  if (FNodeDragImage && FNodeDragImage->Dragging()) FNodeDragImage->HideDragImage();
}

void TCustomdxTreeList::ShowDragFeedback() {
  if (FDragFeedbackLock == 0 || --FDragFeedbackLock > 0) return;
  if (IsSizingState(FState)) DrawSizingLine();
  if (FArrowsHidden && IsDragState(FState) && !FArrowsShown) DrawDropArrows(false);
  FArrowsHidden = false;
  if (FDragImage && FDragImage->Dragging()) FDragImage->ShowDragImage();
  if (FNodeDragImage && FNodeDragImage->Dragging()) FNodeDragImage->ShowDragImage();
}
