/*
 * Checks the SQL parser in its two uses: colouring a line into one kind byte per character, with
 * an end state that the next line starts from, and reading tokens with their positions out of a
 * string list. Tables of fixed lines pin down single cases, while seeded random lines check
 * general rules and compare the two uses with each other. State 0 is plain text and state 2 an
 * open block comment.
 */
#include "codeedit/dcparser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

namespace {

// Owns the parser and gives it back through Free, not delete. The pointer is raw, so a copy of the
// holder would free the same parser twice; the tests keep it as a local.
struct TParserHolder {
  TSqlParser* P = new TSqlParser(nullptr);
  ~TParserHolder() { P->Free(); }
};

// Digits of the kinds of each character, and the end state.
std::pair<String, Integer> Colour(TCustomDCParser* P, const String& Line, Integer Start) {
  String attrs;
  // ColorString writes into a buffer it is handed, so InitLineAttrs must size it first: with empty
  // attributes ColorString colours nothing and just returns the start state.
  P->InitLineAttrs(Line, attrs);
  Integer end = P->ColorString(Line, Start, attrs);
  String kinds;
  for (char c : attrs) kinds += static_cast<char>('0' + c);
  return {kinds, end};
}

struct LineCase {
  Integer Start;
  const char* Line;
  const char* Kinds;
  Integer End;
};

TEST(SqlParser, ColoursLinesCharacterByCharacter) {
  const LineCase cases[] = {
      {0, "select * from dual", "666666070666603333", 0},
      {0, "SELECTED", "33333333", 0},
      {0, "SeLeCt", "666666", 0},
      {0, "'it''s'", "1111111", 0},
      {0, "'a'#13#10'b'", "111111111111", 0},
      {0, "/* a", "2222", 2},
      {2, "b */ c", "222203", 0},
      {2, "still open", "2222222222", 2},
      {0, "-- x", "2222", 0},
      {0, "// x", "2222", 0},
      {0, "a-b", "373", 0},
      {0, "a / b", "30703", 0},
      {0, "1.5E-3", "555555", 0},
      {0, "12 1e5 1.5", "4405550555", 0},
      {0, "1.", "47", 0},
      {0, ".5", "74", 0},
      {0, ":START_DATE", "73333333333", 0},
      {0, "nvl(a,0)||'%'", "3337374777111", 0},
      {0, "\"a\"\"b\" x", "11111103", 0},
      {0, "'open", "11111", 0},
      {0, "V$LOCK", "373333", 0},
      {0, "alter table", "66666066666", 0},
      {0, "x /**/ y", "30222203", 0},
      {0, "\t  \t", "0000", 0},
      {2, " \t ", "000", 2},
  };
  TParserHolder h;
  for (const auto& c : cases) {
    auto [kinds, end] = Colour(h.P, c.Line, c.Start);
    EXPECT_EQ(kinds, c.Kinds) << c.Line;
    EXPECT_EQ(end, c.End) << c.Line;
  }
}

// Random lines of SQL pieces and stray bytes: one known kind per character,
// a known end state, and the same colours whatever came before the line.
TEST(SqlParser, RandomLinesColourWithinThemselves) {
  const char* const pieces[] = {"select", "x", "'", "''", "\"", "/*", "*/", "*", "/", "--", "-", "1", "1.", "1.5e",
                                "E-", "#13", "#$0d", ":b", " ", "\t", "\x80", "\xff", "\x01", "$"};
  // The fixed seed makes a failing line come back on the next run.
  std::mt19937 rng(9);
  TParserHolder h;
  for (int round = 0; round < 5000; round++) {
    String line;
    for (int n = rng() % 12; n > 0; n--) line += pieces[rng() % std::size(pieces)];
    const Integer start = rng() % 2 ? 2 : 0;
    auto [kinds, end] = Colour(h.P, line, start);
    ASSERT_EQ(kinds.size(), line.size()) << line;
    EXPECT_TRUE(end == 0 || end == 2) << line;
    for (size_t i = 0; i < kinds.size(); i++) {
      EXPECT_TRUE(kinds[i] >= '0' && kinds[i] <= '7') << line;
      // Only spaces, tabs and control characters stay uncoloured.
      if (static_cast<unsigned char>(line[i]) > ' ') {
        // The cast in the condition makes \x80 and \xff count as 128 and 255. As signed chars they
        // would be negative and slip past this check.
        EXPECT_NE(kinds[i], '0') << "[" << line << "] at " << i;
      }
    }
    if (start == 0) {
      EXPECT_EQ(Colour(h.P, line, 0), std::make_pair(kinds, end)) << "the parser keeps nothing between lines";
    }
  }
}

// The token stream over several lines gives every token the kind that
// colouring the lines one by one (each from the state the line above ended
// in) gives its characters, and leaves no coloured character out.
TEST(SqlParser, TokenStreamAgreesWithLineColouring) {
  const char* const pieces[] = {"select", "x", "'a'", "'", "\"q\"", "/*", "*/", "*", "/", "--", "-", "12", "1.5",
                                "#13", ":b", " ", "(", ")"};
  std::mt19937 rng(17);
  for (int round = 0; round < 500; round++) {
    TParserHolder h;
    TStringList lines;
    for (int n = 1 + rng() % 4; n > 0; n--) {
      String line;
      for (int k = rng() % 8; k > 0; k--) line += pieces[rng() % std::size(pieces)];
      lines.Add(line);
    }
    std::vector<String> kinds;
    Integer state = 0;
    for (Integer i = 0; i < lines.Count(); i++) {
      auto [k, end] = Colour(h.P, lines.Strings(i), state);
      kinds.push_back(k);
      state = end;
    }
    std::vector<String> covered(kinds);
    // A map of the same shape as the kinds, all '0'; the tokens mark what they cover, and the
    // loops at the end look for coloured characters left unmarked.
    for (String& c : covered) c.assign(c.size(), '0');
    h.P->SetStrings(&lines);
    // The guard stops a stream that does not end. Four lines of seven pieces of at most six
    // characters make 168 characters, so non-empty tokens cannot reach 1000.
    for (int guard = 0; h.P->NextToken() != 0 && guard < 1000; guard++) {
      // Y counts lines from 1 and is brought to the list's index; the two columns count from 0 and
      // enclose the token as a half-open range, from up to but not including to.
      const Integer y = h.P->GetTokenPos().Y - 1, from = h.P->TokenColumn(), to = h.P->CurrentColumn();
      ASSERT_TRUE(y >= 0 && y < lines.Count() && from >= 0 && from < to && to <= Length(lines.Strings(y)))
          << lines.Text();
      for (Integer x = from; x < to; x++) {
        ASSERT_EQ(kinds[y][x], '0' + h.P->TokenKind()) << "line " << y << " column " << x << "\n" << lines.Text();
        covered[y][x] = '1';
      }
    }
    for (size_t y = 0; y < kinds.size(); y++)
      for (size_t x = 0; x < kinds[y].size(); x++) {
        if (kinds[y][x] != '0') {
          ASSERT_EQ(covered[y][x], '1') << "line " << y << " column " << x << "\n" << lines.Text();
        }
      }
  }
}

TEST(SqlParser, EmptyLineOrAttributesKeepTheStartState) {
  TParserHolder h;
  String attrs;
  EXPECT_EQ(h.P->ColorString("", 2, attrs), 2);
  // The text is not empty here but the attributes are, which is enough to make the call a no-op
  // that returns its start state.
  EXPECT_EQ(h.P->ColorString("select", 2, attrs), 2);
  EXPECT_TRUE(attrs.empty());
}

TEST(SqlParser, KeywordHash) {
  EXPECT_EQ(KeywordHash(""), 255);
  EXPECT_EQ(KeywordHash("A"), 65);
  EXPECT_EQ(KeywordHash("select"), 54);
  EXPECT_EQ(KeywordHash("SELECT"), 54);
  EXPECT_EQ(KeywordHash("FROM"), 179);
}

TEST(SqlParser, KeywordTableKeepsTheLastOfCaseDuplicatesAndHonoursCase) {
  TParserHolder h;
  TStringList* kw = h.P->Keywords();
  kw->BeginUpdate();
  kw->Clear();
  kw->Add("Begin");
  kw->Add("  BEGIN ");
  kw->Add("end");
  kw->EndUpdate();
  ASSERT_EQ(h.P->SortedKeywords()->Count(), 2);
  // " BEGIN " is trimmed and then replaces "Begin", since the two differ in case alone. The kept
  // spelling matters below: once case counts, "BEGIN" is found and "begin" is not.
  EXPECT_EQ(h.P->SortedKeywords()->Strings(0), "BEGIN");
  EXPECT_TRUE(h.P->IsKeyword("begin"));
  h.P->SetCaseSensitive(true);
  EXPECT_FALSE(h.P->IsKeyword("begin"));
  EXPECT_TRUE(h.P->IsKeyword("BEGIN"));
  EXPECT_FALSE(h.P->IsKeyword("End"));
  EXPECT_TRUE(h.P->IsKeyword("end"));
}

TEST(SqlParser, ColorDataHandlerDataIsFittedToTheToken) {
  TParserHolder h;
  // The handler gives each token one byte of kind 9 (shorter) or a long tail (cut).
  h.P->OnGetColorData = [](TObject*, Integer Kind, const String& Text, String& Data) {
    Data = Text == "from" ? String(10, '\x09') : String(1, '\x09');
  };
  // "select" gets one byte 9 and keeps 6 for its other five characters; the ten bytes for "from"
  // are cut to four. The space stays 0, so blanks do not take the handler's data.
  auto [kinds, end] = Colour(h.P, "select from", 0);
  EXPECT_EQ(kinds, "96666609999") << "from is 4 bytes, the rest keep the token kind";
}

TEST(SqlParser, LineBreaksInsideOneBufferCountOnce) {
  TParserHolder h;
  for (const char* text : {"a\r\nb", "a\n\rb", "a\rb", "a\nb"}) {
    // The index goes on counting from one ColorString call to the next, so it is set back before
    // each text.
    h.P->SetParserIndex(0);
    String attrs(std::strlen(text), '\0');
    h.P->ColorString(text, 0, attrs);
    EXPECT_EQ(h.P->ParserIndex(), 1) << "line breaks in a buffer";
  }
  h.P->SetParserIndex(0);
  String attrs(5, '\0');
  h.P->ColorString("a\r\rb\n", 0, attrs);
  // Two equal breaks in a row do not pair up: \r, \r and \n count as three, while \r\n and \n\r
  // above count as one.
  EXPECT_EQ(h.P->ParserIndex(), 3);
}

TEST(SqlParser, TokenStreamOverStringsWithLookAhead) {
  TParserHolder h;
  TStringList lines;
  lines.Add("select a /* multi");
  lines.Add("line */ from");
  lines.Add("");
  lines.Add("t");
  h.P->SetStrings(&lines);
  std::vector<std::pair<Integer, String>> tokens;
  String s;
  h.P->NextTokenText(s);
  tokens.push_back({h.P->TokenKind(), s});
  h.P->NextTokenText(s);
  tokens.push_back({h.P->TokenKind(), s});
  // Peeking does not move.
  h.P->PeekNextNonCommentText(s);
  // The peek skips both halves of the comment and crosses a line end, yet the next read still
  // returns the comment's first half. A comment over two lines comes as one token per line.
  EXPECT_EQ(s, "from");
  h.P->NextTokenText(s);
  EXPECT_EQ(s, "/* multi");
  EXPECT_EQ(h.P->TokenKind(), tokComment);
  h.P->NextTokenText(s);
  EXPECT_EQ(s, "line */");
  EXPECT_EQ(h.P->GetTokenPos().Y, 2);
  h.P->NextTokenText(s);
  EXPECT_EQ(s, "from");
  h.P->NextTokenText(s);
  EXPECT_EQ(s, "t");
  EXPECT_EQ(h.P->GetTokenPos().X, 1);
  EXPECT_EQ(h.P->GetTokenPos().Y, 4);
  // The empty third line gave no token of its own; it shows only in the line number 4 of "t".
  EXPECT_EQ(h.P->NextToken(), 0);
  EXPECT_TRUE(h.P->EndOfText());
  EXPECT_EQ(tokens[0], (std::pair<Integer, String>{tokReserved, "select"}));
  EXPECT_EQ(tokens[1], (std::pair<Integer, String>{tokIdentifier, "a"}));
}

// A break inside one handed line moves to the next line number; peeking there must stay within the line read back.
TEST(SqlParser, PeekingAfterABreakInsideALineStaysInItsBuffer) {
  TParserHolder h;
  TStringList lines;
  // After the break the line number is 1, which is also the list index of "y". The 200 spaces put
  // the reading position far past the one character of that string.
  lines.Add("select x\n" + String(200, ' ') + "from t");
  lines.Add("y");
  h.P->SetStrings(&lines);
  String s;
  for (const char* expected : {"select", "x", "from"}) {
    h.P->NextNonCommentText(s);
    EXPECT_EQ(s, expected);
  }
  h.P->PeekNextText(s);
  EXPECT_EQ(h.P->ParserIndex(), 1);
  String rest;
  while (h.P->NextToken() != 0) {
    h.P->GetTokenText(s);
    rest += s;
  }
  EXPECT_TRUE(h.P->EndOfText());
}

TEST(SqlParser, Errors) {
  TParserHolder h;
  TStringList lines;
  lines.Add("  select");
  h.P->SetStrings(&lines);
  h.P->NextToken();
  try {
    h.P->PopState();
    FAIL() << "no state was pushed";
  } catch (const Exception& e) {
    // Positions in messages count from 1: two spaces before "select" put the token at Char 3.
    EXPECT_EQ(e.Message(), "Token list is empty at Line:1, Char:3. ");
  }
  h.P->SetStrings(nullptr);
  EXPECT_THROW(
      {
        try {
          h.P->NextToken();
        } catch (const Exception& e) {
          EXPECT_EQ(e.Message().rfind("Strings are not specified", 0), 0u);
          // Thrown on so that EXPECT_THROW sees it too; the check above compares just the
          // beginning of the message.
          throw;
        }
      },
      Exception);
}

}  // namespace
