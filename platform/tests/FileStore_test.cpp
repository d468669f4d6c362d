/*
 * Tests how files are saved so that a failure leaves the old contents whole, and how a free name
 * is chosen for a file put aside. TSafeFileStream and SaveFileSafely write to a temporary beside
 * the target, and the commit puts it in place; most tests look at the folder before, during and
 * after that step. Failures are brought about with TFullDisk, file modes, small mounted file
 * systems and a killed child process. Message turns a thrown Exception into text, so that outcomes
 * can be compared as strings.
 */
#include "platform/FileStore.h"

#include "platform/Classes.h"
#include "platform/Graphics.h"
#include "platform/IniFiles.h"
#include "platform/Streaming.h"
#include "platform/tests/TestFiles.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include <ctime>
#include <functional>

namespace {

// The local clock of a fixed zone while a test runs.
class TZoneGuard {
public:
  // The old value is copied into a string because setenv may invalidate the pointer getenv
  // returned. The zone belongs to the whole process, and tzset makes the C library take up the
  // change.
  explicit TZoneGuard(const char* Zone) {
    if (const char* Old = std::getenv("TZ")) FOld = Old, FHad = true;
    setenv("TZ", Zone, 1);
    tzset();
  }
  // Guards must end in the reverse order of their making, as scopes do, for the first value of TZ
  // to come back.
  ~TZoneGuard() {
    if (FHad) setenv("TZ", FOld.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

private:
  std::string FOld;
  // Tells a TZ that was unset from one that was set but empty; the first has to be unset again.
  bool FHad = false;
};

// 2026-12-14 02:46:22 UTC.
constexpr std::int64_t When = 1797216382;

TEST(FileStore, AnAsideNameTellsTheLocalTimeAndReplacesNothingKept) {
  TTestDir Dir;
  const std::string Prefix = Dir.File("user.reg.corrupt-");
  {
    TZoneGuard Zone("UTC0");
    EXPECT_EQ(AsideFileName(Prefix, When), Prefix + "20261214-024622");
  }
  // In TZ strings the sign is reversed: CET-1 is one hour ahead of UTC, so 02:46:22 becomes
  // 03:46:22.
  TZoneGuard Zone("CET-1");
  const std::string First = Prefix + "20261214-034622";
  // Taken names, a folder or a dangling link among them, are passed by.
  std::vector<std::string> Expected{First, First + "-2", First + "-3", First + "-4"};
  // Each turn asks for a name and then occupies it, so the next turn must move on: plain, -2, -3,
  // -4. The dangling link is the telling case, since a check that follows links would find nothing
  // there and offer -3 again.
  for (size_t I = 0; I < Expected.size(); ++I) {
    const std::string Name = AsideFileName(Prefix, When);
    ASSERT_EQ(Name, Expected[I]);
    if (I == 1) std::filesystem::create_directory(Name);
    else if (I == 2) std::filesystem::create_symlink(Dir.File("nowhere"), Name);
    else WriteTextFile(Name, "kept " + std::to_string(I));
  }
  EXPECT_EQ(ReadTextFile(First), "kept 0");
}

// Gives the permission bits without the file type, or 0 when the path cannot be examined. Links
// are followed.
unsigned ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

// The mask can only be read by setting another, so it is put back at once. With a mask of 022 the
// result is 0644.
unsigned NewFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666u & ~unsigned(mask);
}

// Only the library's Exception is caught; an exception of another type goes on to the test
// framework.
std::string Message(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "no error";
}

TEST(SafeFileStream, ACommitPutsTheWholeFileInPlaceWithTheOldOnesPermissions) {
  TTestDir Dir;
  const std::string Old = Dir.File("old.txt"), New = Dir.File("new.txt");
  WriteTextFile(Old, "old bytes");
  chmod(Old.c_str(), 0640);
  {
    TSafeFileStream S(Old);
    S.WriteString("new");
    S.WriteString(" bytes");
    // Until the commit the old file is what a reader finds.
    EXPECT_EQ(ReadTextFile(Old), "old bytes");
    EXPECT_EQ(LeftTemporaryFiles(Dir.Path()).size(), 1u);
    // The stream can be read back before the commit. The commit then happens at position 3, and
    // the check below shows that the bytes after it are kept.
    S.SetPosition(0);
    EXPECT_EQ(S.ReadString(3), "new");
    S.Commit();
    EXPECT_TRUE(S.Committed());
  }
  EXPECT_EQ(ReadTextFile(Old), "new bytes");
  EXPECT_EQ(ModeOf(Old), 0640u);
  // With no old file to take permissions from, the new one gets what the umask allows.
  SaveFileSafely(New, [](TStream* S) { S->WriteString("made"); });
  EXPECT_EQ(ReadTextFile(New), "made");
  EXPECT_EQ(ModeOf(New), NewFileMode());
  EXPECT_TRUE(LeftTemporaryFiles(Dir.Path()).empty());
}

TEST(SafeFileStream, AFailureOrNoCommitLeavesTheOldFileAsItWas) {
  TTestDir Dir;
  const std::string Path = Dir.File("kept.txt");
  const std::string Big(100000, 'x');
  struct Case {
    const char* Name;
    std::function<void()> Write;
    std::string Error;  // empty: no error
  } Cases[] = {
      {"freed without a commit", [&] { TSafeFileStream(Path).WriteString(Big); }, ""},
      {"an error while writing", [&] { SaveFileSafely(Path, [](TStream*) { throw EWriteError("broken"); }); },
       "broken"},
      {"a disk that fills up",
       [&] {
         // The 100000 bytes of Big go far past the 4096 allowed. The limit ends with this lambda,
         // before the file is checked.
         TFullDisk Full(4096);
         SaveFileSafely(Path, [&](TStream* S) { S->WriteString(Big); });
       },
       "Cannot write file \"" + Path + "\". File too large"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    WriteTextFile(Path, "kept");
    EXPECT_EQ(Message(C.Write), C.Error.empty() ? "no error" : C.Error);
    EXPECT_EQ(ReadTextFile(Path), "kept");
    EXPECT_TRUE(LeftTemporaryFiles(Dir.Path()).empty());
  }
}

TEST(SafeFileStream, WhatCannotBeReplacedIsRefusedBeforeAByteIsWritten) {
  TTestDir Dir;
  const std::string ReadOnly = Dir.File("read-only.txt"), Folder = Dir.File("folder");
  WriteTextFile(ReadOnly, "kept");
  chmod(ReadOnly.c_str(), 0444);
  std::filesystem::create_directory(Folder);
  for (const std::string& Path : {ReadOnly, Folder, Dir.File("missing/file.txt")}) {
    SCOPED_TRACE(Path);
    // The braces matter: with parentheses this statement would declare a variable named Path.
    EXPECT_THROW(TSafeFileStream{Path}, EFCreateError);
  }
  EXPECT_EQ(Message([&] { TSafeFileStream S(Folder); }),
            "Cannot create file \"" + Folder + "\". " + std::strerror(EISDIR));
  EXPECT_EQ(ReadTextFile(ReadOnly), "kept");
  EXPECT_TRUE(std::filesystem::is_directory(Folder));
  EXPECT_TRUE(LeftTemporaryFiles(Dir.Path()).empty());
}

// The reason a file cannot be written is the system's own: a read-only file system, a full one, and a
// file marked read-only, which is refused also where the system would let it be replaced (root).
// File systems of their own are mounted in a child with a mount namespace of its own; without the
// right to make one, only the file marked read-only is tried.
TEST(SafeFileStream, TheReasonAFileCannotBeWrittenIsTheSystems) {
  TTestDir Dir;
  const std::string ReadOnlyFs = Dir.File("read-only-fs"), SmallFs = Dir.File("small-fs");
  std::filesystem::create_directory(ReadOnlyFs);
  std::filesystem::create_directory(SmallFs);
  const std::string Marked = Dir.File("marked.txt");
  WriteTextFile(Marked, "kept");
  chmod(Marked.c_str(), 0444);
  // OwnFileSystem marks the cases that run in the child, after the mounts; the other one runs in
  // this process.
  struct Case {
    const char* Name;
    std::string Path;
    bool OwnFileSystem;
    std::string Error;
  } Cases[] = {
      {"a file marked read-only", Marked, false, "Cannot create file \"" + Marked + "\". Permission denied"},
      {"a file on a read-only file system", ReadOnlyFs + "/old.txt", true,
       "Cannot create file \"" + ReadOnlyFs + "/old.txt\". Read-only file system"},
      {"a new file on a read-only file system", ReadOnlyFs + "/new.txt", true,
       "Cannot create file \"" + ReadOnlyFs + "/new.txt\". Read-only file system"},
      {"a file system that fills up", SmallFs + "/big.txt", true,
       "Cannot write file \"" + SmallFs + "/big.txt\". No space left on device"},
  };
  auto Write = [](const std::string& Path) {
    return Message([&] { SaveFileSafely(Path, [](TStream* S) { S->WriteString(std::string(64 * 1024, 'x')); }); });
  };
  EXPECT_EQ(Write(Marked), Cases[0].Error);
  EXPECT_EQ(ReadTextFile(Marked), "kept");
  int Pipe[2];
  ASSERT_EQ(pipe(Pipe), 0);
  // The child cannot report a failed check to the parent's test run, so it sends its error
  // messages through the pipe and the parent compares them.
  const pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    close(Pipe[0]);
    std::string Out;
    // Making the mounts private keeps those that follow from spreading to the rest of the system.
    // The 16k file system is too small for the 64 KiB that Write saves.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", ReadOnlyFs.c_str(), "tmpfs", 0, "size=64k") != 0 ||
        mount("tmpfs", SmallFs.c_str(), "tmpfs", 0, "size=16k") != 0) {
      Out = "cannot mount";
    } else {
      // The old file has to be made before the remount, after which nothing can be created there.
      std::FILE* F = std::fopen((ReadOnlyFs + "/old.txt").c_str(), "w");
      std::fputs("kept", F);
      std::fclose(F);
      mount(nullptr, ReadOnlyFs.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr);
      for (const Case& C : Cases)
        if (C.OwnFileSystem) Out += Write(C.Path) + "\n";
    }
    if (write(Pipe[1], Out.data(), Out.size()) < 0) _exit(2);
    // _exit ends the child here, without running the rest of the test or flushing output buffers
    // copied from the parent.
    _exit(0);
  }
  // The parent must close its own writing end, or the read loop below would never see the end of
  // the data.
  close(Pipe[1]);
  std::string Got;
  char Buf[512];
  for (ssize_t N; (N = read(Pipe[0], Buf, sizeof Buf)) > 0;) Got.append(Buf, size_t(N));
  close(Pipe[0]);
  int Status = 0;
  waitpid(Child, &Status, 0);
  if (Got == "cannot mount") GTEST_SKIP() << "no file systems of our own here";
  std::string Expected;
  for (const Case& C : Cases)
    if (C.OwnFileSystem) Expected += C.Error + "\n";
  EXPECT_EQ(Got, Expected);
}

TEST(SafeFileStream, ALinkStaysAndADeviceIsWrittenInPlace) {
  TTestDir Dir;
  std::filesystem::create_directory(Dir.File("real"));
  const std::string Target = Dir.File("real/report.frf"), Link = Dir.File("report.frf");
  WriteTextFile(Target, "old");
  std::filesystem::create_symlink(Target, Link);
  // Saving through the link must replace the file it points to. Renaming over the link itself
  // would leave the target old and the link gone.
  SaveFileSafely(Link, [](TStream* S) { S->WriteString("new"); });
  EXPECT_TRUE(std::filesystem::is_symlink(Link));
  EXPECT_EQ(ReadTextFile(Target), "new");
  SaveFileSafely("/dev/null", [](TStream* S) { S->WriteString("gone"); });
  // Writes to /dev/full fail with ENOSPC, so an error on a device written in place has to be
  // reported as well.
  if (std::filesystem::exists("/dev/full")) {
    EXPECT_EQ(Message([] { SaveFileSafely("/dev/full", [](TStream* S) { S->WriteString("x"); }); }),
              std::string("Cannot write file \"/dev/full\". ") + std::strerror(ENOSPC));
  }
}

// A program killed while it saved leaves its new file's temporary beside the file; the next save of the
// file removes it, and nothing else: not another file's, not a name of another making, not a folder or a
// link, not one a live writer holds, nor one written to a moment ago.
TEST(SafeFileStream, TheNextSaveRemovesWhatAKilledSaveLeftAndNothingElse) {
  TTestDir Dir;
  const std::string Path = Dir.File("SALES20.frf");
  WriteTextFile(Path, "kept");
  // Sets the times back by the given seconds. AT_SYMLINK_NOFOLLOW makes it change a link itself
  // and not the file it points to.
  auto Age = [](const std::string& Name, std::time_t Seconds) {
    timespec Times[2] = {{std::time(nullptr) - Seconds, 0}, {std::time(nullptr) - Seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Name.c_str(), Times, AT_SYMLINK_NOFOLLOW), 0) << Name;
  };
  // A writer killed halfway.
  pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    TSafeFileStream S(Path);
    S.WriteString("half of the new");
    // SIGKILL leaves no chance for a destructor to run, so the temporary stays behind.
    kill(getpid(), SIGKILL);
  }
  int Status = 0;
  ASSERT_EQ(waitpid(Child, &Status, 0), Child);
  ASSERT_TRUE(WIFSIGNALED(Status));
  std::vector<std::string> Killed = LeftTemporaryFiles(Dir.Path());
  ASSERT_EQ(Killed.size(), 1u);
  Age(Killed[0], 3600);
  const std::string Made = Path + ".tmp-kc2KUC";
  WriteTextFile(Made, "left by an earlier run");
  Age(Made, 3600);
  // Names and things that are not such leftovers.
  std::vector<std::string> Others;
  // A leftover has the file's name, .tmp- and six letters or digits. These have five, seven, an
  // underscore, another file's name or a longer one. Fresh1 has the right form and is spared only
  // for its age, so it is not aged below.
  for (const char* Name : {"SALES20.frf.tmp-kc2KU", "SALES20.frf.tmp-kc2KUC7", "SALES20.frf.tmp-kc2KU_",
                           "OTHER.frf.tmp-kc2KUC", "xSALES20.frf.tmp-kc2KUC", "SALES20.frf.tmp-Fresh1"}) {
    Others.push_back(Dir.File(Name));
    WriteTextFile(Others.back(), "not ours to remove");
    if (Others.back().find("Fresh") == std::string::npos) Age(Others.back(), 3600);
  }
  Others.push_back(Dir.File("SALES20.frf.tmp-Folder"));
  std::filesystem::create_directory(Others.back());
  Age(Others.back(), 3600);
  // The link points to Made, which the save removes, so the link dangles afterwards.
  Others.push_back(Dir.File("SALES20.frf.tmp-LinkTo"));
  std::filesystem::create_symlink(Made, Others.back());
  Age(Others.back(), 3600);
  std::filesystem::create_directory(Dir.File("sub"));
  Others.push_back(Dir.File("sub/SALES20.frf.tmp-kc2KUC"));
  WriteTextFile(Others.back(), "another folder's");
  Age(Others.back(), 3600);
  SaveFileSafely(Path, [](TStream* S) { S->WriteString("saved"); });
  EXPECT_EQ(ReadTextFile(Path), "saved");
  EXPECT_FALSE(std::filesystem::exists(Killed[0]));
  EXPECT_FALSE(std::filesystem::exists(Made));
  // symlink_status looks at the link itself; plain exists would follow it and call the dangling
  // one gone.
  for (const std::string& Name : Others)
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(Name))) << Name;
  // A writer still at work, whose file has not changed for a while, keeps it.
  auto Live = std::make_unique<TSafeFileStream>(Path);
  Live->WriteString("still writing");
  std::vector<std::string> Mine = LeftTemporaryFiles(Dir.Path());
  // Some entries in Others look like temporaries and are listed too. Without them, just the live
  // writer's file remains.
  std::erase_if(Mine, [&](const std::string& N) { return std::find(Others.begin(), Others.end(), N) != Others.end(); });
  ASSERT_EQ(Mine.size(), 1u);
  // With its age set back an hour, the file can be spared only because its writer still holds it.
  Age(Mine[0], 3600);
  SaveFileSafely(Path, [](TStream* S) { S->WriteString("saved again"); });
  EXPECT_TRUE(std::filesystem::exists(Mine[0]));
  // The live writer commits after the other save, so its contents replace "saved again".
  Live->Commit();
  EXPECT_EQ(ReadTextFile(Path), "still writing");
  // The settings' private files take the same care.
  const std::string Settings = Dir.File("user.reg"), Left = Settings + ".tmp-luPPhA";
  WriteTextFile(Left, "left");
  Age(Left, 3600);
  EXPECT_EQ(WriteFileAtomically(Settings, "[settings]", false, true), "");
  EXPECT_FALSE(std::filesystem::exists(Left));
}

// Every writer of a whole file in the class library goes through the safe stream or the atomic write.
TEST(SafeFileStream, TheClassLibrarysFileWritersLeaveTheOldFileOnAFullDisk) {
  TTestDir Dir;
  const std::string Path = Dir.File("file");
  const String Long(5000, 'x');
  // Save is called twice, first on the full disk and then with room, so each one builds its object
  // anew.
  struct Writer {
    const char* Name;
    std::function<void()> Save;
  } Writers[] = {
      {"TStrings::SaveToFile",
       [&] {
         TStringList L;
         for (int I = 0; I < 100; I++) L.Add(Long);
         L.SaveToFile(Path);
       }},
      {"TMemoryStream::SaveToFile",
       [&] {
         TMemoryStream M;
         M.WriteString(Long);
         M.SaveToFile(Path);
       }},
      {"TGraphic::SaveToFile",
       [&] {
         TBitmap B;
         B.SetWidth(200);
         B.SetHeight(200);
         B.SaveToFile(Path);
       }},
      {"WriteComponentResFile",
       [&] {
         TComponent C(nullptr);
         C.SetName("Component1");
         WriteComponentResFile(Path, &C);
       }},
      {"TMemIniFile::UpdateFile",
       [&] {
         TMemIniFile Ini(Path);
         Ini.WriteString("S", "K", Long);
         Ini.UpdateFile();
       }},
  };
  for (const Writer& W : Writers) {
    SCOPED_TRACE(W.Name);
    WriteTextFile(Path, "kept");
    {
      // The limit is lifted at the end of this block, before the checks and the second save. It is
      // low enough for the small component file to run into it as well.
      TFullDisk Full(16);
      EXPECT_NE(Message(W.Save), "no error");
    }
    EXPECT_EQ(ReadTextFile(Path), "kept");
    EXPECT_TRUE(LeftTemporaryFiles(Dir.Path()).empty());
    // The same save must now succeed and write more than 16 bytes, which shows that the limit was
    // what stopped it before.
    W.Save();
    EXPECT_GT(ReadTextFile(Path).size(), 16u);
  }
}

}  // namespace
