// Small file services shared by the registry, the INI files and the safe file
// stream: atomic replacement of a file, a stamp that tells when a file changed
// on disk and the name under which an old file is kept.
#pragma once

#include "platform/System.h"

#include <cstdint>

// Identity and modification stamp of a file; equal stamps mean unchanged.
struct TFileStamp {
  bool Exists = false;
  std::uint64_t Device = 0, Inode = 0, Size = 0;
  std::int64_t MTimeNs = 0;
  bool operator==(const TFileStamp&) const = default;
};

// FileName is a native (UTF-8) path in the functions below.
TFileStamp GetFileStamp(const std::string& FileName);

// Reads the whole file. False when it cannot be opened (Error says why;
// a missing file sets Missing).
bool ReadWholeFile(const std::string& FileName, std::string& Data, bool& Missing, String& Error);

// A new file beside FileName that takes its place only when Commit is called,
// so that the file is always either the old one or the whole new one; dropped
// (Discard, or the destructor) the new file goes and the old one stays as it
// was. The new file keeps the permissions of the one it replaces (a new name
// gets those the process's mask allows); a symbolic link keeps pointing at the
// file it names, which is the one replaced. A file without write permission
// is not replaced, nor is a folder; a device or a pipe is written in place.
// Private: the new file is mode 0600 whatever the old one was, a read-only
// file is replaced all the same, and a link is replaced rather than followed.
// The operations answer an errno value, 0 on success.
class TFileReplacement {
public:
  TFileReplacement() = default;
  ~TFileReplacement() { Discard(); }
  TFileReplacement(const TFileReplacement&) = delete;
  TFileReplacement& operator=(const TFileReplacement&) = delete;

  int Open(const std::string& FileName, bool Private = false);
  // The new file, open for reading and writing; -1 when not open.
  int Handle() const { return FHandle; }
  // Writes all of Data at the file's position.
  int Write(const void* Data, size_t Count);
  // Flushes the new file to disk and renames it over the old one.
  int Commit();
  void Discard();

private:
  std::string FTarget, FTemp;
  int FHandle = -1;
  bool FInPlace = false;
};

// Writes Data to FileName through a temporary file in the same directory,
// flushed and renamed over the old file, so that the file is always either
// the old or the new one. Creates missing directories when CreateDirs.
// Returns an error text, empty on success. The new file keeps the permissions
// of the one it replaces, unless Private: then it is mode 0600 and its
// directory 0700 (tightened when it is the user's own and not a shared,
// sticky one such as /tmp), whatever they were before. A file without
// write permission is not replaced (unless Private).
String WriteFileAtomically(const std::string& FileName, const std::string& Data, bool CreateDirs,
                           bool Private = false);

// A free name for keeping an old file or folder: Prefix followed by the local
// date and time of When ("20261214-024622"), with "-2", "-3" ... added when
// that name is taken, so that nothing kept earlier is replaced.
std::string AsideFileName(const std::string& Prefix, std::int64_t When);
