/*
 * Tests the calculator control through button clicks, mouse, keys and clipboard, and checks its
 * display, state, beeps and layout. The control keeps its number as text behind GetEditorValue and
 * SetEditorValue; here that is a plain string, so a test can read a result or slip another text in
 * between two clicks. Tests of the arithmetic mostly go through Press, which turns a line of
 * tokens into button clicks. The fixture's hook counts beeps in one shared counter, so a test that
 * runs several cases has to reset it.
 */
#include "treelist/dxCalc.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Clipbrd.h"
#include "platform/SysUtils.h"
#include "platform/tests/CommonControlsTestKit.h"

namespace {

// A calculator whose display is a plain string.
class TTextCalculator : public TCustomdxCalculator {
public:
  explicit TTextCalculator(TComponent* owner) : TCustomdxCalculator(owner) {}
  String GetEditorValue() override { return Display; }
  void SetEditorValue(const String& value) override { Display = value; }
  String Display = "0";
};

// Compares the whole token, so "C", "CE" and "+/-" cannot be mistaken for one another. A number is
// not in the table and gives cbNone, which tells Press to type it digit by digit.
TdxCalcButtonKind KindOf(const String& token) {
  static const std::pair<const char*, TdxCalcButtonKind> names[] = {
      {"Back", cbBack}, {"CE", cbCancel}, {"C", cbClear},  {"MC", cbMC},     {"MR", cbMR},     {"MS", cbMS},
      {"M+", cbMP},     {"+/-", cbSign},  {".", cbDecimal}, {"/", cbDiv},    {"*", cbMul},     {"-", cbSub},
      {"+", cbAdd},     {"sqrt", cbSqrt}, {"%", cbPercent}, {"1/x", cbRev}, {"=", cbEqual},
  };
  for (auto& [name, kind] : names)
    if (token == name) return kind;
  return cbNone;
}

// Presses the buttons named in a line; a number is typed digit by digit.
void Press(TCustomdxCalculator& calc, const String& line) {
  // Tokens are split at blanks: "12.5 + 3" becomes the clicks 1, 2, point, 5, plus and 3.
  // Operators need blanks around them, since "2+3" would be taken for a number.
  size_t i = 0;
  while (i < line.size()) {
    size_t end = line.find(' ', i);
    if (end == String::npos) end = line.size();
    String token = line.substr(i, end - i);
    // Steps over the blank; after the last token this lies beyond the end of the line and stops
    // the loop.
    i = end + 1;
    if (token.empty()) continue;
    TdxCalcButtonKind kind = KindOf(token);
    if (kind != cbNone) {
      calc.ButtonClick(kind);
      continue;
    }
    // Relies on the digit kinds following cbNum0 in order, so '7' gives cbNum0 + 7. A token that
    // is no button name may hold only digits and points.
    for (char c : token) calc.ButtonClick(c == '.' ? cbDecimal : TdxCalcButtonKind(cbNum0 + (c - '0')));
  }
}

class Calculator : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // The hook captures this fixture, so TearDown has to put the old one back before the fixture
    // goes away.
    oldBeep = SetMessageBeepHook([this](UINT) { beeps++; });
  }
  void TearDown() override {
    SetMessageBeepHook(oldBeep);
    ControlsTest::TearDown();
  }
  // Gives the calculator a parent, which the tests with layout, mouse or key input use; the
  // arithmetic tests do without one and create it on the stack.
  TTextCalculator* placed(TForm* f, int x = 10, int y = 10) {
    auto* c = new TTextCalculator(f);
    c->SetParent(f);
    c->SetLeft(x);
    c->SetTop(y);
    return c;
  }
  TMessageBeepHook oldBeep;
  int beeps = 0;
};

}  // namespace

TEST_F(Calculator, TheEngineWorksThroughTheButtons) {
  // Percent depends on the pending operator: 200 + 10 % adds 10 percent of 200 and gives 220,
  // while 200 * 10 % multiplies by 0.1 and gives 20. Of two operators in a row the last one
  // counts, so 5 + * 2 is 10. A second "=" does not repeat the addition.
  struct Case {
    const char* keys;
    // A typed number holds at most 13 characters; the decimal point counts and the minus sign does
    // not. So 12345678901.2 is full, while -1234567890123 still fits with its 14 characters.
    const char* display;
    // One beep for the error itself and one for each key refused afterwards: the 5 after 9 / 0 =
    // makes two. C and CE are accepted and end the error.
    int beeps;
    // In csFirst the next digit starts a new number, in csValid it is appended. MR leaves csValid,
    // which is why a 1 typed after recalling 8 gives "81".
    TdxCalcState state;
  } cases[] = {
      {"9 / 0 =", "Error", 1, csError},
      {"9 / 0 = 5", "Error", 2, csError},
      {"9 / 0 = 5 C", "0", 2, csFirst},
      {"9 / 0 = CE 4", "4", 1, csValid},
      {"2 + 3 =", "5", 0, csFirst},
      {"2 + 3 = =", "5", 0, csFirst},
      {"5 + * 2 =", "10", 0, csFirst},
      {"200 + 10 %", "220", 0, csFirst},
      {"200 - 10 %", "180", 0, csFirst},
      {"200 * 10 %", "20", 0, csFirst},
      {"200 / 10 %", "2000", 0, csFirst},
      {"8 1/x", "0.125", 0, csFirst},
      {"0 1/x", "Error", 1, csError},
      {"9 sqrt", "3", 0, csFirst},
      {"9 +/- sqrt", "Error", 1, csError},
      {"16 + 9 sqrt =", "19", 0, csFirst},
      {"2 +/-", "-2", 0, csValid},
      {"5 +/- Back", "0", 0, csValid},
      {"Back", "0", 0, csValid},
      {"123 Back", "12", 0, csValid},
      {"1 . 5 . 2", "1.52", 0, csValid},
      {"7 + 3 = 4", "4", 0, csValid},
      {"1 / 3 =", "0.3333333333333", 0, csFirst},
      {"1234567890123", "1234567890123", 0, csValid},
      {"12345678901234", "1234567890123", 1, csValid},
      {"12345678901.2", "12345678901.2", 0, csValid},
      {"12345678901.23", "12345678901.2", 1, csValid},
      {"123456789012 +/- 3", "-1234567890123", 0, csValid},
      {"123456789012 +/- 34", "-1234567890123", 1, csValid},
      {"6 MS C MR", "6", 0, csValid},
      {"6 MS 2 M+ C MR 1", "81", 0, csValid},
      {"6 MS MC MR", "0", 0, csValid},
      {"MR", "0", 0, csValid},
  };
  TForm* f = form();
  for (const Case& c : cases) {
    // A new calculator for each case, so that no memory, operator or error carries over into the
    // next one.
    TTextCalculator calc(f);
    beeps = 0;
    Press(calc, c.keys);
    EXPECT_EQ(calc.Display, c.display) << c.keys;
    EXPECT_EQ(beeps, c.beeps) << c.keys;
    EXPECT_EQ(calc.State(), c.state) << c.keys;
  }
}

TEST_F(Calculator, AResultThatIsNotFiniteIsAnError) {
  TForm* f = form();
  TTextCalculator calc(f);
  int errors = 0;
  calc.OnError = [&](TObject*) { errors++; };
  calc.Display = "1E300";
  calc.ButtonClick(cbMul);
  calc.ButtonClick(cbNum1);  // typing starts; the host's text stands for the number
  // The click on 1 replaced the display, so the large number is put in again as the right operand.
  // The product would be 1E600, far beyond the largest double of about 1.8E308.
  calc.Display = "1E300";
  calc.ButtonClick(cbEqual);
  EXPECT_EQ(calc.Display, "Error");
  EXPECT_EQ(calc.State(), csError);
  EXPECT_EQ(errors, 1);
}

TEST_F(Calculator, AHostTextThatIsNotANumberIsAnError) {
  TForm* f = form();
  TTextCalculator calc(f);
  int errors = 0;
  calc.OnError = [&](TObject*) { errors++; };
  calc.Display = "abc";
  // The host's text is converted only when the operator needs it. A failed conversion must become
  // one beep, one OnError and the error display, with no exception reaching the caller.
  EXPECT_NO_THROW(calc.ButtonClick(cbAdd));
  EXPECT_EQ(calc.Display, "Error");
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(errors, 1);
  calc.ButtonClick(cbClear);
  EXPECT_EQ(calc.Display, "0");
}

TEST_F(Calculator, EventsFireAsTheDisplayChanges) {
  TForm* f = form();
  TTextCalculator calc(f);
  int changes = 0, results = 0;
  calc.OnDisplayChange = [&](TObject*) { changes++; };
  calc.OnResult = [&](TObject*) { results++; };
  // A handler may put another button in place of the pressed one.
  calc.OnButtonClick = [](TObject*, TdxCalcButtonKind& b) {
    // The kind is passed by reference, and the calculator goes on with the changed value: 9 + 2 is
    // worked out as 1 + 2, hence the "3" below.
    if (b == cbNum9) b = cbNum1;
  };
  Press(calc, "9 + 2");
  EXPECT_EQ(calc.Display, "2");
  EXPECT_EQ(changes, 0);  // typed digits are no computed value
  calc.ButtonClick(cbEqual);
  EXPECT_EQ(calc.Display, "3");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(results, 1);
  calc.ButtonClick(cbEqual);  // the same text again: no change
  EXPECT_EQ(changes, 1);
  // OnResult fires for each "=", even when the text stays the same, whereas OnDisplayChange needs
  // a different text.
  EXPECT_EQ(results, 2);
}

TEST_F(Calculator, MemoryButtonsAreGreyWhileTheMemoryIsZero) {
  TForm* f = form();
  TTextCalculator* calc = placed(f);
  EXPECT_TRUE(calc->Button(cbMC).Grayed);
  EXPECT_TRUE(calc->Button(cbMR).Grayed);
  Press(*calc, "5 MS");
  EXPECT_FALSE(calc->Button(cbMC).Grayed);
  EXPECT_FALSE(calc->Button(cbMR).Grayed);
  // A layout resets memory, operation and state.
  Press(*calc, "+ 2");
  calc->CalcLayout();
  EXPECT_TRUE(calc->Button(cbMC).Grayed);
  EXPECT_TRUE(calc->Button(cbMR).Grayed);
  // cbEqual as the pending operator means that no operation is waiting.
  EXPECT_EQ(calc->PendingOperator(), cbEqual);
  EXPECT_EQ(calc->State(), csFirst);
  // The 5 stored before the layout is gone, so recall brings 0.
  calc->ButtonClick(cbMR);
  EXPECT_EQ(calc->Display, "0");
}

TEST_F(Calculator, PasteTakesANumberWithoutTheCurrencyString) {
  TForm* f = form();
  TTextCalculator calc(f);
  String oldCurrency = CurrencyString;
  // This is a global setting, which the last line of the test restores; a failed EXPECT does not
  // leave the test, so that line is still reached.
  CurrencyString = "$";
  // The blanks and the currency string are taken off before the text is read as a number.
  Clipboard()->SetAsText(" $12.5 ");
  calc.PasteFromClipboard();
  EXPECT_EQ(calc.Display, "12.5");
  EXPECT_EQ(calc.State(), csValid);
  Press(calc, "+ 1 =");
  Clipboard()->SetAsText("abc");
  calc.PasteFromClipboard();
  // Unlike a bad host text at an operator, a bad paste gives "0" and the first state, not the
  // error.
  EXPECT_EQ(calc.Display, "0");
  EXPECT_EQ(calc.State(), csFirst);
  calc.Display = "42";
  calc.CopyToClipboard();
  EXPECT_EQ(Clipboard()->AsText(), "42");
  CurrencyString = oldCurrency;
}

TEST_F(Calculator, SizeChoosesTheButtonHeightAndSnapsTheClient) {
  TForm* f = form(400, 300);
  TTextCalculator* calc = placed(f);
  f->Show();
  calc->SetClientWidth(207);
  calc->SetClientHeight(137);
  // With gaps of 4 the width is six buttons plus 36, and the height is five buttons plus 24.
  // Buttons of 29 by 23 therefore need 6 * 29 + 36 = 210 and 5 * 23 + 24 = 139, and the client
  // area grows from 207 by 137 to that size.
  EXPECT_EQ(calc->ButtonHeight(), 23);
  EXPECT_EQ(calc->ButtonWidth(), 29);
  EXPECT_EQ(calc->Gap(), 4);
  EXPECT_EQ(calc->WideButtonWidth(), 49);
  EXPECT_EQ(calc->FontSize(), 8);
  EXPECT_EQ(calc->ClientWidth(), 210);
  EXPECT_EQ(calc->ClientHeight(), 139);

  calc->CalcSize(204, 134);
  EXPECT_EQ(calc->ButtonHeight(), 22);
  EXPECT_EQ(calc->ButtonWidth(), 28);
  EXPECT_EQ(calc->Gap(), 4);
  EXPECT_EQ(calc->WideButtonWidth(), 48);
  EXPECT_EQ(calc->CalcWidth(), 204);
  EXPECT_EQ(calc->CalcHeight(), 134);
  // The last column ends one gap before the right edge: 172 + 28 + 4 = 204. Likewise the last row:
  // 108 + 22 + 4 = 134.
  EXPECT_EQ(calc->Button(cbEqual).BtnRect, (TRect{172, 108, 200, 130}));
  // The digits begin at 44, because the memory column ends at 32 and is set off by three gaps
  // instead of one.
  EXPECT_EQ(calc->Button(cbNum7).BtnRect, (TRect{44, 30, 72, 52}));
  EXPECT_EQ(calc->Button(cbMC).BtnRect, (TRect{4, 30, 32, 52}));
  // The three wide buttons end flush with the last column: 48 + 3 * 48 + 2 * 4 = 200.
  EXPECT_EQ(calc->Button(cbClear).BtnRect, (TRect{152, 4, 200, 26}));
  EXPECT_EQ(calc->Button(cbCancel).BtnRect, (TRect{100, 4, 148, 26}));
  EXPECT_EQ(calc->Button(cbBack).BtnRect, (TRect{48, 4, 96, 26}));
  // x = 98 lies in the gap between Back, which ends at 96, and CE, which starts at 100. The mouse
  // tests use the same point as a place off the buttons.
  EXPECT_EQ(calc->ButtonAtPos(98, 10), cbNone);
  EXPECT_EQ(calc->ButtonAtPos(4, 30), cbMC);
  // The left edge of a button belongs to it and the right edge does not: 4 hits, 32 misses.
  EXPECT_EQ(calc->ButtonAtPos(32, 30), cbNone);

  // 22 is the smallest button height, also for an empty size. The pairs with one large side show
  // that the smaller side decides.
  for (auto [w, h] : std::initializer_list<std::pair<int, int>>{{1, 1}, {50, 400}, {400, 20}, {0, 0}}) {
    calc->CalcSize(w, h);
    EXPECT_EQ(calc->ButtonHeight(), 22) << w << "x" << h;
  }
  calc->CalcSize(414, 274);
  EXPECT_GT(calc->ButtonHeight(), 40);
}

// A click needs both the press and the release on the same button. While the pointer is away the
// button is drawn up, but the press is still remembered, so coming back pushes it down again.
TEST_F(Calculator, APressMovedOffItsButtonDoesNotClick) {
  TForm* f = form(400, 300);
  TTextCalculator* calc = placed(f);
  f->Show();
  calc->CalcSize(204, 134);
  TRect seven = calc->Button(cbNum7).BtnRect;
  TPoint on = calc->ClientToScreen(TPoint{seven.Left + 5, seven.Top + 5});
  TPoint off = calc->ClientToScreen(TPoint{98, 10});
  cctest::press(on, true);
  EXPECT_TRUE(calc->Button(cbNum7).Down);
  cctest::moveTo(off);
  EXPECT_FALSE(calc->Button(cbNum7).Down);
  cctest::press(off, false);
  EXPECT_EQ(calc->Display, "0");
  EXPECT_EQ(calc->PressedButton(), cbNone);
  // Moved back on before the release: a click.
  cctest::press(on, true);
  cctest::moveTo(off);
  cctest::moveTo(on);
  EXPECT_TRUE(calc->Button(cbNum7).Down);
  cctest::press(on, false);
  EXPECT_EQ(calc->Display, "7");
  EXPECT_FALSE(calc->Button(cbNum7).Down);
}

TEST_F(Calculator, AnExtraFlatCalculatorMarksTheButtonUnderThePointer) {
  TForm* f = form(400, 300);
  TTextCalculator* calc = placed(f);
  f->Show();
  calc->CalcSize(204, 134);
  TRect seven = calc->Button(cbNum7).BtnRect;
  cctest::moveTo(calc->ClientToScreen(TPoint{seven.Left + 3, seven.Top + 3}));
  EXPECT_EQ(calc->HotButton(), cbNone);  // only the extra-flat style tracks it
  calc->SetButtonStyle(bsExtraFlat);
  // One pixel away from the earlier point, so that the pointer really moves after the change of
  // style.
  cctest::moveTo(calc->ClientToScreen(TPoint{seven.Left + 4, seven.Top + 4}));
  EXPECT_EQ(calc->HotButton(), cbNum7);
  cctest::moveTo(calc->ClientToScreen(TPoint{98, 10}));
  EXPECT_EQ(calc->HotButton(), cbNone);
  cctest::moveTo(calc->ClientToScreen(TPoint{seven.Left + 4, seven.Top + 4}));
  // The pointer stays over the button here; the leave message alone must clear the mark.
  calc->Perform(CM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(calc->HotButton(), cbNone);
}

TEST_F(Calculator, HeldKeysDoNotRepeatButBackspaceDoes) {
  TForm* f = form(400, 300);
  TTextCalculator* calc = placed(f);
  f->Show();
  calc->SetFocus();
  // Auto-repeat sends the key-down and its character again without a key-up.
  for (int i = 0; i < 3; i++) {
    calc->Perform(WM_KEYDOWN, '5', 0);
    calc->Perform(WM_CHAR, '5', 0);
  }
  // Three characters arrived but only one digit was typed, since no key-up came between them.
  EXPECT_EQ(calc->Display, "5");
  EXPECT_TRUE(calc->Button(cbNum5).Down);
  calc->Perform(WM_KEYUP, '5', 0);
  EXPECT_FALSE(calc->Button(cbNum5).Down);
  for (char c : String("1234")) {
    calc->Perform(WM_CHAR, c, 0);
    calc->Perform(WM_KEYUP, c, 0);
  }
  EXPECT_EQ(calc->Display, "51234");
  for (int i = 0; i < 3; i++) {
    calc->Perform(WM_KEYDOWN, VK_BACK, 0);
    calc->Perform(WM_CHAR, 8, 0);
  }
  calc->Perform(WM_KEYUP, VK_BACK, 0);
  // Each of the three repeats removes a digit: 51234, 5123, 512, 51.
  EXPECT_EQ(calc->Display, "51");
}

TEST_F(Calculator, KeysMapToButtons) {
  TForm* f = form(400, 300);
  TTextCalculator* calc = placed(f);
  f->Show();
  calc->SetFocus();
  // Simulated keys go to the focused window through the message queue, hence the SetFocus before
  // and the ProcessMessages at the end. The lambda below sends characters straight to the control
  // instead.
  auto key = [&](Word vk, bool ctrl = false) {
    if (ctrl) SimulateKey(VK_CONTROL, true);
    SimulateKey(vk, true);
    SimulateKey(vk, false);
    if (ctrl) SimulateKey(VK_CONTROL, false);
    Application->ProcessMessages();
  };
  auto chars = [&](const char* s) {
    for (; *s; s++) {
      calc->Perform(WM_CHAR, *s, 0);
      calc->Perform(WM_KEYUP, 0, 0);
    }
  };
  // "@" is the square root, so 16 becomes 4.
  chars("16@");
  EXPECT_EQ(calc->Display, "4");
  key(VK_F9);
  EXPECT_EQ(calc->Display, "-4");
  // R alone is the reciprocal, 1 / -4 = -0.25; with Ctrl it recalls the memory.
  key('R');
  EXPECT_EQ(calc->Display, "-0.25");
  key(VK_ESCAPE);
  EXPECT_EQ(calc->Display, "0");
  chars("8");
  key('M', true);  // memory store
  EXPECT_EQ(calc->Memory(), 8);
  key('P', true);  // memory add
  EXPECT_EQ(calc->Memory(), 16);
  // Delete clears the display but not the memory, as the recall of 16 shows.
  key(VK_DELETE);
  EXPECT_EQ(calc->Display, "0");
  key('R', true);  // memory recall
  EXPECT_EQ(calc->Display, "16");
  key('L', true);  // memory clear
  EXPECT_EQ(calc->Memory(), 0);
  chars("*2");
  key(VK_RETURN);
  EXPECT_EQ(calc->Display, "32");
  // The 32 on the display is the left operand: 32 * 50 % = 16.
  chars("*50%");
  EXPECT_EQ(calc->Display, "16");
  key('C');
  EXPECT_EQ(calc->Display, "0");
  // Compared for equality, so the control asks for the arrow keys and for nothing else, such as
  // Tab.
  EXPECT_EQ(calc->Perform(WM_GETDLGCODE, 0, 0), LRESULT(DLGC_WANTARROWS));
}

TEST_F(Calculator, PictureOfTheButtons) {
  TForm* f = form(460, 170);
  f->SetColor(clWhite);
  TTextCalculator* standard = placed(f, 5, 5);
  TTextCalculator* flat = placed(f, 230, 5);
  flat->SetButtonStyle(bsFlat);
  flat->SetShowButtonFrame(true);
  f->Show();
  standard->SetFocus();
  Application->ProcessMessages();
  // Each caption in its colour, inside its button.
  auto inked = [&](TdxCalcButtonKind kind, TColor colour) {
    TRect r = standard->Button(kind).BtnRect;
    // Paints what is still pending, since the pixels are read from the window itself.
    UpdateWindow(standard->Handle());
    HDC dc = GetDC(standard->Handle());
    bool found = false;
    // The margin of 3 pixels keeps the button's frame out of the search; one pixel of exactly the
    // right colour is enough.
    for (int y = r.Top + 3; y < r.Bottom - 3; y++)
      for (int x = r.Left + 3; x < r.Right - 3; x++) found = found || GetPixel(dc, x, y) == cctest::sys(colour);
    ReleaseDC(standard->Handle(), dc);
    return found;
  };
  for (auto [kind, colour] : std::initializer_list<std::pair<TdxCalcButtonKind, TColor>>{
           {cbBack, clMaroon}, {cbClear, clMaroon}, {cbMS, clRed}, {cbNum5, clBlue}, {cbDecimal, clBlue},
           {cbSqrt, clNavy}, {cbRev, clNavy}, {cbEqual, clRed}, {cbAdd, clRed}})
    EXPECT_TRUE(inked(kind, colour)) << kind;
  // The memory is zero, so MR is greyed and must show no red.
  EXPECT_FALSE(inked(cbMR, clRed));
  EXPECT_FALSE(inked(cbNum5, clRed));
  cctest::savePng(f, "treelist-calculator.png");
}
