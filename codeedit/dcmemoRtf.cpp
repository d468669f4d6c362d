// The memo's text as RTF: copy, cut and paste with "Rich Text Format" on the
// clipboard, RTF streams for the data-bound source, the built-in pop-up menu
// and the colour-scheme files of the global options.
#include "codeedit/dcexport.h"
#include "codeedit/dcimport.h"
#include "codeedit/dcmemo.h"

#include "platform/Clipbrd.h"
#include "platform/Dialogs.h"
#include "platform/Menus.h"
#include "platform/Streaming.h"
#include "platform/SysUtils.h"
#include "toolkit/dcconsts.h"

#include <algorithm>
#include <climits>

namespace {
// The text is Windows-1252 whatever the font says: a font of the default
// character set is written as ANSI, which readers decode the escapes by.
Byte RtfCharset(TFont* F) { return F->Charset() == DEFAULT_CHARSET ? ANSI_CHARSET : static_cast<Byte>(F->Charset()); }
}  // namespace

// Formatted text is accepted without a parser, where it loses its formatting, or with an attribute
// parser, which can store it. With any other parser PasteFromClipboard leaves the paste to the
// source.
bool TCustomDCMemo::TakesRtf() const { return SyntaxParser() == nullptr || AttributeParser(); }

// ---------------------------------------------------------------------------
// Export

void TCustomDCMemo::ExportRtf(TStream* Stream, bool SelectionOnly) {
  TCustomMemoSource* s = Source();
  // Without a selection the whole text is written; the INT_MAX is cut to the last line's length
  // further down.
  Integer bx = 0, by = 0, ex = INT_MAX, ey = s->LineCount() - 1;
  bool block = false;
  if (SelectionOnly) {
    if (!s->HasSelection()) return;
    bx = s->BlockBeginX();
    by = s->BlockBeginY();
    ex = s->BlockEndX();
    ey = s->BlockEndY();
    block = s->SelectionMode() == smBlock;
    if (!block && (by > ey || (by == ey && bx > ex))) {
      std::swap(bx, ex);
      std::swap(by, ey);
    }
    if (block) {
      if (bx > ex) std::swap(bx, ex);
      if (by > ey) std::swap(by, ey);
    }
  }
  TDCRTFExporter e(Stream);
  TFont* base = Font();
  e.BeginDocument();
  // These two groups set the memo's own font for the whole document and stay open until the end,
  // so runs have to state just their differences.
  e.BeginFontCharset(base->Name(), RtfCharset(base));
  e.BeginFontSize(base->Size());
  bool colouring = IsSyntaxColouring();
  for (Integer line = by; line <= ey; line++) {
    if (line > by) e.WriteLineBreak();
    String text = s->LineText(line);
    auto len = static_cast<Integer>(text.size());
    Integer from = 0, to = len;
    if (block) {
      from = bx;
      to = ex;
    } else {
      if (line == by) from = bx;
      if (line == ey) to = std::min(ex, len);
    }
    // Keeps the range valid on lines shorter than a block: for columns 10 to 20 on a line of 6
    // characters, both ends become 6 and nothing is written.
    from = std::min(from, len);
    to = std::min(std::max(to, from), len);
    if (!colouring) {
      e.WriteText(e.EscapeText(text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from))));
      continue;
    }
    String kinds = s->GetLineAttributes(line);
    // Runs that look alike; each run names what differs from the memo's font.
    for (Integer col = from; col < to;) {
      Integer kind = CharStyleAt(kinds, col, line);
      TFont* f = KindFont(kind);
      TColor back = KindColor(kind);
      Integer end = col + 1;
      while (end < to) {
        Integer k = CharStyleAt(kinds, end, line);
        if (k != kind && (KindFont(k)->Handle() != f->Handle() || KindFont(k)->Color() != f->Color() ||
                          KindColor(k) != back))
          break;
        end++;
      }
      String piece = text.substr(static_cast<size_t>(col), static_cast<size_t>(end - col));
      if (KindUpperCase(kind)) piece = AnsiUpperCase(piece);
      Integer opened = 0;
      // Opens a group when it is needed and counts it, so that exactly as many are closed after
      // the run's text.
      auto open = [&](bool When, const std::function<void()>& Begin) {
        if (!When) return;
        Begin();
        opened++;
      };
      open(f->Name() != base->Name() || RtfCharset(f) != RtfCharset(base),
           [&] { e.BeginFontCharset(f->Name(), RtfCharset(f)); });
      open(f->Size() != base->Size(), [&] { e.BeginFontSize(f->Size()); });
      open(f->Style().Contains(fsBold), [&] { e.BeginBold(); });
      open(f->Style().Contains(fsItalic), [&] { e.BeginItalic(); });
      open(f->Style().Contains(fsUnderline), [&] { e.BeginUnderline(); });
      open(f->Style().Contains(fsStrikeOut), [&] { e.BeginStrike(); });
      open(ColorToRGB(f->Color()) != ColorToRGB(base->Color()), [&] { e.BeginColor(f->Color()); });
      open(ColorToRGB(back) != ColorToRGB(Color()), [&] { e.BeginHighlight(back); });
      e.WriteText(e.EscapeText(piece));
      // Every group of the run closes the same way.
      for (Integer i = 0; i < opened; i++) e.EndFont();
      col = end;
    }
  }
  e.EndFontSize();
  e.EndFont();
  e.EndDocument();
}

// ---------------------------------------------------------------------------
// Import

void TCustomDCMemo::InsertRtf(TStream* Stream) {
  // Reads the stream from its beginning, wherever it stood, and inserts the contents as a paste.
  // An empty stream changes nothing.
  TCustomMemoSource* s = Source();
  if (Stream->Size() == 0) return;
  Stream->SetPosition(0);
  String data(static_cast<size_t>(Stream->Size()), '\0');
  Stream->ReadBuffer(data.data(), static_cast<Integer>(data.size()));
  while (!data.empty() && data.back() == '\0') data.pop_back();
  TDCRtfImporter importer;
  TBlockOption blocks = s->BlockOption();
  bool blockAllowed = blocks == bkBlockSel || blocks == bkBoth;
  TStringList lines;
  std::vector<String> attrLines;
  s->BeginUpdate(urPaste);
  try {
    // Reading the data moved the position to the end, and the importer has to see the start.
    Stream->SetPosition(0);
    if (!importer.CanImport(Stream)) {
      lines.SetText(data);
      // SetText does not make an empty line out of a final line break, so one is added: "abc" with
      // a break must give two lines for the break to survive.
      if (!data.empty() && (data.back() == '\n' || data.back() == '\r')) lines.Add(String());
    } else {
      if (!blockAllowed) TCustomMemoSource::SetClipboardBlockFlag(0);
      // Formatted text keeps every run's font and colours as its attribute.
      TAttributeParser* p = AttributeParser();
      TMemoAttributes look(nullptr);
      String text, attrs;
      // Called for each piece of text during Import. It appends one attribute for every character,
      // so text and attrs stay equally long and can be cut at the same places below. A background
      // of -1 stands for none and becomes the memo's colour.
      importer.OnImport = [&](TDCImporter*, const String& Piece, TFont* Font, TColor Back) {
        text += Piece;
        if (!p) return;
        look.AssignLook(Font, Back == static_cast<TColor>(-1) ? Color() : Back);
        attrs.append(Piece.size(), static_cast<char>(p->AddAttribute(&look)));
      };
      importer.Import(data);
      if (!p) {
        lines.SetText(text);
        if (!text.empty() && text.back() == '\n') lines.Add(String());
      } else if (!text.empty()) {
        String line, lineAttrs;
        auto endLine = [&] {
          lines.Add(line);
          attrLines.push_back(lineAttrs);
          line.clear();
          lineAttrs.clear();
        };
        for (size_t i = 0; i < text.size(); i++) {
          Char c = text[i];
          if (c == '\r' || c == '\n') {
            endLine();
            // A carriage return followed by a line feed counts as one break, so "ab\r\ncd" gives
            // two lines, not three.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') i++;
            continue;
          }
          line += c;
          lineAttrs += attrs[i];
        }
        // Adds what follows the last break, even when it is empty, so a break at the end of the
        // text is kept here too.
        endLine();
      }
    }
    // It goes in as a block just when the block mode is allowed and the clipboard flag says so.
    // Attributes are handed over just when formatted text was split above.
    s->InsertBlock(&lines, blockAllowed && TCustomMemoSource::ClipboardBlockFlag() == 1,
                   attrLines.empty() ? nullptr : &attrLines);
    s->SetSelectionMode(smNone);
  } catch (...) {
    s->EndUpdate();
    throw;
  }
  s->EndUpdate();
  Invalidate();
}

void TCustomDCMemo::LoadFromRtf(TStream* Stream) {
  TCustomMemoSource* s = Source();
  // Undo is off during loading, and the earlier setting is put back on both ways out.
  bool undo = s->AllowUndo();
  s->SetAllowUndo(false);
  s->BeginUpdate(urLoad);
  try {
    s->ClearText();
    s->SetCaret(0, 0);
    // The text that used the old attributes is gone by now, so the table can start empty before
    // InsertRtf adds new ones.
    if (TAttributeParser* p = AttributeParser()) p->Clear();
    InsertRtf(Stream);
    s->SetCaret(0, 0);
  } catch (...) {
    s->EndUpdate();
    s->SetAllowUndo(undo);
    throw;
  }
  s->EndUpdate();
  // A freshly loaded text counts as unmodified and has nothing to undo.
  s->ClearUndo();
  s->SetAllowUndo(undo);
  s->SetModified(false);
}

// ---------------------------------------------------------------------------
// Clipboard

void TCustomDCMemo::CopyToClipboard() {
  TCustomMemoSource* s = Source();
  TClipboard* c = Clipboard();
  // The clipboard is held open across both steps, so that the source's own copy and the RTF end up
  // side by side.
  c->Open();
  try {
    s->CopyToClipboard();
    if (FClipboardType == cbRtf && s->HasSelection()) {
      TMemoryStream rtf;
      ExportRtf(&rtf, true);
      const char zero = 0;
      // The terminating zero goes with the data; InsertRtf strips trailing zeros again.
      rtf.WriteBuffer(&zero, 1);
      c->SetBuffer(static_cast<Word>(CF_RTF()), rtf.Memory(), static_cast<Integer>(rtf.Size()));
      // Remembers whether the copy was a column block, which InsertRtf looks up when pasting.
      TCustomMemoSource::SetClipboardBlockFlag(s->SelectionMode() == smBlock ? 1 : 0);
    }
  } catch (...) {
    c->Close();
    throw;
  }
  c->Close();
}

void TCustomDCMemo::CutToClipboard() {
  TCustomMemoSource* s = Source();
  if (!s->HasSelection()) {
    s->CutToClipboard();
    return;
  }
  // Copying and deleting share one update. If the copy throws, the deletion is not reached and the
  // text stays.
  s->BeginUpdate(urCut);
  try {
    CopyToClipboard();
    s->DeleteSelection();
  } catch (...) {
    s->EndUpdate();
    throw;
  }
  s->EndUpdate();
}

bool TCustomDCMemo::CanPaste() {
  if (Source()->GetReadOnly()) return false;
  // Plain text is enough whatever the clipboard type; RTF on its own counts just for cbRtf.
  if (Clipboard()->HasFormat(CF_TEXT)) return true;
  return FClipboardType == cbRtf && Clipboard()->HasFormat(static_cast<Word>(CF_RTF()));
}

void TCustomDCMemo::PasteFromClipboard() {
  TCustomMemoSource* s = Source();
  if (s->GetReadOnly()) return;
  TClipboard* c = Clipboard();
  // Without the RTF type, RTF data on the clipboard or a parser that can take it, the source does
  // the paste in its own way.
  if (FClipboardType != cbRtf || !c->HasFormat(static_cast<Word>(CF_RTF())) || !TakesRtf()) {
    s->PasteFromClipboard();
    return;
  }
  // InsertRtf opens an update of its own inside this one, which keeps the removal of the old
  // selection and the insertion together.
  s->BeginUpdate(urPaste);
  try {
    if (s->Options().Contains(soOverwriteBlocks) && !s->Options().Contains(soPersistentBlocks) && s->HasSelection())
      s->DeleteSelection();
    String data = c->GetBuffer(static_cast<Word>(CF_RTF()));
    TMemoryStream rtf;
    if (!data.empty()) rtf.WriteBuffer(data.data(), static_cast<Integer>(data.size()));
    // RTF that another program put there is never a block.
    if (GetClipboardOwner() != TClipboard::Window()) TCustomMemoSource::SetClipboardBlockFlag(0);
    InsertRtf(&rtf);
  } catch (...) {
    s->EndUpdate();
    throw;
  }
  s->EndUpdate();
}

// ---------------------------------------------------------------------------
// The built-in pop-up menu

namespace {
// The values are positions in the menu and tags of its items alike; 1 and 6 are separators. They
// must stay in step with the captions in DefaultMenu.
enum { miUndo = 0, miCut = 2, miCopy = 3, miPaste = 4, miDelete = 5, miSelectAll = 7 };
}

// Builds the menu at the first call and returns the same one afterwards. The memo is its owner,
// and a caption of 0 makes a separator without a click handler.
TPopupMenu* TCustomDCMemo::DefaultMenu() {
  if (FDefaultMenu) return FDefaultMenu;
  FDefaultMenu = new TPopupMenu(this);
  const Integer captions[] = {SDCUndo, 0, SDCCut, SDCCopy, SDCPaste, SDCDelete, 0, SDCSelectAll};
  for (Integer i = 0; i < 8; i++) {
    auto* item = new TMenuItem(FDefaultMenu);
    item->SetCaption(captions[i] ? DCMessage(captions[i]) : String("-"));
    item->SetTag(i);
    if (captions[i]) item->OnClick = TNotifyEvent(this, &TCustomDCMemo::DefaultMenuClick);
    FDefaultMenu->Items()->Add(item);
  }
  return FDefaultMenu;
}

void TCustomDCMemo::DefaultMenuClick(TObject* Sender) {
  TCustomMemoSource* s = Source();
  switch (static_cast<TMenuItem*>(Sender)->Tag()) {
    case miUndo: s->Undo(); break;
    case miCut: CutToClipboard(); break;
    case miCopy: CopyToClipboard(); break;
    case miPaste: PasteFromClipboard(); break;
    case miDelete: s->DeleteSelection(); break;
    case miSelectAll: s->SelectAll(); break;
  }
}

void TCustomDCMemo::WMContextMenu(TMessage& M) {
  // The built-in menu gives way to a menu assigned to the memo.
  if (!FUseDefaultMenu || PopupMenu()) {
    TDCCustomControl::Dispatch(M);
    return;
  }
  TCustomMemoSource* s = Source();
  TPopupMenu* menu = DefaultMenu();
  bool selection = s->HasSelection(), readOnly = s->GetReadOnly();
  menu->Items()->Items(miUndo)->SetEnabled(s->CanUndo());
  menu->Items()->Items(miCut)->SetEnabled(selection && !readOnly);
  menu->Items()->Items(miDelete)->SetEnabled(selection && !readOnly);
  menu->Items()->Items(miCopy)->SetEnabled(selection);
  menu->Items()->Items(miPaste)->SetEnabled(CanPaste());
  // Windows sends -1 for both coordinates when the menu is asked for from the keyboard.
  if (GET_X_LPARAM(M.LParam) == -1 && GET_Y_LPARAM(M.LParam) == -1) {
    // From the keyboard: at the caret when it shows, else at the client's corner.
    TPoint p{0, 0};
    if (!FHideCaret) {
      TPoint c = TextToClient(s->CaretX(), s->CaretY());
      TRect client = ClientRect();
      if (PtInRect(&client, c)) p = TPoint{c.X, c.Y + CaretRowHeight()};
    }
    TPoint screen = ClientToScreen(p);
    // The inherited handler reads the position from the message, so the one worked out here is put
    // in place of the -1 pair.
    M.LParam = PointToLParam(screen);
  }
  // The menu is installed just while the message is handled. If it stayed, the test at the top
  // would take it for an assigned menu next time and skip the enabling of its items.
  SetPopupMenu(menu);
  try {
    TDCCustomControl::Dispatch(M);
  } catch (...) {
    SetPopupMenu(nullptr);
    throw;
  }
  SetPopupMenu(nullptr);
}

// ---------------------------------------------------------------------------
// Colour schemes

namespace {
const char ColorSchemeFilter[] = "Color scheme (*.rgb)|*.RGB";

// What a colour-scheme file holds: the styles as a component's property in the text form.
class TColorSchemeFile : public TComponent {
  DECLARE_CLASS(TColorSchemeFile, TComponent)
  explicit TColorSchemeFile(TComponent* AOwner = nullptr) : TComponent(AOwner), FStyles(new TTextStyles(nullptr)) {
    SetName("ColorScheme");
  }
  ~TColorSchemeFile() override { delete FStyles; }
  TTextStyles* TextStyles() const { return FStyles; }
  // Copies the styles into the object's own set, so the caller keeps what it passed in.
  void SetTextStyles(TTextStyles* Value) { FStyles->Assign(Value); }

private:
  TTextStyles* FStyles;
};
}  // namespace

IMPLEMENT_CLASS(TColorSchemeFile, p) {
  // The property name is part of the file's text, so renaming it would leave existing scheme files
  // unreadable.
  p.Prop("TextStyles", &TColorSchemeFile::TextStyles, &TColorSchemeFile::SetTextStyles);
}

void TMemoEnvOptions::SaveColorStylesToFile(const String& FileName) {
  // A temporary component carries a copy of the styles, because ComponentToString writes
  // components and not bare style lists.
  TColorSchemeFile file;
  file.TextStyles()->Assign(FTextStyles);
  String text = ComponentToString(&file);
  SaveFileSafely(FileName, [&](TStream* f) { f->WriteString(text); });
}

void TMemoEnvOptions::LoadColorStylesFromFile(const String& FileName) {
  String text;
  {
    // The inner scope closes the file before its contents are parsed.
    TFileStream f(FileName, fmOpenRead);
    text.resize(static_cast<size_t>(f.Size()));
    if (!text.empty()) f.ReadBuffer(text.data(), static_cast<Integer>(text.size()));
  }
  TColorSchemeFile file;
  // Parsed into a temporary object first: if the text is malformed and this throws, the styles in
  // use remain untouched.
  StringToComponent(text, &file);
  FTextStyles->Assign(file.TextStyles());
}

bool TMemoEnvOptions::SaveColorStyles() {
  TSaveDialog dialog(nullptr);
  dialog.SetTitle("Save color styles");
  dialog.SetFilter(ColorSchemeFilter);
  dialog.SetOptions(dialog.Options() + TOpenOptions{ofHideReadOnly});
  if (!dialog.Execute()) return false;
  // The extension is forced whatever was typed: "dark.txt" is saved as "dark.RGB".
  SaveColorStylesToFile(ChangeFileExt(dialog.FileName(), ".RGB"));
  return true;
}

bool TMemoEnvOptions::LoadColorStyles() {
  TOpenDialog dialog(nullptr);
  dialog.SetTitle("Load color styles");
  dialog.SetFilter(ColorSchemeFilter);
  dialog.SetOptions(dialog.Options() + TOpenOptions{ofHideReadOnly});
  // Cancelling returns false with the styles unchanged; an error while loading leaves as an
  // exception, not as false.
  if (!dialog.Execute()) return false;
  LoadColorStylesFromFile(dialog.FileName());
  return true;
}
