// The fixture of the edit-control tests: shown forms holding edits.
#pragma once

#include "platform/tests/CommonControlsTestKit.h"
#include "toolkit/dcedit.h"

class DCEditFixture : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    RegisterDCEditClasses();
  }
  // A shown form (at x, y) with an edit at (l, t).
  TDCEdit* edit(TForm*& f, int l = 10, int t = 10, int x = 0, int y = 0) {
    f = form(400, 300, x, y);
    auto* e = new TDCEdit(f);
    e->SetParent(f);
    e->SetLeft(l);
    e->SetTop(t);
    f->Show();
    Application->ProcessMessages();
    return e;
  }
  static TRect windowRect(TWinControl* c) {
    TRect r;
    GetWindowRect(c->Handle(), &r);
    return r;
  }
};
