// The scripts among the inputs that once went wrong (fuzz/regressions/liteoci_sql) run statement
// by statement, one a line, in one session: a statement whose comment names the server's error
// ("-- ORA-00957: ...") fails with it, one whose comment asks for "an ORA error" fails, one whose
// comment gives the server's answer ("-- Oracle: 30-SEP-24") answers it, and any other succeeds.
#include "OciTest.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

// The statement of a line and its comment, split at the first "--" outside quotes; the ";" goes.
void splitLine(const std::string& line, std::string& sql, std::string& comment) {
  bool quoted = false;
  size_t cut = line.size();
  for (size_t i = 0; i < line.size() && cut == line.size(); ++i) {
    if (line[i] == '\'') quoted = !quoted;
    else if (!quoted && line.compare(i, 2, "--") == 0) cut = i;
  }
  sql = line.substr(0, cut);
  comment = cut < line.size() ? line.substr(cut + 2) : "";
  while (!sql.empty() && (sql.back() == ' ' || sql.back() == ';')) sql.pop_back();
}

TEST(FoundInputs, AnswerAsTheirCommentsSay) {
  const std::regex error(R"(ORA-(\d{5}))"), answer(R"(Oracle: (.*\S))");
  int scripts = 0;
  for (const auto& entry : std::filesystem::directory_iterator(LITEOCI_FOUND_INPUTS)) {
    std::ifstream in(entry.path());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!std::regex_search(text, std::regex(";[ \t]*(--[^\n]*)?\n"))) continue;  // no script: one statement
    ++scripts;
    ocitest::TempDb db;
    ocitest::Session s;
    ASSERT_EQ(s.logon("scott", "tiger", db.dir), OCI_SUCCESS) << s.error();
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      std::string sql, comment;
      splitLine(line, sql, comment);
      if (sql.empty()) continue;
      std::string where = entry.path().filename().string() + ": " + sql;
      std::smatch m;
      bool query = sql.rfind("select", 0) == 0 || sql.rfind("with", 0) == 0;
      std::string got = query ? s.value(sql) : (s.exec(sql) == OCI_SUCCESS ? "" : s.error());
      if (std::regex_search(comment, m, error))
        EXPECT_EQ(got.substr(0, 9), "ORA-" + m[1].str()) << where << ": " << got;
      else if (comment.find("ORA error") != std::string::npos)
        EXPECT_EQ(got.rfind("ORA-", 0), 0u) << where;
      else if (std::regex_search(comment, m, answer))
        EXPECT_EQ(got, m[1].str()) << where;
      else
        EXPECT_EQ(got.rfind("ORA-", 0), std::string::npos) << where << ": " << got;
    }
  }
  EXPECT_GE(scripts, 6);
}

}  // namespace
