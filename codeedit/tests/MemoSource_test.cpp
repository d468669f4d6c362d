/*
 * Drives a TMemoSource through text loading, caret moves, edits, undo and redo, and compares the
 * text, caret, selection, colours and client reports it leaves with literal values. Each test
 * builds its own source in a TSource, loads it through Lines and then calls editing commands on
 * it; tests of notifications attach a TClient, which stores one TReport per call. The bulk of the
 * editing commands run from one table of EditCase entries, whose shared loop also undoes and
 * redoes each edit completely. The clipboard is shared by the process, so the clipboard test sets
 * its content before the first paste.
 */
#include "codeedit/dcstring.h"
#include "platform/Clipbrd.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using dcstring::TPosition;

namespace {

// Owns one source for the length of a test and frees it at scope end. The arrow reaches the source
// itself and the dot reaches the fixture, so s->Undo() edits while s.Text() reads. A copy would
// hold the same pointer and free it twice, so keep it a local.
struct TSource {
  TMemoSource* S = new TMemoSource(nullptr);
  explicit TSource(const String& Text = String()) {
    if (!Text.empty()) S->Lines()->SetText(Text);
  }
  ~TSource() { S->Free(); }
  TMemoSource* operator->() const { return S; }
  // Lines are joined with CRLF whatever breaks were loaded, which is why sources built from "a\nb"
  // are compared with "a\r\nb".
  String Text() const { return S->Lines()->Text(); }
};

// What the clients were told.
struct TReport {
  Word Flags;
  Integer Reason;
  NativeInt First;
  NativeInt Last;
};

struct TClient {
  std::vector<TReport> Reports;
  // The flags and the reason are not passed as arguments, so they are read from the sender while
  // the call is running and stored by value; reading them later could show those of another
  // update.
  void Changed(TObject* Sender, NativeInt First, NativeInt Last) {
    auto* s = static_cast<TCustomMemoSource*>(Sender);
    Reports.push_back({s->ChangeFlags(), s->UpdateReason(), First, Last});
  }
};

TEST(MemoSourceText, TabsExpandToTheStops) {
  TSource s;
  s->SetOptions(s->Options() + TStringsOptions{soUseTabCharacter});
  s->Lines()->SetText("\tx\nab\tc\n\t\tz");
  // Stops are columns counted from zero, here 9 and 17. A tab at column 0 fills 9 cells, a tab
  // after "ab" fills the 7 cells from 2 to 8, and two tabs reach column 17.
  EXPECT_EQ(s->Lines()->Strings(0), String(9, ' ') + "x");
  EXPECT_EQ(s->Lines()->Strings(1), "ab" + String(7, ' ') + "c");
  EXPECT_EQ(s->Lines()->Strings(2), String(17, ' ') + "z");
  EXPECT_EQ(s->RawLine(0), "\tx");
  // A single stop repeats at its own width: 9, 18, 27.
  s->SetTabStops("9");
  EXPECT_EQ(s->TabStop(1), 9);
  EXPECT_EQ(s->TabStop(2), 18);
  EXPECT_EQ(s->TabStop(3), 27);
  EXPECT_EQ(s->NextTabStop(20), 27);
  // Past the last stop the gap between the last two goes on, here 17 - 9 = 8, giving 25 and 33.
  // The result lies beyond the column asked for, so 17 yields 25 and not 17.
  s->SetTabStops("9,17");
  EXPECT_EQ(s->NextTabStop(17), 25);
  EXPECT_EQ(s->NextTabStop(30), 33);
}

TEST(MemoSourceText, TabStopsMustIncrease) {
  TSource s;
  try {
    s->SetTabStops("9,17,12");
    FAIL() << "accepted stops out of order";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Invalid Tab Rack");
  }
  // A refused list must leave the old stops in force, both in the property and in the computed
  // columns.
  EXPECT_EQ(s->TabStops(), "9,17");
  EXPECT_EQ(s->NextTabStop(0), 9);
  s->SetTabStops("");
  EXPECT_EQ(s->TabStops(), "9,17");
  EXPECT_ANY_THROW(s->SetTabStops("9,x"));
}

TEST(MemoSourceText, WholeTextStripsOneLineBreak) {
  TSource s("a\r\nb");
  EXPECT_EQ(s.Text(), "a\r\nb");
  s->Lines()->Add("");
  // Text drops the break after the last line, so an empty third line shows up as one trailing
  // break.
  EXPECT_EQ(s.Text(), "a\r\nb\r\n");
  TStringStream out;
  s->SetOutFormat(ofUnix);
  s->Lines()->SaveToStream(&out);
  // Saving to a stream ends each of the three lines with a break, the empty one too, so it writes
  // one break more than Text returns.
  EXPECT_EQ(out.DataString(), "a\nb\n\n");
}

TEST(MemoSourceText, TypedTabsBecomeBlanksUnlessTabCharactersAreKept) {
  TSource s;
  s->Lines()->Add("\tx");
  // Without soUseTabCharacter the added tab is stored as 8 blanks, so the raw line itself holds no
  // tab.
  EXPECT_EQ(s->RawLine(0), String(8, ' ') + "x");
  s->SetSpacesInTab(12);
  EXPECT_EQ(s->SpacesInTab(), 8);
}

TEST(MemoSourceText, OptionsKeepTheNewlySwitchedTabKind) {
  TSource s;
  ASSERT_TRUE(s->Options().Contains(soSmartTab));
  // The two tab options exclude each other. The set passed in holds both, and the one that was not
  // set before wins, so the outcome depends on the previous options as well as on the new ones.
  s->SetOptions(s->Options() + TStringsOptions{soUseTabCharacter});
  EXPECT_TRUE(s->Options().Contains(soUseTabCharacter));
  EXPECT_FALSE(s->Options().Contains(soSmartTab));
  s->SetOptions(s->Options() + TStringsOptions{soSmartTab});
  EXPECT_TRUE(s->Options().Contains(soSmartTab));
  EXPECT_FALSE(s->Options().Contains(soUseTabCharacter));
}

TEST(MemoSourceText, ChangesThroughLinesCannotBeUndone) {
  TSource s("abc");
  s->SetCaret(3, 0);
  s->TypeText("d");
  ASSERT_TRUE(s->CanUndo());
  // A change through Lines bypasses the undo steps, so the history is dropped; the older steps
  // would no longer fit the text.
  s->Lines()->SetStrings(0, "xyz");
  EXPECT_FALSE(s->CanUndo());
  EXPECT_EQ(s.Text(), "xyz");
  // The caret and the selection come back after a Lines change.
  s->SelectRange(smStream, 1, 0, 2, 0);
  s->SetCaret(2, 0);
  // The new line goes in above, so caret and selection shift down with their text: Y goes from 0
  // to 1 and X stays 2.
  s->Lines()->Insert(0, "first");
  EXPECT_EQ(s->CaretY(), 1);
  EXPECT_EQ(s->CaretX(), 2);
  EXPECT_EQ(s->BlockBeginY(), 1);
}

TEST(MemoSourceUpdates, NestedUpdatesReportOnceWithTheUnionOfLines) {
  TSource s("a\nb\nc\nd\ne");
  // Cleared first so that the edits below turn an unmodified text into a modified one, which
  // cfModified is expected to report.
  s->SetModified(false);
  TClient c;
  s->AddClient(false, TDCNotifyProc([&](TObject* S, NativeInt A, NativeInt B) { c.Changed(S, A, B); }));
  s->BeginUpdate(urInsertText);
  s->SetCaret(1, 3);
  s->InsertText("x");
  s->SetCaret(1, 1);
  s->InsertText("y");
  EXPECT_TRUE(c.Reports.empty());
  s->EndUpdate();
  ASSERT_EQ(c.Reports.size(), 1u);
  EXPECT_EQ(c.Reports[0].First, 1);
  EXPECT_EQ(c.Reports[0].Last, 3);
  EXPECT_EQ(c.Reports[0].Reason, urInsertText);
  // Masked to three flags, since the update may set others as well.
  EXPECT_EQ(c.Reports[0].Flags & (cfTextChanged | cfCaretMoved | cfModified), cfTextChanged | cfCaretMoved | cfModified);
}

TEST(MemoSourceUpdates, ClientsAreToldOfEachChangeWithItsRange) {
  TSource s("one\ntwo\nthree");
  TClient c;
  // Passing true asks for a first report at once, on attaching; with false, as in the test above,
  // nothing arrives until something changes.
  s->AddClient(true, TDCNotifyProc([&](TObject* S, NativeInt A, NativeInt B) { c.Changed(S, A, B); }));
  ASSERT_EQ(c.Reports.size(), 1u);
  EXPECT_EQ(c.Reports[0].Flags, cfClientAttached);
  EXPECT_EQ(c.Reports[0].Reason, urClientAttached);
  c.Reports.clear();

  s->SetCaret(3, 1);
  ASSERT_EQ(c.Reports.size(), 1u);
  // Compared for equality because a bare caret move must set no other flag; the edits below are
  // tested bit by bit, as they set several.
  EXPECT_EQ(c.Reports[0].Flags, cfCaretMoved);

  c.Reports.clear();
  s->TypeText("x");
  ASSERT_EQ(c.Reports.size(), 1u);
  EXPECT_EQ(c.Reports[0].First, 1);
  EXPECT_EQ(c.Reports[0].Last, 1);
  EXPECT_TRUE(c.Reports[0].Flags & cfTextChanged);

  c.Reports.clear();
  s->NewLine();
  ASSERT_EQ(c.Reports.size(), 1u);
  EXPECT_EQ(c.Reports[0].First, 1);
  EXPECT_EQ(c.Reports[0].Last, INT_MAX) << "a break changes every line below";
  EXPECT_TRUE(c.Reports[0].Flags & cfLineCount);
  EXPECT_EQ(c.Reports[0].Reason, urNewLine);

  c.Reports.clear();
  s->SetLineStyle(0, tokBreakPoint);
  ASSERT_EQ(c.Reports.size(), 1u);
  EXPECT_EQ(c.Reports[0].Flags, cfLineState);
  EXPECT_EQ(c.Reports[0].First, 0);
  EXPECT_EQ(c.Reports[0].Last, 0);

  c.Reports.clear();
  s->Undo();
  ASSERT_EQ(c.Reports.size(), 1u);
  EXPECT_TRUE(c.Reports[0].Flags & cfUndoRedo);
}

TEST(MemoSourceUpdates, PlainCaretMoveDropsTheSelectionUnlessBlocksPersist) {
  TSource s("abcdef\nghijkl");
  s->SelectRange(smStream, 1, 0, 3, 0);
  ASSERT_TRUE(s->HasSelection());
  s->CharRight();
  EXPECT_FALSE(s->HasSelection());
  s->SetOptions(s->Options() + TStringsOptions{soPersistentBlocks});
  s->SelectRange(smStream, 1, 0, 3, 0);
  s->CharRight();
  EXPECT_TRUE(s->HasSelection());
}

TEST(MemoSourceSelection, SelectedLinesAndColumns) {
  TSource s("abcdefg\nhi\njklmnop");
  // Block mode includes the end column: 2 to 4 takes three characters, "cde". The per-line query
  // returns a half-open range instead, so the same block reads as from 2 to 5.
  s->SelectRange(smBlock, 2, 0, 4, 2);
  ASSERT_EQ(s->SelectedLines()->Count(), 3);
  EXPECT_EQ(s->SelectedLines()->Strings(0), "cde");
  EXPECT_EQ(s->SelectedLines()->Strings(1), "   ") << "a short line is padded to the block's width";
  EXPECT_EQ(s->SelectedLines()->Strings(2), "lmn");
  Integer from, to;
  s->GetSelectionOnLine(1, from, to);
  EXPECT_EQ(from, 2);
  EXPECT_EQ(to, 5);
  EXPECT_TRUE(s->IsPointInSelection(4, 2));

  // Stream mode excludes the end position: ending at column 2 of the last line takes "jk", and the
  // point (2, 2) is outside.
  s->SelectRange(smStream, 5, 0, 2, 2);
  ASSERT_EQ(s->SelectedLines()->Count(), 3);
  EXPECT_EQ(s->SelectedLines()->Strings(0), "fg");
  EXPECT_EQ(s->SelectedLines()->Strings(1), "hi");
  EXPECT_EQ(s->SelectedLines()->Strings(2), "jk");
  s->GetSelectionOnLine(0, from, to);
  EXPECT_EQ(from, 5);
  // The selection goes on to the next line, so on this one it has no end column and INT_MAX stands
  // for the rest of the line.
  EXPECT_EQ(to, INT_MAX);
  EXPECT_FALSE(s->IsPointInSelection(2, 2));
}

TEST(MemoSourceSelection, SelectingMovesExtendFromTheAnchor) {
  TSource s("abcdef\nghijkl");
  s->SetCaret(2, 0);
  // SelectMove runs the given move and stretches the selection from where the caret stood at the
  // start. The caret goes from (2, 0) to (3, 0) and then to (3, 1), while the anchor stays at (2,
  // 0).
  s->SelectMove(smStream, [&] { s->CharRight(); });
  s->SelectMove(smStream, [&] { s->LineDown(); });
  EXPECT_EQ(s->BlockBeginX(), 2);
  EXPECT_EQ(s->BlockBeginY(), 0);
  EXPECT_EQ(s->BlockEndX(), 3);
  EXPECT_EQ(s->BlockEndY(), 1);
  // Back over the anchor: the ends swap.
  s->SelectMove(smStream, [&] { s->LineUp(); });
  s->SelectMove(smStream, [&] { s->LineStart(); });
  EXPECT_EQ(s->BlockBeginX(), 0);
  EXPECT_EQ(s->BlockEndX(), 2);
  EXPECT_EQ(s->SelectionMode(), smStream);
  // Changing the option converts the selection that already exists, not just later ones.
  s->SetBlockOption(bkBlockSel);
  EXPECT_EQ(s->SelectionMode(), smBlock);
}

TEST(MemoSourcePositions, LivePositionsFollowTheEdits) {
  TSource s("abcdef\nxyz");
  // p sits on "e" and q on "y"; the checks below follow these two characters. Two typed characters
  // before "e" take p from column 4 to 6, the break after "a12" puts it at (3, 1), and the join
  // returns it to (6, 0). q changes only its line.
  TPosition* p = s->AddPosition(4, 0);
  TPosition* q = s->AddPosition(1, 1);
  s->SetCaret(1, 0);
  s->TypeText("12");
  EXPECT_EQ(p->X, 6);
  s->SetCaret(3, 0);
  s->NewLine();
  EXPECT_EQ(p->Y, 1);
  EXPECT_EQ(p->X, 3);
  EXPECT_EQ(q->Y, 2);
  s->SetCaret(0, 1);
  s->Backspace();
  EXPECT_EQ(p->Y, 0);
  EXPECT_EQ(p->X, 6);
  EXPECT_EQ(q->Y, 1);
  // The test frees the positions it asked for while the source is still alive.
  p->Free();
  q->Free();
}

TEST(MemoSourceEditing, BreakAtColumnZeroMovesTheLineStyleDown) {
  TSource s("a\nb");
  s->SetLineStyle(1, tokBreakPoint);
  s->SetCaret(0, 1);
  s->BreakLine();
  EXPECT_EQ(s->GetLineStyle(1), 0);
  EXPECT_EQ(s->GetLineStyle(2), tokBreakPoint);
  EXPECT_EQ(s.Text(), "a\r\n\r\nb");
}

TEST(MemoSourceEditing, ReadOnlyLinesRefuseEdits) {
  TSource s("abc\ndef");
  s->SetLineReadOnly(0, true);
  s->SetCaret(1, 0);
  // InsertText reports the refusal by its result; the three commands after it are expected to
  // change nothing.
  EXPECT_FALSE(s->InsertText("x"));
  s->DeleteChars(1);
  s->BreakLine();
  s->SetCaret(3, 0);
  s->JoinLines();
  EXPECT_EQ(s.Text(), "abc\r\ndef");
  // The caret moves may have left undo steps, so the list need not be empty; its last step just
  // must not be a text change. CanUndo comes first so that Last is not asked of an empty list.
  EXPECT_FALSE(s->CanUndo() && s->UndoList()->Last()->IsTextChange());
}

// One editing case: start text and caret, the operations, the text, caret and
// selection they leave; then everything undoes back and redoes forward.
struct EditCase {
  const char* Name;
  const char* Start;
  Integer X, Y;
  std::function<void(TMemoSource*)> Edit;
  // Written with CRLF, as Text returns it, while Start may use plain LF.
  const char* Result;
  Integer CaretX, CaretY;
  Byte Mode;
  // Cases ending in smNone leave these out, which makes them zero, and the loop skips them.
  Integer BX, BY, EX, EY;
};

TEST(MemoSourceEditing, OperationsLeaveTheTextAndUndoAndRedoExactly) {
  const EditCase cases[] = {
      {"typing", "abc", 1, 0, [](TMemoSource* s) { s->TypeText("X"); s->TypeText("Y"); }, "aXYbc", 3, 0, smNone},
      {"typing past the end", "ab", 4, 0, [](TMemoSource* s) { s->TypeText("x"); }, "ab  x", 5, 0, smNone},
      {"typed text holding breaks becomes lines", "xy", 1, 0, [](TMemoSource* s) { s->TypeText("ab\r\ncd\ne"); },
       "xab\r\ncd\r\ney", 1, 2, smNone},
      {"typing inside a tab's span", "\tabc", 4, 0, [](TMemoSource* s) { s->TypeText("x"); },
       "    x\tabc", 5, 0, smNone},
      {"enter inside the text keeps the indentation", "    abc", 6, 0, [](TMemoSource* s) { s->NewLine(); },
       "    ab\r\n    c", 4, 1, smNone},
      {"enter inside the leading blanks", "    abc", 2, 0, [](TMemoSource* s) { s->NewLine(); },
       "\r\n    abc", 2, 1, smNone},
      {"enter on an empty line takes the indentation above", "  if x\n\n", 0, 1,
       [](TMemoSource* s) {
         s->NewLine();
         s->TypeText("y");
       },
       "  if x\r\n\r\n  y", 3, 2, smNone},
      {"enter inside a tab's span breaks before the tab", "\tb", 4, 0, [](TMemoSource* s) { s->NewLine(); },
       "\r\n    \tb", 4, 1, smNone},
      {"undo returns past a line end whose blanks went", "ab c\nx", 4, 0,
       [](TMemoSource* s) {
         // Backspace leaves "ab " with the caret at 3, and moving to the next line drops the
         // trailing blank. Undo therefore has to return to column 3 of a line that is just 2
         // characters long by then.
         s->SetOptions(s->Options() + TStringsOptions{soLimitEOL});
         s->Backspace();
         s->SetCaret(0, 1);
       },
       "ab\r\nx", 0, 1, smNone},
      {"leaving a line keeps its trailing tab", "a\tb\nx", 9, 0,
       [](TMemoSource* s) {
         // The tab covers columns 1 to 8, so column 9 is "b". Deleting it leaves a tab at the line
         // end, which must survive the caret's leaving, unlike trailing blanks.
         s->DeleteKey();
         s->SetCaret(0, 1);
       },
       "a\t\r\nx", 0, 1, smNone},
      {"backspace at a line start joins", "ab\ncd", 0, 1, [](TMemoSource* s) { s->Backspace(); }, "abcd", 2, 0,
       smNone},
      {"backspace unindents", "  y\n    x", 4, 1, [](TMemoSource* s) { s->Backspace(); }, "  y\r\n  x", 2, 1,
       smNone},
      {"backspace deletes one character", "abc", 2, 0, [](TMemoSource* s) { s->Backspace(); }, "ac", 1, 0, smNone},
      {"tab to the next stop", "abc", 3, 0,
       [](TMemoSource* s) {
         // No line above offers a word to align with, so the caret goes from 3 to the stop at 9.
         // The typed "x" shows that column by the six blanks before it.
         s->Tab();
         s->TypeText("x");
       },
       "abc      x", 10, 0, smNone},
      {"tab to the word above", "ab  cd\nx", 0, 1, [](TMemoSource* s) { s->Tab(); }, "ab  cd\r\n    x", 4, 1,
       smNone},
      {"tab indents a selection of lines", "a\nb\nc", 0, 2,
       [](TMemoSource* s) {
         s->SetOptions(s->Options() - TStringsOptions{soSmartTab});
         s->SelectRange(smStream, 0, 0, 0, 2);
         s->Tab();
       },
       "         a\r\n         b\r\nc", 0, 2, smStream, 0, 0, 0, 2},
      {"block indent", "a\n\nb\nc", 0, 3,
       [](TMemoSource* s) {
         s->SetBlockIndent(2);
         s->SelectRange(smStream, 0, 0, 0, 3);
         // The empty line gets no blanks, and the line where the selection ends at column 0 stays
         // as it is.
         s->IndentBlock();
       },
       "  a\r\n\r\n  b\r\nc", 0, 3, smStream, 0, 0, 0, 3},
      {"block unindent", "   a\n b\nc", 0, 2,
       [](TMemoSource* s) {
         s->SetBlockIndent(2);
         s->SelectRange(smStream, 0, 0, 0, 2);
         // Takes away at most the block indent of 2: three blanks become one, and the single blank
         // before "b" goes without touching the letter.
         s->UnindentBlock();
       },
       " a\r\nb\r\nc", 0, 2, smStream, 0, 0, 0, 2},
      {"delete a block", "abcdefg\nhijklmn", 0, 0,
       [](TMemoSource* s) {
         // The end column counts in block mode, so "cde" and "jkl" go.
         s->SelectRange(smBlock, 2, 0, 4, 1);
         s->DeleteSelection();
       },
       "abfg\r\nhimn", 2, 0, smNone},
      {"delete a stream within a line", "abcdefg", 0, 0,
       [](TMemoSource* s) {
         // Nearly the same numbers as the block case, but a stream stops before column 4, so just
         // "cd" goes.
         s->SelectRange(smStream, 2, 0, 4, 0);
         s->DeleteSelection();
       },
       "abefg", 2, 0, smNone},
      {"delete a stream over lines", "abc\ndef\nghi\njkl", 0, 0,
       [](TMemoSource* s) {
         // What is left of the first line, "a", is joined to what is left of the last, "i".
         s->SelectRange(smStream, 1, 0, 2, 2);
         s->DeleteSelection();
       },
       "ai\r\njkl", 1, 0, smNone},
      {"typing replaces the selection", "abcdef", 0, 0,
       [](TMemoSource* s) {
         s->SelectRange(smStream, 1, 0, 4, 0);
         s->TypeText("Z");
       },
       "aZef", 2, 0, smNone},
      {"delete key joins at the line end", "ab\ncd", 2, 0, [](TMemoSource* s) { s->DeleteKey(); }, "abcd", 2, 0,
       smNone},
      {"delete a line", "a\nb\nc", 1, 1, [](TMemoSource* s) { s->DeleteLine(); }, "a\r\nc", 0, 1, smNone},
      {"delete to the line start", "abcdef", 3, 0, [](TMemoSource* s) { s->DeleteToLineStart(); }, "def", 0, 0,
       smNone},
      {"upper case keeps the converted text selected", "abc def", 7, 0,
       [](TMemoSource* s) {
         s->SelectRange(smStream, 2, 0, 5, 0);
         s->UpperCaseBlock();
       },
       "abC Def", 7, 0, smStream, 2, 0, 5, 0},
      {"move a block to the caret", "abc\ndef", 0, 0,
       [](TMemoSource* s) {
         // Blocks must persist here, or moving the caret to the target could drop the selection
         // that is to be moved. Afterwards the selection covers "ab" in its new place.
         s->SetOptions(s->Options() + TStringsOptions{soPersistentBlocks});
         s->SelectRange(smStream, 0, 0, 2, 0);
         s->SetCaret(1, 1);
         EXPECT_TRUE(s->MoveBlockToCaret());
       },
       "c\r\ndabef", 3, 1, smStream, 1, 1, 3, 1},
      {"clear text can be undone", "a\nb", 1, 1, [](TMemoSource* s) { s->ClearText(); }, "", 0, 0, smNone},
      {"a script of commands", "select a\nfrom t", 8, 0,
       [](TMemoSource* s) {
         s->TypeText(",");
         s->NewLine();
         // Smart tab: the caret goes to column 7, below the "a" of "select a,", and "b" is typed
         // there.
         s->Tab();
         s->TypeText("b");
         s->SetCaret(0, 2);
         s->TypeText("  ");
         s->SetCaret(6, 2);
         // The caret stands after "  from", so " t" moves down behind the two blanks of
         // indentation; with the next text the line reads "  where b > 1 t".
         s->NewLine();
         s->TypeText("where b > 1");
         s->SelectRange(smStream, 0, 0, 0, 2);
         s->IndentBlock();
         // Columns 0 to 4 hold "  whe", so "re b > 1 t" remains with the caret at column 0.
         s->SelectRange(smBlock, 0, 3, 4, 3);
         s->DeleteSelection();
         // At column 0 Backspace joins the rest to "  from", leaving the caret at the seam, column
         // 6.
         s->Backspace();
       },
       " select a,\r\n        b\r\n  fromre b > 1 t", 6, 2, smNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Loading by SetText keeps tab characters even though soUseTabCharacter is off, so the tab
    // cases start from real tabs.
    TSource s(c.Start);
    s->SetCaret(c.X, c.Y);
    // Placing the caret may be recorded too; clearing here makes the state just set the one that
    // undoing everything must reach.
    s->ClearUndo();
    String original = s.Text();
    c.Edit(s.S);
    EXPECT_EQ(s.Text(), c.Result);
    EXPECT_EQ(s->CaretX(), c.CaretX);
    EXPECT_EQ(s->CaretY(), c.CaretY);
    EXPECT_EQ(s->SelectionMode(), c.Mode);
    if (c.Mode != smNone) {
      EXPECT_EQ(s->BlockBeginX(), c.BX);
      EXPECT_EQ(s->BlockBeginY(), c.BY);
      EXPECT_EQ(s->BlockEndX(), c.EX);
      EXPECT_EQ(s->BlockEndY(), c.EY);
    }
    String edited = s.Text();
    // The guard ends the loop if CanUndo stays true, so such an error fails a check instead of
    // hanging the test.
    for (Integer guard = 0; s->CanUndo() && guard < 100; guard++) s->Undo();
    EXPECT_EQ(s.Text(), original) << "after undoing everything";
    EXPECT_FALSE(s->CanUndo());
    for (Integer guard = 0; s->CanRedo() && guard < 100; guard++) s->Redo();
    EXPECT_EQ(s.Text(), edited) << "after redoing everything";
    EXPECT_EQ(s->CaretX(), c.CaretX) << "redo puts the caret back";
    EXPECT_EQ(s->CaretY(), c.CaretY);
  }
}

TEST(MemoSourceUndo, ConsecutiveTypingIsOneGroup) {
  for (bool group : {true, false}) {
    SCOPED_TRACE(group ? "grouped" : "one by one");
    TSource s("x");
    if (!group) s->SetOptions(s->Options() - TStringsOptions{soGroupUndo});
    s->SetCaret(1, 0);
    s->ClearUndo();
    // This move becomes a step of its own, which shows that grouping joins the three typed
    // characters but not the move before them.
    s->CharLeft();
    s->TypeText("a");
    s->TypeText("b");
    s->TypeText("c");
    EXPECT_EQ(s.Text(), "abcx");
    s->Undo();
    if (group) {
      EXPECT_EQ(s.Text(), "x");
      EXPECT_EQ(s->CaretX(), 0);
      s->Undo();  // the caret move
      EXPECT_EQ(s->CaretX(), 1);
    } else {
      EXPECT_EQ(s.Text(), "abx");
      EXPECT_EQ(s->CaretX(), 2);
      s->Undo();
      s->Undo();
      EXPECT_EQ(s.Text(), "x");
    }
    // Both branches undid a different number of steps. Grouped, the last one undone was the caret
    // move, so redoing it leaves "x"; one by one, it was the typing of "a".
    s->Redo();
    EXPECT_EQ(s.Text(), group ? "x" : "ax");
  }
}

TEST(MemoSourceUndo, TypingOverATabIsOneStepWithoutGrouping) {
  TSource s;
  s->SetOptions(s->Options() - TStringsOptions{soGroupUndo} + TStringsOptions{soUseTabCharacter});
  s->Lines()->SetText("\tabc");
  s->SetCaret(4, 0);
  s->ClearUndo();
  // Column 4 lies inside the tab, so four blanks have to be put before it as well as the "x".
  // Without grouping these must still come back with one Undo.
  s->TypeText("x");
  EXPECT_EQ(s->RawLine(0), "    x\tabc");
  s->Undo();
  EXPECT_EQ(s->RawLine(0), "\tabc");
  EXPECT_EQ(s->CaretX(), 4);
  EXPECT_FALSE(s->CanUndo());
  // Deleting from inside a tab's span takes the tab and leaves the blanks before the caret.
  s->DeleteChars(1);
  EXPECT_EQ(s->RawLine(0), "    abc");
  s->Undo();
  EXPECT_EQ(s->RawLine(0), "\tabc");
}

TEST(MemoSourceUndo, LimitTrimsOnlyAHundredStepsPastIt) {
  TSource s("x");
  s->SetUndoLimit(10);
  // With a limit of 10 the list may grow to 111 steps uncut; the next one brings the cut, leaving
  // 10 old steps and the new one. Cutting rarely spares moving the list on each step.
  for (Integer i = 0; i < 111; i++) s->AddUndoStep(uaMove);
  EXPECT_EQ(s->UndoList()->Count(), 111);
  s->AddUndoStep(uaMove);
  EXPECT_EQ(s->UndoList()->Count(), 11);
  // A compound is not split: the cut stops before its first step.
  s->ClearUndo();
  // Keeping the newest 10 would cut into the 16 steps of the compound. Instead just the 95 moves
  // go, and 16 + 1 = 17 remain, so undo still finds the compound whole.
  for (Integer i = 0; i < 95; i++) s->AddUndoStep(uaMove);
  s->BeginCompound();
  for (Integer i = 0; i < 16; i++) s->AddUndoStep(uaInsert);
  ASSERT_EQ(s->UndoList()->Count(), 111);
  s->AddUndoStep(uaInsert);
  EXPECT_EQ(s->UndoList()->Count(), 17);
  EXPECT_TRUE(s->UndoList()->Items(0)->InCompound);
  s->EndCompound();
  // A negative limit is taken as zero.
  s->SetUndoLimit(-3);
  EXPECT_EQ(s->UndoLimit(), 0);
}

TEST(MemoSourceUndo, NothingIsRecordedWithoutAllowUndo) {
  TSource s("abc");
  s->SetCaret(3, 0);
  s->TypeText("d");
  // Switching undo off also throws away the steps already recorded, so the Undo below has nothing
  // to act on.
  s->SetAllowUndo(false);
  EXPECT_FALSE(s->CanUndo());
  s->TypeText("e");
  s->NewLine();
  EXPECT_FALSE(s->CanUndo());
  s->Undo();
  EXPECT_EQ(s.Text(), "abcde\r\n");
}

TEST(MemoSourceUndo, ModifiedFollowsTheSavePoint) {
  TSource s("abc");
  s->SetModified(false);
  s->SetCaret(3, 0);
  s->TypeText("d");
  EXPECT_TRUE(s->Modified());
  s->Undo();
  EXPECT_FALSE(s->Modified());
  s->Redo();
  EXPECT_TRUE(s->Modified());
  // Saved after the typing; undoing it and redoing it leaves the text modified.
  s->SetModified(false);
  s->Undo();
  EXPECT_TRUE(s->Modified());
  s->Redo();
  EXPECT_TRUE(s->Modified());
  // The text is again what was saved, yet it counts as modified: undoing past the save point is
  // remembered, and redo does not take it back.
  EXPECT_TRUE(s->ModifiedBeyondUndo());
}

// 1000 lines of SQL coloured, then a comment opened on line 1 and closed again.
TEST(MemoSourceColouring, AChangedEndStateReparsesTheFollowingLines) {
  // Declared before the source, so it is destroyed after it; the source uses the parser until
  // then.
  TSqlParser parser(nullptr);
  TSource s;
  TStringList lines;
  for (Integer i = 0; i < 1000; i++) lines.Add("select a from t");
  s->Lines()->Assign(&lines);
  s->SetSyntaxParser(&parser);
  // One byte per character: 6 for the keywords, 3 for the names, 0 for the blanks. The length is
  // given because the string holds zero bytes, at which a plain literal would end.
  EXPECT_EQ(s->GetLineAttributes(999), String("\6\6\6\6\6\6\0\3\0\6\6\6\6\0\3", 15));
  TClient c;
  s->AddClient(false, TDCNotifyProc([&](TObject* S, NativeInt A, NativeInt B) { c.Changed(S, A, B); }));
  s->SetCaret(0, 1);
  s->TypeText("/*");
  ASSERT_FALSE(c.Reports.empty());
  EXPECT_EQ(c.Reports.back().First, 1);
  EXPECT_EQ(c.Reports.back().Last, INT_MAX) << "the clients repaint every following line";
  EXPECT_EQ(s->GetLineAttributes(999), String(15, '\2'));
  EXPECT_EQ(s->GetLineItem(999)->EndState, 2);
  EXPECT_EQ(s->GetLineItem(500)->StartState, 2);
  s->Backspace();
  s->Backspace();
  EXPECT_EQ(s->RawLine(1), "select a from t");
  EXPECT_EQ(s->GetLineAttributes(999), String("\6\6\6\6\6\6\0\3\0\6\6\6\6\0\3", 15));
  EXPECT_EQ(s->GetLineItem(999)->EndState, 0);
  s->SetSyntaxParser(nullptr);
  EXPECT_EQ(s->GetLineAttributes(5), "");
}

TEST(MemoSourceColouring, UrlsAreMarkedWithoutAParser) {
  TSource s("see http://example.com/x?a=1 or mail me@host.org now");
  s->SetHighlightUrls(true);
  String attrs = s->GetLineAttributes(0);
  String text = s->Lines()->Strings(0);
  // Must hold before the lookup below, which finds a word in the text and uses its index in the
  // attributes.
  ASSERT_EQ(attrs.size(), text.size());
  auto at = [&](const char* Word) { return attrs[text.find(Word)]; };
  EXPECT_EQ(at("http"), tokUrl);
  EXPECT_EQ(at("x?a"), tokUrl);
  EXPECT_EQ(at("me@"), tokUrl);
  EXPECT_EQ(at("see"), 0);
  EXPECT_EQ(at("now"), 0);
}

TEST(MemoSourceClipboard, PastedLinesAndBlocks) {
  TSource s("xy");
  Clipboard()->SetAsText("a\r\nb\r\n");
  s->SetCaret(1, 0);
  s->PasteFromClipboard();
  // The clipboard text ends in a break, so "y" goes to a line of its own and the caret stands
  // before it.
  EXPECT_EQ(s.Text(), "xa\r\nb\r\ny");
  EXPECT_EQ(s->CaretX(), 0);
  EXPECT_EQ(s->CaretY(), 2);
  EXPECT_FALSE(s->HasSelection());

  // A block copied here comes back as a block.
  s->Lines()->SetText("abcd\nefgh\nij");
  s->SelectRange(smBlock, 1, 0, 2, 1);
  s->CopyToClipboard();
  EXPECT_EQ(Clipboard()->AsText(), "bc\r\nfg");
  // The flag tells a later paste that the text is a block of columns; the text alone, "bc" over
  // "fg", could equally be two lines.
  EXPECT_EQ(TCustomMemoSource::ClipboardBlockFlag(), 1);
  s->SetCaret(2, 2);
  s->PasteFromClipboard();
  // The block goes in at column 2. Below the last line a new one is added and padded with two
  // blanks so that "fg" stands under "bc"; one Undo removes both.
  EXPECT_EQ(s.Text(), "abcd\r\nefgh\r\nijbc\r\n  fg");
  s->Undo();
  EXPECT_EQ(s.Text(), "abcd\r\nefgh\r\nij");

  // Cut without a selection empties the clipboard; copy keeps it unless forced.
  s->SetCaret(0, 0);
  s->SetOptions(s->Options() - TStringsOptions{soForceCutCopy});
  s->CopyToClipboard();
  EXPECT_EQ(Clipboard()->AsText(), "bc\r\nfg");
  s->CutToClipboard();
  EXPECT_EQ(Clipboard()->AsText(), "");
}

TEST(MemoSourceEditing, BracketsMatchOutsideStringsAndComments) {
  TSqlParser parser(nullptr);
  TSource s("f(a, ')', (b)\n  /* ) */ )");
  s->SetSyntaxParser(&parser);
  s->SetCaret(1, 0);
  EXPECT_TRUE(s->MatchBracket());
  EXPECT_EQ(s->CaretX(), 10);
  EXPECT_EQ(s->CaretY(), 1);
  EXPECT_TRUE(s->MatchBracket());
  EXPECT_EQ(s->CaretX(), 1);
  EXPECT_EQ(s->CaretY(), 0);
  s->SetCaret(6, 0);
  EXPECT_FALSE(s->MatchBracket()) << "a bracket inside a string has no partner";

  // Without a partner up to the first or last line the caret stays.
  TSource open("x\n(a\n\n(b)");
  open->SetSyntaxParser(&parser);
  open->SetCaret(0, 1);
  EXPECT_FALSE(open->MatchBracket());
  EXPECT_EQ(open->CaretX(), 0);
  EXPECT_EQ(open->CaretY(), 1);
  // The same in the other direction: "(a)" is a complete pair and gives the last bracket no
  // partner.
  TSource close("(a)\n\nb)");
  close->SetSyntaxParser(&parser);
  close->SetCaret(1, 2);
  EXPECT_FALSE(close->MatchBracket());
  EXPECT_EQ(close->CaretX(), 1);
  EXPECT_EQ(close->CaretY(), 2);
}

TEST(MemoSourceEditing, WordsAndWordMoves) {
  TSource s("alpha beta, gamma");
  EXPECT_EQ(s->GetWordAt(7, 0), "beta");
  EXPECT_EQ(s->GetWordAt(10, 0), "") << "the column holds a delimiter";
  EXPECT_EQ(s->GetWordAt(17, 0), "gamma") << "a word ending at the line end";
  // Column 30 is far past the end at 17 and still yields the last word.
  EXPECT_EQ(s->GetWordAt(30, 0), "gamma");
  s->WordRight();
  EXPECT_EQ(s->CaretX(), 6);
  s->WordRight();
  EXPECT_EQ(s->CaretX(), 12);
  s->WordLeft();
  EXPECT_EQ(s->CaretX(), 6);
  s->SelectWord(wsWordOnly);
  EXPECT_EQ(s->SelectedLines()->Strings(0), "beta");
  s->SetCaret(6, 0);
  s->UpperCaseWord();
  EXPECT_EQ(s.Text(), "alpha BETA, gamma");
  // Takes the word alone: the blank before it and the comma after it stay.
  s->DeleteWord();
  EXPECT_EQ(s.Text(), "alpha , gamma");
}

}  // namespace

namespace {

TEST(MemoSourceText, PublishedProperties) {
  TSource s;
  // The default options read as one integer of set bits, so a change to the defaults or to the
  // order of the options shows here.
  EXPECT_EQ(GetOrdProp(s.S, "Options"), 635);
  EXPECT_EQ(GetStrProp(s.S, "TabStops"), "9,17");
  TStringList lines;
  lines.Add("x");
  lines.Add("y");
  SetObjectProp(s.S, "Lines", &lines);
  EXPECT_EQ(s.Text(), "x\r\ny");
  TSqlParser parser(nullptr);
  SetObjectProp(s.S, "SyntaxParser", &parser);
  EXPECT_EQ(s->SyntaxParser(), &parser);
  // The parser was declared after the source and is destroyed first, so it has to be detached
  // before the scope ends.
  SetObjectProp(s.S, "SyntaxParser", nullptr);
}

TEST(MemoSourceText, DisplayLinesShowTabsAndBlanks) {
  TSource s;
  s->SetOptions(s->Options() + TStringsOptions{soUseTabCharacter});
  s->Lines()->SetText("a b\tc");
  EXPECT_EQ(s->GetDisplayLine(0, false, '>', '.'), "a b      c");
  // With marks switched on, a mark of zero still shows a blank, so the result equals the unmarked
  // line.
  EXPECT_EQ(s->GetDisplayLine(0, true, 0, 0), "a b      c");
  // The tab's span runs from column 3 to 9: its mark is in cell 6 div 2 - 1.
  EXPECT_EQ(s->GetDisplayLine(0, true, '>', '.'), "a.b  >   c");
}

}  // namespace
