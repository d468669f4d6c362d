// Reading the sample's SQL files into statements.
#include "samples/SampleScript.h"

#include "oracle/tests/OracleTestEnv.h"

#include <gtest/gtest.h>

namespace {

// Writes the statements out in order, so that a case compares a whole script at once: the starting
// line, then the text in brackets, or the connect form when ConnectUser is set.
String Steps(const String& Script) {
  String out;
  for (const TSampleStatement& s : SplitSampleScript(Script)) {
    out += Format("%d:", {s.Line});
    out += s.ConnectUser.empty() ? "[" + s.Text + "]" : "connect " + s.ConnectUser + "/" + s.ConnectPassword;
    out += "\n";
  }
  return out;
}

TEST(SampleScript, SplitsAtSemicolonsOutsideQuotesAndComments) {
  struct Case {
    const char* script;
    const char* steps;
  } cases[] = {
      {"connect qorvex/Secret\n-- rows\ninsert into T values (1);\n\nselect 2 from dual;  -- done\n",
       "1:connect QORVEX/Secret\n3:[insert into T values (1)]\n5:[select 2 from dual]\n"},
      {"insert into T values ('a;b', 'it''s -- no comment');", "1:[insert into T values ('a;b', 'it''s -- no comment')]\n"},
      {"insert into T values ('line one\r\nline two');\r\ncommit;\r\n",
       "1:[insert into T values ('line one\nline two')]\n3:[commit]\n"},
      {"select 1 from dual; -- connect inside a comment\n  connect X/Y;", "1:[select 1 from dual]\n2:[connect X/Y]\n"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Steps(c.script), c.steps) << c.script;
}

// A good first statement does not save the script: the error takes the place of the whole result.
TEST(SampleScript, RefusesWhatItCannotRun) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"select 1 from dual;\ninsert into T values ('open);", "line 2: a quoted text is not closed"},
      {"select 1 from dual;\n\nselect 2 from dual", "line 3: the last statement has no \";\""},
      {"connect QORVEX\n", "line 1: connect needs USER/PASSWORD"},
  };
  for (const Case& c : cases) EXPECT_EQ(oratest::ErrorOf([&] { SplitSampleScript(c.script); }), c.error) << c.script;
  EXPECT_EQ(oratest::ErrorOf([] { SampleScriptText("missing.sql"); }), "The sample has no file missing.sql");
  EXPECT_NE(SampleScriptText("schema.sql").find("CREATE TABLE UDDSQL"), String::npos);
}

}  // namespace
