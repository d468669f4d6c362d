// The designer window over a report of one page, shown but not modal, and the
// mouse gestures on its work area.
#pragma once

#include <gtest/gtest.h>

#include "platform/Dialogs.h"
#include "platform/Printers.h"
#include "platform/Resources.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "platform/tests/MenuTestKit.h"
#include "report/FR_Prntr.h"
#include "reportdesigner/FR_Desgn.h"
#include "toolkit/tests/TempRegistry.h"

class FrDesgnTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // The designer keeps its settings in the registry: each test starts from none.
    Registry.Open();
    Prn->SetPrinterIndex(Prn->VirtualPrinterIndex());
    Prn->SetPrinterInfo(9, 0, 0, 0, -1);
    DocMode = dmDesigning;
    // The report lives on a form, where its datasets are.
    ReportOwner = std::make_unique<TComponent>(nullptr);
    ReportOwner->SetName("ReportForm");
    Report = std::make_unique<TfrReport>(ReportOwner.get());
    CurReport = Report.get();
    Report->Pages->Add();
    // A page added asks for its options: taken as they come unless a test answers.
    SetModalFormHook("TfrPgoptForm", [](TCustomForm*) { return mrOk; });
  }
  void TearDown() override {
    SetMessageBoxHook(nullptr);
    for (const char* Editor : {"TfrEditorForm", "TfrBandEditorForm", "TfrGroupEditorForm", "TfrVBandEditorForm"})
      SetModalFormHook(Editor, TModalFormHook());
    SetModalFormHook("TfrPgoptForm", TModalFormHook());
    delete D;
    D = nullptr;
    frDesigner = nullptr;
    for (BYTE vk : {VK_SHIFT, VK_CONTROL, VK_MENU})
      if (GetAsyncKeyState(vk) < 0) SimulateKey(vk, false);
    CurPage = nullptr;
    CurReport = nullptr;
    Report.reset();
    ReportOwner.reset();
    Registry.Close();
    ControlsTest::TearDown();
  }
  // A shown designer window over the report, not modal; a negative page position leaves the registry's.
  TfrDesignerForm* Open(Integer PagePosition = 3) {
    // A memo or band inserted with the mouse opens its editor: closed unchanged unless a test answers it.
    for (const char* Editor : {"TfrEditorForm", "TfrBandEditorForm", "TfrGroupEditorForm", "TfrVBandEditorForm"})
      SetModalFormHook(Editor, [](TCustomForm*) { return mrCancel; });
    D = static_cast<TfrDesignerForm*>(TfrReportDesigner::CreateDesigner(TfrDesignerForm::StaticClass(), true));
    frDesigner = D;
    D->SetWindowState(wsNormal);
    D->SetBounds(0, 0, 1000, 700);
    // Showing reads the page's place from the settings.
    if (PagePosition >= 0)
      TRegIniFile(frDesignerRegRoot).WriteInteger("Form\\TfrDesignerForm", "PagePosition", PagePosition);
    D->Show();
    // The tool windows float above the work area: aside, so that the mouse reaches the page.
    for (TForm* Tool : {static_cast<TForm*>(D->Insp), D->FieldsWindow})
      if (Tool) Tool->SetLeft(D->Left() + D->Width() + 10);
    Application->ProcessMessages();
    return D;
  }
  template <class T>
  T* Add(Integer Page, Integer X, Integer Y, Integer W, Integer H) {
    // Through the factory, as a loaded report's objects: each with its own ID.
    T Probe;
    auto* V = static_cast<T*>(frCreateObject(Probe.Typ, Probe.ClassName()));
    V->SetBounds(X, Y, W, H);
    (*Report->Pages)[Page]->Add(V);
    V->CreateUniqueName();
    return V;
  }
  TfrBandView* AddBand(Integer Type, Integer Y, Integer H) {
    auto* B = Add<TfrBandView>(0, 0, Y, 0, H);
    B->FrameTyp = Word(Type);
    B->SetBounds(0, Y, 700, H);
    return B;
  }
  // Mouse gestures on the work area, in its client coordinates.
  TPoint At(Integer X, Integer Y) { return D->PageView->ClientToScreen(TPoint{X, Y}); }
  void Down(Integer X, Integer Y) { cctest::press(At(X, Y), true); }
  void Move(Integer X, Integer Y) { cctest::moveTo(At(X, Y)); }
  void Up(Integer X, Integer Y) { cctest::press(At(X, Y), false); }
  void Drag(Integer X0, Integer Y0, Integer X1, Integer Y1) {
    Move(X0, Y0);
    Down(X0, Y0);
    Move(X1, Y1);
    Up(X1, Y1);
  }
  std::vector<String> Selected() {
    std::vector<String> R;
    for (TfrView* V : D->Page()->Objects)
      if (V->Selected) R.push_back(V->Name);
    return R;
  }
  std::unique_ptr<TComponent> ReportOwner;
  std::unique_ptr<TfrReport> Report;
  TfrDesignerForm* D = nullptr;
  TTempRegistryDir Registry;
};

