// Internals shared by the window manager, GDI and the backends. Not for use
// outside platform/. Qt types are only named here, never included.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/WinApi.h"

class QImage;
class QRegion;
class QRect;
class QFont;
class QString;

namespace winpriv {

// One image that a DC draws on: device (0, 0) lies at (ox, oy) of the image and
// only the pixels of clip (device coordinates) may change.
struct Surface {
  QImage* image = nullptr;
  int ox = 0;
  int oy = 0;
  std::shared_ptr<QRegion> clip;  // null: the whole image
  HWND top = nullptr;             // the top-level window owning the image, if any
  bool monochrome = false;
};

// Where a window DC draws. client: the client area, else the whole window.
bool windowSurface(HWND hwnd, bool client, Surface& out);
// Every visible top-level window, topmost first, each clipped to what shows.
std::vector<Surface> screenSurfaces();
// The pixels of a top-level image changed (image coordinates).
void surfaceChanged(HWND top, const QRect& r);
// Bumped whenever windows move, show, hide or change z-order.
unsigned layoutGeneration();
TPoint screenSize();

// A drawing call as a recording DC writes it down (see CreateRecordingDC):
// numbers, the text part, and for blts the source DC.
struct GdiCall {
  const char* name;
  std::vector<long long> args;
  String extra;
  HDC source;
};
using GdiCallHook = std::function<void(HDC, const GdiCall&)>;
// A recording DC that draws nowhere and tells hook of each call as it is made
// (calls made inside other calls too); its clip box is extent.
HDC createHookDC(GdiCallHook hook, const TRect& extent);
// Makes dc stand for another device (a printer's page): its clip box becomes
// extent and caps answers GetDeviceCaps (true when it knows the index).
using DeviceCapsFn = std::function<bool(int index, int& value)>;
void setDCDevice(HDC dc, const TRect& extent, DeviceCapsFn caps);

// The text justification SetTextJustification gave the DC.
void textJustification(HDC dc, int& breakExtra, int& breakCount);

// GDI helpers the window manager uses.
HDC createWindowDC(HWND hwnd, bool client, const QRegion* extraClip);
void releaseWindowDC(HDC dc);
void invalidateDCsOf(HWND hwnd);
bool isDC(HDC dc);
HWND dcWindow(HDC dc);
// Offset of the DC's device origin relative to the window's client origin.
void fillRectColor(HDC dc, const TRect& r, COLORREF c);
const QRegion* regionOf(HRGN rgn);
QRegion* mutableRegionOf(HRGN rgn);
HRGN newRegion(const QRegion& r);
QImage* bitmapImage(HBITMAP bmp);
// A device-independent bitmap (header, colour table, pixels): its pixels as
// RGB32 and, for icons and cursors (icon), the AND mask that follows them
// (true where transparent). False when the data are not one.
bool decodeDib(const unsigned char* data, size_t size, bool icon, QImage& image, std::vector<bool>& andMask);
// A bitmap of a DIB whose pixels start at bitsOffset (0: after the colours);
// nullptr when the data are not one.
HBITMAP bitmapFromDib(const unsigned char* data, size_t size, size_t bitsOffset);
bool bitmapIsMono(HBITMAP bmp);

// Qt itself: the application object, created on first need. Where the
// session gives no XDG_RUNTIME_DIR, it gets runtimeDirectory's, rather than Qt
// making its own with a warning on standard error.
void ensureQt();
// The user's private runtime folder below base, "veltrane-runtime-<uid>", made
// (or taken back to mode 0700) when needed; when that name is taken by what is
// not the user's own folder, a fresh one. Empty when none can be made.
std::string runtimeDirectory(const std::string& base);
// Windows-1252 to and from Qt's text.
QString toQt(const char* s, int len);
String fromQt(const QString& s);
// The Qt face GDI draws a LOGFONT with, in the DC's pixels; a zero height takes
// zeroHeightCell as the cell height. Screen text is drawn without antialiasing.
QFont qtFontOf(const LOGFONT& lf, int zeroHeightCell, bool screen);

// Non-client drawing and geometry (WinNonClient.cpp).
struct NcGeometry {
  TRect window;   // (0, 0, w, h)
  TRect client;   // in window coordinates
  TRect caption;  // empty without a caption
  TRect vscroll;  // empty without a vertical bar
  TRect hscroll;
  TRect sizeBox;
  TRect menuBar;  // empty without a menu
  int border = 0;  // frame thickness outside the client edge
  bool thickFrame = false;
};
NcGeometry ncGeometry(DWORD style, DWORD exStyle, int width, int height, bool hasParent, int menuHeight = 0);
// A top-level window's menu bar (WinMenus.cpp): its height (0: none), drawing,
// a press on it, and the keys that reach it (Alt, F10, Alt+letter): true when taken.
int menuBarHeight(HWND hwnd);
void paintMenuBar(HWND hwnd, HDC windowDC, const TRect& bar);
void menuBarButtonDown(HWND hwnd, TPoint screenPt);
// Frees the window's own system menu as the window goes.
void systemMenuGone(HWND hwnd);
bool menuSysKey(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// A key other than Alt went down (as the input is routed).
void menuKeyPressed();
// The window's system menu, tracked from a screen point; the chosen command
// comes back as WM_SYSCOMMAND (lParam: the point, or 0 from the keyboard).
void showSystemMenu(HWND hwnd, TPoint at, bool keyboard);
void paintNonClient(HWND hwnd, HDC windowDC);
void paintScrollBar(HWND hwnd, HDC windowDC, int bar);

// Scroll bar parts for hit testing and tracking.
enum ScrollPart { spNone, spLineUp, spPageUp, spThumb, spPageDown, spLineDown };
struct ScrollLayout {
  TRect bar;
  TRect arrowUp, arrowDown, thumb;
  bool hasThumb = false;
  int trackStart = 0, trackLen = 0, thumbLen = 0;
};
ScrollLayout scrollLayout(HWND hwnd, int bar);
ScrollPart scrollPartAt(HWND hwnd, int bar, TPoint windowPt);

// The backend: presentation and device input.
class Backend {
public:
  virtual ~Backend() = default;
  virtual const char* name() const = 0;
  virtual void windowCreated(HWND top) = 0;
  virtual void windowDestroyed(HWND top) = 0;
  virtual void windowGeometry(HWND top, const TRect& screenRect) = 0;
  virtual void windowShown(HWND top, bool visible, bool activate) = 0;
  virtual void windowZOrder() = 0;
  virtual void windowTitle(HWND top, const String& text) = 0;
  // A top-level minimised by the program, or restored from it: the desktop shows
  // it as its icon (a task bar button), or again.
  virtual void windowMinimized(HWND top, bool minimized) {
    (void)top;
    (void)minimized;
  }
  virtual void imageChanged(HWND top, const TRect& r) = 0;
  virtual void cursorChanged(HCURSOR c) = 0;
  virtual void setCursorPos(int x, int y) = 0;
  // The caret's pixels changed in area (the top-level's window coordinates).
  virtual void caretChanged(HWND top, const TRect& area) = 0;
  // The mouse capture went to a window of this top-level (null: released), so
  // that the device's pointer goes to it also outside our windows.
  virtual void captureChanged(HWND top) { (void)top; }
  // Takes pending device events (non-blocking) into the input queue.
  virtual void pump() = 0;
  // Waits for a device event or until ms have passed.
  virtual void wait(DWORD ms) = 0;
  virtual void wake() = 0;
  virtual TPoint screen() = 0;
  virtual TRect workArea() = 0;
  virtual void beep() = 0;
};
Backend& backend();
Backend* makeHeadlessBackend();
Backend* makeQtBackend();

// Input from the devices (backends and synthetic input come in here).
void inputMouse(UINT kind, int sx, int sy, int wheel, DWORD time);  // kind: WM_MOUSEMOVE, WM_xBUTTONDOWN/UP, WM_MOUSEWHEEL
void inputKey(int vk, bool down, char ch, DWORD time);
// The top-level image a window lives in, and the window's origin in it.
QImage* topImage(HWND hwnd, TPoint* windowOrigin);
bool windowActive(HWND top);
String windowTitleOf(HWND top);

}  // namespace winpriv

namespace winpriv {
// A cursor's look: a standard IDC_* number, or an image with its hot spot.
bool cursorLook(HCURSOR c, int* standardId, QImage* image, TPoint* hotSpot);
// Scroll bar state while the user presses one of its parts.
bool scrollPressed(HWND hwnd, int bar, ScrollPart* part, bool* inside);
// Internal timers of the window system (scroll bar repeat, caret blink): keyed
// by a number, they call fn every ms without a message.
void setInternalTimer(int key, UINT ms, std::function<void()> fn);
void killInternalTimer(int key);

// Non-client behaviour (WinNonClient.cpp).
LRESULT ncHitTest(HWND hwnd, TPoint screenPt);
// A press on the frame or a scroll bar starts tracking it.
void ncButtonDown(HWND hwnd, LRESULT hit, TPoint screenPt);
// Moving or sizing from the system menu: the window follows the pointer until a click.
void ncStartMoveSize(HWND hwnd, bool size);
// While tracking, mouse input goes here first; true when it was used.
bool ncTrackInput(UINT kind, TPoint screenPt);
void ncCancelTracking(HWND hwnd);
void scrollWindowGone(HWND hwnd);
// The user activated a top-level through the desktop (not by a click we route).
void deviceActivated(HWND top);
// The desktop gave the activation to another program: the active window loses
// it and every top-level hears WM_ACTIVATEAPP(FALSE); deviceActivated brings it back.
void deviceAppDeactivated();
// The desktop moved or sized a top-level (its screen rectangle now): the window
// follows, so that its children's screen origins, and every hit test below
// them, agree with what shows.
void deviceMoved(HWND top, const TRect& screenRect);
// The desktop maximised or restored a top-level (its geometry comes through
// deviceMoved): the state follows; one maximised here restores to where it was.
void deviceMaximized(HWND top, bool maximized);
// The desktop minimised a top-level or restored it from its icon: the state follows.
void deviceMinimized(HWND top, bool minimized);
// The modifier keys the desktop says are held as one of its events reaches us: one
// we still take as down was let go while the desktop had the keyboard (its own
// Alt+F4 or Alt+Tab), so no release of it came; it is up now, without a message,
// as the system's own key state would be.
void deviceModifiersHeld(bool shift, bool ctrl, bool alt);
// Sets style bits without the style-change messages (the system's own changes).
void setStyleBits(HWND hwnd, DWORD bits, bool on);
}  // namespace winpriv
