// The image editor and its owner-drawn image list.
#include "treelist/dxEditor.h"

#include "platform/ImgList.h"
#include "platform/SysUtils.h"
#include "platform/WinApi.h"

#include <algorithm>
#include <cstdint>

namespace {

// DT_NOPREFIX keeps an ampersand in the text visible instead of turning it into an underline.
constexpr UINT kMultiLineFlags = DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | DT_END_ELLIPSIS;
// DT_VCENTER has an effect only together with DT_SINGLELINE.
constexpr UINT kSingleLineFlags = DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS | DT_NOPREFIX | DT_END_ELLIPSIS;

// The object slot of an item holds a plain number cast to a pointer, put there by DropDown. It
// must not be dereferenced or freed; -1 means no image.
Integer ImageIndexOf(TStrings* items, Integer index) {
  return Integer(reinterpret_cast<std::intptr_t>(items->Objects(index)));
}

// A missing list or an index out of range gives an empty string, so descriptions and image indexes
// may be shorter than the values.
String TextAt(TStrings* list, Integer index) {
  return list && index >= 0 && index < list->Count() ? list->Strings(index) : String();
}

}  // namespace

// ---- The image list box -----------------------------------------------------

IMPLEMENT_CLASS(TCustomdxImageListBox, p) {}

TCustomdxImageListBox::TCustomdxImageListBox(TComponent* owner) : TCustomListBox(owner) {
  // Dispatch checks for this style before it sets the height of a new item.
  SetStyle(lbOwnerDrawVariable);
}

void TCustomdxImageListBox::SetImages(TCustomImageList* value) {
  if (FImages == value) return;
  // The image list is not owned. The free notification lets Notification clear FImages when the
  // list is destroyed, and it is withdrawn from the old list before the pointer changes.
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = value;
  if (!FImages) return;
  FImages->FreeNotification(this);
  // The items are measured again for the new image height.
  if (HandleAllocated()) RecreateWnd();
}

void TCustomdxImageListBox::SetMultiLineText(bool value) {
  if (FMultiLineText == value) return;
  FMultiLineText = value;
  // A repaint is enough, since CalcItemHeight does not depend on this setting.
  if (HandleAllocated()) Invalidate();
}

void TCustomdxImageListBox::Notification(TComponent* component, TOperation operation) {
  TCustomListBox::Notification(component, operation);
  if (operation == opRemove && component == FImages) FImages = nullptr;
}

Integer TCustomdxImageListBox::CalcItemHeight() {
  // Measured off-screen: the list's own canvas would hold a window DC.
  TBitmap probe;
  probe.Canvas()->Font()->Assign(Font());
  Integer h = probe.Canvas()->TextHeight("Wg");
  // The image gets one pixel above and one below. A 13-high text with a 16-high image gives
  // max(13, 18) = 18.
  if (FImages) h = std::max<Integer>(h, FImages->Height() + 2);
  return h;
}

void TCustomdxImageListBox::MeasureItem(Integer, Integer& height) { height = CalcItemHeight(); }

void TCustomdxImageListBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
      // The item must be in the list before its height can be set, and Result then holds its
      // index. A negative Result is a failed insertion, which has no item to size.
      TCustomListBox::Dispatch(m);
      // A popup list has no control id its owner could pass the measuring on by.
      if (Style() == lbOwnerDrawVariable && LRESULT(m.Result) >= 0)
        SendMessage(Handle(), LB_SETITEMHEIGHT, WPARAM(m.Result), CalcItemHeight());
      return;
  }
  TCustomListBox::Dispatch(m);
}

void TCustomdxImageListBox::DrawItem(Integer index, TRect rect, TOwnerDrawState state) {
  TCanvas* canvas = Canvas();
  // Filled before the index check, so a call without a valid item still leaves a clean background.
  canvas->FillRect(rect);
  if (index < 0 || index >= Items()->Count()) return;
  Integer imageWidth = 0;
  if (FImages) {
    // The text is shifted by the image width even when this item has no image, so the texts of all
    // rows line up.
    imageWidth = FImages->Width();
    const Integer image = ImageIndexOf(Items(), index);
    if (image >= 0 && image < FImages->Count())
      FImages->Draw(canvas, rect.Left + 1, (rect.Top + rect.Bottom - FImages->Height()) / 2, image);
  }
  const String text = Items()->Strings(index);
  // With a clear brush the text does not paint a background box of its own. The solid style is
  // restored at the end because the next FillRect needs it.
  canvas->Brush()->SetStyle(bsClear);
  if (FMultiLineText) {
    TRect r = rect;
    InflateRect(&r, -2, -2);
    // The inset of 2 plus this 1 starts the text at imageWidth + 3, the same column as in the
    // single-line branch.
    r.Left += imageWidth + 1;
    DrawText(canvas->Handle(), text.c_str(), Integer(text.size()), &r, kMultiLineFlags);
  } else {
    canvas->TextOut(rect.Left + imageWidth + 3, (rect.Top + rect.Bottom - canvas->TextHeight(text)) / 2, text);
  }
  canvas->Brush()->SetStyle(bsSolid);
}

// ---- The popup list ---------------------------------------------------------

IMPLEMENT_CLASS(TdxPopupImageListBox, p) {}

void TdxPopupImageListBox::SetFlat(bool value) {
  if (FFlat == value) return;
  FFlat = value;
  // The border comes from the window styles set in CreateParams, so a change needs a new window.
  if (HandleAllocated()) RecreateWnd();
}

void TdxPopupImageListBox::CreateParams(TCreateParams& p) {
  TCustomdxImageListBox::CreateParams(p);
  // CS_SAVEBITS lets Windows keep the pixels under the list and put them back when it hides,
  // instead of having the windows below repaint.
  p.WindowClass.style |= CS_SAVEBITS;
  // Top-level, owned by the editor's window.
  p.Style = (p.Style & ~DWORD(WS_CHILD | WS_BORDER | WS_DLGFRAME)) | WS_POPUP;
  p.ExStyle &= ~DWORD(WS_EX_CLIENTEDGE);
  if (FFlat) {
    p.Style |= WS_BORDER;
    p.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  } else {
    p.Style |= WS_DLGFRAME;
    p.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_CLIENTEDGE;
  }
}

// Done here so that it is repeated whenever the window is recreated, for example by SetFlat or
// SetImages.
void TdxPopupImageListBox::CreateWnd() {
  TCustomdxImageListBox::CreateWnd();
  // The list draws its selection as focused while the editor keeps the focus.
  TMessage m{WM_SETFOCUS, 0, 0, 0};
  DefaultHandler(m);
}

void TdxPopupImageListBox::Dispatch(TMessage& m) {
  if (m.Msg == WM_MOUSEACTIVATE) {
    // The click is still delivered, but the list is not activated. The editor therefore keeps the
    // focus and does not close the list through WM_KILLFOCUS.
    m.Result = MA_NOACTIVATE;
    return;
  }
  TCustomdxImageListBox::Dispatch(m);
}

// ---- The image editor -------------------------------------------------------

IMPLEMENT_CLASS(TdxInplaceImageEdit, p) {}

TdxInplaceImageEdit::TdxInplaceImageEdit(TComponent* owner)
    : TdxInplaceDropDownEdit(owner), FImageList(new TdxPopupImageListBox(this)) {
  // Hidden before it gets a parent, so that it does not appear until DropDown shows it. The editor
  // is both owner and parent of the list.
  FImageList->SetVisible(false);
  FImageList->SetParent(this);
  FImageList->OnMouseUp = TMouseEvent(this, &TdxInplaceImageEdit::ListMouseUp);
  SetClickAnywhere(true);
}

void TdxInplaceImageEdit::ListMouseUp(TObject*, TMouseButton button, TShiftState, int x, int y) {
  // Ends both a click in the list and a press that began on the editor and was handed over by
  // MouseMove.
  if (button == mbLeft) PopupReleased(FImageList, x, y);
}

void TdxInplaceImageEdit::LoadFromContainer() {
  TdxInplaceMaskEdit::LoadFromContainer();
  // The color is resolved first because the list copies it on the next line. The list prefers the
  // large images, while PaintWindow draws the value with the normal ones.
  if (Container()) SetColor(ColorToRGB(Container()->GetEditColor()));
  FImageList->SetColor(Color());
  FImageList->Font()->Assign(Font());
  TCustomImageList* large = GetLargeImages();
  FImageList->SetImages(large ? large : GetImages());
  FImageList->SetMultiLineText(GetMultiLineText());
}

void WidenForButton(TdxInplaceEdit* edit, Integer buttonWidth) {
  TCustomdxContainer* container = edit->Container();
  if (container && container->IsEditAutoWidth() && edit->Width() < buttonWidth + 20)
    edit->SetBounds(edit->Left(), edit->Top(), buttonWidth + 20, edit->Height());
}

// Unlike EditorButtonRect, this leaves out the inset for a single border, so the strip reaches the
// client edge.
TRect ButtonStripRect(TdxInplaceEdit* edit, Integer buttonWidth) {
  TRect r = edit->ClientRect();
  r.Left = r.Right - buttonWidth;
  return r;
}

// No formatting rectangle is set for the edit control, because PaintWindow draws the value itself.
void TdxInplaceImageEdit::SetEditRect() {
  FButtonWidth = GetSystemMetrics(SM_CXVSCROLL);
  WidenForButton(this, FButtonWidth);
}

void TdxInplaceImageEdit::GetButtonRect(TRect& rect) { rect = ButtonStripRect(this, FButtonWidth); }

void TdxInplaceImageEdit::KeyDown(Word& key, TShiftState shift) {
  // The key is not cleared after the step, so the inherited handler still sees it.
  if (key == VK_LEFT) ImageArrowKey(true);
  else if (key == VK_RIGHT) ImageArrowKey(false);
  TdxInplaceDropDownEdit::KeyDown(key, shift);
}

void TdxInplaceImageEdit::Dispatch(TMessage& m) {
  // The value is painted whole: no erasing.
  if (m.Msg == WM_ERASEBKGND) {
    m.Result = 1;
    return;
  }
  TdxInplaceDropDownEdit::Dispatch(m);
  // Added after the inherited answer, so its flags are kept. They make a dialog leave the arrow
  // keys, Return and Escape to the editor.
  if (m.Msg == WM_GETDLGCODE) m.Result |= DLGC_WANTARROWS | DLGC_WANTALLKEYS;
}

void TdxInplaceImageEdit::DropDown() {
  TStrings* values = GetValues();
  if (GetReadOnly() || !values || values->Count() == 0) return;
  BeforeDropDown();
  SetPopup(FImageList);
  // May recreate the list window, so it comes before the items, the selection and the size are
  // set.
  FImageList->SetFlat(HasEditBorder());
  TStrings* descriptions = GetDescriptions();
  TStrings* imageIndexes = GetImageIndexes();
  TStrings* items = FImageList->Items();
  items->BeginUpdate();
  items->Clear();
  for (Integer i = 0; i < values->Count(); ++i) {
    // An image index that is not a number shows no image.
    const Integer image = GetDefaultImages() ? i : StrToIntDef(TextAt(imageIndexes, i), -1);
    items->AddObject(TextAt(descriptions, i), reinterpret_cast<TObject*>(std::intptr_t(image)));
  }
  items->EndUpdate();
  const Integer current = values->IndexOf(GetText());
  // A text that is not among the values leaves the list without a selection.
  if (current >= 0) FImageList->SetItemIndex(current);

  const Integer itemHeight = FImageList->CalcItemHeight();
  // The list shows no more rows than it has values: with 12 values, 8 rows and a height of 18, the
  // client height is 8 * 18 = 144.
  FImageList->SetClientHeight(std::min(values->Count(), GetDropDownRows()) * itemHeight);
  Integer width = GetListWidth();
  // A list width of 0 means automatic: image width plus the widest description plus 4. With
  // 16-pixel images and a widest text of 60, that is 80. Without images the item height stands in
  // for the image width.
  if (width == 0) {
    TCustomImageList* images = GetLargeImages() ? GetLargeImages() : GetImages();
    width = images ? images->Width() : itemHeight;
    TBitmap probe;
    TCanvas* canvas = probe.Canvas();
    canvas->Font()->Assign(FImageList->Font());
    Integer widest = 10;
    for (Integer i = 0; i < items->Count(); ++i) widest = std::max(widest, canvas->TextWidth(items->Strings(i)));
    width += widest + 4;
  }
  FImageList->SetClientWidth(width);
  // The popup is not allowed to be narrower than the editor.
  if (FImageList->Width() < Width()) FImageList->SetWidth(Width());

  // PopupOrigin needs the final outer size to decide whether the popup fits below, so both
  // dimensions are settled by now.
  const TPoint at = PopupOrigin(FImageList->Width(), FImageList->Height());
  SetWindowPos(FImageList->Handle(), nullptr, at.X, at.Y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  SetDroppedDown(true);
  Invalidate();
  ::SetFocus(Handle());
}

void TdxInplaceImageEdit::CloseUp(bool accept) {
  if (!DroppedDown()) return;
  // Whichever window holds the mouse capture is told to end its drag before the list disappears.
  if (HWND capture = GetCapture()) SendMessage(capture, WM_CANCELMODE, 0, 0);
  SetWindowPos(FImageList->Handle(), nullptr, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  // Cleared before DoCloseUp and SetText, so code they run sees the list as closed and a nested
  // CloseUp returns at once.
  SetDroppedDown(false);
  Invalidate();
  TStrings* values = GetValues();
  const Integer index = FImageList->ItemIndex();
  if (!values || index < 0 || index >= values->Count()) return;
  String value = values->Strings(index);
  // Also called on a cancel, with accept telling the two apart. With no selected item the method
  // has already returned and the text stays as it was.
  DoCloseUp(value, accept);
  if (accept && CanModify() && !GetReadOnly()) SetText(value);
}

// Draws the value into a bitmap and copies it in one step, so the editor does not flicker. The
// button's strip is left out: a 120-wide client with a 17-wide button gives w = 103.
void TdxInplaceImageEdit::PaintWindow(HDC dc) {
  FButtonWidth = GetSystemMetrics(SM_CXVSCROLL);
  TRect client = ClientRect();
  const Integer w = std::max<Integer>(client.Width() - FButtonWidth, 0), h = client.Height();
  if (w == 0 || h == 0) return;
  TBitmap off;
  off.SetSize(w, h);
  TCanvas* canvas = off.Canvas();
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(TRect{0, 0, w, h});
  TRect r{1, 1, w - 1, h - 1};
  const String text = GetText();
  Integer image = -1, description = -1;
  GetValueIndexes(text, image, description);
  TCustomImageList* images = GetImages();
  const bool showDescription = GetShowDescription();
  if (images && image >= 0 && image < images->Count()) {
    // Without a description the image is centered: in a width of 103, a 16-pixel image starts at
    // (1 + 102 - 16) / 2 = 43.
    const Integer x = showDescription ? r.Left + 4 : (r.Left + r.Right - images->Width()) / 2;
    images->Draw(canvas, x, (r.Top + r.Bottom - images->Height()) / 2, image);
  }
  if (showDescription) {
    TStrings* descriptions = GetDescriptions();
    // A value without a matching description shows its raw text.
    const String shown = descriptions && description >= 0 && description < descriptions->Count()
                             ? descriptions->Strings(description)
                             : text;
    TRect t = r;
    // The image's room is kept even when this value has no image. With 16-pixel images the text
    // starts at 1 + 24 = 25, without an image list at 3.
    t.Left += images ? 4 + images->Width() + 4 : 2;
    canvas->Font()->Assign(Font());
    canvas->Brush()->SetStyle(bsClear);
    if (GetMultiLineText()) {
      OffsetRect(&t, 1, 0);
      DrawText(canvas->Handle(), shown.c_str(), Integer(shown.size()), &t, kMultiLineFlags);
    } else {
      DrawText(canvas->Handle(), shown.c_str(), Integer(shown.size()), &t, kSingleLineFlags);
    }
  }
  BitBlt(dc, 0, 0, w, h, canvas->Handle(), 0, 0, SRCCOPY);
  // Takes the finished area out of the clip region, so later drawing on this DC cannot cover it.
  ExcludeClipRect(dc, 0, 0, w, h);
}
