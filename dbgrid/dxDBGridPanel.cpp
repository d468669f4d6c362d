// The group panel above the headers: grouped columns as header buttons in a
// staircase, headers dragged onto it to group, buttons dragged off it to
// ungroup, and its slide in and out of view.
#include "dbgrid/dxDBGrid.h"

#include "platform/Forms.h"
#include "platform/WinApi.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr Integer kGroupButtonLeft = 8;
constexpr Integer kGroupButtonTop = 8;
constexpr Integer kGroupButtonWidth = 100;
// The step is the button width plus a gap of 4: counted from the panel's left edge, level 0 spans
// 8 to 108 and level 1 starts at 112.
constexpr Integer kGroupButtonStep = 104;
// A pressed group button starts dragging past this many pixels.
constexpr Integer kGroupDragThreshold = 5;
// The slide ends after this long, however far it came.
constexpr DWORD kSlideTimeLimit = 400;

}  // namespace

// ---------------------------------------------------------------------------
// Metrics.

Integer TCustomdxDBGrid::GetGroupPanelHeight() {
  if (!FShowGroupPanel) return 0;
  const Integer h = HeaderRowHeight();
  // Each level after the first adds half a header height, and the 16 leaves 8 above the first
  // button and 8 below the last. With h = 20 and three grouped columns this gives 2 * 10 + 20 + 16
  // = 56. With none it still gives 26, enough for the hint.
  return (GroupColumnCount() - 1) * (h / 2) + h + 16;
}

bool TCustomdxDBGrid::GroupPanelContains(TPoint client) {
  TdxTreeListViewInfo info;
  CalcRectInfo(info);
  return !IsRectEmpty(&info.GroupPanelRect) && PtInRect(&info.GroupPanelRect, client);
}

// The level is not checked against the number of grouped columns, because CalcDropPosition also
// asks for the free place after the last button. With h = 20, level 2 lies 216 right of and 28
// below the panel's corner.
TRect TCustomdxDBGrid::GroupButtonRect(Integer level) {
  TdxTreeListViewInfo info;
  CalcRectInfo(info);
  const Integer h = HeaderRowHeight();
  const Integer left = info.GroupPanelRect.Left + kGroupButtonLeft + kGroupButtonStep * level;
  const Integer top = info.GroupPanelRect.Top + kGroupButtonTop + (h / 2) * level;
  return TRect{left, top, left + kGroupButtonWidth, top + h};
}

TdxDBTreeListColumn* TCustomdxDBGrid::GroupColumnAt(Integer x, Integer y) {
  TPoint p{x, y};
  if (!GroupPanelContains(p)) return nullptr;
  // The step is wider than a button, so the rectangles never overlap and at most one level can
  // match. A point between buttons gives null.
  for (Integer level = 0; level < GroupColumnCount(); level++) {
    TRect r = GroupButtonRect(level);
    if (PtInRect(&r, p)) return GroupColumns(level);
  }
  return nullptr;
}

// Counts the buttons whose middle is at or left of x, so the result runs from 0 to
// GroupColumnCount(). With the panel at 0 the middles are 58 and 162, and x = 100 gives 1.
Integer TCustomdxDBGrid::GroupInsertIndex(Integer x) {
  Integer index = 0;
  for (Integer level = 0; level < GroupColumnCount(); level++) {
    TRect r = GroupButtonRect(level);
    if ((r.Left + r.Right) / 2 <= x) index++;
  }
  return index;
}

bool TCustomdxDBGrid::IsCustomizing() { return FGroupButtonDragging || TCustomdxDBTreeListControl::IsCustomizing(); }

// ---------------------------------------------------------------------------
// Painting.

void TCustomdxDBGrid::DrawGroupPanel(TCanvas* canvas, const TRect& rect, HBRUSH) {
  // A handler replaces only the background. The hint or the buttons are still painted over what it
  // drew.
  if (OnBackgroundDrawEvent.Assigned()) {
    OnBackgroundDrawEvent(this, canvas, rect);
  } else {
    canvas->Brush()->SetColor(FGroupPanelColor);
    canvas->FillRect(rect);
  }
  canvas->Font()->Assign(HeaderFont());
  if (FGroupColumns.empty()) {
    canvas->Font()->SetColor(FGroupPanelFontColor);
    HDC dc = canvas->Handle();
    // Without this the text would paint its own background box over whatever was drawn behind it.
    SetBkMode(dc, TRANSPARENT);
    String text = " " + dxDBGridTexts().GroupPanelHint;
    TRect r = rect;
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    return;
  }
  // Each button joined to the next by a line down and across into it.
  canvas->Pen()->SetColor(clWindowFrame);
  for (Integer level = 0; level + 1 < GroupColumnCount(); level++) {
    TRect r = GroupButtonRect(level), next = GroupButtonRect(level + 1);
    // Bottom is exclusive, so y is the button's last pixel row. The lines are drawn before the
    // buttons, which then cover the ends that reach into them.
    const Integer x = (r.Left + r.Right) / 2, y = r.Bottom - 1;
    TPoint line[3] = {TPoint{x, y}, TPoint{x, y + 3}, TPoint{next.Left + 1, y + 3}};
    canvas->Polyline(line, 3);
  }
  canvas->Brush()->SetColor(HeaderColor());
  for (Integer level = 0; level < GroupColumnCount(); level++) {
    TdxDBTreeListColumn* column = GroupColumns(level);
    const Integer index = column->GetIndex();
    TBitmap* glyph = HasHeaderGlyph(index) ? GetHeaderGlyph(index) : nullptr;
    canvas->Font()->Assign(HeaderFont());
    DrawHeaderButton(canvas->Handle(), GroupButtonRect(level), canvas->Brush()->Handle(), GetHeaderCaption(index),
                     Flat(), false, false, GetHeaderAlignment(index), column->Sorted(), glyph, 0);
  }
}

// ---------------------------------------------------------------------------
// Dragging headers onto the panel and buttons off it.

void TCustomdxDBGrid::DoDragOverHeader(TPoint point, Integer column, bool& accept) {
  // The inherited answer stands outside the panel; over the panel it is overruled below.
  TCustomdxDBTreeListControl::DoDragOverHeader(point, column, accept);
  if (!GroupPanelContains(point)) return;
  TdxDBTreeListColumn* c = DBColumns(column);
  // A column that is already grouped only changes its level, so CanGroupColumn is asked for
  // ungrouped ones alone.
  accept = c && (c->GroupIndex() != -1 || CanGroupColumn(c));
}

void TCustomdxDBGrid::CalcDropPosition(TPoint& point, void* drop, bool isBand, Integer draggedIndex,
                                       Integer sourceIndex) {
  // The point comes in and goes out in screen coordinates. Bands cannot be grouped, so they take
  // the inherited path even over the panel.
  if (!isBand && HandleAllocated()) {
    TPoint client = ScreenToClient(point);
    if (GroupPanelContains(client)) {
      // The untyped pointer must be null or point to a TdxHeaderPosInfo. It is reset so that no
      // header position from an earlier call remains while over the panel.
      if (drop) *static_cast<TdxHeaderPosInfo*>(drop) = TdxHeaderPosInfo{};
      TRect r = GroupButtonRect(GroupInsertIndex(client.X));
      point = ClientToScreen(TPoint{r.Left - 5, r.Top - 9});
      return;
    }
  }
  TCustomdxDBTreeListControl::CalcDropPosition(point, drop, isBand, draggedIndex, sourceIndex);
}

// A drop on the panel groups the column or changes its level, a button dropped elsewhere is
// ungrouped, and the rest is left to the inherited method. The column and the pointer's place are
// read before FinishItemDrag ends the drag.
void TCustomdxDBGrid::EndColumnDrag(bool accept) {
  const bool fromPanel = FGroupButtonDragging;
  auto* column = DBColumns(DragColumn());
  TPoint screen{};
  GetCursorPos(&screen);
  const TPoint client = HandleAllocated() ? ScreenToClient(screen) : TPoint{};
  if (accept && column && HandleAllocated() && GroupPanelContains(client)) {
    // Dropped on the panel: grouped at the level of the place, nothing moved.
    FGroupButtonDragging = false;
    Integer item = -1;
    TPoint at{};
    FinishItemDrag(false, accept, item, at);
    Integer level = GroupInsertIndex(client.X);
    // The column's own button still counts in the index, so a move to the right is one too far.
    // With A, B, C grouped, dropping A past C gives 3, which becomes 2.
    if (column->GroupIndex() != -1) {
      if (level > column->GroupIndex()) level--;
      level = std::min(level, GroupColumnCount() - 1);
    }
    bool allow = true;
    DoEndDragGroupColumn(column, level, allow);
    if (allow) column->SetGroupIndex(level);
    return;
  }
  if (!fromPanel || !column || column->GroupIndex() == -1) {
    FGroupButtonDragging = false;
    TCustomdxDBTreeListControl::EndColumnDrag(accept);
    return;
  }
  // A group button dragged off the panel: the column is ungrouped and shows.
  const bool overForm = CustomizingForm() && CustomizingForm()->HandleAllocated() && [&] {
    TRect r{};
    GetWindowRect(CustomizingForm()->Handle(), &r);
    return PtInRect(&r, screen) != 0;
  }();
  Integer item = -1;
  TPoint at{};
  TdxHeaderPosInfo pos;
  TPoint arrows = screen;
  // The header position is worked out while the drag is still on. CalcDropPosition overwrites its
  // point, so it gets a copy and screen stays usable.
  if (accept && HandleAllocated()) CalcDropPosition(arrows, &pos, false, -1, column->GetIndex());
  FinishItemDrag(false, accept, item, at);
  FGroupButtonDragging = false;
  if (!accept) return;
  Updating([&] {
    // Ungrouping comes first, so the loop below also clears this column's sort mark and the header
    // is moved as an ungrouped one.
    column->SetGroupIndex(-1);
    if (CanBufferRecords())
      for (Integer i = 0; i < ColumnCount(); i++)
        if (auto* c = DBColumns(i); c && c->GroupIndex() == -1) c->SetSorted(csNone);
    // A place among the headers wins over the customizing form. The last visible column is never
    // hidden here.
    if (pos.Kind == dxhpMove) MoveColumnHeader(column->GetIndex(), pos.Band, pos.Row, pos.Position);
    else if (overForm && VisibleColumnCount() > 1) column->SetVisible(false);
  });
  if (!column->Visible()) OnHideHeader(this, column);
}

// ---------------------------------------------------------------------------
// Pressing group buttons: a drag after a few pixels, a click sorts.

void TCustomdxDBGrid::MouseMove(TShiftState shift, int x, int y) {
  // The move must exceed 5 pixels on one axis: a press at x = 50 is still a click at 55 and
  // becomes a drag at 56.
  if (FGroupButtonPressed && !FGroupButtonDragging && shift.Contains(ssLeft) &&
      (std::abs(x - FGroupPressPos.X) > kGroupDragThreshold || std::abs(y - FGroupPressPos.Y) > kGroupDragThreshold)) {
    FGroupButtonDragging = true;
    const Integer index = FGroupButtonPressed->GetIndex();
    // Cleared so that the coming MouseUp does not take the end of the drag for a click.
    FGroupButtonPressed = nullptr;
    SetDragColumn(index);
    DoStartHeaderDragging(index);
    return;
  }
  TCustomdxDBTreeListControl::MouseMove(shift, x, y);
}

void TCustomdxDBGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // Taken and cleared at once, so no path out of here, not even an exception, leaves a button
  // pressed.
  TdxDBTreeListColumn* pressed = FGroupButtonPressed;
  FGroupButtonPressed = nullptr;
  if (pressed && button == mbLeft) {
    if (GroupColumnAt(x, y) == pressed && IsAutoSort()) {
      // The Ctrl state must last for this one click only, so the flags are reset after a normal
      // return and after an exception.
      SetHeaderClickFlags(false, shift.Contains(ssCtrl));
      try {
        DoColumnClick(pressed);
      } catch (...) {
        SetHeaderClickFlags(false, false);
        throw;
      }
      SetHeaderClickFlags(false, false);
    }
    return;
  }
  TCustomdxDBTreeListControl::MouseUp(button, shift, x, y);
}

// ---------------------------------------------------------------------------
// The slide.

void TCustomdxDBGrid::SlideGroupPanel(bool showing) {
  // GetGroupPanelHeight gives 0 while the panel is hidden, but the slide needs the full height in
  // both directions, so it is computed here.
  const Integer height = (GroupColumnCount() - 1) * (HeaderRowHeight() / 2) + HeaderRowHeight() + 16;
  TdxTreeListViewInfo info;
  CalcRectInfo(info);
  TRect area = info.RowsRect;
  if (!IsRectEmpty(&info.FooterRect)) area.Bottom = std::min(area.Bottom, info.FooterRect.Top);
  if (height <= 0 || area.Bottom <= area.Top) return;
  Integer step = std::max<Integer>(area.Height() / 256, 1);
  Integer moved = 0, frame = 0;
  const DWORD start = GetTickCount();
  HDC dc = GetDC(Handle());
  HBRUSH strip = CreateSolidBrush(ColorToRGB(showing ? clBtnShadow : Color()));
  try {
    while (moved < height) {
      if (moved >= 20) step++;
      Integer now = step;
      // Once a step exceeds half of what is left, the whole rest moves in one go, so moved lands
      // exactly on height. For height 56 and a first step of 1, the last moves are 6, 7 and 9.
      if (now > height || now > (height - moved) / 2) now = height - moved;
      ScrollWindowEx(Handle(), 0, showing ? now : -now, &area, &area, nullptr, nullptr, SW_INVALIDATE);
      // The uncovered strip: at the top while showing, at the bottom while hiding.
      TRect uncovered = showing ? TRect{area.Left, area.Top, area.Right, area.Top + now}
                                : TRect{area.Left, area.Bottom - now, area.Right, area.Bottom};
      FillRect(dc, &uncovered, strip);
      // The strip is already filled; left invalid, it would be painted again in the middle of the
      // slide.
      ValidateRect(Handle(), &uncovered);
      moved += now;
      GroupPanelFrameDrawn(frame++);
      // Unsigned subtraction keeps the elapsed time right even when the tick count wraps to 0.
      if (GetTickCount() - start >= kSlideTimeLimit) break;
    }
  } catch (...) {
    DeleteObject(strip);
    ReleaseDC(Handle(), dc);
    throw;
  }
  DeleteObject(strip);
  ReleaseDC(Handle(), dc);
}
