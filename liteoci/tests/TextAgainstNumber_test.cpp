// Text meeting a number converts to a number, as on the server: codes kept in VARCHAR2 columns
// compare as the numbers they hold, and text that holds none fails with ORA-01722 rather than
// comparing as text. DECODE compares as its first search's type; CHAR compares blank-padded.
#include "ServerAnswers.h"

namespace {

using answers::Case;
using answers::ExpectAnswers;

const Case TextNumberCases[] = {
    {"create table CODES (CODE varchar2(10), FIXED char(3), N number)", ""},
    {"insert into CODES values ('1001', 'A', 1)", ""},
    {"insert into CODES values ('0042', 'B', 2)", ""},
    {"insert into CODES values ('7', 'AB', 7)", ""},
    // A text column against numbers.
    {"select CODE from CODES where CODE = 42", "CODE\n0042\n"},
    {"select CODE from CODES where 42 = CODE", "CODE\n0042\n"},
    {"select CODE from CODES where CODE > 100", "CODE\n1001\n"},
    {"select CODE from CODES where CODE in (7, 42) order by N", "CODE\n0042\n7\n"},
    {"select CODE from CODES where CODE not in (7, 42)", "CODE\n1001\n"},
    {"select CODE from CODES where CODE between 5 and 50 order by N", "CODE\n0042\n7\n"},
    {"select CODE from CODES where nvl(CODE, '0') = 7", "CODE\n7\n"},
    {"select CODE from CODES where CODE < -1 or CODE > 1000", "CODE\n1001\n"},
    {"select CODE from CODES where CODE between -10 and 10", "CODE\n7\n"},
    {"select CODE from CODES where CODE between '1' and 50", "CODE\n7\n"},
    {"select CODE from CODES where CODE in (-1, 7)", "CODE\n7\n"},
    {"select count(*) from EMP where to_char(EMPNO) = 7839", "COUNT(*)\n1\n"},
    {"select count(*) from EMP where cast(EMPNO as varchar2(4)) = 7839.0", "COUNT(*)\n1\n"},
    {"select count(*) from EMP where ENAME > 0", "ORA-01722: invalid number\n"},
    {"select count(*) from EMP where ENAME in (1, 2)", "ORA-01722: invalid number\n"},
    // A list of texts and numbers: each compares as its own type, as CODE = '7' OR CODE = 42 would.
    {"select CODE from CODES where CODE in ('7', 42) order by N", "CODE\n0042\n7\n"},
    {"select CODE from CODES where CODE in ('42', 7, null) order by N", "CODE\n7\n"},
    {"select CODE from CODES where CODE not in ('7', 42) order by N", "CODE\n1001\n"},
    {"select count(*) from EMP where ENAME in ('KING', 1)", "ORA-01722: invalid number\n"},
    {"select CODE from CODES where CODE = any (42, 7) order by N", "CODE\n0042\n7\n"},
    {"select CODE from CODES where CODE <> all (7, 42)", "CODE\n1001\n"},
    // GREATEST and LEAST take the first value's type: after a text, a number is its text.
    {"select greatest(CODE, 5) G, least(CODE, 5) L, greatest(5, CODE) N from CODES where N = 2",
     "G\tL\tN\n5\t0042\t42\n"},
    {"select greatest('10', 9) A, greatest(10, '9') B from DUAL", "A\tB\n9\t10\n"},
    // A text column against a number column, in a join and against a sub-query.
    {"select C.CODE, D.DNAME from CODES C, DEPT D where C.CODE = D.DEPTNO - 3", "CODE\tDNAME\n7\tACCOUNTING\n"},
    {"select C.CODE from CODES C join EMP E on (E.EMPNO - 7797 = C.CODE)", "CODE\n0042\n"},
    {"select CODE from CODES where CODE in (select EMPNO - 7797 from EMP)", "CODE\n0042\n"},
    // Text against text stays text; a text literal against a number column converts as before.
    {"select CODE from CODES where CODE = '42'", "CODE\n"},
    {"select CODE from CODES where CODE > '100' order by N", "CODE\n1001\n7\n"},
    {"select CODE from CODES where N = '07'", "CODE\n7\n"},
    // DECODE compares as the type of its first search, and its result takes its first result's.
    {"select CODE, decode(CODE, 42, 'yes', 'no') D from CODES order by N", "CODE\tD\n1001\tno\n0042\tyes\n7\tno\n"},
    {"select decode(7, '7', 'y', 'n') A, decode(7, '07', 'y', 'n') B, decode('07', 7, 'y', 'n') C from DUAL",
     "A\tB\tC\ny\tn\ty\n"},
    {"select decode(ENAME, 1, 'x', 'y') from EMP", "ORA-01722: invalid number\n"},
    {"select decode(1, 2, 'x', date '2024-09-30') D from DUAL", "D\n30-SEP-24\n"},
    // A simple CASE and a set operation that mix them are refused.
    {"select case CODE when 42 then 1 end from CODES",
     "ORA-00932: inconsistent datatypes: expected CHAR got NUMBER\n"},
    {"select CODE from CODES union select N from CODES",
     "ORA-01790: expression must have same datatype as corresponding expression\n"},
    // CHAR compares blank-padded in BETWEEN too; DECODE compares without padding.
    {"select FIXED || '|' F from CODES where FIXED between 'A' and 'A'", "F\nA  |\n"},
    {"select count(*) from CODES where FIXED between 'AA' and 'B'", "COUNT(*)\n2\n"},
    {"select decode(FIXED, 'A', 'padded', 'not padded') D from CODES where N = 1", "D\nnot padded\n"},
};

TEST(TextAgainstNumber, ConvertsTheTextAsTheServerDoes) {
  ExpectAnswers(TextNumberCases, sizeof TextNumberCases / sizeof *TextNumberCases);
}

// A bind meets a text column as its own type does: a number bind converts the text to a number
// (so '010' = 10, and text that holds no number fails), a text bind compares as text.
class BindAgainstText : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(s.logon("scott", "tiger", db.dir), OCI_SUCCESS) << s.error();
    for (const char* sql : {"create table C1 (CODE varchar2(10), N number)", "insert into C1 values ('10', 1)",
                            "insert into C1 values ('010', 2)", "insert into C1 values ('7', 3)",
                            "create table C2 (CODE varchar2(10))", "insert into C2 values ('10')",
                            "insert into C2 values ('abc')"})
      ASSERT_EQ(s.exec(sql), OCI_SUCCESS) << sql << ": " << s.error();
  }
  // Runs sql with :B bound as an integer ('i'), a double ('d') or text ('t') and, for a block,
  // :R as text; answers the first column of the first row, the rows changed, :R or the error.
  std::string run(const std::string& sql, char kind, const std::string& value) {
    OCIStmt* st = s.prepare(sql);
    int32_t i = std::atoi(value.c_str());
    double d = std::atof(value.c_str());
    char text[64] = {0}, result[64] = {0};
    std::snprintf(text, sizeof text, "%s", value.c_str());
    OCIBind* b = nullptr;
    void* buf = kind == 'i' ? static_cast<void*>(&i) : kind == 'd' ? static_cast<void*>(&d) : text;
    sb4 size = kind == 'i' ? 4 : kind == 'd' ? 8 : static_cast<sb4>(sizeof text);
    ub2 type = kind == 'i' ? SQLT_INT : kind == 'd' ? SQLT_FLT : SQLT_STR;
    OCIBindByName(st, &b, s.err, reinterpret_cast<const OraText*>(":B"), -1, buf, size, type, nullptr, nullptr,
                  nullptr, 0, nullptr, 0);
    ub2 stmtType = 0;
    OCIAttrGet(st, OCI_HTYPE_STMT, &stmtType, nullptr, OCI_ATTR_STMT_TYPE, s.err);
    bool block = stmtType == OCI_STMT_BEGIN || stmtType == OCI_STMT_DECLARE;
    OCIBind* r = nullptr;
    if (block)
      OCIBindByName(st, &r, s.err, reinterpret_cast<const OraText*>(":R"), -1, result, sizeof result, SQLT_STR,
                    nullptr, nullptr, nullptr, 0, nullptr, 0);
    OCIDefine* def = nullptr;
    if (stmtType == OCI_STMT_SELECT)
      OCIDefineByPos(st, &def, s.err, 1, result, sizeof result, SQLT_STR, nullptr, nullptr, nullptr, OCI_DEFAULT);
    std::string answer;
    if (OCIStmtExecute(s.svc, st, s.err, 1, 0, nullptr, nullptr, OCI_DEFAULT) !=
        OCI_SUCCESS) {
      answer = s.error();
    } else if (stmtType == OCI_STMT_SELECT || block) {
      answer = result;
    } else {
      ub4 rows = 0;
      OCIAttrGet(st, OCI_HTYPE_STMT, &rows, nullptr, OCI_ATTR_ROW_COUNT, s.err);
      answer = std::to_string(rows) + " rows";
    }
    OCIHandleFree(st, OCI_HTYPE_STMT);
    return answer;
  }
  ocitest::TempDb db;
  ocitest::Session s;
};

TEST_F(BindAgainstText, ComparesAsTheBindsType) {
  struct {
    const char* sql;
    char kind;
    const char* value;
    const char* answer;
  } cases[] = {
      {"select count(*) from C1 where CODE = :B", 'i', "10", "2"},
      {"select count(*) from C1 where CODE = :B", 't', "10", "1"},
      {"select count(*) from C1 where :B = CODE", 'i', "10", "2"},
      {"select count(*) from C1 where CODE <> :B", 'i', "10", "1"},
      {"select count(*) from C1 where CODE > :B", 'd', "8.5", "2"},
      {"select count(*) from C1 where CODE > :B", 't', "8.5", "0"},
      {"select count(*) from C1 where substr(CODE, 1, 3) = :B", 'i', "10", "2"},
      {"select count(*) from C1 where CODE between :B and :B", 'i', "10", "2"},
      {"select count(*) from C1 where CODE between :B and :B", 't', "10", "1"},
      {"select count(*) from C1 where CODE in (:B, null)", 'i', "10", "2"},
      {"select count(*) from C1 where CODE not in (:B)", 'i', "10", "1"},
      {"select count(*) from C1 where CODE in (:B)", 't', "010", "1"},
      // a literal that reads like the library's own marks stays as written
      {"select '/*ORA$BN1>(*/a/*ORA$BN1)*/ = ?1' from C1 where CODE = :B", 'i', "7", "/*ORA$BN1>(*/a/*ORA$BN1)*/ = ?1"},
      {"select count(*) from C1 where C1.CODE = :B and N > 0", 'i', "7", "1"},
      {"select count(*) from C2 where CODE = :B", 'i', "10", "ORA-01722: invalid number"},
      {"select count(*) from C2 where CODE = :B", 't', "abc", "1"},
      // a text bind meets numbers as a number in BETWEEN, IN and DECODE too, each comparison on its own
      {"select count(*) from C1 where :B between -9 and 100", 't', "10", "3"},
      {"select count(*) from C1 where :B not between 9 and 100", 't', "10", "0"},
      {"select count(*) from C1 where CODE between :B and 100", 'i', "8", "2"},
      {"select count(*) from C1 where CODE between :B and 100", 't', "1", "2"},
      {"select decode(:B, 10, 'a', 'b') from C1 where N = 1", 't', "010", "a"},
      {"select decode(:B, 10, 'a', 'b') from C1 where N = 1", 't', "x", "ORA-01722: invalid number"},
      {"select count(*) from C1 where :B in (5, 10)", 't', "010", "3"},
      {"select count(*) from C1 where :B in (5, N)", 't', "01", "1"},
      {"select count(*) from C1 where :B not in (5, 10)", 't', "010", "0"},
      {"select count(*) from C1 where CODE in (:B, 5)", 'i', "10", "2"},
      {"select count(*) from C1 where CODE in (:B, 7)", 't', "010", "2"},
      {"select count(*) from C1 where CODE in (:B, 'x')", 'i', "10", "2"},
      {"begin if :B in (5, 10) then :R := 'y'; else :R := 'n'; end if; end;", 't', "010", "y"},
      {"declare v varchar2(9) := :B; begin select count(*) into :R from C1 where v in (5, 10); end;", 't', "010",
       "3"},
      {"declare v varchar2(9) := :B; begin select count(*) into :R from C1 where CODE in (v, 5); end;", 't', "010",
       "1"},
      {"declare v number := :B; begin select count(*) into :R from C1 where CODE in (v, 5); end;", 'i', "10", "2"},
      // a simple CASE compares values of one family: a bind of another fails as it runs
      {"select case :B when 10 then 'y' else 'n' end from C1 where N = 1", 'i', "10", "y"},
      {"select case :B when 10 then 'y' else 'n' end from C1 where N = 1", 't', "10",
       "ORA-00932: inconsistent datatypes: expected CHAR got NUMBER"},
      {"select case N when :B then 'y' else 'n' end from C1 where N = 1", 't', "1",
       "ORA-00932: inconsistent datatypes: expected NUMBER got CHAR"},
      {"select case CODE when :B then 'y' else 'n' end from C1 where N = 1", 't', "10", "y"},
      {"select case CODE when :B then 'y' else 'n' end from C1 where N = 1", 'i', "10",
       "ORA-00932: inconsistent datatypes: expected CHAR got NUMBER"},
      {"begin :R := case :B when 10 then 'y' else 'n' end; end;", 't', "010", "y"},
      {"update C1 set N = N + 10 where CODE = :B", 'i', "10", "2 rows"},
      {"delete from C1 where :B = CODE", 'd', "7", "1 rows"},
      {"begin select count(*) into :R from C1 where CODE = :B; end;", 'i', "10", "2"},
      {"declare n number := 10; begin select count(*) into :R from C1 where CODE = n or :B is null; end;", 't', "x",
       "2"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.sql, c.kind, c.value), c.answer) << c.sql << " with " << c.value;
}

TEST_F(BindAgainstText, TheRowsANumberFindsAreTheRowsItWaitsFor) {
  ASSERT_EQ(s.exec("commit"), OCI_SUCCESS);
  ocitest::Session other;
  ASSERT_EQ(other.logon("scott", "tiger", db.dir), OCI_SUCCESS) << other.error();
  ASSERT_EQ(other.value("select N from C1 where CODE = '010' for update"), "2");
  EXPECT_EQ(run("update C1 set N = 0 where CODE = :B", 'i', "10").substr(0, 9), "ORA-00054");
  EXPECT_EQ(run("begin update C1 set N = 0 where CODE = :B; end;", 'i', "10").substr(0, 9), "ORA-00054");
  EXPECT_EQ(run("update C1 set N = 0 where CODE = :B", 't', "10"), "1 rows");
}

}  // namespace
