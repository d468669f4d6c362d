#include "treelist/dxUtils.h"

#include "platform/WinApi.h"

#include <algorithm>

namespace {

Integer gUtilsRefs = 0;
HBRUSH gHalftoneBrush = nullptr;

HBRUSH MakeHalftoneBrush() {
  // Two bytes a row (rows are padded to 16 bits), the leftmost pixel in the
  // high bit; a 1 bit is white.
  BYTE rows[16] = {};
  for (int y = 0; y < 8; y++) rows[2 * y] = y % 2 == 0 ? 0x55 : 0xAA;
  HBITMAP pattern = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH brush = CreatePatternBrush(pattern);
  DeleteObject(pattern);
  return brush;
}

// A memory DC holding a bitmap, both freed when it goes.
class TMemoryBitmapDC {
public:
  TMemoryBitmapDC(HDC reference, HBITMAP bitmap) : FDC(CreateCompatibleDC(reference)), FBitmap(bitmap) {
    FOld = SelectObject(FDC, FBitmap);
  }
  ~TMemoryBitmapDC() {
    SelectObject(FDC, FOld);
    DeleteObject(FBitmap);
    DeleteDC(FDC);
  }
  TMemoryBitmapDC(const TMemoryBitmapDC&) = delete;
  TMemoryBitmapDC& operator=(const TMemoryBitmapDC&) = delete;
  HDC DC() const { return FDC; }

private:
  HDC FDC;
  HBITMAP FBitmap;
  HGDIOBJ FOld;
};

}  // namespace

void dxUtilsInitialize() {
  if (gUtilsRefs++ == 0) gHalftoneBrush = MakeHalftoneBrush();
}

void dxUtilsFinalize() {
  if (gUtilsRefs == 0) return;
  if (--gUtilsRefs == 0) {
    DeleteObject(gHalftoneBrush);
    gHalftoneBrush = nullptr;
  }
}

HBRUSH HalftoneBrush() { return gHalftoneBrush; }

void EnsureBitmapSize(TGraphic* graphic, Integer width, Integer height) {
  if (graphic->Width() < width) graphic->SetWidth(width);
  if (graphic->Height() < height) graphic->SetHeight(height);
}

void DrawHalftoneHighlight(HDC dc, const TRect& r) {
  Integer w = r.Width(), h = r.Height();
  if (w <= 0 || h <= 0) return;
  TMemoryBitmapDC memory(dc, CreateCompatibleBitmap(dc, w, h));
  // The pattern keeps the target's phase, so the two fills below meet
  // pixel for pixel wherever r starts.
  SetBrushOrgEx(memory.DC(), -r.Left, -r.Top, nullptr);
  TRect local{0, 0, w, h};
  FillRect(memory.DC(), &local, HalftoneBrush());
  BitBlt(memory.DC(), 0, 0, w, h, dc, r.Left, r.Top, SRCAND);
  // The pattern's black pixels take the text colour, its white ones the background.
  COLORREF oldText = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHT));
  COLORREF oldBack = SetBkColor(dc, RGB(0, 0, 0));
  FillRect(dc, &r, HalftoneBrush());
  BitBlt(dc, r.Left, r.Top, w, h, memory.DC(), 0, 0, SRCPAINT);
  SetBkColor(dc, oldBack);
  SetTextColor(dc, oldText);
}

void DrawTransparentBitmap(HDC dc, HBRUSH brush, const TRect& r, TBitmap* bitmap) {
  Integer w = bitmap->Width(), h = bitmap->Height();
  if (w <= 0 || h <= 0) return;
  TMemoryBitmapDC copy(dc, CreateCompatibleBitmap(dc, w, h));
  BitBlt(copy.DC(), 0, 0, w, h, bitmap->Canvas()->Handle(), 0, 0, SRCCOPY);
  TMemoryBitmapDC mask(dc, CreateBitmap(w, h, 1, 1, nullptr));
  COLORREF oldBack = SetBkColor(copy.DC(), ColorToRGB(bitmap->TransparentColor()));
  BitBlt(mask.DC(), 0, 0, w, h, copy.DC(), 0, 0, SRCCOPY);
  // The mask's 1 bits (transparent) come out white, so the operation takes
  // the brush there and keeps the copy's pixel elsewhere.
  SetTextColor(copy.DC(), RGB(0, 0, 0));
  SetBkColor(copy.DC(), RGB(255, 255, 255));
  HGDIOBJ oldBrush = SelectObject(copy.DC(), brush);
  BitBlt(copy.DC(), 0, 0, w, h, mask.DC(), 0, 0, 0x00E20746);
  SelectObject(copy.DC(), oldBrush);
  SetBkColor(copy.DC(), oldBack);
  BitBlt(dc, r.Left, r.Top, std::min(r.Width(), w), std::min(r.Height(), h), copy.DC(), 0, 0, SRCCOPY);
}
