// Mouse and pixel helpers for the tests of the drawn controls.
#pragma once

#include "platform/tests/ControlsTestKit.h"

namespace cctest {
inline void moveTo(TPoint p) {
  SetCursorPos(p.X, p.Y);
  mouse_event(MOUSEEVENTF_MOVE, 0, 0, 0, 0);
  Application->ProcessMessages();
}

inline void press(TPoint p, bool down) {
  moveTo(p);
  mouse_event(down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
  Application->ProcessMessages();
}

// A click at a point of a control (client coordinates).
inline void click(TControl* c, int x, int y) {
  TPoint p = c->ClientToScreen({x, y});
  press(p, true);
  press(p, false);
}

// The colour of a pixel of a windowed control as painted now.
inline COLORREF pixel(TWinControl* c, int x, int y) {
  Application->ProcessMessages();
  UpdateWindow(c->Handle());
  HDC dc = GetDC(c->Handle());
  COLORREF r = GetPixel(dc, x, y);
  ReleaseDC(c->Handle(), dc);
  return r;
}

inline COLORREF sys(TColor c) { return COLORREF(ColorToRGB(c)); }

// Saves the form's pixels when VELTRANE_PNG_DIR names a folder.
inline void savePng(TWinControl* f, const char* name) {
  Application->ProcessMessages();
  UpdateWindow(f->Handle());
  if (const char* dir = std::getenv("VELTRANE_PNG_DIR"))
    SaveWindowToPng(f->Handle(), (String(dir) + "/" + name).c_str());
}
}  // namespace cctest
