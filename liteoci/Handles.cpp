// Handles and descriptors: allocation, the registry of live handles, attributes, errors.
#include "liteoci/Internal.h"
#include "liteoci/Sql.h"

#include <sqlite3.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <unordered_map>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer through this macro and Clang through __has_feature. The feature
// tests sit in a nested #if because a preprocessor without __has_feature could not parse them on
// the outer line.
#define LITEOCI_LEAK_ROOTS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define LITEOCI_LEAK_ROOTS 1
#endif
#endif
#ifdef LITEOCI_LEAK_ROOTS
#include <sanitizer/lsan_interface.h>
#endif

using namespace liteoci;

namespace liteoci {

namespace {

// Regions reserved from the system and handed out in order, each address once. A page whose
// handles are all freed gives its memory back to the system but keeps its addresses, so that
// no later allocation (ours or anyone's) lands where a freed handle was.
class HandleArena {
public:
  // Bump allocation: the block starts at base_ + used_ and used_ moves past it, with no free list
  // to search. Sizes are rounded up to a multiple of 16, and zero counts as one byte, so 0 takes
  // 16 bytes and 100 takes 112. free repeats the same rounding.
  void* alloc(size_t size) {
    size = (std::max<size_t>(size, 1) + kAlign - 1) / kAlign * kAlign;
    std::lock_guard<std::mutex> lock(mu_);
    // Anything above 16 MiB, a quarter of a region, goes to operator new. This bounds the space a
    // region can lose at its end when the next block does not fit. free tells such blocks apart by
    // address, not by size.
    if (size > kRegion / 4) return ::operator new(size);
    // A block that ends exactly at the region's end still fits. The test on base_ covers the first
    // call, when there is no region yet.
    if (!base_ || used_ + size > kRegion) {
      if (base_) retireTail();
      // With MAP_NORESERVE the 64 MiB are mostly address space: a page takes memory only once
      // something is written to it.
      void* r = mmap(nullptr, kRegion, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
      if (r == MAP_FAILED) throw std::bad_alloc();
      base_ = static_cast<char*>(r);
      used_ = 0;
      regions_.push_back(base_);
#ifdef LITEOCI_LEAK_ROOTS
      // The leak checker does not look into memory it did not hand out itself.
      __lsan_register_root_region(base_, kRegion);
#endif
    }
    char* p = base_ + used_;
    used_ += size;
    // A block counts on every page it touches. With 4096-byte pages, 64 bytes at offset 4064 end
    // at offset 4127, so both the first and the second page gain one, and neither can be given
    // back while the block lives.
    for (uintptr_t pg = pageOf(p); pg <= pageOf(p + size - 1); pg += pageSize_) ++live_[pg];
    return p;
  }

  // The size must be the one given to alloc, because the pages to count down are worked out from
  // it. A different size would leave counts too high or too low and could release a page under a
  // live handle. Null is ignored.
  void free(void* v, size_t size) {
    if (!v) return;
    size = (std::max<size_t>(size, 1) + kAlign - 1) / kAlign * kAlign;
    char* p = static_cast<char*>(v);
    std::lock_guard<std::mutex> lock(mu_);
    // An address outside all regions can only be one of the large blocks that came from operator
    // new.
    if (!owns(p)) {
      ::operator delete(v);
      return;
    }
    // The bytes are cleared even when the page stays in use by other handles, so a stale pointer
    // into it reads zeros and not the old contents.
    std::memset(p, 0, size);
    for (uintptr_t pg = pageOf(p); pg <= pageOf(p + size - 1); pg += pageSize_) {
      auto it = live_.find(pg);
      // Skips a page that still holds other handles. The count is lowered in this same test, so
      // the order of the two conditions matters: the iterator must be valid before it is used.
      if (it == live_.end() || --it->second > 0) continue;
      live_.erase(it);
      // A page that is empty but not yet full stays in place, since alloc will still hand out the
      // rest of it. If it is the last page when the region is left, retireTail deals with it.
      // MADV_DONTNEED drops the memory, and the mapping stays and reads as zeros.
      if (sealed(pg)) madvise(reinterpret_cast<void*>(pg), pageSize_, MADV_DONTNEED);
    }
  }

private:
  // 64 MiB.
  static constexpr size_t kRegion = size_t(64) << 20;
  static constexpr size_t kAlign = 16;
  std::mutex mu_;
  // Every region ever mapped. Entries are not removed, because owns must still recognise handles
  // in older regions.
  std::vector<char*> regions_;
  // The region now being filled, also the last in regions_; null until the first allocation.
  char* base_ = nullptr;
  // Bytes handed out from base_, a multiple of kAlign. Equal to kRegion when the region is full or
  // retired.
  size_t used_ = 0;
  const uintptr_t pageSize_ = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  std::unordered_map<uintptr_t, uint32_t> live_;  // page -> handles on it

  // Masks off the offset within the page, which relies on the page size being a power of two.
  uintptr_t pageOf(const char* p) const { return reinterpret_cast<uintptr_t>(p) & ~(pageSize_ - 1); }
  bool owns(const char* p) const {
    for (char* r : regions_)
      if (p >= r && p < r + kRegion) return true;
    return false;
  }
  // No allocation will come to the page any more.
  bool sealed(uintptr_t pg) const {
    // Pages of earlier regions are sealed as a whole. In the current region a page is sealed once
    // used_ has passed its end: with 4096-byte pages and used_ at 5000, the first page is sealed
    // and the second is not.
    uintptr_t b = reinterpret_cast<uintptr_t>(base_);
    return pg < b || pg >= b + kRegion || pg + pageSize_ <= b + used_;
  }
  // Called before the arena moves to a new region. The page at the fill mark may have lost all its
  // handles while it was still open, and free kept its memory then, so it is released here. If it
  // still has handles, the last free releases it, as it is sealed from now on.
  void retireTail() {
    uintptr_t pg = pageOf(base_ + used_);
    // Marks the old region as full before the new one is mapped. Should mmap fail, the next alloc
    // finds no room in the old region and tries again, and the tail is not used after its memory
    // went back.
    used_ = kRegion;
    // When the region was filled to the last byte, pg is already past its end and belongs to
    // something else, so it must not be touched.
    if (pg < reinterpret_cast<uintptr_t>(base_) + kRegion && !live_.count(pg))
      madvise(reinterpret_cast<void*>(pg), pageSize_, MADV_DONTNEED);
  }
};

// The arena is created on first use and not destroyed, so handles can still be freed while static
// objects are being torn down at exit.
HandleArena& handleArena() {
  static auto* a = new HandleArena;
  return *a;
}

}  // namespace

void* allocHandleMemory(size_t size) { return handleArena().alloc(size); }
void freeHandleMemory(void* p, size_t size) { handleArena().free(p, size); }

namespace {

// What the registry knows of a live handle: the type it must be asked for with, and the
// environment whose release takes it along.
struct Entry {
  ub4 type;
  EnvH* env;
};

// Guards the registry map. It is not recursive, so code holding it must not call isHandle,
// registerHandle or unregisterHandle.
std::mutex& registryMutex() {
  static std::mutex m;
  return m;
}
// Like the arena, the map is left alive at exit, so late calls still find it.
std::unordered_map<const void*, Entry>& registry() {
  static auto* r = new std::unordered_map<const void*, Entry>;
  return *r;
}

// Each call checks its handles, and a fetch loop makes several calls per block of rows: the
// handles a thread found last are kept with the registry's generation, which every change
// of the registry moves on, so that a handle freed since is looked up again (and refused).
std::atomic<std::uint64_t> registryGeneration{1};
// One remembered hit of isHandle. The type is part of the match, so the same address asked for as
// another type goes to the registry. Generation 0 marks an empty slot, as the counter starts at 1.
struct SeenHandle {
  const void* p = nullptr;
  ub4 type = 0;
  std::uint64_t generation = 0;
};
struct SeenHandles {
  SeenHandle last[4];
  // Count of slots filled so far; its remainder by four picks the slot to overwrite.
  unsigned next = 0;
};
thread_local SeenHandles seenHandles;

// Both callers hold the registry mutex here, so the map and the generation change together for
// anyone who reads them under that mutex.
void registryChanged() { registryGeneration.fetch_add(1, std::memory_order_release); }

}  // namespace

// For every type but a rowid the environment is read from the handle itself and the argument is
// ignored, so the handle's env must be set before this call. A rowid descriptor is not treated as
// an Obj, and its environment has to come from the caller.
void registerHandle(void* p, ub4 type, EnvH* env) {
  std::lock_guard<std::mutex> lock(registryMutex());
  if (type != OCI_DTYPE_ROWID) env = static_cast<Obj*>(p)->env;
  registry()[p] = Entry{type, env};
  registryChanged();
}

// Must come before the memory is released: once the entry is gone and the generation has moved,
// isHandle refuses the address on all threads. An address that is not registered is no error.
void unregisterHandle(void* p) {
  std::lock_guard<std::mutex> lock(registryMutex());
  registry().erase(p);
  registryChanged();
}

// Tells whether the address is a live handle of exactly this type, without reading the memory
// behind it, so stale or wild pointers can be tested. A hit in the thread's own cache takes no
// lock; otherwise the registry decides. Only successful lookups are remembered, so a refused
// pointer is looked up again each time.
bool isHandle(const void* p, ub4 type) {
  if (!p) return false;
  const std::uint64_t now = registryGeneration.load(std::memory_order_acquire);
  SeenHandles& seen = seenHandles;
  for (const SeenHandle& s : seen.last)
    if (s.p == p && s.type == type && s.generation == now) return true;
  // From here the slow path. The four slots are filled in turn, so the fifth handle a thread looks
  // up replaces the first.
  std::lock_guard<std::mutex> lock(registryMutex());
  auto it = registry().find(p);
  if (it == registry().end() || it->second.type != type) return false;
  // The generation read under the lock: no change can fall between it and the lookup.
  seen.last[seen.next++ % std::size(seen.last)] =
      SeenHandle{p, type, registryGeneration.load(std::memory_order_relaxed)};
  return true;
}

namespace {

// Returns a copy and not a walk over the live map, because the caller frees the handles one by one
// and each release takes the registry mutex and erases an entry. The environment's own entry is
// left out. The order is that of the hash map, so a caller that needs an order must impose it.
std::vector<std::pair<void*, ub4>> handlesOf(EnvH* env) {
  std::lock_guard<std::mutex> lock(registryMutex());
  std::vector<std::pair<void*, ub4>> out;
  for (auto& [p, e] : registry())
    if (e.env == env && p != env) out.emplace_back(const_cast<void*>(p), e.type);
  return out;
}

// Covers the handles of all environments, not just one.
std::vector<void*> handlesOfType(ub4 type) {
  std::lock_guard<std::mutex> lock(registryMutex());
  std::vector<void*> out;
  for (auto& [p, e] : registry())
    if (e.type == type) out.push_back(const_cast<void*>(p));
  return out;
}

}  // namespace

// Replaces earlier records, so after a failure the error handle holds just this one. Without a
// usable error handle the details are lost, but the result is still OCI_ERROR, which lets callers
// write return fail(...).
sword fail(OCIError* errhp, const OraError& err) {
  if (auto* e = as<ErrorH>(errhp, OCI_HTYPE_ERROR)) {
    e->recs.clear();
    e->recs.push_back(err);
  }
  return OCI_ERROR;
}

// An empty text selects the form of ora that takes the code alone.
sword fail(OCIError* errhp, int code, const std::string& text) {
  return fail(errhp, text.empty() ? ora(code) : ora(code, text));
}

void clearErrors(OCIError* errhp) {
  if (auto* e = as<ErrorH>(errhp, OCI_HTYPE_ERROR)) e->recs.clear();
  // A failed file call of an earlier call is not this call's cause.
  forgetFileFailure();
}

sword unsupported(OCIError* errhp, const char* call) {
  return fail(errhp, 3001, std::string("unimplemented feature: ") + call + " is not supported by liteoci");
}

void freeHandle(void* p, ub4 type);

// Ends the open transaction one way or the other and then lets go of the connection. Errors are
// dropped, as the session is going away regardless. A session that is not logged on is left as it
// is.
void freeSessionConnection(SessionH& s, bool commit) {
  if (!s.conn) return;
  {
    // The lock lives in its own block: the connection owns this mutex, and the reset below may
    // destroy the connection, so the mutex must be released first.
    std::lock_guard<std::recursive_mutex> lock(s.conn->mu);
    OraError ignored;
    if (commit) commitTxn(*s.conn, ignored);
    else rollbackTxn(*s.conn, ignored);
  }
  s.conn.reset();
}

// Releases a handle without checking it; callers test isHandle first. Each case unregisters before
// it deletes, so no thread can find the address in the registry once its memory is going. Handles
// that others point to also have those pointers cleared.
void freeHandle(void* p, ub4 type) {
  switch (type) {
    case OCI_HTYPE_ENV: {
      auto* env = static_cast<EnvH*>(p);
      // Children go first: statements, then service contexts, sessions and servers.
      auto kids = handlesOf(env);
      // Statements lead because detaching one may need its connection, which must not have been
      // closed by its session yet. Service contexts go before sessions and servers, so those find
      // fewer contexts to clear. Error handles are last.
      static const ub4 kOrder[] = {OCI_HTYPE_STMT,   OCI_DTYPE_PARAM, OCI_DTYPE_ROWID,  OCI_DTYPE_LOB,    OCI_DTYPE_FILE,
                                   OCI_DTYPE_SNAP,   OCI_HTYPE_SVCCTX, OCI_HTYPE_SESSION, OCI_HTYPE_SERVER,
                                   OCI_HTYPE_DESCRIBE, OCI_HTYPE_TRANS, OCI_HTYPE_ERROR};
      // The list was taken before anything was freed, and freeing one child can unregister others,
      // such as the parameters of a statement. isHandle is therefore asked again just before each
      // release.
      for (ub4 t : kOrder)
        for (auto& [k, kt] : kids)
          if (kt == t && isHandle(k, t)) freeHandle(k, t);
      unregisterHandle(env);
      delete env;
      break;
    }
    case OCI_HTYPE_STMT: {
      auto* s = static_cast<StmtH*>(p);
      {
        // Starts empty, because a statement that was never tied to a connection has no mutex to
        // take.
        std::unique_lock<std::recursive_mutex> lock;
        if (s->conn) lock = std::unique_lock<std::recursive_mutex>(s->conn->mu);
        detachStatement(*s);
      }
      freeStatementChildren(*s);
      unregisterHandle(s);
      delete s;
      break;
    }
    case OCI_HTYPE_SESSION: {
      auto* s = static_cast<SessionH*>(p);
      // Any service context may point to this session, whichever way it was set, so all of them
      // are searched and cleared. Otherwise they would keep a dangling pointer.
      for (void* q : handlesOfType(OCI_HTYPE_SVCCTX)) {
        auto* svc = static_cast<SvcCtxH*>(q);
        if (svc->session == s) svc->session = nullptr;
      }
      // Work not committed by now is rolled back. Only an orderly OCISessionEnd commits.
      freeSessionConnection(*s, false);
      unregisterHandle(s);
      delete s;
      break;
    }
    case OCI_HTYPE_SERVER: {
      auto* s = static_cast<ServerH*>(p);
      for (void* q : handlesOfType(OCI_HTYPE_SVCCTX)) {
        auto* svc = static_cast<SvcCtxH*>(q);
        if (svc->server == s) svc->server = nullptr;
      }
      unregisterHandle(s);
      delete s;
      break;
    }
    // Needs its own case because a rowid is deleted as RowidH and must not pass through the Obj
    // delete in the default case.
    case OCI_DTYPE_ROWID: {
      unregisterHandle(p);
      delete static_cast<RowidH*>(p);
      break;
    }
    case OCI_DTYPE_PARAM: {
      // Parameters belong to their statement; the statement forgets them when freed.
      unregisterHandle(p);
      break;
    }
    // Service contexts, error handles, LOB locators and the plain Obj types end here. Deleting
    // derived types through Obj depends on its destructor being virtual, so a type that is not an
    // Obj needs a case of its own.
    default: {
      auto* o = static_cast<Obj*>(p);
      unregisterHandle(o);
      delete o;
      break;
    }
  }
}

}  // namespace liteoci

namespace {

// Hands out a pointer into s, not a copy. The string must therefore live on a handle, and the
// pointer holds only until that string changes or the handle is freed. The size leaves out the
// terminating zero: "SCOTT" gives 5.
sword giveText(dvoid* attributep, ub4* sizep, const std::string& s) {
  *static_cast<const OraText**>(attributep) = reinterpret_cast<const OraText*>(s.c_str());
  if (sizep) *sizep = static_cast<ub4>(s.size());
  return OCI_SUCCESS;
}

// A negative length means the text ends at its zero byte, and null gives an empty string whatever
// the length. Callers with unsigned lengths cast them, so 0xFFFFFFFF arrives as -1 and also means
// zero-terminated.
std::string argText(const OraText* p, sb4 len) {
  if (!p) return {};
  if (len < 0) return reinterpret_cast<const char*>(p);
  return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(len));
}

// Follows service context to session to connection, and gives null if any link is missing. The
// session is checked against the registry because the context holds a bare pointer. The result is
// borrowed: the session keeps ownership.
Connection* connOf(OCISvcCtx* svchp) {
  auto* svc = as<SvcCtxH>(svchp, OCI_HTYPE_SVCCTX);
  if (!svc || !svc->session || !isHandle(svc->session, OCI_HTYPE_SESSION)) return nullptr;
  return svc->session->conn.get();
}

// The open parenthesis is closed by OCIServerVersion after it appends the library version.
const char kBanner[] = "Oracle8 compatible liteoci 1.0 (SQLite ";

}  // namespace

// ---- Environment and handles ----------------------------------------------------------

sword OCIInitialize(ub4 mode, dvoid* ctxp, dvoid* (*malocfp)(dvoid*, size_t),
                    dvoid* (*ralocfp)(dvoid*, dvoid*, size_t), void (*mfreefp)(dvoid*, dvoid*)) {
  (void)mode, (void)ctxp, (void)malocfp, (void)ralocfp, (void)mfreefp;
  // Repeated calls are harmless, as SQLite does nothing once it is initialized.
  sqlite3_initialize();
  return OCI_SUCCESS;
}

sword OCIEnvInit(OCIEnv** envp, ub4 mode, size_t xtramem_sz, dvoid** usrmempp) {
  if (!envp) return OCI_INVALID_HANDLE;
  GUARD_BEGIN
  if (xtramem_sz > 0 && !usrmempp) return OCI_ERROR;
  // Built by hand, as the environment is its own parent. env->env must be set before
  // registerHandle, which reads it from the object.
  EnvH* env = new EnvH();
  env->type = OCI_HTYPE_ENV;
  env->env = env;
  env->mode = mode;
  // An unknown character set does not fail the call. The flag is kept, and OCISessionBegin refuses
  // the logon with 12705, where there is an error handle to carry the message.
  env->charsetKnown = clientCharset(env->charset);
  registerHandle(env, OCI_HTYPE_ENV);
  // Extra user memory is not offered; callers that ask get none.
  if (usrmempp) *usrmempp = nullptr;
  *envp = reinterpret_cast<OCIEnv*>(env);
  return OCI_SUCCESS;
  GUARD_END(nullptr)
}

sword OCIHandleAlloc(const dvoid* parenth, dvoid** hndlpp, ub4 type, size_t xtramem_sz, dvoid** usrmempp) {
  (void)xtramem_sz;
  // Only an environment is accepted as parent, not another handle.
  auto* env = as<EnvH>(parenth, OCI_HTYPE_ENV);
  if (!env || !hndlpp) return OCI_INVALID_HANDLE;
  GUARD_BEGIN
  if (usrmempp) *usrmempp = nullptr;
  switch (type) {
    case OCI_HTYPE_ERROR: *hndlpp = newHandle<ErrorH>(env, type); break;
    case OCI_HTYPE_SVCCTX: *hndlpp = newHandle<SvcCtxH>(env, type); break;
    case OCI_HTYPE_STMT: *hndlpp = newHandle<StmtH>(env, type); break;
    case OCI_HTYPE_DESCRIBE: *hndlpp = newHandle<DescribeH>(env, type); break;
    case OCI_HTYPE_SERVER: *hndlpp = newHandle<ServerH>(env, type); break;
    case OCI_HTYPE_SESSION: *hndlpp = newHandle<SessionH>(env, type); break;
    // Transaction handles carry no state of their own, so the plain base object serves.
    case OCI_HTYPE_TRANS: *hndlpp = newHandle<Obj>(env, type); break;
    // For a type that cannot be allocated, hndlpp keeps its old value.
    default: return OCI_INVALID_HANDLE;
  }
  return OCI_SUCCESS;
  GUARD_END(nullptr)
}

sword OCIHandleFree(dvoid* hndlp, ub4 type) {
  if (type == OCI_HTYPE_BIND || type == OCI_HTYPE_DEFINE) return OCI_INVALID_HANDLE;  // owned by the statement
  if (!isHandle(hndlp, type)) return OCI_INVALID_HANDLE;
  GUARD_BEGIN
  if (type == OCI_HTYPE_SVCCTX) {
    auto* svc = static_cast<SvcCtxH*>(hndlp);
    // Set by OCILogon, whose caller never sees the session and server as separate allocations.
    // Contexts put together by the caller leave it unset, and their session and server must be
    // freed on their own. The session goes first, and that rolls back any open transaction. The
    // registry checks cover a child that was already freed through its own handle.
    if (svc->ownsChildren) {
      if (svc->session && isHandle(svc->session, OCI_HTYPE_SESSION)) freeHandle(svc->session, OCI_HTYPE_SESSION);
      if (svc->server && isHandle(svc->server, OCI_HTYPE_SERVER)) freeHandle(svc->server, OCI_HTYPE_SERVER);
    }
  }
  freeHandle(hndlp, type);
  return OCI_SUCCESS;
  GUARD_END(nullptr)
}

sword OCIDescriptorAlloc(const dvoid* parenth, dvoid** descpp, ub4 type, size_t xtramem_sz, dvoid** usrmempp) {
  (void)xtramem_sz;
  auto* env = as<EnvH>(parenth, OCI_HTYPE_ENV);
  if (!env || !descpp) return OCI_INVALID_HANDLE;
  GUARD_BEGIN
  if (usrmempp) *usrmempp = nullptr;
  switch (type) {
    case OCI_DTYPE_ROWID: {
      // Not made with newHandle: a rowid is no Obj, so it is created directly and its environment
      // is passed to registerHandle.
      auto* r = new RowidH();
      registerHandle(r, type, env);
      *descpp = r;
      break;
    }
    case OCI_DTYPE_LOB: *descpp = newHandle<LobH>(env, type); break;
    // A file locator is a LobH marked as BFILE, though registered under its own descriptor type,
    // so it is not found when asked for as OCI_DTYPE_LOB.
    case OCI_DTYPE_FILE: {
      auto* l = newHandle<LobH>(env, type);
      l->lobType = SQLT_BFILEE;
      *descpp = l;
      break;
    }
    case OCI_DTYPE_SNAP:
    case OCI_DTYPE_RSET:
    case OCI_DTYPE_COMPLEXOBJECTCOMP: *descpp = newHandle<Obj>(env, type); break;
    default: return OCI_INVALID_HANDLE;
  }
  return OCI_SUCCESS;
  GUARD_END(nullptr)
}

sword OCIDescriptorFree(dvoid* descp, ub4 type) {
  if (!isHandle(descp, type)) return OCI_INVALID_HANDLE;
  GUARD_BEGIN
  if (type == OCI_DTYPE_PARAM) {
    auto* p = static_cast<ParamH*>(descp);
    // From here isHandle refuses the descriptor, though its memory is still there.
    unregisterHandle(p);
    // The statement keeps ownership of the memory until it is freed or re-executed.
    return OCI_SUCCESS;
  }
  freeHandle(descp, type);
  return OCI_SUCCESS;
  GUARD_END(nullptr)
}

// ---- Errors ----------------------------------------------------------------------------

sword OCIErrorGet(dvoid* hndlp, ub4 recordno, OraText* sqlstate, sb4* errcodep, OraText* bufp, ub4 bufsiz,
                  ub4 type) {
  GUARD_BEGIN
  if (type == OCI_HTYPE_ENV && isHandle(hndlp, OCI_HTYPE_ENV)) return OCI_NO_DATA;
  auto* e = type == OCI_HTYPE_ERROR ? as<ErrorH>(hndlp, OCI_HTYPE_ERROR) : nullptr;
  if (!e) return OCI_INVALID_HANDLE;
  // Records count from 1. After a single failure, record 1 gives the error and record 2 gives
  // OCI_NO_DATA, which ends a caller's loop. Reading does not remove records; the next call that
  // clears or sets errors does.
  if (recordno < 1 || recordno > e->recs.size()) return OCI_NO_DATA;
  const OraError& r = e->recs[recordno - 1];
  if (errcodep) *errcodep = r.code;
  // Copies five characters and the terminating zero, so the caller's buffer needs at least 6
  // bytes. The state is the same for every error; the code tells them apart.
  if (sqlstate) std::memcpy(sqlstate, "HY000", 6);
  if (bufp && bufsiz > 0) {
    std::string msg = forClient(*e, oraFormat(r.code, r.text));
    // Leaves room for the terminating zero: a buffer of 10 bytes gets at most 9 bytes of message.
    // A longer message is cut without an error.
    size_t n = std::min<size_t>(msg.size(), bufsiz - 1);
    std::memcpy(bufp, msg.data(), n);
    bufp[n] = 0;
  }
  return OCI_SUCCESS;
  GUARD_END(nullptr)
}

// ---- Attributes --------------------------------------------------------------------------

namespace liteoci {
// These run after the handle has been checked and old errors cleared. The getter also never sees a
// null attributep, but OCIAttrSet does not test for that, so the two setters must cope with it.
sword stmtAttrGet(StmtH& s, dvoid* attributep, ub4* sizep, ub4 attrtype, OCIError* errhp);  // Stmt.cpp
sword stmtAttrSet(StmtH& s, dvoid* attributep, ub4 size, ub4 attrtype, OCIError* errhp);
sword lobAttrSet(LobH& l, dvoid* attributep, ub4 size, ub4 attrtype, OCIError* errhp);    // Lob.cpp
}  // namespace liteoci

// The type written through attributep depends on the attribute: ub2 for a data size, sb1 for a
// scale, a pointer for names and handles. The caller's variable must have that width. Among the
// attributes handled here directly, sizep is filled only for texts and for the environment's
// character set.
sword OCIAttrGet(const dvoid* trgthndlp, ub4 trghndltyp, dvoid* attributep, ub4* sizep, ub4 attrtype,
                 OCIError* errhp) {
  if (!isHandle(trgthndlp, trghndltyp)) return OCI_INVALID_HANDLE;
  GUARD_BEGIN
  clearErrors(errhp);
  if (!attributep) return fail(errhp, 24315, "illegal attribute type: no attribute buffer");
  void* h = const_cast<void*>(trgthndlp);
  switch (trghndltyp) {
    case OCI_HTYPE_STMT: return stmtAttrGet(*static_cast<StmtH*>(h), attributep, sizep, attrtype, errhp);
    case OCI_DTYPE_PARAM: {
      auto* param = static_cast<ParamH*>(h);
      const ColumnDesc& c = param->col;
      // Names go out in the client's character set, kept on the descriptor as the call hands
      // out a pointer to them.
      auto name = [&](std::string& shown, const std::string& text) {
        shown = forClient(*param, text);
        return giveText(attributep, sizep, shown);
      };
      // Character set attributes make sense only for these text types; the others, numbers and
      // dates among them, report 0.
      const bool text = c.type == SQLT_CHR || c.type == SQLT_AFC || c.type == SQLT_LNG || c.type == SQLT_CLOB;
      switch (attrtype) {
        case OCI_ATTR_DATA_SIZE: *static_cast<ub2*>(attributep) = c.size; break;
        case OCI_ATTR_DATA_TYPE: *static_cast<ub2*>(attributep) = c.type; break;
        case OCI_ATTR_DISP_SIZE: *static_cast<ub2*>(attributep) = c.size; break;
        case OCI_ATTR_NAME: return name(param->shownName, c.name);
        case OCI_ATTR_PRECISION: *static_cast<sb2*>(attributep) = c.precision; break;
        case OCI_ATTR_SCALE: *static_cast<sb1*>(attributep) = c.scale; break;
        case OCI_ATTR_IS_NULL: *static_cast<ub1*>(attributep) = c.nullable; break;
        case OCI_ATTR_TYPE_NAME: return name(param->shownType, c.typeName);
        case OCI_ATTR_SCHEMA_NAME: return name(param->shownSchema, c.schemaName);
        case OCI_ATTR_CHARSET_FORM: *static_cast<ub1*>(attributep) = text ? SQLCS_IMPLICIT : 0; break;
        case OCI_ATTR_CHARSET_ID:
          *static_cast<ub2*>(attributep) = text ? static_cast<ub2>(kDatabaseCharset) : 0;
          break;
        default: return fail(errhp, 24315);
      }
      return OCI_SUCCESS;
    }
    case OCI_HTYPE_SVCCTX: {
      auto* svc = static_cast<SvcCtxH*>(h);
      switch (attrtype) {
        // The bare pointer goes out and can be null, if none was set or the server has since been
        // freed.
        case OCI_ATTR_SERVER: *static_cast<void**>(attributep) = svc->server; return OCI_SUCCESS;
        case OCI_ATTR_SESSION: *static_cast<void**>(attributep) = svc->session; return OCI_SUCCESS;
        case OCI_ATTR_ENV: *static_cast<void**>(attributep) = svc->env; return OCI_SUCCESS;
        default: return fail(errhp, 24315);
      }
    }
    case OCI_HTYPE_SESSION: {
      auto* s = static_cast<SessionH*>(h);
      // After a logon this is the name taken from the connection, which may differ from what the
      // caller set.
      if (attrtype == OCI_ATTR_USERNAME) return giveText(attributep, sizep, s->user);
      return fail(errhp, 24315);
    }
    case OCI_HTYPE_SERVER: {
      auto* s = static_cast<ServerH*>(h);
      if (attrtype == OCI_ATTR_SERVER_STATUS) {
        *static_cast<ub4*>(attributep) = s->attached ? 1 : 0;
        return OCI_SUCCESS;
      }
      if (attrtype == OCI_ATTR_ENV) {
        *static_cast<void**>(attributep) = s->env;
        return OCI_SUCCESS;
      }
      return fail(errhp, 24315);
    }
    case OCI_HTYPE_ENV:
      if (attrtype == OCI_ATTR_ENV) {
        *static_cast<void**>(attributep) = h;
        return OCI_SUCCESS;
      }
      if (attrtype == OCI_ATTR_ENV_CHARSET_ID) {
        *static_cast<ub2*>(attributep) = static_cast<ub2>(static_cast<EnvH*>(h)->charset);
        if (sizep) *sizep = sizeof(ub2);
        return OCI_SUCCESS;
      }
      return fail(errhp, 24315);
    default: return fail(errhp, 24315);
  }
  GUARD_END(errhp)
}

sword OCIAttrSet(dvoid* trgthndlp, ub4 trghndltyp, dvoid* attributep, ub4 size, ub4 attrtype, OCIError* errhp) {
  if (!isHandle(trgthndlp, trghndltyp)) return OCI_INVALID_HANDLE;
  GUARD_BEGIN
  clearErrors(errhp);
  switch (trghndltyp) {
    case OCI_HTYPE_SVCCTX: {
      auto* svc = static_cast<SvcCtxH*>(trgthndlp);
      if (attrtype == OCI_ATTR_SERVER) {
        // Null is allowed and takes the server off the context. Anything else must be a live
        // server handle, since the pointer is stored as it is, without ownership.
        if (attributep && !isHandle(attributep, OCI_HTYPE_SERVER)) return OCI_INVALID_HANDLE;
        svc->server = static_cast<ServerH*>(attributep);
        return OCI_SUCCESS;
      }
      if (attrtype == OCI_ATTR_SESSION) {
        if (attributep && !isHandle(attributep, OCI_HTYPE_SESSION)) return OCI_INVALID_HANDLE;
        svc->session = static_cast<SessionH*>(attributep);
        return OCI_SUCCESS;
      }
      // Accepted and ignored: commit and rollback act on the session's connection and need no
      // transaction handle.
      if (attrtype == OCI_ATTR_TRANS) return OCI_SUCCESS;
      return fail(errhp, 24315);
    }
    case OCI_HTYPE_SESSION: {
      auto* s = static_cast<SessionH*>(trgthndlp);
      // The size is taken as it stands, so the text need not end in a zero byte, and a size of 0
      // gives an empty value. Name and password are kept in the client's character set;
      // OCISessionBegin converts them.
      std::string v = attributep ? std::string(static_cast<const char*>(attributep), size) : std::string();
      if (attrtype == OCI_ATTR_USERNAME) s->user = v;
      else if (attrtype == OCI_ATTR_PASSWORD) s->password = v;
      else return fail(errhp, 24315);
      return OCI_SUCCESS;
    }
    case OCI_HTYPE_STMT: return stmtAttrSet(*static_cast<StmtH*>(trgthndlp), attributep, size, attrtype, errhp);
    case OCI_DTYPE_LOB: return lobAttrSet(*static_cast<LobH*>(trgthndlp), attributep, size, attrtype, errhp);
    case OCI_HTYPE_ENV:
    case OCI_HTYPE_SERVER:
    case OCI_HTYPE_TRANS:
      // Client tuning attributes of these handles change nothing here.
      return OCI_SUCCESS;
    default: return fail(errhp, 24315);
  }
  GUARD_END(errhp)
}

// ---- Server, session, logon ------------------------------------------------------------------

sword OCIServerAttach(OCIServer* srvhp, OCIError* errhp, const OraText* dblink, sb4 dblink_len, ub4 mode) {
  (void)mode;
  auto* srv = as<ServerH>(srvhp, OCI_HTYPE_SERVER);
  if (!srv) return OCI_INVALID_HANDLE;
  GUARD_BEGIN
  clearErrors(errhp);
  std::string name = argText(dblink, dblink_len);
  std::string dir = resolveDatabase(name);
  // An empty directory means that the name could not be resolved.
  if (dir.empty()) return fail(errhp, 12154);
  OraError err;
  auto db = openDatabase(dir, err);
  if (!db) return fail(errhp, err);
  // The handle is changed only after the database has opened, so a failed attach leaves its
  // earlier state alone.
  srv->db = db;
  srv->dbName = name;
  srv->attached = true;
  return OCI_SUCCESS;
  GUARD_END(errhp)
}

sword OCIServerDetach(OCIServer* srvhp, OCIError* errhp, ub4 mode) {
  (void)mode;
  auto* srv = as<ServerH>(srvhp, OCI_HTYPE_SERVER);
  if (!srv) return OCI_INVALID_HANDLE;
  GUARD_BEGIN
  clearErrors(errhp);
  // Sessions already begun are not ended here; they hold their own connection. New logons through
  // this server fail with 24327 until it is attached again.
  srv->attached = false;
  srv->db.reset();
  return OCI_SUCCESS;
  GUARD_END(errhp)
}

sword OCISessionBegin(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 credt, ub4 mode) {
  (void)mode;
  auto* svc = as<SvcCtxH>(svchp, OCI_HTYPE_SVCCTX);
  auto* ses = as<SessionH>(usrhp, OCI_HTYPE_SESSION);
  if (!svc || !ses) return OCI_INVALID_HANDLE;
  GUARD_BEGIN
  clearErrors(errhp);
  // The order of calls is attach, set the server on the service context, then begin the session. A
  // missing, freed or detached server ends up here.
  if (!svc->server || !isHandle(svc->server, OCI_HTYPE_SERVER) || !svc->server->attached)
    return fail(errhp, 24327);
  // A session holds one connection at a time. It can begin again after OCISessionEnd has released
  // the old one.
  if (ses->conn) return fail(errhp, 24313);
  // Only logon by name and password is offered, so other credential types are refused like a wrong
  // password.
  if (credt != OCI_CRED_RDBMS) return fail(errhp, 1017);
  if (ses->env && !ses->env->charsetKnown)
    return fail(errhp, 12705, "Cannot access NLS data files or invalid environment specified: NLS_LANG names a "
                              "character set this client does not know");
  OraError err;
  std::string user, password;
  if (!fromClient(*ses, ses->user.data(), ses->user.size(), user, err) ||
      !fromClient(*ses, ses->password.data(), ses->password.size(), password, err))
    return fail(errhp, err);
  auto conn = logon(svc->server->db, user, password, err);
  if (!conn) return fail(errhp, err);
  // The session takes over the name as the connection knows it, so that later reads of the user
  // name and the comparison in OCIPasswordChange use it.
  ses->user = conn->user;
  // Read before the move below, which leaves conn empty.
  bool grace = conn->passwordGrace;
  ses->conn = std::move(conn);
  // The context learns of the session only once the logon has succeeded. connOf finds the
  // connection through this pointer.
  svc->session = ses;
  if (grace) {
    // Only the record is wanted here, so the OCI_ERROR returned by fail is dropped. The session is
    // open, and the caller gets a success with a warning to read.
    fail(errhp, 28002);
    return OCI_SUCCESS_WITH_INFO;
  }
  return OCI_SUCCESS;
  GUARD_END(errhp)
}

sword OCISessionEnd(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 mode) {
  (void)mode;
  auto* svc = as<SvcCtxH>(svchp, OCI_HTYPE_SVCCTX);
  if (!svc) return OCI_INVALID_HANDLE;
  // Without a session argument, the context's own is ended. That one is a stored pointer and may
  // have been freed since, hence the registry check on the next line.
  SessionH* ses = usrhp ? as<SessionH>(usrhp, OCI_HTYPE_SESSION) : svc->session;
  if (!ses || !isHandle(ses, OCI_HTYPE_SESSION)) return OCI_INVALID_HANDLE;
  GUARD_BEGIN
  clearErrors(errhp);
  if (!ses->conn) return fail(errhp, 3114);
  // A normal end of session commits, as the server does.
  OraError err;
  bool ok;
  {
    // A failed commit is followed by a rollback, so nothing is left open. The lock ends with this
    // block, as the connection that owns the mutex may be destroyed by the reset.
    std::lock_guard<std::recursive_mutex> lock(ses->conn->mu);
    ok = commitTxn(*ses->conn, err);
    if (!ok) rollbackTxn(*ses->conn, err);
  }
  // The connection goes even when the commit failed. The session handle itself stays allocated and
  // registered.
  ses->conn.reset();
  return ok ? OCI_SUCCESS : fail(errhp, err);
  GUARD_END(errhp)
}

sword OCILogon(OCIEnv* envhp, OCIError* errhp, OCISvcCtx** svchp, const OraText* username, ub4 uname_len,
               const OraText* password, ub4 passwd_len, const OraText* dbname, ub4 dbname_len) {
  auto* env = as<EnvH>(envhp, OCI_HTYPE_ENV);
  if (!env || !svchp) return OCI_INVALID_HANDLE;
  GUARD_BEGIN
  clearErrors(errhp);
  auto* svc = newHandle<SvcCtxH>(env, OCI_HTYPE_SVCCTX);
  auto* srv = newHandle<ServerH>(env, OCI_HTYPE_SERVER);
  auto* ses = newHandle<SessionH>(env, OCI_HTYPE_SESSION);
  // Set before anything can fail, so that the single OCIHandleFree in the error path below also
  // frees the server and the session.
  svc->ownsChildren = true;
  svc->server = srv;
  svc->session = ses;
  // The cast lets a length of 0xFFFFFFFF become -1, which argText reads as zero-terminated.
  ses->user = argText(username, static_cast<sb4>(uname_len));
  ses->password = argText(password, static_cast<sb4>(passwd_len));
  sword rc = OCIServerAttach(reinterpret_cast<OCIServer*>(srv), errhp, dbname, static_cast<sb4>(dbname_len), 0);
  if (rc == OCI_SUCCESS)
    rc = OCISessionBegin(reinterpret_cast<OCISvcCtx*>(svc), errhp, reinterpret_cast<OCISession*>(ses),
                         OCI_CRED_RDBMS, 0);
  // A password in its grace period still counts as a logon, so the handles are kept and the result
  // is passed on.
  if (rc != OCI_SUCCESS && rc != OCI_SUCCESS_WITH_INFO) {
    // Freeing the handles does not touch errhp, so the record of the failed attach or logon
    // remains for the caller. svchp is not written in this case.
    OCIHandleFree(svc, OCI_HTYPE_SVCCTX);
    return rc;
  }
  *svchp = reinterpret_cast<OCISvcCtx*>(svc);
  return rc;
  GUARD_END(errhp)
}

sword OCILogoff(OCISvcCtx* svchp, OCIError* errhp) {
  auto* svc = as<SvcCtxH>(svchp, OCI_HTYPE_SVCCTX);
  if (!svc) return OCI_INVALID_HANDLE;
  GUARD_BEGIN
  sword rc = OCI_SUCCESS;
  // A context with no open session is not an error here; calling OCISessionEnd for it would report
  // 3114. Otherwise the session's work is committed.
  if (svc->session && isHandle(svc->session, OCI_HTYPE_SESSION) && svc->session->conn)
    rc = OCISessionEnd(svchp, errhp, nullptr, 0);
  // Only what OCILogon made is freed, and this happens even if the commit failed. A context
  // allocated by the caller remains and must be freed by the caller.
  if (svc->ownsChildren) OCIHandleFree(svc, OCI_HTYPE_SVCCTX);
  return rc;
  GUARD_END(errhp)
}

sword OCIPasswordChange(OCISvcCtx* svchp, OCIError* errhp, const OraText* user_name, ub4 usernm_len,
                        const OraText* opasswd, ub4 opasswd_len, const OraText* npasswd, ub4 npasswd_len,
                        ub4 mode) {
  (void)mode;
  auto* svc = as<SvcCtxH>(svchp, OCI_HTYPE_SVCCTX);
  if (!svc) return OCI_INVALID_HANDLE;
  GUARD_BEGIN
  clearErrors(errhp);
  // An attached server is enough: no session need be open, so a password can be changed before
  // logging on.
  if (!svc->server || !isHandle(svc->server, OCI_HTYPE_SERVER) || !svc->server->attached)
    return fail(errhp, 24327);
  OraError err;
  std::string user, oldPw, newPw;
  const std::string userIn = argText(user_name, static_cast<sb4>(usernm_len)),
                    oldIn = argText(opasswd, static_cast<sb4>(opasswd_len)),
                    newIn = argText(npasswd, static_cast<sb4>(npasswd_len));
  if (!fromClient(*svc, userIn.data(), userIn.size(), user, err) ||
      !fromClient(*svc, oldIn.data(), oldIn.size(), oldPw, err) ||
      !fromClient(*svc, newIn.data(), newIn.size(), newPw, err))
    return fail(errhp, err);
  // An empty name means the user of the context's session, if there is one.
  if (user.empty() && svc->session) user = svc->session->user;
  if (!changePassword(svc->server->db, user, oldPw, newPw, err)) return fail(errhp, err);
  // Keeps the stored password in step, so the same session can log on again. It stores newIn, not
  // newPw, because OCISessionBegin expects the client's character set and converts it itself. The
  // names are compared without regard to case.
  if (svc->session && upper(svc->session->user) == upper(user)) svc->session->password = newIn;
  return OCI_SUCCESS;
  GUARD_END(errhp)
}

// ---- Transactions ------------------------------------------------------------------------------

sword OCITransStart(OCISvcCtx* svchp, OCIError* errhp, uword timeout, ub4 flags) {
  (void)timeout, (void)flags;
  if (!isHandle(svchp, OCI_HTYPE_SVCCTX)) return OCI_INVALID_HANDLE;
  clearErrors(errhp);
  // Nothing is started here; the call only checks that there is a connection to work on.
  return connOf(svchp) ? OCI_SUCCESS : fail(errhp, 3114);
}

namespace {

// Shared by commit and rollback. The connection's mutex is held for the whole step, so no other
// thread that honours it works on the connection meanwhile.
sword endTransaction(OCISvcCtx* svchp, OCIError* errhp, bool commit) {
  if (!isHandle(svchp, OCI_HTYPE_SVCCTX)) return OCI_INVALID_HANDLE;
  GUARD_BEGIN
  clearErrors(errhp);
  Connection* c = connOf(svchp);
  if (!c) return fail(errhp, 3114);
  std::lock_guard<std::recursive_mutex> lock(c->mu);
  OraError err;
  return (commit ? commitTxn(*c, err) : rollbackTxn(*c, err)) ? OCI_SUCCESS : fail(errhp, err);
  GUARD_END(errhp)
}

}  // namespace

sword OCITransCommit(OCISvcCtx* svchp, OCIError* errhp, ub4 flags) {
  (void)flags;
  return endTransaction(svchp, errhp, true);
}

sword OCITransRollback(OCISvcCtx* svchp, OCIError* errhp, ub4 flags) {
  (void)flags;
  return endTransaction(svchp, errhp, false);
}

sword OCITransDetach(OCISvcCtx* svchp, OCIError* errhp, ub4 flags) {
  (void)svchp, (void)flags;
  // Like the other unsupported calls, this does not look at its handles: it records 3001 and
  // returns OCI_ERROR.
  return unsupported(errhp, "OCITransDetach");
}
sword OCITransPrepare(OCISvcCtx* svchp, OCIError* errhp, ub4 flags) {
  (void)svchp, (void)flags;
  return unsupported(errhp, "OCITransPrepare");
}
sword OCITransForget(OCISvcCtx* svchp, OCIError* errhp, ub4 flags) {
  (void)svchp, (void)flags;
  return unsupported(errhp, "OCITransForget");
}

// ---- Break and version ----------------------------------------------------------------------------

sword OCIBreak(dvoid* hndlp, OCIError* errhp) {
  clearErrors(errhp);
  if (isHandle(hndlp, OCI_HTYPE_SVCCTX)) {
    // Only the flag is touched: this call comes from another thread. The engine's progress
    // handler reads it within the running statement; the engine's own interrupt would stay on
    // the connection, failing every later statement, while any other cursor of it is open.
    auto* svc = static_cast<SvcCtxH*>(hndlp);
    // Each link is tested, since a break may arrive before logon or after the session has ended.
    // With nothing to interrupt, the call still succeeds.
    if (svc->session && isHandle(svc->session, OCI_HTYPE_SESSION) && svc->session->conn &&
        svc->session->conn->h)
      svc->session->conn->breakRequested = true;
    return OCI_SUCCESS;
  }
  // A server handle leads to no connection here, so the break is accepted without effect.
  if (isHandle(hndlp, OCI_HTYPE_SERVER)) return OCI_SUCCESS;
  return OCI_INVALID_HANDLE;
}

sword OCIServerVersion(dvoid* hndlp, OCIError* errhp, OraText* bufp, ub4 bufsz, ub1 hndltype) {
  // The handle must be live under the type the caller names, and only these two types are allowed.
  // No logon or attached server is needed, as the banner does not depend on one.
  if (!isHandle(hndlp, hndltype) || (hndltype != OCI_HTYPE_SVCCTX && hndltype != OCI_HTYPE_SERVER))
    return OCI_INVALID_HANDLE;
  clearErrors(errhp);
  if (!bufp || bufsz == 0) return fail(errhp, 24801);
  // The version comes from the SQLite library in use at run time, not from the header compiled
  // against.
  std::string banner = std::string(kBanner) + sqlite3_libversion() + ")";
  // A buffer size of 0 was refused above, so bufsz - 1 cannot wrap around. A banner that is too
  // long is cut to fit.
  size_t n = std::min<size_t>(banner.size(), bufsz - 1);
  std::memcpy(bufp, banner.data(), n);
  bufp[n] = 0;
  return OCI_SUCCESS;
}

sword OCISvcCtxToLda(OCISvcCtx* svchp, OCIError* errhp, Lda_Def* ldap) {
  (void)svchp, (void)ldap;
  // The Lda_Def is left as it was.
  return unsupported(errhp, "OCISvcCtxToLda");
}
sword OCILdaToSvcCtx(OCISvcCtx** svchpp, OCIError* errhp, Lda_Def* ldap) {
  (void)svchpp, (void)ldap;
  return unsupported(errhp, "OCILdaToSvcCtx");
}
sword OCIResultSetToStmt(OCIResult* rsetdp, OCIError* errhp) {
  (void)rsetdp;
  return unsupported(errhp, "OCIResultSetToStmt");
}
sword OCIDirPathPrepare(OCIDirPathCtx* dpctx, OCISvcCtx* svchp, OCIError* errhp) {
  (void)dpctx, (void)svchp;
  return unsupported(errhp, "OCIDirPathPrepare");
}
