// Reading RTF: a tokenizer over the text, a stack of character formats along
// the groups, and the document reported as text pieces, each with the font
// and background that apply to it.
#pragma once

#include "platform/Classes.h"
#include "platform/Graphics.h"

#include <functional>
#include <vector>

class TDCImporter;

// A piece of text with its font (reused for every piece) and background (-1: none).
using TImportEvent = std::function<void(TDCImporter* Sender, const String& Text, TFont* Font, TColor BackColor)>;

class TDCImporter : public TObject {
  DECLARE_CLASS(TDCImporter, TObject)
  TDCImporter();
  ~TDCImporter() override;
  virtual void ReportPiece(const String& Text, TFont* Font, TColor BackColor);
  virtual bool CanImport(TStream* Stream) = 0;
  virtual void Import(const String& Text) = 0;
  TFont* Font() const { return FFont; }
  TImportEvent OnImport;

private:
  TFont* FFont;
};

class TDCRtfImporter : public TDCImporter {
  DECLARE_CLASS(TDCRtfImporter, TDCImporter)
  TDCRtfImporter() = default;
  // At least 5 bytes and they are "{\rtf"; the stream goes back to position 0 (a shorter one is not touched).
  bool CanImport(TStream* Stream) override;
  void Import(const String& Text) override;
};

// Token kinds of the RTF tokenizer.
constexpr Integer rtText = 1;
constexpr Integer rtInteger = 4;
constexpr Integer rtFloat = 5;
constexpr Integer rtKeyword = 6;
constexpr Integer rtGroupStart = 20;
constexpr Integer rtGroupEnd = 21;
constexpr Integer rtControl = 22;
constexpr Integer rtHexChar = 23;

class TDCRtfParser : public TObject {
  DECLARE_CLASS(TDCRtfParser, TObject)
  explicit TDCRtfParser(const String& Text = String()) : FText(Text) {}
  // The known control words, in keyword-index order.
  static const std::vector<String>& Keywords();
  // The next token; False at the end of the text.
  bool Next();
  Integer Kind = 0;
  // The token's text: the characters of a text piece, the control word ("\b"), the number.
  String Text;
  // A control word's numeric parameter as written ("-", "20", "1.5"), empty when none.
  String Param;
  Integer KeywordIndex = -1;
  Byte HexCode = 0;
  // A group's own text, right after its "{".
  String GroupText;
  // The character right after a control word (before its parameter).
  char After = 0;
  Integer Position() const { return static_cast<Integer>(FPos); }
  // Goes back to a position taken before a look-ahead.
  void Restore(Integer Pos) { FPos = static_cast<size_t>(Pos); }

private:
  String FText;
  size_t FPos = 0;
};

// Runs the import of one text into an importer's events.
void ImportRtf(const String& Text, TDCImporter* Importer);
