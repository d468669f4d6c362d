/*
 * Drives the designer's options dialog through hooks that act in place of the user while it is
 * modal. A hook reads and sets the controls, and the button it returns decides whether the
 * designer takes the values over; the tests then look in the registry or at the designer's own
 * fields. A hook has to be in place before the menu click that opens the dialog. A last test
 * leaves the dialog out and steps the units from the status bar.
 */
#include "reportdesigner/FR_DsOpt.h"

#include <gtest/gtest.h>

#include "platform/Registry.h"
#include "reportdesigner/tests/DesignerTestKit.h"

namespace {

class FrDsOptTest : public FrDesgnTest {
protected:
  // An empty hook replaces the one a test left, so it cannot answer the same dialog in a later
  // test.
  void TearDown() override {
    SetModalFormHook("TfrDesOptionsForm", TModalFormHook());
    FrDesgnTest::TearDown();
  }
  // The editor fonts live under the designer window's name.
  String Section() const { return "Form\\" + D->Name(); }
};

TEST_F(FrDsOptTest, TheEditorPageStartsFromDefaultsAndOnlyOkWritesIt) {
  Open();
  SetModalFormHook<TfrDesOptionsForm>([](TCustomForm* Form) {
    auto* F = static_cast<TfrDesOptionsForm*>(Form);
    EXPECT_EQ(F->TextFontSizeCB->Text(), "10");
    EXPECT_EQ(F->ScriptFontNameCB->Text(), "Courier New");
    EXPECT_EQ(F->ScriptFontSizeCB->Text(), "10");
    EXPECT_EQ(F->TextFontNameCB->Text(), "Arial");
    EXPECT_TRUE(F->ERB1->Checked());
    // The false "or" holds only when all three controls are disabled.
    EXPECT_FALSE(F->TextFontNameCB->Enabled() || F->TextFontSizeCB->Enabled() || F->Label2->Enabled());
    EXPECT_TRUE(F->ScriptFontNameCB->Enabled());
    F->ERB2->SetChecked(true);
    EXPECT_TRUE(F->TextFontNameCB->Enabled() && F->Label3->Enabled());
    F->TextFontSizeCB->SetText("14");
    F->FontChange(F->TextFontSizeCB);
    EXPECT_EQ(F->SampleTextPanel->Font()->Size(), 14);
    return mrCancel;
  });
  D->N14->Click();
  // The empty default tells a value that was not written from one that was: after Cancel nothing
  // may be stored.
  EXPECT_EQ(TRegIniFile(frDesignerRegRoot).ReadString(Section(), "ScriptFontSize", ""), "");
  SetModalFormHook<TfrDesOptionsForm>([](TCustomForm* Form) {
    auto* F = static_cast<TfrDesOptionsForm*>(Form);
    F->ERB2->SetChecked(true);
    F->ScriptFontSizeCB->SetText("12");
    return mrOk;
  });
  D->N14->Click();
  TRegIniFile R(frDesignerRegRoot);
  EXPECT_EQ(R.ReadString(Section(), "ScriptFontSize", ""), "12");
  // The default is the opposite of what is expected, so a missing value fails as well.
  EXPECT_FALSE(R.ReadBool(Section(), "UseDefaultFont", true));
}

// A damaged stored size opens as 10; a size typed that an editor cannot show is saved as 10.
TEST_F(FrDsOptTest, EditorFontSizesOutOfReachShowAndSaveAsTen) {
  Open();
  {
    TRegIniFile R(frDesignerRegRoot);
    // One stored value is a number out of range, the other no number at all; both have to end as
    // 10.
    R.WriteString(Section(), "TextFontSize", "0");
    R.WriteString(Section(), "ScriptFontSize", "big");
  }
  SetModalFormHook<TfrDesOptionsForm>([](TCustomForm* Form) {
    auto* F = static_cast<TfrDesOptionsForm*>(Form);
    EXPECT_EQ(F->TextFontSizeCB->Text(), "10");
    EXPECT_EQ(F->ScriptFontSizeCB->Text(), "10");
    // Text that merely starts with a number counts as damaged: "9x" gives 10, not 9.
    F->ScriptFontSizeCB->SetText("9x");
    F->FontChange(F->ScriptFontSizeCB);
    EXPECT_EQ(F->SampleScriptPanel->Font()->Size(), 10);
    // 5000 is a proper integer, so this one tests the upper limit rather than the parsing.
    F->TextFontSizeCB->SetText("5000");
    return mrOk;
  });
  D->N14->Click();
  TRegIniFile R(frDesignerRegRoot);
  EXPECT_EQ(R.ReadString(Section(), "TextFontSize", ""), "10");
  EXPECT_EQ(R.ReadString(Section(), "ScriptFontSize", ""), "10");
}

TEST_F(FrDsOptTest, TheDesignerPageLoadsAndAppliesTheWorkAreaSettings) {
  Open(-1);
  // A first start: the page at the right of the work area, with its margin.
  EXPECT_EQ(D->PageView->Left() + D->PageView->Width(), D->ScrollBox1->ClientWidth() - 11);
  EXPECT_GT(D->PageView->Left(), 10);
  // Grid 4 shown and snapping, pixels, coloured buttons, band title tabs, page position 1 (none offered).
  SetModalFormHook<TfrDesOptionsForm>([](TCustomForm* Form) {
    auto* F = static_cast<TfrDesOptionsForm*>(Form);
    EXPECT_TRUE(F->CB1->Checked() && F->CB2->Checked() && F->RB1->Checked() && F->RB6->Checked());
    EXPECT_TRUE(F->CB3->Checked() && F->CB4->Checked() && F->CB6->Checked());
    EXPECT_TRUE(F->CB5->Checked()) << "band title tabs start on";
    EXPECT_TRUE(F->RB9->Checked());
    cctest::savePng(F, "designer-options.png");
    F->CB1->SetChecked(false);
    F->RB3->SetChecked(true);
    F->RB7->SetChecked(true);
    F->RB10->SetChecked(true);
    F->CB3->SetChecked(false);
    F->Label1->OnClick(F->Label1);  // the label toggles its box
    return mrOk;
  });
  D->N14->Click();
  // These are read from the open designer right after OK, so the settings must take effect without
  // a restart.
  EXPECT_FALSE(D->ShowGrid);
  EXPECT_EQ(D->GridSize, 18);
  EXPECT_EQ(D->Units, 1);
  EXPECT_EQ(D->PagePosition, 3);
  // The box CB3 was cleared and GrayButtons is now true: the two hold opposite values.
  EXPECT_TRUE(D->GrayButtons);
  EXPECT_EQ(D->ShapeMode, 0);
  EXPECT_FALSE(D->GB1->Down());
}

TEST_F(FrDsOptTest, DoubleClicksOnTheUnitsPanelStepTheUnits) {
  Open();
  // The clicks build on each other, each starting from the units the one before left. Those at 10,
  // 40 and 74 each step once, while 75 and 200 lie outside the panel and leave "Pixels" standing;
  // another step would have changed the text.
  const std::pair<Integer, const char*> Steps[] = {{10, "MM"}, {40, "Inches"}, {74, "Pixels"}, {75, "Pixels"},
                                                   {200, "Pixels"}};
  for (auto [X, Want] : Steps) {
    cctest::doubleClick(D->StatusBar1, X, 8);
    EXPECT_EQ(D->StatusBar1->Panels()->Items(0)->Text(), Want) << X;
  }
}

}  // namespace
