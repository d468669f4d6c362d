/*
 * Drives the tree list by keyboard: moving, selecting, searching, copying, editing and expanding.
 * The fixture builds an empty tree without border or scroll bars, and each test adds columns and
 * nodes, sets options and calls Show, which gives the tree the focus that the keys depend on.
 * Press sends keys with their modifiers through the input queue, while Type posts plain
 * characters. Results are read as visible row indexes, and TKeysTree logs when editor text is
 * loaded and posted, so that the order of both can be checked.
 */
#include "treelist/tests/TreeListTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/Clipbrd.h"
#include "platform/Forms.h"
#include "platform/WinApi.h"

namespace {

// A tree that keeps its selection and records loads and posts of the editor.
class TKeysTree : public TSelectingTreeList {
public:
  explicit TKeysTree(TComponent* owner) : TSelectingTreeList(owner) {}
  std::vector<std::string> Log;
  String Mask;

  // The container's mask, used by mask columns that have none of their own.
  String GetEditMask() override { return Mask; }
  String GetEditText() override {
    String text = TSelectingTreeList::GetEditText();
    // Logged as "load", node index and text, with -1 when no node is being edited.
    Log.push_back("load " + std::to_string(EditedNode() ? EditedNode()->Index() : -1) + " " + text);
    return text;
  }
  void AssignEditValue(TdxTreeListNode* node, Integer column, const String& text) override {
    // The entry is made before the base class stores the text, so whatever that sets off is logged
    // after it.
    Log.push_back("post " + std::to_string(node->Index()) + " " + std::to_string(column) + " " + text);
    TSelectingTreeList::AssignEditValue(node, column, text);
  }
};

class TreeKeys : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Form = form(400, 300);
    Tree = new TKeysTree(Form);
    Tree->SetBorderStyle(bsNone);
    Tree->SetScrollBars(ssNone);
    Tree->SetParent(Form);
    Tree->SetBounds(0, 0, 400, 300);
  }
  void TearDown() override {
    // The real clock is put back first, so a test that switched to the manual one does not affect
    // the next.
    SetManualClock(false);
    ControlsTest::TearDown();
  }
  TdxTreeListColumn* Column(const char* caption = "") {
    TdxTreeListColumn* c = Tree->CreateColumn(TdxTreeListColumn::StaticClass(), Form);
    c->SetCaption(caption);
    c->SetWidth(100);
    return c;
  }
  void Roots(std::initializer_list<const char*> texts) {
    // The texts go into column 0 of new top-level nodes, in the given order.
    for (const char* t : texts) Tree->Add()->SetStrings(0, t);
  }
  void Roots(Integer count) {
    // The nodes are named by their position: "0", "1" and so on.
    for (Integer i = 0; i < count; i++) Tree->Add()->SetStrings(0, std::to_string(i));
  }
  void Show() {
    Form->Show();
    // Keys go to the window with the focus, so this has to happen before the first Press or Type.
    Tree->SetFocus();
    Application->ProcessMessages();
  }
  // The bits in off are cleared last, so a bit named in both arguments ends up off.
  void Options(Word on, Word off = 0) { Tree->SetOptions(static_cast<Word>((Tree->Options() | on) & ~off)); }
  void OptionsEx(Cardinal on) { Tree->SetOptionsEx(Tree->OptionsEx() | on); }
  // A key with its modifiers held, through the input queue to the window with the focus.
  void Press(BYTE vk, std::initializer_list<BYTE> mods = {}) {
    // The modifiers go down before the key and come up after it, and the queue is emptied only at
    // the end, so the key is handled with them held.
    for (BYTE m : mods) SimulateKey(m, true);
    SimulateKey(vk, true);
    SimulateKey(vk, false);
    for (BYTE m : mods) SimulateKey(m, false);
    Application->ProcessMessages();
  }
  void Type(const char* text) {
    // All characters are posted before any is processed, so they go to the window that has the
    // focus now, even when the first one opens an editor.
    for (const char* p = text; *p; ++p) PostMessage(GetFocus(), WM_CHAR, WPARAM(static_cast<unsigned char>(*p)), 0);
    Application->ProcessMessages();
  }
  Integer Focused() { return Tree->FocusedVisibleIndex(); }
  std::vector<Integer> Selected() {
    std::vector<Integer> s;
    for (TdxTreeListNode* n : Tree->Sel) s.push_back(n->GetVisibleIndex());
    // Sorted, so that a comparison does not depend on the order in which nodes were selected.
    std::sort(s.begin(), s.end());
    return s;
  }
  TForm* Form;
  TKeysTree* Tree;
};

}  // namespace

TEST_F(TreeKeys, PagesMoveToThePageEdgeFirstThenByAPage) {
  Column();
  Roots(10);
  Show();
  // Rows area of exactly five full rows.
  const Integer row = Tree->GetNodeRowRect(Tree->Items(0)).Height();
  // The form height less the rows area is what the header and other parts take up; adding five row
  // heights leaves room for exactly five rows.
  Tree->SetHeight(300 - Tree->GetRowsRect().Height() + 5 * row);
  Tree->UpdateScrollBars();
  ASSERT_EQ(Tree->FullVisibleRowCount(), 5);
  Tree->SetFocusedRowIndex(2);
  EXPECT_EQ(Tree->TopIndex(), 0);
  struct Step { BYTE key; Integer focused, top; };
  // From row 2, Page Down first goes to the last full row, 4, without scrolling. The next one
  // moves four rows to 8 and makes 4 the top row, so one row of the old page stays in view. Page
  // Up mirrors this.
  const Step steps[] = {{VK_NEXT, 4, 0}, {VK_NEXT, 8, 4}, {VK_PRIOR, 4, 4}, {VK_PRIOR, 0, 0}};
  for (const Step& s : steps) {
    Press(s.key);
    EXPECT_EQ(Focused(), s.focused);
    EXPECT_EQ(Tree->TopIndex(), s.top);
  }
  Tree->SetFocusedRowIndex(2);
  Press(VK_PRIOR);
  EXPECT_EQ(Focused(), 0);
}

TEST_F(TreeKeys, CtrlMovesKeepTheSelectionAndEachChangeFiresOnce) {
  Column();
  Roots(6);
  Options(tloMultiSelect);
  Show();
  Tree->Items(0)->SetSelected(true);
  Tree->Items(1)->SetSelected(true);
  Tree->SetFocusedRowIndex(1);
  Integer changes = 0;
  // Attached after the two nodes are selected, so the count starts at 0.
  Tree->OnSelectedCountChange = [&](TObject*) { ++changes; };
  struct Step { BYTE key; std::vector<BYTE> mods; Integer focused; std::vector<Integer> selected; Integer changes; };
  // Ctrl+Down moves the focus alone. A plain Down replaces two selected nodes with one and still
  // fires once. Shift then extends from row 3, the anchor.
  const Step steps[] = {
      {VK_DOWN, {VK_CONTROL}, 2, {0, 1}, 0},
      {VK_DOWN, {}, 3, {3}, 1},
      {VK_DOWN, {VK_SHIFT}, 4, {3, 4}, 2},
      {VK_DOWN, {VK_SHIFT}, 5, {3, 4, 5}, 3},
      {VK_UP, {VK_SHIFT}, 4, {3, 4}, 4},  // back toward the anchor
  };
  for (const Step& s : steps) {
    // These modifiers come from a vector, which Press does not accept, so they are held around it
    // by hand.
    for (BYTE m : s.mods) SimulateKey(m, true);
    Press(s.key);
    for (BYTE m : s.mods) SimulateKey(m, false);
    Application->ProcessMessages();
    EXPECT_EQ(Focused(), s.focused);
    EXPECT_EQ(Selected(), s.selected);
    EXPECT_EQ(changes, s.changes);
  }
}

TEST_F(TreeKeys, TabSkipsColumnsThatAreNoTabStops) {
  Column();
  Column()->SetTabStop(false);
  Column();
  Roots(3);
  Options(tloTabs, tloRowSelect | tloTabThrough);
  Show();
  Tree->SetFocusedColumn(0);
  Press(VK_TAB);
  EXPECT_EQ(Tree->FocusedColumn(), 2);
  // Without tloTabThrough, Tab stops at the last column and does not go on to the next row.
  Press(VK_TAB);
  EXPECT_EQ(Tree->FocusedColumn(), 2);
  EXPECT_EQ(Focused(), 0);
  Press(VK_TAB, {VK_SHIFT});
  EXPECT_EQ(Tree->FocusedColumn(), 0);
  Options(tloTabThrough);
  Tree->SetFocusedColumn(2);
  // With tloTabThrough, Tab in the last column continues at the first column of the next row.
  Press(VK_TAB);
  EXPECT_EQ(Focused(), 1);
  EXPECT_EQ(Tree->FocusedColumn(), 0);
}

TEST_F(TreeKeys, RowSelectLeftAndRightWalkTheTree) {
  Column();
  TdxTreeListNode* r = Tree->Add();
  TdxTreeListNode* a = r->AddChild();
  r->AddChild();
  Tree->Add();
  Show();
  r->SetFocused(true);
  // Right opens a collapsed node first and enters it only when pressed again. Left is the reverse:
  // from the child to its parent, then closing the parent.
  Press(VK_RIGHT);
  EXPECT_TRUE(r->Expanded());
  Press(VK_RIGHT);
  EXPECT_EQ(Tree->FocusedNode(), a);
  Press(VK_LEFT);
  EXPECT_EQ(Tree->FocusedNode(), r);
  Press(VK_LEFT);
  EXPECT_FALSE(r->Expanded());
}

TEST_F(TreeKeys, IncrementalSearchKeepsTheLongestMatchingPrefix) {
  Column();
  Roots({"Alpha", "Beta", "Abba", "Delta"});
  OptionsEx(tlxAutoSearch);
  Show();
  Tree->SetFocusedRowIndex(0);
  Type("a");
  EXPECT_EQ(Focused(), 0);
  EXPECT_TRUE(Tree->IsSearching());
  Type("b");
  EXPECT_EQ(Focused(), 2);
  // No text begins with "abz", so the z is discarded and the search stays at "ab" on Abba.
  Type("z");
  EXPECT_EQ(Tree->SearchText(), "ab");
  EXPECT_EQ(Focused(), 2);
  // No other row begins with "ab", so searching on leaves the focus where it is and the search
  // active.
  Press(VK_RETURN, {VK_SHIFT});
  EXPECT_EQ(Focused(), 2);
  EXPECT_TRUE(Tree->IsSearching());
  // A movement key ends the search and still does its own work.
  Press(VK_DOWN);
  EXPECT_EQ(Focused(), 3);
  EXPECT_FALSE(Tree->IsSearching());
  // A new search starts with an empty prefix. From Delta, the last row, it has to wrap around to
  // reach Beta.
  Type("b");
  EXPECT_EQ(Tree->SearchText(), "b");
  EXPECT_EQ(Focused(), 1);
  Press(VK_ESCAPE);
  EXPECT_FALSE(Tree->IsSearching());
}

TEST_F(TreeKeys, SearchFromANodeOutsideTheDisplayOrderEnds) {
  Column();
  Roots({"Alpha", "Beta"});
  TdxTreeListNode* child = Tree->Items(1)->AddChild();
  child->SetStrings(0, "Child");
  // This limits the search to the nodes on display, where the focused child has no place. The walk
  // starts from it all the same and must come to an end.
  Tree->SetAutoExpandOnSearch(false);
  OptionsEx(tlxAutoSearch);
  Show();
  // Focused through the API while its parent stays collapsed.
  Tree->Updating([&] { child->SetFocused(true); });
  // The case is only reached while the parent is collapsed, so this is checked before searching.
  ASSERT_FALSE(Tree->Items(1)->Expanded());
  ASSERT_EQ(Tree->FocusedNode(), child);
  for (Integer mode : {0, 1, 2}) {
    TdxTreeListNode* found = nullptr;
    EXPECT_FALSE(Tree->FindNodeByText(0, "q", found, mode)) << mode;
  }
  Type("q");
  EXPECT_EQ(Tree->FocusedNode(), child);
}

TEST_F(TreeKeys, CopyKeysPutTheRowsOnTheClipboard) {
  Column("A");
  Column("B");
  Roots({"1", "3"});
  Tree->Items(0)->SetStrings(1, "2");
  Tree->Items(1)->SetStrings(1, "4");
  Show();
  Tree->SetFocusedRowIndex(1);
  Clipboard()->SetAsText("");
  Press('C', {VK_CONTROL});
  EXPECT_EQ(Clipboard()->AsText(), "A\tB\t\r\r\n3\t4\t\r\n");
  // Emptied in between, so that the second key cannot pass on the text left by the first.
  Clipboard()->SetAsText("");
  Press(VK_INSERT, {VK_CONTROL});
  EXPECT_EQ(Clipboard()->AsText(), "A\tB\t\r\r\n3\t4\t\r\n");
  Options(tloMultiSelect);
  // Selected in reverse, yet the rows are copied in tree order.
  Tree->Items(1)->SetSelected(true);
  Tree->Items(0)->SetSelected(true);
  Press('C', {VK_CONTROL});
  EXPECT_EQ(Clipboard()->AsText(), "A\tB\t\r\r\n1\t2\t\r\n3\t4\t\r\n");
}

TEST_F(TreeKeys, TypingOpensTheEditorAndDownPostsItFirst) {
  Column();
  Column();
  Roots({"zero", "one"});
  Options(tloEditing, tloRowSelect);
  OptionsEx(tlxEnterShowEditor);
  std::vector<TdxTreeListNode*> edited;
  Tree->OnEdited = [&](TObject*, TdxTreeListNode* n) { edited.push_back(n); };
  Show();
  Tree->SetFocusedRowIndex(0);
  Type("x");
  ASSERT_EQ(Tree->State(), tlsEditing);
  auto* edit = dynamic_cast<TdxInplaceTextEdit*>(Tree->InplaceEditor());
  ASSERT_NE(edit, nullptr);
  // The typed character replaces the cell's text instead of being added to it; the log below shows
  // that "zero" was loaded first.
  EXPECT_EQ(edit->GetText(), "x");
  // Down leaves the editor: the text is posted to the first node, and the focus moves on.
  Press(VK_DOWN);
  EXPECT_EQ(edited, std::vector<TdxTreeListNode*>{Tree->Items(0)});
  EXPECT_EQ(Focused(), 1);
  EXPECT_EQ(Tree->Items(0)->Strings(0), "x");
  // Enter opens the editor on the focused cell, loaded after the post.
  Press(VK_RETURN);
  EXPECT_EQ(Tree->State(), tlsEditing);
  EXPECT_EQ(Tree->Log, (std::vector<std::string>{"load 0 zero", "post 0 0 x", "load 1 one"}));
  Press(VK_ESCAPE);
  EXPECT_EQ(Tree->State(), tlsNormal);
  EXPECT_EQ(edited.size(), 2u);  // the unchanged text goes back too

  // Without this option F2 still opens the editor, but typing a character no longer does.
  Tree->SetOptionsEx(Tree->OptionsEx() & ~tlxEnterShowEditor);
  Press(VK_F2);
  EXPECT_EQ(Tree->State(), tlsEditing);
  Press(VK_ESCAPE);
  Type("y");
  EXPECT_EQ(Tree->State(), tlsNormal);
}

TEST_F(TreeKeys, RefusedOrReadOnlyCellsOpenNoEditor) {
  Column();
  TdxTreeListColumn* locked = Column();
  Roots(2);
  Options(tloEditing, tloRowSelect);
  Show();
  bool allow = false;
  // The handler may veto each attempt to edit, and allow is captured by reference so that the test
  // can change the answer later.
  Tree->OnEditing = [&](TObject*, TdxTreeListNode*, bool& a) { a = allow; };
  Press(VK_F2);
  EXPECT_EQ(Tree->State(), tlsNormal);
  // Editing is permitted from here on, so the next refusal can only come from the read-only
  // column.
  allow = true;
  locked->SetReadOnly(true);
  Tree->SetFocusedColumn(1);
  Press(VK_F2);
  EXPECT_EQ(Tree->State(), tlsNormal);
  Tree->SetFocusedColumn(0);
  Press(VK_F2);
  EXPECT_EQ(Tree->State(), tlsEditing);
}

TEST_F(TreeKeys, MaskColumnsEditThroughTheirMaskOrTheContainers) {
  auto* masked = static_cast<TdxTreeListMaskColumn*>(Tree->CreateColumn(TdxTreeListMaskColumn::StaticClass(), Form));
  masked->SetEditMask("00-00;1;_");
  auto* plain = static_cast<TdxTreeListMaskColumn*>(Tree->CreateColumn(TdxTreeListMaskColumn::StaticClass(), Form));
  Tree->Mask = "000;1;_";
  Roots({""});
  Options(tloEditing, tloRowSelect);
  Show();
  Press(VK_F2);
  auto* edit = dynamic_cast<TdxInplaceTreeListMaskEdit*>(Tree->InplaceEditor());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->EditMask(), "00-00;1;_");
  // The qualified call reads the plain text of the edit, where blanks show as underscores and the
  // dash is already in place.
  EXPECT_EQ(edit->TdxInplaceTextEdit::GetText(), "__-__");
  Press(VK_ESCAPE);
  Tree->SetFocusedColumn(1);
  Press(VK_F2);
  // Both columns share one editor, which takes on the mask of the cell it opens on. This column
  // has none of its own and uses the tree's.
  EXPECT_EQ(Tree->InplaceEditor(), edit);
  EXPECT_EQ(edit->EditMask(), "000;1;_");
  Press(VK_ESCAPE);

  TdxTreeListColumn* other = Column("other");
  // A source that is not a mask column has no mask to give, so the target keeps its own; between
  // two mask columns the mask is copied.
  masked->Assign(other);
  EXPECT_EQ(masked->EditMask(), "00-00;1;_");
  plain->Assign(masked);
  EXPECT_EQ(plain->EditMask(), "00-00;1;_");
  masked->RestoreDefaults();
  EXPECT_EQ(masked->EditMask(), "");
  // The class must be found by its name.
  EXPECT_NE(GetClass("TdxTreeListMaskColumn"), nullptr);
}

TEST_F(TreeKeys, EditorCoversTheFocusedCell) {
  // Grid lines leave the editor without a border, so its bounds can be compared with the cell
  // directly.
  Tree->SetShowGrid(true);
  Column("Name");
  Column("Size");
  Roots({"alpha", "beta", "gamma"});
  for (Integer i = 0; i < 3; i++) Tree->Items(i)->SetStrings(1, std::to_string((i + 1) * 1024));
  Options(tloEditing, tloRowSelect);
  Show();
  Tree->SetFocusedRowIndex(1);
  Tree->SetFocusedColumn(1);
  Press(VK_F2);
  ASSERT_EQ(Tree->State(), tlsEditing);
  auto* edit = dynamic_cast<TdxInplaceTextEdit*>(Tree->InplaceEditor());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->BoundsRect(), Tree->GetEditRect(Tree->Items(1), 1));
  // Row 1 holds 2 * 1024, and F2 opens the editor with the whole text selected.
  EXPECT_EQ(edit->GetSelText(), "2048");
  Application->ProcessMessages();
  // The picture is saved only when the environment names a folder for it.
  if (const char* dir = std::getenv("VELTRANE_PNG_DIR"))
    SaveWindowToPng(Form->Handle(), (String(dir) + "/treelist-editor-over-cell.png").c_str());
}

TEST_F(TreeKeys, UpFromTheFirstNodeFocusesTheNewItemRowAndDownLeavesIt) {
  Column();
  Roots(3);
  Tree->SetShowNewItemRow(true);
  Show();
  Tree->SetFocusedRowIndex(0);
  // The new item row comes before the first node in key movement, so Up reaches it from row 0 and
  // Down returns to that same node.
  Press(VK_UP);
  EXPECT_TRUE(Tree->IsNewItemRowFocused());
  Press(VK_DOWN);
  EXPECT_FALSE(Tree->IsNewItemRowFocused());
  EXPECT_EQ(Tree->FocusedNode(), Tree->Items(0));
}

TEST_F(TreeKeys, EscCancelsSizingAndOtherKeysWaitForIt) {
  Column();
  Roots(3);
  Show();
  Tree->SetFocusedRowIndex(0);
  // The state is set directly, standing for a column being dragged. While it lasts, Down is
  // swallowed and Escape is the way out.
  Tree->SetState(tlsColumnSizing);
  Press(VK_DOWN);
  EXPECT_EQ(Focused(), 0);
  EXPECT_EQ(Tree->State(), tlsColumnSizing);
  Press(VK_ESCAPE);
  EXPECT_EQ(Tree->State(), tlsNormal);
}

TEST_F(TreeKeys, StarPlusAndMinusExpandAndCollapse) {
  Column();
  TdxTreeListNode* r = Tree->Add();
  TdxTreeListNode* a = r->AddChild();
  a->AddChild();
  Show();
  r->SetFocused(true);
  // The star opens the whole branch, so the child a is expanded along with r.
  Type("*");
  EXPECT_TRUE(r->Expanded());
  EXPECT_TRUE(a->Expanded());
  Type("-");
  EXPECT_FALSE(r->Expanded());
  Type("+");
  EXPECT_TRUE(r->Expanded());
}

TEST_F(TreeKeys, FindNodeByTextWalksAllNodesOrTheDisplayOrderAndWrapsOnce) {
  Column();
  TdxTreeListNode* r0 = Tree->Add();
  TdxTreeListNode* a = r0->AddChild();
  TdxTreeListNode* r1 = Tree->Add();
  TdxTreeListNode* b = r1->AddChild();
  r0->SetStrings(0, "ab");
  a->SetStrings(0, "ac");
  r1->SetStrings(0, "AD");
  b->SetStrings(0, "ab");
  Show();
  // All modes start from r1. With all nodes searched, mode 2 begins behind it and finds b for
  // "ab", while mode 1 finds r0. Mode 0 tries r1 itself, and "ad" matches "AD" regardless of case.
  // Mode 2 finds nothing for "ad", since only r1 has it.
  r1->SetFocused(true);
  struct Case { bool all; Integer mode; const char* text; TdxTreeListNode* found; };
  const Case cases[] = {
      {true, 2, "ab", b},         {true, 1, "ab", r0},  {false, 2, "ab", r0},
      {false, 1, "ac", nullptr},  {true, 0, "ad", r1},  {true, 2, "ad", nullptr},
      {true, 1, "ac", a},
  };
  for (const Case& c : cases) {
    // When this is off, only the displayed r0 and r1 are searched: "ab" wraps around to r0, and
    // "ac" inside the collapsed r0 is not found.
    Tree->SetAutoExpandOnSearch(c.all);
    TdxTreeListNode* found = nullptr;
    EXPECT_EQ(Tree->FindNodeByText(0, c.text, found, c.mode), c.found != nullptr) << c.text << " " << c.mode;
    if (c.found) {
      EXPECT_EQ(found, c.found) << c.text << " " << c.mode;
    }
  }
  // Found inside a collapsed parent, the node is focused and shown.
  Tree->SetAutoExpandOnSearch(true);
  OptionsEx(tlxAutoSearch);
  Type("ac");
  EXPECT_EQ(Tree->FocusedNode(), a);
  EXPECT_TRUE(r0->Expanded());
}
