/*
 * Executes statements that name a missing table and checks for error 942 with a parse error offset
 * at that table's name.
 */
#include "OciTest.h"

using namespace ocitest;

namespace {

TEST(ErrorOffsets, MissingTableIsPointedAt) {
  TempDb db;
  Session s;
  ASSERT_EQ(s.logon("scott", "tiger", db.dir), OCI_SUCCESS);
  ASSERT_EQ(s.exec("create table NOWHERE_NEAR (A number)"), OCI_SUCCESS);
  struct {
    // At is located in SQL to give the expected zero-based offset; "nowhere where" skips the
    // existing nowhere_near at 14 and matches at 28.
    std::string SQL, At;
  } cases[] = {
      {"select *\nfrom nowhere", "nowhere"},
      {"select a from nowhere_near, nowhere where 1 = 1", "nowhere where"},
      {"delete from scott.gone", "gone"},
  };
  for (auto& c : cases) {
    OCIStmt* st = s.prepare(c.SQL);
    ub2 type = 0;
    OCIAttrGet(st, OCI_HTYPE_STMT, &type, nullptr, OCI_ATTR_STMT_TYPE, s.err);
    // A select runs with zero iterations since nothing is defined to receive rows.
    EXPECT_EQ(OCIStmtExecute(s.svc, st, s.err, type == OCI_STMT_SELECT ? 0 : 1, 0, nullptr, nullptr, 0), OCI_ERROR);
    EXPECT_EQ(s.code(), 942) << c.SQL;
    ub2 offset = 0;
    OCIAttrGet(st, OCI_HTYPE_STMT, &offset, nullptr, OCI_ATTR_PARSE_ERROR_OFFSET, s.err);
    EXPECT_EQ(offset, c.SQL.find(c.At)) << c.SQL;
    OCIHandleFree(st, OCI_HTYPE_STMT);
  }
}

}  // namespace
