/*
 * Checks a panel split into two panes and a splitter: how it is laid out, how it reacts to changes
 * of side and visibility, and how it is streamed. The fixture registers the control classes, and
 * the layout tests then build panels in code and compare the bounds of panes and splitter. The
 * last test reads a form from text into TfrmSplit, whose published fields pick up the panel and
 * the buttons, and writes it out again to look at the order of the children.
 */
#include "toolkit/dcstdctl.h"

#include <gtest/gtest.h>

#include "platform/StdCtrls.h"
#include "platform/Streaming.h"
#include "platform/tests/ControlsTestKit.h"

namespace {

class SplitPanelTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // The description test names its classes only as text, so both sets are registered before
    // anything is read.
    RegisterDCStdCtlClasses();
    RegisterStdCtrlsClasses();
  }
};

class TfrmSplit : public TForm {
  DECLARE_CLASS(TfrmSplit, TForm)
  explicit TfrmSplit(TComponent* owner) : TForm(owner) {}
  TDCSplitPanel* SplitPanel1 = nullptr;
  TButton* Button1 = nullptr;
  TButton* Button2 = nullptr;
};

}  // namespace

// The strings are the object names used in the description; reading fills the pointers through
// them, so a renamed object would leave its field null.
IMPLEMENT_CLASS(TfrmSplit, p) {
  p.Field("SplitPanel1", &TfrmSplit::SplitPanel1);
  p.Field("Button1", &TfrmSplit::Button1);
  p.Field("Button2", &TfrmSplit::Button2);
}

TEST_F(SplitPanelTest, AMadePanelHasItsPanesAndABeveledSplitter) {
  TForm* f = form(500, 400);
  auto* sp = make<TDCSplitPanel>(f, 0, 0, 300, 150);
  sp->SetBounds(0, 0, 300, 150);
  f->Show();
  EXPECT_EQ(sp->ControlCount(), 3);
  EXPECT_EQ(sp->RightPane()->Align(), alRight);
  EXPECT_EQ(sp->LeftPane()->Align(), alClient);
  EXPECT_EQ(sp->Splitter()->Align(), alRight);
  EXPECT_EQ(sp->Splitter()->Width(), 3);
  EXPECT_TRUE(sp->SplitterBeveled());
  // The splitter lies directly against both panes: its left edge plus its width of 3 is where the
  // right pane starts, and the left pane ends where the splitter begins.
  EXPECT_EQ(sp->Splitter()->Left() + 3, sp->RightPane()->Left());
  EXPECT_EQ(sp->LeftPane()->Left() + sp->LeftPane()->Width(), sp->Splitter()->Left());
  // This panel gets no bounds at all, so 300 x 150 here is the constructor's own size, unlike the
  // one set explicitly above.
  auto* fresh = new TDCSplitPanel(f);
  EXPECT_EQ(fresh->Width(), 300);
  EXPECT_EQ(fresh->Height(), 150);
}

TEST_F(SplitPanelTest, TurningTheRightPaneAcrossKeepsItsShareOfThePanel) {
  // Results are rounded to the nearest pixel: 125 x 300 / 400 = 93.75 gives 94, and 20 x 400 / 300
  // = 26.67 gives 27. From right to left the axis stays the same, so 125 is kept.
  struct Case {
    TSpAlign from, to;
    Integer size;      // the right pane's width or height before
    Integer expected;  // its height or width after
  };
  // 400 x 300: across, a width becomes width x 300 / 400, a height height x 400 / 300
  for (Case c : {Case{spRight, spBottom, 125, 94}, Case{spLeft, spTop, 100, 75}, Case{spBottom, spLeft, 94, 125},
                 Case{spTop, spRight, 20, 27}, Case{spRight, spLeft, 125, 125}}) {
    // Labels a failure with both sides as one number, the old side in the tens and the new one in
    // the units.
    SCOPED_TRACE(int(c.from) * 10 + int(c.to));
    TForm* f = form(500, 400);
    auto* sp = make<TDCSplitPanel>(f, 0, 0, 400, 300);
    f->Show();
    sp->SetRightAlign(c.from);
    bool fromAcross = c.from == spTop || c.from == spBottom;
    // The size has to be set after the first SetRightAlign, because which dimension counts depends
    // on the side the pane is on.
    if (fromAcross) sp->RightPane()->SetHeight(c.size);
    else sp->RightPane()->SetWidth(c.size);
    sp->SetRightAlign(c.to);
    TMPanel* pane = sp->RightPane();
    bool across = c.to == spTop || c.to == spBottom;
    EXPECT_EQ(across ? pane->Height() : pane->Width(), c.expected);
    TSplitter* s = sp->Splitter();
    EXPECT_EQ(s->Align(), pane->Align());
    EXPECT_EQ(across ? s->Height() : s->Width(), 3);
    // The splitter stays on the inner edge of the right pane, so which of the two comes first
    // depends on the side.
    switch (c.to) {
      case spBottom: EXPECT_EQ(s->Top() + 3, pane->Top()); break;
      case spTop: EXPECT_EQ(pane->Top() + pane->Height(), s->Top()); break;
      case spLeft: EXPECT_EQ(pane->Left() + pane->Width(), s->Left()); break;
      case spRight: EXPECT_EQ(s->Left() + 3, pane->Left()); break;
    }
  }
}

TEST_F(SplitPanelTest, HidingTheLeftPaneGivesTheRightOneThePanelUntilItComesBack) {
  TForm* f = form(500, 400);
  auto* sp = make<TDCSplitPanel>(f, 0, 0, 400, 300);
  f->Show();
  sp->RightPane()->SetWidth(125);
  sp->SetRightAlign(spBottom);
  // Kept as the reference for both round trips below: hiding either pane and showing it again must
  // bring back exactly this rectangle.
  const TRect bottom = sp->RightPane()->BoundsRect();
  sp->SetLeftVisible(false);
  EXPECT_FALSE(sp->LeftPane()->Visible());
  EXPECT_FALSE(sp->Splitter()->Visible());
  TRect client = sp->ClientRect();
  // Shrinks the rectangle in place, and the result serves again below for the left pane.
  sp->AdjustClientRect(client);  // inside the bevel
  EXPECT_EQ(sp->RightPane()->BoundsRect(), client);
  sp->SetLeftVisible(true);
  EXPECT_TRUE(sp->LeftPane()->Visible());
  EXPECT_TRUE(sp->Splitter()->Visible());
  EXPECT_EQ(sp->RightPane()->Align(), alBottom);
  EXPECT_EQ(sp->RightPane()->BoundsRect(), bottom);
  EXPECT_EQ(sp->Splitter()->Top() + 3, sp->RightPane()->Top());

  // without the right pane the left one fills the panel
  sp->SetRightVisible(false);
  EXPECT_FALSE(sp->Splitter()->Visible());
  EXPECT_EQ(sp->LeftPane()->BoundsRect(), client);
  sp->SetRightVisible(true);
  EXPECT_TRUE(sp->Splitter()->Visible());
  EXPECT_EQ(sp->RightPane()->BoundsRect(), bottom);
}

TEST_F(SplitPanelTest, APanelReadFromADescriptionKeepsExactlyItsThreeChildren) {
  // The panes carry no names, so only their alignment tells them apart: with spLeft the alLeft
  // panel is the right pane and the alClient one the left pane. The numbers fit together: 1 + 150
  // = 151 for the splitter, 151 + 3 = 154 for the other pane, which ends at 399, one pixel inside
  // the panel's 400.
  const char* text =
      "object frmSplit: TfrmSplit\r\n"
      "  Left = 0\r\n  Top = 0\r\n  Width = 420\r\n  Height = 320\r\n"
      "  BorderStyle = bsNone\r\n"
      "  object SplitPanel1: TDCSplitPanel\r\n"
      "    Left = 0\r\n    Top = 0\r\n    Width = 400\r\n    Height = 300\r\n"
      "    RightAlign = spLeft\r\n"
      "    object TMPanel\r\n"
      "      Left = 154\r\n      Top = 1\r\n      Width = 245\r\n      Height = 298\r\n"
      "      Align = alClient\r\n"
      "      BevelOuter = bvNone\r\n"
      "      object Button1: TButton\r\n"
      "        Left = 8\r\n        Top = 8\r\n        Width = 75\r\n        Height = 25\r\n"
      "        Caption = 'In the list pane'\r\n"
      "      end\r\n"
      "    end\r\n"
      "    object TMPanel\r\n"
      "      Left = 1\r\n      Top = 1\r\n      Width = 150\r\n      Height = 298\r\n"
      "      Align = alLeft\r\n"
      "      BevelOuter = bvNone\r\n"
      "      object Button2: TButton\r\n"
      "        Left = 8\r\n        Top = 8\r\n        Width = 75\r\n        Height = 25\r\n"
      "        Caption = 'In the tree pane'\r\n"
      "      end\r\n"
      "    end\r\n"
      "    object TMDCSplitter\r\n"
      "      Left = 151\r\n      Top = 1\r\n      Width = 3\r\n      Height = 298\r\n"
      "      Align = alLeft\r\n"
      "    end\r\n"
      "  end\r\n"
      "end\r\n";
  auto* f = new TfrmSplit(nullptr);
  owned.push_back(f);
  StringToComponent(text, f);
  TDCSplitPanel* sp = f->SplitPanel1;
  ASSERT_NE(sp, nullptr);
  // A panel made in code already has three children, so reading three more must not leave six.
  ASSERT_EQ(sp->ControlCount(), 3);
  ASSERT_NE(sp->LeftPane(), nullptr);
  ASSERT_NE(sp->RightPane(), nullptr);
  EXPECT_EQ(f->Button1->Parent(), sp->LeftPane());
  EXPECT_EQ(f->Button2->Parent(), sp->RightPane());
  EXPECT_EQ(sp->RightPane()->Align(), alLeft);
  EXPECT_EQ(sp->RightPane()->Width(), 150);
  EXPECT_EQ(sp->Splitter()->Align(), alLeft);
  f->Show();
  EXPECT_EQ(sp->RightPane()->Left() + sp->RightPane()->Width(), sp->Splitter()->Left());

  const String written = ComponentToString(f);
  // The nameless panes are found through the captions of their buttons. The expected order is left
  // pane, right pane, splitter, and no further TMPanel may follow the splitter.
  auto left = written.find("Caption = 'In the list pane'"), right = written.find("Caption = 'In the tree pane'"),
       splitter = written.find("object TMDCSplitter");
  ASSERT_NE(left, String::npos);
  ASSERT_NE(right, String::npos);
  ASSERT_NE(splitter, String::npos);
  EXPECT_LT(left, right);
  EXPECT_LT(right, splitter);
  EXPECT_EQ(written.find("object TMPanel", splitter), String::npos);
}
