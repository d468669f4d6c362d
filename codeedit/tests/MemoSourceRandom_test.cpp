// Random scripts of editing commands: whatever they do, undoing everything
// gives the text back and redoing everything gives the edited text again,
// and nothing reads or writes outside the lines (AddressSanitizer).
#include "codeedit/dcstring.h"
#include "codeedit/tests/MemoEdits.h"
#include "platform/Clipbrd.h"

#include <gtest/gtest.h>

#include <random>

namespace {

const char* const Words[] = {"a", "bc", " ", "  x", "\t", "(", ")", "select", "/*", "*/", "'q'", "  "};

void RandomCommand(TMemoSource* S, std::mt19937& Rng, String& Log) {
  auto pick = [&](Integer N) { return static_cast<Integer>(Rng() % static_cast<unsigned>(N)); };
  const Integer lines = std::max(S->LineCount(), 1);
  const Integer op = pick(EditCommandCount), a = pick(24), b = pick(lines + 1), c = pick(16), d = pick(lines + 1);
  const Integer w = pick(std::size(Words));
  Log += IntToStr(op) + " " + IntToStr(a) + " " + IntToStr(b) + " " + IntToStr(c) + " " + IntToStr(d) + " " +
         IntToStr(w) + ", ";
  ApplyEdit(S, op, a, b, c, d, Words[w]);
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
