/*
 * Drives a one-column icon list and the bar that holds such a list in each group, then reads back
 * positions, events, cursors, streamed text and pixels. VertListTest supplies filled lists, and
 * ListEvents records what the handlers are told. Tests that press or drag first show the form and
 * pump messages, then turn item positions into screen points. Input that changes a drag is
 * followed by another pump where the result depends on key or button messages.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/ShellApi.h"
#include "platform/Streaming.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "toolkit/dcOutBar.h"

using namespace cctest;

namespace {

// 32 x 32 squares in the given colours.
TImageList* bigIcons(TComponent* owner, std::initializer_list<TColor> colours) {
  // Owned by the given component, so callers need not free it, though one test deletes its list
  // early on purpose.
  auto* il = new TImageList(owner);
  il->SetWidth(32);
  il->SetHeight(32);
  for (TColor c : colours) {
    TBitmap bmp;
    bmp.SetWidth(32);
    bmp.SetHeight(32);
    // The background has the mask colour passed to AddMasked, so everything outside the
    // black-edged disc becomes transparent. A clFuchsia entry in colours would lose its filling
    // the same way.
    bmp.Canvas()->Brush()->SetColor(clFuchsia);
    bmp.Canvas()->FillRect(TRect{0, 0, 32, 32});
    bmp.Canvas()->Brush()->SetColor(c);
    bmp.Canvas()->Pen()->SetColor(clBlack);
    bmp.Canvas()->Ellipse(2, 2, 30, 30);
    il->AddMasked(&bmp, clFuchsia);
  }
  return il;
}

// Creates the folder when needed; one that exists already is no error.
String PictureDir() {
  auto dir = std::filesystem::path(VELTRANE_BINARY_DIR) / "toolkit-pictures";
  std::filesystem::create_directories(dir);
  return dir.string();
}

// The point is in the list's client coordinates. It can go to click as it is, but press and moveTo
// need it passed through ClientToScreen.
TPoint IconCentre(TListItem* item) {
  TRect r = item->DisplayRect(drIcon);
  return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

// All handlers write to one log, so a test can compare the order between different events as well
// as their number. The process field is the answer Execute gives back to the list.
struct ListEvents {
  std::vector<String> log;
  bool process = false;
  // The offset is read during the call, which shows whether the list had already moved when the
  // event came.
  void Before(TObject* s) { log.push_back("before " + IntToStr(static_cast<TDCVertListView*>(s)->ScrollOffset())); }
  void After(TObject* s) { log.push_back("after " + IntToStr(static_cast<TDCVertListView*>(s)->ScrollOffset())); }
  void Execute(TObject*, TDCVertListItem* item, bool& processed) {
    log.push_back("execute " + item->Caption());
    processed = process;
  }
  void Clicked(TObject*, TListItem* item) { log.push_back("click " + item->Caption()); }
};

class VertListTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // Reading a form back from text creates components by class name, so the classes must be
    // registered first.
    RegisterOutBarClasses();
  }
  void TearDown() override {
    // Done here and not at the end of a test, so that a test stopped by a failed ASSERT still
    // gives the real clock back.
    SetManualClock(false);
    ControlsTest::TearDown();
  }
  // Image indexes cycle through the four colours: item 5 gets 5 % 4 = 1, the lime one. With count
  // 0 the list has its images but no items.
  TDCVertListView* list(TForm* f, int l, int t, int w, int h, int count) {
    auto* lv = make<TDCVertListView>(f, l, t, w, h);
    lv->SetLargeImages(bigIcons(f, {clRed, clLime, clBlue, clYellow}));
    lv->SetSmallImages(colourImages(f, {clRed, clLime, clBlue, clYellow}));
    for (int i = 0; i < count; i++) {
      TListItem* it = lv->Items()->Add();
      it->SetCaption("Item " + IntToStr(i));
      it->SetImageIndex(i % 4);
    }
    return lv;
  }
  static TRect Bounds(TDCVertListView* lv, int i) { return lv->Items()->Item(i)->DisplayRect(drBounds); }
};

}  // namespace

TEST_F(VertListTest, ItemsStandInOneColumnSpacedByTheirHeightAndMargin) {
  TForm* f = form(300, 500);
  TDCVertListView* lv = list(f, 0, 0, 140, 480, 4);
  f->Show();
  Application->ProcessMessages();
  for (TViewStyle style : {vsIcon, vsSmallIcon}) {
    SCOPED_TRACE(int(style));
    lv->SetViewStyle(style);
    // Read again for each style, since the margin need not be the same in both.
    Integer m = lv->ItemMargin();
    TListItem* first = lv->Items()->Item(0);
    EXPECT_EQ(m, first->DisplayRect(drIcon).Top - first->DisplayRect(drBounds).Top);
    EXPECT_EQ(Bounds(lv, 0).Top, 5 + m);
    // Between neighbours lie the margin below one, 10 pixels, and the margin above the next. With
    // a margin of 3 the first item starts at 8 and the gaps are 16.
    for (int i = 1; i < 4; i++) EXPECT_EQ(Bounds(lv, i).Top, Bounds(lv, i - 1).Bottom + 2 * m + 10) << i;
    for (int i = 0; i < 4; i++) {
      TRect b = Bounds(lv, i);
      // Large icons are centred with integer division: bounds 61 wide in a client width of 140
      // start at 79 / 2 = 39. Small icons share a fixed left edge instead.
      if (style == vsIcon) EXPECT_EQ(b.Left, (lv->ClientWidth() - b.Width()) / 2) << i;
      else EXPECT_EQ(b.Left, 7) << i;
    }
  }
  // a new item goes below the others
  lv->Items()->Add()->SetCaption("Item 4");
  // Read without pumping messages, so the item must have its place as soon as it is added.
  EXPECT_EQ(Bounds(lv, 4).Top, Bounds(lv, 3).Bottom + 2 * lv->ItemMargin() + 10);
}

TEST_F(VertListTest, TheArrowButtonsScrollByWholeItemsAndRepeatWhileHeld) {
  // Makes the repeat timing below depend on the time the test lets pass, not on the speed of the
  // machine.
  SetManualClock(true);
  TForm* f = form(300, 300, 20, 20);
  TDCVertListView* lv = list(f, 0, 0, 120, 200, 6);
  ListEvents events;
  lv->OnBeforeScroll = TNotifyEvent(&events, &ListEvents::Before);
  lv->OnAfterScroll = TNotifyEvent(&events, &ListEvents::After);
  f->Show();
  Application->ProcessMessages();
  EXPECT_FALSE(lv->UpButton()->Visible());
  ASSERT_TRUE(lv->DownButton()->Visible());
  TRect down = lv->DownButton()->BoundsRect();
  EXPECT_EQ(down.Right, lv->ClientWidth() - 5);
  EXPECT_EQ(down.Bottom, lv->ClientHeight() - 5);
  EXPECT_EQ(lv->UpButton()->BoundsRect().Top, 5);

  // Both are taken before the first scroll, as the reference for the positions below.
  const Integer top0 = Bounds(lv, 0).Top;
  const Integer step = lv->ItemStep(lv->Items()->Item(0));
  TPoint at = lv->ClientToScreen({down.Left + 3, down.Top + 3});
  press(at, true);  // the first step comes with the press
  EXPECT_EQ(events.log, (std::vector<String>{"before 0", "after " + IntToStr(step)}));
  EXPECT_EQ(Bounds(lv, 0).Top, top0 - step);
  EXPECT_TRUE(lv->UpButton()->Visible());
  EXPECT_TRUE(lv->DownButton()->Visible());
  RunMessagesFor(150);
  // After 150 ms the held button has not repeated yet; the next 60 ms bring the second step, so it
  // falls between 150 and 210 ms after the press.
  EXPECT_EQ(lv->ScrollOffset(), step);
  RunMessagesFor(60);
  EXPECT_EQ(lv->ScrollOffset(), 2 * step);
  press(at, false);
  RunMessagesFor(600);
  // The 600 ms after the release would be enough for further steps if the repeat were still
  // running.
  EXPECT_EQ(lv->ScrollOffset(), 2 * step);

  while (lv->CanScrollDown()) lv->ScrollDown();
  EXPECT_TRUE(lv->UpButton()->Visible());
  EXPECT_FALSE(lv->DownButton()->Visible());
  TListItem* last = lv->Items()->Item(5);
  // The last item must be wholly visible once scrolling down ends, not merely begun.
  EXPECT_LE(last->DisplayRect(drBounds).Bottom, lv->ClientHeight());
  // up again never past the start
  while (lv->CanScrollUp()) lv->ScrollUp();
  EXPECT_EQ(lv->ScrollOffset(), 0);
  EXPECT_EQ(Bounds(lv, 0).Top, top0);
  EXPECT_FALSE(lv->UpButton()->Visible());

  // too low for both buttons: neither shows
  lv->SetHeight(40);
  EXPECT_FALSE(lv->DownButton()->Visible());
}

TEST_F(VertListTest, OnlyIconViewsAndAPositiveLineCountAreTaken) {
  TForm* f = form();
  TDCVertListView* lv = list(f, 0, 0, 100, 200, 1);
  // Both properties get valid values first, so the final checks can show that a refused call left
  // them unchanged.
  lv->SetViewStyle(vsSmallIcon);
  lv->SetWrapLineCount(2);
  struct Case {
    std::function<void()> set;
    const char* message;
  };
  for (const Case& c : {Case{[&] { lv->SetViewStyle(vsReport); }, "Invalid view style"},
                        Case{[&] { lv->SetViewStyle(vsList); }, "Invalid view style"},
                        Case{[&] { lv->SetWrapLineCount(0); }, "Invalid property value"}}) {
    try {
      c.set();
      // Reached only when the setter accepts the value. It records a failure without throwing, so
      // the loop goes on to the next case.
      ADD_FAILURE() << c.message;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  EXPECT_EQ(lv->ViewStyle(), vsSmallIcon);
  EXPECT_EQ(lv->WrapLineCount(), 2);
}

TEST_F(VertListTest, AClickSelectsAndExecutesTheItemItWasPressedOn) {
  TForm* f = form(300, 400, 20, 20);
  TDCVertListView* lv = list(f, 10, 10, 120, 380, 3);
  // The last part moves far from the pressed item before releasing; with dragging on, that would
  // start a drag.
  lv->SetDragEnabled(false);
  ListEvents events;
  lv->OnExecuteItem = TExecuteItemEvent(&events, &ListEvents::Execute);
  lv->OnButtonClick = TDCButtonClickEvent(&events, &ListEvents::Clicked);
  auto* help = static_cast<TDCVertListItem*>(lv->Items()->Item(1));
  help->Command = "http://example.com/help";
  int ownClicks = 0;
  help->OnClick = TNotifyEvent([&](TObject* s) {
    // The sender is the list, not the item that was clicked.
    EXPECT_EQ(s, lv);
    ownClicks++;
  });
  f->Show();
  Application->ProcessMessages();

  const char* old = std::getenv("VELTRANE_HEADLESS");
  // Copied before setenv, which may invalidate the text getenv returned. After that, old only
  // tells whether the variable was set at all.
  String saved = old ? old : "";
  setenv("VELTRANE_HEADLESS", "1", 1);
  SetShellLauncher(nullptr);
  TPoint p = IconCentre(help);
  click(lv, p.X, p.Y);
  EXPECT_EQ(lv->Selected(), help);
  // Execution comes before the button click event, and the item's own OnClick runs besides both.
  EXPECT_EQ(events.log, (std::vector<String>{"execute Item 1", "click Item 1"}));
  EXPECT_EQ(ownClicks, 1);
  EXPECT_EQ(LastShellCommand(), (std::vector<std::string>{"xdg-open", "http://example.com/help"}));

  // processed by the handler: the shell is not asked
  help->Command = "http://example.com/other";
  events.process = true;
  click(lv, p.X, p.Y);
  // Still the earlier address: the handler reported the item as processed, so the new command was
  // never launched.
  EXPECT_EQ(LastShellCommand(), (std::vector<std::string>{"xdg-open", "http://example.com/help"}));
  if (old) setenv("VELTRANE_HEADLESS", saved.c_str(), 1);
  else unsetenv("VELTRANE_HEADLESS");

  // with UseDblClick a click only selects
  events.log.clear();
  lv->SetUseDblClick(true);
  TListItem* third = lv->Items()->Item(2);
  TPoint q = IconCentre(third);
  click(lv, q.X, q.Y);
  EXPECT_EQ(lv->Selected(), third);
  EXPECT_EQ(events.log, (std::vector<String>{"click Item 2"}));
  events.log.clear();
  doubleClick(lv, q.X, q.Y);
  // Counts just the execute entry, because the double click may log clicks as well.
  EXPECT_EQ(std::count(events.log.begin(), events.log.end(), "execute Item 2"), 1);

  // released elsewhere: nothing
  lv->SetUseDblClick(false);
  lv->ClearSelection();
  events.log.clear();
  TPoint first = IconCentre(lv->Items()->Item(0));
  press(lv->ClientToScreen(first), true);
  EXPECT_EQ(lv->HotItem(), lv->Items()->Item(0));
  EXPECT_TRUE(lv->ButtonIsDown());
  // Released in the same column but at y 370, away from the item, so the press must neither select
  // nor execute.
  press(lv->ClientToScreen({first.X, 370}), false);
  EXPECT_EQ(lv->Selected(), nullptr);
  EXPECT_TRUE(events.log.empty());
}

TEST_F(VertListTest, ItemsAreDraggedBetweenListsMovedOrWithCtrlCopied) {
  TForm* f = form(400, 300, 20, 20);
  TDCVertListView* a = list(f, 10, 10, 120, 280, 3);
  TDCVertListView* b = list(f, 200, 10, 120, 280, 0);
  f->Show();
  Application->ProcessMessages();
  const TCursor before = Screen->Cursor();

  // With Ctrl: a copy
  TPoint p = a->ClientToScreen(IconCentre(a->Items()->Item(0)));
  press(p, true);
  // The drag threshold from both sides: 5 pixels are still a click, 6 start the drag.
  moveTo({p.X, p.Y + 5});
  EXPECT_FALSE(a->Dragging());
  moveTo({p.X, p.Y + 6});
  ASSERT_TRUE(a->Dragging());
  EXPECT_EQ(Screen->Cursor(), crOutDragMove);
  TPoint inB = b->ClientToScreen({60, 100});
  moveTo(inB);
  EXPECT_EQ(a->DropTarget(), b);
  EXPECT_EQ(b->InsertIndex(), 0);  // an empty list
  // Ctrl is pressed in mid-drag with no mouse move after it, so the key message alone has to
  // change the cursor.
  SimulateKey(VK_CONTROL, true);
  Application->ProcessMessages();
  EXPECT_EQ(Screen->Cursor(), crOutDragCopy);
  // Ctrl is still held at the release, which makes this drop a copy; it goes up only afterwards.
  press(inB, false);
  SimulateKey(VK_CONTROL, false);
  Application->ProcessMessages();
  EXPECT_FALSE(a->Dragging());
  EXPECT_EQ(Screen->Cursor(), before);
  ASSERT_EQ(b->Items()->Count(), 1);
  EXPECT_EQ(b->Items()->Item(0)->Caption(), "Item 0");
  EXPECT_EQ(b->Items()->Item(0)->ImageIndex(), 0);
  EXPECT_EQ(a->Items()->Count(), 3);

  // Without: a move, below the fully shown last item
  p = a->ClientToScreen(IconCentre(a->Items()->Item(1)));
  press(p, true);
  moveTo({p.X + 8, p.Y});
  // 20 pixels below the only item, which gives index 1, the end of the list.
  TPoint below = b->ClientToScreen({60, Bounds(b, 0).Bottom + 20});
  moveTo(below);
  EXPECT_EQ(b->InsertIndex(), 1);
  EXPECT_EQ(b->InsertIndexAt(60, 2), 0);  // above the first item
  TPoint onItem = IconCentre(b->Items()->Item(0));
  // On an item itself there is no place to insert.
  EXPECT_EQ(b->InsertIndexAt(onItem.X, onItem.Y), -1);
  EXPECT_EQ(Screen->Cursor(), crOutDragMove);
  press(below, false);
  EXPECT_EQ(b->Items()->Count(), 2);
  EXPECT_EQ(b->Items()->Item(1)->Caption(), "Item 1");
  ASSERT_EQ(a->Items()->Count(), 2);
  // The moved item has left the source, so Item 2 has come up to index 1.
  EXPECT_EQ(a->Items()->Item(1)->Caption(), "Item 2");

  // Outside any list no drop; Esc ends the drag without one
  p = a->ClientToScreen(IconCentre(a->Items()->Item(0)));
  press(p, true);
  moveTo({p.X, p.Y + 10});
  // List a covers x 10 to 130 and list b 200 to 320, so 160 lies between them.
  moveTo(f->ClientToScreen({160, 150}));
  EXPECT_EQ(a->DropTarget(), nullptr);
  EXPECT_EQ(Screen->Cursor(), crNoDrop);
  moveTo(inB);
  EXPECT_EQ(a->DropTarget(), b);
  SimulateKey(VK_ESCAPE, true);
  SimulateKey(VK_ESCAPE, false);
  Application->ProcessMessages();
  EXPECT_FALSE(a->Dragging());
  EXPECT_EQ(b->InsertIndex(), -1);
  // The button was still down when Esc ended the drag; its release must not drop anything, so both
  // counts stay at 2.
  press(inB, false);
  EXPECT_EQ(a->Items()->Count(), 2);
  EXPECT_EQ(b->Items()->Count(), 2);
  EXPECT_EQ(Screen->Cursor(), before);

  // A list that does not take drags refuses them
  b->SetDragEnabled(false);
  press(p, true);
  moveTo({p.X, p.Y + 10});
  moveTo(inB);
  EXPECT_EQ(a->DropTarget(), nullptr);
  EXPECT_EQ(Screen->Cursor(), crNoDrop);
  // a right press cancels
  mouse_event(MOUSEEVENTF_RIGHTDOWN, 0, 0, 0, 0);
  Application->ProcessMessages();
  EXPECT_FALSE(a->Dragging());
  mouse_event(MOUSEEVENTF_RIGHTUP, 0, 0, 0, 0);
  // Lets go of the left button, which the right press did not release.
  press(inB, false);
}

// ---------------------------------------------------------------------------
// The out bar

namespace {

class TfrmOutBar : public TForm {
  DECLARE_CLASS(TfrmOutBar, TForm)
  explicit TfrmOutBar(TComponent* owner) : TForm(owner) {}
  TDCOutBar* OutBar1 = nullptr;
};

}  // namespace

// Connects the field with the component named OutBar1 when a form is read from text; the
// round-trip test reaches the bar through it.
IMPLEMENT_CLASS(TfrmOutBar, p) { p.Field("OutBar1", &TfrmOutBar::OutBar1); }

TEST_F(VertListTest, AnOutBarGroupHoldsAListThatFollowsTheBar) {
  TForm* f = form(300, 400);
  auto* bar = make<TDCOutBar>(f, 0, 0, 160, 380);
  EXPECT_EQ(bar->ButtonSpaceColor(), clGray);
  // Set before the groups exist, so a new list has to take the value over when it is created.
  bar->SetSunkSelected(true);
  TDCOutBarGroup* g1 = bar->AddGroup();
  TDCOutBarGroup* g2 = bar->AddGroup();
  TDCOutBarVertListView* l1 = bar->ListOf(g1);
  TDCOutBarVertListView* l2 = bar->ListOf(g2);
  ASSERT_NE(l1, nullptr);
  ASSERT_NE(l2, nullptr);
  EXPECT_EQ(l1->Parent(), g1);
  EXPECT_EQ(l1->Align(), alClient);
  EXPECT_EQ(l1->BorderStyle(), bsNone);
  EXPECT_EQ(l1->Color(), clGray);
  EXPECT_EQ(l1->Font()->Color(), clWhite);
  EXPECT_TRUE(l1->SunkSelected());
  EXPECT_FALSE(l1->ParentFlag(TDCOutBarVertListView::pfSunkSelected));  // set through its own setter
  EXPECT_TRUE(l1->ParentFlag(TDCOutBarVertListView::pfHighlightColor));

  // A list's own value clears its parent flag, so the bar's later yellow reaches only l1. Setting
  // the flag again takes the bar's current value at once.
  l2->SetHighlightColor(clRed);
  EXPECT_FALSE(l2->ParentFlag(TDCOutBarVertListView::pfHighlightColor));
  bar->SetHighlightColor(clYellow);
  EXPECT_EQ(l1->HighlightColor(), clYellow);
  EXPECT_EQ(l2->HighlightColor(), clRed);
  l2->SetParentFlag(TDCOutBarVertListView::pfHighlightColor, true);
  EXPECT_EQ(l2->HighlightColor(), clYellow);

  // the bar's images serve a list without its own
  TImageList* big = bigIcons(f, {clRed});
  TImageList* own = bigIcons(f, {clBlue});
  bar->SetLargeImages(big);
  l2->SetOwnLargeImages(own);
  EXPECT_EQ(l1->LargeImages(), big);
  EXPECT_EQ(l2->LargeImages(), own);
  // Deleted while l2 uses it: the list has to drop the pointer and return to the bar's images.
  delete own;
  EXPECT_EQ(l2->LargeImages(), big);

  for (TDCOutBarVertListView* l : {l1, l2}) l->Items()->Add()->SetCaption("x");
  f->Show();
  Application->ProcessMessages();
  // From here a selection in one group's list clears that in the others, even when their group is
  // not the active one.
  bar->SetOneSelected(true);
  l1->Items()->Item(0)->SetSelected(true);
  bar->SetActiveGroupIndex(1);
  Application->ProcessMessages();
  l2->Items()->Item(0)->SetSelected(true);
  EXPECT_FALSE(l1->Items()->Item(0)->Selected());
  EXPECT_TRUE(l2->Items()->Item(0)->Selected());
}

TEST_F(VertListTest, AnOutBarIsWrittenAndReadBackTheSame) {
  auto* f = new TfrmOutBar(nullptr);
  owned.push_back(f);
  f->SetName("frmOutBar");
  f->SetBorderStyle(bsNone);
  f->SetBounds(0, 0, 200, 300);
  auto* bar = new TDCOutBar(f);
  bar->SetName("OutBar1");
  bar->SetParent(f);
  bar->SetBounds(0, 0, 160, 300);
  bar->SetHighlightSelection(true);
  bar->SetBackgroundMode(bkmGradientVert);
  const char* captions[] = {"Mail", "Notes"};
  for (int g = 0; g < 2; g++) {
    TDCOutBarGroup* group = bar->AddGroup();
    group->SetName(g ? "grpNotes" : "grpMail");
    group->SetCaption(captions[g]);
    TDCOutBarVertListView* l = bar->ListOf(group);
    l->SetName(g ? "lvNotes" : "lvMail");
    // Mail gets two items and Notes three, so the last caption is "Notes 2".
    for (int i = 0; i < 2 + g; i++) l->Items()->Add()->SetCaption(String(captions[g]) + " " + IntToStr(i));
  }
  // Only the second list gets its own count, which is why the text holds a False parent flag for
  // it.
  bar->ListOf(bar->Groups(1))->SetWrapLineCount(2);
  const String text = ComponentToString(f);
  EXPECT_NE(text.find("object lvNotes: TDCOutBarVertListView"), String::npos);
  EXPECT_NE(text.find("ParentWrapLineCount = False"), String::npos);

  // Taken off the list before the delete, so that owned does not keep a pointer to a freed form.
  owned.pop_back();
  delete f;  // the copy takes the same names
  auto* g = new TfrmOutBar(nullptr);
  owned.push_back(g);
  StringToComponent(text, g);
  ASSERT_NE(g->OutBar1, nullptr);
  ASSERT_EQ(g->OutBar1->GroupCount(), 2);
  TDCOutBarVertListView* notes = g->OutBar1->ListOf(g->OutBar1->Groups(1));
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(notes->Items()->Count(), 3);
  EXPECT_EQ(notes->Items()->Item(2)->Caption(), "Notes 2");
  EXPECT_EQ(notes->WrapLineCount(), 2);
  EXPECT_TRUE(notes->HighlightSelection());  // from the bar
  EXPECT_EQ(notes->BackgroundMode(), bkmGradientVert);
  // Comparing the complete text also catches properties that the checks above do not name.
  EXPECT_EQ(ComponentToString(g), text);
}

TEST_F(VertListTest, AnOutBarWithAHotItemAndADragInProgressLooksRight) {
  TForm* f = form(340, 330, 30, 30);
  auto* bar = make<TDCOutBar>(f, 0, 0, 160, 330);
  bar->SetLargeImages(bigIcons(f, {clRed, clLime, clAqua, clYellow}));
  bar->SetBackgroundMode(bkmGradientVert);
  bar->SetGradientBeginColor(clNavy);
  bar->SetGradientEndColor(clTeal);
  // Yellow is in neither gradient colour, so the pixel checks can tell the drop mark from the
  // background.
  bar->SetDragPlaceColor(clYellow);
  TDCOutBarGroup* mail = bar->AddGroup();
  mail->SetCaption("Shortcuts");
  bar->AddGroup()->SetCaption("Other");
  TDCOutBarVertListView* l = bar->ListOf(mail);
  const char* names[] = {"Inbox", "Calendar", "Contacts", "Tasks"};
  for (int i = 0; i < 4; i++) {
    TListItem* it = l->Items()->Add();
    it->SetCaption(names[i]);
    it->SetImageIndex(i);
  }
  TDCVertListView* other = list(f, 180, 10, 140, 300, 2);
  other->SetColor(clWhite);
  f->Show();
  bar->SetActiveGroupIndex(0);
  Application->ProcessMessages();
  ASSERT_TRUE(l->Showing());

  // press Inbox, drag it between Calendar and Contacts
  TPoint p = l->ClientToScreen(IconCentre(l->Items()->Item(0)));
  press(p, true);
  moveTo({p.X, p.Y + 10});
  TRect calendar = l->Items()->Item(1)->DisplayRect(drBounds);
  TRect contacts = l->Items()->Item(2)->DisplayRect(drBounds);
  // Halfway between the two items: with bounds ending at 140 and starting at 160 that is y 150.
  // Index 2 means before Contacts.
  moveTo(l->ClientToScreen({40, (calendar.Bottom + contacts.Top) / 2}));
  ASSERT_TRUE(l->Dragging());
  EXPECT_EQ(l->InsertIndex(), 2);
  // The pressed item stays hot although the mouse has left it.
  EXPECT_EQ(l->HotItem(), l->Items()->Item(0));
  Application->ProcessMessages();
  // Paints what is still pending, so the pixels read next show the current drag state.
  UpdateWindow(f->Handle());
  // the triangles in the drag colour at the sides, the gradient between
  Integer y = (calendar.Bottom + contacts.Top) / 2;
  EXPECT_EQ(pixel(l, 2, y), sys(clYellow));
  // Mirrors x 2 on the other side: in a client width of 160 it is column 157, with two more to its
  // right.
  EXPECT_EQ(pixel(l, l->ClientWidth() - 3, y), sys(clYellow));
  EXPECT_NE(pixel(l, 40, y), sys(clYellow));
  // the hot item's raised frame: light above, black below
  TRect frame = l->FrameRect(l->Items()->Item(0));
  EXPECT_EQ(pixel(l, (frame.Left + frame.Right) / 2, frame.Top), sys(clSilver));
  // Bottom lies just past the frame, so its last row is one less.
  EXPECT_EQ(pixel(l, (frame.Left + frame.Right) / 2, frame.Bottom - 1), sys(clBlack));
  // The picture is for looking at; only the saving is checked, not the content.
  ASSERT_TRUE(SaveWindowToPng(f->Handle(), (PictureDir() + "/outbar-drag.png").c_str()));
  SimulateKey(VK_ESCAPE, true);
  SimulateKey(VK_ESCAPE, false);
  // Esc has already ended the drag, so this release moves nothing and the list keeps its four
  // items.
  press(p, false);
  EXPECT_EQ(l->Items()->Count(), 4);
}
