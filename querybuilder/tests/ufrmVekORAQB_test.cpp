/*
 * Drives the query builder's window end to end over a copy of the sample database. The fixture
 * connects, shows the window and answers dialogs through hooks, so a test sets its hook first and
 * then calls the button's handler, which runs the hook while its form is up. Tables ticked in Add
 * Table become boxes, fields ticked in the boxes become grid columns, and boxes, links and grid
 * together give the statement, which is run into the result query and then exported or made into a
 * view. Message box texts gather in a shared list, which the tests compare to catch a missing or
 * surplus message.
 */
#include "querybuilder/ufrmVekORAQB.h"

#include "dbgrid/dxGrExptFile.h"

#include <filesystem>

#include "platform/tests/CommonControlsTestKit.h"
#include "querybuilder/tests/QBTestEnv.h"
#include "querybuilder/uOraTableAdd2.h"
#include "querybuilder/uTableList.h"
#include "querybuilder/uVekORAQBAbout.h"
#include "querybuilder/ufrmInput.h"
#include "oracle/tests/StatementLog.h"
#include "samples/tests/SampleTestEnv.h"

namespace {

// Splits through the string list so that a statement can be checked line by line, or by its first
// line alone.
std::vector<String> Lines(const String& text) {
  TStringList l;
  l.SetText(text);
  std::vector<String> r;
  for (Integer i = 0; i < l.Count(); ++i) r.push_back(l.Strings(i));
  return r;
}

// The builder over a copy of the sample database, as QORVEX.
class BuilderTest : public sampletest::TSampleTest {
public:
  // The order matters: the sample is copied and its name written to the databases file before
  // Connect looks VELTRANE up, and the window gets its session before it is shown. Working on a
  // copy lets a test create tables and views without touching the template.
  void SetUp() override {
    TSampleTest::SetUp();
    String sample = Root + "/sample";
    std::filesystem::copy(sampletest::SampleTemplate(), sample, std::filesystem::copy_options::recursive);
    oratest::WriteFile(Config + "/databases", "VELTRANE = " + sample + "\n");
    InitApplication();
    Application->SetTerminated(false);
    S = Connect("QORVEX", "VELTRANE");
    // Answers OK at once, so that no test waits on a message box, and keeps the text for the test
    // to compare.
    SetMessageBoxHook([this](TMessageBoxRequest& r) {
      Messages.push_back(r.Text);
      return mrOk;
    });
    // Made without an owner, so TearDown has to delete it.
    W = new TfrmVekORAQB(nullptr);
    W->SetSession(S.get());
    W->Show();
    Application->ProcessMessages();
  }
  // The window goes before the session it was given. The hooks are cleared because their lambdas
  // refer to the fixture or to locals of the test body, which are gone by now.
  void TearDown() override {
    delete W;
    for (const char* c : {"TfrmOraAddTable", "TfrmDeleteTable", "TfrmInput", "TVekSQLQBAboutForm"})
      SetModalFormHook(c, nullptr);
    SetCommonDialogHook(nullptr);
    SetMessageBoxHook(nullptr);
    S.reset();
    TSampleTest::TearDown();
  }
  // Add Table with these objects ticked in the "Tables" tab of QORVEX.
  void AddTables(std::vector<String> names, const String& schema = "QORVEX") {
    // Captures by value, since the hook stays installed after this method returns. A test that
    // needs other answers installs its own hook for the same form.
    SetModalFormHook<TfrmOraAddTable>([=](TfrmOraAddTable* f) {
      f->cbSchema->SetItemIndex(f->cbSchema->Items()->IndexOf(schema));
      // Picking the schema from code is followed by a direct call of its change handler, so that
      // the lists hold that schema's objects before names are looked up in them.
      f->cbSchemaChange(nullptr);
      for (const String& n : names) {
        Integer i = f->clbTableList->Items()->IndexOf(n);
        EXPECT_GE(i, 0) << n;
        // A name not listed fails the test, but its index of -1 is not passed on to SetChecked.
        if (i >= 0) f->clbTableList->SetChecked(i, true);
      }
      return mrOk;
    });
    W->BtnAddTableClick(nullptr);
    Application->ProcessMessages();
  }
  // Does by hand what a click on a field does: the row is made current and ticked, and then
  // ColumnTicked is called. That call is given no row, so the current row has to be set first. The
  // table must already have a box and the field must be in it.
  void Tick(const String& table, const String& field) {
    TVekOraQBTable* t = W->QBArea->FindTable("QORVEX." + table);
    Integer i = t->Lbx()->Items()->IndexOf(field);
    t->Lbx()->SetItemIndex(i);
    t->Lbx()->SetChecked(i, true);
    t->Lbx()->ColumnTicked(nullptr);
  }
  // Looks a box up by its table name with the owner in front. The box's own Name() has no owner
  // and can differ, as "My Table" gives My_Table.
  TVekOraQBTable* Table(const String& name) { return W->QBArea->FindTable("QORVEX." + name); }
  // Writes a link as one comparable text, such as CUSTOMERS.CUST_ID-ORDERS.CUST_ID/00, where the
  // digits after the slash are the link's option and then its type.
  String LinkText(TVekOraQBLink* l) {
    return l->Tbl1()->Name() + "." + l->FldNam1() + "-" + l->Tbl2()->Name() + "." + l->FldNam2() + "/" +
           IntToStr(l->LinkOpt()) + IntToStr(l->LinkType());
  }
  std::unique_ptr<TOracleSession> S;
  TfrmVekORAQB* W = nullptr;
  // Grows through the whole test; a test that wants to check later messages alone clears it first.
  std::vector<String> Messages;
};

TEST_F(BuilderTest, WindowButtonsAndPages) {
  EXPECT_EQ(W->Caption(), "Vek SQL Query Builder");
  EXPECT_EQ(W->Width(), 712);
  EXPECT_EQ(W->Height(), 533);
  std::vector<std::pair<Integer, String>> hints;
  // Goes through the bar's controls and keeps the tool buttons that have a hint, each with its
  // left edge, so that the check covers the order on screen and not the order of creation.
  for (Integer i = 0; i < W->QBBar->ControlCount(); ++i)
    if (auto* b = dynamic_cast<TToolButton*>(W->QBBar->Controls(i)))
      if (!b->Hint().empty()) hints.emplace_back(b->Left(), b->Hint());
  // Pairs sort by their first part, the left edge, which puts the hints in order from left to
  // right.
  std::sort(hints.begin(), hints.end());
  std::vector<String> texts;
  for (auto& h : hints) texts.push_back(h.second);
  EXPECT_EQ(texts, (std::vector<String>{"Select Database", "New Model", "Add Table", "Delete Table", "Open Model",
                                        "Save Model", "Show Pages", "Generate SQL", "Run Current SQL",
                                        "Save to HTML", "Save to XLS", "Auto Link Tables", "Create View", "About",
                                        "Close and Ignore SQL", "Close and Return SQL"}));
  EXPECT_EQ(W->edDatabase->Text(), "PRODUCTION");
  EXPECT_TRUE(W->edDatabase->ReadOnly());
  // As many images as there are hints in the list above.
  EXPECT_EQ(W->ToolImages->Count(), 16);
  EXPECT_EQ(W->Pages->TabPosition(), tpRight);
  EXPECT_EQ(W->Pages->PageCount(), 3);
  EXPECT_EQ(W->Pages->Pages(0)->Caption(), "Columns");
  EXPECT_EQ(W->Pages->Pages(1)->Caption(), "SQL");
  EXPECT_EQ(W->Pages->Pages(2)->Caption(), "Results");
  EXPECT_EQ(W->QBArea->Color(), clTeal);
  EXPECT_EQ(W->QBArea->QTableFields(), W->qQBTableFields);
  EXPECT_EQ(W->QBGrid->QBArea(), W->QBArea);

  // Raising "Show Pages" hides the pages and the splitter.
  ASSERT_TRUE(W->btnPages->Down());
  // A mouse click on the button itself, not a call of its handler, so that its Down state changes
  // too.
  cctest::click(W->btnPages, 5, 5);
  EXPECT_FALSE(W->btnPages->Down());
  EXPECT_FALSE(W->Pages->Visible());
  EXPECT_FALSE(W->HSplitter->Visible());
  cctest::click(W->btnPages, 5, 5);
  EXPECT_TRUE(W->Pages->Visible());
  EXPECT_TRUE(W->HSplitter->Visible());

  std::vector<String> about;
  // The captions are copied while the dialog is up and compared after the handler has returned.
  SetModalFormHook<TVekSQLQBAboutForm>([&](TVekSQLQBAboutForm* f) {
    about = {f->Caption(), f->Label1->Caption(), f->btnOK->Caption()};
    return mrOk;
  });
  W->btnAboutClick(nullptr);
  EXPECT_EQ(about, (std::vector<String>{"About", "Vek SQL Builder", "Ok"}));
}

// Follows a box from the dialog to the area and out again: lists by schema, placing and aliases, a
// table added twice, and what goes along with a deleted table.
TEST_F(BuilderTest, AddTableListsSchemasAndPlacesBoxesInARow) {
  std::vector<String> schemas, tables, views, defined;
  SetModalFormHook<TfrmOraAddTable>([&](TfrmOraAddTable* f) {
    EXPECT_EQ(f->Caption(), "Add Table");
    for (Integer i = 0; i < f->cbSchema->Items()->Count(); ++i) schemas.push_back(f->cbSchema->Items()->Strings(i));
    f->cbSchema->SetItemIndex(f->cbSchema->Items()->IndexOf("QORVEX"));
    f->cbSchemaChange(nullptr);
    for (Integer i = 0; i < f->clbTableList->Items()->Count(); ++i) tables.push_back(f->clbTableList->Items()->Strings(i));
    for (Integer i = 0; i < f->clbViewList->Items()->Count(); ++i) views.push_back(f->clbViewList->Items()->Strings(i));
    for (Integer i = 0; i < f->clbDefinedViewList->Items()->Count(); ++i)
      defined.push_back(f->clbDefinedViewList->Items()->Strings(i));
    f->clbTableList->SetChecked(f->clbTableList->Items()->IndexOf("CUSTOMERS"), true);
    f->clbTableList->SetChecked(f->clbTableList->Items()->IndexOf("ORDERS"), true);
    return mrOk;
  });
  W->BtnAddTableClick(nullptr);
  auto has = [](const std::vector<String>& v, const char* s) { return std::find(v.begin(), v.end(), s) != v.end(); };
  EXPECT_TRUE(has(schemas, "QORVEX"));
  EXPECT_TRUE(has(schemas, "STAFF"));
  for (const char* t : {"CUSTOMERS", "ORDERS", "ORDER_LINES", "PRODUCTS"}) EXPECT_TRUE(has(tables, t)) << t;
  // A view must not turn up among the tables, only in the two view lists checked next.
  EXPECT_FALSE(has(tables, "V_REGION_SALES"));
  EXPECT_TRUE(has(views, "V_REGION_SALES"));
  EXPECT_TRUE(has(defined, "V_REGION_SALES"));
  std::vector<TVekOraQBTable*> boxes = W->QBArea->Tables();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0]->TableName(), "QORVEX.CUSTOMERS");
  EXPECT_EQ(boxes[0]->Top(), 10);
  EXPECT_EQ(boxes[0]->Left(), 20);
  EXPECT_EQ(boxes[0]->Alias(), "A");
  EXPECT_EQ(boxes[1]->Top(), 10);
  // Each new box stands 10 to the right of the one before. If the first were 150 wide, the second
  // would start at 20 + 150 + 10 = 180.
  EXPECT_EQ(boxes[1]->Left(), boxes[0]->Left() + boxes[0]->Width() + 10);
  EXPECT_EQ(boxes[1]->Alias(), "B");
  EXPECT_EQ(W->Schemas()->Count(), Integer(schemas.size()));

  // A second box for the same table is refused with a message, and the two boxes stay as they are.
  AddTables({"CUSTOMERS"});
  EXPECT_EQ(Messages, (std::vector<String>{"CUSTOMERS already exists."}));
  EXPECT_EQ(W->QBArea->Tables().size(), 2u);

  // Delete Table lists the boxes; deleting ORDERS takes its links and columns.
  W->QBArea->CreateLink(boxes[0], boxes[1], 0, 1, true);
  Tick("CUSTOMERS", "NAME");
  Tick("ORDERS", "AMOUNT");
  std::vector<String> listed;
  SetModalFormHook<TfrmDeleteTable>([&](TfrmDeleteTable* f) {
    EXPECT_EQ(f->Caption(), "Delete Table");
    for (Integer i = 0; i < f->clbTables->Items()->Count(); ++i) listed.push_back(f->clbTables->Items()->Strings(i));
    // Row 1 is ORDERS, as the list compared below shows.
    f->clbTables->SetChecked(1, true);
    return mrOk;
  });
  W->BtnDeleteTableClick(nullptr);
  EXPECT_EQ(listed, (std::vector<String>{"CUSTOMERS", "ORDERS"}));
  EXPECT_EQ(W->QBArea->Tables(), (std::vector<TVekOraQBTable*>{boxes[0]}));
  EXPECT_TRUE(W->QBArea->Links().empty());
  // Field columns are counted from 1, so a count of 2 leaves just the one for NAME.
  EXPECT_EQ(W->QBGrid->ColCount(), 2);
  EXPECT_EQ(W->QBGrid->Cell(1, qbrField), "NAME");
}

// A table of any name can be added, its box named after it as a component can be; a table that
// cannot be added is named and the tables ticked after it are still added. The statement over
// such names runs.
TEST_F(BuilderTest, AddTableTakesAnyNameAndNeverDropsTheOthersTicked) {
  // Quoted names keep their case and space and must be quoted again in each statement. EMP#X needs
  // no quotes, as # is allowed in an Oracle name.
  S->ExecSQL("create table \"My Table\" (CUST_ID NUMBER, \"Cust Name\" VARCHAR2(20))", false);
  S->ExecSQL("create table EMP#X (EMP#NO NUMBER, \"lower\" VARCHAR2(5))", false);
  S->ExecSQL("insert into \"My Table\" values (1, 'Smith')", false);
  S->ExecSQL("insert into EMP#X values (1, 'x')", false);
  // The columns of ORDERS cannot be read.
  W->qQBTableFields->SQL()->SetText(
      "select COLUMN_NAME Name, DATA_TYPE Type from SYS.ALL_TAB_COLUMNS where OWNER = :OwnerName and "
      "TABLE_NAME = :ObjName and 1 / decode(:ObjName, 'ORDERS', 0, 1) = 1 order by COLUMN_ID");
  std::vector<String> ticked;
  SetModalFormHook<TfrmOraAddTable>([&](TfrmOraAddTable* f) {
    f->cbSchema->SetItemIndex(f->cbSchema->Items()->IndexOf("QORVEX"));
    f->cbSchemaChange(nullptr);
    for (const char* n : {"ORDERS", "My Table", "EMP#X", "CUSTOMERS"})
      f->clbTableList->SetChecked(f->clbTableList->Items()->IndexOf(n), true);
    // Collects the ticked names in list order, because the boxes are expected in that order and
    // not in the order of the ticks above.
    TCheckListBox* l = f->clbTableList;
    for (Integer i = 0; i < l->Items()->Count(); ++i)
      if (l->Checked(i) && l->Items()->Strings(i) != "ORDERS") ticked.push_back("QORVEX." + l->Items()->Strings(i));
    // ORDERS before the others, so that they come after the one refused.
    EXPECT_LT(l->Items()->IndexOf("ORDERS"), l->Items()->IndexOf("My Table"));
    return mrOk;
  });
  W->BtnAddTableClick(nullptr);
  ASSERT_EQ(Messages.size(), 1u);
  // The error comes from the field query set above: for ORDERS decode gives 0, and 1 / 0 raises
  // ORA-01476, while for another name 1 / 1 = 1 holds and the columns are read. The first 39
  // characters end inside Oracle's own text, so the rest of its wording is not tested.
  EXPECT_EQ(Messages[0].substr(0, 39), "ORDERS cannot be added: ORA-01476: divi") << Messages[0];
  std::vector<String> added, names;
  for (TVekOraQBTable* t : W->QBArea->Tables()) {
    added.push_back(t->TableName());
    names.push_back(t->Name());
  }
  // Boxes keep the real table names. The component names checked next have the space and the #
  // turned into underscores.
  EXPECT_EQ(added, ticked);
  for (const char* n : {"My_Table", "EMP_X", "CUSTOMERS"})
    EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;

  delete Table("CUSTOMERS");  // not joined: the statement would cross it
  Tick("My Table", "Cust Name");
  Tick("EMP#X", "lower");
  TVekOraQBTable* mine = Table("My Table");
  // Joins the first column of each table, CUST_ID to EMP#NO. Both hold 1, which is why exactly one
  // row is expected below.
  W->QBArea->CreateLink(mine, Table("EMP#X"), 0, 0, true);
  W->btnSQLClick(nullptr);
  // The letters are read from the boxes, since they depend on the order in which the tables were
  // added.
  String a = mine->Alias(), b = Table("EMP#X")->Alias();
  EXPECT_EQ(Lines(W->SQLText())[0], "SELECT  " + a + ".\"Cust Name\", " + b + ".\"lower\"");
  W->btnResultsClick(nullptr);
  ASSERT_TRUE(W->qQBResQuery->Active());
  EXPECT_EQ(W->qQBResQuery->RecordCount(), 1);
  EXPECT_EQ(W->qQBResQuery->Fields()->Fields(0)->AsString(), "Smith");
  EXPECT_EQ(W->qQBResQuery->Fields()->Fields(1)->AsString(), "x");
  // Still the one message about ORDERS, so neither generating nor running the statement reported
  // anything.
  EXPECT_EQ(Messages.size(), 1u);
}

TEST_F(BuilderTest, AutoLinkJoinsIndexedColumnsOnce) {
  AddTables({"CUSTOMERS", "ORDERS", "ORDER_LINES", "PRODUCTS"});
  W->BtnAutoJoinClick(nullptr);
  std::vector<String> links;
  for (TVekOraQBLink* l : W->QBArea->Links()) links.push_back(LinkText(l));
  // Sorted because the order in which the links are made is not part of the test.
  std::sort(links.begin(), links.end());
  EXPECT_EQ(links, (std::vector<String>{"CUSTOMERS.CUST_ID-ORDERS.CUST_ID/00", "ORDERS.ORDER_ID-ORDER_LINES.ORDER_ID/00",
                                        "PRODUCTS.PRODUCT_ID-ORDER_LINES.PRODUCT_ID/00"}));
  // Pressing the button again must find the three joins already there and add no second copy.
  W->BtnAutoJoinClick(nullptr);
  EXPECT_EQ(W->QBArea->Links().size(), 3u);
  EXPECT_TRUE(Messages.empty());
}

TEST_F(BuilderTest, GenerateRunAndExport) {
  AddTables({"CUSTOMERS", "ORDERS"});
  Tick("CUSTOMERS", "NAME");
  for (const char* f : {"ORDER_ID", "ORDER_DATE", "AMOUNT"}) Tick("ORDERS", f);
  TVekOraQBTable* c = Table("CUSTOMERS");
  TVekOraQBTable* o = Table("ORDERS");
  W->QBArea->CreateLink(c, o, c->Lbx()->Items()->IndexOf("CUST_ID"), o->Lbx()->Items()->IndexOf("CUST_ID"), true);

  // Export before any run says so and asks for no file.
  int dialogs = 0;
  // Answers with a name without extension. The files read back further down are rows.XLS and
  // rows.HTM, so the export has to add the ending itself.
  SetCommonDialogHook([&](TCommonDialogRequest& r) {
    ++dialogs;
    r.FileName = Root + "/rows";
    return true;
  });
  W->BtnSaveXLSClick(nullptr);
  EXPECT_EQ(Messages, (std::vector<String>{"Data is not selected. Run query."}));
  EXPECT_EQ(dialogs, 0);

  W->btnSQLClick(nullptr);
  EXPECT_EQ(W->Pages->ActivePage(), W->tsSQL);
  // The fields come in the order ticked, each under its box's alias, and the link between the
  // boxes gives the WHERE line.
  EXPECT_EQ(Lines(W->SQLText()), (std::vector<String>{"SELECT  A.NAME, B.ORDER_ID, B.ORDER_DATE, B.AMOUNT",
                                                      "FROM  QORVEX.CUSTOMERS A, QORVEX.ORDERS B",
                                                      "WHERE  A.CUST_ID=B.CUST_ID"}));
  W->btnResultsClick(nullptr);
  EXPECT_EQ(W->Pages->ActivePage(), W->tsResults);
  EXPECT_TRUE(W->qQBResQuery->Active());
  EXPECT_GT(W->qQBResQuery->RecordCount(), 0);
  // The kind of grid column follows the field: the date gets a date column, text and numbers a
  // mask column.
  EXPECT_EQ(W->ResultColumns(),
            (std::vector<String>{"TdxDBGridMaskColumn NAME", "TdxDBGridMaskColumn ORDER_ID",
                                 "TdxDBGridDateColumn ORDER_DATE", "TdxDBGridMaskColumn AMOUNT"}));
  EXPECT_FALSE(W->dsResQuery->AutoEdit());

  W->BtnSaveXLSClick(nullptr);
  // The counter stands at 1, which shows again that the export refused earlier opened no dialog.
  EXPECT_EQ(dialogs, 1);
  std::string xls = sampletest::FileText(Root + "/rows.XLS");
  ASSERT_GE(xls.size(), 10u);
  // The length is given because the text holds zero bytes, at the first of which a plain C string
  // would end.
  EXPECT_EQ(xls.substr(0, 10), std::string("\x09\x04\x06\x00\x00\x00\x10\x00\x00\x00", 10));
  W->btnSaveHTMLClick(nullptr);
  EXPECT_NE(sampletest::FileText(Root + "/rows.HTM").find("ORDER_DATE"), std::string::npos);

  // New empties the model, the editor and the result query.
  W->btnNewClick(nullptr);
  EXPECT_TRUE(W->QBArea->Tables().empty());
  EXPECT_TRUE(W->QBGrid->isEmpty());
  EXPECT_EQ(W->SQLText(), "");
  EXPECT_FALSE(W->qQBResQuery->Active());
  EXPECT_EQ(W->qQBResQuery->SQL()->Count(), 0);
  EXPECT_EQ(W->Pages->ActivePage(), W->tsColumns);
}

// The export dialog offers the query's title in the documents folder at
// first, then in the folder the last export went to, also after a new start.
TEST_F(BuilderTest, ExportsStartInTheDocumentsFolderThenWhereTheLastOneWent) {
  oratest::TEnvGuard home{"HOME"}, xdgConfig{"XDG_CONFIG_HOME"};
  // With HOME moved into the test's folder and XDG_CONFIG_HOME unset, the documents folder is
  // found below it and not in the home of whoever runs the test.
  setenv("HOME", (Root + "/home").c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  ExportFolderKey = "\\Software\\Test\\Exports";
  const String documents = Root + "/home/Documents", elsewhere = Root + "/exports";
  // The target folder is made beforehand. The documents folder is not, and the check near the end
  // expects it to exist by then.
  ForceDirectories(elsewhere);
  std::vector<String> offered;
  String answer;
  // Notes what the dialog was offered before putting the answer in its place. The answer is
  // captured by reference, so it is set before each export.
  SetCommonDialogHook([&](TCommonDialogRequest& r) {
    offered.push_back(r.InitialDir + " " + r.FileName);
    r.FileName = answer;
    return true;
  });
  AddTables({"CUSTOMERS"});
  Tick("CUSTOMERS", "NAME");
  W->btnSQLClick(nullptr);
  W->btnResultsClick(nullptr);
  // A colon cannot stay in the offered file name, so this title is expected as "Customers_ by
  // name.xls".
  W->SetQueryTitle("Customers: by name");
  answer = elsewhere + "/first.xls";
  W->BtnSaveXLSClick(nullptr);
  // A model saved names the query.
  W->SaveModel(Root + "/names.qb");
  answer = elsewhere + "/second.htm";
  // Offers names.htm, after the model file just saved, in the folder the first export went to.
  W->btnSaveHTMLClick(nullptr);
  // As a new start reads its settings.
  ResetRegistry();
  // The model and its title are emptied, so the third export has to fall back on the name Query,
  // while the folder must come from the stored settings.
  W->btnNewClick(nullptr);
  W->SetQueryTitle("");
  AddTables({"CUSTOMERS"});
  Tick("CUSTOMERS", "NAME");
  W->btnSQLClick(nullptr);
  W->btnResultsClick(nullptr);
  answer = elsewhere + "/third.xls";
  W->BtnSaveXLSClick(nullptr);
  // The key is a global, so it is emptied again for the tests that follow.
  ExportFolderKey.clear();
  EXPECT_EQ(offered, (std::vector<String>{documents + " " + documents + "/Customers_ by name.xls",
                                          elsewhere + " " + elsewhere + "/names.htm",
                                          elsewhere + " " + elsewhere + "/Query.xls"}));
  EXPECT_TRUE(DirectoryExists(documents));
  for (const char* file : {"first.xls", "second.htm", "third.xls"}) EXPECT_TRUE(FileExists(elsewhere + "/" + file)) << file;
  EXPECT_TRUE(Messages.empty());
}

TEST_F(BuilderTest, CreateView) {
  std::vector<String> asked;
  String name;
  // Takes the name by reference, so the test changes the answer by assigning to it between clicks.
  SetModalFormHook<TfrmInput>([&](TfrmInput* f) {
    asked = {f->Caption(), f->Label1->Caption()};
    f->edInputText->SetText(name);
    return mrOk;
  });
  // An empty grid: the old text stays and no name is asked for.
  W->SetSQLText("select 1 from dual");
  W->BtnCreateViewClick(nullptr);
  EXPECT_EQ(Messages, (std::vector<String>{"Columns are not selected."}));
  EXPECT_TRUE(asked.empty());

  AddTables({"CUSTOMERS", "ORDERS"});
  Tick("CUSTOMERS", "NAME");
  Tick("ORDERS", "AMOUNT");
  TVekOraQBTable* c = Table("CUSTOMERS");
  TVekOraQBTable* o = Table("ORDERS");
  W->QBArea->CreateLink(c, o, c->Lbx()->Items()->IndexOf("CUST_ID"), o->Lbx()->Items()->IndexOf("CUST_ID"), true);
  Messages.clear();
  name = "x y";
  W->BtnCreateViewClick(nullptr);
  // The space makes the name invalid, and the refusal comes as a message.
  EXPECT_EQ(Messages, (std::vector<String>{"x y is not a valid view name."}));
  name = "V_CUST_ORDERS";
  // Logging starts after the refused name, so the single CREATE expected below belongs to the
  // valid one.
  oratest::TStatementLog log;
  W->BtnCreateViewClick(nullptr);
  std::vector<oratest::TLoggedStatement> created = log.Matching("CREATE");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].Lines, Lines("CREATE OR REPLACE VIEW V_CUST_ORDERS AS " + W->SQLText()));
  EXPECT_EQ(asked, (std::vector<String>{"Enter", "View Name"}));
  TOracleDataSet q(nullptr);
  q.SetSession(S.get());
  q.SQL()->SetText("select count(*) N from V_CUST_ORDERS");
  q.Open();
  // Selecting from the view proves that Oracle accepted the statement and that the join yields
  // rows.
  EXPECT_GT(q.FieldByName("N")->AsInteger(), 0);
  q.Close();

  std::vector<String> defined;
  SetModalFormHook<TfrmOraAddTable>([&](TfrmOraAddTable* f) {
    for (Integer i = 0; i < f->clbDefinedViewList->Items()->Count(); ++i)
      defined.push_back(f->clbDefinedViewList->Items()->Strings(i));
    // Cancels, as the dialog is opened just to read its list. No schema is picked here, so the
    // list has to be filled when the dialog opens.
    return mrCancel;
  });
  W->BtnAddTableClick(nullptr);
  EXPECT_NE(std::find(defined.begin(), defined.end(), "V_CUST_ORDERS"), defined.end());
}

}  // namespace
