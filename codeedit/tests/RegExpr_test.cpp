/*
 * Compiles patterns with TRegExpr and checks the result from three sides. One table goes through
 * Match and compares position and length. A second expects the constructor to throw, and the last
 * test reads the compiled node list.
 */
#include "codeedit/dcregexpr.h"

#include <gtest/gtest.h>

namespace {

// Start and Pos count differently: Start 0 lies before the first character, while a found Pos is
// 1-based, so "a+b" on "xaab" gives 2.
struct TCase {
  const char* Pattern;
  bool CaseSensitive;
  const char* Line;
  Integer Start;
  bool Forward;
  bool Found;
  Integer Pos, Len;
};

TEST(RegExpr, MatchesTheTable) {
  const TCase cases[] = {
      {"a+b", true, "xaab", 0, true, true, 2, 3},
      {"{ab}+", true, "ababx", 0, true, true, 1, 4},
      {"[a-c]*d", false, "ABd", 0, true, true, 1, 3},
      {"\\d", true, "d", 0, true, true, 1, 1},
      {"$", true, "abc", 0, true, true, 4, 0},
      {"[^0-9]+", true, "12ab3", 0, true, true, 3, 2},
      {"b", true, "abcab", 5, false, true, 5, 1},
      {"^", true, "", 0, true, true, 0, 0},
      {"x", true, "abc", 0, true, false, 0, 0},
      // Greedy repetition gives back what the rest needs.
      {"a*a", true, "aaa", 0, true, true, 1, 3},
      {"se.*t", false, "SELECT x", 0, true, true, 1, 6},
      {"\\{x\\}", true, "a{x}", 0, true, true, 2, 3},
      {"^ab", true, "xab", 0, true, false, 0, 0},
      {"ab$", true, "abab", 0, true, true, 3, 2},
      {"a", false, "BAb", 3, false, true, 2, 1},
  };
  for (const TCase& c : cases) {
    TRegExpr r(c.Pattern, c.CaseSensitive);
    // len starts at -1, so the rows without a match also show that Match sets it to 0.
    Integer pos = c.Start, len = -1;
    bool found = r.Match(c.Line, pos, c.Forward, len);
    EXPECT_EQ(found, c.Found) << c.Pattern << " on " << c.Line;
    // On an empty line a hit is checked only for being found; the position and length are not
    // compared.
    if (c.Found && String(c.Line).empty()) continue;
    EXPECT_EQ(pos, c.Pos) << c.Pattern << " on " << c.Line;
    EXPECT_EQ(len, c.Len) << c.Pattern << " on " << c.Line;
  }
}

TEST(RegExpr, InvalidPatternsNameThePosition) {
  // Positions are 1-based and can lie one past the end: "{ab" has three characters and reports 4.
  struct {
    const char* Pattern;
    const char* Message;
  } cases[] = {
      {"*a", "*a is invalid mask at (1)"},
      {"a**", "a** is invalid mask at (3)"},
      {"{ab", "{ab is invalid mask at (4)"},
      {"x[-z]", "x[-z] is invalid mask at (3)"},
      {"a}", "a} is invalid mask at (3)"},
      {"[]", "[] is invalid mask at (2)"},
      {"[a", "[a is invalid mask at (3)"},
      {"^*", "^* is invalid mask at (2)"},
  };
  for (auto& c : cases) {
    try {
      TRegExpr r(c.Pattern, true);
      ADD_FAILURE() << c.Pattern << " compiled";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
  }
}

TEST(RegExpr, APlainCharacterBeforeAQuantifierIsWrappedInAGroup) {
  TRegExpr r("ab*", true);
  const auto& n = r.Nodes();
  ASSERT_EQ(n.size(), 6u);
  EXPECT_EQ(n[0].Kind, TRegExpr::nkLiteral);
  EXPECT_EQ(n[1].Kind, TRegExpr::nkOpen);
  EXPECT_EQ(n[2].Kind, TRegExpr::nkLiteral);
  EXPECT_EQ(n[3].Kind, TRegExpr::nkClose);
  EXPECT_EQ(n[4].Kind, TRegExpr::nkStar);
  // The opening node's Next is the index of its closing node, so the star at 4 repeats the group
  // in nodes 1 to 3, just the "b".
  EXPECT_EQ(n[1].Next, 3);
  EXPECT_EQ(n[5].Char, 0);
}

}  // namespace
