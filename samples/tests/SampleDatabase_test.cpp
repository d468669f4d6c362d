// The sample database as the program meets it: its rows, its dictionary, and
// the repository's own queries and scripts run on it.
#include "samples/SampleDatabase.h"

#include "SampleTestEnv.h"

#include <algorithm>
#include <map>

using namespace sampletest;

namespace {

// Gives each test a newly made database under Root, dated by CheckDay, and a session on it as
// QORVEX. Tests may therefore change rows without affecting one another. The expected dates below
// take 30 June 2024 as the anchor day.
class SampleDatabaseTest : public TSampleTest {
protected:
  void SetUp() override {
    TSampleTest::SetUp();
    Dir = Root + "/sample";
    CreateSampleDatabase(Dir, CheckDay());
    Q = Connect("QORVEX", Dir);
  }
  // The session is released before the base class tears down its part, the reverse of the order in
  // SetUp.
  void TearDown() override {
    Q.reset();
    TSampleTest::TearDown();
  }
  // Runs a query on the fixture's session. A row comes back as one string with its fields joined
  // by "|", which is the form the expected values below are written in.
  std::vector<String> Rows(const String& SQL, const TVariableValues& Vars = {}) { return RowsOf(Q.get(), SQL, Vars); }
  String Dir;
  std::unique_ptr<TOracleSession> Q;
};

// Every table of both schemas, ordered by its key.
const char* const kDumps[] = {
    "select * from VTUSER order by UNAME",
    "select * from UDDSQL order by RECORDID",
    "select * from UDDLKUP order by RECORDID, PARAMNAME",
    "select * from CUSTOMERS order by CUST_ID",
    "select * from PRODUCTS order by PRODUCT_ID",
    "select * from ORDERS order by ORDER_ID",
    "select * from ORDER_LINES order by ORDER_ID, LINE_NO",
    "select * from RUNLOG order by NODE_ID, LOGGED",
    "select * from TOP_CUSTOMERS order by CUST_ID",
    "select * from STAFF.DEPARTMENTS order by DEPT_ID",
    "select * from STAFF.EMPLOYEES order by EMP_ID",
};

// Compares two databases made for the same day, row by row. The dumps are ordered by key, so a
// difference means different contents and not just another order of reading. The counts afterwards
// guard against two databases that agree because both lack rows.
TEST_F(SampleDatabaseTest, TwoCreationsForOneDayAreTheSameDatabase) {
  String other = Root + "/again";
  std::filesystem::create_directories(other);  // an empty directory is taken
  CreateSampleDatabase(other, CheckDay());
  auto q2 = Connect("QORVEX", other);
  for (const char* sql : kDumps) EXPECT_EQ(Rows(sql), RowsOf(q2.get(), sql)) << sql;

  // Generated and hand-written rows add up to these counts. Customers 100-699 are 600, and 12, 13
  // and 14 make 603. Orders 1-4000 and five with ids from 50000 up make 4005. Order i has 1 + (i
  // mod 5) lines, on average 3, so the 4000 generated orders have 12000 lines and the other five
  // share 8.
  struct Count {
    const char* table;
    const char* rows;
  } counts[] = {{"VTUSER", "2"},       {"UDDSQL", "9"},     {"UDDLKUP", "2"},
                {"CUSTOMERS", "603"},  {"PRODUCTS", "200"}, {"ORDERS", "4005"},
                {"ORDER_LINES", "12008"}, {"STAFF.DEPARTMENTS", "8"}, {"STAFF.EMPLOYEES", "120"}};
  for (const Count& c : counts)
    EXPECT_EQ(Rows(String("select count(*) from ") + c.table), std::vector<String>{c.rows}) << c.table;
}

// Creating again in the fixture's own directory must fail with this exact message, and must leave
// the first database as it was.
TEST_F(SampleDatabaseTest, RefusesADirectoryThatHoldsSomething) {
  EXPECT_EQ(oratest::ErrorOf([&] { CreateSampleDatabase(Dir, CheckDay()); }),
            Dir + " is not empty: the sample is only made in a new or empty directory");
  EXPECT_EQ(Rows("select count(*) from UDDSQL"), std::vector<String>{"9"});  // untouched
  // nothing of the refused attempt is left beside it
  Integer entries = 0;
  // Counts what lies in Root apart from "config". The sample directory is the one entry expected,
  // so a working directory left behind by the refused attempt would make it two.
  for (auto& e : std::filesystem::directory_iterator(Root)) entries += e.path().filename() != "config";
  EXPECT_EQ(entries, 1);
}

TEST_F(SampleDatabaseTest, BusinessRowsHoldTogether) {
  // Each query selects the rows that break a rule, so an empty result is the pass; a new rule is
  // added as a query for its offenders. The first two belong together: for an order without lines
  // the sum is null, the comparison is not true and the order slips through, so the second query
  // looks for it. Order dates span 730 days with both ends included, from 2 July 2022 to 30 June
  // 2024, hence the 729.
  const char* const none[] = {
      // totals and prices
      "select ORDER_ID from ORDERS O where AMOUNT <> (select sum(AMOUNT) from ORDER_LINES L where L.ORDER_ID = O.ORDER_ID)",
      "select ORDER_ID from ORDERS O where not exists (select 1 from ORDER_LINES L where L.ORDER_ID = O.ORDER_ID)",
      "select ORDER_ID, LINE_NO from ORDER_LINES where AMOUNT <> QUANTITY * UNIT_PRICE",
      "select L.ORDER_ID from ORDER_LINES L, PRODUCTS P where P.PRODUCT_ID = L.PRODUCT_ID and L.UNIT_PRICE <> P.UNIT_PRICE",
      // nothing refers to what is missing
      "select ORDER_ID from ORDERS O where not exists (select 1 from CUSTOMERS C where C.CUST_ID = O.CUST_ID)",
      "select ORDER_ID from ORDER_LINES L where not exists (select 1 from PRODUCTS P where P.PRODUCT_ID = L.PRODUCT_ID)",
      "select EMP_ID from STAFF.EMPLOYEES E where not exists (select 1 from STAFF.DEPARTMENTS D where D.DEPT_ID = E.DEPT_ID)",
      "select EMP_ID from STAFF.EMPLOYEES E where MGR_ID is not null and not exists "
      "(select 1 from STAFF.EMPLOYEES M where M.EMP_ID = E.MGR_ID)",
      // the generated rows keep to their ranges
      "select CUST_ID from CUSTOMERS where NAME like 'Arden%' and CUST_ID not in (12, 13, 14)",
      "select CUST_ID from CUSTOMERS where CUST_ID not in (12, 13, 14) and CUST_ID not between 100 and 699",
      "select CUST_ID from CUSTOMERS where REGION not in ('NORTH', 'SOUTH', 'EAST', 'WEST')",
      "select ORDER_ID from ORDERS where ORDER_ID < 50000 and (ORDER_ID not between 1 and 4000 or CUST_ID not between "
      "100 and 699 or ORDER_DATE not between to_date('30-06-2024', 'DD-MM-YYYY') - 729 and to_date('30-06-2024', "
      "'DD-MM-YYYY'))",
      "select PRODUCT_ID from PRODUCTS where PRODUCT_ID not between 1 and 200",
      // line breaks in the repository's texts are single LFs
      "select RECORDID from UDDSQL where instr(BEFORESCRIPT || SQLTEXT || AFTERSCRIPT || VISIBLEFIELDS, chr(13)) > 0",
      "select RECORDID from UDDLKUP where instr(USRVAL || SYSVAL, chr(13)) > 0",
  };
  for (const char* sql : none) EXPECT_EQ(Rows(sql), std::vector<String>{}) << sql;
  // order i has 1 + (i mod 5) lines
  EXPECT_EQ(Rows("select count(*) from ORDERS O where ORDER_ID < 50000 and 1 + mod(ORDER_ID, 5) <> "
                 "(select count(*) from ORDER_LINES L where L.ORDER_ID = O.ORDER_ID)"),
            std::vector<String>{"0"});
  // Exactly one node lists these four fields, joined by single LFs. Comparing the whole text also
  // shows that no blank or extra line break has crept in at either end.
  EXPECT_EQ(Rows("select count(*) from UDDSQL where VISIBLEFIELDS = 'CUST_ID' || chr(10) || 'NAME' || chr(10) || "
                 "'CITY' || chr(10) || 'REGION'"),
            std::vector<String>{"1"});
  // Hand-written orders are dated back from the anchor day too: 50001 lies 10 days before 30 June
  // and 50004 lies 5 days before it.
  EXPECT_EQ(Rows("select to_char(ORDER_DATE, 'DD-Mon-YYYY') from ORDERS where ORDER_ID in (50001, 50004) "
                 "order by ORDER_ID"),
            (std::vector<String>{"20-Jun-2024", "25-Jun-2024"}));
  // The last 90 days, from 2 April 2024 on, must contain orders of all four statuses, so that a
  // search over a recent period can find some for any of them.
  EXPECT_EQ(Rows("select distinct STATUS from ORDERS where ORDER_DATE > to_date('30-06-2024', 'DD-MM-YYYY') - 90 "
                 "order by STATUS"),
            (std::vector<String>{"CANCELLED", "INVOICED", "OPEN", "SHIPPED"}));
}

// Checks the data dictionary through the queries a client would send: column descriptions, indexed
// columns and object lists. A change to the sample's tables or indexes can break these
// expectations even when the rows stay the same.
TEST_F(SampleDatabaseTest, DictionaryDescribesTheRepository) {
  // Ordering by COLUMN_ID makes the position of the columns part of the check. A NUMBER is listed
  // with length 22, its maximum size in bytes, whatever values it holds.
  EXPECT_EQ(Rows("select COLUMN_NAME, DATA_TYPE, DATA_LENGTH from SYS.ALL_TAB_COLUMNS where OWNER = 'QORVEX' and "
                 "TABLE_NAME = 'UDDSQL' order by COLUMN_ID"),
            (std::vector<String>{"RECORDID|NUMBER|22", "PARENTID|NUMBER|22", "DESCRIPTION|VARCHAR2|50",
                                 "GROUPNAME|VARCHAR2|15", "BEFORESCRIPT|VARCHAR2|4000", "SQLTEXT|VARCHAR2|4000",
                                 "AFTERSCRIPT|VARCHAR2|4000", "VISIBLEFIELDS|VARCHAR2|2000", "UGROUP|NUMBER|22",
                                 "IMGINDEX|NUMBER|22"}));
  // plain NUMBER columns come to the program as floating-point values of 8 bytes
  TOracleQuery d(nullptr);
  d.SetSession(Q.get());
  d.SQL()->SetText("select * from UDDSQL");
  d.DescribeOnly();
  for (const char* name : {"RECORDID", "PARENTID", "UGROUP", "IMGINDEX"}) {
    Integer i = d.FieldIndex(name);
    EXPECT_EQ(d.FieldType(i), otFloat) << name;
    EXPECT_EQ(d.FieldData(i)->ElementSize, 8) << name;
    // Precision 0 is what a NUMBER declared without a precision reports.
    EXPECT_EQ(d.FieldPrecision(i), 0) << name;
  }
  EXPECT_EQ(d.FieldType(d.FieldIndex("SQLTEXT")), otString);

  // the query builder's automatic links: one row for each pair of tables an
  // index column joins, none for tables that share none
  const String autoJoin =
      "  select MAX(A.TABLE_NAME) ATABLE,\n"
      "         MAX(A.TABLE_OWNER) AOWNER,\n"
      "         A.COLUMN_NAME ACOL,\n"
      "         MAX(B.TABLE_NAME) BTABLE,\n"
      "         MAX(B.TABLE_OWNER) BOWNER,\n"
      "         B.COLUMN_NAME BCOL\n"
      "  from ALL_IND_COLUMNS A,\n"
      "       ALL_IND_COLUMNS B\n"
      "  where A.COLUMN_NAME = B.COLUMN_NAME\n"
      "  and   A.TABLE_NAME != B.TABLE_NAME\n"
      "  AND   A.TABLE_NAME = :ATABLE\n"
      "  AND   B.TABLE_NAME = :BTABLE\n"
      "  GROUP BY A.COLUMN_NAME, B.COLUMN_NAME";
  // An empty rows text means that no row is expected. Grouping by column name folds several
  // indexes on one column into a single row, so CUSTOMERS and ORDERS give one row for CUST_ID.
  // PRODUCTS and ORDER_LINES are tried both ways round, because the A side must follow the first
  // table given.
  struct Join {
    const char *a, *b, *rows;
  } joins[] = {{"CUSTOMERS", "ORDERS", "CUSTOMERS|QORVEX|CUST_ID|ORDERS|QORVEX|CUST_ID"},
               {"ORDERS", "ORDER_LINES", "ORDERS|QORVEX|ORDER_ID|ORDER_LINES|QORVEX|ORDER_ID"},
               {"PRODUCTS", "ORDER_LINES", "PRODUCTS|QORVEX|PRODUCT_ID|ORDER_LINES|QORVEX|PRODUCT_ID"},
               {"ORDER_LINES", "PRODUCTS", "ORDER_LINES|QORVEX|PRODUCT_ID|PRODUCTS|QORVEX|PRODUCT_ID"},
               {"CUSTOMERS", "PRODUCTS", ""},
               {"DEPARTMENTS", "EMPLOYEES", "DEPARTMENTS|STAFF|DEPT_ID|EMPLOYEES|STAFF|DEPT_ID"}};
  for (const Join& j : joins) {
    std::vector<String> want;
    // No row at all differs from one row with empty text, so an empty expectation must leave the
    // list empty.
    if (*j.rows) want.push_back(j.rows);
    EXPECT_EQ(Rows(autoJoin, {{"ATABLE", j.a}, {"BTABLE", j.b}}), want) << j.a << " " << j.b;
  }

  // the database window's tables and views of a schema
  const String tables =
      "select\n OBJECT_NAME Name, OWNER,\n OBJECT_TYPE Type, STATUS, LAST_DDL_TIME\nfrom SYS.ALL_OBJECTS\nwhere \n"
      "  OWNER = :OWNERName\n and OBJECT_TYPE in ('TABLE','VIEW')";
  // Keeps the name and the type, fields 0 and 2, and leaves out LAST_DDL_TIME, which depends on
  // when the database was made. The query has no order by, so the result is sorted here before it
  // is compared.
  auto kinds = [&](const String& Owner) {
    std::vector<String> out;
    for (const String& r : Rows(tables, {{"OWNERNAME", Owner}})) {
      auto parts = Split(r, "|");
      out.push_back(parts[0] + " " + parts[2]);
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  // The list for STAFF must match in full, while for QORVEX two members are looked up, so further
  // objects in that schema do not upset the test.
  EXPECT_EQ(kinds("STAFF"), (std::vector<String>{"DEPARTMENTS TABLE", "EMPLOYEES TABLE", "EMP_DIRECTORY VIEW"}));
  auto qorvex = kinds("QORVEX");
  EXPECT_NE(std::find(qorvex.begin(), qorvex.end(), "V_REGION_SALES VIEW"), qorvex.end());
  EXPECT_NE(std::find(qorvex.begin(), qorvex.end(), "UDDSQL TABLE"), qorvex.end());
}

// Runs the logon query and the two tree queries with the values a user's logon would supply. The
// group found at logon is the limit that the tree queries then take as :UGROUP.
TEST_F(SampleDatabaseTest, RepositoryQueriesFindWhatTheLogonAndTheTreeNeed) {
  const String qUser = "select * from vtuser\nwhere uname = :uname\nand pword = :pword";
  const String qPick =
      "Select Description, GroupName, SQLText, BeforeScript, AfterScript, VisibleFields, RecordID, ParentID, UGroup, "
      "ImgIndex \nfrom UDDSQL \nwhere ParentID = -1\nand UGROUP <= :UGROUP";
  const String qGetChild = "select * from UDDSQL\nwhere ParentID = :Child\nand UGROUP <= :UGROUP";
  // Collects one named field from all rows and sorts it as text. Expected lists must therefore be
  // in text order, where "10" comes before "9".
  auto column = [&](const String& SQL, const TVariableValues& Vars, const String& Name) {
    auto q = Opened(Q.get(), SQL, Vars);
    std::vector<String> out;
    for (; !q->Eof(); q->Next()) out.push_back(q->FieldAsString(q->FieldIndex(Name)));
    std::sort(out.begin(), out.end());
    return out;
  };
  // A node is found when its UGROUP is at most the given one. Under node 1, group 100 gets 2 and 4
  // but group 10 gets 2 alone, so node 4 asks for more than 10. Node 3 has no children, and a
  // failed logon shows as no row, not as an error. The what text names the case when it fails.
  struct Case {
    const char* what;
    String sql;
    TVariableValues vars;
    String column;
    std::vector<String> want;
  } cases[] = {
      {"ADMIN logs on", qUser, {{"UNAME", "ADMIN"}, {"PWORD", "ADMIN"}}, "UGROUP", {"100"}},
      {"CLERK logs on", qUser, {{"UNAME", "CLERK"}, {"PWORD", "CLERK"}}, "UGROUP", {"10"}},
      {"names compare as stored", qUser, {{"UNAME", "admin"}, {"PWORD", "admin"}}, "UGROUP", {}},
      {"wrong password", qUser, {{"UNAME", "ADMIN"}, {"PWORD", "CLERK"}}, "UGROUP", {}},
      {"roots of group 10", qPick, {{"UGROUP", "10"}}, "RECORDID", {"1", "5"}},
      // 50 <= '100' holds: a NUMBER column compares with text as a number
      {"roots of group 100", qPick, {{"UGROUP", "100"}}, "RECORDID", {"1", "5", "7", "8"}},
      {"children of 1, group 100", qGetChild, {{"CHILD", "1"}, {"UGROUP", "100"}}, "RECORDID", {"2", "4"}},
      {"children of 1, group 10", qGetChild, {{"CHILD", "1"}, {"UGROUP", "10"}}, "RECORDID", {"2"}},
      {"children of 7, group 50", qGetChild, {{"CHILD", "7"}, {"UGROUP", "50"}}, "RECORDID", {"9"}},
      {"children of 3", qGetChild, {{"CHILD", "3"}, {"UGROUP", "100"}}, "RECORDID", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(column(c.sql, c.vars, c.column), c.want) << c.what;
}

// Runs the SQL stored in the nodes with known values and compares the result with the hand-written
// rows. Editing a node's query, its column order or its sorting can require a change here.
TEST_F(SampleDatabaseTest, NodesShowTheRowsTheirChecksExpect) {
  // Reads the statement from the repository, so the test runs the stored text and not a copy of
  // it. The record must exist, since the first row is taken without a check.
  auto sqlOf = [&](const char* Id) { return Rows(String("select SQLTEXT from UDDSQL where RECORDID = ") + Id)[0]; };
  // Two percent signs match the same names as one. The rows stand in name order, Logistics before
  // Supplies, which is why customer 13 comes before 12.
  EXPECT_EQ(Rows(sqlOf("1"), {{"LIKE_NAME", "Arden%%"}, {"LIKE_REGION", "NORTH%%"}}),
            (std::vector<String>{"13|Arden Logistics|York|NORTH|WHOLESALE", "12|Arden Supplies|Leeds|NORTH|RETAIL"}));
  std::vector<String> orders;
  // The order id is the first field of the row; the remaining fields are not compared.
  for (const String& r : Rows(sqlOf("2"), {{"CUST_ID", "12"}})) orders.push_back(Split(r, "|")[0]);
  EXPECT_EQ(orders, (std::vector<String>{"50001", "50002", "50003"}));

  auto june = Rows(sqlOf("5"), {{"START_DATE", "01-Jun-2024"}, {"END_DATE", "30-Jun-2024"}, {"STATUS", "OPEN"}});
  std::vector<String> ids;
  for (const String& r : june) {
    auto f = Split(r, "|");  // ORDER_ID, ORDER_DATE, CUSTOMER, REGION, STATUS, AMOUNT
    ids.push_back(f[0]);
    EXPECT_EQ(f[4], "OPEN") << r;
    TDateTime d = StrToDate(f[1]);
    // Both ends of the period count, so orders of 1 June and of 30 June are allowed.
    EXPECT_TRUE(d >= EncodeDate(2024, 6, 1) && d <= EncodeDate(2024, 6, 30)) << r;
  }
  // These two hand-written orders, of 20 and 25 June, are open and must be found whatever
  // generated orders surround them.
  EXPECT_NE(std::find(ids.begin(), ids.end(), "50001"), ids.end());
  EXPECT_NE(std::find(ids.begin(), ids.end(), "50004"), ids.end());
  EXPECT_GT(ids.size(), 10u);  // the period shows more than the hand-written orders

  // the lookup lists offer what the nodes bind
  EXPECT_EQ(Rows("select PARAMNAME, SYSVAL from UDDLKUP where RECORDID = 5"),
            std::vector<String>{"STATUS|OPEN\r\nSHIPPED\r\nINVOICED\r\nCANCELLED"});
}

// A script as the program runs it: upper-cased whole, split at ";", an empty
// step ending the list, each step bound and run on its own.
std::vector<String> ScriptSteps(const String& Script) {
  std::vector<String> steps;
  // Upper-casing reaches quoted texts and variable names as well, so messages written by a script
  // are stored in capitals and its variables match the capital keys of the sample values.
  String s = UpperCase(Script);
  // "A;B;" gives A and B, while "A;;B;" gives A alone, because a semicolon at the very start of
  // the rest ends the loop. A line break between two semicolons counts as a step, and text after
  // the last semicolon is dropped.
  for (size_t p; (p = s.find(';')) != String::npos && p > 0; s.erase(0, p + 1)) steps.push_back(s.substr(0, p));
  return steps;
}

// Goes through all nodes in the order before-script, query, after-script, and then checks what the
// scripts have left in the tables. A node added to the repository is included automatically, but
// its variables need a value in the map below.
TEST_F(SampleDatabaseTest, EveryNodeAndScriptStepRunsWithSampleValues) {
  const std::map<String, String> values = {{"START_DATE", "01-Jun-2024"}, {"END_DATE", "30-Jun-2024"},
                                           {"LIKE_NAME", "A%%"},          {"LIKE_REGION", "NORTH%%"},
                                           {"CUST_ID", "12"},             {"ORDER_ID", "50001"},
                                           {"STATUS", "OPEN"}};
  // Looks up a value for each variable named in the statement, then runs it and expects no error.
  // The assertion for a missing value leaves only this lambda: the statement is not run, the
  // failure is recorded and the test goes on with the next one.
  auto run = [&](TOracleSession* S, const String& SQL) {
    std::unique_ptr<TStringList> names(Oracle::FindVariables(SQL, false));
    TVariableValues vars;
    for (Integer i = 0; i < names->Count(); ++i) {
      auto v = values.find(names->Strings(i));
      ASSERT_NE(v, values.end()) << "no sample value for " << names->Strings(i);
      vars.push_back(*v);
    }
    EXPECT_EQ(oratest::ErrorOf([&] { RowsOf(S, SQL, vars); }), "(no error)") << SQL;
  };
  // scripts run on the main window's session, the node's SQL on the data window's
  auto main = Connect("QORVEX", Dir);
  Integer steps = 0;
  for (const String& node : Rows("select RECORDID from UDDSQL order by RECORDID")) {
    // Both scripts come back in one row that is split at "|". Neither may contain that character,
    // not even as the "||" operator, or the after-script would be taken from the wrong field.
    auto f = Split(Rows("select BEFORESCRIPT, AFTERSCRIPT from UDDSQL where RECORDID = " + node)[0], "|");
    for (const String& step : ScriptSteps(f[0])) run(main.get(), step), ++steps;
    run(Q.get(), Rows("select SQLTEXT from UDDSQL where RECORDID = " + node)[0]);
    for (const String& step : ScriptSteps(f[1])) run(main.get(), step), ++steps;
  }
  // Counts the steps of all scripts together. Without this, scripts that split into nothing would
  // pass, as no step would fail.
  EXPECT_EQ(steps, 9);
  // the scripts committed: another session sees their work
  EXPECT_EQ(Rows("select NODE_ID, MSG from RUNLOG order by NODE_ID"),
            (std::vector<String>{"1|CUSTOMERS OPENED", "2|ORDERS SHOWN", "7|TOP CUSTOMERS SHOWN"}));
  // The table must hold one row with revenue for each customer who ordered in June, which also
  // shows that the period bound to the script was really used.
  EXPECT_EQ(Rows("select count(*) from TOP_CUSTOMERS where REVENUE > 0"),
            Rows("select count(distinct CUST_ID) from ORDERS where ORDER_DATE between '01-JUN-2024' and '30-JUN-2024'"));
  // Customer 13 has a single order in the period, worth 300, so both the count and the sum can be
  // checked by hand.
  EXPECT_EQ(Rows("select ORDERS, REVENUE from TOP_CUSTOMERS where CUST_ID = 13"), std::vector<String>{"1|300"});
}

}  // namespace
