#include "platform/Buttons.h"

#include <gtest/gtest.h>

#include "platform/ExtCtrls.h"
#include "platform/Streaming.h"
#include "platform/tests/CommonControlsTestKit.h"

using namespace cctest;

namespace {
class ButtonsTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    RegisterButtonsClasses();
    RegisterExtCtrlsClasses();
  }
  TSpeedButton* button(TWinControl* parent, int left, Integer group = 0) {
    auto* b = new TSpeedButton(parent);
    b->SetParent(parent);
    b->SetBounds(left, 0, 23, 22);
    b->SetGroupIndex(group);
    return b;
  }
  // A glyph strip of n square images of size s, each filled with its colour on an olive background.
  static TBitmap* strip(int n, int s, std::initializer_list<TColor> colours) {
    auto* b = new TBitmap;
    b->SetWidth(n * s);
    b->SetHeight(s);
    b->Canvas()->Brush()->SetColor(clOlive);
    b->Canvas()->FillRect({0, 0, n * s, s});
    int i = 0;
    for (TColor c : colours) {
      b->Canvas()->Brush()->SetColor(c);
      b->Canvas()->FillRect({i * s + 4, 4, i * s + s - 4, s - 4});
      ++i;
    }
    return b;
  }
};

struct ClickCounter : TObject {
  int clicks = 0;
  void Click(TObject*) { ++clicks; }
};
}  // namespace

TEST_F(ButtonsTest, DownFollowsGroupAndAllowAllUp) {
  TForm* f = form();
  auto* loose = button(f, 0);
  auto* a = button(f, 30, 1);
  auto* b = button(f, 60, 1);
  auto* other = button(f, 90, 2);
  // Ungrouped buttons never stay down.
  loose->SetDown(true);
  EXPECT_FALSE(loose->Down());
  a->SetDown(true);
  other->SetDown(true);
  b->SetDown(true);
  EXPECT_FALSE(a->Down());
  EXPECT_TRUE(b->Down());
  EXPECT_TRUE(other->Down());  // another group
  // Without AllowAllUp the last one down cannot go up.
  b->SetDown(false);
  EXPECT_TRUE(b->Down());
  // AllowAllUp set on one reaches the group.
  a->SetAllowAllUp(true);
  EXPECT_TRUE(b->AllowAllUp());
  b->SetDown(false);
  EXPECT_FALSE(b->Down());
}

TEST_F(ButtonsTest, MouseClicksAndGroupToggles) {
  TForm* f = form();
  auto* plain = button(f, 0);
  auto* g1 = button(f, 30, 1);
  auto* g2 = button(f, 60, 1);
  g1->SetAllowAllUp(true);
  ClickCounter counter;
  for (auto* b : {plain, g1, g2}) b->OnClick = TNotifyEvent(&counter, &ClickCounter::Click);
  f->Show();

  // Held: the pressed look; released over it: a click, and an ungrouped button comes up.
  press(plain->ClientToScreen({5, 5}), true);
  EXPECT_EQ(plain->State(), bsDown);
  press(plain->ClientToScreen({5, 5}), false);
  EXPECT_EQ(plain->State(), bsUp);
  EXPECT_EQ(counter.clicks, 1);
  // Released outside: no click.
  press(plain->ClientToScreen({5, 5}), true);
  press(plain->ClientToScreen({5, 60}), false);
  EXPECT_EQ(counter.clicks, 1);

  click(g1, 5, 5);
  EXPECT_TRUE(g1->Down());
  EXPECT_EQ(g1->State(), bsExclusive);
  click(g2, 5, 5);
  EXPECT_TRUE(g2->Down());
  EXPECT_FALSE(g1->Down());
  click(g2, 5, 5);  // all up allowed
  EXPECT_FALSE(g2->Down());
  EXPECT_EQ(counter.clicks, 4);
}

TEST_F(ButtonsTest, GlyphStripSetsNumGlyphsAndDrawsTheStateImages) {
  TForm* f = form();
  f->SetColor(clBtnFace);
  auto* holder = make<TPanel>(f, 0, 0, 200, 100);
  holder->SetBevelOuter(bvNone);
  auto* b = button(holder, 10, 1);
  b->SetAllowAllUp(true);
  TBitmap* g = strip(4, 16, {clRed, clBlue, clLime, clYellow});
  b->SetGlyph(g);
  delete g;
  EXPECT_EQ(b->NumGlyphs(), 4);
  f->Show();
  // Up: the first image, centred, its olive background left out.
  TPoint gp;
  TRect tb;
  b->CalcLayout(b->ClientRect(), gp, tb);
  EXPECT_EQ(gp, (TPoint{4, 3}));
  EXPECT_EQ(pixel(holder, 10 + gp.X + 8, gp.Y + 8), RGB(255, 0, 0));
  EXPECT_EQ(pixel(holder, 10 + gp.X + 1, gp.Y + 1), sys(clBtnFace));
  // Disabled: the second image; exclusive (down in a group): the fourth, one pixel further.
  b->SetEnabled(false);
  EXPECT_EQ(pixel(holder, 10 + gp.X + 8, gp.Y + 8), RGB(0, 0, 255));
  b->SetEnabled(true);
  b->SetDown(true);
  EXPECT_EQ(pixel(holder, 10 + gp.X + 9, gp.Y + 9), RGB(255, 255, 0));

  // One image: the disabled look is engraved from it (shadow where the ink was).
  g = strip(1, 16, {clBlack});
  b->SetGlyph(g);
  delete g;
  EXPECT_EQ(b->NumGlyphs(), 1);
  b->SetDown(false);
  b->SetEnabled(false);
  EXPECT_EQ(pixel(holder, 10 + gp.X + 8, gp.Y + 8), sys(clBtnShadow));
  EXPECT_EQ(pixel(holder, 10 + gp.X + 12, gp.Y + 12), sys(clBtnHighlight));
}

TEST_F(ButtonsTest, LayoutPlacesGlyphAndCaptionByMarginAndSpacing) {
  TForm* f = form();
  auto* b = button(f, 0);
  b->SetBounds(0, 0, 100, 40);
  TBitmap* g = strip(1, 16, {clRed});
  b->SetGlyph(g);
  delete g;
  b->SetCaption("Go");
  TPoint gp;
  TRect tb;
  b->CalcLayout(b->ClientRect(), gp, tb);
  Integer tw = tb.Width();
  ASSERT_GT(tw, 0);
  // Centred together: glyph, 4 pixels, caption.
  EXPECT_EQ(gp.X, (100 - (16 + 4 + tw) + 1) / 2);
  EXPECT_EQ(tb.Left, gp.X + 16 + 4);
  EXPECT_EQ(gp.Y, 12);

  struct Case {
    TButtonLayout layout;
    Integer margin;
    TPoint glyph;
  };
  const Case cases[] = {
      {blGlyphLeft, 3, {3, 12}},
      {blGlyphRight, 3, {100 - 3 - 16, 12}},
      {blGlyphTop, 2, {42, 2}},
      {blGlyphBottom, 2, {42, 40 - 2 - 16}},
  };
  for (const Case& c : cases) {
    b->SetLayout(c.layout);
    b->SetMargin(c.margin);
    b->CalcLayout(b->ClientRect(), gp, tb);
    EXPECT_EQ(gp, c.glyph) << int(c.layout);
  }
  b->SetMargin(-5);  // below -1: ignored
  EXPECT_EQ(b->Margin(), 2);
}

TEST_F(ButtonsTest, FlatButtonShowsItsFrameOnlyUnderTheMouse) {
  TForm* f = form();
  f->SetColor(clBtnFace);
  auto* holder = make<TPanel>(f, 0, 0, 200, 100);
  holder->SetBevelOuter(bvNone);
  auto* b = button(holder, 10);
  b->SetTop(10);
  b->SetFlat(true);
  f->Show();
  EXPECT_EQ(pixel(holder, 10, 10), sys(clBtnFace));
  moveTo(b->ClientToScreen({5, 5}));
  EXPECT_TRUE(b->MouseInControl());
  EXPECT_EQ(pixel(holder, 10, 10), sys(clBtnHighlight));
  moveTo(holder->ClientToScreen({150, 80}));
  EXPECT_FALSE(b->MouseInControl());
  EXPECT_EQ(pixel(holder, 10, 10), sys(clBtnFace));
}

TEST_F(ButtonsTest, SpeedButtonLoadsFromADescription) {
  const char* text =
      "object Form1: TForm\n"
      "  BorderStyle = bsNone\n"
      "  object Btn: TSpeedButton\n"
      "    Left = 4\n    Top = 4\n    Width = 30\n    Height = 25\n"
      "    GroupIndex = 3\n    Down = True\n    AllowAllUp = True\n    Flat = True\n"
      "    Margin = 2\n    Spacing = 6\n    Layout = blGlyphTop\n    Caption = 'Run'\n"
      "  end\n"
      "end\n";
  auto* f = new TForm(nullptr);
  owned.push_back(f);
  StringToComponent(text, f);
  auto* b = dynamic_cast<TSpeedButton*>(f->FindComponent("Btn"));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GroupIndex(), 3);
  EXPECT_TRUE(b->Down());
  EXPECT_TRUE(b->AllowAllUp());
  EXPECT_TRUE(b->Flat());
  EXPECT_EQ(b->Margin(), 2);
  EXPECT_EQ(b->Spacing(), 6);
  EXPECT_EQ(b->Layout(), blGlyphTop);
  EXPECT_EQ(b->BoundsRect(), (TRect{4, 4, 34, 29}));
}

TEST_F(ButtonsTest, BitBtnDrawsItsGlyphAndItsKindGivesCaptionAndResult) {
  TForm* f = form(300, 200);
  f->SetColor(clBtnFace);
  auto* ok = make<TBitBtn>(f, 10, 10, 90, 30);
  ok->SetKind(TBitBtnKind::bkOK);
  EXPECT_EQ(ok->GetText(), "OK");
  EXPECT_EQ(ok->ModalResult(), mrOk);
  EXPECT_TRUE(ok->Default());
  auto* custom = make<TBitBtn>(f, 10, 50, 90, 30);
  TBitmap* g = strip(1, 16, {clBlue});
  custom->SetGlyph(g);
  delete g;
  custom->SetMargin(4);
  f->Show();
  // Drawn by the button: the window stays owner-drawn while the default outline moves.
  EXPECT_EQ(GetWindowLong(custom->Handle(), GWL_STYLE) & 0xF, LONG(BS_OWNERDRAW));
  custom->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(GetWindowLong(custom->Handle(), GWL_STYLE) & 0xF, LONG(BS_OWNERDRAW));
  EXPECT_EQ(GetWindowLong(ok->Handle(), GWL_STYLE) & 0xF, LONG(BS_OWNERDRAW));
  // The glyph's ink at the margin, vertically centred.
  EXPECT_EQ(pixel(custom, 4 + 8, 15), RGB(0, 0, 255));
  EXPECT_EQ(pixel(custom, 4 + 2, 15), sys(clBtnFace));  // its olive is left out
  // The kind's tick is drawn in green somewhere on the OK button.
  bool green = false;
  for (int x = 0; x < 90 && !green; ++x)
    for (int y = 0; y < 30 && !green; ++y) green = pixel(ok, x, y) == RGB(0, 128, 0);
  EXPECT_TRUE(green);
  // Clicking it ends a modal form with its result.
  click(ok, 40, 15);
  EXPECT_EQ(f->ModalResult(), mrOk);
  savePng(f, "bitbtn.png");
}
