/*
 * Tests grouping in a data-bound grid: the group panel, group and footer summaries, sorting,
 * regrouping and export. A shared fixture builds a form, a grid of five columns and a nine-row
 * data set afresh for each test, which then groups columns by giving them a group index from 0 up.
 * Results are read back as node texts, rectangles, recorded drawing or exported files. A data set
 * that counts its steps and a grid that exposes its mouse and panel methods let the tests see work
 * that leaves no trace in the tree.
 */
#include <gtest/gtest.h>

#include "dbgrid/dxDBGrid.h"
#include "dbgrid/tests/BiffReader.h"
#include "platform/Forms.h"
#include "platform/WinApi.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "platform/tests/ControlsTestKit.h"
#include "platform/tests/TestDataSet.h"
#include "platform/tests/TestFiles.h"

#include <functional>
#include <memory>

namespace {

// Counts the records it is asked to step to.
class TStepCountingDataSet : public TTestDataSet {
public:
  Integer Steps = 0;

protected:
  // Counts before handing on to the base, so a step that finds no further record counts too. Other
  // modes pass through uncounted.
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool check) override {
    if (mode == gmNext) Steps++;
    return TTestDataSet::GetRecord(buffer, mode, check);
  }
};

// Opens what the grid keeps to itself to the tests: the panel's painting and
// the frames of its slide, which advance the manual clock.
class TGroupGrid : public TdxDBGrid {
public:
  explicit TGroupGrid(TComponent* owner) : TdxDBGrid(owner) {}
  using TdxDBGrid::DrawGroupPanel;
  using TdxDBGrid::MouseDown;
  using TdxDBGrid::MouseMove;
  using TdxDBGrid::MouseUp;
  // Goes up by one for each frame of the panel's slide; a test that watches two slides must set it
  // back to 0 in between.
  Integer Frames = 0;
  // Added to the manual clock on each frame. At 0 the clock stands still, however many frames are
  // drawn.
  DWORD ClockPerFrame = 0;

protected:
  void GroupPanelFrameDrawn(Integer) override {
    Frames++;
    AdvanceClock(ClockPerFrame);
  }
};

// A grid over ID, DEPT, QTY, REGION, YEAR: Ops (QTY 1, 1, 1), Sales (2, 5, 11),
// Tech (10, 20, 30); QTY the first column, DEPT captioned "Dept".
class GridGroupTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Form = form(640, 480);
    Form->SetName("Form1");
    Form->Font()->SetName("Arial");
    Form->Font()->SetHeight(-13);
    Form->Show();
    Grid = new TGroupGrid(Form);
    Grid->SetName("Grid1");
    Grid->SetParent(Form);
    // With no border, client coordinates start at the grid's own corner, which the fixed mouse and
    // button positions below count on.
    Grid->SetBorderStyle(bsNone);
    Grid->SetBounds(0, 0, 620, 460);
    Grid->SetKeyField("ID");
    Grid->SetOptions(Grid->Options() + TdxDBGridOptions{egoLoadAllRecords});
    // The order of creation sets the column order: QTY is text 0 of a row and ID text 4, the two
    // that TreeText reads.
    Qty = Column("QTY");
    Dept = Column("DEPT");
    Dept->SetCaption("Dept");
    Region = Column("REGION");
    Year = Column("YEAR");
    Id = Column("ID");
    // The fixture owns the data set, while the form is the owner of the grid and the data source
    // that point at it.
    DS = std::make_unique<TStepCountingDataSet>();
    DS->AddFieldDef("ID", ftInteger);
    DS->AddFieldDef("DEPT", ftString, 10);
    DS->AddFieldDef("QTY", ftInteger);
    DS->AddFieldDef("REGION", ftString, 10);
    DS->AddFieldDef("YEAR", ftInteger);
    const struct {
      const char* Dept;
      Integer Qty;
      const char* Region;
      Integer Year;
    } rows[] = {{"Tech", 10, "North", 2023}, {"Sales", 2, "North", 2023}, {"Ops", 1, "South", 2024},
                {"Tech", 20, "South", 2023}, {"Sales", 5, "North", 2024}, {"Ops", 1, "North", 2023},
                {"Tech", 30, "North", 2024}, {"Sales", 11, "South", 2023}, {"Ops", 1, "South", 2024}};
    // IDs follow the order of the rows, so Tech holds 1, 4 and 7, Sales 2, 5 and 8, Ops 3, 6 and
    // 9. Tests locate records by these numbers.
    Integer id = 1;
    for (const auto& r : rows) DS->AddRow({id++, r.Dept, r.Qty, r.Region, r.Year});
    Source = new TDataSource(Form);
    Source->SetDataSet(DS.get());
    Grid->SetDataSource(Source);
    DS->Open();
  }
  // The base is torn down first, so the data set is still alive while the form and its controls
  // are being dealt with.
  void TearDown() override {
    ControlsTest::TearDown();
    DS.reset();
  }
  TdxDBGridColumn* Column(const String& field) {
    // The cast holds because the class passed in is the one cast to.
    auto* column = static_cast<TdxDBGridColumn*>(Grid->CreateColumn(TdxDBGridColumn::StaticClass()));
    column->SetFieldName(field);
    return column;
  }
  // Searches the top level only, comparing the raw group value and not the row's text, which also
  // carries caption and summaries. Gives null when no group has the value. Look the node up again
  // after a reload instead of keeping the pointer.
  TdxTreeListNode* GroupOf(const String& value) {
    for (Integer i = 0; i < Grid->Count(); i++)
      if (static_cast<TdxDBGridNode*>(Grid->Items(i))->GroupValue.AsString() == value) return Grid->Items(i);
    return nullptr;
  }
  // The tree as text: level and cell texts of every row in tree order.
  String TreeText() {
    // For a group row, text 0 is the whole group caption; for a record it is QTY, with ID after
    // the bar. Two equal results therefore mean the same groups, records and order.
    String text;
    // Held in a std::function, captured by reference, so that the lambda can call itself for the
    // children.
    std::function<void(TdxTreeListNode*)> add = [&](TdxTreeListNode* node) {
      text += IntToStr(node->Level()) + ":" + node->Strings(0) + "|" + node->Strings(4) + ";";
      for (Integer i = 0; i < node->Count(); i++) add(node->Items(i));
    };
    for (Integer i = 0; i < Grid->Count(); i++) add(Grid->Items(i));
    return text;
  }
  // The name goes through the checking setter, so a name already taken throws from here.
  TdxDBGridSummaryGroup* AddGroup(const String& name) {
    TdxDBGridSummaryGroup* group = Grid->SummaryGroups()->Add();
    group->SetName(name);
    return group;
  }
  // With an empty column the item shows in the group row; with a column's name it shows in the row
  // footer under that column. The name meant is the component's, not the field's, so tests give
  // Qty a name as well.
  TdxDBGridSummaryItem* AddItem(TdxDBGridSummaryGroup* group, TdxSummaryType type, const String& field,
                                const String& column) {
    TdxDBGridSummaryItem* item = group->SummaryItems()->Add();
    item->SetSummaryType(type);
    item->SetSummaryField(field);
    item->SetColumnName(column);
    return item;
  }

  TForm* Form = nullptr;
  TGroupGrid* Grid = nullptr;
  TdxDBGridColumn *Qty = nullptr, *Dept = nullptr, *Region = nullptr, *Year = nullptr, *Id = nullptr;
  std::unique_ptr<TStepCountingDataSet> DS;
  TDataSource* Source = nullptr;
};

// Gives the message of a tree list error, or an empty string if the action went through.
// Exceptions of other types pass on and fail the test.
String ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EInvaliddxTreeListOperation& e) {
    return e.Message();
  }
  return String();
}

}  // namespace

TEST_F(GridGroupTest, GroupRowsAndTheFooterShowTheirSummaries) {
  // Averages of QTY: Sales (2 + 5 + 11) / 3 = 6, Ops (1 + 1 + 1) / 3 = 1.
  Dept->SetSummaryType(cstAvg);
  Dept->SetSummaryField("QTY");
  Dept->SetGroupIndex(0);
  ASSERT_EQ(Grid->Count(), 3);
  EXPECT_EQ(GroupOf("Sales")->Strings(0), "Dept : Sales (AVG=6.00) ");
  EXPECT_EQ(GroupOf("Ops")->Strings(0), "Dept : Ops (AVG=1.00) ");

  Dept->SetSummaryType(cstSum);
  Grid->ReloadNodes();
  // Reads the sum as a number, apart from its formatted text: 10 + 20 + 30 = 60.
  EXPECT_DOUBLE_EQ(Grid->GetGroupSummaryValue(GroupOf("Tech")), 60.0);

  struct Case {
    TdxSummaryType Type;
    const char* Text;
  } cases[] = {{cstSum, "81.00"}, {cstCount, "9"}, {cstAvg, "AVG=9.00"}, {cstMin, "MIN=1.00"}, {cstMax, "MAX=30.00"}};
  // Over all nine records the QTY sum is 3 + 18 + 60 = 81 and the average 81 / 9 = 9. Sum and
  // count appear bare, while the other three carry a prefix.
  for (const Case& c : cases) {
    Qty->SetSummaryFooterType(c.Type);
    Grid->ReloadNodes();
    EXPECT_EQ(Qty->GetSummaryFooterText(), c.Text);
    // A null node with level -1 asks for the grid's own footer, so the text must equal the
    // column's.
    EXPECT_EQ(Grid->GetRowFooterText(nullptr, Qty->GetIndex(), -1), c.Text);
    EXPECT_TRUE(Grid->IsExistFooterCell(Qty->GetIndex()));
  }
  EXPECT_FALSE(Grid->IsExistFooterCell(Id->GetIndex()));
}

TEST_F(GridGroupTest, SummaryGroupsShowTheirItemsInGroupRowsAndRowFooters) {
  Qty->SetName("QTY");
  TdxDBGridSummaryGroup* g1 = AddGroup("G1");
  g1->SetBeginSummaryText("[");
  g1->SetEndSummaryText("]");
  AddItem(g1, cstSum, "QTY", "");
  TdxDBGridSummaryItem* count = AddItem(g1, cstCount, "", "");
  Dept->SetSummaryGroupName("G1");
  Dept->SetGroupIndex(0);
  EXPECT_EQ(GroupOf("Sales")->Strings(0), "Dept : Sales [(SUM=18.00), (COUNT=3)]");

  // Naming a column moves the count out of the group row and into the row footer. Its place in the
  // group row stays behind as an empty entry after the separator.
  count->SetColumnName("QTY");
  Grid->SetShowRowFooter(true);
  Grid->ReloadNodes();
  TdxTreeListNode* sales = GroupOf("Sales");
  EXPECT_EQ(sales->Strings(0), "Dept : Sales [(SUM=18.00), ]");
  EXPECT_TRUE(Grid->HasRowFooterAtLevel(0));
  // The footer of a group hangs on the last of its rows, here the third Sales record; the one
  // before it has none.
  TdxTreeListNode* last = sales->Items(2);
  ASSERT_EQ(Grid->GetRowFooterCount(last), 1);
  EXPECT_EQ(Grid->GetRowFooterCount(sales->Items(1)), 0);
  EXPECT_TRUE(Grid->IsExistRowFooter(last, Qty->GetIndex(), 0));
  EXPECT_FALSE(Grid->IsExistRowFooter(last, Id->GetIndex(), 0));
  EXPECT_EQ(Grid->GetRowFooterText(last, Qty->GetIndex(), 0), "3");

  // Names: never empty, never another group's; the old one stays.
  TdxDBGridSummaryGroup* g2 = AddGroup("G2");
  EXPECT_EQ(ErrorOf([&] { g1->SetName(""); }), "invalidate group name !");
  EXPECT_EQ(ErrorOf([&] { g2->SetName("G1"); }), "invalidate group name duplicate!");
  EXPECT_EQ(g1->Name(), "G1");
  EXPECT_EQ(g2->Name(), "G2");
  // Only one group can be the default: making G2 the default takes the mark from G1.
  g1->SetDefaultGroup(true);
  g2->SetDefaultGroup(true);
  EXPECT_FALSE(g1->DefaultGroup());
  EXPECT_TRUE(g2->DefaultGroup());

  // Items follow the column they name.
  Qty->SetName("QtyColumn");
  EXPECT_EQ(count->ColumnName(), "QtyColumn");
  // The item survives its column and just loses the name. From here on the fixture's Qty pointer
  // dangles, so nothing further in this test may use it.
  delete Qty;
  EXPECT_EQ(count->ColumnName(), "");
}

TEST_F(GridGroupTest, TheGroupPanelStandsItsButtonsInAStaircase) {
  Grid->SetShowGroupPanel(true);
  const Integer h = Grid->HeaderRowHeight();
  TMetafile picture;
  picture.SetWidth(620);
  picture.SetHeight(100);
  {
    // The canvas has its own block because the metafile gets its contents when the canvas is
    // destroyed; the records can be read only after that.
    TMetafileCanvas canvas(&picture, nullptr);
    Grid->DrawGroupPanel(&canvas, TRect{0, 0, 620, 40}, nullptr);
  }
  String texts;
  // Text output may be split over several records, so the pieces are joined before comparing.
  picture.EnumRecords([&](const TMetafileRecord& r) {
    if (r.Type == EMR_EXTTEXTOUTA) texts += r.Text;
    return true;
  });
  EXPECT_EQ(texts, " Drag a column header here to group by that column");

  Dept->SetGroupIndex(0);
  Region->SetGroupIndex(1);
  // Two buttons need one full header height, half of one for the second step, and 8 pixels above
  // and below.
  EXPECT_EQ(Grid->GetGroupPanelHeight(), h / 2 + h + 16);
  EXPECT_EQ(Grid->Metrics().GroupPanelHeight, h / 2 + h + 16);
  // Each button is 100 wide with a gap of 4, and the second stands half a header height lower: 8
  // to 108, then 112 to 212.
  EXPECT_EQ(Grid->GroupButtonRect(0), (TRect{8, 8, 108, 8 + h}));
  EXPECT_EQ(Grid->GroupButtonRect(1), (TRect{112, 8 + h / 2, 212, 8 + h / 2 + h}));
  // At 50 the pointer is left of the first button's middle (58), so a drop goes before it. At 100
  // it is past the middle, though still over the button, and goes after it. At 200 it is past the
  // second one's middle (162).
  EXPECT_EQ(Grid->GroupInsertIndex(50), 0);
  EXPECT_EQ(Grid->GroupInsertIndex(100), 1);
  EXPECT_EQ(Grid->GroupInsertIndex(200), 2);
  EXPECT_EQ(Grid->GroupColumnAt(120, 10 + h / 2), Region);
  // Within the second button's width but above its top edge, so no column is hit.
  EXPECT_EQ(Grid->GroupColumnAt(120, 2), nullptr);
  // The hit test answers 1 over the first button and 0 on the bare panel to the right of both.
  EXPECT_EQ(Grid->Perform(CM_DESIGNHITTEST, 0, MAKELPARAM(20, 12)), 1);
  EXPECT_EQ(Grid->Perform(CM_DESIGNHITTEST, 0, MAKELPARAM(300, 12)), 0);
}

TEST_F(GridGroupTest, AHeaderDroppedOnThePanelGroupsWhereGroupingIsAllowed) {
  Grid->SetShowGroupPanel(true);
  Application->ProcessMessages();
  // Moves the real cursor as well as passing the point, since EndColumnDrag is given no position
  // of its own.
  auto dragTo = [&](TdxTreeListColumn* column, TPoint client) {
    TPoint s = Grid->ClientToScreen(client);
    SetCursorPos(s.X, s.Y);
    Grid->SetDragColumn(column->GetIndex());
    Grid->DoStartHeaderDragging(column->GetIndex());
    Grid->DragHeaderMove(client);
  };
  dragTo(Dept, TPoint{40, 12});
  EXPECT_EQ(Grid->DragImageList()->DragCursor(), Grid->Cursor());
  Grid->EndColumnDrag(true);
  EXPECT_EQ(Dept->GroupIndex(), 0);
  // Grouping hides the column, so Dept already counts as gone when the next step hides three more
  // and leaves Qty alone.
  EXPECT_FALSE(Dept->Visible());

  // The only column left to show is refused: the delete cursor, nothing grouped.
  for (TdxDBGridColumn* c : {Region, Year, Id}) c->SetVisible(false);
  ASSERT_EQ(Grid->VisibleColumnCount(), 1);
  dragTo(Qty, TPoint{200, 12});
  EXPECT_EQ(Grid->DragImageList()->DragCursor(), crdxTLDelete);
  Grid->EndColumnDrag(true);
  EXPECT_EQ(Grid->GroupColumnCount(), 1);
  EXPECT_EQ(Qty->GroupIndex(), -1);
  EXPECT_TRUE(Qty->Visible());
}

TEST_F(GridGroupTest, AGroupButtonClickedSortsItsLevelAndDraggedOffUngroups) {
  Grid->SetOptionsEx(Grid->OptionsEx() + TdxDBGridOptionsEx{egoAutoSort});
  Grid->SetShowGroupPanel(true);
  Dept->SetGroupIndex(0);
  Region->SetGroupIndex(1);
  Application->ProcessMessages();
  // Taken while both columns are grouped; the presses below are measured from these rectangles.
  const TRect dept = Grid->GroupButtonRect(0), region = Grid->GroupButtonRect(1);
  // Press at 10 and release at 15 is a move of exactly five pixels, which still counts as a click
  // and turns the level to descending, so Tech comes first.
  Grid->MouseDown(mbLeft, TShiftState{ssLeft}, dept.Left + 10, dept.Top + 5);
  Grid->MouseMove(TShiftState{ssLeft}, dept.Left + 15, dept.Top + 5);
  Grid->MouseUp(mbLeft, TShiftState{}, dept.Left + 15, dept.Top + 5);
  EXPECT_EQ(Dept->Sorted(), csDown);
  EXPECT_EQ(GroupOf("Tech"), Grid->Items(0));
  EXPECT_EQ(Grid->GroupColumnCount(), 2);

  // Past five pixels the press becomes a drag; off the panel the column comes back.
  Grid->MouseDown(mbLeft, TShiftState{ssLeft}, region.Left + 10, region.Top + 5);
  // From 10 to 15 is five pixels and starts nothing; the next move, to 16, makes six and starts
  // the drag.
  Grid->MouseMove(TShiftState{ssLeft}, region.Left + 15, region.Top + 5);
  EXPECT_FALSE(Grid->IsCustomizing());
  Grid->MouseMove(TShiftState{ssLeft}, region.Left + 16, region.Top + 5);
  EXPECT_TRUE(Grid->IsCustomizing());
  // A point well below the panel, over the rows, so the drop takes Region out of the grouping.
  const TPoint rows = Grid->ClientToScreen(TPoint{200, 300});
  SetCursorPos(rows.X, rows.Y);
  Grid->EndColumnDrag(true);
  EXPECT_FALSE(Grid->IsCustomizing());
  EXPECT_EQ(Region->GroupIndex(), -1);
  EXPECT_TRUE(Region->Visible());
  EXPECT_EQ(Region->Sorted(), csNone);
  ASSERT_EQ(Grid->GroupColumnCount(), 1);
  // With the Region level gone, the first child of a Dept group is a record again and has no
  // children.
  EXPECT_EQ(Grid->Items(0)->Items(0)->Count(), 0);
}

TEST_F(GridGroupTest, GroupRowsSortedBySummaryFollowTheirSums) {
  // Sums of ID: Tech 12, Sales 15, Ops 18, the reverse of the names' order.
  Dept->SetSummaryType(cstSum);
  Dept->SetSummaryField("ID");
  Dept->SetSortBySummary(true);
  Dept->SetGroupIndex(0);
  auto order = [&] {
    String text;
    for (Integer i = 0; i < Grid->Count(); i++)
      text += static_cast<TdxDBGridNode*>(Grid->Items(i))->GroupValue.AsString() + " ";
    return text;
  };
  EXPECT_EQ(order(), "Tech Sales Ops ");
  Dept->SetSorted(csDown);
  EXPECT_EQ(order(), "Ops Sales Tech ");
  // A record moving its sum past another group's re-sorts the level.
  Grid->SetOptions(Grid->Options() + TdxDBGridOptions{egoSmartRefresh});
  // Record 4 takes its ID from Tech to Sales: Tech falls to 8, Sales rises to 19 and Ops stays at
  // 18. In descending order Sales now passes Ops.
  DS->Locate("ID", 4, {});
  DS->Edit();
  DS->FieldByName("DEPT")->SetAsString("Sales");
  DS->Post();
  EXPECT_EQ(order(), "Sales Ops Tech ");
}

TEST_F(GridGroupTest, ShowingThePanelSlidesTheRowsUntilTheTimeIsUp) {
  SetManualClock(true);
  Application->ProcessMessages();
  // One frame moves the clock by 500, enough to use up the slide's time, so a single frame is
  // drawn. The count is read right after the setter, so the slide runs inside that call.
  Grid->ClockPerFrame = 500;
  Grid->SetShowGroupPanel(true);
  EXPECT_EQ(Grid->Frames, 1);
  EXPECT_EQ(Grid->Metrics().GroupPanelHeight, Grid->GetGroupPanelHeight());
  Grid->Frames = 0;
  // With the clock standing still, time alone cannot end the slide. It must still finish, after
  // more than one frame, with the panel fully closed.
  Grid->ClockPerFrame = 0;
  Grid->SetShowGroupPanel(false);
  EXPECT_GT(Grid->Frames, 1);
  EXPECT_EQ(Grid->Metrics().GroupPanelHeight, 0);
}

TEST_F(GridGroupTest, ASmartReloadRegroupsWithoutReadingTheDataSet) {
  struct Case {
    bool Smart;
  } cases[] = {{true}, {false}};
  for (const Case& c : cases) {
    Grid->SetOptions(c.Smart ? Grid->Options() + TdxDBGridOptions{egoSmartReload}
                             : Grid->Options() - TdxDBGridOptions{egoSmartReload});
    Dept->SetGroupIndex(0);
    // Set back after the first level is grouped, so only the steps caused by adding Region are
    // counted.
    DS->Steps = 0;
    Region->SetGroupIndex(1);
    // With smart reload on, no step may be taken; with it off, at least one must be, which also
    // shows that the counter works.
    EXPECT_EQ(DS->Steps == 0, c.Smart);
    String regrouped = TreeText();
    // A full reload from the data set must give the same tree as the regrouping did, in both
    // modes.
    Grid->ReloadNodes();
    EXPECT_EQ(TreeText(), regrouped) << c.Smart;
    ASSERT_EQ(Grid->Count(), 3);
    // The second group is Sales: North with records 2 and 5, South with record 8. Hence two
    // regions, the first with two records.
    EXPECT_EQ(Grid->Items(1)->Count(), 2);
    EXPECT_EQ(Grid->Items(1)->Items(0)->Count(), 2);
    Grid->ClearGrouping();
    EXPECT_EQ(Grid->Count(), 9) << c.Smart;
    EXPECT_EQ(Grid->Items(0)->Count(), 0);
  }
}

TEST_F(GridGroupTest, AGridGroupedThreeDeepExportsItsGroupRowsAndRowFooters) {
  TdxDBGridSummaryGroup* depts = AddGroup("Depts");
  // The items name the column "QTY" before it bears that name; the footers checked below still
  // appear under it.
  AddItem(depts, cstSum, "QTY", "QTY");
  TdxDBGridSummaryGroup* regions = AddGroup("Regions");
  AddItem(regions, cstCount, "", "QTY");
  Qty->SetName("QTY");
  Dept->SetSummaryGroupName("Depts");
  Region->SetSummaryGroupName("Regions");
  Grid->SetShowRowFooter(true);
  Grid->SetShowSummaryFooter(true);
  Qty->SetSummaryFooterType(cstSum);
  Dept->SetGroupIndex(0);
  Region->SetGroupIndex(1);
  Year->SetGroupIndex(2);
  ASSERT_EQ(Grid->GroupColumnCount(), 3);
  ASSERT_EQ(Grid->VisibleColumns(0), Qty);
  const Integer shown = Grid->VisibleColumnCount();
  TTestDir dir;
  Grid->SaveToXLS(dir.File("grouped.xls"), true);
  Grid->SaveToHTML(dir.File("grouped.htm"), true);
  KeepExport(dir.File("grouped.xls"));
  KeepExport(dir.File("grouped.htm"));

  std::vector<BiffRecord> records = ReadRecords(ReadTextFile(dir.File("grouped.xls")));
  Integer indents = 0;
  // Each of the three group levels gets a narrow column ahead of the data, so the first data
  // column is number 3.
  for (const BiffRecord& r : records)
    if (r.Type == 0x007D && r.U16(0) < 3) {
      indents++;
      EXPECT_EQ(r.U16(4), 400);
    }
  EXPECT_EQ(indents, 3);
  CellMap cells = ReadCells(records);
  auto isBlank = [&](int row, int col, int xf) { return At(cells, row, col).Type == 0x0201 && At(cells, row, col).XF == xf; };
  // The checks inside the loop run only for rows that match a branch. These flags prove that each
  // kind of row was met at least once.
  bool level0 = false, level2 = false, record = false, footer1 = false, footer0 = false;
  for (int row = 1; row < 60; row++) {
    const BiffCell first = At(cells, row, 0), second = At(cells, row, 1), third = At(cells, row, 2);
    // A group row has its text in the column of its level and blanks of the same format elsewhere:
    // column 0 for Dept, column 2 for YEAR. Level 1 rows match no branch and go unchecked.
    if (first.Type == 0x0204 && first.XF == 23) {
      level0 = true;
      EXPECT_EQ(first.Text.substr(0, 7), "Dept : ");
      for (int col = 1; col < 3 + shown; col++) EXPECT_TRUE(isBlank(row, col, 23)) << row << "," << col;
    } else if (third.Type == 0x0204 && third.XF == 23) {
      level2 = true;
      EXPECT_EQ(third.Text.substr(0, 7), "YEAR : ");
      EXPECT_TRUE(isBlank(row, 0, 23) && isBlank(row, 1, 23));
    } else if (isBlank(row, 0, 23) && isBlank(row, 1, 23) && isBlank(row, 2, 23) && At(cells, row, 3).Type == 0x027E) {
      record = true;
    } else if (isBlank(row, 0, 28) && isBlank(row, 1, 28) && third.Type == 0x0204 && third.XF == 27) {
      footer1 = true;
      EXPECT_TRUE(isBlank(row, 3, 28));
    } else if (isBlank(row, 0, 28) && second.Type == 0x0204 && second.XF == 27) {
      // The footer of level 0 starts one column in and covers the deeper indents up to QTY: text
      // in column 1, blanks in 2 and 3. For level 1 the text starts in column 2.
      footer0 = true;
      EXPECT_TRUE(isBlank(row, 2, 28) && isBlank(row, 3, 28));
    }
  }
  EXPECT_TRUE(level0 && level2 && record && footer1 && footer0);

  std::string page = ReadTextFile(dir.File("grouped.htm"));
  const std::string indent = "<TD NOWRAP BGCOLOR=#";
  auto has = [&](const std::string& text) { return page.find(text) != std::string::npos; };
  // A group row spans what its indents leave: at level 0 all three level columns plus the shown
  // ones, at level 2 just one plus the shown ones.
  EXPECT_TRUE(has("BGCOLOR=#C0C0C0><TD NOWRAP ALIGN=\"LEFT\" COLSPAN=" + std::to_string(shown + 3) + ">Dept : "));
  EXPECT_TRUE(has("WIDTH=10></TD><TD NOWRAP ALIGN=\"LEFT\" COLSPAN=" + std::to_string(shown + 1) + ">YEAR : "));
  const std::string cell = indent + "C0C0C0 WIDTH=10></TD>";
  EXPECT_TRUE(has("<TR>" + cell + cell + cell + "<TD NOWRAP ALIGN=\"RIGHT\" BGCOLOR=#FFFFFF>"));
  const std::string rowFooter = "<TR class=\"RowFooter\" BGCOLOR=#C0C0C0>";
  // Indents and span make up three level columns plus QTY: 2 + 2 for a region, 1 + 3 for a
  // department. The 1 is the count of a region with one record, such as Ops North; 18.00 is the
  // Sales sum.
  EXPECT_TRUE(has(rowFooter + cell + cell + "<TD NOWRAP ALIGN=\"RIGHT\" COLSPAN=2>1</TD>"));
  EXPECT_TRUE(has(rowFooter + cell + "<TD NOWRAP ALIGN=\"RIGHT\" COLSPAN=3>18.00</TD>"));
  EXPECT_TRUE(has("<TR class=\"Footer\" BGCOLOR=#"));
  EXPECT_TRUE(has("<TD NOWRAP WIDTH=10 COLSPAN=3></TD>"));
}

TEST_F(GridGroupTest, APictureOfThePanelGroupRowsRowFootersAndTheFooter) {
  TdxDBGridSummaryGroup* regions = AddGroup("Regions");
  AddItem(regions, cstSum, "QTY", "QTY");
  Qty->SetName("QTY");
  Region->SetSummaryGroupName("Regions");
  Dept->SetSummaryType(cstSum);
  Dept->SetSummaryField("QTY");
  Qty->SetSummaryFooterType(cstSum);
  Id->SetSummaryFooterType(cstCount);
  Grid->SetShowGroupPanel(true);
  Grid->SetShowSummaryFooter(true);
  Grid->SetShowRowFooter(true);
  Dept->SetGroupIndex(0);
  Region->SetGroupIndex(1);
  for (Integer i = 0; i < Grid->Count(); i++) Grid->Items(i)->Expand(true);
  Application->ProcessMessages();
  // The one value checked here; the rest of the layout is left to whoever looks at the saved
  // picture.
  EXPECT_EQ(Qty->GetSummaryFooterText(), "81.00");
  cctest::savePng(Form, "dbgrid-summaries.png");
}

TEST_F(GridGroupTest, SelectedRecordsExportUnderTheirGroupRowsInTreeOrder) {
  Grid->SetOptions(Grid->Options() + TdxDBGridOptions{egoMultiSelect});
  Dept->SetGroupIndex(0);
  TdxTreeListNode* ops = GroupOf("Ops");
  TdxTreeListNode* sales = GroupOf("Sales");
  // Sales is selected before Ops, the reverse of the tree order, so the export cannot pass by
  // merely following the order of selection.
  sales->Items(1)->SetSelected(true);
  Grid->SetSelectionAnchor(sales->Items(1));
  ops->SetSelected(true);
  // A group row does not take the selection, so only the two records count.
  EXPECT_FALSE(ops->Selected());
  ops->Items(0)->SetSelected(true);
  ASSERT_EQ(Grid->GetSelectedCount(), 2);

  TTestDir dir;
  Grid->SaveToXLS(dir.File("selected.xls"), false);
  KeepExport(dir.File("selected.xls"));
  CellMap cells = ReadCells(ReadRecords(ReadTextFile(dir.File("selected.xls"))));
  std::vector<String> rows;
  for (int row = 1; row < 10; row++) {
    const BiffCell group = At(cells, row, 0), qty = At(cells, row, 1);
    // With one level, column 0 holds the group text and column 1 QTY. Collecting both in one list
    // checks that each record comes under its own group: 1 under Ops, 5 under Sales.
    if (group.Type == 0x0204) rows.push_back(group.Text);
    else if (qty.Type == 0x027E) rows.push_back(IntToStr(static_cast<Integer>(qty.Number)));
  }
  EXPECT_EQ(rows, (std::vector<String>{"Dept : Ops ", "1", "Dept : Sales ", "5"}));
}

TEST_F(GridGroupTest, ARecordPostedWithAnotherGroupValueMovesToItsGroupAndTheSumsFollow) {
  // With smart refresh on, the tree and sums must follow the post itself; the test calls no
  // reload.
  Grid->SetOptions(Grid->Options() + TdxDBGridOptions{egoSmartRefresh});
  Dept->SetSummaryType(cstSum);
  Dept->SetSummaryField("QTY");
  Dept->SetGroupIndex(0);
  DS->Locate("ID", 4, {});
  ASSERT_EQ(GroupOf("Tech")->Count(), 3);
  DS->Edit();
  DS->FieldByName("DEPT")->SetAsString("Ops");
  DS->Post();
  // Record 4 takes its QTY of 20 along: Tech keeps 10 + 30 = 40 and Ops grows from 3 to 23.
  EXPECT_EQ(GroupOf("Tech")->Count(), 2);
  EXPECT_EQ(GroupOf("Ops")->Count(), 4);
  EXPECT_EQ(GroupOf("Tech")->Strings(0), "Dept : Tech (SUM=40.00) ");
  EXPECT_EQ(GroupOf("Ops")->Strings(0), "Dept : Ops (SUM=23.00) ");
  // The last record of a group takes the group with it.
  for (Integer id : {1, 7}) {
    DS->Locate("ID", id, {});
    DS->Edit();
    DS->FieldByName("DEPT")->SetAsString("Sales");
    DS->Post();
  }
  // Records 1 and 7 were the last in Tech, so the group row itself is gone. Ops and Sales remain,
  // with Sales at 3 + 2 = 5 records.
  EXPECT_EQ(GroupOf("Tech"), nullptr);
  EXPECT_EQ(Grid->Count(), 2);
  EXPECT_EQ(GroupOf("Sales")->Count(), 5);
}
