// The library as the access layer meets it: loaded with the dynamic loader and driven
// only through resolved entry points.
#include "OciTest.h"

#include <dlfcn.h>

#include <cstring>

namespace {

// Each entry point becomes a member of the same name whose pointer type comes from the header's
// declaration, so calls through it are type-checked like direct ones. The constructor fills the
// pointers and they are usable only while the object lives.
struct Api {
// The operand of decltype is never evaluated, so naming the global function here does not make the
// test link against it.
#define DECLARE_POINTER(name) decltype(&::name) name = nullptr;
  OCIAPI_OCI8_NAMES(DECLARE_POINTER)
  OCIAPI_OCI7_NAMES(DECLARE_POINTER)
  DECLARE_POINTER(olog)
  DECLARE_POINTER(opinit)
  DECLARE_POINTER(OCIDirPathPrepare)
#undef DECLARE_POINTER
  std::vector<std::string> missing;
  void* lib = nullptr;

  explicit Api(const char* path) {
    // RTLD_NOW binds the library's undefined functions at once, so one that can't be bound fails
    // the load instead of a later call. RTLD_LOCAL keeps its symbols out of the global scope.
    lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    // After a failed load "missing" is empty too, so it means something only once lib is known to
    // be non-null; the test checks in that order.
    if (!lib) return;
// Absent names are collected and resolving goes on, leaving their pointers null.
#define RESOLVE(name)                                                   \
  name = reinterpret_cast<decltype(name)>(dlsym(lib, #name));           \
  if (!name) missing.push_back(#name);
    OCIAPI_OCI8_NAMES(RESOLVE)
    OCIAPI_OCI7_NAMES(RESOLVE)
    RESOLVE(olog)
    RESOLVE(opinit)
    RESOLVE(OCIDirPathPrepare)
#undef RESOLVE
  }
  ~Api() {
    if (lib) dlclose(lib);
  }
};

TEST(Loading, ResolvesEveryNameLogsOnAndRoundTripsRowsInFetchBlocks) {
  ocitest::TempDb db;
  Api api(LITEOCI_LIBRARY);
  ASSERT_NE(api.lib, nullptr) << dlerror();
  // The message is evaluated only when the assertion fails, so front() is never called on an empty
  // vector.
  ASSERT_TRUE(api.missing.empty()) << api.missing.front();

  ASSERT_EQ(api.OCIInitialize(OCI_THREADED | OCI_OBJECT, nullptr, nullptr, nullptr, nullptr), OCI_SUCCESS);
  OCIEnv* env = nullptr;
  OCIError* err = nullptr;
  OCIServer* srv = nullptr;
  OCISvcCtx* svc = nullptr;
  OCISession* ses = nullptr;
  ASSERT_EQ(api.OCIEnvInit(&env, OCI_DEFAULT, 0, nullptr), OCI_SUCCESS);
  api.OCIHandleAlloc(env, reinterpret_cast<dvoid**>(&err), OCI_HTYPE_ERROR, 0, nullptr);
  api.OCIHandleAlloc(env, reinterpret_cast<dvoid**>(&srv), OCI_HTYPE_SERVER, 0, nullptr);
  api.OCIHandleAlloc(env, reinterpret_cast<dvoid**>(&svc), OCI_HTYPE_SVCCTX, 0, nullptr);
  api.OCIHandleAlloc(env, reinterpret_cast<dvoid**>(&ses), OCI_HTYPE_SESSION, 0, nullptr);
  // A literal argument makes a temporary string that dies at the end of the full expression, so
  // the pointer is good only during the call it is passed to.
  auto text = [](const std::string& s) { return reinterpret_cast<const OraText*>(s.c_str()); };
  auto lastError = [&] {
    char buf[512] = {0};
    sb4 code = 0;
    api.OCIErrorGet(err, 1, nullptr, &code, reinterpret_cast<OraText*>(buf), sizeof buf, OCI_HTYPE_ERROR);
    return std::string(buf);
  };

  ASSERT_EQ(api.OCIServerAttach(srv, err, text(db.dir), static_cast<sb4>(db.dir.size()), 0), OCI_SUCCESS);
  api.OCIAttrSet(svc, OCI_HTYPE_SVCCTX, srv, 0, OCI_ATTR_SERVER, err);
  api.OCIAttrSet(ses, OCI_HTYPE_SESSION, const_cast<char*>("scott"), 5, OCI_ATTR_USERNAME, err);
  api.OCIAttrSet(ses, OCI_HTYPE_SESSION, const_cast<char*>("tiger"), 5, OCI_ATTR_PASSWORD, err);
  ASSERT_EQ(api.OCISessionBegin(svc, err, ses, OCI_CRED_RDBMS, OCI_DEFAULT), OCI_SUCCESS) << lastError();
  // The service context needs its server before the session begins, and the session itself before
  // statements run through it.
  api.OCIAttrSet(svc, OCI_HTYPE_SVCCTX, ses, 0, OCI_ATTR_SESSION, err);

  char banner[501] = {0};
  ASSERT_EQ(api.OCIServerVersion(srv, err, reinterpret_cast<OraText*>(banner), 501, OCI_HTYPE_SERVER), OCI_SUCCESS);
  std::string up = banner;
  for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_NE(up.find("ORACLE8"), std::string::npos) << banner;
  EXPECT_NE(up.find("LITEOCI"), std::string::npos) << banner;

  // The statement handle is freed on success and failure alike; the error stays in err, a separate
  // handle, so lastError() still works afterwards.
  auto run = [&](const std::string& sql, ub4 iters) {
    OCIStmt* st = nullptr;
    api.OCIHandleAlloc(env, reinterpret_cast<dvoid**>(&st), OCI_HTYPE_STMT, 0, nullptr);
    api.OCIStmtPrepare(st, err, text(sql), static_cast<ub4>(sql.size()), OCI_NTV_SYNTAX, OCI_DEFAULT);
    sword rc = api.OCIStmtExecute(svc, st, err, iters, 0, nullptr, nullptr, OCI_DEFAULT);
    api.OCIHandleFree(st, OCI_HTYPE_STMT);
    return rc;
  };
  ASSERT_EQ(run("create table T (NAME varchar2(30), QTY number(9), PRICE number(10,2), HIRED date)", 1),
            OCI_SUCCESS)
      << lastError();

  // Three rows through bound variables of the four kinds; the last row is all NULL but its name.
  OCIStmt* ins = nullptr;
  api.OCIHandleAlloc(env, reinterpret_cast<dvoid**>(&ins), OCI_HTYPE_STMT, 0, nullptr);
  std::string sql = "insert into T (NAME, QTY, PRICE, HIRED) values (:name, :QTY, :price, :Hired)";
  ASSERT_EQ(api.OCIStmtPrepare(ins, err, text(sql), static_cast<ub4>(sql.size()), OCI_NTV_SYNTAX, OCI_DEFAULT),
            OCI_SUCCESS);
  char name[31];
  int qty = 0;
  double price = 0;
  ub1 hired[7];
  sb2 ind[4];
  OCIBind* b[4] = {};
  // The four binds spell their names unlike the statement: other case, or no colon as in "qty".
  // The length counts the colon when there is one, so ":NAME" is 5 and "qty" is 3.
  api.OCIBindByName(ins, &b[0], err, text(":NAME"), 5, name, sizeof name, SQLT_STR, &ind[0], nullptr, nullptr, 0,
                    nullptr, OCI_DEFAULT);
  api.OCIBindByName(ins, &b[1], err, text("qty"), 3, &qty, sizeof qty, SQLT_INT, &ind[1], nullptr, nullptr, 0,
                    nullptr, OCI_DEFAULT);
  api.OCIBindByName(ins, &b[2], err, text(":price"), 6, &price, sizeof price, SQLT_FLT, &ind[2], nullptr, nullptr,
                    0, nullptr, OCI_DEFAULT);
  ASSERT_EQ(api.OCIBindByName(ins, &b[3], err, text(":HIRED"), 6, hired, 7, SQLT_DAT, &ind[3], nullptr, nullptr, 0,
                              nullptr, OCI_DEFAULT),
            OCI_SUCCESS)
      << lastError();
  // Dates are in Oracle's seven bytes: century and year plus 100, month, day, then hour, minute
  // and second plus 1. So 120, 124, 3, 5, 11, 21, 31 is 2024-03-05 10:20:30.
  struct In {
    const char* name;
    int qty;
    double price;
    ub1 date[7];
    bool nulls;
  } rows[3] = {{"Alpha", 10, 1.25, {120, 124, 3, 5, 11, 21, 31}, false},
               {"Beta", -7, 1234567.5, {119, 199, 12, 31, 24, 60, 60}, false},
               {"Gamma", 0, 0, {}, true}};
  // The binds hold the addresses of these variables, so each row only overwrites their contents
  // and executes again, without binding anew.
  for (const In& r : rows) {
    std::strcpy(name, r.name);
    qty = r.qty;
    price = r.price;
    std::memcpy(hired, r.date, 7);
    ind[0] = 0;
    // An indicator of -1 sends NULL whatever the variable holds, so Gamma's zeros are not stored.
    ind[1] = ind[2] = ind[3] = r.nulls ? -1 : 0;
    ASSERT_EQ(api.OCIStmtExecute(svc, ins, err, 1, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS) << lastError();
  }
  ub2 fn = 0;
  api.OCIAttrGet(ins, OCI_HTYPE_STMT, &fn, nullptr, OCI_ATTR_SQLFNCODE, err);
  EXPECT_EQ(fn, 3);
  api.OCIHandleFree(ins, OCI_HTYPE_STMT);
  ASSERT_EQ(api.OCITransCommit(svc, err, 0), OCI_SUCCESS);

  // Back through defines, two rows per fetch.
  OCIStmt* sel = nullptr;
  api.OCIHandleAlloc(env, reinterpret_cast<dvoid**>(&sel), OCI_HTYPE_STMT, 0, nullptr);
  sql = "select NAME, QTY, PRICE, HIRED from T order by NAME";
  api.OCIStmtPrepare(sel, err, text(sql), static_cast<ub4>(sql.size()), OCI_NTV_SYNTAX, OCI_DEFAULT);
  ub2 stype = 0;
  api.OCIAttrGet(sel, OCI_HTYPE_STMT, &stype, nullptr, OCI_ATTR_STMT_TYPE, err);
  EXPECT_EQ(stype, OCI_STMT_SELECT);
  // Zero iterations execute the query without fetching, which lets the defines be set afterwards.
  ASSERT_EQ(api.OCIStmtExecute(svc, sel, err, 0, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS) << lastError();
  char names[2][31];
  int qtys[2];
  double prices[2];
  ub1 dates[2][7];
  sb2 inds[4][2];
  ub2 lens[2];
  OCIDefine* d[4] = {};
  // The size given is that of one element, and it is also the step between rows: the second name
  // lands 31 bytes on, in names[1].
  api.OCIDefineByPos(sel, &d[0], err, 1, names, 31, SQLT_STR, inds[0], lens, nullptr, OCI_DEFAULT);
  api.OCIDefineByPos(sel, &d[1], err, 2, qtys, 4, SQLT_INT, inds[1], nullptr, nullptr, OCI_DEFAULT);
  api.OCIDefineByPos(sel, &d[2], err, 3, prices, 8, SQLT_FLT, inds[2], nullptr, nullptr, OCI_DEFAULT);
  api.OCIDefineByPos(sel, &d[3], err, 4, dates, 7, SQLT_DAT, inds[3], nullptr, nullptr, OCI_DEFAULT);

  ASSERT_EQ(api.OCIStmtFetch(sel, err, 2, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_SUCCESS) << lastError();
  EXPECT_STREQ(names[0], "Alpha");
  EXPECT_EQ(lens[0], 5);
  EXPECT_EQ(qtys[0], 10);
  EXPECT_DOUBLE_EQ(prices[0], 1.25);
  EXPECT_EQ(0, std::memcmp(dates[0], rows[0].date, 7));
  EXPECT_STREQ(names[1], "Beta");
  EXPECT_EQ(qtys[1], -7);
  EXPECT_DOUBLE_EQ(prices[1], 1234567.5);
  EXPECT_EQ(0, std::memcmp(dates[1], rows[1].date, 7));
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(inds[c][0], 0);
    EXPECT_EQ(inds[c][1], 0);
  }
  ub4 count = 0;
  api.OCIAttrGet(sel, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_ROW_COUNT, err);
  EXPECT_EQ(count, 2u);

  // Only one of the two rows asked for is left. The fetch reports the end of data yet still
  // delivers Gamma in slot 0, so a caller must not drop the rows that come with OCI_NO_DATA.
  ASSERT_EQ(api.OCIStmtFetch(sel, err, 2, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_NO_DATA);
  sb4 code = 0;
  api.OCIErrorGet(err, 1, nullptr, &code, nullptr, 0, OCI_HTYPE_ERROR);
  EXPECT_EQ(code, 1403);
  EXPECT_STREQ(names[0], "Gamma");
  EXPECT_EQ(inds[0][0], 0);
  EXPECT_EQ(inds[1][0], -1);
  EXPECT_EQ(inds[2][0], -1);
  EXPECT_EQ(inds[3][0], -1);
  // The row count adds up over fetches, 2 + 1 = 3, while the rows fetched cover the last call
  // alone, 1.
  api.OCIAttrGet(sel, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_ROW_COUNT, err);
  EXPECT_EQ(count, 3u);
  api.OCIAttrGet(sel, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_ROWS_FETCHED, err);
  EXPECT_EQ(count, 1u);
  // Fetching again past the end gives the same answer.
  EXPECT_EQ(api.OCIStmtFetch(sel, err, 2, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_NO_DATA);
  api.OCIHandleFree(sel, OCI_HTYPE_STMT);

  // The older call set resolves; its message lookup answers.
  char msg[200];
  api.oerhms(nullptr, 942, reinterpret_cast<OraText*>(msg), sizeof msg);
  EXPECT_STREQ(msg, "ORA-00942: table or view does not exist");
  EXPECT_EQ(api.opinit(0), 0);

  // Teardown reverses the logon: session, then server, then environment. The environment goes last
  // because err is still in use until then, and freeing it releases the handles allocated from it.
  EXPECT_EQ(api.OCISessionEnd(svc, err, ses, 0), OCI_SUCCESS);
  EXPECT_EQ(api.OCIServerDetach(srv, err, 0), OCI_SUCCESS);
  EXPECT_EQ(api.OCIHandleFree(env, OCI_HTYPE_ENV), OCI_SUCCESS);
}

}  // namespace
