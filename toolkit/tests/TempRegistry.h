// Points the registry at a fresh temporary directory for each test.
#pragma once

#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

class TempRegistryTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string templ = (std::filesystem::temp_directory_path() / "veltrane-toolkit-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    Dir = templ;
    SetRegistryDirectory(Dir.string());
  }
  void TearDown() override {
    SetRegistryDirectory(String());
    std::filesystem::remove_all(Dir);
  }
  std::filesystem::path Dir;
};

// The toolkit's base key, as TRegistry paths from the root.
inline const String ToolkitBase = "\\Software\\Vavav Uzarare\\Deruzur Evavod\\Version 3.51";
