/*
 * Turns RTF text into text pieces and hands them one after another to an importer, with the font
 * and background in force. The parser cuts the text into tokens on demand; the run pulls them,
 * dispatches on the token kind, and reads ahead itself for tables and skipped groups. An opening
 * brace normally pushes a record on a format stack and a closing one pops it, and reporting a
 * piece folds that stack from the outermost group inwards. Font and colour numbers are looked up
 * when their control word is met, so the tables have to come before the text that uses them.
 */
#include "codeedit/dcimport.h"

#include "platform/SysUtils.h"

#include <algorithm>
#include <climits>

IMPLEMENT_CLASS(TDCImporter, p) {}
IMPLEMENT_CLASS(TDCRtfImporter, p) {}
IMPLEMENT_CLASS(TDCRtfParser, p) {}

TDCImporter::TDCImporter() : FFont(new TFont) {}

TDCImporter::~TDCImporter() { delete FFont; }

void TDCImporter::ReportPiece(const String& Text, TFont* Font, TColor BackColor) {
  if (OnImport) OnImport(this, Text, Font, BackColor);
}

bool TDCRtfImporter::CanImport(TStream* Stream) {
  // Counts the bytes left after the current position, so that ReadBuffer has all five to read.
  if (Stream->Size() - Stream->Position() < 5) return false;
  char head[5];
  Stream->ReadBuffer(head, 5);
  Stream->SetPosition(0);
  return String(head, 5) == "{\\rtf";
}

void TDCRtfImporter::Import(const String& Text) { ImportRtf(Text, this); }

// ---------------------------------------------------------------------------
// Tokens

const std::vector<String>& TDCRtfParser::Keywords() {
  // A word missing here comes out as rtControl and so does not reach TRtfRun::Keyword; a new case
  // there needs its word in this list too.
  static const std::vector<String> words = {
      "\\b",     "\\blue",  "\\cf",   "\\colortbl", "\\deff",      "\\deflang",    "\\f",      "\\fonttbl",
      "\\fs",    "\\green", "\\highlight", "\\i",   "\\line",      "\\nosupersub", "\\par",    "\\pard",
      "\\plain", "\\pnf",   "\\pnlvlblt",  "\\pnlvlbody", "\\pntext", "\\qc",        "\\qr",     "\\red",
      "\\rtf",   "\\strike", "\\sub",  "\\super",    "\\tab",       "\\ul",         "\\ulnone", "\\v"};
  return words;
}

namespace {
// The cast matters where char is signed: a byte from 128 up would be negative, count as below 32
// and cut the text there.
bool IsSpecial(char C) { return static_cast<unsigned char>(C) < 32 || C == '\\' || C == '{' || C == '}'; }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }
// The star belongs to words so that "\*" is read as one control word.
bool IsWordChar(char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_' || C == '*'; }
int HexValue(char C) {
  if (IsDigit(C)) return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}
}  // namespace

// Reads one token from FPos and leaves FPos behind it. At the end of the text it returns false
// with Kind still that of the previous token, so callers must test the result before they look at
// Kind.
bool TDCRtfParser::Next() {
  Text.clear();
  Param.clear();
  GroupText.clear();
  KeywordIndex = -1;
  After = 0;
  const size_t n = FText.size();
  // Line ends give no text.
  while (FPos < n && (FText[FPos] == '\r' || FText[FPos] == '\n')) FPos++;
  if (FPos >= n) return false;
  char c = FText[FPos];
  // Finds the end of a number without moving FPos. A dot or an "e" counts only when digits follow:
  // "12.5e3" is taken whole, "12.x" stops after 12 and "3em" after 3.
  auto number = [&](size_t From) {
    size_t p = From;
    bool isFloat = false;
    while (p < n && IsDigit(FText[p])) p++;
    if (p + 1 < n && FText[p] == '.' && IsDigit(FText[p + 1])) {
      isFloat = true;
      p++;
      while (p < n && IsDigit(FText[p])) p++;
    }
    if (p < n && (FText[p] == 'e' || FText[p] == 'E')) {
      size_t q = p + 1;
      if (q < n && (FText[q] == '+' || FText[q] == '-')) q++;
      if (q < n && IsDigit(FText[q])) {
        isFloat = true;
        p = q;
        while (p < n && IsDigit(FText[p])) p++;
      }
    }
    return std::make_pair(p, isFloat);
  };
  if (c == '{') {
    Kind = rtGroupStart;
    Text = "{";
    FPos++;
    // Plain text straight after the brace becomes part of this token: "{Arial;}" gives GroupText
    // "Arial;" and the next token is the closing brace.
    size_t p = FPos;
    while (p < n && !IsSpecial(FText[p])) p++;
    GroupText = FText.substr(FPos, p - FPos);
    FPos = p;
    return true;
  }
  if (c == '}') {
    Kind = rtGroupEnd;
    Text = "}";
    FPos++;
    return true;
  }
  if (c == '\\' && FPos + 1 < n) {
    char d = FText[FPos + 1];
    // Two hex digits make one byte: "\'e9" gives 16 * 14 + 9 = 233. Without them the sequence
    // falls through and is read as a control symbol.
    if (d == '\'' && FPos + 3 < n && HexValue(FText[FPos + 2]) >= 0 && HexValue(FText[FPos + 3]) >= 0) {
      Kind = rtHexChar;
      HexCode = static_cast<Byte>(16 * HexValue(FText[FPos + 2]) + HexValue(FText[FPos + 3]));
      Text = String(1, static_cast<char>(HexCode));
      FPos += 4;
      return true;
    }
    if (d == '\\' || d == '{' || d == '}') {
      Kind = rtText;
      Text = String(1, d);
      FPos += 2;
      return true;
    }
    size_t p = FPos + 1;
    if (IsWordChar(d)) {
      while (p < n && IsWordChar(FText[p])) p++;
    } else {
      p++;  // a control symbol such as "\~"
    }
    Text = FText.substr(FPos, p - FPos);
    const auto& words = Keywords();
    auto it = std::find(words.begin(), words.end(), Text);
    Kind = it == words.end() ? rtControl : rtKeyword;
    KeywordIndex = it == words.end() ? -1 : static_cast<Integer>(it - words.begin());
    // For "\b0 text" the word is "\b", After is '0', Param is "0", and the blank is swallowed, so
    // the next token starts at "text".
    After = p < n ? FText[p] : 0;
    // The parameter: an optional "-" and a number.
    size_t q = p;
    if (q < n && FText[q] == '-') q++;
    if (q < n && IsDigit(FText[q])) q = number(q).first;
    Param = FText.substr(p, q - p);
    // One blank ends a control word and is not text.
    if (q < n && FText[q] == ' ') q++;
    FPos = q;
    return true;
  }
  // Digits form a token of their own only where a token starts: "12 pt" gives the number 12 and
  // the text " pt", while "pt 12" stays one text.
  if (IsDigit(c)) {
    auto [p, isFloat] = number(FPos);
    Kind = isFloat ? rtFloat : rtInteger;
    Text = FText.substr(FPos, p - FPos);
    FPos = p;
    return true;
  }
  // Text: up to the next control character, backslash or brace.
  size_t p = FPos + 1;
  while (p < n && !IsSpecial(FText[p])) p++;
  // The scan began one past FPos, so a control character, or a backslash that ends the text, still
  // becomes text and the position always moves on.
  Kind = rtText;
  Text = FText.substr(FPos, p - FPos);
  FPos = p;
  return true;
}

// ---------------------------------------------------------------------------
// Formats

namespace {

constexpr Byte fsBoldBit = 1, fsItalicBit = 2, fsUnderlineBit = 4, fsStrikeBit = 8;
// A font number beyond this is ignored: the font list is not grown up to it.
constexpr Integer MaxFontNumber = 32767;

// What one group changes against the groups around it. An empty FontName and -1 for Color or Size
// mean "inherited"; style and background carry flags of their own, because no style and no
// background are values a group can set.
struct TImportRecord {
  Integer GroupMark = -1;
  String FontName;
  Byte Charset = 1;
  Byte StyleOn = 0, StyleOff = 0;
  Integer Color = -1;
  Integer Size = -1;
  Integer BackColor = -1;
  bool StyleGiven = false;
  bool BackGiven = false;
};

class TRtfRun {
public:
  TRtfRun(const String& Text, TDCImporter* Importer) : P(Text), FImporter(Importer) {}

  void Run() {
    while (P.Next()) Token();
  }

private:
  TDCRtfParser P;
  TDCImporter* FImporter;
  std::vector<TImportRecord> FStack;
  std::vector<std::pair<String, Byte>> FFonts;
  std::vector<Integer> FColors;

  // The control word's number; a written one that is no integer raises the conversion error.
  bool Number(Integer& N) {
    // N keeps the caller's value when there is no number, which is why callers preset -1 and let
    // their range test fail.
    if (P.Param.empty() || P.Param == "-") return false;
    N = StrToInt(P.Param);
    return true;
  }

  // Creates a record when the stack is empty, so formatting outside any group has a place to go.
  TImportRecord& Top() {
    if (FStack.empty()) FStack.emplace_back();
    return FStack.back();
  }

  // Walks the records from the outermost group to the current one, later ones overriding earlier
  // ones, then loads the result into the importer's shared font.
  void Report(const String& Text) {
    if (Text.empty()) return;
    String name;
    Byte charset = 1;
    Integer size = -1, color = -1, back = -1;
    Byte style = 0;
    for (const TImportRecord& r : FStack) {
      if (!r.FontName.empty()) {
        name = r.FontName;
        charset = r.Charset;
      }
      if (r.Size != -1) size = r.Size;
      if (r.Color != -1) color = r.Color;
      // Both masks empty can only come from Plain and clears the inherited style. Otherwise bits
      // are merged: bold outside (1) with "\b0\i" inside gives (1 | 2) & ~1 = 2, italic alone.
      if (r.StyleGiven) style = (r.StyleOn == 0 && r.StyleOff == 0) ? 0 : Byte((style | r.StyleOn) & ~r.StyleOff);
      if (r.BackGiven) back = r.BackColor;
    }
    if (name.empty() && !FFonts.empty()) {
      name = FFonts[0].first;
      charset = FFonts[0].second;
    }
    TFont* f = FImporter->Font();
    // Without any name the shared font keeps the one it had from the piece before.
    if (!name.empty()) f->SetName(name);
    f->SetCharset(charset);
    f->SetSize(size == -1 ? 12 : size);
    f->SetColor(static_cast<TColor>(color == -1 ? 0 : color));
    TFontStyles s;
    if (style & fsBoldBit) s.Include(fsBold);
    if (style & fsItalicBit) s.Include(fsItalic);
    if (style & fsUnderlineBit) s.Include(fsUnderline);
    if (style & fsStrikeBit) s.Include(fsStrikeOut);
    f->SetStyle(s);
    FImporter->ReportPiece(Text, f, static_cast<TColor>(back));
  }

  // Keeps the two masks disjoint: a bit set in one is cleared in the other, so the last control
  // word of a group wins.
  void SetStyle(Byte Bit, bool On) {
    TImportRecord& r = Top();
    if (On) {
      r.StyleOn |= Bit;
      r.StyleOff &= Byte(~Bit);
    } else {
      r.StyleOff |= Bit;
      r.StyleOn &= Byte(~Bit);
    }
    r.StyleGiven = true;
  }

  // Writes explicit defaults instead of "inherited" marks; otherwise size, colour and background
  // of the outer groups would show through again.
  void Plain() {
    TImportRecord& r = Top();
    r.FontName = FFonts.empty() ? String() : FFonts[0].first;
    r.Charset = FFonts.empty() ? 1 : FFonts[0].second;
    r.Size = 12;
    r.Color = 0;
    r.BackColor = -1;
    r.BackGiven = true;
    r.StyleOn = r.StyleOff = 0;
    r.StyleGiven = true;
  }

  // Called at "\rtf". The tokens before "\fonttbl" are dropped, and so is the table's opening
  // brace, which is why the matching closing brace is consumed here too and the format stack stays
  // balanced.
  void FontTable() {
    // Read up to "\fonttbl"; without one the text ends here.
    bool found = false;
    while (P.Next())
      if (P.Kind == rtKeyword && P.Text == "\\fonttbl") {
        found = true;
        break;
      }
    if (!found) return;
    Integer depth = 0, number = -1;
    Byte charset = FFonts.empty() ? 1 : 0;
    bool skip = false;
    while (P.Next()) {
      if (P.Kind == rtGroupStart) {
        depth++;
        String own = Trim(P.GroupText);
        if (!own.empty()) Name(own, number, charset, skip);
        continue;
      }
      if (P.Kind == rtGroupEnd) {
        if (depth == 0) return;
        depth--;
        continue;
      }
      if (P.Kind == rtKeyword && P.Text == "\\f") {
        Integer n = 0;
        if (!Number(n)) continue;
        // The number is still noted, but Skip makes Name drop the entry that follows it.
        skip = n < 0 || n > MaxFontNumber;
        number = n;
        continue;
      }
      if ((P.Kind == rtControl || P.Kind == rtKeyword) && SameText(P.Text, "\\fcharset")) {
        Integer cs = 0;
        charset = TryStrToInt(P.Param, cs) ? static_cast<Byte>(cs) : 0;
        continue;
      }
      // Text at depth 0 or 1 can be a font name; text in groups nested deeper is ignored.
      if ((P.Kind == rtText || P.Kind == rtInteger || P.Kind == rtFloat) && depth <= 1 && !Trim(P.Text).empty())
        Name(P.Text, number, charset, skip);
    }
  }

  // Stores one font and resets the three in-out values for the next. With two fonts stored, number
  // 3 grows the list to four and leaves slot 2 empty; a font without a number is appended.
  void Name(const String& Text, Integer& Number, Byte& Charset, bool& Skip) {
    String name;
    for (char c : Text)
      if (c != ';') name += c;
    name = Trim(name);
    if (!Skip && !name.empty()) {
      if (Number >= 0) {
        if (static_cast<Integer>(FFonts.size()) <= Number) FFonts.resize(static_cast<size_t>(Number) + 1);
        FFonts[static_cast<size_t>(Number)] = {name, Charset};
      } else {
        FFonts.emplace_back(name, Charset);
      }
    }
    Number = -1;
    Skip = false;
    Charset = 0;
  }

  // Packs the components as red + green * 256 + blue * 65536, so 255, 128, 0 gives 33023. Blue
  // completes an entry, and the table's closing brace ends the reading.
  void ColorTable() {
    Integer color = 0;
    bool inColor = false, justAdded = false;
    while (P.Next()) {
      if (P.Kind == rtGroupEnd) return;
      if (P.Kind == rtKeyword && (P.Text == "\\red" || P.Text == "\\green" || P.Text == "\\blue")) {
        Integer v = 0;
        TryStrToInt(P.Param, v);
        // A component is a byte; a damaged table's larger numbers must not spill into the others.
        v = std::clamp<Integer>(v, 0, 255);
        if (P.Text == "\\red") color = v;
        else if (P.Text == "\\green") color += v * 256;
        else {
          color += v * 65536;
          FColors.push_back(color);
          color = 0;
          justAdded = true;
          inColor = false;
          continue;
        }
        inColor = true;
        justAdded = false;
        continue;
      }
      if (P.Kind == rtText)
        for (char c : P.Text)
          if (c == ';') {
            // A semicolon with no components before it is an entry too: ";\red255\green0\blue0;"
            // stores 0 and then 255, so "\cf1" finds the red.
            if (!justAdded && !inColor) FColors.push_back(0);
            justAdded = false;
          }
    }
  }

  // Starts inside a group whose brace is already read. Nested groups raise depth, and the closing
  // brace met at depth 0 is the group's own.
  void SkipGroup() {
    Integer depth = 0;
    while (P.Next()) {
      if (P.Kind == rtGroupStart) depth++;
      else if (P.Kind == rtGroupEnd && depth-- == 0) return;
    }
  }

  void GroupStart() {
    String own = P.GroupText;
    // The group's first word decides: a colour table, a destination to skip, or a group of text.
    if (own.empty()) {
      Integer mark = P.Position();
      if (P.Next() && (P.Kind == rtKeyword || P.Kind == rtControl)) {
        if (P.Text == "\\colortbl") {
          ColorTable();
          return;
        }
        static const String skipped =
            "\\stylesheet;\\pntxta;\\pntxtb;\\propname;\\staticval;\\object;\\*;\\title;\\author;\\operator;\\pict";
        if (Trim(P.Text) != "\\" && skipped.find(P.Text) != String::npos) {
          SkipGroup();
          return;
        }
      }
      // The look-ahead found an ordinary group, so its first token is read again and handled by
      // Token.
      P.Restore(mark);
    }
    FStack.emplace_back();
    if (!own.empty()) Report(own);
  }

  void Keyword() {
    // This refers to the parser's own text, which FontTable overwrites; nothing may use it after
    // that call.
    const String& w = P.Text;
    bool off = P.After == '0';
    if (w == "\\b") SetStyle(fsBoldBit, !off);
    else if (w == "\\i") SetStyle(fsItalicBit, !off);
    else if (w == "\\ul") SetStyle(fsUnderlineBit, !off);
    else if (w == "\\strike") SetStyle(fsStrikeBit, !off);
    else if (w == "\\ulnone") SetStyle(fsUnderlineBit, false);
    else if (w == "\\cf") {
      Integer n = -1;
      Number(n);
      if (n >= 0 && n < static_cast<Integer>(FColors.size())) Top().Color = FColors[static_cast<size_t>(n)];
    } else if (w == "\\highlight") {
      Integer n = -1;
      if (!Number(n)) return;
      TImportRecord& r = Top();
      bool inside = n >= 0 && n < static_cast<Integer>(FColors.size());
      // Entry 0 holding colour 0 counts as no background, as does a number outside the table.
      r.BackColor = inside && !(n == 0 && FColors[0] == 0) ? FColors[static_cast<size_t>(n)] : -1;
      r.BackGiven = true;
    } else if (w == "\\f" || w == "\\pnf") {
      Integer n = -1;
      Number(n);
      if (n >= 0 && n < static_cast<Integer>(FFonts.size())) {
        Top().FontName = FFonts[static_cast<size_t>(n)].first;
        Top().Charset = FFonts[static_cast<size_t>(n)].second;
      }
    } else if (w == "\\fs") {
      Integer size = 12;
      if (P.Param == "-") size = 72;
      else if (!P.Param.empty()) size = StrToInt(P.Param) / 2;
      Top().Size = size;
    } else if (w == "\\line" || w == "\\par") {
      Report("\r\n");
    } else if (w == "\\tab") {
      Report("\t");
    } else if (w == "\\plain") {
      Plain();
    } else if (w == "\\rtf") {
      FontTable();
    }
  }

  void Token() {
    switch (P.Kind) {
      case rtText:
      case rtInteger:
      case rtFloat: Report(P.Text); break;
      case rtKeyword: Keyword(); break;
      case rtGroupStart: GroupStart(); break;
      case rtGroupEnd:
        // A surplus closing brace finds the stack empty and is ignored.
        if (!FStack.empty()) FStack.pop_back();
        break;
      case rtControl:
        if (P.Text == "\\~") Report(" ");
        break;
      // Adjacent hex characters are joined into one piece, so the bytes of a multi-byte character
      // reach the importer together.
      case rtHexChar: {
        String s = P.Text;
        for (;;) {
          Integer mark = P.Position();
          if (!P.Next() || P.Kind != rtHexChar) {
            P.Restore(mark);
            break;
          }
          s += P.Text;
        }
        Report(s);
        break;
      }
    }
  }
};

}  // namespace

// Pieces are reported while the text is being read, so a conversion error can leave here after
// some have already been delivered.
void ImportRtf(const String& Text, TDCImporter* Importer) {
  TRtfRun run(Text, Importer);
  run.Run();
}
