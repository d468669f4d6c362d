// Oracle's SQL dialect over SQLite: functions, NULL and LIKE semantics, dates, sequences.
#include "OciTest.h"

#include <cstring>
#include <ctime>
#include <map>

using ocitest::Session;
using ocitest::TempDb;

namespace {

// GoogleTest builds a new fixture object for each test, so a test starts with its own TempDb and
// its own logged-on session. That is why many tests can create a table named T, and why a test has
// to create the tables it queries itself.
class DialectTest : public ::testing::Test {
protected:
  // The assertion is fatal: if the logon fails, GoogleTest skips the test body, so the tests below
  // can use s without checking the connection again.
  void SetUp() override { ASSERT_EQ(s.logon("scott", "tiger", db.dir), OCI_SUCCESS) << s.error(); }
  // Keep db declared before s. Members are destroyed in reverse order, so the session goes first,
  // while the database it was logged on to still exists.
  TempDb db;
  Session s;
};

// One row per rule, written as the expression alone. Error cases sit in the same table as values,
// because a failing query comes back from s.value as its ORA- message.
TEST_F(DialectTest, FunctionsAnswerAsTheServerDoes) {
  // Some results are worked out like this. In 'CORPORATE FLOOR' the text 'OR' stands at 2, 5 and
  // 14. INSTR from 3 finds 5 and then 14; from -3 it starts at position 13 and goes backwards,
  // finding 5 and then 2. 1 March 2024 less 1.5 days is 28 February 12:00, because 29 February
  // lies between.
  struct Case {
    // Must be a single select item without an alias, as it is pasted between "select " and " from
    // dual". The arithmetic cases guard decimal behaviour: 0.1 + 0.2 has to equal 0.3 and 7 / 2
    // has to be 3.5, neither of which plain double or integer arithmetic gives.
    const char* expr;
    // The text s.value returns, with "<null>" for a null. Blanks count: ' 1,234.50' begins with
    // the place of the sign, and 123456 under '999' gives four '#', three for the digits and one
    // for the sign.
    const char* want;
  } cases[] = {
      {"nvl(null, 'x')", "x"},
      {"nvl('a', 'x')", "a"},
      {"nvl2(null, 'y', 'n')", "n"},
      {"nvl2(1, 'y', 'n')", "y"},
      {"decode(2, 1, 'one', 2, 'two', 'other')", "two"},
      {"decode(3, 1, 'one', 2, 'two', 'other')", "other"},
      {"decode(null, null, 'null matches', 'no')", "null matches"},
      {"decode(5, 1, 'one')", "<null>"},
      {"to_char(to_date('05-03-2024 14:07:09', 'DD-MM-YYYY HH24:MI:SS'), 'YYYY/MM/DD HH24:MI:SS')",
       "2024/03/05 14:07:09"},
      {"to_char(to_date('5-mar-2024', 'DD-MON-YYYY'), 'Day, DD Month YYYY')", "Tuesday  , 05 March     2024"},
      {"to_char(to_date('5-mar-2024', 'DD-MON-YYYY'), 'fmDay, DD Month YYYY')", "Tuesday, 5 March 2024"},
      {"to_char(to_date('07-08-2024 15:04', 'DD-MM-YYYY HH24:MI'), 'HH:MI AM DY mon YY')", "03:04 PM WED aug 24"},
      {"to_char(to_date('10-1-1999 10:10:10', 'dd-mm-yyyy hh24:mi:ss'))", "10-JAN-99"},
      {"to_char(to_date('05-Mar-2024'), 'DD.MM.YYYY')", "05.03.2024"},
      {"to_char(to_date('01-JAN-49'), 'YYYY')", "2049"},
      {"to_char(to_date('01-JAN-50'), 'YYYY')", "1950"},
      {"to_char(1234.5, '9,999.99')", " 1,234.50"},
      {"to_char(-12.3, '000.0')", "-012.3"},
      {"to_char(1234.5, 'FM$9,999.00')", "$1,234.50"},
      {"to_char(123456, '999')", "####"},
      {"to_char(42)", "42"},
      {"to_char(0.5)", ".5"},
      {"to_number('12.50') + 1", "13.5"},
      {"to_number('1,234', '9,999')", "1234"},
      {"trunc(12.789, 1)", "12.7"},
      {"trunc(-12.7)", "-12"},
      {"round(12.345, 2)", "12.35"},
      {"round(2.5)", "3"},
      {"round(-2.5)", "-3"},
      {"round(1250, -2)", "1300"},
      {"to_char(trunc(to_date('15-08-2024 13:30', 'DD-MM-YYYY HH24:MI')), 'DD-MM-YYYY HH24:MI')", "15-08-2024 00:00"},
      {"to_char(trunc(to_date('15-08-2024', 'DD-MM-YYYY'), 'MM'), 'DD-MM-YYYY')", "01-08-2024"},
      {"to_char(trunc(to_date('15-08-2024', 'DD-MM-YYYY'), 'YYYY'), 'DD-MM-YYYY')", "01-01-2024"},
      {"to_char(round(to_date('15-08-2024 13:00', 'DD-MM-YYYY HH24:MI')), 'DD-MM-YYYY')", "16-08-2024"},
      {"to_char(add_months(to_date('31-01-2024', 'DD-MM-YYYY'), 1), 'DD-MM-YYYY')", "29-02-2024"},
      {"to_char(add_months(to_date('29-02-2024', 'DD-MM-YYYY'), 12), 'DD-MM-YYYY')", "28-02-2025"},
      {"to_char(add_months(to_date('15-03-2024', 'DD-MM-YYYY'), -3), 'DD-MM-YYYY')", "15-12-2023"},
      {"months_between(to_date('15-03-2024', 'DD-MM-YYYY'), to_date('15-01-2024', 'DD-MM-YYYY'))", "2"},
      {"months_between(to_date('31-03-2024', 'DD-MM-YYYY'), to_date('29-02-2024', 'DD-MM-YYYY'))", "1"},
      {"to_char(last_day(to_date('10-02-2023', 'DD-MM-YYYY')), 'DD-MM-YYYY')", "28-02-2023"},
      {"to_char(to_date('28-02-2024', 'DD-MM-YYYY') + 1, 'DD-MM-YYYY')", "29-02-2024"},
      {"to_char(to_date('01-03-2024', 'DD-MM-YYYY') - 1.5, 'DD-MM-YYYY HH24:MI')", "28-02-2024 12:00"},
      {"to_date('01-03-2024', 'DD-MM-YYYY') - to_date('01-02-2024', 'DD-MM-YYYY')", "29"},
      {"instr('CORPORATE FLOOR', 'OR', 3, 2)", "14"},
      {"instr('CORPORATE FLOOR', 'OR', -3, 2)", "2"},
      {"instr('abc', 'z')", "0"},
      {"substr('ABCDEFG', 3, 4)", "CDEF"},
      {"substr('ABCDEFG', -3, 2)", "EF"},
      {"substr('ABCDEFG', 0, 2)", "AB"},
      {"substr('ABC', 5)", "<null>"},
      {"lpad('7', 3, '0')", "007"},
      {"lpad('abcdef', 3)", "abc"},
      {"rpad('ab', 5, 'xy')", "abxyx"},
      {"ltrim('xxyabcxy', 'xy')", "abcxy"},
      {"rtrim('xxyabcxy', 'xy')", "xxyabc"},
      {"ltrim('   a ')", "a "},
      {"initcap('the qUICK brown-fox')", "The Quick Brown-Fox"},
      {"chr(65) || chr(66)", "AB"},
      {"ascii('A')", "65"},
      {"greatest(3, 10, 7)", "10"},
      {"least('b', 'a', 'c')", "a"},
      {"greatest(1, null, 3)", "<null>"},
      {"mod(11, 4)", "3"},
      {"mod(-11, 4)", "-3"},
      {"mod(5, 0)", "5"},
      {"power(2, 10)", "1024"},
      {"sign(-4)", "-1"},
      {"ceil(4.1)", "5"},
      {"floor(-4.1)", "-5"},
      {"concat('a', null)", "a"},
      {"'a' || null || 'b'", "ab"},
      {"null || null", "<null>"},
      {"'n=' || 5 || ' d=' || to_date('05-03-2024', 'DD-MM-YYYY')", "n=5 d=05-MAR-24"},
      {"user", "SCOTT"},
      {"length(user)", "5"},
      {"case when uid > 0 then 1 else 0 end", "1"},
      {"upper('abc') || lower('DEF')", "ABCdef"},
      {"replace('banana', 'an')", "ba"},
      {"replace('banana', 'an', 'AN')", "bANANa"},
      {"length(chr(200))", "1"},
      {"decode(sign(5 - 3), 1, 'gt', 'le')", "gt"},
      {"case when 1 = 1 then 'yes' else 'no' end", "yes"},
      {"3 * 4 - 10 / 5", "10"},
      {"-(2 + 3) * 2", "-10"},
      {"7 / 2", "3.5"},
      {"case when 7 / 2 = 3.5 then 'y' else 'n' end", "y"},
      {"case 7 / 2 when 3.5 then 'y' else 'n' end || (1 + 2)", "y3"},
      {"case when 0.1 + 0.2 = 0.3 then 'eq' else 'ne' end", "eq"},
      {"case when 3 * 0.1 = 0.3 then 'eq' else 'ne' end", "eq"},
      {"case when 1.15 * 3 - 3.45 = 0 then 'eq' else 'ne' end", "eq"},
      {"2 * 3.5", "7"},
      {"1 / 3 * 3", "1"},
      {"'4' * 2", "8"},
      {"'abc' * 2", "ORA-01722: invalid number"},
      {"sysdate * 2", "ORA-00932: inconsistent datatypes: expected NUMBER got DATE"},
      {"5 / 2 * 2", "5"},
      {"-6 / 4", "-1.5"},
      {"8 / 2 / 2", "2"},
      {"(1 + 2) / 2", "1.5"},
      {"1 + 2 * 6 / 4", "4"},
      {"nvl(null / 0, 7)", "7"},
      {"'5' + 3", "8"},
      {"translate('CLARK', 'AE', 'ae')", "CLaRK"},
      {"translate('a-b-c', 'a-', 'A')", "Abc"},
      {"rawtohex(hextoraw('00aBFf'))", "00ABFF"},
      // GREATEST and LEAST compare as the type of their first value, DECODE as its first search's
      {"decode(to_date('17-12-1980', 'DD-MM-YYYY'), '17-DEC-80', 'first', 'other')", "first"},
      {"decode(to_date('17-12-1980', 'DD-MM-YYYY'), '17-DEC-1980', 'first', 'other')", "other"},
      {"to_char(greatest(to_date('17-12-1980', 'DD-MM-YYYY'), '01-JAN-1981'), 'YYYY-MM-DD')", "1981-01-01"},
      {"greatest(5, '10')", "10"},
      {"least(5, '10')", "5"},
      {"decode(10, '10', 'ten', 'no')", "ten"},
      {"greatest(1, 'x')", "ORA-01722: invalid number"},
      {"to_char(nvl(to_date(null), '05-Mar-2024'), 'YYYY-MM-DD')", "2024-03-05"},
      {"nvl(to_number(null), '5') + 1", "6"},
      {"nvl(to_number(null), 'x')", "ORA-01722: invalid number"},
      {"to_char(date '2024-03-05', 'DD.MM.YYYY')", "05.03.2024"},
  };
  // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run lists all the
  // expressions that differ.
  for (const Case& c : cases)
    EXPECT_EQ(s.value(std::string("select ") + c.expr + " from dual"), c.want) << c.expr;
}

// The figures are chosen so that plain doubles would give them away: 3 * 0.1 comes out as
// 0.30000000000000004 and 3 * 0.7 as 2.0999999999999996, while the AMOUNT column holds 0.3 and
// 2.1.
TEST_F(DialectTest, MoneyAddsUpAsDecimals) {
  // totals of amounts equal the amounts stored, as on the server, though the
  // values are doubles underneath
  ASSERT_EQ(s.exec("create table M (G number, QTY number(9), PRICE number(10,2), AMOUNT number(12,2), T varchar2(9))"),
            OCI_SUCCESS)
      << s.error();
  // In each row AMOUNT is exactly QTY * PRICE in decimals, for example 13 * 1.15 = 14.95. The
  // checks below depend on this, so a changed or added row must keep it and the totals must be
  // worked out again.
  const char* rows[] = {"1, 3, 0.1, 0.3, '1.5'", "1, 7, 12.34, 86.38, '2'",  "1, 9, 56.78, 511.02, null",
                        "2, 3, 0.7, 2.1, 'x'",   "2, 1, 45.7, 45.7, null",   "2, 13, 1.15, 14.95, null"};
  for (const char* r : rows) ASSERT_EQ(s.exec(std::string("insert into M values (") + r + ")"), OCI_SUCCESS) << r;
  // Inequality and equality are checked apart, and equality with the factors in both orders, so
  // that a comparison treated as decimal in one form but not in another shows up.
  EXPECT_EQ(s.value("select count(*) from M where AMOUNT <> QTY * PRICE"), "0");
  EXPECT_EQ(s.value("select count(*) from M where AMOUNT = QTY * PRICE and PRICE * QTY = AMOUNT"), "6");
  // Group 1 adds 0.3 + 86.38 + 511.02 = 597.7 and group 2 adds 2.1 + 45.7 + 14.95 = 62.75. HAVING
  // must match these totals in an IN list as well. The averages, 19 / 3 and 17 / 3, print with 15
  // significant digits.
  EXPECT_EQ(s.query("select G, sum(AMOUNT), avg(QTY) from M group by G having sum(AMOUNT) in (597.7, 62.75) order by G"),
            (std::vector<std::vector<std::string>>{{"1", "597.7", "6.33333333333333"}, {"2", "62.75", "5.66666666666667"}}));
  EXPECT_EQ(s.value("select sum(QTY) from M"), "36");
  EXPECT_EQ(s.value("select sum(distinct G) from M"), "3");
  // No row has G = 3, and a sum over no rows is null, not 0.
  EXPECT_EQ(s.value("select sum(AMOUNT) from M where G = 3"), "<null>");
  // Text adds up as numbers and the null is passed over: 1.5 + 2 = 3.5. Without the condition the
  // sum also meets the 'x' of group 2, and the whole query fails instead of counting it as 0.
  EXPECT_EQ(s.value("select sum(T) from M where G = 1"), "3.5");
  EXPECT_EQ(s.value("select sum(T) from M"), "ORA-01722: invalid number");
  // a running total over a window equals the total of the rows it covers
  EXPECT_EQ(s.query("select sum(AMOUNT) over (order by AMOUNT rows between 1 preceding and current row) from M "
                    "where G = 2 order by AMOUNT"),
            (std::vector<std::vector<std::string>>{{"2.1"}, {"17.05"}, {"60.65"}}));
}

// Rows 1 and 4 both get an empty text, one from a literal and one from a bind, since the two reach
// the column by different ways and both have to end as null.
TEST_F(DialectTest, EmptyStringIsNullAndLikeIsCaseSensitive) {
  ASSERT_EQ(s.exec("create table T (ID number, NAME varchar2(20))"), OCI_SUCCESS) << s.error();
  ASSERT_EQ(s.exec("insert into T values (1, '')"), OCI_SUCCESS);
  ASSERT_EQ(s.exec("insert into T values (2, 'Smith')"), OCI_SUCCESS);
  ASSERT_EQ(s.exec("insert into T values (3, 'smithers')"), OCI_SUCCESS);
  OCIStmt* st = s.prepare("insert into T values (4, :n)");
  char empty[] = "";
  OCIBind* b = nullptr;
  // The value length 1 covers just the terminating zero of a SQLT_STR, so the bind carries a text
  // of no characters. There is no indicator saying null: the emptiness alone must make it so.
  OCIBindByName(st, &b, s.err, reinterpret_cast<const OraText*>(":n"), 2, empty, 1, SQLT_STR, nullptr, nullptr,
                nullptr, 0, nullptr, 0);
  ASSERT_EQ(OCIStmtExecute(s.svc, st, s.err, 1, 0, nullptr, nullptr, 0), OCI_SUCCESS) << s.error();
  OCIHandleFree(st, OCI_HTYPE_STMT);
  // NAME = '' finds nothing, not even rows 1 and 4, because a comparison with null is not true.
  // 'Smith_' finds nothing either: 'Smith' has no sixth character, and 'smithers' differs in case
  // and length.
  struct Case {
    const char* where;
    const char* ids;
  } cases[] = {
      {"NAME is null", "1,4"},
      {"NAME = ''", ""},
      {"NAME like 'S%'", "2"},
      {"NAME like 's%'", "3"},
      {"NAME like '%mith%'", "2,3"},
      {"upper(NAME) like 'SMITH%'", "2,3"},
      {"NAME like 'Smith_'", ""},
      {"nvl(NAME, 'none') = 'none'", "1,4"},
      {"length(NAME) > 5", "3"},
      {"ID in (1, 3)", "1,3"},
      {"ID = '2'", "2"},
  };
  for (const Case& c : cases) {
    std::string ids;
    // A query that fails yields its error text as a row, so an error ends up in ids and shows in
    // the mismatch instead of passing for an empty result.
    for (auto& row : s.query(std::string("select ID from T where ") + c.where + " order by ID"))
      ids += (ids.empty() ? "" : ",") + row[0];
    EXPECT_EQ(ids, c.ids) << c.where;
  }
}

TEST_F(DialectTest, DatesCompareSortAndConvertFromTextByTheSessionFormat) {
  ASSERT_EQ(s.exec("create table ORDERS (ORDER_ID number(6), ORDER_DATE date)"), OCI_SUCCESS) << s.error();
  // The spellings vary on purpose: years of four and of two digits and months in mixed case must
  // all be read under the session's default format. IDs are the array positions plus one, which
  // the expected lists below use.
  const char* dates[] = {"28-Feb-2024", "05-Mar-2024", "06-MAR-24", "31-Mar-2024", "01-Apr-2024"};
  for (int i = 0; i < 5; ++i) {
    OCIStmt* st = s.prepare("insert into ORDERS values (:id, :d)");
    // The bind calls take addresses, and the values are read at execute. So id has to stay alive
    // and unchanged until OCIStmtExecute has run.
    int id = i + 1;
    OCIBind* b = nullptr;
    OCIBindByName(st, &b, s.err, reinterpret_cast<const OraText*>(":id"), 3, &id, 4, SQLT_INT, nullptr, nullptr,
                  nullptr, 0, nullptr, 0);
    OCIBindByName(st, &b, s.err, reinterpret_cast<const OraText*>(":d"), 2, const_cast<char*>(dates[i]),
                  static_cast<sb4>(strlen(dates[i]) + 1), SQLT_STR, nullptr, nullptr, nullptr, 0, nullptr, 0);
    ASSERT_EQ(OCIStmtExecute(s.svc, st, s.err, 1, 0, nullptr, nullptr, 0), OCI_SUCCESS) << s.error();
    OCIHandleFree(st, OCI_HTYPE_STMT);
  }
  // The data window's query: both dates bound as text.
  OCIStmt* st = s.prepare("select ORDER_ID from ORDERS where ORDER_DATE between :START_DATE and :END_DATE order by 1");
  // The lower-case 'mar' and the choice of days tell a date comparison from a text one. As text,
  // '28-Feb-2024' lies between '05-Mar-2024' and '31-mar-2024', so order 1 would slip in; as dates
  // the range holds 2, 3 and 4, both ends included.
  char from[] = "05-Mar-2024", to[] = "31-mar-2024";
  OCIBind* b = nullptr;
  OCIBindByName(st, &b, s.err, reinterpret_cast<const OraText*>(":START_DATE"), 11, from, sizeof from, SQLT_STR,
                nullptr, nullptr, nullptr, 0, nullptr, 0);
  OCIBindByName(st, &b, s.err, reinterpret_cast<const OraText*>(":END_DATE"), 9, to, sizeof to, SQLT_STR, nullptr,
                nullptr, nullptr, 0, nullptr, 0);
  // With an iteration count of 0 the query runs without fetching, so the define can follow it and
  // the loop below fetches all the rows.
  ASSERT_EQ(OCIStmtExecute(s.svc, st, s.err, 0, 0, nullptr, nullptr, 0), OCI_SUCCESS) << s.error();
  int id = 0;
  OCIDefine* d = nullptr;
  OCIDefineByPos(st, &d, s.err, 1, &id, 4, SQLT_INT, nullptr, nullptr, nullptr, 0);
  // Each successful fetch writes the next ORDER_ID into id through the define, so it must be
  // copied before the next call. The loop ends at the first result other than OCI_SUCCESS; an
  // early error would leave the list too short.
  std::vector<int> ids;
  while (OCIStmtFetch(st, s.err, 1, OCI_FETCH_NEXT, 0) == OCI_SUCCESS) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<int>{2, 3, 4}));
  OCIHandleFree(st, OCI_HTYPE_STMT);

  EXPECT_EQ(s.value("select count(*) from ORDERS where ORDER_DATE > '05-MAR-2024'"), "3");
  EXPECT_EQ(s.value("select max(ORDER_ID) from ORDERS where ORDER_DATE < to_date('2024-03-01', 'YYYY-MM-DD')"), "1");
  // For a query of several rows s.value gives their number in this form instead of a value, which
  // is why the order itself is checked with s.query on the next line.
  EXPECT_EQ(s.value("select ORDER_ID from ORDERS order by ORDER_DATE desc"), "<5 rows>");
  EXPECT_EQ(s.query("select ORDER_ID from ORDERS order by ORDER_DATE desc")[0][0], "5");
  EXPECT_EQ(s.value("select ORDER_DATE from ORDERS where ORDER_ID = 2"), "05-MAR-24");
  EXPECT_EQ(s.value("select ORDER_DATE - to_date('01-03-2024', 'DD-MM-YYYY') from ORDERS where ORDER_ID = 3"), "5");
  // Text that cannot be read as a date must stop the insert with ORA-01858, rather than be stored
  // in the DATE column as it is.
  EXPECT_EQ(s.exec("insert into ORDERS values (9, 'not a date')"), OCI_ERROR);
  EXPECT_EQ(s.code(), 1858);
  // the query of an INSERT ... SELECT knows its own tables' dates
  ASSERT_EQ(s.exec("create table MARCH (ORDER_ID number(6))"), OCI_SUCCESS) << s.error();
  // Two conversions meet here: a column against text, and the result of date arithmetic against
  // text. Orders 2, 3 and 4 pass both; even the earliest, 5 March less one day, is after 1 March.
  ASSERT_EQ(s.exec("insert into MARCH (ORDER_ID) select ORDER_ID from ORDERS where ORDER_DATE between '01-Mar-2024' "
                   "and '31-MAR-2024' and ORDER_DATE - 1 > '01-Mar-2024'"),
            OCI_SUCCESS)
      << s.error();
  EXPECT_EQ(s.query("select ORDER_ID from MARCH order by 1"), (std::vector<std::vector<std::string>>{{"2"}, {"3"}, {"4"}}));

  // The session's format decides how dates read and convert.
  ASSERT_EQ(s.exec("alter session set NLS_DATE_FORMAT = 'YYYY-MM-DD'"), OCI_SUCCESS) << s.error();
  // The same stored row that read '05-MAR-24' above now reads in the new format, so the format is
  // applied when a date turns into text and not when it is stored.
  EXPECT_EQ(s.value("select ORDER_DATE from ORDERS where ORDER_ID = 2"), "2024-03-05");
  EXPECT_EQ(s.value("select ORDER_ID from ORDERS where ORDER_DATE = '2024-03-06'"), "3");
}

TEST_F(DialectTest, TextComparedWithExpressionsConvertsByTheirType) {
  ASSERT_EQ(s.exec("create table T (NAME varchar2(10), D date)"), OCI_SUCCESS);
  ASSERT_EQ(s.exec("insert into T values ('SMITH', '17-DEC-1980')"), OCI_SUCCESS);
  ASSERT_EQ(s.exec("insert into T values ('KING', '17-NOV-2001')"), OCI_SUCCESS);
  // D + 30 takes SMITH from 17 December 1980 to 16 January 1981, past the limit, while D + 10
  // stops at 27 December 1980. For length(NAME) < '10' the lengths 5 and 4 must compare as
  // numbers: as text, '5' is greater than '10'.
  struct Case {
    const char* where;
    const char* names;
  } cases[] = {
      {"trunc(D) >= '01-jan-2000'", "KING"},
      {"D + 30 > '01-JAN-1981'", "KING,SMITH"},
      {"D + 10 > '01-JAN-1981'", "KING"},
      {"'01-jan-2000' < trunc(D)", "KING"},
      {"add_months(D, 1) = '17-DEC-2001'", "KING"},
      {"length(NAME) = '5'", "SMITH"},
      {"length(NAME) < '10'", "KING,SMITH"},
  };
  for (const Case& c : cases) {
    std::string names;
    for (auto& row : s.query(std::string("select NAME from T where ") + c.where + " order by NAME"))
      names += (names.empty() ? "" : ",") + row[0];
    EXPECT_EQ(names, c.names) << c.where;
  }
  // The two dates form two groups of one row, and 1 >= 10 is false for both, so a result of no
  // rows is expected. It tests the conversion of text against an aggregate in HAVING.
  EXPECT_EQ(s.value("select count(*) from T group by D having count(*) >= '10'"), "<0 rows>");
}

TEST_F(DialectTest, SysdateArithmeticIsADateDescribedAsOne) {
  OCIStmt* st = s.prepare("select sysdate - 90, sysdate - (sysdate - 2), trunc(sysdate) from dual");
  // The statement must have run, or been described, before its select items can be asked for their
  // types below.
  ASSERT_EQ(OCIStmtExecute(s.svc, st, s.err, 0, 0, nullptr, nullptr, 0), OCI_SUCCESS) << s.error();
  ub2 types[3] = {};
  for (ub4 i = 0; i < 3; ++i) {
    OCIParam* p = nullptr;
    // Select items are numbered from 1, while types is indexed from 0, hence i + 1.
    OCIParamGet(st, OCI_HTYPE_STMT, s.err, reinterpret_cast<dvoid**>(&p), i + 1);
    OCIAttrGet(p, OCI_DTYPE_PARAM, &types[i], nullptr, OCI_ATTR_DATA_TYPE, s.err);
  }
  // A date less a number is a date, a date less a date is a number of days, and TRUNC of a date
  // stays a date. A client picks its buffers by these types, so a right value with a wrong type
  // would still break it.
  EXPECT_EQ(types[0], SQLT_DAT);
  EXPECT_EQ(types[1], SQLT_NUM);
  EXPECT_EQ(types[2], SQLT_DAT);
  // The seven bytes of an Oracle DATE are century + 100, year in the century + 100, month, day,
  // and then hour, minute and second, each plus 1.
  ub1 date[7];
  double diff = 0;
  OCIDefine* d = nullptr;
  OCIDefineByPos(st, &d, s.err, 1, date, 7, SQLT_DAT, nullptr, nullptr, nullptr, 0);
  OCIDefineByPos(st, &d, s.err, 2, &diff, 8, SQLT_FLT, nullptr, nullptr, nullptr, 0);
  ASSERT_EQ(OCIStmtFetch(st, s.err, 1, OCI_FETCH_NEXT, 0), OCI_SUCCESS) << s.error();
  OCIHandleFree(st, OCI_HTYPE_STMT);
  std::time_t ago = std::time(nullptr) - 90 * 86400;
  std::tm tm{};
  localtime_r(&ago, &tm);
  // Undoes the offsets of the first two bytes: 2024 arrives as 120 and 124, and (120 - 100) * 100
  // + 124 - 100 is 2024. The comparison goes down to the day and leaves out the time.
  EXPECT_EQ((date[0] - 100) * 100 + date[1] - 100, tm.tm_year + 1900);
  EXPECT_EQ(date[2], tm.tm_mon + 1);
  EXPECT_EQ(date[3], tm.tm_mday);
  // Exactly 2 comes out only if both SYSDATEs of the statement give the same moment.
  EXPECT_DOUBLE_EQ(diff, 2.0);
}

TEST_F(DialectTest, SequencesViewsAndColumnTypesAsDeclared) {
  ASSERT_EQ(s.exec("create sequence ORDER_SEQ start with 100 increment by 10"), OCI_SUCCESS) << s.error();
  // CURRVAL has no value until the session has called NEXTVAL, even though the sequence exists.
  // Ten characters hold the code and its colon, which leaves the wording of the message out of the
  // comparison.
  EXPECT_EQ(s.value("select ORDER_SEQ.CURRVAL from dual").substr(0, 10), "ORA-08002:");
  EXPECT_EQ(s.value("select order_seq.nextval from dual"), "100");
  EXPECT_EQ(s.value("select ORDER_SEQ.NEXTVAL from dual"), "110");
  // CURRVAL repeats the last number and takes no new one. The 130 expected further down relies on
  // this count: 100, 110, then 120 for the insert that is rolled back.
  EXPECT_EQ(s.value("select ORDER_SEQ.currval from dual"), "110");
  // The refused second CREATE must also leave the existing sequence as it was; a restart would
  // spoil the numbers expected later.
  EXPECT_EQ(s.exec("create sequence ORDER_SEQ"), OCI_ERROR);
  EXPECT_EQ(s.code(), 955);
  EXPECT_EQ(s.value("select NOSUCH_SEQ.nextval from dual").substr(0, 10), "ORA-02289:");
  // A sequence is not undone by a rollback.
  ASSERT_EQ(s.exec("create table T (ID number(6) not null, NOTE clob, PIC blob, R raw(8), C char(2))"), OCI_SUCCESS)
      << s.error();
  ASSERT_EQ(s.exec("insert into T (ID) values (SCOTT.ORDER_SEQ.nextval)"), OCI_SUCCESS) << s.error();
  ASSERT_EQ(s.exec("rollback"), OCI_SUCCESS);
  EXPECT_EQ(s.value("select order_seq.nextval from dual"), "130");
  ASSERT_EQ(s.exec("drop sequence ORDER_SEQ"), OCI_SUCCESS);
  EXPECT_EQ(s.value("select ORDER_SEQ.nextval from dual").substr(0, 10), "ORA-02289:");

  ASSERT_EQ(s.exec("create or replace view V as select ID, ID * 2 DOUBLED from T"), OCI_SUCCESS) << s.error();
  // The second definition has to take the place of the first: TRIPLED exists in this one alone.
  // The later result, 21, is 7 * 3, and it is a single value because the rollback removed the row
  // inserted before.
  ASSERT_EQ(s.exec("create or replace view V as select ID, ID * 3 TRIPLED from T"), OCI_SUCCESS) << s.error();
  ASSERT_EQ(s.exec("insert into T (ID) values (7)"), OCI_SUCCESS);
  EXPECT_EQ(s.value("select TRIPLED from V"), "21");
  EXPECT_EQ(s.value("select DATA_TYPE || '/' || DATA_LENGTH from USER_TAB_COLUMNS where TABLE_NAME = 'T' and "
                    "COLUMN_NAME = 'R'"),
            "RAW/8");
  EXPECT_EQ(s.exec("truncate table T"), OCI_SUCCESS) << s.error();
  EXPECT_EQ(s.value("select count(*) from T"), "0");
}

TEST_F(DialectTest, ColumnDefaultsTakeSysdateUserAndSequences) {
  ASSERT_EQ(s.exec("create sequence T_SEQ start with 10"), OCI_SUCCESS) << s.error();
  ASSERT_EQ(s.exec("create table T (ID number default T_SEQ.nextval, CREATED date default sysdate, "
                   "DAY date default (trunc(sysdate)), WHO varchar2(30) default user, "
                   "N number(5) default -1, S varchar2(5) default 'x')"),
            OCI_SUCCESS)
      << s.error();
  ASSERT_EQ(s.exec("insert into T (S) values ('y')"), OCI_SUCCESS) << s.error();
  ASSERT_EQ(s.exec("insert into T (S) values ('z')"), OCI_SUCCESS) << s.error();
  // 1 / 1440 is one minute as a fraction of a day, the leeway between the insert and this query.
  // The quotient must not be cut to 0 by integer division, or the condition could not hold.
  auto rows = s.query("select ID, case when sysdate - CREATED < 1 / 1440 then 1 else 0 end, "
                      "case when DAY = trunc(sysdate) then 1 else 0 end, WHO, N, S from T order by ID");
  // If the query fails, rows holds one row with the error text, so printing the first field names
  // the cause.
  ASSERT_EQ(rows.size(), 2u) << rows[0][0];
  EXPECT_EQ(rows[0], (std::vector<std::string>{"10", "1", "1", "SCOTT", "-1", "y"}));
  // The default draws a new number for each inserted row, not one number for the table: 10 for the
  // first, 11 for the second.
  EXPECT_EQ(rows[1][0], "11");
  // The dictionary shows the defaults as written, so that they can be evaluated again.
  std::map<std::string, std::string> defaults;
  for (auto& r : s.query("select COLUMN_NAME, DATA_DEFAULT from USER_TAB_COLUMNS where TABLE_NAME = 'T'"))
    defaults[r[0]] = r[1];
  // The sequence is recorded in upper case and with its owner, though the statement gave neither.
  // For DAY only the presence of SYSDATE is checked, which leaves open how the rest of the
  // expression is written.
  EXPECT_EQ(defaults["ID"], "SCOTT.T_SEQ.NEXTVAL");
  EXPECT_EQ(defaults["CREATED"], "SYSDATE");
  EXPECT_NE(defaults["DAY"].find("SYSDATE"), std::string::npos) << defaults["DAY"];
  EXPECT_EQ(defaults["WHO"], "USER");
  EXPECT_EQ(defaults["S"], "'x'");
}

TEST_F(DialectTest, SetOperatorsStatisticsAndOperatorSpellings) {
  ASSERT_EQ(s.exec("create table T (G varchar2(1), N number)"), OCI_SUCCESS);
  for (const char* v : {"('a', 1)", "('a', 2)", "('a', 3)", "('b', 5)", "('c', null)"})
    ASSERT_EQ(s.exec(std::string("insert into T values ") + v), OCI_SUCCESS);
  auto rows = s.query("select G, stddev(N), variance(N) from T group by G order by G");
  ASSERT_EQ(rows.size(), 3u);
  // For 1, 2 and 3 the squared distances from the mean add up to 2, and divided by n - 1 = 2 give
  // a variance of 1. One value alone gives 0, and a group of nothing but nulls gives null.
  EXPECT_EQ(rows[0], (std::vector<std::string>{"a", "1", "1"}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"b", "0", "0"}));
  EXPECT_EQ(rows[2], (std::vector<std::string>{"c", "<null>", "<null>"}));
  // The second query yields 'a' and 'c', so 'b' is left. MINUS also removes duplicates, as a set
  // operation does.
  EXPECT_EQ(s.value("select G from T minus select G from T where G <> 'b'"), "b");
  EXPECT_EQ(s.value("select count(*) from T where G ^= 'a'"), "2");
}

// The data holds an unmatched row on each side: OPS has no employee and KING has no department.
// Either must survive when the mark stands on the other table, and its partner's columns must come
// out null.
TEST_F(DialectTest, OuterJoinMarksBecomeLeftJoins) {
  ASSERT_EQ(s.exec("create table DEPT (DEPTNO number(2), DNAME varchar2(14))"), OCI_SUCCESS);
  ASSERT_EQ(s.exec("create table EMP (ENAME varchar2(10), SAL number(7,2), DEPTNO number(2))"), OCI_SUCCESS);
  for (const char* v : {"DEPT values (10, 'ACCOUNTING')", "DEPT values (20, 'RESEARCH')", "DEPT values (40, 'OPS')",
                        "EMP values ('CLARK', 2450, 10)", "EMP values ('SMITH', 800, 20)",
                        "EMP values ('KING', 5000, null)"})
    ASSERT_EQ(s.exec(std::string("insert into ") + v), OCI_SUCCESS) << v;
  // Flattens a result to "a,b; c,d" so that a case can state its rows in one string. An error
  // comes out as its message, since it arrives as a row.
  auto joined = [&](const std::string& sql) {
    std::string out;
    for (auto& row : s.query(sql)) {
      if (!out.empty()) out += "; ";
      for (size_t i = 0; i < row.size(); ++i) out += (i ? "," : "") + row[i];
    }
    return out;
  };
  // In the case with e.SAL(+) the limit of 1000 belongs to the join, so OPS keeps its row with a
  // null name. The condition on DNAME filters the joined rows instead, and drops RESEARCH because
  // 'RESEARCH' sorts after 'R'.
  struct Case {
    const char* sql;
    const char* want;
  } cases[] = {
      {"select d.DNAME, e.ENAME from DEPT d, EMP e where d.DEPTNO = e.DEPTNO(+) order by 1",
       "ACCOUNTING,CLARK; OPS,<null>; RESEARCH,SMITH"},
      {"select e.ENAME, d.DNAME from EMP e, DEPT d where e.DEPTNO = d.DEPTNO (+) order by 1",
       "CLARK,ACCOUNTING; KING,<null>; SMITH,RESEARCH"},
      // a condition on the outer-joined table moves into the join; the others stay
      {"select d.DNAME, e.ENAME from DEPT d, EMP e where d.DEPTNO = e.DEPTNO(+) and (e.SAL(+) > 1000) "
       "and d.DNAME between 'A' and 'R' order by 1",
       "ACCOUNTING,CLARK; OPS,<null>"},
      {"select DNAME, count(ENAME) from DEPT, EMP where DEPT.DEPTNO = EMP.DEPTNO(+) group by DNAME order by 1",
       "ACCOUNTING,1; OPS,0; RESEARCH,1"},
      {"select d.DNAME, x.N from DEPT d, (select DEPTNO, count(*) N from EMP group by DEPTNO) x "
       "where d.DEPTNO = x.DEPTNO(+) order by 1",
       "ACCOUNTING,1; OPS,<null>; RESEARCH,1"},
      // the marks of a sub-query belong to it
      {"select count(*) from (select e.ENAME from EMP e, DEPT d where e.DEPTNO = d.DEPTNO(+))", "3"},
      {"select d.DNAME from DEPT d where exists (select 1 from EMP e, DEPT x where e.DEPTNO = x.DEPTNO(+) "
       "and e.DEPTNO = d.DEPTNO) order by 1",
       "ACCOUNTING; RESEARCH"},
      {"select d.DNAME from DEPT d, EMP e where d.DEPTNO = e.DEPTNO(+) or 1 = 1", "ORA-01719"},
      {"select d.DNAME from DEPT d, EMP e where d.DEPTNO(+) = e.DEPTNO(+)", "ORA-01468"},
      // every row its own child: a loop, as the server says
      {"select ENAME from EMP start with SAL > 0 connect by prior ENAME = ENAME", "ORA-01436"},
  };
  for (const Case& c : cases) {
    std::string got = joined(c.sql);
    // Where an error is expected, only its nine-character code is compared. Other results keep
    // their full text, so an unexpected error shows whole in the failure.
    if (std::string(c.want).rfind("ORA-", 0) == 0) got = got.substr(0, 9);
    EXPECT_EQ(got, c.want) << c.sql;
  }
}

TEST_F(DialectTest, TableDdlRunsOrFailsClearly) {
  ASSERT_EQ(s.exec("create table T (N number(5), NAME varchar2(10))"), OCI_SUCCESS);
  ASSERT_EQ(s.exec("insert into T values (7, 'seven')"), OCI_SUCCESS);
  // The order of the cases matters: EXTRA is added before it is dropped, and the table P must
  // exist before its index. Code 3001 stands for statements that are refused openly instead of
  // being accepted without effect.
  struct Case {
    const char* sql;
    int code;  // 0: succeeds
  } cases[] = {
      {"alter table T add (NOTE varchar2(20) default 'n')", 0},
      {"alter table T add EXTRA number(3)", 0},
      {"alter table T drop column EXTRA", 0},
      {"create table C as select N, N / 2 HALF, sysdate D from T", 0},
      {"alter table T add (A number, B number)", 3001},
      {"alter table T modify (NAME varchar2(20))", 3001},
      {"alter table T add constraint T_PK primary key (N)", 3001},
      {"create table B (F bfile)", 3001},
      {"create table O (P MY_OBJECT_TYPE)", 902},
      {"create type MY_OBJECT_TYPE as object (X number)", 3001},
      {"create or replace procedure P as begin null; end;", 3001},
      {"create public synonym S for T", 0},
      {"create synonym R for T@REMOTE", 3001},
      // physical attributes mean nothing here
      {"create table P (A number(5), CACHE varchar2(5), constraint P_PK primary key (A) using index tablespace "
       "USERS enable) tablespace USERS pctfree 10 storage (initial 64K next 64K) nologging",
       0},
      {"create unique index P_CACHE on P (CACHE) tablespace USERS compute statistics", 0},
      {"create table Q (A number constraint Q_CK check (A > 0) disable)", 3001},
  };
  for (const Case& c : cases) {
    sword rc = s.exec(c.sql);
    if (c.code == 0) {
      EXPECT_EQ(rc, OCI_SUCCESS) << c.sql << ": " << s.error();
    } else {
      // The return code and the error number are checked apart, so a statement that succeeds
      // against expectation is reported as such and not just as a wrong number.
      EXPECT_EQ(rc, OCI_ERROR) << c.sql;
      EXPECT_EQ(s.code(), c.code) << c.sql << ": " << s.error();
    }
  }
  // The row was inserted before NOTE existed, so the 'n' shows that adding a column with a default
  // fills the rows already there.
  EXPECT_EQ(s.query("select N, NAME, NOTE from T")[0], (std::vector<std::string>{"7", "seven", "n"}));
  ASSERT_EQ(s.exec("insert into P values (1, 'a')"), OCI_SUCCESS) << s.error();
  // The keys 1 and 2 differ, so ORA-00001 can only come from the unique index on CACHE. The index
  // is therefore enforced, although its physical attributes are ignored.
  EXPECT_EQ(s.exec("insert into P values (2, 'a')"), OCI_ERROR);
  EXPECT_EQ(s.code(), 1);
  // The query of CREATE TABLE ... AS is Oracle's, rewritten like any other.
  EXPECT_EQ(s.query("select HALF, case when D = trunc(D) or D < sysdate + 1 then 1 else 0 end from C")[0],
            (std::vector<std::string>{"3.5", "1"}));
  // The refused CREATE TABLE must not have left a table B behind without its BFILE column.
  EXPECT_EQ(s.query("select * from B")[0][0].substr(0, 9), "ORA-00942");
}

// "#" and "$" stand in bare names as the server takes them, in every kind of statement.
TEST_F(DialectTest, BareNamesTakeHashAndDollar) {
  // Each statement needs the objects of those before it. The column lower# is quoted, so it keeps
  // its small letters and has to be quoted wherever it is used, while the bare names match in
  // either case.
  for (const char* sql : {"create table EMP#X (EMP#NO number, PAY$ number, \"lower#\" varchar2(5))",
                          "insert into emp#x (emp#no, pay$, \"lower#\") values (1, 10, 'a')",
                          "update EMP#X set PAY$ = PAY$ * 2 where EMP#NO = 1",
                          "create index EMP#X_I# on EMP#X (EMP#NO)", "create view V#1 as select E.EMP#NO from EMP#X E"})
    ASSERT_EQ(s.exec(sql), OCI_SUCCESS) << sql << ": " << s.error();
  // Table and view hold one row each, so the join without a condition gives one row. PAY$ is 20
  // because the update doubled the inserted 10.
  EXPECT_EQ(s.query("select X.PAY$, X.\"lower#\", V#1.EMP#NO from SCOTT.EMP#X X, V#1")[0],
            (std::vector<std::string>{"20", "a", "1"}));
  EXPECT_EQ(s.value("select count(*) from ALL_TAB_COLUMNS where TABLE_NAME = 'EMP#X' and COLUMN_NAME in "
                    "('EMP#NO', 'PAY$', 'lower#')"),
            "3");
  EXPECT_EQ(s.value("select NOPE#1 from EMP#X").substr(0, 10), "ORA-00904:");
  ASSERT_EQ(s.exec("delete from EMP#X where EMP#NO = 1"), OCI_SUCCESS) << s.error();
  EXPECT_EQ(s.value("select count(*) from EMP#X"), "0");
}

TEST_F(DialectTest, QueryByExampleRewritesRunWithTypedBinds) {
  ASSERT_EQ(s.exec("create table EMP (ENAME varchar2(10), SAL number(7,2), HIRED date)"), OCI_SUCCESS);
  for (const char* v : {"('Smith', 800, '17-DEC-1980')", "('SMITHERS', 950.5, '18-DEC-1980')",
                        "('Allen', 1600, '20-FEB-1981')"})
    ASSERT_EQ(s.exec(std::string("insert into EMP values ") + v), OCI_SUCCESS) << v;
  // The dataset's SQL after an example: the old condition in parentheses, the new ones
  // with binds named after the fields, and the marker line.
  OCIStmt* st = s.prepare(
      "select ENAME from EMP\nwhere (SAL > 0)\nand\n((ENAME like 'sm%' or ENAME like 'Sm%' or ENAME like 'sM%' or "
      "ENAME like 'SM%') and upper(ENAME) = upper('smith') and HIRED >= :ZOR__QBE2 and HIRED < :ZOR__QBE2 + 1 "
      "and SAL = :ZOR__QBE1)\norder by ENAME\n/* Modified for QBE */");
  // In the DATE layout 119 and 180 are 100 plus 19 and 100 plus 80, and the hour, minute and
  // second are stored plus 1, so three ones mean 00:00:00.
  ub1 day[7] = {119, 180, 12, 17, 1, 1, 1};  // 17 December 1980, midnight
  double sal = 800;
  OCIBind* b = nullptr;
  // A name length of -1 tells OCI that the name ends with a zero byte. The statement uses this
  // placeholder twice, and one bind by name serves both places.
  OCIBindByName(st, &b, s.err, reinterpret_cast<const OraText*>(":ZOR__QBE2"), -1, day, 7, SQLT_DAT, nullptr,
                nullptr, nullptr, 0, nullptr, 0);
  // The name is given in lower case on purpose: placeholders are matched without regard to case.
  OCIBindByName(st, &b, s.err, reinterpret_cast<const OraText*>(":zor__qbe1"), -1, &sal, 8, SQLT_FLT, nullptr,
                nullptr, nullptr, 0, nullptr, 0);
  ASSERT_EQ(OCIStmtExecute(s.svc, st, s.err, 0, 0, nullptr, nullptr, 0), OCI_SUCCESS) << s.error();
  char name[11];
  OCIDefine* d = nullptr;
  OCIDefineByPos(st, &d, s.err, 1, name, sizeof name, SQLT_STR, nullptr, nullptr, nullptr, 0);
  // Of the three rows only 'Smith' passes all the conditions. 'SMITHERS' matches the LIKE patterns
  // but fails the comparison with upper('smith'), and its date lies on the excluded upper end of
  // the range, 17 December plus 1.
  ASSERT_EQ(OCIStmtFetch(st, s.err, 1, OCI_FETCH_NEXT, 0), OCI_SUCCESS) << s.error();
  EXPECT_STREQ(name, "Smith");
  EXPECT_EQ(OCIStmtFetch(st, s.err, 1, OCI_FETCH_NEXT, 0), OCI_NO_DATA);
  // A start one second after midnight leaves the row out.
  day[6] = 2;
  // Runs the same handle again without a new bind, so the changed buffer must be read again at
  // execute. The byte 2 means second 1, and the row's midnight is earlier than that.
  ASSERT_EQ(OCIStmtExecute(s.svc, st, s.err, 0, 0, nullptr, nullptr, 0), OCI_SUCCESS) << s.error();
  EXPECT_EQ(OCIStmtFetch(st, s.err, 1, OCI_FETCH_NEXT, 0), OCI_NO_DATA);
  OCIHandleFree(st, OCI_HTYPE_STMT);
}

// A CHAR(n) keeps its values blank-padded to n; a string bind compares as it is, so only
// the padded text finds the row.
TEST_F(DialectTest, FixedCharValuesArePaddedAndBindsCompareUnpadded) {
  ASSERT_EQ(s.exec("create table P (CODE char(5), NAME varchar2(20))"), OCI_SUCCESS) << s.error();
  ASSERT_EQ(s.exec("insert into P values ('AB', 'ab')"), OCI_SUCCESS) << s.error();
  // An update must pad as an insert does: three characters plus two blanks fill the five of CODE,
  // which the '|' on the next line makes visible.
  ASSERT_EQ(s.exec("update P set CODE = 'ABC' where NAME = 'ab'"), OCI_SUCCESS) << s.error();
  EXPECT_EQ(s.value("select CODE || '|' from P"), "ABC  |");
  // A literal compares blank-padded, as a server compares CHAR values.
  EXPECT_EQ(s.value("select count(*) from P where CODE = 'ABC'"), "1");
  EXPECT_EQ(s.value("select count(*) from P where 'ABC' = CODE"), "1");
  EXPECT_EQ(s.value("select count(*) from P where CODE in ('X', 'ABC')"), "1");
  EXPECT_EQ(s.value("select count(*) from P where CODE <> 'ABC'"), "0");
  // The same text that matched as a literal finds nothing as a bind. Three characters are compared
  // with five, and only the bind that brings its own two blanks is equal.
  for (auto [bound, found] : {std::pair<const char*, const char*>{"ABC", "0"}, {"ABC  ", "1"}}) {
    OCIStmt* st = s.prepare("select count(*) from P where CODE = :c");
    OCIBind* b = nullptr;
    OCIBindByName(st, &b, s.err, reinterpret_cast<const OraText*>(":c"), 2, const_cast<char*>(bound),
                  sb4(std::strlen(bound) + 1), SQLT_STR, nullptr, nullptr, nullptr, 0, nullptr, 0);
    char out[8] = {};
    OCIDefine* d = nullptr;
    OCIDefineByPos(st, &d, s.err, 1, out, sizeof out, SQLT_STR, nullptr, nullptr, nullptr, 0);
    // With an iteration count of 1 the execute also fetches the first row, so the define must come
    // before it and no OCIStmtFetch follows.
    ASSERT_EQ(OCIStmtExecute(s.svc, st, s.err, 1, 0, nullptr, nullptr, 0), OCI_SUCCESS) << s.error();
    EXPECT_STREQ(out, found) << bound;
    OCIHandleFree(st, OCI_HTYPE_STMT);
  }
  // The texts of the constraint errors hold the place of the constraint's name.
  char msg[200];
  oerhms(nullptr, 1, reinterpret_cast<OraText*>(msg), sizeof msg);
  EXPECT_STREQ(msg, "ORA-00001: unique constraint (.) violated");
  oerhms(nullptr, 2290, reinterpret_cast<OraText*>(msg), sizeof msg);
  EXPECT_STREQ(msg, "ORA-02290: check constraint (.) violated");
  oerhms(nullptr, 2291, reinterpret_cast<OraText*>(msg), sizeof msg);
  EXPECT_STREQ(msg, "ORA-02291: integrity constraint (.) violated - parent key not found");
  oerhms(nullptr, 2292, reinterpret_cast<OraText*>(msg), sizeof msg);
  EXPECT_STREQ(msg, "ORA-02292: integrity constraint (.) violated - child record found");
}

TEST_F(DialectTest, ValuesTakeTheScaleOfTheirColumnsOrDoNotFit) {
  ASSERT_EQ(s.exec("create table T (A number(7,2), B number(3), I integer, S varchar2(3), C char(2), R raw(2))"),
            OCI_SUCCESS);
  // Halves round away from zero: 2.5 becomes 3 and 1.5 becomes 2. 1.005 must become 1.01 although
  // the nearest double lies slightly below 1.005, so rounding the binary value alone would give
  // 1.00.
  ASSERT_EQ(s.exec("insert into T (A, B, I, S, C) values (1.005, 2.5, 1.5, 'abc', 'x')"), OCI_SUCCESS) << s.error();
  EXPECT_EQ(s.query("select A, B, I, S, C from T")[0], (std::vector<std::string>{"1.01", "3", "2", "abc", "x "}));
  ASSERT_EQ(s.exec("update T set A = A * 1.111"), OCI_SUCCESS);
  // 1.01 * 1.111 is 1.12211, and the scale of 2 is applied again on update. This also shows that
  // the stored value was the rounded 1.01.
  EXPECT_EQ(s.value("select A from T"), "1.12");
  // Numbers are rounded to the scale first and then measured against the precision. number(7,2)
  // leaves five digits before the point, so -99999.99 just fits. Text and RAW are not cut to size
  // but refused, and the number 12345 counts as five characters of text.
  struct Case {
    const char* sql;
    int code;
  } cases[] = {
      {"update T set A = 99999.995", 1438},  // rounds to 100000.00: one digit too many
      {"update T set A = -99999.99", 0},
      {"update T set B = 1000", 1438},
      {"update T set S = 'abcd'", 12899},
      {"update T set C = 'xyz'", 12899},
      {"update T set R = hextoraw('0102')", 0},
      {"update T set R = hextoraw('010203')", 12899},
      {"update T set R = hextoraw('0x')", 1465},
      {"insert into T (S) values (12345)", 12899},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s.exec(c.sql), c.code ? OCI_ERROR : OCI_SUCCESS) << c.sql << ": " << s.error();
    if (c.code) {
      EXPECT_EQ(s.code(), c.code) << c.sql;
    }
  }
  // The statement is known to fail, so its result is not checked again. It is run to put its own
  // message, with owner, table, column and both lengths, in place of whatever the loop left last.
  s.exec("update T set S = 'abcd'");
  EXPECT_EQ(s.error(), "ORA-12899: value too large for column \"SCOTT\".\"T\".\"S\" (actual: 4, maximum: 3)");
}

TEST_F(DialectTest, NullsSortLastAscendingAndFirstDescending) {
  ASSERT_EQ(s.exec("create table T (ID number, V number)"), OCI_SUCCESS);
  for (const char* v : {"(1, 20)", "(2, null)", "(3, 10)"})
    ASSERT_EQ(s.exec(std::string("insert into T values ") + v), OCI_SUCCESS);
  // By V the rows go 3 (10), 1 (20), 2 (null). A null counts as the largest value, so DESC puts it
  // first unless NULLS LAST says otherwise. "2 desc" means the second select item, V, not the
  // column ID.
  struct Case {
    const char* orderBy;
    const char* ids;
  } cases[] = {
      {"V", "3,1,2"},          {"V desc", "2,1,3"},       {"V asc, ID", "3,1,2"},
      {"2 desc", "2,1,3"},     {"V nulls first", "2,3,1"}, {"V desc nulls last", "1,3,2"},
  };
  for (const Case& c : cases) {
    std::string ids;
    for (auto& row : s.query(std::string("select ID, V from T order by ") + c.orderBy))
      ids += (ids.empty() ? "" : ",") + row[0];
    EXPECT_EQ(ids, c.ids) << c.orderBy;
  }
  // The inner query sorts before the outer one numbers its rows, so this picks the first row of
  // the sorted result, the one with the null.
  EXPECT_EQ(s.value("select ID from (select ID from T order by V desc) where rownum = 1"), "2");
}

TEST_F(DialectTest, RownumLimitsAndNumbersRows) {
  ASSERT_EQ(s.exec("create table T (N number)"), OCI_SUCCESS);
  for (int i = 1; i <= 5; ++i) ASSERT_EQ(s.exec("insert into T values (" + std::to_string(i) + ")"), OCI_SUCCESS);
  EXPECT_EQ(s.query("select N from T where ROWNUM <= 3").size(), 3u);
  EXPECT_EQ(s.query("select N from T where N > 1 and rownum < 3").size(), 2u);
  EXPECT_EQ(s.value("select N from T where rownum = 1 order by N"), "1");
  auto rows = s.query("select ROWNUM, N from T order by N");
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[4][0], "5");
  // How many rows each condition lets through, as the server numbers them while filtering.
  struct Case {
    // A number is used up only when the row passes. With rownum > 1 the first row would be 1 and
    // fails, the next would be 1 again, and so none passes. With rownum <> 3 two rows pass, and
    // then each further row would be 3.
    const char* where;
    const char* count;
  } cases[] = {
      {"rownum = 1", "1"},       {"rownum = 2", "0"},      {"rownum > 1", "0"},  {"rownum >= 1", "5"},
      {"rownum <> 3", "2"},      {"rownum < 2.5", "2"},    {"2 >= rownum", "2"}, {"rownum <= 4 and rownum < 3", "2"},
      {"rownum <= 0", "0"},      {"N > 2 and rownum <= 2", "2"},
      {"rownum <= 2 or N = 5", "ORA-03001"},
  };
  for (const Case& c : cases) {
    auto got = s.query(std::string("select N from T where ") + c.where);
    // The test for an empty result must come first, as got[0] needs a row. An error text is cut to
    // its code; otherwise the number of rows is compared.
    std::string n = !got.empty() && got[0][0].rfind("ORA-", 0) == 0 ? got[0][0].substr(0, 9) : std::to_string(got.size());
    EXPECT_EQ(n, c.count) << c.where;
  }
}

}  // namespace
