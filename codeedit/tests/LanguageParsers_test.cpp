/*
 * Tests the syntax parsers of six languages in two ways. A table gives single lines with a start
 * state and expects the kind of every character and the end state. A random test then colours
 * several lines, handing the end state of each to the next, and checks that the token stream over
 * the same lines reports the same kinds. Keyword counts and case sensitivity are checked in
 * between. Each parser is made without an owner and freed by a small holder.
 */
#include "codeedit/dcparser.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>

namespace {

using TMakeParser = std::function<TStringsParser*()>;

// Owns the parser and releases it with Free when the scope ends, also when an ASSERT returns
// early. It must not be copied: both copies would free the same parser.
struct TParserPtr {
  explicit TParserPtr(TStringsParser* P) : P(P) {}
  ~TParserPtr() { P->Free(); }
  TStringsParser* P;
};

// The kinds of each character as numbers separated by blanks, and the end state.
std::pair<String, Integer> Colour(TCustomDCParser* P, const String& Line, Integer Start) {
  // InitLineAttrs has to prepare the buffer before ColorString writes the kinds into it.
  // ColorString returns the state in which the next line must start.
  String attrs;
  P->InitLineAttrs(Line, attrs);
  Integer end = P->ColorString(Line, Start, attrs);
  String kinds;
  // A blank goes before each number but the first, so "$FF" in Delphi reads "4 4 4". The cast
  // keeps a kind above 127 from printing as negative.
  for (char c : attrs) kinds += (kinds.empty() ? "" : " ") + IntToStr(static_cast<unsigned char>(c));
  return {kinds, end};
}

// N times the kind K.
String Times(Integer N, Integer K) {
  // Times(3, 2) gives "2 2 2"; N of zero gives an empty string.
  String s;
  for (Integer i = 0; i < N; i++) s += (i ? " " : "") + IntToStr(K);
  return s;
}

// Puts off construction, so a table can hold parser types as values and each call makes a new one.
// With a null owner nobody else frees it: the caller must.
template <class T>
TMakeParser Maker() {
  return [] { return new T(nullptr); };
}

// Kinds holds one number for each byte of Line, blanks included. Start and End are line states as
// ColorString takes and returns them, so the End of one row can serve as the Start of another.
struct LineCase {
  const char* Language;
  TMakeParser Make;
  Integer Start;
  String Line;
  String Kinds;
  Integer End;
};

TEST(LanguageParsers, ColourLinesCharacterByCharacter) {
  const auto delphi = Maker<TDelphiParser>(), vbs = Maker<TVBScriptParser>(), py = Maker<TPythonParser>(),
             js = Maker<TJavaScriptParser>(), perl = Maker<TPerlParser>(), html = Maker<THTMLParser>();
  // Many rows form chains through their states. In Delphi "asm" ends in 4, and from 4 "mov { open"
  // ends in 5; "still } nop" goes from 5 back to 4, so the assembler block survives the comment.
  // The same brace opened from state 0 ends in 1 and returns to 0. Python likewise keeps its two
  // triple quotes apart: ''' leaves 8 and """ leaves 9, and each is closed only by its own kind.
  const LineCase cases[] = {
      {"Delphi", delphi, 0, "asm mov eax, 1 end", "6 6 6 0 9 9 9 0 9 9 9 9 0 9 0 6 6 6", 0},
      {"Delphi", delphi, 0, "ASM", "6 6 6", 4},
      {"Delphi", delphi, 0, "asm", "6 6 6", 4},
      {"Delphi", delphi, 4, "  push ebx", "0 0 9 9 9 9 0 9 9 9", 4},
      // "end" inside a word or after a letter does not close the block.
      {"Delphi", delphi, 4, "xend endx end", "9 9 9 9 0 9 9 9 9 0 6 6 6", 0},
      {"Delphi", delphi, 4, "1end", "9 6 6 6", 0},
      {"Delphi", delphi, 4, "mov {c} x", "9 9 9 0 2 2 2 0 9", 4},
      {"Delphi", delphi, 4, "mov { open", "9 9 9 0 2 2 2 2 2 2", 5},
      {"Delphi", delphi, 5, "still } nop", "2 2 2 2 2 2 2 0 9 9 9", 4},
      {"Delphi", delphi, 4, "nop(* c *)x", "9 9 9 2 2 2 2 2 2 2 9", 4},
      {"Delphi", delphi, 4, "(* c", "2 2 2 2", 7},
      {"Delphi", delphi, 7, "c *) end", "2 2 2 2 0 6 6 6", 0},
      {"Delphi", delphi, 4, "nop//c", "9 9 9 2 2 2", 4},
      {"Delphi", delphi, 4, "a/b (", "9 9 9 0 9", 4},
      {"Delphi", delphi, 0, "{ comment", Times(9, 2), 1},
      {"Delphi", delphi, 1, "still } x", Times(7, 2) + " 0 3", 0},
      {"Delphi", delphi, 0, "(* x", "2 2 2 2", 2},
      {"Delphi", delphi, 2, "x *) y", "2 2 2 2 0 3", 0},
      {"Delphi", delphi, 0, "$FF", "4 4 4", 0},
      {"Delphi", delphi, 0, "#13", "1 1 1", 0},
      {"Delphi", delphi, 0, "// c", "2 2 2 2", 0},
      {"Delphi", delphi, 0, "a/(b)", "3 7 7 3 7", 0},
      {"Delphi", delphi, 0, "'it''s'#13", Times(10, 1), 0},
      {"Delphi", delphi, 0, "Begin x:=1.5; END", "6 6 6 6 6 0 3 7 7 5 5 5 7 0 6 6 6", 0},
      {"VBScript", vbs, 0, "x = 1 ' note", "3 0 7 0 4 0 2 2 2 2 2 2", 0},
      {"VBScript", vbs, 0, "Rem note", Times(8, 2), 0},
      {"VBScript", vbs, 0, "rem note", Times(8, 2), 0},
      {"VBScript", vbs, 0, "Remark", Times(6, 3), 0},
      {"VBScript", vbs, 0, "&H1F", "4 4 4 4", 0},
      {"VBScript", vbs, 0, "a & b", "3 0 7 0 3", 0},
      {"VBScript", vbs, 0, "\"a\"\"b\" END SUB", Times(6, 1) + " 0 6 6 6 0 6 6 6", 0},
      {"Python", py, 0, "s = \"\"\"abc", "3 0 7 0 1 1 1 1 1 1", 9},
      {"Python", py, 9, "def\"\"\"", Times(6, 1), 0},
      {"Python", py, 9, "still open", Times(10, 1), 9},
      {"Python", py, 0, "'''x", "1 1 1 1", 8},
      {"Python", py, 8, "a''' if", Times(4, 1) + " 0 6 6", 0},
      {"Python", py, 0, "# c", "2 2 2", 0},
      {"Python", py, 0, "\"a\\\"b\" 'c'", Times(6, 1) + " 0 1 1 1", 0},
      {"Python", py, 0, "DEF f", "6 6 6 0 3", 0},
      {"JavaScript", js, 0, "\"a\\\"b\"", Times(6, 1), 0},
      {"JavaScript", js, 0, "\"a\\\\\" x", "1 1 1 1 1 0 3", 0},
      {"JavaScript", js, 0, "0x1F", "4 4 4 4", 0},
      {"JavaScript", js, 0, "0xg", "7 3 3", 0},
      {"JavaScript", js, 0, "0X1", "4 3 3", 0},
      {"JavaScript", js, 0, "01.5", "5 5 5 5", 0},
      {"JavaScript", js, 0, "var", "6 6 6", 0},
      {"JavaScript", js, 0, "Var", "3 3 3", 0},
      {"JavaScript", js, 0, "a /* b", "3 0 2 2 2 2", 2},
      {"JavaScript", js, 2, "b */ c // d", "2 2 2 2 0 3 0 2 2 2 2", 0},
      {"Perl", perl, 0, "'a\\'b'", Times(6, 1), 0},
      {"Perl", perl, 0, "\"a\\\\\" x", Times(7, 1), 0},
      {"Perl", perl, 0, "my", "6 6", 0},
      {"Perl", perl, 0, "My", "3 3", 0},
      {"Perl", perl, 0, "$x # c", "7 3 0 2 2 2", 0},
      {"HTML", html, 0, "<a href=\"x\">", "10 10 0 11 11 11 11 0 1 1 1 10", 0},
      {"HTML", html, 0, "</p> text", "10 10 10 10 0 3 3 3 3", 0},
      {"HTML", html, 0, "<img", "10 10 10 10", 3},
      {"HTML", html, 3, "src=1>", "11 11 11 0 4 10", 0},
      {"HTML", html, 0, "<!--c-->", Times(8, 2), 0},
      {"HTML", html, 0, "<!--c", Times(5, 2), 2},
      // Blanks inside a comment have no rule of their own.
      {"HTML", html, 2, "a - b --> c", "2 2 2 0 2 2 2 2 2 0 3", 0},
      {"HTML", html, 0, "<", "10", 3},
  };
  for (const auto& c : cases) {
    // A new parser for every row, so nothing left over from one line can help or spoil the next.
    TParserPtr h(c.Make());
    auto [kinds, end] = Colour(h.P, c.Line, c.Start);
    EXPECT_EQ(kinds, c.Kinds) << c.Language << " «" << c.Line << "» from " << c.Start;
    EXPECT_EQ(end, c.End) << c.Language << " «" << c.Line << "» from " << c.Start;
  }
}

TEST(LanguageParsers, KeywordListsAndCase) {
  struct {
    TMakeParser Make;
    Integer Count;
    bool CaseSensitive;
  } const cases[] = {{Maker<TDelphiParser>(), 103, false},   {Maker<TVBScriptParser>(), 55, false},
                     {Maker<TPythonParser>(), 28, false},    {Maker<TJavaScriptParser>(), 35, true},
                     {Maker<TPerlParser>(), 30, true},       {Maker<THTMLParser>(), 0, false}};
  for (const auto& c : cases) {
    TParserPtr h(c.Make());
    EXPECT_EQ(h.P->SortedKeywords()->Count(), c.Count) << h.P->ClassName();
    EXPECT_EQ(h.P->CaseSensitive(), c.CaseSensitive) << h.P->ClassName();
  }
  TParserPtr vbs(new TVBScriptParser(nullptr));
  // An ASSERT, because the index is used to read the keyword list right after and a negative one
  // would be out of range.
  ASSERT_GE(vbs.P->CommentKeywordIndex(), 0);
  EXPECT_EQ(UpperCase(vbs.P->SortedKeywords()->Strings(vbs.P->CommentKeywordIndex())), "REM");
}

// For every language: random lines of its pieces coloured line by line agree
// with the token stream over the same lines, which never makes an empty token.
TEST(LanguageParsers, TokenStreamAgreesWithLineColouring) {
  // The pieces mix openers, closers and lone halves of both, so that comments and strings often
  // stay open over a line end or close without having been opened.
  struct {
    TMakeParser Make;
    std::vector<String> Pieces;
  } const languages[] = {
      {Maker<TDelphiParser>(), {"asm", "end", "mov", "{", "}", "(*", "*)", "(", "//", "/", "'s'", "#13", "$1F", " ", "x", "1"}},
      {Maker<TVBScriptParser>(), {"Rem", "'", "\"", "&H1", "&", "Sub", "x", " ", "1.5"}},
      {Maker<TPythonParser>(), {"'''", "\"\"\"", "'", "\"", "#", "def", "x", " ", "\\"}},
      {Maker<TJavaScriptParser>(), {"/*", "*/", "//", "0x1", "0x", "\"", "\\", "'", "var", " "}},
      {Maker<TPerlParser>(), {"'", "\"", "\\", "#", "my", "$x", " "}},
      {Maker<THTMLParser>(), {"<a", "<", ">", "<!--", "-->", "-", "href", "=", "\"v\"", " ", "1"}},
  };
  // The fixed seed gives the same lines on every run, so a failure can be repeated. Adding a
  // language or a piece changes the lines of all languages after it.
  std::mt19937 rng(23);
  for (const auto& l : languages) {
    for (int round = 0; round < 300; round++) {
      TParserPtr h(l.Make());
      TStringList lines;
      // One to four lines of none to seven pieces each, so empty lines occur too.
      for (int n = 1 + rng() % 4; n > 0; n--) {
        String line;
        for (int k = rng() % 8; k > 0; k--) line += l.Pieces[rng() % l.Pieces.size()];
        lines.Add(line);
      }
      std::vector<String> kinds;
      // The text starts in state 0, and each line's end state is carried into the next, as the
      // token stream must do by itself.
      Integer state = 0;
      for (Integer i = 0; i < lines.Count(); i++) {
        String attrs;
        h.P->InitLineAttrs(lines.Strings(i), attrs);
        state = h.P->ColorString(lines.Strings(i), state, attrs);
        kinds.push_back(attrs);
      }
      h.P->SetStrings(&lines);
      // NextToken returns 0 at the end of the text. The guard only stops a parser that never gets
      // there: the longest text has 4 lines of 7 pieces of 4 characters, 112 in all, and a token
      // takes at least one.
      for (int guard = 0; h.P->NextToken() != 0 && guard < 1000; guard++) {
        // The token's line counts from 1, the stored kinds from 0. The columns are half open: from
        // belongs to the token, to is the first one after it.
        const Integer y = h.P->GetTokenPos().Y - 1, from = h.P->TokenColumn(), to = h.P->CurrentColumn();
        // Checked before kinds is indexed with these values; from < to is what rules out empty
        // tokens.
        ASSERT_TRUE(y >= 0 && y < lines.Count() && from >= 0 && from < to && to <= Length(lines.Strings(y)))
            << h.P->ClassName() << "\n" << lines.Text();
        // Every character of the token must have been coloured with the token's kind. Characters
        // that no token covers are not compared.
        for (Integer x = from; x < to; x++)
          ASSERT_EQ(kinds[y][x], h.P->TokenKind()) << h.P->ClassName() << " line " << y << " column " << x << "\n"
                                                   << lines.Text();
      }
    }
  }
}

}  // namespace
