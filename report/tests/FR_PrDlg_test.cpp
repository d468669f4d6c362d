/*
 * Drives the print dialog with simulated mouse and keyboard input, then checks its controls
 * together with Prn, the printer object the dialog works on. Each test starts on the PDF printer,
 * so switching to the virtual one is a visible change. Simulated input is queued, and handlers run
 * when messages are processed or when the dialog's modal loop takes over.
 */
#include "report/FR_PrDlg.h"

#include <gtest/gtest.h>

#include "platform/tests/CommonControlsTestKit.h"
#include "report/FR_Prntr.h"

namespace {

class FrPrintFormTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Prn->SetPrinterIndex(Prn->Printers()->IndexOf(SPdfPrinterName));
    F = new TfrPrintForm(nullptr);
    owned.push_back(F);
  }
  void TearDown() override {
    // The hook set by a test captures that test's local variables by reference, so it must not
    // remain installed after the test.
    SetCommonDialogHook(nullptr);
    ControlsTest::TearDown();
  }
  // P is relative to the control. Pending messages are processed before returning, so the effects
  // of the click can be checked at once.
  static void Click(TControl* C, TPoint P) {
    TPoint S = C->ClientToScreen(P);
    SimulateClick(S.X, S.Y);
    Application->ProcessMessages();
  }
  static void Key(BYTE Vk) {
    SimulateKey(Vk, true);
    SimulateKey(Vk, false);
    Application->ProcessMessages();
  }
  // Picks a printer in the combo with the keyboard, as a user would.
  void ChooseWithKeys(Integer Index) {
    // The arrow keys go to the focused control. Index must be an existing item, since the loops
    // run until the combo reaches it.
    F->CB1->SetFocus();
    while (F->CB1->ItemIndex() < Index) Key(VK_DOWN);
    while (F->CB1->ItemIndex() > Index) Key(VK_UP);
  }
  TfrPrintForm* F = nullptr;
};

TEST_F(FrPrintFormTest, TextsAndStartingChoices) {
  EXPECT_EQ(F->GetText(), "Print");
  EXPECT_EQ(F->GroupBox1->GetText(), "Printer");
  EXPECT_EQ(F->GroupBox2->GetText(), "Page range");
  EXPECT_EQ(F->GroupBox3->GetText(), "Copies");
  EXPECT_EQ(F->PropButton->GetText(), "Properties");
  EXPECT_EQ(F->RB2->GetText(), "Current pa&ge");
  EXPECT_EQ(F->Label2->GetText(), "Enter page numbers and/or page ranges, separated by commas. For example, 1,3,5-12");
  EXPECT_EQ(F->Label1->GetText(), "Number of &copies:");
  EXPECT_EQ(F->Label5->GetText(), "P&rint");
  EXPECT_EQ(F->CB2->Items()->CommaText(), "\"All pages\",\"Odd pages\",\"Even pages\"");
  EXPECT_EQ(F->CB2->ItemIndex(), 0);
  // The combo is placed 11 pixels after its label, so its position follows the width of the
  // label's text.
  EXPECT_EQ(F->CB2->Left(), F->Label5->Left() + F->Label5->Width() + 11);
  EXPECT_TRUE(F->RB1->Checked());
  EXPECT_TRUE(F->CollateCB->Checked());
  EXPECT_EQ(F->E1->GetText(), "1");
  EXPECT_EQ(F->CB1->Items()->Count(), Prn->Printers()->Count());
  EXPECT_EQ(F->CB1->ItemIndex(), Prn->PrinterIndex());
}

TEST_F(FrPrintFormTest, CopiesButtonsCountAndStopAtOne) {
  F->Show();
  Click(F->frSpeedButton2, {5, 5});
  EXPECT_EQ(F->E1->GetText(), "1");
  Click(F->frSpeedButton1, {5, 5});
  EXPECT_EQ(F->E1->GetText(), "2");
  Click(F->frSpeedButton1, {5, 5});
  Click(F->frSpeedButton2, {5, 5});
  EXPECT_EQ(F->E1->GetText(), "2");
  F->E1->SetText("x");
  // The handler converts the edit's text to a number, so text that is no number raises the
  // conversion error.
  EXPECT_THROW(F->frSpeedButton1Click(nullptr), EConvertError);
}

TEST_F(FrPrintFormTest, PageRangeEditChoosesPagesAndCollateFollowsItsLabel) {
  F->Show();
  Click(F->E2, {5, 5});
  EXPECT_TRUE(F->RB3->Checked());
  EXPECT_FALSE(F->RB1->Checked());
  // Choosing RB1 first makes the click on RB3 a real change, which then moves the focus to the
  // page edit.
  Click(F->RB1, {5, 8});
  Click(F->RB3, {5, 8});
  EXPECT_EQ(Screen->ActiveControl(), F->E2);
  EXPECT_TRUE(F->CollateImg->Visible());
  Click(F->Label3, {3, 3});
  EXPECT_FALSE(F->CollateCB->Checked());
  EXPECT_TRUE(F->NonCollateImg->Visible());
  EXPECT_FALSE(F->CollateImg->Visible());
}

TEST_F(FrPrintFormTest, ChosenPrinterHoldsAtOnceAndOnlyOkKeepsIt) {
  Integer Old = Prn->PrinterIndex();
  Integer Virtual = Prn->VirtualPrinterIndex();
  // With equal indexes the cancel and OK cases could not be told apart.
  ASSERT_NE(Old, Virtual);
  struct Case {
    bool Ok;
    TModalResult Result;
    Integer After;
  } Cases[] = {{false, mrCancel, Old}, {true, mrOk, Virtual}};
  for (const auto& C : Cases) {
    // Prn outlives each dialog, so the choice kept by an earlier case has to be undone.
    Prn->SetPrinterIndex(Old);
    auto* D = new TfrPrintForm(nullptr);
    owned.push_back(D);
    // ChooseWithKeys works on F, so F must point to the dialog of this case.
    F = D;
    D->Show();
    ChooseWithKeys(Virtual);
    EXPECT_EQ(Prn->PrinterIndex(), Virtual);
    // The paper list already belongs to the virtual printer before the dialog is answered.
    EXPECT_EQ(Prn->PaperNames()->Count(), 67);
    D->Hide();
    // Answered inside the dialog's own loop.
    TPoint P = (C.Ok ? D->Button1 : D->Button2)->ClientToScreen({10, 10});
    // The click is left in the queue on purpose: ShowModal does not return until the dialog is
    // answered.
    SimulateClick(P.X, P.Y);
    EXPECT_EQ(D->ShowModal(), C.Result);
    EXPECT_EQ(Prn->PrinterIndex(), C.After) << C.Ok;
  }
}

TEST_F(FrPrintFormTest, PropertiesWorksOnTheChosenPrinter) {
  Integer Virtual = Prn->VirtualPrinterIndex();
  F->Show();
  ChooseWithKeys(Virtual);
  Integer Asked = 0;
  SetCommonDialogHook([&](TCommonDialogRequest& R) {
    ++Asked;
    EXPECT_EQ(R.Kind, cdkPrinterSetup);
    // Focus leaving for another window does not bring the old printer back.
    F->Perform(CM_DEACTIVATE, 0, 0);
    return true;
  });
  Click(F->PropButton, {10, 10});
  EXPECT_EQ(Asked, 1);
  EXPECT_EQ(F->CB1->ItemIndex(), Virtual);
  EXPECT_EQ(Prn->PrinterIndex(), Virtual);
}

TEST_F(FrPrintFormTest, PrinterItemsShowTheGlyphWithoutItsOlive) {
  F->Show();
  Application->ProcessMessages();
  cctest::savePng(F, "report-print-dialog.png");
  // The combo's field: glyph and name, no olive pixel anywhere.
  HDC Dc = GetDC(F->CB1->Handle());
  // Dark guards against an empty field, which would pass the olive check without showing anything.
  // The scan leaves out a two-pixel border.
  bool Olive = false, Dark = false;
  for (int Y = 2; Y < F->CB1->Height() - 2; ++Y)
    for (int X = 2; X < 30; ++X) {
      COLORREF C = GetPixel(Dc, X, Y);
      Olive = Olive || C == COLORREF(clOlive);
      Dark = Dark || C == RGB(0, 0, 0);
    }
  ReleaseDC(F->CB1->Handle(), Dc);
  EXPECT_FALSE(Olive);
  EXPECT_TRUE(Dark);
}

}  // namespace
