// Statements run as one script through liteoci-sql over a small EMP/DEPT schema, each
// compared with the answer the server gives: its rows, or its error line.
#pragma once

#include "OciTest.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace answers {

inline const char* const Fixture =
    "create table DEPT (DEPTNO number(2) primary key, DNAME varchar2(14), LOC varchar2(13));\n"
    "create table EMP (EMPNO number(4) primary key, ENAME varchar2(10), JOB varchar2(9), MGR number(4),\n"
    "  HIREDATE date, SAL number(7,2), COMM number(7,2), DEPTNO number(2));\n"
    "insert into DEPT values (10, 'ACCOUNTING', 'NEW YORK');\n"
    "insert into DEPT values (20, 'RESEARCH', 'DALLAS');\n"
    "insert into DEPT values (30, 'SALES', 'CHICAGO');\n"
    "insert into EMP values (7839, 'KING', 'PRESIDENT', null, to_date('17-11-1981', 'DD-MM-YYYY'), 5000, null, 10);\n"
    "insert into EMP values (7566, 'JONES', 'MANAGER', 7839, to_date('02-04-1981', 'DD-MM-YYYY'), 2975, null, 20);\n"
    "insert into EMP values (7698, 'BLAKE', 'MANAGER', 7839, to_date('01-05-1981', 'DD-MM-YYYY'), 2850, null, 30);\n"
    "insert into EMP values (7782, 'CLARK', 'MANAGER', 7839, to_date('09-06-1981', 'DD-MM-YYYY'), 2450, null, 10);\n"
    "insert into EMP values (7788, 'SCOTT', 'ANALYST', 7566, to_date('19-04-1987', 'DD-MM-YYYY'), 3000, null, 20);\n"
    "insert into EMP values (7902, 'FORD', 'ANALYST', 7566, to_date('03-12-1981', 'DD-MM-YYYY'), 3000, null, 20);\n"
    "insert into EMP values (7499, 'ALLEN', 'SALESMAN', 7698, to_date('20-02-1981', 'DD-MM-YYYY'), 1600, 300, 30);\n"
    "insert into EMP values (7521, 'WARD', 'SALESMAN', 7698, to_date('22-02-1981', 'DD-MM-YYYY'), 1250, 500, 30);\n"
    "insert into EMP values (7369, 'SMITH', 'CLERK', 7902, to_date('17-12-1980', 'DD-MM-YYYY'), 800, null, 20);\n"
    "commit;\n";

struct Case {
  const char* Sql;       // one statement, without its semicolon
  const char* Answer;    // what the tool prints for it: the rows, or the error line
};

// Runs the cases as one script through the tool over the fixture and compares what it prints,
// logged on as User (password the same), who owns the fixture.
inline void ExpectAnswers(const Case* Cases, size_t Count, const std::string& User = "scott") {
  ocitest::TempDb db;
  std::string logon = User == "scott" ? std::string("scott/tiger") : User + "/" + User;
  if (User != "scott") db.addUser(User.c_str(), User.c_str());
  std::string tool = LITEOCI_SQL;
  std::ofstream(db.root + "/fixture.sql") << Fixture;
  ocitest::Result made = ocitest::run(tool + " " + logon + "@" + db.dir + " " + db.root + "/fixture.sql");
  ASSERT_EQ(made.status, 0) << made.out;
  ASSERT_EQ(made.out, "");

  // One script, a PROMPT line before each case to find its answer in the output.
  std::ostringstream script;
  for (size_t I = 0; I < Count; ++I) {
    std::string Sql = Cases[I].Sql;
    bool Block = Sql.rfind("begin", 0) == 0 || Sql.rfind("declare", 0) == 0;
    script << "PROMPT ~ " << I << "\n" << Sql << (Block ? "\n/\n" : ";\n");
  }
  std::ofstream(db.root + "/cases.sql") << script.str();
  ocitest::Result r = ocitest::run(tool + " " + logon + "@" + db.dir + " " + db.root + "/cases.sql");
  std::vector<std::string> Answers;
  std::istringstream out(r.out);
  for (std::string Line; std::getline(out, Line);) {
    if (Line.rfind("~ ", 0) == 0) Answers.emplace_back();
    else if (!Answers.empty()) Answers.back() += Line + "\n";
  }
  ASSERT_EQ(Answers.size(), Count) << r.out;
  for (size_t I = 0; I < Count; ++I) EXPECT_EQ(Answers[I], Cases[I].Answer) << Cases[I].Sql;
}

}  // namespace answers
