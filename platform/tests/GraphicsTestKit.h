// Canvases over memory bitmaps for the graphics tests.
#pragma once

#include <vector>

#include "platform/Graphics.h"

// A canvas over a memory DC holding a colour bitmap, freed with it.
struct MemCanvas {
  HDC dc;
  HBITMAP bmp;
  HGDIOBJ old;
  int w, h;
  TCanvas canvas;
  MemCanvas(int width, int height, COLORREF fill = RGB(255, 255, 255)) : w(width), h(height) {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bmp = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bmp);
    TRect r{0, 0, w, h};
    HBRUSH b = CreateSolidBrush(fill);
    ::FillRect(dc, &r, b);
    DeleteObject(b);
    canvas.SetHandle(dc);
  }
  ~MemCanvas() {
    canvas.SetHandle(nullptr);
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
  COLORREF at(int x, int y) { return GetPixel(dc, x, y); }
  std::vector<COLORREF> pixels() {
    std::vector<COLORREF> p;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) p.push_back(at(x, y));
    return p;
  }
};

// Paints the target in stripes so that "unchanged" cannot pass by accident.
inline void Stripes(MemCanvas& m) {
  for (int x = 0; x < m.w; ++x) {
    TRect r{x, 0, x + 1, m.h};
    HBRUSH b = CreateSolidBrush(x % 2 ? RGB(0, 200, 0) : RGB(200, 200, 255));
    ::FillRect(m.dc, &r, b);
    DeleteObject(b);
  }
}
