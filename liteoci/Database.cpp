// Databases as directories: the alias file, the user catalogue, one SQLite file per schema.
#include "liteoci/CodePage.h"
#include "liteoci/Internal.h"
#include "liteoci/Stmt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace liteoci {

void registerFunctions(Connection& c);  // Functions.cpp
void createDictionary(Connection& c);   // Dictionary.cpp

std::string upper(std::string s) {
  for (char& c : s) c = codepage::upperOf(c);
  return s;
}

std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

namespace {

bool isDir(const std::string& p) {
  struct stat st{};
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string& p) {
  struct stat st{};
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string expandHome(const std::string& p) {
  if (p.size() >= 1 && p[0] == '~' && (p.size() == 1 || p[1] == '/')) {
    const char* h = std::getenv("HOME");
    if (h) return std::string(h) + p.substr(1);
  }
  return p;
}

std::string catalogPath(const std::string& dir) { return dir + "/catalog.db"; }
std::string schemaPath(const std::string& dir, const std::string& user) { return dir + "/" + user + ".db"; }

bool exec(sqlite3* h, const std::string& sql, OraError& err) {
  char* msg = nullptr;
  int rc = sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &msg);
  if (msg) sqlite3_free(msg);
  if (rc != SQLITE_OK) {
    err = sqliteError(h, rc, sql);
    return false;
  }
  return true;
}

const char* const kCatalogSchema =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE IF NOT EXISTS users(name TEXT PRIMARY KEY, password TEXT NOT NULL,"
    " user_id INTEGER NOT NULL, created TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS objects(object_id INTEGER PRIMARY KEY AUTOINCREMENT, owner TEXT NOT NULL,"
    " name TEXT NOT NULL, type TEXT NOT NULL, created TEXT NOT NULL, last_ddl TEXT NOT NULL,"
    " UNIQUE(owner, name, type));"
    "CREATE TABLE IF NOT EXISTS sequences(owner TEXT NOT NULL, name TEXT NOT NULL, min_value INTEGER,"
    " max_value INTEGER, increment_by INTEGER NOT NULL, cycle_flag INTEGER NOT NULL, last_number INTEGER,"
    " cache_size INTEGER NOT NULL DEFAULT 20, PRIMARY KEY(owner, name));"
    "CREATE TABLE IF NOT EXISTS synonyms(owner TEXT NOT NULL, name TEXT NOT NULL, table_owner TEXT NOT NULL,"
    " table_name TEXT NOT NULL, PRIMARY KEY(owner, name));";

// A session's own connection is used under its Connection::mu by every call that
// reaches it, so SQLite need not lock it again (its per-call locking cost a sixth
// of a fetch); the catalogue, shared by the sessions, keeps SQLite's own locking.
enum class Locking { Ours, Sqlite };

// How much of a database file, from its start, a connection reads through a map (1 GB);
// the rest, if any, is read as before.
const char* const kMapPragma = "PRAGMA mmap_size=1073741824";

sqlite3* openFile(const std::string& path, OraError& err, Locking locking) {
  if (!verifyDatabaseFile(path, err)) return nullptr;
  sqlite3* h = nullptr;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
              (locking == Locking::Ours ? SQLITE_OPEN_NOMUTEX : SQLITE_OPEN_FULLMUTEX);
  int rc = sqlite3_open_v2(path.c_str(), &h, flags, fileLayerName());
  if (rc != SQLITE_OK) {
    // A file the disk refuses is no unknown database: the error says why, and which file.
    if (!fileFailureError(h, sqlite3_extended_errcode(h), err))
      err = ora(12154, "TNS:could not open database file " + path);
    if (h) sqlite3_close(h);
    return nullptr;
  }
  sqlite3_extended_result_codes(h, 1);
  sqlite3_busy_timeout(h, busyTimeoutMs());
  sqlite3_db_config(h, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(h, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  // Pages are read in place from the file mapped into memory (the OS's own file
  // cache, shared and given back under pressure) rather than copied into SQLite's
  // page cache of 2 MB, which a table of a million rows passes through on every
  // read: stepping through it would cost more a row than through a small one.
  // The map takes address space, not memory of its own.
  sqlite3_exec(h, kMapPragma, nullptr, nullptr, nullptr);
  return h;
}

std::mutex gDbMutex;
std::map<std::string, std::weak_ptr<Database>> gDatabases;

bool validUserName(const std::string& u) {
  if (u.empty() || u.size() > 30 || !std::isalpha(static_cast<unsigned char>(u[0]))) return false;
  for (char c : u)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$' && c != '#') return false;
  return true;
}

}  // namespace

namespace {

uint32_t bigEndian32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

}  // namespace

// An existing database file must be whole before it is opened: SQLite would take an empty
// file for a new database and write one into it, and a cut-off file fails later without
// saying which file is hurt. A file that does not exist yet passes.
bool verifyDatabaseFile(const std::string& path, OraError& err) {
  // The file is read through SQLite's own file layer: closing a descriptor of our own
  // would drop every lock this process holds on the file for its open sessions, and
  // another program's session could then checkpoint the log away under them, which
  // leaves them reading old pages.
  sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
  if (!vfs) return true;
  std::vector<char> space(static_cast<size_t>(vfs->szOsFile));
  auto* file = reinterpret_cast<sqlite3_file*>(space.data());
  int outFlags = 0;
  if (vfs->xOpen(vfs, path.c_str(), file, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &outFlags) != SQLITE_OK) {
    if (file->pMethods) file->pMethods->xClose(file);
    return true;  // missing, or SQLite says why it cannot open it
  }
  unsigned char h[100] = {};
  sqlite3_int64 size = 0;
  bool sized = file->pMethods->xFileSize(file, &size) == SQLITE_OK;
  bool whole = sized && size >= static_cast<sqlite3_int64>(sizeof h) &&
               file->pMethods->xRead(file, h, sizeof h, 0) == SQLITE_OK;
  file->pMethods->xClose(file);
  if (!sized) return true;
  auto refuse = [&](const char* why) {
    err = ora(1122, "database file '" + path + "' failed verification check: " + why);
    return false;
  };
  if (size == 0) return refuse("the file is empty");
  if (!whole || std::memcmp(h, "SQLite format 3", 16) != 0) return refuse("the file is not a database");
  uint64_t pageSize = uint64_t(h[16]) << 8 | h[17];
  if (pageSize == 1) pageSize = 65536;
  if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0 ||
      static_cast<uint64_t>(size) % pageSize != 0)
    return refuse("the file is damaged");
  // The page count in the header holds when the file was last written whole; while a
  // write-ahead log has content, a checkpoint may be growing the file just now.
  uint64_t pages = bigEndian32(h + 28);
  struct stat wal{};
  bool walContent = stat((path + "-wal").c_str(), &wal) == 0 && wal.st_size > 0;
  if (pages > 0 && bigEndian32(h + 24) == bigEndian32(h + 92) && !walContent &&
      static_cast<uint64_t>(size) < pages * pageSize)
    return refuse("the file is damaged (cut off)");
  return true;
}

std::string nowStored() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  DateTime d{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  return dateToStored(d);
}

int busyTimeoutMs() {
  const char* v = std::getenv("LITEOCI_BUSY_TIMEOUT");
  if (v && *v) {
    int ms = std::atoi(v);
    if (ms >= 0) return ms;
  }
  return 3000;
}

std::string configDir() {
  const char* v = std::getenv("LITEOCI_CONFIG_DIR");
  if (v && *v) return v;
  v = std::getenv("XDG_CONFIG_HOME");
  if (v && *v) return std::string(v) + "/veltrane";
  v = std::getenv("HOME");
  return std::string(v ? v : ".") + "/.config/veltrane";
}

std::string aliasFile() { return configDir() + "/databases"; }

bool findAlias(const std::string& name, std::string& target) {
  // "ALIAS = directory" per line, "#" starts a comment; the first line of a name counts.
  std::ifstream in(aliasFile());
  std::string line;
  while (std::getline(in, line)) {
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (upper(trim(line.substr(0, eq))) == upper(trim(name))) {
      target = trim(line.substr(eq + 1));
      return true;
    }
  }
  return false;
}

std::string resolveDatabase(const std::string& nameIn) {
  std::string name = trim(nameIn);
  if (name.empty()) {
    const char* v = std::getenv("LITEOCI_DATABASE");
    name = v ? trim(v) : std::string();
    if (name.empty()) name = "default";
  }
  std::string target;
  if (findAlias(name, target)) {
    target = expandHome(target);
    if (!target.empty() && target[0] != '/') target = configDir() + "/" + target;
  }
  if (target.empty()) target = expandHome(name);
  if (!isDir(target) || !isFile(catalogPath(target))) return {};
  char buf[PATH_MAX];
  if (realpath(target.c_str(), buf)) return buf;
  return target;
}

Database::~Database() {
  closeLockFile(*this);
  if (catalog) sqlite3_close(catalog);
}

std::shared_ptr<Database> openDatabase(const std::string& dir, OraError& err) {
  std::lock_guard<std::mutex> lock(gDbMutex);
  auto it = gDatabases.find(dir);
  if (it != gDatabases.end())
    if (auto db = it->second.lock(); db && db->pid == getpid()) return db;
  sqlite3* cat = openFile(catalogPath(dir), err, Locking::Sqlite);
  if (!cat) return nullptr;
  if (!exec(cat, kCatalogSchema, err)) {
    sqlite3_close(cat);
    return nullptr;
  }
  // Catalogs made before passwords could expire gain the state; a catalog that
  // has it already refuses the second column, which is fine.
  OraError ignored;
  exec(cat, "ALTER TABLE users ADD COLUMN password_state INTEGER NOT NULL DEFAULT 0", ignored);
  auto db = std::make_shared<Database>();
  db->dir = dir;
  db->pid = getpid();
  db->catalog = cat;
  openLockFile(*db);
  gDatabases[dir] = db;
  return db;
}

namespace {

// Looks up a user; returns false when absent.
// The user's row of the catalogue. A catalogue that cannot be read is no unknown user: it
// fails with the error that names its file.
enum class Lookup { Found, Missing, Failed };

Lookup findUser(Database& db, const std::string& user, std::string& password, int64_t& id, OraError& err,
                PasswordState* state = nullptr) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db.catalog, "SELECT password, user_id, password_state FROM users WHERE name = ?", -1,
                              &st, nullptr);
  if (rc != SQLITE_OK) {
    err = sqliteError(db.catalog, rc, "");
    return Lookup::Failed;
  }
  sqlite3_bind_text(st, 1, user.c_str(), -1, SQLITE_TRANSIENT);
  Lookup found = Lookup::Missing;
  rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) {
    const unsigned char* p = sqlite3_column_text(st, 0);
    password = p ? reinterpret_cast<const char*>(p) : "";
    id = sqlite3_column_int64(st, 1);
    if (state) *state = static_cast<PasswordState>(sqlite3_column_int(st, 2));
    found = Lookup::Found;
  } else if (rc != SQLITE_DONE) {
    err = sqliteError(db.catalog, rc, "");
    found = Lookup::Failed;
  }
  sqlite3_finalize(st);
  return found;
}

bool allUsers(Database& db, std::vector<std::string>& out, OraError& err) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db.catalog, "SELECT name FROM users ORDER BY user_id", -1, &st, nullptr);
  if (rc == SQLITE_OK)
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
      out.push_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  if (rc == SQLITE_OK || rc == SQLITE_DONE) return true;
  err = sqliteError(db.catalog, rc, "");
  return false;
}

}  // namespace

std::unique_ptr<Connection> logon(const std::shared_ptr<Database>& db, const std::string& userIn,
                                  const std::string& password, OraError& err) {
  std::string user = upper(trim(userIn));
  std::string stored;
  int64_t id = 0;
  PasswordState state = PasswordState::Open;
  std::vector<std::string> users;
  {
    std::lock_guard<std::mutex> lock(db->mu);
    // Passwords compare without regard to case, as the server of this generation does.
    Lookup found = findUser(*db, user, stored, id, err, &state);
    if (found == Lookup::Failed) return nullptr;
    if (found == Lookup::Missing || upper(stored) != upper(password)) {
      err = ora(1017);
      return nullptr;
    }
    if (state == PasswordState::Expired) {
      err = ora(28001);
      return nullptr;
    }
    if (!allUsers(*db, users, err)) return nullptr;
  }
  auto c = std::make_unique<Connection>();
  c->passwordGrace = state == PasswordState::Grace;
  c->db = db;
  c->user = user;
  c->userId = id;
  c->h = openFile(schemaPath(db->dir, user), err, Locking::Ours);
  if (!c->h) return nullptr;
  if (!exec(c->h, "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON;", err)) return nullptr;
  c->schemas.push_back(user);
  // Other schemas are reachable by name (SCOTT.EMP), as many as SQLite attaches.
  int limit = sqlite3_limit(c->h, SQLITE_LIMIT_ATTACHED, -1);
  for (const std::string& u : users) {
    if (u == user) continue;
    if (static_cast<int>(c->schemas.size()) - 1 >= limit) break;
    // Attaching would make a missing file as a new database; only the user's own logon does that.
    if (!isFile(schemaPath(db->dir, u))) continue;
    if (!verifyDatabaseFile(schemaPath(db->dir, u), err)) return nullptr;
    std::string sql = "ATTACH DATABASE '" + schemaPath(db->dir, u) + "' AS \"" + u + "\"";
    OraError ignored;
    if (exec(c->h, sql, ignored)) c->schemas.push_back(u);
  }
  exec(c->h, "CREATE TEMP VIEW DUAL AS SELECT 'X' AS DUMMY", err);
  watchRowChanges(*c);
  // A break that came while the statement was made ready stops it once it runs: the engine's
  // own interrupt reaches only a statement already running.
  sqlite3_progress_handler(
      c->h, 1000, [](void* conn) { return static_cast<Connection*>(conn)->breakRequested.load() ? 1 : 0; }, c.get());
  registerFunctions(*c);
  createDictionary(*c);
  return c;
}

bool changePassword(const std::shared_ptr<Database>& db, const std::string& userIn, const std::string& oldPw,
                    const std::string& newPw, OraError& err) {
  std::string user = upper(trim(userIn));
  std::lock_guard<std::mutex> lock(db->mu);
  std::string stored;
  int64_t id = 0;
  Lookup found = findUser(*db, user, stored, id, err);
  if (found == Lookup::Failed) return false;
  if (found == Lookup::Missing || upper(stored) != upper(oldPw)) {
    err = ora(1017);
    return false;
  }
  if (newPw.empty()) {
    err = ora(988);
    return false;
  }
  return catalogExec(*db, "UPDATE users SET password = ?, password_state = 0 WHERE name = ?",
                     {Value::text(newPw), Value::text(user)}, err);
}

bool setPasswordState(const std::shared_ptr<Database>& db, const std::string& userIn, PasswordState state,
                      OraError& err) {
  std::string user = upper(trim(userIn));
  std::string stored;
  int64_t id = 0;
  Lookup found = findUser(*db, user, stored, id, err);
  if (found == Lookup::Failed) return false;
  if (found == Lookup::Missing) {
    err = ora(1918, "user '" + user + "' does not exist");
    return false;
  }
  return catalogExec(*db, "UPDATE users SET password_state = ? WHERE name = ?",
                     {Value::integer(static_cast<int64_t>(state)), Value::text(user)}, err);
}

bool createUser(const std::string& dirIn, const std::string& userIn, const std::string& password, OraError& err) {
  std::string user = upper(trim(userIn));
  if (!validUserName(user)) {
    err = ora(1935, "missing user or role name");
    return false;
  }
  if (password.empty()) {
    err = ora(988);
    return false;
  }
  if (!isDir(dirIn) && mkdir(dirIn.c_str(), 0777) != 0) {
    err = ora(12154, "TNS:could not create database directory " + dirIn);
    return false;
  }
  char buf[PATH_MAX];
  std::string dir = realpath(dirIn.c_str(), buf) ? std::string(buf) : dirIn;
  auto db = openDatabase(dir, err);
  if (!db) return false;
  std::lock_guard<std::mutex> lock(db->mu);
  std::string stored;
  int64_t id = 0;
  Lookup found = findUser(*db, user, stored, id, err);
  if (found == Lookup::Failed) return false;
  if (found == Lookup::Missing &&
      !catalogExec(*db,
                   "INSERT INTO users(name, password, user_id, created)"
                   " VALUES(?, ?, (SELECT coalesce(max(user_id), 20) + 1 FROM users), ?)",
                   {Value::text(user), Value::text(password), Value::text(nowStored())}, err))
    return false;
  // The schema file exists from the start, so that others can attach it.
  sqlite3* h = openFile(schemaPath(dir, user), err, Locking::Ours);
  if (!h) return false;
  bool ok = exec(h, "PRAGMA journal_mode=WAL;", err);
  sqlite3_close(h);
  return ok;
}

Connection::~Connection() {
  for (StmtH* s : std::set<StmtH*>(cursors)) detachStatement(*s);
  releaseRowLocks(*this);
  if (h) sqlite3_close_v2(h);
}

namespace {

std::string quoteName(const std::string& n) {
  std::string out = "\"";
  for (char ch : n) {
    if (ch == '"') out += '"';
    out += ch;
  }
  return out + "\"";
}

}  // namespace

bool beginTxn(Connection& c, OraError& err) {
  c.inTxn = true;
  if (c.sqlTxn) return true;
  drainCursors(c);
  if (!exec(c.h, "BEGIN", err)) return false;
  c.sqlTxn = true;
  for (const std::string& sp : c.pendingSavepoints)
    if (!exec(c.h, "SAVEPOINT " + quoteName(sp), err)) return false;
  c.pendingSavepoints.clear();
  return true;
}

void abandonFreshTxn(Connection& c, const std::vector<std::string>& savepoints) {
  if (c.sqlTxn) sqlite3_exec(c.h, "ROLLBACK", nullptr, nullptr, nullptr);
  c.sqlTxn = false;
  c.pendingSavepoints = savepoints;
}

bool savepoint(Connection& c, const std::string& name, OraError& err) {
  c.inTxn = true;
  ++c.savepointsSet;
  if (!c.sqlTxn) {
    c.pendingSavepoints.push_back(name);
    markRowLocks(c, name);
    return true;
  }
  if (!exec(c.h, "SAVEPOINT " + quoteName(name), err)) return false;
  markRowLocks(c, name);
  return true;
}

bool rollbackToSavepoint(Connection& c, const std::string& name, OraError& err) {
  auto never = [&] {
    err = ora(1086, "savepoint '" + name + "' never established");
    return false;
  };
  // A savepoint set before the running call takes the call's own with it; should the call fail
  // later, what it did after this rollback must still go, so the call's savepoint is set again.
  bool callsAfter = false, seen = false;
  for (const auto& m : c.lockMarks) {
    if (m.first == name) seen = true;
    else if (seen && m.first == StatementScope::kName) callsAfter = true;
  }
  auto again = [&] {
    if (!callsAfter) return true;
    if (c.sqlTxn && !exec(c.h, std::string("SAVEPOINT ") + StatementScope::kName, err)) return false;
    if (!c.sqlTxn) c.pendingSavepoints.push_back(StatementScope::kName);
    markRowLocks(c, StatementScope::kName);
    return true;
  };
  // The row locks taken since the savepoint go with the changes.
  if (!c.sqlTxn) {
    for (size_t i = c.pendingSavepoints.size(); i-- > 0;)
      if (c.pendingSavepoints[i] == name) {
        c.pendingSavepoints.resize(i + 1);
        releaseRowLocksAfter(c, name);
        return again();
      }
    return never();
  }
  drainCursors(c);
  int rc = sqlite3_exec(c.h, ("ROLLBACK TO " + quoteName(name)).c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    if (std::string(sqlite3_errmsg(c.h)).find("no such savepoint") != std::string::npos) return never();
    err = sqliteError(c.h, rc, "ROLLBACK TO");
    return false;
  }
  releaseRowLocksAfter(c, name);
  return again();
}

namespace {

void forgetTxn(Connection& c) {
  ++c.txnEnds;
  c.sqlTxn = false;
  c.inTxn = false;
  c.pendingSavepoints.clear();
  releaseRowLocks(c);
}

// Ends the transaction either way; row locks and savepoints go with it.
bool endTxn(Connection& c, bool commit, OraError& err) {
  if (c.sqlTxn) {
    // A transaction SQLite rolled back after a failed statement has nothing left to commit.
    if (commit && transactionLost(c)) {
      err = ora(2091);
      return false;
    }
    // a rollback would abort open cursors, which Oracle's keep reading
    if (!commit) drainCursors(c);
    const char* sql = commit ? "COMMIT" : "ROLLBACK";
    int rc = sqlite3_exec(c.h, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      err = sqliteError(c.h, rc, sql);
      // SQLite keeps a transaction it could not end, to be ended again; one it rolled back
      // itself is gone, and a commit that lost it stored nothing.
      if (!sqlite3_get_autocommit(c.h)) return false;
      if (commit) {
        forgetTxn(c);
        sayTransactionLost(err);
        return false;
      }
    }
  }
  forgetTxn(c);
  return true;
}

}  // namespace

bool transactionLost(Connection& c) {
  if (!c.sqlTxn || !sqlite3_get_autocommit(c.h)) return false;
  forgetTxn(c);
  return true;
}

void sayTransactionLost(OraError& err) { err.text += "\n" + oraFormat(2091, oraMessage(2091)); }

bool commitTxn(Connection& c, OraError& err) { return endTxn(c, true, err); }
bool rollbackTxn(Connection& c, OraError& err) { return endTxn(c, false, err); }

StatementScope::StatementScope(Connection& c)
    : c_(c), wasInTxn_(c.inTxn), hadSqlTxn_(c.sqlTxn), txnEnds_(c.txnEnds), savepointsSet_(c.savepointsSet),
      pending_(c.pendingSavepoints) {
  // Before the first write the savepoint waits with the others for the transaction to begin.
  if (c.sqlTxn) sqlite3_exec(c.h, (std::string("SAVEPOINT ") + kName).c_str(), nullptr, nullptr, nullptr);
  else c.pendingSavepoints.push_back(kName);
  markRowLocks(c, kName);
}

void StatementScope::finish(bool failed) {
  if (!open_) return;
  open_ = false;
  OraError ignored;
  auto forgetMark = [&] { std::erase_if(c_.lockMarks, [&](const auto& m) { return m.first == kName; }); };
  if (c_.txnEnds != txnEnds_) {
    // The savepoint went with the transaction that ended; what came after is all the call's.
    if (failed && c_.inTxn) rollbackTxn(c_, ignored);
    return;
  }
  if (failed) {
    if (!hadSqlTxn_ && c_.sqlTxn) {
      // The transaction began within the call: none of it stays.
      drainCursors(c_);
      releaseRowLocksAfter(c_, kName);
      abandonFreshTxn(c_, pending_);
      c_.inTxn = wasInTxn_;
    } else if (rollbackToSavepoint(c_, kName, ignored) && !c_.sqlTxn) {
      c_.pendingSavepoints = pending_;
      c_.inTxn = wasInTxn_;
    } else if (c_.sqlTxn) {
      sqlite3_exec(c_.h, (std::string("RELEASE ") + kName).c_str(), nullptr, nullptr, nullptr);
    }
    forgetMark();
    return;
  }
  // Kept: the savepoint goes, unless savepoints set within the call would go with it.
  if (c_.savepointsSet != savepointsSet_) return;
  if (c_.sqlTxn) sqlite3_exec(c_.h, (std::string("RELEASE ") + kName).c_str(), nullptr, nullptr, nullptr);
  else std::erase(c_.pendingSavepoints, std::string(kName));
  forgetMark();
}

}  // namespace liteoci
