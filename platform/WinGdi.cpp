// GDI over QImage and QPainter: device contexts, objects, drawing, text, regions.
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QRegion>
#include <QSet>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <list>
#include <unordered_map>
#include <unordered_set>

#include "platform/WinApi.h"
#include "platform/WinPrivate.h"

using namespace winpriv;

namespace {

// ---------------------------------------------------------------- objects

struct GdiObj {
  explicit GdiObj(DWORD t) : type(t) {}
  virtual ~GdiObj() = default;
  DWORD type;
  bool stock = false;
  int selected = 0;        // number of DCs holding it
  // Set by DeleteObject when a DC still holds the object. selectInto then destroys it as soon as
  // the count in selected falls to zero.
  bool deletePending = false;
};

struct PenObj : GdiObj {
  PenObj() : GdiObj(OBJ_PEN) {}
  LOGPEN lp;
  // The full style word from the caller. lopnStyle keeps just the bits under PS_STYLE_MASK, so the
  // end cap and join bits survive here, where setPen reads them for pens wider than one unit.
  DWORD extStyle = 0;
  // Marks the stock DC_PEN, whose colour is read from the DC's dcPen when drawing instead of from
  // lp.
  bool dcPen = false;
};

struct BrushObj : GdiObj {
  BrushObj() : GdiObj(OBJ_BRUSH) {}
  LOGBRUSH lb;
  QImage pattern;          // BS_PATTERN
  // The pattern was copied from a monochrome bitmap, so its black and white stand for the DC's
  // text and background colours, put in by colourisedPattern at each use.
  bool monoPattern = false;
  int sysColor = -1;       // follows the system palette
  bool dcBrush = false;
};

struct FontInfo {
  // No QRawFont kept here: Qt may clear its font cache while a raw font still holds an
  // engine, and drawing with that engine later crashes. Drawing asks for a fresh one.
  QFont font;
  int ascent = 0, descent = 0, internalLeading = 0, externalLeading = 0;
  int aveWidth = 0, maxWidth = 0;
  // Advances and glyph numbers are indexed by the character's byte value. fontInfo fills them
  // once, so measuring text afterwards is a table lookup with no call into Qt.
  int widths[256] = {};
  quint32 glyphs[256] = {};
  bool fixedMetrics = false;  // the test face: every character a box of one cell
};

struct FontObj : GdiObj {
  FontObj() : GdiObj(OBJ_FONT) {}
  LOGFONT lf;
  std::shared_ptr<FontInfo> info;  // as measured for every font of the same key
  // Equal logical fonts share one object: each CreateFontIndirect adds a
  // reference, each DeleteObject takes one.
  int refs = 1;
  // The fontCache key. It stays empty for stock fonts, which makeStock builds directly, and an
  // empty key keeps a font out of the shared measurements as well.
  std::string key;
};

struct BitmapObj : GdiObj {
  BitmapObj() : GdiObj(OBJ_BITMAP) {}
  QImage img;
  bool mono = false;
  TSize dimension;
};

struct RegionObj : GdiObj {
  RegionObj() : GdiObj(OBJ_REGION) {}
  QRegion rgn;
};

// Guards the object set, the DC set, the font cache, the delete notifications and the shared font
// measurements. It has to be recursive: CreateFontIndirect, for one, holds it while calling track,
// which locks it again.
std::recursive_mutex gdiMutex;
// The set of live objects. A handle is simply the object's address, and obj looks the address up
// here before touching what it points to, so a handle already deleted gives null instead of a read
// of freed memory.
std::unordered_set<GdiObj*>& objects() {
  static std::unordered_set<GdiObj*> s;
  return s;
}

// Live fonts by fontKey, without owning them: CreateFontIndirect adds an entry and destroyObj
// takes it out before the font is freed.
std::unordered_map<std::string, FontObj*>& fontCache() {
  static std::unordered_map<std::string, FontObj*> m;
  return m;
}

// One callback for the end of one object, identified by the pair of object and holder.
// AddDeleteNotify replaces the entry of an equal pair, and the holder is compared as an address
// but not followed.
struct DeleteNotify {
  HGDIOBJ object;
  const void* holder;
  std::function<void(HGDIOBJ)> proc;
};
std::vector<DeleteNotify>& deleteNotifies() {
  static std::vector<DeleteNotify> v;
  return v;
}

// Registers a new object and hands it back. Until this is done obj does not recognise the handle,
// so each creating function must pass its object through here before returning it.
template <class T>
T* track(T* o) {
  std::lock_guard lock(gdiMutex);
  objects().insert(o);
  return o;
}

GdiObj* obj(HGDIOBJ h) {
  if (!h) return nullptr;
  std::lock_guard lock(gdiMutex);
  auto* o = static_cast<GdiObj*>(h);
  return objects().count(o) ? o : nullptr;
}
// The cast rests on the type tag, which each struct's constructor sets to its own value. A dead
// handle, a null one or an object of another type all give null, so callers need a single test.
template <class T>
T* objAs(HGDIOBJ h, DWORD type) {
  GdiObj* o = obj(h);
  return o && o->type == type ? static_cast<T*>(o) : nullptr;
}
PenObj* penOf(HGDIOBJ h) { return objAs<PenObj>(h, OBJ_PEN); }
BrushObj* brushOf(HGDIOBJ h) { return objAs<BrushObj>(h, OBJ_BRUSH); }
FontObj* fontOf(HGDIOBJ h) { return objAs<FontObj>(h, OBJ_FONT); }
BitmapObj* bitmapOf(HGDIOBJ h) { return objAs<BitmapObj>(h, OBJ_BITMAP); }
RegionObj* regionObj(HGDIOBJ h) { return objAs<RegionObj>(h, OBJ_REGION); }

// The callbacks are moved out of the list first and run after this function has let go of its
// lock, so a callback may add or remove notifications without upsetting the loop. Only then does
// the object leave the registry and get freed.
void destroyObj(GdiObj* o) {
  // Holders hear of it while the handle is still valid, and never again.
  std::vector<std::function<void(HGDIOBJ)>> told;
  {
    std::lock_guard lock(gdiMutex);
    auto& v = deleteNotifies();
    for (auto it = v.begin(); it != v.end();)
      if (it->object == o) {
        told.push_back(std::move(it->proc));
        it = v.erase(it);
      } else {
        ++it;
      }
  }
  for (auto& proc : told) proc(o);
  {
    std::lock_guard lock(gdiMutex);
    objects().erase(o);
    if (o->type == OBJ_FONT) {
      auto* f = static_cast<FontObj*>(o);
      auto it = fontCache().find(f->key);
      // The entry is removed only if it still points to this very font. A stock font has an empty
      // key and normally finds nothing here.
      if (it != fontCache().end() && it->second == f) fontCache().erase(it);
    }
  }
  delete o;
}

QRgb toQRgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }
COLORREF fromQRgb(QRgb c) { return RGB(qRed(c), qGreen(c), qBlue(c)); }
// Palette-relative and system-colour forms of a colour reduce to plain RGB.
COLORREF plain(COLORREF c) { return c & 0x00FFFFFF; }

// ---------------------------------------------------------------- stock objects

HGDIOBJ stockObjects[20] = {};
HGDIOBJ sysBrushes[COLOR_ENDCOLORS + 1] = {};

// A face name longer than the field is cut to LF_FACESIZE - 1 characters, and snprintf ends it
// with a zero in either case.
LOGFONT makeLogFont(int height, int weight, const char* face) {
  LOGFONT lf;
  lf.lfHeight = height;
  lf.lfWeight = weight;
  std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", face);
  return lf;
}

// Builds the stock objects and system colour brushes on the first call. newDC, GetStockObject and
// GetSysColorBrush each call it before reading the tables, so none of them depends on start-up
// order.
void makeStock() {
  static bool done = false;
  if (done) return;
  done = true;
  auto brush = [](COLORREF c, UINT style = BS_SOLID) {
    auto* b = track(new BrushObj);
    b->lb.lbStyle = style;
    b->lb.lbColor = c;
    b->stock = true;
    return (HGDIOBJ)b;
  };
  auto pen = [](int style, COLORREF c) {
    auto* p = track(new PenObj);
    p->lp.lopnStyle = style;
    p->lp.lopnColor = c;
    p->stock = true;
    return (HGDIOBJ)p;
  };
  auto font = [](LOGFONT lf) {
    auto* f = track(new FontObj);
    f->lf = lf;
    f->stock = true;
    return (HGDIOBJ)f;
  };
  stockObjects[WHITE_BRUSH] = brush(RGB(255, 255, 255));
  stockObjects[LTGRAY_BRUSH] = brush(RGB(192, 192, 192));
  stockObjects[GRAY_BRUSH] = brush(RGB(128, 128, 128));
  stockObjects[DKGRAY_BRUSH] = brush(RGB(64, 64, 64));
  stockObjects[BLACK_BRUSH] = brush(RGB(0, 0, 0));
  stockObjects[NULL_BRUSH] = brush(0, BS_NULL);
  stockObjects[WHITE_PEN] = pen(PS_SOLID, RGB(255, 255, 255));
  stockObjects[BLACK_PEN] = pen(PS_SOLID, RGB(0, 0, 0));
  stockObjects[NULL_PEN] = pen(PS_NULL, 0);
  stockObjects[OEM_FIXED_FONT] = font(makeLogFont(-13, FW_NORMAL, "Courier New"));
  stockObjects[ANSI_FIXED_FONT] = font(makeLogFont(-13, FW_NORMAL, "Courier New"));
  stockObjects[ANSI_VAR_FONT] = font(makeLogFont(-11, FW_NORMAL, "MS Sans Serif"));
  stockObjects[SYSTEM_FONT] = font(makeLogFont(-13, FW_BOLD, "System"));
  stockObjects[DEVICE_DEFAULT_FONT] = font(makeLogFont(-13, FW_BOLD, "System"));
  stockObjects[SYSTEM_FIXED_FONT] = font(makeLogFont(-13, FW_NORMAL, "Courier New"));
  stockObjects[DEFAULT_GUI_FONT] = font(makeLogFont(-11, FW_NORMAL, "MS Sans Serif"));
  auto* dcb = static_cast<BrushObj*>(brush(RGB(255, 255, 255)));
  // The white given at creation is not what gets painted: with this flag brushColor takes the DC's
  // own dcBrush, so the one shared brush can show a different colour in each DC.
  dcb->dcBrush = true;
  stockObjects[DC_BRUSH] = dcb;
  auto* dcp = static_cast<PenObj*>(pen(PS_SOLID, 0));
  dcp->dcPen = true;
  stockObjects[DC_PEN] = dcp;
  for (int i = 0; i <= COLOR_ENDCOLORS; ++i) {
    auto* b = static_cast<BrushObj*>(brush(0));
    // The index is stored, not the colour. brushColor and GetObject ask GetSysColor at each use,
    // so a brush handle handed out earlier follows a change of the system palette.
    b->sysColor = i;
    sysBrushes[i] = b;
  }
}

// ---------------------------------------------------------------- device contexts

enum DCKind { dkWindow, dkScreen, dkMemory, dkRecording };

// All that SaveDC and RestoreDC carry over, kept in one struct so that saving is a copy. The four
// object handles are counted in GdiObj::selected, so a copy that is kept needs its own counts,
// which SaveDC adds.
struct DCState {
  HGDIOBJ pen = nullptr, brush = nullptr, font = nullptr, bitmap = nullptr;
  COLORREF text = 0, bk = RGB(255, 255, 255);
  int bkMode = OPAQUE, rop2 = R2_COPYPEN, mapMode = MM_TEXT, polyFill = ALTERNATE;
  int stretchMode = BLACKONWHITE;
  TPoint vpOrg, winOrg;
  TSize vpExt{1, 1}, winExt{1, 1};
  TPoint brushOrg;
  UINT textAlign = TA_LEFT | TA_TOP;
  int charExtra = 0, breakExtra = 0, breakCount = 0;
  TPoint cur;
  // No value means unclipped, while an empty region means that nothing may be drawn; the two must
  // not be confused. Being in device coordinates, the clip stays put when the mapping changes
  // later.
  std::optional<QRegion> clip;  // device coordinates
  COLORREF dcBrush = RGB(255, 255, 255), dcPen = 0;
};

struct DCObj {
  DCKind kind = dkMemory;
  HWND hwnd = nullptr;
  bool client = true;
  std::optional<QRegion> sysClip;  // paint clip (device coordinates)
  DCState st;
  std::vector<DCState> saved;
  std::vector<String> log;
  HDC target = nullptr;  // recording: where the drawing goes as well
  winpriv::GdiCallHook hook;        // recording: told of every call
  std::optional<QRect> extent;      // recording without a target: the device area
  winpriv::DeviceCapsFn caps;       // another device's capabilities (printer pages)
  // Cached window surface.
  unsigned gen = ~0u;
  Surface surf;
  bool surfOk = false;
};

std::unordered_set<DCObj*>& dcs() {
  static std::unordered_set<DCObj*> s;
  return s;
}
// The handle is compared with the known DCs as a plain address before anything is read through it,
// so null, a deleted DC or a handle of another kind gives null.
DCObj* dcOf(HDC h) {
  std::lock_guard lock(gdiMutex);
  auto* d = reinterpret_cast<DCObj*>(h);
  return dcs().count(d) ? d : nullptr;
}

// The one place where selection counts move with a slot. Putting the same object back must do
// nothing: releasing it first could drop the count to zero and destroy an object marked
// deletePending that is about to be selected again. A null o just empties the slot.
void selectInto(DCObj* d, HGDIOBJ& slot, HGDIOBJ o) {
  if (slot == o) return;
  if (GdiObj* old = obj(slot)) {
    if (--old->selected <= 0 && old->deletePending) destroyObj(old);
  }
  slot = o;
  if (GdiObj* n = obj(o)) n->selected++;
}

// Starts each DC with the stock black pen, white brush and system font selected, so drawing code
// finds an object in those slots. The bitmap slot stays null; CreateCompatibleDC fills it for
// memory DCs.
HDC newDC(DCKind kind) {
  makeStock();
  auto* d = new DCObj;
  d->kind = kind;
  selectInto(d, d->st.pen, stockObjects[BLACK_PEN]);
  selectInto(d, d->st.brush, stockObjects[WHITE_BRUSH]);
  selectInto(d, d->st.font, stockObjects[SYSTEM_FONT]);
  {
    std::lock_guard lock(gdiMutex);
    dcs().insert(d);
  }
  return reinterpret_cast<HDC>(d);
}

// Empties the four slots through selectInto, so an object whose deletion was waiting for this DC
// is destroyed here.
void releaseState(DCObj* d, DCState& s) {
  selectInto(d, s.pen, nullptr);
  selectInto(d, s.brush, nullptr);
  selectInto(d, s.font, nullptr);
  selectInto(d, s.bitmap, nullptr);
}

// Saved states hold selection counts of their own. Skipping them would leave their objects counted
// as selected for good, and a deletePending object among them would never be freed.
void freeDC(DCObj* d) {
  for (auto& s : d->saved) releaseState(d, s);
  releaseState(d, d->st);
  {
    std::lock_guard lock(gdiMutex);
    dcs().erase(d);
  }
  delete d;
}

// ---------------------------------------------------------------- recording

String fmtColor(COLORREF c) {
  char b[16];
  std::snprintf(b, sizeof b, "#%06X", unsigned(c & 0xFFFFFF));
  return b;
}

// A call that describes an object in Extra checks for a recording DC first: the description is
// built before the call, and a screen canvas selects a font for every text it measures.
void rec(DCObj* d, const char* name, std::initializer_list<long long> args, const String& extra = String(),
         HDC source = nullptr) {
  // For any other kind of DC the call ends here, so drawing functions can call rec without a test.
  // A recorded line reads like a call: LineTo to 10, 20 gives "LineTo(10,20)", and extra text
  // follows the numbers after a comma.
  if (d->kind != dkRecording) return;
  // The hook runs before the line is added to the log and before the caller has changed the DC's
  // state, so a hook that reads the DC still sees the old colour or position.
  if (d->hook) d->hook(reinterpret_cast<HDC>(d), winpriv::GdiCall{name, std::vector<long long>(args), extra, source});
  String s = name;
  s += '(';
  bool first = true;
  for (long long a : args) {
    if (!first) s += ',';
    s += std::to_string(a);
    first = false;
  }
  if (!extra.empty()) {
    if (!first) s += ',';
    s += extra;
  }
  s += ')';
  d->log.push_back(std::move(s));
}

// Gives a short text for the recording, tried type by type. A system colour brush is written with
// the colour it has at that moment, and a handle of no known type, null included, as a question
// mark.
String describeObj(HGDIOBJ h) {
  if (auto* p = penOf(h)) return "Pen:" + std::to_string(p->lp.lopnStyle) + ":" + std::to_string(p->lp.lopnWidth.X) + ":" + fmtColor(p->lp.lopnColor);
  if (auto* b = brushOf(h)) {
    if (b->lb.lbStyle == BS_NULL) return "Brush:null";
    if (b->lb.lbStyle == BS_PATTERN) return "Brush:pattern";
    return "Brush:" + fmtColor(b->sysColor >= 0 ? GetSysColor(b->sysColor) : b->lb.lbColor);
  }
  if (auto* f = fontOf(h)) return String("Font:") + f->lf.lfFaceName + ":" + std::to_string(f->lf.lfHeight) + ":" + std::to_string(f->lf.lfWeight);
  if (bitmapOf(h)) return "Bitmap";
  return "?";
}

// ---------------------------------------------------------------- surfaces

bool resolveSurfaces(DCObj* d, std::vector<Surface>& out);

// Lists the images a DC draws on, each with the offset (ox, oy) that turns device coordinates into
// image pixels. False means that there is nothing to draw on: a window without a surface, a memory
// DC without a bitmap, or a recording without a target.
bool resolveSurfaces(DCObj* d, std::vector<Surface>& out) {
  switch (d->kind) {
    case dkWindow: {
      unsigned g = layoutGeneration();
      // A window's surface is asked for again only when the layout generation has changed since
      // the last time. A failed lookup is remembered too, so a window without a surface is not
      // queried on each call.
      if (d->gen != g) {
        d->surfOk = windowSurface(d->hwnd, d->client, d->surf);
        d->gen = g;
      }
      if (!d->surfOk) return false;
      out.push_back(d->surf);
      return true;
    }
    case dkScreen: {
      out = screenSurfaces();
      return true;
    }
    case dkMemory: {
      BitmapObj* b = bitmapOf(d->st.bitmap);
      if (!b || b->img.isNull()) return false;
      Surface s;
      s.image = &b->img;
      s.monochrome = b->mono;
      out.push_back(s);
      return true;
    }
    case dkRecording: {
      // A recording DC draws through to its target by taking over the target's surfaces. The
      // target is looked up by handle each time, so once it has been deleted the recording goes on
      // without drawing.
      DCObj* t = dcOf(d->target);
      if (!t) return false;
      std::vector<Surface> ts;
      if (!resolveSurfaces(t, ts)) return false;
      // The target's own clip and mapping still apply to what lands on it.
      for (auto& s : ts) {
        // A surface without a clip is limited by its image, expressed in device coordinates: with
        // ox 100 and a width of 300, device x runs from -100 to 199.
        QRegion c = s.clip ? *s.clip : QRegion(QRect(-s.ox, -s.oy, s.image->width(), s.image->height()));
        if (t->st.clip) c &= *t->st.clip;
        if (t->sysClip) c &= *t->sysClip;
        s.clip = std::make_shared<QRegion>(c);
        out.push_back(s);
      }
      return true;
    }
  }
  return false;
}

// The region a DC may draw on in a surface, in device coordinates.
QRegion deviceClip(DCObj* d, const Surface& s) {
  // Three limits meet here: the surface's own clip or image, the paint clip given when the DC was
  // made, and the clip chosen by the program. An absent limit does not restrict anything.
  QRegion c = s.clip ? *s.clip : QRegion(QRect(-s.ox, -s.oy, s.image->width(), s.image->height()));
  if (d->sysClip) c &= *d->sysClip;
  if (d->st.clip) c &= *d->st.clip;
  return c;
}

// Maps a point as (p - winOrg) * vpExt / winExt + vpOrg. In MM_TEXT, or when a window extent is
// zero, the scale stays 1, which also avoids dividing by zero.
QTransform logicalToDevice(const DCState& st) {
  QTransform t;
  double sx = 1, sy = 1;
  if (st.mapMode != MM_TEXT && st.winExt.cx && st.winExt.cy) {
    sx = double(st.vpExt.cx) / st.winExt.cx;
    sy = double(st.vpExt.cy) / st.winExt.cy;
  }
  // QTransform applies the operation added last to the point first, so these calls stand in
  // reverse: the window origin is taken off, then the scale applied, then the viewport origin
  // added.
  t.translate(st.vpOrg.X, st.vpOrg.Y);
  t.scale(sx, sy);
  t.translate(-st.winOrg.X, -st.winOrg.Y);
  return t;
}

// Device coordinates far beyond any device (a metafile's mapping of huge
// logical numbers) stop at a bound rather than wrap.
int deviceCoord(double v) {
  // The bound is 2^26, so the difference of two such coordinates, or their sum with an ordinary
  // offset, still fits an int.
  constexpr double bound = double(1 << 26);
  return int(std::lround(std::clamp(v, -bound, bound)));
}

// MM_TEXT needs only the two origins, so it skips the matrix. The sums are done in double, because
// adding ints near the limit could overflow before deviceCoord holds the result.
QPoint lpToDp(DCObj* d, int x, int y) {
  if (d->st.mapMode == MM_TEXT)
    return QPoint(deviceCoord(double(x) - d->st.winOrg.X + d->st.vpOrg.X),
                  deviceCoord(double(y) - d->st.winOrg.Y + d->st.vpOrg.Y));
  QPointF p = logicalToDevice(d->st).map(QPointF(x, y));
  return QPoint(deviceCoord(p.x()), deviceCoord(p.y()));
}

// Maps both corners and puts them in order, since a mapping with a flipped axis swaps top and
// bottom. GDI's right and bottom edges are exclusive and QRect's inclusive, hence the -1: 0 to 10
// becomes pixels 0 to 9, and an empty rectangle stays empty.
QRect devRect(DCObj* d, int l, int t, int r, int b) {
  QPoint a = lpToDp(d, l, t), c = lpToDp(d, r, b);
  return QRect(QPoint(std::min(a.x(), c.x()), std::min(a.y(), c.y())),
               QPoint(std::max(a.x(), c.x()) - 1, std::max(a.y(), c.y()) - 1));
}

// Forces the touched pixels back to pure black or white, split at grey level 128. Monochrome
// bitmaps are stored as 32-bit images, so a drawing in colour would otherwise leave other values
// in them.
void threshold(QImage& img, const QRect& r) {
  QRect rr = r.intersected(img.rect());
  for (int y = rr.top(); y <= rr.bottom(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = rr.left(); x <= rr.right(); ++x) line[x] = qGray(line[x]) >= 128 ? 0xFFFFFFFF : 0xFF000000;
  }
}

// To be called after pixels have been written. The monochrome step comes first, so whoever is told
// by surfaceChanged finds the final pixels; the rectangle is in image coordinates.
void changed(const Surface& s, const QRect& imgRect) {
  if (s.monochrome) threshold(*s.image, imgRect);
  if (s.top) surfaceChanged(s.top, imgRect);
}

// Runs f with a painter set up for each surface: clip and logical mapping.
template <class F>
void withPainter(DCObj* d, F&& f) {
  std::vector<Surface> ss;
  // With no surface f never runs. Drawing functions rely on that: a pure recording DC has logged
  // the call by then and simply paints nothing.
  if (!resolveSurfaces(d, ss)) return;
  for (auto& s : ss) {
    QRegion clip = deviceClip(d, s);
    if (clip.isEmpty()) continue;
    QRegion imgClip = clip.translated(s.ox, s.oy) & QRegion(s.image->rect());
    if (imgClip.isEmpty()) continue;
    QPainter p(s.image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    // The clip is set before the transform, while painter coordinates are still image pixels.
    // After setTransform the same region would be read as logical coordinates and land in the
    // wrong place.
    p.setClipRegion(imgClip);
    QTransform t = logicalToDevice(d->st);
    // The surface offset goes after the logical mapping, so f can draw in the program's logical
    // coordinates whatever surface it is on.
    t *= QTransform::fromTranslate(s.ox, s.oy);
    p.setTransform(t);
    f(p, s);
    // The painter must be finished first, because changed may rewrite the same image through
    // threshold.
    p.end();
    changed(s, imgClip.boundingRect());
  }
}

// Fills a rectangle of a 32-bit image: row(line, y) writes the first `period` rows, from the rectangle's left
// edge; each later row repeats the one `period` rows above it, and is copied from there whole.
template <class Row>
void fillRows(QImage& img, const QRect& r, int period, Row&& row) {
  // The repeated rows are copied only across the rectangle's width, so pixels to its left and
  // right are not touched.
  const size_t bytes = size_t(r.width()) * sizeof(QRgb);
  for (int y = r.top(); y <= r.bottom(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y)) + r.left();
    // Row y - period has been written by then, since rows go from top to bottom. With period 8,
    // the ninth row copies the first, the tenth the second; a solid colour uses period 1.
    if (y - r.top() < period) row(line, y);
    else std::memcpy(line, reinterpret_cast<const QRgb*>(img.constScanLine(y - period)) + r.left(), bytes);
  }
}

// Pixel work: f(image, imageRectToTouch, surface) for every clip rectangle.
template <class F>
void forEachPixelRect(DCObj* d, const QRect& dev, F&& f) {
  std::vector<Surface> ss;
  if (!resolveSurfaces(d, ss)) return;
  for (auto& s : ss) {
    QRegion clip = deviceClip(d, s) & QRegion(dev);
    if (clip.isEmpty()) continue;
    QRegion imgClip = clip.translated(s.ox, s.oy) & QRegion(s.image->rect());
    if (imgClip.isEmpty()) continue;
    // A complex clip gives several calls of f, one for each rectangle, with r in image
    // coordinates. f must therefore work out any pattern or source position from the surface
    // offset and not from r's corner, or the pieces would not line up.
    for (const QRect& r : imgClip) f(*s.image, r, s);
    // Reported once with the box around all pieces, which may include pixels that were not
    // touched.
    changed(s, imgClip.boundingRect());
  }
}

// The pen or brush is the source and the surface the destination. R2_COPYPEN falls to the default,
// a plain copy. R2_NOP has no case of its own: LineTo, Polyline and figure test for it before they
// paint.
QPainter::CompositionMode compositionFor(int rop2) {
  switch (rop2) {
    case R2_NOTMERGEPEN: return QPainter::RasterOp_NotSourceAndNotDestination;
    case R2_MASKNOTPEN: return QPainter::RasterOp_NotSourceAndDestination;
    case R2_NOTCOPYPEN: return QPainter::RasterOp_NotSource;
    case R2_MASKPENNOT: return QPainter::RasterOp_SourceAndNotDestination;
    case R2_NOT: return QPainter::RasterOp_NotDestination;
    case R2_XORPEN: return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTMASKPEN: return QPainter::RasterOp_NotSourceOrNotDestination;
    case R2_MASKPEN: return QPainter::RasterOp_SourceAndDestination;
    case R2_NOTXORPEN: return QPainter::RasterOp_NotSourceXorDestination;
    case R2_MERGENOTPEN: return QPainter::RasterOp_NotSourceOrDestination;
    case R2_MERGEPENNOT: return QPainter::RasterOp_SourceOrNotDestination;
    case R2_MERGEPEN: return QPainter::RasterOp_SourceOrDestination;
    case R2_BLACK: return QPainter::RasterOp_ClearDestination;
    case R2_WHITE: return QPainter::RasterOp_SetDestination;
    default: return QPainter::CompositionMode_Source;
  }
}

COLORREF brushColor(DCObj* d, BrushObj* b) {
  if (b->dcBrush) return d->st.dcBrush;
  if (b->sysColor >= 0) return GetSysColor(b->sysColor);
  return plain(b->lb.lbColor);
}

// In a monochrome pattern black becomes the text colour and white the background colour, the same
// rule sourceImage follows. The work is done on a copy, so the brush can be used again under other
// colours.
QImage colourisedPattern(DCObj* d, BrushObj* b) {
  if (!b->monoPattern) return b->pattern;
  QImage img = b->pattern.copy();
  QRgb fg = toQRgb(d->st.text), bg = toQRgb(d->st.bk);
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) line[x] = (line[x] & 0xFFFFFF) ? bg : fg;
  }
  return img;
}

// A hatch pattern as an 8x8 mono image (1 = hatch line).
QImage hatchImage(int hatch) {
  QImage img(8, 8, QImage::Format_RGB32);
  img.fill(0xFF000000);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      bool on = false;
      switch (hatch) {
        case HS_HORIZONTAL: on = y == 4; break;
        case HS_VERTICAL: on = x == 4; break;
        case HS_FDIAGONAL: on = x == y; break;
        case HS_BDIAGONAL: on = x == 7 - y; break;
        case HS_CROSS: on = x == 4 || y == 4; break;
        case HS_DIAGCROSS: on = x == y || x == 7 - y; break;
      }
      if (on) img.setPixel(x, y, 0xFFFFFFFF);
    }
  return img;
}

// The brush's colour at a device pixel; nullopt for a hollow brush.
struct PatternSource {
  bool hollow = false;
  bool solid = true;
  QRgb color = 0;
  QImage img;
  int ox = 0, oy = 0;
  QRgb at(int x, int y) const {
    if (solid) return color;
    int w = img.width(), h = img.height();
    // The remainder is taken twice because C++ keeps the sign of the dividend: for x - ox = -3 and
    // a width of 8, -3 % 8 is -3, adding 8 gives 5, and the last % leaves it at 5. Pixels left of
    // or above the origin thus continue the pattern without a seam.
    int px = ((x - ox) % w + w) % w, py = ((y - oy) % h + h) % h;
    return reinterpret_cast<const QRgb*>(img.constScanLine(py))[px];
  }
};

// Reduces any brush to something that can be asked for a colour at a device pixel. A null or dead
// handle counts as hollow, like BS_NULL. The colours are fixed at the time of the call, from the
// DC's present state.
PatternSource patternOf(DCObj* d, HGDIOBJ hb) {
  PatternSource ps;
  BrushObj* b = brushOf(hb);
  if (!b || b->lb.lbStyle == BS_NULL) {
    ps.hollow = true;
    return ps;
  }
  ps.ox = d->st.brushOrg.X;
  ps.oy = d->st.brushOrg.Y;
  if (b->lb.lbStyle == BS_PATTERN && !b->pattern.isNull()) {
    ps.solid = false;
    ps.img = colourisedPattern(d, b);
  } else if (b->lb.lbStyle == BS_HATCHED) {
    ps.solid = false;
    QImage m = hatchImage(int(b->lb.lbHatch));
    // Hatch lines take the brush colour and the gaps the DC's background colour, so a hatch made
    // here is opaque.
    QRgb fg = toQRgb(brushColor(d, b)), bg = toQRgb(d->st.bk);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) m.setPixel(x, y, (m.pixel(x, y) & 0xFFFFFF) ? fg : bg);
    ps.img = m;
  } else {
    ps.color = toQRgb(brushColor(d, b));
  }
  return ps;
}

// The QPainter counterpart of patternOf. Solid brushes leave early as a plain colour; the others
// become an image texture placed at the brush origin, with the surface offset added because
// textures are laid out in image pixels.
QBrush qbrushOf(DCObj* d, HGDIOBJ hb, const Surface& s) {
  BrushObj* b = brushOf(hb);
  if (!b || b->lb.lbStyle == BS_NULL) return Qt::NoBrush;
  if (b->lb.lbStyle == BS_SOLID) return QBrush(QColor(toQRgb(brushColor(d, b))));
  PatternSource ps = patternOf(d, hb);
  QBrush br(ps.img);
  // Patterns align to the device grid, shifted by the brush origin.
  br.setTransform(QTransform::fromTranslate(ps.ox + s.ox, ps.oy + s.oy));
  return br;
}

// Logical-space brush for a painter whose transform includes the mapping.
void setBrush(QPainter& p, DCObj* d, HGDIOBJ hb, const Surface& s) {
  QBrush br = qbrushOf(d, hb, s);
  if (br.style() == Qt::TexturePattern) {
    // The painter transform would move the texture; undo it.
    br.setTransform(br.transform() * p.transform().inverted());
  }
  p.setBrush(br);
}

bool penIsNull(DCObj* d) {
  PenObj* pen = penOf(d->st.pen);
  return !pen || (pen->lp.lopnStyle & PS_STYLE_MASK) == PS_NULL;
}

// Leaves the painter with no pen for PS_NULL and for a missing pen. The width is in logical units,
// so the painter's mapping scales a wide pen along with the figure.
void setPen(QPainter& p, DCObj* d, bool forFigure = false) {
  PenObj* pen = penOf(d->st.pen);
  if (!pen || (pen->lp.lopnStyle & PS_STYLE_MASK) == PS_NULL) {
    p.setPen(Qt::NoPen);
    return;
  }
  COLORREF c = pen->dcPen ? d->st.dcPen : plain(pen->lp.lopnColor);
  int w = pen->lp.lopnWidth.X;
  QPen qp(QColor(toQRgb(c)));
  // Widths 0 and 1 give a cosmetic pen, one device pixel wide whatever the mapping. The flat cap
  // matters for dashes: a round or square cap would lengthen each dash into the gap after it.
  if (w <= 1) {
    qp.setWidth(0);
    qp.setCosmetic(true);
    qp.setCapStyle(Qt::FlatCap);
    qp.setJoinStyle(Qt::MiterJoin);
  } else {
    qp.setWidthF(w);
    int cap = pen->extStyle & 0xF00, join = pen->extStyle & 0xF000;
    qp.setCapStyle(cap == PS_ENDCAP_SQUARE ? Qt::SquareCap : cap == PS_ENDCAP_FLAT ? Qt::FlatCap : Qt::RoundCap);
    qp.setJoinStyle(join == PS_JOIN_BEVEL ? Qt::BevelJoin : join == PS_JOIN_MITER ? Qt::MiterJoin : Qt::RoundJoin);
  }
  switch (pen->lp.lopnStyle & PS_STYLE_MASK) {
    // Qt counts dash patterns in pen widths, dash and gap in turn: on a one-pixel pen {18, 6} is
    // eighteen pixels drawn and six left out.
    case PS_DASH: qp.setDashPattern({18, 6}); break;
    case PS_DOT: qp.setDashPattern({3, 3}); break;
    case PS_DASHDOT: qp.setDashPattern({9, 6, 3, 6}); break;
    case PS_DASHDOTDOT: qp.setDashPattern({9, 3, 3, 3, 3, 3}); break;
    case PS_ALTERNATE: qp.setDashPattern({1, 1}); break;
    default: break;
  }
  (void)forFigure;
  p.setPen(qp);
}

bool styledPen(DCObj* d) {
  PenObj* pen = penOf(d->st.pen);
  if (!pen) return false;
  int s = pen->lp.lopnStyle & PS_STYLE_MASK;
  // The range test relies on the four dashed styles having consecutive values. PS_ALTERNATE lies
  // outside it, so its gaps are not filled by strokeWithGaps.
  return s >= PS_DASH && s <= PS_DASHDOTDOT;
}

// Draws an outline; styled pens fill their gaps with the background colour in opaque mode.
template <class F>
void strokeWithGaps(QPainter& p, DCObj* d, F&& draw) {
  // The line is drawn twice: first solid in the background colour, then dashed on top, so the gaps
  // show the background colour. With a transparent background, or a solid pen, the single drawing
  // is enough.
  if (styledPen(d) && d->st.bkMode == OPAQUE) {
    QPen under = p.pen();
    under.setStyle(Qt::SolidLine);
    under.setColor(QColor(toQRgb(d->st.bk)));
    QPen keep = p.pen();
    p.setPen(under);
    draw();
    p.setPen(keep);
  }
  draw();
}

// Combines pattern, source and destination 32 bits at a time. idx is a truth table: bit number 4P
// + 2S + D holds the result for that mix of input bits. The cases spell out some of the codes as
// short expressions; the default works for any of them.
inline uint32_t rop3(uint8_t idx, uint32_t P, uint32_t S, uint32_t D) {
  switch (idx) {
    case 0x00: return 0;
    case 0xFF: return ~0u;
    case 0xCC: return S;
    case 0x33: return ~S;
    case 0xF0: return P;
    case 0x0F: return ~P;
    case 0x55: return ~D;
    case 0xAA: return D;
    case 0x5A: return P ^ D;
    case 0x66: return S ^ D;
    case 0x88: return S & D;
    case 0xEE: return S | D;
    case 0x44: return S & ~D;
    case 0x11: return ~(S | D);
    case 0xC0: return P & S;
    case 0xBB: return ~S | D;
    case 0xFB: return P | ~S | D;
    case 0xE2: return D ^ (S & (P ^ D));
    case 0xB8: return P ^ (S & (D ^ P));
    default: {
      uint32_t r = 0;
      // Builds the result as an OR of one AND term for each set bit of idx. For 0x22 bits 1 and 5
      // are set, giving (~P & ~S & D) | (P & ~S & D), which is ~S & D.
      for (int i = 0; i < 8; ++i)
        if (idx >> i & 1) r |= ((i & 4) ? P : ~P) & ((i & 2) ? S : ~S) & ((i & 1) ? D : ~D);
      return r;
    }
  }
}
// Compares the half of the truth table where S is 1 with the half where it is 0; if they agree the
// source makes no difference. For 0xF0 both sides are 0x30, so no source is needed; for 0xCC they
// are 0x33 and 0, so it is.
bool ropUsesSource(uint8_t idx) { return ((idx >> 2) & 0x33) != (idx & 0x33); }
// The same test for the pattern, comparing the high four bits with the low four: 0xF0 gives 0x0F
// against 0 and needs a brush, 0x55 gives 5 against 5 and does not.
bool ropUsesPattern(uint8_t idx) { return ((idx >> 4) & 0x0F) != (idx & 0x0F); }

// ---------------------------------------------------------------- fonts

const char* const kFaceMap[][2] = {
    {"MS Sans Serif", "Liberation Sans"}, {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},     {"System", "Liberation Sans"},
    {"Small Fonts", "Liberation Sans"},   {"Tahoma", "Liberation Sans"},
    {"Verdana", "Liberation Sans"},       {"MS Shell Dlg", "Liberation Sans"},
    {"MS Shell Dlg 2", "Liberation Sans"},{"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},       {"Fixedsys", "Liberation Mono"},
    {"Terminal", "Liberation Mono"},      {"Lucida Console", "Liberation Mono"},
    {"Times New Roman", "Liberation Serif"}, {"Times", "Liberation Serif"},
    {"MS Serif", "Liberation Serif"},
};

bool familyInstalled(const QString& f) {
  // The installed families, listed once: a face asked for by name is looked up, not the list made again.
  static const auto* installed = [] {
    auto* set = new QSet<QString>;
    for (const QString& family : QFontDatabase::families()) set->insert(family.toCaseFolded());
    return set;
  }();
  return installed->contains(f.toCaseFolded());
}

// The face table comes first, so a name listed there is replaced even if a font of that name is
// installed. Then an installed family is taken as it is, and only for unknown names do the pitch
// bits (low two) and family bits (high four) choose among mono, serif and sans.
QString substituteFace(const char* face, BYTE pitchAndFamily) {
  ensureQt();
  QString f = QString::fromLatin1(face);
  for (auto& m : kFaceMap)
    if (f.compare(QLatin1String(m[0]), Qt::CaseInsensitive) == 0) return QLatin1String(m[1]);
  if (!f.isEmpty() && familyInstalled(f)) return f;
  if ((pitchAndFamily & 3) == FIXED_PITCH || (pitchAndFamily & 0xF0) == FF_MODERN) return "Liberation Mono";
  if ((pitchAndFamily & 0xF0) == FF_ROMAN) return "Liberation Serif";
  return "Liberation Sans";
}

// The largest font height in pixels, either sign: Qt's metrics overflow at twice that.
constexpr int kMaxFontHeight = 16383;

// zeroHeightCell is the cell height to use when lfHeight is 0. screen switches off smoothing and
// leaves underline and strike-out to Qt's font; without screen those two flags are not passed on
// to the QFont.
QFont qtFontFor(const LOGFONT& lf, int zeroHeightCell, bool screen) {
  QFont q(substituteFace(lf.lfFaceName, lf.lfPitchAndFamily));
  QFont::StyleStrategy strategy = QFont::NoFontMerging;
  if (screen) strategy = QFont::StyleStrategy(strategy | QFont::NoAntialias | QFont::NoSubpixelAntialias);
  q.setStyleStrategy(strategy);
  q.setHintingPreference(QFont::PreferNoHinting);
  q.setKerning(false);
  int weight = lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight;
  q.setWeight(QFont::Weight(std::clamp(weight, 100, 900)));
  q.setItalic(lf.lfItalic);
  if (screen) {
    q.setUnderline(lf.lfUnderline);
    q.setStrikeOut(lf.lfStrikeOut);
  }
  // Heights come from stored files too: beyond any page's text they are held, not negated past int.
  int h = std::clamp<int>(lf.lfHeight, -kMaxFontHeight, kMaxFontHeight);
  int px;
  if (h < 0) {
    px = -h;
  } else {
    int cell = h == 0 ? std::max(1, zeroHeightCell) : h;
    // A positive height is the cell height: ascent plus descent.
    q.setPixelSize(100);
    QFontMetricsF m(q);
    double ratio = (m.ascent() + m.descent()) / 100.0;
    // The font is measured at 100 pixels to learn how much taller its cell is than its nominal
    // size. If ascent plus descent come to 115, the ratio is 1.15 and a cell of 20 asks for a font
    // of 17 pixels.
    px = std::max(1, int(std::lround(cell / ratio)));
  }
  q.setPixelSize(std::max(1, px));
  if (lf.lfWidth > 0) {
    QFontMetricsF m(q);
    double avg = m.averageCharWidth();
    // lfWidth is a wanted average character width, while Qt takes a percentage: an average of 6
    // and a wanted 9 give a stretch of 150. The result is held to 1 to 4000 so that an odd lfWidth
    // cannot leave Qt's range.
    if (avg > 0) q.setStretch(std::clamp(int(std::lround(lf.lfWidth * 100.0 / avg)), 1, 4000));
  }
  return q;
}

// Compares without regard to case, and the last test asks that both names end together, so a
// longer name that merely begins with the other does not match.
bool isFixedMetricsFace(const char* face) {
  const char* want = FixedMetricsFontName;
  for (; *face && *want; ++face, ++want)
    if (std::toupper(static_cast<unsigned char>(*face)) != std::toupper(static_cast<unsigned char>(*want)))
      return false;
  return !*face && !*want;
}

std::string fontKey(const LOGFONT& lf);

// What a font is measured under: a face that is not installed measures as the face put in its place,
// so one measurement serves every such name (files and settings name faces without end).
std::string measureKey(const FontObj* f) {
  // An empty key must stay empty, since it tells fontInfo's cache to leave the font alone. The
  // fixed-metrics face keeps its own name as well, because replacing it would lose what fontInfo
  // recognises it by.
  if (f->key.empty() || isFixedMetricsFace(f->lf.lfFaceName)) return f->key;
  LOGFONT lf = f->lf;
  const QByteArray face = substituteFace(lf.lfFaceName, lf.lfPitchAndFamily).toLatin1();
  std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
  // At most LF_FACESIZE - 1 characters are copied over the cleared field, so the name still ends
  // in a zero for fontKey.
  std::memcpy(lf.lfFaceName, face.constData(), std::min<size_t>(size_t(face.size()), LF_FACESIZE - 1));
  return fontKey(lf);
}

FontInfo& fontInfo(FontObj* f) {
  if (f->info) return *f->info;
  // Measured once for the run: canvases make and free the same fonts over and over. The fonts used last
  // are kept, so a run that meets fonts without end (every size of every face) keeps no more of them.
  // Never freed, as fonts still held at exit are not: their Qt fonts would outlive the font system.
  constexpr size_t Kept = 64;
  using Measured = std::list<std::pair<std::string, std::shared_ptr<FontInfo>>>;
  static auto* recent = new Measured;  // the last used first
  static auto* byKey = new std::unordered_map<std::string, Measured::iterator>;
  std::lock_guard lock(gdiMutex);
  // Adds a measurement at the front and, once 64 entries are held, drops the one at the back. The
  // map entry goes first because its key is read from the list node about to be removed. Dropping
  // an entry does not disturb fonts using it: each holds a shared_ptr of its own.
  auto remember = [&](const std::string& key, const std::shared_ptr<FontInfo>& info) {
    if (key.empty()) return;
    if (recent->size() >= Kept) {
      byKey->erase(recent->back().first);
      recent->pop_back();
    }
    recent->emplace_front(key, info);
    (*byKey)[key] = recent->begin();
  };
  // A hit moves the entry to the front and attaches the measurement to this font. splice relinks
  // the node without copying it, so the iterator stored in the map stays valid.
  auto known = [&](const std::string& key) {
    auto it = byKey->find(key);
    if (it == byKey->end()) return false;
    recent->splice(recent->begin(), *recent, it->second);
    f->info = it->second->second;
    return true;
  };
  // A font met before under its own description is found without asking what face stands in for it.
  if (known(f->key)) return *f->info;
  const std::string key = measureKey(f);
  // Found under the substitute's name: it is also entered under this font's own key, so the next
  // font of the same description is found by the first lookup and the face search is skipped.
  if (key != f->key && known(key)) {
    remember(f->key, f->info);
    return *f->info;
  }
  ensureQt();
  auto info = std::make_shared<FontInfo>();
  // Entered before it has been filled in. That works because gdiMutex is held until this function
  // returns, so another thread searching the cache cannot meet the half-made entry.
  remember(key, info);
  if (key != f->key) remember(f->key, info);
  const LOGFONT& lf = f->lf;
  QFont q = qtFontFor(lf, 16, true);
  if (isFixedMetricsFace(lf.lfFaceName)) {
    // The fixed cell follows from the height alone: a height of -13 gives h 13, descent 3, ascent
    // 10 and, with no width asked for, a width of 6. Both are held to the largest font height,
    // before abs can meet the most negative int.
    int h = lf.lfHeight == 0 ? 16 : std::abs(std::clamp<int>(lf.lfHeight, -kMaxFontHeight, kMaxFontHeight));
    int w = lf.lfWidth > 0 ? std::min<int>(lf.lfWidth, kMaxFontHeight) : std::max(1, h / 2);
    info->font = q;
    info->fixedMetrics = true;
    info->descent = h / 4;
    info->ascent = h - info->descent;
    for (int& width : info->widths) width = w;
    info->aveWidth = info->maxWidth = w;
    f->info = std::move(info);
    return *f->info;
  }
  int px = q.pixelSize();
  info->font = q;
  QFontMetricsF m(q);
  // Ascent and descent are rounded up so that no part of a glyph falls outside the cell; the 0.01
  // keeps a value such as 12.001, a whole number but for rounding noise, from becoming 13.
  info->ascent = int(std::ceil(m.ascent() - 0.01));
  info->descent = int(std::ceil(m.descent() - 0.01));
  // Internal leading is what the cell has beyond the nominal pixel size, held at zero for fonts
  // whose cell is smaller.
  info->internalLeading = std::max(0, info->ascent + info->descent - px);
  info->externalLeading = std::max(0, int(std::lround(m.leading())));
  QRawFont raw = QRawFont::fromFont(q);
  int maxw = 0;
  for (int c = 0; c < 256; ++c) {
    // Reads the first byte of the int c, which is its low byte on a little-endian machine, and
    // turns it from Windows-1252 into Unicode before measuring.
    QChar qc = toQt(reinterpret_cast<const char*>(&c), 1).at(0);
    info->widths[c] = int(std::lround(m.horizontalAdvance(qc)));
    maxw = std::max(maxw, info->widths[c]);
    auto gi = raw.glyphIndexesForString(QString(qc));
    // A character without a glyph gets number 0, the font's missing-glyph box.
    info->glyphs[c] = gi.isEmpty() ? 0 : gi[0];
  }
  info->maxWidth = maxw;
  info->aveWidth = int(std::lround(m.averageCharWidth()));
  if (info->aveWidth <= 0) info->aveWidth = info->widths['x'];
  f->info = std::move(info);
  return *f->info;
}

// Measurements of the font selected in the DC, with the stock system font in its place if that
// handle is no longer a live font. The reference lasts as long as the font object does.
FontInfo& dcFont(DCObj* d) {
  FontObj* f = fontOf(d->st.font);
  if (!f) {
    makeStock();
    f = fontOf(stockObjects[SYSTEM_FONT]);
  }
  return fontInfo(f);
}

// Text extents, however large the spacing a metafile or caller asks for, stop at
// a bound rather than wrap; sums are taken wide and then held.
constexpr long long kMaxTextExtent = 1 << 29;
// The limit of 2^29 leaves room to add two held values in an int. Callers sum in long long and
// hold the result here, so a wild spacing ends in a large but valid number.
int heldExtent(long long v) { return int(std::clamp(v, -kMaxTextExtent, kMaxTextExtent)); }

int charAdvance(DCObj* d, FontInfo& fi, unsigned char c) {
  return heldExtent((long long)fi.widths[c] + d->st.charExtra);
}

// Advances of each character, with the justification spread over break characters.
std::vector<int> advances(DCObj* d, const char* s, int len) {
  FontInfo& fi = dcFont(d);
  std::vector<int> adv(len);
  // Justification applies to the first breakCount spaces only; later spaces keep their normal
  // width. SetTextJustification keeps the count from being negative.
  int breaks = d->st.breakCount, extra = d->st.breakExtra, seen = 0;
  for (int i = 0; i < len; ++i) {
    unsigned char c = s[i];
    adv[i] = charAdvance(d, fi, c);
    // Each space gets the difference of two running shares: with extra 10 over 3 breaks the shares
    // end at 3, 6 and 10, so the spaces grow by 3, 3 and 4 and nothing is lost to rounding.
    if (c == ' ' && breaks > 0 && extra != 0 && seen < breaks) {
      // Cumulative shares: the breaks add up to exactly extra, shrinking as well as widening.
      adv[i] = heldExtent(adv[i] + (long long)extra * (seen + 1) / breaks - (long long)extra * seen / breaks);
      ++seen;
    }
  }
  return adv;
}

int textWidth(DCObj* d, const char* s, int len) {
  long long w = 0;
  for (int a : advances(d, s, len)) w += a;
  return heldExtent(w);
}

// Draws glyphs at explicit x positions on a baseline (logical coordinates).
void drawGlyphs(QPainter& p, DCObj* d, const char* s, int len, const std::vector<int>& xs, int baseline,
                int refX, int refY) {
  // xs needs one entry for each of the len characters. Positions are indexed by character and
  // glyphs are appended, so a skipped character leaves its room without shifting those after it.
  FontInfo& fi = dcFont(d);
  FontObj* fo = fontOf(d->st.font);
  QVector<quint32> glyphs;
  QVector<QPointF> pos;
  glyphs.reserve(len);
  pos.reserve(len);
  for (int i = 0; i < len; ++i) {
    unsigned char c = s[i];
    // Tabs and line ends have no glyph to show; their space is already contained in xs.
    if (c == '\t' || c == '\r' || c == '\n') continue;
    glyphs.push_back(fi.glyphs[c]);
    pos.push_back(QPointF(xs[i], baseline));
  }
  p.save();
  if (fo && fo->lf.lfEscapement) {
    p.translate(refX, refY);
    // lfEscapement counts tenths of a degree counter-clockwise, while Qt turns clockwise in a
    // coordinate system with y pointing down, hence the minus sign. The turn is made about the
    // reference point, so 900 makes text climb straight up from there.
    p.rotate(-double(fo->lf.lfEscapement) / 10.0);
    p.translate(-double(refX), -double(refY));
  }
  p.setPen(QColor(toQRgb(plain(d->st.text))));
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (fi.fixedMetrics) {
    QColor ink(toQRgb(plain(d->st.text)));
    for (int i = 0; i < len; ++i) {
      unsigned char c = s[i];
      int w = fi.widths[c];
      // Each printable character is drawn as a solid box one pixel narrower than its cell, which
      // keeps neighbours apart: with width 6 and ascent 10 the box is 5 by 9 and ends just above
      // the baseline. Spaces and control characters stay blank.
      if (c > ' ' && w > 1 && fi.ascent > 1) p.fillRect(QRect(xs[i], baseline - fi.ascent + 1, w - 1, fi.ascent - 1), ink);
    }
    if (fo && (fo->lf.lfUnderline || fo->lf.lfStrikeOut) && len > 0) {
      int x0 = xs[0], x1 = xs[len - 1] + fi.widths[(unsigned char)s[len - 1]];
      if (fo->lf.lfUnderline) p.fillRect(QRect(x0, baseline + (fi.descent > 1 ? 1 : 0), x1 - x0, 1), ink);
      if (fo->lf.lfStrikeOut) p.fillRect(QRect(x0, baseline - fi.ascent / 2, x1 - x0, 1), ink);
    }
    p.restore();
    return;
  }
  if (!glyphs.isEmpty()) {
    QRawFont raw = QRawFont::fromFont(fi.font);
    // On pixels, glyphs that the transform makes huge or folds flat are filled as outlines:
    // the glyph cache renders each one as a bitmap of that size, and fails (or crashes) doing
    // so. A printer's engine keeps them as text.
    const QTransform t = p.combinedTransform();
    // The larger of the lengths of the transform's two axis vectors is the greatest magnification,
    // whatever the rotation. Times the cell height, it estimates how large a glyph bitmap would
    // have to be.
    const double stretch = std::max(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
    const double size = stretch * std::max(1, fi.ascent + fi.descent);
    const bool pixels = p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Raster;
    // The determinant is compared with the square of the stretch, so flatness is judged apart from
    // size: a transform that is merely small passes, one that squeezes a glyph into a line does
    // not.
    if (pixels && (!std::isfinite(size) || size > 512 || std::abs(t.determinant()) < 1e-6 * stretch * stretch)) {
      QPainterPath outline;
      for (qsizetype i = 0; i < glyphs.size(); ++i) outline.addPath(raw.pathForGlyph(glyphs[i]).translated(pos[i]));
      p.fillPath(outline, QColor(toQRgb(plain(d->st.text))));
    } else {
      QGlyphRun run;
      run.setRawFont(raw);
      run.setGlyphIndexes(glyphs);
      run.setPositions(pos);
      p.drawGlyphRun(QPointF(0, 0), run);
    }
  }
  if (fo && (fo->lf.lfUnderline || fo->lf.lfStrikeOut) && len > 0) {
    int x0 = xs[0], x1 = xs[len - 1] + fi.widths[(unsigned char)s[len - 1]];
    QFontMetricsF m(fi.font);
    int thick = std::max(1, int(std::lround(m.lineWidth())));
    if (fo->lf.lfUnderline) {
      // Underline and strike-out are painted as rectangles from the first position to the end of
      // the last character. They are drawn before the restore, so they turn with escaped text.
      int y = baseline + std::max(1, int(std::lround(m.underlinePos())));
      p.fillRect(QRect(x0, y, x1 - x0, thick), QColor(toQRgb(plain(d->st.text))));
    }
    if (fo->lf.lfStrikeOut) {
      int y = baseline - int(std::lround(m.strikeOutPos()));
      p.fillRect(QRect(x0, y, x1 - x0, thick), QColor(toQRgb(plain(d->st.text))));
    }
  }
  p.restore();
}

}  // namespace

// ---------------------------------------------------------------- Windows-1252

namespace winpriv {

static const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Only bytes 0x80 to 0x9F differ from Latin-1, so those go through the table and all others are
// their own code point. A negative len means zero-terminated text.
QString toQt(const char* s, int len) {
  if (len < 0) len = int(std::strlen(s));
  QString out;
  out.resize(len);
  for (int i = 0; i < len; ++i) {
    unsigned char c = s[i];
    out[i] = (c >= 0x80 && c < 0xA0) ? QChar(kCp1252High[c - 0x80]) : QChar(c);
  }
  return out;
}

String fromQt(const QString& s) {
  String out;
  out.reserve(s.size());
  for (QChar qc : s) {
    char16_t u = qc.unicode();
    if (u < 0x80 || (u >= 0xA0 && u < 0x100)) {
      out += char(u);
      continue;
    }
    // Characters that Windows-1252 lacks become a question mark. Bytes undefined in that code
    // page, such as 0x81, stand for themselves in the table, so they survive a round trip through
    // toQt and back.
    char c = '?';
    for (int i = 0; i < 32; ++i)
      if (kCp1252High[i] == u) c = char(0x80 + i);
    out += c;
  }
  return out;
}

// A null window turns the DC into one for the whole screen. extraClip is copied, so the caller's
// region need not outlive the DC.
HDC createWindowDC(HWND hwnd, bool client, const QRegion* extraClip) {
  HDC h = newDC(dkWindow);
  DCObj* d = dcOf(h);
  d->hwnd = hwnd;
  d->client = client;
  if (extraClip) d->sysClip = *extraClip;
  if (!hwnd) d->kind = dkScreen;
  return h;
}

void releaseWindowDC(HDC dc) {
  if (DCObj* d = dcOf(dc)) freeDC(d);
}

// For a window that goes away while DCs on it are still open. Resetting gen makes the next
// resolveSurfaces ask again instead of drawing on the cached surface, and the handle is replaced
// by an all-ones value so that it no longer equals any window's.
void invalidateDCsOf(HWND hwnd) {
  std::lock_guard lock(gdiMutex);
  for (DCObj* d : dcs())
    if (d->hwnd == hwnd && d->kind == dkWindow) {
      d->gen = ~0u;
      d->hwnd = reinterpret_cast<HWND>(~std::uintptr_t(0));
    }
}

bool isDC(HDC dc) { return dcOf(dc) != nullptr; }

HWND dcWindow(HDC dc) {
  DCObj* d = dcOf(dc);
  return d && d->kind == dkWindow ? d->hwnd : nullptr;
}

// Takes logical coordinates and does not call rec, so functions that paint their parts with it
// leave only their own line in a recording.
void fillRectColor(HDC dc, const TRect& r, COLORREF c) {
  DCObj* d = dcOf(dc);
  if (!d) return;
  if (d->st.mapMode == MM_TEXT && r.Right > r.Left && r.Bottom > r.Top) {
    // Unscaled, the painter would cover exactly these pixels: written straight, without one.
    const QRgb q = toQRgb(c);
    forEachPixelRect(d, devRect(d, r.Left, r.Top, r.Right, r.Bottom), [&](QImage& img, const QRect& rr, const Surface&) {
      fillRows(img, rr, 1, [&](QRgb* line, int) { std::fill(line, line + rr.width(), q); });
    });
    return;
  }
  // Scaled mappings, and rectangles whose edges are out of order, go through the painter, which
  // applies the transform itself.
  withPainter(d, [&](QPainter& p, const Surface&) {
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top), QColor(toQRgb(c)));
  });
}

// Returns a pointer into the region object, not a copy. It is good until the region is deleted, so
// callers use it at once or copy it.
const QRegion* regionOf(HRGN rgn) {
  RegionObj* r = regionObj(rgn);
  return r ? &r->rgn : nullptr;
}
QRegion* mutableRegionOf(HRGN rgn) {
  RegionObj* r = regionObj(rgn);
  return r ? &r->rgn : nullptr;
}
HRGN newRegion(const QRegion& r) {
  auto* o = track(new RegionObj);
  o->rgn = r;
  return o;
}
QImage* bitmapImage(HBITMAP bmp) {
  BitmapObj* b = bitmapOf(bmp);
  return b ? &b->img : nullptr;
}
bool bitmapIsMono(HBITMAP bmp) {
  BitmapObj* b = bitmapOf(bmp);
  return b && b->mono;
}

}  // namespace winpriv

// ================================================================ objects

HPEN CreatePen(int style, int width, COLORREF color) {
  // A negative width becomes 0, which setPen draws one pixel wide. The style is stored twice:
  // masked for the line pattern, and whole for caps and joins.
  auto* p = track(new PenObj);
  p->lp.lopnStyle = UINT(style & PS_STYLE_MASK);
  p->lp.lopnWidth.X = std::max(0, width);
  p->lp.lopnColor = color;
  p->extStyle = DWORD(style);
  return p;
}

HPEN CreatePenIndirect(const LOGPEN* lp) {
  return lp ? CreatePen(int(lp->lopnStyle), lp->lopnWidth.X, lp->lopnColor) : nullptr;
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* lb, DWORD, const DWORD*) {
  // A cosmetic pen has no width of its own, so without PS_GEOMETRIC the width is forced to 1. Of
  // the brush only the colour is used, and no brush means black.
  auto* p = static_cast<PenObj*>(CreatePen(int(style), (style & PS_GEOMETRIC) ? int(width) : 1, lb ? lb->lbColor : 0));
  p->extStyle = style;
  return p;
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto* b = track(new BrushObj);
  b->lb.lbColor = color;
  return b;
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  auto* b = track(new BrushObj);
  b->lb.lbStyle = BS_HATCHED;
  b->lb.lbColor = color;
  b->lb.lbHatch = ULONG_PTR(hatch);
  return b;
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  BitmapObj* bm = bitmapOf(bitmap);
  if (!bm) return nullptr;
  auto* b = track(new BrushObj);
  b->lb.lbStyle = BS_PATTERN;
  // The brush takes its own copy of the pixels, so the bitmap may be changed or deleted afterwards
  // without affecting it.
  b->pattern = bm->img.copy();
  b->monoPattern = bm->mono;
  return b;
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
  if (!lb) return nullptr;
  switch (lb->lbStyle) {
    case BS_NULL: {
      auto* b = track(new BrushObj);
      b->lb.lbStyle = BS_NULL;
      return b;
    }
    case BS_HATCHED: return CreateHatchBrush(int(lb->lbHatch), lb->lbColor);
    // For a pattern brush lbHatch is not a hatch number but carries the bitmap handle, as in the
    // Windows structure.
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
    default: return CreateSolidBrush(lb->lbColor);
  }
}

namespace {
// Equal descriptions give equal keys; face names are compared without regard to case. The fields go in
// as their bytes, a fixed length before the face: a key is made for every font a canvas selects.
std::string fontKey(const LOGFONT& lf) {
  std::string key;
  key.reserve(5 * sizeof(LONG) + 8 + LF_FACESIZE);
  // The numeric fields have a fixed total length and precede the face, so two different fonts
  // cannot run together into one key. The bytes may contain zeros, which std::string keeps.
  for (LONG v : {lf.lfHeight, lf.lfWidth, lf.lfEscapement, lf.lfOrientation, lf.lfWeight})
    key.append(reinterpret_cast<const char*>(&v), sizeof v);
  for (BYTE b : {lf.lfItalic, lf.lfUnderline, lf.lfStrikeOut, lf.lfCharSet, lf.lfOutPrecision, lf.lfClipPrecision,
                 lf.lfQuality, lf.lfPitchAndFamily})
    key += char(b);
  for (int i = 0; i < LF_FACESIZE - 1 && lf.lfFaceName[i]; ++i)
    key += char(std::toupper(static_cast<unsigned char>(lf.lfFaceName[i])));
  return key;
}
}  // namespace

HFONT CreateFontIndirect(const LOGFONT* lf) {
  if (!lf) return nullptr;
  LOGFONT copy = *lf;
  // The caller's name field may be full and lack its end; the terminator is set on the copy before
  // anything reads it as a string.
  copy.lfFaceName[LF_FACESIZE - 1] = 0;
  // Fonts with equal keys share one object and so one handle. Each caller must still delete its
  // own, as refs counts the creations and DeleteObject undoes one at a time.
  std::string key = fontKey(copy);
  std::lock_guard lock(gdiMutex);
  auto it = fontCache().find(key);
  if (it != fontCache().end()) {
    FontObj* f = it->second;
    // Deleted while still selected somewhere: taken back into use.
    if (f->refs++ == 0) f->deletePending = false;
    return f;
  }
  auto* f = track(new FontObj);
  f->lf = copy;
  f->key = key;
  fontCache()[key] = f;
  return f;
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                 DWORD quality, DWORD pitchAndFamily, LPCSTR face) {
  LOGFONT lf;
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = BYTE(italic);
  lf.lfUnderline = BYTE(underline);
  lf.lfStrikeOut = BYTE(strikeOut);
  lf.lfCharSet = BYTE(charSet);
  lf.lfOutPrecision = BYTE(outPrecision);
  lf.lfClipPrecision = BYTE(clipPrecision);
  lf.lfQuality = BYTE(quality);
  lf.lfPitchAndFamily = BYTE(pitchAndFamily);
  std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", face ? face : "");
  return CreateFontIndirect(&lf);
}

// The size is held to at least 1 by 1, so the image is not null merely because of a zero size. All
// bitmaps are stored with 32 bits to a pixel; mono is a flag that threshold and sourceImage act
// upon.
static BitmapObj* newBitmap(int w, int h, bool mono) {
  auto* b = track(new BitmapObj);
  b->img = QImage(std::max(1, w), std::max(1, h), QImage::Format_RGB32);
  b->img.fill(mono ? 0xFF000000 : 0xFF000000);
  b->mono = mono;
  return b;
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (width <= 0 || height <= 0) return nullptr;
  // Planes times bits gives the depth, so only one plane of one bit makes a monochrome bitmap. Any
  // other depth is stored in colour, and bits are read for 24 and 32.
  bool mono = planes * bitsPerPixel == 1;
  BitmapObj* b = newBitmap(width, height, mono);
  if (bits) {
    auto* src = static_cast<const uint8_t*>(bits);
    if (mono) {
      int stride = ((width + 15) / 16) * 2;  // rows padded to 16 bits
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          // The leftmost pixel is the highest bit of its byte: x = 9 tests byte 1 with the mask
          // 0x40. A set bit is white.
          bool on = src[y * stride + x / 8] & (0x80 >> (x % 8));
          b->img.setPixel(x, y, on ? 0xFFFFFFFF : 0xFF000000);
        }
    } else if (bitsPerPixel == 32) {
      for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(b->img.scanLine(y));
        auto* s = reinterpret_cast<const uint32_t*>(src + size_t(y) * width * 4);
        // The fourth byte of the input is dropped and the pixel made opaque, which is what the
        // 32-bit image format expects.
        for (int x = 0; x < width; ++x) line[x] = 0xFF000000 | (s[x] & 0xFFFFFF);
      }
    } else if (bitsPerPixel == 24) {
      // Rows are padded to an even number of bytes: three pixels take 9 bytes, stored as 10. The
      // bytes come in the order blue, green, red.
      int stride = ((width * 3 + 1) / 2) * 2;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const uint8_t* px = src + y * stride + x * 3;
          b->img.setPixel(x, y, qRgb(px[2], px[1], px[0]));
        }
    }
  }
  return b;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  DCObj* d = dcOf(dc);
  // A memory DC's compatible bitmap has the format of the bitmap it holds.
  bool mono = d && d->kind == dkMemory && bitmapIsMono(d->st.bitmap);
  BitmapObj* b = newBitmap(width, height, mono);
  if (width <= 0 || height <= 0) b->img = QImage(1, 1, QImage::Format_RGB32), b->img.fill(0xFF000000);
  return b;
}

// The caller writes pixels directly into the image. The pointer holds only as long as the image
// keeps this buffer, so nothing should replace the image of a bitmap made here.
HBITMAP CreateDIBSection(HDC, const BITMAPINFO* bmi, UINT, void** bits, HANDLE, DWORD) {
  if (!bmi) return nullptr;
  int w = bmi->bmiHeader.biWidth, h = std::abs(bmi->bmiHeader.biHeight);
  BitmapObj* b = newBitmap(w, h, bmi->bmiHeader.biBitCount == 1);
  // The bits are the image's own rows (32-bit, top-down).
  if (bits) *bits = b->img.bits();
  return b;
}

HGDIOBJ GetStockObject(int index) {
  makeStock();
  if (index < 0 || index >= 20) return nullptr;
  return stockObjects[index];
}

// Returns the object that was selected before, which callers must put back before deleting their
// own. The object's type picks the slot, so one function serves pens, brushes, fonts and bitmaps.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ o) {
  DCObj* d = dcOf(dc);
  if (!d) return nullptr;
  if (regionObj(o)) {
    SelectClipRgn(dc, o);
    // A region is copied into the clip and not held, so there is no previous handle to return; the
    // value is a region kind instead.
    return reinterpret_cast<HGDIOBJ>(std::uintptr_t(SIMPLEREGION));
  }
  GdiObj* g = obj(o);
  if (!g) return nullptr;
  // Recorded before the slot is chosen, so an attempt that is refused below still shows in the
  // log.
  if (d->kind == dkRecording) rec(d, "SelectObject", {}, describeObj(o));
  HGDIOBJ* slot = nullptr;
  switch (g->type) {
    case OBJ_PEN: slot = &d->st.pen; break;
    case OBJ_BRUSH: slot = &d->st.brush; break;
    case OBJ_FONT: slot = &d->st.font; break;
    case OBJ_BITMAP:
      if (d->kind != dkMemory) return nullptr;
      // A bitmap lives in one memory DC at a time.
      if (g->selected > 0 && d->st.bitmap != o) return nullptr;
      slot = &d->st.bitmap;
      break;
    default: return nullptr;
  }
  HGDIOBJ old = *slot;
  selectInto(d, *slot, o);
  return old;
}

// Stock objects and unknown handles are refused. A font first gives up one reference, and only the
// last one goes on to the object itself.
BOOL DeleteObject(HGDIOBJ o) {
  GdiObj* g = obj(o);
  if (!g || g->stock) return false;
  if (g->type == OBJ_FONT) {
    std::lock_guard lock(gdiMutex);
    auto* f = static_cast<FontObj*>(g);
    // A font waiting for its DC still has a live handle, so a second delete reaches this point;
    // without the test refs would fall below zero.
    if (f->refs == 0) return false;  // already deleted, waiting for its DC
    if (--f->refs > 0) return true;
  }
  // Still selected somewhere: goes when the last DC lets go of it.
  if (g->selected > 0) {
    g->deletePending = true;
    return true;
  }
  destroyObj(g);
  return true;
}

// Stock objects are refused because DeleteObject does not destroy them, so the callback would
// never run. The same holder asking twice for one object replaces its callback and is told once.
void AddDeleteNotify(HGDIOBJ object, const void* holder, std::function<void(HGDIOBJ)> proc) {
  GdiObj* g = obj(object);
  if (!g || g->stock || !proc) return;
  std::lock_guard lock(gdiMutex);
  for (DeleteNotify& n : deleteNotifies())
    if (n.object == object && n.holder == holder) {
      n.proc = std::move(proc);
      return;
    }
  deleteNotifies().push_back({object, holder, std::move(proc)});
}

// A null object removes all of the holder's entries, which lets a holder that is going away leave
// in a single call.
void RemoveDeleteNotify(HGDIOBJ object, const void* holder) {
  std::lock_guard lock(gdiMutex);
  auto& v = deleteNotifies();
  v.erase(std::remove_if(v.begin(), v.end(),
                         [&](const DeleteNotify& n) {
                           return (n.object == object || !object) && n.holder == holder;
                         }),
          v.end());
}

// Counts what the program still owns: stock objects are left out, DCs counted in, and type 0 means
// everything. A shared font counts once however many references it has.
int GetGdiObjectCount(DWORD type) {
  std::lock_guard lock(gdiMutex);
  int n = 0;
  for (GdiObj* g : objects()) {
    // A deleted font still selected somewhere is on its way out.
    bool deleted = g->type == OBJ_FONT && static_cast<FontObj*>(g)->refs == 0;
    if (!g->stock && !deleted && (type == 0 || g->type == type)) ++n;
  }
  for (DCObj* d : dcs()) {
    DWORD t = d->kind == dkMemory ? OBJ_MEMDC : OBJ_DC;
    if (type == 0 || type == t) ++n;
  }
  return n;
}

// A handle may be an object or a DC. The two live in separate sets, so each is asked in turn, and
// 0 means neither.
DWORD GetObjectType(HGDIOBJ o) {
  if (GdiObj* g = obj(o)) return g->type;
  if (DCObj* d = dcOf(reinterpret_cast<HDC>(o))) return d->kind == dkMemory ? OBJ_MEMDC : OBJ_DC;
  return 0;
}

int GetObject(HGDIOBJ o, int size, void* out) {
  GdiObj* g = obj(o);
  if (!g) return 0;
  auto copy = [&](const void* src, int n) {
    // With no buffer the full size is returned, so a caller can ask how much room is needed.
    // Otherwise at most size bytes are copied and that number returned.
    if (!out) return n;
    n = std::min(n, size);
    std::memcpy(out, src, size_t(n));
    return n;
  };
  switch (g->type) {
    case OBJ_PEN: return copy(&static_cast<PenObj*>(g)->lp, sizeof(LOGPEN));
    case OBJ_BRUSH: {
      LOGBRUSH lb = static_cast<BrushObj*>(g)->lb;
      // The stored colour of a system brush is not used, so the present palette colour is put into
      // the copy handed out.
      if (static_cast<BrushObj*>(g)->sysColor >= 0) lb.lbColor = GetSysColor(static_cast<BrushObj*>(g)->sysColor);
      return copy(&lb, sizeof(LOGBRUSH));
    }
    case OBJ_FONT: return copy(&static_cast<FontObj*>(g)->lf, sizeof(LOGFONT));
    case OBJ_BITMAP: {
      auto* b = static_cast<BitmapObj*>(g);
      BITMAP bm;
      bm.bmWidth = b->img.width();
      bm.bmHeight = b->img.height();
      bm.bmBitsPixel = b->mono ? 1 : 32;
      // Reports the layout a program expects, not the one in memory: monochrome rows are padded to
      // 16 bits, so a width of 17 gives 4 bytes, although the image keeps 32 bits to a pixel.
      bm.bmWidthBytes = b->mono ? ((bm.bmWidth + 15) / 16) * 2 : bm.bmWidth * 4;
      return copy(&bm, sizeof(BITMAP));
    }
  }
  return 0;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT kind) {
  DCObj* d = dcOf(dc);
  if (!d) return nullptr;
  switch (kind) {
    case OBJ_PEN: return d->st.pen;
    case OBJ_BRUSH: return d->st.brush;
    case OBJ_FONT: return d->st.font;
    case OBJ_BITMAP: return d->st.bitmap;
  }
  return nullptr;
}

// Brushes take the DC's origin afresh at each drawing, so there is nothing to reset; the result
// only says whether the handle is live.
BOOL UnrealizeObject(HGDIOBJ o) { return obj(o) != nullptr; }

LONG GetBitmapBits(HBITMAP bmp, LONG size, void* bits) {
  BitmapObj* b = bitmapOf(bmp);
  if (!b) return 0;
  LONG n = std::min<LONG>(size, LONG(b->img.sizeInBytes()));
  std::memcpy(bits, b->img.constBits(), size_t(n));
  return n;
}

LONG SetBitmapBits(HBITMAP bmp, DWORD size, const void* bits) {
  BitmapObj* b = bitmapOf(bmp);
  if (!b) return 0;
  LONG n = std::min<LONG>(LONG(size), LONG(b->img.sizeInBytes()));
  std::memcpy(b->img.bits(), bits, size_t(n));
  return n;
}

int GetDIBits(HDC, HBITMAP bmp, UINT start, UINT lines, void* bits, BITMAPINFO* bmi, UINT) {
  BitmapObj* b = bitmapOf(bmp);
  if (!b || !bmi) return 0;
  int w = b->img.width(), h = b->img.height();
  // Without a buffer the call is a question: the header is filled with the size and depth, so that
  // the caller can allocate and call again.
  if (!bits) {
    bmi->bmiHeader.biWidth = w;
    bmi->bmiHeader.biHeight = h;
    bmi->bmiHeader.biBitCount = 32;
    bmi->bmiHeader.biSizeImage = DWORD(w * h * 4);
    return h;
  }
  bool bottomUp = bmi->bmiHeader.biHeight > 0;
  UINT n = 0;
  for (UINT i = 0; i < lines && int(start + i) < h; ++i, ++n) {
    int row = bottomUp ? h - 1 - int(start + i) : int(start + i);
    std::memcpy(static_cast<uint8_t*>(bits) + size_t(i) * w * 4, b->img.constScanLine(row), size_t(w) * 4);
  }
  return int(n);
}

// Converts packed pixel data of 32, 24, 8 or 1 bits into an image with its top row first. For 8
// bits and 1 bit the pixel is an index into the colour table that follows the header.
static QImage imageFromDIB(const void* bits, const BITMAPINFO* bmi) {
  int w = bmi->bmiHeader.biWidth, h = std::abs(bmi->bmiHeader.biHeight);
  bool bottomUp = bmi->bmiHeader.biHeight > 0;
  int bpp = bmi->bmiHeader.biBitCount;
  QImage img(w, h, QImage::Format_RGB32);
  auto* src = static_cast<const uint8_t*>(bits);
  // Each row is padded to a multiple of four bytes: three pixels of 24 bits are 72 bits, and (72 +
  // 31) / 32 * 4 gives 12 bytes.
  int stride = ((w * bpp + 31) / 32) * 4;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = src + size_t(bottomUp ? h - 1 - y : y) * stride;
    auto* out = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      if (bpp == 32) out[x] = qRgb(row[x * 4 + 2], row[x * 4 + 1], row[x * 4]);
      else if (bpp == 24) out[x] = qRgb(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
      else if (bpp == 8) {
        const RGBQUAD& q = bmi->bmiColors[row[x]];
        out[x] = qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
      } else if (bpp == 1) {
        const RGBQUAD& q = bmi->bmiColors[(row[x / 8] >> (7 - x % 8)) & 1];
        out[x] = qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
      }
    }
  }
  return img;
}

BOOL GetBitmapDimensionEx(HBITMAP bmp, TSize* size) {
  BitmapObj* b = bitmapOf(bmp);
  if (!b) return false;
  if (size) *size = b->dimension;
  return true;
}

// ================================================================ DCs

HDC CreateCompatibleDC(HDC) {
  HDC h = newDC(dkMemory);
  DCObj* d = dcOf(h);
  // Made on the first call and shared by all later memory DCs. Marking it stock keeps DeleteObject
  // from destroying it and GetGdiObjectCount from counting it.
  static HBITMAP defaultBitmap = nullptr;
  if (!defaultBitmap) {
    BitmapObj* b = newBitmap(1, 1, true);
    b->stock = true;
    b->img.fill(0xFFFFFFFF);
    defaultBitmap = b;
  }
  // The stock 1x1 monochrome bitmap may sit in any number of memory DCs.
  d->st.bitmap = defaultBitmap;
  return h;
}

BOOL DeleteDC(HDC dc) {
  DCObj* d = dcOf(dc);
  if (!d) return false;
  // The stock bitmap was not counted.
  if (BitmapObj* b = bitmapOf(d->st.bitmap); b && b->stock) d->st.bitmap = nullptr;
  for (auto& s : d->saved)
    if (BitmapObj* b = bitmapOf(s.bitmap); b && b->stock) s.bitmap = nullptr;
  freeDC(d);
  return true;
}

// The copied state holds the same objects as the live one, so each is counted again; deleting one
// of them while it sits only in a saved state is then put off. The returned level can be passed to
// RestoreDC.
int SaveDC(HDC dc) {
  DCObj* d = dcOf(dc);
  if (!d) return 0;
  d->saved.push_back(d->st);
  for (HGDIOBJ o : {d->st.pen, d->st.brush, d->st.font, d->st.bitmap})
    if (GdiObj* g = obj(o)) g->selected++;
  return int(d->saved.size());
}

BOOL RestoreDC(HDC dc, int saved) {
  DCObj* d = dcOf(dc);
  if (!d) return false;
  int n = int(d->saved.size());
  // A negative number counts back from the latest state and a positive one names a level returned
  // by SaveDC: with three states saved, both -1 and 3 mean the third.
  int target = saved < 0 ? n + saved + 1 : saved;
  if (target < 1 || target > n) return false;
  // Levels above the wanted one are discarded, and their selection counts given back, before the
  // wanted state is taken.
  while (int(d->saved.size()) > target) {
    releaseState(d, d->saved.back());
    d->saved.pop_back();
  }
  DCState s = d->saved.back();
  d->saved.pop_back();
  // The saved state's references move into the live state.
  HGDIOBJ pen = s.pen, brush = s.brush, font = s.font, bmp = s.bitmap;
  selectInto(d, d->st.pen, pen);
  selectInto(d, d->st.brush, brush);
  selectInto(d, d->st.font, font);
  selectInto(d, d->st.bitmap, bmp);
  // selectInto has counted each object for the live slot, so the saved state's own count is taken
  // off. A plain decrement is enough, because the live slot still holds the object and deletion
  // cannot fall due here.
  for (HGDIOBJ o : {pen, brush, font, bmp})
    if (GdiObj* g = obj(o)) g->selected--;
  s.pen = d->st.pen;
  s.brush = d->st.brush;
  s.font = d->st.font;
  s.bitmap = d->st.bitmap;
  d->st = s;
  return true;
}

int GetDeviceCaps(HDC dc, int index) {
  DCObj* d = dcOf(dc);
  // Another device, such as a printer page, answers first. Indexes it declines by returning false
  // fall through to the screen-like values below.
  if (d && d->caps) {
    int v = 0;
    if (d->caps(index, v)) return v;
  }
  TPoint scr = screenSize();
  int w = scr.X, h = scr.Y;
  if (d && d->kind == dkMemory)
    if (BitmapObj* b = bitmapOf(d->st.bitmap)) w = b->img.width(), h = b->img.height();
  switch (index) {
    case TECHNOLOGY: return DT_RASDISPLAY;
    // Millimetres at 96 dots to the inch: w * 25.4 / 96, written in whole numbers. A width of 1920
    // pixels gives 508.
    case HORZSIZE: return MulDiv(w, 254, 960);
    case VERTSIZE: return MulDiv(h, 254, 960);
    case HORZRES: return w;
    case VERTRES: return h;
    case BITSPIXEL: return d && d->kind == dkMemory && bitmapIsMono(d->st.bitmap) ? 1 : 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case NUMBRUSHES:
    case NUMPENS: return -1;
    case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT;
    case ASPECTX:
    case ASPECTY: return 36;
    // The diagonal that belongs to 36 by 36: the square root of 2592, rounded.
    case ASPECTXY: return 51;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE: return 0;
    case COLORRES: return 24;
    case PHYSICALWIDTH: return w;
    case PHYSICALHEIGHT: return h;
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY: return 0;
  }
  return 0;
}

// With a target the calls are both logged and drawn there; with a null target they are only
// logged.
HDC CreateRecordingDC(HDC target) {
  HDC h = newDC(dkRecording);
  dcOf(h)->target = target;
  return h;
}

HDC winpriv::createHookDC(GdiCallHook hook, const TRect& extent) {
  HDC h = newDC(dkRecording);
  DCObj* d = dcOf(h);
  d->hook = std::move(hook);
  // With no target there is no surface to measure, so the extent stands in as the device area for
  // clip queries such as GetClipBox.
  d->extent = QRect(extent.Left, extent.Top, extent.Width(), extent.Height());
  return h;
}

void winpriv::setDCDevice(HDC dc, const TRect& extent, DeviceCapsFn caps) {
  DCObj* d = dcOf(dc);
  if (!d) return;
  d->extent = QRect(extent.Left, extent.Top, extent.Width(), extent.Height());
  // Replaces any earlier answers; GetDeviceCaps asks this function before giving its own values.
  d->caps = std::move(caps);
}

// Returns the live log and not a copy: later calls on the DC change it, and deleting the DC ends
// it. An unknown handle gives a shared empty list.
const std::vector<String>& GetDCRecording(HDC dc) {
  static const std::vector<String> none;
  DCObj* d = dcOf(dc);
  return d ? d->log : none;
}

void ClearDCRecording(HDC dc) {
  if (DCObj* d = dcOf(dc)) d->log.clear();
}

// Declares d in the function that uses it and returns ret for an unknown DC, so it can stand only
// once in a scope and must come before any use of d.
#define DC_OR(ret)      \
  DCObj* d = dcOf(dc);  \
  if (!d) return ret;

COLORREF SetTextColor(HDC dc, COLORREF c) {
  DC_OR(CLR_INVALID);
  // The setters that record do so before storing the value. They return the old one, which callers
  // keep to restore it later.
  rec(d, "SetTextColor", {}, fmtColor(c));
  COLORREF o = d->st.text;
  d->st.text = c;
  return o;
}
COLORREF GetTextColor(HDC dc) { DC_OR(CLR_INVALID); return d->st.text; }
COLORREF SetBkColor(HDC dc, COLORREF c) {
  DC_OR(CLR_INVALID);
  rec(d, "SetBkColor", {}, fmtColor(c));
  COLORREF o = d->st.bk;
  d->st.bk = c;
  return o;
}
COLORREF GetBkColor(HDC dc) { DC_OR(CLR_INVALID); return d->st.bk; }
int SetBkMode(HDC dc, int mode) {
  DC_OR(0);
  rec(d, "SetBkMode", {mode});
  int o = d->st.bkMode;
  d->st.bkMode = mode;
  return o;
}
int GetBkMode(HDC dc) { DC_OR(0); return d->st.bkMode; }
int SetROP2(HDC dc, int mode) {
  DC_OR(0);
  rec(d, "SetROP2", {mode});
  int o = d->st.rop2;
  d->st.rop2 = mode;
  return o;
}
int GetROP2(HDC dc) { DC_OR(0); return d->st.rop2; }

int SetMapMode(HDC dc, int mode) {
  DC_OR(0);
  rec(d, "SetMapMode", {mode});
  int o = d->st.mapMode;
  d->st.mapMode = mode;
  // In the metric modes one inch of logical units covers 96 pixels: in MM_LOMETRIC 254 tenths of a
  // millimetre. The negative vertical extent makes y grow upwards.
  auto set = [&](int we, int ve) {
    d->st.winExt = {we, we};
    d->st.vpExt = {ve, -ve};
  };
  switch (mode) {
    case MM_TEXT: d->st.winExt = d->st.vpExt = {1, 1}; break;
    case MM_LOMETRIC: set(254, 96); break;
    case MM_HIMETRIC: set(2540, 96); break;
    case MM_LOENGLISH: set(100, 96); break;
    case MM_HIENGLISH: set(1000, 96); break;
    case MM_TWIPS: set(1440, 96); break;
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC:
      // Coming from MM_TEXT these two modes start at one to one. Coming from a metric mode they
      // keep its extents until the program sets others.
      if (o == MM_TEXT) d->st.winExt = d->st.vpExt = {1, 1};
      break;
  }
  return o;
}
int GetMapMode(HDC dc) { DC_OR(0); return d->st.mapMode; }
int SetPolyFillMode(HDC dc, int mode) { DC_OR(0); int o = d->st.polyFill; d->st.polyFill = mode; return o; }
int GetPolyFillMode(HDC dc) { DC_OR(0); return d->st.polyFill; }
int SetStretchBltMode(HDC dc, int mode) { DC_OR(0); int o = d->st.stretchMode; d->st.stretchMode = mode; return o; }
int GetStretchBltMode(HDC dc) { DC_OR(0); return d->st.stretchMode; }
COLORREF SetDCBrushColor(HDC dc, COLORREF c) { DC_OR(CLR_INVALID); COLORREF o = d->st.dcBrush; d->st.dcBrush = c; return o; }
COLORREF SetDCPenColor(HDC dc, COLORREF c) { DC_OR(CLR_INVALID); COLORREF o = d->st.dcPen; d->st.dcPen = c; return o; }

BOOL SetViewportOrgEx(HDC dc, int x, int y, TPoint* old) {
  DC_OR(false);
  rec(d, "SetViewportOrgEx", {x, y});
  if (old) *old = d->st.vpOrg;
  d->st.vpOrg = {x, y};
  return true;
}
BOOL GetViewportOrgEx(HDC dc, TPoint* p) { DC_OR(false); if (p) *p = d->st.vpOrg; return true; }
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, TPoint* old) {
  DC_OR(false);
  // Goes through the absolute setter, so a recording shows the resulting origin and not the
  // offset.
  return SetViewportOrgEx(dc, d->st.vpOrg.X + dx, d->st.vpOrg.Y + dy, old);
}
BOOL SetWindowOrgEx(HDC dc, int x, int y, TPoint* old) {
  DC_OR(false);
  rec(d, "SetWindowOrgEx", {x, y});
  if (old) *old = d->st.winOrg;
  d->st.winOrg = {x, y};
  return true;
}
BOOL GetWindowOrgEx(HDC dc, TPoint* p) { DC_OR(false); if (p) *p = d->st.winOrg; return true; }
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, TPoint* old) {
  DC_OR(false);
  return SetWindowOrgEx(dc, d->st.winOrg.X + dx, d->st.winOrg.Y + dy, old);
}

// Makes both axes use the same scale by reducing the larger one, keeping each sign. With a window
// of 100 by 100 and a viewport of 200 by 300 the scales are 2 and 3, so the viewport height
// becomes 200.
static void isotropicFix(DCObj* d) {
  if (d->st.mapMode != MM_ISOTROPIC || !d->st.winExt.cx || !d->st.winExt.cy) return;
  double sx = double(d->st.vpExt.cx) / d->st.winExt.cx, sy = double(d->st.vpExt.cy) / d->st.winExt.cy;
  if (std::abs(sx) > std::abs(sy))
    d->st.vpExt.cx = int(std::lround(d->st.winExt.cx * std::abs(sy) * (sx < 0 ? -1 : 1)));
  else
    d->st.vpExt.cy = int(std::lround(d->st.winExt.cy * std::abs(sx) * (sy < 0 ? -1 : 1)));
}

BOOL SetViewportExtEx(HDC dc, int x, int y, TSize* old) {
  DC_OR(false);
  if (old) *old = d->st.vpExt;
  // Only the two free modes take extents. In the others the call succeeds without changing
  // anything, since their scale is fixed by the mode.
  if (d->st.mapMode != MM_ISOTROPIC && d->st.mapMode != MM_ANISOTROPIC) return true;
  // A zero extent is refused, as it would make the scale zero or undefined. The old value has been
  // handed out by then.
  if (!x || !y) return false;
  d->st.vpExt = {x, y};
  isotropicFix(d);
  return true;
}
BOOL GetViewportExtEx(HDC dc, TSize* s) { DC_OR(false); if (s) *s = d->st.vpExt; return true; }
BOOL SetWindowExtEx(HDC dc, int x, int y, TSize* old) {
  DC_OR(false);
  if (old) *old = d->st.winExt;
  if (d->st.mapMode != MM_ISOTROPIC && d->st.mapMode != MM_ANISOTROPIC) return true;
  if (!x || !y) return false;
  d->st.winExt = {x, y};
  isotropicFix(d);
  return true;
}
BOOL GetWindowExtEx(HDC dc, TSize* s) { DC_OR(false); if (s) *s = d->st.winExt; return true; }

BOOL LPtoDP(HDC dc, TPoint* pts, int count) {
  DC_OR(false);
  for (int i = 0; i < count; ++i) {
    QPoint p = lpToDp(d, pts[i].X, pts[i].Y);
    pts[i] = {p.x(), p.y()};
  }
  return true;
}
BOOL DPtoLP(HDC dc, TPoint* pts, int count) {
  DC_OR(false);
  // The matrix is inverted once for all points. Results are rounded to the nearest unit, so a
  // point taken to logical units and back may move when the mapping scales.
  QTransform inv = logicalToDevice(d->st).inverted();
  for (int i = 0; i < count; ++i) {
    QPointF p = inv.map(QPointF(pts[i].X, pts[i].Y));
    pts[i] = {int(std::lround(p.x())), int(std::lround(p.y()))};
  }
  return true;
}
BOOL SetBrushOrgEx(HDC dc, int x, int y, TPoint* old) {
  DC_OR(false);
  if (old) *old = d->st.brushOrg;
  d->st.brushOrg = {x, y};
  return true;
}
BOOL GetBrushOrgEx(HDC dc, TPoint* p) { DC_OR(false); if (p) *p = d->st.brushOrg; return true; }
UINT SetTextAlign(HDC dc, UINT align) {
  DC_OR(GDI_ERROR);
  rec(d, "SetTextAlign", {align});
  UINT o = d->st.textAlign;
  d->st.textAlign = align;
  return o;
}
UINT GetTextAlign(HDC dc) { DC_OR(GDI_ERROR); return d->st.textAlign; }
int SetTextCharacterExtra(HDC dc, int extra) {
  DC_OR(int(0x80000000));
  rec(d, "SetTextCharacterExtra", {extra});
  int o = d->st.charExtra;
  d->st.charExtra = extra;
  return o;
}
int GetTextCharacterExtra(HDC dc) { DC_OR(int(0x80000000)); return d->st.charExtra; }
// Both results are zeroed first, so a caller gets no justification for an unknown DC and need not
// test anything.
void winpriv::textJustification(HDC dc, int& breakExtra, int& breakCount) {
  breakExtra = breakCount = 0;
  DCObj* d = dcOf(dc);
  if (!d) return;
  breakExtra = d->st.breakExtra;
  breakCount = d->st.breakCount;
}
BOOL SetTextJustification(HDC dc, int breakExtra, int breakCount) {
  DC_OR(false);
  rec(d, "SetTextJustification", {breakExtra, breakCount});
  // Without breaks there is nothing to spread the extra over, so both fields become zero; this
  // also clears an earlier justification.
  d->st.breakExtra = breakCount > 0 ? breakExtra : 0;
  d->st.breakCount = std::max(0, breakCount);
  return true;
}
BOOL GetCurrentPositionEx(HDC dc, TPoint* p) { DC_OR(false); if (p) *p = d->st.cur; return true; }

// ================================================================ clipping

static int regionKind(const QRegion& r) {
  if (r.isEmpty()) return NULLREGION;
  return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Everything a DC could draw on, device coordinates (for an unclipped DC).
static QRegion deviceExtent(DCObj* d) {
  // A recording with no target has no image to measure, so it reports the area it was given.
  if (d->kind == dkRecording && !d->target && d->extent) return QRegion(*d->extent);
  std::vector<Surface> ss;
  QRegion all;
  if (resolveSurfaces(d, ss))
    for (auto& s : ss) all |= s.clip ? *s.clip : QRegion(QRect(-s.ox, -s.oy, s.image->width(), s.image->height()));
  if (d->sysClip) all &= *d->sysClip;
  return all;
}

// What is left of the device area after the program's clip. The functions that change the clip
// return the kind of this region, not of the clip alone.
static QRegion currentClip(DCObj* d) {
  QRegion ext = deviceExtent(d);
  if (d->st.clip) ext &= *d->st.clip;
  return ext;
}

int SelectClipRgn(HDC dc, HRGN rgn) {
  DC_OR(ERROR);
  rec(d, "SelectClipRgn", {}, rgn ? "rgn" : "null");
  if (!rgn) {
    d->st.clip.reset();
    return regionKind(currentClip(d));
  }
  const QRegion* r = regionOf(rgn);
  if (!r) return ERROR;
  // The region is copied, so the caller may delete or change it at once. It is taken in device
  // coordinates, without the logical mapping.
  d->st.clip = *r;
  return regionKind(currentClip(d));
}

int ExtSelectClipRgn(HDC dc, HRGN rgn, int mode) {
  DC_OR(ERROR);
  // Copy mode is the one that accepts a null region, which removes the clip. The other modes need
  // a region to combine with.
  if (mode == RGN_COPY) return SelectClipRgn(dc, rgn);
  const QRegion* r = regionOf(rgn);
  if (!r) return ERROR;
  // An unclipped DC has no region to combine with, so the whole device area stands in for it;
  // taking a rectangle away from an unclipped DC thus leaves the rest of the device.
  QRegion cur = d->st.clip ? *d->st.clip : deviceExtent(d);
  switch (mode) {
    case RGN_AND: cur &= *r; break;
    case RGN_OR: cur |= *r; break;
    case RGN_XOR: cur ^= *r; break;
    case RGN_DIFF: cur -= *r; break;
  }
  d->st.clip = cur;
  return regionKind(currentClip(d));
}

int GetClipRgn(HDC dc, HRGN rgn) {
  DC_OR(-1);
  QRegion* out = mutableRegionOf(rgn);
  if (!out) return -1;
  // Returning 0 for an unclipped DC leaves the caller's region unchanged, which keeps that case
  // apart from an empty clip, where the result is 1 and the region is emptied.
  if (!d->st.clip) return 0;
  *out = *d->st.clip;
  return 1;
}

int GetClipBox(HDC dc, TRect* r) {
  DC_OR(ERROR);
  QRegion c = currentClip(d);
  QRect b = c.boundingRect();
  if (r) {
    // Right and bottom come from left + width, as QRect's own right() is one less than the
    // exclusive edge GDI reports. Both corners are then mapped back to logical units and ordered,
    // since the mapping may flip an axis.
    TPoint pts[2] = {{b.left(), b.top()}, {b.left() + b.width(), b.top() + b.height()}};
    DPtoLP(dc, pts, 2);
    *r = {std::min(pts[0].X, pts[1].X), std::min(pts[0].Y, pts[1].Y), std::max(pts[0].X, pts[1].X),
          std::max(pts[0].Y, pts[1].Y)};
    if (c.isEmpty()) *r = {};
  }
  return regionKind(c);
}

int ExcludeClipRect(HDC dc, int l, int t, int r, int b) {
  DC_OR(ERROR);
  rec(d, "ExcludeClipRect", {l, t, r, b});
  // The first cut of an unclipped DC starts from the device area. The result is stored as an
  // explicit clip, so the DC counts as clipped from then on.
  QRegion cur = d->st.clip ? *d->st.clip : deviceExtent(d);
  cur -= QRegion(devRect(d, l, t, r, b));
  d->st.clip = cur;
  return regionKind(currentClip(d));
}

int IntersectClipRect(HDC dc, int l, int t, int r, int b) {
  DC_OR(ERROR);
  rec(d, "IntersectClipRect", {l, t, r, b});
  QRegion cur = d->st.clip ? *d->st.clip : deviceExtent(d);
  cur &= QRegion(devRect(d, l, t, r, b));
  d->st.clip = cur;
  return regionKind(currentClip(d));
}

int OffsetClipRgn(HDC dc, int dx, int dy) {
  DC_OR(ERROR);
  if (d->st.clip) d->st.clip = d->st.clip->translated(dx, dy);
  return regionKind(currentClip(d));
}

BOOL RectVisible(HDC dc, const TRect* r) {
  DC_OR(false);
  if (!r) return false;
  // Such a recording treats everything as visible, so a program that skips hidden parts still
  // issues all of its calls.
  if (d->kind == dkRecording && !d->target) return true;
  return currentClip(d).intersects(devRect(d, r->Left, r->Top, r->Right, r->Bottom));
}

BOOL PtVisible(HDC dc, int x, int y) {
  DC_OR(false);
  return currentClip(d).contains(lpToDp(d, x, y));
}

// ================================================================ drawing

BOOL MoveToEx(HDC dc, int x, int y, TPoint* old) {
  DC_OR(false);
  rec(d, "MoveToEx", {x, y});
  if (old) *old = d->st.cur;
  d->st.cur = {x, y};
  return true;
}

BOOL LineTo(HDC dc, int x, int y) {
  DC_OR(false);
  rec(d, "LineTo", {x, y});
  TPoint from = d->st.cur;
  // The position moves before the early return, so with a null pen or R2_NOP the next line still
  // starts from the right point.
  d->st.cur = {x, y};
  if (penIsNull(d) || d->st.rop2 == R2_NOP) return true;
  withPainter(d, [&](QPainter& p, const Surface&) {
    setPen(p, d);
    p.setCompositionMode(compositionFor(d->st.rop2));
    strokeWithGaps(p, d, [&] { p.drawLine(QPoint(from.X, from.Y), QPoint(x, y)); });
  });
  return true;
}

static String pointsText(const TPoint* pts, int n) {
  String s;
  for (int i = 0; i < n; ++i) {
    if (i) s += ',';
    s += std::to_string(pts[i].X) + ':' + std::to_string(pts[i].Y);
  }
  return s;
}

static QPolygon toPolygon(const TPoint* pts, int n) {
  QPolygon poly(n);
  for (int i = 0; i < n; ++i) poly[i] = QPoint(pts[i].X, pts[i].Y);
  return poly;
}

BOOL Polyline(HDC dc, const TPoint* pts, int count) {
  DC_OR(false);
  if (!pts || count < 2) return false;
  rec(d, "Polyline", {}, pointsText(pts, count));
  if (penIsNull(d) || d->st.rop2 == R2_NOP) return true;
  withPainter(d, [&](QPainter& p, const Surface&) {
    setPen(p, d);
    p.setCompositionMode(compositionFor(d->st.rop2));
    QPolygon poly = toPolygon(pts, count);
    strokeWithGaps(p, d, [&] { p.drawPolyline(poly); });
  });
  return true;
}

BOOL PolylineTo(HDC dc, const TPoint* pts, DWORD count) {
  DC_OR(false);
  // Prepends the current position and draws one polyline, so joins between the segments come out
  // as in Polyline; the recording shows it as a Polyline with that first point included. The
  // position then moves to the last point.
  std::vector<TPoint> all{d->st.cur};
  all.insert(all.end(), pts, pts + count);
  BOOL ok = Polyline(dc, all.data(), int(all.size()));
  if (count) d->st.cur = pts[count - 1];
  return ok;
}

BOOL PolyPolyline(HDC dc, const TPoint* pts, const DWORD* counts, DWORD polylines) {
  DC_OR(false);
  // One batch is one call in the recording; its lines follow as polylines.
  rec(d, "PolyPolyline", {(long long)polylines});
  const TPoint* p = pts;
  for (DWORD i = 0; i < polylines; ++i) {
    Polyline(dc, p, int(counts[i]));
    // The points of all lines lie one after another, and the counts tell where each line begins.
    p += counts[i];
  }
  return true;
}

// Fills and outlines a figure: the brush and the pen both follow the ROP2 mode.
template <class Fill, class Stroke>
static void figure(DCObj* d, Fill&& fill, Stroke&& stroke) {
  // fill runs with no pen and stroke with no brush, each under the same raster mode. Keeping them
  // apart lets strokeWithGaps repeat the outline without filling again, but a pixel covered by
  // both is combined twice.
  if (d->st.rop2 == R2_NOP) return;
  withPainter(d, [&](QPainter& p, const Surface& s) {
    p.setCompositionMode(compositionFor(d->st.rop2));
    BrushObj* b = brushOf(d->st.brush);
    if (b && b->lb.lbStyle != BS_NULL) {
      setBrush(p, d, d->st.brush, s);
      p.setPen(Qt::NoPen);
      fill(p);
    }
    if (!penIsNull(d)) {
      setPen(p, d, true);
      p.setBrush(Qt::NoBrush);
      strokeWithGaps(p, d, [&] { stroke(p); });
    }
  });
}

BOOL Polygon(HDC dc, const TPoint* pts, int count) {
  DC_OR(false);
  if (!pts || count < 2) return false;
  rec(d, "Polygon", {}, pointsText(pts, count));
  QPolygon poly = toPolygon(pts, count);
  // Alternate filling leaves a hole where the outline crosses itself an even number of times, as
  // in the middle of a five-pointed star; winding fills it.
  Qt::FillRule rule = d->st.polyFill == WINDING ? Qt::WindingFill : Qt::OddEvenFill;
  figure(d, [&](QPainter& p) { p.drawPolygon(poly, rule); }, [&](QPainter& p) { p.drawPolygon(poly, rule); });
  return true;
}

BOOL PolyPolygon(HDC dc, const TPoint* pts, const int* counts, int polygons) {
  DC_OR(false);
  QPainterPath path;
  // All polygons go into a single path, so the fill rule sees them together: in alternate mode a
  // polygon inside another cuts a hole.
  path.setFillRule(d->st.polyFill == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
  const TPoint* p0 = pts;
  for (int i = 0; i < polygons; ++i) {
    path.addPolygon(QPolygonF(toPolygon(p0, counts[i])));
    path.closeSubpath();
    p0 += counts[i];
  }
  // The counts, then every point: "3 4|x:y,...".
  String shape;
  int total = 0;
  for (int i = 0; i < polygons; ++i) {
    if (i) shape += ' ';
    shape += std::to_string(counts[i]);
    total += counts[i];
  }
  rec(d, "PolyPolygon", {polygons}, shape + '|' + pointsText(pts, total));
  figure(d, [&](QPainter& p) { p.drawPath(path); }, [&](QPainter& p) { p.drawPath(path); });
  return true;
}

BOOL PolyBezier(HDC dc, const TPoint* pts, DWORD count) {
  DC_OR(false);
  if (count < 4) return false;
  QPainterPath path(QPointF(pts[0].X, pts[0].Y));
  // After the first point each curve takes three more, two control points and an end. Four points
  // give one curve and seven give two; points left over at the end are not drawn.
  for (DWORD i = 1; i + 2 < count + 0 && i + 2 <= count - 1; i += 3)
    path.cubicTo(pts[i].X, pts[i].Y, pts[i + 1].X, pts[i + 1].Y, pts[i + 2].X, pts[i + 2].Y);
  rec(d, "PolyBezier", {}, pointsText(pts, int(count)));
  if (penIsNull(d)) return true;
  withPainter(d, [&](QPainter& p, const Surface&) {
    setPen(p, d);
    p.setCompositionMode(compositionFor(d->st.rop2));
    p.drawPath(path);
  });
  return true;
}

static void normalise(int& l, int& t, int& r, int& b) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
}

// With a wide inside-frame pen the figure stays within its rectangle.
static int insideInset(DCObj* d) {
  PenObj* pen = penOf(d->st.pen);
  if (!pen || (pen->lp.lopnStyle & PS_STYLE_MASK) != PS_INSIDEFRAME || pen->lp.lopnWidth.X <= 1) return 0;
  // Moves the outline inwards by half the pen width, as a pen is centred on its path: a width of 5
  // gives 2.
  return pen->lp.lopnWidth.X / 2;
}

BOOL Rectangle(HDC dc, int l, int t, int r, int b) {
  DC_OR(false);
  rec(d, "Rectangle", {l, t, r, b});
  normalise(l, t, r, b);
  if (r - l < 1 || b - t < 1) return true;
  bool pen = !penIsNull(d);
  PenObj* po = penOf(d->st.pen);
  int pw = po ? po->lp.lopnWidth.X : 0;
  // With a thin pen the filling leaves out the outline's pixels, so under a mode such as XOR they
  // are combined once. From 0 to 10 the outline covers pixels 0 to 9 and the filling 1 to 8; with
  // no pen the filling covers 0 to 8.
  if (!pen || pw <= 1) {
    figure(
        d,
        [&](QPainter& p) {
          if (pen) p.drawRect(QRect(l + 1, t + 1, r - l - 2, b - t - 2));
          else p.drawRect(QRect(l, t, r - l - 1, b - t - 1));
        },
        [&](QPainter& p) { p.drawRect(QRect(l, t, r - l - 1, b - t - 1)); });
  } else {
    int in = insideInset(d);
    QRectF box(l + in, t + in, r - l - 2 * in - 1, b - t - 2 * in - 1);
    figure(d, [&](QPainter& p) { p.drawRect(box); }, [&](QPainter& p) { p.drawRect(box); });
  }
  return true;
}

BOOL RoundRect(HDC dc, int l, int t, int r, int b, int w, int h) {
  DC_OR(false);
  rec(d, "RoundRect", {l, t, r, b, w, h});
  normalise(l, t, r, b);
  // w and h are the full size of the corner ellipse, while Qt takes radii, hence the halves below.
  QRectF box(l, t, r - l - 1, b - t - 1);
  figure(d, [&](QPainter& p) { p.drawRoundedRect(box, w / 2.0, h / 2.0); },
         [&](QPainter& p) { p.drawRoundedRect(box, w / 2.0, h / 2.0); });
  return true;
}

BOOL Ellipse(HDC dc, int l, int t, int r, int b) {
  DC_OR(false);
  rec(d, "Ellipse", {l, t, r, b});
  normalise(l, t, r, b);
  int in = insideInset(d);
  QRectF box(l + in, t + in, r - l - 1 - 2 * in, b - t - 1 - 2 * in);
  figure(d, [&](QPainter& p) { p.drawEllipse(box); }, [&](QPainter& p) { p.drawEllipse(box); });
  return true;
}

static double angleOf(const QRectF& box, int x, int y) {
  QPointF c = box.center();
  // Gives the angle Qt's arc functions expect, as if the ellipse were stretched to a circle; y is
  // negated because the screen's y points down. In a box 200 by 100, a point 100 right of and 50
  // above the centre gives atan2(100, 100), 45 degrees.
  double a = std::atan2(-(y - c.y()) * box.width() / std::max(1.0, box.height()), x - c.x());
  return a * 180.0 / M_PI;
}

// The arc runs counter-clockwise from the start radial to the end radial.
static double sweepOf(double a0, double a1) {
  // The result is above 0 and at most 360. From 90 to 0 degrees it is 270, the long way round, and
  // equal angles give the whole ellipse.
  double s = a1 - a0;
  while (s <= 0) s += 360;
  return s;
}

BOOL Arc(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  DC_OR(false);
  rec(d, "Arc", {l, t, r, b, xs, ys, xe, ye});
  normalise(l, t, r, b);
  QRectF box(l, t, r - l - 1, b - t - 1);
  double a0 = angleOf(box, xs, ys), a1 = angleOf(box, xe, ye);
  if (penIsNull(d)) return true;
  withPainter(d, [&](QPainter& p, const Surface&) {
    setPen(p, d);
    p.setCompositionMode(compositionFor(d->st.rop2));
    // Qt counts these angles in sixteenths of a degree, with a positive sweep running
    // counter-clockwise.
    p.drawArc(box, int(a0 * 16), int(sweepOf(a0, a1) * 16));
  });
  return true;
}

BOOL Chord(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  DC_OR(false);
  rec(d, "Chord", {l, t, r, b, xs, ys, xe, ye});
  normalise(l, t, r, b);
  QRectF box(l, t, r - l - 1, b - t - 1);
  double a0 = angleOf(box, xs, ys), a1 = angleOf(box, xe, ye);
  figure(d, [&](QPainter& p) { p.drawChord(box, int(a0 * 16), int(sweepOf(a0, a1) * 16)); },
         [&](QPainter& p) { p.drawChord(box, int(a0 * 16), int(sweepOf(a0, a1) * 16)); });
  return true;
}

BOOL Pie(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  DC_OR(false);
  rec(d, "Pie", {l, t, r, b, xs, ys, xe, ye});
  normalise(l, t, r, b);
  QRectF box(l, t, r - l - 1, b - t - 1);
  double a0 = angleOf(box, xs, ys), a1 = angleOf(box, xe, ye);
  figure(d, [&](QPainter& p) { p.drawPie(box, int(a0 * 16), int(sweepOf(a0, a1) * 16)); },
         [&](QPainter& p) { p.drawPie(box, int(a0 * 16), int(sweepOf(a0, a1) * 16)); });
  return true;
}

// A brush handle, or a system colour index + 1 in its place.
static HGDIOBJ realBrush(HBRUSH br) {
  auto v = std::uintptr_t(br);
  // Small handle values cannot be addresses, so they are read as the customary COLOR_xxx + 1. Zero
  // is passed on unchanged, and patternOf later treats it as hollow.
  if (v > 0 && v <= std::uintptr_t(COLOR_ENDCOLORS + 1)) return GetSysColorBrush(int(v - 1));
  return br;
}

// Fills device pixels with a brush through a ternary raster operation.
static void patFill(DCObj* d, const QRect& dev, HGDIOBJ brush, uint8_t rop) {
  PatternSource ps = patternOf(d, brush);
  // A hollow brush draws nothing where the operation needs a pattern. Operations that do not, such
  // as inverting with 0x55, go on, which is why InvertRect can pass a null brush.
  if (ps.hollow && ropUsesPattern(rop)) return;
  constexpr uint8_t PatCopy = 0xF0;
  forEachPixelRect(d, dev, [&](QImage& img, const QRect& r, const Surface& s) {
    if (rop == PatCopy && !ps.hollow && ps.solid) {
      // The common erase: one colour over whole rows.
      const QRgb c = 0xFF000000 | (ps.color & 0xFFFFFF);
      fillRows(img, r, 1, [&](QRgb* line, int) { std::fill(line, line + r.width(), c); });
      return;
    }
    if (rop == PatCopy && !ps.hollow) {
      // A pattern copied: its rows stepped along once, then repeated.
      const int w = ps.img.width(), h = ps.img.height();
      // The image's row goes back to device coordinates by taking off the surface offset, then to
      // the brush origin. The start depends on the pixel and not on the rectangle, so pieces of a
      // split clip match at their edges.
      fillRows(img, r, h, [&](QRgb* line, int y) {
        const auto* pattern = reinterpret_cast<const QRgb*>(ps.img.constScanLine(((y - s.oy - ps.oy) % h + h) % h));
        // The remainder is taken once for the row's first pixel; after that px steps along and
        // wraps at the pattern width.
        for (int x = 0, px = ((r.left() - s.ox - ps.ox) % w + w) % w; x < r.width(); ++x) {
          line[x] = 0xFF000000 | (pattern[px] & 0xFFFFFF);
          if (++px == w) px = 0;
        }
      });
      return;
    }
    for (int y = r.top(); y <= r.bottom(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = r.left(); x <= r.right(); ++x) {
        uint32_t P = ps.hollow ? 0 : ps.at(x - s.ox, y - s.oy);
        // The general case, pixel by pixel. There is no source here, so 0 stands in for it, and
        // the top byte is set again because the operation may have cleared it.
        line[x] = 0xFF000000 | (rop3(rop, P, 0, line[x]) & 0xFFFFFF);
      }
    }
  });
}

int FillRect(HDC dc, const TRect* r, HBRUSH br) {
  DC_OR(0);
  if (!r) return 0;
  HGDIOBJ b = realBrush(br);
  if (d->kind == dkRecording) rec(d, "FillRect", {r->Left, r->Top, r->Right, r->Bottom}, describeObj(b));
  // Unlike the drawing of figures, fills do not swap reversed edges: such a rectangle is recorded,
  // reported as done, and nothing is painted.
  if (r->Right <= r->Left || r->Bottom <= r->Top) return 1;
  patFill(d, devRect(d, r->Left, r->Top, r->Right, r->Bottom), b, 0xF0);
  return 1;
}

int FrameRect(HDC dc, const TRect* r, HBRUSH br) {
  DC_OR(0);
  if (!r) return 0;
  HGDIOBJ b = realBrush(br);
  if (d->kind == dkRecording) rec(d, "FrameRect", {r->Left, r->Top, r->Right, r->Bottom}, describeObj(b));
  if (r->Right <= r->Left || r->Bottom <= r->Top) return 1;
  QRect o = devRect(d, r->Left, r->Top, r->Right, r->Bottom);
  // The one-pixel border is the rectangle less its inside, as a region of separate parts, so no
  // pixel is painted twice. If the rectangle is at most two pixels across, there is no inside and
  // all of it is filled.
  QRegion frame = QRegion(o) - QRegion(o.adjusted(1, 1, -1, -1));
  for (const QRect& part : frame) patFill(d, part, b, 0xF0);
  return 1;
}

BOOL InvertRect(HDC dc, const TRect* r) {
  DC_OR(false);
  if (!r) return false;
  rec(d, "InvertRect", {r->Left, r->Top, r->Right, r->Bottom});
  if (r->Right <= r->Left || r->Bottom <= r->Top) return true;
  // 0x55 is the complement of the destination, so the same call a second time brings the old
  // pixels back.
  patFill(d, devRect(d, r->Left, r->Top, r->Right, r->Bottom), nullptr, 0x55);
  return true;
}

// Each rectangle is filled on its own, and patterns still join because patFill places them by
// device pixel. The + 1 turns QRect's inclusive edges into the exclusive ones devRect takes.
static void regionFill(DCObj* d, const QRegion& rgn, HGDIOBJ brush, uint8_t rop) {
  // Region coordinates are logical in MM_TEXT terms (device units offset by the origins).
  for (const QRect& r : rgn) patFill(d, devRect(d, r.left(), r.top(), r.right() + 1, r.bottom() + 1), brush, rop);
}

BOOL FillRgn(HDC dc, HRGN rgn, HBRUSH br) {
  DC_OR(false);
  const QRegion* r = regionOf(rgn);
  if (!r) return false;
  if (d->kind == dkRecording) rec(d, "FillRgn", {}, describeObj(realBrush(br)));
  regionFill(d, *r, realBrush(br), 0xF0);
  return true;
}

BOOL PaintRgn(HDC dc, HRGN rgn) {
  DC_OR(false);
  const QRegion* r = regionOf(rgn);
  if (!r) return false;
  regionFill(d, *r, d->st.brush, 0xF0);
  return true;
}

BOOL InvertRgn(HDC dc, HRGN rgn) {
  DC_OR(false);
  const QRegion* r = regionOf(rgn);
  if (!r) return false;
  rec(d, "InvertRgn", {});
  regionFill(d, *r, nullptr, 0x55);
  return true;
}

BOOL FrameRgn(HDC dc, HRGN rgn, HBRUSH br, int w, int h) {
  DC_OR(false);
  const QRegion* r = regionOf(rgn);
  if (!r) return false;
  if (d->kind == dkRecording) rec(d, "FrameRgn", {w, h}, describeObj(realBrush(br)));
  // The frame is the region less the region shrunk by w and h on every side.
  QRegion inner = *r;
  // After the four cuts a pixel remains only if the pixels w to its left and right and h above and
  // below also lie in the region. What is then taken away from the whole is a border w wide at the
  // sides and h high at top and bottom.
  inner &= r->translated(w, 0);
  inner &= r->translated(-w, 0);
  inner &= r->translated(0, h);
  inner &= r->translated(0, -h);
  regionFill(d, *r - inner, realBrush(br), 0xF0);
  return true;
}

BOOL PatBlt(HDC dc, int x, int y, int w, int h, DWORD rop) {
  DC_OR(false);
  rec(d, "PatBlt", {x, y, w, h, (long long)rop});
  if (!w || !h) return true;
  patFill(d, devRect(d, x, y, x + w, y + h), d->st.brush, uint8_t(rop >> 16));
  return true;
}

// The source pixels of a block copy at the destination's size (w by h). A destination
// far beyond any surface (a damaged metafile's mapping) keeps the pixels unscaled and
// samples them where it draws, instead of scaling them whole into memory it cannot have.
struct SourcePixels {
  QImage img;
  int w = 0, h = 0;
  // Picks the source row for a destination row in the unscaled case: with 100 rows in the image
  // and h of 1000000, row 500000 reads row 50. The product is taken in long long, as it can exceed
  // an int.
  int row(int y) const { return h == img.height() ? y : int((long long)y * img.height() / h); }
  int col(int x) const { return w == img.width() ? x : int((long long)x * img.width() / w); }
};

// The source pixels of a block copy, sized to the destination and converted
// between monochrome and colour the platform's way.
static bool sourceImage(DCObj* src, DCObj* dst, int xs, int ys, int ws, int hs, int wd, int hd, SourcePixels& out) {
  // The source rectangle goes through the source DC's own mapping. Negative sizes come out in
  // order here; mirroring is worked out separately from the signs.
  QRect sr = devRect(src, xs, ys, xs + ws, ys + hs);
  std::vector<Surface> ss;
  if (!resolveSurfaces(src, ss) || ss.empty()) return false;
  QImage img(sr.size(), QImage::Format_RGB32);
  // Parts of the rectangle that lie outside the source's surfaces stay black.
  img.fill(0xFF000000);
  bool mono = false;
  if (ss.size() == 1) {
    const Surface& s = ss[0];
    QPainter p(&img);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(0, 0), *s.image, sr.translated(s.ox, s.oy));
    mono = s.monochrome;
  } else {
    // The screen: bottom window first so the topmost ends up on top.
    QPainter p(&img);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (auto it = ss.rbegin(); it != ss.rend(); ++it) {
      p.save();
      QRegion c = (it->clip ? *it->clip : QRegion(QRect(-it->ox, -it->oy, it->image->width(), it->image->height())));
      p.setClipRegion(c.translated(-sr.left(), -sr.top()));
      p.drawImage(QPoint(-sr.left() - it->ox, -sr.top() - it->oy), *it->image);
      p.restore();
    }
  }
  // The image is turned over only if source and destination run in opposite directions on that
  // axis; two negative sizes cancel out. For the destination the sign is that of the mapped size,
  // so a mapping that flips y counts as well.
  bool mirrorX = (ws < 0) != (wd < 0), mirrorY = (hs < 0) != (hd < 0);
  if (mirrorX || mirrorY) img = img.mirrored(mirrorX, mirrorY);
  int aw = std::abs(wd), ah = std::abs(hd);
  constexpr long long kMaxScaledPixels = 1LL << 26;
  // The limit is 2^26 pixels, a square of 8192 by 8192, or 256 MiB at four bytes each. Above it
  // the image stays unscaled and SourcePixels does the scaling while drawing.
  bool sampled = !img.isNull() && (long long)aw * ah > kMaxScaledPixels;
  if (!sampled && (img.width() != aw || img.height() != ah))
    img = img.scaled(aw, ah, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  // Destination monochrome state.
  std::vector<Surface> ds;
  bool dstMono = resolveSurfaces(dst, ds) && !ds.empty() && ds[0].monochrome;
  if (mono && !dstMono) {
    // From monochrome to colour, black pixels take the destination's text colour and white ones
    // its background colour.
    QRgb fg = toQRgb(plain(dst->st.text)), bg = toQRgb(plain(dst->st.bk));
    for (int y = 0; y < img.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < img.width(); ++x) line[x] = (line[x] & 0xFFFFFF) ? bg : fg;
    }
  } else if (!mono && dstMono) {
    // From colour to monochrome, pixels equal to the source DC's background colour become white
    // and all others black. This is how programs make a mask: set the background to the
    // transparent colour, then copy.
    QRgb bk = toQRgb(plain(src->st.bk)) & 0xFFFFFF;
    for (int y = 0; y < img.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < img.width(); ++x) line[x] = ((line[x] & 0xFFFFFF) == bk) ? 0xFFFFFFFF : 0xFF000000;
    }
  }
  out.img = img;
  // When sampled, the size given out is the wanted one and not the image's, which is what makes
  // row and col scale.
  out.w = sampled ? aw : img.width();
  out.h = sampled ? ah : img.height();
  return true;
}

static BOOL blt(HDC dst, int x, int y, int w, int h, HDC src, int xs, int ys, int ws, int hs, DWORD rop, const char* name) {
  DCObj* d = dcOf(dst);
  if (!d) return false;
  rec(d, name, {x, y, w, h, xs, ys, ws, hs, (long long)rop}, String(), src);
  // The third byte of the raster operation code is the truth table rop3 works from; the rest of
  // the code is not used.
  uint8_t idx = uint8_t(rop >> 16);
  if (!w || !h) return true;
  QRect dev = devRect(d, x, y, x + w, y + h);
  // Operations such as BLACKNESS need no source, so this comes before the source DC is looked up
  // and a null src is accepted for them.
  if (!ropUsesSource(idx)) {
    patFill(d, dev, d->st.brush, idx);
    return true;
  }
  DCObj* s = dcOf(src);
  if (!s) return false;
  // Destination extent in device pixels decides the scaled source size.
  QPoint p0 = lpToDp(d, x, y), p1 = lpToDp(d, x + w, y + h);
  // The sign is kept here, unlike in dev, because sourceImage reads the mirroring from it.
  int wd = p1.x() - p0.x(), hd = p1.y() - p0.y();
  SourcePixels simg;
  if (!sourceImage(s, d, xs, ys, ws, hs, wd, hd, simg)) return false;
  PatternSource ps = patternOf(d, d->st.brush);
  bool usesP = ropUsesPattern(idx);
  forEachPixelRect(d, dev, [&](QImage& img, const QRect& r, const Surface& sf) {
    for (int yy = r.top(); yy <= r.bottom(); ++yy) {
      auto* line = reinterpret_cast<QRgb*>(img.scanLine(yy));
      // Position within the destination rectangle, from the device pixel and not the clip piece,
      // so a partly covered copy still shows the right part. The test below guards against the two
      // sizes differing by rounding.
      int sy = yy - sf.oy - dev.top();
      if (sy < 0 || sy >= simg.h) continue;
      auto* sline = reinterpret_cast<const QRgb*>(simg.img.constScanLine(simg.row(sy)));
      for (int xx = r.left(); xx <= r.right(); ++xx) {
        int sx = xx - sf.ox - dev.left();
        if (sx < 0 || sx >= simg.w) continue;
        uint32_t P = usesP && !ps.hollow ? ps.at(xx - sf.ox, yy - sf.oy) : 0;
        line[xx] = 0xFF000000 | (rop3(idx, P, sline[simg.col(sx)], line[xx]) & 0xFFFFFF);
      }
    }
  });
  return true;
}

BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int xSrc, int ySrc, DWORD rop) {
  return blt(dst, x, y, w, h, src, xSrc, ySrc, w, h, rop, "BitBlt");
}

BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int xSrc, int ySrc, int wSrc, int hSrc, DWORD rop) {
  return blt(dst, x, y, w, h, src, xSrc, ySrc, wSrc, hSrc, rop, "StretchBlt");
}

BOOL MaskBlt(HDC dst, int x, int y, int w, int h, HDC src, int xSrc, int ySrc, HBITMAP mask, int xMask, int yMask,
             DWORD rop) {
  QImage* m = bitmapImage(mask);
  // Without a mask the copy is a plain one, with the background operation in the top byte removed.
  if (!m) return BitBlt(dst, x, y, w, h, src, xSrc, ySrc, rop & 0xFFFFFF);
  // Foreground operation where the mask is 1, background operation where it is 0.
  DCObj* d = dcOf(dst);
  if (!d) return false;
  HDC tmp = CreateCompatibleDC(dst);
  HBITMAP fg = CreateCompatibleBitmap(dst, w, h), bgb = CreateCompatibleBitmap(dst, w, h);
  HGDIOBJ old = SelectObject(tmp, fg);
  // Both work bitmaps first receive the present destination pixels, so operations that combine
  // with the destination have the right values to work on.
  BitBlt(tmp, 0, 0, w, h, dst, x, y, SRCCOPY);
  SelectObject(tmp, bgb);
  BitBlt(tmp, 0, 0, w, h, dst, x, y, SRCCOPY);
  SelectObject(tmp, fg);
  SelectObject(tmp, d->st.brush);
  // The foreground operation sits in the third byte of rop and the background one in the top byte,
  // moved down by 8 further on. The low word does not matter, as blt reads only the third byte.
  BitBlt(tmp, 0, 0, w, h, src, xSrc, ySrc, (rop & 0x00FF0000) | 0x20);
  SelectObject(tmp, bgb);
  BitBlt(tmp, 0, 0, w, h, src, xSrc, ySrc, ((rop >> 8) & 0x00FF0000) | 0x20);
  QImage* fi = bitmapImage(fg);
  QImage* bi = bitmapImage(bgb);
  for (int yy = 0; yy < h; ++yy)
    for (int xx = 0; xx < w; ++xx) {
      // Pixels beyond the mask's edge count as 0 and take the background result. The merged
      // picture is gathered in fg and copied to the destination in one go.
      bool on = xMask + xx < m->width() && yMask + yy < m->height() && (m->pixel(xMask + xx, yMask + yy) & 0xFFFFFF);
      if (!on) fi->setPixel(xx, yy, bi->pixel(xx, yy));
    }
  SelectObject(tmp, fg);
  BitBlt(dst, x, y, w, h, tmp, 0, 0, SRCCOPY);
  // Restoring the old bitmap and deleting the DC come before the bitmaps are deleted, so neither
  // is still selected and both are freed at once.
  SelectObject(tmp, old);
  DeleteDC(tmp);
  DeleteObject(fg);
  DeleteObject(bgb);
  return true;
}

BOOL TransparentBlt(HDC dst, int x, int y, int w, int h, HDC src, int xSrc, int ySrc, int wSrc, int hSrc,
                    UINT transparent) {
  DCObj* d = dcOf(dst);
  DCObj* s = dcOf(src);
  if (!d || !s) return false;
  rec(d, "TransparentBlt", {x, y, w, h, xSrc, ySrc, wSrc, hSrc, (long long)transparent}, String(), src);
  QPoint p0 = lpToDp(d, x, y), p1 = lpToDp(d, x + w, y + h);
  SourcePixels simg;
  if (!sourceImage(s, d, xSrc, ySrc, wSrc, hSrc, p1.x() - p0.x(), p1.y() - p0.y(), simg)) return false;
  QRect dev = devRect(d, x, y, x + w, y + h);
  // The key is compared after scaling. sourceImage scales without smoothing, so the key colour has
  // not been blended with its neighbours and an exact comparison works.
  QRgb key = toQRgb(plain(transparent)) & 0xFFFFFF;
  forEachPixelRect(d, dev, [&](QImage& img, const QRect& r, const Surface& sf) {
    for (int yy = r.top(); yy <= r.bottom(); ++yy) {
      int sy = yy - sf.oy - dev.top();
      if (sy < 0 || sy >= simg.h) continue;
      auto* line = reinterpret_cast<QRgb*>(img.scanLine(yy));
      auto* sline = reinterpret_cast<const QRgb*>(simg.img.constScanLine(simg.row(sy)));
      for (int xx = r.left(); xx <= r.right(); ++xx) {
        int sx = xx - sf.ox - dev.left();
        if (sx < 0 || sx >= simg.w) continue;
        QRgb px = sline[simg.col(sx)];
        if ((px & 0xFFFFFF) != key) line[xx] = px;
      }
    }
  });
  return true;
}

int SetDIBitsToDevice(HDC dc, int x, int y, DWORD w, DWORD h, int xSrc, int ySrc, UINT, UINT lines, const void* bits,
                      const BITMAPINFO* bmi, UINT) {
  if (!bits || !bmi) return 0;
  // The data is put into a temporary bitmap and copied from a memory DC, so clipping, mapping and
  // monochrome conversion are those of BitBlt. A recording shows the call as a BitBlt.
  QImage img = imageFromDIB(bits, bmi);
  HBITMAP b = CreateBitmap(img.width(), img.height(), 1, 32, nullptr);
  *bitmapImage(b) = img;
  HDC tmp = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(tmp, b);
  BitBlt(dc, x, y, int(w), int(h), tmp, xSrc, ySrc, SRCCOPY);
  SelectObject(tmp, old);
  DeleteDC(tmp);
  DeleteObject(b);
  return int(lines);
}

int StretchDIBits(HDC dc, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc, int hSrc,
                  const void* bits, const BITMAPINFO* bmi, UINT, DWORD rop) {
  if (!bits || !bmi) return 0;
  // As in SetDIBitsToDevice, but by way of StretchBlt, so the raster operation and both sizes take
  // effect and the recording shows a StretchBlt.
  QImage img = imageFromDIB(bits, bmi);
  HBITMAP b = CreateBitmap(img.width(), img.height(), 1, 32, nullptr);
  *bitmapImage(b) = img;
  HDC tmp = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(tmp, b);
  StretchBlt(dc, xDest, yDest, wDest, hDest, tmp, xSrc, ySrc, wSrc, hSrc, rop);
  SelectObject(tmp, old);
  DeleteDC(tmp);
  DeleteObject(b);
  return hSrc;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF c) {
  DC_OR(CLR_INVALID);
  rec(d, "SetPixel", {x, y}, fmtColor(c));
  QPoint p = lpToDp(d, x, y);
  // Set only if the pixel lies within the clip of some surface. Otherwise the result is
  // CLR_INVALID, as it is for a recording DC without a target, and SetPixelV turns that into
  // false.
  bool hit = false;
  forEachPixelRect(d, QRect(p, QSize(1, 1)), [&](QImage& img, const QRect& r, const Surface&) {
    img.setPixel(r.topLeft(), toQRgb(plain(c)));
    hit = true;
  });
  return hit ? plain(c) : CLR_INVALID;
}

BOOL SetPixelV(HDC dc, int x, int y, COLORREF c) { return SetPixel(dc, x, y, c) != CLR_INVALID; }

COLORREF GetNearestColor(HDC dc, COLORREF color) {
  DC_OR(CLR_INVALID);
  (void)d;
  return color & 0x00FFFFFF;
}

COLORREF GetPixel(HDC dc, int x, int y) {
  DC_OR(CLR_INVALID);
  QPoint p = lpToDp(d, x, y);
  std::vector<Surface> ss;
  if (!resolveSurfaces(d, ss)) return CLR_INVALID;
  // The first surface whose clip holds the point decides. For the screen that is the topmost
  // window, as the surfaces come with the front one first.
  for (auto& s : ss) {
    QRegion clip = deviceClip(d, s);
    if (!clip.contains(p)) continue;
    QPoint ip = p + QPoint(s.ox, s.oy);
    if (!s.image->rect().contains(ip)) continue;
    return fromQRgb(s.image->pixel(ip));
  }
  return CLR_INVALID;
}

BOOL FloodFill(HDC dc, int x, int y, COLORREF border) {
  DC_OR(false);
  rec(d, "FloodFill", {x, y}, fmtColor(border));
  QPoint start = lpToDp(d, x, y);
  PatternSource ps = patternOf(d, d->st.brush);
  if (ps.hollow) return false;
  std::vector<Surface> ss;
  if (!resolveSurfaces(d, ss) || ss.empty()) return false;
  Surface& s = ss[0];
  QRegion clip = deviceClip(d, s);
  if (!clip.contains(start)) return false;
  QRgb stop = toQRgb(plain(border)) & 0xFFFFFF;
  QImage& img = *s.image;
  std::vector<QPoint> stack{start};
  // One mark for each image pixel, so none is handled twice. The filled colour alone could not
  // show this, since the brush may match what was there before. The explicit stack keeps a large
  // area from exhausting the call stack.
  std::vector<char> seen(size_t(img.width()) * img.height(), 0);
  QRect bounds;
  while (!stack.empty()) {
    QPoint p = stack.back();
    stack.pop_back();
    QPoint ip = p + QPoint(s.ox, s.oy);
    if (!img.rect().contains(ip) || !clip.contains(p)) continue;
    char& v = seen[size_t(ip.y()) * img.width() + ip.x()];
    if (v) continue;
    v = 1;
    // A border pixel is neither painted nor spread from. Starting on one therefore changes
    // nothing, though the call still succeeds.
    if ((img.pixel(ip) & 0xFFFFFF) == stop) continue;
    img.setPixel(ip, 0xFF000000 | ps.at(p.x(), p.y()));
    bounds |= QRect(ip, QSize(1, 1));
    stack.push_back(p + QPoint(1, 0));
    stack.push_back(p + QPoint(-1, 0));
    stack.push_back(p + QPoint(0, 1));
    stack.push_back(p + QPoint(0, -1));
  }
  changed(s, bounds);
  return true;
}

BOOL DrawFocusRect(HDC dc, const TRect* r) {
  DC_OR(false);
  if (!r) return false;
  rec(d, "DrawFocusRect", {r->Left, r->Top, r->Right, r->Bottom});
  QRect dev = devRect(d, r->Left, r->Top, r->Right, r->Bottom);
  if (dev.isEmpty()) return true;
  // Every other pixel of the outline, inverted: drawing it again removes it.
  forEachPixelRect(d, dev, [&](QImage& img, const QRect& rr, const Surface& s) {
    QRect f = dev.translated(s.ox, s.oy);
    auto flip = [&](int x, int y) {
      // The odd or even choice is made in device coordinates, so a second call flips the same
      // pixels even if the clip is split differently or the surface has moved within its image.
      if (!rr.contains(x, y) || (((x - s.ox) + (y - s.oy)) & 1)) return;
      reinterpret_cast<QRgb*>(img.scanLine(y))[x] ^= 0x00FFFFFF;
    };
    for (int x = f.left(); x <= f.right(); ++x) {
      flip(x, f.top());
      if (f.bottom() != f.top()) flip(x, f.bottom());
    }
    // The sides leave out the corner rows, which the loop above has done; flipping a corner twice
    // would undo it. A rectangle one pixel high or wide is likewise gone over once.
    for (int y = f.top() + 1; y < f.bottom(); ++y) {
      flip(f.left(), y);
      if (f.right() != f.left()) flip(f.right(), y);
    }
  });
  return true;
}

// x1 is exclusive, as with rectangles, and an empty run draws nothing. No pen is involved, so the
// DC's pen and position are left alone.
static void hline(HDC dc, int x0, int x1, int y, COLORREF c) {
  TRect r{x0, y, x1, y + 1};
  if (x1 > x0) fillRectColor(dc, r, c);
}
static void vline(HDC dc, int x, int y0, int y1, COLORREF c) {
  TRect r{x, y0, x + 1, y1};
  if (y1 > y0) fillRectColor(dc, r, c);
}

BOOL DrawEdge(HDC dc, TRect* rc, UINT edge, UINT flags) {
  DC_OR(false);
  if (!rc) return false;
  rec(d, "DrawEdge", {rc->Left, rc->Top, rc->Right, rc->Bottom, edge, flags});
  TRect r = *rc;
  COLORREF light = GetSysColor(COLOR_3DLIGHT), hi = GetSysColor(COLOR_BTNHIGHLIGHT),
           sh = GetSysColor(COLOR_BTNSHADOW), dk = GetSysColor(COLOR_3DDKSHADOW), face = GetSysColor(COLOR_BTNFACE);
  if (flags & BF_MONO) {
    light = hi = sh = dk = GetSysColor(COLOR_WINDOWFRAME);
  } else if (flags & BF_FLAT) {
    light = dk = sh;
    hi = sh = face;
  }
  // The colours of one line around the rectangle: tl for top and left, br for bottom and right.
  struct Ring {
    COLORREF tl, br;
  };
  std::vector<Ring> rings;
  // Outer ring first, then inner, the order in which they are drawn. EDGE_RAISED is both raised
  // bits, so it gives two rings. BF_SOFT exchanges the two light colours between them.
  if (edge & BDR_RAISEDOUTER) rings.push_back({(flags & BF_SOFT) ? hi : light, dk});
  else if (edge & BDR_SUNKENOUTER) rings.push_back({sh, hi});
  if (edge & BDR_RAISEDINNER) rings.push_back({(flags & BF_SOFT) ? light : hi, sh});
  else if (edge & BDR_SUNKENINNER) rings.push_back({dk, light});
  if (flags & BF_FLAT) {
    // A flat edge is a single line of the shadow colour, then face.
    rings.clear();
    if (edge & BDR_OUTER) rings.push_back({GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW)});
    if (edge & BDR_INNER) rings.push_back({face, face});
  }
  if (flags & BF_DIAGONAL) {
    // Diagonal edges draw one line from corner to corner.
    HPEN pen = CreatePen(PS_SOLID, 1, rings.empty() ? sh : rings[0].br);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, r.Left, r.Bottom - 1, nullptr);
    LineTo(dc, r.Right, r.Top - 1);
    SelectObject(dc, old);
    DeleteObject(pen);
    return true;
  }
  for (const Ring& ring : rings) {
    if (r.Right <= r.Left || r.Bottom <= r.Top) break;
    if (flags & BF_TOP) hline(dc, r.Left, r.Right, r.Top, ring.tl);
    if (flags & BF_LEFT) vline(dc, r.Left, r.Top, r.Bottom, ring.tl);
    if (flags & BF_BOTTOM) hline(dc, r.Left, r.Right, r.Bottom - 1, ring.br);
    if (flags & BF_RIGHT) vline(dc, r.Right - 1, (flags & BF_TOP) ? r.Top : r.Top, r.Bottom, ring.br);
    // The top-left colour owns the corner it shares with the bottom-right one.
    if ((flags & BF_BOTTOM) && (flags & BF_LEFT)) hline(dc, r.Left, r.Left + 1, r.Bottom - 1, ring.br);
    if ((flags & BF_TOP) && (flags & BF_RIGHT)) hline(dc, r.Right - 1, r.Right, r.Top, ring.br);
    // Each drawn side moves in by one, so the next ring lies inside and a side without a line
    // stays where it is. EDGE_RAISED with BF_RECT on 10 by 10 leaves 6 by 6 for the middle.
    if (flags & BF_LEFT) r.Left++;
    if (flags & BF_TOP) r.Top++;
    if (flags & BF_RIGHT) r.Right--;
    if (flags & BF_BOTTOM) r.Bottom--;
  }
  if ((flags & BF_MIDDLE) && r.Right > r.Left && r.Bottom > r.Top) fillRectColor(dc, r, face);
  // Hands the caller what is left inside the edges, which the button drawing below uses for its
  // contents.
  if (flags & BF_ADJUST) *rc = r;
  return true;
}

// A filled triangle pointing dir (0 up, 1 down, 2 left, 3 right) centred in r.
static void arrowGlyph(HDC dc, const TRect& r, int dir, COLORREF c, int size = 0) {
  int w = r.Right - r.Left, h = r.Bottom - r.Top;
  int n = size ? size : std::max(1, (std::min(w, h) - 4) / 3 + ((std::min(w, h) - 4) % 3 ? 1 : 0));
  // With no size given, about a quarter of the shorter side becomes the number of rows: 16 gives
  // (16 + 1) / 4 = 4.
  if (!size) n = std::max(1, (std::min(w, h) + 1) / 4);
  int cx = r.Left + w / 2, cy = r.Top + h / 2;
  for (int i = 0; i < n; ++i) {
    // Rows shrink by two pixels each: n = 4 gives 7, 5, 3 and 1. Odd lengths keep the point
    // centred on cx or cy.
    int len = 2 * (n - i) - 1;
    // The longest row is the base; the point is n - 1 rows away from it.
    if (dir == 1) hline(dc, cx - (len / 2), cx + len / 2 + 1, cy - n / 2 + i, c);
    if (dir == 0) hline(dc, cx - (len / 2), cx + len / 2 + 1, cy + n / 2 - i - (n % 2 ? 0 : 1), c);
    if (dir == 3) vline(dc, cx - n / 2 + i, cy - len / 2, cy + len / 2 + 1, c);
    if (dir == 2) vline(dc, cx + n / 2 - i - (n % 2 ? 0 : 1), cy - len / 2, cy + len / 2 + 1, c);
  }
}

BOOL DrawFrameControl(HDC dc, TRect* rc, UINT kind, UINT state) {
  DC_OR(false);
  if (!rc) return false;
  rec(d, "DrawFrameControl", {rc->Left, rc->Top, rc->Right, rc->Bottom, kind, state});
  TRect r = *rc;
  COLORREF face = GetSysColor(COLOR_BTNFACE), sh = GetSysColor(COLOR_BTNSHADOW), hi = GetSysColor(COLOR_BTNHIGHLIGHT),
           text = GetSysColor(COLOR_BTNTEXT), window = GetSysColor(COLOR_WINDOW);
  // The low byte of state names the part to draw; the higher bits are flags such as pushed or
  // inactive.
  UINT type = state & 0xFF;
  // Draws the button's frame and face and shrinks rr to the inside. It serves push buttons, scroll
  // arrows and caption buttons alike.
  auto button = [&](TRect& rr) {
    if (state & DFCS_FLAT) {
      fillRectColor(dc, rr, face);
      HBRUSH b = GetSysColorBrush(COLOR_BTNSHADOW);
      if (!(state & DFCS_MONO)) FrameRect(dc, &rr, b);
      InflateRect(&rr, -1, -1);
    } else if (state & (DFCS_PUSHED | DFCS_CHECKED)) {
      // Pressed: a single shadow line inside a dark frame.
      DrawEdge(dc, &rr, (state & DFCS_CHECKED) && !(state & DFCS_PUSHED) ? EDGE_SUNKEN : BDR_SUNKENOUTER, BF_RECT | BF_ADJUST | BF_MIDDLE | BF_FLAT * 0);
      if ((state & DFCS_PUSHED)) {
        TRect o = *rc;
        HBRUSH b = GetSysColorBrush(COLOR_BTNSHADOW);
        FrameRect(dc, &o, b);
        InflateRect(&o, -1, -1);
        fillRectColor(dc, o, face);
        rr = o;
      }
    } else {
      DrawEdge(dc, &rr, EDGE_RAISED, BF_RECT | BF_ADJUST | BF_MIDDLE);
    }
  };
  switch (kind) {
    case DFC_BUTTON: {
      if (type & DFCS_BUTTONPUSH) {
        button(r);
        break;
      }
      if (type & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK)) {
        // The classic 12 x 12 glyph: an outer ring, shadow above the diagonal and
        // highlight below, an inner ring, dark shadow and light, the inside and a
        // round dot of four.
        static const char* const kRadio[12] = {
            "....oooo....", "..ooiiiioo..", ".oii....iio.", ".oi......io.", "oi........io", "oi........io",
            "oi........io", "oi........io", ".oi......io.", ".oii....iio.", "..ooiiiioo..", "....oooo....",
        };
        static const char* const kDot[4] = {".xx.", "xxxx", "xxxx", ".xx."};
        COLORREF dark = GetSysColor(COLOR_3DDKSHADOW), light = GetSysColor(COLOR_3DLIGHT);
        COLORREF inside = (state & (DFCS_INACTIVE | DFCS_PUSHED)) ? face : window;
        for (int y = 0; y < 12; ++y) {
          std::string_view row(kRadio[y]);
          // Outside the ring the background stays.
          for (int x = int(row.find_first_not_of('.')); x <= int(row.find_last_not_of('.')); ++x) {
            // x + y = 11 is the diagonal from lower left to upper right of the 12 by 12 glyph.
            // Above it the ring takes the shadow colours and from it on the light ones, which
            // makes the circle look sunken.
            bool upper = x + y < 11;
            COLORREF c = row[size_t(x)] == 'o' ? (upper ? sh : hi) : row[size_t(x)] == 'i' ? (upper ? dark : light) : inside;
            SetPixel(dc, r.Left + x, r.Top + y, c);
          }
        }
        if (state & DFCS_CHECKED) {
          COLORREF dot = (state & DFCS_INACTIVE) ? sh : text;
          for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
              if (kDot[y][x] == 'x') SetPixel(dc, r.Left + 4 + x, r.Top + 4 + y, dot);
        }
        break;
      }
      // Check box: a sunken square, white inside, with the tick.
      int s = std::min({r.Right - r.Left, r.Bottom - r.Top, 13});
      TRect b{r.Left + (r.Right - r.Left - s) / 2, r.Top + (r.Bottom - r.Top - s) / 2, 0, 0};
      b.Right = b.Left + s;
      b.Bottom = b.Top + s;
      TRect in = b;
      if (state & DFCS_FLAT) {
        FrameRect(dc, &in, GetSysColorBrush(COLOR_BTNSHADOW));
        InflateRect(&in, -1, -1);
      } else {
        DrawEdge(dc, &in, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
      }
      bool grey = (state & (DFCS_INACTIVE | DFCS_PUSHED)) || ((type & DFCS_BUTTON3STATE) && (state & DFCS_CHECKED));
      fillRectColor(dc, in, grey && !((type & DFCS_BUTTON3STATE) && !(state & (DFCS_INACTIVE | DFCS_PUSHED))) ? face : window);
      if ((type & DFCS_BUTTON3STATE) && (state & DFCS_CHECKED)) fillRectColor(dc, in, face);
      if (state & DFCS_CHECKED) {
        COLORREF tc = ((state & DFCS_INACTIVE) || (type & DFCS_BUTTON3STATE)) ? sh : text;
        // The tick: 7 columns, 3 pixels high, down to the fourth column, then up.
        int x0 = in.Left + (in.Right - in.Left - 7) / 2, y0 = in.Top + (in.Bottom - in.Top - 7) / 2 + 1;
        // The top of each column of the tick, relative to y0. Inside the two-line edge a full box
        // is 9 by 9, so the tick starts 1 from the left and its lowest column ends on the last
        // row.
        static const int dy[7] = {2, 3, 4, 3, 2, 1, 0};
        for (int i = 0; i < 7; ++i) vline(dc, x0 + i, y0 + dy[i], y0 + dy[i] + 3, tc);
      }
      break;
    }
    case DFC_SCROLL: {
      if (type == DFCS_SCROLLSIZEGRIP || type == DFCS_SCROLLSIZEGRIPRIGHT) {
        fillRectColor(dc, r, face);
        for (int i = 0; i < 3; ++i) {
          // Three ridges, each a highlight line and two shadow lines on the next two diagonals.
          // The step of 4 leaves one line of face between them.
          int o = 4 * i + 1;
          for (int k = 0; k < 2; ++k) {
            HPEN p = CreatePen(PS_SOLID, 1, k == 0 ? hi : sh);
            HGDIOBJ old = SelectObject(dc, p);
            int off = o + k + 1;
            MoveToEx(dc, r.Right - 1, r.Bottom - 1 - off, nullptr);
            LineTo(dc, r.Right - 1 - off, r.Bottom - 1);
            if (k == 1) {
              MoveToEx(dc, r.Right - 1, r.Bottom - 1 - off - 1, nullptr);
              LineTo(dc, r.Right - 1 - off - 1, r.Bottom - 1);
            }
            // The pen is taken out before it is deleted, so it is freed now and does not wait for
            // the DC.
            SelectObject(dc, old);
            DeleteObject(p);
          }
        }
        break;
      }
      TRect inner = r;
      button(inner);
      int dir = type == DFCS_SCROLLUP ? 0 : type == DFCS_SCROLLDOWN || type == DFCS_SCROLLCOMBOBOX ? 1
                : type == DFCS_SCROLLLEFT ? 2 : 3;
      // The arrow is centred in the whole rectangle and not in the inside left by button. When
      // pushed it moves one pixel right and down with the face.
      TRect a = r;
      if (state & DFCS_PUSHED) OffsetRect(&a, 1, 1);
      if (state & DFCS_INACTIVE) {
        // A disabled arrow looks engraved: a highlight copy one pixel lower right is drawn first,
        // then the shadow-coloured arrow over it. The other order would cover part of the arrow.
        TRect s2 = a;
        OffsetRect(&s2, 1, 1);
        arrowGlyph(dc, s2, dir, hi);
        arrowGlyph(dc, a, dir, sh);
      } else {
        arrowGlyph(dc, a, dir, text);
      }
      break;
    }
    case DFC_CAPTION: {
      TRect inner = r;
      button(inner);
      TRect g = r;
      if (state & DFCS_PUSHED) OffsetRect(&g, 1, 1);
      int w = g.Right - g.Left, h = g.Bottom - g.Top;
      COLORREF c = (state & DFCS_INACTIVE) ? sh : text;
      int cx = g.Left + w / 2, cy = g.Top + h / 2;
      switch (type) {
        case DFCS_CAPTIONCLOSE: {
          // The cross has n rows, each with two strokes two pixels wide that approach each other
          // and pass. For 16 by 14 n is 14 / 2 - 1 = 6.
          int n = std::max(2, std::min(w, h) / 2 - 1);
          for (int i = 0; i < n; ++i) {
            hline(dc, cx - n / 2 + i - 1, cx - n / 2 + i + 1, cy - n / 2 + i, c);
            hline(dc, cx + n / 2 - i - 2, cx + n / 2 - i, cy - n / 2 + i, c);
          }
          break;
        }
        case DFCS_CAPTIONMIN:
          hline(dc, cx - 3, cx + 3, cy + h / 4 - 1, c);
          hline(dc, cx - 3, cx + 3, cy + h / 4, c);
          break;
        case DFCS_CAPTIONMAX: {
          TRect b{cx - 4, cy - 4, cx + 5, cy + 4};
          fillRectColor(dc, TRect{b.Left, b.Top, b.Right, b.Top + 2}, c);
          HBRUSH br = CreateSolidBrush(c);
          FrameRect(dc, &b, br);
          DeleteObject(br);
          break;
        }
        case DFCS_CAPTIONRESTORE: {
          // The rear window is drawn first; the front one's area is then cleared with the face
          // colour before its frame, so it hides the part behind it.
          HBRUSH br = CreateSolidBrush(c);
          TRect b1{cx - 2, cy - 5, cx + 4, cy};
          TRect b2{cx - 4, cy - 2, cx + 2, cy + 3};
          FrameRect(dc, &b1, br);
          fillRectColor(dc, TRect{b1.Left, b1.Top, b1.Right, b1.Top + 2}, c);
          fillRectColor(dc, b2, face);
          FrameRect(dc, &b2, br);
          fillRectColor(dc, TRect{b2.Left, b2.Top, b2.Right, b2.Top + 2}, c);
          DeleteObject(br);
          break;
        }
        case DFCS_CAPTIONHELP: {
          // The sign is real text, drawn with the DC's font, so colour and background mode are
          // changed for it and put back afterwards.
          COLORREF oc = SetTextColor(dc, c);
          int om = SetBkMode(dc, TRANSPARENT);
          DrawText(dc, "?", 1, &g, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
          SetBkMode(dc, om);
          SetTextColor(dc, oc);
          break;
        }
      }
      break;
    }
    case DFC_MENU: {
      if (type == DFCS_MENUARROW) arrowGlyph(dc, r, 3, text);
      else if (type == DFCS_MENUCHECK) {
        int x0 = r.Left + (r.Right - r.Left - 7) / 2, y0 = r.Top + (r.Bottom - r.Top - 7) / 2 + 2;
        static const int dy[7] = {2, 3, 4, 3, 2, 1, 0};
        for (int i = 0; i < 7; ++i) vline(dc, x0 + i, y0 + dy[i], y0 + dy[i] + 3, text);
      } else if (type == DFCS_MENUBULLET) {
        int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
        fillRectColor(dc, TRect{cx - 2, cy - 2, cx + 2, cy + 2}, text);
      }
      break;
    }
    default: return false;
  }
  if (state & DFCS_ADJUSTRECT) InflateRect(rc, -2, -2);
  return true;
}

// Drawing goes into the images at once, so there is no batch to send.
BOOL GdiFlush() { return true; }

// ================================================================ text

BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const TRect* r, LPCSTR s, UINT len, const int* dx) {
  DC_OR(false);
  // With no text the call still does the rest, such as filling the opaque rectangle.
  if (!s) len = 0;
  rec(d, "ExtTextOut", {x, y, options}, (r ? std::to_string(r->Left) + "," + std::to_string(r->Top) + "," + std::to_string(r->Right) + "," + std::to_string(r->Bottom) + "," : String()) + "\"" + String(s ? s : "", len) + "\"");
  FontInfo& fi = dcFont(d);
  std::vector<int> adv = advances(d, s, int(len));
  // Spacing given by the caller replaces the computed advances altogether, with character extra
  // and justification included.
  if (dx)
    for (UINT i = 0; i < len; ++i) adv[i] = dx[i];
  long long sum = 0;
  for (int a : adv) sum += a;
  int total = heldExtent(sum);
  UINT align = d->st.textAlign;
  // With TA_UPDATECP the given x and y are ignored and text starts at the current position. The
  // recording above still holds the values as passed.
  if (align & TA_UPDATECP) x = d->st.cur.X, y = d->st.cur.Y;
  int left = x;
  // TA_CENTER has both horizontal bits set, so it serves as the mask as well as a value; a
  // single-bit test could not tell it from TA_RIGHT. TA_BASELINE does the same for the vertical
  // choice.
  switch (align & TA_CENTER) {
    case TA_RIGHT: left = heldExtent((long long)x - total); break;
    case TA_CENTER: left = heldExtent((long long)x - total / 2); break;
  }
  int baseline = heldExtent(y);
  switch (align & TA_BASELINE) {
    case TA_TOP: baseline = heldExtent((long long)y + fi.ascent); break;
    case TA_BOTTOM: baseline = heldExtent((long long)y - fi.descent); break;
  }
  // The position moves on by the text's width, to the left for right-aligned text and not at all
  // for centred text. It happens outside the painting, so clipped or merely recorded text advances
  // too.
  if (align & TA_UPDATECP) {
    if ((align & TA_CENTER) == TA_LEFT) d->st.cur.X = heldExtent((long long)x + total);
    else if ((align & TA_CENTER) == TA_RIGHT) d->st.cur.X = heldExtent((long long)x - total);
  }
  std::vector<int> xs(len);
  long long cx = left;
  for (UINT i = 0; i < len; ++i) {
    xs[i] = heldExtent(cx);
    cx += adv[i];
  }
  FontObj* fo = fontOf(d->st.font);
  bool rotated = fo && fo->lf.lfEscapement;
  withPainter(d, [&](QPainter& p, const Surface& sf) {
    p.setCompositionMode(QPainter::CompositionMode_Source);
    QColor bk(toQRgb(plain(d->st.bk)));
    // The rectangle is filled before the clip is narrowed and the text drawn. With ETO_CLIPPED the
    // text's own background is then cut at the rectangle as well.
    if ((options & ETO_OPAQUE) && r) p.fillRect(QRect(r->Left, r->Top, r->Right - r->Left, r->Bottom - r->Top), bk);
    if ((options & ETO_CLIPPED) && r) {
      QRegion c = p.clipRegion();
      p.setClipRect(QRect(r->Left, r->Top, r->Right - r->Left, r->Bottom - r->Top), Qt::IntersectClip);
      (void)c;
    }
    // The background box covers the full cell, from ascent to descent. It is left out for turned
    // text, since the box drawn here would stay upright.
    if (d->st.bkMode == OPAQUE && len && !rotated)
      p.fillRect(QRect(left, baseline - fi.ascent, total, fi.ascent + fi.descent), bk);
    drawGlyphs(p, d, s, int(len), xs, baseline, x, y);
    (void)sf;
  });
  return true;
}

BOOL TextOut(HDC dc, int x, int y, LPCSTR s, int len) {
  DC_OR(false);
  if (len < 0) len = s ? int(std::strlen(s)) : 0;
  rec(d, "TextOut", {x, y}, "\"" + String(s ? s : "", size_t(len)) + "\"");
  bool wasRec = d->kind == dkRecording;
  if (wasRec) d->kind = dkRecording;
  // ExtTextOut records too; keep one line per call.
  size_t n = d->log.size();
  BOOL ok = ExtTextOut(dc, x, y, 0, nullptr, s, UINT(len), nullptr);
  // The nested ExtTextOut has added its own line, which is cut off again. Only the log is trimmed:
  // a hook has been told of both calls.
  if (d->kind == dkRecording && d->log.size() > n) d->log.resize(n);
  return ok;
}

BOOL GetTextExtentPoint32(HDC dc, LPCSTR s, int len, TSize* size) {
  DC_OR(false);
  if (!size) return false;
  if (len < 0) len = s ? int(std::strlen(s)) : 0;
  FontInfo& fi = dcFont(d);
  // The width contains character extra and justification, the same advances ExtTextOut uses, so
  // measured and drawn text agree.
  size->cx = textWidth(d, s, len);
  size->cy = fi.ascent + fi.descent;
  return true;
}

BOOL GetTextExtentPoint(HDC dc, LPCSTR s, int len, TSize* size) { return GetTextExtentPoint32(dc, s, len, size); }

BOOL GetTextExtentExPoint(HDC dc, LPCSTR s, int len, int maxExtent, int* fit, int* dx, TSize* size) {
  DC_OR(false);
  if (len < 0) len = s ? int(std::strlen(s)) : 0;
  std::vector<int> adv = advances(d, s, len);
  long long sum = 0;
  int n = 0;
  bool counting = true;
  for (int i = 0; i < len; ++i) {
    sum += adv[i];
    if (dx) dx[i] = heldExtent(sum);
    // Once a character goes past the limit counting stops for good, even if a negative advance
    // would bring the sum back under it. With advances 5, 5, 5 and a limit of 12, fit is 2 while
    // dx still receives 5, 10 and 15.
    if (counting && sum <= maxExtent) n = i + 1;
    else counting = false;
  }
  if (fit) *fit = n;
  if (size) {
    FontInfo& fi = dcFont(d);
    size->cx = heldExtent(sum);
    size->cy = fi.ascent + fi.descent;
  }
  return true;
}

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* tm) {
  DC_OR(false);
  if (!tm) return false;
  FontInfo& fi = dcFont(d);
  FontObj* fo = fontOf(d->st.font);
  *tm = TEXTMETRIC{};
  tm->tmAscent = fi.ascent;
  tm->tmDescent = fi.descent;
  tm->tmHeight = fi.ascent + fi.descent;
  tm->tmInternalLeading = fi.internalLeading;
  tm->tmExternalLeading = fi.externalLeading;
  tm->tmAveCharWidth = fi.aveWidth;
  tm->tmMaxCharWidth = fi.maxWidth;
  tm->tmWeight = fo ? (fo->lf.lfWeight ? fo->lf.lfWeight : FW_NORMAL) : FW_NORMAL;
  tm->tmItalic = fo ? fo->lf.lfItalic : 0;
  tm->tmUnderlined = fo ? fo->lf.lfUnderline : 0;
  tm->tmStruckOut = fo ? fo->lf.lfStrikeOut : 0;
  bool fixed = fi.fixedMetrics || QFontInfo(fi.font).fixedPitch();
  BYTE family = fo ? (fo->lf.lfPitchAndFamily & 0xF0) : 0;
  if (!family && fi.fixedMetrics) family = FF_MODERN;
  if (!family) {
    // With no family in the description it is guessed from the name of the font really used, which
    // fits the substitute faces.
    QString fam = fi.font.family();
    family = fam.contains("Mono") ? FF_MODERN : fam.contains("Serif") ? FF_ROMAN : FF_SWISS;
  }
  // In Windows the TMPF_FIXED_PITCH bit means the opposite of its name: it is set for fonts of
  // variable pitch, so it is left out for fixed ones.
  tm->tmPitchAndFamily = BYTE(family | TMPF_TRUETYPE | TMPF_VECTOR | (fixed ? 0 : TMPF_FIXED_PITCH));
  tm->tmCharSet = fo && fo->lf.lfCharSet != DEFAULT_CHARSET ? fo->lf.lfCharSet : ANSI_CHARSET;
  return true;
}

BOOL GetCharWidth(HDC dc, UINT first, UINT last, int* widths) {
  DC_OR(false);
  if (!widths || last < first) return false;
  FontInfo& fi = dcFont(d);
  // Plain widths from the font, without character extra. Codes above 255 have no entry in the
  // table and get the average width.
  for (UINT c = first; c <= last; ++c) widths[c - first] = c < 256 ? fi.widths[c] : fi.aveWidth;
  return true;
}

BOOL GetCharWidth32(HDC dc, UINT first, UINT last, int* widths) { return GetCharWidth(dc, first, last, widths); }

int GetTextFace(HDC dc, int size, LPSTR name) {
  DC_OR(0);
  FontObj* fo = fontOf(d->st.font);
  const char* f = fo ? fo->lf.lfFaceName : "System";
  int n = int(std::strlen(f));
  if (name && size > 0) {
    std::snprintf(name, size_t(size), "%s", f);
    return std::min(n, size - 1);
  }
  // Without a buffer the size needed is returned, with the final zero counted; with one, the
  // number of characters stored, without it.
  return n + 1;
}

BOOL GrayString(HDC dc, HBRUSH br, void*, LPARAM data, int len, int x, int y, int, int) {
  DC_OR(false);
  const char* s = reinterpret_cast<const char*>(data);
  if (!s) return false;
  COLORREF old = SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  int om = SetBkMode(dc, TRANSPARENT);
  // data is taken as the text itself, and a length of 0 means that it ends with a zero. Colour and
  // background mode are restored afterwards.
  TextOut(dc, x, y, s, len ? len : int(std::strlen(s)));
  SetBkMode(dc, om);
  SetTextColor(dc, old);
  (void)br;
  return true;
}

// Expands tabs to the next stop; returns the width of s.
static int tabbedWidth(DCObj* d, const char* s, int len, int tabCount, const int* tabs, int origin, std::vector<int>* xs) {
  FontInfo& fi = dcFont(d);
  int x = 0;
  // Tab stops lie eight average characters apart when none are given; the max keeps the interval
  // above zero, since it is used as a divisor.
  int defaultTab = std::max(1, 8 * fi.aveWidth);
  int tabIdx = 0;
  for (int i = 0; i < len; ++i) {
    if (xs) xs->push_back(x);
    unsigned char c = s[i];
    if (c == '\t') {
      int next;
      // A single stop is a repeating interval: with 50, origin 0 and x at 60 the next stop is (60
      // / 50 + 1) * 50 = 100. Several stops are a list used in order, after which the default
      // interval takes over.
      if (tabCount == 1 && tabs && tabs[0] > 0)
        next = heldExtent((((long long)x + origin) / tabs[0] + 1) * tabs[0] - origin);
      else if (tabCount > 1 && tabs) {
        while (tabIdx < tabCount && tabs[tabIdx] - origin <= x) ++tabIdx;
        next = tabIdx < tabCount ? tabs[tabIdx] - origin : ((x / defaultTab) + 1) * defaultTab;
      } else next = ((x / defaultTab) + 1) * defaultTab;
      // A tab does not move backwards, even if the stop found lies before the text already set.
      x = std::max(next, x);
    } else {
      x = heldExtent((long long)x + charAdvance(d, fi, c));
    }
  }
  return x;
}

LONG TabbedTextOut(HDC dc, int x, int y, LPCSTR s, int len, int tabCount, const int* tabs, int origin) {
  DC_OR(0);
  if (len < 0) len = int(std::strlen(s));
  std::vector<int> xs;
  int w = tabbedWidth(d, s, len, tabCount, tabs, origin - x, &xs);
  std::vector<int> dxs(size_t(len), 0);
  // Turns start positions back into advances, as ExtTextOut wants them; the last character gets
  // what remains to the full width. A tab becomes one wide advance without a glyph.
  for (int i = 0; i < len; ++i) dxs[size_t(i)] = (i + 1 < len ? xs[size_t(i) + 1] : w) - xs[size_t(i)];
  ExtTextOut(dc, x, y, 0, nullptr, s, UINT(len), dxs.data());
  FontInfo& fi = dcFont(d);
  // Width in the low word and height in the high word, each cut to 16 bits.
  return MAKELONG(WORD(w), WORD(fi.ascent + fi.descent));
}

DWORD GetTabbedTextExtent(HDC dc, LPCSTR s, int len, int tabCount, const int* tabs) {
  DC_OR(0);
  if (len < 0) len = int(std::strlen(s));
  int w = tabbedWidth(d, s, len, tabCount, tabs, 0, nullptr);
  FontInfo& fi = dcFont(d);
  return DWORD(MAKELONG(WORD(w), WORD(fi.ascent + fi.descent)));
}

namespace {

struct TextLine {
  String text;
  int prefixPos = -1;  // character to underline
};

// Removes '&' prefixes; remembers the underlined character.
TextLine stripPrefix(const String& s, UINT fmt) {
  TextLine out;
  if (fmt & DT_NOPREFIX) {
    out.text = s;
    return out;
  }
  for (size_t i = 0; i < s.size(); ++i) {
    // An ampersand marks the next character and is itself dropped: "Save &As" becomes "Save As"
    // with prefixPos 5. "&&" leaves one ampersand and no mark, a lone one at the end vanishes, and
    // of several marks the last counts.
    if (s[i] == '&' && i + 1 < s.size()) {
      ++i;
      if (s[i] != '&') out.prefixPos = int(out.text.size());
    } else if (s[i] == '&') {
      continue;
    }
    out.text += s[i];
  }
  return out;
}

int lineWidth(DCObj* d, const String& s, UINT fmt) {
  if ((fmt & DT_EXPANDTABS) && s.find('\t') != String::npos) {
    // With DT_TABSTOP the second byte of the flags is the number of characters to a tab; otherwise
    // it is 8. DrawText repeats this when painting, and the two must agree or measured and drawn
    // lines would differ.
    int tab = (fmt & DT_TABSTOP) ? int((fmt >> 8) & 0xFF) : 8;
    FontInfo& fi = dcFont(d);
    int stop = tab * fi.aveWidth;
    return tabbedWidth(d, s.data(), int(s.size()), 1, &stop, 0, nullptr);
  }
  return textWidth(d, s.data(), int(s.size()));
}

// Shortens a line to fit width, with "..." at the end (or in the middle for paths).
String ellipsize(DCObj* d, const String& s, int width, UINT fmt) {
  if (lineWidth(d, s, fmt) <= width) return s;
  const String dots = "...";
  if (fmt & DT_PATH_ELLIPSIS) {
    size_t slash = s.find_last_of("\\/");
    if (slash != String::npos) {
      String tail = s.substr(slash);
      // Keeps the last part of the path and shortens what stands before it, one character at a
      // time: "C:\dir\file.txt" is tried as "C:\dir...\file.txt", then "C:\di...\file.txt". If
      // nothing fits, the dots and the last part are returned even though they are too wide.
      for (size_t keep = slash; keep > 0; --keep) {
        String t = s.substr(0, keep) + dots + tail;
        if (lineWidth(d, t, fmt) <= width) return t;
      }
      return dots + tail;
    }
  }
  String cut = s;
  while (!cut.empty()) {
    cut.pop_back();
    // For word ellipsis only a cut just after a space is tried, so words are not split; the spaces
    // before the dots are then removed.
    if ((fmt & DT_WORD_ELLIPSIS) && !cut.empty() && cut.back() != ' ') continue;
    String t = cut;
    while (!t.empty() && t.back() == ' ' && (fmt & DT_WORD_ELLIPSIS)) t.pop_back();
    if (lineWidth(d, t + dots, fmt) <= width) return t + dots;
  }
  // When no cut fits, the dots stand alone, or the line becomes empty if even they are too wide.
  return lineWidth(d, dots, fmt) <= width ? dots : String();
}

std::vector<String> breakLines(DCObj* d, const String& text, int width, UINT fmt) {
  std::vector<String> paras;
  if (fmt & DT_SINGLELINE) {
    // On a single line the line ends are dropped without a space in their place, so the words on
    // either side join.
    String t;
    for (char c : text)
      if (c != '\r' && c != '\n') t += c;
    paras.push_back(t);
    return paras;
  }
  String cur;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      paras.push_back(cur);
      cur.clear();
      // A carriage return followed by a line feed is one break; either of them alone is one as
      // well.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      continue;
    }
    cur += c;
  }
  paras.push_back(cur);
  if (!(fmt & DT_WORDBREAK)) return paras;
  std::vector<String> lines;
  for (const String& p : paras) {
    TextLine visible = stripPrefix(p, fmt);
    (void)visible;
    size_t pos = 0;
    if (p.empty()) {
      lines.push_back(p);
      continue;
    }
    while (pos < p.size()) {
      // Take as many words as fit; a word wider than the line stands alone
      // (edit-control style breaks it inside).
      size_t end = pos, lastFit = String::npos;
      while (end <= p.size()) {
        size_t next = p.find(' ', end);
        if (next == String::npos) next = p.size();
        String cand = p.substr(pos, next - pos);
        // Candidates are measured without their ampersands but returned with them, as DrawText
        // strips each line itself. With room for five characters, "aa bb cc" takes "aa", then "aa
        // bb", fails on the third word and breaks after "bb".
        if (lineWidth(d, stripPrefix(cand, fmt).text, fmt) <= width || lastFit == String::npos) {
          if (lineWidth(d, stripPrefix(cand, fmt).text, fmt) > width && lastFit == String::npos) {
            if (fmt & DT_EDITCONTROL) {
              // Break inside the word.
              size_t k = pos + 1;
              while (k < next && lineWidth(d, p.substr(pos, k + 1 - pos), fmt) <= width) ++k;
              // k starts one past pos, so at least one character is taken however narrow the width
              // is, and the loop around it always moves on.
              lastFit = k;
              break;
            }
            lastFit = next;
            break;
          }
          lastFit = next;
          if (next >= p.size()) break;
          end = next + 1;
        } else {
          break;
        }
      }
      String line = p.substr(pos, lastFit - pos);
      lines.push_back(line);
      // The spaces at the break belong to neither line. Skipping them also guarantees progress
      // when the piece taken was empty because the text began with a space.
      pos = lastFit;
      while (pos < p.size() && p[pos] == ' ') ++pos;
    }
  }
  return lines;
}

}  // namespace

int DrawText(HDC dc, LPCSTR s, int len, TRect* r, UINT fmt) {
  DC_OR(0);
  if (!r) return 0;
  if (!s) s = "";
  if (len < 0) len = int(std::strlen(s));
  String text(s, size_t(len));
  if (!(fmt & DT_CALCRECT)) rec(d, "DrawText", {r->Left, r->Top, r->Right, r->Bottom, fmt}, "\"" + text + "\"");
  // Noted after DrawText's own line has been added, so the lines of the calls made while drawing
  // can be cut off at the end.
  size_t logSize = d->log.size();
  FontInfo& fi = dcFont(d);
  int lineH = fi.ascent + fi.descent + ((fmt & DT_EXTERNALLEADING) ? fi.externalLeading : 0);
  int width = r->Right - r->Left;
  std::vector<String> raw = breakLines(d, text, width, fmt);
  std::vector<TextLine> lines;
  int maxW = 0;
  for (const String& l : raw) {
    TextLine tl = stripPrefix(l, fmt);
    if (fmt & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) {
      String e = ellipsize(d, tl.text, width, fmt);
      // Shortening may have removed or moved the marked character, so the underline is given up
      // for a shortened line.
      if (e != tl.text) tl.prefixPos = -1;
      tl.text = e;
    }
    maxW = std::max(maxW, lineWidth(d, tl.text, fmt));
    lines.push_back(tl);
  }
  int height = int(lines.size()) * lineH;
  if (fmt & DT_CALCRECT) {
    // The rectangle takes the width of the widest line. With an ellipsis flag its right edge moves
    // only if the text is narrower than the space given.
    if (!(fmt & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) || maxW < width) r->Right = r->Left + maxW;
    r->Bottom = r->Top + height;
    return height;
  }
  int top = r->Top;
  if (fmt & DT_SINGLELINE) {
    if (fmt & DT_VCENTER) top = r->Top + (r->Bottom - r->Top - lineH) / 2;
    else if (fmt & DT_BOTTOM) top = r->Bottom - lineH;
  }
  // Alignment and clip are changed for the drawing only; RestoreDC at the end brings both back,
  // together with the current position.
  SaveDC(dc);
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  if (!(fmt & DT_NOCLIP)) IntersectClipRect(dc, r->Left, r->Top, r->Right, r->Bottom);
  int y = top;
  for (const TextLine& l : lines) {
    int w = lineWidth(d, l.text, fmt);
    int x = r->Left;
    if (fmt & DT_CENTER) x = r->Left + (width - w) / 2;
    else if (fmt & DT_RIGHT) x = r->Right - w;
    if (!(fmt & DT_PREFIXONLY)) {
      if ((fmt & DT_EXPANDTABS) && l.text.find('\t') != String::npos) {
        int tab = (fmt & DT_TABSTOP) ? int((fmt >> 8) & 0xFF) : 8;
        int stop = tab * fi.aveWidth;
        TabbedTextOut(dc, x, y, l.text.data(), int(l.text.size()), 1, &stop, x);
      } else {
        ExtTextOut(dc, x, y, 0, nullptr, l.text.data(), UINT(l.text.size()), nullptr);
      }
    }
    if (l.prefixPos >= 0 && !(fmt & DT_HIDEPREFIX)) {
      // The underline starts after the width of the text before the character and lies one row
      // below the ascent. It is painted as a rectangle, so no pen is needed.
      int ux = x + textWidth(d, l.text.data(), l.prefixPos);
      int uw = fi.widths[(unsigned char)l.text[size_t(l.prefixPos)]];
      fillRectColor(dc, TRect{ux, y + fi.ascent + 1, ux + uw, y + fi.ascent + 2}, plain(d->st.text));
    }
    y += lineH;
  }
  RestoreDC(dc, -1);
  // Removes what the nested calls have logged, leaving the single DrawText line.
  if (d->kind == dkRecording) d->log.resize(logSize);
  // For text moved down in its rectangle the result is measured from the rectangle's top to the
  // bottom of the line, not the line height alone.
  if ((fmt & DT_SINGLELINE) && (fmt & (DT_VCENTER | DT_BOTTOM))) return top - r->Top + lineH;
  return height;
}

// ================================================================ fonts installed

std::vector<String> GetFontFamilies() {
  ensureQt();
  std::vector<String> out;
  // The familiar Windows face names are listed if their replacement is installed, since a font
  // asked for under such a name will work. The installed families follow under their own names.
  for (auto& m : kFaceMap)
    if (familyInstalled(QLatin1String(m[1]))) out.push_back(m[0]);
  for (const QString& f : QFontDatabase::families()) out.push_back(fromQt(f));
  std::sort(out.begin(), out.end(), [](const String& a, const String& b) {
    return QString::fromLatin1(a.c_str()).compare(QString::fromLatin1(b.c_str()), Qt::CaseInsensitive) < 0;
  });
  // unique drops only neighbours, so it depends on the sort before it. It compares exactly, so
  // names that differ in case both stay.
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

String GetFontSubstitute(const String& face) { return fromQt(substituteFace(face.c_str(), 0)); }

QFont winpriv::qtFontOf(const LOGFONT& lf, int zeroHeightCell, bool screen) {
  return qtFontFor(lf, zeroHeightCell, screen);
}

int EnumFontFamilies(HDC dc, LPCSTR family, FONTENUMPROC proc, LPARAM lp) {
  if (!proc) return 0;
  // The result if no family matches. Otherwise it is whatever the callback returned last, and a
  // zero from the callback ends the enumeration.
  int last = 1;
  for (const String& f : GetFontFamilies()) {
    if (family && *family && QString::fromLatin1(family).compare(QString::fromLatin1(f.c_str()), Qt::CaseInsensitive) != 0)
      continue;
    LOGFONT lf = makeLogFont(-11, FW_NORMAL, f.c_str());
    // A font and a memory DC are made for each family just to measure it. The old font goes back
    // into the DC first, so that the font can be freed, and both are gone before the callback
    // runs.
    HFONT h = CreateFontIndirect(&lf);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, h);
    TEXTMETRIC tm;
    GetTextMetrics(mem, &tm);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(h);
    last = proc(&lf, &tm, TRUETYPE_FONTTYPE, lp);
    if (!last) break;
  }
  return last;
}

// ================================================================ regions

HRGN CreateRectRgn(int l, int t, int r, int b) {
  normalise(l, t, r, b);
  // Right and bottom are exclusive: 0 to 10 covers ten columns, and equal edges give an empty
  // region but still a valid handle.
  return newRegion(QRegion(QRect(l, t, r - l, b - t)));
}
HRGN CreateRectRgnIndirect(const TRect* r) { return r ? CreateRectRgn(r->Left, r->Top, r->Right, r->Bottom) : nullptr; }
HRGN CreateEllipticRgn(int l, int t, int r, int b) {
  normalise(l, t, r, b);
  return newRegion(QRegion(QRect(l, t, r - l, b - t), QRegion::Ellipse));
}
HRGN CreateEllipticRgnIndirect(const TRect* r) { return r ? CreateEllipticRgn(r->Left, r->Top, r->Right, r->Bottom) : nullptr; }
HRGN CreateRoundRectRgn(int l, int t, int r, int b, int w, int h) {
  normalise(l, t, r, b);
  QPainterPath path;
  path.addRoundedRect(QRectF(l, t, r - l, b - t), w / 2.0, h / 2.0);
  return newRegion(QRegion(path.toFillPolygon().toPolygon()));
}
HRGN CreatePolygonRgn(const TPoint* pts, int count, int fillMode) {
  // Fewer than three points enclose nothing. The caller still gets a region, an empty one that has
  // to be deleted like any other.
  if (!pts || count < 3) return newRegion(QRegion());
  return newRegion(QRegion(toPolygon(pts, count), fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill));
}
HRGN CreatePolyPolygonRgn(const TPoint* pts, const int* counts, int polygons, int fillMode) {
  QRegion all;
  const TPoint* p = pts;
  for (int i = 0; i < polygons; ++i) {
    QRegion one(toPolygon(p, counts[i]), fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    // Each polygon becomes a region of its own and is then joined on: by XOR in alternate mode, so
    // one inside another cuts a hole, and by union in winding mode, whatever direction the
    // polygons run in.
    all = fillMode == WINDING ? all | one : all ^ one;
    p += counts[i];
  }
  return newRegion(all);
}

int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
  QRegion* out = mutableRegionOf(dst);
  const QRegion* ra = regionOf(a);
  const QRegion* rb = regionOf(b);
  // All handles are checked before anything changes, so a failed call leaves dst as it was. Only
  // RGN_COPY can do without b. The result is built apart from the inputs, so dst may be the same
  // region as a or b.
  if (!out || !ra || (mode != RGN_COPY && !rb)) return ERROR;
  QRegion res;
  switch (mode) {
    case RGN_AND: res = *ra & *rb; break;
    case RGN_OR: res = *ra | *rb; break;
    case RGN_XOR: res = *ra ^ *rb; break;
    case RGN_DIFF: res = *ra - *rb; break;
    case RGN_COPY: res = *ra; break;
    default: return ERROR;
  }
  *out = res;
  return regionKind(res);
}

BOOL SetRectRgn(HRGN rgn, int l, int t, int r, int b) {
  QRegion* out = mutableRegionOf(rgn);
  if (!out) return false;
  normalise(l, t, r, b);
  *out = QRegion(QRect(l, t, r - l, b - t));
  return true;
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
  QRegion* out = mutableRegionOf(rgn);
  if (!out) return ERROR;
  out->translate(dx, dy);
  return regionKind(*out);
}

int GetRgnBox(HRGN rgn, TRect* r) {
  const QRegion* q = regionOf(rgn);
  if (!q) return ERROR;
  QRect b = q->boundingRect();
  // An empty region gives an all-zero rectangle; otherwise left + width and top + height yield
  // GDI's exclusive edges.
  if (r) *r = q->isEmpty() ? TRect{} : TRect{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
  return regionKind(*q);
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
  const QRegion* q = regionOf(rgn);
  return q && q->contains(QPoint(x, y));
}

BOOL RectInRegion(HRGN rgn, const TRect* r) {
  const QRegion* q = regionOf(rgn);
  // The rectangle's right and bottom edges are exclusive, so one that merely touches the region
  // there does not count.
  return q && r && q->intersects(QRect(r->Left, r->Top, r->Right - r->Left, r->Bottom - r->Top));
}

BOOL EqualRgn(HRGN a, HRGN b) {
  const QRegion* ra = regionOf(a);
  const QRegion* rb = regionOf(b);
  return ra && rb && *ra == *rb;
}

std::vector<TRect> GetRegionRects(HRGN rgn) {
  std::vector<TRect> out;
  if (const QRegion* q = regionOf(rgn))
    for (const QRect& r : *q) out.push_back({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
  return out;
}

// Hands out the shared stock brush for the colour, so repeated calls return the same handle and
// callers need not delete it; DeleteObject refuses it. An index outside the table gives null.
HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index > COLOR_ENDCOLORS) return nullptr;
  makeStock();
  return sysBrushes[index];
}
