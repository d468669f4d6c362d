// Random scripts of editing commands: whatever they do, undoing everything
// gives the text back and redoing everything gives the edited text again,
// and nothing reads or writes outside the lines (AddressSanitizer).
#include "codeedit/dcstring.h"
#include "platform/Clipbrd.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Trailing blanks are dropped without an undo step when the caret leaves a
// line, so texts are compared without them.
String Trimmed(TMemoSource* S) {
  String out;
  for (Integer i = 0; i < S->LineCount(); i++) {
    String line = S->RawLine(i);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

const char* const Words[] = {"a", "bc", " ", "  x", "\t", "(", ")", "select", "/*", "*/", "'q'", "  "};

void Apply(TMemoSource* S, Integer op, Integer a, Integer b, Integer c, Integer d, const char* word) {
  switch (op) {
    case 0:
    case 1:
    case 2: S->TypeText(word); break;
    case 3: S->NewLine(); break;
    case 4: S->Backspace(); break;
    case 5: S->DeleteKey(); break;
    case 6: S->Tab(); break;
    case 7: S->BackTab(); break;
    case 8:
    case 9: S->SetCaret(a, b); break;
    case 10: S->SelectRange(smStream, a % 16, b, c, d); break;
    case 11: S->SelectRange(smBlock, a % 12, b, c % 12, d); break;
    case 12: S->DeleteSelection(); break;
    case 13: S->IndentBlock(); break;
    case 14: S->UnindentBlock(); break;
    case 15: S->DeleteLine(); break;
    case 16: S->DeleteToLineStart(); break;
    case 17: S->UpperCaseBlock(); break;
    case 18: S->CopyToClipboard(); break;
    case 19: S->PasteFromClipboard(); break;
    case 20: S->MoveBlockToCaret(); break;
    case 21: S->CopyBlockToCaret(); break;
    case 22: S->DeleteWord(); break;
    case 23: S->DeleteToWordEnd(); break;
    case 24: S->DeleteToWordStart(); break;
    case 25: S->ToggleCaseBlock(); break;
    case 26: S->CapitalizeBlock(); break;
    case 27: S->QuoteBlock(); break;
    case 28: S->DuplicateSelection(); break;
    case 29: S->SelectWord(static_cast<TWordSelectionType>(a % 3)); break;
    case 30: S->ClearText(); break;
    case 31: S->ToggleOverwriteMode(); break;
    case 32: S->Undo(); break;
    case 33: S->Redo(); break;
    case 34: S->SelectMove(c % 2 ? smBlock : smStream, [&] { d % 2 ? S->LineDown() : S->WordRight(); }); break;
    case 35: S->GetLineAttributes(b); break;
    default: S->CharLeft(); break;
  }
}

void RandomCommand(TMemoSource* S, std::mt19937& Rng, String& Log) {
  auto pick = [&](Integer N) { return static_cast<Integer>(Rng() % static_cast<unsigned>(N)); };
  const Integer lines = std::max(S->LineCount(), 1);
  const Integer op = pick(37), a = pick(24), b = pick(lines + 1), c = pick(16), d = pick(lines + 1);
  const Integer w = pick(std::size(Words));
  Log += IntToStr(op) + " " + IntToStr(a) + " " + IntToStr(b) + " " + IntToStr(c) + " " + IntToStr(d) + " " +
         IntToStr(w) + ", ";
  Apply(S, op, a, b, c, d, Words[w]);
}

}  // namespace

// Overwrite mode is shared by every source: back to insert mode however a round ends.
struct TInsertModeAfter {
  ~TInsertModeAfter() {
    auto* s = new TMemoSource(nullptr);
    s->SetOverwriteMode(false);
    s->Free();
  }
};

TEST(MemoSourceRandom, EveryScriptUndoesAndRedoesExactly) {
  TInsertModeAfter insertMode;
  std::mt19937 Rng(1212);
  for (Integer round = 0; round < 1000; round++) {
    TMemoSource* s = new TMemoSource(nullptr);
    TSqlParser parser(nullptr);
    if (round % 3 == 0) s->SetSyntaxParser(&parser);
    TStringsOptions options = s->Options();
    if (Rng() % 2) options = options + TStringsOptions{soUseTabCharacter};
    if (Rng() % 2) options = options - TStringsOptions{soGroupUndo};
    if (Rng() % 3 == 0) options = options + TStringsOptions{soPersistentBlocks};
    if (Rng() % 3 == 0) options = options - TStringsOptions{soAutoIndent};
    if (Rng() % 4 == 0) options = options + TStringsOptions{soCursorOnTabs};
    if (Rng() % 4 == 0) options = options + TStringsOptions{soBeyondFileEnd};
    if (Rng() % 4 == 0) options = options + TStringsOptions{soLimitEOL};
    if (Rng() % 4 == 0) options = options + TStringsOptions{soCursorAlwaysOnTabs};
    if (Rng() % 4 == 0) options = options + TStringsOptions{soOptimalFill};
    s->SetOptions(options);
    s->Lines()->SetText(round % 2 ? "select a,\n\tb\n  from t\n\nwhere x" : "x");
    Clipboard()->SetAsText(Rng() % 2 ? "p\r\nq" : "r");
    // Now and then a line that refuses every edit.
    if (round % 5 == 4) s->SetLineReadOnly(static_cast<Integer>(Rng() % static_cast<unsigned>(s->LineCount())), true);
    s->SetOverwriteMode(false);
    s->ClearUndo();
    const String original = Trimmed(s);
    // Enough to replay the round: options, clipboard, then each command's numbers.
    String log = "options " + IntToStr(static_cast<Integer>(s->Options().ToInt())) + ", clipboard " +
                 (Clipboard()->AsText() == "r" ? "r" : "p q") + ": ";
    const Integer steps = 1 + static_cast<Integer>(Rng() % 30);
    for (Integer i = 0; i < steps; i++) RandomCommand(s, Rng, log);
    // Steps the script undid last are done again first: redoing everything
    // below must end where this ends.
    for (Integer guard = 0; s->CanRedo() && guard < 1000; guard++) s->Redo();
    const String edited = Trimmed(s);
    for (Integer guard = 0; s->CanUndo() && guard < 1000; guard++) s->Undo();
    ASSERT_EQ(Trimmed(s), original) << "round " << round << ", commands " << log;
    if (s->SyntaxParser()) {
      // The colours are those of the text, as a fresh source gives them.
      TMemoSource* fresh = new TMemoSource(nullptr);
      fresh->SetOptions(s->Options() + TStringsOptions{soUseTabCharacter});  // tabs stay tabs
      for (Integer i = 0; i < s->LineCount(); i++) fresh->Lines()->Add(s->RawLine(i));
      fresh->SetSyntaxParser(&parser);
      for (Integer i = 0; i < s->LineCount(); i++)
        ASSERT_EQ(s->GetLineAttributes(i), fresh->GetLineAttributes(i)) << "round " << round << ", line " << i << ", commands " << log;
      fresh->Free();
    }
    for (Integer guard = 0; s->CanRedo() && guard < 1000; guard++) s->Redo();
    ASSERT_EQ(Trimmed(s), edited) << "round " << round << ", commands " << log;
    s->SetOverwriteMode(false);
    s->Free();  // before the parser it uses
  }
}
