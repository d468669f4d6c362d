// Everyday reporting SQL over a small EMP/DEPT schema answers as the server
// answers it: the same rows, and the same error code and text where the server
// refuses the statement. The cases run as one script through liteoci-sql, the
// tool report authors try their SQL with, so the tool prints what is asserted.
#include "ServerAnswers.h"

namespace {

using answers::Case;
using answers::ExpectAnswers;

// Rows run from top to bottom in one script, so a row may need what an earlier one left behind:
// LOG1 and HIRES are created, filled and read here, and a new row that touches them must follow
// its setup. The expected text of a query is a heading line and then the rows, with tabs between
// fields and a newline after each line; a refused statement has just its error text. In "group by
// 1" the 1 is a constant and no column position, so count(*) puts the nine EMP rows in one group,
// while DEPTNO beside it is refused with ORA-00979.
const Case Cases[] = {
    // Errors the server raises where SQLite would answer.
    {"insert into DEPT values (40, 'OPERATIONS', 'BOSTON', 'X')", "ORA-00913: too many values\n"},
    {"insert into DEPT values (40, 'OPERATIONS')", "ORA-00947: not enough values\n"},
    {"insert into DEPT (DEPTNO, DNAME) select DEPTNO, DNAME, LOC from DEPT", "ORA-00913: too many values\n"},
    {"insert into DEPT (DEPTNO, DNAME, LOC) select DEPTNO, DNAME from DEPT", "ORA-00947: not enough values\n"},
    {"select ENAME from EMP order by 2",
     "ORA-01785: ORDER BY item must be the number of a SELECT-list expression\n"},
    {"select sum(ENAME) from EMP", "ORA-01722: invalid number\n"},
    {"select ENAME + 1 from EMP where EMPNO = 7839", "ORA-01722: invalid number\n"},
    {"select E.NOSUCH from EMP E", "ORA-00904: \"E\".\"NOSUCH\": invalid identifier\n"},
    {"select DEPTNO, count(*) from EMP", "ORA-00937: not a single-group group function\n"},
    {"select DEPTNO, JOB, count(*) from EMP group by DEPTNO", "ORA-00979: not a GROUP BY expression\n"},
    {"select DEPTNO, count(*) from EMP group by 1", "ORA-00979: not a GROUP BY expression\n"},
    {"select EMP.*, count(*) from EMP", "ORA-00937: not a single-group group function\n"},
    {"select 1 = 1 from DUAL", "ORA-00923: FROM keyword not found where expected\n"},
    {"select ENAME from EMP where SAL > 1000 and ENAME like 'S%' or JOB in ('CLERK') and 1 = 1 order by 1",
     "ENAME\nSCOTT\nSMITH\n"},
    {"select (select ENAME from EMP) from DUAL", "ORA-01427: single-row subquery returns more than one row\n"},
    {"select DNAME from DEPT where DEPTNO = (select DEPTNO from EMP)",
     "ORA-01427: single-row subquery returns more than one row\n"},
    {"select nvl((select distinct DEPTNO from EMP where JOB = 'MANAGER'), 0) D from DUAL",
     "ORA-01427: single-row subquery returns more than one row\n"},
    // Grouping and sub-queries the server answers.
    {"select count(*) C from EMP group by 1", "C\n9\n"},
    {"select DEPTNO D, count(*) N, sum(SAL) S from EMP group by DEPTNO order by 1",
     "D\tN\tS\n10\t2\t7450\n20\t4\t9775\n30\t3\t5700\n"},
    {"select D.DNAME, count(*), max(E.SAL) + 1 M from EMP E, DEPT D where E.DEPTNO = D.DEPTNO group by DNAME "
     "order by D.DNAME",
     "DNAME\tCOUNT(*)\tM\nACCOUNTING\t2\t5001\nRESEARCH\t4\t3001\nSALES\t3\t2851\n"},
    {"select JOB, case when count(*) > 2 then 'MANY' else 'FEW' end HOW from EMP group by JOB order by JOB",
     "JOB\tHOW\nANALYST\tFEW\nCLERK\tFEW\nMANAGER\tMANY\nPRESIDENT\tFEW\nSALESMAN\tFEW\n"},
    {"select DNAME from DEPT where DEPTNO = (select DEPTNO from EMP where ENAME = 'KING')", "DNAME\nACCOUNTING\n"},
    {"select ENAME, (select DNAME from DEPT D where D.DEPTNO = E.DEPTNO) DNAME from EMP E where EMPNO = 7788",
     "ENAME\tDNAME\nSCOTT\tRESEARCH\n"},
    {"select (select max(SAL) from EMP) M from DUAL", "M\n5000\n"},
    {"select count(*) from DEPT where DEPTNO = (select DEPTNO from EMP where EMPNO = 1)", "COUNT(*)\n0\n"},
    {"select DNAME from DEPT where DEPTNO in (select DEPTNO from EMP where JOB = 'ANALYST')", "DNAME\nRESEARCH\n"},
    {"select sum(0.1) S from EMP A, EMP B, EMP C", "S\n72.9\n"},
    // ROWID in expressions is its 18-character text.
    {"select length(ROWID) L, length(rowidtochar(ROWID)) T from DEPT where DEPTNO = 10", "L\tT\n18\t18\n"},
    {"select count(*) from DEPT where ROWID = chartorowid((select rowidtochar(ROWID) from DEPT where DEPTNO = 20))",
     "COUNT(*)\n1\n"},
    {"select DNAME from DEPT where ROWID <> (select ROWID from DEPT where DEPTNO = 20) order by ROWID desc",
     "DNAME\nSALES\nACCOUNTING\n"},
    {"select chartorowid('NOSUCHROWID') from DUAL", "ORA-01410: invalid ROWID\n"},
    // ROWNUM numbers the rows as they are fetched, before ORDER BY sorts them.
    {"select ENAME from EMP where ROWNUM <= 3 order by ENAME", "ENAME\nBLAKE\nJONES\nKING\n"},
    {"select E.ENAME from EMP E where ROWNUM < 4 order by E.SAL desc", "ENAME\nKING\nJONES\nBLAKE\n"},
    {"select * from (select ENAME, SAL from EMP order by SAL) where ROWNUM <= 3",
     "ENAME\tSAL\nSMITH\t800\nWARD\t1250\nALLEN\t1600\n"},
    // Hierarchical queries.
    {"select ENAME, LEVEL from EMP start with MGR is null connect by prior EMPNO = MGR order siblings by ENAME",
     "ENAME\tLEVEL\nKING\t1\nBLAKE\t2\nALLEN\t3\nWARD\t3\nCLARK\t2\nJONES\t2\nFORD\t3\nSMITH\t4\nSCOTT\t3\n"},
    {"select lpad(' ', 2 * (LEVEL - 1)) || E.ENAME N, sys_connect_by_path(E.ENAME, '/') P from EMP E "
     "where E.JOB <> 'ANALYST' start with E.ENAME = 'JONES' connect by prior E.EMPNO = E.MGR "
     "order siblings by E.ENAME desc",
     "N\tP\nJONES\t/JONES\n    SMITH\t/JONES/FORD/SMITH\n"},
    {"select sys_connect_by_path(ENAME, '>') from EMP where LEVEL = 2 start with MGR is null "
     "connect by MGR = prior EMPNO order siblings by ENAME",
     "SYS_CONNECT_BY_PATH(ENAME,'>')\n>KING>BLAKE\n>KING>CLARK\n>KING>JONES\n"},
    {"select LEVEL, count(*) from EMP start with MGR is null connect by prior EMPNO = MGR group by LEVEL order by LEVEL",
     "LEVEL\tCOUNT(*)\n1\t1\n2\t3\n3\t4\n4\t1\n"},
    {"select ENAME from EMP start with EMPNO = 7839 connect by prior EMPNO = MGR and LEVEL <= 2 order siblings by "
     "EMPNO desc",
     "ENAME\nKING\nCLARK\nBLAKE\nJONES\n"},
    {"select LEVEL N from DUAL connect by LEVEL <= 3", "N\n1\n2\n3\n"},
    {"select ENAME from EMP start with MGR is null connect by prior EMPNO = EMPNO",
     "ORA-01436: CONNECT BY loop in user data\n"},
    {"select E.ENAME, D.DNAME from EMP E, DEPT D start with E.MGR is null connect by prior E.EMPNO = E.MGR",
     "ORA-03001: unimplemented feature: hierarchical queries (CONNECT BY)\n"},
    // Dates under the session's DD-MON-RR.
    {"select count(*) from EMP where HIREDATE > '2024-03-05'", "ORA-01861: literal does not match format string\n"},
    {"select count(*) from EMP where HIREDATE > '31-FEB-81'", "ORA-01839: date not valid for month specified\n"},
    {"select count(*) from EMP where HIREDATE > '32-JAN-81'",
     "ORA-01847: day of month must be between 1 and last day of month\n"},
    {"select count(*) from EMP where HIREDATE >= '01-JAN-81'", "COUNT(*)\n8\n"},
    {"select to_date('2024-03-05') from DUAL", "ORA-01861: literal does not match format string\n"},
    {"select extract(year from HIREDATE) Y, extract(month from HIREDATE) M, extract(day from HIREDATE) D from EMP "
     "where EMPNO = 7839",
     "Y\tM\tD\n1981\t11\t17\n"},
    {"select extract(hour from HIREDATE) from EMP where EMPNO = 7839",
     "ORA-30076: invalid extract field for extract source\n"},
    // PL/SQL: cursor FOR loops, bare loops with EXIT WHEN, the failing statement's line.
    {"create table LOG1 (N varchar2(20), K number)", ""},
    {"begin\n  for R in (select ENAME, SAL from EMP where DEPTNO = 10 order by ENAME) loop\n"
     "    insert into LOG1 values (R.ENAME, R.SAL);\n  end loop;\nend;",
     ""},
    {"select N, K from LOG1 order by N", "N\tK\nCLARK\t2450\nKING\t5000\n"},
    {"begin\n  for R in (select ENAME from EMP order by EMPNO) loop\n    exit when R.ENAME = 'JONES';\n"
     "    insert into LOG1 values (R.ENAME, 0);\n  end loop;\nend;",
     ""},
    {"select N from LOG1 where K = 0 order by N", "N\nALLEN\nSMITH\nWARD\n"},
    {"declare\n  I number := 0;\nbegin\n  loop\n    I := I + 1;\n    exit when I >= 3;\n  end loop;\n"
     "  insert into LOG1 values ('LOOP', I);\nend;",
     ""},
    {"select K from LOG1 where N = 'LOOP'", "K\n3\n"},
    {"begin\n  insert into LOG1 values ('X', 1);\n  insert into LOG1 values ('Y', 'not a number');\nend;",
     "ORA-01722: invalid number\nORA-06512: at line 3\n"},
    // INSERT ... SELECT converts dates and checks sizes as INSERT ... VALUES does; text into a
    // NUMBER column must be a number.
    {"create table HIRES (ENAME varchar2(5), HIRED date, N number)", ""},
    {"insert into HIRES select ENAME, '17-NOV-81', SAL from EMP where EMPNO = 7839", ""},
    {"select ENAME, to_char(HIRED, 'YYYY-MM-DD') H, N from HIRES", "ENAME\tH\tN\nKING\t1981-11-17\t5000\n"},
    {"insert into HIRES (ENAME) select DNAME from DEPT where DEPTNO = 10",
     "ORA-12899: value too large for column \"SCOTT\".\"HIRES\".\"ENAME\" (actual: 10, maximum: 5)\n"},
    {"insert into HIRES (ENAME, N) values ('Y', 'abc')", "ORA-01722: invalid number\n"},
    {"insert into HIRES (ENAME, N) select 'Y', '12.5' from DUAL", ""},
    {"select N + 1 M from HIRES where ENAME = 'Y'", "M\n13.5\n"},
    // Numbers.
    {"select to_char(0.5) A, to_char(-0.5) B, to_char(12.25) C, to_char(0.00001) D, to_char(7) E from DUAL",
     "A\tB\tC\tD\tE\n.5\t-.5\t12.25\t.00001\t7\n"},
};

// Some answers depend on exact arithmetic or evaluation order. Summing 0.1 over EMP joined to
// itself twice adds 9 * 9 * 9 = 729 rows and must print 72.9 with no binary rounding left over.
// ROWNUM < 4 takes KING, JONES and BLAKE before the sort; sorting by salary first would bring in
// SCOTT and FORD. WHERE drops rows after the tree is built, so SMITH keeps the path
// /JONES/FORD/SMITH although FORD is filtered out, and LEVEL 3 indents him by 2 * (3 - 1) = 4
// blanks. K = 0 separates the rows of the second loop from those LOG1 already holds.
TEST(ServerAnswers, ReportingStatementsAnswerAsTheServer) { ExpectAnswers(Cases, std::size(Cases)); }

// Subtotals, lists, merges, weekdays and the texts of fetched numbers.
const Case MoreCases[] = {
    // HAVING before GROUP BY, as the server takes it
    {"select DEPTNO, count(*) from EMP having count(*) > 2 group by DEPTNO order by DEPTNO",
     "DEPTNO\tCOUNT(*)\n20\t4\n30\t3\n"},
    {"select LEVEL, count(*) from EMP start with MGR is null connect by prior EMPNO = MGR having count(*) > 1 "
     "group by LEVEL order by LEVEL",
     "LEVEL\tCOUNT(*)\n2\t3\n3\t4\n"},
    {"select DEPTNO, sum(SAL) from EMP group by rollup(DEPTNO) order by DEPTNO",
     "DEPTNO\tSUM(SAL)\n10\t7450\n20\t9775\n30\t5700\n\t22925\n"},
    {"select DEPTNO, JOB, sum(SAL) S, grouping(DEPTNO) GD, grouping(JOB) GJ from EMP where DEPTNO in (10, 30) "
     "group by rollup(DEPTNO, JOB) order by DEPTNO, JOB",
     "DEPTNO\tJOB\tS\tGD\tGJ\n10\tMANAGER\t2450\t0\t0\n10\tPRESIDENT\t5000\t0\t0\n10\t\t7450\t0\t1\n"
     "30\tMANAGER\t2850\t0\t0\n30\tSALESMAN\t2850\t0\t0\n30\t\t5700\t0\t1\n\t\t13150\t1\t1\n"},
    {"select DEPTNO, JOB, count(*) N from EMP where DEPTNO = 20 group by cube(DEPTNO, JOB) "
     "order by grouping(DEPTNO), grouping(JOB), DEPTNO, JOB",
     "DEPTNO\tJOB\tN\n20\tANALYST\t2\n20\tCLERK\t1\n20\tMANAGER\t1\n20\t\t4\n\tANALYST\t2\n\tCLERK\t1\n"
     "\tMANAGER\t1\n\t\t4\n"},
    {"select JOB, sum(SAL) S, grouping(JOB) G from EMP group by grouping sets ((JOB), ()) order by G, JOB",
     "JOB\tS\tG\nANALYST\t6000\t0\nCLERK\t800\t0\nMANAGER\t8275\t0\nPRESIDENT\t5000\t0\nSALESMAN\t2850\t0\n"
     "\t22925\t1\n"},
    {"select DEPTNO, JOB, count(*) from EMP where DEPTNO = 10 group by DEPTNO, rollup(JOB) order by 1, 2",
     "DEPTNO\tJOB\tCOUNT(*)\n10\tMANAGER\t1\n10\tPRESIDENT\t1\n10\t\t2\n"},
    {"select DEPTNO, sum(SAL) from EMP group by rollup(DEPTNO) having sum(SAL) > 7000 order by 1",
     "DEPTNO\tSUM(SAL)\n10\t7450\n20\t9775\n\t22925\n"},
    {"select DEPTNO, grouping(DEPTNO) G from EMP group by DEPTNO order by 1", "DEPTNO\tG\n10\t0\n20\t0\n30\t0\n"},
    // LISTAGG as an aggregate, per group, as an analytic function, and past 4000 bytes.
    {"select listagg(ENAME, ',') within group (order by ENAME) N from EMP where DEPTNO = 10", "N\nCLARK,KING\n"},
    {"select DEPTNO, listagg(ENAME, '; ') within group (order by SAL desc, ENAME) L from EMP group by DEPTNO "
     "order by DEPTNO",
     "DEPTNO\tL\n10\tKING; CLARK\n20\tFORD; SCOTT; JONES; SMITH\n30\tBLAKE; ALLEN; WARD\n"},
    {"select ENAME, listagg(ENAME, ',') within group (order by ENAME) over (partition by DEPTNO) L from EMP "
     "where DEPTNO = 30 order by ENAME",
     "ENAME\tL\nALLEN\tALLEN,BLAKE,WARD\nBLAKE\tALLEN,BLAKE,WARD\nWARD\tALLEN,BLAKE,WARD\n"},
    {"select listagg(COMM) within group (order by COMM desc) from EMP",
     "LISTAGG(COMM)WITHINGROUP(ORDER\n500300\n"},
    {"select listagg(rpad(ENAME, 500, '.'), ',') within group (order by ENAME) from EMP",
     "ORA-01489: result of string concatenation is too long\n"},
    // MERGE: insert only, both branches with their conditions, update with DELETE WHERE, and a
    // target row matched twice, which changes nothing.
    {"create table BONUS (EMPNO number(4) primary key, ENAME varchar2(10), AMOUNT number(7,2))", ""},
    {"merge into BONUS B using (select EMPNO, ENAME, SAL from EMP where DEPTNO = 10) E on (B.EMPNO = E.EMPNO) "
     "when not matched then insert (B.EMPNO, ENAME, AMOUNT) values (E.EMPNO, E.ENAME, E.SAL * 0.1)",
     ""},
    {"select EMPNO, ENAME, AMOUNT from BONUS order by EMPNO", "EMPNO\tENAME\tAMOUNT\n7782\tCLARK\t245\n7839\tKING\t500\n"},
    {"merge into BONUS B using EMP E on (B.EMPNO = E.EMPNO) "
     "when matched then update set B.AMOUNT = B.AMOUNT + 100 where E.DEPTNO = 10 "
     "when not matched then insert values (E.EMPNO, E.ENAME, E.SAL * 0.05) where E.DEPTNO = 20",
     ""},
    {"select EMPNO, ENAME, AMOUNT from BONUS order by EMPNO",
     "EMPNO\tENAME\tAMOUNT\n7369\tSMITH\t40\n7566\tJONES\t148.75\n7782\tCLARK\t345\n7788\tSCOTT\t150\n"
     "7839\tKING\t600\n7902\tFORD\t150\n"},
    {"merge into BONUS B using (select EMPNO, SAL from EMP) E on (B.EMPNO = E.EMPNO) "
     "when matched then update set AMOUNT = E.SAL / 10 delete where AMOUNT < 100",
     ""},
    {"select EMPNO, AMOUNT from BONUS order by EMPNO",
     "EMPNO\tAMOUNT\n7566\t297.5\n7782\t245\n7788\t300\n7839\t500\n7902\t300\n"},
    {"merge into BONUS B using (select 7839 EMPNO from DUAL union all select 7839 from DUAL) E "
     "on (B.EMPNO = E.EMPNO) when matched then update set AMOUNT = 0",
     "ORA-30926: unable to get a stable set of rows in the source tables\n"},
    {"merge into BONUS B using EMP E on (B.EMPNO = E.EMPNO) when matched then update set EMPNO = 1",
     "ORA-38104: Columns referenced in the ON Clause cannot be updated: \"B\".\"EMPNO\"\n"},
    {"select sum(AMOUNT) from BONUS", "SUM(AMOUNT)\n1642.5\n"},
    // NEXT_DAY: English day names and their abbreviations in any case, the time of day kept.
    {"select next_day(date '2023-05-17', 'MONDAY') D, "
     "to_char(next_day(to_date('2023-05-17 13:45', 'YYYY-MM-DD HH24:MI'), 'wed'), 'YYYY-MM-DD HH24:MI') W, "
     "next_day(date '2023-05-21', 'Sun') S from DUAL",
     "D\tW\tS\n22-MAY-23\t2023-05-24 13:45\t28-MAY-23\n"},
    {"select next_day(sysdate, 'FUNDAY') from DUAL", "ORA-01846: not a valid day of the week\n"},
    // Numbers fetched as text read as TO_CHAR writes them.
    {"select 0.5 A, -0.5 B, 100 C, 1.25 D, -0.4839 E, 1e-7 F, 12345678901234.5 G from DUAL",
     "A\tB\tC\tD\tE\tF\tG\n.5\t-.5\t100\t1.25\t-.4839\t.0000001\t12345678901234.5\n"},
    {"select to_char(0.5) A, to_char(-0.5) B, to_char(100) C, to_char(1.25) D, to_char(-0.4839) E, to_char(1e-7) F, "
     "to_char(12345678901234.5) G from DUAL",
     "A\tB\tC\tD\tE\tF\tG\n.5\t-.5\t100\t1.25\t-.4839\t.0000001\t12345678901234.5\n"},
    {"select SAL / 1000 K from EMP where ENAME = 'SMITH'", "K\n.8\n"},
    // Text that reads like a date stays text when concatenated or cut.
    {"select 'On ' || to_char(HIREDATE, 'YYYY-MM-DD') || ': ' || substr('2024-01-01', 1, 4) T from EMP "
     "where EMPNO = 7839",
     "T\nOn 1981-11-17: 2024\n"},
};

// The MERGE rows form a chain over BONUS and must keep their order. KING goes from 5000 * 0.1 =
// 500 to 600 and back to 5000 / 10 = 500; SMITH enters with 800 * 0.05 = 40, is updated to 80 and
// then deleted as below 100. The final sum of 1642.5 proves that the two refused merges changed
// nothing. LISTAGG overflows because nine names of 500 characters and eight commas make 4508, over
// 4000. NEXT_DAY is strictly later than its argument: 17 May 2023 is a Wednesday, so 'wed' gives
// the 24th.
TEST(ServerAnswers, SubtotalsListsMergesWeekdaysAndNumberTexts) { ExpectAnswers(MoreCases, std::size(MoreCases)); }

// Text expressions are described with the sizes the server gives them, not 4000 each.
// DEFAULT in VALUES and SET gives the column's default, NULL where it has none; a view may read DUAL.
const Case DefaultCases[] = {
    {"create table TD (A number(3) default 7, B varchar2(5) default 'x', C number not null, D date)", ""},
    {"insert into TD values (default, default, 1, default)", ""},
    {"insert into TD (C, B) values (2, default)", ""},
    {"insert into TD values (5, 'y', 3, sysdate)", ""},
    {"update TD set A = default, B = default, D = default where C = 3", ""},
    {"select A, B, C, nvl(to_char(D), '-') D from TD order by C", "A\tB\tC\tD\n7\tx\t1\t-\n7\tx\t2\t-\n7\tx\t3\t-\n"},
    {"insert into TD (C) values (default)", "ORA-01400: cannot insert NULL into (\"SCOTT\".\"TD\".\"C\")\n"},
    {"create view VD as select 1 A, D.DUMMY from DUAL D where exists (select 1 from DUAL)", ""},
    {"select * from VD", "A\tDUMMY\n1\tX\n"},
    {"create view VU as select TABLE_NAME from USER_TABLES",
     "ORA-03001: unimplemented feature: a view over the dictionary view USER_TABLES\n"},
};

// TD pairs columns with a default, A and B, with columns that have none, C and D. The third insert
// stores 5, 'y' and a date so that the update has something to replace; afterwards the three rows
// differ in C alone, which shows that SET reads the same defaults as VALUES and that a column left
// out of the insert list gets its default too. DEFAULT for C means NULL, and NOT NULL then refuses
// it with ORA-01400 instead of letting the word pass as a value.
TEST(ServerAnswers, DefaultValuesAndViewsOverDual) { ExpectAnswers(DefaultCases, std::size(DefaultCases)); }

// A sub-query used as a value may read only the outer query's columns; SET takes the target's
// alias on the columns of a list as on one column.
const Case OuterColumnCases[] = {
    {"select ENAME, (select E.SAL + 1 from DUAL) S from EMP E where DEPTNO = 10 order by ENAME",
     "ENAME\tS\nCLARK\t2451\nKING\t5001\n"},
    {"select count(*) from EMP E where SAL = (select E.SAL from DUAL)", "COUNT(*)\n9\n"},
    {"select (select E.SAL from EMP) from EMP E where EMPNO = 7839",
     "ORA-01427: single-row subquery returns more than one row\n"},
    {"update EMP E set E.COMM = (select E.SAL / 10 from DUAL) where DEPTNO = 10", ""},
    {"update EMP E set (E.COMM, JOB) = (select E.SAL / 20, 'BOSS' from DUAL) where EMPNO = 7839", ""},
    {"select ENAME, COMM, JOB from EMP where DEPTNO = 10 order by ENAME",
     "ENAME\tCOMM\tJOB\nCLARK\t245\tMANAGER\nKING\t250\tBOSS\n"},
    {"update EMP E set E.COMM = default where DEPTNO = 10", ""},
    {"select count(*) from EMP where COMM is null", "COUNT(*)\n7\n"},
};

// The sub-query has to be evaluated again for each outer row: SAL = (select E.SAL from DUAL) holds
// for all nine rows, where a value computed once would match just the rows with that salary.
// Reading E.SAL from EMP still fails, since the nine rows it returns count as many even though
// their values are equal. The updates build on each other: KING's COMM is 5000 / 10 = 500 and then
// 5000 / 20 = 250, while CLARK keeps 245. Setting DEFAULT brings both back to NULL, so seven rows
// have no COMM.
TEST(ServerAnswers, SubQueriesOverTheOuterQuerysColumns) { ExpectAnswers(OuterColumnCases, std::size(OuterColumnCases)); }

// A quoted column named like a pseudo-column ("Level", "LEVEL", "Rownum") is another name: the
// pseudo-column stays itself beside it, in every clause of a hierarchical query.
const Case PseudoColumnCases[] = {
    {"create table LV (\"Level\" number, \"Rownum\" number, \"User\" varchar2(5), ID number, PARENT number)", ""},
    {"insert into LV values (99, 7, 'u1', 1, null)", ""},
    {"insert into LV values (98, 8, 'u2', 2, 1)", ""},
    {"insert into LV values (97, 9, 'u3', 3, 2)", ""},
    {"create table LV2 (\"LEVEL\" number, ID number, PARENT number)", ""},
    {"insert into LV2 select \"Level\", ID, PARENT from LV", ""},
    {"select ID, level from LV start with PARENT is null connect by prior ID = PARENT",
     "ID\tLEVEL\n1\t1\n2\t2\n3\t3\n"},
    {"select ID, \"Level\", prior \"Level\" P from LV start with PARENT is null connect by prior ID = PARENT",
     "ID\tLevel\tP\n1\t99\t\n2\t98\t99\n3\t97\t98\n"},
    {"select ID, level, \"LEVEL\" from LV2 where level > 1 start with PARENT is null connect by prior ID = PARENT",
     "ID\tLEVEL\tLEVEL\n2\t2\t98\n3\t3\t97\n"},
    {"select ID from LV2 start with \"LEVEL\" = 99 connect by prior ID = PARENT and level <= 2 order by level desc",
     "ID\n2\n1\n"},
    {"select level, count(*) from LV start with PARENT is null connect by prior ID = PARENT group by level "
     "order by level",
     "LEVEL\tCOUNT(*)\n1\t1\n2\t1\n3\t1\n"},
    {"select ID, connect_by_isleaf L, \"Level\" from LV start with ID = 2 connect by prior ID = PARENT "
     "order siblings by \"Level\"",
     "ID\tL\tLevel\n2\t0\t98\n3\t1\t97\n"},
    {"select prior ID, connect_by_root ID from LV where ID = 2 start with PARENT is null connect by prior ID = PARENT",
     "PRIORID\tCONNECT_BY_ROOTID\n1\t1\n"},
    {"select 'a\"b' || level from DUAL connect by level <= 2", "'A\"B'||LEVEL\na\"b1\na\"b2\n"},
    {"select ID from LV start with level = 1 and PARENT is null connect by prior ID = PARENT", "ID\n1\n2\n3\n"},
    {"select level from LV", "ORA-01788: CONNECT BY clause required in this query block\n"},
    {"select ID from LV where ID = (select max(level) from DUAL) start with PARENT is null "
     "connect by prior ID = PARENT",
     "ORA-01788: CONNECT BY clause required in this query block\n"},
    {"select ID, rownum, \"Rownum\" from LV where rownum <= 2 and \"Rownum\" > 7", "ID\tROWNUM\tRownum\n2\t1\t8\n3\t2\t9\n"},
    {"select count(*) from LV where \"User\" = 'u1' and user = 'SCOTT'", "COUNT(*)\n1\n"},
    // No column takes a pseudo-column's name unquoted; one named ROWID would hide the row's own.
    {"create table LV3 (level number)", "ORA-00904: : invalid identifier\n"},
    {"create table LV3 (N number, rownum number)", "ORA-00904: : invalid identifier\n"},
    {"create table LV3 (\"RowId\" varchar2(18))", "ORA-03001: unimplemented feature: a column named ROWID\n"},
    {"alter table LV add (\"ROWID\" number)", "ORA-03001: unimplemented feature: a column named ROWID\n"},
    {"alter table LV rename column ID to \"ROWID\"", "ORA-03001: unimplemented feature: a column named ROWID\n"},
    {"create table LV3 as select 1 \"ROWID\" from DUAL", "ORA-03001: unimplemented feature: a column named ROWID\n"},
};

// The stored values are chosen so that a mix-up shows: "Level" holds 99, 98 and 97 where the real
// levels are 1, 2 and 3, and "Rownum" holds 7, 8 and 9. With rownum <= 2 and "Rownum" > 7 the
// first row is rejected without using up a number, so IDs 2 and 3 are numbered 1 and 2. LV2 has a
// column whose quoted name is exactly LEVEL, so quoting alone tells the two apart. A sub-query is
// a query block of its own: level inside it is refused even when the block around it has CONNECT
// BY.
TEST(ServerAnswers, PseudoColumnsBesideColumnsOfTheirName) {
  // LV2 is filled from LV, so the inserts into LV must come first. The name LV3 can be used again
  // and again because the statements that try to create it are refused, and ID can be named in
  // later rows because its rename is refused as well. A row that let one of these succeed would
  // change what the rows after it see. Headings follow the quoting too: an unquoted level prints
  // as LEVEL, a quoted "Level" keeps its case.
  ExpectAnswers(PseudoColumnCases, std::size(PseudoColumnCases));
}

// Goes through the OCI calls directly, because the described size of a column is something the
// printed answers cannot show. Each statement is executed without fetching, and then its select
// list is described column by column and compared with the expected widths. A size is the longest
// text the expression can give, worked out from the format or the column's declaration and not
// from the stored row. A program that allocates its fetch buffers from the describe depends on
// these numbers.
TEST(ServerAnswers, TextExpressionsHaveTheServersSizes) {
  // Declared before the session and therefore destroyed after it, so the session object is gone
  // before the database object goes. Keep this order when adding a test.
  ocitest::TempDb db;
  ocitest::Session s;
  // The fatal form of the check ends the test here, since nothing below can run without a session.
  ASSERT_EQ(s.logon("scott", "tiger", db.dir), OCI_SUCCESS);
  // The declared widths feed the expected sizes: ENAME gives 10 through lower() and min(), and JOB
  // gives 9 through upper(). Changing a width here means changing the list below.
  ASSERT_EQ(s.exec("create table E (ENAME varchar2(10), HIREDATE date, JOB char(9))"), OCI_SUCCESS);
  // The row's own text is shorter than the sizes expected for it: KING has four characters where
  // 10 is expected, so a size taken from the data would fail.
  ASSERT_EQ(s.exec("insert into E values ('KING', sysdate, 'PRESIDENT')"), OCI_SUCCESS);
  struct {
    const char* Sql;
    // Sizes stand in select-list order. The format 'fmDay, DD Month YYYY' gives 9 + 2 + 2 + 1 + 9
    // + 1 + 4 = 28: the longest day and month names have nine letters each, and the fm that trims
    // padding does not lower the maximum. A date without a format takes the session's DD-MON-RR,
    // which is 9 characters. For nvl(max(ENAME), 'NOBODY') the longer argument counts, 10 against
    // 6.
    std::vector<ub2> Sizes;
  } Cases[] = {
      {"select to_char(HIREDATE, 'DD-MON-YYYY'), to_char(HIREDATE), upper(JOB), "
       "to_char(HIREDATE, 'fmDay, DD Month YYYY'), to_char(12.5), lower(ENAME) L from E",
       {11, 9, 9, 28, 40, 10}},
      {"select min(ENAME), nvl(max(ENAME), 'NOBODY') N from E", {10, 10}},
  };
  // This is the local array, which hides the table of the same name at the top of the file.
  for (const auto& C : Cases) {
    OCIStmt* St = s.prepare(C.Sql);
    // An iteration count of 0 executes a query without fetching a row, so no output variables need
    // to be defined first; the select list can be described once the call has succeeded. The
    // failure message carries the server-style error text, since the return code alone would not
    // tell which error it was.
    ASSERT_EQ(OCIStmtExecute(s.svc, St, s.err, 0, 0, nullptr, nullptr, 0), OCI_SUCCESS) << s.error();
    // The number of expected sizes drives the loop, so a select item added to a statement is not
    // checked until its size is added too.
    for (ub4 I = 0; I < C.Sizes.size(); ++I) {
      OCIParam* P = nullptr;
      // OCI writes both attributes through an untyped pointer, so the variables must have exactly
      // the width of the attribute, ub2. They start at 0, which matches neither an expected size
      // nor SQLT_CHR.
      ub2 Size = 0, Type = 0;
      // Parameter positions count from 1 while the vector counts from 0, hence I + 1 here and in
      // the messages.
      OCIParamGet(St, OCI_HTYPE_STMT, s.err, reinterpret_cast<dvoid**>(&P), I + 1);
      OCIAttrGet(P, OCI_DTYPE_PARAM, &Size, nullptr, OCI_ATTR_DATA_SIZE, s.err);
      OCIAttrGet(P, OCI_DTYPE_PARAM, &Type, nullptr, OCI_ATTR_DATA_TYPE, s.err);
      EXPECT_EQ(Size, C.Sizes[I]) << C.Sql << ": column " << I + 1;
      // The type has to be variable-length text even for upper(JOB), whose argument is a
      // fixed-length CHAR column.
      EXPECT_EQ(Type, SQLT_CHR) << C.Sql << ": column " << I + 1;
    }
    // The loop owns the handle it got from prepare and releases it before the next statement is
    // prepared.
    OCIHandleFree(St, OCI_HTYPE_STMT);
  }
}

// The errors of a query level point where the server points.
TEST(ServerAnswers, QueryErrorsPointAtTheirCause) {
  // Runs statements that must fail and compares the error offset kept on the statement handle with
  // the position of the text at fault. The database is declared first so that it outlives the
  // session.
  ocitest::TempDb db;
  ocitest::Session s;
  ASSERT_EQ(s.logon("scott", "tiger", db.dir), OCI_SUCCESS);
  // No row is inserted: the three errors come from the form of the statements, so they have to be
  // raised on an empty table too.
  ASSERT_EQ(s.exec("create table EMP (ENAME varchar2(10), JOB varchar2(9), DEPTNO number(2))"), OCI_SUCCESS);
  struct {
    // At is the text the offset must point to, and the expected number is looked up in Sql instead
    // of being written out. The first occurrence counts: DEPTNO is found at 7 in the select list
    // and not in the GROUP BY, JOB at 15, and the equals sign at 16, counting from 0.
    std::string Sql, At;
    // The bare number of the error, so 937 stands for ORA-00937.
    int Code;
  } Cases[] = {
      {"select DEPTNO, count(*) from EMP", "DEPTNO", 937},
      {"select DEPTNO, JOB, count(*) from EMP group by DEPTNO", "JOB", 979},
      {"select ENAME, 1 = 1 from EMP", "=", 923},
  };
  for (auto& C : Cases) {
    OCIStmt* St = s.prepare(C.Sql);
    // A non-fatal check, so that a statement that wrongly succeeds is still reported together with
    // its code and offset, and the remaining statements are tried as well.
    EXPECT_EQ(OCIStmtExecute(s.svc, St, s.err, 0, 0, nullptr, nullptr, 0), OCI_ERROR);
    // Read straight after the execute, before the attribute call below is handed the same error
    // handle.
    EXPECT_EQ(s.code(), C.Code) << C.Sql;
    // Zero would mean the start of the statement, which is not the right place in any of the three
    // cases, so an offset that was never set fails the comparison.
    ub2 Offset = 0;
    // The offset is an attribute of the statement handle and not of the error handle, so it has to
    // be read before the statement is freed.
    OCIAttrGet(St, OCI_HTYPE_STMT, &Offset, nullptr, OCI_ATTR_PARSE_ERROR_OFFSET, s.err);
    // If At were misspelt, find would return npos, a value no ub2 can equal, so the check fails
    // instead of passing by accident.
    EXPECT_EQ(Offset, C.Sql.find(C.At)) << C.Sql;
    OCIHandleFree(St, OCI_HTYPE_STMT);
  }
}

// A failing PL/SQL statement is pointed at by the error offset, as its line is by the text.
TEST(ServerAnswers, PlsqlErrorsPointAtTheirStatement) {
  // Checks the two ways a block can fail: while it runs, with the ORA-06512 line added to the
  // statement's own error, and before it runs, with ORA-06550 around a PLS error. Both must leave
  // an offset that leads to the failing statement inside the block.
  ocitest::TempDb db;
  ocitest::Session s;
  ASSERT_EQ(s.logon("scott", "tiger", db.dir), OCI_SUCCESS);
  // N is a NUMBER, which is what makes inserting 'x' fail at run time while the insert of 1 before
  // it goes through.
  ASSERT_EQ(s.exec("create table T (N number)"), OCI_SUCCESS);
  struct {
    std::string Block, At, Message;
  } Cases[] = {
      {"begin\n  insert into T values (1);\n  insert into T values ('x');\nend;", "insert into T values ('x')",
       "ORA-01722: invalid number\nORA-06512: at line 3"},
      {"begin\n  insert into T values (1);\n  goto nowhere;\nend;", "goto",
       "ORA-06550: line 3, column 3:\nPLS-00103: Encountered the symbol \"GOTO\" (liteoci runs only a subset of "
       "PL/SQL)"},
  };
  for (auto& C : Cases) {
    OCIStmt* St = s.prepare(C.Block);
    // A block is not a query, so the iteration count is 1 to run it once; the 0 used for the
    // queries above suits a SELECT only.
    EXPECT_EQ(OCIStmtExecute(s.svc, St, s.err, 1, 0, nullptr, nullptr, 0), OCI_ERROR);
    // The whole text is compared, not just the code, because the line number appears nowhere else
    // than in the message.
    EXPECT_EQ(s.error(), C.Message);
    ub2 Offset = 0;
    // The offset covers the whole block with its line breaks, so it points at the inner statement
    // and not at the BEGIN that opens the text sent.
    OCIAttrGet(St, OCI_HTYPE_STMT, &Offset, nullptr, OCI_ATTR_PARSE_ERROR_OFFSET, s.err);
    // Both blocks expect 36, since the same two lines come before the failing statement in each.
    EXPECT_EQ(Offset, C.Block.find(C.At)) << C.Block;
    // Freed last, because the offset is read from this handle.
    OCIHandleFree(St, OCI_HTYPE_STMT);
  }
}

}  // namespace
