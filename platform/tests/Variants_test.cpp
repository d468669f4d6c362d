/*
 * Pins down the observable rules of Variant: which type code each value carries, how values
 * convert, combine, compare and print, and how arrays are indexed, copied and resized. The scalar
 * and arithmetic tests fill a table of values and expected results, then check type code and text
 * separately, since values of different types can share a text. Failures are part of the contract,
 * so bad conversions, overflows, zero divisors and bad indexes are each tied to an exception
 * class. Every test builds its own values, so order does not matter.
 */
#include "platform/Variants.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Variants, TypeCodesOfConstructedValues) {
  struct Case {
    Variant v;
    TVarType type;
    const char* text;
  };
  // The casts choose the type code: a plain 42 is varInteger, while short, Byte and Int64 must be
  // spelled out. The last row, 2 to the power 40, needs more than 32 bits, so a value cut short on
  // the way would show in its text.
  const Case cases[] = {
      {Variant(), varEmpty, ""},
      {Null(), varNull, ""},
      {Variant(short(-7)), varSmallint, "-7"},
      {Variant(42), varInteger, "42"},
      {Variant(1.5f), varSingle, "1.5"},
      {Variant(2.25), varDouble, "2.25"},
      {Variant(Currency(12.3456)), varCurrency, "12.3456"},
      {VarFromDateTime(EncodeDate(2024, 3, 5)), varDate, "3/5/2024"},
      {Variant(true), varBoolean, "True"},
      {Variant("abc"), varString, "abc"},
      {Variant(Byte(200)), varByte, "200"},
      {Variant(Int64(1) << 40), varInt64, "1099511627776"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VarType(c.v), c.type) << c.text;
    EXPECT_EQ(VarToStr(c.v), c.text) << VarTypeAsText(c.type);
  }
  EXPECT_EQ(varString, 0x100);
  // A flag combined with the element type: an integer array reports varArray | varInteger.
  EXPECT_EQ(varArray, 0x2000);
  // Null and Empty both print as "", so only these predicates or the type code tell them apart.
  EXPECT_TRUE(VarIsNull(Null()));
  EXPECT_TRUE(VarIsEmpty(Variant()));
  EXPECT_FALSE(VarIsNull(Variant()));
}

TEST(Variants, ConversionsAndTheirErrors) {
  EXPECT_EQ(Variant("12").AsInteger(), 12);
  EXPECT_DOUBLE_EQ(Variant("2.5").AsDouble(), 2.5);
  // True is -1 as a number, not 1; the comparison of Booleans with numbers relies on the same
  // value.
  EXPECT_EQ(Variant(true).AsInteger(), -1);
  EXPECT_EQ(Variant(2.5).AsInteger(), 2);  // banker's rounding
  // Ties go to the even neighbour. Truncation would also turn 2.5 into 2, but it would give 3
  // here.
  EXPECT_EQ(Variant(3.5).AsInteger(), 4);
  EXPECT_TRUE(Variant("true").AsBoolean());
  EXPECT_EQ(Variant().AsInteger(), 0);
  EXPECT_EQ(VarType(VarAsType(Variant("7"), varInteger)), varInteger);
  EXPECT_EQ(VarAsType(Variant(7), varString).AsString(), "7");
  // The text is read month first: 3/5 is 5 March.
  EXPECT_DOUBLE_EQ(VarToDateTime(Variant("3/5/2024")), EncodeDate(2024, 3, 5));
  EXPECT_EQ(VarToStr(VarFromDateTime(EncodeTime(14, 30, 0, 0))), "2:30:00 PM");  // no day: time alone
  EXPECT_EQ(static_cast<Word>(Variant("65535")), 65535);

  // EXPECT_THROW cannot check the message, hence the try block; FAIL leaves the test at once if
  // nothing is thrown.
  try {
    Variant("abc").AsDouble();
    FAIL() << "no exception";
  } catch (const EVariantError& e) {
    EXPECT_EQ(e.Message(), "Could not convert variant of type (String) into type (Double)");
  }
  // Null refuses to become a number, whereas Empty above quietly gives 0.
  try {
    VarAsType(Null(), varInteger);
    FAIL() << "no exception";
  } catch (const EVariantTypeCastError& e) {
    EXPECT_EQ(e.Message(), "Could not convert variant of type (Null) into type (Integer)");
  }
  EXPECT_THROW(Variant("x").AsBoolean(), EVariantTypeCastError);
  // A readable number outside the target's range is an overflow, not a cast error: 300 is over
  // 255, and 5e10 is over 2147483647.
  EXPECT_THROW(VarAsType(Variant(300), varByte), EVariantOverflowError);
  EXPECT_THROW(Variant(5e10).AsInteger(), EVariantOverflowError);
  EXPECT_THROW(static_cast<Byte>(Variant(-1)), EVariantError);
}

TEST(Variants, ArithmeticFollowsTheClassLibrary) {
  struct Case {
    const char* name;
    Variant got;
    TVarType type;
    const char* text;
  };
  // The operators run while this table is built, so an exception in one row ends the test before
  // any row is checked. A string beside a number is parsed ("12" + 3 is 15), and only two strings,
  // or a string and Empty, join as text. Remainder and integer division truncate toward zero: -7
  // gives -1 with 3 and -3 with 2. Dates count in days, so 28 February 2024 plus 2 passes the leap
  // day to 1 March.
  const Case cases[] = {
      {"str+str", Variant("ab") + Variant("cd"), varString, "abcd"},
      {"str+int", Variant("12") + Variant(3), varInteger, "15"},
      {"big str+int", Variant("12345678901234567") + Variant(1), varInt64, "12345678901234568"},
      {"int+str float", Variant(1) + Variant("2.5"), varDouble, "3.5"},
      {"int+int", Variant(2) + Variant(3), varInteger, "5"},
      {"int overflow widens", Variant(2147483647) + Variant(1), varInteger | 0, ""},
      {"int*double", Variant(2) * Variant(1.5), varDouble, "3"},
      {"int/int is double", Variant(7) / Variant(2), varDouble, "3.5"},
      {"null+int", Null() + Variant(1), varNull, ""},
      {"empty+int", Variant() + Variant(4), varInteger, "4"},
      {"empty+str", Variant() + Variant("x"), varString, "x"},
      {"currency+int", Variant(Currency(1.25)) + Variant(1), varCurrency, "2.25"},
      {"date+int", VarFromDateTime(EncodeDate(2024, 2, 28)) + Variant(2), varDate, "3/1/2024"},
      {"date-date", VarFromDateTime(EncodeDate(2024, 3, 1)) - VarFromDateTime(EncodeDate(2024, 2, 1)), varDouble,
       "29"},
      {"mod", Variant(-7) % Variant(3), varInteger, "-1"},
      {"div", VarIntDiv(Variant(-7), Variant(2)), varInteger, "-3"},
      {"neg", -Variant(5), varInteger, "-5"},
      {"bool and", Variant(true) & Variant(false), varBoolean, "False"},
      {"int or", Variant(5) | Variant(2), varInteger, "7"},
      {"not bool", !Variant(false), varBoolean, "True"},
  };
  for (const auto& c : cases) {
    // 2147483647 + 1 does not fit 32 bits, so the result must widen to Int64 instead of wrapping;
    // continue keeps this row from the table checks below.
    if (String(c.name) == "int overflow widens") {
      EXPECT_EQ(c.got.AsInt64(), 2147483648LL) << c.name;
      EXPECT_EQ(VarType(c.got), varInt64) << c.name;
      continue;
    }
    EXPECT_EQ(VarType(c.got), c.type) << c.name;
    EXPECT_EQ(VarToStr(c.got), c.text) << c.name;
  }
  EXPECT_THROW(Variant("abc") - Variant(1), EVariantTypeCastError);
  // The two zero divisors differ in class: / works in floating point, % in integers.
  EXPECT_THROW(Variant(1) / Variant(0), EZeroDivide);
  EXPECT_THROW(Variant(1) % Variant(0), EDivByZero);
  EXPECT_THROW(VarArrayOf({1, 2}) + Variant(1), EVariantInvalidOpError);
}

TEST(Variants, Comparison) {
  EXPECT_TRUE(Variant(1) == Variant(1.0));
  EXPECT_TRUE(Variant("10") == Variant(10));
  EXPECT_TRUE(Variant(2) < Variant("10"));    // numeric, not text, order
  EXPECT_TRUE(Variant("10") < Variant("2"));  // two strings compare as text
  EXPECT_TRUE(Variant("B") < Variant("a"));   // by byte order, not the locale's
  EXPECT_TRUE(Variant("abc") != Variant(1));  // not a number: compared as text
  EXPECT_TRUE(Null() == Null());
  EXPECT_FALSE(Null() == Variant(0));
  // Null equals itself and sorts below even negative numbers.
  EXPECT_TRUE(Null() < Variant(-100));
  // Empty takes the blank value of the other side's kind, "" beside text and 0 beside a number.
  EXPECT_TRUE(Variant() == Variant(""));
  EXPECT_TRUE(Variant() == Variant(0));
  // Two Booleans compare as Booleans; by their numeric values, -1 and 0, the order would be
  // reversed.
  EXPECT_TRUE(Variant(false) < Variant(true));
  EXPECT_TRUE(Variant(Int64(1) << 60) > Variant((Int64(1) << 60) - 1));  // no loss through double
  EXPECT_TRUE(VarFromDateTime(EncodeDate(2024, 1, 1)) < VarFromDateTime(EncodeDate(2024, 1, 2)));
  // Numbers of different kinds meet as numbers; a Boolean counts as -1 or 0 beside one.
  EXPECT_TRUE(Variant(Currency::FromScaled(15000)) < Variant(Currency::FromScaled(25000)));
  // FromScaled counts ten-thousandths: 15000 is 1.5, and 20000 below equals 2.0f only once the
  // scale is applied.
  EXPECT_TRUE(Variant(Currency::FromScaled(15000)) > Variant(1));
  EXPECT_TRUE(Variant(2.0f) == Variant(Currency::FromScaled(20000)));
  EXPECT_TRUE(VarFromDateTime(2.5) > Variant(2));
  EXPECT_TRUE(Variant(true) == Variant(-1));
  EXPECT_TRUE(Variant(true) < Variant(0.5));
  // NaN has no order, so the answer is neither less, equal nor greater.
  EXPECT_EQ(VarCompareValue(Variant(std::nan("")), Variant(1.0)), vrNotEqual);
}

TEST(Variants, Arrays) {
  // Bounds come as low and high pairs, one per dimension: {1, 3} is three elements, and {0, 1, 0,
  // 2} further down is two by three.
  Variant a = VarArrayCreate({1, 3}, varInteger);
  EXPECT_TRUE(VarIsArray(a));
  EXPECT_EQ(VarType(a), varArray | varInteger);
  EXPECT_EQ(VarArrayLowBound(a, 1), 1);
  EXPECT_EQ(VarArrayHighBound(a, 1), 3);
  EXPECT_EQ(VarType(a[2]), varInteger);
  VarArrayPut(a, Variant("9"), {3});
  EXPECT_EQ(VarType(a[3]), varInteger);  // converted to the element type
  EXPECT_EQ(a[3].AsInteger(), 9);
  EXPECT_THROW(a[4], EVariantBadIndexError);
  EXPECT_THROW(a[0], EVariantBadIndexError);

  Variant copy = a;  // arrays copy by value
  copy[1] = 5;
  // Still the zero that a new integer array starts with, as the write went to the copy.
  EXPECT_EQ(a[1].AsInteger(), 0);

  Variant b = VarArrayOf({1, "two", 3.5});
  EXPECT_EQ(VarArrayHighBound(b, 1), 2);
  EXPECT_EQ(VarToStr(b[1]), "two");
  // The argument is the new upper bound, not a count: 0..2 becomes 0..4, old elements stay and new
  // ones are Empty.
  VarArrayRedim(b, 4);
  EXPECT_EQ(VarArrayHighBound(b, 1), 4);
  EXPECT_DOUBLE_EQ(b[2].AsDouble(), 3.5);
  EXPECT_TRUE(VarIsEmpty(b[4]));

  Variant m = VarArrayCreate({0, 1, 0, 2}, varVariant);
  EXPECT_EQ(VarArrayDimCount(m), 2);
  VarArrayPut(m, Variant("x"), {1, 2});
  EXPECT_EQ(VarToStr(VarArrayGet(m, {1, 2})), "x");
  EXPECT_THROW(VarArrayGet(m, {2, 0}), EVariantBadIndexError);

  EXPECT_THROW(VarToStr(b), EVariantTypeCastError);
  EXPECT_THROW(VarArrayHighBound(Variant(1), 1), EVariantError);
  EXPECT_THROW(VarArrayCreate({3, 1}, varInteger), EVariantArrayCreateError);
}

TEST(Variants, AsFormatArgument) {
  // 2.25 is exact in binary, yet gives 2.3: Format rounds this tie away from zero, unlike
  // AsInteger.
  EXPECT_EQ(Format("%s=%d (%.1f)", Variant("n"), Variant(3), Variant(2.25)), "n=3 (2.3)");
  EXPECT_EQ(Format("%s", {Variant(Null())}), "");
}

// An OLE string keeps its own type code but joins, compares and converts like varString.
TEST(Variants, OleStrIsAString) {
  Variant w = VarAsType(Variant("abc"), varOleStr);
  EXPECT_EQ(VarType(w), varOleStr);
  EXPECT_TRUE(VarIsStr(w));
  EXPECT_EQ(VarToStr(w + Variant("d")), "abcd");
  EXPECT_TRUE(w == Variant("abc"));
  EXPECT_EQ(VarType(VarAsType(w, varString)), varString);
  EXPECT_EQ(VarAsType(Variant::FromOleStr("12"), varInteger).AsInteger(), 12);
}

TEST(Variants, ByteArrays) {
  // The explicit length is needed because the first byte is zero, where a C string would end.
  const String raw("\x00\x01\xff", 3);
  Variant a = VarArrayOfBytes(raw);
  EXPECT_EQ(VarType(a), varArray | varByte);
  EXPECT_EQ(VarArrayLowBound(a, 1), 0);
  EXPECT_EQ(VarArrayHighBound(a, 1), 2);
  EXPECT_EQ(a[2].AsInteger(), 255);
  EXPECT_EQ(VarArrayToBytes(a), raw);
  // No bytes give bounds 0 to -1, so high - low + 1 still yields the length, 0.
  EXPECT_EQ(VarArrayHighBound(VarArrayOfBytes(""), 1), -1);
  // Elements of other types are converted one by one, and 300 does not fit a byte.
  EXPECT_THROW(VarArrayToBytes(VarArrayOf({1, 300})), EVariantOverflowError);
}
