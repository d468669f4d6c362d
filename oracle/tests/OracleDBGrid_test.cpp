// The Oracle dataset's rows in a data grid over a data source.
#include "oracle/OracleData.h"

#include "GridShot.h"
#include "OracleTestEnv.h"

using namespace oratest;

// Goes the whole way from table to painted cells: six rows are inserted, read by a dataset in key
// order and passed through a data source to the grid.
TEST_F(TDatabaseTest, OracleDataSetRowsShowInADataGrid) {
  auto S = Connect();
  S->ExecSQL("create table emp (empno number(4), ename varchar2(10), job varchar2(9), sal number(7,2))", false);
  const char* Rows[] = {"7369, 'SMITH', 'CLERK', 800",    "7499, 'ALLEN', 'SALESMAN', 1600",
                        "7521, 'WARD', 'SALESMAN', 1250", "7566, 'JONES', 'MANAGER', 2975",
                        "7698, 'BLAKE', 'MANAGER', 2850", "7839, 'KING', 'PRESIDENT', 5000"};
  for (const char* R : Rows) S->ExecSQL(String("insert into emp values (") + R + ")", false);
  S->Commit();

  // Locals are destroyed in reverse order, so the data source goes before the dataset it points
  // to, and the dataset before its session.
  TOracleDataSet DS(nullptr);
  DS.SetSession(S.get());
  DS.SQL()->SetText("select empno, ename, job, sal from emp order by empno");
  DS.Open();
  TDataSource Src(nullptr);
  Src.SetDataSet(&DS);
  TGridShot Shot = ShowInDataGrid(&Src, "dbgrid-oracle.png");
  EXPECT_EQ(Shot.ColumnTitles, "EMPNO,ENAME,JOB,SAL");
  // Rows are compared in full and in order. A sal of 800 shows without decimals although the
  // column allows two.
  EXPECT_EQ(Shot.RowTexts, (std::vector<String>{"7369,SMITH,CLERK,800", "7499,ALLEN,SALESMAN,1600",
                                                "7521,WARD,SALESMAN,1250", "7566,JONES,MANAGER,2975",
                                                "7698,BLAKE,MANAGER,2850", "7839,KING,PRESIDENT,5000"}));
  // The grid's Down key moved the Oracle dataset.
  EXPECT_EQ(Shot.CurrentAfterDown, "7499");
  DS.Close();
}
