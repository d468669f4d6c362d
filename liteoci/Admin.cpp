// Databases and their aliases, for the command-line tools and the tests.
#include "liteoci/liteoci.h"

#include "liteoci/Internal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace liteoci;

namespace {

void copyOut(const std::string& s, char* buf, size_t len) {
  if (!buf || !len) return;
  size_t n = std::min(s.size(), len - 1);
  std::memcpy(buf, s.data(), n);
  buf[n] = 0;
}

// 0 when ok, else the error's number with its text in errbuf.
int report(bool ok, const OraError& err, char* errbuf, size_t errlen) {
  if (ok) return 0;
  copyOut(oraFormat(err.code, err.text), errbuf, errlen);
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

int LiteOciAddAlias(const char* alias, const char* dir, char* text, size_t textlen) {
  try {
    std::string name = alias ? alias : "", target = dir ? dir : "";
    if (name.empty() || name.find_first_of("=#\n") != std::string::npos || target.empty() ||
        target.find('\n') != std::string::npos) {
      copyOut("an alias needs a name without \"=\" or \"#\" and a directory", text, textlen);
      return -1;
    }
    std::string existing;
    if (findAlias(name, existing)) {
      copyOut(existing, text, textlen);
      return 1;
    }
    std::string cfg = configDir();
    std::error_code ec;
    if (!std::filesystem::is_directory(cfg, ec)) {
      std::filesystem::create_directories(cfg, ec);
      // it may hold the program's settings, passwords among them
      if (!ec) std::filesystem::permissions(cfg, std::filesystem::perms::owner_all, ec);
      if (ec) {
        copyOut("cannot create " + cfg + ": " + ec.message(), text, textlen);
        return -1;
      }
    }
    std::string file = aliasFile();
    // a last line without its line break must not swallow the new one
    bool needBreak = false;
    {
      std::ifstream in(file, std::ios::binary);
      std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      needBreak = !all.empty() && all.back() != '\n';
    }
    // A file made here is the user's alone, like the settings beside it; one already
    // there keeps the mode it has.
    std::string line = (needBreak ? "\n" : "") + name + " = " + target + "\n";
    int fd = open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    bool ok = fd >= 0 && write(fd, line.data(), line.size()) == ssize_t(line.size());
    if (fd >= 0 && close(fd) != 0) ok = false;
    if (!ok) {
      copyOut("cannot write " + file, text, textlen);
      return -1;
    }
    return 0;
  } catch (...) {
    copyOut("out of memory", text, textlen);
    return -1;
  }
}

size_t LiteOciAliasFile(char* buf, size_t buflen) {
  try {
    std::string f = liteoci::aliasFile();
    copyOut(f, buf, buflen);
    return f.size();
  } catch (...) {
    return 0;
  }
}
