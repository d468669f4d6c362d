/*
 * Exercises the tree sources, which present list views, tree views, menus, collections, components
 * and other sources as nodes. A node's key is the address of its object and 0 stands for the root,
 * so KeyOf ties the objects of a test to the source's calls. The tests change nodes through a
 * source or behind its back, then check the underlying objects and what the recording view heard.
 * That view hears sources to which no test here attaches it, so its record is cleared before a
 * step whose notifications are checked.
 */
#include "toolkit/dctsrc.h"

#include <gtest/gtest.h>

#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"
#include "platform/tests/ControlsTestKit.h"
#include "toolkit/DcTree.h"
#include "toolkit/dcDTree.h"
#include "toolkit/tests/SourceViewKit.h"

using namespace srckit;

namespace {

// A component whose editor counts its default edits.
class TEditedThing : public TComponent {
  DECLARE_CLASS(TEditedThing, TComponent)
  using TComponent::TComponent;
  int edits = 0;
};
class TEditedThingEditor : public TComponentEditor {
  DECLARE_CLASS(TEditedThingEditor, TComponentEditor)
  TEditedThingEditor() = default;
  // The cast holds because this editor is registered for TEditedThing.
  void Edit() override { static_cast<TEditedThing*>(Component())->edits++; }
};
IMPLEMENT_CLASS(TEditedThing, p) {}
IMPLEMENT_CLASS(TEditedThingEditor, p) {}

template <class T>
NativeInt KeyOf(T* obj) {
  // An object's address is never null, so a key made here cannot be mistaken for the root's 0.
  return reinterpret_cast<NativeInt>(obj);
}

// The operations among 0..20 that a source refuses for Key.
std::vector<Integer> Refused(TTreeSource* src, NativeInt key) {
  std::vector<Integer> r;
  // Goes upwards, so the results can be compared with ascending lists of operation numbers.
  for (Integer op = 0; op <= 20; op++)
    if (!src->CanPerform(key, op)) r.push_back(op);
  return r;
}

std::vector<String> ChildTexts(TTreeSource* src, NativeInt key) {
  std::vector<String> r;
  // The source calls back once for each child, in display order, and the record is copied from
  // during the call.
  src->EnumChildren(key, TNodeRecProc([&](TNodeRec& rec) { r.push_back(rec.Text); }));
  return r;
}

std::vector<Integer> Codes(const TRecordingView* v) {
  std::vector<Integer> r;
  for (const Heard& h : v->heard) r.push_back(h.Code);
  return r;
}

class ObjectSourcesTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    f = form(300, 200);
    f->SetName("Form1");
    // Created before a test makes its source, so that it hears the source from the start.
    view = make<TRecordingView>(f, 0, 0, 20, 20);
    f->Show();
  }
  TForm* f = nullptr;
  TRecordingView* view = nullptr;
};

}  // namespace

// ---------------------------------------------------------------------------

TEST_F(ObjectSourcesTest, AListViewSourceInsertsBeforeAnItemAndRefusesChildren) {
  auto* lv = make<TListView>(f, 30, 0, 150, 150);
  for (String s : {"a", "b", "c", "d"}) lv->Items()->Add()->SetCaption(s);
  TDCListViewSource src(f);
  src.SetListView(lv);
  EXPECT_EQ(ChildTexts(&src, 0), (std::vector<String>{"a", "b", "c", "d"}));
  EXPECT_TRUE(src.HasChildren(0));
  // A list is flat: the root has children, an item never does.
  EXPECT_FALSE(src.HasChildren(KeyOf(lv->Items()->Item(0))));
  view->heard.clear();

  // naInsert puts the new item before the target, so X takes index 2 and the old item 2 moves to
  // 3.
  src.InsertNode(KeyOf(lv->Items()->Item(2)), "X", naInsert);
  ASSERT_EQ(lv->Items()->Count(), 5);
  EXPECT_EQ(lv->Items()->Item(2)->Caption(), "X");
  EXPECT_EQ(Codes(view), (std::vector<Integer>{tnInsert, tnItemsChanged}));
  EXPECT_EQ(view->heard[0].Rec.Key, KeyOf(lv->Items()->Item(2)));
  // For an insertion before an item, ParentKey carries that item, not a parent.
  EXPECT_EQ(view->heard[0].Rec.ParentKey, KeyOf(lv->Items()->Item(3)));
  EXPECT_EQ(view->heard[0].Rec.Text, "X");

  view->heard.clear();
  // Both child modes are refused without a change and without a notification.
  src.InsertNode(KeyOf(lv->Items()->Item(0)), "child", naAddChild);
  src.InsertNode(KeyOf(lv->Items()->Item(0)), "child", naAddChildFirst);
  EXPECT_EQ(lv->Items()->Count(), 5);
  EXPECT_TRUE(view->heard.empty());

  // With the root as target the item is appended: five items are there, so it gets index 5.
  src.InsertNode(0, "last", naAdd);
  EXPECT_EQ(lv->Items()->Item(5)->Caption(), "last");
  EXPECT_EQ(Refused(&src, KeyOf(lv->Items()->Item(0))), (std::vector<Integer>{0, 4, 5, 7, 14, 16}));
}

TEST_F(ObjectSourcesTest, AListViewSourceRenamesThroughItsWrapperAndMovesByIndex) {
  auto* lv = make<TListView>(f, 30, 0, 150, 150);
  for (String s : {"a", "b", "c", "d"}) lv->Items()->Add()->SetCaption(s);
  TDCListViewSource src(f);
  src.SetListView(lv);
  ChildTexts(&src, 0);
  TListItem* b = lv->Items()->Item(1);
  // GetObject answers with a TListData that wraps the list item, not with the item itself.
  auto* wrapper = dynamic_cast<TListData*>(src.GetObject(KeyOf(b)));
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(wrapper->Item(), b);
  EXPECT_EQ(src.GetObject(KeyOf(b)), wrapper);  // one per key

  struct RenameLog : IDCMessageAnswer {
    std::vector<std::pair<std::vector<void*>, String>> renames;
    // Registering here and unregistering in the destructor keeps the message list from holding a
    // pointer to a dead log.
    RenameLog() { RegisterAnswer(this); }
    ~RenameLog() override { UnregisterAnswer(this); }
    void AnswerMessage(TDCMessage& m) override {
      // LParam points to the name of the changed property and WParam to the list of objects; a
      // message without a name is passed over.
      if (m.Msg != DCM_OBJECTRENAMED || !m.LParam) return;
      auto* list = reinterpret_cast<TList*>(m.WParam);
      std::vector<void*> objects;
      // The pointers are copied out during the call, as the log does not own the sender's list.
      for (Integer i = 0; i < list->Count(); i++) objects.push_back(list->Items(i));
      renames.push_back({objects, *reinterpret_cast<String*>(m.LParam)});
    }
  } log;
  view->heard.clear();
  src.RenameNode(KeyOf(b), "bee");
  EXPECT_EQ(b->Caption(), "bee");
  ASSERT_EQ(log.renames.size(), 1u);
  // The rename is reported for the wrapper, since that is the object which others know from
  // GetObject.
  EXPECT_EQ(log.renames[0].first, std::vector<void*>{wrapper});
  EXPECT_EQ(log.renames[0].second, "Caption");
  ASSERT_EQ(view->heard.size(), 1u);
  EXPECT_EQ(view->heard[0].Code, tnItemsChanged);
  ASSERT_EQ(view->heard[0].List.size(), 1u);
  EXPECT_EQ(view->heard[0].List[0].Key, KeyOf(b));
  EXPECT_EQ(view->heard[0].List[0].Text, "bee");

  // Edited through the wrapper and reported by a designer: the views hear of it.
  wrapper->SetImageIndex(3);
  view->heard.clear();
  TList changed;
  changed.Add(wrapper);
  // Plays the part of the designer: the source finds the wrapper in the list and passes the change
  // on under the key of its item.
  BroadcastMessage(DCM_OBJECTSMODIFIED, reinterpret_cast<NativeInt>(&changed), 0);
  ASSERT_EQ(view->heard.size(), 1u);
  EXPECT_EQ(view->heard[0].List[0].ImageIndex, 3);

  view->heard.clear();
  TListItem* d = lv->Items()->Item(3);
  src.MoveNode(KeyOf(d), KeyOf(lv->Items()->Item(0)), naInsert);
  EXPECT_EQ(ChildTexts(&src, 0), (std::vector<String>{"d", "a", "bee", "c"}));
  // The order is now d, a, bee, c, so the target is bee. naAdd does not place d next to it but at
  // the end of the list.
  src.MoveNode(KeyOf(d), KeyOf(lv->Items()->Item(2)), naAdd);
  EXPECT_EQ(ChildTexts(&src, 0), (std::vector<String>{"a", "bee", "c", "d"}));
  ASSERT_EQ(Codes(view), (std::vector<Integer>{tnMove, tnMove}));
  EXPECT_EQ(view->heard[0].Rec.Key, KeyOf(d));
  EXPECT_EQ(view->heard[0].Rec.Mode, naInsert);

  // a wrapper goes with its key and with an item freed from outside
  src.DeleteNode(KeyOf(b));
  EXPECT_EQ(lv->Items()->Count(), 3);
  EXPECT_EQ(src.DataList()->DataOf(b), nullptr);
  // With bee deleted the items are a, c, d, which makes c number 1.
  TListItem* c = lv->Items()->Item(1);
  // Called so that a wrapper exists for c before the item is deleted.
  src.GetObject(KeyOf(c));
  c->Delete();
  EXPECT_EQ(src.DataList()->DataOf(c), nullptr);
  // A wrapper without an item ignores what is set and answers with empty values.
  TListData orphan;
  orphan.SetCaption("ignored");
  EXPECT_EQ(orphan.Caption(), "");
  EXPECT_EQ(orphan.SubItems(), nullptr);
}

TEST_F(ObjectSourcesTest, ListAndTreeSourcesShowTheViewsImagesButNotTheCheckBoxes) {
  auto* lv = make<TListView>(f, 30, 0, 150, 150);
  auto* large = new TImageList(f);
  auto* small = new TImageList(f);
  auto* state = new TImageList(f);
  lv->SetLargeImages(large);
  lv->SetSmallImages(small);
  lv->SetStateImages(state);
  TDCListViewSource ls(f);
  ls.SetListView(lv);
  EXPECT_EQ(ls.GetLargeImages(), large);
  EXPECT_EQ(ls.GetImages(), small);
  EXPECT_EQ(ls.GetStateImages(), state);
  // The name alone marks a list as check box images, and from then on the source hides it.
  state->SetName("__CheckImages");
  EXPECT_EQ(ls.GetStateImages(), nullptr);

  auto* tv = make<TDCTreeView>(f, 30, 0, 150, 150);
  tv->SetImages(small);
  tv->SetCheckBoxes(true);  // the view's own check images
  TDCTreeViewSource ts(f);
  ts.SetTreeView(tv);
  EXPECT_EQ(ts.GetImages(), small);
  // A tree view has a single image list, so it serves both sizes.
  EXPECT_EQ(ts.GetLargeImages(), small);
  // The view itself does use the check images, so the null below comes from the source and not
  // from a missing list.
  EXPECT_EQ(static_cast<TCustomTreeView*>(tv)->StateImages(), CheckImages());
  EXPECT_EQ(ts.GetStateImages(), nullptr);
}

TEST_F(ObjectSourcesTest, ATreeViewSourceMovesNodesButNeverUnderThemselves) {
  auto* tv = make<TTreeView>(f, 30, 0, 150, 150);
  // The tree is A with child A1 and grandchild A11, and beside it B without children.
  TTreeNode* a = tv->Items()->Add(nullptr, "A");
  TTreeNode* a1 = tv->Items()->AddChild(a, "A1");
  TTreeNode* a11 = tv->Items()->AddChild(a1, "A11");
  TTreeNode* b = tv->Items()->Add(nullptr, "B");
  TDCTreeViewSource src(f);
  src.SetTreeView(tv);
  EXPECT_EQ(ChildTexts(&src, 0), (std::vector<String>{"A", "B"}));
  EXPECT_EQ(ChildTexts(&src, KeyOf(a1)), (std::vector<String>{"A11"}));
  EXPECT_EQ(src.GetParentKey(KeyOf(a11)), KeyOf(a1));
  EXPECT_TRUE(src.HasChildren(0));
  EXPECT_FALSE(src.HasChildren(KeyOf(b)));

  struct Case {
    TTreeNode* target;
    bool allowed;
  };
  // A may not move under itself, its child or its grandchild, as that would cut the branch off
  // from the root; B lies outside it.
  for (Case c : {Case{a, false}, Case{a1, false}, Case{a11, false}, Case{b, true}})
    EXPECT_EQ(src.CanMoveNode(KeyOf(a), KeyOf(c.target), naAddChild), c.allowed) << c.target->Text();
  EXPECT_TRUE(src.CanMoveNode(KeyOf(a11), KeyOf(b), naAdd));

  view->heard.clear();
  // Added straight to the tree view after the record was cleared. The check below finds just the
  // move, so this addition is not reported.
  TTreeNode* b1 = tv->Items()->AddChild(b, "B1");
  src.MoveNode(KeyOf(a1), KeyOf(b), naAddChild);
  EXPECT_EQ(a1->Parent(), b);
  // naAddChild appends, so A1 comes after the B1 that was already there.
  EXPECT_EQ(b->GetLastChild(), a1);
  EXPECT_EQ(b->GetFirstChild(), b1);
  ASSERT_EQ(Codes(view), (std::vector<Integer>{tnMove}));
  EXPECT_EQ(view->heard[0].Rec.Key, KeyOf(a1));
  EXPECT_EQ(view->heard[0].Rec.TargetKey, KeyOf(b));
  EXPECT_EQ(view->heard[0].Rec.Mode, naAddChild);
  // refused moves change nothing
  src.MoveNode(KeyOf(b), KeyOf(a11), naAddChild);
  EXPECT_EQ(b->Parent(), nullptr);

  view->heard.clear();
  src.InsertNode(KeyOf(b), "B0", naAddChildFirst);
  EXPECT_EQ(b->GetFirstChild()->Text(), "B0");
  ASSERT_FALSE(view->heard.empty());
  EXPECT_EQ(view->heard[0].Code, tnInsert);
  // Here the new node has a real parent, and ParentKey names it.
  EXPECT_EQ(view->heard[0].Rec.ParentKey, KeyOf(b));
  EXPECT_EQ(Refused(&src, KeyOf(a)), (std::vector<Integer>{5, 14}));
}

TEST_F(ObjectSourcesTest, AMenuSourceMakesNamedItemsAndNamesThemAfterTheirCaptions) {
  auto* menu = new TMainMenu(f);
  TDCMenuSource src(f);
  src.SetMenu(menu);
  EXPECT_FALSE(src.HasChildren(0));
  // Without a caption the items get the automatic names N1 and N2, and they belong to the form,
  // not to the menu.
  src.InsertNode(0, "", naAdd);
  src.InsertNode(0, "", naAdd);
  ASSERT_EQ(menu->Items()->Count(), 2);
  TMenuItem* n1 = menu->Items()->Items(0);
  TMenuItem* n2 = menu->Items()->Items(1);
  EXPECT_EQ(n1->Name(), "N1");
  EXPECT_EQ(n2->Name(), "N2");
  EXPECT_EQ(n1->Owner(), f);
  EXPECT_EQ(n2->Owner(), f);

  view->heard.clear();
  src.RenameNode(KeyOf(n2), "&Open File");
  EXPECT_EQ(n2->Caption(), "&Open File");
  // The ampersand and the space are dropped and a number is added, so "&Open File" becomes
  // OpenFile1.
  EXPECT_EQ(n2->Name(), "OpenFile1");
  ASSERT_FALSE(view->heard.empty());
  EXPECT_EQ(view->heard.back().Code, tnItemsChanged);
  EXPECT_EQ(view->heard.back().List[0].Text, "&Open File");
  // a name of its own stays; a caption that is no identifier leaves the automatic name
  src.RenameNode(KeyOf(n2), "&Close");
  EXPECT_EQ(n2->Name(), "OpenFile1");
  // "1st" starts with a digit and cannot be an identifier.
  src.RenameNode(KeyOf(n1), "1st");
  EXPECT_EQ(n1->Name(), "N1");

  // children and the places of the modes
  src.InsertNode(KeyOf(n1), "Sub", naAddChild);
  TMenuItem* sub = n1->Items(0);
  src.InsertNode(KeyOf(sub), "SubSub", naAddChild);
  TMenuItem* subsub = sub->Items(0);
  src.InsertNode(KeyOf(n2), "Before", naInsert);
  EXPECT_EQ(menu->Items()->Items(1)->Caption(), "Before");
  // naAddFirst uses the target only to find the level: the new item goes to the top of it, not
  // next to n2.
  src.InsertNode(KeyOf(n2), "First", naAddFirst);
  EXPECT_EQ(menu->Items()->Items(0)->Caption(), "First");
  EXPECT_EQ(ChildTexts(&src, KeyOf(n1)), (std::vector<String>{"Sub"}));
  EXPECT_EQ(src.GetParentKey(KeyOf(subsub)), KeyOf(sub));
  // An item at the top level reports 0, not the key of the menu's hidden root item.
  EXPECT_EQ(src.GetParentKey(KeyOf(n1)), 0);
  // Menu items are handed out as they are, without the wrapper that list items get.
  EXPECT_EQ(src.GetObject(KeyOf(sub)), sub);

  // never onto the item itself or anything under it
  struct Case {
    TMenuItem* item;
    TMenuItem* target;
    bool allowed;
  };
  // The chain is n1, sub, subsub. Moves down the chain are refused, while moving up it or over to
  // another branch is allowed.
  for (Case c : {Case{n1, n1, false}, Case{n1, sub, false}, Case{n1, subsub, false}, Case{sub, n1, true},
                 Case{subsub, n2, true}, Case{n2, sub, true}})
    EXPECT_EQ(src.CanMoveNode(KeyOf(c.item), KeyOf(c.target), naInsert), c.allowed)
        << c.item->Caption() << " onto " << c.target->Caption();
  // The move itself must refuse as well, not just CanMoveNode; n1 and subsub stay where they were.
  src.MoveNode(KeyOf(n1), KeyOf(subsub), naInsert);
  EXPECT_EQ(n1->Parent(), menu->Items());
  EXPECT_EQ(subsub->Parent(), sub);

  view->heard.clear();
  src.MoveNode(KeyOf(subsub), KeyOf(n2), naInsert);
  EXPECT_EQ(subsub->Parent(), menu->Items());
  // Before n2 means the index just below its own, counted after the move.
  EXPECT_EQ(menu->Items()->Items(n2->MenuIndex() - 1), subsub);
  ASSERT_EQ(Codes(view), (std::vector<Integer>{tnMove}));
  EXPECT_EQ(Refused(&src, KeyOf(n1)), (std::vector<Integer>{5, 14, 16}));

  // Another source's rename of one of its items: only a caption counts.
  view->heard.clear();
  BroadcastRename(n1, "Hint");
  EXPECT_TRUE(view->heard.empty());
  BroadcastRename(n1, "Caption");
  ASSERT_EQ(view->heard.size(), 1u);
  // The source repeats the rename in its own name, so a view can tell which source to ask again.
  EXPECT_EQ(view->heard[0].Sender, &src);

  view->heard.clear();
  src.DeleteNode(KeyOf(sub));
  // The item subsub was moved out earlier, so deleting sub leaves n1 empty.
  EXPECT_EQ(n1->Count(), 0);
  ASSERT_FALSE(view->heard.empty());
  EXPECT_EQ(view->heard.back().Code, tnDelete);
}

TEST_F(ObjectSourcesTest, TheMenuNameEditorNamesTheItemAfterTheCaptionItSets) {
  auto* menu = new TMainMenu(f);
  auto* item = new TMenuItem(f);
  // N7 has the form of an automatic name, so the editor may replace it.
  item->SetName("N7");
  menu->Items()->Add(item);
  TClass editor = FindPropertyEditorClass(GetPropInfo(item, "Caption"), item->ClassType());
  ASSERT_EQ(editor, TMenuNameEditor::StaticClass());
  // NewInstance hands over a new object, which the pointer frees at the end of the test.
  std::unique_ptr<TPropertyEditor> ed(static_cast<TPropertyEditor*>(editor->NewInstance()));
  ed->Setup(nullptr, {item}, GetPropInfo(item, "Caption"));
  ed->SetValue("Save &As");
  EXPECT_EQ(item->Caption(), "Save &As");
  // The same rule as for a rename through the menu source: "Save &As" gives SaveAs1.
  EXPECT_EQ(item->Name(), "SaveAs1");
}

TEST_F(ObjectSourcesTest, ACollectionSourceShowsTheBoundCollectionAndHearsOfItsItems) {
  auto* bar = new TStatusBar(f);
  bar->SetParent(f);
  for (int i = 0; i < 3; i++) bar->Panels()->Add();
  TDCCollectSource src(f);
  // The link says which object to look at, and the property name says which of its collections;
  // both are needed before anything is shown.
  src.SetLink(bar);
  EXPECT_FALSE(src.HasChildren(0));  // no property named yet
  EXPECT_TRUE(ChildTexts(&src, 0).empty());
  src.SetPropName("Panels");
  EXPECT_EQ(src.Collection(), bar->Panels());
  std::vector<String> texts = ChildTexts(&src, 0);
  ASSERT_EQ(texts.size(), 3u);
  // The node text is reduced to its caption before it is compared with the name of the panel.
  for (Integer i = 0; i < 3; i++) EXPECT_EQ(NodeCaption(texts[size_t(i)]), bar->Panels()->Items(i)->DisplayName());
  EXPECT_TRUE(src.HasChildren(0));
  EXPECT_EQ(src.GetColumnCount(), 0);

  view->heard.clear();
  TStatusPanel* second = bar->Panels()->Items(1);
  src.DeleteNode(KeyOf(second));
  EXPECT_EQ(bar->Panels()->Count(), 2);
  ASSERT_EQ(Codes(view), (std::vector<Integer>{tnDelete}));
  EXPECT_EQ(view->heard[0].Rec.Key, KeyOf(second));

  view->heard.clear();
  TStatusPanel* first = bar->Panels()->Items(0);
  // Deleted without the source, which hears of it from the collection and reports the same
  // notification as for its own DeleteNode.
  delete first;
  ASSERT_EQ(Codes(view), (std::vector<Integer>{tnDelete}));
  EXPECT_EQ(view->heard[0].Rec.Key, KeyOf(first));

  view->heard.clear();
  // One panel is left at this point. The append and the insertion make three, and the attempt to
  // add a child changes nothing.
  src.InsertNode(0, "", naAdd);
  src.InsertNode(KeyOf(bar->Panels()->Items(0)), "", naInsert);
  src.InsertNode(KeyOf(bar->Panels()->Items(0)), "", naAddChild);
  EXPECT_EQ(bar->Panels()->Count(), 3);
  EXPECT_EQ(view->heard[0].Code, tnInsert);
  // An item appended at the root has no item to stand before, which is reported as -1.
  EXPECT_EQ(view->heard[0].Rec.ParentKey, -1);
  TStatusPanel* last = bar->Panels()->Items(2);
  src.MoveNode(KeyOf(last), KeyOf(bar->Panels()->Items(0)), naInsert);
  EXPECT_EQ(last->Index(), 0);
  TStatusPanel* top = bar->Panels()->Items(0);
  // Without top itself the target moves from index 2 to 1, and top takes its place there.
  src.MoveNode(KeyOf(top), KeyOf(bar->Panels()->Items(2)), naInsert);
  EXPECT_EQ(top->Index(), 1);  // before the target, counted without itself
  EXPECT_EQ(Refused(&src, KeyOf(top)), (std::vector<Integer>{0, 4, 5, 7, 10, 14, 15}));

  view->heard.clear();
  src.DeleteAll();
  EXPECT_EQ(bar->Panels()->Count(), 0);
  ASSERT_EQ(Codes(view), (std::vector<Integer>{tnDelete}));  // the root's children, once
  // Data is set in this one notification, which stands for the three panels together.
  EXPECT_NE(view->heard[0].Rec.Data, nullptr);

  // An unknown property empties the source instead of raising an error.
  src.SetPropName("NoSuchProperty");
  EXPECT_EQ(src.Collection(), nullptr);
  EXPECT_TRUE(ChildTexts(&src, 0).empty());
  EXPECT_FALSE(src.HasChildren(0));
}

TEST_F(ObjectSourcesTest, AComponentViewListsComponentsUnderTheirParents) {
  // This form hides the member of the same name, so the fixture's form and its view are not among
  // the listed components.
  TForm* f = form();
  f->SetName("Form2");
  auto* panel = new TPanel(f);
  panel->SetName("Panel1");
  panel->SetParent(f);
  auto* button = new TButton(f);
  button->SetName("Button1");
  button->SetParent(panel);
  new TTimer(f);
  TDCCompViewSource src(nullptr);
  src.SetOptions({voShowClassname});
  src.SetRootProp(f);
  // The button has the panel as its parent and is missing from the top level. The timer has no
  // name, so just its class is shown.
  EXPECT_EQ(ChildTexts(&src, 0), (std::vector<String>{"TPanel : Panel1", "TTimer"}));
  EXPECT_EQ(ChildTexts(&src, KeyOf(panel)), (std::vector<String>{"TButton : Button1"}));
  EXPECT_TRUE(src.HasChildren(0));
  EXPECT_TRUE(src.HasChildren(KeyOf(panel)));
  EXPECT_FALSE(src.HasChildren(KeyOf(button)));

  src.SetOptions({voShowClassname, voShowRoot});
  std::vector<String> top = ChildTexts(&src, 0);
  // With voShowRoot the form is listed ahead of its components, not above them, so its own key has
  // no children.
  EXPECT_EQ(top, (std::vector<String>{"TForm : Form2", "TPanel : Panel1", "TTimer"}));
  EXPECT_FALSE(src.HasChildren(KeyOf(f)));
  EXPECT_TRUE(ChildTexts(&src, KeyOf(f)).empty());
  src.SetOptions({});
  EXPECT_EQ(ChildTexts(&src, KeyOf(panel)), (std::vector<String>{"Button1"}));

  std::vector<Integer> allowed;
  for (Integer op = 0; op <= 20; op++)
    if (src.CanPerform(KeyOf(panel), op)) allowed.push_back(op);
  // Lists the allowed operations this time, unlike the other tests, which list the refused ones.
  EXPECT_EQ(allowed, (std::vector<Integer>{0, 6, 7, 8, 11, 13, 15, 16}));
  EXPECT_FALSE(src.CanMoveNode(KeyOf(button), KeyOf(panel), naAddChild));

  view->heard.clear();
  // Freed directly; the source notices by itself and reports the key.
  delete button;
  ASSERT_EQ(Codes(view), (std::vector<Integer>{tnDelete}));
  EXPECT_EQ(view->heard[0].Rec.Key, KeyOf(button));

  // the default action is the component editor's, and only with voCanEdit
  RegisterComponentEditor(TEditedThing::StaticClass(), TEditedThingEditor::StaticClass());
  auto* thing = new TEditedThing(f);
  // The options are empty here, so the action must not reach the editor, although one is
  // registered.
  src.ExecuteNode(KeyOf(thing));
  EXPECT_EQ(thing->edits, 0);
  src.SetOptions({voCanEdit});
  src.ExecuteNode(KeyOf(thing));
  EXPECT_EQ(thing->edits, 1);
}

TEST_F(ObjectSourcesTest, AComponentViewShowsAMenusItemsThroughTheMenusOwnSource) {
  auto* menu = new TMainMenu(f);
  menu->SetName("MainMenu1");
  auto* file = new TMenuItem(f);
  file->SetName("File1");
  file->SetCaption("&File");
  menu->Items()->Add(file);
  auto* open = new TMenuItem(f);
  open->SetName("Open1");
  open->SetCaption("&Open");
  file->Add(open);
  TDCCompViewSource src(nullptr);
  src.SetRootProp(f);
  auto* tv = make<TDCTreeView>(f, 30, 0, 200, 150);
  tv->SetSource(&src);
  // Gives the view a chance to handle its pending messages before its nodes are read.
  Application->ProcessMessages();
  TTreeNode* menuNode = nullptr;
  for (TTreeNode* n = tv->Items()->GetFirstNode(); n; n = n->GetNextSibling())
    if (n->Text() == "MainMenu1") menuNode = n;
  ASSERT_NE(menuNode, nullptr);
  // the menu's items are no owned components of the form's top level
  for (TTreeNode* n = tv->Items()->GetFirstNode(); n; n = n->GetNextSibling()) EXPECT_NE(n->Text(), "File1");
  menuNode->Expand(false);
  ASSERT_NE(menuNode->GetFirstChild(), nullptr);
  EXPECT_EQ(menuNode->GetFirstChild()->Text(), "&File");
  // The component source keeps a separate source for the menu and takes the nodes below it from
  // there.
  EXPECT_TRUE(dynamic_cast<TDCMenuSource*>(src.SubSourceOf(menu)));
  // deeper levels still come from the menu's source
  menuNode->GetFirstChild()->Expand(false);
  ASSERT_NE(menuNode->GetFirstChild()->GetFirstChild(), nullptr);
  EXPECT_EQ(menuNode->GetFirstChild()->GetFirstChild()->Text(), "&Open");
  // The source is a local and goes before the view does, so the view has to let go of it here.
  tv->SetSource(nullptr);
}

TEST_F(ObjectSourcesTest, AMultiSourceShowsItsSlaveSourcesAsItems) {
  auto* lv = make<TListView>(f, 30, 0, 150, 150);
  lv->Items()->Add()->SetCaption("one");
  // Allocated on its own, because the test deletes it while the multi source still lives.
  auto* lvs = new TDCListViewSource(f);
  lvs->SetListView(lv);
  TDCMultiSource multi(f);
  // Before any root is set, the multi source starts from the application.
  EXPECT_EQ(multi.Root(), Application);
  TDCMultiItem* empty = multi.Sources()->Add();
  empty->SetCaption("Empty");
  TDCMultiItem* list = multi.Sources()->Add();
  list->SetCaption("List");
  EXPECT_EQ(ChildTexts(&multi, 0), (std::vector<String>{"Empty", "List"}));

  view->heard.clear();
  list->SetSlaveSource(lvs);
  // The views are told to reload the item and then to expand and select it.
  ASSERT_EQ(Codes(view), (std::vector<Integer>{tnRefresh, tnExpandSelect}));
  EXPECT_EQ(view->heard[0].Rec.Key, KeyOf(list));
  // The item without a slave source counts as empty and is left out.
  multi.SetHideEmptyItems(true);
  std::vector<TNodeRec> recs;
  multi.EnumChildren(0, TNodeRecProc([&](TNodeRec& r) { recs.push_back(r); }));
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].Text, "List");
  // The record names the slave source, so a view can go on with that one below this node.
  EXPECT_EQ(recs[0].Source, lvs);
  EXPECT_EQ(multi.HasChildren(KeyOf(list)), lvs->HasChildren(0));
  EXPECT_TRUE(multi.HasChildren(KeyOf(list)));

  // The call is passed on to the root of the slave, so the list view grows from one item to two
  // while the multi source keeps its own two.
  multi.InsertNode(KeyOf(list), "", naAdd);
  EXPECT_EQ(lv->Items()->Count(), 2);
  EXPECT_EQ(Refused(&multi, KeyOf(list)), (std::vector<Integer>{1, 5, 10, 14}));
  EXPECT_EQ(empty->DisplayName(), "Empty");
  empty->SetCaption("");
  // An item without a caption falls back to the name of its class.
  EXPECT_EQ(empty->DisplayName(), "TDCMultiItem");

  // the slave going takes its item out of the views
  view->heard.clear();
  delete lvs;
  EXPECT_EQ(list->SlaveSource(), nullptr);
  bool dropped = false;
  // Other notifications may arrive as well, so the loop looks for one deletion with the item's key
  // and does not fix the number.
  for (const Heard& h : view->heard) dropped |= h.Code == tnDelete && h.Rec.Key == KeyOf(list);
  EXPECT_TRUE(dropped);
  // Neither item has a slave now, and as empty items are hidden the root has nothing left to show.
  EXPECT_FALSE(multi.HasChildren(0));
}

TEST(TreeSourceRegistrations, EachKindOfObjectHasItsSource) {
  // Pairs a class and a property name with the source registered for them. An empty name asks for
  // the source of the object itself rather than of one of its properties.
  struct Case {
    TClass component;
    const char* prop;
    TClass source;
  };
  for (Case c : {Case{TMainMenu::StaticClass(), "Items", TDCMenuSource::StaticClass()},
                 Case{TPopupMenu::StaticClass(), "Items", TDCMenuSource::StaticClass()},
                 Case{TListView::StaticClass(), "Items", TDCListViewSource::StaticClass()},
                 Case{TTreeView::StaticClass(), "Items", TDCTreeViewSource::StaticClass()},
                 Case{TStatusPanels::StaticClass(), "", TDCCollectSource::StaticClass()},
                 Case{TApplication::StaticClass(), "", TDCCompViewSource::StaticClass()}}) {
    const TTreeSourceClassInfo* e = FindTreeSourceClass(c.component, c.prop);
    // Stops the test at a missing entry, since the next line reads through the pointer.
    ASSERT_NE(e, nullptr) << c.component->Name;
    EXPECT_EQ(e->SourceClass, c.source) << c.component->Name;
  }
  EXPECT_EQ(FindTreeSourceClass(TApplication::StaticClass(), "")->Caption, "Object Explorer");
}
