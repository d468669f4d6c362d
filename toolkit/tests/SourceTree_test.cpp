#include "toolkit/DcTree.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/Dialogs.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "platform/tests/MenuTestKit.h"
#include "toolkit/dctslite.h"
#include "toolkit/tests/SourceViewKit.h"

using namespace cctest;
using namespace srckit;

namespace {

std::vector<String> Texts(TCustomTreeView* tv, bool visibleOnly = false) {
  std::vector<String> r;
  for (TTreeNode* n = tv->Items()->GetFirstNode(); n; n = visibleOnly ? n->GetNextVisible() : n->GetNext())
    r.push_back(n->Text().empty() ? String("<placeholder>") : n->Text());
  return r;
}

class SourceTreeTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    RegisterDcTreeClasses();
    SetMessageBoxHook(nullptr);
  }
  void TearDown() override {
    SetMessageBoxHook(nullptr);
    ControlsTest::TearDown();
  }
  // Top items A (1) with A1 (11), A2 (12), A2 with A21 (121); B (2) without children.
  void build(TtreeViewOptions options = DefaultTreeViewOptions) {
    f = form(240, 220);
    src = new TScriptSource(f);
    src->add(1, 0, "A");
    src->add(2, 0, "B");
    src->add(11, 1, "A1");
    src->add(12, 1, "A2|second|third");
    src->add(121, 12, "A21");
    tv = make<TDCTreeView>(f, 10, 10, 200, 180);
    tv->SetOptions(options);
    tv->SetSource(src);
    f->Show();
    Application->ProcessMessages();
  }
  TTreeNode* node(const String& text) {
    for (TTreeNode* n = tv->Items()->GetFirstNode(); n; n = n->GetNext())
      if (n->Text() == text) return n;
    return nullptr;
  }
  void key(BYTE vk, bool ctrl = false) {
    tv->SetFocus();
    if (ctrl) SimulateKey(VK_CONTROL, true);
    SimulateKey(vk, true);
    SimulateKey(vk, false);
    if (ctrl) SimulateKey(VK_CONTROL, false);
    Application->ProcessMessages();
  }
  TForm* f = nullptr;
  TScriptSource* src = nullptr;
  TDCTreeView* tv = nullptr;
};

}  // namespace

TEST_F(SourceTreeTest, ChildrenLoadOnceOnFirstExpansionAndButtonsFollowTheSource) {
  build();
  EXPECT_EQ(Texts(tv), (std::vector<String>{"A", "<placeholder>", "B"}));
  EXPECT_TRUE(node("A")->HasChildren());
  EXPECT_FALSE(node("B")->HasChildren());
  src->calls.clear();
  node("A")->Expand(false);
  EXPECT_EQ(src->count("Enum 1"), 1);
  EXPECT_EQ(Texts(tv), (std::vector<String>{"A", "A1", "A2", "<placeholder>", "B"}));
  EXPECT_EQ(node("A2")->Text(), "A2");  // the caption: the text up to the first "|"
  node("A")->Collapse(false);
  node("A")->Expand(false);
  EXPECT_EQ(src->count("Enum 1"), 1);

  // Without child checking every item shows a button until it is expanded.
  TtreeViewOptions o = DefaultTreeViewOptions;
  o >> toCheckChild;
  tv->SetOptions(o);
  tv->Refresh();
  EXPECT_TRUE(node("B")->HasChildren());
  node("B")->Expand(false);
  EXPECT_FALSE(node("B")->HasChildren());
  // switching the check back on drops the placeholders of items without children
  node("A")->Collapse(false);
  tv->Refresh();
  EXPECT_TRUE(node("B")->HasChildren());
  tv->SetOptions(DefaultTreeViewOptions);
  EXPECT_FALSE(node("B")->HasChildren());
  EXPECT_TRUE(node("A")->HasChildren());
}

TEST_F(SourceTreeTest, AddingGoesToTheSourceAndTheInsertNotificationMakesTheNode) {
  build();
  src->calls.clear();
  EXPECT_EQ(tv->Nodes()->Add(nullptr, "N"), nullptr);
  EXPECT_EQ(src->calls, (std::vector<String>{"Insert 0 N 0"}));
  EXPECT_EQ(node("N"), nullptr);
  src->add(3, 0, "N");
  src->announce(3, -1, naAdd, false);
  ASSERT_NE(node("N"), nullptr);
  EXPECT_EQ(tv->Selected(), node("N"));
  // posted as 2056: the same once the queue runs
  src->add(4, 0, "P");
  src->announce(4, -1, naAdd, true);
  EXPECT_EQ(node("P"), nullptr);
  Application->ProcessMessages();
  ASSERT_NE(node("P"), nullptr);
  EXPECT_EQ(tv->Selected(), node("P"));
  // a child of an item not loaded yet: the item expands and shows it
  src->calls.clear();
  EXPECT_EQ(tv->Nodes()->AddChild(node("A"), "C"), nullptr);
  EXPECT_EQ(src->count("Insert 1 C 2"), 1);
  EXPECT_TRUE(node("A")->Expanded());
  // without insert tracking nothing is added
  TtreeViewOptions o = DefaultTreeViewOptions;
  o >> toTrackInsert;
  tv->SetOptions(o);
  src->add(5, 0, "Q");
  src->announce(5, -1, naAdd, false);
  Application->ProcessMessages();
  EXPECT_EQ(node("Q"), nullptr);
}

TEST_F(SourceTreeTest, ARefreshKeepsExpansionAndSelectionByKey) {
  build();
  node("A")->Expand(false);
  node("A2")->Expand(false);
  tv->SetSelected(node("A21"));
  src->send(tnRefresh, 0);
  EXPECT_TRUE(node("A")->Expanded());
  EXPECT_TRUE(node("A2")->Expanded());
  ASSERT_NE(tv->Selected(), nullptr);
  EXPECT_EQ(tv->Selected()->Text(), "A21");
  // the selected item gone: the first node
  src->items.erase(121);
  std::erase(src->order, 121);
  src->send(tnRefresh, 0);
  EXPECT_EQ(tv->Selected(), tv->Items()->GetFirstNode());
  // another source's refresh is not obeyed
  TScriptSource other(nullptr);
  src->calls.clear();
  other.send(tnRefresh, 0);
  EXPECT_EQ(src->count("Enum 0"), 0);
}

TEST_F(SourceTreeTest, NavigationExpandsTheAncestorsFromTheTop) {
  build();
  src->current = 121;
  TScriptSource other(nullptr);
  other.current = 121;
  TNodeRec r;
  r.Data = &other;
  NotifySourceViews(&other, r, tnNavigate);
  r.Data = src;
  NotifySourceViews(src, r, tnNavigate);  // not without toCanNavigate
  EXPECT_FALSE(node("A")->Expanded());
  TtreeViewOptions o = DefaultTreeViewOptions;
  o << toCanNavigate;
  tv->SetOptions(o);  // switching it on follows the current item at once
  ASSERT_NE(tv->Selected(), nullptr);
  EXPECT_EQ(tv->Selected()->Text(), "A21");
  EXPECT_TRUE(node("A")->Expanded());
  EXPECT_TRUE(node("A2")->Expanded());
  // a posted navigation of the own source
  src->current = 2;
  src->SetCurrent(2);
  Application->ProcessMessages();
  EXPECT_EQ(tv->Selected()->Text(), "B");
  // another source's navigation is not followed
  NotifySourceViews(&other, r, tnNavigate);
  EXPECT_EQ(tv->Selected()->Text(), "B");
}

TEST_F(SourceTreeTest, KeysReachTheSourceAsItAllows) {
  build();
  tv->SetSelected(node("B"));
  src->calls.clear();
  key(VK_RETURN);
  EXPECT_EQ(src->count("Execute 2"), 1);
  key(VK_INSERT);
  EXPECT_EQ(src->count("Insert 2  4"), 1);  // naInsert
  key(VK_INSERT, true);
  EXPECT_EQ(src->count("Insert 2  2"), 1);  // naAddChild
  src->allowed[tpInsertChild] = false;
  src->allowed[tpInsertSibling] = false;
  src->calls.clear();
  key(VK_INSERT, true);
  key(VK_INSERT);
  EXPECT_EQ(src->calls.size(), 0u) << src->calls[0];

  // F2 edits only what the source lets edit; the new text goes to the source
  src->allowed[tpEdit] = false;
  key(VK_F2);
  EXPECT_FALSE(tv->IsEditing());
  src->allowed[tpEdit] = true;
  key(VK_F2);
  ASSERT_TRUE(tv->IsEditing());
  HWND edit = reinterpret_cast<HWND>(SendMessage(tv->Handle(), TVM_GETEDITCONTROL, 0, 0));
  SetWindowText(edit, "New");
  SendMessage(tv->Handle(), TVM_ENDEDITLABELNOW, FALSE, 0);
  EXPECT_EQ(src->count("Rename 2 New"), 1);
  EXPECT_EQ(node("New"), tv->Selected());

  // read-only: no key reaches the source
  tv->SetReadOnly(true);
  src->calls.clear();
  for (BYTE k : {VK_RETURN, VK_INSERT, VK_DELETE, VK_F2}) key(k);
  for (const String& c : src->calls) EXPECT_EQ(c.rfind("Current", 0), 0u) << c;
}

TEST_F(SourceTreeTest, DeletingAsksFirstAndDeletesEverySelectedKey) {
  build();
  tv->SetMultiSelect(true);
  node("A")->Expand(false);
  node("A2")->Expand(false);
  struct Listen : IDCMessageAnswer {
    std::vector<TObject*> objects;
    Listen() { RegisterAnswer(this); }
    ~Listen() override { UnregisterAnswer(this); }
    void AnswerMessage(TDCMessage& m) override {
      if (m.Msg != DCM_DELETINGOBJECTS) return;
      auto* l = reinterpret_cast<TList*>(m.LParam);
      for (Integer i = 0; i < l->Count(); i++) objects.push_back(static_cast<TObject*>(l->Items(i)));
    }
  } listen;
  std::vector<String> asked;
  TModalResult answer = mrNo;
  SetMessageBoxHook([&](TMessageBoxRequest& r) {
    asked.push_back(r.Text);
    return answer;
  });
  tv->SetSelected(node("A"));
  tv->SetNodeState(node("A"), dnsSelected, true);
  tv->SetNodeState(node("A21"), dnsSelected, true);
  src->calls.clear();
  key(VK_DELETE);
  EXPECT_EQ(asked, (std::vector<String>{"Delete Item(s)?"}));
  for (const String& c : src->calls) EXPECT_NE(c.rfind("Delete", 0), 0u) << c;
  answer = mrYes;
  key(VK_DELETE);
  EXPECT_EQ(src->count("Delete 1"), 1);
  EXPECT_EQ(src->count("Delete 121"), 0);  // it went with its ancestor
  EXPECT_EQ(Texts(tv), (std::vector<String>{"B"}));
  EXPECT_EQ(listen.objects, (std::vector<TObject*>{src}));
}

TEST_F(SourceTreeTest, TheViewGoingOrItsWindowNeverDeletesTheItems) {
  build();
  node("A")->Expand(false);
  tv->RecreateWnd();
  tv->HandleNeeded();
  EXPECT_TRUE(node("A")->Expanded());
  tv->Free();
  EXPECT_EQ(src->count("DeleteAll"), 0);
  // only an explicit clear asks for it
  tv = make<TDCTreeView>(f, 10, 10, 200, 180);
  tv->SetSource(src);
  tv->Nodes()->Clear();
  EXPECT_EQ(src->count("DeleteAll"), 1);
  EXPECT_EQ(tv->Items()->Count(), 0);
}

// The component pop-up of the selected item's object, with the tree's own menu below.
TEST_F(SourceTreeTest, ASmartPopupOffersTheSelectedObjectsVerbsAtTheClick) {
  static std::vector<TObject*> ran;
  static bool registered = false;
  if (!registered) {
    registered = true;
    RegisterAction("Rebuild", TComponentSource::StaticClass(), [](TObject* o) { ran.push_back(o); });
  }
  ran.clear();
  build(DefaultTreeViewOptions + TtreeViewOptions{toSmartPopup});
  src->allowed[tpPopupSource] = false;
  auto* own = new TPopupMenu(f);
  own->Items()->Add(NewItem("Stay on top", 0, false, true, nullptr, 0, "StayOnTop1"));
  int ownPopped = 0;
  own->OnPopup = [&](TObject*) { ownPopped++; };
  tv->SetPopupMenu(own);
  tv->SetSelected(node("A"));  // key 1: the source itself
  TPoint at = tv->ClientToScreen({20, 20});
  TRect where{};
  menutest::whenOpen([&] {
    GetWindowRect(GetOpenMenuWindow(), &where);
    SimulateKey(VK_DOWN, true);
    SimulateKey(VK_DOWN, false);
    SimulateKey(VK_RETURN, true);
    SimulateKey(VK_RETURN, false);
  });
  tv->Perform(WM_CONTEXTMENU, WPARAM(tv->Handle()), PointToLParam(at));
  EXPECT_EQ(where.Left, at.X);
  EXPECT_EQ(where.Top, at.Y);
  EXPECT_EQ(ran, std::vector<TObject*>{src});  // the first item is the action
  EXPECT_EQ(ownPopped, 1);                      // the tree's own menu was copied, not shown

  // An item without an object: the click is taken and nothing shows.
  tv->SetSelected(node("B"));
  menutest::whenOpen([] {});
  tv->Perform(WM_CONTEXTMENU, WPARAM(tv->Handle()), PointToLParam(at));
  menutest::cancelWhenOpen();
  EXPECT_EQ(ownPopped, 1);
  EXPECT_EQ(ran.size(), 1u);
}
