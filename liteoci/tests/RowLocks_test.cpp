// Row locks: a row locked by SELECT ... FOR UPDATE or changed by UPDATE, DELETE or MERGE is the
// holder's until its transaction ends, for the other sessions of the program and for every
// other program on the database, and goes with a program that dies.
#include "OciTest.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

using ocitest::Session;
using ocitest::TempDb;

namespace {

// Another program on the database: a child process that runs body and talks with the test
// through two pipes, a line at a time.
class Program {
public:
  explicit Program(const std::function<void(Program&)>& body) {
    if (pipe(up_) != 0 || pipe(down_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(up_[0]);
      close(down_[1]);
      body(*this);
      _exit(0);
    }
    close(up_[1]);
    close(down_[0]);
  }
  ~Program() {
    kill();
    close(up_[0]);
    close(down_[1]);
  }
  // In the child: a line to the test, and the next line from it.
  void say(const std::string& line) { put(up_[1], line); }
  std::string hear() { return get(down_[0]); }
  // In the test: the child's next line ("" when it ended first), and a line to it.
  std::string heard() { return get(up_[0]); }
  void tell(const std::string& line) { put(down_[1], line); }
  // Kills the child at once, as a crash or `kill -9` would.
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }
  int exitStatus() {
    int status = -1;
    if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

private:
  static void put(int fd, const std::string& line) {
    std::string text = line + "\n";
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return;
  }
  static std::string get(int fd) {
    std::string line;
    char ch;
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 60000) == 1 && read(fd, &ch, 1) == 1 && ch != '\n') line += ch;
    return line;
  }
  int up_[2] = {-1, -1}, down_[2] = {-1, -1};
  pid_t pid_ = -1;
};

// The code a statement ends with, 0 for success.
int codeOf(Session& s, const std::string& sql) { return s.exec(sql) == OCI_SUCCESS ? 0 : s.code(); }

std::string lockRow(int id, const char* how = "nowait") {
  return "select V from T where ID = " + std::to_string(id) + " for update " + how;
}

class RowLocks : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(a.logon("scott", "tiger", db.dir), OCI_SUCCESS) << a.error();
    ASSERT_EQ(b.logon("scott", "tiger", db.dir), OCI_SUCCESS) << b.error();
    ASSERT_EQ(a.exec("create table T (ID number(4) primary key, V varchar2(20))"), OCI_SUCCESS) << a.error();
    ASSERT_EQ(a.exec("insert into T values (1, 'one')"), OCI_SUCCESS);
    ASSERT_EQ(a.exec("insert into T values (2, 'two')"), OCI_SUCCESS);
    ASSERT_EQ(a.exec("insert into T values (3, 'three')"), OCI_SUCCESS);
    ASSERT_EQ(a.exec("commit"), OCI_SUCCESS);
  }
  // A child that logs on, runs the statements and says "ready" (or the first error), waits for
  // a word, runs the statements after and says "done".
  std::unique_ptr<Program> holder(const std::vector<std::string>& hold, const std::vector<std::string>& after = {}) {
    std::string dir = db.dir;
    return std::make_unique<Program>([=](Program& p) {
      Session s;
      if (s.logon("scott", "tiger", dir) != OCI_SUCCESS) return p.say(s.error());
      for (const std::string& sql : hold)
        if (s.exec(sql) != OCI_SUCCESS) return p.say(s.error());
      p.say("ready");
      p.hear();
      for (const std::string& sql : after)
        if (s.exec(sql) != OCI_SUCCESS) return p.say(s.error());
      p.say("done");
    });
  }
  TempDb db;
  Session a, b;
};

TEST_F(RowLocks, RowsChangedByUpdateDeleteOrMergeAreRefusedToOtherSessionsUntilTheTransactionEnds) {
  const char* changes[] = {
      "update T set V = 'changed' where ID = 1",
      "delete from T where ID = 1",
      "merge into T using (select 1 K from DUAL) S on (T.ID = S.K) when matched then update set V = 'merged'",
      "begin update T set V = 'in a block' where ID = 1; end;",
  };
  for (const char* change : changes) {
    ASSERT_EQ(a.exec(change), OCI_SUCCESS) << change << ": " << a.error();
    EXPECT_EQ(codeOf(b, lockRow(1)), 54) << change;
    EXPECT_EQ(codeOf(b, lockRow(2)), 0) << change << ": " << b.error();  // only the changed row
    EXPECT_EQ(codeOf(b, "update T set V = 'by B' where ID = 1"), 54) << change;
    ASSERT_EQ(b.exec("rollback"), OCI_SUCCESS);
    ASSERT_EQ(a.exec("rollback"), OCI_SUCCESS);
    EXPECT_EQ(codeOf(b, lockRow(1)), 0) << change << ": " << b.error();
    ASSERT_EQ(b.exec("rollback"), OCI_SUCCESS);
  }
  // A commit ends the lock as well, and the change is what B then reads and locks.
  ASSERT_EQ(a.exec(changes[0]), OCI_SUCCESS);
  ASSERT_EQ(a.exec("commit"), OCI_SUCCESS);
  EXPECT_EQ(b.value(lockRow(1)), "changed");
  ASSERT_EQ(b.exec("rollback"), OCI_SUCCESS);
}

TEST_F(RowLocks, WaitGivesUpAfterItsSecondsAndItsIntervalMustBeANumber) {
  ASSERT_EQ(a.exec(lockRow(1, "")), OCI_SUCCESS) << a.error();
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(b.exec(lockRow(1, "wait 1")), OCI_ERROR);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(b.error(), "ORA-30006: resource busy; acquire with WAIT timeout expired");
  EXPECT_GE(waited, std::chrono::seconds(1));
  EXPECT_LT(waited, std::chrono::seconds(10));
  EXPECT_EQ(codeOf(b, lockRow(2, "wait 1")), 0) << b.error();
  for (const char* how : {"wait", "wait x", "wait -1", "wait 1.5", "wait :n"})
    EXPECT_EQ(codeOf(b, lockRow(3, how)), 30005) << how;
  // A row that comes free while the session waits is its own, with the change that the
  // holder committed: the session goes on from the row as it is now.
  ASSERT_EQ(a.exec("update T set V = 'while B waits' where ID = 3"), OCI_SUCCESS);
  std::thread ender([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    OCITransCommit(a.svc, a.err, 0);
  });
  EXPECT_EQ(b.value(lockRow(3, "wait 30")), "while B waits");
  ender.join();
  EXPECT_EQ(codeOf(a, lockRow(3)), 54);
  // A row that the committed change takes out of the query is neither returned nor locked.
  ASSERT_EQ(b.exec("rollback"), OCI_SUCCESS);
  ASSERT_EQ(a.exec("update T set V = 'gone' where ID = 2"), OCI_SUCCESS);
  std::thread committer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    OCITransCommit(a.svc, a.err, 0);
  });
  EXPECT_EQ(b.value("select V from T where V in ('two', 'one') for update wait 30"), "one");
  committer.join();
  EXPECT_EQ(codeOf(a, lockRow(2)), 0) << a.error();
  EXPECT_EQ(codeOf(a, lockRow(1)), 54);
}

// The data window takes its lock under a savepoint that a failed check rolls back to: the
// row must then be free again, while what was locked before stays locked.
TEST_F(RowLocks, ARollbackToASavepointGivesBackTheLocksTakenAfterIt) {
  ASSERT_EQ(a.exec(lockRow(1)), OCI_SUCCESS);
  ASSERT_EQ(a.exec("savepoint ZOR__LOCKPOINT"), OCI_SUCCESS);
  ASSERT_EQ(a.exec(lockRow(2)), OCI_SUCCESS);
  ASSERT_EQ(a.exec("update T set V = 'x' where ID = 3"), OCI_SUCCESS);
  EXPECT_EQ(codeOf(b, lockRow(2)), 54);
  EXPECT_EQ(codeOf(b, lockRow(3)), 54);
  ASSERT_EQ(a.exec("rollback to savepoint ZOR__LOCKPOINT"), OCI_SUCCESS) << a.error();
  EXPECT_EQ(codeOf(b, lockRow(2)), 0) << b.error();
  EXPECT_EQ(codeOf(b, lockRow(3)), 0) << b.error();
  EXPECT_EQ(codeOf(b, lockRow(1)), 54);
  ASSERT_EQ(b.exec("rollback"), OCI_SUCCESS);
  // The savepoint stays: a second round gives back the second lock again.
  ASSERT_EQ(a.exec(lockRow(2)), OCI_SUCCESS);
  ASSERT_EQ(a.exec("rollback to ZOR__LOCKPOINT"), OCI_SUCCESS);
  EXPECT_EQ(codeOf(b, lockRow(2)), 0) << b.error();
  ASSERT_EQ(b.exec("rollback"), OCI_SUCCESS);
}

// A statement that fails leaves locked only what the transaction held before it.
TEST_F(RowLocks, AFailedChangeGivesBackTheRowsItLocked) {
  ASSERT_EQ(b.exec(lockRow(1)), OCI_SUCCESS);  // so that A's change locks its rows first
  ASSERT_EQ(a.exec(lockRow(2)), OCI_SUCCESS);
  EXPECT_EQ(codeOf(a, "update T set V = 'far too long for the column' where ID in (2, 3)"), 12899);
  EXPECT_EQ(codeOf(a, "update T set V = 'x' where ID >= 1"), 54);  // row 1 is B's
  EXPECT_EQ(codeOf(b, lockRow(3)), 0) << b.error();
  EXPECT_EQ(codeOf(b, lockRow(2)), 54);
  ASSERT_EQ(b.exec("rollback"), OCI_SUCCESS);
  // Alone on the table, a failed change gives back the rows it changed before it failed.
  ASSERT_EQ(a.exec("rollback"), OCI_SUCCESS);
  ASSERT_EQ(a.exec(lockRow(1)), OCI_SUCCESS);
  EXPECT_EQ(codeOf(a, "update T set V = case ID when 3 then 'far too long for the column' else 'ok' end"), 12899);
  EXPECT_EQ(codeOf(b, lockRow(2)), 0) << b.error();
  EXPECT_EQ(codeOf(b, lockRow(1)), 54);
  ASSERT_EQ(b.exec("rollback"), OCI_SUCCESS);
}

// Two programs each take row 1 with NOWAIT, hold it, change it and commit: the second is
// refused, so the first one's change is what stays.
TEST_F(RowLocks, AnotherProgramsLockHoldsHereAndItsChangeStays) {
  struct {
    const char* holdBy;  // the other program's way of holding row 1
    const char* changeThen;
  } cases[] = {
      {"select V from T where ID = 1 for update nowait", "update T set V = 'first' where ID = 1"},
      {"update T set V = 'first' where ID = 1", "commit"},
  };
  for (const auto& c : cases) {
    auto other = holder({c.holdBy}, {c.changeThen, "commit"});
    ASSERT_EQ(other->heard(), "ready") << c.holdBy;
    EXPECT_EQ(codeOf(a, lockRow(1)), 54) << c.holdBy;
    EXPECT_EQ(codeOf(a, "update T set V = 'second' where ID = 1"), 54) << c.holdBy;
    EXPECT_EQ(codeOf(a, lockRow(2)), 0) << c.holdBy << ": " << a.error();  // only the held row
    ASSERT_EQ(a.exec("rollback"), OCI_SUCCESS);
    other->tell("go");
    EXPECT_EQ(other->heard(), "done") << c.holdBy;
    EXPECT_EQ(other->exitStatus(), 0);
    EXPECT_EQ(a.value(lockRow(1)), "first") << c.holdBy;
    ASSERT_EQ(a.exec("update T set V = 'one' where ID = 1"), OCI_SUCCESS);
    ASSERT_EQ(a.exec("commit"), OCI_SUCCESS);
  }
}

TEST_F(RowLocks, AProgramKilledWhileHoldingLocksLeavesNoRowLocked) {
  auto other = holder({lockRow(2), "update T set V = 'lost' where ID = 1"});
  ASSERT_EQ(other->heard(), "ready");
  EXPECT_EQ(codeOf(a, lockRow(1)), 54);
  EXPECT_EQ(codeOf(a, lockRow(2)), 54);
  other->kill();
  EXPECT_EQ(codeOf(a, lockRow(1)), 0) << a.error();
  EXPECT_EQ(codeOf(a, lockRow(2)), 0) << a.error();
  // Its change died with it, and its write lock too.
  EXPECT_EQ(a.value("select V from T where ID = 1"), "one");
  ASSERT_EQ(a.exec("update T set V = 'kept' where ID = 1"), OCI_SUCCESS) << a.error();
  ASSERT_EQ(a.exec("commit"), OCI_SUCCESS);
  EXPECT_EQ(b.value("select V from T where ID = 1"), "kept");
}

// A program alone on the database keeps its locks in memory; one that comes later must still
// find them, and only them.
TEST_F(RowLocks, LocksTakenAloneHoldForAProgramThatComesLater) {
  ASSERT_EQ(a.exec(lockRow(1)), OCI_SUCCESS);
  ASSERT_EQ(a.exec("update T set V = 'x' where ID = 2"), OCI_SUCCESS);
  std::string dir = db.dir;
  Program later([&](Program& p) {
    setenv("LITEOCI_BUSY_TIMEOUT", "20000", 1);  // however slowly the first one writes them out
    Session s;
    if (s.logon("scott", "tiger", dir) != OCI_SUCCESS) return p.say(s.error());
    std::string codes;
    for (int id : {1, 2, 3}) codes += std::to_string(codeOf(s, lockRow(id))) + " ";
    p.say(codes);
  });
  EXPECT_EQ(later.heard(), "54 54 0 ");
  EXPECT_EQ(later.exitStatus(), 0);
  // Row 3, which the later program held until it ended, is free again.
  EXPECT_EQ(codeOf(b, lockRow(3)), 0) << b.error();
}

}  // namespace
