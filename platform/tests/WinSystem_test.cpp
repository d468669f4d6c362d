/*
 * Checks that runtimeDirectory returns a directory owned by the current user with mode 0700,
 * whatever already occupies the expected name. One temporary base folder serves every case, so
 * each starts from what the last one left, and their order matters.
 */
#include "platform/WinPrivate.h"

#include "platform/tests/TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

namespace fs = std::filesystem;

// Qt's runtime folder, where the session names none: the user's own, private.
TEST(RuntimeDirectory, IsTheUsersOwnAndPrivate) {
  TTestDir Base;
  const std::string Ours = Base.File("veltrane-runtime-" + std::to_string(geteuid()));
  // lstat does not follow links, so a link to a private directory does not pass. The mask 07777
  // also covers the setuid, setgid and sticky bits.
  auto Private = [](const std::string& Dir) {
    struct stat St;
    return lstat(Dir.c_str(), &St) == 0 && S_ISDIR(St.st_mode) && (St.st_mode & 07777) == 0700 &&
           St.st_uid == geteuid();
  };
  struct Case {
    const char* What;
    std::function<void()> Before;
    bool SameName;
  } Cases[] = {
      {"made", [] {}, true},
      {"kept", [] {}, true},
      {"opened up", [&] { fs::permissions(Ours, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_exec); },
       true},
      {"a file in its place",
       [&] {
         fs::remove_all(Ours);
         WriteTextFile(Ours, "x");
       },
       false},
      {"a link in its place",
       [&] {
         fs::remove_all(Ours);
         fs::create_directory(Base.File("elsewhere"));
         fs::create_directory_symlink(Base.File("elsewhere"), Ours);
       },
       false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    C.Before();
    const std::string Dir = winpriv::runtimeDirectory(Base.Path().string());
    // When a file or link holds the name, a different directory under the same base must come
    // back.
    EXPECT_EQ(Dir == Ours, C.SameName) << Dir;
    EXPECT_TRUE(Private(Dir)) << Dir;
    EXPECT_EQ(fs::path(Dir).parent_path(), Base.Path());
  }
  // The link from the last case must still stand, neither followed nor replaced.
  EXPECT_TRUE(fs::is_symlink(Ours));
}

}  // namespace
