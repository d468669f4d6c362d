// What a query describes: the type, length, precision and scale of each column, as the server
// gives them through the call interface and as CREATE TABLE ... AS SELECT records them in the
// dictionary; through views, inline views, WITH queries and set operations.
#include "OciTest.h"
#include "ServerAnswers.h"

#include <algorithm>
#include <sstream>

namespace {

// A described column as the dictionary writes it: DATA_TYPE, DATA_LENGTH, and DATA_PRECISION and
// DATA_SCALE ("" where the dictionary has none, as for a NUMBER without them).
struct Column {
  std::string type;
  int length;
  std::string precision, scale;
};

std::ostream& operator<<(std::ostream& o, const Column& c) {
  return o << c.type << "(" << c.length << ", " << c.precision << ", " << c.scale << ")";
}
bool operator==(const Column& a, const Column& b) {
  return a.type == b.type && a.length == b.length && a.precision == b.precision && a.scale == b.scale;
}

// The call interface's describe of each select item, in the dictionary's words.
std::vector<Column> Describe(ocitest::Session& S, const std::string& Sql) {
  std::vector<Column> Out;
  OCIStmt* St = S.prepare(Sql);
  EXPECT_EQ(OCIStmtExecute(S.svc, St, S.err, 0, 0, nullptr, nullptr, OCI_DESCRIBE_ONLY), OCI_SUCCESS)
      << Sql << ": " << S.error();
  ub4 N = 0;
  OCIAttrGet(St, OCI_HTYPE_STMT, &N, nullptr, OCI_ATTR_PARAM_COUNT, S.err);
  for (ub4 I = 1; I <= N; ++I) {
    OCIParam* P = nullptr;
    OCIParamGet(St, OCI_HTYPE_STMT, S.err, reinterpret_cast<dvoid**>(&P), I);
    ub2 Type = 0, Size = 0;
    sb2 Precision = 0;
    sb1 Scale = 0;
    OCIAttrGet(P, OCI_DTYPE_PARAM, &Type, nullptr, OCI_ATTR_DATA_TYPE, S.err);
    OCIAttrGet(P, OCI_DTYPE_PARAM, &Size, nullptr, OCI_ATTR_DATA_SIZE, S.err);
    OCIAttrGet(P, OCI_DTYPE_PARAM, &Precision, nullptr, OCI_ATTR_PRECISION, S.err);
    OCIAttrGet(P, OCI_DTYPE_PARAM, &Scale, nullptr, OCI_ATTR_SCALE, S.err);
    OCIDescriptorFree(P, OCI_DTYPE_PARAM);
    Column C{Type == SQLT_CHR ? "VARCHAR2" : Type == SQLT_AFC ? "CHAR" : Type == SQLT_NUM ? "NUMBER"
             : Type == SQLT_DAT ? "DATE" : "type " + std::to_string(Type),
             Size, "", ""};
    // A number without precision describes as precision 0, scale -127.
    if (Type == SQLT_NUM && !(Precision == 0 && Scale == -127)) {
      C.precision = std::to_string(Precision);
      C.scale = std::to_string(Scale);
    }
    Out.push_back(C);
  }
  OCIHandleFree(St, OCI_HTYPE_STMT);
  return Out;
}

// The dictionary's columns of a table or view, in order.
std::vector<Column> Dictionary(ocitest::Session& S, const std::string& Table) {
  std::vector<Column> Out;
  for (auto& R : S.query("select DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE from USER_TAB_COLUMNS "
                         "where TABLE_NAME = '" + Table + "' order by COLUMN_ID")) {
    if (R.size() < 4) {
      ADD_FAILURE() << Table << ": " << (R.empty() ? "" : R[0]);
      break;
    }
    auto Blank = [](const std::string& V) { return V == "<null>" ? std::string() : V; };
    Out.push_back({R[0], std::atoi(R[1].c_str()), Blank(R[2]), Blank(R[3])});
  }
  return Out;
}

class DescribeTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(S.logon("scott", "tiger", Db.dir), OCI_SUCCESS) << S.error();
    std::istringstream Script(answers::Fixture);
    std::string Statement, Line;
    while (std::getline(Script, Line)) {
      Statement += Line + "\n";
      if (Line.empty() || Line.back() != ';') continue;
      Statement.erase(Statement.find_last_of(';'));
      ASSERT_EQ(S.exec(Statement), OCI_SUCCESS) << Statement << ": " << S.error();
      Statement.clear();
    }
  }
  ocitest::TempDb Db;
  ocitest::Session S;
};

const Column Number{"NUMBER", 22, "", ""};
Column Text(int N) { return {"VARCHAR2", N, "", ""}; }
Column Fixed(int N) { return {"CHAR", N, "", ""}; }
Column Decimal(int P, int S) { return {"NUMBER", 22, std::to_string(P), std::to_string(S)}; }
const Column Date{"DATE", 7, "", ""};

// EMP: EMPNO NUMBER(4), ENAME VARCHAR2(10), JOB VARCHAR2(9), HIREDATE DATE, SAL and COMM
// NUMBER(7,2), DEPTNO NUMBER(2); the session's date format is DD-MON-RR.
const struct {
  const char* Item;
  Column Expected;
} Items[] = {
    {"EMPNO", Decimal(4, 0)},
    {"ENAME", Text(10)},
    {"'row ' || ENAME A", Text(14)},
    {"upper(ENAME) U", Text(10)},
    {"SAL", Decimal(7, 2)},
    {"HIREDATE", Date},
    {"'row ' || EMPNO RN", Text(44)},
    {"HIREDATE || '' HD", Text(9)},
    {"'lit' L", Fixed(3)},
    {"substr(JOB, 2, 3) S3", Text(3)},
    {"substr(ENAME, 3) SE", Text(10)},
    {"lpad(ENAME, 15, '*') LP", Text(15)},
    {"rpad(JOB, 12) RP", Text(12)},
    {"initcap(JOB) IC", Text(9)},
    {"lower(trim(ENAME)) LT", Text(10)},
    {"replace(ENAME, 'A', 'XYZ') RX", Text(30)},
    {"replace(JOB, 'MAN') RM", Text(9)},
    {"nvl(JOB, 'UNEMPLOYED') NJ", Text(10)},
    {"nvl2(COMM, 'PAID', 'NOT PAID') N2", Text(8)},
    {"coalesce(JOB, ENAME, 'NONE') CO", Text(10)},
    {"decode(DEPTNO, 10, 'ACCOUNTING', 20, 'RESEARCH', 'OTHER') DC", Text(10)},
    {"decode(DEPTNO, 10, SAL, 0) DN", Number},
    {"case when SAL > 2000 then 'HIGH' else 'LOW' end CS", Fixed(4)},
    {"case when SAL > 2000 then JOB else 'NONE' end CJ", Text(9)},
    {"to_char(HIREDATE, 'YYYY-MM-DD') TD", Text(10)},
    {"to_char(HIREDATE) TH", Text(9)},
    {"to_char(SAL) TS", Text(40)},
    {"to_char(SAL, '99,990.00') TF", Text(10)},
    {"cast(SAL as number(9, 1)) CN", Decimal(9, 1)},
    {"cast(SAL as number(5,-2)) CH", Decimal(5, -2)},
    {"cast(SAL as number(*,1)) CP", Decimal(38, 1)},
    {"cast(ENAME as varchar2(25)) CV", Text(25)},
    {"cast(EMPNO as char(6)) CC", Fixed(6)},
    {"count(*) over () CT", Number},
    {"SAL * 12 YS", Number},
    {"round(SAL / 3, 2) R3", Number},
    {"HIREDATE + 1 H1", Date},
    {"trunc(HIREDATE, 'MM') TM", Date},
    {"months_between(HIREDATE, HIREDATE) MB", Number},
    {"max(ENAME) over (partition by DEPTNO) MX", Text(10)},
    {"(select DNAME from DEPT D where D.DEPTNO = EMP.DEPTNO) DN2", Text(14)},
};

// CREATE TABLE ... AS SELECT records each column as the query describes it, and the query
// itself describes so through the call interface.
TEST_F(DescribeTest, CreateTableAsSelectAndTheQueryDescribeAsTheServer) {
  std::string List;
  std::vector<Column> Expected;
  for (const auto& I : Items) {
    List += (List.empty() ? "" : ", ") + std::string(I.Item);
    Expected.push_back(I.Expected);
  }
  std::string Query = "select " + List + " from EMP";
  std::vector<Column> Described = Describe(S, Query);
  ASSERT_EQ(S.exec("create table D as " + Query), OCI_SUCCESS) << S.error();
  std::vector<Column> Recorded = Dictionary(S, "D"), Reread = Describe(S, "select * from D");
  ASSERT_EQ(Described.size(), Expected.size());
  ASSERT_EQ(Recorded.size(), Expected.size());
  ASSERT_EQ(Reread.size(), Expected.size());
  for (size_t I = 0; I < Expected.size(); ++I) {
    EXPECT_EQ(Described[I], Expected[I]) << "describe: " << Items[I].Item;
    EXPECT_EQ(Recorded[I], Expected[I]) << "USER_TAB_COLUMNS: " << Items[I].Item;
    EXPECT_EQ(Reread[I], Expected[I]) << "the table: " << Items[I].Item;
  }
  // The rows came along whole.
  EXPECT_EQ(S.value("select count(*) from D"), "9");
  EXPECT_EQ(S.value("select A || '/' || RX || '/' || TF from D where EMPNO = 7521"), "row WARD/WXYZRD/  1,250.00");
}

// The row generator of reports: a number and a text of the number's length.
TEST_F(DescribeTest, RowGeneratorDescribesItsNumberAndText) {
  EXPECT_EQ(Describe(S, "select level n, 'row ' || level txt from dual connect by level <= 70000"),
            (std::vector<Column>{Number, Text(44)}));
}

// A query that locks its rows describes its items alone, and locks nothing by describing.
TEST_F(DescribeTest, AQueryForUpdateDescribesItsItemsAlone) {
  for (const char* Sql : {"select EMPNO, ENAME from EMP order by ENAME for update",
                          "select e.EMPNO, e.ENAME from EMP e where DEPTNO = 10 for update of e.SAL nowait"}) {
    EXPECT_EQ(Describe(S, Sql), (std::vector<Column>{Decimal(4, 0), Text(10)})) << Sql;
  }
  ocitest::Session Other;
  ASSERT_EQ(Other.logon("scott", "tiger", Db.dir), OCI_SUCCESS) << Other.error();
  EXPECT_EQ(Other.exec("select EMPNO from EMP for update nowait"), OCI_SUCCESS) << Other.error();
}

// Columns keep their types through views, inline views, WITH queries and set operations.
TEST_F(DescribeTest, TypesPassThroughViewsInlineViewsWithQueriesAndUnions) {
  ASSERT_EQ(S.exec("create view V as select ENAME, 'row ' || ENAME A, SAL * 2 S2, lpad(JOB, 12) J from EMP"),
            OCI_SUCCESS)
      << S.error();
  ASSERT_EQ(S.exec("create view W (X, Y) as select A, upper(J) from V"), OCI_SUCCESS) << S.error();
  struct {
    const char* Sql;
    std::vector<Column> Expected;
  } Cases[] = {
      {"select * from V", {Text(10), Text(14), Number, Text(12)}},
      {"select A, V.ENAME, nvl(J, 'x') from V", {Text(14), Text(10), Text(12)}},
      {"select * from W", {Text(14), Text(12)}},
      {"select X.A, Y from (select 'row ' || ENAME A, SAL Y from EMP) X", {Text(14), Decimal(7, 2)}},
      {"with Q as (select substr(ENAME, 1, 4) P, HIREDATE H from EMP) select P || '-', H from Q",
       {Text(5), Date}},
      {"select ENAME from EMP union select JOB from EMP", {Text(10)}},
      {"select 'A' from DUAL union all select 'BCD' from DUAL", {Fixed(3)}},
      {"select null, EMPNO from EMP union all select JOB, DEPTNO from EMP", {Text(9), Number}},
      {"select * from DUAL", {Text(1)}},
      {"with T (EMPNO, ENAME) as (select EMPNO, ENAME from EMP where MGR is null union all select E.EMPNO, E.ENAME "
       "from EMP E join T on E.MGR = T.EMPNO) search depth first by ENAME set S cycle EMPNO set C to 'Y' default 'N' "
       "select * from T",
       {Decimal(4, 0), Text(10), Number, Text(1)}},
  };
  for (const auto& C : Cases) EXPECT_EQ(Describe(S, C.Sql), C.Expected) << C.Sql;
  EXPECT_EQ(Dictionary(S, "V"), (std::vector<Column>{Text(10), Text(14), Number, Text(12)}));
  EXPECT_EQ(Dictionary(S, "W"), (std::vector<Column>{Text(14), Text(12)}));
}

// A CREATE TABLE ... AS SELECT that the server refuses leaves no table behind; one with names
// given keeps what follows each.
TEST_F(DescribeTest, CreateTableAsSelectRefusesWhatTheServerRefusesAndTakesNamesGiven) {
  struct {
    const char* Sql;
    int Code;
  } Cases[] = {
      {"create table F as select SAL + 1 from EMP", 998},
      {"create table F as select null X from DUAL", 1723},
      {"create table F (A, B) as select ENAME from EMP", 1730},
      {"create table F as select NOSUCH from EMP", 904},
      {"create table F (A) as select cast(SAL as number(2)) from EMP", 1438},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(S.exec(C.Sql), OCI_ERROR) << C.Sql;
    EXPECT_EQ(S.code(), C.Code) << C.Sql << ": " << S.error();
    EXPECT_EQ(S.value("select count(*) from USER_TABLES where TABLE_NAME = 'F'"), "0") << C.Sql;
  }
  // An error in the query points where the statement has it.
  const std::string Bad = "create table F as select ENAME, NOSUCH from EMP";
  OCIStmt* St = S.prepare(Bad);
  EXPECT_EQ(OCIStmtExecute(S.svc, St, S.err, 1, 0, nullptr, nullptr, OCI_DEFAULT), OCI_ERROR);
  ub2 Offset = 0;
  OCIAttrGet(St, OCI_HTYPE_STMT, &Offset, nullptr, OCI_ATTR_PARSE_ERROR_OFFSET, S.err);
  EXPECT_EQ(Offset, Bad.find("NOSUCH"));
  OCIHandleFree(St, OCI_HTYPE_STMT);
  // A query in parentheses.
  ASSERT_EQ(S.exec("create table H as (select ENAME from EMP where DEPTNO = 10)"), OCI_SUCCESS) << S.error();
  EXPECT_EQ(S.value("select count(*) from H"), "2");
  // Names given in a list, with what follows each; the rows arrive.
  ASSERT_EQ(S.exec("create table F (NAME not null, PAY) as select ENAME, SAL from EMP where DEPTNO = 10"),
            OCI_SUCCESS)
      << S.error();
  EXPECT_EQ(Dictionary(S, "F"), (std::vector<Column>{Text(10), Decimal(7, 2)}));
  EXPECT_EQ(S.value("select NULLABLE from USER_TAB_COLUMNS where TABLE_NAME = 'F' and COLUMN_NAME = 'NAME'"), "N");
  EXPECT_EQ(S.value("select sum(PAY) from F"), "7450");
  // A column selected as it is keeps its NOT NULL; an expression over it does not.
  ASSERT_EQ(S.exec("create table G as select NAME, upper(NAME) U from F"), OCI_SUCCESS) << S.error();
  EXPECT_EQ(S.value("select listagg(NULLABLE) within group (order by COLUMN_ID) from USER_TAB_COLUMNS "
                    "where TABLE_NAME = 'G'"),
            "NY");
}

// A date's text is never longer than its description, whatever the mask spells.
TEST_F(DescribeTest, DateMasksDescribeTheirLongestText) {
  const char* Masks[] = {"DD-MON-YYYY", "fmDay, DD Month YYYY", "Ddspth \"of\" Month, YYYYsp", "Year", "DAY DY MON",
                         "J SSSSS", "DDDSPTH HH24:MI:SS AM", "RM Q WW IW IYYY"};
  for (const char* Mask : Masks) {
    std::string Expr = "to_char(date '1999-12-20' + level * 37, '" + std::string(Mask) + "')";
    std::string From = " from DUAL connect by level <= 400";
    std::vector<Column> Cols = Describe(S, "select " + Expr + From);
    ASSERT_EQ(Cols.size(), 1u);
    int Longest = std::atoi(S.value("select max(length(" + Expr + "))" + From).c_str());
    EXPECT_GE(Cols[0].length, Longest) << Mask;
    EXPECT_LE(Cols[0].length, 100) << Mask;
  }
}

// A value longer than its description fails the fetch rather than arriving cut.
TEST_F(DescribeTest, TextPastItsDescriptionFailsTheFetch) {
  OCIStmt* St = S.prepare("select rpad('x', 3000, 'x') || rpad('y', 3000, 'y') from DUAL");
  ASSERT_EQ(OCIStmtExecute(S.svc, St, S.err, 0, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS) << S.error();
  std::vector<char> Buf(4001);
  sb2 Ind = 0;
  OCIDefine* D = nullptr;
  OCIDefineByPos(St, &D, S.err, 1, Buf.data(), 4001, SQLT_STR, &Ind, nullptr, nullptr, OCI_DEFAULT);
  EXPECT_EQ(OCIStmtFetch(St, S.err, 1, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_ERROR);
  EXPECT_EQ(S.code(), 1406) << S.error();
  OCIHandleFree(St, OCI_HTYPE_STMT);
}

}  // namespace
