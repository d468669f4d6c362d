/*
 * Drives the format dialog as a user would, with simulated clicks and keys, and checks the format
 * it gives back. Each case sets Format and FormatStr, queues its input from OnShow and calls
 * ShowModal, whose modal loop then plays that input. OnCloseQuery copies the state of the controls
 * while the form is still open, and the expectations run after ShowModal returns. A second test
 * builds the form without showing it and checks its texts and button results.
 */
#include "report/FR_Fmted.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/tests/ControlsTestKit.h"

namespace {

class FmtFormTest : public ControlsTest {
protected:
  // Input queued now is routed inside the dialog's modal loop, after its activation.
  static void Click(TControl* C, TPoint P) {
    TPoint S = C->ClientToScreen(P);
    SimulateClick(S.X, S.Y);
  }
  // Aims at the middle of the row: with rows 16 high, index 1 gives y = 16 + 8 = 24. This holds
  // only while the list is not scrolled, since row 0 is taken to be at the top.
  static void ClickItem(TListBox* L, Integer Index) {
    // Measured, not asked: the lists are filled only once the dialog is active.
    Click(L, {4, Index * L->ItemHeight() + L->ItemHeight() / 2});
  }
  static void Type(const String& Keys) {
    for (char Ch : Keys) {
      // Letters and digits have virtual-key codes equal to their upper-case characters, but '.' is
      // 0x2E, which is the code of VK_DELETE, so the period needs its own. The cast keeps toupper
      // defined for characters above 127.
      BYTE Vk = Ch == '.' ? VK_OEM_PERIOD : BYTE(std::toupper(static_cast<unsigned char>(Ch)));
      SimulateKey(Vk, true, Ch);
      SimulateKey(Vk, false, Ch);
    }
  }
  static void Key(BYTE Vk) {
    SimulateKey(Vk, true);
    SimulateKey(Vk, false);
  }
};

struct TSeen {
  String Caption, CatItem, TypeItem;
  bool NumberEnabled = false, CustomEnabled = false, LabelEnabled = false;
  String Digits, Separator, Custom;
};

TEST_F(FmtFormTest, ChoosingThroughTheControlsGivesTheFormatBack) {
  using Steps = std::function<void(TfrFmtForm*)>;
  struct Case {
    const char* Name;
    Integer Code;
    String FormatStr;
    Steps Input;
    TModalResult Result;
    // One byte each from the top: category, type, digits, separator. 0x0103042C reads as number,
    // type 3, 4 digits and 0x2C, the comma.
    Integer Expected;
    String ExpectedStr;
    TSeen Seen;  // the controls as the dialog closes
  } Cases[] = {
      {"number with two digits and a point", 0, "",
       [](TfrFmtForm* F) {
         ClickItem(F->CatLB, frFmtNumber);
         ClickItem(F->TypeLB, 1);
         Click(F->DecEdit, {4, 4});
         Key(VK_END);
         Key(VK_BACK);
         Type("2");
         Key(VK_TAB);  // entering selects the separator, so typing replaces it
         Type(".");
         Click(F->Button1, {10, 10});
       },
       mrOk, 0x0101022E, "", {"Variable formatting", "Number", "1234,50", true, false, true, "2", ".", ""}},
      {"custom date typed in the format edit", frMakeFormat(frFmtNumber, 1, 2, '.'), "",
       [](TfrFmtForm* F) {
         // Leaving the number category drops its settings: the case starts with 2 digits and '.',
         // yet the result holds 0 and 0x2C.
         ClickItem(F->CatLB, frFmtDate);
         ClickItem(F->TypeLB, frFmtCustom);
         Click(F->FormatEdit, {4, 4});
         Type("yyyy");
         Click(F->Button1, {10, 10});
       },
       mrOk, 0x0204002C, "yyyy", {"Variable formatting", "Date", "Custom", false, true, false, "", "", "yyyy"}},
      {"another type keeps the digits typed", frMakeFormat(frFmtNumber, 0, 1, ','), "",
       [](TfrFmtForm* F) {
         Click(F->DecEdit, {4, 4});
         Key(VK_END);
         Key(VK_BACK);
         Type("4");
         ClickItem(F->TypeLB, 3);
         Key(VK_RETURN);  // the default button
       },
       mrOk, 0x0103042C, "", {"Variable formatting", "Number", "1 234,50", true, false, true, "4", ",", ""}},
      {"a custom boolean shows its text; Cancel gives nothing back", frMakeFormat(frFmtBoolean, frFmtCustom, 0, 0),
       "Off;On",
       [](TfrFmtForm* F) {
         // The controls already show Text when Cancel is clicked, but Format and FormatStr must
         // still hold what was set before ShowModal.
         ClickItem(F->CatLB, frFmtText);
         Click(F->Button2, {10, 10});
       },
       mrCancel, frMakeFormat(frFmtBoolean, frFmtCustom, 0, 0), "Off;On",
       {"Variable formatting", "Text", "[None]", false, false, false, "", "", ""}},
  };
  int Shot = 0;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    ++Shot;
    auto* F = new TfrFmtForm(Application);
    // The constructor publishes the form in the global frFmtForm and deleting it resets the global
    // to null, so each case deletes its form before the next one is created.
    EXPECT_EQ(frFmtForm, F);
    F->Format = C.Code;
    F->FormatStr = C.FormatStr;
    // F, C and Seen are captured by reference; they outlive ShowModal, inside which both handlers
    // run.
    F->OnShow = [&](TObject*) { C.Input(F); };
    TSeen Seen;
    F->OnCloseQuery = [&](TObject*, bool&) {
      Seen = {F->Caption(),
              F->CatLB->ItemIndex() >= 0 ? F->CatLB->Items()->Strings(F->CatLB->ItemIndex()) : String(),
              F->TypeLB->ItemIndex() >= 0 ? F->TypeLB->Items()->Strings(F->TypeLB->ItemIndex()) : String(),
              F->DecEdit->Enabled() && F->SplEdit->Enabled(),
              F->FormatEdit->Enabled(),
              F->Label1->Enabled(),
              F->DecEdit->GetText(),
              F->SplEdit->GetText(),
              F->FormatEdit->GetText()};
      if (const char* Dir = std::getenv("VELTRANE_PNG_DIR")) {
        // Paints the window and its children at once, so that the picture shows the last input and
        // not a repaint still pending.
        RedrawWindow(F->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        SaveWindowToPng(F->Handle(), (String(Dir) + "/fmtform-" + IntToStr(Shot) + ".png").c_str());
      }
    };
    EXPECT_EQ(F->ShowModal(), C.Result);
    EXPECT_EQ(F->Format, C.Expected) << std::hex << F->Format;
    EXPECT_EQ(F->FormatStr, C.ExpectedStr);
    EXPECT_EQ(Seen.Caption, C.Seen.Caption);
    EXPECT_EQ(Seen.CatItem, C.Seen.CatItem);
    EXPECT_EQ(Seen.TypeItem, C.Seen.TypeItem);
    EXPECT_EQ(Seen.NumberEnabled, C.Seen.NumberEnabled);
    EXPECT_EQ(Seen.CustomEnabled, C.Seen.CustomEnabled);
    EXPECT_EQ(Seen.LabelEnabled, C.Seen.LabelEnabled);
    EXPECT_EQ(Seen.Digits, C.Seen.Digits);
    EXPECT_EQ(Seen.Separator, C.Seen.Separator);
    EXPECT_EQ(Seen.Custom, C.Seen.Custom);
    delete F;
    EXPECT_EQ(frFmtForm, nullptr);
  }
}

TEST_F(FmtFormTest, TextsComeFromTheStringTable) {
  // The form is never shown here, so these texts and the initial "0" must be in place after
  // construction alone.
  auto* F = new TfrFmtForm(nullptr);
  owned.push_back(F);
  EXPECT_EQ(F->Caption(), "Variable formatting");
  EXPECT_EQ(F->Label1->Caption(), "&Decimal digits");
  EXPECT_EQ(F->Label2->Caption(), "Decimal &separator");
  EXPECT_EQ(F->Label3->Caption(), "Custom &format");
  EXPECT_EQ(F->Button1->Caption(), "OK");
  EXPECT_EQ(F->Button2->Caption(), "Cancel");
  EXPECT_EQ(F->Button1->ModalResult(), mrOk);
  EXPECT_EQ(F->Button2->ModalResult(), mrCancel);
  EXPECT_EQ(F->DecEdit->GetText(), "0");
  // The separator has a single byte in the format code, so the edit takes one character.
  EXPECT_EQ(F->SplEdit->MaxLength(), 1);
}

}  // namespace
