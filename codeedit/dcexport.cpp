/*
 * Builds an RTF document in memory as a list of pieces and writes it out when the document ends.
 * Exporter operations go to TRTFWriterList, where plain items are finished RTF text and object
 * items write themselves at their place in the list. A table sits on a stack while open and takes
 * the text and cell controls meant for it. Font and colour tables grow as content arrives, so they
 * are written only at the end, just after the RTF header piece. Operations must be properly
 * nested, since a Begin usually opens a brace that its End closes, with BeginDocument first and
 * EndDocument last.
 */
#include "codeedit/dcexport.h"

#include "platform/SysUtils.h"

#include <cmath>

IMPLEMENT_CLASS(TDCExporter, p) {}
IMPLEMENT_CLASS(TWriterObject, p) {}
IMPLEMENT_CLASS(TWriterFontObject, p) {}
IMPLEMENT_CLASS(TWriterColorObject, p) {}
IMPLEMENT_CLASS(TWriterTableObject, p) {}
IMPLEMENT_CLASS(TRTFWriterList, p) {}
IMPLEMENT_CLASS(TDCRTFExporter, p) {}

namespace {
const char CRLF[] = "\r\n";
// Indexed by a table's Frame value, 0 to 8; the words follow "\trowd\" in each row header, so the
// first one carries no backslash.
const char* const RowBorders[] = {"void",    "trbrdrt", "trbrdrb", "trbrdrh", "trbrdrl", "trbrdrr", "trbrdrv",
                                  "trbrdrt\\trbrdrb\\trbrdrh\\trbrdrl\\trbrdrr\\trbrdrv",
                                  "trbrdrt\\trbrdrb\\trbrdrh\\trbrdrl\\trbrdrr\\trbrdrv"};
const char* const Alignments[] = {"ql", "qc", "qr", "qj"};
// Indexed by link kind. EndLink writes no window for kind 1, so the empty entry serves kinds above
// 2.
const char* const LinkWindows[] = {"main", "", "second"};

void Write(TStream* Stream, const String& S) {
  if (!S.empty()) Stream->WriteBuffer(S.data(), static_cast<Integer>(S.size()));
}
}  // namespace

void TDCExporter::WriteToStream(const String& S) { Write(FStream, S); }

void TWriterObject::WriteString(TStream* Stream, const String& S) { Write(Stream, S); }

// ---------------------------------------------------------------------------
// Fonts and colours

TWriterFontObject::TWriterFontObject() : FFonts(new TStringList) {
  // Font 0 exists even when no font is asked for, and WriteRule relies on it. Its entry includes
  // "\fnil", so a plain "Times New Roman" does not match it and gets an entry of its own. The
  // attached object is the charset number in pointer form and must never be dereferenced or
  // deleted.
  FFonts->AddObject("\\fnil Times New Roman", reinterpret_cast<TObject*>(NativeInt(1)));
}

TWriterFontObject::~TWriterFontObject() { delete FFonts; }

// Only the name is compared, so a name keeps the charset of its first request. Entries are only
// appended, which keeps indexes already written into the text valid.
Integer TWriterFontObject::IndexOf(const String& Name, Byte Charset) {
  for (Integer i = 0; i < FFonts->Count(); i++)
    if (FFonts->Strings(i) == Name) return i;
  return FFonts->AddObject(Name, reinterpret_cast<TObject*>(NativeInt(Charset)));
}

void TWriterFontObject::WriteTo(TStream* Stream) {
  String s = String("{\\fonttbl") + CRLF;
  // The position in the list is the font number: "Arial" added first after the default with
  // charset 1 gives "{\f1\fcharset1 Arial;}".
  for (Integer i = 0; i < FFonts->Count(); i++)
    s += "{\\f" + IntToStr(i) + "\\fcharset" + IntToStr(Integer(reinterpret_cast<NativeInt>(FFonts->Objects(i)))) +
         " " + FFonts->Strings(i) + ";}" + CRLF;
  WriteString(Stream, s + "}" + CRLF);
}

TWriterColorObject::TWriterColorObject() : FColors(new TStringList) {}

TWriterColorObject::~TWriterColorObject() { delete FColors; }

Integer TWriterColorObject::IndexOf(TColor Color) {
  // The low byte of a TColor is red, so 0x0000FF becomes "red255\green0\blue0". The leading
  // backslash is added by WriteTo. Equal colours share an entry, and the first colour gets index
  // 0.
  auto rgb = static_cast<unsigned>(ColorToRGB(Color));
  String entry = "red" + IntToStr(Integer(rgb & 0xFF)) + "\\green" + IntToStr(Integer((rgb >> 8) & 0xFF)) + "\\blue" +
                 IntToStr(Integer((rgb >> 16) & 0xFF));
  Integer i = FColors->IndexOf(entry);
  return i >= 0 ? i : FColors->Add(entry);
}

void TWriterColorObject::WriteTo(TStream* Stream) {
  if (FColors->Count() == 0) return;
  String s = String("{\\colortbl") + CRLF;
  for (Integer i = 0; i < FColors->Count(); i++) s += "\\" + FColors->Strings(i) + ";" + CRLF;
  WriteString(Stream, s + "}" + CRLF);
}

// ---------------------------------------------------------------------------
// Tables

TWriterTableObject::TWriterTableObject(Integer A, Integer B, Integer Frame, Integer D, Integer E)
    : FParams{A, B, Frame, D, E}, FRows(new TStringList) {}

TWriterTableObject::~TWriterTableObject() {
  // Each row's attached cell list belongs to the table and is freed here, because the string list
  // only refers to it.
  for (Integer i = 0; i < FRows->Count(); i++) delete FRows->Objects(i);
  delete FRows;
}

// A "cell" opens a new cell in the last row; the other accepted word starts a new row. Value must
// hold the width beforehand: width 20 adds "20=", and TakeText then appends the content, so "ab"
// makes it "20=ab".
void TWriterTableObject::BeginControl(const String& Word) {
  if (Word == "cell") {
    if (FRows->Count() == 0) return;
    auto* cells = static_cast<TStringList*>(FRows->Objects(FRows->Count() - 1));
    cells->Add(IntToStr(Value.AsInteger()) + "=");
  } else {
    // A Frame outside 0 to 8 falls back to entry 0, which keeps the index within RowBorders.
    Integer frame = FParams[2] >= 0 && FParams[2] <= 8 ? FParams[2] : 0;
    FRows->AddObject(String("{\\trowd\\") + RowBorders[frame], new TStringList);
  }
}

// Returns true even for text it drops, so while the table is on top of the stack nothing slips
// past it into the main list.
bool TWriterTableObject::TakeText(const String& S) {
  // Text before the first cell has no place in the table.
  if (FRows->Count() == 0) return true;
  auto* cells = static_cast<TStringList*>(FRows->Objects(FRows->Count() - 1));
  if (cells->Count() > 0) cells->SetStrings(cells->Count() - 1, cells->Strings(cells->Count() - 1) + S);
  return true;
}

void TWriterTableObject::WriteTo(TStream* Stream) {
  if (FRows->Count() == 0) {
    // Even a table without rows needs its opening brace, because EndTable adds the closing one to
    // the list.
    WriteString(Stream, "{");
    return;
  }
  String s = String("{\\par") + CRLF;
  for (Integer r = 0; r < FRows->Count(); r++) {
    auto* cells = static_cast<TStringList*>(FRows->Objects(r));
    s += FRows->Strings(r) + CRLF;
    // RTF wants the right edge of each cell, not its width, so widths are summed. Widths 20 and 40
    // give 20 * 56.7 / 2 = 567 and then 567 + 1134 = 1701. The sum stays fractional, so rounding
    // errors do not build up; width 0 counts as 250.
    double edge = 0;
    for (Integer c = 0; c < cells->Count(); c++) {
      String cell = cells->Strings(c);
      Integer w = StrToIntDef(cell.substr(0, cell.find('=')), 0);
      edge += (w == 0 ? 250 : w) * 56.7 / 2;
      s += "\\cellx" + IntToStr(static_cast<Integer>(std::nearbyint(edge))) + CRLF;
    }
    // A second pass is needed because RTF expects all cell edges of a row before its first
    // content. The split is at the first "=", so "20=a=b" keeps "a=b" as text.
    for (Integer c = 0; c < cells->Count(); c++) {
      String cell = cells->Strings(c);
      s += "\\pard \\intbl " + cell.substr(cell.find('=') + 1) + "\\cell" + CRLF;
    }
    s += String("\\row\\pard}") + CRLF;
  }
  WriteString(Stream, s);
}

// ---------------------------------------------------------------------------
// The writer list

TRTFWriterList::TRTFWriterList()
    : FStack(new TStringList),
      FFonts(new TWriterFontObject),
      FColors(new TWriterColorObject),
      FTopics(new TStringList),
      FKeywords(new TStringList) {
  FTopics->SetSorted(true);
  FKeywords->SetSorted(true);
}

TRTFWriterList::~TRTFWriterList() {
  // Writers are freed only here; the stack and the list itself merely refer to them.
  for (TWriterObject* o : FOwned) delete o;
  delete FStack;
  delete FFonts;
  delete FColors;
  delete FTopics;
  delete FKeywords;
}

TWriterObject* TRTFWriterList::TopWriter() const {
  return FStack->Count() ? static_cast<TWriterObject*>(FStack->Objects(FStack->Count() - 1)) : nullptr;
}

void TRTFWriterList::AddText(const String& S) {
  if (S.empty()) return;
  // Only the innermost open writer is offered the text; if it declines, the text becomes an item
  // of the list.
  if (TWriterObject* top = TopWriter())
    if (top->TakeText(S)) return;
  Add(S);
}

// Fonts and colours come first and turn ControlValue into a table index, so a first named font
// opens "{\f1 ". Other words go to the innermost stacked writer that accepts them. What remains
// opens a group: "b" gives "{\b ", and an empty word gives a bare brace. Set ControlValue, and
// Charset for fonts, before the call.
void TRTFWriterList::BeginControl(const String& Word) {
  if (FFonts->Accepts(Word)) {
    Integer i = FFonts->IndexOf(ControlValue.AsString(), Charset);
    AddText("{\\" + Word + IntToStr(i) + " ");
    return;
  }
  if (FColors->Accepts(Word)) {
    Integer i = FColors->IndexOf(static_cast<TColor>(ControlValue.AsInteger()));
    AddText("{\\" + Word + IntToStr(i) + " ");
    return;
  }
  // Searching from the top gives rows and cells of a nested table to that table and not to the
  // outer one.
  for (Integer i = FStack->Count() - 1; i >= 0; i--) {
    auto* o = static_cast<TWriterObject*>(FStack->Objects(i));
    if (!o->Accepts(Word)) continue;
    // Must precede the call, since the table reads the cell width from Value.
    o->Value = ControlValue;
    o->BeginControl(Word);
    return;
  }
  AddText(Word.empty() ? String("{") : "{\\" + Word + " ");
  // RTF readers ignore line breaks between tokens, so this only keeps the output readable.
  AddText(CRLF);
}

// Mirrors BeginControl: a stacked writer that accepts the word handles the end itself, otherwise
// the group is closed. An empty word gives "}", and "par" gives "\par}", which puts the control
// word inside the group before it ends.
void TRTFWriterList::EndControl(const String& Word) {
  for (Integer i = FStack->Count() - 1; i >= 0; i--) {
    auto* o = static_cast<TWriterObject*>(FStack->Objects(i));
    if (!o->Accepts(Word)) continue;
    o->EndControl(Word);
    return;
  }
  AddText(Word.empty() ? String("}") : "\\" + Word + "}");
}

// Takes ownership of Writer. Its item in the list fixes where its output appears, and its stack
// entry makes it receive text until PopWriter.
void TRTFWriterList::PushWriter(TWriterObject* Writer) {
  FOwned.push_back(Writer);
  AddObject(String(), Writer);
  FStack->AddObject(String(), Writer);
}

void TRTFWriterList::PopWriter() {
  // Only the stack entry goes; the writer is still an item of the list and must live until
  // WriteToStream has run.
  if (FStack->Count()) FStack->Delete(FStack->Count() - 1);
}

void TRTFWriterList::AddTopic(const String& Name) {
  String mark = "{\\_page\\" + Name + "}";
  // Inside a table the mark is cell text like any other.
  if (TWriterObject* top = TopWriter())
    if (top->TakeText(mark)) return;
  // Item numbers are recorded in rising order, which lets WriteToStream match them with a single
  // cursor.
  FTopicItems.push_back(Add(mark));
}

void TRTFWriterList::WriteTopic(TStream* Stream, const String& Piece) {
  String name;
  size_t page = Piece.find("_page");
  // Skips "_page" and the backslash after it: in "{\_page\Intro}" the word starts at 2, so the
  // name is read from 8 and, without braces, is "Intro".
  for (char c : Piece.substr(std::min(Piece.size(), page + 6)))
    if (c != '{' && c != '}') name += c;
  // Each footnote is a raised mark followed by its text, for example "\super #{\footnote {\super #
  // }Intro}". Help compilers tell topic id, title and keywords apart by the mark.
  auto footnote = [&](const String& Mark, const String& Text) {
    Write(Stream, "\\super " + Mark + "{\\footnote {\\super " + Mark + " }" + Text + "}");
  };
  Write(Stream, "{\\page}");
  footnote("#", name);
  // The title footnote drops digits, so topic "Intro2" is titled "Intro" while its id keeps the
  // full name.
  String noDigits;
  for (char c : name)
    if (c < '0' || c > '9') noDigits += c;
  footnote("$", noDigits);
  String keywords;
  for (Integer k = 0; k < FKeywords->Count(); k++) {
    const String& entry = FKeywords->Strings(k);
    // Entries have the form "topic!keyword". For Intro, "Intro!setup" and "Intro!start" yield
    // "setup;start"; including the "!" in the prefix keeps "Intro2!x" out.
    if (entry.rfind(name + "!", 0) != 0) continue;
    if (!keywords.empty()) keywords += ";";
    keywords += entry.substr(name.size() + 1);
  }
  if (!keywords.empty()) footnote("K", "{" + keywords + "}");
  footnote("A", name);
}

void TRTFWriterList::WriteToStream(TStream* Stream) {
  size_t topic = 0;
  for (Integer i = 0; i < Count(); i++) {
    if (auto* o = dynamic_cast<TWriterObject*>(Objects(i))) {
      o->WriteTo(Stream);
      continue;
    }
    const String& piece = Strings(i);
    if (topic < FTopicItems.size() && FTopicItems[topic] == i) {
      topic++;
      WriteTopic(Stream, piece);
      continue;
    }
    Write(Stream, piece);
    // The header piece opens the document, and by now every font and colour used has its index, so
    // both tables are complete.
    if (piece.find("rtf1\\ansi") != String::npos) {
      FFonts->WriteTo(Stream);
      FColors->WriteTo(Stream);
    }
  }
}

// ---------------------------------------------------------------------------
// The RTF exporter

TDCRTFExporter::TDCRTFExporter(TStream* AStream) : TDCExporter(AStream), FWriter(new TRTFWriterList) {}

TDCRTFExporter::~TDCRTFExporter() { delete FWriter; }

void TDCRTFExporter::Group(const String& Text) {
  FWriter->AddText("{\\" + Text + "}");
  FWriter->AddText(CRLF);
}

// The text goes in as RTF. Plain text must pass through EscapeText first, or its braces and
// backslashes would be read as markup.
void TDCRTFExporter::WriteText(const String& S) { FWriter->AddText(S); }

// Turns plain text into RTF: "a{b" becomes "a\{b", byte 0xE9 becomes "\'e9", and a line feed
// becomes "\'0a".
String TDCRTFExporter::EscapeText(const String& S) {
  static const char Hex[] = "0123456789abcdef";
  String out;
  out.reserve(S.size());
  for (char c : S) {
    // Unsigned, so that bytes from 128 up pass the range test correctly and index Hex within 0 to
    // 15.
    auto b = static_cast<unsigned char>(c);
    if (c == '\t') {
      // The trailing space ends the control word; without it a following letter would be read as
      // part of "\tab".
      out += "\\tab ";
      continue;
    }
    // RTF is 7-bit: other bytes go as escapes of the document's code page, which strict readers need.
    if (b < 32 || b >= 128) {
      out += "\\'";
      out += Hex[b >> 4];
      out += Hex[b & 15];
      continue;
    }
    if (c == '\\' || c == '{' || c == '}') out += '\\';
    out += c;
  }
  return out;
}

void TDCRTFExporter::BeginParagraph(Integer Alignment) {
  // Opens for example "{\par \qc " for alignment 1; values outside 0 to 3 are written as left
  // aligned.
  FWriter->BeginControl(String("par \\") + Alignments[Alignment >= 0 && Alignment <= 3 ? Alignment : 0]);
}
void TDCRTFExporter::EndParagraph() { FWriter->EndControl("par\\pard"); }
void TDCRTFExporter::BeginGroup() { FWriter->BeginControl(String()); }
void TDCRTFExporter::WriteHeading() {
  Group("keepn\\par");
  // Closes a group opened before the call, for example by BeginGroup; this method opens none that
  // stays open.
  FWriter->EndControl(String());
}
void TDCRTFExporter::WriteLineBreak() {
  FWriter->BeginControl("line");
  FWriter->EndControl(String());
}
void TDCRTFExporter::BeginFont(const String& Name) { BeginFontCharset(Name, 1); }
void TDCRTFExporter::BeginFontCharset(const String& Name, Byte Charset) {
  FWriter->ControlValue = Variant(Name);
  FWriter->Charset = Charset;
  FWriter->BeginControl("f");
}
void TDCRTFExporter::EndFont() { FWriter->EndControl(String()); }
void TDCRTFExporter::BeginBigger() {
  // Sizes are in half-points, as "\fs" expects: from the initial 24, or 12 points, one step up
  // writes "fs30". EndBigger must undo the step, because the closing brace restores the size only
  // for the reader.
  FFontSize += 6;
  FWriter->BeginControl("fs" + IntToStr(FFontSize));
}
void TDCRTFExporter::EndBigger() {
  FFontSize -= 6;
  FWriter->EndControl(String());
}
void TDCRTFExporter::BeginSmaller() {
  FFontSize -= 6;
  // Only the written size is held at 1 or more. FFontSize may drop lower, so that each EndSmaller
  // returns to the exact earlier value: four nested steps reach 0 and write "fs1".
  FWriter->BeginControl("fs" + IntToStr(FFontSize < 1 ? 1 : FFontSize));
}
void TDCRTFExporter::EndSmaller() {
  FFontSize += 6;
  FWriter->EndControl(String());
}
// Points are doubled into half-points, so 10 gives "fs20". FFontSize does not change, which is why
// EndFontSize only closes the group.
void TDCRTFExporter::BeginFontSize(Integer Points) { FWriter->BeginControl("fs" + IntToStr(2 * Points)); }
void TDCRTFExporter::EndFontSize() { FWriter->EndControl(String()); }
void TDCRTFExporter::BeginItalic() { FWriter->BeginControl("i"); }
void TDCRTFExporter::EndItalic() { FWriter->EndControl(String()); }
void TDCRTFExporter::BeginBold() { FWriter->BeginControl("b"); }
void TDCRTFExporter::EndBold() { FWriter->EndControl(String()); }
void TDCRTFExporter::BeginUnderline() { FWriter->BeginControl("ul"); }
void TDCRTFExporter::EndUnderline() { FWriter->EndControl(String()); }
void TDCRTFExporter::BeginStrike() { FWriter->BeginControl("strike"); }
void TDCRTFExporter::EndStrike() { FWriter->EndControl(String()); }
// Leaves one group open for the whole list, while the numbering groups inside it are complete. The
// "\pntxta ." part puts a dot after each number.
void TDCRTFExporter::BeginNumberedList() {
  FWriter->BeginControl(String());
  Group("par");
  Group("pntext");
  Group("pn\\pnlvlbody\\pnstart1{\\pntxta .}");
}
void TDCRTFExporter::EndNumberedList() { FWriter->EndControl(String()); }
void TDCRTFExporter::BeginBulletList() {
  FWriter->BeginControl(String());
  Group("par");
  Group("pntext");
  Group("pn\\pnlvlblt");
}
void TDCRTFExporter::EndBulletList() { FWriter->EndControl(String()); }
void TDCRTFExporter::BeginBulletItem() {
  FWriter->BeginControl(String());
  Group("pntext");
  Group("pntxtb\\'b7");
}
// Closes the item's group with "\par}", so the paragraph ends inside it.
void TDCRTFExporter::EndBulletItem() { FWriter->EndControl("par"); }
void TDCRTFExporter::BeginNumberedItem() {
  FWriter->BeginControl(String());
  Group("pntext");
  Group("pntxtb\\pndec");
}
void TDCRTFExporter::EndNumberedItem() { FWriter->EndControl("par"); }
void TDCRTFExporter::BeginIndent() { FWriter->BeginControl("pard\\li500"); }
void TDCRTFExporter::EndIndent() { FWriter->EndControl("par"); }
void TDCRTFExporter::BeginSubscript() { FWriter->BeginControl("sub"); }
void TDCRTFExporter::EndSubscript() { FWriter->EndControl(String()); }
void TDCRTFExporter::BeginSuperscript() { FWriter->BeginControl("super"); }
void TDCRTFExporter::EndSuperscript() { FWriter->EndControl(String()); }
void TDCRTFExporter::BeginColor(TColor Color) {
  FWriter->ControlValue = Variant(static_cast<Integer>(Color));
  FWriter->BeginControl("cf");
}
void TDCRTFExporter::EndColor() { FWriter->EndControl(String()); }
void TDCRTFExporter::BeginHighlight(TColor Color) {
  FWriter->ControlValue = Variant(static_cast<Integer>(Color));
  FWriter->BeginControl("highlight");
}
void TDCRTFExporter::EndHighlight() { FWriter->EndControl(String()); }
void TDCRTFExporter::BeginLink(const String& Target, Byte Kind) {
  FWriter->BeginControl(Kind == 1 ? "ul" : "uldb");
  // The target is kept until EndLink because it must follow the visible text. There is a single
  // slot, so links cannot be nested.
  FLinkTarget = Target;
  FLinkKind = Kind;
}
// Adds the target as hidden text and then closes the link's group: target Intro of kind 0 gives
// "{\v Intro>main}", and kind 1 gives "{\v Intro}".
void TDCRTFExporter::EndLink() {
  if (FLinkKind == 1) Group("v " + FLinkTarget);
  else Group("v " + FLinkTarget + ">" + LinkWindows[FLinkKind <= 2 ? FLinkKind : 1]);
  FWriter->EndControl(String());
}
void TDCRTFExporter::BeginTable(Integer A, Integer B, Integer Frame, Integer D, Integer E) {
  FWriter->PushWriter(new TWriterTableObject(A, B, Frame, D, E));
}
void TDCRTFExporter::EndTable() {
  // Popping comes first, so that the closing brace lands after the table and is not taken as text
  // of its last cell.
  FWriter->PopWriter();
  FWriter->EndControl(String());
}
// With a table open this word is a key that the table accepts, not output. EndRow and EndCell then
// write nothing, since the table adds the row and cell endings in its own WriteTo.
void TDCRTFExporter::BeginRow() { FWriter->BeginControl("\\trowd\\"); }
void TDCRTFExporter::EndRow() { FWriter->EndControl("\\trowd\\"); }
void TDCRTFExporter::BeginCell(Integer Width) {
  FWriter->ControlValue = Variant(Width);
  FWriter->BeginControl("cell");
}
void TDCRTFExporter::EndCell() { FWriter->EndControl("cell"); }
// Opens two nested groups, the document and its default formatting, which EndDocument closes.
// SpaceBefore and SpaceAfter must be set before this call, and values of 0 or less are left out.
void TDCRTFExporter::BeginDocument() {
  FWriter->BeginControl("rtf1\\ansi");
  String plain = "plain";
  if (SpaceBefore > 0) plain += "\\sb" + IntToStr(SpaceBefore);
  if (SpaceAfter > 0) plain += "\\sa" + IntToStr(SpaceAfter);
  FWriter->BeginControl(plain);
}
void TDCRTFExporter::EndDocument() {
  FWriter->EndControl(String());
  FWriter->EndControl(String());
  // The first output to the stream, made after both groups are closed so that the list is
  // complete.
  FWriter->WriteToStream(Stream());
}
void TDCRTFExporter::BeginTopic(const String& Name) {
  FWriter->BeginControl(String());
  // The mark comes right after the topic's opening brace, so the page break and footnotes precede
  // the topic's text.
  FWriter->AddTopic(Name);
  FWriter->AddText(CRLF);
}
void TDCRTFExporter::EndTopic() { FWriter->EndControl(String()); }
void TDCRTFExporter::WriteSpaces(Integer Count) {
  // The test also guards the cast, as a negative count would turn into a huge size.
  if (Count > 0) FWriter->AddText(String(static_cast<size_t>(Count), ' '));
}
// The braces are escaped so that "{bmc name}" survives as literal text, which a help compiler
// replaces with the picture.
void TDCRTFExporter::WriteBitmap(const String& Name) { FWriter->AddText(" \\{bmc " + Name + "\\}"); }
// Draws the rule as a nearly empty paragraph with a top border, using font 0 at 1 point to keep it
// thin.
void TDCRTFExporter::WriteRule() { FWriter->AddText("\\par\\pard\\brdrt\\brdrs{\\f0\\fs2\\cf0  }\\par\\pard "); }
void TDCRTFExporter::WriteExecLink(const String& Text, const String& FileName) {
  // The visible text is followed by a hidden macro call. Both arguments are inserted unescaped, so
  // they must already be valid RTF.
  FWriter->AddText("{\\uldb " + Text + "}{\\v *!ExecFile('" + FileName + "')}");
}
