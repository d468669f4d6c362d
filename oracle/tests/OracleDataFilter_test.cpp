// The dataset's Filter text compiled into expressions over its columns,
// against the bundled client.
#include "oracle/OracleData.h"

#include "OracleTestEnv.h"

#include <random>
#include <vector>

using namespace oratest;

namespace {

class TDataSetFilterTest : public TDataSetFixture {
protected:
  String Column(const String& Field) { return TDataSetFixture::Column(DS.get(), Field); }
  // A repository of nodes: three roots, two children of node 1, three of 5.
  void Repository() {
    S->ExecSQL("create table uddsql (recordid number, parentid number, ugroup number, descr varchar2(40))", false);
    const char* Rows[] = {"1, -1, 0, 'Sales'", "2, -1, 100, 'Stock'", "3, -1, 200, 'Admin'", "4, 1, 0, 'Orders'",
                          "5, 1, 0, 'Invoices'", "6, 5, 50, 'Open'", "7, 5, 150, 'Paid'", "8, 5, 100, 'Late'"};
    for (const char* R : Rows) S->ExecSQL(String("insert into uddsql values (") + R + ")", false);
    S->Commit();
    Open("select * from uddsql order by recordid");
  }
  // People: SMITH, SMYTHE, JONES, a NULL name and smith, with salaries,
  // hire dates and a whole-number column.
  void People() {
    S->ExecSQL("create table emp (name varchar2(20), sal number, hired date, n number(9))", false);
    S->ExecSQL("insert into emp values ('SMITH', 800, to_date('2023-12-17', 'yyyy-mm-dd'), 1)", false);
    S->ExecSQL("insert into emp values ('SMYTHE', 1600, to_date('2024-02-20', 'yyyy-mm-dd'), 2)", false);
    S->ExecSQL("insert into emp values ('JONES', 2975, to_date('2024-04-02', 'yyyy-mm-dd'), 3)", false);
    S->ExecSQL("insert into emp values (null, 1250, null, 4)", false);
    S->ExecSQL("insert into emp values ('smith', 1100, to_date('2024-01-01', 'yyyy-mm-dd'), 5)", false);
    S->Commit();
    Open("select * from emp order by n");
  }
};

TEST_F(TDataSetFilterTest, RepositoryNodesByParent) {
  Repository();
  ASSERT_EQ(DS->FieldByName("PARENTID")->DataType(), ftFloat);
  DS->SetFilter("PARENTID=-1");
  DS->SetFiltered(true);
  EXPECT_EQ(Column("RECORDID"), "1,2,3");
  EXPECT_EQ(DS->RecordCount(), 3);
  // Changing the text while filtered refilters at once.
  DS->SetFilter("(UGROUP <= 100) and (PARENTID=5)");
  EXPECT_EQ(Column("RECORDID"), "6,8");
  EXPECT_EQ(DS->RecordCount(), 2);
  DS->SetFilter("");
  EXPECT_EQ(DS->RecordCount(), 8);
}

TEST_F(TDataSetFilterTest, FilterDialogTexts) {
  S->ExecSQL("create table orders (id number(9), amount number, status varchar2(10), name varchar2(20))", false);
  S->ExecSQL("insert into orders values (1, 50, 'OPEN', 'Arden')", false);
  S->ExecSQL("insert into orders values (2, 150, 'OPEN', 'Baker')", false);
  S->ExecSQL("insert into orders values (3, 250, 'CLOSED', 'Ardmore')", false);
  S->ExecSQL("insert into orders values (4, 101, 'OPEN', 'Ard')", false);
  S->Commit();
  Open("select * from orders order by id");
  DS->SetFiltered(true);
  DS->SetFilter(" (AMOUNT>100 ) AND (STATUS='OPEN' ) ");
  EXPECT_EQ(Column("ID"), "2,4");
  DS->SetFilter(" (NAME  =  'Ard*' ) ");
  EXPECT_EQ(Column("ID"), "1,3,4");
}

TEST_F(TDataSetFilterTest, FilterOptionsDecideCaseAndWildcards) {
  People();
  DS->SetFiltered(true);
  struct {
    const char* Text;
    TFilterOptions Options;
    const char* Ns;
  } Cases[] = {
      {"NAME = 'SM*'", {}, "1,2"},
      {"NAME = 'SM*'", {foNoPartialCompare}, ""},
      {"NAME = 'SMITH'", {foNoPartialCompare}, "1"},
      {"'SM*' = NAME", {}, ""},
      {"NAME < 'SM*'", {}, "3,4"},
      {"NAME = 'smith'", {}, "5"},
      {"NAME = 'smith'", {foCaseInsensitive}, "1,5"},
      {"NAME = NULL", {}, "4"},
      {"NAME <> NULL", {}, "1,2,3,5"},
      {"(NAME = 'S*') and (SAL > 1000)", {}, "2"},
      {"HIRED >= DATE('1/1/2024')", {}, "2,3,5"},
      {"HIRED + 1 = '12/18/2023'", {}, "1"},
      {"N MOD 2 = 0", {}, "2,4"},
      {"IF(SAL > 1000, 1, 2) + N = 3", {}, "1,2"},
      {"UPPER(NAME) = 'SMITH'", {foNoPartialCompare}, "1,5"},
  };
  for (auto& C : Cases) {
    DS->SetFilterOptions(C.Options);
    DS->SetFilter(C.Text);
    EXPECT_EQ(Column("N"), C.Ns) << C.Text;
  }
  // Compiled at opening too.
  DS->Close();
  DS->SetFilterOptions({});
  DS->SetFilter("SAL > 1500");
  DS->Open();
  EXPECT_EQ(Column("N"), "2,3");
}

TEST_F(TDataSetFilterTest, TextsThatFailToCompileLeaveNoTest) {
  People();
  DS->SetFilter("SAL > 1500");
  DS->SetFiltered(true);
  EXPECT_EQ(DS->RecordCount(), 2);
  try {
    DS->SetFilter("SAL > ");
    FAIL() << "no error";
  } catch (const EExpression& E) {
    EXPECT_EQ(E.Message(), "Unexpected end of factor");
  }
  // No test is kept: a record the old text refused passes now.
  DS->First();
  EXPECT_EQ(DS->FieldByName("N")->AsInteger(), 2);
  DS->SetFiltered(false);
  DS->SetFiltered(true);
  EXPECT_EQ(DS->RecordCount(), 5);

  // An unknown column fails where the node is first asked for its type:
  // compiling an operator over it, or testing the first record.
  EXPECT_EQ(ErrorOf([&] { DS->SetFilter("NOPE + 1 = 2"); }), "Q: Field 'NOPE' not found");
  DS->SetFiltered(false);
  EXPECT_NO_THROW(DS->SetFilter("NOPE = 1"));
  EXPECT_EQ(ErrorOf([&] { DS->SetFiltered(true); }), "Q: Field 'NOPE' not found");
  // The rows stay as they were, unfiltered, and a data link's buffers find them.
  EXPECT_FALSE(DS->Filtered());
  EXPECT_EQ(Column("N"), "1,2,3,4,5");
  // The same for a new text given while a filter holds.
  DS->SetFilter("SAL > 1500");
  DS->SetFiltered(true);
  EXPECT_EQ(ErrorOf([&] { DS->SetFilter("NOPE = 1"); }), "Q: Field 'NOPE' not found");
  EXPECT_FALSE(DS->Filtered());
  EXPECT_EQ(Column("N"), "1,2,3,4,5");
}

TEST_F(TDataSetFilterTest, ClearingFilteredShowsEveryStoredRowWithoutFetching) {
  Repository();
  DS->SetFilter("PARENTID = 5");
  DS->SetFiltered(true);
  EXPECT_EQ(DS->RecordCount(), 3);
  TFetchCalls Fetches;
  DS->SetFiltered(false);
  EXPECT_EQ(DS->RecordCount(), 8);
  EXPECT_EQ(Column("RECORDID"), "1,2,3,4,5,6,7,8");
  EXPECT_EQ(Fetches.Calls, 0);
}

// 50,000 rows fetched to the end under a filter: the store holds exactly the rows that pass,
// in fetch order, numbered as the cursor meets them; a bookmark finds its row again; inserting,
// deleting and refreshing a record under the filter keep the list in order without duplicates.
TEST_F(TDataSetFilterTest, AFilteredStoreOfFiftyThousandRowsStaysWholeAndInOrder) {
  const Integer Count = 50000;
  S->ExecSQL("create table big (n number(9), name varchar2(20))", false);
  InsertEach(S.get(), "insert into big values (:n, 'R' || :n)", Count);
  S->Commit();
  DS->OnFilterRecord = [](TDataSet* D, bool& Accept) { Accept = D->FieldByName("N")->AsInteger() % 3 != 0; };
  DS->SetFiltered(true);
  Open("select b.*, b.rowid from big b order by n");
  DS->Last();
  std::vector<Integer> Expected;
  for (Integer N = 1; N <= Count; N++)
    if (N % 3 != 0) Expected.push_back(N);
  EXPECT_EQ(DS->RecordCount(), Integer(Expected.size()));
  EXPECT_EQ(DS->RecNo(), Integer(Expected.size()));
  EXPECT_EQ(DS->Records()->Count(), Count);
  // The visible rows as the cursor walks them, each numbered by its place.
  auto Walk = [&] {
    std::vector<Integer> Seen;
    for (DS->First(); !DS->Eof(); DS->Next()) {
      Seen.push_back(DS->FieldByName("N")->AsInteger());
      if (DS->RecNo() != Integer(Seen.size())) {
        ADD_FAILURE() << "RecNo " << DS->RecNo() << " at row " << Seen.size();
        break;
      }
    }
    return Seen;
  };
  EXPECT_EQ(Walk(), Expected);

  DS->SetRecNo(20000);
  TBookmark Mark = DS->Bookmark();
  Integer Marked = DS->FieldByName("N")->AsInteger();
  EXPECT_EQ(Marked, Expected[19999]);
  DS->First();
  EXPECT_TRUE(DS->BookmarkValid(Mark));
  DS->GotoBookmark(Mark);
  EXPECT_EQ(DS->FieldByName("N")->AsInteger(), Marked);
  EXPECT_EQ(DS->RecNo(), 20000);

  // A record inserted at the 100th visible place stands before the row that was there.
  DS->SetRecNo(100);
  DS->Insert();
  DS->FieldByName("N")->SetAsInteger(1000000);
  DS->FieldByName("NAME")->SetAsString("NEW");
  DS->Post();
  Expected.insert(Expected.begin() + 99, 1000000);
  EXPECT_EQ(DS->RecordCount(), Integer(Expected.size()));
  EXPECT_EQ(DS->Records()->Count(), Count + 1);
  EXPECT_EQ(Walk(), Expected);
  // A deleted record leaves both lists.
  DS->SetRecNo(50);
  EXPECT_EQ(DS->FieldByName("N")->AsInteger(), Expected[49]);
  DS->Delete();
  Expected.erase(Expected.begin() + 49);
  EXPECT_EQ(DS->Records()->Count(), Count);
  EXPECT_EQ(Walk(), Expected);
  // A refreshed record takes the server's values and keeps its one place.
  S->ExecSQL("update big set name = 'CHANGED' where n = " + IntToStr(Expected[9]), false);
  S->Commit();
  DS->RefreshOptions = {roBeforeEdit};
  DS->SetRecNo(10);
  DS->Edit();
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "CHANGED");
  DS->Cancel();
  EXPECT_EQ(DS->RecNo(), 10);
  EXPECT_EQ(Walk(), Expected);
}

// Random texts over the dataset's columns, cut at every position, end in a
// filtered dataset or an error of the kinds a filter raises.
TEST_F(TDataSetFilterTest, FuzzedFiltersEndInRowsOrAnError) {
  People();
  DS->SetFiltered(true);
  const char* Tokens[] = {"NAME", "SAL",   "HIRED", "N",   "NOPE", "NULL", "[name]", "'S*'", "'1/1/2024'", "1000",
                          "2.5",  "TRUE",  "(",     ")",   ",",    "+",    "-",      "*",    "/",          "DIV",
                          "MOD",  "AND",   "OR",    "NOT", "=",    "<>",   "<",      ">=",   "IF(",        "UPPER(",
                          "DATE(", "TRUNC(", "COPY(", "LN(", "'"};
  std::mt19937 Random(11);
  int Filtered = 0;
  for (int Case = 0; Case < 60; Case++) {
    String Text;
    for (int N = 1 + Random() % 10; N > 0; N--) Text += String(Tokens[Random() % std::size(Tokens)]) + " ";
    for (std::size_t Cut = 0; Cut <= Text.size(); Cut++) {
      try {
        DS->SetFilter(Text.substr(0, Cut));
        DS->RecordCount();
        Filtered++;
      } catch (const EExpression&) {
      } catch (const EDatabaseError&) {
      } catch (const EConvertError&) {
      } catch (const EIntError&) {
      } catch (const EMathError&) {
      } catch (const std::exception& E) {
        ADD_FAILURE() << Text.substr(0, Cut) << ": " << E.what();
      }
    }
  }
  EXPECT_GT(Filtered, 0);
  DS->SetFilter("");
  EXPECT_EQ(DS->RecordCount(), 5);
}

}  // namespace
