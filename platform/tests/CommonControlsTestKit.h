// Mouse and pixel helpers for the tests of the drawn controls.
#pragma once

#include <initializer_list>

#include "platform/ImgList.h"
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

// Two clicks that make a double click however slowly a loaded machine delivers them.
inline void doubleClick(TControl* c, int x, int y) {
  UINT old = GetDoubleClickTime();
  SetDoubleClickTime(60000);
  click(c, x, y);
  click(c, x, y);
  SetDoubleClickTime(old);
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
// An image list of 16 x 16 squares in the given colours with a black frame.
inline TImageList* colourImages(TComponent* owner, std::initializer_list<TColor> colours) {
  auto* il = new TImageList(owner);
  for (TColor c : colours) {
    TBitmap bmp;
    bmp.SetWidth(16);
    bmp.SetHeight(16);
    bmp.Canvas()->Brush()->SetColor(clFuchsia);
    bmp.Canvas()->FillRect(TRect{0, 0, 16, 16});
    bmp.Canvas()->Brush()->SetColor(c);
    bmp.Canvas()->Pen()->SetColor(clBlack);
    bmp.Canvas()->Rectangle(2, 2, 14, 14);
    il->AddMasked(&bmp, clFuchsia);
  }
  return il;
}
}  // namespace cctest
