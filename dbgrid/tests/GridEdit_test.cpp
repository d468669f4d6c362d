/*
 * Drives a data-bound grid through keys, header clicks and direct calls, then checks both sides of
 * the binding: the dataset's state and current record, and the grid's nodes, selection and cell
 * texts. The fixture builds a form, a grid, a data source and a dataset of 30 records, of which
 * ten rows are in view. The grid starts in grid mode, where its rows are a window that follows the
 * dataset; LoadAll switches it to rows held for all records, which the sorting and grouping tests
 * need. Tests that may raise a message box create a TBoxes first, so that the box is recorded and
 * answered in code. Since editing and inserting are states of the shared dataset, a test cancels
 * one before it tries the next.
 */
#include <gtest/gtest.h>

#include "dbgrid/dxDBGrid.h"
#include "dbgrid/dxGrClms.h"
#include "dbgrid/tests/BiffReader.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/WinApi.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "platform/tests/ControlsTestKit.h"
#include "platform/tests/TestDataSet.h"
#include "platform/tests/TestFiles.h"

#include <algorithm>
#include <memory>
#include <set>

namespace {

// Opens the grid's key handling and header clicks to the tests.
class TEditGrid : public TdxDBGrid {
public:
  explicit TEditGrid(TComponent* owner) : TdxDBGrid(owner) {}
  using TdxDBGrid::CheckEditing;
  using TdxDBGrid::DoEditing;
  using TdxDBGrid::DoHeaderClick;
  using TdxDBGrid::KeyDown;
};

// What the message boxes asked, answered with Answer.
struct TBoxes {
  // Requests in the order they were raised, so a test can tell by the size whether a key asked
  // again or stayed silent.
  std::vector<TMessageBoxRequest> Asked;
  TModalResult Answer = mrOk;
  TBoxes() {
    // The hook captures this, so the object must stay where it was built for as long as the hook
    // is set.
    SetMessageBoxHook([this](TMessageBoxRequest& request) {
      Asked.push_back(request);
      return Answer;
    });
  }
  // Without this the hook would outlive the test's local object and write into dead memory at the
  // next box.
  ~TBoxes() { SetMessageBoxHook(nullptr); }
};

// Handler for OnColumnSorting; with Refuse set it turns allow to false, which vetoes the sort.
struct TSortEvents : TObject {
  bool Refuse = false;
  void Sorting(TObject*, TdxDBTreeListColumn*, bool& allow) { allow = !Refuse; }
};

// Deliberately out of alphabetical order, so that a sort moves rows: adams stands fourth and has
// the IDs 4, 9, 14 and so on up to 29.
const char* const kNames[] = {"smith", "jones", "brown", "adams", "clark"};

// A grid with the columns ID, NAME (string of 20), QTY (integer) and NOTE
// (memo) over ID 1..n, NAME smith, jones, brown, adams, clark in turn, QTY
// ten times the ID; its rows area ten rows high.
class GridEditTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Form = form(460, 320);
    Form->Font()->SetName("Arial");
    Form->Font()->SetHeight(-13);
    Form->Show();
    Grid = new TEditGrid(Form);
    Grid->SetParent(Form);
    Grid->SetBorderStyle(bsNone);
    Grid->SetScrollBars(ssVertical);
    Grid->SetBounds(0, 0, 440, 250);
    // KeyOf and the tests that find loaded rows again rely on ID being the key.
    Grid->SetKeyField("ID");
    Id = Column("ID");
    NameColumn = Column("NAME");
    Qty = Column("QTY");
    Note = Column("NOTE");
    Grid->SetOptions(Grid->Options() + TdxDBGridOptions{egoMultiSelect, egoCanAppend});
    Source = new TDataSource(Form);
    Grid->SetDataSource(Source);
    // Three times as many records as fit the view, so that moves, pages and selections can leave
    // the window.
    Open(30);
    FitRows(10);
    // Moves of the dataset from elsewhere would leave the current record alone selected.
    Grid->SetFocus();
  }
  // The dataset goes last: the data source still points at it, so it has to outlive whatever the
  // base teardown does with the form and its controls.
  void TearDown() override {
    ControlsTest::TearDown();
    DS.reset();
  }
  // The cast holds because the class handed to CreateColumn is TdxDBGridColumn itself.
  TdxDBGridColumn* Column(const String& field) {
    auto* column = static_cast<TdxDBGridColumn*>(Grid->CreateColumn(TdxDBGridColumn::StaticClass()));
    column->SetFieldName(field);
    return column;
  }
  // Replaces the dataset with a fresh one; zero rows give an open but empty dataset.
  void Open(Integer rows) {
    // Assigning DS below destroys the old dataset, so the source has to let go of it first.
    Source->SetDataSet(nullptr);
    DS = std::make_unique<TTestDataSet>();
    DS->AddFieldDef("ID", ftInteger);
    DS->AddFieldDef("NAME", ftString, 20);
    DS->AddFieldDef("QTY", ftInteger);
    DS->AddFieldDef("NOTE", ftMemo);
    // Record 7, for example, takes kNames[(7 - 1) % 5], which is jones, with QTY 70 and the note
    // "note 7".
    for (Integer i = 1; i <= rows; i++) DS->AddRow({i, kNames[(i - 1) % 5], i * 10, Format("note %d", i)});
    Source->SetDataSet(DS.get());
    DS->Open();
  }
  // Adds to the grid's height what the rows area lacks. If rows were 17 high and the area 232 in a
  // grid of 250, ten rows would need 250 + 170 - 232 = 188. Further passes correct what the resize
  // itself changed in the layout, and add 0 once the area fits.
  void FitRows(Integer rows) {
    const Integer h = Grid->DefaultRowHeight();
    for (int pass = 0; pass < 3; pass++)
      Grid->SetBounds(0, 0, 440, Grid->Height() + rows * h - Grid->GetRowsRect().Height());
    ASSERT_EQ(Grid->GetRowsRect().Height(), rows * h);
  }
  void LoadAll() { Grid->SetOptions(Grid->Options() + TdxDBGridOptions{egoLoadAllRecords}); }
  // A key through the grid's handling; the key as it is left.
  Word Key(Word key, TShiftState shift = {}) {
    // KeyDown takes the key by reference and sets it to 0 when it has used it up, which is why the
    // local copy is returned.
    Grid->KeyDown(key, shift);
    // Lets posted messages take effect before the caller checks anything.
    Application->ProcessMessages();
    return key;
  }
  // SetFocusedColumn counts visible columns only, so the position is searched for instead of taken
  // from GetIndex. A column that isn't visible leaves the focus where it was.
  void FocusColumn(TdxTreeListColumn* column) {
    for (Integer i = 0; i < Grid->VisibleColumnCount(); i++)
      if (Grid->VisibleColumns(i) == column) Grid->SetFocusedColumn(i);
  }
  Integer Current() { return DS->FieldByName("ID")->AsInteger(); }
  // Moves the dataset to each record in turn and selects the node that gets the focus. It adds to
  // the selection already there, and the last ID stays current: {2, 6, 8} leaves record 8 current.
  void SelectRecords(std::initializer_list<Integer> ids) {
    for (Integer id : ids) {
      DS->Locate("ID", id, {});
      Grid->FocusedNode()->SetSelected(true);
    }
  }
  // Only for rows that stand for a record; the cast to TdxDBGridNode is not checked.
  static Integer KeyOf(TdxTreeListNode* node) {
    return static_cast<Integer>(static_cast<TdxDBGridNode*>(node)->KeyValue);
  }

  TForm* Form = nullptr;
  // Owned by Form, as is Source; these are plain pointers and are not deleted here.
  TEditGrid* Grid = nullptr;
  TdxDBGridColumn *Id = nullptr, *NameColumn = nullptr, *Qty = nullptr;
  // Held by the base type because the first test replaces this column with one of another class.
  TdxDBTreeListColumn* Note = nullptr;
  std::unique_ptr<TTestDataSet> DS;
  TDataSource* Source = nullptr;
};

}  // namespace

// ---------------------------------------------------------------------------
// What the editor asks.

TEST_F(GridEditTest, TheEditorAsksTheFieldsLengthCharactersAndWhetherItMayWrite) {
  ASSERT_TRUE(Grid->IsGridMode());
  FocusColumn(NameColumn);
  // The 20 is the size given to the field in Open; an integer field has no such size and reports
  // 0.
  EXPECT_EQ(Grid->GetEditMaxLength(), 20);
  EXPECT_TRUE(Grid->IsValidChar('a'));
  FocusColumn(Qty);
  EXPECT_EQ(Grid->GetEditMaxLength(), 0);
  EXPECT_FALSE(Grid->IsValidChar('a'));
  EXPECT_TRUE(Grid->IsValidChar('7'));

  FocusColumn(NameColumn);
  // More than a question: when the answer is yes, the dataset has already gone into dsEdit. Hence
  // the Cancel after each yes, without which the next check would start inside an edit.
  EXPECT_TRUE(Grid->CanEditModify());
  EXPECT_EQ(DS->State(), dsEdit);
  DS->Cancel();
  NameColumn->SetReadOnly(true);
  EXPECT_FALSE(Grid->CanEditModify());
  NameColumn->SetReadOnly(false);
  // A memo is written only by a column that edits memos.
  FocusColumn(Note);
  EXPECT_FALSE(Grid->CanEditModify());
  // The old column is deleted before its successor is created on the same field, and Note is
  // reassigned at once so that it never dangles.
  delete Note;
  Note = static_cast<TdxDBTreeListColumn*>(Grid->CreateColumn(TdxDBGridMemoColumn::StaticClass()));
  Note->SetFieldName("NOTE");
  FocusColumn(Note);
  EXPECT_TRUE(Grid->CanEditModify());
  DS->Cancel();

  // Nothing to edit in an empty dataset unless records may be inserted.
  Open(0);
  FocusColumn(NameColumn);
  // With no record to edit, the permission to insert is what makes the answer yes; the same call
  // says no once egoCanInsert is taken away.
  EXPECT_TRUE(Grid->CanEditModify());
  DS->Cancel();
  Grid->SetOptions(Grid->Options() - TdxDBGridOptions{egoCanInsert});
  EXPECT_FALSE(Grid->CanEditModify());

  // Loaded rows find their record again only by a key.
  Grid->SetOptions(Grid->Options() + TdxDBGridOptions{egoCanInsert});
  // Records and the insert option are back before the key field is cleared, so the refusal below
  // can only come from the missing key.
  Open(30);
  LoadAll();
  Grid->SetKeyField("");
  FocusColumn(NameColumn);
  EXPECT_FALSE(Grid->CanEditModify());
}

TEST_F(GridEditTest, TextTypedIntoACellIsPostedOrRefusedWithTheFieldsError) {
  Grid->SetFocus();
  DS->Locate("ID", 3, {});
  FocusColumn(NameColumn);
  // Virtual key codes of letters and digits equal their upper-case ASCII codes, hence toupper; the
  // character itself travels separately and keeps its case.
  auto type = [](const char* text) {
    for (const char* c = text; *c; c++) {
      SimulateKey(static_cast<BYTE>(toupper(*c)), true, *c);
      SimulateKey(static_cast<BYTE>(toupper(*c)), false);
    }
    Application->ProcessMessages();
  };
  auto press = [](BYTE vk) {
    SimulateKey(vk, true);
    SimulateKey(vk, false);
    Application->ProcessMessages();
  };
  type("miller");
  // The first letter opened the editor and the rest went into it, with no separate key to start
  // editing.
  ASSERT_EQ(Grid->State(), tlsEditing);
  EXPECT_EQ(DS->State(), dsEdit);
  press(VK_RETURN);
  EXPECT_NE(Grid->State(), tlsEditing);
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "miller");
  // Return only moved the text into the field; leaving the record is what posts it and brings the
  // dataset back to dsBrowse.
  press(VK_DOWN);
  EXPECT_EQ(DS->State(), dsBrowse);
  // Stored rows count from 0, so record 3 is row 2.
  EXPECT_EQ(DS->StoredValue(2, "NAME").AsString(), "miller");
  EXPECT_EQ(Grid->GetCellText(Grid->Items(2), NameColumn->GetIndex()), "miller");

  // A number column refuses letters one by one, and a text it cannot read whole.
  TBoxes boxes;
  FocusColumn(Qty);
  type("x");
  ASSERT_EQ(Grid->State(), tlsEditing);
  // Down went to record 4, whose QTY is 4 * 10. The letter opened the editor but did not replace
  // or extend its text.
  EXPECT_EQ(Grid->InplaceEditor()->GetEditingText(), "40");
  // Set directly instead of typed, so that the check of the whole text on Return is what meets it.
  Grid->InplaceEditor()->SetEditingText("12-3");
  press(VK_RETURN);
  ASSERT_EQ(boxes.Asked.size(), 1u);
  EXPECT_NE(boxes.Asked[0].Text.find("12-3"), String::npos) << boxes.Asked[0].Text;
  // After the refusal the editor stays open with the wrong text, so that the user can correct it
  // and press Return again.
  EXPECT_EQ(Grid->State(), tlsEditing);
  EXPECT_TRUE(Grid->InplaceEditor()->Visible());
  EXPECT_EQ(Grid->InplaceEditor()->GetEditingText(), "12-3");
  Grid->InplaceEditor()->SetEditingText("123");
  press(VK_RETURN);
  EXPECT_EQ(DS->FieldByName("QTY")->AsInteger(), 123);
}

// ---------------------------------------------------------------------------
// Deleting.

TEST_F(GridEditTest, CtrlDeleteAsksThenDeletesTheSelectedRecords) {
  TBoxes boxes;
  SelectRecords({4});
  Key(VK_DELETE, TShiftState{ssCtrl});
  ASSERT_EQ(boxes.Asked.size(), 1u);
  EXPECT_EQ(boxes.Asked[0].Caption, "Confirm");
  EXPECT_EQ(boxes.Asked[0].Text, "Delete record?");
  EXPECT_EQ(boxes.Asked[0].Buttons, mbOKCancel);
  EXPECT_EQ(boxes.Asked[0].Type, mtConfirmation);
  EXPECT_EQ(DS->RecordCount(), 29);
  // The record after the deleted one becomes current.
  EXPECT_EQ(Current(), 5);

  // SelectRecords only adds, so the selection has to be emptied for the counts below to hold.
  Grid->ClearSelection();
  SelectRecords({2, 6, 8});
  // A refused question deletes nothing and keeps the three records selected, which the next
  // attempt relies on.
  boxes.Answer = mrCancel;
  Key(VK_DELETE, TShiftState{ssCtrl});
  ASSERT_EQ(boxes.Asked.size(), 2u);
  EXPECT_EQ(boxes.Asked[1].Text, "Delete all selected records?");
  EXPECT_EQ(DS->RecordCount(), 29);
  boxes.Answer = mrOk;
  // Record 20 is current but not selected. The deletion must take 2, 6 and 8 only, leaving 29 - 3
  // = 26 records, and come back to 20 afterwards.
  DS->Locate("ID", 20, {});
  Key(VK_DELETE, TShiftState{ssCtrl});
  EXPECT_EQ(DS->RecordCount(), 26);
  // Were the controls left disabled, the grid would no longer follow the dataset.
  EXPECT_FALSE(DS->ControlsDisabled());
  EXPECT_EQ(Grid->GetSelectedCount(), 0);
  EXPECT_EQ(Current(), 20);
  for (Integer gone : {2, 4, 6, 8}) EXPECT_FALSE(DS->Locate("ID", gone, {})) << gone;

  // Without the option the record goes unasked: the boxes stay at the three raised above while the
  // count falls from 26 to 25.
  Grid->SetOptions(Grid->Options() - TdxDBGridOptions{egoConfirmDelete});
  DS->Locate("ID", 10, {});
  Key(VK_DELETE, TShiftState{ssCtrl});
  EXPECT_EQ(boxes.Asked.size(), 3u);
  EXPECT_EQ(DS->RecordCount(), 25);
}

TEST_F(GridEditTest, LoadedRowsDeleteTheirRecordsButAGroupRowNothing) {
  TBoxes boxes;
  LoadAll();
  Grid->FindColumnByFieldName("NAME")->SetGroupIndex(0);
  // Five names give five group rows of six records each, in alphabetical order, so smith is the
  // last, at index 4.
  ASSERT_EQ(Grid->Count(), 5);
  TdxTreeListNode* smith = Grid->Items(4);
  smith->SetFocused(true);
  ASSERT_TRUE(Grid->IsGroupNode(Grid->FocusedNode()));
  Key(VK_DELETE, TShiftState{ssCtrl});
  EXPECT_TRUE(boxes.Asked.empty());
  EXPECT_EQ(DS->RecordCount(), 30);
  smith->Expand(false);
  smith->Items(1)->SetFocused(true);
  // Read before the deletion, because the node goes with its record.
  const Integer id = KeyOf(Grid->FocusedNode());
  Key(VK_DELETE, TShiftState{ssCtrl});
  EXPECT_EQ(boxes.Asked.size(), 1u);
  EXPECT_EQ(DS->RecordCount(), 29);
  EXPECT_FALSE(DS->Locate("ID", id, {}));
  // One of the group's six rows is gone, and the group itself remains.
  EXPECT_EQ(Grid->Items(4)->Count(), 5);
}

TEST_F(GridEditTest, GroupRowsAreNotEditedAndTheNewItemRowInserts) {
  LoadAll();
  NameColumn->SetGroupIndex(0);
  TdxTreeListNode* group = Grid->Items(0);
  bool allow = true;
  // DoEditing answers through allow: a group row turns it to false, a record row beneath it leaves
  // it true.
  Grid->DoEditing(group, allow);
  EXPECT_FALSE(allow);
  allow = true;
  Grid->DoEditing(group->Items(0), allow);
  EXPECT_TRUE(allow);
  EXPECT_EQ(Grid->GetCellAlignment(group, Qty->GetIndex()), taLeftJustify);

  // Allowing the edit also starts the new record, so the dataset is in dsInsert on return. Without
  // egoCanInsert, allow turns false and the dataset stays in dsBrowse.
  Grid->CheckEditing(allow);
  EXPECT_TRUE(allow);
  EXPECT_EQ(DS->State(), dsInsert);
  DS->Cancel();
  Grid->SetOptions(Grid->Options() - TdxDBGridOptions{egoCanInsert});
  Grid->CheckEditing(allow);
  EXPECT_FALSE(allow);
  EXPECT_EQ(DS->State(), dsBrowse);
}

TEST_F(GridEditTest, LoadedRowsKeysAppendInsertAndLeaveAnUntouchedRecord) {
  LoadAll();
  TdxTreeListNode* last = Grid->Items(29);
  last->SetFocused(true);
  ASSERT_EQ(Current(), 30);
  // Down on the last row appends a record, which gets the 31st row and the focus.
  Key(VK_DOWN);
  EXPECT_EQ(DS->State(), dsInsert);
  ASSERT_EQ(Grid->Count(), 31);
  EXPECT_EQ(Grid->FocusedNode(), Grid->Items(30));
  // The new record is still untouched, so a second Down adds no other.
  Key(VK_DOWN);
  EXPECT_EQ(DS->State(), dsInsert);
  // Going up drops the untouched record instead of posting it: its row disappears and the focus
  // returns to record 30.
  Key(VK_UP);
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(DS->RecordCount(), 30);
  EXPECT_EQ(Grid->Count(), 30);
  EXPECT_EQ(KeyOf(Grid->FocusedNode()), 30);

  Grid->Items(4)->SetFocused(true);
  Key(VK_INSERT);
  EXPECT_EQ(DS->State(), dsInsert);
  // The inserted row takes the index of the row that had the focus.
  EXPECT_EQ(Grid->FocusedNode(), Grid->Items(4));
  DS->Cancel();
}

TEST_F(GridEditTest, ShiftDownInPartialModeExtendsTheRangeFromWhereItStarted) {
  Grid->SetPartialLoad(true);
  ASSERT_TRUE(Grid->IsPartialLoadMode());
  Grid->Items(3)->SetFocused(true);
  Grid->ClearSelection();
  Grid->Items(3)->SetSelected(true);
  // Starting at record 4, three steps reach 7 and select 4, 5, 6 and 7. A range that restarted at
  // each key would hold fewer.
  for (int i = 0; i < 3; i++) Key(VK_DOWN, TShiftState{ssShift});
  EXPECT_EQ(KeyOf(Grid->FocusedNode()), 7);
  EXPECT_EQ(Grid->GetSelectedCount(), 4);
}

// ---------------------------------------------------------------------------
// Keys in grid mode.

TEST_F(GridEditTest, GridModeKeysAppendInsertCancelAndJump) {
  DS->Last();
  Key(VK_DOWN);
  EXPECT_EQ(DS->State(), dsInsert);
  // The record being inserted isn't counted until it is posted.
  EXPECT_EQ(DS->RecordCount(), 30);
  Key(VK_DOWN);
  EXPECT_EQ(DS->State(), dsInsert);
  Key(VK_UP);
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(DS->RecordCount(), 30);
  Key(VK_INSERT);
  EXPECT_EQ(DS->State(), dsInsert);
  DS->Cancel();

  Key(VK_HOME, TShiftState{ssCtrl});
  EXPECT_EQ(Current(), 1);
  Key(VK_END, TShiftState{ssCtrl});
  EXPECT_EQ(Current(), 30);

  // Escape puts back the record as it was.
  DS->Edit();
  DS->FieldByName("NAME")->SetAsString("changed");
  Key(VK_ESCAPE);
  EXPECT_EQ(DS->State(), dsBrowse);
  // Record 30 holds kNames[29 % 5], which is clark.
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "clark");
}

TEST_F(GridEditTest, ShiftPageDownSelectsToTheLastWholeRowThenAPageFurther) {
  DS->MoveBy(2);
  ASSERT_EQ(Grid->FocusedNode(), Grid->Items(2));
  Grid->FocusedNode()->SetSelected(true);
  // The anchor is the fixed end of the range; the keys below move only the other end.
  Grid->SetSelectionAnchor(Grid->FocusedNode());
  EXPECT_EQ(Key(VK_NEXT, TShiftState{ssShift}), 0);
  // The first page stops at the last whole row in view, record 10, so records 3 to 10 make 8
  // selected.
  EXPECT_EQ(Current(), 10);
  EXPECT_EQ(Grid->GetSelectedCount(), 8);
  ASSERT_EQ(Grid->FocusedNode(), Grid->Items(9));
  Key(VK_NEXT, TShiftState{ssShift});
  // Now at the bottom row, the key moves on by nine, a page of ten less one: records 3 to 19 make
  // 17.
  EXPECT_EQ(Current(), 19);
  EXPECT_EQ(Grid->GetSelectedCount(), 17);
  Key(VK_HOME, TShiftState{ssShift});
  EXPECT_EQ(Current(), 1);
  // The range swings round its anchor: 4 to 19 are dropped, and 1 to 3 remain.
  EXPECT_EQ(Grid->GetSelectedCount(), 3);
}

TEST_F(GridEditTest, WithRowSelectLeftAndRightScrollSideways) {
  Grid->SetOptions(Grid->Options() + TdxDBGridOptions{egoRowSelect});
  struct Case {
    Word Key;
    WPARAM Code;
  } cases[] = {{VK_LEFT, SB_LINELEFT}, {VK_RIGHT, SB_LINERIGHT}};
  for (const Case& c : cases) {
    Word key = c.Key;
    // Calls KeyDown itself and not Key, which would process the posted scroll message before
    // PeekMessage could find it.
    Grid->KeyDown(key, {});
    EXPECT_EQ(key, 0);
    MSG msg;
    // Taking the message out of the queue keeps it from being found again in the next case.
    ASSERT_TRUE(PeekMessage(&msg, Grid->Handle(), WM_HSCROLL, WM_HSCROLL, PM_REMOVE));
    EXPECT_EQ(msg.wParam, c.Code);
  }
}

// ---------------------------------------------------------------------------
// Selection.

TEST_F(GridEditTest, RecordsSelectedInGridModeStaySelectedOutOfView) {
  SelectRecords({2, 4, 5});
  // Goes from record 5 to 25, so that none of the selected records is in the window of ten rows.
  DS->MoveBy(20);
  EXPECT_EQ(Grid->GetSelectedCount(), 3);
  for (Integer i = 0; i < Grid->Count(); i++) EXPECT_FALSE(Grid->Items(i)->Selected());
  DS->First();
  std::set<Integer> shown;
  // After First the window begins at record 1, so row i shows the record i + 1.
  for (Integer i = 0; i < Grid->Count(); i++)
    if (Grid->Items(i)->Selected()) shown.insert(i + 1);
  EXPECT_EQ(shown, (std::set<Integer>{2, 4, 5}));

  TStringList lines;
  Grid->CopySelectedToStrings(&lines);
  // A header line and the three selected records, which puts record 4 at index 2.
  ASSERT_EQ(lines.Count(), 4);
  EXPECT_EQ(lines.Strings(0).substr(0, 8), "ID\tNAME\t");
  EXPECT_EQ(lines.Strings(2).substr(0, 8), "4\tadams\t");
  lines.Clear();
  Grid->CopyAllToStrings(&lines);
  // All 30 records and the header, though the grid holds rows for only a part of them.
  EXPECT_EQ(lines.Count(), 31);

  TTestDir dir;
  Grid->SaveToXLS(dir.File("selected.xls"), false);
  KeepExport(dir.File("selected.xls"));
  std::set<int> ids;
  // A place is row, then column: column 0 below the header row holds the IDs.
  for (const auto& [place, cell] : ReadCells(ReadRecords(ReadTextFile(dir.File("selected.xls")))))
    if (place.second == 0 && place.first > 0 && cell.Type == 0x027E) ids.insert(static_cast<int>(cell.Number));
  EXPECT_EQ(ids, (std::set<int>{2, 4, 5}));
}

TEST_F(GridEditTest, AMoveFromElsewhereLeavesTheNewRecordAloneSelected) {
  SelectRecords({2, 4});
  auto* other = new TEdit(Form);
  other->SetParent(Form);
  other->SetBounds(0, 290, 100, 20);
  struct Case {
    bool GridFocused;
    Integer Selected;
  } cases[] = {{true, 2}, {false, 1}};
  // The order matters: the focused case must find both records still selected, and the second case
  // gives that selection up.
  for (const Case& c : cases) {
    if (c.GridFocused) Grid->SetFocus();
    else other->SetFocus();
    Application->ProcessMessages();
    DS->MoveBy(3);
    EXPECT_EQ(Grid->GetSelectedCount(), c.Selected) << c.GridFocused;
  }
  EXPECT_TRUE(Grid->FocusedNode()->Selected());
}

TEST_F(GridEditTest, TheIndicatorShowsFocusSelectionAndTheRecordsState) {
  DS->MoveBy(1);
  TdxTreeListNode* focused = Grid->FocusedNode();
  TdxTreeListNode* other = Grid->Items(5);
  struct Case {
    TdxTreeListNode* Node;
    bool Selected;
    TDataSetState State;
    Integer Image;
  } cases[] = {{focused, false, dsBrowse, 1}, {focused, true, dsBrowse, 5}, {focused, true, dsEdit, 2},
               {focused, false, dsInsert, 3}, {other, true, dsBrowse, 4},  {other, false, dsBrowse, 0}};
  // The selection is passed as an argument, so no row has to be selected. On the focused row,
  // editing (2) and inserting (3) win over the selection mark; focus alone gives 1, focus with
  // selection 5, selection alone 4.
  for (const Case& c : cases) {
    if (c.State == dsEdit) DS->Edit();
    if (c.State == dsInsert) DS->Insert();
    EXPECT_EQ(Grid->GetIndicatorImage(c.Node, c.Selected), c.Image) << c.Image;
    if (c.State != dsBrowse) DS->Cancel();
  }
}

TEST_F(GridEditTest, GridModeSearchWalksTheDataSetAndWraps) {
  DS->Locate("ID", 11, {});
  ASSERT_EQ(DS->FieldByName("NAME")->AsString(), "smith");
  TdxTreeListNode* node = nullptr;
  const Integer name = NameColumn->GetIndex();
  // The last argument sets where the search starts and its direction. With 0 the current record
  // may match, so 11 stays; with 2 the search goes forward past it, to 16; with 1 it goes
  // backward. Case is ignored throughout.
  EXPECT_TRUE(Grid->FindNodeByText(name, "SM", node, 0));
  EXPECT_EQ(Current(), 11);
  EXPECT_TRUE(Grid->FindNodeByText(name, "SM", node, 2));
  EXPECT_EQ(Current(), 16);
  DS->Locate("ID", 26, {});
  // No smith follows record 26, so the search wraps round to record 1.
  EXPECT_TRUE(Grid->FindNodeByText(name, "sm", node, 2));
  EXPECT_EQ(Current(), 1);
  EXPECT_EQ(node, Grid->FocusedNode());
  // Backward from the first record wraps to the last, a clark; forward would have stopped at 5.
  EXPECT_TRUE(Grid->FindNodeByText(name, "cl", node, 1));
  EXPECT_EQ(Current(), 30);
  DS->Locate("ID", 7, {});
  // A search without a match has to put the dataset back on the record where it began.
  EXPECT_FALSE(Grid->FindNodeByText(name, "nobody", node, 2));
  EXPECT_EQ(Current(), 7);
}

// ---------------------------------------------------------------------------
// Sorting.

TEST_F(GridEditTest, AHeaderClickSortsOnlyWhenEveryRecordHasARow) {
  Grid->SetOptionsEx(Grid->OptionsEx() + TdxDBGridOptionsEx{egoAutoSort});
  const Integer name = NameColumn->GetIndex();
  // In grid mode only a window of records has rows, so the click leaves the column unsorted and
  // the rows as they were.
  Grid->DoHeaderClick(name);
  EXPECT_EQ(NameColumn->Sorted(), csNone);
  EXPECT_EQ(Grid->GetCellText(Grid->Items(0), name), "smith");

  LoadAll();
  Grid->DoHeaderClick(name);
  EXPECT_EQ(NameColumn->Sorted(), csUp);
  ASSERT_EQ(Grid->Count(), 30);
  // adams first, equal names in key order.
  for (Integer i = 0; i < 6; i++) EXPECT_EQ(KeyOf(Grid->Items(i)), 4 + 5 * i);
  Grid->DoHeaderClick(name);
  EXPECT_EQ(NameColumn->Sorted(), csDown);
  EXPECT_EQ(Grid->GetCellText(Grid->Items(0), name), "smith");
  // Another column's click sorts by it alone.
  Grid->DoHeaderClick(Qty->GetIndex());
  EXPECT_EQ(NameColumn->Sorted(), csNone);
  EXPECT_EQ(KeyOf(Grid->Items(0)), 1);

  TSortEvents events;
  Grid->OnColumnSorting = TdxDBTreeListColumnSorting(&events, &TSortEvents::Sorting);
  // A vetoed click changes nothing: the name column stays unsorted and the earlier sort by QTY
  // remains.
  events.Refuse = true;
  Grid->DoHeaderClick(name);
  EXPECT_EQ(NameColumn->Sorted(), csNone);
  EXPECT_EQ(Qty->Sorted(), csUp);
}

// Sorted rows follow their values as Variants compare them: Null first going
// up and last going down, texts byte by byte (case and accented letters as
// their bytes, upper-cased first when the grid ignores case), then the next
// sorted column; equal rows follow their keys, whichever the direction. The
// locale's order leaves equal texts where they stood.
TEST_F(GridEditTest, SortedRowsFollowTheirValuesThenTheirKeys) {
  // One record, used both to fill the dataset and to work out the expected order. Qty is a Variant
  // so that it can be Null.
  struct TRow {
    Integer Id;
    String Name;
    Variant Qty;
  };
  const std::vector<String> plainNames = {"", "adams", "Adams", "ADAMS", "\xC9mile", "\xE9mile", "emile", "zoe", "Zoe"};
  // Texts past what all of them share, longer than a comparison's first eight bytes.
  const std::vector<String> alikeNames = {"Order note number 12",          "Order note number 12 and more",
                                          "Order note number 12 and mord", "Order note number 1",
                                          "Order note number 12\xE9",      "Order note number ",
                                          "Order note number 12 and more!"};
  // 0.0 and -0.0 compare as equal though their bits differ, so such rows must fall back to their
  // keys.
  const std::vector<Variant> qtys = {Null(),        Variant(-2.5), Variant(0.0), Variant(-0.0),
                                     Variant(1.0), Variant(1.5),  Variant(1e9)};
  // Long lists are read in the order of their rows' addresses and sorted by radix.
  // Numbers whose bits differ in all 64 beside keys of 13 bits: too many bits for
  // one word, each bit lost would change the order.
  std::vector<Variant> wideQtys;
  // 997 is prime, so i * 389 % 997 meets each remainder once: 997 different values from -166 to
  // 166, beginning with -166 and about -36.33.
  for (Integer i = 0; i < 997; i++) wideQtys.push_back(Variant((i * 389 % 997 - 498) / 3.0));
  // Many names beyond a shared beginning; then a few that share less, on rows the
  // sort does not probe for the beginning: it meets them after it took the
  // numbers of many past the longer one.
  std::vector<String> manyNames, fewShareLess;
  // 13 shares no factor with 2000, so the numbers 0 to 1999 come up once each, out of order: 0,
  // 13, 26.
  for (Integer i = 0; i < 2000; i++) manyNames.push_back(Format("Customer %d", (i * 13) % 2000));
  fewShareLess = manyNames;
  // Cut leaves the shared beginning at its third letter, Cus ends inside it, and Customer ends
  // just before the space.
  fewShareLess[292] = "Cut";
  fewShareLess[992] = "Cus";
  fewShareLess[1692] = "Customer";
  // In the last kind the numbers run downwards whatever Down says; Down turns only the names.
  enum TSort { ByName, ByQty, ByNameThenQtyDown };
  struct TCase {
    const char* What;
    const std::vector<String>* Names;
    TSort Sort;
    bool Down;
    TdxDBGridOptions Options;
    TdxDBGridOptionsEx OptionsEx;
    Integer Rows = 300;
    // Null stands for the short list qtys.
    const std::vector<Variant>* Qtys = nullptr;
  } cases[] = {
      {"names up", &plainNames, ByName, false, {}, {}},
      {"names down", &plainNames, ByName, true, {}, {}},
      {"names that begin alike", &alikeNames, ByName, false, {}, {}},
      {"names that begin alike, down", &alikeNames, ByName, true, {}, {}},
      {"numbers up", &plainNames, ByQty, false, {}, {}},
      {"numbers down", &plainNames, ByQty, true, {}, {}},
      {"names ignoring case", &plainNames, ByName, false, {egoCaseInsensitive}, {}},
      {"names in the locale's order", &plainNames, ByName, false, {}, {egoAnsiSort}},
      {"names, then numbers down", &alikeNames, ByNameThenQtyDown, false, {}, {egoMultiSort}},
      {"many rows, numbers up", &plainNames, ByQty, false, {}, {}, 5000},
      {"many rows, wide numbers up", &plainNames, ByQty, false, {}, {}, 5000, &wideQtys},
      {"many rows, wide numbers down", &plainNames, ByQty, true, {}, {}, 5000, &wideQtys},
      {"many names", &manyNames, ByName, false, {}, {}, 5000},
      {"many names, down", &manyNames, ByName, true, {}, {}, 5000},
      {"many names, a few sharing less", &fewShareLess, ByName, false, {}, {}, 5000},
      {"many names ignoring case", &fewShareLess, ByName, true, {egoCaseInsensitive}, {}, 5000},
      {"many names, then wide numbers down", &manyNames, ByNameThenQtyDown, false, {}, {egoMultiSort}, 5000, &wideQtys},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const std::vector<Variant>& qtyPool = c.Qtys ? *c.Qtys : qtys;
    // Keys in a scattered order, so that the rows' order and the keys' differ.
    std::vector<TRow> rows;
    // 37 shares no factor with 301 or 5001, so the keys are unique: with 300 rows they begin 1,
    // 38, 75. The names and numbers repeat at different paces, which gives many ties for the keys
    // to settle.
    for (Integer i = 0; i < c.Rows; i++)
      rows.push_back({(i * 37) % (c.Rows + 1) + 1, (*c.Names)[size_t(i * 7 + i / 5) % c.Names->size()],
                      qtyPool[size_t(i * 5 + i / 3) % qtyPool.size()]});
    Source->SetDataSet(nullptr);
    DS = std::make_unique<TTestDataSet>();
    DS->AddFieldDef("ID", ftInteger);
    // Wider than in Open, because the longest name here has 30 characters.
    DS->AddFieldDef("NAME", ftString, 40);
    DS->AddFieldDef("QTY", ftFloat);
    for (const TRow& row : rows) DS->AddRow({row.Id, row.Name, row.Qty});
    // The grid is shared by all cases, so what an earlier one switched on, and its sorted columns,
    // must be undone before the new dataset arrives.
    Grid->SetOptions(Grid->Options() - TdxDBGridOptions{egoLoadAllRecords, egoCaseInsensitive});
    Grid->SetOptionsEx(Grid->OptionsEx() - TdxDBGridOptionsEx{egoAnsiSort, egoMultiSort});
    NameColumn->SetSorted(csNone);
    Qty->SetSorted(csNone);
    Grid->SetOptions(Grid->Options() + c.Options);
    Grid->SetOptionsEx(Grid->OptionsEx() + c.OptionsEx);
    Source->SetDataSet(DS.get());
    DS->Open();
    LoadAll();
    ASSERT_EQ(Grid->Count(), c.Rows);

    const TdxTreeListColumnSort direction = c.Down ? csDown : csUp;
    if (c.Sort == ByQty) {
      Qty->SetSorted(direction);
    } else {
      NameColumn->SetSorted(direction);
      // Set after the name so that the name stays the first criterion; egoMultiSort lets both
      // columns be sorted together.
      if (c.Sort == ByNameThenQtyDown) Qty->SetSorted(csDown);
    }

    const bool ansi = c.OptionsEx.Contains(egoAnsiSort);
    auto name = [&](const TRow& row) { return c.Options.Contains(egoCaseInsensitive) ? AnsiUpperCase(row.Name) : row.Name; };
    // Gives -1, 0 or 1; the place of Null comes from VarCompareValue.
    auto qty = [](const TRow& a, const TRow& b) {
      return VarCompareValue(a.Qty, b.Qty) == vrLessThan ? -1 : (VarCompareValue(a.Qty, b.Qty) == vrGreaterThan ? 1 : 0);
    };
    std::vector<TRow> expected = rows;
    // Starts from the order in which the records were added and must be stable, since the locale's
    // order leaves ties as they stood.
    std::stable_sort(expected.begin(), expected.end(), [&](const TRow& a, const TRow& b) {
      if (c.Sort == ByQty) {
        // Down turns the sign of the values only. Rows with equal values still go by rising key,
        // in both directions.
        if (Integer q = qty(a, b)) return (c.Down ? -q : q) < 0;
        return a.Id < b.Id;
      }
      Integer n = ansi ? AnsiCompareStr(name(a), name(b)) : CompareStr(name(a), name(b));
      if (n != 0) return (c.Down ? -n : n) < 0;
      // Equal in the locale's order: the rows stay as they stood.
      if (ansi) return false;
      if (c.Sort == ByNameThenQtyDown)
        if (Integer q = qty(a, b)) return q > 0;
      return a.Id < b.Id;
    });
    // The whole order is joined into one text on each side, so a single failure shows all of it.
    String got, want;
    for (Integer i = 0; i < Grid->Count(); i++) got += IntToStr(KeyOf(Grid->Items(i))) + " ";
    for (const TRow& row : expected) want += IntToStr(row.Id) + " ";
    EXPECT_EQ(got, want);
  }
}

TEST_F(GridEditTest, GroupedColumnsKeepTheirSortAndTheirFieldsSortNothing) {
  LoadAll();
  // A second column on the same field, to be sorted against the grouped one further down.
  TdxDBGridColumn* names = Column("NAME");
  NameColumn->SetGroupIndex(0);
  ASSERT_EQ(NameColumn->Sorted(), csUp);
  Qty->SetSorted(csDown);
  // Clears the sort of QTY but not that of the grouped column, whose order the groups depend on.
  Grid->ClearSorting();
  EXPECT_EQ(NameColumn->Sorted(), csUp);
  EXPECT_EQ(Qty->Sorted(), csNone);
  names->SetSorted(csDown);
  // The groups still rise from adams: sorting another column of a grouped field does not turn them
  // round.
  EXPECT_EQ(static_cast<TdxDBGridNode*>(Grid->Items(0))->GroupValue.AsString(), "adams");
}

struct TDrawEvents : TObject {
  std::vector<TdxDBTreeListColumn*> Columns;
  std::vector<TdxTreeListColumn*> Hidden, Shown;
  void Draw(TObject*, TCanvas*, TRect, TdxTreeListNode* node, TdxDBTreeListColumn* column, const String&, TFont*,
            TColor&, bool, bool, bool&) {
    // Notes only rows with children, which are the group rows here; node may be null and is tested
    // first.
    if (node && node->HasChildren()) Columns.push_back(column);
  }
  void Hide(TObject*, TdxTreeListColumn* column) { Hidden.push_back(column); }
  void Show(TObject*, TdxTreeListColumn* column) { Shown.push_back(column); }
};

TEST_F(GridEditTest, DrawingHooksTellTheGridsEvents) {
  TDrawEvents events;
  Grid->OnCustomDraw = TCustomDrawEvent(&events, &TDrawEvents::Draw);
  Grid->OnHideColumn = THideColumnEvent(&events, &TDrawEvents::Hide);
  Grid->OnShowColumn = TShowColumnEvent(&events, &TDrawEvents::Show);
  // The answer is yes even without a node, once OnCustomDraw has a handler.
  EXPECT_TRUE(Grid->IsCustomDrawCell(nullptr, Qty->GetIndex()));
  // Lines show against white rows in the face colour, against face-coloured rows in the shadow.
  EXPECT_EQ(Grid->GetGridLineColor(), clBtnFace);
  Grid->SetColor(clBtnFace);
  EXPECT_EQ(Grid->GetGridLineColor(), clBtnShadow);
  // A colour set by hand takes the place of the one derived from the grid's own colour.
  Grid->SetGridLineColor(clRed);
  EXPECT_EQ(Grid->GetGridLineColor(), clRed);

  LoadAll();
  NameColumn->SetGroupIndex(0);
  Grid->Repaint();
  Application->ProcessMessages();
  // Without a drawn group row the loop below would check nothing and pass.
  ASSERT_FALSE(events.Columns.empty());
  // A group row is reported with the column it groups by.
  for (TdxDBTreeListColumn* c : events.Columns) EXPECT_EQ(c, NameColumn);

  Grid->HideColumnHeader(Qty->GetIndex());
  EXPECT_FALSE(Qty->Visible());
  Grid->ShowColumnHeader(0, 0, Qty->GetIndex(), 1);
  EXPECT_TRUE(Qty->Visible());
  // Hiding and showing have each told their event exactly once.
  EXPECT_EQ(events.Hidden, (std::vector<TdxTreeListColumn*>{Qty}));
  EXPECT_EQ(events.Shown, (std::vector<TdxTreeListColumn*>{Qty}));
}

TEST_F(GridEditTest, APictureOfSelectedRowsTheIndicatorAndASortMark) {
  Grid->SetOptions(Grid->Options() + TdxDBGridOptions{egoIndicator});
  Grid->SetOptionsEx(Grid->OptionsEx() + TdxDBGridOptionsEx{egoAutoSort});
  LoadAll();
  Grid->DoHeaderClick(NameColumn->GetIndex());
  for (Integer i : {1, 2, 3}) Grid->Items(i)->SetSelected(true);
  Grid->Items(2)->SetFocused(true);
  Grid->SetFocus();
  // Set after the focus, so that the picture begins at the first row.
  Grid->SetTopIndex(0);
  Application->ProcessMessages();
  EXPECT_EQ(Grid->TopNode(), Grid->Items(0));
  EXPECT_EQ(Grid->GetIndicatorImage(Grid->Items(2), true), 5);
  EXPECT_EQ(Grid->GetIndicatorImage(Grid->Items(1), true), 4);
  // The test compares no pixels itself; the picture is there to be looked at, and the two
  // indicator images are checked above.
  cctest::savePng(Form, "dbgrid-selection.png");
}
