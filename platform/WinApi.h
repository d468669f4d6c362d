// The window system: windows and their classes, the message queue, painting,
// non-client areas and scroll bars, input, capture, focus, activation, hooks,
// timers, the caret and cursors, system colours and metrics.
//
// Plain functions over handles, with the names, numbers and meanings of the
// platform the system was written for. Pixels are kept per top-level window and
// shown through a backend (a Qt window, or memory only when headless).
#pragma once

#include <functional>
#include <vector>

#include "platform/Messages.h"
#include "platform/WinGdi.h"
#include "platform/WinTypes.h"

// ---- Window styles ----
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
// The top bit, so in the signed LONG of CREATESTRUCT::style a pop-up's style is a negative number.
// Test it by masking with WS_POPUP, not by comparing sizes.
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
// Two bits together: WS_BORDER | WS_DLGFRAME (0x00800000 + 0x00400000). A window with just a
// border gives a nonzero `style & WS_CAPTION`, so a caption test must compare the masked value
// with WS_CAPTION itself.
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_SIZEBOX = 0x00040000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
// Shares its bit with WS_GROUP, and WS_MAXIMIZEBOX shares one with WS_TABSTOP. On a control in a
// dialog the bits mean grouping and tab stops, on a window with a caption they mean buttons, so
// look at the kind of window before reading them.
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
// Zero, so it cannot be found with `&`. A window is overlapped when neither WS_POPUP nor WS_CHILD
// is set.
inline constexpr DWORD WS_TILED = WS_OVERLAPPED;
inline constexpr DWORD WS_ICONIC = WS_MINIMIZE;
// Adds up to 0x00CF0000. WS_VISIBLE is not part of it, so a window made with this style alone
// stays hidden until ShowWindow.
inline constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
// WS_BORDER is just half of WS_CAPTION, so this combination (0x80880000) has no title bar;
// WS_CAPTION must be added for the system menu to have a place to show.
inline constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;
inline constexpr DWORD WS_CHILDWINDOW = WS_CHILD;

// Extended styles live in a DWORD of their own, the first argument of CreateWindowEx and the
// GWL_EXSTYLE value. Their bits overlap the WS_* ones: 0x00010000 is WS_EX_CONTROLPARENT here but
// WS_TABSTOP there, so the two sets must not be mixed in one value.
inline constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
inline constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;
inline constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
inline constexpr DWORD WS_EX_MDICHILD = 0x00000040;
inline constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
inline constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
inline constexpr DWORD WS_EX_CONTEXTHELP = 0x00000400;
inline constexpr DWORD WS_EX_RIGHT = 0x00001000;
inline constexpr DWORD WS_EX_LEFT = 0x00000000;
inline constexpr DWORD WS_EX_RTLREADING = 0x00002000;
inline constexpr DWORD WS_EX_LEFTSCROLLBAR = 0x00004000;
inline constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
inline constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
inline constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
inline constexpr DWORD WS_EX_LAYERED = 0x00080000;
inline constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;
inline constexpr DWORD WS_EX_OVERLAPPEDWINDOW = WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE;

// ---- Class styles ----
inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
// Without this style the second press of a double click arrives as another plain button-down
// message instead of a double-click message.
inline constexpr UINT CS_DBLCLKS = 0x0008;
inline constexpr UINT CS_OWNDC = 0x0020;
inline constexpr UINT CS_CLASSDC = 0x0040;
inline constexpr UINT CS_PARENTDC = 0x0080;
inline constexpr UINT CS_NOCLOSE = 0x0200;
inline constexpr UINT CS_SAVEBITS = 0x0800;
inline constexpr UINT CS_BYTEALIGNCLIENT = 0x1000;
inline constexpr UINT CS_BYTEALIGNWINDOW = 0x2000;
inline constexpr UINT CS_GLOBALCLASS = 0x4000;
// Lies above the low 16 bits, so a class style kept in a WORD would lose it.
inline constexpr UINT CS_DROPSHADOW = 0x00020000;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
using HOOKPROC = LRESULT (*)(int, WPARAM, LPARAM);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);

// The registration record for RegisterClass. The defaults are all zero or null, so the caller has
// to set at least lpfnWndProc and lpszClassName before the class can serve any window.
struct WNDCLASS {
  UINT style = 0;
  WNDPROC lpfnWndProc = nullptr;
  // Extra bytes kept once for the class, while cbWndExtra asks for bytes in each window. In the
  // platform's numbering the negative GCL_* and GWL_* indexes name fixed fields, and indexes from
  // 0 up are byte offsets into this extra space.
  int cbClsExtra = 0;
  int cbWndExtra = 0;
  HINSTANCE hInstance = nullptr;
  HICON hIcon = nullptr;
  HCURSOR hCursor = nullptr;
  // The 1 is added so that index 0 (COLOR_SCROLLBAR) differs from null, which means no background
  // brush. COLOR_WINDOW is 5 and is stored as 6, cast to HBRUSH.
  HBRUSH hbrBackground = nullptr;  // a brush, or a COLOR_* index + 1
  LPCSTR lpszMenuName = nullptr;
  LPCSTR lpszClassName = nullptr;
};
using TWndClass = WNDCLASS;

// The arguments of CreateWindowEx in exactly reverse order, which the window procedure receives
// through lParam of WM_NCCREATE and WM_CREATE. Positional initialisation therefore starts with the
// last argument and takes the height before the width.
struct CREATESTRUCT {
  // The `param` argument of CreateWindowEx, passed through untouched. It is the usual way to hand
  // an object to its window procedure before the creating call has returned a handle.
  void* lpCreateParams = nullptr;
  HINSTANCE hInstance = nullptr;
  // For a child window this carries the control's number instead of a menu, cast to HMENU; it is
  // the number that GetDlgCtrlID and GetDlgItem work with.
  HMENU hMenu = nullptr;
  HWND hwndParent = nullptr;
  int cy = 0, cx = 0, y = 0, x = 0;
  LONG style = 0;
  LPCSTR lpszName = nullptr;
  LPCSTR lpszClass = nullptr;
  DWORD dwExStyle = 0;
};

// What WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED point to. A handler of the first may alter the
// fields to change the outcome. Check flags before using the others: x and y mean nothing with
// SWP_NOMOVE, cx and cy nothing with SWP_NOSIZE.
struct WINDOWPOS {
  HWND hwnd = nullptr;
  HWND hwndInsertAfter = nullptr;
  int x = 0, y = 0, cx = 0, cy = 0;
  UINT flags = 0;
};

// Used by WM_NCCALCSIZE when wParam is true; when it is false, lParam points to a single TRect. On
// entry rgrc holds the new window rectangle, the old window rectangle and the old client
// rectangle. The handler leaves the new client rectangle in rgrc[0].
struct NCCALCSIZE_PARAMS {
  TRect rgrc[3];
  WINDOWPOS* lppos = nullptr;
};

// WM_GETMINMAXINFO passes this already filled with the system's limits, so a handler overwrites
// just the ones it wants to change.
struct MINMAXINFO {
  TPoint ptReserved, ptMaxSize, ptMaxPosition, ptMinTrackSize, ptMaxTrackSize;
};

struct MSG {
  // Null for messages sent to a thread with PostThreadMessage. DispatchMessage has no window
  // procedure to call for those, so the message loop must handle them itself.
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  // Milliseconds on the same clock as GetTickCount. The 32-bit count wraps after about 49.7 days,
  // so measure spans by unsigned subtraction rather than by comparing two times.
  DWORD time = 0;
  // The pointer in screen coordinates, unlike the client coordinates that lParam carries for
  // client-area mouse messages.
  TPoint pt;
  // The character a key-down translates to (plus 1; 0 = from the key code).
  DWORD lPrivate = 0;
};
using TMsg = MSG;

// Filled by BeginPaint and handed back unchanged to EndPaint. The hdc in it is good just between
// those two calls, and EndPaint releases it, so ReleaseDC must not be called for it.
struct PAINTSTRUCT {
  HDC hdc = nullptr;
  // True when the background still has to be erased by the painter, which happens when
  // WM_ERASEBKGND was answered with 0.
  BOOL fErase = false;
  // The bounding box of the update region in client coordinates. Drawing outside the region is
  // clipped, so this rectangle serves to skip work.
  TRect rcPaint;
  BOOL fRestore = false;
  BOOL fIncUpdate = false;
  BYTE rgbReserved[32] = {};
};
using TPaintStruct = PAINTSTRUCT;

// One record for both reading and writing a scroll bar. fMask says which fields count; with its
// default of 0 none do, so it must be set before SetScrollInfo or GetScrollInfo.
struct SCROLLINFO {
  UINT cbSize = sizeof(SCROLLINFO);
  UINT fMask = 0;
  int nMin = 0;
  int nMax = 0;
  UINT nPage = 0;
  int nPos = 0;
  // The thumb's place while the user drags it, for reading only. It has the full int range,
  // whereas the scroll messages carry just 16 bits of position.
  int nTrackPos = 0;
};
using TScrollInfo = SCROLLINFO;

// A request for TrackMouseEvent. dwHoverTime starts at 0, not at HOVER_DEFAULT, so a caller using
// TME_HOVER should set it explicitly.
struct TRACKMOUSEEVENT {
  DWORD cbSize = sizeof(TRACKMOUSEEVENT);
  DWORD dwFlags = 0;
  HWND hwndTrack = nullptr;
  DWORD dwHoverTime = 0;
};

// A WH_MOUSE hook gets a pointer to this in lParam. The point is in screen coordinates and must be
// converted with ScreenToClient before it is compared with anything inside hwnd.
struct MOUSEHOOKSTRUCT {
  TPoint pt;
  HWND hwnd = nullptr;
  UINT wHitTestCode = 0;
  ULONG_PTR dwExtraInfo = 0;
};

// rcNormalPosition keeps the restored rectangle even while the window is minimised or maximised.
// That makes this record, rather than GetWindowRect, the right thing to save a window's size and
// place from.
struct WINDOWPLACEMENT {
  UINT length = sizeof(WINDOWPLACEMENT);
  UINT flags = 0;
  UINT showCmd = 0;
  TPoint ptMinPosition, ptMaxPosition;
  TRect rcNormalPosition;
};

// ---- Creation ----
inline constexpr int CW_USEDEFAULT = int(0x80000000);
inline HWND const HWND_DESKTOP = nullptr;
// Has the same null value as HWND_DESKTOP; the argument it is passed in gives it its meaning. As
// insertAfter of SetWindowPos null is the top of the z-order, as a window of MapWindowPoints it is
// the screen.
inline HWND const HWND_TOP = nullptr;
// This and the handles below it are markers, not windows, and must not be passed where a real
// window is expected. They are `inline const` rather than constexpr because reinterpret_cast is
// not allowed in a constant expression.
inline HWND const HWND_BOTTOM = reinterpret_cast<HWND>(1);
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(-1);
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(-2);
inline HWND const HWND_MESSAGE = reinterpret_cast<HWND>(-3);

// Has to succeed before CreateWindowEx can use the class name. The result is 0 on failure, for
// example when the name is already registered.
ATOM RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(LPCSTR className, HINSTANCE inst);
// Fills wc from a registered class. A new class can be derived from it by changing the name and
// window procedure and passing unhandled messages to the old procedure with CallWindowProc.
BOOL GetClassInfo(HINSTANCE inst, LPCSTR className, WNDCLASS* wc);
int GetClassName(HWND hwnd, LPSTR buf, int size);
String GetClassNameStr(HWND hwnd);
// The window procedure already runs inside this call, for WM_NCCREATE and WM_CREATE among others,
// so it must not rely on the caller having stored the returned handle. The result is null when
// creation fails or one of those messages refuses it.
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE inst, void* param);
HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menu, HINSTANCE inst, void* param);
// Child windows and owned windows go with it. WM_NCDESTROY is the last message a window gets, so
// data attached to the window can be freed there.
BOOL DestroyWindow(HWND hwnd);
// Tells only whether the handle names a window at this moment. Handles can be used again, so a
// true answer does not prove that it is still the same window.
BOOL IsWindow(HWND hwnd);
HWND GetDesktopWindow();

// ---- Window procedure ----
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// For a subclassed window: the replacement procedure passes what it does not handle to the
// procedure that SetWindowLong returned for GWL_WNDPROC. Calling DefWindowProc instead would skip
// the behaviour of the original class.
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// ---- Window data ----
inline constexpr int GWL_WNDPROC = -4;
inline constexpr int GWL_HINSTANCE = -6;
// Sets the owner of a top-level window despite its name. To move a child to another parent use
// SetParent.
inline constexpr int GWL_HWNDPARENT = -8;
inline constexpr int GWL_ID = -12;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWL_USERDATA = -21;
// The GWLP_* names are the same numbers, since GetWindowLong here already works with pointer-sized
// LONG_PTR values.
inline constexpr int GWLP_WNDPROC = GWL_WNDPROC;
inline constexpr int GWLP_USERDATA = GWL_USERDATA;
inline constexpr int GWLP_ID = GWL_ID;
// Class indexes reuse numbers of the window indexes: -20 is GWL_EXSTYLE for GetWindowLong and
// GCL_CBCLSEXTRA for GetClassLong, and -12 is GWL_ID or GCL_HCURSOR. Pairing an index with the
// wrong function reads or changes an unrelated field.
inline constexpr int GCL_HBRBACKGROUND = -10;
inline constexpr int GCL_HCURSOR = -12;
inline constexpr int GCL_HICON = -14;
inline constexpr int GCL_CBWNDEXTRA = -18;
inline constexpr int GCL_CBCLSEXTRA = -20;
inline constexpr int GCL_WNDPROC = -24;
inline constexpr int GCL_STYLE = -26;

LONG_PTR GetWindowLong(HWND hwnd, int index);
// Returns the value that was there before; keep it when replacing GWL_WNDPROC, because the old
// procedure is still needed. After a change of frame bits in GWL_STYLE, call SetWindowPos with
// SWP_FRAMECHANGED so that the non-client area is worked out again.
LONG_PTR SetWindowLong(HWND hwnd, int index, LONG_PTR value);
inline LONG_PTR GetWindowLongPtr(HWND h, int i) { return GetWindowLong(h, i); }
inline LONG_PTR SetWindowLongPtr(HWND h, int i, LONG_PTR v) { return SetWindowLong(h, i, v); }
LONG_PTR GetClassLong(HWND hwnd, int index);
// Changes the class, so other windows of the same class are affected too. For one window use
// SetWindowLong.
LONG_PTR SetClassLong(HWND hwnd, int index, LONG_PTR value);
// The window stores just the handle, not what it refers to. The owner of the data takes the entry
// out with RemoveProp, which returns the handle, and frees the data itself.
BOOL SetProp(HWND hwnd, LPCSTR name, HANDLE data);
HANDLE GetProp(HWND hwnd, LPCSTR name);
HANDLE RemoveProp(HWND hwnd, LPCSTR name);
BOOL SetWindowText(HWND hwnd, LPCSTR text);
// `size` includes the closing zero, while GetWindowTextLength does not count it. A text of 5
// characters needs a buffer of 6; a smaller one gets a shortened text.
int GetWindowText(HWND hwnd, LPSTR buf, int size);
int GetWindowTextLength(HWND hwnd);
int GetDlgCtrlID(HWND hwnd);
HWND GetDlgItem(HWND parent, int id);

// ---- Tree, z-order, geometry ----
inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
// Next means lower in the z-order and previous means higher. Starting from GW_CHILD, the topmost
// child, repeated GW_HWNDNEXT visits the siblings from top to bottom.
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GW_CHILD = 5;
// Unlike GetParent, GA_PARENT does not give an owner. GA_ROOT climbs parents to the top-level
// window, and GA_ROOTOWNER goes on through the owners as well.
inline constexpr UINT GA_PARENT = 1;
inline constexpr UINT GA_ROOT = 2;
inline constexpr UINT GA_ROOTOWNER = 3;

HWND GetParent(HWND hwnd);  // the parent of a child, the owner of a top-level
// Leaves the style bits alone. When a window changes between top-level and child, the caller also
// has to switch WS_POPUP and WS_CHILD. Returns the previous parent.
HWND SetParent(HWND child, HWND newParent);
HWND GetAncestor(HWND hwnd, UINT flags);
HWND GetWindow(HWND hwnd, UINT cmd);
HWND GetTopWindow(HWND hwnd);
HWND GetNextWindow(HWND hwnd, UINT cmd);
// True for a descendant at any depth, and false when both handles are the same window.
BOOL IsChild(HWND parent, HWND hwnd);
// Goes down to grandchildren and deeper, whereas GetChildWindows stops at direct children. The
// callback is a plain function pointer and cannot capture anything, so its state travels through
// lp; returning false ends the walk.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lp);
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lp);
BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lp);
// The list is returned by value, so windows may be created, destroyed or reordered while it is
// walked. A handle in it can have died meanwhile, which IsWindow tells.
std::vector<HWND> GetChildWindows(HWND parent);  // direct children, top of the z-order first
HWND FindWindow(LPCSTR className, LPCSTR windowName);

// Most of these flags switch something off, so flags of 0 moves, sizes, restacks and activates at
// once. To move and do nothing else, pass SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE (0x0015).
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
// Forces WM_NCCALCSIZE even though the size stays the same, which is what makes a new frame style
// take effect.
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_DRAWFRAME = 0x0020;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline constexpr UINT SWP_NOCOPYBITS = 0x0100;
inline constexpr UINT SWP_NOOWNERZORDER = 0x0200;
inline constexpr UINT SWP_NOREPOSITION = 0x0200;
inline constexpr UINT SWP_NOSENDCHANGING = 0x0400;
inline constexpr UINT SWP_DEFERERASE = 0x2000;
inline constexpr UINT SWP_ASYNCWINDOWPOS = 0x4000;

// Numbered commands, not bits, so they must not be combined. SW_SHOWNOACTIVATE and SW_SHOWNA both
// leave the activation alone, but the first restores the normal size while the second keeps the
// current state.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_NORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_MAXIMIZE = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;
inline constexpr int SW_SHOWDEFAULT = 10;

// insertAfter is the window that ends up directly above hwnd, or one of the HWND_* markers. cx and
// cy are a size, not a right and bottom edge, and a child's x and y are relative to its parent's
// client area.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
// Several positions gathered and applied together at the end.
using HDWP = struct HDWP__*;
// Call this once, then DeferWindowPos for each window, then EndDeferWindowPos. The count is just a
// first guess at the number of windows.
HDWP BeginDeferWindowPos(int count);
// The handle may change with each call, so carry on with the returned one. Null means the batch
// has failed; give it up then and do not call EndDeferWindowPos.
HDWP DeferWindowPos(HDWP info, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL EndDeferWindowPos(HDWP info);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL BringWindowToTop(HWND hwnd);
// Returns whether the window was visible before the call, not whether the call worked.
BOOL ShowWindow(HWND hwnd, int cmd);
BOOL IsWindowVisible(HWND hwnd);  // the window and all its ancestors
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* wp);
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* wp);
BOOL GetWindowRect(HWND hwnd, TRect* r);  // screen coordinates
BOOL GetClientRect(HWND hwnd, TRect* r);  // (0, 0, width, height)
BOOL ClientToScreen(HWND hwnd, TPoint* p);
BOOL ScreenToClient(HWND hwnd, TPoint* p);
// Null for either window stands for the screen. A TRect can be converted by passing it as two
// points with a count of 2.
int MapWindowPoints(HWND from, HWND to, TPoint* points, UINT count);
HWND WindowFromPoint(TPoint screenPt);
HWND ChildWindowFromPoint(HWND parent, TPoint clientPt);
// Coordinates count from the window's top left corner, frame included. After success the caller
// must neither delete nor go on using rgn; pass a copy if it is still needed.
int SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw);  // the region becomes the system's
int GetWindowRgn(HWND hwnd, HRGN rgn);
// Turns a wanted client rectangle into the window rectangle around it, growing outwards, so left
// and top can become negative when starting from (0, 0). Scroll bars from WS_VSCROLL and
// WS_HSCROLL are not counted and must be added by the caller.
BOOL AdjustWindowRectEx(TRect* r, DWORD style, BOOL menu, DWORD exStyle);

// ---- Messages ----
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;
inline constexpr UINT QS_KEY = 0x0001;
inline constexpr UINT QS_MOUSEMOVE = 0x0002;
inline constexpr UINT QS_MOUSEBUTTON = 0x0004;
inline constexpr UINT QS_POSTMESSAGE = 0x0008;
inline constexpr UINT QS_TIMER = 0x0010;
inline constexpr UINT QS_PAINT = 0x0020;
inline constexpr UINT QS_SENDMESSAGE = 0x0040;
inline constexpr UINT QS_MOUSE = QS_MOUSEMOVE | QS_MOUSEBUTTON;
inline constexpr UINT QS_INPUT = QS_MOUSE | QS_KEY;
// Wider than the sum of the flags above, which come to 0x007F, so it should not be compared for
// equality with a set of them.
inline constexpr UINT QS_ALLINPUT = 0x00FF;

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// Returns before the message is handled, so pointers in wp or lp must outlive the call. The
// address of a local variable, fine with SendMessage, would be dangling by the time the message is
// dispatched.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);  // any thread
BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wp, LPARAM lp);
// Does not stop anything itself. It makes the loop's GetMessage return false later, with exitCode
// in the wParam of the WM_QUIT message.
void PostQuitMessage(int exitCode);
// Returns at once, with false if nothing matches. WM_QUIT comes out as an ordinary message with a
// true result, so a loop built on this must test for it. Zero for both filter limits means no
// filtering.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);  // false on WM_QUIT
// Call it before DispatchMessage, with the message as it was retrieved: it produces the character
// messages for key-downs, and lPrivate carries the character, so a copy made of the first fields
// alone would lose it.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
BOOL WaitMessage();
DWORD GetQueueStatus(UINT flags);
LONG GetMessageTime();
// The x coordinate is in the low 16 bits and y in the high 16. Both must be read as signed,
// because screens left of or above the main one have negative coordinates.
DWORD GetMessagePos();
BOOL InSendMessage();
// The same name gives the same number each time, which lets separate parts agree on a message. The
// number is known at run time only, so it cannot be a `case` label.
UINT RegisterWindowMessage(LPCSTR name);
DWORD GetCurrentThreadId();
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);

// ---- Painting ----
inline constexpr UINT RDW_INVALIDATE = 0x0001;
inline constexpr UINT RDW_INTERNALPAINT = 0x0002;
inline constexpr UINT RDW_ERASE = 0x0004;
// Several flags come in opposite pairs: invalidate and validate, erase and no erase, frame and no
// frame. A call should take one side of a pair.
inline constexpr UINT RDW_VALIDATE = 0x0008;
inline constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
inline constexpr UINT RDW_NOERASE = 0x0020;
inline constexpr UINT RDW_NOCHILDREN = 0x0040;
inline constexpr UINT RDW_ALLCHILDREN = 0x0080;
inline constexpr UINT RDW_UPDATENOW = 0x0100;
inline constexpr UINT RDW_ERASENOW = 0x0200;
inline constexpr UINT RDW_FRAME = 0x0400;
inline constexpr UINT RDW_NOFRAME = 0x0800;

// These three belong to the flags argument of ScrollWindowEx. They share the SW_ prefix and some
// numbers with the ShowWindow commands: 2 is SW_SHOWMINIMIZED there.
inline constexpr UINT SW_SCROLLCHILDREN = 0x0001;
inline constexpr UINT SW_INVALIDATE = 0x0002;
inline constexpr UINT SW_ERASE = 0x0004;

// Also empties the update region. A WM_PAINT handler that skips BeginPaint, or validates in no
// other way, leaves the region in place and is sent WM_PAINT again and again.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// Nothing is drawn here; the area is added to the update region and painted when WM_PAINT comes. A
// null r means the whole client area. One call with erase true is enough for the background to be
// erased at the next BeginPaint.
BOOL InvalidateRect(HWND hwnd, const TRect* r, BOOL erase);  // null hwnd: every window
BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase);
BOOL ValidateRect(HWND hwnd, const TRect* r);
BOOL ValidateRgn(HWND hwnd, HRGN rgn);
// Ask before BeginPaint, which clears the update region and would leave nothing to report.
BOOL GetUpdateRect(HWND hwnd, TRect* r, BOOL erase);
int GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL erase);
// Sends WM_PAINT straight to the window procedure, ahead of the queue, but does nothing when the
// update region is empty. To force a repaint, invalidate first.
BOOL UpdateWindow(HWND hwnd);
// rgn takes precedence over r, and with both null the whole client area is meant.
BOOL RedrawWindow(HWND hwnd, const TRect* r, HRGN rgn, UINT flags);
BOOL LockWindowUpdate(HWND hwnd);  // one window at a time; drawing on it waits until unlocked
// Moves pixels that are already drawn. Without SW_INVALIDATE the uncovered strip is just reported
// in update and updateRect, and the caller has to repaint it.
int ScrollWindowEx(HWND hwnd, int dx, int dy, const TRect* scroll, const TRect* clip, HRGN update,
                   TRect* updateRect, UINT flags);
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const TRect* scroll, const TRect* clip);
BOOL ScrollDC(HDC dc, int dx, int dy, const TRect* scroll, const TRect* clip, HRGN update,
              TRect* updateRect);

inline constexpr DWORD DCX_WINDOW = 0x00000001;
inline constexpr DWORD DCX_CACHE = 0x00000002;
inline constexpr DWORD DCX_PARENTCLIP = 0x00000020;
inline constexpr DWORD DCX_CLIPSIBLINGS = 0x00000010;
inline constexpr DWORD DCX_CLIPCHILDREN = 0x00000008;
// Says that the clip argument of GetDCEx is cut out of the visible area, while DCX_INTERSECTRGN
// limits drawing to it. With either flag the region passes to the system and the caller must not
// delete it.
inline constexpr DWORD DCX_EXCLUDERGN = 0x00000040;
inline constexpr DWORD DCX_INTERSECTRGN = 0x00000080;
inline constexpr DWORD DCX_LOCKWINDOWUPDATE = 0x00000400;

// GetDC(0) is the screen: drawing on it lands on the windows under it.
HDC GetDC(HWND hwnd);
// Its origin is the corner of the window, not of the client area, so that the frame can be drawn.
HDC GetWindowDC(HWND hwnd);
HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags);
// Pairs with GetDC, GetWindowDC and GetDCEx. A device context from BeginPaint is given back with
// EndPaint instead.
int ReleaseDC(HWND hwnd, HDC dc);
HWND WindowFromDC(HDC dc);

// ---- Non-client area and scroll bars ----
inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
// Means that hwnd is itself a scroll bar control; SB_HORZ and SB_VERT mean the bars in the frame
// of hwnd.
inline constexpr int SB_CTL = 2;
inline constexpr int SB_BOTH = 3;
inline constexpr UINT SIF_RANGE = 0x0001;
inline constexpr UINT SIF_PAGE = 0x0002;
inline constexpr UINT SIF_POS = 0x0004;
inline constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
inline constexpr UINT SIF_TRACKPOS = 0x0010;
// Comes to 0x0017 and leaves out SIF_DISABLENOSCROLL, which is not a field but a wish: grey the
// bar out instead of hiding it when there is nothing to scroll.
inline constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
inline constexpr UINT ESB_ENABLE_BOTH = 0x0000;
// A set bit disables an arrow, so 0 enables both. Left and up share one bit, right and down the
// other, and the bar argument decides which is meant.
inline constexpr UINT ESB_DISABLE_BOTH = 0x0003;
inline constexpr UINT ESB_DISABLE_LEFT = 0x0001;
inline constexpr UINT ESB_DISABLE_RIGHT = 0x0002;
inline constexpr UINT ESB_DISABLE_UP = 0x0001;
inline constexpr UINT ESB_DISABLE_DOWN = 0x0002;

// Returns the position after it was limited to the range, which may differ from nPos. Take the
// result, not the requested value, as the real position.
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* si, BOOL redraw);
BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* si);
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw);
BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos);
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);
BOOL EnableScrollBar(HWND hwnd, int bar, UINT arrows);

// ---- Input ----
inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
inline constexpr int VK_CANCEL = 0x03;
inline constexpr int VK_MBUTTON = 0x04;
// Letters and digits have no constants: their codes are the ASCII codes of the capital letter or
// digit, so the A key is 'A' (0x41) whether or not Shift is down.
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_CLEAR = 0x0C;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_PAUSE = 0x13;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_SELECT = 0x29;
inline constexpr int VK_PRINT = 0x2A;
inline constexpr int VK_EXECUTE = 0x2B;
inline constexpr int VK_SNAPSHOT = 0x2C;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_HELP = 0x2F;
inline constexpr int VK_LWIN = 0x5B;
inline constexpr int VK_RWIN = 0x5C;
inline constexpr int VK_APPS = 0x5D;
// The numeric pad codes run in order, so a digit is the code minus VK_NUMPAD0: 0x67 - 0x60 = 7.
// The function keys work alike: 0x7B - VK_F1 + 1 = 12.
inline constexpr int VK_NUMPAD0 = 0x60;
inline constexpr int VK_NUMPAD1 = 0x61;
inline constexpr int VK_NUMPAD2 = 0x62;
inline constexpr int VK_NUMPAD3 = 0x63;
inline constexpr int VK_NUMPAD4 = 0x64;
inline constexpr int VK_NUMPAD5 = 0x65;
inline constexpr int VK_NUMPAD6 = 0x66;
inline constexpr int VK_NUMPAD7 = 0x67;
inline constexpr int VK_NUMPAD8 = 0x68;
inline constexpr int VK_NUMPAD9 = 0x69;
inline constexpr int VK_MULTIPLY = 0x6A;
inline constexpr int VK_ADD = 0x6B;
inline constexpr int VK_SEPARATOR = 0x6C;
inline constexpr int VK_SUBTRACT = 0x6D;
inline constexpr int VK_DECIMAL = 0x6E;
inline constexpr int VK_DIVIDE = 0x6F;
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F2 = 0x71;
inline constexpr int VK_F3 = 0x72;
inline constexpr int VK_F4 = 0x73;
inline constexpr int VK_F5 = 0x74;
inline constexpr int VK_F6 = 0x75;
inline constexpr int VK_F7 = 0x76;
inline constexpr int VK_F8 = 0x77;
inline constexpr int VK_F9 = 0x78;
inline constexpr int VK_F10 = 0x79;
inline constexpr int VK_F11 = 0x7A;
inline constexpr int VK_F12 = 0x7B;
inline constexpr int VK_NUMLOCK = 0x90;
inline constexpr int VK_SCROLL = 0x91;
// Key messages report plain VK_SHIFT, VK_CONTROL and VK_MENU. The left and right codes are for
// asking about the key state.
inline constexpr int VK_LSHIFT = 0xA0;
inline constexpr int VK_RSHIFT = 0xA1;
inline constexpr int VK_LCONTROL = 0xA2;
inline constexpr int VK_RCONTROL = 0xA3;
inline constexpr int VK_LMENU = 0xA4;
inline constexpr int VK_RMENU = 0xA5;
// The characters of the VK_OEM_* keys numbered 1 to 7 depend on the keyboard layout; on a US one
// VK_OEM_1 is the semicolon key. VK_OEM_PLUS, COMMA, MINUS and PERIOD are named after their
// character.
inline constexpr int VK_OEM_1 = 0xBA;
inline constexpr int VK_OEM_PLUS = 0xBB;
inline constexpr int VK_OEM_COMMA = 0xBC;
inline constexpr int VK_OEM_MINUS = 0xBD;
inline constexpr int VK_OEM_PERIOD = 0xBE;
inline constexpr int VK_OEM_2 = 0xBF;
inline constexpr int VK_OEM_3 = 0xC0;
inline constexpr int VK_OEM_4 = 0xDB;
inline constexpr int VK_OEM_5 = 0xDC;
inline constexpr int VK_OEM_6 = 0xDD;
inline constexpr int VK_OEM_7 = 0xDE;

// The high bit means down, which makes the SHORT negative: test `GetKeyState(VK_SHIFT) < 0`. The
// low bit is the toggle state, as for VK_CAPITAL, so a test for nonzero would mix the two.
SHORT GetKeyState(int vk);       // as of the last input message taken from the queue
SHORT GetAsyncKeyState(int vk);  // now
// Needs room for 256 bytes, one for each virtual key. Here the down bit is 0x80 and the toggle bit
// 0x01 of each byte.
BOOL GetKeyboardState(BYTE* state256);
BOOL SetKeyboardState(const BYTE* state256);
// The low byte is the key and the high byte the shift state (1 Shift, 2 Ctrl, 4 Alt), so 'A' gives
// 0x0141 on a US layout. Both bytes are -1 when no key makes the character.
SHORT VkKeyScan(char ch);
// The character a key makes with the given key state (US layout): 1 with one character, else 0.
int ToAscii(UINT vk, UINT scan, const BYTE* keyState, WORD* out, UINT flags);
UINT MapVirtualKey(UINT code, UINT mapType);

// Mouse messages go to hwnd until ReleaseCapture or until another window takes the capture. The
// loser gets WM_CAPTURECHANGED, so a drag should be ended there too and not just on button-up.
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
// Returns nonzero if the window was disabled before the call, not as a sign of success.
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
// A null rectangle sets the pointer free again. The limit belongs to the whole screen, so whoever
// sets it must lift it.
BOOL ClipCursor(const TRect* r);
BOOL GetClipCursor(TRect* r);
BOOL GetCursorPos(TPoint* p);
BOOL SetCursorPos(int x, int y);
UINT GetDoubleClickTime();
BOOL SetDoubleClickTime(UINT ms);
// Letter tests of the Windows-1252 code page (accented letters included).
BOOL IsCharAlphaA(char ch);
BOOL IsCharAlphaNumericA(char ch);
BOOL MessageBeep(UINT type);
// Hears every MessageBeep with its type (tests count refused keys by it);
// nullptr removes it. Returns the hook installed before.
using TMessageBeepHook = std::function<void(UINT type)>;
// Keep the returned hook and install it again when done, so that a nested user does not cut off
// the outer one.
TMessageBeepHook SetMessageBeepHook(TMessageBeepHook hook);
// Runs its own message loop until the button is released or the pointer leaves the drag area
// around pt. After a false result the button-up has already been consumed and will not reach the
// window.
BOOL DragDetect(HWND hwnd, TPoint pt);

inline constexpr DWORD TME_HOVER = 0x00000001;
inline constexpr DWORD TME_LEAVE = 0x00000002;
inline constexpr DWORD TME_NONCLIENT = 0x00000010;
inline constexpr DWORD TME_QUERY = 0x40000000;
inline constexpr DWORD TME_CANCEL = 0x80000000;
// Stands for the system's hover time in dwHoverTime; it is a marker, not a length in milliseconds.
inline constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFF;
// A request is good for one notice: after WM_MOUSELEAVE or WM_MOUSEHOVER it has lapsed and must be
// made again, usually at the next mouse move.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme);

// Synthetic input, as from the devices. Tests drive the headless backend with
// these; the Qt backend feeds its window events through them as well.
inline constexpr DWORD MOUSEEVENTF_MOVE = 0x0001;
inline constexpr DWORD MOUSEEVENTF_LEFTDOWN = 0x0002;
inline constexpr DWORD MOUSEEVENTF_LEFTUP = 0x0004;
inline constexpr DWORD MOUSEEVENTF_RIGHTDOWN = 0x0008;
inline constexpr DWORD MOUSEEVENTF_RIGHTUP = 0x0010;
inline constexpr DWORD MOUSEEVENTF_MIDDLEDOWN = 0x0020;
inline constexpr DWORD MOUSEEVENTF_MIDDLEUP = 0x0040;
inline constexpr DWORD MOUSEEVENTF_WHEEL = 0x0800;
inline constexpr DWORD MOUSEEVENTF_ABSOLUTE = 0x8000;  // dx, dy from 0 to 65535 across the screen
inline constexpr DWORD KEYEVENTF_EXTENDEDKEY = 0x0001;
inline constexpr DWORD KEYEVENTF_KEYUP = 0x0002;
// Without MOUSEEVENTF_ABSOLUTE, dx and dy are distances from the present position. A click takes a
// down and an up flag; a down alone leaves the button held. For the wheel, data is the turn, 120
// to a notch.
void mouse_event(DWORD flags, int dx, int dy, DWORD data, ULONG_PTR extra);
// Flags without KEYEVENTF_KEYUP is a press, so each press needs a second call to let the key go;
// otherwise the key state stays down for what follows.
void keybd_event(BYTE vk, BYTE scan, DWORD flags, ULONG_PTR extra);
// A key press with the character it types (0: from the key code, US layout).
void SimulateKey(BYTE vk, bool down, char ch = 0);
// Moves the pointer to a screen point and clicks (press and release) there.
void SimulateClick(int screenX, int screenY, int button = 0);

// ---- Message boxes: flags and answers ----
inline constexpr UINT MB_OK = 0x00000000;
// The button sets are numbers in the low four bits, not flags: MB_YESNOCANCEL (3) would equal 1 |
// 2. Pick them out with MB_TYPEMASK. MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 is 0x0124, which
// the three masks split into 0x0004, 0x0020 and 0x0100.
inline constexpr UINT MB_OKCANCEL = 0x00000001;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
inline constexpr UINT MB_YESNOCANCEL = 0x00000003;
inline constexpr UINT MB_YESNO = 0x00000004;
inline constexpr UINT MB_RETRYCANCEL = 0x00000005;
inline constexpr UINT MB_TYPEMASK = 0x0000000F;
inline constexpr UINT MB_ICONHAND = 0x00000010;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x00000020;
// Has the bits of both MB_ICONHAND and MB_ICONQUESTION, so icons must be compared after masking
// with MB_ICONMASK.
inline constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONASTERISK = 0x00000040;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr UINT MB_ICONMASK = 0x000000F0;
inline constexpr UINT MB_DEFBUTTON1 = 0x00000000;
inline constexpr UINT MB_DEFBUTTON2 = 0x00000100;
inline constexpr UINT MB_DEFBUTTON3 = 0x00000200;
inline constexpr UINT MB_DEFMASK = 0x00000F00;
inline constexpr UINT MB_APPLMODAL = 0x00000000;
inline constexpr UINT MB_SYSTEMMODAL = 0x00001000;
inline constexpr UINT MB_TASKMODAL = 0x00002000;
inline constexpr UINT MB_SETFOREGROUND = 0x00010000;
inline constexpr UINT MB_TOPMOST = 0x00040000;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// ---- Notification records of WM_NOTIFY, WM_DRAWITEM, WM_MEASUREITEM ----
struct NMHDR {
  // This header is the start of every larger notification record below, directly or through
  // NMCUSTOMDRAW. WM_NOTIFY passes a pointer to it, and the receiver casts to the larger record
  // after looking at code, so it has to stay the first member.
  HWND hwndFrom = nullptr;
  UINT_PTR idFrom = 0;
  UINT code = 0;
};
using TNMHdr = NMHDR;
// Notification codes every common control sends through WM_NOTIFY.
inline constexpr UINT NM_FIRST = 0;
// The codes are negative numbers held in a UINT, so NM_CLICK is 0xFFFFFFFE. Compare them as UINT;
// widening one to a larger signed type gives a big positive number instead of -2.
inline constexpr UINT NM_OUTOFMEMORY = UINT(-1);
inline constexpr UINT NM_CLICK = UINT(-2);
inline constexpr UINT NM_DBLCLK = UINT(-3);
inline constexpr UINT NM_RETURN = UINT(-4);
inline constexpr UINT NM_RCLICK = UINT(-5);
inline constexpr UINT NM_RDBLCLK = UINT(-6);
inline constexpr UINT NM_SETFOCUS = UINT(-7);
inline constexpr UINT NM_KILLFOCUS = UINT(-8);
inline constexpr UINT NM_CUSTOMDRAW = UINT(-12);
inline constexpr UINT NM_HOVER = UINT(-13);
// Custom draw: stages asked about, item states, and the answers.
inline constexpr DWORD CDDS_PREPAINT = 0x00000001;
// The four stages are numbers, not bits (3 is not 1 and 2 together), so compare the whole stage
// with `==`. CDDS_ITEM and CDDS_SUBITEM are real flags added to it: a subitem before painting is
// CDDS_ITEMPREPAINT | CDDS_SUBITEM, 0x00030001.
inline constexpr DWORD CDDS_POSTPAINT = 0x00000002;
inline constexpr DWORD CDDS_PREERASE = 0x00000003;
inline constexpr DWORD CDDS_POSTERASE = 0x00000004;
inline constexpr DWORD CDDS_ITEM = 0x00010000;
inline constexpr DWORD CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT;
inline constexpr DWORD CDDS_ITEMPOSTPAINT = CDDS_ITEM | CDDS_POSTPAINT;
inline constexpr DWORD CDDS_ITEMPREERASE = CDDS_ITEM | CDDS_PREERASE;
inline constexpr DWORD CDDS_ITEMPOSTERASE = CDDS_ITEM | CDDS_POSTERASE;
inline constexpr DWORD CDDS_SUBITEM = 0x00020000;
inline constexpr UINT CDIS_SELECTED = 0x0001;
inline constexpr UINT CDIS_GRAYED = 0x0002;
inline constexpr UINT CDIS_DISABLED = 0x0004;
inline constexpr UINT CDIS_CHECKED = 0x0008;
inline constexpr UINT CDIS_FOCUS = 0x0010;
inline constexpr UINT CDIS_DEFAULT = 0x0020;
inline constexpr UINT CDIS_HOT = 0x0040;
inline constexpr UINT CDIS_MARKED = 0x0080;
inline constexpr UINT CDIS_INDETERMINATE = 0x0100;
inline constexpr LRESULT CDRF_DODEFAULT = 0x00000000;
// The handler must return this after selecting another font into hdc, so that the control measures
// and draws with the new font.
inline constexpr LRESULT CDRF_NEWFONT = 0x00000002;
inline constexpr LRESULT CDRF_SKIPDEFAULT = 0x00000004;
inline constexpr LRESULT CDRF_NOTIFYPOSTPAINT = 0x00000010;
// Item notices come only if this is the answer to CDDS_PREPAINT. The same bit is
// CDRF_NOTIFYSUBITEMDRAW, which asks for subitems when it answers CDDS_ITEMPREPAINT.
inline constexpr LRESULT CDRF_NOTIFYITEMDRAW = 0x00000020;
inline constexpr LRESULT CDRF_NOTIFYSUBITEMDRAW = 0x00000020;
inline constexpr LRESULT CDRF_NOTIFYPOSTERASE = 0x00000040;
struct NMCUSTOMDRAW {
  NMHDR hdr;
  DWORD dwDrawStage = 0;
  HDC hdc = nullptr;
  TRect rc;
  DWORD_PTR dwItemSpec = 0;
  UINT uItemState = 0;
  LPARAM lItemlParam = 0;
};
using TNMCustomDraw = NMCUSTOMDRAW;
inline constexpr UINT ODT_MENU = 1;
inline constexpr UINT ODT_LISTBOX = 2;
inline constexpr UINT ODT_COMBOBOX = 3;
inline constexpr UINT ODT_BUTTON = 4;
inline constexpr UINT ODA_DRAWENTIRE = 0x0001;
inline constexpr UINT ODA_SELECT = 0x0002;
inline constexpr UINT ODA_FOCUS = 0x0004;
inline constexpr UINT ODS_SELECTED = 0x0001;
inline constexpr UINT ODS_GRAYED = 0x0002;
inline constexpr UINT ODS_DISABLED = 0x0004;
inline constexpr UINT ODS_CHECKED = 0x0008;
inline constexpr UINT ODS_FOCUS = 0x0010;
inline constexpr UINT ODS_DEFAULT = 0x0020;
inline constexpr UINT ODS_COMBOBOXEDIT = 0x1000;
struct DRAWITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  // Can be UINT(-1) for a list box or combo box with nothing to draw but the focus, so check it
  // before using it as an index.
  UINT itemID = 0;
  UINT itemAction = 0;
  UINT itemState = 0;
  HWND hwndItem = nullptr;
  // The control goes on using this device context, so an owner-draw handler has to restore the
  // objects it selected into it.
  HDC hDC = nullptr;
  TRect rcItem;
  ULONG_PTR itemData = 0;
};
using TDrawItemStruct = DRAWITEMSTRUCT;
// The receiver of WM_MEASUREITEM answers by writing itemWidth and itemHeight; the other fields
// tell it which item is asked about.
struct MEASUREITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemWidth = 0;
  UINT itemHeight = 0;
  ULONG_PTR itemData = 0;
};
using TMeasureItemStruct = MEASUREITEMSTRUCT;

// ---- List view (class WC_LISTVIEW) ----
// Registers the class once; the class library's list view does it before its window.
void RegisterListViewClass();
// RegisterListViewClass must have run before a window is created with this class name.
inline constexpr LPCSTR WC_LISTVIEW = "SysListView32";
inline constexpr DWORD LVS_ICON = 0x0000;
inline constexpr DWORD LVS_REPORT = 0x0001;
inline constexpr DWORD LVS_SMALLICON = 0x0002;
inline constexpr DWORD LVS_LIST = 0x0003;
// The four views are numbers in two bits, and LVS_LIST equals LVS_REPORT | LVS_SMALLICON. Compare
// `style & LVS_TYPEMASK` with the view; LVS_ICON is 0 and cannot be found otherwise.
inline constexpr DWORD LVS_TYPEMASK = 0x0003;
inline constexpr DWORD LVS_SINGLESEL = 0x0004;
inline constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
inline constexpr DWORD LVS_SORTASCENDING = 0x0010;
inline constexpr DWORD LVS_SORTDESCENDING = 0x0020;
inline constexpr DWORD LVS_SHAREIMAGELISTS = 0x0040;
inline constexpr DWORD LVS_NOLABELWRAP = 0x0080;
inline constexpr DWORD LVS_AUTOARRANGE = 0x0100;
inline constexpr DWORD LVS_EDITLABELS = 0x0200;
inline constexpr DWORD LVS_OWNERDRAWFIXED = 0x0400;
inline constexpr DWORD LVS_ALIGNTOP = 0x0000;
inline constexpr DWORD LVS_ALIGNLEFT = 0x0800;
// The list keeps no items of its own: the owner gives the number with LVM_SETITEMCOUNT and
// supplies the contents through LVN_GETDISPINFO.
inline constexpr DWORD LVS_OWNERDATA = 0x1000;
inline constexpr DWORD LVS_NOSCROLL = 0x2000;
inline constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
inline constexpr DWORD LVS_NOSORTHEADER = 0x8000;
// Set these with LVM_SETEXTENDEDLISTVIEWSTYLE, not through the exStyle of CreateWindowEx, where
// the same bits have other meanings: 0x0020 is LVS_EX_FULLROWSELECT here and WS_EX_TRANSPARENT
// there.
inline constexpr DWORD LVS_EX_GRIDLINES = 0x0001;
inline constexpr DWORD LVS_EX_SUBITEMIMAGES = 0x0002;
inline constexpr DWORD LVS_EX_CHECKBOXES = 0x0004;
inline constexpr DWORD LVS_EX_TRACKSELECT = 0x0008;
inline constexpr DWORD LVS_EX_HEADERDRAGDROP = 0x0010;
inline constexpr DWORD LVS_EX_FULLROWSELECT = 0x0020;
inline constexpr DWORD LVS_EX_ONECLICKACTIVATE = 0x0040;
inline constexpr DWORD LVS_EX_TWOCLICKACTIVATE = 0x0080;
inline constexpr DWORD LVS_EX_FLATSB = 0x0100;
inline constexpr DWORD LVS_EX_REGIONAL = 0x0200;
inline constexpr DWORD LVS_EX_INFOTIP = 0x0400;
inline constexpr DWORD LVS_EX_UNDERLINEHOT = 0x0800;
inline constexpr DWORD LVS_EX_UNDERLINECOLD = 0x1000;
// Our list view draws its column header itself, so the header's full-drag style
// (columns redrawn while a divider is dragged) is one of its extended styles.
inline constexpr DWORD LVS_EX_HEADERFULLDRAG = 0x20000000;

// The offsets follow the platform's numbering, which is why there are gaps, such as from 31 to 34.
// Do not renumber them or use a gap for a message of your own.
inline constexpr UINT LVM_FIRST = 0x1000;
inline constexpr UINT LVM_GETBKCOLOR = LVM_FIRST + 0;
inline constexpr UINT LVM_SETBKCOLOR = LVM_FIRST + 1;
inline constexpr UINT LVM_GETIMAGELIST = LVM_FIRST + 2;
inline constexpr UINT LVM_SETIMAGELIST = LVM_FIRST + 3;
inline constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
inline constexpr UINT LVM_GETITEM = LVM_FIRST + 5;
inline constexpr UINT LVM_SETITEM = LVM_FIRST + 6;
inline constexpr UINT LVM_INSERTITEM = LVM_FIRST + 7;
inline constexpr UINT LVM_DELETEITEM = LVM_FIRST + 8;
inline constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
inline constexpr UINT LVM_GETCALLBACKMASK = LVM_FIRST + 10;
inline constexpr UINT LVM_SETCALLBACKMASK = LVM_FIRST + 11;
// The search begins after the item in wParam, so start with -1 and feed each result back in. It
// ends with -1. With LVNI_SELECTED this visits the selected items.
inline constexpr UINT LVM_GETNEXTITEM = LVM_FIRST + 12;
inline constexpr UINT LVM_FINDITEM = LVM_FIRST + 13;
inline constexpr UINT LVM_GETITEMRECT = LVM_FIRST + 14;
inline constexpr UINT LVM_SETITEMPOSITION = LVM_FIRST + 15;
inline constexpr UINT LVM_GETITEMPOSITION = LVM_FIRST + 16;
inline constexpr UINT LVM_GETSTRINGWIDTH = LVM_FIRST + 17;
inline constexpr UINT LVM_HITTEST = LVM_FIRST + 18;
inline constexpr UINT LVM_ENSUREVISIBLE = LVM_FIRST + 19;
inline constexpr UINT LVM_SCROLL = LVM_FIRST + 20;
inline constexpr UINT LVM_REDRAWITEMS = LVM_FIRST + 21;
inline constexpr UINT LVM_ARRANGE = LVM_FIRST + 22;
inline constexpr UINT LVM_EDITLABEL = LVM_FIRST + 23;
inline constexpr UINT LVM_GETEDITCONTROL = LVM_FIRST + 24;
inline constexpr UINT LVM_GETCOLUMN = LVM_FIRST + 25;
inline constexpr UINT LVM_SETCOLUMN = LVM_FIRST + 26;
inline constexpr UINT LVM_INSERTCOLUMN = LVM_FIRST + 27;
inline constexpr UINT LVM_DELETECOLUMN = LVM_FIRST + 28;
inline constexpr UINT LVM_GETCOLUMNWIDTH = LVM_FIRST + 29;
inline constexpr UINT LVM_SETCOLUMNWIDTH = LVM_FIRST + 30;
inline constexpr UINT LVM_GETHEADER = LVM_FIRST + 31;
inline constexpr UINT LVM_GETVIEWRECT = LVM_FIRST + 34;
inline constexpr UINT LVM_GETTEXTCOLOR = LVM_FIRST + 35;
inline constexpr UINT LVM_SETTEXTCOLOR = LVM_FIRST + 36;
inline constexpr UINT LVM_GETTEXTBKCOLOR = LVM_FIRST + 37;
inline constexpr UINT LVM_SETTEXTBKCOLOR = LVM_FIRST + 38;
inline constexpr UINT LVM_GETTOPINDEX = LVM_FIRST + 39;
inline constexpr UINT LVM_GETCOUNTPERPAGE = LVM_FIRST + 40;
inline constexpr UINT LVM_GETORIGIN = LVM_FIRST + 41;
inline constexpr UINT LVM_UPDATE = LVM_FIRST + 42;
// Only the bits in stateMask are changed, to their values in state. To deselect, pass
// LVIS_SELECTED in the mask and 0 in state. An item number of -1 applies the change to all items.
inline constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;
inline constexpr UINT LVM_GETITEMSTATE = LVM_FIRST + 44;
inline constexpr UINT LVM_GETITEMTEXT = LVM_FIRST + 45;
inline constexpr UINT LVM_SETITEMTEXT = LVM_FIRST + 46;
inline constexpr UINT LVM_SETITEMCOUNT = LVM_FIRST + 47;
// The PFNLVCOMPARE callback gets the lParam values of two items, not their indexes, so items need
// distinct, meaningful lParam values before sorting.
inline constexpr UINT LVM_SORTITEMS = LVM_FIRST + 48;
inline constexpr UINT LVM_GETSELECTEDCOUNT = LVM_FIRST + 50;
inline constexpr UINT LVM_GETITEMSPACING = LVM_FIRST + 51;
// wParam is a mask of the styles to change and lParam their new values; a mask of 0 replaces the
// whole set.
inline constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54;
inline constexpr UINT LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55;
inline constexpr UINT LVM_GETSUBITEMRECT = LVM_FIRST + 56;
inline constexpr UINT LVM_SUBITEMHITTEST = LVM_FIRST + 57;
inline constexpr UINT LVM_SETHOTITEM = LVM_FIRST + 60;
inline constexpr UINT LVM_GETHOTITEM = LVM_FIRST + 61;
inline constexpr UINT LVM_GETSELECTIONMARK = LVM_FIRST + 66;
inline constexpr UINT LVM_SETSELECTIONMARK = LVM_FIRST + 67;

inline constexpr WPARAM LVSIL_NORMAL = 0;
inline constexpr WPARAM LVSIL_SMALL = 1;
inline constexpr WPARAM LVSIL_STATE = 2;
inline constexpr UINT LVIF_TEXT = 0x0001;
inline constexpr UINT LVIF_IMAGE = 0x0002;
inline constexpr UINT LVIF_PARAM = 0x0004;
inline constexpr UINT LVIF_STATE = 0x0008;
inline constexpr UINT LVIF_INDENT = 0x0010;
// Added to the mask by a handler of LVN_GETDISPINFO to make the list store the answer, so that it
// need not ask again for that item.
inline constexpr UINT LVIF_DI_SETITEM = 0x1000;
inline constexpr UINT LVIS_FOCUSED = 0x0001;
inline constexpr UINT LVIS_SELECTED = 0x0002;
inline constexpr UINT LVIS_CUT = 0x0004;
inline constexpr UINT LVIS_DROPHILITED = 0x0008;
inline constexpr UINT LVIS_OVERLAYMASK = 0x0F00;
inline constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;
// Puts an image index into the four bits of LVIS_STATEIMAGEMASK: 2 becomes 0x2000. Indexes count
// from 1, with 0 for no state image. 15 is the largest that fits; 16 gives 0x10000, outside the
// mask.
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT i) { return i << 12; }
inline constexpr int I_IMAGECALLBACK = -1;
// A marker that makes the list ask for the text with LVN_GETDISPINFO. Compare a pszText pointer
// with it before reading, because it does not point to any text.
inline const LPSTR LPSTR_TEXTCALLBACK = reinterpret_cast<LPSTR>(-1);
// The low LVNI_* bits match the LVIS_* states they look for; the bits from 0x0100 up choose a
// direction instead.
inline constexpr UINT LVNI_ALL = 0x0000;
inline constexpr UINT LVNI_FOCUSED = 0x0001;
inline constexpr UINT LVNI_SELECTED = 0x0002;
inline constexpr UINT LVNI_CUT = 0x0004;
inline constexpr UINT LVNI_DROPHILITED = 0x0008;
inline constexpr UINT LVNI_ABOVE = 0x0100;
inline constexpr UINT LVNI_BELOW = 0x0200;
inline constexpr UINT LVNI_TOLEFT = 0x0400;
inline constexpr UINT LVNI_TORIGHT = 0x0800;
// For LVM_GETITEMRECT the wanted part goes into the left field of the rectangle before the call,
// and the answer then overwrites it.
inline constexpr int LVIR_BOUNDS = 0;
inline constexpr int LVIR_ICON = 1;
inline constexpr int LVIR_LABEL = 2;
inline constexpr int LVIR_SELECTBOUNDS = 3;
inline constexpr UINT LVHT_NOWHERE = 0x0001;
inline constexpr UINT LVHT_ONITEMICON = 0x0002;
inline constexpr UINT LVHT_ONITEMLABEL = 0x0004;
inline constexpr UINT LVHT_ONITEMSTATEICON = 0x0008;
inline constexpr UINT LVHT_ONITEM = LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON;
// The same bit as LVHT_ONITEMSTATEICON, which is part of LVHT_ONITEM (0x000E). A point above the
// list therefore also passes a test for LVHT_ONITEM, so check that iItem is not -1 as well.
inline constexpr UINT LVHT_ABOVE = 0x0008;
inline constexpr UINT LVHT_BELOW = 0x0010;
inline constexpr UINT LVHT_TORIGHT = 0x0020;
inline constexpr UINT LVHT_TOLEFT = 0x0040;
inline constexpr UINT LVCF_FMT = 0x0001;
inline constexpr UINT LVCF_WIDTH = 0x0002;
inline constexpr UINT LVCF_TEXT = 0x0004;
inline constexpr UINT LVCF_SUBITEM = 0x0008;
inline constexpr UINT LVCF_IMAGE = 0x0010;
inline constexpr UINT LVCF_ORDER = 0x0020;
inline constexpr int LVCFMT_LEFT = 0x0000;
inline constexpr int LVCFMT_RIGHT = 0x0001;
inline constexpr int LVCFMT_CENTER = 0x0002;
inline constexpr int LVCFMT_JUSTIFYMASK = 0x0003;
inline constexpr int LVSCW_AUTOSIZE = -1;
inline constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;
inline constexpr UINT LVFI_PARAM = 0x0001;
inline constexpr UINT LVFI_STRING = 0x0002;
inline constexpr UINT LVFI_PARTIAL = 0x0008;
inline constexpr UINT LVFI_WRAP = 0x0020;
inline constexpr UINT LVFI_NEARESTXY = 0x0040;
inline constexpr UINT LVA_DEFAULT = 0x0000;

// Unsigned wrap-around is well defined, so this is 0xFFFFFF9C, or -100 as a signed number. The
// list view's codes count down from it: LVN_COLUMNCLICK is -108. They stay clear of the NM_*
// codes, which end at -13 here.
inline constexpr UINT LVN_FIRST = 0u - 100u;
// Sent before the change, and a true answer prevents it. LVN_ITEMCHANGED comes afterwards and its
// answer has no effect.
inline constexpr UINT LVN_ITEMCHANGING = LVN_FIRST - 0;
inline constexpr UINT LVN_ITEMCHANGED = LVN_FIRST - 1;
inline constexpr UINT LVN_INSERTITEM = LVN_FIRST - 2;
inline constexpr UINT LVN_DELETEITEM = LVN_FIRST - 3;
inline constexpr UINT LVN_DELETEALLITEMS = LVN_FIRST - 4;
inline constexpr UINT LVN_BEGINLABELEDIT = LVN_FIRST - 5;
// The text pointer in the record is null when the user cancelled. Otherwise a true answer accepts
// the new text and false keeps the old one.
inline constexpr UINT LVN_ENDLABELEDIT = LVN_FIRST - 6;
inline constexpr UINT LVN_COLUMNCLICK = LVN_FIRST - 8;
inline constexpr UINT LVN_BEGINDRAG = LVN_FIRST - 9;
inline constexpr UINT LVN_BEGINRDRAG = LVN_FIRST - 11;
inline constexpr UINT LVN_ITEMACTIVATE = LVN_FIRST - 14;
inline constexpr UINT LVN_HOTTRACK = LVN_FIRST - 21;
inline constexpr UINT LVN_GETDISPINFO = LVN_FIRST - 50;
inline constexpr UINT LVN_SETDISPINFO = LVN_FIRST - 51;
inline constexpr UINT LVN_KEYDOWN = LVN_FIRST - 55;

struct LVITEM {
  // Tells which of the other fields count, both when setting and when asking. A field filled in
  // without its LVIF_* bit is ignored.
  UINT mask = 0;
  int iItem = 0;
  int iSubItem = 0;
  UINT state = 0;
  UINT stateMask = 0;
  LPSTR pszText = nullptr;
  // The size of the pszText buffer, closing zero included, when text is fetched. It is not used
  // when text is set, where the closing zero marks the end.
  int cchTextMax = 0;
  int iImage = 0;
  LPARAM lParam = 0;
  int iIndent = 0;
};
using TLVItem = LVITEM;
struct LVCOLUMN {
  UINT mask = 0;
  int fmt = 0;
  int cx = 0;
  LPSTR pszText = nullptr;
  int cchTextMax = 0;
  int iSubItem = 0;
  int iImage = 0;
  int iOrder = 0;
};
using TLVColumn = LVCOLUMN;
struct LVHITTESTINFO {
  TPoint pt;
  UINT flags = 0;
  // The answer, together with flags and iSubItem; the caller supplies pt in client coordinates. -1
  // means that no item is there.
  int iItem = -1;
  int iSubItem = 0;
};
using TLVHitTestInfo = LVHITTESTINFO;
struct LVFINDINFO {
  UINT flags = 0;
  LPCSTR psz = nullptr;
  LPARAM lParam = 0;
  TPoint pt;
  UINT vkDirection = 0;
};
using TLVFindInfo = LVFINDINFO;
// LVN_ITEMCHANGING/LVN_ITEMCHANGED, LVN_DELETEITEM, LVN_COLUMNCLICK, LVN_BEGINDRAG.
struct NMLISTVIEW {
  NMHDR hdr;
  int iItem = -1;
  int iSubItem = 0;
  // To see a newly selected item, check uChanged for LVIF_STATE and then `uNewState & ~uOldState &
  // LVIS_SELECTED`. Going from focused (1) to focused and selected (3) leaves 2, so it fires;
  // moving the focus off a selected item does not.
  UINT uNewState = 0;
  UINT uOldState = 0;
  UINT uChanged = 0;
  TPoint ptAction;
  LPARAM lParam = 0;
};
using TNMListView = NMLISTVIEW;
// NM_CLICK, NM_DBLCLK, NM_RCLICK and LVN_ITEMACTIVATE of a list view.
struct NMITEMACTIVATE {
  // The members up to lParam match NMLISTVIEW in type and order, and uKeyFlags is added at the
  // end. Keep the two in step.
  NMHDR hdr;
  int iItem = -1;
  int iSubItem = 0;
  UINT uNewState = 0;
  UINT uOldState = 0;
  UINT uChanged = 0;
  TPoint ptAction;
  LPARAM lParam = 0;
  UINT uKeyFlags = 0;
};
// LVN_GETDISPINFO, LVN_BEGINLABELEDIT, LVN_ENDLABELEDIT.
struct NMLVDISPINFO {
  NMHDR hdr;
  // For LVN_GETDISPINFO item.mask says what is wanted. Text is either copied into pszText, within
  // cchTextMax, or pszText is pointed at a string that stays alive after the handler returns.
  LVITEM item;
};
using TLVDispInfo = NMLVDISPINFO;
struct NMLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey = 0;
  UINT flags = 0;
};
struct NMLVCUSTOMDRAW {
  NMCUSTOMDRAW nmcd;
  // The handler sets the two colours at the item or subitem stage before painting, and the list
  // draws with them. iSubItem has a meaning only when the stage includes CDDS_SUBITEM.
  COLORREF clrText = 0;
  COLORREF clrTextBk = 0;
  int iSubItem = 0;
};
using TNMLVCustomDraw = NMLVCUSTOMDRAW;
using PFNLVCOMPARE = int (*)(LPARAM item1, LPARAM item2, LPARAM sortParam);

// ---- Hooks ----
inline constexpr int WH_MSGFILTER = -1;
inline constexpr int WH_KEYBOARD = 2;
inline constexpr int WH_GETMESSAGE = 3;
inline constexpr int WH_CALLWNDPROC = 4;
inline constexpr int WH_CBT = 5;
inline constexpr int WH_MOUSE = 7;
inline constexpr int HC_ACTION = 0;
// The message was just looked at with PM_NOREMOVE and stays in the queue, so the hook will see it
// again. A hook that counts or acts should do so for HC_ACTION.
inline constexpr int HC_NOREMOVE = 3;

HHOOK SetWindowsHookEx(int kind, HOOKPROC proc, HINSTANCE mod, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
// A hook procedure that gets a negative code must pass it on here without acting and return the
// result. Leaving out the call in other cases cuts off the hooks installed earlier.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wp, LPARAM lp);

// ---- Timers and time ----
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
// Takes the same window and id as SetTimer. A WM_TIMER already in the queue is not withdrawn, so a
// handler must cope with one arriving late.
BOOL KillTimer(HWND hwnd, UINT_PTR id);
DWORD GetTickCount();
void Sleep(DWORD ms);

// The clock behind timers, message times and GetTickCount. A manual clock only
// moves when told to, so tests run timers without waiting.
void SetManualClock(bool manual, DWORD startTicks = 1000);
bool IsManualClock();
// A 100 ms timer gets a single message from an advance of 350, and that message still has to be
// dispatched. RunMessagesFor(350) instead lets it fire at 100, 200 and 300.
void AdvanceClock(DWORD ms);  // moves the clock; due timers post one WM_TIMER each
// Runs the thread's messages for ms of clock time: every due timer fires at its
// time and everything pending is dispatched at each step.
void RunMessagesFor(DWORD ms);
// Dispatches every message pending now (posted, input, paint, due timers).
void ProcessPendingMessages();

// ---- Caret ----
BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height);
// There is one caret for the whole message queue, so a window creates it on WM_SETFOCUS and
// destroys it on WM_KILLFOCUS rather than keeping it for its lifetime.
BOOL DestroyCaret();
// A new caret is hidden until this is called. Hiding adds up: after two calls of HideCaret it
// takes two of ShowCaret to see it again.
BOOL ShowCaret(HWND hwnd);
BOOL HideCaret(HWND hwnd);
BOOL SetCaretPos(int x, int y);
BOOL GetCaretPos(TPoint* p);
UINT GetCaretBlinkTime();
BOOL SetCaretBlinkTime(UINT ms);
// The caret's rectangle in client coordinates of its window while it shows, else empty.
TRect GetVisibleCaretRect(HWND* owner);

// ---- Cursors ----
inline LPCSTR MAKEINTRESOURCE(int id) { return reinterpret_cast<LPCSTR>(std::uintptr_t(WORD(id))); }
// Recognises a number packed by MAKEINTRESOURCE: 32512 >> 16 is 0, while real strings lie at
// higher addresses. Test this before treating a resource name as text, since such a pointer must
// not be read.
inline bool IS_INTRESOURCE(LPCSTR p) { return (std::uintptr_t(p) >> 16) == 0; }
inline LPCSTR const IDC_ARROW = MAKEINTRESOURCE(32512);
inline LPCSTR const IDC_IBEAM = MAKEINTRESOURCE(32513);
inline LPCSTR const IDC_WAIT = MAKEINTRESOURCE(32514);
inline LPCSTR const IDC_CROSS = MAKEINTRESOURCE(32515);
inline LPCSTR const IDC_UPARROW = MAKEINTRESOURCE(32516);
inline LPCSTR const IDC_SIZE = MAKEINTRESOURCE(32640);
inline LPCSTR const IDC_ICON = MAKEINTRESOURCE(32641);
inline LPCSTR const IDC_SIZENWSE = MAKEINTRESOURCE(32642);
inline LPCSTR const IDC_SIZENESW = MAKEINTRESOURCE(32643);
inline LPCSTR const IDC_SIZEWE = MAKEINTRESOURCE(32644);
inline LPCSTR const IDC_SIZENS = MAKEINTRESOURCE(32645);
inline LPCSTR const IDC_SIZEALL = MAKEINTRESOURCE(32646);
inline LPCSTR const IDC_NO = MAKEINTRESOURCE(32648);
inline LPCSTR const IDC_HAND = MAKEINTRESOURCE(32649);
inline LPCSTR const IDC_APPSTARTING = MAKEINTRESOURCE(32650);
inline LPCSTR const IDC_HELP = MAKEINTRESOURCE(32651);

// Standard cursors by IDC_* number; others by name (or number) from the
// cursors added with RegisterNamedCursor, else from the cursor files of the
// program's resources (resources/NAME.cur: hot spot, AND and XOR masks,
// monochrome or colour; the 32 x 32 image when there are several), loaded
// once and never destroyed. nullptr when there is none.
HCURSOR LoadCursor(HINSTANCE inst, LPCSTR name);
// The class library names the program's module HInstance, a number.
inline HCURSOR LoadCursor(NativeUInt, LPCSTR name) { return LoadCursor(HINSTANCE(nullptr), name); }
// A cursor (or icon) file read as LoadCursor reads a resource; the caller
// destroys it.
HCURSOR LoadCursorFromFile(LPCSTR fileName);
// A monochrome cursor: AND and XOR masks, one bit a pixel, rows padded to 16 bits.
HCURSOR CreateCursor(HINSTANCE inst, int xHot, int yHot, int width, int height, const void* andBits,
                     const void* xorBits);
// A cursor from a colour bitmap and its monochrome mask (the mask's white is transparent).
HCURSOR CreateCursorFromBitmap(HBITMAP color, HBITMAP mask, int xHot, int yHot);
BOOL DestroyCursor(HCURSOR cursor);
// Returns the previous cursor for restoring it later. The change lasts until the next
// WM_SETCURSOR, normally at the next mouse move, so a lasting cursor is set in answer to that
// message.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// Keeps a count rather than a flag and returns the new count; the pointer shows while it is 0 or
// more. Each hiding call therefore needs one showing call to match.
int ShowCursor(BOOL show);
// LoadCursor looks here before the cursor files, so a registered name takes the place of a
// resource with the same name.
void RegisterNamedCursor(LPCSTR name, HCURSOR cursor);
// The cursor registry by number (the class library's cursor constants and its
// application cursors); unregistered numbers give the arrow.
void SetNumberedCursor(int number, HCURSOR cursor);
// Since an unknown number gives the arrow, the result cannot tell whether the number was
// registered.
HCURSOR GetNumberedCursor(int number);
// The standard cursor a cursor handle stands for (an IDC_* number), 0 for own cursors.
int GetStandardCursorId(HCURSOR cursor);

// ---- Icons ----
inline LPCSTR const IDI_APPLICATION = MAKEINTRESOURCE(32512);
// Icon and cursor numbers overlap: 32513 is IDI_HAND for LoadIcon and IDC_IBEAM for LoadCursor.
inline LPCSTR const IDI_HAND = MAKEINTRESOURCE(32513);
inline LPCSTR const IDI_QUESTION = MAKEINTRESOURCE(32514);
inline LPCSTR const IDI_EXCLAMATION = MAKEINTRESOURCE(32515);
inline LPCSTR const IDI_ASTERISK = MAKEINTRESOURCE(32516);
inline LPCSTR const IDI_WINLOGO = MAKEINTRESOURCE(32517);
inline LPCSTR const IDI_WARNING = IDI_EXCLAMATION;
inline LPCSTR const IDI_ERROR = IDI_HAND;
inline LPCSTR const IDI_INFORMATION = IDI_ASTERISK;
inline constexpr UINT DI_MASK = 0x0001;
inline constexpr UINT DI_IMAGE = 0x0002;
inline constexpr UINT DI_NORMAL = 0x0003;
struct ICONINFO {
  // False makes it a cursor, and then the hot spot fields count; for an icon they are ignored.
  BOOL fIcon = true;
  DWORD xHotspot = 0, yHotspot = 0;
  HBITMAP hbmMask = nullptr;   // white: transparent
  // Null for a monochrome image. hbmMask is then twice as high, with the AND mask in the upper
  // half and the XOR mask below it.
  HBITMAP hbmColor = nullptr;
};
// Standard icons are drawn as the platform's usual symbols; named ones must be registered.
HICON LoadIcon(HINSTANCE inst, LPCSTR name);
void RegisterNamedIcon(LPCSTR name, HICON icon);
HICON CreateIconIndirect(const ICONINFO* info);
BOOL DestroyIcon(HICON icon);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int w, int h, UINT step, HBRUSH flicker, UINT flags);
BOOL GetIconSize(HICON icon, TSize* size);
// Hot spot and new bitmaps of the pixels (32-bit) and of the mask (monochrome,
// white where transparent), which the caller deletes. False for the standard
// cursors, which have no pixels of ours.
BOOL GetIconInfo(HICON icon, ICONINFO* info);

// ---- System colours and metrics ----
inline constexpr int COLOR_SCROLLBAR = 0;
inline constexpr int COLOR_BACKGROUND = 1;
inline constexpr int COLOR_DESKTOP = 1;
inline constexpr int COLOR_ACTIVECAPTION = 2;
inline constexpr int COLOR_INACTIVECAPTION = 3;
inline constexpr int COLOR_MENU = 4;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_MENUTEXT = 7;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_CAPTIONTEXT = 9;
inline constexpr int COLOR_ACTIVEBORDER = 10;
inline constexpr int COLOR_INACTIVEBORDER = 11;
inline constexpr int COLOR_APPWORKSPACE = 12;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_3DFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_3DSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_3DHILIGHT = 20;
inline constexpr int COLOR_3DHIGHLIGHT = 20;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;
inline constexpr int COLOR_INFOTEXT = 23;
inline constexpr int COLOR_INFOBK = 24;
inline constexpr int COLOR_HOTLIGHT = 26;
inline constexpr int COLOR_GRADIENTACTIVECAPTION = 27;
inline constexpr int COLOR_GRADIENTINACTIVECAPTION = 28;
// The last valid index, not a count, so a loop over the colours runs up to and including it. Index
// 25 has no name here.
inline constexpr int COLOR_ENDCOLORS = 28;

COLORREF GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);  // stock brushes: never deleted
// indexes and colors are parallel arrays of count entries. The indexes are plain COLOR_* numbers,
// without the 1 that WNDCLASS adds.
BOOL SetSysColors(int count, const int* indexes, const COLORREF* colors);
// Puts the fixed classic palette back.
void ResetSysColors();

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CXFIXEDFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CYFIXEDFRAME = 8;
inline constexpr int SM_CYVTHUMB = 9;
inline constexpr int SM_CXHTHUMB = 10;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXCURSOR = 13;
inline constexpr int SM_CYCURSOR = 14;
inline constexpr int SM_CYMENU = 15;
inline constexpr int SM_CXFULLSCREEN = 16;
inline constexpr int SM_CYFULLSCREEN = 17;
inline constexpr int SM_CYKANJIWINDOW = 18;
inline constexpr int SM_MOUSEPRESENT = 19;
inline constexpr int SM_CYVSCROLL = 20;
inline constexpr int SM_CXHSCROLL = 21;
inline constexpr int SM_DEBUG = 22;
inline constexpr int SM_SWAPBUTTON = 23;
inline constexpr int SM_CXMIN = 28;
inline constexpr int SM_CYMIN = 29;
inline constexpr int SM_CXSIZE = 30;
inline constexpr int SM_CYSIZE = 31;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CXSIZEFRAME = 32;
inline constexpr int SM_CYFRAME = 33;
inline constexpr int SM_CYSIZEFRAME = 33;
inline constexpr int SM_CXMINTRACK = 34;
inline constexpr int SM_CYMINTRACK = 35;
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;
inline constexpr int SM_CXICONSPACING = 38;
inline constexpr int SM_CYICONSPACING = 39;
inline constexpr int SM_MENUDROPALIGNMENT = 40;
inline constexpr int SM_CMOUSEBUTTONS = 43;
inline constexpr int SM_CXEDGE = 45;
inline constexpr int SM_CYEDGE = 46;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;
inline constexpr int SM_CYSMCAPTION = 51;
inline constexpr int SM_CXSMSIZE = 52;
inline constexpr int SM_CYSMSIZE = 53;
inline constexpr int SM_CXMENUSIZE = 54;
inline constexpr int SM_CYMENUSIZE = 55;
inline constexpr int SM_CXMAXTRACK = 59;
inline constexpr int SM_CYMAXTRACK = 60;
inline constexpr int SM_CXMAXIMIZED = 61;
inline constexpr int SM_CYMAXIMIZED = 62;
inline constexpr int SM_CXDRAG = 68;
inline constexpr int SM_CYDRAG = 69;
inline constexpr int SM_CXMENUCHECK = 71;
inline constexpr int SM_CYMENUCHECK = 72;
inline constexpr int SM_MOUSEWHEELPRESENT = 75;
// Can be negative when a screen lies left of the main one, so the right edge is this plus
// SM_CXVIRTUALSCREEN, not the width alone.
inline constexpr int SM_XVIRTUALSCREEN = 76;
inline constexpr int SM_YVIRTUALSCREEN = 77;
inline constexpr int SM_CXVIRTUALSCREEN = 78;
inline constexpr int SM_CYVIRTUALSCREEN = 79;
inline constexpr int SM_CMONITORS = 80;

int GetSystemMetrics(int index);

inline constexpr UINT SPI_GETWORKAREA = 0x0030;
// Sets the work area to the TRect given (tests; nullptr: the desktop's own again).
inline constexpr UINT SPI_SETWORKAREA = 0x002F;
inline constexpr UINT SPI_GETNONCLIENTMETRICS = 0x0029;
inline constexpr UINT SPI_GETWHEELSCROLLLINES = 0x0068;
inline constexpr UINT SPI_GETDRAGFULLWINDOWS = 0x0026;
struct NONCLIENTMETRICS {
  UINT cbSize = sizeof(NONCLIENTMETRICS);
  int iBorderWidth = 1, iScrollWidth = 16, iScrollHeight = 16, iCaptionWidth = 18, iCaptionHeight = 18;
  LOGFONT lfCaptionFont;
  int iSmCaptionWidth = 12, iSmCaptionHeight = 15;
  LOGFONT lfSmCaptionFont;
  int iMenuWidth = 18, iMenuHeight = 18;
  LOGFONT lfMenuFont, lfStatusFont, lfMessageFont;
};
// WM_STYLECHANGING and WM_STYLECHANGED point to this, with GWL_STYLE or GWL_EXSTYLE in wParam. A
// handler of the first may edit styleNew before it is applied.
struct STYLESTRUCT {
  DWORD styleOld = 0;
  DWORD styleNew = 0;
};
// The action decides what pvParam points to: a TRect for the work area, a NONCLIENTMETRICS with
// cbSize set, a UINT for the wheel lines, a BOOL for full-window dragging. The void pointer hides
// a wrong type from the compiler.
BOOL SystemParametersInfo(UINT action, UINT uiParam, void* pvParam, UINT winIni);
// The screen minus the task bar, or what SPI_SETWORKAREA set.
TRect GetWorkArea();
// r moved, as little as it takes, into the work area (its left and top edges
// win when it is larger). Pop-ups, menus and hints are placed through it.
TRect FitIntoWorkArea(const TRect& r);

// Windows-style rounding of a * b / c: to nearest, halves away from zero; -1 for c = 0.
int MulDiv(int a, int b, int c);

// ---- Rectangles ----
BOOL SetRect(TRect* r, int l, int t, int rt, int b);
BOOL SetRectEmpty(TRect* r);
BOOL CopyRect(TRect* dst, const TRect* src);
BOOL IsRectEmpty(const TRect* r);
// The left and top edges belong to the rectangle, the right and bottom ones do not. In (0, 0, 10,
// 10) the point (9, 9) is inside and (10, 5) is outside, so neighbouring rectangles never both
// claim a point.
BOOL PtInRect(const TRect* r, TPoint p);
BOOL OffsetRect(TRect* r, int dx, int dy);
// Works on both sides: dx = 2 makes the rectangle 4 wider, and negative values shrink it.
BOOL InflateRect(TRect* r, int dx, int dy);
// False with an emptied dst when the two do not overlap; rectangles that merely touch at an edge
// do not.
BOOL IntersectRect(TRect* dst, const TRect* a, const TRect* b);
// An empty rectangle is left out of the union, so an accumulating rectangle can start empty
// without pulling in the point (0, 0).
BOOL UnionRect(TRect* dst, const TRect* a, const TRect* b);
// Cuts only when the rest is still a rectangle. (0, 0, 100, 100) minus (50, 0, 100, 100) gives (0,
// 0, 50, 100), but minus (50, 50, 100, 100) it stays whole, because the rest would be L-shaped.
BOOL SubtractRect(TRect* dst, const TRect* a, const TRect* b);
// Compares the four coordinates, so two empty rectangles at different places are not equal.
BOOL EqualRect(const TRect* a, const TRect* b);

// ---- The backend ----
// "qt" shows windows through Qt; "headless" keeps pixels in memory only. Chosen
// once, by VELTRANE_BACKEND, else headless when VELTRANE_HEADLESS is set or Qt
// runs offscreen, else qt.
String GetWindowBackendName();
// Saves the window's pixels (frame included) as PNG.
BOOL SaveWindowToPng(HWND hwnd, LPCSTR fileName);
// Saves what the screen shows: every visible top-level in z-order over the desktop.
BOOL SaveScreenToPng(LPCSTR fileName);
