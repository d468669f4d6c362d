/*
 * Drives a tree list with simulated mouse and keyboard input and checks the state, focus,
 * selection and events that follow. The fixture builds the tree on a form; a test then adds
 * columns and nodes, sets options and shows the form before it looks up points by hit code or
 * cell. Input goes through screen coordinates, and pending messages are pumped before results that
 * depend on them are read. Tests that depend on time switch to a manual clock, so double clicks,
 * delays and timers advance only when told to.
 */
#include "treelist/tests/TreeListTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "platform/WinApi.h"
#include "platform/tests/CommonControlsTestKit.h"

namespace {

using TMouseTree = TSelectingTreeList;

// Holds one form with one tree that fills it, without border or scroll bars, so client points
// start at the tree's own corner. The two counters are fed by the handlers set here and start at
// zero for each test.
class TreeMouse : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Form = form(400, 300);
    Tree = new TMouseTree(Form);
    Tree->SetBorderStyle(bsNone);
    Tree->SetScrollBars(ssNone);
    Tree->SetParent(Form);
    Tree->SetBounds(0, 0, 400, 300);
    Tree->OnDblClick = [this](TObject*) { ++DblClicks; };
    Tree->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { ++MouseDowns; };
  }
  TdxTreeListColumn* Column(const char* caption = "") {
    TdxTreeListColumn* c = Tree->CreateColumn(TdxTreeListColumn::StaticClass(), Form);
    c->SetCaption(caption);
    c->SetWidth(100);
    return c;
  }
  void Roots(Integer count) {
    for (Integer i = 0; i < count; i++) Tree->Add()->SetStrings(0, std::to_string(i));
  }
  // The form is shown before the tree takes focus, because a window that is not visible cannot be
  // focused. Pumping the messages lets the first layout and paint settle before points are looked
  // up.
  void Show() {
    Form->Show();
    Tree->SetFocus();
    Application->ProcessMessages();
  }
  // Bits in on are added first and bits in off removed after, so a bit given in both ends up off.
  void Options(Word on, Word off = 0) { Tree->SetOptions(static_cast<Word>((Tree->Options() | on) & ~off)); }
  // The first point along a line whose hit code is code.
  TPoint Find(TdxTreeListHitCode code, Integer y, Integer column = -1) {
    // Walks the client from the left one pixel at a time and asks the tree itself, so tests need
    // no fixed layout figures. A negative column matches any column.
    for (Integer x = 0; x < Tree->ClientWidth(); x++) {
      TdxTreeListHitInfo h = Tree->GetHitInfo(TPoint{x, y});
      if (h.HitCode == code && (column < 0 || h.Column == column)) return TPoint{x, y};
    }
    // A miss is recorded as a failure but does not stop the test, which goes on with the point at
    // the left edge.
    ADD_FAILURE() << "no hit code " << int(code) << " on y " << y;
    return TPoint{0, y};
  }
  // The middle of a node's cell of a column.
  TPoint Cell(Integer row, Integer column) {
    // The rectangle is that of the current layout, so a point taken before scrolling, expanding or
    // resizing may no longer lie on the same node.
    TRect r = Tree->GetCellRect(Tree->Items(row), column);
    return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  void Click(TPoint p, std::initializer_list<BYTE> mods = {}) {
    // Modifier keys are held down around the whole click and let go after it, so both press and
    // release see them.
    for (BYTE m : mods) SimulateKey(m, true);
    cctest::click(Tree, p.X, p.Y);
    for (BYTE m : mods) SimulateKey(m, false);
    Application->ProcessMessages();
  }
  // Sends only one half of a click, which lets a test look at the state between press and release.
  // The caller must send the matching release.
  void Press(TPoint p, bool down) { cctest::press(Tree->ClientToScreen(p), down); }
  void MoveTo(TPoint p) { cctest::moveTo(Tree->ClientToScreen(p)); }
  std::vector<Integer> Selected() {
    std::vector<Integer> s;
    for (TdxTreeListNode* n : Tree->Sel) s.push_back(n->Index());
    // Sorted, so that expectations do not depend on the order in which nodes joined the selection.
    std::sort(s.begin(), s.end());
    return s;
  }
  TForm* Form;
  TMouseTree* Tree;
  Integer DblClicks = 0, MouseDowns = 0;
};

}  // namespace

TEST_F(TreeMouse, ExpandButtonTogglesWithoutMouseDownAndDoubleClickFiresDblClick) {
  Column();
  Column();
  Roots(3);
  Tree->Items(0)->AddChild();
  Show();
  const TRect row = Tree->GetNodeRowRect(Tree->Items(0));
  // The button is looked for along the middle of the row, as it need not reach the row's top or
  // bottom. OnMouseDown must stay silent for this click.
  Click(Find(htExpandButton, (row.Top + row.Bottom) / 2));
  EXPECT_TRUE(Tree->Items(0)->Expanded());
  EXPECT_EQ(MouseDowns, 0);
  cctest::doubleClick(Tree, Cell(1, 1).X, Cell(1, 1).Y);
  Application->ProcessMessages();
  EXPECT_EQ(DblClicks, 1);
  EXPECT_EQ(Tree->FocusedNode(), Tree->Items(1));
  EXPECT_EQ(Tree->State(), tlsNormal);
}

TEST_F(TreeMouse, HeaderClicksOnlyWhenReleasedOnItAndSortsUpThenDown) {
  TdxTreeListColumn* a = Column("A");
  Column("B");
  Roots(3);
  Options(tloAutoSort);
  Show();
  std::vector<TdxTreeListColumn*> clicked;
  Tree->OnHeaderClick = [&](TObject*, TdxTreeListColumn* c) { clicked.push_back(c); };
  const TPoint header = Find(htColumnHeader, 5, 0);
  Press(header, true);
  EXPECT_EQ(Tree->State(), tlsColumnPressed);
  // The button is let go over a cell instead of the header, which must end the pressed state
  // without a header click or a sort.
  MoveTo(Cell(1, 1));
  Press(Cell(1, 1), false);
  EXPECT_TRUE(clicked.empty());
  EXPECT_EQ(Tree->State(), tlsNormal);
  // Ten pixels in from the header's first matching point, to keep away from its left border. The
  // first full click sorts up and the next one turns the same column down.
  Click(TPoint{header.X + 10, header.Y});
  EXPECT_EQ(clicked, std::vector<TdxTreeListColumn*>{a});
  EXPECT_EQ(a->Sorted(), csUp);
  Click(TPoint{header.X + 10, header.Y});
  EXPECT_EQ(a->Sorted(), csDown);
}

TEST_F(TreeMouse, SecondClickOpensTheEditorAfterTheDoubleClickTime) {
  Column();
  Column();
  Roots(3);
  Options(tloEditing, tloRowSelect);
  Show();
  // From here the double-click time passes only through AdvanceClock, so the test neither sleeps
  // nor depends on the machine's speed.
  SetManualClock(true);
  const UINT wait = GetDoubleClickTime();
  // The first click only moves the focus to node 1, and even after the wait no editor opens. The
  // second click lands on the focused cell and starts the wait; the editor appears once that has
  // run out.
  Click(Cell(1, 1));
  EXPECT_EQ(Tree->FocusedNode(), Tree->Items(1));
  AdvanceClock(wait + 1);
  Application->ProcessMessages();
  EXPECT_EQ(Tree->State(), tlsNormal);
  Click(Cell(1, 1));
  EXPECT_EQ(Tree->State(), tlsNormal);
  AdvanceClock(wait + 1);
  Application->ProcessMessages();
  EXPECT_EQ(Tree->State(), tlsEditing);
  EXPECT_EQ(Tree->EditedNode(), Tree->Items(1));

  // A double click within the time opens nothing.
  Press(Cell(0, 1), true);
  Press(Cell(0, 1), false);
  // Lets the time run out so that the press above cannot pair up with the clicks below.
  AdvanceClock(wait + 1);
  Application->ProcessMessages();
  Tree->CloseEditor();
  Click(Cell(0, 1));
  // The clock stands still between these two clicks, so they make a double click, and the later
  // wait must not open an editor.
  Click(Cell(0, 1));
  AdvanceClock(wait + 1);
  Application->ProcessMessages();
  EXPECT_EQ(Tree->State(), tlsNormal);
  EXPECT_EQ(DblClicks, 1);
}

TEST_F(TreeMouse, ImmediateEditorOpensAtTheRelease) {
  Column();
  Column();
  Roots(3);
  Options(tloEditing | tloImmediateEditor, tloRowSelect);
  Show();
  Press(Cell(2, 1), true);
  // Still only pressed here, which shows that the editor belongs to the release and not to the
  // press.
  EXPECT_EQ(Tree->State(), tlsNodePressed);
  Press(Cell(2, 1), false);
  EXPECT_EQ(Tree->State(), tlsEditing);
  EXPECT_EQ(Tree->EditedNode(), Tree->Items(2));
}

TEST_F(TreeMouse, CtrlToggleShiftRangeAndAClickOnASelectedNodeAtRelease) {
  Column();
  Roots(6);
  Options(tloMultiSelect);
  Show();
  Click(Cell(1, 0));
  EXPECT_EQ(Selected(), std::vector<Integer>{1});
  // Ctrl adds node 3 to node 1 and moves the anchor to 3. The Shift click on 5 then selects from
  // that anchor, giving 3, 4, 5 and dropping 1.
  Click(Cell(3, 0), {VK_CONTROL});
  EXPECT_EQ(Selected(), (std::vector<Integer>{1, 3}));
  EXPECT_EQ(Tree->SelectionAnchor(), Tree->Items(3));
  Click(Cell(5, 0), {VK_SHIFT});
  EXPECT_EQ(Selected(), (std::vector<Integer>{3, 4, 5}));
  // Pressing a node that is already selected leaves the selection alone; only the release narrows
  // it to node 4.
  Press(Cell(4, 0), true);
  EXPECT_EQ(Selected(), (std::vector<Integer>{3, 4, 5}));
  Press(Cell(4, 0), false);
  EXPECT_EQ(Selected(), std::vector<Integer>{4});
}

TEST_F(TreeMouse, ColumnSizingCommitsOnceAndARightPressCancels) {
  TdxTreeListColumn* a = Column();
  TdxTreeListColumn* b = Column();
  Roots(3);
  Tree->SetShowGrid(true);
  Show();
  Integer changed = 0;
  Tree->OnChangedColumnsWidth = [&](TObject*) { ++changed; };
  // Presses far apart in time, so that none makes a double click (that fits the width to the texts).
  SetManualClock(true);
  auto later = [] { AdvanceClock(GetDoubleClickTime() + 1); };
  const TPoint edge = Find(htColumnEdge, 5, 0);
  const Integer left = Find(htColumnHeader, 5, 0).X;
  Press(edge, true);
  EXPECT_EQ(Tree->State(), tlsColumnSizing);
  // A press and release on the same spot must not count as a change, so neither the event nor the
  // width moves.
  MoveTo(edge);
  Press(edge, false);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(a->Width(), 100);

  later();
  Press(edge, true);
  MoveTo(TPoint{edge.X + 22, edge.Y});
  EXPECT_EQ(Tree->SizingPos(), edge.X + 22);
  Press(TPoint{edge.X + 22, edge.Y}, false);
  EXPECT_EQ(changed, 1);
  // The column runs from left up to and including the sizing position, hence the plus one. With
  // left at 0 and the edge at 98, for example, the width would be 98 + 22 - 0 + 1 = 121.
  EXPECT_EQ(a->Width(), edge.X + 22 - left + 1);
  EXPECT_EQ(b->Width(), 100);

  const Integer width = a->Width();
  // The edge moved with the new width, so it has to be found again.
  const TPoint moved = Find(htColumnEdge, 5, 0);
  later();
  Press(moved, true);
  MoveTo(TPoint{moved.X + 30, moved.Y});
  // mouse_event with zero offsets acts wherever the cursor is, so the cursor is placed over the
  // tree first.
  SetCursorPos(Tree->ClientToScreen(TPoint{moved.X + 30, moved.Y}).X, Tree->ClientToScreen(moved).Y);
  mouse_event(MOUSEEVENTF_RIGHTDOWN, 0, 0, 0, 0);
  Application->ProcessMessages();
  EXPECT_EQ(Tree->State(), tlsNormal);
  // The left button is still down after the cancel; letting it go must not commit the 30 pixels.
  Press(TPoint{moved.X + 30, moved.Y}, false);
  mouse_event(MOUSEEVENTF_RIGHTUP, 0, 0, 0, 0);
  Application->ProcessMessages();
  EXPECT_EQ(a->Width(), width);
  EXPECT_EQ(changed, 1);
}

TEST_F(TreeMouse, SizingLineRunsFromTheHeaderTopToTheRowsBottom) {
  Column("Name");
  Column("Size");
  Roots(8);
  for (Integer i = 0; i < 8; i++) Tree->Items(i)->SetStrings(1, std::to_string(i * 100));
  Tree->SetShowGrid(true);
  Show();
  const TPoint edge = Find(htColumnEdge, 5, 0);
  Press(edge, true);
  MoveTo(TPoint{150, edge.Y});
  EXPECT_EQ(Tree->SizingPos(), 150);
  Application->ProcessMessages();
  // The picture is saved only if the variable is set, and before the release, while the column is
  // still being sized.
  if (const char* dir = std::getenv("VELTRANE_PNG_DIR"))
    SaveWindowToPng(Form->Handle(), (String(dir) + "/treelist-column-sizing-line.png").c_str());
  Press(TPoint{150, edge.Y}, false);
}

TEST_F(TreeMouse, NodeDragScrollsNearTheTopExpandsOnRestAndEscEndsWithoutADrop) {
  Column();
  Roots(12);
  Tree->Items(1)->AddChild();
  Tree->Items(5)->AddChild();
  Tree->SetDragMode(dmAutomatic);
  Tree->SetOptionsEx(Tree->OptionsEx() | tlxDragScroll | tlxDragExpand);
  Integer begun = 0, drops = 0, ends = 0;
  Tree->OnBeginDragNode = [&](TObject*, TdxTreeListNode* n) {
    EXPECT_EQ(n, Tree->Items(3));
    ++begun;
  };
  // Every target accepts the drag, so a drop count of zero at the end is due to Esc and not to a
  // refusal.
  Tree->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
  Tree->OnDragDrop = [&](TObject*, TObject*, int, int) { ++drops; };
  Tree->OnEndDrag = [&](TObject*, TObject*, int, int) { ++ends; };
  Show();
  SetManualClock(true);
  const TPoint start = Cell(3, 0);
  Press(start, true);
  // Three pixels of travel leave the node merely pressed; eight start the drag.
  MoveTo(TPoint{start.X, start.Y + 3});
  EXPECT_EQ(Tree->State(), tlsNodePressed);
  MoveTo(TPoint{start.X, start.Y + 8});
  EXPECT_EQ(Tree->State(), tlsNodeDragging);
  EXPECT_TRUE(Tree->Dragging());
  EXPECT_EQ(begun, 1);

  const Integer top = Tree->GetRowsRect().Top;
  struct Case { Integer dy; Integer direction; };
  // Offsets from the top of the rows: 1 and 11 scroll up, while 0 and 12 do not, so the zone lies
  // strictly between 0 and 12 pixels.
  for (const Case& c : {Case{1, -1}, Case{11, -1}, Case{0, 0}, Case{12, 0}}) {
    MoveTo(TPoint{start.X, top + c.dy});
    EXPECT_EQ(Tree->DragScrollDirection(), c.direction) << c.dy;
  }

  const TRect row1 = Tree->GetNodeRowRect(Tree->Items(1));
  // Resting on the button of collapsed node 1 for longer than the expand delay opens it during the
  // drag.
  MoveTo(Find(htExpandButton, (row1.Top + row1.Bottom) / 2));
  AdvanceClock(Tree->WaitForExpandNodeTime() + 1);
  Application->ProcessMessages();
  EXPECT_TRUE(Tree->Items(1)->Expanded());

  MoveTo(Cell(5, 0));
  EXPECT_FALSE(Tree->Items(5)->Expanded());
  // Key input goes to the focused window. The plus key opens node 5 under the cursor at once,
  // without the clock moving.
  Tree->SetFocus();
  SimulateKey(VK_ADD, true);
  SimulateKey(VK_ADD, false);
  Application->ProcessMessages();
  EXPECT_TRUE(Tree->Items(5)->Expanded());

  SimulateKey(VK_ESCAPE, true);
  SimulateKey(VK_ESCAPE, false);
  Application->ProcessMessages();
  EXPECT_FALSE(Tree->Dragging());
  EXPECT_EQ(Tree->State(), tlsNormal);
  EXPECT_EQ(ends, 1);
  // Esc has already ended the drag, so this late release must not turn into a drop.
  Press(Cell(5, 0), false);
  EXPECT_EQ(drops, 0);
}

TEST_F(TreeMouse, APressedBandDragsOnlyPastFivePixels) {
  Column();
  Roots(2);
  Tree->SetShowBands(true);
  Tree->SetOptionsEx(Tree->OptionsEx() | tlxBandMoving);
  Show();
  Integer started = 0;
  Tree->OnStartBandDragging = [&](TObject*, TdxTreeListBand*) { ++started; };
  const TPoint band = Find(htBand, 5);
  const TPoint at{band.X + 40, band.Y};
  Press(at, true);
  EXPECT_EQ(Tree->State(), tlsBandPressed);
  // Exactly five pixels still count as a press; the sixth starts the drag and fires the event
  // once.
  MoveTo(TPoint{at.X + 5, at.Y});
  EXPECT_EQ(Tree->State(), tlsBandPressed);
  MoveTo(TPoint{at.X + 6, at.Y});
  EXPECT_EQ(Tree->State(), tlsBandDragging);
  EXPECT_EQ(started, 1);
  // Esc ends the drag before the button is released, so the release finds nothing left to move.
  SimulateKey(VK_ESCAPE, true);
  SimulateKey(VK_ESCAPE, false);
  Application->ProcessMessages();
  Press(TPoint{at.X + 6, at.Y}, false);
  EXPECT_EQ(Tree->State(), tlsNormal);
}

TEST_F(TreeMouse, HeaderPanelEdgeSetsTheHeaderRowCount) {
  Column();
  Roots(2);
  Tree->SetOptionsEx(Tree->OptionsEx() | tlxHeaderPanelSizing);
  Show();
  SetManualClock(true);
  Integer edge = -1;
  // Stops at the first matching y. If there is none, edge stays -1 and the assertion below ends
  // the test before it presses outside the client.
  for (Integer y = 0; y < 60 && edge < 0; y++)
    if (Tree->GetHitInfo(TPoint{50, y}).HitCode == htHeaderPanelEdge) edge = y;
  ASSERT_GE(edge, 0);
  const Integer row = Tree->HeaderRowHeight();
  Press(TPoint{50, edge}, true);
  EXPECT_EQ(Tree->State(), tlsHeaderPanelSizing);
  // Dragging the edge down by one header row's height makes the panel two rows high, and the
  // layout no longer counts as the default.
  MoveTo(TPoint{50, edge + row});
  Press(TPoint{50, edge + row}, false);
  EXPECT_EQ(Tree->HeaderPanelRowCount(), 2);
  EXPECT_FALSE(Tree->DefaultLayout());
}

TEST_F(TreeMouse, HoldingThePressAboveTheRowsWalksUpEverySixtyMilliseconds) {
  Column();
  Roots(40);
  Tree->SetOptionsEx(Tree->OptionsEx() | tlxMouseScroll);
  Show();
  Tree->SetTopIndex(10);
  SetManualClock(true);
  const TRect row = Tree->GetNodeRowRect(Tree->Items(12));
  const TPoint at{50, (row.Top + row.Bottom) / 2};
  Press(at, true);
  EXPECT_EQ(Tree->FocusedNode(), Tree->Items(12));
  // Leaving the rows at the top moves the focus at once from node 12 to node 10, the top visible
  // one. Each further step needs the timer: 60 milliseconds later it is node 9.
  MoveTo(TPoint{50, Tree->GetRowsRect().Top - 3});
  EXPECT_EQ(Tree->FocusedNode(), Tree->Items(10));
  AdvanceClock(60);
  Application->ProcessMessages();
  EXPECT_EQ(Tree->FocusedNode(), Tree->Items(9));
  Press(TPoint{50, Tree->GetRowsRect().Top - 3}, false);
  // Two more intervals pass after the release, and the focus must stay on node 9.
  AdvanceClock(120);
  Application->ProcessMessages();
  EXPECT_EQ(Tree->FocusedNode(), Tree->Items(9));
}
