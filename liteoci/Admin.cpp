// Database creation for the command-line tool and the tests.
#include "liteoci/liteoci.h"

#include "liteoci/Internal.h"

#include <cstring>

int LiteOciCreateUser(const char* dir, const char* user, const char* password, char* errbuf, size_t errlen) {
  using namespace liteoci;
  OraError err;
  bool ok = false;
  try {
    ok = dir && user && password && createUser(dir, user, password, err);
    if (!ok && !err.code) err = ora(1935);
  } catch (...) {
    err = ora(4030);
  }
  if (ok) return 0;
  if (errbuf && errlen) {
    std::string msg = oraFormat(err.code, err.text);
    size_t n = std::min(msg.size(), errlen - 1);
    std::memcpy(errbuf, msg.data(), n);
    errbuf[n] = 0;
  }
  return err.code;
}
