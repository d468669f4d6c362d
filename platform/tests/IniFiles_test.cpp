#include "platform/IniFiles.h"

#include "platform/tests/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>

namespace fs = std::filesystem;

namespace {

class IniFileTest : public ::testing::Test {
protected:
  std::string Read() const { return ReadTextFile(File); }
  void Write(const std::string& text) const { WriteTextFile(File, text); }

  TTestDir Temp;
  const fs::path& Dir = Temp.Path();
  std::string File = Temp.File("layout.ini");
};

}  // namespace

// A write changes only its own line and keeps comments, blank lines and order.
TEST_F(IniFileTest, WritesKeepTheRestOfTheFile) {
  Write("; settings\r\n"
        "[Main]\r\n"
        "Width = 100\r\n"
        "; keep me\r\n"
        "Height=50\r\n"
        "\r\n"
        "[Other]\r\n"
        "x=1\r\n");
  TIniFile ini(File);
  ini.WriteInteger("MAIN", "width", 120);
  ini.WriteString("Main", "Caption", "Data");
  ini.WriteString("New", "A", "b");
  EXPECT_EQ(Read(),
            "; settings\r\n"
            "[Main]\r\n"
            "Width=120\r\n"
            "; keep me\r\n"
            "Height=50\r\n"
            "Caption=Data\r\n"
            "\r\n"
            "[Other]\r\n"
            "x=1\r\n"
            "\r\n"
            "[New]\r\n"
            "A=b\r\n");
}

TEST_F(IniFileTest, ValuesComeBackAsWritten) {
  TIniFile ini(File);
  const String values[] = {"plain", "", "  padded  ", "\"quoted\"", "'single'", "a=b;c",
                           "caf\xE9", "\"", "x\""};
  int i = 0;
  for (const String& v : values) ini.WriteString("S", "V" + std::to_string(i++), v);
  TIniFile again(File);
  i = 0;
  for (const String& v : values) EXPECT_EQ(again.ReadString("S", "V" + std::to_string(i++), "?"), v);
  // Hand-written values: blanks trimmed and one pair of quotes removed.
  Write("[S]\nA =  spaced out \nB=\" kept \"\nC='x'\n");
  EXPECT_EQ(ini.ReadString("s", "a", ""), "spaced out");
  EXPECT_EQ(ini.ReadString("S", "B", ""), " kept ");
  EXPECT_EQ(ini.ReadString("S", "C", ""), "x");
  EXPECT_EQ(ini.ReadString("S", "Missing", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadString("Nowhere", "A", "dflt"), "dflt");
}

TEST_F(IniFileTest, NumbersAndBooleans) {
  Write("[N]\nHex=0x1F\nDollar=$10\nBad=12abc\nNeg=-5\nOn=1\nOff=0\nTwo=2\n");
  TIniFile ini(File);
  struct Case {
    const char* Ident;
    Integer Expected;
  } cases[] = {{"Hex", 31}, {"Dollar", 16}, {"Bad", -1}, {"Neg", -5}, {"Missing", -1}};
  for (const Case& c : cases) EXPECT_EQ(ini.ReadInteger("N", c.Ident, -1), c.Expected) << c.Ident;
  EXPECT_TRUE(ini.ReadBool("N", "On", false));
  EXPECT_FALSE(ini.ReadBool("N", "Off", true));
  EXPECT_TRUE(ini.ReadBool("N", "Two", false));
  EXPECT_TRUE(ini.ReadBool("N", "Missing", true));
  ini.WriteBool("N", "Flag", true);
  EXPECT_EQ(ini.ReadString("N", "Flag", ""), "1");
  ini.WriteFloat("N", "F", 2.5);
  EXPECT_EQ(ini.ReadFloat("N", "F", 0), 2.5);
  EXPECT_EQ(ini.ReadFloat("N", "Bad", 7.0), 7.0);
}

// The grid layout lists sections, erases those under a prefix and rewrites.
TEST_F(IniFileTest, SectionsAreListedErasedAndDeleted) {
  Write("[Form_Grid]\nShowGrid=1\n[Form_Grid\\Columns\\Col1]\nWidth=10\n; note\n"
        "[Form_Grid\\Columns\\Col2]\nWidth=20\n[Other]\nA=1\nB=2\n");
  TIniFile ini(File);
  EXPECT_EQ(ini.SectionNames(), (std::vector<String>{"Form_Grid", "Form_Grid\\Columns\\Col1",
                                                     "Form_Grid\\Columns\\Col2", "Other"}));
  EXPECT_EQ(ini.SectionIdents("other"), (std::vector<String>{"A", "B"}));
  TStringList list;
  ini.ReadSectionValues("Other", &list);
  EXPECT_EQ(list.CommaText(), "A=1,B=2");
  ini.ReadSection("Form_Grid\\Columns\\Col2", &list);
  EXPECT_EQ(list.CommaText(), "Width");
  EXPECT_TRUE(ini.SectionExists("FORM_GRID"));
  EXPECT_TRUE(ini.ValueExists("Other", "b"));
  EXPECT_FALSE(ini.ValueExists("Other", "C"));
  ini.EraseSection("Form_Grid\\Columns\\Col1");
  ini.DeleteKey("Other", "A");
  EXPECT_EQ(Read(), "[Form_Grid]\nShowGrid=1\n[Form_Grid\\Columns\\Col2]\nWidth=20\n[Other]\nB=2\n");
}

// Linear, not quadratic: listing the sections of a large file costs at most about ten times what reading
// the file costs, where a quadratic listing costs hundreds of times as much. Both are measured on the same
// data in the same round, as this thread's processor time, so a machine busy with other programs slows
// both alike; it would have to favour the reading in every round to fail the test.
TEST_F(IniFileTest, ManySectionsListInLinearTime) {
  const int count = 32000;
  std::string text;
  for (int i = 0; i < count; ++i) text += "[S" + std::to_string(i) + "]\nK=1\n";
  text += "[s0]\n";
  Write(text);
  std::chrono::nanoseconds reading{}, listing{};
  for (int round = 0; round < 3; ++round) {
    auto start = ThreadCpuTime();
    TMemIniFile ini(File);
    reading = ThreadCpuTime() - start;
    start = ThreadCpuTime();
    std::vector<String> names = ini.SectionNames();
    listing = ThreadCpuTime() - start;
    ASSERT_EQ(names.size(), static_cast<size_t>(count));
    EXPECT_EQ(names.back(), "S" + std::to_string(count - 1));
    if (listing < 50 * reading) break;
  }
  EXPECT_LT(listing, 50 * reading) << "reading the file took " << reading.count() << " ns, listing its sections "
                                   << listing.count() << " ns";
}

// The last value of a file without a final line end may end in CR; saving keeps it.
TEST_F(IniFileTest, AValueEndingInCrKeepsItAcrossSaves) {
  Write("[S]\nA=1\nB=x\r");
  for (int round = 0; round < 2; ++round) {
    TMemIniFile ini(File);
    EXPECT_EQ(ini.ReadString("S", "A", ""), "1");
    EXPECT_EQ(ini.ReadString("S", "B", ""), "x\r");
    ini.WriteString("S", "A", "1");
    ini.UpdateFile();
  }
}

TEST_F(IniFileTest, IniFileSharesTheDiskMemIniFileWaitsForUpdate) {
  TIniFile a(File), b(File);
  a.WriteString("S", "K", "1");
  EXPECT_EQ(b.ReadString("S", "K", ""), "1");
  Write("[S]\nK=2\n");  // changed by someone else
  EXPECT_EQ(a.ReadString("S", "K", ""), "2");

  TMemIniFile mem(File);
  mem.WriteString("S", "K", "3");
  EXPECT_EQ(a.ReadString("S", "K", ""), "2");
  mem.UpdateFile();
  EXPECT_EQ(a.ReadString("S", "K", ""), "3");
  EXPECT_EQ(mem.GetLines(), (std::vector<String>{"[S]", "K=3"}));
}

TEST_F(IniFileTest, FailuresAreReportedNotSwallowed) {
  TIniFile ini((Dir / "missing-dir" / "x.ini").string());
  EXPECT_EQ(ini.ReadString("S", "K", "dflt"), "dflt");
  EXPECT_THROW(ini.WriteString("S", "K", "v"), EIniFileException);
  TIniFile ok(File);
  EXPECT_THROW(ok.WriteString("S", "K", "two\nlines"), EIniFileException);
  EXPECT_THROW(ok.WriteString("S", "a=b", "v"), EIniFileException);
  EXPECT_FALSE(fs::exists(File));

  // A file marked read-only is refused, also to a user allowed to replace it.
  Write("[S]\nK=1\n");
  fs::permissions(File, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_THROW(ok.WriteString("S", "K", "2"), EIniFileException);
  TMemIniFile mem(File);
  mem.WriteString("S", "K", "3");
  EXPECT_THROW(mem.UpdateFile(), EIniFileException);
  EXPECT_EQ(Read(), "[S]\nK=1\n");
  fs::permissions(File, fs::perms::owner_write, fs::perm_options::add);
  ok.WriteString("S", "K", "4");
  EXPECT_EQ(ok.ReadString("S", "K", ""), "4");
}

// A name given twice: the first section of it is read and written, a later one takes its place once it is
// erased; sections written anew go after everything else.
TEST_F(IniFileTest, ARepeatedSectionIsReadAsTheFirstOfItsName) {
  Write("; top\n[A]\nK=1\n[b]\nK=2\n[a]\nK=3\nL=4\n");
  TMemIniFile ini(File);
  EXPECT_EQ(ini.SectionNames(), (std::vector<String>{"A", "b"}));
  EXPECT_EQ(ini.ReadString("a", "K", ""), "1");
  EXPECT_EQ(ini.ReadString("A", "L", "none"), "none");
  ini.WriteString("a", "M", "5");
  ini.EraseSection("A");
  EXPECT_EQ(ini.ReadString("A", "K", ""), "3");
  EXPECT_EQ(ini.SectionNames(), (std::vector<String>{"b", "a"}));
  ini.EraseSection("a");
  EXPECT_FALSE(ini.SectionExists("A"));
  ini.WriteString("A", "K", "6");
  ini.WriteString("C", "K", "7");
  EXPECT_EQ(ini.GetLines(), (std::vector<String>{"; top", "[b]", "K=2", "", "[A]", "K=6", "", "[C]", "K=7"}));
  ini.SetLines({"[X]", "K=1", "[x]", "K=2"});
  EXPECT_EQ(ini.ReadString("X", "K", ""), "1");
  EXPECT_EQ(ini.SectionNames(), (std::vector<String>{"X"}));
}

// A section of many values: each is found by name (the first of a repeated one), changed in place,
// deleted and added after the last, and the lines keep their order.
TEST_F(IniFileTest, ASectionOfManyValuesKeepsItsOrder) {
  std::string text = "[S]\n";
  for (int i = 0; i < 100; ++i) text += "V" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  text += "v7=again\n\n[T]\nK=1\n";
  Write(text);
  TMemIniFile ini(File);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(ini.ReadInteger("s", "v" + std::to_string(i), -1), i);
  ini.WriteString("S", "V50", "changed");
  ini.DeleteKey("S", "V10");
  ini.WriteString("S", "Added", "yes");
  ini.DeleteKey("S", "V7");
  EXPECT_EQ(ini.ReadString("S", "V7", ""), "again");
  EXPECT_EQ(ini.ReadString("S", "V50", ""), "changed");
  EXPECT_EQ(ini.ReadString("S", "V11", ""), "11");
  EXPECT_EQ(ini.ReadString("S", "V10", "gone"), "gone");
  std::vector<String> idents = ini.SectionIdents("S");
  ASSERT_EQ(idents.size(), 100u);
  EXPECT_EQ(idents[7], "V8");
  EXPECT_EQ(idents[9], "V11");
  EXPECT_EQ(idents[97], "V99");
  EXPECT_EQ(idents[98], "v7");
  EXPECT_EQ(idents[99], "Added");
  ini.UpdateFile();
  const std::string saved = Read();
  EXPECT_NE(saved.find("V99=99\nv7=again\nAdded=yes\n\n[T]\nK=1\n"), std::string::npos) << saved;
}

// Saving writes every line back as it was read, each ending as the file's lines end (CR LF when any did);
// setting the lines it gives back writes the same.
TEST_F(IniFileTest, SavingWritesTheLinesBackAsRead) {
  struct Case {
    const char *Text, *Saved;
  } cases[] = {
      {"; c\r\n[A]\r\nK = 1 \r\n\r\n[B]\r\nL=2\r\n", "; c\r\n[A]\r\nK = 1 \r\n\r\n[B]\r\nL=2\r\n"},
      {"[A]\nK=1\n\n", "[A]\nK=1\n\n"},
      {"[A]\nK=1", "[A]\nK=1\n"},
      {"[A]\r\nK=1\nL=2\n", "[A]\r\nK=1\r\nL=2\r\n"},
      {"", ""},
      {"\n", "\n"},
      {"x\r", "x\r\r\n"},
      {"A\r\r\nB\n", "A\r\r\nB\r\n"},
      {"  [A]  \n\tK\t=\tv\t\n;[B]\n[]\nno value\n", "  [A]  \n\tK\t=\tv\t\n;[B]\n[]\nno value\n"},
  };
  for (const Case& c : cases) {
    Write(c.Text);
    TMemIniFile ini(File);
    ini.UpdateFile();
    EXPECT_EQ(Read(), c.Saved) << c.Text;
    ini.SetLines(ini.GetLines());
    ini.UpdateFile();
    EXPECT_EQ(Read(), c.Saved) << c.Text;
  }
}

// Many sections erased, values added to those left and one value written over many times: the lines
// that stay keep their order and text, every section and value is still found, and a new section of
// an erased name goes at the end.
TEST_F(IniFileTest, ManyChangesKeepTheOtherLines) {
  std::string text = "; head\n[Big]\n";
  for (int k = 0; k < 40; ++k) text += "B" + std::to_string(k) + "=" + std::to_string(k) + "\n";
  for (int i = 0; i < 200; ++i) text += "\n[S" + std::to_string(i) + "]\nK=" + std::to_string(i) + "\n";
  Write(text);
  TMemIniFile ini(File);
  EXPECT_EQ(ini.ReadString("big", "b39", ""), "39");
  for (int i = 0; i < 200; ++i)
    if (i % 4 != 3) ini.EraseSection("s" + std::to_string(i));
  for (int i = 3; i < 200; i += 4) ini.WriteString("S" + std::to_string(i), "N", "new" + std::to_string(i));
  const String wide(400, 'w');
  for (int round = 0; round < 400; ++round) ini.WriteString("S7", "k", round % 2 ? wide : "x");
  ini.DeleteKey("Big", "B0");
  ini.WriteString("S0", "K", "back");

  std::vector<String> want{"; head", "[Big]"};
  for (int k = 1; k < 40; ++k) want.push_back("B" + std::to_string(k) + "=" + std::to_string(k));
  want.push_back("");
  std::vector<String> sections{"Big"};
  for (int i = 3; i < 200; i += 4) {
    String n = std::to_string(i);
    for (String line : {"[S" + n + "]", "K=" + (i == 7 ? wide : n), "N=new" + n, String()}) want.push_back(line);
    sections.push_back("S" + n);
  }
  for (String line : {"[S0]", "K=back"}) want.push_back(line);
  sections.push_back("S0");
  EXPECT_EQ(ini.GetLines(), want);
  EXPECT_EQ(ini.SectionNames(), sections);
  EXPECT_EQ(ini.ReadString("BIG", "B39", ""), "39");
  EXPECT_EQ(ini.ReadString("Big", "B0", "gone"), "gone");
  EXPECT_EQ(ini.ReadString("s199", "n", ""), "new199");
  EXPECT_FALSE(ini.SectionExists("S1"));
  ini.UpdateFile();
  EXPECT_EQ(TMemIniFile(File).GetLines(), want);
}

// Sections asked for in any order, the one after the last found among them, are found as their names
// stand: a later section of a repeated name is read only once the first is erased.
TEST_F(IniFileTest, SectionsAreFoundInAnyOrderAsked) {
  Write("[A]\nK=1\n[B]\nK=2\n[a]\nK=3\n[C]\nK=4\n");
  TMemIniFile ini(File);
  struct Step {
    const char *Erase, *Section, *Want;
  } steps[] = {{nullptr, "B", "2"}, {nullptr, "a", "1"}, {nullptr, "C", "4"}, {nullptr, "b", "2"},
               {nullptr, "D", "-"}, {nullptr, "A", "1"}, {"a", "B", "2"},     {nullptr, "A", "3"},
               {nullptr, "c", "4"}, {"A", "B", "2"},     {nullptr, "a", "-"}, {nullptr, "C", "4"}};
  for (const Step& s : steps) {
    if (s.Erase) ini.EraseSection(s.Erase);
    EXPECT_EQ(ini.ReadString(s.Section, "K", "-"), s.Want) << s.Section;
  }
}
