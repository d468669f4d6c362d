/*
 * Pins down the conversions between values and text, along with the string, calendar and file
 * helpers around them. Tables pair a call with its expected text, and RunTable turns exceptions
 * into text so that errors fit the same tables. The larger loops compare the library with an
 * independent source: printf, a reference written here, a calendar counted here, or a second route
 * through the library. Random values come from fixed seeds, so each run sees the same ones. Tests
 * that change the global FormatSettings put it back through a local object's destructor; others
 * rely on the default settings.
 */
#include "platform/SysUtils.h"
#include "platform/ShortStr.h"

#include <gtest/gtest.h>

#include "platform/tests/TestFiles.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <unistd.h>

namespace {

// The call is stored as a function and not as its result, so that it runs inside RunTable's try
// block and an exception counts for its own row.
struct TextCase {
  const char* name;
  std::function<String()> actual;
  const char* expected;
};

// The text a writer into a buffer gave, or "<none>" when it declined.
template <class Write>
String BufText(Write write) {
  // The writer returns a pointer just past its last character, or null when it leaves the value to
  // another way. The length comes from that pointer, so no terminating zero is needed.
  char buf[48];
  const char* end = write(buf);
  return end ? String(buf, std::size_t(end - buf)) : String("<none>");
}

// Runs each row and compares texts. An Exception becomes "<Class: message>", which lets a row
// expect an error simply by writing it that way; the rows after it still run.
void RunTable(const std::vector<TextCase>& cases) {
  for (const auto& c : cases) {
    String got;
    try {
      got = c.actual();
    } catch (const Exception& e) {
      got = String("<") + e.ClassName() + ": " + e.Message() + ">";
    }
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

}  // namespace

TEST(SysUtils, FormattingTable) {
  // Round sends halves to the even neighbour (2.5 gives 2, 3.5 gives 4), and Trunc cuts towards
  // zero. FloatToStr keeps fifteen significant digits, which is why 0.1 + 0.2 prints as 0.3.
  RunTable({
      {"dd-mmm-yyyy", [] { return FormatDateTime("dd-mmm-yyyy", EncodeDate(2024, 3, 5)); }, "05-Mar-2024"},
      {"#,##0.00", [] { return FormatFloat("#,##0.00", 1234567.891); }, "1,234,567.89"},
      {"##0.##", [] { return FormatFloat("##0.##", 2.5); }, "2.5"},
      {"Round(2.5)", [] { return IntToStr(Round(2.5)); }, "2"},
      {"Round(3.5)", [] { return IntToStr(Round(3.5)); }, "4"},
      {"Round(-2.5)", [] { return IntToStr(Round(-2.5)); }, "-2"},
      {"Round(-3.5)", [] { return IntToStr(Round(-3.5)); }, "-4"},
      {"Round(2.6)", [] { return IntToStr(Round(2.6)); }, "3"},
      {"Trunc(-2.7)", [] { return IntToStr(Trunc(-2.7)); }, "-2"},
      {"FloatToStr(12.0)", [] { return FloatToStr(12.0); }, "12"},
      {"FloatToStr(0.1)", [] { return FloatToStr(0.1); }, "0.1"},
      {"FloatToStr(1/3)", [] { return FloatToStr(1.0 / 3); }, "0.333333333333333"},
      {"FloatToStr(-1234.5)", [] { return FloatToStr(-1234.5); }, "-1234.5"},
      {"FloatToStr(1e20)", [] { return FloatToStr(1e20); }, "1E20"},
      {"FloatToStr(1.5e-7)", [] { return FloatToStr(1.5e-7); }, "1.5E-7"},
      {"FloatToStr(0.0001)", [] { return FloatToStr(0.0001); }, "0.0001"},
      {"FloatToStr(0.1+0.2)", [] { return FloatToStr(0.1 + 0.2); }, "0.3"},
  });
}

// Covers widths, precisions, argument indexes and the errors. An index also moves the position for
// the specifiers after it: in "%1:s %0:s %s" the last one continues after argument 0 and takes
// argument 1, giving "b a b".
TEST(SysUtils, FormatTable) {
  // Halves go away from zero here, unlike in Round: 2.5 under %.0f gives 3, and 2.25 with one
  // decimal gives 2.3. A result that rounds to zero loses its minus sign. Negative integers under
  // %u and %x show their 32-bit pattern.
  RunTable({
      {"%s: %d", [] { return Format("%s: %d", {"rows", 12}); }, "rows: 12"},
      {"variadic", [] { return Format("%s: %d", String("rows"), 12); }, "rows: 12"},
      {"run-time list", [] { return Format("%s-%s", std::vector<TVarRec>{"a", 'b'}); }, "a-b"},
      {"one braced", [] { return Format("%d", {7}); }, "7"},
      {"%5d", [] { return Format("[%5d]", 42); }, "[   42]"},
      {"%-5d", [] { return Format("[%-5d]", 42); }, "[42   ]"},
      {"%.3d", [] { return Format("%.3d", -7); }, "-007"},
      {"%u of -1", [] { return Format("%u", -1); }, "4294967295"},
      {"%x", [] { return Format("%x", 255); }, "FF"},
      {"%.4x", [] { return Format("%.4x", 255); }, "00FF"},
      {"%x of -1", [] { return Format("%x", -1); }, "FFFFFFFF"},
      {"%f", [] { return Format("%f", 3.14159); }, "3.14"},
      {"%.0f half", [] { return Format("%.0f", 2.5); }, "3"},
      {"%.3f no minus zero", [] { return Format("%.3f", -0.0004); }, "0.000"},
      {"%f of int", [] { return Format("%.1f", 2); }, "2.0"},
      {"%n", [] { return Format("%n", 1234567.891); }, "1,234,567.89"},
      {"%.0n", [] { return Format("%.0n", -1234.5); }, "-1,235"},
      {"%m", [] { return Format("%m", 1234.5); }, "$1,234.50"},
      {"%m neg", [] { return Format("%m", -3.0); }, "($3.00)"},
      {"%e", [] { return Format("%e", 1234.5); }, "1.23450000000000E+003"},
      {"%.3e", [] { return Format("%.3e", 0.000123456); }, "1.23E-004"},
      {"%g", [] { return Format("%g", 0.5); }, "0.5"},
      {"%g big", [] { return Format("%g", 1e20); }, "1E20"},
      {"%s prec", [] { return Format("%.2s", "abcdef"); }, "ab"},
      {"%s char", [] { return Format("%s", 'x'); }, "x"},
      {"%8.2f", [] { return Format("%8.2f", 3.14159); }, "    3.14"},
      {"%*d", [] { return Format("%*d", {4, 7}); }, "   7"},
      {"%.*f", [] { return Format("%.*f", {1, 2.25}); }, "2.3"},
      {"%-*s|", [] { return Format("%-*s|", {4, "a"}); }, "a   |"},
      {"index", [] { return Format("%1:s %0:s %s", {"a", "b"}); }, "b a b"},
      {"%%", [] { return Format("100%% of %d", 3); }, "100% of 3"},
      {"%D upper", [] { return Format("%D", 5); }, "5"},
      {"%p", [] { return Format("%p", static_cast<const void*>(nullptr)); }, "0000000000000000"},
      {"%d of string", [] { return Format("%d", "x"); },
       "<EConvertError: Format '%d' invalid or incompatible with argument>"},
      {"%d of float", [] { return Format("%d", 1.5); },
       "<EConvertError: Format '%d' invalid or incompatible with argument>"},
      {"missing arg", [] { return Format("%s %s", "a"); }, "<EConvertError: No argument for format '%s'>"},
      {"bad type", [] { return Format("%k", 1); },
       "<EConvertError: Format '%k' invalid or incompatible with argument>"},
      {"dangling %", [] { return Format("abc %", 1); },
       "<EConvertError: Format '%' invalid or incompatible with argument>"},
  });
}

// Up to three sections, split by semicolons, serve positive, negative and zero values. The zero
// section is chosen after rounding: 0.01 under "0.0" shows as zero and so takes 'nil'. An empty
// negative section falls back to the first one with a minus sign.
TEST(SysUtils, FormatFloatTable) {
  // The double nearest to 1.005 lies slightly below it, yet 1.01 is expected, so rounding has to
  // work on the decimal digits and not on the binary value. In FloatToStrF the precision applies
  // first: 1234.5678 at four digits is 1235, then two decimals make 1235.00.
  RunTable({
      {"0.00", [] { return FormatFloat("0.00", 1.005); }, "1.01"},
      {"0 half away", [] { return FormatFloat("0", 2.5); }, "3"},
      {"0 negative half", [] { return FormatFloat("0", -2.5); }, "-3"},
      {"#,##0", [] { return FormatFloat("#,##0", -1234567); }, "-1,234,567"},
      {"#,##0 small", [] { return FormatFloat("#,##0", 12); }, "12"},
      {"# of zero", [] { return FormatFloat("#", 0); }, ""},
      {"#.## of zero", [] { return FormatFloat("#.##", 0); }, ""},
      {"0.## of 0.5", [] { return FormatFloat("#.##", 0.5); }, ".5"},
      {"000", [] { return FormatFloat("000", 7); }, "007"},
      {"00.000", [] { return FormatFloat("00.000", 3.14159); }, "03.142"},
      {"sections neg", [] { return FormatFloat("0.0;(0.0)", -2.25); }, "(2.3)"},
      {"sections zero", [] { return FormatFloat("0.0;(0.0);'zero'", 0); }, "zero"},
      {"rounds to zero", [] { return FormatFloat("0.0;-0.0;'nil'", 0.01); }, "nil"},
      {"neg rounds to zero", [] { return FormatFloat("0.00", -0.001); }, "0.00"},
      {"empty neg section", [] { return FormatFloat("0.0;;z", -1.5); }, "-1.5"},
      {"literal", [] { return FormatFloat("'$'#,##0.00", 1234.5); }, "$1,234.50"},
      {"dq literal", [] { return FormatFloat("0.0\" kg\"", 12.34); }, "12.3 kg"},
      {"percent literal", [] { return FormatFloat("0%", 45); }, "45%"},
      {"E+", [] { return FormatFloat("0.00E+00", 1234.5); }, "1.23E+03"},
      {"E-", [] { return FormatFloat("0.0E-0", 0.00012); }, "1.2E-4"},
      {"E- positive", [] { return FormatFloat("0.0E-00", 12345); }, "1.2E04"},
      {"E+ negative value", [] { return FormatFloat("0.000E+00", -0.5); }, "-5.000E-01"},
      {"empty format", [] { return FormatFloat("", 1.5); }, "1.5"},
      {"huge", [] { return FormatFloat("0.00", 1e20); }, "1E20"},
      {"digits between", [] { return FormatFloat("000-000", 123456); }, "123-456"},
      {"thousands deep", [] { return FormatFloat("#,##0.00", 999999.999); }, "1,000,000.00"},
      {"FloatToStrF fixed", [] { return FloatToStrF(1234.5678, ffFixed, 15, 2); }, "1234.57"},
      {"FloatToStrF fixed prec", [] { return FloatToStrF(1234.5678, ffFixed, 4, 2); }, "1235.00"},
      {"FloatToStrF number", [] { return FloatToStrF(-1234567.5, ffNumber, 15, 1); }, "-1,234,567.5"},
      {"FloatToStrF exponent", [] { return FloatToStrF(1234.5, ffExponent, 4, 2); }, "1.235E+03"},
      {"FloatToStrF general prec", [] { return FloatToStrF(123456, ffGeneral, 3, 0); }, "1.23E5"},
      {"FloatToStrF currency", [] { return FloatToStrF(-5, ffCurrency, 15, 2); }, "($5.00)"},
      {"CurrToStr", [] { return CurrToStr(Currency(1234.5)); }, "1234.5"},
      {"CurrToStr cents", [] { return CurrToStr(Currency(0.0001)); }, "0.0001"},
      {"FloatToStr neg zero", [] { return FloatToStr(-0.0); }, "0"},
      {"FloatToStr 15 digits", [] { return FloatToStr(123456789012345.0); }, "123456789012345"},
      {"FloatToStr 16 digits", [] { return FloatToStr(1234567890123456.0); }, "1.23456789012346E15"},
      {"FloatToStr 0.29", [] { return FloatToStr(0.29); }, "0.29"},
      {"FloatToStr -2.675", [] { return FloatToStr(-2.675); }, "-2.675"},
      {"FloatToStr six decimals", [] { return FloatToStr(999999999.999999); }, "999999999.999999"},
      {"FloatToStr seven decimals", [] { return FloatToStr(123.4567891); }, "123.4567891"},
      {"FloatToStr above 1e9", [] { return FloatToStr(1000000000.5); }, "1000000000.5"},
      {"FloatToStr 1e-6", [] { return FloatToStr(0.000001); }, "1E-6"},
      {"FloatToStr 0.001", [] { return FloatToStr(0.001); }, "0.001"},
      {"FloatToStr 0.1+0.7", [] { return FloatToStr(0.1 + 0.7); }, "0.8"},
      {"FloatToStr 17 digits", [] { return FloatToStr(0.30000000000000004 * 3); }, "0.9"},
      {"FloatToStr 1/7", [] { return FloatToStr(1.0 / 7); }, "0.142857142857143"},
      {"FloatToStr 5e-324", [] { return FloatToStr(5e-324); }, "5E-324"},
  });
}

// A decimal of at most fifteen digits prints as written: N / 10^k for many N and k.
TEST(SysUtils, FloatToStrWritesShortDecimalsAsWritten) {
  static const double Scale[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7};
  // A small congruential generator with a fixed start. Unsigned arithmetic wraps by definition,
  // and the shift drops the low bits, which repeat after short periods in such generators.
  unsigned Seed = 12345;
  auto Next = [&] { return (Seed = Seed * 1103515245u + 12345u) >> 8; };
  for (int I = 0; I < 20000; ++I) {
    int K = int(Next() % 8);
    long long N = (long long)(Next() % 1000000) * 1000000 + Next() % 1000000;
    // N is already below 10^12, so the first modulus changes nothing and the second cuts it to at
    // most eight digits. This mixes long and short numbers.
    N %= (long long)(Next() % 2 ? 1000000000000LL : 100000000LL);
    // Zero would get a minus sign in the expected text half of the time, while FloatToStr prints
    // it without one.
    if (N == 0) continue;
    bool Minus = Next() % 2;
    // The expected text is built from the digits alone, with no floating point. Zeros are put in
    // front until a digit is left before the point: N = 5 with K = 2 becomes "005", which splits
    // into "0" and "05" and gives 0.05.
    String Digits = std::to_string(N);
    while (Integer(Digits.size()) <= K) Digits.insert(0, "0");
    String Want = Digits.substr(0, Digits.size() - size_t(K));
    String Frac = Digits.substr(Digits.size() - size_t(K));
    while (!Frac.empty() && Frac.back() == '0') Frac.pop_back();
    if (!Frac.empty()) Want += "." + Frac;
    // Both operands are exact as doubles, so the division yields the double nearest to the decimal
    // in Want.
    double V = double(N) / Scale[K];
    if (V < 0.001) continue;  // smaller ones print with an exponent
    EXPECT_EQ(FloatToStr(Minus ? -V : V), (Minus ? "-" : "") + Want) << N << " / 10^" << K;
  }
}

// The general float text holds the shortest digits that read back as the value when there
// are at most fifteen, else the value rounded to fifteen as printf's "%.14e" rounds it (the
// two differ only for denormals), trailing zeros dropped, written plainly from 1E-4 up to
// below 1E15 and with an exponent outside. Checked over values of every kind: short
// decimals (written from a scaled whole number), whole numbers, long fractions, the edges
// of the plain form, huge, tiny and denormal ones, with either separator.
TEST(SysUtils, FloatToStrWritesFifteenDigitsAtMost) {
  // Builds the expected text by another route: to_chars gives the digits and the exponent, and the
  // code below places the point. It takes the separator as a parameter so that it serves changed
  // settings too.
  auto Reference = [](double V, char Sep) -> String {
    if (std::isnan(V)) return "NAN";
    if (std::isinf(V)) return V < 0 ? "-INF" : "INF";
    // to_chars does not end its text with a zero. The statement below writes one at the returned
    // end, for which the last byte of Buf is held back.
    char Buf[64];
    *std::to_chars(Buf, Buf + sizeof Buf - 1, std::fabs(V), std::chars_format::scientific).ptr = 0;
    // Fifteen digits take sixteen characters before the 'e': one digit, the point and fourteen
    // more. A longer mantissa is therefore rounded again by printf.
    if (std::strchr(Buf, 'e') - Buf > 16) std::snprintf(Buf, sizeof Buf, "%.14e", std::fabs(V));
    String Digits;
    const char* P = Buf;
    for (; *P != 'e'; ++P)
      if (*P != '.') Digits += *P;
    while (!Digits.empty() && Digits.back() == '0') Digits.pop_back();
    // For zero the trailing-zero loop has removed everything, so both signs of zero end here
    // without a minus.
    if (Digits.empty()) return "0";
    // P stands on the 'e', and atoi reads the sign after it: "e-05" gives -5.
    const int E = std::atoi(P + 1);
    const int Count = int(Digits.size());
    String R = V < 0 ? "-" : "";
    // The plain form covers exponents from -4 to 14, so 0.0001 is written out while 1E-5 and 1E15
    // are not.
    if (E >= 15 || E < -4) {
      R += Digits[0];
      if (Count > 1) R += Sep + Digits.substr(1);
      return R + "E" + std::to_string(E);
    }
    // For 0.001 the exponent is -3, which puts two zeros between the separator and the digit.
    if (E < 0) return R + "0" + Sep + String(size_t(-E - 1), '0') + Digits;
    // Digits "12345" with exponent 3 split into "1234" and ".5"; digits "12" with the same
    // exponent are filled up to "1200".
    R += Count > E + 1 ? Digits.substr(0, size_t(E + 1)) : Digits + String(size_t(E + 1 - Count), '0');
    if (Count > E + 1) R += Sep + Digits.substr(size_t(E + 1));
    return R;
  };
  static const double Powers[] = {1,    1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                  1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
  std::mt19937_64 Rng(960);
  TFormatSettings Comma;
  Comma.DecimalSeparator = ',';
  // One TTextSpace serves the whole loop, so anything left over from a longer text would show up
  // in a shorter one after it.
  TTextSpace Space;
  for (int I = 0; I < 300000; ++I) {
    double V = 0;
    // The remainder picks the kind of value: two of the six turns go to short decimals, and
    // remainder 5 falls to the default branch with raw bits.
    switch (I % 6) {
      case 0:
      case 1: {  // a whole number of up to 17 digits over a power of ten
        const int Digits = int(Rng() % 17) + 1;
        // A whole number below 10^Digits, divided by a power from 10^0 to 10^11.
        V = double(Rng() % std::uint64_t(Powers[Digits])) / Powers[Rng() % 12];
        break;
      }
      case 2:  // amounts as fetched: cents
        // The range is shifted around zero: from -10,000,000.00 to 9,999,999.99.
        V = double(std::int64_t(Rng() % 2000000000) - 1000000000) / 100;
        break;
      case 3:  // any magnitude, full precision
        // Dropping eleven bits leaves 53, which a double holds exactly; the power of two from -150
        // to 49 then moves the magnitude without touching the digits.
        V = std::ldexp(double(Rng() >> 11), int(Rng() % 200) - 150);
        break;
      case 4: {  // a step or two either side of where the form or the digit count changes
        static const double Edges[] = {1e15, 1e14, 1e9, 1e-3, 1e-4, 1e-5, 1e-6, 0.1, 1, 999999999.999999};
        V = Edges[Rng() % 10];
        // Step runs from -2 to 2 and counts back to zero, moving V to the neighbouring double each
        // time. Zero steps test the edge itself.
        for (int Step = int(Rng() % 5) - 2; Step != 0; Step += Step > 0 ? -1 : 1)
          V = std::nextafter(V, Step > 0 ? HUGE_VAL : 0.0);
        break;
      }
      default: {  // any bits at all: huge, tiny, denormal, NaN and infinite ones too
        // Copying the bytes makes each 64-bit pattern a possible value, which arithmetic on random
        // numbers would not reach.
        const std::uint64_t Bits = Rng();
        std::memcpy(&V, &Bits, sizeof V);
      }
    }
    if (Rng() % 2) V = -V;
    // The string, buffer and text-space writers must all agree with the reference. The first
    // mismatch ends the test, and hexfloat shows the exact value, since its decimal text is the
    // very thing in doubt.
    ASSERT_EQ(FloatToStr(V), Reference(V, '.')) << std::hexfloat << V;
    ASSERT_EQ(BufText([&](char* B) { return FloatToStrBuf(B, V); }), Reference(V, '.')) << std::hexfloat << V;
    ASSERT_EQ(FloatToText(Space, V), Reference(V, '.')) << std::hexfloat << V;
    if (I % 4 == 0) { ASSERT_EQ(FloatToStr(V, Comma), Reference(V, ',')) << std::hexfloat << V; }
  }
  EXPECT_EQ(FloatToStr(-0.0), "0");
  // The program's own settings are read by the call without settings.
  struct TRestore {
    // Taken when the object is made and put back by the destructor, which also runs when an ASSERT
    // returns from the test early.
    Char Saved = FormatSettings.DecimalSeparator;
    ~TRestore() { FormatSettings.DecimalSeparator = Saved; }
  } Restore;
  FormatSettings.DecimalSeparator = ',';
  for (double V : {1234.5, -0.001, 99999999.99, 1e15, 0.1 + 0.2, 5e-324, 123456789012345.0}) {
    EXPECT_EQ(FloatToStr(V), Reference(V, ',')) << std::hexfloat << V;
    EXPECT_EQ(BufText([&](char* B) { return FloatToStrBuf(B, V); }), Reference(V, ',')) << std::hexfloat << V;
    EXPECT_EQ(FloatToText(Space, V), Reference(V, ',')) << std::hexfloat << V;
  }
}

// The texts a grid keeps of awkward values, written into its buffer as FloatToStr and the
// general format give them.
TEST(SysUtils, FloatTextsOfAwkwardValues) {
  // Rows where rounding to fifteen digits shows: 9.999999999999999 has sixteen nines and digits in
  // all and becomes 10, while 999999999999999 has fifteen and stays as it is.
  const struct {
    double Value;
    const char* Text;
  } Cases[] = {{0.0, "0"},
               {-0.0, "0"},
               {-1.5, "-1.5"},
               {1e15, "1E15"},
               {999999999999999.0, "999999999999999"},
               {1e-4, "0.0001"},
               {1e-5, "1E-5"},
               {-2.5e-300, "-2.5E-300"},
               {1.7976931348623157e308, "1.79769313486232E308"},
               {5e-324, "5E-324"},
               {0.1 + 0.2, "0.3"},
               {1.0 / 3, "0.333333333333333"},
               {2.0 / 3, "0.666666666666667"},
               {123456789.123456789, "123456789.123457"},
               {9.999999999999999, "10"},
               {0.30000000000000004, "0.3"},
               {1234567890123456789.0, "1.23456789012346E18"},
               {std::nan(""), "NAN"},
               {-HUGE_VAL, "-INF"}};
  for (const auto& C : Cases) {
    EXPECT_EQ(FloatToStr(C.Value), C.Text) << std::hexfloat << C.Value;
    // The general format at fifteen digits has to match the call that takes no format.
    EXPECT_EQ(FloatToStrF(C.Value, ffGeneral, 15, 0), C.Text) << std::hexfloat << C.Value;
    EXPECT_EQ(BufText([&](char* B) { return FloatToStrBuf(B, C.Value); }), C.Text) << std::hexfloat << C.Value;
    TTextSpace Space;
    EXPECT_EQ(FloatToText(Space, C.Value), C.Text) << std::hexfloat << C.Value;
  }
}

// Integers as printf writes them, of every length and at the ends of the range.
TEST(SysUtils, IntegersAsPrintfWritesThem) {
  std::mt19937_64 Rng(96);
  TTextSpace Space;
  for (int I = 0; I < 100000; ++I) {
    // The signed shift by 0 to 63 bits yields numbers of all lengths, and it keeps the sign, so
    // negative values shrink towards -1.
    const auto V = std::int64_t(Rng()) >> (Rng() % 64);
    char Want[32];
    std::snprintf(Want, sizeof Want, "%lld", static_cast<long long>(V));
    ASSERT_EQ(IntToStr(V), Want);
    ASSERT_EQ(BufText([&](char* B) { return IntToStrBuf(B, V); }), Want);
    ASSERT_EQ(IntToText(Space, V), Want);
    // The same bits read as unsigned, so a V of -1 is expected as 18446744073709551615.
    std::snprintf(Want, sizeof Want, "%llu", static_cast<unsigned long long>(V));
    ASSERT_EQ(UIntToStr(std::uint64_t(V)), Want);
  }
  // The lowest value has no positive counterpart in 64 bits, so a writer cannot simply negate it
  // and print the digits.
  EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(BufText([](char* B) { return IntToStrBuf(B, INT64_MIN); }), "-9223372036854775808");
  EXPECT_EQ(IntToText(Space, INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(IntToStr(INT64_MAX), "9223372036854775807");
  EXPECT_EQ(UIntToStr(UINT64_MAX), "18446744073709551615");
}

TEST(SysUtils, FormatDateTimeTable) {
  // A Tuesday afternoon with single-digit day, month, minute and second, so that padded and
  // unpadded tokens give different texts.
  const TDateTime dt = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
  // "mm" means minutes after an hour token and months elsewhere. "am/pm" and "a/p" print in the
  // case used in the format, while "ampm" takes the words from the settings. Before day zero the
  // fraction still counts forward: -1.25 is 06:00 on 1899-12-29.
  RunTable({
      {"d/m/yy", [&] { return FormatDateTime("d/m/yy", dt); }, "5/3/24"},
      {"ddd dddd", [&] { return FormatDateTime("ddd dddd", dt); }, "Tue Tuesday"},
      {"mmmm", [&] { return FormatDateTime("mmmm yyyy", dt); }, "March 2024"},
      {"MMM upper tokens", [&] { return FormatDateTime("DD-MMM-YYYY", dt); }, "05-Mar-2024"},
      {"hh:nn:ss.zzz", [&] { return FormatDateTime("hh:nn:ss.zzz", dt); }, "14:07:09.045"},
      {"h:mm is minutes", [&] { return FormatDateTime("h:mm", dt); }, "14:07"},
      {"h:n:s z", [&] { return FormatDateTime("h:n:s z", dt); }, "14:7:9 45"},
      {"am/pm", [&] { return FormatDateTime("h:nn am/pm", dt); }, "2:07 pm"},
      {"AM/PM", [&] { return FormatDateTime("hh AM/PM", EncodeTime(0, 30, 0, 0)); }, "12 AM"},
      {"a/p", [&] { return FormatDateTime("h a/p", dt); }, "2 p"},
      {"ampm", [&] { return FormatDateTime("h ampm", dt); }, "2 PM"},
      {"c", [&] { return FormatDateTime("c", dt); }, "3/5/2024 2:07:09 PM"},
      {"c midnight", [] { return FormatDateTime("c", EncodeDate(2024, 3, 5)); }, "3/5/2024"},
      {"empty is c", [] { return FormatDateTime("", EncodeDate(2024, 3, 5)); }, "3/5/2024"},
      {"ddddd", [&] { return FormatDateTime("ddddd", dt); }, "3/5/2024"},
      {"dddddd", [&] { return FormatDateTime("dddddd", dt); }, "Tuesday, March 05, 2024"},
      {"t tt", [&] { return FormatDateTime("t|tt", dt); }, "2:07 PM|2:07:09 PM"},
      {"quoted", [&] { return FormatDateTime("'day' d \"of\" mmmm", dt); }, "day 5 of March"},
      {"separators", [&] {
         // The slash and the colon in a format are placeholders for the two separators of the
         // settings, not literal characters.
         TFormatSettings fs;
         fs.DateSeparator = '.';
         fs.TimeSeparator = '-';
         return FormatDateTime("dd/mm/yyyy hh:nn", dt, fs);
       }, "05.03.2024 14-07"},
      {"day zero", [] { return FormatDateTime("yyyy-mm-dd hh:nn", 0.5); }, "1899-12-30 12:00"},
      {"before 1899-12-30", [] { return FormatDateTime("yyyy-mm-dd hh:nn", -1.25); }, "1899-12-29 06:00"},
      {"year one", [] { return FormatDateTime("yyyy-mm-dd", EncodeDate(1, 1, 1)); }, "0001-01-01"},
      {"DateToStr", [&] { return DateToStr(dt); }, "3/5/2024"},
      {"TimeToStr", [&] { return TimeToStr(dt); }, "2:07:09 PM"},
      {"last day", [] { return FormatDateTime("c", EncodeDateTime(9999, 12, 31, 23, 59, 59, 0)); },
       "12/31/9999 11:59:59 PM"},
      {"leap day", [] { return FormatDateTime("dddd d mmmm yyyy", EncodeDate(2000, 2, 29)); }, "Tuesday 29 February 2000"},
      {"no leap day in 1900", [] { return FormatDateTime("yyyy-mm-dd", EncodeDate(1900, 2, 28) + 1); }, "1900-03-01"},
      {"long text", [&] {
         return FormatDateTime("'a long literal text that does not fit a short buffer at all' yyyy", dt);
       }, "a long literal text that does not fit a short buffer at all 2024"},
      {"zero padded year", [] { return FormatDateTime("yyyy", EncodeDate(12, 1, 1)); }, "0012"},
      {"long literal after a day", [&] { return FormatDateTime("d' of the month, and'm", dt); },
       "5 of the month, and3"},
      {"milliseconds past 99", [] { return FormatDateTime("s.z|zz", EncodeTime(0, 0, 7, 999)); }, "7.999|999"},
  });
}

// Two formats in turn (a column of dates with and without a time) while the settings they
// name change between the texts: each text follows the settings of its moment.
TEST(SysUtils, AlternatingFormatsFollowChangedSettings) {
  const TDateTime dt = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
  TFormatSettings fs;
  const char* Dates[] = {"M/d/yyyy", "dd.MM.yyyy", "yyyy-MM-dd", "d/M/yy"};
  // The first column is the date with the time, the second the date alone, both for the short date
  // format of the same row in Dates.
  const char* Want[][2] = {{"3/5/2024 2:07:09 PM", "3/5/2024"},
                           {"05.03.2024 2:07:09 PM", "05.03.2024"},
                           {"2024-03-05 2:07:09 PM", "2024-03-05"},
                           {"5/3/24 2:07:09 PM", "5/3/24"}};
  // Three rounds, so that each setting comes back after the others were in use; a text remembered
  // for the wrong settings would show then.
  for (int Round = 0; Round < 3; ++Round)
    for (int I = 0; I < 4; ++I) {
      fs.ShortDateFormat = Dates[I];
      EXPECT_EQ(FormatDateTime("ddddd tt", dt, fs), Want[I][0]) << Round << " " << I;
      EXPECT_EQ(FormatDateTime("ddddd", dt, fs), Want[I][1]) << Round << " " << I;
      // Changes the separator alone, with the formats left as they are, so a remembered format has
      // to notice this too.
      fs.DateSeparator = I % 2 ? '-' : '/';
      EXPECT_EQ(FormatDateTime("m/d", dt, fs), I % 2 ? "3-5" : "3/5") << Round << " " << I;
      // Without this the '-' left by the last date format would turn the first expected text of
      // the next round, 3/5/2024, into 3-5-2024.
      fs.DateSeparator = '/';
    }
}

// A format is read once with the settings' formats it names written out: a change
// to those settings shows in the next text, a literal after "c" shows with or without
// a time, and formats that name themselves stop at the fourth level.
TEST(SysUtils, FormatsFollowTheSettingsTheyName) {
  const TDateTime dt = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
  const TDateTime midnight = EncodeDate(2024, 3, 5);
  TFormatSettings fs;
  fs.ShortDateFormat = "dd.mm.yyyy";
  fs.LongTimeFormat = "hh:nn:ss' Uhr'";
  EXPECT_EQ(FormatDateTime("c", dt, fs), "05.03.2024 14:07:09 Uhr");
  // Changes one of the two formats behind "c" while the format string itself stays the same.
  fs.LongTimeFormat = "hh:nn";
  EXPECT_EQ(FormatDateTime("c", dt, fs), "05.03.2024 14:07");
  fs.ShortDateFormat = "yyyy-mm-dd";
  EXPECT_EQ(FormatDateTime("c", dt, fs), "2024-03-05 14:07");
  fs.LongTimeFormat = "hh:nn' h'";
  EXPECT_EQ(FormatDateTime("c' x'", dt, fs), "2024-03-05 14:07 h x");
  // At midnight the time part drops out together with its own literal " h", but the literal that
  // belongs to the outer format stays.
  EXPECT_EQ(FormatDateTime("c' x'", midnight, fs), "2024-03-05 x");
  fs.ShortDateFormat = "yy ddddd";
  // The short date names itself. Three levels write "24 " each, and the fourth writes nothing.
  EXPECT_EQ(FormatDateTime("ddddd", dt, fs), "24 24 24 ");
  fs.ShortDateFormat = "ddddd";
  // A format that consists only of its own name never produces a character, so just the outer bar
  // is left.
  EXPECT_EQ(FormatDateTime("ddddd|", dt, fs), "|");
}

// Every day from 0001-01-01 to 9999-12-31 decodes to the date it was made from, and back.
TEST(SysUtils, DaysDecodeToTheirDates) {
  // Day is counted up by one alongside the three calendar loops, so a wrong month length or leap
  // year would put all later dates off.
  TDateTime Day = EncodeDate(1, 1, 1);
  for (Word Y = 1; Y <= 9999; ++Y)
    for (Word M = 1; M <= 12; ++M)
      for (Word D = 1; D <= DaysInMonth(Y, M); ++D, Day += 1) {
        ASSERT_EQ(EncodeDate(Y, M, D), Day) << Y << "-" << M << "-" << D;
        Word Y2, M2, D2;
        // Before day zero the fraction is subtracted: 18:00 on day -5 is -5.75. Adding it would
        // give -4.25, which is a moment of day -4.
        DecodeDate(Day < 0 ? Day - 0.75 : Day + 0.75, Y2, M2, D2);  // the time is positive either side
        // Year, month and day are packed into one number, such as 20240305, so a single comparison
        // covers all three.
        ASSERT_EQ(Y2 * 10000 + M2 * 100 + D2, Y * 10000 + M * 100 + D);
      }
}

// The numbers of a date and time, padded to each token's width, over moments drawn from
// the whole calendar, against the same numbers written by printf.
TEST(SysUtils, DateNumbersPadLikePrintf) {
  std::mt19937 Rng(20240305);
  // Day 1 is 0001-01-01 and day 3652059 is 9999-12-31; the milliseconds stop one short of the next
  // midnight.
  std::uniform_int_distribution<Integer> Days(1, 3652059), MSecs(0, MSecsPerDay - 1);
  for (int I = 0; I < 100000; ++I) {
    // Every twentieth a midnight, every fiftieth in the first years.
    TTimeStamp TS{I % 20 == 0 ? 0 : MSecs(Rng), I % 50 == 0 ? Days(Rng) % 4000 + 1 : Days(Rng)};
    Word Y, M, D;
    // The date is decoded with the time set to zero, so the day numbers cannot be disturbed by the
    // time under test.
    DecodeDate(TimeStampToDateTime({0, TS.Date}), Y, M, D);
    // Splits the milliseconds by plain division: 3600000 to the hour, 60000 to the minute, 1000 to
    // the second.
    const int T = TS.Time, H = T / 3600000, N = T / 60000 % 60, S = T / 1000 % 60, Z = T % 1000;
    char Expected[96];
    std::snprintf(Expected, sizeof Expected, "%04d-%02d-%02d %02d:%02d:%02d.%03d|%d|%02d|%d/%d/%04d %d:%d:%d", Y, M, D,
                  H, N, S, Z, Z, Y % 100, M, D, Y, H, N, S);
    // "z" prints without padding and "zzz" with three digits, while "yyy" gives four digits just
    // like "yyyy".
    ASSERT_EQ(FormatTimeStamp("yyyy-mm-dd hh:nn:ss.zzz|z|yy|m/d/yyy h:n:s", TS), Expected)
        << TS.Date << " " << TS.Time;
  }
}

// "c" written out with the settings it names, for every day from 1800 to 2200 (either side
// of day zero) at a time that walks through the day, midnights included, under settings
// that move the order, the separators (none at all too), the padding, the 12-hour clock and
// the milliseconds. The expected text is built with printf from a calendar counted here.
TEST(SysUtils, DateTimeTextsFollowTheirSettingsEveryDay) {
  struct Setting {
    const char* ShortDate;
    const char* LongTime;
    char DateSep, TimeSep;
  };
  // One order and style of date and time per row. The last row has zero separators, which makes
  // the digits run together.
  const Setting Settings[] = {{"M/d/yyyy", "h:mm:ss AMPM", '/', ':'},
                              {"dd/mm/yyyy", "hh:nn:ss.zzz", '.', ':'},
                              {"yyyy/mm/dd", "h:n:s a/p", '-', '.'},
                              {"d/m/yy", "hh:mm:ss' Uhr'", 0, 0}};
  TFormatSettings FS[4];
  for (int K = 0; K < 4; ++K) {
    FS[K].ShortDateFormat = Settings[K].ShortDate;
    FS[K].LongTimeFormat = Settings[K].LongTime;
    FS[K].DateSeparator = Settings[K].DateSep;
    FS[K].TimeSeparator = Settings[K].TimeSep;
  }
  // A zero separator becomes an empty string, so the printf patterns below need no case of their
  // own for it.
  auto Sep = [](char C) { return C ? String(1, C) : String(); };
  // The calendar is counted here day by day and relies on the library for the month lengths alone,
  // so the expected dates do not come from the code that decodes them.
  int Y = 1800, M = 1, D = 1;
  Integer Time = 0;
  // DateDelta moves a TDateTime day number to the count used by time stamps. The date is negative
  // as a TDateTime, since 1800 lies before day zero.
  for (Integer Day = DateDelta + Integer(EncodeDate(1800, 1, 1)); Y < 2200; ++Day) {
    // A step of 37 minutes and 7.001 seconds changes each field of the clock from one day to the
    // next, and the remainder keeps it within the day.
    Time = (Time + 37 * 60000 + 7001) % MSecsPerDay;
    // Each fifth day is a midnight. Since the settings change in a cycle of four, each of them
    // meets midnights too.
    const Integer T = Day % 5 == 0 ? 0 : Time;
    const int H = T / 3600000, N = T / 60000 % 60, S = T / 1000 % 60, Z = T % 1000;
    // Consecutive days use different settings, so nothing kept from the previous text may be
    // reused unchecked.
    const int K = Day % 4;
    const String DS = Sep(FS[K].DateSeparator), TS = Sep(FS[K].TimeSeparator);
    char Date[64], Clock[64];
    switch (K) {
      case 0:
        std::snprintf(Date, sizeof Date, "%d%s%d%s%04d", M, DS.c_str(), D, DS.c_str(), Y);
        // On the 12-hour clock the hours 0 and 12 both show as 12, and 13 shows as 1.
        std::snprintf(Clock, sizeof Clock, " %d%s%02d%s%02d %s", H % 12 == 0 ? 12 : H % 12, TS.c_str(), N,
                      TS.c_str(), S, H < 12 ? "AM" : "PM");
        break;
      case 1:
        std::snprintf(Date, sizeof Date, "%02d%s%02d%s%04d", D, DS.c_str(), M, DS.c_str(), Y);
        std::snprintf(Clock, sizeof Clock, " %02d%s%02d%s%02d.%03d", H, TS.c_str(), N, TS.c_str(), S, Z);
        break;
      case 2:
        std::snprintf(Date, sizeof Date, "%04d%s%02d%s%02d", Y, DS.c_str(), M, DS.c_str(), D);
        std::snprintf(Clock, sizeof Clock, " %d%s%d%s%d %c", H % 12 == 0 ? 12 : H % 12, TS.c_str(), N, TS.c_str(),
                      S, H < 12 ? 'a' : 'p');
        break;
      default:
        std::snprintf(Date, sizeof Date, "%d%s%d%s%02d", D, DS.c_str(), M, DS.c_str(), Y % 100);
        std::snprintf(Clock, sizeof Clock, " %02d%s%02d%s%02d Uhr", H, TS.c_str(), N, TS.c_str(), S);
    }
    // Clock begins with the blank that parts it from the date; at midnight "c" gives the date
    // alone.
    const String Want = String(Date) + (T ? Clock : "");
    const TDateTime DT = TimeStampToDateTime({T, Day});
    ASSERT_EQ(FormatDateTime("c", DT, FS[K]), Want) << Day << " " << T;
    // This call takes no settings and follows the global ones, so it is compared only for the row
    // that equals the defaults.
    if (K == 0) { ASSERT_EQ(FormatTimeStamp("", {T, Day}), Want) << Day << " " << T; }
    // Moves the calendar on by a day, carrying into the month and the year.
    if (++D > DaysInMonth(Word(Y), Word(M))) {
      D = 1;
      if (++M > 12) {
        M = 1;
        ++Y;
      }
    }
  }
}

TEST(SysUtils, StrToDateTable) {
  // Parses and prints again in a fixed form, so that the rows compare plain texts. An error from
  // StrToDateTime passes through to RunTable.
  auto date = [](const String& s) { return FormatDateTime("yyyy-mm-dd hh:nn:ss", StrToDateTime(s)); };
  TFormatSettings dmy;
  // The order of day and month when reading comes from the short date format: "3/5/2024" is 5
  // March by default and 3 May with these settings.
  dmy.ShortDateFormat = "dd/mm/yyyy";
  // Blanks around the parts are accepted, but anything left over after the date is an error, as is
  // a day the month does not have. A seconds part may carry a fraction: 3.5 gives 03.500.
  RunTable({
      {"M/d/yyyy", [] { return FormatDateTime("yyyy-mm-dd", StrToDate("3/5/2024")); }, "2024-03-05"},
      {"blanks", [] { return FormatDateTime("yyyy-mm-dd", StrToDate(" 12 / 31 / 1999 ")); }, "1999-12-31"},
      {"dmy settings", [&] { return FormatDateTime("yyyy-mm-dd", StrToDate("3/5/2024", dmy)); }, "2024-05-03"},
      {"month name", [&] { return FormatDateTime("yyyy-mm-dd", StrToDate("05-Mar-2024", dmy)); }, "2024-03-05"},
      {"two-digit year", [] { return FormatDateTime("yyyy", StrToDate("1/2/05")); }, "2005"},
      {"ISO-ish ymd", [] {
         TFormatSettings ymd;
         ymd.ShortDateFormat = "yyyy-mm-dd";
         return FormatDateTime("yyyy-mm-dd", StrToDate("2024-03-05", ymd));
       }, "2024-03-05"},
      {"date and time", [&] { return date("3/5/2024 14:07:09"); }, "2024-03-05 14:07:09"},
      {"date and pm", [&] { return date("3/5/2024 2:07 PM"); }, "2024-03-05 14:07:00"},
      {"12 am", [&] { return date("3/5/2024 12:00 am"); }, "2024-03-05 00:00:00"},
      {"time only", [] { return FormatDateTime("hh:nn:ss.zzz", StrToTime("9:05:03.5")); }, "09:05:03.500"},
      {"Feb 29 leap", [] { return FormatDateTime("yyyy-mm-dd", StrToDate("2/29/2024")); }, "2024-02-29"},
      {"Feb 29 no leap", [] { return FormatDateTime("yyyy-mm-dd", StrToDate("2/29/2023")); },
       "<EConvertError: '2/29/2023' is not a valid date>"},
      {"garbage", [] { return FormatDateTime("yyyy", StrToDate("abc")); },
       "<EConvertError: 'abc' is not a valid date>"},
      {"trailing junk", [] { return FormatDateTime("yyyy", StrToDate("3/5/2024x")); },
       "<EConvertError: '3/5/2024x' is not a valid date>"},
      {"month 13", [] { return FormatDateTime("yyyy", StrToDate("13/5/2024")); },
       "<EConvertError: '13/5/2024' is not a valid date>"},
      {"empty", [] { return FormatDateTime("yyyy", StrToDate("")); }, "<EConvertError: '' is not a valid date>"},
      {"bad time", [] { return FormatDateTime("hh", StrToTime("25:00")); },
       "<EConvertError: '25:00' is not a valid time>"},
      {"bad datetime", [] { return FormatDateTime("hh", StrToDateTime("3/5/2024 10:")); },
       "<EConvertError: '3/5/2024 10:' is not a valid date and time>"},
      {"Def", [] { return FloatToStr(StrToDateDef("x", -1)); }, "-1"},
  });
}

TEST(SysUtils, DateArithmetic) {
  // Fixes day zero, on which the other day numbers rest.
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(EncodeDate(2000, 1, 1), 36526);
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 5)), 3);  // Tuesday; Sunday is 1
  EXPECT_EQ(DayOfWeek(EncodeDate(1800, 1, 1)), 4);  // Wednesday, before day zero
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_EQ(DaysInMonth(2023, 2), 28);
  // The day is cut to the length of the target month: 31 January becomes 29 February in a leap
  // year.
  EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 31), 1), EncodeDate(2024, 2, 29));
  // Thirteen months back from March 2024 is February 2023, which has 28 days.
  EXPECT_EQ(IncMonth(EncodeDate(2024, 3, 31), -13), EncodeDate(2023, 2, 28));
  EXPECT_DOUBLE_EQ(IncMonth(EncodeDateTime(2024, 1, 15, 6, 0, 0, 0), 12), EncodeDateTime(2025, 1, 15, 6, 0, 0, 0));
  // One day before day zero, plus a quarter of a day counted away from zero.
  EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);

  Word y, m, d, h, n, s, z;
  // The list begins at 0001-01-01 and ends at 9999-12-31, with day zero and its neighbour in
  // between.
  for (TDateTime t : {-693593.0, -1.0, 0.0, 59.0, 60.0, 36526.0, 45356.0, 2958465.0}) {
    DecodeDate(t, y, m, d);
    EXPECT_EQ(EncodeDate(y, m, d), t) << t;
  }
  DecodeDateTime(EncodeDateTime(2024, 12, 31, 23, 59, 59, 999), y, m, d, h, n, s, z);
  // The seven fields are compared as one list, so a failure shows them together.
  EXPECT_EQ(std::vector<int>({y, m, d, h, n, s, z}), std::vector<int>({2024, 12, 31, 23, 59, 59, 999}));

  EXPECT_THROW(EncodeDate(2024, 2, 30), EConvertError);
  EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  try {
    EncodeDate(2024, 13, 1);
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Invalid argument to date encode");
  }
  EXPECT_GT(Now(), EncodeDate(2020, 1, 1));
  EXPECT_EQ(Date(), Int(Date()));
}

TEST(SysUtils, NumbersFromText) {
  EXPECT_EQ(StrToInt(" -42 "), -42);
  EXPECT_EQ(StrToInt("$FF"), 255);
  EXPECT_EQ(StrToInt("0x10"), 16);
  // Eight hex digits are taken as a 32-bit pattern, hence -1. The decimal 2147483648 further down
  // is out of range instead and gives the default.
  EXPECT_EQ(StrToInt("$FFFFFFFF"), -1);
  EXPECT_EQ(StrToInt("-2147483648"), INT32_MIN);
  EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
  // Digits followed by a letter are rejected as a whole; the leading 12 is not used.
  EXPECT_EQ(StrToIntDef("12a", 7), 7);
  EXPECT_EQ(StrToIntDef("2147483648", 7), 7);
  try {
    StrToInt("abc");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'abc' is not a valid integer value");
  }
  EXPECT_THROW(StrToInt(""), EConvertError);
  EXPECT_THROW(StrToInt("-"), EConvertError);
  EXPECT_DOUBLE_EQ(StrToFloat("1.5e3"), 1500);
  EXPECT_DOUBLE_EQ(StrToFloat(" -.5 "), -0.5);
  try {
    // The comma is no decimal separator under the default settings; further down the same text is
    // valid once the settings name it.
    StrToFloat("1,5");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'1,5' is not a valid floating point value");
  }
  TFormatSettings comma;
  comma.DecimalSeparator = ',';
  EXPECT_DOUBLE_EQ(StrToFloat("1,5", comma), 1.5);
  EXPECT_EQ(FloatToStr(1.5, comma), "1,5");
  EXPECT_THROW(StrToFloat("1e"), EConvertError);
  EXPECT_THROW(StrToFloat("nan"), EConvertError);
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  // The second argument is a minimum. A 32-bit -1 needs eight digits and gets them, and the Int64
  // below needs sixteen.
  EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
  EXPECT_EQ(IntToHex(Int64(-1), 2), "FFFFFFFFFFFFFFFF");
  // Frac and Int both keep the sign, so their sum is the value again: -0.75 + -2 = -2.75.
  EXPECT_EQ(Frac(-2.75), -0.75);
  EXPECT_EQ(Int(-2.75), -2);
  // Division cuts towards zero and the remainder takes the sign of the dividend: -3 * 2 + -1 = -7.
  EXPECT_EQ(Div(-7, 2), -3);
  EXPECT_EQ(Mod(-7, 2), -1);
  EXPECT_THROW(Div(1, 0), EDivByZero);
  EXPECT_EQ(Currency(0.00005).Scaled, 0);  // half to even at the fourth decimal
  // Scaled counts ten-thousandths. 0.00015 is one and a half of them and goes to the even 2,
  // whereas 0.00005 is half a one and goes to 0.
  EXPECT_EQ(Currency(0.00015).Scaled, 2);
}

TEST(SysUtils, StringHelpers) {
  // Positions count from 1, so 0 is free to mean "not found", which is also the answer for an
  // empty search text.
  EXPECT_EQ(Pos("lo", "hello"), 4);
  EXPECT_EQ(Pos("x", "hello"), 0);
  EXPECT_EQ(Pos("", "hello"), 0);
  // The start position is itself part of the search: the second l stands at 4.
  EXPECT_EQ(PosEx("l", "hello", 4), 4);
  EXPECT_EQ(Copy("hello", 2, 3), "ell");
  // A start below 1 is treated as 1, and a count beyond the end gives what is there.
  EXPECT_EQ(Copy("hello", 0, 2), "he");
  EXPECT_EQ(Copy("hello", 4, 100), "lo");
  EXPECT_EQ(Copy("hello", 9, 1), "");
  EXPECT_EQ(Copy("hello", 2, -1), "");
  String s = "hello";
  Delete(s, 2, 2);
  EXPECT_EQ(s, "hlo");
  // Deleting past the end changes nothing, while inserting past the end, as below, appends.
  Delete(s, 5, 1);
  EXPECT_EQ(s, "hlo");
  Insert("el", s, 2);
  EXPECT_EQ(s, "hello");
  Insert("!", s, 99);
  EXPECT_EQ(s, "hello!");
  EXPECT_EQ(Trim("\t a b \r\n"), "a b");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
  EXPECT_EQ(UpperCase("abc\xe9"), "ABC\xe9");  // ASCII only
  // These upper-case forms follow code page 1252, where the distance is not always 32: E9 goes to
  // C9, but FF goes to 9F and 9A to 8A.
  EXPECT_EQ(AnsiUpperCase("abc\xe9\xff\x9a"), "ABC\xc9\x9f\x8a");
  EXPECT_EQ(AnsiLowerCase("\xc9\xd7\xde"), "\xe9\xd7\xfe");  // the multiplication sign has no case
  EXPECT_EQ(CompareText("abc", "ABD"), -1);
  EXPECT_EQ(CompareText("b", "A"), 1);
  EXPECT_TRUE(SameText("Hello", "hELLO"));
  EXPECT_EQ(AnsiCompareText("\xe9t\xe9", "\xc9T\xc9"), 0);
  EXPECT_GT(AnsiCompareText("\xe9t\xe9", "ETE"), 0);  // accents count, after the letters
  EXPECT_LT(AnsiCompareText("\xe9t\xe9", "f"), 0);  // accented e sorts with e, before f
  EXPECT_LT(AnsiCompareStr("a", "B"), 0);
  EXPECT_LT(AnsiCompareStr("e", "\xe9"), 0);
  // Punctuation sorts before digits, and digits before letters.
  EXPECT_LT(AnsiCompareStr("-", "0"), 0);
  EXPECT_LT(AnsiCompareStr("9", "a"), 0);
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(AnsiDequotedStr("'it''s'", '\''), "it's");
  // Text that does not start with the quote character comes back unchanged.
  EXPECT_EQ(AnsiDequotedStr("plain", '\''), "plain");
  EXPECT_EQ(StringReplace("aXbxc", "x", "-", rfReplaceAll), "aXb-c");
  EXPECT_EQ(StringReplace("aXbxc", "x", "-", rfReplaceAll | rfIgnoreCase), "a-b-c");
  // Without rfReplaceAll only the first match is replaced.
  EXPECT_EQ(StringReplace("aaa", "a", "b"), "baa");
  // Inserted text is not searched again; otherwise this replacement would never end.
  EXPECT_EQ(StringReplace("aaa", "a", "aa", rfReplaceAll), "aaaaaa");
  EXPECT_EQ(StringReplace("abc", "", "x", rfReplaceAll), "abc");
  // A bare LF, a bare CR and a CRLF pair each count as one line break, so the pair is not doubled.
  EXPECT_EQ(AdjustLineBreaks("a\nb\rc\r\nd"), "a\r\nb\r\nc\r\nd");
  // The first argument is a set of characters, and the last occurrence of any of them counts: here
  // the dot at position 11, not the slash at 6.
  EXPECT_EQ(LastDelimiter("./", "dir.x/file.txt"), 11);
  EXPECT_TRUE(IsValidIdent("_a1"));
  EXPECT_FALSE(IsValidIdent("1a"));
}

TEST(SysUtils, Utf8AtTheEdges) {
  // Byte 80 is the euro sign in code page 1252, and 93 and 94 are the curly quotes. 81 has no
  // character there; it travels as U+0081 so that the way back restores the same byte.
  const String ansi = "caf\xe9 \x80 \x93quote\x94 \x81";
  const std::string utf8 = AnsiToUtf8(ansi);
  EXPECT_EQ(utf8, "caf\xc3\xa9 \xe2\x82\xac \xe2\x80\x9cquote\xe2\x80\x9d \xc2\x81");
  EXPECT_EQ(Utf8ToAnsi(utf8), ansi);
  EXPECT_EQ(Utf8ToAnsi("\xe4\xb8\xad"), "?");       // not in the code page
  EXPECT_EQ(Utf8ToAnsi("caf\xe9"), "caf\xe9");      // already 1252: kept
  EXPECT_EQ(Utf8ToAnsi("\xc0\xaf"), "\xc0\xaf");    // overlong form is not UTF-8
}

TEST(SysUtils, FileNames) {
  EXPECT_EQ(ExtractFileName("/a/b/c.txt"), "c.txt");
  EXPECT_EQ(ExtractFilePath("/a/b/c.txt"), "/a/b/");
  EXPECT_EQ(ExtractFileDir("/a/b/c.txt"), "/a/b");
  EXPECT_EQ(ExtractFileExt("/a/b.d/c.txt"), ".txt");
  // A dot in a folder name does not start an extension, so ChangeFileExt appends here and does not
  // cut the path at "b.d".
  EXPECT_EQ(ExtractFileExt("/a/b.d/c"), "");
  EXPECT_EQ(ChangeFileExt("/a/b.d/c", ".frf"), "/a/b.d/c.frf");
  EXPECT_EQ(ChangeFileExt("report.frp", ".frf"), "report.frf");
  EXPECT_EQ(IncludeTrailingBackslash("/tmp"), "/tmp/");
  EXPECT_EQ(IncludeTrailingBackslash("/tmp/"), "/tmp/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/tmp/"), "/tmp");
  // The "." and ".." parts are resolved, with "b" dropped along the way.
  EXPECT_EQ(ExpandFileName("/a/./b/../c"), "/a/c");
  // A description or title made a file name: what no system's names may hold goes.
  EXPECT_EQ(FileNameOfText("  Orders in period "), "Orders in period");
  EXPECT_EQ(FileNameOfText("Corvane: a/b\\c*?\"<>|"), "Corvane_ a_b_c______");
  // Control characters are replaced by an underscore like the forbidden punctuation, while blanks
  // within a name stay.
  EXPECT_EQ(FileNameOfText("Tab\there"), "Tab_here");
  EXPECT_EQ(FileNameOfText("Caf\xe9 r\xe9sum\xe9"), "Caf\xe9 r\xe9sum\xe9");
  // A long one is cut to 80, with no blank left at the cut.
  EXPECT_EQ(FileNameOfText(String(79, 'a') + " " + String(220, 'b')), String(79, 'a'));
  // The limit counts single bytes in the program's own code page, where the accented letter takes
  // one.
  EXPECT_EQ(FileNameOfText(String(300, '\xe9')), String(80, '\xe9'));
}

TEST(SysUtils, FilesOnDisk) {
  // The process id keeps runs that take place at the same time out of each other's folder.
  const String root = IncludeTrailingPathDelimiter(GetTempDir()) + "veltrane_sysutils_" + IntToStr(getpid());
  const String deep = root + "/x/y";
  // Creates the missing folders on the way as well: neither root nor its "x" existed before.
  ASSERT_TRUE(ForceDirectories(deep));
  EXPECT_TRUE(DirectoryExists(deep));
  EXPECT_FALSE(FileExists(deep));
  const String f = CreateTempFile(deep, "t");
  ASSERT_FALSE(f.empty());
  EXPECT_TRUE(FileExists(f));
  EXPECT_EQ(ExtractFilePath(f), deep + "/");
  // CreateTempFile has made the file and not just a name for it, and the file is empty.
  EXPECT_EQ(FileSize(f), 0);
  const Integer age = FileAge(f);
  EXPECT_GT(age, 0);
  // One hour of tolerance, as a fraction of a day, is enough to reveal a wrong time zone or a
  // wrong epoch.
  EXPECT_LT(std::fabs(FileDateToDateTime(age) - Now()), 1.0 / 24);
  const String g = deep + "/renamed";
  EXPECT_TRUE(RenameFile(f, g));
  EXPECT_FALSE(FileExists(f));
  // A second file is needed because the first has moved away; renaming it onto the existing one
  // must fail and leave both in place for the deletions below.
  const String h = CreateTempFile(deep, "t");
  EXPECT_FALSE(RenameFile(h, g));  // never replaces an existing file
  EXPECT_TRUE(DeleteFile(g));
  EXPECT_TRUE(DeleteFile(h));
  EXPECT_FALSE(DeleteFile(g));
  EXPECT_EQ(FileAge(g), -1);
  // Folders go from the innermost outwards and after their files, because a folder has to be empty
  // to be removed.
  EXPECT_TRUE(RemoveDir(deep));
  EXPECT_TRUE(RemoveDir(root + "/x"));
  EXPECT_TRUE(RemoveDir(root));
}

TEST(SysUtils, FindFirstListsAFolderThroughWildcards) {
  TTestDir dir;
  auto put = [&](const std::string& name, const std::string& text) { WriteTextFile(dir.Path() / name, text); };
  put("Query.SQL", "select 1");
  put("b.txt", "bb");
  put("a.txt", "a");
  put("R\xC3\xA9sum\xC3\xA9.txt", "12345");  // named in UTF-8 on disk
  put("noext", "");
  put(".hidden.txt", "h");
  put("readonly.txt", "r");
  // Without write permission the entry must report faReadOnly further down.
  std::filesystem::permissions(dir.Path() / "readonly.txt", std::filesystem::perms(0444));
  // A folder whose name fits "*.txt", so that the attribute filter and not the mask decides
  // whether it is listed.
  std::filesystem::create_directory(dir.Path() / "sub.txt");
  const String folder = IncludeTrailingPathDelimiter(dir.Path().string());

  // Collects the names for one mask. FindFirst and FindNext return 0 while there is an entry.
  // Asking again after the end must keep giving the same code, and FindClose ends the search.
  auto list = [&](const String& mask, Integer attr) {
    std::vector<String> names;
    TSearchRec sr;
    Integer r = FindFirst(folder + mask, attr, sr);
    for (; r == 0; r = FindNext(sr)) names.push_back(sr.Name);
    EXPECT_EQ(FindNext(sr), ERROR_NO_MORE_FILES);
    FindClose(sr);
    return names;
  };
  using Names = std::vector<String>;
  // Attr adds kinds of entries to the ordinary files: hidden ones or folders, the latter with "."
  // and ".." if the mask fits. Read-only files are listed even with 0. Names come sorted without
  // regard to case, and "*.*" also takes names without a dot.
  struct Case {
    const char* Mask;
    Integer Attr;
    Names Expected;
  } const cases[] = {
      {"*.txt", 0, {"a.txt", "b.txt", "readonly.txt", "R\xE9sum\xE9.txt"}},
      {"*.TXT", faHidden, {".hidden.txt", "a.txt", "b.txt", "readonly.txt", "R\xE9sum\xE9.txt"}},
      {"*.txt", faDirectory, {"a.txt", "b.txt", "readonly.txt", "R\xE9sum\xE9.txt", "sub.txt"}},
      {"?.txt", 0, {"a.txt", "b.txt"}},
      {"*.*", 0, {"a.txt", "b.txt", "noext", "query.sql", "readonly.txt", "R\xE9sum\xE9.txt"}},
      {"*", faDirectory, {".", "..", "a.txt", "b.txt", "noext", "query.sql", "readonly.txt",
                          "R\xE9sum\xE9.txt", "sub.txt"}},
      {"QUERY.sql", 0, {"Query.SQL"}},
      {"*e*t", 0, {"noext", "readonly.txt"}},  // "\xC9" is no "E"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Mask);
    Names expected = c.Expected;
    // The table spells this name in lower case, but results carry the name as stored on disk, so
    // the expectation is adjusted before comparing.
    for (String& n : expected)
      if (n == "query.sql") n = "Query.SQL";
    EXPECT_EQ(list(c.Mask, c.Attr), expected);
  }

  // What an entry tells.
  TSearchRec sr;
  // The lower-case r in the mask finds the capital R, and the name comes back in the program's
  // code page although it is UTF-8 on disk. The size of 5 is the length of "12345".
  ASSERT_EQ(FindFirst(folder + "r*sum*.txt", faAnyFile, sr), 0);
  EXPECT_EQ(sr.Name, "R\xE9sum\xE9.txt");
  EXPECT_EQ(sr.Size, 5);
  EXPECT_EQ(sr.Attr, 0);
  ASSERT_EQ(FindFirst(folder + "b.txt", faAnyFile, sr), 0);
  // The entry and FileAge must report the same time for a file, as both describe its last change.
  EXPECT_EQ(sr.Time, FileAge(folder + "b.txt"));
  EXPECT_GT(sr.Time, 0);
  ASSERT_EQ(FindFirst(folder + "readonly.txt", faAnyFile, sr), 0);
  EXPECT_EQ(sr.Attr, faReadOnly);
  ASSERT_EQ(FindFirst(folder + "sub.txt", faAnyFile, sr), 0);
  EXPECT_EQ(sr.Attr, faDirectory);
  ASSERT_EQ(FindFirst(folder + ".hidden.txt", faAnyFile, sr), 0);
  EXPECT_EQ(sr.Attr, faHidden);
  FindClose(sr);
  // A closed search has nothing more to give and says so with the usual code.
  EXPECT_EQ(FindNext(sr), ERROR_NO_MORE_FILES);

  EXPECT_EQ(FindFirst(folder + "*.pdf", faAnyFile, sr), ERROR_FILE_NOT_FOUND);
  // The folder exists but is filtered out by the attributes, which counts the same as no match. A
  // missing parent folder, as in the next line, has a code of its own.
  EXPECT_EQ(FindFirst(folder + "sub.txt", 0, sr), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FindFirst(folder + "missing/*", faAnyFile, sr), ERROR_PATH_NOT_FOUND);
}

TEST(SysUtils, FileMasksMatchLikeTheFileSystem) {
  // Masks ignore case, accented letters included, and "*.*" also fits a name without a dot.
  // "*a*ab" against "aaab" needs a star that can give back characters: taking the first "ab"
  // attempt as final would miss the match. An empty mask does not fit a name that has characters.
  struct Case {
    const char* Name;
    const char* Mask;
    bool Matches;
  } const cases[] = {
      {"report.frf", "*.frf", true},   {"report.frf", "*.FRF", true},   {"report.frf.bak", "*.frf", false},
      {"abc", "a?c", true},            {"ac", "a?c", false},            {"abc", "*", true},
      {"abc", "*.*", true},            {"a.b.c", "*.c", true},          {"aaab", "*a*ab", true},
      {"\xE9t\xE9", "\xC9T*", true},  {"", "*", true},                 {"abc", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesFileMask(c.Name, c.Mask), c.Matches) << c.Name << " " << c.Mask;
}

TEST(SysUtils, TimeStampsAcrossDayZero) {
  // The fraction is the time of day on both sides of 1899-12-30.
  for (TDateTime dt : {EncodeDateTime(2024, 3, 5, 14, 7, 9, 45), EncodeDateTime(1899, 12, 29, 6, 0, 0, 0),
                       EncodeDateTime(1700, 7, 1, 23, 59, 59, 999), 0.75}) {
    TTimeStamp ts = DateTimeToTimeStamp(dt);
    EXPECT_DOUBLE_EQ(TimeStampToDateTime(ts), dt);
    // Goes through one count of milliseconds and back, which has to restore day and time
    // separately.
    TTimeStamp back = MSecsToTimeStamp(TimeStampToMSecs(ts));
    EXPECT_EQ(back.Date, ts.Date);
    EXPECT_EQ(back.Time, ts.Time);
  }
  // A quarter of a day, 21600000 milliseconds, counted forward from the midnight of that day even
  // though the number is negative.
  EXPECT_EQ(DateTimeToTimeStamp(-1.25).Time, 6 * 3600000);
  // The moments are 23 hours apart, so no full day lies between them, although their raw values
  // -1.25 and about 0.21 differ by more than 1.
  EXPECT_EQ(DaysBetween(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), EncodeDateTime(1899, 12, 30, 5, 0, 0, 0)), 0);
  // The order of the arguments does not affect the sign of the result.
  EXPECT_EQ(DaysBetween(EncodeDate(2024, 1, 1), EncodeDate(2023, 1, 1)), 365);
  EXPECT_TRUE(SameDate(EncodeDateTime(2024, 1, 1, 1, 0, 0, 0), EncodeDateTime(2024, 1, 1, 23, 0, 0, 0)));
  EXPECT_EQ(FormatDateTime("yyyy", 1e300), "0000");  // beyond the calendar: no crash
}

// Whole milliseconds take an integer way: it must split each stamp as the
// floor of the day count does, at day edges, far out and for what it leaves alone.
TEST(SysUtils, MSecsSplitIntoDayAndTime) {
  const double Day = MSecsPerDay;
  const double Last = 3652059.0 * Day;  // 9999-12-31
  // From 2^52 on a double has no fractional part left, so the values around it check where a test
  // for whole numbers might go wrong. The fractions and the negative values are there for the
  // general way.
  for (double ms : {0.0, 1.0, Day - 1, Day, Day + 1, Last - 1, Last, Last + Day - 1, 0x1p52 - 1, 0x1p52,
                    0x1p52 + 2, 1.5, Day - 0.5, -1.0, -Day, -Day - 1, -0.25}) {
    // Rounding down keeps the time positive: -1 millisecond belongs to day -1 with a time of
    // 86399999.
    double days = std::floor(ms / Day);
    TTimeStamp ts = MSecsToTimeStamp(ms);
    EXPECT_EQ(ts.Date, Integer(days)) << ms;
    EXPECT_EQ(ts.Time, Integer(ms - days * Day)) << ms;
  }
}

// A date field formats its stored stamp straight: the text must be the one of
// the same moment as a TDateTime, inside the calendar and at its edges.
// A string made from a buffer that can be read past it holds just its bytes, short or long,
// from anywhere in the buffer.
TEST(SysUtils, StringsOfReadableBytesHoldTheirBytes) {
  char Buf[64];
  // Capitals run through the alphabet, with one letter in seven in lower case. The pattern does
  // not repeat within the buffer, so a copy from the wrong place shows.
  for (size_t I = 0; I < sizeof Buf; ++I) Buf[I] = char('A' + I % 26 + (I % 7 == 3 ? 32 : 0));
  // The furthest read ends at 16 + 40 = 56, which leaves eight readable bytes behind it in the
  // buffer. The lengths include 0.
  for (size_t At : {0, 5, 16})
    for (size_t N = 0; N <= 40; ++N) {
      const String S = StrOfReadable(Buf + At, N);
      ASSERT_EQ(S, String(Buf + At, N)) << At << " " << N;
      // In the buffer another letter follows at this point, so the zero must have been set by the
      // string itself.
      ASSERT_EQ(S.c_str()[N], '\0');
    }
}

// The usual formats run in a short form of their steps; the same format with a literal too
// long for that form runs the general steps. Both give the same text for every moment and
// setting: numbers of one to four digits, the am/pm words short and long (which leave the
// short form), no separators, the time left out at midnight, and settings changed between
// one text and the next. DateTimeFieldsToStr, which writes "c" of the usual national forms
// without the steps, gives the same text as they do for every one of these settings.
TEST(SysUtils, UsualDateFormatsMatchTheGeneralSteps) {
  struct TRestore {
    // Keeps the whole settings object, since the loop below overwrites six of its members.
    TFormatSettings Saved = FormatSettings;
    ~TRestore() { FormatSettings = Saved; }
  } Restore;
  const char* Formats[] = {"c",          "",           "ddddd",     "ddddd tt",    "t",         "tt",
                           "yyyy-mm-dd", "d.m.yy h:n", "hh:nn:ss",  "ampm h:mm",   "m/d/yyyy c", "yy"};
  struct TSettings {
    const char *ShortDate, *LongTime, *Am, *Pm;
    char DateSep, TimeSep;
  };
  // The rows vary one trait at a time: unusual or empty am/pm words, missing separators, literals,
  // and formats that differ only in the order of their letters, such as H:mm:ss against H:ss:mm.
  const TSettings Settings[] = {{"M/d/yyyy", "h:mm:ss AMPM", "AM", "PM", '/', ':'},
                                {"dd/mm/yyyy", "hh:nn:ss", "AM", "PM", '.', ':'},
                                {"yyyy/m/d", "AMPM h:n:s", "vorm.", "nachmittags", '-', '.'},
                                {"d/M/yy", "h:mm AMPM", "", "", 0, 0},
                                {"yyyy/mm/dd", "H:nn:ss", "AM", "PM", '-', ':'},
                                {"M/d/yyyy", "h:mm:ss AMPM", "vormittags", "nachmittags", '/', ':'},
                                {"dd.MM.yyyy", "HH:mm:ss", "", "", '/', ':'},
                                {"d/M/yyyy", "hh:mm:ss AMPM", "a.m.", "p.m.", '-', '.'},
                                {"yyyy-MM-dd", "h:mm:ss AMPM", "morning!", "", '/', ':'},
                                {"yyyy/M/d", "H:m:s", "AM", "PM", 0, ':'},
                                {"M/d/yyyy", "h:mm:ss AMPM", "AM", "PM", '/', 0},
                                {"d. M. yyyy", "H:mm:ss", "AM", "PM", '/', ':'},
                                {"MM/dd/yyyy 'at'", "HH:mm:ss", "AM", "PM", '/', ':'},
                                {"dd/MM/yyyy", "H:mm:ss 'Uhr'", "AM", "PM", '.', ':'},
                                // Formats of the same lengths and separators as the one before.
                                {"d/M/yyyy", "H:mm:ss", "AM", "PM", '.', ':'},
                                {"M/d/yyyy", "H:mm:ss", "AM", "PM", '.', ':'},
                                {"M/d/yyyy", "H:ss:mm", "AM", "PM", '.', ':'}};
  // Thirteen characters without the quotes. Appended to a format, it forces the general steps and
  // can be cut off again afterwards.
  const String Long = "'|long literal'";
  std::mt19937 Rng(7);
  int Written = 0;
  for (int I = 0; I < 20000; ++I) {
    // The settings change on each turn, so a form prepared for the last text must not be used for
    // the next.
    const TSettings& T = Settings[I % std::size(Settings)];  // a change between one text and the next
    FormatSettings.ShortDateFormat = T.ShortDate;
    FormatSettings.LongTimeFormat = T.LongTime;
    FormatSettings.TimeAMString = T.Am;
    FormatSettings.TimePMString = T.Pm;
    FormatSettings.DateSeparator = T.DateSep;
    FormatSettings.TimeSeparator = T.TimeSep;
    // Year and month are drawn first because the range of the day depends on them, so the date is
    // a real one.
    const Word Y = Word(1 + Rng() % 9999), M = Word(1 + Rng() % 12), D = Word(1 + Rng() % DaysInMonth(Y, M));
    const bool Midnight = Rng() % 4 == 0;
    const Word H = Midnight ? 0 : Word(Rng() % 24), N = Midnight ? 0 : Word(Rng() % 60),
               S = Midnight ? 0 : Word(Rng() % 60);
    const String F = Formats[Rng() % std::size(Formats)];
    // An empty format stands for "c" only while it is empty. With the literal added it would lose
    // that meaning, so "c" is written out.
    const String General = FormatDateFields((F.empty() ? String("c") : F) + Long, Y, M, D, H, N, S, 0);
    // Confirms that the literal is really at the end before thirteen characters are taken off.
    ASSERT_EQ(General.substr(General.size() - 13), "|long literal");
    const String Want = General.substr(0, General.size() - 13);
    ASSERT_EQ(FormatDateFields(F, Y, M, D, H, N, S, 0), Want) << F << " " << Y << "-" << M << "-" << D;
    if (F == "c" || F.empty()) {
      ASSERT_EQ(DateTimeFieldsToStr({Y, M, D, H, N, S}), Want) << T.ShortDate << " " << T.LongTime << " " << Y << "-"
                                                               << M << "-" << D << " " << H << ":" << N << ":" << S;
      // Written into a buffer, or left to the general way when the settings are not the usual ones.
      const String Buffered = BufText([&](char* B) { return DateTimeFieldsToStrBuf(B, {Y, M, D, H, N, S}); });
      // The same moment by way of a time stamp. The two buffer writers must agree on the text and
      // also on when to decline.
      const String Stamped = BufText([&](char* B) {
        return TimeStampToStrBuf(B, DateTimeToTimeStamp(EncodeDateTime(Y, M, D, H, N, S, 0)));
      });
      ASSERT_EQ(Stamped, Buffered);
      if (Buffered != "<none>") {
        ASSERT_EQ(Buffered, Want) << T.ShortDate << " " << T.LongTime;
        // Counts the moments that the buffer writers accepted, for the check after the loop.
        ++Written;
      }
    }
    const TDateTime DT = EncodeDateTime(Y, M, D, H, N, S, 0);
    // The same moment as a TDateTime and as a time stamp has to give the text of the separate
    // fields.
    ASSERT_EQ(FormatDateTime(F, DT), Want) << F << " " << Y << "-" << M << "-" << D;
    ASSERT_EQ(FormatTimeStamp(F, DateTimeToTimeStamp(DT)), Want) << F << " " << Y << "-" << M << "-" << D;
  }
  // Without this the buffer checks would pass even if the writers declined each time.
  EXPECT_GT(Written, 1000);
}

TEST(SysUtils, TimeStampsFormatAsTheirDateTimes) {
  // Time comes first and the day second. The list holds the first and last day of the calendar,
  // both sides of day zero, and days outside the calendar: 0, -5, 3652060 and 4000000.
  const TTimeStamp Stamps[] = {{0, 1},         {86399999, 1},      {0, DateDelta},         {43200000, DateDelta - 1},
                               {1, DateDelta + 45351}, {86399999, 3652059}, {0, 3652060}, {5, 4000000},
                               {0, 0},         {0, -5}};
  const char* Formats[] = {"", "c", "ddddd tt", "yyyy-mm-dd hh:nn:ss.zzz", "dddd d mmmm yy h:n:s am/pm", "t"};
  for (const TTimeStamp& TS : Stamps)
    for (const char* F : Formats)
      EXPECT_EQ(FormatTimeStamp(F, TS), FormatDateTime(F, TimeStampToDateTime(TS)))
          << F << " " << TS.Date << " " << TS.Time;
  // Written into a buffer: the days 0001..9999 in whole seconds; the rest left to the general way.
  for (const TTimeStamp& TS : Stamps) {
    const String Buffered = BufText([&](char* B) { return TimeStampToStrBuf(B, TS); });
    // States when the buffer writer must accept: a day within the calendar and no odd
    // milliseconds. {1, DateDelta + 45351} fails the second condition and has to be declined.
    const bool Usual = TS.Date >= 1 && TS.Date <= 3652059 && TS.Time % 1000 == 0;
    EXPECT_EQ(Buffered, Usual ? FormatTimeStamp("c", TS) : String("<none>")) << TS.Date << " " << TS.Time;
  }
  // Every day either side of day zero, at a time of day that walks through the day.
  Integer Time = 0;
  // About ten years on each side of day zero, where the sign of the TDateTime changes and its
  // fraction turns round.
  for (Integer Date = DateDelta - 3700; Date < DateDelta + 3700; ++Date) {
    // Steps of 7 minutes and 13.017 seconds, so that the milliseconds change too.
    Time = (Time + 7 * 60000 + 13017) % MSecsPerDay;
    for (const char* F : {"c", "yyyy-mm-dd hh:nn:ss.zzz"})
      ASSERT_EQ(FormatTimeStamp(F, {Time, Date}), FormatDateTime(F, TimeStampToDateTime({Time, Date})))
          << F << " " << Date << " " << Time;
  }
}

// A date given as its fields (a fetched date) formats as the same moment as a TDateTime:
// every day of years either side of the leap rules and at the calendar's ends, day names
// included, under the default settings and changed ones; fields out of range raise as
// EncodeDateTime does.
TEST(SysUtils, DateFieldsFormatAsTheirDateTimes) {
  struct TRestore {
    TFormatSettings Saved = FormatSettings;
    ~TRestore() { FormatSettings = Saved; }
  } Restore;
  const char* Formats[] = {"",  "c", "ddddd", "ddddd tt", "dddd d mmmm yy h:n:s am/pm", "ddd dd/mmm/yyyy hh:nn:ss.zzz",
                           "t"};
  // 1900 and 2100 are no leap years although four divides them, while 2000 is one; the outer
  // ranges are the first and last years of the calendar.
  const int Ranges[][2] = {{1, 4}, {1899, 1901}, {1999, 2001}, {2099, 2101}, {9997, 9999}};
  for (int Pass = 0; Pass < 2; ++Pass) {
    // The second pass repeats the same days with other settings, so prepared formats from the
    // first pass must not carry over.
    if (Pass == 1) {
      FormatSettings.ShortDateFormat = "dd/mm/yyyy";
      FormatSettings.LongTimeFormat = "hh:nn:ss ampm";
      FormatSettings.DateSeparator = '.';
      FormatSettings.TimeAMString = "vorm.";
      FormatSettings.TimePMString = "nachm.";
    }
    unsigned Walk = 0;
    for (const auto& R : Ranges)
      for (int Y = R[0]; Y <= R[1]; ++Y)
        for (int M = 1; M <= 12; ++M)
          for (int D = 1; D <= DaysInMonth(Word(Y), Word(M)); ++D) {
            Walk = (Walk + 7 * 60000 + 13017) % MSecsPerDay;
            const unsigned T = D % 7 == 0 ? 0 : Walk;  // every seventh day at midnight: the date alone
            // Splits the milliseconds of the day into the four clock fields that the function
            // takes separately.
            const Word H = Word(T / 3600000), N = Word(T / 60000 % 60), S = Word(T / 1000 % 60), Z = Word(T % 1000);
            // The reference side is built from the same fields, so the two texts can differ only
            // through the formatting.
            const TDateTime DT = EncodeDateTime(Word(Y), Word(M), Word(D), H, N, S, Z);
            for (const char* F : Formats)
              ASSERT_EQ(FormatDateFields(F, Word(Y), Word(M), Word(D), H, N, S, Z), FormatDateTime(F, DT))
                  << Pass << " " << F << " " << Y << "-" << M << "-" << D << " " << T;
          }
  }
  // Each row has one field just out of range, in the order year, month, day, hour, minute, second,
  // millisecond. 2023-02-29 and 2024-04-31 fail only because of the length of their month.
  const Word Bad[][7] = {{0, 1, 1, 0, 0, 0, 0},    {10000, 1, 1, 0, 0, 0, 0}, {2023, 2, 29, 0, 0, 0, 0},
                         {2024, 4, 31, 0, 0, 0, 0}, {2024, 13, 1, 0, 0, 0, 0}, {2024, 1, 0, 0, 0, 0, 0},
                         {2024, 1, 1, 24, 0, 0, 0}, {2024, 1, 1, 0, 60, 0, 0}, {2024, 1, 1, 0, 0, 60, 0},
                         {2024, 1, 1, 0, 0, 0, 1000}};
  for (const auto& B : Bad)
    EXPECT_THROW(FormatDateFields("c", B[0], B[1], B[2], B[3], B[4], B[5], B[6]), EConvertError)
        << B[0] << "-" << B[1] << "-" << B[2] << " " << B[3] << ":" << B[4] << ":" << B[5] << "." << B[6];
}
