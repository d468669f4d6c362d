// What the fuzz targets share: a folder of their own for the files they write, and a mark for the checkers
// a target runs over its results, which are kept out of the coverage that steers the fuzzer.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// Not traced for coverage: a checker's loops over every byte of a result would cost more than the code
// fuzzed and tell the fuzzer nothing about it.
#if defined(__clang__)
#define FUZZ_CHECKER __attribute__((no_sanitize("coverage")))
#else
#define FUZZ_CHECKER
#endif

// Removed at exit. In memory where the system offers one: the registry and INI files sync what they
// write, and a disk sync per input would set the pace.
inline std::filesystem::path MakeScratchDir(const std::string& name) {
  namespace fs = std::filesystem;
  static std::vector<fs::path> made;
  std::error_code ec;
  const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string pattern = (base / ("veltrane-fuzz-" + name + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) std::abort();
  if (made.empty())
    std::atexit([] {
      std::error_code ec;
      for (const fs::path& dir : made) fs::remove_all(dir, ec);
    });
  made.push_back(pattern);
  return made.back();
}
