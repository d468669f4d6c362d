/*
 * Saves query models from builder windows, compares the files byte for byte and loads them into
 * other windows. BuildModel makes the model that kSavedModel spells out, Describe turns a window's
 * model into text, and two windows hold the same model when those texts are equal. Other tests
 * feed LoadModel with hand-written files: foreign, cut short, with names left bare or with a bad
 * number. The windows share the session of the base fixture, so they are made after it and
 * destroyed before it.
 */
#include "querybuilder/tests/QBTestEnv.h"
#include "querybuilder/ufrmVekORAQB.h"
#include "platform/tests/TestFiles.h"

using qbtest::QBFixture;

namespace {

// Reads in binary mode so that the \r\n line ends are compared as they are on disk. A file that
// cannot be opened gives an empty string, which then fails the comparison.
std::string ModelBytes(const String& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Windows of the builder over the SCOTT scratch database.
class ModelFileTest : public QBFixture {
public:
  void SetUp() override {
    QBFixture::SetUp();
    W = NewWindow();
  }
  void TearDown() override {
    // The windows have no owner and use the session of the base fixture, so they must be gone
    // before its TearDown. The last one made is deleted first.
    for (auto it = Windows.rbegin(); it != Windows.rend(); ++it) delete *it;
    // The hooks set in the tests capture the test object, so they must not outlive it.
    SetCommonDialogHook(nullptr);
    QBFixture::TearDown();
  }
  // The window belongs to the Windows list, and TearDown deletes it; a test must not delete it
  // itself. The session is set before the window is shown.
  TfrmVekORAQB* NewWindow() {
    auto* w = new TfrmVekORAQB(nullptr);
    w->SetSession(S.get());
    w->Show();
    Windows.push_back(w);
    return w;
  }
  // Selects and ticks the item and then calls the handler by hand, so that it finds the list as a
  // click would leave it. Each call gives the grid one more column, in the order of the calls.
  static void TickItem(TVekOraQBTable* t, const String& field) {
    Integer i = t->Lbx()->Items()->IndexOf(field);
    t->Lbx()->SetItemIndex(i);
    t->Lbx()->SetChecked(i, true);
    t->Lbx()->ColumnTicked(nullptr);
  }
  // EMP with EMPNO and ENAME, DEPT with DNAME sorted DESC, EMP.DEPTNO to DEPT.DEPTNO.
  void BuildModel(TfrmVekORAQB* w) {
    auto* emp = new TVekOraQBTable(w->QBArea, 10, 20, "EMP", "PRODUCTION", "SCOTT");
    auto* dept = new TVekOraQBTable(w->QBArea, 10, 190, "DEPT", "PRODUCTION", "SCOTT");
    TickItem(emp, "EMPNO");
    TickItem(emp, "ENAME");
    TickItem(dept, "DNAME");
    // DNAME was ticked third and so is grid column 3. Another order of the ticks above would put
    // the sort on another field and change the saved text.
    w->QBGrid->SetCell(3, qbrSort, "DESC");
    w->QBArea->CreateLink(emp, dept, 7, 0, true);
  }
  // The model as text: boxes with ticks, links, grid columns.
  static String Describe(TfrmVekORAQB* w) {
    String r;
    for (TVekOraQBTable* t : w->QBArea->Tables()) {
      r += t->TableName() + " " + t->Alias() + " " + IntToStr(t->Top()) + "," + IntToStr(t->Left()) + " ";
      // Two digits per list item, the tick and then the link mark, so a difference in either shows
      // up in the comparison.
      for (Integer i = 0; i < t->Lbx()->Items()->Count(); ++i)
        r += String(t->Lbx()->Checked(i) ? "1" : "0") + IntToStr(t->Lbx()->LinkMark(i));
      r += "\n";
    }
    for (TVekOraQBLink* l : w->QBArea->Links())
      r += l->Tbl1()->Name() + ":" + IntToStr(l->FldN1()) + "-" + l->Tbl2()->Name() + ":" + IntToStr(l->FldN2()) + " " +
           IntToStr(l->LinkOpt()) + IntToStr(l->LinkType()) + "\n";
    // The count alone does not tell whether there is data, hence the question to isEmpty. Columns
    // start at 1 because 0 holds the headings.
    for (Integer c = 1; c < w->QBGrid->ColCount() && !w->QBGrid->isEmpty(); ++c) {
      for (Integer row = 0; row < qbrCount; ++row) r += w->QBGrid->Cell(c, TQBGridRow(row)) + "|";
      r += "\n";
    }
    return r;
  }
  String File(const char* name) { return Root + "/" + name; }
  std::vector<TfrmVekORAQB*> Windows;
  TfrmVekORAQB* W = nullptr;
};

// A table line holds name, alias, top, left and one tick per column, eight for EMP and three for
// DEPT. A link line holds table and field position for both ends, then operator and type. A column
// line holds its number and then the grid rows from top to bottom, with empty cells kept between
// the commas.
const char* const kSavedModel =
    "# ROverive\r\n"
    "# Don't change this file !\r\n"
    "[Database]\r\n"
    "PRODUCTION,1;\r\n"
    "[Tables]\r\n"
    "SCOTT.EMP,A,10,20,1,1,0,0,0,0,0,0;\r\n"
    "SCOTT.DEPT,B,10,190,0,1,0;\r\n"
    "[Links]\r\n"
    "SCOTT.EMP,7,SCOTT.DEPT,0,0,0;\r\n"
    "[Columns]\r\n"
    "1,EMPNO,SCOTT.EMP,A,,NUMBER,Show,,,,;\r\n"
    "2,ENAME,SCOTT.EMP,A,,VARCHAR2,Show,,,,;\r\n"
    "3,DNAME,SCOTT.DEPT,B,,VARCHAR2,Show,,DESC,,;\r\n"
    "[End]\r\n";

// The second save, made from the loaded window, catches anything that loading drops or reorders,
// even where Describe does not show it.
TEST_F(ModelFileTest, SavedModelReadsBackTheSame) {
  BuildModel(W);
  W->SaveModel(File("model.qb"));
  EXPECT_EQ(ModelBytes(File("model.qb")), kSavedModel);

  TfrmVekORAQB* again = NewWindow();
  again->LoadModel(File("model.qb"));
  EXPECT_EQ(Describe(again), Describe(W));
  again->SaveModel(File("again.qb"));
  EXPECT_EQ(ModelBytes(File("again.qb")), kSavedModel);
  EXPECT_TRUE(Messages.empty());
}

TEST_F(ModelFileTest, AModelThatCannotBeWrittenWholeLeavesTheOldFile) {
  BuildModel(W);
  oratest::WriteFile(File("model.qb"), "the old model");
  String Error;
  try {
    // The limit lies below the length of the model, so the save fails partway. The object lives
    // inside the try block, and its end there lets the second save go through. If no exception
    // came, Error would stay empty and the check below would fail.
    TFullDisk Full(100);
    W->SaveModel(File("model.qb"));
  } catch (const EWriteError& E) {
    Error = E.Message();
  }
  EXPECT_EQ(Error, "Cannot write file \"" + File("model.qb") + "\". File too large");
  EXPECT_EQ(ModelBytes(File("model.qb")), "the old model");
  // A failed save must not leave a half-written file beside the model either.
  EXPECT_TRUE(LeftTemporaryFiles(std::string(Root)).empty());
  W->SaveModel(File("model.qb"));
  EXPECT_EQ(ModelBytes(File("model.qb")), kSavedModel);
}

// The first line decides whether a file is accepted. The refusal has to come before the window's
// model is cleared, which the unchanged description proves.
TEST_F(ModelFileTest, AnotherFileIsRefusedAndTheModelStays) {
  BuildModel(W);
  String before = Describe(W);
  oratest::WriteFile(File("other.qb"), "# Other\r\n[Tables]\r\n");
  W->LoadModel(File("other.qb"));
  EXPECT_EQ(Messages, (std::vector<String>{"File " + File("other.qb") + " is not ROverive's query file."}));
  EXPECT_EQ(Describe(W), before);
}

TEST_F(ModelFileTest, AnInSetConstraintRoundTrips) {
  BuildModel(W);
  // The constraint contains a comma, which also separates the values in a column line, and single
  // quotes. It has to come back as one cell with function and group still in their own rows.
  W->QBGrid->SetCell(2, qbrConstraint, "A.JOB IN ('CLERK','MANAGER')");
  W->QBGrid->SetCell(2, qbrFunction, "COUNT");
  W->QBGrid->SetCell(2, qbrGroup, "Group");
  W->SaveModel(File("in.qb"));
  TfrmVekORAQB* again = NewWindow();
  again->LoadModel(File("in.qb"));
  EXPECT_EQ(again->QBGrid->Cell(2, qbrConstraint), "A.JOB IN ('CLERK','MANAGER')");
  EXPECT_EQ(Describe(again), Describe(W));
}

// Names that need quotes are written as SQL writes them, a "," or ";" in quotes kept; names a
// file holds bare, as older files do, are read as they stand.
TEST_F(ModelFileTest, NamesInQuotesRoundTrip) {
  S->ExecSQL("create table \"My Table\" (ID NUMBER, \"Cust Name\" VARCHAR2(20), \"a,b;c\" NUMBER)", false);
  S->ExecSQL("create table EMP#X (EMP#NO NUMBER, \"lower\" VARCHAR2(5))", false);
  auto* mine = new TVekOraQBTable(W->QBArea, 10, 20, "My Table", "PRODUCTION", "SCOTT");
  auto* x = new TVekOraQBTable(W->QBArea, 10, 190, "EMP#X", "PRODUCTION", "SCOTT");
  TickItem(mine, "Cust Name");
  TickItem(mine, "a,b;c");
  TickItem(x, "lower");
  // Position 2 in "My Table" is "a,b;c" and 0 in EMP#X is EMP#NO. The file stores the positions,
  // so the link line needs no field names.
  W->QBArea->CreateLink(mine, x, 2, 0, true);
  const char* const saved =
      "# ROverive\r\n# Don't change this file !\r\n[Database]\r\nPRODUCTION,1;\r\n[Tables]\r\n"
      "SCOTT.\"My Table\",A,10,20,0,1,1;\r\n"
      "SCOTT.EMP#X,B,10,190,0,1;\r\n"
      "[Links]\r\n"
      "SCOTT.\"My Table\",2,SCOTT.EMP#X,0,0,0;\r\n"
      "[Columns]\r\n"
      "1,\"Cust Name\",SCOTT.\"My Table\",A,,VARCHAR2,Show,,,,;\r\n"
      "2,\"a,b;c\",SCOTT.\"My Table\",A,,NUMBER,Show,,,,;\r\n"
      "3,\"lower\",SCOTT.EMP#X,B,,VARCHAR2,Show,,,,;\r\n"
      "[End]\r\n";
  W->SaveModel(File("names.qb"));
  EXPECT_EQ(ModelBytes(File("names.qb")), saved);
  TfrmVekORAQB* again = NewWindow();
  again->LoadModel(File("names.qb"));
  EXPECT_EQ(Describe(again), Describe(W));
  // The quotes belong to the file; the grid holds the plain name after loading.
  EXPECT_EQ(again->QBGrid->Cell(1, qbrTable), "SCOTT.My Table");

  oratest::WriteFile(File("bare.qb"),
                     "# ROverive\r\n# Don't change this file !\r\n[Database]\r\nPRODUCTION,1;\r\n[Tables]\r\n"
                     "SCOTT.My Table,A,10,20,0,1,0;\r\nSCOTT.EMP#X,B,10,190,0,1;\r\n[Links]\r\n"
                     "SCOTT.My Table,0,SCOTT.EMP#X,0,0,0;\r\n[Columns]\r\n"
                     "1,Cust Name,SCOTT.My Table,A,,VARCHAR2,Show,,,,;\r\n[End]\r\n");
  TfrmVekORAQB* old = NewWindow();
  old->LoadModel(File("bare.qb"));
  // Stops here if a table line was not understood, since the next check indexes the boxes.
  ASSERT_EQ(old->QBArea->Tables().size(), 2u);
  EXPECT_EQ(old->QBArea->Tables()[0]->TableName(), "SCOTT.My Table");
  EXPECT_EQ(old->QBArea->Links().size(), 1u);
  EXPECT_EQ(old->QBGrid->Cell(1, qbrField), "Cust Name");
  EXPECT_EQ(old->QBGrid->Cell(1, qbrTable), "SCOTT.My Table");
  EXPECT_TRUE(Messages.empty());
}

// The three files are loaded into the same window one after another, and each load replaces the
// model before it: the count of boxes stays at two instead of growing.
TEST_F(ModelFileTest, PartialAndDamagedFiles) {
  String head = "# ROverive\r\n# Don't change this file !\r\n[Database]\r\nPRODUCTION,1;\r\n[Tables]\r\n"
                "SCOTT.EMP,A,10,20,1,1,0,0,0,0,0,0;\r\nSCOTT.DEPT,B,10,190,0,1,0;\r\n";
  // Only tables: the boxes with their ticks, no grid columns.
  oratest::WriteFile(File("tables.qb"), head);
  W->LoadModel(File("tables.qb"));
  EXPECT_EQ(W->QBArea->Tables().size(), 2u);
  EXPECT_TRUE(W->QBArea->Links().empty());
  // Ticks in a table line do not create grid columns; those come from the [Columns] section, which
  // this file lacks.
  EXPECT_TRUE(W->QBGrid->isEmpty());
  EXPECT_TRUE(W->QBArea->Tables()[0]->Lbx()->Checked(1));

  // A link to a box that is not there is skipped; the next one is made.
  oratest::WriteFile(File("nope.qb"), head + "[Links]\r\nSCOTT.EMP,7,SCOTT.NOPE,0,0,0;\r\n"
                                             "SCOTT.EMP,1,SCOTT.DEPT,1,5,2;\r\n[Columns]\r\n[End]\r\n");
  W->LoadModel(File("nope.qb"));
  // Of the two link lines the second is left. Its last two numbers, 5 and 2, show that operator
  // comes before type.
  ASSERT_EQ(W->QBArea->Links().size(), 1u);
  EXPECT_EQ(W->QBArea->Links()[0]->LinkOpt(), 5);
  EXPECT_EQ(W->QBArea->Links()[0]->LinkType(), 2);
  EXPECT_TRUE(Messages.empty());

  // A bad number stops the reading with the conversion error; what was read stays.
  oratest::WriteFile(File("bad.qb"), head + "[Links]\r\nSCOTT.EMP,x,SCOTT.DEPT,0,0,0;\r\n[Columns]\r\n[End]\r\n");
  // The exception leaves LoadModel, so the text is caught here. The boxes were read before the bad
  // line and stay, while the link of the previous file is gone.
  String error = oratest::ErrorOf([&] { W->LoadModel(File("bad.qb")); });
  EXPECT_NE(error.find("is not a valid integer value"), String::npos) << error;
  EXPECT_EQ(W->QBArea->Tables().size(), 2u);
  EXPECT_TRUE(W->QBArea->Links().empty());
}

TEST_F(ModelFileTest, DialogsOfTheModelFiles) {
  BuildModel(W);
  EXPECT_EQ(W->DlgSave->Title(), "Save Query");
  EXPECT_EQ(W->DlgSave->Filter(), "ROverive file (*.qb)|*.qb|All files (*.*)|*.*");
  EXPECT_EQ(W->DlgOpen->Title(), "Open Query");
  EXPECT_EQ(W->DlgOpen->DefaultExt(), "qb");
  EXPECT_TRUE(W->DlgOpen->Options().Contains(ofFileMustExist));
  EXPECT_TRUE(W->DlgSave->Options().Contains(ofOverwritePrompt));
  // A name typed without an extension gets ".qb".
  SetCommonDialogHook([&](TCommonDialogRequest& r) {
    r.FileName = File("typed");
    return true;
  });
  W->btnSaveClick(nullptr);
  EXPECT_EQ(ModelBytes(File("typed.qb")), kSavedModel);
  TfrmVekORAQB* again = NewWindow();
  SetCommonDialogHook([&](TCommonDialogRequest& r) {
    r.FileName = File("typed.qb");
    return true;
  });
  again->btnOpenClick(nullptr);
  EXPECT_EQ(Describe(again), Describe(W));
  // Cancel reads nothing.
  SetCommonDialogHook([&](TCommonDialogRequest&) { return false; });
  again->btnOpenClick(nullptr);
  EXPECT_EQ(Describe(again), Describe(W));
}

}  // namespace
