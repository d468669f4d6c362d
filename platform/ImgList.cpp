/*
 * Keeps lists of equally sized images, each a 32-bit colour bitmap with an optional mask, and
 * draws them to device contexts and canvases. Bitmaps and icons that come in are cut to the list's
 * size by Split and stored in FImages; drawing goes through DrawImage, whether it starts from the
 * handle functions, a canvas or a drag. Under a mask's white pixels the colour bitmap is black, a
 * rule that Split and ReadData set up and BlitMasked depends on. Edits end in Change, which tells
 * the registered links and OnChange, or waits until EndUpdate while an update is open. The drag
 * list adds a save, draw and restore cycle over the screen.
 */
#include "platform/ImgList.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/Streaming.h"
#include "platform/SysUtils.h"
#include "platform/WinPrivate.h"

#include <QImage>

namespace {

// The pointer gives direct access to the bitmap's pixels: what is written through it changes the
// bitmap itself.
QImage* ImageOf(HBITMAP b) { return winpriv::bitmapImage(b); }

// A list's handle is its own address, so this set is what tells a live handle from a stale one.
// Hold ListsLock while using it. As a function static it exists from the first call, even when a
// list is built during static initialisation.
std::set<const TCustomImageList*>& LiveLists() {
  static std::set<const TCustomImageList*> s;
  return s;
}
std::mutex& ListsLock() {
  static std::mutex m;
  return m;
}

// The caller owns the bitmap and frees it with DeleteObject or hands it to an Image.
HBITMAP NewBitmap(int w, int h, bool mono, QRgb fill) {
  HBITMAP b = CreateBitmap(w, h, 1, mono ? 1 : 32, nullptr);
  ImageOf(b)->fill(fill);
  return b;
}

// COLORREF keeps red in the low byte and QRgb keeps blue there, so the channels must be taken
// apart: 0x000000FF, pure red, becomes 0xFFFF0000.
QRgb Rgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Draws a colour image whose transparent pixels are black through its mask
// (white where transparent): AND the mask, then OR the image.
void BlitMasked(HDC dc, int x, int y, int w, int h, HBITMAP color, HBITMAP mask) {
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, mask);
  // A monochrome source takes its black from the target's text colour and its white from the
  // background colour. Without these two settings the mask would arrive in whatever colours the
  // target had.
  COLORREF text = SetTextColor(dc, RGB(0, 0, 0));
  COLORREF bk = SetBkColor(dc, RGB(255, 255, 255));
  // ANDing with white keeps the target and with black clears it. The OR below then fills the
  // cleared pixels with the image, while black image pixels leave the target as it is. A
  // transparent pixel that was not black would tint the target here.
  BitBlt(dc, x, y, w, h, mem, 0, 0, SRCAND);
  SelectObject(mem, color);
  BitBlt(dc, x, y, w, h, mem, 0, 0, SRCPAINT);
  SetTextColor(dc, text);
  SetBkColor(dc, bk);
  // The bitmap must leave the memory context before that is deleted, so that it can be selected or
  // freed again later.
  SelectObject(mem, old);
  DeleteDC(mem);
}

void BlitCopy(HDC dc, int x, int y, int w, int h, HBITMAP bmp) {
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, bmp);
  // The text and background colours matter when bmp is a mask: they make its black and white come
  // out as black and white.
  COLORREF text = SetTextColor(dc, RGB(0, 0, 0));
  COLORREF bk = SetBkColor(dc, RGB(255, 255, 255));
  BitBlt(dc, x, y, w, h, mem, 0, 0, SRCCOPY);
  SetTextColor(dc, text);
  SetBkColor(dc, bk);
  SelectObject(mem, old);
  DeleteDC(mem);
}

}  // namespace

// ============================================================== handle API

TCustomImageList* ImageListFromHandle(HIMAGELIST handle) {
  // The pointer is compared with the live lists before anything is read through it, so a handle to
  // a destroyed list gives null.
  auto* l = reinterpret_cast<TCustomImageList*>(handle);
  std::lock_guard lock(ListsLock());
  return LiveLists().count(l) ? l : nullptr;
}

BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg,
                      UINT style) {
  // An unknown handle and an index out of range both end as false.
  TCustomImageList* l = ImageListFromHandle(list);
  return l && l->DrawImage(index, dc, x, y, dx, dy, bk, fg, style);
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style) {
  // Zero for dx and dy asks for the full image size, and CLR_DEFAULT for the list's own background
  // and blend colours.
  return ImageList_DrawEx(list, index, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

int ImageList_GetImageCount(HIMAGELIST list) {
  TCustomImageList* l = ImageListFromHandle(list);
  return l ? l->Count() : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
  TCustomImageList* l = ImageListFromHandle(list);
  if (!l) return false;
  // Either result pointer may be null when the caller wants one dimension.
  if (cx) *cx = l->Width();
  if (cy) *cy = l->Height();
  return true;
}

// ============================================================== TChangeLink

IMPLEMENT_CLASS(TChangeLink, p) {}

TChangeLink::~TChangeLink() {
  // A link that outlived its list has had its sender cleared by the list's destructor, so there is
  // nothing to leave then.
  if (FSender) FSender->UnRegisterChanges(this);
}

void TChangeLink::Change() {
  if (FSender) OnChange(FSender);
}

// ============================================================== TCustomImageList

IMPLEMENT_CLASS(TCustomImageList, p) {
  p.Prop("AllocBy", &TCustomImageList::AllocBy, &TCustomImageList::SetAllocBy).Default(4);
  p.Prop("BlendColor", &TCustomImageList::BlendColor, &TCustomImageList::SetBlendColor)
      .Idents(ColorIdentToInt, ColorIntToIdent)
      .Default(clNone);
  p.Prop("BkColor", &TCustomImageList::BkColor, &TCustomImageList::SetBkColor)
      .Idents(ColorIdentToInt, ColorIntToIdent)
      .Default(clNone);
  p.Prop("DrawingStyle", &TCustomImageList::DrawingStyle, &TCustomImageList::SetDrawingStyle).Default(dsNormal);
  p.Prop("Height", &TCustomImageList::Height, &TCustomImageList::SetHeight).Default(16);
  p.Prop("ImageType", &TCustomImageList::ImageType, &TCustomImageList::SetImageType).Default(itImage);
  p.Prop("Masked", &TCustomImageList::Masked, &TCustomImageList::SetMasked).Default(true);
  p.Prop("ShareImages", &TCustomImageList::ShareImages, &TCustomImageList::SetShareImages).Default(false);
  p.Prop("Width", &TCustomImageList::Width, &TCustomImageList::SetWidth).Default(16);
  p.Prop("OnChange", &TCustomImageList::OnChange, &TCustomImageList::OnChange);
}

TCustomImageList::TCustomImageList(TComponent* owner) : TComponent(owner), FHandle(reinterpret_cast<HIMAGELIST>(this)) {
  Initialize();
}

TCustomImageList::TCustomImageList(TComponent* owner, Integer width, Integer height)
    : TComponent(owner), FHandle(reinterpret_cast<HIMAGELIST>(this)) {
  // The check stands before Initialize: the destructor does not run for a constructor that throws,
  // so a list registered earlier would stay in the live set.
  if (width < 1 || height < 1) throw EInvalidOperation(SInvalidImageSize);
  FWidth = width;
  FHeight = height;
  Initialize();
}

void TCustomImageList::Initialize() {
  // From here on ImageListFromHandle accepts the handle, which is this object's address.
  std::lock_guard lock(ListsLock());
  LiveLists().insert(this);
}

TCustomImageList::~TCustomImageList() {
  {
    // The list leaves the live set first, so its handle stops resolving before the bitmaps are
    // freed.
    std::lock_guard lock(ListsLock());
    LiveLists().erase(this);
  }
  // Users keep their links; they only lose the list.
  for (TChangeLink* l : FClients) l->SetSender(nullptr);
  FClients.clear();
  for (Image& i : FImages) FreeImage(i);
}

void TCustomImageList::FreeImage(Image& img) {
  if (img.Color) DeleteObject(img.Color);
  if (img.Mask) DeleteObject(img.Mask);
  // Resetting the record clears both handles, so freeing the same record again does nothing.
  img = Image();
}

void TCustomImageList::Change() {
  // The flag records that something changed while an update is open; EndUpdate sees it and calls
  // back here. Outside an update it is cleared before the handlers run.
  FChanged = true;
  if (FUpdateCount > 0) return;
  FChanged = false;
  // Handlers may register or unregister links, which would invalidate iterators into FClients, so
  // the loop runs over a copy.
  std::vector<TChangeLink*> clients = FClients;
  for (TChangeLink* l : clients) l->Change();
  OnChange(this);
}

void TCustomImageList::EndUpdate() {
  // A surplus EndUpdate does not push the count below zero. With nested updates the notification
  // waits for the outermost one, so several edits give one Change.
  if (FUpdateCount > 0) --FUpdateCount;
  if (FUpdateCount == 0 && FChanged) Change();
}

void TCustomImageList::RegisterChanges(TChangeLink* value) {
  if (!value) return;
  value->SetSender(this);
  // Registering the same link twice keeps one entry, so it is notified once per change.
  if (std::find(FClients.begin(), FClients.end(), value) == FClients.end()) FClients.push_back(value);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* value) {
  auto it = std::find(FClients.begin(), FClients.end(), value);
  // A link that is not registered here keeps its sender untouched.
  if (it == FClients.end()) return;
  (*it)->SetSender(nullptr);
  FClients.erase(it);
}

void TCustomImageList::SetSize(Integer width, Integer height) {
  // Setting the present size again keeps the images; any real change of size below throws them
  // away.
  if (width == FWidth && height == FHeight) return;
  if (width < 1 || height < 1) throw EInvalidOperation(SInvalidImageSize);
  FWidth = width;
  FHeight = height;
  // Images of the old size do not fit any more.
  for (Image& i : FImages) FreeImage(i);
  FImages.clear();
  Change();
}

// Width and height both pass through SetSize, so changing either one empties the list.
void TCustomImageList::SetWidth(Integer value) { SetSize(value, FHeight); }
void TCustomImageList::SetHeight(Integer value) { SetSize(FWidth, value); }

void TCustomImageList::SetBkColor(TColor value) {
  if (value == FBkColor) return;
  FBkColor = value;
  Change();
}

void TCustomImageList::SetBlendColor(TColor value) {
  if (value == FBlendColor) return;
  FBlendColor = value;
  Change();
}

void TCustomImageList::SetDrawingStyle(TDrawingStyle value) {
  if (value == FDrawingStyle) return;
  FDrawingStyle = value;
  Change();
}

void TCustomImageList::SetImageType(TImageType value) {
  if (value == FImageType) return;
  FImageType = value;
  Change();
}

// Switching the flag on gives existing images no mask; it takes effect for bitmaps split
// afterwards. Switching it off turns formerly transparent pixels into opaque black, the colour
// stored beneath the mask.
void TCustomImageList::SetMasked(bool value) {
  if (value == FMasked) return;
  FMasked = value;
  // The masks go with the flag, so the images that have them are drawn opaque.
  if (!value)
    for (Image& i : FImages)
      if (i.Mask) {
        DeleteObject(i.Mask);
        i.Mask = nullptr;
      }
  Change();
}

void TCustomImageList::CheckIndex(Integer index, bool allowEnd) const {
  // allowEnd is for insertion: with 3 images, index 3 is then valid and means after the last one,
  // while other uses accept 0 to 2.
  if (index < 0 || index > Count() || (!allowEnd && index == Count())) throw EInvalidOperation(SImageIndexError);
}

// Cuts a bitmap into images of the list's size with their masks.
std::vector<TCustomImageList::Image> TCustomImageList::Split(TBitmap* image, TBitmap* mask, bool byColor,
                                                             TColor maskColor) {
  std::vector<Image> out;
  if (!image || image->Empty()) return out;
  // Images are taken from one row, left to right. With 16 pixel images a 50 pixel wide bitmap
  // gives 3 and drops the last 2 columns, and a 10 pixel wide one still gives 1.
  int n = std::max(1, image->Width() / FWidth);
  // Read the pixels through copies: the caller's bitmaps stay as they were.
  TBitmap src;
  src.Assign(image);
  src.SetMonochrome(false);
  QImage* si = ImageOf(src.Handle());
  TBitmap msk;
  QImage* mi = nullptr;
  if (mask && !mask->Empty()) {
    msk.Assign(mask);
    mi = ImageOf(msk.Handle());
  }
  QRgb key = 0;
  bool anyKey = false;
  if (byColor) {
    TColor c = maskColor == clDefault ? image->TransparentColor() : maskColor;
    Integer rgb = ColorToRGB(c);
    // clNone is no colour of any pixel: every pixel stays.
    anyKey = (rgb & 0xFF000000) == 0;
    // The alpha byte is cut off here and from each pixel below, so the comparison is on red, green
    // and blue alone.
    key = Rgb(COLORREF(rgb)) & 0xFFFFFF;
  }
  // Without a mask bitmap or a key colour no mask is made, even in a masked list, and the image is
  // drawn opaque.
  bool masked = FMasked && (byColor || mi);
  for (int k = 0; k < n; ++k) {
    Image img;
    // The image starts black and its mask white, so the parts of a cell that a small source does
    // not reach end up transparent in a masked image and black in an unmasked one.
    img.Color = NewBitmap(FWidth, FHeight, false, 0xFF000000);
    QImage* ci = ImageOf(img.Color);
    QImage* m = nullptr;
    if (masked) {
      img.Mask = NewBitmap(FWidth, FHeight, true, 0xFFFFFFFF);
      m = ImageOf(img.Mask);
    }
    for (int y = 0; y < FHeight && y < si->height(); ++y)
      for (int x = 0; x < FWidth; ++x) {
        int sx = k * FWidth + x;
        if (sx >= si->width()) break;
        QRgb c = si->pixel(sx, y);
        bool transparent = false;
        if (byColor) transparent = anyKey && (c & 0xFFFFFF) == key;
        else if (mi) transparent = sx < mi->width() && y < mi->height() && (mi->pixel(sx, y) & 0xFFFFFF) != 0;
        if (masked && transparent) continue;  // stays black in the image, white in the mask
        ci->setPixel(x, y, c | 0xFF000000);
        if (m) m->setPixel(x, y, 0xFF000000);
      }
    out.push_back(img);
  }
  return out;
}

void TCustomImageList::InsertImages(Integer index, std::vector<Image> images) {
  // The list takes over the bitmaps: the records copied here carry the handles, and nothing is
  // freed from the passed vector. The index must be checked by the caller.
  FImages.insert(FImages.begin() + index, images.begin(), images.end());
  Change();
}

Integer TCustomImageList::Add(TBitmap* image, TBitmap* mask) {
  auto images = Split(image, mask, false, clNone);
  // Split gives nothing for a null or empty bitmap; the list is then unchanged and no notification
  // is sent. Otherwise the result is the index of the first of possibly several new images.
  if (images.empty()) return -1;
  Integer first = Count();
  InsertImages(first, std::move(images));
  return first;
}

Integer TCustomImageList::AddMasked(TBitmap* image, TColor maskColor) {
  auto images = Split(image, nullptr, true, maskColor);
  if (images.empty()) return -1;
  Integer first = Count();
  InsertImages(first, std::move(images));
  return first;
}

namespace {
// An icon on black with its mask as a bitmap pair.
void IconBitmaps(TIcon* icon, TBitmap& color, TBitmap& mask) {
  // The icon is drawn once on black and once on white. An opaque red pixel is red on both and gets
  // a black mask pixel; one that lets the background through differs and gets white. Partly
  // transparent pixels differ too, so they count as fully transparent.
  int w = icon->Width(), h = icon->Height();
  color.SetSize(w, h);
  color.Canvas()->Brush()->SetColor(clBlack);
  color.Canvas()->FillRect(Rect(0, 0, w, h));
  color.Canvas()->Draw(0, 0, icon);
  TBitmap white;
  white.SetSize(w, h);
  white.Canvas()->Brush()->SetColor(clWhite);
  white.Canvas()->FillRect(Rect(0, 0, w, h));
  white.Canvas()->Draw(0, 0, icon);
  mask.SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      mask.Canvas()->SetPixels(x, y,
                               color.Canvas()->Pixels(x, y) != white.Canvas()->Pixels(x, y) ? clWhite : clBlack);
}
}  // namespace

Integer TCustomImageList::AddIcon(TIcon* image) {
  if (!image || image->Empty()) return -1;
  TBitmap color, mask;
  IconBitmaps(image, color, mask);
  // Bringing both bitmaps to the size of one image makes Split return exactly one, whatever the
  // size of the icon.
  color.SetSize(FWidth, FHeight);
  mask.Canvas()->Brush()->SetColor(clWhite);
  mask.SetSize(FWidth, FHeight);
  return Add(&color, &mask);
}

void TCustomImageList::AddImages(TCustomImageList* value) {
  // Adding a list to itself is refused because the loop below rereads Count, which would grow with
  // each image added.
  if (!value || value == this) return;
  BeginUpdate();
  for (Integer i = 0; i < value->Count(); ++i) {
    TBitmap color, mask;
    // The bitmap may have the other list's background colour in its transparent pixels. Adding it
    // with a copy of the mask turns them black again in a masked list.
    value->GetBitmap(i, &color);
    const Image& src = value->FImages[size_t(i)];
    if (src.Mask) {
      TBitmap m;
      m.SetHandle(CreateBitmap(value->FWidth, value->FHeight, 1, 1, nullptr));
      *ImageOf(m.Handle()) = ImageOf(src.Mask)->copy();
      // Each image is split at this list's size, so a 32 pixel wide one added to a 16 pixel wide
      // list becomes two.
      Add(&color, &m);
    } else {
      Add(&color, nullptr);
    }
  }
  EndUpdate();
}

void TCustomImageList::Insert(Integer index, TBitmap* image, TBitmap* mask) {
  CheckIndex(index, true);
  InsertImages(index, Split(image, mask, false, clNone));
}

void TCustomImageList::InsertMasked(Integer index, TBitmap* image, TColor maskColor) {
  CheckIndex(index, true);
  InsertImages(index, Split(image, nullptr, true, maskColor));
}

void TCustomImageList::InsertIcon(Integer index, TIcon* image) {
  CheckIndex(index, true);
  Integer at = AddIcon(image);
  // AddIcon appends, so the icon sits at the end and is moved into place; when index was the end
  // already there is nothing to move.
  if (at >= 0 && at != index) Move(at, index);
}

void TCustomImageList::Replace(Integer index, TBitmap* image, TBitmap* mask) {
  CheckIndex(index);
  auto images = Split(image, mask, false, clNone);
  // Throwing before anything is freed leaves the old image in place.
  if (images.empty()) throw EInvalidOperation(SReplaceImage);
  // One image replaces one image. A wide bitmap may have been cut into more, and Split hands over
  // their ownership, so the rest are freed here.
  for (size_t i = 1; i < images.size(); ++i) FreeImage(images[i]);
  FreeImage(FImages[size_t(index)]);
  FImages[size_t(index)] = images[0];
  Change();
}

void TCustomImageList::ReplaceMasked(Integer index, TBitmap* newImage, TColor maskColor) {
  CheckIndex(index);
  auto images = Split(newImage, nullptr, true, maskColor);
  if (images.empty()) throw EInvalidOperation(SReplaceImage);
  for (size_t i = 1; i < images.size(); ++i) FreeImage(images[i]);
  FreeImage(FImages[size_t(index)]);
  FImages[size_t(index)] = images[0];
  Change();
}

void TCustomImageList::ReplaceIcon(Integer index, TIcon* image) {
  CheckIndex(index);
  if (!image || image->Empty()) throw EInvalidOperation(SReplaceImage);
  TBitmap color, mask;
  IconBitmaps(image, color, mask);
  // The icon is not resized first: Split leaves the rest of the cell blank for a smaller one, and
  // a larger one keeps its top left part.
  Replace(index, &color, &mask);
}

void TCustomImageList::Delete(Integer index) {
  CheckIndex(index);
  FreeImage(FImages[size_t(index)]);
  FImages.erase(FImages.begin() + index);
  for (Integer& o : FOverlays) {
    // Overlays refer to images by index and must follow the shift. Deleting image 2 clears an
    // overlay on 2, turns 5 into 4 and leaves 1 alone.
    if (o == index) o = -1;
    else if (o > index) --o;
  }
  Change();
}

void TCustomImageList::Move(Integer curIndex, Integer newIndex) {
  CheckIndex(curIndex);
  CheckIndex(newIndex);
  if (curIndex == newIndex) return;
  Image img = FImages[size_t(curIndex)];
  FImages.erase(FImages.begin() + curIndex);
  // The index is the final position, counted after the removal: moving 0 to 2 turns A B C into B C
  // A. The handles move with the record, so nothing is freed.
  FImages.insert(FImages.begin() + newIndex, img);
  Change();
}

void TCustomImageList::Clear() {
  for (Image& i : FImages) FreeImage(i);
  FImages.clear();
  for (Integer& o : FOverlays) o = -1;
  Change();
}

bool TCustomImageList::Overlay(Integer imageIndex, Integer overlay) {
  // Slots run from 0 to 3 here, while the draw style numbers them 1 to 4 so that 0 can mean no
  // overlay.
  if (overlay < 0 || overlay > 3 || imageIndex < 0 || imageIndex >= Count()) return false;
  FOverlays[overlay] = imageIndex;
  return true;
}

bool TCustomImageList::DrawImage(Integer index, HDC dc, Integer x, Integer y, Integer dx, Integer dy, COLORREF bk,
                                 COLORREF fg, UINT style) const {
  if (index < 0 || index >= Count() || !dc) return false;
  const Image& img = FImages[size_t(index)];
  // Sizes above zero can crop the image but not stretch it: 40 for a 16 pixel wide image still
  // draws 16.
  int w = dx > 0 ? std::min(dx, FWidth) : FWidth;
  int h = dy > 0 ? std::min(dy, FHeight) : FHeight;
  if (style & ILD_MASK) {
    // An image without a mask is opaque all over, which as a mask is solid black. Blending,
    // background and overlay are skipped in this mode.
    if (img.Mask) {
      BlitCopy(dc, x, y, w, h, img.Mask);
    } else {
      TRect r{x, y, x + w, y + h};
      FillRect(dc, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
    }
    return true;
  }
  // CLR_DEFAULT falls back to the list's colour, and clNone there means that no background is
  // painted.
  COLORREF back = bk == CLR_DEFAULT ? (FBkColor == clNone ? CLR_NONE : COLORREF(ColorToRGB(FBkColor))) : bk;
  HBITMAP color = img.Color;
  HBITMAP blended = nullptr;
  if (style & (ILD_BLEND25 | ILD_BLEND50)) {
    COLORREF with = fg == CLR_DEFAULT || fg == CLR_NONE
                        ? COLORREF(ColorToRGB(FBlendColor == clNone ? clHighlight : FBlendColor))
                        : fg;
    QRgb b = Rgb(with);
    // For a channel of 200 blended with 0, a part of 4 gives (200 * 3 + 0) / 4 = 150 and a part of
    // 2 gives 100.
    int part = (style & ILD_BLEND50) ? 2 : 4;  // the blend colour's share: 1/2 or 1/4
    // Blending works on a copy, so the stored image keeps its colours.
    QImage c = ImageOf(img.Color)->copy();
    const QImage* m = img.Mask ? ImageOf(img.Mask) : nullptr;
    for (int yy = 0; yy < c.height(); ++yy)
      for (int xx = 0; xx < c.width(); ++xx) {
        // Transparent pixels must stay black, or the OR in BlitMasked would put the blend colour
        // on the target.
        if (m && (m->pixel(xx, yy) & 0xFFFFFF)) continue;
        QRgb p = c.pixel(xx, yy);
        auto mix = [&](int a, int bb) { return (a * (part - 1) + bb) / part; };
        c.setPixel(xx, yy, qRgb(mix(qRed(p), qRed(b)), mix(qGreen(p), qGreen(b)), mix(qBlue(p), qBlue(b))));
      }
    blended = CreateBitmap(FWidth, FHeight, 1, 32, nullptr);
    *ImageOf(blended) = c;
    color = blended;
  }
  if (!img.Mask) {
    BlitCopy(dc, x, y, w, h, color);
  } else {
    // The background goes down first, and the masked drawing leaves it showing through the
    // transparent pixels. An image without a mask covers its whole rectangle and needs none.
    if (!(style & ILD_TRANSPARENT) && back != CLR_NONE) {
      HBRUSH br = CreateSolidBrush(back);
      TRect r{x, y, x + w, y + h};
      FillRect(dc, &r, br);
      DeleteObject(br);
    }
    BlitMasked(dc, x, y, w, h, color, img.Mask);
  }
  if (blended) DeleteObject(blended);
  // The overlay number sits in bits 8 to 11: a style with 0x200 gives 2 and picks FOverlays[1].
  // The nested call passes no overlay bits, so it goes one level deep, and an image is not laid
  // over itself.
  UINT overlay = (style & ILD_OVERLAYMASK) >> 8;
  if (overlay >= 1 && overlay <= 4 && FOverlays[overlay - 1] >= 0 && FOverlays[overlay - 1] != index)
    DrawImage(FOverlays[overlay - 1], dc, x, y, dx, dy, CLR_NONE, CLR_DEFAULT, ILD_TRANSPARENT);
  return true;
}

void TCustomImageList::Draw(TCanvas* canvas, Integer x, Integer y, Integer index, bool enabled) {
  Draw(canvas, x, y, index, FDrawingStyle, FImageType, enabled);
}

void TCustomImageList::Draw(TCanvas* canvas, Integer x, Integer y, Integer index, TDrawingStyle drawingStyle,
                            TImageType imageType, bool enabled) {
  if (!canvas || index < 0 || index >= Count()) return;
  // The table is indexed by the drawing style's value, so its order must match that enumeration.
  static const UINT styles[] = {ILD_FOCUS, ILD_SELECTED, ILD_NORMAL, ILD_TRANSPARENT};
  UINT style = styles[drawingStyle];
  if (imageType == itMask) style |= ILD_MASK;
  if (enabled) {
    DrawImage(index, canvas->Handle(), x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
    return;
  }
  // Disabled: the image's dark parts in the highlight colour one pixel down and
  // right, then in the shadow colour in place.
  TBitmap shape;
  shape.SetSize(FWidth, FHeight);
  // On a white ground without a list background, the transparent pixels stay white and drop out of
  // the shape below, as do pixels that are pure white themselves. Any other colour, however light,
  // belongs to the shape.
  shape.Canvas()->Brush()->SetColor(clWhite);
  shape.Canvas()->FillRect(Rect(0, 0, FWidth, FHeight));
  DrawImage(index, shape.Canvas()->Handle(), 0, 0, 0, 0, CLR_NONE, CLR_DEFAULT, ILD_TRANSPARENT);
  TBitmap mono;
  mono.SetMonochrome(true);
  mono.SetSize(FWidth, FHeight);
  {
    QImage* s = ImageOf(shape.Handle());
    QImage* m = ImageOf(mono.Handle());
    for (int yy = 0; yy < FHeight; ++yy)
      for (int xx = 0; xx < FWidth; ++xx)
        m->setPixel(xx, yy, (s->pixel(xx, yy) & 0xFFFFFF) == 0xFFFFFF ? 0xFFFFFFFF : 0xFF000000);
  }
  // The operation computes D ^ (S & (P ^ D)): where the source is white the brush is painted,
  // where it is black the target stays.
  constexpr DWORD ropDSPDxax = 0x00E20746;
  HDC src = mono.Canvas()->Handle();
  // Solid brushes of the two colours, whatever brush the canvas had; it gets it back.
  TBrush saved;
  saved.Assign(canvas->Brush());
  canvas->Brush()->SetStyle(bsSolid);
  // The order matters: the shadow colour is painted last and covers the highlight where they
  // overlap, leaving the highlight visible along the lower right edges.
  for (TColor c : {clBtnHighlight, clBtnShadow}) {
    canvas->Brush()->SetColor(c);
    HDC dst = canvas->Handle();
    SelectObject(dst, canvas->Brush()->Handle());
    // White text on a black background swaps the monochrome source: the black shape arrives as
    // white and is painted, and the white surroundings arrive as black and are left alone.
    COLORREF text = SetTextColor(dst, RGB(255, 255, 255));
    COLORREF bk = ::SetBkColor(dst, RGB(0, 0, 0));
    int off = c == clBtnHighlight ? 1 : 0;
    BitBlt(dst, x + off, y + off, FWidth, FHeight, src, 0, 0, ropDSPDxax);
    SetTextColor(dst, text);
    ::SetBkColor(dst, bk);
  }
  canvas->Brush()->Assign(&saved);
}

void TCustomImageList::DrawOverlay(TCanvas* canvas, Integer x, Integer y, Integer imageIndex, Integer overlay,
                                   bool enabled) {
  if (overlay < 0 || overlay > 3) return;
  // A disabled image is drawn without its overlay.
  if (!enabled) {
    Draw(canvas, x, y, imageIndex, false);
    return;
  }
  static const UINT styles[] = {ILD_FOCUS, ILD_SELECTED, ILD_NORMAL, ILD_TRANSPARENT};
  // The slot from 0 to 3 becomes 1 to 4 in the style, as DrawImage expects.
  UINT style = styles[FDrawingStyle] | INDEXTOOVERLAYMASK(UINT(overlay + 1));
  if (FImageType == itMask) style |= ILD_MASK;
  DrawImage(imageIndex, canvas->Handle(), x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

void TCustomImageList::GetBitmap(Integer index, TBitmap* image) {
  if (!image || index < 0 || index >= Count()) return;
  image->SetSize(FWidth, FHeight);
  // Transparent pixels get the list's background colour; when that is clNone they keep what the
  // bitmap held after SetSize.
  DrawImage(index, image->Canvas()->Handle(), 0, 0, 0, 0, CLR_DEFAULT, CLR_DEFAULT, ILD_NORMAL);
  image->Canvas()->Refresh();
}

void TCustomImageList::GetIcon(Integer index, TIcon* image) {
  if (!image || index < 0 || index >= Count()) return;
  const Image& img = FImages[size_t(index)];
  ICONINFO info;
  // An image without a mask gets a temporary black one, which makes the icon opaque.
  // CreateIconIndirect copies both bitmaps, so the temporary can be deleted afterwards and the
  // list keeps its own.
  HBITMAP mask = img.Mask ? img.Mask : NewBitmap(FWidth, FHeight, true, 0xFF000000);
  info.hbmColor = img.Color;
  info.hbmMask = mask;
  image->SetHandle(CreateIconIndirect(&info));
  if (!img.Mask) DeleteObject(mask);
}

void TCustomImageList::Assign(TPersistent* source) {
  if (!source) {
    Clear();
    return;
  }
  if (auto* l = dynamic_cast<TCustomImageList*>(source)) {
    if (l == this) return;
    BeginUpdate();
    for (Image& i : FImages) FreeImage(i);
    FImages.clear();
    // The fields are set directly rather than through the setters, because the images are replaced
    // as a whole.
    FWidth = l->FWidth;
    FHeight = l->FHeight;
    FAllocBy = l->FAllocBy;
    FBkColor = l->FBkColor;
    FBlendColor = l->FBlendColor;
    FDrawingStyle = l->FDrawingStyle;
    FImageType = l->FImageType;
    FMasked = l->FMasked;
    // The pixels are copied into new bitmaps, since each list frees its own. Images without a mask
    // stay without one.
    for (const Image& i : l->FImages) {
      Image c;
      c.Color = NewBitmap(FWidth, FHeight, false, 0xFF000000);
      *ImageOf(c.Color) = ImageOf(i.Color)->copy();
      if (i.Mask) {
        c.Mask = NewBitmap(FWidth, FHeight, true, 0xFFFFFFFF);
        *ImageOf(c.Mask) = ImageOf(i.Mask)->copy();
      }
      FImages.push_back(c);
    }
    std::copy(std::begin(l->FOverlays), std::end(l->FOverlays), std::begin(FOverlays));
    // Within the update this just sets the flag; EndUpdate then sends a single notification.
    Change();
    EndUpdate();
    return;
  }
  TComponent::Assign(source);
}

// ---- the window system's image list stream

namespace {

constexpr Word kStreamMagic = 0x4C49;  // "IL"
constexpr Word kStreamVersion = 0x0101;
constexpr Word kMaskFlag = 0x0001;
constexpr Word kColor24 = 0x0018;
// The writer uses this layout; the reader works out the columns from the bitmap's width instead.
constexpr int kColumns = 4;  // images per row of the stream's bitmaps

void Put16(TStream* s, Word v) { s->WriteBuffer(&v, 2); }
Word Get16(TStream* s) {
  Word v = 0;
  s->ReadBuffer(&v, 2);
  return v;
}

// One BMP file from the stream, exactly as long as its header says.
void ReadBmp(TStream* s, TBitmap& bmp) {
  Byte head[14];
  s->ReadBuffer(head, 14);
  if (head[0] != 'B' || head[1] != 'M') throw EReadError(SImageReadFail);
  // Bytes 2 to 5 hold the file size, lowest byte first: 36 04 00 00 in hexadecimal is 0x436, or
  // 1078 bytes.
  std::uint32_t size = std::uint32_t(head[2]) | (std::uint32_t(head[3]) << 8) | (std::uint32_t(head[4]) << 16) |
                       (std::uint32_t(head[5]) << 24);
  // A file and the smallest info header need 26 bytes. Testing that first also keeps size - 14
  // from wrapping below zero before it is compared with what is left in the stream.
  if (size < 14 + 12 || size - 14 > std::uint32_t(s->Size() - s->Position())) throw EReadError(SImageReadFail);
  // Loading from a separate copy keeps the bitmap loader within this file's bytes and leaves the
  // stream right after them, where the mask bitmap may follow.
  TMemoryStream m;
  m.WriteBuffer(head, 14);
  m.CopyFrom(s, size - 14);
  m.SetPosition(0);
  bmp.LoadFromStream(&m);
}

}  // namespace

void TCustomImageList::DefineProperties(TFiler* filer) {
  // The data is written when there is at least one image.
  filer->DefineBinaryProperty(
      "Bitmap", [this](TStream* s) { ReadData(s); }, [this](TStream* s) { WriteData(s); }, Count() > 0);
}

void TCustomImageList::ReadData(TStream* stream) {
  try {
    // The header is 28 bytes: seven words, a 4 byte colour, the flags and four overlay indexes.
    // WriteData must keep the same order.
    if (Get16(stream) != kStreamMagic) throw EReadError(SImageReadFail);
    Get16(stream);  // version
    Word count = Get16(stream);
    Get16(stream);  // room allocated
    Word grow = Get16(stream);
    Word cx = Get16(stream), cy = Get16(stream);
    COLORREF bk = 0;
    stream->ReadBuffer(&bk, 4);
    Word flags = Get16(stream);
    std::int16_t overlays[4];
    stream->ReadBuffer(overlays, sizeof overlays);
    if (cx < 1 || cy < 1) throw EReadError(SImageReadFail);
    TBitmap images, masks;
    if (count) ReadBmp(stream, images);
    if (count && (flags & kMaskFlag)) ReadBmp(stream, masks);
    // The header and both bitmaps have been read by now, so a stream that fails in those steps
    // leaves the list as it was.
    BeginUpdate();
    for (Image& i : FImages) FreeImage(i);
    FImages.clear();
    FWidth = cx;
    FHeight = cy;
    // A zero keeps the present value.
    if (grow) FAllocBy = grow;
    // A system colour read before keeps its name when the stream holds its value.
    TColor streamed = bk == CLR_NONE ? clNone : TColor(bk);
    if (FBkColor == clNone || streamed == clNone || COLORREF(ColorToRGB(FBkColor)) != bk) FBkColor = streamed;
    FMasked = (flags & kMaskFlag) != 0;
    // A 64 pixel wide bitmap with 16 pixel images has 4 columns, so image 5 is cut from x 16, y
    // 16. The lower limit of 1 prevents a division by zero for a bitmap narrower than one image.
    int columns = std::max(1, images.Width() / cx);
    for (int i = 0; i < count; ++i) {
      int sx = (i % columns) * cx, sy = (i / columns) * cy;
      Image img;
      img.Color = NewBitmap(cx, cy, false, 0xFF000000);
      *ImageOf(img.Color) = ImageOf(images.Handle())->copy(sx, sy, cx, cy).convertToFormat(QImage::Format_RGB32);
      if (!masks.Empty()) {
        img.Mask = NewBitmap(cx, cy, true, 0xFFFFFFFF);
        QImage part = ImageOf(masks.Handle())->copy(sx, sy, cx, cy).convertToFormat(QImage::Format_RGB32);
        QImage* m = ImageOf(img.Mask);
        QImage* c = ImageOf(img.Color);
        for (int y = 0; y < cy; ++y)
          for (int x = 0; x < cx; ++x) {
            // Any mask pixel that is not black counts as transparent, and the colour beneath it is
            // forced to black because the stream may hold something else there.
            bool transparent = (part.pixel(x, y) & 0xFFFFFF) != 0;
            m->setPixel(x, y, transparent ? 0xFFFFFFFF : 0xFF000000);
            if (transparent) c->setPixel(x, y, 0xFF000000);
          }
      }
      FImages.push_back(img);
    }
    // An overlay that points outside the images read becomes -1, meaning none: with 5 images, 4 is
    // kept and 9 is dropped.
    for (int k = 0; k < 4; ++k) FOverlays[k] = overlays[k] >= 0 && overlays[k] < count ? overlays[k] : -1;
    Change();
    EndUpdate();
  } catch (const EInvalidGraphic&) {
    // A bitmap the loader rejects is reported as a read error, like the other faults in the
    // stream.
    throw EReadError(SImageReadFail);
  }
}

void TCustomImageList::WriteData(TStream* stream) {
  int count = Count();
  // Rounds up to full rows: 5 images need (5 + 3) / 4 = 2 rows, and the room written below is then
  // 8.
  int rows = std::max(1, (count + kColumns - 1) / kColumns);
  Put16(stream, kStreamMagic);
  Put16(stream, kStreamVersion);
  Put16(stream, Word(count));
  Put16(stream, Word(rows * kColumns));
  Put16(stream, Word(FAllocBy));
  Put16(stream, Word(FWidth));
  Put16(stream, Word(FHeight));
  // A system colour is stored as its present RGB value, so the name is lost here; ReadData keeps
  // the name it already has when the values agree.
  COLORREF bk = FBkColor == clNone ? CLR_NONE : COLORREF(ColorToRGB(FBkColor));
  stream->WriteBuffer(&bk, 4);
  bool masked = FMasked;
  // The flag must agree with whether the mask bitmap is written at the end, because the reader
  // uses it to decide whether to expect one.
  Put16(stream, Word((masked ? kMaskFlag : 0) | kColor24));
  std::int16_t overlays[4];
  for (int k = 0; k < 4; ++k) overlays[k] = std::int16_t(FOverlays[k]);
  stream->WriteBuffer(overlays, sizeof overlays);
  // With no images the header stands alone, and the reader expects no bitmaps for a count of zero.
  if (!count) return;
  TBitmap images, masks;
  images.SetSize(FWidth * kColumns, FHeight * rows);
  masks.SetMonochrome(true);
  masks.SetSize(FWidth * kColumns, FHeight * rows);
  QImage* ii = ImageOf(images.Handle());
  QImage* mi = ImageOf(masks.Handle());
  // Cells left over in the last row stay black and transparent.
  ii->fill(0xFF000000);
  mi->fill(0xFFFFFFFF);
  for (int i = 0; i < count; ++i) {
    int sx = (i % kColumns) * FWidth, sy = (i / kColumns) * FHeight;
    const Image& img = FImages[size_t(i)];
    const QImage* c = ImageOf(img.Color);
    const QImage* m = img.Mask ? ImageOf(img.Mask) : nullptr;
    for (int y = 0; y < FHeight; ++y)
      for (int x = 0; x < FWidth; ++x) {
        ii->setPixel(sx + x, sy + y, c->pixel(x, y));
        // An image without a mask is written as fully opaque, so it comes back with an all black
        // mask.
        mi->setPixel(sx + x, sy + y, m ? m->pixel(x, y) : 0xFF000000);
      }
  }
  images.SaveToStream(stream);
  if (masked) masks.SaveToStream(stream);
}

// ============================================================== TDragImageList

IMPLEMENT_CLASS(TDragImageList, p) {}

TDragImageList::~TDragImageList() {
  // Ending the drag puts the screen back from FSaved, so it must come before that bitmap is
  // deleted.
  if (FDragging) EndDrag();
  if (FSaved) DeleteObject(FSaved);
}

TRect TDragImageList::ImageRect() const {
  // While the image is hidden the rectangle is empty.
  if (!FShown) return {};
  return Bounds(FSavedAt.X, FSavedAt.Y, Width(), Height());
}

// GetWindowDC covers the frame as well, so positions count from the window's outer top left
// corner; without a window they are screen positions.
static HDC DragDC(HWND window) { return window ? GetWindowDC(window) : GetDC(nullptr); }
static void ReleaseDragDC(HWND window, HDC dc) { ReleaseDC(window, dc); }

void TDragImageList::Paint() {
  // Painting twice would save the drag image itself as background, and Restore would then leave it
  // on the screen.
  if (FShown || FDragIndex < 0 || FDragIndex >= Count()) return;
  HDC dc = DragDC(FWindow);
  if (!dc) return;
  // The hot spot lies under the pointer: at 100, 80 with hot spot 8, 8 the image starts at 92, 72.
  FSavedAt = {FPos.X - FHotSpot.X, FPos.Y - FHotSpot.Y};
  BITMAP saved;
  // The buffer is reused between moves and rebuilt when the image size no longer matches.
  if (FSaved && (GetObject(FSaved, sizeof saved, &saved) == 0 || saved.bmWidth != Width() ||
                 saved.bmHeight != Height())) {
    DeleteObject(FSaved);
    FSaved = nullptr;
  }
  if (!FSaved) FSaved = CreateBitmap(Width(), Height(), 1, 32, nullptr);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, FSaved);
  // The background must be saved before the image is drawn over it.
  BitBlt(mem, 0, 0, Width(), Height(), dc, FSavedAt.X, FSavedAt.Y, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
  DrawImage(FDragIndex, dc, FSavedAt.X, FSavedAt.Y, 0, 0, CLR_NONE, CLR_DEFAULT, ILD_TRANSPARENT);
  ReleaseDragDC(FWindow, dc);
  FShown = true;
}

void TDragImageList::Restore() {
  if (!FShown) return;
  // Cleared before the context is requested, so the image counts as hidden even when none is
  // available.
  FShown = false;
  HDC dc = DragDC(FWindow);
  if (!dc) return;
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, FSaved);
  BitBlt(dc, FSavedAt.X, FSavedAt.Y, Width(), Height(), mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDragDC(FWindow, dc);
}

bool TDragImageList::SetDragImage(Integer index, Integer hotSpotX, Integer hotSpotY) {
  if (index < 0 || index >= Count()) return false;
  // The old image is taken off the screen before the index changes, and the new one appears only
  // if the old was visible.
  bool shown = FShown;
  Restore();
  FDragIndex = index;
  FHotSpot = {hotSpotX, hotSpotY};
  if (shown) Paint();
  return true;
}

bool TDragImageList::BeginDrag(HWND window, Integer x, Integer y) {
  if (FDragIndex < 0 || FDragIndex >= Count()) return false;
  // Set before DragLock, which refuses to work outside a drag.
  FDragging = true;
  if (FDragCursor != -1) SetCursor(GetNumberedCursor(FDragCursor));
  return DragLock(window, x, y);
}

bool TDragImageList::DragLock(HWND window, Integer x, Integer y) {
  if (!FDragging) return false;
  // The old background goes back while FWindow still names the window it came from.
  Restore();
  FWindow = window;
  FPos = {x, y};
  Paint();
  return true;
}

bool TDragImageList::DragMove(Integer x, Integer y) {
  if (!FDragging) return false;
  // A hidden image stays hidden but its position is updated, so ShowDragImage brings it up at the
  // new place.
  bool shown = FShown;
  Restore();
  FPos = {x, y};
  if (shown) Paint();
  return true;
}

// Unlocking hides the image without ending the drag; DragLock or ShowDragImage can bring it back.
void TDragImageList::DragUnlock() { Restore(); }

bool TDragImageList::EndDrag() {
  if (!FDragging) return false;
  // Runs before FWindow is cleared, since Restore paints into that window.
  Restore();
  FDragging = false;
  FWindow = nullptr;
  return true;
}

void TDragImageList::HideDragImage() { Restore(); }

void TDragImageList::ShowDragImage() {
  if (FDragging) Paint();
}

void TDragImageList::SetDragCursor(Smallint value) {
  if (value == FDragCursor) return;
  FDragCursor = value;
  // Outside a drag the cursor is just remembered, and BeginDrag applies it unless it is -1.
  if (FDragging) SetCursor(GetNumberedCursor(value));
}

// ============================================================== TImageList

IMPLEMENT_CLASS(TImageList, p) {}
