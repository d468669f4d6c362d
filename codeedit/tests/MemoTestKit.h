// The editor on a form for the memo tests: borderless, "Courier New" 10
// (characters 8 pixels wide), shown.
#pragma once

#include "codeedit/dcmemo.h"
#include "platform/tests/ControlsTestKit.h"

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
};
