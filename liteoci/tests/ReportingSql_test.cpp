// The reporting SQL users write every day answers as the server answers it: change from the
// previous row and percent of total, paging by ROWNUM and by OFFSET/FETCH, date masks,
// regular expressions, hierarchies and multi-table inserts. What is not carried is refused
// with an ORA error that names it.
#include "ServerAnswers.h"

namespace {

using answers::Case;
using answers::ExpectAnswers;

const Case AnalyticCases[] = {
    // Analytic functions as operands: change from the previous row, percent of total.
    {"select ENAME, SAL - lag(SAL) over (order by HIREDATE) D from EMP where DEPTNO = 20 order by HIREDATE",
     "ENAME\tD\nSMITH\t\nJONES\t2175\nFORD\t25\nSCOTT\t0\n"},
    {"select ENAME, round(100 * SAL / sum(SAL) over (partition by DEPTNO), 1) P from EMP where DEPTNO = 10 "
     "order by ENAME",
     "ENAME\tP\nCLARK\t32.9\nKING\t67.1\n"},
    {"select round(SAL / sum(SAL) over (), 4) R from EMP where ENAME = 'KING'", "R\n1\n"},
    {"select R from (select ENAME, round(SAL / sum(SAL) over (), 4) R from EMP) where ENAME = 'KING'", "R\n.2181\n"},
    {"select ENAME, case when SAL > avg(SAL) over (partition by DEPTNO) then 'ABOVE' else 'BELOW' end A from EMP "
     "where DEPTNO = 30 order by ENAME",
     "ENAME\tA\nALLEN\tBELOW\nBLAKE\tABOVE\nWARD\tBELOW\n"},
    {"select nvl(lag(ENAME) over (order by EMPNO), '-') || '>' || ENAME P from EMP where DEPTNO = 10 order by EMPNO",
     "P\n->CLARK\nCLARK>KING\n"},
    // RATIO_TO_REPORT and KEEP (DENSE_RANK FIRST|LAST ...), as aggregates and analytic functions.
    {"select ENAME, round(ratio_to_report(SAL) over (partition by DEPTNO), 3) R from EMP where DEPTNO = 30 "
     "order by ENAME",
     "ENAME\tR\nALLEN\t.281\nBLAKE\t.5\nWARD\t.219\n"},
    {"select ratio_to_report(SAL) over (order by SAL) from EMP", "ORA-30487: ORDER BY not allowed here\n"},
    {"select ratio_to_report(SAL) from EMP", "ORA-30484: missing window specification for this function\n"},
    {"select DEPTNO, max(ENAME) keep (dense_rank first order by SAL) LO, min(ENAME) keep (dense_rank last order "
     "by SAL) HI, count(*) keep (dense_rank last order by SAL) N from EMP group by DEPTNO order by DEPTNO",
     "DEPTNO\tLO\tHI\tN\n10\tCLARK\tKING\t1\n20\tSMITH\tFORD\t2\n30\tWARD\tBLAKE\t1\n"},
    {"select max(SAL) keep (dense_rank first order by COMM desc nulls last) S from EMP", "S\n1250\n"},
    {"select ENAME, min(SAL) keep (dense_rank first order by HIREDATE) over (partition by DEPTNO) F from EMP "
     "where DEPTNO = 20 order by ENAME",
     "ENAME\tF\nFORD\t800\nJONES\t800\nSCOTT\t800\nSMITH\t800\n"},
    {"select listagg(ENAME, ',') keep (dense_rank first order by SAL) from EMP",
     "ORA-03001: unimplemented feature: KEEP with LISTAGG\n"},
    // ROWNUM paging: aliased views over ordered views, at any depth.
    {"select A.ENAME from (select ENAME from EMP order by SAL desc, ENAME) A where rownum <= 3",
     "ENAME\nKING\nFORD\nSCOTT\n"},
    {"select * from (select A.*, rownum RN from (select ENAME, SAL from EMP order by SAL desc, ENAME) A "
     "where rownum <= 6) where RN > 3",
     "ENAME\tSAL\tRN\nJONES\t2975\t4\nBLAKE\t2850\t5\nCLARK\t2450\t6\n"},
    {"select C.ENAME from (select B.ENAME from (select A.ENAME from (select ENAME, SAL from EMP order by SAL desc) "
     "A where rownum <= 5) B order by B.ENAME) C where rownum <= 2",
     "ENAME\nBLAKE\nFORD\n"},
    // ROWNUM numbers the rows before they are grouped: an aggregate over none is one row.
    {"select count(*) N, max(SAL) M, sum(SAL) S from EMP where rownum > 1", "N\tM\tS\n0\t\t\n"},
    {"select count(*) from EMP E where rownum <= 3 and E.SAL > 1000", "COUNT(*)\n3\n"},
    {"select DEPTNO, count(*) N from EMP where rownum <= 4 group by DEPTNO order by DEPTNO",
     "DEPTNO\tN\n10\t2\n20\t1\n30\t1\n"},
    {"select distinct JOB from EMP where rownum <= 3 order by JOB", "JOB\nMANAGER\nPRESIDENT\n"},
    {"select ENAME, count(*) over () C from EMP where rownum <= 2", "ENAME\tC\nKING\t2\nJONES\t2\n"},
    {"select count(*) from EMP E, DEPT D where rownum < 3",
     "ORA-03001: unimplemented feature: ROWNUM with grouping over several tables\n"},
};

TEST(ReportingSql, AnalyticOperandsKeepAndRownumPaging) { ExpectAnswers(AnalyticCases, std::size(AnalyticCases)); }

const Case DateMaskCases[] = {
    // Spelled and ordinal numbers in the case of the element as written.
    {"select to_char(HIREDATE, 'Ddspth') A, to_char(HIREDATE, 'DDSP') B, to_char(HIREDATE, 'ddsp') C, "
     "to_char(HIREDATE, 'DDTH') D, to_char(HIREDATE, 'fmDdth') E from EMP where EMPNO = 7521",
     "A\tB\tC\tD\tE\nTwenty-Second\tTWENTY-TWO\ttwenty-two\t22ND\t22nd\n"},
    {"select to_char(HIREDATE, 'fmDdspth \"of\" Month, YYYYsp') A, to_char(HIREDATE, 'Year') B from EMP "
     "where EMPNO = 7788",
     "A\tB\nNineteenth of April, ONE THOUSAND NINE HUNDRED EIGHTY-SEVEN\tNineteen Eighty-Seven\n"},
    {"select to_char(date '2024-01-01', 'DDTH') A, to_char(date '2024-01-03', 'DDTH') B, "
     "to_char(date '2024-01-11', 'DDTH') C, to_char(date '2024-01-12', 'DDSPTH') D from DUAL",
     "A\tB\tC\tD\n01ST\t03RD\t11TH\tTWELFTH\n"},
    // Weeks: of the month, of the year, ISO weeks and ISO years across a year's end.
    {"select to_char(date '2021-01-01', 'IYYY-IW') A, to_char(date '2021-01-04', 'IYYY-IW') B, "
     "to_char(date '2026-12-31', 'IY I IW') C, to_char(date '2026-12-14', 'W WW Q') D, "
     "to_char(date '2026-12-14', 'J') E, to_char(to_date('13:45:10', 'HH24:MI:SS'), 'SSSSS') F from DUAL",
     "A\tB\tC\tD\tE\tF\n2020-53\t2021-01\t26 6 53\t2 50 4\t2461389\t49510\n"},
    {"select to_char(date '2026-12-14', 'CC RM AD') A from DUAL", "A\n21 XII  AD\n"},
    // An element the model has not, or a DATE has not, is refused; so is a number model that is none.
    {"select to_char(HIREDATE, 'XYZ') from EMP where EMPNO = 7839", "ORA-01821: date format not recognized\n"},
    {"select to_char(HIREDATE, 'HH24:MI:SS.FF') from EMP where EMPNO = 7839",
     "ORA-01821: date format not recognized\n"},
    {"select to_char(5, 'ABC') from DUAL", "ORA-01481: invalid number format model\n"},
    {"select to_char(5, '9.9.9') from DUAL", "ORA-01481: invalid number format model\n"},
    {"select to_char(-5, 'S99') from DUAL", "ORA-03001: unimplemented feature: number format element S\n"},
    {"select to_date('2024 05', 'IYYY IW') from DUAL", "ORA-01820: format code cannot appear in date input format\n"},
    // TRUNC and ROUND by ISO weeks and years, weeks, quarters and centuries.
    {"select trunc(date '2026-12-17', 'IW') A, round(date '2026-12-17', 'IW') B, round(to_date('2026-12-17 13:00', "
     "'YYYY-MM-DD HH24:MI'), 'IW') C, trunc(date '2021-01-02', 'IYYY') D, trunc(date '2026-12-17', 'WW') E, "
     "trunc(date '2026-12-17', 'W') F from DUAL",
     "A\tB\tC\tD\tE\tF\n14-DEC-26\t14-DEC-26\t21-DEC-26\t30-DEC-19\t17-DEC-26\t15-DEC-26\n"},
    {"select round(date '2026-08-14', 'Q') A, round(date '2026-08-16', 'Q') B, "
     "to_char(trunc(date '2026-12-17', 'CC'), 'YYYY-MM-DD') C, round(date '2026-12-17', 'D') D from DUAL",
     "A\tB\tC\tD\n01-JUL-26\t01-OCT-26\t2001-01-01\t20-DEC-26\n"},
};

TEST(ReportingSql, DateMasks) { ExpectAnswers(DateMaskCases, std::size(DateMaskCases)); }

// CASE is typed by its first result, DECODE converts its results to the type of the first.
const Case ResultTypeCases[] = {
    {"select case when 1 = 1 then 1 else 'a' end from DUAL",
     "ORA-00932: inconsistent datatypes: expected NUMBER got CHAR\n"},
    {"select case when SAL > 0 then SAL else ENAME end from EMP",
     "ORA-00932: inconsistent datatypes: expected NUMBER got CHAR\n"},
    {"select case when 1 = 1 then HIREDATE else 'never' end from EMP",
     "ORA-00932: inconsistent datatypes: expected DATE got CHAR\n"},
    {"select case DEPTNO when 'x' then 1 end from EMP", "ORA-00932: inconsistent datatypes: expected NUMBER got CHAR\n"},
    {"select case when 1 = 0 then 1 when 1 = 1 then 2.5 else null end A, case when 1 = 1 then null else 'a' end B, "
     "case when SAL > 2000 then to_char(SAL) else 'low' end C from EMP where EMPNO = 7839",
     "A\tB\tC\n2.5\t\t5000\n"},
    {"select decode(1, 2, 1, 'a') from DUAL", "ORA-01722: invalid number\n"},
    {"select decode(2, 1, 1, '5') + 1 A, decode(2, 1, 'a', 2) B, decode(1, 1, null, 2) C from DUAL",
     "A\tB\tC\n6\t2\t\n"},
    {"select decode(1, 1, 1, HIREDATE) from EMP", "ORA-00932: inconsistent datatypes: expected NUMBER got DATE\n"},
};

TEST(ReportingSql, ResultTypesOfCaseAndDecode) { ExpectAnswers(ResultTypeCases, std::size(ResultTypeCases)); }

// Hierarchies: leaves and roots, a loop, the row generator, and rows made by a hierarchy inserted.
const Case HierarchyCases[] = {
    {"select ENAME, LEVEL, connect_by_isleaf LEAF, connect_by_root ENAME ROOT from EMP start with MGR is null "
     "connect by prior EMPNO = MGR order siblings by ENAME",
     "ENAME\tLEVEL\tLEAF\tROOT\nKING\t1\t0\tKING\nBLAKE\t2\t0\tKING\nALLEN\t3\t1\tKING\nWARD\t3\t1\tKING\n"
     "CLARK\t2\t1\tKING\nJONES\t2\t0\tKING\nFORD\t3\t0\tKING\nSMITH\t4\t1\tKING\nSCOTT\t3\t1\tKING\n"},
    {"select ENAME, connect_by_root ENAME R, sys_connect_by_path(ENAME, '/') P from EMP where connect_by_isleaf = 1 "
     "start with JOB = 'MANAGER' connect by prior EMPNO = MGR order siblings by ENAME",
     "ENAME\tR\tP\nALLEN\tBLAKE\t/BLAKE/ALLEN\nWARD\tBLAKE\t/BLAKE/WARD\nCLARK\tCLARK\t/CLARK\n"
     "SMITH\tJONES\t/JONES/FORD/SMITH\nSCOTT\tJONES\t/JONES/SCOTT\n"},
    {"select LEVEL N, connect_by_isleaf L from DUAL connect by LEVEL <= 3", "N\tL\n1\t0\n2\t0\n3\t1\n"},
    {"select ENAME from EMP start with ENAME = 'KING' connect by prior EMPNO = MGR or (prior ENAME = 'SMITH' and "
     "ENAME = 'KING') order siblings by ENAME",
     "ORA-01436: CONNECT BY loop in user data\n"},
    {"select ENAME from EMP connect by nocycle prior EMPNO = MGR",
     "ORA-03001: unimplemented feature: CONNECT BY NOCYCLE\n"},
    {"create table DAYS (N number(4), D date)", ""},
    {"insert into DAYS select LEVEL, date '2024-02-27' + LEVEL from DUAL connect by LEVEL <= 4", ""},
    {"insert into DAYS (N) select EMPNO from EMP start with MGR is null connect by prior EMPNO = MGR and LEVEL <= 2",
     ""},
    {"select count(*) C, sum(N) S, to_char(max(D), 'YYYY-MM-DD') M from DAYS", "C\tS\tM\n8\t30895\t2024-03-02\n"},
    {"select sum(N) from (select LEVEL N from DUAL connect by LEVEL <= 100000)", "SUM(N)\n5000050000\n"},
};

TEST(ReportingSql, Hierarchies) { ExpectAnswers(HierarchyCases, std::size(HierarchyCases)); }

// Analytic functions stand wherever a value may: as operands of arithmetic, as arguments of
// functions and in the branches of CASE, each form answering without an internal error.
TEST(ReportingSql, AnalyticFunctionsAsOperandsNeverFailInternally) {
  ocitest::TempDb db;
  ocitest::Session s;
  ASSERT_EQ(s.logon("scott", "tiger", db.dir), OCI_SUCCESS);
  ASSERT_EQ(s.exec("create table EMP (EMPNO number, SAL number, DEPTNO number, HIREDATE date)"), OCI_SUCCESS);
  for (int I = 1; I <= 6; ++I)
    ASSERT_EQ(s.exec("insert into EMP values (" + std::to_string(I) + ", " + std::to_string(I * 1000) + ", " +
                     std::to_string(I % 2 * 10 + 10) + ", sysdate - " + std::to_string(I) + ")"),
              OCI_SUCCESS);
  const char* const Analytics[] = {
      "lag(SAL) over (order by HIREDATE)",
      "sum(SAL) over ()",
      "count(*) over (partition by DEPTNO)",
      "row_number() over (order by SAL desc)",
      "rank() over (partition by DEPTNO order by SAL)",
      "avg(SAL) over (partition by DEPTNO order by EMPNO)",
      "max(SAL) keep (dense_rank first order by HIREDATE) over (partition by DEPTNO)",
      "ratio_to_report(SAL) over (partition by DEPTNO)",
      "lead(SAL, 1, 1) over (order by EMPNO)",
  };
  // @ stands for the analytic function
  const char* const Forms[] = {
      "@ + 1",         "1 - @",        "@ * 2",           "100 / @",
      "@ + @ - @",     "-@",           "SAL - @",         "(@) / (@ + 1) * 100",
      "round(@, 2)",   "nvl(@, 0)",    "greatest(@, 1)",  "to_char(@)",
      "@ || 'x'",      "abs(@ - SAL)", "nvl(@, 0) + @",   "case when @ > 1 then @ else 0 end",
      "case @ when 1 then 'one' else 'other' end",        "case when SAL > 0 then round(100 * SAL / @, 1) end",
      "decode(@, null, 0, @ + 1)",                         "(select count(*) from DUAL) + @",
  };
  for (const char* A : Analytics)
    for (const char* F : Forms) {
      std::string Expr;
      for (const char* C = F; *C; ++C) Expr += *C == '@' ? std::string(A) : std::string(1, *C);
      std::string Sql = "select EMPNO, " + Expr + " X from EMP order by EMPNO";
      auto Rows = s.query(Sql);
      EXPECT_EQ(Rows.size(), 6u) << Sql << "\n" << (Rows.empty() ? "" : Rows[0][0]);
    }
}

}  // namespace
