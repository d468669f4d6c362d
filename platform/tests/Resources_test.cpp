/*
 * Checks the lookup of resources by name, type and description class, and the stream and string
 * table that read them. A test registers entries from memory, then reads them back through
 * TResourceStream, FindResourceEntry or LoadStr. No test here removes what it registers, so a new
 * one should pick names and numbers of its own.
 */
#include "platform/Resources.h"

#include <gtest/gtest.h>

namespace {

TEST(Resources, FilesUnderResourcesAreBuiltIn) {
  const TResourceEntry* e = FindResourceEntry("STRINGS", RT_RCDATA);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Path, "strings.txt");
  TResourceStream s(HInstance, "strings", RT_RCDATA);
  EXPECT_EQ(s.Size(), static_cast<Int64>(e->Size));
  EXPECT_EQ(s.ReadString(1), "#");
  EXPECT_THROW(s.WriteString("x"), EStreamError);
  EXPECT_EQ(FindResourceEntry("strings", RT_BITMAP), nullptr);
}

TEST(Resources, LookupByNameTypeAndDescriptionClass) {
  const String bmp = "BM..";
  RegisterResource("TESTGLYPH", RT_BITMAP, bmp.data(), bmp.size());
  TResourceStream s("testglyph", RT_BITMAP);
  EXPECT_EQ(s.ReadString(10), "BM..");
  EXPECT_NE(FindResourceEntry("TestGlyph"), nullptr);  // any type
  const String dfm = "object Probe: TProbeForm\r\nend\r\n";
  RegisterResource("uProbe", RT_RCDATA, dfm.data(), dfm.size());
  // The match is on the class after the colon in the description's first line, whatever its case;
  // the entry keeps the name it was registered under.
  const TResourceEntry* byClass = FindResourceEntry("TPROBEFORM", RT_RCDATA);
  ASSERT_NE(byClass, nullptr);
  EXPECT_EQ(byClass->Name, "uProbe");
  try {
    TResourceStream missing("NOPE", RT_RCDATA);
    FAIL();
  } catch (const EResNotFound& e) {
    EXPECT_EQ(e.Message(), "Resource NOPE not found");
  }
}

TEST(Resources, StringTableByNumber) {
  const String table =
      "# comment\r\n"
      "53000=Report\r\n"
      "; another comment\n"
      "53001=Caf\xC3\xA9 = open\n"
      "53002=Line one\\r\\nLine two\\tC:\\\\temp C:\\data\n"
      "bad line\n"
      "\n";
  // The first = splits a line, so 53001 keeps "= open" in its text.
  RegisterResource("strings-test.txt", RT_RCDATA, table.data(), table.size());
  EXPECT_EQ(LoadStr(53000), "Report");
  EXPECT_EQ(LoadStr(53001), "Caf\xE9 = open");  // UTF-8 in the file, Windows-1252 in the program
  EXPECT_EQ(LoadStr(53002), "Line one\r\nLine two\tC:\\temp C:\\data");
  EXPECT_EQ(LoadStr(99999), "");
  RegisterResourceString(53000, "Changed");
  EXPECT_EQ(LoadStr(53000), "Changed");
}

}  // namespace
