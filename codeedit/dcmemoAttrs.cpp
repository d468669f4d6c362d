// Formatted text: the attribute table of TAttributeParser, the selection's
// attributes through which the user formats, and the typing attribute.
#include "codeedit/dcmemo.h"

#include "platform/SysUtils.h"

#include <algorithm>
#include <climits>

// Stores character formatting as one byte per character, an index into a table of looks (font,
// size, styles, charset, pitch and two colours). The same attribute class serves as a table entry
// and, when owned by a memo, as the selection's editable look: its setters collect changed fields
// in a mask and Apply passes the object to the parser. The parser merges those fields into each
// run of selected characters, finds or adds the resulting look, and writes the new bytes to the
// source. Without a selection the look's index becomes the source's AttributeToExtend.
// GetSelAttributes reloads the object from the text on each call.
IMPLEMENT_CLASS(TMemoAttributes, p) {}
IMPLEMENT_CLASS(TFontList, p) {}
IMPLEMENT_CLASS(TAttributeParser, p) {}

namespace {
// The style bits of the masks, style by style.
struct TStyleBit {
  TFontStyle Style;
  Word Bit;
};
constexpr TStyleBit AttrStyleBits[] = {
    {fsBold, maBold}, {fsItalic, maItalic}, {fsStrikeOut, maStrikeOut}, {fsUnderline, maUnderline}};

// Gives the style bits only. maStyle is not among them, so a caller that wants Merge to touch the
// styles adds it itself.
Word StyleMaskOf(TFontStyles Style) {
  Word m = 0;
  for (const TStyleBit& b : AttrStyleBits)
    if (Style.Contains(b.Style)) m |= b.Bit;
  return m;
}

// Must name the same bits as AttrStyleBits: SetStyle clears by this mask and sets through the
// table, so a style known to only one of them would leave stale bits in FChanged.
constexpr Word AttrStyleMask = maBold | maItalic | maStrikeOut | maUnderline;

// The memo's selection in order: Left, Top = begin, Right, Bottom = end.
TRect SelectionRect(TCustomMemoSource* S) {
  Integer bx = S->BlockBeginX(), by = S->BlockBeginY(), ex = S->BlockEndX(), ey = S->BlockEndY();
  // A block is a rectangle, so columns and rows are ordered separately: begin (8,2) and end (3,5)
  // give Left 3, Right 8.
  if (S->SelectionMode() == smBlock) {
    if (bx > ex) std::swap(bx, ex);
    if (by > ey) std::swap(by, ey);
  } else if (by > ey || (by == ey && bx > ex)) {
    // In a stream the two ends swap as pairs, because a column belongs to its line. Begin (8,2)
    // and end (3,5) are already in order, so Left may be greater than Right here.
    std::swap(bx, ex);
    std::swap(by, ey);
  }
  return TRect{bx, by, ex, ey};
}
}  // namespace

// ---------------------------------------------------------------------------
// TMemoAttributes

TMemoAttributes::TMemoAttributes(TCustomDCMemo* AOwner) : FOwner(AOwner), FFont(new TFont) {
  // The look is filled in silently, so construction never reformats any text. Without an owner the
  // values of the fresh FFont serve as the start.
  if (AOwner) AssignLook(AOwner->Font(), AOwner->Color());
  else AssignLook(FFont, clWindow);
}

// A font carries no background, which is why that colour comes as a parameter of its own.
void TMemoAttributes::AssignLook(TFont* Font, TColor BackColor) {
  AssignSilent(Font);
  FBackColor = BackColor;
}

TMemoAttributes::~TMemoAttributes() { delete FFont; }

// Goes through the setters, so just the fields that differ, or that are mixed in the selection,
// are marked as changed. The update bracket gathers them into one Apply instead of one per field.
// A font source leaves the background as it is.
void TMemoAttributes::Assign(TPersistent* Source) {
  if (auto* f = dynamic_cast<TFont*>(Source)) {
    BeginUpdate();
    try {
      SetColor(f->Color());
      SetName(f->Name());
      SetCharset(f->Charset());
      SetStyle(f->Style());
      SetSize(f->Size());
      SetPitch(f->Pitch());
    } catch (...) {
      // Lowers the count on the failing path too; if it stayed raised, later setters would go on
      // collecting changes without applying them.
      EndUpdate();
      throw;
    }
    EndUpdate();
  } else if (auto* a = dynamic_cast<TMemoAttributes*>(Source)) {
    BeginUpdate();
    try {
      SetColor(a->FColor);
      SetBackColor(a->FBackColor);
      SetName(a->FName);
      SetCharset(a->FCharset);
      SetSize(a->FSize);
      SetStyle(a->FStyle);
      SetPitch(a->FPitch);
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
  } else {
    TPersistent::Assign(Source);
  }
}

// Copies the look without touching FChanged or calling Apply, which makes it fit for table entries
// and for loading the selection's look. Owner and TableIndex stay as they are, and a source of
// another type is ignored.
void TMemoAttributes::AssignSilent(TPersistent* Source) {
  if (auto* f = dynamic_cast<TFont*>(Source)) {
    FColor = f->Color();
    FName = f->Name();
    FCharset = f->Charset();
    FStyle = f->Style();
    FSize = f->Size();
    FPitch = f->Pitch();
  } else if (auto* a = dynamic_cast<TMemoAttributes*>(Source)) {
    if (a == this) return;
    FColor = a->FColor;
    FBackColor = a->FBackColor;
    FName = a->FName;
    FCharset = a->FCharset;
    FSize = a->FSize;
    FStyle = a->FStyle;
    FPitch = a->FPitch;
  }
}

// With nested updates only the outermost call applies. The count does not fall below zero, and
// Apply does nothing when no change was recorded.
void TMemoAttributes::EndUpdate() {
  if (FUpdateCount > 0) FUpdateCount--;
  if (FUpdateCount < 1) Apply();
}

// The font belongs to this object and is rewritten by the next call, so a caller must neither
// delete it nor take it for a snapshot.
TFont* TMemoAttributes::GetFont() {
  // The setters keep the handle while nothing differs: the width cache knows fonts by handle.
  FFont->SetCharset(FCharset);
  FFont->SetColor(FColor);
  FFont->SetName(FName);
  FFont->SetPitch(FPitch);
  FFont->SetSize(FSize);
  FFont->SetStyle(FStyle);
  return FFont;
}

// Tells which fields have one value across the whole selection. The result is computed on demand
// and kept until Apply or InvalidateConsistentMask; with no owner, parser or selection every field
// counts as consistent.
Word TMemoAttributes::GetConsistentMask() {
  if (!FConsistentValid) {
    FConsistent = maAll;
    if (FOwner)
      if (TAttributeParser* p = FOwner->AttributeParser()) {
        TCustomMemoSource* s = FOwner->Source();
        if (s->HasSelection()) p->GetConsistentMask(SelectionRect(s), s->SelectionMode(), FConsistent);
      }
    FConsistentValid = true;
  }
  return FConsistent;
}

// Outside an update each change is applied at once; inside one the bits add up until EndUpdate.
void TMemoAttributes::Change(Word Bits) {
  FChanged |= Bits;
  if (FUpdateCount < 1) Apply();
}

void TMemoAttributes::SetCharset(TFontCharset Value) {
  if (Value == FCharset && (GetConsistentMask() & maCharset)) return;
  FCharset = Value;
  Change(maCharset);
}

void TMemoAttributes::SetColor(TColor Value) {
  // An equal value may be skipped only when the whole selection has it. FColor holds the first
  // character's colour: if that is red and the rest is blue, setting red must still go through,
  // and the cleared maColor bit lets it. The other setters follow the same rule.
  if (Value == FColor && (GetConsistentMask() & maColor)) return;
  FColor = Value;
  Change(maColor);
}

void TMemoAttributes::SetBackColor(TColor Value) {
  if (Value == FBackColor && (GetConsistentMask() & maBackColor)) return;
  FBackColor = Value;
  Change(maBackColor);
}

void TMemoAttributes::SetName(const String& Value) {
  // Names are compared without regard to case, as in CompareLook, so a change of case alone makes
  // no new look.
  if (SameText(Value, FName) && (GetConsistentMask() & maName)) return;
  FName = Value;
  Change(maName);
}

void TMemoAttributes::SetPitch(TFontPitch Value) {
  if (Value == FPitch && (GetConsistentMask() & maPitch)) return;
  FPitch = Value;
  Change(maPitch);
}

void TMemoAttributes::SetSize(Integer Value) {
  if (Value == FSize && (GetConsistentMask() & maSize)) return;
  FSize = Value;
  Change(maSize);
}

void TMemoAttributes::SetStyle(TFontStyles Value) {
  if (Value == FStyle && (GetConsistentMask() & maStyle)) return;
  FStyle = Value;
  // The style bits of the changed mask say which styles the new Style has.
  FChanged &= static_cast<Word>(~AttrStyleMask);
  // maStyle tells Merge to replace the styles, the other bits say with which. Setting bold and
  // then italic within one update leaves maStyle and maItalic, since the older style bits were
  // just cleared; an empty set leaves maStyle alone, which removes all four styles.
  Change(static_cast<Word>(maStyle | StyleMaskOf(Value)));
}

void TMemoAttributes::Apply() {
  // Objects without an owner, such as most table entries and the merged look in ApplyToSelection,
  // stop here, so changing them never reaches the text.
  if (!FOwner || FChanged == 0) return;
  TAttributeParser* p = FOwner->AttributeParser();
  if (!p) {
    FChanged = 0;
    return;
  }
  TCustomMemoSource* s = FOwner->Source();
  s->BeginUpdate(urAttributes);
  try {
    // The parser reads the changed mask from this object during the call, so FChanged may be
    // cleared only afterwards. Without a selection, smNone makes the parser set the typing
    // attribute and ignore the rectangle.
    if (s->HasSelection()) p->ApplyToSelection(SelectionRect(s), s->SelectionMode(), this);
    else p->ApplyToSelection(TRect{s->CaretX(), s->CaretY(), s->CaretX(), s->CaretY()}, smNone, this);
  } catch (...) {
    FChanged = 0;
    s->EndUpdate();
    throw;
  }
  FChanged = 0;
  // Formatting has changed what the selected characters have in common, so the mask must be worked
  // out again.
  FConsistentValid = false;
  s->EndUpdate();
}

// Zero means the same look, and AddAttribute then shares one table entry. A field added to the
// class has to be compared here too, or looks that differ only in it would be merged into one.
Integer TMemoAttributes::CompareLook(const TMemoAttributes* A, const TMemoAttributes* B) {
  if (Integer c = CompareText(A->FName, B->FName)) return c;
  auto order = [](auto X, auto Y) { return X < Y ? -1 : X > Y ? 1 : 0; };
  if (Integer c = order(A->FSize, B->FSize)) return c;
  if (Integer c = order(StyleMaskOf(A->FStyle), StyleMaskOf(B->FStyle))) return c;
  if (Integer c = order(A->FCharset, B->FCharset)) return c;
  if (Integer c = order(static_cast<Integer>(A->FPitch), static_cast<Integer>(B->FPitch))) return c;
  if (Integer c = order(A->FColor, B->FColor)) return c;
  return order(A->FBackColor, B->FBackColor);
}

// Fields outside Mask keep the values of the run being formatted, so making mixed text red leaves
// its fonts and sizes alone.
void TMemoAttributes::Merge(const TMemoAttributes* Source, Word Mask) {
  if (Mask & maColor) FColor = Source->FColor;
  if (Mask & maBackColor) FBackColor = Source->FBackColor;
  if (Mask & maName) FName = Source->FName;
  if (Mask & maSize) FSize = Source->FSize;
  if (Mask & maCharset) FCharset = Source->FCharset;
  if (Mask & maPitch) FPitch = Source->FPitch;
  if (Mask & maStyle)
    for (const TStyleBit& b : AttrStyleBits) {
      // The styles come from the mask and not from Source: maStyle with maBold turns an italic run
      // into a bold one that is no longer italic.
      if (Mask & b.Bit) FStyle.Include(b.Style);
      else FStyle.Exclude(b.Style);
    }
}

Integer TFontList::Compare(Pointer Item1, Pointer Item2) {
  return TMemoAttributes::CompareLook(static_cast<TMemoAttributes*>(Item1), static_cast<TMemoAttributes*>(Item2));
}

// ---------------------------------------------------------------------------
// TAttributeParser

TAttributeParser::TAttributeParser(TComponent* AOwner)
    : TSimpleParser(AOwner), FMemo(dynamic_cast<TCustomDCMemo*>(AOwner)), FLookup(new TFontList) {
  // Entry 0 is an object of its own, not the memo's selection attributes:
  // formatting the selection must not restyle every unformatted character.
  FTable.push_back(new TMemoAttributes(FMemo));
}

// The table owns the entries; the lookup refers to the same objects.
TAttributeParser::~TAttributeParser() {
  for (TMemoAttributes* a : FTable) delete a;
  delete FLookup;
  delete FFreeList;
}

// Null when the parser's owner is not a memo, so callers test the result before using it.
TCustomMemoSource* TAttributeParser::Source() const { return FMemo ? FMemo->Source() : nullptr; }

TMemoAttributes* TAttributeParser::Items(Integer Index) {
  if (Index > 0 && Index < Count()) return FTable[static_cast<size_t>(Index)];
  // The default follows the memo's font and colour.
  TMemoAttributes* d = FTable[0];
  // Refreshed at each access, so unformatted text follows a new memo font without any byte being
  // rewritten. Entry 0 is not in FLookup, so changing it cannot upset the lookup.
  if (FMemo) d->AssignLook(FMemo->Font(), FMemo->Color());
  return d;
}

TObject* TAttributeParser::GetKindStyle(Integer Kind) {
  if (Kind >= 0 && Kind < Count()) return Items(Kind)->GetFont();
  // Reached only while the table is still too short to hold the link entry; the null leaves the
  // link's font undecided here.
  if (Kind == tokUrl) return nullptr;
  return FMemo ? FMemo->Font() : nullptr;
}

bool TAttributeParser::GetKindColor(Integer Kind, Integer& Color) {
  if (Kind >= 0 && Kind < Count()) {
    Color = Items(Kind)->BackColor();
    return true;
  }
  if (Kind == tokUrl) return false;
  Color = FMemo ? static_cast<Integer>(FMemo->Color()) : -1;
  return true;
}

Integer TAttributeParser::ColorString(const String&, Integer StartState, String&) { return StartState; }

// The formatting is not derived from the text: existing bytes stay, and added characters get 0,
// the default look.
void TAttributeParser::GetLineAttributes(Integer, const String& Line, String& Attrs) {
  Attrs.resize(Line.size(), '\0');
}

void TAttributeParser::Clear() {
  for (size_t i = 1; i < FTable.size(); i++) delete FTable[i];
  FTable.resize(1);
  delete FFreeList;
  FFreeList = nullptr;
  // The lookup still points to the entries deleted above, so it has to be emptied before anything
  // searches it.
  FLookup->Clear();
  TCustomMemoSource* s = Source();
  if (!s) return;
  FClearing = true;
  try {
    s->InvalidateAttributes();
    s->ParseLines(0, s->LineCount() - 1, false);
  } catch (...) {
    FClearing = false;
    throw;
  }
  FClearing = false;
  // The typing attribute may name a deleted entry. Index 0 can stay, since entry 0 survives.
  if (s->AttributeToExtend > 0) s->AttributeToExtend = -1;
}

void TAttributeParser::BuildFreeList() {
  std::vector<bool> used(256, false);
  // The default and the link entry are never given out, even if no character uses them.
  used[0] = used[tokUrl] = true;
  if (TCustomMemoSource* s = Source())
    for (Integer i = 0; i < s->LineCount(); i++)
      for (char c : s->GetLineItem(i)->Attrs) used[static_cast<unsigned char>(c)] = true;
  FFreeList = new std::vector<Integer>;
  for (Integer i = 1; i < 256; i++)
    if (!used[static_cast<size_t>(i)]) FFreeList->push_back(i);
}

Integer TAttributeParser::AddAttribute(TMemoAttributes* Attrs) {
  // The default look is tested on its own because entry 0 is not in FLookup. The result 0 also
  // stands for a look that found no room, so a caller cannot tell the two apart.
  if (TMemoAttributes::CompareLook(Items(0), Attrs) == 0) return 0;
  Integer at;
  if (FLookup->Find(Attrs, at)) return static_cast<TMemoAttributes*>(FLookup->Items(at))->TableIndex;
  TCustomMemoSource* s = Source();
  // An index has to fit into one byte of a line's attributes, so the table ends at 256 entries and
  // afterwards unused ones are recycled.
  if (Count() > 255) {
    // BuildFreeList looks only at the lines as they are now, not at bytes an undo would bring
    // back, so with undo allowed nothing is recycled unless FReuse is set.
    if (s && s->AllowUndo() && !FReuse) return 0;
    // A used-up list is dropped and built again, as editing may have freed more indexes since the
    // last scan.
    if (FFreeList && FFreeList->empty()) {
      delete FFreeList;
      FFreeList = nullptr;
    }
    if (!FFreeList) BuildFreeList();
    if (FFreeList->empty()) return 0;
    Integer index = FFreeList->front();
    FFreeList->erase(FFreeList->begin());
    TMemoAttributes* entry = FTable[static_cast<size_t>(index)];
    // The lookup finds entries by their look, so the entry leaves it before its fields change and
    // returns under the new look.
    FLookup->Remove(entry);
    entry->AssignSilent(Attrs);
    FLookup->Add(entry);
    return index;
  }
  // Fills the link's index before an ordinary look can take it. The entry is not put into FLookup,
  // so a search for an equal look does not return it.
  if (Count() == tokUrl && FMemo) {
    // The link style's place: URLs marked in formatted text paint as links.
    auto* url = new TMemoAttributes(FMemo);
    if (FMemo->TextStyles()->Count() > tokUrl)
      url->AssignLook(FMemo->TextStyles()->Items(tokUrl)->Font(), FMemo->Color());
    url->TableIndex = tokUrl;
    FTable.push_back(url);
  } else if (Count() == tokUrl) {
    auto* url = new TMemoAttributes(nullptr);
    url->TableIndex = tokUrl;
    FTable.push_back(url);
  }
  auto* entry = new TMemoAttributes(nullptr);
  entry->AssignSilent(Attrs);
  // Read before the push, Count() is the index the entry is about to get.
  entry->TableIndex = Count();
  FTable.push_back(entry);
  FLookup->Add(entry);
  if (FFreeList) FFreeList->erase(std::remove(FFreeList->begin(), FFreeList->end(), entry->TableIndex), FFreeList->end());
  return entry->TableIndex;
}

Byte TAttributeParser::AttributeAt(TPoint P) {
  TCustomMemoSource* s = Source();
  return s ? static_cast<Byte>(s->AttributeAt(P.X, P.Y)) : 0;
}

bool TAttributeParser::SelectedColumns(const TRect& Sel, Byte Mode, Integer Line, Integer& From, Integer& To) {
  Integer len = Source()->LineLength(Line);
  if (Mode == smBlock) {
    From = Sel.Left;
    // Right is the last selected column in a block, hence the + 1. Left 2 and Right 5 on a line of
    // 4 characters give 2 and 6, cut to 2 and 4 below: columns 2 and 3.
    To = Sel.Right + 1;
  } else {
    From = Line == Sel.Top ? Sel.Left : 0;
    To = Line == Sel.Bottom ? Sel.Right : len;
  }
  From = std::max(From, 0);
  To = std::min(To, len);
  return From < To;
}

void TAttributeParser::ApplyToSelection(const TRect& Sel, Byte Mode, TMemoAttributes* Attrs) {
  TCustomMemoSource* s = Source();
  if (!s) return;
  if (Mode != smStream && Mode != smBlock) {
    // With nothing selected the whole look is stored, not just its changed fields, and no
    // character changes.
    s->AttributeToExtend = AddAttribute(Attrs);
    return;
  }
  Word mask = Attrs->ChangedMask();
  for (Integer line = std::max(Sel.Top, 0); line <= Sel.Bottom && line < s->LineCount(); line++) {
    Integer from, to;
    if (!SelectedColumns(Sel, Mode, line, from, to)) continue;
    String attrs = s->GetLineAttributes(line);
    // The stored bytes may be fewer than the characters; the missing ones count as the default
    // look.
    attrs.resize(static_cast<size_t>(s->LineLength(line)), '\0');
    String bytes = attrs.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
    // Each run of one attribute becomes that attribute with the changed fields.
    for (size_t i = 0; i < bytes.size();) {
      size_t j = i + 1;
      while (j < bytes.size() && bytes[j] == bytes[i]) j++;
      // A local without an owner, so merging into it triggers no Apply; AddAttribute copies its
      // fields and keeps no pointer to it.
      TMemoAttributes merged(nullptr);
      merged.AssignSilent(Items(static_cast<unsigned char>(bytes[i])));
      merged.Merge(Attrs, mask);
      auto index = static_cast<char>(AddAttribute(&merged));
      std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.begin() + static_cast<std::ptrdiff_t>(j), index);
      i = j;
    }
    s->ReplaceLineAttributes(line, from, bytes);
  }
}

// Bits are only cleared, so the caller passes the full mask in, and a selection without characters
// leaves it full.
void TAttributeParser::GetConsistentMask(const TRect& Sel, Byte Mode, Word& Mask) {
  TCustomMemoSource* s = Source();
  if (!s) return;
  Integer reference = -1;
  std::vector<bool> seen(256, false);
  for (Integer line = std::max(Sel.Top, 0); line <= Sel.Bottom && line < s->LineCount(); line++) {
    Integer from, to;
    if (!SelectedColumns(Sel, Mode, line, from, to)) continue;
    String attrs = s->GetLineAttributes(line);
    attrs.resize(static_cast<size_t>(s->LineLength(line)), '\0');
    for (Integer x = from; x < to; x++) {
      Integer a = static_cast<unsigned char>(attrs[static_cast<size_t>(x)]);
      if (reference < 0) reference = a;
      // Comparing every other attribute with the first one is enough: if all agree with it, they
      // agree with each other. Each attribute is compared once, however many characters have it.
      if (a == reference || seen[static_cast<size_t>(a)]) continue;
      seen[static_cast<size_t>(a)] = true;
      const TMemoAttributes* r = Items(reference);
      const TMemoAttributes* o = Items(a);
      if (r->Charset() != o->Charset()) Mask &= ~maCharset;
      if (r->Color() != o->Color()) Mask &= ~maColor;
      if (r->BackColor() != o->BackColor()) Mask &= ~maBackColor;
      if (!SameText(r->Name(), o->Name())) Mask &= ~maName;
      if (r->Pitch() != o->Pitch()) Mask &= ~maPitch;
      if (r->Size() != o->Size()) Mask &= ~maSize;
      // Between bold and bold italic, maStyle and maItalic are cleared while maBold stays.
      if (r->Style() != o->Style()) {
        Mask &= ~maStyle;
        for (const TStyleBit& b : AttrStyleBits)
          if (r->Style().Contains(b.Style) != o->Style().Contains(b.Style)) Mask &= ~b.Bit;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The memo's side

TAttributeParser* TCustomDCMemo::AttributeParser() const { return dynamic_cast<TAttributeParser*>(SyntaxParser()); }

TMemoAttributes* TCustomDCMemo::GetSelAttributes() {
  // The first access to a memo without a parser installs the attribute parser. A memo with a
  // parser of another kind keeps it and gets FSelAttributes back unrefreshed.
  if (!SyntaxParser()) {
    FSelAttributes->AssignLook(Font(), Color());
    SetSyntaxParser(new TAttributeParser(this));
  }
  if (TAttributeParser* p = AttributeParser()) {
    TCustomMemoSource* s = Source();
    Integer index;
    if (s->HasSelection()) {
      // The selection's first character.
      TRect sel = SelectionRect(s);
      index = p->AttributeAt(TPoint{sel.Left + 1, sel.Top});
    } else {
      index = p->AttributeAt(TPoint{s->CaretX(), s->CaretY()});
    }
    // Loaded silently, because reading the attributes must not format anything. The cached mask
    // may belong to an earlier selection and is dropped next.
    FSelAttributes->AssignSilent(p->Items(index));
    FSelAttributes->InvalidateConsistentMask();
  }
  return FSelAttributes;
}
