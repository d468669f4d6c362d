// Small controls for the control and form tests: a panel that takes children
// and a logging control of each kind.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/Forms.h"
#include "platform/Streaming.h"

// A windowed control that holds others, like a panel.
class TTestBox : public TCustomControl {
  DECLARE_CLASS(TTestBox, TCustomControl)
  explicit TTestBox(TComponent* owner) : TCustomControl(owner) {
    SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls});
    SetBounds(0, 0, 100, 100);
  }
  using TWinControl::CreateParams;
};

struct MouseCall {
  char kind;  // 'd' down, 'm' move, 'u' up
  TMouseButton button;
  TShiftState shift;
  int x, y;
};

// A windowed control that records its mouse and key calls and paints itself in its colour.
class TLogControl : public TCustomControl {
  DECLARE_CLASS(TLogControl, TCustomControl)
  explicit TLogControl(TComponent* owner) : TCustomControl(owner) { SetBounds(0, 0, 50, 20); }
  std::vector<MouseCall> calls;
  std::vector<Word> keys;
  std::vector<UINT> custom;
  int clicks = 0;
  int paints = 0;

protected:
  void MouseDown(TMouseButton b, TShiftState s, int x, int y) override {
    calls.push_back({'d', b, s, x, y});
    TCustomControl::MouseDown(b, s, x, y);
  }
  void MouseMove(TShiftState s, int x, int y) override {
    calls.push_back({'m', mbLeft, s, x, y});
    TCustomControl::MouseMove(s, x, y);
  }
  void MouseUp(TMouseButton b, TShiftState s, int x, int y) override {
    calls.push_back({'u', b, s, x, y});
    TCustomControl::MouseUp(b, s, x, y);
  }
  void KeyDown(Word& key, TShiftState shift) override {
    keys.push_back(key);
    TCustomControl::KeyDown(key, shift);
  }
  void Click() override {
    ++clicks;
    TCustomControl::Click();
  }
  void Paint() override {
    ++paints;
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
  }
  void Dispatch(TMessage& m) override {
    if ((m.Msg >= WM_APP && m.Msg < WM_APP + 100) || m.Msg == CN_COMMAND || m.Msg == CN_NOTIFY ||
        m.Msg == CN_DRAWITEM) {
      custom.push_back(m.Msg);
      m.Result = 1;
      return;
    }
    TCustomControl::Dispatch(m);
  }
};

// A control without a window that records the same.
class TLogGraphic : public TGraphicControl {
  DECLARE_CLASS(TLogGraphic, TGraphicControl)
  explicit TLogGraphic(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 20, 20); }
  std::vector<MouseCall> calls;
  int clicks = 0;
  int paints = 0;

protected:
  void MouseDown(TMouseButton b, TShiftState s, int x, int y) override { calls.push_back({'d', b, s, x, y}); }
  void MouseUp(TMouseButton b, TShiftState s, int x, int y) override { calls.push_back({'u', b, s, x, y}); }
  void Click() override { ++clicks; }
  void Paint() override {
    ++paints;
    Canvas()->Brush()->SetColor(clRed);
    Canvas()->FillRect(ClientRect());
  }
};

class ControlsTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitApplication();
    Application->SetTerminated(false);
    SetManualClock(false);
    // A modifier an earlier test left down would turn clicks and keys into others.
    for (BYTE vk : {VK_SHIFT, VK_CONTROL, VK_MENU})
      if (GetAsyncKeyState(vk) < 0) SimulateKey(vk, false);
    Application->ProcessMessages();
    BYTE keys[256] = {0};
    SetKeyboardState(keys);
  }
  void TearDown() override {
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) delete *it;
    owned.clear();
    ReleaseCapture();
    ProcessPendingMessages();
    SetManualClock(false);
  }
  // A borderless form whose client is w x h at (x, y), freed after the test.
  TForm* form(int w = 300, int h = 200, int x = 0, int y = 0) {
    auto* f = new TForm(nullptr);
    f->SetBorderStyle(bsNone);
    f->SetBounds(x, y, w, h);
    owned.push_back(f);
    return f;
  }
  // A form read from a description, freed after the test.
  TForm* described(const String& text) {
    auto* f = new TForm(nullptr);
    owned.push_back(f);
    StringToComponent(text, f);
    return f;
  }
  // Frees a form of the test before its end (a form read next may take its name).
  void dispose(TComponent* f) {
    owned.erase(std::find(owned.begin(), owned.end(), f));
    delete f;
  }
  template <class T>
  T* make(TWinControl* parent, int l, int t, int w, int h) {
    auto* c = new T(parent);
    c->SetParent(parent);
    c->SetBounds(l, t, w, h);
    return c;
  }
  std::vector<TComponent*> owned;
};
