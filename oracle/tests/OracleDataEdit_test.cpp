// The Oracle dataset writing its changes: the statements each locking mode
// sends, what a second session sees and does, inserts with defaults,
// sequences and large objects, and datasets without a ROWID.
#include "oracle/OracleData.h"

#include "platform/DBGrids.h"
#include "platform/Forms.h"

#include "OracleTestEnv.h"
#include "StatementLog.h"

#include <cstdlib>

#include <sys/wait.h>
#include <unistd.h>

using namespace oratest;

namespace {

using TLines = std::vector<String>;
using TStatements = std::vector<TLines>;

// Compared with the whole message, so the CR LF between its two sentences matters.
const char* const NoRowId =
    "A lock, refresh or check cannot be performed without a rowid.\r\n"
    "Provide a rowid in the query or handle this action in the OnApplyRecord event";

// Fixture with two sessions: S carries the dataset DS under test, and B stands for another user. B
// sees only what S has committed and meets the locks S holds, so it serves to check what really
// reached the server. Table T starts with two committed rows.
class TEditTest : public TDataSetFixture {
protected:
  void SetUp() override {
    TDataSetFixture::SetUp();
    B = Connect();
    // The default on NOTE tells a column left out of an INSERT, which gets 'x', from one sent as
    // NULL, which would stay empty.
    S->ExecSQL("create table t (id number(9) primary key, description varchar2(50), note varchar2(20) default 'x')",
               false);
    S->ExecSQL("insert into t values (1, 'one', 'a')", false);
    S->ExecSQL("insert into t values (2, 'two', 'b')", false);
    S->Commit();
  }
  void TearDown() override {
    // One test installs a hook that writes to a vector local to that test. Clearing it here keeps
    // a later message from reaching the vector after its end.
    OracleMessageHook = nullptr;
    B.reset();
    TDataSetFixture::TearDown();
  }
  // A value of session B's view of the data.
  Variant Seen(const String& SQL) {
    // Returns the first column of the first row, or an empty Variant when there is no row. The
    // query runs in B, so changes S has not committed do not show.
    TOracleQuery Q(nullptr);
    Q.SetSession(B.get());
    Q.SQL()->SetText(SQL);
    Q.Execute();
    return Q.Eof() ? Variant() : Q.Field(0);
  }
  // B locks row ID of T (no wait) and answers the error code, 0 when it got it.
  Integer LockedByB(Integer Id) {
    // A busy row gives 54, the code of ORA-00054. When the answer is 0, B now holds the lock
    // itself, and the caller must roll B back before S touches the row again.
    TOracleQuery Q(nullptr);
    Q.SetSession(B.get());
    Q.SQL()->SetText("select * from t where id = " + IntToStr(Id) + " for update nowait");
    try {
      Q.Execute();
    } catch (const EOracleError& E) {
      return E.ErrorCode;
    }
    return 0;
  }
  std::unique_ptr<TOracleSession> B;
};

TEST_F(TEditTest, CheckImmediateChecksAtEditAndLocksAtPostAndDelete) {
  Open("select a.*, a.rowid from T a");
  // Logging starts after Open, so the dataset's own select is not in the list.
  TStatementLog Log(S->SvcHandle());
  DS->Edit();
  // The check at Edit is a plain read without "for update"; it compares the row but leaves it free
  // for others.
  EXPECT_EQ(Log.Statements(), (TStatements{{"select * from T where rowid = :zor__rowid"}}));
  ASSERT_EQ(Log.Log().size(), 1u);
  EXPECT_EQ(Log.Log()[0].Binds[":ZOR__ROWID"], DS->RowId());
  // An extended ROWID is 18 characters long in its text form.
  EXPECT_EQ(DS->RowId().size(), 18u);
  // Editing locked nothing.
  EXPECT_EQ(LockedByB(1), 0);
  // The probe above locked row 1 for B; without this rollback the post below would find the row
  // locked.
  B->Rollback();

  Log.Clear();
  DS->FieldByName("DESCRIPTION")->SetAsString("uno");
  DS->Post();
  // The order matters: the savepoint comes first so that a failure can be undone back to it, the
  // row is locked and read again before it is written, and the update names only the column that
  // changed. The COMMIT then makes the change visible to B.
  EXPECT_EQ(Log.Statements(), (TStatements{{"SAVEPOINT ZOR__LOCKPOINT"},
                                           {"select * from T where rowid = :zor__rowid", "for update nowait"},
                                           {"UPDATE T SET", "DESCRIPTION = :DESCRIPTION", "WHERE ROWID = :ZOR__ROWID"},
                                           {"COMMIT"}}));
  EXPECT_EQ(VarToStr(Seen("select description from t where id = 1")), "uno");
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(DS->FieldByName("DESCRIPTION")->AsString(), "uno");

  // Nothing changed (trailing blanks are trimmed away): no statement, but the
  // edit buffer is stored as it was typed.
  DS->Edit();
  Log.Clear();
  DS->FieldByName("DESCRIPTION")->SetAsString("uno  ");
  DS->Post();
  EXPECT_EQ(Log.Statements(), (TStatements{{"COMMIT"}}));
  EXPECT_EQ(DS->FieldByName("DESCRIPTION")->AsString(), "uno  ");

  Log.Clear();
  DS->Delete();
  // A delete takes the same steps as an update: savepoint, lock with a fresh read, the statement,
  // commit.
  EXPECT_EQ(Log.Statements(), (TStatements{{"SAVEPOINT ZOR__LOCKPOINT"},
                                           {"select * from T where rowid = :zor__rowid", "for update nowait"},
                                           {"DELETE FROM T WHERE ROWID = :ZOR__ROWID"},
                                           {"COMMIT"}}));
  // The dataset drops the record without reading again and stands on the one that is left.
  EXPECT_EQ(DS->RecordCount(), 1);
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 2);
  EXPECT_EQ(static_cast<Integer>(Seen("select count(*) from t")), 1);
}

TEST_F(TEditTest, AnotherSessionsChangesDeletesAndLocksStopTheEdit) {
  struct {
    TLockingModeOptions Mode;
    const char* ByB;
    // False leaves B's transaction open, so its lock is what stops the edit. True releases the
    // lock, and the edit then fails on comparing the row: NOTE was fetched as 'a' and now reads
    // 'changed'.
    bool Commit;
    const char* Message;
  } Cases[] = {
      {lmCheckImmediate, "update t set note = 'changed' where id = 1", true, "Record has been changed by another user"},
      {lmCheckImmediate, "delete from t where id = 1", true, "Record has been deleted by another user"},
      {lmLockImmediate, "select * from t where id = 1 for update", false, "Record is locked by another user"},
      {lmLockImmediate, "update t set note = 'changed' where id = 1", false, "Record is locked by another user"},
      {lmLockImmediate, "update t set note = 'changed' where id = 1", true, "Record has been changed by another user"},
  };
  for (auto& C : Cases) {
    DS->LockingMode = C.Mode;
    Open("select a.*, a.rowid from T a");
    B->ExecSQL(C.ByB, false);
    if (C.Commit) B->Commit();
    EXPECT_EQ(DatabaseErrorOf([&] { DS->Edit(); }), C.Message) << C.ByB;
    // A refused Edit leaves the dataset browsing, so no Cancel is needed here.
    EXPECT_EQ(DS->State(), dsBrowse) << C.ByB;
    // Must come before the delete below: a lock still held by B would make that statement wait.
    B->Rollback();
    // Back to the two rows as they were.
    S->ExecSQL("delete from t", false);
    // The rows inserted here get their places anew, so each case opens the query again instead of
    // relying on the ROWIDs it had fetched.
    S->ExecSQL("insert into t values (1, 'one', 'a')", false);
    S->ExecSQL("insert into t values (2, 'two', 'b')", false);
    S->Commit();
  }
}

// An edit begun and given up reads its row once more; a refresh afterwards
// still shows what another session has committed since.
TEST_F(TEditTest, ARefreshAfterAnEditGivenUpShowsAnotherSessionsCommit) {
  DS->LockingMode = lmCheckImmediate;
  Open("select a.*, a.rowid from T a order by id");
  DS->Edit();
  DS->FieldByName("NOTE")->SetAsString("mine");
  DS->Cancel();
  B->ExecSQL("update t set note = 'theirs' where id = 1", false);
  B->Commit();
  DS->Refresh();
  // The refresh must still stand on record 1, or the NOTE compared next would belong to another
  // row.
  ASSERT_EQ(DS->FieldByName("ID")->AsInteger(), 1);
  EXPECT_EQ(DS->FieldByName("NOTE")->AsString(), "theirs");
}

// Two programs' data windows edit the same record. The first has posted its change but not
// committed it: the second to post is told the record is locked, keeps its edit, and once the
// first commits is told the record changed; the first one's change stays.
TEST_F(TEditTest, TwoProgramsEditingOneRecordLoseNothing) {
  // Up carries the child's progress lines to the parent, and Down carries one byte back as the
  // go-ahead. The two make the order of events certain without any waiting by time.
  int Up[2], Down[2];
  ASSERT_EQ(pipe(Up), 0);
  ASSERT_EQ(pipe(Down), 0);
  // The child opens its own session after the fork and does not touch S or B, whose connections
  // belong to the parent.
  pid_t First = fork();
  if (First == 0) {
    // Each side closes the pipe ends it does not use. Otherwise a reader would hold a writing end
    // open itself and would not see the end of the data when the other process stops.
    close(Up[0]);
    close(Down[1]);
    auto Say = [&](const String& Line) { (void)!write(Up[1], (Line + "\n").data(), Line.size() + 1); };
    try {
      auto S1 = Connect();
      TOracleDataSet D(nullptr);
      D.SetSession(S1.get());
      D.LockingMode = lmCheckImmediate;
      // Keeps the row locked between the post and the explicit commit, the span in which the
      // second program tries to post.
      D.CommitOnPost = false;
      D.SQL()->SetText("select a.*, a.rowid from T a order by id");
      D.Open();
      D.Edit();
      D.FieldByName("NOTE")->SetAsString("first");
      D.Post();
      Say("posted");
      char Go;
      (void)!read(Down[0], &Go, 1);
      // Reached after the parent's byte has been read, so the lock holds until the second post has
      // been refused.
      S1->Commit();
      Say("committed");
    } catch (const Exception& E) {
      // The error text goes out in place of the expected word, so the comparison in the parent
      // fails and shows what went wrong.
      Say(E.Message());
    }
    // Leaves without returning into the test framework, which would otherwise carry on running
    // tests in the child as well.
    _exit(0);
  }
  close(Up[1]);
  close(Down[0]);
  ASSERT_GT(First, 0);
  // Reads byte by byte up to the line break, so nothing of the next line is taken. If the child
  // ends early the read stops, and the line comes back as far as it got, possibly empty.
  auto Heard = [&] {
    String Line;
    char C;
    while (read(Up[0], &C, 1) == 1 && C != '\n') Line += C;
    return Line;
  };
  ASSERT_EQ(Heard(), "posted");
  DS->LockingMode = lmCheckImmediate;
  // The child's change is not committed yet, so this reads NOTE as 'a'. The check at Edit reads
  // 'a' again and lets the edit begin.
  Open("select a.*, a.rowid from T a order by id");
  DS->Edit();
  DS->FieldByName("NOTE")->SetAsString("second");
  // Only the post asks for the lock, and with nowait it is refused at once instead of hanging
  // until the child commits.
  EXPECT_EQ(DatabaseErrorOf([&] { DS->Post(); }), "Record is locked by another user");
  EXPECT_EQ(DS->State(), dsEdit);
  EXPECT_EQ(DS->FieldByName("NOTE")->AsString(), "second");
  ASSERT_EQ(write(Down[1], "g", 1), 1);
  EXPECT_EQ(Heard(), "committed");
  int Status = -1;
  // Collects the ended child, so that no finished process is left behind.
  waitpid(First, &Status, 0);
  EXPECT_EQ(VarToStr(Seen("select note from t where id = 1")), "first");
  // The lock is free by now, but the row read with it holds 'first' where 'a' was fetched, so the
  // same post is refused for a different reason.
  EXPECT_EQ(DatabaseErrorOf([&] { DS->Post(); }), "Record has been changed by another user");
  DS->Cancel();
  EXPECT_EQ(VarToStr(Seen("select note from t where id = 1")), "first");
  close(Up[0]);
  close(Down[1]);
}

TEST_F(TEditTest, LockImmediateHoldsTheRowFromEditUntilCancel) {
  DS->LockingMode = lmLockImmediate;
  Open("select a.*, a.rowid from T a");
  TStatementLog Log(S->SvcHandle());
  DS->Edit();
  EXPECT_EQ(Log.Statements(), (TStatements{{"SAVEPOINT ZOR__LOCKPOINT"},
                                           {"select * from T where rowid = :zor__rowid", "for update nowait"}}));
  // The row is already locked while the user is still typing, unlike with lmCheckImmediate.
  EXPECT_EQ(LockedByB(1), 54);
  DS->Cancel();
  // Giving up the edit ends the transaction, which frees the row.
  EXPECT_EQ(Log.Statements().back(), (TLines{"ROLLBACK"}));
  EXPECT_EQ(LockedByB(1), 0);
  B->Rollback();
  // The post of a locked row only sets the savepoint before its update.
  DS->Edit();
  Log.Clear();
  DS->FieldByName("NOTE")->SetAsString("n");
  DS->Post();
  EXPECT_EQ(Log.Statements(), (TStatements{{"SAVEPOINT ZOR__LOCKPOINT"},
                                           {"UPDATE T SET", "NOTE = :NOTE", "WHERE ROWID = :ZOR__ROWID"},
                                           {"COMMIT"}}));
}

// A query that locks its rows opens with them, holds them from the other session, and edits
// them; the commit of the post ends the transaction and so the locks.
TEST_F(TEditTest, AQueryForUpdateShowsAndLocksItsRows) {
  // The three forms put the ROWID first or last, name a column after "for update of", or add
  // nowait. The dataset must accept each one and still find its table.
  for (const char* SQL : {"select ROWID, ID, DESCRIPTION from T order by ID for update",
                          "select a.id, a.description, a.rowid from t a order by a.id for update of a.description",
                          "select rowid, id, description from t order by id for update nowait"}) {
    SCOPED_TRACE(SQL);
    Open(SQL);
    // The ROWID is selected but does not count as a field; it is reached through RowId().
    ASSERT_EQ(DS->FieldCount(), 2);
    EXPECT_EQ(DS->Fields()->Fields(0)->FieldName(), "ID");
    EXPECT_EQ(DS->Fields()->Fields(1)->FieldName(), "DESCRIPTION");
    EXPECT_EQ(DS->RecordCount(), 2);
    EXPECT_EQ(DS->FieldByName("DESCRIPTION")->AsString(), "one");
    EXPECT_EQ(DS->RowId().size(), 18u);
    // Both probes fail, so B holds nothing afterwards and needs no rollback here.
    EXPECT_EQ(LockedByB(1), 54);
    EXPECT_EQ(LockedByB(2), 54);
    DS->Next();
    DS->Edit();
    DS->FieldByName("DESCRIPTION")->SetAsString("zwei");
    DS->Post();
    EXPECT_EQ(VarToStr(Seen("select description from t where id = 2")), "zwei");
    EXPECT_EQ(LockedByB(1), 0);
    // The last probe succeeded and locked row 1 for B. Without the rollback the next query for
    // update would be held up by it.
    B->Rollback();
    S->ExecSQL("update t set description = 'two' where id = 2", false);
    S->Commit();
  }
}

TEST_F(TEditTest, AFailedPostUndoesOnlyItsOwnStep) {
  // Without a commit at each post, the insert of row 3 stays pending in the same transaction as
  // the post that fails below.
  DS->CommitOnPost = false;
  Open("select a.*, a.rowid from T a order by id");
  DS->Append();
  DS->FieldByName("ID")->SetAsInteger(3);
  DS->Post();
  // B gets the lock on row 1 and keeps it on purpose, to make the next post fail.
  ASSERT_EQ(LockedByB(1), 0);
  DS->First();
  DS->Edit();
  DS->FieldByName("DESCRIPTION")->SetAsString("mine");
  EXPECT_EQ(DatabaseErrorOf([&] { DS->Post(); }), "Record is locked by another user");
  EXPECT_EQ(DS->State(), dsEdit);
  DS->Cancel();
  EXPECT_EQ(DS->FieldByName("DESCRIPTION")->AsString(), "one");
  B->Rollback();
  // The failed post went back to its own savepoint, not to the start of the transaction, so the
  // insert of row 3 is still there to be committed.
  S->Commit();
  EXPECT_EQ(static_cast<Integer>(Seen("select count(*) from t where id = 3")), 1);
  EXPECT_EQ(VarToStr(Seen("select description from t where id = 1")), "one");
}

// A commit that stores nothing is a failed post: the dataset keeps the user's change in its edit,
// nothing stays locked, and the same post succeeds once the disk has room again.
TEST_F(TEditTest, APostWhoseCommitFindsTheDiskFullStaysInItsEdit) {
  Open("select a.*, a.rowid from T a order by id");
  DS->Edit();
  DS->FieldByName("DESCRIPTION")->SetAsString("uno");
  {
    // The failure lasts as long as this object, so the post after the block can write again.
    TFailingDisk Full(DatabaseDir + "/SCOTT.db");
    EXPECT_EQ(DatabaseErrorOf([&] { DS->Post(); }), "ORA-01114: IO error writing block to file " + DatabaseDir +
                                                         "/SCOTT.db-wal: the disk is full\n"
                                                         "ORA-02091: transaction rolled back");
  }
  EXPECT_EQ(DS->State(), dsEdit);
  EXPECT_EQ(DS->FieldByName("DESCRIPTION")->AsString(), "uno");
  EXPECT_EQ(VarToStr(Seen("select description from t where id = 1")), "one");
  // B can lock the row, which shows that the failed commit left no lock of S behind.
  EXPECT_EQ(LockedByB(1), 0);
  B->Rollback();
  // The first transaction was rolled back as a whole, so this post has to lock and update again.
  // It can do so because the edit and its changed value were kept.
  DS->Post();
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(VarToStr(Seen("select description from t where id = 1")), "uno");
  // The whole table read again holds it too.
  DS->Refresh();
  EXPECT_EQ(Column(DS.get(), "DESCRIPTION"), "uno,two");
}

TEST_F(TEditTest, InsertsLeaveNullColumnsToTheServer) {
  // Reads the row back after an insert; that is how NOTE gets to show the server's 'x' although
  // the user left it empty.
  DS->RefreshOptions = {roAfterInsert};
  Open("select a.*, a.rowid from T a");
  TStatementLog Log(S->SvcHandle());
  DS->Append();
  DS->FieldByName("ID")->SetAsInteger(7);
  DS->FieldByName("DESCRIPTION")->SetAsString("N");
  DS->Post();
  auto Inserts = Log.Matching("INSERT");
  ASSERT_EQ(Inserts.size(), 1u);
  // NOTE is null and is left out, since an explicit NULL would override the column's default.
  // RETURNING brings back the ROWID, without which the new record could not be edited or deleted
  // later.
  EXPECT_EQ(Inserts[0].Lines,
            (TLines{"INSERT INTO T", " (ID, DESCRIPTION)", "VALUES", " (:ID, :DESCRIPTION)", "RETURNING ROWID INTO :ZOR__ROWID"}));
  EXPECT_EQ(DS->RowId(), VarToStr(Seen("select rowid from t where id = 7")));
  EXPECT_EQ(DS->FieldByName("NOTE")->AsString(), "x");
  EXPECT_EQ(DS->RecordCount(), 3);

  // A default expression goes into the statement, and the row is read back.
  DS->RefreshOptions = {};
  // The text goes into the VALUES list as SQL and not as a bound value, so a string literal needs
  // its own quotes.
  DS->FieldByName("NOTE")->SetDefaultExpression("'y'");
  Log.Clear();
  DS->Append();
  DS->FieldByName("ID")->SetAsInteger(8);
  DS->Post();
  Inserts = Log.Matching("INSERT");
  ASSERT_EQ(Inserts.size(), 1u);
  EXPECT_EQ(Inserts[0].Lines[1], " (ID, NOTE)");
  EXPECT_EQ(Inserts[0].Lines[3], " (:ID, 'y')");
  // RefreshOptions is empty by now; the row is read all the same, because the client cannot know
  // what the expression evaluated to.
  EXPECT_EQ(Log.Matching("select * from T where rowid").size(), 1u);
  EXPECT_EQ(DS->FieldByName("NOTE")->AsString(), "y");

  // Nothing at all: nothing is sent, and the post says so rather than keep a
  // row the server never had; the record stays to be filled in or cancelled.
  Log.Clear();
  DS->Append();
  // An empty string counts as NULL. NOTE still has its default expression, but that alone does not
  // make the record count as filled.
  DS->FieldByName("DESCRIPTION")->SetAsString("");
  EXPECT_EQ(DatabaseErrorOf([&] { DS->Post(); }), "The new record holds no value: nothing was stored.");
  EXPECT_EQ(DS->State(), dsInsert);
  EXPECT_TRUE(Log.Matching("INSERT").empty());
  DS->Cancel();
  // The two rows from the set-up plus the records 7 and 8.
  EXPECT_EQ(DS->RecordCount(), 4);
  EXPECT_EQ(static_cast<Integer>(Seen("select count(*) from t")), 4);
}

TEST_F(TEditTest, ALargeObjectIsWrittenThroughTheReturnedLocator) {
  S->ExecSQL("create table n (id number(9), notes clob)", false);
  Open("select n.*, n.rowid from N n");
  TStatementLog Log(S->SvcHandle());
  DS->Append();
  DS->FieldByName("ID")->SetAsInteger(1);
  DS->FieldByName("NOTES")->SetAsString("a\r\nb");
  DS->Post();
  auto Inserts = Log.Matching("INSERT");
  ASSERT_EQ(Inserts.size(), 1u);
  // The text itself is not in the statement. The insert stores an empty CLOB and returns its
  // locator, and the dataset then writes the text through it.
  EXPECT_EQ(Inserts[0].Lines, (TLines{"INSERT INTO N", " (ID, NOTES)", "VALUES", " (:ID, EMPTY_CLOB())",
                                      "RETURNING ROWID, NOTES INTO :ZOR__ROWID, :NOTES"}));
  // The server holds the text without CR.
  TOracleSession Raw(nullptr);
  // With the conversion off, this session shows the line breaks as they are stored; S would turn
  // them back into CR LF and hide the difference.
  Raw.Preferences()->SetConvertCRLF(false);
  Raw.SetLogonUsername("scott/tiger@db");
  Raw.LogOn();
  TOracleQuery Q(nullptr);
  Q.SetSession(&Raw);
  Q.SQL()->SetText("select notes from n where id = 1");
  Q.Execute();
  EXPECT_EQ(VarToStr(Q.Field(0)), "a\nb");
  EXPECT_EQ(DS->FieldByName("NOTES")->AsString(), "a\r\nb");

  // An update writes the new text the same way; NULL is set directly.
  DS->Edit();
  Log.Clear();
  DS->FieldByName("NOTES")->SetAsString("c");
  DS->Post();
  // The column is emptied first and the new text written through the returned locator, so nothing
  // of the longer old text can remain.
  EXPECT_EQ(Log.Matching("UPDATE")[0].Lines,
            (TLines{"UPDATE N SET", "NOTES = EMPTY_CLOB()", "WHERE ROWID = :ZOR__ROWID", "RETURNING NOTES INTO :NOTES"}));
  EXPECT_EQ(VarToStr(Seen("select notes from n where id = 1")), "c");
  DS->Edit();
  Log.Clear();
  DS->FieldByName("NOTES")->Clear();
  DS->Post();
  // NULL has no content to write, so no locator is asked for.
  EXPECT_EQ(Log.Matching("UPDATE")[0].Lines, (TLines{"UPDATE N SET", "NOTES = NULL", "WHERE ROWID = :ZOR__ROWID"}));
  // Either form of an absent value, a null or an empty Variant, is accepted.
  EXPECT_TRUE(VarIsNull(Seen("select nvl(notes, null) from n where id = 1")) ||
              VarIsEmpty(Seen("select notes from n where id = 1")));
}

TEST_F(TEditTest, SequenceValuesAtNewRecordAtPostOrOnTheServer) {
  S->ExecSQL("create sequence T_SEQ start with 100", false);
  Open("select a.*, a.rowid from T a");
  // Given in lower case although the column is ID, so the field is found regardless of case.
  DS->SequenceField()->Field = "id";
  DS->SequenceField()->Sequence = "T_SEQ";
  TStatementLog Log(S->SvcHandle());

  // The number is drawn at Append, so the user sees 100 before posting. A record cancelled after
  // this point would leave a gap, as a sequence does not take numbers back.
  DS->SequenceField()->ApplyMoment = amOnNewRecord;
  DS->Append();
  EXPECT_EQ(Log.Matching("select T_SEQ")[0].Lines, (TLines{"select T_SEQ.nextval from dual"}));
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 100);
  DS->FieldByName("DESCRIPTION")->SetAsString("A");
  DS->Post();

  Log.Clear();
  // The number is drawn only while posting: ID is null during the edit and becomes 101 with the
  // post.
  DS->SequenceField()->ApplyMoment = amOnPost;
  DS->Append();
  EXPECT_TRUE(Log.Matching("select T_SEQ").empty());
  EXPECT_TRUE(DS->FieldByName("ID")->IsNull());
  DS->FieldByName("DESCRIPTION")->SetAsString("B");
  DS->Post();
  EXPECT_EQ(Log.Matching("select T_SEQ").size(), 1u);
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 101);

  Log.Clear();
  // The sequence call is part of the INSERT, so no separate select is sent. The dataset learns the
  // value 102 only by reading the row back.
  DS->SequenceField()->ApplyMoment = amOnServer;
  DS->Append();
  DS->FieldByName("DESCRIPTION")->SetAsString("C");
  DS->Post();
  auto Inserts = Log.Matching("INSERT");
  ASSERT_EQ(Inserts.size(), 1u);
  EXPECT_EQ(Inserts[0].Lines[1], " (ID, DESCRIPTION)");
  EXPECT_EQ(Inserts[0].Lines[3], " (T_SEQ.nextval, :DESCRIPTION)");
  EXPECT_EQ(Log.Matching("select * from T where rowid").size(), 1u);
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 102);
  EXPECT_EQ(static_cast<Integer>(Seen("select id from t where description = 'C'")), 102);
}

TEST_F(TEditTest, WithoutARowIdEveryActionGoesToOnApplyRecord) {
  Open("select ID, DESCRIPTION from T");
  EXPECT_EQ(ErrorOf([&] { DS->Edit(); }), NoRowId);
  // DatabaseErrorOf marks an exception of another class with this prefix; rfind from position 0
  // tests that the text starts with it.
  EXPECT_EQ(DatabaseErrorOf([&] { DS->Edit(); }).rfind("(not a database error)", 0), 0u);
  EXPECT_EQ(DS->State(), dsBrowse);

  String Actions;
  // Setting Applied tells the dataset that the action has been dealt with, so it sends no
  // statement of its own. The identifier given back becomes the ROWID of the record.
  DS->OnApplyRecord = [&](TOracleDataSet*, Char Action, bool& Applied, String& NewRowId) {
    Actions += Action;
    Applied = true;
    NewRowId = "AAAAAAAAAAAAAAAAAB";
  };
  TStatementLog Log(S->SvcHandle());
  DS->Edit();
  EXPECT_EQ(Actions, "C");
  DS->FieldByName("DESCRIPTION")->SetAsString("x");
  DS->Post();
  // The letters build up in order: C is the check at Edit, L the lock and U the update at Post.
  // The insert below adds only I, as a new row has nothing to lock, and the delete adds L and D.
  EXPECT_EQ(Actions, "CLU");
  DS->Append();
  DS->FieldByName("ID")->SetAsInteger(9);
  DS->Post();
  EXPECT_EQ(Actions, "CLUI");
  EXPECT_EQ(DS->RowId(), "AAAAAAAAAAAAAAAAAB");
  DS->Delete();
  EXPECT_EQ(Actions, "CLUILD");
  // One savepoint and one commit each for the update, the insert and the delete; the check at Edit
  // adds nothing.
  EXPECT_EQ(Log.Statements(), (TStatements{{"SAVEPOINT ZOR__LOCKPOINT"},
                                           {"COMMIT"},
                                           {"SAVEPOINT ZOR__LOCKPOINT"},
                                           {"COMMIT"},
                                           {"SAVEPOINT ZOR__LOCKPOINT"},
                                           {"COMMIT"}}));
}

TEST_F(TEditTest, AllFieldsRefreshRunsTheDatasetsOwnSelect) {
  S->ExecSQL("create table emp (empno number(4) primary key, ename varchar2(10), sal number(7,2), deptno number(2))",
             false);
  S->ExecSQL("insert into emp values (7369, 'SMITH', 800, 10)", false);
  S->ExecSQL("insert into emp values (7499, 'ALLEN', 1600, 20)", false);
  S->Commit();
  DS->LockingMode = lmLockImmediate;
  // Refreshes the record before each edit, with the dataset's own select instead of a plain read
  // of the table.
  DS->RefreshOptions = {roBeforeEdit, roAllFields};
  DS->SQL()->SetText("select e.*, e.rowid from EMP e where e.deptno = :D order by e.ename");
  DS->DeclareVariable("D", otInteger);
  DS->SetVariable("D", 10);
  DS->Open();
  B->ExecSQL("update emp set sal = 900 where empno = 7369", false);
  // Committed after DS was opened. Under this locking mode a changed row would normally refuse the
  // edit, but here the refresh takes over the new salary first.
  B->Commit();
  Integer Refreshes = 0;
  DS->AfterRefreshRecord = [&](TOracleDataSet*) { Refreshes++; };
  TStatementLog Log(S->SvcHandle());
  DS->Edit();
  EXPECT_EQ(Refreshes, 1);
  auto Selects = Log.Matching("select e.*");
  ASSERT_EQ(Selects.size(), 1u);
  // The original condition is put in brackets, so that an "or" inside it could not escape the
  // added ROWID condition. The order by is dropped, as one row needs none, and "for update of"
  // names a column of the updated table.
  EXPECT_EQ(Selects[0].Lines, (TLines{"select e.*, e.rowid from EMP e", "where (e.deptno = :D)", "and",
                                      "(E.rowid = :zor__rowid)", "for update of E.EMPNO nowait"}));
  EXPECT_EQ(Selects[0].Binds[":D"], "10");
  EXPECT_EQ(DS->FieldByName("SAL")->AsFloat(), 900);
  EXPECT_EQ(DS->State(), dsEdit);
  DS->Cancel();
  // Cancel returns to the refreshed values, not to the 800 first fetched.
  EXPECT_EQ(DS->FieldByName("SAL")->AsFloat(), 900);

  DS->LockingMode = lmCheckImmediate;
  Log.Clear();
  DS->Edit();
  // The same select without its "for update" line, since this mode only checks the row at Edit.
  EXPECT_EQ(Log.Matching("select e.*")[0].Lines.size(), 4u);
  DS->Cancel();

  // After query by example the refresh starts from the text the example was added to.
  DS->SetQBEMode(true);
  DS->FieldByName("ENAME")->SetAsString("SMITH");
  DS->ExecuteQBE();
  Log.Clear();
  DS->Edit();
  // The condition on ENAME is absent. Were it kept, a record whose name had since changed would no
  // longer be found by its refresh.
  EXPECT_EQ(Log.Matching("select e.*")[0].Lines,
            (TLines{"select e.*, e.rowid from EMP e", "where (e.deptno = :D)", "and", "(E.rowid = :zor__rowid)"}));
  DS->Cancel();
}

TEST_F(TEditTest, UniqueFieldsFindTheNewRowByItsKey) {
  DS->UniqueFields = "ID";
  Open("select a.*, a.rowid from T a");
  EXPECT_EQ(DS->KeyFields()->Text(), "ID\r\n");
  TStatementLog Log(S->SvcHandle());
  DS->Append();
  DS->FieldByName("ID")->SetAsInteger(5);
  DS->Post();
  // Four lines mean that there is no RETURNING clause; with UniqueFields set, the ROWID is looked
  // up by key after the insert.
  EXPECT_EQ(Log.Matching("INSERT")[0].Lines.size(), 4u);
  auto Finds = Log.Matching("select rowid");
  ASSERT_EQ(Finds.size(), 1u);
  EXPECT_EQ(Finds[0].Lines, (TLines{"select rowid from T where", "ID = :ID"}));
  EXPECT_EQ(DS->RowId(), VarToStr(Seen("select rowid from t where id = 5")));

  // Two rows with the key: the new row goes again.
  S->ExecSQL("create table k (id number(9), name varchar2(10))", false);
  S->ExecSQL("insert into k values (7, 'a')", false);
  S->ExecSQL("insert into k values (7, 'b')", false);
  S->Commit();
  Open("select k.*, k.rowid from K k");
  DS->Append();
  DS->FieldByName("ID")->SetAsInteger(7);
  DS->FieldByName("NAME")->SetAsString("c");
  // By the time of the lookup three rows hold the key 7, the new one among them, so its ROWID
  // cannot be told from the others.
  EXPECT_EQ(DatabaseErrorOf([&] { DS->Post(); }), "Error determining ROWID: more than one record found");
  EXPECT_EQ(DS->State(), dsInsert);
  DS->Cancel();
  EXPECT_EQ(static_cast<Integer>(Seen("select count(*) from k")), 2);
  // The first count could miss a row that was merely uncommitted. Counting again after S commits
  // proves that the insert was undone.
  S->Commit();
  EXPECT_EQ(static_cast<Integer>(Seen("select count(*) from k")), 2);
}

TEST_F(TEditTest, OldValuesOfACachedUpdateComeFromTheLoggedImage) {
  DS->CachedUpdates = true;
  Open("select a.*, a.rowid from T a order by id");
  DS->Edit();
  DS->FieldByName("ID")->SetAsInteger(33);
  DS->Post();
  // The cached post changes the current value only; the old value stays that of the fetched row.
  // After the second edit it is still 1 and not 33, the value of the first.
  EXPECT_EQ(static_cast<Integer>(DS->FieldByName("ID")->OldValue()), 1);
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 33);
  // A second edit still starts from the fetched row.
  DS->Edit();
  DS->FieldByName("ID")->SetAsInteger(34);
  DS->Post();
  EXPECT_EQ(static_cast<Integer>(DS->FieldByName("ID")->OldValue()), 1);
  // Nothing went to the server.
  EXPECT_EQ(static_cast<Integer>(Seen("select count(*) from t where id in (33, 34)")), 0);
}

// The primary key comes first, and a unique constraint serves when there is none. A table without
// either gives an empty list and no error, while a query that leaves out a key column, as the last
// one does with C, is refused.
TEST_F(TEditTest, KeyColumnsComeFromThePrimaryKey) {
  S->ExecSQL("create table u (a number(9), b number(9), c varchar2(5), constraint u_uk unique (b, c))", false);
  S->ExecSQL("create table nokey (a number(9))", false);
  struct {
    const char* SQL;
    const char* Keys;
  } Cases[] = {
      {"select t.*, t.rowid from T t", "ID\r\n"},
      {"select u.*, u.rowid from U u", "B\r\nC\r\n"},
      {"select nokey.*, nokey.rowid from NOKEY", ""},
      {"select b, rowid from U", "Primary or Unique key columns must be included"},
  };
  for (auto& C : Cases) {
    Open(C.SQL);
    TStringList Keys;
    String Error = DatabaseErrorOf([&] { DS->ReadKeyFields(&Keys); });
    // One expected text serves both outcomes: the key list when nothing was raised, otherwise the
    // error message.
    EXPECT_EQ(Error == "(no error)" ? Keys.Text() : Error, C.Keys) << C.SQL;
  }
}

TEST_F(TEditTest, PostingOutsideEditAndInsertIsABug) {
  // Makes the protected InternalPost callable, so that the test can skip the state checks of Post.
  struct TExposed : TOracleDataSet {
    using TOracleDataSet::TOracleDataSet;
    using TOracleDataSet::InternalPost;
  } D(nullptr);
  std::vector<String> Shown;
  // The hook's lambda captures nothing, so it reaches the local vector through this static
  // pointer, which must be set before the hook can be called.
  static std::vector<String>* Messages = nullptr;
  Messages = &Shown;
  OracleMessageHook = [](const String& Text) { Messages->push_back(Text); };
  D.SetSession(S.get());
  D.SQL()->SetText("select t.*, t.rowid from T t");
  D.Open();
  // The dataset is open but neither editing nor inserting. The fault is reported through the
  // message hook, not by an exception.
  D.InternalPost();
  EXPECT_EQ(Shown, (std::vector<String>{"Bug in InternalPost"}));
}

TEST_F(TEditTest, QueryByExampleModeRefusesToPost) {
  Open("select a.*, a.rowid from T a");
  DS->SetQBEMode(true);
  EXPECT_EQ(ErrorOf([&] { DS->Post(); }), "Operation not allowed in QBE mode");
  // Leaves the mode again, so the fixture closes an ordinary dataset.
  DS->SetQBEMode(false);
}

// ---------------------------------------------------------------------------
// Tables, synonyms and messages

TEST_F(TEditTest, UpdatingTableIsTheSelectsOwnTable) {
  // A FROM inside a subselect or inside trim(both ' ' from x) must not be taken for the select's
  // own. Of several tables the first counts. For a select over a subselect the table comes from
  // the inside and the alias from the outside: EMP and V. These datasets have no session, so the
  // answer comes from the text alone.
  struct {
    const char* SQL;
    const char* Table;
    const char* Alias;
  } Cases[] = {
      {"select * from scott.emp", "SCOTT.EMP", ""},
      {"Select a.*, a.rowid from UDDSQL a", "UDDSQL", "A"},
      {"select * from (select x from emp) v", "EMP", "V"},
      {"select x from emp where y in (select z from dept)", "EMP", ""},
      {"select (select max(sal) from emp) top, d.* from dept d", "DEPT", "D"},
      {"select trim(both ' ' from x) t from dept order by 1", "DEPT", ""},
      {"select * from dept, emp e where e.deptno = dept.deptno", "DEPT", ""},
      {"select * from \"Dept\" x for update", "DEPT", "X"},
  };
  for (auto& C : Cases) {
    TOracleDataSet D(nullptr);
    D.SQL()->SetText(C.SQL);
    EXPECT_EQ(D.GetUpdatingTable(), C.Table) << C.SQL;
    EXPECT_EQ(D.GetTableAlias(), C.Alias) << C.SQL;
  }
  TOracleDataSet D(nullptr);
  D.SQL()->SetText("select * from dept");
  // A name set by hand is returned exactly as written, ahead of the one in the select; setting an
  // empty name goes back to the parsed one.
  D.SetUpdatingTable("Scott.Emp");
  EXPECT_EQ(D.GetUpdatingTable(), "Scott.Emp");
  D.SetUpdatingTable("");
  EXPECT_EQ(D.GetUpdatingTable(), "DEPT");
}

TEST_F(TEditTest, SynonymsResolveToTheirTables) {
  S->ExecSQL("create table emp (empno number(4))", false);
  S->ExecSQL("create synonym staff for scott.emp", false);
  // A second user creates the public synonym, so PSTAFF can be resolved only through PUBLIC and
  // not through the objects of SCOTT.
  auto HR = Connect("hr/hr@db");
  HR->ExecSQL("create public synonym pstaff for scott.emp", false);
  struct {
    const char* Name;
    const char* Owner;
    const char* Table;
  } Cases[] = {
      {"emp", "SCOTT", "EMP"},
      {"staff", "SCOTT", "EMP"},
      {"PSTAFF", "SCOTT", "EMP"},
      {"nosuch", "", ""},
  };
  TStatementLog Log;
  for (auto& C : Cases) {
    // The question marks show that an unknown name really clears both results instead of leaving
    // them untouched.
    String Owner = "?", Table = "?";
    DS->ResolveSynonym(C.Name, Owner, Table);
    EXPECT_EQ(Owner, C.Owner) << C.Name;
    EXPECT_EQ(Table, C.Table) << C.Name;
  }
  Log.Clear();
  String Owner, Table;
  // A name with its owner is split and put into upper case on the client, so no statement is
  // needed. A bare name takes one block that does the whole search on the server.
  DS->ResolveSynonym("scott.emp", Owner, Table);
  EXPECT_EQ(Owner, "SCOTT");
  EXPECT_EQ(Table, "EMP");
  EXPECT_TRUE(Log.Statements().empty());
  DS->ResolveSynonym("emp", Owner, Table);
  ASSERT_EQ(Log.Statements().size(), 1u);
  ASSERT_EQ(Log.Statements()[0].size(), 18u);
  EXPECT_EQ(Log.Statements()[0][11], "          from sys.all_synonyms where owner = 'PUBLIC' and synonym_name = :name; return;");
}

TEST_F(TEditTest, MessagesComeFromTheMessageTableAndTheEvent) {
  // The text is cut at ORA-06512, the start of the call stack, along with a line break just before
  // it. The third case shows that the cut is made by position and not by line: the text before it
  // keeps its last blank.
  struct {
    Char Action;
    Integer Code;
    const char* Msg;
    const char* Expected;
  } Plain[] = {
      {'U', 20001, "ORA-20001: Budget exceeded\nORA-06512: at line 3", "ORA-20001: Budget exceeded"},
      {'U', 20001, "ORA-20001: Budget exceeded\r\nORA-06512: at line 3", "ORA-20001: Budget exceeded"},
      {'U', 20001, "ORA-20001: see ORA-06512 below", "ORA-20001: see "},
      {'L', 0, "Record is locked by another user", "Record is locked by another user"},
  };
  for (auto& C : Plain) EXPECT_EQ(DS->TranslateMessage(C.Action, C.Code, C.Msg), C.Expected) << C.Msg;

  S->ExecSQL("create table vt_messages (constraint_name varchar2(30), actions varchar2(10), "
             "parent_child varchar2(1), error_message varchar2(100))",
             false);
  // A star matches any action or either side of the relation. The rows overlap on purpose, so that
  // the table of cases shows which one wins.
  S->ExecSQL("insert into vt_messages values ('NODE_FK', '*', '*', 'Check the node')", false);
  S->ExecSQL("insert into vt_messages values ('NODE_FK', 'I', 'C', 'Parent node does not exist')", false);
  S->ExecSQL("insert into vt_messages values ('NODE_FK', 'U', 'P', 'Node has children')", false);
  S->ExecSQL("insert into vt_messages values ('A''B', 'IU', '*', 'Quoted')", false);
  S->Commit();
  S->SetMessageTable("VT_MESSAGES");
  DS->OracleDictionary()->UseMessageTable = true;
  const char* Parent = "ORA-02291: integrity constraint (SCOTT.NODE_FK) violated - parent key not found";
  const char* Child = "ORA-02292: integrity constraint (SCOTT.NODE_FK) violated - child record found";
  struct {
    Char Action;
    Integer Code;
    const char* Msg;
    const char* Expected;
  } Table[] = {
      {'I', 2291, Parent, "Parent node does not exist"},
      {'U', 2291, Parent, "Check the node"},
      {'U', 2292, Child, "Node has children"},
      {'I', 1, "ORA-00001: unique constraint (SCOTT.A'B) violated", "Quoted"},
      {'I', 1, "ORA-00001: unique constraint (SCOTT.OTHER) violated", "ORA-00001: unique constraint (SCOTT.OTHER) violated"},
  };
  TStatementLog Log(S->SvcHandle());
  for (auto& C : Table) EXPECT_EQ(DS->TranslateMessage(C.Action, C.Code, C.Msg), C.Expected) << C.Msg;
  EXPECT_EQ(Log.Statements()[0], (TLines{"select actions, parent_child, error_message from VT_MESSAGES",
                                         "where constraint_name = 'NODE_FK'", "order by actions"}));
  // Each lookup sends one statement, so index 3 belongs to the fourth case. The name is written
  // into the text as a literal, hence the doubled quote.
  EXPECT_EQ(Log.Statements()[3][1], "where constraint_name = 'A''B'");

  std::vector<String> Seen;
  // The event comes last: it receives the text already found in the message table and may replace
  // it.
  DS->OnTranslateMessage = [&](TOracleDataSet*, Integer Code, const String& Constraint, Char Action, String& Msg) {
    Seen = {IntToStr(Code), Constraint, String(1, Action), Msg};
    Msg = "Changed";
  };
  EXPECT_EQ(DS->TranslateMessage('I', 2291, Parent), "Changed");
  EXPECT_EQ(Seen, (std::vector<String>{"2291", "NODE_FK", "I", "Parent node does not exist"}));
}

TEST_F(TEditTest, FieldValuesAgainstServerValues) {
  S->ExecSQL("create table v (s varchar2(5), f number(12,2), d date)", false);
  S->ExecSQL("insert into v values (null, null, null)", false);
  Open("select v.*, v.rowid from V v");
  TField* Text = DS->FieldByName("S");
  TField* Float = DS->FieldByName("F");
  TField* Date = DS->FieldByName("D");
  // A null field equals both a null and an empty Variant, but not a number.
  EXPECT_TRUE(DS->FieldEqualsValue(Text, Null()));
  EXPECT_TRUE(DS->FieldEqualsValue(Float, Variant()));
  EXPECT_FALSE(DS->FieldEqualsValue(Float, 1.0));
  DS->Edit();
  Text->SetAsString("ABCDE");
  Float->SetAsFloat(1.0);
  Date->SetAsDateTime(EncodeDate(2024, 5, 6) + EncodeTime(7, 8, 9, 0));
  // S holds five characters, so only that much of the server's value is compared: "ABCDEFG" equals
  // "ABCDE". For numbers a difference of 5e-11 is still equal and 1e-9 is not. A date must agree
  // in its time of day too.
  struct {
    TField* Field;
    Variant Server;
    bool Equal;
  } Cases[] = {
      {Text, "ABCDEFG", true},
      {Text, "ABCDX", false},
      {Text, Null(), false},
      {Float, 1.00000000005, true},
      {Float, 1.000000001, false},
      {Date, VarFromDateTime(EncodeDate(2024, 5, 6) + EncodeTime(7, 8, 9, 0)), true},
      {Date, VarFromDateTime(EncodeDate(2024, 5, 6)), false},
  };
  for (auto& C : Cases) EXPECT_EQ(DS->FieldEqualsValue(C.Field, C.Server), C.Equal) << VarToStr(C.Server);
  // Zero is tried by itself, because a tolerance taken only in proportion to the value would
  // shrink to nothing here.
  Float->SetAsFloat(0);
  EXPECT_TRUE(DS->FieldEqualsValue(Float, 1e-11));
  EXPECT_FALSE(DS->FieldEqualsValue(Float, 1e-9));
  // An empty text is NULL.
  Text->Clear();
  EXPECT_TRUE(DS->FieldEqualsValue(Text, ""));
  DS->Cancel();
}

}  // namespace

// ---------------------------------------------------------------------------
// As a user edits: typed into a data grid, posted by moving on.

namespace {

TEST_F(TEditTest, ATypedCellGoesToTheServerWhenTheGridMovesOn) {
  Open("select a.*, a.rowid from T a order by id");
  // Needed before the first window is created, as the grid below is a real control that receives
  // messages.
  InitApplication();
  TDataSource Source(nullptr);
  Source.SetDataSet(DS.get());
  TForm Form(nullptr);
  Form.SetBorderStyle(bsNone);
  Form.SetBounds(0, 0, 380, 120);
  Form.SetColor(clBtnFace);
  // The form is the owner and frees the grid at the end of the test, so there is no delete.
  auto* Grid = new TDBGrid(&Form);
  Grid->SetParent(&Form);
  Grid->SetBounds(4, 4, 372, 112);
  Grid->SetDataSource(&Source);
  Form.Show();
  Grid->SetFocus();
  Grid->SetSelectedField(DS->FieldByName("DESCRIPTION"));
  // Opened just before the typing, so the only statement expected until the cursor moves is the
  // check of the row. Three characters are typed, but the edit begins once.
  TStatementLog Log(S->SvcHandle());
  // Typing starts the edit (the row is checked) and replaces the cell's text.
  for (char C : String("uno")) SendMessage(Grid->Handle(), WM_CHAR, WPARAM(C), 0);
  EXPECT_EQ(DS->State(), dsEdit);
  EXPECT_EQ(Log.Statements(), (TStatements{{"select * from T where rowid = :zor__rowid"}}));
  // Moving to the next record posts the edit first; the test itself never calls Post.
  SendMessage(Grid->Handle(), WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 2);
  EXPECT_EQ(VarToStr(Seen("select description from t where id = 1")), "uno");
  ASSERT_FALSE(Log.Matching("UPDATE").empty());
  EXPECT_EQ(Log.Matching("UPDATE")[0].Binds[":DESCRIPTION"], "uno");
  Application->ProcessMessages();
  UpdateWindow(Form.Handle());
  // Saves a picture of the form only when the environment names a directory; the result of the
  // test does not depend on it.
  if (const char* Dir = std::getenv("VELTRANE_PNG_DIR"))
    SaveWindowToPng(Form.Handle(), (String(Dir) + "/dbgrid-oracle-edit.png").c_str());
  // Takes the grid off the data source while both still exist, before the form and then the source
  // are destroyed.
  Grid->SetDataSource(nullptr);
  Form.Hide();
}

}  // namespace
