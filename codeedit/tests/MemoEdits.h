// Random editing scripts over a line store, shared by its random test and its fuzz target.
#pragma once

#include "codeedit/dcstring.h"

constexpr Integer EditCommandCount = 37;

// Trailing blanks are dropped without an undo step when the caret leaves a
// line, so texts are compared without them.
inline String Trimmed(TMemoSource* S) {
  String out;
  for (Integer i = 0; i < S->LineCount(); i++) {
    String line = S->RawLine(i);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// One editing command of a random script: op picks it (0 .. EditCommandCount - 1), the numbers place it.
inline void ApplyEdit(TMemoSource* S, Integer op, Integer a, Integer b, Integer c, Integer d, const String& word) {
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
