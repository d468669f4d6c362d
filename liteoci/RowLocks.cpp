// Row locks. The sessions of this process keep theirs in a table in memory; other programs on
// the same database see them as byte-range locks of the file "rowlocks" in its directory, which
// the system drops when a program ends, however it ends. A program alone on the database keeps
// its locks in memory only and writes them into the file once another program opens it.
#include "liteoci/Internal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

namespace liteoci {

int64_t objectNumber(Connection& c, const std::string& owner, const std::string& name);  // Rows.cpp

namespace {

// The bytes of the lock file. Every program with the database open holds a shared lock on
// kPresentByte. One that may hold row locks in memory only holds kPrivateByte until it has
// written them into the file. Per table, a program holds its interest byte while it holds rows
// of the table and its change byte while one of its UPDATE, DELETE or MERGE statements of the
// table runs. A row lock is an exclusive lock on the row's byte.
constexpr off_t kPresentByte = 0, kPrivateByte = 1;
constexpr off_t kTableBytes = off_t(1) << 32;       // two per table; object numbers below 2^36
constexpr int64_t kExactRows = int64_t(1) << 40;    // object << 40 | row id, object below 2^22
constexpr off_t kHashedRows = off_t(1) << 62;       // any other row by a hash: may share a byte

off_t interestByte(int64_t obj) { return kTableBytes + 2 * (obj & ((int64_t(1) << 36) - 1)); }
off_t changeByte(int64_t obj) { return interestByte(obj) + 1; }

bool exactRow(int64_t obj, int64_t row) { return obj > 0 && obj < (1 << 22) && row >= 0 && row < kExactRows; }

off_t rowByte(int64_t obj, int64_t row) {
  if (exactRow(obj, row)) return off_t(obj) << 40 | row;
  uint64_t h = static_cast<uint64_t>(obj) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(row) * 0xC2B2AE3D27D4EB4Full;
  h ^= h >> 29;
  return kHashedRows + static_cast<off_t>(h % static_cast<uint64_t>(kHashedRows - 1));
}

// Open file description locks: they belong to the descriptor, so that no other descriptor of
// the file closed in this process drops them, and they go with the process.
int lockCall(int fd, short type, off_t start, off_t len) {
  struct flock f{};
  f.l_type = type;
  f.l_whence = SEEK_SET;
  f.l_start = start;
  f.l_len = len;
  int rc;
  while ((rc = fcntl(fd, F_OFD_SETLK, &f)) != 0 && errno == EINTR) {
  }
  return rc == 0 ? 0 : errno;
}

// False only when another program holds a lock in the way; a file that takes no locks at all
// leaves the rows to this process alone.
bool takeBytes(int fd, short type, off_t start, off_t len) {
  int e = lockCall(fd, type, start, len);
  return !(e == EAGAIN || e == EACCES);
}

void freeBytes(int fd, off_t start, off_t len) { lockCall(fd, F_UNLCK, start, len); }

bool othersHold(int fd, off_t at) {
  struct flock f{};
  f.l_type = F_WRLCK;
  f.l_whence = SEEK_SET;
  f.l_start = at;
  f.l_len = 1;
  return fcntl(fd, F_OFD_GETLK, &f) == 0 && f.l_type != F_UNLCK;
}

// The byte ranges of rows of a table, each passed to fn(start, length) until it says false.
template <class F> bool forEachRange(int64_t obj, const RowRuns& runs, F fn) {
  for (const auto& [first, last] : runs) {
    for (int64_t x = first;;) {
      int64_t end = x;
      if (exactRow(obj, x)) end = std::min(last, kExactRows - 1);
      if (!fn(rowByte(obj, x), static_cast<off_t>(end - x + 1))) return false;
      if (end >= last) break;
      x = end + 1;
    }
  }
  return true;
}

// ---- Runs of row ids ----

RowRuns runsOf(std::vector<int64_t> ids) {
  std::sort(ids.begin(), ids.end());
  RowRuns out;
  for (int64_t id : ids) {
    if (!out.empty() && out.back().second != INT64_MAX && id <= out.back().second + 1) {
      out.back().second = std::max(out.back().second, id);
      continue;
    }
    out.emplace_back(id, id);
  }
  return out;
}

// The rows of a that are not in b.
RowRuns runsWithout(const RowRuns& a, const RowRuns& b) {
  RowRuns out;
  size_t j = 0;
  for (auto [first, last] : a) {
    while (j < b.size() && b[j].second < first) ++j;
    size_t k = j;
    int64_t from = first;
    bool done = false;
    while (k < b.size() && b[k].first <= last) {
      if (b[k].first > from) out.emplace_back(from, b[k].first - 1);
      if (b[k].second >= last) {
        done = true;
        break;
      }
      from = std::max(from, b[k].second + 1);
      ++k;
    }
    if (!done) out.emplace_back(from, last);
  }
  return out;
}

bool runsOverlap(const RowRuns& a, const RowRuns& b) {
  if (a.size() < b.size()) return runsOverlap(b, a);
  if (b.size() * 8 < a.size()) {
    // A few rows against many: each looked up.
    for (const auto& [first, last] : b) {
      auto it = std::lower_bound(a.begin(), a.end(), first,
                                 [](const std::pair<int64_t, int64_t>& r, int64_t x) { return r.second < x; });
      if (it != a.end() && it->first <= last) return true;
    }
    return false;
  }
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].second < b[j].first) ++i;
    else if (b[j].second < a[i].first) ++j;
    else return true;
  }
  return false;
}

// Runs in any order, overlapping or touching, made sorted and apart.
void coalesceRuns(RowRuns& runs) {
  std::sort(runs.begin(), runs.end());
  size_t n = 0;
  for (const auto& r : runs) {
    if (n && runs[n - 1].second != INT64_MAX && r.first <= runs[n - 1].second + 1) {
      runs[n - 1].second = std::max(runs[n - 1].second, r.second);
      continue;
    }
    runs[n++] = r;
  }
  runs.resize(n);
}

// ---- The table in memory and the file; every function below runs under db.mu ----

// The rows of the table the session holds, without those in runs.
RowRuns notHeldBy(Connection& c, int64_t obj, RowRuns runs) {
  for (const auto& [table, held] : c.lockLog)
    if (table == obj && runsOverlap(held, runs)) runs = runsWithout(runs, held);
  return runs;
}

// Whether another session of the process holds rows of the table (of runs, when given).
bool othersInProcess(Database& db, int64_t obj, Connection* c, const RowRuns* runs) {
  auto t = db.rowLocks.find(obj);
  if (t == db.rowLocks.end()) return false;
  for (const auto& [holder, entries] : t->second) {
    if (holder == c) continue;
    if (!runs) return true;
    for (const auto& [table, held] : holder->lockLog)
      if (table == obj && runsOverlap(held, *runs)) return true;
  }
  return false;
}

bool changingInProcess(Database& db, int64_t obj, Connection* c) {
  for (auto it = db.changing.lower_bound({obj, nullptr}); it != db.changing.end() && it->first == obj; ++it)
    if (it->second != c) return true;
  return false;
}

void showInterest(Database& db, int64_t obj) {
  if (db.interestShown.insert(obj).second) takeBytes(db.lockFd, F_RDLCK, interestByte(obj), 1);
}

void showChange(Database& db, int64_t obj) {
  if (db.changeShown.insert(obj).second) takeBytes(db.lockFd, F_RDLCK, changeByte(obj), 1);
}

// The rows' bytes, all or none.
bool takeRows(Database& db, int64_t obj, const RowRuns& runs) {
  std::vector<std::pair<off_t, off_t>> taken;
  bool ok = forEachRange(obj, runs, [&](off_t at, off_t len) {
    if (!takeBytes(db.lockFd, F_WRLCK, at, len)) return false;
    taken.emplace_back(at, len);
    return true;
  });
  if (!ok)
    for (auto [at, len] : taken) freeBytes(db.lockFd, at, len);
  return ok;
}

void freeRows(Database& db, int64_t obj, const RowRuns& runs) {
  forEachRange(obj, runs, [&](off_t at, off_t len) {
    freeBytes(db.lockFd, at, len);
    return true;
  });
}

// Every lock of the process into the file, then the private byte goes.
void publishLocks(Database& db) {
  for (const auto& [obj, holders] : db.rowLocks) {
    showInterest(db, obj);
    for (const auto& [holder, entries] : holders)
      for (const auto& [table, runs] : holder->lockLog)
        if (table == obj)
          forEachRange(obj, runs, [&](off_t at, off_t len) {
            takeBytes(db.lockFd, F_WRLCK, at, len);
            return true;
          });
  }
  for (const auto& [obj, holder] : db.changing) showChange(db, obj);
  db.locksPublished = true;
  if (db.locksPrivate) freeBytes(db.lockFd, kPrivateByte, 1);
  db.locksPrivate = false;
}

void watchForOthers(Database* db) {
  std::unique_lock<std::mutex> lock(db->mu);
  while (!db->closing) {
    if (db->locksPrivate) {
      db->watch.wait_for(lock, std::chrono::milliseconds(20));
      if (!db->closing && db->locksPrivate && othersHold(db->lockFd, kPresentByte)) publishLocks(*db);
    } else {
      db->watch.wait(lock);
    }
  }
}

// Whether the locks taken now must go into the file too. Alone, the process keeps them in
// memory, having first said so in the file: a program that comes later waits until the
// watcher has written them there, and one that came first is seen here.
bool sharedWithOthers(Database& db) {
  if (db.lockFd < 0) return false;
  if (db.locksPublished) return true;
  if (!db.locksPrivate) {
    takeBytes(db.lockFd, F_RDLCK, kPrivateByte, 1);
    db.locksPrivate = true;
    if (!db.watcher.joinable()) {
      try {
        db.watcher = std::thread(watchForOthers, &db);
      } catch (const std::system_error&) {
        publishLocks(db);  // nobody would write them later: into the file from the start
        return true;
      }
    }
    db.watch.notify_all();
  }
  if (!othersHold(db.lockFd, kPresentByte)) return false;
  publishLocks(db);
  return true;
}

// Once the process holds no lock and changes nothing, the file hears of it no more.
void settleLocks(Database& db) {
  if (!db.rowLocks.empty() || !db.changing.empty()) return;
  if (db.locksPrivate) freeBytes(db.lockFd, kPrivateByte, 1);
  db.locksPrivate = false;
  db.locksPublished = false;
}

void dropInterestIfIdle(Database& db, int64_t obj) {
  if (db.rowLocks.count(obj) || !db.interestShown.erase(obj)) return;
  freeBytes(db.lockFd, interestByte(obj), 1);
}

void grantRows(Database& db, Connection& c, int64_t obj, RowRuns runs) {
  // Rows after the last ones taken of the same table, with no savepoint between, join them:
  // a transaction that locks row after row keeps one list to look through.
  auto& log = c.lockLog;
  if (log.size() > c.lockLogFloor && log.back().first == obj &&
      (c.lockMarks.empty() || c.lockMarks.back().second < log.size())) {
    RowRuns& last = log.back().second;
    if (!last.empty() && last.back().second < runs.front().first) {
      last.insert(last.end(), runs.begin(), runs.end());
      return;
    }
  }
  ++db.rowLocks[obj][&c];
  log.emplace_back(obj, std::move(runs));
}

// Gives back the session's locks taken from the entry `from` of its list on.
void giveBackLocks(Database& db, Connection& c, size_t from) {
  for (size_t i = from; i < c.lockLog.size(); ++i) {
    const auto& [obj, runs] = c.lockLog[i];
    auto t = db.rowLocks.find(obj);
    if (t != db.rowLocks.end()) {
      auto h = t->second.find(&c);
      if (h != t->second.end() && --h->second == 0) t->second.erase(h);
      if (t->second.empty()) db.rowLocks.erase(t);
    }
    if (db.locksPublished) freeRows(db, obj, runs);
    dropInterestIfIdle(db, obj);
  }
  c.lockLog.resize(std::min(from, c.lockLog.size()));
  c.lockLogFloor = std::min(c.lockLogFloor, c.lockLog.size());
}

}  // namespace

void openLockFile(Database& db) {
  db.lockFd = ::open((db.dir + "/rowlocks").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (db.lockFd >= 0 && lockCall(db.lockFd, F_RDLCK, kPresentByte, 1) != 0) {
    ::close(db.lockFd);  // a file system without these locks: the process keeps its own
    db.lockFd = -1;
  }
}

void closeLockFile(Database& db) {
  {
    std::lock_guard<std::mutex> lock(db.mu);
    db.closing = true;
  }
  db.watch.notify_all();
  if (db.watcher.joinable()) {
    if (db.pid == getpid()) db.watcher.join();
    else db.watcher.detach();  // a copy in a child made by fork: the thread stayed in the parent
  }
  // In a child made by fork this closes only the child's descriptor: the parent keeps its locks.
  if (db.lockFd >= 0) ::close(db.lockFd);
  db.lockFd = -1;
}

bool lockRows(Connection& c, int64_t obj, const std::vector<int64_t>& rowids, const LockWait& wait, OraError& err,
              bool* waited) {
  RowRuns want = runsOf(rowids);
  if (want.empty()) return true;
  Database& db = *c.db;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait.timeoutMs);
  for (;;) {
    // Held: another session holds one of the rows. Passing: another session's change of the
    // table runs, or another program has not yet written its locks into the file.
    enum { Free, Held, Passing } state = Free;
    {
      std::lock_guard<std::mutex> lock(db.mu);
      RowRuns need = notHeldBy(c, obj, want);
      if (need.empty()) return true;
      if (changingInProcess(db, obj, &c)) state = Passing;
      else if (othersInProcess(db, obj, &c, &need)) state = Held;
      else if (sharedWithOthers(db)) {
        showInterest(db, obj);  // before looking at the others' bytes, which look at it
        if (othersHold(db.lockFd, kPrivateByte) || othersHold(db.lockFd, changeByte(obj))) state = Passing;
        else if (!takeRows(db, obj, need)) state = Held;
      }
      if (state == Free) {
        grantRows(db, c, obj, std::move(need));
        return true;
      }
      dropInterestIfIdle(db, obj);
      settleLocks(db);
    }
    if (c.breakRequested.exchange(false)) {
      err = ora(1013);
      return false;
    }
    if (state == Held && wait.nowait) {
      err = ora(54);
      return false;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      err = ora(wait.nowait ? 54 : wait.timeoutCode);
      return false;
    }
    if (waited) *waited = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void keepRowsTakenSince(Connection& c, size_t from, int64_t obj, const std::vector<int64_t>& keep) {
  RowRuns kept = runsOf(keep);
  Database& db = *c.db;
  std::lock_guard<std::mutex> lock(db.mu);
  for (size_t i = from; i < c.lockLog.size(); ++i) {
    auto& [table, runs] = c.lockLog[i];
    if (table != obj) continue;
    RowRuns drop = runsWithout(runs, kept);
    if (drop.empty()) continue;
    runs = runsWithout(runs, drop);
    if (db.locksPublished) freeRows(db, obj, drop);
  }
}

void releaseRowLocks(Connection& c) {
  if (!c.db) return;
  std::lock_guard<std::mutex> lock(c.db->mu);
  giveBackLocks(*c.db, c, 0);
  c.lockMarks.clear();
  settleLocks(*c.db);
}

void markRowLocks(Connection& c, const std::string& savepoint) {
  // A savepoint of a name already set moves to here.
  std::erase_if(c.lockMarks, [&](const auto& m) { return m.first == savepoint; });
  c.lockMarks.emplace_back(savepoint, c.lockLog.size());
}

void releaseRowLocksAfter(Connection& c, const std::string& savepoint) {
  for (size_t i = c.lockMarks.size(); i-- > 0;) {
    if (c.lockMarks[i].first != savepoint) continue;
    std::lock_guard<std::mutex> lock(c.db->mu);
    giveBackLocks(*c.db, c, c.lockMarks[i].second);
    c.lockMarks.resize(i + 1);  // the savepoint stays, those set after it go
    settleLocks(*c.db);
    return;
  }
}

namespace {

// SQLite's update hook: the rows an UPDATE, DELETE or MERGE changes, one call each. They come
// mostly in ascending order of the table's rows, and so are kept as runs at once.
void recordChange(void* arg, int op, const char* dbName, const char* table, sqlite3_int64 rowid) {
  auto* c = static_cast<Connection*>(arg);
  if (op == SQLITE_INSERT || !c->recordingChanges) return;
  auto& all = c->changed;
  size_t at = c->lastChanged;
  if (at >= all.size() || all[at].tableSeen != table || all[at].dbSeen != dbName) {
    if (std::strcmp(dbName, "temp") == 0) return;
    at = 0;
    while (at < all.size() && (all[at].table != table || all[at].db != dbName)) ++at;
    if (at == all.size()) all.push_back({dbName, table});
    all[at].dbSeen = dbName;
    all[at].tableSeen = table;
    c->lastChanged = at;
  }
  RowRuns& runs = all[at].runs;
  if (!runs.empty() && runs.back().second < rowid) {
    if (runs.back().second + 1 == rowid) runs.back().second = rowid;
    else runs.emplace_back(rowid, rowid);
    return;
  }
  if (!runs.empty()) all[at].sorted = false;
  runs.emplace_back(rowid, rowid);
}

}  // namespace

void watchRowChanges(Connection& c) { sqlite3_update_hook(c.h, recordChange, &c); }

RowChange::RowChange(Connection& c, int64_t object) : c_(c), object_(object) {
  c.changed.clear();
  c.lastChanged = 0;
  c.recordingChanges = true;
  Database& db = *c.db;
  std::lock_guard<std::mutex> lock(db.mu);
  db.changing.emplace(object, &c);
  contended_ = othersInProcess(db, object, &c, nullptr);
  if (sharedWithOthers(db)) {
    showChange(db, object);  // before looking at the others' interest, which look at it
    contended_ = contended_ || othersHold(db.lockFd, interestByte(object));
  }
  logMark_ = c.lockLogFloor = c.lockLog.size();
}

RowChange::~RowChange() {
  discard();
  c_.recordingChanges = false;
  Database& db = *c_.db;
  std::lock_guard<std::mutex> lock(db.mu);
  auto it = db.changing.find({object_, &c_});
  if (it != db.changing.end()) db.changing.erase(it);
  auto next = db.changing.lower_bound({object_, nullptr});
  bool stillChanging = next != db.changing.end() && next->first == object_;
  if (!stillChanging && db.changeShown.erase(object_)) freeBytes(db.lockFd, changeByte(object_), 1);
  settleLocks(db);
}

void RowChange::keep() {
  bool any = false;
  for (const auto& t : c_.changed) any = any || !t.runs.empty();
  if (any) {
    // The tables' numbers first: finding one may read the catalogue under the database's lock.
    std::vector<int64_t> objects;
    for (const auto& t : c_.changed) objects.push_back(objectNumber(c_, t.db == "main" ? c_.user : t.db, t.table));
    Database& db = *c_.db;
    std::lock_guard<std::mutex> lock(db.mu);
    for (size_t i = 0; i < objects.size(); ++i) {
      auto& t = c_.changed[i];
      if (t.runs.empty() || !objects[i]) continue;
      if (!t.sorted) coalesceRuns(t.runs);
      RowRuns runs = notHeldBy(c_, objects[i], std::move(t.runs));
      if (runs.empty()) continue;
      if (db.locksPublished) {
        showInterest(db, objects[i]);
        takeRows(db, objects[i], runs);
      }
      grantRows(db, c_, objects[i], std::move(runs));
    }
  }
  for (auto& t : c_.changed) {
    t.runs.clear();
    t.sorted = true;
  }
  logMark_ = c_.lockLogFloor = c_.lockLog.size();
}

void RowChange::discard() {
  for (auto& t : c_.changed) {
    t.runs.clear();
    t.sorted = true;
  }
  if (c_.lockLog.size() <= logMark_) return;
  std::lock_guard<std::mutex> lock(c_.db->mu);
  giveBackLocks(*c_.db, c_, logMark_);
}

}  // namespace liteoci
