// The code editor's line store under random edits: whatever the commands do, undoing everything gives the
// text back, redoing everything gives the edited text again, and nothing reads or writes outside the lines.
#include "codeedit/dcparser.h"
#include "codeedit/dcstring.h"
#include "codeedit/tests/MemoEdits.h"
#include "platform/Clipbrd.h"

#include <cstdint>
#include <cstdlib>

namespace {

struct TEditBytes {
  const uint8_t* p;
  size_t n;
  Integer Next(Integer Limit) {
    if (n == 0) return 0;
    --n;
    return Limit > 0 ? static_cast<Integer>(*p++ % static_cast<unsigned>(Limit)) : (p++, 0);
  }
  // A short word taken from the input, raw breaks and tabs included.
  String Word() {
    const Integer len = Next(6);
    String w;
    for (Integer i = 0; i < len && n > 0; ++i) w += static_cast<char>(Next(256));
    return w;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 4096) return 0;
  TEditBytes in{data, size};
  TMemoSource* s = new TMemoSource(nullptr);
  TSqlParser parser(nullptr);
  const Integer flags = in.Next(256);
  if (flags & 1) s->SetSyntaxParser(&parser);
  TStringsOptions options = s->Options();
  if (flags & 2) options = options + TStringsOptions{soUseTabCharacter};
  if (flags & 4) options = options - TStringsOptions{soGroupUndo};
  if (flags & 8) options = options + TStringsOptions{soPersistentBlocks};
  if (flags & 16) options = options + TStringsOptions{soBeyondFileEnd};
  if (flags & 32) options = options + TStringsOptions{soCursorOnTabs};
  s->SetOptions(options);
  s->Lines()->SetText("select a,\n\tb\n  from t\n\nwhere x");
  Clipboard()->SetAsText(flags & 64 ? "p\r\nq" : "r");
  s->SetOverwriteMode(false);
  s->ClearUndo();
  const String original = Trimmed(s);

  for (Integer step = 0; step < 64 && in.n > 0; ++step) {
    const Integer lines = std::max(s->LineCount(), 1);
    const Integer op = in.Next(EditCommandCount + 3), a = in.Next(24), b = in.Next(lines + 1), c = in.Next(16), d = in.Next(lines + 1);
    if (op < EditCommandCount) {
      ApplyEdit(s, op, a, b, c, d, op < 3 ? in.Word() : String());
      continue;
    }
    switch (op - EditCommandCount) {
      case 0: s->InsertTextBlock(in.Word()); break;
      case 1: s->MatchBracket(); break;
      default: s->TypeText(in.Word()); break;
    }
  }
  // The parser is never handed a line holding a break.
  for (Integer i = 0; i < s->LineCount(); i++)
    if (s->RawLine(i).find_first_of("\r\n") != String::npos) std::abort();
  for (Integer guard = 0; s->CanRedo() && guard < 1000; guard++) s->Redo();
  const String edited = Trimmed(s);
  for (Integer guard = 0; s->CanUndo() && guard < 1000; guard++) s->Undo();
  if (Trimmed(s) != original) std::abort();
  for (Integer guard = 0; s->CanRedo() && guard < 1000; guard++) s->Redo();
  if (Trimmed(s) != edited) std::abort();
  s->SetOverwriteMode(false);  // shared by every source
  s->Free();
  return 0;
}
