/*
 * Drives a check list box through simulated mouse, keyboard and raw window messages, then compares
 * the tick state of each item with what the input should have done. The fixture's helpers build a
 * three-item list and click at client coordinates. The tests cover ticking by box and by space
 * bar, states that travel with their items through inserts, deletes and window recreation, and
 * owner drawing beside the box.
 */
#include "platform/CheckLst.h"

#include <gtest/gtest.h>

#include "platform/tests/ControlsTestKit.h"

namespace {

class CheckListTest : public ControlsTest {
protected:
  TCheckListBox* list(TForm* f) {
    auto* c = make<TCheckListBox>(f, 10, 10, 150, 100);
    for (const char* s : {"EMPNO", "ENAME", "SAL"}) c->Items()->Add(s);
    return c;
  }
  // SimulateClick takes screen coordinates, so the client point is converted first. Pumping
  // messages afterwards lets the control handle the click before the caller checks anything.
  void click(TControl* c, int x, int y) {
    TPoint p = c->ClientToScreen({x, y});
    SimulateClick(p.X, p.Y);
    Application->ProcessMessages();
  }
};

TEST_F(CheckListTest, ClickOnTheBoxTicksAndTellsTheOwner) {
  TForm* f = form();
  TCheckListBox* c = list(f);
  std::vector<Integer> ticked;
  c->OnClickCheck = [&](TObject*) { ticked.push_back(c->ItemIndex()); };
  f->Show();
  Application->ProcessMessages();
  int ih = c->ItemHeight();
  click(c, 5, ih + 3);  // on the box of the second item
  EXPECT_TRUE(c->Checked(1));
  EXPECT_EQ(ticked, (std::vector<Integer>{1}));
  click(c, c->GetCheckWidth() + 20, 3);  // on the text of the first: selects only
  EXPECT_FALSE(c->Checked(0));
  EXPECT_EQ(c->ItemIndex(), 0);
  SimulateKey(VK_SPACE, true, ' ');
  SimulateKey(VK_SPACE, false, ' ');
  Application->ProcessMessages();
  EXPECT_TRUE(c->Checked(0));
  EXPECT_EQ(ticked, (std::vector<Integer>{1, 0}));
  // Item 1 is still ticked from the first click, so with grey allowed the next two clicks take it
  // from checked to unchecked and then to grayed.
  c->SetAllowGrayed(true);
  click(c, 5, ih + 3);
  EXPECT_EQ(c->State(1), cbUnchecked);
  click(c, 5, ih + 3);
  EXPECT_EQ(c->State(1), cbGrayed);
}

TEST_F(CheckListTest, StatesFollowTheirItems) {
  TForm* f = form();
  TCheckListBox* c = list(f);
  c->SetChecked(2, true);  // before the window: kept by position
  c->HandleNeeded();
  EXPECT_TRUE(c->Checked(2));
  c->Items()->Insert(0, "DEPTNO");
  EXPECT_TRUE(c->Checked(3));
  EXPECT_FALSE(c->Checked(2));
  // EMPNO goes, so SAL and its tick move from 3 back to 2.
  c->Items()->Delete(1);
  EXPECT_TRUE(c->Checked(2));
  c->SetFlat(false);
  c->RecreateWnd();
  EXPECT_EQ(c->Items()->Count(), 3);
  EXPECT_TRUE(c->Checked(2));
  EXPECT_THROW(c->Checked(3), EListError);
  c->Items()->Clear();
  EXPECT_EQ(c->Items()->Count(), 0);
}

// The list reads only the low int of a wide index: the states must lose the same item.
TEST_F(CheckListTest, ADeleteWithAWideIndexDropsTheSameItemsState) {
  TForm* f = form();
  TCheckListBox* c = list(f);
  c->SetChecked(2, true);
  // The low 32 bits of this index are 0, so EMPNO is deleted and the ticked SAL moves from 2 to 1.
  SendMessage(c->Handle(), LB_DELETESTRING, (WPARAM(1) << 40) | 0, 0);
  ASSERT_EQ(c->Items()->Count(), 2);
  EXPECT_EQ(c->Items()->Strings(1), "SAL");
  EXPECT_TRUE(c->Checked(1));
  EXPECT_FALSE(c->Checked(0));
}

TEST_F(CheckListTest, AnOwnerDrawsRightOfTheBox) {
  TForm* f = form();
  TCheckListBox* c = list(f);
  c->SetChecked(0, true);
  std::vector<TRect> rects;
  c->OnDrawItem = [&](TWinControl*, Integer, TRect r, TOwnerDrawState) {
    rects.push_back(r);
    r.Left += c->GetCheckWidth();
    c->Canvas()->Brush()->SetColor(clYellow);
    c->Canvas()->FillRect(r);
  };
  f->Show();
  Application->ProcessMessages();
  ASSERT_FALSE(rects.empty());
  EXPECT_EQ(rects[0].Left, 0);  // the whole item; the box is drawn first
  HDC dc = GetDC(c->Handle());
  EXPECT_EQ(GetPixel(dc, c->GetCheckWidth() + 5, 3), ColorToRGB(clYellow));
  // The ticked box shows a dark mark somewhere in its square.
  bool mark = false;
  for (int x = 0; x < c->GetCheckWidth(); ++x)
    for (int y = 0; y < c->ItemHeight(); ++y) mark |= GetPixel(dc, x, y) == RGB(0, 0, 0);
  EXPECT_TRUE(mark);
  ReleaseDC(c->Handle(), dc);
}

}  // namespace
