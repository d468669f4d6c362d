// Mouse input of the tree list: sizing, pressing headers, bands and corner
// buttons, clicking and selecting nodes, expanding them, and starting the
// editor at once or after the double-click time.
#include "treelist/dxTL.h"

#include "platform/Forms.h"
#include "platform/WinApi.h"

#include <algorithm>
#include <cstdlib>

namespace {

// A press becomes a drag past five pixels either way.
bool PastThreshold(TPoint from, Integer x, Integer y) { return std::abs(x - from.X) > 5 || std::abs(y - from.Y) > 5; }

// MouseMove drags the sizing line and ReleaseMouse commits the new size in just these states, so a
// new sizing state has to be added here as well as in ClampSizingPos and CommitSizing.
bool IsSizing(TdxTreeListState state) {
  return state == tlsColumnSizing || state == tlsBandSizing || state == tlsBandPanelSizing ||
         state == tlsHeaderPanelSizing || state == tlsRowSizing;
}

}  // namespace

// ---------------------------------------------------------------------------
// Press.

void TCustomdxTreeList::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // An unmodified editor closes on any press, before the focus check and the hit test. One with
  // changes is left for the tlsEditing branch below.
  if (FInplaceEdit && !FInplaceEdit->GetModified()) CloseEditor();
  // These flags carry decisions from a press to the later move and release. They are reset before
  // the early returns, so that a press that ends early leaves nothing behind from the previous
  // one.
  FModifierSelecting = FDeselectOnUp = FNewItemRowClicked = false;
  // Stays true when the focus block is skipped. It turns false when this press is what brings the
  // focus here, and such a press must not start the edit timer.
  bool hadFocus = true;
  if (!ComponentState().Contains(csDesigning) && (CanFocus() || !GetParentForm(this))) {
    hadFocus = HandleAllocated() && GetFocus() == Handle();
    if (!hadFocus && HandleAllocated()) ::SetFocus(Handle());
    // The focus did not arrive, so the press is dropped and the mouse capture given back before
    // any state is entered.
    if (!IsFocusInside()) {
      ReleaseCapture();
      return;
    }
  }
  // The field outlives the press: sizing works on the item hit here, and ReleaseMouse compares it
  // with the hit at release to recognise a click.
  FDownHitInfo = GetHitInfo(TPoint{x, y});
  const TdxTreeListHitInfo hit = FDownHitInfo;
  const bool dbl = shift.Contains(ssDouble);
  if (button == mbRight && FState != tlsNormal) CancelMode();
  // True means the press was used up by sizing or a best fit, and the inherited handler is
  // skipped. A pressed header or corner returns false but leaves tlsNormal, so the node branch
  // below passes it by.
  if (button == mbLeft && FState == tlsNormal && StartHeaderMode(hit, dbl, x, y)) return;
  if (FState == tlsNormal && (button == mbLeft || (button == mbRight && IsHitRowContent(hit.HitCode)))) {
    if (hit.HitCode == htNewItemRow) {
      PressNewItemRow(button, hit, hadFocus);
    } else if (hit.HitCode == htExpandButton || (dbl && IsHitRowContent(hit.HitCode))) {
      // The first click of a double click may have started the edit timer. Left running, it would
      // open the editor after the node has been expanded or collapsed.
      KillEditTimer();
      // The expand button toggles the node on any press that gets here, while a double click on
      // row content does so only with FDblClkExpanding.
      if (hit.Node && (FDblClkExpanding || hit.HitCode == htExpandButton)) hit.Node->SetExpanded(!hit.Node->Expanded());
      if (dbl && IsDblClickMode()) DblClick();
      return;
    } else if (IsHitRowContent(hit.HitCode) || hit.HitCode == htIndicator) {
      if (!PressNode(button, shift, hit, hadFocus, x, y)) return;
    }
  } else if (FState == tlsEditing) {
    CloseEditor();
  }
  // Covers double clicks that did not return above, such as those on empty space. The range test
  // depends on the order in which the hit codes are declared.
  if (button == mbLeft && dbl && IsDblClickMode() &&
      (hit.HitCode == htNone || (hit.HitCode >= htExpandButton && hit.HitCode <= htOutside)))
    DblClick();
  if (button == mbMiddle && FState == tlsNormal && HandleAllocated()) MouseScroll();
  TCustomdxContainer::MouseDown(button, shift, x, y);
}

bool TCustomdxTreeList::StartHeaderMode(const TdxTreeListHitInfo& hit, bool dbl, Integer x, Integer y) {
  // FSizingStart keeps the position of the press, so that CommitSizing can tell a real move from a
  // mere click on the edge. FSizingPos follows the pointer and must be set before the line is
  // drawn.
  auto startSizing = [&](TdxTreeListState state, Integer pos) {
    SetState(state);
    FSizingPos = FSizingStart = pos;
    DrawSizingLine();
    return true;
  };
  switch (hit.HitCode) {
    case htBandEdge:
      if (hit.Band == -1) break;
      if (dbl) {
        ApplyBandBestFit(hit.Band);
        return true;
      }
      return startSizing(tlsBandSizing, x);
    case htColumnEdge:
      if (hit.Column == -1) break;
      if (dbl) {
        ApplyColumnBestFit(hit.Column);
        return true;
      }
      return startSizing(tlsColumnSizing, x);
    case htBandPanelEdge: return startSizing(tlsBandPanelSizing, y);
    case htHeaderPanelEdge: return startSizing(tlsHeaderPanelSizing, y);
    case htRowEdge: return startSizing(tlsRowSizing, y);
    // Records the band, its pressed look and the origin for the drag threshold. Whether this is a
    // click or a drag is decided later, in MouseMove or ReleaseMouse.
    case htBand:
      SetState(tlsBandPressed);
      FPressedBand = hit.Band;
      FBandPressedDown = true;
      FDownPos = TPoint{x, y};
      UpdateBands();
      break;
    case htColumnHeader:
      SetState(tlsColumnPressed);
      FPressedColumn = hit.Column;
      FColumnPressedDown = true;
      FDownPos = TPoint{x, y};
      UpdateHeaders();
      break;
    case htBandCorner:
      // With button clicking off the state stays tlsNormal, so the release finds nothing to click.
      if (!IsBandButtonClicking()) break;
      SetState(tlsBandButtonPressed);
      FBandButtonDown = true;
      UpdateBandIndicator();
      break;
    case htHeaderCorner:
      if (!IsHeaderButtonClicking()) break;
      SetState(tlsHeaderButtonPressed);
      FHeaderButtonDown = true;
      UpdateHeaderIndicator();
      break;
    default:
      break;
  }
  return false;
}

void TCustomdxTreeList::PressNewItemRow(TMouseButton button, const TdxTreeListHitInfo& hit, bool hadFocus) {
  // Without a focused node the press just appends one. FNewItemRowClicked stays false, so the
  // release does not take this for a click that opens the editor.
  if (!FFocusedNode) {
    AppendNode();
    return;
  }
  // Both values are read before the focus moves. The timer starts only when the click lands on the
  // cell that already had the focus: with column 2 focused, a click on column 3 moves the focus,
  // and the next click there starts the timer.
  const bool wasFocused = IsNewItemRowFocused();
  const Integer oldColumn = FocusedColumn();
  // Columns in a hit are absolute indexes while the focused column is a visible one, hence the
  // conversion. Bands are the other way round: a hit holds the visible index.
  if (hit.Column >= 0) SetFocusedColumn(GetVisibleColumnIndex(hit.Column));
  SetNewItemRowFocused(true);
  FNewItemRowClicked = true;
  if (button == mbLeft && !IsRowSelect() && hit.Column >= 0 && wasFocused && FocusedColumn() == oldColumn &&
      hadFocus && FState != tlsEditing && !FEditTimerRunning)
    StartEditTimer();
}

// False when the press ends here (a selection with Ctrl or Shift).
bool TCustomdxTreeList::PressNode(TMouseButton button, TShiftState shift, const TdxTreeListHitInfo& hit, bool hadFocus,
                                  Integer x, Integer y) {
  // A right press or one on the indicator leaves the state alone, so moving the mouse afterwards
  // neither drags the node nor scrolls.
  if (button == mbLeft && hit.HitCode != htIndicator) SetState(tlsNodePressed);
  FPressedNode = hit.Node;
  SetNewItemRowFocused(false);
  Integer oldColumn = 0;
  bool ended = false;
  BeginSelectionUpdate();
  try {
    // Saved before the focus moves, because SelectWithModifiers uses it as a range start and the
    // edit check below compares against it.
    FPrevFocusedNode = FFocusedNode;
    oldColumn = FocusedColumn();
    const Integer column = hit.Column >= 0 ? GetVisibleColumnIndex(hit.Column) : oldColumn;
    if (hit.Node) SetFocusedNodeAndColumn(hit.Node, column, true);
    FDownPos = TPoint{x, y};
    if (IsMultiSelect() && FFocusedNode) {
      FRangeSelecting = false;
      const bool ctrl = shift.Contains(ssCtrl), withShift = shift.Contains(ssShift);
      if (ctrl || withShift) {
        // The caller then skips the inherited handler and the edit timer. After a left press on
        // row content the state is still tlsNodePressed, so a drag of the selection can follow.
        ended = true;
        FModifierSelecting = true;
        SelectWithModifiers(ctrl, withShift);
      } else if (!FFocusedNode->Selected()) {
        // A plain press on an unselected node replaces the whole selection at once and makes the
        // node the anchor for later Shift ranges.
        ClearSelection();
        FFocusedNode->SetSelected(true);
        SetSelectionAnchor(FFocusedNode);
      } else if (button != mbRight) {
        // Kept until release, so that several selected nodes can be dragged.
        FDeselectOnUp = true;
      }
    }
  } catch (...) {
    EndSelectionUpdate();
    throw;
  }
  EndSelectionUpdate();
  if (ended) return false;
  if (button == mbLeft && hit.HitCode == htCell && hit.Column >= 0 && !IsRowSelect()) {
    const bool same = FFocusedNode == FPrevFocusedNode;
    // Such a cell opens its editor on the press itself. The pressed state is left first, so that
    // further mouse moves are not taken for a node drag.
    if (IsShowButtonAlways(x, y, same)) {
      SetState(tlsNormal);
      ShowEditorWithMouse(x, y);
    } else if (same && FocusedColumn() == oldColumn && hadFocus && FState != tlsEditing && !FEditTimerRunning) {
      StartEditTimer();
    }
  }
  return true;
}

// Ctrl alone toggles the node and moves the anchor to it. With the anchor on row 2, the previous
// focus on row 5 and a press on row 8, Shift clears the selection and selects from 2 to 8, while
// Ctrl with Shift keeps it and adds from 5 to 8.
void TCustomdxTreeList::SelectWithModifiers(bool ctrl, bool withShift) {
  BeginSelectionUpdate();
  try {
    TdxTreeListNode* node = FFocusedNode;
    if (!withShift) {
      node->SetSelected(!node->Selected());
      SetSelectionAnchor(node);
    } else {
      // Set only when missing, so that repeated Shift presses extend or shrink a range from the
      // same fixed end.
      if (!FSelectionAnchor) SetSelectionAnchor(FPrevFocusedNode);
      TdxTreeListNode* start = FPrevFocusedNode;
      if (!ctrl) {
        ClearSelection();
        start = FSelectionAnchor;
      }
      // There is no start when nothing was focused before and, for Shift alone, no anchor exists
      // either. The node is then toggled by itself.
      if (start) SelectNodes(start, node);
      else node->SetSelected(!node->Selected());
    }
  } catch (...) {
    EndSelectionUpdate();
    throw;
  }
  EndSelectionUpdate();
}

void TCustomdxTreeList::StartEditTimer() {
  if (!HandleAllocated()) return;
  // Waiting for the double-click time lets a second click arrive first and stop timer 2 through
  // KillEditTimer. Callers test FEditTimerRunning so that a pending wait is not started again.
  SetTimer(Handle(), 2, GetDoubleClickTime(), nullptr);
  FEditTimerRunning = true;
}

// ---------------------------------------------------------------------------
// Move.

void TCustomdxTreeList::MouseMove(TShiftState shift, int x, int y) {
  const TdxTreeListHitInfo hit = GetHitInfo(TPoint{x, y});
  // The left button is up although the state still says pressed, so the release did not reach this
  // control. Without this the move would start a drag or scroll.
  if (!shift.Contains(ssLeft) && FState == tlsNodePressed) SetState(tlsNormal);
  if (IsSizing(FState)) {
    const Integer pos = ClampSizingPos(x, y);
    if (pos != FSizingPos) {
      // The line is drawn at the old position before FSizingPos changes and at the new one after
      // it. The order matters, because the drawing call takes no position of its own.
      DrawSizingLine();
      FSizingPos = pos;
      DrawSizingLine();
    }
  } else if (FState == tlsNodePressed) {
    MoveNodePressed(x, y);
  } else if (FState == tlsBandPressed && FPressedBand >= 0) {
    // A press at x = 100 is still a click at 105 and becomes a drag at 106.
    if (CanBandDragging(FPressedBand) && PastThreshold(FDownPos, x, y)) {
      SetDragBand(GetAbsoluteBandIndex(FPressedBand));
      DoStartBandDragging(DragBand());
    }
  } else if (FState == tlsColumnPressed && FPressedColumn >= 0) {
    if (CanHeaderDragging(FPressedColumn) && PastThreshold(FDownPos, x, y)) {
      SetDragColumn(FPressedColumn);
      DoStartHeaderDragging(FPressedColumn);
    }
  }
  // Shows the header or button as released while the pointer is off it and as pressed again when
  // it returns. The repaint runs only when the look changes, not on each mouse move.
  auto track = [&](bool& look, bool now, void (TCustomdxTreeList::*update)()) {
    if (look == now) return;
    look = now;
    (this->*update)();
  };
  switch (FState) {
    case tlsBandPressed:
      track(FBandPressedDown, hit.HitCode == htBand && hit.Band == FPressedBand, &TCustomdxTreeList::UpdateBands);
      break;
    case tlsColumnPressed:
      track(FColumnPressedDown, hit.HitCode == htColumnHeader && hit.Column == FPressedColumn,
            &TCustomdxTreeList::UpdateHeaders);
      break;
    case tlsBandButtonPressed:
      track(FBandButtonDown, hit.HitCode == htBandCorner, &TCustomdxTreeList::UpdateBandIndicator);
      break;
    case tlsHeaderButtonPressed:
      track(FHeaderButtonDown, hit.HitCode == htHeaderCorner, &TCustomdxTreeList::UpdateHeaderIndicator);
      break;
    default:
      break;
  }
  TCustomdxContainer::MouseMove(shift, x, y);
}

// Limits the pointer position for the item pressed at the start, whatever lies under the pointer
// now. It depends on FState, and outside the sizing states it just returns the last position.
Integer TCustomdxTreeList::ClampSizingPos(Integer x, Integer y) {
  Integer maxPos = 0, minPos = 0, left = 0;
  switch (FState) {
    case tlsBandSizing:
      GetBandSizingBounds(FDownHitInfo.Band, x, maxPos, minPos, left);
      // std::clamp needs a lower bound no greater than the upper one. If the bounds come back as
      // minimum 120 and maximum 90, the result is 120.
      return std::clamp(x, minPos, std::max(minPos, maxPos));
    case tlsColumnSizing:
      GetColumnSizingBounds(FDownHitInfo.Column, x, maxPos, minPos, left);
      return std::clamp(x, minPos, std::max(minPos, maxPos));
    case tlsBandPanelSizing: return SnapBandPanelHeight(y);
    case tlsHeaderPanelSizing: return SnapHeaderPanelHeight(y);
    case tlsRowSizing:
      GetRowSizingBounds(FDownHitInfo.Node, y, maxPos, minPos);
      return std::clamp(y, minPos, std::max(minPos, maxPos));
    default:
      return FSizingPos;
  }
}

void TCustomdxTreeList::MoveNodePressed(Integer x, Integer y) {
  if (DragMode() == dmAutomatic) {
    if (!PastThreshold(FDownPos, x, y)) return;
    // The press may have hit row content without a node, in which case the node now under the
    // pointer is dragged.
    TdxTreeListNode* node = FPressedNode ? FPressedNode : GetNodeAt(x, y);
    if (!node) return;
    if (node != FFocusedNode) {
      // A selection just made with Ctrl or Shift is kept, so that it can be dragged as a whole.
      if (!FModifierSelecting) ClearSelection();
      FocusNode(node);
    }
    node->SetSelected(true);
    // Clearing FDeselectOnUp keeps the release from reducing the dragged selection to one node.
    FModifierSelecting = FDeselectOnUp = false;
    // Must be set before BeginDrag, since DoStartDrag otherwise looks for a node under the cursor,
    // which has already moved away from the press.
    FDragNode = node;
    BeginDrag(true);
    return;
  }
  if (!IsMouseScroll() || FRoots.empty()) return;
  const TRect rows = GetRowsRect();
  // Inside the rows the focus follows the pointer directly, and the timer is needed only above or
  // below them.
  if (y >= rows.Top && y < rows.Bottom) {
    StopPressScroll();
    if (TdxTreeListNode* node = GetNodeAt(x, y)) FocusOnly(node);
    return;
  }
  FPressScrollUp = y < rows.Top;
  // Jumps to the first row or the last fully visible one before scrolling starts. With top index 7
  // and 10 full rows that is 7 + 10 - 1 = 16.
  TdxTreeListNode* edge =
      FPressScrollUp ? FTopNode : GetNodeAtVisibleIndex(std::max<Integer>(TopIndex(), 0) + FFullVisibleRowCount - 1);
  if (edge && edge != FFocusedNode) FocusOnly(edge);
  if (HandleAllocated()) {
    // The timer keeps the scrolling going while the pointer rests outside the rows and sends no
    // moves. Drag scrolling uses the same timer number 1, so the two must not run together.
    SetTimer(Handle(), 1, 60, nullptr);
    FPressScrollRunning = true;
  }
}

// Focuses a node; with multiple selection it becomes the only selected one.
void TCustomdxTreeList::FocusOnly(TdxTreeListNode* node) {
  FocusNode(node);
  if (!IsMultiSelect()) return;
  BeginSelectionUpdate();
  try {
    ClearSelection();
    node->SetSelected(true);
  } catch (...) {
    EndSelectionUpdate();
    throw;
  }
  EndSelectionUpdate();
}

void TCustomdxTreeList::StopPressScroll() {
  if (FPressScrollRunning && HandleAllocated()) KillTimer(Handle(), 1);
  FPressScrollRunning = false;
}

void TCustomdxTreeList::PressScrollTick() {
  // Ends the scrolling if the press was finished or cancelled by some way other than MouseUp.
  if (FState != tlsNodePressed) {
    StopPressScroll();
    return;
  }
  const Integer row = FocusedVisibleIndex() + (FPressScrollUp ? -1 : 1);
  if (TdxTreeListNode* node = GetNodeAtVisibleIndex(row)) FocusOnly(node);
}

// ---------------------------------------------------------------------------
// Release.

void TCustomdxTreeList::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // The whole release is one selection update, so clearing and selecting again are grouped. The
  // update is closed on an exception too, which keeps the calls balanced.
  BeginSelectionUpdate();
  try {
    ReleaseMouse(button, shift, x, y);
  } catch (...) {
    EndSelectionUpdate();
    throw;
  }
  EndSelectionUpdate();
}

void TCustomdxTreeList::ReleaseMouse(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  const TdxTreeListHitInfo hit = GetHitInfo(TPoint{x, y});
  // Kept because CommitSizing and CancelMode change the state, while the steps below still depend
  // on what the release ended.
  const TdxTreeListState was = FState;
  if (IsSizing(FState)) CommitSizing(x, y);
  switch (was) {
    case tlsBandPressed:
      // The press is ended before the click is reported, so the click code does not run in the
      // pressed state. The click counts only if the release is on the band that was pressed.
      CancelMode();
      if (hit.HitCode == htBand && hit.Band == FDownHitInfo.Band) DoBandClick(GetAbsoluteBandIndex(hit.Band));
      break;
    case tlsBandDragging:
      EndBandDrag(true);
      break;
    case tlsColumnPressed:
      CancelMode();
      if (hit.HitCode == htColumnHeader && hit.Column == FDownHitInfo.Column) {
        // The flags pass the modifier keys to the click handling and are valid only during that
        // call, hence the reset on both paths. Shift counts only with multiple sorting.
        SetHeaderClickFlags(IsMultiSort() && shift.Contains(ssShift), shift.Contains(ssCtrl));
        try {
          DoHeaderClick(hit.Column);
        } catch (...) {
          SetHeaderClickFlags(false, false);
          throw;
        }
        SetHeaderClickFlags(false, false);
      }
      break;
    case tlsColumnDragging:
      EndColumnDrag(true);
      break;
    case tlsBandButtonPressed: {
      // Read before CancelMode ends the press. It is false when the pointer was last seen off the
      // button, and then no click follows.
      const bool down = FBandButtonDown;
      CancelMode();
      if (down) DoBandButtonClick();
      break;
    }
    case tlsHeaderButtonPressed: {
      const bool down = FHeaderButtonDown;
      CancelMode();
      if (down) DoHeaderButtonClick();
      break;
    }
    default:
      break;
  }
  // Completes a plain press on an already selected node that did not turn into a drag. With five
  // nodes selected, all five stay so while the button is down, and the release leaves only the
  // focused one.
  if (FDeselectOnUp) {
    FDeselectOnUp = false;
    ClearSelection();
    if (FFocusedNode) {
      FFocusedNode->SetSelected(true);
      SetSelectionAnchor(FFocusedNode);
    }
  }
  const bool nodeState = was == tlsEditing || was == tlsNodeDragging || was == tlsNodePressed;
  // The editor opens only if press and release hit the same part of the same cell and that node
  // has the focus, so sliding to another cell does not start editing.
  if ((nodeState || FNewItemRowClicked) && IsImmediateEditor() && !IsRowSelect() && button == mbLeft &&
      hit.Column == FDownHitInfo.Column && hit.Node == FDownHitInfo.Node && hit.HitCode == FDownHitInfo.HitCode &&
      (hit.HitCode == htCell || hit.HitCode == htNewItemRow) && FFocusedNode == hit.Node) {
    SetState(tlsNormal);
    if (!shift.Contains(ssShift) && !shift.Contains(ssCtrl)) ShowEditorWithClick();
  }
  FNewItemRowClicked = false;
  if (FState == tlsNodePressed) SetState(tlsNormal);
  StopPressScroll();
  // Click is raised for node states only. Headers, bands and corner buttons report through their
  // own calls above.
  if (nodeState) Click();
  TCustomdxContainer::MouseUp(button, shift, x, y);
}

void TCustomdxTreeList::CommitSizing(Integer x, Integer y) {
  // Comes before any state change, while FSizingPos still holds the position where the line was
  // last drawn.
  DrawSizingLine();
  // Clamped again because the release may lie elsewhere than the last move. It has to precede
  // SetState, as ClampSizingPos picks its bounds by the sizing state.
  const Integer pos = ClampSizingPos(x, y);
  const bool moved = pos != FSizingStart;
  Integer maxPos = 0, minPos = 0, left = 0;
  switch (FState) {
    case tlsBandSizing: {
      const Integer band = FDownHitInfo.Band;
      GetBandSizingBounds(band, pos, maxPos, minPos, left);
      SetState(tlsNormal);
      if (!moved) break;
      // The width runs from the band's left edge to the line: with left 40 and the line at 138 it
      // is 138 - 40 + 2 = 100. A column adds 1 instead of 2.
      if (IsAutoWidth()) ResizeBand(band, pos - left + 2);
      else SetBandWidthScaled(band, pos - left + 2);
      DoChangedColumnsWidth();
      break;
    }
    case tlsColumnSizing: {
      const Integer column = FDownHitInfo.Column;
      GetColumnSizingBounds(column, pos, maxPos, minPos, left);
      SetState(tlsNormal);
      if (!moved) break;
      const Integer band = GetVisibleBandIndex(GetColumnBandIndex(column));
      // With a single row of columns and no automatic width, the band is resized along with the
      // column. Otherwise the column is resized by itself.
      if (IsBandHeaderWidth() && !IsAutoWidth() && GetBandRowCount(band) == 1)
        ResizeColumnGrowBand(band, column, pos - left + 1);
      else
        ResizeColumn(band, column, pos - left + 1);
      DoChangedColumnsWidth();
      break;
    }
    case tlsBandPanelSizing:
      SetState(tlsNormal);
      SetBandRowCount(CalcBandRowCountAt(pos));
      break;
    case tlsHeaderPanelSizing:
      SetState(tlsNormal);
      SetHeaderPanelRowCount(CalcHeaderRowCountAt(pos));
      break;
    case tlsRowSizing: {
      SetState(tlsNormal);
      TdxTreeListNode* node = FDownHitInfo.Node;
      if (!moved || !node) break;
      // The height is measured from the top of the dragged row, so a row at 200 with the line at
      // 236 gives 36. The result becomes the default row height, not a height for this node alone.
      SetDefaultRowHeight(CalcRowLineHeightAt(node, pos - GetNodeRowRect(node).Top));
      break;
    }
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Node drag and drop.

void TCustomdxTreeList::DoStartDrag(TDragObject*& dragObject) {
  if (FState == tlsEditing) HideEditor();
  TCustomdxContainer::DoStartDrag(dragObject);
  // A drag not started by MoveNodePressed has no node yet. The cursor position is in screen
  // coordinates and must be converted before the lookup.
  if (!FDragNode) {
    TPoint p{};
    GetCursorPos(&p);
    p = ScreenToClient(p);
    FDragNode = GetNodeAt(p.X, p.Y);
  }
  if (FDragNode) {
    DoBeginDragNode(FDragNode);
    FreeDragImage();
    CreateNodeDragImage(FDragNode, GetAbsoluteColumnIndex(FocusedColumn()));
    if (FDragImage) FDragImage->SetDragImage(0, 0, 0);
    SetState(tlsNodeDragging);
  }
  // A scroll timer left from the press would otherwise go on into the drag.
  StopAutoScroll();
}

void TCustomdxTreeList::DragOver(TObject* source, int x, int y, TDragState state, bool& accept) {
  TCustomdxContainer::DragOver(source, x, y, state, accept);
  if (FState != tlsNodeDragging && !Dragging() && !FDragOverSource) return;
  // Scrolling is stopped on each call and started again below if the pointer is still in a scroll
  // zone, so leaving the zone ends it.
  StopAutoScroll();
  const TdxTreeListHitInfo hit = GetHitInfo(TPoint{x, y});
  if (IsDragExpand() && hit.HitCode == htExpandButton && hit.Node && HandleAllocated()) {
    // The node the pointer rests on expands when the hover timer fires.
    FHotNode = hit.Node;
    // Setting a timer with the same number restarts its wait, so further calls over the button
    // postpone the expanding.
    SetTimer(Handle(), 101, UINT(FWaitForExpandNodeTime), nullptr);
  }
  const TRect rows = GetRowsRect();
  if (IsDragScroll()) {
    // With rows from 100 to 400, y from 101 to 111 scrolls up and y from 388 to 400 scrolls down.
    if (y > rows.Top && y < rows.Top + 12) StartDragScroll(true);
    else if (y >= rows.Bottom - 12 && y <= rows.Bottom) StartDragScroll(false);
  }
  switch (hit.HitCode) {
    case htExpandButton: case htNodeImage: case htNodeStateImage: case htNodeIndent: case htCell:
    case htRowSpace: case htRowFooter: case htPreview: {
      if (!hit.Node) break;
      const Integer column = hit.Column >= 0 ? GetVisibleColumnIndex(hit.Column) : FocusedColumn();
      // The focus follows the pointer as the drop position. A change of column alone counts only
      // with cell focus and drag scrolling on.
      if (hit.Node != FFocusedNode || (!IsRowSelect() && IsDragScroll() && hit.Column >= 0 && column != FocusedColumn()))
        SetFocusedNodeAndColumn(hit.Node, column, true);
      if (IsDragScroll()) {
        const Integer index = GetVisibleIndex(hit.Node), top = std::max<Integer>(TopIndex(), 0);
        // Resting on the top node or the last fully visible row also scrolls, unless the tree ends
        // there.
        if (hit.Node == FTopNode && !IsFirstNode(hit.Node)) StartDragScroll(true);
        else if (index >= top + FFullVisibleRowCount - 1 && !IsLastVisibleNode(hit.Node)) StartDragScroll(false);
      }
      break;
    }
    default:
      break;
  }
}

void TCustomdxTreeList::DoEndDrag(TObject* target, int x, int y) {
  // The inherited call runs first, while FDragNode and the dragging state are still in place for
  // its handlers.
  TCustomdxContainer::DoEndDrag(target, x, y);
  FDragNode = nullptr;
  StopAutoScroll();
  SetState(tlsNormal);
  FreeDragImage();
}

void TCustomdxTreeList::StartDragScroll(bool up) {
  if (!HandleAllocated()) return;
  // Both kinds of scrolling share timer 1, so press scrolling has to give it up before it is set
  // here.
  StopPressScroll();
  FDragScrollUp = up;
  FDragScrollRunning = true;
  SetTimer(Handle(), 1, 100, nullptr);
}

void TCustomdxTreeList::StopAutoScroll() {
  StopPressScroll();
  if (FDragScrollRunning && HandleAllocated()) KillTimer(Handle(), 1);
  FDragScrollRunning = false;
}

void TCustomdxTreeList::DragScrollTick() {
  TPoint cursor{};
  GetCursorPos(&cursor);
  // Once the pointer is over another window, DragOver no longer comes here to stop the scrolling,
  // so the tick checks for itself.
  if ((FState != tlsNodeDragging && !FDragOverSource) || WindowFromPoint(cursor) != Handle()) {
    StopAutoScroll();
    return;
  }
  SetFocusedRowIndex(FocusedVisibleIndex() + (FDragScrollUp ? -1 : 1));
  // Paints at once, since a paint message would wait behind other messages and the scrolling would
  // look jerky.
  UpdateWindow(Handle());
}
