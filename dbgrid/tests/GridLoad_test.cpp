/*
 * Checks how a grid turns the records of a dataset into rows in its partial-load, load-all and
 * grouped modes. The fixture makes a form, a grid and a data source without a dataset; a test sets
 * the mode, and Open then fills a new dataset and opens it, which loads the rows. Counting
 * subclasses of the grid and the dataset record reloads and Locate calls, so a test can check what
 * an action cost as well as its result. Those counters also run during set-up and opening, so they
 * are set to zero just before the step being measured.
 */
#include <gtest/gtest.h>

#include "dbgrid/dxDBGrid.h"
#include "platform/Forms.h"
#include "platform/WinApi.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "platform/tests/ControlsTestKit.h"
#include "platform/tests/TestDataSet.h"
#include "platform/tests/TestFiles.h"
#include "dbgrid/tests/BiffReader.h"

#include <memory>
#include <set>

namespace {

// Counts its reloads and whether they were given old rows to reuse.
class TLoadGrid : public TdxDBGrid {
public:
  explicit TLoadGrid(TComponent* owner) : TdxDBGrid(owner) {}
  // A list passed in means that old rows are there to be reused, so Refreshes counts a part of
  // Reloads and not a separate kind of call.
  void ReloadAllNodes(std::vector<TdxDBGridNode*>* expandList) override {
    Reloads++;
    if (expandList) Refreshes++;
    TdxDBGrid::ReloadAllNodes(expandList);
  }
  Integer Reloads = 0, Refreshes = 0;
};

// Counts the Locate calls made on it.
class TLocatingDataSet : public TTestDataSet {
public:
  // Tells a move made through Locate from one made by position, which leaves this count alone
  // while the dataset ends on the same record.
  bool Locate(const String& keyFields, const Variant& keyValues, TLocateOptions options) override {
    Locates++;
    return TTestDataSet::Locate(keyFields, keyValues, options);
  }
  Integer Locates = 0;
};

struct TLoadEvents : TObject {
  std::vector<TCursor> Cursors;
  Integer GroupLists = 0;
  bool Refuse = false;
  // Takes the cursor at the moment a row is read, because by the time the load returns the
  // hourglass is gone again.
  void Refreshed(TObject*, TdxTreeListNode*) { Cursors.push_back(Screen->Cursor()); }
  void GroupList(TObject*) { GroupLists++; }
  // Answers through allow, so switching Refuse changes the grid's decision without replacing the
  // handler.
  void AddGroup(TObject*, TdxDBTreeListColumn*, bool& allow) { allow = !Refuse; }
};

// Deliberately not in alphabetical order, so that sorted groups (Ops, Sales, Tech) can be told
// from record order.
const char* const kDepts[] = {"Tech", "Sales", "Ops"};

// A grid with the columns ID, NAME and DEPT (KeyField ID) over records
// ID 1..n, NAME "N0001".., DEPT Tech, Sales, Ops in turn.
class GridLoadTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Form = form(420, 400);
    Form->Font()->SetName(FixedMetricsFontName);
    Form->Font()->SetHeight(-13);
    Form->Show();
    Grid = MakeGrid();
    Id = Column(Grid, "ID");
    NameColumn = Column(Grid, "NAME");
    Dept = Column(Grid, "DEPT");
    Dept->SetCaption("Dept");
    Source = new TDataSource(Form);
    Grid->SetDataSource(Source);
  }
  // The dataset is released after the base class has torn down its part, since Source may point at
  // it until then.
  void TearDown() override {
    ControlsTest::TearDown();
    DS.reset();
  }
  // Leaves the new grid without a data source or columns, so a test can put a second grid beside
  // the first and connect it to the same Source.
  TLoadGrid* MakeGrid() {
    auto* grid = new TLoadGrid(Form);
    grid->SetParent(Form);
    grid->SetBorderStyle(bsNone);
    grid->SetScrollBars(ssVertical);
    grid->SetBounds(0, 0, 400, 250);
    grid->SetKeyField("ID");
    return grid;
  }
  TdxDBGridColumn* Column(TCustomdxDBGrid* grid, const String& field) {
    auto* column = static_cast<TdxDBGridColumn*>(grid->CreateColumn(TdxDBGridColumn::StaticClass()));
    column->SetFieldName(field);
    return column;
  }
  // The source lets go of the old dataset before the assignment to DS destroys it, and takes the
  // new one before it is opened, so the grid loads on opening. Record 5 becomes 5, "N0005",
  // "Sales", since (5 - 1) % 3 is 1.
  void Open(Integer rows) {
    Source->SetDataSet(nullptr);
    DS = std::make_unique<TLocatingDataSet>();
    DS->AddFieldDef("ID", ftInteger);
    DS->AddFieldDef("NAME", ftString, 10);
    DS->AddFieldDef("DEPT", ftString, 10);
    for (Integer i = 1; i <= rows; i++) DS->AddRow({i, Format("N%.4d", i), kDepts[(i - 1) % 3]});
    Source->SetDataSet(DS.get());
    DS->Open();
  }
  void LoadAll(TdxDBGridOptions extra = {}) {
    // Adds to the options already set and takes none away, so repeated calls pile up; a test that
    // wants an option off has to subtract it itself.
    Grid->SetOptions(Grid->Options() + TdxDBGridOptions{egoLoadAllRecords} + extra);
  }
  // Makes the rows area rows whole rows high (a capacity of rows + 1).
  void FitRows(Integer rows) {
    // Each pass changes the grid's height by the gap between the rows area wanted and the one it
    // has: for 9 rows of 17 and an area of 230, by 153 - 230 = -77. Once the area fits, a further
    // pass changes nothing.
    for (int pass = 0; pass < 3; pass++)
      Grid->SetBounds(0, 0, 400, Grid->Height() + rows * H() - Grid->GetRowsRect().Height());
    ASSERT_EQ(Grid->GetRowsRect().Height(), rows * H());
  }
  Integer H() { return Grid->DefaultRowHeight(); }
  // Gives -1 for no row, a key that no record has, so a missing focus shows up as a failed
  // comparison and not as a crash.
  static Integer Key(TdxTreeListNode* node) {
    return node ? static_cast<Integer>(static_cast<TdxDBGridNode*>(node)->KeyValue) : -1;
  }
  static TdxDBGridNode* Row(TdxTreeListNode* node) { return static_cast<TdxDBGridNode*>(node); }
  Integer Current() { return DS->FieldByName("ID")->AsInteger(); }
  // Searches the top level only. In a grouped grid that means the group rows, which carry the key
  // of their first record. The result is null when no row has the key.
  TdxTreeListNode* NodeOf(Integer key) {
    for (Integer i = 0; i < Grid->Count(); i++)
      if (Key(Grid->Items(i)) == key) return Grid->Items(i);
    return nullptr;
  }

  TForm* Form = nullptr;
  TLoadGrid* Grid = nullptr;
  TdxDBGridColumn *Id = nullptr, *NameColumn = nullptr, *Dept = nullptr;
  std::unique_ptr<TLocatingDataSet> DS;
  TDataSource* Source = nullptr;
};

}  // namespace

// ---------------------------------------------------------------------------
// The partial-load mode.

TEST_F(GridLoadTest, ThePartialWindowIsTheBufferCountOrFiveScreens) {
  // The window is the larger of the buffer count and five times the row capacity: 29 rows give 30
  // * 5 = 150, above the 100 set, while 9 rows give 10 * 5 = 50, so the 100 stands.
  struct Case {
    Integer Rows, Window;
  } cases[] = {{29, 150}, {9, 100}};
  for (const Case& c : cases) {
    Grid->SetPartialLoad(true);
    Grid->SetPartialLoadBufferCount(100);
    FitRows(c.Rows);
    Open(1000);
    EXPECT_EQ(Grid->GetVisibleRowCapacity(), c.Rows + 1);
    EXPECT_EQ(Grid->PartialLoadWindow(), c.Window);
    // From the first record the forward pass makes up the window.
    EXPECT_EQ(Grid->Count(), c.Window);
    EXPECT_EQ(Key(Grid->Items(0)), 1);
    EXPECT_EQ(Key(Grid->Items(c.Window - 1)), c.Window);
  }
}

TEST_F(GridLoadTest, ThePartialWindowLiesAroundTheCurrentRecord) {
  Grid->SetPartialLoad(true);
  FitRows(9);
  Open(1000);
  // Moves from record 1 to record 500. The window of 100 then holds 50 records up to and including
  // the current one, 451 to 500, and the 50 after it, 501 to 550, which puts the focus at index
  // 49.
  DS->MoveBy(499);
  ASSERT_EQ(Grid->Count(), 100);
  for (Integer i = 0; i < 100; i++) {
    EXPECT_EQ(Key(Grid->Items(i)), 451 + i);
    EXPECT_EQ(Row(Grid->Items(i))->RecordIndex, i);
  }
  EXPECT_EQ(Key(Grid->FocusedNode()), 500);
  EXPECT_EQ(Grid->FocusedNode(), Grid->Items(49));
  EXPECT_FALSE(Grid->BOFLoaded());
  EXPECT_FALSE(Grid->EOFLoaded());
  EXPECT_EQ(Current(), 500);

  // Near the start the backward pass stops at the first record and the forward one goes on.
  DS->First();
  DS->MoveBy(2);
  Grid->ReloadAllNodes(nullptr);
  ASSERT_EQ(Grid->Count(), 100);
  // The current record keeps the index 49 that it has with a full backward half. Only two records
  // lie before record 3, so the numbering starts at 47 and not at zero.
  for (Integer i = 0; i < 100; i++) EXPECT_EQ(Row(Grid->Items(i))->RecordIndex, 47 + i);
  EXPECT_EQ(Key(Grid->Items(0)), 1);
  EXPECT_EQ(Key(Grid->Items(2)), 3);
  EXPECT_EQ(Row(Grid->Items(2))->RecordIndex, 49);
  EXPECT_EQ(Key(Grid->Items(99)), 100);
  EXPECT_TRUE(Grid->BOFLoaded());
  EXPECT_FALSE(Grid->EOFLoaded());
  EXPECT_EQ(Current(), 3);

  Open(0);
  EXPECT_EQ(Grid->Count(), 0);
  EXPECT_TRUE(Grid->BOFLoaded());
  EXPECT_TRUE(Grid->EOFLoaded());
}

TEST_F(GridLoadTest, ThePartialWindowGrowsOnScrollingAndFollowsAMoveFromOutside) {
  Grid->SetPartialLoad(true);
  FitRows(10);
  Open(1000);
  DS->MoveBy(499);
  ASSERT_EQ(Key(Grid->Items(0)), 451);
  // Scrolling close to the start of the window loads another 100 records in front of it. They are
  // numbered downwards from the old first row, hence -100. The top row stays on the record it was
  // asked for, 451 + 5 = 456, and the dataset stays on 500.
  Grid->SetTopIndex(5);
  ASSERT_EQ(Grid->Count(), 200);
  EXPECT_EQ(Key(Grid->Items(0)), 351);
  EXPECT_EQ(Row(Grid->Items(0))->RecordIndex, -100);
  EXPECT_EQ(Key(Grid->Items(99)), 450);
  EXPECT_EQ(Key(Grid->TopNode()), 456);
  EXPECT_EQ(Current(), 500);

  // Record 800 lies outside the loaded 351 to 550, so a new window of the usual size is built
  // around it and the grown one is dropped.
  DS->MoveBy(300);
  ASSERT_EQ(Grid->Count(), 100);
  EXPECT_EQ(Key(Grid->Items(0)), 751);
  EXPECT_EQ(Key(Grid->Items(99)), 850);
  EXPECT_EQ(Key(Grid->FocusedNode()), 800);

  // Saving every row reads the dataset, not the window.
  TTestDir dir;
  Grid->SaveToXLS(dir.File("all.xls"), true);
  // Numbers in the first column: the ID of each record.
  std::set<int> sheetRows;
  // A set of row numbers counts a sheet row once, however many cells match in it.
  for (const auto& [place, cell] : ReadCells(ReadRecords(ReadTextFile(dir.File("all.xls")))))
    if (place.second == 0 && cell.Type == 0x027E) sheetRows.insert(place.first);
  EXPECT_EQ(sheetRows.size(), 1000u);
  Grid->SaveToHTML(dir.File("all.htm"), true);
  std::string page = ReadTextFile(dir.File("all.htm"));
  size_t rows = 0;
  for (size_t at = page.find("<TR>"); at != std::string::npos; at = page.find("<TR>", at + 1)) rows++;
  EXPECT_EQ(rows, 1000u);
  // Record 1 is far outside the window of 751 to 850, so finding it shows that the page came from
  // the dataset. The check after it makes sure that the walk through the records ended back on the
  // current one.
  EXPECT_NE(page.find(">1</FONT>"), std::string::npos);
  EXPECT_EQ(Current(), 800);
}

// ---------------------------------------------------------------------------
// The load-all mode.

TEST_F(GridLoadTest, LoadingAllRecordsMakesARowOfEachUnderTheHourglass) {
  TLoadEvents events;
  // Attached before the dataset is opened, because the cursor has to be seen during that first
  // load.
  Grid->OnRefreshNodeData = TTLExpandedEvent(&events, &TLoadEvents::Refreshed);
  LoadAll({egoShowHourGlass});
  Open(1000);
  ASSERT_EQ(Grid->Count(), 1000);
  EXPECT_EQ(Grid->LoadedRecordCount(), 1000);
  ASSERT_FALSE(events.Cursors.empty());
  EXPECT_EQ(events.Cursors.front(), crHourGlass);
  EXPECT_EQ(Screen->Cursor(), crDefault);
  TdxDBGridNode* row = Row(Grid->Items(4));
  EXPECT_EQ(row->Strings(1), "N0005");
  // Numbers keep their values; texts are their own values; a missing cell is empty.
  EXPECT_EQ(VarType(row->Values(0)), varInteger);
  EXPECT_EQ(static_cast<Integer>(row->Values(0)), 5);
  EXPECT_EQ(row->Values(1).AsString(), "N0005");
  // The grid has columns 0 to 2, so cell 7 does not exist; reading it gives an empty record.
  TdxDBGridCellRecord missing = row->ReadCell(7);
  EXPECT_EQ(missing.Flag, 0);
  EXPECT_TRUE(missing.Value.IsNull());
  EXPECT_TRUE(missing.Key.IsNull());

  // A reload brings back the record at the top.
  FitRows(10);
  Grid->SetTopIndex(300);
  // The key is kept and not the node, because a reload may replace the row objects.
  Integer top = Key(Grid->TopNode());
  ASSERT_GT(top, 1);
  Grid->ReloadNodes();
  EXPECT_EQ(Key(Grid->TopNode()), top);

  // Without a key field rows cannot follow the dataset: none are made.
  Grid->SetKeyField("");
  EXPECT_EQ(Grid->Count(), 0);
}

TEST_F(GridLoadTest, TheFocusFollowsTheDataSetAndMovesItByKeyOrByPosition) {
  LoadAll();
  Open(1000);
  DS->Locate("ID", 700, {});
  EXPECT_EQ(Key(Grid->FocusedNode()), 700);

  LoadAll({egoUseLocate});
  // Cleared after the options change, so that nothing done in response to it is counted.
  Grid->Reloads = 0;
  DS->Locates = 0;
  NodeOf(20)->SetFocused(true);
  EXPECT_EQ(Current(), 20);
  EXPECT_EQ(DS->Locates, 1);
  EXPECT_EQ(Grid->Reloads, 0);
  EXPECT_EQ(Key(Grid->FocusedNode()), 20);

  // Without egoUseLocate the dataset must reach the same record by position alone, with no Locate
  // and no reload.
  Grid->SetOptions(Grid->Options() - TdxDBGridOptions{egoUseLocate});
  DS->Locates = 0;
  NodeOf(40)->SetFocused(true);
  EXPECT_EQ(Current(), 40);
  EXPECT_EQ(DS->Locates, 0);
  EXPECT_EQ(Grid->Reloads, 0);

  // With navigation off, the focus moves within the grid while the dataset stays on record 40.
  Grid->SetOptions(Grid->Options() - TdxDBGridOptions{egoCanNavigation});
  NodeOf(60)->SetFocused(true);
  EXPECT_EQ(Key(Grid->FocusedNode()), 60);
  EXPECT_EQ(Current(), 40);
}

TEST_F(GridLoadTest, FocusingAnotherRowPostsTheEditedRecordFirst) {
  LoadAll();
  Open(20);
  NodeOf(5)->SetFocused(true);
  ASSERT_EQ(Current(), 5);
  // A changed key keeps the focus on the edited row.
  DS->Edit();
  DS->FieldByName("ID")->SetAsInteger(9999);
  // Asking for row 8 posts the edit first. As the key changed from 5 to 9999, the focus stays on
  // the edited row and the request for row 8 is dropped.
  NodeOf(8)->SetFocused(true);
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(static_cast<Integer>(DS->StoredValue(4, "ID")), 9999);
  EXPECT_EQ(Key(Grid->FocusedNode()), 9999);
  EXPECT_EQ(Current(), 9999);
  // Otherwise the row asked for takes the focus once the record is posted.
  DS->Edit();
  DS->FieldByName("NAME")->SetAsString("EDITED");
  NodeOf(8)->SetFocused(true);
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(DS->StoredValue(4, "NAME").AsString(), "EDITED");
  EXPECT_EQ(Key(Grid->FocusedNode()), 8);
  EXPECT_EQ(Current(), 8);
}

// ---------------------------------------------------------------------------
// The dataset's news.

TEST_F(GridLoadTest, ASmartRefreshReadsOneRowAndTheEndsReloadAll) {
  LoadAll({egoSmartRefresh});
  Open(1000);
  DS->Locate("ID", 500, {});
  // The pointer is kept so that the checks after the post can show that the same row object was
  // read again and not replaced.
  TdxTreeListNode* node = Grid->FocusedNode();
  ASSERT_EQ(Key(node), 500);
  Grid->Reloads = 0;
  DS->Edit();
  DS->FieldByName("NAME")->SetAsString("CHANGED");
  DS->Post();
  EXPECT_EQ(Grid->Reloads, 0);
  EXPECT_EQ(Grid->FocusedNode(), node);
  EXPECT_EQ(node->Strings(1), "CHANGED");
  // Going to either end reloads the rows even with egoSmartRefresh. The count is not cleared in
  // between, so it reads 1 here and 2 after First.
  DS->Last();
  EXPECT_EQ(Grid->Reloads, 1);
  DS->First();
  EXPECT_EQ(Grid->Reloads, 2);
  EXPECT_EQ(Key(Grid->FocusedNode()), 1);
}

TEST_F(GridLoadTest, InsertAndAppendMakeRowsThatTakeThePostedValues) {
  LoadAll({egoSmartRefresh});
  Open(10);
  DS->Locate("ID", 5, {});
  ASSERT_EQ(Grid->FocusedNode(), Grid->Items(4));
  DS->Insert();
  ASSERT_EQ(Grid->Count(), 11);
  // The new row goes in front of record 5, at index 4, and pushes that record to index 5. Posting
  // must fill this same row and not make another.
  TdxTreeListNode* inserted = Grid->Items(4);
  EXPECT_EQ(Grid->FocusedNode(), inserted);
  EXPECT_EQ(Key(Grid->Items(5)), 5);
  DS->FieldByName("ID")->SetAsInteger(100);
  DS->FieldByName("NAME")->SetAsString("NEW");
  DS->Post();
  EXPECT_EQ(Grid->Items(4), inserted);
  EXPECT_EQ(Key(inserted), 100);
  EXPECT_EQ(inserted->Strings(1), "NEW");

  DS->Append();
  ASSERT_EQ(Grid->Count(), 12);
  // Appending puts the row after all the others, whichever record was current before.
  TdxTreeListNode* appended = Grid->Items(11);
  EXPECT_EQ(Grid->FocusedNode(), appended);
  DS->FieldByName("ID")->SetAsInteger(101);
  DS->FieldByName("NAME")->SetAsString("LAST");
  DS->Post();
  EXPECT_EQ(Key(appended), 101);
  EXPECT_EQ(appended->Strings(1), "LAST");
}

TEST_F(GridLoadTest, TheReloadOfOneGridOnlyMovesTheFocusOfAnother) {
  LoadAll();
  TLoadGrid* other = MakeGrid();
  Column(other, "ID");
  Column(other, "NAME");
  other->SetOptions(other->Options() + TdxDBGridOptions{egoLoadAllRecords});
  other->SetDataSource(Source);
  Open(50);
  ASSERT_EQ(other->Count(), 50);
  DS->MoveBy(9);
  EXPECT_EQ(Key(other->FocusedNode()), 10);
  other->Reloads = 0;
  Grid->Reloads = 0;
  // Both grids listen to one data source, so the second hears of whatever this reload does to the
  // dataset. It must not answer with a reload of its own, and its focus must end where it was.
  Grid->ReloadNodes();
  EXPECT_EQ(Grid->Reloads, 1);
  EXPECT_EQ(other->Reloads, 0);
  EXPECT_EQ(Key(other->FocusedNode()), 10);
}

// ---------------------------------------------------------------------------
// Grouping.

TEST_F(GridLoadTest, GroupingByAColumnMakesGroupRowsInItsOrder) {
  Open(9);
  ASSERT_TRUE(Grid->IsGridMode());
  // Grouping alone switches the grid to load-all mode, although the option was not set. It also
  // hides the column and sorts it upwards.
  Dept->SetGroupIndex(0);
  EXPECT_TRUE(Grid->IsLoadAllMode());
  EXPECT_FALSE(Dept->Visible());
  EXPECT_EQ(Dept->Sorted(), csUp);
  ASSERT_EQ(Grid->Count(), 3);
  const char* order[] = {"Ops", "Sales", "Tech"};
  for (Integer g = 0; g < 3; g++) {
    TdxDBGridNode* group = Row(Grid->Items(g));
    EXPECT_EQ(group->GroupValue.AsString(), order[g]);
    ASSERT_EQ(group->Count(), 3);
    for (Integer r = 0; r < 3; r++) EXPECT_EQ(Row(group->Items(r))->Strings(2), order[g]);
    // A group row stands for its first record and shares its key and record index. The Ops group
    // therefore has key 3, the first record with that department.
    EXPECT_TRUE(dxSameVariant(group->KeyValue, Row(group->Items(0))->KeyValue));
    EXPECT_EQ(group->RecordIndex, Row(group->Items(0))->RecordIndex);
    EXPECT_FALSE(group->Expanded());
  }
  EXPECT_EQ(Key(Grid->Items(0)), 3);
  EXPECT_EQ(Grid->Items(1)->Strings(0), "Dept : Sales ");
  EXPECT_EQ(Grid->GetCellText(Grid->Items(1), 1), "Dept : Sales ");
  // A picture in a readable face: three group rows, the second open over its records.
  Form->Font()->SetName("Arial");
  Form->Font()->SetHeight(-13);
  NameColumn->SetWidth(120);
  Grid->Items(1)->Expand(false);
  // The search looks at top-level rows only, so this focuses the Sales group row, whose key is
  // that of its first record, 2.
  NodeOf(2)->SetFocused(true);
  cctest::savePng(Form, "dbgrid-groups.png");
}

TEST_F(GridLoadTest, AColumnIsGroupedOnlyWhereGroupingMakesSense) {
  Source->SetDataSet(nullptr);
  DS = std::make_unique<TLocatingDataSet>();
  DS->AddFieldDef("ID", ftInteger);
  DS->AddFieldDef("NAME", ftString, 10);
  DS->AddFieldDef("DEPT", ftString, 10);
  DS->AddFieldDef("NOTE", ftMemo);
  DS->AddRow({1, "a", "x", "note"});
  Source->SetDataSet(DS.get());
  DS->Open();
  TdxDBGridColumn* note = Column(Grid, "NOTE");
  // A second column over a field that already has one: once Dept is grouped, this one is refused
  // as well, because the rule looks at the field and not just at the column.
  TdxDBGridColumn* again = Column(Grid, "DEPT");
  TLoadEvents events;
  Grid->OnAddGroupColumn = TAddGroupColumnEvent(&events, &TLoadEvents::AddGroup);
  EXPECT_TRUE(Grid->CanGroupColumn(NameColumn));
  EXPECT_FALSE(Grid->CanGroupColumn(note));
  NameColumn->SetDisableGrouping(true);
  EXPECT_FALSE(Grid->CanGroupColumn(NameColumn));
  NameColumn->SetDisableGrouping(false);
  events.Refuse = true;
  EXPECT_FALSE(Grid->CanGroupColumn(NameColumn));
  events.Refuse = false;
  Dept->SetGroupIndex(0);
  ASSERT_EQ(Grid->GroupColumnCount(), 1);
  EXPECT_FALSE(Grid->CanGroupColumn(Dept));
  EXPECT_FALSE(Grid->CanGroupColumn(again));
  // The only visible column stays a column.
  for (TdxDBGridColumn* c : {Id, note, again}) c->SetVisible(false);
  EXPECT_FALSE(Grid->CanGroupColumn(NameColumn));
  // The setter keeps to the same rule as CanGroupColumn. NAME is the last visible column, so the
  // request is dropped and its index stays -1.
  NameColumn->SetGroupIndex(1);
  EXPECT_EQ(NameColumn->GroupIndex(), -1);
  EXPECT_EQ(Grid->GroupColumnCount(), 1);
  Grid->ClearGrouping();
  Grid->SetDefaultFields(true);
  ASSERT_GT(Grid->ColumnCount(), 0);
  EXPECT_FALSE(Grid->CanGroupColumn(Grid->DBColumns(1)));
}

TEST_F(GridLoadTest, GroupingAndUngroupingInOneBracketRefreshesTheRows) {
  TLoadEvents events;
  Grid->OnReloadGroupList = TNotifyEvent(&events, &TLoadEvents::GroupList);
  Open(9);
  events.GroupLists = 0;
  Dept->SetGroupIndex(0);
  EXPECT_EQ(events.GroupLists, 1);
  Grid->Reloads = Grid->Refreshes = 0;
  // Inside the bracket the group list changes at once, as the count of 2 shows, but the rows wait
  // for the end.
  Grid->BeginGroupingUpdate();
  NameColumn->SetGroupIndex(1);
  EXPECT_EQ(Grid->GroupColumnCount(), 2);
  NameColumn->SetGroupIndex(-1);
  Grid->EndGroupingUpdate();
  // Still the one call made for Dept: the list of groups ended the bracket as it began it, so
  // there was no new list to report. The rows are still reloaded once, reusing the old ones.
  EXPECT_EQ(events.GroupLists, 1);
  EXPECT_EQ(Grid->Reloads, 1);
  EXPECT_EQ(Grid->Refreshes, 1);
  EXPECT_TRUE(NameColumn->Visible());
  EXPECT_EQ(NameColumn->Sorted(), csNone);
  ASSERT_EQ(Grid->Count(), 3);
  EXPECT_EQ(Grid->Items(0)->Count(), 3);
}

TEST_F(GridLoadTest, ARecordInsertedInAGroupTakesTheGroupsValue) {
  Open(9);
  Dept->SetGroupIndex(0);
  TdxTreeListNode* sales = Grid->Items(1);
  sales->Expand(false);
  // The Sales group holds records 2, 5 and 8, so index 1 is record 5. The new row is put in its
  // place within the group, which grows from 3 to 4.
  sales->Items(1)->SetFocused(true);
  ASSERT_EQ(Current(), 5);
  DS->Insert();
  ASSERT_EQ(sales->Count(), 4);
  EXPECT_EQ(Grid->FocusedNode(), sales->Items(1));
  EXPECT_EQ(DS->FieldByName("DEPT")->AsString(), "Sales");
  DS->Cancel();
}

TEST_F(GridLoadTest, TheSelectionOutlivesAReload) {
  struct Case {
    bool Bookmarks;
  } cases[] = {{true}, {false}};
  // Goes through the same steps with bookmarks on and off. The selection is cleared at the end of
  // each pass, so the second does not inherit rows from the first.
  for (const Case& c : cases) {
    LoadAll({egoMultiSelect});
    Grid->SetUseBookmarks(c.Bookmarks);
    Open(20);
    for (Integer key : {3, 5, 7}) NodeOf(key)->SetSelected(true);
    ASSERT_EQ(Grid->GetSelectedCount(), 3);
    Grid->ReloadNodes();
    EXPECT_EQ(Grid->GetSelectedCount(), 3) << c.Bookmarks;
    for (Integer key = 1; key <= 20; key++)
      EXPECT_EQ(NodeOf(key)->Selected(), key == 3 || key == 5 || key == 7) << key << " " << c.Bookmarks;
    Grid->ClearSelection();
    EXPECT_EQ(Grid->GetSelectedCount(), 0);
  }
}

TEST_F(GridLoadTest, ALookUpOfTheSelectedBookmarksSeesEveryChangeOfTheList) {
  LoadAll({egoMultiSelect});
  Open(20);
  NodeOf(3)->SetSelected(true);
  NodeOf(9)->SetSelected(true);
  const String bookmark = Row(NodeOf(5))->Bookmark;
  Integer at = -1;
  EXPECT_FALSE(Grid->FindSelectedBookmark(bookmark, at));
  // When the bookmark is not found, at gives the place where it would go in the ordered list:
  // record 5 falls between 3 and 9, so 1. It is found there once selected, and moves to 0 when
  // record 3 leaves the list.
  EXPECT_EQ(at, 1);
  NodeOf(5)->SetSelected(true);
  EXPECT_TRUE(Grid->FindSelectedBookmark(bookmark, at));
  EXPECT_EQ(at, 1);
  NodeOf(3)->SetSelected(false);
  EXPECT_TRUE(Grid->FindSelectedBookmark(bookmark, at));
  EXPECT_EQ(at, 0);
}
