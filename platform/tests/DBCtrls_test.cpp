// Data-aware controls over an in-memory dataset: what they show, when they
// write the field, and the navigator's buttons.
#include "platform/DBCtrls.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/Dialogs.h"
#include "platform/Streaming.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "platform/tests/TestDataSet.h"

using namespace cctest;

namespace {

// Gives each test five employees in memory, joined to the controls through one data source. Tests
// bind a control to source, then compare three places: what the control shows, what the current
// record's field holds, and what the dataset has stored. Much of what is tested is the moment at
// which a text passes from one of these to the next.
class DBCtrlsTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    RegisterDBCtrlsClasses();
    emp = std::make_unique<TTestDataSet>();
    emp->AddFieldDef("ID", ftInteger);
    emp->AddFieldDef("NAME", ftString, 20);
    emp->AddFieldDef("ACTIVE", ftString, 5);
    emp->AddFieldDef("DEPTNO", ftInteger);
    emp->AddFieldDef("NOTES", ftMemo);
    // The values are picked by position: ACTIVE holds two spellings of yes and one word that is
    // neither yes nor no, and DEPTNO comes out as 10, 20, 30, 10, 20 for the five rows.
    const char* names[] = {"SMITH", "ALLEN", "WARD", "JONES", "MARTIN"};
    const char* active[] = {"Y", "N", "?", "Yes", "N"};
    for (int i = 0; i < 5; ++i) emp->AddRow({i + 1, names[i], active[i], (i % 3 + 1) * 10, "note " + IntToStr(i + 1)});
    emp->Open();
    source = std::make_unique<TDataSource>(nullptr);
    source->SetDataSet(emp.get());
  }
  void TearDown() override {
    // A hook may capture locals of a test that has ended, as the one in the delete test does, so
    // it is taken away first. The source goes before the dataset it points to, and both outlast
    // the base class's own tear-down.
    SetMessageBoxHook(nullptr);
    ControlsTest::TearDown();
    source.reset();
    emp.reset();
  }
  TForm* shown(int w = 300, int h = 200) {
    TForm* f = form(w, h);
    f->Show();
    Application->ProcessMessages();
    return f;
  }
  // Sends the press and the release and then empties the message queue, so a caller can check the
  // result on its next line. Keys that produce no character leave ch at 0.
  void key(BYTE vk, char ch = 0) {
    SimulateKey(vk, true, ch);
    SimulateKey(vk, false, ch);
    Application->ProcessMessages();
  }
  void type(const String& s) {
    // Letters have their upper case code as virtual key, while ch keeps the case typed, so "kim"
    // arrives as k, i, m. The cast is needed because toupper is undefined for negative char
    // values.
    for (char ch : s) key(BYTE(std::toupper(static_cast<unsigned char>(ch))), ch);
  }
  // Reads a row as the dataset has stored it, counted from 0, so record 1 is row 0. An edit that
  // is not posted does not show here, unlike in FieldByName.
  String stored(int row, const char* name) { return VarToStr(emp->StoredValue(row, name)); }

  std::unique_ptr<TTestDataSet> emp;
  std::unique_ptr<TDataSource> source;
};

}  // namespace

TEST_F(DBCtrlsTest, EditTextSetWhileEditingWritesTheFieldAndTheFieldUpdatesTheEdit) {
  TForm* f = shown();
  auto* e = make<TDBEdit>(f, 10, 10, 120, 24);
  e->SetDataSource(source.get());
  e->SetDataField("NAME");
  EXPECT_EQ(e->GetText(), "SMITH");
  // The record has to be in edit state before the text is set. The next test shows that a text set
  // while browsing is dropped.
  emp->Edit();
  e->SetText("X");
  // The field takes the text when the record is updated (posting does that).
  emp->UpdateRecord();
  EXPECT_EQ(emp->FieldByName("NAME")->AsString(), "X");
  emp->Post();
  EXPECT_EQ(stored(0, "NAME"), "X");
  // And the other way: a change of the field shows at once.
  emp->Edit();
  emp->FieldByName("NAME")->SetAsString("Y");
  EXPECT_EQ(e->GetText(), "Y");
  // Cancel goes back to the last posted value, which is X by now and no longer SMITH.
  emp->Cancel();
  EXPECT_EQ(e->GetText(), "X");
  // Moving to another record shows its value.
  emp->Next();
  EXPECT_EQ(e->GetText(), "ALLEN");
}

TEST_F(DBCtrlsTest, EditTextSetInBrowseStateWritesNothing) {
  TForm* f = shown();
  auto* e = make<TDBEdit>(f, 10, 10, 120, 24);
  e->SetDataSource(source.get());
  e->SetDataField("NAME");
  e->SetText("NOBODY");
  // Leaving the record and coming back makes the edit read the field again, so NOBODY is gone and
  // the row still holds SMITH.
  emp->Next();
  EXPECT_EQ(emp->State(), dsBrowse);
  EXPECT_EQ(stored(0, "NAME"), "SMITH");
  emp->Prior();
  EXPECT_EQ(e->GetText(), "SMITH");
}

TEST_F(DBCtrlsTest, TypingEditsTheRecordEnterWritesEscapeTakesTheFieldBack) {
  TForm* f = shown();
  auto* e = make<TDBEdit>(f, 10, 10, 120, 24);
  e->SetDataSource(source.get());
  e->SetDataField("NAME");
  e->SetFocus();
  Application->ProcessMessages();
  // Selects the whole text, so that the first key typed replaces SMITH instead of being added to
  // it.
  SendMessage(e->Handle(), EM_SETSEL, 0, -1);
  type("kim");
  EXPECT_EQ(emp->State(), dsEdit);
  EXPECT_EQ(e->GetText(), "kim");
  EXPECT_EQ(emp->FieldByName("NAME")->AsString(), "SMITH");  // not yet
  // Enter carries the text into the field of the current record. The stored row is checked further
  // down, after Post.
  key(VK_RETURN, '\r');
  EXPECT_EQ(emp->FieldByName("NAME")->AsString(), "kim");
  SendMessage(e->Handle(), EM_SETSEL, 0, -1);
  // Escape returns to what the field holds at that moment. Enter has put kim there, so kim comes
  // back and not the stored SMITH.
  type("zz");
  key(VK_ESCAPE, 27);
  EXPECT_EQ(e->GetText(), "kim");
  emp->Post();
  EXPECT_EQ(stored(0, "NAME"), "kim");
}

// A string field keeps only its Size characters: the edit takes no more,
// unless its own MaxLength says otherwise.
TEST_F(DBCtrlsTest, TypingStopsAtTheSizeOfAStringField) {
  TForm* f = shown();
  auto* e = make<TDBEdit>(f, 10, 10, 200, 24);
  e->SetDataSource(source.get());
  e->SetDataField("NAME");
  e->SetFocus();
  Application->ProcessMessages();
  SendMessage(e->Handle(), EM_SETSEL, 0, -1);
  // These are 25 letters for a field of size 20, so the edit stops after t, the twentieth.
  type("abcdefghijklmnopqrstuvwxy");
  EXPECT_EQ(e->GetText(), "abcdefghijklmnopqrst");
  // ACTIVE has size 5 and would take all four characters of "yes!". Ending at "yes" shows that the
  // control's own limit of 3 decides.
  e->SetMaxLength(3);
  e->SetDataField("ACTIVE");
  SendMessage(e->Handle(), EM_SETSEL, 0, -1);
  type("yes!");
  EXPECT_EQ(e->GetText(), "yes");
  emp->Cancel();
}

TEST_F(DBCtrlsTest, LeavingTheEditWritesItsText) {
  TForm* f = shown();
  auto* e = make<TDBEdit>(f, 10, 10, 120, 24);
  auto* other = make<TEdit>(f, 10, 50, 120, 24);
  e->SetDataSource(source.get());
  e->SetDataField("NAME");
  e->SetFocus();
  SendMessage(e->Handle(), EM_SETSEL, 0, -1);
  type("ford");
  // Moving the focus is what writes the field here: there is no Enter and no Post, so the check
  // reads the field and not the stored row.
  other->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(emp->FieldByName("NAME")->AsString(), "ford");
}

// A text longer than its string field (set by the program, or pasted into a
// memo) is refused whole when the record is posted, not cut: it stays in the
// control and nothing is stored. Leaving the control does not write it, nor
// hold the focus there (the way to the navigator's Cancel).
TEST_F(DBCtrlsTest, ATextTooLongForItsFieldIsRefusedNotCut) {
  const String Long(25, 'x');  // NAME holds 20
  // Both rounds work on the same first record, so the loop body has to leave NAME as it found it.
  for (bool Memo : {false, true}) {
    SCOPED_TRACE(Memo ? "memo" : "edit");
    TForm* f = shown();
    // The casts give both branches of the conditional one type, as pointers to two sibling classes
    // have no common type by themselves. The data properties are set through the derived types
    // below.
    TCustomEdit* c = Memo ? static_cast<TCustomEdit*>(make<TDBMemo>(f, 10, 10, 200, 60))
                          : static_cast<TCustomEdit*>(make<TDBEdit>(f, 10, 10, 200, 24));
    auto* other = make<TEdit>(f, 10, 100, 120, 24);
    if (auto* e = dynamic_cast<TDBEdit*>(c)) {
      e->SetDataSource(source.get());
      e->SetDataField("NAME");
    } else {
      auto* m = dynamic_cast<TDBMemo*>(c);
      m->SetDataSource(source.get());
      m->SetDataField("NAME");
    }
    c->SetFocus();
    Application->ProcessMessages();
    emp->Edit();
    c->SetText(Long);
    // The focus moves while the text is still 25 characters long. The other edit must get it, and
    // the field must keep SMITH.
    other->SetFocus();
    Application->ProcessMessages();
    EXPECT_TRUE(other->Focused());
    EXPECT_EQ(c->GetText(), Long);
    EXPECT_EQ(emp->FieldByName("NAME")->AsString(), "SMITH");
    // Stays empty if Post does not throw, so the comparison with the message fails in that case
    // too.
    String Error;
    try {
      emp->Post();
    } catch (const EDatabaseError& E) {
      Error = E.Message();
    }
    EXPECT_EQ(Error, "The text for NAME is 5 characters too long: its column holds 20 characters and the text has 25; "
                     "nothing was stored.");
    // The failed post leaves the record in edit state, which is why the shortened text can be
    // posted below without another Edit.
    EXPECT_EQ(emp->State(), dsEdit);
    EXPECT_EQ(c->GetText(), Long);
    EXPECT_EQ(stored(0, "NAME"), "SMITH");
    // Shortened, it posts.
    c->SetText(Long.substr(0, 20));
    emp->Post();
    EXPECT_EQ(stored(0, "NAME"), Long.substr(0, 20));
    // Puts SMITH back for the second round, whose checks expect it in the field and in the stored
    // row.
    emp->Edit();
    emp->FieldByName("NAME")->SetAsString("SMITH");
    emp->Post();
    f->Hide();
  }
}

TEST_F(DBCtrlsTest, TypingIsRefusedWhereTheRecordCannotBeEdited) {
  // Each case turns on a single obstacle and leaves the other two out, so a failure points to the
  // one that did not hold. All three settings are assigned in each round, so nothing carries over
  // from the round before.
  struct Case {
    const char* what;
    bool controlReadOnly, autoEdit, dataSetReadOnly;
  } cases[] = {
      {"read-only control", true, true, false},
      {"no automatic edit", false, false, false},
      {"read-only dataset", false, true, true},
  };
  for (const Case& c : cases) {
    emp->SetReadOnly(c.dataSetReadOnly);
    source->SetAutoEdit(c.autoEdit);
    TForm* f = shown();
    auto* e = make<TDBEdit>(f, 10, 10, 120, 24);
    e->SetDataSource(source.get());
    e->SetDataField("NAME");
    e->SetReadOnly(c.controlReadOnly);
    e->SetFocus();
    Application->ProcessMessages();
    SendMessage(e->Handle(), EM_SETSEL, 0, -1);
    // Tries a character and then the Delete key, because a key without a character could start an
    // edit by another way. The whole text is selected, so either one would visibly change SMITH if
    // it were let through.
    type("q");
    key(VK_DELETE);
    EXPECT_EQ(emp->State(), dsBrowse) << c.what;
    EXPECT_EQ(e->GetText(), "SMITH") << c.what;
    f->Hide();
  }
}

TEST_F(DBCtrlsTest, UpperCaseEditWritesUpperCase) {
  TForm* f = shown();
  auto* e = make<TDBEdit>(f, 10, 10, 120, 24);
  e->SetCharCase(ecUpperCase);
  e->SetDataSource(source.get());
  e->SetDataField("NAME");
  e->SetFocus();
  SendMessage(e->Handle(), EM_SETSEL, 0, -1);
  type("blake");
  // Neither Enter nor a change of focus comes before this, so Post itself has to collect the typed
  // text from the edit.
  emp->Post();
  EXPECT_EQ(stored(0, "NAME"), "BLAKE");
}

TEST_F(DBCtrlsTest, TextAndMemoFollowTheRecordAndTheMemoWritesOnPost) {
  TForm* f = shown();
  auto* t = make<TDBText>(f, 10, 10, 120, 17);
  auto* m = make<TDBMemo>(f, 10, 40, 200, 80);
  t->SetDataSource(source.get());
  t->SetDataField("NAME");
  m->SetDataSource(source.get());
  m->SetDataField("NOTES");
  EXPECT_EQ(t->GetText(), "SMITH");
  EXPECT_EQ(m->GetText(), "note 1");
  emp->Last();
  EXPECT_EQ(t->GetText(), "MARTIN");
  EXPECT_EQ(m->GetText(), "note 5");
  emp->Edit();
  // The memo is changed on the last record, which is row 4 of the stored rows. Post collects its
  // text with the line break kept.
  m->SetText("line one\r\nline two");
  emp->Post();
  EXPECT_EQ(stored(4, "NOTES"), "line one\r\nline two");
  // A label without a source shows its caption.
  auto* plain = make<TDBText>(f, 10, 130, 120, 17);
  plain->SetCaption("caption");
  EXPECT_EQ(plain->GetText(), "caption");
}

TEST_F(DBCtrlsTest, CheckBoxReadsItsValueWordsAndWritesTheFirstOne) {
  TForm* f = shown();
  auto* c = make<TDBCheckBox>(f, 10, 10, 120, 17);
  c->SetValueChecked("Y;Yes");
  c->SetValueUnchecked("N;No");
  c->SetDataSource(source.get());
  c->SetDataField("ACTIVE");
  // One state for each row's ACTIVE: Y and Yes are both among the checked words, N is an unchecked
  // word, and the question mark is in neither list and shows as grayed.
  TCheckBoxState want[] = {cbChecked, cbUnchecked, cbGrayed, cbChecked, cbUnchecked};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(c->State(), want[i]) << "record " << i + 1;
    // Asks the window as well as the property. The direct comparison works because the enumeration
    // has the same numbers as the button's own check states: 0 unchecked, 1 checked, 2
    // indeterminate.
    EXPECT_EQ(SendMessage(c->Handle(), BM_GETCHECK, 0, 0), LRESULT(want[i])) << "record " << i + 1;
    emp->Next();
  }
  emp->First();
  click(c, 5, 8);
  EXPECT_EQ(emp->State(), dsEdit);
  EXPECT_FALSE(c->Checked());
  emp->Post();
  // The list of unchecked words is "N;No", and its first word is what gets stored. The second
  // click goes back to Y in the same way.
  EXPECT_EQ(stored(0, "ACTIVE"), "N");
  click(c, 5, 8);
  emp->Post();
  EXPECT_EQ(stored(0, "ACTIVE"), "Y");
}

// No value words are set here: a Boolean field gives the box its state directly, and the click
// stores false as a Boolean and not as a word.
TEST_F(DBCtrlsTest, CheckBoxOverABooleanField) {
  TTestDataSet flags;
  flags.AddFieldDef("ON", ftBoolean);
  flags.AddRow({true});
  flags.Open();
  TDataSource src(nullptr);
  src.SetDataSet(&flags);
  TForm* f = shown();
  auto* c = make<TDBCheckBox>(f, 10, 10, 120, 17);
  c->SetDataSource(&src);
  c->SetDataField("ON");
  EXPECT_TRUE(c->Checked());
  click(c, 5, 8);
  flags.Post();
  EXPECT_EQ(flags.StoredValue(0, "ON"), Variant(false));
  // The dataset and the source are locals that end before the fixture's tear-down, so the control
  // is detached from them first.
  c->SetDataSource(nullptr);
}

TEST_F(DBCtrlsTest, ComboBoxShowsTheFieldAndWritesTheChosenItem) {
  TForm* f = shown();
  auto* c = make<TDBComboBox>(f, 10, 10, 120, 24);
  c->Items()->Add("Y");
  c->Items()->Add("N");
  c->Items()->Add("?");
  c->SetDataSource(source.get());
  c->SetDataField("ACTIVE");
  EXPECT_EQ(c->GetText(), "Y");
  EXPECT_EQ(c->ItemIndex(), 0);
  emp->Next();
  EXPECT_EQ(c->ItemIndex(), 1);
  c->SetFocus();
  Application->ProcessMessages();
  // Down moves from N at index 1 to the question mark at index 2. Choosing an item this way puts
  // the record into edit state, as typing does in an edit.
  key(VK_DOWN);
  EXPECT_EQ(c->GetText(), "?");
  EXPECT_EQ(emp->State(), dsEdit);
  emp->Post();
  EXPECT_EQ(stored(1, "ACTIVE"), "?");
}

namespace {
// Departments: the list dataset of the lookup controls.
struct Depts {
  TTestDataSet ds;
  TDataSource source{nullptr};
  Depts() {
    ds.AddFieldDef("DEPTNO", ftInteger);
    ds.AddFieldDef("DNAME", ftString, 14);
    ds.AddRow({10, "ACCOUNTING"});
    ds.AddRow({20, "RESEARCH"});
    ds.AddRow({30, "SALES"});
    ds.AddRow({40, "OPERATIONS"});
    ds.Open();
    source.SetDataSet(&ds);
  }
};
}  // namespace

TEST_F(DBCtrlsTest, LookupComboWritesTheKeyOfTheRowChosenInItsList) {
  Depts d;
  TForm* f = shown(300, 250);
  auto* c = make<TDBLookupComboBox>(f, 10, 10, 150, 21);
  // Two sources meet in this control: the list source supplies the rows to choose from, and the
  // data source the employee whose DEPTNO is looked up among them. Employee 1 has 10, which shows
  // as ACCOUNTING.
  c->SetListSource(&d.source);
  c->SetKeyField("DEPTNO");
  c->SetListField("DNAME");
  c->SetDataSource(source.get());
  c->SetDataField("DEPTNO");
  EXPECT_TRUE(c->ListActive());
  EXPECT_EQ(c->Text(), "ACCOUNTING");
  emp->Next();
  EXPECT_EQ(c->Text(), "RESEARCH");
  // Open the list and click its third row.
  c->DropDown();
  ASSERT_TRUE(c->ListVisible());
  TPopupDataList* list = c->List();
  EXPECT_TRUE(IsWindowVisible(list->Handle()));
  savePng(f, "dblookupcombo-open.png");
  savePng(list, "dblookupcombo-list.png");
  int rowH = list->ItemHeight();
  // The middle of the third row: with a row height of 16 this is y = 40, inside 32 to 47. The list
  // is a window of its own, so the point is turned into screen coordinates for the mouse.
  TPoint p = list->ClientToScreen({20, rowH * 2 + rowH / 2});
  press(p, true);
  press(p, false);
  EXPECT_FALSE(c->ListVisible());
  EXPECT_EQ(emp->State(), dsEdit);
  EXPECT_EQ(emp->FieldByName("DEPTNO")->AsInteger(), 30);
  EXPECT_EQ(c->Text(), "SALES");
  // Posting returns the dataset to browse state. Without it the check for dsBrowse after Escape
  // could not tell whether the list had started an edit.
  emp->Post();
  EXPECT_EQ(VarToStr(emp->StoredValue(1, "DEPTNO")), "30");
  // Escape closes the list without writing.
  c->SetFocus();
  c->DropDown();
  key(VK_DOWN);
  key(VK_ESCAPE, 27);
  EXPECT_FALSE(c->ListVisible());
  EXPECT_EQ(emp->State(), dsBrowse);
  EXPECT_EQ(emp->FieldByName("DEPTNO")->AsInteger(), 30);
  // Down with the list closed picks the next row; Enter in the open list takes its row.
  key(VK_DOWN);
  EXPECT_EQ(emp->FieldByName("DEPTNO")->AsInteger(), 40);
  // The list opens on the current row, 40. Two steps up pass 30 and reach 20, and the field gets
  // that key when Enter is pressed.
  key(VK_F4);
  ASSERT_TRUE(c->ListVisible());
  key(VK_UP);
  key(VK_UP);
  key(VK_RETURN, '\r');
  EXPECT_FALSE(c->ListVisible());
  EXPECT_EQ(emp->FieldByName("DEPTNO")->AsInteger(), 20);
  savePng(f, "dblookupcombo.png");
}

TEST_F(DBCtrlsTest, LookupComboTypingPicksTheRowStartingWithTheTypedText) {
  Depts d;
  TForm* f = shown(300, 250);
  auto* c = make<TDBLookupComboBox>(f, 10, 10, 150, 21);
  c->SetListSource(&d.source);
  c->SetKeyField("DEPTNO");
  c->SetListField("DNAME");
  c->SetDataSource(source.get());
  c->SetDataField("DEPTNO");
  c->SetFocus();
  Application->ProcessMessages();
  struct Step {
    BYTE vk;
    char ch;
    int want;
  } steps[] = {{'S', 's', 30}, {'X', 'x', 30}, {'A', 'a', 30}, {VK_BACK, 8, 30}, {VK_BACK, 8, 30}, {'O', 'o', 40}};
  for (const Step& s : steps) {
    key(s.vk, s.ch);
    EXPECT_EQ(emp->FieldByName("DEPTNO")->AsInteger(), s.want) << s.ch;
  }
  EXPECT_EQ(c->Text(), "OPERATIONS");
  // In the open list typing only moves the list's choice; Enter takes it.
  c->DropDown();
  // The O typed before does not count any more: OR would match no row, while R alone reaches
  // RESEARCH.
  key('R', 'r');
  EXPECT_EQ(emp->FieldByName("DEPTNO")->AsInteger(), 40);
  key(VK_RETURN, '\r');
  EXPECT_EQ(emp->FieldByName("DEPTNO")->AsInteger(), 20);
}

TEST_F(DBCtrlsTest, LookupComboOverALookupFieldUsesTheFieldsListDataSet) {
  Depts d;
  // Fields are created by hand from here on, so the dataset is closed first and opened again once
  // they are complete.
  emp->Close();
  // Persistent fields: the data fields and a lookup of the department name.
  for (const char* n : {"ID", "NAME", "ACTIVE", "DEPTNO"}) emp->FieldDefs()->Find(n)->CreateField(emp.get());
  auto* look = new TStringField(emp.get());
  look->SetFieldName("DEPT");
  look->SetFieldKind(fkLookup);
  look->SetSize(14);
  // The lookup takes DEPTNO of the current employee, finds the department with the same DEPTNO and
  // returns its DNAME: 10 gives ACCOUNTING. This is why DEPTNO has to be among the fields created
  // above.
  look->SetLookupDataSet(&d.ds);
  look->SetKeyFields("DEPTNO");
  look->SetLookupKeyFields("DEPTNO");
  look->SetLookupResultField("DNAME");
  look->SetDataSet(emp.get());
  emp->Open();
  TForm* f = shown(300, 250);
  auto* c = make<TDBLookupComboBox>(f, 10, 10, 150, 21);
  // No list source, key field or list field is set: the combo gets all three from the definition
  // of the lookup field.
  c->SetDataSource(source.get());
  c->SetDataField("DEPT");
  EXPECT_TRUE(c->ListActive());
  EXPECT_EQ(c->Text(), "ACCOUNTING");
  c->SetFocus();
  key(VK_DOWN);
  // The choice is written to the key field DEPTNO, and the text of the lookup field follows from
  // it.
  EXPECT_EQ(emp->FieldByName("DEPTNO")->AsInteger(), 20);
  EXPECT_EQ(c->Text(), "RESEARCH");
}

TEST_F(DBCtrlsTest, LookupListBoxClickWritesTheKey) {
  Depts d;
  TForm* f = shown(300, 250);
  auto* l = make<TDBLookupListBox>(f, 10, 10, 150, 100);
  l->SetRowCount(4);
  l->SetListSource(&d.source);
  l->SetKeyField("DEPTNO");
  l->SetListField("DNAME");
  l->SetDataSource(source.get());
  l->SetDataField("DEPTNO");
  EXPECT_EQ(l->SelectedRow(), 0);
  // Two pixels into the fourth row, whose key is 40. The selected row is counted from 0, so it
  // becomes 3.
  click(l, 20, l->ItemHeight() * 3 + 2);
  EXPECT_EQ(emp->FieldByName("DEPTNO")->AsInteger(), 40);
  EXPECT_EQ(l->SelectedRow(), 3);
  savePng(f, "dblookuplist.png");
}

TEST_F(DBCtrlsTest, LookupListRowsGrowWithTheirFont) {
  Depts d;
  TForm* f = shown(300, 250);
  // This list keeps the default font and has no data. It is there as the measure for the row
  // height of the enlarged one.
  auto* plain = make<TDBLookupListBox>(f, 170, 10, 100, 100);
  auto* c = make<TDBLookupComboBox>(f, 10, 10, 150, 21);
  c->SetListSource(&d.source);
  c->SetKeyField("DEPTNO");
  c->SetListField("DNAME");
  c->SetDataSource(source.get());
  c->SetDataField("DEPTNO");
  c->Font()->SetSize(24);
  c->DropDown();
  ASSERT_TRUE(c->ListVisible());
  TPopupDataList* list = c->List();
  EXPECT_GT(list->ItemHeight(), plain->ItemHeight() * 3 / 2);
  // The popup has to grow with its rows: all of RowCount rows must fit into it at the new height.
  EXPECT_GE(list->ClientHeight(), list->RowCount() * list->ItemHeight());
  savePng(list, "dblookuplist-bigfont.png");
  // The rows where they are drawn are the rows clicked.
  int rowH = list->ItemHeight();
  TPoint p = list->ClientToScreen({20, rowH * 2 + rowH / 2});
  press(p, true);
  press(p, false);
  EXPECT_EQ(emp->FieldByName("DEPTNO")->AsInteger(), 30);
}

// ---------------------------------------------------------------------------
// Navigator

TEST_F(DBCtrlsTest, NavigatorButtonsHaveTheStandardHints) {
  // The order must be that of TNavigateBtn from nbFirst to nbRefresh, because the loop turns the
  // index into a button.
  const char* want[] = {"First record",  "Prior record", "Next record", "Last record", "Insert record",
                        "Delete record", "Edit record",  "Post edit",   "Cancel edit", "Refresh data"};
  TForm* f = shown();
  auto* n = make<TDBNavigator>(f, 0, 0, 240, 25);
  for (int i = 0; i <= int(nbRefresh); ++i) EXPECT_EQ(n->Buttons(TNavigateBtn(i))->Hint(), want[i]);
  // Lines in Hints replace the standard texts by position. One line changes the first button, and
  // the buttons beyond the end of the list keep theirs.
  n->Hints()->Add("Go to the top");
  EXPECT_EQ(n->Buttons(nbFirst)->Hint(), "Go to the top");
  EXPECT_EQ(n->Buttons(nbPrior)->Hint(), "Prior record");
}

TEST_F(DBCtrlsTest, NavigatorMovesTheDataSetAndFollowsBofAndEof) {
  TForm* f = shown(300, 100);
  auto* n = make<TDBNavigator>(f, 10, 10, 240, 25);
  n->SetDataSource(source.get());
  auto enabled = [&](TNavigateBtn b) { return n->Buttons(b)->Enabled(); };
  // Each step holds the record and the four button states expected after its press, starting from
  // record 1. The steps build on one another: Last gives 5, Prior then 4. Going to the last record
  // by Last already turns the forward buttons off, and First does the same to the backward ones.
  struct Step {
    TNavigateBtn press;
    int recNo;
    bool first, prior, next, last;
  } steps[] = {
      {nbNext, 2, true, true, true, true},    {nbLast, 5, true, true, false, false},
      {nbPrior, 4, true, true, true, true},   {nbFirst, 1, false, false, true, true},
  };
  EXPECT_FALSE(enabled(nbFirst));
  EXPECT_FALSE(enabled(nbPrior));
  EXPECT_TRUE(enabled(nbNext));
  EXPECT_TRUE(enabled(nbLast));
  savePng(f, "dbnavigator-first.png");
  for (const Step& s : steps) {
    TNavButton* b = n->Buttons(s.press);
    click(b, b->Width() / 2, b->Height() / 2);
    EXPECT_EQ(emp->RecNo(), s.recNo) << int(s.press);
    EXPECT_EQ(enabled(nbFirst), s.first) << int(s.press);
    EXPECT_EQ(enabled(nbPrior), s.prior) << int(s.press);
    EXPECT_EQ(enabled(nbNext), s.next) << int(s.press);
    EXPECT_EQ(enabled(nbLast), s.last) << int(s.press);
  }
  // Past the end by Next: EOF disables the forward buttons.
  n->BtnClick(nbLast);
  // Called directly, because Next is disabled after Last and cannot be reached with the mouse.
  n->BtnClick(nbNext);
  EXPECT_TRUE(emp->Eof());
  EXPECT_FALSE(enabled(nbNext));
  savePng(f, "dbnavigator-last.png");
}

TEST_F(DBCtrlsTest, NavigatorEditPostCancelFollowTheState) {
  TForm* f = shown(300, 100);
  auto* n = make<TDBNavigator>(f, 10, 10, 240, 25);
  n->SetDataSource(source.get());
  auto enabled = [&](TNavigateBtn b) { return n->Buttons(b)->Enabled(); };
  EXPECT_TRUE(enabled(nbEdit));
  EXPECT_FALSE(enabled(nbPost));
  EXPECT_FALSE(enabled(nbCancel));
  n->BtnClick(nbEdit);
  EXPECT_EQ(emp->State(), dsEdit);
  EXPECT_FALSE(enabled(nbEdit));
  EXPECT_TRUE(enabled(nbPost));
  EXPECT_TRUE(enabled(nbCancel));
  savePng(f, "dbnavigator-editing.png");
  emp->FieldByName("NAME")->SetAsString("CLARK");
  n->BtnClick(nbPost);
  EXPECT_EQ(emp->State(), dsBrowse);
  EXPECT_EQ(stored(0, "NAME"), "CLARK");
  n->BtnClick(nbInsert);
  EXPECT_EQ(emp->State(), dsInsert);
  n->BtnClick(nbCancel);
  EXPECT_EQ(emp->State(), dsBrowse);
  // The cancelled insert leaves no row behind: the count is still the five of the fixture.
  EXPECT_EQ(emp->StoredCount(), 5);
  // A read-only dataset: nothing that modifies is enabled.
  emp->SetReadOnly(true);
  // Taking the source away and setting it again makes the navigator look at the dataset anew, so
  // the check does not depend on SetReadOnly notifying it.
  n->SetDataSource(nullptr);
  n->SetDataSource(source.get());
  for (TNavigateBtn b : {nbInsert, nbDelete, nbEdit, nbPost, nbCancel}) EXPECT_FALSE(enabled(b)) << int(b);
  EXPECT_TRUE(enabled(nbNext));
  // Without a source every button is off.
  n->SetDataSource(nullptr);
  for (int i = 0; i <= int(nbRefresh); ++i) EXPECT_FALSE(enabled(TNavigateBtn(i))) << i;
}

TEST_F(DBCtrlsTest, NavigatorAsksBeforeDeleting) {
  TForm* f = shown(300, 100);
  auto* n = make<TDBNavigator>(f, 10, 10, 240, 25);
  n->SetDataSource(source.get());
  String asked;
  TModalResult answer = mrCancel;
  // Answers in place of the message box. Both variables are captured by reference, so changing
  // answer later changes the reply without a new hook.
  SetMessageBoxHook([&](TMessageBoxRequest& r) {
    asked = r.Text;
    return answer;
  });
  std::vector<TNavigateBtn> clicks;
  n->OnClick = [&](TObject*, TNavigateBtn b) { clicks.push_back(b); };
  n->BtnClick(nbDelete);
  EXPECT_EQ(asked, "Delete record?");
  EXPECT_EQ(emp->StoredCount(), 5);
  answer = mrOk;
  n->BtnClick(nbDelete);
  EXPECT_EQ(emp->StoredCount(), 4);
  // Emptied so that the check below proves that no question was asked the third time.
  asked.clear();
  n->SetConfirmDelete(false);
  n->BtnClick(nbDelete);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(emp->StoredCount(), 3);
  // OnClick also came for the delete that was refused: three clicks, but two rows gone.
  EXPECT_EQ(clicks.size(), 3u);
}

TEST_F(DBCtrlsTest, NavigatorShowsOnlyItsVisibleButtonsAcrossItsWidth) {
  TForm* f = shown(300, 100);
  auto* n = make<TDBNavigator>(f, 10, 10, 100, 25);
  n->SetVisibleButtons({nbFirst, nbPrior, nbNext, nbLast});
  EXPECT_FALSE(n->Buttons(nbInsert)->Visible());
  EXPECT_TRUE(n->Buttons(nbLast)->Visible());
  EXPECT_EQ(n->Buttons(nbFirst)->Left(), 0);
  // The four buttons share the width of 100 at 25 each. The hidden ones take no room, so the last
  // button ends exactly at the right edge.
  EXPECT_EQ(n->Buttons(nbLast)->Left() + n->Buttons(nbLast)->Width(), 100);
  for (TNavigateBtn b : {nbFirst, nbPrior, nbNext, nbLast}) EXPECT_EQ(n->Buttons(b)->Width(), 25);
}

// ---------------------------------------------------------------------------
// Form descriptions

TEST_F(DBCtrlsTest, ControlsLoadFromADescriptionAndWriteBack) {
  auto* f = new TForm(nullptr);
  owned.push_back(f);
  // The description refers to the source by name, so a component called EmpSource has to exist on
  // the form before the text is read. It is a second source on the same dataset, separate from the
  // fixture's.
  auto* src = new TDataSource(f);
  src->SetName("EmpSource");
  src->SetDataSet(emp.get());
  const char* text =
      "object Form1: TForm\n"
      "  Width = 300\n  Height = 200\n  BorderStyle = bsNone\n"
      "  object NameEdit: TDBEdit\n"
      "    Left = 8\n    Top = 8\n    DataField = 'NAME'\n    DataSource = EmpSource\n    CharCase = ecUpperCase\n"
      "  end\n"
      "  object Active: TDBCheckBox\n"
      "    Left = 8\n    Top = 40\n    DataField = 'ACTIVE'\n    DataSource = EmpSource\n"
      "    ValueChecked = 'Y'\n    ValueUnchecked = 'N'\n"
      "  end\n"
      "  object Nav: TDBNavigator\n"
      "    Left = 8\n    Top = 70\n    DataSource = EmpSource\n    VisibleButtons = [nbFirst, nbNext]\n"
      "    ConfirmDelete = False\n"
      "  end\n"
      "end\n";
  StringToComponent(text, f);
  auto* e = dynamic_cast<TDBEdit*>(f->FindComponent("NameEdit"));
  auto* c = dynamic_cast<TDBCheckBox*>(f->FindComponent("Active"));
  auto* n = dynamic_cast<TDBNavigator*>(f->FindComponent("Nav"));
  ASSERT_TRUE(e && c && n);
  EXPECT_EQ(e->DataSource(), src);
  EXPECT_EQ(e->GetText(), "SMITH");
  EXPECT_EQ(e->CharCase(), ecUpperCase);
  EXPECT_TRUE(c->Checked());
  EXPECT_EQ(n->VisibleButtons(), (TButtonSet{nbFirst, nbNext}));
  EXPECT_TRUE(n->Buttons(nbNext)->Enabled());
  String written = ComponentToString(f);
  EXPECT_NE(written.find("DataField = 'NAME'"), String::npos);
  EXPECT_NE(written.find("DataSource = EmpSource"), String::npos);
  EXPECT_NE(written.find("ValueChecked = 'Y'"), String::npos);
  // The navigator creates its buttons itself, so they must not appear in the description as
  // components of their own.
  EXPECT_EQ(written.find("TNavButton"), String::npos);
}

TEST_F(DBCtrlsTest, ControlsLetGoOfAFreedDataSource) {
  TForm* f = shown();
  auto* e = make<TDBEdit>(f, 10, 10, 120, 24);
  auto* n = make<TDBNavigator>(f, 10, 40, 240, 25);
  auto* c = make<TDBLookupComboBox>(f, 10, 80, 150, 21);
  e->SetDataSource(source.get());
  e->SetDataField("NAME");
  n->SetDataSource(source.get());
  c->SetDataSource(source.get());
  c->SetDataField("DEPTNO");
  // Frees the source while three controls are still bound to it. Each must drop its pointer, and
  // the navigator must also turn its buttons off. The messages processed at the end give the
  // controls a chance to paint without a source. The reset in TearDown then finds nothing to free.
  source.reset();
  EXPECT_EQ(e->DataSource(), nullptr);
  EXPECT_EQ(n->DataSource(), nullptr);
  EXPECT_EQ(c->DataSource(), nullptr);
  EXPECT_FALSE(n->Buttons(nbNext)->Enabled());
  Application->ProcessMessages();
}

TEST_F(DBCtrlsTest, DataControlsPicture) {
  Depts d;
  TForm* f = shown(320, 260);
  auto* t = make<TDBText>(f, 10, 10, 120, 17);
  t->SetDataSource(source.get());
  t->SetDataField("NAME");
  auto* e = make<TDBEdit>(f, 10, 32, 140, 24);
  e->SetDataSource(source.get());
  e->SetDataField("NAME");
  auto* c = make<TDBCheckBox>(f, 160, 34, 120, 17);
  c->SetCaption("Active");
  c->SetValueChecked("Y");
  c->SetValueUnchecked("N");
  c->SetDataSource(source.get());
  c->SetDataField("ACTIVE");
  auto* cb = make<TDBComboBox>(f, 10, 64, 140, 24);
  cb->Items()->Add("Y");
  cb->Items()->Add("N");
  cb->SetDataSource(source.get());
  cb->SetDataField("ACTIVE");
  auto* lc = make<TDBLookupComboBox>(f, 160, 64, 150, 21);
  lc->SetListSource(&d.source);
  lc->SetKeyField("DEPTNO");
  lc->SetListField("DNAME");
  lc->SetDataSource(source.get());
  lc->SetDataField("DEPTNO");
  auto* m = make<TDBMemo>(f, 10, 96, 140, 60);
  m->SetDataSource(source.get());
  m->SetDataField("NOTES");
  auto* l = make<TDBLookupListBox>(f, 160, 96, 150, 60);
  l->SetRowCount(4);
  l->SetListSource(&d.source);
  l->SetKeyField("DEPTNO");
  // Two fields separated by a semicolon show the number and the name in each row. The list has no
  // data source here, so it is not tied to an employee.
  l->SetListField("DEPTNO;DNAME");
  auto* n = make<TDBNavigator>(f, 10, 200, 240, 25);
  n->SetDataSource(source.get());
  savePng(f, "dbcontrols.png");
  // The edit's background is the window colour: browsing does not grey it out.
  EXPECT_EQ(pixel(e, 100, 10), sys(clWindow));
  EXPECT_EQ(lc->Text(), "ACCOUNTING");
}
