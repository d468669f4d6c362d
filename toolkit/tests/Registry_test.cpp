/*
 * Checks the toolkit's registry helpers by writing values under the base key and reading them
 * back: typed values, string lists, binary blocks, streams and whole components. Where a round
 * trip could hide what is really stored, a separate TRegistry inspects the key directly. Several
 * tests switch the platform flag, because long values are split into chunks only outside NT, and
 * the fixture sets the flag back after each test.
 */
#include "toolkit/dcsystem.h"
#include "toolkit/tests/TempRegistry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const String& Base = ToolkitBase;

class DCRegistryTest : public TempRegistryTest {
protected:
  // Some tests end with the platform flag at false, ShortValuesAreNeverTakenForHeaders for one, so
  // it has to be set to true again here or the setting would leak into later tests.
  void TearDown() override {
    SetNTPlatform(true);
    TempRegistryTest::TearDown();
  }
  // A fresh look at the store, not through the toolkit's shared object.
  static Integer BinarySize(const String& Key, const String& Value) {
    TRegistry reg;
    // A key that can't be opened gives -2, so a test expecting -1 for a missing value fails if the
    // key itself is missing.
    if (!reg.OpenKeyReadOnly(Key)) return -2;
    return reg.GetDataSize(Value);
  }
};

// Without an exception the text is "(no error)", so a comparison with the expected message fails
// readably instead of passing by accident. Only Exception and its descendants are caught.
String ExpectMessage(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace

TEST_F(DCRegistryTest, PathsSplitBelowTheBaseKey) {
  struct Case {
    const char* Name;
    const char* Key;
    const char* Value;
  } cases[] = {
      {"Font", "Software\\Vavav Uzarare\\Deruzur Evavod\\Version 3.51", "Font"},
      {"Test\\A", "Software\\Vavav Uzarare\\Deruzur Evavod\\Version 3.51\\Test", "A"},
      {"Forms\\Main\\WinPos", "Software\\Vavav Uzarare\\Deruzur Evavod\\Version 3.51\\Forms\\Main", "WinPos"},
  };
  // The last backslash divides key from value: "Forms\Main\WinPos" gives the subkey Forms\Main and
  // the value WinPos, while "Font" has none and lands in the base key itself.
  for (const Case& c : cases) {
    String key, value;
    SplitRegPath(c.Name, key, value);
    EXPECT_EQ(key, c.Key);
    EXPECT_EQ(value, c.Value);
  }
}

TEST_F(DCRegistryTest, TypedValuesRoundTripAndMissingOnesGiveTheDefault) {
  WriteToRegistry("Test\\A", Variant(7));
  {
    // Only a direct look shows that the integer is stored as rdInteger; the toolkit's own reader
    // could hide a different storage type.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(Base + "\\Test"));
    EXPECT_EQ(reg.GetDataType("A"), rdInteger);
    EXPECT_EQ(reg.ReadInteger("A"), 7);
  }
  EXPECT_EQ(ReadFromRegistry("Test\\A", Variant(0)).AsInteger(), 7);
  // The default comes back for a missing value, for a missing key and for an empty name alike;
  // none of them raises.
  EXPECT_EQ(ReadFromRegistry("Test\\Missing", Variant("d")).AsString(), "d");
  EXPECT_EQ(ReadFromRegistry("NoKey\\Missing", Variant(3)).AsInteger(), 3);
  EXPECT_EQ(ReadFromRegistry("", Variant(4)).AsInteger(), 4);

  WriteToRegistry("Test\\B", Variant(true));
  Variant b = ReadFromRegistry("Test\\B", Variant(false));
  EXPECT_EQ(b.VType(), varBoolean);
  EXPECT_TRUE(b.AsBoolean());
  WriteToRegistry("Test\\F", Variant(2.5));
  EXPECT_EQ(ReadFromRegistry("Test\\F", Variant(0.0)).AsDouble(), 2.5);
  WriteToRegistry("Test\\S", Variant::FromOleStr("wide"));
  EXPECT_EQ(ReadFromRegistry("Test\\S", Variant("")).AsString(), "wide");
  WriteToRegistry("Test\\C", Variant(Currency(1.25)));
  EXPECT_EQ(ReadFromRegistry("Test\\C", Variant(Currency(0))).AsCurrency(), Currency(1.25));
  WriteToRegistry("Test\\D", Variant::FromDateTime(45000.0));
  Variant d = ReadFromRegistry("Test\\D", Variant::FromDateTime(0));
  // The type is checked as well as the number, since a date and a plain double hold the same kind
  // of value.
  EXPECT_EQ(d.VType(), varDate);
  EXPECT_EQ(d.AsDateTime(), 45000.0);

  WriteToRegistry("", Variant(1));  // nothing
  TStringList lines, back;
  StringsFromArray(&lines, {"one", "two"});
  WriteStringsToRegistry("Test\\L", &lines);
  ReadStringsFromRegistry("Test\\L", &back);
  EXPECT_EQ(back.CommaText(), "one,two");
}

TEST_F(DCRegistryTest, UnsupportedTypesRaiseOnBothSides) {
  const char* msg = "This type isn't supported by WriteToRegistry";
  EXPECT_EQ(ExpectMessage([] { WriteToRegistry("Test\\X", VarArrayOf({Variant(1), Variant(2)})); }), msg);
  EXPECT_EQ(ExpectMessage([] { WriteToRegistry("Test\\X", Variant(static_cast<long long>(1))); }), msg);
  // Nothing was stored at Test\X, so it is the type of the Null default that is refused. The
  // message names WriteToRegistry on the reading side too.
  EXPECT_EQ(ExpectMessage([] { ReadFromRegistry("Test\\X", Null()); }), msg);
  // The shared key is closed afterwards.
  EXPECT_EQ(DCRegistry()->CurrentKey(), HKEY(0));
}

TEST_F(DCRegistryTest, LongValuesAreChunkedOutsideNT) {
  SetNTPlatform(false);
  std::vector<Byte> data(20000);
  // i * 7 alone repeats every 256 bytes, so each 8192-byte chunk would look the same. Adding i /
  // 251 makes them differ (byte 0 is 0, byte 8192 is 32), and swapped chunks show up.
  for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<Byte>(i * 7 + i / 251);
  WriteLongRegBinary("X", data.data(), 20000);

  std::string header(36, '\0');
  EXPECT_EQ(ReadRegBinary("X", header.data(), 36), 36);
  // The header is the 15-character marker, the total size in ten digits, a blank and the chunk
  // size in ten digits: 15 + 10 + 1 + 10 = 36.
  EXPECT_EQ(header, "__Long RegKey__0000020000 0000008192");
  EXPECT_EQ(BinarySize(Base, "X"), 36);
  EXPECT_EQ(BinarySize(Base, "X__0"), 8192);
  EXPECT_EQ(BinarySize(Base, "X__1"), 8192);
  // What is left after two full chunks: 20000 - 2 * 8192 = 3616.
  EXPECT_EQ(BinarySize(Base, "X__2"), 3616);
  EXPECT_EQ(BinarySize(Base, "X__3"), -1);

  EXPECT_EQ(GetLongRegDataSize("X"), 20000);
  std::vector<Byte> back(20000);
  EXPECT_EQ(ReadLongRegBinary("X", back.data(), 20000), 20000);
  EXPECT_EQ(back, data);

  // A smaller buffer never gets more than its size (the sanitizer checks the bounds).
  for (Integer size : {100, 8192, 8200, 16385}) {
    // The sizes end inside the first chunk, exactly at its end, 8 bytes into the second and 1 byte
    // into the third.
    std::vector<Byte> small(static_cast<size_t>(size));
    EXPECT_EQ(ReadLongRegBinary("X", small.data(), size), size);
    EXPECT_TRUE(std::equal(small.begin(), small.end(), data.begin())) << size;
  }

  // On NT the header is just a binary value.
  SetNTPlatform(true);
  EXPECT_EQ(GetLongRegDataSize("X"), 36);
}

TEST_F(DCRegistryTest, ShortValuesAreNeverTakenForHeaders) {
  SetNTPlatform(false);
  // It starts like a header but has only 25 of the 36 bytes, so it must be read as ordinary data.
  const char text[] = "__Long RegKey__0000000099";
  WriteRegBinary("Short", text, sizeof text - 1);
  EXPECT_EQ(GetLongRegDataSize("Short"), static_cast<Integer>(sizeof text - 1));
  char back[64] = {};
  EXPECT_EQ(ReadLongRegBinary("Short", back, sizeof back), static_cast<Integer>(sizeof text - 1));
  char two[4] = {};
  EXPECT_EQ(ReadRegBinary("Short", two, 4), 4);
  EXPECT_EQ(std::string(two, 4), "__Lo");
  EXPECT_EQ(GetRegDataSize("Missing"), -1);
  EXPECT_EQ(GetRegDataSize(""), -1);
  // Reading from a missing key copies nothing and gives 0, whereas asking for the size of a
  // missing value gives -1.
  EXPECT_EQ(ReadRegBinary("NoKey\\V", back, 4), 0);
}

TEST_F(DCRegistryTest, RegistryStreamWritesBackOnlyWhenChanged) {
  SetNTPlatform(false);
  {
    // The stored value is checked only after this block, when the stream's destructor has run.
    // 10000 bytes are more than one 8192-byte chunk.
    TRegistryStream s("Stream\\Data", fmCreate);
    std::string text(10000, 'q');
    s.WriteBuffer(text.data(), static_cast<Integer>(text.size()));
  }
  EXPECT_EQ(GetLongRegDataSize("Stream\\Data"), 10000);
  {
    TRegistryStream s("Stream\\Data", fmOpenRead);
    EXPECT_EQ(s.OriginalSize(), 10000);
    EXPECT_EQ(s.Size(), 10000);
    EXPECT_FALSE(s.Modified());
    // Change the stored value behind the stream's back: an unchanged stream
    // must not write its copy over it.
    std::string other(5, 'z');
    WriteLongRegBinary("Stream\\Data", other.data(), 5);
  }
  EXPECT_EQ(GetLongRegDataSize("Stream\\Data"), 5);
  TRegistryStream missing("Stream\\None", fmOpenRead);
  // OriginalSize tells a missing value (-1) from an empty one (0); Size is 0 in both cases.
  EXPECT_EQ(missing.OriginalSize(), -1);
  EXPECT_EQ(missing.Size(), 0);

  // Creating starts an empty value at once, on either platform.
  SetNTPlatform(true);
  { TRegistryStream created("Stream\\Empty", fmCreate); }
  EXPECT_EQ(GetRegDataSize("Stream\\Empty"), 0);
}

namespace {
class TStored : public TComponent {
  DECLARE_CLASS(TStored, TComponent)
  explicit TStored(TComponent* Owner) : TComponent(Owner) {}
  Integer Width = 0;
  String Title;
};
IMPLEMENT_CLASS(TStored, p) {
  p.Prop("Width", &TStored::Width);
  p.Prop("Title", &TStored::Title);
}
}  // namespace

TEST_F(DCRegistryTest, ComponentsRoundTripAsTextAndBinary) {
  for (bool asText : {true, false}) {
    TStored s(nullptr);
    s.Width = 12;
    // Both passes use the same registry name, so the title differs to show that the second pass
    // doesn't read what the first one left.
    s.Title = asText ? "text" : "binary";
    SaveComponentToRegistry("Comp\\Stored", &s, asText);
    TStored back(nullptr);
    LoadComponentFromRegistry("Comp\\Stored", &back, asText);
    EXPECT_EQ(back.Width, 12);
    EXPECT_EQ(back.Title, s.Title);
  }
  TStored none(nullptr);
  // Loading from a missing value raises nothing and leaves the component as constructed.
  LoadComponentFromRegistry("Comp\\Absent", &none, true);
  EXPECT_EQ(none.Width, 0);
}
