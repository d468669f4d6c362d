// The run-time customizing form: a tool window listing the hidden bands and
// columns, from which they are dragged back into the grid.
#include "treelist/dxTL.h"

#include "platform/ComCtrls.h"
#include "platform/Forms.h"
#include "platform/WinApi.h"
#include "platform/WinMenus.h"

#include <algorithm>

namespace {

// Measured in widths of the digit 0 in the form's font: with a 6 pixel digit the list's client
// area is 168 pixels wide.
constexpr Integer kListDigits = 28;
constexpr Integer kDragThreshold = 3;

// A list of the form: parented, sorted, in the form's colour and the tree's look.
template <class L>
L* AddList(TCustomdxTreeList* tree, TForm* form, TWinControl* parent) {
  auto* list = new L(form);
  list->SetParent(parent);
  list->SetAlign(alClient);
  list->SetSorted(true);
  list->SetColor(form->Color());
  list->SetFlat(tree->LookAndFeel() == lfFlat);
  // SetTree comes last because it fills the list; parent, sorting and colour are in place by then.
  list->SetTree(tree);
  return list;
}

// A saved index may be -1 or lie past the end of a list that has become shorter, and the simple
// form has no bands list; such cases leave the selection alone.
void RestoreIndex(TdxCustomizingListBox* list, Integer index) {
  if (list && index >= 0 && index < list->Items()->Count()) list->SetItemIndex(index);
}

}  // namespace

void TCustomdxTreeList::ColumnsCustomize() {
  if (FCustomizingForm) FCustomizingForm->Close();
  if (FCustomizingForm) return;  // the form refused to close
  if (!FShowBands && !FShowHeader) return;
  if (GetBandCount() == 0 && GetColumnCount() == 0) return;
  // With a single band and no band strip a bands page would offer nothing, so the form holds the
  // headers list alone and FCustomizingBandsList stays null.
  bool simple = FSimpleCustomizeBox || (GetBandCount() == 1 && !FShowBands);
  const bool flat = FLookAndFeel == lfFlat;

  auto* form = new TForm(nullptr);
  String caption = dxTLUnit().CustomizeCaption;
  form->SetCaption(caption.empty() ? String("Customize") : caption);
  form->SetBorderStyle(bsToolWindow);
  form->SetBorderIcons(TBorderIcons{biSystemMenu});
  form->SetFormStyle(fsStayOnTop);
  form->Font()->Assign(Font());
  form->SetColor(clBtnFace);
  Integer rowHeight = FMetrics.TextHeight + 3 + 2 + (flat ? 0 : 1);
  Integer digit = 0;
  {
    TdxScreenCanvas canvas;
    canvas->Font()->Assign(form->Font());
    digit = canvas->TextWidth("0");
  }
  form->SetClientWidth(kListDigits * digit);
  form->SetClientHeight(FCustomizingRowCount * rowHeight + 4);
  // Both handlers capture a bare this, so the form must not outlive the tree.
  form->OnActivate = [this](TObject* sender) { CustomizingFormActivate(sender); };
  form->OnClose = [this](TObject* sender, TCloseAction& action) { CustomizingFormClose(sender, action); };
  FCustomizingForm = form;

  // A tool window that neither sizes nor minimises: moving and closing are left.
  if (HMENU menu = GetSystemMenu(form->Handle(), FALSE)) {
    // Positions go first, the higher before the lower: a deletion renumbers the entries after it,
    // so another order would remove different ones.
    DeleteMenu(menu, 7, MF_BYPOSITION);
    DeleteMenu(menu, 5, MF_BYPOSITION);
    for (WPARAM command : {SC_MAXIMIZE, SC_MINIMIZE, SC_SIZE, SC_RESTORE})
      DeleteMenu(menu, static_cast<UINT>(command), MF_BYCOMMAND);
  }

  // The form grows until the list's client area shows the wanted rows.
  auto fitTo = [&](TdxCustomizingListBox* list) {
    // The list fills its parent and gains what the form gains: if 168 pixels are wanted and the
    // list's client has 164, the form becomes 4 wider. Borders and tabs need no separate sum.
    Integer wantW = kListDigits * digit, wantH = FCustomizingRowCount * rowHeight;
    list->HandleNeeded();  // its client is its window's
    form->SetClientWidth(form->ClientWidth() + wantW - list->ClientWidth());
    form->SetClientHeight(form->ClientHeight() + wantH - list->ClientHeight());
  };
  if (simple) {
    FCustomizingHeadersList = AddList<TdxHeadersListBox>(this, form, form);
    fitTo(FCustomizingHeadersList);
  } else {
    auto* pages = new TPageControl(form);
    // BeginItemDrag finds the page control by this name and takes page 0 for bands and the last
    // page for headers, so the name and the page order must stay.
    pages->SetName("PageControl");
    pages->SetParent(form);
    pages->SetAlign(alClient);
    pages->SetHotTrack(true);
    auto* bandsPage = new TTabSheet(form);
    bandsPage->SetName("tsBands");
    bandsPage->SetPageControl(pages);
    String bands = dxTLUnit().BandsCaption;
    bandsPage->SetCaption(bands.empty() ? String("    Bands    ") : bands);
    FCustomizingBandsList = AddList<TdxBandsListBox>(this, form, bandsPage);
    auto* headersPage = new TTabSheet(form);
    headersPage->SetName("tsHeaders");
    headersPage->SetPageControl(pages);
    String headers = dxTLUnit().HeadersCaption;
    headersPage->SetCaption(headers.empty() ? String("   Headers   ") : headers);
    FCustomizingHeadersList = AddList<TdxHeadersListBox>(this, form, headersPage);
    pages->SetActivePageIndex(0);
    fitTo(FCustomizingBandsList);
  }

  // -1000 in either field stands for no saved position; CustomizingFormClose stores the real one.
  if (FCustomizingLeft != -1000 && FCustomizingTop != -1000) {
    form->SetBounds(FCustomizingLeft, FCustomizingTop, form->Width(), form->Height());
  } else {
    // Without a saved position the form goes to the bottom right corner of the tree's parent form,
    // or of the screen if that has no window: a right edge at 1000 and a width of 200 give left
    // 800.
    TRect owner{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    TCustomForm* parent = GetParentForm(this);
    if (parent && parent->HandleAllocated()) GetWindowRect(parent->Handle(), &owner);
    form->SetBounds(std::max<Integer>(0, owner.Right - form->Width()),
                    std::max<Integer>(0, owner.Bottom - form->Height()), form->Width(), form->Height());
  }
  RestoreIndex(FCustomizingBandsList, FCustomizingLastBandIndex);
  RestoreIndex(FCustomizingHeadersList, FCustomizingLastHeaderIndex);
  form->Show();
}

void TCustomdxTreeList::CustomizingFormActivate(TObject*) { HideEditor(); }

// What the next ColumnsCustomize needs is copied out first. The pointers are then cleared because
// caFree destroys the form together with the lists it owns. OnEndColumnsCustomizing comes last, so
// it already finds no customizing form.
void TCustomdxTreeList::CustomizingFormClose(TObject* sender, TCloseAction& action) {
  if (auto* form = dynamic_cast<TForm*>(sender)) {
    FCustomizingLeft = form->Left();
    FCustomizingTop = form->Top();
  }
  FCustomizingLastBandIndex = FCustomizingBandsList ? FCustomizingBandsList->ItemIndex() : -1;
  FCustomizingLastHeaderIndex = FCustomizingHeadersList ? FCustomizingHeadersList->ItemIndex() : -1;
  action = caFree;
  FCustomizingForm = nullptr;
  FCustomizingBandsList = nullptr;
  FCustomizingHeadersList = nullptr;
  OnEndColumnsCustomizing(this);
}

void TCustomdxTreeList::EndColumnsCustomizing() {
  if (FCustomizingForm) FCustomizingForm->Close();
}

// The lists hold band and column indexes, which go stale when bands or columns change, so this has
// to run after such a change.
void TCustomdxTreeList::RefreshCustomizingLists() {
  if (!FCustomizingForm) return;
  for (TdxCustomizingListBox* list :
       {static_cast<TdxCustomizingListBox*>(FCustomizingBandsList),
        static_cast<TdxCustomizingListBox*>(FCustomizingHeadersList)}) {
    if (!list) continue;
    list->SetFlat(FLookAndFeel == lfFlat);
    list->RefreshList();
  }
}

// ---------------------------------------------------------------------------
// The lists.

IMPLEMENT_CLASS(TdxCustomizingListBox, p) {}
IMPLEMENT_CLASS(TdxBandsListBox, p) {}
IMPLEMENT_CLASS(TdxHeadersListBox, p) {}

TdxCustomizingListBox::TdxCustomizingListBox(TComponent* owner) : TListBox(owner) { SetStyle(lbOwnerDrawFixed); }

void TdxCustomizingListBox::SetTree(TCustomdxTreeList* tree) {
  if (tree == FTree) return;
  FTree = tree;
  if (FTree) SetItemHeight(FTree->HeaderRowHeight());
  RefreshList();
}

// The border styles are read when the window is created, so a changed value needs a new window;
// without a handle the next CreateParams picks it up.
void TdxCustomizingListBox::SetFlat(bool value) {
  if (value == FFlat) return;
  FFlat = value;
  if (HandleAllocated()) RecreateWnd();
}

void TdxCustomizingListBox::CreateParams(TCreateParams& params) {
  TListBox::CreateParams(params);
  // The system border is dropped here; with Ctl3D on, the WM_NCCALCSIZE and WM_NCPAINT cases in
  // Dispatch supply a one pixel edge instead.
  if (FFlat) {
    params.Style &= ~WS_BORDER;
    params.ExStyle &= ~WS_EX_CLIENTEDGE;
  }
}

// The list is sorted, so a row number does not tell the band or column. FillList stores that index
// in the object slot as a number, not as a real object: column 7 sorted to row 0 gives
// ItemObject(0) == 7.
Integer TdxCustomizingListBox::ItemObject(Integer index) {
  return static_cast<Integer>(reinterpret_cast<intptr_t>(Items()->Objects(index)));
}

// Refilling loses the selection and scroll position, so both are saved and limited to the new
// count: with row 4 of 5 selected and one entry gone, row 3 is selected. If nothing was selected,
// neither is restored.
void TdxCustomizingListBox::RefreshList() {
  Integer top = HandleAllocated() ? TopIndex() : 0;
  Integer index = ItemIndex();
  Items()->BeginUpdate();
  try {
    Items()->Clear();
    FillList();
  } catch (...) {
    Items()->EndUpdate();
    throw;
  }
  Items()->EndUpdate();
  Integer count = Items()->Count();
  if (index >= 0 && count > 0) {
    if (HandleAllocated()) SetTopIndex(std::min(top, count - 1));
    SetItemIndex(std::min(index, count - 1));
  }
}

void TdxCustomizingListBox::CancelDragging() {
  if (FTree) EndDragging();
  FArmed = false;
  FPressedIndex = -1;
}

void TdxCustomizingListBox::DrawItem(Integer index, TRect rect, TOwnerDrawState state) {
  // Windows asks for index -1 when an empty owner-drawn list box has the focus.
  if (index < 0 || index >= Items()->Count() || !FTree) return;
  HDC dc = Canvas()->Handle();
  // A selected entry is a header button all the same.
  SetTextColor(dc, ColorToRGB(Font()->Color()));
  HBRUSH brush = CreateSolidBrush(ColorToRGB(FTree->HeaderColor()));
  DrawHeaderButton(dc, rect, brush, Items()->Strings(index), FTree->LookAndFeel() == lfFlat, false, false,
                   taLeftJustify, csNone, nullptr, 0);
  DeleteObject(brush);
  if (state.Contains(odFocused)) {
    if (FFlat) {
      InvertRect(dc, &rect);
    } else {
      TRect focus = rect;
      InflateRect(&focus, -2, -2);
      DrawFocusRect(dc, &focus);
    }
  }
}

void TdxCustomizingListBox::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_NCCALCSIZE:
      // The inherited handler computes the client area first, and the edge is taken off its
      // result. With WParam set, LParam points to NCCALCSIZE_PARAMS, otherwise to a bare
      // rectangle.
      TListBox::Dispatch(message);
      if (FFlat && Ctl3D() && message.LParam) {
        TRect* r = message.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(message.LParam)->rgrc[0]
                                  : reinterpret_cast<TRect*>(message.LParam);
        InflateRect(r, -1, -1);
      }
      return;
    case WM_NCPAINT:
      TListBox::Dispatch(message);
      if (FFlat && Ctl3D()) {
        HDC dc = GetWindowDC(Handle());
        TRect window;
        GetWindowRect(Handle(), &window);
        OffsetRect(&window, -window.Left, -window.Top);
        DrawEdge(dc, &window, BDR_SUNKENOUTER, BF_RECT);
        ReleaseDC(Handle(), dc);
      }
      return;
    case WM_LBUTTONDOWN: {
      // The inherited handler goes first because it moves the selection to the pressed row.
      // Comparing that row with the one under the pointer keeps a press on the empty space below
      // the entries from arming a drag.
      TListBox::Dispatch(message);
      TPoint p{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
      Integer index = ItemIndex();
      if (Items()->Count() > 0 && index >= 0 && ItemAtPos(p, true) == index && FTree && FTree->HandleAllocated() &&
          IsWindowVisible(FTree->Handle())) {
        FArmed = true;
        FPressedPoint = p;
        FPressedIndex = index;
      }
      return;
    }
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      CancelDragging();
      break;
    case WM_MOUSEMOVE: {
      // The list box holds the mouse capture since the press, so its own move messages drive the
      // tree's drag. They are not passed on, or the selection would follow the pointer.
      if (FTree && (FTree->State() == tlsColumnDragging || FTree->State() == tlsBandDragging)) {
        DragMove();
        return;
      }
      TPoint p{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
      // A drag starts beyond three pixels on either axis: pressed at x 10, x 13 is still a click
      // and x 14 starts it.
      if (FArmed && FPressedIndex >= 0 &&
          (p.X < FPressedPoint.X - kDragThreshold || p.X > FPressedPoint.X + kDragThreshold ||
           p.Y < FPressedPoint.Y - kDragThreshold || p.Y > FPressedPoint.Y + kDragThreshold)) {
        FArmed = false;
        StartDragging(FPressedIndex);
        return;
      }
      break;
    }
    case WM_LBUTTONUP:
      // The drop comes before the inherited handler releases the capture. By then the state is
      // normal again and FArmed is clear, so WM_CAPTURECHANGED has nothing left to end.
      EndDragging();
      FArmed = false;
      FPressedIndex = -1;
      break;
    case WM_KEYDOWN:
      if (message.WParam == VK_ESCAPE) CancelDragging();
      break;
    case WM_CAPTURECHANGED:
      // The drop itself releases the capture; only a capture lost mid-drag cancels.
      if (FArmed || (FTree && (FTree->State() == tlsColumnDragging || FTree->State() == tlsBandDragging)))
        CancelDragging();
      break;
  }
  TListBox::Dispatch(message);
}

void TdxBandsListBox::StartDragging(Integer index) {
  // Without a band strip there is no place to drop. The index goes into the tree before the start,
  // because the move and end steps read it from there.
  if (!FTree || !FTree->ShowBands()) return;
  FTree->SetDragBand(ItemObject(index));
  FTree->DoStartBandDragging(FTree->DragBand());
}

void TdxBandsListBox::DragMove() {
  // The point is ignored; the tree asks the system for the cursor position.
  if (FTree) FTree->DragBandMove(TPoint{});
}

void TdxBandsListBox::EndDragging() {
  // A plain click also ends up here, and the state check makes it do nothing unless a band drag is
  // running.
  if (FTree && FTree->State() == tlsBandDragging) FTree->EndBandDrag(true);
}

void TdxBandsListBox::FillList() {
  if (!FTree) return;
  for (Integer i = 0; i < FTree->GetBandCount(); i++)
    if (FTree->IsBandHidden(i)) Items()->AddObject(FTree->GetBandCaption(i), reinterpret_cast<TObject*>(intptr_t(i)));
}

void TdxHeadersListBox::StartDragging(Integer index) {
  if (!FTree || !FTree->ShowHeader()) return;
  FTree->SetDragColumn(ItemObject(index));
  FTree->DoStartHeaderDragging(FTree->DragColumn());
}

void TdxHeadersListBox::DragMove() {
  if (FTree) FTree->DragHeaderMove(TPoint{});
}

void TdxHeadersListBox::EndDragging() {
  if (FTree && FTree->State() == tlsColumnDragging) FTree->EndColumnDrag(true);
}

void TdxHeadersListBox::FillList() {
  if (!FTree) return;
  // The column index travels with the caption, so columns with equal captions stay distinct.
  for (Integer i = 0; i < FTree->GetColumnCount(); i++)
    if (FTree->IsColumnHiddenForCustomizing(i))
      Items()->AddObject(FTree->GetHeaderCaption(i), reinterpret_cast<TObject*>(intptr_t(i)));
}
