#include "platform/FileStore.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

String ErrnoText(const std::string& what, int err) { return what + ": " + std::strerror(err); }

bool MakeDirs(const std::string& dir) {
  if (dir.empty()) return true;
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  auto slash = dir.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeDirs(dir.substr(0, slash))) return false;
  return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// Takes group and other bits off a directory that belongs to the user. A
// directory shared on purpose (sticky, like /tmp) or someone else's is left
// as it is; the files in it are private all the same.
String MakePrivateDir(const std::string& dir) {
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) return ErrnoText(dir, errno);
  if ((st.st_mode & 077) == 0 || (st.st_mode & S_ISVTX) || st.st_uid != geteuid()) return String();
  if (chmod(dir.c_str(), st.st_mode & 07700) != 0) return ErrnoText(dir, errno);
  return String();
}

}  // namespace

TFileStamp GetFileStamp(const std::string& FileName) {
  TFileStamp s;
  struct stat st;
  if (stat(FileName.c_str(), &st) != 0) return s;
  s.Exists = true;
  s.Device = st.st_dev;
  s.Inode = st.st_ino;
  s.Size = static_cast<std::uint64_t>(st.st_size);
  s.MTimeNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return s;
}

bool ReadWholeFile(const std::string& FileName, std::string& Data, bool& Missing, String& Error) {
  Data.clear();
  Missing = false;
  int fd = open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Missing = errno == ENOENT;
    Error = ErrnoText(FileName, errno);
    return false;
  }
  // Room for the whole file at once: growing by doubling would copy it several times over.
  if (struct stat st; fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    Data.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      Error = ErrnoText(FileName, errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    Data.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

String WriteFileAtomically(const std::string& FileName, const std::string& Data, bool CreateDirs,
                           bool Private) {
  auto slash = FileName.find_last_of('/');
  std::string dir = slash == std::string::npos ? std::string() : FileName.substr(0, slash);
  if (CreateDirs && !dir.empty() && !MakeDirs(dir)) return ErrnoText(dir, errno);
  if (Private) {
    if (String error = MakePrivateDir(dir.empty() ? std::string(".") : dir); !error.empty())
      return error;
  }
  // A file marked read-only is kept as the system keeps it, also for a user
  // whom the file system would let replace it.
  if (struct stat old; !Private && stat(FileName.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
                       (old.st_mode & 0222) == 0)
    return ErrnoText(FileName, EACCES);
  std::string tmp = FileName + ".tmp-XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) return ErrnoText(tmp, errno);
  // Keep the permissions of the file being replaced (mkstemp made it 0600).
  struct stat st;
  if (Private) {
    if (fchmod(fd, 0600) != 0) {
      int err = errno;
      close(fd);
      unlink(tmp.c_str());
      return ErrnoText(tmp, err);
    }
  } else if (stat(FileName.c_str(), &st) == 0) {
    fchmod(fd, st.st_mode & 07777);
  }
  const char* p = Data.data();
  size_t left = Data.size();
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      close(fd);
      unlink(tmp.c_str());
      return ErrnoText(FileName, err);
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  int synced = fsync(fd);
  int err = errno;
  if (close(fd) != 0 && synced == 0) {
    synced = -1;
    err = errno;
  }
  if (synced != 0) {
    unlink(tmp.c_str());
    return ErrnoText(FileName, err);
  }
  if (rename(tmp.c_str(), FileName.c_str()) != 0) {
    int err = errno;
    unlink(tmp.c_str());
    return ErrnoText(FileName, err);
  }
  return String();
}

std::string AsideFileName(const std::string& Prefix, std::int64_t When) {
  std::time_t t = std::time_t(When);
  std::tm tm{};
  localtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  const std::string first = Prefix + stamp;
  std::string name = first;
  struct stat st;
  for (int n = 2; lstat(name.c_str(), &st) == 0; ++n) name = first + "-" + std::to_string(n);
  return name;
}
