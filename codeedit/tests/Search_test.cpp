/*
 * Searches and replaces in a TMemoSource and checks caret, match rectangle, text and undo. What to
 * look for lives in the process-wide options that GetSearchOptions returns, so a search test first
 * calls Fresh and then changes single fields. Search or Replace starts a run and SearchNext
 * continues it. Message boxes and modal dialogs are answered by hooks instead of a user, and the
 * dialog tests check that OK writes the options, that Cancel does not, and that the history is
 * kept in the registry.
 */
#include "codeedit/dcmemo.h"
#include "codeedit/histed.h"
#include "codeedit/replunit.h"
#include "codeedit/searunit.h"
#include "platform/Dialogs.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "platform/tests/ControlsTestKit.h"
#include "toolkit/tests/TempRegistry.h"

#include <gtest/gtest.h>

namespace {

// The process-wide options as a fresh request leaves them.
TSearchOptions* Fresh(const String& Text) {
  TSearchOptions* o = GetSearchOptions();
  // Resets the switches by hand, because the options outlive a test and would carry an earlier
  // one's settings into the next.
  o->CaseSensitive = o->WholeWordsOnly = o->RegularExpr = false;
  o->Direction = sdForward;
  o->Scope = ssGlobal;
  o->Origin = soEntireScope;
  o->PromptOnReplace = o->ReplaceAll = o->InReplace = false;
  o->TextToFind = Text;
  o->ReplaceWith.clear();
  o->FirstSearch = true;
  o->ShowNotFound = true;
  return o;
}

// Owns a memo source made without an owner, so the destructor has to free it. The arrow reaches
// the source's own methods, the dot the helper's.
struct TSource {
  TMemoSource* S = new TMemoSource(nullptr);
  explicit TSource(const String& Text) { S->Lines()->SetText(Text); }
  ~TSource() { S->Free(); }
  TMemoSource* operator->() const { return S; }
  String Text() const { return S->Lines()->Text(); }
};

// Answers message boxes and remembers what they said.
struct TBoxes {
  std::vector<String> Texts;
  std::vector<TMsgDlgButtons> Buttons;
  std::vector<TModalResult> Answers;
  // The hook captures this, so the object has to stay in place until its destructor removes the
  // hook.
  TBoxes() {
    SetMessageBoxHook([this](TMessageBoxRequest& r) {
      Texts.push_back(r.Text);
      Buttons.push_back(r.Buttons);
      size_t i = Texts.size() - 1;
      // Answers are used in order and the last one repeats: {mrNo, mrYes} answers five boxes with
      // one No and four times Yes. Without answers each box gets mrOk.
      return i < Answers.size() ? Answers[i] : (Answers.empty() ? mrOk : Answers.back());
    });
  }
  ~TBoxes() { SetMessageBoxHook(nullptr); }
};

class SearchTest : public ControlsTest {};

TEST_F(SearchTest, WholeWordsOffForTextWithADelimiter) {
  TSource s("a.b and a.b");
  TSearchOptions* o = Fresh("a.b");
  o->WholeWordsOnly = true;
  // The dot is a word delimiter, so "a.b" is no single word; Search turns the option off in the
  // shared options and then matches.
  EXPECT_TRUE(s->Search());
  EXPECT_FALSE(o->WholeWordsOnly);
}

TEST_F(SearchTest, EntireScopeStartsAtTheTopThenNextContinues) {
  TSource s("foo x foo\r\ny foo");
  s->SetCaret(9, 0);
  Fresh("foo");
  ASSERT_TRUE(s->Search());
  EXPECT_EQ(s->CaretX(), 3);
  EXPECT_EQ(s->CaretY(), 0);
  EXPECT_EQ(s->MatchRect(), (TRect{0, 0, 3, 0}));
  ASSERT_TRUE(s->SearchNext());
  EXPECT_EQ(s->CaretX(), 9);
  ASSERT_TRUE(s->SearchNext());
  EXPECT_EQ(s->CaretX(), 5);
  EXPECT_EQ(s->CaretY(), 1);
  // Forward hits leave the caret at their end, backward hits at their start. From column 5 the
  // nearest hit backward is therefore the one just found, and the caret moves to its start at 2.
  GetSearchOptions()->Direction = sdBackward;
  ASSERT_TRUE(s->SearchNext());
  EXPECT_EQ(s->CaretX(), 2);
  EXPECT_EQ(s->CaretY(), 1);
}

TEST_F(SearchTest, SearchNextBeforeAnySearchDoesNothing) {
  TSource s("foo foo");
  s->SetCaret(1, 0);
  Fresh("foo");
  EXPECT_FALSE(s->SearchNext());
  EXPECT_EQ(s->CaretX(), 1);
  EXPECT_EQ(s.Text(), "foo foo");
}

TEST_F(SearchTest, NotFoundGoesToTheHandlerOrABox) {
  TSource s("research and development");
  Fresh("R&D");
  String heard;
  struct THandler {
    String* Heard;
    void Exception(TObject*, const String& Message, bool& Handled) {
      *Heard = Message;
      // Handled keeps the message box away. The message doubles the ampersand, and the box below
      // gets the same text.
      Handled = true;
    }
  } handler{&heard};
  s->OnSearchException = TSearchExceptionEvent(&handler, &THandler::Exception);
  TBoxes boxes;
  EXPECT_FALSE(s->Search());
  EXPECT_EQ(heard, "Search string 'R&&D' not found");
  EXPECT_TRUE(boxes.Texts.empty());
  s->OnSearchException = nullptr;
  EXPECT_FALSE(s->Search());
  ASSERT_EQ(boxes.Texts.size(), 1u);
  EXPECT_EQ(boxes.Texts[0], "Search string 'R&&D' not found");
}

// The message a search raised, or "searched" when it raised none.
String SearchError(TMemoSource* S) {
  try {
    S->Search();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "searched";
}

TEST_F(SearchTest, SelectedScopeNeedsABlockAndTheCaretInIt) {
  TSource s("one two\r\nthree two");
  TSearchOptions* o = Fresh("two");
  o->Scope = ssSelectedText;
  EXPECT_EQ(SearchError(s.S), "Tried to search marked block but it is invalid");
  s->SelectRange(smStream, 4, 1, 9, 1);
  // Moving the caret leaves the block valid but puts the caret outside it, which a search from the
  // cursor rejects with its own message.
  s->SetCaret(0, 0);
  o->Origin = soFromCursor;
  EXPECT_EQ(SearchError(s.S), "Tried to search marked block from cursor but cursor is outside block");
  // Inside the block the hit is found in it, in the text's coordinates.
  s->SelectRange(smStream, 4, 1, 9, 1);
  o->Origin = soEntireScope;
  ASSERT_TRUE(s->Search());
  // The block holds "e two", so the hit at offset 2 in it is column 4 + 2 = 6 of the line. The
  // "two" on the first line lies outside and is passed over.
  EXPECT_EQ(s->MatchRect(), (TRect{6, 1, 9, 1}));
}

TEST_F(SearchTest, RegularExpressionsFindTheirMatch) {
  TSource s("select NAME\r\nfrom EMP where ID = 42");
  TSearchOptions* o = Fresh("[0-9]+");
  o->RegularExpr = true;
  ASSERT_TRUE(s->Search());
  EXPECT_EQ(s->MatchRect(), (TRect{20, 1, 22, 1}));
  Fresh("{em}+p");
  // Fresh has just cleared this switch. The braces group "em", so the plus repeats the pair, and
  // matching without case finds EMP at columns 5 to 8.
  GetSearchOptions()->RegularExpr = true;
  ASSERT_TRUE(s->Search());
  EXPECT_EQ(s->MatchRect(), (TRect{5, 1, 8, 1}));
}

// Five occurrences replaced with prompting, answered as the case says.
struct TReplaceCase {
  const char* Name;
  std::vector<TModalResult> Answers;
  const char* After;
  size_t Prompts;
};

// Replacing goes on after No and stops at Cancel, while All replaces the rest without asking. With
// No and then Yes, all five hits prompt and four change.
TEST_F(SearchTest, ReplaceWithPrompting) {
  const TReplaceCase cases[] = {
      {"All at the first", {mrAll}, "bar bar\r\nbar bar bar", 1},
      {"No, then Yes for the rest", {mrNo, mrYes}, "foo bar\r\nbar bar bar", 5},
      {"No, then Cancel", {mrNo, mrCancel}, "foo foo\r\nfoo foo foo", 2},
      {"Cancel at once", {mrCancel}, "foo foo\r\nfoo foo foo", 1},
  };
  for (const TReplaceCase& c : cases) {
    TSource s("foo foo\r\nfoo foo foo");
    TSearchOptions* o = Fresh("foo");
    o->ReplaceWith = "bar";
    o->PromptOnReplace = true;
    o->ReplaceAll = true;
    TBoxes boxes;
    boxes.Answers = c.Answers;
    s->Replace();
    EXPECT_EQ(s.Text(), c.After) << c.Name;
    ASSERT_EQ(boxes.Texts.size(), c.Prompts) << c.Name;
    EXPECT_EQ(boxes.Texts[0], "Replace this occurence of 'foo'?");
    EXPECT_EQ(boxes.Buttons[0], (TMsgDlgButtons{mbYes, mbNo, mbCancel, mbAll}));
  }
}

TEST_F(SearchTest, ReplaceAllIsOneUndoStep) {
  TSource s("foo foo\r\nfoo foo foo");
  TSearchOptions* o = Fresh("foo");
  o->ReplaceWith = "bar";
  o->PromptOnReplace = true;
  o->ReplaceAll = true;
  TBoxes boxes;
  boxes.Answers = {mrAll};
  s->Replace();
  EXPECT_EQ(s.Text(), "bar bar\r\nbar bar bar");
  // A depth of 0 shows that no update is left open after the replacing. One Undo then has to bring
  // back all five words.
  EXPECT_EQ(s->UpdateDepth(), 0);
  s->Undo();
  EXPECT_EQ(s.Text(), "foo foo\r\nfoo foo foo");
}

TEST_F(SearchTest, ReplaceWithNothingDeletesAndReadOnlyStays) {
  TSource s("a-foo-b foo");
  TSearchOptions* o = Fresh("foo");
  o->ReplaceAll = true;
  s->Replace();
  EXPECT_EQ(s.Text(), "a--b ");
  TSource r("foo foo");
  r->SetReadOnly(true);
  o = Fresh("foo");
  o->ReplaceWith = "bar";
  o->ReplaceAll = true;
  r->Replace();
  EXPECT_EQ(r.Text(), "foo foo");
}

TEST_F(SearchTest, OneReplaceAtATimeWithoutReplaceAll) {
  TSource s("foo foo");
  TSearchOptions* o = Fresh("foo");
  o->ReplaceWith = "x";
  s->Replace();
  EXPECT_EQ(s.Text(), "x foo");
  // After a Replace, SearchNext repeats the replacing and not just the search, so the second word
  // changes too.
  s->SearchNext();
  EXPECT_EQ(s.Text(), "x x");
}

// ---------------------------------------------------------------------------
// The dialogs

class DialogTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Registry.Open();
  }
  // The registry is opened after the base set-up and closed after the base teardown, so it is
  // still there while that teardown runs.
  void TearDown() override {
    ControlsTest::TearDown();
    Registry.Close();
  }
  TTempRegistryDir Registry;
};

TEST_F(DialogTest, FindDialogShowsTheOptionsAndStoresThemOnOk) {
  TSource s("one two three two");
  TSearchOptions* o = Fresh("two");
  o->CaseSensitive = true;
  o->Origin = soFromCursor;
  // Turned off so that the field shows the text from the options and not a word near the caret.
  s->SetOptions(s->Options() - TStringsOptions{soFindTextAtCursor});
  TCustomForm* created = nullptr;
  struct THandler {
    TCustomForm** Created;
    void Create(TObject*, TCustomForm* Dialog) { *Created = Dialog; }
  } handler{&created};
  s->OnCreateDialog = TCreateDialogEvent(&handler, &THandler::Create);
  std::vector<String> captions;
  // The hook runs in place of the modal loop and captures locals by reference, so it is removed
  // right after the dialog call.
  SetModalFormHook<TSrchDialog>([&](TSrchDialog* d) {
    EXPECT_EQ(created, d);
    captions = {d->Caption(),
                d->EditorFindPage->Caption(),
                d->LTexttFind->Caption(),
                d->CaseSens->Caption(),
                d->WholeWord->Caption(),
                d->RegExpr->Caption(),
                d->DirectionGroup->Caption(),
                d->dirForward->Caption(),
                d->dirBackward->Caption(),
                d->ScopeGroup->Caption(),
                d->ScopeGroup->Items()->Strings(0),
                d->ScopeGroup->Items()->Strings(1),
                d->OriginGroup->Caption(),
                d->OriginGroup->Items()->Strings(0),
                d->OriginGroup->Items()->Strings(1)};
    EXPECT_EQ(d->SearText->GetText(), "two");
    EXPECT_TRUE(d->CaseSens->Checked());
    EXPECT_TRUE(d->dirForward->Checked());
    EXPECT_EQ(d->OriginGroup->ItemIndex(), 0);
    EXPECT_FALSE(d->FileFindPage->TabVisible());
    d->SearText->SetText("three");
    d->dirBackward->SetChecked(true);
    d->OriginGroup->SetItemIndex(1);
    // Leaving the text for the button keeps it in the history.
    d->SearText->Perform(CM_EXIT, 0, 0);
    d->OKButton->Click();
    return mrOk;
  });
  s->SetCaret(17, 0);
  s->ShowSearchDialog();
  SetModalFormHook("TSrchDialog", nullptr);
  EXPECT_EQ(captions, (std::vector<String>{"Find Text", "Find", "&Text to find:", "&Case sensitive",
                                           "&Whole words only", "Regular e&xpressions", "Direction", "Forwar&d",
                                           "&Backward", "Scope", "&Global", "&Selected text", "Origin",
                                           "&From cursor", "&Entire scope"}));
  o = GetSearchOptions();
  EXPECT_EQ(o->TextToFind, "three");
  EXPECT_EQ(o->Direction, sdBackward);
  EXPECT_EQ(o->Origin, soEntireScope);
  // Searched backward over the whole text: the last "three" starts at 8.
  EXPECT_EQ(s->MatchRect(), (TRect{8, 0, 13, 0}));
  // The value name joins the dialog's name and the control's, and each entry ends with a line
  // break.
  EXPECT_EQ(ReadFromRegistry("EditHistory\\SrchDialogSearText", Variant(String())).AsString(), "three\r\n");
}

TEST_F(DialogTest, CancelLeavesTheOptionsAlone) {
  TSource s("text");
  TSearchOptions* o = Fresh("text");
  SetModalFormHook<TSrchDialog>([&](TSrchDialog* d) {
    d->SearText->SetText("other");
    d->CaseSens->SetChecked(true);
    d->WholeWord->SetChecked(true);
    d->RegExpr->SetChecked(true);
    d->dirBackward->SetChecked(true);
    d->ScopeGroup->SetItemIndex(1);
    d->OriginGroup->SetItemIndex(0);
    // Everything changed so far lives in the controls; closing with this result drops it, so the
    // options keep their old values.
    return mrCancel;
  });
  s->ShowSearchDialog();
  SetModalFormHook("TSrchDialog", nullptr);
  EXPECT_EQ(o->TextToFind, "text");
  EXPECT_FALSE(o->CaseSensitive || o->WholeWordsOnly || o->RegularExpr);
  EXPECT_EQ(o->Direction, sdForward);
  EXPECT_EQ(o->Scope, ssGlobal);
  EXPECT_EQ(o->Origin, soEntireScope);
}

TEST_F(DialogTest, ReplaceAllAndOk) {
  for (bool all : {true, false}) {
    TSource s("foo foo");
    Fresh("foo");
    TModalResult result = mrNone;
    SetModalFormHook<TReplDialog>([&](TReplDialog* d) {
      EXPECT_EQ(d->Caption(), "Replace Text");
      EXPECT_EQ(d->LReplWith->Caption(), "&Replace with:");
      EXPECT_EQ(d->PromptRepl->Caption(), "&Prompt on replace");
      EXPECT_EQ(d->ReplBut->Caption(), "Replace &All");
      d->ReplText->SetText("bar");
      (all ? d->ReplBut : d->OKButton)->Click();
      // The clicked button sets the form's result, mrAll or mrOk, and the hook hands it on as the
      // result of the modal call. mrAll goes with ReplaceAll, so both words change; OK replaces
      // the first.
      result = d->ModalResult();
      return result;
    });
    s->ShowReplaceDialog();
    SetModalFormHook("TReplDialog", nullptr);
    EXPECT_EQ(result, all ? mrAll : mrOk);
    EXPECT_EQ(GetSearchOptions()->ReplaceAll, all);
    EXPECT_EQ(s.Text(), all ? "bar bar" : "bar foo");
  }
}

TEST_F(DialogTest, HistoryComboKeepsItsEntries) {
  TForm* f = form();
  f->SetName("F");
  auto* c = make<TDCHistoryEditor>(f, 10, 10, 150, 21);
  c->SetName("C");
  f->Show();
  c->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(c->HistoryPath(), "EditHistory\\FC");
  for (const char* t : {"alpha", "beta", "gamma"}) {
    c->SetText(t);
    c->AddToHistory();
  }
  EXPECT_EQ(c->Items()->Text(), "gamma\r\nbeta\r\nalpha\r\n");
  // Enter on a text already in the list moves it to the top instead of adding it twice, so the
  // count stays 3.
  c->SetText("alpha");
  SimulateKey(VK_RETURN, true);
  SimulateKey(VK_RETURN, false);
  Application->ProcessMessages();
  EXPECT_EQ(c->Items()->Strings(0), "alpha");
  EXPECT_EQ(c->Items()->Count(), 3);
  c->SetText("");
  c->AddToHistory();
  EXPECT_EQ(c->Items()->Count(), 3);
  c->SaveHistory();
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKey(ToolkitBase + "\\EditHistory", false));
  EXPECT_EQ(reg.ReadString("FC"), "alpha\r\ngamma\r\nbeta\r\n");
  reg.CloseKey();

  // The first box is freed so that the next can take its name, and with it the same history path;
  // the saved list is back once the handle exists.
  c->Free();
  auto* again = new TDCHistoryEditor(f);
  again->SetName("C");
  again->SetParent(f);
  again->HandleNeeded();
  EXPECT_EQ(again->Items()->Text(), "alpha\r\ngamma\r\nbeta\r\n");
}

// Both dialogs are drawn to image files and then cancelled, so the options stay as Fresh and the
// test set them.
TEST_F(DialogTest, RenderedDialogs) {
  TSearchOptions* o = Fresh("select");
  o->PromptOnReplace = true;
  TSource s("select 1 from dual");
  SetModalFormHook<TSrchDialog>([&](TSrchDialog* d) {
    cctest::savePng(d, "find-dialog.png");
    EXPECT_EQ(cctest::pixel(d->OKButton, 2, 2) != 0, true);
    return mrCancel;
  });
  SetModalFormHook<TReplDialog>([&](TReplDialog* d) {
    cctest::savePng(d, "replace-dialog.png");
    return mrCancel;
  });
  s->ShowSearchDialog();
  s->ShowReplaceDialog();
  SetModalFormHook("TSrchDialog", nullptr);
  SetModalFormHook("TReplDialog", nullptr);
}

}  // namespace
