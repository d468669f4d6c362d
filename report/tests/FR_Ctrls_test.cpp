/*
 * Drives speed buttons, glyph lists, a combo edit and a colour selector with simulated mouse
 * input, then checks the state, events and pixels that result. Tests take a form from
 * ControlsTest, put controls on it and count events through a TCounter on the test's stack. The
 * glyph tests draw their bitmaps with OliveGlyph, so its pixel positions are the ones they read
 * back. The selector tests add a log of chosen colours and a hook that answers the colour dialog,
 * which has to be removed again when a test ends.
 */
#include "report/FR_Ctrls.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Dialogs.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "report/FR_Color.h"

namespace {

using cctest::sys;

// Counts the events bound to it.
struct TCounter : TObject {
  // Nothing resets this, so later checks in a test expect running totals.
  Integer N = 0;
  void Hit(TObject*) { ++N; }
};

class FrCtrlsTest : public ControlsTest {
protected:
  // A 16 x 16 olive glyph with a red, a button-face and a black pixel.
  static void OliveGlyph(TBitmap& B, Integer W = 16, Integer H = 16) {
    B.SetSize(W, H);
    B.Canvas()->Brush()->SetColor(clOlive);
    B.Canvas()->FillRect(TRect{0, 0, W, H});
    B.Canvas()->SetPixels(1, 1, clRed);
    // A bitmap stores real colours, so the system colour is resolved to its RGB value before it is
    // written.
    B.Canvas()->SetPixels(2, 1, ColorToRGB(clBtnFace));
    B.Canvas()->SetPixels(4, 4, clBlack);
  }
  // Both points are in C's client coordinates, and To may lie outside the control, which is how a
  // press is dragged off a button.
  static void Drag(TControl* C, TPoint From, TPoint To) {
    cctest::press(C->ClientToScreen(From), true);
    cctest::moveTo(C->ClientToScreen(To));
    cctest::press(C->ClientToScreen(To), false);
  }
};

TEST_F(FrCtrlsTest, InactiveGreyKeepsTransparentAndFacePixels) {
  auto* F = form();
  auto* B = make<TfrSpeedButton>(F, 0, 0, 22, 22);
  TBitmap G;
  OliveGlyph(G);
  B->SetGlyph(&G);
  // The mask drops the top byte, so a flag stored above the 24 colour bits cannot upset the
  // comparison.
  EXPECT_EQ(B->ButtonGlyph()->TransparentColor() & 0xFFFFFF, clOlive);
  TBitmap Grey;
  ASSERT_TRUE(B->ButtonGlyph()->GetImage(gsInactive, &Grey));
  // Pure red turns into its luminance: 0.299 * 255 = 76.2, cut to 76 in all three channels.
  EXPECT_EQ(COLORREF(Grey.Canvas()->Pixels(1, 1)), RGB(76, 76, 76));
  EXPECT_EQ(COLORREF(Grey.Canvas()->Pixels(2, 1)), sys(clBtnFace));
  // The background has to stay olive in the grey image, because that colour still marks the
  // see-through part.
  EXPECT_EQ(COLORREF(Grey.Canvas()->Pixels(0, 0)), COLORREF(clOlive));
  // The up image shows the face where the glyph was olive.
  TBitmap Up;
  ASSERT_TRUE(B->ButtonGlyph()->GetImage(gsUp, &Up));
  EXPECT_EQ(COLORREF(Up.Canvas()->Pixels(0, 0)), sys(clBtnFace));
  EXPECT_EQ(COLORREF(Up.Canvas()->Pixels(1, 1)), COLORREF(clRed));
}

TEST_F(FrCtrlsTest, ButtonsOfOneGlyphSizeShareAListThatGoesWithThem) {
  auto* F = form();
  // There may be no cache yet, which counts as no lists. The later checks are relative to this
  // number, so lists left by other controls do not matter.
  Integer Before = frGlyphCache() ? frGlyphCache()->ListCount() : 0;
  TBitmap G;
  OliveGlyph(G, 13, 13);  // a size no other test uses
  auto* A = make<TfrSpeedButton>(F, 0, 0, 22, 22);
  auto* B = make<TfrSpeedButton>(F, 30, 0, 22, 22);
  A->SetGlyph(&G);
  B->SetGlyph(&G);
  A->ButtonGlyph()->CreateButtonGlyph(gsUp);
  B->ButtonGlyph()->CreateButtonGlyph(gsUp);
  B->ButtonGlyph()->CreateButtonGlyph(gsDisabled);
  ASSERT_NE(A->ButtonGlyph()->List(), nullptr);
  EXPECT_EQ(A->ButtonGlyph()->List(), B->ButtonGlyph()->List());
  // One up image for A plus an up and a disabled image for B: equal images are not merged, each
  // button holds its own entries.
  EXPECT_EQ(A->ButtonGlyph()->List()->Count(), 3);
  EXPECT_EQ(frGlyphCache()->ListCount(), Before + 1);
  delete A;
  // Deleting A gives back only its single image. The list itself goes with its last user, so the
  // cache count drops back after B is deleted.
  EXPECT_EQ(B->ButtonGlyph()->List()->Count(), 2);
  delete B;
  EXPECT_EQ(frGlyphCache()->ListCount(), Before);
}

// The application keeps its forms to the end: a button still holding its glyph
// when the program exits must not take the image lists down after the
// window system's own tables are gone.
TEST_F(FrCtrlsTest, AGlyphStillShownAtExitEndsCleanly) {
  // This style runs the test again from the start in a fresh process, so the exit is tested
  // without state inherited from the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // std::exit runs the static destructors but not those of the block's locals, and the form is not
  // destroyed either, so the button still owns its image during shutdown. A crash there would
  // change the exit code; the empty pattern puts no condition on the error output.
  EXPECT_EXIT(
      {
        auto* B = make<TfrSpeedButton>(form(), 0, 0, 22, 22);
        TBitmap G;
        OliveGlyph(G, 11, 11);
        B->SetGlyph(&G);
        B->ButtonGlyph()->CreateButtonGlyph(gsUp);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(FrCtrlsTest, GlyphListReusesFreedSlots) {
  TGlyphList L(4, 4);
  TBitmap B;
  B.SetSize(4, 4);
  EXPECT_EQ(L.AddMasked(&B, clNone), 0);
  EXPECT_EQ(L.AddMasked(&B, clNone), 1);
  EXPECT_EQ(L.AddMasked(&B, clNone), 2);
  L.Delete(1);
  // Count gives the images in use, not the slots: 0 and 2 remain after slot 1 is freed.
  EXPECT_EQ(L.Count(), 2);
  // The gap at 1 is filled before the list grows, so the next image after it gets 3. The indexes
  // of the images still held do not move.
  EXPECT_EQ(L.AddMasked(&B, clNone), 1);
  EXPECT_EQ(L.AddMasked(&B, clNone), 3);
  EXPECT_EQ(L.Count(), 4);
}

TEST_F(FrCtrlsTest, NumGlyphsFollowsTheStrip) {
  // Without a set value the count is width / height: 64 / 16 = 4 and 32 / 16 = 2, but 96 / 16 = 6
  // is over the limit of 4 and falls back to 1. A set 7 is cut to 4, a set -1 ends at the 2 the
  // strip gave, and 3 is taken although 32 does not divide by it.
  struct Case {
    Integer W, H, Set, Expected;
  } Cases[] = {{64, 16, 0, 4}, {96, 16, 0, 1}, {32, 16, 0, 2}, {16, 16, 7, 4}, {32, 16, -1, 2}, {32, 16, 3, 3}};
  auto* F = form();
  for (const auto& C : Cases) {
    auto* B = make<TfrSpeedButton>(F, 0, 0, 22, 22);
    TBitmap G;
    OliveGlyph(G, C.W, C.H);
    B->SetGlyph(&G);
    // A Set of 0 in the table means the count is left as SetGlyph worked it out.
    if (C.Set) B->SetNumGlyphs(C.Set);
    EXPECT_EQ(B->NumGlyphs(), C.Expected) << C.W << "x" << C.H << " set " << C.Set;
    delete B;
  }
}

TEST_F(FrCtrlsTest, GroupedButtonsFollowTheDownRules) {
  auto* F = form();
  F->Show();
  auto* A = make<TfrSpeedButton>(F, 0, 0, 22, 22);
  auto* B = make<TfrSpeedButton>(F, 30, 0, 22, 22);
  auto* Loose = make<TfrSpeedButton>(F, 60, 0, 22, 22);
  A->SetGroupIndex(1);
  B->SetGroupIndex(1);
  A->SetDown(true);
  TCounter Clicks;
  B->OnClick = TNotifyEvent(&Clicks, &TCounter::Hit);
  cctest::click(B, 10, 10);
  EXPECT_TRUE(B->Down());
  EXPECT_FALSE(A->Down());
  EXPECT_EQ(Clicks.N, 1);
  cctest::click(B, 10, 10);
  // A second click cannot release the only down button of a group while AllowAllUp is off, though
  // it still counts as a click.
  EXPECT_TRUE(B->Down());
  A->SetAllowAllUp(true);
  // AllowAllUp belongs to the whole group: setting it on A changes B too, and that lets the next
  // click release B.
  EXPECT_TRUE(B->AllowAllUp());
  cctest::click(B, 10, 10);
  EXPECT_FALSE(B->Down());
  Loose->SetDown(true);
  // A button without a group index cannot be held down, so the call has no effect.
  EXPECT_FALSE(Loose->Down());
  // A press dragged off the button and let go there clicks nothing.
  Drag(B, {10, 10}, {100, 100});
  // Three clicks on B so far, the one that changed nothing included; the drag adds none.
  EXPECT_EQ(Clicks.N, 3);
}

TEST_F(FrCtrlsTest, DoubleClickOnlyOnADownButton) {
  auto* F = form();
  F->Show();
  auto* A = make<TfrSpeedButton>(F, 0, 0, 22, 22);
  TCounter Dbl;
  A->OnDblClick = TNotifyEvent(&Dbl, &TCounter::Hit);
  TPoint P = A->ClientToScreen({5, 5});
  // Two clicks on the same point make the window system report a double click.
  SimulateClick(P.X, P.Y);
  SimulateClick(P.X, P.Y);
  Application->ProcessMessages();
  EXPECT_EQ(Dbl.N, 0);
  A->SetGroupIndex(2);
  // With AllowAllUp off, the first click of the pair leaves A down, so it is still down when the
  // double click arrives.
  A->SetDown(true);
  SimulateClick(P.X, P.Y);
  SimulateClick(P.X, P.Y);
  Application->ProcessMessages();
  EXPECT_EQ(Dbl.N, 1);
}

TEST_F(FrCtrlsTest, FlatButtonFramesOnlyUnderTheMouse) {
  auto* F = form();
  F->Show();
  auto* A = make<TfrSpeedButton>(F, 10, 10, 22, 22);
  A->SetFlat(true);
  TBitmap G;
  OliveGlyph(G);
  A->SetGlyph(&G);
  TCounter Enter, Leave;
  A->OnMouseEnter = TNotifyEvent(&Enter, &TCounter::Hit);
  A->OnMouseLeave = TNotifyEvent(&Leave, &TCounter::Hit);
  // The pointer is parked away from the button first, so the result does not depend on where an
  // earlier test left it.
  cctest::moveTo(F->ClientToScreen({200, 150}));
  EXPECT_EQ(cctest::pixel(F, 10, 10), sys(clBtnFace));
  // Grey while the mouse is away: the red pixel of the glyph shows as 76.
  TPoint GP;
  TRect TB;
  // GP receives the glyph's place inside the button. Adding the button's offset of 10 and the red
  // pixel's offset of 1 gives the point to read on the form.
  A->CalcLayout(A->ClientRect(), GP, TB);
  EXPECT_EQ(cctest::pixel(F, 10 + GP.X + 1, 10 + GP.Y + 1), RGB(76, 76, 76));
  cctest::moveTo(F->ClientToScreen({20, 20}));
  EXPECT_EQ(Enter.N, 1);
  EXPECT_EQ(cctest::pixel(F, 10, 10), sys(clBtnHighlight));
  // The button covers 10 to 31 in both directions, so this is its bottom right pixel.
  EXPECT_EQ(cctest::pixel(F, 31, 31), sys(clBtnShadow));
  EXPECT_EQ(cctest::pixel(F, 10 + GP.X + 1, 10 + GP.Y + 1), COLORREF(clRed));
  cctest::moveTo(F->ClientToScreen({200, 150}));
  EXPECT_EQ(Leave.N, 1);
}

TEST_F(FrCtrlsTest, DisabledCaptionIsEngraved) {
  auto* F = form();
  F->Show();
  auto* A = make<TfrSpeedButton>(F, 0, 0, 60, 22);
  A->SetCaption("Go");
  A->SetEnabled(false);
  Application->ProcessMessages();
  // Forces any pending paint through, since GetPixel reads only what is already on the window.
  UpdateWindow(F->Handle());
  HDC Dc = GetDC(F->Handle());
  bool White = false, Grey = false;
  for (int Y = 0; Y < 22; ++Y)
    for (int X = 2; X < 58; ++X) {
      COLORREF P = GetPixel(Dc, X, Y);
      White = White || P == RGB(255, 255, 255);
      Grey = Grey || P == RGB(128, 128, 128);
    }
  ReleaseDC(F->Handle(), Dc);
  EXPECT_TRUE(White);
  EXPECT_TRUE(Grey);
}

TEST_F(FrCtrlsTest, ComboEditPlacesItsButton) {
  auto* F = form();
  F->Show();
  auto* C = make<TfrComboEdit>(F, 10, 10, 150, 21);
  Application->ProcessMessages();
  // Two pixels stay free on each side: the right edge is 150 - 2 = 148, the bottom 21 - 2 = 19,
  // and the panel is 17 wide.
  EXPECT_EQ(C->ButtonPanel()->BoundsRect(), (TRect{131, 2, 148, 19}));
  // The edit is a child window of the combo box, found by walking the siblings until the class
  // name fits; the handle ends up null if there is none.
  HWND Edit = GetWindow(C->Handle(), GW_CHILD);
  while (Edit && GetClassNameStr(Edit) != "EDIT") Edit = GetWindow(Edit, GW_HWNDNEXT);
  ASSERT_NE(Edit, nullptr);
  TRect R;
  GetWindowRect(Edit, &R);
  EXPECT_EQ(R.Width(), 125);
  EXPECT_TRUE(C->Button()->Enabled());
  C->SetButtonEnabled(false);
  EXPECT_FALSE(C->Button()->Enabled());
  // The button is enabled again first, so that the next check shows the effect of disabling the
  // whole control.
  C->SetButtonEnabled(true);
  C->SetEnabled(false);
  EXPECT_FALSE(C->Button()->Enabled());
  C->SetEnabled(true);
  TCounter Clicks;
  C->OnButtonClick = TNotifyEvent(&Clicks, &TCounter::Hit);
  cctest::click(C->Button(), 5, 5);
  EXPECT_EQ(Clicks.N, 1);
  // Clicking the button moves the focus into the field, held by either the control or its inner
  // edit.
  EXPECT_TRUE(C->Focused() || GetFocus() == Edit);
}

// ------------------------------------------------------------ colour selector

class ColorSelectorTest : public FrCtrlsTest {
protected:
  void TearDown() override {
    // The hook captures locals of the test by reference, so it must not outlive the test.
    SetCommonDialogHook(nullptr);
    FrCtrlsTest::TearDown();
  }
  struct Log : TObject {
    std::vector<TColor> Seen;
    // The cast is unchecked, so this handler may be bound only to a TColorSelector.
    void Selected(TObject* S) { Seen.push_back(static_cast<TColorSelector*>(S)->Color()); }
  };
  // A shown selector on red whose choices go to L.
  TColorSelector* Shown(Log& L) {
    auto* F = form();
    F->Show();
    auto* S = new TColorSelector(F);
    S->SetParent(F);
    // Bound before the colour is set, so a notification from SetColor would show up in the log as
    // an extra entry.
    S->OnColorSelected = TNotifyEvent(&L, &Log::Selected);
    S->SetColor(clRed);
    return S;
  }
};

TEST_F(ColorSelectorTest, SettingTheColourPressesItsButton) {
  auto* F = form();
  auto* S = new TColorSelector(F);
  S->SetParent(F);
  EXPECT_EQ(S->Width(), 96);
  EXPECT_EQ(S->Height(), 132);
  // The squares are 22 wide, four to a row, behind a margin of 4. Index 10 is row 2, column 2, so
  // it starts at 4 + 2 * 22 = 48. Button 16 lies below the four rows, at 4 + 4 * 22 = 92, across
  // the full width.
  EXPECT_EQ(S->Button(10)->BoundsRect(), (TRect{48, 48, 70, 70}));
  EXPECT_EQ(S->Button(16)->BoundsRect(), (TRect{4, 92, 92, 110}));
  EXPECT_EQ(S->Button(17)->GetText(), "Other...");
  S->SetColor(clTransparentColor);
  EXPECT_TRUE(S->Button(16)->Down());
  // The low byte of a TColor is red, so this is the same value as clRed.
  S->SetColor(TColor(0x0000FF));
  EXPECT_TRUE(S->Button(10)->Down());
  EXPECT_FALSE(S->Button(16)->Down());
  // A colour that none of the squares has presses the "Other..." button, whose glyph then shows
  // it.
  S->SetColor(TColor(0x123456));
  EXPECT_TRUE(S->Button(17)->Down());
  EXPECT_FALSE(S->Button(10)->Down());
  EXPECT_EQ(S->Button(17)->Glyph()->Canvas()->Pixels(8, 8) & 0xFFFFFF, 0x123456);
  // Olive is a colour like the others, not see-through.
  TBitmap Up;
  S->Button(4)->ButtonGlyph()->GetImage(gsUp, &Up);
  EXPECT_EQ(COLORREF(Up.Canvas()->Pixels(8, 8)), COLORREF(clOlive));
}

TEST_F(ColorSelectorTest, ChoosingHidesAndTellsOnce) {
  Log L;
  auto* S = Shown(L);
  cctest::click(S->Button(13), 10, 10);
  EXPECT_FALSE(S->Visible());
  // Blue sits in the high byte of the colour value, so square 13 is pure blue.
  EXPECT_EQ(L.Seen, (std::vector<TColor>{TColor(0xFF0000)}));
}

TEST_F(ColorSelectorTest, OtherAsksTheColourDialog) {
  Log L;
  auto* S = Shown(L);
  TColor Asked = 0;
  bool FullOpen = false;
  bool Answer = false;
  // Stands in for the dialog: the return value is its OK or Cancel. The colour is written in both
  // cases, so a selector that took it after a Cancel would be caught.
  SetCommonDialogHook([&](TCommonDialogRequest& R) {
    auto* D = static_cast<TColorDialog*>(R.Dialog);
    Asked = R.Color;
    FullOpen = D->Options().Contains(cdFullOpen);
    R.Color = TColor(0x123456);
    return Answer;
  });
  cctest::click(S->Button(17), 10, 10);
  EXPECT_EQ(Asked, clRed);
  EXPECT_TRUE(FullOpen);
  EXPECT_TRUE(L.Seen.empty());
  EXPECT_EQ(S->Color(), clRed);
  // After a Cancel the pressed button goes back to the one of the old colour, although "Other..."
  // was clicked.
  EXPECT_TRUE(S->Button(10)->Down());
  // The second click needs a visible selector, whatever the cancelled one left behind.
  S->Show();
  Answer = true;
  cctest::click(S->Button(17), 10, 10);
  EXPECT_EQ(L.Seen, (std::vector<TColor>{TColor(0x123456)}));
  EXPECT_TRUE(S->Button(17)->Down());
}

}  // namespace
