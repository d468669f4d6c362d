// Temporary directories, whole-file reads and writes, and what tests measure of the work on them.
#pragma once

#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

// A fresh directory below the system's temporary one, removed with its
// contents at the end.
class TTestDir {
public:
  TTestDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "veltrane-test-XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("cannot make a temporary directory");
    FPath = templ;
  }
  ~TTestDir() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  TTestDir(const TTestDir&) = delete;
  TTestDir& operator=(const TTestDir&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  std::string File(const std::string& name) const { return (FPath / name).string(); }

private:
  std::filesystem::path FPath;
};

inline std::string ReadTextFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteTextFile(const std::filesystem::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// Processor time of the calling thread: unlike the wall clock, other programs on a loaded machine and
// waits for the disk do not stretch it, so a test may compare two sizes of one piece of work by it.
inline std::chrono::nanoseconds ThreadCpuTime() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// Counts, from its making on, how often a file is written whole: replaced by a rename onto its name (as
// files are saved safely) or written and closed in place.
class TFileWriteCounter {
public:
  explicit TFileWriteCounter(const std::filesystem::path& file) : FName(file.filename().string()) {
    FFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (FFd < 0 || inotify_add_watch(FFd, file.parent_path().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0)
      throw std::runtime_error("cannot watch " + file.parent_path().string());
  }
  ~TFileWriteCounter() { close(FFd); }
  TFileWriteCounter(const TFileWriteCounter&) = delete;
  TFileWriteCounter& operator=(const TFileWriteCounter&) = delete;

  int Count() {
    alignas(inotify_event) char buffer[16384];
    for (ssize_t n; (n = read(FFd, buffer, sizeof buffer)) > 0;)
      for (ssize_t at = 0; at < n;) {
        inotify_event event;
        std::memcpy(&event, buffer + at, sizeof event);
        if (event.len > 0 && FName == buffer + at + sizeof event) ++FCount;
        at += static_cast<ssize_t>(sizeof event + event.len);
      }
    return FCount;
  }

private:
  std::string FName;
  int FFd = -1;
  int FCount = 0;
};

// A full disk while it lives: a write that takes any file of the process past Limit bytes fails (the
// process's file-size limit, with its signal ignored, makes such a write answer EFBIG), as the writes
// of a disk that fills up do, whichever layer makes them.
class TFullDisk {
public:
  explicit TFullDisk(rlim_t Limit) {
    if (getrlimit(RLIMIT_FSIZE, &FOld) != 0) throw std::runtime_error("cannot read the file-size limit");
    FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{Limit, FOld.rlim_max};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("cannot limit file sizes");
  }
  ~TFullDisk() {
    setrlimit(RLIMIT_FSIZE, &FOld);
    std::signal(SIGXFSZ, FOldHandler);
  }
  TFullDisk(const TFullDisk&) = delete;
  TFullDisk& operator=(const TFullDisk&) = delete;

private:
  rlimit FOld{};
  void (*FOldHandler)(int) = SIG_DFL;
};

// The names in a directory that a safe save left behind: its temporary files.
inline std::vector<std::string> LeftTemporaryFiles(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().filename().string().find(".tmp-") != std::string::npos) names.push_back(entry.path().string());
  return names;
}
