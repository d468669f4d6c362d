/*
 * Checks what a memo shows around and behind its text: the hint window, the gutter's area and
 * brush, and a gradient and a tiled picture painted together with the line highlight. The painting
 * test sets everything up, lets the messages run so that the window is drawn, then reads single
 * pixels back from the screen.
 */
#include "codeedit/dcmemo.h"
#include "codeedit/dcparser.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "codeedit/tests/MemoTestKit.h"

#include <gtest/gtest.h>

namespace {

class MemoBackgroundTest : public MemoControlsTest {};

TEST_F(MemoBackgroundTest, TheHintWindowIsTheMemosAndClosesWithTheFocus) {
  TDCMemo* m = memo();
  TPopupHint* hint = m->HintWindow();
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->Owner(), m);
  EXPECT_EQ(m->HintDelay(), 500);
  // The pointer never leaves the memo's hint.
  EXPECT_TRUE(hint->PointerInHintArea(TRect{0, 0, 10, 10}, TPoint{500, 500}));
  // The memo needs the focus first, or moving it to the edit below would take nothing away from
  // the memo.
  m->SetFocus();
  Application->ProcessMessages();
  hint->ShowHintAt(m->ClientToScreen({20, 20}), "a hint");
  EXPECT_TRUE(hint->Visible());
  auto* other = make<TEdit>(m->Parent(), 0, 202, 60, 16);
  other->SetFocus();
  Application->ProcessMessages();
  EXPECT_FALSE(hint->Visible());
}

TEST_F(MemoBackgroundTest, TheGutterBackgroundIsTheGutter) {
  TDCMemo* m = memo();
  m->SetOptions(m->Options() + TMemoOptions{moDrawGutter});
  TRect r;
  m->GutterBackground()->GetBackgroundRect(r);
  EXPECT_EQ(r, (TRect{0, 0, 32, 201}));
  m->GutterBrush()->SetColor(clYellow);
  EXPECT_EQ(m->GutterBackground()->GetBrushHandle(), m->GutterBrush()->Handle());
  // A memo with neither owner nor parent, so it is freed by hand. The rectangle still holds the
  // values from above, so the zeros show that the call writes it.
  auto* detached = new TDCMemo(nullptr);
  detached->GutterBackground()->GetBackgroundRect(r);
  EXPECT_EQ(r, (TRect{0, 0, 0, 0}));
  detached->Free();
}

TEST_F(MemoBackgroundTest, GradientAndGutterPicture) {
  TDCMemo* m = memo();
  m->SetSyntaxParser(new TSqlParser(m->Owner()));
  m->SetOptions(TMemoOptions{moDrawGutter, moColorSyntax});
  // "select" has six letters, so column 6 is the blank where the background is sampled later. The
  // text has four lines, which leaves the row at six line heights empty.
  m->SetText("select ID, NAME\r\n  from EMP\r\n where ID = 1 -- first\r\n/* done */");
  m->MemoBackground()->SetGradientBeginColor(clWhite);
  m->MemoBackground()->SetGradientEndColor(clSkyBlue);
  m->SetBkgndOption(boVertGradient);
  // A tiled two-colour picture in the gutter.
  TBitmap tile;
  tile.SetWidth(8);
  tile.SetHeight(8);
  tile.Canvas()->Brush()->SetColor(clMoneyGreen);
  tile.Canvas()->FillRect(TRect{0, 0, 8, 8});
  // Teal covers only the tile's upper left quarter: pixel (1, 1) falls on teal and (5, 1) on the
  // green beside it.
  tile.Canvas()->Brush()->SetColor(clTeal);
  tile.Canvas()->FillRect(TRect{0, 0, 4, 4});
  m->GutterBackground()->SetBackground(&tile);
  m->GutterBackground()->SetBkgndOption(boTile);
  m->LineHighlight()->Brush()->SetColor(clInfoBk);
  m->LineHighlight()->SetVisible(true);
  m->SetFocus();
  m->Source()->SetCaret(2, 1);
  Application->ProcessMessages();
  // The pixel checks below read the background's bitmap, so the test stops here without one.
  ASSERT_TRUE(m->MemoBackground()->HasBackground());
  ASSERT_TRUE(m->GutterBackground()->HasBackground());

  Integer lh = m->GetLineHeight();
  // Row tails show the gradient: lighter at the top than further down.
  COLORREF top = cctest::pixel(m, 380, 2), low = cctest::pixel(m, 380, 6 * lh);
  EXPECT_EQ(top, GetPixel(m->MemoBackground()->Bitmap()->Canvas()->Handle(), 380, 2));
  EXPECT_NE(top, low);
  // Behind the text too: a blank between two words of line 0.
  EXPECT_EQ(cctest::pixel(m, 32 + 6 * m->GetCharWidth() + 2, 2),
            GetPixel(m->MemoBackground()->Bitmap()->Canvas()->Handle(), 32 + 6 * m->GetCharWidth() + 2, 2));
  // The caret's row is highlighted over the gradient.
  EXPECT_EQ(cctest::pixel(m, 380, lh + lh / 2), cctest::sys(clInfoBk));
  // The gutter shows its picture with the two edge lines at its right.
  EXPECT_EQ(cctest::pixel(m, 1, 1), COLORREF(clTeal));
  EXPECT_EQ(cctest::pixel(m, 5, 1), COLORREF(clMoneyGreen));
  // The gutter is 32 pixels wide, so 30 and 31 are its last two columns.
  EXPECT_EQ(cctest::pixel(m, 30, 50), cctest::sys(m->GutterBackColor()));
  EXPECT_EQ(cctest::pixel(m, 31, 50), COLORREF(clGray));
  cctest::savePng(m->Parent(), "memo-background.png");
}

}  // namespace
