/*
 * Tests the panel, bevel, shape, image, paint box, splitter, scroll box and radio group by
 * building them on a form and looking at what a user or a caller would find. Controls come either
 * from code or from a text description read with StringToComponent, which is why the fixture
 * registers their classes before a test runs. The checks then read properties and bounds, sample
 * drawn pixels once the form is shown, or feed in mouse, key and scroll input. Tests of
 * notifications hook an EventCounter to the control and compare its count with the number of user
 * actions.
 */
#include "platform/ExtCtrls.h"
#include "platform/RadioGroup.h"

#include <gtest/gtest.h>

#include "platform/Streaming.h"
#include "platform/tests/CommonControlsTestKit.h"

using namespace cctest;

namespace {
class ExtCtrlsTest : public ControlsTest {
protected:
  // The registrations let StringToComponent go from a class name such as TPanel or TRadioGroup to
  // the class itself; without them the loading tests would have nothing to create.
  void SetUp() override {
    ControlsTest::SetUp();
    RegisterExtCtrlsClasses();
    RegisterRadioGroupClasses();
  }
};

// Counts the notifications of an event it is hooked to.
struct EventCounter : TObject {
  int n = 0;
  void Event(TObject*) { ++n; }
};
}  // namespace

TEST_F(ExtCtrlsTest, PanelLoadsFromADescriptionAndPlacesChildrenInsideItsFrame) {
  const char* text =
      "object Form1: TForm\n"
      "  Left = 0\n  Top = 0\n  Width = 300\n  Height = 200\n  BorderStyle = bsNone\n"
      "  object Panel1: TPanel\n"
      "    Left = 10\n    Top = 10\n    Width = 200\n    Height = 100\n"
      "    BevelInner = bvLowered\n    BevelOuter = bvRaised\n    BevelWidth = 2\n    BorderWidth = 3\n"
      "    Caption = 'Hello'\n    Alignment = taLeftJustify\n"
      "    object Inner: TPanel\n      Align = alClient\n      BevelOuter = bvNone\n    end\n"
      "  end\n"
      "end\n";
  auto* f = new TForm(nullptr);
  owned.push_back(f);
  StringToComponent(text, f);
  auto* panel = dynamic_cast<TPanel*>(f->FindComponent("Panel1"));
  auto* inner = dynamic_cast<TPanel*>(f->FindComponent("Inner"));
  ASSERT_TRUE(panel && inner);
  EXPECT_EQ(panel->BevelInner(), bvLowered);
  EXPECT_EQ(panel->Alignment(), taLeftJustify);
  EXPECT_EQ(panel->GetText(), "Hello");
  EXPECT_EQ(panel->Color(), clBtnFace);
  // Two bevels of 2 and a border of 3: 7 on each side.
  EXPECT_EQ(inner->BoundsRect(), (TRect{7, 7, 193, 93}));
  // Taking the inner bevel away frees its 2 pixels on each side, so the inset falls from 7 to 2 +
  // 3 = 5. The alClient child has to follow at once, since nothing here asks for a new layout.
  panel->SetBevelInner(bvNone);
  EXPECT_EQ(inner->BoundsRect(), (TRect{5, 5, 195, 95}));
  // Written back, the panel keeps what differs from its defaults.
  String written = ComponentToString(panel);
  EXPECT_NE(written.find("BorderWidth = 3"), String::npos);
  // BevelInner was loaded as bvLowered but has been bvNone since the call above, so it is left out
  // although the description named it.
  EXPECT_EQ(written.find("BevelInner"), String::npos);
}

TEST_F(ExtCtrlsTest, PanelBevelsDrawTheirEdgeColours) {
  TForm* f = form(200, 100);
  // At 100 by 50 the panel's last pixel is (99, 49), and (50, 3) lies below the top edge, on the
  // face.
  auto* p = make<TPanel>(f, 0, 0, 100, 50);
  f->Show();
  // Raised: light top-left, dark bottom-right, face inside.
  EXPECT_EQ(pixel(p, 0, 0), sys(clBtnHighlight));
  EXPECT_EQ(pixel(p, 99, 49), sys(clBtnShadow));
  EXPECT_EQ(pixel(p, 50, 3), sys(clBtnFace));
  p->SetBevelOuter(bvLowered);
  EXPECT_EQ(pixel(p, 0, 0), sys(clBtnShadow));
  EXPECT_EQ(pixel(p, 99, 49), sys(clBtnHighlight));
}

TEST_F(ExtCtrlsTest, BevelShapesDrawLinesWhereTheyBelong) {
  struct Case {
    TBevelShape shape;
    TBevelStyle style;
    TPoint at;
    TColor colour;
  };
  // The points are for a bevel of 60 by 40. A line is two pixels thick, one of each colour: a
  // lowered top line is shadow in row 0 and highlight in row 1, a lowered bottom line ends with
  // highlight in row 39, and a lowered right line has its shadow in column 58, with 59 the last. A
  // lowered frame shows highlight at (1, 1), just inside its outer line.
  const Case cases[] = {
      {bsTopLine, bsLowered, {20, 0}, clBtnShadow},      {bsTopLine, bsLowered, {20, 1}, clBtnHighlight},
      {bsBottomLine, bsLowered, {20, 39}, clBtnHighlight}, {bsLeftLine, bsRaised, {0, 20}, clBtnHighlight},
      {bsRightLine, bsLowered, {58, 20}, clBtnShadow},   {bsBox, bsLowered, {0, 0}, clBtnShadow},
      {bsBox, bsRaised, {59, 39}, clBtnShadow},          {bsFrame, bsLowered, {1, 1}, clBtnHighlight},
  };
  TForm* f = form(200, 100);
  f->SetColor(clYellow);
  // The holder has no bevel of its own, since that edge would show up in the pixels meant for the
  // TBevel. The TBevel lies at the holder's origin, so the points above hold in both.
  auto* holder = make<TPanel>(f, 0, 0, 100, 60);
  holder->SetBevelOuter(bvNone);
  holder->SetColor(clYellow);
  auto* b = new TBevel(holder);
  b->SetParent(holder);
  b->SetBounds(0, 0, 60, 40);
  f->Show();
  for (const Case& c : cases) {
    // One TBevel goes through the cases in turn, so a new shape or style must also wipe out what
    // the one before it drew.
    b->SetShape(c.shape);
    b->SetStyle(c.style);
    EXPECT_EQ(pixel(holder, c.at.X, c.at.Y), sys(c.colour)) << "shape " << int(c.shape) << " at " << c.at.X << ","
                                                             << c.at.Y;
  }
  // Inside a line bevel the parent shows through.
  b->SetShape(bsTopLine);
  // Row 20 is well below the two rows of the top line, and RGB(255, 255, 0) is the holder's
  // yellow.
  EXPECT_EQ(pixel(holder, 20, 20), RGB(255, 255, 0));
}

TEST_F(ExtCtrlsTest, ShapeCircleStaysRoundAndCentredInAWideControl) {
  TForm* f = form(200, 100);
  f->SetColor(clWhite);
  auto* holder = make<TPanel>(f, 0, 0, 200, 100);
  holder->SetBevelOuter(bvNone);
  holder->SetColor(clWhite);
  auto* s = new TShape(holder);
  s->SetParent(holder);
  s->SetBounds(0, 0, 100, 40);
  s->Brush()->SetColor(clRed);
  s->SetShape(stCircle);
  f->Show();
  // A 40-pixel circle in the middle of 100: its centre is red, the corners of the control are not.
  EXPECT_EQ(pixel(holder, 50, 20), RGB(255, 0, 0));
  // The circle starts at column (100 - 40) / 2 = 30, so column 25 is outside it. An ellipse
  // stretched over the whole control would colour this pixel red.
  EXPECT_EQ(pixel(holder, 25, 20), RGB(255, 255, 255));
  EXPECT_EQ(pixel(holder, 2, 2), RGB(255, 255, 255));
  s->SetShape(stRectangle);
  EXPECT_EQ(pixel(holder, 2, 2), RGB(255, 0, 0));
  EXPECT_EQ(pixel(holder, 0, 0), RGB(0, 0, 0));  // the pen
}

TEST_F(ExtCtrlsTest, ImageCanvasMakesABitmapAndPlacementFollowsStretchAndCenter) {
  TForm* f = form(200, 100);
  auto* img = new TImage(f);
  img->SetParent(f);
  img->SetBounds(0, 0, 100, 80);
  // The image has no picture yet. Asking for its canvas makes a bitmap of the control's size, 100
  // by 80, for the drawing to land in.
  img->Canvas()->Brush()->SetColor(clBlue);
  img->Canvas()->FillRect({0, 0, 10, 10});
  ASSERT_NE(img->Picture()->Bitmap(), nullptr);
  EXPECT_EQ(img->Picture()->Width(), 100);
  EXPECT_EQ(img->Picture()->Height(), 80);

  auto* small = new TBitmap;
  small->SetWidth(20);
  small->SetHeight(10);
  // The picture must not depend on the object passed in: small is deleted right after, yet the
  // placements below still go by its 20 by 10.
  img->Picture()->SetGraphic(small);
  delete small;
  EXPECT_EQ(img->DestRect(), (TRect{0, 0, 20, 10}));
  // Centred, the bitmap starts at (100 - 20) / 2 = 40 across and (80 - 10) / 2 = 35 down.
  img->SetCenter(true);
  EXPECT_EQ(img->DestRect(), (TRect{40, 35, 60, 45}));
  // Center is still on here, so this also shows that Stretch wins over it.
  img->SetStretch(true);
  EXPECT_EQ(img->DestRect(), (TRect{0, 0, 100, 80}));
  // AutoSize goes by the picture's own 20 by 10, even while Stretch is on.
  img->SetAutoSize(true);
  EXPECT_EQ(img->Width(), 20);
  EXPECT_EQ(img->Height(), 10);

  auto* icon = new TIcon;
  img->Picture()->SetGraphic(icon);
  delete icon;
  // An icon offers no bitmap to draw on, and the call throws instead of putting a new bitmap in
  // the icon's place.
  EXPECT_THROW(img->Canvas(), EInvalidOperation);
}

TEST_F(ExtCtrlsTest, PaintBoxPaintsThroughOnPaint) {
  struct Painter : TObject {
    int calls = 0;
    void Paint(TObject* sender) {
      ++calls;
      auto* pb = static_cast<TPaintBox*>(sender);
      pb->Canvas()->Brush()->SetColor(clLime);
      pb->Canvas()->FillRect(pb->ClientRect());
    }
  } painter;
  TForm* f = form(200, 100);
  auto* pb = new TPaintBox(f);
  pb->SetParent(f);
  pb->SetBounds(10, 10, 30, 30);
  pb->OnPaint = TNotifyEvent(&painter, &Painter::Paint);
  f->Show();
  // The handler fills the box in the box's own coordinates. On the form that is the square from 10
  // to 40, which holds (20, 20).
  EXPECT_EQ(pixel(f, 20, 20), RGB(0, 255, 0));
  // How often the box is asked to paint is not fixed, so the test only wants it to have happened.
  EXPECT_GT(painter.calls, 0);
}

TEST_F(ExtCtrlsTest, SplitterDragResizesTheControlItTouches) {
  struct Case {
    TAlign align;
    TPoint drag;       // mouse movement
    Integer expected;  // the neighbour's new width or height
  };
  // The pane starts at 100 and MinSize is 30. A drag of -80 would leave 20, which is held at 30;
  // one of -95 would leave 5, which closes to 0. A drag of 400 stops at 400 - 3 - 30 = 367, the 3
  // being the splitter's thickness.
  const Case cases[] = {
      {alLeft, {30, 0}, 130},    // wider
      {alLeft, {-80, 0}, 30},    // not below MinSize
      {alLeft, {-95, 0}, 0},     // snapped shut well below it
      {alRight, {-40, 0}, 140},  // a right pane grows leftwards
      {alTop, {0, 20}, 120},
      {alBottom, {0, -150}, 250},
      {alLeft, {400, 0}, 367},  // stops MinSize short of the other side
  };
  for (const Case& c : cases) {
    TForm* f = form(400, 300);
    auto* pane = make<TPanel>(f, 0, 0, 100, 100);
    pane->SetAlign(c.align);
    auto* rest = make<TPanel>(f, 0, 0, 10, 10);
    rest->SetAlign(alClient);
    auto* s = new TSplitter(f);
    s->SetAlign(c.align);
    s->SetParent(f);
    // Put it just inside the pane's edge so that alignment orders it after the pane.
    switch (c.align) {
      case alLeft: s->SetLeft(pane->Width()); break;
      case alRight: s->SetLeft(pane->Left() - 3); break;
      case alTop: s->SetTop(pane->Height()); break;
      default: s->SetTop(pane->Top() - 3); break;
    }
    EventCounter moved;
    s->OnMoved = TNotifyEvent(&moved, &EventCounter::Event);
    f->Show();
    // The splitter resizes the control it finds at its edge, so a wrong layout order is caught
    // here and not as a puzzling size further down.
    ASSERT_EQ(s->FindControl(), pane) << int(c.align);
    TPoint start = s->ClientToScreen({1, 1});
    press(start, true);
    // The mouse goes halfway first, to check that a drag is measured from where it began. For a
    // drag of 30 the pane must end at 130, not at 100 + 15 + 30 = 145.
    moveTo({start.X + c.drag.X / 2, start.Y + c.drag.Y / 2});
    moveTo({start.X + c.drag.X, start.Y + c.drag.Y});
    press({start.X + c.drag.X, start.Y + c.drag.Y}, false);
    bool horizontal = c.align == alLeft || c.align == alRight;
    EXPECT_EQ(horizontal ? pane->Width() : pane->Height(), c.expected) << int(c.align) << " " << c.drag.X;
    // Two mouse moves and a release make one notification.
    EXPECT_EQ(moved.n, 1);
    // The splitter stays against the pane.
    EXPECT_EQ(s->FindControl() == pane || c.expected == 0, true);
  }
}

// Turned across at run time the splitter keeps its thickness; read from a
// description it takes the Width and Height written there, whatever comes
// first, so what the writer gives back reads back the same.
TEST_F(ExtCtrlsTest, SplitterTurnedAcrossKeepsItsThicknessAndReadsBackItsSize) {
  TForm* f = form(300, 200);
  f->SetName("Form1");
  auto* s = new TSplitter(f);
  s->SetName("S");
  s->SetParent(f);
  // Standing upright, the splitter has its thickness in Width. Turning it to alTop must carry the
  // 3 over to Height and not keep the 100 that was its length.
  s->SetBounds(0, 0, 3, 100);
  s->SetAlign(alTop);
  EXPECT_EQ(s->Height(), 3);
  EXPECT_EQ(s->Cursor(), crVSplit);
  // A thickness changed after the first turn has to travel as well: 6 goes to Width under alLeft
  // and back to Height under alBottom.
  s->SetHeight(6);
  s->SetAlign(alLeft);
  EXPECT_EQ(s->Width(), 6);
  EXPECT_EQ(s->Cursor(), crHSplit);
  s->SetAlign(alBottom);
  const TRect placed = s->BoundsRect();
  EXPECT_EQ(placed.Height(), 6);

  // In the first text Align comes last, when Width 300 and Height 6 have been read. Turning as at
  // run time would then take the 300 for the thickness. The second text is written from the form
  // above while its splitter lies at alBottom, 6 high.
  struct Case {
    const char* name;
    String text;
  } const cases[] = {
      {"size before Align",
       "object Form1: TForm\n  BorderStyle = bsNone\n  Width = 300\n  Height = 200\n"
       "  object S: TSplitter\n    Left = 0\n    Top = 194\n    Width = 300\n    Height = 6\n"
       "    Cursor = crVSplit\n    Align = alBottom\n  end\nend\n"},
      {"as written", ComponentToString(f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* read = new TForm(nullptr);
    owned.push_back(read);
    StringToComponent(c.text, read);
    auto* r = dynamic_cast<TSplitter*>(read->FindComponent("S"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Align(), alBottom);
    EXPECT_EQ(r->Height(), 6);
    EXPECT_EQ(r->Cursor(), crVSplit);
  }
}

TEST_F(ExtCtrlsTest, ScrollBoxScrollsToChildrenBeyondItsClient) {
  TForm* f = form(300, 300);
  auto* box = new TScrollBox(f);
  box->SetParent(f);
  box->SetBounds(0, 0, 200, 150);
  box->SetBorderStyle(bsNone);
  // The child ends at 400 + 40 = 440, far below the box's 150, but at 50 + 40 = 90 across, inside
  // its 200. So only the vertical bar is called for.
  auto* far = make<TPanel>(box, 50, 400, 40, 40);
  f->Show();
  Application->ProcessMessages();
  EXPECT_TRUE(box->VertScrollBar()->IsScrollBarVisible());
  EXPECT_FALSE(box->HorzScrollBar()->IsScrollBarVisible());
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(box->Handle(), SB_VERT, &si));
  // The range counts from 0, so its last position is 440 - 1.
  EXPECT_EQ(si.nMax, 439);

  // A page down moves the children up by what the bar moved.
  SendMessage(box->Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
  Integer pos = box->VertScrollBar()->Position();
  EXPECT_GT(pos, 0);
  EXPECT_EQ(far->Top(), 400 - pos);

  // The child is 40 high and the client about 150, so it can be shown whole, and both its edges
  // are checked.
  box->ScrollInView(far);
  EXPECT_GE(far->Top(), 0);
  EXPECT_LE(far->Top() + far->Height(), box->ClientHeight());
  // Scrolling back past the start stops at the start.
  SendMessage(box->Handle(), WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(box->VertScrollBar()->Position(), 0);
  // The child must be back at exactly 400, with no drift from the scrolling in between.
  EXPECT_EQ(far->Top(), 400);
  // With the child gone back in view, the bar goes.
  far->SetTop(20);
  Application->ProcessMessages();
  EXPECT_FALSE(box->VertScrollBar()->IsScrollBarVisible());
}

TEST_F(ExtCtrlsTest, RadioGroupMakesAButtonPerItemInColumns) {
  // ItemIndex stands before Items.Strings, so it is read while the group has no items. The group
  // has to keep the 1 until the strings arrive and only then check the button.
  const char* text =
      "object Form1: TForm\n"
      "  Width = 300\n  Height = 200\n  BorderStyle = bsNone\n"
      "  object Group: TRadioGroup\n"
      "    Left = 8\n    Top = 8\n    Width = 210\n    Height = 105\n"
      "    Caption = 'Join'\n    Columns = 2\n    ItemIndex = 1\n"
      "    Items.Strings = (\n      'Inner'\n      'Left outer'\n      'Right outer')\n"
      "  end\n"
      "end\n";
  auto* f = new TForm(nullptr);
  owned.push_back(f);
  StringToComponent(text, f);
  auto* g = dynamic_cast<TRadioGroup*>(f->FindComponent("Group"));
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->ButtonCount(), 3);
  EXPECT_EQ(g->Buttons(1)->GetText(), "Left outer");
  EXPECT_TRUE(g->Buttons(1)->Checked());
  EXPECT_FALSE(g->Buttons(0)->Checked());
  // Two columns: two buttons in the first, one in the second.
  EXPECT_EQ(g->Buttons(0)->Left(), 8);
  EXPECT_EQ(g->Buttons(2)->Left(), 8 + 100);
  EXPECT_EQ(g->Buttons(2)->Top(), g->Buttons(0)->Top());
  EXPECT_GT(g->Buttons(1)->Top(), g->Buttons(0)->Top());

  EventCounter clicks;
  g->OnClick = TNotifyEvent(&clicks, &EventCounter::Event);
  f->Show();
  // The click changes two buttons, one going on and one going off, but the group reports it once.
  click(g->Buttons(2), 5, 5);
  EXPECT_EQ(g->ItemIndex(), 2);
  EXPECT_FALSE(g->Buttons(1)->Checked());
  EXPECT_EQ(clicks.n, 1);
  // Set by code: the buttons follow, no click.
  g->SetItemIndex(-1);
  for (Integer i = 0; i < 3; ++i) EXPECT_FALSE(g->Buttons(i)->Checked());
  EXPECT_EQ(clicks.n, 1);
  // Deleting an item through the string list must take its button away too.
  g->Items()->Delete(2);
  EXPECT_EQ(g->ButtonCount(), 2);
  // The buttons are not part of the description.
  EXPECT_EQ(ComponentToString(f).find("TRadioButton"), String::npos);
}

// An arrow key in a group of radio buttons chooses the button it moves to, as
// a click does (once); a click chooses on release, without a second click.
TEST_F(ExtCtrlsTest, ArrowKeysInARadioGroupChooseTheButtonTheyMoveTo) {
  auto* f = new TForm(nullptr);
  owned.push_back(f);
  f->SetBounds(0, 0, 300, 200);
  auto* g = new TRadioGroup(f);
  g->SetParent(f);
  g->SetBounds(8, 8, 200, 105);
  for (const char* s : {"Portrait", "Landscape", "Both"}) g->Items()->Add(s);
  g->SetItemIndex(0);
  EventCounter clicks;
  g->OnClick = TNotifyEvent(&clicks, &EventCounter::Event);
  f->Show();
  // The keys go to the focused button, so the chosen one gets the focus first. Focusing it must
  // not count as a click, since the first step below expects a count of 1.
  g->Buttons(0)->SetFocus();
  Application->ProcessMessages();
  auto key = [](BYTE vk) {
    SimulateKey(vk, true);
    SimulateKey(vk, false);
    Application->ProcessMessages();
  };
  // From button 0 the keys lead to 1, 2, 1 and 0; Left goes back just as Up does.
  struct Step {
    BYTE Key;
    Integer Index;
  } steps[] = {{VK_DOWN, 1}, {VK_DOWN, 2}, {VK_UP, 1}, {VK_LEFT, 0}};
  int n = 0;
  for (const Step& s : steps) {
    key(s.Key);
    EXPECT_TRUE(g->Buttons(s.Index)->Focused()) << n;
    EXPECT_EQ(g->ItemIndex(), s.Index) << n;
    EXPECT_EQ(clicks.n, ++n);
  }
  click(g->Buttons(2), 5, 5);
  EXPECT_EQ(g->ItemIndex(), 2);
  EXPECT_EQ(clicks.n, n + 1);
}

TEST_F(ExtCtrlsTest, ARadioGroupsLoadedIndexIsHeldToItsItems) {
  struct Case {
    const char* index;
    Integer want;
  } const cases[] = {{"7", 1}, {"-5", -1}, {"1", 1}};
  // With two items the last index is 1, so 7 comes down to 1, while -5 comes up to -1, no choice.
  for (const Case& c : cases) {
    String text = String("object Form1: TForm\n  object Group: TRadioGroup\n    ItemIndex = ") + c.index +
                  "\n    Items.Strings = (\n      'Inner'\n      'Outer')\n  end\nend\n";
    auto* f = new TForm(nullptr);
    owned.push_back(f);
    StringToComponent(text, f);
    auto* g = dynamic_cast<TRadioGroup*>(f->FindComponent("Group"));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->ItemIndex(), c.want) << c.index;
    // For a wanted index of -1 the comparison is false for each button, so none may be checked.
    for (Integer i = 0; i < g->ButtonCount(); ++i) EXPECT_EQ(g->Buttons(i)->Checked(), i == c.want) << c.index;
  }
}

TEST_F(ExtCtrlsTest, ARadioGroupThatMayNotChangeKeepsItsChoice) {
  struct Locked : TRadioGroup {
    using TRadioGroup::TRadioGroup;
    bool CanModify() override { return false; }
  };
  TForm* f = form(300, 200);
  auto* g = new Locked(f);
  g->SetParent(f);
  g->SetBounds(8, 8, 200, 100);
  for (const char* s : {"Inner", "Left outer", "Right outer"}) g->Items()->Add(s);
  // CanModify holds back the user, not the program: this call still sets the index although it
  // returns false.
  g->SetItemIndex(0);
  EventCounter clicks;
  g->OnClick = TNotifyEvent(&clicks, &EventCounter::Event);
  f->Show();
  // The click must leave the old button checked, the clicked one unchecked and OnClick silent.
  click(g->Buttons(2), 5, 5);
  EXPECT_EQ(g->ItemIndex(), 0);
  EXPECT_TRUE(g->Buttons(0)->Checked());
  EXPECT_FALSE(g->Buttons(2)->Checked());
  EXPECT_EQ(clicks.n, 0);
}
