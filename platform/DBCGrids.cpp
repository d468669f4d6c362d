/*
 * Shows several records of a data set at once in a grid of equal cells, using one real child
 * panel. The panel sits over the current record's cell and holds the live controls; Paint draws
 * the other cells by pointing the data link at each buffered record in turn and painting that same
 * panel into the grid. Keys, clicks and the scroll bar move the data set rather than the panel,
 * and the link's notifications then lead to DataChanged, which places the panel and repaints.
 * FDrawIndex ties the painting together: it is the cell being copied, or negative while the live
 * panel paints itself.
 */
#include "platform/DBCGrids.h"

#include <algorithm>

namespace {

// Controls painted as a copy for another record read that record's field
// instead of showing their own window's state.
void SetPaintCopy(TWinControl* w, bool on) {
  // Flags the whole tree below w, going down into windowed controls. Paint calls it in pairs, on
  // before the copy and off after it, so that the live controls don't stay in copy mode.
  TControlState s = w->ControlState();
  if (on) s << csPaintCopy;
  else s >> csPaintCopy;
  w->SetControlState(s);
  for (Integer i = 0; i < w->ControlCount(); ++i) {
    TControl* c = w->Controls(i);
    if (auto* wc = dynamic_cast<TWinControl*>(c)) {
      SetPaintCopy(wc, on);
    } else {
      // Controls without a window have no children to visit, but they carry the flag too.
      TControlState cs = c->ControlState();
      if (on) cs << csPaintCopy;
      else cs >> csPaintCopy;
      c->SetControlState(cs);
    }
  }
}

// The bar takes its room from the grid's width, so AdjustSize adds this and SetBounds subtracts
// it.
Integer ScrollBarWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

}  // namespace

// ===========================================================================
// TDBCtrlGridLink

IMPLEMENT_CLASS(TDBCtrlGridLink, p) {}

// Opening or closing the data set can change both the current cell and the number of filled ones,
// so it gets the same full refresh as a change of data.
void TDBCtrlGridLink::ActiveChanged() {
  if (FGrid) FGrid->DataChanged();
}

void TDBCtrlGridLink::DataSetChanged() {
  if (FGrid) FGrid->DataChanged();
}

// ===========================================================================
// TDBCtrlPanel

IMPLEMENT_CLASS(TDBCtrlPanel, p) {}

TDBCtrlPanel::TDBCtrlPanel(TComponent* owner, TDBCtrlGrid* grid) : TCustomControl(owner), FGrid(grid) {
  // csReplicatable marks the panel as one that can be drawn through PaintTo, which is how Paint
  // makes the other cells.
  FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque,
                                csReplicatable};
  FTabStop = false;
}

void TDBCtrlPanel::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  params.Style |= WS_CLIPCHILDREN;
}

void TDBCtrlPanel::Paint() {
  // During a copy the index is that of the cell being drawn; otherwise it is the current one.
  // PaintPanel hands it on to OnPaintPanel.
  if (FGrid) FGrid->PaintPanel(FGrid->FDrawIndex >= 0 ? FGrid->FDrawIndex : FGrid->FPanelIndex);
}

void TDBCtrlPanel::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // A click on the panel's own background focuses the grid.
  if (FGrid && button == mbLeft && FGrid->CanFocus() && !IsChild(Handle(), GetFocus())) FGrid->SetFocus();
  TCustomControl::MouseDown(button, shift, x, y);
}

void TDBCtrlPanel::Dispatch(TMessage& m) {
  // Controls on the panel have the panel as parent, so their key notices arrive here and are
  // passed on to the grid, which decides which of them move records.
  if (m.Msg == CM_CHILDKEY) {
    m.Result = FGrid ? FGrid->Perform(CM_CHILDKEY, m.WParam, m.LParam) : 0;
    return;
  }
  TCustomControl::Dispatch(m);
}

// ===========================================================================
// TDBCtrlGrid

IMPLEMENT_CLASS(TDBCtrlGrid, p) {
  p.Prop("AllowDelete", &TDBCtrlGrid::AllowDelete, &TDBCtrlGrid::SetAllowDelete).Default(true);
  p.Prop("AllowInsert", &TDBCtrlGrid::AllowInsert, &TDBCtrlGrid::SetAllowInsert).Default(true);
  p.Prop("DataSource", &TDBCtrlGrid::DataSource, &TDBCtrlGrid::SetDataSource);
  p.Prop("ColCount", &TDBCtrlGrid::ColCount, &TDBCtrlGrid::SetColCount).Default(1);
  p.Prop("RowCount", &TDBCtrlGrid::RowCount, &TDBCtrlGrid::SetRowCount).Default(3);
  p.Prop("Orientation", &TDBCtrlGrid::Orientation, &TDBCtrlGrid::SetOrientation).Default(goVertical);
  p.Prop("PanelBorder", &TDBCtrlGrid::PanelBorder, &TDBCtrlGrid::SetPanelBorder).Default(gbRaised);
  p.Prop("PanelHeight", &TDBCtrlGrid::PanelHeight, &TDBCtrlGrid::SetPanelHeight);
  p.Prop("PanelWidth", &TDBCtrlGrid::PanelWidth, &TDBCtrlGrid::SetPanelWidth);
  p.Prop("SelectedColor", &TDBCtrlGrid::SelectedColor, &TDBCtrlGrid::SetSelectedColor)
      .Default(Integer(clNone))
      .Idents(ColorIdentToInt, ColorIntToIdent);
  p.Prop("ShowFocus", &TDBCtrlGrid::ShowFocus, &TDBCtrlGrid::SetShowFocus).Default(true);
  p.Prop("TabOrder", &TDBCtrlGrid::TabOrder, &TDBCtrlGrid::SetTabOrder);
  p.Prop("TabStop", &TDBCtrlGrid::TabStop, &TDBCtrlGrid::SetTabStop).Default(true);
  p.Prop("OnPaintPanel", &TDBCtrlGrid::OnPaintPanel);
  // For an inherited member, &TDBCtrlGrid::OnClick has the base class's pointer-to-member type;
  // the cast turns it into one of TDBCtrlGrid.
  p.Prop("OnClick", static_cast<decltype(TDBCtrlGrid::OnClick) TDBCtrlGrid::*>(&TDBCtrlGrid::OnClick));
  p.Prop("OnEnter", static_cast<decltype(TDBCtrlGrid::OnEnter) TDBCtrlGrid::*>(&TDBCtrlGrid::OnEnter));
  p.Prop("OnExit", static_cast<decltype(TDBCtrlGrid::OnExit) TDBCtrlGrid::*>(&TDBCtrlGrid::OnExit));
  p.Prop("OnKeyDown", static_cast<decltype(TDBCtrlGrid::OnKeyDown) TDBCtrlGrid::*>(&TDBCtrlGrid::OnKeyDown));
}

TDBCtrlGrid::TDBCtrlGrid(TComponent* owner) : TCustomControl(owner) {
  FControlStyle = TControlStyle{csOpaque, csDoubleClicks, csCaptureMouse, csClickEvents};
  FTabStop = true;
  FParentColor = false;
  SetColor(clBtnFace);
  FDataLink = new TDBCtrlGridLink(this);
  // The link buffers one record per cell, so each cell can be painted without moving the data set.
  // Both count setters keep this in step.
  FDataLink->SetBufferCount(PanelCount());
  // The panel has no owner, so the destructor must delete it.
  FPanel = new TDBCtrlPanel(nullptr, this);
  FPanel->SetParentColor(true);
  FPanel->SetParent(this);
  // Runs last because SetBounds places the panel only once it exists.
  AdjustSize();
}

TDBCtrlGrid::~TDBCtrlGrid() {
  // The member is cleared before the link is deleted, so a notification raised during its
  // destruction finds null in DataChanged and returns.
  auto* link = FDataLink;
  FDataLink = nullptr;
  delete link;
  // The panel takes the controls placed on it along.
  delete FPanel;
  FPanel = nullptr;
}

void TDBCtrlGrid::SetDataSource(TDataSource* value) {
  if (value == FDataLink->DataSource()) return;
  if (TDataSource* old = FDataLink->DataSource()) old->RemoveFreeNotification(this);
  FDataLink->SetDataSource(value);
  // Asks to be told when the source is destroyed; Notification then detaches the link, so it
  // doesn't keep a dangling pointer.
  if (value) value->FreeNotification(this);
  DataChanged();
}

void TDBCtrlGrid::Notification(TComponent* c, TOperation op) {
  TCustomControl::Notification(c, op);
  if (op == opRemove && FDataLink && c == FDataLink->DataSource()) SetDataSource(nullptr);
}

// Together with GetChildren this hides the panel from streaming: controls are stored as children
// of the grid and put back on the panel when read.
TComponent* TDBCtrlGrid::GetChildParent() { return FPanel; }

void TDBCtrlGrid::GetChildren(const TGetChildProc& proc, TComponent* root) {
  if (!FPanel) return;
  for (Integer i = 0; i < FPanel->ControlCount(); ++i) {
    TControl* c = FPanel->Controls(i);
    // Only components owned by the root being written are handed over.
    if (c->Owner() == root) proc(c);
  }
}

void TDBCtrlGrid::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  // WS_CLIPCHILDREN keeps the grid's own painting from running over the live panel.
  params.Style |= WS_CLIPCHILDREN | WS_VSCROLL;
}

void TDBCtrlGrid::CreateWnd() {
  TCustomControl::CreateWnd();
  // UpdateScrollBar does nothing without a window handle, so the bar is first filled in here.
  UpdateScrollBar();
}

void TDBCtrlGrid::Loaded() {
  TCustomControl::Loaded();
  AdjustSize();
  DataChanged();
}

void TDBCtrlGrid::SetRowCount(Integer value) {
  // The lower bound of 1 matters: the counts are divisors in SetBounds and PanelBounds.
  value = std::clamp<Integer>(value, 1, 100);
  if (FRowCount == value) return;
  FRowCount = value;
  // The buffer is resized before DataChanged, which reads the active record's place within it.
  if (FDataLink) FDataLink->SetBufferCount(PanelCount());
  AdjustSize();
  DataChanged();
}

void TDBCtrlGrid::SetColCount(Integer value) {
  value = std::clamp<Integer>(value, 1, 100);
  if (FColCount == value) return;
  FColCount = value;
  if (FDataLink) FDataLink->SetBufferCount(PanelCount());
  AdjustSize();
  DataChanged();
}

void TDBCtrlGrid::SetPanelHeight(Integer value) {
  value = std::max<Integer>(value, 1);
  if (FPanelHeight == value) return;
  FPanelHeight = value;
  AdjustSize();
}

void TDBCtrlGrid::SetPanelWidth(Integer value) {
  value = std::max<Integer>(value, 1);
  if (FPanelWidth == value) return;
  FPanelWidth = value;
  AdjustSize();
}

void TDBCtrlGrid::SetOrientation(TDBCtrlGridOrientation value) {
  if (FOrientation == value) return;
  FOrientation = value;
  // The number of cells stays the same, so the buffer does too; only the place of each index
  // changes.
  UpdatePanel();
  Invalidate();
}

void TDBCtrlGrid::SetPanelBorder(TDBCtrlGridBorder value) {
  FPanelBorder = value;
  Invalidate();
  if (FPanel) FPanel->Invalidate();
}

void TDBCtrlGrid::SetShowFocus(bool value) {
  FShowFocus = value;
  if (FPanel) FPanel->Invalidate();
}

void TDBCtrlGrid::SetSelectedColor(TColor value) {
  FSelectedColor = value;
  if (FPanel) FPanel->Invalidate();
}

void TDBCtrlGrid::AdjustSize() {
  // FSizing tells SetBounds that the size was worked out from the panels, so it must not work the
  // panels out from the size. It is cleared on an exception as well, or later resizing by hand
  // would leave the panel size unchanged.
  FSizing = true;
  try {
    SetBounds(Left(), Top(), FPanelWidth * FColCount + ScrollBarWidth(), FPanelHeight * FRowCount);
  } catch (...) {
    FSizing = false;
    throw;
  }
  FSizing = false;
}

void TDBCtrlGrid::SetBounds(Integer left, Integer top, Integer width, Integer height) {
  TCustomControl::SetBounds(left, top, width, height);
  if (!FPanel) return;
  if (!FSizing) {
    // Sized by hand: the panels share the room.
    FPanelWidth = std::max<Integer>(1, (width - ScrollBarWidth()) / FColCount);
    FPanelHeight = std::max<Integer>(1, height / FRowCount);
  }
  UpdatePanel();
  Invalidate();
}

// Vertical orientation fills row by row, horizontal column by column. With 3 columns and 2 rows,
// index 3 is column 0, row 1 when vertical, but column 1, row 1 when horizontal.
TRect TDBCtrlGrid::PanelBounds(Integer index) {
  Integer col, row;
  if (FOrientation == goVertical) {
    col = index % FColCount;
    row = index / FColCount;
  } else {
    col = index / FRowCount;
    row = index % FRowCount;
  }
  return {col * FPanelWidth, row * FPanelHeight, (col + 1) * FPanelWidth, (row + 1) * FPanelHeight};
}

// Returns -1 for a point outside the cells, such as the strip left over by rounding. Right and
// bottom edges belong to the next cell.
Integer TDBCtrlGrid::PanelAt(Integer x, Integer y) {
  for (Integer i = 0; i < PanelCount(); ++i) {
    TRect r = PanelBounds(i);
    if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) return i;
  }
  return -1;
}

void TDBCtrlGrid::UpdatePanel() {
  if (!FPanel) return;
  TRect r = PanelBounds(FPanelIndex);
  FPanel->SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

void TDBCtrlGrid::UpdateScrollBar() {
  if (!HandleAllocated() || !FDataLink) return;
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  // SIF_DISABLENOSCROLL greys the bar instead of removing it when there is nothing to scroll, so
  // the width reserved for it stays in use. With no active data set the zeroed values give that
  // state.
  si.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
  TDataSet* ds = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
  Integer count = ds ? ds->RecordCount() : -1;
  Integer recNo = ds ? ds->RecNo() : -1;
  if (ds && count > 0 && recNo > 0) {
    si.nMax = count - 1;
    si.nPage = UINT(std::min(PanelCount(), count));
    // The position is the zero-based record in the first cell. Record 10 shown in cell 2 gives 10
    // - 1 - 2 = 7.
    si.nPos = std::clamp<Integer>(recNo - 1 - FPanelIndex, 0, count - 1);
  } else if (ds && !ds->IsEmpty()) {
    // A dataset that does not count: top, middle or bottom.
    si.nMax = 2;
    si.nPage = 1;
    si.nPos = ds->Bof() ? 0 : ds->Eof() ? 2 : 1;
  }
  SetScrollInfo(Handle(), SB_VERT, &si, TRUE);
}

void TDBCtrlGrid::DataChanged() {
  if (!FDataLink || !FPanel) return;
  // The active record is its place in the link's buffer, which is also its cell. A closed data set
  // puts the panel back in cell 0.
  Integer index = FDataLink->Active() ? FDataLink->ActiveRecord() : 0;
  if (index < 0) index = 0;
  if (index != FPanelIndex) {
    FPanelIndex = index;
    UpdatePanel();
  }
  UpdateScrollBar();
  // Everything is repainted even if the cell is unchanged, since scrolling can change the records
  // while the index stays. The panel is a window of its own and needs its own call.
  Invalidate();
  FPanel->Invalidate();
}

void TDBCtrlGrid::SetPanelIndex(Integer value) {
  if (!FDataLink->Active() || value < 0 || value >= PanelCount()) return;
  if (value >= FDataLink->RecordCount()) return;
  // Moves the data set by the difference, so going from cell 1 to cell 3 is MoveBy(2). FPanelIndex
  // is not set here; DataChanged does that when the link reports the move.
  if (value != FPanelIndex) FDataLink->DataSet()->MoveBy(value - FPanelIndex);
}

void TDBCtrlGrid::SelectPanel(Integer index) {
  if (index < 0) return;
  SetPanelIndex(index);
}

void TDBCtrlGrid::Scroll(Integer distance) {
  if (FDataLink->Active()) FDataLink->DataSet()->MoveBy(distance);
}

void TDBCtrlGrid::PaintPanel(Integer index) {
  TCanvas* c = FPanel->Canvas();
  TRect r = FPanel->ClientRect();
  // Selection colour and focus rectangle belong to the live panel only, never to copies.
  bool live = FDrawIndex < 0;
  c->Brush()->SetColor(live && FSelectedColor != clNone ? FSelectedColor : Color());
  c->Brush()->SetStyle(bsSolid);
  c->FillRect(r);
  if (FPanelBorder == gbRaised) DrawEdge(c->Handle(), &r, BDR_RAISEDINNER, BF_RECT);
  // The handler draws over the background and edge, and the focus rectangle goes on top of what it
  // drew.
  if (OnPaintPanel) OnPaintPanel(this, index);
  if (live && FShowFocus && HandleAllocated()) {
    HWND f = GetFocus();
    if (f && (f == Handle() || IsChild(Handle(), f))) {
      TRect fr = r;
      // DrawEdge left r as it was, so the inset keeps the focus rectangle clear of the border.
      InflateRect(&fr, -2, -2);
      c->Brush()->SetColor(Color());
      c->DrawFocusRect(fr);
    }
  }
}

void TDBCtrlGrid::Paint() {
  TCanvas* c = Canvas();
  TRect client = ClientRect();
  bool active = FDataLink->Active();
  Integer records = active ? FDataLink->RecordCount() : 0;
  for (Integer i = 0; i < PanelCount(); ++i) {
    TRect r = PanelBounds(i);
    if (i == FPanelIndex) continue;  // the live panel is there
    // Cells past the last buffered record are blank, and so are all the copies while the panel has
    // no window to paint from.
    if (i >= records || !FPanel->HandleAllocated()) {
      c->Brush()->SetColor(Color());
      c->FillRect(r);
      continue;
    }
    Integer saved = FDataLink->ActiveRecord();
    // From here until restore, the link stands on record i, so the panel's controls read that
    // record's fields. The data set itself does not move.
    FDataLink->SetActiveRecord(i);
    FDrawIndex = i;
    SetPaintCopy(FPanel, true);
    // Runs on both the normal and the exception path; otherwise the link would stay on the wrong
    // record and the live panel would go on painting as a copy.
    auto restore = [&] {
      SetPaintCopy(FPanel, false);
      FDrawIndex = -1;
      FDataLink->SetActiveRecord(saved);
      // PaintTo drew on the same device context, so the canvas has to select its own pen and brush
      // again.
      c->Refresh();
    };
    try {
      FPanel->PaintTo(c->Handle(), r.Left, r.Top);
    } catch (...) {
      restore();
      throw;
    }
    restore();
  }
  // What the panels leave uncovered.
  Integer right = FColCount * FPanelWidth;
  Integer bottom = FRowCount * FPanelHeight;
  c->Brush()->SetColor(Color());
  if (right < client.Right) c->FillRect({right, 0, client.Right, client.Bottom});
  // Stops at right because the strip beside the panels already covers the full height.
  if (bottom < client.Bottom) c->FillRect({0, bottom, right, client.Bottom});
}

TDBCtrlGridKey TDBCtrlGrid::KeyToGridKey(Word key, TShiftState shift) {
  bool ctrl = shift.Contains(ssCtrl);
  switch (key) {
    case VK_LEFT: return gkLeft;
    case VK_RIGHT: return gkRight;
    case VK_UP: return ctrl ? gkScrollUp : gkUp;
    case VK_DOWN: return ctrl ? gkScrollDown : gkDown;
    case VK_PRIOR: return gkPageUp;
    case VK_NEXT: return gkPageDown;
    // Plain Home, End and Delete give gkNull, so a record is deleted only with Ctrl held.
    case VK_HOME: return ctrl ? gkHome : gkNull;
    case VK_END: return ctrl ? gkEnd : gkNull;
    case VK_F2: return gkEditMode;
    case VK_ESCAPE: return gkCancel;
    case VK_INSERT: return ctrl ? gkNull : gkInsert;
    case VK_DELETE: return ctrl ? gkDelete : gkNull;
  }
  return gkNull;
}

void TDBCtrlGrid::DoKey(TDBCtrlGridKey key) {
  if (!FDataLink->Active()) return;
  TDataSet* ds = FDataLink->DataSet();
  // One step along moves a whole row of cells when vertical, but one record when horizontal;
  // across is the reverse. With 3 columns and vertical orientation, Down moves 3 records and Right
  // moves 1.
  Integer along = FOrientation == goVertical ? FColCount : 1;
  Integer across = FOrientation == goVertical ? 1 : FRowCount;
  switch (key) {
    case gkUp:
    case gkScrollUp: Scroll(-along); break;
    case gkDown:
    case gkScrollDown: Scroll(along); break;
    case gkLeft: Scroll(-across); break;
    case gkRight: Scroll(across); break;
    case gkPageUp: Scroll(-PanelCount()); break;
    case gkPageDown: Scroll(PanelCount()); break;
    case gkHome: ds->First(); break;
    case gkEnd: ds->Last(); break;
    case gkEditMode: ds->Edit(); break;
    case gkCancel: ds->Cancel(); break;
    case gkInsert:
      if (FAllowInsert) ds->Insert();
      break;
    case gkAppend:
      if (FAllowInsert) ds->Append();
      break;
    case gkDelete:
      if (FAllowDelete && !ds->IsEmpty()) ds->Delete();
      break;
    default: break;
  }
}

void TDBCtrlGrid::KeyDown(Word& key, TShiftState shift) {
  // The inherited call comes first, so a key set to 0 there maps to gkNull and moves nothing.
  TCustomControl::KeyDown(key, shift);
  TDBCtrlGridKey k = KeyToGridKey(key, shift);
  if (k != gkNull) {
    DoKey(k);
    key = 0;
  }
}

void TDBCtrlGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) {
    if (CanFocus() && !Focused() && !IsChild(Handle(), GetFocus())) SetFocus();
    const Integer before = FPanelIndex, at = PanelAt(x, y);
    SelectPanel(at);
    // The press is passed on only if the move really brought the panel to the clicked cell. If the
    // move failed or landed elsewhere, another record's control would get it.
    if (at >= 0 && FPanelIndex == at && at != before) PressPanelControl(x, y, shift);
  }
  TCustomControl::MouseDown(button, shift, x, y);
}

void TDBCtrlGrid::PressPanelControl(Integer x, Integer y, TShiftState shift) {
  // The live panel now lies under the pointer: the control there takes the press, as it does on
  // the current record, so that the focus and what is typed next go to the one clicked.
  const TPoint onPanel = FPanel->ScreenToClient(ClientToScreen(TPoint{x, y}));
  auto* target = dynamic_cast<TWinControl*>(FPanel->ControlAtPos(onPanel, false, true));
  // Controls without a window, such as labels, end here: the record is selected but nothing is
  // pressed.
  if (!target || !target->HandleAllocated() || !target->CanFocus()) return;
  // The message needs coordinates relative to the control, not to the grid or panel.
  const TPoint at = target->ScreenToClient(ClientToScreen(TPoint{x, y}));
  WPARAM keys = MK_LBUTTON;
  if (shift.Contains(ssShift)) keys |= MK_SHIFT;
  if (shift.Contains(ssCtrl)) keys |= MK_CONTROL;
  // The button's release goes to it, not to the grid.
  SetMouseCapture(false);
  SendMessage(target->Handle(), WM_LBUTTONDOWN, keys, MAKELPARAM(at.X, at.Y));
}

void TDBCtrlGrid::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_GETDLGCODE:
      // Without this, a dialog would use the arrow keys to move between controls.
      m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
      return;
    case CM_CHILDKEY: {
      // Keys typed in a control on the panel: the ones that move the grid.
      Word key = Word(m.WParam);
      TShiftState shift = GetShiftStateNow();
      TDBCtrlGridKey k = gkNull;
      // Left, Right, F2, Escape and Insert are left to the control for its own editing.
      if (key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT) k = KeyToGridKey(key, shift);
      else if ((key == VK_HOME || key == VK_END || key == VK_DELETE) && shift.Contains(ssCtrl))
        k = KeyToGridKey(key, shift);
      if (k != gkNull) {
        DoKey(k);
        // Reported as handled even when DoKey does nothing, as with Ctrl+Delete while AllowDelete
        // is off.
        m.Result = 1;
      } else {
        m.Result = 0;
      }
      return;
    }
    case WM_VSCROLL: {
      if (!FDataLink->Active()) return;
      TDataSet* ds = FDataLink->DataSet();
      switch (LOWORD(m.WParam)) {
        case SB_LINEUP: Scroll(-(FOrientation == goVertical ? FColCount : 1)); break;
        case SB_LINEDOWN: Scroll(FOrientation == goVertical ? FColCount : 1); break;
        case SB_PAGEUP: Scroll(-PanelCount()); break;
        case SB_PAGEDOWN: Scroll(PanelCount()); break;
        case SB_TOP: ds->First(); break;
        case SB_BOTTOM: ds->Last(); break;
        // The bar moves records when the thumb is released, not during the drag.
        case SB_THUMBPOSITION: {
          Integer pos = Integer(HIWORD(m.WParam));
          Integer recNo = ds->RecNo();
          // Turns the bar position back into a distance by undoing the sum in UpdateScrollBar:
          // record 10 in cell 2 stands at 7, so a drop at 12 moves 5 records on.
          if (recNo > 0) Scroll(pos - (recNo - 1 - FPanelIndex));
          else if (pos == 0) ds->First();
          else if (pos >= 2) ds->Last();
          break;
        }
      }
      return;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case CM_ENTER:
    case CM_EXIT:
      TCustomControl::Dispatch(m);
      // The focus rectangle depends on where the focus is, so the panel is redrawn after the
      // inherited handling.
      if (FPanel) FPanel->Invalidate();
      return;
  }
  TCustomControl::Dispatch(m);
}

// ===========================================================================

void RegisterDBCGridsClasses() { RegisterClasses({TDBCtrlGrid::StaticClass()}); }
