// The check editor: a check box drawn in the cell.
#include "treelist/dxEditor.h"

#include "platform/WinApi.h"
#include "platform/WinSystemItems.h"

namespace {
// Measures one check box from the system's bitmap sheet, which holds four columns and three rows:
// a sheet of 52 by 39 gives 13 by 13. The defaults stay when the bitmap can't be loaded or read.
struct TCheckSize {
  Integer Width = 13, Height = 13;
  TCheckSize() {
    if (HBITMAP sheet = LoadBitmap(nullptr, MAKEINTRESOURCE(OBM_CHECKBOXES))) {
      BITMAP info{};
      if (GetObject(sheet, sizeof info, &info)) {
        Width = info.bmWidth / 4;
        Height = info.bmHeight / 3;
      }
      DeleteObject(sheet);
    }
  }
};
const TCheckSize& CheckSize() {
  // Measured on the first call and kept from then on.
  static const TCheckSize size;
  return size;
}
}  // namespace

Integer CheckWidth() { return CheckSize().Width; }
Integer CheckHeight() { return CheckSize().Height; }

// The editor's text holds the value, and painting derives the box's state from it. Mouse and space
// bar share one course: SetPressed shows the box pushed in, and the release calls Toggle unless
// the editor is read-only.
IMPLEMENT_CLASS(TdxInplaceCheckEdit, p) {}

TdxInplaceCheckEdit::TdxInplaceCheckEdit(TComponent* owner) : TdxInplaceEdit(owner) {
  SetControlStyle(TControlStyle{csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight});
  SetParentColor(false);
}

void TdxInplaceCheckEdit::CreateParams(TCreateParams& params) {
  TdxInplaceEdit::CreateParams(params);
  if (FBorderStyle == dxebsSingle) {
    if (Ctl3D()) params.ExStyle |= WS_EX_CLIENTEDGE;
    else params.Style |= WS_BORDER;
  }
}

void TdxInplaceCheckEdit::SetEditStyle(Integer style) {
  if (FBorderStyle == style) return;
  FBorderStyle = style;
  // The border is a window style set in CreateParams, so an existing window has to be built again.
  if (HandleAllocated()) RecreateWnd();
}

void TdxInplaceCheckEdit::LoadFromContainer() {
  TdxInplaceEdit::LoadFromContainer();
  SetText(Container() ? Container()->GetEditText() : String());
}

void TdxInplaceCheckEdit::PaintWindow(HDC dc) {
  TRect r = ClientRect();
  HBRUSH back = CreateSolidBrush(ColorToRGB(GetCheckColor()));
  FillRect(dc, &r, back);
  DeleteObject(back);
  InflateRect(&r, -1, -1);
  // The box is a centred square as high as the inset client. A client of 41 by 21 leaves 39 by 19,
  // so the square runs from x 11 to 30. In a cell narrower than it is high, the square overhangs
  // both sides.
  const Integer side = r.Height();
  r.Left += (r.Width() - side) / 2;
  r.Right = r.Left + side;
  UINT flags = DFCS_BUTTONCHECK;
  // State 1 is checked and 2 is the null value, whose look depends on the null field style. Other
  // states leave the box unchecked.
  switch (GetStateByValue(GetText())) {
    case 1: flags |= DFCS_CHECKED; break;
    case 2:
      flags |= DFCS_BUTTON3STATE;
      if (GetShowNullFieldStyle() == nsInactive) flags |= DFCS_INACTIVE;
      else if (GetShowNullFieldStyle() == nsGrayedChecked) flags |= DFCS_CHECKED;
      break;
  }
  if (FPressed) flags |= DFCS_PUSHED;
  if (GetBorder3D()) {
    DrawFrameControl(dc, &r, DFC_BUTTON, flags);
    return;
  }
  // The flat box: the control's 3-D edge falls outside the clip, a shadow frame replaces it.
  const Integer left = r.Left + (r.Width() - CheckWidth()) / 2, top = r.Top + (r.Height() - CheckHeight()) / 2;
  TRect box{left, top, left + CheckWidth(), top + CheckHeight()};
  HRGN saved = CreateRectRgn(0, 0, 0, 0);
  // GetClipRgn returns 1 only when the DC had a clip region. Otherwise a null region is selected
  // below, which removes the clip set here.
  const bool hadClip = GetClipRgn(dc, saved) == 1;
  IntersectClipRect(dc, box.Left, box.Top, box.Right, box.Bottom);
  TRect grown = r;
  InflateRect(&grown, 1, 1);
  DrawFrameControl(dc, &grown, DFC_BUTTON, flags | DFCS_FLAT);
  SelectClipRgn(dc, hadClip ? saved : nullptr);
  // SelectClipRgn works on a copy, so the region can be deleted at once.
  DeleteObject(saved);
  HBRUSH shadow = CreateSolidBrush(ColorToRGB(clBtnShadow));
  FrameRect(dc, &box, shadow);
  DeleteObject(shadow);
}

void TdxInplaceCheckEdit::SetPressed(bool value) {
  if (FPressed == value) return;
  FPressed = value;
  // No erase is needed, since PaintWindow fills the whole client area.
  if (HandleAllocated()) InvalidateRect(Handle(), nullptr, FALSE);
}

void TdxInplaceCheckEdit::StopTracking() {
  if (!FTracking) return;
  FTracking = false;
  if (GetCapture() == Handle()) ReleaseCapture();
  SetPressed(false);
}

void TdxInplaceCheckEdit::KeyDown(Word& key, TShiftState shift) {
  // Space only pushes the box in, and KeyUp does the toggling. Auto-repeat changes nothing,
  // because SetPressed ignores an equal value.
  if (key == VK_SPACE) SetPressed(true);
  else if (key == VK_LEFT || key == VK_RIGHT) CheckArrowKey(key == VK_LEFT);
  TdxInplaceEdit::KeyDown(key, shift);
}

void TdxInplaceCheckEdit::KeyUp(Word& key, TShiftState shift) {
  if (key == VK_SPACE) {
    SetPressed(false);
    if (!GetReadOnly()) Toggle();
  }
  TdxInplaceEdit::KeyUp(key, shift);
}

void TdxInplaceCheckEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) {
    SetCapture(Handle());
    FTracking = true;
    SetPressed(true);
  }
  TdxInplaceEdit::MouseDown(button, shift, x, y);
}

void TdxInplaceCheckEdit::MouseMove(TShiftState shift, int x, int y) {
  if (FTracking) {
    TRect client = ClientRect();
    // The capture keeps the moves coming from outside the window, so the box pops up when the
    // pointer leaves and sinks again when it returns.
    SetPressed(PtInRect(&client, TPoint{x, y}));
  }
  TdxInplaceEdit::MouseMove(shift, x, y);
}

void TdxInplaceCheckEdit::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (FTracking) {
    TRect client = ClientRect();
    const bool inside = PtInRect(&client, TPoint{x, y});
    // Tracking ends before Toggle runs, so the capture is already released and the box is up when
    // the value changes.
    StopTracking();
    if (inside && !GetReadOnly()) Toggle();
  }
  TdxInplaceEdit::MouseUp(button, shift, x, y);
}

void TdxInplaceCheckEdit::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      // A DC passed in WParam belongs to the sender, so it is painted on directly, without the
      // BeginPaint and EndPaint pair.
      HDC dc = message.WParam ? reinterpret_cast<HDC>(message.WParam) : BeginPaint(Handle(), &ps);
      PaintWindow(dc);
      if (!message.WParam) EndPaint(Handle(), &ps);
      return;
    }
    case WM_ERASEBKGND:
      // Reports the background as erased, which avoids flicker before PaintWindow fills it.
      message.Result = 1;
      return;
    case WM_GETDLGCODE:
      TdxInplaceEdit::Dispatch(message);
      // Asks for all keys, so that a dialog doesn't take the arrows, Enter or Tab for itself.
      message.Result |= DLGC_WANTARROWS | DLGC_WANTALLKEYS;
      return;
    case WM_CANCELMODE:
      StopTracking();
      break;
  }
  TdxInplaceEdit::Dispatch(message);
}
