#include "toolkit/DcDbTree.h"

#include <gtest/gtest.h>

#include "platform/Dialogs.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "platform/tests/TestDataSet.h"

using namespace cctest;

namespace {

std::vector<String> Texts(TCustomTreeView* tv) {
  std::vector<String> r;
  for (TTreeNode* n = tv->Items()->GetFirstNode(); n; n = n->GetNext()) {
    String indent(size_t(n->Level()) * 2, ' ');
    r.push_back(indent + (n->Text().empty() ? String("<placeholder>") : n->Text()));
  }
  return r;
}

// Rows changed behind the dataset's back, as another program changes a table:
// the dataset sees them once it reads again (Refresh).
class TSharedDataSet : public TTestDataSet {
public:
  using TTestDataSet::TTestDataSet;
  void Store(Integer Id, const String& Name, const Variant& Value) {
    for (Row& R : FRows)
      if (R.Values[0].AsInteger() == Id) R.Values[std::size_t(FieldDefs()->Find(Name)->Index())] = Value;
  }
  void Drop(Integer Id) {
    std::erase_if(FRows, [&](const Row& R) { return R.Values[0].AsInteger() == Id; });
  }
};

// The rows (RecordID, ParentId, DESCRIPTION) of a small repository.
class DataTreeTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    RegisterDcDbTreeClasses();
    SetMessageBoxHook(nullptr);
    ds = new TSharedDataSet(nullptr);
    ds->AddFieldDef("RecordID", ftInteger);
    ds->AddFieldDef("ParentId", ftInteger);
    ds->AddFieldDef("DESCRIPTION", ftString, 40);
    for (auto& row : std::vector<std::vector<Variant>>{
             {1, -1, "Sales"}, {2, -1, "Stock"}, {3, 1, "Daily"}, {4, 1, "Weekly"}, {5, 3, "Detail"}})
      ds->AddRow(row);
    ds->Open();
    dsrc = new TDataSource(nullptr);
    dsrc->SetDataSet(ds);
  }
  void TearDown() override {
    SetMessageBoxHook(nullptr);
    ControlsTest::TearDown();
    delete dsrc;
    delete ds;
  }
  void build() {
    f = form(260, 240);
    tv = make<TDCDBTreeView>(f, 10, 10, 220, 200);
    tv->SetRoot(-1);
    tv->SetDisplayField("DESCRIPTION");
    tv->SetRootIndexField("ParentId");
    tv->SetObjectIndexField("RecordID");
    tv->SetDatasource(dsrc);
    f->Show();
    Application->ProcessMessages();
  }
  TTreeNode* node(const String& text) {
    for (TTreeNode* n = tv->Items()->GetFirstNode(); n; n = n->GetNext())
      if (n->Text() == text) return n;
    return nullptr;
  }
  TDCDataSetSource* source() { return tv->DataSetSource(); }
  NativeInt keyOf(Integer id) { return reinterpret_cast<NativeInt>(source()->FindOrCreateKey(id)); }
  Integer currentId() { return ds->FieldByName("RecordID")->AsInteger(); }
  // The rows as "id:parent:text", in storage order.
  std::vector<String> rows() {
    std::vector<String> r;
    for (Integer i = 0; i < ds->StoredCount(); i++)
      r.push_back(VarToStr(ds->StoredValue(i, "RecordID")) + ":" + VarToStr(ds->StoredValue(i, "ParentId")) + ":" +
                  VarToStr(ds->StoredValue(i, "DESCRIPTION")));
    return r;
  }
  // The stored row of an id as "id:parent:text", "-" when there is none.
  String row(Integer id) {
    for (const String& r : rows())
      if (r.rfind(IntToStr(id) + ":", 0) == 0) return r;
    return "-";
  }
  TSharedDataSet* ds = nullptr;
  TDataSource* dsrc = nullptr;
  TForm* f = nullptr;
  TDCDBTreeView* tv = nullptr;
};

}  // namespace

TEST_F(DataTreeTest, TheTopLevelAndTheChildrenComeFromTheParentIds) {
  build();
  EXPECT_EQ(Texts(tv), (std::vector<String>{"Sales", "  <placeholder>", "Stock"}));
  EXPECT_TRUE(node("Sales")->HasChildren());
  EXPECT_FALSE(node("Stock")->HasChildren());
  node("Sales")->Expand(false);
  EXPECT_EQ(Texts(tv), (std::vector<String>{"Sales", "  Daily", "    <placeholder>", "  Weekly", "Stock"}));
  // a record that is its own parent shows nowhere
  ds->AppendRecord({9, 9, "Self"});
  Application->ProcessMessages();
  tv->Refresh();
  node("Sales")->Expand(false);
  EXPECT_EQ(node("Self"), nullptr);
}

TEST_F(DataTreeTest, LoadingFiltersOnTheParentAndPutsTheDatasetBack) {
  build();
  struct Case {
    String filter;
    bool filtered;
    String during;
  };
  const Case cases[] = {{"", false, "ParentId=1"},
                        {"RecordID<100", true, "(RecordID<100) and (ParentId=1)"},
                        {"RecordID<100", false, "ParentId=1"}};
  for (const Case& c : cases) {
    node("Sales")->Collapse(false);
    tv->Refresh();  // Sales not loaded again
    ds->SetFilter(c.filter);
    ds->SetFiltered(c.filtered);
    ds->Locate("RecordID", 2, {});
    std::vector<String> seen;
    ds->AfterScroll = TDataSetNotifyEvent([&](TDataSet* d) {
      if (d->Filtered()) seen.push_back(d->Filter());
    });
    node("Sales")->Expand(false);
    ds->AfterScroll = nullptr;
    ASSERT_FALSE(seen.empty()) << c.filter;
    EXPECT_EQ(seen.front(), c.during);
    EXPECT_EQ(ds->Filter(), c.filter);
    EXPECT_EQ(ds->Filtered(), c.filtered);
    EXPECT_EQ(currentId(), 2);
    EXPECT_NE(node("Weekly"), nullptr);
  }

  // an error in the middle of the load puts everything back as well
  node("Sales")->Collapse(false);
  tv->Refresh();
  ds->SetFilter("RecordID<100");
  ds->SetFiltered(true);
  ds->Locate("RecordID", 2, {});
  ds->AfterScroll = TDataSetNotifyEvent([&](TDataSet* d) {
    if (d->Filtered() && d->FieldByName("RecordID")->AsInteger() == 4) throw Exception("fetch failed");
  });
  String error;
  Application->OnException = TExceptionEvent([&](TObject*, Exception* e) { error = e->Message(); });
  node("Sales")->Expand(false);
  Application->OnException = nullptr;
  EXPECT_EQ(error, "fetch failed");
  ds->AfterScroll = nullptr;
  EXPECT_EQ(ds->Filter(), "RecordID<100");
  EXPECT_TRUE(ds->Filtered());
  EXPECT_EQ(currentId(), 2);
  EXPECT_FALSE(ds->ControlsDisabled());
}

TEST_F(DataTreeTest, AddingNodesPostsRowsWithTheNextIds) {
  build();
  node("Sales")->Expand(false);
  source()->SetNextObjectIndex(7);
  EXPECT_EQ(tv->Nodes()->AddChild(node("Sales"), "New"), nullptr);
  EXPECT_EQ(row(7), "7:1:New");
  EXPECT_EQ(source()->NextObjectIndex(), 8);
  Application->ProcessMessages();
  ASSERT_NE(node("New"), nullptr);
  EXPECT_EQ(node("New")->Parent(), node("Sales"));
  EXPECT_EQ(tv->Selected(), node("New"));

  tv->Nodes()->Add(node("Daily"), "Sib");
  EXPECT_EQ(row(8), "8:1:Sib");
  tv->Nodes()->Add(nullptr, "Top");
  EXPECT_EQ(row(9), "9:-1:Top");
  Application->ProcessMessages();
  ASSERT_NE(node("Top"), nullptr);
  EXPECT_EQ(node("Top")->Parent(), nullptr);
  // an id already stored is skipped
  source()->SetNextObjectIndex(3);
  tv->Nodes()->Add(nullptr, "Again");
  EXPECT_EQ(row(6), "6:-1:Again");
  EXPECT_EQ(source()->NextObjectIndex(), 7);
  source()->SetNextObjectIndex(3);
  tv->Nodes()->Add(nullptr, "More");
  EXPECT_EQ(row(10), "10:-1:More");
  EXPECT_EQ(source()->NextObjectIndex(), 11);
}

TEST_F(DataTreeTest, DeletingANodeDeletesItsSubtreeChildrenFirst) {
  build();
  std::vector<Integer> deleted;
  ds->BeforeDelete = TDataSetNotifyEvent([&](TDataSet* d) { deleted.push_back(d->FieldByName("RecordID")->AsInteger()); });
  SetMessageBoxHook([](TMessageBoxRequest&) { return mrYes; });
  tv->Nodes()->Delete(node("Sales"));
  EXPECT_EQ(deleted, (std::vector<Integer>{5, 3, 4, 1}));
  EXPECT_EQ(rows(), (std::vector<String>{"2:-1:Stock"}));
  EXPECT_EQ(Texts(tv), (std::vector<String>{"Stock"}));

  // a record that is its own parent: that record alone
  deleted.clear();
  ds->AppendRecord({9, 9, "Self"});
  ds->Locate("RecordID", 9, {});
  source()->DeleteNode(source()->GetCurrent());
  EXPECT_EQ(deleted, (std::vector<Integer>{9}));
  EXPECT_EQ(rows(), (std::vector<String>{"2:-1:Stock"}));
}

TEST_F(DataTreeTest, MovesChangeTheParentAndRefuseCycles) {
  build();
  EXPECT_FALSE(source()->CanMoveNode(keyOf(3), keyOf(4), naAdd));       // same parent
  EXPECT_FALSE(source()->CanMoveNode(keyOf(3), keyOf(4), naAddChild));  // whatever the mode
  EXPECT_TRUE(source()->CanMoveNode(keyOf(3), keyOf(1), naAdd));        // beside its parent
  EXPECT_FALSE(source()->CanMoveNode(keyOf(1), keyOf(5), naAddChild));  // into its own subtree
  EXPECT_FALSE(source()->CanMoveNode(keyOf(1), keyOf(5), naAdd));
  EXPECT_TRUE(source()->CanMoveNode(keyOf(3), keyOf(2), naAddChild));
  node("Sales")->Expand(false);
  source()->MoveNode(keyOf(3), keyOf(2), naAddChild);
  EXPECT_EQ(rows()[2], "3:2:Daily");
  EXPECT_EQ(node("Daily")->Parent(), node("Stock"));
  EXPECT_EQ(Texts(tv), (std::vector<String>{"Sales", "  Weekly", "Stock", "  Daily", "    <placeholder>"}));
}

// A node dropped on another goes beside it; never onto its sibling, nor into
// its own subtree.
TEST_F(DataTreeTest, DragAndDropMovesANodeBesideTheNodeDroppedOn) {
  build();
  node("Sales")->Expand(false);
  node("Daily")->Expand(false);
  tv->SetDragMode(dmAutomatic);
  tv->SetFocus();
  bool hilited = false;  // the node dropped on, as the drag passed over it
  auto drag = [&](const String& from, const String& to) {
    SCOPED_TRACE(from + " onto " + to);
    for (const String& t : {from, to}) {
      ASSERT_NE(node(t), nullptr);
      node(t)->MakeVisible();
    }
    auto at = [&](const String& t) {
      TRect r = node(t)->DisplayRect(true);
      return tv->ClientToScreen({r.Left + 3, (r.Top + r.Bottom) / 2});
    };
    TPoint p = at(from);
    press(p, true);
    moveTo({p.X, p.Y + 8});
    ASSERT_TRUE(tv->Dragging());
    moveTo(at(to));
    hilited = tv->GetNodeStates(node(to)).Contains(dnsDropHilited);
    press(at(to), false);
    EXPECT_FALSE(tv->GetNodeStates(node(to)).Contains(dnsDropHilited));
    Application->ProcessMessages();
    EXPECT_FALSE(tv->Dragging());
  };
  struct Case {
    const char* from;
    const char* to;
    Integer id;
    const char* stored;
    const char* parent;  // the node shown above it afterwards, "" at the top
    bool taken;          // the drop is accepted (and the node dropped on marked)
  } cases[] = {
      {"Weekly", "Daily", 4, "4:1:Weekly", "Sales", false},  // a sibling: refused
      {"Stock", "Sales", 2, "2:-1:Stock", "", false},        // siblings at the top
      {"Sales", "Detail", 1, "1:-1:Sales", "", false},       // its own subtree
      {"Weekly", "Stock", 4, "4:-1:Weekly", "", true},       // elsewhere: beside it
      {"Detail", "Daily", 5, "5:1:Detail", "Sales", true},   // its parent: beside it
  };
  for (const Case& c : cases) {
    drag(c.from, c.to);
    EXPECT_EQ(hilited, c.taken) << c.from;
    EXPECT_EQ(row(c.id), c.stored) << c.from;
    ASSERT_NE(node(c.from), nullptr) << c.from;
    TTreeNode* p = node(c.from)->Parent();
    EXPECT_EQ(p ? p->Text() : String(), c.parent) << c.from;
  }
  EXPECT_EQ(rows(), (std::vector<String>{"1:-1:Sales", "2:-1:Stock", "3:1:Daily", "4:-1:Weekly", "5:1:Detail"}));
}

// Another program renamed, added, moved and deleted records: once the dataset
// has read them again the tree shows them, on the node and with the branches
// the user had, as far as they are still there.
TEST_F(DataTreeTest, ARereadShowsWhatOthersChangedAndKeepsTheUsersPlace) {
  build();
  node("Sales")->Expand(false);
  node("Daily")->Expand(false);
  tv->SetFocus();
  tv->SetSelected(node("Weekly"));
  Application->ProcessMessages();
  ASSERT_EQ(currentId(), 4);
  ds->SetRenumberOnRefresh(true);
  ds->Store(4, "DESCRIPTION", "Weekly2");
  ds->Store(5, "ParentId", 2);
  ds->AddRow({6, 3, "Monthly"});
  ds->Refresh();
  source()->Reread();
  Application->ProcessMessages();
  EXPECT_EQ(Texts(tv),
            (std::vector<String>{"Sales", "  Daily", "    Monthly", "  Weekly2", "Stock", "  <placeholder>"}));
  EXPECT_TRUE(node("Daily")->Expanded());
  EXPECT_EQ(tv->Selected(), node("Weekly2"));
  EXPECT_EQ(currentId(), 4);
  node("Stock")->Expand(false);
  EXPECT_EQ(node("Detail")->Parent(), node("Stock"));
  // The key knows its new parent: Stock may not go beside what is now its own child.
  EXPECT_FALSE(source()->CanMoveNode(keyOf(2), keyOf(5), naAdd));

  // The node selected is gone: the first one is selected, and its record is current.
  ds->Locate("RecordID", 2, {});
  ds->Drop(4);
  ds->Refresh();
  source()->Reread();
  Application->ProcessMessages();
  EXPECT_EQ(node("Weekly2"), nullptr);
  EXPECT_EQ(tv->Selected(), node("Sales"));
  EXPECT_EQ(currentId(), 1);
  EXPECT_EQ(source()->Keys()->Find(4), nullptr);
}

TEST_F(DataTreeTest, TheTreeFollowsTheDataset) {
  build();
  node("Sales")->Expand(false);
  tv->SetFocus();
  tv->SetSelected(node("Weekly"));
  EXPECT_EQ(currentId(), 4);
  // an edit of the display field renames the node
  ds->Edit();
  ds->FieldByName("DESCRIPTION")->SetAsString("W2");
  ds->Post();
  Application->ProcessMessages();
  EXPECT_NE(node("W2"), nullptr);
  // a row deleted through the dataset takes its node along
  ds->Locate("RecordID", 2, {});
  Application->ProcessMessages();
  ds->Delete();
  Application->ProcessMessages();
  EXPECT_EQ(node("Stock"), nullptr);
  // a row under a node never loaded sends nothing
  std::vector<Integer> codes;
  struct Spy : TObject {
    std::vector<Integer>* codes;
    void Heard(TObject*, NativeInt, NativeInt code) { codes->push_back(Integer(code)); }
  } spy;
  spy.codes = &codes;
  SourceViews()->Add(TDCNotifyProc(&spy, &Spy::Heard));
  ds->AppendRecord({20, 5, "Deep"});
  Application->ProcessMessages();
  SourceViews()->RemoveObject(&spy);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), tnInsert), 0);
}

TEST_F(DataTreeTest, ARefreshThatRenumbersTheBookmarksLosesNothing) {
  build();
  node("Sales")->Expand(false);
  ds->SetRenumberOnRefresh(true);
  ds->Locate("RecordID", 4, {});
  Application->ProcessMessages();
  ds->Refresh();
  Application->ProcessMessages();
  EXPECT_EQ(Texts(tv), (std::vector<String>{"Sales", "  Daily", "    <placeholder>", "  Weekly", "Stock"}));
  ds->First();
  Application->ProcessMessages();
  source()->RenameNode(reinterpret_cast<NativeInt>(source()->Keys()->Find(4)), "Weekly2");
  EXPECT_EQ(rows(), (std::vector<String>{"1:-1:Sales", "2:-1:Stock", "3:1:Daily", "4:1:Weekly2", "5:3:Detail"}));
  EXPECT_NE(node("Weekly2"), nullptr);
}

// A pending edit that a load of children posts is heard once the load is over,
// for its own record: the record current later does not give its text and id
// to the node of the record edited.
TEST_F(DataTreeTest, AnEditPostedByALoadRenamesOnlyItsOwnNode) {
  build();
  ds->Locate("RecordID", 2, {});
  Application->ProcessMessages();
  ds->Edit();
  ds->FieldByName("DESCRIPTION")->SetAsString("Stock2");
  node("Sales")->Expand(false);
  Application->ProcessMessages();
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(row(2), "2:-1:Stock2");
  EXPECT_EQ(Texts(tv), (std::vector<String>{"Sales", "  Daily", "    <placeholder>", "  Weekly", "Stock2"}));
  ds->Locate("RecordID", 1, {});
  Application->ProcessMessages();
  EXPECT_EQ(Texts(tv), (std::vector<String>{"Sales", "  Daily", "    <placeholder>", "  Weekly", "Stock2"}));
  for (Integer id : {1, 2}) {
    ASSERT_NE(source()->Keys()->Find(id), nullptr) << id;
    EXPECT_EQ(source()->Keys()->Find(id)->Id, id);
  }
}

// With navigation on, the tree follows the dataset's moves to where it stands
// last; a navigation the dataset has moved past is not replayed (replayed, it
// moved the dataset back, whose move was posted again, for good).
TEST_F(DataTreeTest, ANavigationTheDatasetMovedPastIsNotReplayed) {
  build();
  tv->SetOptions(tv->Options() + TtreeViewOptions{toCanNavigate});
  node("Sales")->Expand(false);
  tv->SetFocus();
  Application->ProcessMessages();
  ASSERT_TRUE(tv->Focused());
  for (Integer id : {1, 4, 2}) ds->Locate("RecordID", id, {});
  MSG msg;
  // The view only follows: the dataset is not moved again.
  int moves = 0;
  ds->AfterScroll = TDataSetNotifyEvent([&](TDataSet*) { ++moves; });
  for (int i = 0; i < 200 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  ds->AfterScroll = nullptr;
  EXPECT_EQ(moves, 0);
  EXPECT_EQ(currentId(), 2);
  EXPECT_EQ(tv->Selected(), node("Stock"));
  // Left over on a failure, moves would go on without it.
  tv->SetOptions(tv->Options() - TtreeViewOptions{toCanNavigate});
}
