// The window manager: windows, their tree and geometry, update regions and
// painting, the message queue, input routing, focus, capture, activation,
// hooks, timers and the caret.
//
// Everything runs on the thread that created the windows; only posting and
// sending from other threads cross over, through the queue's lock.
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <chrono>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/WinControls.h"
#include "platform/Threads.h"
#include "platform/WinApi.h"
#include "platform/WinPrivate.h"

using namespace winpriv;

namespace {

// The copied wc.lpszClassName is repointed into name, so the two belong together. Windows hold the
// record by shared_ptr, which lets UnregisterClass drop it from gClasses while windows of the
// class live on.
struct ClassRec {
  WNDCLASS wc;
  String name;
};

// gWnds owns each record; parent, kids and gTops hold plain pointers that creation, SetParent and
// finalDestroy must keep in step. A window is in its parent's kids, or in gTops, or in neither
// when it is message-only. A child's rect counts from its parent's client corner, while client
// counts from the window's own corner: rect (10,10,60,40) with client (2,2,48,28) has its client
// start at (12,12) in the parent.
struct Wnd {
  HWND h = nullptr;
  std::shared_ptr<ClassRec> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0, ex = 0;
  Wnd* parent = nullptr;  // children only
  HWND owner = nullptr;   // top-levels only
  std::vector<Wnd*> kids;  // top of the z-order first
  TRect rect;    // parent's client coordinates, screen coordinates for top-levels
  TRect client;  // window coordinates
  TRect normal;  // where a maximised or minimised window goes back to
  String text;
  LONG_PTR id = 0, user = 0;
  HINSTANCE inst = nullptr;
  std::map<String, HANDLE> props;
  // Window extra bytes, kept in slots of eight; Get/SetWindowLong turn a byte offset into a slot
  // by dividing by 8.
  std::vector<LONG_PTR> extra;
  QRegion update;  // client coordinates
  // What the next paint owes besides the update region: erase asks BeginPaint for WM_ERASEBKGND,
  // nc asks it for WM_NCPAINT, and internal asks for a WM_PAINT although no area is invalid.
  bool erase = false, nc = false, internal = false;
  std::unique_ptr<QImage> image;  // top-levels: the retained pixels, frame included
  std::unique_ptr<QRegion> wrgn;  // window coordinates
  DWORD thread = 0;
  // destroying is set as soon as DestroyWindow starts, so a second call from a handler returns at
  // once; the window still answers messages then. dead is set at the very end, and from there W()
  // no longer finds it.
  bool msgOnly = false, dead = false, destroying = false, ncActive = false;
  bool noRedraw = false;  // WM_SETREDRAW off or locked: nothing shows or paints
};

// Recursive because locked code calls helpers that lock again: setInternalTimer calls
// killInternalTimer, and takeMessage calls matches, which calls W.
std::recursive_mutex gMutex;
std::unordered_map<HWND, std::shared_ptr<Wnd>> gWnds;
std::vector<Wnd*> gTops;  // visible or not, top of the z-order first
std::map<String, std::shared_ptr<ClassRec>> gClasses;
// Only ever grows, by 4 for each window, so a handle kept after its window died finds nothing
// instead of some newer window.
std::uintptr_t gNextHandle = 0x10000;
// Raised by bump() when the tree, geometry or visibility changes. layoutGeneration() gives it out,
// so a holder of something derived from the layout can compare numbers to see whether it is stale.
unsigned gGeneration = 1;
HWND gFocus = nullptr, gActive = nullptr, gCapture = nullptr;
HWND gLocked = nullptr;  // LockWindowUpdate: it may still be drawn on, but is not painted
bool gWheelUntaken = false;  // a wheel message reached a top-level window's default handling
bool gAppActive = false;

String lower(const char* s) {
  String r = s ? s : "";
  for (auto& c : r) c = char(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// The plain pointer is good only until the next message goes out, because a window procedure may
// destroy the window. That is why code throughout keeps the HWND and asks again, as in "if (!(w =
// W(hwnd))) return", after sending.
Wnd* W(HWND h) {
  if (!h) return nullptr;
  std::lock_guard lock(gMutex);
  auto it = gWnds.find(h);
  return it == gWnds.end() || it->second->dead ? nullptr : it->second.get();
}

// Pins the record, so its fields stay readable even if the window is destroyed while the caller
// still works with it.
std::shared_ptr<Wnd> keep(HWND h) {
  std::lock_guard lock(gMutex);
  auto it = gWnds.find(h);
  return it == gWnds.end() ? nullptr : it->second;
}

void bump() { ++gGeneration; }

Wnd* rootOf(Wnd* w) {
  while (w && w->parent) w = w->parent;
  return w;
}

bool visibleChain(const Wnd* w) {
  for (; w; w = w->parent)
    if (!(w->style & WS_VISIBLE)) return false;
  return true;
}

bool redrawOff(const Wnd* w) {
  for (; w; w = w->parent)
    if (w->noRedraw) return true;
  return false;
}

QRect qr(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }
// QRect's right() and bottom() are the last pixel inside, TRect's Right and Bottom are one past
// it. TRect (10,20,30,50) becomes a QRect 20 wide and 30 high whose right() is 29, and the + 1
// brings back 30.
TRect tr(const QRect& r) { return r.isEmpty() ? TRect{} : TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1}; }

TPoint screenOrigin(const Wnd* w);
// Works in turns with screenOrigin, climbing one parent per round until a top-level gives its
// screen position. With a top-level at (100,100), its client at (4,23) and a child at (10,10), the
// child's origin comes out as (114,133).
TPoint clientScreenOrigin(const Wnd* w) {
  TPoint p = screenOrigin(w);
  return {p.X + w->client.Left, p.Y + w->client.Top};
}
TPoint screenOrigin(const Wnd* w) {
  if (!w->parent) return w->rect.TopLeft();
  TPoint p = clientScreenOrigin(w->parent);
  return {p.X + w->rect.Left, p.Y + w->rect.Top};
}

// The window's origin within its top-level's image.
TPoint originInTop(const Wnd* w) {
  // A top-level's image starts at its own corner, so its screen position stays out of the sum: the
  // child that screenOrigin puts at (114,133) under a top-level at (100,100) is at (14,33) here.
  if (!w->parent) return {0, 0};
  TPoint p = originInTop(w->parent);
  return {p.X + w->parent->client.Left + w->rect.Left, p.Y + w->parent->client.Top + w->rect.Top};
}

TRect clientRectOf(const Wnd* w) { return {0, 0, w->client.Width(), w->client.Height()}; }

// A window is not its own descendant; callers that want to include it test for equality as well.
bool isDescendant(const Wnd* anc, const Wnd* w) {
  for (w = w ? w->parent : nullptr; w; w = w->parent)
    if (w == anc) return true;
  return false;
}

// What of the window shows, in top-level image coordinates.
QRegion visibleRegion(const Wnd* w, bool client, bool clipChildren, bool clipSiblings) {
  // Starts from the window's own rectangle and cuts it down while climbing: by each ancestor's
  // client and window region, by siblings lying above, by the image's bounds, and last by the
  // window's own children if asked.
  TPoint o = originInTop(w);
  TRect base = client ? w->client : TRect{0, 0, w->rect.Width(), w->rect.Height()};
  QRegion r(qr(base).translated(o.X, o.Y));
  if (w->wrgn) r &= w->wrgn->translated(o.X, o.Y);
  const Wnd* n = w;
  bool sib = clipSiblings;
  while (n->parent) {
    const Wnd* p = n->parent;
    TPoint po = originInTop(p);
    r &= QRegion(qr(p->client).translated(po.X, po.Y));
    if (p->wrgn) r &= p->wrgn->translated(po.X, po.Y);
    if (sib) {
      for (const Wnd* s : p->kids) {
        // kids runs from the top of the z-order down, so everything before n covers it and
        // everything after lies below and takes nothing away.
        if (s == n) break;
        if (s->style & WS_VISIBLE) {
          TPoint so = originInTop(s);
          r -= QRegion(QRect(so.X, so.Y, s->rect.Width(), s->rect.Height()));
        }
      }
    }
    n = p;
    // The clipSiblings argument speaks for the window itself only; from the parent upwards each
    // ancestor's own WS_CLIPSIBLINGS decides.
    sib = (n->style & WS_CLIPSIBLINGS) != 0;
  }
  // Only top-levels have an image. Clipping to its bounds keeps drawing inside the pixels that
  // exist, even when the window's rectangle and the image differ in size for a while.
  if (w->image == nullptr) {
    const Wnd* t = rootOf(const_cast<Wnd*>(w));
    if (t->image) r &= QRegion(t->image->rect());
  } else {
    r &= QRegion(w->image->rect());
  }
  if (clipChildren)
    for (const Wnd* k : w->kids)
      if (k->style & WS_VISIBLE) {
        TPoint ko = originInTop(k);
        QRegion kr(QRect(ko.X, ko.Y, k->rect.Width(), k->rect.Height()));
        if (k->wrgn) kr &= k->wrgn->translated(ko.X, ko.Y);
        r -= kr;
      }
  return r;
}

// Names match without regard to case, so "LISTBOX" and "ListBox" find the same record. A name that
// is really a small integer must not be read as a string and is looked up as "#" and its number.
std::shared_ptr<ClassRec> findClass(const char* name) {
  std::lock_guard lock(gMutex);
  String key = IS_INTRESOURCE(name) ? "#" + std::to_string(std::uintptr_t(name)) : lower(name);
  auto it = gClasses.find(key);
  return it == gClasses.end() ? nullptr : it->second;
}

void wakeQueue();

}  // namespace

// ================================================================ classes

ATOM RegisterClass(const WNDCLASS* wc) {
  // Returns 0 for a missing name and for one already taken, whatever its case; the first
  // registration stays as it was.
  if (!wc || !wc->lpszClassName) return 0;
  std::lock_guard lock(gMutex);
  String key = lower(wc->lpszClassName);
  if (gClasses.count(key)) return 0;
  auto c = std::make_shared<ClassRec>();
  c->wc = *wc;
  c->name = wc->lpszClassName;
  // The caller's string may go away after this call, so the copy points at the record's own text.
  // The menu name is not copied and is cleared, so that no borrowed pointer remains.
  c->wc.lpszClassName = c->name.c_str();
  c->wc.lpszMenuName = nullptr;
  gClasses[key] = c;
  return ATOM(gClasses.size() + 0xC000);
}

// Only the table entry goes. Existing windows keep the record alive through their shared_ptr; new
// ones can no longer be made from that name.
BOOL UnregisterClass(LPCSTR className, HINSTANCE) {
  std::lock_guard lock(gMutex);
  return gClasses.erase(lower(className)) > 0;
}

namespace {
// The system's control classes exist before any window is made, as they do on
// the real system: a bare CreateWindowEx("LISTBOX") must not depend on a
// control having been created first.
void ensureSystemClasses() {
  static bool registered = false;
  if (registered) return;
  // Set before the call, so that a class lookup made during the registration comes back here and
  // returns instead of starting it again.
  registered = true;
  RegisterStandardControls();
}
}  // namespace

BOOL GetClassInfo(HINSTANCE, LPCSTR className, WNDCLASS* wc) {
  ensureSystemClasses();
  auto c = findClass(className);
  if (!c) return false;
  if (wc) *wc = c->wc;
  return true;
}

String GetClassNameStr(HWND hwnd) {
  Wnd* w = W(hwnd);
  return w ? w->cls->name : String();
}

int GetClassName(HWND hwnd, LPSTR buf, int size) {
  String n = GetClassNameStr(hwnd);
  if (!buf || size <= 0) return 0;
  // One place is kept for the closing zero: with size 4, "EDIT" is cut to "EDI" and 3 is returned.
  int k = std::min<int>(int(n.size()), size - 1);
  std::memcpy(buf, n.data(), size_t(k));
  buf[k] = 0;
  return k;
}

LONG_PTR GetClassLong(HWND hwnd, int index) {
  Wnd* w = W(hwnd);
  if (!w) return 0;
  const WNDCLASS& c = w->cls->wc;
  switch (index) {
    case GCL_HBRBACKGROUND: return LONG_PTR(c.hbrBackground);
    case GCL_HCURSOR: return LONG_PTR(c.hCursor);
    case GCL_HICON: return LONG_PTR(c.hIcon);
    case GCL_CBWNDEXTRA: return c.cbWndExtra;
    case GCL_CBCLSEXTRA: return c.cbClsExtra;
    case GCL_WNDPROC: return LONG_PTR(c.lpfnWndProc);
    case GCL_STYLE: return LONG_PTR(c.style);
  }
  return 0;
}

// Writes to the record shared by the whole class, so existing windows see a new brush, cursor or
// style too. A new GCL_WNDPROC reaches only windows created later, because CreateWindowEx copies
// the procedure into each window.
LONG_PTR SetClassLong(HWND hwnd, int index, LONG_PTR v) {
  Wnd* w = W(hwnd);
  if (!w) return 0;
  LONG_PTR old = GetClassLong(hwnd, index);
  WNDCLASS& c = w->cls->wc;
  switch (index) {
    case GCL_HBRBACKGROUND: c.hbrBackground = HBRUSH(v); break;
    case GCL_HCURSOR: c.hCursor = HCURSOR(v); break;
    case GCL_HICON: c.hIcon = HICON(v); break;
    case GCL_WNDPROC: c.lpfnWndProc = WNDPROC(v); break;
    case GCL_STYLE: c.style = UINT(v); break;
    // An index that cannot be set changes nothing and gives 0, which a caller cannot tell from an
    // old value of 0.
    default: return 0;
  }
  return old;
}

// ================================================================ sending

namespace {

// One send to a window of another thread. The sender waits on the future of done while the
// window's thread runs the call in processSent and stores the result.
struct SentItem {
  HWND h;
  UINT m;
  WPARAM wp;
  LPARAM lp;
  std::promise<LRESULT> done;
};

// A device event waiting to be read. It is stored raw and becomes a message only in route(), when
// the thread asks for one, so focus, capture and window positions are those of that later moment.
struct InputEv {
  UINT kind = 0;  // WM_MOUSEMOVE, WM_xBUTTONDOWN/UP, WM_MOUSEWHEEL, WM_KEYDOWN, WM_KEYUP
  TPoint pt;
  int wheel = 0;
  DWORD time = 0;
  int vk = 0;
  char ch = 0;
  // Buttons and modifiers are noted when the event arrives, since the key state may have moved on
  // by the time the event is read.
  WORD mk = 0;
  bool alt = false, ctrl = false;  // as the key went down
  // True once route() has filled in msg and hit. An event that is only peeked at, or does not fit
  // a filter, stays in the queue with this set, so that activation, WM_SETCURSOR and the like do
  // not happen twice for it.
  bool routed = false;
  MSG msg;
  LRESULT hit = HTCLIENT;
};

// One per thread. takeMessage serves sent items first, then posted messages, input, the quit flag,
// painting and timers. last is the message most recently handed out, which GetMessageTime and
// GetMessagePos report.
struct Queue {
  std::deque<MSG> posted;
  std::deque<InputEv> input;
  std::deque<std::shared_ptr<SentItem>> sent;
  bool quit = false;
  int quitCode = 0;
  MSG last;
};

std::map<DWORD, Queue> gQueues;
int gInSend = 0;

// Creates the queue on first use. The reference stays good after the lock is released, since a
// std::map does not move its entries when others are added.
Queue& queueOf(DWORD thread) {
  std::lock_guard lock(gMutex);
  return gQueues[thread];
}

LRESULT callProc(Wnd* w, UINT m, WPARAM wp, LPARAM lp) {
  // The procedure may destroy its own window, and hold keeps the record from being freed under the
  // running call. It ends with this function, so a caller must look the window up again or have
  // its own hold.
  auto hold = keep(w->h);
  WNDPROC p = w->proc;
  if (!p) return DefWindowProc(w->h, m, wp, lp);
  ++gInSend;
  struct Dec {
    ~Dec() { --gInSend; }
  } dec;
  return p(w->h, m, wp, lp);
}

void processSent(Queue& q) {
  for (;;) {
    std::shared_ptr<SentItem> it;
    {
      // The lock covers only taking the item off. The procedure runs without it, so a handler that
      // waits for another thread does not keep that thread out of the queues.
      std::lock_guard lock(gMutex);
      if (q.sent.empty()) return;
      it = q.sent.front();
      q.sent.pop_front();
    }
    Wnd* w = W(it->h);
    // A window that has gone still gets an answer, 0; without one the sending thread would wait
    // for ever.
    it->done.set_value(w ? callProc(w, it->m, it->wp, it->lp) : 0);
  }
}

}  // namespace

// On the window's own thread this is a plain call of the procedure. From another thread it queues
// the call, wakes the receiver and blocks until that thread next reads its queue and runs
// processSent.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Wnd* w = W(hwnd);
  if (!w) return 0;
  DWORD me = GetCurrentThreadId();
  if (w->thread == me) return callProc(w, msg, wp, lp);
  auto it = std::make_shared<SentItem>();
  it->h = hwnd;
  it->m = msg;
  it->wp = wp;
  it->lp = lp;
  auto fut = it->done.get_future();
  {
    std::lock_guard lock(gMutex);
    gQueues[w->thread].sent.push_back(it);
  }
  wakeQueue();
  // Must stay outside the locked block above: the receiving thread needs gMutex to take the item,
  // so waiting with it held would stop both.
  return fut.get();
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return proc ? proc(hwnd, msg, wp, lp) : DefWindowProc(hwnd, msg, wp, lp);
}

BOOL InSendMessage() { return false; }

// ================================================================ creation

namespace {

// Follows the chain of owners, so a dialog owned by a dialog of the owner counts too.
// SetWindowLong can set owners freely and so make a ring; the depth limit ends the walk in that
// case.
bool ownedBy(const Wnd* t, const Wnd* owner) {
  const Wnd* o = W(t->owner);
  for (int depth = 0; o && depth < 64; o = W(o->owner), ++depth)
    if (o == owner) return true;
  return false;
}

// Moves a top-level to the front or back of its band: topmost windows come first in gTops, all
// others after them. With T topmost, the list T, A, B becomes T, B, A when B goes to the front.
void linkTop(Wnd* w, bool front) {
  auto& v = gTops;
  v.erase(std::remove(v.begin(), v.end(), w), v.end());
  bool topmost = w->ex & WS_EX_TOPMOST;
  if (front) {
    auto pos = v.begin();
    if (!topmost)
      while (pos != v.end() && ((*pos)->ex & WS_EX_TOPMOST)) ++pos;
    v.insert(pos, w);
    // Owned windows stay above their owner, in their order (topmost ones are above already).
    std::vector<Wnd*> owned;
    for (Wnd* t : v)
      if (ownedBy(t, w) && (topmost || !(t->ex & WS_EX_TOPMOST))) owned.push_back(t);
    if (!owned.empty()) {
      // The owned windows are taken out and put back as one block just before w. If B owns D, then
      // T, A, D, B becomes T, D, B, A when B goes to the front.
      std::erase_if(v, [&](Wnd* t) { return std::find(owned.begin(), owned.end(), t) != owned.end(); });
      v.insert(std::find(v.begin(), v.end(), w), owned.begin(), owned.end());
    }
  } else {
    auto pos = v.end();
    // The back of the topmost band is just before the first window that is not topmost, not the
    // end of the list.
    if (topmost)
      pos = std::find_if(v.begin(), v.end(), [](Wnd* t) { return !(t->ex & WS_EX_TOPMOST); });
    v.insert(pos, w);
  }
  bump();
}

// Also used for a resize: the old pixels are kept at the top left and any new area has the
// button-face colour until it is painted. The size is at least 1 by 1, because a QImage with a
// zero side has no pixels to draw on.
void makeImage(Wnd* w) {
  int cw = std::max<int>(0, w->rect.Width()), ch = std::max<int>(0, w->rect.Height());
  auto img = std::make_unique<QImage>(std::max(cw, 1), std::max(ch, 1), QImage::Format_RGB32);
  img->fill(QColor(GetRValue(GetSysColor(COLOR_BTNFACE)), GetGValue(GetSysColor(COLOR_BTNFACE)), GetBValue(GetSysColor(COLOR_BTNFACE))));
  if (w->image) {
    QPainter p(img.get());
    p.drawImage(0, 0, *w->image);
  }
  w->image = std::move(img);
}

// Applies the same minimum of 1 as makeImage; otherwise a window of zero width would look wrong in
// size each time and get a new image.
bool imageFits(const Wnd* w) {
  return w->image && w->image->width() == std::max(1, w->rect.Width()) &&
         w->image->height() == std::max(1, w->rect.Height());
}

// Marks hidden children as well. They cost nothing meanwhile, since findPaint passes over hidden
// windows, and they are ready to paint if they are shown.
void invalidateTree(Wnd* w) {
  w->update = QRegion(qr(clientRectOf(w)));
  w->erase = true;
  w->nc = true;
  for (Wnd* k : w->kids) invalidateTree(k);
}

TRect ncCalc(Wnd* w, const TRect& windowRect) {
  NCCALCSIZE_PARAMS p;
  p.rgrc[0] = windowRect;
  p.rgrc[1] = windowRect;
  p.rgrc[2] = windowRect;
  TRect r = windowRect;
  // The procedure shrinks the window rectangle to the client in place; the result is then made
  // relative to the window. For (100,100,300,250) answered with (104,123,296,246) the client is
  // (4,23,196,146). A client turned inside out is cut to empty.
  callProc(w, WM_NCCALCSIZE, FALSE, LPARAM(&r));
  if (!W(w->h)) return {};
  r.Right = std::max(r.Right, r.Left);
  r.Bottom = std::max(r.Bottom, r.Top);
  return {r.Left - windowRect.Left, r.Top - windowRect.Top, r.Right - windowRect.Left, r.Bottom - windowRect.Top};
}

}  // namespace

// The window is in gWnds and in the tree before its first message, so handlers can already use the
// handle. Then come WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE and the parent's
// notice, and showing is last. A zero from WM_NCCREATE or -1 from WM_CREATE destroys it again. sp
// keeps w readable throughout, but a handler may destroy the window, so W(h) is asked between the
// steps.
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE inst, void* param) {
  ensureSystemClasses();
  auto cls = findClass(className);
  if (!cls) return nullptr;
  ensureQt();
  bool msgOnly = parent == HWND_MESSAGE;
  if (msgOnly) parent = nullptr;
  Wnd* pw = nullptr;
  HWND owner = nullptr;
  if (parent) {
    Wnd* p = W(parent);
    if (!p) return nullptr;
    // A child hangs on exactly the window given. For a top-level the same argument names an owner,
    // and a child passed there is replaced by its top-level.
    if (style & WS_CHILD)
      pw = p;
    else
      owner = rootOf(p)->h;
  } else if (style & WS_CHILD) {
    return nullptr;
  }
  // Neither child nor popup means an ordinary overlapped window, which has a caption whether or
  // not the caller asked for one.
  if (!(style & (WS_CHILD | WS_POPUP))) style |= WS_CLIPSIBLINGS | WS_CAPTION;
  if (x == CW_USEDEFAULT) x = y = 100;
  if (width == CW_USEDEFAULT) width = 400, height = 300;
  auto sp = std::make_shared<Wnd>();
  Wnd* w = sp.get();
  {
    std::lock_guard lock(gMutex);
    w->h = reinterpret_cast<HWND>(gNextHandle);
    gNextHandle += 4;
    gWnds[w->h] = sp;
  }
  w->cls = cls;
  w->proc = cls->wc.lpfnWndProc;
  // Held back until the end, so that nothing shows while the handlers run and ShowWindow sees a
  // real change from hidden to visible.
  w->style = style & ~WS_VISIBLE;
  w->ex = exStyle;
  w->parent = pw;
  w->owner = owner;
  w->rect = Bounds(x, y, std::max(0, width), std::max(0, height));
  // The menu argument has two uses: for a child window it carries the control's id.
  w->id = (style & WS_CHILD) ? LONG_PTR(menu) : 0;
  w->inst = inst;
  w->thread = GetCurrentThreadId();
  w->msgOnly = msgOnly;
  // Rounds the byte count up to whole slots: 4 extra bytes give one slot, 12 give two.
  w->extra.assign(size_t(std::max(0, cls->wc.cbWndExtra) + 7) / 8, 0);
  if (pw) {
    pw->kids.insert(pw->kids.begin(), w);
    bump();
  } else if (!msgOnly) {
    linkTop(w, true);
    makeImage(w);
    backend().windowCreated(w->h);
    backend().windowGeometry(w->h, w->rect);
  }
  HWND h = w->h;
  CREATESTRUCT cs;
  cs.lpCreateParams = param;
  cs.hInstance = inst;
  cs.hMenu = menu;
  cs.hwndParent = parent;
  cs.cx = width;
  cs.cy = height;
  cs.x = x;
  cs.y = y;
  cs.style = LONG(style);
  cs.lpszName = windowName;
  cs.lpszClass = cls->name.c_str();
  cs.dwExStyle = exStyle;
  if (!callProc(w, WM_NCCREATE, 0, LPARAM(&cs))) {
    DestroyWindow(h);
    return nullptr;
  }
  if (!W(h)) return nullptr;
  w->client = ncCalc(w, w->rect);
  if (!W(h)) return nullptr;
  if (callProc(w, WM_CREATE, 0, LPARAM(&cs)) == -1) {
    DestroyWindow(h);
    return nullptr;
  }
  if (!W(h)) return nullptr;
  callProc(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(WORD(w->client.Width()), WORD(w->client.Height())));
  // The client's corner in the coordinates w->rect uses: the parent's client for a child, the
  // screen for a top-level.
  TPoint co{w->rect.Left + w->client.Left, w->rect.Top + w->client.Top};
  if (W(h)) callProc(w, WM_MOVE, 0, MAKELPARAM(WORD(co.X), WORD(co.Y)));
  if (pw && !(exStyle & WS_EX_NOPARENTNOTIFY) && W(h) && W(pw->h))
    SendMessage(pw->h, WM_PARENTNOTIFY, MAKEWPARAM(WORD(WM_CREATE), WORD(w->id)), LPARAM(h));
  if (W(h) && (style & WS_VISIBLE)) {
    if (style & WS_MAXIMIZE)
      ShowWindow(h, SW_SHOWMAXIMIZED);
    else
      ShowWindow(h, SW_SHOW);
  }
  return W(h) ? h : nullptr;
}

HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menu, HINSTANCE inst, void* param) {
  return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menu, inst, param);
}

BOOL IsWindow(HWND hwnd) { return W(hwnd) != nullptr; }

HWND GetDesktopWindow() { return nullptr; }

// ================================================================ destruction

namespace {
void killTimersOf(HWND h);
void dropPostedFor(HWND h);
void caretWindowGone(HWND h);
void focusLost(HWND newFocus);

// WM_DESTROY goes from the parent down, while the children still exist. Handles are copied first,
// because a handler may destroy some of them; marking each child as destroying makes a
// DestroyWindow call on it return without doing the work twice.
void sendDestroy(Wnd* w) {
  callProc(w, WM_DESTROY, 0, 0);
  std::vector<HWND> kids;
  for (Wnd* k : w->kids) kids.push_back(k->h);
  for (HWND k : kids)
    if (Wnd* kw = W(k)) {
      kw->destroying = true;
      sendDestroy(kw);
    }
}

// The second pass runs the other way, children before parents, so WM_NCDESTROY reaches the
// innermost windows first. After it the timers, posted messages, caret and device contexts tied to
// the handle are dropped, so nothing refers to it later.
void finalDestroy(Wnd* w) {
  std::vector<HWND> kids;
  for (Wnd* k : w->kids) kids.push_back(k->h);
  for (HWND k : kids)
    if (Wnd* kw = W(k)) finalDestroy(kw);
  callProc(w, WM_NCDESTROY, 0, 0);
  HWND h = w->h;
  killTimersOf(h);
  dropPostedFor(h);
  caretWindowGone(h);
  scrollWindowGone(h);
  systemMenuGone(h);
  invalidateDCsOf(h);
  std::shared_ptr<Wnd> hold;
  {
    std::lock_guard lock(gMutex);
    // Erasing the entry may drop the last reference, and w is still used below; hold keeps it
    // until the end of the function.
    hold = gWnds[h];
    w->dead = true;
    gWnds.erase(h);
  }
  if (w->parent) {
    auto& v = w->parent->kids;
    v.erase(std::remove(v.begin(), v.end(), w), v.end());
  } else if (!w->msgOnly) {
    gTops.erase(std::remove(gTops.begin(), gTops.end(), w), gTops.end());
    backend().windowDestroyed(h);
  }
  for (Wnd* k : w->kids) k->parent = nullptr;
  w->kids.clear();
  // The globals are only cleared. The window no longer exists to be told, and DestroyWindow has
  // already sent the focus and capture messages for the normal case.
  if (gFocus == h) gFocus = nullptr;
  if (gCapture == h) {
    gCapture = nullptr;
    backend().captureChanged(nullptr);
  }
  if (gActive == h) gActive = nullptr;
  bump();
}
}  // namespace

// The order matters: owned windows go first, then the window is hidden so that activation passes
// on and the area beneath repaints, then capture and focus are taken away, and only then do the
// destroy messages go out. True also means that the destruction is already under way.
BOOL DestroyWindow(HWND hwnd) {
  Wnd* w = W(hwnd);
  if (!w || w->destroying) return w != nullptr;
  w->destroying = true;
  // Owned windows go first.
  if (!w->parent) {
    // Handles, not pointers, and a copy of the list: each DestroyWindow changes gTops and may take
    // further owned windows with it.
    std::vector<HWND> owned;
    for (Wnd* t : gTops)
      if (t->owner == hwnd) owned.push_back(t->h);
    for (HWND o : owned) DestroyWindow(o);
  }
  if (!(w = W(hwnd))) return true;
  if (w->style & WS_VISIBLE)
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | (gActive == hwnd ? 0 : SWP_NOACTIVATE));
  if (!(w = W(hwnd))) return true;
  // Capture or focus inside a child counts too, since the whole subtree goes.
  Wnd* cap = W(gCapture);
  if (cap && (cap == w || isDescendant(w, cap))) ReleaseCapture();
  Wnd* foc = W(gFocus);
  if (foc && (foc == w || isDescendant(w, foc))) focusLost(nullptr);
  if (!(w = W(hwnd))) return true;
  if (w->parent && !(w->ex & WS_EX_NOPARENTNOTIFY))
    SendMessage(w->parent->h, WM_PARENTNOTIFY, MAKEWPARAM(WORD(WM_DESTROY), WORD(w->id)), LPARAM(hwnd));
  if (!(w = W(hwnd))) return true;
  // sendDestroy runs foreign handlers and finalDestroy still needs w after them, so the record is
  // pinned here.
  auto hold = keep(hwnd);
  sendDestroy(w);
  finalDestroy(w);
  return true;
}

// ================================================================ window data

LONG_PTR GetWindowLong(HWND hwnd, int index) {
  Wnd* w = W(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWL_WNDPROC: return LONG_PTR(w->proc);
    case GWL_HINSTANCE: return LONG_PTR(w->inst);
    case GWL_HWNDPARENT: return LONG_PTR(w->parent ? w->parent->h : w->owner);
    case GWL_ID: return w->id;
    // The cast to LONG keeps the sign, so a style with its top bit set, such as WS_POPUP, comes
    // back as a negative number, as callers of the 32-bit call expect.
    case GWL_STYLE: return LONG_PTR(LONG(w->style));
    case GWL_EXSTYLE: return LONG_PTR(LONG(w->ex));
    case GWL_USERDATA: return w->user;
  }
  // The index is a byte offset into the extra bytes: 0 names the first slot and 8 the second. An
  // offset past the end gives 0.
  if (index >= 0 && size_t(index / 8) < w->extra.size()) return w->extra[size_t(index / 8)];
  return 0;
}

LONG_PTR SetWindowLong(HWND hwnd, int index, LONG_PTR v) {
  Wnd* w = W(hwnd);
  if (!w) return 0;
  LONG_PTR old = GetWindowLong(hwnd, index);
  switch (index) {
    case GWL_WNDPROC: w->proc = WNDPROC(v); break;
    case GWL_HINSTANCE: w->inst = HINSTANCE(v); break;
    case GWL_HWNDPARENT:
      if (!w->parent) w->owner = v ? rootOf(W(HWND(v)) ? W(HWND(v)) : w)->h : nullptr;
      break;
    case GWL_ID: w->id = v; break;
    case GWL_USERDATA: w->user = v; break;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
      STYLESTRUCT ss{DWORD(old), DWORD(v)};
      WPARAM which = WPARAM(index);
      // The handler may edit ss.styleNew, so the value is read back from ss instead of using v.
      callProc(w, WM_STYLECHANGING, which, LPARAM(&ss));
      if (!(w = W(hwnd))) return old;
      DWORD nv = ss.styleNew;
      if (index == GWL_STYLE) {
        bool vis = w->style & WS_VISIBLE;
        w->style = nv;
        if (bool(nv & WS_VISIBLE) != vis) {
          w->style ^= WS_VISIBLE;
          ShowWindow(hwnd, vis ? SW_SHOWNA : SW_HIDE);
        }
      } else {
        // WS_EX_TOPMOST stays as it was whatever the caller passes, because it must agree with the
        // window's place in gTops. SetWindowPos with HWND_TOPMOST or HWND_NOTOPMOST changes both
        // together.
        bool top = w->ex & WS_EX_TOPMOST;
        w->ex = (nv & ~WS_EX_TOPMOST) | (top ? WS_EX_TOPMOST : 0);
      }
      bump();
      if ((w = W(hwnd))) callProc(w, WM_STYLECHANGED, which, LPARAM(&ss));
      break;
    }
    default:
      if (index >= 0 && size_t(index / 8) < w->extra.size()) w->extra[size_t(index / 8)] = v;
      else return 0;
  }
  return old;
}

BOOL SetProp(HWND hwnd, LPCSTR name, HANDLE data) {
  Wnd* w = W(hwnd);
  if (!w || !name) return false;
  // The same key rule as for classes: text in lower case, small integers as "#" and the number.
  // GetProp and RemoveProp must build it the same way or they would miss the entry.
  w->props[IS_INTRESOURCE(name) ? "#" + std::to_string(std::uintptr_t(name)) : lower(name)] = data;
  return true;
}

HANDLE GetProp(HWND hwnd, LPCSTR name) {
  Wnd* w = W(hwnd);
  if (!w || !name) return nullptr;
  auto it = w->props.find(IS_INTRESOURCE(name) ? "#" + std::to_string(std::uintptr_t(name)) : lower(name));
  return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemoveProp(HWND hwnd, LPCSTR name) {
  HANDLE h = GetProp(hwnd, name);
  if (Wnd* w = W(hwnd)) w->props.erase(IS_INTRESOURCE(name) ? "#" + std::to_string(std::uintptr_t(name)) : lower(name));
  return h;
}

BOOL SetWindowText(HWND hwnd, LPCSTR text) { return SendMessage(hwnd, WM_SETTEXT, 0, LPARAM(text ? text : "")) != 0; }

int GetWindowText(HWND hwnd, LPSTR buf, int size) {
  if (!buf || size <= 0) return 0;
  // Written first, so the caller has an empty string even when the window is gone or its procedure
  // does not fill the buffer.
  buf[0] = 0;
  return int(SendMessage(hwnd, WM_GETTEXT, WPARAM(size), LPARAM(buf)));
}

int GetWindowTextLength(HWND hwnd) { return int(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

int GetDlgCtrlID(HWND hwnd) {
  Wnd* w = W(hwnd);
  return w && w->parent ? int(w->id) : 0;
}

HWND GetDlgItem(HWND parent, int id) {
  Wnd* p = W(parent);
  if (!p) return nullptr;
  // Looks at direct children only; if two share an id, the one higher in the z-order is found.
  for (Wnd* k : p->kids)
    if (k->id == id) return k->h;
  return nullptr;
}

// ================================================================ tree

HWND GetParent(HWND hwnd) {
  Wnd* w = W(hwnd);
  if (!w) return nullptr;
  if (w->parent) return w->parent->h;
  // An owned popup gives its owner as parent, but an owned overlapped window gives null. GetWindow
  // with GW_OWNER finds the owner in both cases.
  return (w->style & WS_POPUP) ? w->owner : nullptr;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  Wnd* w = W(hwnd);
  if (!w) return nullptr;
  switch (flags) {
    case GA_PARENT: return w->parent ? w->parent->h : nullptr;
    case GA_ROOT: return rootOf(w)->h;
    case GA_ROOTOWNER: {
      Wnd* r = rootOf(w);
      while (Wnd* o = W(r->owner)) r = rootOf(o);
      return r->h;
    }
  }
  return nullptr;
}

namespace {
const std::vector<Wnd*>& siblingsOf(Wnd* w) { return w->parent ? w->parent->kids : gTops; }
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  Wnd* w = W(hwnd);
  if (!w) return nullptr;
  if (cmd == GW_OWNER) return w->parent ? nullptr : w->owner;
  if (cmd == GW_CHILD) return w->kids.empty() ? nullptr : w->kids.front()->h;
  const auto& s = siblingsOf(w);
  auto it = std::find(s.begin(), s.end(), w);
  // A message-only window stands in no list, so it has no siblings and ends here.
  if (it == s.end()) return nullptr;
  switch (cmd) {
    case GW_HWNDFIRST: return s.front()->h;
    case GW_HWNDLAST: return s.back()->h;
    // Lists start at the top of the z-order, so "next" is the window just below and "previous" the
    // one just above.
    case GW_HWNDNEXT: return it + 1 == s.end() ? nullptr : (*(it + 1))->h;
    case GW_HWNDPREV: return it == s.begin() ? nullptr : (*(it - 1))->h;
  }
  return nullptr;
}

HWND GetTopWindow(HWND hwnd) {
  if (!hwnd) return gTops.empty() ? nullptr : gTops.front()->h;
  return GetWindow(hwnd, GW_CHILD);
}

HWND GetNextWindow(HWND hwnd, UINT cmd) { return GetWindow(hwnd, cmd); }

BOOL IsChild(HWND parent, HWND hwnd) {
  Wnd* p = W(parent);
  Wnd* w = W(hwnd);
  return p && w && isDescendant(p, w);
}

std::vector<HWND> GetChildWindows(HWND parent) {
  std::vector<HWND> r;
  if (Wnd* p = W(parent))
    for (Wnd* k : p->kids) r.push_back(k->h);
  return r;
}

namespace {
bool enumKids(Wnd* p, WNDENUMPROC proc, LPARAM lp) {
  // The callback may create, move or destroy windows, so the walk uses a copy of the handles and
  // skips those that have died. The order is each child, then all below it; a zero from the
  // callback ends the whole enumeration, not just this level.
  std::vector<HWND> kids;
  for (Wnd* k : p->kids) kids.push_back(k->h);
  for (HWND k : kids) {
    if (!W(k)) continue;
    if (!proc(k, lp)) return false;
    if (Wnd* kw = W(k))
      if (!enumKids(kw, proc, lp)) return false;
  }
  return true;
}
}  // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lp) {
  Wnd* p = W(parent);
  if (!p || !proc) return false;
  enumKids(p, proc, lp);
  return true;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lp) {
  std::vector<HWND> tops;
  for (Wnd* t : gTops) tops.push_back(t->h);
  for (HWND t : tops)
    if (W(t) && !proc(t, lp)) break;
  return true;
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lp) {
  std::vector<HWND> tops;
  for (Wnd* t : gTops)
    if (t->thread == threadId) tops.push_back(t->h);
  for (HWND t : tops)
    if (W(t) && !proc(t, lp)) break;
  return true;
}

HWND FindWindow(LPCSTR className, LPCSTR windowName) {
  // Searches from the top of the z-order, and a null argument matches anything. The title is
  // compared with the stored text, without sending WM_GETTEXT, so a procedure that answers with
  // other text is not asked.
  for (Wnd* t : gTops) {
    if (className && lower(className) != lower(t->cls->name.c_str())) continue;
    if (windowName && t->text != windowName) continue;
    return t->h;
  }
  return nullptr;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
  Wnd* w = W(hwnd);
  if (processId) *processId = 1;
  return w ? w->thread : 0;
}

// ================================================================ activation and focus

namespace {

void activate(Wnd* top, WORD how);

// Moves the focus in general, not only away: newFocus may be null or a window. gFocus changes
// before any message goes out, so GetFocus inside the handlers already gives the new window. If
// the WM_KILLFOCUS handler moves the focus elsewhere, the WM_SETFOCUS here is left out.
void focusLost(HWND newFocus) {
  HWND old = gFocus;
  if (old == newFocus) return;
  gFocus = newFocus;
  if (W(old)) SendMessage(old, WM_KILLFOCUS, WPARAM(newFocus), 0);
  if (gFocus == newFocus && W(newFocus)) SendMessage(newFocus, WM_SETFOCUS, WPARAM(old), 0);
}

// Leaves no window active. activateNext uses it when it finds no successor.
void deactivate() {
  HWND old = gActive;
  gActive = nullptr;
  if (Wnd* o = W(old)) {
    o->ncActive = false;
    SendMessage(old, WM_NCACTIVATE, FALSE, 0);
    SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
  }
  if (W(gFocus)) focusLost(nullptr);
}

void activate(Wnd* top, WORD how) {
  HWND h = top->h;
  HWND old = gActive;
  if (old == h) return;
  // The first activation after start, or after deviceAppDeactivated, first tells every top-level
  // that the application is active. A handler may destroy the target, hence the check afterwards.
  if (!gAppActive) {
    gAppActive = true;
    std::vector<HWND> tops;
    for (Wnd* t : gTops) tops.push_back(t->h);
    for (HWND t : tops) SendMessage(t, WM_ACTIVATEAPP, TRUE, 0);
    if (!W(h)) return;
  }
  gActive = h;
  if (Wnd* o = W(old)) {
    o->ncActive = false;
    SendMessage(old, WM_NCACTIVATE, FALSE, LPARAM(h));
    SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), LPARAM(h));
  }
  // A handler of the old window may have activated something else. That later choice stands, and
  // this activation stops without sending its remaining messages.
  if (gActive != h || !(top = W(h))) return;
  top->ncActive = true;
  SendMessage(h, WM_NCACTIVATE, TRUE, LPARAM(old));
  if (gActive != h || !W(h)) return;
  SendMessage(h, WM_ACTIVATE, MAKEWPARAM(how, (top->style & WS_MINIMIZE) ? 1 : 0), LPARAM(old));
  // Focus stays inside the active window.
  Wnd* f = W(gFocus);
  // DefWindowProc gives the window the focus on WM_ACTIVATE. This catches procedures that do not
  // pass the message on and would leave the focus in another top-level.
  if (f && rootOf(f)->h != gActive) focusLost(nullptr);
  backend().windowZOrder();
}

// Hidden, disabled, message-only and WS_EX_NOACTIVATE windows are refused, and so are children,
// since activation belongs to top-levels.
bool canActivate(const Wnd* t) {
  return t && !t->parent && !t->msgOnly && (t->style & WS_VISIBLE) && !(t->style & WS_DISABLED) &&
         !(t->ex & WS_EX_NOACTIVATE);
}

// After the active window hides or goes: its owner, else the topmost other window.
void activateNext(Wnd* gone) {
  // The owner is preferred, so closing a dialog returns to the window it came from. Otherwise the
  // search goes down the z-order and leaves out tool windows.
  Wnd* next = W(gone->owner);
  if (!canActivate(next)) {
    next = nullptr;
    for (Wnd* t : gTops)
      if (t != gone && canActivate(t) && !(t->ex & WS_EX_TOOLWINDOW)) {
        next = t;
        break;
      }
  }
  if (next)
    activate(next, WA_ACTIVE);
  else
    deactivate();
}

}  // namespace

HWND SetFocus(HWND hwnd) {
  HWND old = gFocus;
  if (hwnd) {
    Wnd* w = W(hwnd);
    if (!w) return nullptr;
    Wnd* top = rootOf(w);
    // Activation comes first, since focus has to be inside the active window. Its WM_ACTIVATE may
    // itself set a focus, so old is read again below and is the window that lost the focus to this
    // call.
    if (top->h != gActive && !top->msgOnly) activate(top, WA_ACTIVE);
    if (!W(hwnd)) return nullptr;
  }
  old = gFocus;
  focusLost(hwnd);
  return old;
}

HWND GetFocus() { return gFocus; }

HWND SetActiveWindow(HWND hwnd) {
  HWND old = gActive;
  Wnd* w = W(hwnd);
  if (!w) return nullptr;
  activate(rootOf(w), WA_ACTIVE);
  return old;
}

HWND GetActiveWindow() { return gActive; }
// SetActiveWindow returns the previously active window, which is null when there was none; the
// second test turns that case into success.
BOOL SetForegroundWindow(HWND hwnd) { return SetActiveWindow(hwnd) != nullptr || gActive == hwnd; }
HWND GetForegroundWindow() { return gActive; }

HWND SetCapture(HWND hwnd) {
  HWND old = gCapture;
  Wnd* w = W(hwnd);
  if (!w) return old;
  gCapture = hwnd;
  backend().captureChanged(rootOf(w)->h);
  // Sent after gCapture has changed, so the old window's handler sees who holds the capture now.
  if (old && old != hwnd && W(old)) SendMessage(old, WM_CAPTURECHANGED, 0, LPARAM(hwnd));
  return old;
}

BOOL ReleaseCapture() {
  HWND old = gCapture;
  // Cleared before the message, so a handler of WM_CAPTURECHANGED that calls ReleaseCapture again
  // finds nothing to release and sends nothing.
  gCapture = nullptr;
  if (old) backend().captureChanged(nullptr);
  if (old && W(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  return true;
}

HWND GetCapture() { return gCapture; }

// Returns whether the window was disabled before, not whether the call worked. Asking for the
// state it already has sends no messages.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Wnd* w = W(hwnd);
  if (!w) return false;
  bool wasDisabled = w->style & WS_DISABLED;
  if (wasDisabled == !enable) return wasDisabled;
  if (!enable) {
    // Before the window stops taking input, it ends what it has running, such as a capture, and
    // the focus leaves it and its children. The style bit is set only after those handlers have
    // run.
    SendMessage(hwnd, WM_CANCELMODE, 0, 0);
    if (!(w = W(hwnd))) return wasDisabled;
    Wnd* f = W(gFocus);
    if (f && (f == w || isDescendant(w, f))) focusLost(nullptr);
    if (!(w = W(hwnd))) return wasDisabled;
    w->style |= WS_DISABLED;
  } else {
    w->style &= ~WS_DISABLED;
  }
  SendMessage(hwnd, WM_ENABLE, enable, 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  Wnd* w = W(hwnd);
  return w && !(w->style & WS_DISABLED);
}

// ================================================================ geometry

namespace {

// Invalidates an area of a window's client and, where it lies over them, of its children.
void invalidateArea(Wnd* w, const QRegion& area, bool erase, bool children) {
  QRegion a = area & QRegion(qr(clientRectOf(w)));
  if (a.isEmpty()) return;
  w->update |= a;
  // The erase flag only gathers: an invalidation without erasing does not cancel an earlier one
  // that asked for it.
  w->erase |= erase;
  if (!children) return;
  for (Wnd* k : w->kids) {
    if (!(k->style & WS_VISIBLE)) continue;
    QRegion ka = a & QRegion(qr(k->rect));
    if (ka.isEmpty()) continue;
    QRegion kw = ka.translated(-k->rect.Left, -k->rect.Top);
    // The area touches the child outside its client, so its frame needs painting as well. For a
    // child at (10,10,60,40) with client (2,2,48,28) and a parent area of (0,0,12,12), kw is
    // (0,0,2,2): frame only, and the call below finds no client area to mark.
    if (kw != QRegion(qr(k->client)).intersected(kw)) k->nc = true;
    invalidateArea(k, kw.translated(-k->client.Left, -k->client.Top), erase, true);
  }
}

// HWND_TOPMOST and HWND_NOTOPMOST change the style bit and then relink, so the bit and the band in
// gTops stay in agreement. Any other handle is a sibling to go just below; one with a different
// parent, or the window itself, leaves the order alone.
void applyZ(Wnd* w, HWND after) {
  if (!w->parent && (after == HWND_TOPMOST || after == HWND_NOTOPMOST)) {
    if (after == HWND_TOPMOST)
      w->ex |= WS_EX_TOPMOST;
    else
      w->ex &= ~WS_EX_TOPMOST;
    linkTop(w, true);
    return;
  }
  auto& v = w->parent ? w->parent->kids : gTops;
  if (after == HWND_TOP || after == HWND_BOTTOM) {
    if (!w->parent) {
      linkTop(w, after == HWND_TOP);
      return;
    }
    v.erase(std::remove(v.begin(), v.end(), w), v.end());
    v.insert(after == HWND_TOP ? v.begin() : v.end(), w);
  } else {
    Wnd* a = W(after);
    if (!a || a == w || a->parent != w->parent) return;
    // Take w out before looking for a: removing it may shift the positions, so the place to insert
    // has to be found in the shortened list.
    v.erase(std::remove(v.begin(), v.end(), w), v.end());
    v.insert(std::find(v.begin(), v.end(), a) + 1, w);
  }
  bump();
}

}  // namespace

// Every change of position, size, order or visibility comes through here. The order is: ask the
// window, change the order and rectangle, work out the client, tell the backend, invalidate,
// activate, and last send WM_WINDOWPOSCHANGED, from which DefWindowProc makes WM_SIZE and WM_MOVE.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  Wnd* w = W(hwnd);
  if (!w) return false;
  WINDOWPOS wp;
  wp.hwnd = hwnd;
  wp.hwndInsertAfter = insertAfter;
  wp.x = (flags & SWP_NOMOVE) ? w->rect.Left : x;
  wp.y = (flags & SWP_NOMOVE) ? w->rect.Top : y;
  wp.cx = (flags & SWP_NOSIZE) ? w->rect.Width() : cx;
  wp.cy = (flags & SWP_NOSIZE) ? w->rect.Height() : cy;
  wp.flags = flags;
  if (!(flags & SWP_NOSENDCHANGING)) {
    callProc(w, WM_WINDOWPOSCHANGING, 0, LPARAM(&wp));
    if (!(w = W(hwnd))) return false;
  }
  // The handler of WM_WINDOWPOSCHANGING may rewrite the position and the flags, so from here on
  // only the values in wp count.
  flags = wp.flags;
  TRect oldRect = w->rect, oldClient = w->client;
  TRect newRect = Bounds(wp.x, wp.y, std::max(0, wp.cx), std::max(0, wp.cy));
  bool wasVisible = visibleChain(w);
  bool moved = oldRect.TopLeft() != newRect.TopLeft();
  bool sized = oldRect.Width() != newRect.Width() || oldRect.Height() != newRect.Height();
  bool zChanged = false;
  if (!(flags & SWP_NOZORDER)) {
    // A reference to the live list, so the same expression gives the place before and after
    // applyZ. Only a real change of place counts as zChanged.
    const auto& sib = siblingsOf(w);
    auto before = std::find(sib.begin(), sib.end(), w) - sib.begin();
    applyZ(w, wp.hwndInsertAfter);
    zChanged = (std::find(sib.begin(), sib.end(), w) - sib.begin()) != before;
  }
  w->rect = newRect;
  if (sized || (flags & SWP_FRAMECHANGED)) {
    NCCALCSIZE_PARAMS p;
    // The three rectangles WM_NCCALCSIZE takes with TRUE: the new window, the old window and the
    // old client, all in parent coordinates. The procedure answers in the first, which becomes the
    // client relative to the new corner.
    p.rgrc[0] = newRect;
    p.rgrc[1] = oldRect;
    p.rgrc[2] = {oldRect.Left + oldClient.Left, oldRect.Top + oldClient.Top, oldRect.Left + oldClient.Right,
                 oldRect.Top + oldClient.Bottom};
    p.lppos = &wp;
    callProc(w, WM_NCCALCSIZE, TRUE, LPARAM(&p));
    if (!(w = W(hwnd))) return false;
    TRect r = p.rgrc[0];
    r.Right = std::max(r.Right, r.Left);
    r.Bottom = std::max(r.Bottom, r.Top);
    w->client = {r.Left - newRect.Left, r.Top - newRect.Top, r.Right - newRect.Left, r.Bottom - newRect.Top};
  }
  bool show = (flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE);
  bool hide = (flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE);
  if (show) w->style |= WS_VISIBLE;
  if (hide) w->style &= ~WS_VISIBLE;
  bump();
  bool nowVisible = visibleChain(w);
  bool clientChanged = w->client != oldClient;
  if (!w->parent && !w->msgOnly) {
    // A hidden top-level takes its new size's pixels when it shows: nothing draws into it meanwhile.
    if ((sized || show) && (w->style & WS_VISIBLE) && !imageFits(w)) makeImage(w);
    if (moved || sized) backend().windowGeometry(hwnd, w->rect);
    if (zChanged) backend().windowZOrder();
  }
  if (!(flags & SWP_NOREDRAW)) {
    // What the child used to cover has to be painted by the parent and by the siblings now showing
    // there. A change of order also needs the new place, since siblings may have come out on top.
    if (w->parent && wasVisible && (moved || sized || hide || zChanged)) {
      QRegion old(qr(oldRect));
      invalidateArea(w->parent, old, true, true);
    }
    if (w->parent && nowVisible && zChanged) invalidateArea(w->parent, QRegion(qr(newRect)), true, true);
    // A child that only moved is painted afresh, because its pixels in the top-level's image stay
    // at the old place. A top-level that only moved takes its image along and needs no painting.
    if (nowVisible && (show || sized || clientChanged || (flags & SWP_FRAMECHANGED) || (w->parent && moved)))
      invalidateTree(w);
    else if (nowVisible && (flags & SWP_DRAWFRAME))
      w->nc = true;
    wakeQueue();
  }
  if (!w->parent && !w->msgOnly && (show || hide)) {
    bool act = show && !(flags & SWP_NOACTIVATE) && !(w->ex & WS_EX_NOACTIVATE);
    backend().windowShown(hwnd, show, act);
  }
  if (!w->parent && !w->msgOnly) {
    // Hiding the active window passes activation on even with SWP_NOACTIVATE, since a hidden
    // window must not stay active.
    if (hide && gActive == hwnd) activateNext(w);
    else if (nowVisible && !(flags & SWP_NOACTIVATE) && (show || zChanged || !(flags & SWP_NOZORDER)) &&
             canActivate(w))
      activate(w, WA_ACTIVE);
    if (!(w = W(hwnd))) return true;
  }
  // The flags are rewritten to say what really happened. A call with the size the window already
  // has gets SWP_NOSIZE added here, so DefWindowProc sends no WM_SIZE for it; a frame change that
  // moved or resized the client has the flag removed.
  if (!(moved || (w->client.Left != oldClient.Left || w->client.Top != oldClient.Top))) flags |= SWP_NOMOVE;
  else flags &= ~SWP_NOMOVE;
  if (!(sized || clientChanged)) flags |= SWP_NOSIZE;
  else flags &= ~SWP_NOSIZE;
  wp.x = w->rect.Left;
  wp.y = w->rect.Top;
  wp.cx = w->rect.Width();
  wp.cy = w->rect.Height();
  wp.flags = flags;
  callProc(w, WM_WINDOWPOSCHANGED, 0, LPARAM(&wp));
  return true;
}

// Gathers positions until EndDeferWindowPos. Each step passes the batch on, and one of
// DeferWindowPos and EndDeferWindowPos frees it.
struct HDWP__ {
  std::vector<WINDOWPOS> v;
};

HDWP BeginDeferWindowPos(int count) {
  auto* d = new HDWP__;
  d->v.reserve(size_t(std::max(0, count)));
  return d;
}

HDWP DeferWindowPos(HDWP info, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  if (!info) return nullptr;
  // A dead window throws away the whole batch, including the positions gathered so far. The caller
  // must go on with the returned value and not with the handle it passed in.
  if (!W(hwnd)) {
    delete info;
    return nullptr;
  }
  WINDOWPOS p;
  p.hwnd = hwnd;
  p.hwndInsertAfter = insertAfter;
  p.x = x;
  p.y = y;
  p.cx = cx;
  p.cy = cy;
  p.flags = flags;
  info->v.push_back(p);
  return info;
}

BOOL EndDeferWindowPos(HDWP info) {
  if (!info) return false;
  // The list is moved out and the batch freed before any window moves, because SetWindowPos runs
  // window procedures. The moves are made one after another in the order they were added.
  std::vector<WINDOWPOS> v = std::move(info->v);
  delete info;
  for (auto& p : v) SetWindowPos(p.hwnd, p.hwndInsertAfter, p.x, p.y, p.cx, p.cy, p.flags);
  return true;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL ShowWindow(HWND hwnd, int cmd) {
  Wnd* w = W(hwnd);
  if (!w) return false;
  bool was = w->style & WS_VISIBLE;
  bool showIt = cmd != SW_HIDE;
  bool noAct = cmd == SW_SHOWNA || cmd == SW_SHOWNOACTIVATE || cmd == SW_SHOWMINNOACTIVE || cmd == SW_MINIMIZE;
  if (showIt != was) {
    SendMessage(hwnd, WM_SHOWWINDOW, showIt, 0);
    if (!(w = W(hwnd))) return was;
  }
  UINT f = SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | (showIt ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
  // Children and windows being hidden do not ask for activation; a top-level shown normally is
  // also raised, by the next line removing SWP_NOZORDER.
  if (noAct || w->parent || !showIt) f |= SWP_NOACTIVATE;
  if (showIt && !noAct && !w->parent) f &= ~SWP_NOZORDER;
  TRect r = w->rect;
  // The rectangle to go back to is saved only from the normal state. A maximised window that is
  // then minimised keeps its first one, instead of having it overwritten by the maximised
  // rectangle.
  const bool wasNormal = !(w->style & (WS_MAXIMIZE | WS_MINIMIZE));
  DWORD st = w->style & ~(WS_MAXIMIZE | WS_MINIMIZE);
  if ((cmd == SW_SHOWMAXIMIZED || cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE) &&
      wasNormal)
    w->normal = w->rect;
  if (cmd == SW_SHOWMAXIMIZED) {
    // A maximised top-level fills the work area of the screen, a maximised child the client of its
    // parent.
    if (!w->parent) r = GetWorkArea();
    else GetClientRect(w->parent->h, &r);
    st |= WS_MAXIMIZE;
    f &= ~(SWP_NOMOVE | SWP_NOSIZE);
  } else if (cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE) {
    st |= WS_MINIMIZE;
  } else if (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL) {
    // Only a window that was maximised or minimised goes back to the saved rectangle. For a normal
    // window w->normal may be old or empty, so its place is left alone.
    if (!wasNormal) {
      r = w->normal;
      f &= ~(SWP_NOMOVE | SWP_NOSIZE);
    }
  } else {
    st = w->style;
  }
  const bool minimizing = (st & WS_MINIMIZE) != (w->style & WS_MINIMIZE);
  if (st != w->style) {
    // The style has to be in place before SetWindowPos, whose WM_NCCALCSIZE works out the frame
    // from it; SWP_FRAMECHANGED forces that step even when the size stays the same.
    w->style = st;
    f |= SWP_FRAMECHANGED;
  }
  SetWindowPos(hwnd, HWND_TOP, r.Left, r.Top, r.Width(), r.Height(), f);
  if (minimizing && (w = W(hwnd)) && !w->parent) backend().windowMinimized(hwnd, w->style & WS_MINIMIZE);
  // SetWindowPos has usually activated the window already. This covers the case where it did not,
  // for example because a handler of WM_WINDOWPOSCHANGING added SWP_NOACTIVATE.
  if ((w = W(hwnd)) && showIt && !noAct && !w->parent && canActivate(w) && gActive != hwnd)
    activate(w, WA_ACTIVE);
  return was;
}

BOOL IsWindowVisible(HWND hwnd) {
  Wnd* w = W(hwnd);
  return w && visibleChain(w);
}

BOOL IsIconic(HWND hwnd) {
  Wnd* w = W(hwnd);
  return w && (w->style & WS_MINIMIZE);
}

BOOL IsZoomed(HWND hwnd) {
  Wnd* w = W(hwnd);
  return w && (w->style & WS_MAXIMIZE);
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* wp) {
  Wnd* w = W(hwnd);
  if (!w || !wp) return false;
  wp->flags = 0;
  wp->showCmd = (w->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  wp->rcNormalPosition = (w->style & (WS_MAXIMIZE | WS_MINIMIZE)) ? w->normal : w->rect;
  return true;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* wp) {
  Wnd* w = W(hwnd);
  if (!w || !wp) return false;
  const TRect& r = wp->rcNormalPosition;
  // The window keeps its present size for now; the new rectangle is used when it is restored,
  // which the ShowWindow below may do at once.
  if (w->style & (WS_MAXIMIZE | WS_MINIMIZE))
    w->normal = r;  // kept for the restore
  else
    SetWindowPos(hwnd, nullptr, r.Left, r.Top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(hwnd, int(wp->showCmd));
  return true;
}

BOOL GetWindowRect(HWND hwnd, TRect* r) {
  // Any window's rectangle in screen coordinates, while w->rect itself is relative to the parent
  // for a child.
  Wnd* w = W(hwnd);
  if (!w || !r) return false;
  TPoint o = screenOrigin(w);
  *r = Bounds(o.X, o.Y, w->rect.Width(), w->rect.Height());
  return true;
}

BOOL GetClientRect(HWND hwnd, TRect* r) {
  Wnd* w = W(hwnd);
  if (!w || !r) return false;
  *r = clientRectOf(w);
  return true;
}

BOOL ClientToScreen(HWND hwnd, TPoint* p) {
  Wnd* w = W(hwnd);
  if (!w || !p) return false;
  TPoint o = clientScreenOrigin(w);
  p->X += o.X;
  p->Y += o.Y;
  return true;
}

BOOL ScreenToClient(HWND hwnd, TPoint* p) {
  Wnd* w = W(hwnd);
  if (!w || !p) return false;
  TPoint o = clientScreenOrigin(w);
  p->X -= o.X;
  p->Y -= o.Y;
  return true;
}

// A null window stands for the screen, whose origin is (0,0). With the first client at (104,123)
// and the second at (204,143) every point moves by (-100,-20). The result packs the two offsets as
// words, so 0 may mean either no shift or an unknown window.
int MapWindowPoints(HWND from, HWND to, TPoint* points, UINT count) {
  TPoint a{0, 0}, b{0, 0};
  if (from) {
    Wnd* w = W(from);
    if (!w) return 0;
    a = clientScreenOrigin(w);
  }
  if (to) {
    Wnd* w = W(to);
    if (!w) return 0;
    b = clientScreenOrigin(w);
  }
  int dx = a.X - b.X, dy = a.Y - b.Y;
  for (UINT i = 0; i < count; ++i) {
    points[i].X += dx;
    points[i].Y += dy;
  }
  return MAKELONG(WORD(dx), WORD(dy));
}

namespace {

bool containsScreen(const Wnd* w, TPoint p) {
  TPoint o = screenOrigin(w);
  int x = p.X - o.X, y = p.Y - o.Y;
  // Left and top edges belong to the window, right and bottom do not, so two windows side by side
  // never both claim the pixel between them.
  if (x < 0 || y < 0 || x >= w->rect.Width() || y >= w->rect.Height()) return false;
  return !w->wrgn || w->wrgn->contains(QPoint(x, y));
}

bool excludedIn(const std::vector<Wnd*>& ex, const Wnd* w) {
  return std::find(ex.begin(), ex.end(), w) != ex.end();
}

// Goes down through the topmost child under the point. A point on the frame belongs to the window
// itself. Hidden and disabled children are passed over, so a click on a disabled control reaches
// its parent.
Wnd* deepest(Wnd* w, TPoint p, const std::vector<Wnd*>& ex) {
  TPoint co = clientScreenOrigin(w);
  if (!PtInRect(&w->client, {p.X - co.X + w->client.Left, p.Y - co.Y + w->client.Top})) return w;
  for (Wnd* k : w->kids) {
    if (!(k->style & WS_VISIBLE) || (k->style & WS_DISABLED) || excludedIn(ex, k)) continue;
    if (containsScreen(k, p)) return deepest(k, p, ex);
  }
  return w;
}

Wnd* windowAt(TPoint p, const std::vector<Wnd*>& ex) {
  for (Wnd* t : gTops) {
    if (!(t->style & WS_VISIBLE) || excludedIn(ex, t)) continue;
    if (containsScreen(t, p)) return deepest(t, p, ex);
  }
  return nullptr;
}

// The window a pointer at p belongs to, asking each candidate's hit test.
HWND hitWindow(TPoint p, LRESULT* hit) {
  // Windows that answered HTTRANSPARENT. They are only compared by address and not looked into,
  // and each round then finds what lies beneath them. The limit of 64 rounds ends the search if
  // they keep answering so.
  std::vector<Wnd*> ex;
  for (int i = 0; i < 64; ++i) {
    Wnd* w = windowAt(p, ex);
    if (!w) return nullptr;
    HWND h = w->h;
    LRESULT r = SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(WORD(p.X), WORD(p.Y)));
    if (!W(h)) return nullptr;
    if (r != HTTRANSPARENT) {
      if (hit) *hit = r;
      return h;
    }
    ex.push_back(w);
  }
  return nullptr;
}

}  // namespace

HWND WindowFromPoint(TPoint screenPt) { return hitWindow(screenPt, nullptr); }

HWND ChildWindowFromPoint(HWND parent, TPoint clientPt) {
  Wnd* p = W(parent);
  if (!p) return nullptr;
  if (!PtInRect(&p->client, {clientPt.X + p->client.Left, clientPt.Y + p->client.Top}))
    return nullptr;
  // Unlike WindowFromPoint, this asks no window, takes hidden and disabled children too, and stops
  // at the first level. A point in the client but over no child gives the parent itself; outside
  // the client it gives null.
  for (Wnd* k : p->kids)
    if (PtInRect(&k->rect, clientPt)) {
      TPoint q{clientPt.X - k->rect.Left, clientPt.Y - k->rect.Top};
      if (!k->wrgn || k->wrgn->contains(QPoint(q.X, q.Y))) return k->h;
    }
  return parent;
}

int SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw) {
  Wnd* w = W(hwnd);
  if (!w) return 0;
  if (const QRegion* r = regionOf(rgn)) {
    w->wrgn = std::make_unique<QRegion>(*r);
    // The region is copied and the object deleted, so the caller must not use or delete the handle
    // afterwards. A null or unknown region takes the shape away and makes the window rectangular
    // again.
    DeleteObject(rgn);
  } else {
    w->wrgn.reset();
  }
  bump();
  if (redraw && visibleChain(w)) {
    if (w->parent) invalidateArea(w->parent, QRegion(qr(w->rect)), true, true);
    invalidateTree(w);
    wakeQueue();
  }
  if (!w->parent && !w->msgOnly) backend().windowGeometry(hwnd, w->rect);
  return 1;
}

int GetWindowRgn(HWND hwnd, HRGN rgn) {
  Wnd* w = W(hwnd);
  QRegion* out = mutableRegionOf(rgn);
  if (!w || !w->wrgn || !out) return ERROR;
  *out = *w->wrgn;
  return out->rectCount() > 1 ? COMPLEXREGION : out->isEmpty() ? NULLREGION : SIMPLEREGION;
}

// The rectangle keeps its numbers but is now read in the new parent's coordinates, so a caller
// usually moves the window afterwards. The style bits are left as they are. Null is returned on
// failure and also when there was no parent before.
HWND SetParent(HWND child, HWND newParent) {
  Wnd* w = W(child);
  if (!w) return nullptr;
  Wnd* np = newParent ? W(newParent) : nullptr;
  // A window cannot go into itself or into its own descendants; the tree would close into a ring
  // and walks such as rootOf would not end.
  if (newParent && (!np || np == w || isDescendant(w, np))) return nullptr;
  HWND old = w->parent ? w->parent->h : nullptr;
  bool vis = visibleChain(w);
  if (w->parent) {
    if (vis) invalidateArea(w->parent, QRegion(qr(w->rect)), true, true);
    auto& v = w->parent->kids;
    v.erase(std::remove(v.begin(), v.end(), w), v.end());
  } else if (!w->msgOnly) {
    gTops.erase(std::remove(gTops.begin(), gTops.end(), w), gTops.end());
    // As a child it draws into its new top-level's image and needs none of its own. Coming out to
    // the top, in the branch below, it gets an image and a backend window again.
    w->image.reset();
    backend().windowDestroyed(child);
  }
  w->msgOnly = false;
  w->parent = np;
  if (np) {
    np->kids.insert(np->kids.begin(), w);
    w->owner = nullptr;
  } else {
    linkTop(w, true);
    makeImage(w);
    backend().windowCreated(child);
    backend().windowGeometry(child, w->rect);
    if (w->style & WS_VISIBLE) backend().windowShown(child, true, false);
  }
  bump();
  // Device contexts made earlier may still lead to the old top-level's image, so they are cut off
  // here.
  invalidateDCsOf(child);
  if (visibleChain(w)) invalidateTree(w);
  wakeQueue();
  return old;
}

BOOL AdjustWindowRectEx(TRect* r, DWORD style, BOOL menu, DWORD exStyle) {
  if (!r) return false;
  // Measures the frame on a sample window of 1000 by 1000. If its client comes out as
  // (4,23,996,996), the rectangle (0,0,200,100) grows to (-4,-23,204,104).
  NcGeometry g = ncGeometry(style, exStyle, 1000, 1000, (style & WS_CHILD) != 0, menu ? GetSystemMetrics(SM_CYMENU) : 0);
  r->Left -= g.client.Left;
  r->Top -= g.client.Top;
  r->Right += 1000 - g.client.Right;
  r->Bottom += 1000 - g.client.Bottom;
  return true;
}

// ================================================================ painting

namespace {

QRegion clientRegion(Wnd* w, const TRect* r) {
  QRegion all(qr(clientRectOf(w)));
  return r ? all & QRegion(qr(*r)) : all;
}

bool needsPaint(const Wnd* w) { return !w->update.isEmpty() || w->nc || w->internal; }

// A parent is served before its children, which follow in z-order. A hidden window, or one with
// redrawing off, hides its whole subtree from painting; what is pending there waits.
Wnd* findPaint(Wnd* w, HWND filter) {
  if (!(w->style & WS_VISIBLE) || w->noRedraw) return nullptr;
  bool inFilter = !filter || w->h == filter || (W(filter) && isDescendant(W(filter), w));
  if (inFilter && needsPaint(w)) return w;
  for (Wnd* k : w->kids)
    if (Wnd* f = findPaint(k, filter)) return f;
  return nullptr;
}

Wnd* paintCandidate(HWND filter, DWORD thread) {
  for (Wnd* t : gTops)
    if (t->thread == thread)
      if (Wnd* f = findPaint(t, filter)) return f;
  return nullptr;
}

// Paint clip of a window: always without its children and the siblings above it.
QRegion paintClip(Wnd* w, const QRegion& update) {
  // visibleRegion answers in image coordinates, while the update region counts from the client's
  // corner, so the first is shifted before the two are intersected.
  TPoint o = originInTop(w);
  TPoint co{o.X + w->client.Left, o.Y + w->client.Top};
  QRegion vis = visibleRegion(w, true, true, true).translated(-co.X, -co.Y);
  return vis & update;
}

}  // namespace

BOOL InvalidateRect(HWND hwnd, const TRect* r, BOOL erase) {
  if (!hwnd) {
    for (Wnd* t : gTops) invalidateTree(t);
    wakeQueue();
    return true;
  }
  Wnd* w = W(hwnd);
  if (!w) return false;
  // The area reaches into the children unless the window has WS_CLIPCHILDREN, in which case its
  // own painting does not touch them and they need no repaint.
  invalidateArea(w, clientRegion(w, r), erase, !(w->style & WS_CLIPCHILDREN));
  wakeQueue();
  return true;
}

BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
  Wnd* w = W(hwnd);
  if (!w) return false;
  const QRegion* r = regionOf(rgn);
  invalidateArea(w, r ? *r & clientRegion(w, nullptr) : clientRegion(w, nullptr), erase,
                 !(w->style & WS_CLIPCHILDREN));
  wakeQueue();
  return true;
}

BOOL ValidateRect(HWND hwnd, const TRect* r) {
  Wnd* w = W(hwnd);
  if (!w) return false;
  if (r)
    w->update -= QRegion(qr(*r));
  else
    w->update = QRegion();
  // With nothing left to paint, a pending erase is dropped as well; otherwise the next small
  // invalidation would erase although it did not ask to.
  if (w->update.isEmpty()) w->erase = false;
  w->internal = false;
  return true;
}

BOOL ValidateRgn(HWND hwnd, HRGN rgn) {
  Wnd* w = W(hwnd);
  if (!w) return false;
  if (const QRegion* r = regionOf(rgn))
    w->update -= *r;
  else
    w->update = QRegion();
  return true;
}

BOOL GetUpdateRect(HWND hwnd, TRect* r, BOOL erase) {
  Wnd* w = W(hwnd);
  if (!w) return false;
  if (r) *r = tr(w->update.boundingRect());
  return !w->update.isEmpty();
}

int GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
  Wnd* w = W(hwnd);
  QRegion* out = mutableRegionOf(rgn);
  if (!w || !out) return ERROR;
  *out = w->update;
  return out->isEmpty() ? NULLREGION : out->rectCount() > 1 ? COMPLEXREGION : SIMPLEREGION;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  Wnd* w = W(hwnd);
  if (!w || !ps) return nullptr;
  if (w->nc) {
    // Cleared before the message, so a request for the frame made while it is being painted is
    // kept for another round.
    w->nc = false;
    SendMessage(hwnd, WM_NCPAINT, 1, 0);
    if (!(w = W(hwnd))) return nullptr;
  }
  QRegion upd = w->update & QRegion(qr(clientRectOf(w)));
  bool erase = w->erase;
  // The update region is emptied before anything is drawn. What a handler invalidates while
  // painting is therefore new and brings another WM_PAINT, instead of being wiped out at the end.
  w->update = QRegion();
  w->erase = false;
  w->internal = false;
  // The DC is clipped to what is both invalid and visible. rcPaint is taken from the invalid part
  // alone, so it may be larger than what can really be drawn on.
  QRegion clip = paintClip(w, upd);
  HDC dc = createWindowDC(hwnd, true, &clip);
  ps->hdc = dc;
  ps->rcPaint = tr(upd.boundingRect());
  ps->fErase = true;
  if (erase) ps->fErase = SendMessage(hwnd, WM_ERASEBKGND, WPARAM(dc), 0) == 0;
  return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (ps && ps->hdc) releaseWindowDC(ps->hdc);
  return true;
}

namespace {
// Paints at once instead of waiting for the queue to run empty, first the window and then its
// children from a copy of the handles.
void paintNow(Wnd* w, bool children) {
  HWND h = w->h;
  if (!visibleChain(w)) return;
  if (needsPaint(w)) {
    SendMessage(h, WM_PAINT, 0, 0);
    if (!(w = W(h))) return;
    // The handler left something pending. It is cleared here, because the window has had its turn
    // and would otherwise be asked again.
    if (needsPaint(w)) ValidateRect(h, nullptr), w->nc = false;
  }
  if (!children) return;
  std::vector<HWND> kids;
  for (Wnd* k : w->kids) kids.push_back(k->h);
  for (HWND k : kids)
    if (Wnd* kw = W(k)) paintNow(kw, true);
}
}  // namespace

BOOL UpdateWindow(HWND hwnd) {
  Wnd* w = W(hwnd);
  if (!w) return false;
  paintNow(w, true);
  return true;
}

BOOL RedrawWindow(HWND hwnd, const TRect* r, HRGN rgn, UINT flags) {
  if (!hwnd) {
    // A copy of the list, since painting may run handlers that change gTops during the loop.
    for (Wnd* t : std::vector<Wnd*>(gTops)) RedrawWindow(t->h, r, rgn, flags);
    return true;
  }
  Wnd* w = W(hwnd);
  if (!w) return false;
  // Both limits apply together: the rectangle, or the whole client without one, and then the
  // region if there is one.
  QRegion area = clientRegion(w, r);
  if (const QRegion* q = regionOf(rgn)) area &= *q;
  bool kids = (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN));
  if (flags & RDW_INVALIDATE) invalidateArea(w, area, flags & RDW_ERASE, kids);
  if (flags & RDW_FRAME) w->nc = true;
  if (flags & RDW_INTERNALPAINT) w->internal = true;
  if (flags & RDW_VALIDATE) {
    w->update -= area;
    if (flags & RDW_NOFRAME) w->nc = false;
  }
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) paintNow(w, kids || (flags & RDW_ALLCHILDREN));
  wakeQueue();
  return true;
}

BOOL LockWindowUpdate(HWND hwnd) {
  // Only one window can be locked at a time; locking the same one again is allowed, and a null
  // handle releases it.
  if (hwnd && gLocked && gLocked != hwnd) return false;
  if (!hwnd) {
    Wnd* w = W(gLocked);
    gLocked = nullptr;
    if (w) {
      w->noRedraw = false;
      bump();
      // Drawing into the locked window's children was refused meanwhile, and painting was held
      // back, so all of it is painted afresh.
      invalidateTree(w);
      wakeQueue();
    }
    return true;
  }
  Wnd* w = W(hwnd);
  if (!w) return false;
  gLocked = hwnd;
  w->noRedraw = true;
  bump();
  return true;
}

int ScrollWindowEx(HWND hwnd, int dx, int dy, const TRect* scroll, const TRect* clip, HRGN update,
                   TRect* updateRect, UINT flags) {
  Wnd* w = W(hwnd);
  if (!w) return ERROR;
  QRect all = qr(clientRectOf(w));
  QRect area = scroll ? qr(*scroll) & all : all;
  QRect clipR = clip ? qr(*clip) & all : all;
  QRegion inval;
  Wnd* top = rootOf(w);
  TPoint o = originInTop(w);
  TPoint co{o.X + w->client.Left, o.Y + w->client.Top};
  QRegion vis;
  if (visibleChain(w) && top->image)
    vis = visibleRegion(w, true, (w->style & WS_CLIPCHILDREN) != 0, true).translated(-co.X, -co.Y);
  // Only pixels that show can be moved, since covered parts are not in the image. The target is
  // cut once more by the area, the clip and what is visible.
  QRegion srcOk = QRegion(area) & vis;
  QRegion dest = srcOk.translated(dx, dy) & QRegion(area) & QRegion(clipR) & vis;
  if (!dest.isEmpty()) {
    QImage& img = *top->image;
    // Source and target lie in the same image and overlap, so the pixels are read from a copy.
    QImage copy = img.copy();
    QPainter p(&img);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setClipRegion(dest.translated(co.X, co.Y));
    p.drawImage(co.X + dx, co.Y + dy, copy, co.X, co.Y, all.width(), all.height());
    p.end();
    surfaceChanged(top->h, dest.translated(co.X, co.Y).boundingRect());
  }
  // Whatever did not receive moved pixels has to be painted. In a client of 100 by 80 scrolled by
  // dy = -10, rows 0 to 69 get moved pixels and rows 70 to 79 become invalid.
  inval = (QRegion(area) & QRegion(clipR)) - dest;
  // A pending update inside the area moves with the pixels.
  QRegion moving = w->update & QRegion(area) & QRegion(clipR);
  // Without this the stale pixels would have moved on while the update region still marked their
  // old place.
  if (!moving.isEmpty()) {
    w->update -= moving;
    w->update |= moving.translated(dx, dy) & QRegion(area) & QRegion(clipR);
  }
  if (flags & SW_SCROLLCHILDREN) {
    // The children move without painting, since SWP_NOREDRAW is set, and all visible ones are then
    // marked for a full repaint. Handlers run during the moves, so the window is looked up again
    // afterwards.
    for (Wnd* k : std::vector<Wnd*>(w->kids))
      if (!scroll || area.intersects(qr(k->rect)))
        SetWindowPos(k->h, nullptr, k->rect.Left + dx, k->rect.Top + dy, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    if (!(w = W(hwnd))) return ERROR;
    for (Wnd* k : w->kids)
      if (k->style & WS_VISIBLE) invalidateTree(k);
  }
  if (flags & SW_INVALIDATE) invalidateArea(w, inval, (flags & SW_ERASE) != 0, !(w->style & WS_CLIPCHILDREN));
  if (QRegion* u = mutableRegionOf(update)) *u = inval;
  if (updateRect) *updateRect = tr(inval.boundingRect());
  wakeQueue();
  return inval.isEmpty() ? NULLREGION : inval.rectCount() > 1 ? COMPLEXREGION : SIMPLEREGION;
}

// The children scroll along only when the whole client scrolls; with a rectangle given they stay
// where they are.
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const TRect* scroll, const TRect* clip) {
  return ScrollWindowEx(hwnd, dx, dy, scroll, clip, nullptr, nullptr,
                        SW_INVALIDATE | SW_ERASE | (scroll ? 0 : SW_SCROLLCHILDREN)) != ERROR;
}

BOOL ScrollDC(HDC dc, int dx, int dy, const TRect* scroll, const TRect* clip, HRGN update, TRect* updateRect) {
  TRect box;
  if (GetClipBox(dc, &box) == ERROR) return false;
  TRect area = scroll ? *scroll : box;
  TRect cl = clip ? *clip : area;
  TRect dst = area;
  OffsetRect(&dst, dx, dy);
  IntersectRect(&dst, &dst, &cl);
  int saved = SaveDC(dc);
  // The clip is narrowed only for the copy and then put back, so the caller's DC leaves as it
  // came.
  IntersectClipRect(dc, cl.Left, cl.Top, cl.Right, cl.Bottom);
  BitBlt(dc, dst.Left, dst.Top, dst.Width(), dst.Height(), dc, dst.Left - dx, dst.Top - dy, SRCCOPY);
  RestoreDC(dc, saved);
  // The part left without moved pixels is only reported. No window is invalidated here, so the
  // caller has to paint it or invalidate it.
  QRegion inval = (QRegion(qr(area)) & QRegion(qr(cl))) - QRegion(qr(dst));
  if (QRegion* u = mutableRegionOf(update)) *u = inval;
  if (updateRect) *updateRect = tr(inval.boundingRect());
  return true;
}

HDC GetDC(HWND hwnd) {
  if (hwnd && !W(hwnd)) return nullptr;
  return createWindowDC(hwnd, true, nullptr);
}

HDC GetWindowDC(HWND hwnd) {
  if (hwnd && !W(hwnd)) return nullptr;
  return createWindowDC(hwnd, false, nullptr);
}

HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags) {
  Wnd* w = W(hwnd);
  if (!hwnd) return createWindowDC(nullptr, true, nullptr);
  if (!w) return nullptr;
  bool client = !(flags & DCX_WINDOW);
  TPoint o = originInTop(w);
  TPoint d = client ? TPoint{o.X + w->client.Left, o.Y + w->client.Top} : o;
  bool kids = (flags & DCX_CLIPCHILDREN) || (w->style & WS_CLIPCHILDREN);
  bool sibs = (flags & DCX_CLIPSIBLINGS) || (w->style & WS_CLIPSIBLINGS);
  QRegion r = visibleRegion(w, client, kids, sibs).translated(-d.X, -d.Y);
  if (const QRegion* c = regionOf(clip)) {
    // The region given by the caller is in screen coordinates and is shifted to the DC's own
    // origin before being combined.
    TPoint so = client ? clientScreenOrigin(w) : screenOrigin(w);
    QRegion cr = c->translated(-so.X, -so.Y);
    if (flags & DCX_INTERSECTRGN) r &= cr;
    if (flags & DCX_EXCLUDERGN) r -= cr;
  }
  return createWindowDC(hwnd, client, &r);
}

int ReleaseDC(HWND, HDC dc) {
  if (dcWindow(dc) || isDC(dc)) releaseWindowDC(dc);
  return 1;
}

HWND WindowFromDC(HDC dc) { return dcWindow(dc); }

// ================================================================ surfaces

namespace winpriv {

// Says where drawing for a window goes: its top-level's image, the window's corner in it, and a
// clip counted from that corner. It fails while the window is hidden or redrawing is off; the
// locked window itself is the exception. The image pointer is borrowed and must not be kept past a
// resize, which replaces the image.
bool windowSurface(HWND hwnd, bool client, Surface& out) {
  Wnd* w = W(hwnd);
  if (!w || !visibleChain(w) || (redrawOff(w) && w->h != gLocked)) return false;
  Wnd* top = rootOf(w);
  if (!top->image) return false;
  TPoint o = originInTop(w);
  if (client) o = {o.X + w->client.Left, o.Y + w->client.Top};
  out.image = top->image.get();
  out.ox = o.X;
  out.oy = o.Y;
  out.top = top->h;
  out.monochrome = false;
  QRegion vis = visibleRegion(w, client, (w->style & WS_CLIPCHILDREN) != 0, (w->style & WS_CLIPSIBLINGS) != 0);
  out.clip = std::make_shared<QRegion>(vis.translated(-o.X, -o.Y));
  return true;
}

// Used to see the desktop as a whole. Going from the top down, above gathers the screen area
// already covered, so each window's clip holds only what shows of it. The offset is the negative
// corner: for a window at (100,50), screen point (110,60) is pixel (10,10) of its image.
std::vector<Surface> screenSurfaces() {
  std::vector<Surface> out;
  QRegion above;
  for (Wnd* t : gTops) {
    if (!(t->style & WS_VISIBLE) || !t->image) continue;
    QRegion r(qr(t->rect));
    if (t->wrgn) r &= t->wrgn->translated(t->rect.Left, t->rect.Top);
    Surface s;
    s.image = t->image.get();
    s.ox = -t->rect.Left;
    s.oy = -t->rect.Top;
    s.top = t->h;
    s.clip = std::make_shared<QRegion>(r - above);
    above |= r;
    out.push_back(s);
  }
  return out;
}

// The backend reports that the desktop activated a window. Nothing happens if it is already
// active, so the activation this program asked for itself does not go round again.
void deviceActivated(HWND top) {
  Wnd* w = W(top);
  if (w && !w->parent && gActive != top && canActivate(w)) activate(w, WA_ACTIVE);
}

void deviceMoved(HWND top, const TRect& r) {
  Wnd* w = W(top);
  // SetWindowPos tells the backend about every move, and the backend may report it back; an equal
  // rectangle ends that exchange.
  if (!w || w->parent || w->rect == r) return;
  SetWindowPos(top, nullptr, r.Left, r.Top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

// The desktop has already changed the state, so only the style follows and the frame is worked out
// again. The rectangle is left alone, apart from noting it as the one to go back to.
void deviceMaximized(HWND top, bool maximized) {
  Wnd* w = W(top);
  if (!w || w->parent || bool(w->style & WS_MAXIMIZE) == maximized) return;
  if (maximized) {
    if (!(w->style & WS_MINIMIZE)) w->normal = w->rect;
    w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
  } else {
    w->style &= ~WS_MAXIMIZE;
  }
  // A maximised window has no sizing border.
  SetWindowPos(top, nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED);
}

void deviceMinimized(HWND top, bool minimized) {
  Wnd* w = W(top);
  if (!w || w->parent || bool(w->style & WS_MINIMIZE) == minimized) return;
  // A maximised window has its normal rectangle saved already, and its present one would replace
  // it with the maximised size.
  if (minimized && !(w->style & WS_MAXIMIZE)) w->normal = w->rect;
  if (minimized) w->style |= WS_MINIMIZE;
  else w->style &= ~WS_MINIMIZE;
  SetWindowPos(top, nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED);
}

void deviceAppDeactivated() {
  if (!gAppActive) return;
  // Makes the next activate() send WM_ACTIVATEAPP with TRUE again.
  gAppActive = false;
  // The original's order: the active window first, then the application, then the focus.
  HWND old = gActive;
  gActive = nullptr;
  if (Wnd* o = W(old)) {
    o->ncActive = false;
    SendMessage(old, WM_NCACTIVATE, FALSE, 0);
    SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
  }
  std::vector<HWND> tops;
  for (Wnd* t : gTops) tops.push_back(t->h);
  for (HWND t : tops)
    if (W(t)) SendMessage(t, WM_ACTIVATEAPP, FALSE, 0);
  if (W(gFocus)) focusLost(nullptr);
}

// Changes the bits and nothing else: no style messages, no new frame and no repaint. A caller that
// needs those must ask for them.
void setStyleBits(HWND hwnd, DWORD bits, bool on) {
  if (Wnd* w = W(hwnd)) {
    if (on)
      w->style |= bits;
    else
      w->style &= ~bits;
    bump();
  }
}

void surfaceChanged(HWND top, const QRect& r) { backend().imageChanged(top, tr(r)); }
unsigned layoutGeneration() { return gGeneration; }
TPoint screenSize() { return backend().screen(); }

QImage* topImage(HWND hwnd, TPoint* windowOrigin) {
  Wnd* w = W(hwnd);
  if (!w) return nullptr;
  Wnd* t = rootOf(w);
  if (windowOrigin) *windowOrigin = originInTop(w);
  return t->image.get();
}

bool windowActive(HWND top) {
  Wnd* w = W(top);
  // Tells how the frame is drawn, which follows the last WM_NCACTIVATE and may differ from
  // gActive.
  return w && w->ncActive;
}

String windowTitleOf(HWND top) {
  Wnd* w = W(top);
  return w ? w->text : String();
}

}  // namespace winpriv

// ================================================================ clock and timers

namespace {

// Holds three kinds: window timers, known by h and id; thread timers, with h null and an id given
// out here; and internal ones, known by key, which run a function and never become a WM_TIMER.
struct Timer {
  HWND h = nullptr;
  UINT_PTR id = 0;
  UINT elapse = 0;
  TIMERPROC proc = nullptr;
  DWORD due = 0;
  DWORD thread = 0;
  std::function<void()> internal;  // the window system's own timers
  int key = 0;
};

std::vector<Timer> gTimers;
UINT_PTR gNextThreadTimer = 0x7FF0;
bool gManualClock = false;
DWORD gManualTicks = 1000;
const auto gStart = std::chrono::steady_clock::now();

// The signed difference stays right when the tick counter runs over: due 0xFFFFFFF0 and now 0x10
// differ by 32, so the timer is due, while a plain comparison would say it is not.
bool dueBy(DWORD due, DWORD now) { return LONG(now - due) >= 0; }

void killTimersOf(HWND h) {
  std::lock_guard lock(gMutex);
  // The test for a null h protects the thread and internal timers, which all carry a null window.
  gTimers.erase(std::remove_if(gTimers.begin(), gTimers.end(), [&](const Timer& t) { return t.h == h && h; }),
                gTimers.end());
}

// The earliest due time of the thread's timers, if any.
bool nextDue(DWORD thread, DWORD* due) {
  std::lock_guard lock(gMutex);
  bool any = false;
  DWORD now = GetTickCount();
  for (auto& t : gTimers) {
    if (t.thread != thread) continue;
    // Both times are measured from now, so a due time past the counter's overflow still sorts
    // after an earlier one, and one already overdue comes first.
    if (!any || LONG(t.due - now) < LONG(*due - now)) *due = t.due;
    any = true;
  }
  return any;
}

void runInternalTimers(DWORD thread) {
  // Finds one due timer, runs it and searches again from the start, because the function may have
  // added or removed timers. The limit lets messages through even if the timers keep falling due.
  for (int guard = 0; guard < 64; ++guard) {
    std::function<void()> fn;
    {
      std::lock_guard lock(gMutex);
      DWORD now = GetTickCount();
      for (auto& t : gTimers)
        if (t.internal && t.thread == thread && dueBy(t.due, now)) {
          // Counted from now, so a timer that fires late does not fire several times to catch up.
          // The function is copied and called outside the lock, which lets it kill its own timer.
          t.due = now + t.elapse;
          fn = t.internal;
          break;
        }
    }
    if (!fn) return;
    fn();
  }
}

}  // namespace

namespace winpriv {
void setInternalTimer(int key, UINT ms, std::function<void()> fn) {
  std::lock_guard lock(gMutex);
  // A key has one timer at most, so setting it again restarts the wait. Keys -1 and -2 are taken
  // by the caret and by hover tracking.
  killInternalTimer(key);
  Timer t;
  t.key = key;
  // With a wait of 0 the timer would be due again at once each time it ran.
  t.elapse = std::max<UINT>(1, ms);
  t.due = GetTickCount() + t.elapse;
  t.thread = GetCurrentThreadId();
  t.internal = std::move(fn);
  gTimers.push_back(std::move(t));
}
void killInternalTimer(int key) {
  std::lock_guard lock(gMutex);
  gTimers.erase(std::remove_if(gTimers.begin(), gTimers.end(), [&](const Timer& t) { return t.internal && t.key == key; }),
                gTimers.end());
}
}  // namespace winpriv

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  if (hwnd && !W(hwnd)) return 0;
  std::lock_guard lock(gMutex);
  UINT elapse = std::max<UINT>(elapseMs, 10);
  DWORD me = GetCurrentThreadId();
  // An existing timer with the same window and id is restarted with the new values instead of
  // getting a twin. For thread timers the thread has to match as well.
  for (auto& t : gTimers)
    if (!t.internal && t.h == hwnd && t.id == id && (hwnd || t.thread == me)) {
      t.elapse = elapse;
      t.proc = proc;
      t.due = GetTickCount() + elapse;
      return hwnd ? 1 : id;
    }
  Timer t;
  t.h = hwnd;
  // A thread timer gets its id here, and the caller has to use the returned one to kill it. For a
  // window timer the result is just 1, so that a timer with id 0 also reads as success.
  t.id = hwnd ? id : ++gNextThreadTimer;
  t.elapse = elapse;
  t.proc = proc;
  t.due = GetTickCount() + elapse;
  t.thread = me;
  gTimers.push_back(t);
  return hwnd ? 1 : t.id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  std::lock_guard lock(gMutex);
  auto n = gTimers.size();
  gTimers.erase(std::remove_if(gTimers.begin(), gTimers.end(),
                               [&](const Timer& t) { return !t.internal && t.h == hwnd && t.id == id; }),
                gTimers.end());
  return n != gTimers.size();
}

DWORD GetTickCount() {
  // While the manual clock is on, time stands still until AdvanceClock or Sleep moves it, so
  // timers can be run through without waiting.
  if (gManualClock) return gManualTicks;
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - gStart).count();
  return DWORD(ms + 1000);
}

void Sleep(DWORD ms) {
  if (gManualClock)
    AdvanceClock(ms);
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SetManualClock(bool manual, DWORD startTicks) {
  std::lock_guard lock(gMutex);
  DWORD now = GetTickCount();
  gManualClock = manual;
  if (manual) gManualTicks = startTicks;
  // Timers keep their remaining time across the switch.
  DWORD now2 = GetTickCount();
  // With 1200 on the old clock, a timer due at 1500 has 300 left; if the new clock starts at 1000,
  // it becomes due at 1300. Overdue ones become due at once.
  for (auto& t : gTimers) t.due = now2 + std::max<LONG>(0, LONG(t.due - now));
}

bool IsManualClock() { return gManualClock; }

void AdvanceClock(DWORD ms) {
  std::lock_guard lock(gMutex);
  if (gManualClock) gManualTicks += ms;
}

// Handles messages and timers for a span of clock time. It jumps or sleeps from one due timer to
// the next, so with the manual clock each one fires at its exact moment; the limit on rounds ends
// a run in which timers never stop falling due.
void RunMessagesFor(DWORD ms) {
  DWORD end = GetTickCount() + ms;
  DWORD me = GetCurrentThreadId();
  for (int guard = 0; guard < 1000000; ++guard) {
    ProcessPendingMessages();
    DWORD due = 0;
    DWORD now = GetTickCount();
    if (nextDue(me, &due) && LONG(due - now) > 0 && LONG(end - due) >= 0) {
      if (gManualClock)
        AdvanceClock(due - now);
      else
        Sleep(due - now);
      continue;
    }
    // A timer fell due while messages were being handled, so another round is needed before the
    // remaining time is used up.
    if (nextDue(me, &due) && dueBy(due, now) && LONG(end - now) >= 0) continue;
    if (LONG(end - now) > 0) {
      if (gManualClock)
        AdvanceClock(end - now);
      else
        Sleep(end - now);
      ProcessPendingMessages();
    }
    break;
  }
}

void ProcessPendingMessages() {
  MSG m;
  for (int guard = 0; guard < 100000 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++guard) {
    if (m.message == WM_QUIT) {
      // The quit message has been taken off the queue by now and is posted again, so that the
      // outer message loop sees it as well and ends.
      PostQuitMessage(int(m.wParam));
      break;
    }
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

// ================================================================ hooks

namespace {
struct Hook {
  int kind;
  HOOKPROC proc;
  DWORD thread;
};
std::map<HHOOK, Hook> gHooks;
std::vector<HHOOK> gHookOrder;  // the latest first
std::uintptr_t gNextHook = 0x5000;

HHOOK nextHook(int kind, HHOOK after) {
  // Without after, the search starts at the latest hook. With it, seen turns true only once after
  // has been passed, so the result is strictly older. A hook with thread 0 applies on every
  // thread.
  bool seen = after == nullptr;
  DWORD me = GetCurrentThreadId();
  for (HHOOK h : gHookOrder) {
    auto it = gHooks.find(h);
    if (it == gHooks.end()) continue;
    if (seen && it->second.kind == kind && (it->second.thread == 0 || it->second.thread == me)) return h;
    if (h == after) seen = true;
  }
  return nullptr;
}

// Calls the latest hook only; the older ones run if it passes the call on through CallNextHookEx.
// In consumeInput a result other than 0 means that the event is swallowed.
LRESULT callHooks(int kind, int code, WPARAM wp, LPARAM lp) {
  HHOOK h = nextHook(kind, nullptr);
  if (!h) return 0;
  return gHooks[h].proc(code, wp, lp);
}
}  // namespace

HHOOK SetWindowsHookEx(int kind, HOOKPROC proc, HINSTANCE, DWORD threadId) {
  if (!proc) return nullptr;
  auto h = reinterpret_cast<HHOOK>(gNextHook += 4);
  gHooks[h] = Hook{kind, proc, threadId};
  gHookOrder.insert(gHookOrder.begin(), h);
  return h;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  if (!gHooks.erase(hook)) return false;
  gHookOrder.erase(std::remove(gHookOrder.begin(), gHookOrder.end(), hook), gHookOrder.end());
  return true;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wp, LPARAM lp) {
  auto it = gHooks.find(hook);
  int kind = it != gHooks.end() ? it->second.kind : 0;
  // A hook that removed itself during its call can no longer be found in the order, so the chain
  // ends here with 0.
  if (it == gHooks.end()) return 0;
  HHOOK n = nextHook(kind, hook);
  return n ? gHooks[n].proc(code, wp, lp) : 0;
}

// ================================================================ keyboard state

namespace {
// Two views of the keyboard. The async one follows the device as events arrive; the sync one
// follows only when the thread takes the event from its queue, so GetKeyState matches the message
// being handled. In each byte 0x80 means down and 0x01 is the toggle.
BYTE gAsyncKeys[256] = {};
BYTE gSyncKeys[256] = {};
TPoint gCursorPos{0, 0};
std::optional<TRect> gClipCursor;
UINT gDoubleClickTime = 500;

void applyKey(BYTE* state, int vk, bool down) {
  vk &= 0xFF;
  if (down) {
    // The toggle flips only when the key goes from up to down, so holding Caps Lock with key
    // repeat does not switch it back and forth.
    if (!(state[vk] & 0x80)) state[vk] ^= 0x01;
    state[vk] |= 0x80;
  } else {
    state[vk] &= ~0x80;
  }
  // The general key is down while either side is. With both Shift keys held, releasing the left
  // one leaves VK_SHIFT down until the right one goes up too.
  auto side = [&](int both, int l, int r) {
    if (vk == l || vk == r) {
      bool d = (state[l] & 0x80) || (state[r] & 0x80);
      state[both] = BYTE((state[both] & 0x7F) | (d ? 0x80 : 0));
    }
  };
  side(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
  side(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
  side(VK_MENU, VK_LMENU, VK_RMENU);
}

WORD mkFlags(const BYTE* s) {
  WORD mk = 0;
  if (s[VK_LBUTTON] & 0x80) mk |= MK_LBUTTON;
  if (s[VK_RBUTTON] & 0x80) mk |= MK_RBUTTON;
  if (s[VK_MBUTTON] & 0x80) mk |= MK_MBUTTON;
  if (s[VK_SHIFT] & 0x80) mk |= MK_SHIFT;
  if (s[VK_CONTROL] & 0x80) mk |= MK_CONTROL;
  return mk;
}

// Gives 0 for anything that is not a button, and callers use that as the test for whether there is
// a key state to change.
int buttonVk(UINT kind) {
  switch (kind) {
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: return VK_LBUTTON;
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: return VK_RBUTTON;
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: return VK_MBUTTON;
  }
  return 0;
}

bool isButtonDown(UINT k) { return k == WM_LBUTTONDOWN || k == WM_RBUTTONDOWN || k == WM_MBUTTONDOWN; }

// The character a key types on a US layout, from the key and the shift state.
char charOfKey(int vk, const BYTE* s) {
  bool shift = s[VK_SHIFT] & 0x80, ctrl = s[VK_CONTROL] & 0x80, caps = s[VK_CAPITAL] & 0x01;
  if (vk >= 'A' && vk <= 'Z') {
    // Ctrl with a letter types its control code: A gives 1 and Z gives 26. With other keys Ctrl
    // types nothing.
    if (ctrl) return char(vk - 'A' + 1);
    // Shift and Caps Lock cancel each other, so the letter is a capital only when exactly one of
    // them is on.
    return (shift != caps) ? char(vk) : char(vk + 32);
  }
  if (ctrl) return 0;
  if (vk >= '0' && vk <= '9') return shift ? ")!@#$%^&*("[vk - '0'] : char(vk);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return char('0' + vk - VK_NUMPAD0);
  switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return '\b';
    case VK_TAB: return '\t';
    case VK_ESCAPE: return 27;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    case VK_OEM_1: return shift ? ':' : ';';
    case VK_OEM_PLUS: return shift ? '+' : '=';
    case VK_OEM_COMMA: return shift ? '<' : ',';
    case VK_OEM_MINUS: return shift ? '_' : '-';
    case VK_OEM_PERIOD: return shift ? '>' : '.';
    case VK_OEM_2: return shift ? '?' : '/';
    case VK_OEM_3: return shift ? '~' : '`';
    case VK_OEM_4: return shift ? '{' : '[';
    case VK_OEM_5: return shift ? '|' : '\\';
    case VK_OEM_6: return shift ? '}' : ']';
    case VK_OEM_7: return shift ? '"' : '\'';
  }
  return 0;
}
}  // namespace

SHORT GetKeyState(int vk) {
  BYTE b = gSyncKeys[vk & 0xFF];
  // Bit 15 makes the result negative while the key is down, and bit 0 is the toggle.
  return SHORT((b & 0x80 ? 0x8000 : 0) | (b & 0x01));
}

SHORT GetAsyncKeyState(int vk) { return SHORT(gAsyncKeys[vk & 0xFF] & 0x80 ? 0x8000 : 0); }

BOOL GetKeyboardState(BYTE* state) {
  if (!state) return false;
  std::memcpy(state, gSyncKeys, 256);
  return true;
}

BOOL SetKeyboardState(const BYTE* state) {
  if (!state) return false;
  std::memcpy(gSyncKeys, state, 256);
  return true;
}

// The reverse of charOfKey: the low byte is the key and 0x100 means with Shift. Letters are worked
// out directly, so 'a' gives 0x41 and 'A' gives 0x141; the rest are found by trying the keys, and
// -1 means that no key types the character.
SHORT VkKeyScan(char ch) {
  unsigned char c = static_cast<unsigned char>(ch);
  if (c >= 'a' && c <= 'z') return SHORT(c - 32);
  if (c >= 'A' && c <= 'Z') return SHORT(c | 0x100);
  BYTE none[256] = {}, shifted[256] = {};
  shifted[VK_SHIFT] = 0x80;
  for (int vk = 1; vk < 0xFF; ++vk) {
    // The number pad types the same digits and signs, so it is left out and '*' is found as Shift
    // with the 8 key, 0x138.
    if (vk >= VK_NUMPAD0 && vk <= VK_DIVIDE) continue;
    if (charOfKey(vk, none) == ch) return SHORT(vk);
    if (charOfKey(vk, shifted) == ch) return SHORT(vk | 0x100);
  }
  return -1;
}

int ToAscii(UINT vk, UINT, const BYTE* keyState, WORD* out, UINT) {
  BYTE none[256] = {};
  char c = charOfKey(int(vk & 0xFF), keyState ? keyState : none);
  if (!c) return 0;
  if (out) *out = WORD(static_cast<unsigned char>(c));
  return 1;
}

// Type 0 goes from key to scan code, type 1 back again, and type 2 gives the character the key
// types without Shift. What the table does not hold gives 0.
UINT MapVirtualKey(UINT code, UINT mapType) {
  static const BYTE scans[][2] = {{VK_ESCAPE, 1}, {'1', 2}, {'2', 3}, {'3', 4}, {'4', 5}, {'5', 6}, {'6', 7},
      {'7', 8}, {'8', 9}, {'9', 10}, {'0', 11}, {VK_OEM_MINUS, 12}, {VK_OEM_PLUS, 13}, {VK_BACK, 14},
      {VK_TAB, 15}, {'Q', 16}, {'W', 17}, {'E', 18}, {'R', 19}, {'T', 20}, {'Y', 21}, {'U', 22}, {'I', 23},
      {'O', 24}, {'P', 25}, {VK_RETURN, 28}, {VK_CONTROL, 29}, {'A', 30}, {'S', 31}, {'D', 32}, {'F', 33},
      {'G', 34}, {'H', 35}, {'J', 36}, {'K', 37}, {'L', 38}, {VK_SHIFT, 42}, {'Z', 44}, {'X', 45}, {'C', 46},
      {'V', 47}, {'B', 48}, {'N', 49}, {'M', 50}, {VK_MENU, 56}, {VK_SPACE, 57}, {VK_F1, 59}, {VK_F2, 60},
      {VK_F3, 61}, {VK_F4, 62}, {VK_F5, 63}, {VK_F6, 64}, {VK_F7, 65}, {VK_F8, 66}, {VK_F9, 67},
      {VK_F10, 68}, {VK_HOME, 71}, {VK_UP, 72}, {VK_PRIOR, 73}, {VK_LEFT, 75}, {VK_RIGHT, 77},
      {VK_END, 79}, {VK_DOWN, 80}, {VK_NEXT, 81}, {VK_INSERT, 82}, {VK_DELETE, 83}};
  switch (mapType) {
    case 0:
      for (auto& s : scans)
        if (s[0] == code) return s[1];
      return 0;
    case 1:
      for (auto& s : scans)
        if (s[1] == code) return s[0];
      return 0;
    case 2: {
      BYTE none[256] = {};
      return UINT(static_cast<unsigned char>(charOfKey(int(code), none)));
    }
  }
  return 0;
}

// ================================================================ the queue

namespace {

std::atomic<bool> gWakeRequested{false};

void wakeQueue() { backend().wake(); }

// Goes through the queues of all threads, since any of them may hold a message for the window.
void dropPostedFor(HWND h) {
  std::lock_guard lock(gMutex);
  for (auto& [t, q] : gQueues)
    q.posted.erase(std::remove_if(q.posted.begin(), q.posted.end(), [&](const MSG& m) { return m.hwnd == h; }),
                   q.posted.end());
}

// With both limits 0 all messages fit. A filter of -1 takes only messages without a window; a real
// window also takes those of its descendants.
bool matches(const MSG& m, HWND filter, UINT mn, UINT mx) {
  if (mn || mx) {
    if (m.message < mn || m.message > mx) return false;
  }
  if (filter == reinterpret_cast<HWND>(-1)) return m.hwnd == nullptr;
  if (!filter) return true;
  if (m.hwnd == filter) return true;
  Wnd* f = W(filter);
  Wnd* w = W(m.hwnd);
  return f && w && isDescendant(f, w);
}

// Mouse state for double clicks and leave tracking.
struct {
  // The last press. A second one counts as a double click only for the same window and button,
  // soon enough and close enough.
  HWND h = nullptr;
  UINT kind = 0;
  DWORD time = 0;
  TPoint pt;
} gLastDown;
// One window at a time waits for its leave message, and gLeaveNonClient says whether leaving its
// frame or its client is meant.
HWND gLeaveTrack = nullptr;
bool gLeaveNonClient = false;
HWND gHoverTrack = nullptr;
DWORD gHoverTime = 400;
TPoint gHoverPt;

// Turns a device event into the message it makes; false when nothing receives it.
bool route(InputEv& ev) {
  // Runs on the thread that reads its queue, and it is more than a lookup: it sends hit tests,
  // sets the cursor and may raise and activate a window. The handlers of those messages can
  // destroy the target, so it is checked after each.
  MSG& m = ev.msg;
  m.time = ev.time;
  m.pt = ev.pt;
  if (ev.kind == WM_KEYDOWN || ev.kind == WM_KEYUP) {
    bool alt = ev.alt;
    bool down = ev.kind == WM_KEYDOWN;
    // Whoever takes it, a key pressed while Alt is held keeps Alt's release from the menu bar.
    if (down && ev.vk != VK_MENU) menuKeyPressed();
    HWND to = gFocus;
    bool sys = (alt && !ev.ctrl) || ev.vk == VK_F10 || ev.vk == VK_MENU;
    // Without a focus the active window gets the key, and always as a system key.
    if (!W(to)) {
      to = gActive;
      sys = true;
    }
    if (!W(to)) return false;
    m.hwnd = to;
    m.message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    m.wParam = WPARAM(ev.vk);
    // Builds the lParam of a key message. A first press of A gives 0x001E0001: repeat count 1 and
    // scan code 30 in the upper word. Bit 29 says Alt was held, bit 30 that the key was already
    // down, bit 31 that it is going up, so the release of A gives 0xC01E0001.
    bool wasDown = gSyncKeys[ev.vk & 0xFF] & 0x80;
    DWORD lp = 1 | (MapVirtualKey(UINT(ev.vk), 0) << 16);
    if (alt) lp |= 1u << 29;
    if (down ? wasDown : true) lp |= 1u << 30;
    if (!down) lp |= 1u << 31;
    m.lParam = LPARAM(LONG(lp));
    // The character travels with the key, raised by one so that 0 can mean that it types nothing;
    // TranslateMessage takes the one off again.
    m.lPrivate = down && ev.ch ? DWORD(static_cast<unsigned char>(ev.ch)) + 1 : 0;
    return true;
  }
  // While the frame is tracking the mouse it takes the event itself, and no message is made.
  if (ev.kind != WM_MOUSEWHEEL && ncTrackInput(ev.kind, ev.pt)) return false;
  if (ev.kind == WM_MOUSEWHEEL) {
    // The wheel scrolls what is under the pointer, as on this desktop (while a
    // window holds the capture, only inside it); what nothing there takes (a
    // label, a panel) the focused control keeps, at dispatch.
    HWND focus = W(gFocus) ? gFocus : gActive;
    HWND to = hitWindow(ev.pt, nullptr);
    if (Wnd* under = W(to)) {
      Wnd* top = rootOf(under);
      // A disabled top-level, or a window outside the one holding the capture, does not get the
      // wheel; the focused window does.
      if (!top || (top->style & WS_DISABLED) || (W(gCapture) && under != W(gCapture) && !isDescendant(W(gCapture), under)))
        to = nullptr;
    }
    if (!W(to)) to = focus;
    if (!W(to)) return false;
    m.hwnd = to;
    m.message = WM_MOUSEWHEEL;
    m.wParam = MAKEWPARAM(ev.mk, WORD(SHORT(ev.wheel)));
    m.lParam = MAKELPARAM(WORD(ev.pt.X), WORD(ev.pt.Y));
    // Marks a wheel message sent to the window under the pointer and not to the focus, so that
    // DispatchMessage can offer it to the focus if nobody takes it.
    m.lPrivate = to != focus ? 1 : 0;
    return true;
  }
  HWND to;
  LRESULT hit = HTCLIENT;
  // The holder of the capture gets every mouse event as a client message, even for points outside
  // it, so its coordinates may be negative. Hit test, cursor and activation are left out.
  if (W(gCapture)) {
    to = gCapture;
  } else {
    to = hitWindow(ev.pt, &hit);
    // Leaving means going to another window and also crossing between client and frame. The
    // request is used up by one message, so the window has to ask again.
    if (W(gLeaveTrack) && (to != gLeaveTrack || (hit != HTCLIENT) != gLeaveNonClient)) {
      PostMessage(gLeaveTrack, gLeaveNonClient ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
      gLeaveTrack = nullptr;
    }
    if (!to) return false;
    Wnd* top = rootOf(W(to));
    if (!top || (top->style & WS_DISABLED)) {
      if (isButtonDown(ev.kind)) MessageBeep(0);
      return false;
    }
    SendMessage(to, WM_SETCURSOR, WPARAM(to), MAKELPARAM(WORD(hit), WORD(ev.kind)));
    if (!W(to)) return false;
    if (isButtonDown(ev.kind) && top->h != gActive && !(top->ex & WS_EX_NOACTIVATE)) {
      // The window decides whether the click activates its top-level and whether it still arrives
      // as a click. An answer of 0 counts as MA_ACTIVATE.
      LRESULT r = SendMessage(to, WM_MOUSEACTIVATE, WPARAM(top->h), MAKELPARAM(WORD(hit), WORD(ev.kind)));
      if ((r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT || r == 0) && W(top->h)) {
        // Raised without activation first, then activated by hand, so that WM_ACTIVATE says
        // WA_CLICKACTIVE and not plain WA_ACTIVE.
        SetWindowPos(top->h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        if (W(top->h)) activate(top, WA_CLICKACTIVE);
      }
      if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT) return false;
      if (!W(to)) return false;
    }
  }
  Wnd* w = W(to);
  if (!w) return false;
  UINT kind = ev.kind;
  if (isButtonDown(kind)) {
    // The frame makes double clicks for every window; the client only when its class asks.
    bool dbl = (hit != HTCLIENT || (w->cls->wc.style & CS_DBLCLKS)) && gLastDown.h == to && gLastDown.kind == kind &&
               ev.time - gLastDown.time <= gDoubleClickTime &&
               std::abs(ev.pt.X - gLastDown.pt.X) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
               std::abs(ev.pt.Y - gLastDown.pt.Y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    if (dbl) {
      kind += 2;  // WM_xBUTTONDBLCLK
      // Forgets the press, so a third quick click starts afresh: three clicks give down, double
      // click, down.
      gLastDown.h = nullptr;
    } else {
      gLastDown = {to, kind, ev.time, ev.pt};
    }
  }
  m.hwnd = to;
  ev.hit = hit;
  if (hit == HTCLIENT) {
    TPoint c = ev.pt;
    ScreenToClient(to, &c);
    m.message = kind;
    m.wParam = ev.mk;
    m.lParam = MAKELPARAM(WORD(c.X), WORD(c.Y));
  } else {
    // The frame messages stand in the same order as the client ones, so a shift is enough:
    // WM_LBUTTONDOWN, 0x201, becomes 0x201 - 0x200 + 0xA0 = 0xA1, WM_NCLBUTTONDOWN.
    m.message = kind - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
    m.wParam = WPARAM(hit);
    m.lParam = MAKELPARAM(WORD(ev.pt.X), WORD(ev.pt.Y));
  }
  if (kind == WM_MOUSEMOVE && gHoverTrack == to) gHoverPt = ev.pt;
  return true;
}

void pushInput(const InputEv& ev) {
  Queue& q = queueOf(GetCurrentThreadId());
  std::lock_guard lock(gMutex);
  // Moves not yet taken collapse into the latest.
  if (ev.kind == WM_MOUSEMOVE && !q.input.empty() && q.input.back().kind == WM_MOUSEMOVE && !q.input.back().routed)
    q.input.back() = ev;
  else
    q.input.push_back(ev);
}

// Takes the message off the queue: state follows, hooks may swallow it.
bool consumeInput(const InputEv& ev, bool remove) {
  const MSG& m = ev.msg;
  // Peeking runs the hooks too, with HC_NOREMOVE, but leaves the key state alone; that changes
  // once, when the event is really taken.
  int code = remove ? HC_ACTION : HC_NOREMOVE;
  if (ev.kind == WM_KEYDOWN || ev.kind == WM_KEYUP) {
    if (remove) applyKey(gSyncKeys, ev.vk, ev.kind == WM_KEYDOWN);
    if (callHooks(WH_KEYBOARD, code, WPARAM(ev.vk), m.lParam)) return false;
    return true;
  }
  if (remove) {
    if (int vk = buttonVk(ev.kind)) applyKey(gSyncKeys, vk, isButtonDown(ev.kind));
  }
  MOUSEHOOKSTRUCT mh;
  mh.pt = ev.pt;
  mh.hwnd = m.hwnd;
  mh.wHitTestCode = UINT(ev.hit);
  if (callHooks(WH_MOUSE, code, WPARAM(m.message), LPARAM(&mh))) return false;
  return true;
}

// The heart of the queue, behind PeekMessage, GetMessage and WaitMessage. After sent items, device
// events and internal timers, it offers posted messages, input, quit, painting and timers, in that
// order. Painting and timers therefore wait until the rest is empty, which lets many small
// invalidations end in one WM_PAINT.
bool takeMessage(MSG* out, HWND filter, UINT mn, UINT mx, UINT flags) {
  DWORD me = GetCurrentThreadId();
  Queue& q = queueOf(me);
  bool remove = flags & PM_REMOVE;
  processSent(q);
  backend().pump();
  runInternalTimers(me);
  auto takePosted = [&] {
    std::lock_guard lock(gMutex);
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it)
      if (matches(*it, filter, mn, mx)) {
        *out = *it;
        if (remove) q.posted.erase(it);
        q.last = *out;
        return true;
      }
    return false;
  };
  if (takePosted()) return true;
  for (size_t i = 0;;) {
    InputEv ev;
    {
      std::lock_guard lock(gMutex);
      if (i >= q.input.size()) break;
      ev = q.input[i];
      // Taken out while it is being routed, because route() sends messages whose handlers may read
      // the queue and would otherwise find the same event. Afterwards it goes back to its place,
      // or to the end if the queue has shrunk.
      if (!ev.routed) q.input.erase(q.input.begin() + long(i));
    }
    if (!ev.routed) {
      if (!route(ev)) {
        // Taken off the queue for no one (a release over a window disabled
        // under a modal one): the thread's key state still follows it.
        if (int vk = buttonVk(ev.kind)) applyKey(gSyncKeys, vk, isButtonDown(ev.kind));
        continue;
      }
      ev.routed = true;
      std::lock_guard lock(gMutex);
      q.input.insert(q.input.begin() + long(std::min(i, q.input.size())), ev);
    }
    // Does not fit the filter and stays for a later call, already routed; the search goes on with
    // the event behind it.
    if (!matches(ev.msg, filter, mn, mx)) {
      ++i;
      continue;
    }
    if (remove) {
      std::lock_guard lock(gMutex);
      if (i < q.input.size()) q.input.erase(q.input.begin() + long(i));
    }
    if (!consumeInput(ev, remove)) {
      // A swallowed event that was being removed is gone, so index i already holds the next one.
      // When only peeking it is still there and has to be stepped over.
      if (!remove) ++i;
      continue;
    }
    *out = ev.msg;
    q.last = *out;
    if (ev.kind != WM_KEYDOWN && ev.kind != WM_KEYUP) q.last.pt = ev.pt;
    return true;
  }
  // Routing may have posted (a mouse leave, say).
  if (takePosted()) return true;
  // Quit is a flag, not a queued message, so everything posted and all input comes out before it.
  // Taking it clears the flag; peeking leaves it.
  if (q.quit && (!(mn || mx) || (WM_QUIT >= mn && WM_QUIT <= mx))) {
    *out = MSG{};
    out->message = WM_QUIT;
    out->wParam = WPARAM(q.quitCode);
    out->time = GetTickCount();
    if (remove) q.quit = false;
    return true;
  }
  // WM_PAINT is made on the spot and not stored, so PM_REMOVE takes nothing away; it keeps coming
  // until the window has been validated.
  if (!mn && !mx ? true : (WM_PAINT >= mn && WM_PAINT <= mx)) {
    if (Wnd* w = paintCandidate(filter == reinterpret_cast<HWND>(-1) ? nullptr : filter, me)) {
      if (filter != reinterpret_cast<HWND>(-1)) {
        *out = MSG{};
        out->hwnd = w->h;
        out->message = WM_PAINT;
        out->time = GetTickCount();
        q.last = *out;
        return true;
      }
    }
  }
  if (!mn && !mx ? true : (WM_TIMER >= mn && WM_TIMER <= mx)) {
    std::lock_guard lock(gMutex);
    DWORD now = GetTickCount();
    Timer* best = nullptr;
    for (auto& t : gTimers) {
      if (t.internal || t.thread != me || !dueBy(t.due, now)) continue;
      MSG probe;
      probe.hwnd = t.h;
      probe.message = WM_TIMER;
      if (!matches(probe, filter, 0, 0)) continue;
      // Of several due timers the one waiting longest comes first, so a fast timer cannot shut out
      // a slow one.
      if (!best || LONG(t.due - best->due) < 0) best = &t;
    }
    if (best) {
      *out = MSG{};
      out->hwnd = best->h;
      out->message = WM_TIMER;
      out->wParam = best->id;
      out->lParam = LPARAM(best->proc);
      out->time = now;
      // Counted from now: a timer of 100 ms due at 500 and taken at 750 is next due at 850, and
      // the missed ticks are not made up.
      if (remove) best->due = now + best->elapse;
      q.last = *out;
      return true;
    }
  }
  return false;
}

void waitForMessage() {
  DWORD me = GetCurrentThreadId();
  DWORD due = 0;
  DWORD timeout = 0xFFFFFFFF;
  if (nextDue(me, &due)) {
    LONG left = LONG(due - GetTickCount());
    // The manual clock does not move while waiting, so waking up for a timer would be useless;
    // only an event ends the wait.
    timeout = gManualClock ? 0xFFFFFFFF : DWORD(std::max<LONG>(0, left));
  }
  if (gHoverTrack) timeout = std::min<DWORD>(timeout, 50);
  backend().wait(timeout);
}

}  // namespace

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  DWORD thread;
  {
    std::lock_guard lock(gMutex);
    if (hwnd) {
      auto it = gWnds.find(hwnd);
      // Checked under the lock, so a post from another thread cannot slip in between the window's
      // death and the clearing of its messages. Time and pointer position are those of the post,
      // not of the later reading.
      if (it == gWnds.end() || it->second->dead) return false;
      thread = it->second->thread;
    } else {
      thread = GetCurrentThreadId();
    }
    MSG m;
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wp;
    m.lParam = lp;
    m.time = GetTickCount();
    m.pt = gCursorPos;
    gQueues[thread].posted.push_back(m);
  }
  wakeQueue();
  return true;
}

BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wp, LPARAM lp) {
  {
    std::lock_guard lock(gMutex);
    MSG m;
    m.message = msg;
    m.wParam = wp;
    m.lParam = lp;
    m.time = GetTickCount();
    // Creates the queue if the thread has not read one yet, so the message waits there for its
    // first read.
    gQueues[threadId].posted.push_back(m);
  }
  wakeQueue();
  return true;
}

// Only sets the flag; takeMessage makes WM_QUIT from it once posted messages and input have run
// out. Calling it again before that replaces the exit code.
void PostQuitMessage(int exitCode) {
  Queue& q = queueOf(GetCurrentThreadId());
  std::lock_guard lock(gMutex);
  q.quit = true;
  q.quitCode = exitCode;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  MSG m;
  if (!takeMessage(&m, hwnd, filterMin, filterMax, removeFlags)) return false;
  if (msg) *msg = m;
  callHooks(WH_GETMESSAGE, HC_ACTION, removeFlags & PM_REMOVE, LPARAM(&m));
  return true;
}

// Blocks until a message comes. False means WM_QUIT, which ends the usual loop; msg then still
// holds it, with the exit code in wParam.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  MSG m;
  while (!takeMessage(&m, hwnd, filterMin, filterMax, PM_REMOVE)) waitForMessage();
  callHooks(WH_GETMESSAGE, HC_ACTION, PM_REMOVE, LPARAM(&m));
  if (msg) *msg = m;
  return m.message != WM_QUIT;
}

BOOL WaitMessage() {
  MSG m;
  if (takeMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) return true;
  waitForMessage();
  return true;
}

DWORD GetQueueStatus(UINT flags) {
  Queue& q = queueOf(GetCurrentThreadId());
  std::lock_guard lock(gMutex);
  DWORD s = 0;
  if (!q.posted.empty()) s |= QS_POSTMESSAGE;
  for (auto& e : q.input) {
    if (e.kind == WM_KEYDOWN || e.kind == WM_KEYUP) s |= QS_KEY;
    else if (e.kind == WM_MOUSEMOVE) s |= QS_MOUSEMOVE;
    else s |= QS_MOUSEBUTTON;
  }
  if (paintCandidate(nullptr, GetCurrentThreadId())) s |= QS_PAINT;
  DWORD due = 0;
  if (nextDue(GetCurrentThreadId(), &due) && dueBy(due, GetTickCount())) s |= QS_TIMER;
  if (!q.sent.empty()) s |= QS_SENDMESSAGE;
  // The same bits stand in both halves: no difference is made between what is new since the last
  // call and what was already waiting.
  return (s & flags) | ((s & flags) << 16);
}

LONG GetMessageTime() { return LONG(queueOf(GetCurrentThreadId()).last.time); }

DWORD GetMessagePos() {
  TPoint p = queueOf(GetCurrentThreadId()).last.pt;
  return DWORD(MAKELONG(WORD(p.X), WORD(p.Y)));
}

// The character is posted, and posted messages are read before input, so WM_CHAR arrives ahead of
// the next key event.
BOOL TranslateMessage(const MSG* msg) {
  if (!msg || !msg->lPrivate) return false;
  if (msg->message == WM_KEYDOWN) return PostMessage(msg->hwnd, WM_CHAR, msg->lPrivate - 1, msg->lParam);
  if (msg->message == WM_SYSKEYDOWN) return PostMessage(msg->hwnd, WM_SYSCHAR, msg->lPrivate - 1, msg->lParam);
  return false;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    // A timer with a function calls it directly and does not go through a window procedure, so it
    // also works for thread timers without a window.
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  Wnd* w = W(msg->hwnd);
  if (!w) return 0;
  HWND h = msg->hwnd;
  if (msg->message == WM_MOUSEWHEEL && msg->lPrivate) {
    // Routed under the pointer: when it went up to its top-level window untaken,
    // the focused control has it.
    gWheelUntaken = false;
    LRESULT r = callProc(w, msg->message, msg->wParam, msg->lParam);
    HWND focus = W(gFocus) ? gFocus : gActive;
    if (gWheelUntaken && W(focus) && focus != h) r = SendMessage(focus, msg->message, msg->wParam, msg->lParam);
    gWheelUntaken = false;
    return r;
  }
  QRegion before = w->update;
  LRESULT r = callProc(w, msg->message, msg->wParam, msg->lParam);
  // A window that paints without BeginPaint would be asked again for ever.
  if (msg->message == WM_PAINT && (w = W(h)) && w->update == before) {
    w->update = QRegion();
    w->erase = w->nc = w->internal = false;
  }
  return r;
}

UINT RegisterWindowMessage(LPCSTR name) {
  static std::map<String, UINT> names;
  std::lock_guard lock(gMutex);
  String k = lower(name);
  auto it = names.find(k);
  if (it != names.end()) return it->second;
  // The table only grows, so each new name gets the next number, and the same name in any case
  // gets its old one.
  UINT id = UINT(0xC000 + names.size());
  names[k] = id;
  return id;
}

// ================================================================ device input

namespace winpriv {

void inputMouse(UINT kind, int sx, int sy, int wheel, DWORD time) {
  TPoint p{sx, sy};
  if (gClipCursor) {
    // The clip rectangle's right and bottom are one past its edge, so the last allowed position is
    // one less.
    p.X = std::clamp<LONG>(p.X, gClipCursor->Left, gClipCursor->Right - 1);
    p.Y = std::clamp<LONG>(p.Y, gClipCursor->Top, gClipCursor->Bottom - 1);
  }
  gCursorPos = p;
  // Done before mk is worked out, so a press has its own button in the flags and a release does
  // not.
  if (int vk = buttonVk(kind)) applyKey(gAsyncKeys, vk, isButtonDown(kind));
  InputEv ev;
  ev.kind = kind;
  ev.pt = p;
  ev.wheel = wheel;
  ev.time = time ? time : GetTickCount();
  ev.mk = mkFlags(gAsyncKeys);
  pushInput(ev);
  wakeQueue();
}

void inputKey(int vk, bool down, char ch, DWORD time) {
  vk &= 0xFF;
  applyKey(gAsyncKeys, vk, down);
  InputEv ev;
  ev.kind = down ? WM_KEYDOWN : WM_KEYUP;
  ev.vk = vk;
  // A character from the device wins, as it knows the real layout; without one the US layout is
  // used. A release carries none.
  ev.ch = down ? (ch ? ch : charOfKey(vk, gAsyncKeys)) : 0;
  ev.time = time ? time : GetTickCount();
  ev.pt = gCursorPos;
  // Read after the key has been applied, so on the release of Alt itself this is false; route()
  // makes that a system key through its test for VK_MENU.
  ev.alt = gAsyncKeys[VK_MENU] & 0x80;
  ev.ctrl = gAsyncKeys[VK_CONTROL] & 0x80;
  pushInput(ev);
  wakeQueue();
}

void deviceModifiersHeld(bool shift, bool ctrl, bool alt) {
  // Only lets go of keys, never presses them, and sends no messages. It brings both key states in
  // line when a release did not arrive as an event, so that Shift, Ctrl or Alt does not stay
  // stuck.
  auto release = [](bool held, std::initializer_list<int> keys) {
    if (held) return;
    for (int vk : keys) {
      gAsyncKeys[vk] &= ~0x80;
      gSyncKeys[vk] &= ~0x80;
    }
  };
  release(shift, {VK_SHIFT, VK_LSHIFT, VK_RSHIFT});
  release(ctrl, {VK_CONTROL, VK_LCONTROL, VK_RCONTROL});
  release(alt, {VK_MENU, VK_LMENU, VK_RMENU});
}

}  // namespace winpriv

void mouse_event(DWORD flags, int dx, int dy, DWORD data, ULONG_PTR) {
  int x = dx, y = dy;
  if (!(flags & MOUSEEVENTF_ABSOLUTE)) {
    x = gCursorPos.X + dx;
    y = gCursorPos.Y + dy;
  } else {
    // 0..65535 spans the screen; rounding would put 65535 one pixel past its edge.
    TPoint s = backend().screen();
    // Worked out in 64 bits, as the product may not fit in 32. On a screen 1920 wide, 65535 gives
    // 1919, the last column.
    x = int(int64_t(dx) * s.X / 65536);
    y = int(int64_t(dy) * s.Y / 65536);
  }
  if (flags & MOUSEEVENTF_MOVE) inputMouse(WM_MOUSEMOVE, x, y, 0, 0);
  if (flags & MOUSEEVENTF_LEFTDOWN) inputMouse(WM_LBUTTONDOWN, x, y, 0, 0);
  if (flags & MOUSEEVENTF_LEFTUP) inputMouse(WM_LBUTTONUP, x, y, 0, 0);
  if (flags & MOUSEEVENTF_RIGHTDOWN) inputMouse(WM_RBUTTONDOWN, x, y, 0, 0);
  if (flags & MOUSEEVENTF_RIGHTUP) inputMouse(WM_RBUTTONUP, x, y, 0, 0);
  if (flags & MOUSEEVENTF_MIDDLEDOWN) inputMouse(WM_MBUTTONDOWN, x, y, 0, 0);
  if (flags & MOUSEEVENTF_MIDDLEUP) inputMouse(WM_MBUTTONUP, x, y, 0, 0);
  if (flags & MOUSEEVENTF_WHEEL) inputMouse(WM_MOUSEWHEEL, x, y, int(LONG(data)), 0);
}

void keybd_event(BYTE vk, BYTE, DWORD flags, ULONG_PTR) { inputKey(vk, !(flags & KEYEVENTF_KEYUP), 0, 0); }

void SimulateKey(BYTE vk, bool down, char ch) { inputKey(vk, down, ch, 0); }

void SimulateClick(int x, int y, int button) {
  UINT downs[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  UINT d = downs[std::clamp(button, 0, 2)];
  inputMouse(WM_MOUSEMOVE, x, y, 0, 0);
  inputMouse(d, x, y, 0, 0);
  // In the message numbers each button's release follows directly after its press, so d + 1 is the
  // matching one.
  inputMouse(d + 1, x, y, 0, 0);
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme) {
  if (!tme) return false;
  // A query only reports and starts nothing. One window is returned although leave and hover may
  // be tracked for different ones; the leave window is named first.
  if (tme->dwFlags & TME_QUERY) {
    tme->dwFlags = (gLeaveTrack ? TME_LEAVE : 0) | (gHoverTrack ? TME_HOVER : 0);
    tme->hwndTrack = gLeaveTrack ? gLeaveTrack : gHoverTrack;
    return true;
  }
  if (!W(tme->hwndTrack)) return false;
  bool cancel = tme->dwFlags & TME_CANCEL;
  if (tme->dwFlags & TME_LEAVE) {
    if (cancel) {
      if (gLeaveTrack == tme->hwndTrack) gLeaveTrack = nullptr;
    } else {
      gLeaveTrack = tme->hwndTrack;
      gLeaveNonClient = tme->dwFlags & TME_NONCLIENT;
      // Already outside: the leave comes at once.
      LRESULT hit = HTNOWHERE;
      HWND under = W(gCapture) ? nullptr : hitWindow(gCursorPos, &hit);
      if (!gCapture && (under != gLeaveTrack || (hit != HTCLIENT) != gLeaveNonClient)) {
        PostMessage(gLeaveTrack, gLeaveNonClient ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
        gLeaveTrack = nullptr;
      }
    }
  }
  if (tme->dwFlags & TME_HOVER) {
    if (cancel) {
      if (gHoverTrack == tme->hwndTrack) gHoverTrack = nullptr, killInternalTimer(-2);
    } else {
      gHoverTrack = tme->hwndTrack;
      gHoverTime = tme->dwHoverTime == HOVER_DEFAULT ? 400 : tme->dwHoverTime;
      gHoverPt = gCursorPos;
      setInternalTimer(-2, gHoverTime, [] {
        HWND h = gHoverTrack;
        // Makes the timer fire once only. Killing it from inside is fine, because
        // runInternalTimers runs a copy of this function.
        killInternalTimer(-2);
        gHoverTrack = nullptr;
        if (!W(h)) return;
        TPoint c = gCursorPos;
        ScreenToClient(h, &c);
        PostMessage(h, WM_MOUSEHOVER, mkFlags(gAsyncKeys), MAKELPARAM(WORD(c.X), WORD(c.Y)));
      });
    }
  }
  return true;
}

// Sets the limit only; the pointer itself is brought inside at the next mouse event.
BOOL ClipCursor(const TRect* r) {
  if (r)
    gClipCursor = *r;
  else
    gClipCursor.reset();
  return true;
}

BOOL GetClipCursor(TRect* r) {
  if (!r) return false;
  if (gClipCursor)
    *r = *gClipCursor;
  else
    *r = Rect(0, 0, backend().screen().X, backend().screen().Y);
  return true;
}

BOOL GetCursorPos(TPoint* p) {
  if (!p) return false;
  *p = gCursorPos;
  return true;
}

BOOL SetCursorPos(int x, int y) {
  if (gClipCursor) {
    x = std::clamp<int>(x, gClipCursor->Left, gClipCursor->Right - 1);
    y = std::clamp<int>(y, gClipCursor->Top, gClipCursor->Bottom - 1);
  }
  backend().setCursorPos(x, y);
  // The move is also fed in as input, so that windows get WM_MOUSEMOVE and hit tests as from the
  // real mouse, whatever the backend reports.
  inputMouse(WM_MOUSEMOVE, x, y, 0, 0);
  return true;
}

UINT GetDoubleClickTime() { return gDoubleClickTime; }

BOOL SetDoubleClickTime(UINT ms) {
  gDoubleClickTime = ms ? ms : 500;
  return true;
}

namespace {
TMessageBeepHook& beepHook() {
  // Made with new and not freed, so the hook can still be used while other static objects are
  // being torn down at exit.
  static auto* h = new TMessageBeepHook;
  return *h;
}
}  // namespace

BOOL IsCharAlphaA(char ch) {
  // A plain char may be signed, in which case the accented letters would be negative and fail the
  // comparisons below.
  const auto u = static_cast<unsigned char>(ch);
  if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')) return true;
  switch (u) {
    case 0x83: case 0x8A: case 0x8C: case 0x8E: case 0x9A: case 0x9C: case 0x9E: case 0x9F:
    case 0xAA: case 0xB5: case 0xBA:
      return true;
  }
  return u >= 0xC0 && u != 0xD7 && u != 0xF7;
}

BOOL IsCharAlphaNumericA(char ch) { return (ch >= '0' && ch <= '9') || IsCharAlphaA(ch); }

BOOL MessageBeep(UINT type) {
  if (TMessageBeepHook hook = beepHook()) hook(type);
  backend().beep();
  return true;
}

TMessageBeepHook SetMessageBeepHook(TMessageBeepHook hook) {
  // The old hook is handed back, so the caller can put it in place again later.
  TMessageBeepHook old = std::move(beepHook());
  beepHook() = std::move(hook);
  return old;
}

// Runs its own small message loop, taking only mouse messages; others stay in the queue. It counts
// as a drag once the pointer is more than the drag size from the start: with a size of 4, moving 4
// pixels is not enough and 5 is.
BOOL DragDetect(HWND hwnd, TPoint pt) {
  if (!W(hwnd)) return false;
  TPoint s = pt;
  ClientToScreen(hwnd, &s);
  int cx = GetSystemMetrics(SM_CXDRAG), cy = GetSystemMetrics(SM_CYDRAG);
  SetCapture(hwnd);
  bool drag = false;
  for (;;) {
    MSG m;
    if (!PeekMessage(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
      // The button is already up and no event is waiting, so no release will come; without this
      // the loop would wait for ever.
      if (!(gAsyncKeys[VK_LBUTTON] & 0x80) && queueOf(GetCurrentThreadId()).input.empty()) break;
      waitForMessage();
      continue;
    }
    if (m.message == WM_MOUSEMOVE && (std::abs(m.pt.X - s.X) > cx || std::abs(m.pt.Y - s.Y) > cy)) {
      drag = true;
      break;
    }
    if (m.message == WM_LBUTTONUP || m.message == WM_RBUTTONUP) break;
  }
  // A handler may have given the capture to another window meanwhile, and that one keeps it.
  if (GetCapture() == hwnd) ReleaseCapture();
  return drag;
}

// ================================================================ caret

namespace {
struct {
  HWND h = nullptr;
  int w = 0, hgt = 0;
  TPoint pos;
  int hide = 1;  // shows at 0
  bool on = true;
  UINT blink = 530;
} gCaret;

// Where the caret was last told to the backend: its top-level and its rectangle
// there, so that a blink or a move repaints only the caret's own pixels.
struct {
  HWND top = nullptr;
  TRect area;
} gCaretShown;

// Brings the screen up to date after a change. It reports the old rectangle if it differs, so the
// caret is wiped there, and then the new one; both count from the top-level's corner. Without an
// owner only the old one is reported.
void caretChanged() {
  HWND top = nullptr;
  TRect area;
  if (Wnd* w = W(gCaret.h)) {
    top = rootOf(w)->h;
    TPoint at = gCaret.pos;
    ClientToScreen(gCaret.h, &at);
    TRect wr;
    GetWindowRect(top, &wr);
    area = Bounds(at.X - wr.Left, at.Y - wr.Top, gCaret.w, gCaret.hgt);
  }
  if (gCaretShown.top && W(gCaretShown.top) && !(gCaretShown.top == top && gCaretShown.area == area))
    backend().caretChanged(gCaretShown.top, gCaretShown.area);
  if (top) backend().caretChanged(top, area);
  gCaretShown = {top, area};
}

void caretBlinkTimer() {
  // Setting the timer again restarts the blink interval. A blink time of 0 or of all ones turns
  // blinking off, and the caret keeps its present state.
  if (gCaret.h && gCaret.blink && gCaret.blink != UINT(-1))
    setInternalTimer(-1, gCaret.blink, [] {
      gCaret.on = !gCaret.on;
      caretChanged();
    });
  else
    killInternalTimer(-1);
}

void caretWindowGone(HWND h) {
  if (gCaret.h == h) DestroyCaret();
}
}  // namespace

BOOL CreateCaret(HWND hwnd, HBITMAP, int width, int height) {
  if (!W(hwnd)) return false;
  // There is one caret for all windows, so a new one takes the place of any other.
  DestroyCaret();
  gCaret.h = hwnd;
  gCaret.w = width ? width : GetSystemMetrics(SM_CXBORDER);
  gCaret.hgt = height ? height : GetSystemMetrics(SM_CYBORDER);
  gCaret.pos = {0, 0};
  // Starts hidden once, so nothing shows until the owner calls ShowCaret.
  gCaret.hide = 1;
  gCaret.on = true;
  caretBlinkTimer();
  return true;
}

BOOL DestroyCaret() {
  if (!gCaret.h) return false;
  gCaret.h = nullptr;
  killInternalTimer(-1);
  caretChanged();
  return true;
}

BOOL ShowCaret(HWND hwnd) {
  if (!gCaret.h || (hwnd && hwnd != gCaret.h)) return false;
  // Hiding is counted: after two calls of HideCaret it takes two of ShowCaret to see the caret
  // again. Extra calls to show it do not go below 0 and so do not save up.
  if (gCaret.hide > 0 && --gCaret.hide == 0) {
    gCaret.on = true;
    caretBlinkTimer();
    caretChanged();
  }
  return true;
}

BOOL HideCaret(HWND hwnd) {
  if (!gCaret.h || (hwnd && hwnd != gCaret.h)) return false;
  if (gCaret.hide++ == 0) caretChanged();
  return true;
}

BOOL SetCaretPos(int x, int y) {
  if (!gCaret.h) return false;
  gCaret.pos = {x, y};
  // The caret is lit and its interval starts anew at each move, so it does not vanish while the
  // user types or moves it.
  gCaret.on = true;
  caretBlinkTimer();
  caretChanged();
  return true;
}

BOOL GetCaretPos(TPoint* p) {
  if (!p || !gCaret.h) return false;
  *p = gCaret.pos;
  return true;
}

UINT GetCaretBlinkTime() { return gCaret.blink; }

BOOL SetCaretBlinkTime(UINT ms) {
  gCaret.blink = ms;
  caretBlinkTimer();
  return true;
}

TRect GetVisibleCaretRect(HWND* owner) {
  if (owner) *owner = gCaret.h;
  // An empty rectangle stands for all the reasons not to draw: no caret, hidden, in the dark half
  // of a blink, or its window not visible. Otherwise the rectangle is in the owner's client
  // coordinates.
  if (!gCaret.h || gCaret.hide > 0 || !gCaret.on || !IsWindowVisible(gCaret.h)) return {};
  return Bounds(gCaret.pos.X, gCaret.pos.Y, gCaret.w, gCaret.hgt);
}

// ================================================================ default processing

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // What a window does unless its procedure decides otherwise. Much of the manager's behaviour
  // hangs on messages arriving here: text, frame and client size, WM_SIZE and WM_MOVE, focus on
  // activation, closing, the wheel's way up and the menu keys.
  Wnd* w = W(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
      // A top-level shows its caption from the start, not only after a later WM_SETTEXT.
      if (!w->parent && !w->msgOnly && !w->text.empty()) backend().windowTitle(hwnd, w->text);
      return TRUE;
    }
    case WM_NCCALCSIZE: {
      // With wp set, lp points to the structure of three rectangles and the first is the one to
      // change; otherwise lp is the rectangle itself.
      TRect* r = wp ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lp)->rgrc[0] : reinterpret_cast<TRect*>(lp);
      NcGeometry g = ncGeometry(w->style, w->ex, r->Width(), r->Height(), w->parent != nullptr, menuBarHeight(hwnd));
      *r = {r->Left + g.client.Left, r->Top + g.client.Top, r->Left + g.client.Right, r->Top + g.client.Bottom};
      return 0;
    }
    case WM_NCHITTEST: return ncHitTest(hwnd, {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
    case WM_NCPAINT: {
      HDC dc = GetWindowDC(hwnd);
      paintNonClient(hwnd, dc);
      ReleaseDC(hwnd, dc);
      return 0;
    }
    case WM_NCACTIVATE:
      w->ncActive = wp != 0;
      // WS_CAPTION is made of two bits, one of them the border, so both have to be there; testing
      // for either would take a window with only a border for one with a title bar.
      if ((w->style & WS_CAPTION) == WS_CAPTION && visibleChain(w)) {
        HDC dc = GetWindowDC(hwnd);
        paintNonClient(hwnd, dc);
        ReleaseDC(hwnd, dc);
      }
      return TRUE;
    case WM_ERASEBKGND: {
      HBRUSH b = w->cls->wc.hbrBackground;
      // Without a class brush nothing is erased, and 0 tells BeginPaint so, which passes it on in
      // fErase.
      if (!b) return 0;
      TRect r = clientRectOf(w);
      FillRect(HDC(wp), &r, b);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Painting nothing still matters: BeginPaint paints the frame, erases the background and
      // empties the update region, which ends the request.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETTEXT: {
      w->text = lp ? reinterpret_cast<const char*>(lp) : "";
      if (!w->parent && !w->msgOnly) backend().windowTitle(hwnd, w->text);
      if ((w->style & WS_CAPTION) == WS_CAPTION && visibleChain(w)) {
        HDC dc = GetWindowDC(hwnd);
        paintNonClient(hwnd, dc);
        ReleaseDC(hwnd, dc);
      }
      return TRUE;
    }
    case WM_GETTEXT: {
      if (!lp || !wp) return 0;
      auto* buf = reinterpret_cast<char*>(lp);
      // wp is the size of the buffer with the closing zero: "Hello" into 4 bytes gives "Hel" and
      // returns 3.
      size_t n = std::min(w->text.size(), size_t(wp) - 1);
      std::memcpy(buf, w->text.data(), n);
      buf[n] = 0;
      return LRESULT(n);
    }
    case WM_GETTEXTLENGTH: return LRESULT(w->text.size());
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    // WM_SIZE and WM_MOVE are made here from the flags that SetWindowPos worked out. A procedure
    // that handles this message and does not pass it on will not see them for later changes.
    case WM_WINDOWPOSCHANGED: {
      auto* pos = reinterpret_cast<const WINDOWPOS*>(lp);
      if (!(pos->flags & SWP_NOSIZE)) {
        WPARAM kind = (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED : SIZE_RESTORED;
        SendMessage(hwnd, WM_SIZE, kind, MAKELPARAM(WORD(w->client.Width()), WORD(w->client.Height())));
      }
      if ((w = W(hwnd)) && !(pos->flags & SWP_NOMOVE))
        SendMessage(hwnd, WM_MOVE, 0,
                    MAKELPARAM(WORD(w->rect.Left + w->client.Left), WORD(w->rect.Top + w->client.Top)));
      return 0;
    }
    case WM_MOUSEACTIVATE:
      if (w->parent) {
        // The parents are asked first, up to the top-level, and the first answer other than 0
        // holds; so a form can decide for all its controls.
        LRESULT r = SendMessage(w->parent->h, WM_MOUSEACTIVATE, wp, lp);
        if (r) return r;
      }
      return MA_ACTIVATE;
    case WM_SETCURSOR: {
      // A parent that returns TRUE has set the cursor and the child leaves it alone. Otherwise the
      // class cursor is used in the client, and on the sizing borders an arrow for their
      // direction.
      if (w->parent && SendMessage(w->parent->h, WM_SETCURSOR, wp, lp)) return TRUE;
      if (!(w = W(hwnd))) return FALSE;
      SHORT hit = SHORT(LOWORD(std::uintptr_t(lp)));
      LPCSTR id = IDC_ARROW;
      switch (hit) {
        case HTCLIENT:
          if (w->cls->wc.hCursor) {
            SetCursor(w->cls->wc.hCursor);
            return TRUE;
          }
          break;
        case HTLEFT: case HTRIGHT: id = IDC_SIZEWE; break;
        case HTTOP: case HTBOTTOM: id = IDC_SIZENS; break;
        case HTTOPLEFT: case HTBOTTOMRIGHT: id = IDC_SIZENWSE; break;
        case HTTOPRIGHT: case HTBOTTOMLEFT: id = IDC_SIZENESW; break;
        case HTERROR:
          if (HIWORD(std::uintptr_t(lp)) == WM_LBUTTONDOWN) MessageBeep(0);
          break;
      }
      SetCursor(LoadCursor(nullptr, id));
      return hit != HTCLIENT;
    }
    case WM_MOUSEWHEEL:
      // Goes up one parent at a time, so a scrolling panel can take the wheel from a label inside
      // it. Reaching the top sets the flag that DispatchMessage reads.
      if (w->parent) return SendMessage(w->parent->h, msg, wp, lp);
      gWheelUntaken = true;
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE && !HIWORD(wp)) {
        Wnd* f = W(gFocus);
        // An activated window takes the focus unless it already lies inside it. The high word of
        // wp says minimised, in which case the focus is left alone.
        if (!f || rootOf(f) != w) SetFocus(hwnd);
      }
      return 0;
    case WM_CANCELMODE:
      ncCancelTracking(hwnd);
      if (gCapture == hwnd) ReleaseCapture();
      return 0;
    case WM_NCLBUTTONDBLCLK:
      // On the caption: maximise or restore; on the system-menu icon: close.
      if (wp == HTCAPTION && (w->style & WS_MAXIMIZEBOX) && !(w->style & WS_CHILD)) {
        SendMessage(hwnd, WM_SYSCOMMAND, (w->style & (WS_MAXIMIZE | WS_MINIMIZE)) ? SC_RESTORE : SC_MAXIMIZE, lp);
        return 0;
      }
      if (wp == HTSYSMENU) {
        SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lp);
        return 0;
      }
      // Anywhere else on the frame the second press acts like the first, so quick clicks on a
      // frame button are not lost.
      ncButtonDown(hwnd, LRESULT(wp), {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      return 0;
    case WM_NCLBUTTONDOWN:
      ncButtonDown(hwnd, LRESULT(wp), {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits are not part of the command and are masked off before comparing.
      switch (wp & 0xFFF0) {
        case SC_CLOSE: SendMessage(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_SHOWMAXIMIZED); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        case SC_MOVE: ncStartMoveSize(hwnd, false); break;
        case SC_SIZE: ncStartMoveSize(hwnd, true); break;
        case SC_KEYMENU:
          // Alt with the space bar: the system menu opens just below the caption, at its left
          // edge.
          if (lp == ' ') {
            TRect wr;
            GetWindowRect(hwnd, &wr);
            NcGeometry g = ncGeometry(w->style, w->ex, wr.Width(), wr.Height(), false, menuBarHeight(hwnd));
            showSystemMenu(hwnd, {wr.Left + g.caption.Left, wr.Top + g.caption.Bottom + 1}, true);
          }
          break;
      }
      return 0;
    case WM_NCRBUTTONUP:
      if ((wp == HTCAPTION || wp == HTSYSMENU) && !(w->style & WS_CHILD))
        showSystemMenu(hwnd, {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, false);
      return 0;
    case WM_SYSKEYUP:
    case WM_KEYUP:
    case WM_KEYDOWN:
      menuSysKey(hwnd, msg, wp, lp);
      return 0;
    case WM_SYSKEYDOWN:
      // The menu has the first say. Only what it leaves is checked for Alt+F4, and the close
      // command is posted to the top-level, so it runs after this key has been dealt with.
      if (menuSysKey(hwnd, msg, wp, lp)) return 0;
      if (wp == VK_F4 && (lp & (1 << 29))) {
        HWND top = rootOf(w)->h;
        PostMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_SYSCHAR: menuSysKey(hwnd, msg, wp, lp); return 0;
    case WM_GETMINMAXINFO: {
      auto* mm = reinterpret_cast<MINMAXINFO*>(lp);
      TRect wa = GetWorkArea();
      mm->ptMaxSize = {wa.Width(), wa.Height()};
      mm->ptMaxPosition = {wa.Left, wa.Top};
      mm->ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
      mm->ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
      return 0;
    }
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN: return TRUE;
    case WM_SETREDRAW:
      if (bool(w->noRedraw) == !wp) return 0;
      w->noRedraw = !wp && hwnd != gLocked;
      if (hwnd == gLocked) return 0;
      bump();
      return 0;
    // Draws the window into a foreign DC instead of its own image: frame, background, client, then
    // children, each part as asked by the flags in lp. The DC's origin and clip are moved for each
    // part and put back afterwards.
    case WM_PRINT: {
      HDC dc = HDC(wp);
      if ((lp & PRF_CHECKVISIBLE) && !visibleChain(w)) return 0;
      int saved = SaveDC(dc);
      if (lp & PRF_NONCLIENT) paintNonClient(hwnd, dc);
      OffsetViewportOrgEx(dc, w->client.Left, w->client.Top, nullptr);
      IntersectClipRect(dc, 0, 0, w->client.Width(), w->client.Height());
      if ((lp & PRF_ERASEBKGND) && W(hwnd)) SendMessage(hwnd, WM_ERASEBKGND, wp, 0);
      if ((lp & PRF_CLIENT) && W(hwnd)) SendMessage(hwnd, WM_PRINTCLIENT, wp, lp);
      if ((lp & PRF_CHILDREN) && (w = W(hwnd))) {
        std::vector<HWND> kids;
        // From the bottom of the z-order to the top, so that upper children are drawn over lower
        // ones.
        for (auto it = w->kids.rbegin(); it != w->kids.rend(); ++it)
          if ((*it)->style & WS_VISIBLE) kids.push_back((*it)->h);
        for (HWND k : kids)
          if (Wnd* kw = W(k)) {
            int s2 = SaveDC(dc);
            OffsetViewportOrgEx(dc, kw->rect.Left, kw->rect.Top, nullptr);
            IntersectClipRect(dc, 0, 0, kw->rect.Width(), kw->rect.Height());
            // A child brings its own frame along, even when the caller did not ask for the outer
            // window's frame.
            SendMessage(k, WM_PRINT, wp, lp | PRF_NONCLIENT);
            RestoreDC(dc, s2);
          }
      }
      RestoreDC(dc, saved);
      return 0;
    }
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
      // A control's parent decides its colours: they are set in the control's DC, and the brush
      // returned is for its background.
      SetTextColor(HDC(wp), GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(HDC(wp), GetSysColor(COLOR_WINDOW));
      return LRESULT(GetSysColorBrush(COLOR_WINDOW));
  }
  return 0;
}
