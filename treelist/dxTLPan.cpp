// The panning mode of a middle press: a glyph window at the pointer and a
// nested message loop that scrolls the tree by lines towards the pointer.
#include "treelist/dxTL.h"

#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/Resources.h"
#include "platform/WinApi.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Runs one panning session from start to finish inside MouseScroll, which does not return until
// the mode is over. The state lives in a TPanRun on the stack: mouse moves taken by the loop feed
// Track, which sets Direction and Speed, and a timer calls Tick, which turns them into line scroll
// messages for the tree. A timer procedure gets no user data, so it finds the session through
// gPanRun.
constexpr UINT kPanInterval = 20;

struct TPanRun {
  HWND Tree = nullptr;
  bool HasHorz = false, HasVert = false;
  TPoint Origin{}, Last{};
  Integer W = 0, H = 0;
  // Direction is 0 at rest, then 1 left, 2 up, 3 right and 4 down; the cursor table and the tests
  // in Tick depend on this order.
  Integer Direction = 0, Speed = 0;
  bool Moved = false;
  Integer Ticks = 0;
  UINT_PTR Timer = 0;
  HWND Window = nullptr;

  void SetPanCursor() const {
    static constexpr TCursor kByDirection[] = {0, crdxTLLeftScroll, crdxTLUpScroll, crdxTLRightScroll,
                                               crdxTLDownScroll};
    TCursor c = kByDirection[Direction];
    if (Direction == 0) c = HasHorz && HasVert ? crdxTLFullScroll : HasHorz ? crdxTLHorScroll : crdxTLVerScroll;
    ::SetCursor(Screen->Cursors(c));
  }

  void Track(TPoint p) {
    TRect centre{Origin.X - W / 2, Origin.Y - H / 2, Origin.X - W / 2 + W, Origin.Y - H / 2 + H};
    // An axis without a scroll bar gets the full screen extent, so movement along it alone does
    // not leave the rest area.
    if (!HasHorz) centre.Left = 0, centre.Right = GetSystemMetrics(SM_CXSCREEN);
    if (!HasVert) centre.Top = 0, centre.Bottom = GetSystemMetrics(SM_CYSCREEN);
    if (p.X >= centre.Left && p.X < centre.Right && p.Y >= centre.Top && p.Y < centre.Bottom) {
      Direction = Speed = 0;
    } else {
      // Stays set when the pointer returns to the centre. MouseScroll uses it to tell a drag,
      // which ends on release, from a click, which keeps the mode on.
      Moved = true;
      const Integer dx = p.X - Origin.X, dy = p.Y - Origin.Y;
      Integer distance;
      if (!HasHorz || (HasVert && std::abs(dx) <= std::abs(dy))) {
        Direction = dy < 0 ? 2 : 4;
        distance = std::abs(dy);
      } else {
        Direction = dx < 0 ? 1 : 3;
        distance = std::abs(dx);
      }
      // The width serves both axes, so the glyph need not be square.
      Speed = std::min<Integer>((distance - W / 2) / 5 + 1, 12);
    }
    SetPanCursor();
  }

  void Tick() {
    ++Ticks;
    // Speed 12 scrolls on every tick, speed 1 on every twelfth. With W 32 and a distance of 40,
    // Track gives (40 - 16) / 5 + 1 = 5, so every eighth tick scrolls, nominally 160 ms apart.
    if (Direction == 0 || Speed <= 0 || Ticks % (13 - Speed) != 0) return;
    const bool horz = Direction == 1 || Direction == 3;
    SendMessage(Tree, horz ? WM_HSCROLL : WM_VSCROLL, Direction <= 2 ? SB_LINEUP : SB_LINEDOWN, 0);
  }
};

thread_local TPanRun* gPanRun = nullptr;

// Dispatching the tick through the timer's procedure counts it however the
// message is taken, also by a loop nested inside a scroll.
void PanTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  if (gPanRun) gPanRun->Tick();
}

}  // namespace

void TCustomdxTreeList::MouseScroll() {
  TPanRun run;
  run.Tree = Handle();
  const LONG_PTR style = GetWindowLong(run.Tree, GWL_STYLE);
  run.HasHorz = (style & WS_HSCROLL) != 0;
  run.HasVert = (style & WS_VSCROLL) != 0;
  GetCursorPos(&run.Origin);
  run.Last = run.Origin;

  TBitmap glyph;
  glyph.LoadFromResourceName(HInstance, run.HasHorz && run.HasVert ? "DXGRID_FULLSCROLLBITMAP"
                                        : run.HasHorz               ? "DXGRID_HORSCROLLBITMAP"
                                                                    : "DXGRID_VERSCROLLBITMAP");
  run.W = glyph.Width();
  run.H = glyph.Height();
  TPanRun* outer = gPanRun;
  try {
    run.Window = CreateWindowEx(0, "STATIC", "", WS_POPUP, run.Origin.X - run.W / 2, run.Origin.Y - run.H / 2, run.W,
                                run.H, run.Tree, nullptr, nullptr, nullptr);
    // The window owns this region once it is set, so it is not deleted here, unlike the frame
    // region below.
    SetWindowRgn(run.Window, CreateEllipticRgn(0, 0, run.W + 1, run.H + 1), true);
    SetWindowPos(run.Window, nullptr, 0, 0, 0, 0,
                 SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    // The window's own first paint comes before the glyph, which later paints keep.
    UpdateWindow(run.Window);
    HDC dc = GetDC(run.Window);
    BitBlt(dc, 0, 0, run.W, run.H, glyph.Canvas()->Handle(), 0, 0, SRCCOPY);
    HRGN frame = CreateEllipticRgn(0, 0, run.W + 1, run.H + 1);
    FrameRgn(dc, frame, GetSysColorBrush(COLOR_WINDOWTEXT), 1, 1);
    DeleteObject(frame);
    ReleaseDC(run.Window, dc);
    ValidateRect(run.Window, nullptr);

    run.Direction = 0;
    run.SetPanCursor();
    run.Speed = 1;
    gPanRun = &run;
    run.Timer = SetTimer(nullptr, 0, kPanInterval, PanTimerProc);
    SetCapture(run.Tree);
    while (GetCapture() == run.Tree) {
      MSG msg{};
      if (!GetMessage(&msg, nullptr, 0, 0)) {
        // WM_QUIT is posted again so that the outer message loop sees it too.
        PostQuitMessage(int(msg.wParam));
        break;
      }
      const UINT m = msg.message;
      if (m == WM_KEYDOWN || m == WM_KEYUP) {
        if (msg.wParam == VK_ESCAPE) break;
      } else if (m == WM_MOUSEMOVE) {
        TPoint p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
        ::ClientToScreen(msg.hwnd, &p);
        if (p.X != run.Last.X || p.Y != run.Last.Y) {
          run.Track(p);
          run.Last = p;
        }
      } else if (m == WM_MBUTTONUP) {
        if (run.Moved) break;
      } else if (m == WM_PAINT && msg.hwnd == run.Window) {
        // Validated without dispatching, or the window's own paint would wipe the glyph.
        ValidateRect(run.Window, nullptr);
      } else if (m >= WM_MOUSEFIRST && m <= WM_MOUSEWHEEL) {
        // Moves and the middle release are handled above, so this is another press, release or
        // wheel turn; it ends the mode and is consumed.
        break;
      } else {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
    }
  } catch (...) {
    // The pointer goes first, so no tick can reach the run while the rest is taken down.
    gPanRun = outer;
    if (GetCapture() == run.Tree) ReleaseCapture();
    if (run.Timer) KillTimer(nullptr, run.Timer);
    if (run.Window) DestroyWindow(run.Window);
    throw;
  }
  gPanRun = outer;
  if (GetCapture() == run.Tree) ReleaseCapture();
  if (run.Timer) KillTimer(nullptr, run.Timer);
  if (run.Window) DestroyWindow(run.Window);
}
