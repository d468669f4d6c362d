// The page writer: one table of the grid's rows, a line per table row.
#include "dbgrid/dxGrExpt.h"

#include "platform/Graphics.h"
#include "platform/SysUtils.h"

#include <cstring>

IMPLEMENT_CLASS(TdxDBGridExportHTML, p) {}

void TdxDBGridExportHTML::WriteText(const String& S) { WriteBytes(S.data(), S.size()); }

// Callers join a whole table row into one string before passing it, so the CR LF added here is
// what makes a row one line.
void TdxDBGridExportHTML::WriteLine(const String& S) { WriteText(S + "\r\n"); }

// Close is built in the opposite order to Open so that the tags nest: a bold, underlined font
// opens B then U and closes U then B. Both strings are cleared first, so a plain font leaves both
// empty whatever the caller passed in.
void TdxDBGridExportHTML::FontStyleTags(TFont* Font, String& Open, String& Close) {
  TFontStyles style = Font->Style();
  Open.clear();
  Close.clear();
  if (style.Contains(fsBold)) Open += "<B>";
  if (style.Contains(fsItalic)) Open += "<I>";
  if (style.Contains(fsUnderline)) Open += "<U>";
  if (style.Contains(fsStrikeOut)) Open += "<STRIKE>";
  if (style.Contains(fsStrikeOut)) Close += "</STRIKE>";
  if (style.Contains(fsUnderline)) Close += "</U>";
  if (style.Contains(fsItalic)) Close += "</I>";
  if (style.Contains(fsBold)) Close += "</B>";
}

String TdxDBGridExportHTML::AlignmentName(TAlignment Alignment) {
  switch (Alignment) {
    case taRightJustify: return "RIGHT";
    case taCenter: return "CENTER";
    default: return "LEFT";
  }
}

// Alternates between copying a run and replacing one character. For A&B the first run is one
// character, the ampersand adds its entity, the second run takes the B, and from reaches 3, which
// ends the loop.
String TdxDBGridExportHTML::Escape(const String& S) {
  // Plain runs go in whole, not a character at a time: a page of long texts is mostly runs.
  String out;
  // Only a lower bound: each replacement is longer than the character it stands for, so the string
  // may still grow.
  out.reserve(S.size());
  const char* text = S.c_str();
  for (size_t from = 0; from < S.size();) {
    // Stops at a character to replace, at a NUL inside the text, or at its end.
    const size_t run = std::strcspn(text + from, "&<>\"\r\n");
    out.append(text + from, run);
    from += run;
    if (from >= S.size()) break;
    switch (text[from]) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      // A row is one line of the page: line breaks in a text are written as references, which show the same.
      case '\r': out += "&#13;"; break;
      case '\n': out += "&#10;"; break;
      // Only a NUL inside the text gets here: strcspn stops at it as at the end of a string, while
      // from is still below S.size(). Copying it and stepping over it keeps the text behind it.
      default: out += text[from];
    }
    from++;
  }
  return out;
}

String TdxDBGridExportHTML::FontFamily(TFont* Font) {
  // A style sheet takes no entities: what would end the declaration, the rule or the tag is left out.
  String family;
  // The cast keeps bytes from 0x80 up where char is signed. The range test must come first,
  // because strchr also finds the terminating NUL of its own list.
  for (char ch : Font->Name())
    if (static_cast<unsigned char>(ch) >= 0x20 && !std::strchr("\"<>&;{}", ch)) family += ch;
  return family;
}

// Escapes the text itself, so callers pass it plain. Empty text becomes a non-breaking space,
// since browsers may draw a cell without content with no border.
String TdxDBGridExportHTML::Styled(TFont* Font, const String& Text) {
  if (Text.empty()) return "&nbsp;";
  String open, close;
  FontStyleTags(Font, open, close);
  return open + Escape(Text) + close;
}

// ColorToRGB resolves system colours and leaves red in the lowest byte, so the bytes are written
// from low to high to get the page's red, green, blue order: 0x0080FF becomes FF8000. clNone is
// written as black.
String TdxDBGridExportHTML::Hex(TColor Color) {
  Cardinal rgb = Color == clNone ? 0 : Cardinal(ColorToRGB(Color));
  static const char digits[] = "0123456789ABCDEF";
  String hex;
  for (int shift : {0, 8, 16}) {
    hex += digits[(rgb >> (shift + 4)) & 0xF];
    hex += digits[(rgb >> shift) & 0xF];
  }
  return hex;
}

// One cell stands for one group level; the row writers repeat it to push a row to the right.
String TdxDBGridExportHTML::IndentCell(TColor Color) const {
  return "<TD NOWRAP BGCOLOR=#" + Hex(Color) + " WIDTH=10></TD>";
}

// ---------------------------------------------------------------------------

void TdxDBGridExportHTML::WriteHeader() {
  // Builds one rule of the style sheet. The class names must match the class attributes that the
  // row writers put on their TR tags.
  auto style = [](const String& cls, TFont* font, TColor color) {
    return "." + cls + "{font-family: " + FontFamily(font) + "; font-size: " + IntToStr(font->Size()) + "pt; color: #" +
           Hex(color) + "}";
  };
  WriteLine("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2//EN\">");
  WriteLine("<HTML>");
  WriteLine("<HEAD>");
  WriteLine("<TITLE>" + Escape(Grid->Name()) + "</TITLE> ");
  // Without a declared code page a browser guesses one and may misread the text; after the title, which
  // readers of the page expect on the fourth line (browsers look for the code page anywhere in the head).
  WriteLine("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">");
  WriteLine("<STYLE>");
  // The comment marks keep a browser that does not know STYLE from showing the rules as text.
  WriteLine("<!--");
  WriteLine(style("Band", Grid->BandFont(), Grid->BandFont()->Color()));
  WriteLine(style("Header", Grid->HeaderFont(), Grid->HeaderFont()->Color()));
  WriteLine(style("Footer", Grid->Font(), Grid->Font()->Color()));
  WriteLine(style("RowFooter", Grid->Font(), Grid->RowFooterTextColor()));
  WriteLine(style("Group", Grid->Font(), Grid->GroupNodeTextColor()));
  WriteLine("-->");
  WriteLine("</STYLE>");
  WriteLine("</HEAD> ");
  WriteLine("<BODY BGCOLOR=#C0C0C0>");
  // A single border is drawn by an outer table of one cell. WriteEnd tests the same property to
  // close it, so BorderStyle must not change between the two calls.
  if (Grid->BorderStyle() == bsSingle)
    WriteLine("<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=1 BGCOLOR=#C0C0C0><TR><TD>");
  // Without grid lines the cells touch and have no border. With Ctl3D the table's own border draws
  // the lines; otherwise a spacing of 1 lets the table's background show between the cells as
  // lines.
  String attributes = !Grid->ShowGrid() ? "BORDER=0 CELLSPACING=0 CELLPADDING=2"
                      : Grid->Ctl3D()   ? "BORDER=1 CELLSPACING=0 CELLPADDING=1"
                                        : "BORDER=0 CELLSPACING=1 CELLPADDING=2";
  WriteLine("<TABLE " + attributes + " BGCOLOR=#C0C0C0>");
}

void TdxDBGridExportHTML::WriteBandAndHeaderRows() {
  const Integer g = GroupCount();
  // One cell covers the indent columns of all group levels, so that captions stand above their
  // data cells. Without grouping it is left out altogether, as a span of 0 is no empty cell.
  const String groupSpan = g > 0 ? "<TD NOWRAP WIDTH=10 COLSPAN=" + IntToStr(g) + "></TD>" : String();
  if (Grid->ShowBands()) {
    String line = "<TR VALIGN=\"TOP\" class=\"Band\" BGCOLOR=#" + Hex(Grid->BandColor()) + ">" + groupSpan;
    for (Integer b = 0; b < Grid->GetVisibleBandCount(); b++)
      // A band with none of its columns shown spans nothing (a span of 0 would take a column).
      if (BandPositionCount(b) > 0)
        line += "<TD NOWRAP COLSPAN=" + IntToStr(BandPositionCount(b)) + " ALIGN=\"" +
              AlignmentName(Grid->GetVisibleBandAlignment(b)) + "\" HEIGHT=" + IntToStr(Grid->BandHeight()) + ">" +
              Styled(Grid->BandFont(), Grid->GetVisibleBandCaption(b)) + "</TD>";
    WriteLine(line + "</TR>");
  }
  if (Grid->ShowHeader()) {
    String line = "<TR VALIGN=\"TOP\" class=\"Header\" BGCOLOR=#" + Hex(Grid->HeaderColor()) + ">" + groupSpan;
    // Data cells carry no width, so the widths given here are what sizes the columns below.
    for (Integer c : ShownColumns())
      line += "<TD NOWRAP WIDTH=" + IntToStr(Grid->GetColumnDisplayWidth(c)) + " ALIGN=\"" +
              AlignmentName(Grid->Columns(c)->HeaderAlignment()) + "\">" +
              Styled(Grid->HeaderFont(), Grid->GetHeaderCaption(c)) + "</TD>";
    WriteLine(line + "</TR>");
  }
}

// Builds what is the same for a column in each data row just once, so that WriteNode only adds the
// text. After the first call the flag returns at once, and later changes to columns or fonts do
// not show while it stays set.
void TdxDBGridExportHTML::PrepareCells() {
  if (FPrepared) return;
  FPrepared = true;
  FCells.clear();
  for (Integer c : ShownColumns()) {
    TdxTreeListColumn* column = Grid->Columns(c);
    TFont* font = Grid->GetColumnFont(c);
    DataCell cell;
    cell.Column = c;
    cell.Field = ColumnField(c);
    FontStyleTags(font, cell.StyleOpen, cell.StyleClose);
    cell.Open = "<TD NOWRAP ALIGN=\"" + AlignmentName(column->Alignment()) + "\" BGCOLOR=#" + Hex(column->Color()) +
                "><FONT STYLE=\"font-family: " + FontFamily(font) + "; font-size: " + IntToStr(font->Size()) +
                "pt; color: #" + Hex(font->Color()) + "\">";
    FCells.push_back(cell);
  }
}

// Writes a node with children as a single group line, and anything else as a data row followed by
// its row footers. A null Node is written as a data row too, with CellText getting the null, but
// has no footers.
void TdxDBGridExportHTML::WriteNode(TdxTreeListNode* Node) {
  const Integer g = GroupCount();
  PrepareCells();
  if (Node && Node->HasChildren()) {
    const Integer level = Node->Level();
    String line = "<TR class=\"Group\" BGCOLOR=#" + Hex(Grid->GroupNodeColor()) + ">";
    // With 2 group levels and 4 columns, a group at level 1 gets one indent cell and a cell
    // spanning 4 + 2 - 1 = 5. That makes 6, the same as the 2 indents and 4 cells of a data row.
    for (Integer l = 0; l < level; l++) line += IndentCell(Grid->GroupNodeColor());
    // Spans as many columns as a data row holds below the group's indent.
    line += "<TD NOWRAP ALIGN=\"LEFT\" COLSPAN=" + IntToStr(Integer(FCells.size()) + g - level) + ">" +
            Styled(Grid->Font(), GroupText(Node)) + "</TD>";
    WriteLine(line + "</TR>");
    return;
  }
  String line = "<TR>";
  for (Integer l = 0; l < g; l++) line += IndentCell(Grid->GroupNodeColor());
  for (const DataCell& cell : FCells) {
    const String text = CellText(Node, cell.Column, cell.Field);
    line += cell.Open;
    // Tested on the raw text, so that an empty cell gets the space without style tags around it.
    if (text.empty())
      line += "&nbsp;";
    else
      line += cell.StyleOpen + Escape(text) + cell.StyleClose;
    line += "</FONT></TD>";
  }
  WriteLine(line + "</TR>");
  if (!Node) return;
  // The column found here takes up the indent columns that a row footer leaves over.
  const Integer first = Grid->GetColumnAt(0, 0, 0);
  for (Integer f = 0; f < Grid->GetRowFooterCount(Node); f++) {
    const Integer level = Grid->GetRowFooterLevel(Node, f);
    String footer = "<TR class=\"RowFooter\" BGCOLOR=#" + Hex(Grid->RowFooterColor()) + ">";
    // A footer is indented one cell deeper than its level, and the first column spans the rest.
    // With 2 group levels and 4 columns, level 0 gives 1 indent, a span of 2 and 3 more cells,
    // which is 6 in all; level 1 gives 2 + 1 + 3.
    for (Integer l = 0; l <= level; l++) footer += IndentCell(Grid->GroupNodeColor());
    for (const DataCell& cell : FCells) {
      const Integer c = cell.Column;
      footer += "<TD NOWRAP ALIGN=\"" + AlignmentName(Grid->GetCellAlignment(Node, c)) + "\"";
      if (c == first) footer += " COLSPAN=" + IntToStr(g - level);
      footer += ">";
      // A column without a footer at this position still gets a cell, or the ones after it would
      // move left.
      String text = Grid->IsExistRowFooter(Node, c, f) ? Grid->GetRowFooterText(Node, c, f) : String();
      footer += Styled(Grid->Font(), text) + "</TD>";
    }
    WriteLine(footer + "</TR>");
  }
}

void TdxDBGridExportHTML::WriteFooter() {
  // Returns before the row is opened, so no empty line is left in the table.
  if (!Grid->ShowSummaryFooter() || Grid->IsGridMode()) return;
  const Integer g = GroupCount();
  String line = "<TR class=\"Footer\" BGCOLOR=#" + Hex(Grid->HeaderColor()) + ">";
  if (g > 0) line += "<TD NOWRAP WIDTH=10 COLSPAN=" + IntToStr(g) + "></TD>";
  for (Integer c : ShownColumns()) {
    TdxTreeListColumn* column = Grid->Columns(c);
    auto* dbColumn = dynamic_cast<TdxDBTreeListColumn*>(column);
    // A column that is not a TdxDBTreeListColumn has no summary to ask for; its cell is written
    // blank to keep the row's width.
    String text = dbColumn ? dbColumn->GetSummaryFooterText() : String();
    line += "<TD NOWRAP ALIGN=\"" + AlignmentName(column->Alignment()) + "\">" +
            Styled(Grid->GetColumnFont(c), text) + "</TD>";
  }
  WriteLine(line + "</TR>");
}

// Closes in reverse what WriteHeader opened, so it has to come after the last row.
void TdxDBGridExportHTML::WriteEnd() {
  WriteLine("</TABLE>");
  if (Grid->BorderStyle() == bsSingle) WriteLine("</TD></TR></TABLE>");
  WriteLine("</BODY>");
  WriteLine("</HTML>");
}
