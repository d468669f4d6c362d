/*
 * Checks a memo control from its defaults and its handling of messages to the way it scrolls and
 * paints. Tests that need a window take one from the fixture's memo(), while those that only set
 * and read properties make a memo without an owner and free it themselves. Most painting tests run
 * one paint through Record and get its drawing calls as strings, which TPaintLog parses into
 * pieces of text with the colours they were drawn in. Such a log is a snapshot, so a test has to
 * record again after each change it wants to see. The last test reads pixels from the window
 * instead.
 */
#include "codeedit/dcmemo.h"
#include "codeedit/dcparser.h"
#include "platform/Streaming.h"
#include "platform/WinControls.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "codeedit/tests/MemoTestKit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {

// Gives the colour in the form the tests look for in the recorded calls. ColorToRGB first resolves
// system colours such as clWindow. The digits follow the TColor value, which has blue in its high
// byte, so clBlue reads "#FF0000".
String ColorText(TColor C) {
  char b[16];
  std::snprintf(b, sizeof b, "#%06X", unsigned(ColorToRGB(C) & 0xFFFFFF));
  return b;
}

// One text output of a recorded paint with the colours in force.
struct TTextCall {
  Integer X, Y;
  String Text;
  // Both stay empty if the paint set no such colour before the text output.
  String TextColor, BackColor;
};

struct TPaintLog {
  std::vector<String> Calls;
  // Replays the calls in order and remembers the last text and background colour, so each output
  // gets the colours in force when it was made.
  std::vector<TTextCall> Texts() const {
    std::vector<TTextCall> out;
    String fg, bg;
    for (const String& c : Calls) {
      // 13 and 11 are the lengths of "SetTextColor(" and "SetBkColor(", and the 7 characters after
      // them are "#" and six digits.
      if (c.rfind("SetTextColor(", 0) == 0) fg = c.substr(13, 7);
      else if (c.rfind("SetBkColor(", 0) == 0) bg = c.substr(11, 7);
      else if (c.rfind("ExtTextOut(", 0) == 0 || c.rfind("TextOut(", 0) == 0) {
        size_t q = c.find('"');
        int x = 0, y = 0;
        std::sscanf(c.c_str() + c.find('(') + 1, "%d,%d", &x, &y);
        // The 3 stands for the opening quote and the closing quote and bracket: in
        // TextOut(0,0,"ab") the quote is at 12 and the size is 17, which leaves 2 characters.
        out.push_back({x, y, c.substr(q + 1, c.size() - q - 3), fg, bg});
      }
    }
    return out;
  }
  // Text outputs of non-empty strings.
  std::vector<String> Strings() const {
    std::vector<String> out;
    for (auto& t : Texts())
      if (!t.Text.empty()) out.push_back(t.Text);
    return out;
  }
  const TTextCall* Find(const String& Text) const {
    // The list is static so that the returned pointer outlives the call. The next Find on the same
    // thread refills it, so a result has to be used before that.
    static thread_local std::vector<TTextCall> texts;
    texts = Texts();
    for (auto& t : texts)
      if (t.Text == Text) return &t;
    return nullptr;
  }
};

// Paints the memo through a recording context over a bitmap of its size.
TPaintLog Record(TCustomDCMemo* M) { return TPaintLog{RecordMemoPaint(M)}; }

class MemoTest : public MemoControlsTest {};

// ---------------------------------------------------------------------------
// Construction

TEST_F(MemoTest, ConstructionDefaults) {
  // Made without owner or parent, so the defaults are read before a window or a form can influence
  // them, and the test has to free it.
  auto* m = new TDCMemo(nullptr);
  EXPECT_EQ(m->Options(), (TMemoOptions{moThumbTracking, moColorSyntax}));
  EXPECT_EQ(m->MarginPos(), 80);
  EXPECT_EQ(m->GutterWidth(), 32);
  EXPECT_EQ(m->HorzMaxPos(), 512);
  EXPECT_TRUE(m->WantReturns());
  EXPECT_FALSE(m->WantTabs());
  EXPECT_EQ(m->KeyMapping(), "Default");
  EXPECT_TRUE(m->UseMonoFont());
  EXPECT_EQ(m->ScrollBars(), ssNone);
  EXPECT_EQ(m->BorderStyle(), bsSingle);
  EXPECT_EQ(m->LineNumAlign(), lrRightJustify);
  EXPECT_EQ(m->PrintOptions(), TDCPrintOptions{poShowProgress});
  EXPECT_EQ(m->SelColor(), clHighlightText);
  EXPECT_EQ(m->SelBackColor(), clHighlight);
  EXPECT_EQ(m->MatchColor(), clLime);
  EXPECT_EQ(m->MatchBackColor(), clWindowText);
  EXPECT_EQ(m->Width(), 185);
  EXPECT_EQ(m->Height(), 89);
  EXPECT_EQ(m->Cursor(), crIBeam);
  EXPECT_EQ(m->TemplateFont()->Name(), "MS Sans Serif");
  EXPECT_EQ(m->TemplateFont()->Size(), 8);
  EXPECT_EQ(m->Color(), clWindow);
  EXPECT_EQ(m->GutterBackColor(), clWindow);
  EXPECT_EQ(m->LineNumBackColor(), clWindow);

  TDCGutterImages* g = m->GutterImgs();
  ASSERT_EQ(g->Count(), 11);
  EXPECT_EQ(g->Items(0)->Name(), "BreakPoint");
  EXPECT_EQ(g->Items(0)->BookmarkIndex(), -1);
  EXPECT_EQ(g->Items(0)->Glyph()->Width(), 9);
  for (Integer i = 0; i < 10; i++) {
    EXPECT_EQ(g->Items(i + 1)->Name(), "Bookmark" + IntToStr(i));
    EXPECT_EQ(g->Items(i + 1)->BookmarkIndex(), i);
    EXPECT_EQ(g->Items(i + 1)->Glyph()->Height(), 15);
    // Image numbers count from 1: bookmark i is item i + 1 of the collection, after the break
    // point, and so number i + 2.
    EXPECT_EQ(m->BookmarkImage(i), i + 2);
  }
  // Collections that still have their default content are not written to the form description.
  String text = ComponentToString(m);
  EXPECT_EQ(text.find("GutterImgs"), String::npos) << text;
  EXPECT_EQ(text.find("TextStyles"), String::npos) << text;

  const char* names[] = {"Whitespace", "String",  "Comment",   "Identifier", "Integer",
                         "Float",      "Reserved words", "Delimiters", "Defines", "Assembler",
                         "Html tags",  "Html params", "Url",     "BreakPoint", "Error line"};
  TTextStyles* s = m->TextStyles();
  ASSERT_EQ(s->Count(), 15);
  for (Integer i = 0; i < 15; i++) EXPECT_EQ(s->Items(i)->Name(), names[i]);
  EXPECT_EQ(s->Items(6)->Font()->Style(), TFontStyles{fsBold});
  EXPECT_EQ(s->Items(6)->Font()->Color(), clBlue);
  // Pins the byte order of TColor, blue in the high byte, which the colour strings of this file
  // rely on.
  EXPECT_EQ(clBlue, TColor(0xFF0000));
  EXPECT_EQ(s->Items(2)->Font()->Style(), TFontStyles{fsItalic});
  EXPECT_EQ(s->Items(2)->Font()->Color(), clGray);
  EXPECT_EQ(s->Items(12)->Font()->Style(), TFontStyles{fsUnderline});
  EXPECT_EQ(s->Items(12)->Font()->Color(), clBlue);
  EXPECT_EQ(s->Items(13)->Font()->Color(), clWindow);
  EXPECT_EQ(s->Items(13)->Color(), clRed);
  EXPECT_FALSE(s->Items(13)->UseMemoColor());
  EXPECT_TRUE(s->Items(0)->UseMemoColor());
  m->Free();
}

TEST_F(MemoTest, RangesOfHorzMaxPosAndLeftIndent) {
  auto* m = new TDCMemo(nullptr);
  // Values outside 40 to 9999 are ignored and not clamped: after 39 and after 10000 the default
  // 512 is still there.
  struct {
    Integer Set, Read;
  } cases[] = {{39, 512}, {10000, 512}, {40, 40}, {9999, 9999}};
  for (auto& c : cases) {
    m->SetHorzMaxPos(c.Set);
    EXPECT_EQ(m->HorzMaxPos(), c.Read) << c.Set;
  }
  m->SetLeftIndent(-3);
  EXPECT_EQ(m->LeftIndent(), 0);
  m->Free();
}

// ---------------------------------------------------------------------------
// Text and edit messages

TEST_F(MemoTest, TextAndEditMessages) {
  TDCMemo* m = memo();
  HWND h = m->Handle();
  EXPECT_EQ(SendMessage(h, WM_GETTEXTLENGTH, 0, 0), 0);
  m->SetText("ab\r\ncde\r\nf");
  EXPECT_EQ(m->Lines()->Count(), 3);
  EXPECT_EQ(m->GetText(), "ab\r\ncde\r\nf");
  // Each line break counts as two characters: 2 + 2 + 3 + 2 + 1 = 10. The line starts follow from
  // the same count, 2 + 2 = 4 and 4 + 3 + 2 = 9.
  EXPECT_EQ(SendMessage(h, WM_GETTEXTLENGTH, 0, 0), 10);
  EXPECT_EQ(SendMessage(h, EM_GETLINECOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessage(h, EM_LINEINDEX, 0, 0), 0);
  EXPECT_EQ(SendMessage(h, EM_LINEINDEX, 1, 0), 4);
  EXPECT_EQ(SendMessage(h, EM_LINEINDEX, 2, 0), 9);

  char buf[16] = {};
  // EM_GETLINE expects the size of the buffer in its first word, and the copied text overwrites
  // that word, so it is written again before each call. The result has no terminating zero, hence
  // the length given to String.
  Word n = 2;
  std::memcpy(buf, &n, 2);
  EXPECT_EQ(SendMessage(h, EM_GETLINE, 1, LPARAM(buf)), 2);
  EXPECT_EQ(String(buf, 2), "cd");
  n = 0;
  std::memcpy(buf, &n, 2);
  EXPECT_EQ(SendMessage(h, EM_GETLINE, 1, LPARAM(buf)), 0);
  n = 10;
  std::memcpy(buf, &n, 2);
  EXPECT_EQ(SendMessage(h, EM_GETLINE, 5, LPARAM(buf)), 0);

  // Nothing is selected here, and the whole text goes. It counts as an edit, so one undo brings it
  // back.
  SendMessage(h, WM_CLEAR, 0, 0);
  EXPECT_EQ(m->GetText(), "");
  EXPECT_EQ(SendMessage(h, EM_CANUNDO, 0, 0), 1);
  SendMessage(h, EM_UNDO, 0, 0);
  EXPECT_EQ(m->GetText(), "ab\r\ncde\r\nf");
}

TEST_F(MemoTest, OnChangeFiresForTextChangesOnly) {
  TDCMemo* m = memo();
  m->SetText("abc");
  int changes = 0;
  struct THandler {
    int* N;
    void Changed(TObject*) { ++*N; }
  } handler{&changes};
  // Connected only after SetText, so the count starts at 0 with the text already in place.
  m->OnChange = TNotifyEvent(&handler, &THandler::Changed);
  m->Source()->CharRight();
  EXPECT_EQ(changes, 0);
  Char(m, 'x');
  EXPECT_EQ(changes, 1);
}

// ---------------------------------------------------------------------------
// Sources and view positions

TEST_F(MemoTest, AttachedSourceTakesTheEdits) {
  TDCMemo* m = memo();
  m->SetText("own");
  // The attached source has a text of its own, so the checks can tell which of the two took the
  // typed character.
  auto* s1 = new TMemoSource(m->Owner());
  s1->Lines()->SetText("one");
  m->SetMemoSource(s1);
  Char(m, 'x');
  EXPECT_EQ(s1->Lines()->Strings(0), "xone");
  EXPECT_EQ(m->InternalSource()->Lines()->Strings(0), "own");
  // Attaching the source that is already attached must change nothing.
  m->SetMemoSource(s1);
  EXPECT_EQ(m->MemoSource(), s1);
  EXPECT_EQ(s1->Lines()->Strings(0), "xone");
  // The source is freed while the memo still shows it. The memo has to let go of it and fall back
  // to its internal source, whose text has been kept all along.
  s1->Free();
  EXPECT_EQ(m->MemoSource(), nullptr);
  EXPECT_EQ(m->Source(), m->InternalSource());
  EXPECT_EQ(m->Lines()->Strings(0), "own");
  Char(m, 'y');
  EXPECT_EQ(m->Lines()->Strings(0), "yown");
}

// Every line ends with a break, but the last break adds no line: 100 lines have their last caret
// row at 99, which the scrolling tests count on.
String NumberedLines(Integer N) {
  String s;
  for (Integer i = 0; i < N; i++) s += "line " + IntToStr(i) + "\r\n";
  return s;
}

TEST_F(MemoTest, EachSourceKeepsItsViewPosition) {
  TDCMemo* m = memo();
  auto* a = new TMemoSource(m->Owner());
  auto* b = new TMemoSource(m->Owner());
  a->Lines()->SetText(NumberedLines(300));
  b->Lines()->SetText(NumberedLines(300));
  // This caret is set before the memo has ever shown b. The memo has no position stored for b, so
  // attaching it starts at the top and the 5, 7 is dropped.
  b->SetCaret(5, 7);
  m->SetMemoSource(a);
  a->SetCaret(2, 120);
  m->SetTopLine(100);
  EXPECT_EQ(m->TopLine(), 100);
  m->SetMemoSource(b);
  EXPECT_EQ(b->CaretX(), 0);
  EXPECT_EQ(b->CaretY(), 0);
  EXPECT_EQ(m->TopLine(), 0);
  // Going back to a restores both the top line and the caret it had when the memo left it.
  m->SetMemoSource(a);
  EXPECT_EQ(m->TopLine(), 100);
  EXPECT_EQ(a->CaretY(), 120);
  EXPECT_EQ(a->CaretX(), 2);
}

// A memo that showed a shared source and lost the focus leaves no hook of its own on it.
TEST_F(MemoTest, AFreedMemoLeavesNoHookOnASharedSource) {
  TDCMemo* other = memo();
  auto* shared = new TMemoSource(other->Owner());
  shared->Lines()->SetText(NumberedLines(3));
  // Both modes are run, so that a hook used in only one of them is caught as well.
  for (bool mono : {true, false}) {
    auto* m = new TDCMemo(other->Owner());
    m->SetParent(other->Parent());
    m->SetUseMonoFont(mono);
    m->SetMemoSource(shared);
    m->SetFocus();
    Application->ProcessMessages();
    // The focus moves on before the memo is freed, so the memo has to clear its hooks although it
    // is no longer the focused view.
    other->SetFocus();
    Application->ProcessMessages();
    m->Free();
    // These calls move the caret and ask for line attributes, which is where a hook left behind
    // would be called on the freed memo.
    shared->LineDown();
    shared->Lines()->Strings(0);
    shared->InvalidateAttributes();
    shared->GetLineAttributes(1);
    EXPECT_FALSE(shared->CaretHook) << mono;
    EXPECT_FALSE(shared->LineAttrHook) << mono;
  }
}

TEST_F(MemoTest, AFreedSourceLeavesNoRecordBehind) {
  TDCMemo* m = memo();
  auto* a = new TMemoSource(m->Owner());
  a->Lines()->SetText(NumberedLines(300));
  m->SetMemoSource(a);
  m->SetTopLine(100);
  // Detaching the source is what stores its position. The assertion after it proves that there was
  // a record, so the later nullptr shows a removal.
  m->SetMemoSource(nullptr);
  ASSERT_NE(m->PositionStore()->Find(a), nullptr);
  a->Free();
  // The pointer serves only as a key here. A record left under it could be taken for that of a new
  // source made at the same address.
  EXPECT_EQ(m->PositionStore()->Find(a), nullptr);
}

// ---------------------------------------------------------------------------
// Typing

TEST_F(MemoTest, TypedCharacters) {
  TDCMemo* m = memo();
  m->SetText("ab");
  m->Source()->SetCaret(1, 0);
  Char(m, 'x');
  EXPECT_EQ(m->Lines()->Strings(0), "axb");
  EXPECT_EQ(m->Source()->CaretX(), 2);
  // The control codes 7 and 127 insert nothing, while 233, a letter above the ASCII range, is
  // taken.
  Char(m, 7);
  Char(m, 127);
  EXPECT_EQ(m->Lines()->Strings(0), "axb");
  Char(m, char(233));
  // The literal is split because a hex escape takes every hex digit that follows, and "b" is one.
  EXPECT_EQ(m->Lines()->Strings(0), "ax\xE9"
                                    "b");
  m->Source()->SetOverwriteMode(true);
  Char(m, 'y');
  m->Source()->SetOverwriteMode(false);
  EXPECT_EQ(m->Lines()->Strings(0), "ax\xE9y");
  // Read-only is checked with a character that would otherwise be inserted, so the unchanged line
  // proves that it was refused.
  m->SetReadOnly(true);
  Char(m, 'z');
  EXPECT_EQ(m->Lines()->Strings(0), "ax\xE9y");
}

TEST_F(MemoTest, NothingTypesWhileAKeySequenceRuns) {
  TDCMemo* m = memo();
  // With the key state at 1 ProcessChar returns false and leaves the text alone. It is called
  // directly, so its result can be checked too.
  m->SetKeyState(1);
  EXPECT_FALSE(m->ProcessChar('x'));
  EXPECT_EQ(m->GetText(), "");
}

TEST_F(MemoTest, ProportionalModeNarrowsTheBlockOption) {
  auto* m = new TDCMemo(nullptr);
  // Without a fixed character width the block half of the option is dropped: bkBoth leaves
  // streams, bkBlockSel leaves nothing. Going back to the mono font restores what was set before.
  struct {
    TBlockOption Before, Narrowed;
  } cases[] = {{bkBoth, bkStreamSel}, {bkBlockSel, bkNone}, {bkStreamSel, bkStreamSel}};
  for (auto& c : cases) {
    m->SetBlockOption(c.Before);
    m->SetUseMonoFont(false);
    EXPECT_EQ(m->BlockOption(), c.Narrowed);
    m->SetUseMonoFont(true);
    EXPECT_EQ(m->BlockOption(), c.Before);
  }
  // An assignment in between is kept.
  m->SetBlockOption(bkBoth);
  m->SetUseMonoFont(false);
  // An assignment made while the option is narrowed replaces the remembered one, so the mono font
  // brings back bkNone and not bkBoth.
  m->SetBlockOption(bkNone);
  m->SetUseMonoFont(true);
  EXPECT_EQ(m->BlockOption(), bkNone);
  m->Free();
}

TEST_F(MemoTest, ArrowRules) {
  TDCMemo* m = memo();
  TCustomMemoSource* s = m->Source();
  m->SetText("abc\r\ndef");
  s->SetCaret(0, 1);
  // At column 0 the caret stays on its line. Only with moNotePadCursorStyle does it go on to the
  // end of the line above, column 3 of "abc".
  m->MoveLeft();
  EXPECT_EQ(s->CaretY(), 1);
  m->SetOptions(m->Options() + TMemoOptions{moNotePadCursorStyle});
  m->MoveLeft();
  EXPECT_EQ(s->CaretX(), 3);
  EXPECT_EQ(s->CaretY(), 0);
  // A plain arrow move drops the selection unless soPersistentBlocks is set, so the range is
  // selected again for the second half.
  s->SelectRange(smStream, 0, 0, 2, 0);
  m->MoveDown();
  EXPECT_FALSE(s->HasSelection());
  m->SetStringsOptions(m->StringsOptions() + TStringsOptions{soPersistentBlocks});
  s->SelectRange(smStream, 0, 0, 2, 0);
  m->MoveUp();
  EXPECT_TRUE(s->HasSelection());
}

TEST_F(MemoTest, FocusMakesThePaintingViewAndReportsTheState) {
  TDCMemo* m = memo();
  std::vector<TMemoStates> states;
  struct THandler {
    std::vector<TMemoStates>* States;
    void Changed(TObject*, TMemoStates State) { States->push_back(State); }
  } handler{&states};
  m->OnStateChange = TMemoChangeEvent(&handler, &THandler::Changed);
  auto* other = make<TEdit>(m->Parent(), 0, 202, 60, 16);
  // Another control takes the focus first, so that SetFocus on the memo is a real change and the
  // memo doesn't own the source's painting yet.
  other->SetFocus();
  Application->ProcessMessages();
  EXPECT_NE(m->Source()->OwnerControl(), m);
  m->SetFocus();
  Application->ProcessMessages();
  // An assertion, because back() on an empty vector is undefined.
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back(), cfCaretMoved | cfOverwrite | cfLineCount | cfModified | cfName);
  EXPECT_EQ(m->Source()->OwnerControl(), m);
}

TEST_F(MemoTest, AFormDescriptionKeepsTheTextAndOptions) {
  auto* m = new TDCMemo(nullptr);
  m->SetName("SqlEdit");
  m->SetText("select 1\r\nfrom dual");
  m->SetOptions(TMemoOptions{moDrawGutter, moLineNumbers});
  m->SetMarginPos(60);
  m->SetGutterImgsAlign(TGutterImgsAlign::iaRight);
  String text = ComponentToString(m);
  // Freed before the second memo is made, so what that one shows can only come from the
  // description.
  m->Free();
  auto* back = new TDCMemo(nullptr);
  StringToComponent(text, back);
  EXPECT_EQ(back->GetText(), "select 1\r\nfrom dual");
  EXPECT_EQ(back->Options(), (TMemoOptions{moDrawGutter, moLineNumbers}));
  EXPECT_EQ(back->MarginPos(), 60);
  EXPECT_EQ(back->GutterImgsAlign(), TGutterImgsAlign::iaRight);
  EXPECT_NE(text.find("iaRight"), String::npos);
  back->Free();
}

// ---------------------------------------------------------------------------
// Scrolling

TEST_F(MemoTest, WheelScrollsByWholeNotches) {
  TDCMemo* m = memo();
  m->SetText(NumberedLines(100));
  m->SetTopLine(5);
  // One notch is 120 and moves one line here, so 240 goes from 5 up to 3. Of the two halves that
  // follow, the first is only saved up and the second completes a notch.
  SendMessage(m->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, 240), 0);
  EXPECT_EQ(m->TopLine(), 3);
  SendMessage(m->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, 60), 0);
  EXPECT_EQ(m->TopLine(), 3);
  SendMessage(m->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, 60), 0);
  EXPECT_EQ(m->TopLine(), 2);
  // The distance is the signed high word of WPARAM, so the cast to WORD keeps the -120 from
  // spilling into other bits.
  SendMessage(m->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-120)), 0);
  EXPECT_EQ(m->TopLine(), 3);
}

TEST_F(MemoTest, ScrollingStopsAtBothEnds) {
  TDCMemo* m = memo();
  m->SetText(NumberedLines(50));
  m->SetTopLine(3);
  EXPECT_EQ(m->ScrollLines(-10), -3);
  EXPECT_EQ(m->TopLine(), 0);
  // Scrolling down stops with the last line, 49, at the top of the window. With soBeyondFileEnd it
  // goes on, to 49 + 10 = 59.
  m->ScrollLines(1000);
  EXPECT_EQ(m->TopLine(), 49);
  m->SetStringsOptions(m->StringsOptions() + TStringsOptions{soBeyondFileEnd});
  m->ScrollLines(10);
  EXPECT_EQ(m->TopLine(), 59);
}

TEST_F(MemoTest, ScrollBarMessages) {
  TDCMemo* m = memo();
  m->SetScrollBars(ssBoth);
  m->SetText(NumberedLines(100));
  HWND h = m->Handle();
  Integer vis = m->VisibleLineCount();
  SendMessage(h, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(m->TopLine(), 1);
  EXPECT_EQ(GetScrollPos(h, SB_VERT), 1);
  SendMessage(h, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(m->TopLine(), 1 + m->ClientHeight() / m->GetLineHeight());
  SendMessage(h, WM_VSCROLL, SB_LINEUP, 0);
  SendMessage(h, WM_HSCROLL, SB_LINERIGHT, 0);
  EXPECT_EQ(m->LeftColumn(), 1);
  SendMessage(h, WM_VSCROLL, SB_BOTTOM, 0);
  // Bottom and top move the caret too. The last line ends up in the last visible row: with 10
  // visible lines the top line would be 90.
  EXPECT_EQ(m->Source()->CaretY(), 99);
  EXPECT_EQ(m->TopLine(), 99 - vis + 1);
  SendMessage(h, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(m->Source()->CaretY(), 0);
  EXPECT_EQ(m->TopLine(), 0);
  int lo = 0, hi = 0;
  GetScrollRange(h, SB_HORZ, &lo, &hi);
  // The horizontal range ends at the default of HorzMaxPos and not at the longest line.
  EXPECT_EQ(hi, 512);
}

TEST_F(MemoTest, CaretMovesKeepItInView) {
  TDCMemo* m = memo();
  m->SetText(NumberedLines(100));
  Integer vis = m->VisibleLineCount();
  m->Source()->SetCaret(0, 60);
  // The view moves only as far as needed: going down, the caret's line becomes the last visible
  // one, and going up, the first.
  EXPECT_EQ(m->TopLine(), 60 - vis + 1);
  m->Source()->SetCaret(0, 10);
  EXPECT_EQ(m->TopLine(), 10);
}

// ---------------------------------------------------------------------------
// Coordinates

TEST_F(MemoTest, MonospacedCoordinatesBothWays) {
  TDCMemo* m = memo();
  m->SetOptions(m->Options() + TMemoOptions{moDrawGutter});
  m->SetText("select\r\nfrom\r\nwhere x = 1");
  Integer w = m->GetCharWidth(), h = m->GetLineHeight();
  EXPECT_EQ(w, 8);
  // The text starts right after the gutter, whose default width is 32.
  EXPECT_EQ(m->GetTextLeft(), 32);
  EXPECT_EQ(m->TextToClient(3, 2), (TPoint{32 + 3 * w, 2 * h}));
  // Halfway through a character still belongs to its left edge: 32 + 24 + 4 = 60 gives column 3,
  // 61 gives column 4.
  EXPECT_EQ(m->ClientToText(32 + 3 * w + w / 2, 2 * h + 1), (TPoint{3, 2}));
  EXPECT_EQ(m->ClientToText(32 + 3 * w + w / 2 + 1, 2 * h + 1), (TPoint{4, 2}));
}

TEST_F(MemoTest, OverwriteCaretIsOneCharacterWide) {
  TDCMemo* m = memo();
  m->SetText("abc");
  m->SetFocus();
  Application->ProcessMessages();
  // The system caret belongs to the focused window, so without the focus GetCaretPos would say
  // nothing about this memo.
  ASSERT_TRUE(m->Focused());
  m->SetOptions(m->Options() + TMemoOptions{moOverwriteCaret});
  m->Source()->SetOverwriteMode(true);
  m->Source()->CharRight();
  TPoint p;
  GetCaretPos(&p);
  EXPECT_EQ(p, m->TextToClient(1, 0));
  m->Source()->SetOverwriteMode(false);
  m->SetHideCaret(true);
  GetCaretPos(&p);
  // A hidden caret is parked outside the client area.
  EXPECT_EQ(p, (TPoint{-5, -5}));
}

// ---------------------------------------------------------------------------
// Painting

TEST_F(MemoTest, LineNumbersArePaddedToTheDigitCount) {
  TDCMemo* m = memo(400, 400);
  m->SetOptions(m->Options() + TMemoOptions{moLineNumbers});
  m->SetText(NumberedLines(150));
  // 150 lines need three digits, so every number is padded to three characters, on the left or on
  // the right depending on the alignment.
  EXPECT_EQ(m->LineNumDigits(), 3);
  auto strings = Record(m).Strings();
  EXPECT_NE(std::find(strings.begin(), strings.end(), "  7"), strings.end());
  m->SetLineNumAlign(lrLeftJustify);
  strings = Record(m).Strings();
  EXPECT_NE(std::find(strings.begin(), strings.end(), "7  "), strings.end());
}

TEST_F(MemoTest, GutterImagesLeftAndRight) {
  TDCMemo* m = memo();
  m->SetOptions(m->Options() + TMemoOptions{moDrawGutter});
  m->SetText("a\r\nb");
  // The line carries the break point and two bookmark glyph states.
  TStringItem* item = m->Source()->GetLineItem(0);
  item->LineFlags = 1 | 2 | 4;
  // Collects the image outputs in drawing order. Their first argument is x, so the tests need only
  // compare the start of the string.
  auto blits = [&] {
    std::vector<String> out;
    for (const String& c : Record(m).Calls)
      if (c.rfind("TransparentBlt(", 0) == 0) out.push_back(c);
    return out;
  };
  auto left = blits();
  // Three flags are set but only two images are drawn. The second starts at 1 + 9 + 1 = 11, after
  // the break point's 9 pixels and a gap of one.
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].rfind("TransparentBlt(1,", 0), 0u) << left[0];
  EXPECT_EQ(left[1].rfind("TransparentBlt(11,", 0), 0u) << left[1];
  m->SetGutterImgsAlign(TGutterImgsAlign::iaRight);
  auto right = blits();
  ASSERT_EQ(right.size(), 2u);
  // From the right edge 29: 29 - 9 - 1 = 19, then the bookmark (no taller than
  // the line less one) left of it; the third would start left of 0.
  Integer w = std::min(15, m->GetLineHeight() - 1);
  EXPECT_EQ(right[0].rfind("TransparentBlt(19,", 0), 0u) << right[0];
  EXPECT_EQ(right[1].rfind("TransparentBlt(" + IntToStr(19 - w - 1) + ",", 0), 0u) << right[1];
}

TEST_F(MemoTest, RunsOfKindsThatLookAlikeAreOneCall) {
  TDCMemo* m = memo();
  auto* parser = new TSqlParser(m->Owner());
  m->SetSyntaxParser(parser);
  m->SetText("select * from dual");
  // Whitespace, delimiters and identifiers share one font handle and colours.
  EXPECT_EQ(m->TextStyles()->Items(0)->Font()->Handle(), m->TextStyles()->Items(7)->Font()->Handle());
  auto strings = Record(m).Strings();
  // The blank, the star and the blank after it are separate tokens but look the same, so they come
  // out as one " * ". The keywords have a font of their own and split the line.
  EXPECT_EQ(strings, (std::vector<String>{"select", " * ", "from", " dual"}));
}

TEST_F(MemoTest, SelectedRunsUseTheSelectionColours) {
  TDCMemo* m = memo();
  auto* parser = new TSqlParser(m->Owner());
  m->SetSyntaxParser(parser);
  m->SetText("select * from dual");
  // The end column is not part of the selection: columns 3 to 9 are "ect", " * " and "f".
  m->Source()->SelectRange(smStream, 3, 0, 10, 0);
  // Selected runs still split where the font changes, never across the selection's edge.
  TPaintLog log = Record(m);
  EXPECT_EQ(log.Strings(), (std::vector<String>{"sel", "ect", " * ", "f", "rom", " dual"}));
  // A run that wasn't painted gives "none", so a failed check shows this text instead of reading
  // through a null pointer.
  auto colours = [](const TPaintLog& l, const String& text) {
    const TTextCall* t = l.Find(text);
    return t ? t->TextColor + " on " + t->BackColor : String("none");
  };
  String selection = ColorText(clHighlightText) + " on " + ColorText(clHighlight);
  for (const char* t : {"ect", " * ", "f"}) EXPECT_EQ(colours(log, t), selection) << t;
  EXPECT_EQ(colours(log, "sel"), ColorText(clBlue) + " on " + ColorText(clWindow));

  // A line painted in the BreakPoint style inverts the style's colours.
  m->Source()->SetLineStyle(0, 13);
  log = Record(m);
  for (const char* t : {"ect", " * ", "f"})
    EXPECT_EQ(colours(log, t), ColorText(clRed) + " on " + ColorText(clWindow)) << t;
  m->SetOptions(m->Options() + TMemoOptions{moDisableInvertedSel});
  log = Record(m);
  for (const char* t : {"ect", " * ", "f"}) EXPECT_EQ(colours(log, t), selection) << t;
}

TEST_F(MemoTest, SpecialSymbolsMarkLineEndsAndTheTextEnd) {
  TDCMemo* m = memo();
  m->SetText("ab\r\ncd");
  m->SetOptions(m->Options() + TMemoOptions{moDrawSpecialSymbols});
  auto strings = Record(m).Strings();
  // The end mark joins the run of its line, the last line included, while the mark for the end of
  // the text is a run of its own.
  EXPECT_EQ(strings, (std::vector<String>{"ab\xB6", "cd\xB6", "_"}));
}

TEST_F(MemoTest, UpperCaseStyleChangesOnlyTheDisplay) {
  TDCMemo* m = memo();
  m->SetSyntaxParser(new TSqlParser(m->Owner()));
  m->SetText("select x");
  // Style 6 is the one for reserved words, so only "select" changes, and the stored line keeps its
  // lower case.
  m->TextStyles()->Items(6)->SetUpperCase(true);
  auto strings = Record(m).Strings();
  EXPECT_EQ(strings.front(), "SELECT");
  EXPECT_EQ(m->Lines()->Strings(0), "select x");
}

TEST_F(MemoTest, CaretLineHighlightWithAClearBrushDrawsOnlyItsLines) {
  TDCMemo* m = memo();
  m->SetText("abc\r\ndef");
  m->SetFocus();
  Application->ProcessMessages();
  m->LineHighlight()->Brush()->SetStyle(bsClear);
  m->LineHighlight()->Pen()->SetColor(clRed);
  m->LineHighlight()->SetVisible(true);
  auto redLines = [&] {
    // Follows the pen selected last and counts only the lines drawn while it is red, so lines
    // drawn with other pens don't disturb the count.
    int n = 0;
    bool red = false;
    for (const String& c : Record(m).Calls) {
      if (c.rfind("SelectObject(Pen:", 0) == 0) red = c.find(ColorText(clRed)) != String::npos;
      if (red && c.rfind("LineTo(", 0) == 0) n++;
    }
    return n;
  };
  // The text run and the row tail of the caret's row, two lines each.
  EXPECT_EQ(redLines(), 4);
  m->LineHighlight()->Pen()->SetWidth(2);
  // A pen of width 2 doubles the lines: two pieces, two lines each, two strokes for each line.
  EXPECT_EQ(redLines(), 8);
}

TEST_F(MemoTest, DisabledTextAndLineStyles) {
  TDCMemo* m = memo();
  m->SetSyntaxParser(new TSqlParser(m->Owner()));
  m->SetText("select x\r\nselect y");
  // Only the second row gets style 14, so the first stays as a plain row to compare with.
  m->Source()->SetLineStyle(1, 14);
  TPaintLog log = Record(m);
  auto run = [](const TPaintLog& l, size_t i) {
    std::vector<TTextCall> runs;
    for (auto& t : l.Texts())
      if (!t.Text.empty()) runs.push_back(t);
    // at() throws when there are fewer runs than expected, so a missing run fails the test instead
    // of reading past the end.
    return runs.at(i);
  };
  auto colour = [&](const TPaintLog& l, size_t i) { return run(l, i).TextColor; };
  auto strings = log.Strings();
  // The four runs are "select" and " x" on row 0 and "select" and " y" on row 1, so index 2 is the
  // keyword on the styled row and index 0 the one on the plain row.
  ASSERT_EQ(strings.size(), 4u);
  // On the "Error line" row every run takes the style's colours unless moColoredLineStyle.
  EXPECT_EQ(colour(log, 2), ColorText(clWindow));
  EXPECT_EQ(run(log, 2).BackColor, ColorText(clMaroon));
  m->SetOptions(m->Options() + TMemoOptions{moColoredLineStyle});
  log = Record(m);
  // With moColoredLineStyle the keyword keeps its own blue, and only the background comes from the
  // line's style.
  EXPECT_EQ(colour(log, 2), ColorText(clBlue));
  EXPECT_EQ(run(log, 2).BackColor, ColorText(clMaroon));
  // A disabled memo greys its text only without moColoredLineStyle; with it, the keyword stays
  // blue.
  m->SetEnabled(false);
  log = Record(m);
  EXPECT_EQ(colour(log, 0), ColorText(clBlue));
  m->SetOptions(m->Options() - TMemoOptions{moColoredLineStyle});
  log = Record(m);
  EXPECT_EQ(colour(log, 0), ColorText(clGrayText));
}

TEST_F(MemoTest, ThePaintLimitLeavesOutPartRows) {
  TDCMemo* m = memo();
  m->SetText(NumberedLines(20));
  Integer h = m->GetLineHeight();
  // Three and a half rows: the fourth would be cut through and is left out as a whole.
  m->SetPaintLimit(3 * h + h / 2);
  auto strings = Record(m).Strings();
  EXPECT_EQ(strings, (std::vector<String>{"line 0", "line 1", "line 2"}));
}

TEST_F(MemoTest, PensAreHeldToTwoPixels) {
  auto* m = new TDCMemo(nullptr);
  // A larger width is cut down to 2 and not refused, and the other two pens are held in the same
  // way.
  m->MarginPen()->SetWidth(5);
  EXPECT_EQ(m->MarginPen()->Width(), 2);
  m->LineSeparator()->Pen()->SetWidth(4);
  EXPECT_EQ(m->LineSeparator()->Pen()->Width(), 2);
  m->LineHighlight()->Pen()->SetWidth(3);
  EXPECT_EQ(m->LineHighlight()->Pen()->Width(), 2);
  m->Free();
}

TEST_F(MemoTest, PaintingFreesWhatItMakes) {
  TDCMemo* m = memo();
  m->SetSyntaxParser(new TSqlParser(m->Owner()));
  m->SetOptions(m->Options() + TMemoOptions{moDrawGutter, moLineNumbers, moDrawMargin});
  m->LineHighlight()->SetVisible(true);
  m->SetText("select 1 from dual -- x\r\n/* c */ 'a'");
  m->Source()->SelectRange(smStream, 2, 0, 3, 1);
  // The first paint may create objects that are kept for later ones, so counting starts after it.
  // From then on a paint has to leave the number as it was.
  Record(m);
  int before = GetGdiObjectCount();
  Record(m);
  Record(m);
  EXPECT_EQ(GetGdiObjectCount(), before);
}

// ---------------------------------------------------------------------------
// Text styles

TEST_F(MemoTest, StyleSettersAndTheirSideEffects) {
  auto* m = new TDCMemo(nullptr);
  TTextStyle* s0 = m->TextStyles()->Items(0);
  // Giving a style its own colour takes it off the memo's colour, and the styles, now different
  // from the defaults, go into the form description.
  s0->SetColor(clYellow);
  EXPECT_FALSE(s0->UseMemoColor());
  EXPECT_TRUE(m->TextStylesStored());
  EXPECT_NE(ComponentToString(m).find("clYellow"), String::npos);

  TTextStyle* s1 = m->TextStyles()->Items(1);
  // A style linked to the selection hands its colours to the memo, so SelColor changes although no
  // colour is set here. It also refuses the memo's font.
  s1->SetUpdateMemoColors(mcSelection);
  s1->SetUseMemoFont(true);
  EXPECT_FALSE(s1->UseMemoFont());
  EXPECT_EQ(m->SelColor(), clMaroon);

  TTextStyle* s3 = m->TextStyles()->Items(3);
  // Once linked to the memo's text, the style passes later changes of its background and font
  // colour on to the memo.
  s3->SetUpdateMemoColors(mcText);
  s3->SetColor(clNavy);
  s3->Font()->SetColor(clYellow);
  EXPECT_EQ(m->Color(), clNavy);
  EXPECT_EQ(m->Font()->Color(), clYellow);
  m->Free();
}

TEST_F(MemoTest, ALaterImageOfABookmarkIsTheOneShown) {
  auto* m = new TDCMemo(nullptr);
  TGutterImage* g = static_cast<TGutterImage*>(m->GutterImgs()->Add());
  g->SetBookmarkIndex(3);
  // The added image is item 11 and so number 12. Item 4 already stands for bookmark 3, and the
  // later one wins.
  EXPECT_EQ(m->BookmarkImage(3), 12);
  EXPECT_TRUE(m->GutterImgsStored());
  m->Free();
}

// ---------------------------------------------------------------------------
// A look at it

TEST_F(MemoTest, RenderedSqlEditor) {
  TDCMemo* m = memo(400, 200);
  m->SetSyntaxParser(new TSqlParser(m->Owner()));
  m->SetOptions(TMemoOptions{moDrawGutter, moLineNumbers, moLineNumbersOnGutter, moDrawMargin, moColorSyntax});
  m->SetMarginPos(40);
  m->SetText("select ID, NAME -- names\r\n  from EMP\r\n where NAME like 'A%'\r\n/* done */");
  m->LineHighlight()->Brush()->SetColor(clInfoBk);
  m->LineHighlight()->SetVisible(true);
  m->SetFocus();
  m->Source()->SelectRange(smStream, 2, 1, 9, 1);
  m->Source()->SetCaret(3, 2);
  // Selected again after SetCaret, so the picture doesn't depend on whether moving the caret keeps
  // a selection.
  m->Source()->SelectRange(smStream, 2, 1, 9, 1);
  Application->ProcessMessages();
  Integer lh = m->GetLineHeight(), cw = m->GetCharWidth(), tl = m->GetTextLeft();
  // Keyword "select" in blue, the selection in highlight colours, the margin line at column 40.
  auto bluePixels = [&](Integer line, Integer fromCol, Integer toCol, COLORREF colour) {
    // Counts the pixels of exactly the given colour, not only blue, in a range of columns of one
    // line. The limits below are low because the strokes of a glyph cover only a small part of its
    // cell.
    int n = 0;
    for (Integer x = tl + fromCol * cw; x < tl + toCol * cw; x++)
      for (Integer y = line * lh; y < (line + 1) * lh; y++)
        if (cctest::pixel(m, x, y) == colour) n++;
    return n;
  };
  EXPECT_GT(bluePixels(0, 0, 6, COLORREF(clBlue)), 10);
  // Columns 3 to 7 lie inside the selection from 2 to 9, so its edges don't matter.
  EXPECT_GT(bluePixels(1, 3, 8, cctest::sys(clHighlight)), 20);
  EXPECT_GT(bluePixels(2, 18, 21, COLORREF(clMaroon)), 5);
  EXPECT_GT(bluePixels(0, 16, 24, COLORREF(clGray)), 5);
  // Probed on the last line, whose ten characters end long before column 40, so no glyph can be in
  // the way of the margin line.
  EXPECT_EQ(cctest::pixel(m, tl + 40 * cw, 3 * lh + 2), COLORREF(0));
  cctest::savePng(m->Parent(), "memo-sql.png");
}

}  // namespace
