#include "platform/FileStore.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <random>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

// The letters of the names our replacement files take: the file's name, ".tmp-" and six of them.
const char ReplacementLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t ReplacementSuffix = 6;
// A replacement file untouched for this long whose lock nobody holds was left by a writer that died.
constexpr std::int64_t LeftoverAgeSeconds = 60;

bool IsReplacementName(const std::string& Name, const std::string& Base) {
  const std::string Prefix = Base + ".tmp-";
  if (Name.size() != Prefix.size() + ReplacementSuffix || Name.compare(0, Prefix.size(), Prefix) != 0) return false;
  for (size_t I = Prefix.size(); I < Name.size(); ++I)
    if (Name[I] == 0 || !std::strchr(ReplacementLetters, Name[I])) return false;
  return true;
}

// Removes the replacement files of Target left by a program killed while it wrote them: only our own
// names beside it, only plain files of ours, and only when no writer holds them (a live one keeps its
// file locked) and they have not been written to for a while.
void RemoveLeftoverReplacements(const std::string& Target) {
  auto Slash = Target.find_last_of('/');
  const std::string Dir = Slash == std::string::npos ? std::string(".") : Target.substr(0, Slash);
  const std::string Base = Slash == std::string::npos ? Target : Target.substr(Slash + 1);
  DIR* D = opendir(Dir.c_str());
  if (!D) return;
  const std::time_t Now = std::time(nullptr);
  while (dirent* E = readdir(D)) {
    if (!IsReplacementName(E->d_name, Base)) continue;
    const std::string Path = Dir + "/" + E->d_name;
    int Fd = open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (Fd < 0) continue;
    struct stat St;
    if (fstat(Fd, &St) == 0 && S_ISREG(St.st_mode) && St.st_uid == geteuid() &&
        Now - St.st_mtime >= LeftoverAgeSeconds && flock(Fd, LOCK_EX | LOCK_NB) == 0)
      unlink(Path.c_str());
    close(Fd);
  }
  closedir(D);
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

int TFileReplacement::Open(const std::string& FileName, bool Private) {
  Discard();
  FTarget = FileName;
  struct stat st;
  bool exists = lstat(FileName.c_str(), &st) == 0;
  if (exists && S_ISLNK(st.st_mode) && !Private) {
    // The link stays; the file it names is the one replaced.
    if (char* real = realpath(FileName.c_str(), nullptr)) {
      FTarget = real;
      std::free(real);
    }
    exists = stat(FTarget.c_str(), &st) == 0;
  }
  if (exists && S_ISDIR(st.st_mode)) return EISDIR;
  if (exists && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    // Nothing to put in place of a device or a pipe: it is written as it is.
    FHandle = open(FTarget.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (FHandle < 0) return errno;
    FInPlace = true;
    return 0;
  }
  // A file marked read-only is kept as the system keeps it, also for a user
  // whom the file system would let replace it. The system's own refusal says
  // why (a read-only file system is not a permission).
  if (exists && S_ISREG(st.st_mode) && !Private) {
    if (access(FTarget.c_str(), W_OK) != 0) return errno;
    if ((st.st_mode & 0222) == 0) return EACCES;
  }
  RemoveLeftoverReplacements(FTarget);
  // A name of our own beside the file, made with the mode a new file of the
  // process gets (mkstemp would give 0600 to every file).
  static thread_local std::mt19937 pick(std::random_device{}() ^ unsigned(getpid()));
  for (int tries = 0; FHandle < 0; ++tries) {
    std::string name = FTarget + ".tmp-";
    for (size_t i = 0; i < ReplacementSuffix; ++i)
      name += ReplacementLetters[pick() % (sizeof ReplacementLetters - 1)];
    FHandle = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, Private ? 0600 : 0666);
    if (FHandle >= 0) FTemp = name;
    else if (errno != EEXIST || tries == 100) return errno;
  }
  // Held while it lives: a writer that dies lets go of it, and its file is then a leftover.
  flock(FHandle, LOCK_EX | LOCK_NB);
  if (Private || (exists && S_ISREG(st.st_mode))) {
    if (fchmod(FHandle, Private ? 0600 : st.st_mode & 07777) != 0 && Private) {
      int err = errno;
      Discard();
      return err;
    }
  }
  return 0;
}

int TFileReplacement::Write(const void* Data, size_t Count) {
  const char* p = static_cast<const char*>(Data);
  while (Count > 0) {
    ssize_t n = write(FHandle, p, Count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    p += n;
    Count -= static_cast<size_t>(n);
  }
  return 0;
}

int TFileReplacement::Commit() {
  if (FHandle < 0) return EBADF;
  int err = 0;
  if (!FInPlace && fsync(FHandle) != 0) err = errno;
  if (close(FHandle) != 0 && err == 0) err = errno;
  FHandle = -1;
  if (err == 0 && !FInPlace && rename(FTemp.c_str(), FTarget.c_str()) != 0) err = errno;
  if (err != 0 && !FInPlace) unlink(FTemp.c_str());
  FTemp.clear();
  FInPlace = false;
  return err;
}

void TFileReplacement::Discard() {
  if (FHandle >= 0) close(FHandle);
  FHandle = -1;
  if (!FTemp.empty()) unlink(FTemp.c_str());
  FTemp.clear();
  FInPlace = false;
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
  TFileReplacement file;
  int err = file.Open(FileName, Private);
  if (err == 0) err = file.Write(Data.data(), Data.size());
  if (err == 0) err = file.Commit();
  return err == 0 ? String() : ErrnoText(FileName, err);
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
