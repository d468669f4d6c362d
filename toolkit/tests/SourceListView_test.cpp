/*
 * Checks the owner-drawn list view and the list that shows one level of a tree-like source. The
 * source-bound tests fill a scripted source, let the list read a level from it, and then compare
 * captions with what the list shows and the source's call log with what the list asked for.
 * Changes go both ways: keys and item methods turn into calls on the source, and notifications
 * from the source change the items. Notifications may be sent directly or posted, and posted ones
 * take effect only once messages are processed.
 */
#include "toolkit/DcTree.h"

#include <gtest/gtest.h>

#include "platform/Dialogs.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "toolkit/tests/SourceViewKit.h"

using namespace cctest;
using namespace srckit;

namespace {

// An owner-drawn list of its own, for what the base does alone.
class TDrawList : public TCustomDrawListView {
  DECLARE_CLASS(TDrawList, TCustomDrawListView)
  using TCustomDrawListView::TCustomDrawListView;
};

// Records the item given with each event, null included, so tests can check both how often and
// with what the event fired.
struct SelectionLog {
  std::vector<TListItem*> items;
  void Changed(TObject*, TListItem* item) { items.push_back(item); }
};

class ListViewsTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    RegisterDcTreeClasses();
    SetMessageBoxHook(nullptr);
  }
  // Hooks set by tests capture local variables by reference, which are gone by now, so the hook
  // has to be removed before the controls are torn down. The manual clock is also switched off for
  // the next test.
  void TearDown() override {
    SetMessageBoxHook(nullptr);
    SetManualClock(false);
    ControlsTest::TearDown();
  }
  // Top items A (1, "A|x|y"), B (2), C (3); A holds A1 (11).
  void build(TListViewOptions options = DefaultListViewOptions) {
    f = form(300, 240);
    src = new TScriptSource(f);
    src->add(1, 0, "A|x|y");
    src->add(2, 0, "B");
    src->add(3, 0, "C");
    src->add(11, 1, "A1");
    lv = make<TDCListView>(f, 10, 10, 260, 200);
    lv->SetViewStyle(vsReport);
    // One column for the caption and two for the sub-items of "A|x|y".
    for (int i = 0; i < 3; i++) lv->Columns()->Add()->SetWidth(60);
    lv->SetOptions(options);
    lv->SetSource(src);
    f->Show();
    // Lets messages queued by showing the form run before a test looks at the items.
    Application->ProcessMessages();
  }
  std::vector<String> captions() {
    std::vector<String> r;
    for (Integer i = 0; i < lv->Items()->Count(); i++) r.push_back(lv->Items()->Item(i)->Caption());
    return r;
  }
  // The list needs the focus to receive the key. The queue is run afterwards, so whatever the key
  // posts is done when this returns.
  void key(BYTE vk) {
    lv->SetFocus();
    SimulateKey(vk, true);
    SimulateKey(vk, false);
    Application->ProcessMessages();
  }
  TForm* f = nullptr;
  TScriptSource* src = nullptr;
  TDCListView* lv = nullptr;
};

}  // namespace

IMPLEMENT_CLASS(TDrawList, p) {}

// ---- the owner-drawn list ----

TEST_F(ListViewsTest, RegionalSetsAndClearsOnlyItsOwnStyle) {
  TForm* form1 = form();
  auto* l = make<TDrawList>(form1, 0, 0, 200, 150);
  form1->Show();
  // Two unrelated styles that have to survive switching Regional on and off; overwriting the whole
  // style word would lose them.
  const DWORD others = LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES;
  l->SetExtendedStyle(others, others);
  l->SetRegional(true);
  EXPECT_TRUE(l->Regional());
  EXPECT_EQ(l->ExtendedStyle() & (others | LVS_EX_REGIONAL), others | LVS_EX_REGIONAL);
  l->SetRegional(false);
  EXPECT_FALSE(l->Regional());
  EXPECT_EQ(l->ExtendedStyle() & (others | LVS_EX_REGIONAL), others);
}

TEST_F(ListViewsTest, ABurstOfSelectionChangesIsToldOnceAfterItsLast) {
  // Time is driven by the test, so the delay can be checked to the millisecond.
  SetManualClock(true);
  TForm* form1 = form(300, 240, 30, 30);
  auto* l = make<TDrawList>(form1, 10, 10, 260, 200);
  l->SetViewStyle(vsReport);
  l->Columns()->Add()->SetWidth(200);
  l->SetMultiSelect(true);
  for (int i = 0; i < 6; i++) l->Items()->Add()->SetCaption("item " + IntToStr(i));
  SelectionLog log;
  l->OnSelectionChanged = TLVSelectionChangedEvent(&log, &SelectionLog::Changed);
  form1->Show();
  auto centre = [&](int i) {
    TRect r = l->Items()->Item(i)->DisplayRect(drLabel);
    return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  };
  TPoint first = centre(0);
  // This click sets the anchor for the Shift click below. Its own event is let through by the 150
  // ms and then thrown away.
  click(l, first.X, first.Y);
  RunMessagesFor(150);
  log.items.clear();

  TPoint last = centre(5);
  SimulateKey(VK_SHIFT, true);
  click(l, last.X, last.Y);
  SimulateKey(VK_SHIFT, false);
  EXPECT_EQ(l->SelCount(), 6);
  // The delay is 100 ms after the last change: nothing after 99, one event at 100, and no repeat
  // in the 300 that follow.
  RunMessagesFor(99);
  EXPECT_TRUE(log.items.empty());
  RunMessagesFor(1);
  ASSERT_EQ(log.items.size(), 1u);
  RunMessagesFor(300);
  EXPECT_EQ(log.items.size(), 1u);
  // an item going takes its pending change with it
  l->Items()->Item(2)->SetSelected(false);
  // The deletion comes before the delay has run out, so the event for the deselected item is still
  // pending.
  l->Items()->Delete(2);
  RunMessagesFor(150);
  ASSERT_EQ(log.items.size(), 2u);
  // The event still arrives, but with null, not with a pointer to the deleted item.
  EXPECT_EQ(log.items[1], nullptr);
}

TEST_F(ListViewsTest, TheFirstTwoStateImagesBecomeTheSystemsFlatCheckBoxes) {
  TForm* form1 = form();
  TImageList* states = colourImages(form1, {clRed, clLime, clBlue});
  auto* l = make<TDrawList>(form1, 0, 0, 200, 150);
  l->SetViewStyle(vsSmallIcon);
  // Assigning the images changes the image list itself, which is why the loop below can draw
  // straight from it and find the check boxes.
  l->SetStateImages(states);
  const char* names[] = {"Unchecked", "Checked", "Blue"};
  for (int i = 0; i < 3; i++) {
    TListItem* it = l->Items()->Add();
    it->SetCaption(names[i]);
    it->SetStateIndex(i);
  }
  form1->Show();
  savePng(form1, "drawlist-checks.png");
  for (int i = 0; i < 3; i++) {
    TBitmap drawn;
    drawn.SetWidth(16);
    drawn.SetHeight(16);
    // Both bitmaps start out white, so that parts an image leaves transparent compare equal.
    drawn.Canvas()->Brush()->SetColor(clWhite);
    drawn.Canvas()->FillRect(TRect{0, 0, 16, 16});
    states->Draw(drawn.Canvas(), 0, 0, i);
    TBitmap want;
    want.SetWidth(16);
    want.SetHeight(16);
    want.Canvas()->Brush()->SetColor(clWhite);
    want.Canvas()->FillRect(TRect{0, 0, 16, 16});
    TRect box{2, 2, 14, 14};
    // The first image is an empty box and the second a ticked one. The third must keep its own
    // picture, a blue square with a black outline.
    if (i < 2) DrawFrameControl(want.Canvas()->Handle(), &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (i ? DFCS_CHECKED : 0));
    else {
      want.Canvas()->Brush()->SetColor(clBlue);
      want.Canvas()->Pen()->SetColor(clBlack);
      want.Canvas()->Rectangle(2, 2, 14, 14);
    }
    // Samples one point outside the 12-pixel box, its two opposite corners and three points within
    // it. The last corner is 13,13 because the right and bottom edges of the rectangle are
    // exclusive.
    for (TPoint p : {TPoint{1, 1}, TPoint{2, 2}, TPoint{7, 7}, TPoint{8, 8}, TPoint{5, 9}, TPoint{13, 13}})
      EXPECT_EQ(drawn.Canvas()->Pixels(p.X, p.Y), want.Canvas()->Pixels(p.X, p.Y)) << i << " at " << p.X << "," << p.Y;
  }
}

TEST_F(ListViewsTest, TheFacadeCopiesItemsWhole) {
  TForm* form1 = form();
  auto* a = make<TDrawList>(form1, 0, 0, 200, 150);
  auto* b = make<TDrawList>(form1, 0, 0, 200, 150);
  a->SetCheckboxes(true);
  b->SetCheckboxes(true);
  TListItem* it = a->DrawItems()->Add();
  it->SetCaption("one");
  it->SubItems()->Add("sub");
  it->SetImageIndex(3);
  it->SetOverlayIndex(1);
  it->SetIndent(2);
  it->SetChecked(true);
  // Inserting at 0 moves "one" to index 1, so the copy has to keep the order as well as the
  // contents.
  a->DrawItems()->Insert(0)->SetCaption("zero");
  // A list has no child items, so asking for one gives null and adds nothing.
  EXPECT_EQ(a->DrawItems()->AddItem(0, "no", naAddChild), nullptr);
  b->DrawItems()->Assign(a->DrawItems());
  ASSERT_EQ(b->DrawItems()->Count(), 2);
  TListItem* copy = b->DrawItems()->Item(1);
  EXPECT_EQ(b->DrawItems()->Item(0)->Caption(), "zero");
  EXPECT_EQ(copy->Caption(), "one");
  // Text ends every line with a line break, the last one too.
  EXPECT_EQ(copy->SubItems()->Text(), "sub\r\n");
  EXPECT_EQ(copy->ImageIndex(), 3);
  EXPECT_EQ(copy->OverlayIndex(), 1);
  EXPECT_EQ(copy->Indent(), 2);
  EXPECT_TRUE(copy->Checked());
}

// ---- the source-bound list ----

TEST_F(ListViewsTest, ALevelShowsCaptionsWithTheRestAsSubItems) {
  build();
  EXPECT_EQ(captions(), (std::vector<String>{"A", "B", "C"}));
  TListItem* a = lv->Items()->Item(0);
  // The text is cut at each "|": the first part is the caption and the others become sub-items.
  // "B" has no "|" and so gets none.
  ASSERT_EQ(a->SubItems()->Count(), 2);
  EXPECT_EQ(a->SubItems()->Strings(0), "x");
  EXPECT_EQ(a->SubItems()->Strings(1), "y");
  EXPECT_EQ(lv->Items()->Item(1)->SubItems()->Count(), 0);
  EXPECT_EQ(lv->Selected(), a);  // nothing was selected: the first item
  EXPECT_EQ(TDCListItems::KeyOf(a), 1);

  // The level is named by the key of its parent item: 1 shows the children of A, and 0 is the top.
  lv->ShowLevel(src, 1);
  EXPECT_EQ(captions(), (std::vector<String>{"A1"}));
  lv->ShowParentLevel();
  EXPECT_EQ(lv->FolderKey(), 0);
  EXPECT_EQ(captions(), (std::vector<String>{"A", "B", "C"}));

  // a rename reaches the caption and the sub-items
  src->RenameNode(2, "Bee|z");
  EXPECT_EQ(lv->Items()->Item(1)->Caption(), "Bee");
  EXPECT_EQ(lv->Items()->Item(1)->SubItems()->Strings(0), "z");
}

TEST_F(ListViewsTest, WithFolderKeyMinusOneTheListIsEmptyAndItsItemsArePlain) {
  build();
  lv->ShowLevel(src, -1);
  EXPECT_EQ(lv->Items()->Count(), 0);
  // Emptied here so that the check below proves that no call was made while plain items were added
  // and removed.
  src->calls.clear();
  TListItem* added = lv->DCItems()->Add();
  ASSERT_NE(added, nullptr);
  added->SetCaption("mine");
  lv->DCItems()->Insert(0)->SetCaption("first");
  EXPECT_EQ(captions(), (std::vector<String>{"first", "mine"}));
  lv->DCItems()->Delete(0);
  EXPECT_EQ(captions(), (std::vector<String>{"mine"}));
  lv->DCItems()->Clear();
  EXPECT_EQ(lv->Items()->Count(), 0);
  EXPECT_TRUE(src->calls.empty());

  // at a level the source does the work and nil comes back
  lv->ShowRootLevel();
  src->calls.clear();
  // Null means the item isn't there yet; the source is asked to insert it.
  EXPECT_EQ(lv->DCItems()->Add(), nullptr);
  EXPECT_EQ(lv->DCItems()->AddItem(1, "x", naInsert), nullptr);
  // Each entry holds a key, the text and the add mode. The first names the level (0) with an empty
  // text, hence the two blanks; the second names B, the item at index 1, and 4 is naInsert.
  EXPECT_EQ(src->calls, (std::vector<String>{"Insert 0  0", "Insert 2 x 4"}));
}

TEST_F(ListViewsTest, InsertsAreTrackedOnlyOnTheirOwnLevel) {
  build();
  src->add(12, 1, "A2");
  // Item 12 belongs under A while the top level is showing, so the list must not change.
  src->announce(12, 1, naAddChild, false);
  EXPECT_EQ(captions(), (std::vector<String>{"A", "B", "C"}));
  src->add(4, 0, "D");
  src->announce(4, 0, naAdd, false);
  EXPECT_EQ(captions(), (std::vector<String>{"A", "B", "C", "D"}));
  // A newly inserted item also becomes the selected one.
  EXPECT_EQ(TDCListItems::KeyOf(lv->Selected()), 4);
  src->add(5, 0, "Before B");
  // Here the key 2 names the item to insert before. The notification is posted, so the item
  // appears only after the queue has run.
  src->announce(5, 2, naInsert, true);
  Application->ProcessMessages();
  EXPECT_EQ(captions(), (std::vector<String>{"A", "Before B", "B", "C", "D"}));
  // a child of the level shown
  lv->ShowLevel(src, 1);
  // A2 was ignored when announced but is in the source, so showing level 1 has already read it.
  // Only A3 arrives through the notification.
  src->add(13, 1, "A3");
  src->announce(13, 1, naAddChild, false);
  EXPECT_EQ(captions(), (std::vector<String>{"A1", "A2", "A3"}));
}

TEST_F(ListViewsTest, KeysInsertBeforeTheSelectionAndDeleteAfterAsking) {
  build();
  lv->Items()->Item(1)->SetSelected(true);
  lv->Items()->Item(1)->SetFocused(true);
  src->calls.clear();
  key(VK_INSERT);
  EXPECT_EQ(src->calls, (std::vector<String>{"Insert 2  4"}));

  std::vector<String> asked;
  // The hook captures this by reference, so changing it later changes the reply without a new
  // hook.
  TModalResult answer = mrNo;
  SetMessageBoxHook([&](TMessageBoxRequest& r) {
    asked.push_back(r.Text);
    return answer;
  });
  src->calls.clear();
  key(VK_DELETE);
  EXPECT_EQ(asked, (std::vector<String>{"Delete Item(s)?"}));
  EXPECT_EQ(captions(), (std::vector<String>{"A", "B", "C"}));
  // A search limited to position 0 tests for a prefix: other calls are fine, but none may begin
  // with "Delete".
  for (const String& c : src->calls) EXPECT_NE(c.rfind("Delete", 0), 0u) << c;

  // the last of three goes: the new last item is selected
  answer = mrYes;
  // B is still selected from the first part, and without this it could be deleted along with C.
  lv->ClearSelection();
  lv->Items()->Item(2)->SetSelected(true);
  lv->Items()->Item(2)->SetFocused(true);
  key(VK_DELETE);
  EXPECT_EQ(src->count("Delete 3"), 1);
  EXPECT_EQ(captions(), (std::vector<String>{"A", "B"}));
  // C stood at index 2, which no longer exists, so the selection moves to B at index 1.
  EXPECT_EQ(lv->Selected(), lv->Items()->Item(1));
  EXPECT_EQ(lv->SelCount(), 1);

  // a source that refuses leaves the keys to the platform
  src->allowed[tpInsertSibling] = false;
  src->calls.clear();
  key(VK_INSERT);
  EXPECT_EQ(src->count("Insert 2  4"), 0);
}

TEST_F(ListViewsTest, EnterRunsTheItemAndEditingRenamesIt) {
  build();
  lv->Items()->Item(1)->SetSelected(true);
  lv->Items()->Item(1)->SetFocused(true);
  src->calls.clear();
  key(VK_RETURN);
  EXPECT_EQ(src->calls, (std::vector<String>{"Execute 2"}));
  key(VK_F2);
  ASSERT_TRUE(lv->IsEditing());
  // The platform creates this edit box only while a label is being edited, so it is valid only
  // after the check above.
  HWND edit = HWND(SendMessage(lv->Handle(), LVM_GETEDITCONTROL, 0, 0));
  SetWindowText(edit, "Bravo");
  // Enter now goes to the edit box and commits the text, which reaches the source as a rename.
  SimulateKey(VK_RETURN, true);
  SimulateKey(VK_RETURN, false);
  Application->ProcessMessages();
  EXPECT_EQ(src->count("Rename 2 Bravo"), 1);
  EXPECT_EQ(lv->Items()->Item(1)->Caption(), "Bravo");
  // refused by the source: no editing
  src->allowed[tpEdit] = false;
  key(VK_F2);
  EXPECT_FALSE(lv->IsEditing());
}

TEST_F(ListViewsTest, ADeleteNotificationTakesOneItemOrTheWholeLevel) {
  struct Case {
    NativeInt key;
    Pointer data;
    bool posted;
    std::vector<String> left;
  };
  // With key 0 this marker in Data stands for "children only"; null means the whole level. Either
  // way the list ends up empty.
  const Pointer childrenOnly = reinterpret_cast<Pointer>(1);
  for (const Case& c : {Case{2, nullptr, false, {"A", "C"}}, Case{2, nullptr, true, {"A", "C"}},
                        Case{0, childrenOnly, false, {}}, Case{0, nullptr, false, {}}}) {
    SCOPED_TRACE(Integer(c.key) * 10 + c.posted);
    // Every case gets a new form, source and list, because the one before has already lost items.
    build();
    TNodeRec r;
    r.Key = c.key;
    r.Data = c.data;
    if (c.posted) {
      r.Data = src;  // a posted record carries its source, which is no "children only"
      PostNodeRec(src, r, tnDelete);
    } else {
      // Sent directly, the notification is handled before this returns; the posted one waits for
      // ProcessMessages below.
      NotifySourceViews(src, r, tnDelete);
    }
    Application->ProcessMessages();
    EXPECT_EQ(captions(), c.left);
  }
}

TEST_F(ListViewsTest, FlatScrollBarsFullDragHotTrackStylesAndIconOptionsArePublished) {
  const char* text =
      "object Form1: TForm\n"
      "  object Level: TDCListView\n"
      "    FlatScrollBars = True\n"
      "    FullDrag = True\n"
      "    HotTrack = True\n"
      "    HotTrackStyles = [htUnderlineCold, htUnderlineHot]\n"
      "    IconOptions.Arrangement = iaLeft\n"
      "    IconOptions.WrapText = False\n"
      "    ViewStyle = vsSmallIcon\n"
      "  end\n"
      "end\n";
  // The form is read from its text description, so a property that isn't published could not be
  // set this way.
  TForm* g = described(text);
  auto* level = dynamic_cast<TDCListView*>(g->FindComponent("Level"));
  ASSERT_NE(level, nullptr);
  EXPECT_TRUE(level->FlatScrollBars());
  EXPECT_TRUE(level->FullDrag());
  EXPECT_EQ(level->HotTrackStyles(), (THotTrackStyles{htUnderlineCold, htUnderlineHot}));
  EXPECT_EQ(level->IconOptions()->Arrangement(), iaLeft);
  // The description doesn't mention it, so it keeps its default, and that is why it must also be
  // absent from the text written below.
  EXPECT_FALSE(level->IconOptions()->AutoArrange());
  EXPECT_FALSE(level->IconOptions()->WrapText());
  g->SetBounds(0, 0, 300, 200);
  g->Show();
  // The icon option has to reach the window itself, so the style bits are checked besides the
  // property.
  EXPECT_TRUE(GetWindowLong(level->Handle(), GWL_STYLE) & LVS_ALIGNLEFT);
  EXPECT_TRUE(level->ExtendedStyle() & LVS_EX_UNDERLINECOLD);
  String written = ComponentToString(level);
  // The lines are searched for one by one, so their order in the output doesn't matter.
  for (const char* line : {"FlatScrollBars = True", "FullDrag = True", "HotTrackStyles = [htUnderlineCold, htUnderlineHot]",
                           "IconOptions.Arrangement = iaLeft", "IconOptions.WrapText = False"})
    EXPECT_NE(written.find(line), String::npos) << line << "\n" << written;
  EXPECT_EQ(written.find("AutoArrange"), String::npos);
}
