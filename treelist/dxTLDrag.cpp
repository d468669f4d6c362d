// Dragging headers and bands: the drag images, the start, the move step with
// its drop arrows, cursor and horizontal auto-scroll, the drop place and the
// end of the drag.
#include "treelist/dxTL.h"

#include "platform/ComCtrls.h"
#include "platform/Forms.h"
#include "platform/WinApi.h"
#include "treelist/dxUtils.h"

#include <algorithm>

namespace {

// Stands for no drop place; CalcDropPosition returns it and its callers test for it by equality.
constexpr TPoint kNoArrows{-100, -100};
constexpr Integer kAutoScrollZone = 12;
constexpr Integer kAutoScrollStep = 32;
// The delete cursor shifts the image left, clear of the cursor's cross.
constexpr Integer kDeleteCursorOffset = 32;

void HorzAutoScrollTimerProc(HWND window, UINT, UINT_PTR, DWORD) {
  // The timer belongs to a window, so the tree is looked up on each tick. If the window no longer
  // leads to a tree, the timer ends itself.
  auto* tree = dynamic_cast<TCustomdxTreeList*>(FindControl(window));
  if (tree) tree->HorzAutoScrollStep();
  else {
    KillTimer(window, 1);
    dxTLUnit().ScrollTimerID = -1;
  }
}

// The lower bound wins when the range is inverted: ClampInt(5, 10, 3) gives 10, where std::clamp
// would be undefined.
Integer ClampInt(Integer v, Integer low, Integer high) { return std::max(low, std::min(v, high)); }

bool IsOverForm(TForm* form, TPoint screen) {
  if (!form || !form->HandleAllocated() || !IsWindowVisible(form->Handle())) return false;
  TRect r{};
  GetWindowRect(form->Handle(), &r);
  return PtInRect(&r, screen);
}

}  // namespace

// ---------------------------------------------------------------------------
// Drag images.

void TCustomdxTreeList::AddDragImage(TBitmap* bitmap) {
  // The first bitmap fixes the size of the list, so an old list has to be released with
  // FreeDragImage before an image of another size is added.
  if (!FDragImage) FDragImage = new TDragImageList(nullptr, bitmap->Width(), bitmap->Height());
  FDragImage->AddMasked(bitmap, clNone);
}

void TCustomdxTreeList::FreeDragImage() {
  if (!FDragImage) return;
  FDragImage->EndDrag();
  delete FDragImage;
  FDragImage = nullptr;
}

void TCustomdxTreeList::CreateBandDragImage(Integer band) {
  // A hidden band has no visible index and so no display width; its own width is used instead.
  Integer visible = GetVisibleBandIndex(band);
  Integer w = visible >= 0 ? GetBandDisplayWidth(visible) : GetBandWidth(band);
  if (band == 0) w += GetGroupIndentWidth();
  w = std::max<Integer>(1, std::min<Integer>(w, GetSystemMetrics(SM_CXSCREEN)));
  Integer h = std::max<Integer>(1, FMetrics.BandHeight);
  TBitmap bitmap;
  bitmap.SetWidth(w);
  bitmap.SetHeight(h);
  TCanvas* canvas = bitmap.Canvas();
  canvas->Font()->Assign(FBandFont);
  canvas->Brush()->SetColor(FBandColor);
  bool multiLine = FMetrics.BandRowCount > 1;
  DrawHeaderButton(canvas->Handle(), TRect{0, 0, w, h}, canvas->Brush()->Handle(), GetBandCaption(band),
                   FMetrics.Flat, false, multiLine, GetBandAlignment(band), csNone, nullptr, 0);
  AddDragImage(&bitmap);
}

void TCustomdxTreeList::CreateHeaderDragImage(Integer column) {
  // -1 means no cell was found: a hidden column, or a tree without a window, falls back to the
  // column's width, and a width below 1 to 20.
  Integer w = -1;
  if (HandleAllocated()) {
    TdxTreeListViewInfo info;
    CalcViewInfo(info);
    for (const TdxTreeListHeaderInfo& cell : info.HeaderCells)
      if (cell.Column == column) w = cell.Rect.Width();
  }
  if (w < 0) w = GetColumnWidth(column);
  if (w < 1) w = 20;
  w = std::min<Integer>(w, GetSystemMetrics(SM_CXSCREEN));
  Integer h = std::max<Integer>(1, FMetrics.HeaderRowHeight);
  TBitmap bitmap;
  bitmap.SetWidth(w);
  bitmap.SetHeight(h);
  TCanvas* canvas = bitmap.Canvas();
  canvas->Font()->Assign(FHeaderFont);
  canvas->Brush()->SetColor(FHeaderColor);
  TBitmap* glyph = HasHeaderGlyph(column) ? GetHeaderGlyph(column) : nullptr;
  DrawHeaderButton(canvas->Handle(), TRect{0, 0, w, h}, canvas->Brush()->Handle(), GetHeaderCaption(column),
                   FMetrics.Flat, false, FMetrics.HeaderLineCount > 1, GetHeaderAlignment(column),
                   GetColumnSorted(column), glyph, 0);
  AddDragImage(&bitmap);
}

void TCustomdxTreeList::CreateNodeDragImage(TdxTreeListNode* node, Integer column) {
  if (!node) return;
  if (column < 0) column = 0;
  String text = GetNodeDragText(node, column);
  Integer textWidth = GetDragNodeImageWidth();
  // 20 pixels stay blank on the left and three focus frames take 3 on each side: a text width of
  // 100 gives a bitmap 126 wide, whose rectangle shrinks from 20..126 to 23..123. The images drawn
  // below take their share of those 100.
  Integer w = textWidth + 6 + 20, h = FMetrics.LineHeight + 6;
  TBitmap bitmap;
  bitmap.SetWidth(w);
  bitmap.SetHeight(h);
  TCanvas* canvas = bitmap.Canvas();
  canvas->Font()->Assign(Font());
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(TRect{0, 0, w, h});
  HDC dc = canvas->Handle();
  TRect r{20, 0, w, h};
  for (int i = 0; i < 3; i++) {
    DrawFocusRect(dc, &r);
    InflateRect(&r, -1, -1);
  }
  Integer state = GetNodeStateIndex(node);
  if (state != -1 && FStateImages) {
    DrawCenteredImage(canvas, TRect{r.Left, r.Top, r.Left + FMetrics.StateImageWidth, r.Bottom}, FStateImages, state);
    r.Left += FMetrics.StateImageWidth;
  }
  Integer image = GetNodeImageIndex(node);
  if (image != -1 && FImages) {
    DrawCenteredImage(canvas, TRect{r.Left, r.Top, r.Left + FMetrics.ImageWidth, r.Bottom}, FImages, image);
    r.Left += FMetrics.ImageWidth;
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColorToRGB(Font()->Color()));
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r,
           DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX | DT_EXPANDTABS);
  AddDragImage(&bitmap);
}

void TCustomdxTreeList::PrepareDropArrows(bool isBand) {
  Integer rowHeight = isBand ? FMetrics.BandHeight : FMetrics.HeaderRowHeight;
  // The arrows reach 9 pixels above and below the row: a row 20 high gives 11 by 38.
  // CalcDropPosition subtracts the same 9, and 5 to centre the width of 11 on an edge, so these
  // numbers must change together.
  FMetrics.DragArrowRect = TRect{0, 0, 11, rowHeight + 18};
  EnsureBitmapSize(dxTLUnit().Bitmaps[0], 12, rowHeight + 19);
}

// ---------------------------------------------------------------------------
// Start.

void TCustomdxTreeList::DoStartBandDragging(Integer band) { BeginItemDrag(true, band); }
void TCustomdxTreeList::DoStartHeaderDragging(Integer column) { BeginItemDrag(false, column); }

// The caller must have set FDragBand or FDragColumn, which the move and end steps read; item only
// selects the picture here. The old image is freed first, or AddDragImage would append to its list
// and image 0 would still be the old one. FState is what the list boxes and the scroll timer take
// as a running drag.
void TCustomdxTreeList::BeginItemDrag(bool isBand, Integer item) {
  if (Application) Application->CancelHint();
  PrepareDropArrows(isBand);
  FreeDragImage();
  if (isBand) CreateBandDragImage(item);
  else CreateHeaderDragImage(item);
  FDragImage->SetDragImage(0, FDragImage->Width() / 2, FDragImage->Height() / 2);
  if (FArrowsShown) DrawDropArrows(false);
  FDropPoint = kNoArrows;
  FDropTargetFlag = 0;
  TPoint cursor{};
  GetCursorPos(&cursor);
  FDragImage->BeginDrag(nullptr, cursor.X, cursor.Y);
  FState = isBand ? tlsBandDragging : tlsColumnDragging;
  // The form shows the page the item would go to: bands first, headers last.
  bool shown = isBand ? FCustomizingBandsList != nullptr : FCustomizingBandsList && FCustomizingHeadersList;
  if (FCustomizingForm && shown)
    if (auto* pages = dynamic_cast<TPageControl*>(FCustomizingForm->FindComponent("PageControl")))
      pages->SetActivePageIndex(isBand ? 0 : pages->PageCount() - 1);
}

// ---------------------------------------------------------------------------
// Move step.

void TCustomdxTreeList::DragBandMove(TPoint) { DragMoveStep(true); }
void TCustomdxTreeList::DragHeaderMove(TPoint) { DragMoveStep(false); }

void TCustomdxTreeList::DragMoveStep(bool isBand) {
  // Each step stops the timer and starts it again at the end if the pointer is in a scroll zone. A
  // pointer held still there sends no further moves, so the scrolling goes on.
  StopHorzAutoScroll();
  if (!HandleAllocated()) return;
  TPoint screen{};
  GetCursorPos(&screen);
  TPoint client = ScreenToClient(screen);
  TdxTreeListViewInfo info;
  CalcViewInfo(info);

  Integer source = isBand ? FDragBand : FDragColumn;
  // A hidden item has no place of its own, which -1 tells CalcDropPosition; source still names it,
  // as the rules for moving between bands need its home band.
  Integer dragged = isBand ? GetVisibleBandIndex(FDragBand) : (IsColumnInLayout(FDragColumn) ? FDragColumn : -1);
  TPoint arrows = screen;
  CalcDropPosition(arrows, nullptr, isBand, dragged, source);
  // DrawDropArrows is given no place, so it is called once while FDropPoint still holds the old
  // one and again after the new one is stored. If the place is the same, nothing is redrawn.
  if (arrows != FDropPoint) {
    if (FArrowsShown) DrawDropArrows(true);
    FDropPoint = arrows;
    if (FDropPoint != kNoArrows) DrawDropArrows(true);
  }

  const TRect& panel = isBand ? info.BandsRect : info.HeadersRect;
  bool inStrip = client.X >= info.ClientRect.Left && client.X < info.ClientRect.Right && client.Y >= panel.Top &&
                 client.Y < panel.Bottom;
  // The delete cursor doubles as a refusal: it is the default outside the strip,
  // DragOverCustomizingForm may replace it, and accept starts from the outcome.
  TCursor cursor = inStrip ? Cursor() : crdxTLDelete;
  DragOverCustomizingForm(screen, cursor);
  bool accept = cursor != crdxTLDelete;
  if (isBand) DoDragOverBand(client, FDragBand, accept);
  else DoDragOverHeader(client, FDragColumn, accept);
  // An accepted drop keeps the drag cursor the customizing form asked for.
  if (!accept) cursor = crdxTLDelete;
  else if (cursor == crdxTLDelete) cursor = Cursor();
  // FreeDragImage clears this pointer, so a drag that ended during the calls above leaves nothing
  // to move.
  if (!FDragImage) return;
  if (FDragImage->DragCursor() != cursor) {
    FDragImage->HideDragImage();
    FDragImage->SetDragCursor(static_cast<Smallint>(cursor));
    FDragImage->ShowDragImage();
  }
  Integer offset = cursor == crdxTLDelete ? kDeleteCursorOffset : 0;
  // With an image 100 wide the hot spot is at 50 and the image starts 50 left of the cursor. Under
  // the delete cursor the hot spot is (100 - 32) / 2 = 34 and the point moves 32 left, so the
  // image starts 66 left of it.
  TPoint hotSpot{(FDragImage->Width() - offset) / 2, FDragImage->Height() / 2};
  TPoint at{screen.X - offset, screen.Y};
  if (FDragImage->Dragging() && FDragImage->GetHotSpot() != hotSpot) {
    // The hot spot is fixed by SetDragImage, so a new one needs the drag ended and begun again;
    // otherwise a move is enough.
    FDragImage->EndDrag();
    FDragImage->SetDragImage(0, hotSpot.X, hotSpot.Y);
    FDragImage->BeginDrag(nullptr, at.X, at.Y);
  } else if (FDragImage->Dragging()) {
    FDragImage->DragMove(at.X, at.Y);
  } else {
    FDragImage->BeginDrag(nullptr, at.X, at.Y);
  }

  if (IsOverForm(FCustomizingForm, screen)) return;
  Integer left = panel.Left, right = panel.Right;
  // Fixed bands do not scroll, so the zones begin at their inner edges. With edges at 100 and 500,
  // x 101 to 111 scrolls left and 489 to 500 scrolls right; the left zone wins if they overlap.
  if (info.FixedLeftEntry >= 0) left = info.FixedLeftRect.Right;
  if (info.FixedRightEntry >= 0) right = info.FixedRightRect.Left;
  if (client.X > left && client.X < left + kAutoScrollZone) StartHorzAutoScroll(true);
  else if (client.X > right - kAutoScrollZone && client.X <= right) StartHorzAutoScroll(false);
}

bool TCustomdxTreeList::DragOverCustomizingForm(TPoint point, TCursor& cursor) {
  if (!IsOverForm(FCustomizingForm, point)) return false;
  // Over the form an item can be dropped unless it is barred from customizing. A column is also
  // refused when no band is visible or when it is the last one shown. A return of false leaves the
  // cursor as it was.
  cursor = crDrag;
  if (FState == tlsColumnDragging) {
    bool inLayout = IsColumnInLayout(FDragColumn);
    if (IsColumnDisableCustomizing(FDragColumn) || GetVisibleBandCount() == 0 ||
        (inLayout && GetVisibleColumnCount() <= 1))
      cursor = crdxTLDelete;
  } else if (FState == tlsBandDragging && IsBandDisableCustomizing(FDragBand)) {
    cursor = crdxTLDelete;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Horizontal auto-scroll.

void TCustomdxTreeList::StartHorzAutoScroll(bool left) {
  if (!HandleAllocated()) return;
  dxTLUnit().HorzScrollLeft = left;
  // Setting timer 1 again on the same window replaces the running one. Its ID is kept in
  // dxTLUnit(), where the timer procedure, a free function, can clear it.
  dxTLUnit().ScrollTimerID = static_cast<Integer>(SetTimer(Handle(), 1, 100, HorzAutoScrollTimerProc));
}

void TCustomdxTreeList::StopHorzAutoScroll() {
  if (dxTLUnit().ScrollTimerID == -1) return;
  if (HandleAllocated()) KillTimer(Handle(), 1);
  dxTLUnit().ScrollTimerID = -1;
}

void TCustomdxTreeList::HorzAutoScrollStep() {
  bool dragging = FState == tlsColumnDragging || FState == tlsBandDragging || FState == tlsNodeDragging ||
                  FDropTargetFlag != 0;
  // A tick that finds no drag running stops the timer, so scrolling does not outlast the drag.
  if (!dragging) {
    StopHorzAutoScroll();
    return;
  }
  if (dxTLUnit().HorzScrollLeft) {
    if (FLeftCoord >= 1) SetLeftCoord(FLeftCoord - kAutoScrollStep);
  } else if (FLeftCoord < GetScrollableBandsWidth() - GetScrollAreaWidth()) {
    SetLeftCoord(FLeftCoord + kAutoScrollStep);
  }
  if (HandleAllocated()) UpdateWindow(Handle());
}

// ---------------------------------------------------------------------------
// Drop place.

void TCustomdxTreeList::CalcDropPosition(TPoint& point, void* drop, bool isBand, Integer draggedIndex,
                                         Integer sourceIndex) {
  // point comes in as the cursor and leaves as the place of the arrows, both in screen
  // coordinates. drop is untyped: it must point to an Integer for bands and to a TdxHeaderPosInfo
  // for headers, or be null when only the arrows are wanted, as in DragMoveStep.
  TPoint screen = point;
  point = kNoArrows;
  Integer* bandDrop = isBand ? static_cast<Integer*>(drop) : nullptr;
  TdxHeaderPosInfo* headerDrop = isBand ? nullptr : static_cast<TdxHeaderPosInfo*>(drop);
  if (bandDrop) *bandDrop = -1;
  if (headerDrop) *headerDrop = TdxHeaderPosInfo{};
  if (!HandleAllocated() || IsOverForm(FCustomizingForm, screen)) return;
  TdxTreeListViewInfo info;
  CalcViewInfo(info);
  TPoint p = ScreenToClient(screen);
  TPoint arrow = kNoArrows;
  auto toScreen = [&] {
    if (arrow != kNoArrows) point = ClientToScreen(arrow);
  };

  if (isBand) {
    const TRect& bands = info.BandsRect;
    if (p.Y < bands.Top || p.Y >= bands.Bottom) return;
    // -2 means the pointer is in the strip but the band would not move, and EndBandDrag leaves it
    // alone. -1, set above for a point outside the strip or over the customizing form, lets it
    // hide the band.
    Integer target = -2;
    if (info.Bands.empty()) {
      target = 0;
      arrow = TPoint{bands.Left - 5, bands.Top - 9};
    } else {
      const Integer fixedLeft = GetLeftFixedBandIndex(), fixedRight = GetRightFixedBandIndex();
      const TdxTreeListBandInfo* found = nullptr;
      bool before = false;
      for (const TdxTreeListBandInfo& b : info.Bands)
        if (p.X >= b.ClipRect.Left && p.X < b.ClipRect.Right) {
          found = &b;
          break;
        }
      bool noChange = false;
      if (found) {
        Integer i = found->Index;
        before = p.X <= (found->Rect.Left + found->Rect.Right) / 2;
        // Dropping a band beside itself changes nothing: with band 2 dragged, that is band 2, the
        // left half of 3 and the right half of 1. Nor does a band go before the left fixed one or
        // after the right fixed one.
        noChange = i == draggedIndex || (draggedIndex >= 0 && i == draggedIndex + 1 && before) ||
                   (draggedIndex >= 0 && i == draggedIndex - 1 && !before) || (i == fixedLeft && before) ||
                   (i == fixedRight && !before);
      } else {
        const TdxTreeListBandInfo& last = info.Bands.back();
        if (p.X >= last.Rect.Right && last.Index != draggedIndex && last.Index != fixedRight) {
          found = &last;
          before = false;
        }
      }
      if (found && !noChange) {
        Integer i = found->Index;
        target = i;
        // The target is counted as if the dragged band had already left its place: band 1 dropped
        // before band 3 goes to 2 and after it to 3, while a hidden band dropped after band 3 goes
        // to 4.
        if (before && draggedIndex >= 0 && draggedIndex < i) target--;
        if (!before && (draggedIndex < 0 || draggedIndex > i)) target++;
        Integer x = (before ? found->ClipRect.Left : found->ClipRect.Right) - 5;
        arrow = TPoint{ClampInt(x, bands.Left - 5, bands.Right), found->Rect.Top - 9};
      }
    }
    if (bandDrop) *bandDrop = target;
    if (target >= 0) toScreen();
    return;
  }

  // Header drop place.
  const TRect& headers = info.HeadersRect;
  if (info.Bands.empty() || p.Y < headers.Top || p.Y >= headers.Bottom) return;
  // Within the strip the default is no change, so a point that matches nothing below does not hide
  // the column.
  TdxHeaderPosInfo pos{-1, -1, -1, dxhpNoChange};
  auto finish = [&] {
    if (headerDrop) *headerDrop = pos;
    toScreen();
  };
  Integer sourceBand = GetVisibleBandIndex(GetColumnBandIndex(sourceIndex));
  bool sourceOwn = sourceBand >= 0 && GetVisibleBandOnlyOwnColumns(sourceBand);
  // Moves within the column's own band pass. Between bands, neither the one it leaves nor the one
  // it enters may be limited to its own columns.
  auto refuses = [&](Integer band) {
    return band != sourceBand && (sourceOwn || GetVisibleBandOnlyOwnColumns(band));
  };
  const TdxTreeListHeaderInfo* dragged = nullptr;
  if (draggedIndex >= 0)
    for (const TdxTreeListHeaderInfo& cell : info.HeaderCells)
      if (cell.Column == draggedIndex) dragged = &cell;
  auto inCell = [](const TdxTreeListHeaderInfo& c, TPoint q) {
    return q.X >= c.ClipRect.Left && q.X < c.ClipRect.Right && q.Y >= c.ClipRect.Top && q.Y < c.ClipRect.Bottom;
  };
  // The cell is the target: the place corrected for the dragged column leaving its own.
  auto target = [&](const TdxTreeListHeaderInfo& cell, bool before) {
    // Position 0 dragged over position 2 of the same row gives 1 before the cell and 2 after it;
    // from another row it gives 2 and 3.
    bool sameRow = dragged && dragged->Band == cell.Band && dragged->Row == cell.Row;
    Integer position = cell.Col;
    if (before) {
      if (sameRow && dragged->Col < cell.Col) position--;
    } else if (!(sameRow && dragged->Col <= cell.Col)) {
      position++;
    }
    pos = TdxHeaderPosInfo{cell.Band, cell.Row, position, dxhpMove};
    Integer x = (before ? cell.ClipRect.Left : cell.ClipRect.Right) - 5;
    arrow = TPoint{ClampInt(x, headers.Left - 5, headers.Right), cell.Rect.Top - 9};
  };
  auto unchanged = [&](const TdxTreeListHeaderInfo& cell) {
    pos = TdxHeaderPosInfo{cell.Band, cell.Row, cell.Col, dxhpNoChange};
  };

  // Over a cell.
  for (const TdxTreeListHeaderInfo& cell : info.HeaderCells) {
    if (!inCell(cell, p)) continue;
    bool before = p.X <= (cell.Rect.Left + cell.Rect.Right) / 2;
    bool neighbour = dragged && dragged->Band == cell.Band && dragged->Row == cell.Row &&
                     ((cell.Col == dragged->Col + 1 && before) || (cell.Col == dragged->Col - 1 && !before));
    if (refuses(cell.Band) || cell.Column == draggedIndex || neighbour) unchanged(cell);
    else target(cell, before);
    finish();
    return;
  }
  // Right of the bands: after the cell at the bands' right edge, or the last one.
  const TdxTreeListBandInfo& lastBand = info.Bands.back();
  if (p.X >= lastBand.ClipRect.Right) {
    if (info.HeaderCells.empty()) {
      finish();
      return;
    }
    // One pixel inside, because the right edge of a cell is exclusive.
    TPoint edge{lastBand.ClipRect.Right - 1, p.Y};
    const TdxTreeListHeaderInfo* cell = &info.HeaderCells.back();
    for (auto it = info.HeaderCells.rbegin(); it != info.HeaderCells.rend(); ++it)
      if (inCell(*it, edge)) {
        cell = &*it;
        break;
      }
    // The last cell taken for want of one at the edge must pass the refusal too.
    if (refuses(cell->Band)) unchanged(*cell);
    else if (cell->Column == draggedIndex) unchanged(*cell);
    else target(*cell, false);
    finish();
    return;
  }
  // Below a cell: into the band row beneath it.
  for (auto it = info.HeaderCells.rbegin(); it != info.HeaderCells.rend(); ++it) {
    const TdxTreeListHeaderInfo& cell = *it;
    // No cell contained the point, so here a cell need only span its x. The list is searched from
    // the end, and the arrows go one header row below the top of the cell found.
    if (refuses(cell.Band) || p.X < cell.ClipRect.Left || p.X >= cell.ClipRect.Right) continue;
    pos = TdxHeaderPosInfo{cell.Band, cell.Row + 1, cell.Col, dxhpMove};
    arrow = TPoint{ClampInt(cell.ClipRect.Left - 5, cell.Rect.Left - 5, cell.Rect.Right),
                   cell.Rect.Top + FMetrics.HeaderRowHeight - 9};
    finish();
    return;
  }
  // A band without columns.
  for (const TdxTreeListBandInfo& band : info.Bands) {
    // Reached when no permitted cell spans the x; the column then becomes the first in the band's
    // first row.
    if (refuses(band.Index) || p.X < band.ClipRect.Left || p.X >= band.ClipRect.Right) continue;
    pos = TdxHeaderPosInfo{band.Index, 0, 0, dxhpMove};
    arrow = TPoint{ClampInt(band.ClipRect.Left - 5, headers.Left - 5, headers.Right), band.Rect.Bottom - 9};
    break;
  }
  finish();
}

// ---------------------------------------------------------------------------
// End.

bool TCustomdxTreeList::FinishItemDrag(bool isBand, bool accept, Integer& item, TPoint& screen) {
  StopHorzAutoScroll();
  // The cleanup runs for a cancelled drag too, with the state already normal so that calls made
  // from it see no drag. item takes the index before the field is reset to -1. On a return of
  // false there is nothing to drop and screen is not set.
  FState = tlsNormal;
  FreeDragImage();
  if (FArrowsShown) DrawDropArrows(false);
  Integer& dragged = isBand ? FDragBand : FDragColumn;
  item = dragged;
  dragged = -1;
  if (isBand) {
    FPressedBand = -1;
    UpdateBands();
  } else {
    FPressedColumn = -1;
    UpdateHeaders();
  }
  if (!accept || item < 0 || !HandleAllocated()) return false;
  GetCursorPos(&screen);
  return true;
}

void TCustomdxTreeList::EndBandDrag(bool accept) {
  Integer band = -1;
  TPoint screen{};
  if (!FinishItemDrag(true, accept, band, screen)) return;
  Integer dragged = GetVisibleBandIndex(band);
  bool hidden = IsBandHidden(band);
  Integer target = -1;
  TPoint arrows = screen;
  // The place is worked out anew from the cursor, by the same rules that placed the arrows. ok is
  // tested before the layout changes, so a refused drop leaves the band where it was.
  CalcDropPosition(arrows, &target, true, hidden ? -1 : dragged, band);
  bool ok = true;
  DoDragEndBand(ScreenToClient(screen), band, target, ok);
  if (!ok) return;
  if (hidden) {
    if (IsCustomizing() && target >= 0) ShowBand(band, target);
  } else if (target == -1 || target == -2 || target == dragged) {
    // Pulling a band off the strip hides it while customizing; -2 and the band's own place do
    // nothing.
    if ((IsCustomizing() || IsExtCustomizing()) && target == -1 && !IsBandDisableCustomizing(band)) HideBand(band);
  } else if (target >= 0) {
    // MoveBand is given the visible index, whereas ShowBand and HideBand are given the band's own.
    MoveBand(dragged, target);
  }
}

void TCustomdxTreeList::EndColumnDrag(bool accept) {
  Integer column = -1;
  TPoint screen{};
  if (!FinishItemDrag(false, accept, column, screen)) return;
  bool inLayout = IsColumnInLayout(column);
  TdxHeaderPosInfo pos;
  TPoint arrows = screen;
  CalcDropPosition(arrows, &pos, false, inLayout ? column : -1, column);
  bool ok = true;
  DoDragEndHeader(ScreenToClient(screen), column, pos, ok);
  if (!ok) return;
  if (!inLayout) {
    // A hidden column needs a real place to come back; over a band that refuses it the kind is
    // dxhpNoChange and it stays hidden.
    if (IsCustomizing() && pos.Kind == dxhpMove) ShowColumnHeader(pos.Band, pos.Row, column, pos.Position);
  } else if (pos.Kind == dxhpNoPlace) {
    // The count check keeps the last visible column in the layout, in line with the delete cursor
    // that DragOverCustomizingForm shows for it.
    if ((IsCustomizing() || IsExtCustomizing()) && !IsColumnDisableCustomizing(column) &&
        GetVisibleColumnCount() >= 2)
      HideColumnHeader(column);
  } else if (pos.Kind == dxhpMove) {
    MoveColumnHeader(column, pos.Band, pos.Row, pos.Position);
  }
}
