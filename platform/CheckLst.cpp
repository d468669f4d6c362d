/*
 * Keeps a tick state for each item of an owner-drawn list box and paints a check box at the left
 * of the row. The states sit in a vector parallel to the items, so Dispatch watches the messages
 * that add, delete or reset items and changes the vector at the same index. A click in the check
 * column and the space key both go through ToggleClickCheck, which stores the next state, repaints
 * the row and raises OnClickCheck. SetState called from code raises no event.
 */
#include "platform/CheckLst.h"

#include <algorithm>

IMPLEMENT_CLASS(TCheckListBox, p) {
  p.Prop("BorderStyle", &TCheckListBox::BorderStyle, &TCheckListBox::SetBorderStyle).Default(bsSingle);
  p.Prop("IntegralHeight", &TCheckListBox::IntegralHeight, &TCheckListBox::SetIntegralHeight).Default(false);
  p.Prop("ItemHeight", &TCheckListBox::ItemHeight, &TCheckListBox::SetItemHeight).Default(16);
  p.Prop("Items", &TCheckListBox::Items, &TCheckListBox::SetItems);
  p.Prop("Sorted", &TCheckListBox::Sorted, &TCheckListBox::SetSorted).Default(false);
  p.Prop("Style", &TCheckListBox::Style, &TCheckListBox::SetStyle).Default(lbOwnerDrawFixed);
  p.Prop("TabStop", &TCheckListBox::TabStop, &TCheckListBox::SetTabStop).Default(true);
  p.Prop("TabOrder", &TCheckListBox::TabOrder, &TCheckListBox::SetTabOrder);
  p.Prop("OnDrawItem", static_cast<TDrawItemEvent TCheckListBox::*>(&TCheckListBox::OnDrawItem));
  p.Prop("OnMeasureItem", static_cast<TMeasureItemEvent TCheckListBox::*>(&TCheckListBox::OnMeasureItem));
  p.Prop("OnEnter", static_cast<TNotifyEvent TCheckListBox::*>(&TCheckListBox::OnEnter));
  p.Prop("OnExit", static_cast<TNotifyEvent TCheckListBox::*>(&TCheckListBox::OnExit));
  p.Prop("OnKeyDown", static_cast<TKeyEvent TCheckListBox::*>(&TCheckListBox::OnKeyDown));
  p.Prop("OnKeyPress", static_cast<TKeyPressEvent TCheckListBox::*>(&TCheckListBox::OnKeyPress));
  p.Prop("AllowGrayed", &TCheckListBox::AllowGrayed, &TCheckListBox::SetAllowGrayed).Default(false);
  p.Prop("Flat", &TCheckListBox::Flat, &TCheckListBox::SetFlat).Default(true);
  p.Prop("OnClickCheck", static_cast<TNotifyEvent TCheckListBox::*>(&TCheckListBox::OnClickCheck));
}

TCheckListBox::TCheckListBox(TComponent* owner) : TCustomListBox(owner) { FStyle = lbOwnerDrawFixed; }

void TCheckListBox::CreateParams(TCreateParams& p) {
  TCustomListBox::CreateParams(p);
  // The check boxes are painted from DrawItem, so one of the owner-draw bits must be set. A
  // variable-height style already chosen is kept.
  if (!(p.Style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE))) p.Style |= LBS_OWNERDRAWFIXED;
}

void TCheckListBox::CreateWnd() {
  // The items go into the new window one by one: their states follow them.
  Fit();
  std::vector<TCheckBoxState> keep;
  // The base call below can refill FStates with unchecked entries. The real states wait in keep
  // and come back only if the count still agrees.
  keep.swap(FStates);
  TCustomListBox::CreateWnd();
  if (keep.size() == FStates.size()) FStates = keep;
}

void TCheckListBox::DestroyWnd() {
  Fit();  // the items wait outside the window in the same order
  TCustomListBox::DestroyWnd();
}

// Adjusts the vector at its tail only: missing entries become unchecked, surplus ones are cut from
// the end. A change in the middle must be made at its own index, as Dispatch does. The max stops a
// negative count from turning into a huge size_t.
void TCheckListBox::Fit() { FStates.resize(size_t(std::max<Integer>(0, Items()->Count())), cbUnchecked); }

Integer TCheckListBox::GetCheckWidth() const { return GetSystemMetrics(SM_CXMENUCHECK) + 2; }

TCheckBoxState TCheckListBox::State(Integer index) {
  Fit();
  if (index < 0 || index >= Integer(FStates.size())) throw EListError(Format("List index out of bounds (%d)", {index}));
  return FStates[size_t(index)];
}

void TCheckListBox::SetState(Integer index, TCheckBoxState v) {
  Fit();
  if (index < 0 || index >= Integer(FStates.size())) throw EListError(Format("List index out of bounds (%d)", {index}));
  if (FStates[size_t(index)] == v) return;
  FStates[size_t(index)] = v;
  if (HandleAllocated()) {
    TRect r = ItemRect(index);
    // No erase is asked for, since DrawCheck fills the check column itself.
    InvalidateRect(FHandle, &r, FALSE);
  }
}

bool TCheckListBox::Checked(Integer index) { return State(index) == cbChecked; }
// False also clears a grayed item, and Checked reports a grayed one as not checked.
void TCheckListBox::SetChecked(Integer index, bool v) { SetState(index, v ? cbChecked : cbUnchecked); }

void TCheckListBox::SetFlat(bool v) {
  if (FFlat == v) return;
  FFlat = v;
  Invalidate();
}

void TCheckListBox::DrawCheck(TRect r, TCheckBoxState state, bool enabled) {
  // With a metric of 15 the box is 13 wide and the column 17, so in a row 16 high it starts 2
  // pixels in and 1 pixel down.
  int size = GetSystemMetrics(SM_CXMENUCHECK) - 2;
  TRect box{r.Left + (r.Width() - size) / 2, r.Top + (r.Height() - size) / 2, 0, 0};
  box.Right = box.Left + size;
  box.Bottom = box.Top + size;
  HDC dc = Canvas()->Handle();
  // The area left of the text keeps the list's own colour, also for a selected item.
  HBRUSH back = CreateSolidBrush(ColorToRGB(Color()));
  FillRect(dc, &r, back);
  DeleteObject(back);
  UINT flags = (state == cbGrayed ? DFCS_BUTTON3STATE : DFCS_BUTTONCHECK) | (state != cbUnchecked ? DFCS_CHECKED : 0);
  if (!enabled) flags |= DFCS_INACTIVE;
  if (FFlat) flags |= DFCS_FLAT;
  DrawFrameControl(dc, &box, DFC_BUTTON, flags);
}

void TCheckListBox::DrawItem(Integer index, TRect rect, TOwnerDrawState state) {
  if (index >= 0 && index < Items()->Count()) {
    TRect check{rect.Left, rect.Top, rect.Left + GetCheckWidth(), rect.Bottom};
    DrawCheck(check, State(index), Enabled());
  }
  if (OnDrawItem) {
    // The owner draws the item right of the check box itself.
    OnDrawItem(this, index, rect, state);
    return;
  }
  rect.Left += GetCheckWidth();
  Canvas()->FillRect(rect);
  if (index >= 0 && index < Items()->Count()) Canvas()->TextOut(rect.Left + 2, rect.Top, Items()->Strings(index));
}

void TCheckListBox::ClickCheck() {
  if (OnClickCheck) OnClickCheck(this);
}

// Steps unchecked, grayed, checked and back to unchecked when AllowGrayed is set, otherwise just
// between unchecked and checked. An item grayed from code still moves on to checked.
void TCheckListBox::ToggleClickCheck(Integer index) {
  if (index < 0 || index >= Items()->Count() || !Enabled()) return;
  TCheckBoxState s = State(index);
  switch (s) {
    case cbUnchecked: s = FAllowGrayed ? cbGrayed : cbChecked; break;
    case cbChecked: s = cbUnchecked; break;
    case cbGrayed: s = cbChecked; break;
  }
  SetState(index, s);
  ClickCheck();
}

void TCheckListBox::KeyPress(char& key) {
  // The base sees the key first and may change it. A space that is left toggles the current item,
  // and zero marks it as used.
  TCustomListBox::KeyPress(key);
  if (key == ' ') {
    ToggleClickCheck(ItemIndex());
    key = 0;
  }
}

void TCheckListBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
      // Fit has to run before the list changes, so that the new entry lands beside its item:
      // states [checked, unchecked] with a result of 0 become [unchecked, checked, unchecked].
      // Negative results are list box errors and add nothing.
      Fit();
      TCustomListBox::Dispatch(m);
      if (m.Result >= 0 && m.Result <= LPARAM(FStates.size()))
        FStates.insert(FStates.begin() + m.Result, cbUnchecked);
      return;
    }
    case LB_DELETESTRING: {
      Fit();
      int i = int(m.WParam);  // the index the list itself reads
      TCustomListBox::Dispatch(m);
      if (m.Result != LB_ERR && i >= 0 && size_t(i) < FStates.size()) FStates.erase(FStates.begin() + i);
      return;
    }
    case LB_RESETCONTENT:
      TCustomListBox::Dispatch(m);
      FStates.clear();
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // The base handles the click first, then the toggle follows. The second press of a quick
      // pair arrives as a double click, so both messages toggle.
      TCustomListBox::Dispatch(m);
      TPoint p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
      Integer i = ItemAtPos(p, true);
      if (i >= 0) {
        TRect r = ItemRect(i);
        r.Right = r.Left + GetCheckWidth();
        if (PtInRect(&r, p)) ToggleClickCheck(i);
      }
      return;
    }
  }
  TCustomListBox::Dispatch(m);
}

void RegisterCheckLstClasses() { RegisterClasses({TCheckListBox::StaticClass()}); }
