/*
 * Exercises the Windows-style calls for loading libraries, reading program parameters and handling
 * environment variables. The library test goes through load, entry point lookup, path query and
 * release for several spellings of one name. The parameter and environment tests change state of
 * the whole process, and the calls that fill a buffer are checked for their return values.
 */
#include "platform/Modules.h"

#include <gtest/gtest.h>

#include <cstdlib>

using AnswerFn = int (*)();

// The fixture library is built beside the test program, where the bundled
// client library sits beside the real one.
TEST(Modules, LibrariesLoadBesideTheProgramAndResolveEntryPoints) {
  const String names[] = {"libplatform_test_module.so", "libplatform_test_module",
                          ExtractFilePath(ParamStr(0)) + "libplatform_test_module.so"};
  for (const String& name : names) {
    SCOPED_TRACE(name);
    String windowsStyle = name;
    // Only the full path contains slashes, so for the two short names both spellings are the same
    // and the library is simply loaded twice.
    for (char& c : windowsStyle)
      if (c == '/') c = '\\';
    for (const String& n : {name, windowsStyle}) {
      HMODULE h = LoadLibrary(n);
      ASSERT_NE(h, nullptr) << LoadLibraryError();
      auto answer = reinterpret_cast<AnswerFn>(GetProcAddress(h, "veltrane_fixture_answer"));
      ASSERT_NE(answer, nullptr);
      EXPECT_EQ(answer(), 42);
      EXPECT_EQ(GetProcAddress(h, "no_such_entry"), nullptr);
      // The error text has to name the entry that was not found, so it is read right after the
      // failed lookup.
      EXPECT_NE(LoadLibraryError().find("no_such_entry"), String::npos);
      EXPECT_EQ(GetModuleFileName(h),
                ExtractFilePath(ParamStr(0)) + "libplatform_test_module.so");
      EXPECT_TRUE(FreeLibrary(h));
    }
  }
  EXPECT_EQ(LoadLibrary("libno_such_library.so"), nullptr);
  EXPECT_NE(LoadLibraryError(), "");
  EXPECT_EQ(LoadLibrary(""), nullptr);
  EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST(Modules, TheProgramKnowsItsPathAndParameters) {
  String self = GetModuleFileName(nullptr);
  EXPECT_EQ(ExtractFileName(self), "platform_tests");
  EXPECT_EQ(self, ParamStr(0));
  // Room for four characters and the terminator: a longer path is cut to fit, and the result
  // counts the characters without the terminator.
  char small[5];
  EXPECT_EQ(GetModuleFileName(nullptr, small, sizeof small), 4u);
  EXPECT_EQ(String(small), self.substr(0, 4));

  char arg0[] = "prog", arg1[] = "OCIDLL=/opt/x.so", arg2[] = "UserId=scott/tiger@db";
  char* argv[] = {arg0, arg1, arg2};
  // Replaces the parameters for the rest of the process. The count leaves out the program, so
  // three entries give 2, and ParamStr(0) stays the real path instead of "prog".
  InitParams(3, argv);
  EXPECT_EQ(ParamCount(), 2);
  EXPECT_EQ(ParamStr(1), "OCIDLL=/opt/x.so");
  EXPECT_EQ(ParamStr(2), "UserId=scott/tiger@db");
  EXPECT_EQ(ParamStr(3), "");
  EXPECT_EQ(ParamStr(-1), "");
  EXPECT_EQ(ParamStr(0), self);
}

TEST(Modules, EnvironmentVariables) {
  ASSERT_TRUE(SetEnvironmentVariable("VELTRANE_TEST_VAR", "/u01/app/oracle"));
  EXPECT_EQ(GetEnvironmentVariable("VELTRANE_TEST_VAR"), "/u01/app/oracle");
  char buf[1000];
  // On success the result is the length without the terminator, 15 here. When the buffer is too
  // small it is the size needed with the terminator, 16.
  EXPECT_EQ(GetEnvironmentVariable("VELTRANE_TEST_VAR", buf, sizeof buf), 15u);
  EXPECT_STREQ(buf, "/u01/app/oracle");
  char small[4] = "abc";
  EXPECT_EQ(GetEnvironmentVariable("VELTRANE_TEST_VAR", small, sizeof small), 16u);
  EXPECT_STREQ(small, "abc");  // untouched
  // A null value removes the variable, which then reads as empty with length 0.
  ASSERT_TRUE(SetEnvironmentVariable("VELTRANE_TEST_VAR", nullptr));
  EXPECT_EQ(GetEnvironmentVariable("VELTRANE_TEST_VAR"), "");
  EXPECT_EQ(GetEnvironmentVariable("VELTRANE_TEST_VAR", buf, sizeof buf), 0u);
  EXPECT_FALSE(SetEnvironmentVariable("A=B", "x"));
}
