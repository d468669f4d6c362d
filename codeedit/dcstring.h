// The memo source: the text document behind the editor controls. It owns the
// lines (with each line's colouring and parser states), the caret, the
// selection, the live positions and the undo and redo lists; every change runs
// inside an update and, at the outermost end, is reported to the attached
// controls with the range of lines that changed.
#pragma once

#include "codeedit/dcparser.h"
#include "platform/Classes.h"
#include "toolkit/dcClasses.h"
#include "toolkit/dcsystem.h"

#include <climits>
#include <functional>
#include <vector>

class TCustomMemoSource;
class TCustomForm;

// Editing options (bit = ordinal).
VELTRANE_ENUM(TStringsOption, soBackUnindents, soGroupUndo, soBeyondFileEnd, soForceCutCopy, soAutoIndent,
              soSmartTab, soFindTextAtCursor, soCreateBackups, soPersistentBlocks, soOverwriteBlocks, soLimitEOL,
              soUseTabCharacter, soCursorOnTabs, soOptimalFill, soSelectFoundText, soExcludeReadOnlyLines,
              soCursorAlwaysOnTabs);
using TStringsOptions = TSet<TStringsOption>;
inline const TStringsOptions DefaultStringsOptions = TStringsOptions::FromInt(635);

// Filters the selection mode asked for by a selecting move.
VELTRANE_ENUM(TBlockOption, bkStreamSel, bkBlockSel, bkNone, bkBoth);
// The line break written after every line when saving.
VELTRANE_ENUM(TOutFormatType, ofWindows, ofMac, ofUnix);
VELTRANE_ENUM(TWordSelectionType, wsWordOnly, wsWordWithSpace, wsUntilNextWord);

// Selection modes.
constexpr Byte smNone = 0;
constexpr Byte smStream = 1;
constexpr Byte smBlock = 2;

// Change flags reported to the clients.
constexpr Word cfCaretMoved = 1;
constexpr Word cfTextChanged = 2;
constexpr Word cfUndoRedo = 4;
constexpr Word cfLineState = 8;
constexpr Word cfOverwrite = 16;
constexpr Word cfLineCount = 32;
constexpr Word cfModified = 64;
constexpr Word cfSelection = 0x80;
constexpr Word cfName = 0x100;
constexpr Word cfColouringReset = 0x400;
constexpr Word cfReadOnly = 0x800;
constexpr Word cfClientAttached = 1405;

// Update reasons: how clients scroll, and how undo groups steps.
enum : Integer {
  urCaretMove = 2, urJoinLines = 3, urBreakLine = 4, urInsertText = 5, urDeleteChars = 6, urBackspace = 8,
  urDeleteLine = 9, urDeleteToLineStart = 10, urBlockBeginAtCaret = 11, urBlockEndAtCaret = 12,
  urSelectionMode = 13, urSelectMove = 16, urSetBlock = 17, urSelectAll = 18, urSelectLine = 19, urCut = 20,
  urPaste = 21, urDeleteSelection = 22, urMoveCopyBlock = 23, urUpperCase = 25, urLowerCase = 26,
  urToggleCase = 27, urSelectWord = 30, urSelectRange = 31, urDeleteWord = 32, urDeleteToWordEnd = 33,
  urDeleteToWordStart = 34, urLowerCaseWord = 35, urUpperCaseWord = 36, urInsertLine = 39, urNewLine = 40,
  urOverwrite = 41, urSetBookmark = 45, urClearBookmark = 46, urModified = 49, urClientAttached = 50, urTab = 52,
  urLineState = 53, urReplace = 54, urSearch = 55, urNameChange = 56, urColouringReset = 57, urClear = 58,
  urPutLine = 59, urLoad = 60, urLoaded = 61, urCapitalize = 64, urIndentBlock = 65, urUnindentBlock = 66,
  urQuoteBlock = 67, urLineStyle = 68, urDuplicate = 69, urReadOnly = 70,
  // Formatting given to text; such changes never group for undo.
  urAttributes = 71
};

// Line flags byte.
constexpr Byte lfAttrsValid = 1;
constexpr Byte lfReadOnly = 2;

// One line with its display attributes.
class TStringItem : public TObject {
  DECLARE_CLASS(TStringItem, TObject)
  TStringItem() = default;
  String Text;  // tabs as typed
  TObject* Data = nullptr;
  // One text-style index per expanded character.
  String Attrs;
  Integer EndState = 0;
  Integer StartState = 0;
  // OR-ed into the line above when two lines are joined.
  Word LineFlags = 0;
  Byte Flags = 0;
  Byte LineStyle = 0;
  // The line as a proportional view measured it when it was coloured.
  Integer Width = 0;
  Integer Height = 0;
  Integer Ascent = 0;
  void InvalidateAttrs() {
    Flags &= ~lfAttrsValid;
    Width = Height = Ascent = 0;
  }
};

// The line store.
class TInternalStrings : public TStrings {
  DECLARE_CLASS(TInternalStrings, TStrings)
  explicit TInternalStrings(TCustomMemoSource* ASource = nullptr) : FSource(ASource) {}
  ~TInternalStrings() override;

  void Clear() override;
  void Delete(Integer Index) override;
  void Insert(Integer Index, const String& S) override;
  String Text() const override;
  TStringItem* Item(Integer Index) const {
    return Index >= 0 && Index < Count() ? FItems[static_cast<size_t>(Index)] : nullptr;
  }
  String Raw(Integer Index) const;
  bool RawAccess = false;
  // Expands the tabs of a stored line for reading.
  std::function<String(const String&)> Expander;

protected:
  String Get(Integer Index) const override;
  Integer GetCount() const override { return static_cast<Integer>(FItems.size()); }
  TObject* GetObject(Integer Index) const override;
  void Put(Integer Index, const String& S) override;
  void PutObject(Integer Index, TObject* Obj) override;

private:
  TCustomMemoSource* FSource;
  std::vector<TStringItem*> FItems;
};

class TSourceStrings : public TStrings {
  DECLARE_CLASS(TSourceStrings, TStrings)
  explicit TSourceStrings(TCustomMemoSource* ASource = nullptr) : FSource(ASource) {}
  TCustomMemoSource* Source() const { return FSource; }

protected:
  TCustomMemoSource* FSource;
};

// The Lines view: every change goes through the source, cannot be undone and
// is reported to the clients.
class TExternalStrings : public TSourceStrings {
  DECLARE_CLASS(TExternalStrings, TSourceStrings)
  explicit TExternalStrings(TCustomMemoSource* ASource = nullptr) : TSourceStrings(ASource) {}
  void Clear() override;
  void Delete(Integer Index) override;
  void Insert(Integer Index, const String& S) override;
  void Exchange(Integer, Integer) override {}
  String Text() const override;
  void SetText(const String& Value) override;
  void Assign(TPersistent* Source) override;
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;

protected:
  String Get(Integer Index) const override;
  Integer GetCount() const override;
  TObject* GetObject(Integer Index) const override;
  void Put(Integer Index, const String& S) override;
  void PutObject(Integer Index, TObject* Obj) override;
  void SetUpdateState(bool Updating) override;
};

// The selected text, one entry per selected line; read-only.
class TSelectionStrings : public TSourceStrings {
  DECLARE_CLASS(TSelectionStrings, TSourceStrings)
  explicit TSelectionStrings(TCustomMemoSource* ASource = nullptr) : TSourceStrings(ASource) {}
  void Clear() override {}
  void Delete(Integer) override {}
  void Insert(Integer, const String&) override {}

protected:
  String Get(Integer Index) const override;
  Integer GetCount() const override;
};

// A (column, line) point kept up to date while the text changes. In a
// namespace of its own: the class library's forms have a TPosition too.
namespace dcstring {
class TPosition : public TCollectionItem {
  DECLARE_CLASS(TPosition, TCollectionItem)
  explicit TPosition(TCollection* ACollection) : TCollectionItem(ACollection) {}
  void Assign(TPersistent* Source) override;
  Integer X = 0;  // column from 0
  Integer Y = 0;  // line from 0
  // Answers whether the point may be moved by the edit tracking.
  std::function<bool()> OnChange;
  bool operator==(const TPosition& O) const { return Y == O.Y && X == O.X; }
  void Set(Integer AX, Integer AY) {
    X = AX;
    Y = AY;
  }
};
}  // namespace dcstring


// Undo records.
constexpr Byte uaMove = 0;
constexpr Byte uaInsert = 1;
constexpr Byte uaBreakLine = 2;
constexpr Byte uaJoinLines = 3;
constexpr Byte uaDelete = 4;
constexpr Byte uaReplaceAttrs = 5;

struct TUndoRecord {
  Byte Action;
  Integer Value1;
  Integer Value2;
  String* Str1;  // owned by the list
  String* Str2;
  Byte GroupStart;
  Byte Reason;
  Byte InCompound;
  const String& Text1() const;
  const String& Text2() const;
  void SetText1(const String& S);
  void SetText2(const String& S);
  bool IsTextChange() const { return Action != uaMove && Action != uaReplaceAttrs; }
};

class TUndoList : public TRecordList {
  DECLARE_CLASS(TUndoList, TRecordList)
  TUndoList() : TRecordList(sizeof(TUndoRecord)) {}
  ~TUndoList() override { Clear(); }
  TUndoRecord* Items(Integer Index) { return static_cast<TUndoRecord*>(TRecordList::Items(Index)); }
  TUndoRecord* Last() { return Count() ? Items(Count() - 1) : nullptr; }
  // Frees the record's strings; later records move down.
  void Delete(Integer Index);
  // Removes the First oldest records.
  void DeleteFirst(Integer First);
  void Clear();
};

// ---------------------------------------------------------------------------
// Bookmarks

// A numbered bookmark (1..10) at a text position.
struct TMemoBookmark {
  Integer X;
  Integer Y;
  Integer Number;
};

// Bookmark records kept by line, then column; the list owns its records.
class TMemoPositionList : public TSortedListEx {
  DECLARE_CLASS(TMemoPositionList, TSortedListEx)
  TMemoPositionList() { SetDuplicates(dupAccept); }
  ~TMemoPositionList() override { ClearRecords(); }
  Integer Compare(Pointer Item1, Pointer Item2) override;
  // Frees the record.
  void Delete(Integer Index) override;
  void ClearRecords();
  TMemoBookmark* Bookmark(Integer Index) const { return static_cast<TMemoBookmark*>(Items(Index)); }
  // Puts the records in order again after their positions moved.
  void Resort();
};

// Ordered by line, column, then number.
class TMemoBookMarkList : public TMemoPositionList {
  DECLARE_CLASS(TMemoBookMarkList, TMemoPositionList)
  TMemoBookMarkList() = default;
  Integer Compare(Pointer Item1, Pointer Item2) override;
};

// ---------------------------------------------------------------------------
// Code templates: named snippets; "|" in the code marks where the caret goes.

class TMemoCodeTemplate : public TDCNamedItem {
  DECLARE_CLASS(TMemoCodeTemplate, TDCNamedItem)
  explicit TMemoCodeTemplate(TCollection* ACollection);
  ~TMemoCodeTemplate() override;
  void Assign(TPersistent* Source) override;
  const String& Description() const { return FDescription; }
  void SetDescription(const String& Value) { FDescription = Value; }
  TStrings* Code() const { return FCode; }
  void SetCode(TStrings* Value) { FCode->Assign(Value); }

private:
  String FDescription;
  TStringList* FCode;
};

class TMemoCodeTemplates : public TDCNamedItems {
  DECLARE_CLASS(TMemoCodeTemplates, TDCNamedItems)
  explicit TMemoCodeTemplates(TPersistent* AOwner = nullptr)
      : TDCNamedItems(AOwner, TMemoCodeTemplate::StaticClass()) {}
  TMemoCodeTemplate* Items(Integer Index) const {
    return static_cast<TMemoCodeTemplate*>(TCollection::Items(Index));
  }
  TMemoCodeTemplate* Add(const String& Name, const String& Description, const std::vector<String>& Code);
};

// Fills a collection with a template set (after clearing it).
using TTemplateFillProc = void (*)(TMemoCodeTemplates* Templates);
// Registers a template set under Name; nullptr for a set without built-in templates.
void RegisterTemplateSet(const String& Name, TTemplateFillProc FillProc);
// The registered set names in their order ("None", "Custom", "Delphi", "C++ Builder", "Clipper", ...).
std::vector<String> TemplateSetNames();

// ---------------------------------------------------------------------------
// Editing defaults shared by every source with UseGlobalOptions, kept under "CodeEdit\MemoSource\".

class TMemoSourceOptions : public TOptionExt {
  DECLARE_CLASS(TMemoSourceOptions, TOptionExt)
  TMemoSourceOptions() = default;
  String GetKeyName() override { return "CodeEdit\\MemoSource\\"; }
  void SetDefaults() override;
  void Changed() override;

  TStringsOptions Options() const { return FOptions; }
  void SetOptions(TStringsOptions Value);
  const String& TabStops() const { return FTabStops; }
  void SetTabStops(const String& Value);
  const String& Delimeters() const { return FDelimeters; }
  void SetDelimeters(const String& Value);
  Integer BlockIndent() const { return FBlockIndent; }
  void SetBlockIndent(Integer Value);

private:
  TStringsOptions FOptions = TStringsOptions::FromInt(635);
  String FTabStops = "9,17";
  String FDelimeters = "/{}+-*():=,;><$.#[]^@&~|%'";
  Integer FBlockIndent = 1;
};

TMemoSourceOptions* GetMemoSourceOptions();
// Copies the global editing defaults into Source.
void ApplyMemoSourceOptions(TCustomMemoSource* Source);

// ---------------------------------------------------------------------------
// Search options: one process-wide master kept under "SearchOptions\".

// The list view has a TSearchDirection of its own: this one lives in dcstring.
namespace dcstring {
VELTRANE_ENUM(TSearchDirection, sdForward, sdBackward);
}
using dcstring::sdBackward;
using dcstring::sdForward;
VELTRANE_ENUM(TSearchScope, ssGlobal, ssSelectedText);
VELTRANE_ENUM(TSearchOrigin, soFromCursor, soEntireScope);

class TSearchOptions : public TOptionExt {
  DECLARE_CLASS(TSearchOptions, TOptionExt)
  TSearchOptions() = default;
  String GetKeyName() override { return "SearchOptions\\"; }
  void SetDefaults() override;

  bool CaseSensitive = false;
  bool WholeWordsOnly = false;
  bool RegularExpr = false;
  dcstring::TSearchDirection Direction = sdForward;
  TSearchScope Scope = ssGlobal;
  TSearchOrigin Origin = soEntireScope;
  bool PromptOnReplace = false;
  String TextToFind;
  String ReplaceWith;
  // True until the first scan of a new request has set its start point.
  bool FirstSearch = true;
  // The last request was a replace (what SearchNext repeats).
  bool InReplace = false;
  bool ReplaceAll = false;
  bool ShowNotFound = true;
};

// Asks for a line number in the go-to-line prompt (caption, label, help
// context), proposing Number; on OK Number takes the entered integer (a
// non-integer raises the conversion error). True when the prompt answered OK.
bool InputLineNumber(const String& Caption, const String& Label, Integer HelpContext, Integer& Number,
                     const TMethodEvent<void(TObject* Sender, TCustomForm* Dialog)>& OnCreateDialog = nullptr);

// The master search options, made on first use.
TSearchOptions* GetSearchOptions();
// The source whose find or replace dialog is running, nullptr when none.
TCustomMemoSource* SearchDialogSource();

using TMemoSourceNotify = TDCNotifyProc;
using TGetBackupNameEvent = TMethodEvent<void(TObject* Sender, const String& FileName, String& BackupName)>;
using TGetSelectionTypeEvent = TMethodEvent<void(TObject* Sender, Byte& Mode)>;
using TStringsEvent = TMethodEvent<void(TObject* Sender, TStrings* Strings)>;
using TCreateDialogEvent = TMethodEvent<void(TObject* Sender, TCustomForm* Dialog)>;
using TSearchExceptionEvent = TMethodEvent<void(TObject* Sender, const String& Message, bool& Handled)>;
// Before a relative caret move: may change both deltas.
using TCaretHook = std::function<void(Integer& LineDelta, Integer& ColDelta)>;
// Called for every line coloured (or, forced, passed without parser), with its
// attributes in place: a proportional view measures the line here.
using TLineAttrHook = std::function<void(Integer Line, TStringItem* Item)>;

class TCustomMemoSource : public TComponent {
  DECLARE_CLASS(TCustomMemoSource, TComponent)
  using TPosition = dcstring::TPosition;
  explicit TCustomMemoSource(TComponent* AOwner);
  ~TCustomMemoSource() override;
  void Loaded() override;

  // Every source alive.
  static TList* SourceList();

  // ---- virtual operations
  virtual TClass GetStringItemClass() { return TStringItem::StaticClass(); }
  virtual void SetSourceName(const String& Value);
  const String& SourceName() const { return FName; }
  const String& PreviousSourceName() const { return FPrevName; }
  virtual bool ClientMessage(Integer Msg, NativeInt WParam, NativeInt LParam) { return true; }
  virtual bool GetReadOnly() { return FReadOnly; }
  virtual void DoGetSelectionType(Byte& Mode);
  virtual TStrings* GetStrings() { return FStore; }
  virtual void DoGetBackupName(const String& FileName, String& BackupName);
  virtual void DoPasteFromClipboard(TStrings* Strings);
  virtual void ParserChanged(TObject* Sender, NativeInt A, NativeInt B);
  virtual void SetUseGlobalOptions(bool Value);
  virtual void DoModify() {}
  virtual void NotifyClients(Integer FirstLine, Integer LastLine);
  virtual void SetMarkedLine(Integer Line, Byte Style);
  virtual void ClearMarkedLine();
  virtual void MoveCaret(Integer LineDelta, Integer ColDelta);
  virtual void BreakLine();
  virtual void JoinLines();
  virtual bool InsertText(const String& Text);
  virtual void DeleteChars(Integer Count);
  virtual void DoSetSourceName(const String& Value);
  virtual void Reset() {}
  virtual void EndUpdate();
  virtual void CopyToClipboard();
  virtual void CutToClipboard();
  virtual void PasteFromClipboard();
  virtual void NewLine();
  virtual TCustomForm* CreateSearchDialog();
  virtual TCustomForm* CreateReplaceDialog();
  // Hands a search message to OnSearchException; True when the handler took it.
  virtual bool DoSearchException(const String& Message);
  virtual bool Search();
  virtual void Replace();
  virtual bool SearchNext();

  // ---- search and replace with the process-wide options
  void ShowSearchDialog();
  void ShowReplaceDialog();
  // The word at the caret as the text to find (soFindTextAtCursor) and the scope from the selection.
  void PrepareSearchOptions();
  void ToggleCaseSensitive();
  void ToggleRegularExpr();
  // One scan from the start point; the found text becomes the match rectangle.
  bool FindText(Integer& MatchLength);
  void DoReplace();
  // Finds and (asked, when prompting) replaces one occurrence; False ends a run.
  bool ReplaceOne();
  void ReplaceLoop();

  // ---- updates
  void BeginUpdate(Integer Reason);
  void BeginPreservingUpdate(Integer Reason);
  Integer UpdateDepth() const { return FUpdateDepth; }
  Word ChangeFlags() const { return FChangeFlags; }
  Integer UpdateReason() const { return FUpdateReason; }
  Integer FirstChangedLine() const { return FFirstChanged; }
  Integer LastChangedLine() const { return FLastChanged; }
  // Widens the range reported to the clients.
  void LinesChanged(Integer First, Integer Last, Word Flags = cfTextChanged);

  // ---- clients
  void AddClient(bool Notify, const TMemoSourceNotify& Method);
  void RemoveClient(const TMemoSourceNotify& Method);
  Integer ClientCount() const { return FClients->Count(); }

  // ---- lines
  TExternalStrings* Lines() const { return FLines; }
  void SetLines(TStrings* Value) { FLines->Assign(Value); }
  TInternalStrings* Store() const { return FStore; }
  TSelectionStrings* SelectedLines() const { return FSelectedLines; }
  Integer LineCount() const { return FStore->Count(); }
  // The line with tabs expanded; empty outside the lines.
  String LineText(Integer Line) const;
  String RawLine(Integer Line) const { return FStore->Raw(Line); }
  Integer LineLength(Integer Line) const { return static_cast<Integer>(LineText(Line).size()); }
  TStringItem* GetLineItem(Integer Line) const { return FStore->Item(Line); }
  bool IsLineReadOnly(Integer Line) const;
  void SetLineReadOnly(Integer Line, bool Value);
  bool HasLineFlag(Integer Line, Integer Bit) const;
  Byte GetLineStyle(Integer Line) const;
  void SetLineStyle(Integer Line, Byte Style);
  Integer MarkedLine() const { return FMarkedLine; }

  // ---- tabs
  String ExpandTabs(const String& Raw) const;
  // The i-th stop (from 1); past the last one the stops go on by the last step.
  Integer TabStop(Integer Index) const;
  // The first stop right of Column.
  Integer NextTabStop(Integer Column) const;
  Integer PrevTabStop(Integer Column) const;
  // Raw position (0-based) of a display column of a stored line; past the end
  // the columns continue one per position. InsideTab receives the display
  // column where a tab starts whose span holds Column after its first cell, else -1.
  Integer DisplayToRaw(const String& Raw, Integer Column, Integer* TabStart = nullptr) const;
  Integer RawToDisplay(const String& Raw, Integer Pos) const;
  const std::vector<Integer>& TabStopList() const { return FTabStopList; }

  // ---- caret and selection
  Integer CaretX() const { return FCaret->X; }
  Integer CaretY() const { return FCaret->Y; }
  void SetCaret(Integer Column, Integer Line);
  void SetCaretColumn(Integer Column) { SetCaret(Column, FCaret->Y); }
  void SetCaretLine(Integer Line) { SetCaret(FCaret->X, Line); }
  Byte SelectionMode() const { return FSelectionMode; }
  Integer BlockBeginX() const { return FBlockBegin->X; }
  Integer BlockBeginY() const { return FBlockBegin->Y; }
  Integer BlockEndX() const { return FBlockEnd->X; }
  Integer BlockEndY() const { return FBlockEnd->Y; }
  // Left = begin column, Top = begin line, Right = end column, Bottom = end line.
  void SetBlock(Integer BeginX, Integer BeginY, Integer EndX, Integer EndY);
  TPosition* AddPosition(Integer X = 0, Integer Y = 0);
  bool HasSelection() const;
  bool IsCaretInSelection() const { return IsPointInSelection(FCaret->X, FCaret->Y); }
  void GetSelectionOnLine(Integer Line, Integer& FromColumn, Integer& ToColumn) const;
  bool IsPointInSelection(Integer Column, Integer Line) const;
  TPosition* Caret() const { return FCaret; }
  // The last found text: Left column, Top line, Right column (exclusive),
  // Bottom line (exclusive; equal to Top for one line). Emptied by every update.
  const TRect& MatchRect() const { return FMatchRect; }
  void SetMatchRect(const TRect& Value) { FMatchRect = Value; }
  bool IsPointInMatch(Integer Column, Integer Line) const;

  // ---- colouring
  String GetLineAttributes(Integer Line);
  // The line and its attributes.
  String GetAttrLine(Integer Line, String& Attrs);
  void InvalidateAttributes();
  // Force colours a line even without parser, so that LineAttrHook measures it.
  void EnsureColoured(Integer Line, bool Force = false);
  void ReparseLine(Integer Line);
  Integer ParseLines(Integer FromLine, Integer ToLine, bool Force);
  bool IsColoured() const;
  Integer FirstStaleLine() const { return FFirstStale; }
  // The attribute that text typed at (Column, Line) takes: AttributeToExtend
  // when set, else that of the character before, the first at column 0, the
  // last past the end; 0 on a line without attributes.
  Integer AttributeAt(Integer Column, Integer Line);
  // Overwrites the attribute bytes of Line from Column, as one undo step, and
  // colours and measures the line again.
  void ReplaceLineAttributes(Integer Line, Integer Column, const String& Bytes);
  String GetDisplayLine(Integer Line, bool Special, Char TabSymbol, Char SpaceSymbol) const;

  // ---- longest line
  void TrackLongestLine(bool Enable);
  Integer LongestLineLength() const { return FLongestLength; }
  Integer LongestLine() const { return FLongestLine; }

  // ---- words
  bool IsDelimiter(Char C) const { return FDelimSet.Contains(C); }
  String GetWordAt(Integer Column, Integer Line) const;
  String GetWordAtCaret() const { return GetWordAt(FCaret->X, FCaret->Y); }

  // ---- caret commands
  void CharLeft();
  void CharRight();
  void LineUp() { MoveCaret(-1, 0); }
  void LineDown() { MoveCaret(1, 0); }
  void LineStart();
  void LineEnd();
  void TextStart();
  void TextEnd();
  void WordLeft();
  void WordRight();
  void CaretToBlockBegin();
  void CaretToBlockEnd();
  // A move extending (or starting) a selection of mode Mode.
  void SelectMove(Byte Mode, const std::function<void()>& Move);

  // ---- keyboard commands
  static bool GetOverwriteMode();
  void SetOverwriteMode(bool Value);
  void ToggleOverwriteMode() { SetOverwriteMode(!GetOverwriteMode()); }
  // Typing: replaces the selection when blocks are overwritten, overwrites in
  // overwrite mode, moves the caret after the text; one update of reason 5.
  void TypeText(const String& Text);
  Integer InsertTextWithAttributes(const String& Text, const String& Attributes);
  bool DeleteSelectionForInput();
  void Tab();
  void BackTab();
  void Backspace();
  void DeleteKey();
  void DeleteLine();
  void DeleteToLineStart();
  void DeleteToLineEnd();
  // A line break after the caret; the caret stays.
  void OpenLine();

  // ---- selection commands
  void SetBlockBeginAtCaret();
  void SetBlockEndAtCaret();
  void SetSelectionMode(Byte Mode);
  void SelectAll();
  void SelectLine();
  void SelectWord(TWordSelectionType Kind);
  void SelectRange(Byte Mode, Integer BeginX, Integer BeginY, Integer EndX, Integer EndY);
  void DeleteSelection();
  void ClearText();

  // Moves the caret and keeps the selection as it is.
  void SetCaretKeepingSelection(Integer Column, Integer Line);
  // A selection of Mode from the anchor to (X, Y), where the caret goes.
  void SelectTo(Byte Mode, Integer AnchorX, Integer AnchorY, Integer X, Integer Y);

  // ---- bookmarks (1..10)
  TMemoBookMarkList* Bookmarks() const { return FBookmarks; }
  // The number of a bookmark on the line, 0 for none.
  Integer GetLineBookmark(Integer Line) const;
  // The first bookmark on Line with FromColumn <= column < ToColumn, else 0.
  Integer FindBookmarkInRange(Integer Line, Integer FromColumn, Integer ToColumn) const;
  void SetBookmark(Integer N);
  void ClearBookmark(Integer N);
  void ToggleBookmark(Integer N);
  void GotoBookmark(Integer N);

  // ---- code templates
  TMemoCodeTemplates* CodeTemplates() const { return FCodeTemplates; }
  void SetCodeTemplates(TMemoCodeTemplates* Value) { FCodeTemplates->Assign(Value); }
  // Case ignored. The first template that starts with Prefix decides: when its
  // name is Prefix, List holds only it and Exact is set; else every template
  // that starts with Prefix. With an empty or unmatched Prefix, every template.
  void FindTemplates(const String& Prefix, TList* List, bool& Exact);
  // One entry "description|~name~" per found template (its index as object);
  // the index of the exact match, else -1.
  Integer FillTemplateList(TStrings* Strings, const String& Prefix);

  // ---- blocks and clipboard
  bool CanPaste();
  // Attrs, when given, holds one attribute string per line of Strings (a byte per raw character).
  void InsertBlock(TStrings* Strings, bool AsBlock, const std::vector<String>* Attrs = nullptr);
  void InsertTextBlock(const String& Text);
  bool MoveBlockToCaret();
  bool CopyBlockToCaret();
  void DuplicateSelection();
  void InsertGuid();
  static Byte ClipboardBlockFlag();
  static void SetClipboardBlockFlag(Byte Value);

  // ---- conversions
  void UpperCaseBlock();
  void LowerCaseBlock();
  void ToggleCaseBlock();
  void CapitalizeBlock();
  void IndentBlock();
  void UnindentBlock();
  void QuoteBlock();
  void DeleteWord();
  void DeleteToWordEnd();
  void DeleteToWordStart();
  void LowerCaseWord();
  void UpperCaseWord();
  void CapitalizeWord();
  // Marking without moving: a stream or column selection starts at the caret; EndMark drops it.
  void BeginStreamMark();
  void BeginColumnMark();
  void EndMark() { SetSelectionMode(smNone); }

  // ---- brackets
  bool MatchBracketForward();
  bool MatchBracketBackward();
  bool MatchBracket();

  // ---- undo
  TUndoRecord* AddUndoStep(Byte Action);
  void BeginCompound() { FCompoundDepth++; }
  void EndCompound();
  bool CanUndo() const { return FUndoList->Count() > 0; }
  bool CanRedo() const { return FRedoList->Count() > 0; }
  void Undo();
  void Redo();
  void ClearUndo();
  TUndoList* UndoList() const { return FUndoList; }
  TUndoList* RedoList() const { return FRedoList; }
  bool Modified() const { return FModified; }
  void SetModified(bool Value);
  void SetModifiedState(bool Value);
  bool ModifiedBeyondUndo() const { return FModifiedBeyondUndo; }
  Integer SavePoint() const { return FSavePoint; }

  // ---- properties
  TStringsOptions Options() const { return FOptions; }
  void SetOptions(TStringsOptions Value);
  TSimpleParser* SyntaxParser() const { return FSyntaxParser; }
  void SetSyntaxParser(TSimpleParser* Value);
  const String& TabStops() const { return FTabStops; }
  void SetTabStops(const String& Value);
  const String& Delimeters() const { return FDelimeters; }
  void SetDelimeters(const String& Value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  Integer BlockIndent() const { return FBlockIndent; }
  void SetBlockIndent(Integer Value) { FBlockIndent = Value < 0 ? 0 : Value; }
  Integer SpacesInTab() const { return FSpacesInTab; }
  void SetSpacesInTab(Integer Value) { FSpacesInTab = Value < 1 || Value > 10 ? 8 : Value; }
  const String& TemplatesType() const { return FTemplatesType; }
  // A registered set's name refills CodeTemplates; an unknown name changes nothing.
  void SetTemplatesType(const String& Value);
  bool HighlightUrls() const { return FHighlightUrls; }
  void SetHighlightUrls(bool Value);
  TBlockOption BlockOption() const { return FBlockOption; }
  void SetBlockOption(TBlockOption Value);
  TOutFormatType OutFormat() const { return FOutFormat; }
  void SetOutFormat(TOutFormatType Value) { FOutFormat = Value; }
  bool AllowUndo() const { return FAllowUndo; }
  void SetAllowUndo(bool Value);
  Integer UndoLimit() const { return FUndoLimit; }
  void SetUndoLimit(Integer Value);
  bool UseGlobalOptions() const { return FUseGlobalOptions; }
  const TDCVersion& Version() const { return FVersion; }
  void SetVersion(const TDCVersion& Value) { FVersion = Value; }
  TComponent* OwnerControl() const { return FOwnerControl; }
  void SetOwnerControl(TComponent* Value);
  // Text inserted or removed per line by block indent and unindent.
  String IndentText;
  // While set Lines.Insert only stores the line.
  bool BulkInsert = false;
  TCaretHook CaretHook;
  TLineAttrHook LineAttrHook;
  // The view whose hooks these are: it takes them away when it leaves.
  TComponent* HookOwner = nullptr;
  // Style given to inserted characters, -1 = the neighbour's.
  Integer AttributeToExtend = -1;

  TGetBackupNameEvent OnGetBackupName;
  TGetSelectionTypeEvent OnGetSelectionType;
  TStringsEvent OnPasteFromClipboard;
  TCreateDialogEvent OnCreateDialog;
  TSearchExceptionEvent OnSearchException;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  friend class TExternalStrings;
  friend class TSelectionStrings;
  friend class TInternalStrings;

  // Position tracking after the primitive edits at the caret.
  template <class F>
  void ForEachLivePosition(F f);
  void TrackInsert(Integer Count);
  void TrackDelete(Integer Count);
  void TrackBreak();
  void TrackJoin();
  void UpdateLongest(Integer Line);
  void RecomputeLongest();
  void StoreLineText(TStringItem* Item, const String& Raw);
  void ApplyUndoStep(const TUndoRecord& R);
  void TrimUndo();
  bool StepsChangedSince(Integer SavePoint);
  Integer LastTextChangeIndex();
  // Deletes the display columns [From, To) of the caret line from caret column From.
  void DeleteColumns(Integer Line, Integer From, Integer To);
  void NormalizedSelection(Integer& BX, Integer& BY, Integer& EX, Integer& EY) const;
  // Without a selection, block bounds set by hand select as a stream (or what the handler says).
  void StartSelectionIfNone();
  void SelectionLineRange(Integer& From, Integer& To) const;
  String SelectedPart(Integer Index, bool Raw) const;
  // Converts every selected line and puts the result back in place, selected.
  void ConvertSelection(Integer Reason, const std::function<String(const String&)>& Convert);
  void ApplyToWord(Integer Reason, bool ToEnd, bool ToStart, const std::function<String(const String&)>& Convert);
  Integer SmartTabTarget(Integer Column, Integer Line) const;
  String IndentString(Integer Columns) const;
  void MarkUrls(TStringItem* Item, Integer Line);
  // The attributes that URL marking replaced, as an undo step.
  void RecordUrlMarking(Integer Line, const String& Before, const String& After);
  void AddSelectionLinesToChanged(Integer BY, Integer EY);
  void SetSelectionBounds(Byte Mode, Integer BX, Integer BY, Integer EX, Integer EY);
  void LinesUpdate(Integer Reason, const std::function<void()>& Change);
  // Copies (or moves) the selected text, as stored, to the caret.
  void InsertSelectionAtCaret(Integer Reason, bool Move);
  // Puts the caret on the bracket pairing the one under it, looking forward (Step 1) or back (-1);
  // brackets in strings and comments do not count.
  bool SeekMatchingBracket(Integer Step);
  void ClearAll();
  // Bookmarks keep to their text across a line break or join at the caret.
  void ShiftBookmarksOnBreak(Integer X, Integer Y);
  void ShiftBookmarksOnJoin(Integer Y);
  TMemoBookmark* FindBookmark(Integer N) const;
  Integer FirstNonBlankColumn(Integer Line) const;
  bool IsBlankLine(Integer Line) const;

  Integer FMarkedLine = 0;
  // Updates opened by a replace run that answered All; closed when the run ends.
  Integer FReplaceUpdates = 0;
  TRect FMatchRect;
  TRect FMatchAtStart;
  Integer FKeepSelection = 0;
  Integer FCaretAtStartX = 0, FCaretAtStartY = 0;
  Integer FSpacesInTab = 8;
  bool FUseGlobalOptions = false;
  Integer FLastRecoloured = -1;
  TComponent* FOwnerControl = nullptr;
  TSimpleParser* FSyntaxParser = nullptr;
  String FPrevName, FName;
  Integer FFirstStale = 0;
  TSelectionStrings* FSelectedLines;
  bool FModifiedAtStart = false;
  Byte FPreservedMode = 0;
  TPosition* FSnapBegin = nullptr;
  TPosition* FSnapEnd = nullptr;
  TPosition* FSnapCaret = nullptr;
  bool FSnapshotsTaken = false;
  std::vector<Integer> FTabStopList;
  String FTabStops;
  bool FModified = false;
  bool FModifiedBeyondUndo = false;
  Integer FSavePoint = -1;
  bool FReadOnly = false;
  Integer FLineCountAtStart = 0;
  String FDelimeters;
  TDCCharSet FDelimSet;
  Byte FModeAtStart = 0;
  Byte FSelectionMode = 0;
  Integer FUpdateReason = 0;
  bool FGroupStart = false;
  TNotifierList* FClients;
  TStringsOptions FOptions;
  TInternalStrings* FStore;
  TExternalStrings* FLines;
  Integer FUpdateDepth = 0;
  TCollection* FPositions;
  TPosition* FCaret;
  TPosition* FBlockBegin;
  TPosition* FBlockEnd;
  TPosition* FBeginAtStart;
  TPosition* FEndAtStart;
  bool FAllowUndo = true;
  Integer FUndoLimit = 0;
  TUndoList* FUndoList;
  TUndoList* FRedoList;
  Word FChangeFlags = 0;
  Integer FFirstChanged = INT_MAX;
  Integer FLastChanged = -INT_MAX;
  Integer FBlockIndent = 1;
  String FTemplatesType = "None";
  TMemoCodeTemplates* FCodeTemplates;
  TMemoBookMarkList* FBookmarks;
  bool FHighlightUrls = false;
  bool FJumping = false;
  bool FTrackLongest = false;
  Integer FLongestLength = 0;
  Integer FLongestLine = 0;
  bool FAbsolutePositioning = false;
  TBlockOption FBlockOption = bkBoth;
  TOutFormatType FOutFormat = ofWindows;
  Integer FCompoundDepth = 0;
  bool FUndoDirection = false;
  bool FUndoing = false;
  bool FNoTrimming = false;
  String FInsertAttrs;
  Integer FInsertedLength = 0;
  bool FRestoringAttrs = false;
  TDCVersion FVersion;
};

// The component placed on forms: publishes the properties.
class TMemoSource : public TCustomMemoSource {
  DECLARE_CLASS(TMemoSource, TCustomMemoSource)
  explicit TMemoSource(TComponent* AOwner) : TCustomMemoSource(AOwner) {}
};
