// SQL and PL/SQL with binds through the bundled library's calls, against a small table: each statement runs or
// fails with an ORA error, and the session stays usable. A statement holding bytes past ASCII runs again
// through a client speaking UTF-8, whose fetched texts must be UTF-8 whole characters.
#include "fuzz/fuzz_kit.h"
#include "liteoci/liteoci.h"
#include "liteoci/ociapi.h"

#include <cstdint>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// A session and the character set its client speaks.
struct TClient {
  OCIEnv* Env = nullptr;
  OCIError* Err = nullptr;
  OCISvcCtx* Svc = nullptr;
  bool Utf8 = false;
};
TClient Win, Utf8;
std::string Root;

// A statement that runs for long (a row generator of a billion rows) is broken off, as a user
// would cancel it: it then fails with ORA-01013 like any other error.
std::atomic<int64_t> Deadline{0};
std::atomic<OCISvcCtx*> Running{nullptr};
OCIError* BreakErr = nullptr;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void Watchdog() {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int64_t d = Deadline.load();
    if (d != 0 && NowMs() > d) {
      Deadline = 0;
      OCIBreak(Running.load(), BreakErr);
    }
  }
}

// In/out buffers of the binds: each placeholder gets a number, a float, text, a date (its seven bytes taken
// from the input, so not always a valid one) or a null, chosen by the input.
struct TBindValue {
  sb4 Int = 0;
  double Flt = 0;
  char Str[64] = {0};
  unsigned char Dat[7] = {0};
  sb2 Ind = 0;
  ub2 Len = 0;
};

void BindAll(const TClient& c, OCIStmt* st, const std::string& sql, std::vector<TBindValue>& values) {
  OCIError* Err = c.Err;
  OraText* names[8];
  ub1 lens[8];
  OraText* ind[8];
  ub1 indl[8], dup[8];
  OCIBind* handles[8];
  sb4 found = 0;
  if (OCIStmtGetBindInfo(st, Err, 8, 1, &found, names, lens, ind, indl, dup, handles) != OCI_SUCCESS) return;
  const size_t count = static_cast<size_t>(found < 0 ? 8 : found);
  values.resize(count);
  for (size_t k = 0; k < count; ++k) {
    TBindValue& v = values[k];
    const unsigned char pick = sql.empty() ? 0 : static_cast<unsigned char>(sql[(k * 7) % sql.size()]);
    for (size_t i = 0; i < sizeof v.Dat; ++i) v.Dat[i] = sql.size() > i ? static_cast<unsigned char>(sql[i]) : 0;
    std::snprintf(v.Str, sizeof v.Str, "%.*s", static_cast<int>(std::min<size_t>(sql.size(), 20)), sql.c_str());
    v.Int = pick * 1000 - 77;
    v.Flt = pick / 7.0;
    v.Ind = pick % 5 == 4 ? -1 : 0;
    OCIBind* b = nullptr;
    void* buf = &v.Int;
    sb4 size = sizeof v.Int;
    ub2 type = SQLT_INT;
    switch (pick % 5) {
      case 1: buf = &v.Flt, size = sizeof v.Flt, type = SQLT_FLT; break;
      case 2: buf = v.Str, size = sizeof v.Str, type = SQLT_STR; break;
      case 3: buf = v.Dat, size = sizeof v.Dat, type = SQLT_DAT; break;
      default: break;
    }
    v.Len = static_cast<ub2>(type == SQLT_STR ? std::strlen(v.Str) + 1 : size);
    OCIBindByName(st, &b, Err, names[k], lens[k], buf, size, type, &v.Ind, &v.Len, nullptr, 0, nullptr, OCI_DEFAULT);
  }
}

// Whole characters of UTF-8, as a client of that set must receive them.
FUZZ_CHECKER bool WholeUtf8(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  while (*u) {
    const int len = *u < 0x80 ? 1 : (*u >> 5) == 6 ? 2 : (*u >> 4) == 14 ? 3 : 0;
    if (len == 0) return false;
    for (int k = 1; k < len; ++k)
      if ((u[k] & 0xC0) != 0x80) return false;
    u += len;
  }
  return true;
}

void Run(const TClient& c, const std::string& sql) {
  OCIEnv* Env = c.Env;
  OCIError* Err = c.Err;
  OCISvcCtx* Svc = c.Svc;
  Running = Svc;
  OCIStmt* st = nullptr;
  OCIHandleAlloc(Env, reinterpret_cast<dvoid**>(&st), OCI_HTYPE_STMT, 0, nullptr);
  OCIStmtPrepare(st, Err, reinterpret_cast<const OraText*>(sql.data()), static_cast<ub4>(sql.size()), OCI_NTV_SYNTAX,
                 OCI_DEFAULT);
  std::vector<TBindValue> values;
  BindAll(c, st, sql, values);
  ub2 type = 0;
  OCIAttrGet(st, OCI_HTYPE_STMT, &type, nullptr, OCI_ATTR_STMT_TYPE, Err);
  Deadline = NowMs() + 2000;
  sword rc = OCIStmtExecute(Svc, st, Err, type == OCI_STMT_SELECT ? 0 : 1, 0, nullptr, nullptr, OCI_DEFAULT);
  if (rc == OCI_SUCCESS && type == OCI_STMT_SELECT) {
    char buf[256];
    OCIDefine* d = nullptr;
    sb2 ind = 0;
    OCIDefineByPos(st, &d, Err, 1, buf, sizeof buf, SQLT_STR, &ind, nullptr, nullptr, OCI_DEFAULT);
    for (int i = 0; i < 20; ++i) {
      sword f = OCIStmtFetch(st, Err, 1, OCI_FETCH_NEXT, OCI_DEFAULT);
      if (f != OCI_SUCCESS && f != OCI_SUCCESS_WITH_INFO) break;
      if (c.Utf8 && ind != -1 && !WholeUtf8(buf)) std::abort();
    }
  }
  Deadline = 0;
  if (rc == OCI_ERROR) {
    char text[1024] = {0};
    sb4 code = 0;
    OCIErrorGet(Err, 1, nullptr, &code, reinterpret_cast<OraText*>(text), sizeof text, OCI_HTYPE_ERROR);
    // Every failure is an Oracle-style error, and no message of the engine's reaches the user untranslated.
    if (std::string(text).rfind("ORA-", 0) != 0 || code == 600) {
      std::fprintf(stderr, "%s\n", text);
      std::abort();
    }
  }
  OCIHandleFree(st, OCI_HTYPE_STMT);
}

// A session of SCOTT on the database whose client speaks the character set NLS_LANG names.
void Logon(TClient& c, const std::string& db, const char* nlsLang) {
  setenv("NLS_LANG", nlsLang, 1);
  c.Utf8 = std::strstr(nlsLang, "UTF8") != nullptr;
  OCIServer* srv = nullptr;
  OCISession* ses = nullptr;
  OCIEnvInit(&c.Env, OCI_DEFAULT, 0, nullptr);
  OCIHandleAlloc(c.Env, reinterpret_cast<dvoid**>(&c.Err), OCI_HTYPE_ERROR, 0, nullptr);
  OCIHandleAlloc(c.Env, reinterpret_cast<dvoid**>(&srv), OCI_HTYPE_SERVER, 0, nullptr);
  OCIHandleAlloc(c.Env, reinterpret_cast<dvoid**>(&c.Svc), OCI_HTYPE_SVCCTX, 0, nullptr);
  OCIHandleAlloc(c.Env, reinterpret_cast<dvoid**>(&ses), OCI_HTYPE_SESSION, 0, nullptr);
  OCIServerAttach(srv, c.Err, reinterpret_cast<const OraText*>(db.data()), static_cast<sb4>(db.size()), 0);
  OCIAttrSet(c.Svc, OCI_HTYPE_SVCCTX, srv, 0, OCI_ATTR_SERVER, c.Err);
  OCIAttrSet(ses, OCI_HTYPE_SESSION, const_cast<char*>("SCOTT"), 5, OCI_ATTR_USERNAME, c.Err);
  OCIAttrSet(ses, OCI_HTYPE_SESSION, const_cast<char*>("TIGER"), 5, OCI_ATTR_PASSWORD, c.Err);
  if (OCISessionBegin(c.Svc, c.Err, ses, OCI_CRED_RDBMS, OCI_DEFAULT) != OCI_SUCCESS) std::abort();
  OCIAttrSet(c.Svc, OCI_HTYPE_SVCCTX, ses, 0, OCI_ATTR_SESSION, c.Err);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/tmp/veltrane-fuzz-liteoci-XXXXXX";
  Root = mkdtemp(tmpl);
  std::string db = Root + "/db", cfg = Root + "/cfg";
  std::filesystem::create_directories(cfg);
  setenv("LITEOCI_CONFIG_DIR", cfg.c_str(), 1);
  setenv("LITEOCI_BUSY_TIMEOUT", "300", 1);
  char errbuf[256];
  if (LiteOciCreateUser(db.c_str(), "SCOTT", "TIGER", errbuf, sizeof errbuf) != 0) std::abort();
  Logon(Win, db, "AMERICAN_AMERICA.WE8MSWIN1252");
  Logon(Utf8, db, "AMERICAN_AMERICA.AL32UTF8");
  OCIHandleAlloc(Win.Env, reinterpret_cast<dvoid**>(&BreakErr), OCI_HTYPE_ERROR, 0, nullptr);
  std::thread(Watchdog).detach();
  Run(Win, "create table T (N number(5), NAME varchar2(10), D date)");
  Run(Win, "insert into T values (1, 'one', sysdate)");
  Run(Win, "insert into T values (2, 'M\xFCller \x80', sysdate)");
  Run(Win, "commit");
  std::atexit([] {
    OCIHandleFree(Utf8.Env, OCI_HTYPE_ENV);
    OCIHandleFree(Win.Env, OCI_HTYPE_ENV);
    std::error_code ec;
    std::filesystem::remove_all(Root, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 512 * 1024) return 0;
  const std::string sql(reinterpret_cast<const char*>(data), size);
  Run(Win, sql);
  Run(Win, "rollback");
  if (std::any_of(sql.begin(), sql.end(), [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; })) {
    Run(Utf8, sql);
    Run(Utf8, "rollback");
  }
  return 0;
}
