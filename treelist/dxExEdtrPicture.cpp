// Loading a cell value into a picture and painting a picture into a cell.
#include "treelist/dxExEdtr.h"

#include "platform/WinApi.h"
#include "treelist/dxUtils.h"

#include <cstring>
#include <memory>

IMPLEMENT_CLASS(TMemoryStreamReadOnly, p) {}

TMemoryStreamReadOnly::TMemoryStreamReadOnly(const void* data, Int64 size) {
  SetPointer(const_cast<void*>(data), size);
}

namespace {

// The header that stored blobs put before a picture's bytes.
bool HasBlobHeader(const String& bytes) {
  if (bytes.size() < 8) return false;
  auto word = [&](size_t at) { return Word(Byte(bytes[at]) | Byte(bytes[at + 1]) << 8); };
  DWORD length = 0;
  for (int i = 3; i >= 0; --i) length = length << 8 | Byte(bytes[4 + size_t(i)]);
  return word(0) == 1 && word(2) == 0x0100 && length == bytes.size() - 8;
}

}  // namespace

void LoadPicture(TPicture* picture, TGraphicClass graphicClass, const Variant& value) {
  if (value.VType() != varString && value.VType() != varOleStr) {
    picture->Assign(nullptr);
    return;
  }
  const String bytes = value.AsString();
  // Fewer than 8 bytes cannot hold a picture: an empty stream.
  TMemoryStreamReadOnly stream(bytes.data(), bytes.size() < 8 ? 0 : Int64(bytes.size()));
  if (HasBlobHeader(bytes)) stream.SetPosition(8);
  if (stream.Position() >= stream.Size()) {
    picture->Assign(nullptr);
    return;
  }
  // A damaged value shows as no picture: painting a cell must not raise.
  try {
    if (graphicClass) {
      std::unique_ptr<TObject> made(graphicClass->NewInstance());
      auto* graphic = dynamic_cast<TGraphic*>(made.get());
      if (!graphic) {
        picture->Assign(nullptr);
        return;
      }
      graphic->LoadFromStream(&stream);
      picture->SetGraphic(graphic);
    } else {
      picture->Bitmap()->LoadFromStream(&stream);
    }
  } catch (const Exception&) {
    picture->Assign(nullptr);
  }
}

namespace {

// The clip region of a DC, put back when it goes.
class TSavedClip {
public:
  explicit TSavedClip(HDC dc) : FDC(dc), FRegion(CreateRectRgn(0, 0, 0, 0)) {
    FHad = GetClipRgn(dc, FRegion) == 1;
  }
  ~TSavedClip() {
    SelectClipRgn(FDC, FHad ? FRegion : nullptr);
    DeleteObject(FRegion);
  }
  TSavedClip(const TSavedClip&) = delete;
  TSavedClip& operator=(const TSavedClip&) = delete;

private:
  HDC FDC;
  HRGN FRegion;
  bool FHad = false;
};

TRect PictureTarget(const TRect& r, Integer pw, Integer ph, bool stretch) {
  const Integer w = r.Width(), h = r.Height();
  if (!stretch) {
    TRect target{r.Left, r.Top, r.Left + pw, r.Top + ph};
    if (pw < w) OffsetRect(&target, (w - pw) / 2, 0);
    if (ph < h) OffsetRect(&target, 0, (h - ph) / 2);
    return target;
  }
  if (pw <= 0 || ph <= 0) return r;
  // The largest rectangle of the picture's proportions, from the top-left.
  if (Int64(w) * ph > Int64(pw) * h) return TRect{r.Left, r.Top, r.Left + Integer(Int64(h) * pw / ph), r.Bottom};
  return TRect{r.Left, r.Top, r.Right, r.Top + Integer(Int64(w) * ph / pw)};
}

}  // namespace

void DrawPicture(TCanvas* canvas, const TRect& rect, TPicture* picture, bool stretch, bool quickDraw, bool shadowed,
                 TBitmap* buffer) {
  TCanvas* target = canvas;
  TRect r = rect;
  const bool buffered = buffer && shadowed;
  if (buffered) {
    buffer->SetSize(rect.Width(), rect.Height());
    target = buffer->Canvas();
    target->Brush()->Assign(canvas->Brush());
    r = TRect{0, 0, rect.Width(), rect.Height()};
  }
  TGraphic* graphic = picture ? picture->Graphic() : nullptr;
  // Our bitmaps carry no palette of their own; quick drawing only tells a bitmap to ignore one.
  if (auto* bitmap = dynamic_cast<TBitmap*>(graphic)) bitmap->SetIgnorePalette(quickDraw);
  if (!graphic || graphic->Empty()) {
    target->FillRect(r);
  } else {
    HDC dc = target->Handle();
    TSavedClip clip(dc);
    IntersectClipRect(dc, r.Left, r.Top, r.Right, r.Bottom);
    const TRect place = PictureTarget(r, graphic->Width(), graphic->Height(), stretch);
    if (graphic->Transparent()) {
      target->FillRect(r);
      target->StretchDraw(place, graphic);
    } else {
      target->StretchDraw(place, graphic);
      ExcludeClipRect(dc, place.Left, place.Top, place.Right, place.Bottom);
      target->FillRect(r);
    }
  }
  if (shadowed) {
    // The shared brush lives while the module is held.
    dxUtilsInitialize();
    DrawHalftoneHighlight(target->Handle(), r);
    dxUtilsFinalize();
  }
  if (buffered)
    BitBlt(canvas->Handle(), rect.Left, rect.Top, rect.Width(), rect.Height(), target->Handle(), 0, 0, SRCCOPY);
}
