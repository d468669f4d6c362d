// Test helpers: a temporary database directory and a session driven through the call interface.
#pragma once

#include "liteoci/liteoci.h"
#include "liteoci/ociapi.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace ocitest {

// A shell command's exit status and its output (standard error included).
struct Result {
  int status;
  std::string out;
};

inline Result run(const std::string& cmd) {
  Result r{0, {}};
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// A database directory with users SCOTT/TIGER and HR/HR, and a private configuration
// directory, both removed afterwards.
class TempDb {
public:
  TempDb() {
    char tmpl[] = "/tmp/liteoci-test-XXXXXX";
    root = mkdtemp(tmpl);
    dir = root + "/db";
    cfg = root + "/cfg";
    std::filesystem::create_directories(cfg);
    setenv("LITEOCI_CONFIG_DIR", cfg.c_str(), 1);
    setenv("LITEOCI_BUSY_TIMEOUT", "300", 1);
    addUser("SCOTT", "TIGER");
    addUser("HR", "HR");
  }
  ~TempDb() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  void addUser(const char* user, const char* pw) {
    char err[256];
    ASSERT_EQ(LiteOciCreateUser(dir.c_str(), user, pw, err, sizeof err), 0) << err;
  }
  std::string root, dir, cfg;
};

// NLS_LANG set for the life of the object, as it was afterwards.
class NlsLang {
public:
  explicit NlsLang(const char* value) {
    if (const char* old = std::getenv("NLS_LANG")) saved_ = old, had_ = true;
    if (value) setenv("NLS_LANG", value, 1);
    else unsetenv("NLS_LANG");
  }
  ~NlsLang() {
    if (had_) setenv("NLS_LANG", saved_.c_str(), 1);
    else unsetenv("NLS_LANG");
  }
  NlsLang(const NlsLang&) = delete;
  NlsLang& operator=(const NlsLang&) = delete;

private:
  std::string saved_;
  bool had_ = false;
};

// One session: environment, error, server, service context and user session handles. The
// environment takes its character set from NLS_LANG (when given, else the process's).
class Session {
public:
  OCIEnv* env = nullptr;
  OCIError* err = nullptr;
  OCIServer* srv = nullptr;
  OCISvcCtx* svc = nullptr;
  OCISession* ses = nullptr;

  explicit Session(const char* nlsLang = nullptr) {
    if (nlsLang) {
      NlsLang lang(nlsLang);
      OCIEnvInit(&env, OCI_DEFAULT, 0, nullptr);
    } else {
      OCIEnvInit(&env, OCI_DEFAULT, 0, nullptr);
    }
    OCIHandleAlloc(env, reinterpret_cast<dvoid**>(&err), OCI_HTYPE_ERROR, 0, nullptr);
    OCIHandleAlloc(env, reinterpret_cast<dvoid**>(&srv), OCI_HTYPE_SERVER, 0, nullptr);
    OCIHandleAlloc(env, reinterpret_cast<dvoid**>(&svc), OCI_HTYPE_SVCCTX, 0, nullptr);
    OCIHandleAlloc(env, reinterpret_cast<dvoid**>(&ses), OCI_HTYPE_SESSION, 0, nullptr);
  }
  ~Session() {
    if (connected) OCISessionEnd(svc, err, ses, 0);
    OCIServerDetach(srv, err, 0);
    OCIHandleFree(env, OCI_HTYPE_ENV);
  }
  sword logon(const std::string& user, const std::string& pw, const std::string& db) {
    sword rc = OCIServerAttach(srv, err, reinterpret_cast<const OraText*>(db.data()), static_cast<sb4>(db.size()), 0);
    if (rc != OCI_SUCCESS) return rc;
    OCIAttrSet(svc, OCI_HTYPE_SVCCTX, srv, 0, OCI_ATTR_SERVER, err);
    OCIAttrSet(ses, OCI_HTYPE_SESSION, const_cast<char*>(user.data()), static_cast<ub4>(user.size()),
               OCI_ATTR_USERNAME, err);
    OCIAttrSet(ses, OCI_HTYPE_SESSION, const_cast<char*>(pw.data()), static_cast<ub4>(pw.size()),
               OCI_ATTR_PASSWORD, err);
    rc = OCISessionBegin(svc, err, ses, OCI_CRED_RDBMS, OCI_DEFAULT);
    if (rc == OCI_SUCCESS || rc == OCI_SUCCESS_WITH_INFO) {
      OCIAttrSet(svc, OCI_HTYPE_SVCCTX, ses, 0, OCI_ATTR_SESSION, err);
      connected = true;
    }
    return rc;
  }
  // "ORA-nnnnn: text" of the last error, and its code.
  std::string error(int* code = nullptr) {
    char buf[2048] = {0};
    sb4 c = 0;
    OCIErrorGet(err, 1, nullptr, &c, reinterpret_cast<OraText*>(buf), sizeof buf, OCI_HTYPE_ERROR);
    if (code) *code = c;
    return buf;
  }
  int code() {
    int c = 0;
    error(&c);
    return c;
  }
  OCIStmt* prepare(const std::string& sql) {
    OCIStmt* st = nullptr;
    OCIHandleAlloc(env, reinterpret_cast<dvoid**>(&st), OCI_HTYPE_STMT, 0, nullptr);
    OCIStmtPrepare(st, err, reinterpret_cast<const OraText*>(sql.data()), static_cast<ub4>(sql.size()),
                   OCI_NTV_SYNTAX, OCI_DEFAULT);
    return st;
  }
  // Runs a statement without binds; returns the execute result.
  sword exec(const std::string& sql) {
    OCIStmt* st = prepare(sql);
    ub2 type = 0;
    OCIAttrGet(st, OCI_HTYPE_STMT, &type, nullptr, OCI_ATTR_STMT_TYPE, err);
    sword rc = OCIStmtExecute(svc, st, err, type == OCI_STMT_SELECT ? 0 : 1, 0, nullptr, nullptr, OCI_DEFAULT);
    OCIHandleFree(st, OCI_HTYPE_STMT);
    return rc;
  }
  // Every row as text; NULL reads "<null>". A failure gives one row holding the error text.
  std::vector<std::vector<std::string>> query(const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    OCIStmt* st = prepare(sql);
    if (OCIStmtExecute(svc, st, err, 0, 0, nullptr, nullptr, OCI_DEFAULT) != OCI_SUCCESS) {
      rows.push_back({error()});
      OCIHandleFree(st, OCI_HTYPE_STMT);
      return rows;
    }
    ub4 n = 0;
    OCIAttrGet(st, OCI_HTYPE_STMT, &n, nullptr, OCI_ATTR_PARAM_COUNT, err);
    std::vector<std::vector<char>> bufs(n, std::vector<char>(4001));
    std::vector<sb2> inds(n);
    for (ub4 i = 0; i < n; ++i) {
      OCIDefine* d = nullptr;
      OCIDefineByPos(st, &d, err, i + 1, bufs[i].data(), 4001, SQLT_STR, &inds[i], nullptr, nullptr, OCI_DEFAULT);
    }
    for (;;) {
      sword rc = OCIStmtFetch(st, err, 1, OCI_FETCH_NEXT, OCI_DEFAULT);
      if (rc == OCI_NO_DATA) break;
      if (rc != OCI_SUCCESS) {
        rows.push_back({error()});
        break;
      }
      std::vector<std::string> row;
      for (ub4 i = 0; i < n; ++i) row.push_back(inds[i] == -1 ? std::string("<null>") : bufs[i].data());
      rows.push_back(row);
    }
    OCIHandleFree(st, OCI_HTYPE_STMT);
    return rows;
  }
  // The single value of a one-row, one-column query.
  std::string value(const std::string& sql) {
    auto rows = query(sql);
    return rows.size() == 1 && !rows[0].empty() ? rows[0][0] : "<" + std::to_string(rows.size()) + " rows>";
  }
  bool connected = false;
};

}  // namespace ocitest
