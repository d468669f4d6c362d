// The editor on a form for the memo tests: borderless, "Courier New" 10
// (characters 8 pixels wide), shown.
#pragma once

#include "codeedit/dcmemo.h"
#include "platform/tests/ControlsTestKit.h"

#include <cstdint>
#include <cstring>
#include <vector>

// The drawing calls of one paint of the memo, made through a recording
// context over a bitmap of its size.
inline std::vector<String> RecordMemoPaint(TCustomDCMemo* M) {
  Application->ProcessMessages();
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, M->ClientWidth(), M->ClientHeight());
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(mem, bmp);
  HDC rec = CreateRecordingDC(mem);
  SendMessage(M->Handle(), WM_PAINT, WPARAM(rec), 0);
  std::vector<String> calls = GetDCRecording(rec);
  DeleteDC(rec);
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  return calls;
}

class MemoControlsTest : public ControlsTest {
protected:
  TDCMemo* memo(int w = 400, int h = 200) {
    TForm* f = form(w + 20, h + 20);
    auto* m = make<TDCMemo>(f, 0, 0, w, h);
    m->SetBorderStyle(bsNone);
    m->Font()->SetName("Courier New");
    m->Font()->SetSize(10);
    f->Show();
    Application->ProcessMessages();
    return m;
  }
  // A typed character as the window receives it.
  static void Char(TCustomDCMemo* M, char C) {
    SendMessage(M->Handle(), WM_CHAR, WPARAM(static_cast<unsigned char>(C)), 0);
  }
  // The control's client pixels as painted now.
  static std::vector<uint32_t> Capture(TWinControl* C) {
    Application->ProcessMessages();
    UpdateWindow(C->Handle());
    TBitmap b;
    b.SetPixelFormat(pf32bit);
    b.SetSize(C->ClientWidth(), C->ClientHeight());
    HDC dc = GetDC(C->Handle());
    BitBlt(b.Canvas()->Handle(), 0, 0, b.Width(), b.Height(), dc, 0, 0, SRCCOPY);
    ReleaseDC(C->Handle(), dc);
    std::vector<uint32_t> px(static_cast<size_t>(b.Width() * b.Height()));
    for (Integer y = 0; y < b.Height(); y++)
      std::memcpy(&px[static_cast<size_t>(y * b.Width())], b.ScanLine(y), static_cast<size_t>(b.Width()) * 4);
    return px;
  }
  // Pixels that differ from a full repaint.
  static int StalePixels(TWinControl* C) {
    std::vector<uint32_t> now = Capture(C);
    InvalidateRect(C->Handle(), nullptr, FALSE);
    std::vector<uint32_t> full = Capture(C);
    int n = 0;
    for (size_t i = 0; i < now.size(); i++) n += now[i] != full[i];
    return n;
  }
};
