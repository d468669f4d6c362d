#include "platform/FileStore.h"

#include "platform/tests/TestFiles.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// The local clock of a fixed zone while a test runs.
class TZoneGuard {
public:
  explicit TZoneGuard(const char* Zone) {
    if (const char* Old = std::getenv("TZ")) FOld = Old, FHad = true;
    setenv("TZ", Zone, 1);
    tzset();
  }
  ~TZoneGuard() {
    if (FHad) setenv("TZ", FOld.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

private:
  std::string FOld;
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
  TZoneGuard Zone("CET-1");
  const std::string First = Prefix + "20261214-034622";
  // Taken names, a folder or a dangling link among them, are passed by.
  std::vector<std::string> Expected{First, First + "-2", First + "-3", First + "-4"};
  for (size_t I = 0; I < Expected.size(); ++I) {
    const std::string Name = AsideFileName(Prefix, When);
    ASSERT_EQ(Name, Expected[I]);
    if (I == 1) std::filesystem::create_directory(Name);
    else if (I == 2) std::filesystem::create_symlink(Dir.File("nowhere"), Name);
    else WriteTextFile(Name, "kept " + std::to_string(I));
  }
  EXPECT_EQ(ReadTextFile(First), "kept 0");
}

}  // namespace
