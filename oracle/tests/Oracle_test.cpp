/*
 * Checks the helpers beneath the Oracle components that work without a server: converting dates to
 * and from the seven-byte format, finding bind variables in SQL text, turning fetched buffers into
 * variants, and choosing types, messages and line breaks for a session. Most tests run a table of
 * inputs through one helper and print the failing input. ToOracle and Scan wrap the raw calls so
 * that results can be compared as whole values. The OCI8 test changes state shared by the whole
 * process and puts its flag back at the end.
 */
#include "oracle/Oracle.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

// Declared by hand outside the unnamed namespace; inside it, this would name a different function
// local to this file and the link would fail.
bool ServerBannerIsPreOracle8(const String& Banner);

namespace {

using TBytes = std::array<Byte, 7>;

TBytes ToOracle(TDateTime Value) {
  TBytes b{};
  Oracle::DateTimeToOracleDate(Value, b.data());
  return b;
}

TEST(OracleDate, BytesAndBack) {
  TDateTime v = EncodeDateTime(2000, 1, 1, 10, 20, 30, 0);
  TBytes b = ToOracle(v);
  // Century and year are stored plus 100, so 2000 gives 120 and 100. Month and day are stored as
  // they are, while 10:20:30 becomes 11, 21, 31.
  EXPECT_EQ(b, (TBytes{120, 100, 1, 1, 11, 21, 31}));
  EXPECT_DOUBLE_EQ(Oracle::OracleDateToDateTime(b.data()), v);
}

TEST(OracleDate, RoundTrips) {
  // Before the platform's day zero the time of day is kept as a positive fraction.
  const TDateTime values[] = {
      0.5,
      -1.25,
      EncodeDate(1850, 6, 15) - EncodeTime(13, 14, 15, 0),
      EncodeDate(1, 1, 1),
      EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59, 0),
      EncodeDate(1899, 12, 30) + EncodeTime(0, 0, 1, 0),
  };
  for (TDateTime v : values) {
    TBytes b = ToOracle(v);
    EXPECT_DOUBLE_EQ(Oracle::OracleDateToDateTime(b.data()), v) << v;
  }
  // The whole part -1 is 29 December 1899 and the fraction .25 counts forward from midnight, so
  // the time is 06:00, stored as 7, and not 18:00 of the day before.
  EXPECT_EQ(ToOracle(-1.25), (TBytes{118, 199, 12, 29, 7, 1, 1}));
  // Milliseconds are dropped, not rounded.
  EXPECT_EQ(ToOracle(EncodeDateTime(2020, 2, 29, 23, 59, 59, 400))[6], 60);
}

TEST(OracleDate, ImpossibleDatesRaiseConversionErrors) {
  const TBytes invalid[] = {
      {0, 0, 0, 0, 0, 0, 0},
      {99, 100, 1, 1, 1, 1, 1},    // 1 BC
      {100, 100, 1, 1, 1, 1, 1},   // year 0
      {120, 100, 2, 30, 1, 1, 1},  // 30 February
      {120, 100, 1, 1, 25, 1, 1},  // hour 24
  };
  for (const TBytes& b : invalid) EXPECT_THROW(Oracle::OracleDateToDateTime(b.data()), EConvertError);
  TBytes out{};
  // Year 1 begins 693593 days before day zero, so -700000 lies before the first date that can be
  // encoded.
  EXPECT_THROW(Oracle::DateTimeToOracleDate(-700000.0, out.data()), EConvertError);
}

std::vector<std::pair<String, Integer>> Scan(const String& SQL, bool Duplicates) {
  // The caller owns the list FindVariables returns; unique_ptr frees it once names and positions
  // are copied out.
  std::unique_ptr<TStringList> list(Oracle::FindVariables(SQL, Duplicates));
  std::vector<std::pair<String, Integer>> result;
  for (Integer i = 0; i < list->Count(); ++i) result.emplace_back(list->Strings(i), Oracle::VariablePosition(list.get(), i));
  return result;
}

using TFound = std::vector<std::pair<String, Integer>>;

TEST(FindVariables, QuotesCommentsAndDuplicates) {
  const String sql = "select :p1 from t where a = ':x y' -- :z\r\nand b = :P1";
  // Positions are those of the colon counted from 1: seven characters precede the first one, which
  // gives 8. The names inside the quotes and the comment are passed over, and without duplicates
  // the first occurrence is the one kept.
  EXPECT_EQ(Scan(sql, false), (TFound{{"P1", 8}}));
  EXPECT_EQ(Scan(sql, true), (TFound{{"P1", 8}, {"P1", 51}}));
}

TEST(FindVariables, Cases) {
  // The less obvious rules: a doubled quote does not end a literal, an unclosed comment runs to
  // the end of the text, a double colon or a colon before a space starts no variable, and in
  // ":a:b" the second name is not taken.
  struct {
    String SQL;
    std::vector<String> Names;
  } cases[] = {
      {"select * from t", {}},
      {"begin :x := 1; end;", {"X"}},
      {"begin x := :y; end;", {"Y"}},
      {"a = :n_1 and b = :N$2 and c = :n#3 and d = :9", {"N_1", "N$2", "N#3", "9"}},
      {"a = :name_end", {"NAME_END"}},
      {"/* :a */ :b /* :c", {"B"}},
      {"x /* :a */ :b", {"B"}},
      {"-- :a\r\n:b -- :c", {"B"}},
      {"-- :a\n:b", {"B"}},
      {"'it''s :a' :b", {"B"}},
      {"::a :b", {"B"}},
      {": a", {}},
      {"to_char(d, 'hh24:mi:ss') = :t", {"T"}},
      {"x = :a:b", {"A"}},
      {"x = :\xC4pfel", {"\xC4PFEL"}},
  };
  for (auto& c : cases) {
    std::vector<String> names;
    for (auto& f : Scan(c.SQL, true)) names.push_back(f.first);
    EXPECT_EQ(names, c.Names) << c.SQL;
  }
}

TEST(BufferToVariant, ByExternalType) {
  Variant v;
  const char text[] = "a\nb\r\nc";
  // Length 0 means the text ends at its zero byte. The bare line feed gains a carriage return,
  // while the pair that is already complete is not doubled.
  Oracle::BufferToVariant(text, otString, 0, v, nullptr);
  EXPECT_EQ(v.AsString(), "a\r\nb\r\nc");
  Oracle::BufferToVariant("abcdef", otString, 3, v, nullptr);
  EXPECT_EQ(v.AsString(), "abc");
  // A long goes by its length alone: the embedded zero is kept and the line feed is left as it is,
  // unlike in the string case above.
  Oracle::BufferToVariant("a\nb\0c", otLong, 5, v, nullptr);
  EXPECT_EQ(v.AsString(), String("a\nb\0c", 5));
  Integer i = -42;
  Oracle::BufferToVariant(&i, otInteger, 4, v, nullptr);
  EXPECT_EQ(v.VType(), varInteger);
  EXPECT_EQ(v.AsInteger(), -42);
  double d = 2.5;
  Oracle::BufferToVariant(&d, otFloat, 8, v, nullptr);
  EXPECT_EQ(v.AsDouble(), 2.5);
  TBytes date{120, 100, 1, 1, 11, 21, 31};
  Oracle::BufferToVariant(date.data(), otDate, 7, v, nullptr);
  EXPECT_EQ(v.VType(), varDate);
  EXPECT_DOUBLE_EQ(v.AsDateTime(), EncodeDateTime(2000, 1, 1, 10, 20, 30, 0));
  const Byte raw[] = {1, 0, 255};
  Oracle::BufferToVariant(raw, otLongRaw, 3, v, nullptr);
  ASSERT_TRUE(v.IsArray());
  EXPECT_EQ(VarArrayLowBound(v, 1), 0);
  EXPECT_EQ(VarArrayHighBound(v, 1), 2);
  EXPECT_EQ(v[2].AsInteger(), 255);
  void* handle = &d;
  // For a locator the buffer contains the handle itself, so the address of the pointer is passed
  // and the variant receives the pointer's value as a number.
  Oracle::BufferToVariant(&handle, otCLOB, 8, v, nullptr);
  EXPECT_EQ(v.AsInt64(), Int64(reinterpret_cast<NativeInt>(handle)));
  // Type 2 is not converted. The variant still holds the handle from the step before, so this also
  // shows that the old value is cleared.
  Oracle::BufferToVariant(&i, 2, 4, v, nullptr);
  EXPECT_TRUE(v.IsEmpty());
}

TEST(SessionHelpers, NumberType) {
  TOracleSession s(nullptr);
  // Without force, up to 9 digits and no decimals fit an integer, and a negative scale still
  // counts as whole. Forced strings are sized from the precision: 5 digits take 7 bytes, and 10
  // digits with decimals take 13.
  struct {
    Integer Precision, Scale;
    bool Force;
    Integer Size, Type;
  } cases[] = {
      {9, 0, false, 4, otInteger},  {10, 0, false, 8, otFloat},  {0, 0, false, 8, otFloat},
      {0, -127, false, 8, otFloat}, {10, 2, true, 13, otString}, {5, 0, true, 7, otString},
      {5, 2, false, 8, otFloat},    {3, -2, false, 4, otInteger},
  };
  for (auto& c : cases) {
    Integer size = 0, type = 0;
    s.NumberType(c.Precision, c.Scale, c.Force, size, type);
    EXPECT_EQ(size, c.Size) << c.Precision << "," << c.Scale;
    EXPECT_EQ(type, c.Type) << c.Precision << "," << c.Scale;
  }
  // Precision limits from the preferences.
  s.Preferences()->SetIntegerPrecision(12);
  s.Preferences()->SetFloatPrecision(15);
  Integer size = 0, type = 0;
  s.NumberType(10, 0, false, size, type);
  EXPECT_EQ(type, otInteger);
  s.NumberType(20, 0, false, size, type);
  EXPECT_EQ(type, otString);
  EXPECT_EQ(size, 22);
  // An ODBC session counts integers up to 10 digits.
  TOracleSession odbc(nullptr);
  odbc.SetLogonDatabase("ODBC:source");
  odbc.NumberType(10, 0, false, size, type);
  EXPECT_EQ(type, otInteger);
}

TEST(SessionHelpers, CheckOCI8Texts) {
  TOracleSession s(nullptr);
  // Unloads the client library first, so the check meets the "not detected" case whatever earlier
  // tests have loaded.
  FreeOCI();
  try {
    Oracle::CheckOCI8(&s, "A LOB Locator variable");
    FAIL();
  } catch (const EOracleError&) {
    FAIL() << "a capability failure is not a server error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "A LOB Locator variable requires Net8, which is not detected on this PC");
  }
  // The flag is set by hand without loading anything. The check now gets past detection and fails
  // because the session is not in OCI8 mode.
  OCI8Available = true;
  try {
    Oracle::CheckOCI8(&s, "A query with LOB's");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "A query with LOB's requires OCI8 mode, but OCI7 mode is used.");
  }
  OCI8Available = false;
}

TEST(SessionHelpers, InstanceNumbersRise) {
  Integer a = Oracle::NextInstanceNumber();
  TOracleSession s(nullptr);
  TOracleQuery q(nullptr);
  // Sessions, queries and direct calls draw from one counter. The test asks for rising numbers,
  // not consecutive ones.
  EXPECT_GT(s.InstanceNumber(), a);
  EXPECT_GT(q.InstanceNumber(), s.InstanceNumber());
  EXPECT_GT(Oracle::NextInstanceNumber(), q.InstanceNumber());
}

TEST(SessionHelpers, ServerBannerDecidesOCI7) {
  // "Personal Oracle Release 7.3" has no digit next to the product name, so the release number has
  // to decide there. An empty banner is not taken for an old server.
  struct {
    const char* Banner;
    bool Pre8;
  } cases[] = {
      {"Oracle7 Server Release 7.3.4.0.0 - Production", true},
      {"Oracle8 Enterprise Edition Release 8.0.5.0.0", false},
      {"Oracle8i Enterprise Edition Release 8.1.7.0.0", false},
      {"Oracle9i Enterprise Edition Release 9.2.0.1.0", false},
      {"Oracle Database 10g Enterprise Edition Release 10.2.0.1.0", false},
      {"Personal Oracle Release 7.3.2.1.0", true},
      {"Oracle8 compatible liteoci 1.0 (SQLite 3.40.1)", false},
      {"", false},
  };
  for (auto& c : cases) EXPECT_EQ(ServerBannerIsPreOracle8(c.Banner), c.Pre8) << c.Banner;
}

TEST(SessionHelpers, LineBreakRules) {
  TOracleSession s(nullptr);
  // Binding removes every carriage return, the lone one before "c" included, and without a session
  // the conversion is on. The preference switches off both directions.
  EXPECT_EQ(Oracle::BoundText("a\r\nb\rc", nullptr), "a\nbc");
  EXPECT_EQ(Oracle::FetchedText("a\nb", &s), "a\r\nb");
  s.Preferences()->SetConvertCRLF(false);
  EXPECT_EQ(Oracle::BoundText("a\r\nb", &s), "a\r\nb");
  EXPECT_EQ(Oracle::FetchedText("a\nb", &s), "a\nb");
}

}  // namespace
