/*
 * Checks the tree view from two sides: the node objects a program works with, and the items its
 * window holds, read by TVM messages. Most tests build the small Alpha and Beta tree with abTree,
 * act through node methods, messages or simulated input, and compare selection, pixels or the
 * order of events. The helpers nodeTree and windowTree write both sides in one notation, so a
 * single literal can check that they agree. Events are bound after the tree is built, which keeps
 * its construction out of the log. Tests that depend on delays switch to a manual clock and let
 * time pass by RunMessagesFor.
 */
#include "platform/TreeView.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/StdCtrls.h"
#include "platform/Streaming.h"
#include "platform/tests/CommonControlsTestKit.h"

using namespace cctest;

namespace {

// Records what the tree view tells through its events.
struct TreeLog : TObject {
  // Entries are made with the node's text at the moment of the event, and their order is part of
  // what the tests compare.
  std::vector<String> log;
  // Kept as bare pointers and apart from the text log. The nodes are gone once the deletion is
  // over, so the tests compare these addresses and do not follow them.
  std::vector<TTreeNode*> deleted;
  // One answer for the changing, expanding, collapsing and editing questions alike; setting it to
  // false also refuses a caret move that an accepted collapse would cause.
  bool allow = true;
  TTreeNode* skip = nullptr;
  String renameTo;
  void Change(TObject*, TTreeNode* n) { log.push_back("change " + (n ? n->Text() : String("-"))); }
  void Changing(TObject*, TTreeNode* n, bool& a) {
    log.push_back("changing " + (n ? n->Text() : String("-")));
    a = allow;
  }
  void Expanding(TObject*, TTreeNode* n, bool& a) {
    log.push_back("expanding " + n->Text());
    a = allow;
  }
  void Expanded(TObject*, TTreeNode* n) { log.push_back("expanded " + n->Text()); }
  void Collapsing(TObject*, TTreeNode* n, bool& a) {
    log.push_back("collapsing " + n->Text());
    a = allow;
  }
  void Collapsed(TObject*, TTreeNode* n) { log.push_back("collapsed " + n->Text()); }
  void Deletion(TObject*, TTreeNode* n) { deleted.push_back(n); }
  void Editing(TObject*, TTreeNode* n, bool& a) {
    log.push_back("editing " + n->Text());
    a = allow;
  }
  void Edited(TObject*, TTreeNode* n, String& s) {
    log.push_back("edited " + n->Text() + " to " + s);
    // An empty renameTo leaves the typed text as it is; otherwise the handler's text replaces it
    // through the reference.
    if (!renameTo.empty()) s = renameTo;
  }
  void DrawItem(TCustomTreeView*, TTreeNode* n, TCustomDrawState, bool& draw) {
    log.push_back("draw " + n->Text());
    if (n == skip) draw = false;
  }
};

class TreeViewTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    RegisterComCtrlsClasses();
    RegisterTreeViewClasses();
  }
  // Alpha (Alpha1, Alpha2) and Beta, Alpha expanded, on a shown form.
  TTreeView* abTree(int w = 200, int h = 150) {
    // The form is 20 larger than the tree each way, which leaves a margin of 10 around a tree
    // placed at 10,10.
    TForm* f = form(w + 20, h + 20);
    tv = make<TTreeView>(f, 10, 10, w, h);
    a = tv->Items()->Add(nullptr, "Alpha");
    a1 = tv->Items()->AddChild(a, "Alpha1");
    a2 = tv->Items()->AddChild(a, "Alpha2");
    b = tv->Items()->Add(nullptr, "Beta");
    f->Show();
    a->Expand(false);
    return tv;
  }
  // Call it after abTree, since it needs tv, and since the expansion of Alpha done there would
  // otherwise be logged. Collapsed and Deletion share the event type of Expanded because their
  // handlers take the same arguments.
  void bind(TreeLog& log) {
    tv->OnChange = TTVChangedEvent(&log, &TreeLog::Change);
    tv->OnChanging = TTVChangingEvent(&log, &TreeLog::Changing);
    tv->OnExpanding = TTVExpandingEvent(&log, &TreeLog::Expanding);
    tv->OnExpanded = TTVExpandedEvent(&log, &TreeLog::Expanded);
    tv->OnCollapsing = TTVCollapsingEvent(&log, &TreeLog::Collapsing);
    tv->OnCollapsed = TTVExpandedEvent(&log, &TreeLog::Collapsed);
    tv->OnDeletion = TTVExpandedEvent(&log, &TreeLog::Deletion);
    tv->OnEditing = TTVEditingEvent(&log, &TreeLog::Editing);
    tv->OnEdited = TTVEditedEvent(&log, &TreeLog::Edited);
  }
  // The tree as the window holds it: "Alpha(Alpha1,Alpha2),Beta".
  static String windowTree(HWND h, HTREEITEM parent = TVI_ROOT) {
    String s;
    // Starts with the first child of the given parent; TVI_ROOT stands for the invisible parent of
    // the top-level items. The loop then walks the siblings, and each item's children are gathered
    // by recursion.
    auto item = reinterpret_cast<HTREEITEM>(SendMessage(h, TVM_GETNEXTITEM, TVGN_CHILD, LPARAM(parent)));
    for (; item; item = reinterpret_cast<HTREEITEM>(SendMessage(h, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(item)))) {
      char buf[64] = {};
      TVITEM it;
      it.mask = TVIF_TEXT | TVIF_HANDLE;
      it.hItem = item;
      it.pszText = buf;
      // The buffer size bounds the copied text, so labels compared through this helper have to
      // stay below 64 characters.
      it.cchTextMax = sizeof buf;
      SendMessage(h, TVM_GETITEM, 0, LPARAM(&it));
      if (!s.empty()) s += ",";
      s += buf;
      // The brackets appear only round a non-empty list, so a leaf reads "Beta" and not "Beta()".
      String kids = windowTree(h, item);
      if (!kids.empty()) s += "(" + kids + ")";
    }
    return s;
  }
  // The same from the nodes.
  static String nodeTree(TTreeNode* first) {
    // Walks the node objects without asking the window, in the same notation as windowTree. A
    // difference between the two strings means that nodes and window items have drifted apart.
    String s;
    for (TTreeNode* n = first; n; n = n->getNextSibling()) {
      if (!s.empty()) s += ",";
      s += n->Text();
      if (n->GetFirstChild()) s += "(" + nodeTree(n->GetFirstChild()) + ")";
    }
    return s;
  }
  // The states of the window item of a node, as Part of a SetItem/GetItem pair.
  UINT windowState(TTreeNode* n, UINT mask = 0xFFFF) {
    return UINT(SendMessage(tv->Handle(), TVM_GETITEMSTATE, WPARAM(n->ItemId()), LPARAM(mask)));
  }
  void setWindowState(TTreeNode* n, UINT state, UINT mask) {
    TVITEM it;
    it.mask = TVIF_STATE | TVIF_HANDLE;
    it.hItem = n->ItemId();
    it.state = state;
    // Only the bits in the mask are changed. With state 0 and mask TVIS_SELECTED the mark is
    // cleared, while with both set to TVIS_SELECTED it is added and the other bits stay.
    it.stateMask = mask;
    SendMessage(tv->Handle(), TVM_SETITEM, 0, LPARAM(&it));
  }
  TTreeView* tv = nullptr;
  TTreeNode *a = nullptr, *a1 = nullptr, *a2 = nullptr, *b = nullptr;
};

// Counts the recorded text outputs of exactly this label. The quotes belong to the search, so
// "Alpha" does not also count the line that draws "Alpha1".
int CountTextOuts(const std::vector<String>& rec, const String& text) {
  int n = 0;
  for (const String& line : rec)
    if (line.rfind("TextOut", 0) == 0 && line.find("\"" + text + "\"") != String::npos) ++n;
  return n;
}
}  // namespace

TEST_F(TreeViewTest, SelectedStateBitsStayIndependentOfTheFocusedItem) {
  abTree();
  tv->SetFocus();
  a2->SetSelected(true);
  ASSERT_EQ(tv->Selected(), a2);
  // Writes the state bit by message, which marks the item without moving the caret. That is how
  // several nodes can be selected while the tree still has one Selected node.
  setWindowState(a1, TVIS_SELECTED, TVIS_SELECTED);
  setWindowState(b, TVIS_SELECTED, TVIS_SELECTED);
  EXPECT_TRUE(a1->Selected());
  EXPECT_TRUE(a2->Selected());
  EXPECT_TRUE(b->Selected());
  EXPECT_FALSE(a->Selected());
  // The caret and its focus stay on Alpha2.
  EXPECT_EQ(tv->Selected(), a2);
  EXPECT_TRUE(a2->Focused());
  EXPECT_FALSE(a1->Focused());
  // All three show as selected.
  for (TTreeNode* n : {a1, a2, b}) {
    TRect r = n->DisplayRect(true);
    // Sampled near the corner of the label box, where the background shows; the node's text is
    // added so that a failure in the loop names its node.
    EXPECT_EQ(pixel(tv, r.Left + 1, r.Top + 2), sys(clHighlight)) << n->Text();
  }
  TRect r = a->DisplayRect(true);
  EXPECT_EQ(pixel(tv, r.Left + 1, r.Top + 2), sys(clWindow));
  // Moving the caret leaves the other marks alone.
  a->SetSelected(true);
  // The node that loses the caret loses its mark with it, while the marks set by message on Alpha1
  // and Beta are not the caret's and remain.
  EXPECT_FALSE(a2->Selected());
  EXPECT_TRUE(a1->Selected());
  EXPECT_TRUE(b->Selected());
  // All six item states are written and read back with one item message.
  setWindowState(b, TVIS_CUT | TVIS_BOLD | TVIS_DROPHILITED | TVIS_FOCUSED, 63);
  // The mask 63 covers the six low state bits: focused 1, selected 2, cut 4, drop highlight 8,
  // bold 16 and expanded 32. Beta was marked selected before, and as that bit is in the mask but
  // not in the state, the same message clears it.
  EXPECT_EQ(windowState(b, 63), UINT(TVIS_CUT | TVIS_BOLD | TVIS_DROPHILITED | TVIS_FOCUSED));
  EXPECT_TRUE(b->Cut());
  EXPECT_TRUE(b->Bold());
  EXPECT_TRUE(b->DropTarget());
  // The tree's DropTarget follows the item's highlight bit, even when the bit was set by message
  // and not through the property.
  EXPECT_EQ(tv->DropTarget(), b);
  EXPECT_FALSE(b->Selected());
}

// A focused tree without a selected node shows its focus on the first one.
TEST_F(TreeViewTest, AFocusedTreeWithoutASelectionShowsTheFocusOnTheFirstNode) {
  abTree();
  tv->SetSelected(nullptr);
  ASSERT_EQ(tv->Selected(), nullptr);
  TRect r = a->DisplayRect(true);
  // Counts the pixels along the top edge of Alpha's label box that differ from the window colour.
  // Without a focus outline that row is plain background, so a count above zero shows the outline.
  auto outline = [&] {
    int dotted = 0;
    for (int x = r.Left; x < r.Right; ++x) dotted += pixel(tv, x, r.Top) != sys(clWindow);
    return dotted;
  };
  tv->SetFocus();
  EXPECT_GT(outline(), 0);
  // Showing the focus must not select anything: the node is outlined, yet there is still no
  // selection.
  EXPECT_EQ(tv->Selected(), nullptr);
}

TEST_F(TreeViewTest, CustomDrawSkippingAnItemLeavesItUnpainted) {
  abTree();
  TreeLog log;
  log.skip = b;
  tv->OnCustomDrawItem = TTVCustomDrawItemEvent(&log, &TreeLog::DrawItem);
  // A recording context keeps the drawing calls as lines of text, so the test can tell which
  // labels were written without looking at pixels.
  HDC rec = CreateRecordingDC();
  SendMessage(tv->Handle(), WM_PRINTCLIENT, WPARAM(rec), PRF_CLIENT);
  const auto& lines = GetDCRecording(rec);
  EXPECT_EQ(CountTextOuts(lines, "Alpha"), 1);
  EXPECT_EQ(CountTextOuts(lines, "Alpha1"), 1);
  EXPECT_EQ(CountTextOuts(lines, "Alpha2"), 1);
  EXPECT_EQ(CountTextOuts(lines, "Beta"), 0);
  // Beta is in the list although it is not painted: the handler is asked for each visible item,
  // and its answer decides about that item alone.
  EXPECT_EQ(log.log, (std::vector<String>{"draw Alpha", "draw Alpha1", "draw Alpha2", "draw Beta"}));
  DeleteDC(rec);
  // On the screen Beta's row holds nothing but the background.
  TRect row = b->DisplayRect(false);
  Application->ProcessMessages();
  // Forces the pending paint to happen now; the pixels are read directly from the window below and
  // would otherwise be old ones.
  UpdateWindow(tv->Handle());
  HDC dc = GetDC(tv->Handle());
  for (int x = row.Left; x < row.Right; ++x)
    for (int y = row.Top; y < row.Bottom; ++y) ASSERT_EQ(GetPixel(dc, x, y), sys(clWindow)) << x << "," << y;
  ReleaseDC(tv->Handle(), dc);
}

TEST_F(TreeViewTest, CustomDrawAnswersOfTheControlAndItemStages) {
  abTree();
  struct Draw : TObject {
    std::vector<String> stages;
    bool whole = true;
    void Control(TCustomTreeView*, const TRect&, TCustomDrawStage st, bool& d) {
      stages.push_back(st == cdPrePaint ? "pre" : "post");
      // The answer is given before painting only. In the later stage the parameter is left as it
      // came, since the items have been drawn by then.
      if (st == cdPrePaint) d = whole;
    }
    void Item(TCustomTreeView* s, TTreeNode* n, TCustomDrawState, TCustomDrawStage st, bool& images, bool&) {
      stages.push_back((st == cdPrePaint ? "pre " : "post ") + n->Text());
      // Changes the canvas font for one item. The handler does not put the colour back, and the
      // tree is expected to use it as the text colour of Alpha1.
      if (st == cdPrePaint && n->Text() == "Alpha1") s->Canvas()->Font()->SetColor(clRed);
      images = true;
    }
  } d;
  tv->OnAdvancedCustomDraw = TTVAdvancedCustomDrawEvent(&d, &Draw::Control);
  tv->OnAdvancedCustomDrawItem = TTVAdvancedCustomDrawItemEvent(&d, &Draw::Item);
  HDC rec = CreateRecordingDC();
  SendMessage(tv->Handle(), WM_PRINTCLIENT, WPARAM(rec), PRF_CLIENT);
  // The item stages lie between the two stages of the control, and each item is finished before
  // the next begins. Order matters to handlers that share the canvas.
  EXPECT_EQ(d.stages, (std::vector<String>{"pre", "pre Alpha", "post Alpha", "pre Alpha1", "post Alpha1", "pre Alpha2",
                                           "post Alpha2", "pre Beta", "post Beta", "post"}));
  // A changed canvas font colour is the item's text colour (a new font answer).
  TRect r = a1->DisplayRect(true);
  bool red = false;
  HDC dc = GetDC(tv->Handle());
  // The recording painted into another context, so the window is painted once more to bring the
  // red text to the screen. That also adds stages to the list, which is why it is cleared before
  // the next check.
  InvalidateRect(tv->Handle(), nullptr, TRUE);
  UpdateWindow(tv->Handle());
  for (int x = r.Left; x < r.Right && !red; ++x)
    for (int y = r.Top; y < r.Bottom && !red; ++y) red = GetPixel(dc, x, y) == RGB(255, 0, 0);
  ReleaseDC(tv->Handle(), dc);
  EXPECT_TRUE(red);
  // The control's "skip default" leaves every item out and asks no item.
  d.stages.clear();
  d.whole = false;
  ClearDCRecording(rec);
  SendMessage(tv->Handle(), WM_PRINTCLIENT, WPARAM(rec), PRF_CLIENT);
  // A refusal at the first stage ends the whole paint: no item is asked and the closing stage is
  // not told either.
  EXPECT_EQ(d.stages, (std::vector<String>{"pre"}));
  EXPECT_EQ(CountTextOuts(GetDCRecording(rec), "Alpha"), 0);
  DeleteDC(rec);
}

TEST_F(TreeViewTest, MessagesWithMissingOrStaleItemsAreRefused) {
  abTree();
  HWND h = tv->Handle();
  TTreeNode* gone = tv->Items()->Add(nullptr, "Gone");
  HTREEITEM stale = gone->ItemId();
  // Deleting the node leaves its item handle stale, which is a value that once was right, as a
  // program holding on to a handle would send it.
  gone->Delete();
  // Taken after the deletion, so that the comparison at the end shows that none of the refused
  // messages added or removed an item.
  LRESULT count = SendMessage(h, TVM_GETCOUNT, 0, 0);
  TVITEM it;
  it.mask = TVIF_TEXT;
  it.hItem = stale;
  struct Case {
    UINT msg;
    WPARAM wp;
    LPARAM lp;
  } cases[] = {
      {TVM_INSERTITEM, 0, 0},
      {TVM_GETITEM, 0, 0},
      {TVM_GETITEM, 0, LPARAM(&it)},
      {TVM_SETITEM, 0, LPARAM(&it)},
      {TVM_EXPAND, TVE_EXPAND, LPARAM(stale)},
      {TVM_SELECTITEM, TVGN_CARET, LPARAM(stale)},
      {TVM_DELETEITEM, 0, LPARAM(stale)},
      {TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(stale)},
      {TVM_ENSUREVISIBLE, 0, LPARAM(stale)},
      {TVM_EDITLABEL, 0, LPARAM(stale)},
  };
  // Each message must answer 0 and leave the tree usable for the next. The message number is
  // printed in hex, as message constants are usually written.
  for (const Case& c : cases) EXPECT_EQ(SendMessage(h, c.msg, c.wp, c.lp), 0) << std::hex << c.msg;
  EXPECT_EQ(SendMessage(h, TVM_GETCOUNT, 0, 0), count);
}

TEST_F(TreeViewTest, ClearSendsOneDeletionPerNode) {
  abTree();
  TreeLog log;
  bind(log);
  std::set<TTreeNode*> all{a, a1, a2, b};
  tv->Items()->Clear();
  // The size and the set are both needed: four entries that form the set of all four nodes mean
  // that each was told exactly once. The set alone would hide a repeated event.
  EXPECT_EQ(log.deleted.size(), 4u);
  EXPECT_EQ(std::set<TTreeNode*>(log.deleted.begin(), log.deleted.end()), all);
  EXPECT_EQ(tv->Items()->Count(), 0);
  EXPECT_EQ(SendMessage(tv->Handle(), TVM_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(tv->Items()->GetFirstNode(), nullptr);
  // Deleting one node tells of its subtree, children first.
  a = tv->Items()->Add(nullptr, "Alpha");
  a1 = tv->Items()->AddChild(a, "Alpha1");
  b = tv->Items()->Add(nullptr, "Beta");
  log.deleted.clear();
  a->Delete();
  // The child comes before its parent, so a handler that frees data attached to nodes still finds
  // the parent alive when it is told of the child.
  EXPECT_EQ(log.deleted, (std::vector<TTreeNode*>{a1, a}));
  EXPECT_EQ(tv->Items()->Count(), 1);
  EXPECT_EQ(windowTree(tv->Handle()), "Beta");
}

TEST_F(TreeViewTest, NavigationFollowsTheTreeOrder) {
  abTree();
  // Put under Alpha2, which stays collapsed. The order of GetNext and the absolute index includes
  // this node, whereas the visible order below skips it.
  TTreeNode* a21 = tv->Items()->AddChild(a2, "Alpha21");
  struct Case {
    TTreeNode* n;
    TTreeNode *next, *prev, *parent;
    int level, index, absolute;
  };
  // Columns are the node, its next and previous in tree order, its parent, level, index among
  // siblings and absolute index. Alpha21, for example, is the first child of Alpha2, so its index
  // is 0, but three nodes precede it in the whole tree, so its absolute index is 3.
  const Case cases[] = {
      {a, a1, nullptr, nullptr, 0, 0, 0},
      {a1, a2, a, a, 1, 0, 1},
      {a2, a21, a1, a, 1, 1, 2},
      {a21, b, a2, a2, 2, 0, 3},
      {b, nullptr, a21, nullptr, 0, 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n->Text());
    EXPECT_EQ(c.n->GetNext(), c.next);
    EXPECT_EQ(c.n->GetPrev(), c.prev);
    EXPECT_EQ(c.n->Parent(), c.parent);
    EXPECT_EQ(c.n->Level(), c.level);
    EXPECT_EQ(c.n->Index(), c.index);
    EXPECT_EQ(c.n->AbsoluteIndex(), c.absolute);
    EXPECT_EQ(tv->Items()->Item(c.absolute), c.n);
  }
  EXPECT_EQ(tv->Items()->Count(), 5);
  EXPECT_EQ(a->Count(), 2);
  EXPECT_EQ(a->Item(1), a2);
  EXPECT_EQ(a->GetLastChild(), a2);
  EXPECT_EQ(a1->getNextSibling(), a2);
  EXPECT_EQ(a2->getPrevSibling(), a1);
  EXPECT_TRUE(a->HasChildren());
  EXPECT_FALSE(b->HasChildren());
  EXPECT_TRUE(a21->HasAsParent(a));
  EXPECT_FALSE(b->HasAsParent(a));
  // With five nodes the last valid index is 4; one past it throws and does not answer null.
  EXPECT_THROW(tv->Items()->Item(5), ETreeViewError);
  // Alpha2 is collapsed: its child is not visible, Beta follows Alpha2 on the screen.
  EXPECT_FALSE(a21->IsVisible());
  EXPECT_EQ(a2->GetNextVisible(), b);
  EXPECT_EQ(b->GetPrevVisible(), a2);
  EXPECT_EQ(tv->GetNodeAt(50, b->DisplayRect(false).Top + 2), b);
  // A node hidden in a closed branch has no place on the screen, and its rectangle is empty. Code
  // that uses the rectangle has to allow for that.
  EXPECT_EQ(a21->DisplayRect(false), TRect());
}

TEST_F(TreeViewTest, AddingByModePlacesNodesAndMoveToMovesThemWithTheirChildren) {
  abTree();
  TTreeNodes* items = tv->Items();
  struct Case {
    TNodeAttachMode mode;
    const char* added;  // a node "N" added relative to Alpha1
  };
  // The node named here is Alpha1, the first child and itself childless. So naAddFirst and
  // naInsert give the same picture, as do the two child modes; naAdd is told apart by placing N
  // after Alpha2.
  const Case cases[] = {
      {naAdd, "Alpha(Alpha1,Alpha2,N),Beta"},
      {naAddFirst, "Alpha(N,Alpha1,Alpha2),Beta"},
      {naAddChild, "Alpha(Alpha1(N),Alpha2),Beta"},
      {naAddChildFirst, "Alpha(Alpha1(N),Alpha2),Beta"},
      {naInsert, "Alpha(N,Alpha1,Alpha2),Beta"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    TTreeNode* n = items->AddNode(a1, "N", nullptr, c.mode);
    EXPECT_EQ(nodeTree(items->GetFirstNode()), c.added);
    EXPECT_EQ(windowTree(tv->Handle()), c.added);
    // Removes N again so that each case starts from the same four nodes.
    n->Delete();
  }
  EXPECT_EQ(items->AddChild(nullptr, "Top")->Parent(), nullptr);
  // Four nodes hold the indexes 0 to 3, so the added top-level node is number 4 and goes away
  // again before the moves begin.
  items->Item(4)->Delete();

  // Selection and expansion are set before the move because the window's items may have to be made
  // anew under the new parent, and both must survive that.
  a2->SetSelected(true);
  TTreeNode* a21 = items->AddChild(a2, "Alpha21");
  a2->Expand(false);
  // Alpha2 goes with its child under Beta; the nodes stay the same objects.
  a2->MoveTo(b, naAddChild);
  EXPECT_EQ(nodeTree(items->GetFirstNode()), "Alpha(Alpha1),Beta(Alpha2(Alpha21))");
  EXPECT_EQ(windowTree(tv->Handle()), "Alpha(Alpha1),Beta(Alpha2(Alpha21))");
  EXPECT_EQ(a21->Parent(), a2);
  EXPECT_EQ(a2->Parent(), b);
  EXPECT_EQ(tv->Selected(), a2);
  EXPECT_TRUE(a2->Expanded());
  b->MoveTo(a, naInsert);
  EXPECT_EQ(windowTree(tv->Handle()), "Beta(Alpha2(Alpha21)),Alpha(Alpha1)");
  // Without a target node naAdd means the end of the top level, so Alpha1 leaves Alpha, which then
  // has no children.
  a1->MoveTo(nullptr, naAdd);
  EXPECT_EQ(windowTree(tv->Handle()), "Beta(Alpha2(Alpha21)),Alpha,Alpha1");
  EXPECT_FALSE(a->HasChildren());
  // Alpha21 lies below Alpha2, which lies below Beta, so the move would put Beta inside its own
  // branch and cut it off from the root. It is refused before anything changes, as the count and
  // the tree at the end confirm.
  EXPECT_THROW(b->MoveTo(a21, naAddChild), ETreeViewError);
  auto* other = make<TTreeView>(static_cast<TWinControl*>(tv->Parent()), 0, 0, 50, 50);
  EXPECT_THROW(a1->MoveTo(other->Items()->Add(nullptr, "Elsewhere"), naAdd), ETreeViewError);
  EXPECT_EQ(items->Count(), 5);
  EXPECT_EQ(windowTree(tv->Handle()), "Beta(Alpha2(Alpha21)),Alpha,Alpha1");
}

TEST_F(TreeViewTest, ExpandingAndCollapsingAskFirstAndMoveTheCaretOutOfAClosedBranch) {
  abTree();
  TreeLog log;
  bind(log);
  a1->SetSelected(true);
  log.log.clear();
  log.allow = false;
  a->Collapse(false);
  EXPECT_TRUE(a->Expanded());
  // The refusal stops everything after the question: no caret move, no collapsed event, and the
  // branch stays open.
  EXPECT_EQ(log.log, (std::vector<String>{"collapsing Alpha"}));
  log.allow = true;
  log.log.clear();
  a->SetExpanded(false);
  EXPECT_FALSE(a->Expanded());
  EXPECT_EQ(tv->Selected(), a);
  // The caret was on Alpha1, inside the branch. It moves to Alpha between the question and the
  // report, with its own pair of events, so it is never left on a hidden node once the collapse is
  // told.
  EXPECT_EQ(log.log, (std::vector<String>{"collapsing Alpha", "changing Alpha", "change Alpha", "collapsed Alpha"}));
  log.log.clear();
  b->Expand(false);  // nothing to expand: nothing asked
  EXPECT_TRUE(log.log.empty());
  // Marks Beta as having children although none exist, as a tree that fills its branches on demand
  // does. It can now be expanded and its events fire.
  b->SetHasChildren(true);
  b->Expand(false);
  EXPECT_EQ(log.log, (std::vector<String>{"expanding Beta", "expanded Beta"}));
  // Making a node visible opens its parents.
  a->Collapse(false);
  // Alpha2 sits in the branch just closed; showing it has to open Alpha first.
  a2->MakeVisible();
  EXPECT_TRUE(a->Expanded());
  tv->FullCollapse();
  EXPECT_FALSE(a->Expanded());
  tv->FullExpand();
  EXPECT_TRUE(a->Expanded());
}

TEST_F(TreeViewTest, KeysMoveTheCaretAndOpenAndCloseBranches) {
  abTree();
  tv->SetFocus();
  a->SetSelected(true);
  HWND h = tv->Handle();
  struct Step {
    int vk;
    // Points at the fixture's node member and not at a node, so a step names the member that
    // should hold the caret.
    TTreeNode** caret;
    bool alphaOpen;
  };
  // The steps build on one another and cannot be reordered. After VK_SUBTRACT has closed Alpha,
  // VK_DOWN goes straight to Beta. VK_RIGHT first opens a closed branch and moves to its first
  // child only when pressed again; VK_LEFT goes to the parent first and closes it when pressed
  // again. The page keys reach both ends because the four rows fit on one page.
  const Step steps[] = {
      {VK_DOWN, &a1, true},       {VK_DOWN, &a2, true},  {VK_END, &b, true},      {VK_HOME, &a, true},
      {VK_SUBTRACT, &a, false},   {VK_DOWN, &b, false},  {VK_UP, &a, false},      {VK_RIGHT, &a, true},
      {VK_RIGHT, &a1, true},      {VK_LEFT, &a, true},   {VK_LEFT, &a, false},    {VK_ADD, &a, true},
      {VK_NEXT, &b, true},        {VK_PRIOR, &a, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.vk);
    SendMessage(h, WM_KEYDOWN, WPARAM(s.vk), 0);
    EXPECT_EQ(tv->Selected(), *s.caret);
    EXPECT_EQ(a->Expanded(), s.alphaOpen);
  }
}

TEST_F(TreeViewTest, LabelsAreEditedInPlace) {
  abTree();
  TreeLog log;
  bind(log);
  tv->SetFocus();
  b->SetSelected(true);
  log.log.clear();
  SendMessage(tv->Handle(), WM_KEYDOWN, VK_F2, 0);
  ASSERT_TRUE(tv->IsEditing());
  // The editor is a window of its own, and the test talks to it directly for the text and the
  // closing key.
  HWND edit = HWND(SendMessage(tv->Handle(), TVM_GETEDITCONTROL, 0, 0));
  char buf[32] = {};
  GetWindowText(edit, buf, sizeof buf);
  EXPECT_STREQ(buf, "Beta");
  EXPECT_EQ(GetFocus(), edit);
  SetWindowText(edit, "Gamma");
  savePng(static_cast<TWinControl*>(tv->Parent()), "treeview-edit.png");
  SendMessage(edit, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_FALSE(tv->IsEditing());
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_EQ(b->Text(), "Gamma");
  EXPECT_EQ(windowTree(tv->Handle()), "Alpha(Alpha1,Alpha2),Gamma");
  // In the edited event the node still has its old text; the new one is stored after the handler
  // has had its say.
  EXPECT_EQ(log.log, (std::vector<String>{"editing Beta", "edited Beta to Gamma"}));
  EXPECT_EQ(GetFocus(), tv->Handle());

  // Escape keeps the text; the handler may change what is kept; OnEditing may refuse.
  ASSERT_TRUE(b->EditText());
  // Each edit opens a new editor window, and the one before was destroyed, so the handle is asked
  // for again.
  edit = HWND(SendMessage(tv->Handle(), TVM_GETEDITCONTROL, 0, 0));
  SetWindowText(edit, "Delta");
  SendMessage(edit, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(b->Text(), "Gamma");
  log.renameTo = "Epsilon";
  ASSERT_TRUE(a1->EditText());
  // The argument tells whether to cancel. With false the edit is kept, and the handler's "Epsilon"
  // replaces the unchanged text; with true, further below, it is dropped.
  a1->EndEdit(false);
  EXPECT_EQ(a1->Text(), "Epsilon");
  log.allow = false;
  EXPECT_FALSE(a2->EditText());
  EXPECT_FALSE(tv->IsEditing());
  log.allow = true;

  // A second click on the chosen node's label edits it once no double click follows.
  SetManualClock(true);
  // Selected beforehand, so the following click counts as one on an already chosen node and may
  // start an edit.
  a2->SetSelected(true);
  TRect r = a2->DisplayRect(true);
  click(tv, r.Left + 3, r.Top + 3);
  EXPECT_FALSE(tv->IsEditing());
  // Moves the manual clock just past the double-click time. Until then a second click could still
  // turn the pair into a double click, so the editor is not open right after the click.
  RunMessagesFor(GetDoubleClickTime() + 10);
  EXPECT_TRUE(tv->IsEditing());
  a2->EndEdit(true);
  EXPECT_FALSE(tv->IsEditing());
  // A double click opens or closes instead.
  TRect ar = a->DisplayRect(true);
  click(tv, ar.Left + 3, ar.Top + 3);
  LPARAM at = MAKELPARAM(ar.Left + 3, ar.Top + 3);
  tv->Perform(WM_LBUTTONDOWN, MK_LBUTTON, at);
  tv->Perform(WM_LBUTTONUP, 0, at);
  tv->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  tv->Perform(WM_LBUTTONUP, 0, at);
  // Waits past the same delay again: the edit that the first click might have prepared has to be
  // dropped by the double click, not merely postponed.
  RunMessagesFor(GetDoubleClickTime() + 10);
  EXPECT_FALSE(tv->IsEditing());
  EXPECT_FALSE(a->Expanded());
  // Back to the real clock, so that the tests which follow are not left with time standing still.
  SetManualClock(false);
}

TEST_F(TreeViewTest, MouseClicksSelectExpandAndTellOfDrags) {
  abTree();
  TreeLog log;
  bind(log);
  TRect r = a2->DisplayRect(true);
  click(tv, r.Left + 3, r.Top + 3);
  EXPECT_EQ(tv->Selected(), a2);
  EXPECT_EQ(log.log, (std::vector<String>{"changing Alpha2", "change Alpha2"}));
  // The button left of Alpha closes and opens it.
  log.log.clear();
  TRect ar = a->DisplayRect(true);
  EXPECT_TRUE(tv->GetHitTestInfoAt(ar.Left - 8, ar.Top + 4).Contains(htOnButton));
  // From the button's centre: one indent to the left of the item's text box, nothing else on the row.
  int buttonX = ar.Left - 2 - tv->Indent() / 2;
  click(tv, buttonX, (ar.Top + ar.Bottom) / 2);
  // The caret was on Alpha2, inside the branch that the button closes, so the next line finds it
  // on Alpha although no label was clicked.
  EXPECT_FALSE(a->Expanded());
  EXPECT_EQ(tv->Selected(), a);  // the caret left the closed branch
  click(tv, buttonX, (ar.Top + ar.Bottom) / 2);
  EXPECT_TRUE(a->Expanded());
  // A double click on the label toggles the branch.
  LPARAM at = MAKELPARAM(ar.Left + 3, ar.Top + 3);
  // Sent as the four messages a real double click produces: press, release, double-click message
  // in place of the second press, release. Alpha was open, so it ends up closed.
  tv->Perform(WM_LBUTTONDOWN, MK_LBUTTON, at);
  tv->Perform(WM_LBUTTONUP, 0, at);
  tv->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  tv->Perform(WM_LBUTTONUP, 0, at);
  EXPECT_FALSE(a->Expanded());
  // A press on Beta dragged further than the threshold starts a drag of Beta.
  tv->SetDragMode(dmAutomatic);
  struct Drag : TObject {
    int starts = 0;
    void Start(TObject*, TDragObject*&) { ++starts; }
  } drag;
  tv->OnStartDrag = TStartDragEvent(&drag, &Drag::Start);
  // Read only now, since closing Alpha has moved Beta up by two rows and an earlier rectangle
  // would point elsewhere.
  TRect br = b->DisplayRect(true);
  TPoint p = tv->ClientToScreen({br.Left + 3, br.Top + 3});
  press(p, true);
  moveTo({p.X + 20, p.Y + 20});
  EXPECT_EQ(drag.starts, 1);
  EXPECT_TRUE(tv->Dragging());
  // Ends the drag without a drop before the button is let go, so the release below finds no drag
  // under way.
  tv->EndDrag(false);
  press({p.X + 20, p.Y + 20}, false);
}

// A question asked as the selection would change is answered before the button
// is let go: the release goes to no window while the question holds the form,
// and the tree must not keep the mouse, or the next click anywhere is lost.
TEST_F(TreeViewTest, AClickRefusedByAQuestionLeavesTheNextClickToWhereItIs) {
  abTree();
  auto* edit = make<TEdit>(tv->Parent(), 10, 10, 60, 20);
  // Moves the tree down to make room for the edit box, which takes 10 to 30; overlapping controls
  // would make the later click ambiguous.
  tv->SetTop(40);
  tv->SetFocus();
  struct Asker : TObject {
    TForm* form = nullptr;
    int asked = 0;
    // What a modal box does: the form disabled while the user answers.
    void Changing(TObject*, TTreeNode*, bool& allow) {
      ++asked;
      ReleaseCapture();
      EnableWindow(form->Handle(), FALSE);
      // Lets the button go while the form is disabled, and the next line has the release handled
      // at once. The tree, still inside its own press handling, therefore does not see it.
      mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
      Application->ProcessMessages();
      EnableWindow(form->Handle(), TRUE);
      allow = false;
    }
  } asker;
  asker.form = static_cast<TForm*>(tv->Parent());
  tv->OnChanging = TTVChangingEvent(&asker, &Asker::Changing);
  TRect r = b->DisplayRect(true);
  // A press without a matching release here, because the handler has already let the button go.
  press(tv->ClientToScreen({r.Left + 3, r.Top + 3}), true);
  ASSERT_EQ(asker.asked, 1);
  EXPECT_NE(tv->Selected(), b);
  // After the refusal nobody may hold the mouse. If the tree captured it on the way out, the click
  // on the edit box would go to the tree instead.
  EXPECT_EQ(GetCapture(), nullptr);
  click(edit, 5, 5);
  EXPECT_TRUE(edit->Focused());
}

TEST_F(TreeViewTest, HitTestsNameEachPartOfARow) {
  TForm* f = form(260, 200);
  tv = make<TTreeView>(f, 0, 0, 240, 120);
  // Without a border the client area is the full 240 by 120, so the points outside it in the table
  // can be given as plain numbers.
  tv->SetBorderStyle(bsNone);
  tv->SetImages(colourImages(f, {clRed, clGreen}));
  tv->SetStateImages(colourImages(f, {clBlue, clYellow, clAqua}));
  a = tv->Items()->Add(nullptr, "Alpha");
  a1 = tv->Items()->AddChild(a, "Alpha1");
  a1->SetStateIndex(2);
  f->Show();
  a->Expand(false);
  TRect t = a1->DisplayRect(true);
  int y = t.Top + 4;
  struct Case {
    int x, y;
    THitTests hits;
  };
  // Going left from the label, the offsets 8, 24 and 40 land in the image, the state image and the
  // indent. The point 10,110 is inside the window but below the two rows, while 130 is past its
  // bottom edge and 250 past its right one. Outside points report the side alone.
  const Case cases[] = {
      {t.Left + 2, y, {htOnItem, htOnLabel}},
      {t.Left - 8, y, {htOnItem, htOnIcon}},
      {t.Left - 24, y, {htOnItem, htOnStateIcon}},
      {t.Left - 40, y, {htOnIndent}},
      {t.Right + 10, y, {htOnRight}},
      {10, 110, {htNowhere}},
      {10, -5, {htAbove}},
      {10, 130, {htBelow}},
      {-3, y, {htToLeft}},
      {250, y, {htToRight}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(tv->GetHitTestInfoAt(c.x, c.y), c.hits);
  }
  EXPECT_EQ(tv->GetNodeAt(t.Left + 2, y), a1);
  EXPECT_EQ(tv->GetNodeAt(10, 110), nullptr);
}

TEST_F(TreeViewTest, NodesLiveOnWhenTheWindowIsMadeAgain) {
  abTree();
  TreeLog log;
  bind(log);
  TTreeNode* a21 = tv->Items()->AddChild(a2, "Alpha21");
  a2->SetSelected(true);
  a1->SetCut(true);
  b->SetBold(true);
  b->SetStateIndex(1);
  a->SetData(&log);
  // A mark without the caret, which sits on Alpha2. It exists only as a state bit of the window
  // item, so it shows whether such bits are carried over.
  setWindowState(a1, TVIS_SELECTED, TVIS_SELECTED);
  HWND old = tv->Handle();
  log.log.clear();
  tv->RecreateWnd();
  ASSERT_NE(tv->Handle(), old);
  // The old window's items go away, but that is not a deletion of nodes. A handler that frees the
  // data of deleted nodes would otherwise lose it at each new window.
  EXPECT_TRUE(log.deleted.empty());
  EXPECT_TRUE(log.log.empty());
  EXPECT_EQ(windowTree(tv->Handle()), "Alpha(Alpha1,Alpha2(Alpha21)),Beta");
  EXPECT_EQ(tv->Items()->Item(3), a21);
  EXPECT_EQ(tv->Selected(), a2);
  EXPECT_TRUE(a->Expanded());
  EXPECT_FALSE(a2->Expanded());
  EXPECT_TRUE(a1->Cut());
  EXPECT_TRUE(a1->Selected());
  EXPECT_TRUE(b->Bold());
  // State images are held in their own bits of the item state, with the index shifted into place
  // by the macro, so they are checked through the window as well.
  EXPECT_EQ(windowState(b, TVIS_STATEIMAGEMASK), UINT(INDEXTOSTATEIMAGEMASK(1)));
  EXPECT_EQ(a->Data(), &log);
  // Item handles belong to a window and may differ in the new one. Asking the node for its present
  // handle and looking that up must lead back to the same object.
  EXPECT_EQ(tv->Items()->GetNode(a21->ItemId()), a21);
}

TEST_F(TreeViewTest, SortingOrdersTheWindowAsTheNodes) {
  TForm* f = form();
  tv = make<TTreeView>(f, 0, 0, 200, 150);
  f->Show();
  TTreeNodes* items = tv->Items();
  TTreeNode* c = items->Add(nullptr, "cherry");
  items->Add(nullptr, "Apple");
  items->Add(nullptr, "banana");
  items->AddChild(c, "z");
  items->AddChild(c, "y");
  tv->AlphaSort(false);
  // With false the sort stays on the top level, so the children of cherry keep the order in which
  // they were added, z before y.
  EXPECT_EQ(windowTree(tv->Handle()), "Apple,banana,cherry(z,y)");
  c->AlphaSort();
  EXPECT_EQ(windowTree(tv->Handle()), "Apple,banana,cherry(y,z)");
  // By length, longest first, through a comparison of our own.
  tv->CustomSort([](LPARAM x, LPARAM y, LPARAM) {
    // The two values passed in are node pointers. A negative answer puts x first: for banana with
    // 6 letters against Apple with 5 it is 5 - 6 = -1. Cherry ties with banana at 0, and the two
    // keep the order they had.
    return int(reinterpret_cast<TTreeNode*>(y)->Text().size()) - int(reinterpret_cast<TTreeNode*>(x)->Text().size());
  }, 0);
  EXPECT_EQ(nodeTree(items->GetFirstNode()), "banana,cherry(y,z),Apple");
  EXPECT_EQ(windowTree(tv->Handle()), "banana,cherry(y,z),Apple");
  // Sorted by text, new nodes take their place.
  tv->SetSortType(stText);
  EXPECT_EQ(windowTree(tv->Handle()), "Apple,banana,cherry(y,z)");
  // Added at the end, as Add does, but with a sort type set it goes to its sorted place at once.
  items->Add(nullptr, "avocado");
  EXPECT_EQ(windowTree(tv->Handle()), "Apple,avocado,banana,cherry(y,z)");
}

TEST_F(TreeViewTest, ImagesComeFromTheEventsWhenDrawn) {
  abTree();
  tv->SetImages(colourImages(tv->Owner(), {clRed, clLime}));
  struct Img : TObject {
    int asked = 0;
    void Get(TObject*, TTreeNode* n) {
      ++asked;
      // The event answers by setting the index on the node itself. The first node gets image 1,
      // lime, and the others image 0, red; the pixels to the left of the labels below are those
      // two colours.
      n->SetImageIndex(n == n->TreeView()->Items()->GetFirstNode() ? 1 : 0);
    }
  } img;
  tv->OnGetImageIndex = TTVExpandedEvent(&img, &Img::Get);
  TRect r = a->DisplayRect(true);
  EXPECT_EQ(pixel(tv, r.Left - 9, r.Top + (r.Height() / 2)), COLORREF(RGB(0, 255, 0)));
  EXPECT_GT(img.asked, 0);
  TRect rb = b->DisplayRect(true);
  EXPECT_EQ(pixel(tv, rb.Left - 9, rb.Top + (rb.Height() / 2)), COLORREF(RGB(255, 0, 0)));
}

TEST_F(TreeViewTest, LoadsItsNodesFromAFormDescription) {
  auto* src = new TForm(nullptr);
  owned.push_back(src);
  src->SetName("Form1");
  auto* t = new TTreeView(src);
  t->SetName("Tree");
  t->SetParent(src);
  TTreeNode* x = t->Items()->Add(nullptr, "Queries");
  // Image and state indexes are given although the tree has no image lists. They belong to the
  // node and must be written out regardless.
  t->Items()->AddChild(x, "Sales")->SetImageIndex(2);
  t->Items()->AddChild(x, "Stock")->SetStateIndex(1);
  t->Items()->Add(nullptr, "Reports");
  t->SetShowRoot(false);
  t->SetIndent(24);
  t->SetReadOnly(true);
  String text = ComponentToString(src);
  EXPECT_NE(text.find("Items.Data"), String::npos) << text;
  EXPECT_NE(text.find("ShowRoot = False"), String::npos);

  auto* f = new TForm(nullptr);
  owned.push_back(f);
  // Loads the text into a second form, so what is checked afterwards comes from the description
  // alone and not from the source tree.
  StringToComponent(text, f);
  auto* loaded = dynamic_cast<TTreeView*>(f->FindComponent("Tree"));
  ASSERT_TRUE(loaded);
  EXPECT_FALSE(loaded->ShowRoot());
  EXPECT_TRUE(loaded->ReadOnly());
  EXPECT_EQ(loaded->Indent(), 24);
  EXPECT_EQ(nodeTree(loaded->Items()->GetFirstNode()), "Queries(Sales,Stock),Reports");
  EXPECT_EQ(loaded->Items()->Item(1)->ImageIndex(), 2);
  EXPECT_EQ(loaded->Items()->Item(2)->StateIndex(), 1);
  f->Show();
  // The node list was checked before the form was shown; this checks that the window, once there,
  // is filled with the same tree.
  EXPECT_EQ(windowTree(loaded->Handle()), "Queries(Sales,Stock),Reports");
}

TEST_F(TreeViewTest, ReadsTheClassLibrarysBinaryNodeLayout) {
  // Queries (image 0, no state image) with one child Sales (image 2, selected image 3),
  // each a 32-bit size and record: images, data, child count, then a length byte and the text.
  const char* text =
      "object Form1: TForm\n"
      "  object Tree: TTreeView\n"
      "    Left = 0\n    Top = 0\n    Width = 150\n    Height = 100\n"
      "    Items.Data = {\n"
      "      01000000200000000000000000000000FFFFFFFFFFFFFFFF0000000001000000\n"
      "      07517565726965731E0000000200000003000000FFFFFFFFFFFFFFFF00000000\n"
      "      000000000553616C6573}\n"
      "  end\n"
      "end\n";
  auto* f = new TForm(nullptr);
  owned.push_back(f);
  StringToComponent(text, f);
  auto* t = dynamic_cast<TTreeView*>(f->FindComponent("Tree"));
  ASSERT_TRUE(t);
  // Numbers are stored low byte first, and a record's size leaves out the size field itself.
  // Queries has 0x20, which is 32: six 32-bit fields make 24, the length byte 1 and the text 7.
  // Sales with five letters has 0x1E, which is 30.
  EXPECT_EQ(nodeTree(t->Items()->GetFirstNode()), "Queries(Sales)");
  TTreeNode* sales = t->Items()->Item(1);
  EXPECT_EQ(sales->ImageIndex(), 2);
  EXPECT_EQ(sales->SelectedIndex(), 3);
  EXPECT_EQ(sales->StateIndex(), -1);
  // A copy of the nodes through the property.
  auto* copy = make<TTreeView>(f, 0, 100, 150, 100);
  // Assigning Items copies the nodes into the other tree, including the image indexes, and leaves
  // the source as it is.
  copy->SetItems(t->Items());
  EXPECT_EQ(nodeTree(copy->Items()->GetFirstNode()), "Queries(Sales)");
  EXPECT_EQ(copy->Items()->Item(1)->SelectedIndex(), 3);
  // A damaged record is refused, not read past.
  const char* bad =
      "object Form1: TForm\n"
      "  object Tree2: TTreeView\n"
      "    Items.Data = {\n"
      "      01000000FFFFFF7F}\n"
      "  end\n"
      "end\n";
  auto* g = new TForm(nullptr);
  owned.push_back(g);
  // The damaged record claims a size of 0x7FFFFFFF, low byte first, with no bytes behind it. The
  // loader has to compare the size with what is left before it reads.
  EXPECT_ANY_THROW(StringToComponent(bad, g));
}

TEST_F(TreeViewTest, DamagedNodeRecordsInFormDescriptionsAreRefusedOrTamed) {
  String block;
  auto i32 = [&](std::int32_t v) {
    // Writes the number low byte first, so 25 becomes 19 00 00 00. The shift is done on the
    // unsigned value, which makes -1 come out as four FF bytes.
    for (int k = 0; k < 4; ++k) block += char((std::uint32_t(v) >> (8 * k)) & 0xFF);
  };
  auto load = [&](const char* name) {
    // Megabytes of it: written by table, not a call a byte.
    static const char digits[] = "0123456789ABCDEF";
    String hex(block.size() * 2, '0');
    for (size_t i = 0; i < block.size(); ++i) {
      // Two digits for each byte, the high half first: the byte 0x19 becomes "19".
      hex[2 * i] = digits[std::uint8_t(block[i]) >> 4];
      hex[2 * i + 1] = digits[std::uint8_t(block[i]) & 15];
    }
    auto* g = new TForm(nullptr);
    owned.push_back(g);
    StringToComponent("object Form1: TForm\n  object " + String(name) + ": TTreeView\n    Items.Data = {\n" + hex +
                          "}\n  end\nend\n",
                      g);
    return dynamic_cast<TTreeView*>(g->FindComponent(name));
  };
  // Each record says it has one child: a short description nests deeper than the stack goes.
  i32(1);
  // An empty label gives the size 25: 24 bytes of fields and the length byte. The last field is
  // the child count, so the next record in the block becomes the child of this one.
  i32(25), i32(0), i32(0), i32(-1), i32(-1), i32(0), i32(1), block += char(0);
  // Skips the leading count of top-level nodes, which occurs once in the block. What remains is
  // one record of 29 bytes.
  const String record = block.substr(4);
  block.reserve(4 + record.size() * 200000);
  // Starts at 1 because the first record is already there, which makes 200000 levels in all. A
  // reader that recursed without a limit would run out of stack here.
  for (int d = 1; d < 200000; ++d) block += record;
  EXPECT_ANY_THROW(load("Deep"));
  // Indexes past what the state bits hold.
  block.clear();
  i32(1);
  i32(28), i32(0), i32(0), i32(0x7FFFFFFF), i32(0x7FFFFFFF), i32(0), i32(0), block += char(3), block += "EMP";
  TTreeView* wide = load("Wide");
  ASSERT_TRUE(wide);
  // Unlike the deep nesting, the oversized indexes do not reject the description: the node is
  // loaded and its text, which follows them in the record, is read correctly.
  ASSERT_EQ(wide->Items()->Count(), 1);
  EXPECT_EQ(wide->Items()->Item(0)->Text(), "EMP");
}

// For the eye: VELTRANE_PNG_DIR=dir saves it as treeview.png.
TEST_F(TreeViewTest, TreeWithImagesAndStateImagesPaintsTheClassicLook) {
  TForm* f = form(260, 220);
  f->SetColor(clBtnFace);
  tv = make<TTreeView>(f, 10, 10, 240, 200);
  tv->SetImages(colourImages(f, {clYellow, clAqua, clRed}));
  tv->SetStateImages(colourImages(f, {clWhite, clLime, clBlack}));
  TTreeNodes* items = tv->Items();
  TTreeNode* q = items->Add(nullptr, "Queries");
  q->SetImageIndex(0);
  for (const char* s : {"Sales by region", "Stock levels", "Open orders"}) {
    TTreeNode* n = items->AddChild(q, s);
    n->SetImageIndex(1);
    n->SetSelectedIndex(2);
    // The middle child gets state image 2 and its two neighbours 1, so the picture shows both.
    n->SetStateIndex(n->Index() == 1 ? 2 : 1);
  }
  TTreeNode* r = items->Add(nullptr, "Reports");
  items->AddChild(r, "Monthly");
  items->Add(nullptr, "Scripts")->SetBold(true);
  f->Show();
  q->Expand(false);
  tv->SetFocus();
  // Stock levels is both selected and focused, which gives the highlight colour tested below and
  // lets its selected image show.
  q->Item(1)->SetSelected(true);
  savePng(f, "treeview.png");
  TRect sel = q->Item(1)->DisplayRect(true);
  EXPECT_EQ(pixel(tv, sel.Left + 1, sel.Top + 2), sys(clHighlight));
  // The button box of Reports sits left of its image, framed in the shadow colour.
  TRect rr = r->DisplayRect(true);
  // The same reckoning as for a tree without images, half an indent left of the item, with 17 more
  // to step over the image.
  TPoint button{rr.Left - 17 - 2 - tv->Indent() / 2, (rr.Top + rr.Bottom) / 2};
  EXPECT_TRUE(tv->GetHitTestInfoAt(button.X, button.Y).Contains(htOnButton));
  // Four pixels left of the centre lies the frame of the button box.
  EXPECT_EQ(pixel(tv, button.X - 4, button.Y), sys(clBtnShadow));
  EXPECT_EQ(pixel(f, 0, 0), sys(clBtnFace));
}

TEST_F(TreeViewTest, KeysTypedOnAFormReachTheTreeAndItsEditor) {
  abTree();
  auto* ok = new TButton(tv->Owner());
  ok->SetParent(static_cast<TWinControl*>(tv->Parent()));
  ok->SetBounds(10, 165, 60, 20);
  ok->SetDefault(true);
  struct Clicks : TObject {
    int n = 0;
    void Click(TObject*) { ++n; }
  } clicks;
  ok->OnClick = TNotifyEvent(&clicks, &Clicks::Click);
  tv->SetFocus();
  a->SetSelected(true);
  // Goes through the keyboard input and the application's message handling, not straight to a
  // window. The key reaches whatever has the focus, and the form gets its chance to claim it
  // first, as the default button does with Enter.
  auto key = [](BYTE vk) {
    keybd_event(vk, 0, 0, 0);
    keybd_event(vk, 0, KEYEVENTF_KEYUP, 0);
    Application->ProcessMessages();
  };
  key(VK_DOWN);
  EXPECT_EQ(tv->Selected(), a1);
  key(VK_F2);
  ASSERT_TRUE(tv->IsEditing());
  HWND edit = GetFocus();
  key('X');
  key(VK_RETURN);
  EXPECT_FALSE(tv->IsEditing());
  // The key X without Shift types a small x, and it replaces the whole label because the editor
  // opens with its text selected.
  EXPECT_EQ(a1->Text(), "x");
  EXPECT_EQ(clicks.n, 0);  // the editor's Enter is not the form's
  EXPECT_FALSE(IsWindow(edit));
  key(VK_F2);
  key(VK_ESCAPE);
  EXPECT_FALSE(tv->IsEditing());
  EXPECT_EQ(a1->Text(), "x");
  // A typed letter moves to the next node starting with it.
  key('B');
  // The typed letter is a small b, yet it finds Beta, so the search does not mind the case.
  EXPECT_EQ(tv->Selected(), b);
}

TEST_F(TreeViewTest, LongTreesScrollToShowTheirNodes) {
  TForm* f = form(220, 120);
  tv = make<TTreeView>(f, 0, 0, 200, 100);
  std::vector<TTreeNode*> nodes;
  // The forty nodes are added within one update, and the scroll bar and the first row are checked
  // after it has ended.
  tv->Items()->BeginUpdate();
  for (int i = 0; i < 40; ++i) nodes.push_back(tv->Items()->Add(nullptr, "Node " + IntToStr(i)));
  tv->Items()->EndUpdate();
  f->Show();
  EXPECT_TRUE(GetWindowLong(tv->Handle(), GWL_STYLE) & WS_VSCROLL);
  EXPECT_EQ(tv->TopItem(), nodes[0]);
  nodes[30]->MakeVisible();
  TRect r = nodes[30]->DisplayRect(false);
  // The node has to be fully inside the window, so both edges of its row are tested.
  EXPECT_GE(r.Top, 0);
  EXPECT_LE(r.Bottom, tv->ClientHeight());
  EXPECT_NE(tv->TopItem(), nodes[0]);
  tv->SetTopItem(nodes[5]);
  EXPECT_EQ(tv->TopItem(), nodes[5]);
  tv->Perform(WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(tv->TopItem(), nodes[6]);
  tv->Perform(WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(tv->TopItem(), nodes[0]);
  EXPECT_EQ(tv->GetNodeAt(5, nodes[0]->DisplayRect(false).Top + 1), nodes[0]);
  // The last page keeps the window full.
  tv->Perform(WM_VSCROLL, SB_BOTTOM, 0);
  // Compares in whole rows, because the window's height need not be a multiple of the row height.
  // With rows of 16, for instance, a bottom edge of 96 and a height of 100 both give 6.
  EXPECT_EQ(nodes[39]->DisplayRect(false).Bottom / nodes[39]->DisplayRect(false).Height(),
            tv->ClientHeight() / nodes[39]->DisplayRect(false).Height());
  // A few nodes fit: no bar.
  tv->Items()->Clear();
  tv->Items()->Add(nullptr, "Only");
  EXPECT_FALSE(GetWindowLong(tv->Handle(), GWL_STYLE) & WS_VSCROLL);
}

TEST_F(TreeViewTest, RightClicksChangeDelaysHotTrackingAndSingleExpansion) {
  abTree();
  TreeLog log;
  bind(log);
  struct Popup : TObject {
    int n = 0;
    void Context(TObject*, TPoint, bool& handled) {
      ++n;
      // Marks the request as answered, so no menu is looked for and the counter alone shows that
      // it came.
      handled = true;
    }
  } popup;
  tv->OnContextPopup = TContextPopupEvent(&popup, &Popup::Context);
  auto rightClick = [&](TTreeNode* n) {
    TRect r = n->DisplayRect(true);
    TPoint p = tv->ClientToScreen({r.Left + 3, r.Top + 3});
    // The mouse is moved first because the button events carry no position of their own; they act
    // where the pointer is.
    moveTo(p);
    mouse_event(MOUSEEVENTF_RIGHTDOWN, 0, 0, 0, 0);
    Application->ProcessMessages();
    mouse_event(MOUSEEVENTF_RIGHTUP, 0, 0, 0, 0);
    Application->ProcessMessages();
  };
  a->SetSelected(true);
  rightClick(b);
  EXPECT_EQ(tv->Selected(), a);
  // While the right button is down a tree may highlight the node under it; after the release no
  // such mark may remain.
  EXPECT_EQ(tv->DropTarget(), nullptr);
  EXPECT_EQ(popup.n, 1);
  tv->SetRightClickSelect(true);
  rightClick(b);
  EXPECT_EQ(tv->Selected(), b);
  EXPECT_EQ(popup.n, 2);

  // With a delay the change is told once, when the time has passed.
  SetManualClock(true);
  tv->SetChangeDelay(100);
  log.log.clear();
  a1->SetSelected(true);
  a2->SetSelected(true);
  // The question is asked at each move of the caret, but the report waits. The second move starts
  // within the delay, so Alpha1 is never reported as the new choice.
  EXPECT_EQ(log.log, (std::vector<String>{"changing Alpha1", "changing Alpha2"}));
  RunMessagesFor(150);
  EXPECT_EQ(log.log, (std::vector<String>{"changing Alpha1", "changing Alpha2", "change Alpha2"}));
  SetManualClock(false);
  // Set back to no delay, so that the caret moves further down are told at once again.
  tv->SetChangeDelay(0);

  // Hot tracking underlines the node under the mouse in the hot colour, without a new window.
  HWND h = tv->Handle();
  tv->SetHotTrack(true);
  // The option must take effect on the existing window; a new one would cost the state that lives
  // in its items.
  EXPECT_EQ(tv->Handle(), h);
  TRect r = b->DisplayRect(true);
  moveTo(tv->ClientToScreen({r.Left + 3, r.Top + 3}));
  bool hotText = false;
  // Searches the whole label box, since where the coloured text and its underline fall depends on
  // the font.
  for (int x = r.Left; x < r.Right && !hotText; ++x)
    for (int y = r.Top; y < r.Bottom && !hotText; ++y) hotText = pixel(tv, x, y) == sys(clHotLight);
  EXPECT_TRUE(hotText);

  // Single expansion: choosing a node by hand opens it and closes the branch left.
  TTreeNode* b1 = tv->Items()->AddChild(b, "Beta1");
  tv->SetAutoExpand(true);
  a->SetSelected(true);
  // Makes sure that Alpha is open before the click; otherwise finding it closed afterwards would
  // prove nothing.
  EXPECT_TRUE(a->Expanded());
  TRect br = b->DisplayRect(true);
  click(tv, br.Left + 3, br.Top + 3);
  EXPECT_TRUE(b->Expanded());
  EXPECT_FALSE(a->Expanded());
  EXPECT_TRUE(b1->IsVisible());
}
