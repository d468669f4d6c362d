/*
 * Implements the editor control apart from its painting: text styles, gutter images, display
 * sub-objects, remembered view positions, scrolling, coordinates and window messages. Text, caret
 * and undo live in a source that several controls may show; a control attaches as a client and
 * hears of edits in SourceStateChanged, which rewraps, scrolls to the caret and invalidates rows,
 * in that order. FTopLine and FLeftCol are the view's origin for conversions between text and
 * pixels. Sub-objects report through OnChange or invalidate the control directly. Cached
 * measurements have to be dropped with ResetMetrics after a font or style change, before geometry
 * is asked for again.
 */
#include "codeedit/dcmemo.h"
#include "codeedit/dcMemoPg.h"
#include "codeedit/dcmemopr.h"

#include "platform/Clipbrd.h"
#include "platform/WinApi.h"
#include "platform/WinControls.h"

#include <algorithm>
#include <climits>
#include <cstring>

// Gives a colour property its conversions between numbers and identifiers.
#define COLOR_IDENTS Idents(ColorIdentToInt, ColorIntToIdent)

// ===========================================================================
// Text styles

IMPLEMENT_CLASS(TMemoFont, p) {}

// Colour and font are streamed only when they are the style's own; values taken from the memo are
// left out.
IMPLEMENT_CLASS(TTextStyle, p) {
  using S = TTextStyle;
  p.Prop("Color", &S::Color, &S::SetColor).COLOR_IDENTS.Stored([](S* s) { return !s->UseMemoColor(); });
  p.Prop("Font", &S::Font, &S::SetFont).Stored([](S* s) { return !s->UseMemoFont(); });
  p.Prop("UpdateMemoColors", &S::UpdateMemoColors, &S::SetUpdateMemoColors).Default(mcNone);
  p.Prop("UseMemoColor", &S::UseMemoColor, &S::SetUseMemoColor).Default(false);
  p.Prop("UseMemoFont", &S::UseMemoFont, &S::SetUseMemoFont).Default(false);
  p.Prop("UpperCase", &S::UpperCase, &S::SetUpperCase).Default(false);
}

// A collection that has no memo behind it leaves the font at its defaults. OnChange is connected
// last, so filling in the memo's font name and size does not count as a change made by the user.
TTextStyle::TTextStyle(TCollection* ACollection)
    : TDCNamedItem(ACollection), FFont(new TMemoFont(this)), FBrush(new TBrush) {
  FBrush->SetColor(FColor);
  if (TCustomDCMemo* m = Memo()) {
    FInFontChange = true;
    FFont->SetName(m->Font()->Name());
    FFont->SetSize(m->Font()->Size());
    FInFontChange = false;
  }
  FFont->OnChange = TNotifyEvent(this, &TTextStyle::FontChanged);
}

TTextStyle::~TTextStyle() {
  // Disconnected first, so that nothing signalled during the deletion reaches a style that is half
  // gone.
  FFont->OnChange = nullptr;
  delete FFont;
  delete FBrush;
}

// Copies the fields directly, because SetColor would switch FUseMemoColor off and the UseMemo
// setters can refuse a value. FInFontChange does the same for the font, whose change signal would
// clear FUseMemoFont. The effects follow once at the end.
void TTextStyle::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TTextStyle*>(Source);
  if (!s) {
    TDCNamedItem::Assign(Source);
    return;
  }
  SetName(s->Name());
  FUpdateMemoColors = s->FUpdateMemoColors;
  FUpperCase = s->FUpperCase;
  FColor = s->FColor;
  FBrush->SetColor(FColor);
  FInFontChange = true;
  FFont->Assign(s->FFont);
  FInFontChange = false;
  FUseMemoColor = s->FUseMemoColor;
  FUseMemoFont = s->FUseMemoFont;
  ApplyMemoColors();
  RequestRecolour(true);
  Changed();
}

TTextStyles* TTextStyle::Styles() const { return dynamic_cast<TTextStyles*>(Collection()); }

TCustomDCMemo* TTextStyle::Memo() const {
  TTextStyles* s = Styles();
  return s ? s->Memo() : nullptr;
}

void TTextStyle::SetColor(TColor Value) {
  // An equal colour still has work to do when it came from the memo: setting it makes it the
  // style's own.
  if (Value == FColor && !FUseMemoColor) return;
  FColor = Value;
  FUseMemoColor = false;
  FBrush->SetColor(Value);
  ApplyMemoColors();
  Changed();
}

// Reached when somebody edits the font itself. That makes the font the style's own, so it no
// longer follows the memo, and the cached FFontsAgree goes back to -1 to be worked out again.
void TTextStyle::FontChanged(TObject*) {
  if (FInFontChange) return;
  FUseMemoFont = false;
  ApplyMemoColors();
  Changed();
  RequestRecolour(false);
  if (TCustomDCMemo* m = Memo()) m->FFontsAgree = -1;
}

void TTextStyle::SetUseMemoFont(bool Value) {
  if (Value == FUseMemoFont) return;
  // A style that pushes its colours into the memo may not take its font from there as well, or the
  // two would feed each other.
  if (Value && FUpdateMemoColors != mcNone) return;
  FUseMemoFont = Value;
  if (Value)
    if (TCustomDCMemo* m = Memo()) {
      FInFontChange = true;
      FFont->Assign(m->Font());
      FInFontChange = false;
      RequestRecolour(false);
    }
  Changed();
}

// Switching on takes the memo's colour at once, or clWindow when there is no memo; switching off
// keeps the colour last taken. A style that drives the memo's colours is refused, as in
// SetUseMemoFont.
void TTextStyle::SetUseMemoColor(bool Value) {
  if (Value == FUseMemoColor) return;
  if (Value && FUpdateMemoColors != mcNone) return;
  FUseMemoColor = Value;
  if (Value) {
    TCustomDCMemo* m = Memo();
    FColor = m ? m->Color() : clWindow;
    FBrush->SetColor(FColor);
  }
  Changed();
}

void TTextStyle::SetUpperCase(bool Value) {
  if (Value == FUpperCase) return;
  FUpperCase = Value;
  RequestRecolour(true);
  Changed();
}

void TTextStyle::SetUpdateMemoColors(TUpdateMemoColors Value) {
  if (Value == FUpdateMemoColors) return;
  FUpdateMemoColors = Value;
  ApplyMemoColors();
  Changed();
}

// Pushes the style's colours into the memo's own properties: the font colour becomes the
// foreground and the style colour the background of text, selection or search matches.
void TTextStyle::ApplyMemoColors() {
  TCustomDCMemo* m = Memo();
  if (!m) return;
  switch (FUpdateMemoColors) {
    case mcText:
      m->Font()->SetColor(FFont->Color());
      m->SetColor(FColor);
      break;
    case mcSelection:
      m->SetSelColor(FFont->Color());
      m->SetSelBackColor(FColor);
      break;
    case mcSearchMatch:
      m->SetMatchColor(FFont->Color());
      m->SetMatchBackColor(FColor);
      break;
    case mcNone: break;
  }
}

// Asks the source to work its line attributes out again. With a fixed-width font a changed style
// font alters no line measurement, so only a forced request goes through; under a lock the request
// is merely noted for EndLock.
void TTextStyle::RequestRecolour(bool Force) {
  TTextStyles* styles = Styles();
  TCustomDCMemo* m = Memo();
  if (!styles || !m || m->FDestroying) return;
  if (m->UseMonoFont() && !Force) return;
  if (styles->FLockCount > 0) styles->FPending = 1;
  else m->Source()->InvalidateAttributes();
}

IMPLEMENT_CLASS(TTextStyles, p) {}

TTextStyles::TTextStyles(TPersistent* AOwner) : TDCNamedItems(AOwner, TTextStyle::StaticClass()) {}

TCustomDCMemo* TTextStyles::Memo() const {
  return dynamic_cast<TCustomDCMemo*>(const_cast<TTextStyles*>(this)->Owner());
}

// The lock turns the requests of all the copied styles into one invalidation. It is released on
// the error path too, otherwise later requests would stay pending.
void TTextStyles::Assign(TPersistent* Source) {
  BeginLock();
  try {
    TDCNamedItems::Assign(Source);
  } catch (...) {
    EndLock();
    throw;
  }
  EndLock();
}

// Locks nest, and the outermost release sends the pending request. FPending is cleared before the
// call, so a request raised during it is not lost.
void TTextStyles::EndLock() {
  if (FLockCount > 0) FLockCount--;
  if (FLockCount == 0 && FPending) {
    FPending = 0;
    if (TCustomDCMemo* m = Memo()) m->Source()->InvalidateAttributes();
  }
}

void TTextStyles::SetDefaults() {
  struct TDefault {
    const char* Name;
    TColor FontColor;
    TFontStyles Style;
    TColor Color;
    bool UseMemoColor;
  };
  static const TDefault defaults[] = {
      {"Whitespace", clBlack, {}, clWindow, true},
      {"String", clMaroon, {}, clWindow, true},
      {"Comment", clGray, {fsItalic}, clWindow, true},
      {"Identifier", clBlack, {}, clWindow, true},
      {"Integer", clGreen, {}, clWindow, true},
      {"Float", clGreen, {}, clWindow, true},
      {"Reserved words", clBlue, {fsBold}, clWindow, true},
      {"Delimiters", clBlack, {}, clWindow, true},
      {"Defines", clGreen, {}, clWindow, true},
      {"Assembler", clGreen, {}, clWindow, true},
      {"Html tags", clBlue, {}, clWindow, true},
      {"Html params", clBlue, {}, clWindow, true},
      {"Url", clBlue, {fsUnderline}, clWindow, true},
      {"BreakPoint", clWindow, {}, clRed, false},
      {"Error line", clWindow, {}, clMaroon, false},
  };
  BeginUpdate();
  try {
    Clear();
    for (const TDefault& d : defaults) {
      TTextStyle* s = Add();
      // The order counts: SetColor switches UseMemoColor off, so SetUseMemoColor has to follow it.
      // For the rows marked true it then replaces the table's colour with the memo's current one.
      s->SetColor(d.Color);
      s->SetName(d.Name);
      s->Font()->SetColor(d.FontColor);
      s->Font()->SetStyle(d.Style);
      s->SetUseMemoColor(d.UseMemoColor);
      s->SetUseMemoFont(false);
      s->SetUpdateMemoColors(mcNone);
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Brings the styles in line with the memo's font and colour. Name and height go to each style,
// while the full font and the colour go to those that ask for them. The fields are written
// directly, with FInFontChange set, so that following the memo does not turn a value into the
// style's own.
void TTextStyles::RefreshFromMemo() {
  TCustomDCMemo* m = Memo();
  if (!m) return;
  BeginLock();
  for (Integer i = 0; i < Count(); i++) {
    TTextStyle* s = Items(i);
    s->FInFontChange = true;
    if (s->FUseMemoColor) {
      s->FColor = m->Color();
      s->FBrush->SetColor(s->FColor);
    }
    if (s->FUseMemoFont) s->FFont->Assign(m->Font());
    s->FFont->SetName(m->Font()->Name());
    s->FFont->SetHeight(m->Font()->Height());
    s->FInFontChange = false;
  }
  EndLock();
}

// Returns -1 for an empty collection. The cast leaves out an item that is still being constructed
// and is not a TTextStyle yet.
Integer TTextStyles::MaxCharWidth() {
  Integer r = -1;
  for (Integer i = 0; i < Count(); i++)
    if (auto* s = dynamic_cast<TTextStyle*>(TCollection::Items(i))) r = std::max(r, GetFontAveCharWidth(s->Font()));
  return r;
}

Integer TTextStyles::MaxLineHeight() {
  Integer r = -1;
  for (Integer i = 0; i < Count(); i++)
    if (auto* s = dynamic_cast<TTextStyle*>(TCollection::Items(i))) r = std::max(r, GetFontHeight(s->Font()));
  return r;
}

// ===========================================================================
// Gutter images

IMPLEMENT_CLASS(TGutterImage, p) {
  using G = TGutterImage;
  p.Prop("BookmarkIndex", &G::BookmarkIndex, &G::SetBookmarkIndex).Default(-1);
  p.Prop("Glyph", &G::Glyph, &G::SetGlyph);
  p.Prop("OnClick", &G::OnClick, &G::OnClick);
}

TGutterImage::TGutterImage(TCollection* ACollection) : TDCNamedItem(ACollection), FGlyph(new TBitmap) {
  FGlyph->OnChange = TNotifyEvent(this, &TGutterImage::GlyphChanged);
}

TGutterImage::~TGutterImage() {
  FGlyph->OnChange = nullptr;
  delete FGlyph;
}

void TGutterImage::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TGutterImage*>(Source);
  if (!s) {
    TDCNamedItem::Assign(Source);
    return;
  }
  SetName(s->Name());
  FBookmarkIndex = s->FBookmarkIndex;
  OnClick = s->OnClick;
  FGlyph->Assign(s->FGlyph);
  Changed();
}

void TGutterImage::GlyphChanged(TObject*) { Changed(); }

void TGutterImage::SetBookmarkIndex(Integer Value) {
  if (Value == FBookmarkIndex) return;
  FBookmarkIndex = Value;
  Changed();
}

IMPLEMENT_CLASS(TDCGutterImages, p) {}

// A BookmarkIndex of -1 marks an image that belongs to no bookmark, such as the breakpoint.
TGutterImage* TDCGutterImages::AddFromResource(const String& ResName, const String& Name, Integer BookmarkIndex) {
  auto* g = static_cast<TGutterImage*>(Add());
  g->Glyph()->LoadFromResourceName(0, ResName);
  g->SetName(Name);
  g->SetBookmarkIndex(BookmarkIndex);
  return g;
}

// ===========================================================================
// Display sub-objects

namespace {
// Pens of the editor are at most two pixels wide.
constexpr Integer MaxPenWidth = 2;

// A control being destroyed is left alone, since its sub-objects can still signal changes then.
void InvalidateOwner(TControl* Owner) {
  if (Owner && !Owner->ComponentState().Contains(csDestroying)) Owner->Invalidate();
}
}  // namespace

IMPLEMENT_CLASS(TLineSeparator, p) {
  using L = TLineSeparator;
  p.Prop("Options", &L::Options, &L::SetOptions).Default(TSeparatorOptions());
  p.Prop("Pen", &L::Pen, &L::SetPen);
}

TLineSeparator::TLineSeparator(TControl* AOwner) : FOwner(AOwner), FPen(new TPen) {
  FPen->OnChange = TNotifyEvent(this, &TLineSeparator::PenChanged);
}

TLineSeparator::~TLineSeparator() {
  FPen->OnChange = nullptr;
  delete FPen;
}

void TLineSeparator::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TLineSeparator*>(Source)) {
    FOptions = s->FOptions;
    SetPen(s->FPen);
    InvalidateOwner(FOwner);
    OnChange(this);
    return;
  }
  TPersistent::Assign(Source);
}

// Assign signals PenChanged, which limits the width as well; the check here holds even when no
// handler is connected.
void TLineSeparator::SetPen(TPen* Value) {
  FPen->Assign(Value);
  if (FPen->Width() > MaxPenWidth) FPen->SetWidth(MaxPenWidth);
}

void TLineSeparator::SetOptions(TSeparatorOptions Value) {
  if (Value == FOptions) return;
  FOptions = Value;
  InvalidateOwner(FOwner);
  OnChange(this);
}

// A pen that is too wide takes two passes. Width 5 is set to 2 and the outer call returns; the
// nested signal with 2 does the repaint and raises OnChange, so listeners hear of it once.
void TLineSeparator::PenChanged(TObject*) {
  if (FPen->Width() >= 3) {
    FPen->SetWidth(MaxPenWidth);  // signals again
    return;
  }
  if (FOptions.Contains(moDrawLineSeparator)) InvalidateOwner(FOwner);
  OnChange(this);
}

IMPLEMENT_CLASS(TLineHighlight, p) {
  using L = TLineHighlight;
  p.Prop("Pen", &L::Pen, &L::SetPen);
  p.Prop("Brush", &L::Brush, &L::SetBrush);
  p.Prop("Visible", &L::Visible, &L::SetVisible).Default(false);
}

TLineHighlight::TLineHighlight(TControl* AOwner) : FOwner(AOwner), FPen(new TPen), FBrush(new TBrush) {
  FPen->OnChange = TNotifyEvent(this, &TLineHighlight::PartChanged);
  FBrush->OnChange = TNotifyEvent(this, &TLineHighlight::PartChanged);
}

TLineHighlight::~TLineHighlight() {
  FPen->OnChange = nullptr;
  FBrush->OnChange = nullptr;
  delete FPen;
  delete FBrush;
}

// The visible flag is copied without its setter, and the closing Changed covers the case where pen
// and brush were equal and gave no signal.
void TLineHighlight::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TLineHighlight*>(Source)) {
    FVisible = s->FVisible;
    SetPen(s->FPen);
    FBrush->Assign(s->FBrush);
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

void TLineHighlight::SetPen(TPen* Value) {
  FPen->Assign(Value);
  if (FPen->Width() > MaxPenWidth) FPen->SetWidth(MaxPenWidth);
}

void TLineHighlight::SetBrush(TBrush* Value) { FBrush->Assign(Value); }

void TLineHighlight::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  Changed();
}

// A pen of 3 or more is cut to 2, and the signal from that change does the rest, as in
// TLineSeparator::PenChanged.
void TLineHighlight::PartChanged(TObject* Sender) {
  if (Sender == FPen && FPen->Width() >= 3) {
    FPen->SetWidth(MaxPenWidth);
    return;
  }
  Changed();
}

// Repaints the caret's row alone, since the highlight is drawn nowhere else.
void TLineHighlight::Changed() {
  if (auto* m = dynamic_cast<TCustomDCMemo*>(FOwner)) m->InvalidateCaretRow();
  OnChange(this);
}

IMPLEMENT_CLASS(TSpecialSymbols, p) {
  using S = TSpecialSymbols;
  p.Prop("EOLString", &S::EOLString, &S::SetEOLString);
  p.Prop("EOFString", &S::EOFString, &S::SetEOFString);
  p.Prop("SpaceChar", &S::SpaceChar, &S::SetSpaceChar).Default(Char(0));
  p.Prop("TabChar", &S::TabChar, &S::SetTabChar).Default(Char(0));
}

void TSpecialSymbols::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TSpecialSymbols*>(Source)) {
    SetEOLString(s->FEOLString);
    SetEOFString(s->FEOFString);
    return;
  }
  TPersistent::Assign(Source);
}

// The symbols matter to the picture only while moDrawSpecialSymbols is set, so otherwise no
// repaint is needed.
void TSpecialSymbols::Changed() {
  auto* m = dynamic_cast<TCustomDCMemo*>(FOwner);
  if (m && m->Options().Contains(moDrawSpecialSymbols)) InvalidateOwner(FOwner);
}

void TSpecialSymbols::SetEOLString(const String& Value) {
  if (Value == FEOLString) return;
  FEOLString = Value;
  Changed();
}

void TSpecialSymbols::SetEOFString(const String& Value) {
  if (Value == FEOFString) return;
  FEOFString = Value;
  Changed();
}

void TSpecialSymbols::SetSpaceChar(Char Value) {
  if (Value == FSpaceChar) return;
  FSpaceChar = Value;
  Changed();
}

void TSpecialSymbols::SetTabChar(Char Value) {
  if (Value == FTabChar) return;
  FTabChar = Value;
  Changed();
}

// ===========================================================================
// View positions

IMPLEMENT_CLASS(TStoredPosition, p) {}
IMPLEMENT_CLASS(TPositionList, p) {}
IMPLEMENT_CLASS(TMemoPostionStore, p) {}

// Orders the records by the address of their source, which serves lookup and has no other meaning.
// CompareKey must give the same order, or FindKey would miss records.
Integer TPositionList::Compare(Pointer Item1, Pointer Item2) {
  return ComparePointers(static_cast<TStoredPosition*>(Item1)->Source, static_cast<TStoredPosition*>(Item2)->Source);
}

// The key is the source as a component: a source being freed is compared by identity only.
Integer TPositionList::CompareKey(Pointer Item, Pointer Key) {
  return ComparePointers(static_cast<TComponent*>(static_cast<TStoredPosition*>(Item)->Source), Key);
}

TMemoPostionStore::TMemoPostionStore() : FList(new TPositionList) {}

// The list holds plain pointers, so the records are deleted here one by one before it.
TMemoPostionStore::~TMemoPostionStore() {
  for (Integer i = 0; i < FList->Count(); i++) delete static_cast<TStoredPosition*>(FList->Items(i));
  delete FList;
}

TStoredPosition* TMemoPostionStore::Find(TCustomMemoSource* Source) {
  Integer i;
  return FList->FindKey(static_cast<TComponent*>(Source), i) ? static_cast<TStoredPosition*>(FList->Items(i)) : nullptr;
}

// Keeps one record per source and overwrites it on the next save. It reads Memo->Source(), so it
// must run before the memo is switched to another source.
void TMemoPostionStore::Save(TCustomDCMemo* Memo) {
  TCustomMemoSource* s = Memo->Source();
  TStoredPosition* r = Find(s);
  if (!r) {
    r = new TStoredPosition;
    r->Source = s;
    FList->Add(r);
  }
  r->TopRow = Memo->FTopLine;
  r->ScrollColumn = Memo->FLeftCol;
  r->Caret = TPoint{s->CaretX(), s->CaretY()};
}

// Puts the view's origin and the caret back inside one update. The origin is written without
// scrolling or repainting, so the caller has to refresh the window. Callers also set FRestoring,
// which stops the caret's move from scrolling the restored view.
void TMemoPostionStore::Restore(TCustomDCMemo* Memo) {
  TCustomMemoSource* s = Memo->Source();
  s->BeginUpdate(urCaretMove);
  try {
    if (TStoredPosition* r = Find(s)) {
      Memo->FTopLine = r->TopRow;
      Memo->FLeftCol = r->ScrollColumn;
      s->SetCaret(r->Caret.X, r->Caret.Y);
    } else {
      // A source never shown here starts at its top.
      Memo->FTopLine = 0;
      Memo->FLeftCol = 0;
      s->SetCaret(0, 0);
    }
  } catch (...) {
    s->EndUpdate();
    throw;
  }
  s->EndUpdate();
}

// Called for any component whose removal the memo hears of, so finding no record is the normal
// case.
void TMemoPostionStore::Remove(TComponent* Source) {
  Integer i;
  if (!FList->FindKey(Source, i)) return;
  delete static_cast<TStoredPosition*>(FList->Items(i));
  FList->Delete(i);
}

// ===========================================================================
// The control

IMPLEMENT_CLASS(TCustomDCMemo, p) {}

IMPLEMENT_CLASS(TDCMemo, p) {
  using M = TDCMemo;
  // With a MemoSource set, these values belong to that component and are saved with it. The memo
  // streams them only while it works on its internal source.
  auto noSource = [](M* m) { return m->MemoSource() == nullptr; };
  p.Prop("DisabledColor", &M::DisabledColor, &M::SetDisabledColor).Default(clGrayText).COLOR_IDENTS;
  p.Prop("PrintOptions", &M::PrintOptions, &M::SetPrintOptions).Default(TDCPrintOptions{poShowProgress});
  p.Prop("LineNumColor", &M::LineNumColor, &M::SetLineNumColor).Default(clWindowText).COLOR_IDENTS;
  p.Prop("LineNumAlign", &M::LineNumAlign, &M::SetLineNumAlign).Default(lrRightJustify);
  p.Prop("StringsOptions", &M::StringsOptions, &M::SetStringsOptions)
      .NoDefault()
      .Stored([](M* m) { return !m->MemoSource() && !(m->StringsOptions() == DefaultStringsOptions); });
  p.Prop("SyntaxParser", &M::SyntaxParser, &M::SetSyntaxParser).Stored(noSource);
  p.Prop("TabStops", &M::TabStops, &M::SetTabStops)
      .Stored([](M* m) { return !m->MemoSource() && m->TabStops() != "9,17"; });
  p.Prop("Delimeters", &M::Delimeters, &M::SetDelimeters).Stored([](M* m) {
    return !m->MemoSource() && m->Delimeters() != m->InternalSource()->Delimeters();
  });
  p.Prop("UseMonoFont", &M::UseMonoFont, &M::SetUseMonoFont).Default(true);
  p.Prop("WordSelectionType", &M::WordSelectionType, &M::SetWordSelectionType).Default(wsWordOnly);
  p.Prop("AllowUndo", &M::AllowUndo, &M::SetAllowUndo).Default(true);
  p.Prop("UndoLimit", &M::UndoLimit, &M::SetUndoLimit).Default(0);
  p.Prop("SelColor", &M::SelColor, &M::SetSelColor).Default(clHighlightText).COLOR_IDENTS;
  p.Prop("SelBackColor", &M::SelBackColor, &M::SetSelBackColor).Default(clHighlight).COLOR_IDENTS;
  p.Prop("MatchColor", &M::MatchColor, &M::SetMatchColor).Default(clLime).COLOR_IDENTS;
  p.Prop("MatchBackColor", &M::MatchBackColor, &M::SetMatchBackColor).Default(clWindowText).COLOR_IDENTS;
  p.Prop("GutterBackColor", &M::GutterBackColor, &M::SetGutterBackColor).Default(clWindow).COLOR_IDENTS;
  p.Prop("HorzMaxPos", &M::HorzMaxPos, &M::SetHorzMaxPos).Default(512);
  p.Prop("HideSelection", &M::HideSelection, &M::SetHideSelection).Default(false);
  p.Prop("HideScrollBars", &M::HideScrollBars, &M::SetHideScrollBars).Default(false);
  p.Prop("MemoSource", &M::MemoSource, &M::SetMemoSource);
  p.Prop("BorderStyle", &M::BorderStyle, &M::SetBorderStyle).Default(bsSingle);
  p.Prop("ScrollBars", &M::ScrollBars, &M::SetScrollBars).Default(ssNone);
  p.Prop("Options", &M::Options, &M::SetOptions).Default(TMemoOptions{moThumbTracking, moColorSyntax});
  p.Prop("MarginPos", &M::MarginPos, &M::SetMarginPos).Default(80);
  p.Prop("GutterBrush", &M::GutterBrush, &M::SetGutterBrush);
  p.Prop("MarginPen", &M::MarginPen, &M::SetMarginPen);
  p.Prop("GutterLineColor", &M::GutterLineColor, &M::SetGutterLineColor).Default(clGray).COLOR_IDENTS;
  p.Prop("GutterWidth", &M::GutterWidth, &M::SetGutterWidth).Default(32);
  p.Prop("GutterImgs", &M::GutterImgs, &M::SetGutterImgs).Stored(&M::GutterImgsStored);
  p.Prop("GutterImgsAlign", &M::GutterImgsAlign, &M::SetGutterImgsAlign).Default(TGutterImgsAlign::iaLeft);
  p.Prop("LeftIndent", &M::LeftIndent, &M::SetLeftIndent).Default(0);
  p.Prop("PrintIndent", &M::PrintIndent, &M::SetPrintIndent).Default(0);
  p.Prop("BlockOption", &M::BlockOption, &M::SetBlockOption).Default(bkBoth);
  p.Prop("WordWrap", &M::WordWrap, &M::SetWordWrap).Default(false);
  p.Prop("OutFormat", &M::OutFormat, &M::SetOutFormat).Default(ofWindows);
  p.Prop("Background", &M::Background, &M::SetBackground);
  p.Prop("BkgndOption", &M::BkgndOption, &M::SetBkgndOption).Default(boNone);
  p.Prop("MemoBackground", &M::MemoBackground, &M::SetMemoBackground);
  p.Prop("GutterBackground", &M::GutterBackground, &M::SetGutterBackground);
  p.Prop("LineSeparator", &M::LineSeparator, &M::SetLineSeparator);
  p.Prop("LineHighlight", &M::LineHighlight, &M::SetLineHighlight);
  p.Prop("SpecialSymbols", &M::SpecialSymbols, &M::SetSpecialSymbols);
  p.Prop("LineNumBackColor", &M::LineNumBackColor, &M::SetLineNumBackColor).Default(clWindow).COLOR_IDENTS;
  p.Prop("GutterLineIndent", &M::GutterLineIndent, &M::SetGutterLineIndent).Default(0);
  p.Prop("UseDefaultMenu", &M::UseDefaultMenu, &M::SetUseDefaultMenu).Default(false);
  p.Prop("ClipboardType", &M::ClipboardType, &M::SetClipboardType).Default(cbNormal);
  p.Prop("PlainText", &M::PlainText, &M::SetPlainText).Default(true);
  p.Prop("ReadOnly", &M::ReadOnly, &M::SetReadOnly).Default(false).Stored(noSource);
  p.Prop("Lines", &M::Lines, &M::SetLines).Stored(noSource);
  p.Prop("PrinterFont", &M::PrinterFont, &M::SetPrinterFont);
  p.Prop("TemplateFont", &M::TemplateFont, &M::SetTemplateFont);
  p.Prop("UsePrinterFont", &M::UsePrinterFont, &M::SetUsePrinterFont).Default(false);
  p.Prop("TextStyles", &M::TextStyles, &M::SetTextStyles).Stored(&M::TextStylesStored);
  p.Prop("BlockIndent", &M::BlockIndent, &M::SetBlockIndent).Default(1).Stored(noSource);
  p.Prop("SpacesInTab", &M::SpacesInTab, &M::SetSpacesInTab).Default(8).Stored(noSource);
  p.Prop("TemplatesType", &M::TemplatesType, &M::SetTemplatesType)
      .Stored([](M* m) { return !m->MemoSource() && m->TemplatesType() != "None"; });
  p.Prop("HighlightUrls", &M::HighlightUrls, &M::SetHighlightUrls).Default(false);
  p.Prop("UseGlobalOptions", &M::UseGlobalOptions, &M::SetUseGlobalOptions).Default(false);
  p.Prop("Version", &M::Version, &M::SetVersion).Stored(false);
  p.Prop("OnChange", &M::OnChange, &M::OnChange);
  p.Prop("OnStateChange", &M::OnStateChange, &M::OnStateChange);
  p.Prop("OnSelectionChange", &M::OnSelectionChange, &M::OnSelectionChange);
  p.Prop("OnJumpToUrl", &M::OnJumpToUrl, &M::OnJumpToUrl);
  p.Prop("OnClickGutter", &M::OnClickGutter, &M::OnClickGutter);
  p.Prop("OnHintPopup", &M::OnHintPopup, &M::OnHintPopup);
  p.Prop("OnTemplateInsert", &M::OnTemplateInsert, &M::OnTemplateInsert);
  p.Prop("OnHintInsert", &M::OnHintInsert, &M::OnHintInsert);
  p.Prop("OnCreateDialog", &M::OnCreateDialog, &M::OnCreateDialog);
  p.Prop("OnMemoScroll", &M::OnMemoScroll, &M::OnMemoScroll);
}

// Holds the live memos, from their constructor until BeforeDestruction. The list is created at the
// first call, so it does not depend on the order in which static objects are set up.
TList* TCustomDCMemo::MemoList() {
  static TList list;
  return &list;
}

// When several memos show the source, the one created first is returned; null means none shows it.
TCustomDCMemo* TCustomDCMemo::FindBySource(TCustomMemoSource* Source) {
  TList* l = MemoList();
  for (Integer i = 0; i < l->Count(); i++) {
    auto* m = static_cast<TCustomDCMemo*>(l->Items(i));
    if (m->Source() == Source) return m;
  }
  return nullptr;
}

TCustomDCMemo::TCustomDCMemo(TComponent* AOwner) : TDCCustomControl(AOwner) {
  InitMemoUnit();
  // The lists and the source come first, because attaching, resizing and the font handlers further
  // down rely on them.
  FWrapList = new TWordWrapList;
  FLineInfo = new TLineInfoList;
  FInternalSource = CreateMemoSource();
  FUseMonoFont = true;
  FDisabledColor = clGrayText;
  FPrinterFont = new TMemoFont(this);
  FTemplateFont = new TFont;
  FTemplateFont->SetName("MS Sans Serif");
  FTemplateFont->SetSize(8);
  MemoList()->Add(this);

  FHorzMaxPos = 512;
  FSelColor = clHighlightText;
  FSelBackColor = clHighlight;
  FMatchColor = clLime;
  FMatchBackColor = clWindowText;

  FTextStyles = new TTextStyles(this);
  FTextStyles->SetDefaults();
  FTextStyles->RefreshFromMemo();
  // Connected after the defaults are in place. StylesChanged marks the styles as edited by the
  // user, and earlier signals would make untouched defaults count as changes.
  FTextStyles->OnChange = TNotifyEvent(this, &TCustomDCMemo::StylesChanged);

  FGutterImgs = new TDCGutterImages(this);
  // The breakpoint is image 0, so the image of bookmark n stands at n + 1 by default.
  FGutterImgs->AddFromResource("MEMO_BREAKPOINT", "BreakPoint", -1);
  for (Integer i = 0; i <= 9; i++)
    FGutterImgs->AddFromResource("BIGBOOKMARK" + IntToStr(i), "Bookmark" + IntToStr(i), i);
  RebuildBookmarkImages();
  FGutterImgs->OnChange = TNotifyEvent(this, &TCustomDCMemo::GutterImgsChanged);
  // The default images just added are not worth streaming; GutterImgsChanged sets the flag at the
  // first later change.
  FGutterImgsStored = false;

  FOptions = TMemoOptions{moThumbTracking, moColorSyntax};
  FGutterLineColor = clGray;
  FMarginPos = 80;
  FGutterWidth = 32;
  SetBounds(TControl::Left(), TControl::Top(), 185, 89);
  FScrollBars = ssNone;
  FBorderStyle = bsSingle;
  SetParentFont(false);
  SetColor(clWindow);
  FGutterBackColor = Color();
  SetControlStyle(TControlStyle{csCaptureMouse, csClickEvents, csOpaque, csDoubleClicks});
  SetTabStop(true);
  SetParentColor(false);
  SetCursor(crIBeam);

  FMarginPen = new TPen;
  FMarginPen->OnChange = TNotifyEvent(this, &TCustomDCMemo::MarginPenChanged);
  FLineSeparator = new TLineSeparator(this);
  FLineHighlight = new TLineHighlight(this);
  FSpecialSymbols = new TSpecialSymbols(this);
  FGutterBrush = new TBrush;
  FGutterBrush->OnChange = TNotifyEvent(this, &TCustomDCMemo::RepaintOnChange);

  // Attaching hands the source callbacks into this control, so the lists and display objects those
  // callbacks touch have to exist by now.
  AttachTo(FInternalSource);
  FLineNumColor = Font()->Color();
  FLineNumAlign = lrRightJustify;
  FPrintOptions = TDCPrintOptions{poShowProgress};
  // Only a starting value; UpdateCaret works out the real width when the control has the focus.
  FCaretWidth = 2 * GetSystemMetrics(SM_CXBORDER);

  FMemoBackground = new TControlBackground(this);
  FGutterBackground = new TGutterBackground(this);
  FPositionStore = new TMemoPostionStore;
  FSelAttributes = new TMemoAttributes(this);
  FTemplateList = new TStringList;
  FHintList = new TStringList;
  FHint = new TPopupHint(this);
  FHintDelay = 500;
  FLineNumBackColor = Color();
  FScrollBarsEnabled = true;
}

// Leaves the source while the object is still whole. FDestroying goes first, so that notifications
// caused by detaching return early.
void TCustomDCMemo::BeforeDestruction() {
  FDestroying = true;
  TCustomMemoSource* s = Source();
  if (s->OwnerControl() == this) s->SetOwnerControl(nullptr);
  MemoList()->Remove(this);
  DetachFrom(s);
  TDCCustomControl::BeforeDestruction();
}

TCustomDCMemo::~TCustomDCMemo() {
  FDestroying = true;
  // Membership in the list tells whether BeforeDestruction has run already; this way the source is
  // detached once.
  if (MemoList()->IndexOf(this) >= 0) {
    MemoList()->Remove(this);
    DetachFrom(Source());
  }
  // The window goes before the sub-objects, because messages sent while it is destroyed still come
  // through Dispatch.
  if (HandleAllocated()) DestroyHandle();
  FTextStyles->OnChange = nullptr;
  FGutterImgs->OnChange = nullptr;
  delete FTextStyles;
  delete FGutterImgs;
  delete FPrinterFont;
  delete FTemplateFont;
  delete FMarginPen;
  delete FLineSeparator;
  delete FLineHighlight;
  delete FSpecialSymbols;
  delete FGutterBrush;
  delete FPositionStore;
  delete FSelAttributes;
  FSelAttributes = nullptr;
  delete FMemoBackground;
  delete FGutterBackground;
  delete FTemplateList;
  delete FHintList;
  FInternalSource->Free();
  delete FWrapList;
  delete FLineInfo;
}

TMemoSource* TCustomDCMemo::CreateMemoSource() {
  auto* s = new TMemoSource(nullptr);
  return s;
}

// Puts the caret at the start and clears the undo list, so that loading the form's text cannot be
// undone by the user. The measurements are dropped because the font may have been loaded too.
void TCustomDCMemo::Loaded() {
  TDCCustomControl::Loaded();
  TCustomMemoSource* s = Source();
  s->BeginUpdate(urCaretMove);
  s->SetCaret(0, 0);
  s->EndUpdate();
  s->ClearUndo();
  ResetMetrics();
  UpdateLineNumDigits();
  UpdateScrollBars();
  UpdateCaret();
}

// ---------------------------------------------------------------------------
// Sources

void TCustomDCMemo::AttachTo(TCustomMemoSource* S) {
  // The source is claimed only when no other view holds it, so a second view attached to it does
  // not take the hooks from the one in use.
  if (!S->OwnerControl()) S->SetOwnerControl(this);
  if (S->OwnerControl() == this) ClaimSourceHooks(S);
  S->AddClient(false, ClientProc());
  // Wrapping and line data describe the lines of the previous source and mean nothing for this
  // one.
  FWrapUpTo = 0;
  FWrapList->Clear();
  FLineInfo->Clear();
}

void TCustomDCMemo::DetachFrom(TCustomMemoSource* S) {
  S->RemoveClient(ClientProc());
  if (S->OwnerControl() == this) S->SetOwnerControl(nullptr);
  // The hooks stay after the focus left (no view claims the source then); they go with this memo.
  if (S->HookOwner == this) {
    S->CaretHook = nullptr;
    S->LineAttrHook = nullptr;
    S->HookOwner = nullptr;
  }
}

// The hooks capture this control, and HookOwner records whose they are, so that DetachFrom clears
// its own and no one else's. Lines are measured only for proportional fonts; with a fixed-width
// font all rows have the same height and the hook is left empty.
void TCustomDCMemo::ClaimSourceHooks(TCustomMemoSource* S) {
  S->HookOwner = this;
  S->CaretHook = [this](Integer& Dl, Integer& Dc) { WrapCaretMove(Dl, Dc); };
  if (FUseMonoFont) S->LineAttrHook = nullptr;
  else S->LineAttrHook = [this](Integer Line, TStringItem* Item) { MeasureLine(Line, Item); };
}

// While no view has claimed the source, all its views answer true and follow its caret.
bool TCustomDCMemo::IsPaintingView() const {
  TComponent* owner = Source()->OwnerControl();
  return owner == this || owner == nullptr;
}

void TCustomDCMemo::SetMemoSource(TCustomMemoSource* Value) {
  if (Value == FMemoSource) return;
  TCustomMemoSource* old = Source();
  // A focused editor leaves the old source and enters the new one, as when the focus moves.
  bool focused = HandleAllocated() && Focused();
  if (focused) old->ClientMessage(CM_EXIT, 0, 0);
  // Has to run before FMemoSource changes, since Save asks for the current source.
  FPositionStore->Save(this);
  // The stored position outlives the switch, so the memo still wants to hear when the old source
  // is freed and the record has to go.
  old->FreeNotification(this);
  DetachFrom(old);
  FMemoSource = Value;
  if (Value) Value->FreeNotification(this);
  TCustomMemoSource* s = Source();
  AttachTo(s);
  if (focused) {
    s->SetOwnerControl(this);
    s->ClientMessage(CM_ENTER, 0, 0);
  }
  ResetKeyBindings();
  // Restoring moves the caret, and SourceStateChanged would then scroll it into view and spoil the
  // top row just put back.
  FRestoring = true;
  try {
    FPositionStore->Restore(this);
  } catch (...) {
    FRestoring = false;
    throw;
  }
  FRestoring = false;
  // This view's own caret, which WMSetFocus puts back after another view has moved the shared one.
  FOwnCaret = TPoint{s->CaretX(), s->CaretY()};
  FLineHeight = 0;
  UpdateLineNumDigits();
  UpdateScrollBars();
  UpdateCaret();
  Invalidate();
}

void TCustomDCMemo::Notification(TComponent* AComponent, TOperation Operation) {
  TDCCustomControl::Notification(AComponent, Operation);
  if (Operation != opRemove || FDestroying) return;
  // A sibling is heard of when only its component part is left: compare, never look inside.
  if (AComponent == FMemoSource) {
    // The source is already going away, so nothing is detached from it; the memo turns to its
    // internal source and restores the view last saved for that one.
    FMemoSource = nullptr;
    AttachTo(FInternalSource);
    ResetKeyBindings();
    FRestoring = true;
    FPositionStore->Restore(this);
    FRestoring = false;
    FOwnCaret = TPoint{FInternalSource->CaretX(), FInternalSource->CaretY()};
    UpdateScrollBars();
    Invalidate();
  }
  FPositionStore->Remove(AComponent);
}

// Brings the view in line with a change of the source. Wrapping is corrected first, because the
// caret's row depends on it; then the caret is scrolled into view, and after that rows are
// invalidated at their new places. The events come last, when handlers find everything up to date.
void TCustomDCMemo::SourceStateChanged(TObject* Sender, NativeInt FirstLine, NativeInt LastLine) {
  TCustomMemoSource* s = Source();
  // A source this memo no longer shows is ignored.
  if (Sender != s || FDestroying) return;
  Word flags = s->ChangeFlags();
  bool painting = IsPaintingView();
  Integer oldCaretLine = FOwnCaret.Y;
  // A view that is not in charge keeps the caret it had and returns to it when it gets the focus.
  if (painting) FOwnCaret = TPoint{s->CaretX(), s->CaretY()};
  // A formatting chosen for typing holds while typing goes on, not once the caret went elsewhere.
  if ((flags & cfCaretMoved) && s->AttributeToExtend >= 0 && AttributeParser()) {
    Integer reason = s->UpdateReason();
    if (reason != urInsertText && reason != urAttributes && reason != urNewLine && reason != urBreakLine)
      s->AttributeToExtend = -1;
  }
  if (flags & (cfTextChanged | cfColouringReset)) {
    if (flags & cfColouringReset) {
      if (FWordWrap && !FUseMonoFont) RebuildWrap(0, INT_MAX);
    } else if (FirstLine <= LastLine) {
      WrapAfterEdit(static_cast<Integer>(std::max<NativeInt>(FirstLine, 0)),
                    static_cast<Integer>(std::min<NativeInt>(LastLine, INT_MAX - 1)), (flags & cfLineCount) != 0);
    }
  }
  if ((flags & (cfCaretMoved | cfTextChanged)) && painting && !FRestoring) MakeCaretVisible();
  UpdateLineNumDigits();
  if (HandleAllocated()) {
    // A scroll repaints only the strip it uncovers: the edited lines are
    // repainted as well, at their places in the scrolled view.
    if (flags & cfColouringReset) {
      Invalidate();
    } else if (FirstLine <= LastLine) {
      Integer first = static_cast<Integer>(std::max<NativeInt>(FirstLine, 0));
      Integer last = static_cast<Integer>(std::min<NativeInt>(LastLine, INT_MAX));
      // When lines came or went, or text is wrapped, everything below the change may have moved.
      // INT_MAX stands for "down to the window's bottom".
      if ((flags & cfLineCount) || s->LineCount() == 0 || FWordWrap) last = INT_MAX;
      else if (!FUseMonoFont && RowHeightsChanged(first, last)) last = INT_MAX;
      InvalidateLines(first, last);
    }
    // The heights are noted by row number, and those numbers no longer belong to the same lines.
    if (flags & cfLineCount) FShownHeights.clear();
    if ((flags & cfCaretMoved) && FLineHighlight->Visible() && oldCaretLine != s->CaretY()) {
      // The highlight leaves one line and enters another, so both are repainted.
      InvalidateLines(oldCaretLine, oldCaretLine);
      InvalidateCaretRow();
    }
    if (flags & (cfLineCount | cfTextChanged | cfClientAttached)) UpdateScrollBars();
    UpdateCaret();
  }
  DoStateChange(flags);
  if (flags & cfSelection) DoSelectionChange();
  if (flags & cfTextChanged) OnChange(this);
}

TCustomForm* TCustomDCMemo::CreatePrintDialog() {
  TCustomForm* f = new TMemoPrintForm(Application);
  OnCreateDialog(this, f);
  return f;
}

TCustomForm* TCustomDCMemo::CreatePrintProgressDialog() {
  TCustomForm* f = new TMemoPrintProgress(Application);
  OnCreateDialog(this, f);
  return f;
}

void TCustomDCMemo::DoStateChange(TMemoStates State) {
  if (State != 0) OnStateChange(this, State);
}

// The handler has to set allow and also leave at least one string; the popup type is reset first,
// so a choice from an earlier popup does not carry over.
bool TCustomDCMemo::DoHintPopup(TStrings* Strings) {
  bool allow = false;
  FPopupType = 0;
  OnHintPopup(this, Strings, allow, FPopupType);
  return allow && Strings && Strings->Count() > 0;
}

void TCustomDCMemo::SelectWordAtCursor() {
  TCustomMemoSource* s = Source();
  s->SetSelectionMode(smNone);
  Integer x = s->CaretX(), y = s->CaretY();
  String text = s->LineText(y);
  auto n = static_cast<Integer>(text.size());
  // In "foo bar" with the caret at 3, text[2] is a word character and text[3] a delimiter, so the
  // word is taken. At 2 the caret stands inside the word and nothing happens. Persistent blocks
  // skip this test.
  if (!s->Options().Contains(soPersistentBlocks)) {
    // Only a word that ends at the caret is taken.
    bool before = x > 0 && x <= n && !s->IsDelimiter(text[static_cast<size_t>(x - 1)]);
    bool at = x < n && !s->IsDelimiter(text[static_cast<size_t>(x)]);
    if (!before || at) return;
  }
  s->SelectWord(wsWordOnly);
  // The caret goes back to where it stood, with the new selection left in place.
  s->SetCaretKeepingSelection(x, y);
}

void TCustomDCMemo::GetCustomCharStyle(Integer Line, Integer Column, Integer& Style) {
  if (OnCustomCharStyle) OnCustomCharStyle(Line, Column, Style);
}

void TCustomDCMemo::DoJumpToUrl(const String& S) {
  bool handled = false;
  OnJumpToUrl(this, S, handled);
  if (handled) return;
  // Only addresses go to the shell: any other word would open a local file
  // or program named by the document's text.
  for (const char* scheme : {"http://", "https://", "ftp://", "mailto:"})
    if (S.size() > std::strlen(scheme) && SameText(S.substr(0, std::strlen(scheme)), scheme)) {
      ShellOpen(S);
      return;
    }
  if (S.size() > 4 && SameText(S.substr(0, 4), "www.")) ShellOpen("http://" + S);
}

void TCustomDCMemo::SetUseGlobalOptions(bool Value) {
  if (Value == FUseGlobalOptions) return;
  // Options are applied only when the switch goes on; turning it off leaves the current values as
  // they are.
  if (Value) ApplyGlobalOptions(this);
  FUseGlobalOptions = Value;
  if (!FMemoSource) FInternalSource->SetUseGlobalOptions(Value);
}

// ---------------------------------------------------------------------------
// Typing

bool TCustomDCMemo::ProcessChar(char Ch) {
  if (KeyState() != 0) return false;
  CancelHint();
  auto c = static_cast<unsigned char>(Ch);
  if (c < 32 || c == 127) return false;
  TCustomMemoSource* s = Source();
  s->TypeText(String(1, Ch));
  if (c >= 33 && OnHintPopup && !PopupListVisible() && HandleAllocated()) {
    FPopupPos = TPoint{s->CaretX(), s->CaretY()};
    // Setting the same timer again restarts it, so the popup waits until typing has paused for
    // FHintDelay milliseconds. A blank does not start it.
    SetTimer(Handle(), 2, static_cast<UINT>(FHintDelay), nullptr);
  }
  return true;
}

// ---------------------------------------------------------------------------
// View

Integer TCustomDCMemo::VisibleLineCount() {
  Integer h = GetLineHeight();
  if (FUseMonoFont) return std::max(1, h > 0 ? ClientHeight() / h : 1);
  Integer ch = ClientHeight(), y = 0, n = 0;
  for (Integer row = FTopLine;; row++) {
    y += RowHeight(row);
    if (y > ch) break;
    n++;
  }
  return std::max(n, 1);
}

// Rows outside the text get the default line height, so views may extend past the end. With word
// wrap the row is first mapped to its line and its first column, since each row of a line has a
// height of its own.
Integer TCustomDCMemo::RowHeight(Integer Row, Integer* Ascent) {
  if (Ascent) *Ascent = 0;
  Integer lh = GetLineHeight();
  if (FUseMonoFont) return lh;
  TCustomMemoSource* s = Source();
  Integer first = 0;
  Integer line = FWordWrap && Row >= 0 ? RowLine(Row, first) : Row;
  if (line < 0 || line >= s->LineCount()) return lh;
  Integer h, ascent = 0;
  if (FWordWrap) {
    Integer c = first + 1;
    h = GetWrappedRowHeight(line, c, true, true, ascent);
  } else {
    h = GetRowHeight(line);
    if (TStringItem* item = s->GetLineItem(line)) ascent = item->Ascent;
  }
  if (Ascent) *Ascent = ascent;
  // At least one pixel, so that loops adding up row heights move on.
  return std::max(h, 1);
}

// Gives the row's y relative to the window's top, negative for rows above it. Real heights are
// added for about one window height; the rest is estimated with the default height, which keeps a
// jump to a distant row cheap.
Integer TCustomDCMemo::RowTop(Integer Row) {
  Integer lh = std::max(GetLineHeight(), 1);
  Int64 y = 0;
  if (FUseMonoFont) {
    y = (static_cast<Int64>(Row) - FTopLine) * lh;
  } else {
    Integer limit = std::max(ClientHeight(), 0), r = FTopLine;
    if (Row >= FTopLine) {
      while (r < Row && y <= limit) y += RowHeight(r++);
      y += (static_cast<Int64>(Row) - r) * lh;
    } else {
      while (r > Row && y >= -limit) y -= RowHeight(--r);
      y -= (static_cast<Int64>(r) - Row) * lh;
    }
  }
  // Half the integer range leaves callers room to add a height without overflow.
  return static_cast<Integer>(std::clamp<Int64>(y, INT_MIN / 2, INT_MAX / 2));
}

// The inverse of RowTop, with the same estimate beyond one window height. Top receives the y of
// the row found. The row can be negative for points above the text, so callers have to clamp it.
Integer TCustomDCMemo::RowAt(Integer Y, Integer* Top) {
  Integer lh = std::max(GetLineHeight(), 1);
  Integer row = FTopLine;
  Int64 top = 0;
  if (FUseMonoFont) {
    // Division above the window rounds away from zero. With a height of 16, y = -1 gives -(1 + 15)
    // / 16 = -1 and y = -17 gives -2; plain division would put -1 into the top row.
    Integer n = Y >= 0 ? Y / lh : -((-static_cast<Int64>(Y) + lh - 1) / lh);
    row += n;
    top = static_cast<Int64>(n) * lh;
  } else {
    Integer limit = std::max(ClientHeight(), 0);
    if (Y >= 0) {
      for (;;) {
        if (top > limit) {
          Int64 n = (Y - top) / lh;
          row = static_cast<Integer>(std::min<Int64>(row + n, INT_MAX - 1));
          top += n * lh;
          break;
        }
        Integer h = RowHeight(row);
        if (Y < top + h) break;
        top += h;
        row++;
      }
    } else {
      while (top > Y) {
        if (top < -limit) {
          // Rounded up, so that the estimate ends at or above Y.
          Int64 n = (top - Y + lh - 1) / lh;
          row = static_cast<Integer>(std::max<Int64>(row - n, INT_MIN / 2));
          top -= n * lh;
          break;
        }
        top -= RowHeight(--row);
      }
    }
  }
  if (Top) *Top = static_cast<Integer>(std::clamp<Int64>(top, INT_MIN / 2, INT_MAX / 2));
  return row;
}

// Paging up counts the rows above the view, whose heights can differ from those shown now; paging
// down goes by the rows in view.
Integer TCustomDCMemo::PageRows(bool Down) {
  if (FUseMonoFont || Down) return VisibleLineCount();
  Integer ch = ClientHeight(), y = 0, n = 0;
  for (Integer row = FTopLine - 1;; row--) {
    y += RowHeight(row);
    if (y > ch) break;
    n++;
  }
  return std::max(n, 1);
}

Integer TCustomDCMemo::VisibleColumnCount() {
  Integer w = GetCharWidth();
  return std::max(1, w > 0 ? (ClientWidth() - GetTextLeft()) / w : 1);
}

Integer TCustomDCMemo::LastTopLine() {
  // The last row of the text may stand at the top of the window, with empty space below it.
  return std::max(FWordWrap ? LastRowIndex() : Source()->LineCount() - 1, 0);
}

// Limits the step and returns what was really scrolled. From row 95 with 99 as the last top row, a
// step of 10 becomes 4.
Integer TCustomDCMemo::ScrollLines(Integer Delta) {
  if (Delta < 0) Delta = std::max(Delta, -FTopLine);
  if (Delta > 0 && !Source()->Options().Contains(soBeyondFileEnd) && FTopLine + Delta > LastTopLine())
    Delta = std::max(0, LastTopLine() - FTopLine);
  if (Delta != 0) ScrollView(Delta, 0);
  return Delta;
}

Integer TCustomDCMemo::ScrollColumns(Integer Delta) {
  if (Delta < 0) Delta = std::max(Delta, -FLeftCol);
  if (Delta != 0) ScrollView(0, Delta);
  return Delta;
}

// Moves the origin, then the picture. It checks no limits, so callers have to clamp the steps. A
// single row or column is shifted in the window and only the uncovered strip is repainted; larger
// steps repaint everything.
void TCustomDCMemo::ScrollView(Integer LineDelta, Integer ColDelta) {
  FTopLine += LineDelta;
  FLeftCol += ColDelta;
  if (HandleAllocated()) {
    TRect client = ClientRect();
    // Over a picture every scroll repaints: the picture stays where it is.
    bool plain = IsWindowVisible(Handle()) && !FMemoBackground->HasBackground();
    if (plain && LineDelta != 0 && (LineDelta == 1 || LineDelta == -1) && ColDelta == 0) {
      // The row that left the window at the top, or the one that came in.
      Integer h = RowHeight(LineDelta > 0 ? FTopLine - 1 : FTopLine);
      ScrollWindowEx(Handle(), 0, -LineDelta * h, &client, &client, nullptr, nullptr, SW_INVALIDATE);
      UpdateLineNumDigits();
    } else if (plain && (ColDelta == 1 || ColDelta == -1) && LineDelta == 0) {
      Integer w = GetCharWidth();
      TRect text = client;
      // A sideways scroll moves the text area alone; the gutter to its left stays.
      text.Left = GetTextLeft();
      ScrollWindowEx(Handle(), -ColDelta * w, 0, &text, &text, nullptr, nullptr, SW_INVALIDATE);
    } else {
      UpdateLineNumDigits();
      Invalidate();
    }
    UpdateCaret();
    UpdateScrollBars();
  }
  if (LineDelta) DoMemoScroll(ssVertical, LineDelta);
  if (ColDelta) DoMemoScroll(ssHorizontal, ColDelta);
}

void TCustomDCMemo::SetTopLine(Integer Value) { ScrollLines(Value - FTopLine); }

void TCustomDCMemo::SetLeftColumn(Integer Value) { ScrollColumns(Value - FLeftCol); }

// Scrolls by the smallest amount that brings the caret into view and does nothing when it is
// visible already.
void TCustomDCMemo::MakeCaretVisible() {
  TCustomMemoSource* s = Source();
  Integer vis = VisibleLineCount();
  TPoint v = LogicalToVisual(TPoint{s->CaretX(), s->CaretY()});
  Integer y = v.Y;
  Integer top = FTopLine;
  if (y < top) {
    top = y;
  } else if (FUseMonoFont) {
    // With 6 visible rows and top 0, a caret in row 9 gives top 4, so rows 4 to 9 are shown.
    if (y >= top + vis) top = y - vis + 1;
  } else if (HandleAllocated()) {
    // The caret's row wholly inside: as many rows above it as fit with it.
    Integer ch = ClientHeight(), used = RowHeight(y);
    if (RowTop(y) + used > ch) {
      top = y;
      while (top > 0) {
        Integer h = RowHeight(top - 1);
        if (used + h > ch) break;
        used += h;
        top--;
      }
    }
  }
  Integer cols = VisibleColumnCount();
  Integer left = FLeftCol;
  if (FWordWrap) {
    // Wrapped text fits the window's width and is shown from its first column.
    left = 0;
  } else if (!FUseMonoFont && HandleAllocated()) {
    // Pixels: the caret's x against the text area, in character widths.
    Integer cw = GetCharWidth(), tl = GetTextLeft();
    Integer px = TextToClient(s->CaretX(), s->CaretY()).X;
    // Pixels are rounded up to whole character widths: 3 pixels too far left at a width of 8 gives
    // (3 + 7) / 8 = 1 column.
    if (px < tl) left -= (tl - px + cw - 1) / cw;
    else if (px >= ClientWidth() - 1) left += (px - ClientWidth() + 1) / cw + 1;
  } else {
    // With 80 visible columns and left 0, a caret in column 85 gives left 6, which makes 85 the
    // last column shown.
    Integer x = v.X;
    if (x < left) left = x;
    else if (x >= left + cols) left = x - cols + 1;
  }
  Integer dl = top - FTopLine, dc = left - FLeftCol;
  if (dl < 0) dl = std::max(dl, -FTopLine);
  if (dc < 0) dc = std::max(dc, -FLeftCol);
  if (dl || dc) ScrollView(dl, dc);
}

void TCustomDCMemo::SetHideCaret(bool Value) {
  if (Value == FHideCaret) return;
  FHideCaret = Value;
  UpdateCaret();
}

// With the caret hidden the key scrolls the view. With a proportional font the step goes through
// MoveVertically, since equal columns of two lines do not stand below each other there.
void TCustomDCMemo::MoveUp() {
  if (FHideCaret) {
    ScrollLines(-1);
    return;
  }
  TCustomMemoSource* s = Source();
  if (!s->Options().Contains(soPersistentBlocks)) s->SetSelectionMode(smNone);
  if (!FUseMonoFont) MoveVertically(-1);
  else s->LineUp();
}

void TCustomDCMemo::MoveDown() {
  if (FHideCaret) {
    ScrollLines(1);
    return;
  }
  TCustomMemoSource* s = Source();
  if (!s->Options().Contains(soPersistentBlocks)) s->SetSelectionMode(smNone);
  if (!FUseMonoFont) MoveVertically(1);
  else s->LineDown();
}

void TCustomDCMemo::MoveLeft() {
  if (FHideCaret) {
    ScrollColumns(-1);
    return;
  }
  TCustomMemoSource* s = Source();
  // In this style the key at a line's start goes on to the end of the line above; on the first
  // line, or with a selection, CharLeft handles it.
  if (s->CaretX() == 0 && !s->HasSelection() && FOptions.Contains(moNotePadCursorStyle) && s->CaretY() > 0) {
    s->BeginUpdate(urCaretMove);
    s->SetCaret(s->LineLength(s->CaretY() - 1), s->CaretY() - 1);
    s->EndUpdate();
    return;
  }
  s->CharLeft();
}

void TCustomDCMemo::MoveRight() {
  if (FHideCaret) {
    ScrollColumns(1);
    return;
  }
  Source()->CharRight();
}

// ---------------------------------------------------------------------------
// Coordinates

TPoint TCustomDCMemo::TextToClient(Integer Column, Integer Line) {
  Integer cw = GetCharWidth(), tl = GetTextLeft();
  TPoint v = LogicalToVisual(TPoint{Column, Line});
  Integer y = RowTop(v.Y);
  if (FUseMonoFont) return TPoint{(v.X - FLeftCol) * cw + tl, y};
  // The row's text up to the column, measured as painted; past its end in blanks.
  String text, kinds;
  GetLineText(Line, text, kinds);
  auto len = static_cast<Integer>(text.size());
  // The column at which the wrapped row starts: column 95 shown at position 15 of its row means
  // the row begins at 80.
  Integer first = Column - v.X;
  Integer ascent = 0;
  Integer width = MeasureText(text, kinds, first, std::min(Column, len) - first, ascent).cx;
  // Behind the text there is nothing to measure, so blanks are counted: column 14 in a line of 10
  // adds the width of four.
  if (Column > len) width += (Column - std::max(len, first)) * GetBlankWidth(1, TPoint{Column, Line});
  return TPoint{tl - FLeftCol * cw + width, y};
}

TPoint TCustomDCMemo::ClientToText(Integer X, Integer Y) {
  Integer w = GetCharWidth();
  // Rows above the view count upwards from the top row.
  Integer row = RowAt(Y);
  if (FUseMonoFont && !FWordWrap) {
    Integer dx = X - GetTextLeft();
    Integer col = w > 0 ? dx / w : 0;
    Integer rest = w > 0 ? dx % w : 0;
    // The nearer character edge wins. At a width of 8, x = 21 gives column 2 with 5 left over, and
    // 2 * 5 > 8 makes it column 3.
    if (2 * rest > w) col++;
    col += FLeftCol;
    return TPoint{std::max(col, 0), std::max(row, 0)};
  }
  TCustomMemoSource* s = Source();
  Integer first = 0, line = std::max(row, 0);
  if (FWordWrap) {
    line = RowLine(std::max(row, 0), first);
    X = std::min(X, WrapEdge());
  }
  // A click below the text goes to the last line, and with word wrap to the last row of that line.
  if (line >= s->LineCount() && !s->Options().Contains(soBeyondFileEnd)) {
    line = std::max(s->LineCount() - 1, 0);
    first = FWordWrap ? VisualToLogical(TPoint{0, LineRow(line) + WrapCountInRange(line, 0, line)}).X : 0;
  }
  if (!FUseMonoFont) return TPoint{std::max(ColumnAtX(line, first + 1, X), 0), line};
  Integer dx = X - GetTextLeft();
  Integer col = w > 0 ? dx / w : 0;
  if (w > 0 && 2 * (dx % w) > w) col++;
  col = std::max(col, 0);
  // Right of a row that goes on below: its last character.
  Integer i = FWrapList->FindRow(TPoint{first, line}, false) + 1;
  if (i < FWrapList->Count() && FWrapList->Items(i).Line == line)
    col = std::min(col, FWrapList->Items(i).Break - first - 1);
  return TPoint{first + col, line};
}

// ---------------------------------------------------------------------------
// Scroll bars and caret

void TCustomDCMemo::UpdateScrollBars() {
  if (!HandleAllocated() || !FScrollBarsEnabled || FUpdatingScrollBars) return;
  // Showing or hiding a bar changes the client size, and WMSize calls this method again; the flag
  // stops that recursion.
  FUpdatingScrollBars = true;
  try {
    TCustomMemoSource* s = Source();
    if (FScrollBars == ssVertical || FScrollBars == ssBoth) {
      Integer vis = VisibleLineCount();
      // Windows lets the thumb go no further than range - page + 1. With a last top row of 99 and
      // 6 visible rows, the range 104 gives exactly 99.
      SetScrollRangeAndPage(Handle(), SB_VERT, LastTopLine() + vis - 1, vis);
      SetScrollPosition(Handle(), SB_VERT, FTopLine);
    }
    if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) {
      Integer cols = VisibleColumnCount();
      bool fits = false;
      if (FHideScrollBars) {
        s->TrackLongestLine(true);
        // The bar stays while the view is scrolled sideways, otherwise there would be no bar to
        // come back with.
        fits = s->LongestLineLength() <= cols && FLeftCol == 0;
      }
      if (fits) {
        ShowScrollBar(Handle(), SB_HORZ, FALSE);
      } else {
        ShowScrollBar(Handle(), SB_HORZ, TRUE);
        SetScrollRangeAndPage(Handle(), SB_HORZ, FHorzMaxPos, cols);
        SetScrollPosition(Handle(), SB_HORZ, FLeftCol);
      }
    }
  } catch (...) {
    FUpdatingScrollBars = false;
    throw;
  }
  FUpdatingScrollBars = false;
}

// Works only while the window has the focus and its caret. It first finds the size, recreates the
// caret if that changed, and then moves it.
void TCustomDCMemo::UpdateCaret() {
  if (!HandleAllocated() || !FCaretCreated) return;
  TCustomMemoSource* s = Source();
  Integer width = 2 * GetSystemMetrics(SM_CXBORDER);
  bool overwrite = FOptions.Contains(moOverwriteCaret) && TCustomMemoSource::GetOverwriteMode();
  if (overwrite) width = GetCharWidth();
  Integer height = GetLineHeight();
  Integer dy = 0;
  if (!FUseMonoFont) {
    // Sized by one character: the one before the caret, the first at a row's start.
    String text, kinds;
    GetLineText(s->CaretY(), text, kinds);
    auto len = static_cast<Integer>(text.size());
    TPoint v = LogicalToVisual(TPoint{s->CaretX(), s->CaretY()});
    // The line may be shorter than the caret's column, so the index is limited to the text before
    // it is measured.
    Integer at = v.X == 0 ? s->CaretX() : std::min(s->CaretX(), len) - 1;
    if (len > 0) at = std::clamp(at, 0, len - 1);
    if (len == 0) {
      if (overwrite) width = GetBlankWidth(1, TPoint{s->CaretX(), s->CaretY()});
    } else {
      Integer ascent = 0, rowAscent = 0;
      TSize size = MeasureText(text, kinds, at, 1, ascent);
      if (size.cy > 0) height = size.cy;
      if (overwrite) width = std::max<Integer>(size.cx, 1);
      Integer c = s->CaretX() + 1;
      GetWrappedRowHeight(s->CaretY(), c, true, true, rowAscent);
      // Lowers the caret so that it stands on the row's common baseline: a row ascent of 20 and a
      // character ascent of 14 move it down by 6.
      if (ascent && rowAscent) dy = rowAscent - ascent;
    }
  }
  // A system caret cannot be resized, so a new size means destroying it and creating another. An
  // equal size keeps the old one and its blinking undisturbed.
  if (width != FCaretWidth || height != FCaretHeight) {
    ::HideCaret(Handle());
    DestroyCaret();
    FCaretWidth = width;
    FCaretHeight = height;
    CreateCaret(Handle(), nullptr, width, height);
    ShowCaret(Handle());
  }
  // A point outside the client area parks the caret when it is hidden, or when it would stand over
  // the gutter or above the window.
  TPoint p{-5, -5};
  if (!FHideCaret) {
    p = TextToClient(s->CaretX(), s->CaretY());
    p.Y += dy;
    if (p.X < GetTextLeft() || p.Y < 0) p = TPoint{-5, -5};
  }
  SetCaretPos(p.X, p.Y);
}

// ---------------------------------------------------------------------------
// Messages

void TCustomDCMemo::Dispatch(TMessage& Message) {
  // During destruction the sub-objects may be gone, so the base class alone sees the message.
  if (FDestroying) {
    TDCCustomControl::Dispatch(Message);
    return;
  }
  switch (Message.Msg) {
    case WM_SETFOCUS:
      TDCCustomControl::Dispatch(Message);
      WMSetFocus(Message);
      return;
    case WM_KILLFOCUS:
      TDCCustomControl::Dispatch(Message);
      WMKillFocus(Message);
      return;
    case WM_SIZE:
      TDCCustomControl::Dispatch(Message);
      WMSize(Message);
      return;
    case WM_VSCROLL: WMVScroll(Message); return;
    case WM_HSCROLL: WMHScroll(Message); return;
    case WM_MOUSEWHEEL: WMMouseWheel(Message); return;
    // Claims the background is erased, because erasing before each repaint would flicker.
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_UNDO:
    case EM_CANUNDO:
    case EM_EMPTYUNDOBUFFER:
    case EM_GETLINECOUNT:
    case EM_LINEINDEX:
    case EM_GETLINE:
    case WM_GETTEXTLENGTH: EditMessage(Message); return;
    case CM_COLORCHANGED:
      TDCCustomControl::Dispatch(Message);
      FTextStyles->RefreshFromMemo();
      Invalidate();
      return;
    case CM_FONTCHANGED:
      TDCCustomControl::Dispatch(Message);
      FontChanged();
      return;
    case CM_CTL3DCHANGED:
      TDCCustomControl::Dispatch(Message);
      // The border is part of the window's creation parameters, so a new window is needed to
      // change it.
      if (HandleAllocated()) RecreateWnd();
      return;
    case CM_MOUSELEAVE:
      TDCCustomControl::Dispatch(Message);
      FHint->HideHint();
      RestoreUrlCursor();
      OnMouseLeaveMemo(this);
      return;
    case WM_TIMER: WMTimer(Message); return;
    case WM_CONTEXTMENU: WMContextMenu(Message); return;
    case WM_SETCURSOR:
      if (HWND(Message.WParam) == Handle() && LOWORD(std::uintptr_t(Message.LParam)) == HTCLIENT && SetMouseCursor()) {
        Message.Result = 1;
        return;
      }
      break;
    case WM_LBUTTONDBLCLK:
    case CM_ENTER:
    case CM_EXIT:
      // The source sees these messages first; when it answers false, they go no further.
      if (!Source()->ClientMessage(Message.Msg, Message.WParam, Message.LParam)) return;
      break;
  }
  TDCCustomControl::Dispatch(Message);
}

// Makes this view the one in charge of a source that several may share, and gives it back its own
// caret position, which another view may have changed meanwhile.
void TCustomDCMemo::WMSetFocus(TMessage&) {
  TCustomMemoSource* s = Source();
  s->SetOwnerControl(this);
  ClaimSourceHooks(s);
  if (s->CaretX() != FOwnCaret.X || s->CaretY() != FOwnCaret.Y) {
    s->BeginUpdate(urCaretMove);
    s->SetCaret(FOwnCaret.X, FOwnCaret.Y);
    s->EndUpdate();
  }
  if (FHideSelection && s->HasSelection()) Invalidate();
  // The impossible size makes UpdateCaret create a caret, as the old one was destroyed when the
  // focus left. FCaretCreated has to be true before that call, or it would return at once.
  FCaretWidth = FCaretHeight = -1;
  FCaretCreated = true;
  UpdateCaret();
  InvalidateCaretRow();
  DoStateChange(cfCaretMoved | cfOverwrite | cfLineCount | cfModified | cfName);
}

void TCustomDCMemo::WMKillFocus(TMessage&) {
  TCustomMemoSource* s = Source();
  if (FHideSelection && s->HasSelection()) Invalidate();
  if (FCaretCreated) {
    ::HideCaret(Handle());
    DestroyCaret();
    FCaretCreated = false;
  }
  InvalidateCaretRow();
  EndSelection();
  CancelHint();
  // The source becomes free for another view. The hooks remain until another view claims them or
  // this one detaches.
  if (s->OwnerControl() == this) s->SetOwnerControl(nullptr);
}

void TCustomDCMemo::WMSize(TMessage&) {
  UpdateLineNumDigits();
  UpdateScrollBars();
  FMemoBackground->Resize();
  FGutterBackground->Resize();
}

void TCustomDCMemo::TakeFocusForScroll() {
  if (CanFocus() && TabStop() && !ComponentState().Contains(csDesigning) && !Focused()) SetFocus();
}

void TCustomDCMemo::WMVScroll(TMessage& M) {
  TakeFocusForScroll();
  switch (LOWORD(M.WParam)) {
    case SB_LINEUP: ScrollLines(-1); break;
    case SB_LINEDOWN: ScrollLines(1); break;
    case SB_PAGEUP: ScrollLines(-PageRows(false)); break;
    case SB_PAGEDOWN: ScrollLines(PageRows(true)); break;
    // Without moThumbTracking the view waits until the thumb is released.
    case SB_THUMBTRACK:
      if (!FOptions.Contains(moThumbTracking)) break;
      [[fallthrough]];
    // The position is asked from the bar, because the message carries just 16 bits of it, too few
    // for a long text.
    case SB_THUMBPOSITION: SetTopLine(GetScrollTrackPos(Handle(), SB_VERT)); break;
    // These two move the caret, and the view follows through SourceStateChanged.
    case SB_TOP: Source()->TextStart(); break;
    case SB_BOTTOM: Source()->TextEnd(); break;
  }
  M.Result = 0;
}

void TCustomDCMemo::WMHScroll(TMessage& M) {
  TakeFocusForScroll();
  Integer page = std::max(1, (ClientWidth() - GetTextLeft()) / std::max(GetCharWidth(), 1));
  switch (LOWORD(M.WParam)) {
    case SB_LINELEFT: ScrollColumns(-1); break;
    case SB_LINERIGHT: ScrollColumns(1); break;
    case SB_PAGELEFT: ScrollColumns(-page); break;
    case SB_PAGERIGHT: ScrollColumns(page); break;
    case SB_THUMBTRACK:
      if (!FOptions.Contains(moThumbTracking)) break;
      [[fallthrough]];
    case SB_THUMBPOSITION: SetLeftColumn(GetScrollTrackPos(Handle(), SB_HORZ)); break;
  }
  M.Result = 0;
}

void TCustomDCMemo::WMMouseWheel(TMessage& M) {
  // The cast restores the sign. Fine wheels send parts of a notch, so they are collected: three
  // messages of 40 make 120 and scroll one line, and a remainder is kept for later. A positive
  // turn scrolls up, hence the minus below.
  FWheelAccum += static_cast<short>(HIWORD(M.WParam));
  Integer lines = FWheelAccum / WHEEL_DELTA;
  if (lines != 0) {
    FWheelAccum -= lines * WHEEL_DELTA;
    ScrollLines(-lines);
  }
  M.Result = 1;
}

// Answers the messages of a standard edit control, so that code written for one can work with this
// window.
void TCustomDCMemo::EditMessage(TMessage& M) {
  TCustomMemoSource* s = Source();
  TStrings* lines = s->Lines();
  M.Result = 0;
  switch (M.Msg) {
    case WM_CUT: CutToClipboard(); break;
    case WM_COPY: CopyToClipboard(); break;
    case WM_PASTE: PasteFromClipboard(); break;
    case WM_CLEAR: s->ClearText(); break;
    case WM_UNDO:
    case EM_UNDO:
      s->Undo();
      M.Result = 1;
      break;
    case EM_CANUNDO: M.Result = (s->CanUndo() ? 1 : 0) & 127; break;
    case EM_EMPTYUNDOBUFFER: s->UndoList()->Clear(); break;
    case EM_GETLINECOUNT: M.Result = lines->Count(); break;
    case EM_LINEINDEX: {
      // The offset of the line's first character, each earlier line counting its CR LF.
      Integer line = static_cast<Integer>(M.WParam) == -1 ? s->CaretY() : static_cast<Integer>(M.WParam);
      // A line equal to the count is allowed and gives the total length. For the lines "ab" and
      // "c", index 2 gives (2 + 2) + (1 + 2) = 7.
      if (line < 0 || line > lines->Count()) {
        M.Result = -1;
        break;
      }
      LRESULT n = 0;
      for (Integer i = 0; i < line && i < lines->Count(); i++) n += static_cast<LRESULT>(lines->Strings(i).size()) + 2;
      M.Result = n;
      break;
    }
    case EM_GETLINE: {
      auto line = static_cast<Integer>(M.WParam);
      auto* buffer = reinterpret_cast<char*>(M.LParam);
      if (!buffer || line < 0 || line >= lines->Count()) break;
      Word max;
      // The caller puts the buffer's capacity into its first word, which must be read before the
      // text overwrites it. The copy gets no closing zero; the result tells its length.
      std::memcpy(&max, buffer, sizeof(max));
      String text = lines->Strings(line);
      size_t n = std::min<size_t>(text.size(), max);
      std::memcpy(buffer, text.data(), n);
      M.Result = static_cast<LRESULT>(n);
      break;
    }
    case WM_GETTEXTLENGTH: M.Result = static_cast<LRESULT>(GetText().size()); break;
  }
}

// ---------------------------------------------------------------------------
// Window

void TCustomDCMemo::CreateParams(TCreateParams& Params) {
  TDCCustomControl::CreateParams(Params);
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) Params.Style |= WS_VSCROLL;
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) Params.Style |= WS_HSCROLL;
  // Without this class style Windows would not send the double-click messages handled in Dispatch.
  Params.WindowClass.style |= CS_DBLCLKS;
  AdjustBorderParams(Params, FBorderStyle, Ctl3D());
}

void TCustomDCMemo::CreateHandle() {
  TDCCustomControl::CreateHandle();
  if (FUseMonoFont) ResetMetrics();
  // Lines measured without a window measured nothing: they are measured again.
  else if (FInternalSource) Source()->InvalidateAttributes();
  UpdateLineNumDigits();
  UpdateScrollBars();
  FMemoBackground->Resize();
  FGutterBackground->Resize();
}

void TCustomDCMemo::CreateWnd() { TDCCustomControl::CreateWnd(); }

void TCustomDCMemo::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  // Compared before the base call, which changes the size.
  bool resized = AWidth != Width() || AHeight != Height();
  TDCCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  // Rows break at the window's edge unless they break at the margin.
  if (resized && FWordWrap && !(FUseMonoFont && FOptions.Contains(moBreakWordAtMargin)) && FWrapList)
    RebuildWrap(0, INT_MAX);
}

void TCustomDCMemo::SetEnabled(bool Value) {
  TDCCustomControl::SetEnabled(Value);
  // There is no source yet when the base class calls this during construction.
  if (!FInternalSource) return;
  Source()->SetSelectionMode(smNone);
  if (!Value && HandleAllocated() && FCaretCreated) ::HideCaret(Handle());
  Invalidate();
}

// ---------------------------------------------------------------------------
// Properties

void TCustomDCMemo::SetDisabledColor(TColor Value) {
  if (Value == FDisabledColor) return;
  FDisabledColor = Value;
  if (!Enabled()) Invalidate();
}

void TCustomDCMemo::SetLineNumColor(TColor Value) {
  if (Value == FLineNumColor) return;
  FLineNumColor = Value;
  if (FOptions.Contains(moLineNumbers)) Invalidate();
}

void TCustomDCMemo::SetLineNumAlign(TLeftRightAlign Value) {
  if (Value == FLineNumAlign) return;
  FLineNumAlign = Value;
  Invalidate();
}

void TCustomDCMemo::SetSyntaxParser(TSimpleParser* Value) {
  Source()->SetSyntaxParser(Value);
  ResetMetrics();
  Invalidate();
}

// Switches between equal character widths and measured text. Hooks are claimed anew before the
// attributes are invalidated, because measuring runs through the hook, and rewrapping then works
// with the new metrics.
void TCustomDCMemo::SetUseMonoFont(bool Value) {
  if (Value == FUseMonoFont) return;
  FUseMonoFont = Value;
  TCustomMemoSource* s = Source();
  if (!Value) {
    // Column blocks need equal character widths, so they are taken out of the option for
    // proportional text: both becomes stream only, and block only becomes none. The old choice is
    // kept for the way back.
    FSavedBlockOption = s->BlockOption();
    if (s->BlockOption() == bkBoth) s->SetBlockOption(bkStreamSel);
    else if (s->BlockOption() == bkBlockSel) s->SetBlockOption(bkNone);
  } else if (FSavedBlockOption >= 0) {
    s->SetBlockOption(static_cast<TBlockOption>(FSavedBlockOption));
    FSavedBlockOption = -1;
  }
  ResetMetrics();
  if (IsPaintingView()) ClaimSourceHooks(s);
  // Lines measured in the other mode (or not at all) are measured again.
  s->InvalidateAttributes();
  if (FWordWrap) RebuildWrap(0, INT_MAX);
  UpdateScrollBars();
  UpdateCaret();
  Invalidate();
}

void TCustomDCMemo::SetBlockOption(TBlockOption Value) {
  // An explicit choice replaces the saved one, so a later return to the fixed-width font does not
  // undo it.
  FSavedBlockOption = -1;
  Source()->SetBlockOption(Value);
}

void TCustomDCMemo::SetSelColor(TColor Value) {
  if (Value == FSelColor) return;
  FSelColor = Value;
  Invalidate();
}

void TCustomDCMemo::SetSelBackColor(TColor Value) {
  if (Value == FSelBackColor) return;
  FSelBackColor = Value;
  Invalidate();
}

void TCustomDCMemo::SetMatchColor(TColor Value) {
  if (Value == FMatchColor) return;
  FMatchColor = Value;
  Invalidate();
}

void TCustomDCMemo::SetMatchBackColor(TColor Value) {
  if (Value == FMatchBackColor) return;
  FMatchBackColor = Value;
  Invalidate();
}

void TCustomDCMemo::SetGutterBackColor(TColor Value) {
  if (Value == FGutterBackColor) return;
  FGutterBackColor = Value;
  FGutterBackground->Resize();
  Invalidate();
}

void TCustomDCMemo::SetHorzMaxPos(Integer Value) {
  // Values outside 40 to 9999 are ignored without an error.
  if (Value < 40 || Value > 9999 || Value == FHorzMaxPos) return;
  FHorzMaxPos = Value;
  UpdateScrollBars();
}

void TCustomDCMemo::SetHideSelection(bool Value) {
  if (Value == FHideSelection) return;
  FHideSelection = Value;
  // A focused editor shows its selection either way, so nothing changes on screen then.
  if (!Focused()) Invalidate();
}

void TCustomDCMemo::SetHideScrollBars(bool Value) {
  if (Value == FHideScrollBars) return;
  FHideScrollBars = Value;
  UpdateScrollBars();
}

void TCustomDCMemo::SetBorderStyle(TBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomDCMemo::SetScrollBars(TScrollStyle Value) {
  if (Value == FScrollBars) return;
  FScrollBars = Value;
  // Scroll bars come from the window style set in CreateParams, so the window has to be built
  // again.
  if (HandleAllocated()) RecreateWnd();
  UpdateScrollBars();
}

void TCustomDCMemo::SetOptions(TMemoOptions Value) {
  if (Value == FOptions) return;
  // Asked before FOptions is overwritten. Rewrapping goes through the whole text, so it is done
  // only when the break rule itself changed.
  bool rewrap = Value.Contains(moBreakWordAtMargin) != FOptions.Contains(moBreakWordAtMargin);
  FOptions = Value;
  if (rewrap && FWordWrap) RebuildWrap(0, INT_MAX);
  UpdateLineNumDigits();
  FGutterBackground->Resize();
  UpdateCaret();
  UpdateScrollBars();
  Invalidate();
}

void TCustomDCMemo::SetMarginPos(Integer Value) {
  if (Value == FMarginPos) return;
  FMarginPos = Value;
  // The margin decides the line breaks only with both settings on; otherwise moving it just
  // changes the line that is drawn.
  if (FWordWrap && FOptions.Contains(moBreakWordAtMargin)) RebuildWrap(0, INT_MAX);
  Invalidate();
}

void TCustomDCMemo::SetGutterLineColor(TColor Value) {
  if (Value == FGutterLineColor) return;
  FGutterLineColor = Value;
  FGutterBackground->Resize();
  Invalidate();
}

void TCustomDCMemo::SetGutterWidth(Integer Value) {
  if (Value == FGutterWidth) return;
  FGutterWidth = Value;
  FGutterBackground->Resize();
  if (FOptions.Contains(moDrawGutter)) {
    UpdateCaret();
    Invalidate();
  }
}

void TCustomDCMemo::SetGutterImgsAlign(TGutterImgsAlign Value) {
  if (Value == FGutterImgsAlign) return;
  FGutterImgsAlign = Value;
  Invalidate();
}

void TCustomDCMemo::SetLeftIndent(Integer Value) {
  Value = std::max(Value, 0);
  if (Value == FLeftIndent) return;
  FLeftIndent = Value;
  if (FOptions.Contains(moLeftIndent)) {
    UpdateCaret();
    Invalidate();
  }
}

void TCustomDCMemo::SetWordWrap(bool Value) {
  if (Value == FWordWrap) return;
  TCustomMemoSource* s = Source();
  // The top row becomes the first row of the line that was on top, and back.
  Integer topLine = VisualToLogical(TPoint{0, FTopLine}).Y;
  FWordWrap = Value;
  FWrapUpTo = 0;
  FWrapList->Clear();
  FLineInfo->Clear();
  if (Value) {
    FTopLine = 0;
    FLeftCol = 0;
    RebuildWrap(0, INT_MAX);
    FTopLine = LineRow(topLine);
  } else {
    FTopLine = topLine;
    if (!FUseMonoFont) s->InvalidateAttributes();
  }
  UpdateScrollBars();
  UpdateCaret();
  Invalidate();
  if (HandleAllocated()) MakeCaretVisible();
}

void TCustomDCMemo::SetLineNumBackColor(TColor Value) {
  if (Value == FLineNumBackColor) return;
  FLineNumBackColor = Value;
  Invalidate();
}

void TCustomDCMemo::SetGutterLineIndent(Integer Value) {
  if (Value == FGutterLineIndent) return;
  FGutterLineIndent = Value;
  Invalidate();
}

void TCustomDCMemo::SetHighlightUrls(bool Value) {
  if (Value == Source()->HighlightUrls()) return;
  Source()->SetHighlightUrls(Value);
  Invalidate();
}

void TCustomDCMemo::StylesChanged(TObject*) {
  // Refreshing from the memo's font signals changes too; those are not the user's and must not
  // cause the styles to be streamed.
  if (!FRefreshingStyles) FTextStylesStored = true;
  ResetMetrics();
  UpdateCaret();
  Invalidate();
}

void TCustomDCMemo::GutterImgsChanged(TObject*) {
  FGutterImgsStored = true;
  RebuildBookmarkImages();
  Invalidate();
}

// Entry b holds the image's index plus one, with 0 for no image. By default bookmark 0 has image
// 1, so its entry is 2. If two images claim the same bookmark, the later one wins.
void TCustomDCMemo::RebuildBookmarkImages() {
  FBookmarkImages.fill(0);
  for (Integer i = 0; i < FGutterImgs->Count(); i++) {
    // An item still being constructed is not an image yet.
    auto* g = dynamic_cast<TGutterImage*>(FGutterImgs->TCollection::Items(i));
    if (!g) continue;
    Integer b = g->BookmarkIndex();
    if (b >= 0 && b <= 9) FBookmarkImages[static_cast<size_t>(b)] = i + 1;
  }
}

void TCustomDCMemo::RepaintOnChange(TObject*) { Invalidate(); }

void TCustomDCMemo::MarginPenChanged(TObject*) {
  if (FMarginPen->Width() > 2) {
    FMarginPen->SetWidth(2);  // signals again
    return;
  }
  Invalidate();
}

// Drops the old metrics first, then lets the styles follow, because what comes after measures with
// them. FTextStyles is still null if the font changes early in construction.
void TCustomDCMemo::FontChanged() {
  ResetMetrics();
  if (FTextStyles) {
    FRefreshingStyles = true;
    try {
      FTextStyles->RefreshFromMemo();
    } catch (...) {
      FRefreshingStyles = false;
      throw;
    }
    FRefreshingStyles = false;
  }
  // The styles follow the font: lines measured in the old one are measured again.
  if (!FUseMonoFont && FInternalSource) Source()->InvalidateAttributes();
  // Makes UpdateCaret create the caret anew at the size of the new font.
  FCaretWidth = FCaretHeight = -1;
  UpdateLineNumDigits();
  UpdateScrollBars();
  UpdateCaret();
  Invalidate();
}

// Marks the cached measurements as unknown, so that they are taken again at the next use; nothing
// is measured here.
void TCustomDCMemo::ResetMetrics() {
  FLineHeight = 0;
  FCharWidth = 0;
  FAdvances.clear();
  FFontsAgree = -1;
}

// ---------------------------------------------------------------------------
// Invalidation

void TCustomDCMemo::InvalidateLines(Integer First, Integer Last) {
  if (!HandleAllocated()) return;
  Integer h = GetLineHeight();
  Integer ch = ClientHeight();
  if (FWordWrap) {
    // Lines to rows: from the first row of First to the last row of Last.
    First = LineRow(std::max(First, 0));
    if (Last != INT_MAX) Last = LineRow(Last) + WrapCountInRange(Last, 0, Last);
  }
  Integer top, bottom;
  if (FUseMonoFont) {
    top = (First - FTopLine) * h;
    bottom = Last == INT_MAX ? ch : (Last - FTopLine + 1) * h;
  } else {
    top = RowTop(First);
    bottom = Last == INT_MAX ? ch : RowTop(Last) + RowHeight(Last);
  }
  top = std::max(top, 0);
  bottom = std::min(bottom, ch);
  if (top >= bottom) return;
  TRect r{0, top, ClientWidth(), bottom};
  InvalidateRect(Handle(), &r, FALSE);
}

// Tells whether an edit changed the height of a shown row. If so, all rows below it have shifted,
// and the caller repaints down to the bottom instead of just the edited lines.
bool TCustomDCMemo::RowHeightsChanged(Integer First, Integer Last) {
  // Rows above the top row move nothing; a row not shown with a known height may have.
  Integer from = std::max(First, FTopLine), to = std::min(Last, RowAt(ClientHeight()));
  for (Integer row = from; row <= to; row++) {
    auto it = FShownHeights.find(row);
    if (it == FShownHeights.end() || it->second != RowHeight(row)) return true;
  }
  return false;
}

void TCustomDCMemo::InvalidateCaretRow() {
  // Display objects can ask for this while the control is being built or taken down, when there is
  // no usable source.
  if (!FInternalSource || FDestroying) return;
  Integer y = Source()->CaretY();
  InvalidateLines(y, y);
}

// ===========================================================================
// The gutter's background

IMPLEMENT_CLASS(TPopupHint, p) {}
IMPLEMENT_CLASS(TGutterBackground, p) {}

// Without a window there is no client height to ask for, so the area is empty.
void TGutterBackground::GetBackgroundRect(TRect& R) {
  auto* m = dynamic_cast<TCustomDCMemo*>(Control());
  if (!m || !m->HandleAllocated()) {
    R = TRect{0, 0, 0, 0};
    return;
  }
  R = TRect{0, 0, m->GetGutterWidth(), m->ClientHeight() + 1};
}

HBRUSH TGutterBackground::GetBrushHandle() {
  auto* m = dynamic_cast<TCustomDCMemo*>(Control());
  return m ? m->GutterBrush()->Handle() : TControlBackground::GetBrushHandle();
}

// Adds the gutter's edge to the picture itself, in its two rightmost columns: in a bitmap 32 wide,
// x = 30 gets the gutter's background colour and x = 31 the line colour.
void TGutterBackground::Paint() {
  TControlBackground::Paint();
  auto* m = dynamic_cast<TCustomDCMemo*>(Control());
  if (!m || !HasBackground()) return;
  // The gutter's edge belongs to the picture it stands on.
  HDC dc = Bitmap()->Canvas()->Handle();
  Integer w = Bitmap()->Width(), bottom = m->ClientHeight() + 1;
  HPEN edge = CreatePen(PS_SOLID, 1, COLORREF(ColorToRGB(m->GutterBackColor())));
  HGDIOBJ old = SelectObject(dc, edge);
  MoveToEx(dc, w - 2, 0, nullptr);
  LineTo(dc, w - 2, bottom);
  HPEN line = CreatePen(PS_SOLID, 1, COLORREF(ColorToRGB(m->GutterLineColor())));
  SelectObject(dc, line);
  MoveToEx(dc, w - 1, 0, nullptr);
  LineTo(dc, w - 1, bottom);
  // The old pen goes back first, because GDI does not delete a pen that is still selected into a
  // device context.
  SelectObject(dc, old);
  DeleteObject(edge);
  DeleteObject(line);
}
