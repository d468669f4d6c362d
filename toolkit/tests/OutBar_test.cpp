/*
 * Checks a group bar, its in-place caption editor, a scroll button and two small drawing helpers
 * by driving real controls and comparing rectangles, pixels, events and active indexes with
 * worked-out numbers. OutBarTest supplies forms and a standard three-group bar; the tests add
 * groups, then act through properties, simulated keys and mouse, or a form description in text.
 * Most of the geometry rests on one layout: captions 22 pixels high, a 1-pixel gap and a 1-pixel
 * border in a 150 x 200 client area. Tests that read pixels or visibility, or use the mouse, show
 * the form and process messages first. Timed tests switch to a manual clock and let RunMessagesFor
 * supply the time.
 */
#include "toolkit/dcOutBar.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/Streaming.h"
#include "platform/WinGdi.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "platform/tests/GraphicsTestKit.h"

namespace {

// A bar that counts the frames of its slides and can save each one.
class TFrameCountingBar : public TDCGroupBar {
  DECLARE_CLASS(TFrameCountingBar, TDCGroupBar)
  explicit TFrameCountingBar(TComponent* owner) : TDCGroupBar(owner) {}
  // Only ever counts up, so a test that measures several slides has to set it back to 0 before
  // each one.
  int frames = 0;
  String snapshotAt;  // file name of a PNG of the window at frame 4

protected:
  // Runs once for each drawn step of a slide. Step 4 falls inside the default slide of 10 steps,
  // so the picture catches both pages part-way; the parent form is saved rather than the bar so
  // that the whole window is in it.
  void AnimationFrameDrawn(Integer step) override {
    ++frames;
    if (step == 4 && !snapshotAt.empty()) SaveWindowToPng(GetParentForm(this)->Handle(), snapshotAt.c_str());
  }
};

// A form holding a side bar described in text.
class TfrmSideBar : public TForm {
  DECLARE_CLASS(TfrmSideBar, TForm)
  explicit TfrmSideBar(TComponent* owner) : TForm(owner) {}
  // These pointers are filled while the description is read, by matching object names in the text
  // with the names registered below. They stay null if a name differs on either side.
  TFrameCountingBar* Bar1 = nullptr;
  TDCOutBarGroup* grpRun = nullptr;
  TDCOutBarGroup* grpCreate = nullptr;
  TPanel* pnlRun = nullptr;
  TPanel* pnlCreate = nullptr;
  // Raised through the description's "OnChange = Bar1Change" line, so it also proves that the
  // event was bound by name.
  int changes = 0;
  void Bar1Change(TObject*) { ++changes; }
};

}  // namespace

IMPLEMENT_CLASS(TFrameCountingBar, p) {}
// The strings must match the object and handler names in SideBarForm exactly; the loader has
// nothing else to link them by.
IMPLEMENT_CLASS(TfrmSideBar, p) {
  p.Field("Bar1", &TfrmSideBar::Bar1);
  p.Field("grpRun", &TfrmSideBar::grpRun);
  p.Field("grpCreate", &TfrmSideBar::grpCreate);
  p.Field("pnlRun", &TfrmSideBar::pnlRun);
  p.Field("pnlCreate", &TfrmSideBar::pnlCreate);
  p.Method("Bar1Change", &TfrmSideBar::Bar1Change);
}

namespace {

using cctest::click;
using cctest::moveTo;
using cctest::press;

class OutBarTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    RegisterOutBarClasses();
  }
  // Tests that use the mouse pass a non-zero position such as 40, 30, so that client and screen
  // coordinates differ and a forgotten ClientToScreen shows up as a miss.
  TForm* form(int w = 300, int h = 250, int x = 0, int y = 0) { return ControlsTest::form(w, h, x, y); }
  // The bar of the geometry checks: client 150 x 200, three auto-size groups.
  TDCGroupBar* threeGroupBar(TForm* f) {
    auto* bar = make<TDCGroupBar>(f, 0, 0, 150, 200);
    // The fixed font height makes auto-sized captions 22 pixels high; the literal rectangles in
    // the geometry tests depend on it.
    bar->Font()->SetHeight(-11);
    for (int i = 0; i < 3; ++i) bar->AddGroup();
    return bar;
  }
  // Reads what is on the window, so the form must be shown and painted before the call. The
  // coordinates are relative to the control passed in, not to its form.
  static COLORREF pixelAt(TWinControl* f, int x, int y) {
    HDC dc = GetDC(f->Handle());
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(f->Handle(), dc);
    return c;
  }
};

// An existing directory is accepted, so repeated runs write over the earlier pictures; a failure
// to create it throws.
String OutputDir() {
  auto dir = std::filesystem::path(VELTRANE_BINARY_DIR) / "toolkit-pictures";
  std::filesystem::create_directories(dir);
  return dir.string();
}

// The events keep the address of the log, so assigning a fresh EventLog() clears the counts and
// sets allow back to true without binding the events again.
struct EventLog {
  int changing = 0, changed = 0;
  bool allow = true;
  TDCOutBarGroup* asked = nullptr;
  void Changing(TObject*, TDCOutBarGroup* g, bool& a) {
    ++changing;
    asked = g;
    a = allow;
  }
  void Changed(TObject*) { ++changed; }
};

// ---- groups, captions and geometry ----

TEST_F(OutBarTest, NewGroupsGetNumberedDefaultCaptionsAndTheFirstBecomesActive) {
  TDCGroupBar bar(nullptr);
  // With no groups the active index is -1. The first group added becomes active, and the later
  // ones leave it so.
  EXPECT_EQ(bar.ActiveGroupIndex(), -1);
  EXPECT_EQ(bar.ActiveGroup(), nullptr);
  TDCOutBarGroup* first = bar.AddGroup();
  EXPECT_EQ(bar.ActiveGroupIndex(), 0);
  bar.AddGroup();
  bar.AddGroup();
  ASSERT_EQ(bar.GroupCount(), 3);
  EXPECT_EQ(bar.Groups(0)->Caption(), "New Group");
  EXPECT_EQ(bar.Groups(1)->Caption(), "New Group1");
  EXPECT_EQ(bar.Groups(2)->Caption(), "New Group2");
  EXPECT_EQ(bar.ActiveGroupIndex(), 0);
  EXPECT_EQ(bar.ActiveGroup(), first);
  EXPECT_EQ(bar.FindGroup("New Group1"), bar.Groups(1));
  // The lookup is case-sensitive: the same caption in lower case finds nothing.
  EXPECT_EQ(bar.FindGroup("new group1"), nullptr);
  EXPECT_EQ(bar.Groups(2)->GroupIndex(), 2);
  EXPECT_TRUE(first->Visible());
  EXPECT_FALSE(bar.Groups(1)->Visible());
  // A freed caption is taken again by the next new group.
  bar.Groups(1)->SetCaption("Run Drill Down");
  // The names still in use are "New Group" and "New Group2", so the lowest free number, 1, is
  // taken rather than 3.
  EXPECT_EQ(bar.AddGroup()->Caption(), "New Group1");
}

TEST_F(OutBarTest, ABarMadeBeforeItsFormShowsItsPageOnceItIsPlaced) {
  // Made without an owner; InsertComponent below hands it to the form, which then frees it.
  auto* bar = new TDCGroupBar(nullptr);
  TDCOutBarGroup* g = bar->AddGroup();
  bar->AddGroup();
  // The page already follows the bar's own rectangle although there is no parent or window yet.
  EXPECT_EQ(g->BoundsRect(), bar->GetGroupRect());
  TForm* f = form();
  f->InsertComponent(bar);
  bar->SetParent(f);
  bar->SetBounds(0, 0, 160, 220);
  auto* content = new TPanel(f);
  content->SetParent(g);
  content->SetAlign(alClient);
  f->Show();
  Application->ProcessMessages();
  // Placing the bar gives it a new size after the groups exist, so both the page and the alClient
  // panel inside it have to follow.
  EXPECT_EQ(g->BoundsRect(), bar->GetGroupRect());
  EXPECT_EQ(content->BoundsRect(), g->ClientRect());
  EXPECT_TRUE(IsWindowVisible(content->Handle()));
  EXPECT_FALSE(bar->Groups(1)->Visible());
}

TEST_F(OutBarTest, CaptionsStackAroundTheActivePageWhichTakesTheAdjoiningGaps) {
  TForm* f = form();
  TDCGroupBar* bar = threeGroupBar(f);
  ASSERT_EQ(bar->ClientRect(), (TRect{0, 0, 150, 200}));
  EXPECT_EQ(bar->BorderStyle(), bsSingle);
  EXPECT_EQ(bar->ButtonSpace(), 1);
  // The caption height includes the gap: 22 pixels of caption plus a ButtonSpace of 1.
  EXPECT_EQ(bar->GetCaptionHeight(-1), 23);
  // Captions up to the active one stack from the top, the rest from the bottom. Inside the border
  // the area runs from 1 to 199, so caption 2 starts at 199 - 22 = 177, and caption 1 ends one gap
  // higher at 176 and starts at 154.
  EXPECT_EQ(bar->GetCaptionRect(0), (TRect{1, 1, 149, 23}));
  EXPECT_EQ(bar->GetCaptionRect(1), (TRect{1, 154, 149, 176}));
  EXPECT_EQ(bar->GetCaptionRect(2), (TRect{1, 177, 149, 199}));
  TRect page = bar->GetGroupRect();
  // The page touches both neighbours: it starts at 23 where caption 0 ends and stops at 154 where
  // caption 1 begins, with no gap row left between.
  EXPECT_EQ(page.Top, 23);
  EXPECT_EQ(page.Bottom, 154);
  EXPECT_EQ(bar->Groups(0)->BoundsRect(), page);

  struct Hit {
    int x, y, group;
  };
  // The last two points lie on edges: y = 1 is the top row of caption 0 and y = 199 the bottom
  // bound of caption 2, and both count as a miss. The point at y = 100 is on the page and x = 200
  // is beside the bar.
  for (Hit h : {Hit{10, 10, 0}, Hit{10, 160, 1}, Hit{10, 190, 2}, Hit{10, 100, -1}, Hit{200, 10, -1},
                Hit{10, 1, -1}, Hit{10, 199, -1}})
    EXPECT_EQ(bar->GetGroupAt(h.x, h.y), h.group) << h.x << "," << h.y;

  bar->SetActiveGroupIndex(2);
  // With the last group active every caption stacks from the top: 1 to 23, 24 to 46 and 47 to 69.
  // The page takes the rest, down to the border at 199.
  EXPECT_EQ(bar->GetCaptionRect(1), (TRect{1, 24, 149, 46}));
  EXPECT_EQ(bar->GetCaptionRect(2), (TRect{1, 47, 149, 69}));
  page = bar->GetGroupRect();
  EXPECT_EQ(page.Top, 69);
  EXPECT_EQ(page.Bottom, 199);
  EXPECT_EQ(bar->Groups(2)->BoundsRect(), page);
  EXPECT_TRUE(bar->Groups(2)->Visible());
  EXPECT_FALSE(bar->Groups(0)->Visible());
  // A page that is not active is collapsed to height 0 as well as hidden.
  EXPECT_EQ(bar->Groups(0)->Height(), 0);
  EXPECT_EQ(bar->GetGroupAt(10, 30), 1);
  EXPECT_EQ(bar->GetGroupAt(10, 100), -1);

  // An index past the last group raises the list's own error here, whereas SetActiveGroupIndex
  // reports a bad index with its own message.
  EXPECT_THROW(bar->GetCaptionRect(3), EListError);
}

TEST_F(OutBarTest, FixedCaptionHeightsBorderAndGapShapeTheGeometry) {
  TForm* f = form();
  TDCGroupBar* bar = threeGroupBar(f);
  bar->Groups(1)->SetCaptionAutoSize(false);
  bar->Groups(1)->SetCaptionHeight(30);
  EXPECT_EQ(bar->GetCaptionHeight(1), 31);
  // Caption 2 keeps its place at 177, so caption 1 still ends at 176 and its fixed height of 30
  // moves its top up to 146.
  EXPECT_EQ(bar->GetCaptionRect(1), (TRect{1, 146, 149, 176}));
  bar->SetBorderStyle(bsNone);
  bar->SetButtonSpace(0);
  // Without border and gap the area is the full 0 to 200. Caption 2 starts at 200 - 22 = 178,
  // caption 1 at 178 - 30 = 148, and the page lies between 22 and 148.
  EXPECT_EQ(bar->GetCaptionRect(0), (TRect{0, 0, 150, 22}));
  EXPECT_EQ(bar->GetCaptionRect(2), (TRect{0, 178, 150, 200}));
  EXPECT_EQ(bar->GetGroupRect(), (TRect{0, 22, 150, 148}));
  // The bar placed its page again after each change.
  EXPECT_EQ(bar->Groups(0)->BoundsRect(), (TRect{0, 22, 150, 148}));
}

TEST_F(OutBarTest, GroupsIgnoreBoundsFromOutsideTheBar) {
  TForm* f = form();
  TDCGroupBar* bar = threeGroupBar(f);
  TDCOutBarGroup* g = bar->Groups(0);
  TRect before = g->BoundsRect();
  // The bar alone decides where a page lies; both a full SetBounds and a single coordinate must be
  // dropped.
  g->SetBounds(5, 5, 10, 10);
  g->SetLeft(40);
  EXPECT_EQ(g->BoundsRect(), before);
}

TEST_F(OutBarTest, ALoneCaptionIsInertAndWithoutGroupsThePageFillsTheArea) {
  TForm* f = form();
  auto* bar = make<TDCGroupBar>(f, 0, 0, 150, 200);
  EXPECT_EQ(bar->GetGroupRect(), (TRect{1, 1, 149, 199}));
  f->Show();
  Application->ProcessMessages();
  EXPECT_EQ(pixelAt(bar, 70, 100), COLORREF(ColorToRGB(clBtnFace)));
  bar->AddGroup();
  EXPECT_EQ(bar->ActiveGroupIndex(), 0);
  // The point lies on the caption, but with a single group there is nothing to switch to, so it
  // does not count as a hit.
  EXPECT_EQ(bar->GetGroupAt(10, 10), -1);
}

// ---- changing the active group ----

TEST_F(OutBarTest, AVetoLeavesEverythingAndAPermittedChangeFiresEachEventOnce) {
  TForm* f = form();
  TDCGroupBar* bar = threeGroupBar(f);
  EventLog log;
  bar->OnChanging = TGroupChangingEvent(&log, &EventLog::Changing);
  bar->OnChange = TNotifyEvent(&log, &EventLog::Changed);
  // Taken before the refused change, to show that a veto moves neither captions nor page.
  const TRect caption2 = bar->GetCaptionRect(2), page = bar->GetGroupRect();

  log.allow = false;
  bar->SetActiveGroupIndex(2);
  EXPECT_EQ(log.changing, 1);
  EXPECT_EQ(log.asked, bar->Groups(2));
  EXPECT_EQ(log.changed, 0);
  EXPECT_EQ(bar->ActiveGroupIndex(), 0);
  EXPECT_EQ(bar->GetCaptionRect(2), caption2);
  EXPECT_EQ(bar->GetGroupRect(), page);
  EXPECT_TRUE(bar->Groups(0)->Visible());
  EXPECT_FALSE(bar->Groups(2)->Visible());

  log = EventLog();
  bar->SetActiveGroupIndex(2);
  EXPECT_EQ(log.changing, 1);
  EXPECT_EQ(log.changed, 1);
  EXPECT_EQ(bar->ActiveGroupIndex(), 2);

  log = EventLog();
  bar->Groups(1)->SetEnabled(false);
  // Three targets that change nothing and do not even ask: group 1 is disabled, -1 names no group,
  // and 2 is already active. Unlike other negative values, -1 raises no error.
  for (Integer i : {1, -1, 2}) bar->SetActiveGroupIndex(i);
  EXPECT_EQ(log.changing, 0);
  EXPECT_EQ(log.changed, 0);
  EXPECT_EQ(bar->ActiveGroupIndex(), 2);
}

TEST_F(OutBarTest, OutOfRangeIndexAndNegativeValuesAreRefused) {
  TForm* f = form();
  TDCGroupBar* bar = threeGroupBar(f);
  EventLog log;
  bar->OnChanging = TGroupChangingEvent(&log, &EventLog::Changing);
  for (Integer bad : {5, 3, -2}) {
    // The EListError clause has to come before the one for Exception, its base class, or a list
    // error would be taken for the bar's own.
    try {
      bar->SetActiveGroupIndex(bad);
      ADD_FAILURE() << "no error for " << bad;
    } catch (const EListError& e) {
      ADD_FAILURE() << "list error instead of the bar's own: " << e.Message();
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Invalid ActiveGroupIndex value. Value must be between 0 and 2");
    }
  }
  // The range is checked before OnChanging is raised, so a handler never hears of an index that
  // does not exist.
  EXPECT_EQ(log.changing, 0);
  EXPECT_EQ(bar->ActiveGroupIndex(), 0);

  try {
    bar->SetButtonSpace(-1);
    ADD_FAILURE() << "no error for ButtonSpace -1";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Invalid property value");
  }
  EXPECT_EQ(bar->ButtonSpace(), 1);
  bar->SetFrequency(-3);
  // A negative Frequency is dropped silently and the default of 10 stays, whereas a negative
  // ButtonSpace raises an error. Zero is a valid Frequency.
  EXPECT_EQ(bar->Frequency(), 10);
  bar->SetFrequency(0);
  EXPECT_EQ(bar->Frequency(), 0);
}

TEST_F(OutBarTest, AShowingBarSlidesInFrequencyStepsUnlessFrequencyIsBelowTwo) {
  TForm* f = form();
  auto* bar = make<TFrameCountingBar>(f, 0, 0, 150, 200);
  for (int i = 0; i < 3; ++i) bar->AddGroup();
  // Not showing: no slide.
  bar->SetActiveGroupIndex(1);
  EXPECT_EQ(bar->frames, 0);
  f->Show();
  Application->ProcessMessages();
  struct Case {
    Integer frequency, target, frames;
  };
  // The active group goes 1, 2, 0, 2, 1 through the cases, so each target is a real change and a
  // count of 0 can only come from the Frequency.
  for (Case c : {Case{10, 2, 10}, Case{3, 0, 3}, Case{0, 2, 0}, Case{1, 1, 0}}) {
    bar->frames = 0;
    bar->SetFrequency(c.frequency);
    bar->SetActiveGroupIndex(c.target);
    // The count is read straight after the setter returns: the whole slide runs inside that call,
    // one frame for each unit of Frequency, and the new page is in its final place afterwards.
    EXPECT_EQ(bar->frames, c.frames) << "Frequency " << c.frequency;
    EXPECT_EQ(bar->ActiveGroupIndex(), c.target);
    EXPECT_EQ(bar->Groups(c.target)->BoundsRect(), bar->GetGroupRect());
    for (Integer i = 0; i < 3; ++i) EXPECT_EQ(bar->Groups(i)->Visible(), i == c.target);
  }
}

TEST_F(OutBarTest, MovingAndRemovingGroupsKeepsTheShownGroupActive) {
  TForm* f = form();
  TDCGroupBar* bar = threeGroupBar(f);
  for (int i = 0; i < 2; ++i) bar->AddGroup();  // five groups
  bar->SetFrequency(0);
  bar->SetActiveGroupIndex(2);
  TDCOutBarGroup* shown = bar->ActiveGroup();
  struct Move {
    Integer from, to;
  };
  // The moves hit the shown group itself and others around it. It starts at 2, goes to 4, then to
  // 0, and is pushed to 1 when group 3 moves to the front. The target 9 lies past the last of the
  // five groups and must not lose it either.
  for (Move m : {Move{2, 4}, Move{4, 0}, Move{3, 0}, Move{0, 9}, Move{1, 3}, Move{0, 2}}) {
    bar->Groups(m.from)->SetGroupIndex(m.to);
    EXPECT_EQ(bar->ActiveGroup(), shown) << m.from << "->" << m.to;
    EXPECT_EQ(bar->Groups(bar->ActiveGroupIndex()), shown);
  }
  EXPECT_EQ(bar->GroupCount(), 5);

  // Removing a group above or below the shown one leaves it shown.
  Integer a = bar->ActiveGroupIndex();
  // The next line deletes the group at a - 1, which needs a group in front of the shown one.
  ASSERT_GT(a, 0);
  // Deleting a group is enough to take it off the bar; the active index then has to drop by one to
  // stay with the same group.
  delete bar->Groups(a - 1);
  EXPECT_EQ(bar->ActiveGroup(), shown);
  // Picks the last group, or the first if the shown one is last, so that the shown group itself is
  // never the one deleted here.
  delete bar->Groups(bar->GroupCount() - 1 == bar->ActiveGroupIndex() ? 0 : bar->GroupCount() - 1);
  EXPECT_EQ(bar->ActiveGroup(), shown);
  // Removing the shown one shows the one before it.
  a = bar->ActiveGroupIndex();
  // Fetched before the delete, while the indexes still hold. If the shown group were first, the
  // one after it would take over instead.
  TDCOutBarGroup* before = a > 0 ? bar->Groups(a - 1) : bar->Groups(1);
  delete shown;
  EXPECT_EQ(bar->ActiveGroup(), before);
  EXPECT_TRUE(before->Visible());
  EXPECT_EQ(before->BoundsRect(), bar->GetGroupRect());
  while (bar->GroupCount() > 0) delete bar->Groups(0);
  EXPECT_EQ(bar->ActiveGroupIndex(), -1);
}

TEST_F(OutBarTest, CaptionChangesAskTheBarFirst) {
  TDCGroupBar bar(nullptr);
  TDCOutBarGroup* g = bar.AddGroup();
  struct Log {
    std::vector<String> asked;
    int changed = 0;
    // Records every question and refuses just one caption, so the list shows which assignments
    // reached the bar at all.
    void Changing(TObject*, TDCOutBarGroup*, const TCaption& c, bool& can) {
      asked.push_back(c);
      can = c != "Forbidden";
    }
    void Changed(TObject*, TDCOutBarGroup*) { ++changed; }
  } log;
  // Bound after AddGroup, so the default caption of the new group is not in the log.
  bar.OnGroupCaptionChanging = TGroupCaptionChangingEvent(&log, &Log::Changing);
  bar.OnGroupCaptionChanged = TGroupCaptionChangeEvent(&log, &Log::Changed);
  g->SetCaption("Forbidden");
  EXPECT_EQ(g->Caption(), "New Group");
  g->SetCaption("Run Drill Down");
  g->SetCaption("Run Drill Down");
  EXPECT_EQ(g->Caption(), "Run Drill Down");
  // Three assignments give two questions: setting the caption it already has raises neither event.
  EXPECT_EQ(log.asked, (std::vector<String>{"Forbidden", "Run Drill Down"}));
  EXPECT_EQ(log.changed, 1);
}

TEST_F(OutBarTest, TheCaptionEditorCommitsOnEnterAndLeavingAndCancelsOnEsc) {
  TForm* f = form(300, 250, 40, 30);
  TDCGroupBar* bar = threeGroupBar(f);
  bar->SetFrequency(0);
  auto* other = make<TEdit>(f, 200, 10, 60, 20);
  f->Show();
  Application->ProcessMessages();
  TDCOutBarGroupEdit* editor = bar->CaptionEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_FALSE(editor->Visible());
  EXPECT_EQ(editor->Parent(), bar);
  // Opens the editor over a caption by hand. It must be shown before SetFocus, as a hidden control
  // cannot take the focus, and it needs the focus because both the keys and the commit on leaving
  // depend on it.
  auto open = [&](Integer index, const String& text) {
    editor->SetGroupIndex(index);
    editor->SetText(text);
    TRect r = bar->GetCaptionRect(index);
    editor->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    editor->Show();
    editor->SetFocus();
    Application->ProcessMessages();
  };
  auto key = [](BYTE vk) {
    SimulateKey(vk, true);
    SimulateKey(vk, false);
    Application->ProcessMessages();
  };

  open(1, "Renamed");
  key(VK_RETURN);
  EXPECT_EQ(bar->Groups(1)->Caption(), "Renamed");
  EXPECT_FALSE(editor->Visible());

  open(2, "Dropped");
  key(VK_ESCAPE);
  EXPECT_EQ(bar->Groups(2)->Caption(), "New Group2");
  EXPECT_FALSE(editor->Visible());
  other->SetFocus();  // already done: leaving writes nothing
  EXPECT_EQ(bar->Groups(2)->Caption(), "New Group2");

  open(0, "Left behind");
  other->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(bar->Groups(0)->Caption(), "Left behind");
  EXPECT_FALSE(editor->Visible());

  // While it shows, a change of group only puts it away.
  open(1, "Busy");
  bar->SetActiveGroupIndex(2);
  EXPECT_EQ(bar->ActiveGroupIndex(), 0);
  EXPECT_FALSE(editor->Visible());
  // The same call as before goes through now that the editor is hidden.
  bar->SetActiveGroupIndex(2);
  EXPECT_EQ(bar->ActiveGroupIndex(), 2);
  // A group that has gone meanwhile is not written.
  open(2, "Gone");
  // The editor still holds index 2 while only groups 0 and 1 remain, so the loss of focus below
  // has no caption to write to.
  delete bar->Groups(2);
  other->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(bar->GroupCount(), 2);
}

// ---- mouse ----

TEST_F(OutBarTest, ClickingACaptionActivatesItsGroupOnlyWhenReleasedOnIt) {
  TForm* f = form(300, 250, 40, 30);
  TDCGroupBar* bar = threeGroupBar(f);
  bar->SetFrequency(0);
  f->Show();
  Application->ProcessMessages();
  // Press on caption 2, release on caption 1: nothing.
  press(bar->ClientToScreen({10, 190}), true);
  // PressedIndex remembers where the press began until the release, while PressedLook follows the
  // pointer and drops as soon as it is off that caption.
  EXPECT_EQ(bar->PressedIndex(), 2);
  EXPECT_TRUE(bar->PressedLook());
  moveTo(bar->ClientToScreen({10, 165}));
  EXPECT_FALSE(bar->PressedLook());
  press(bar->ClientToScreen({10, 165}), false);
  EXPECT_EQ(bar->PressedIndex(), -1);
  EXPECT_EQ(bar->ActiveGroupIndex(), 0);

  click(bar, 10, 190);
  EXPECT_EQ(bar->ActiveGroupIndex(), 2);
  // The hand over captions, the bar's own cursor over the page.
  moveTo(bar->ClientToScreen({10, 10}));
  // Sent directly so that the bar chooses a cursor for the current pointer position; the low word
  // says the pointer is in the client area.
  SendMessage(bar->Handle(), WM_SETCURSOR, WPARAM(bar->Handle()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), Screen->Cursors(crHandPoint));
  moveTo(bar->ClientToScreen({10, 100}));
  SendMessage(bar->Handle(), WM_SETCURSOR, WPARAM(bar->Handle()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_NE(GetCursor(), Screen->Cursors(crHandPoint));
  // Disabled captions do not react.
  bar->Groups(1)->SetEnabled(false);
  // With group 2 active, caption 1 has moved to the top at 24 to 46, so y = 30 lands on it.
  click(bar, 10, 30);
  EXPECT_EQ(bar->ActiveGroupIndex(), 2);
  click(bar, 10, 10);
  EXPECT_EQ(bar->ActiveGroupIndex(), 0);
}

TEST_F(OutBarTest, HotTrackingFollowsThePointerAndEndsAfterItLeavesTheCaptions) {
  SetManualClock(true);
  TForm* f = form(300, 250, 40, 30);
  TDCGroupBar* bar = threeGroupBar(f);
  bar->SetHotTrack(true);
  bar->Groups(1)->SetHint("second page");
  f->Show();
  Application->ProcessMessages();
  moveTo(bar->ClientToScreen({10, 165}));
  EXPECT_EQ(bar->HotIndex(), 1);
  // The bar takes over the hint of the group whose caption is under the pointer.
  EXPECT_EQ(bar->Hint(), "second page");
  moveTo(bar->ClientToScreen({10, 100}));
  EXPECT_EQ(bar->HotIndex(), 1);  // until the timer looks
  RunMessagesFor(150);
  EXPECT_EQ(bar->HotIndex(), -1);
}

TEST_F(OutBarTest, CaptionsAreDrawnInTheirStateColoursWithGapsBetweenThem) {
  TForm* f = form(300, 250, 40, 30);
  TDCGroupBar* bar = threeGroupBar(f);
  bar->SetButtonSpaceColor(clRed);
  bar->SetHotTrack(true);
  bar->SetHotColor(clLime);
  f->Show();
  Application->ProcessMessages();
  // Counts the pixels of one colour inside a caption, which avoids depending on where exactly the
  // letters fall.
  auto count = [&](Integer index, TColor color) {
    const TRect r = bar->GetCaptionRect(index);
    HDC dc = GetDC(bar->Handle());
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) n += GetPixel(dc, x, y) == COLORREF(ColorToRGB(color));
    ReleaseDC(bar->Handle(), dc);
    return n;
  };
  // The gap above a bottom caption; none under the last one.
  EXPECT_EQ(pixelAt(bar, 70, 176), RGB(255, 0, 0));
  EXPECT_NE(pixelAt(bar, 70, 23), RGB(255, 0, 0)) << "the active caption's gap belongs to the page";
  EXPECT_NE(pixelAt(bar, 70, 199), RGB(255, 0, 0));
  // A disabled caption writes in grey (the edges are grey already).
  const int black = count(1, clBlack), grey = count(1, clGrayText);
  EXPECT_GT(black, 20);
  bar->Groups(1)->SetEnabled(false);
  Application->ProcessMessages();
  EXPECT_LT(count(1, clBlack), black - 20);
  EXPECT_GT(count(1, clGrayText), grey + 20);
  EXPECT_EQ(count(2, clLime), 0);
  moveTo(bar->ClientToScreen({70, 188}));
  EXPECT_GT(count(2, clLime), 20);
  SaveWindowToPng(f->Handle(), (OutputDir() + "/sidebar-hot.png").c_str());
  press(bar->ClientToScreen({70, 188}), true);
  EXPECT_TRUE(bar->PressedLook());
  SaveWindowToPng(f->Handle(), (OutputDir() + "/sidebar-pressed.png").c_str());
  // Lets go of the button so that it is not still held when the test ends.
  press(bar->ClientToScreen({70, 188}), false);
}

TEST_F(OutBarTest, DraggingOverACaptionOpensItsGroupAfterHalfASecond) {
  SetManualClock(true);
  TForm* f = form(300, 250, 40, 30);
  TDCGroupBar* bar = threeGroupBar(f);
  bar->SetFrequency(0);
  auto* source = make<TPanel>(f, 200, 10, 50, 50);
  f->Show();
  Application->ProcessMessages();
  press(source->ClientToScreen({10, 10}), true);
  // An immediate drag, which starts without waiting for the pointer to move.
  source->BeginDrag(true);
  moveTo(bar->ClientToScreen({70, 165}));
  EXPECT_EQ(bar->DragHoverIndex(), 1);
  RunMessagesFor(300);
  moveTo(bar->ClientToScreen({70, 190}));  // another caption starts the wait again
  EXPECT_EQ(bar->DragHoverIndex(), 2);
  RunMessagesFor(300);
  // 600 ms have passed in all, but only 300 of them over caption 2, because changing captions
  // started the wait again. The next 300 bring it to 600, past the half second.
  EXPECT_EQ(bar->ActiveGroupIndex(), 0);
  RunMessagesFor(300);
  EXPECT_EQ(bar->ActiveGroupIndex(), 2);
  EXPECT_EQ(bar->DragHoverIndex(), -1);
  moveTo(bar->ClientToScreen({70, 30}));  // caption 1, now at the top
  // With group 2 active the page begins at 69, so y = 120 is off the captions, and the following
  // 600 ms, long enough otherwise, open nothing.
  moveTo(bar->ClientToScreen({70, 120}));  // left before the time is up
  RunMessagesFor(600);
  EXPECT_EQ(bar->ActiveGroupIndex(), 2);
  press(bar->ClientToScreen({70, 120}), false);
}

// ---- form descriptions ----

const char* const SideBarForm =
    "object frmSideBar: TfrmSideBar\n"
    "  Left = 60\n  Top = 40\n  Width = 220\n  Height = 240\n"
    "  BorderStyle = bsNone\n"
    "  object Bar1: TFrameCountingBar\n"
    "    Left = 0\n    Top = 0\n    Width = 160\n    Height = 240\n"
    "    Align = alLeft\n"
    "    ActiveGroupIndex = 0\n"
    "    ButtonSpaceColor = clSilver\n"
    "    OnChange = Bar1Change\n"
    "    object grpRun: TDCOutBarGroup\n"
    "      Left = 99\n      Top = 99\n      Width = 5\n      Height = 5\n"
    "      Caption = 'Run Drill Down'\n"
    "      object pnlRun: TPanel\n"
    "        Left = 8\n        Top = 8\n        Width = 120\n        Height = 60\n"
    "        Caption = 'Root nodes'\n"
    "        Color = clInfoBk\n"
    "      end\n"
    "    end\n"
    "    object grpCreate: TDCOutBarGroup\n"
    "      Caption = 'Create Drill Down'\n"
    "      Color = clSkyBlue\n"
    "      object pnlCreate: TPanel\n"
    "        Left = 8\n        Top = 8\n        Width = 120\n        Height = 60\n"
    "        Caption = 'Tree'\n"
    "      end\n"
    "    end\n"
    "  end\n"
    "end\n";

TEST_F(OutBarTest, ABarReadFromAFormDescriptionSwitchesPagesWhenTheSecondCaptionIsClicked) {
  auto* f = new TfrmSideBar(nullptr);
  owned.push_back(f);
  // Reads into the existing form, filling its registered fields and binding the handler.
  // ActiveGroupIndex stands before the groups in the text, so the bar has to hold the value until
  // they have been read.
  StringToComponent(SideBarForm, f);
  ASSERT_NE(f->Bar1, nullptr);
  ASSERT_NE(f->grpCreate, nullptr);
  TFrameCountingBar* bar = f->Bar1;
  ASSERT_EQ(bar->GroupCount(), 2);
  EXPECT_EQ(bar->Groups(0), f->grpRun);
  EXPECT_EQ(bar->Groups(1), f->grpCreate);
  // Groups read from text belong to the form, although the bar is what contains them.
  EXPECT_EQ(f->grpRun->Owner(), f);
  EXPECT_EQ(f->pnlRun->Parent(), f->grpRun);
  EXPECT_EQ(bar->ActiveGroupIndex(), 0);
  EXPECT_EQ(f->changes, 1);  // the stored index was applied once, without asking
  // The description gives grpRun a place of 99, 99 and a size of 5 x 5, which must be overridden.
  EXPECT_EQ(f->grpRun->BoundsRect(), bar->GetGroupRect());
  EXPECT_TRUE(f->grpRun->Visible());
  EXPECT_FALSE(f->grpCreate->Visible());

  f->Show();
  Application->ProcessMessages();
  EXPECT_TRUE(IsWindowVisible(f->pnlRun->Handle()));
  EXPECT_FALSE(IsWindowVisible(f->pnlCreate->Handle()));
  const String dir = OutputDir();
  ASSERT_TRUE(SaveWindowToPng(f->Handle(), (dir + "/sidebar-before.png").c_str()));

  // Set just before the click, so that only this slide is photographed.
  bar->snapshotAt = dir + "/sidebar-sliding.png";
  const TRect second = bar->GetCaptionRect(1);
  click(bar, second.Left + 20, second.Top + 5);
  Application->ProcessMessages();
  EXPECT_EQ(bar->ActiveGroupIndex(), 1);
  // The description sets no Frequency, so the default of 10 frames applies.
  EXPECT_EQ(bar->frames, 10);
  EXPECT_EQ(f->changes, 2);
  EXPECT_FALSE(IsWindowVisible(f->pnlRun->Handle()));
  EXPECT_TRUE(IsWindowVisible(f->pnlCreate->Handle()));
  EXPECT_EQ(f->grpCreate->BoundsRect(), bar->GetGroupRect());
  ASSERT_TRUE(SaveWindowToPng(f->Handle(), (dir + "/sidebar-after.png").c_str()));
  // The new page shows its own colour where the old one was.
  const TRect page = bar->GetGroupRect();
  // The panel pnlCreate spans 8 to 128 across, so x = 140 lies to its right and shows the page
  // itself.
  EXPECT_EQ(pixelAt(f->grpCreate, 140, page.Height() - 10), COLORREF(ColorToRGB(clSkyBlue)));

  // Groups are written inside the bar, in list order, without their places.
  const String text = ComponentToString(f);
  const auto run = text.find("object grpRun: TDCOutBarGroup"), create = text.find("object grpCreate: TDCOutBarGroup");
  ASSERT_NE(run, String::npos);
  ASSERT_NE(create, String::npos);
  EXPECT_LT(run, create);
  EXPECT_GT(run, text.find("object Bar1: TFrameCountingBar"));
  EXPECT_NE(text.find("ActiveGroupIndex = 1"), String::npos);
  EXPECT_NE(text.find("Caption = 'Create Drill Down'"), String::npos);
  // grpRun is hidden at this point, but that follows from ActiveGroupIndex and must not be stored
  // as a setting of its own.
  EXPECT_EQ(text.find("Visible = False"), String::npos);
}

TEST_F(OutBarTest, AStoredIndexOutsideTheGroupsIsReportedWhenTheBarIsLoaded) {
  String text = SideBarForm;
  // 20 is the length of "ActiveGroupIndex = 0". The new index 4 is out of range for the two groups
  // described.
  text.replace(text.find("ActiveGroupIndex = 0"), 20, "ActiveGroupIndex = 4");
  auto* f = new TfrmSideBar(nullptr);
  owned.push_back(f);
  try {
    StringToComponent(text, f);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    // Looks for the text within the message, so additions around it are accepted. The upper limit
    // of 1 shows that both groups had been read when the index was checked.
    EXPECT_NE(e.Message().find("Invalid ActiveGroupIndex value. Value must be between 0 and 1"), String::npos)
        << e.Message();
  }
}

// ---- scroll buttons ----

TEST_F(OutBarTest, AHeldScrollButtonRepeatsWhileThePointerStaysOnIt) {
  SetManualClock(true);
  TForm* f = form(200, 200, 30, 30);
  auto* button = make<TDCScrollButton>(f, 20, 20, 40, 40);
  const int side = GetSystemMetrics(SM_CXVSCROLL);
  EXPECT_EQ(button->Width(), side);  // sized by the system
  EXPECT_EQ(button->Height(), side);
  // Zero is not taken as an interval: the button reports 100. Here Frequency is the time between
  // repeats in milliseconds, not a number of frames as on the bar.
  button->SetFrequency(0);
  EXPECT_EQ(button->Frequency(), 100);
  button->SetFrequency(50);
  int selects = 0;
  struct Counter {
    int* n;
    void Select(TObject*) { ++*n; }
  } counter{&selects};
  button->OnSelect = TNotifyEvent(&counter, &Counter::Select);
  f->Show();
  Application->ProcessMessages();

  const TPoint on = button->ClientToScreen({side / 2, side / 2});
  press(on, true);
  EXPECT_EQ(selects, 1);  // at once on the press
  EXPECT_TRUE(button->Down());
  RunMessagesFor(160);
  // One select on the press plus repeats at 50, 100 and 150 ms make 4.
  EXPECT_EQ(selects, 4);
  // The button is still held but the pointer is 30 pixels beyond its right edge, so it pops up and
  // pauses instead of ending the repeat.
  moveTo(button->ClientToScreen({side + 30, side / 2}));
  EXPECT_FALSE(button->Down());
  RunMessagesFor(200);
  EXPECT_EQ(selects, 4);  // paused while off the button
  moveTo(on);
  EXPECT_TRUE(button->Down());
  RunMessagesFor(100);
  // Back on the button, 100 ms at an interval of 50 add two more.
  EXPECT_EQ(selects, 6);
  press(on, false);
  RunMessagesFor(200);
  EXPECT_EQ(selects, 6);
  EXPECT_FALSE(button->Repeating());

  press(on, true);
  EXPECT_EQ(selects, 7);
  EXPECT_EQ(GetCapture(), button->Handle());
  // Hiding a held button must end the repeat and give up the mouse capture, or it would go on
  // selecting while out of sight.
  button->Hide();
  EXPECT_FALSE(button->Repeating());
  EXPECT_NE(GetCapture(), button->Handle());
  RunMessagesFor(200);
  EXPECT_EQ(selects, 7);
  press(on, false);
}

// ---- drawing helpers ----

TEST_F(OutBarTest, GradientFillDrawsOneBandPerColourStep) {
  {
    // Black to blue over 256 pixels: 256 bands of 2 pixels, the first 128 inside.
    MemCanvas m(4, 256);
    // The last argument true runs the colours from top to bottom, false from left to right. Band i
    // gets i * 255 / 128, cut to a whole number: row 100 is band 50 with 99, and row 255 is band
    // 127 with 253, so full blue is not reached.
    GradientFill(m.dc, 4, 256, clBlack, TColor(RGB(0, 0, 255)), true);
    struct Px {
      int y;
      COLORREF c;
    };
    for (Px p : {Px{0, RGB(0, 0, 0)}, Px{1, RGB(0, 0, 0)}, Px{2, RGB(0, 0, 1)}, Px{3, RGB(0, 0, 1)},
                 Px{100, RGB(0, 0, 99)}, Px{255, RGB(0, 0, 253)}})
      EXPECT_EQ(GetPixel(m.dc, 1, p.y), p.c) << p.y;
  }
  {
    // Equal colours: one band over the whole width.
    MemCanvas m(50, 3);
    // No component differs, so there are no colour steps to divide the width by; the whole width
    // must still be filled.
    GradientFill(m.dc, 50, 3, clRed, clRed, false);
    for (int x : {0, 25, 49}) EXPECT_EQ(GetPixel(m.dc, x, 1), RGB(255, 0, 0));
  }
  {
    // Falling components and system colours.
    MemCanvas m(10, 2);
    GradientFill(m.dc, 10, 2, clWhite, clBlack, false);
    // 256 bands of one pixel over 10: each step falls by 255 / 10.
    EXPECT_EQ(GetPixel(m.dc, 0, 0), RGB(255, 255, 255));
    // One step is 25.5, cut to 25, which leaves 230; nine steps are 229.5, cut to 229, which
    // leaves 26.
    EXPECT_EQ(GetPixel(m.dc, 1, 0), RGB(230, 230, 230));
    EXPECT_EQ(GetPixel(m.dc, 9, 0), RGB(26, 26, 26));
    MemCanvas s(3, 3);
    // System colours are indexes rather than RGB values, so they must be resolved before the
    // components are taken apart.
    GradientFill(s.dc, 3, 3, clBtnFace, clBtnFace, true);
    EXPECT_EQ(GetPixel(s.dc, 1, 1), COLORREF(ColorToRGB(clBtnFace)));
  }
  {
    // In a taller bitmap the fill stops at the rectangle it is given.
    MemCanvas m(10, 600);
    GradientFill(m.dc, 10, 256, clBlack, TColor(RGB(0, 0, 255)), true);
    EXPECT_EQ(GetPixel(m.dc, 5, 255), RGB(0, 0, 253));
    // Uncut, 256 bands of 2 pixels would run down to row 511. The rows from 256 on must keep the
    // white the bitmap started with.
    for (int y : {256, 300, 511, 599}) EXPECT_EQ(GetPixel(m.dc, 5, y), RGB(255, 255, 255)) << y;
    MemCanvas w(600, 4);
    GradientFill(w.dc, 100, 3, clBlack, clWhite, false);
    // Column 100 and row 3 are the first ones outside the 100 x 3 fill.
    EXPECT_EQ(GetPixel(w.dc, 100, 1), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(w.dc, 50, 3), RGB(255, 255, 255));
  }
  {
    // Nothing along a length of 0.
    MemCanvas m(5, 5);
    // A zero length in the direction of the gradient is tried both ways; black to black would show
    // at once if anything were drawn.
    GradientFill(m.dc, 0, 5, clBlack, clBlack, false);
    GradientFill(m.dc, 5, 0, clBlack, clBlack, true);
    EXPECT_EQ(GetPixel(m.dc, 2, 2), RGB(255, 255, 255));
  }
}

TEST_F(OutBarTest, CenterRectHorzKeepsWidthAndRows) {
  TRect r{0, 3, 10, 9};
  // The new left is (0 + 31 - 10) / 2 = 10. The rows 3 to 9 stay, whatever the height of the
  // target.
  CenterRectHorz(r, {0, 0, 31, 50});
  EXPECT_EQ(r, (TRect{10, 3, 20, 9}));
  r = {0, 0, 10, 1};
  CenterRectHorz(r, {-15, 0, 0, 0});
  EXPECT_EQ(r, (TRect{-12, 0, -2, 1}));  // (-15 + 0 - 10) / 2 rounds toward zero
  // All three are negative, so a maximum that started from 0 would be caught.
  EXPECT_EQ(MaxOf3(-4, -9, -5), -4);
}

}  // namespace
