/*
 * Runs the tree's middle-button panning with synthetic mouse and keyboard input and checks the
 * cursor, the scroll messages and how a run ends. In the scripted test, Pan queues a middle press
 * and a key, and a message hook then steers the run from inside ProcessMessages: it moves the
 * pointer, samples the screen, advances a manual clock tick by tick and finally sends Esc. The
 * hook and Pan share one script record through gScript, which must be set before input is
 * processed. The other tests queue all their input first and pump once.
 */
#include "treelist/tests/TreeListTestKit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "platform/Resources.h"
#include "platform/WinApi.h"
#include "platform/tests/CommonControlsTestKit.h"

namespace {

// Counts the scroll messages the panning loop sends.
class TPanTree : public TSelectingTreeList {
public:
  explicit TPanTree(TComponent* owner) : TSelectingTreeList(owner) {}
  std::vector<std::pair<UINT, WPARAM>> Scrolls;
  void WndProc(TMessage& m) override {
    // Only the low word holds the scroll code; for thumb messages the high word carries a
    // position.
    if (m.Msg == WM_HSCROLL || m.Msg == WM_VSCROLL) Scrolls.push_back({m.Msg, WPARAM(LOWORD(m.WParam))});
    TSelectingTreeList::WndProc(m);
  }
};

// The script run from inside the panning loop: taken messages drive it.
struct TPanScript {
  TPoint Target{};
  Integer TicksWanted = 0;
  Integer Ticks = 0;
  Integer Seen = 0;
  HCURSOR CursorAfterMove = nullptr;
  COLORREF AtOrigin = 0, BesideGlyph = 0;  // screen pixels while the run goes on
  size_t ScrollsBeforeTicks = 0;
  TPanTree* Tree = nullptr;
};
// A hook procedure has no user argument, so the running script is reached through this pointer. It
// refers to a local of Pan and is null outside a run.
TPanScript* gScript = nullptr;

void Key(BYTE vk) {
  keybd_event(vk, 0, 0, 0);
  keybd_event(vk, 0, KEYEVENTF_KEYUP, 0);
}

// Called for messages fetched from the queue, before they are dispatched. Messages that are only
// peeked at are ignored, otherwise one message could advance the script twice.
LRESULT ScriptHook(int code, WPARAM removed, LPARAM lp) {
  const MSG* m = reinterpret_cast<const MSG*>(lp);
  TPanScript* s = gScript;
  if (code == HC_ACTION && removed && s) {
    if (++s->Seen > 2000) Key(VK_ESCAPE);  // never hang the run
    if (m->message == WM_KEYDOWN && m->wParam == 'A') {
      SetCursorPos(s->Target.X, s->Target.Y);
      mouse_event(MOUSEEVENTF_MOVE, 0, 0, 0, 0);
      // Queued behind the mouse move, so by the time 'B' is fetched the loop has already handled
      // the move and set its cursor.
      Key('B');
    } else if (m->message == WM_KEYDOWN && m->wParam == 'B') {
      s->CursorAfterMove = GetCursor();
      HDC screen = GetDC(nullptr);
      const TPoint o = s->Tree->ClientToScreen(TPoint{200, 150});
      s->AtOrigin = GetPixel(screen, o.X, o.Y);
      s->BesideGlyph = GetPixel(screen, o.X + 40, o.Y);
      ReleaseDC(nullptr, screen);
      // Later checks skip scrolls recorded up to here, so only those from the timed ticks count.
      s->ScrollsBeforeTicks = s->Tree->Scrolls.size();
      if (const char* dir = std::getenv("VELTRANE_PNG_DIR")) SaveScreenToPng((String(dir) + "/panning" + std::to_string(s->Target.X) + ".png").c_str());
      AdvanceClock(20);
    } else if (m->message == WM_TIMER && !m->hwnd && m->lParam) {
      // 'B' advances the clock once and each tick but the last advances it again, so 22 wanted
      // ticks take 1 + 21 advances. Esc is queued while the last tick is still undispatched, so
      // that tick can still scroll.
      if (++s->Ticks < s->TicksWanted) AdvanceClock(20);
      else Key(VK_ESCAPE);
    }
  }
  return CallNextHookEx(nullptr, code, removed, lp);
}

class TreePanning : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    SetManualClock(true);
    Form = form(400, 300);
    Tree = new TPanTree(Form);
    Tree->SetBorderStyle(bsNone);
    Tree->SetParent(Form);
    Tree->SetBounds(0, 0, 400, 300);
    // Six columns of 100 are wider than the 400 client area, which leaves room to scroll sideways.
    for (Integer i = 0; i < 6; i++) Tree->CreateColumn(TdxTreeListColumn::StaticClass(), Form)->SetWidth(100);
    for (Integer i = 0; i < 40; i++) Tree->Add()->SetStrings(0, std::to_string(i));
    TBitmap glyph;
    glyph.LoadFromResourceName(HInstance, "DXGRID_FULLSCROLLBITMAP");
    // The glyph's width sets the pointer offsets in the cases: W / 2 is the distance from its
    // centre to its edge.
    W = glyph.Width();
  }
  void TearDown() override {
    gScript = nullptr;
    SetManualClock(false);
    ControlsTest::TearDown();
  }
  void Show() {
    Form->Show();
    Tree->SetFocus();
    Application->ProcessMessages();
  }
  TPoint Origin() { return Tree->ClientToScreen(TPoint{200, 150}); }
  void MiddleDown(TPoint at) {
    SetCursorPos(at.X, at.Y);
    mouse_event(MOUSEEVENTF_MIDDLEDOWN, 0, 0, 0, 0);
  }
  // Presses the middle button at the origin, moves by (dx, dy) and lets the
  // panning timer tick `ticks` times before Esc ends the run.
  TPanScript Pan(Integer dx, Integer dy, Integer ticks) {
    TPanScript s;
    s.Tree = Tree;
    s.Target = TPoint{Origin().X + dx, Origin().Y + dy};
    s.TicksWanted = ticks;
    gScript = &s;
    HHOOK hook = SetWindowsHookEx(WH_GETMESSAGE, ScriptHook, nullptr, GetCurrentThreadId());
    MiddleDown(Origin());
    // Follows the middle press in the input queue, so the panning loop, not the outer one, fetches
    // it and starts the script.
    Key('A');
    Application->ProcessMessages();
    UnhookWindowsHookEx(hook);
    gScript = nullptr;
    return s;
  }
  TForm* Form;
  TPanTree* Tree;
  Integer W = 0;
};

}  // namespace

TEST_F(TreePanning, DirectionSpeedAndCursorFollowThePointer) {
  struct Case {
    bool bars;
    Integer dx, dy;
    TCursor cursor;
    UINT msg;
    WPARAM code;
    // The rows fit a speed of 1 + (distance past the glyph edge) / 5, capped at 12. For example 11
    // past gives 3, so one scroll every 10 ticks and 2 in 22 ticks; 55 past gives 12, so one on
    // every tick.
    size_t scrolls;  // in 22 ticks: one every 13 - speed ticks
  };
  const Case cases[] = {
      {true, W / 2 + 6, 0, crdxTLRightScroll, WM_HSCROLL, SB_LINEDOWN, 2},        // speed 2
      {true, W / 2 + 55, 0, crdxTLRightScroll, WM_HSCROLL, SB_LINEDOWN, 22},      // speed 12
      {true, W / 2 + 200, 0, crdxTLRightScroll, WM_HSCROLL, SB_LINEDOWN, 22},     // capped at 12
      {true, -(W / 2 + 11), 3, crdxTLLeftScroll, WM_HSCROLL, SB_LINEUP, 2},       // speed 3
      {true, 4, -(W / 2 + 1), crdxTLUpScroll, WM_VSCROLL, SB_LINEUP, 1},          // speed 1
      {true, 2, 2, crdxTLFullScroll, 0, 0, 0},                                    // inside the glyph
      {false, W / 2 + 60, W / 2 + 60, crdxTLVerScroll, 0, 0, 0},                  // no bars
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
    Tree->SetScrollBars(c.bars ? ssBoth : ssNone);
    Show();
    const LONG_PTR style = GetWindowLong(Tree->Handle(), GWL_STYLE);
    // Confirms that the bars are really there before panning, as the expected cursor and scrolls
    // depend on them.
    ASSERT_EQ((style & WS_HSCROLL) != 0 && (style & WS_VSCROLL) != 0, c.bars);
    Tree->Scrolls.clear();
    TPanScript s = Pan(c.dx, c.dy, 22);
    EXPECT_EQ(s.Ticks, 22);
    EXPECT_EQ(s.CursorAfterMove, Screen->Cursors(c.cursor));
    // The glyph's centre mark shows over the grid's empty cell area.
    EXPECT_EQ(s.AtOrigin, RGB(0, 0, 0));
    EXPECT_EQ(s.BesideGlyph, cctest::sys(clWindow));
    std::vector<std::pair<UINT, WPARAM>> scrolls(Tree->Scrolls.begin() + long(s.ScrollsBeforeTicks),
                                                 Tree->Scrolls.end());
    ASSERT_EQ(scrolls.size(), c.scrolls);
    for (auto& m : scrolls) EXPECT_EQ(m, (std::pair<UINT, WPARAM>{c.msg, c.code}));
    EXPECT_NE(GetCapture(), Tree->Handle());
    EXPECT_EQ(Tree->State(), tlsNormal);
    // Pan leaves the middle button down; releasing it here lets the next case start with a fresh
    // press.
    mouse_event(MOUSEEVENTF_MIDDLEUP, 0, 0, 0, 0);
    Application->ProcessMessages();
  }
}

TEST_F(TreePanning, EscEndsTheRunAndReleasesTheCapture) {
  Tree->SetScrollBars(ssBoth);
  Show();
  MiddleDown(Origin());
  mouse_event(MOUSEEVENTF_MIDDLEUP, 0, 0, 0, 0);  // without a move the run goes on
  Key(VK_ESCAPE);
  Application->ProcessMessages();
  EXPECT_NE(GetCapture(), Tree->Handle());
  // The pointer stays at the origin and the manual clock is never advanced, so no scroll may be
  // recorded.
  EXPECT_TRUE(Tree->Scrolls.empty());
}

TEST_F(TreePanning, ALeftClickEndsTheRunWithoutSelecting) {
  Tree->SetScrollBars(ssBoth);
  Show();
  TdxTreeListNode* focused = Tree->FocusedNode();
  // Aims at the middle of a real cell, so a click leaking through to the tree could show up as a
  // changed focus or selection.
  const TRect r = Tree->GetCellRect(Tree->Items(3), 1);
  const TPoint cell = Tree->ClientToScreen(TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
  MiddleDown(cell);
  mouse_event(MOUSEEVENTF_MIDDLEUP, 0, 0, 0, 0);
  mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
  mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
  Application->ProcessMessages();
  EXPECT_NE(GetCapture(), Tree->Handle());
  EXPECT_EQ(Tree->FocusedNode(), focused);
  EXPECT_TRUE(Tree->Sel.empty());
  EXPECT_EQ(Tree->State(), tlsNormal);
}

TEST_F(TreePanning, AQuitDuringTheRunStillEndsTheApplicationLoop) {
  Tree->SetScrollBars(ssBoth);
  Show();
  MiddleDown(Origin());
  mouse_event(MOUSEEVENTF_MIDDLEUP, 0, 0, 0, 0);
  // The quit is taken while the panning loop runs, so that loop has to end itself and still let
  // the application see the quit; otherwise Terminated would stay false.
  PostQuitMessage(7);
  Application->ProcessMessages();
  EXPECT_NE(GetCapture(), Tree->Handle());
  EXPECT_TRUE(Application->Terminated());
  // Application outlives this test, so the flag is reset for the tests that follow.
  Application->SetTerminated(false);
}
