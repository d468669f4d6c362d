#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct TextCase {
  const char* name;
  std::function<String()> actual;
  const char* expected;
};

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
