/*
 * Checks how tree sources report to the views that show them, and how a source class is looked up
 * for a property. The fixture tests put a recording view on a shown form, drive a source and
 * compare what the view heard. Some messages are sent at once; others are posted and arrive when
 * Application->ProcessMessages runs, so a test must pump the queue before it looks for them. The
 * registry test works on global registrations and removes its own at the end.
 */
#include "toolkit/dctslite.h"

#include <gtest/gtest.h>

#include "platform/Menus.h"
#include "platform/StdCtrls.h"
#include "platform/tests/ControlsTestKit.h"
#include "toolkit/tests/SourceViewKit.h"

using namespace srckit;

namespace {

// Supplies a small view on a form that is already shown. Take the view before acting on a source,
// so that nothing the source announces goes unrecorded.
class TreeSourceTest : public ControlsTest {
protected:
  TRecordingView* view() {
    TForm* f = form();
    auto* v = make<TRecordingView>(f, 0, 0, 50, 50);
    f->Show();
    return v;
  }
};

}  // namespace

TEST(NodeRec, AFreshRecordIsAllZeros) {
  TNodeRec r;
  EXPECT_TRUE(IsZero(r, false));
  // The caption ends at the first bar; the remaining parts become columns, one to a line. Text
  // without a bar is all caption.
  EXPECT_EQ(NodeCaption("Cap|x|y"), "Cap");
  EXPECT_EQ(NodeColumns("Cap|x|y"), "x\r\ny");
  EXPECT_EQ(NodeCaption("Plain"), "Plain");
  EXPECT_EQ(NodeColumns("Plain"), "");
}

TEST_F(TreeSourceTest, ABareSourceShowsNothingAndAllowsNothing) {
  TRecordingView* v = view();
  TComponentSource src(nullptr);
  TButton button(nullptr);
  auto k = reinterpret_cast<NativeInt>(&button);
  int children = 0;
  src.EnumChildren(0, TNodeRecProc([&](TNodeRec&) { children++; }));
  src.EnumChildren(k, TNodeRecProc([&](TNodeRec&) { children++; }));
  EXPECT_EQ(children, 0);
  for (Integer op = 0; op <= 16; op++) EXPECT_FALSE(src.CanPerform(k, op)) << op;
  EXPECT_FALSE(src.CanMoveNode(k, k, naAdd));
  // A node cannot be moved onto itself. This second key merely differs from the first; it is not
  // the address of a separate object.
  EXPECT_TRUE(src.CanMoveNode(k, k + 8, naAddChild));
  // The button is a local variable, so a source that freed it here would break the test. Pumping
  // the queue afterwards also catches a message that was posted instead of sent.
  src.DeleteNode(k);
  Application->ProcessMessages();
  EXPECT_TRUE(v->heard.empty());

  String text;
  src.GetItemTexts(k, text);
  // An unnamed component is shown by its class name without the leading T.
  EXPECT_EQ(text, "Button");
  EXPECT_EQ(src.GetKeyClassName(k), "TButton");
  src.GetItemTexts(0, text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(src.GetKeyClassName(0), "");
  EXPECT_FALSE(src.IsActive());
  EXPECT_FALSE(src.HasChildren(k));
  EXPECT_EQ(src.GetParentKey(k), 0);
  EXPECT_EQ(src.GetSortType(), stNone);
}

TEST_F(TreeSourceTest, TheRootRefreshesTheViewsOnceAndItsReleaseEmptiesThem) {
  TRecordingView* v = view();
  TBroadcastLog broadcasts;
  auto* src = new TComponentSource(nullptr);
  auto* root = new TComponent(nullptr);
  src->SetRoot(root);
  // Both messages arrive without pumping the queue, so SetRoot sends them directly. Setting the
  // same root again below leaves the count at two.
  ASSERT_EQ(v->heard.size(), 2u);
  EXPECT_EQ(v->heard[0].Code, tnRefresh);
  EXPECT_EQ(v->heard[0].Rec.Key, 0);
  EXPECT_EQ(v->heard[0].Sender, src);
  EXPECT_EQ(v->heard[1].Code, tnImagesChanged);
  EXPECT_TRUE(src->IsActive());
  src->SetRoot(root);
  EXPECT_EQ(v->heard.size(), 2u);

  v->heard.clear();
  // The source must let go of a root that is freed elsewhere, or Root() would dangle.
  root->Free();
  EXPECT_EQ(src->Root(), nullptr);
  ASSERT_GE(v->heard.size(), 1u);
  EXPECT_EQ(v->heard[0].Code, tnRefresh);
  bool announced = false;
  for (const TDCMessage& m : broadcasts.messages)
    if (m.Msg == DCM_SOURCEROOTREMOVED && m.WParam == reinterpret_cast<NativeInt>(src)) announced = true;
  EXPECT_TRUE(announced);

  // A plain object as root is forgotten as well.
  auto* plain = new TStringList();
  // A string list is not a component, so the source cannot learn of its end through component free
  // notification.
  src->SetRoot(plain);
  v->heard.clear();
  delete plain;
  EXPECT_EQ(src->Root(), nullptr);
  ASSERT_GE(v->heard.size(), 1u);
  EXPECT_EQ(v->heard[0].Code, tnRefresh);
  src->Free();
}

TEST_F(TreeSourceTest, SetCurrentPostsOneNavigationThatCarriesOnlyTheSource) {
  TRecordingView* v = view();
  TComponentSource src(nullptr);
  src.SetCurrent(5);
  EXPECT_TRUE(v->heard.empty());  // posted, not sent
  Application->ProcessMessages();
  ASSERT_EQ(v->heard.size(), 1u);
  EXPECT_TRUE(v->heard[0].Posted);
  EXPECT_EQ(v->heard[0].Code, tnNavigate);
  EXPECT_EQ(v->heard[0].Rec.Data, &src);
  // The record carries no key: with true as second argument IsZero disregards Data, and the rest
  // is zero. A view has to ask GetCurrent for the 5.
  EXPECT_TRUE(IsZero(v->heard[0].Rec, true));
  EXPECT_EQ(src.GetCurrent(), 5);
  v->heard.clear();
  src.SetCurrent(0);
  Application->ProcessMessages();
  EXPECT_TRUE(v->heard.empty());
  EXPECT_EQ(src.GetCurrent(), 0);
}

TEST_F(TreeSourceTest, NotifyInsertAnnouncesTheItemThenItsText) {
  TRecordingView* v = view();
  TComponent root(nullptr);
  TButton item(nullptr);
  auto k = reinterpret_cast<NativeInt>(&item);
  TComponentSource src(nullptr);
  TDCPersistentSource psrc(nullptr);
  for (TComponentSource* s : {&src, static_cast<TComponentSource*>(&psrc)}) {
    s->SetRoot(&root);
    v->heard.clear();
    s->NotifyInsert(k, 0, naAdd, "");
    ASSERT_EQ(v->heard.size(), 2u);
    const TNodeRec& r = v->heard[0].Rec;
    EXPECT_EQ(v->heard[0].Code, tnInsert);
    EXPECT_EQ(r.Key, k);
    // The parent was given as 0. The component source reports the root's address in its place, the
    // persistent source reports -1.
    EXPECT_EQ(r.ParentKey, s == &src ? reinterpret_cast<NativeInt>(&root) : NativeInt(-1));
    EXPECT_EQ(r.Source, s);
    EXPECT_EQ(r.Mode, naAdd);
    EXPECT_EQ(r.Text, "Button");
    EXPECT_EQ(v->heard[1].Code, tnItemsChanged);
    ASSERT_EQ(v->heard[1].List.size(), 1u);
    EXPECT_EQ(v->heard[1].List[0].Key, k);
    EXPECT_EQ(v->heard[1].List[0].Text, "Button");
    s->SetRoot(nullptr);
  }
}

TEST_F(TreeSourceTest, PostedRecordsAreCopiesForTheViewsStillListening) {
  TForm* f = form();
  std::vector<Heard> order;
  auto* first = make<TRecordingView>(f, 0, 0, 10, 10);
  auto* second = make<TRecordingView>(f, 10, 0, 10, 10);
  auto* leaving = make<TRecordingView>(f, 20, 0, 10, 10);
  f->Show();
  // Both views also append to one list, which shows the order of delivery across views.
  first->shared = &order;
  second->shared = &order;
  TComponentSource src(nullptr);
  TNodeRec r = MakeNodeRec(11, 1, &src, "one");
  r.Data = &src;
  PostNodeRec(&src, r, tnInsert);
  r.Key = 22;  // the sender reuses its buffer
  r.Text = "two";
  PostNodeRec(&src, r, tnInsert);
  // This view leaves after the posts but before delivery, so it must hear nothing. Two records to
  // the two remaining views make the four entries checked below.
  leaving->Leave();
  Application->ProcessMessages();
  ASSERT_EQ(order.size(), 4u);
  // last registered first, each record as it was posted
  EXPECT_EQ(order[0].Rec.Key, 11);
  EXPECT_EQ(order[1].Rec.Key, 11);
  EXPECT_EQ(order[2].Rec.Key, 22);
  EXPECT_EQ(order[3].Rec.Text, "two");
  EXPECT_EQ(second->heard[0].Rec.Key, 11);
  EXPECT_EQ(first->heard[1].Rec.Key, 22);
  EXPECT_TRUE(leaving->heard.empty());
  EXPECT_EQ(SourceViews()->PendingCount(), 0);

  // A source freed before the queue runs delivers nothing.
  auto* gone = new TComponentSource(nullptr);
  // SetCurrent and PostNodeRec each leave a posted record. Freeing the source has to drop both,
  // and the pending count must still return to zero.
  gone->SetCurrent(7);
  TNodeRec g = MakeNodeRec(3, 0, gone, "x");
  g.Data = gone;
  PostNodeRec(gone, g, tnInsert);
  gone->Free();
  first->heard.clear();
  second->heard.clear();
  Application->ProcessMessages();
  EXPECT_TRUE(first->heard.empty());
  EXPECT_TRUE(second->heard.empty());
  EXPECT_EQ(SourceViews()->PendingCount(), 0);
}

namespace {
// Classes of their own, so that the units' real registrations stay out of the way.
class TRegBase : public TComponent {
  DECLARE_CLASS(TRegBase, TComponent)
  using TComponent::TComponent;
};
class TRegView : public TRegBase {
  DECLARE_CLASS(TRegView, TRegBase)
  using TRegBase::TRegBase;
};
class TRegLeaf : public TRegView {
  DECLARE_CLASS(TRegLeaf, TRegView)
  using TRegView::TRegView;
};
class TRegMenu : public TRegBase {
  DECLARE_CLASS(TRegMenu, TRegBase)
  using TRegBase::TRegBase;
};
class TRegPopup : public TRegMenu {
  DECLARE_CLASS(TRegPopup, TRegMenu)
  using TRegMenu::TRegMenu;
};
IMPLEMENT_CLASS(TRegBase, p) {}
IMPLEMENT_CLASS(TRegView, p) {}
IMPLEMENT_CLASS(TRegLeaf, p) {}
IMPLEMENT_CLASS(TRegMenu, p) {}
IMPLEMENT_CLASS(TRegPopup, p) {}
}  // namespace

TEST(TreeSourceRegistry, TheNearestAncestorAndTheNamedPropertyWin) {
  RegisterTreeSourceClass(TRegView::StaticClass(), "Items", TComponentSource::StaticClass(), "Tree items");
  RegisterTreeSourceClass(TRegMenu::StaticClass(), "Items", TDCPersistentSource::StaticClass(), "Menu items");
  // This has to run before TRegBase is registered: an entry for Items does not answer for another
  // property, and no ancestor has an entry yet.
  EXPECT_EQ(FindTreeSourceClass(TRegMenu::StaticClass(), "Other"), nullptr);
  RegisterTreeSourceClass(TRegBase::StaticClass(), "", TComponentSource::StaticClass(), "Components");
  RegisterTreeSourceClass(TRegView::StaticClass(), "", TDCPersistentSource::StaticClass(), "Any");
  // The name is matched without regard to case, and the Items entry on TRegView beats the general
  // entry registered later on the same class.
  const TTreeSourceClassInfo* e = FindTreeSourceClass(TRegLeaf::StaticClass(), "items");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Caption, "Tree items");
  e = FindTreeSourceClass(TRegLeaf::StaticClass(), "Other");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Caption, "Any");
  // TRegMenu names only Items; the next ancestor with an entry answers for the rest
  e = FindTreeSourceClass(TRegPopup::StaticClass(), "Items");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Caption, "Menu items");
  e = FindTreeSourceClass(TRegPopup::StaticClass(), "Other");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Caption, "Components");
  EXPECT_EQ(FindTreeSourceClass(TObject::StaticClass(), "Items"), nullptr);
  // an unloaded source class takes its entries along
  UnregisterTreeSourceClasses(TComponentSource::StaticClass());
  UnregisterTreeSourceClasses(TDCPersistentSource::StaticClass());
  EXPECT_EQ(FindTreeSourceClass(TRegLeaf::StaticClass(), "Items"), nullptr);
}
