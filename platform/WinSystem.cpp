// System colours and metrics, rectangles, cursors, the choice of backend, Qt's
// application object and saving pixels to PNG files.
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <dlfcn.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/FileStore.h"
#include "platform/Resources.h"
#include "platform/SysUtils.h"
#include "platform/WinApi.h"
#include "platform/WinPrivate.h"

using namespace winpriv;

// ================================================================ colours and metrics

namespace {

// Indexed by the COLOR_* constants, so an entry's position is its meaning: moving or inserting a
// row changes which colour every later index gives. It is both the starting content of gSysColors
// and what ResetSysColors goes back to.
const COLORREF kClassic[COLOR_ENDCOLORS + 1] = {
    RGB(192, 192, 192),  // scroll bar
    RGB(0, 128, 128),    // desktop
    RGB(0, 0, 128),      // active caption
    RGB(128, 128, 128),  // inactive caption
    RGB(192, 192, 192),  // menu
    RGB(255, 255, 255),  // window
    RGB(0, 0, 0),        // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(255, 255, 255),  // caption text
    RGB(192, 192, 192),  // active border
    RGB(192, 192, 192),  // inactive border
    RGB(128, 128, 128),  // application workspace
    RGB(0, 0, 128),      // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(192, 192, 192),  // button face
    RGB(128, 128, 128),  // button shadow
    RGB(128, 128, 128),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(192, 192, 192),  // inactive caption text
    RGB(255, 255, 255),  // button highlight
    RGB(0, 0, 0),        // 3D dark shadow
    RGB(192, 192, 192),  // 3D light
    RGB(0, 0, 0),        // tooltip text
    RGB(255, 255, 225),  // tooltip background
    RGB(180, 180, 180),  // (unused)
    RGB(0, 0, 255),      // hot-tracked item
    RGB(16, 132, 208),   // active caption gradient
    RGB(181, 181, 181),  // inactive caption gradient
};

// The live table. It holds zeros until initColors has run, so each function that touches it calls
// that first.
COLORREF gSysColors[COLOR_ENDCOLORS + 1];
std::once_flag gColorsOnce;

// Copies the classic colours on the first call only; a plain copy on every call would undo what
// SetSysColors stored.
void initColors() {
  std::call_once(gColorsOnce, [] { std::memcpy(gSysColors, kClassic, sizeof gSysColors); });
}

}  // namespace

// An index out of range gives 0, which is also black, so the result alone does not tell a caller
// that the index was wrong.
COLORREF GetSysColor(int index) {
  initColors();
  return index >= 0 && index <= COLOR_ENDCOLORS ? gSysColors[index] : 0;
}

// Takes pairs: indexes[i] gets colors[i]. A bad index is skipped without failing the call, and the
// repaint is asked for even when nothing changed.
BOOL SetSysColors(int count, const int* indexes, const COLORREF* colors) {
  initColors();
  for (int i = 0; i < count; ++i)
    if (indexes[i] >= 0 && indexes[i] <= COLOR_ENDCOLORS) gSysColors[indexes[i]] = colors[i];
  // With no window named, the Windows meaning of this call is every window, since a colour may
  // have been used in painting any of them.
  InvalidateRect(nullptr, nullptr, true);
  return true;
}

// Asks for no repaint, unlike SetSysColors: a caller that wants the old colours on screen at once
// must invalidate the windows itself.
void ResetSysColors() {
  initColors();
  std::memcpy(gSysColors, kClassic, sizeof gSysColors);
}

// Screen and work area are asked anew on each call, so a work area set through
// SystemParametersInfo shows in the sizes derived from it at once. The other sizes are fixed
// pixels, and an index not listed gives 0.
int GetSystemMetrics(int index) {
  TPoint s = backend().screen();
  TRect wa = GetWorkArea();
  switch (index) {
    case SM_CXSCREEN: case SM_CXFULLSCREEN: case SM_CXVIRTUALSCREEN: return s.X;
    case SM_CYSCREEN: case SM_CYVIRTUALSCREEN: return s.Y;
    // The work area less one caption of 19 (SM_CYCAPTION): a work area 1050 high gives 1031.
    case SM_CYFULLSCREEN: return wa.Height() - 19;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL: return 16;
    case SM_CYVTHUMB: case SM_CXHTHUMB: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CYMENU: return 19;
    case SM_CXSIZE: case SM_CYSIZE: case SM_CXMENUSIZE: case SM_CYMENUSIZE: return 18;
    case SM_CYSMCAPTION: return 16;
    case SM_CXSMSIZE: return 12;
    case SM_CYSMSIZE: return 15;
    case SM_CXMIN: case SM_CXMINTRACK: return 112;
    case SM_CYMIN: case SM_CYMINTRACK: return 27;
    case SM_CXMAXTRACK: return s.X + 12;
    case SM_CYMAXTRACK: return s.Y + 12;
    // 8 is twice the frame width of 4 that SM_CXFRAME reports, so the client part of a maximised
    // window can fill the work area with its frame lying outside: 1920 wide gives 1928.
    case SM_CXMAXIMIZED: return wa.Width() + 8;
    case SM_CYMAXIMIZED: return wa.Height() + 8;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: case SM_CXDRAG: case SM_CYDRAG: return 4;
    case SM_CXICONSPACING: case SM_CYICONSPACING: return 75;
    case SM_CXMENUCHECK: case SM_CYMENUCHECK: return 13;
    case SM_MOUSEPRESENT: case SM_MOUSEWHEELPRESENT: case SM_CMONITORS: return 1;
    case SM_CMOUSEBUTTONS: return 3;
  }
  return 0;
}

namespace {
std::optional<TRect> gWorkArea;  // set by SPI_SETWORKAREA
}  // namespace

// An area set by the program wins over the backend's until it is reset with a null pointer in
// SystemParametersInfo.
TRect GetWorkArea() { return gWorkArea ? *gWorkArea : backend().workArea(); }

// Moves r without changing its size. Left and top are corrected last, so a rectangle too big for
// the area keeps its top left corner in view. In an area from 0 to 800, 700..900 becomes 600..800,
// while 0..1000 first moves to -200..800 and then back to 0..1000.
TRect FitIntoWorkArea(const TRect& r) {
  TRect wa = GetWorkArea(), out = r;
  if (out.Right > wa.Right) OffsetRect(&out, wa.Right - out.Right, 0);
  if (out.Bottom > wa.Bottom) OffsetRect(&out, 0, wa.Bottom - out.Bottom);
  if (out.Left < wa.Left) OffsetRect(&out, wa.Left - out.Left, 0);
  if (out.Top < wa.Top) OffsetRect(&out, 0, wa.Top - out.Top);
  return out;
}

// Handles the few actions listed and returns false for others. The size and flags arguments are
// ignored, so pv must point to the type that the action calls for.
BOOL SystemParametersInfo(UINT action, UINT, void* pv, UINT) {
  // Comes before the null check below because here a null pv has a meaning: drop the override and
  // use the backend's area again.
  if (action == SPI_SETWORKAREA) {
    if (!pv) {
      gWorkArea.reset();
      return true;
    }
    TRect r = *static_cast<const TRect*>(pv);
    // An empty or inverted rectangle is refused, and an override set earlier stays in force.
    if (r.Right <= r.Left || r.Bottom <= r.Top) return false;
    gWorkArea = r;
    return true;
  }
  if (!pv) return false;
  switch (action) {
    case SPI_GETWORKAREA: *static_cast<TRect*>(pv) = GetWorkArea(); return true;
    case SPI_GETWHEELSCROLLLINES: *static_cast<UINT*>(pv) = 3; return true;
    case SPI_GETDRAGFULLWINDOWS: *static_cast<BOOL*>(pv) = true; return true;
    // The whole structure is reset first, so nothing the caller had filled in survives.
    case SPI_GETNONCLIENTMETRICS: {
      auto* m = static_cast<NONCLIENTMETRICS*>(pv);
      *m = NONCLIENTMETRICS();
      for (LOGFONT* lf : {&m->lfCaptionFont, &m->lfSmCaptionFont, &m->lfMenuFont, &m->lfStatusFont, &m->lfMessageFont}) {
        // A negative height in a LOGFONT asks for the character height, without the internal
        // leading; a positive one would mean the cell height.
        lf->lfHeight = -11;
        std::snprintf(lf->lfFaceName, sizeof lf->lfFaceName, "%s", "MS Sans Serif");
      }
      m->lfCaptionFont.lfWeight = FW_BOLD;
      m->lfSmCaptionFont.lfWeight = FW_BOLD;
      return true;
    }
  }
  return false;
}

// Computes a * b / c rounded to nearest, halves away from zero; a zero divisor gives -1. 7 * 1 / 2
// has quotient 3 and remainder 1, and 2 * 1 >= 2 makes it 4; -7 * 1 / 2 gives -4 in the same way.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  // Widened before multiplying, since the product of two ints can need 64 bits.
  long long n = (long long)a * b;
  long long q = n / c, r = n % c;
  // The direction comes from the signs of n and c, not from q, because q can be 0: for -1 / 2 the
  // quotient is 0 and the result must still be -1.
  if (2 * (r < 0 ? -r : r) >= (c < 0 ? -(long long)c : c)) q += ((n < 0) != (c < 0)) ? -1 : 1;
  return int(q);
}

// ================================================================ rectangles

BOOL SetRect(TRect* r, int l, int t, int rt, int b) {
  if (!r) return false;
  *r = {l, t, rt, b};
  return true;
}
BOOL SetRectEmpty(TRect* r) { return SetRect(r, 0, 0, 0, 0); }
BOOL CopyRect(TRect* dst, const TRect* src) {
  if (!dst || !src) return false;
  *dst = *src;
  return true;
}
// Right and bottom lie just outside the rectangle, so equal edges already mean empty. Null and
// inverted rectangles count as empty too.
BOOL IsRectEmpty(const TRect* r) { return !r || r->Right <= r->Left || r->Bottom <= r->Top; }
// Left and top belong to the rectangle, right and bottom do not: 0..10 holds 0 and 9 but not 10,
// so adjoining rectangles never share a point.
BOOL PtInRect(const TRect* r, TPoint p) {
  return r && p.X >= r->Left && p.X < r->Right && p.Y >= r->Top && p.Y < r->Bottom;
}
BOOL OffsetRect(TRect* r, int dx, int dy) {
  if (!r) return false;
  r->Left += dx;
  r->Right += dx;
  r->Top += dy;
  r->Bottom += dy;
  return true;
}
// Negative amounts shrink, and nothing stops the edges from crossing: 0..4 with dx = -3 becomes
// 3..1, which IsRectEmpty reports as empty.
BOOL InflateRect(TRect* r, int dx, int dy) {
  if (!r) return false;
  r->Left -= dx;
  r->Right += dx;
  r->Top -= dy;
  r->Bottom += dy;
  return true;
}
// The result is built in a local, so dst may be one of the inputs. Rectangles that only touch,
// such as 0..10 and 10..20, have no common area: dst becomes all zeros and the result is false.
BOOL IntersectRect(TRect* dst, const TRect* a, const TRect* b) {
  if (!dst || !a || !b) return false;
  TRect r{std::max(a->Left, b->Left), std::max(a->Top, b->Top), std::min(a->Right, b->Right), std::min(a->Bottom, b->Bottom)};
  if (IsRectEmpty(&r)) {
    *dst = {};
    return false;
  }
  *dst = r;
  return true;
}
// Gives the bounding box of both. An empty input is left out rather than merged, otherwise a zero
// rectangle would stretch the result to the origin.
BOOL UnionRect(TRect* dst, const TRect* a, const TRect* b) {
  if (!dst || !a || !b) return false;
  if (IsRectEmpty(a)) *dst = IsRectEmpty(b) ? TRect{} : *b;
  else if (IsRectEmpty(b)) *dst = *a;
  else *dst = {std::min(a->Left, b->Left), std::min(a->Top, b->Top), std::max(a->Right, b->Right), std::max(a->Bottom, b->Bottom)};
  return !IsRectEmpty(dst);
}
// The result must be one rectangle, so a is trimmed only where b spans its full height or width
// and reaches one of its edges. 0,0,10,10 less 6,0,20,10 leaves 0,0,6,10; a b in the middle or at
// a corner leaves a as it was. When b covers a, the result is zeros and false.
BOOL SubtractRect(TRect* dst, const TRect* a, const TRect* b) {
  if (!dst || !a || !b) return false;
  TRect r = *a, i;
  if (IntersectRect(&i, a, b)) {
    if (i.Top == r.Top && i.Bottom == r.Bottom) {
      if (i.Left == r.Left) r.Left = i.Right;
      else if (i.Right == r.Right) r.Right = i.Left;
    } else if (i.Left == r.Left && i.Right == r.Right) {
      if (i.Top == r.Top) r.Top = i.Bottom;
      else if (i.Bottom == r.Bottom) r.Bottom = i.Top;
    }
  }
  *dst = IsRectEmpty(&r) ? TRect{} : r;
  return !IsRectEmpty(dst);
}
// A null pointer equals nothing, not even another null.
BOOL EqualRect(const TRect* a, const TRect* b) { return a && b && *a == *b; }

// ================================================================ cursors

struct HICON__ {
  // Nonzero means that the backend picks the shape and image stays null; zero means that image and
  // hot describe it.
  int standard = 0;  // a standard cursor's IDC_* number
  QImage image;
  TPoint hot;
  // Cursors and icons share this structure; the flag tells DestroyIcon when to hand the object to
  // DestroyCursor.
  bool icon = false;
  bool shared = false;  // loaded, not created: never destroyed
};

namespace {
// Cursors live as long as the program; the registries are never torn down.
std::map<int, HCURSOR>& gStdCursors = *new std::map<int, HCURSOR>;
// Keys are upper-case names, or "#" and the number for a numeric resource, so number 5 ("#5") and
// the name "5" stay apart. DestroyCursor refuses what is listed here.
std::map<String, HCURSOR>& gNamedCursors = *new std::map<String, HCURSOR>;
// Filled by SetNumberedCursor; a null entry counts as not set. These cursors cannot be destroyed
// either.
std::map<int, HCURSOR>& gNumberedCursors = *new std::map<int, HCURSOR>;
std::map<int, HICON>& gStdIcons = *new std::map<int, HICON>;
std::map<String, HICON>& gNamedIcons = *new std::map<String, HICON>;
// The cursor last set, kept also while the pointer is hidden so that ShowCursor can bring it back.
HCURSOR gCursor = nullptr;
// A count, not a flag: the pointer shows while it is 0 or more.
int gShowCursor = 0;

// Made on first request and kept, so the same number gives the same handle each time and handles
// can be compared. The reference into the map is what stores the new object.
HCURSOR standardCursor(int id) {
  auto& c = gStdCursors[id];
  if (!c) {
    c = new HICON__;
    c->standard = id;
  }
  return c;
}
// Null gives an empty string. The cast matters because toupper is undefined for negative values,
// which a plain char above 127 may be.
String upper(const char* s) {
  String r = s ? s : "";
  for (auto& ch : r) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  return r;
}
}  // namespace

namespace {
// Read byte by byte, so neither the alignment of the data nor the machine's byte order matters.
unsigned le16(const unsigned char* p) { return p[0] | (p[1] << 8); }
std::uint32_t le32(const unsigned char* p) { return le16(p) | (std::uint32_t(le16(p + 2)) << 16); }

// A cursor file (an icon file is taken too, its hot spot in the middle): of
// its images the 32 x 32 one, of those the deepest, else the first. Pixels
// that a monochrome cursor inverts show black: a pointer shape cannot invert.
HCURSOR cursorFromFileData(const unsigned char* p, size_t n) {
  // The 6-byte header: a zero word, the type (1 icon, 2 cursor) and the number of images.
  if (n < 6 || le16(p) != 0 || (le16(p + 2) != 1 && le16(p + 2) != 2)) return nullptr;
  bool cursor = le16(p + 2) == 2;
  size_t count = le16(p + 4);
  // The directory of 16-byte entries that follows must lie wholly within the data, as the loop
  // reads it without further checks.
  if (count == 0 || n < 6 + 16 * count) return nullptr;
  const unsigned char* best = nullptr;
  int bestScore = -1;
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* e = p + 6 + 16 * i;
    std::uint32_t size = le32(e + 8), offset = le32(e + 12);
    // Compared by subtraction because offset + size could wrap around in 32 bits. A bad entry is
    // passed over, so the file's other images can still be used.
    if (offset > n || size > n - offset || size < 12) continue;
    const unsigned char* img = p + offset;
    bool png = std::memcmp(img, "\x89PNG", 4) == 0;
    int depth = png ? 32 : int(le16(img + (le32(img) == 12 ? 10 : 14)));
    // The size outweighs the usual depths: 32 x 32 with 4 bits scores 1004, 48 x 48 with 32 bits
    // only 32. The comparison below is strict, so the first of equals wins.
    int score = (e[0] == 32 && e[1] == 32 ? 1000 : 0) + depth;
    if (score > bestScore) best = e, bestScore = score;
  }
  if (!best) return nullptr;
  const unsigned char* img = p + le32(best + 12);
  size_t size = le32(best + 8);
  QImage argb;
  if (std::memcmp(img, "\x89PNG", 4) == 0) {
    ensureQt();
    if (!argb.loadFromData(img, int(size), "PNG")) return nullptr;
    argb = argb.convertToFormat(QImage::Format_ARGB32);
  } else {
    QImage rgb;
    std::vector<bool> mask;
    if (!decodeDib(img, size, true, rgb, mask)) return nullptr;
    argb = rgb.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
      for (int x = 0; x < argb.width(); ++x)
        if (mask[size_t(y) * argb.width() + x]) {
          // A masked pixel is transparent when its colour is black and inverts the screen
          // otherwise. The alpha byte is left out of the test because the conversion from RGB32
          // sets it to 0xFF.
          bool inverts = (argb.pixel(x, y) & 0xFFFFFF) != 0;
          argb.setPixel(x, y, inverts ? 0xFF000000 : 0x00000000);
        }
  }
  auto* c = new HICON__;
  c->image = argb;
  // In a cursor file these two words of the directory entry are the hot spot; in an icon file they
  // hold other data, hence the middle.
  c->hot = cursor ? TPoint{LONG(le16(best + 4)), LONG(le16(best + 6))} : TPoint{argb.width() / 2, argb.height() / 2};
  // Keeps the hot spot on the image: 40 in a cursor 32 wide becomes 31.
  c->hot.X = std::clamp<LONG>(c->hot.X, 0, argb.width() - 1);
  c->hot.Y = std::clamp<LONG>(c->hot.Y, 0, argb.height() - 1);
  return c;
}
}  // namespace

// Looks in order at the standard numbers, the registered or already loaded cursors, and the
// resources. A cursor registered under a standard number is therefore never found here, while one
// registered under another name hides the resource of that name. A failed load is not remembered,
// so the next call searches again.
HCURSOR LoadCursor(HINSTANCE, LPCSTR name) {
  String key, resName;
  if (IS_INTRESOURCE(name)) {
    int id = int(std::uintptr_t(name));
    if (id >= 32512 && id <= 32651) return standardCursor(id);
    key = "#" + std::to_string(id);
    resName = std::to_string(id);
  } else {
    key = resName = upper(name);
  }
  auto it = gNamedCursors.find(key);
  if (it != gNamedCursors.end()) return it->second;
  // A cursor file of the program's resources, loaded once and kept.
  const TResourceEntry* e = FindResourceEntry(resName, RT_CURSOR);
  HCURSOR c = e ? cursorFromFileData(e->Data, e->Size) : nullptr;
  if (c) {
    c->shared = true;
    gNamedCursors[key] = c;
  }
  return c;
}

// Each call makes a new cursor that no registry knows: the caller owns it and frees it with
// DestroyCursor.
HCURSOR LoadCursorFromFile(LPCSTR fileName) {
  if (!fileName) return nullptr;
  std::string data;
  bool missing = false;
  String error;
  if (!ReadWholeFile(AnsiToUtf8(fileName), data, missing, error)) return nullptr;
  return cursorFromFileData(reinterpret_cast<const unsigned char*>(data.data()), data.size());
}

// Fails for a standard cursor, which has no image. On success the two bitmaps are newly made and
// belong to the caller, who must delete them.
BOOL GetIconInfo(HICON icon, ICONINFO* info) {
  if (!icon || !info || icon->image.isNull()) return false;
  const QImage& img = icon->image;
  int w = img.width(), h = img.height();
  std::vector<std::uint32_t> color(size_t(w) * h);
  // Rows of a 1-bit bitmap are padded to 16 bits: a width of 17 takes 4 bytes.
  int stride = ((w + 15) / 16) * 2;
  std::vector<unsigned char> mask(size_t(stride) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      QRgb px = img.pixel(x, y);
      // The mask has only on and off, so partial transparency is cut at half. Transparent pixels
      // get colour 0 with mask bit 1, the pair that leaves the screen unchanged.
      bool transparent = qAlpha(px) < 128;
      color[size_t(y) * w + x] = transparent ? 0 : (px & 0xFFFFFF);
      // The leftmost pixel is the highest bit: x = 10 sets 0x20 in the row's second byte.
      if (transparent) mask[size_t(y) * stride + x / 8] |= 0x80 >> (x % 8);
    }
  info->fIcon = icon->icon;
  info->xHotspot = DWORD(icon->hot.X);
  info->yHotspot = DWORD(icon->hot.Y);
  info->hbmColor = CreateBitmap(w, h, 1, 32, color.data());
  info->hbmMask = CreateBitmap(w, h, 1, 1, mask.data());
  return true;
}

// Builds its key as LoadCursor does, or the cursor would not be found again. An earlier cursor
// under the same key is replaced but not freed.
void RegisterNamedCursor(LPCSTR name, HCURSOR cursor) {
  String key = IS_INTRESOURCE(name) ? "#" + std::to_string(std::uintptr_t(name)) : upper(name);
  gNamedCursors[key] = cursor;
}

// Both bit arrays must hold height rows padded to 16 bits: 128 bytes each for 32 x 32. The data
// are turned into pixels here, so the caller may free them afterwards.
HCURSOR CreateCursor(HINSTANCE, int xHot, int yHot, int width, int height, const void* andBits, const void* xorBits) {
  if (width <= 0 || height <= 0 || !andBits || !xorBits) return nullptr;
  auto* c = new HICON__;
  c->hot = {xHot, yHot};
  c->image = QImage(width, height, QImage::Format_ARGB32);
  int stride = ((width + 15) / 16) * 2;
  auto* a = static_cast<const unsigned char*>(andBits);
  auto* x = static_cast<const unsigned char*>(xorBits);
  for (int y = 0; y < height; ++y)
    for (int i = 0; i < width; ++i) {
      bool am = a[y * stride + i / 8] & (0x80 >> (i % 8));
      bool xm = x[y * stride + i / 8] & (0x80 >> (i % 8));
      // AND 0 gives black or white by the XOR bit; AND 1 with XOR 0 is transparent. AND 1 with XOR
      // 1 would invert the screen and is shown black, as in cursorFromFileData.
      QRgb px = am ? (xm ? 0xFF000000 : 0x00000000) : (xm ? 0xFFFFFFFF : 0xFF000000);
      c->image.setPixel(i, y, px);
    }
  return c;
}

// White in the mask means transparent. Only the area that both bitmaps cover is masked, and
// without a mask image the colours stay as converted.
HCURSOR CreateCursorFromBitmap(HBITMAP color, HBITMAP mask, int xHot, int yHot) {
  QImage* ci = bitmapImage(color);
  if (!ci) return nullptr;
  auto* c = new HICON__;
  c->hot = {xHot, yHot};
  c->image = ci->convertToFormat(QImage::Format_ARGB32);
  if (QImage* mi = bitmapImage(mask))
    for (int y = 0; y < std::min(c->image.height(), mi->height()); ++y)
      for (int x = 0; x < std::min(c->image.width(), mi->width()); ++x)
        if (qGray(mi->pixel(x, y)) >= 128) c->image.setPixel(x, y, 0);
  return c;
}

// Refuses standard, named and numbered cursors, since the registries would go on handing out the
// freed pointer.
BOOL DestroyCursor(HCURSOR cursor) {
  if (!cursor || cursor->standard) return false;
  for (auto& [k, v] : gNamedCursors)
    if (v == cursor) return false;
  for (auto& [k, v] : gNumberedCursors)
    if (v == cursor) return false;
  // Must come before the delete: gCursor and the backend would otherwise still refer to the freed
  // cursor.
  if (gCursor == cursor) SetCursor(LoadCursor(nullptr, IDC_ARROW));
  delete cursor;
  return true;
}

// Returns the previous cursor so that a caller can put it back. The backend hears only of changes,
// and gets null while the pointer is hidden.
HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = gCursor;
  if (cursor != gCursor) {
    gCursor = cursor;
    backend().cursorChanged(gShowCursor >= 0 ? cursor : nullptr);
  }
  return old;
}

HCURSOR GetCursor() { return gCursor; }

// Calls must balance: two hides take the count from 0 to -2, and only the second show brings the
// pointer back. Returns the new count.
int ShowCursor(BOOL show) {
  gShowCursor += show ? 1 : -1;
  backend().cursorChanged(gShowCursor >= 0 ? gCursor : nullptr);
  return gShowCursor;
}

void SetNumberedCursor(int number, HCURSOR cursor) { gNumberedCursors[number] = cursor; }

// Falls back to the arrow for a number never set or set to null, so storing null is the way to
// undo a numbered cursor.
HCURSOR GetNumberedCursor(int number) {
  auto it = gNumberedCursors.find(number);
  return it != gNumberedCursors.end() && it->second ? it->second : LoadCursor(nullptr, IDC_ARROW);
}

// 0 stands for a cursor with its own image as well as for null.
int GetStandardCursorId(HCURSOR cursor) { return cursor ? cursor->standard : 0; }

// ================================================================ icons

namespace {
// The platform's usual symbols, drawn once at 32 x 32.
QImage standardIconImage(int id) {
  // Drawing text needs Qt's application object, and an icon may be loaded before anything else has
  // created it.
  ensureQt();
  QImage img(32, 32, QImage::Format_ARGB32);
  // A new QImage has undefined pixels; zero makes them transparent.
  img.fill(0);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  QFont f("Liberation Serif");
  f.setBold(true);
  f.setPixelSize(22);
  p.setFont(f);
  // Shared by the question and information signs. The tail goes over the finished ellipse, hiding
  // its outline where the two join, and the mark comes last.
  auto balloon = [&](QColor mark, const char* text) {
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawEllipse(2, 1, 27, 23);
    QPolygon tail;
    tail << QPoint(8, 20) << QPoint(6, 30) << QPoint(15, 23);
    p.drawPolygon(tail);
    p.setPen(mark);
    p.drawText(QRect(2, 1, 27, 23), Qt::AlignCenter, text);
  };
  switch (id) {
    case 32513:  // hand / error
      p.setPen(Qt::black);
      p.setBrush(QColor(255, 0, 0));
      p.drawEllipse(2, 2, 28, 28);
      p.setPen(QPen(Qt::white, 4));
      p.drawLine(10, 10, 22, 22);
      p.drawLine(22, 10, 10, 22);
      break;
    case 32514: balloon(QColor(0, 0, 255), "?"); break;
    case 32515: {  // exclamation
      QPolygon tri;
      tri << QPoint(16, 1) << QPoint(31, 29) << QPoint(1, 29);
      p.setPen(Qt::black);
      p.setBrush(QColor(255, 255, 0));
      p.drawPolygon(tri);
      p.setPen(Qt::black);
      p.drawText(QRect(1, 6, 30, 24), Qt::AlignCenter, "!");
      break;
    }
    case 32516: balloon(QColor(0, 0, 255), "i"); break;
    default:  // application: a small window
      // Straight one-pixel lines would blur with antialiasing.
      p.setRenderHint(QPainter::Antialiasing, false);
      p.setPen(Qt::black);
      p.setBrush(Qt::white);
      p.drawRect(3, 5, 25, 21);
      // Fits just inside the frame, whose vertical lines are at x = 3 and 28: the strip covers 4
      // to 27.
      p.fillRect(4, 6, 24, 4, QColor(0, 0, 128));
      break;
  }
  return img;
}

// The new icon is not shared, so DestroyIcon can free it unless the caller marks it.
HICON iconFromImage(const QImage& img) {
  auto* i = new HICON__;
  i->icon = true;
  i->image = img;
  i->hot = {img.width() / 2, img.height() / 2};
  return i;
}
}  // namespace

// Standard icons are drawn on first request and kept; others are found only if RegisterNamedIcon
// stored them, as no resource is searched here.
HICON LoadIcon(HINSTANCE, LPCSTR name) {
  if (IS_INTRESOURCE(name)) {
    int id = int(std::uintptr_t(name));
    if (id >= 32512 && id <= 32517) {
      HICON& i = gStdIcons[id];
      if (!i) {
        i = iconFromImage(standardIconImage(id));
        i->shared = true;
      }
      return i;
    }
  }
  String key = IS_INTRESOURCE(name) ? "#" + std::to_string(std::uintptr_t(name)) : upper(name);
  auto it = gNamedIcons.find(key);
  return it == gNamedIcons.end() ? nullptr : it->second;
}

void RegisterNamedIcon(LPCSTR name, HICON icon) {
  String key = IS_INTRESOURCE(name) ? "#" + std::to_string(std::uintptr_t(name)) : upper(name);
  // From here on DestroyIcon refuses the icon, as LoadIcon may return it at any time.
  if (icon) icon->shared = true;
  gNamedIcons[key] = icon;
}

// One bitmap is enough: without a colour bitmap the mask itself becomes the picture. With both,
// white mask pixels turn transparent where the two overlap.
HICON CreateIconIndirect(const ICONINFO* info) {
  if (!info) return nullptr;
  QImage* ci = bitmapImage(info->hbmColor);
  QImage* mi = bitmapImage(info->hbmMask);
  if (!ci && !mi) return nullptr;
  QImage img = (ci ? *ci : *mi).convertToFormat(QImage::Format_ARGB32);
  if (ci && mi)
    for (int y = 0; y < std::min(img.height(), mi->height()); ++y)
      for (int x = 0; x < std::min(img.width(), mi->width()); ++x)
        if (qGray(mi->pixel(x, y)) >= 128) img.setPixel(x, y, 0);
  HICON i = iconFromImage(img);
  // Replaces what iconFromImage assumed: with fIcon false the object is a cursor and its hot spot
  // matters.
  i->icon = info->fIcon;
  i->hot = {LONG(info->xHotspot), LONG(info->yHotspot)};
  return i;
}

BOOL DestroyIcon(HICON icon) {
  if (!icon || icon->shared || icon->standard) return false;
  // A cursor goes the other way because it may be registered or on screen, which DestroyCursor
  // checks.
  if (!icon->icon) return DestroyCursor(icon);
  delete icon;
  return true;
}

// Reports 32 x 32 for a standard cursor, which has no image to measure.
BOOL GetIconSize(HICON icon, TSize* size) {
  if (!icon || !size) return false;
  *size = {icon->image.isNull() ? 32 : icon->image.width(), icon->image.isNull() ? 32 : icon->image.height()};
  return true;
}

// A width or height of 0 or less means the image's own. Pixels with alpha below 128 keep the key
// colour and are left out by the final blt; the others are drawn opaque, without blending.
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int w, int h, UINT, HBRUSH flicker, UINT) {
  if (!icon || icon->image.isNull()) return false;
  QImage img = icon->image;
  if (w <= 0) w = img.width();
  if (h <= 0) h = img.height();
  if (img.width() != w || img.height() != h) img = img.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // Through a memory bitmap and a key colour, so that the DC's clip and mapping apply.
  const QRgb key = qRgb(255, 0, 255);
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bmp = CreateBitmap(w, h, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(mem, bmp);
  if (QImage* bi = bitmapImage(bmp)) {
    QPainter p(bi);
    p.fillRect(0, 0, w, h, QColor(key));
    for (int yy = 0; yy < h; ++yy)
      for (int xx = 0; xx < w; ++xx) {
        QRgb px = img.pixel(xx, yy);
        // An icon pixel that happens to have the key colour is shifted to (254, 0, 254), or it
        // would vanish in the blt.
        if (qAlpha(px) >= 128) bi->setPixel(xx, yy, qRgb(qRed(px), qGreen(px), qBlue(px)) == key ? qRgb(254, 0, 254) : (px | 0xFF000000));
      }
  }
  // With a brush the background is filled first and shows through the transparent pixels.
  if (flicker) {
    TRect r{x, y, x + w, y + h};
    FillRect(dc, &r, flicker);
  }
  TransparentBlt(dc, x, y, w, h, mem, 0, 0, w, h, RGB(255, 0, 255));
  // The bitmap must be out of the DC before it is deleted, as GDI does not delete a selected
  // object.
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  return true;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

// Each output may be null when not wanted. A standardId of 0 tells the caller to use the image.
bool winpriv::cursorLook(HCURSOR c, int* standardId, QImage* image, TPoint* hotSpot) {
  if (!c) return false;
  if (standardId) *standardId = c->standard;
  if (image) *image = c->image;
  if (hotSpot) *hotSpot = c->hot;
  return true;
}

// ================================================================ backend and Qt

namespace {
// Tests by a real connection, closed at once: a socket file left by a dead server exists but
// refuses.
bool unixSocketAnswers(const String& path, bool abstractName) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  size_t offset = abstractName ? 1 : 0;  // an abstract name starts with a NUL byte
  size_t n = std::min(path.size(), sizeof a.sun_path - 1 - offset);
  std::memcpy(a.sun_path + offset, path.data(), n);
  // For an abstract name each counted byte is part of the name, so no closing NUL may be included;
  // a path counts its NUL. With 17 characters both forms add 18 bytes to the offset.
  socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + offset + n + (abstractName ? 0 : 1));
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), len) == 0;
  close(fd);
  return ok;
}

// A display whose socket answers may still refuse us (no key to it in the
// user's XAUTHORITY, say), which would make Qt abort as well: the X library Qt
// connects with is asked first, when it can be found.
bool xServerTakesUs(const char* display) {
  void* lib = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
  // Without the library, or one of its functions below, nothing can be asked, and the answer is
  // yes: Qt then finds out itself.
  if (!lib) return true;
  auto connect = reinterpret_cast<void* (*)(const char*, int*)>(dlsym(lib, "xcb_connect"));
  auto hasError = reinterpret_cast<int (*)(void*)>(dlsym(lib, "xcb_connection_has_error"));
  auto disconnect = reinterpret_cast<void (*)(void*)>(dlsym(lib, "xcb_disconnect"));
  if (!connect || !hasError || !disconnect) return true;
  // A server that hangs up on us must not end the program with SIGPIPE.
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  // Signal handling belongs to the whole process, so the old action is saved here and put back
  // before returning.
  sigaction(SIGPIPE, &ignore, &old);
  // A bare server (a test's) resets as its last client leaves, dropping a
  // connection it had just taken: asked again, it answers.
  bool takes = false;
  // Three tries with 100 ms between them, so a refusing server costs about 0.2 s of waiting.
  for (int attempt = 0; attempt < 3 && !takes; ++attempt) {
    if (attempt > 0) usleep(100000);
    void* c = connect(display, nullptr);
    takes = c && hasError(c) == 0;
    if (takes) {
      // Held for the program's run: leaving now would reset such a server just
      // as Qt connects.
      static void* held = c;
      (void)held;
    } else {
      disconnect(c);  // a failed connection too
    }
  }
  sigaction(SIGPIPE, &old, nullptr);
  return takes;
}

// A display set but gone (a closed desktop session, say) would make Qt abort:
// a local X display must answer on its socket and take us. Remote displays are
// left to Qt.
bool displayAnswers() {
  // A Wayland display is taken at its word; only local X displays are probed.
  const char* w = std::getenv("WAYLAND_DISPLAY");
  if (w && *w) return true;
  const char* d = std::getenv("DISPLAY");
  if (!d || !*d) return false;
  String s(d);
  if (s[0] != ':') return true;
  // Cuts the screen number off: ":0.1" gives "0" and ":10" gives "10".
  String number = s.substr(1, s.find('.') == String::npos ? String::npos : s.find('.') - 1);
  String path = "/tmp/.X11-unix/X" + number;
  // The socket is tried under its abstract name, then as a file, and only when one answers is the
  // X library asked.
  return (unixSocketAnswers(path, true) || unixSocketAnswers(path, false)) && xServerTakesUs(d);
}

// The first setting that decides wins: VELTRANE_BACKEND with a known value, then VELTRANE_HEADLESS
// with any value at all, then Qt's offscreen platform, and last whether a display answers.
bool chooseHeadless() {
  const char* b = std::getenv("VELTRANE_BACKEND");
  if (b && String(b) == "qt") return false;
  if (b && String(b) == "headless") return true;
  if (std::getenv("VELTRANE_HEADLESS")) return true;
  const char* qpa = std::getenv("QT_QPA_PLATFORM");
  if (qpa && String(qpa) == "offscreen") return true;
  // Probed once, since it opens connections and may wait; the variables above are read on every
  // call.
  static const bool answers = displayAnswers();
  return !answers;
}
}  // namespace

// Chosen on the first call and kept for the whole run, so the environment must be set up before
// anything asks for the backend.
Backend& winpriv::backend() {
  static Backend* b = chooseHeadless() ? makeHeadlessBackend() : makeQtBackend();
  return *b;
}

std::string winpriv::runtimeDirectory(const std::string& base) {
  const uid_t me = geteuid();
  std::string dir = base + "/veltrane-runtime-" + std::to_string(me);
  if (mkdir(dir.c_str(), 0700) == 0) return dir;
  struct stat st;
  // lstat does not follow links, so a link under this name fails the folder test. errno is tested
  // first because the later calls may change it.
  if (errno == EEXIST && lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == me &&
      ((st.st_mode & 07777) == 0700 || chmod(dir.c_str(), 0700) == 0))
    return dir;
  // Another user's folder, or a link, under our name: one of our own instead.
  std::string fresh = base + "/veltrane-runtime-XXXXXX";
  // mkdtemp writes the name it chose into fresh and creates the folder with mode 0700.
  return mkdtemp(fresh.data()) ? fresh : std::string();
}

// Does nothing once an application object exists. The environment is prepared first because Qt
// reads it while QApplication is being constructed.
void winpriv::ensureQt() {
  if (QCoreApplication::instance()) return;
  if (chooseHeadless() && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (const char* r = std::getenv("XDG_RUNTIME_DIR"); !r || !*r) {
    const char* t = std::getenv("TMPDIR");
    std::string dir = runtimeDirectory(t && *t ? t : "/tmp");
    // Overwrites, because the variable may be set but empty, which the test above treats as
    // missing.
    if (!dir.empty()) setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  }
  // The desktop names our windows' class (WM_CLASS) after the program.
  static std::string program = [] {
    char buf[4096];
    // readlink adds no closing NUL, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string path = n > 0 ? std::string(buf, size_t(n)) : std::string("veltrane");
    return path.substr(path.find_last_of('/') + 1);
  }();
  // QApplication keeps references to argc and argv, so both must live as long as it does. The
  // object is never deleted; Qt's instance() finds it.
  static int argc = 1;
  static char* argv[] = {program.data(), nullptr};
  new QApplication(argc, argv);
}

String GetWindowBackendName() { return backend().name(); }

// Works for child windows too: the part is cut out of the top-level's image at the window's origin
// in it.
BOOL SaveWindowToPng(HWND hwnd, LPCSTR fileName) {
  TRect r;
  TPoint o;
  if (!fileName || !GetWindowRect(hwnd, &r)) return false;
  QImage* img = topImage(hwnd, &o);
  if (!img) return false;
  QImage part = img->copy(o.X, o.Y, r.Width(), r.Height());
  return part.save(QString::fromStdString(AnsiToUtf8(fileName)), "PNG");
}

BOOL SaveScreenToPng(LPCSTR fileName) {
  if (!fileName) return false;
  ensureQt();
  TPoint s = backend().screen();
  QImage screen(s.X, s.Y, QImage::Format_RGB32);
  COLORREF d = GetSysColor(COLOR_DESKTOP);
  screen.fill(QColor(GetRValue(d), GetGValue(d), GetBValue(d)));
  QPainter p(&screen);
  auto surfaces = screenSurfaces();
  // The list runs from the topmost window down, so it is painted backwards for upper windows to
  // cover lower ones.
  for (auto it = surfaces.rbegin(); it != surfaces.rend(); ++it) {
    p.setClipRegion(*it->clip);
    // The offset is negated because ox, oy say where the screen's origin lies in the image: a
    // window at 100, 50 has ox = -100, oy = -50 and is drawn at 100, 50.
    p.drawImage(-it->ox, -it->oy, *it->image);
  }
  // The painter must let go of the image before it is saved.
  p.end();
  return screen.save(QString::fromStdString(AnsiToUtf8(fileName)), "PNG");
}

// gcc names an AddressSanitizer build by a macro, clang (the fuzz build) by a feature.
#if defined(__SANITIZE_ADDRESS__)
#define VELTRANE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test sits in an #if of its own because a preprocessor without __has_feature could
// not parse it, even behind defined() on the same line.
#define VELTRANE_ASAN 1
#endif
#endif
#if defined(VELTRANE_ASAN)
// The font configuration and bus libraries keep caches they never free, and Qt
// keeps a few bytes of its start-up for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
  // One "leak:" pattern a line; a leak is left out when a function, file or library in its stack
  // matches.
  return "leak:libfontconfig\nleak:libdbus\nleak:QApplicationPrivate::initialize\nleak:QColormap::initialize\n";
}
// They are known: a program's end lists them only when asked (LSAN_OPTIONS), so
// that a run's output holds what it printed itself and the leaks found.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
