// Long statements: chains of thousands of terms answer as the server answers them, real
// nesting stops at a limit with an error that says so, and statements past the limits are
// refused without running out of anything.
#include "OciTest.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

using ocitest::Session;
using ocitest::TempDb;

namespace {

std::string repeat(const std::string& part, size_t n, const std::string& between = "") {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += (i ? between : "") + part;
  return out;
}

// A chain of n terms, the k-th term and the operator before it given by the functions.
std::string chain(size_t n, const std::function<std::string(size_t)>& term,
                  const std::function<std::string(size_t)>& op) {
  std::string out = term(0);
  for (size_t k = 1; k < n; ++k) out += " " + op(k) + " " + term(k);
  return out;
}

class LongStatements : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(s.logon("scott", "tiger", db.dir), OCI_SUCCESS) << s.error(); }
  TempDb db;
  Session s;
};

TEST_F(LongStatements, ChainsOfThousandsOfTermsAnswerAsTheServer) {
  for (size_t n : {32, 1000, 5000, 20000}) {
    SCOPED_TRACE(n);
    auto plus = [](size_t) { return std::string("+"); };
    auto cat = [](size_t) { return std::string("||"); };
    // Whole numbers and halves, added and subtracted: exact in binary, so the sum is known.
    double total = 0;
    std::string sum = chain(
        n, [](size_t k) { return k % 3 == 1 ? std::string("2.5") : std::to_string(k % 7); },
        [](size_t k) { return k % 4 == 3 ? std::string("-") : std::string("+"); });
    for (size_t k = 0; k < n; ++k) total += (k % 4 == 3 ? -1 : 1) * (k % 3 == 1 ? 2.5 : double(k % 7));
    char expected[64];
    std::snprintf(expected, sizeof expected, total == static_cast<long long>(total) ? "%.0f" : "%.1f", total);
    EXPECT_EQ(s.value("select " + sum + " from dual"), expected);
    // Concatenation skips NULLs and empty texts and writes numbers as the server does;
    // one letter in ten terms keeps the text within the server's 4000 bytes.
    std::string text;
    std::string cats = chain(
        n,
        [&text](size_t k) {
          if (k % 10 == 5) return std::string("''");
          if (k % 10 != 0) return std::string("null");
          text += "x";
          return std::string("'x'");
        },
        cat);
    EXPECT_EQ(s.value("select " + cats + " from dual"), text);
    if (n > 5000) continue;  // the rest holds at any length once it holds for thousands
    EXPECT_EQ(s.value("select length(" + cats + " || 0.5) from dual"), std::to_string(text.size() + 2));
    // A NULL anywhere makes the sum NULL.
    EXPECT_EQ(s.value("select " + chain(n, [n](size_t k) { return k == n / 2 ? "null" : "1"; }, plus) + " from dual"),
              "<null>");
    // Products and quotients, left to right within their terms.
    std::string products = chain(
        n, [](size_t k) { return std::string(k ? "2" : "4"); },
        [](size_t k) { return k % 2 ? std::string("*") : std::string("/"); });
    EXPECT_EQ(s.value("select " + products + " from dual"), n % 2 ? "4" : "8");
  }
  // Nothing but NULLs concatenates to NULL; + and || share one precedence, left to right.
  EXPECT_EQ(s.value("select " + repeat("null", 5000, " || ") + " from dual"), "<null>");
  struct {
    const char* expr;
    const char* want;
  } cases[] = {
      {"1 || 2 + 3", "15"},
      {"7 / 2 * 2 - 1 + 0.1 * 3", "6.3"},
      {"2 * 3 + 4 * 5 - 6 / 3 || 'x'", "24x"},
      {"'a' || null || 'b' || ''", "ab"},
      {"to_char(date '2023-05-17' + 1 + 2 - 1 + 0.5, 'YYYY-MM-DD HH24:MI')", "2023-05-19 12:00"},
      {"date '2023-05-17' - date '2023-05-01' + 1 - 0.5", "16.5"},
      {"(1 + 2) * 3 - (4 - 5) * 2 / (1 - 3)", "8"},
      {"1 - (2 - (3 - (4 - 5)))", "3"},
  };
  for (const auto& c : cases) EXPECT_EQ(s.value(std::string("select ") + c.expr + " from dual"), c.want) << c.expr;
  EXPECT_EQ(s.value("select " + repeat("2", 5000, " * ") + " from dual"), "ORA-01426: numeric overflow");
}

TEST_F(LongStatements, NestingRunsUpToItsLimitAndIsRefusedPastIt) {
  // A hundred levels of parentheses, alone or around additions, run.
  EXPECT_EQ(s.value("select " + repeat("(", 100) + "7" + repeat(")", 100) + " from dual"), "7");
  EXPECT_EQ(s.value("select " + repeat("(1 + ", 100) + "1" + repeat(")", 100) + " from dual"), "101");
  EXPECT_EQ(s.value("select " + repeat("(1 || ", 100) + "1" + repeat(")", 100) + " from dual"),
            repeat("1", 101));
  EXPECT_EQ(s.value("select " + repeat("abs(", 200) + "-1" + repeat(")", 200) + " from dual"), "1");
  EXPECT_EQ(s.value("select " + repeat("(2 * (1 + ", 20) + "1" + repeat("))", 20) + " from dual"), "3145726");
  // Past what can run, the error says how deeply the statement is nested, never ORA-00600.
  const std::string deep[] = {
      "select " + repeat("(", 100000) + "1" + repeat(")", 100000) + " from dual",
      "select " + repeat("abs(", 300) + "1" + repeat(")", 300) + " from dual",
      "select * from dual where exists " + repeat("(select 1 from dual where exists ", 60) + "(select 1 from dual)" +
          repeat(")", 60),
  };
  for (const std::string& sql : deep) {
    int code = 0;
    std::string answer = s.value(sql);
    s.error(&code);
    EXPECT_EQ(code, 900) << answer;
    EXPECT_NE(answer.find("nested"), std::string::npos) << answer;
  }
  EXPECT_NE(s.value(deep[2]).find("61 levels deep"), std::string::npos);
  EXPECT_EQ(s.value("select 1 from dual"), "1");
}

// What generated SQL reaches, up to the server's 255 levels of CASE, runs with the answers of the
// same SQL written flat: nested CASE, calls and sub-queries in FROM over a table's columns.
TEST_F(LongStatements, NestingOfGeneratedSqlRuns) {
  ASSERT_EQ(s.exec("create table T (N number, NAME varchar2(10))"), OCI_SUCCESS);
  ASSERT_EQ(s.exec("insert into T values (1, 'one')"), OCI_SUCCESS);
  ASSERT_EQ(s.exec("insert into T values (2, 'two')"), OCI_SUCCESS);
  ASSERT_EQ(s.exec("insert into T values (3, null)"), OCI_SUCCESS);
  auto column = [&](const std::string& expr) {
    std::string out;
    for (const auto& row : s.query("select " + expr + " from T order by N")) out += row[0] + ";";
    return out;
  };
  // CASE in THEN, in ELSE and in WHEN, 255 levels deep.
  EXPECT_EQ(column(repeat("case when N > 0 then ", 255) + "NAME" + repeat(" end", 255)), "one;two;<null>;");
  EXPECT_EQ(column(repeat("case when N = 9 then 'x' else ", 255) + "N * 10" + repeat(" end", 255)), "10;20;30;");
  EXPECT_EQ(column("case when " + repeat("case when N < 3 then ", 40) + "1" + repeat(" end", 40) +
                   " = 1 then 'low' else 'high' end"),
            "low;low;high;");
  // Calls inside calls, reading columns and literals at every level.
  EXPECT_EQ(column(repeat("replace(", 60) + "NAME" + repeat(", 'o', 'o')", 60)), "one;two;<null>;");
  EXPECT_EQ(column(repeat("nvl(", 100) + "NAME" + repeat(", 'n' || N)", 100)), "one;two;n3;");
  EXPECT_EQ(column(repeat("round(", 40) + "N / 3" + repeat(", 2)", 40)), ".33;.67;1;");
  // Queries in FROM, each with its own condition.
  std::string from = "T";
  for (int level = 0; level < 60; ++level) from = "(select * from " + from + " where N > 0)";
  EXPECT_EQ(s.value("select count(*) from " + from + " Q where Q.N < 3"), "2");
}

TEST_F(LongStatements, LongRunsOfConditionsRunAndOversizedStatementsAreRefused) {
  ASSERT_EQ(s.exec("create table T (N number, D date)"), OCI_SUCCESS);
  ASSERT_EQ(s.exec("insert into T values (5, date '2024-01-10')"), OCI_SUCCESS);
  ASSERT_EQ(s.exec("create view V as select * from T"), OCI_SUCCESS);
  for (const char* from : {"T", "V"}) {
    SCOPED_TRACE(from);
    std::string q = std::string("select count(*) from ") + from + " where ";
    // The engine alone stops past a thousand conditions.
    EXPECT_EQ(s.value(q + repeat("N = 5", 2000, " and ")), "1");
    EXPECT_EQ(s.value(q + repeat("N = 5", 1999, " and ") + " and N = 6"), "0");
    EXPECT_EQ(s.value(q + repeat("N = 1", 2000, " or ") + " or N = 5"), "1");
    EXPECT_EQ(s.value(q + "N = 1 or " + repeat("N between 4 and 6 and D > '01-JAN-24'", 1000, " and ")), "1");
    EXPECT_EQ(s.value(q + "N = 1 or " + repeat("(N = 5 or N = 7) and not N = 6", 1000, " and ")), "1");
  }
  int code = 0;
  // Four words and symbols a condition: just past the limit of a million.
  std::string answer = s.value("select count(*) from dual where " + repeat("1=1", 250001, " and "));
  s.error(&code);
  EXPECT_EQ(code, 900) << answer;
  EXPECT_NE(answer.find("longer than the limit"), std::string::npos) << answer;
}

// The tool reads a statement of a hundred thousand comment lines as one statement.
TEST_F(LongStatements, ToolReadsStatementsOfManyLines) {
  std::ofstream(db.root + "/long.sql") << "select count(*)\n" << repeat("-- line\n", 100000) << "from dual;\n"
                                       << "begin\n" << repeat("  null; -- ;\n", 20000) << "end;\n/\n"
                                       << "select 2 from dual;\n";
  ocitest::Result r = ocitest::run(std::string(LITEOCI_SQL) + " scott/tiger@" + db.dir + " " + db.root + "/long.sql");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "COUNT(*)\n1\n2\n2\n");
}

}  // namespace
