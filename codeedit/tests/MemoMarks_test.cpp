// Bookmarks that follow their text, code templates and their built-in sets,
// and the editing defaults shared by sources with UseGlobalOptions.
#include "codeedit/dcparser.h"
#include "codeedit/dcstring.h"

#include <gtest/gtest.h>

namespace marks_test {

// Holds one memo source for the length of a test. It is made with no owner, so the destructor has
// to free it, and this also happens when an ASSERT leaves the test early.
struct TSource {
  TMemoSource* S = new TMemoSource(nullptr);
  explicit TSource(const String& Text = String()) {
    // Without a text the lines are not touched at all, so the source stays just as its constructor
    // left it.
    if (!Text.empty()) S->Lines()->SetText(Text);
  }
  ~TSource() { S->Free(); }
  TMemoSource* operator->() const { return S; }
};

String Lines10() {
  String t;
  for (int i = 0; i < 10; i++) t += "line " + IntToStr(i) + "\r\n";
  return t;
}

// ---------------------------------------------------------------------------
// Bookmarks

TEST(MemoBookmarks, ANumberIsSetOnceAndToggledOffOnItsLine) {
  TSource s(Lines10());
  Word flags = 0;
  Integer reason = 0;
  // A local struct cannot reach the variables of the function around it, so it is given pointers
  // to them. Each notification overwrites both values, so the checks see those of the latest one.
  struct TSpy {
    Word* F;
    Integer* R;
    void Changed(TObject* Sender, NativeInt, NativeInt) {
      *F = static_cast<TCustomMemoSource*>(Sender)->ChangeFlags();
      *R = static_cast<TCustomMemoSource*>(Sender)->UpdateReason();
    }
  } spy{&flags, &reason};
  s->AddClient(false, TDCNotifyProc(&spy, &TSpy::Changed));

  s->SetCaret(2, 2);
  s->SetBookmark(3);
  EXPECT_EQ(reason, urSetBookmark);
  EXPECT_TRUE(flags & cfLineState);
  s->SetCaret(4, 7);
  s->SetBookmark(3);
  EXPECT_EQ(s->Bookmarks()->Count(), 1);
  EXPECT_EQ(s->GetLineBookmark(2), 0);
  EXPECT_EQ(s->GetLineBookmark(7), 3);
  // The end column of the range is not part of it. The bookmark at column 4 is missed by 0 to 4
  // and found by 4 to 5.
  EXPECT_EQ(s->FindBookmarkInRange(7, 0, 4), 0);
  EXPECT_EQ(s->FindBookmarkInRange(7, 4, 5), 3);
  // A line past the end of the text gives 0 like a line without a bookmark.
  EXPECT_EQ(s->GetLineBookmark(99), 0);

  // The caret is still on the bookmark's line, so toggling removes it. Toggling again finds the
  // number free and sets it at the caret.
  s->ToggleBookmark(3);
  EXPECT_EQ(reason, urClearBookmark);
  EXPECT_EQ(s->GetLineBookmark(7), 0);
  s->ToggleBookmark(3);
  EXPECT_EQ(s->GetLineBookmark(7), 3);

  // Going to it from elsewhere; going to it where the caret stands still reports a move.
  s->SetCaret(0, 0);
  s->GotoBookmark(3);
  EXPECT_EQ(s->CaretX(), 4);
  EXPECT_EQ(s->CaretY(), 7);
  // Cleared so that cfCaretMoved can only come from the next call.
  flags = 0;
  s->GotoBookmark(3);
  EXPECT_TRUE(flags & cfCaretMoved);
  s->GotoBookmark(5);
  EXPECT_EQ(s->CaretY(), 7);
  // The spy is destroyed before the source, so it is unhooked here and cannot be called while the
  // source is being freed. The same object and method pair that was added has to be given.
  s->RemoveClient(TDCNotifyProc(&spy, &TSpy::Changed));
}

TEST(MemoBookmarks, TheyFollowLineBreaksAndJoins) {
  TSource s(Lines10());
  s->SetCaret(0, 3);
  s->SetBookmark(1);  // column 0 of line 3
  s->SetCaret(4, 5);
  s->SetBookmark(2);
  s->SetCaret(2, 5);
  s->SetBookmark(4);  // before the break column: stays

  // A break at column 0 of line 3 takes the bookmark down with the text.
  s->SetCaret(0, 3);
  s->BreakLine();
  EXPECT_EQ(s->GetLineBookmark(3), 0);
  EXPECT_EQ(s->GetLineBookmark(4), 1);
  // A break at column 3 of line 6 moves the one at column 4, not the one at 2.
  s->SetCaret(3, 6);
  s->BreakLine();
  EXPECT_EQ(s->FindBookmarkInRange(6, 0, 10), 4);
  EXPECT_EQ(s->FindBookmarkInRange(7, 0, 10), 2);
  EXPECT_EQ(s->Bookmarks()->Bookmark(2)->X, 4);  // the column stays

  // Joining line 6 with 7 brings bookmark 2 up; everything below moves up too.
  s->SetCaret(s->LineLength(6), 6);
  s->JoinLines();
  // The range starts at 3 to leave out bookmark 4, which is on the same line at column 2.
  EXPECT_EQ(s->FindBookmarkInRange(6, 3, 10), 2);
  s->SetCaret(0, 0);
  s->DeleteLine();
  EXPECT_EQ(s->GetLineBookmark(3), 1);
  // The list stays in text order.
  for (Integer i = 1; i < s->Bookmarks()->Count(); i++)
    EXPECT_LE(s->Bookmarks()->Compare(s->Bookmarks()->Items(i - 1), s->Bookmarks()->Items(i)), 0);
  s->Lines()->Clear();
  EXPECT_EQ(s->Bookmarks()->Count(), 0);
}

// ---------------------------------------------------------------------------
// Templates

std::vector<String> Names(TList& L) {
  // A TList holds untyped pointers, so each item is cast back to a template. The order is that of
  // the search result, which the tests compare.
  std::vector<String> out;
  for (Integer i = 0; i < L.Count(); i++) out.push_back(static_cast<TMemoCodeTemplate*>(L.Items(i))->Name());
  return out;
}

TEST(MemoTemplates, TheSetsAreRegisteredInOrderAndFillTheCollection) {
  TSource s;
  std::vector<String> sets = TemplateSetNames();
  // The ASSERT guards begin() + 5 below. Only the first five names are compared, so sets
  // registered after them do not disturb the test.
  ASSERT_GE(sets.size(), 5u);
  EXPECT_EQ(std::vector<String>(sets.begin(), sets.begin() + 5),
            (std::vector<String>{"None", "Custom", "Delphi", "C++ Builder", "Clipper"}));
  EXPECT_EQ(s->TemplatesType(), "None");
  EXPECT_EQ(s->CodeTemplates()->Count(), 0);
  struct {
    const char* Set;
    Integer Count;
  } cases[] = {{"Delphi", 22}, {"C++ Builder", 17}, {"Clipper", 16}};
  for (auto& c : cases) {
    // Choosing a set replaces the one before it: after Delphi's 22 templates, C++ Builder gives 17
    // and not 39.
    s->SetTemplatesType(c.Set);
    EXPECT_EQ(s->TemplatesType(), c.Set);
    EXPECT_EQ(s->CodeTemplates()->Count(), c.Count) << c.Set;
  }
  // Clipper keeps the trailing blanks of its entries.
  auto* aa = static_cast<TMemoCodeTemplate*>(s->CodeTemplates()->FindItem("access assign"));
  ASSERT_NE(aa, nullptr);
  // The "|" in a template marks where the caret goes when it is inserted.
  EXPECT_EQ(aa->Code()->Strings(0), "access assign | ");
  EXPECT_EQ(aa->Code()->Count(), 2);
  auto* caseo = static_cast<TMemoCodeTemplate*>(s->CodeTemplates()->FindItem("caseo"));
  EXPECT_EQ(caseo->Code()->Strings(0), "do case ");

  // An unknown set changes nothing; "None" and "Custom" keep the collection.
  s->SetTemplatesType("Pascal");
  EXPECT_EQ(s->TemplatesType(), "Clipper");
  EXPECT_EQ(s->CodeTemplates()->Count(), 16);
  s->SetTemplatesType("Custom");
  EXPECT_EQ(s->CodeTemplates()->Count(), 16);

  s->SetTemplatesType("Delphi");
  auto* casee = static_cast<TMemoCodeTemplate*>(s->CodeTemplates()->FindItem("casee"));
  ASSERT_NE(casee, nullptr);
  EXPECT_EQ(casee->Description(), "case statement (with else)");
  std::vector<String> code;
  for (Integer i = 0; i < casee->Code()->Count(); i++) code.push_back(casee->Code()->Strings(i));
  EXPECT_EQ(code, (std::vector<String>{"case | of", "  : ;", "  : ;", "else ;", "end;"}));
}

TEST(MemoTemplates, FindingByPrefix) {
  TSource s;
  s->SetTemplatesType("Delphi");
  TList found;
  bool exact = true;
  // The prefix is matched without regard to case. No template is named just "if", so all that
  // start with it are listed and exact is false.
  s->FindTemplates("IF", &found, exact);
  EXPECT_EQ(Names(found), (std::vector<String>{"ifb", "ife", "ifeb", "ifs"}));
  EXPECT_FALSE(exact);
  s->FindTemplates("ifs", &found, exact);
  EXPECT_EQ(Names(found), (std::vector<String>{"ifs"}));
  EXPECT_TRUE(exact);
  // A prefix that nothing starts with, and an empty one, both list the whole set of 22 and are not
  // exact.
  for (const char* all : {"zz", ""}) {
    s->FindTemplates(all, &found, exact);
    EXPECT_EQ(found.Count(), 22) << all;
    EXPECT_FALSE(exact);
  }

  // The first template that starts with the prefix decides.
  struct {
    std::vector<const char*> Order;
    std::vector<String> Found;
    bool Exact;
  } cases[] = {{{"sel", "selall"}, {"sel"}, true}, {{"selall", "sel"}, {"selall", "sel"}, false}};
  // With "sel" first, "SEL" equals its name, so the search gives that one alone and calls it
  // exact. With "selall" first, the name is only longer than the prefix, so both are listed and
  // the later full match does not count as exact.
  for (auto& c : cases) {
    TSource custom;
    custom->SetTemplatesType("Custom");
    for (const char* n : c.Order) custom->CodeTemplates()->Add(n, n, {"x"});
    custom->FindTemplates("SEL", &found, exact);
    EXPECT_EQ(Names(found), c.Found);
    EXPECT_EQ(exact, c.Exact);
  }

  TStringList list;
  // The result is the template's index when the match is exact, and -1 otherwise.
  EXPECT_EQ(s->FillTemplateList(&list, "IF"), -1);
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Strings(0), "if statement|~ifb~");
  Integer ifb = s->CodeTemplates()->IndexOfName("ifb");
  // The object slot carries the template's index in the collection as a number, not a pointer to
  // an object, so it must not be dereferenced.
  EXPECT_EQ(reinterpret_cast<NativeInt>(list.Objects(0)), ifb);
  EXPECT_EQ(s->FillTemplateList(&list, "ifb"), ifb);
  // Filling starts from an empty list: one entry is left, not five.
  EXPECT_EQ(list.Count(), 1);
}

// ---------------------------------------------------------------------------
// Global options

TEST(MemoSourceGlobalOptions, DefaultsAndCopiesToTheSourcesThatFollowThem) {
  TMemoSourceOptions* o = NewOptions<TMemoSourceOptions>();
  o->SetDefaults();
  EXPECT_EQ(o->Options(), TStringsOptions::FromInt(635));
  EXPECT_EQ(o->TabStops(), "9,17");
  EXPECT_EQ(o->Delimeters(), "/{}+-*():=,;><$.#[]^@&~|%'");
  EXPECT_EQ(o->BlockIndent(), 1);
  // A negative indent is held at 0.
  o->SetBlockIndent(-1);
  EXPECT_EQ(o->BlockIndent(), 0);
  o->Free();

  // This object is shared by all sources that follow the global options. Its tab stops and indent
  // are saved here and put back at the end, so that other tests do not see the changes.
  TMemoSourceOptions* g = GetMemoSourceOptions();
  String tabs = g->TabStops();
  Integer indent = g->BlockIndent();
  TSource follower("a\tb"), other("a\tb");
  follower->SetOptions(follower->Options() + TStringsOptions{soUseTabCharacter});
  other->SetOptions(other->Options() + TStringsOptions{soUseTabCharacter});
  g->SetBlockIndent(3);
  follower->SetUseGlobalOptions(true);
  // Switching it on copies the four values at once.
  EXPECT_EQ(follower->BlockIndent(), 3);
  EXPECT_EQ(follower->TabStops(), g->TabStops());
  EXPECT_EQ(follower->Options(), g->Options());
  EXPECT_EQ(follower->Delimeters(), g->Delimeters());
  EXPECT_FALSE(follower->IsDelimiter('a'));
  EXPECT_TRUE(follower->IsDelimiter('{'));

  // Switching on the global options replaced the follower's own set, so the tab option has to be
  // added again before the tab stops are changed.
  follower->SetOptions(follower->Options() + TStringsOptions{soUseTabCharacter});
  g->SetTabStops("5,9");
  EXPECT_EQ(follower->TabStops(), "5,9");
  // A tab fills up to the next stop, counted as a zero-based column: "b" lands at column 5 with
  // stops "5,9". The other source does not follow, keeps "9,17" and has "b" at column 9.
  EXPECT_EQ(follower->Lines()->Strings(0), "a    b");
  EXPECT_EQ(other->TabStops(), "9,17");
  EXPECT_EQ(other->Lines()->Strings(0), "a        b");
  g->SetTabStops(tabs);
  g->SetBlockIndent(indent);
}

// ---------------------------------------------------------------------------
// URL marking over coloured text

TEST(MemoSourceColouring, UrlMarkingOfAnEditIsUndoneWithIt) {
  TSource s("select 1 from dual");
  auto* parser = new TSqlParser(nullptr);
  s->SetSyntaxParser(parser);
  s->SetHighlightUrls(true);
  String before = s->GetLineAttributes(0);
  // "select 1 " is nine characters long, so the address starts at column 9. The blank typed after
  // it ends the address.
  s->SetCaret(9, 0);
  s->TypeText("www.example.com ");
  String typed = s->GetLineAttributes(0);
  EXPECT_EQ(typed[9], tokUrl);
  // The step holds the parser's kinds that the marking replaced.
  TUndoRecord* last = nullptr;
  // The loop runs through the whole list and keeps the last match, so a later step of the same
  // kind wins over an earlier one.
  for (Integer i = 0; i < s->UndoList()->Count(); i++)
    if (s->UndoList()->Items(i)->Action == uaReplaceAttrs) last = s->UndoList()->Items(i);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->Action, uaReplaceAttrs);
  // Value1 is the line, Value2 the first column, and Text2 holds one old kind for each of the
  // address's 15 characters. The blank is not included.
  EXPECT_EQ(last->Value1, 0);
  EXPECT_EQ(last->Value2, 9);
  EXPECT_EQ(last->Text2().size(), String("www.example.com").size());
  EXPECT_NE(last->Text2()[0], tokUrl);
  // One Undo has to take back both the typed text and the marking, or the old line would show the
  // wrong colours.
  s->Undo();
  EXPECT_EQ(s->Lines()->Strings(0), "select 1 from dual");
  EXPECT_EQ(s->GetLineAttributes(0), before);
  // Colouring for a paint records nothing.
  Integer steps = s->UndoList()->Count();
  // Dropping the attributes makes the next read work them out again, as a paint would, and the
  // number of undo steps must not grow.
  s->InvalidateAttributes();
  s->GetLineAttributes(0);
  EXPECT_EQ(s->UndoList()->Count(), steps);
  // The parser was made without an owner and is freed by hand. It is detached first so that the
  // source does not keep a pointer to a freed object.
  s->SetSyntaxParser(nullptr);
  parser->Free();
}

}  // namespace marks_test
