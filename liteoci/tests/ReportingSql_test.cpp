// The reporting SQL users write every day answers as the server answers it: change from the
// previous row and percent of total, paging by ROWNUM and by OFFSET/FETCH, date masks,
// regular expressions, hierarchies and multi-table inserts. What is not carried is refused
// with an ORA error that names it.
#include "ServerAnswers.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using answers::Case;

// The cases run logged on as A, a name their inline views also take as alias: an alias of
// the FROM clause is found before the schema of the same name.
void Expect(const Case* Cases, size_t Count) { answers::ExpectAnswers(Cases, Count, "A"); }

// A case pairs a statement with the full text it must print: headings and fields parted by tabs,
// one row to a line, nothing between the tabs for a NULL, or else the error text. Analytic
// functions see the rows WHERE leaves, which two cases pin down: where WHERE keeps KING alone his
// share is 5000/5000 = 1, while the view divides by the sum of the nine salaries, 5000/22925 =
// .2181, before the outer query picks him out.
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

// The nested paging case goes inside out: the top five salaries are KING, FORD, SCOTT, JONES and
// BLAKE, sorted by name they begin BLAKE, FORD, and the outer limit keeps those two. A row gets
// its number only as it passes the condition, so rownum > 1 tests 1 again for each candidate and
// lets none through. Cases with ROWNUM and no ordered view rest on the stored order of EMP, which
// begins KING, JONES, BLAKE, CLARK; adding or moving rows of that table changes their answers.
TEST(ReportingSql, AnalyticOperandsKeepAndRownumPaging) { Expect(AnalyticCases, std::size(AnalyticCases)); }

// Week numbers here follow three different counts. ISO weeks start on Monday and belong to the
// year that holds their Thursday, so Friday 2021-01-01 is still 2020-53. WW counts sevens from 1
// January and W from the first of the month: 14 December 2026 is day 348, giving (348-1)/7+1 = 50
// and (14-1)/7+1 = 2 in whole numbers. SSSSS is the second of the day, 13*3600 + 45*60 + 10 =
// 49510. RM pads to four places, hence two blanks after XII.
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
    // Dates read by the day of the year, a signed or grouped year, a Roman month and an era;
    // the points of an era or a time of day keep the case of its letters.
    {"select to_char(to_date('2024-060', 'YYYY-DDD'), 'YYYY-MM-DD') A, to_char(to_date('2024-366', 'YYYY-DDD'), "
     "'YYYY-MM-DD') B, to_char(to_date('2023-001', 'YYYY-DDD'), 'YYYY-MM-DD') C from DUAL",
     "A\tB\tC\n2024-02-29\t2024-12-31\t2023-01-01\n"},
    {"select to_date('2023-366', 'YYYY-DDD') from DUAL",
     "ORA-01848: day of year must be between 1 and 365 (366 for leap year)\n"},
    {"select to_char(to_date('2024 xii 05', 'SYYYY RM DD'), 'YYYY-MM-DD') A, "
     "to_char(to_date('2,024-IV-05', 'Y,YYY-RM-DD'), 'YYYY-MM-DD') B, "
     "to_char(to_date('05.06.2024 A.D.', 'DD.MM.YYYY AD'), 'YYYY-MM-DD') C from DUAL",
     "A\tB\tC\n2024-12-05\t2024-04-05\t2024-06-05\n"},
    {"select to_date('05.06.2024 XY', 'DD.MM.YYYY AD') from DUAL", "ORA-01856: BC/B.C. or AD/A.D. required\n"},
    {"select to_char(to_date('2024-05-06 15', 'YYYY-MM-DD HH24'), 'B.C. b.c. P.M. p.m. Ad') A from DUAL",
     "A\nA.D. a.d. P.M. p.m. Ad\n"},
    // TRUNC and ROUND by ISO weeks and years, weeks, quarters and centuries.
    {"select trunc(date '2026-12-17', 'IW') A, round(date '2026-12-17', 'IW') B, round(to_date('2026-12-17 13:00', "
     "'YYYY-MM-DD HH24:MI'), 'IW') C, trunc(date '2021-01-02', 'IYYY') D, trunc(date '2026-12-17', 'WW') E, "
     "trunc(date '2026-12-17', 'W') F from DUAL",
     "A\tB\tC\tD\tE\tF\n14-DEC-26\t14-DEC-26\t21-DEC-26\t30-DEC-19\t17-DEC-26\t15-DEC-26\n"},
    {"select round(date '2026-08-14', 'Q') A, round(date '2026-08-16', 'Q') B, "
     "to_char(trunc(date '2026-12-17', 'CC'), 'YYYY-MM-DD') C, round(date '2026-12-17', 'D') D from DUAL",
     "A\tB\tC\tD\n01-JUL-26\t01-OCT-26\t2001-01-01\t20-DEC-26\n"},
};

// Rounding turns at the middle of the unit. The ISO week of 17 December 2026 starts on Monday the
// 14th, and three and a half days later is Thursday noon: midnight of the 17th goes back to the
// 14th, 13:00 goes on to the 21st. With 'D' the week starts on Sunday the 13th, so the same
// midnight is past the middle and gives the 20th. Quarters turn on the 16th of their second month.
// Day 060 of 2024 is 31 + 29, the leap day.
TEST(ReportingSql, DateMasks) { Expect(DateMaskCases, std::size(DateMaskCases)); }

// The NLS argument of TO_CHAR, TO_NUMBER and TO_DATE is read, or refused by name; TO_NUMBER
// takes no more digits than its model has places for.
const Case NlsArgumentCases[] = {
    {"select to_char(1234567.891, '9G999G999D99', 'NLS_NUMERIC_CHARACTERS='',.''') A, "
     "to_char(1234567.891, '9,999,999.99', 'NLS_NUMERIC_CHARACTERS = '',.''') B, "
     "to_char(-0.5, 'FM990D00', 'nls_numeric_characters = '', '' nls_currency = ''EUR''') C from DUAL",
     "A\tB\tC\n 1.234.567,89\t 1,234,567.89\t-0,50\n"},
    {"select to_number('1.234.567,89', '9G999G999D99', 'NLS_NUMERIC_CHARACTERS='',.''') A, "
     "to_number('123.4', '999.9') B, to_number('-$1,234.50', '$9,999.99') C, to_number(' 42 ', '999') D from DUAL",
     "A\tB\tC\tD\n1234567.89\t123.4\t-1234.5\t42\n"},
    {"select to_char(date '2024-05-06', 'DD Mon YYYY', 'NLS_DATE_LANGUAGE=American') A, "
     "to_char(to_date('06-MAY-2024', 'DD-MON-YYYY', 'NLS_DATE_LANGUAGE = ENGLISH'), 'YYYY-MM-DD') B from DUAL",
     "A\tB\n06 May 2024\t2024-05-06\n"},
    {"select to_number('12345', '999') from DUAL", "ORA-01722: invalid number\n"},
    {"select to_number('123.456', '999.9') from DUAL", "ORA-01722: invalid number\n"},
    {"select to_number('1,234', '9999') from DUAL", "ORA-01722: invalid number\n"},
    {"select to_number('1A', 'XX') from DUAL", "ORA-03001: unimplemented feature: number format element X\n"},
    {"select to_number('1', '9', 'NLS_DATE_LANGUAGE = ENGLISH') from DUAL",
     "ORA-12702: invalid NLS parameter string used in SQL function\n"},
    {"select to_char(5, '9', 'NLS_NUMERIC_CHARACTERS = ''..''') from DUAL",
     "ORA-12702: invalid NLS parameter string used in SQL function\n"},
    {"select to_char(date '2024-05-06', 'DD Month YYYY', 'NLS_DATE_LANGUAGE=KLINGON') from DUAL",
     "ORA-12702: invalid NLS parameter string used in SQL function\n"},
    {"select to_date('06 Mai 2024', 'DD Month YYYY', 'NLS_DATE_LANGUAGE=Danish') from DUAL",
     "ORA-03001: unimplemented feature: NLS_DATE_LANGUAGE DANISH\n"},
};

// In NLS_NUMERIC_CHARACTERS the first character is the decimal sign and the second the group sign.
// They act on the elements D and G alone: 1234567.891 prints as 1.234.567,89 with G and D, yet as
// 1,234,567.89 where the model spells its comma and point. The leading blank is the place of the
// sign. TO_CHAR rounds to the places of the model, whereas TO_NUMBER refuses '123.456' under
// 999.9. Errors differ on purpose: a language that is known but not carried gives ORA-03001, an
// unknown one ORA-12702.
TEST(ReportingSql, NlsArgumentsAndNumberModels) { Expect(NlsArgumentCases, std::size(NlsArgumentCases)); }

// Months and days in the languages of the code page's countries: written in the element's case,
// padded to the language's longest name, read back in full or short and in any case; what the
// library does not write in a language is refused by name.
const Case DateLanguageCases[] = {
    {"select to_char(date '2024-03-06', 'Day|Month|Mon|Dy|DAY|mon|fmMonth', 'NLS_DATE_LANGUAGE=GERMAN') G, "
     "to_char(date '2024-05-06', 'DD Month YYYY', 'nls_date_language = german') M from DUAL",
     "G\tM\nMittwoch  |März     |Mär|Mi|MITTWOCH  |mär|März\t06 Mai       2024\n"},
    {"select to_char(date '2024-02-06', 'fmDay Month Dy Mon', 'NLS_DATE_LANGUAGE=French') F, "
     "to_char(date '2024-02-06', 'fmDay Month Dy Mon', 'NLS_DATE_LANGUAGE=Spanish') S, "
     "to_char(date '2024-02-06', 'fmDay Month Dy Mon', 'NLS_DATE_LANGUAGE=Italian') I, "
     "to_char(date '2024-02-06', 'fmDay Month Dy Mon', 'NLS_DATE_LANGUAGE=Dutch') D, "
     "to_char(date '2024-02-06', 'fmDay Month Dy Mon', 'NLS_DATE_LANGUAGE=Portuguese') P from DUAL",
     "F\tS\tI\tD\tP\nMardi Février Mar. Févr.\tMartes Febrero Mar Feb\tMartedì Febbraio Mar Feb\t"
     "Dinsdag Februari Di Feb\tTerça-feira Fevereiro Ter Fev\n"},
    {"select to_char(date '2024-12-07', 'DY MON', 'NLS_DATE_LANGUAGE=French') F, "
     "to_char(date '2024-08-03', 'Mon|Dy|Month', 'NLS_DATE_LANGUAGE=French') G from DUAL",
     "F\tG\nSAM. DÉC. \tAoût |Sam.|Août     \n"},
    {"select to_char(to_date('6 März 2024', 'DD Month YYYY', 'NLS_DATE_LANGUAGE=German'), 'YYYY-MM-DD') A, "
     "to_char(to_date('06-dez-24', 'DD-MON-RR', 'NLS_DATE_LANGUAGE=German'), 'YYYY-MM-DD') B, "
     "to_char(to_date('06 FÉVR. 2024', 'DD MON YYYY', 'NLS_DATE_LANGUAGE=French'), 'YYYY-MM-DD') C, "
     "to_char(to_date('miércoles 6 marzo 2024', 'Day DD Month YYYY', 'NLS_DATE_LANGUAGE=Spanish'), 'YYYY-MM-DD') D, "
     "to_char(to_date('juil. 2024', 'Month YYYY', 'NLS_DATE_LANGUAGE=French'), 'YYYY-MM') E from DUAL",
     "A\tB\tC\tD\tE\n2024-03-06\t2024-12-06\t2024-02-06\t2024-03-06\t2024-07\n"},
    {"select to_date('06 May 2024', 'DD Month YYYY', 'NLS_DATE_LANGUAGE=German') from DUAL",
     "ORA-01843: not a valid month\n"},
    {"select to_char(date '2024-03-06', 'HH:MI AM', 'NLS_DATE_LANGUAGE=German') from DUAL",
     "ORA-03001: unimplemented feature: date format element AM in NLS_DATE_LANGUAGE GERMAN\n"},
    {"select to_date('2024 AD', 'YYYY AD', 'NLS_DATE_LANGUAGE=Dutch') from DUAL",
     "ORA-03001: unimplemented feature: date format element AD in NLS_DATE_LANGUAGE DUTCH\n"},
    // The session's language: the default format, text read as a date, the NLS argument above it.
    {"alter session set NLS_DATE_LANGUAGE = German", ""},
    {"select date '2024-03-06' D, to_char(date '2024-10-06', 'Month Day') M, "
     "to_char(date '2024-10-06', 'Mon', 'NLS_DATE_LANGUAGE=American') E, "
     "case when date '2024-05-01' = '01-MAI-24' then 'Y' end C from DUAL",
     "D\tM\tE\tC\n06-MÄR-24\tOktober   Sonntag   \tOct\tY\n"},
    {"select to_date('01-MAY-24') from DUAL", "ORA-01843: not a valid month\n"},
    {"alter session set NLS_DATE_FORMAT = 'DD-MON-YYYY HH:MI PM'",
     "ORA-03001: unimplemented feature: date format element PM in NLS_DATE_LANGUAGE GERMAN\n"},
    {"alter session set NLS_DATE_LANGUAGE = 'PORTUGUESE'", ""},
    {"select to_char(date '2024-02-06', 'Day') || '|' D from DUAL", "D\nTerça-feira  |\n"},
    {"alter session set NLS_DATE_LANGUAGE = Danish", "ORA-03001: unimplemented feature: NLS_DATE_LANGUAGE DANISH\n"},
    {"alter session set NLS_DATE_LANGUAGE = Klingon",
     "ORA-12705: Cannot access NLS data files or invalid environment specified\n"},
    {"alter session set NLS_DATE_LANGUAGE = AMERICAN", ""},
    {"select date '2024-03-06' D from DUAL", "D\n06-MAR-24\n"},
    // The session's language names the dates too; messages in another are not carried.
    {"alter session set NLS_DATE_LANGUAGE = Italian", ""},
    {"alter session set NLS_LANGUAGE = German", "ORA-03001: unimplemented feature: NLS_LANGUAGE GERMAN\n"},
    {"alter session set NLS_LANGUAGE = Klingon",
     "ORA-12705: Cannot access NLS data files or invalid environment specified\n"},
    {"select to_char(date '2024-06-06', 'Mon') M from DUAL", "M\nGiu\n"},
    {"alter session set NLS_LANGUAGE = 'AMERICAN'", ""},
    {"select to_char(date '2024-06-06', 'Mon') M from DUAL", "M\nJun\n"},
};

// Padding counts characters, not bytes. German days fill the ten places of Donnerstag, so Mittwoch
// gets two blanks; months fill the nine of September, so März gets five although its umlaut takes
// two bytes in UTF-8. Portuguese Terça-feira, eleven characters, is filled to the thirteen of
// Segunda-feira. French short months fill five places, which leaves one blank after DÉC. and Août.
// The model fm removes the padding, and when reading, the full and the short name are both
// accepted for either element.
TEST(ReportingSql, DateLanguages) {
  // The accented names in the table are compared as UTF-8 text, so the client character set has to
  // be in place before the cases run. The object needs its name: an unnamed temporary would be
  // destroyed at the end of this statement, before the next line begins.
  ocitest::NlsLang utf8("AMERICAN_AMERICA.AL32UTF8");
  // The later cases lean on one another through the session, so their order matters. After the
  // switch to Italian the two refused settings of NLS_LANGUAGE must leave the language alone,
  // which the answer Giu shows; setting NLS_LANGUAGE to AMERICAN then resets the language of dates
  // as well, so the same query answers Jun. An argument in the call wins over the session: Oct
  // comes out while the session is German.
  Expect(DateLanguageCases, std::size(DateLanguageCases));
}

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

// CASE is checked before anything is evaluated: a text in ELSE is refused even where 1 = 1 makes
// that branch unreachable. DECODE converts the result it picks: decode(2, 1, 1, '5') + 1 turns '5'
// into a number and gives 6, while picking 'a' fails as an invalid number at run time. A date
// among numeric results has no such conversion and is refused by type though the first pair
// matches. NULL fits beside any type, in the first place or the last.
TEST(ReportingSql, ResultTypesOfCaseAndDecode) { Expect(ResultTypeCases, std::size(ResultTypeCases)); }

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
    {"select LEVEL from DUAL connect by LEVEL <= 10 fetch first 2 rows only", "LEVEL\n1\n2\n"},
    {"select ENAME from EMP start with MGR is null connect by prior EMPNO = MGR order siblings by ENAME "
     "offset 6 rows fetch next 2 rows only",
     "ENAME\nFORD\nSMITH\n"},
    {"select ENAME from EMP start with ENAME = 'KING' connect by prior EMPNO = MGR or (prior ENAME = 'SMITH' and "
     "ENAME = 'KING') order siblings by ENAME",
     "ORA-01436: CONNECT BY loop in user data\n"},
    // NOCYCLE follows no child already on the path and marks the row that has one.
    {"select ENAME, LEVEL, connect_by_iscycle C from EMP start with ENAME = 'KING' connect by nocycle prior EMPNO = "
     "MGR or (prior ENAME = 'SMITH' and ENAME = 'KING') order siblings by ENAME",
     "ENAME\tLEVEL\tC\nKING\t1\t0\nBLAKE\t2\t0\nALLEN\t3\t0\nWARD\t3\t0\nCLARK\t2\t0\nJONES\t2\t0\nFORD\t3\t0\n"
     "SMITH\t4\t1\nSCOTT\t3\t0\n"},
    {"select ENAME, LEVEL, connect_by_iscycle C from EMP start with ENAME = 'KING' connect by nocycle prior EMPNO = EMPNO",
     "ENAME\tLEVEL\tC\nKING\t1\t1\n"},
    {"select ENAME, connect_by_iscycle from EMP connect by prior EMPNO = MGR",
     "ORA-30930: NOCYCLE keyword is required with CONNECT_BY_ISCYCLE pseudo-column\n"},
    {"create table DAYS (N number(4), D date)", ""},
    {"insert into DAYS select LEVEL, date '2024-02-27' + LEVEL from DUAL connect by LEVEL <= 4", ""},
    {"insert into DAYS (N) select EMPNO from EMP start with MGR is null connect by prior EMPNO = MGR and LEVEL <= 2",
     ""},
    {"select count(*) C, sum(N) S, to_char(max(D), 'YYYY-MM-DD') M from DAYS", "C\tS\tM\n8\t30895\t2024-03-02\n"},
    {"select sum(N) from (select LEVEL N from DUAL connect by LEVEL <= 100000)", "SUM(N)\n5000050000\n"},
};

// WHERE acts on the finished tree: keeping leaves alone still shows BLAKE in the paths of ALLEN
// and WARD. NOCYCLE marks the row whose child is already on its path, so SMITH carries the 1 and
// not KING. The DAYS cases build on each other: four generated rows add 1+2+3+4 = 10 and end on
// 2024-03-02 because February 2024 has 29 days, then KING and his three direct reports add 30885,
// which makes 8 rows and 30895. The last sum is 100000 * 100001 / 2.
TEST(ReportingSql, Hierarchies) { Expect(HierarchyCases, std::size(HierarchyCases)); }

// Recursive WITH: the orders SEARCH asks for, a cycle marked by CYCLE or refused without it, a
// row that differs in any column from its ancestors being no cycle, and a deep walk.
const Case RecursiveWithCases[] = {
    {"with T (EMPNO, ENAME, LVL) as (select EMPNO, ENAME, 1 from EMP where MGR is null union all "
     "select E.EMPNO, E.ENAME, T.LVL + 1 from EMP E join T on E.MGR = T.EMPNO) "
     "search depth first by ENAME set ORD select ENAME, LVL, ORD from T order by ORD",
     "ENAME\tLVL\tORD\nKING\t1\t1\nBLAKE\t2\t2\nALLEN\t3\t3\nWARD\t3\t4\nCLARK\t2\t5\nJONES\t2\t6\n"
     "FORD\t3\t7\nSMITH\t4\t8\nSCOTT\t3\t9\n"},
    {"with T (EMPNO, ENAME) as (select EMPNO, ENAME from EMP where MGR is null union all "
     "select E.EMPNO, E.ENAME from EMP E, T where E.MGR = T.EMPNO) "
     "search depth first by ENAME desc set ORD select ENAME from T order by ORD",
     "ENAME\nKING\nJONES\nSCOTT\nFORD\nSMITH\nCLARK\nBLAKE\nWARD\nALLEN\n"},
    {"with T (EMPNO, ENAME) as (select EMPNO, ENAME from EMP where MGR is null union all "
     "select E.EMPNO, E.ENAME from EMP E, T where E.MGR = T.EMPNO) "
     "search breadth first by ENAME desc set ORD select ENAME from T order by ORD",
     "ENAME\nKING\nJONES\nCLARK\nBLAKE\nWARD\nSCOTT\nFORD\nALLEN\nSMITH\n"},
    // Up from SMITH, KING leading back to him.
    {"with T (EMPNO, MGR) as (select EMPNO, MGR from EMP where ENAME = 'SMITH' union all "
     "select E.EMPNO, nvl(E.MGR, 7369) from EMP E join T on E.EMPNO = T.MGR) "
     "search depth first by EMPNO set S cycle EMPNO set C to 'Y' default 'N' select * from T order by S",
     "EMPNO\tMGR\tS\tC\n7369\t7902\t1\tN\n7902\t7566\t2\tN\n7566\t7839\t3\tN\n7839\t7369\t4\tN\n"
     "7369\t7902\t5\tY\n"},
    {"with T (EMPNO, MGR) as (select EMPNO, MGR from EMP where ENAME = 'SMITH' union all "
     "select E.EMPNO, nvl(E.MGR, 7369) from EMP E join T on E.EMPNO = T.MGR where E.SAL > 0) "
     "cycle MGR set C to '*' default ' ' select count(*), count(nullif(C, '*')) from T",
     "COUNT(*)\tCOUNT(NULLIF(C,'*'))\n5\t4\n"},
    {"with T (EMPNO, MGR) as (select EMPNO, MGR from EMP where ENAME = 'SMITH' union all "
     "select E.EMPNO, nvl(E.MGR, 7369) from EMP E join T on E.EMPNO = T.MGR) select count(*) from T",
     "ORA-32044: cycle detected while executing recursive WITH query\n"},
    {"with T (EMPNO, MGR, N) as (select EMPNO, MGR, 1 from EMP where ENAME = 'SMITH' union all "
     "select E.EMPNO, nvl(E.MGR, 7369), N + 1 from EMP E join T on E.EMPNO = T.MGR where N < 7) "
     "select count(*) from T",
     "COUNT(*)\n7\n"},
    {"with N (X) as (select 1 from DUAL union all select X + 1 from N where X < 10000) select count(*), sum(X) from N",
     "COUNT(*)\tSUM(X)\n10000\t50005000\n"},
    {"with N as (select 1 X from DUAL union all select X + 1 from N where X < 3) select count(*) from N",
     "ORA-32039: recursive WITH clause must have column alias list\n"},
    {"with N (X) as (select 1 from DUAL union select X + 1 from N where X < 3) select count(*) from N",
     "ORA-32040: recursive WITH clause must use a UNION ALL operation\n"},
    {"with N (X) as (select 1 from DUAL union all select X + 1 from N where X < 3) search depth first by Y set S "
     "select X from N",
     "ORA-00904: \"Y\": invalid identifier\n"},
};

// The cycle cases climb from SMITH: 7369 to 7902, 7566, 7839, and nvl sends KING back to 7369.
// That fifth row is returned, marked and not followed further, so five rows come out and four stay
// unmarked; without CYCLE the repeat is an error. With the counter N in the row no two rows are
// equal, so the same loop is no cycle and ends at N < 7 with seven rows. Depth first puts a
// parent's whole subtree before its next sibling, breadth first finishes a level before the next.
TEST(ReportingSql, RecursiveWith) { Expect(RecursiveWithCases, std::size(RecursiveWithCases)); }

// SQL the server takes that was refused as malformed: PRIOR in the select list, alternative
// quoting (a ; inside it ends no statement of a script), and views made WITH READ ONLY or WITH
// CHECK OPTION.
const Case ValidSqlCases[] = {
    {"select ENAME, prior ENAME BOSS, LEVEL from EMP where LEVEL <= 2 start with MGR is null "
     "connect by prior EMPNO = MGR order siblings by ENAME",
     "ENAME\tBOSS\tLEVEL\nKING\t\t1\nBLAKE\tKING\t2\nCLARK\tKING\t2\nJONES\tKING\t2\n"},
    {"select q'[KING]' A, q'{it's; fine}' B, nq'<x>' C, Q'!a'b!' D, length(q'(;)') E from DUAL",
     "A\tB\tC\tD\tE\nKING\tit's; fine\tx\ta'b\t1\n"},
    {"select ENAME from EMP where ENAME = q'[KING]'", "ENAME\nKING\n"},
    {"select q'[KING]' from DUAL", "Q'[KING]'\nKING\n"},
    {"create view V20 as select EMPNO, ENAME from EMP where DEPTNO = 20 with check option constraint V20_CK", ""},
    {"create view VR as select ENAME, SAL * 2 S2 from EMP with read only", ""},
    {"select count(*) from V20", "COUNT(*)\n4\n"},
    {"select S2 from VR where ENAME = 'KING'", "S2\n10000\n"},
    {"update VR set ENAME = 'X'", "ORA-42399: cannot perform a DML operation on a read-only view\n"},
    {"insert into VR (ENAME) values ('X')", "ORA-42399: cannot perform a DML operation on a read-only view\n"},
    {"delete from VR", "ORA-42399: cannot perform a DML operation on a read-only view\n"},
    // A view's or a new table's query finds an alias before the schema of the same name.
    {"create view A.VA as select A.ENAME from EMP A where A.DEPTNO = 10", ""},
    {"select ENAME from VA order by ENAME", "ENAME\nCLARK\nKING\n"},
    {"create view VS as select A.* from DEPT A where A.DEPTNO = 10", ""},
    {"select DNAME from VS", "DNAME\nACCOUNTING\n"},
    {"create table TA as select A.ENAME from A.EMP A where A.SAL > 4000", ""},
    {"select * from A.TA", "ENAME\nKING\n"},
};

// The cases run logged on as A, so an alias A competes with the schema name. In A.EMP A the part
// after FROM is still a schema and table, while A.ENAME and A.SAL mean the alias; the following
// select from A.TA shows that the schema is found where no alias hides it. Alternative quoting
// takes the text as it stands: the apostrophe in it's needs no doubling, and length(q'(;)') is 1.
// Without an alias the heading keeps the quoting as written, apart from the letter q in capitals.
TEST(ReportingSql, ValidSqlIsNotTakenForMalformed) { Expect(ValidSqlCases, std::size(ValidSqlCases)); }

// Changes through a view of one table reach the table's rows the view shows; WITH CHECK OPTION
// refuses a row written outside the view's condition and keeps nothing of that statement.
const Case ViewChangeCases[] = {
    {"create view E10 as select * from EMP where DEPTNO = 10 with check option", ""},
    {"create view RICH as select E.EMPNO, E.ENAME, E.DEPTNO from EMP E where E.SAL > 2500", ""},
    {"insert into E10 (EMPNO, ENAME, DEPTNO) values (9001, 'NEW10', 10)", ""},
    {"insert into E10 (EMPNO, ENAME, DEPTNO) values (9002, 'NEW20', 20)",
     "ORA-01402: view WITH CHECK OPTION where-clause violation\n"},
    {"insert into E10 (EMPNO, ENAME, DEPTNO) select EMPNO + 1000, ENAME, DEPTNO from EMP where DEPTNO = 20",
     "ORA-01402: view WITH CHECK OPTION where-clause violation\n"},
    {"update E10 set DEPTNO = 20 where ENAME = 'CLARK'", "ORA-01402: view WITH CHECK OPTION where-clause violation\n"},
    {"update E10 set DEPTNO = case ENAME when 'KING' then 20 else 10 end",
     "ORA-01402: view WITH CHECK OPTION where-clause violation\n"},
    {"update E10 set SAL = SAL + 1 where ENAME = 'CLARK'", ""},
    {"select ENAME, DEPTNO, SAL from EMP where DEPTNO = 10 or EMPNO > 9000 order by ENAME",
     "ENAME\tDEPTNO\tSAL\nCLARK\t10\t2451\nKING\t10\t5000\nNEW10\t10\t\n"},
    // Without the option a row may leave the view; a change reaches only the rows it shows.
    {"insert into RICH values (9003, 'POOR', 10)", ""},
    {"select (select count(*) from RICH where EMPNO = 9003) V, (select count(*) from EMP where EMPNO = 9003) T "
     "from DUAL",
     "V\tT\n0\t1\n"},
    {"update RICH X set X.ENAME = lower(X.ENAME) where X.DEPTNO = 10", ""},
    {"delete RICH where DEPTNO = 20", ""},
    {"select ENAME from EMP where DEPTNO in (10, 20) order by ENAME",
     "ENAME\nCLARK\nNEW10\nPOOR\nSMITH\nking\n"},
    {"begin update E10 set DEPTNO = 30 where ENAME = 'CLARK'; end;",
     "ORA-01402: view WITH CHECK OPTION where-clause violation\nORA-06512: at line 1\n"},
    {"select DEPTNO from EMP where ENAME = 'CLARK'", "DEPTNO\n10\n"},
};

// The cases share one set of tables, and each listing proves what the statements before it did.
// CLARK at 2451 shows the allowed update, KING still in 10 shows that a statement failing on one
// row keeps none of its changes. POOR has no salary, so SAL > 2500 is unknown and the row is in
// EMP (1) but not in RICH (0). Through RICH the lower-case update reaches KING alone, and the
// delete takes JONES, FORD and SCOTT but leaves SMITH with 800.
TEST(ReportingSql, ChangesThroughAViewOfOneTable) { Expect(ViewChangeCases, std::size(ViewChangeCases)); }

// A statement may reach the library with the ";" that ended it in a script.
TEST(ReportingSql, AChangeThroughAViewTakesItsClosingSemicolon) {
  // Locals are destroyed in reverse order, so the session declared after the directory goes first,
  // while the database files it uses are still there. Keep this order.
  ocitest::TempDb Db;
  ocitest::Session S;
  ASSERT_EQ(S.logon("scott", "tiger", Db.dir), OCI_SUCCESS);
  ASSERT_EQ(S.exec("create table T1 (N number, K number)"), OCI_SUCCESS);
  // The condition K = 1 decides the three changes below: a row may be written through V1 as long
  // as its K stays 1.
  ASSERT_EQ(S.exec("create view V1 as select * from T1 where K = 1 with check option"), OCI_SUCCESS);
  // K is 1 in the new row, so the check option lets it through. The message of the session is
  // printed on failure, since the return code alone does not tell a syntax error from a refused
  // row.
  EXPECT_EQ(S.exec("insert into V1 values (1, 1);"), OCI_SUCCESS) << S.error();
  // This statement has a WHERE of its own, which has to hold together with that of the view, and
  // the semicolon follows it directly.
  EXPECT_EQ(S.exec("update V1 set N = 2 where N = 1;"), OCI_SUCCESS) << S.error();
  // With no WHERE the semicolon comes straight after the new value. K = 2 would move the row out
  // of the view, so the change itself must be refused, not merely the text.
  EXPECT_EQ(S.exec("update V1 set K = 2;"), OCI_ERROR);
  // The code OCI_ERROR would also come from a failure to parse the semicolon; the exact message
  // shows that the check option was what refused the row.
  EXPECT_EQ(S.error(), "ORA-01402: view WITH CHECK OPTION where-clause violation");
  // Both columns are read as one number: N = 2 and K = 1 give 2 * 10 + 1 = 21. A lost first update
  // would show 11, and a refused update that kept its change 22.
  EXPECT_EQ(S.value("select N * 10 + K from T1"), "21");
}

// SQL the server refuses must not pass here first.
const Case ServerRefusesCases[] = {
    {"select ENAME N from EMP where DEPTNO = 10 union select DNAME D from DEPT order by D",
     "ORA-00904: \"D\": invalid identifier\n"},
    {"select ENAME N from EMP where DEPTNO = 10 union select DNAME D from DEPT order by N desc",
     "N\nSALES\nRESEARCH\nKING\nCLARK\nACCOUNTING\n"},
    {"select ENAME from EMP where DEPTNO = 10 union all select DNAME from DEPT where DEPTNO = 10 order by 1",
     "ENAME\nACCOUNTING\nCLARK\nKING\n"},
    // Quoted names are case-sensitive on the server: two columns that differ only in case are
    // refused by name, not as the same name twice.
    {"create table QQ (\"a\" number, \"A\" number)",
     "ORA-03001: unimplemented feature: column names that differ only in case\n"},
    {"create table QQ (A number, \"a\" number)",
     "ORA-03001: unimplemented feature: column names that differ only in case\n"},
    {"create table QQ (\"a\" number, a number)",
     "ORA-03001: unimplemented feature: column names that differ only in case\n"},
    {"create table QQ (A number, a number)", "ORA-00957: duplicate column name\n"},
    {"create table \"Qq\" (\"a b\" number, \"A\" number)", ""},
    {"select \"a b\" from \"Qq\"", "a b\n"},
    // A column named in quotes with small letters is found only as written; aliases, the column
    // lists of WITH queries and other tables' columns of the name in capitals still are.
    {"create table QC (\"Val\" number, ID number)", ""},
    {"insert into QC values (1, 10)", ""},
    {"select VAL from QC", "ORA-00904: \"VAL\": invalid identifier\n"},
    {"select Q.val from QC Q", "ORA-00904: \"Q\".\"VAL\": invalid identifier\n"},
    {"select \"VAL\" from QC", "ORA-00904: \"VAL\": invalid identifier\n"},
    {"update QC set val = 2", "ORA-00904: \"VAL\": invalid identifier\n"},
    {"insert into QC (val, ID) values (3, 30)", "ORA-00904: \"VAL\": invalid identifier\n"},
    {"select ID from QC where val = 1 or \"Val\" = 1", "ORA-00904: \"VAL\": invalid identifier\n"},
    {"select \"Val\", ID from QC where \"Val\" = 1", "Val\tID\n1\t10\n"},
    {"select \"Val\" val from QC order by val", "VAL\n1\n"},
    {"with W (val) as (select \"Val\" from QC) select val from W", "VAL\n1\n"},
    {"create table QD (VAL number)", ""},
    {"insert into QD values (5)", ""},
    {"select QD.val, QC.\"Val\" from QC, QD", "VAL\tVal\n5\t1\n"},
    {"create table QL (\"Level\" number, \"Date\" date)", ""},
    {"insert into QL values (7, date '2024-01-02')", ""},
    {"select \"Level\", rownum R from QL where \"Date\" < date '2025-01-01' and user is not null",
     "Level\tR\n7\t1\n"},
    // An expression is named by its text: capitals outside quotes, a quoted name as written, 30 bytes.
    {"select \"Level\"+1, nvl( \"Level\", 0 ), -\"Level\", \"Level\" || '\"x' from QL",
     "\"Level\"+1\tNVL(\"Level\",0)\t-\"Level\"\t\"Level\"||'\"X'\n8\t7\t-7\t7\"x\n"},
    {"select \"Level\"+1+2+3+4+5+6+7+8+9+10+11 from QL", "\"Level\"+1+2+3+4+5+6+7+8+9+10+1\n73\n"},
};

// A set operation takes its column names from the first query, so ORDER BY knows N and not D.
// Names without quotes are put in capitals, which is why val is reported as "VAL". The refused
// tables can share the name QQ because none of them is created. In the last case the heading is
// cut at 30 bytes: "Level" with its quotes takes 7, +1 to +9 take 18, +10 takes 3, and of +11 only
// +1 is left, while the value is still the full 7 + 66 = 73.
TEST(ReportingSql, WhatTheServerRefusesIsRefused) { Expect(ServerRefusesCases, std::size(ServerRefusesCases)); }

// Names are at most 128 characters long, quoted or not.
TEST(ReportingSql, NamesPastTheirLengthAreRefused) {
  ocitest::TempDb Db;
  ocitest::Session S;
  ASSERT_EQ(S.logon("scott", "tiger", Db.dir), OCI_SUCCESS);
  // The parentheses ask for 128 copies of one letter; braces would be read as a list of two
  // characters.
  std::string Longest(128, 'N');
  // The longest name allowed must still work, which guards against a limit set one too low. The
  // table also stays behind for the next check: were the longer name below cut to 128 characters,
  // it would collide with this one and give another error.
  EXPECT_EQ(S.exec("create table " + Longest + " (C number)"), OCI_SUCCESS) << S.error();
  // One more character makes 129, tried as the name of a new table, as a quoted alias and as a
  // column that is looked up, so the check cannot sit in CREATE TABLE alone. The entries have to
  // be of one type for the loop to deduce its list; each is a std::string because it is joined
  // with Longest, and a bare literal added here would not compile.
  for (const std::string& Sql : {"create table " + Longest + "X (C number)", "select 1 \"" + Longest + "x\" from DUAL",
                                 "select " + Longest + "X from DUAL"}) {
    // EXPECT rather than ASSERT lets the remaining statements run after a failure, and the
    // statement is printed to tell which of them it was.
    EXPECT_EQ(S.exec(Sql), OCI_ERROR) << Sql;
    // The length has to be found before the name is looked up: for the column the answer would
    // otherwise be an invalid identifier.
    EXPECT_EQ(S.error(), "ORA-00972: identifier is too long") << Sql;
  }
}

// The query of a cycle without a guard ends at once with its error, never running on.
TEST(ReportingSql, ARecursiveWithOverACycleEndsWithItsError) {
  ocitest::TempDb Db;
  ocitest::Session S;
  ASSERT_EQ(S.logon("scott", "tiger", Db.dir), OCI_SUCCESS);
  // PARENT refers to the ID of another row, with no constraint against a loop.
  ASSERT_EQ(S.exec("create table LP (ID number, PARENT number)"), OCI_SUCCESS);
  // The two rows are each other's parent. The walk starts at ID 1, finds the row with PARENT 1,
  // which is ID 2, then the row with PARENT 2, which is ID 1 again: the third row equals the
  // first, and that is where the cycle has to be noticed.
  ASSERT_EQ(S.exec("insert into LP values (1, 2)"), OCI_SUCCESS);
  ASSERT_EQ(S.exec("insert into LP values (2, 1)"), OCI_SUCCESS);
  // Should it run on, the break ends it with another error and the test fails all the same.
  std::atomic<bool> Done{false};
  // The watcher borrows S and Done by reference, so it must be joined before they go out of scope.
  // Done is atomic because one thread writes it while the other reads it; with a plain bool that
  // would be a data race, and the loop might not see the change.
  std::thread Watch([&] {
    // 300 naps of 100 ms make a limit of about 30 seconds. Sleeping in short pieces lets the
    // thread notice Done within about a tenth of a second, so a passing test does not wait for the
    // limit.
    for (int I = 0; I < 300 && !Done; ++I) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // OCIBreak is meant to be called from another thread while a call is under way on the service
    // context, which is the case here: the test thread is still inside exec. Done is asked once
    // more because the loop also ends when the query has finished, and then there is nothing to
    // interrupt.
    if (!Done) OCIBreak(S.svc, nullptr);
  });
  // steady_clock does not jump when the time of the machine is set, so the limit checked below
  // measures elapsed time alone.
  auto Start = std::chrono::steady_clock::now();
  // This has to stay an EXPECT. A failing ASSERT would return from the test at once and destroy
  // Watch while it is still joinable, which makes std::thread call std::terminate and ends the
  // whole run.
  EXPECT_EQ(S.exec("with C (ID) as (select ID from LP where ID = 1 union all "
                   "select L.ID from LP L join C on L.PARENT = C.ID) select count(*) from C"),
            OCI_ERROR);
  // Done must be set before the join. The other way round the join would wait out the full thirty
  // seconds, and the watcher would then send a break with no query running.
  Done = true;
  Watch.join();
  // The message is read after the join, when no other thread can use the session. Its text tells
  // the cycle found by the library from a query stopped by the watcher, as both return OCI_ERROR.
  EXPECT_EQ(S.error(), "ORA-32044: cycle detected while executing recursive WITH query");
  // The measured time includes the join and so up to one nap of 100 ms. Five seconds leaves room
  // for a slow machine and is still far below the thirty of the watcher, so a late end fails here
  // even before a break comes into play.
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(5));
}

// Regular expressions with the server's match parameters and POSIX classes.
const Case RegexCases[] = {
    {"select ENAME from EMP where regexp_like(ENAME, '^[AS]') order by 1", "ENAME\nALLEN\nSCOTT\nSMITH\n"},
    {"select ENAME from EMP where regexp_like(ENAME, '^s', 'i') and not regexp_like(ENAME, 'ith$') order by 1",
     "ENAME\nSCOTT\nSMITH\n"},
    {"select regexp_substr('abc123def45', '[0-9]+') A, regexp_substr('abc123def45', '[0-9]+', 1, 2) B, "
     "regexp_substr('john.doe@x.com', '([a-z]+)\\.([a-z]+)', 1, 1, null, 2) C, regexp_substr('abc', 'x') D from DUAL",
     "A\tB\tC\tD\n123\t45\tdoe\t\n"},
    {"select regexp_instr('abc123', '[[:digit:]]') A, regexp_instr('abc123', '\\d+', 1, 1, 1) B, "
     "regexp_instr('abc', 'x') C, regexp_count('banana', 'an') D, regexp_count('banana', 'a', 3) E from DUAL",
     "A\tB\tC\tD\tE\n4\t7\t0\t2\t2\n"},
    {"select regexp_replace('2024-01-05', '(\\d+)-(\\d+)-(\\d+)', '\\3.\\2.\\1') A, "
     "regexp_replace('a  b   c', ' +', ' ') B, regexp_replace('aaa', 'a', 'b', 1, 2) C, "
     "regexp_replace('Hello', '[[:upper:]]') D from DUAL",
     "A\tB\tC\tD\n05.01.2024\ta b c\taba\tello\n"},
    {"select regexp_count('AbA', 'a') C, regexp_count('AbA', 'a', 1, 'i') I, regexp_count('A b', 'a b', 1, 'ix') X, "
     "regexp_count('a' || chr(10) || 'b', 'a.b') D, regexp_count('a' || chr(10) || 'b', 'a.b', 1, 'n') N, "
     "regexp_count('a' || chr(10) || 'b', '^b', 1, 'm') M from DUAL",
     "C\tI\tX\tD\tN\tM\n0\t2\t0\t0\t1\t1\n"},
    {"select regexp_substr('x', '(a') from DUAL", "ORA-12725: unmatched parentheses in regular expression\n"},
    {"select regexp_substr('x', '[a') from DUAL", "ORA-12726: unmatched bracket in regular expression\n"},
    {"select regexp_like('a', 'a', 'z') from DUAL", "ORA-01760: illegal argument for function\n"},
    {"select regexp_substr('a', 'a', 0) from DUAL", "ORA-01428: argument '0' is out of range\n"},
};

// Positions count from 1. In 'abc123' the digits stand at 4 to 6, and the last argument 1 asks for
// the place after the match, 7. Where nothing matches, REGEXP_INSTR gives 0 and REGEXP_SUBSTR
// gives NULL. Counting 'a' in 'banana' from position 3 leaves out the first one and gives 2. The
// flag x drops blanks from the pattern but not from the text, so 'a b' becomes 'ab' and no longer
// matches 'A b'. Matching minds case unless i is given, which keeps SMITH in spite of 'ith$'.
TEST(ReportingSql, RegularExpressions) { Expect(RegexCases, std::size(RegexCases)); }

// TRIM's own syntax, literals of timestamps and intervals, and dates moved by intervals.
const Case LiteralCases[] = {
    {"select trim(leading 'x' from 'xxaxx') A, trim(trailing 'x' from 'xxaxx') B, trim(both 'x' from 'xxaxx') C, "
     "trim('x' from 'xxaxx') D, '[' || trim(from '  a  ') || ']' E, trim(null from 'a') F from DUAL",
     "A\tB\tC\tD\tE\tF\naxx\txxa\ta\ta\t[a]\t\n"},
    {"select trim('xy' from 'xxaxx') from DUAL", "ORA-30001: trim set should have only one character\n"},
    {"select date '2024-01-05' + interval '1' day A, to_char(timestamp '2024-01-05 10:20:30.5' + "
     "interval '2 01:30:00' day to second, 'YYYY-MM-DD HH24:MI:SS') B, date '2024-01-15' + interval '1' month C, "
     "HIREDATE - interval '10' day D, date '2024-01-31' - interval '1-1' year to month E from EMP where EMPNO = 7839",
     "A\tB\tC\tD\tE\n06-JAN-24\t2024-01-07 11:50:30\t15-FEB-24\t07-NOV-81\t31-DEC-22\n"},
    {"select interval '1-6' year to month A, interval '90' minute B, interval '3' month C, "
     "to_char(interval '5' hour + date '2024-01-01', 'HH24:MI') D from DUAL",
     "A\tB\tC\tD\n+01-06\t+00 01:30:00.000000\t+00-03\t05:00\n"},
    {"select date '2024-01-31' + interval '1' month from DUAL", "ORA-01839: date not valid for month specified\n"},
    {"select interval '1-13' year to month from DUAL", "ORA-01867: the interval is invalid\n"},
    {"select timestamp '2024-13-01 00:00:00' from DUAL", "ORA-01843: not a valid month\n"},
};

// Adding an interval of months keeps the day or fails: 31 January plus one month would be 31
// February and is refused, not moved to the end of the month, while 31 January 2024 less one year
// and one month is a real 31 December 2022. Intervals of days carry through the time: 10:20:30 on
// the 5th plus 2 days 01:30 is 11:50:30 on the 7th. The month field of a year-to-month literal
// ends at 11, so 1-13 is invalid. TRIM removes a single character from the ends and leaves the
// middle alone.
TEST(ReportingSql, TrimLiteralsAndIntervals) { Expect(LiteralCases, std::size(LiteralCases)); }

// OFFSET and FETCH, and inserts into several tables at once.
const Case PagingAndInsertCases[] = {
    {"select ENAME from EMP order by SAL desc, ENAME offset 2 rows fetch next 3 rows only",
     "ENAME\nSCOTT\nJONES\nBLAKE\n"},
    {"select ENAME from (select ENAME, SAL from EMP order by SAL desc fetch first 2 rows with ties) order by ENAME",
     "ENAME\nFORD\nKING\nSCOTT\n"},
    {"select SAL from EMP order by 1 desc offset 1 row fetch first 1 rows with ties", "SAL\n3000\n3000\n"},
    {"select ENAME from EMP order by ENAME fetch first row only", "ENAME\nALLEN\n"},
    {"select ENAME from EMP order by ENAME offset 7 rows", "ENAME\nSMITH\nWARD\n"},
    {"select ENAME from EMP order by ENAME fetch first 0 rows only", "ENAME\n"},
    {"select DEPTNO from EMP union select DEPTNO from DEPT order by 1 fetch first 2 rows only", "DEPTNO\n10\n20\n"},
    {"select count(*) from (select ENAME from EMP order by ENAME fetch first 3 rows only)", "COUNT(*)\n3\n"},
    {"select ENAME from EMP fetch first 10 percent rows only", "ORA-03001: unimplemented feature: FETCH ... PERCENT\n"},
    {"select ENAME from EMP where rownum < 3 fetch first 1 rows only",
     "ORA-03001: unimplemented feature: ROWNUM with OFFSET or FETCH\n"},
    {"create table HI (ENAME varchar2(10), SAL number)", ""},
    {"create table LO (ENAME varchar2(10), SAL number)", ""},
    {"create table JOBS (J varchar2(10))", ""},
    {"insert all into HI values (ENAME, SAL) into JOBS (J) values (JOB) select ENAME, SAL, JOB from EMP "
     "where DEPTNO = 10",
     ""},
    {"select ENAME, SAL, (select count(*) from JOBS) J from HI order by 1", "ENAME\tSAL\tJ\nCLARK\t2450\t2\n"
     "KING\t5000\t2\n"},
    {"insert first when SAL >= 3000 then into HI values (ENAME, SAL) when SAL >= 2000 then into LO "
     "values (ENAME, SAL) else into JOBS values (ENAME) select ENAME, SAL from EMP where DEPTNO <> 10",
     ""},
    {"select (select count(*) from HI) H, (select listagg(ENAME, ',') within group (order by ENAME) from LO) L, "
     "(select listagg(J, ',') within group (order by J) from JOBS) J from DUAL",
     "H\tL\tJ\n4\tBLAKE,JONES\tALLEN,MANAGER,PRESIDENT,SMITH,WARD\n"},
    {"insert all when SAL > 2900 then into LO values (ENAME, SAL) when SAL > 2000 then into LO values (ENAME, 0) "
     "select ENAME, SAL from EMP where DEPTNO = 20",
     ""},
    {"select ENAME, SAL from LO where ENAME <> 'BLAKE' order by 1, 2",
     "ENAME\tSAL\nFORD\t0\nFORD\t3000\nJONES\t0\nJONES\t2975\nJONES\t2975\nSCOTT\t0\nSCOTT\t3000\n"},
    {"insert all into HI values (ENAME, SAL) select ENAME, SAL from HI",
     "ORA-03001: unimplemented feature: INSERT ALL whose query reads a target table or a sequence\n"},
};

// Answers that once came back wrong without an error, and statements once refused that the
// server answers.
const Case WrongAnswerCases[] = {
    // ROWNUM numbers the rows as they leave WHERE, before any analytic function ranks them.
    {"select ENAME, rank() over (order by SAL desc) R, row_number() over (order by SAL) N from EMP "
     "where rownum <= 3",
     "ENAME\tR\tN\nKING\t1\t3\nJONES\t2\t2\nBLAKE\t3\t1\n"},
    {"select ENAME from EMP where DEPTNO = 20 and rownum between 1 and 2 order by ENAME", "ENAME\nJONES\nSCOTT\n"},
    {"select count(*) from EMP where rownum between 2 and 3", "COUNT(*)\n0\n"},
    // An analytic function's ORDER BY sorts NULLs last ascending and first descending.
    {"select ENAME, row_number() over (order by COMM) R, rank() over (order by COMM desc) D, first_value(COMM) over "
     "(order by COMM) F, sum(COMM) over (order by COMM desc) S, lag(ENAME) over (order by COMM nulls first, ENAME) G "
     "from EMP where DEPTNO = 30 order by ENAME",
     "ENAME\tR\tD\tF\tS\tG\nALLEN\t1\t3\t300\t800\tBLAKE\nBLAKE\t3\t1\t300\t\t\nWARD\t2\t2\t300\t500\tALLEN\n"},
    // In a set operation each query counts its own rows.
    {"select ENAME from EMP where rownum < 2 union select DNAME from DEPT",
     "ENAME\nACCOUNTING\nKING\nRESEARCH\nSALES\n"},
    {"select DNAME from DEPT where DEPTNO = 10 union all select ENAME from EMP where rownum < 3 order by 1",
     "DNAME\nACCOUNTING\nJONES\nKING\n"},
    // Text in arithmetic is a number to the server, never a date.
    {"select '2024-01-01' - 1 from DUAL", "ORA-01722: invalid number\n"},
    {"select '5' + 1 A, 2 - '1' B, HIREDATE + '1' C from EMP where EMPNO = 7839", "A\tB\tC\n6\t1\t18-NOV-81\n"},
    // The queries of a set operation agree in each column's type.
    {"select 1 from DUAL union select 'a' from DUAL",
     "ORA-01790: expression must have same datatype as corresponding expression\n"},
    {"select ENAME, SAL from EMP union all select DNAME, LOC from DEPT",
     "ORA-01790: expression must have same datatype as corresponding expression\n"},
    {"select HIREDATE from EMP where EMPNO = 7839 union all select null from DUAL union all select sysdate - 1 "
     "from DUAL where 1 = 0 order by 1",
     "HIREDATE\n17-NOV-81\n\n"},
    // FX: the text exactly as the format has it.
    {"select to_date('2024-5-6', 'FXYYYY-MM-DD') from DUAL",
     "ORA-01862: the numeric value does not match the length of the format item\n"},
    {"select to_date('06/05/24', 'FXDD-MM-RR') from DUAL", "ORA-01861: literal does not match format string\n"},
    {"select to_date('2024-05', 'FXYYYY-MM-DD') from DUAL", "ORA-01840: input value not long enough for date format\n"},
    {"select to_date('2024-05-06', 'FXYYYY-MM-DD') A, to_date('2024-5-6', 'FXFMYYYY-MM-DD') B from DUAL",
     "A\tB\n06-MAY-24\t06-MAY-24\n"},
    // An inline view's alias is found before the schema of the same name, here the user's own.
    {"select A.ENAME from (select ENAME from EMP order by SAL desc, ENAME) A where rownum <= 2", "ENAME\nKING\nFORD\n"},
    {"select A.* from (select ENAME, SAL from EMP order by SAL desc, ENAME) A where rownum <= 2",
     "ENAME\tSAL\nKING\t5000\nFORD\t3000\n"},
    {"select count(*) from EMP A where A.DEPTNO = 10", "COUNT(*)\n2\n"},
    // ORDER BY a select item's alias beside ROWNUM sorts the rows the limit let through.
    {"select ENAME, SAL S from EMP where rownum <= 3 order by S", "ENAME\tS\nBLAKE\t2850\nJONES\t2975\nKING\t5000\n"},
    {"select ENAME SAL, SAL X from EMP where rownum <= 3 order by SAL desc", "SAL\tX\nKING\t5000\nJONES\t2975\nBLAKE\t2850\n"},
    // A TIMESTAMP has a time of day to extract; a DATE has not.
    {"select extract(hour from timestamp '2024-01-01 10:11:12') H, extract(minute from timestamp '2024-01-01 "
     "10:11:12') M, extract(second from timestamp '2024-01-01 10:11:12') S, extract(year from systimestamp) - "
     "extract(year from sysdate) Y, sign(extract(hour from systimestamp) + 1) Z from DUAL",
     "H\tM\tS\tY\tZ\n10\t11\t12\t0\t1\n"},
    {"select extract(hour from cast(HIREDATE as timestamp)) H from EMP where EMPNO = 7839", "H\n0\n"},
    {"select extract(hour from sysdate) from DUAL", "ORA-30076: invalid extract field for extract source\n"},
    // Comparisons with ANY, SOME and ALL, the server's three values kept (no value: ANY fails, ALL
    // holds; a NULL among them leaves the comparison unknown where no other value decides it).
    {"select ENAME from EMP where SAL > all (select SAL from EMP where DEPTNO = 30) order by 1",
     "ENAME\nFORD\nJONES\nKING\nSCOTT\n"},
    {"select ENAME from EMP E where SAL > some (select SAL from EMP where DEPTNO = E.DEPTNO) and HIREDATE < any "
     "(date '1981-03-01', date '1981-01-01') order by 1",
     "ENAME\nALLEN\n"},
    {"select ENAME from EMP where ENAME = any ('KING', 'FORD') or SAL >= all (select max(SAL) from EMP group by "
     "DEPTNO) order by 1",
     "ENAME\nFORD\nKING\n"},
    {"select count(*) A, (select count(*) from EMP where DEPTNO = 10 and SAL > all (select SAL from EMP where "
     "DEPTNO = 99)) B, (select count(*) from EMP where not (SAL > any (select COMM from EMP))) C, (select count(*) "
     "from EMP where COMM <> all (select COMM from EMP where COMM is not null)) D from EMP where SAL > all "
     "(select COMM from EMP)",
     "A\tB\tC\tD\n0\t2\t0\t0\n"},
    // An interval literal names its item as written.
    {"select HIREDATE + interval '1' year from EMP where EMPNO = 7369", "HIREDATE+INTERVAL'1'YEAR\n17-DEC-81\n"},
    // Text literals are CHAR: they compare blank-padded; an empty one is NULL.
    {"select 'r' R from DUAL where 'a' = 'a  ' and 'a ' >= 'a' and not 'a ' <> 'a' and 'ab' > 'a ' and 'it''s ' = "
     "'it''s'",
     "R\nr\n"},
    {"select 'r' R from DUAL where ' ' = ''", "R\n"},
    {"select case when 'a ' = 'a' then 'eq' else 'ne' end R from DUAL", "R\neq\n"},
    {"select 'r' R from DUAL where 'a ' in ('b', 'a') and 'a' in ('a  ') and 'a ' not in ('b') and "
     "not 'a ' not in ('a')",
     "R\nr\n"},
    {"select 'r' R from DUAL where 'a' in ('b', '') or ' ' in ('')", "R\n"},
    // PIVOT and UNPIVOT are refused by name.
    {"select * from (select DEPTNO, SAL from EMP) pivot (sum(SAL) for DEPTNO in (10, 20))",
     "ORA-03001: unimplemented feature: PIVOT\n"},
    {"select * from EMP unpivot include nulls (V for C in (SAL, COMM))", "ORA-03001: unimplemented feature: UNPIVOT\n"},
};

// The statistics of reporting, as aggregates and as analytic functions: NULLs are left out (for
// pairs, a row where either is NULL); the sample statistics of one row are NULL, STDDEV and
// VARIANCE of one row 0.
const Case StatisticCases[] = {
    {"select median(SAL) M, percentile_cont(0.5) within group (order by SAL) C, percentile_disc(0.5) within group "
     "(order by SAL) D, percentile_cont(0.25) within group (order by SAL desc) P, percentile_cont(0.3) within group "
     "(order by SAL) Q, percentile_disc(0.3) within group (order by SAL desc nulls last) R from EMP",
     "M\tC\tD\tP\tQ\tR\n2850\t2850\t2850\t3000\t1940\t3000\n"},
    {"select DEPTNO, median(SAL) M, round(var_pop(SAL), 2) VP, round(stddev_pop(SAL), 2) SP, round(var_samp(SAL), 2) VS, "
     "round(stddev_samp(SAL), 2) SS, round(variance(SAL), 2) V from EMP group by DEPTNO order by DEPTNO",
     "DEPTNO\tM\tVP\tSP\tVS\tSS\tV\n10\t3725\t1625625\t1275\t3251250\t1803.12\t3251250\n"
     "20\t2987.5\t900742.19\t949.07\t1200989.58\t1095.9\t1200989.58\n30\t1600\t471666.67\t686.78\t707500\t841.13\t707500\n"},
    {"select stddev(SAL) A, variance(SAL) B, stddev_samp(SAL) C, var_samp(SAL) D, stddev_pop(SAL) E, var_pop(SAL) F, "
     "covar_samp(SAL, SAL) G, covar_pop(SAL, SAL) H, corr(SAL, SAL) I, median(SAL) J from EMP where EMPNO = 7839",
     "A\tB\tC\tD\tE\tF\tG\tH\tI\tJ\n0\t0\t\t\t0\t0\t\t0\t\t5000\n"},
    {"select count(*) N, stddev(SAL) A, var_pop(SAL) B, median(SAL) C, regr_count(SAL, COMM) D, regr_slope(SAL, COMM) E "
     "from EMP where 1 = 0",
     "N\tA\tB\tC\tD\tE\n0\t\t\t\t0\t\n"},
    {"select covar_pop(SAL, COMM) A, covar_samp(SAL, COMM) B, corr(SAL, COMM) C, regr_slope(SAL, COMM) D, "
     "regr_intercept(SAL, COMM) E, regr_count(SAL, COMM) F, regr_r2(SAL, COMM) G, regr_avgx(SAL, COMM) H, "
     "regr_avgy(SAL, COMM) I, regr_sxx(SAL, COMM) J, regr_syy(SAL, COMM) K, regr_sxy(SAL, COMM) L from EMP",
     "A\tB\tC\tD\tE\tF\tG\tH\tI\tJ\tK\tL\n-17500\t-35000\t-1\t-1.75\t2125\t2\t1\t400\t1425\t20000\t61250\t-35000\n"},
    {"select ENAME, median(SAL) over (partition by DEPTNO) M, round(stddev(SAL) over (partition by DEPTNO), 2) S, "
     "var_samp(SAL) over (order by EMPNO rows between 1 preceding and current row) V, percentile_disc(0.5) within "
     "group (order by SAL) over (partition by DEPTNO) D, regr_count(SAL, COMM) over () R from EMP where DEPTNO = 20 "
     "order by EMPNO",
     "ENAME\tM\tS\tV\tD\tR\nSMITH\t2987.5\t1095.9\t\t2975\t0\nJONES\t2987.5\t1095.9\t2365312.5\t2975\t0\n"
     "SCOTT\t2987.5\t1095.9\t312.5\t2975\t0\nFORD\t2987.5\t1095.9\t0\t2975\t0\n"},
    {"select to_char(median(HIREDATE), 'YYYY-MM-DD') A, to_char(percentile_cont(0.5) within group (order by "
     "HIREDATE), 'YYYY-MM-DD HH24:MI') B, percentile_disc(0.5) within group (order by ENAME desc) C from EMP "
     "where DEPTNO = 10",
     "A\tB\tC\n1981-08-28\t1981-08-28 12:00\tKING\n"},
    {"create table ST as select DEPTNO, median(SAL) M, percentile_disc(0.5) within group (order by ENAME) P, "
     "percentile_cont(0.5) within group (order by HIREDATE) H, regr_slope(SAL, COMM) R, stddev_pop(SAL) S from EMP "
     "group by DEPTNO",
     ""},
    {"select COLUMN_NAME, DATA_TYPE, DATA_LENGTH from USER_TAB_COLUMNS where TABLE_NAME = 'ST' order by COLUMN_ID",
     "COLUMN_NAME\tDATA_TYPE\tDATA_LENGTH\nDEPTNO\tNUMBER\t22\nM\tNUMBER\t22\nP\tVARCHAR2\t10\nH\tDATE\t7\n"
     "R\tNUMBER\t22\nS\tNUMBER\t22\n"},
    {"select ENAME, median(SAL) from EMP group by DEPTNO", "ORA-00979: not a GROUP BY expression\n"},
    {"select median(SAL) over (order by SAL) from EMP", "ORA-30487: ORDER BY not allowed here\n"},
    {"select percentile_cont(1.5) within group (order by SAL) from EMP",
     "ORA-30493: The percentile value should be a number between 0 and 1.\n"},
    {"select percentile_cont(0.5) from EMP", "ORA-02000: missing WITHIN keyword\n"},
    {"select median(ENAME) from EMP", "ORA-01722: invalid number\n"},
};

TEST(ReportingSql, StatisticsAsAggregatesAndAnalytics) { Expect(StatisticCases, std::size(StatisticCases)); }

// Analytic functions that skip NULLs or count from the last row, ranks, and the forms of LISTAGG.
const Case AnalyticFormCases[] = {
    {"select ENAME, first_value(COMM ignore nulls) over (order by EMPNO) F, last_value(COMM) ignore nulls over "
     "(order by EMPNO) L, lag(COMM, 1, -1) ignore nulls over (order by EMPNO) G, lead(COMM) ignore nulls over "
     "(order by EMPNO) D, nth_value(COMM, 2) from last ignore nulls over (order by EMPNO rows between unbounded "
     "preceding and unbounded following) N from EMP where EMPNO < 7600 order by EMPNO",
     "ENAME\tF\tL\tG\tD\tN\nSMITH\t\t\t-1\t300\t300\nALLEN\t300\t300\t-1\t500\t300\nWARD\t300\t500\t300\t\t300\n"
     "JONES\t300\t500\t500\t\t300\n"},
    {"select ENAME, first_value(COMM) respect nulls over (order by EMPNO) F, nth_value(COMM, 2) from first over "
     "(order by EMPNO) N, lag(COMM, 2) respect nulls over (order by EMPNO) G from EMP where EMPNO < 7600 order by EMPNO",
     "ENAME\tF\tN\tG\nSMITH\t\t\t\nALLEN\t\t300\t\nWARD\t\t300\t\nJONES\t\t300\t300\n"},
    {"create table NT as select nth_value(SAL, 2) from last ignore nulls over (order by EMPNO) A, first_value(HIREDATE "
     "ignore nulls) over (order by EMPNO) B, lag(ENAME) ignore nulls over (order by EMPNO) C, lead(ENAME, 1, 'none') "
     "over (order by EMPNO) D from EMP",
     ""},
    {"select COLUMN_NAME, DATA_TYPE, DATA_LENGTH from USER_TAB_COLUMNS where TABLE_NAME = 'NT' order by COLUMN_ID",
     "COLUMN_NAME\tDATA_TYPE\tDATA_LENGTH\nA\tNUMBER\t22\nB\tDATE\t7\nC\tVARCHAR2\t10\nD\tVARCHAR2\t10\n"},
    {"select ENAME, ntile(3) over (order by SAL, ENAME) T, round(cume_dist() over (order by SAL), 3) C, "
     "round(percent_rank() over (order by SAL), 3) P from EMP where DEPTNO = 20 order by SAL, ENAME",
     "ENAME\tT\tC\tP\nSMITH\t1\t.25\t0\nJONES\t1\t.5\t.333\nFORD\t2\t1\t.667\nSCOTT\t3\t1\t.667\n"},
    {"select listagg(distinct JOB, ',') within group (order by JOB) A, listagg(JOB, ',' on overflow error) within "
     "group (order by JOB desc) B from EMP where DEPTNO = 20",
     "A\tB\nANALYST,CLERK,MANAGER\tMANAGER,CLERK,ANALYST,ANALYST\n"},
    {"select listagg(ENAME, ',' on overflow truncate) within group (order by ENAME) from EMP",
     "ORA-03001: unimplemented feature: LISTAGG ... ON OVERFLOW TRUNCATE\n"},
    // Hypothetical ranks: where a row of the values would stand among the group's rows.
    {"select rank(3000) within group (order by SAL desc) R, dense_rank(3000) within group (order by SAL desc) D, "
     "round(percent_rank(3000) within group (order by SAL desc), 4) P, cume_dist(3000) within group (order by SAL "
     "desc) C from EMP",
     "R\tD\tP\tC\n2\t2\t.1111\t.4\n"},
    {"select DEPTNO, rank(2000) within group (order by SAL) R, cume_dist(2000) within group (order by SAL) C, "
     "rank(20, 'KING') within group (order by DEPTNO, ENAME desc) K from EMP group by DEPTNO order by 1",
     "DEPTNO\tR\tC\tK\n10\t1\t.333333333333333\t3\n20\t2\t.4\t3\n30\t3\t.75\t1\n"},
    {"select rank(1) within group (order by SAL) R, percent_rank(1) within group (order by SAL) P from EMP "
     "where 1 = 0",
     "R\tP\n1\t0\n"},
    // Analytic functions over the groups of a grouped query.
    {"select DEPTNO, count(*) N, rank() over (order by count(*) desc) R, sum(count(*)) over (partition by 1 order by "
     "DEPTNO rows unbounded preceding) T from EMP group by DEPTNO order by DEPTNO",
     "DEPTNO\tN\tR\tT\n10\t2\t3\t2\n20\t4\t1\t6\n30\t3\t2\t9\n"},
    // A RANGE frame over dates measures days, an interval of days too.
    {"select ENAME, count(*) over (order by HIREDATE range between 30 preceding and current row) C, count(*) over "
     "(order by HIREDATE desc range 30 preceding) D, count(*) over (order by HIREDATE range between interval '48' "
     "hour preceding and interval '1' day following) E from EMP where HIREDATE < date '1981-06-01' order by HIREDATE",
     "ENAME\tC\tD\tE\nSMITH\t1\t1\t1\nALLEN\t1\t2\t1\nWARD\t2\t1\t2\nJONES\t1\t2\t1\nBLAKE\t2\t1\t1\n"},
    {"select count(*) over (order by HIREDATE range interval '1' month preceding) from EMP",
     "ORA-03001: unimplemented feature: RANGE offset other than a number or an interval of days\n"},
    {"select ENAME, max(distinct SAL) over (partition by DEPTNO) M from EMP where DEPTNO = 10 order by ENAME",
     "ENAME\tM\nCLARK\t5000\nKING\t5000\n"},
    // Aggregates of the groups' aggregates: one row.
    {"select max(count(*)) M, round(avg(sum(SAL)), 2) A, count(count(*)) + 1 C, sum(distinct count(*)) D, "
     "max(DEPTNO * count(*)) X from EMP where SAL > 1000 group by DEPTNO having count(*) > 1 order by 1",
     "M\tA\tC\tD\tX\n3\t7375\t4\t5\t90\n"},
    {"select DEPTNO from EMP group by DEPTNO having count(*) = (select max(count(*)) from EMP group by DEPTNO)",
     "DEPTNO\n20\n"},
    {"create table MOST as select max(count(*)) N from EMP group by JOB", ""},
    {"select N from MOST", "N\n3\n"},
    {"select DEPTNO, max(count(*)) from EMP group by DEPTNO", "ORA-00937: not a single-group group function\n"},
    {"select max(count(*)) from EMP", "ORA-00978: nested group function without GROUP BY\n"},
    {"select max(count(*)) from EMP group by DEPTNO union select 1 from DUAL",
     "ORA-03001: unimplemented feature: nested aggregate functions\n"},
    {"select count(distinct SAL) over (partition by DEPTNO) from EMP",
     "ORA-03001: unimplemented feature: DISTINCT in analytic function COUNT\n"},
    // The grand total of ROLLUP is one row, whether the items aggregate or not.
    {"select DEPTNO, grouping(DEPTNO) G from EMP group by rollup(DEPTNO) order by 1",
     "DEPTNO\tG\n10\t0\n20\t0\n30\t0\n\t1\n"},
};

// Hypothetical ranks count the given value as one more row: 3000 among nine salaries, highest
// first, has 5000 before it, so its rank is 2, PERCENT_RANK (2 - 1) / 9 = .1111 and CUME_DIST (1 +
// 2 + 1) / 10 = .4. Nested aggregates work over the groups' results: above 1000 the groups have 2,
// 3 and 3 rows and sums of 7450, 8975 and 5700, so the average is 7375 and the distinct counts add
// to 5. NTILE(3) of four rows gives the spare row to the first bucket.
TEST(ReportingSql, NullTreatmentRanksAndListagg) { Expect(AnalyticFormCases, std::size(AnalyticFormCases)); }

// Functions of a value: the text the server would see (a date by the session's format, a number
// as TO_CHAR writes it), arguments outside their domain refused, functions not carried named.
const Case FunctionCases[] = {
    {"select length(HIREDATE) A, length(SAL / 8) B, length(.5) C, lengthb('abc') D, lengthc('abc') E, "
     "upper(HIREDATE) F, lower(HIREDATE) G, nls_upper('x') H, upper(.5) I from EMP where EMPNO = 7839",
     "A\tB\tC\tD\tE\tF\tG\tH\tI\n9\t3\t2\t3\t3\t17-NOV-81\t17-nov-81\tX\t.5\n"},
    {"select bitand(6, 3) A, width_bucket(2500, 0, 5000, 5) B, width_bucket(-1, 0, 5000, 5) C, "
     "width_bucket(5000, 0, 5000, 5) D, sqrt(16) E, ln(1) F, log(10, 100) G from DUAL",
     "A\tB\tC\tD\tE\tF\tG\n2\t3\t0\t6\t4\t0\t2\n"},
    {"select sqrt(-1) from DUAL", "ORA-01428: argument '-1' is out of range\n"},
    {"select ln(0) from DUAL", "ORA-01428: argument '0' is out of range\n"},
    {"select log(100) from DUAL", "ORA-00909: invalid number of arguments\n"},
    {"select abs(ENAME) from EMP", "ORA-01722: invalid number\n"},
    {"select sin('x') from DUAL", "ORA-01722: invalid number\n"},
    {"select exp(1000) from DUAL", "ORA-01426: numeric overflow\n"},
    {"select abs('-5') A, abs(-2.5) B, round(atan2(1, 0) * 2, 4) C, round(cos(0) + exp(1), 4) D from DUAL",
     "A\tB\tC\tD\n5\t2.5\t3.1416\t3.7183\n"},
    {"select width_bucket(1, 0, 5, 0) from DUAL",
     "ORA-30494: The argument [4] of WIDTH_BUCKET function is NULL or invalid.\n"},
    {"select numtodsinterval(1.5, 'day') A, numtoyminterval(18, 'MONTH') B, to_char(date '2024-01-01' + "
     "numtodsinterval(90, 'minute'), 'YYYY-MM-DD HH24:MI') C, date '2024-01-31' - numtoyminterval(1, 'year') D "
     "from DUAL",
     "A\tB\tC\tD\n+000000001 12:00:00.000000000\t+000000001-06\t2024-01-01 01:30\t31-JAN-23\n"},
    {"select numtodsinterval(1, 'WEEK') from DUAL", "ORA-01760: illegal argument for function\n"},
    {"select vsize(ENAME) from EMP", "ORA-03001: unimplemented feature: VSIZE\n"},
    {"select sys_context('USERENV', 'SESSION_USER') from DUAL", "ORA-03001: unimplemented feature: SYS_CONTEXT\n"},
    {"select no_such_function(1) from DUAL", "ORA-00904: \"NO_SUCH_FUNCTION\": invalid identifier\n"},
};

// LENGTH measures the value as text, so a date has the 9 characters of 17-NOV-81, 5000 / 8 = 625
// has 3, and .5 has 2 because no zero is written before the point. WIDTH_BUCKET with five buckets
// from 0 to 5000 makes each 1000 wide: 2500 falls in 3, anything below goes to 0, and the upper
// end itself belongs to the overflow bucket 6. A function that exists but is not carried gives
// ORA-03001 with its name, an unknown one ORA-00904, so a typing error can be told from a gap.
TEST(ReportingSql, FunctionsOfAValue) { Expect(FunctionCases, std::size(FunctionCases)); }

// CURRENT_TIMESTAMP and LOCALTIMESTAMP are the session's local time, as SYSDATE is.
TEST(ReportingSql, TimestampsOfNowAreLocal) {
  // A null pointer means that TZ was not set at all, which differs from a TZ that is set but
  // empty; the end of the test needs to know which it was.
  const char* Old = std::getenv("TZ");
  // The text is copied because the pointer from getenv refers to the environment itself and may no
  // longer hold the old value after setenv. From here on Old serves only to tell whether the
  // variable existed.
  std::string Saved = Old ? Old : "";
  // The zone must lie away from UTC, or a clock read in UTC would look right on a machine that
  // runs in UTC. Asia/Kolkata is 5 hours 30 minutes ahead all year, without daylight saving, so a
  // mix of the two clocks shows as more than five hours whatever the date. The 1 replaces a value
  // already there.
  setenv("TZ", "Asia/Kolkata", 1);
  // The differences are in days, so times 24 gives hours, and rounding hides the fraction of a
  // second between the readings. A value in UTC against a local one would be off by five and a
  // half hours and could not round to 0.
  const Case Cases[] = {{"select round((current_timestamp - sysdate) * 24) H, round((localtimestamp - sysdate) * 24) L "
                         "from DUAL",
                         "H\tL\n0\t0\n"}};
  // This runs while the zone is changed, so it has to stay between the two settings. A fatal check
  // failing inside returns from that call alone, and the zone is restored all the same.
  Expect(Cases, std::size(Cases));
  // The environment belongs to the whole process, so the tests after this one would inherit the
  // zone. Where there was none the variable is removed, since an empty TZ is not the same as a
  // missing one.
  if (Old) setenv("TZ", Saved.c_str(), 1);
  else unsetenv("TZ");
}

// CAST to dates, numbers and text converts, rounds and checks as the server does; what it does
// not carry is refused by name.
const Case CastCases[] = {
    {"select cast(HIREDATE as date) A, cast(date '2024-05-06' as timestamp) B, cast(timestamp '2024-05-06 07:08:09' "
     "as date) + 1 C, cast('06-MAY-24' as date) D, cast(null as date) E from EMP where EMPNO = 7839",
     "A\tB\tC\tD\tE\n17-NOV-81\t06-MAY-24\t07-MAY-24\t06-MAY-24\t\n"},
    {"select to_char(cast(timestamp '2024-05-06 07:08:09' as date), 'HH24:MI:SS') T from DUAL", "T\n07:08:09\n"},
    {"select cast(12.7 as number(3)) A, cast(12.345 as number(5,2)) B, cast(-2.5 as number(2)) C, "
     "cast('7.5' as number) D, cast(2.5 as integer) E, cast(SAL * 1.5 as number(7,1)) F, cast(.5 as float) G "
     "from EMP where EMPNO = 7521",
     "A\tB\tC\tD\tE\tF\tG\n13\t12.35\t-3\t7.5\t3\t1875\t.5\n"},
    // A negative scale rounds to the left of the point; NUMBER(*,s) has the largest precision.
    {"select cast(108049 as number(5,-2)) A, cast(-1250 as number(2,-2)) B, cast(1234.56 as number(*,1)) C, "
     "cast(.000123 as number(2,5)) D from DUAL",
     "A\tB\tC\tD\n108000\t-1300\t1234.6\t.00012\n"},
    {"select cast(12345678 as number(5,-2)) from DUAL",
     "ORA-01438: value larger than specified precision allowed for this column\n"},
    // Columns so declared keep the same values, and the dictionary shows the scale.
    {"create table ROUNDED (H number(5, -2), P number(*,1), N number(*))", ""},
    {"insert into ROUNDED values (108049, 1234.56, 1234.56)", ""},
    {"select H, P, N from ROUNDED", "H\tP\tN\n108000\t1234.6\t1234.56\n"},
    {"select COLUMN_NAME, DATA_PRECISION, DATA_SCALE from USER_TAB_COLUMNS where TABLE_NAME = 'ROUNDED' "
     "order by COLUMN_ID",
     "COLUMN_NAME\tDATA_PRECISION\tDATA_SCALE\nH\t5\t-2\nP\t38\t1\nN\t\t\n"},
    {"insert into ROUNDED (H) values (10000000)",
     "ORA-01438: value larger than specified precision allowed for this column\n"},
    {"select cast(1234 as number(3)) from DUAL",
     "ORA-01438: value larger than specified precision allowed for this column\n"},
    {"select cast(9.995 as number(3,2)) from DUAL",
     "ORA-01438: value larger than specified precision allowed for this column\n"},
    {"select cast('x' as number) from DUAL", "ORA-01722: invalid number\n"},
    // Text: a date by the session's format, a CHAR padded to its length, nothing cut.
    {"select cast(HIREDATE as varchar2(9)) A, cast(SAL as varchar2(10)) B, '[' || cast(ENAME as char(6)) || ']' C, "
     "cast(COMM as varchar2(5)) D, cast(ENAME as varchar2(10 char)) E from EMP where EMPNO = 7839",
     "A\tB\tC\tD\tE\n17-NOV-81\t5000\t[KING  ]\t\tKING\n"},
    {"select cast('abcdef' as varchar2(3)) from DUAL", "ORA-25137: Data value out of range\n"},
    {"select cast(HIREDATE as char(5)) from EMP", "ORA-25137: Data value out of range\n"},
    {"select cast('2024-05-06' as date) from DUAL", "ORA-01861: literal does not match format string\n"},
    {"select cast(HIREDATE as number) from EMP", "ORA-00932: inconsistent datatypes: expected NUMBER got DATE\n"},
    {"select cast(5 as date) from DUAL", "ORA-00932: inconsistent datatypes: expected DATE got NUMBER\n"},
    {"select cast(SAL as varchar2) from EMP", "ORA-00906: missing left parenthesis\n"},
    {"select cast(SAL as raw(10)) from EMP", "ORA-03001: unimplemented feature: CAST to RAW(10)\n"},
    {"select cast(sysdate as timestamp with time zone) from DUAL",
     "ORA-03001: unimplemented feature: CAST to TIMESTAMP WITH TIME ZONE\n"},
};

// A number is rounded first and checked second: 9.995 becomes 10.00, four digits where NUMBER(3,2)
// holds three, and is refused. Halves go away from zero, so -2.5 gives -3. With a negative scale
// the precision counts the digits left of the rounded place: NUMBER(5,-2) turns 108049 into 1080
// hundreds, but 12345678 into 123457 hundreds, six digits and one too many. Text is treated more
// strictly, as a value too long is refused and not cut, while CHAR(6) fills KING with two blanks.
TEST(ReportingSql, CastToDatesNumbersAndText) { Expect(CastCases, std::size(CastCases)); }

// A row takes one value of a sequence, whatever number of NEXTVAL and CURRVAL it holds; a
// sequence stands only where the server lets it.
const Case SequenceCases[] = {
    {"create sequence SQ start with 100 increment by 10", ""},
    {"select SQ.nextval A, SQ.nextval B, SQ.currval C from DUAL", "A\tB\tC\n100\t100\t100\n"},
    {"select SQ.currval C, SQ.nextval N, 'no ' || SQ.nextval T from DUAL", "C\tN\tT\n110\t110\tno 110\n"},
    {"select ENAME, SQ.nextval N, case when SAL > 3000 then SQ.currval end C from EMP where DEPTNO = 10",
     "ENAME\tN\tC\nKING\t120\t120\nCLARK\t130\t\n"},
    {"select LEVEL, A.SQ.nextval from DUAL connect by LEVEL <= 2", "LEVEL\tNEXTVAL\n1\t140\n2\t150\n"},
    {"create table T (A number, B number, C varchar2(20))", ""},
    {"insert into T (B, A, C) values (SQ.currval, SQ.nextval, 'x' || SQ.nextval)", ""},
    {"insert into T select SQ.nextval, SQ.currval, 'y' || SQ.nextval from EMP where DEPTNO = 10", ""},
    {"select A, B, C from T order by A", "A\tB\tC\n160\t160\tx160\n170\t170\ty170\n180\t180\ty180\n"},
    {"update T set C = 'z' || SQ.currval, B = SQ.nextval, A = SQ.nextval where A > 160", ""},
    {"select A, B, C from T order by A", "A\tB\tC\n160\t160\tx160\n190\t190\tz190\n200\t200\tz200\n"},
    // In a sub-query, beside ORDER BY, DISTINCT, GROUP BY or an aggregate, in a set operation or
    // a condition, the server refuses it.
    {"select * from (select SQ.nextval from DUAL)", "ORA-02287: sequence number not allowed here\n"},
    {"select (select SQ.nextval from DUAL) from DUAL", "ORA-02287: sequence number not allowed here\n"},
    {"select SQ.nextval from EMP order by 1", "ORA-02287: sequence number not allowed here\n"},
    {"select distinct SQ.nextval from EMP", "ORA-02287: sequence number not allowed here\n"},
    {"select count(SQ.nextval) from EMP", "ORA-02287: sequence number not allowed here\n"},
    {"select count(*) from EMP group by SQ.currval", "ORA-02287: sequence number not allowed here\n"},
    {"select SQ.nextval from DUAL union select 1 from DUAL", "ORA-02287: sequence number not allowed here\n"},
    {"select 1 from DUAL union all select SQ.nextval from DUAL", "ORA-02287: sequence number not allowed here\n"},
    {"select ENAME from EMP where EMPNO = SQ.currval", "ORA-02287: sequence number not allowed here\n"},
    {"update T set A = (select SQ.nextval from DUAL)", "ORA-02287: sequence number not allowed here\n"},
    {"select SQ.currval from DUAL", "CURRVAL\n200\n"},
};

// The sequence runs through the table, so a case added in the middle shifts the numbers after it:
// 100, 110, then 120 and 130 for two rows, 140 and 150 for two levels, 160 to 180 for the inserts,
// 190 and 200 for the update. A row takes its number before any item is evaluated, which is why
// CURRVAL written to the left of NEXTVAL already shows the new one. The final 200 proves that the
// refused statements in between used up no number.
TEST(ReportingSql, SequencesTakeOneValueARow) { Expect(SequenceCases, std::size(SequenceCases)); }

// ROWNUM limits before ranking or sorting: KING, JONES and BLAKE are taken first, and the ranks 1
// to 3 and ORDER BY S work within them, though EMP has lower salaries. Against ALL an empty set
// holds, so both rows of department 10 count; a NULL in the set leaves SAL > ALL unknown, and no
// row is counted. NULLs come first in descending windows, so BLAKE's running sum is NULL, WARD's
// 500 and ALLEN's 800. HIREDATE + '1' shows that text in arithmetic becomes a number of days.
TEST(ReportingSql, NoWrongAnswersAndNoNeedlessRefusals) { Expect(WrongAnswerCases, std::size(WrongAnswerCases)); }

// By salary the rows run KING, FORD, SCOTT, JONES, BLAKE, so skipping two and fetching three
// begins with SCOTT. WITH TIES compares the sort key alone: the first two by SAL bring FORD and
// SCOTT, both at 3000, and so three rows. OFFSET 7 leaves the last two of nine, and fetching 0
// rows still prints the heading.
TEST(ReportingSql, OffsetFetchAndMultiTableInserts) {
  // The insert cases fill the same three tables in turn. INSERT FIRST stops at the first condition
  // that holds: of the seven rows outside department 10, SCOTT and FORD go to HI, making 4 there,
  // JONES and BLAKE to LO, the other three to JOBS. INSERT ALL tries each condition, so JONES,
  // FORD and SCOTT are above both limits and enter LO twice, once with their salary and once with
  // 0; with the JONES already there that makes the seven rows listed.
  Expect(PagingAndInsertCases, std::size(PagingAndInsertCases));
}

// Analytic functions stand wherever a value may: as operands of arithmetic, as arguments of
// functions and in the branches of CASE, each form answering without an internal error.
TEST(ReportingSql, AnalyticFunctionsAsOperandsNeverFailInternally) {
  // The test brings its own database and a small table instead of the cases' shared one, so the
  // number of rows expected below is fixed here.
  ocitest::TempDb db;
  ocitest::Session s;
  ASSERT_EQ(s.logon("scott", "tiger", db.dir), OCI_SUCCESS);
  // The table has the columns the functions and forms below refer to; a new entry that needs
  // another column needs it added here too.
  ASSERT_EQ(s.exec("create table EMP (EMPNO number, SAL number, DEPTNO number, HIREDATE date)"), OCI_SUCCESS);
  // Odd numbers fall in department 20 and even ones in 10, three rows each, as I % 2 * 10 + 10
  // shows: 3 gives 20 and 4 gives 10. Salaries go up with the number, and so does the age of the
  // hire date: row 6 is the earliest. The values matter for the divisions below: with salaries
  // from 1000 up, and counts and ranks from 1 up, no function here returns 0, so 100 / @ cannot
  // fail on a zero divisor.
  for (int I = 1; I <= 6; ++I)
    ASSERT_EQ(s.exec("insert into EMP values (" + std::to_string(I) + ", " + std::to_string(I * 1000) + ", " +
                     std::to_string(I % 2 * 10 + 10) + ", sysdate - " + std::to_string(I) + ")"),
              OCI_SUCCESS);
  // The entries differ in how they reach their rows: a neighbour, the whole set, a partition, a
  // rank, a running frame, KEEP and a ratio. LAG has no row before the earliest hire date and
  // returns NULL for row 6, so the forms meet a NULL operand too, while LEAD has a default of 1
  // for its last row. An entry may hold commas and keywords of its own, but no @.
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
  // Every function meets every form, 9 times 20, which makes 180 statements. A new entry in either
  // list is therefore tried against the whole other list and must be valid in all of its places.
  for (const char* A : Analytics)
    for (const char* F : Forms) {
      // The text starts empty for each pair; declared outside the loops it would carry the
      // previous expression along.
      std::string Expr;
      // The form is copied character by character and each @ replaced by the whole function, so "@
      // + @ - @" holds the call three times and "-@" with sum(SAL) over () becomes -sum(SAL) over
      // (). The inserted text is not scanned again. Both sides of the conditional are made
      // std::string, as a string and a single char have no common type here.
      for (const char* C = F; *C; ++C) Expr += *C == '@' ? std::string(A) : std::string(1, *C);
      // The alias keeps the long expression from being the name of the column. EMPNO outside the
      // function shows that ordinary columns stand beside it, and the outer ORDER BY is separate
      // from the one inside the window.
      std::string Sql = "select EMPNO, " + Expr + " X from EMP order by EMPNO";
      // The query is expected to succeed, so the rows are fetched at once and no return code is
      // looked at; a failure shows in the number of rows.
      auto Rows = s.query(Sql);
      // An analytic function neither adds nor drops rows, so six must come back for each
      // statement. The values are not compared: this loop finds forms that fail, while the case
      // tables check results. The message adds the first field of the first row, and the test for
      // an empty result keeps it from reading a row that is not there. EXPECT lets the remaining
      // pairs run, so one pass lists the failing combinations together.
      EXPECT_EQ(Rows.size(), 6u) << Sql << "\n" << (Rows.empty() ? "" : Rows[0][0]);
    }
}

}  // namespace
