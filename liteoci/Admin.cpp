// Database creation for the command-line tool and the tests.
#include "liteoci/liteoci.h"

#include "liteoci/Internal.h"

#include <cstring>

using namespace liteoci;

namespace {

// 0 when ok, else the error's number with its text in errbuf.
int report(bool ok, const OraError& err, char* errbuf, size_t errlen) {
  if (ok) return 0;
  if (errbuf && errlen) {
    std::string msg = oraFormat(err.code, err.text);
    size_t n = std::min(msg.size(), errlen - 1);
    std::memcpy(errbuf, msg.data(), n);
    errbuf[n] = 0;
  }
  return err.code;
}

}  // namespace

int LiteOciCreateUser(const char* dir, const char* user, const char* password, char* errbuf, size_t errlen) {
  OraError err;
  bool ok = false;
  try {
    ok = dir && user && password && createUser(dir, user, password, err);
    if (!ok && !err.code) err = ora(1935);
  } catch (...) {
    err = ora(4030);
  }
  return report(ok, err, errbuf, errlen);
}

int LiteOciGracePassword(const char* dir, const char* user, char* errbuf, size_t errlen) {
  OraError err;
  bool ok = false;
  try {
    auto db = dir && user ? openDatabase(dir, err) : nullptr;
    if (db) {
      std::lock_guard<std::mutex> lock(db->mu);
      ok = setPasswordState(db, user, PasswordState::Grace, err);
    }
    if (!ok && !err.code) err = ora(1935);
  } catch (...) {
    err = ora(4030);
  }
  return report(ok, err, errbuf, errlen);
}
