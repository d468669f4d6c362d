// Points the registry at a fresh temporary directory for each test.
#pragma once

#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

// The registry in a fresh temporary directory from Open to Close.
struct TTempRegistryDir {
  void Open() {
    std::string templ = (std::filesystem::temp_directory_path() / "veltrane-toolkit-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    Dir = templ;
    SetRegistryDirectory(Dir.string());
  }
  void Close() {
    SetRegistryDirectory(String());
    std::filesystem::remove_all(Dir);
  }
  std::filesystem::path Dir;
};

class TempRegistryTest : public ::testing::Test {
protected:
  void SetUp() override {
    Registry.Open();
    Dir = Registry.Dir;
  }
  void TearDown() override { Registry.Close(); }
  TTempRegistryDir Registry;
  std::filesystem::path Dir;
};

// The toolkit's base key, as TRegistry paths from the root.
inline const String ToolkitBase = "\\Software\\Vavav Uzarare\\Deruzur Evavod\\Version 3.51";
