// The change log: what cached updates record for each post and delete, how a
// refresh shows them, undoing the whole log, and the log kept while a
// provider's transaction is open.
#include "oracle/OracleData.h"

#include "OracleTestEnv.h"
#include "StatementLog.h"

using namespace oratest;

namespace {

// Ten committed rows, R1 to R10, and helpers that make one change each. The helpers take a RecNo
// counted from 1, while log entries, their Index and RecordAt count from 0.
class TChangeLogTest : public TDataSetFixture {
protected:
  void SetUp() override {
    TDataSetFixture::SetUp();
    S->ExecSQL("create table t (n number(9), name varchar2(20))", false);
    InsertEach(S.get(), "insert into t values (:n, 'R' || :n)", 10);
    S->Commit();
  }
  void OpenCached() {
    DS->CachedUpdates = true;
    // The select carries the ROWID because an open with CachedUpdates on fails without one.
    Open("select a.*, a.rowid from T a");
  }
  // The data part of a record or image: the values without the header.
  String Data(TRecordBuffer Record) const {
    return String(Record + RecordHeaderSize, std::size_t(DS->DataPartSize()));
  }
  TChangeLogItem* Entry(Integer Index) const { return static_cast<TChangeLogItem*>(DS->ChangeLog()->Items(Index)); }
  // Sets NAME of the record at RecNo (1-based) and posts.
  void Rename(Integer RecNo, const String& Name) {
    DS->SetRecNo(RecNo);
    DS->Edit();
    DS->FieldByName("NAME")->SetAsString(Name);
    DS->Post();
  }
  // Inserts a row before the record at RecNo and posts.
  void InsertAt(Integer RecNo, Integer N, const String& Name) {
    DS->SetRecNo(RecNo);
    DS->Insert();
    DS->FieldByName("N")->SetAsInteger(N);
    DS->FieldByName("NAME")->SetAsString(Name);
    DS->Post();
  }
  void DeleteAt(Integer RecNo) {
    DS->SetRecNo(RecNo);
    DS->Delete();
  }
  TUpdateStatus StatusOf(Integer N) {
    // Locate moves the dataset to the row, so the current record may be another one afterwards.
    // ASSERT would not compile here, as it returns without a value.
    EXPECT_TRUE(DS->Locate("N", N, {}));
    return DS->UpdateStatus();
  }
  String Names() { return Column(DS.get(), "NAME"); }
  const String Original = "R1,R2,R3,R4,R5,R6,R7,R8,R9,R10";
};

TEST_F(TChangeLogTest, ANewRowInsertedEditedAndDeletedLeavesNothing) {
  OpenCached();
  TStatementLog Log(S->SvcHandle());
  InsertAt(3, 100, "new");
  ASSERT_EQ(DS->ChangeLog()->Count(), 1);
  EXPECT_EQ(Entry(0)->Kind, 'I');
  Rename(3, "newer");
  ASSERT_EQ(DS->ChangeLog()->Count(), 1);
  EXPECT_EQ(Entry(0)->Kind, 'I');
  // RecNo 3 is index 2 in the store. Editing a logged insert replaces the image in its entry
  // instead of adding a 'U' entry.
  EXPECT_EQ(Data(Entry(0)->NewRecord), Data(DS->Records()->RecordAt(2)));
  DeleteAt(3);
  // The row was never sent, so deleting it drops the 'I' entry rather than turning it into a 'D'.
  EXPECT_EQ(DS->ChangeLog()->Count(), 0);
  EXPECT_FALSE(DS->UpdatesPending());
  EXPECT_EQ(Names(), Original);
  for (const char* Verb : {"insert", "update", "delete", "commit"}) EXPECT_TRUE(Log.Matching(Verb).empty()) << Verb;
}

TEST_F(TChangeLogTest, AFetchedRowKeepsItsFetchedImage) {
  OpenCached();
  String Fetched = Data(DS->Records()->RecordAt(1));
  Rename(2, "first");
  Rename(2, "second");
  ASSERT_EQ(DS->ChangeLog()->Count(), 1);
  EXPECT_EQ(Entry(0)->Kind, 'U');
  // The second edit replaces the new image but leaves the old one, so OldValue still gives R2 and
  // not "first".
  EXPECT_EQ(Data(Entry(0)->OldRecord), Fetched);
  EXPECT_EQ(Data(Entry(0)->NewRecord), Data(DS->Records()->RecordAt(1)));
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "second");
  EXPECT_EQ(DS->FieldByName("NAME")->OldValue().AsString(), "R2");
  EXPECT_EQ(DS->UpdateStatus(), usModified);
  DeleteAt(2);
  ASSERT_EQ(DS->ChangeLog()->Count(), 1);
  EXPECT_EQ(Entry(0)->Kind, 'D');
  // The delete takes over the row's 'U' entry: the fetched image stays and the new image goes.
  EXPECT_EQ(Entry(0)->NewRecord, nullptr);
  EXPECT_EQ(Data(Entry(0)->OldRecord), Fetched);
  EXPECT_TRUE(DS->UpdatesPending());
  // The server has all of it still.
  TOracleQuery Q(nullptr);
  Q.SetSession(S.get());
  Q.SQL()->SetText("select name from t where n = 2");
  // The query runs in the dataset's own session, which would see its own uncommitted changes, so
  // R2 means that nothing was sent.
  Q.Execute();
  EXPECT_EQ(Q.FieldAsString(0), "R2");
}

TEST_F(TChangeLogTest, ARefreshShowsTheLoggedChanges) {
  OpenCached();
  InsertAt(4, 100, "new");
  EXPECT_EQ(Entry(0)->Index, 3);
  DeleteAt(2);
  // Deleting R2 moves the rows after it up by one, and the logged insert's Index follows from 3 to
  // 2.
  EXPECT_EQ(Entry(0)->Index, 2);
  Rename(5, "edited");
  String Before = Names();
  EXPECT_EQ(Before, "R1,R3,new,R4,edited,R6,R7,R8,R9,R10");
  EXPECT_EQ(StatusOf(100), usInserted);
  EXPECT_EQ(StatusOf(5), usModified);
  EXPECT_EQ(StatusOf(6), usUnmodified);

  DS->Refresh();
  EXPECT_EQ(Names(), Before);
  EXPECT_EQ(StatusOf(100), usInserted);
  EXPECT_EQ(StatusOf(5), usModified);
  EXPECT_EQ(StatusOf(6), usUnmodified);
  EXPECT_TRUE(DS->UpdatesPending());
  // Closing forgets the log.
  DS->Close();
  DS->Open();
  EXPECT_EQ(Names(), Original);
  EXPECT_FALSE(DS->UpdatesPending());
}

// A logged insert keeps its place among the rows when a row before it leaves
// the store, whatever the log held for that row.
TEST_F(TChangeLogTest, AnInsertMovesUpWhenAnEarlierRowIsDeleted) {
  OpenCached();
  Rename(2, "edited");
  InsertAt(6, 100, "new");
  InsertAt(1, 101, "first");
  // With both inserts posted, "new" stands at index 6. Removing the edited row brings it to 5, and
  // removing "first" brings it to 4.
  DeleteAt(3);  // the edited row
  DeleteAt(1);  // the row inserted first
  String Before = Names();
  EXPECT_EQ(Before, "R1,R3,R4,R5,new,R6,R7,R8,R9,R10");
  // What remains is the delete of R2 and the insert of "new"; "first" came and went without
  // leaving an entry.
  ASSERT_EQ(DS->ChangeLog()->Count(), 2);
  EXPECT_EQ(Entry(1)->Kind, 'I');
  EXPECT_EQ(Entry(1)->Index, 4);
  DS->Refresh();
  EXPECT_EQ(Names(), Before);
}

TEST_F(TChangeLogTest, CancellingTheLogUndoesEveryChange) {
  OpenCached();
  Rename(2, "edited");
  Rename(2, "again");
  InsertAt(4, 100, "new");
  DeleteAt(6);
  DeleteAt(1);
  InsertAt(9, 101, "late");
  EXPECT_EQ(Names(), "again,R3,new,R4,R6,R7,R8,R9,late,R10");
  // A pending edit is cancelled first.
  DS->SetRecNo(3);
  DS->Edit();
  DS->FieldByName("NAME")->SetAsString("pending");
  // No PSStartTransaction came before, yet ending with false still undoes the cached changes.
  DS->PSEndTransaction(false);
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(DS->ChangeLog()->Count(), 0);
  EXPECT_EQ(Names(), Original);
  EXPECT_EQ(StatusOf(2), usUnmodified);
  EXPECT_EQ(DS->RecordCount(), 10);
}

TEST_F(TChangeLogTest, CancellingAfterARefreshAndUnderAFilter) {
  OpenCached();
  DS->SetFilter("N > 3");
  DS->SetFiltered(true);
  EXPECT_EQ(Names(), "R4,R5,R6,R7,R8,R9,R10");
  DeleteAt(2);
  Rename(1, "edited");
  InsertAt(3, 100, "new");
  // Index counts stored rows, hidden ones included. R5 is gone, so the store begins R1, R2, R3,
  // edited, R6, new, which puts the insert at 5 although it is the third visible row.
  EXPECT_EQ(Entry(2)->Index, 5);
  DS->Refresh();
  EXPECT_EQ(Names(), "edited,R6,new,R7,R8,R9,R10");
  DS->CancelChangeLog();
  EXPECT_EQ(Names(), "R4,R5,R6,R7,R8,R9,R10");
  DS->SetFiltered(false);
  EXPECT_EQ(Names(), Original);
}

// The same table with CachedUpdates off, so posts go straight to the server, and a second session
// B that shows what has been committed.
class TProviderTransactionTest : public TChangeLogTest {
protected:
  void SetUp() override {
    TChangeLogTest::SetUp();
    B = Connect();
    Open("select a.*, a.rowid from T a");
  }
  void TearDown() override {
    B.reset();
    TChangeLogTest::TearDown();
  }
  // Oracle shows a session no uncommitted changes of another, so this gives the last committed
  // name, or "(none)" when no row has that N.
  String SeenByB(Integer N) {
    TOracleQuery Q(nullptr);
    Q.SetSession(B.get());
    Q.SQL()->SetText("select name from t where n = " + IntToStr(N));
    Q.Execute();
    return Q.Eof() ? String("(none)") : Q.FieldAsString(0);
  }
  std::unique_ptr<TOracleSession> B;
};

TEST_F(TProviderTransactionTest, PostsGoToTheServerUncommittedAndARollbackShowsTheOldRows) {
  DS->PSStartTransaction();
  EXPECT_TRUE(DS->PSInTransaction());
  // Starting the transaction switches CommitOnPost off; a post that committed would leave nothing
  // to roll back.
  EXPECT_FALSE(DS->CommitOnPost);
  TStatementLog Log(S->SvcHandle());
  Rename(2, "edited");
  DeleteAt(5);
  EXPECT_EQ(Log.Matching("update").size(), 1u);
  EXPECT_EQ(Log.Matching("delete").size(), 1u);
  for (const char* Verb : {"commit", "rollback", "savepoint"}) EXPECT_TRUE(Log.Matching(Verb).empty()) << Verb;
  EXPECT_EQ(DS->ChangeLog()->Count(), 2);
  // Without CachedUpdates nothing counts as pending.
  EXPECT_FALSE(DS->UpdatesPending());
  EXPECT_EQ(SeenByB(2), "R2");

  Log.Clear();
  DS->PSEndTransaction(false);
  // ROLLBACK is the whole traffic, so the old rows are put back from the log and not queried
  // again.
  EXPECT_EQ(Log.Statements(), (std::vector<std::vector<String>>{{"ROLLBACK"}}));
  EXPECT_FALSE(DS->PSInTransaction());
  EXPECT_EQ(DS->ChangeLog()->Count(), 0);
  EXPECT_EQ(Names(), Original);
  DS->Refresh();
  EXPECT_EQ(Names(), Original);
}

TEST_F(TProviderTransactionTest, ACommitEmptiesTheLogAndPostsStayUncommittedAfterwards) {
  DS->PSStartTransaction();
  Rename(2, "edited");
  TStatementLog Log(S->SvcHandle());
  Integer Changes = 0;
  TDataSource Source(nullptr);
  Source.SetDataSet(DS.get());
  Source.OnDataChange = [&](TObject*, TField* Field) {
    if (Field == nullptr) Changes++;
  };
  DS->PSEndTransaction(true);
  EXPECT_EQ(Log.Statements(), (std::vector<std::vector<String>>{{"COMMIT"}}));
  EXPECT_GE(Changes, 1);
  EXPECT_EQ(DS->ChangeLog()->Count(), 0);
  EXPECT_FALSE(DS->PSInTransaction());
  EXPECT_EQ(SeenByB(2), "edited");
  EXPECT_EQ(Names(), "R1,edited,R3,R4,R5,R6,R7,R8,R9,R10");
  // The provider switched commit-on-post off for good.
  EXPECT_FALSE(DS->CommitOnPost);
  Log.Clear();
  Rename(3, "later");
  EXPECT_TRUE(Log.Matching("commit").empty());
  // With the transaction over and CachedUpdates off, the post goes to the server and nothing is
  // logged.
  EXPECT_EQ(DS->ChangeLog()->Count(), 0);
  EXPECT_EQ(SeenByB(3), "R3");
  Source.SetDataSet(nullptr);
}

}  // namespace
