/*
 * Tests the tree view that adds check boxes, radio items, per-node colours and styles, multiple
 * selection and node dragging. The fixture puts a tree on a shown form and drives it with mouse
 * messages, simulated keys and a clock that can be moved by hand. Results are read from the nodes,
 * the state image index the window holds, logged events and, for drawing, the pixels of the
 * window. Nodes must be visible before they are clicked, because click points come from their
 * display rectangles.
 */
#include "toolkit/dcDTree.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/Streaming.h"
#include "platform/tests/CommonControlsTestKit.h"

using namespace cctest;

namespace {

class TTestDrawTree : public TCustomMSTreeView {
  DECLARE_CLASS(TTestDrawTree, TCustomMSTreeView)
  explicit TTestDrawTree(TComponent* owner) : TCustomMSTreeView(owner) {}
  using TCustomMSTreeView::FKeepForDrag;
};

struct Log : TObject {
  std::vector<TTreeNode*> checks;
  std::vector<TTreeNode*> changes;
  void Check(TObject*, TTreeNode* n) { checks.push_back(n); }
  void Changed(TObject*, TTreeNode* n) { changes.push_back(n); }
};

// The cast is unchecked and relies on the draw tree creating its nodes as TDrawNode. It must not
// be used on nodes of another kind of tree.
TDrawNode* D(TTreeNode* n) { return static_cast<TDrawNode*>(n); }

class DrawTreeTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    RegisterTreeViewClasses();
    // Component streaming finds classes by their registered names, so the test's own class is
    // added to the tree view classes.
    RegisterClasses({TTestDrawTree::StaticClass()});
  }
  // A tree on a shown form: nodes named by their texts.
  TTestDrawTree* tree(int w = 200, int h = 160) {
    // The form is 20 larger than the tree each way and the tree sits at 10, 10, which leaves a
    // margin of 10: a 200 by 160 tree gets a 220 by 180 form.
    f = form(w + 20, h + 20);
    tv = make<TTestDrawTree>(f, 10, 10, w, h);
    tv->SetName("Tree1");
    f->Show();
    return tv;
  }
  TTreeNode* add(TTreeNode* parent, const String& text) {
    return parent ? tv->Items()->AddChild(parent, text) : tv->Items()->Add(nullptr, text);
  }
  // A point on a node's text, in client coordinates.
  TPoint on(TTreeNode* n) {
    // True asks for the text's rectangle and not the whole row's. A node that is scrolled away or
    // inside a collapsed parent has no useful rectangle, so expand its parents first.
    TRect r = n->DisplayRect(true);
    return {r.Left + 3, (r.Top + r.Bottom) / 2};
  }
  // The message goes straight to the view and bypasses the real mouse and keyboard state, so Ctrl
  // and Shift must be passed in the keys.
  void mouse(UINT msg, WPARAM keys, TPoint p) { tv->Perform(msg, keys, MAKELPARAM(p.X, p.Y)); }
  void clickNode(TTreeNode* n, WPARAM keys = 0) {
    // As Windows reports it, MK_LBUTTON is set while the button goes down and no longer when it
    // comes up.
    mouse(WM_LBUTTONDOWN, MK_LBUTTON | keys, on(n));
    mouse(WM_LBUTTONUP, keys, on(n));
  }
  std::vector<String> selectedTexts() {
    std::vector<String> r;
    // Walks all nodes in tree order, including those in collapsed parents, so expected lists
    // follow the tree and not the order of the clicks.
    for (TTreeNode* n = tv->Items()->GetFirstNode(); n; n = n->GetNext())
      if (tv->GetNodeStates(n).Contains(dnsSelected)) r.push_back(n->Text());
    return r;
  }
  TForm* f = nullptr;
  TTestDrawTree* tv = nullptr;
};

}  // namespace

IMPLEMENT_CLASS(TTestDrawTree, p) {
  // Publishing these lets ComponentToString write them and StringToComponent read them back. A
  // value equal to its default is left out of the text.
  p.Prop("Items", &TTestDrawTree::Items, &TTestDrawTree::SetItems);
  p.Prop("CheckBoxes", &TTestDrawTree::CheckBoxes, &TTestDrawTree::SetCheckBoxes).Default(false);
  p.Prop("AllowGrayed", &TTestDrawTree::AllowGrayed, &TTestDrawTree::SetAllowGrayed).Default(false);
}

TEST(CheckImages, StatesMapToImagesAndBack) {
  struct Case {
    TCheckState state;
    bool radio;
    Integer image;
  };
  // A radio item's image is the check box's plus 4: checked is 2 for a box and 6 for a radio item.
  // csNone has no image and gives -1 for both.
  const Case cases[] = {{csUnchecked, false, 1}, {csChecked, false, 2}, {csGrayed, false, 4}, {csNone, false, -1},
                        {csUnchecked, true, 5},  {csChecked, true, 6},  {csGrayed, true, 8},  {csNone, true, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(CheckStateImage(c.state, c.radio), c.image);
    EXPECT_EQ(CheckStateOfImage(c.image, c.radio), c.state);
  }
  // No state of a box leads to image 3, but it must still read back as unchecked, so the way back
  // accepts more images than the way there produces.
  EXPECT_EQ(CheckStateOfImage(3, false), csUnchecked);
}

TEST_F(DrawTreeTest, CheckStatesShowAsStateImagesWhileCheckBoxesAreOn) {
  tree();
  TCustomImageList* mine = colourImages(f, {clRed, clGreen, clBlue, clYellow});
  // The user's images and the state index 3 are set before the check boxes are turned on, so that
  // the test can see both put aside and later restored.
  tv->SetStateImages(mine);
  TTreeNode* a = add(nullptr, "A");
  TTreeNode* r = add(nullptr, "R");
  D(a)->SetStateIndex(3);
  D(r)->SetRadioItem(true);
  EXPECT_EQ(D(a)->WindowStateIndex(), 3);
  tv->SetCheckBoxes(true);
  // The base class's getter is asked because it tells which image list is in effect while the
  // check boxes hide the user's own.
  EXPECT_EQ(tv->TCustomTreeView::StateImages(), CheckImages());
  // With check boxes on, the window shows the check state (unchecked, image 1) and ignores the
  // state index 3.
  EXPECT_EQ(D(a)->WindowStateIndex(), 1);
  D(a)->SetCheckState(csChecked);
  D(r)->SetCheckState(csChecked);
  EXPECT_EQ(D(a)->WindowStateIndex(), 2);
  EXPECT_EQ(D(r)->WindowStateIndex(), 6);
  // grayed needs both the node's and the view's permission
  D(a)->SetCheckState(csGrayed);
  // A refused csGrayed leaves the former state alone; it is not turned into some other state.
  EXPECT_EQ(D(a)->CheckState(), csChecked);
  tv->SetAllowGrayed(true);
  D(a)->SetAllowGrayed(false);
  D(a)->SetCheckState(csGrayed);
  EXPECT_EQ(D(a)->CheckState(), csChecked);
  D(a)->SetAllowGrayed(true);
  D(a)->SetCheckState(csGrayed);
  EXPECT_EQ(D(a)->WindowStateIndex(), 4);
  // off: the user's images and state indexes; on again: the checks
  tv->SetCheckBoxes(false);
  EXPECT_EQ(tv->TCustomTreeView::StateImages(), mine);
  // State index and check state are stored apart: 3 comes back here, and the grayed image 4
  // returns when the boxes are turned on again.
  EXPECT_EQ(D(a)->WindowStateIndex(), 3);
  tv->SetCheckBoxes(true);
  EXPECT_EQ(D(a)->WindowStateIndex(), 4);
  EXPECT_EQ(D(r)->WindowStateIndex(), 6);
  // a node added meanwhile shows an empty box
  EXPECT_EQ(D(add(nullptr, "New"))->WindowStateIndex(), 1);
}

TEST_F(DrawTreeTest, SpaceAndClicksToggleChecksAndRadioItemsExcludeTheirSiblings) {
  tree();
  Log log;
  tv->OnClickCheck = TClickCheckEvent(&log, &Log::Check);
  tv->SetCheckBoxes(true);
  tv->SetAllowGrayed(true);
  TTreeNode* n = add(nullptr, "Box");
  TTreeNode* group = add(nullptr, "Group");
  TTreeNode* ra = add(group, "RA");
  TTreeNode* rb = add(group, "RB");
  TTreeNode* other = add(nullptr, "Other");
  TTreeNode* rc = add(other, "RC");
  for (TTreeNode* r : {ra, rb, rc}) D(r)->SetRadioItem(true);
  // The groups are opened because a click needs RA's display rectangle, which a node in a
  // collapsed parent lacks.
  group->Expand(false);
  other->Expand(false);

  tv->SetSelected(n);
  // Simulated keys go to the focused window, so Space would not reach the tree without this.
  tv->SetFocus();
  std::vector<TCheckState> seen;
  for (int i = 0; i < 3; i++) {
    SimulateKey(VK_SPACE, true);
    SimulateKey(VK_SPACE, false);
    Application->ProcessMessages();
    seen.push_back(D(n)->CheckState());
  }
  // With grayed allowed, the cycle from unchecked is grayed, checked, unchecked. Each of the three
  // presses also reports one click on the node.
  EXPECT_EQ(seen, (std::vector<TCheckState>{csGrayed, csChecked, csUnchecked}));
  EXPECT_EQ(log.checks, (std::vector<TTreeNode*>{n, n, n}));

  D(rc)->SetChecked(true);
  D(ra)->SetChecked(true);
  // without node images the state icon lies just left of the text
  TRect rr = ra->DisplayRect(true);
  // The state icon is 16 wide and ends where the text begins, so 8 to the left is its middle.
  TPoint icon{rr.Left - 8, (rr.Top + rr.Bottom) / 2};
  TVHITTESTINFO hi;
  hi.pt = icon;
  SendMessage(tv->Handle(), TVM_HITTEST, 0, LPARAM(&hi));
  // Confirms that the point really is on the icon. Otherwise a click beside it would leave RA
  // checked as well and the test would pass for the wrong reason.
  ASSERT_TRUE(hi.flags & TVHT_ONITEMSTATEICON);
  log.checks.clear();
  mouse(WM_LBUTTONDOWN, MK_LBUTTON, icon);
  mouse(WM_LBUTTONUP, 0, icon);
  EXPECT_EQ(D(ra)->CheckState(), csChecked);  // a checked radio item stays checked
  // The click is reported even though the state did not change.
  EXPECT_EQ(log.checks, (std::vector<TTreeNode*>{ra}));
  // RA and RB share the parent Group, so checking one clears the other. RC was checked earlier
  // under Other and must not be touched.
  D(rb)->SetChecked(true);
  EXPECT_EQ(D(ra)->CheckState(), csUnchecked);
  EXPECT_EQ(D(rb)->CheckState(), csChecked);
  EXPECT_EQ(D(rc)->CheckState(), csChecked);  // another parent's radio item
  EXPECT_EQ(D(ra)->WindowStateIndex(), 5);
}

TEST_F(DrawTreeTest, ColoursStylesAndChecksSurviveWindowRecreation) {
  tree();
  tv->SetCheckBoxes(true);
  add(nullptr, "First");
  TTreeNode* second = add(nullptr, "Second");
  D(second)->SetFontColor(clRed);
  D(second)->SetFontStyle({fsBold});
  D(second)->SetCheckState(csChecked);
  // Destroys the window, and HandleNeeded makes a new one. The window's items are lost in between,
  // so what the nodes add must be saved and put back.
  tv->RecreateWnd();
  tv->HandleNeeded();
  // The node is fetched anew, since a pointer taken before the window was recreated cannot be
  // relied on afterwards.
  TTreeNode* n = tv->Items()->GetFirstNode()->GetNextSibling();
  EXPECT_EQ(n->Text(), "Second");
  EXPECT_EQ(D(n)->FontColor(), clRed);
  EXPECT_EQ(D(n)->FontStyle(), TFontStyles{fsBold});
  EXPECT_EQ(D(n)->CheckState(), csChecked);
  // The state being kept in the node is not enough; the new window's item must also have been
  // given image 2.
  EXPECT_EQ(D(n)->WindowStateIndex(), 2);
  // Setting a font colour ends the use of the parent's colour for that node only. The first node,
  // never coloured, still follows the parent.
  EXPECT_FALSE(D(n)->ParentColor());
  EXPECT_TRUE(D(tv->Items()->GetFirstNode())->ParentColor());
}

TEST_F(DrawTreeTest, DrawDataLoadsBackNodeForNodeAndWritesTheSameText) {
  tree();
  tv->SetCheckBoxes(true);
  TTreeNode* a = add(nullptr, "Alpha");
  TTreeNode* b = add(a, "Beta");
  TTreeNode* c = add(nullptr, "Gamma");
  D(b)->SetFontColor(clRed);
  D(b)->SetFontStyle({fsBold, fsItalic});
  D(b)->SetCheckState(csChecked);
  D(c)->SetRadioItem(true);
  D(c)->SetStateIndex(5);
  String text = ComponentToString(tv);
  // Colours, styles and check states are more than the plain items hold, so they travel under a
  // name of their own.
  EXPECT_NE(text.find("DrawData"), String::npos);

  // Without an owner the copy can take the streamed name Tree1 without clashing with the first
  // tree, but it must then be deleted by hand. The parent gives it a window.
  auto* copy = new TTestDrawTree(nullptr);
  copy->SetParent(f);
  StringToComponent(text, copy);
  ASSERT_EQ(copy->Items()->Count(), 3);
  TTreeNode* cb = copy->Items()->GetFirstNode()->GetFirstChild();
  EXPECT_EQ(cb->Text(), "Beta");
  EXPECT_EQ(D(cb)->FontColor(), clRed);
  EXPECT_EQ(D(cb)->FontStyle(), (TFontStyles{fsBold, fsItalic}));
  EXPECT_EQ(D(cb)->CheckState(), csChecked);
  TTreeNode* cc = copy->Items()->GetFirstNode()->GetNextSibling();
  EXPECT_TRUE(D(cc)->RadioItem());
  EXPECT_EQ(D(cc)->StateIndex(), 5);
  EXPECT_TRUE(D(copy->Items()->GetFirstNode())->ParentColor());
  // Writing the copy out again covers whatever the single checks above do not name: a value lost
  // or changed on loading would alter the text.
  EXPECT_EQ(ComponentToString(copy), text);
  delete copy;
}

// ---- multiple selection ----

class MultiSelectTest : public DrawTreeTest {
protected:
  // A, B (B1, B2, B3), C, D, E, F, G with B expanded.
  void build() {
    tree(200, 220);
    tv->SetMultiSelect(true);
    for (const char* t : {"A", "B", "C", "D", "E", "F", "G"}) n[t] = add(nullptr, t);
    for (const char* t : {"B1", "B2", "B3"}) n[t] = add(n["B"], t);
    // B1 to B3 need a visible rectangle to be clicked, and ranges are expected to run through
    // them.
    n["B"]->Expand(false);
  }
  std::map<String, TTreeNode*> n;
};

TEST_F(MultiSelectTest, CtrlClicksToggleAndShiftClicksSelectRangesFromTheAnchor) {
  build();
  // A plain click selects one node and makes it the anchor for later Shift clicks.
  clickNode(n["C"]);
  clickNode(n["E"], MK_CONTROL);
  clickNode(n["G"], MK_CONTROL);
  EXPECT_EQ(selectedTexts(), (std::vector<String>{"C", "E", "G"}));
  clickNode(n["E"], MK_CONTROL);
  EXPECT_EQ(selectedTexts(), (std::vector<String>{"C", "G"}));

  clickNode(n["C"]);
  EXPECT_EQ(selectedTexts(), (std::vector<String>{"C"}));
  clickNode(n["F"], MK_SHIFT);
  EXPECT_EQ(selectedTexts(), (std::vector<String>{"C", "D", "E", "F"}));
  // The range is measured from C, the last plainly clicked node, and not from F. It now runs
  // upward from C to B1, so D, E and F drop out.
  clickNode(n["B1"], MK_SHIFT);
  EXPECT_EQ(selectedTexts(), (std::vector<String>{"B1", "B2", "B3", "C"}));
  // The current node is the one just clicked, even though the anchor stays at the other end of the
  // range.
  EXPECT_EQ(tv->Selected(), n["B1"]);
  EXPECT_EQ(tv->SelectionCount(), 4);
}

TEST_F(MultiSelectTest, OnlySiblingsMovesTheSelectionToAnotherFamily) {
  build();
  tv->SetSelectOnlySiblings(true);
  clickNode(n["C"]);
  clickNode(n["D"], MK_CONTROL);
  EXPECT_EQ(selectedTexts(), (std::vector<String>{"C", "D"}));
  // B2 is a child of B while C and D are top-level nodes. The two families cannot be selected
  // together, so the Ctrl click starts a new selection instead of adding to the old one.
  clickNode(n["B2"], MK_CONTROL);
  EXPECT_EQ(selectedTexts(), (std::vector<String>{"B2"}));
  EXPECT_EQ(tv->Selected(), n["B2"]);
}

TEST_F(MultiSelectTest, SelectionChangesWithinTheDelayAreReportedOnce) {
  build();
  Log log;
  tv->OnSelectionChanged = TSelectionChangedEvent(&log, &Log::Changed);
  // With the clock moved by hand, the delay does not depend on how fast the machine runs.
  SetManualClock(true);
  clickNode(n["A"]);
  // Lets the report of the first click arrive, so that clearing the log leaves only what the next
  // three clicks cause.
  RunMessagesFor(150);
  log.changes.clear();
  clickNode(n["C"]);
  AdvanceClock(30);
  clickNode(n["D"]);
  AdvanceClock(30);
  clickNode(n["E"]);
  RunMessagesFor(90);
  // By now 150 have passed since the click on C but only 90 since the one on E. An empty log shows
  // that each click starts the wait again.
  EXPECT_TRUE(log.changes.empty());
  RunMessagesFor(20);
  // At 110 after the last click there is one report, and it names the final node. C and D are
  // never reported.
  EXPECT_EQ(log.changes, (std::vector<TTreeNode*>{n["E"]}));
  tv->SetSelectDelay(0);
  log.changes.clear();
  clickNode(n["F"]);
  // Without a delay the report comes during the click, with no messages run. Its number is left
  // open; only the last one must name F.
  EXPECT_FALSE(log.changes.empty());
  EXPECT_EQ(log.changes.back(), n["F"]);
  // The real clock is put back for the tests that follow.
  SetManualClock(false);
}

TEST_F(MultiSelectTest, DeletingANodeWithItsSelectedChildDeletesBoth) {
  build();
  clickNode(n["B"]);
  clickNode(n["B2"], MK_CONTROL);
  clickNode(n["D"], MK_CONTROL);
  // Deleting B also takes its children, so B2, selected in its own right, must not be deleted a
  // second time. The unselected B1 and B3 go with their parent.
  tv->DeleteSelected();
  std::vector<String> left;
  for (TTreeNode* x = tv->Items()->GetFirstNode(); x; x = x->GetNext()) left.push_back(x->Text());
  EXPECT_EQ(left, (std::vector<String>{"A", "C", "E", "F", "G"}));
  EXPECT_EQ(tv->SelectionCount(), 0);
}

TEST_F(MultiSelectTest, ARubberBandSelectsTheRowsItCrossesAndEscLeavesThemSelected) {
  build();
  tv->SetFocus();
  TRect c = n["C"]->DisplayRect(true), e = n["E"]->DisplayRect(true);
  // The press lands 30 to the right of C's text, on empty space, so it starts a band and not a
  // click on the node. The end point lies just inside E, which keeps the band within rows C to E.
  TPoint start{c.Right + 30, c.Top + 2};
  TPoint end{c.Left + 2, e.Bottom - 2};
  HDC dc = GetDC(tv->Handle());
  // Reads the client area pixel by pixel in a fixed order, so two pictures can be compared as
  // plain vectors.
  auto pixels = [&] {
    std::vector<COLORREF> px;
    for (int y = 0; y < tv->ClientHeight(); y++)
      for (int x = 0; x < tv->ClientWidth(); x += 1) px.push_back(GetPixel(dc, x, y));
    return px;
  };
  mouse(WM_LBUTTONDOWN, MK_LBUTTON, start);
  ASSERT_TRUE(tv->RubberBandActive());
  mouse(WM_MOUSEMOVE, MK_LBUTTON, {start.X - 10, start.Y + 5});
  mouse(WM_MOUSEMOVE, MK_LBUTTON, end);
  EXPECT_EQ(selectedTexts(), (std::vector<String>{"C", "D", "E"}));
  // the band is drawn over the rows; Esc takes it away and keeps the selection
  Application->ProcessMessages();
  // Pending painting must be finished before pixels are read, or the picture would show the rows
  // as they were before.
  UpdateWindow(tv->Handle());
  std::vector<COLORREF> withBand = pixels();
  // DrawFocusRect inverts pixels, so drawing the same rectangle again removes the band and shows
  // the rows beneath it. The second call below puts it back, so that the view's own removal starts
  // from the right picture.
  DrawFocusRect(dc, &static_cast<const TRect&>(tv->RubberBand()));
  std::vector<COLORREF> without = pixels();
  DrawFocusRect(dc, &static_cast<const TRect&>(tv->RubberBand()));
  EXPECT_NE(withBand, without);
  SimulateKey(VK_ESCAPE, true);
  SimulateKey(VK_ESCAPE, false);
  Application->ProcessMessages();
  EXPECT_FALSE(tv->RubberBandActive());
  // After Esc the window must match the picture without the band, so no trace of it may remain.
  EXPECT_EQ(pixels(), without);
  EXPECT_EQ(selectedTexts(), (std::vector<String>{"C", "D", "E"}));
  ReleaseDC(tv->Handle(), dc);
}

// ---- dragging ----

TEST_F(MultiSelectTest, DragCursorsFollowCtrlAndEscEndsTheDrag) {
  build();
  tv->SetDragMode(dmAutomatic);
  struct Drops : TObject {
    int drops = 0;
  } drops;
  tv->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
  tv->OnDragDrop = [&](TObject*, TObject*, int, int) { drops.drops++; };
  tv->SetFocus();
  // Presses on the node's text and moves down by 12 and then 14, far enough to count as a drag. It
  // returns the press point, so the button can later be released at 14 below it, where the pointer
  // is.
  auto startDrag = [&](TTreeNode* from) {
    TPoint p = tv->ClientToScreen(on(from));
    press(p, true);
    moveTo({p.X, p.Y + 12});
    moveTo({p.X, p.Y + 14});
    return p;
  };
  TPoint p = startDrag(n["C"]);
  ASSERT_TRUE(tv->Dragging());
  EXPECT_EQ(TCustomDCDrawTreeView::DraggingView(), tv);
  EXPECT_EQ(tv->DragCursor(), crDrag);
  SimulateKey(VK_CONTROL, true);
  Application->ProcessMessages();
  EXPECT_EQ(tv->DragCursor(), crTreeDragCopy);
  // Checks the pointer on screen as well as the property: pressing Ctrl must change the cursor at
  // once, without a mouse move.
  EXPECT_EQ(GetCursor(), Screen->Cursors(crTreeDragCopy));
  SimulateKey(VK_CONTROL, false);
  Application->ProcessMessages();
  EXPECT_EQ(tv->DragCursor(), crDrag);
  SimulateKey(VK_ESCAPE, true);
  SimulateKey(VK_ESCAPE, false);
  Application->ProcessMessages();
  EXPECT_FALSE(tv->Dragging());
  EXPECT_EQ(TCustomDCDrawTreeView::DraggingView(), nullptr);
  // The pointer is the view's own again, not a drag cursor.
  EXPECT_EQ(GetCursor(), Screen->Cursors(tv->Cursor()));
  // Esc ended the drag while the button was still down. Releasing it now must not count as a drop.
  press({p.X, p.Y + 14}, false);
  EXPECT_EQ(drops.drops, 0);

  // two nodes: the multi-drag cursors
  clickNode(n["C"]);
  clickNode(n["D"], MK_CONTROL);
  ASSERT_EQ(tv->SelectionCount(), 2);
  // D is part of the selection, so pressing on it must keep both nodes selected; the multi-drag
  // cursor depends on that.
  p = startDrag(n["D"]);
  ASSERT_TRUE(tv->Dragging());
  EXPECT_EQ(tv->DragCursor(), crMultiDrag);
  SimulateKey(VK_CONTROL, true);
  Application->ProcessMessages();
  EXPECT_EQ(tv->DragCursor(), crTreeDragMultiCopy);
  SimulateKey(VK_CONTROL, false);
  Application->ProcessMessages();
  EXPECT_EQ(tv->DragCursor(), crMultiDrag);
  press({p.X, p.Y + 14}, false);
  // Only this second drag ended with a release over the view, so the count is one.
  EXPECT_EQ(drops.drops, 1);
  EXPECT_EQ(tv->DragCursor(), crDrag);  // back as it was before the drag
}

TEST_F(MultiSelectTest, HoveringExpandsAndTheEdgeScrollsWhileDragging) {
  build();
  // The extra rows make the tree taller than its view, so that there is something to scroll.
  for (int i = 0; i < 30; i++) add(nullptr, "Row" + IntToStr(i));
  // B must start closed for hovering over it to open it.
  n["B"]->Collapse(false);
  tv->SetDragMode(dmAutomatic);
  tv->SetAutoScroll(true);
  tv->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
  SetManualClock(true);
  TPoint p = tv->ClientToScreen(on(n["A"]));
  press(p, true);
  moveTo({p.X, p.Y + 8});
  ASSERT_TRUE(tv->Dragging());
  moveTo(tv->ClientToScreen(on(n["B"])));
  RunMessagesFor(60);
  // Opening waits for the pointer to rest: nothing yet after 60, open after 120.
  EXPECT_FALSE(n["B"]->Expanded());
  RunMessagesFor(60);
  EXPECT_TRUE(n["B"]->Expanded());

  TTreeNode* top = tv->TopItem();
  // Four above the bottom edge is inside the zone that scrolls. The pointer then stays still, so
  // the scrolling must come from a timer and not from mouse moves.
  moveTo(tv->ClientToScreen({20, tv->ClientHeight() - 4}));
  RunMessagesFor(105);
  TTreeNode* top1 = tv->TopItem();
  // One row after 105, and one more after another 100: the view scrolls a row at a time, about
  // every 100.
  EXPECT_EQ(top1, top->GetNextVisible());
  RunMessagesFor(100);
  EXPECT_EQ(tv->TopItem(), top1->GetNextVisible());
  // The drag is ended without a drop, and the button released, before the real clock returns.
  tv->EndDrag(false);
  press(tv->ClientToScreen({20, tv->ClientHeight() - 4}), false);
  SetManualClock(false);
}

// The whole look: boxes and radio buttons in their states, a red bold node and
// three highlighted rows (VELTRANE_PNG_DIR=dir saves it as draw-tree.png).
TEST_F(MultiSelectTest, ChecksColoursAndTheSelectionAreDrawn) {
  tree(220, 240);
  tv->SetMultiSelect(true);
  tv->SetCheckBoxes(true);
  tv->SetAllowGrayed(true);
  TTreeNode* un = add(nullptr, "Unchecked");
  TTreeNode* ch = add(nullptr, "Checked");
  TTreeNode* gr = add(nullptr, "Grayed");
  TTreeNode* group = add(nullptr, "Radio group");
  TTreeNode* r1 = add(group, "First choice");
  TTreeNode* r2 = add(group, "Second choice");
  TTreeNode* red = add(nullptr, "Red and bold");
  TTreeNode* s1 = add(nullptr, "Selected one");
  TTreeNode* s2 = add(nullptr, "Selected two");
  TTreeNode* s3 = add(nullptr, "Selected three");
  D(ch)->SetCheckState(csChecked);
  D(gr)->SetCheckState(csGrayed);
  D(r1)->SetRadioItem(true);
  D(r2)->SetRadioItem(true);
  D(r2)->SetChecked(true);
  D(red)->SetFontColor(clRed);
  D(red)->SetFontStyle({fsBold});
  group->Expand(false);
  // A focused tree draws its selection in clHighlight, the colour looked for below; without the
  // focus the rows may be drawn differently.
  tv->SetFocus();
  clickNode(s1);
  clickNode(s2, MK_CONTROL);
  clickNode(s3, MK_CONTROL);
  (void)un;
  savePng(f, "draw-tree.png");

  Application->ProcessMessages();
  UpdateWindow(tv->Handle());
  HDC dc = GetDC(tv->Handle());
  // Looks through the whole row for one pixel of exactly this colour, so it tells whether the
  // colour occurs and not where.
  auto rowHas = [&](TTreeNode* node, COLORREF colour) {
    TRect r = node->DisplayRect(false);
    for (int y = r.Top; y < r.Bottom; y++)
      for (int x = r.Left; x < r.Right; x++)
        if (GetPixel(dc, x, y) == colour) return true;
    return false;
  };
  EXPECT_TRUE(rowHas(red, RGB(255, 0, 0)));
  // The red must stay with its own node and not leak into the rows drawn after it.
  EXPECT_FALSE(rowHas(s1, RGB(255, 0, 0)));
  for (TTreeNode* s : {s1, s2, s3}) EXPECT_TRUE(rowHas(s, sys(clHighlight))) << s->Text();
  EXPECT_FALSE(rowHas(red, sys(clHighlight)));
  // the check images differ by state
  auto icon = [&](TTreeNode* node) {
    // Takes the 16 columns left of the text, where the state image is drawn.
    TRect r = node->DisplayRect(true);
    std::vector<COLORREF> px;
    for (int y = r.Top; y < r.Bottom; y++)
      for (int x = r.Left - 16; x < r.Left; x++) px.push_back(GetPixel(dc, x, y));
    return px;
  };
  EXPECT_NE(icon(un), icon(ch));
  EXPECT_NE(icon(ch), icon(gr));
  EXPECT_NE(icon(r1), icon(r2));
  // Both nodes are unchecked, so the difference must come from the box and the radio button having
  // different shapes.
  EXPECT_NE(icon(un), icon(r1));
  ReleaseDC(tv->Handle(), dc);
}
