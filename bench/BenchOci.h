// A session of the bundled client through its own calls, for the benchmarks that time the
// library itself (linked, not loaded by the access layer): log on as scott/tiger to a database
// directory, run statements, read a value or count the rows of a query.
#pragma once

#include "liteoci/liteoci.h"
#include "liteoci/ociapi.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// A scratch database of the library with the user scott/tiger in a new folder below /tmp, named
// by the prefix; its directory (the folder's "db"). The caller removes the folder (Root).
inline std::string MakeScratchDatabase(const char* Prefix, std::string& Root) {
  std::string Template = std::string("/tmp/") + Prefix + "-XXXXXX";
  Root = mkdtemp(Template.data());
  std::string Dir = Root + "/db";
  char Message[256];
  if (LiteOciCreateUser(Dir.c_str(), "SCOTT", "TIGER", Message, sizeof Message) != 0) {
    std::fprintf(stderr, "%s\n", Message);
    std::exit(1);
  }
  return Dir;
}

struct OciSession {
  OCIEnv* Env = nullptr;
  OCIError* Err = nullptr;
  OCISvcCtx* Svc = nullptr;

  explicit OciSession(const std::string& Dir) {
    OCIEnvInit(&Env, OCI_DEFAULT, 0, nullptr);
    OCIHandleAlloc(Env, reinterpret_cast<dvoid**>(&Err), OCI_HTYPE_ERROR, 0, nullptr);
    if (OCILogon(Env, Err, &Svc, reinterpret_cast<const OraText*>("scott"), 5,
                 reinterpret_cast<const OraText*>("tiger"), 5, reinterpret_cast<const OraText*>(Dir.data()),
                 ub4(Dir.size())) != OCI_SUCCESS) {
      std::fprintf(stderr, "cannot log on: %s\n", Error().c_str());
      std::exit(1);
    }
  }
  ~OciSession() {
    OCILogoff(Svc, Err);
    OCIHandleFree(Env, OCI_HTYPE_ENV);
  }
  std::string Error() {
    char Buf[512] = {};
    sb4 Code = 0;
    OCIErrorGet(Err, 1, nullptr, &Code, reinterpret_cast<OraText*>(Buf), sizeof Buf, OCI_HTYPE_ERROR);
    return Buf;
  }
  bool Exec(const std::string& Sql) {
    OCIStmt* St = nullptr;
    OCIHandleAlloc(Env, reinterpret_cast<dvoid**>(&St), OCI_HTYPE_STMT, 0, nullptr);
    OCIStmtPrepare(St, Err, reinterpret_cast<const OraText*>(Sql.data()), ub4(Sql.size()), OCI_NTV_SYNTAX,
                   OCI_DEFAULT);
    bool Ok = OCIStmtExecute(Svc, St, Err, 1, 0, nullptr, nullptr, OCI_DEFAULT) == OCI_SUCCESS;
    OCIHandleFree(St, OCI_HTYPE_STMT);
    return Ok;
  }
  // Fetches every row of the query 100 at a time; the number of rows, or -1 on an error.
  long Rows(const std::string& Sql) {
    OCIStmt* St = nullptr;
    OCIHandleAlloc(Env, reinterpret_cast<dvoid**>(&St), OCI_HTYPE_STMT, 0, nullptr);
    OCIStmtPrepare(St, Err, reinterpret_cast<const OraText*>(Sql.data()), ub4(Sql.size()), OCI_NTV_SYNTAX,
                   OCI_DEFAULT);
    long N = -1;
    if (OCIStmtExecute(Svc, St, Err, 0, 0, nullptr, nullptr, OCI_DEFAULT) == OCI_SUCCESS) {
      static int Values[100];
      OCIDefine* Def = nullptr;
      OCIDefineByPos(St, &Def, Err, 1, Values, sizeof Values[0], SQLT_INT, nullptr, nullptr, nullptr, OCI_DEFAULT);
      N = 0;
      for (;;) {
        sword Rc = OCIStmtFetch(St, Err, 100, OCI_FETCH_NEXT, OCI_DEFAULT);
        ub4 Got = 0;
        OCIAttrGet(St, OCI_HTYPE_STMT, &Got, nullptr, OCI_ATTR_ROWS_FETCHED, Err);
        N += Got;
        if (Rc != OCI_SUCCESS) {
          if (Rc != OCI_NO_DATA) N = -1;
          break;
        }
      }
    }
    if (N < 0) std::fprintf(stderr, "%s\n", Error().c_str());
    OCIHandleFree(St, OCI_HTYPE_STMT);
    return N;
  }
  // The first column of the first row as text, or the error.
  std::string Value(const std::string& Sql) {
    OCIStmt* St = nullptr;
    OCIHandleAlloc(Env, reinterpret_cast<dvoid**>(&St), OCI_HTYPE_STMT, 0, nullptr);
    OCIStmtPrepare(St, Err, reinterpret_cast<const OraText*>(Sql.data()), ub4(Sql.size()), OCI_NTV_SYNTAX,
                   OCI_DEFAULT);
    std::string Out;
    static char Buf[8192];
    sb2 Ind = 0;
    OCIDefine* Def = nullptr;
    if (OCIStmtExecute(Svc, St, Err, 0, 0, nullptr, nullptr, OCI_DEFAULT) != OCI_SUCCESS) {
      Out = Error();
    } else {
      OCIDefineByPos(St, &Def, Err, 1, Buf, sizeof Buf, SQLT_STR, &Ind, nullptr, nullptr, OCI_DEFAULT);
      sword Rc = OCIStmtFetch(St, Err, 1, OCI_FETCH_NEXT, OCI_DEFAULT);
      Out = Rc == OCI_SUCCESS ? (Ind == -1 ? "<null>" : Buf) : Error();
    }
    OCIHandleFree(St, OCI_HTYPE_STMT);
    return Out;
  }
};
