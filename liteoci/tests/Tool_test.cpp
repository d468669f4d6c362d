// The command-line tool: database creation and scripts.
#include "OciTest.h"

#include <fstream>

namespace {

using ocitest::Result;
using ocitest::run;

// The steps build on one another in a single database: script.sql leaves three rows in T, which
// the next session counts, and block.sql adds two more to make five.
TEST(Tool, CreatesDatabasesAndRunsScriptsGoingOnAfterErrors) {
  ocitest::TempDb db;
  std::string dir = db.root + "/new";
  std::string tool = LITEOCI_SQL;
  EXPECT_EQ(run(tool + " --create " + dir + " app/secret").status, 0);
  EXPECT_EQ(run(tool + " --create " + dir + " app/other viewer/v").status, 0);  // gains the missing user
  EXPECT_NE(run(tool + " --create " + dir + " nopassword").status, 0);

  // The text mixes the ways a statement can end: a ";" inside a literal that must not count, two
  // statements on one line, and one closed by "/" alone. The temporary stream closes at the end of
  // this full expression, so the file is complete before the tool reads it.
  std::ofstream(db.root + "/script.sql") << "-- a script\n"
                                            "create table T (\n  ID number(4),\n  NAME varchar2(20)\n);\n"
                                            "insert into T values (1, 'semi;colon');\n"
                                            "insert into T values (2, null); insert into T values (3, 'x')\n"
                                            "/\n"
                                            "select * from NOSUCH;\n"
                                            "select ID, NAME from T order by ID;\n"
                                            "PROMPT done\n";
  Result r = run(tool + " app/secret@" + dir + " " + db.root + "/script.sql");
  // One failed statement is enough for status 1, even though the statements after it ran.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "ORA-00942: table or view does not exist\n"
            "ID\tNAME\n1\tsemi;colon\n2\t\n3\tx\n"
            "done\n");
  // The first password stays; the session's end committed the rows.
  Result again = run("echo 'select count(*) from T;' | " + tool + " app/secret@" + dir);
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, "COUNT(*)\n3\n");
  // The second --create named app with another password; had it replaced the first, this logon
  // would succeed.
  EXPECT_NE(run("echo 'select 1 from dual;' | " + tool + " app/other@" + dir).status, 0);
  // A PL/SQL block keeps its semicolons and ends at the line holding only "/".
  std::ofstream(db.root + "/block.sql") << "begin\n  insert into T values (4, 'a;b');\n"
                                           "  insert into T values (5, 'c');\nend;\n/\n"
                                           "select count(*) from T;\n";
  Result block = run(tool + " app/secret@" + dir + " " + db.root + "/block.sql");
  EXPECT_EQ(block.status, 0) << block.out;
  EXPECT_EQ(block.out, "COUNT(*)\n5\n");
  // viewer exists only because the second --create went on to its next argument after app.
  EXPECT_EQ(run("echo 'select 1 from dual;' | " + tool + " viewer/v@" + dir).status, 0);
}

TEST(Tool, TakesCommentsAfterTheLastStatementForNoStatement) {
  ocitest::TempDb db;
  std::string tool = LITEOCI_SQL;
  // What follows the last ";" differs: a closed line comment, one without a final newline, a block
  // comment over two lines and one left open. Each remainder reaches the splitter's last flush,
  // which must drop it.
  const char* const scripts[] = {"select 1 x from dual;\n-- the end\n", "select 1 x from dual;\n-- a\n-- b",
                                 "select 1 x from dual;\n/* the\n end */\n", "select 1 x from dual;\n/* open"};
  for (const char* script : scripts) {
    std::ofstream(db.root + "/s.sql") << script;
    Result r = run(tool + " scott/tiger@" + db.dir + " " + db.root + "/s.sql");
    EXPECT_EQ(r.status, 0) << script;
    // A remainder sent as a statement would add an error to the output and turn the status to 1.
    EXPECT_EQ(r.out, "X\n1\n") << script;
  }
}

TEST(Tool, PutsPasswordsIntoTheirGracePeriod) {
  ocitest::TempDb db;
  std::string tool = LITEOCI_SQL;
  Result missing = run(tool + " --grace " + db.dir + " nobody");
  EXPECT_NE(missing.status, 0);
  EXPECT_EQ(missing.out, "ORA-01918: user 'NOBODY' does not exist\n");
  EXPECT_EQ(run(tool + " --grace " + db.dir + " scott hr").status, 0);
  // A script still runs, after the warning.
  Result r = run("echo 'select 1 x from dual;' | " + tool + " scott/tiger@" + db.dir);
  EXPECT_EQ(r.status, 0);
  // The logon succeeds with a warning, so the message comes first, the query still runs and the
  // status stays 0.
  EXPECT_EQ(r.out, "ORA-28002: the password will expire within 7 days\nX\n1\n");
}

// The terminal's text, UTF-8 or Windows-1252 as NLS_LANG names it (else as the locale does), is
// kept in the database's code page, a byte a character, and printed back the same way.
TEST(Tool, TakesAndPrintsTextInTheCharacterSetNlsLangNames) {
  ocitest::TempDb db;
  std::string tool = LITEOCI_SQL, logon = " scott/tiger@" + db.dir;
  // The column width tests the conversion: "Grüße" takes 7 bytes in UTF-8 but 5 in Windows-1252,
  // so it fits varchar2(5) only once converted.
  std::ofstream(db.root + "/text.sql") << "create table T (S varchar2(5));\n"
                                          "insert into T values ('Grüße');\n"
                                          "select S, length(S), lengthb(S), upper(S) from T;\n";
  Result r = run("NLS_LANG=AMERICAN_AMERICA.AL32UTF8 " + tool + logon + " " + db.root + "/text.sql");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "S\tLENGTH(S)\tLENGTHB(S)\tUPPER(S)\nGrüße\t5\t5\tGRÜßE\n");
  // The expected literal is split after \xDF because "e" is a hex digit too and would be read as
  // part of the escape.
  EXPECT_EQ(run("echo 'select S from T;' | NLS_LANG=GERMAN_GERMANY.WE8MSWIN1252 " + tool + logon).out,
            "S\nGr\xFC\xDF" "e\n");
  EXPECT_EQ(run("echo 'select S from T;' | env -u NLS_LANG LC_ALL=C.UTF-8 " + tool + logon).out, "S\nGrüße\n");
  // Windows-1252 has no place for this character, so the insert has to fail with status 1 rather
  // than store a substitute.
  Result refused = run("echo \"insert into T values ('中');\" | NLS_LANG=AMERICAN_AMERICA.AL32UTF8 " + tool + logon);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out,
            "ORA-12713: Character data loss in NCHAR/CHAR conversion: U+4E2D is not in the database character set "
            "WE8MSWIN1252\n");
}

}  // namespace
