// The blob popup: a sizeable memo or picture viewer with a drawn button bar.
#include "treelist/dxDBEdtr.h"

#include "platform/Clipbrd.h"
#include "platform/ExtDlgs.h"
#include "platform/Forms.h"
#include "platform/WinApi.h"
#include "treelist/dxExEdtr.h"

#include <algorithm>
#include <cmath>

namespace {

// Runs a popup window that is an edit control for a memo and a self-painted view for a picture,
// with a button bar kept outside the client area. CalcMetrics derives the bar's measures from the
// font; WM_NCCALCSIZE reserves that space, and painting and hit testing work from the same
// numbers. The OK, Cancel and Close buttons and their keys end in CloseUp, which hides the window
// first and then saves. FCancelled and Modified decide whether OnSave fires. Changes to the
// content pass through CheckModified, which keeps the OK button's look in step.
constexpr Integer kButtonTexts = 38905;  // "&OK", "&Cancel", "&Close"

// The text ids must run in the order of the button constants: Close is index 2 and takes 38907.
String ButtonCaption(Integer index) { return dxExEdtrText(kButtonTexts + index); }

// Gives the caption as it appears on screen, for measuring: "&OK" becomes "OK" and "A&&B" becomes
// "A&B". An "&" at the very end stays.
String WithoutPrefix(const String& s) {
  String r;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&' && i + 1 < s.size()) ++i;
    r += s[i];
  }
  return r;
}

// The letter after "&", upper-cased; 0 without one.
char Accelerator(const String& s) {
  size_t at = s.find('&');
  // Virtual-key codes of letters equal their upper-case ASCII codes, so KeyHandled can compare the
  // result with a key directly. The Byte cast keeps characters above 127 from reaching toupper as
  // negative numbers.
  return at == String::npos || at + 1 >= s.size() ? 0 : char(std::toupper(Byte(s[at + 1])));
}

TRect WindowRectOf(HWND h) {
  TRect r{};
  GetWindowRect(h, &r);
  return r;
}

}  // namespace

IMPLEMENT_CLASS(TCustomdxBlobPopup, p) {}

TCustomdxBlobPopup::TCustomdxBlobPopup(TComponent* owner) : TdxInplacePopupControl(owner) {
  dxExEdtrInitialize();
  SetControlStyle(TControlStyle{csCaptureMouse, csClickEvents});
  SetBounds(0, 0, 185, 89);
  SetTabStop(true);
  SetParentColor(false);
  SetVisible(false);
}

TCustomdxBlobPopup::~TCustomdxBlobPopup() {
  delete FPicture;
  dxExEdtrFinalize();
}

TWinControl* TCustomdxBlobPopup::Editor() { return OwnerEdit(); }

// Made on first use and owned by the popup, so the result is never null. Methods that only look at
// a picture test FPicture instead and create nothing.
TPicture* TCustomdxBlobPopup::Picture() {
  if (!FPicture) FPicture = new TPicture;
  return FPicture;
}

void TCustomdxBlobPopup::SetKind(Integer value) {
  if (FKind == value) return;
  FKind = value;
  // CreateParams picks the window class and styles from the kind, so an existing window has to be
  // rebuilt.
  if (HandleAllocated()) RecreateWnd();
}

void TCustomdxBlobPopup::SetFlat(bool value) {
  if (FFlat == value) return;
  FFlat = value;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomdxBlobPopup::SetButtons(bool ok, bool cancel, bool close) {
  // The bits match HasButton's shift: OK and Cancel together give 3. The number of buttons affects
  // the minimum width, hence the new metrics.
  FButtons = (ok ? 1u : 0u) | (cancel ? 2u : 0u) | (close ? 4u : 0u);
  CalcMetrics();
}

void TCustomdxBlobPopup::SetReadOnly(bool value) {
  FReadOnly = value;
  // The edit control can switch this in place, without a rebuild. Before the window exists the
  // stored value is enough, as CreateParams turns it into ES_READONLY.
  if (FKind == 0 && HandleAllocated()) SendMessage(Handle(), EM_SETREADONLY, value, 0);
}

void TCustomdxBlobPopup::SetMemoMaxLength(Integer value) {
  FMemoMaxLength = value;
  // Zero asks the edit control for its largest limit, not for an empty memo.
  if (FKind == 0 && HandleAllocated()) SendMessage(Handle(), EM_LIMITTEXT, WPARAM(value), 0);
}

void TCustomdxBlobPopup::SetMemoScrollBars(Integer value) {
  if (FMemoScrollBars == value) return;
  FMemoScrollBars = value;
  if (FKind == 0 && HandleAllocated()) RecreateWnd();
}

void TCustomdxBlobPopup::SetMemoWordWrap(bool value) {
  if (FMemoWordWrap == value) return;
  FMemoWordWrap = value;
  if (FKind == 0 && HandleAllocated()) RecreateWnd();
}

bool TCustomdxBlobPopup::Modified() {
  // While a memo has its window, the edit control holds the flag. FStoredModified serves pictures
  // and the time without a window; DestroyWnd and CreateWnd carry the value across.
  if (FKind == 0 && HandleAllocated()) return SendMessage(Handle(), EM_GETMODIFY, 0, 0) != 0;
  return FStoredModified;
}

void TCustomdxBlobPopup::SetModified(bool value) {
  FStoredModified = value;
  if (FKind == 0 && HandleAllocated()) SendMessage(Handle(), EM_SETMODIFY, value, 0);
  CheckModified();
}

void TCustomdxBlobPopup::CheckModified() {
  const bool now = Modified();
  // FDrawnModified is the state last shown, so the event and the repaint happen only when the flag
  // flips, not at every keystroke.
  if (now == FDrawnModified) return;
  FDrawnModified = now;
  OnModified(this);
  if (HandleAllocated()) SendMessage(Handle(), WM_NCPAINT, 1, 0);
}

void TCustomdxBlobPopup::CreateParams(TCreateParams& p) {
  TdxInplacePopupControl::CreateParams(p);
  if (FKind == 0) {
    CreateSubClass(p, "EDIT");
    p.Style |= ES_AUTOVSCROLL | ES_MULTILINE;
    if (FReadOnly) p.Style |= ES_READONLY;
    // A multiline edit control wraps its lines unless it may scroll sideways, so word wrap is the
    // absence of this style.
    if (!FMemoWordWrap) p.Style |= ES_AUTOHSCROLL;
    // Bit 1 is the horizontal bar and bit 2 the vertical one, so 3 shows both.
    if (FMemoScrollBars & 1) p.Style |= WS_HSCROLL;
    if (FMemoScrollBars & 2) p.Style |= WS_VSCROLL;
  }
  // The memo's window class is built on EDIT and the picture's is not, so each needs a registered
  // name of its own.
  p.WinClassName = ClassName() + (FKind == 0 ? "Memo" : "Pict");
  // A top-level popup instead of a child can reach past the edges of its editor's parent.
  p.Style = (p.Style & ~DWORD(WS_CHILD | WS_BORDER)) | WS_POPUP | WS_DLGFRAME;
  if (FFlat) p.ExStyle &= ~DWORD(WS_EX_CLIENTEDGE);
  else p.ExStyle |= WS_EX_CLIENTEDGE;
  p.WindowClass.style |= CS_SAVEBITS;
}

void TCustomdxBlobPopup::CreateWnd() {
  // Holds back CheckModified for messages that arrive during creation, before FDrawnModified has
  // its starting value.
  FCreating = true;
  // WM_NCCALCSIZE arrives while the window is being created and already needs the bar's height.
  CalcMetrics();
  TdxInplacePopupControl::CreateWnd();
  if (FKind == 0) {
    // A new edit control knows neither the limit nor the earlier modified flag, so both are given
    // to it again.
    SendMessage(Handle(), EM_LIMITTEXT, WPARAM(FMemoMaxLength), 0);
    SendMessage(Handle(), EM_SETMODIFY, FStoredModified, 0);
  }
  FDrawnModified = Modified();
  FCreating = false;
}

void TCustomdxBlobPopup::DestroyWnd() {
  // The flag and the text live in the edit control, so they must be fetched before the base call
  // destroys it.
  FStoredModified = Modified();
  if (FKind == 0) FSavedText = GetText();
  TdxInplacePopupControl::DestroyWnd();
}

// ---- The button bar ---------------------------------------------------------

void TCustomdxBlobPopup::CalcMetrics() {
  TBitmap probe;
  TCanvas* c = probe.Canvas();
  c->Font()->Assign(Font());
  FEdge = FFlat ? 2 : 4;
  // On a sizeable popup the margin is as wide as the size grip, which keeps the buttons clear of
  // it.
  FMargin = FSizeablePopup ? GetSystemMetrics(SM_CXVSCROLL) : c->TextWidth("0");
  const Integer v = c->TextHeight("Wg") / 3;
  FGap = c->TextWidth("0");
  // Button height is two and a half times the font size, rounded: size 8 gives 20 and size 9 gives
  // 23.
  const Integer y = Integer(std::lround(Font()->Size() * 5 / 2.0));
  FButtonWidth = 0;
  Integer n = 0;
  for (Integer i = 0; i < 3; ++i) {
    if (!HasButton(i)) continue;
    ++n;
    // All buttons share the width of the widest shown caption plus two digits of padding.
    FButtonWidth = std::max(FButtonWidth, c->TextWidth(WithoutPrefix(ButtonCaption(i)) + "00"));
  }
  // With a text height of 13, font size 8 and no flat look, this is 2 * 4 + 4 + 20 = 32.
  FButtonBarHeight = 2 * v + FEdge + y;
  const Integer frame = GetSystemMetrics(SM_CXDLGFRAME);
  FMinSize.X = 2 * frame + 2 * FMargin + n * FButtonWidth + std::max<Integer>(n - 1, 0) * FGap + 2 + (FFlat ? 0 : 2);
  FMinSize.Y = 3 * GetSystemMetrics(SM_CYHSCROLL) + FButtonBarHeight;
}

TRect TCustomdxBlobPopup::ButtonRect(Integer index) {
  if (!HasButton(index) || !HandleAllocated()) return TRect{};
  const TRect w = WindowRectOf(Handle());
  TPoint client = ClientToScreen(TPoint{0, 0});
  const Integer left = client.X - w.Left, top = client.Y - w.Top;
  const TRect bar{left, top + ClientHeight(), left + ClientWidth(), top + ClientHeight() + FButtonBarHeight};
  // Solves CalcMetrics' height formula for the padding: (32 - 4 - 20) / 2 = 4. The two formulas
  // must change together.
  const Integer v = (FButtonBarHeight - FEdge - Integer(std::lround(Font()->Size() * 5 / 2.0))) / 2;
  // Buttons are laid out from the right, so hidden ones leave no hole. With the bar's right edge
  // at 205, margin 17, width 50 and gap 6, Cancel spans 138 to 188 and OK 82 to 132.
  Integer right = bar.Right - FMargin;
  for (Integer i : {dxbpClose, dxbpCancel, dxbpOK}) {
    if (!HasButton(i)) continue;
    if (i == index) return TRect{right - FButtonWidth, bar.Top + v, right, bar.Bottom - v};
    right -= FButtonWidth + FGap;
  }
  return TRect{};
}

Integer TCustomdxBlobPopup::ButtonAt(TPoint p) {
  for (Integer i : {dxbpClose, dxbpCancel, dxbpOK}) {
    TRect r = ButtonRect(i);
    if (!IsRectEmpty(&r) && PtInRect(&r, p)) return i;
  }
  return -1;
}

void TCustomdxBlobPopup::PaintButton(HDC dc, Integer index, TRect r, bool pressed) {
  if (FFlat) {
    DrawEdge(dc, &r, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    InflateRect(&r, -1, -1);
  } else if (pressed) {
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED);
    InflateRect(&r, -2, -2);
  } else {
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH);
    InflateRect(&r, -2, -2);
  }
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  const String caption = ButtonCaption(index);
  // OK looks disabled until something changes; WM_NCLBUTTONDOWN refuses it under the same
  // condition.
  const bool disabled = index == dxbpOK && !Modified();
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(disabled ? COLOR_BTNSHADOW : COLOR_BTNTEXT));
  HGDIOBJ old = SelectObject(dc, Font()->Handle());
  if (pressed) OffsetRect(&r, 1, 1);
  DrawText(dc, caption.c_str(), Integer(caption.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
  SelectObject(dc, old);
}

void TCustomdxBlobPopup::PaintBar(HDC dc) {
  const TRect w = WindowRectOf(Handle());
  TPoint client = ClientToScreen(TPoint{0, 0});
  // A window DC starts at the window's corner, not the client's, so the client origin is turned
  // into an offset from that corner.
  const Integer left = client.X - w.Left, top = client.Y - w.Top;
  TRect bar{left, top + ClientHeight(), left + ClientWidth(), top + ClientHeight() + FButtonBarHeight};
  if (FFlat) {
    // Fills the one-pixel border that WM_NCCALCSIZE sets aside for the flat look.
    TRect frame{0, 0, w.Width(), w.Height()};
    DrawEdge(dc, &frame, BDR_SUNKENOUTER, BF_RECT);
  }
  FillRect(dc, &bar, GetSysColorBrush(COLOR_BTNFACE));
  TRect line = bar;
  DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
  for (Integer i : {dxbpClose, dxbpCancel, dxbpOK})
    if (HasButton(i)) PaintButton(dc, i, ButtonRect(i), FTrackedButton == i && FPressed);
  if (FSizeablePopup) {
    TRect grip{bar.Right - GetSystemMetrics(SM_CXVSCROLL), bar.Bottom - GetSystemMetrics(SM_CYHSCROLL), bar.Right,
               bar.Bottom};
    DrawFrameControl(dc, &grip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
  }
}

// ---- Size, place, close and save --------------------------------------------

void TCustomdxBlobPopup::PlaceFor(TPoint p, Integer editorHeight, Integer width, Integer height) {
  FScrollPos = TPoint{0, 0};
  CalcMetrics();
  TRect work{};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  const Integer frame = GetSystemMetrics(SM_CXDLGFRAME);
  const Integer fw = 2 * frame + 2 + (FFlat ? 0 : 2);
  const Integer fh = 2 * frame + FButtonBarHeight + 2 + (FFlat ? 0 : 2);
  // p.Y is the editor's bottom edge, so this is the larger of the space below the editor and the
  // space above it.
  const Integer availH = std::max(work.Bottom - p.Y, p.Y - editorHeight - work.Top);
  const Integer availW = work.Width();
  Integer cw = width - fw, ch = height - fh;
  TGraphic* graphic = FKind == 1 && FPicture ? FPicture->Graphic() : nullptr;
  if (FPictureAutoSize && graphic && !graphic->Empty()) {
    cw = graphic->Width();
    ch = graphic->Height();
    if (fw + cw > availW) {
      // Keeps the proportions: with 990 pixels free for the client, a 1980 x 600 picture becomes
      // 990 x 300. Int64 holds the product, which could overflow an Integer.
      ch = Integer(Int64(ch) * (availW - fw) / cw);
      cw = availW - fw;
    }
    if (fh + ch > availH) {
      // Works on the size already fitted to the width, so a picture too large both ways is reduced
      // twice. The lower bound of 1 prevents a division by zero.
      cw = Integer(Int64(cw) * (availH - fh) / std::max<Integer>(ch, 1));
      ch = availH - fh;
    }
  }
  // The available space is applied last, so it wins over the minimum size.
  const Integer w = std::min(availW, std::max(fw + cw, FMinSize.X));
  const Integer h = std::min(availH, std::max(fh + ch, FMinSize.Y));
  Integer x = std::max(p.X, work.Left);
  if (x + w > work.Right) x = work.Right - w;
  Integer y = p.Y;
  // Too low for the work area, the popup moves above the editor. With p.Y 900, height 200 and an
  // editor 20 high, it starts at 680 and ends at 880, the editor's top.
  if (y + h > work.Bottom) y = p.Y - (h + editorHeight);
  SetBounds(x, y, w, h);
  if (HandleAllocated()) SetWindowPos(Handle(), nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  UpdateScrollBars();
}

void TCustomdxBlobPopup::CloseUp(Integer button) {
  // Set before hiding, because HidePopup itself saves when FAlwaysSaveText is on.
  if (button == dxbpCancel || button == dxbpClose) FCancelled = true;
  HidePopup();
  if (button == dxbpOK) Save();
}

void TCustomdxBlobPopup::HidePopup() {
  if (FKind == 0 && HandleAllocated()) FSavedText = GetText();
  // The visibility test keeps a repeated hide from raising the event again.
  if (HandleAllocated() && IsWindowVisible(Handle())) OnClosing(this);
  TdxInplacePopupControl::HidePopup();
  // Saves on closings other than OK too, unless cancelled. When OK closed the popup, the Save in
  // CloseUp then finds FCancelled set and does nothing.
  if (FAlwaysSaveText) Save();
}

void TCustomdxBlobPopup::Save() {
  if (!FCancelled && Modified() && OnSave) OnSave(this);
  // One opening saves at most once.
  FCancelled = true;
}

// ---- Pictures ---------------------------------------------------------------

Integer TCustomdxBlobPopup::ThumbTarget(Integer position, Integer pictureSize, Integer clientSize) {
  if (position <= 0) return 0;
  if (position >= pictureSize) return pictureSize;
  // Near the end the exact position counts, so the last page can be reached: with size 500 and
  // client 200, position 299 gives 300.
  if (position + 1 + clientSize >= pictureSize) return position + 1;
  // Elsewhere dragging moves in steps of 4 pixels: position 10 gives 8 and 11 gives 12.
  return (position + 1) / 4 * 4;
}

void TCustomdxBlobPopup::SetScrollPos(Integer x, Integer y) {
  TGraphic* g = FPicture ? FPicture->Graphic() : nullptr;
  if (FPictureAutoSize || !g) return;
  // Zero is applied last, so a picture smaller than the client stays at 0: 100 wide in 250 would
  // otherwise give -150.
  x = std::max<Integer>(0, std::min<Integer>(x, g->Width() - ClientWidth()));
  y = std::max<Integer>(0, std::min<Integer>(y, g->Height() - ClientHeight()));
  // Old minus new is the way the pixels travel: scrolling from 0 to 30 shifts the content by -30.
  const Integer dx = FScrollPos.X - x, dy = FScrollPos.Y - y;
  if (dx == 0 && dy == 0) return;
  FScrollPos = TPoint{x, y};
  if (HandleAllocated()) {
    // After a move of a whole client width or height no visible pixel can be reused, so everything
    // is repainted.
    if (std::abs(dx) >= ClientWidth() || std::abs(dy) >= ClientHeight())
      InvalidateRect(Handle(), nullptr, FALSE);
    else
      ScrollWindowEx(Handle(), dx, dy, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
  }
  UpdateScrollBars();
}

void TCustomdxBlobPopup::UpdateScrollBars() {
  if (FKind != 1 || !HandleAllocated()) return;
  TGraphic* g = FPicture ? FPicture->Graphic() : nullptr;
  const bool scrolls = !FPictureAutoSize && g && !g->Empty();
  struct Axis {
    int bar;
    Integer size, client, pos;
  } axes[] = {{SB_HORZ, scrolls ? g->Width() : 0, ClientWidth(), FScrollPos.X},
              {SB_VERT, scrolls ? g->Height() : 0, ClientHeight(), FScrollPos.Y}};
  for (const Axis& a : axes) {
    SCROLLINFO now{};
    now.cbSize = sizeof now;
    now.fMask = SIF_ALL;
    GetScrollInfo(Handle(), a.bar, &now);
    SCROLLINFO want{};
    want.cbSize = sizeof want;
    want.fMask = SIF_ALL;
    // nMax is inclusive: 500 pixels in a client of 200 give 499, and with the page of 200 the last
    // position is 300. A picture that fits gets 0, which removes the bar.
    want.nMax = a.size > a.client ? a.size - 1 : 0;
    want.nPage = UINT(std::max<Integer>(a.client, 0));
    want.nPos = a.pos;
    // Showing or hiding a bar changes the client size and brings WM_SIZE, which calls this method
    // again. Writing only differences lets that cycle end.
    if (now.nMin != want.nMin || now.nMax != want.nMax || now.nPage != want.nPage || now.nPos != want.nPos)
      SetScrollInfo(Handle(), a.bar, &want, TRUE);
  }
}

void TCustomdxBlobPopup::PictureChanged() {
  if (HandleAllocated()) InvalidateRect(Handle(), nullptr, FALSE);
  SetModified(true);
}

void TCustomdxBlobPopup::CopyPicture() {
  if (FPicture && FPicture->Graphic()) Clipboard()->Assign(FPicture);
}

void TCustomdxBlobPopup::CutPicture() {
  CopyPicture();
  // In a read-only popup a cut is just a copy.
  if (!FReadOnly) DeletePicture();
}

void TCustomdxBlobPopup::PastePicture() {
  if (FReadOnly || !ClipboardHasPicture()) return;
  Picture()->Assign(Clipboard());
  PictureChanged();
}

void TCustomdxBlobPopup::DeletePicture() {
  if (FReadOnly || !FPicture || !FPicture->Graphic()) return;
  // Leaves the picture without a graphic, which clears the field when the popup is saved.
  FPicture->Assign(nullptr);
  PictureChanged();
}

void TCustomdxBlobPopup::SavePictureToFile() {
  if (!FPicture || !FPicture->Graphic()) return;
  TSavePictureDialog dialog(nullptr);
  TGraphicClass cls = FPicture->Graphic()->ClassType();
  dialog.SetFilter(GraphicFilter(cls));
  dialog.SetDefaultExt(GraphicExtension(cls));
  if (dialog.Execute()) FPicture->SaveToFile(dialog.FileName());
  ShowPopup();
}

void TCustomdxBlobPopup::LoadPictureFromFile() {
  if (FReadOnly) return;
  TOpenPictureDialog dialog(nullptr);
  if (dialog.Execute()) {
    Picture()->LoadFromFile(dialog.FileName());
    PictureChanged();
  }
  ShowPopup();
}

void TCustomdxBlobPopup::PaintWindow(HDC dc) {
  // The memo is the edit window, which paints itself.
  if (FKind == 0) TWinControl::PaintWindow(dc);
  else TdxInplacePopupControl::PaintWindow(dc);
}

void TCustomdxBlobPopup::Paint() {
  if (FKind != 1) return;
  TCanvas* c = Canvas();
  c->Brush()->SetColor(Color());
  const TRect client = ClientRect();
  TGraphic* g = FPicture ? FPicture->Graphic() : nullptr;
  if (!g || g->Empty()) {
    c->FillRect(client);
    return;
  }
  if (FPictureAutoSize) {
    DrawPicture(c, client, FPicture, true, false, false, nullptr);
    return;
  }
  const TRect place{-FScrollPos.X, -FScrollPos.Y, g->Width() - FScrollPos.X, g->Height() - FScrollPos.Y};
  if (g->Transparent()) {
    c->FillRect(client);
    c->StretchDraw(place, g);
  } else {
    // An opaque picture is drawn first and then clipped out, so the background fill touches only
    // the rest and the picture doesn't flicker. A transparent one needs the background beneath it.
    c->StretchDraw(place, g);
    ExcludeClipRect(c->Handle(), place.Left, place.Top, place.Right, place.Bottom);
    c->FillRect(client);
  }
}

// ---- Keys and messages ------------------------------------------------------

bool TCustomdxBlobPopup::KeyHandled(Word key, TShiftState shift) {
  auto* edit = dynamic_cast<TdxInplaceBlobEdit*>(OwnerEdit());
  const bool alt = shift.Contains(ssAlt);
  // Leaves by HidePopup, not CloseUp, so changes are kept only with FAlwaysSaveText.
  if (key == VK_TAB && !FMemoWantTabs) {
    HidePopup();
    RemoveCharMessage(Handle(), WM_CHAR);
    if (edit) edit->DoNavigate(shift.Contains(ssShift));
    return true;
  }
  if (((key == VK_UP || key == VK_DOWN) && alt) || (key == VK_F4 && !alt)) {
    HidePopup();
    // Cleared after hiding, so a save due to FAlwaysSaveText has already run. Escape clears the
    // flag first, and nothing is written.
    SetModified(false);
    return true;
  }
  const bool cancelAccel = alt && (key == Word(Accelerator(ButtonCaption(dxbpCancel))) && HasButton(dxbpCancel));
  const bool closeAccel = alt && (key == Word(Accelerator(ButtonCaption(dxbpClose))) && HasButton(dxbpClose));
  if (key == VK_ESCAPE || cancelAccel || closeAccel) {
    SetModified(false);
    CloseUp(HasButton(dxbpClose) ? dxbpClose : dxbpCancel);
    // Made again at the next showing.
    if (cancelAccel || closeAccel) DestroyHandle();
    return true;
  }
  const bool okAccel = alt && key == Word(Accelerator(ButtonCaption(dxbpOK))) && HasButton(dxbpOK);
  // Plain Enter is left to the memo for a new line. Ctrl+Enter works without an OK button on show,
  // unlike the Alt letter.
  if ((key == VK_RETURN && shift.Contains(ssCtrl)) || okAccel) {
    RemoveCharMessage(Handle(), WM_CHAR);
    CloseUp(dxbpOK);
    if (okAccel) DestroyHandle();
    return true;
  }
  return false;
}

void TCustomdxBlobPopup::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // A handled key must not reach the base method, since KeyHandled may have destroyed the
      // window.
      if (KeyHandled(Word(m.WParam), KeyDataToShiftState(m.LParam))) return;
      if (FKind == 1 && m.Msg == WM_KEYDOWN) {
        const TShiftState shift = KeyDataToShiftState(m.LParam);
        if (m.WParam == VK_INSERT && shift.Contains(ssShift)) PastePicture();
        else if (m.WParam == VK_INSERT && shift.Contains(ssCtrl)) CopyPicture();
        else if (m.WParam == VK_DELETE && shift.Contains(ssShift)) CutPicture();
      }
      break;
    case WM_CHAR:
      if (FKind == 1) {
        // Ctrl+V, Ctrl+C and Ctrl+X arrive as the control characters 22, 3 and 24, the letters'
        // places in the alphabet.
        if (m.WParam == 22) PastePicture();
        else if (m.WParam == 3) CopyPicture();
        else if (m.WParam == 24) CutPicture();
      }
      break;
  }
  TdxInplacePopupControl::WndProc(m);
  // These messages can change the text or its flag, and the edit control has updated both only
  // after the base call.
  if (m.Msg == WM_CHAR || m.Msg == WM_KEYDOWN || m.Msg == WM_SETTEXT || m.Msg == WM_CUT || m.Msg == WM_PASTE ||
      m.Msg == WM_CLEAR || m.Msg == WM_UNDO) {
    if (!FCreating && HandleAllocated()) CheckModified();
  }
}

void TCustomdxBlobPopup::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_NCCALCSIZE: {
      TdxInplacePopupControl::Dispatch(m);
      // With a nonzero WParam the message carries a structure whose first rectangle counts;
      // otherwise LParam points to the rectangle itself.
      TRect* r = m.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(m.LParam)->rgrc[0] : reinterpret_cast<TRect*>(m.LParam);
      if (FFlat) InflateRect(r, -1, -1);
      // Cutting the bar off the client area keeps the edit control from laying out text or drawing
      // there.
      r->Bottom -= FButtonBarHeight;
      return;
    }
    case WM_NCPAINT: {
      TdxInplacePopupControl::Dispatch(m);
      HDC dc = GetWindowDC(Handle());
      PaintBar(dc);
      ReleaseDC(Handle(), dc);
      return;
    }
    case WM_NCHITTEST: {
      TdxInplacePopupControl::Dispatch(m);
      if (m.Result == HTCLIENT) return;
      const TRect w = WindowRectOf(Handle());
      const TPoint p{GET_X_LPARAM(m.LParam) - w.Left, GET_Y_LPARAM(m.LParam) - w.Top};
      if (FSizeablePopup && FTrackedButton < 0) {
        const Integer gw = GetSystemMetrics(SM_CXVSCROLL), gh = GetSystemMetrics(SM_CYHSCROLL);
        const Integer fw = GetSystemMetrics(SM_CXDLGFRAME), fh = GetSystemMetrics(SM_CYDLGFRAME);
        // The corner is tested before the edges, which overlap it.
        if (p.X >= w.Width() - gw && p.Y >= w.Height() - gh) m.Result = HTBOTTOMRIGHT;
        else if (p.Y >= w.Height() - fh) m.Result = HTBOTTOM;
        else if (p.X >= w.Width() - fw) m.Result = HTRIGHT;
      }
      // With a border code, a click on the bar arrives as WM_NCLBUTTONDOWN, where the buttons are
      // looked up.
      if (m.Result == HTNOWHERE) m.Result = HTBORDER;
      return;
    }
    case WM_NCLBUTTONDOWN: {
      const TRect w = WindowRectOf(Handle());
      const TPoint p{GET_X_LPARAM(m.LParam) - w.Left, GET_Y_LPARAM(m.LParam) - w.Top};
      const Integer i = ButtonAt(p);
      if (i >= 0 && (i != dxbpOK || Modified())) {
        FTrackedButton = i;
        FPressed = true;
        // Under capture the mouse reports as client messages even over the bar, so WM_MOUSEMOVE
        // and WM_LBUTTONUP below finish the click.
        SetCapture(Handle());
        SendMessage(Handle(), WM_NCPAINT, 1, 0);
        return;
      }
      break;
    }
    case WM_MOUSEMOVE:
      if (FTrackedButton >= 0) {
        const TRect w = WindowRectOf(Handle());
        // The client position goes through screen coordinates to window ones, which ButtonRect
        // uses.
        const TPoint s = ClientToScreen(TPoint{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)});
        const bool over = ButtonAt(TPoint{s.X - w.Left, s.Y - w.Top}) == FTrackedButton;
        if (over != FPressed) {
          FPressed = over;
          SendMessage(Handle(), WM_NCPAINT, 1, 0);
        }
        return;
      }
      break;
    case WM_LBUTTONUP:
      if (FTrackedButton >= 0) {
        const Integer button = FTrackedButton;
        const bool over = FPressed;
        // The tracking state is reset before CloseUp, which hides the window and runs handlers.
        // Letting go away from the button closes nothing.
        FTrackedButton = -1;
        FPressed = false;
        ReleaseCapture();
        SendMessage(Handle(), WM_NCPAINT, 1, 0);
        if (over) CloseUp(button);
        return;
      }
      break;
    case WM_GETMINMAXINFO: {
      TdxInplacePopupControl::Dispatch(m);
      auto* info = reinterpret_cast<MINMAXINFO*>(m.LParam);
      info->ptMinTrackSize = FMinSize;
      return;
    }
    case WM_SIZE:
      TdxInplacePopupControl::Dispatch(m);
      UpdateScrollBars();
      // Clamps the old offset again: at 300 in a picture 500 wide, growing the client from 200 to
      // 350 pulls it back to 150.
      SetScrollPos(FScrollPos.X, FScrollPos.Y);
      return;
    case WM_HSCROLL:
    case WM_VSCROLL:
      if (FKind == 1 && FPicture && FPicture->Graphic()) {
        const bool horz = m.Msg == WM_HSCROLL;
        const Integer size = horz ? FPicture->Width() : FPicture->Height();
        const Integer client = horz ? ClientWidth() : ClientHeight();
        const Integer line = horz ? GetSystemMetrics(SM_CXHSCROLL) : GetSystemMetrics(SM_CYVSCROLL);
        Integer pos = horz ? FScrollPos.X : FScrollPos.Y;
        switch (LOWORD(m.WParam)) {
          case SB_LINEUP: pos -= line; break;
          case SB_LINEDOWN: pos += line; break;
          case SB_PAGEUP: pos -= client; break;
          case SB_PAGEDOWN: pos += client; break;
          case SB_TOP: pos = 0; break;
          // Targets may overshoot, here and in the line and page steps, since SetScrollPos clamps
          // them.
          case SB_BOTTOM: pos = size; break;
          case SB_THUMBTRACK:
          case SB_THUMBPOSITION: pos = ThumbTarget(Integer(short(HIWORD(m.WParam))), size, client); break;
          case SB_ENDSCROLL:
            if (!horz) ReleaseCapture();
            return;
        }
        if (horz) SetScrollPos(pos, FScrollPos.Y);
        else SetScrollPos(FScrollPos.X, pos);
        return;
      }
      break;
  }
  TdxInplacePopupControl::Dispatch(m);
}
