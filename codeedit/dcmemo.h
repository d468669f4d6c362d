// The editor control: a view of a memo source with gutter, line numbers,
// margin, text styles per token kind and a caret of its own. Edits go to the
// source; the control repaints from the source's change reports.
#pragma once

#include "codeedit/dcstring.h"
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/StdCtrls.h"
#include "toolkit/dccommon.h"
#include "toolkit/dccontrols.h"

#include <array>
#include <map>
#include <vector>

class TCustomDCMemo;
class TDCPopupListBox;
class TMemoPopupList;

// View options (bit = ordinal).
VELTRANE_ENUM(TMemoOption, moDrawMargin, moDrawGutter, moThumbTracking, moDblClickLine, moColorSyntax,
              moLineNumbers, moOverwriteCaret, moLeftIndent, moDisableDrag, moSelectOnlyText,
              moLineNumbersOnGutter, moNotePadCursorStyle, moBreakWordAtMargin, moDrawSpecialSymbols,
              moDisableRightClickMove, moColoredLineStyle, moDisableInvertedSel);
using TMemoOptions = TSet<TMemoOption>;

VELTRANE_ENUM(TSeparatorOption, moDrawLineSeparator, moWrappedLineSeparator);
using TSeparatorOptions = TSet<TSeparatorOption>;

VELTRANE_ENUM(TDCPrintOption, poWrapLines, poInColor, poPrintSel, poPrintHeader, poLineNumbers, poPrintSyntax,
              poShowProgress);
using TDCPrintOptions = TSet<TDCPrintOption>;

// Scoped: the list view's icon arrangement has an iaLeft of its own.
enum class TGutterImgsAlign { iaLeft, iaRight };
VELTRANE_ENUM_NAMES(TGutterImgsAlign, iaLeft, iaRight);

VELTRANE_ENUM(TClipboardType, cbNormal, cbRtf);
VELTRANE_ENUM(TUpdateMemoColors, mcNone, mcText, mcSelection, mcSearchMatch);

// Memo states reported to OnStateChange: the source's change flags.
using TMemoStates = Word;

using TMemoChangeEvent = TMethodEvent<void(TObject* Sender, TMemoStates State)>;
using TJumpToUrlEvent = TMethodEvent<void(TObject* Sender, const String& S, bool& Handled)>;
using TClickGutterEvent = TMethodEvent<void(TObject* Sender, Integer LinePos, Integer ImageIndex, TShiftState Shift)>;
using THintInsertEvent = TMethodEvent<void(TObject* Sender, String& S)>;
using TMemoScrollEvent = TMethodEvent<void(TObject* Sender, TScrollStyle ScrollStyle, Integer Delta)>;
// 1: a choice list under the caret; any other value: a one-line hint.
using TPopupType = Byte;
using THintPopup = TMethodEvent<void(TObject* Sender, TStrings* Strings, bool& AllowPopup, TPopupType& PopupType)>;
using TCustomCharStyleEvent = std::function<void(Integer Line, Integer Column, Integer& Style)>;

// The name of the key mapping every memo starts with.
inline const String SDefaultKeyMapping = "Default";
// The hand pointer over links.
constexpr TCursor crMemoHandPoint = 104;

// The unit's start-up (the first memo runs it): the five key mappings of the
// memo class, the hand cursor and the clipboard format "Rich Text Format".
void InitMemoUnit();
// The clipboard format number of "Rich Text Format".
UINT CF_RTF();
// The mapping names registered for the memo class, in their order.
std::vector<String> MemoKeyMappingNames();

// A font that knows the object it belongs to.
class TMemoFont : public TFont {
  DECLARE_CLASS(TMemoFont, TFont)
  TMemoFont() = default;
  explicit TMemoFont(TPersistent* AOwner) : FOwner(AOwner) {}
  TPersistent* FontOwner() const { return FOwner; }

private:
  TPersistent* FOwner = nullptr;
};

// ---------------------------------------------------------------------------
// Text styles: one per token kind, found by index or name.

class TTextStyles;

class TTextStyle : public TDCNamedItem {
  DECLARE_CLASS(TTextStyle, TDCNamedItem)
  explicit TTextStyle(TCollection* ACollection);
  ~TTextStyle() override;
  void Assign(TPersistent* Source) override;

  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TMemoFont* Font() const { return FFont; }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  TBrush* Brush() const { return FBrush; }
  bool UseMemoFont() const { return FUseMemoFont; }
  void SetUseMemoFont(bool Value);
  bool UseMemoColor() const { return FUseMemoColor; }
  void SetUseMemoColor(bool Value);
  bool UpperCase() const { return FUpperCase; }
  void SetUpperCase(bool Value);
  TUpdateMemoColors UpdateMemoColors() const { return FUpdateMemoColors; }
  void SetUpdateMemoColors(TUpdateMemoColors Value);

  TTextStyles* Styles() const;
  // The memo the collection belongs to, or nullptr.
  TCustomDCMemo* Memo() const;

private:
  void FontChanged(TObject* Sender);
  void ApplyMemoColors();
  // The owner's lines are coloured again; Force also with a monospaced memo.
  void RequestRecolour(bool Force);
  TColor FColor = clWindow;
  TMemoFont* FFont;
  TBrush* FBrush;
  bool FUseMemoFont = false;
  bool FUseMemoColor = false;
  bool FUpperCase = false;
  TUpdateMemoColors FUpdateMemoColors = mcNone;
  bool FInFontChange = false;
  friend class TTextStyles;
};

class TTextStyles : public TDCNamedItems {
  DECLARE_CLASS(TTextStyles, TDCNamedItems)
  explicit TTextStyles(TPersistent* AOwner);
  void Assign(TPersistent* Source) override;

  TTextStyle* Items(Integer Index) const { return static_cast<TTextStyle*>(TCollection::Items(Index)); }
  TTextStyle* Add() { return static_cast<TTextStyle*>(TCollection::Add()); }
  // The fifteen styles of the token kinds.
  void SetDefaults();
  void BeginLock() { FLockCount++; }
  void EndLock();
  // Memo colour and font into the styles that follow them; the memo font's
  // name and size into every style.
  void RefreshFromMemo();
  // The widest character and tallest line over the styles' fonts; -1 when empty.
  Integer MaxCharWidth();
  Integer MaxLineHeight();
  TCustomDCMemo* Memo() const;

private:
  friend class TTextStyle;
  Integer FLockCount = 0;
  Byte FPending = 0;
};

// ---------------------------------------------------------------------------
// Gutter images: bookmark markers and per-line glyphs.

class TGutterImage : public TDCNamedItem {
  DECLARE_CLASS(TGutterImage, TDCNamedItem)
  explicit TGutterImage(TCollection* ACollection);
  ~TGutterImage() override;
  void Assign(TPersistent* Source) override;

  TBitmap* Glyph() const { return FGlyph; }
  void SetGlyph(TBitmap* Value) { FGlyph->Assign(Value); }
  Integer BookmarkIndex() const { return FBookmarkIndex; }
  void SetBookmarkIndex(Integer Value);
  TNotifyEvent OnClick;

private:
  void GlyphChanged(TObject* Sender);
  TBitmap* FGlyph;
  Integer FBookmarkIndex = -1;
};

class TDCGutterImages : public TDCNamedItems {
  DECLARE_CLASS(TDCGutterImages, TDCNamedItems)
  explicit TDCGutterImages(TPersistent* AOwner) : TDCNamedItems(AOwner, TGutterImage::StaticClass()) {}
  TGutterImage* Items(Integer Index) const { return static_cast<TGutterImage*>(TCollection::Items(Index)); }
  // An image whose glyph is the program's bitmap resource ResName.
  TGutterImage* AddFromResource(const String& ResName, const String& Name, Integer BookmarkIndex);
};

// ---------------------------------------------------------------------------
// Display sub-objects

class TLineSeparator : public TPersistent {
  DECLARE_CLASS(TLineSeparator, TPersistent)
  explicit TLineSeparator(TControl* AOwner = nullptr);
  ~TLineSeparator() override;
  void Assign(TPersistent* Source) override;
  TPen* Pen() const { return FPen; }
  void SetPen(TPen* Value);
  TSeparatorOptions Options() const { return FOptions; }
  void SetOptions(TSeparatorOptions Value);
  TNotifyEvent OnChange;

private:
  void PenChanged(TObject* Sender);
  TControl* FOwner;
  TPen* FPen;
  TSeparatorOptions FOptions;
};

class TLineHighlight : public TPersistent {
  DECLARE_CLASS(TLineHighlight, TPersistent)
  explicit TLineHighlight(TControl* AOwner = nullptr);
  ~TLineHighlight() override;
  void Assign(TPersistent* Source) override;
  TPen* Pen() const { return FPen; }
  void SetPen(TPen* Value);
  TBrush* Brush() const { return FBrush; }
  void SetBrush(TBrush* Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  TNotifyEvent OnChange;

private:
  void PartChanged(TObject* Sender);
  void Changed();
  TControl* FOwner;
  TPen* FPen;
  TBrush* FBrush;
  bool FVisible = false;
};

class TSpecialSymbols : public TPersistent {
  DECLARE_CLASS(TSpecialSymbols, TPersistent)
  explicit TSpecialSymbols(TControl* AOwner = nullptr) : FOwner(AOwner) {}
  // The two strings only: the substitutes stay.
  void Assign(TPersistent* Source) override;
  const String& EOLString() const { return FEOLString; }
  void SetEOLString(const String& Value);
  const String& EOFString() const { return FEOFString; }
  void SetEOFString(const String& Value);
  Char SpaceChar() const { return FSpaceChar; }
  void SetSpaceChar(Char Value);
  Char TabChar() const { return FTabChar; }
  void SetTabChar(Char Value);

private:
  void Changed();
  TControl* FOwner;
  String FEOLString = String(1, '\xB6');
  String FEOFString = "_";
  Char FSpaceChar = 0;
  Char FTabChar = 0;
};

// ---------------------------------------------------------------------------
// The memo's hint window: the pointer never leaves it while it shows.

class TPopupHint : public TDCHint {
  DECLARE_CLASS(TPopupHint, TDCHint)
  explicit TPopupHint(TComponent* AOwner) : TDCHint(AOwner) {}
  bool PointerInHintArea(const TRect& Rect, TPoint P) override { return true; }
};

// A background whose area is the gutter of its memo, standing on the gutter
// brush, with the gutter's edge drawn into it.
class TGutterBackground : public TControlBackground {
  DECLARE_CLASS(TGutterBackground, TControlBackground)
  explicit TGutterBackground(TWinControl* AControl = nullptr) : TControlBackground(AControl) {}
  void GetBackgroundRect(TRect& R) override;
  HBRUSH GetBrushHandle() override;
  void Paint() override;
};

// ---------------------------------------------------------------------------
// Per-source view positions

class TStoredPosition : public TObject {
  DECLARE_CLASS(TStoredPosition, TObject)
  TStoredPosition() = default;
  TCustomMemoSource* Source = nullptr;
  Integer TopRow = 0;
  Integer ScrollColumn = 0;
  TPoint Caret;
};

// Records ordered by source identity.
class TPositionList : public TSortedList {
  DECLARE_CLASS(TPositionList, TSortedList)
  TPositionList() = default;
  Integer Compare(Pointer Item1, Pointer Item2) override;
  Integer CompareKey(Pointer Item, Pointer Key) override;
};

class TMemoPostionStore : public TObject {
  DECLARE_CLASS(TMemoPostionStore, TObject)
  TMemoPostionStore();
  ~TMemoPostionStore() override;
  void Save(TCustomDCMemo* Memo);
  void Restore(TCustomDCMemo* Memo);
  // The source's record goes (the source is being freed).
  void Remove(TComponent* Source);
  TStoredPosition* Find(TCustomMemoSource* Source);
  Integer Count() const { return FList->Count(); }

private:
  TPositionList* FList;
};

// ---------------------------------------------------------------------------
// Word wrap: the points where a line goes on in the next visual row.

// Break is the 0-based column of the next row's first character; the sizes
// are those of the row that ends at the break, measured without the fixed grid.
struct TWrapRecord {
  Integer Break = 0;
  Integer Line = 0;
  Integer Width = 0;
  Integer Height = 0;
  Integer Ascent = 0;
};

// Wrap points sorted by line, then column. In visual terms record i stands
// for the row Line + i + 1 (the row that begins at it).
class TWordWrapList : public TObject {
  DECLARE_CLASS(TWordWrapList, TObject)
  TWordWrapList() = default;
  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  const TWrapRecord& Items(Integer Index) const { return FItems[static_cast<size_t>(Index)]; }
  // The last record at or before Pos (column, line; with Visual, column and
  // row), -1 when none.
  Integer FindRow(TPoint Pos, bool Visual) const;
  // Replaces the records of the lines From..To by Records (sorted, inside the range).
  void ReplaceLines(Integer From, Integer To, const std::vector<TWrapRecord>& Records);
  void Clear() { FItems.clear(); }

private:
  std::vector<TWrapRecord> FItems;
};

// One record per wrapped line (column 0) with the sizes of its last row.
class TLineInfoList : public TWordWrapList {
  DECLARE_CLASS(TLineInfoList, TWordWrapList)
  TLineInfoList() = default;
};

// ---------------------------------------------------------------------------
// Formatted text: each character's attribute byte indexes a table of fonts and
// colours kept by a TAttributeParser installed as the memo's syntax parser.

// Fields of TMemoAttributes, in the changed and the consistent mask.
constexpr Word maColor = 0x001;
constexpr Word maBackColor = 0x002;
constexpr Word maName = 0x004;
constexpr Word maCharset = 0x008;
constexpr Word maPitch = 0x010;
constexpr Word maSize = 0x020;
constexpr Word maBold = 0x040;
constexpr Word maItalic = 0x080;
constexpr Word maStrikeOut = 0x100;
constexpr Word maUnderline = 0x200;
constexpr Word maStyle = 0x400;
constexpr Word maAll = 2047;

class TAttributeParser;

class TMemoAttributes : public TPersistent {
  DECLARE_CLASS(TMemoAttributes, TPersistent)
  // With an owner the fields start as its Font and Color, and a change applies
  // to its selection; without one the object only describes a look.
  explicit TMemoAttributes(TCustomDCMemo* AOwner = nullptr);
  ~TMemoAttributes() override;
  // From a TFont or another TMemoAttributes, applied once.
  void Assign(TPersistent* Source) override;
  // The same without applying; the changed mask stays.
  void AssignSilent(TPersistent* Source);
  // A font's fields and a background, without applying.
  void AssignLook(TFont* Font, TColor BackColor);
  void BeginUpdate() { FUpdateCount++; }
  void EndUpdate();
  // The owned font, filled from the fields.
  TFont* GetFont();
  TFont* Font() { return GetFont(); }
  // The fields that are the same over the owner's selection (maAll without one).
  Word GetConsistentMask();
  void InvalidateConsistentMask() { FConsistentValid = false; }
  Word ChangedMask() const { return FChanged; }

  TFontCharset Charset() const { return FCharset; }
  void SetCharset(TFontCharset Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TColor BackColor() const { return FBackColor; }
  void SetBackColor(TColor Value);
  const String& Name() const { return FName; }
  void SetName(const String& Value);
  TFontPitch Pitch() const { return FPitch; }
  void SetPitch(TFontPitch Value);
  Integer Size() const { return FSize; }
  void SetSize(Integer Value);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles Value);

  TCustomDCMemo* Owner() const { return FOwner; }
  // The index in the parser's table.
  Integer TableIndex = 0;
  // Orders looks: font description, then text colour, then background.
  static Integer CompareLook(const TMemoAttributes* A, const TMemoAttributes* B);
  // Takes from Source the fields whose bits are in Mask; with maStyle each
  // style is set or cleared as its bit in Mask says.
  void Merge(const TMemoAttributes* Source, Word Mask);

private:
  void Change(Word Bits);
  void Apply();
  TCustomDCMemo* FOwner;
  Word FChanged = 0;
  TFont* FFont;
  TFontCharset FCharset = DEFAULT_CHARSET;
  TColor FColor = clWindowText;
  TColor FBackColor = clWindow;
  String FName;
  TFontPitch FPitch = fpDefault;
  Integer FSize = 8;
  TFontStyles FStyle;
  Integer FUpdateCount = 0;
  bool FConsistentValid = false;
  Word FConsistent = maAll;
};

// The table's entries sorted by look, to find an identical one.
class TFontList : public TSortedList {
  DECLARE_CLASS(TFontList, TSortedList)
  TFontList() = default;
  Integer Compare(Pointer Item1, Pointer Item2) override;
  Integer CompareKey(Pointer Item, Pointer Key) override { return Compare(Item, Key); }
};

// The parser of formatted text: a line's kinds are its stored attribute bytes.
class TAttributeParser : public TSimpleParser {
  DECLARE_CLASS(TAttributeParser, TSimpleParser)
  explicit TAttributeParser(TComponent* AOwner);
  ~TAttributeParser() override;

  // The font of an attribute; the memo's Font past the table, none for the link style.
  TObject* GetKindStyle(Integer Kind) override;
  // An attribute's background; the memo's Color past the table; the link style's own.
  bool GetKindColor(Integer Kind, Integer& Color) override;
  Integer ColorString(const String& Line, Integer StartState, String& Attrs) override;
  // The stored attributes are kept, except while the table is cleared.
  bool GetOption() override { return !FClearing; }
  // As long as the line; added bytes are 0.
  void GetLineAttributes(Integer Index, const String& Line, String& Attrs) override;

  // Only the default attribute stays; every line loses its attributes.
  void Clear();
  // The index of an identical entry, else of a new copy of Attrs; 0 when the table is full.
  Integer AddAttribute(TMemoAttributes* Attrs);
  // The attribute typed text would take at (column, line).
  Byte AttributeAt(TPoint P);
  // Sel: Left, Top = begin column and line, Right, Bottom = end (in order);
  // Mode smStream, smBlock, or smNone for the typing attribute.
  void ApplyToSelection(const TRect& Sel, Byte Mode, TMemoAttributes* Attrs);
  // Clears from Mask the fields that differ over the selection from its first character.
  void GetConsistentMask(const TRect& Sel, Byte Mode, Word& Mask);

  Integer Count() const { return static_cast<Integer>(FTable.size()); }
  // Entry Index; entry 0 is the memo's Font and Color. Outside the table, entry 0.
  TMemoAttributes* Items(Integer Index);
  TCustomDCMemo* Memo() const { return FMemo; }
  // Freed indexes may be taken again while undo is on.
  bool ReuseIndexes() const { return FReuse; }
  void SetReuseIndexes(bool Value) { FReuse = Value; }

private:
  TCustomMemoSource* Source() const;
  // The columns [From, To) of Line that the selection covers.
  bool SelectedColumns(const TRect& Sel, Byte Mode, Integer Line, Integer& From, Integer& To);
  void BuildFreeList();
  TCustomDCMemo* FMemo = nullptr;
  std::vector<TMemoAttributes*> FTable;
  std::vector<Integer>* FFreeList = nullptr;
  bool FClearing = false;
  TFontList* FLookup;
  bool FReuse = false;
};

// ---------------------------------------------------------------------------
// The control

class TCustomDCMemo : public TDCCustomControl {
  DECLARE_CLASS(TCustomDCMemo, TDCCustomControl)
  explicit TCustomDCMemo(TComponent* AOwner);
  ~TCustomDCMemo() override;
  void BeforeDestruction() override;
  void Loaded() override;
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
  void Dispatch(TMessage& Message) override;
  // Disabled: no selection, no caret, the text in DisabledColor.
  void SetEnabled(bool Value) override;

  // Every live memo.
  static TList* MemoList();
  // The memo whose working source is Source, or nullptr.
  static TCustomDCMemo* FindBySource(TCustomMemoSource* Source);

  // The attached source when set, else the memo's own.
  TCustomMemoSource* Source() const { return FMemoSource ? FMemoSource : FInternalSource; }
  TCustomMemoSource* MemoSource() const { return FMemoSource; }
  void SetMemoSource(TCustomMemoSource* Value);
  TMemoSource* InternalSource() const { return FInternalSource; }

  TStrings* Lines() const { return Source()->Lines(); }
  void SetLines(TStrings* Value) { Source()->Lines()->Assign(Value); }
  String GetText() const { return Source()->Lines()->Text(); }
  void SetText(const String& Value) { Source()->Lines()->SetText(Value); }

  // ---- new virtual operations
  virtual void SourceStateChanged(TObject* Sender, NativeInt FirstLine, NativeInt LastLine);
  virtual TMemoSource* CreateMemoSource();
  virtual void SetUseGlobalOptions(bool Value);
  // Timer 2: opens the hint's list or window when the caret stayed where it was armed.
  virtual void ShowHintPopup();
  // The print dialog and the print status window, owned by the application
  // and handed to OnCreateDialog before they are returned.
  virtual TCustomForm* CreatePrintDialog();
  virtual TCustomForm* CreatePrintProgressDialog();
  virtual void DoTemplateInsert(TStrings* Strings) { OnTemplateInsert(this, Strings); }
  virtual void DoHintInsert(String& S) { OnHintInsert(this, S); }
  virtual bool DoHintPopup(TStrings* Strings);
  virtual void SelectWordAtCursor();
  virtual void DoMemoScroll(TScrollStyle Style, Integer Delta) { OnMemoScroll(this, Style, Delta); }
  virtual void DoClickGutter(Integer LinePos, Integer ImageIndex, TShiftState Shift) {
    OnClickGutter(this, LinePos, ImageIndex, Shift);
  }
  virtual void GetCustomCharStyle(Integer Line, Integer Column, Integer& Style);
  virtual void DoStateChange(TMemoStates State);
  virtual void DoSelectionChange() { OnSelectionChange(this); }
  virtual void DoJumpToUrl(const String& S);

  // Keys: the "Default" mapping.
  void InitDefaultKeyBindings() override;
  bool ProcessChar(char Ch) override;

  // ---- view
  Integer TopLine() const { return FTopLine; }
  void SetTopLine(Integer Value);
  Integer LeftColumn() const { return FLeftCol; }
  void SetLeftColumn(Integer Value);
  // Scrolls by lines or columns, within the limits; answers the applied delta.
  Integer ScrollLines(Integer Delta);
  Integer ScrollColumns(Integer Delta);
  // Rows that fit wholly in the window from the top row (at least 1).
  Integer VisibleLineCount();
  // Rows of their own height without UseMonoFont (one height with it): the
  // height of a visual row and its runs' baseline below its top (0 unmeasured).
  Integer RowHeight(Integer Row, Integer* Ascent = nullptr);
  // The client y of a row's top, the rows walked from the top row. Past the
  // window's edges the walk stops and further rows count the line height, so
  // that a row far away never walks the text; RowAt agrees with it there.
  Integer RowTop(Integer Row);
  // The row that holds the client y; Top gets the row's top.
  Integer RowAt(Integer Y, Integer* Top = nullptr);
  // The rows a page scrolls: down, those wholly in the window from the top;
  // up, those above the top that fill the window (at least 1).
  Integer PageRows(bool Down);
  // The height of the caret's row: pop-ups open below it.
  Integer CaretRowHeight() { return RowHeight(LogicalToVisual(TPoint{Source()->CaretX(), Source()->CaretY()}).Y); }
  Integer VisibleColumnCount();
  // Scrolls so that the caret is inside the view.
  void MakeCaretVisible();
  // Repaints the caret's row (the caret-line highlight).
  void InvalidateCaretRow();
  bool HideCaret() const { return FHideCaret; }
  void SetHideCaret(bool Value);
  // The arrow keys with the view's rules (Left and Right are the control's position).
  void MoveUp();
  void MoveDown();
  void MoveLeft();
  void MoveRight();

  // ---- keyboard commands
  // The rows Page Down (Up) moves the caret by; without UseMonoFont the view scrolls by them first.
  Integer PageDelta(bool Down);
  void PageUp();
  void PageDown();
  void PageTop();
  void PageBottom();
  void LineHome();
  void LineEnd();
  void ScrollLineUp();
  void ScrollLineDown();
  void CenterCaretLine();
  void GoToLineDialog();
  void InsertCodeTemplate();
  void Cancel();
  void CutToClipboard();
  void CopyToClipboard();
  void PasteFromClipboard();
  // Not read-only, and text on the clipboard (or RTF under cbRtf).
  bool CanPaste();
  void ClearAllBindings();

  // ---- RTF
  // The whole text, or the selection only, as RTF.
  void ExportRtf(TStream* Stream, bool SelectionOnly);
  // The RTF (or, when it is none, the plain lines) of Stream at the caret.
  void InsertRtf(TStream* Stream);
  // The whole text from or to RTF: loading is no undo step and leaves the text unmodified.
  void LoadFromRtf(TStream* Stream);
  void SaveToRtf(TStream* Stream) { ExportRtf(Stream, false); }
  // The built-in pop-up menu, made on first use.
  TPopupMenu* DefaultMenu();
  // Bookmark N: 1..9, 10 for the digit 0.
  void ToggleBookmark(Integer N);
  void GoToBookmark(Integer N);
  void FindDialog();
  void ReplaceDialog();
  void SearchAgain();
  void SearchAgainReverse();
  void ToggleCaseSensitive();
  void ToggleRegularExpr();

  // ---- mouse
  // The text position under a client point, kept inside the text.
  TPoint MouseTextPos(Integer X, Integer Y);
  // The gutter image hit at X on Line, -1 when none.
  Integer GutterImageAt(Integer Line, Integer X);
  // The word under a client point taken with the characters of addresses.
  String UrlWordAt(Integer X, Integer Y);
  bool IsUrlAt(Integer X, Integer Y);
  // Ends a mouse selection or drag (states 1 and 2).
  void EndSelection();
  // Drops the selection at the caret: copied or moved; False when the caret is inside it.
  bool DropSelection(bool Copy);
  // The choice list of hints or templates while it shows, else nullptr.
  TDCPopupListBox* PopupList() const;
  bool PopupListVisible() const;
  // Inserts template Index of the source at the caret, in place of the selection.
  void InsertTemplate(Integer Index);
  // One auto-scroll step: the selection or drag follows the pointer.
  void AutoScrollStep();

  // ---- coordinates: columns and lines of the text, rows of the view
  TPoint TextToClient(Integer Column, Integer Line);
  TPoint ClientToText(Integer X, Integer Y);
  // The 0-based column under x on Line, for the row that starts at the 1-based column S.
  Integer ColumnAtX(Integer Line, Integer S, Integer X);
  // The client x of the wrapping edge.
  Integer WrapEdge();

  // ---- word wrap and visual rows (rows equal lines without WordWrap)
  TWordWrapList* WrapList() const { return FWrapList; }
  TLineInfoList* LineInfoList() const { return FLineInfo; }
  Integer WrapWidth() const { return FWrapWidth; }
  Integer WrappedUpTo() const { return FWrapUpTo; }
  TPoint LogicalToVisual(TPoint P);
  TPoint VisualToLogical(TPoint P);
  // A position V (visual) on the last row of its line that lies past the
  // wrapping edge: the start of the next row instead.
  TPoint AdjustRowEnd(TPoint P, TPoint V);
  // Makes wrap points exist for the lines up to Line (and 100 more).
  void EnsureWrapped(Integer Line);
  // Wraps the lines From..To again; To = INT_MAX: as far as the view needs (the top row + 255).
  void RebuildWrap(Integer FromLine, Integer ToLine);
  Integer WrapCountInRange(Integer Line, Integer Column, Integer ToLine);
  Integer LastRowIndex();
  // The segment that begins at the 0-based column S of the line: its last
  // column + 1 (the next row's first character); Seg gets its sizes.
  Integer FindWrapBreak(const String& Text, const String& Kinds, Integer Line, Integer S, TWrapRecord& Seg);
  // The row's text and kinds from the row's first character; Pos becomes the visual position.
  void GetRowText(TPoint& Pos, String& Text, String& Kinds);
  // The height of the rows of a line (NextRow: from the row that holds column
  // C - 1; SingleRow: that row only); C moves to the next row's 1-based column.
  Integer GetWrappedRowHeight(Integer Line, Integer& C, bool NextRow, bool SingleRow, Integer& Ascent);
  // The width of the row that holds column C - 1 (SingleRow), else of the
  // line's rows up to it; INT_MAX for no limit. C moves to the next row's 1-based column.
  Integer GetWrappedRowWidth(Integer Line, Integer& C, bool SingleRow);
  // The line and first column of a visual row.
  Integer RowLine(Integer Row, Integer& FirstColumn);
  Integer LineRow(Integer Line) { return LogicalToVisual(TPoint{0, Line}).Y; }

  // ---- styled measuring (as the runs are painted)
  // The line's text (tabs expanded) and, while colouring, its kinds.
  void GetLineText(Integer Line, String& Text, String& Kinds);
  // Width and height (largest ascent + largest descent) of Count characters from
  // the 0-based First; Ascent the largest ascent. (0, 0) without a window.
  TSize MeasureText(const String& Text, const String& Kinds, Integer First, Integer Count, Integer& Ascent);
  // The characters of Text (whose first is the 1-based FirstColumn of Line)
  // left of Rect.Right; past the text the columns go on in blank widths.
  Integer TextHitTest(Integer Line, Integer FirstColumn, bool NoRounding, TRect& Rect, Integer& Ascent,
                      const String& Kinds, const String& Text);
  // Count blanks in the font at Pos (at least 1 pixel); 0 without a window.
  Integer GetBlankWidth(Integer Count, TPoint Pos);
  // The source's per-line hook of a proportional view: the line's width,
  // height and ascent into its item.
  void MeasureLine(Integer Line, TStringItem* Item);

  // ---- formatted text
  // The attributes of the selection (or at the caret), through which they are
  // changed; the first call on a memo without a parser starts formatted text.
  TMemoAttributes* GetSelAttributes();
  TMemoAttributes* SelAttributes() { return GetSelAttributes(); }
  // The parser when it is the formatted text's, else nullptr.
  TAttributeParser* AttributeParser() const;

  // ---- metrics and painting
  Integer GetLineHeight();
  Integer GetCharWidth();
  Integer GetGutterWidth();
  Integer GetTextLeft();
  // The line's measured height (the line height with UseMonoFont or when it measured 0).
  Integer GetRowHeight(Integer Line);
  void UpdateLineNumDigits();
  Integer LineNumDigits() const { return FLineNumDigits; }
  Integer LineNumWidth() const { return FLineNumWidth; }
  // Forgets the measured character width and line height.
  void ResetMetrics();
  bool FontsAgree();
  // Installs a device context that painting draws on (printing, double buffers).
  void SetPaintDC(HDC Value) { FPaintDC = Value; }
  HDC PaintDC() const { return FPaintDC; }
  Integer PaintLimit() const { return FPaintLimit; }
  void SetPaintLimit(Integer Value) { FPaintLimit = Value; }
  void PaintText();
  void PaintGutter();
  void PaintLineNumbers();
  void PaintGutterImages();
  // The bookmark number's image index + 1, 0 for none.
  Integer BookmarkImage(Integer Bookmark) const {
    return Bookmark >= 0 && Bookmark < 10 ? FBookmarkImages[static_cast<size_t>(Bookmark)] : 0;
  }
  // Style lookups of painting.
  TFont* KindFont(Integer Kind);
  TColor KindColor(Integer Kind);
  bool KindUpperCase(Integer Kind);
  bool IsSyntaxColouring();
  TColor GetSelBackColor();
  TColor GetSelTextColor();
  // Replaces the style index of one character.
  TCustomCharStyleEvent OnCustomCharStyle;

  // ---- properties
  TColor DisabledColor() const { return FDisabledColor; }
  void SetDisabledColor(TColor Value);
  TDCPrintOptions PrintOptions() const { return FPrintOptions; }
  void SetPrintOptions(TDCPrintOptions Value) { FPrintOptions = Value; }
  TColor LineNumColor() const { return FLineNumColor; }
  void SetLineNumColor(TColor Value);
  TLeftRightAlign LineNumAlign() const { return FLineNumAlign; }
  void SetLineNumAlign(TLeftRightAlign Value);
  TStringsOptions StringsOptions() const { return Source()->Options(); }
  void SetStringsOptions(TStringsOptions Value) { Source()->SetOptions(Value); }
  TSimpleParser* SyntaxParser() const { return Source()->SyntaxParser(); }
  void SetSyntaxParser(TSimpleParser* Value);
  String TabStops() const { return Source()->TabStops(); }
  void SetTabStops(const String& Value) { Source()->SetTabStops(Value); }
  String Delimeters() const { return Source()->Delimeters(); }
  void SetDelimeters(const String& Value) { Source()->SetDelimeters(Value); }
  bool UseMonoFont() const { return FUseMonoFont; }
  void SetUseMonoFont(bool Value);
  TWordSelectionType WordSelectionType() const { return FWordSelectionType; }
  void SetWordSelectionType(TWordSelectionType Value) { FWordSelectionType = Value; }
  bool AllowUndo() const { return Source()->AllowUndo(); }
  void SetAllowUndo(bool Value) { Source()->SetAllowUndo(Value); }
  Integer UndoLimit() const { return Source()->UndoLimit(); }
  void SetUndoLimit(Integer Value) { Source()->SetUndoLimit(Value); }
  TColor SelColor() const { return FSelColor; }
  void SetSelColor(TColor Value);
  TColor SelBackColor() const { return FSelBackColor; }
  void SetSelBackColor(TColor Value);
  TColor MatchColor() const { return FMatchColor; }
  void SetMatchColor(TColor Value);
  TColor MatchBackColor() const { return FMatchBackColor; }
  void SetMatchBackColor(TColor Value);
  TColor GutterBackColor() const { return FGutterBackColor; }
  void SetGutterBackColor(TColor Value);
  Integer HorzMaxPos() const { return FHorzMaxPos; }
  void SetHorzMaxPos(Integer Value);
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool Value);
  bool HideScrollBars() const { return FHideScrollBars; }
  void SetHideScrollBars(bool Value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  TMemoOptions Options() const { return FOptions; }
  void SetOptions(TMemoOptions Value);
  Integer MarginPos() const { return FMarginPos; }
  void SetMarginPos(Integer Value);
  TBrush* GutterBrush() const { return FGutterBrush; }
  void SetGutterBrush(TBrush* Value) { FGutterBrush->Assign(Value); }
  TPen* MarginPen() const { return FMarginPen; }
  void SetMarginPen(TPen* Value) { FMarginPen->Assign(Value); }
  TColor GutterLineColor() const { return FGutterLineColor; }
  void SetGutterLineColor(TColor Value);
  Integer GutterWidth() const { return FGutterWidth; }
  void SetGutterWidth(Integer Value);
  TDCGutterImages* GutterImgs() const { return FGutterImgs; }
  void SetGutterImgs(TDCGutterImages* Value) { FGutterImgs->Assign(Value); }
  TGutterImgsAlign GutterImgsAlign() const { return FGutterImgsAlign; }
  void SetGutterImgsAlign(TGutterImgsAlign Value);
  Integer LeftIndent() const { return FLeftIndent; }
  void SetLeftIndent(Integer Value);
  Integer PrintIndent() const { return FPrintIndent; }
  void SetPrintIndent(Integer Value) { FPrintIndent = Value; }
  TBlockOption BlockOption() const { return Source()->BlockOption(); }
  void SetBlockOption(TBlockOption Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  TOutFormatType OutFormat() const { return Source()->OutFormat(); }
  void SetOutFormat(TOutFormatType Value) { Source()->SetOutFormat(Value); }
  TLineSeparator* LineSeparator() const { return FLineSeparator; }
  void SetLineSeparator(TLineSeparator* Value) { FLineSeparator->Assign(Value); }
  TLineHighlight* LineHighlight() const { return FLineHighlight; }
  void SetLineHighlight(TLineHighlight* Value) { FLineHighlight->Assign(Value); }
  TSpecialSymbols* SpecialSymbols() const { return FSpecialSymbols; }
  void SetSpecialSymbols(TSpecialSymbols* Value) { FSpecialSymbols->Assign(Value); }
  TColor LineNumBackColor() const { return FLineNumBackColor; }
  void SetLineNumBackColor(TColor Value);
  Integer GutterLineIndent() const { return FGutterLineIndent; }
  void SetGutterLineIndent(Integer Value);
  bool UseDefaultMenu() const { return FUseDefaultMenu; }
  void SetUseDefaultMenu(bool Value) { FUseDefaultMenu = Value; }
  TClipboardType ClipboardType() const { return FClipboardType; }
  void SetClipboardType(TClipboardType Value) { FClipboardType = Value; }
  bool PlainText() const { return FPlainText; }
  void SetPlainText(bool Value) { FPlainText = Value; }
  bool ReadOnly() const { return Source()->ReadOnly(); }
  void SetReadOnly(bool Value) { Source()->SetReadOnly(Value); }
  TMemoFont* PrinterFont() const { return FPrinterFont; }
  void SetPrinterFont(TFont* Value) { FPrinterFont->Assign(Value); }
  TFont* TemplateFont() const { return FTemplateFont; }
  void SetTemplateFont(TFont* Value) { FTemplateFont->Assign(Value); }
  bool UsePrinterFont() const { return FUsePrinterFont; }
  void SetUsePrinterFont(bool Value) { FUsePrinterFont = Value; }
  TTextStyles* TextStyles() const { return FTextStyles; }
  void SetTextStyles(TTextStyles* Value) { FTextStyles->Assign(Value); }
  Integer BlockIndent() const { return Source()->BlockIndent(); }
  void SetBlockIndent(Integer Value) { Source()->SetBlockIndent(Value); }
  Integer SpacesInTab() const { return Source()->SpacesInTab(); }
  void SetSpacesInTab(Integer Value) { Source()->SetSpacesInTab(Value); }
  String TemplatesType() const { return Source()->TemplatesType(); }
  void SetTemplatesType(const String& Value) { Source()->SetTemplatesType(Value); }
  bool HighlightUrls() const { return Source()->HighlightUrls(); }
  void SetHighlightUrls(bool Value);
  bool UseGlobalOptions() const { return FUseGlobalOptions; }
  const TDCVersion& Version() const { return FVersion; }
  void SetVersion(const TDCVersion&) {}
  TControlBackground* MemoBackground() const { return FMemoBackground; }
  void SetMemoBackground(TControlBackground* Value) { FMemoBackground->Assign(Value); }
  TControlBackground* GutterBackground() const { return FGutterBackground; }
  void SetGutterBackground(TControlBackground* Value) { FGutterBackground->Assign(Value); }
  TBitmap* Background() const { return FMemoBackground->Background(); }
  void SetBackground(TBitmap* Value) { FMemoBackground->SetBackground(Value); }
  TBkgndOption BkgndOption() const { return FMemoBackground->BkgndOption(); }
  void SetBkgndOption(TBkgndOption Value) { FMemoBackground->SetBkgndOption(Value); }
  TPopupHint* HintWindow() const { return FHint; }
  Integer HintDelay() const { return FHintDelay; }
  TStrings* TemplateList() const { return FTemplateList; }
  TStrings* HintList() const { return FHintList; }
  TMemoPostionStore* PositionStore() const { return FPositionStore; }
  // The text styles and gutter images go into form descriptions once changed.
  bool TextStylesStored() const { return FTextStylesStored; }
  bool GutterImgsStored() const { return FGutterImgsStored; }
  Byte MouseState() const { return FMouseState; }

  TNotifyEvent OnChange;
  TMemoChangeEvent OnStateChange;
  TNotifyEvent OnSelectionChange;
  TJumpToUrlEvent OnJumpToUrl;
  TClickGutterEvent OnClickGutter;
  THintPopup OnHintPopup;
  TStringsEvent OnTemplateInsert;
  THintInsertEvent OnHintInsert;
  TCreateDialogEvent OnCreateDialog;
  TMemoScrollEvent OnMemoScroll;
  TNotifyEvent OnMouseLeaveMemo;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void CreateParams(TCreateParams& Params) override;
  void CreateHandle() override;
  void CreateWnd() override;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // The bookmark (1..10) shown on the line, 0 for none.
  virtual Integer LineBookmark(Integer Line);

private:
  friend class TMemoPostionStore;
  friend class TMemoPopupList;
  friend class TTextStyle;
  friend class TTextStyles;

  // ---- source
  void AttachTo(TCustomMemoSource* S);
  void DetachFrom(TCustomMemoSource* S);
  // The painting view's hooks on S: caret moves by rows, lines measured in
  // proportional fonts.
  void ClaimSourceHooks(TCustomMemoSource* S);
  // This memo paints for the working source (it follows the caret).
  bool IsPaintingView() const;
  TDCNotifyProc ClientProc() { return TDCNotifyProc(this, &TCustomDCMemo::SourceStateChanged); }

  // ---- messages
  void WMSetFocus(TMessage& M);
  void WMKillFocus(TMessage& M);
  void WMSize(TMessage& M);
  void WMVScroll(TMessage& M);
  void WMHScroll(TMessage& M);
  void WMMouseWheel(TMessage& M);
  void EditMessage(TMessage& M);
  void TakeFocusForScroll();
  void WMTimer(TMessage& M);
  void WMContextMenu(TMessage& M);
  void DefaultMenuClick(TObject* Sender);
  // No parser colours the text: RTF keeps its own fonts there.
  bool TakesRtf() const;
  // False when the default set-cursor handling should run.
  bool SetMouseCursor();

  // ---- pop-ups
  void CancelHint();
  // Opens the choice list of Items under the caret; Kind 1 hints, 2 templates.
  void OpenPopupList(TStrings* Items, Byte Kind, const std::vector<TLeftRightAlign>& Columns);
  void ClosePopupList();
  void PopupSelected(TObject* Sender, Integer Index);
  // A key or character that the open list hands on.
  void PopupListKey(TMessage& M);
  void PopupListChar(char Ch);
  void CheckPopupPosition();
  void ChooseHint(const String& Item);
  void UpdateUrlCursor(Integer X, Integer Y);
  void RestoreUrlCursor();

  // ---- view helpers
  void UpdateScrollBars();
  void UpdateCaret();
  void InvalidateLines(Integer First, Integer Last);
  // A row of the lines First..Last in the window is not as tall as when it was painted.
  bool RowHeightsChanged(Integer First, Integer Last);
  void ScrollView(Integer LineDelta, Integer ColDelta);
  Integer LastTopLine();
  void StylesChanged(TObject* Sender);
  void GutterImgsChanged(TObject* Sender);
  void RebuildBookmarkImages();
  void RepaintOnChange(TObject* Sender);
  void MarginPenChanged(TObject* Sender);
  void FontChanged();
  bool CaretLineHighlighted(Integer Line);

  // ---- word wrap and measuring
  // The caret moves of the source by visual rows.
  void WrapCaretMove(Integer& LineDelta, Integer& ColDelta);
  // The font a kind's text is measured in.
  HFONT MeasureFont(Integer Kind, bool& Upper);
  // Walks the runs of Count characters from First: Each(first, count, font, upper, width) per run.
  template <class F>
  void WalkRuns(const String& Text, const String& Kinds, Integer First, Integer Count, F Each);
  // The row's extent and line after an edit of the lines From..To.
  void WrapAfterEdit(Integer From, Integer To, bool LineCountChanged);
  // Up or Down by one row keeping the caret's pixel x (proportional text).
  void MoveVertically(Integer Delta);
  Integer ColumnX(Integer Line, Integer Column);

  // ---- painting
  struct TRowPaint;
  void PaintRows(const TRect& Area);
  void PaintRow(TRowPaint& R);
  void PaintRuns(TRowPaint& R);
  HFONT SetRunStyle(Integer Kind, Integer LineStyle, COLORREF LineText, COLORREF LineBack, bool Selected,
                    bool LinePair, bool Measure);
  void DrawRun(TRowPaint& R, const TRect& Cell, const String& Text, bool Opaque);
  void FillRowTail(TRowPaint& R, const TRect& Tail, Integer SelLeft, Integer SelRight, Integer Style);
  void PaintHighlight(HDC DC, const TRect& Cell);
  void DrawLineSeparator(HDC DC, Integer Y, Integer Left, Integer Right);
  void SetColors(TColor Text, TColor Back);
  // Copies the memo background's picture under Rect (client coordinates) into DC at (X, Y).
  void CopyBackground(HDC DC, const TRect& Rect, Integer X, Integer Y);
  Integer CharStyleAt(const String& Kinds, Integer Column, Integer Line);
  void GrowAdvances(Integer Count);
  HDC DC();

  TCustomMemoSource* FMemoSource = nullptr;
  TMemoSource* FInternalSource = nullptr;
  bool FHideCaret = false;
  Integer FTopLine = 0;
  Integer FLeftCol = 0;
  Integer FCaretWidth = 0;
  Integer FCaretHeight = 0;
  bool FCaretCreated = false;
  Byte FMouseState = 0;
  TPoint FMouseAnchor;
  TPoint FLastMousePos;
  bool FMouseDownOnUrl = false;
  bool FMouseDownInGutter = false;
  bool FOverUrl = false;
  TCursor FSavedCursor = crIBeam;
  // Where the hint or template list was armed; what it shows.
  TPoint FPopupPos;
  Byte FPopupKind = 0;
  TPopupType FPopupType = 0;
  TMemoPopupList* FPopupList = nullptr;
  TPopupMenu* FDefaultMenu = nullptr;
  bool FUseMonoFont = true;
  Integer FHintDelay = 500;
  bool FWordWrap = false;
  TWordWrapList* FWrapList = nullptr;
  TLineInfoList* FLineInfo = nullptr;
  Integer FWrapWidth = 0;
  Integer FWrapUpTo = 0;
  bool FRebuilding = false;
  TPoint FOwnCaret;
  Integer FWheelAccum = 0;
  Integer FSavedBlockOption = -1;
  // The heights proportional rows were last painted with, by row: an edit
  // that changes one moves the rows below it.
  std::map<Integer, Integer> FShownHeights;

  TColor FDisabledColor = clGrayText;
  TDCPrintOptions FPrintOptions{poShowProgress};
  TColor FLineNumColor = clWindowText;
  TLeftRightAlign FLineNumAlign = lrRightJustify;
  TWordSelectionType FWordSelectionType = wsWordOnly;
  TColor FSelColor = clHighlightText;
  TColor FSelBackColor = clHighlight;
  TColor FMatchColor = clLime;
  TColor FMatchBackColor = clWindowText;
  TColor FGutterBackColor = clWindow;
  Integer FHorzMaxPos = 512;
  bool FHideSelection = false;
  bool FHideScrollBars = false;
  TBorderStyle FBorderStyle = bsSingle;
  TScrollStyle FScrollBars = ssNone;
  TMemoOptions FOptions{moThumbTracking, moColorSyntax};
  Integer FMarginPos = 80;
  TBrush* FGutterBrush = nullptr;
  TPen* FMarginPen = nullptr;
  TColor FGutterLineColor = clGray;
  Integer FGutterWidth = 32;
  TDCGutterImages* FGutterImgs = nullptr;
  TGutterImgsAlign FGutterImgsAlign = TGutterImgsAlign::iaLeft;
  Integer FLeftIndent = 0;
  Integer FPrintIndent = 0;
  TLineSeparator* FLineSeparator = nullptr;
  TLineHighlight* FLineHighlight = nullptr;
  TSpecialSymbols* FSpecialSymbols = nullptr;
  TColor FLineNumBackColor = clWindow;
  Integer FGutterLineIndent = 0;
  bool FUseDefaultMenu = false;
  TClipboardType FClipboardType = cbNormal;
  bool FPlainText = true;
  TMemoFont* FPrinterFont = nullptr;
  TFont* FTemplateFont = nullptr;
  bool FUsePrinterFont = false;
  TTextStyles* FTextStyles = nullptr;
  bool FTextStylesStored = false;
  bool FGutterImgsStored = false;
  bool FUseGlobalOptions = false;
  TDCVersion FVersion;
  TStringList* FTemplateList = nullptr;
  TStringList* FHintList = nullptr;
  TMemoPostionStore* FPositionStore = nullptr;
  TControlBackground* FMemoBackground = nullptr;
  TGutterBackground* FGutterBackground = nullptr;
  TPopupHint* FHint = nullptr;
  TMemoAttributes* FSelAttributes = nullptr;
  bool FScrollBarsEnabled = false;
  bool FUpdatingScrollBars = false;

  // painting state
  HDC FPaintDC = nullptr;
  TRect FPaintRect;
  Integer FLineNumDigits = 0;
  Integer FLineNumWidth = 0;
  Integer FLineHeight = 0;
  Integer FCharWidth = 0;
  std::array<Integer, 10> FBookmarkImages{};
  HFONT FCurFont = nullptr;
  Integer FCurStyle = 0;
  Integer FPaintLimit = 0;
  bool FPaintingLineStyle = false;
  std::vector<int> FAdvances;
  Integer FFontsAgree = -1;  // -1 not computed
  bool FDestroying = false;
  bool FRestoring = false;
  bool FRefreshingStyles = false;
  // Painting over a MemoBackground picture or gradient.
  bool FOverBackground = false;
};

// ---------------------------------------------------------------------------
// Global memo options: one master under "CodeEdit\\" whose changes reach every
// memo with UseGlobalOptions.

class TMemoEnvOptions : public TOptionExt {
  DECLARE_CLASS(TMemoEnvOptions, TOptionExt)
  TMemoEnvOptions();
  ~TMemoEnvOptions() override;
  String GetKeyName() override { return "CodeEdit\\"; }
  void SetDefaults() override;
  void Changed() override;

  TMemoOptions Options() const { return FOptions; }
  void SetOptions(TMemoOptions Value);
  const String& KeyMapping() const { return FKeyMapping; }
  void SetKeyMapping(const String& Value);
  Integer MarginPos() const { return FMarginPos; }
  void SetMarginPos(Integer Value);
  Integer GutterWidth() const { return FGutterWidth; }
  void SetGutterWidth(Integer Value);
  TBrush* GutterBrush() const { return FGutterBrush; }
  void SetGutterBrush(TBrush* Value) { FGutterBrush->Assign(Value); }
  TPen* MarginPen() const { return FMarginPen; }
  void SetMarginPen(TPen* Value);
  TLineSeparator* LineSeparator() const { return FLineSeparator; }
  void SetLineSeparator(TLineSeparator* Value) { FLineSeparator->Assign(Value); }
  TLineHighlight* LineHighlight() const { return FLineHighlight; }
  void SetLineHighlight(TLineHighlight* Value) { FLineHighlight->Assign(Value); }
  TMemoFont* Font() const { return FFont; }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  TTextStyles* TextStyles() const { return FTextStyles; }
  void SetTextStyles(TTextStyles* Value) { FTextStyles->Assign(Value); }
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  // The text styles from or to a colour-scheme file chosen in a dialog; False when cancelled.
  bool LoadColorStyles();
  bool SaveColorStyles();
  void LoadColorStylesFromFile(const String& FileName);
  void SaveColorStylesToFile(const String& FileName);

private:
  void PartChanged(TObject* Sender);
  Integer FMarginPos = 80;
  Integer FGutterWidth = 32;
  TMemoOptions FOptions{moDrawMargin, moDrawGutter, moThumbTracking, moColorSyntax};
  String FKeyMapping = SDefaultKeyMapping;
  TBrush* FGutterBrush;
  TPen* FMarginPen;
  TLineSeparator* FLineSeparator;
  TLineHighlight* FLineHighlight;
  TMemoFont* FFont;
  TColor FColor = clWindow;
  TTextStyles* FTextStyles;
  Byte FSettingDefaults = 0;
};

// The master global options, made (defaulted and loaded) on first use.
TMemoEnvOptions* GetMemoEnvOptions();
// Copies the global options' look into the memo.
void ApplyGlobalOptions(TCustomDCMemo* Memo);

// The component placed on forms.
class TDCMemo : public TCustomDCMemo {
  DECLARE_CLASS(TDCMemo, TCustomDCMemo)
  explicit TDCMemo(TComponent* AOwner) : TCustomDCMemo(AOwner) {}
};
