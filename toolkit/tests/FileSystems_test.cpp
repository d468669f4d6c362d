/*
 * Exercises the file systems that can stand in for the disk: the default one over real files, one
 * that treats a component's property as a file, and one that treats the resources inside a PE
 * image as files. The tests share a fixture that gives each its own temporary directory, and they
 * compare exception messages as plain strings. Streams opened for writing on the two virtual
 * systems hand their bytes over when they are freed, so errors and results are checked after Free
 * and not after WriteBuffer. The PE images are built in memory, byte by byte, so that exact
 * contents and file sizes can be compared.
 */
#include "toolkit/dccommon.h"
#include "toolkit/dcsystem.h"

#include "platform/tests/ControlsTestKit.h"
#include "platform/tests/TestFiles.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// A file that can't be opened reads as an empty string, so a comparison with non-empty bytes fails
// instead of throwing.
std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the old contents. The stream closes on return, so the bytes are in the file before the
// code under test opens it.
void WriteAll(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

// The fallback text makes a missing exception show up as a readable mismatch. Only Exception is
// caught; another type leaves the helper and fails the test.
String ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (Exception& e) {
    return e.Message();
  }
  return "(no error)";
}

// A small 32-bit PE image: .text, then .rsrc holding RCDATA "MYTEXT" =
// "hello" and a BITMAP also named "MYTEXT"; with RsrcLast false a .data
// section follows the resources; Plus makes it a 64-bit image.
std::string BuildPE(bool RsrcLast, bool Plus = false) {
  // The first 0x600 bytes are 0x400 of headers and 0x200 of .text. Resources follow at 0x600 and
  // the optional .data at 0x800, so the image is 2048 bytes with two sections and 2560 with three.
  // These offsets must agree with the raw positions given to section() below.
  std::string b(0x600, '\0');
  // The put and replace calls overwrite bytes in place, low byte first, and leave the buffer's
  // length alone.
  auto put16 = [&](size_t at, uint16_t v) { b[at] = char(v), b[at + 1] = char(v >> 8); };
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = char(v >> (8 * i));
  };
  b[0] = 'M', b[1] = 'Z';
  // The field at 60 points to the PE signature at 64. The file header then starts at 68 and the
  // optional header at 88.
  put32(60, 64);
  // The explicit length keeps the two zero bytes; a bare literal would end after "PE".
  b.replace(64, 4, std::string("PE\0\0", 4));
  const uint16_t sections = RsrcLast ? 2 : 3;
  put16(68, 0x14C);
  put16(70, sections);
  const size_t optSize = Plus ? 240 : 224;
  put16(84, uint16_t(optSize));
  const size_t opt = 88;
  // The 64-bit optional header has 16 more bytes ahead of its data directories, so their start and
  // the header's size both move by 16.
  const size_t dirs = opt + (Plus ? 112 : 96);
  put16(opt, Plus ? 0x20B : 0x10B);
  put32(opt + 8, 0x200 * (sections - 1));
  put32(opt + 32, 0x1000);
  put32(opt + 36, 0x200);
  // One 0x1000 page for the headers plus one for each section: 0x3000 with two sections, 0x4000
  // with three.
  put32(opt + 56, 0x1000 * (sections + 1));
  put32(opt + 60, 0x400);
  put32(dirs - 4, 16);
  // The resource directory is the third 8-byte entry, hence dirs + 16. Its size of 197 ends right
  // after "hello", which starts at 192 and takes 5 bytes.
  put32(dirs + 16, 0x2000);
  put32(dirs + 20, 197);
  // Section headers are 40 bytes each, directly after the optional header. va is the address in
  // memory and raw the offset in the file.
  auto section = [&](int i, const char* name, uint32_t va, uint32_t raw) {
    size_t h = opt + optSize + size_t(i) * 40;
    b.replace(h, std::strlen(name), name);
    put32(h + 8, 0x200);
    put32(h + 12, va);
    put32(h + 16, 0x200);
    put32(h + 20, raw);
  };
  section(0, ".text", 0x1000, 0x400);
  section(1, ".rsrc", 0x2000, 0x600);
  if (!RsrcLast) section(2, ".data", 0x3000, 0x800);

  // Offsets in r count from the start of .rsrc. The root directory is at 0, type directories at 32
  // and 56, language directories at 80 and 104, data entries at 128 and 144, the name at 160, and
  // the contents at 176 and 192.
  std::string r(0x200, '\0');
  auto r16 = [&](size_t at, uint16_t v) { r[at] = char(v), r[at + 1] = char(v >> 8); };
  auto r32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) r[at + i] = char(v >> (8 * i));
  };
  // A directory is a 16-byte header followed by 8-byte entries; the counts of named and numbered
  // entries sit at 12 and 14.
  auto dir = [&](size_t at, uint16_t named, uint16_t ids) { r16(at + 12, named), r16(at + 14, ids); };
  dir(0, 0, 2);
  // The high bit marks an offset to a subdirectory. Without it the offset leads to a data entry,
  // as at the language level below.
  r32(16, 2), r32(20, 0x80000000 | 32);   // BITMAP
  r32(24, 10), r32(28, 0x80000000 | 56);  // RCDATA
  for (size_t typeDir : {32u, 56u}) {
    dir(typeDir, 1, 0);
    // In the first half of an entry the high bit marks a name string instead of a number. Both
    // types point to the one string at 160.
    r32(typeDir + 16, 0x80000000 | 160);
    r32(typeDir + 20, 0x80000000 | uint32_t(typeDir == 32 ? 80 : 104));
  }
  for (size_t langDir : {80u, 104u}) {
    dir(langDir, 0, 1);
    r32(langDir + 16, 0x409);
    r32(langDir + 20, uint32_t(langDir == 80 ? 128 : 144));
  }
  // Data entries hold memory addresses, not offsets within the section, so .rsrc's 0x2000 is
  // added.
  r32(128, 0x2000 + 176), r32(132, 16);  // the bitmap's bytes
  r32(144, 0x2000 + 192), r32(148, 5);
  // The name is a 16-bit length and then 16-bit characters without a terminator: 2 + 12 bytes from
  // 160 end at 174, short of the contents at 176.
  r16(160, 6);
  for (int i = 0; i < 6; i++) r16(162 + size_t(i) * 2, uint16_t("MYTEXT"[i]));
  r.replace(176, 16, "BITMAPBYTES-1234");
  r.replace(192, 5, "hello");
  b += r;
  if (!RsrcLast) b += std::string(0x200, 'D');
  return b;
}

class FileSystemTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    std::string templ = (std::filesystem::temp_directory_path() / "veltrane-fs-XXXXXX").string();
    // mkdtemp overwrites the six X's in the buffer, so templ holds the real path only after this
    // call.
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    Dir = templ;
  }
  void TearDown() override {
    ControlsTest::TearDown();
    std::filesystem::remove_all(Dir);
  }
  // An empty Name gives the directory with a trailing separator, the form that ExtractFilePath is
  // compared with.
  String In(const char* Name) const { return (Dir / Name).string(); }
  std::filesystem::path Dir;
};

// A component with a string list and a string property.
class TTextHolder : public TComponent {
  DECLARE_CLASS(TTextHolder, TComponent)
  explicit TTextHolder(TComponent* Owner) : TComponent(Owner), FLines(new TStringList()) {}
  ~TTextHolder() override { delete FLines; }
  TStrings* Lines() const { return FLines; }
  // Assign copies the strings, so the caller keeps its list and FLines stays the object's own.
  void SetLines(TStrings* Value) { FLines->Assign(Value); }
  String Title;
  Integer Count = 0;

private:
  TStringList* FLines;
};
// Publishing makes the members reachable by name, which is how TPropFileSystem finds them. Count
// is there as a property that can't serve as a file.
IMPLEMENT_CLASS(TTextHolder, p) {
  p.Prop("Lines", &TTextHolder::Lines, &TTextHolder::SetLines);
  p.Prop("Title", &TTextHolder::Title);
  p.Prop("Count", &TTextHolder::Count);
}

String StreamText(TStream* S) {
  String text(static_cast<size_t>(S->Size()), '\0');
  // Rewinds before reading and leaves the position at the end, so a later write on the same stream
  // appends.
  S->SetPosition(0);
  if (!text.empty()) S->ReadBuffer(text.data(), static_cast<Integer>(text.size()));
  return text;
}

}  // namespace

TEST_F(FileSystemTest, DiskFilesAreCheckedRenamedAndGivenTemporaryNames) {
  TFileSystem* fs = DefaultFileSystem();
  EXPECT_EQ(fs, DefaultFileSystem());
  EXPECT_FALSE(fs->IsVirtual());
  fs->CheckedDelete(In("missing.txt"));  // silent
  EXPECT_EQ(ErrorOf([&] { fs->CheckedRename("a.txt", "b.txt"); }), "Can't rename file a.txt to file b.txt");

  WriteAll(Dir / "unit.pas", "x");
  String temp;
  fs->GetTempFileName(In("unit.pas"), temp);
  EXPECT_EQ(ExtractFilePath(temp), In(""));
  EXPECT_EQ(ExtractFileName(temp).substr(0, 3), "uni");
  EXPECT_TRUE(FileExists(temp));
  EXPECT_EQ(FileSize(temp), 0);
  String other;
  // The first temporary file still exists, so the second call has to pick another name.
  fs->GetTempFileName(In("unit.pas"), other);
  EXPECT_NE(other, temp);

  // A non-empty start value shows that a failed call clears the name.
  temp = "x";
  EXPECT_EQ(ErrorOf([&] { fs->GetTempFileName(In("nowhere/unit.pas"), temp); }), "Can't create temporary filename");
  EXPECT_EQ(temp, "");

  String backup;
  fs->GetBackupFileName("unit.pas", backup);
  EXPECT_EQ(backup, "unit.~pa");
  EXPECT_FALSE(fs->IsReadOnly(In("unit.pas")));
  std::filesystem::permissions(Dir / "unit.pas", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  EXPECT_TRUE(fs->IsReadOnly(In("unit.pas")));
  EXPECT_FALSE(fs->IsReadOnly(In("missing.txt")));

  // Renaming works on the read-only file because it changes the directory and not the file.
  fs->CheckedRename(In("unit.pas"), In("unit2.pas"));
  EXPECT_TRUE(fs->FileExists(In("unit2.pas")));
  std::unique_ptr<TStream> s(fs->OpenFileStream(In("unit2.pas"), fmOpenRead));
  EXPECT_EQ(StreamText(s.get()), "x");
}

TEST_F(FileSystemTest, APropertyIsAFileOfItsComponent) {
  TForm* f = form();
  auto* holder = new TTextHolder(f);
  holder->Lines()->Add("a");
  holder->Lines()->Add("b");
  auto* fs = new TPropFileSystem(f);
  EXPECT_EQ(ErrorOf([&] { delete fs->OpenFileStream("any", fmOpenRead); }), "Component doesn't exist");
  EXPECT_FALSE(fs->FileExists("any"));
  fs->SetComponent(holder);
  fs->SetPropName("Lines");
  EXPECT_TRUE(fs->FileExists("any"));
  EXPECT_TRUE(fs->IsVirtual());

  TStream* read = fs->OpenFileStream("any", fmOpenRead);
  EXPECT_EQ(StreamText(read), "a\r\nb\r\n");
  // A stream opened for reading takes the write in memory, but freeing it leaves the property as
  // it was.
  read->WriteBuffer("zz", 2);
  read->Free();
  EXPECT_EQ(holder->Lines()->Text(), "a\r\nb\r\n");

  for (Word mode : {fmOpenWrite, fmCreate}) {
    // Refilled on each pass so that both modes have old text to discard. The stream starts empty
    // and its contents replace the two lines with one.
    holder->Lines()->SetText("a\r\nb\r\n");
    TStream* write = fs->OpenFileStream("any", mode);
    EXPECT_EQ(write->Size(), 0) << mode;
    write->WriteBuffer("x", 1);
    write->Free();
    EXPECT_EQ(holder->Lines()->Count(), 1) << mode;
    EXPECT_EQ(holder->Lines()->Strings(0), "x") << mode;
  }
  // Read-write mode starts with the current text. StreamText leaves the position at the end, so
  // "y" lands after "x".
  TStream* both = fs->OpenFileStream("any", fmOpenReadWrite);
  EXPECT_EQ(StreamText(both), "x\r\n");
  both->Write("y\r\n", 3);
  both->Free();
  EXPECT_EQ(holder->Lines()->Text(), "x\r\ny\r\n");

  fs->SetPropName("Title");
  EXPECT_TRUE(fs->FileExists("any"));
  fs->SetPropName("Count");
  EXPECT_FALSE(fs->FileExists("any"));
  fs->SetPropName("Nothing");
  EXPECT_FALSE(fs->FileExists("any"));

  // Freed under an open stream: the stream writes nowhere.
  fs->SetPropName("Lines");
  TStream* orphan = fs->OpenFileStream("any", fmOpenWrite);
  delete holder;
  EXPECT_EQ(fs->Component(), nullptr);
  orphan->WriteBuffer("x", 1);
  orphan->Free();
}

TEST_F(FileSystemTest, ComponentPtrShowsTheFullAddressAndBindsOnlyLiveComponents) {
  TForm* f = form();
  auto* holder = new TTextHolder(f);
  auto* fs = new TPropFileSystem(f);
  // The text has a fixed width: a dollar sign and two hex digits for each byte of a pointer, all
  // zeros when no component is set.
  EXPECT_EQ(fs->ComponentPtr(), "$" + String(sizeof(Pointer) * 2, '0'));
  fs->SetComponent(holder);
  String text = fs->ComponentPtr();
  ASSERT_EQ(text.size(), 1 + sizeof(Pointer) * 2);
  EXPECT_EQ(text[0], '$');
  EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF", 1), String::npos) << text;

  auto* other = new TPropFileSystem(nullptr);
  other->SetComponentPtr(text);
  EXPECT_EQ(other->Component(), holder);
  TTextHolder stray(nullptr);  // no owner anywhere: unknown
  // The other system is bound to holder at this point, so the first value also shows that an
  // unknown address clears the old binding. The last value is a real address with one digit too
  // many.
  for (const String& v : {String("$12345678"), String("junk"), String(""), fs->ComponentPtr() + "0"}) {
    other->SetComponentPtr(v);
    EXPECT_EQ(other->Component(), nullptr) << v;
  }
  fs->SetComponent(&stray);
  other->SetComponentPtr(fs->ComponentPtr());
  EXPECT_EQ(other->Component(), nullptr);
  // The form owns fs, which outlives stray, so the pointer is dropped first.
  fs->SetComponent(nullptr);
  delete other;
}

TEST_F(FileSystemTest, ResourcesOfAPEFileAreReadAndRewritten) {
  for (bool plus : {false, true}) {
    SCOPED_TRACE(plus ? "64-bit" : "32-bit");
    const std::string original = BuildPE(true, plus);
    WriteAll(Dir / "app.exe", original);
    TResFileSystem fs(nullptr);
    fs.SetFileName(In("app.exe"));
    EXPECT_TRUE(fs.IsVirtual());
    // A name is the type, a backslash and the resource name. An extension is ignored, and so is
    // case. A name without a type, or under another type, isn't found.
    EXPECT_TRUE(fs.FileExists("RCDATA\\MYTEXT.txt"));
    EXPECT_TRUE(fs.FileExists("rcdata\\mytext"));
    EXPECT_TRUE(fs.FileExists("BITMAP\\MYTEXT"));
    EXPECT_FALSE(fs.FileExists("RCDATA\\NOPE"));
    EXPECT_FALSE(fs.FileExists("MYTEXT"));
    EXPECT_FALSE(fs.FileExists("ICON\\MYTEXT"));

    std::unique_ptr<TStream> read(fs.OpenFileStream("RCDATA\\MYTEXT.txt", fmOpenRead));
    EXPECT_EQ(StreamText(read.get()), "hello");
    // Closing the stream first gives a write-back the chance to happen before the bytes are
    // compared.
    read.reset();
    EXPECT_EQ(ReadAll(Dir / "app.exe"), original);  // nothing written unchanged

    TStream* write = fs.OpenFileStream("RCDATA\\MYTEXT.txt", fmCreate);
    write->WriteBuffer("hello, world", 12);
    write->Free();
    std::string grown = ReadAll(Dir / "app.exe");
    // Seven more bytes of data make the file grow by exactly 4096, from 2048 to 6144.
    EXPECT_EQ(grown.size(), original.size() + 4096);
    std::unique_ptr<TStream> again(fs.OpenFileStream("RCDATA\\MYTEXT.txt", fmOpenRead));
    EXPECT_EQ(StreamText(again.get()), "hello, world");
    // The bitmap has the same name under another type and must come through the rewrite unchanged.
    std::unique_ptr<TStream> bitmap(fs.OpenFileStream("BITMAP\\MYTEXT", fmOpenRead));
    EXPECT_EQ(StreamText(bitmap.get()), "BITMAPBYTES-1234");
  }
}

TEST_F(FileSystemTest, ARewriteThatCannotBeDoneLeavesTheFileAsItWas) {
  // The .data section after the resources is what makes this rewrite fail.
  const std::string original = BuildPE(false);
  WriteAll(Dir / "lib.dll", original);
  TResFileSystem fs(nullptr);
  fs.SetFileName(In("lib.dll"));
  EXPECT_TRUE(fs.FileExists("RCDATA\\MYTEXT"));
  TStream* write = fs.OpenFileStream("RCDATA\\MYTEXT.txt", fmOpenWrite);
  write->WriteBuffer("hello, world", 12);
  EXPECT_EQ(ErrorOf([&] { write->Free(); }), "Error updating resource");
  delete write;  // a failed Free leaves the stream; delete does not write again
  EXPECT_EQ(ReadAll(Dir / "lib.dll"), original);

  WriteAll(Dir / "plain.txt", std::string(200, 'x'));
  fs.SetFileName(In("plain.txt"));
  EXPECT_FALSE(fs.FileExists("RCDATA\\MYTEXT"));
  // Opening succeeds even though the file is no PE image; the format error is raised by Free.
  TStream* bad = fs.OpenFileStream("RCDATA\\MYTEXT", fmCreate);
  bad->WriteBuffer("x", 1);
  EXPECT_EQ(ErrorOf([&] { bad->Free(); }), "Invalid file format");
  delete bad;
  EXPECT_EQ(ReadAll(Dir / "plain.txt"), std::string(200, 'x'));

  WriteAll(Dir / "app.exe", BuildPE(true));
  fs.SetFileName(In("app.exe"));
  // Even fmCreate only replaces a resource that exists and doesn't add a new one.
  TStream* missing = fs.OpenFileStream("RCDATA\\OTHER", fmCreate);
  missing->WriteBuffer("x", 1);
  EXPECT_EQ(ErrorOf([&] { missing->Free(); }), "Resource not found");
  delete missing;
}

// A program rewritten stays a program (its permissions kept), and a disk that fills up while its new
// bytes go out leaves it as it was.
TEST_F(FileSystemTest, ARewrittenFileKeepsItsPermissionsOrItsOldBytes) {
  const std::string original = BuildPE(true);
  WriteAll(Dir / "app.exe", original);
  // 0750 is unlike the mode a newly created file normally gets, so a replacement that lost the
  // permissions would show.
  std::filesystem::permissions(Dir / "app.exe", std::filesystem::perms(0750));
  TResFileSystem fs(nullptr);
  fs.SetFileName(In("app.exe"));
  TStream* write = fs.OpenFileStream("RCDATA\\MYTEXT.txt", fmCreate);
  write->WriteBuffer("hello, world", 12);
  {
    // The limit holds only inside this block, and half the image's size makes the write fail part
    // of the way through.
    TFullDisk full(original.size() / 2);
    EXPECT_EQ(ErrorOf([&] { write->Free(); }), "Cannot write file \"" + In("app.exe") + "\". File too large");
  }
  delete write;
  EXPECT_EQ(ReadAll(Dir / "app.exe"), original);
  EXPECT_TRUE(LeftTemporaryFiles(Dir).empty());
  // The same write again, now with room, shows that the failure left the file system usable.
  write = fs.OpenFileStream("RCDATA\\MYTEXT.txt", fmCreate);
  write->WriteBuffer("hello, world", 12);
  write->Free();
  EXPECT_EQ(ReadAll(Dir / "app.exe").size(), original.size() + 4096);
  EXPECT_EQ(std::filesystem::status(Dir / "app.exe").permissions(), std::filesystem::perms(0750));
}

// A known type name gives its number and an empty TypeName; an unknown one gives 0 and keeps the
// name. "MYTYPE\Data.bin" becomes 0, "MYTYPE" and "Data". Without a backslash the whole result is
// empty.
TEST(ResourceNames, TypesComeFromTheStandardNames) {
  struct Case {
    const char* Name;
    Integer Type;
    const char* TypeName;
    const char* Res;
  } cases[] = {{"RCDATA\\MYTEXT.txt", 10, "", "MYTEXT"}, {"cursor\\Arrow", 1, "", "Arrow"},
               {"ANIICON\\X", 22, "", "X"},               {"PLUGPLAY\\P", 19, "", "P"},
               {"VERSION\\1", 16, "", "1"},                {"MYTYPE\\Data.bin", 0, "MYTYPE", "Data"},
               {"MYTEXT", 0, "", ""}};
  for (const Case& c : cases) {
    TResourceId id = ParseResourceFileName(c.Name);
    EXPECT_EQ(id.TypeId, c.Type) << c.Name;
    EXPECT_EQ(id.TypeName, c.TypeName) << c.Name;
    EXPECT_EQ(id.Name, c.Res) << c.Name;
  }
  EXPECT_NE(GetClass("TWin32FileSystem"), nullptr);
  EXPECT_NE(GetClass("TResFileSystem"), nullptr);
}
