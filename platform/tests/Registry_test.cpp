#include "platform/Registry.h"

#include "platform/tests/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <regex>

namespace fs = std::filesystem;

namespace {

class RegistryTest : public ::testing::Test {
protected:
  void SetUp() override { SetRegistryDirectory(Temp.Path().string()); }
  void TearDown() override { SetRegistryDirectory(String()); }
  fs::path UserFile() const { return fs::path(RegistryFileName(HKEY_CURRENT_USER)); }

  TTestDir Temp;
  const fs::path& Dir = Temp.Path();
};

const String Base = "\\Software\\Quillmar\\Veltrane\\Database";

}  // namespace

// Every type survives a write by one TRegistry and a read by a fresh one
// after the process state is gone, in both hives.
TEST_F(RegistryTest, EveryTypeRoundTripsThroughTheFile) {
  const String awkward = String("quote\" back\\slash\nline\ttab %41 caf\xE9 \x01\x7F\xFF end");
  const std::string bytes("\x00\x01\xFE\xFF\"\\", 6);
  struct Case {
    const char* Name;
    std::function<void(TRegistry&)> Write;
    std::function<void(TRegistry&)> Check;
  };
  const Case cases[] = {
      {"String", [&](TRegistry& r) { r.WriteString("S", awkward); },
       [&](TRegistry& r) { EXPECT_EQ(r.ReadString("S"), awkward); }},
      {"Empty string", [](TRegistry& r) { r.WriteString("E", ""); },
       [](TRegistry& r) {
         EXPECT_TRUE(r.ValueExists("E"));
         EXPECT_EQ(r.ReadString("E"), "");
       }},
      {"Expand string", [](TRegistry& r) { r.WriteExpandString("X", "%PATH%;c:\\bin"); },
       [](TRegistry& r) {
         EXPECT_EQ(r.ReadString("X"), "%PATH%;c:\\bin");
         EXPECT_EQ(r.GetDataType("X"), rdExpandString);
       }},
      {"Integer", [](TRegistry& r) { r.WriteInteger("I", -2147483647 - 1); },
       [](TRegistry& r) { EXPECT_EQ(r.ReadInteger("I"), -2147483647 - 1); }},
      {"Bool", [](TRegistry& r) { r.WriteBool("B", true); },
       [](TRegistry& r) {
         EXPECT_TRUE(r.ReadBool("B"));
         EXPECT_EQ(r.GetDataType("B"), rdInteger);
       }},
      {"Float", [](TRegistry& r) { r.WriteFloat("F", -1234.5678e-9); },
       [](TRegistry& r) {
         EXPECT_EQ(r.ReadFloat("F"), -1234.5678e-9);
         EXPECT_EQ(r.GetDataType("F"), rdBinary);
         EXPECT_EQ(r.GetDataSize("F"), 8);
       }},
      {"Currency", [](TRegistry& r) { r.WriteCurrency("C", Currency::FromScaled(-123456789)); },
       [](TRegistry& r) { EXPECT_EQ(r.ReadCurrency("C").Scaled, -123456789); }},
      {"Date", [](TRegistry& r) { r.WriteDate("D", 45000.0); },
       [](TRegistry& r) { EXPECT_EQ(r.ReadDate("D"), 45000.0); }},
      {"DateTime", [](TRegistry& r) { r.WriteDateTime("DT", 45000.75); },
       [](TRegistry& r) { EXPECT_EQ(r.ReadDateTime("DT"), 45000.75); }},
      {"Time", [](TRegistry& r) { r.WriteTime("T", 0.5); },
       [](TRegistry& r) { EXPECT_EQ(r.ReadTime("T"), 0.5); }},
      {"Binary", [&](TRegistry& r) { r.WriteBinaryData("Bin", bytes.data(), Integer(bytes.size())); },
       [&](TRegistry& r) {
         char buf[16] = {};
         ASSERT_EQ(r.ReadBinaryData("Bin", buf, sizeof buf), 6);
         EXPECT_EQ(std::string(buf, 6), bytes);
       }},
      {"Empty binary", [](TRegistry& r) { r.WriteBinaryData("Nothing", nullptr, 0); },
       [](TRegistry& r) {
         char buf[1];
         EXPECT_TRUE(r.ValueExists("Nothing"));
         EXPECT_EQ(r.ReadBinaryData("Nothing", buf, 1), 0);
       }},
      {"Awkward value name", [](TRegistry& r) { r.WriteInteger("na\"me\\ \xC4", 7); },
       [](TRegistry& r) { EXPECT_EQ(r.ReadInteger("NA\"ME\\ \xC4"), 7); }},
  };
  const String keys[] = {Base, "\\Software\\Odd %20 [key]\\caf\xE9\\Version 3.51"};
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    for (const String& key : keys) {
      {
        TRegistry reg;
        reg.SetRootKey(root);
        ASSERT_TRUE(reg.OpenKey(key, true));
        for (const Case& c : cases) c.Write(reg);
      }
      ResetRegistry();
      TRegistry reg;
      reg.SetRootKey(root);
      ASSERT_TRUE(reg.OpenKey(key, false)) << key;
      for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Check(reg);
      }
    }
  }
}

TEST_F(RegistryTest, ReadingTheWrongTypeRaises) {
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Base, true));
    reg.WriteString("Text", "12");
    reg.WriteInteger("Number", 12);
    char big[20] = {};
    reg.WriteBinaryData("Blob", big, sizeof big);
  }
  ResetRegistry();
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(Base, false));
  char buf[8];
  struct Case {
    const char* What;
    std::function<void()> Read;
    const char* Message;
  };
  const Case cases[] = {
      {"string as integer", [&] { reg.ReadInteger("Text"); }, "Invalid data type for 'Text'"},
      {"string as bool", [&] { reg.ReadBool("Text"); }, "Invalid data type for 'Text'"},
      {"integer as string", [&] { reg.ReadString("Number"); }, "Invalid data type for 'Number'"},
      {"integer as float", [&] { reg.ReadFloat("Number"); }, "Invalid data type for 'Number'"},
      {"integer as binary", [&] { reg.ReadBinaryData("Number", buf, 8); },
       "Invalid data type for 'Number'"},
      {"binary of 20 as date", [&] { reg.ReadDate("Blob"); }, "Invalid data type for 'Blob'"},
      {"binary into a small buffer", [&] { reg.ReadBinaryData("Blob", buf, 8); },
       "Invalid data type for 'Blob'"},
      {"missing integer", [&] { reg.ReadInteger("None"); }, "Failed to get data for 'None'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    try {
      c.Read();
      ADD_FAILURE() << "no exception";
    } catch (const ERegistryException& e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
  }
  // Absent values that read as nothing rather than raising.
  EXPECT_EQ(reg.ReadString("None"), "");
  EXPECT_EQ(reg.ReadBinaryData("None", buf, 8), 0);
  EXPECT_EQ(reg.GetDataSize("None"), -1);
  EXPECT_EQ(reg.GetDataType("None"), rdUnknown);
}

TEST_F(RegistryTest, KeyPathsKeepTheirCaseAndAreFoundIgnoringIt) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Vavav Uzarare\\Version 3.51", true));
  EXPECT_EQ(reg.CurrentPath(), "Software\\Vavav Uzarare\\Version 3.51");
  reg.WriteString("Font", "Courier");
  // Relative to the open key, then absolute from the root.
  ASSERT_TRUE(reg.OpenKey("Sub\\Deeper", true));
  EXPECT_EQ(reg.CurrentPath(), "Software\\Vavav Uzarare\\Version 3.51\\Sub\\Deeper");
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\vavav uzarare\\VERSION 3.51", false));
  EXPECT_EQ(reg.CurrentPath(), "SOFTWARE\\vavav uzarare\\VERSION 3.51");
  EXPECT_EQ(reg.ReadString("FONT"), "Courier");
  EXPECT_TRUE(reg.HasSubKeys());
  reg.CloseKey();
  EXPECT_EQ(reg.CurrentPath(), "");

  ASSERT_TRUE(reg.OpenKey("\\Software", false));
  std::vector<String> names = reg.KeyNames();
  EXPECT_EQ(names, std::vector<String>{"Vavav Uzarare"});
  EXPECT_TRUE(reg.KeyExists("vavav uzarare\\version 3.51\\sub"));
  EXPECT_TRUE(reg.KeyExists("\\software\\Vavav Uzarare"));
  EXPECT_FALSE(reg.KeyExists("Missing"));
  EXPECT_FALSE(reg.OpenKey("Missing", false));
  EXPECT_EQ(reg.CurrentPath(), "Software");  // a failed open keeps the key

  // Writing an existing name in other case keeps one value.
  ASSERT_TRUE(reg.OpenKey("\\Software\\Vavav Uzarare\\Version 3.51", false));
  reg.WriteString("font", "Arial");
  EXPECT_EQ(reg.ValueNames(), std::vector<String>{"Font"});
  EXPECT_EQ(reg.ReadString("Font"), "Arial");
}

TEST_F(RegistryTest, DeleteKeyRemovesTheWholeTreeAndRefusesTheRoot) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\A\\B\\C", true));
  reg.WriteInteger("x", 1);
  ASSERT_TRUE(reg.OpenKey("\\A\\B2", true));
  reg.CloseKey();
  EXPECT_FALSE(reg.DeleteKey(""));
  EXPECT_FALSE(reg.DeleteKey("\\"));
  EXPECT_TRUE(reg.KeyExists("\\A\\B\\C"));
  EXPECT_TRUE(reg.DeleteKey("\\a\\b"));
  EXPECT_FALSE(reg.KeyExists("\\A\\B"));
  EXPECT_TRUE(reg.KeyExists("\\A\\B2"));
  EXPECT_FALSE(reg.DeleteKey("\\A\\B"));
  ResetRegistry();
  TRegistry fresh;
  EXPECT_FALSE(fresh.KeyExists("\\A\\B\\C"));
  EXPECT_TRUE(fresh.KeyExists("\\A\\B2"));
}

TEST_F(RegistryTest, ReadOnlyKeysRefuseWrites) {
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Base, true));
    reg.WriteString("DatabaseName", "ORCL");
  }
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(Base));
  EXPECT_EQ(reg.ReadString("DatabaseName"), "ORCL");
  EXPECT_THROW(reg.WriteString("DatabaseName", "X"), ERegistryException);
  EXPECT_FALSE(reg.DeleteValue("DatabaseName"));
  EXPECT_FALSE(reg.OpenKeyReadOnly("\\Nowhere"));
  EXPECT_EQ(reg.ReadString("DatabaseName"), "ORCL");
}

TEST_F(RegistryTest, RenameValueKeepsTypeAndData) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(Base, true));
  reg.WriteInteger("Old", 42);
  reg.WriteString("Taken", "t");
  reg.RenameValue("Old", "Taken");  // target exists: nothing happens
  EXPECT_EQ(reg.ReadInteger("Old"), 42);
  reg.RenameValue("Old", "New");
  EXPECT_FALSE(reg.ValueExists("Old"));
  EXPECT_EQ(reg.ReadInteger("New"), 42);
  reg.RenameValue("New", "NEW");  // only the case changes
  EXPECT_EQ(reg.ValueNames(), (std::vector<String>{"Taken", "NEW"}));
  EXPECT_EQ(reg.ReadInteger("new"), 42);
}

// The hive is a readable text file written at every change, and a change
// made to it from outside is seen without a restart.
TEST_F(RegistryTest, TheFileIsReadableAndChangesOnDiskAreSeen) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(Base, true));
  reg.WriteString("DatabaseName", "ORCL");
  reg.WriteInteger("Count", 42);
  char bin[] = {1, 2, char(0xAB)};
  reg.WriteBinaryData("Bin", bin, 3);
  std::string text = ReadTextFile(UserFile());
  EXPECT_NE(text.find("[Software\\Quillmar\\Veltrane\\Database]\n"
                      "\"DatabaseName\"=sz:\"ORCL\"\n"
                      "\"Count\"=dword:42\n"
                      "\"Bin\"=hex:0102ab\n"),
            std::string::npos)
      << text;

  // Another program instance rewrites the file.
  std::string changed = text;
  changed.replace(changed.find("ORCL"), 4, "PROD");
  WriteTextFile(UserFile().string() + ".new", changed);
  fs::rename(UserFile().string() + ".new", UserFile());
  EXPECT_EQ(reg.ReadString("DatabaseName"), "PROD");
  EXPECT_EQ(reg.ReadInteger("Count"), 42);

  // Seen by each call of a section reader that stays open.
  TRegIniFile ini("Software\\Quillmar\\Veltrane");
  EXPECT_EQ(ini.ReadString("Database", "DatabaseName", ""), "PROD");
  EXPECT_EQ(ini.ReadInteger("Database", "Count", 0), 42);
  text = ReadTextFile(UserFile());
  text.replace(text.find("PROD"), 4, "TEST");
  text.replace(text.find("dword:42"), 8, "sz:\"43\"");
  WriteTextFile(UserFile().string() + ".new", text);
  fs::rename(UserFile().string() + ".new", UserFile());
  EXPECT_EQ(ini.ReadString("Database", "DatabaseName", ""), "TEST");
  EXPECT_EQ(ini.ReadInteger("Database", "Count", 0), 43);
}

// A save of many settings rewrites the file once, when its outermost batch ends, and all of it is on disk
// then; meanwhile this process reads its own changes. Outside a batch each change is written at once.
TEST_F(RegistryTest, ABatchWritesTheFileOnceWhenItEnds) {
  const String Key = Base.substr(1);
  {
    TRegIniFile seed(Key);
    seed.WriteInteger("Old", "V", 1);
    seed.WriteInteger("Gone", "V", 1);
  }
  TFileWriteCounter writes(UserFile());
  {
    TRegistryBatch outer;
    {
      TRegistryBatch inner;
      TRegIniFile ini(Key);
      for (int i = 0; i < 40; ++i) ini.WriteInteger("S" + std::to_string(i % 4), "V" + std::to_string(i), i);
      ini.EraseSection("Gone");
      ini.DeleteKey("Old", "V");
    }
    EXPECT_EQ(writes.Count(), 0);
    EXPECT_EQ(ReadTextFile(UserFile()).find("V39"), std::string::npos);
    TRegIniFile mine(Key);
    EXPECT_EQ(mine.ReadInteger("S3", "V39", -1), 39);
    EXPECT_FALSE(mine.KeyExists("Gone"));
  }
  EXPECT_EQ(writes.Count(), 1);
  // On disk as it stands, for a program started afresh.
  ResetRegistry();
  {
    TRegIniFile fresh(Key);
    EXPECT_EQ(fresh.ReadInteger("S0", "V36", -1), 36);
    EXPECT_EQ(fresh.ReadInteger("S3", "V39", -1), 39);
    EXPECT_FALSE(fresh.KeyExists("Gone"));
    EXPECT_EQ(fresh.ReadInteger("Old", "V", -1), -1);
  }
  // A flush writes at once, inside a batch too; a tree deleted is one write.
  {
    TRegistryBatch batch;
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Base, false));
    reg.WriteInteger("Flushed", 1);
    EXPECT_EQ(RegFlushKey(reg.CurrentKey()), ERROR_SUCCESS);
    EXPECT_EQ(writes.Count(), 2);
    EXPECT_NE(ReadTextFile(UserFile()).find("Flushed"), std::string::npos);
  }
  EXPECT_EQ(writes.Count(), 2);
  TRegistry reg;
  ASSERT_TRUE(reg.DeleteKey(Base));
  EXPECT_EQ(writes.Count(), 3);
  ASSERT_TRUE(reg.OpenKey(Base, true));
  reg.WriteInteger("A", 1);
  reg.WriteInteger("B", 2);
  EXPECT_EQ(writes.Count(), 6);
}

// A file that is there but cannot be read is set aside and told as a damaged
// one, not replaced by the next save with every setting it held lost.
TEST_F(RegistryTest, AFileThatCannotBeReadIsSetAsideRatherThanReplaced) {
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Base, true));
    reg.WriteString("DatabaseName", "ORCL");
  }
  ResetRegistry();
  // A folder where the file was, its settings inside: it opens but does not read
  // (permissions would not stop a test run as root).
  fs::rename(UserFile(), Dir / "held");
  fs::create_directory(UserFile());
  fs::rename(Dir / "held", UserFile() / "held");
  TRegistry reg;
  EXPECT_FALSE(reg.KeyExists(Base));
  std::vector<TRegistryDamage> told = TakeRegistryDamage();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].File, UserFile().string());
  EXPECT_EQ(told[0].Reason, "Is a directory");
  ASSERT_FALSE(told[0].Backup.empty());
  EXPECT_NE(ReadTextFile((fs::path(told[0].Backup) / "held").string()).find("ORCL"), std::string::npos);
  ASSERT_TRUE(reg.OpenKey(Base, true));
  reg.WriteString("DatabaseName", "NEW");
  EXPECT_EQ(RegistryLastSaveError(), "");
  ResetRegistry();
  TRegistry fresh;
  ASSERT_TRUE(fresh.OpenKey(Base, false));
  EXPECT_EQ(fresh.ReadString("DatabaseName"), "NEW");
}

TEST_F(RegistryTest, ADamagedFileIsSetAsideAndTheStoreStartsEmpty) {
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Base, true));
    reg.WriteString("DatabaseName", "ORCL");
  }
  // Damaged twice: the second copy kept does not replace the first, whatever the clock says.
  std::vector<String> backups;
  for (const char* damage : {"[Software]\n\"Broken\"=sz:\"no end\n", "not a settings file\n"}) {
    ResetRegistry();
    WriteTextFile(UserFile(), damage);
    TRegistry reg;
    EXPECT_FALSE(reg.KeyExists("\\Software"));
    backups.clear();
    for (const auto& e : fs::directory_iterator(Dir))
      if (e.path().filename().string().find(".corrupt-") != std::string::npos) backups.push_back(e.path().string());
    std::sort(backups.begin(), backups.end());
  }
  ASSERT_EQ(backups.size(), 2u);
  // Named by the local date and time, numbered when that name is taken.
  const String prefix = UserFile().string() + ".corrupt-";
  for (const String& b : backups) {
    ASSERT_EQ(b.substr(0, prefix.size()), prefix);
    EXPECT_TRUE(std::regex_match(b.substr(prefix.size()), std::regex(R"(20\d{6}-\d{6}(-\d+)?)"))) << b;
  }
  std::vector<std::string> kept{ReadTextFile(backups[0]), ReadTextFile(backups[1])};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"[Software]\n\"Broken\"=sz:\"no end\n", "not a settings file\n"}));
  // Noted beside the hives, so that the program that starts next tells, even when another program (the
  // sample tool) found it; told once.
  SetRegistryDirectory(Dir.string());
  std::vector<TRegistryDamage> told = TakeRegistryDamage();
  ASSERT_EQ(told.size(), 2u);
  std::vector<String> toldBackups;
  for (const TRegistryDamage& d : told) {
    EXPECT_EQ(d.File, UserFile().string());
    EXPECT_EQ(d.Reason, "") << "it read, but is damaged";
    toldBackups.push_back(d.Backup);
  }
  std::sort(toldBackups.begin(), toldBackups.end());
  EXPECT_EQ(toldBackups, backups);
  EXPECT_TRUE(TakeRegistryDamage().empty());
  EXPECT_FALSE(fs::exists(Dir / "damaged"));
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(Base, true));
  reg.WriteString("DatabaseName", "NEW");
  ResetRegistry();
  TRegistry fresh;
  ASSERT_TRUE(fresh.OpenKey(Base, false));
  EXPECT_EQ(fresh.ReadString("DatabaseName"), "NEW");
}

TEST_F(RegistryTest, AKeyNameHoldingABackslashStaysOneKeyAcrossSaves) {
  WriteTextFile(UserFile(), "[Software\\a%5cb]\n\"V\"=dword:1\n");
  for (int round = 0; round < 2; ++round) {
    ResetRegistry();
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software", false));
    TStringList names;
    reg.GetKeyNames(&names);
    ASSERT_EQ(names.Count(), 1);
    EXPECT_EQ(names[0], "a\\b");
    reg.WriteInteger("Saved", round);
    EXPECT_NE(ReadTextFile(UserFile()).find("[Software\\a%5cb]\n\"V\"=dword:1\n"), std::string::npos);
  }
}

// A deep path is written as one header line; one deeper than the system allows makes the file damaged.
TEST_F(RegistryTest, DeepKeyPathsSaveOnceAndTooDeepOnesAreSetAside) {
  auto path = [](int levels) {
    String p = "Software";
    for (int i = 1; i < levels; ++i) p += "\\k";
    return p;
  };
  WriteTextFile(UserFile(), "[" + path(500) + "]\n\"V\"=dword:7\n");
  {
    ResetRegistry();
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\" + path(500), false));
    EXPECT_EQ(reg.ReadInteger("V"), 7);
    reg.WriteInteger("W", 8);
    EXPECT_LT(fs::file_size(UserFile()), 2 * path(500).size());
  }
  // Set aside, then saved afresh, in work linear in the depth: ten times as deep costs about ten times as
  // much, not a hundred (a ratio of this thread's processor time, so neither a loaded machine nor a slow
  // disk fails it).
  auto setAside = [&](int levels) {
    WriteTextFile(UserFile(), "[" + path(levels) + "]\n\"V\"=dword:7\n");
    auto start = ThreadCpuTime();
    ResetRegistry();
    TRegistry reg;
    EXPECT_FALSE(reg.KeyExists("\\Software"));
    EXPECT_TRUE(reg.OpenKey("\\Software", true));
    reg.WriteInteger("Fresh", 1);
    return ThreadCpuTime() - start;
  };
  const auto shallow = setAside(1000), deep = setAside(10000);
  EXPECT_LT(deep, 30 * shallow + std::chrono::milliseconds(200));
  int backups = 0;
  for (const auto& e : fs::directory_iterator(Dir))
    backups += e.path().filename().string().find(".corrupt-") != std::string::npos;
  EXPECT_EQ(backups, 2);
}

// What the logon history and the client-library search do with raw calls.
TEST_F(RegistryTest, RawFunctionsReportSizesAndKeepDataAsWritten) {
  HKEY key = 0;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\ORACLE", 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  // A string written without its terminating zero comes back as written.
  const char text[] = "2345133412";
  ASSERT_EQ(RegSetValueEx(key, "Logon0", 0, REG_SZ, reinterpret_cast<const Byte*>(text), 10),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, "ORACLE_HOME", 0, REG_SZ,
                          reinterpret_cast<const Byte*>("/opt/oracle"), 12),
            ERROR_SUCCESS);
  RegCloseKey(key);

  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "software\\oracle", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  Byte buf[257];
  DWORD type = 0, size = 4;
  EXPECT_EQ(RegQueryValueEx(key, "Logon0", nullptr, &type, buf, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 10u);
  size = sizeof buf;
  ASSERT_EQ(RegQueryValueEx(key, "Logon0", nullptr, &type, buf, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), size), "2345133412");
  EXPECT_EQ(RegQueryValueEx(key, "Logon1", nullptr, &type, buf, &size), ERROR_FILE_NOT_FOUND);
  // Values enumerate in the order they were made.
  char name[64];
  DWORD nameSize = sizeof name;
  ASSERT_EQ(RegEnumValue(key, 1, name, &nameSize, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(std::string(name, nameSize), "ORACLE_HOME");
  nameSize = sizeof name;
  EXPECT_EQ(RegEnumValue(key, 2, name, &nameSize, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);
  // Read access only.
  EXPECT_EQ(RegSetValueEx(key, "X", 0, REG_SZ, buf, 1), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueEx(key, "Logon0", nullptr, &type, buf, &size), ERROR_INVALID_HANDLE);

  // A key with subkeys is not deleted by the raw call; a handle into a
  // deleted key reports it.
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\ORACLE", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\ORACLE"), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueEx(key, "Logon0", nullptr, &type, buf, &size), ERROR_KEY_DELETED);
  RegCloseKey(key);
}

TEST_F(RegistryTest, RegIniFileKeepsSectionsAsSubkeysAndNumbersAsText) {
  {
    TRegIniFile ini("Software\\Corvane");
    ini.WriteInteger("ToolBar\\Panel1", "XPosition", -12);
    ini.WriteBool("ToolBar\\Panel1", "isFloat", true);
    ini.WriteString("Form\\TfrDesignerForm", "Units", "2");
  }
  ResetRegistry();
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\Corvane\\ToolBar\\Panel1", false));
  EXPECT_EQ(reg.GetDataType("XPosition"), rdString);
  EXPECT_EQ(reg.ReadString("isFloat"), "1");
  reg.WriteInteger("YPosition", 30);  // a registry integer reads as well
  reg.CloseKey();

  TRegIniFile ini("Software\\Corvane");
  EXPECT_EQ(ini.ReadInteger("ToolBar\\Panel1", "XPosition", 0), -12);
  EXPECT_EQ(ini.ReadInteger("toolbar\\panel1", "YPosition", 0), 30);
  EXPECT_TRUE(ini.ReadBool("ToolBar\\Panel1", "isFloat", false));
  EXPECT_EQ(ini.ReadInteger("ToolBar\\Panel1", "Width", 77), 77);
  EXPECT_EQ(ini.ReadInteger("Form\\TfrDesignerForm", "Units", 0), 2);
  EXPECT_EQ(ini.ReadString("No\\Such", "Thing", "dflt"), "dflt");
  TStringList list;
  list.Add("stale");
  ini.ReadSections(&list);
  EXPECT_EQ(list.CommaText(), "Form,ToolBar");
  ini.ReadSectionValues("ToolBar\\Panel1", &list);
  EXPECT_EQ(list.CommaText(), "XPosition=-12,isFloat=1,YPosition=30");
  EXPECT_EQ(ini.SectionIdents("ToolBar\\Panel1"),
            (std::vector<String>{"XPosition", "isFloat", "YPosition"}));
  // The open key is unchanged by section access.
  EXPECT_EQ(ini.CurrentPath(), "Software\\Corvane");
  ini.DeleteKey("ToolBar\\Panel1", "isFloat");
  EXPECT_FALSE(ini.ReadBool("ToolBar\\Panel1", "isFloat", false));
  ini.EraseSection("ToolBar");
  EXPECT_EQ(ini.KeyNames(), std::vector<String>{"Form"});

  // An empty name is the root of the current user's hive.
  TRegIniFile root("");
  EXPECT_EQ(root.ReadString("Software\\Corvane\\Form\\TfrDesignerForm", "Units", ""), "2");
}

TEST_F(RegistryTest, RegistryIniFileKeepsRegistryTypes) {
  {
    TRegistryIniFile ini("Software\\Test");
    ini.WriteInteger("Grid", "Width", 120);
    ini.WriteBool("Grid", "Visible", true);
    ini.WriteFloat("Grid", "Ratio", 0.25);
    ini.WriteString("Grid", "Text", "30");
    ini.WriteInteger("Grid", "Text", 31);  // stays text
  }
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\Test\\Grid", false));
  EXPECT_EQ(reg.ReadInteger("Width"), 120);
  EXPECT_EQ(reg.ReadInteger("Visible"), 1);
  EXPECT_EQ(reg.ReadFloat("Ratio"), 0.25);
  EXPECT_EQ(reg.ReadString("Text"), "31");

  TRegistryIniFile ini("Software\\Test");
  EXPECT_EQ(ini.ReadInteger("Grid", "Width", 0), 120);
  EXPECT_EQ(ini.ReadInteger("Grid", "Text", 0), 31);
  EXPECT_TRUE(ini.ReadBool("Grid", "Visible", false));
  EXPECT_EQ(ini.ReadFloat("Grid", "Ratio", 0), 0.25);
  EXPECT_TRUE(ini.SectionExists("grid"));
  EXPECT_TRUE(ini.ValueExists("Grid", "ratio"));
  EXPECT_FALSE(ini.ValueExists("Grid", "Missing"));
}

// Without a directory of its own a headless run keeps its settings apart
// from the user's.
TEST_F(RegistryTest, HeadlessRunsUseAPrivateDirectory) {
  const char* saved = std::getenv("VELTRANE_CONFIG_DIR");
  std::string keep = saved ? saved : "";
  unsetenv("VELTRANE_CONFIG_DIR");
  setenv("VELTRANE_HEADLESS", "1", 1);
  SetRegistryDirectory(String());
  String dir = RegistryDirectory();
  const char* home = std::getenv("HOME");
  EXPECT_EQ(dir.find(std::string(home ? home : "/nonexistent") + "/.config"), String::npos) << dir;
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(Base, true));
  reg.WriteString("DatabaseName", "x");
  EXPECT_TRUE(fs::exists(RegistryFileName(HKEY_CURRENT_USER)));
  EXPECT_EQ(RegistryFileName(HKEY_CURRENT_USER).rfind(dir, 0), 0u);
  if (saved) setenv("VELTRANE_CONFIG_DIR", keep.c_str(), 1);
}

// A store that cannot be written keeps working in memory and says why.
TEST_F(RegistryTest, AFailedSaveIsReportedAndRetried) {
  WriteTextFile(Dir / "blocker", "a file where the directory should be");
  SetRegistryDirectory((Dir / "blocker" / "veltrane").string());
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(Base, true));
  reg.WriteString("DatabaseName", "ORCL");
  EXPECT_NE(RegistryLastSaveError(), "");
  EXPECT_EQ(reg.ReadString("DatabaseName"), "ORCL");
  reg.CloseKey();
  // Once the directory can be made, the next change writes everything.
  fs::remove(Dir / "blocker");
  ASSERT_TRUE(reg.OpenKey(Base, true));
  reg.WriteInteger("Count", 1);
  EXPECT_EQ(RegistryLastSaveError(), "");
  ResetRegistry();
  TRegistry fresh;
  ASSERT_TRUE(fresh.OpenKey(Base, false));
  EXPECT_EQ(fresh.ReadString("DatabaseName"), "ORCL");
}

// Changes whose write failed are written on demand once it can be done, also when no change follows,
// and kept over a file another program changed meanwhile.
TEST_F(RegistryTest, ChangesAFailedSaveLeftAreWrittenOnDemand) {
  WriteTextFile(Dir / "blocker", "a file where the directory should be");
  SetRegistryDirectory((Dir / "blocker" / "veltrane").string());
  EXPECT_EQ(SaveUnsavedRegistry(), "");  // nothing held
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(Base, true));
  reg.WriteString("DatabaseName", "ORCL");
  reg.CloseKey();
  const String Error = SaveUnsavedRegistry();
  EXPECT_NE(Error, "");
  EXPECT_EQ(Error, RegistryLastSaveError());
  fs::remove(Dir / "blocker");
  fs::create_directories(Dir / "blocker" / "veltrane");
  WriteTextFile(RegistryFileName(HKEY_CURRENT_USER), "; Veltrane registry: HKEY_CURRENT_USER\n");
  {
    TRegistry meanwhile;
    ASSERT_TRUE(meanwhile.OpenKey(Base, false));
    EXPECT_EQ(meanwhile.ReadString("DatabaseName"), "ORCL");
  }
  EXPECT_EQ(SaveUnsavedRegistry(), "");
  EXPECT_EQ(RegistryLastSaveError(), "");
  EXPECT_EQ(SaveUnsavedRegistry(), "");
  ResetRegistry();
  TRegistry fresh;
  ASSERT_TRUE(fresh.OpenKey(Base, false));
  EXPECT_EQ(fresh.ReadString("DatabaseName"), "ORCL");
}

// The hives hold the stored logon password: whatever the directory and the
// files were, a write leaves them to the user alone.
TEST_F(RegistryTest, FilesArePrivateToTheUserAfterAnyWrite) {
  auto modeOf = [](const fs::path& p) {
    return static_cast<unsigned>(fs::status(p).permissions() & fs::perms::mask);
  };
  struct Case {
    const char* Name;
    bool Existing;  // file and directory there before, readable by all
  };
  for (const Case& c : {Case{"created by the store", false}, Case{"existing as 0644", true}}) {
    SCOPED_TRACE(c.Name);
    fs::path dir = Dir / (c.Existing ? "old" : "new/config");
    if (c.Existing) {
      fs::create_directories(dir);
      fs::permissions(dir, fs::perms(0755));
      WriteTextFile(dir / "user.reg", "[Software]\n");
      WriteTextFile(dir / "machine.reg", "[SOFTWARE]\n");
      fs::permissions(dir / "user.reg", fs::perms(0644));
      fs::permissions(dir / "machine.reg", fs::perms(0644));
    }
    SetRegistryDirectory(dir.string());
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      TRegistry reg;
      reg.SetRootKey(root);
      ASSERT_TRUE(reg.OpenKey(Base, true));
      reg.WriteString("Password", "TIGER");
    }
    EXPECT_EQ(modeOf(dir), 0700u);
    EXPECT_EQ(modeOf(dir / "user.reg"), 0600u);
    EXPECT_EQ(modeOf(dir / "machine.reg"), 0600u);
    // A later write of a file loosened from outside tightens it again.
    fs::permissions(dir / "user.reg", fs::perms(0666));
    {
      TRegistry reg;
      ASSERT_TRUE(reg.OpenKey(Base, false));
      reg.WriteInteger("Count", 1);
    }
    EXPECT_EQ(modeOf(dir / "user.reg"), 0600u);
  }
}

// Settings written by builds that named the hive files differently are taken
// over, not lost.
TEST_F(RegistryTest, AHiveUnderItsOldFileNameIsTakenOver) {
  fs::path dir = Dir / "older";
  fs::create_directories(dir);
  WriteTextFile(dir / "registry-user.txt", "");
  SetRegistryDirectory(dir.string());
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Base, true));
    reg.WriteString("UserName", "QORVEX");
  }
  ResetRegistry();
  fs::rename(dir / "user.reg", dir / "registry-user.txt");
  SetRegistryDirectory(dir.string());
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(Base, false));
  EXPECT_EQ(reg.ReadString("UserName"), "QORVEX");
  EXPECT_TRUE(fs::exists(dir / "user.reg"));
  EXPECT_FALSE(fs::exists(dir / "registry-user.txt"));
  EXPECT_EQ(RegistryFileName(HKEY_CURRENT_USER), (dir / "user.reg").string());
}

// An open key is found by its path whenever keys may have gone (a key deleted, the file read again), and
// lists its subkeys in order also when one is added between two calls.
TEST_F(RegistryTest, AnOpenKeyFollowsItsPathAndListsItsSubkeysInOrder) {
  HKEY key = 0, sub = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\A", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  for (const char* name : {"c", "a", "b"}) {
    ASSERT_EQ(RegCreateKeyEx(key, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_SUCCESS);
    RegCloseKey(sub);
  }
  auto nameAt = [&](DWORD index) {
    char name[16];
    DWORD size = sizeof name;
    LongInt rc = RegEnumKeyEx(key, index, name, &size, nullptr, nullptr, nullptr, nullptr);
    return rc == ERROR_SUCCESS ? std::string(name, size) : "#" + std::to_string(rc);
  };
  EXPECT_EQ(nameAt(0), "a");
  EXPECT_EQ(nameAt(1), "b");
  ASSERT_EQ(RegCreateKeyEx(key, "aa", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_SUCCESS);
  RegCloseKey(sub);
  EXPECT_EQ(nameAt(2), "b");
  EXPECT_EQ(nameAt(3), "c");
  EXPECT_EQ(nameAt(4), "#" + std::to_string(ERROR_NO_MORE_ITEMS));
  EXPECT_EQ(nameAt(1), "aa");

  // Deleted and made again, the key is the one its path now leads to.
  HKEY child = 0;
  ASSERT_EQ(RegOpenKeyEx(key, "b", 0, KEY_ALL_ACCESS, &child), ERROR_SUCCESS);
  const DWORD one = 1;
  ASSERT_EQ(RegSetValueEx(child, "V", 0, REG_DWORD, reinterpret_cast<const Byte*>(&one), 4), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteKey(key, "b"), ERROR_SUCCESS);
  DWORD type = 0, value = 0, size = 4;
  EXPECT_EQ(RegQueryValueEx(child, "V", nullptr, &type, reinterpret_cast<Byte*>(&value), &size), ERROR_KEY_DELETED);
  ASSERT_EQ(RegCreateKeyEx(key, "b", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_SUCCESS);
  RegCloseKey(sub);
  EXPECT_EQ(RegQueryValueEx(child, "V", nullptr, &type, reinterpret_cast<Byte*>(&value), &size), ERROR_FILE_NOT_FOUND);

  // Another program instance rewrites the file: the open keys read the new tree.
  WriteTextFile(UserFile().string() + ".new", "[Software\\A\\b]\n\"V\"=dword:7\n");
  fs::rename(UserFile().string() + ".new", UserFile());
  size = 4;
  EXPECT_EQ(RegQueryValueEx(child, "V", nullptr, &type, reinterpret_cast<Byte*>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(value, 7u);
  EXPECT_EQ(nameAt(0), "b");
  EXPECT_EQ(nameAt(1), "#" + std::to_string(ERROR_NO_MORE_ITEMS));
  RegCloseKey(child);
  RegCloseKey(key);
}
