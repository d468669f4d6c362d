/*
 * Checks the toolkit's free helper functions: string and search routines, string lists, properties
 * accessed by name, component names, saving objects as text, message broadcasts, transparent
 * drawing and keyboard state. Most tests are tables or short sequences with literal results. The
 * line search is also compared with a simple scan over random input. Two small published classes
 * with partly matching properties serve the property and text tests. Listeners are registered by
 * pointer, so each test that adds one removes it before the listener goes out of scope.
 */
#include "toolkit/dcconsts.h"
#include "toolkit/dcsystem.h"
#include "platform/WinApi.h"
#include "toolkit/tests/CountedObject.h"
#include "platform/tests/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace {

// Has properties of several kinds, including a Variant and an event, so that conversion, copying
// and filtering by kind each meet different cases.
class TSample : public TPersistent {
  DECLARE_CLASS(TSample, TPersistent)
  TSample() = default;
  Integer Count = 0;
  bool Flag = false;
  String Caption;
  double Ratio = 0;
  Variant Extra;
  TNotifyEvent OnDone;
};

// Shares Count and Caption with TSample, so copying between the two has to skip the properties
// that this class lacks.
class TOther : public TPersistent {
  DECLARE_CLASS(TOther, TPersistent)
  TOther() = default;
  Integer Count = 0;
  String Caption;  // no Flag, no Ratio
};

IMPLEMENT_CLASS(TSample, p) {
  p.Prop("Count", &TSample::Count);
  p.Prop("Flag", &TSample::Flag);
  p.Prop("Caption", &TSample::Caption);
  p.Prop("Ratio", &TSample::Ratio);
  p.Prop("Extra", &TSample::Extra);
  p.Prop("OnDone", &TSample::OnDone);
}
IMPLEMENT_CLASS(TOther, p) {
  p.Prop("Count", &TOther::Count);
  p.Prop("Caption", &TOther::Caption);
}

}  // namespace

// Positions count from 1 and 0 means not found. PosEx from 2 in "abab" passes the hit at 1 and
// gives 3, and an empty search text is not found. BackPosEx accepts a start beyond the end, as
// with 10. FirstNonBlankPos gives the length plus one for a blank line, so three spaces give 4,
// and a tab doesn't count as blank.
TEST(Helpers, StringFunctions) {
  struct Case {
    Integer Got, Want;
  } cases[] = {
      {PosEx("ab", "abab", 2), 3},
      {PosEx("ab", "abcd", 4), 0},
      {PosEx("", "abc", 1), 0},
      {BackPosEx("ab", "abab", 4), 3},
      {BackPosEx("ab", "abab", 2), 1},
      {BackPosEx("ab", "abab", 10), 3},
      {BackPosEx("x", "abab", 4), 0},
      {FirstNonBlankPos("   "), 4},
      {FirstNonBlankPos(""), 1},
      {FirstNonBlankPos("\tx"), 1},
      {FirstNonBlankPos("  x"), 3},
  };
  // The index in the message is the only way to tell which row failed.
  for (size_t i = 0; i < std::size(cases); i++) EXPECT_EQ(cases[i].Got, cases[i].Want) << "case " << i;

  // The number is how many extra copies follow each occurrence, so 0 leaves the text alone.
  EXPECT_EQ(MultiplyChar("it's", '\'', 1), "it''s");
  EXPECT_EQ(MultiplyChar("a&b", '&', 0), "a&b");
  EXPECT_EQ(RemoveChars("a-b_c", TDCCharSet("-_")), "abc");
  // With false, both cases of each letter are added, also for accented letters in the single-byte
  // code page: \xE9 brings in \xC9.
  TDCCharSet set = AddCharsToSet(TDCCharSet(), "a\xE9", false);
  EXPECT_TRUE(set.Contains('A'));
  EXPECT_TRUE(set.Contains('\xC9'));
  EXPECT_FALSE(AddCharsToSet(TDCCharSet(), "a", true).Contains('A'));
  EXPECT_EQ(Spaces(3), "   ");
  EXPECT_EQ(Spaces(-1), "");
  String s = "ab";
  PadRight(s, 4);
  EXPECT_EQ(s, "ab  ");
  // A width below the present length neither cuts nor pads.
  PadRight(s, 1);
  EXPECT_EQ(s, "ab  ");
  s = "hello world";
  ReplaceStrAt(s, 7, "world", "there");
  EXPECT_EQ(s, "hello there");
  EXPECT_EQ(VarTypeName(3), "Longint");
  EXPECT_EQ(VarTypeName(15), "");
  // The first two bytes of the trailing array form the fourth group and the other six the last
  // one. Each part keeps its leading zeros, as in 0607.
  TDCGUID g{0x0A1B2C3D, 0x4E5F, 0x0607, {0x08, 0x09, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}};
  EXPECT_EQ(ClsidToString(g), "{0A1B2C3D-4E5F-0607-0809-AABBCCDDEEFF}");
  EXPECT_EQ(MaxOfArray({3, 9, -2}), 9);
  Integer a = 5, b = 2;
  OrderPair(a, b);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 5);
}

// The extension becomes a tilde and at most its first two characters, so ".html" turns into
// ".~ht". Without an extension ".~" is appended, and a dot in a directory name, as in
// "/src/a.b/Makefile", isn't taken for one.
TEST(Helpers, BackupFileNames) {
  struct Case {
    const char* Name;
    const char* Backup;
  } cases[] = {
      {"unit.pas", "unit.~pa"},
      {"page.html", "page.~ht"},
      {"Makefile", "Makefile.~"},
      {"/src/a.b/unit.c", "/src/a.b/unit.~c"},
      {"/src/a.b/Makefile", "/src/a.b/Makefile.~"},
  };
  for (const Case& c : cases) EXPECT_EQ(GetBackupFileName(c.Name), c.Backup) << c.Name;
}

// X counts columns from 1 and Y counts lines from 0. "bar" stands at column 5 of the first line
// and at 2 and 7 of the second, where the hit at 2 lies inside "xbarx". From {6, 0} a whole-word
// search therefore gives {7, 1} and a plain one {2, 1}. The last row starts past the final hit and
// finds nothing, so the search doesn't wrap round.
TEST(Helpers, SearchStringsFindsWholeWordsForwardAndBackward) {
  TStringList lines;
  StringsFromArray(&lines, {"foo bar", "xbarx bar"});
  const TDCCharSet delims(" ,.");
  struct Case {
    Integer Options;
    TDCPoint From;
    bool Found;
    TDCPoint At;
  } cases[] = {
      {soWholeWords, {1, 0}, true, {5, 0}},
      {soWholeWords, {6, 0}, true, {7, 1}},
      {0, {6, 0}, true, {2, 1}},
      {soWholeWords | soCaseSensitive, {1, 0}, true, {5, 0}},
      {soCaseSensitive, {1, 0}, true, {5, 0}},
      {soWholeWords | soBackward, {9, 1}, true, {7, 1}},
      {soWholeWords | soBackward, {6, 1}, true, {5, 0}},
      {soBackward, {6, 1}, true, {2, 1}},
      {soWholeWords, {8, 1}, false, {}},
  };
  for (const Case& c : cases) {
    TDCPoint pos = c.From;
    Integer len = 0;
    bool found = SearchStrings("BAR", &lines, c.Options, pos, len, delims);
    // Upper-case "BAR" must miss when case counts. The position is then reset and the same row is
    // run with the matching text.
    if (c.Options & soCaseSensitive) {
      EXPECT_FALSE(found);
      pos = c.From;
      found = SearchStrings("bar", &lines, c.Options, pos, len, delims);
    }
    EXPECT_EQ(found, c.Found) << c.Options << " from " << c.From.X << "," << c.From.Y;
    if (c.Found) {
      EXPECT_EQ(pos, c.At) << c.Options << " from " << c.From.X << "," << c.From.Y << " got " << pos.X << ","
                           << pos.Y;
      EXPECT_EQ(len, 3);
    }
  }
  TDCPoint pos;
  EXPECT_TRUE(SearchStringsFromStart("xbarx", &lines, false, pos, delims));
  EXPECT_EQ(pos, (TDCPoint{1, 1}));
  Integer len;
  // An empty search text is reported as not found, which is why the random test below replaces
  // one.
  EXPECT_FALSE(SearchStrings("", &lines, 0, pos, len, delims));
}

// Random lines and texts against a plain scan that tries every column.
TEST(Helpers, SearchStringsAgreesWithAPlainScan) {
  const TDCCharSet delims(" .");
  const char alphabet[] = {'a', 'b', 'A', ' ', '.', '\xE9', '\xC9'};
  // The fixed seed repeats the same rounds on each run, so a round number in a failure can be
  // reproduced.
  std::mt19937 rng(42);
  auto randomText = [&](size_t maxLen) {
    String s(rng() % (maxLen + 1), ' ');
    for (char& c : s) c = alphabet[rng() % std::size(alphabet)];
    return s;
  };
  auto isDelim = [&](char c) { return delims.Contains(c); };
  // Whole word: starts the text or follows a delimiter, and the run of
  // word characters after its first one ends with the hit.
  auto wholeWord = [&](const String& line, Integer p, Integer len) {
    // p counts from 1, so line[p - 2] is the character before the hit and line[p + len - 1] the
    // one after it.
    if (p > 1 && !isDelim(line[p - 2])) return false;
    for (Integer i = p + 1; i < p + len; i++)
      if (isDelim(line[i - 1])) return false;
    return p + len - 1 == Length(line) || isDelim(line[p + len - 1]);
  };
  for (int round = 0; round < 3000; round++) {
    TStringList lines;
    for (int n = 1 + rng() % 4; n > 0; n--) lines.Add(randomText(8));
    String text = randomText(3);
    if (text.empty()) text = "a";
    const Integer options = static_cast<Integer>(rng() % 8);
    // Lines have at most 8 characters while X runs from 0 to 10, so starts before the first column
    // and past the end are covered too.
    const TDCPoint from{static_cast<Integer>(rng() % 11), static_cast<Integer>(rng() % lines.Count())};
    const bool cs = options & soCaseSensitive, words = options & soWholeWords, back = options & soBackward;
    // Without case sensitivity both sides are upper-cased, the line further down, so a plain
    // comparison is enough.
    const String sought = cs ? text : AnsiUpperCase(text);
    const Integer len = Length(text);

    bool want = false;
    TDCPoint at;
    for (Integer y = from.Y; !want && y >= 0 && y < lines.Count(); y += back ? -1 : 1) {
      String line = lines.Strings(y);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      // Trailing spaces have been cut by now, so a search text ending in a space can't match
      // there: "a " isn't found in a line holding just "a" and spaces.
      if (!cs) line = AnsiUpperCase(line);
      // The last column where the text still fits: 3 for a line of 5 and a text of 3. A shorter
      // line gives a value below 1, so neither loop runs and compare gets no position outside the
      // line.
      const Integer last = Length(line) - len + 1;
      auto matches = [&](Integer p) {
        return line.compare(static_cast<size_t>(p - 1), static_cast<size_t>(len), sought) == 0 &&
               (!words || wholeWord(line, p, len));
      };
      if (back) {
        // Only the first line is limited by from.X; later ones start at their end. A backward hit
        // has to begin at or before from.X but may reach beyond it.
        Integer start = y == from.Y ? std::min(from.X, Length(line)) : Length(line);
        for (Integer p = std::min(start, last); !want && p >= 1; p--)
          if (matches(p)) want = true, at = {p, y};
      } else {
        // A start column of 0 counts as 1.
        for (Integer p = y == from.Y ? std::max(from.X, 1) : 1; !want && p <= last; p++)
          if (matches(p)) want = true, at = {p, y};
      }
    }
    TDCPoint pos = from;
    Integer matchLength = 0;
    const bool got = SearchStrings(text, &lines, options, pos, matchLength, delims);
    ASSERT_EQ(got, want) << "round " << round << " text [" << text << "] options " << options << " from " << from.X
                         << "," << from.Y << " lines [" << lines.Text() << "]";
    if (want) {
      EXPECT_EQ(pos, at) << "round " << round << " got " << pos.X << "," << pos.Y;
      EXPECT_EQ(matchLength, len);
    }
  }
}

TEST(Helpers, SearchStringsWithAMatcher) {
  TStringList lines;
  StringsFromArray(&lines, {"abc", "", "a1 a22"});
  // Finds "a" followed by digits; the matcher decides the length.
  TSearchMatcher digits([](const String&, const String& line, Integer& pos, Integer& len, bool backward) {
    for (Integer x = pos; x >= 1 && x <= Length(line); x += backward ? -1 : 1) {
      // line[x] is the character after column x, so the last column can't start a hit. The cast is
      // needed because isdigit is undefined for negative char values.
      if (line[x - 1] != 'a' || x >= Length(line) || !isdigit(static_cast<unsigned char>(line[x]))) continue;
      len = 1;
      while (x + len <= Length(line) && isdigit(static_cast<unsigned char>(line[x + len - 1]))) len++;
      pos = x;
      return true;
    }
    return false;
  });
  TDCPoint pos{1, 0};
  Integer len = 0;
  ASSERT_TRUE(SearchStrings("a\\d+", &lines, 0, pos, len, TDCCharSet(" "), digits));
  EXPECT_EQ(pos, (TDCPoint{1, 2}));
  EXPECT_EQ(len, 2);
  // Moves one column past the last hit, which would otherwise be found again. The search then goes
  // from column 2 to "a22" at column 4, with length 3.
  pos.X = 2;
  ASSERT_TRUE(SearchStrings("a\\d+", &lines, 0, pos, len, TDCCharSet(" "), digits));
  EXPECT_EQ(pos, (TDCPoint{4, 2}));
  EXPECT_EQ(len, 3);
}

TEST(Helpers, StringListHelpers) {
  int freed = 0;
  TStringList* list = CreateSortedStringList();
  EXPECT_TRUE(list->Sorted());
  list->AddObject("b", new TCountedObject(&freed));
  list->AddObject("a", new TCountedObject(&freed));
  list->Add("c");
  // Frees the attached objects and empties the list but keeps the list itself. "c" has no object,
  // so the count is 2.
  ClearStringsObjects(list);
  EXPECT_EQ(freed, 2);
  EXPECT_EQ(list->Count(), 0);
  list->AddObject("x", new TCountedObject(&freed));
  // Takes the pointer by reference and sets it to null after freeing the list along with its
  // object.
  FreeStringsAndObjects(list);
  EXPECT_EQ(freed, 3);
  EXPECT_EQ(list, nullptr);

  TStringList ref, mine;
  StringsFromArray(&ref, {"a", "c"});
  StringsFromArray(&mine, {"a", "b", "c", "d"});
  // Only the second list changes: it loses the strings that the first one doesn't have.
  KeepCommonStrings(&ref, &mine);
  EXPECT_EQ(mine.CommaText(), "a,c");
}

TEST(Helpers, PropertyValuesAndCopying) {
  TSample s;
  const TPropInfo* count = GetPropInfo(&s, "Count");
  const TPropInfo* flag = GetPropInfo(&s, "Flag");
  // The value is converted to the property's type, here from text to an integer.
  SetPropValue(&s, count, Variant("42"));
  EXPECT_EQ(s.Count, 42);
  SetPropValue(&s, flag, Variant(true));
  EXPECT_TRUE(s.Flag);
  // A bool property reads back as an integer Variant holding 1, not as a boolean.
  EXPECT_EQ(GetPropValue(&s, flag).VType(), varInteger);
  EXPECT_EQ(GetPropValue(&s, flag).AsInteger(), 1);
  SetPropValueByName(&s, "Caption", Variant("hello"));
  // An unknown property name and a null object are both ignored without an exception.
  SetPropValueByName(&s, "Missing", Variant(1));
  SetPropValueByName(nullptr, "Caption", Variant("x"));
  EXPECT_EQ(s.Caption, "hello");
  SetPropValueByName(&s, "Ratio", Variant(0.5));
  SetPropValueByName(&s, "Extra", Variant("any"));
  EXPECT_EQ(GetPropValue(&s, GetPropInfo(&s, "Extra")).AsString(), "any");
  // An event has no Variant form and reads as empty, as does a null property.
  EXPECT_TRUE(GetPropValue(&s, GetPropInfo(&s, "OnDone")).IsEmpty());
  EXPECT_TRUE(GetPropValue(&s, nullptr).IsEmpty());

  TOther o;
  CopyProperties(&s, &o);
  EXPECT_EQ(o.Count, 42);
  EXPECT_EQ(o.Caption, "hello");

  TSample t;
  TStringList except;
  except.Add("Caption");
  // The third argument lists the names to leave out, so Caption keeps its default while the rest
  // is copied.
  CopyProperties(&s, &t, &except);
  EXPECT_EQ(t.Count, 42);
  EXPECT_TRUE(t.Flag);
  EXPECT_EQ(t.Caption, "");
  EXPECT_EQ(t.Ratio, 0.5);
  EXPECT_EQ(t.Extra.AsString(), "any");

  TSample u;
  CopyPropsByName(&s, &u, "Flag, Ratio");
  EXPECT_TRUE(u.Flag);
  EXPECT_EQ(u.Ratio, 0.5);
  EXPECT_EQ(u.Count, 0);

  std::vector<String> names;
  // Flag isn't matched by tkInteger even though its value reads back as an integer, so only Count
  // and Ratio are reported.
  EnumProperties(&s, TTypeKinds{tkInteger, tkFloat}, false,
                 [&](Pointer, TObject*, const TPropInfo* p) { names.push_back(p->Name); });
  EXPECT_EQ(names, (std::vector<String>{"Count", "Ratio"}));
}

TEST(Helpers, ComponentNamesAndCaptions) {
  TComponent form(nullptr);
  form.SetName("Form1");
  auto* panel = new TComponent(&form);
  panel->SetName("Panel1");
  (new TComponent(&form))->SetName("Button1");
  (new TComponent(panel))->SetName("Button2");
  // For the form, only the components it owns directly count, so "Button2" is free although one
  // inside the panel has that name. Asked for the panel, both names are avoided and the result is
  // "Button3". Without an owner numbering starts at 1.
  EXPECT_EQ(UniqueComponentName(&form, "Button"), "Button2");
  EXPECT_EQ(UniqueComponentName(panel, "Button"), "Button3");
  EXPECT_EQ(UniqueComponentName(nullptr, "Button"), "Button1");
  TComponent flat(nullptr);
  (new TComponent(&flat))->SetName("Button1");
  (new TComponent(&flat))->SetName("Button2");
  EXPECT_EQ(UniqueComponentName(&flat, "Button"), "Button3");

  std::vector<String> names;
  // Names are given relative to the second argument, so a component owned by the panel is reported
  // with the panel's name in front.
  EnumComponentNames(panel, &form, TComponent::StaticClass(),
                     [&](Pointer, const String& n) { names.push_back(n); });
  EXPECT_EQ(names, (std::vector<String>{"Panel1.Button2"}));

  EXPECT_EQ(GetObjectCaption(panel), "Panel1: TComponent");
  EXPECT_EQ(GetObjectCaption(panel, "Other"), "Other: TComponent");
  EXPECT_EQ(GetObjectCaption(nullptr), "");
  EXPECT_EQ(GetObjectNamePath(nullptr), "");
  EXPECT_EQ(GetObjectNamePath(panel), "Panel1");
}

// TSample isn't a component, so its properties are written through a holder component. The
// apostrophe in the caption checks that quoting survives the trip.
TEST(Helpers, PersistentsGoThroughTextFilesInAHolder) {
  TSample s;
  s.Count = 7;
  s.Caption = "it's";
  s.Flag = true;
  String file = CreateTempFile(String(), "dcsample");
  SaveComponentToTextFile(&s, file);
  TSample back;
  LoadComponentFromTextFile(&back, file);
  DeleteFile(file);
  EXPECT_EQ(back.Count, 7);
  EXPECT_EQ(back.Caption, "it's");
  EXPECT_TRUE(back.Flag);
}

TEST(Helpers, ATextFileThatCannotBeWrittenWholeKeepsItsOldBytes) {
  TTestDir dir;
  const String file = dir.File("sample.txt");
  WriteTextFile(file, "kept");
  TSample s;
  s.Caption = String(500, 'x');
  {
    // The 500-character caption can't fit within the limit of 100, so saving fails. The limit ends
    // with the block, before the old text is read back.
    TFullDisk full(100);
    EXPECT_THROW(SaveComponentToTextFile(&s, file), EWriteError);
  }
  EXPECT_EQ(ReadTextFile(file), "kept");
  EXPECT_TRUE(LeftTemporaryFiles(dir.Path()).empty());
}

TEST(Helpers, TheHolderIsNamedPersHolderAndReadsEitherName) {
  TSample s;
  s.Count = 3;
  TStringStream text;
  SaveComponentToTextStream(&text, &s);
  // rfind with position 0 looks only at the start of the text, so this tests the prefix.
  EXPECT_EQ(text.DataString().rfind("object PersHolder\r\n", 0), 0u) << text.DataString();
  TSample back;
  // Reading also accepts this other holder name. The object's properties carry the prefix "P.".
  TStringStream old("object TPersHolder\r\n  P.Count = 5\r\nend\r\n");
  LoadComponentFromTextStream(&old, &back);
  EXPECT_EQ(back.Count, 5);
}

TEST(Helpers, UnitNamesAndTheRefreshRequest) {
  TSample s;
  EXPECT_EQ(GetObjectUnitName(&s), "");
  // The unit name is empty until the class is registered, so the check above has to come first.
  RegisterClassUnit(TSample::StaticClass(), "SampleUnit");
  EXPECT_EQ(GetObjectUnitName(&s), "SampleUnit");
  EXPECT_EQ(GetObjectUnitName(nullptr), "");

  // Records WParam only for DCM_REFRESH, so other messages can't disturb the expected single value
  // of 1.
  struct TAnswer : IDCMessageAnswer {
    void AnswerMessage(TDCMessage& m) override {
      if (m.Msg == DCM_REFRESH) WParams.push_back(m.WParam);
    }
    std::vector<NativeInt> WParams;
  } answer;
  RegisterAnswer(&answer);
  DCRefreshRequest();
  UnregisterAnswer(&answer);
  EXPECT_EQ(answer.WParams, std::vector<NativeInt>{1});
  EXPECT_EQ(GetCheckBoxCellSize().cx, 13);
  EXPECT_EQ(GetCheckBoxCellSize().cy, 13);
}

// Each listener logs its letter and returns its own result; only b answers with something other
// than 0. The plain broadcast reaches the three in reverse order and gives "cba". The other form
// stops once b has answered, so the log is "cb", and it returns false in that case.
TEST(Helpers, BroadcastsGoLastRegisteredFirst) {
  struct TAnswer : IDCMessageAnswer {
    TAnswer(std::string* L, char N, NativeInt R) : Log(L), Name(N), Res(R) {}
    void AnswerMessage(TDCMessage& m) override {
      if (m.Msg != 2037) return;
      *Log += Name;
      m.Result = Res;
    }
    std::string* Log;
    char Name;
    NativeInt Res;
  };
  std::string log;
  TAnswer a(&log, 'a', 0), b(&log, 'b', 1), c(&log, 'c', 0);
  RegisterAnswer(&a);
  RegisterAnswer(&b);
  RegisterAnswer(&c);
  EXPECT_TRUE(BroadcastMessage(2037, 1, 0));
  EXPECT_EQ(log, "cba");
  log.clear();
  EXPECT_FALSE(BroadcastMessageUntilHandled(2037, 1, 0));
  EXPECT_EQ(log, "cb");
  // Registering again moves the listener instead of adding it twice. The order becomes b, c, a,
  // which is heard as "acb".
  RegisterAnswer(&a);  // moves to the end
  log.clear();
  BroadcastMessage(2037, 0, 0);
  EXPECT_EQ(log, "acb");
  UnregisterAnswer(&a);
  UnregisterAnswer(&b);
  UnregisterAnswer(&c);
  log.clear();
  BroadcastMessage(2037, 0, 0);
  EXPECT_EQ(log, "");
}

TEST(Helpers, MessagesComeFromTheStringTable) {
  EXPECT_EQ(DCMessage(SDCDuplicateItem), "Can't insert duplicate item");
  EXPECT_EQ(DCMessage(SDCTypeNotSupported), "This type isn't supported by WriteToRegistry");
  // Placeholders come back as stored; filling them in is left to the caller.
  EXPECT_EQ(DCMessage(SDCErrorCode), "\r\nError code : %d");
  EXPECT_EQ(DCMessage(SDCAtLineChar), " at Line:%d, Char:%d. ");
  EXPECT_EQ(DCMessage(SDCKeyBrief), "Brief");
  // A number without a string gives an empty text and no error.
  EXPECT_EQ(DCMessage(65354), "");
}

TEST(Helpers, CopyRectTransparentLeavesTheTransparentColourOut) {
  const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255), white = RGB(255, 255, 255);
  HDC dest = CreateCompatibleDC(nullptr);
  HBITMAP destBmp = CreateBitmap(4, 1, 1, 32, nullptr);
  HGDIOBJ oldDest = SelectObject(dest, destBmp);
  for (int x = 0; x < 4; x++) SetPixel(dest, x, 0, white);

  HDC paint = CreateCompatibleDC(nullptr);
  HBITMAP glyph = CreateBitmap(4, 1, 1, 32, nullptr);
  HGDIOBJ oldPaint = SelectObject(paint, glyph);
  const COLORREF row[4] = {red, blue, red, blue};
  for (int x = 0; x < 4; x++) SetPixel(paint, x, 0, row[x]);
  // A bitmap can be selected into only one device context at a time, so the glyph is released here
  // before CopyRectTransparent has to use it.
  SelectObject(paint, oldPaint);
  DeleteDC(paint);

  // Blue is the transparent colour, so the row red, blue, red, blue over white comes out as red,
  // white, red, white.
  CopyRectTransparent(dest, TRect{0, 0, 4, 1}, glyph, TRect{0, 0, 4, 1}, blue);
  EXPECT_EQ(GetPixel(dest, 0, 0), red);
  EXPECT_EQ(GetPixel(dest, 1, 0), white);
  EXPECT_EQ(GetPixel(dest, 2, 0), red);
  EXPECT_EQ(GetPixel(dest, 3, 0), white);
  EXPECT_EQ(RectWidth(TRect{2, 3, 10, 4}), 8);
  EXPECT_EQ(RectHeight(TRect{2, 3, 10, 4}), 1);
  // The old bitmap goes back first because GDI objects mustn't be deleted while selected.
  SelectObject(dest, oldDest);
  DeleteDC(dest);
  DeleteObject(destBmp);
  DeleteObject(glyph);
}

TEST(Helpers, ShiftStateFromTheLiveKeys) {
  BYTE keys[256] = {};
  // The high bit of a key's byte means that it is down.
  keys[VK_SHIFT] = 0x80;
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  EXPECT_EQ(GetShiftState(), dcssShift | dcssCtrl);
  // Alt is pressed through an input event on top of the table set above, and Shift and Ctrl must
  // stay reported.
  keybd_event(VK_MENU, 0, 0, 0);
  EXPECT_TRUE(IsAltDown());
  EXPECT_EQ(GetShiftState(), dcssShift | dcssCtrl | dcssAlt);
  keybd_event(VK_MENU, 0, KEYEVENTF_KEYUP, 0);
  EXPECT_FALSE(IsAltDown());
  // Clears the table again so that later tests don't see keys held down.
  keys[VK_SHIFT] = keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
  EXPECT_EQ(GetShiftState(), 0);
}
