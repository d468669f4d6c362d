// A host that answers one cell's text and a fixture that places one editor
// over it, counting the beeps, for the tests of the single-cell editors.
#pragma once

#include "platform/tests/CommonControlsTestKit.h"
#include "treelist/dxCntner.h"

class TCellHost : public TCustomdxContainer {
public:
  explicit TCellHost(TComponent* owner) : TCustomdxContainer(owner) {}
  String Text;
  bool ReadOnly = false;
  String GetEditText() override { return Text; }
  bool CanEditModify() override { return !ReadOnly; }
  bool GetEditReadOnly() override { return ReadOnly; }
  bool IsValidChar(char) override { return true; }
};

template <class TEdit>
class CellEditorTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    oldBeep = SetMessageBeepHook([this](UINT) { beeps++; });
    Form = form(400, 300, 40, 40);
    Host = make<TCellHost>(Form, 10, 10, 350, 250);
    Edit = new TEdit(Host);
    Edit->SetContainer(Host);
    Edit->SetParent(Host);
    Form->Show();
  }
  void TearDown() override {
    SetMessageBeepHook(oldBeep);
    ControlsTest::TearDown();
  }
  void Open(const String& text) {
    Host->Text = text;
    Edit->LoadFromContainer();
    Edit->ShowAtRect(TRect{20, 30, 140, 48});
    Application->ProcessMessages();
  }
  TMessageBeepHook oldBeep;
  int beeps = 0;
  TForm* Form;
  TCellHost* Host;
  TEdit* Edit;
};
