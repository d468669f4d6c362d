// SQL the server refuses fails here with the server's error, never with an answer the server
// would not give or with the engine's own message behind ORA-00600.
#include "ServerAnswers.h"

namespace {

using answers::Case;
using answers::ExpectAnswers;

// Many refusals stand beside a near neighbour that must still work, so that a check made too
// strict fails here as well. Precision 0 and 39 and scale -85 and 128 lie one step outside the
// allowed ranges, while number(3, 1) turns 7.25 into 7.3 and scale -2 turns 1234 into 1200. The
// day after 9999-12-31 is refused, but 9999-12-30 + 1 is answered. An alias is unknown to WHERE:
// in SAL * 2 SAL the condition SAL = 5000 reads the column, and the row prints 10000. When adding
// a refusal, add its nearest valid form too.
const Case ServerErrorCases[] = {
    // What a grouped level may read in HAVING and ORDER BY.
    {"select DEPTNO from EMP group by DEPTNO order by SAL", "ORA-00979: not a GROUP BY expression\n"},
    {"select DEPTNO from EMP group by DEPTNO having SAL > 1000", "ORA-00979: not a GROUP BY expression\n"},
    {"select count(*) from EMP having SAL > 1000", "ORA-00979: not a GROUP BY expression\n"},
    {"select count(*) from EMP order by SAL", "ORA-00937: not a single-group group function\n"},
    {"select DEPTNO D, count(*) C from EMP group by DEPTNO having count(*) > 2 and DEPTNO > 10 order by C desc, D",
     "D\tC\n20\t4\n30\t3\n"},
    {"select to_char(HIREDATE, 'YYYY') Y, count(*) N from EMP group by to_char(HIREDATE, 'YYYY') "
     "having to_char(HIREDATE, 'YYYY') < '1985' order by to_char(HIREDATE, 'YYYY') nulls last",
     "Y\tN\n1980\t1\n1981\t7\n"},
    // A select-list alias is known to ORDER BY only.
    {"select SAL * 12 ANNUAL from EMP where ANNUAL > 1000", "ORA-00904: \"ANNUAL\": invalid identifier\n"},
    {"select SAL * 12 ANNUAL, count(*) from EMP group by ANNUAL", "ORA-00904: \"ANNUAL\": invalid identifier\n"},
    {"select SAL * 12 ANNUAL from EMP where EMPNO = 7839 order by ANNUAL", "ANNUAL\n60000\n"},
    {"select SAL * 2 SAL from EMP where SAL = 5000", "SAL\n10000\n"},
    // A column named twice.
    {"update EMP set SAL = 1, SAL = 2", "ORA-00957: duplicate column name\n"},
    {"update EMP E set (E.SAL, COMM) = (select 1, 2 from DUAL), SAL = 3", "ORA-00957: duplicate column name\n"},
    {"insert into DEPT (DEPTNO, DNAME, DEPTNO) values (50, 'X', 60)", "ORA-00957: duplicate column name\n"},
    // NUMBER's precision and scale.
    {"select cast(7 as number(0, -5)) from DUAL",
     "ORA-01727: numeric precision specifier is out of range (1 to 38)\n"},
    {"select cast(7 as number(39)) from DUAL", "ORA-01727: numeric precision specifier is out of range (1 to 38)\n"},
    {"select cast(7 as number(3, -85)) from DUAL", "ORA-01728: numeric scale specifier is out of range (-84 to 127)\n"},
    {"select cast(7 as number(3, 128)) from DUAL", "ORA-01728: numeric scale specifier is out of range (-84 to 127)\n"},
    {"create table TQ (A number(39))", "ORA-01727: numeric precision specifier is out of range (1 to 38)\n"},
    {"create table TQ (A number, B decimal(5, 128))",
     "ORA-01728: numeric scale specifier is out of range (-84 to 127)\n"},
    {"select cast(7.25 as number(3, 1)) A, cast(1234 as number(*, -2)) B from DUAL", "A\tB\n7.3\t1200\n"},
    // The years a DATE has.
    {"select date '9999-12-31' + 1 from DUAL",
     "ORA-01841: (full) year must be between -4713 and +9999, and not be 0\n"},
    {"select date '9999-12-31' + numtodsinterval(1, 'DAY') from DUAL",
     "ORA-01841: (full) year must be between -4713 and +9999, and not be 0\n"},
    {"select date '2024-01-01' + numtoyminterval(100000, 'YEAR') from DUAL",
     "ORA-01841: (full) year must be between -4713 and +9999, and not be 0\n"},
    {"select date '0001-01-01' - 1 from DUAL",
     "ORA-01841: (full) year must be between -4713 and +9999, and not be 0\n"},
    {"select add_months(date '9999-12-01', 1) from DUAL",
     "ORA-01841: (full) year must be between -4713 and +9999, and not be 0\n"},
    {"select next_day(date '9999-12-31', 'MON') from DUAL",
     "ORA-01841: (full) year must be between -4713 and +9999, and not be 0\n"},
    {"select round(date '9999-12-31', 'YYYY') from DUAL",
     "ORA-01841: (full) year must be between -4713 and +9999, and not be 0\n"},
    {"select HIREDATE + 1e100 from EMP", "ORA-01841: (full) year must be between -4713 and +9999, and not be 0\n"},
    {"select numtodsinterval(1000000000, 'DAY') from DUAL",
     "ORA-01873: the leading precision of the interval is too small\n"},
    {"select numtoyminterval(1000000000, 'YEAR') from DUAL",
     "ORA-01873: the leading precision of the interval is too small\n"},
    {"select to_char(date '9999-12-30' + 1, 'YYYY-MM-DD') A, to_char(date '0001-01-02' - 1, 'YYYY-MM-DD') B "
     "from DUAL",
     "A\tB\n9999-12-31\t0001-01-01\n"},
    // The engine's messages for the user's mistakes, as the server's errors.
    {"select ENAME from EMP where SAL = max(SAL)", "ORA-00934: group function is not allowed here\n"},
    {"select ENAME from EMP union select ENAME, JOB from EMP",
     "ORA-01789: query block has incorrect number of result columns\n"},
    {"insert into EMP (EMPNO, NMAE) values (1, 'x')", "ORA-00904: \"NMAE\": invalid identifier\n"},
    {"select * from EMP where EMPNO in (select 1, 2 from DUAL)", "ORA-00913: too many values\n"},
    {"drop index NOSUCH", "ORA-01418: specified index does not exist\n"},
    {"create table T12 (A number primary key, B number primary key)",
     "ORA-02260: table can have only one primary key\n"},
    {"with W as (select 1 A from DUAL), W as (select 2 A from DUAL) select * from W",
     "ORA-00955: name \"W\" is given to two queries of the WITH clause\n"},
    {"select *", "ORA-00923: FROM keyword not found where expected\n"},
    {"select ENAME from EMP where rank() over (order by SAL) = 1",
     "ORA-30483: window  functions are not allowed here\n"},
    {"create view V as select :X A from DUAL",
     "ORA-01027: bind variables not allowed for data definition operations\n"},
    {"create table TC (A number check (A in (select 1 from DUAL)))", "ORA-02251: subquery not allowed here\n"},
    {"select ntile(0) over (order by SAL) from EMP", "ORA-01428: argument is out of range\n"},
    {"select sum(SAL) over (order by SAL, EMPNO range between 1 preceding and current row) from EMP",
     "ORA-30486: invalid window aggregation group in the window specification\n"},
    {"select 1e400 from DUAL", "ORA-01426: numeric overflow\n"},
    {"select -2e126 from DUAL", "ORA-01426: numeric overflow\n"},
    {"select 9.5e125 N from DUAL", "N\n9.5E+125\n"},
    {"update EMP set (SAL, COMM) = (select 1 from DUAL)", "ORA-00947: not enough values\n"},
    {"update EMP set (SAL) = (select 1, 2 from DUAL)", "ORA-00913: too many values\n"},
    {"select count(*) from EMP where (EMPNO, SAL) in ((7839, 5000, 1))", "ORA-00913: too many values\n"},
    {"select count(*) from EMP where (EMPNO, SAL) in ((7839))", "ORA-00947: not enough values\n"},
    {"with R (X) as (select 1 from DUAL union all select row_number() over (order by X) from R where X < 3) "
     "select * from R",
     "ORA-32486: unsupported operation in recursive branch of recursive WITH clause\n"},
    {"with W (A, B) as (select 1 from DUAL) select * from W",
     "ORA-32038: number of WITH clause column names does not match number of elements in select list\n"},
    {"create view V (A, B) as select ENAME from EMP", "ORA-01730: invalid number of column names specified\n"},
    {"create view V (A) as select ENAME, SAL * 2 from EMP", "ORA-01730: invalid number of column names specified\n"},
    {"create view V as select ENAME, SAL * 2 from EMP", "ORA-00998: must name this expression with a column alias\n"},
    {"create or replace view V as select upper(ENAME) from EMP with read only",
     "ORA-00998: must name this expression with a column alias\n"},
    // A view whose query does not read is not made.
    {"create view V as select E.NOCOL from EMP E", "ORA-00904: \"E\".\"NOCOL\": invalid identifier\n"},
    {"create view V as select ENAME from EMP where nofunc(ENAME) = 1", "ORA-00904: \"NOFUNC\": invalid identifier\n"},
    {"select * from V", "ORA-00942: table or view does not exist\n"},
    {"create view V (A, B) as with Q as (select DEPTNO X, LOC Y from DEPT where DEPTNO = 10) select X * 2, Y from Q",
     ""},
    {"select * from V", "A\tB\n20\tNEW YORK\n"},
    {"create or replace view V (A, B) as select NOCOL, 1 from DEPT", "ORA-00904: \"NOCOL\": invalid identifier\n"},
    {"select * from V", "A\tB\n20\tNEW YORK\n"},
    {"select count(*) from EMP A left join EMP B on B.EMPNO = C.EMPNO, DEPT C",
     "ORA-00904: \"C\".\"EMPNO\": invalid identifier\n"},
    {"alter table DEPT add (LOC varchar2(5))", "ORA-01430: column being added already exists in table\n"},
    {"create unique index EMP_JOB on EMP (JOB)", "ORA-01452: cannot CREATE UNIQUE INDEX; duplicate keys found\n"},
    // Names the FROM list does not give.
    {"select ENAME from EMP for update of NOSUCH", "ORA-00904: \"NOSUCH\": invalid identifier\n"},
    {"select ENAME from EMP E for update of E.SAL, X.SAL nowait", "ORA-00904: \"X\".\"SAL\": invalid identifier\n"},
    {"select ENAME from EMP E where EMPNO = 7839 for update of E.SAL, COMM nowait", "ENAME\nKING\n"},
    {"select A.* from EMP", "ORA-00904: \"A\": invalid identifier\n"},
    {"select EMP.* from EMP E", "ORA-00904: \"EMP\": invalid identifier\n"},
    {"select D.*, E.ENAME from DEPT D join EMP E on E.DEPTNO = D.DEPTNO where E.EMPNO = 7839",
     "DEPTNO\tDNAME\tLOC\tENAME\n10\tACCOUNTING\tNEW YORK\tKING\n"},
    // An inline view that names a column twice.
    {"select * from (select DEPTNO, DEPTNO from DEPT)", "ORA-00918: column ambiguously defined\n"},
    {"select DEPTNO from (select DEPTNO, DEPTNO from DEPT)", "ORA-00918: column ambiguously defined\n"},
    {"select X.DNAME from (select DEPTNO, DNAME, DEPTNO from DEPT) X where X.DEPTNO = 10",
     "ORA-00918: column ambiguously defined\n"},
    {"select X.DNAME from (select DEPTNO, DNAME, DEPTNO from DEPT) X where X.DNAME like 'A%'", "DNAME\nACCOUNTING\n"},
    {"with Q as (select DEPTNO, DEPTNO from DEPT) select * from Q", "ORA-00918: column ambiguously defined\n"},
    {"with Q as (select DEPTNO, DNAME, DEPTNO from DEPT) select DNAME from Q where DNAME like 'S%'", "DNAME\nSALES\n"},
    {"create view VT as select DEPTNO, DEPTNO from DEPT", "ORA-00957: duplicate column name\n"},
    {"create view VT as select * from DEPT A, DEPT B", "ORA-00957: duplicate column name\n"},
    {"create view VT as select * from DEPT A, EMP B", "ORA-00957: duplicate column name\n"},
    {"select count(*) from USER_VIEWS where VIEW_NAME = 'VT'", "COUNT(*)\n0\n"},
    {"create table TT as select DEPTNO, DNAME, DEPTNO from DEPT", "ORA-00957: duplicate column name\n"},
    // A ROWID compared with what is no ROWID's text.
    {"select ENAME from EMP where rowid = 'x'", "ORA-01410: invalid ROWID\n"},
    {"select ENAME from EMP where rowid = 7839", "ORA-01410: invalid ROWID\n"},
    {"select ENAME from EMP where rowid in ('x', 'y')", "ORA-01410: invalid ROWID\n"},
    {"select ENAME from EMP where rowid in (select rowid from EMP where EMPNO = 7839)", "ENAME\nKING\n"},
    {"select ENAME from EMP where rowid = (select rowid from EMP where EMPNO = 7839)", "ENAME\nKING\n"},
    // A sub-query of two items where one value is compared.
    {"select ENAME from EMP where SAL = (select 1, 2 from DUAL)", "ORA-00913: too many values\n"},
    {"select ENAME from EMP where (select 1, 2 from DUAL) < SAL", "ORA-00913: too many values\n"},
    {"select ENAME from EMP where SAL > all (select 1, 2 from DUAL)", "ORA-00913: too many values\n"},
    {"select ENAME from EMP where (EMPNO, SAL) = (select 7839, 5000 from DUAL)", "ENAME\nKING\n"},
    // DISTINCT sorts by what it selects.
    {"select distinct DEPTNO from EMP order by ENAME", "ORA-01791: not a SELECTed expression\n"},
    {"select distinct JOB from EMP order by upper(JOB)", "ORA-01791: not a SELECTed expression\n"},
    {"select distinct E.DEPTNO D, SAL * 0 Z from EMP E where SAL > 2900 order by E.DEPTNO desc, SAL * 0, 2",
     "D\tZ\n20\t0\n10\t0\n"},
    // A primary key holds no NULL; an index over a list of columns already indexed is refused.
    {"update EMP set EMPNO = null where EMPNO = 7839",
     "ORA-01407: cannot update (\"SCOTT\".\"EMP\".\"EMPNO\") to NULL\n"},
    {"insert into EMP (ENAME) values ('X')", "ORA-01400: cannot insert NULL into (\"SCOTT\".\"EMP\".\"EMPNO\")\n"},
    {"create table TK (A number, B varchar2(3) default 'x', primary key (A, B))", ""},
    {"insert into TK (B) values ('y')", "ORA-01400: cannot insert NULL into (\"SCOTT\".\"TK\".\"A\")\n"},
    {"create index EMP_I on EMP (EMPNO)", "ORA-01408: such column list already indexed\n"},
    {"create index EMP_J on EMP (ENAME, JOB)", ""},
    {"create index EMP_K on EMP (ENAME, JOB)", "ORA-01408: such column list already indexed\n"},
    {"create index EMP_L on EMP (JOB, ENAME)", ""},
    // The columns of a join by USING or a NATURAL join take no qualifier and come first in "*".
    {"select E.DEPTNO from EMP E join DEPT D using (DEPTNO)",
     "ORA-25154: column part of USING clause cannot have qualifier\n"},
    {"select ENAME from EMP natural join DEPT where DEPT.DEPTNO = 10",
     "ORA-25155: column used in NATURAL join cannot have qualifier\n"},
    {"select * from EMP E join DEPT D using (DEPTNO) where EMPNO = 7839",
     "DEPTNO\tEMPNO\tENAME\tJOB\tMGR\tHIREDATE\tSAL\tCOMM\tDNAME\tLOC\n"
     "10\t7839\tKING\tPRESIDENT\t\t17-NOV-81\t5000\t\tACCOUNTING\tNEW YORK\n"},
    {"select * from DEPT natural left join EMP where LOC = 'NEW YORK' order by EMPNO",
     "DEPTNO\tDNAME\tLOC\tEMPNO\tENAME\tJOB\tMGR\tHIREDATE\tSAL\tCOMM\n"
     "10\tACCOUNTING\tNEW YORK\t7782\tCLARK\tMANAGER\t7839\t09-JUN-81\t2450\t\n"
     "10\tACCOUNTING\tNEW YORK\t7839\tKING\tPRESIDENT\t\t17-NOV-81\t5000\t\n"},
    {"select power(-8, 1 / 3) from DUAL", "ORA-01428: argument '-8' is out of range\n"},
    // COALESCE and NULLIF convert nothing; a DATE never meets a number.
    {"select coalesce(COMM, 'none') from EMP", "ORA-00932: inconsistent datatypes: expected NUMBER got CHAR\n"},
    {"select nullif(DEPTNO, '10') from DEPT", "ORA-00932: inconsistent datatypes: expected NUMBER got CHAR\n"},
    {"select coalesce(COMM, SAL, 0) C, nullif(JOB, 'CLERK') J from EMP where EMPNO = 7839", "C\tJ\n5000\tPRESIDENT\n"},
    {"select ENAME from EMP where HIREDATE > 0", "ORA-00932: inconsistent datatypes: expected DATE got NUMBER\n"},
    {"select ENAME from EMP where 0 < HIREDATE + 1", "ORA-00932: inconsistent datatypes: expected NUMBER got DATE\n"},
    {"select ENAME from EMP where HIREDATE - date '1981-01-01' < 40", "ENAME\nSMITH\n"},
    // The territory's dates in a format.
    {"select to_char(date '2024-09-30', 'DL') L, to_char(date '2024-09-03', 'DS') S from DUAL",
     "L\tS\nMonday, September 30, 2024\t09/03/2024\n"},
    {"select to_char(sysdate, 'DL TS') from DUAL", "ORA-03001: unimplemented feature: date format element TS\n"},
    {"select to_char(sysdate, 'DL YYYY') from DUAL", "ORA-01821: date format not recognized\n"},
};

// The script keeps its state from row to row, and some rows exist to show that a refused statement
// leaves nothing behind. Selecting from V fails after two refused CREATE VIEW statements; once V
// is made it gives 10 * 2 = 20 and NEW YORK, and gives the same again after a refused CREATE OR
// REPLACE. USER_VIEWS then counts no VT. The index rows depend on order as well: EMP_J on (ENAME,
// JOB) must exist for EMP_K to be refused, while EMP_L on (JOB, ENAME) is accepted because the
// order of the columns makes it another list.
TEST(ServerErrors, AreTheServersErrors) {
  // The division gives the number of rows because ServerErrorCases is a real array here; a pointer
  // to its first element would give a meaningless count, so keep the expression next to the
  // array's own name. The whole table goes over in one call, since rows lean on earlier ones: KING
  // must still earn 5000 after the refused updates for the later queries on that salary to find
  // him, and splitting the table would mean repeating the setup of V, TK and the indexes.
  ExpectAnswers(ServerErrorCases, sizeof ServerErrorCases / sizeof *ServerErrorCases);
}

}  // namespace
