// Internal structures of the client library stand-in: handles, databases, sessions.
#pragma once

#include "liteoci/CodePage.h"
#include "liteoci/ociapi.h"

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace liteoci {

// ---- Values ------------------------------------------------------------------------
struct Value {
  enum Kind : uint8_t { Null, Int, Real, Text, Blob } kind = Null;
  int64_t i = 0;
  double r = 0;
  std::string s;  // text or blob bytes
  static Value null() { return {}; }
  static Value integer(int64_t v) { Value x; x.kind = Int; x.i = v; return x; }
  static Value real(double v) { Value x; x.kind = Real; x.r = v; return x; }
  static Value text(std::string v) { Value x; x.kind = Text; x.s = std::move(v); return x; }
  static Value blob(std::string v) { Value x; x.kind = Blob; x.s = std::move(v); return x; }
  bool isNull() const { return kind == Null; }
};
using Row = std::vector<Value>;

// ---- Errors --------------------------------------------------------------------------
// An Oracle-style error: code and message text without the "ORA-nnnnn: " prefix.
struct OraError {
  int code = 0;
  std::string text;
  int offset = -1;  // parse error offset into the statement text, when known
};
std::string oraMessage(int code);                 // standard text of a code
std::string oraFormat(int code, const std::string& text);  // "ORA-nnnnn: text"
OraError ora(int code);                           // error with its standard text
OraError ora(int code, std::string text);
// The server's own functions that the library does not carry, refused by name (ORA-03001).
bool serverFunction(const std::string& upperName);

// ---- Dates ---------------------------------------------------------------------------
struct DateTime {
  int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
// Stored form of a DATE: "YYYY-MM-DD HH:MM:SS".
std::string dateToStored(const DateTime& d);
bool storedToDate(const std::string& s, DateTime& d);
// Only the form the library stores, read by position: the quick check of a fetch.
bool storedDateByPosition(const char* p, size_t size, DateTime& d);
// The same form straight into the server's seven bytes; false where storedDateByPosition is.
bool storedDateToOci(const char* p, size_t size, ub1 out[7]);
bool validDate(const DateTime& d);
void dateToOci(const DateTime& d, ub1 out[7]);
bool ociToDate(const ub1 in[7], DateTime& d);
// The names of months and days of one language (NLS_DATE_LANGUAGE); null is English.
struct DateLanguage;
// A language by its name in any case: AMERICAN and ENGLISH are null. One the library does not
// carry is ORA-03001 naming it when the server knows it, else ORA-12705.
bool dateLanguageNamed(const std::string& name, const DateLanguage*& out, OraError& err);
// Every language carried, English (null) first.
std::vector<const DateLanguage*> dateLanguages();
// Oracle format models (DD-MON-RR ...): text -> date and date -> text.
bool parseDateFormat(const std::string& text, const std::string& fmt, DateTime& d, OraError& err,
                     const DateLanguage* lang = nullptr);
std::string formatDate(const DateTime& d, const std::string& fmt, const DateLanguage* lang = nullptr);
// As formatDate, but an element the format model has not (or a DATE has not) is ORA-01821.
bool formatDateChecked(const DateTime& d, const std::string& fmt, std::string& out, OraError& err,
                       const DateLanguage* lang = nullptr);
// The most characters formatDate writes with the format for any DATE; 0 for a format it refuses.
size_t dateFormatWidth(const std::string& fmt, const DateLanguage* lang = nullptr);

// ---- Databases -------------------------------------------------------------------------
struct Connection;

// Row ids as sorted runs [first, last] that neither overlap nor touch.
using RowRuns = std::vector<std::pair<int64_t, int64_t>>;

// One database directory, shared by every session of the process that uses it.
struct Database {
  std::string dir;
  int pid = 0;  // of the process that opened it: a child made by fork opens its own
  std::mutex mu;
  sqlite3* catalog = nullptr;  // users, objects, sequences; guarded by mu
  // The sessions of this process that hold rows of a table (object number), with the number
  // of entries of their lockLog for it.
  std::map<int64_t, std::map<Connection*, int>> rowLocks;
  // UPDATE, DELETE and MERGE statements running now: (table, session).
  std::multiset<std::pair<int64_t, Connection*>> changing;
  // Other programs see the row locks in the lock file of the directory (RowLocks.cpp).
  int lockFd = -1;
  bool locksPublished = false;  // every row lock is in the file too
  bool locksPrivate = false;    // some may be in memory only, and the file says so
  std::set<int64_t> interestShown, changeShown;
  std::thread watcher;  // writes private locks into the file once another program comes
  std::condition_variable watch;
  bool closing = false;
  ~Database();
};

// Resolves "database" as an alias of the alias file, then as a path. Empty on failure.
std::string resolveDatabase(const std::string& name);
std::shared_ptr<Database> openDatabase(const std::string& dir, OraError& err);
// False, with an error naming the file, for an existing file that is empty or not whole.
bool verifyDatabaseFile(const std::string& path, OraError& err);
std::string configDir();
// The alias file "databases" of the configuration directory.
std::string aliasFile();
// The directory an alias names in the alias file, as written there.
bool findAlias(const std::string& name, std::string& target);
int busyTimeoutMs();
// The local time now as a stored date.
std::string nowStored();

// Where a user's password stands: usable, in its grace period (logons succeed
// with a warning) or expired (logons fail until it is changed).
enum class PasswordState { Open = 0, Grace = 1, Expired = 2 };

// One logged-on user: a SQLite connection on the user's schema file with the
// other schemas attached by name.
struct Connection {
  std::shared_ptr<Database> db;
  sqlite3* h = nullptr;
  // CREATE OR REPLACE VIEW dropped the old view within savepoint LITEOCI$VIEW, which brings it
  // back unless the new one is made.
  bool viewReplacing = false;
  std::string user;  // upper case
  int64_t userId = 0;
  bool passwordGrace = false;  // logged on with the password in its grace period
  bool inTxn = false;   // a transaction in Oracle's sense: DML, locks or savepoints since the last end
  bool sqlTxn = false;  // SQLite's write transaction, begun at the first write
  std::vector<std::string> pendingSavepoints;  // savepoints set before the first write
  uint64_t txnEnds = 0;        // transactions ended, by COMMIT, ROLLBACK, DDL or SQLite itself
  uint64_t savepointsSet = 0;  // SAVEPOINT statements run
  // The row locks this session holds, as it took them (table, rows), and where each savepoint
  // began in that list: a rollback to a savepoint gives back what was taken after it. Changed
  // under the database's mu, so that other sessions read it there.
  std::vector<std::pair<int64_t, RowRuns>> lockLog;
  std::vector<std::pair<std::string, size_t>> lockMarks;
  size_t lockLogFloor = 0;  // later locks join no entry below it: a running change may give them back
  // The rows the running UPDATE, DELETE or MERGE changed, as SQLite's update hook tells them.
  struct ChangedRows {
    std::string db, table;      // SQLite's names
    const char* dbSeen = nullptr;  // the names as the hook passed them last, to compare cheaply
    const char* tableSeen = nullptr;
    RowRuns runs;
    bool sorted = true;  // the rows came in ascending order
  };
  bool recordingChanges = false;
  std::vector<ChangedRows> changed;
  size_t lastChanged = 0;
  std::string dateFormat = "DD-MON-RR";
  const DateLanguage* dateLanguage = nullptr;  // ALTER SESSION SET NLS_DATE_LANGUAGE; null: English
  std::recursive_mutex mu;
  std::atomic<bool> breakRequested{false};  // OCIBreak from another thread, for loops without SQL
  std::set<struct StmtH*> cursors;  // statements that use this connection
  std::vector<std::string> schemas;  // attached schema names, own first
  // Declared column types per "db.table", read from SQLite; cleared by DDL.
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> columnCache;
  std::map<std::string, int64_t> objectCache;      // "OWNER.NAME" -> object number
  std::map<std::string, int64_t> currval;          // "OWNER.SEQ" -> last NEXTVAL of this session
  ~Connection();
};
// Checks the catalogue and opens the connection; sets err on failure.
std::unique_ptr<Connection> logon(const std::shared_ptr<Database>& db, const std::string& user,
                                  const std::string& password, OraError& err);
// Sets the password and makes it usable again (neither expired nor in grace).
bool changePassword(const std::shared_ptr<Database>& db, const std::string& user, const std::string& oldPw,
                    const std::string& newPw, OraError& err);
// The caller holds db->mu.
bool setPasswordState(const std::shared_ptr<Database>& db, const std::string& user, PasswordState state,
                      OraError& err);
bool createUser(const std::string& dir, const std::string& user, const std::string& password, OraError& err);
std::string upper(std::string s);
std::string trim(const std::string& s);  // without the blanks around it

// Transaction helpers; each returns false with err set on failure.
// beginTxn starts SQLite's write transaction (at the first write, so that no read snapshot
// is held between statements) and sets the savepoints made before it.
bool beginTxn(Connection& c, OraError& err);
// Undoes a write transaction that wrote nothing yet, keeping the savepoints it set.
void abandonFreshTxn(Connection& c, const std::vector<std::string>& savepoints);
bool savepoint(Connection& c, const std::string& name, OraError& err);
bool rollbackToSavepoint(Connection& c, const std::string& name, OraError& err);
bool commitTxn(Connection& c, OraError& err);
bool rollbackTxn(Connection& c, OraError& err);
// A call the caller sees as one statement (a PL/SQL block): finished as failed, everything it
// changed goes, back to where it began or to the last end of a transaction within it; otherwise
// its changes stay. Its row locks go and stay with them.
class StatementScope {
public:
  explicit StatementScope(Connection& c);
  void finish(bool failed);
  ~StatementScope() { finish(true); }
  StatementScope(const StatementScope&) = delete;
  StatementScope& operator=(const StatementScope&) = delete;
  static constexpr const char* kName = "LITEOCI$STATEMENT";

private:
  Connection& c_;
  bool open_ = true, wasInTxn_, hadSqlTxn_;
  uint64_t txnEnds_, savepointsSet_;
  std::vector<std::string> pending_;
};

// ---- Row locks (RowLocks.cpp) --------------------------------------------------------------
// A row locked by SELECT ... FOR UPDATE or changed by UPDATE, DELETE or MERGE is the session's
// until its transaction ends, for the other sessions of this process and of every program on
// the database.
void openLockFile(Database& db);   // as the database opens
void closeLockFile(Database& db);  // as it closes
void watchRowChanges(Connection& c);  // at logon: the update hook that tells RowChange its rows
struct LockWait {
  bool nowait = false;   // a row another session holds fails at once
  int timeoutMs = 0;     // else the wait for it ends after this long, with timeoutCode; with
  int timeoutCode = 54;  // nowait, the wait for another session's running change of the table
};
// Takes the rows of the table for the session, all or none; false with err when another
// session holds one of them (ORA-00054 or the wait's code) or the wait was broken off.
// waited, when given, tells whether it had to wait for another session.
bool lockRows(Connection& c, int64_t object, const std::vector<int64_t>& rowids, const LockWait& wait,
              OraError& err, bool* waited = nullptr);
// Of the rows of the table the session took from its lock list's entry `from` on, only those
// in keep stay locked.
void keepRowsTakenSince(Connection& c, size_t from, int64_t object, const std::vector<int64_t>& keep);
void releaseRowLocks(Connection& c);  // every lock of the session
void markRowLocks(Connection& c, const std::string& savepoint);
void releaseRowLocksAfter(Connection& c, const std::string& savepoint);  // those taken since it
// An UPDATE, DELETE or MERGE of a table while it runs: no other session takes rows of the table
// meanwhile, and the rows it changes become the session's locks. When contended(), another
// session may hold rows of the table: the statement locks the rows it will change first.
class RowChange {
public:
  RowChange(Connection& c, int64_t object);
  ~RowChange();
  RowChange(const RowChange&) = delete;
  RowChange& operator=(const RowChange&) = delete;
  bool contended() const { return contended_; }
  int64_t object() const { return object_; }
  void keep();     // the rows changed so far are the session's locks
  void discard();  // an execution failed: what it changed or locked since the last keep goes

private:
  Connection& c_;
  int64_t object_;
  bool contended_ = false;
  size_t logMark_ = 0;
};
// Materialises the pending rows of every open cursor of the connection, so that no
// SQLite read transaction outlives the statement that started it.
void drainCursors(Connection& c);
OraError sqliteError(sqlite3* h, int rc, const std::string& sql);
// After a statement or commit failed: true when SQLite rolled the whole transaction back on its
// own (a full disk, an I/O error), which then ends here too, its row locks and savepoints with it.
bool transactionLost(Connection& c);
// The line a failure adds when it took the transaction with it.
void sayTransactionLost(OraError& err);

// ---- Files (Files.cpp) ---------------------------------------------------------------------
// The name of the file layer the sessions open their files through: the system's own, noting on
// each thread the last call that failed, so that the error can name the file and the cause.
const char* fileLayerName();
struct FileFailure {
  std::string path;
  bool temporary = false;  // a temporary file of SQLite's, which has no name
  char call = 0;           // 'o'pen, 'r'ead, 'w'rite, 's'ync, 'l'ock
  int code = 0;            // SQLite's result
  int sysErrno = 0;        // the system's
};
// This thread's last failure, taken; false when there was none since the last take.
bool takeFileFailure(FileFailure& out);
void forgetFileFailure();
// The Oracle error for SQLite's results of a full disk, an I/O error, a file that cannot be opened
// or written, and a file damaged where the layer read it: the cause and the file named. False for
// every other result.
bool fileFailureError(sqlite3* h, int rc, OraError& e);
// The file of the first schema of the connection whose pages fail SQLite's quick check, or empty.
std::string damagedSchemaFile(sqlite3* h);

// ---- Handles -----------------------------------------------------------------------------
struct EnvH;

// Handles are known by their address, so their memory comes from a range whose addresses are
// never given out twice: a freed or stale handle can then never name a live one, whatever the
// allocator does with freed blocks.
void* allocHandleMemory(size_t size);
void freeHandleMemory(void* p, size_t size);

struct Obj {
  ub4 type = 0;
  EnvH* env = nullptr;
  virtual ~Obj() = default;
  static void* operator new(size_t size) { return allocHandleMemory(size); }
  static void operator delete(void* p, size_t size) { freeHandleMemory(p, size); }
};

struct EnvH : Obj {
  ub4 mode = 0;
  // The client's character set, read from NLS_LANG (or the locale) when the environment is
  // made; a set NLS_LANG names that is not known fails the logon.
  Charset charset = kDatabaseCharset;
  bool charsetKnown = true;
  bool converts() const { return charset != kDatabaseCharset; }
};

// The client character set of a handle's environment (the database's for none).
inline Charset clientSetOf(const Obj& h) { return h.env ? h.env->charset : kDatabaseCharset; }
// Text of the database for the client of the handle, and the client's text for the database.
std::string forClient(const Obj& h, const std::string& text);
bool fromClient(const Obj& h, const char* p, size_t n, std::string& out, OraError& err);

struct ErrorH : Obj {
  std::vector<OraError> recs;
};

struct ServerH : Obj {
  std::shared_ptr<Database> db;
  std::string dbName;
  bool attached = false;
};

struct SessionH : Obj {
  std::string user, password;
  std::unique_ptr<Connection> conn;
};

struct SvcCtxH : Obj {
  ServerH* server = nullptr;
  SessionH* session = nullptr;
  bool ownsChildren = false;  // made by OCILogon
};

struct StmtH;

// What binds and defines share: the caller's buffers and the strides between array elements.
struct BufferH : Obj {
  StmtH* stmt = nullptr;
  ub4 position = 0;
  dvoid* valuep = nullptr;
  sb4 valueSz = 0;
  ub2 dty = 0;
  dvoid* indp = nullptr;
  ub2* rcodep = nullptr;
  ub4 skipValue = 0, skipInd = sizeof(sb2), skipLen = sizeof(ub2), skipRcode = sizeof(ub2);
  // New caller buffers start as a single element again.
  void setBuffer(ub4 pos, dvoid* value, sb4 size, ub2 type, dvoid* ind, ub2* rcode) {
    position = pos;
    valuep = value;
    valueSz = size;
    dty = type;
    indp = ind;
    rcodep = rcode;
    setSkips();
  }
  // The defaults are a single element: value skip 0 means "the value size".
  void setSkips(ub4 value = 0, ub4 ind = sizeof(sb2), ub4 len = sizeof(ub2), ub4 rcode = sizeof(ub2)) {
    skipValue = value;
    skipInd = ind;
    skipLen = len;
    skipRcode = rcode;
  }
};

struct BindH : BufferH {
  std::string name;  // upper case without colon; empty for a positional bind
  ub2* alenp = nullptr;
  ub4 maxarrLen = 0;
  ub4* curelep = nullptr;
  bool dynamic = false;
  dvoid* ictx = nullptr;
  OCICallbackInBind icb = nullptr;
  dvoid* octx = nullptr;
  OCICallbackOutBind ocb = nullptr;
};

struct DefineH : BufferH {
  ub2* rlenp = nullptr;
  ub4 mode = 0;
  dvoid* octx = nullptr;
  OCICallbackDefine ocb = nullptr;
};

// One described select-list column.
struct ColumnDesc {
  std::string name;
  ub2 type = SQLT_CHR;
  ub2 size = 0;
  sb2 precision = 0;
  sb1 scale = 0;
  ub1 nullable = 1;
  std::string typeName, schemaName;
  bool isDate = false;  // stored as date text
};

struct ParamH : Obj {
  ColumnDesc col;
  std::string shownName, shownType, shownSchema;  // the names in the client's character set
};

struct RowidH {  // the image must stay first: the access layer reads it directly
  ub1 image[16] = {};
  static void* operator new(size_t size) { return allocHandleMemory(size); }
  static void operator delete(void* p, size_t size) { freeHandleMemory(p, size); }
};

struct LobH : Obj {
  ub2 lobType = SQLT_CLOB;  // SQLT_CLOB or SQLT_BLOB
  bool initialized = false;
  std::string content;        // the value as last read or written
  bool hasOrigin = false;     // the locator points at a row: owner.table.column at rowid
  std::string schema, table, column;
  int64_t rowid = 0;
  bool buffering = false;
};

struct DescribeH : Obj {};

enum class StmtKind { Unknown, Select, Insert, Update, Delete, Merge, Create, Drop, Alter, Truncate, Begin,
                      Declare, Commit, Rollback, Savepoint, SetTransaction, AlterSession, Lock, Other };

// A define as a fetch writes it: its buffers and strides taken once, so that each row's
// columns cost only the reads and writes they need.
struct DefinePlan {
  DefineH* d;
  ub4 pos;
  int column;  // pos - 1, as SQLite numbers columns
  // The pairs of stored value and define type that every fetch meets, written straight
  // from the statement; the rest go through defineValue.
  enum Direct : ub1 { None, Double, Int4, Text, Date } direct;
  char* value;
  size_t valueSkip, cap;
  char* ind;
  char* len;
  char* rcode;
  size_t indSkip, lenSkip, rcodeSkip;
  bool indAndLenOnly;  // an indicator and a length, no return code: the usual define
  bool asciiOnly;      // the client's character set differs: only ASCII text goes straight
};

struct StmtH : Obj {
  std::string sql;             // as prepared
  StmtKind kind = StmtKind::Unknown;
  bool prepared = false;
  std::vector<BindH*> binds;
  std::map<ub4, DefineH*> defines;
  std::vector<std::unique_ptr<ParamH>> params;
  // Execution state
  Connection* conn = nullptr;
  sqlite3_stmt* st = nullptr;
  std::vector<std::string> slotNames;  // per SQLite parameter: upper bind name
  std::vector<ColumnDesc> cols;
  bool described = false;
  bool executed = false;
  bool stepping = false;       // st still has rows to step
  std::vector<Row> pending;    // rows read ahead (first row, drained cursors)
  size_t pendingPos = 0;
  // SELECT ... FOR UPDATE: the locked row of each pending row, so that its LOB
  // locators can be written
  std::vector<int64_t> lockRowids;
  std::string lockSchema, lockTable;
  bool eof = true;
  bool fetchFailed = false;    // a fetch met an error: the cursor gives no more rows until run again
  ub4 rowCount = 0;
  ub4 rowsFetched = 0;
  ub2 fnCode = 0;
  ub2 parseErrorOffset = 0;
  int64_t lastRowid = 0;       // last row touched by DML
  int64_t lastObject = 0;
  ub4 prefetchRows = 1, prefetchMemory = 0;
  std::string translated;
  std::vector<int> returningSlots;
  OraError deferred;           // an error met while draining the cursor
  bool hasDeferred = false;
  std::vector<std::string> placeholders;  // bind occurrences in order, upper case
  std::vector<std::string> shownPlaceholders;  // the same in the client's character set, once asked
  bool unreadable = false;     // the text could not be read into tokens: readError says why
  OraError readError;
  // The defines in position order as fetches read them, kept from one fetch call to the
  // next: every call that changes a define, the columns or the connection marks them stale.
  std::vector<DefinePlan> fetchPlan;
  ub4 fetchPlanLastPos = 0;
  bool fetchPlanStale = true;
};

// Registry of live handles: every pointer the library hands out, with its type.
void registerHandle(void* p, ub4 type, EnvH* env = nullptr);
void unregisterHandle(void* p);
bool isHandle(const void* p, ub4 type);
template <class T> T* as(const void* p, ub4 type) {
  return isHandle(p, type) ? static_cast<T*>(const_cast<void*>(p)) : nullptr;
}
// A new registered handle of the type, in env.
template <class T> T* newHandle(EnvH* env, ub4 type) {
  T* h = new T();
  h->type = type;
  h->env = env;
  registerHandle(h, type);
  return h;
}
// Records err in the error handle (when valid) and returns OCI_ERROR.
sword fail(OCIError* errhp, const OraError& err);
sword fail(OCIError* errhp, int code, const std::string& text = std::string());
void clearErrors(OCIError* errhp);
sword unsupported(OCIError* errhp, const char* call);

// Every exported call keeps exceptions inside the library.
#define GUARD_BEGIN try {
#define GUARD_END(errhp)                                                           \
  }                                                                                \
  catch (const std::bad_alloc&) {                                                  \
    return ::liteoci::fail(errhp, 4030, "out of process memory");                  \
  }                                                                                \
  catch (...) {                                                                    \
    return ::liteoci::fail(errhp, 600, "internal error code, arguments: [liteoci]"); \
  }

// Statement work (Stmt.cpp)
void finishCursor(StmtH& s);
void detachStatement(StmtH& s);
void freeStatementChildren(StmtH& s);

}  // namespace liteoci
