// What the server's dialect has not, or the library does not carry, is refused by name in every
// form it can be written in, never answered by the engine underneath nor taken for malformed SQL.
#include "ServerAnswers.h"

namespace {

using answers::Case;
using answers::ExpectAnswers;

// Pairs each statement with the exact text it must answer, and one test hands the whole table to
// ExpectAnswers. Features of the server that are not carried give ORA-03001 followed by the
// feature's name; functions and syntax that belong to the engine give the error the server's own
// parser would raise. Between them stand accepted statements, whose expected text is a header line
// and tab-separated rows, so that a check that refuses too much is noticed as well. The create,
// insert and select on the JSON_VALUE table at the end depend on each other and must keep their
// order.
const Case RefusedCases[] = {
    // The server's JSON and XML functions, whatever their arguments look like.
    {"select json_array(1, 2) from DUAL", "ORA-03001: unimplemented feature: JSON_ARRAY\n"},
    {"select json_array(1, null null on null returning varchar2(100)) from DUAL",
     "ORA-03001: unimplemented feature: JSON_ARRAY\n"},
    {"select json_object('a', 1) from DUAL", "ORA-03001: unimplemented feature: JSON_OBJECT\n"},
    {"select json_object(key 'a' value 1) from DUAL", "ORA-03001: unimplemented feature: JSON_OBJECT\n"},
    {"select json_object('a' value 1, 'b' : 2) from DUAL", "ORA-03001: unimplemented feature: JSON_OBJECT\n"},
    {"select json_object(*) from DEPT", "ORA-03001: unimplemented feature: JSON_OBJECT\n"},
    {"select json_arrayagg(DNAME order by DNAME returning clob) from DEPT",
     "ORA-03001: unimplemented feature: JSON_ARRAYAGG\n"},
    {"select json_objectagg(key DNAME value DEPTNO) from DEPT", "ORA-03001: unimplemented feature: JSON_OBJECTAGG\n"},
    {"select json_value('{\"a\":1}', '$.a' returning number default 0 on error) from DUAL",
     "ORA-03001: unimplemented feature: JSON_VALUE\n"},
    {"select json_query('{\"a\":[1]}', '$.a' with wrapper) from DUAL",
     "ORA-03001: unimplemented feature: JSON_QUERY\n"},
    {"select * from json_table('[1,2]', '$[*]' columns (N number path '$'))",
     "ORA-03001: unimplemented feature: JSON_TABLE\n"},
    {"select count(*) from DEPT where json_exists(DNAME, '$.a')", "ORA-03001: unimplemented feature: JSON_EXISTS\n"},
    {"select count(*) from DEPT where DNAME is json", "ORA-03001: unimplemented feature: IS JSON\n"},
    {"select count(*) from DEPT where DNAME is not json", "ORA-03001: unimplemented feature: IS JSON\n"},
    {"select xmlelement(name \"a\", 1) from DUAL", "ORA-03001: unimplemented feature: XMLELEMENT\n"},
    {"select xmlelement(\"a\", 1) from DUAL", "ORA-03001: unimplemented feature: XMLELEMENT\n"},
    {"select xmlforest(DNAME as \"n\", LOC) from DEPT", "ORA-03001: unimplemented feature: XMLFOREST\n"},
    {"select xmlagg(xmlelement(\"d\", DNAME) order by DNAME) from DEPT", "ORA-03001: unimplemented feature: XMLAGG\n"},
    {"select xmlserialize(content xmltype('<a/>') as varchar2(100)) from DUAL",
     "ORA-03001: unimplemented feature: XMLSERIALIZE\n"},
    {"select extractvalue(xmltype('<a>1</a>'), '/a') from DUAL", "ORA-03001: unimplemented feature: EXTRACTVALUE\n"},
    {"select * from xmltable('/a' passing xmltype('<a/>') columns N number path '.')",
     "ORA-03001: unimplemented feature: XMLTABLE\n"},
    // The server's clauses the library does not carry.
    {"select * from EMP match_recognize (order by SAL measures count(*) C pattern (A+) define A as SAL > 0)",
     "ORA-03001: unimplemented feature: MATCH_RECOGNIZE\n"},
    {"select DEPTNO, X from DEPT model dimension by (DEPTNO) measures (0 X) rules (X[10] = 1)",
     "ORA-03001: unimplemented feature: MODEL\n"},
    {"select * from DEPT D, lateral (select ENAME from EMP E where E.DEPTNO = D.DEPTNO)",
     "ORA-03001: unimplemented feature: LATERAL\n"},
    {"select * from DEPT D cross apply (select ENAME from EMP E where E.DEPTNO = D.DEPTNO)",
     "ORA-03001: unimplemented feature: CROSS APPLY\n"},
    {"select * from DEPT D outer apply (select ENAME from EMP E where E.DEPTNO = D.DEPTNO)",
     "ORA-03001: unimplemented feature: OUTER APPLY\n"},
    {"select count(*) from EMP sample (50)", "ORA-03001: unimplemented feature: SAMPLE\n"},
    {"select count(*) from EMP sample block (50) seed (1)", "ORA-03001: unimplemented feature: SAMPLE\n"},
    {"select count(*) from EMP as of timestamp sysdate - 1",
     "ORA-03001: unimplemented feature: AS OF (flashback query)\n"},
    {"select count(*) from EMP as of scn 1", "ORA-03001: unimplemented feature: AS OF (flashback query)\n"},
    {"select count(*) from EMP versions between scn minvalue and maxvalue",
     "ORA-03001: unimplemented feature: VERSIONS BETWEEN (flashback query)\n"},
    {"select DNAME from DEPT order by DNAME collate binary_ci", "ORA-03001: unimplemented feature: COLLATE\n"},
    // The engine's own functions, which the server has not.
    {"select printf('%d', 5) from DUAL", "ORA-00904: \"PRINTF\": invalid identifier\n"},
    {"select json_extract('{\"a\":1}', '$.a') from DUAL", "ORA-00904: \"JSON_EXTRACT\": invalid identifier\n"},
    {"select DNAME, typeof(DEPTNO) from DEPT", "ORA-00904: \"TYPEOF\": invalid identifier\n"},
    {"select iif(1 = 1, 2, 3) from DUAL", "ORA-00904: \"IIF\": invalid identifier\n"},
    {"select \"json_array\"(1) from DUAL", "ORA-00904: \"json_array\": invalid identifier\n"},
    {"select current_time from DUAL", "ORA-00904: \"CURRENT_TIME\": invalid identifier\n"},
    {"select date('now') from DUAL", "ORA-00936: missing expression\n"},
    {"select char(65) from DUAL", "ORA-00936: missing expression\n"},
    {"select max(1, 2) from DUAL", "ORA-00909: invalid number of arguments\n"},
    {"select trim('xax', 'x') from DUAL", "ORA-00909: invalid number of arguments\n"},
    // The engine's operators, quotes and parameters.
    {"select 5 % 3 from DUAL", "ORA-00911: invalid character\n"},
    {"select 5 & 3 from DUAL", "ORA-00911: invalid character\n"},
    {"select ~5 from DUAL", "ORA-00911: invalid character\n"},
    {"select ? from DUAL", "ORA-00911: invalid character\n"},
    {"select $X from DUAL", "ORA-00911: invalid character\n"},
    {"select [DNAME] from DEPT", "ORA-00911: invalid character\n"},
    {"select DNAME from DEPT limit 1", "ORA-00933: SQL command not properly ended\n"},
    {"insert into DEPT (DEPTNO) values (50), (60)", "ORA-00933: SQL command not properly ended\n"},
    {"select DNAME from DEPT where DNAME glob 'S*'", "ORA-00920: invalid relational operator\n"},
    {"select DNAME from DEPT where DNAME regexp ('S.*')", "ORA-00920: invalid relational operator\n"},
    // The engine's forms of statements and conditions.
    {"insert or replace into DEPT values (10, 'X', 'Y')", "ORA-00925: missing INTO keyword\n"},
    {"insert into DEPT values (10, 'X', 'Y') on conflict do nothing", "ORA-00933: SQL command not properly ended\n"},
    {"insert into DEPT values (50, 'X', 'Y') returning DEPTNO", "ORA-00925: missing INTO keyword\n"},
    {"update DEPT set LOC = 'X' returning DEPTNO", "ORA-00925: missing INTO keyword\n"},
    {"create table TS (N number) strict", "ORA-00922: missing or invalid option\n"},
    {"create table TW (N number primary key) without rowid", "ORA-00922: missing or invalid option\n"},
    {"select count(*) filter (where SAL > 0) from EMP", "ORA-00923: FROM keyword not found where expected\n"},
    {"select * from (values (1))", "ORA-00928: missing SELECT keyword\n"},
    {"select 1 from DUAL union all values (2)", "ORA-00928: missing SELECT keyword\n"},
    {"explain select 1 from DUAL", "ORA-00905: missing keyword\n"},
    {"select count(*) from EMP indexed by EMP_PK", "ORA-00933: SQL command not properly ended\n"},
    {"select count(*) from EMP where COMM is 300", "ORA-00908: missing NULL keyword\n"},
    {"select count(*) from EMP where COMM is not distinct from 300", "ORA-00908: missing NULL keyword\n"},
    {"select count(*) from EMP where ENAME is 'KING'", "ORA-00908: missing NULL keyword\n"},
    {"select count(*) from EMP where COMM isnull", "ORA-00920: invalid relational operator\n"},
    {"select count(*) from EMP where COMM not null", "ORA-00920: invalid relational operator\n"},
    {"select EMPNO, * from EMP", "ORA-00936: missing expression\n"},
    {"select *, EMPNO from EMP", "ORA-00923: FROM keyword not found where expected\n"},
    {"select count(*) from EMP where EMPNO in ()", "ORA-00936: missing expression\n"},
    {"select count(*) from EMP where EMPNO <> all ()", "ORA-00936: missing expression\n"},
    {"select count(*) from EMP E join DEPT D where E.DEPTNO = D.DEPTNO", "ORA-00905: missing keyword\n"},
    {"select count(*) from EMP E left join DEPT D", "ORA-00905: missing keyword\n"},
    // A value where a condition belongs.
    {"select count(*) from EMP where COMM", "ORA-00920: invalid relational operator\n"},
    {"select count(*) from EMP where 1", "ORA-00920: invalid relational operator\n"},
    {"select count(*) from EMP where SAL > 0 and (COMM or SAL < 0)", "ORA-00920: invalid relational operator\n"},
    {"select case when COMM then 1 end from EMP", "ORA-00920: invalid relational operator\n"},
    {"select DEPTNO from EMP group by DEPTNO having 1", "ORA-00920: invalid relational operator\n"},
    {"select count(*) from EMP E join DEPT D on E.DEPTNO", "ORA-00920: invalid relational operator\n"},
    {"select count(*) C from EMP where not (SAL between 1000 and 3000 and COMM is null) "
     "and case when SAL > 1000 then 1 end = 1 and regexp_like(ENAME, '^[A-W]') "
     "and not exists (select 1 from DUAL where 1 = 0) and (EMPNO, DEPTNO) in (select EMPNO, DEPTNO from EMP)",
     "C\n3\n"},
    // ... and the server's forms beside them answer.
    {"select count(*) C from EMP E join (DEPT D join EMP M on M.DEPTNO = D.DEPTNO) on E.EMPNO = M.EMPNO "
     "cross join DUAL where E.COMM is not null and E.MGR is not null",
     "C\n2\n"},
    {"select count(*) C from EMP join DEPT using (DEPTNO) left outer join EMP M on M.EMPNO = EMP.MGR", "C\n9\n"},
    {"select E.*, D.DNAME from EMP E, DEPT D where E.DEPTNO = D.DEPTNO and E.EMPNO = 7839",
     "EMPNO\tENAME\tJOB\tMGR\tHIREDATE\tSAL\tCOMM\tDEPTNO\tDNAME\n7839\tKING\tPRESIDENT\t\t17-NOV-81\t5000\t\t10"
     "\tACCOUNTING\n"},
    // The same words as names, and the types in their places, answer.
    {"create table JSON_VALUE (MODEL varchar2(5), SAMPLE number, CODE char(2), HEX date)", ""},
    {"insert into JSON_VALUE (MODEL, SAMPLE, CODE) values ('m', 1, 'x')", ""},
    {"select MODEL, SAMPLE, CODE, cast(CODE as char(3)) || '|' C from JSON_VALUE J where SAMPLE = 1",
     "MODEL\tSAMPLE\tCODE\tC\nm\t1\tx \tx  |\n"},
    {"select count(*) N, max(SAL) M, coalesce(null, 2) C from EMP where ENAME like ('S%')", "N\tM\tC\n2\t3000\t2\n"},
};

// The count comes from the array's size, so a new case needs no other change. An unknown function
// is named in upper case unless it was quoted: typeof gives "TYPEOF", but "json_array" in quotes
// keeps its small letters and is an unknown identifier, not the unimplemented JSON_ARRAY. Names
// the server does know fail differently: max(1, 2) gets an argument count error, and the type
// words date and char a missing expression. In the last table CODE is char(2), so 'x' prints with
// one trailing blank, and with two before the bar once cast to char(3).
TEST(Refused, ByNameInEveryForm) { ExpectAnswers(RefusedCases, sizeof RefusedCases / sizeof *RefusedCases); }

}  // namespace
