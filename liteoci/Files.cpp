// The file layer the sessions open their files through, and the errors its failures give.
#include "liteoci/Internal.h"
#include "liteoci/liteoci.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace liteoci {

namespace {

// The system's own layer does the work; ours notes, on the calling thread, the last call that
// failed and on which file, since SQLite's result says neither which file (a schema, its log,
// a temporary file) nor what the system answered.
struct LayerFile {
  sqlite3_file base;
  const char* path;    // SQLite keeps the name until the file closes; null for a temporary file
  sqlite3_file* real;  // the system layer's file, right behind this one
};

sqlite3_vfs* gSystem = nullptr;
sqlite3_vfs gLayer;

thread_local FileFailure tFailure;
thread_local bool tFailed = false;

// A failure that tests stand in for the disk's (LiteOciFailFileCalls).
struct StoodIn {
  std::string pathPart;
  char call = 0;
  int code = 0;
  int sysErrno = 0;
};
std::atomic<bool> gStanding{false};
std::mutex gStoodInMu;
StoodIn gStoodIn;

int stoodIn(const LayerFile* f, char call) {
  if (!gStanding.load(std::memory_order_relaxed)) return SQLITE_OK;
  std::lock_guard<std::mutex> lock(gStoodInMu);
  if (gStoodIn.code == 0 || gStoodIn.call != call) return SQLITE_OK;
  const char* path = f->path ? f->path : "";
  if (std::strstr(path, gStoodIn.pathPart.c_str()) == nullptr) return SQLITE_OK;
  errno = gStoodIn.sysErrno;
  return gStoodIn.code;
}

bool isFailure(int rc) {
  switch (rc & 0xff) {
    case SQLITE_IOERR:
      return rc != SQLITE_IOERR_SHORT_READ;  // reading past the end is how a new file reads
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_CORRUPT:
      return true;
    default:
      return false;
  }
}

int note(const char* path, char call, int rc, const char* suffix = "") {
  if (isFailure(rc)) {
    int sysErrno = errno;
    tFailure = FileFailure{path ? std::string(path) + suffix : "", path == nullptr, call, rc, sysErrno};
    tFailed = true;
  }
  return rc;
}

LayerFile* layer(sqlite3_file* f) { return reinterpret_cast<LayerFile*>(f); }
sqlite3_file* real(sqlite3_file* f) { return layer(f)->real; }
const sqlite3_io_methods* methods(sqlite3_file* f) { return real(f)->pMethods; }

int fileClose(sqlite3_file* f) { return methods(f)->xClose(real(f)); }

int fileRead(sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset) {
  if (int rc = stoodIn(layer(f), 'r')) return note(layer(f)->path, 'r', rc);
  return note(layer(f)->path, 'r', methods(f)->xRead(real(f), buf, amount, offset));
}

int fileWrite(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset) {
  if (int rc = stoodIn(layer(f), 'w')) return note(layer(f)->path, 'w', rc);
  return note(layer(f)->path, 'w', methods(f)->xWrite(real(f), buf, amount, offset));
}

int fileTruncate(sqlite3_file* f, sqlite3_int64 size) {
  if (int rc = stoodIn(layer(f), 'w')) return note(layer(f)->path, 'w', rc);
  return note(layer(f)->path, 'w', methods(f)->xTruncate(real(f), size));
}

int fileSync(sqlite3_file* f, int flags) {
  if (int rc = stoodIn(layer(f), 's')) return note(layer(f)->path, 's', rc);
  return note(layer(f)->path, 's', methods(f)->xSync(real(f), flags));
}

int fileSize(sqlite3_file* f, sqlite3_int64* size) {
  return note(layer(f)->path, 'r', methods(f)->xFileSize(real(f), size));
}

int fileLock(sqlite3_file* f, int level) { return note(layer(f)->path, 'l', methods(f)->xLock(real(f), level)); }
int fileUnlock(sqlite3_file* f, int level) { return methods(f)->xUnlock(real(f), level); }
int fileCheckReservedLock(sqlite3_file* f, int* out) { return methods(f)->xCheckReservedLock(real(f), out); }
int fileControl(sqlite3_file* f, int op, void* arg) { return methods(f)->xFileControl(real(f), op, arg); }
int fileSectorSize(sqlite3_file* f) { return methods(f)->xSectorSize(real(f)); }
int fileDeviceCharacteristics(sqlite3_file* f) { return methods(f)->xDeviceCharacteristics(real(f)); }

int fileShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** pp) {
  if (methods(f)->iVersion < 2) return SQLITE_IOERR_SHMMAP;
  // The shared memory of a log is a file of its own beside the database, written as it grows.
  if (int rc = extend ? stoodIn(layer(f), 'w') : SQLITE_OK) return note(layer(f)->path, 'w', rc, "-shm");
  return note(layer(f)->path, 'w', methods(f)->xShmMap(real(f), region, size, extend, pp), "-shm");
}
int fileShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return methods(f)->xShmLock(real(f), offset, n, flags);
}
void fileShmBarrier(sqlite3_file* f) {
  if (methods(f)->iVersion >= 2) methods(f)->xShmBarrier(real(f));
}
int fileShmUnmap(sqlite3_file* f, int deleteFlag) {
  return methods(f)->iVersion >= 2 ? methods(f)->xShmUnmap(real(f), deleteFlag) : SQLITE_OK;
}

int fileFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** pp) {
  // A page read in place never reaches xRead, where a read failure is stood in.
  if (methods(f)->iVersion < 3 || (gStanding.load(std::memory_order_relaxed) && stoodIn(layer(f), 'r'))) {
    *pp = nullptr;
    return SQLITE_OK;
  }
  return note(layer(f)->path, 'r', methods(f)->xFetch(real(f), offset, amount, pp));
}
int fileUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
  return methods(f)->iVersion >= 3 ? methods(f)->xUnfetch(real(f), offset, p) : SQLITE_OK;
}

const sqlite3_io_methods kFileMethods = {
    3,          fileClose,          fileRead,        fileWrite,         fileTruncate,       fileSync,
    fileSize,   fileLock,           fileUnlock,      fileCheckReservedLock, fileControl,    fileSectorSize,
    fileDeviceCharacteristics, fileShmMap, fileShmLock, fileShmBarrier, fileShmUnmap,      fileFetch,
    fileUnfetch};

int layerOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  LayerFile* l = layer(f);
  l->base.pMethods = nullptr;
  l->path = name;
  l->real = reinterpret_cast<sqlite3_file*>(l + 1);
  if (int rc = stoodIn(l, 'o')) {
    // A database file the system will not let us write opens for reading, as the system's layer
    // does then; its log and shared memory beside it still open as they are.
    if ((rc & 0xff) != SQLITE_READONLY) return note(name, 'o', rc);
    if (flags & SQLITE_OPEN_MAIN_DB)
      flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
  }
  int rc = gSystem->xOpen(gSystem, name, l->real, flags, outFlags);
  // A file the system layer set up must be closed through it, even when its open failed.
  if (l->real->pMethods) l->base.pMethods = &kFileMethods;
  return note(name, 'o', rc);
}

int layerDelete(sqlite3_vfs*, const char* name, int syncDir) { return gSystem->xDelete(gSystem, name, syncDir); }
int layerAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
  return gSystem->xAccess(gSystem, name, flags, out);
}
int layerFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return gSystem->xFullPathname(gSystem, name, n, out);
}
void* layerDlOpen(sqlite3_vfs*, const char* name) { return gSystem->xDlOpen(gSystem, name); }
void layerDlError(sqlite3_vfs*, int n, char* out) { gSystem->xDlError(gSystem, n, out); }
void (*layerDlSym(sqlite3_vfs*, void* h, const char* sym))(void) { return gSystem->xDlSym(gSystem, h, sym); }
void layerDlClose(sqlite3_vfs*, void* h) { gSystem->xDlClose(gSystem, h); }
int layerRandomness(sqlite3_vfs*, int n, char* out) { return gSystem->xRandomness(gSystem, n, out); }
int layerSleep(sqlite3_vfs*, int us) { return gSystem->xSleep(gSystem, us); }
int layerCurrentTime(sqlite3_vfs*, double* out) { return gSystem->xCurrentTime(gSystem, out); }
int layerGetLastError(sqlite3_vfs*, int n, char* out) { return gSystem->xGetLastError(gSystem, n, out); }
int layerCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
  if (gSystem->iVersion >= 2 && gSystem->xCurrentTimeInt64) return gSystem->xCurrentTimeInt64(gSystem, out);
  double day = 0;
  int rc = gSystem->xCurrentTime(gSystem, &day);
  *out = static_cast<sqlite3_int64>(day * 86400000.0);
  return rc;
}

// Where the system layer makes its temporary files: the first of these directories it may write.
std::string temporaryDirectory() {
  const char* candidates[] = {sqlite3_temp_directory, std::getenv("SQLITE_TMPDIR"), std::getenv("TMPDIR"),
                              "/var/tmp", "/usr/tmp", "/tmp"};
  for (const char* d : candidates) {
    struct stat st{};
    if (d && *d && stat(d, &st) == 0 && S_ISDIR(st.st_mode) && access(d, W_OK | X_OK) == 0) return d;
  }
  return ".";
}

// What went wrong, in the user's words, with the system's own when it said something.
std::string cause(const FileFailure& f) {
  int prim = f.code & 0xff;
  std::string why;
  if (prim == SQLITE_FULL || f.sysErrno == ENOSPC || f.sysErrno == EDQUOT)
    why = "the disk is full";
  else if (prim == SQLITE_CANTOPEN || f.call == 'o')
    why = "the file cannot be opened";
  else if (prim == SQLITE_READONLY)
    why = "the file cannot be written (it is read-only)";
  else if (f.call == 'r')
    why = "the file cannot be read";
  else if (f.call == 'l')
    why = "the file cannot be locked";
  else
    why = "the file cannot be written";
  if (f.sysErrno > 0 && f.sysErrno != ENOSPC) why += std::string(" (") + std::strerror(f.sysErrno) + ")";
  return why;
}

// The file a failure met without word from the layer is taken for: a read-only schema for a write
// refused, else the session's own file.
std::string fileOf(sqlite3* h, int prim) {
  if (!h) return {};
  if (prim == SQLITE_READONLY)
    for (int i = 0;; ++i) {
      const char* name = sqlite3_db_name(h, i);
      if (!name) break;
      const char* file = sqlite3_db_filename(h, name);
      if (file && *file && sqlite3_db_readonly(h, name) == 1) return file;
    }
  const char* own = sqlite3_db_filename(h, "main");
  return own ? own : "";
}

}  // namespace

const char* fileLayerName() {
  static std::once_flag once;
  std::call_once(once, [] {
    gSystem = sqlite3_vfs_find(nullptr);
    gLayer = sqlite3_vfs{};
    gLayer.iVersion = 2;
    gLayer.szOsFile = static_cast<int>(sizeof(LayerFile)) + gSystem->szOsFile;
    gLayer.mxPathname = gSystem->mxPathname;
    gLayer.zName = "liteoci";
    gLayer.xOpen = layerOpen;
    gLayer.xDelete = layerDelete;
    gLayer.xAccess = layerAccess;
    gLayer.xFullPathname = layerFullPathname;
    gLayer.xDlOpen = layerDlOpen;
    gLayer.xDlError = layerDlError;
    gLayer.xDlSym = layerDlSym;
    gLayer.xDlClose = layerDlClose;
    gLayer.xRandomness = layerRandomness;
    gLayer.xSleep = layerSleep;
    gLayer.xCurrentTime = layerCurrentTime;
    gLayer.xGetLastError = layerGetLastError;
    gLayer.xCurrentTimeInt64 = layerCurrentTimeInt64;
    sqlite3_vfs_register(&gLayer, 0);
  });
  return gLayer.zName;
}

bool takeFileFailure(FileFailure& out) {
  if (!tFailed) return false;
  out = tFailure;
  tFailed = false;
  return true;
}

void forgetFileFailure() { tFailed = false; }

bool fileFailureError(sqlite3* h, int rc, OraError& e) {
  int prim = rc & 0xff;
  if (prim != SQLITE_FULL && prim != SQLITE_IOERR && prim != SQLITE_CANTOPEN && prim != SQLITE_READONLY &&
      prim != SQLITE_CORRUPT)
    return false;
  FileFailure f;
  bool noted = takeFileFailure(f);
  // Damage SQLite found in a page of its own is named by the check of each file.
  if (prim == SQLITE_CORRUPT && !(noted && (f.code & 0xff) == SQLITE_CORRUPT)) return false;
  if (!noted || f.code != rc) {
    // The layer's word holds for the file; the statement's result for what happened to it.
    std::string path = noted ? f.path : fileOf(h, prim);
    bool temporary = noted && f.temporary;
    char call = noted ? f.call : (prim == SQLITE_CANTOPEN ? 'o' : rc == SQLITE_IOERR_READ ? 'r' : 'w');
    int sysErrno = noted ? f.sysErrno : (h ? sqlite3_system_errno(h) : 0);
    f = FileFailure{path, temporary, call, rc, sysErrno};
  }
  std::string temporary = "a temporary file in " + temporaryDirectory();
  std::string file = f.temporary ? temporary : "file " + f.path;
  switch (prim) {
    case SQLITE_CORRUPT:
      e = ora(1122, "database file '" + f.path + "' failed verification check: database disk image is malformed");
      break;
    case SQLITE_CANTOPEN:
      e = ora(1157, "cannot identify/lock " + (f.temporary ? temporary : "data file " + f.path) + " - " + cause(f));
      break;
    case SQLITE_READONLY:
      e = ora(372, file + " cannot be modified at this time: " + cause(f));
      break;
    case SQLITE_IOERR:
      if (rc == SQLITE_IOERR_NOMEM) {
        e = ora(4030);
        break;
      }
      if (f.call == 'r' || rc == SQLITE_IOERR_READ) {
        e = ora(1115, "IO error reading block from " + file + ": " + cause(f));
        break;
      }
      [[fallthrough]];
    default:
      e = ora(1114, "IO error writing block to " + file + ": " + cause(f));
  }
  return true;
}

// Damage SQLite meets inside a page says nothing of the file: each schema's pages are checked
// (only when damage was met, so the time a whole read takes is spent once).
std::string damagedSchemaFile(sqlite3* h) {
  if (!h) return {};
  for (int i = 0;; ++i) {
    const char* name = sqlite3_db_name(h, i);
    if (!name) break;
    const char* file = sqlite3_db_filename(h, name);
    if (!file || !*file) continue;
    std::string quoted;
    for (const char* p = name; *p; ++p) quoted += *p == '"' ? std::string("\"\"") : std::string(1, *p);
    std::string sql = "PRAGMA \"" + quoted + "\".quick_check(1)";
    sqlite3_stmt* st = nullptr;
    bool damaged = true;
    if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
      const unsigned char* answer = sqlite3_column_text(st, 0);
      damaged = !answer || std::strcmp(reinterpret_cast<const char*>(answer), "ok") != 0;
    }
    sqlite3_finalize(st);
    if (damaged) return file;
  }
  return {};
}

}  // namespace liteoci

// Stands a failure of the disk in for tests: every call of the kind on a file whose path holds
// pathPart fails with the result and the system error given, until a code of 0 ends it.
extern "C" int LiteOciFailFileCalls(const char* pathPart, char call, int code, int sysErrno) {
  using namespace liteoci;
  std::lock_guard<std::mutex> lock(gStoodInMu);
  gStoodIn = StoodIn{pathPart ? pathPart : "", call, code, sysErrno};
  gStanding.store(code != 0, std::memory_order_relaxed);
  return 0;
}
