/*
 * Follows the life of an in-place editor in the tree: opening it over a cell, posting its text,
 * hiding it and giving the focus back. TEditTree fixes the cell positions and notes each posted
 * text, so a test can tell posting from mere hiding. StartEditing opens the editor on the focused
 * cell, and a test then moves the focus, starts an update or closes the editor. Further tests
 * cover Tab navigation and the window styles behind the border.
 */
#include "treelist/tests/TreeListTestKit.h"

#include <gtest/gtest.h>

#include "platform/Forms.h"
#include "platform/tests/ControlsTestKit.h"

#include <string>
#include <vector>

namespace {

// A tree whose cells sit at fixed places and that records the posted texts.
class TEditTree : public TdxTreeList {
public:
  explicit TEditTree(TComponent* owner) : TdxTreeList(owner) {}
  // Cells are 100 wide and 18 high whatever the real layout is, so column 1 of the second visible
  // row lies at {100, 18, 200, 36}.
  TRect GetEditRect(TdxTreeListNode* node, Integer column) override {
    Integer row = GetVisibleIndex(node);
    return TRect{column * 100, row * 18, column * 100 + 100, row * 18 + 18};
  }
  void AssignEditValue(TdxTreeListNode* node, Integer column, const String& text) override {
    // The text is noted and stored in the node before the base class runs, so it is already in
    // place for whatever the base class does next.
    Posted.push_back(text);
    node->SetStrings(column, text);
    TdxTreeList::AssignEditValue(node, column, text);
  }
  std::vector<String> Posted;
};

class TreeEditing : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Form = form(400, 300);
    Tree = new TEditTree(Form);
    Tree->SetParent(Form);
    // A second control that can take the focus away from the tree.
    Other = make<TEditTree>(Form, 0, 200, 50, 50);
    // Row selection is switched off because the tests work on single cells.
    Tree->SetOptions(static_cast<Word>(Tree->Options() & ~tloRowSelect));
    Tree->CreateColumn(TKitColumn::StaticClass(), Form);
    Tree->CreateColumn(TKitColumn::StaticClass(), Form);
    A = Tree->Add();
    B = Tree->Add();
    Form->Show();
    // The focus is set after showing the form, since a window that is not visible cannot take it.
    Tree->SetFocus();
  }
  TKitEdit* StartEditing() {
    // The state is set before the editor is asked for. When none opens, the cast passes the null
    // on, so callers assert the result.
    Tree->SetState(tlsEditing);
    Tree->ShowEditor(true);
    return static_cast<TKitEdit*>(Tree->InplaceEditor());
  }
  TForm* Form;
  TEditTree* Tree;
  TEditTree* Other;
  TdxTreeListNode *A, *B;
};

TEST_F(TreeEditing, ShowingTwiceOnTheSameCellNeitherPostsNorReloads) {
  A->SetStrings(1, "old");
  // This cell lies at {100, 0, 200, 18}; a border of one pixel on each side makes the editor {99,
  // -1, 201, 19}.
  Tree->SetFocusedColumn(1);
  TKitEdit* edit = StartEditing();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->Parent(), Tree);
  EXPECT_TRUE(edit->Shown());
  // Without grid lines the editor has a border, outside the cell.
  EXPECT_EQ(edit->BoundsRect(), (TRect{99, -1, 201, 19}));
  EXPECT_EQ(GetFocus(), edit->Handle());
  EXPECT_EQ(Tree->EditedNode(), A);
  EXPECT_EQ(edit->Loads, 1);
  edit->SetText("typed");
  // The typed text is the witness here: loading again would replace it with "old", and posting
  // would leave an entry in Posted.
  Tree->ShowEditor(false);
  EXPECT_EQ(edit->Loads, 1);
  EXPECT_TRUE(Tree->Posted.empty());
  EXPECT_EQ(edit->Text(), "typed");
}

TEST_F(TreeEditing, MovingTheFocusPostsTheOldCellFirst) {
  TKitEdit* edit = StartEditing();
  ASSERT_NE(edit, nullptr);
  edit->SetText("typed");
  std::vector<TdxTreeListNode*> edited;
  Tree->OnEdited = [&](TObject*, TdxTreeListNode* n) { edited.push_back(n); };
  B->SetFocused(true);
  // The text goes to A, where it was typed, although B is the focused node by now.
  EXPECT_EQ(Tree->Posted, std::vector<String>{"typed"});
  EXPECT_EQ(A->Strings(0), "typed");
  EXPECT_EQ(edited, std::vector<TdxTreeListNode*>{A});
  EXPECT_EQ(Tree->State(), tlsNormal);
  EXPECT_FALSE(edit->Shown());
  EXPECT_EQ(GetFocus(), Tree->Handle());  // the editor had the focus: the tree takes it back
  // The handler refers to a local vector and must be gone before that vector is, because the tree
  // lives on until the fixture is torn down.
  Tree->OnEdited = nullptr;
}

TEST_F(TreeEditing, BeginUpdateHidesTheEditorWithoutPosting) {
  TKitEdit* edit = StartEditing();
  ASSERT_NE(edit, nullptr);
  edit->SetText("typed");
  Tree->BeginUpdate();
  EXPECT_FALSE(edit->Shown());
  EXPECT_EQ(Tree->State(), tlsNormal);
  EXPECT_EQ(Tree->EditedNode(), nullptr);
  Tree->EndUpdate();
  // The typed text is dropped for good; ending the update does not post it late.
  EXPECT_TRUE(Tree->Posted.empty());
}

TEST_F(TreeEditing, LeavingTheTreeHidesTheEditorAndClosingTakesTheFocusBack) {
  TKitEdit* edit = StartEditing();
  ASSERT_NE(edit, nullptr);
  Other->SetFocus();
  EXPECT_EQ(Tree->State(), tlsNormal);
  EXPECT_FALSE(edit->Shown());
  // The editor is already hidden, so this call must neither post again nor pull the focus away
  // from the other control.
  Tree->HideEditor();
  EXPECT_EQ(GetFocus(), Other->Handle());
  EXPECT_EQ(Tree->Posted.size(), 1u);

  StartEditing();
  // Here the editor itself holds the focus when it closes, so the focus returns to the tree and a
  // second text is posted.
  Tree->CloseEditor();
  EXPECT_EQ(GetFocus(), Tree->Handle());
  EXPECT_EQ(Tree->Posted.size(), 2u);
}

TEST_F(TreeEditing, TwoColumnsOfOneEditorClassShareTheEditor) {
  TKitEdit* first = StartEditing();
  Tree->SetFocusedColumn(1);
  TKitEdit* second = StartEditing();
  EXPECT_EQ(first, second);
  // The editor is kept per class and not per column, so the second column adds none.
  EXPECT_EQ(Tree->EditorCount(), 1);
  Tree->SetShowGrid(true);
  Tree->SetFocusedColumn(0);
  StartEditing();
  // With grid lines the editor has no border and fills the cell exactly.
  EXPECT_EQ(second->BoundsRect(), (TRect{0, 0, 100, 18}));
}

}  // namespace

namespace {

TEST_F(TreeEditing, TabsNavigateOnlyWhileCtrlIsUp) {
  EXPECT_FALSE(Tree->IsTabsNavigation());
  Tree->SetOptions(Tree->Options() | tloTabs);
  EXPECT_TRUE(Tree->IsTabsNavigation());
  keybd_event(VK_CONTROL, 0, 0, 0);
  // The key state seen by the program changes only as the input messages are processed, so the
  // queue is emptied before each check.
  Application->ProcessMessages();
  EXPECT_FALSE(Tree->IsTabsNavigation());
  // Releasing the key also keeps Ctrl from staying down for later tests.
  keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
  Application->ProcessMessages();
  EXPECT_TRUE(Tree->IsTabsNavigation());
}

}  // namespace

namespace {

TEST_F(TreeEditing, BorderFollowsBorderStyleAndLookAndFeel) {
  struct Case {
    TBorderStyle Border;
    TdxLookAndFeel Look;
    bool ClientEdge;
    bool FramedBorder;
  };
  const Case cases[] = {
      {bsSingle, lfStandard, true, false},
      {bsNone, lfStandard, false, false},
      {bsSingle, lfFlat, false, false},
      {bsNone, lfFlat, false, false},
  };
  for (const Case& c : cases) {
    Tree->SetBorderStyle(c.Border);
    Tree->SetLookAndFeel(c.Look);
    // The handle is fetched anew in each round, because changing the border or the look may
    // recreate the window.
    HWND h = Tree->Handle();
    // The sunken edge needs both a single border and the standard look. The flat look sets neither
    // border style, even with bsSingle.
    EXPECT_EQ((GetWindowLong(h, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0, c.ClientEdge) << c.Border << c.Look;
    EXPECT_EQ((GetWindowLong(h, GWL_STYLE) & WS_BORDER) != 0, c.FramedBorder) << c.Border << c.Look;
    EXPECT_NE(GetWindowLong(h, GWL_STYLE) & WS_CLIPCHILDREN, 0);
  }
  Tree->SetLookAndFeel(lfStandard);
  Tree->SetBorderStyle(bsSingle);
  Tree->SetCtl3D(false);
  // The window is created anew so that its style reflects Ctl3D: without the 3D look a single
  // border becomes WS_BORDER.
  Tree->RecreateWnd();
  EXPECT_NE(GetWindowLong(Tree->Handle(), GWL_STYLE) & WS_BORDER, 0);
}

}  // namespace
