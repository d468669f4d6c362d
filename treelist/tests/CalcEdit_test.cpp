/*
 * Drives a calculator editor over a host cell with window messages and checks the cell text, the
 * focus and the calculator window. Open puts a text into the host, loads the editor from it and
 * shows it. F4 then brings up the calculator, which takes that text as its number and writes back
 * into the editor. Type needs a calculator that already exists, so a test presses F4 before it
 * types.
 */
#include "treelist/dxExEdtr.h"

#include <gtest/gtest.h>

#include "treelist/tests/CellEditorTestKit.h"

namespace {

class TTestCalcEdit : public TdxInplaceCalcEdit {
public:
  explicit TTestCalcEdit(TComponent* owner) : TdxInplaceCalcEdit(owner) {}
  bool GetQuickClose() override { return Quick; }
  bool Quick = false;
};

class CalcEdit : public CellEditorTest<TTestCalcEdit> {
protected:
  static void Key(TWinControl* to, Word vk) {
    SendMessage(to->Handle(), WM_KEYDOWN, vk, 0);
    SendMessage(to->Handle(), WM_KEYUP, vk, 0);
    Application->ProcessMessages();
  }
  // Each character is followed by a key-up, because the calculator ignores a key that it still
  // takes for held.
  void Type(const char* keys) {
    for (const char* p = keys; *p; ++p) {
      SendMessage(Edit->Calculator()->Handle(), WM_CHAR, WPARAM(*p), 0);
      SendMessage(Edit->Calculator()->Handle(), WM_KEYUP, 0, 0);
    }
    Application->ProcessMessages();
  }
  // The pointer is tested first, so this also answers false when no calculator was created.
  bool CalcShows() { return Edit->Calculator() && IsWindowVisible(Edit->Calculator()->Handle()); }
};

}  // namespace

TEST_F(CalcEdit, TheCalculatorWorksOnTheCellTextAndEscBringsItBack) {
  Open("2");
  Key(Edit, VK_F4);
  ASSERT_TRUE(CalcShows());
  EXPECT_TRUE(Edit->DroppedDown());
  EXPECT_EQ(GetFocus(), Edit->Calculator()->Handle());
  EXPECT_FALSE(Edit->Calculator()->ShowFocusRect());
  Type("+3=");
  EXPECT_EQ(Edit->GetText(), "5");
  EXPECT_TRUE(CalcShows());  // no quick close
  Key(Edit->Calculator(), VK_F4);
  EXPECT_FALSE(CalcShows());
  EXPECT_FALSE(Edit->DroppedDown());
  EXPECT_EQ(GetFocus(), Edit->Handle());
  EXPECT_TRUE(Edit->Modified());
  // Esc goes to the editor itself this time, and the text returns to the host's "2".
  Key(Edit, VK_ESCAPE);
  EXPECT_EQ(Edit->GetText(), "2");
}

TEST_F(CalcEdit, QuickCloseClosesOnEqualsAndEnterClosesAfterComputing) {
  Edit->Quick = true;
  Open("4");
  Key(Edit, VK_F4);
  Type("*3=");
  EXPECT_EQ(Edit->GetText(), "12");
  EXPECT_FALSE(CalcShows());
  Edit->Quick = false;
  Key(Edit, VK_F4);
  ASSERT_TRUE(CalcShows());
  Type("-2");
  // Enter finishes the pending 12 - 2 before it closes, hence "10".
  Key(Edit->Calculator(), VK_RETURN);
  EXPECT_EQ(Edit->GetText(), "10");
  EXPECT_FALSE(CalcShows());
  // Esc in the calculator closes it and leaves the text as it is.
  Key(Edit, VK_F4);
  // The typed 1 replaces the 10 on the display, and Esc does not work out 10 + 1.
  Type("+1");
  Key(Edit->Calculator(), VK_ESCAPE);
  EXPECT_FALSE(CalcShows());
  EXPECT_EQ(Edit->GetText(), "1");
}

TEST_F(CalcEdit, ACellTextThatIsNoNumberShowsError) {
  Open("abc");
  Key(Edit, VK_F4);
  // The plus makes the calculator read "abc" as its left operand; the failure must end in the
  // error state, not in an exception.
  EXPECT_NO_THROW(Type("+"));
  EXPECT_EQ(Edit->GetText(), "Error");
  EXPECT_EQ(Edit->Calculator()->State(), csError);
}

TEST_F(CalcEdit, HidingTheEditorClosesTheCalculatorWhichOpensAgainLater) {
  Open("6");
  Key(Edit, VK_F4);
  ASSERT_TRUE(CalcShows());
  Edit->HideEdit();
  Application->ProcessMessages();
  EXPECT_FALSE(CalcShows());
  EXPECT_FALSE(Edit->DroppedDown());
  // The same editor object is loaded and shown a second time, so hiding must leave it able to drop
  // down again.
  Open("6");
  Key(Edit, VK_F4);
  ASSERT_TRUE(CalcShows());
  Type("*7=");
  EXPECT_EQ(Edit->GetText(), "42");
}

TEST_F(CalcEdit, AReadOnlyCellOpensNoCalculator) {
  Host->ReadOnly = true;
  Open("7");
  Edit->SetReadOnly(true);
  Key(Edit, VK_F4);
  EXPECT_FALSE(CalcShows());
  EXPECT_FALSE(Edit->DroppedDown());
}

TEST_F(CalcEdit, PictureOfTheCalculatorUnderItsCell) {
  Host->SetColor(clWindow);
  Open("12.5");
  Key(Edit, VK_F4);
  ASSERT_TRUE(CalcShows());
  TRect cell{}, calc{};
  GetWindowRect(Edit->Handle(), &cell);
  GetWindowRect(Edit->Calculator()->Handle(), &calc);
  EXPECT_EQ(calc.Top, cell.Bottom);
  EXPECT_EQ(calc.Left, cell.Left);
  Application->ProcessMessages();
  UpdateWindow(Edit->Calculator()->Handle());
  if (const char* dir = std::getenv("VELTRANE_PNG_DIR")) SaveScreenToPng((String(dir) + "/treelist-calc-editor.png").c_str());
}
