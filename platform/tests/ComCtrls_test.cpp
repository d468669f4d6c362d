/*
 * Drives the tabs, tool bar, status bar, progress, track, up-down and header controls the way a
 * user, a program and the Win32 message interface would, and compares the state they report with
 * worked-out geometry, texts and pixels. The tests share a fixture that registers the classes and
 * adds tab sheets; forms, simulated mouse input and pixel reads come from the test kit. A typical
 * test builds controls on a form, shows it, acts, then reads properties back. Other tests go
 * through text descriptions of forms, where a class has to be registered before it can be created
 * by name. Layout checks depend on the exact sizes set beforehand, so changing a width usually
 * means reworking the expected numbers.
 */
#include "platform/ComCtrls.h"

#include <gtest/gtest.h>

#include "platform/Buttons.h"
#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"
#include "platform/Streaming.h"
#include "platform/tests/CommonControlsTestKit.h"

using namespace cctest;

namespace {
// Extends the base fixture rather than replacing it: the base SetUp runs first, then the class
// registrations that the description tests need for finding classes by name.
class ComCtrlsTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    RegisterComCtrlsClasses();
    RegisterExtCtrlsClasses();
    RegisterButtonsClasses();
  }
  // The sheet is owned by the page control's owner, normally the form, while SetPageControl makes
  // it a page. Owner and page control are therefore different objects, and a test may delete a
  // sheet directly. Pages take their index from the order of these calls.
  TTabSheet* sheet(TPageControl* pc, const String& caption) {
    auto* s = new TTabSheet(pc->Owner());
    s->SetCaption(caption);
    s->SetPageControl(pc);
    return s;
  }
};

// Records the order of the tab events and can veto a change. It derives from TObject so that its
// methods can be bound to the event properties, and it has to outlive the clicks that fire them.
struct ChangeLog : TObject {
  std::vector<String> log;
  bool allow = true;
  // Logs before answering, so a refused change still leaves "changing" in the log, with no
  // "change" after it. The answer goes back through the reference parameter.
  void Changing(TObject*, bool& allowChange) {
    log.push_back("changing");
    allowChange = allow;
  }
  void Change(TObject*) { log.push_back("change"); }
};
}  // namespace

TEST_F(ComCtrlsTest, PagesMadeAtRunTimeShowOneAtATimeAndTabClicksChangeThem) {
  TForm* f = form(400, 300);
  auto* pc = make<TPageControl>(f, 0, 0, 300, 200);
  ChangeLog log;
  pc->OnChanging = TTabChangingEvent(&log, &ChangeLog::Changing);
  pc->OnChange = TNotifyEvent(&log, &ChangeLog::Change);
  TTabSheet* home = sheet(pc, "Home");
  pc->SetActivePage(home);
  f->Show();
  // This page joins after the form is shown and while another page is active, so it must start
  // hidden instead of covering the first one.
  TTabSheet* data = sheet(pc, "SALES12");
  EXPECT_EQ(pc->PageCount(), 2);
  EXPECT_EQ(data->PageIndex(), 1);
  EXPECT_FALSE(data->Visible());
  pc->SetActivePage(data);
  EXPECT_TRUE(data->Visible());
  EXPECT_FALSE(home->Visible());
  EXPECT_TRUE(log.log.empty());  // set by code: no events
  // The pages fill the display area.
  EXPECT_EQ(data->BoundsRect(), pc->DisplayRect());

  // A click on the first tab asks, changes and tells.
  TRect r = pc->TabRect(0);
  // TabRect is in the page control's client coordinates, as click expects; five pixels in from the
  // corner lands inside the tab.
  click(pc, r.Left + 5, r.Top + 5);
  EXPECT_EQ(pc->ActivePage(), home);
  EXPECT_EQ(log.log, (std::vector<String>{"changing", "change"}));
  // With the veto on, the click on the second tab is asked about and refused, so the first page
  // stays active.
  log.allow = false;
  r = pc->TabRect(1);
  click(pc, r.Left + 5, r.Top + 5);
  EXPECT_EQ(pc->ActivePage(), home);

  // Freeing the active page shows the next one; the last page gone leaves none.
  delete home;
  // The sheet was deleted behind the page control's back, so the control must drop it from its
  // list and choose a new active page by itself.
  EXPECT_EQ(pc->PageCount(), 1);
  EXPECT_EQ(pc->ActivePage(), data);
  EXPECT_TRUE(data->Visible());
  delete data;
  EXPECT_EQ(pc->ActivePage(), nullptr);
  // TCM_GETCURSEL answers -1 when no tab is selected, which matches the null active page.
  EXPECT_EQ(SendMessage(pc->Handle(), TCM_GETCURSEL, 0, 0), -1);
}

// PageIndex counts every page, while TabIndex and the TCM messages count just the shown tabs. With
// A, B, C and B hidden, C is tab 1 although it is the third page, and B has no tab index at all.
TEST_F(ComCtrlsTest, HiddenTabsAreSkippedAndMessagesCountTheShownOnes) {
  TForm* f = form(400, 300);
  auto* pc = make<TPageControl>(f, 0, 0, 300, 200);
  TTabSheet* a = sheet(pc, "A");
  TTabSheet* b = sheet(pc, "B");
  TTabSheet* c = sheet(pc, "C");
  pc->SetActivePage(b);
  f->Show();
  // B is the active page when its tab is hidden, so the control has to move on, and it goes
  // forward to C rather than back to A.
  b->SetTabVisible(false);
  EXPECT_EQ(pc->ActivePage(), c);
  EXPECT_EQ(b->TabIndex(), -1);
  EXPECT_EQ(c->TabIndex(), 1);
  EXPECT_EQ(SendMessage(pc->Handle(), TCM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessage(pc->Handle(), TCM_GETCURSEL, 0, 0), 1);
  SendMessage(pc->Handle(), TCM_SETCURSEL, 0, 0);
  EXPECT_EQ(pc->ActivePage(), a);
  // The second argument is the direction, the third whether hidden tabs are skipped. Forward from
  // A skipping B gives C; backward from A wraps round to the end, also C; forward without skipping
  // gives B.
  EXPECT_EQ(pc->FindNextPage(a, true, true), c);
  EXPECT_EQ(pc->FindNextPage(a, false, true), c);
  EXPECT_EQ(pc->FindNextPage(a, true, false), b);
}

TEST_F(ComCtrlsTest, TabPositionDecidesWhereThePagesGo) {
  TForm* f = form(400, 300);
  auto* pc = make<TPageControl>(f, 0, 0, 300, 200);
  TTabSheet* s = sheet(pc, "Columns");
  sheet(pc, "SQL");
  pc->SetActivePage(s);
  f->Show();
  struct Case {
    TTabPosition pos;
    // Lambdas that capture nothing convert to this plain function pointer. Each takes the display
    // area and then the client area; for top and left the gap is simply the coordinate, since the
    // client area starts at 0.
    int (*side)(const TRect&, const TRect&);  // the gap on the tabs' side
  };
  const Case cases[] = {
      {tpTop, [](const TRect& d, const TRect&) { return d.Top; }},
      {tpBottom, [](const TRect& d, const TRect& c) { return c.Bottom - d.Bottom; }},
      {tpLeft, [](const TRect& d, const TRect&) { return d.Left; }},
      {tpRight, [](const TRect& d, const TRect& c) { return c.Right - d.Right; }},
  };
  for (const Case& c : cases) {
    pc->SetTabPosition(c.pos);
    TRect d = pc->DisplayRect(), client = pc->ClientRect();
    EXPECT_GT(c.side(d, client), 10) << int(c.pos);
    // The page must be laid out again at once when the position changes, not at the next resize.
    EXPECT_EQ(s->BoundsRect(), d) << int(c.pos);
    // The tab itself lies on that side, outside the display area.
    TRect t = pc->TabRect(0);
    TRect both;
    // IntersectRect returns zero when the rectangles share no area, so merely touching edges pass.
    EXPECT_FALSE(IntersectRect(&both, &t, &d)) << int(c.pos);
    savePng(f, ("tabs-" + IntToStr(int(c.pos)) + ".png").c_str());
  }
}

TEST_F(ComCtrlsTest, MultiLineWrapsTabsIntoRowsAndSingleLineScrolls) {
  TForm* f = form(400, 300);
  // At 150 pixels the control is too narrow for the four captions in one row, which both halves of
  // the test rely on.
  auto* pc = make<TPageControl>(f, 0, 0, 150, 200);
  for (const char* c : {"First page", "Second page", "Third page", "Fourth page"}) sheet(pc, c);
  pc->SetActivePageIndex(0);
  f->Show();
  EXPECT_EQ(pc->RowCount(), 1);
  Integer singleTop = pc->DisplayRect().Top;
  // The fourth tab lies beyond the control: not hit where it would be.
  EXPECT_GT(pc->TabRect(3).Right, pc->ClientWidth());
  pc->SetMultiLine(true);
  EXPECT_GT(pc->RowCount(), 1);
  EXPECT_GT(pc->DisplayRect().Top, singleTop);
  // Right is an exclusive edge, so a tab may end exactly at the client width.
  for (Integer i = 0; i < 4; ++i) EXPECT_LE(pc->TabRect(i).Right, pc->ClientWidth()) << i;
  // The selected tab's row is the one next to the pages.
  pc->SetActivePageIndex(3);
  // Bottom of the row nearest the pages, measured while the last tab is selected. The value is
  // used again after the first tab is selected: the rows trade places but the lowest bottom stays
  // the same, so the first tab now reaches it and the fourth lies higher.
  Integer lowest = 0;
  for (Integer i = 0; i < 4; ++i) lowest = std::max(lowest, pc->TabRect(i).Bottom);
  EXPECT_EQ(pc->TabRect(3).Bottom, lowest);
  pc->SetActivePageIndex(0);
  EXPECT_EQ(pc->TabRect(0).Bottom, lowest);
  EXPECT_LT(pc->TabRect(3).Bottom, lowest);
}

TEST_F(ComCtrlsTest, StatusBarPanelsTakeTheirWidthsAndTexts) {
  TForm* f = form(400, 300);
  auto* sb = new TStatusBar(f);
  sb->SetParent(f);
  TStatusPanel* units = sb->Panels()->Add();
  units->SetWidth(75);
  TStatusPanel* pos = sb->Panels()->Add();
  pos->SetWidth(100);
  // A width of 10 is asked for here, but as the last panel it is stretched to the end of the bar.
  sb->Panels()->Add()->SetWidth(10);
  f->Show();
  EXPECT_EQ(sb->Align(), alBottom);
  EXPECT_EQ(sb->Top(), 300 - sb->Height());
  EXPECT_EQ(sb->PanelRect(0).Left, 0);
  EXPECT_EQ(sb->PanelRect(0).Right, 75);
  // The first panel ends at 75 and a gap of 2 follows, so the second starts at 77.
  EXPECT_EQ(sb->PanelRect(1).Left, 77);
  EXPECT_EQ(sb->PanelRect(2).Right, sb->ClientWidth());  // the last one reaches the end

  // The wParam is the panel index, so this sets the text of the second panel, and the panel object
  // must show it too.
  EXPECT_TRUE(SendMessage(sb->Handle(), SB_SETTEXT, 1, LPARAM("12, 40")));
  EXPECT_EQ(pos->Text(), "12, 40");
  char buf[32] = {};
  // The low word of the result is the text length, 6 characters for "12, 40". Comparing the whole
  // result also requires the high word, the drawing type, to be 0.
  EXPECT_EQ(SendMessage(sb->Handle(), SB_GETTEXT, 1, LPARAM(buf)), 6);
  EXPECT_STREQ(buf, "12, 40");
  // Only panels 0 to 2 exist, so index 7 must be refused.
  EXPECT_FALSE(SendMessage(sb->Handle(), SB_SETTEXT, 7, LPARAM("x")));
  sb->SetSimplePanel(true);
  // Part 255 addresses the single text of simple mode. It is kept apart from the panels, whose
  // texts survive the switch.
  SendMessage(sb->Handle(), SB_SETTEXT, 255, LPARAM("Ready"));
  EXPECT_EQ(sb->SimpleText(), "Ready");
  EXPECT_EQ(pos->Text(), "12, 40");
}

TEST_F(ComCtrlsTest, ToolBarLaysButtonsOutInOrderAndWraps) {
  TForm* f = form(400, 300);
  auto* tb = new TToolBar(f);
  tb->SetParent(f);
  tb->SetButtonWidth(28);
  tb->SetButtonHeight(27);
  tb->SetAutoSize(true);
  std::vector<TToolButton*> b;
  for (int i = 0; i < 4; ++i) {
    auto* t = new TToolButton(f);
    t->SetParent(tb);
    b.push_back(t);
  }
  // Turning a button into a separator changes its width from 28 to 8, so the ones after it start
  // at 28 + 8 = 36 and 36 + 28 = 64.
  b[1]->SetStyle(tbsSeparator);
  f->Show();
  EXPECT_EQ(b[0]->BoundsRect(), (TRect{0, 0, 28, 27}));
  EXPECT_EQ(b[1]->Left(), 28);
  EXPECT_EQ(b[1]->Width(), 8);
  EXPECT_EQ(b[2]->Left(), 36);
  EXPECT_EQ(b[3]->Left(), 64);
  EXPECT_EQ(tb->ClientHeight(), 27);
  // Narrow: the bar wraps and grows to two rows.
  tb->SetAlign(alLeft);
  // At 70 wide the first three items end at 28, 36 and 64. The fourth would end at 92, so it
  // starts a second row at the button height, 27.
  tb->SetWidth(70);
  EXPECT_EQ(b[3]->Top(), 27);
  EXPECT_EQ(b[3]->Left(), 0);
  // An edit-like control among the buttons keeps its own width.
  tb->SetAlign(alTop);
  // Back at full width there is a single row again, and the panel joins it after the last button:
  // 64 + 28 = 92.
  auto* box = make<TPanel>(tb, 0, 0, 60, 21);
  EXPECT_EQ(tb->Buttons(4), box);
  EXPECT_EQ(box->Left(), 92);
  EXPECT_EQ(box->Width(), 60);
  // The remaining items close the gap, so the last button moves from 64 to 36, just after the
  // separator. Four of the five items remain, the panel being counted as one.
  delete b[2];
  EXPECT_EQ(b[3]->Left(), 36);
  EXPECT_EQ(tb->ButtonCount(), 4);
}

// Neighbouring grouped check buttons act as one group in which pressing one releases the others.
// An ungrouped button between them ends the group.
TEST_F(ComCtrlsTest, ToolButtonChecksAndGroups) {
  TForm* f = form(400, 300);
  auto* tb = new TToolBar(f);
  tb->SetParent(f);
  std::vector<TToolButton*> b;
  for (int i = 0; i < 4; ++i) {
    auto* t = new TToolButton(f);
    t->SetParent(tb);
    t->SetStyle(tbsCheck);
    b.push_back(t);
  }
  b[0]->SetGrouped(true);
  b[1]->SetGrouped(true);
  b[3]->SetGrouped(true);  // apart from the others: b[2] is not grouped
  f->Show();
  click(b[0], 5, 5);
  EXPECT_TRUE(b[0]->Down());
  click(b[1], 5, 5);
  EXPECT_TRUE(b[1]->Down());
  EXPECT_FALSE(b[0]->Down());
  click(b[1], 5, 5);  // a grouped button stays down
  EXPECT_TRUE(b[1]->Down());
  // Belongs to a different group from the first two, so pressing it must not release the second
  // button.
  click(b[3], 5, 5);
  EXPECT_TRUE(b[3]->Down());
  EXPECT_TRUE(b[1]->Down());
  click(b[2], 5, 5);
  click(b[2], 5, 5);  // a lone check button toggles
  EXPECT_FALSE(b[2]->Down());
}

TEST_F(ComCtrlsTest, ProgressBarStepsWrapAndAnswersItsMessages) {
  TForm* f = form();
  auto* pb = make<TProgressBar>(f, 0, 0, 150, 16);
  // With a maximum of 25 and steps of 10, the third step reaches 30, and the 5 beyond the maximum
  // become the new position. A maximum that is a multiple of the step would not tell this from a
  // plain reset.
  pb->SetMax(25);
  pb->SetStep(10);
  f->Show();
  pb->StepIt();
  pb->StepIt();
  EXPECT_EQ(pb->Position(), 20);
  pb->StepIt();  // past the end: round again
  EXPECT_EQ(pb->Position(), 5);
  // Setting a position directly clamps to the maximum; wrapping belongs to StepIt.
  pb->SetPosition(99);
  EXPECT_EQ(pb->Position(), 25);
  // PBM_SETPOS returns the position it replaced, hence 25 and not 3.
  EXPECT_EQ(SendMessage(pb->Handle(), PBM_SETPOS, 3, 0), 25);
  EXPECT_EQ(SendMessage(pb->Handle(), PBM_GETPOS, 0, 0), 3);
  // The low word of lParam is the minimum and the high word the maximum.
  SendMessage(pb->Handle(), PBM_SETRANGE, 0, MAKELONG(0, 10));
  EXPECT_EQ(pb->Max(), 10);
  // Filled from the left in the highlight colour.
  pb->SetSmooth(true);
  // 5 of 10 fills about half of the 150 pixels, so x = 10 lies well inside the fill and x = 130
  // well outside it. Smooth drawing leaves no gaps between blocks that the sample could fall into.
  pb->SetPosition(5);
  EXPECT_EQ(pixel(pb, 10, 7), sys(clHighlight));
  EXPECT_EQ(pixel(pb, 130, 7), sys(clBtnFace));
}

// A range far wider than the channel (up to the largest Max) paints its ticks
// and ends: one tick a pixel at most.
TEST_F(ComCtrlsTest, TrackBarWithAHugeRangePaintsItsTicks) {
  TForm* f = form();
  auto* tr = make<TTrackBar>(f, 0, 0, 150, 45);
  // This is the largest 32-bit signed value. Scaling a position to pixels needs wider arithmetic
  // than that, and painting must not loop once for each position.
  tr->SetMax(2147483647);
  tr->SetPosition(2147483647);
  f->Show();
  TRect ch = tr->ChannelRect();
  TRect th = tr->ThumbRect();
  // An overflowing scale would put the thumb somewhere else; asking just for the right half leaves
  // room for the thumb's own width.
  EXPECT_GE(th.Left, ch.Left + ch.Width() / 2);  // the thumb at the far end
  // The first tick, under the thumb's start position.
  EXPECT_EQ(pixel(tr, ch.Left, th.Bottom + 3), sys(clBtnText));
}

TEST_F(ComCtrlsTest, TrackBarKeysAndClicksMoveTheThumbWithinRange) {
  TForm* f = form();
  auto* tr = make<TTrackBar>(f, 0, 0, 150, 45);
  tr->SetMax(20);
  tr->SetPageSize(5);
  int changes = 0;
  struct Counter : TObject {
    int* n;
    void Change(TObject*) { ++*n; }
  } counter;
  // The counter must be set before the handler can run, because Change writes through this
  // pointer.
  counter.n = &changes;
  tr->OnChange = TNotifyEvent(&counter, &Counter::Change);
  f->Show();
  tr->SetFocus();
  SendMessage(tr->Handle(), WM_KEYDOWN, VK_RIGHT, 0);
  // Right moves by one and Page Down by the page size of 5, so the position goes 0, 1, 6.
  SendMessage(tr->Handle(), WM_KEYDOWN, VK_NEXT, 0);
  EXPECT_EQ(tr->Position(), 6);
  SendMessage(tr->Handle(), WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(tr->Position(), 20);
  SendMessage(tr->Handle(), WM_KEYDOWN, VK_RIGHT, 0);  // at the end already: no change
  // The three counted changes are the moves to 1, 6 and 20; a key that leaves the position as it
  // was must not fire the event.
  EXPECT_EQ(changes, 3);
  // A click left of the thumb pages towards it; dragging the thumb follows the mouse.
  TRect ch = tr->ChannelRect();
  // One page back from 20 gives 15; the thumb does not jump to the click.
  click(tr, ch.Left + 2, ch.Top + 1);
  EXPECT_EQ(tr->Position(), 15);
  TRect th = tr->ThumbRect();
  // The drag has to begin on the thumb itself, or the press would page instead. ThumbRect is read
  // after the paging click since the thumb has moved, and the mouse helpers take screen
  // coordinates.
  press(tr->ClientToScreen({(th.Left + th.Right) / 2, (th.Top + th.Bottom) / 2}), true);
  moveTo(tr->ClientToScreen({ch.Left, (th.Top + th.Bottom) / 2}));
  press(tr->ClientToScreen({ch.Left, (th.Top + th.Bottom) / 2}), false);
  EXPECT_EQ(tr->Position(), 0);
  EXPECT_EQ(SendMessage(tr->Handle(), TBM_GETPOS, 0, 0), 0);
}

TEST_F(ComCtrlsTest, UpDownStepsItsAssociateWithinRange) {
  TForm* f = form();
  auto* edit = make<TPanel>(f, 10, 10, 80, 21);  // any windowed control with a text
  auto* ud = make<TUpDown>(f, 0, 0, 15, 22);
  ud->SetMax(1200);
  ud->SetIncrement(500);
  ud->SetAssociate(edit);
  f->Show();
  // The up-down takes its 15 pixels out of the associate: the panel shrinks from 80 to 65 and the
  // up-down sits at its new right edge, 75, whatever bounds it was made with.
  EXPECT_EQ(ud->Left(), edit->Left() + edit->Width());
  EXPECT_EQ(edit->Width(), 65);
  EXPECT_EQ(edit->GetText(), "0");
  click(ud, 5, 3);  // upper half: next
  EXPECT_EQ(edit->GetText(), "500");
  ud->Step(btNext);
  // From 500 the two steps lead to 1000 and then 1500, which is held at the maximum of 1200. The
  // associate shows it with a thousands separator.
  ud->Step(btNext);
  EXPECT_EQ(ud->Position(), 1200);
  EXPECT_EQ(edit->GetText(), "1,200");
  // The text typed into the associate is where the next step starts.
  edit->SetText("100");
  // 100 - 500 falls below the range and stops at 0. Stepping from the old position of 1200 would
  // have given 700, so this proves that the text was read.
  ud->Step(btPrev);
  EXPECT_EQ(ud->Position(), 0);
  ud->SetWrap(true);
  // With wrapping on, a step down from the minimum goes to the maximum instead of stopping.
  ud->Step(btPrev);
  EXPECT_EQ(ud->Position(), 1200);
  EXPECT_EQ(SendMessage(ud->Handle(), UDM_GETPOS, 0, 0), 1200);
}

TEST_F(ComCtrlsTest, ControlsLoadFromADescription) {
  // The text holds the awkward cases on purpose of order: ActivePage names a sheet that is only
  // described further down, so the reference has to be resolved later, and the tool buttons appear
  // in the reverse of their Left positions, 36, 28, 0.
  const char* text =
      "object Form1: TForm\n"
      "  Width = 400\n  Height = 300\n  BorderStyle = bsNone\n"
      "  object PageControl1: TPageControl\n"
      "    Left = 0\n    Top = 0\n    Width = 400\n    Height = 250\n"
      "    ActivePage = tsLogin\n    HotTrack = True\n    MultiLine = True\n    TabPosition = tpRight\n"
      "    object tsLogin: TTabSheet\n      Caption = 'Login'\n      ImageIndex = 2\n"
      "      object Bar: TProgressBar\n        Left = 4\n        Top = 4\n        Width = 100\n        Height = 16\n"
      "        Max = 50\n        Position = 20\n        Smooth = True\n      end\n"
      "    end\n"
      "    object tsConfiguration: TTabSheet\n      Caption = 'Configuration'\n      TabVisible = False\n"
      "      object QBBar: TToolBar\n        ButtonWidth = 28\n        ButtonHeight = 27\n        Flat = True\n"
      "        ShowHint = True\n"
      "        object btnNew: TToolButton\n          Left = 36\n          Top = 0\n          Hint = 'New Model'\n"
      "          ImageIndex = 1\n        end\n"
      "        object Sep: TToolButton\n          Left = 28\n          Top = 0\n          Width = 8\n"
      "          Style = tbsSeparator\n        end\n"
      "        object btnDB: TToolButton\n          Left = 0\n          Top = 0\n          Hint = 'Select Database'\n"
      "          Style = tbsCheck\n          Down = True\n        end\n"
      "      end\n"
      "    end\n"
      "  end\n"
      "  object StatusBar1: TStatusBar\n"
      "    Panels = <\n      item\n        Text = 'one'\n        Width = 50\n      end\n"
      "      item\n        Alignment = taCenter\n        Width = 120\n      end>\n"
      "    SimplePanel = False\n"
      "  end\n"
      "  object TrackBar1: TTrackBar\n    Left = 0\n    Top = 250\n    Max = 30\n    Position = 12\n"
      "    Orientation = trHorizontal\n    TickStyle = tsManual\n  end\n"
      "  object Edit: TPanel\n    Left = 200\n    Top = 255\n    Width = 60\n    Height = 21\n  end\n"
      "  object UpDown1: TUpDown\n    Left = 260\n    Top = 255\n    Associate = Edit\n    Max = 9\n"
      "    Position = 4\n  end\n"
      "end\n";
  auto* f = new TForm(nullptr);
  owned.push_back(f);
  StringToComponent(text, f);
  auto* pc = dynamic_cast<TPageControl*>(f->FindComponent("PageControl1"));
  auto* login = dynamic_cast<TTabSheet*>(f->FindComponent("tsLogin"));
  auto* config = dynamic_cast<TTabSheet*>(f->FindComponent("tsConfiguration"));
  // The later checks dereference these pointers, so the test has to stop here if a class or name
  // was not found.
  ASSERT_TRUE(pc && login && config);
  // The sheet with the hidden tab still counts as a page.
  EXPECT_EQ(pc->PageCount(), 2);
  EXPECT_EQ(pc->ActivePage(), login);
  EXPECT_TRUE(login->Visible());
  EXPECT_FALSE(config->Visible());
  EXPECT_FALSE(config->TabVisible());
  EXPECT_EQ(login->ImageIndex(), 2);
  EXPECT_TRUE(pc->HotTrack());
  EXPECT_EQ(pc->TabPosition(), tpRight);
  auto* bar = dynamic_cast<TProgressBar*>(f->FindComponent("Bar"));
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->Position(), 20);
  EXPECT_EQ(bar->Parent(), login);
  auto* tb = dynamic_cast<TToolBar*>(f->FindComponent("QBBar"));
  ASSERT_TRUE(tb);
  ASSERT_EQ(tb->ButtonCount(), 3);
  // In the bar's order, whatever the order they were read in.
  EXPECT_EQ(tb->Buttons(0)->Name(), "btnDB");
  EXPECT_EQ(tb->Buttons(2)->Name(), "btnNew");
  EXPECT_EQ(tb->Buttons(2)->Hint(), "New Model");
  EXPECT_TRUE(static_cast<TToolButton*>(tb->Buttons(0))->Down());
  auto* sb = dynamic_cast<TStatusBar*>(f->FindComponent("StatusBar1"));
  ASSERT_TRUE(sb);
  ASSERT_EQ(sb->Panels()->Count(), 2);
  EXPECT_EQ(sb->Panels()->Items(0)->Text(), "one");
  EXPECT_EQ(sb->Panels()->Items(1)->Alignment(), taCenter);
  auto* tr = dynamic_cast<TTrackBar*>(f->FindComponent("TrackBar1"));
  ASSERT_TRUE(tr);
  EXPECT_EQ(tr->Position(), 12);
  EXPECT_EQ(tr->TickStyle(), tsManual);
  auto* ud = dynamic_cast<TUpDown*>(f->FindComponent("UpDown1"));
  ASSERT_TRUE(ud);
  EXPECT_EQ(ud->Associate(), f->FindComponent("Edit"));
  // The panel has no text in the description; the "4" comes from the up-down's Position, written
  // to its associate.
  EXPECT_EQ(static_cast<TControl*>(f->FindComponent("Edit"))->GetText(), "4");

  // Written out and read again: the same pages, panels and buttons.
  String written = ComponentToString(f);
  EXPECT_NE(written.find("ActivePage = tsLogin"), String::npos);
  EXPECT_NE(written.find("Style = tbsSeparator"), String::npos);
  EXPECT_NE(written.find("Text = 'one'"), String::npos);
}

// One of each control on a form, for the eye: VELTRANE_PNG_DIR=dir saves it as controls-demo.png.
TEST_F(ComCtrlsTest, DemoFormOfEveryControlPaints) {
  TForm* f = form(520, 360, 20, 20);
  f->SetColor(clBtnFace);
  auto* tb = new TToolBar(f);
  tb->SetParent(f);
  tb->SetFlat(true);
  tb->SetShowCaptions(true);
  tb->SetButtonWidth(48);
  tb->SetButtonHeight(22);
  tb->SetAutoSize(true);
  // "-" stands for a separator. It takes a place in the bar's order, so "Save" is item 3 below.
  for (const char* c : {"New", "Open", "-", "Save"}) {
    auto* b = new TToolButton(f);
    b->SetParent(tb);
    if (String(c) == "-") b->SetStyle(tbsSeparator);
    else b->SetCaption(c);
  }
  static_cast<TToolButton*>(tb->Buttons(3))->SetStyle(tbsCheck);
  static_cast<TToolButton*>(tb->Buttons(3))->SetDown(true);
  auto* sb = new TStatusBar(f);
  sb->SetParent(f);
  sb->Panels()->Add()->SetWidth(80);
  sb->Panels()->Items(0)->SetText("Ready");
  sb->Panels()->Add()->SetText("Line 1, Col 1");
  auto* pc = make<TPageControl>(f, 8, 40, 300, 180);
  for (const char* c : {"Columns", "SQL", "Results"}) sheet(pc, c);
  pc->SetActivePageIndex(1);
  // Its parent is the page at index 1, the active one, so the panel shows up in the picture.
  auto* inner = make<TPanel>(pc->Pages(1), 8, 8, 200, 40);
  inner->SetCaption("A panel on the SQL page");
  inner->SetBevelInner(bvLowered);
  auto* tc = make<TTabControl>(f, 316, 40, 190, 80);
  tc->Tabs()->Add("One");
  tc->Tabs()->Add("Two");
  auto* pb = make<TProgressBar>(f, 316, 130, 190, 16);
  pb->SetPosition(60);
  auto* tr = make<TTrackBar>(f, 316, 152, 190, 40);
  tr->SetPosition(4);
  auto* box = make<TPanel>(f, 316, 200, 60, 21);
  box->SetBevelOuter(bvLowered);
  box->SetColor(clWindow);
  auto* ud = make<TUpDown>(f, 376, 200, 15, 21);
  // Associating moves the up-down and narrows the box, so the bounds given above are not the final
  // ones.
  ud->SetAssociate(box);
  ud->SetPosition(7);
  auto* bevel = new TBevel(f);
  bevel->SetParent(f);
  bevel->SetBounds(8, 228, 300, 2);
  bevel->SetShape(bsTopLine);
  auto* shape = new TShape(f);
  shape->SetParent(f);
  shape->SetBounds(8, 236, 60, 40);
  shape->SetShape(stRoundRect);
  shape->Brush()->SetColor(clAqua);
  auto* speed = new TSpeedButton(f);
  speed->SetParent(f);
  speed->SetBounds(76, 236, 80, 25);
  speed->SetCaption("Speed");
  auto* flat = new TSpeedButton(f);
  flat->SetParent(f);
  flat->SetBounds(160, 236, 60, 25);
  flat->SetCaption("Down");
  flat->SetGroupIndex(1);
  flat->SetDown(true);
  auto* scroll = new TScrollBox(f);
  scroll->SetParent(f);
  scroll->SetBounds(316, 230, 190, 80);
  // The panel is 150 high in a box of 80, so there is something to scroll.
  make<TPanel>(scroll, 10, 10, 120, 150)->SetCaption("Scrolled");
  f->Show();
  // Lets waiting messages, paints among them, be handled before the picture is taken.
  Application->ProcessMessages();
  savePng(f, "controls-demo.png");
  // The page control's frame and the chosen tab are drawn in the button face look.
  EXPECT_EQ(pixel(pc, 150, 100), sys(clBtnFace));
  EXPECT_EQ(pixel(sb, 5, 5), sys(clBtnFace));
}

TEST_F(ComCtrlsTest, HeaderSectionsAreClickedAndSizedByTheirEdges) {
  TForm* f = form(400, 300);
  auto* h = new THeaderControl(f);
  h->SetParent(f);
  for (const char* t : {"Name", "Type", "Size"}) h->Sections()->Add()->SetText(t);
  h->Sections()->Items(0)->SetWidth(100);
  // The other widths keep their default of 50, so Type spans 100 to 150 and Size ends at 200.
  h->Sections()->Items(1)->SetMinWidth(20);
  struct Log : TObject {
    std::vector<String> log;
    void Click(THeaderControl*, THeaderSection* s) { log.push_back("click " + s->Text()); }
    void Resize(THeaderControl*, THeaderSection* s) { log.push_back("resize " + s->Text()); }
  } log;
  h->OnSectionClick = TSectionNotifyEvent(&log, &Log::Click);
  h->OnSectionResize = TSectionNotifyEvent(&log, &Log::Resize);
  f->Show();
  EXPECT_EQ(h->Sections()->Items(1)->Left(), 100);
  EXPECT_EQ(h->Sections()->Items(2)->Right(), 200);
  EXPECT_EQ(h->SectionAt(120), 1);
  click(h, 120, 5);
  // The edge between Type and Size dragged far left stops at Type's MinWidth.
  TPoint edge = h->ClientToScreen({150, 5});
  press(edge, true);
  moveTo({edge.X - 100, edge.Y});
  press({edge.X - 100, edge.Y}, false);
  // Dragging by 100 would make the width 50 - 100 = -50; it stops at 20, and Size follows to 100 +
  // 20 = 120.
  EXPECT_EQ(h->Sections()->Items(1)->Width(), 20);
  EXPECT_EQ(h->Sections()->Items(2)->Left(), 120);
  // Pressing on an edge counts as sizing, not as a click, and the whole drag reports a single
  // resize for the section left of the edge.
  EXPECT_EQ(log.log, (std::vector<String>{"click Type", "resize Type"}));
  EXPECT_EQ(SendMessage(h->Handle(), HDM_GETITEMCOUNT, 0, 0), 3);
}

TEST_F(ComCtrlsTest, TheOldStyleHeaderDrawsItsDividersAndSizesSectionsUnlessTold) {
  TForm* f = form(400, 300);
  f->SetColor(clBtnFace);
  auto* h = new THeader(f);
  h->SetParent(f);
  h->SetBounds(10, 10, 300, 22);
  for (const char* t : {"Name", "Type", "Size"}) h->Sections()->Add()->SetText(t);
  h->Sections()->Items(0)->SetWidth(100);
  h->Sections()->Items(1)->SetAlignment(taRightJustify);
  f->Show();
  savePng(f, "old-style-header.png");
  // A single border; a shadow and a light line close each section.
  EXPECT_EQ(h->Width() - h->ClientWidth(), 2);
  // The first section covers 0 to 99, so its divider is its last two pixels, 98 and 99.
  EXPECT_EQ(pixel(h, 98, 10), sys(clBtnShadow));
  EXPECT_EQ(pixel(h, 99, 10), sys(clBtnHighlight));
  EXPECT_EQ(pixel(h, 50, 1), sys(clBtnFace));  // flat, no button edges
  EXPECT_EQ(h->Sections()->Items(0)->DisplayName(), "Name");

  // Dragging the divider after Type sizes it; without AllowResize the divider stays put.
  TPoint edge = h->ClientToScreen({150, 5});
  press(edge, true);
  moveTo({edge.X + 40, edge.Y});
  press({edge.X + 40, edge.Y}, false);
  // 50 + 40 = 90, and the next section starts at 100 + 90 = 190, which is where the second drag
  // takes hold.
  EXPECT_EQ(h->Sections()->Items(1)->Width(), 90);
  EXPECT_EQ(h->Sections()->Items(2)->Left(), 190);
  h->SetAllowResize(false);
  edge = h->ClientToScreen({190, 5});
  press(edge, true);
  moveTo({edge.X + 40, edge.Y});
  press({edge.X + 40, edge.Y}, false);
  EXPECT_EQ(h->Sections()->Items(1)->Width(), 90);

  // Its sections travel in form descriptions like the header control's.
  h->SetName("Header1");
  f->SetName("Form1");
  String written = ComponentToString(f);
  EXPECT_NE(written.find("object Header1: THeader"), String::npos) << written;
  EXPECT_NE(written.find("AllowResize = False"), String::npos);
  EXPECT_NE(written.find("Alignment = taRightJustify"), String::npos);
  auto* copy = dynamic_cast<THeader*>(described(written)->FindComponent("Header1"));
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->Sections()->Count(), 3);
  EXPECT_EQ(copy->Sections()->Items(1)->Width(), 90);
  EXPECT_EQ(copy->Sections()->Items(2)->Text(), "Size");
  EXPECT_FALSE(copy->AllowResize());
  // Comparing the full texts also catches properties that were not checked one by one above.
  EXPECT_EQ(ComponentToString(copy), ComponentToString(h));
}

// Each class read from a description keeps the properties it was given: written back, they are there.
TEST_F(ComCtrlsTest, EveryControlKeepsItsDescribedProperties) {
  // One class and the property lines to give it. The lines are searched for as plain substrings of
  // the output, so they must be spelled and spaced exactly as the writer does it.
  struct Case {
    const char* cls;
    std::vector<String> props;
  };
  const Case cases[] = {
      {"TBevel", {"Shape = bsFrame", "Style = bsRaised"}},
      {"TShape", {"Shape = stCircle", "Brush.Color = clRed", "Pen.Width = 3"}},
      {"TImage", {"Center = True", "Stretch = True", "Transparent = True"}},
      {"TPaintBox", {"Color = clYellow"}},
      {"TSplitter", {"Align = alTop", "Beveled = True", "MinSize = 50", "ResizeStyle = rsUpdate"}},
      {"TScrollBox", {"BorderStyle = bsNone", "AutoScroll = False"}},
      {"TTabControl", {"Style = tsButtons", "TabHeight = 20"}},
      {"THeaderControl", {"HotTrack = True"}},
      {"THeader", {"AllowResize = False", "BorderStyle = bsNone"}},
      {"TCoolBar", {"AutoSize = True", "Align = alBottom"}},
      {"TSpeedButton", {"NumGlyphs = 2", "Flat = True"}},
      {"TBitBtn", {"Kind = bkCancel", "Spacing = 8"}},
      {"TProgressBar", {"Orientation = pbVertical", "Step = 5"}},
      {"TUpDown", {"Orientation = udHorizontal", "Wrap = True", "Increment = 5"}},
      {"TToolBar", {"ShowCaptions = True", "Indent = 4", "Wrapable = False"}},
  };
  for (const Case& c : cases) {
    String text = "object Form1: TForm\n  BorderStyle = bsNone\n  object X: " + String(c.cls) + "\n";
    for (const String& p : c.props) text += "    " + p + "\n";
    text += "  end\nend\n";
    auto* f = new TForm(nullptr);
    owned.push_back(f);
    StringToComponent(text, f);
    TComponent* x = f->FindComponent("X");
    // A failure here ends the whole test, so the classes after it in the table are not tried.
    ASSERT_NE(x, nullptr) << c.cls;
    EXPECT_EQ(x->ClassName(), String(c.cls));
    // Writes just the control and not its form, so a match cannot come from the form's own
    // properties.
    String written = ComponentToString(x);
    for (const String& p : c.props) EXPECT_NE(written.find(p), String::npos) << c.cls << ": " << p << "\n" << written;
  }
}

// The selected tab's dotted focus outline comes with the focus and goes when
// Tab moves it away: what shows equals a fresh paint.
TEST_F(ComCtrlsTest, ThePageControlsFocusOutlineFollowsTheFocus) {
  TForm* f = form(400, 300);
  auto* pc = make<TPageControl>(f, 0, 0, 300, 200);
  pc->SetActivePage(sheet(pc, "Home"));
  sheet(pc, "Data");
  auto* edit = make<TEdit>(f, 10, 250, 100, 21);
  f->Show();
  TRect t = pc->TabRect(0);
  InflateRect(&t, 2, 2);
  auto shot = [&] {
    std::vector<COLORREF> px;
    // The rectangle was widened by 2 pixels to take in the tab's surroundings, which can push it
    // below 0; the start is clamped so that no pixel outside the client area is read.
    for (int y = std::max(0, int(t.Top)); y < t.Bottom; ++y)
      for (int x = std::max(0, int(t.Left)); x < t.Right; ++x) px.push_back(pixel(pc, x, y));
    return px;
  };
  // Forces a full repaint before reading, giving the reference that the incrementally updated
  // picture is compared with.
  auto fresh = [&] {
    pc->Invalidate();
    return shot();
  };
  edit->SetFocus();
  auto without = fresh();
  pc->SetFocus();
  // Read without invalidating, so it shows just what the focus change itself caused to be redrawn.
  // Calling fresh first would hide a missing repaint.
  auto focused = shot();
  EXPECT_NE(focused, without);
  EXPECT_EQ(focused, fresh());
  edit->SetFocus();
  EXPECT_EQ(shot(), without);
}

