// The graphic editor and its popup toolbar.
#include "treelist/dxExEdtr.h"

#include "platform/Clipbrd.h"
#include "platform/ExtDlgs.h"
#include "platform/Resources.h"
#include "platform/WinApi.h"
#include "platform/WinMenus.h"

#include <algorithm>

namespace {

// Edits a picture held in a cell and drives a small floating toolbar of picture commands beside
// it. The editor fills the toolbar's settings in LoadFromContainer, places and shows it in
// FocusEntered, and hides it in FocusLost unless the toolbar itself takes the focus. A button
// press runs from ButtonClicked through OnButtonClick to ToolBarCommand, which reads or changes
// the value by way of FPicture; the editor then reports whether the value is empty, and Layout
// refreshes the buttons. The toolbar also joins the clipboard viewer chain to keep Paste current,
// and must leave it before its window goes.
constexpr Integer kCaptionBase = 38914;
// String ids run in button order from each base: button 5 has caption 38919 and hint 38925, so the
// two ranges and the toolbox caption adjoin without overlapping. A seventh standard button would
// not fit without new bases.
constexpr Integer kHintBase = 38920;
constexpr Integer kToolBoxCaption = 38926;
constexpr const char* kGlyphs[] = {"DXTOOL_CUT", "DXTOOL_COPY", "DXTOOL_PASTE",
                                   "DXTOOL_DELETE", "DXTOOL_LOAD", "DXTOOL_SAVE"};
constexpr Integer kGlyphSize = 16;

// Marks a position not yet set. FocusEntered compares whole points with it, so both coordinates
// must hold the marker.
const TPoint kNoPos{dxNoToolBarPos, dxNoToolBarPos};

}  // namespace

// ---- The popup toolbar ------------------------------------------------------

IMPLEMENT_CLASS(TdxPopupToolBar, p) {}

TdxPopupToolBar::TdxPopupToolBar(TComponent* owner) : TForm(owner) {
  // Paired with dxExEdtrFinalize in the destructor; the call comes before the first dxExEdtrText.
  dxExEdtrInitialize();
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetBorderStyle(bsToolWindow);
  SetCaption(dxExEdtrText(kToolBoxCaption));
  SetFormStyle(fsStayOnTop);
  SetShowHint(true);
  FButtonSet = TdxPopupToolBarButtons{ptbCut, ptbCopy, ptbPaste, ptbDelete, ptbLoad, ptbSave};
  for (Integer i = 0; i < dxPopupToolBarButtonCount; ++i) {
    auto* button = new TSpeedButton(this);
    button->SetParent(this);
    button->SetFlat(true);
    button->SetMargin(4);
    // The tag is the button's index and comes back through OnButtonClick, where ToolBarCommand
    // compares it with the ptb values. Creation order and enum order must therefore stay the same.
    button->SetTag(i);
    button->OnClick = TNotifyEvent(this, &TdxPopupToolBar::ButtonClicked);
    if (i < 6) {
      button->SetCaption(dxExEdtrText(kCaptionBase + i));
      button->SetHint(dxExEdtrText(kHintBase + i));
      button->Glyph()->LoadFromResourceName(HInstance, kGlyphs[i]);
    } else {
      MakeCustomGlyph(button->Glyph());
    }
    FButtonArr[i] = button;
  }
}

TdxPopupToolBar::~TdxPopupToolBar() {
  // The window goes in a base destructor, where DestroyWnd is no longer ours.
  LeaveClipboardChain();
  dxExEdtrFinalize();
}

void TdxPopupToolBar::MakeCustomGlyph(TBitmap* glyph) {
  glyph->SetSize(kGlyphSize, kGlyphSize);
  glyph->Canvas()->Brush()->SetColor(clBtnFace);
  glyph->Canvas()->FillRect(TRect{0, 0, kGlyphSize, kGlyphSize});
}

// A null or empty bitmap puts the blank face-coloured glyph back, so a picture from an earlier
// cell does not linger on the button.
void TdxPopupToolBar::SetCustomButtonGlyph(TBitmap* value) {
  TBitmap* glyph = FButtonArr[ptbCustom]->Glyph();
  if (value && !value->Empty()) glyph->Assign(value);
  else MakeCustomGlyph(glyph);
}

void TdxPopupToolBar::SetAlignment(TdxPopupToolBarAlignment value) {
  if (FAlignment == value) return;
  FAlignment = value;
  Layout();
}

void TdxPopupToolBar::SetButtons(TdxPopupToolBarButtons value) {
  if (FButtonSet == value) return;
  FButtonSet = value;
  Layout();
}

void TdxPopupToolBar::SetShowCaptions(bool value) {
  if (FShowCaptions == value) return;
  FShowCaptions = value;
  Layout();
}

void TdxPopupToolBar::SetCustomButtonCaption(const String& value) {
  if (FCustomCaption == value) return;
  FCustomCaption = value;
  Layout();
}

// Sizes the window around the chosen buttons and lines them up, in a column for left or right
// alignment and in a row otherwise. With a text height of 16 a button is 25 high and 26 wide, so
// three in a row need a client area of 78 by 25.
void TdxPopupToolBar::Layout() {
  // The font is measured on a scratch bitmap, which needs no window of the toolbar's own.
  TBitmap probe;
  probe.Canvas()->Font()->Assign(Font());
  Integer h = std::max<Integer>(22, probe.Canvas()->TextHeight("Wg") + 9);
  Integer w = h + 1;
  const bool vertical = FAlignment == ptaLeft || FAlignment == ptaRight;
  Integer widest = 0, count = 0;
  for (Integer i = 0; i < dxPopupToolBarButtonCount; ++i) {
    if (!FButtonSet.Contains(TdxPopupToolBarButton(i))) continue;
    ++count;
    String caption;
    // Captions show only in a column. In a row the text stays empty and the buttons keep their
    // near-square shape.
    if (FShowCaptions && vertical) caption = i == ptbCustom ? FCustomCaption : dxExEdtrText(kCaptionBase + i);
    FButtonArr[i]->SetCaption(caption);
    widest = std::max(widest, probe.Canvas()->TextWidth(caption));
  }
  if (vertical) {
    // All buttons in a column share the width of the longest caption: 23 plus a widest text of 40
    // gives 63.
    w += widest;
    SetClientWidth(w);
    SetClientHeight(count * h);
  } else {
    SetClientHeight(h);
    SetClientWidth(count * w);
  }
  // Counts the places taken, not the buttons passed, so a hidden button leaves no gap: with Cut
  // and Paste alone, Paste lands in place 1.
  Integer at = 0;
  for (Integer i = 0; i < dxPopupToolBarButtonCount; ++i) {
    TSpeedButton* button = FButtonArr[i];
    if (!FButtonSet.Contains(TdxPopupToolBarButton(i))) {
      button->SetVisible(false);
      continue;
    }
    if (vertical) button->SetBounds(0, at * h, w, h);
    else button->SetBounds(at * w, 0, w, h);
    button->SetVisible(true);
    ++at;
  }
  UpdateButtonStates();
}

void TdxPopupToolBar::UpdateButtonStates() {
  const bool changing = !FReadOnly;
  // The entries follow the ptb order. A read-only cell with a picture leaves Copy, Save and the
  // custom button enabled; an empty writable one leaves Load, the custom button and, if the
  // clipboard holds a picture, Paste.
  const bool enabled[dxPopupToolBarButtonCount] = {
      !FEmpty && changing, !FEmpty, changing && ClipboardHasPicture(), !FEmpty && changing, changing, !FEmpty, true};
  for (Integer i = 0; i < dxPopupToolBarButtonCount; ++i) FButtonArr[i]->SetEnabled(enabled[i]);
}

// Puts the toolbar on its aligned side of an editor at p, sized ew by eh, and flips it to the
// opposite side when it would leave the work area. For ptaBottom with p.Y 700, eh 20, h 22 and a
// work area ending at 728, y is first 720; 742 passes the edge, so y becomes 678.
TPoint TdxPopupToolBar::CalcPosition(TPoint p, Integer ew, Integer eh) {
  TRect work{};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  const Integer w = Width(), h = Height();
  Integer x = p.X, y = p.Y;
  switch (FAlignment) {
    case ptaLeft:
      x = p.X - w;
      if (x < work.Left) x = p.X + ew;
      break;
    case ptaRight:
      x = p.X + ew;
      if (x + w > work.Right) x = p.X - w;
      break;
    case ptaTop:
      y = p.Y - h;
      if (y < work.Top) y = p.Y + eh;
      break;
    case ptaBottom:
      y = p.Y + eh;
      if (y + h > work.Bottom) y = p.Y - h;
      break;
  }
  // Covers the axis that was not flipped and the case where neither side has room. Left and Top
  // are applied last, so a toolbar larger than the work area still shows its top-left corner.
  x = std::max(std::min(x, work.Right - w), work.Left);
  y = std::max(std::min(y, work.Bottom - h), work.Top);
  return TPoint{x, y};
}

void TdxPopupToolBar::KeepOwnerCaptionActive() {
  // Sending WM_NCACTIVATE with TRUE makes the editor's form draw its caption as active although
  // the toolbar is a window of its own. Without an editor, or before the form has a handle,
  // nothing is sent.
  if (TCustomForm* form = FEditor ? GetParentForm(FEditor) : nullptr)
    if (form->HandleAllocated()) SendMessage(form->Handle(), WM_NCACTIVATE, TRUE, 0);
}

void TdxPopupToolBar::ShowToolBar() {
  KeepOwnerCaptionActive();
  // Shown through the API without activation, so the keyboard focus stays with the editor.
  ShowWindow(Handle(), SW_SHOWNOACTIVATE);
  SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TdxPopupToolBar::HideToolBar() {
  if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
}

bool TdxPopupToolBar::Showing() { return HandleAllocated() && IsWindowVisible(Handle()); }

void TdxPopupToolBar::ButtonClicked(TObject* sender) {
  auto* button = static_cast<TSpeedButton*>(sender);
  OnButtonClick(this, button->Tag());
  // The handler may have changed the value, so the buttons are laid out again; Layout ends by
  // refreshing their enabled states.
  Layout();
}

void TdxPopupToolBar::CreateParams(TCreateParams& p) {
  TForm::CreateParams(p);
  p.WindowClass.style |= CS_SAVEBITS;
}

void TdxPopupToolBar::CreateWnd() {
  TForm::CreateWnd();
  // The result is the next window in the chain, null at its end. It must be kept, because Dispatch
  // has to pass clipboard messages on to it.
  FNextViewer = SetClipboardViewer(Handle());
  FInClipboardChain = true;
  // The system menu belongs to this window, so the unwanted commands are removed again whenever
  // the window is recreated.
  HMENU menu = GetSystemMenu(Handle(), FALSE);
  for (WPARAM command : {SC_MAXIMIZE, SC_MINIMIZE, SC_SIZE, SC_RESTORE}) DeleteMenu(menu, UINT(command), MF_BYCOMMAND);
}

void TdxPopupToolBar::DestroyWnd() {
  LeaveClipboardChain();
  TForm::DestroyWnd();
}

// Reached from DestroyWnd, WM_NCDESTROY and the destructor. The flag is cleared first, so
// whichever comes first does the work and the others return at once.
void TdxPopupToolBar::LeaveClipboardChain() {
  if (!FInClipboardChain) return;
  FInClipboardChain = false;
  if (HandleAllocated()) ChangeClipboardChain(Handle(), FNextViewer);
  FNextViewer = nullptr;
}

void TdxPopupToolBar::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_DRAWCLIPBOARD:
      UpdateButtonStates();
      // Viewers further down the chain hear of the change only if it is passed on here.
      if (FNextViewer) SendMessage(FNextViewer, m.Msg, m.WParam, m.LParam);
      return;
    case WM_CHANGECBCHAIN:
      // WParam is the window leaving and LParam the one after it. If our neighbour leaves, we link
      // past it; otherwise the message travels on to the viewer it concerns.
      if (reinterpret_cast<HWND>(m.WParam) == FNextViewer)
        FNextViewer = reinterpret_cast<HWND>(m.LParam);
      else if (FNextViewer)
        SendMessage(FNextViewer, m.Msg, m.WParam, m.LParam);
      return;
    case WM_ACTIVATE:
      KeepOwnerCaptionActive();
      TForm::Dispatch(m);
      UpdateButtonStates();
      return;
    case WM_MOUSEACTIVATE:
      // A click on a button must not activate the toolbar, or the editor would lose the focus and
      // its cell.
      m.Result = MA_NOACTIVATE;
      return;
    case WM_CLOSE:
      TForm::Dispatch(m);
      // Remembered so that FocusEntered does not bring the toolbar straight back; the editor
      // clears it on the next LoadFromContainer.
      FClosed = true;
      HideToolBar();
      return;
    case WM_KILLFOCUS:
      TForm::Dispatch(m);
      // WParam is the window receiving the focus. When that is the editor, the toolbar stays up.
      if (!(FEditor && FEditor->HandleAllocated() && reinterpret_cast<HWND>(m.WParam) == FEditor->Handle()))
        HideToolBar();
      return;
    case WM_NCDESTROY:
      LeaveClipboardChain();
      break;
    case CM_SHOWINGCHANGED:
      // Only ShowToolBar and HideToolBar show and hide the window.
      return;
  }
  TForm::Dispatch(m);
}

// ---- The toolbar's settings -------------------------------------------------

IMPLEMENT_CLASS(TdxPopupToolBarWindow, p) {
  p.Prop("Alignment", &TdxPopupToolBarWindow::Alignment, &TdxPopupToolBarWindow::SetAlignment).Default(ptaBottom);
  p.Prop("Buttons", &TdxPopupToolBarWindow::Buttons, &TdxPopupToolBarWindow::SetButtons)
      .Default(TdxPopupToolBarButtons{ptbCut, ptbCopy, ptbPaste, ptbDelete, ptbLoad, ptbSave});
  p.Prop("ShowCaptions", &TdxPopupToolBarWindow::ShowCaptions, &TdxPopupToolBarWindow::SetShowCaptions)
      .Default(true);
  p.Prop("CustomButtonCaption", &TdxPopupToolBarWindow::CustomButtonCaption,
         &TdxPopupToolBarWindow::SetCustomButtonCaption);
  // HasCustomButtonGlyph is asked before the getter, because the getter creates a bitmap on its
  // first call and a mere check should not leave one behind.
  p.Prop("CustomButtonGlyph", &TdxPopupToolBarWindow::CustomButtonGlyph,
         &TdxPopupToolBarWindow::SetCustomButtonGlyph)
      .Stored([](TdxPopupToolBarWindow* w) { return w->HasCustomButtonGlyph() && !w->CustomButtonGlyph()->Empty(); });
  p.Prop("Visible", &TdxPopupToolBarWindow::Visible, &TdxPopupToolBarWindow::SetVisible).Default(true);
}

TdxPopupToolBarWindow::~TdxPopupToolBarWindow() { delete FCustomButtonGlyph; }

TBitmap* TdxPopupToolBarWindow::CustomButtonGlyph() {
  if (!FCustomButtonGlyph) FCustomButtonGlyph = new TBitmap;
  return FCustomButtonGlyph;
}

void TdxPopupToolBarWindow::SetCustomButtonGlyph(TBitmap* value) {
  if (!value) {
    delete FCustomButtonGlyph;
    FCustomButtonGlyph = nullptr;
    return;
  }
  CustomButtonGlyph()->Assign(value);
}

// Copies settings from another object of this class and leaves other sources, null included, to
// the base class. The bitmap goes through its setter, so each object keeps and deletes its own; a
// source without one removes ours.
void TdxPopupToolBarWindow::Assign(TPersistent* source) {
  auto* from = dynamic_cast<TdxPopupToolBarWindow*>(source);
  if (!from) {
    TPersistent::Assign(source);
    return;
  }
  FAlignment = from->FAlignment;
  FButtons = from->FButtons;
  FShowCaptions = from->FShowCaptions;
  FCustomButtonCaption = from->FCustomButtonCaption;
  SetCustomButtonGlyph(from->FCustomButtonGlyph);
  FVisible = from->FVisible;
}

// ---- The graphic editor -----------------------------------------------------

IMPLEMENT_CLASS(TdxInplaceGraphicEdit, p) {}

// FPicture is a plain pointer deleted in the destructor, while the toolbar is created with this
// editor as its owner and is freed along with it.
TdxInplaceGraphicEdit::TdxInplaceGraphicEdit(TComponent* owner)
    : TdxInplaceEdit(owner), FPicture(new TPicture), FToolBar(new TdxPopupToolBar(this)) {
  SetControlStyle(TControlStyle{csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight});
  SetParentColor(false);
  FToolBar->SetEditor(this);
  FToolBar->OnButtonClick = TdxPopupToolBarClickEvent(this, &TdxInplaceGraphicEdit::ToolBarButtonClick);
}

TdxInplaceGraphicEdit::~TdxInplaceGraphicEdit() { delete FPicture; }

void TdxInplaceGraphicEdit::SetEditStyle(Integer style) {
  if (FEditStyle == style) return;
  FEditStyle = style;
  // The border is chosen in CreateParams, so an existing window must be built anew to show it.
  if (HandleAllocated()) RecreateWnd();
}

void TdxInplaceGraphicEdit::CreateParams(TCreateParams& p) {
  TdxInplaceEdit::CreateParams(p);
  if (FEditStyle == dxebsSingle) {
    if (Ctl3D()) p.ExStyle |= WS_EX_CLIENTEDGE;
    else p.Style |= WS_BORDER;
  }
  p.WindowClass.style |= CS_SAVEBITS;
}

// Refills FPicture from the cell and tells whether it now holds a graphic. LoadPicture clears the
// picture for a value it cannot decode, so Copy and Save can rely on a true result to have
// something to work with.
bool TdxInplaceGraphicEdit::LoadValue() {
  LoadPicture(FPicture, GetGraphicClass(), GetValue());
  return FPicture->Graphic() != nullptr;
}

void TdxInplaceGraphicEdit::LoadFromContainer() {
  TdxInplaceEdit::LoadFromContainer();
  FToolBar->Font()->Assign(Font());
  if (TdxPopupToolBarWindow* settings = GetPopupToolBar()) {
    FToolBar->SetButtons(settings->Buttons());
    FToolBar->SetAlignment(settings->Alignment());
    FToolBar->SetShowCaptions(settings->ShowCaptions());
    FToolBar->SetCustomButtonCaption(settings->CustomButtonCaption());
    FToolBar->SetCustomButtonGlyph(settings->HasCustomButtonGlyph() ? settings->CustomButtonGlyph() : nullptr);
    FToolBar->SetShowAllowed(settings->Visible());
  }
  FToolBar->SetEmpty(IsValueEmpty());
  // Either side can forbid changes: the editor's own setting or the container's.
  FToolBar->SetReadOnly(GetReadOnly() || (Container() && Container()->GetEditReadOnly()));
  FToolBar->SetClosed(false);
}

void TdxInplaceGraphicEdit::PaintWindow(HDC dc) {
  TCanvas canvas;
  canvas.SetHandle(dc);
  LoadValue();
  canvas.Brush()->SetColor(Color());
  DrawPicture(&canvas, ClientRect(), FPicture, GetStretch(), false, false, nullptr);
  // The DC belongs to the caller, so it is detached before the local canvas is destroyed.
  canvas.SetHandle(nullptr);
}

// The toolbar counts as part of the editor; otherwise moving the focus there would look like
// leaving the cell.
bool TdxInplaceGraphicEdit::IsFocused() {
  return TdxInplaceEdit::IsFocused() || (FToolBar->HandleAllocated() && GetFocus() == FToolBar->Handle());
}

void TdxInplaceGraphicEdit::FocusEntered() {
  // A toolbar the user moved keeps its new place for the next cell.
  if (FLastToolBarPos != kNoPos && (FToolBar->Left() != FLastToolBarPos.X || FToolBar->Top() != FLastToolBarPos.Y))
    SetPopupToolBarPos(FToolBar->Left(), FToolBar->Top());
  // Must precede CalcPosition, which uses the toolbar's width and height. It also applies a
  // changed font, which none of the setters watches for.
  FToolBar->Layout();
  TPoint pos = GetPopupToolBarPos();
  if (!GetPopupToolbarPosStored() || pos == kNoPos) {
    TRect r{};
    GetWindowRect(Handle(), &r);
    pos = FToolBar->CalcPosition(TPoint{r.Left, r.Top}, Width(), Height());
  }
  FToolBar->SetBounds(pos.X, pos.Y, FToolBar->Width(), FToolBar->Height());
  // The comparison at the next entry is made against this point, so it is stored even when the
  // toolbar is not shown.
  FLastToolBarPos = pos;
  if (FToolBar->ShowAllowed() && !FToolBar->Closed()) FToolBar->ShowToolBar();
}

void TdxInplaceGraphicEdit::FocusLost(TMessage& m) {
  const HWND to = reinterpret_cast<HWND>(m.WParam);
  if (!(FToolBar->HandleAllocated() && to == FToolBar->Handle())) FToolBar->HideToolBar();
  TdxInplaceEdit::FocusLost(m);
}

void TdxInplaceGraphicEdit::Dispatch(TMessage& m) {
  // The value is painted whole: no erasing.
  if (m.Msg == WM_ERASEBKGND) {
    m.Result = 1;
    return;
  }
  TdxInplaceEdit::Dispatch(m);
  // Added after the base class has set its result; with these flags the arrow keys reach KeyDown
  // instead of being taken for dialog navigation.
  if (m.Msg == WM_GETDLGCODE) m.Result |= DLGC_WANTARROWS | DLGC_WANTALLKEYS;
}

void TdxInplaceGraphicEdit::KeyDown(Word& key, TShiftState shift) {
  if (key == VK_LEFT) DoNavigate(true);
  else if (key == VK_RIGHT) DoNavigate(false);
  TdxInplaceEdit::KeyDown(key, shift);
}

void TdxInplaceGraphicEdit::CopyValue() {
  if (LoadValue()) Clipboard()->Assign(FPicture);
}

void TdxInplaceGraphicEdit::ToolBarCommand(Integer index) {
  switch (index) {
    case ptbCut:
      // Cut copies before it clears, and on a value that cannot be modified it still copies.
      CopyValue();
      if (CanModify()) ClearValue();
      break;
    case ptbCopy:
      CopyValue();
      break;
    case ptbPaste:
      if (ClipboardHasPicture() && CanModify()) {
        FPicture->Assign(Clipboard());
        AssignPicture(FPicture);
      }
      break;
    case ptbDelete:
      if (CanModify()) ClearValue();
      break;
    case ptbLoad:
      if (CanModify()) {
        TOpenPictureDialog dialog(nullptr);
        if (dialog.Execute()) {
          // If loading throws, AssignPicture is not reached and the cell keeps its value. FPicture
          // is only a work copy, refilled by the next LoadValue.
          FPicture->LoadFromFile(dialog.FileName());
          AssignPicture(FPicture);
        }
      }
      break;
    case ptbSave:
      if (LoadValue()) {
        TSavePictureDialog dialog(nullptr);
        // LoadValue returned true, so Graphic is not null here. The filter and extension follow
        // the picture's own class, as SaveToFile does not convert it.
        TGraphicClass cls = FPicture->Graphic()->ClassType();
        dialog.SetFilter(GraphicFilter(cls));
        dialog.SetDefaultExt(GraphicExtension(cls));
        if (dialog.Execute()) FPicture->SaveToFile(dialog.FileName());
      }
      break;
    case ptbCustom:
      DoCustomClick();
      break;
  }
}

void TdxInplaceGraphicEdit::ToolBarButtonClick(TObject*, Integer index) {
  ToolBarCommand(index);
  // What the command changed shows in the buttons at once.
  FToolBar->SetEmpty(IsValueEmpty());
  if (HandleAllocated()) InvalidateRect(Handle(), nullptr, FALSE);
}
